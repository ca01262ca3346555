// ZUDL3R: input check of a column's reactions before any run. It checks the reactive-stage
// sections, the kind and the bases of every reaction paragraph and electrolyte chemistry,
// repeated equilibrium reactions, efficiencies beside equilibrium reactions, the kinetic data and
// the hold-up and residence-time sections kinetic reactions need, conversion specifications,
// and ionic and salt reactions under the apparent component approach.
//
// In:     arguments 2 to 4 (BLKCTL, LINTV, LREALV) for the component count of the property
//         options; INTV (efficiency type 23 and counts, ICMODE 78, REAC-STAGES 364-367, HOLD-UP
//         368-376, RES-TIME 377-381, conversions 893-895), REALV, the property-option record
//         (argument 8); the engine's reaction records and chemistry queries. Arguments 1, 5 and
//         9 are not read.
// Out:    level-1 messages under ZUDL3R; nothing is corrected.
// Status: none; message 1020 ends the check at once.
// Kept:   none.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/intv_words.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/flash/entries.h"
#include "engine/ivab/ivab.h"
#include "engine/rxn/rxn.h"
#include "src/entries/entries.h"
#include "src/entries/zudl03.h"
#include "engine/dms/words.h"

namespace kdx {
namespace {

using zudl03::given;
using zudl03::line;

constexpr Int kEquilibrium = 1, kKinetic = 2, kConversion = 3;

void say(Int number, std::vector<std::string> lines) {
  for (auto& l : lines) l = line(l);
  zudl03::issue("ZUDL3R", 1, number, lines);
}
std::string n5(Int v) { return fmt::I(v, 5); }

// A stage range of a section sentence: a missing second stage makes it the first stage alone.
struct Range {
  Int s1 = 0, s2 = 0;
  Int lo() const { return std::min(s1, s2); }
  Int hi() const { return std::max(s1, s2); }
  bool reversed() const { return s2 < s1; }
  bool overlaps(const Range& o) const { return lo() <= o.hi() && o.lo() <= hi(); }
  bool holds(Int s) const { return lo() <= s && s <= hi(); }
};

Range range_of(IVec intv, int w1, int w2, Int k) {
  Range r{intv(intv(w1) + k - 1), intv(intv(w2) + k - 1)};
  if (!given(r.s2)) r.s2 = r.s1;
  return r;
}

// One reaction as the checks see it.
struct Reaction {
  Int type = kEquilibrium;
  Int phase = 2;
  Int basis = 0;
  bool k_absent = false;
  std::vector<Real> coef;  // every coefficient of every phase block
};

// The attributes of one paragraph or chemistry that the checks read.
struct Paragraph {
  bool chemistry = false;
  Int kind = 1;
  std::string model;
  Int nsalt = 0, ndiss = 0, c1 = 0, c2 = 0, b = 0;
  bool user_kinetics = false;
  std::vector<Reaction> reactions;
  std::vector<std::vector<Real>> salts;  // coefficients per salt reaction
};

Real charge_of(Int c) {
  const Int off = DMS_IPOFF1.i(14);
  return off > 0 ? plex(off + c).r : 0.0;
}

// A charged component with a positive coefficient.
bool ionic(const std::vector<Real>& coef, Int ncomp) {
  const Real f0 = zudl03::floor_value();
  for (size_t k = 0; k < coef.size(); ++k)
    if (coef[k] > 0.0 && std::fabs(charge_of(static_cast<Int>(k) % ncomp + 1)) > f0) return true;
  return false;
}

Paragraph read_paragraph(Int b, Int ncomp) {
  Paragraph p;
  p.b = b;
  p.kind = plex(b + rxn::kKind).i;
  const Int names = b + plex(b + 4).i;
  p.model = unpack_words(&plex(names + rxn::kModelName), 2);
  const Int user = names + rxn::kUserKinetics;
  p.user_kinetics = !(plex(user).i == DMS_GLOBAL.i(9) && plex(user + 1).i == DMS_GLOBAL.i(10));
  if (p.kind != 1 && p.kind != 100) return p;
  const Int h = rxn::count_block(plex, b);
  const Int nr = plex(h + rxn::kNreac).i;
  p.nsalt = plex(h + rxn::kNsalt).i;
  p.ndiss = plex(h + rxn::kNdiss).i;
  p.c1 = plex(h + rxn::kNrate).i;
  p.c2 = plex(h + rxn::kNexp).i;
  const Int nb = plex(b + rxn::kPhaseBlocks).i;
  for (Int r = 1; r <= nr; ++r) {
    const Int w = rxn::reaction_word(plex, b, r);
    Reaction x;
    const Int type = plex(w).i, own = plex(w + 2).i;
    if (given(type)) {
      x.type = type;
      x.phase = plex(w + 1).i;
    }
    if (x.type == kEquilibrium) x.basis = given(own) ? own : plex(b + rxn::kDefaultKbasis).i;
    if (x.type == kKinetic) x.basis = given(own) ? own : plex(b + rxn::kDefaultCbasis).i;
    x.k_absent = plex(w + 3).i != 1 || !given(plex(w + 4).r);
    for (Int c = 0; c < nb * ncomp; ++c) x.coef.push_back(plex(w + rxn::kReactionWords + c).r);
    p.reactions.push_back(x);
  }
  for (Int s = 1; s <= p.nsalt; ++s) {
    std::vector<Real> coef;
    for (Int c = 1; c <= ncomp; ++c) coef.push_back(plex(rxn::salt_coef_word(plex, b, s) + c - 1).r);
    p.salts.push_back(coef);
  }
  return p;
}

// An electrolyte chemistry: every reaction a liquid equilibrium reaction on the chemistry's basis.
Paragraph read_chemistry(Int id, Int ncomp) {
  Paragraph p;
  p.chemistry = true;
  Int a2 = 0, a3 = 0, nreac = 0, saltcomps = 0, saltcoefs = 0;
  FLSH_CHMINF(&id, &a2, &a3, &nreac, &saltcomps, &saltcoefs, &p.nsalt);
  Int stoic = 0, basis = 0;
  Real k = DMS_RGLOB.r(dmsw::RMISS);
  FLSH_CHMINF_KSTOIC(&id, &stoic);
  FLSH_CHMINF_PARAM(&id, &basis, &k);
  for (Int r = 1; r <= nreac; ++r) {
    Reaction x;
    x.basis = basis;
    x.k_absent = !given(k);
    for (Int c = 1; c <= ncomp; ++c) x.coef.push_back(stoic > 0 ? plex(stoic + (r - 1) * ncomp + c - 1).r : 0.0);
    p.reactions.push_back(x);
  }
  for (Int s = 1; s <= p.nsalt; ++s) {
    std::vector<Real> coef;
    for (Int c = 1; c <= ncomp; ++c)
      coef.push_back(saltcoefs > 0 ? plex(saltcoefs + (s - 1) * ncomp + c - 1).r : 0.0);
    p.salts.push_back(coef);
  }
  return p;
}

// What the reaction part gathers over every identifier.
struct Flags {
  bool ion = false, salt = false, uk = true;
  Int kv = 0, kl = 0;
};

// Basis messages of one equilibrium or kinetic reaction.
void bases(const Reaction& x, bool water) {
  const Int b = x.basis;
  const bool eq = x.type == kEquilibrium, kin = x.type == kKinetic;
  // A liquid has no partial pressures: its rows would read a P basis as the mole fractions.
  if (kin && ((b >= 6 && b != 9 && b != 11) || (b == 9 && x.phase >= 2)))
    say(1120, {"\"REACTIONS PARAGRAPH\":  GIVEN \"CBASIS\" IS UNDEFINED FOR KINETIC", "REACTIONS."});
  if (eq && (b == 6 || b == 7))
    say(1140, {"\"REACTIONS PARAGRAPH\":  \"KBASIS=ACT\" OR \"KBASIS=GAMMA\" IS NOT ALLOWED."});
  if (x.phase == 1 && b == 3)
    say(1160, {"\"REACTIONS PARAGRAPH\":  \"KBASIS=MOLAL\" OR \"CBASIS=MOLAL\" IS NOT ALLOWED",
               "FOR VAPOR PHASE REACTIONS."});
  if (!water && b == 3)
    say(1170, {"\"REACTIONS PARAGRAPH\":  \"KBASIS=MOLAL\" OR \"CBASIS=MOLAL\"",
               "IS NOT ALLOWED WHEN WATER IS NOT PRESENT IN \"COMPONENTS\"", "PARAGRAPH."});
  // A vapour has no activity coefficients: its rate rows would read the activity bases as the
  // mole fractions.
  if (x.phase == 1 && ((eq && (b <= 1 || b == 6)) || (kin && b <= 1)))
    say(1180, {"\"REACTIONS PARAGRAPH\": KBASIS \"GAMMA\" OR \"GAMMA-MOLE\" OR \"GAMMA-MOLAL\"",
               "IS NOT ALLOWED FOR VAPOR PHASE REACTIONS."});
  if (eq && x.phase >= 2 && b == 9)
    say(1200, {"\"REACTIONS PARAGRAPH\":  \"KBASIS=P\" IS NOT ALLOWED FOR LIQUID PHASE", "REACTIONS."});
}

// Kinetic data of a reaction paragraph with k kinetic reactions.
void kinetic_data(const Paragraph& p, Int k, Flags& f) {
  const Int c1 = p.c1, c2 = p.c2;
  if (!p.user_kinetics) {
    f.uk = false;
    if (c1 != 0 && c1 > 0 && c1 < k)
      say(1300, {"\"REACTIONS PARAGRAPH\": RATE CONSTANTS SHOULD BE GIVEN FOR", "ALL KINETIC REACTIONS."});
    if (c1 == 0 && k > 0)
      say(1280, {"\"REACTIONS PARAGRAPH\":  RATE CONSTANTS FOR POWER LAW OR USER KINETICS",
                 "SHOULD BE GIVEN FOR KINETIC REACTIONS."});
    if (c2 == 0 && k > 0)
      say(1320, {"\"REACTIONS PARAGRAPH\":  POWER-LAW EXPONENTS OR USER KINETICS",
                 "SHOULD BE GIVEN FOR KINETIC REACTIONS."});
    if (c2 > 0 && c2 < k)
      say(1340, {"\"REACTIONS PARAGRAPH\":  POWER-LAW EXPONENTS SHOULD BE GIVEN", "FOR ALL KINETIC REACTIONS."});
    if (c1 > k || c2 > k)
      say(1360, {"\"REACTIONS PARAGRAPH\": REACTIONS SHOULD BE DEFINED \"KINETIC\"",
                 "TO SPECIFY POWER-LAW KINETICS."});
  } else {
    if (k == 0)
      say(1380, {"\"REACTIONS PARAGRAPH\": REACTIONS SHOULD BE DEFINED \"KINETIC\"", "TO SPECIFY USER-KINETICS."});
    if (k > 0 && (c1 >= 1 || c2 >= 1))
      say(1400, {"\"REACTIONS PARAGRAPH\": POWER-LAW KINETICS AND USER-KINETICS",
                 "CANNOT BE SPECIFIED SIMULTANEOUSLY."});
  }
  for (Int i = 1; i <= c2; ++i)
    if (!given(plex(rxn::kinetic_word(plex, p.b, i) + 1).r))
      say(1420, {"REACTIONS PARAGRAPH: PRE-EXPONENTIAL FACTOR IS MISSING FOR KINETIC REACTION."});
  for (Int i = 1; i <= c2; ++i)
    if (!given(plex(rxn::kinetic_word(plex, p.b, i) + 2).r))
      say(1440, {"REACTIONS PARAGRAPH: ACTIVATION ENERGY IS MISSING FOR KINETIC REACTION."});
}

// Step 3 for one identifier.
void identifier(Int id, Int ncomp, Int ni, bool eff, Int icmode, Flags& f) {
  Paragraph p;
  if (id >= 1) {
    Int b = 0, b2 = 0, b3 = 0;
    DMS_LOCATM(&id, &b, &b2, &b3);
    if (b == 0) return;  // no such paragraph: the input layer names only paragraphs it made
    p = read_paragraph(b, ncomp);
    if (p.kind != 1 && p.kind != 100) {
      say(1070, {"REACTIONS MODEL: " + fmt::A(p.model, 8) + " IS NOT ALLOWED IN KOLDRAX."});
      return;
    }
  } else {
    p = read_chemistry(-id, ncomp);
  }
  if (p.reactions.empty() && p.nsalt == 0 && p.ndiss == 0) {
    say(1080, {"\"REACTIONS/CHEMISTRY PARAGRAPH\":  \"STOIC\" AND \"SALT\" AND \"DISSOCIATE\"",
               "SENTENCES ARE MISSING."});
    return;
  }
  const bool water = DMS_NCOMP.i(dmsw::WATER) != 0;
  Int kv = 0, kl = 0, conv = 0, eq = 0;
  bool g = false;
  for (const Reaction& x : p.reactions) {
    f.ion = f.ion || ionic(x.coef, ncomp);
    if (x.type == kKinetic) (x.phase == 1 ? kv : kl) += 1;
    if (x.type == kConversion) ++conv;
    if (x.type == kEquilibrium) {
      ++eq;
      g = g || x.k_absent;
    }
    if (x.type == kEquilibrium || x.type == kKinetic) bases(x, water);
  }
  f.kv += kv;
  f.kl += kl;
  // Step 3.5: one equilibrium reaction given twice, in any phase.
  if (eq > 1 && p.reactions.size() > 1) {
    bool twice = false;
    for (size_t i = 0; i < p.reactions.size() && !twice; ++i)
      for (size_t j = i + 1; j < p.reactions.size() && !twice; ++j)
        twice = p.reactions[i].type == kEquilibrium && p.reactions[j].type == kEquilibrium &&
                p.reactions[i].coef == p.reactions[j].coef;
    if (twice)
      say(1220, {"\"REACTIONS PARAGRAPY:\" SAME EQUILIBRIUM REACTION CAN NOT BE",
                 "DEFINED MORE THAN ONCE EVEN IN DIFFERENT REACTING PHASES."});
  }
  if (eff && eq >= 1 && g) {
    if (ni == DMS_NCOMP.i(dmsw::NCOMP))
      say(1240, {"MURPHREE EFFICIENCY CAN NOT BE USED WHEN CHEMICAL EQUILIBRIUM",
                 "REACTION EXTENTS ARE COMPUTED USING GIBBS FREE ENERGY."});
    else
      say(1260, {"MURPHREE EFFICIENCY CAN NOT BE USED WITH TRUE SPECIES APPROACH",
                 "FOR ELECTROLYTIC COLUMNS WHEN USING GIBBS FREE ENERGY", "TO COMPUTE REACTION EXTENTS."});
  }
  if (conv > 0 && icmode == 2) say(1470, {"CONVERSION TYPE REACTIONS ARE NOT ALLOWED IN THE RATE-BASED MODE."});
  if (!p.chemistry && p.kind == 1) kinetic_data(p, kv + kl, f);
  for (const auto& s : p.salts) f.salt = f.salt || ionic(s, ncomp);
}

// Steps 5 to 7: hold-up and residence-time sections.
void sections(IVec intv, RVec realv, const Flags& f) {
  const Int nh = std::max<Int>(0, intv(376)), nt = std::max<Int>(0, intv(381));
  auto rgiven = [&](int w, Int k) { return given(realv(intv(w) + k - 1)); };
  auto held = [&](Int j, const int (&w)[3]) { return Int(rgiven(w[0], j)) + rgiven(w[1], j) + rgiven(w[2], j); };
  const int vapour[3] = {370, 372, 374}, liquid[3] = {371, 373, 375};
  bool any_v = false, any_l = false;
  for (Int j = 1; j <= nh; ++j) {
    const Range r = range_of(intv, 368, 369, j);
    if (r.reversed()) say(1480, {"IN \"HOLD-UP\" SENTENCE STG2 SHOULD BE GREATER THAN OR EQUAL TO STG1."});
    for (int phase = 0; phase < 2; ++phase) {
      const auto& w = phase == 0 ? vapour : liquid;
      const int time = phase == 0 ? 379 : 380;
      const Int n = held(j, w);
      if (n > 1)
        say(1500, {"HOLD-UP SHOULD NOT BE SPECIFIED USING DIFFERENT BASIS", "FOR THE SAME SECTION."});
      if (n == 0) continue;
      (phase == 0 ? any_v : any_l) = true;
      for (Int k = 1; k < j; ++k)
        if (held(k, w) > 0 && r.overlaps(range_of(intv, 368, 369, k)))
          say(1520, {"SECTIONS DEFINED BY \"HOLD-UP\" SENTENCES SHOULD NOT OVERLAP."});
      for (Int m = 1; m <= nt; ++m)
        if (rgiven(time, m) && r.overlaps(range_of(intv, 377, 378, m)))
          say(1540, {"HOLD-UP AND RESIDENCE TIME CAN NOT BE GIVEN TOGETHER FOR A PHASE."});
    }
  }
  for (Int m = 1; m <= nt; ++m) {
    const Range r = range_of(intv, 377, 378, m);
    if (r.reversed()) say(1560, {"IN \"RES-TIME\" SENTENCE STG2 SHOULD BE GREATER THAN OR EQUAL TO STG1."});
    for (int time : {379, 380}) {
      if (!rgiven(time, m)) continue;
      (time == 379 ? any_v : any_l) = true;
      for (Int k = 1; k < m; ++k)
        if (rgiven(time, k) && r.overlaps(range_of(intv, 377, 378, k)))
          say(1580, {"SECTIONS DEFINED BY \"RES-TIME\" SENTENCES SHOULD NOT OVERLAP."});
    }
  }
  if (f.uk || intv(intv::ICMODE) == 2) return;
  auto needed = [] {
    say(1460, {"EITHER HOLD-UP OR RESIDENCE TIME OR USER SUBROUTINE IS REQUIRED", "FOR KINETIC REACTIONS."});
  };
  if (nh == 0 && nt == 0 && f.kv + f.kl > 0) needed();
  if (!any_v && f.kv > 0) needed();
  if (!any_l && f.kl > 0) needed();
}

// Step 9: conversion specifications against the REAC-STAGES sections.
void conversions(IVec intv, RVec realv) {
  const Int nspec = intv(895);
  if (!given(nspec) || nspec <= 0) return;
  const Int nid = std::max<Int>(0, intv(367)), nstg = intv(intv::NSTG);
  bool positive = false;
  for (Int k = 1; k <= nid; ++k) positive = positive || intv(intv(366) + k - 1) >= 1;
  if (nid == 0 || !positive) {
    say(1600, {"CONVERSION SPECIFICATION ENTERED WITHOUT REACTION PARAGRAPH", "SPECIFIED FOR THE COLUMN."});
    return;
  }
  // The record of every REAC-STAGES entry that names a paragraph with reactions (0 otherwise).
  std::vector<Int> record(static_cast<size_t>(nid) + 1, 0);
  for (Int k = 1; k <= nid; ++k) {
    Int id = intv(intv(366) + k - 1), b = 0, b2 = 0, b3 = 0;
    if (id < 1) continue;
    DMS_LOCATM(&id, &b, &b2, &b3);
    if (b != 0 && plex(rxn::count_block(plex, b) + rxn::kNreac).i != 0) record[static_cast<size_t>(k)] = b;
  }
  for (Int s = 1; s <= nstg; ++s) {
    bool on_stage = false, covered = false;
    for (Int k = 1; k <= nid; ++k) covered = covered || (record[k] != 0 && range_of(intv, 364, 365, k).holds(s));
    for (Int m = 1; m <= nspec; ++m) {
      if (!given(realv(intv(894) + (s - 1) + (m - 1) * nstg))) continue;
      on_stage = true;
      const Int number = intv(intv(893) + m - 1);
      bool found = false;
      for (Int k = 1; k <= nid && !found; ++k) {
        const Int b = record[k];
        if (b == 0 || !range_of(intv, 364, 365, k).holds(s)) continue;
        const Int nr = plex(rxn::count_block(plex, b) + rxn::kNreac).i;
        found = number >= 1 && number <= nr && plex(rxn::reaction_word(plex, b, number)).i == kConversion;
      }
      if (!found)
        say(1620, {"REACTION NUMBER " + n5(number) + " IN CONVERSION SPECIFICATION FOR",
                   "STAGE " + n5(s) + " IS NOT PRESENT IN CORRESPONDING REACTION", "PARAGRAPH."});
    }
    if (on_stage && !covered)
      say(1640, {"CONVERSION SPECIFICATION ENTERED WITHOUT REACTION PARAGRAPH",
                 "SPECIFIED FOR THE STAGE " + n5(s) + "."});
  }
}

}  // namespace

void ZUDL3R(Word* /*a1*/, Int* a2, Int* lintv, Int* lrealv, Word* /*a5*/, Int* intv_p, Real* realv_p,
            Int* propopt, Int* /*outlets*/) {
  IVec intv(intv_p, *lintv);
  RVec realv(realv_p, *lrealv);
  Int ni = 0;
  IVAB_NUMNI(a2, lintv, lrealv, &ni);
  Int rx = intv(367);
  if (propopt[2] != 0 && propopt[3] != 0) rx = 1;
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  const bool three = zudl03::three_phase(intv(intv::IALG));
  bool eff = false;
  if (intv(23) != 0) {
    std::vector<int> counts = {255, 258, 1090, 1225, 1231};
    if (three) counts.insert(counts.end(), {827, 830, 834, 837, 1095, 1100, 1236, 1241, 1247, 1253});
    for (int w : counts) eff = eff || (given(intv(w)) && intv(w) != 0);
  }
  Flags apparent;
  if (rx != 0) {
    // 2. Stage efficiencies on the theoretical-stage basis have no meaning on a reacting stage.
    if (eff && intv(23) == 2) {
      say(1020, {"\"EFFICIENCY=TH-MURPHREE\" IS NOT ALLOWED IN REACTIVEDISTILLATION", "SIMULATION."});
      return;
    }
    // 3. The identifiers: the REAC-STAGES list, or the chemistry of the property options.
    const bool listed = intv(367) != 0;
    const std::vector<Int> ids = zudl03::reaction_identifiers(intv, propopt, intv(367));
    Flags f;
    for (size_t n = 1; n <= ids.size(); ++n) {
      if (listed) {
        const Range r = range_of(intv, 364, 365, static_cast<Int>(n));
        if (r.reversed())
          say(1040, {"IN \"REAC-STAGES\" SENTENCE STG2 SHOULD BE GREATER THAN OR EQUAL TO STG1."});
        for (size_t k = 1; k < n; ++k)
          if (r.overlaps(range_of(intv, 364, 365, static_cast<Int>(k))))
            say(1060, {"SECTIONS DEFINED BY \"REAC-STAGES\" SENTENCES SHOULD NOT OVERLAP."});
      }
      identifier(ids[n - 1], ncomp, ni, eff, intv(intv::ICMODE), f);
    }
    sections(intv, realv, f);
    apparent = f;
  }
  conversions(intv, realv);
  // 10. Under the apparent approach the ions and salts are not components of the column.
  if (propopt[3] == 0) {
    if (apparent.ion)
      say(1660, {"REACTIONS/CHEMISTRY PARAGRAPH: \"IONIC\" REACTIONS ARE NOT ALLOWED",
                 "WHEN USING ELECTROLYTES \"APPARENT\" APPROACH."});
    if (apparent.salt)
      say(1680, {"REACTIONS/CHEMISTRY PARAGRAPH: \"SALT\" REACTIONS ARE NOT ALLOWED",
                 "WHEN USING ELECTROLYTES \"APPARENT\" APPROACH."});
  }
}

}  // namespace kdx
