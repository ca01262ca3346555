// VTSUMW: the rate-based part of the block's results summary: temperature and interface
// profiles, bubble and dew points, binary diffusivities and mass-transfer coefficients, mass- and
// heat-transfer rates, interfacial areas and densities, reaction rates and holdups, heat-transfer
// coefficients, interface K-values, efficiencies, HETP and the dimensionless numbers.
//
// In:     the converged profiles (VT_VTIDX1), the report calculations' arrays (VT_VTIDXR), the
//         engine's record-selection words (a word of 1 leaves its group out).
// Out:    results-summary records through DMS_SUMOUT and ZREP_SUMBHD; words 2 to 4 of
//         DMS_SUMGLB left as the next writer expects; W(7)-W(10), W(16), W(21), W(22), W(25)-W(30),
//         W(49)-W(52) of the real work area.
// Status: none. Kept: none.
#include <cmath>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/components.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/report/report.h"
#include "engine/report/summary.h"
#include "src/ratebased/vtreport.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/results/sumitems.h"
#include "src/shared/input_lists.h"
#include "src/shared/store.h"

namespace kdx {

namespace {

using rbrep::Arrays;

// Holds what all steps share: the arrays, the selection and component lists and the numbers of the
// index sets. A record goes out as record(), then its values, then close(). The index sets it is
// over must be written before it, as it refers to them by number only. VTSUMW fills the fields by
// position, so adding or moving a field means changing that initialiser too.
struct Writer {
  Arrays& a;
  Int* blk;
  Int* sel;
  Int* clist;
  Int* stcond;
  Int rxn = 0;
  results::SummaryOut o;
  Int b = 0;  // the unit-label table's offset
  // Index-set numbers, 0 until the set is written: steps1_3 fills the first four, VTSUMW itself
  // comp2 and vtray.
  Int tray = 0, comp = 0, ph2 = 0, ph3 = 0, comp2 = 0, vtray = 0;

  // With no selection list every group is written. Words count from 1, so word 20 is sel[19].
  bool on(int word) const { return sel == nullptr || sel[word - 1] != 1; }
  // With the table at b = 500, unit type 22 reads plex(521); without a table the type itself
  // serves as the label.
  Int label(Int u) const { return b > 0 ? plex(b + u - 1).i : u; }
  // Ascending stage numbers. The VT_TRAY_NO set and the records over it choose stages by the same
  // test, which keeps values and set members in step.
  std::vector<Int> rb_stages() const {
    std::vector<Int> v;
    for (Int j = 1; j <= a.nstg; ++j)
      if (a.rate_based(j)) v.push_back(j);
    return v;
  }

  // The ID-set line of property p with unit type u (0: none); its set number.
  Int prop(Int p, Int u) {
    // Word 3 is read here but moves on only in close(), so no other set may be written between
    // record() and close(): it would get the same number.
    const Int n = DMS_SUMGLB.i(3);
    o.text(0, "IDSET"), o.text(7, "ID_"), o.integer(0, n), o.text(3, "PROPERTIES"), o.integer(1, p);
    if (u != 0) {
      o.text(0, "*2");
      o.unit(label(u));
      o.text(2, " ");
    } else {
      o.text(2, "*2");
    }
    o.end();
    return n;
  }
  // The L-set line of the record's own set and the index sets it is over.
  void lset(Int own, std::initializer_list<Int> refs) {
    // The last number on the line carries code 2 and those before it 0. With own set 9 over sets 5
    // and 6, the 6 closes the line; with no references the 9 does.
    o.text(0, "LSET"), o.text(7, "L_"), o.integer(0, DMS_SUMGLB.i(4)), o.text(1, " "), o.text(7, "%ID_");
    o.integer(refs.size() == 0 ? 2 : 0, own);
    size_t k = 0;
    for (Int r : refs) o.text(0, "&"), o.text(7, "%ID_"), o.integer(++k == refs.size() ? 2 : 0, r);
    o.end();
  }
  // A record: property line, L-set line, the record opened under its key; the values follow.
  void record(const char* key, Int p, Int u, std::initializer_list<Int> refs) {
    // prop() is an argument, so its line is written before the L-set line. The index sets are
    // listed from the fastest varying to the slowest: {comp, tray} means all components of stage
    // 1, then all of stage 2. The loops that write the values must nest to match.
    lset(prop(p, u), refs);
    // Word 2 takes the number of the L-set just written, before close() moves word 4 on.
    DMS_SUMGLB.i(2) = DMS_SUMGLB.i(4);
    o.open(blk, key);
  }
  // The data line's close; the counters move on to the next sets.
  void close() {
    o.text(2, " ");
    o.end();
    // A record uses up one ID set and one L-set, so 12 and 4 become 13 and 5; a plain index set
    // moves word 3 only.
    ++DMS_SUMGLB.i(3), ++DMS_SUMGLB.i(4);
  }
  // Unit type 0 writes the number as it stands, with no label. Any other type is converted one
  // value at a time and followed by its label.
  void value(Real v, Int u) {
    Real out = v;
    if (u != 0) {
      const Int n = 1;
      Word lab[4]{};
      ZREP_VCONV1(&u, &n, &v, &out, lab);
    }
    o.real(0, out);
    if (u != 0) o.unit(label(u));
  }
  // An index set: its name and members; its number.
  template <class Members>
  Int set(Int k, const std::string& name, Members members) {
    // The number is taken before the members are written and counted only after the line ends, so
    // the members callback may write items but must not start another set.
    const Int n = DMS_SUMGLB.i(3);
    o.text(0, "IDSET"), o.text(7, "ID_"), o.integer(0, n), o.text(3, name);
    (void)k;
    members();
    o.end();
    ++DMS_SUMGLB.i(3);
    return n;
  }
  // The blank items open and close the list, so each identifier can carry code 0 wherever it
  // stands.
  void component_members() {
    o.text(1, " ");
    const Int p = DMS_IPOFF4.i(2);
    for (Int k = 0; k < a.nc; ++k) {
      // The identifier of component c fills two words from p + 2c - 1: for component 3, p + 5 and
      // p + 6. Without that table the name comes from component_id.
      std::string id = p > 0 ? unpack_words(&plex(p + 2 * clist[k] - 1), 2) : fmt_id(clist[k]);
      o.text(0, id.substr(0, 8));
    }
    o.text(2, " ");
  }
  static std::string fmt_id(Int c) {
    std::string s = component_id(c);
    s.resize(8, ' ');
    return s;
  }
};

// Steps 1-3: the calculation mode and the index sets every record refers to.
void steps1_3(Writer& w) {
  w.o.end();
  const Int n = DMS_SUMGLB.i(3);
  // Written by hand instead of through record(): the property line ends in "*1", not "*2", and the
  // L-set names no index set. The counters therefore have to be moved on by hand as well.
  w.o.text(0, "IDSET"), w.o.text(7, "ID_"), w.o.integer(0, n), w.o.text(3, "PROPERTIES"), w.o.integer(1, 223);
  w.o.text(2, "*1");
  w.o.end();
  w.lset(n, {});
  DMS_SUMGLB.i(2) = DMS_SUMGLB.i(4);
  w.o.open(w.blk, "RTYPE");
  w.o.integer(3, VT_VTMODE.i(words::VTCALC));
  ++DMS_SUMGLB.i(3), ++DMS_SUMGLB.i(4);
  w.o.end();
  // The stages are given as a count after "#", not one by one; a column without stages gets the
  // single member 0.
  w.tray = w.set(0, "TRAY_NO", [&] {
    if (w.a.nstg > 0) w.o.text(1, " "), w.o.text(7, "#"), w.o.integer(2, w.a.nstg);
    else w.o.integer(3, 0);
  });
  // The column's name list under its set name: COMPONENTS first, COMP2 later.
  w.o.text(0, "IDSET");
  w.comp = DMS_SUMGLB.i(3);
  w.o.text(7, "ID_"), w.o.integer(0, w.comp), w.o.text(3, "COMPONENTS");
  w.component_members();
  w.o.end();
  ++DMS_SUMGLB.i(3);
  // Two sets share the name PHASE and are told apart by number. The three-member one serves
  // MASS_RAT, which has interface values between those of the liquid and the vapour.
  w.ph2 = w.set(0, "PHASE", [&] { w.o.text(1, "Liquid"), w.o.text(2, "Vapor"); });
  w.ph3 = w.set(0, "PHASE", [&] { w.o.text(1, "Liquid"), w.o.text(0, "Interface"), w.o.text(2, "Vapor"); });
}

// Step 4: the liquid, vapour and interface temperatures; no blank opening item.
void step4_temperatures(Writer& w) {
  // Scratch space for converting a whole profile in one call, at least one word long even with no
  // stages; it is reused for the three profiles and freed after the last.
  Int n = std::max<Int>(w.a.nstg, 1), handle = 0, off = 0;
  DMS_ALLOCR(&n, &handle, &off);
  for (const auto& [p, wd] : {std::pair<Int, int>{294, 2}, {7001, 3}, {293, 1}}) {
    w.record("VNTL_PRO", p, 22, {w.tray});
    const RVec t = w.a.stage(wd);
    const Int u = 22, len = w.a.nstg;
    Word lab[4]{};
    // Without a profile or scratch space the record is still opened and closed, just with no
    // values, so the set numbers move on as usual.
    if (t.size() > 0 && off > 0) {
      Real* conv = &plex(off).r;
      ZREP_VCONV1(&u, &len, t.data(), conv, lab);
      for (Int j = 1; j <= len; ++j) w.o.real(j == 1 ? 1 : 0, conv[j - 1]), w.o.unit(w.label(22));
    }
    w.o.text(2, " ");
    w.o.end();
    ++DMS_SUMGLB.i(3), ++DMS_SUMGLB.i(4);
  }
  if (handle != 0) DMS_ATFREE(&handle);
}

// A record of NC values per stage, for every stage (all) or every rate-based stage.
void comps_record(Writer& w, const char* key, Int p, Int u, std::initializer_list<Int> refs, const RMat& m, bool all) {
  w.record(key, p, u, refs);
  w.o.text(1, " ");
  // A matrix with fewer columns than stages counts as absent and leaves the record empty. The flag
  // must agree with the sets passed in: tray when all stages are written, vtray when only the
  // rate-based ones are.
  for (Int j = 1; j <= w.a.nstg && m.cols() >= w.a.nstg; ++j)
    if (all || w.a.rate_based(j))
      for (Int i = 1; i <= w.a.nc; ++i) w.value(m(i, j), u);
  w.close();
}

// Steps 8, 9 and 19: a matrix per rate-based stage, liquid over every stage then vapour.
template <class Fill>
void pair_record(Writer& w, const char* key, Int p, Int u, Fill fill) {
  w.record(key, p, u, {w.comp, w.comp2, w.vtray, w.ph2});
  w.o.text(1, " ");
  const Int nc = w.a.nc;
  // Both buffers are reused from stage to stage, so fill has to set all nc * nc entries, the
  // diagonal included, or values of the previous stage would be written again.
  std::vector<Real> d(size_t(nc * nc)), out(d.size());
  for (bool liquid : {true, false})
    for (Int j : w.rb_stages()) {
      rbrep::diffusivities(w.a, w.stcond, w.clist, liquid, j, d.data());
      fill(liquid, j, d, out);
      for (Real v : out) w.value(v, u);
    }
  w.close();
}

// Steps 8-10.
void steps8_10(Writer& w) {
  const Arrays& a = w.a;
  const Int nc = a.nc;
  // An absent value reads as 0 and not as the missing marker, because it goes into a product: a
  // marker would come out as an ordinary-looking number.
  const auto sv = [&](int wd, Int j) {
    const RVec v = a.stage(wd);
    return v.size() >= j ? v(j) : 0.0;
  };
  if (w.on(20))
    pair_record(w, "D_LCOEF", 307, 4, [&](bool, Int, const std::vector<Real>& d, std::vector<Real>& out) { out = d; });
  if (w.on(22))
    pair_record(w, "M_LCOEF", 305, 11, [&](bool liquid, Int j, const std::vector<Real>& d, std::vector<Real>& out) {
      const Real c = sv(liquid ? vtidx1::KL_PRE : vtidx1::KV_PRE, j),
                 e = sv(liquid ? vtidx1::KL_EXP : vtidx1::KV_EXP, j);
      // Each pair's coefficient is c * D^e, with c and e taken per stage and phase: c = 2, e = 0.5
      // and D = 1e-8 give 2e-4. A component paired with itself gets 0.
      for (Int i = 0; i < nc; ++i)
        for (Int k = 0; k < nc; ++k) out[size_t(i * nc + k)] = i == k ? 0.0 : c * std::pow(d[size_t(i * nc + k)], e);
    });
  if (w.on(21)) {
    w.record("MASS_RAT", 301, 11, {w.comp, w.vtray, w.ph3});
    w.o.text(1, " ");
    const RMat n = a.comps(vtidx1::FLUX);
    // The sides run in the member order of the three-phase set: liquid bulk, interface, vapour
    // bulk.
    for (int side = 0; side < 3; ++side)
      for (Int j : w.rb_stages())
        for (Int i = 1; i <= nc; ++i)
          w.value(side == 1 ? (n.cols() >= j ? n(i, j) : a.rmiss) : a.bulk_rate(side == 0, i, j), 11);
    w.close();
  }
}

// Steps 11 and 12 (heat-transfer rates, areas and densities), or step 14 (heat-transfer
// coefficients), which follows the reaction records.
void steps11_14(Writer& w, bool hcof) {
  const Arrays& a = w.a;
  // One value per rate-based stage. Records that share a key, such as the five HEAT ones, differ
  // by their property number.
  const auto per_stage = [&](const char* key, Int p, Int u, auto value) {
    w.record(key, p, u, {w.vtray});
    w.o.text(1, " ");
    for (Int j : w.rb_stages()) w.value(value(j), u);
    w.close();
  };
  const auto q = [&](Int j) {
    const RVec v = a.stage(vtidx1::QI);
    return v.size() >= j ? v(j) : a.rmiss;
  };
  if (!hcof && w.on(23)) {
    per_stage("HEAT", 302, 13, q);
    // For either phase one record holds the conduction part and the next the rest of the interface
    // rate: a rate of 100 with 30 conducted gives 30 and 70.
    per_stage("HEAT", 62, 13, [&](Int j) { return rbrep::heat(a, j).cond_l; });
    per_stage("HEAT", 149, 13, [&](Int j) { return q(j) - rbrep::heat(a, j).cond_l; });
    per_stage("HEAT", 295, 13, [&](Int j) { return rbrep::heat(a, j).cond_v; });
    per_stage("HEAT", 296, 13, [&](Int j) { return q(j) - rbrep::heat(a, j).cond_v; });
  }
  if (!hcof && w.on(18)) {
    const auto density = [&](int wd) {
      // The word is captured by value because it is a parameter of the outer lambda, which has
      // already returned when per_stage calls this one.
      return [&a, wd](Int j) {
        const RVec v = a.stage(wd);
        const Real m = v.size() >= j ? v(j) : a.rmiss;
        // The profile holds the reciprocal of the density, so 0.05 is reported as 20. A value that
        // is missing, zero or negative is reported as missing, which also avoids dividing by zero.
        return m <= 1e-20 || !input::given(m) ? a.rmiss : 1.0 / m;
      };
    };
    per_stage("INT_AREA", 4, 1, [&](Int j) {
      const RVec v = a.stage(vtidx1::AREA);
      return v.size() >= j ? v(j) : a.rmiss;
    });
    per_stage("INT_AREA", 41013, 37, density(70));
    per_stage("INT_AREA", 41014, 37, density(71));
  }
  if (hcof && w.on(24)) {
    per_stage("HCOF", 299, 16, [&](Int j) { return rbrep::heat(a, j).h_l; });
    per_stage("HCOF", 300, 16, [&](Int j) { return rbrep::heat(a, j).h_v; });
  }
}

// Step 13: reaction rates and holdups of a reacting column, over every stage.
void step13_reactions(Writer& w) {
  // This skips the holdup records below as well as the reaction rates.
  if (w.rxn == 0) return;
  const Arrays& a = w.a;
  const Int nc = a.nc;
  const auto rec = [&](const char* key, auto value) {
    // The property follows from the first letter of the key: VNTL_RXN gets 161, the two keys
    // beginning with R get 303. A new key has to fit this test.
    w.record(key, key[0] == 'V' ? 161 : 303, 11, {w.comp, w.tray, w.ph2});
    w.o.text(1, " ");
    for (bool liquid : {true, false})
      for (Int j = 1; j <= a.nstg; ++j)
        for (Int i = 1; i <= nc; ++i) w.value(value(liquid, i, j), 11);
    w.close();
  };
  const auto get = [&](int wd, Int i, Int j) {
    const RMat m = a.comps(wd);
    return m.cols() >= j ? m(i, j) : a.rmiss;
  };
  // The film's share is the change in component rate across it, with the sign turned for the
  // vapour so that both run the same way. With 5 in the liquid bulk, 4 at the interface and 3 in
  // the vapour bulk, each film gives 1.
  const auto film = [&](bool liquid, Int i, Int j) {
    return liquid ? a.bulk_rate(true, i, j) - get(26, i, j) : get(26, i, j) - a.bulk_rate(false, i, j);
  };
  rec("VNTL_RXN", [&](bool liquid, Int i, Int j) { return get(liquid ? 68 : 69, i, j); });
  if (w.on(25)) rec("REAC_LRA", film);
  // The bulk's share is what remains of the stage's total once the film's is taken off: a total of
  // 10 with 1 in the film leaves 9.
  if (w.on(19))
    rec("RXN_BULK", [&](bool liquid, Int i, Int j) { return get(liquid ? 68 : 69, i, j) - film(liquid, i, j); });
  // Holdups: the first stage with a value decides the basis of the record.
  static const Int kCodes[4][3] = {{41076, 41075, 41077}, {41073, 41072, 41074}, {41163, 41095, 41165},
                                   {41164, 41096, 41166}};
  // The four holdup profiles share two basis lists, the first and third using one, the second and
  // fourth the other.
  const int profile[4] = {31, 32, 33, 34}, basis[4] = {35, 36, 35, 36};
  for (int k = 0; k < 4; ++k) {
    const RVec h = a.stage(profile[k]);
    const Int at = VT_VTIDX1.i(basis[k]);
    Int found = 0;
    for (Int j = 1; j <= h.size() && found == 0; ++j)
      if (h(j) > 0.0 && input::given(h(j))) found = j;
    // A profile with no positive value gets no record at all, unlike the profiles above, which
    // leave an empty one.
    if (found == 0) continue;
    // The list position counts from 1 and the C array from 0: a list at word 200 with the first
    // value on stage 3 reads word 202, which is intv[201]. A position outside INTV gives 0, which
    // falls to the last choice below.
    const Int b = at >= 1 && at + found - 1 <= a.lintv ? a.intv[at + found - 2] : 0;
    // Code and unit type must be chosen by the same basis, since one record has one property and
    // one unit for all its stages: 2 takes the first code and type 18, 3 the second and type 51,
    // anything else the third and type 27.
    const Int code = b == 2 ? kCodes[k][0] : b == 3 ? kCodes[k][1] : kCodes[k][2];
    const Int u = b == 2 ? 18 : b == 3 ? 51 : 27;
    w.record("VT_HLDP", code, u, {w.tray});
    w.o.text(1, " ");
    for (Int j = 1; j <= h.size(); ++j) w.value(h(j) > 0.0 && input::given(h(j)) ? h(j) : a.rmiss, u);
    w.close();
  }
}

// Steps 15-19.
void steps15_19(Writer& w) {
  const Arrays& a = w.a;
  const Int nc = a.nc;
  if (w.on(17)) comps_record(w, "TR_I_B_K", 40, 0, {w.comp, w.vtray}, a.comps(vtidx1::KVL), false);
  // Zero here drops both efficiency records whatever their own words say; HETP below has its own
  // word.
  if (VT_VTIDXR.i(vtidxr::NTABLES) != 0) {
    if (VT_VTIDXR.i(vtidxr::WANT_MURPHREE) != 0) {
      const Int n = VT_VTIDXR.i(vtidxr::NMURPHREE);
      // Asks for at least one word, even when no components are listed.
      const IVec ids = a.ires(vtidxr::MURPHREE_COMPS, std::max<Int>(n, 1));
      const Int effc = w.set(0, "EFF_COMP", [&] {
        w.o.text(1, " ");
        const Int p = DMS_IPOFF4.i(2);
        for (Int k = 1; k <= n && ids.size() >= k; ++k)
          w.o.text(0, p > 0 ? unpack_words(&plex(p + 2 * ids(k) - 1), 2) : Writer::fmt_id(ids(k)));
        w.o.text(2, " ");
      });
      const RMat e = a.res(vtidxr::MURPHREE, nc, a.nstg);
      w.record("COMP_EFF", 21, 0, {effc, w.tray});
      w.o.text(1, " ");
      const Int one = 1;
      for (Int j = 1; j <= a.nstg && e.cols() >= a.nstg; ++j)
        for (Int k = 1; k <= n; ++k) {
          // The list holds component numbers while the efficiency rows follow clist, so each
          // number is first turned into its place there: component 7 standing third in clist reads
          // row 3. One that is not in clist is written as missing.
          const Int i = DMS_KIDVEC(&ids(k), w.clist, &one, &one, &one, &one, &w.a.nc);
          w.value(i >= 1 ? e(i, j) : a.rmiss, 0);
        }
      w.close();
    }
    if (VT_VTIDXR.i(vtidxr::WANT_EFF) != 0) {
      w.record("STAGE_EF", 212, 0, {w.tray});
      w.o.text(1, " ");
      const RVec e = a.res(vtidxr::STAGE_EFF, a.nstg);
      for (Int j = 1; j <= e.size(); ++j) w.value(e(j), 0);
      w.close();
    }
  }
  if (VT_VTIDXR.i(vtidxr::HAS_HETP) != 0) {
    w.record("PAC_HETP", 324, 17, {w.tray});
    w.o.text(1, " ");
    const RVec h = a.res(vtidxr::HETP, a.nstg);
    for (Int j = 1; j <= h.size(); ++j) w.value(h(j), 17);
    w.close();
  }
  if (w.on(26))
    for (int k = 0; k < 5; ++k) {
      // Property and array move together: k = 2 pairs 41019 with word RE_L + 2. The five words
      // must stay adjacent and in this order.
      w.record("VNTL_DMN", 41017 + k, 0, {w.vtray});
      w.o.text(1, " ");
      const RVec v = a.res(vtidxr::RE_L + k, a.nstg);
      for (Int j : w.rb_stages()) w.value(v.size() >= j ? v(j) : a.rmiss, 0);
      w.close();
    }
  if (w.on(27)) {
    const auto sv = [&](int wd, Int j) {
      const RVec v = a.stage(wd);
      return v.size() >= j ? v(j) : 0.0;
    };
    const auto rv = [&](int wd, Int j) {
      const RVec v = a.res(wd, a.nstg);
      return v.size() >= j ? v(j) : a.rmiss;
    };
    pair_record(w, "VNTL_DM2", 41022, 0, [&](bool liquid, Int j, const std::vector<Real>& d, std::vector<Real>& out) {
      // The stage's phase value is divided by each pair's diffusivity; the diagonal is set to 0
      // without dividing.
      for (Int i = 0; i < nc; ++i)
        for (Int k = 0; k < nc; ++k)
          out[size_t(i * nc + k)] = i == k ? 0.0 : rv(liquid ? vtidxr::NU_L : vtidxr::NU_V, j) / d[size_t(i * nc + k)];
    });
    pair_record(w, "VNTL_DM2", 41023, 0, [&](bool liquid, Int j, const std::vector<Real>& d, std::vector<Real>& out) {
      const Real c = sv(liquid ? vtidx1::KL_PRE : vtidx1::KV_PRE, j),
                 e = sv(liquid ? vtidx1::KL_EXP : vtidx1::KV_EXP, j),
                 base = rv(liquid ? vtidxr::SH_BASE_L : vtidxr::SH_BASE_V, j);
      // This is base * k / D with k = c * D^e, the coefficient of M_LCOEF, folded into one power.
      // With c = 2, e = 0.5 and D = 1e-8 the factor on base is 2 * 1e4 = 2e4, the same as 2e-4 /
      // 1e-8.
      for (Int i = 0; i < nc; ++i)
        for (Int k = 0; k < nc; ++k)
          out[size_t(i * nc + k)] = i == k ? 0.0 : base * c * std::pow(d[size_t(i * nc + k)], e - 1.0);
    });
  }
}

}  // namespace

void VTSUMW(Int* blk, Int& lintv, Int* intv, Int& lrealv, Real* realv, Int& nstg, Int&, Int*, Word*, Int*, Word*,
            Int* sel, Int* clist, Int* stcond, Word* iwork, Word* rwork, Word*, Word*, Int& nc, Int& rxn) {
  // Returning here writes nothing and leaves the set counters as they were.
  if (intv == nullptr || realv == nullptr || clist == nullptr || stcond == nullptr || nc < 1) return;
  Arrays a(nstg, nc, lintv, intv, lrealv, realv, iwork, rwork);
  Writer w{a, blk, sel, clist, stcond, rxn, {}, 0, 0, 0, 0, 0, 0, 0};
  w.o.imiss = a.imiss;
  // Has to come before the first record with a unit, as label() looks in this table.
  w.b = DMS_LOCATI(&DMS_SUMGLB.i(1));
  steps1_3(w);
  step4_temperatures(w);
  // Selection word 17 also governs the K-value record in steps15_19. These four cover all stages,
  // so they are over tray and not vtray.
  if (w.on(17)) {
    comps_record(w, "VNTL_PR2", 41015, 0, {w.comp, w.tray}, a.res(vtidxr::XI, nc, nstg), true);
    comps_record(w, "VNTL_PR2", 41016, 0, {w.comp, w.tray}, a.res(vtidxr::YI, nc, nstg), true);
    comps_record(w, "VNTL_PR2", 36, 0, {w.comp, w.tray}, a.res(vtidxr::XI_MASS, nc, nstg), true);
    comps_record(w, "VNTL_PR2", 39, 0, {w.comp, w.tray}, a.res(vtidxr::YI_MASS, nc, nstg), true);
  }
  // Step 6: bubble and dew points, already in report units.
  const Int at249 = a.iv(249);
  // Word 249 holds the position of a second word to test, so it must be checked to be at least 1
  // before it is used as an index.
  if (a.iv(251) != 0 && dms::not_marker(a.iv(251), a.imiss) && at249 >= 1 && a.iv(at249) != 0 && dms::not_marker(a.iv(at249), a.imiss))
    for (const auto& [p, wd] : {std::pair<Int, int>{12, 1}, {11, 2}}) {
      w.record("BPDP", p, 22, {w.tray});
      w.o.text(1, " ");
      const RVec v = a.res(wd, nstg);
      // Only the label is added here; value() would convert the numbers a second time.
      for (Int j = 1; j <= v.size(); ++j) w.o.real(0, v(j)), w.o.unit(w.label(22));
      w.close();
    }
  // Step 7.
  w.o.text(0, "IDSET");
  // The same components again under a second name, because a pair record runs over components
  // twice and needs a separate set for each index.
  w.comp2 = DMS_SUMGLB.i(3);
  w.o.text(7, "ID_"), w.o.integer(0, w.comp2), w.o.text(3, "COMP2");
  w.component_members();
  w.o.end();
  ++DMS_SUMGLB.i(3);
  // Must be written before the steps below, which refer to this set and to COMP2 by number.
  w.vtray = w.set(0, "VT_TRAY_NO", [&] {
    w.o.text(1, " ");
    for (Int j : w.rb_stages()) w.o.integer(0, j);
    w.o.text(2, " ");
  });
  steps8_10(w);
  steps11_14(w, false);
  step13_reactions(w);
  steps11_14(w, true);
  steps15_19(w);
}

}  // namespace kdx
