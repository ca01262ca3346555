// The column input file's REACTIONS paragraphs and the column's reaction sentences.
#include <algorithm>

#include "engine/host/input_builder.h"

namespace kdx::host::translation {

// Gathers the entries of one list in a paragraph as pointers into the parsed table, so that table
// must outlive the vector. An absent list succeeds and leaves the vector as it was, which lets the
// caller loop over it without a separate test.
bool Builder::paragraph_entries(const toml::table& par, const std::string& p, const char* name,
                       std::vector<const toml::table*>& out) {
  auto* node = par.get(name);
  if (!node) return true;
  auto* arr = node->as_array();
  if (!arr) return fail(p + name, "expected a list of entries");
  for (size_t i = 0; i < arr->size(); ++i) {
    const std::string key = p + name + "[" + std::to_string(i + 1) + "]";
    auto* e = (*arr)[i].as_table();
    if (!e) return fail(key, "expected an entry { ... }");
    // Keys are looked up under the unnumbered form, such as STOIC[].COEF, which is shared by all
    // entries, while the message carries the entry's 1-based number, such as STOIC[2].COEF.
    for (const auto& [k, v] : *e)
      if (!row(p + name + "[]." + std::string(k.str()))) return fail(key + "." + std::string(k.str()), "unknown key");
    out.push_back(e);
  }
  return true;
}

// Reads an optional keyword. When the key is absent, code keeps the value the caller put in it, so
// that initial value is the default. The row is dereferenced unchecked, which relies on the caller
// having already refused keys that have no row.
bool Builder::paragraph_keyword(const toml::table& e, const std::string& row_path, const std::string& path,
                                const char* key, Int& code) {
  auto* n = e.get(key);
  return !n || keyword(*n, path + "." + key, *row(row_path + key), code);
}

// Reads one paragraph into a local record and stores it only after every check has passed, so a
// rejected paragraph never reaches the store. The handle is written at the end, and 0 means the
// store had no room.
bool Builder::paragraph(const std::string& id, const toml::table& par, Int& handle) {
  const std::string p = "REACTIONS." + id + ".";
  for (const auto& [k, v] : par) {
    const std::string key(k.str());
    // These five hold lists of entries, so they are let through here and their inner keys are
    // checked one by one in paragraph_entries.
    const bool sentence = key == "STOIC" || key == "SALT" || key == "DISSOCIATE" || key == "RATE-CON" ||
                          key == "POWLAW-EXP";
    if (!sentence && !row(p + key)) return fail(p + key, "unknown key");
  }
  rxn::Paragraph x;
  x.id = id;
  // A paragraph without MODEL takes code 1. The codes count from 1, hence the subtraction when the
  // name is looked up below.
  Int model = 1;
  if (!paragraph_keyword(par, p, "REACTIONS." + id, "MODEL", model) ||
      !paragraph_keyword(par, p, "REACTIONS." + id, "KBASIS", x.kbasis) ||
      !paragraph_keyword(par, p, "REACTIONS." + id, "CBASIS", x.cbasis))
    return false;
  x.model = rxn::model_names()[static_cast<size_t>(model - 1)];
  x.kind = rxn::model_kind(model);
  if (auto* n = par.get("USER-KINETICS")) {
    // value_exact accepts only a TOML string, so a bare number is refused and not turned into
    // text.
    auto t = n->value_exact<std::string>();
    if (!t || t->empty() || t->size() > 8)
      return fail(p + "USER-KINETICS", "expected a routine name of 1 to 8 characters");
    x.user_kinetics = upper(*t);
  }
  std::vector<const toml::table*> stoic, salt, diss, rate, expo;
  if (!paragraph_entries(par, p, "STOIC", stoic) || !paragraph_entries(par, p, "SALT", salt) ||
      !paragraph_entries(par, p, "DISSOCIATE", diss) || !paragraph_entries(par, p, "RATE-CON", rate) ||
      !paragraph_entries(par, p, "POWLAW-EXP", expo))
    return false;
  for (size_t i = 0; i < stoic.size(); ++i) {
    const toml::table& e = *stoic[i];
    const std::string path = p + "STOIC[" + std::to_string(i + 1) + "]";
    const std::string rp = p + "STOIC[].";
    rxn::Reaction r;
    // -1 marks a basis that was not given, because 0 is itself a valid code.
    Int kb = -1, cb = -1;
    if (!paragraph_keyword(e, rp, path, "TYPE", r.type) || !paragraph_keyword(e, rp, path, "PHASE", r.phase) ||
        !paragraph_keyword(e, rp, path, "KBASIS", kb) || !paragraph_keyword(e, rp, path, "CBASIS", cb))
      return false;
    if (kb >= 0 && cb >= 0) return fail(path + ".CBASIS", "give KBASIS or CBASIS, not both");
    // At most one of the two is set here, so the maximum picks it and the shift makes room for
    // "none": CBASIS with code 2 gives 3, code 0 gives 1, and neither gives max(-1, -1) + 1 = 0.
    r.basis = std::max(kb, cb) + 1;
    if (!coefficients(e.get("COEF"), path + ".COEF", r.coef, 0)) return false;
    // Tested by presence and not by value, so even an empty COEF-L2 is refused under another
    // model.
    if (e.contains("COEF-L2") && x.kind != 100)
      return fail(path + ".COEF-L2", "only the GENERAL model has a second liquid");
    if (!coefficients(e.get("COEF-L2"), path + ".COEF-L2", r.coef, 1)) return false;
    if (auto* n = e.get("K-STOIC")) {
      auto* arr = n->as_array();
      if (!arr || arr->empty() || arr->size() > 4) return fail(path + ".K-STOIC", "expected a list of 1 to 4 numbers");
      // Records that the constants came from the file, which the numbers alone could not show if
      // they equal the defaults.
      r.k_given = true;
      for (size_t m = 0; m < arr->size(); ++m)
        if (!quantity((*arr)[m], path + ".K-STOIC[" + std::to_string(m + 1) + "]", Dim::None, r.k[m])) return false;
    }
    x.reactions.push_back(r);
  }
  // Salts and dissociations have the same shape, so one loop reads both. The tuple carries the
  // address of the target vector, and the push at the end lands directly in the paragraph.
  for (auto [list, name, out] :
       {std::tuple{&salt, "SALT", &x.salts}, std::tuple{&diss, "DISSOCIATE", &x.dissociations}})
    for (size_t i = 0; i < list->size(); ++i) {
      const std::string path = p + name + "[" + std::to_string(i + 1) + "]";
      rxn::Salt sx;
      if (!coefficients((*list)[i]->get("COEF"), path + ".COEF", sx.coef, 0)) return false;
      // LNK: a constant ln K, or [A, B, C, D] of ln K = A + B/T + C ln T + D T (fewer: the rest 0).
      if (auto* n = (*list)[i]->get("LNK")) {
        // A plain number fills only the first coefficient, so ln K does not vary with temperature.
        // A list fills them in order: [-5, 1200] gives -5 + 1200/T, which is -1 at T = 300.
        if (auto* arr = n->as_array()) {
          if (arr->empty() || arr->size() > 4)
            return fail(path + ".LNK", "expected a number or a list of 1 to 4 numbers");
          for (size_t m = 0; m < arr->size(); ++m)
            if (!quantity((*arr)[m], path + ".LNK[" + std::to_string(m + 1) + "]", Dim::None, sx.lnk[m])) return false;
        } else if (!quantity(*n, path + ".LNK", Dim::None, sx.lnk[0])) {
          return false;
        }
      } else {
        // Left out, the law would read ln K = 0: an equilibrium nobody gave.
        return fail(path + ".LNK", "missing (a salt or a dissociation needs its ln K)");
      }
      out->push_back(sx);
    }
  // The salt rows hold a solubility product on activities, fractions, molalities, or moles or mass
  // per volume; on any other basis they would solve a law the paragraph does not name.
  auto over_a_solid = [&](const rxn::Salt& d) {
    // The loop stops at the shorter of the two vectors, so a component beyond the end of either
    // one counts as not solid.
    for (size_t c = 0; c < d.coef.size() && c < t.solid.size(); ++c)
      if (d.coef[c] != 0.0 && t.solid[c]) return true;
    return false;
  };
  // A dissociation that involves a solid component falls under the same restriction as a salt; one
  // among dissolved species alone does not.
  if (!salt.empty() || std::any_of(x.dissociations.begin(), x.dissociations.end(), over_a_solid)) {
    const std::string kb = rxn::basis_names()[size_t(x.kbasis)];
    if (kb == "GAMMA" || kb == "ACT" || kb == "P" || kb == "FUGACITY")
      return fail(p + "KBASIS", "a salt's law is not solved on " + kb +
                                    " (GAMMA-MOLE, GAMMA-MOLAL, MOLE-FRAC, MOLAL, MOLARITY, MASS-FRAC, MASS-CONC or MOLE-CONC)");
  }
  for (size_t i = 0; i < rate.size(); ++i) {
    const std::string path = p + "RATE-CON[" + std::to_string(i + 1) + "]";
    rxn::Kinetic kx;
    // An absent REACNO leaves the default in place, while one that is present but not an integer
    // ends the read.
    if (auto* n = rate[i]->get("REACNO"); n && !integer(*n, path + ".REACNO", kx.reaction)) return false;
    if (auto* n = rate[i]->get("PRE-EXP")) {
      if (!quantity(*n, path + ".PRE-EXP", Dim::None, kx.pre_exp)) return false;
      // The flag keeps a written value apart from a default, so a PRE-EXP of 0 still counts as
      // given. ACT-ENERGY works the same way.
      kx.pre_exp_given = true;
    }
    if (auto* n = rate[i]->get("ACT-ENERGY")) {
      if (!quantity(*n, path + ".ACT-ENERGY", Dim::None, kx.energy)) return false;
      kx.energy_given = true;
    }
    x.rates.push_back(kx);
  }
  for (size_t i = 0; i < expo.size(); ++i) {
    const std::string path = p + "POWLAW-EXP[" + std::to_string(i + 1) + "]";
    rxn::Exponent ex;
    if (auto* n = expo[i]->get("COMP")) {
      auto name = n->value_exact<std::string>();
      // component_index returns 0 for an unknown name, so 0 can't be a real component here.
      if (!name || component_index(*name) == 0) return fail(path + ".COMP", "expected a component of COMPONENTS");
      ex.comp = component_index(*name);
    }
    if (auto* n = expo[i]->get("REACNO"); n && !integer(*n, path + ".REACNO", ex.reaction)) return false;
    if (auto* n = expo[i]->get("EXPONENT"); n && !quantity(*n, path + ".EXPONENT", Dim::None, ex.value)) return false;
    x.powers.push_back(ex);
  }
  // The exponents of one reaction are one set of its kinetic data, however many concentrations
  // its rate law multiplies.
  std::vector<Int> named;
  // Each nonzero reaction number is counted once, but every entry with number 0 counts separately.
  // Entries for reactions 1, 1, 2, 0, 0 therefore give 4.
  for (const auto& ex : x.powers)
    if (ex.reaction == 0 || std::find(named.begin(), named.end(), ex.reaction) == named.end()) named.push_back(ex.reaction);
  x.exponents = static_cast<Int>(named.size());
  handle = rxn::store(x, b.ncomp);
  // Kept under the handle so that reaction_sentences can size the extents storage later. Rate
  // constants and exponents add no rows.
  paragraph_rows[handle] = static_cast<Int>(stoic.size() + salt.size() + diss.size());
  return handle != 0 || fail("REACTIONS." + id, "the data store is full");
}

// Writes the stage range of one entry into two integer lists. w1 and w2 are the 1-based numbers of
// the words holding each list's start, so both lists must be appended before this is called.
bool Builder::stage_range(const toml::table& e, const std::string& path, int w1, int w2, Int entry) {
  Int s = 0;
  if (!entry_stage(e, path, "STAGE1", s)) return false;
  // List start and entry both count from 1 while the vector counts from 0, hence the 2. With a
  // start of 1201, entry 3 goes to index 1201 + 3 - 2 = 1202.
  b.intv[b.intv[w1 - 1] + entry - 2] = s;
  // Without STAGE2 the second list keeps the fill it received when it was appended.
  if (e.contains("STAGE2")) {
    if (!entry_stage(e, path, "STAGE2", s)) return false;
    b.intv[b.intv[w2 - 1] + entry - 2] = s;
  }
  return true;
}

// Property sections: stage ranges with property options of their own. The one option a file
// gives a section is its Henry components, the molecular solutes whose activity the stages' ionic
// equilibria take on the unsymmetric convention (referred to infinite dilution in water, as their
// constants are); every other option word is the block's.
bool Builder::property_sections(const toml::table& col) {
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
  std::vector<const toml::table*> ps;
  if (!entries(col, "PROP-SECTION", ps)) return false;
  const Int n = static_cast<Int>(ps.size());
  // Sized before the early return, so there is one list per section and none left over from
  // earlier contents.
  t.henry_comps.assign(ps.size(), {});
  if (n == 0) return true;
  // One list per word, each with an entry for every section. They must exist before the loop,
  // which finds them through the starts held in these words.
  for (int w = 867; w <= 875; ++w) append_ilist(w, n, miss);
  b.intv[876 - 1] = n;
  for (Int j = 1; j <= n; ++j) {
    const toml::table& e = *ps[static_cast<size_t>(j - 1)];
    const std::string path = "COLUMN.PROP-SECTION[" + std::to_string(j) + "]";
    if (!stage_range(e, path, 867, 868, j)) return false;
    // The section holds for the liquids and the vapour of its stages.
    b.intv[b.intv[875 - 1] + j - 2] = 1;
    b.intv[b.intv[870 - 1] + j - 2] = 0;
    auto* h = e.get("HENRY-COMPS");
    if (!h) return fail(path + ".HENRY-COMPS", "missing");
    auto* arr = h->as_array();
    if (!arr || arr->empty()) return fail(path + ".HENRY-COMPS", "expected a list of components");
    for (size_t k = 0; k < arr->size(); ++k) {
      const std::string key = path + ".HENRY-COMPS[" + std::to_string(k + 1) + "]";
      auto name = (*arr)[k].value_exact<std::string>();
      const Int c = name ? component_index(*name) : 0;
      if (c == 0) return fail(key, "unknown component (not in COMPONENTS)");
      bool solute = false;
      // Names are compared in upper case. The chemistry section has to be read before this runs,
      // or every solute would be refused.
      for (const auto& s : t.chemistry.henry) solute = solute || upper(s.component) == upper(*name);
      if (!solute) return fail(key, "not a HENRY solute of the [CHEMISTRY] section");
      t.henry_comps[static_cast<size_t>(j - 1)].push_back(c);
    }
  }
  return true;
}

// Stores all paragraphs first, since the column's sentences refer to them by ID and the block's
// lists hold their handles. Paragraphs no sentence names are still checked and stored.
bool Builder::reaction_sentences(const toml::table& col) {
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
  std::map<std::string, Int> ids;
  if (auto* n = in.get("REACTIONS")) {
    auto* tab = n->as_table();
    if (!tab) return fail("REACTIONS", "expected a table of reaction paragraphs");
    for (const auto& [k, v] : *tab) {
      const std::string id(k.str());
      if (id.empty() || id.size() > 8) return fail("REACTIONS." + id, "expected an ID of 1 to 8 characters");
      if (!v.is_table()) return fail("REACTIONS." + id, "expected a table");
      // The map entry is created here and passed by reference, so paragraph writes the handle
      // straight into it.
      if (!paragraph(id, *v.as_table(), ids[id])) return false;
    }
  }
  std::vector<const toml::table*> rs, hs, ts, cs;
  if (!entries(col, "REAC-STAGES", rs) || !entries(col, "HOLD-UP", hs) || !entries(col, "RES-TIME", ts) ||
      !entries(col, "CONVERSION", cs))
    return false;
  const Int nr = static_cast<Int>(rs.size()), nh = static_cast<Int>(hs.size()), nt = static_cast<Int>(ts.size());
  if (nr > 0) {
    for (int w : {364, 365, 366}) append_ilist(w, nr, miss);
    b.intv[367 - 1] = nr;
  }
  for (Int j = 1; j <= nr; ++j) {
    const toml::table& e = *rs[static_cast<size_t>(j - 1)];
    const std::string path = "COLUMN.REAC-STAGES[" + std::to_string(j) + "]";
    if (!stage_range(e, path, 364, 365, j)) return false;
    auto* n = e.get("REACTIONS");
    auto id = n ? n->value_exact<std::string>() : std::nullopt;
    if (!id) return fail(path + ".REACTIONS", n ? "expected a REACTIONS paragraph ID" : "missing");
    auto it = ids.find(upper(*id));
    if (it == ids.end()) return fail(path + ".REACTIONS", "paragraph " + *id + " is not defined under REACTIONS");
    b.intv[b.intv[366 - 1] + j - 2] = it->second;
  }
  // The stages' equilibrium extents the block keeps from one calculation to the next: room on
  // every stage for every reaction and salt of the largest paragraph the stages name.
  if (nr > 0) {
    Int most = 0;
    // Reads back the handles written by the loop above, so it must follow that loop. With 20
    // stages and named paragraphs of 3 and 5 rows, the list takes 20 * 5 = 100 values.
    for (Int j = 1; j <= nr; ++j) most = std::max(most, paragraph_rows[b.intv[b.intv[366 - 1] + j - 2]]);
    if (most > 0) {
      const Int at = append_rlist(intv::EXTENTS, nstg * most);
      // Filling to the end of the vector clears just this list only because it was appended last;
      // another append in between would be wiped as well.
      std::fill(b.realv.begin() + at - 1, b.realv.end(), 0.0);
    }
  }
  // The lists and their count are set up only when there are entries, and before the loop that
  // writes into them. RES-TIME below follows the same order.
  if (nh > 0) {
    for (int w : {368, 369}) append_ilist(w, nh, miss);
    for (int w = 370; w <= 375; ++w) append_rlist(w, nh);
    b.intv[376 - 1] = nh;
  }
  for (Int j = 1; j <= nh; ++j) {
    const toml::table& e = *hs[static_cast<size_t>(j - 1)];
    if (!stage_range(e, "COLUMN.HOLD-UP[" + std::to_string(j) + "]", 368, 369, j)) return false;
    for (const char* key : {"MOLE-VHLDP", "MOLE-LHLDP", "MASS-VHLDP", "MASS-LHLDP", "VOL-VHLDP", "VOL-LHLDP"})
      if (!list_entry("HOLD-UP", static_cast<size_t>(j - 1), j, e, key)) return false;
  }
  if (nt > 0) {
    for (int w : {377, 378}) append_ilist(w, nt, miss);
    for (int w : {379, 380}) append_rlist(w, nt);
    b.intv[381 - 1] = nt;
  }
  for (Int j = 1; j <= nt; ++j) {
    const toml::table& e = *ts[static_cast<size_t>(j - 1)];
    if (!stage_range(e, "COLUMN.RES-TIME[" + std::to_string(j) + "]", 377, 378, j)) return false;
    for (const char* key : {"VAPOR", "LIQUID"})
      if (!list_entry("RES-TIME", static_cast<size_t>(j - 1), j, e, key)) return false;
  }
  // Conversions: one specification per reaction number, a column of NSTAGE values each.
  std::vector<Int> numbers;
  // Held back until all entries are read, because the width of the table depends on how many
  // different reactions turn up.
  std::vector<std::tuple<Int, Int, double>> cells;  // stage, specification, value
  for (size_t i = 0; i < cs.size(); ++i) {
    const std::string path = "COLUMN.CONVERSION[" + std::to_string(i + 1) + "]";
    Int s = 0, r = 0;
    double v = 0;
    if (!entry_stage(*cs[i], path, "STAGE", s)) return false;
    auto* rn = cs[i]->get("REACNO");
    if (!rn) return fail(path + ".REACNO", "missing");
    if (!integer(*rn, path + ".REACNO", r)) return false;
    auto* cv = cs[i]->get("CONV");
    if (!cv) return fail(path + ".CONV", "missing");
    if (!quantity(*cv, path + ".CONV", Dim::None, v)) return false;
    // The reaction converts this share of its key component's inflow: the library would hold a
    // value outside it at 0 or 1, a different column from the one asked, without a word.
    if (v < 0.0 || v > 1.0) return fail(path + ".CONV", "a conversion lies between 0 and 1");
    // Gives each reaction number a position in order of first appearance. A number not yet seen
    // yields size + 1 and is then added: REACNO 4, 2, 4 become specifications 1, 2, 1.
    const Int m = static_cast<Int>(std::find(numbers.begin(), numbers.end(), r) - numbers.begin()) + 1;
    if (m > static_cast<Int>(numbers.size())) numbers.push_back(r);
    // Compares stage and specification together, so one reaction may appear on many stages and one
    // stage may carry many reactions.
    for (const auto& c : cells)
      if (std::get<0>(c) == s && std::get<1>(c) == m)
        return fail(path, "conversion of this reaction on this stage given twice");
    cells.emplace_back(s, m, v);
  }
  const Int nm = static_cast<Int>(numbers.size());
  if (nm > 0) {
    const Int at = append_ilist(893, nm, miss);
    for (Int m = 1; m <= nm; ++m) b.intv[at + m - 2] = numbers[static_cast<size_t>(m - 1)];
    const Int table = append_rlist(894, nm * nstg);
    // Stages run fastest. With 10 stages, stage 3 of specification 2 lies 2 + 10 = 12 places after
    // the start of the table. Cells no entry names keep the fill from append_rlist.
    for (const auto& [s, m, v] : cells) b.realv[table + (s - 1) + (m - 1) * nstg - 1] = v;
    b.intv[895 - 1] = nm;
  }
  return true;
}

}  // namespace kdx::host::translation
