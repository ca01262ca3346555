// DU_PRT2RF: the report block of one reaction paragraph: its name, then a row per reaction with
// its type, phase and stoichiometry (the first phase block's coefficients, components in the
// simulation's order, by name), then its salts and dissociations, which are liquid equilibria.
// A negative pointer names a chemistry of the flash library, listed as its dissociations and salts.
//
// In:     the paragraph's pointer word (its record in the data store, engine/rxn/rxn.h).
// Out:    lines on the report unit, under their own section request.
// Status: none. Kept: none.
#include "engine/du/prt2rf.h"

#include <cmath>
#include <cstdlib>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/chminf.h"
#include "engine/flash/entries.h"
#include "engine/report/rxbal.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "engine/rxn/rxn.h"

namespace kdx::du {

namespace {

const char* type_name(Int t) {
  switch (t) {
    case 1: return "EQUILIBRIUM";
    case 2: return "KINETIC";
    case 3: return "CONVERSION";
    default: return "MISSING";
  }
}

const char* phase_name(Int p) {
  switch (p) {
    case 1: return "VAPOR";
    case 3: return "LIQUID1";
    case 4: return "LIQUID2";
    default: return "LIQUID";
  }
}

std::string component(Int i) { return report::component_id(i); }

// The stoichiometry of nc coefficients from data-store word p, components by name.
std::string stoichiometry(Int p, Int nc) {
  std::string st;
  for (Int i = 1; i <= nc; ++i) {
    const Real c = dms::plex(p + i - 1).r;
    if (c == 0.0) continue;
    if (!st.empty()) st += c < 0 ? " - " : " + ";
    else if (c < 0) st += "-";
    st += fmt::G(std::fabs(c), 8, 3) + " " + component(i);
  }
  return st;
}

std::string row(Int r, const char* type, const char* phase, const std::string& st) {
  return "   " + fmt::I(r, 6) + "    " + fmt::A(type, 13) + fmt::A(phase, 10) + st;
}

}  // namespace

std::vector<std::string> paragraph_lines(Int b) {
  const Int h = rxn::count_block(b), nr = dms::plex(h + rxn::kNreac).i, nc = dms::plex(b + 3).i;
  const Int nsalt = dms::plex(h + rxn::kNsalt).i, ndiss = dms::plex(h + rxn::kNdiss).i;
  const Int name = b + dms::plex(b + 4).i, all = nr + nsalt + ndiss;
  std::vector<std::string> out{"", "   REACTIONS ID: " + rtrim(unpack4(dms::plex(name)) + unpack4(dms::plex(name + 1))) +
                                       "   (" + fmt::I(all, 0) + (all == 1 ? " REACTION)" : " REACTIONS)"),
                               "   REACTION  TYPE         PHASE     STOICHIOMETRY"};
  for (Int r = 1; r <= nr; ++r) {
    const Int w = rxn::reaction_word(b, r);
    out.push_back(row(r, type_name(dms::plex(w).i), phase_name(dms::plex(w + 1).i),
                      stoichiometry(w + rxn::kReactionWords, nc)));
  }
  for (Int s = 1; s <= nsalt + ndiss; ++s)
    out.push_back(row(nr + s, s <= nsalt ? "SALT" : "DISSOCIATION", "LIQUID", stoichiometry(rxn::salt_coef_word(b, s), nc)));
  return out;
}

// A chemistry of the flash library: its dissociations (liquid equilibria) and its salts, each
// salt's solid going into its ions as a paragraph's salt row writes it.
std::vector<std::string> chemistry_lines(Int id) {
  Int types = 0, phases = 0, nr = 0, scomp = 0, scoef = 0, ns = 0, stoic = 0;
  FLSH_CHMINF(&id, &types, &phases, &nr, &scomp, &scoef, &ns);
  FLSH_CHMINF_KSTOIC(&id, &stoic);
  // Named by its ID as a paragraph is; a chemistry without a record by its number.
  const std::string name = flash::chemistry_name(id);
  const std::string head = name.empty() ? "   CHEMISTRY " + fmt::I(id, 0) : "   CHEMISTRY ID: " + name;
  if (nr + ns == 0) return {"", head + ": NO CHEMISTRY DATA ON THIS ENGINE"};
  const Int nc = DMS_NCOMP.i(dmsw::NCOMP), all = nr + ns;
  std::vector<std::string> out{"", head + "   (" + fmt::I(all, 0) + (all == 1 ? " REACTION)" : " REACTIONS)"),
                               "   REACTION  TYPE         PHASE     STOICHIOMETRY"};
  for (Int r = 1; r <= nr; ++r)
    out.push_back(row(r, "DISSOCIATION", phase_name(phases > 0 ? dms::plex(phases + r - 1).i : 2),
                      stoichiometry(stoic + (r - 1) * nc, nc)));
  for (Int k = 1; k <= ns; ++k)
    out.push_back(row(nr + k, "SALT", "LIQUID",
                      stoichiometry(scoef + (k - 1) * nc, nc) + " - 1.00     " + component(dms::plex(scomp + k - 1).i)));
  return out;
}

}  // namespace kdx::du

extern "C" void DU_PRT2RF(const kdx::Int* pointer, const kdx::Int*, const kdx::Int*, kdx::Real*, kdx::Int*,
                          const kdx::Int*, const kdx::Int*, kdx::Word*, kdx::Word*, const kdx::Int*) {
  std::vector<std::string> lines;
  const kdx::Int p = std::llabs(*pointer);
  kdx::Int b = 0, b2 = 0, b3 = 0;
  DMS_LOCATM(&p, &b, &b2, &b3);
  if (*pointer < 0 || b < 1)
    lines = kdx::du::chemistry_lines(p);
  else
    lines = kdx::du::paragraph_lines(b);
  const kdx::Int n = static_cast<kdx::Int>(lines.size()), zero = 0, three = 3;
  ZREP_RPTHDR(&n, &zero, &three, &DMS_RPTGLB.i(2));
  for (const auto& l : lines) kdx::rt::write(DMS_FLES.i(kdx::dmsw::REPORT_UNIT), l);
}
