// UDL03D and UDL03V: validation of the design specifications (SPEC) and manipulated variables
// (VARY) of a two-phase and of a three-phase column, resolved into the per-SPEC and per-VARY
// arrays of the design-specification loop. One validator; what the three-phase path does
// differently (message numbers, groups, step, RDV test, property phases) is its variant.
// Inputs: the counts, the input vectors with the VARY sections (INTV 2206-2217, 2236) and SPEC
// sections (INTV 2175-2192, 2205), feed flows, the column's component numbers, the current VARY
// values, the set-up's logicals, the refused heat-stream stages and the efficiency matrix.
// Outputs: per VARY location, first and last stage, efficiency components and step; per design target
// tolerance, basis, stage, components, streams, base and property descriptors; SPEC scales
// written back into REALV; word 8 of KDXR_KDXRC8. Status: word 7 of UU_KDXRC1 (kMissingInput, kInconsistentInput,
// kInconsistentSetup).
// Kept state: none.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/pxdn/records.h"
#include "src/records/words.h"
#include "src/shared/store.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/designspec/designspec.h"
#include "src/insideout/simple.h"
#include "src/records/records.h"
#include "src/setup/setup.h"
#include "src/setup/steps.h"
#include "src/setup/vary_services.h"
#include "src/shared/chkslt.h"
#include "src/shared/message.h"
#include "src/shared/input_lists.h"
#include "src/shared/not_built.h"
#include "src/designspec/csp3x.h"
#include "engine/uu/words.h"
#include "core/intv_words.h"

namespace kdx {

namespace {

using fmt::I;

// What sets the three-phase validation apart from the two-phase one.
struct Variant {
  const char* name;
  bool three;
  // The three-phase number of a two-phase message (0: the three-phase path has none).
  Int number(Int n) const {
    if (!three) return n;
    static const Int map[35] = {0, 1,  2,  3,  4,  4,  5,  6,  7,  8,  9,  10, 0,  0,  12, 13, 14, 15,
                                16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 0, 27, 28, 29, 30, 33, 34};
    return n >= 0 && n < 35 ? map[n] : n;
  }
};
const Variant kTwoPhase{"UDL03D", false};
const Variant kThreePhase{"UDL03V", true};

std::string cid(Int comp) { return salt_name(comp); }

// Entry k of an output array the caller may not have asked for.
template <class T, class V>
void udl03d_put(T* arr, Int k, V value) {
  if (arr) arr[k - 1] = static_cast<T>(value);
}

enum class Group { stage, stream, colspec, efficiency, pumparound, product, none };

Group vary_group(Int t, bool three) {
  if (three) {
    if (t == 4 || t == 17) return Group::stream;
    if ((t >= 5 && t <= 16) || (t >= 20 && t <= 40) || (t >= 64 && t <= 67)) return Group::colspec;
    if (t >= 47 && t <= 52) return Group::none;
    if (t >= 53 && t <= 55) return Group::efficiency;
    if (t >= 56 && t <= 62) return Group::pumparound;
    if (t == 63) return Group::product;
    return Group::stage;
  }
  if (t == 3 || t == 1 || t == 2 || (t >= 41 && t <= 46)) return Group::stage;
  if (t == 4 || t == 17) return Group::stream;
  if ((t >= 5 && t <= 16) || (t >= 20 && t <= 40) || (t >= 64 && t <= 67)) return Group::colspec;
  if (t == 53) return Group::efficiency;
  if (t >= 56 && t <= 62) return Group::pumparound;
  if (t == 63) return Group::product;
  if (t == 18 || t == 19 || (t >= 47 && t <= 52) || t == 54 || t == 55) return Group::none;
  return Group::stage;
}

// The REALV word and name of a varied column specification.
struct ColSpec {
  int word;
  const char* name;
};
ColSpec colspec(Int t) {
  struct Row {
    Int mole, molek, mass, vol;
    int w1, w2, w3;
    const char* name;
  };
  static const Row rows[] = {{5, 20, 27, 34, 51, 66, 67, "RDV"}, {6, 21, 28, 35, 52, 68, 69, "R"},
                             {7, 22, 29, 36, 53, 70, 71, "BR"},  {8, 23, 30, 37, 54, 72, 73, "L1"},
                             {9, 24, 31, 38, 55, 74, 75, "VNT"}, {10, 25, 32, 39, 56, 76, 77, "D"},
                             {11, 26, 33, 40, 57, 78, 79, "B"}};
  for (const auto& r : rows) {
    if (t == r.mole || t == r.molek) return {r.w1, r.name};
    if (t == r.mass) return {r.w2, r.name};
    if (t == r.vol) return {r.w3, r.name};
  }
  switch (t) {
    case 12: return {58, "Q1"};
    case 13: return {59, "QNT"};
    case 15: return {64, "D:F"};
    case 64: return {80, "D:F"};
    case 65: return {81, "D:F"};
    case 16: return {65, "B:F"};
    case 66: return {82, "B:F"};
    case 67: return {83, "B:F"};
    default: return {0, ""};  // the condenser temperature (14) has no word of its own
  }
}

struct Validator {
  const Udl03dArgs& a;
  const Variant& var;
  Real miss, e;
  Int im;
  IVec intv;
  RVec realv;

  bool say(Int level, Int number, const std::vector<std::string>& text) const {
    return block_message(var.name, level, var.number(number), text);
  }
  // A failure: the status is set whatever the message level lets through.
  bool fail(Int status, Int number, const std::vector<std::string>& text) const {
    UU_KDXRC1.i(uurc1::STATUS) = status;
    say(1, number, text);
    return false;
  }

  Int iword(Int w, Int k) const { return intv(intv(w) + k - 1); }
  Real rword(Int w, Int k) const { return realv(intv(w) + k - 1); }
  Real& rref(Int w, Int k) const { return realv(intv(w) + k - 1); }
  // A (count, position) pair of per-entry lists, and entry m of that list.
  Int pair_count(Int w, Int k) const {
    const Int c = intv(intv(w) + 2 * (k - 1));
    return dms::is_marker(c, im) ? 0 : std::max<Int>(c, 0);
  }
  Int pair_item(Int w, Int k, Int m) const { return intv(intv(intv(w) + 2 * (k - 1) + 1) + m - 1); }
  Int column_position(Int comp) const {
    for (Int i = 1; i <= a.ncc; ++i)
      if (a.comps[i - 1] == comp) return i;
    return 0;
  }
  bool active(Int section, Int countword, Int k) const {
    const Int n = intv(countword);
    return dms::not_marker(n, im) && k <= n && intv(intv(section) + k - 1) == 1;
  }
  // Product p of stream number s (0 when it is no product), its stage and phase.
  Int product(Int s) const {
    const Int p = s - a.nfeed - a.nheat;
    return p >= 1 && p <= a.nprod ? p : 0;
  }
  Int product_stage(Int p) const {
    Int st = std::min(iword(269, p), a.nstg);
    const Int cfg = UU_KDXC17.i(kdxc17::BOTTOM);
    if ((cfg == 2 || cfg == 5) && st == a.nstg) st = TPSR_RD3X1.i(rd3x1::NSTGD) + intv(intv::NPA) + 1;
    return st;
  }
  Int product_phase(Int p) const {
    const Int c = iword(270, p);
    return c > 3 ? c - 4 : c;
  }

  std::string vid(Int k) const { return I(iword(2206, k), 2); }
  std::string sid(Int j) const { return I(iword(2175, j), 2); }

  bool vary(Int k);
  // Step 3.3 by the variable's group: where it acts and whether the column lets it act there.
  bool vary_stage(Int k, Int t);
  bool vary_stream(Int k, Int t);
  bool vary_colspec(Int k, Int t, bool on);
  bool vary_efficiency(Int k);
  bool vary_product(Int k);
  bool previous_solutions();
  bool spec(Int j, bool& solids);
};

bool Validator::vary(Int k) {
  const Int t = iword(2207, k);
  const bool on = active(2217, 2236, k);
  // Step 3.1: bounds and step of the nested method; the three-phase path steps every VARY.
  const Real lo = rword(2208, k), hi = rword(2209, k), given = rword(2210, k);
  if (intv(intv::IDSM) == 1) {
    if (!dms::below_marker(lo, miss) || !dms::below_marker(hi, miss))
      return fail(-2, 10, {"MANIPULATED VARIABLE NOT BOUNDED.", "SKW=VARY  VARY-ID=" + vid(k)});
    if (lo > hi) return fail(-2, 11, {"MANIPULATED VARIABLE INCORRECTLY BOUNDED.", "SKW=VARY  VARY-ID=" + vid(k)});
  }
  if (intv(intv::IDSM) == 1 || var.three) {
    // Without both bounds there is no range to take a step from.
    if (dms::below_marker(given, miss))
      udl03d_put(a.step, k, given);
    else
      udl03d_put(a.step, k, dms::below_marker(lo, miss) && dms::below_marker(hi, miss) ? 0.1 * (hi - lo) : 0.0);
  }
  // Step 3.2.
  if (t == 15 || t == 16 || (t >= 64 && t <= 67)) KDXR_KDXRC8.set(8, true);
  // Step 3.3.
  if (t == 5 || t == 20 || t == 27 || t == 34) {
    if (var.three && (KDXR_RD3X2.r(1) < e || KDXR_RD3X2.r(2) < e))
      return fail(-3, 3,
                  {"RDV IS BEING VARIED, BUT ONLY ONE PRODUCT STREAM IS SPECIFIED",
                   "FOR THE TOP STAGE. SKW=VARY  VARY-ID=" + vid(k)});
    if (!var.three && !(a.liquid_overhead && a.vapour_overhead))
      return fail(-3, 3,
                  {"RDV IS BEING VARIED, BOTH LIQUID AND VAPOR OVERHEAD STREAMS ARE", "REQUIRED BUT NOT SUPPLIED."});
  }
  switch (vary_group(t, var.three)) {
    case Group::stage: return vary_stage(k, t);
    case Group::stream: return vary_stream(k, t);
    case Group::colspec: return vary_colspec(k, t, on);
    case Group::efficiency: return vary_efficiency(k);
    case Group::pumparound: udl03d_put(a.location, k, iword(2216, k)); return true;
    case Group::product: return vary_product(k);
    default: return true;
  }
}

// A stage variable acts on its stage; only some act on the bottom stage.
bool Validator::vary_stage(Int k, Int t) {
  const Int st = iword(2211, k);
  if (dms::is_marker(st, im)) {
    udl03d_put(a.location, k, im);
    return fail(-2, 5, {"A REQUIRED TKW IS MISSING.", "SKW=VARY  TKW=STAGE  VARY-ID=" + vid(k)});
  }
  udl03d_put(a.location, k, std::min(st, a.nstg));
  const bool bottom_ok =
      var.three ? !(t == 1 || t == 3 || t == 41 || t == 43 || t == 45) : (t == 2 || t == 42 || t == 44 || t == 46);
  if (st >= a.nstg && !bottom_ok)
    return fail(-3, 6, {"TKW HAS AN ILLEGAL VALUE.", "SKW=VARY  TKW=STAGE  VARY-ID=" + vid(k)});
  return true;
}

// A feed-flow variable names a feed of the block with flow; a duty variable an inlet heat stream
// whose stage the column lets be varied.
bool Validator::vary_stream(Int k, Int t) {
  const Int s = iword(2212, k);
  if (dms::is_marker(s, im)) return fail(-2, 7, {"A REQUIRED TKW IS MISSING.", "SKW=VARY  TKW=SID  VARY-ID=" + vid(k)});
  const std::vector<std::string> illegal = {"TKW HAS AN ILLEGAL VALUE.", "SKW=VARY  TKW=SID   VARY-ID=" + vid(k)};
  if (t == 17) {
    // Only a feed of the block has a flow to vary.
    if (s < 1 || s > a.nfeed) return fail(-3, 8, illegal);
    if (!var.three && !(a.feedflow && a.feedflow[s - 1] > e))
      return fail(-2, 12, {"STREAM ENTERED FOR SKW=VARY \"VARY-ID=" + I(iword(2206, k), 6) + "\" HAS ZERO FLOW."});
    udl03d_put(a.location, k, s);
    return true;
  }
  // Only an inlet heat stream of the block has a stage.
  if (s <= a.nfeed || s > a.nfeed + a.nheat) return fail(-3, 8, illegal);
  const Int st = std::min(iword(42, s), a.nstg);
  bool refused = (st == 1 && !a.top_vary) || (st == a.nstg && !a.bottom_vary);
  for (Int m = 0; m < a.nrefused && a.refused; ++m) refused = refused || a.refused[m] == st;
  udl03d_put(a.location, k, st);
  if (refused) return fail(-3, 8, illegal);
  return true;
}

// An active column-specification variable stands for a specification the column was given.
bool Validator::vary_colspec(Int k, Int t, bool on) {
  udl03d_put(a.location, k, im);
  if (!on) return true;
  const ColSpec cs = colspec(t);
  const bool missing = cs.word > 0 && !dms::below_marker(realv(cs.word), miss);
  const bool heat = (t == 12 && a.top_heat) || (t == 13 && a.bottom_heat);
  if (missing || heat)
    return fail(-4, 9,
                {"AN ILLEGAL TKW HAS BEEN USED.", "SKW=VARY  TKW=" + fmt::A(cs.name, 4) + "  VARY-ID=" + vid(k),
                 "A COL-SPEC MUST APPEAR IN A COL-SPEC SENTENCE TO BE VARIED."});
  return true;
}

// An efficiency variable: its stage range, the listed components the block carries, and one
// efficiency over the range to move.
bool Validator::vary_efficiency(Int k) {
  const Int first = iword(2213, k);
  Int last = dms::not_marker(intv(2214), im) ? iword(2214, k) : im;
  if (dms::is_marker(last, im)) last = first;
  udl03d_put(a.first, k, first);
  udl03d_put(a.last, k, last);
  const Int listed = pair_count(2215, k);
  std::vector<Int> kept;
  for (Int m = 1; m <= listed; ++m) {
    const Int comp = pair_item(2215, k, m), at = column_position(comp);
    if (at == 0)
      say(3, 4, {"COMPONENT SPECIFIED HAS ZERO FLOW IN BLOCK.", "SKW=VARY  VARY-ID=" + vid(k) + " CID=" + cid(comp)});
    else
      kept.push_back(at);
  }
  if (listed > 0 && kept.empty())
    return fail(-3, 33, {"ALL COMPONENTS SPECIFIED HAVE ZERO FLOW IN BLOCK.", "SKW=VARY  VARY-ID=" + vid(k)});
  udl03d_put(a.location, k, static_cast<Int>(kept.size()));
  for (size_t m = 0; m < kept.size() && a.effcomps; ++m) a.effcomps[(k - 1) * a.ncc + static_cast<Int>(m)] = kept[m];
  if (a.efficiency && dms::position_given(first, im) && last <= a.nstg) {
    RMat eff(const_cast<Real*>(a.efficiency), a.ncc, a.nstg);
    std::vector<Real> values;
    for (Int j = first; j <= last; ++j) {
      if (intv(258) != 0 && dms::not_marker(intv(258), im)) {
        values.push_back(eff(1, j));
      } else if (!kept.empty()) {
        for (Int at : kept) values.push_back(eff(at, j));
      } else {
        for (Int i = 1; i <= a.ncc; ++i) values.push_back(eff(i, j));
      }
    }
    for (size_t m = 1; m < values.size(); ++m)
      if (std::abs(values[m] - values[m - 1]) > e)
        return fail(-3, 34,
                    {"A CONSTANT MURPHREE EFFICIENCY PROFILE MUST BE GIVEN FOR THE",
                     "COLUMN SEGMENT IN WHICH MURPHREE EFFICIENCYIS MANIPULATED.", "SKW=VARY  VARY-ID=" + vid(k)});
  }
  return true;
}

// A side draw to feed ratio names a product of the block.
bool Validator::vary_product(Int k) {
  const Int p = product(iword(2212, k));
  if (p == 0) return fail(-3, 8, {"TKW HAS AN ILLEGAL VALUE.", "SKW=VARY  TKW=SID   VARY-ID=" + vid(k)});
  udl03d_put(a.location, k, iword(269, p));
  udl03d_put(a.first, k, iword(270, p));
  return true;
}

// Step 5: the starting values the VARY service left against the current bounds.
bool Validator::previous_solutions() {
  if (!var.three && UU_KDXRC2.i(uurc2::IALG) == 4 && !KDXR_KDXRC8.on(kdxrc8::NEWCOL)) return true;
  const bool w2 = !var.three && UU_STEXTR.on(stextr::EO);
  const Int nv = a.nvary;
  RVec prev = nv > 0 && KDXR_WUDL03.i(34) >= 1 ? RVec(&plex(KDXR_WUDL03.i(34)).r, nv) : RVec();
  for (Int k = 1; k <= nv; ++k) {
    if (!active(2217, 2236, k) || w2) continue;
    const Real lo = rword(2208, k), hi = rword(2209, k);
    if (intv(intv::IDSM) == 2 && !dms::below_marker(lo, miss) && !dms::below_marker(hi, miss)) continue;
    if (prev.size() >= k && dms::is_marker(prev(k), -miss)) {
      if (var.three)
        say(3, 11,
            {"PREVIOUS SOLUTION VALUE FOR MANIPULATED VARIABLE \"VARYNO= " + I(iword(2206, k), 4) + "\"",
             "LIES OUTSIDE CURRENT BOUNDS.  MANIPULATED VARIABLE IS RESET TO", "ITS INITIAL VALUE."});
      else
        say(3, 11,
            {"PREVIOUS SOLUTION VALUE OF MANIPULATED VARIABLE FOR \"VARYNO=" + I(iword(2206, k), 5) + "\"",
             "LIES OUTSIDE CURRENT LIMITS.  MANIPULATED VARIABLE IS RESET TO ITS", "INITIAL VALUE."});
      continue;
    }
    const Real x = a.varyvalue ? a.varyvalue[k - 1] : miss;
    // A missing bound bounds nothing.
    if (dms::below_marker(x, miss) && ((dms::below_marker(hi, miss) && x > hi) || (dms::below_marker(lo, miss) && x < lo)))
      fail(-2, 11, {"MANIPULATED VARIABLE INCORRECTLY BOUNDED.", "SKW=VARY  VARY-ID=" + vid(k)});
  }
  return UU_KDXRC1.i(uurc1::STATUS) != kMissingInput;
}


enum class SpecGroup { fraction, recovery, flow, ratio, temperature, property, column, refused };

SpecGroup spec_group(Int t, bool three) {
  if (three && (t == 17 || (t >= 48 && t <= 57))) return SpecGroup::column;
  if (three && (t < 1 || t > 57)) return SpecGroup::fraction;
  for (Int c : {1, 18, 19, 26}) if (t == c) return SpecGroup::fraction;
  for (Int c : {2, 20, 21, 27}) if (t == c) return SpecGroup::recovery;
  for (Int c : {3, 22, 23, 28}) if (t == c) return SpecGroup::flow;
  for (Int c : {4, 24, 25, 29}) if (t == c) return SpecGroup::ratio;
  if (t == 5) return SpecGroup::temperature;
  if (t >= 6 && t <= 8) return SpecGroup::property;
  if ((t >= 9 && t <= 16) || (t >= 30 && t <= 47)) return SpecGroup::column;
  return SpecGroup::refused;
}

// Basis code a SPEC type writes (1 mass, 2 mole, 3 standard volume, 0 basis-free), -1 for none.
Int spec_basis(Int t) {
  // Fractions, recoveries, flows and ratios without a basis in their name are molar, as their
  // MOLE- forms: every reader of the list (the Newton rows too) then agrees on the basis.
  if (t == 1 || t == 2 || t == 3 || t == 4 || t == 19 || t == 21 || t == 23 || t == 25) return 2;
  if (t == 18 || t == 20 || t == 22 || t == 24) return 1;
  if (t == 26 || t == 27 || t == 28 || t == 29) return 3;
  if ((t >= 9 && t <= 14) || (t >= 30 && t <= 35)) return 2;
  if (t == 15 || t == 16) return 0;
  if (t >= 36 && t <= 41) return 1;
  if (t >= 42 && t <= 47) return 3;
  return -1;
}

// One property set: its identifier, whether its code's hundreds digit is 2, its phase digit.
struct PropSet {
  Int id = 0, count = 0, hundreds2 = 0, phase = 0;
};
PropSet property_set(Int id) {
  PropSet p;
  p.id = id;
  const Int loc = DMS_LOCATI(&id);
  if (loc <= 0) return p;
  p.count = plex(loc + 3).i;
  Int prop = plex(loc + 23).i;
  const Int ploc = DMS_LOCATI(&prop);
  const Int code = ploc > 0 ? plex(ploc).i : 0;
  p.hundreds2 = (code / 100) % 10 == 2 ? 1 : 0;
  p.phase = (code / 10) % 10;
  return p;
}

// A product's phase suits the phase digit of a property: 5 any, 1 vapour, 2 liquid (and 4 and
// 6 on the three-phase path, whose digits stand as given).
bool phase_suits(Int digit, Int phase, bool three) {
  if (digit == 5) return true;
  if (digit == 1) return phase == 1;
  if (digit == 2 || (three && (digit == 4 || digit == 6))) return phase == 0;
  return false;
}

// One design specification's check: its tables (the stream, base and component lists, each a
// count then the entries, per specification), and the steps that fill them group by group.
struct Udl03dSpecCheck {
  const Validator& v;
  const Udl03dArgs& a;
  Int j, n, t;
  SpecGroup g;
  std::string id;
  Int st = 0, listed = 0, droplevel = 5;
  Int scols = 0, bcols = 0, ccols = 0;

  Udl03dSpecCheck(const Validator& val, Int spec)
      : v(val),
        a(val.a),
        j(spec),
        n(val.a.nspec),
        t(val.iword(2176, spec)),
        g(spec_group(t, val.var.three)),
        id("SKW=SPEC  SPEC-ID=" + val.sid(spec)) {
    scols = 1 + a.sdim, bcols = 1 + a.kdim, ccols = 1 + a.ncc;
    droplevel = v.var.three ? 3 : 5;
  }

  Int* at(Int* arr, Int rows, Int r, Int c, Int cols) const {
    if (!arr || c > cols) return nullptr;
    return &arr[(j - 1) + n * ((r - 1) + rows * (c - 1))];
  }
  void place(Int* arr, Int rows, Int r, Int c, Int cols, Int value) const {
    if (Int* w = at(arr, rows, r, c, cols)) *w = value;
  }
  void stream(Int r, Int c, Int value) const { place(a.streams, 2, r, c, scols, value); }
  void base(Int r, Int c, Int value) const { place(a.base, 3, r, c, bcols, value); }
  void comp(Int c, Int value) const { place(a.speccomps, 1, 1, c, ccols, value); }
  bool missing_tkw(Int number, const char* tkw) const {
    return v.fail(-2, number,
                  {"A REQUIRED TKW IS MISSING.", std::string("SKW=SPEC  TKW=") + tkw + "  SPEC-ID=" + v.sid(j)});
  }
  bool mixed_streams() const {
    return v.fail(-3, 24, {"MIXING OF FEED, PRODUCT, AND/OR HEAT STREAMS NOT ALLOWED WITHIN A TKW.", id});
  }

  // Steps 6.1 and 6.2: the scale, the stage, the lists cleared and the basis. False for a
  // specification the algorithm refuses.
  bool start() {
    const Real x = v.rword(2177, j);
    Real& sc = v.rref(2178, j);
    // A zero scale would divide every error of the specification by nothing: it takes the
    // default, as a missing one does.
    if (!dms::below_marker(sc, v.miss) || sc == 0.0)
      sc = std::abs(x) > v.e ? std::abs(x) : t == 5 ? 100.0 : (t == 15 || t == 16) ? 1.0e6 : 1.0;
    st = v.iword(2182, j);
    udl03d_put(a.stage, j, dms::not_marker(st, v.im) ? std::min(st, a.nstg) : v.im);
    stream(1, 1, 0);
    stream(2, 1, 0);
    for (Int r = 1; r <= 3; ++r) base(r, 1, 0);
    if (g == SpecGroup::refused) return v.fail(-4, 13, {"INVALID DESIGN SPEC FOR ALGOPT = 1 OR 2 ", id});
    if (spec_basis(t) >= 0) udl03d_put(a.basis, j, spec_basis(t));
    return true;
  }

  // Step 6.3: the tolerance, as a magnitude so that a negative target can still be met.
  void tolerance() {
    const Real x = v.rword(2177, j), s = v.rword(2178, j), wt = v.rword(2179, j);
    const Real w = dms::below_marker(wt, v.miss) && wt >= 0.0 ? std::sqrt(wt) : 1.0;
    listed = v.pair_count(2184, j);
    Real tol = 0.0;
    switch (g) {
      case SpecGroup::fraction:
      case SpecGroup::recovery: {
        Real r = x < 0.05 ? 0.1 * x : 0.005;
        if (x > 0.95) r = 0.1 * (1.0 - x);
        if (r == 0.0) r = 1.0e-6;
        tol = w * r / (x != 0.0 ? x : s);
        break;
      }
      case SpecGroup::flow: tol = listed > 0 && x > 0.0 && listed >= a.ncc ? 0.005 * w / x : 0.01 * x * w / s; break;
      case SpecGroup::ratio: tol = 0.01 * x * w / s; break;
      case SpecGroup::temperature: tol = w / s; break;
      case SpecGroup::property: tol = x != 0.0 ? 0.01 * std::abs(x) * w / s : 0.01 * w; break;
      default: tol = x != 0.0 ? 0.01 * std::abs(x) * w / s : 0.01 * s; break;
    }
    udl03d_put(a.tolerance, j, std::abs(tol));
  }

  // Step 6.4: fractions and recoveries within 0 and 1, flows and ratios not negative.
  bool in_range() const {
    const Real x = v.rword(2177, j);
    const bool out = x < 0.0 || x > 1.0;
    if ((g == SpecGroup::fraction && out && (v.var.three || !UU_STEXTR.on(stextr::EO))) ||
        (g == SpecGroup::recovery && out) || ((g == SpecGroup::flow || g == SpecGroup::ratio) && x < 0.0))
      return v.fail(-3, 23, {"DESIGN-SPEC VALUE OUT OF RANGE.", id});
    return true;
  }

  // The specified components at their column positions, those without flow in the block
  // dropped with message dropnumber.
  bool components(Int dropnumber) const {
    Int kept = 0;
    for (Int m = 1; m <= listed; ++m) {
      const Int c = v.pair_item(2184, j, m), pos = v.column_position(c);
      if (pos == 0) {
        v.say(droplevel, dropnumber, {"COMPONENT SPECIFIED HAS ZERO FLOW IN BLOCK.", id + " CID=" + cid(c)});
        continue;
      }
      comp(1 + ++kept, pos);
    }
    comp(1, kept);
    if (listed > 0 && kept == 0) return v.fail(-3, 25, {"ALL COMPONENTS SPECIFIED HAVE ZERO FLOW IN BLOCK.", id});
    return true;
  }
  // The stream list as products: count, stages and phases; false with 22 or 24.
  bool products(Int w, bool store, Int digit, bool as_base) const {
    const Int ns = v.pair_count(w, j);
    if (ns == 0) return missing_tkw(22, "SIDS");
    for (Int i = 1; i <= ns; ++i) {
      const Int p = v.product(v.pair_item(w, j, i));
      if (p == 0) return mixed_streams();
      if (digit >= 0 && !phase_suits(digit, v.product_phase(p), v.var.three))
        return v.fail(-3, 29, {"INVALID PROPERTY DESIGN-SPEC; CHECK PHASE QUALIFIER.", id});
      if (!store) continue;
      if (as_base) {
        base(1, 1 + i, v.product_stage(p));
        base(2, 1 + i, v.product_phase(p));
      } else {
        stream(1, 1 + i, v.product_stage(p));
        stream(2, 1 + i, v.product_phase(p));
      }
    }
    if (store) (as_base ? base(1, 1, ns) : stream(1, 1, ns));
    return true;
  }
  void all_feeds() const {
    base(1, 1, a.nfeed);
    for (Int f = 1; f <= a.nfeed; ++f) base(1, 1 + f, f);
  }

  // Steps 6.5 and 6.6, each group in its own order.
  bool fraction() const {
    if (dms::is_marker(st, v.im)) {
      if (v.pair_count(2186, j) == 0) return missing_tkw(22, "SIDS");
      const Int p = v.product(v.pair_item(2186, j, 1));
      if (p == 0) return mixed_streams();
      stream(1, 1, v.product_stage(p));
      stream(2, 1, v.product_phase(p));
    }
    if (listed == 0) return missing_tkw(21, "CIDS");
    if (!components(14)) return false;
    const Int nb = v.pair_count(2185, j);
    Int kept = 0;
    for (Int m = 1; m <= nb; ++m) {
      const Int c = v.pair_item(2185, j, m), pos = v.column_position(c);
      if (pos == 0) {
        v.say(droplevel, 15, {"COMPONENT SPECIFIED HAS ZERO FLOW IN BLOCK.", id + " CID=" + cid(c)});
        continue;
      }
      base(1, 1 + ++kept, pos);
    }
    if (nb > 0 && kept == 0) return v.fail(-3, 25, {"ALL COMPONENTS SPECIFIED HAVE ZERO FLOW IN BLOCK.", id});
    if (nb == 0) {
      for (Int i = 1; i <= a.ncc; ++i) base(1, 1 + i, i);
      kept = a.ncc;
    }
    base(1, 1, kept);
    return true;
  }
  bool recovery() const {
    if (listed == 0) return missing_tkw(21, "CIDS");
    if (!components(16) || !products(2186, true, -1, false)) return false;
    const Int nb = v.pair_count(2187, j);
    if (nb == 0) {
      all_feeds();
      return true;
    }
    for (Int i = 1; i <= nb; ++i) {
      const Int f = v.pair_item(2187, j, i);
      if (f < 1 || f > a.nfeed) return mixed_streams();
      base(1, 1 + i, f);
    }
    base(1, 1, nb);
    return true;
  }
  bool flow() const {
    if (listed > 0 && !components(17)) return false;
    if (listed == 0) comp(1, v.im);
    if (dms::is_marker(st, v.im) && !products(2186, true, -1, false)) return false;
    return true;
  }
  bool ratio() const {
    if (listed > 0 && !components(18)) return false;
    if (listed == 0) comp(1, v.im);
    const Int nbc = v.pair_count(2185, j);
    Int kept = 0;
    for (Int m = 1; m <= nbc; ++m) {
      const Int c = v.pair_item(2185, j, m), pos = v.column_position(c);
      if (pos == 0) {
        v.say(3, 19, {"BASE COMPONENT SPECIFIED HAS ZERO FLOW IN BLOCK.", id + " BASE-CID=" + cid(c)});
        continue;
      }
      base(3, 1 + ++kept, pos);
    }
    if (nbc > 0 && kept == 0) return v.fail(-3, 32, {"ALL BASE COMPONENTS SPECIFIED HAVE ZERO FLOW IN BLOCK.", id});
    base(3, 1, nbc > 0 ? kept : v.im);
    if (dms::is_marker(st, v.im)) return missing_tkw(20, "STAGE");
    const Int bst = v.iword(2183, j), nb = v.pair_count(2187, j);
    if (dms::not_marker(bst, v.im)) {
      base(1, 1, std::min(bst, a.nstg));
      base(2, 1, 1);
    } else if (nb > 0) {
      const bool feeds = v.pair_item(2187, j, 1) >= 1 && v.pair_item(2187, j, 1) <= a.nfeed;
      for (Int i = 1; i <= nb; ++i) {
        const Int sn = v.pair_item(2187, j, i), p = v.product(sn);
        const bool feed = sn >= 1 && sn <= a.nfeed;
        if (feeds ? !feed : p == 0) return mixed_streams();
        base(1, 1 + i, feeds ? sn : v.product_stage(p));
        if (!feeds) base(2, 1 + i, v.product_phase(p));
      }
      base(1, 1, nb);
      base(2, 1, feeds ? 3 : 2);
    } else {
      all_feeds();
      base(2, 1, 3);
    }
    return true;
  }
  bool property() const {
    const Int kind = t == 7 ? 2 : t == 8 ? 4 : 0;
    PropSet sets[2];
    bool copied = kind == 0;
    for (int k = 0; k < 2; ++k) {
      const Int w = k == 0 ? 2189 : 2190;
      const Int ident = dms::not_marker(v.intv(w), v.im) ? v.iword(w, j) : v.im;
      if (dms::is_marker(ident, v.im) || ident == 0) {
        if (k == 0) return v.fail(-3, 30, {"NO PROPERTY SET SPECIFIED ", id});
        sets[1] = sets[0];
        copied = true;
        continue;
      }
      if (k == 1 && kind == 0) continue;
      sets[k] = property_set(ident);
      if (sets[k].count != 1) return v.fail(-3, 26, {"DESIGN-SPEC IS INVALID; SPECIFY ONLY ONE PROPERTY.", id});
      if (sets[k].phase == 3 || (!v.var.three && sets[k].phase == 4))
        return v.fail(-3, 27, {"LIQUID2 AND SOLID PHASE PROPERTY DESIGN-SPECS NOT ALLOWED.", id});
    }
    if (kind == 0) sets[1] = sets[0];
    // The two-phase path stores a phase digit 6 as 2.
    if (!v.var.three)
      for (auto& ps : sets)
        if (ps.phase == 6) ps.phase = 2;
    for (Int k = 1; k <= 2; ++k) {
      const PropSet& ps = sets[k - 1];
      place(a.props, 2, k, 1, 8, ps.id);
      place(a.props, 2, k, 2, 8, ps.hundreds2 ? 0 : 1);
      place(a.props, 2, k, 3, 8, ps.hundreds2);
      place(a.props, 2, k, 5, 8, v.var.three && !KDXR_RDELEC.on(1) ? 3 : 2);
      if (v.var.three) place(a.props, 2, k, 6, 8, ps.phase == 2 || ps.phase == 5 ? 2 : 0);
      place(a.props, 2, k, 7, 8, ps.phase);
      if (k == 1 || copied) place(a.props, 2, k, 8, 8, kind);
    }
    if (dms::is_marker(st, v.im) && !products(2186, true, sets[0].phase, false)) return false;
    if (kind != 0) {
      const Int bst = v.iword(2183, j);
      if (dms::not_marker(bst, v.im)) {
        base(1, 1, -bst);
      } else {
        if (v.pair_count(2187, j) == 0) return v.fail(-3, 31, {"NO BASE-STAGE OR BASE-STREAMS GIVEN ", id});
        if (!products(2187, true, sets[1].phase, true)) return false;
      }
    }
    return true;
  }
  bool lists() const {
    switch (g) {
      case SpecGroup::fraction: return fraction();
      case SpecGroup::recovery: return recovery();
      case SpecGroup::flow: return flow();
      case SpecGroup::ratio: return ratio();
      case SpecGroup::temperature: return dms::is_marker(st, v.im) ? missing_tkw(20, "STAGE") : true;
      case SpecGroup::property: return property();
      default: return true;
    }
  }

  // Step 6.7: specifications the solids would have to follow in moles or volumes.
  void solids_basis(bool& solids) const {
    for (Int c : {9, 10, 11, 13, 14, 30, 31, 32, 34, 35, 42, 43, 44, 46, 47})
      if (t == c) solids = true;
    const bool mole_or_volume_flow = t == 3 || t == 23 || t == 28, mole_or_volume_ratio = t == 4 || t == 25 || t == 29;
    const bool vapour_qualifier = dms::not_marker(v.intv(2180), v.im) && v.iword(2180, j) == 1;
    if (mole_or_volume_flow) {
      if (dms::not_marker(st, v.im) && !vapour_qualifier) solids = true;
      if (dms::is_marker(st, v.im))
        for (Int i = 1; i <= v.pair_count(2186, j); ++i) {
          const Int p = v.product(v.pair_item(2186, j, i));
          if (p != 0 && v.product_phase(p) != 1) solids = true;
        }
    }
    if (mole_or_volume_ratio && !vapour_qualifier) solids = true;
  }
};

bool Validator::spec(Int j, bool& solids) {
  Udl03dSpecCheck c(*this, j);
  if (!c.start()) return false;
  c.tolerance();
  if (!c.in_range() || !c.lists()) return false;
  c.solids_basis(solids);
  return true;
}

}  // namespace

namespace setup {
bool vary_check(const Udl03dArgs& a, Int k, bool three) {
  Validator v{a, three ? kThreePhase : kTwoPhase, DMS_RGLOB.r(dmsw::RMISS), DMS_RGLOB.r(dmsw::FLOOR), DMS_GLOBAL.i(dmsw::IMISS), a.intv, a.realv};
  return v.vary(k);
}
bool previous_solution_check(const Udl03dArgs& a, bool three) {
  Validator v{a, three ? kThreePhase : kTwoPhase, DMS_RGLOB.r(dmsw::RMISS), DMS_RGLOB.r(dmsw::FLOOR), DMS_GLOBAL.i(dmsw::IMISS), a.intv, a.realv};
  return v.previous_solutions();
}
bool spec_check(const Udl03dArgs& a, Int j, bool& solids, bool three) {
  Validator v{a, three ? kThreePhase : kTwoPhase, DMS_RGLOB.r(dmsw::RMISS), DMS_RGLOB.r(dmsw::FLOOR), DMS_GLOBAL.i(dmsw::IMISS), a.intv, a.realv};
  return v.spec(j, solids);
}
}  // namespace setup

namespace {

void validate(const Udl03dArgs& a, const Variant& var) {
  Validator v{a, var, DMS_RGLOB.r(dmsw::RMISS), DMS_RGLOB.r(dmsw::FLOOR), DMS_GLOBAL.i(dmsw::IMISS), a.intv, a.realv};
  // Step 1.
  Int nva = 0, nsa = 0;
  for (Int k = 1; k <= a.nvary; ++k) nva += v.active(2217, 2236, k) ? 1 : 0;
  for (Int j = 1; j <= a.nspec; ++j) nsa += v.active(2192, 2205, j) ? 1 : 0;
  if (nva > nsa) {
    v.fail(-4, 1, {"THERE ARE MORE MANIPULATED VARIABLES THAN DESIGN SPECS."});
    return;
  }
  // Step 2.
  if (a.nvary < 1) {
    if (a.nspec == 0) return;
    if (nsa > 0) {
      v.say(2, 2, {"IF SKW=SPEC IS USED, THEN SKW=VARY MUST ALSO BE USED.", "SKW=SPEC IGNORED."});
      return;
    }
  }
  // Step 3.
  for (Int k = 1; k <= a.nvary; ++k)
    if (!v.vary(k)) return;
  // Step 4.
  if (a.nvary >= 1)
    for (int w : {34, 35})
      if (KDXR_WUDL03.i(w) >= 1)
        for (Int k = 0; k < a.nvary; ++k) plex(KDXR_WUDL03.i(w) + k).r = v.miss;
  if (var.three)
    vary_service_three_phase(a);
  else
    vary_service(a);
  if (UU_KDXRC1.i(uurc1::STATUS) < 0) return;
  // Step 5.
  if (!v.previous_solutions()) return;
  // Steps 6 and 7.
  bool solids = false;
  for (Int j = 1; j <= a.nspec; ++j)
    if (!v.spec(j, solids)) return;
  if (KDXR_RDCALS.on(3) && solids)
    v.fail(-2, 33, {"DESIGN SPECIFICATIONS MUST BE IN MASS BASIS", "WHEN NONCONVENTIONAL SOLIDS ARE PRESENT."});
}

}  // namespace

void UDL03D(const Udl03dArgs& a) { validate(a, kTwoPhase); }
void UDL03V(const Udl03dArgs& a) { validate(a, kThreePhase); }

}  // namespace kdx

namespace kdx {

namespace {

// The column arrays the manipulated-variable routines share, as the work records locate them,
// and the scratch their initialisation calls need. Previous solutions are not kept by this engine
// (no previous list is handed over); heat losses have no arrays here and read as zero. The
// side-draw-to-feed ratios are the set-up's per-stage fractions of feeds (liquid and vapour
// draws); a column without them gets zero scratch. ok is false (with the not-built status) when
// an array is not located.
struct VaryArrays {
  insideout::Scratch sc{DMS_PLEX};
  bool ok = false;
  const Int *type = nullptr, *hpos = nullptr, *phas = nullptr, *active = nullptr;
  const Real *lo = nullptr, *up = nullptr;
  Real *l = nullptr, *v = nullptr, *q = nullptr, *t = nullptr, *x = nullptr, *y = nullptr, *feedf = nullptr;
  RVec weight, feedg, qloss, ratios, save, ubas, wbas;
  IVec order, split, pv;
  Real *uratio = nullptr, *wratio = nullptr;

  explicit VaryArrays(const Udl03dArgs& a) {
    const Int nv = a.nvary, n = a.nstg, nc = a.ncc, nf = a.nfeed;
    auto located = [](Int off) { return off >= 1; };
    auto isec = [&](Int w) -> const Int* {
      const Int at = a.intv(w);
      return at >= 1 && at + std::max<Int>(nv, 1) - 1 <= a.intv.size() ? &a.intv(at) : nullptr;
    };
    auto rsec = [&](Int w) -> Real* {
      const Int at = a.intv(w);
      return at >= 1 && at + std::max<Int>(nv, 1) - 1 <= a.realv.size() ? &a.realv(at) : nullptr;
    };
    auto rpos = [&](Int at) -> Real* { return at >= 1 && at <= a.realv.size() ? &a.realv(at) : nullptr; };
    const auto& rw1 = KDXR_RDWORK;
    const auto& rw2 = KDXR_RDWRK2;
    const auto& ix = KDXR_RDINDX;
    const auto& f15 = UU_KDXC15;
    type = isec(2207), hpos = isec(2212), phas = isec(2213), active = isec(2217);
    lo = rsec(2208), up = rsec(2209);
    l = rpos(ix.i(rdindx::L)), v = rpos(ix.i(rdindx::V)), q = rpos(ix.i(rdindx::Q)), t = rpos(ix.i(rdindx::T));
    x = rpos(ix.i(rdindx::X)), y = rpos(ix.i(rdindx::Y));
    ok = a.area1 && a.area2 && type && hpos && phas && active && a.varyvalue && lo && up && a.location && l && v &&
         q && t && x && y;
    for (Int off : {rw2.i(37),
                    rw2.i(38),
                    rw1.i(rdwork::FTOT),
                    rw1.i(rdwork::HFEED),
                    rw1.i(rdwork::FEED_COMP),
                    rw1.i(rdwork::FEEDF),
                    rw1.i(rdwork::NOFEED),
                    rw1.i(rdwork::QIN),
                    rw1.i(rdwork::RL),
                    rw1.i(rdwork::FCOMP),
                    KDXR_WUDL03.i(34),
                    KDXR_WUDL03.i(35),
                    KDXR_WUDL03.i(wudl03::S3),
                    f15.i(1),
                    f15.i(2),
                    f15.i(3),
                    f15.i(5),
                    f15.i(6),
                    f15.i(7),
                    f15.i(8)})
      ok = ok && located(off);
    if (!ok) {
      UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03D", "MANIPULATED-VARIABLE ARRAYS OF THIS COLUMN");
      return;
    }
    const Int nfs = std::max<Int>(nf, 1), nvs = std::max<Int>(nv, 1);
    if (!sc.fits(3 * nfs + 4 * n + 3 * nvs + 2 * nc + 64)) {
      ok = false;
      UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03D", "SCRATCH FOR THE MANIPULATED VARIABLES OF THIS COLUMN");
      return;
    }
    weight = sc.take(nfs), feedg = sc.take(nfs), qloss = sc.take(n), ratios = sc.take(n), save = sc.take(nvs);
    ubas = sc.take(n), wbas = sc.take(n);
    order = ivec(sc.take_words(nc), nc), split = ivec(sc.take_words(nc), nc), pv = ivec(sc.take_words(nvs), nvs);
    feedf = rw(a, rw1.i(rdwork::FEEDF));
    // The feeds' weights in the D:F/B:F basis, as the feed set-up found them.
    const Real* given = f15.i(4) >= 1 ? rw(a, f15.i(4)) : nullptr;
    for (Int k = 1; k <= nf; ++k) {
      weight(k) = given ? given[k - 1] : 1.0;
      feedg(k) = feedf[k - 1];
    }
    uratio = rw2.i(rdwrk2::LFRAC) >= 1 ? rw(a, rw2.i(rdwrk2::LFRAC)) : &ratios(1);
    wratio = rw2.i(rdwrk2::VFRAC) >= 1 ? rw(a, rw2.i(rdwrk2::VFRAC)) : &ratios(1);
    if (KDXR_RDIBAS.i(7) >= 1) ubas = rvec(a.area2 + KDXR_RDIBAS.i(7) - 1, n);
    if (KDXR_RDIBAS.i(8) >= 1) wbas = rvec(a.area2 + KDXR_RDIBAS.i(8) - 1, n);
  }
  static Real* rw(const Udl03dArgs& a, Int off) { return reinterpret_cast<Real*>(a.area2 + off - 1); }
  static Int* iw(const Udl03dArgs& a, Int off) { return reinterpret_cast<Int*>(a.area1 + off - 1); }
};

// The initialisation call of the inside-out path's manipulated variables.
void manvar_setup(const Udl03dArgs& a) {
  if (a.nvary == 0) return;
  VaryArrays r(a);
  if (!r.ok) return;
  const Int nv = a.nvary, n = a.nstg, nc = a.ncc, nf = a.nfeed;
  const auto& rw1 = KDXR_RDWORK;
  const auto& rw2 = KDXR_RDWRK2;
  const auto& f15 = UU_KDXC15;
  auto rw = [&](Int off) { return VaryArrays::rw(a, off); };
  auto iw = [&](Int off) { return VaryArrays::iw(a, off); };
  const Int zero = 0, npv = 0;
  Word init{}, refresh{};
  set_flag(init, true);
  MANVAR(nv, n, nc, nf, zero, a.comps, zero, rw(rw2.i(37)), rw(rw2.i(38)), r.l, r.v, rw(rw1.i(rdwork::FTOT)),
         rw(rw1.i(rdwork::HFEED)), r.q, rw(KDXR_WUDL03.i(wudl03::S3)), rw(rw1.i(rdwork::RL)), r.t,
         rw(rw1.i(rdwork::FCOMP)), &r.order(1), &r.split(1), rw(rw1.i(rdwork::QIN)), a.varyvalue, r.type, a.location,
         r.hpos, init, refresh, iw(f15.i(1)), iw(f15.i(2)), rw(f15.i(3)), &r.weight(1), rw(f15.i(5)), rw(f15.i(6)),
         rw(f15.i(7)), rw(f15.i(8)), reinterpret_cast<const Word*>(iw(rw1.i(rdwork::NOFEED))),
         rw(rw1.i(rdwork::FEED_COMP)), r.feedf, &r.ubas(1), &r.wbas(1), &r.pv(1), &r.pv(1), npv, zero,
         rw(KDXR_WUDL03.i(34)), r.up, r.lo, &r.save(1), rw(KDXR_WUDL03.i(35)), r.x, r.y, &r.qloss(1), r.uratio,
         r.wratio, r.phas, &r.feedg(1), r.active);
}

// The three-phase path's manipulated variables read from the column (fetch mode). The lists of a
// previous run are not kept by this engine: those places go out empty.
void csp3x_setup(const Udl03dArgs& a) {
  auto w1 = [&](Int off) { return off >= 1 && a.area1 ? reinterpret_cast<Int*>(a.area1 + off - 1) : nullptr; };
  auto w2 = [&](Int off) { return off >= 1 && a.area2 ? reinterpret_cast<Real*>(a.area2 + off - 1) : nullptr; };
  auto isec = [&](int k) { return input::at(a.intv, KDXR_RDINDX.i(k)); };
  auto rsec = [&](int k) { return input::at(a.realv, KDXR_RDINDX.i(k)); };
  const auto& rw1 = KDXR_RDWORK;
  const auto& f15 = UU_KDXC15;
  auto& x2 = KDXR_RD3X2;
  Int n = a.nvary, nstg = a.nstg, nfeed = a.nfeed, mode = -1;
  Real target2 = 0;
  CSP3X(n, nstg, nfeed, a.location, isec(32), isec(29), w2(KDXR_RDIBAS.i(7)), w2(KDXR_RDIBAS.i(8)), rsec(rdindx::Q),
        w2(rw1.i(rdwork::QIN)), x2.r(22), x2.r(1), x2.r(2), x2.r(23), x2.r(3), x2.r(24), x2.r(25), x2.r(6), x2.r(8),
        x2.r(11), x2.r(12), x2.r(13), x2.r(21), x2.r(26), x2.r(27), x2.r(28), x2.r(4), target2, a.varyvalue, mode,
        TPSR_RD3X1.data(), w1(rw1.i(rdwork::NOFEED)), x2.r(15), w2(rw1.i(rdwork::FTOT)), w2(rw1.i(rdwork::HFEED)),
        w2(rw1.i(rdwork::FEED_COMP)), w1(f15.i(1)), w1(f15.i(2)), w2(f15.i(3)), w2(f15.i(4)), w2(f15.i(5)),
        w2(f15.i(6)), w2(f15.i(7)), w2(f15.i(8)), w2(rw1.i(rdwork::FEEDF)), w2(KDXR_WUDL03.i(wudl03::PL1)),
        w2(KDXR_WUDL03.i(wudl03::PL2)), TPSR_RD3X1.i(16), w2(KDXR_WUDL03.i(34)), w2(KDXR_WUDL03.i(35)), nullptr,
        nullptr, nullptr, input::raddr(a.intv, a.realv, 2209), input::raddr(a.intv, a.realv, 2208), nullptr, nullptr,
        w2(KDXR_RDHTLS.i(1)), w2(KDXR_RDWRK2.i(rdwrk2::LFRAC)), w2(KDXR_RDWRK2.i(rdwrk2::VFRAC)), isec(30),
        w2(rw1.i(rdwork::FEED_FB)), isec(108));
}

// Manipulated-variable types the simultaneous path can move. A pumparound's duty is the duty of
// the pumparound's item, which the three-phase system (that solves every column with a
// pumparound) frees as its own unknown; its flow, return temperature, temperature change and
// vapour fraction each have a row there that gives way to the target's. So do the thermosyphon
// reboiler's (its record in the table after the pumparounds'), which needs that record. A stage
// efficiency is moved in its table by the nested middle loop; a Murphree efficiency over a range
// is the exception: the two-phase and the three-phase systems, closed or open, hold it as one
// unknown of their own, and the three-phase system so holds either liquid's alone.
bool simultaneous_type_built(Int t, bool efficiencies, Int nrec, bool efficiency_table) {
  if (t == 53 && efficiency_table) return true;
  if ((t == 54 || t == 55) && efficiency_table && PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)) return true;
  if (t >= 53 && t <= 55) return efficiencies;
  if (t >= 56 && t <= 62) return nrec >= 1;
  if (t >= 47 && t <= 52)
    return PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) && nrec > TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS);
  return true;
}

// The pumparound table (one record per pumparound, then the thermosyphon reboiler's), and its
// number of records; null when the work area does not hold it.
Real* utility_table(const Udl03dArgs& a, Int& nrec) {
  const Int npa = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS), len = TPSR_RDR3X1.i(rdr3x1::PAREAL);
  nrec = npa + (PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) ? 1 : 0);
  if (KDXR_RDWORK.i(rdwork::PA_VALUES) < 1 || nrec < 1 || len < 5) return nrec = 0, nullptr;
  return VaryArrays::rw(a, KDXR_RDWORK.i(rdwork::PA_VALUES));
}

}  // namespace

// The factor per feed with which the results scale a varied feed's inlet stream to the flow the
// column found: the stream carries the whole of the column's feed. Left unset (zero), a feed-flow
// variable would empty its stream.
static void feed_flow_factors(const Udl03dArgs& a) {
  const Int off = KDXR_RDWRK2.i(rdwrk2::FEED_FACTOR);
  if (off < 1 || !a.area2) return;
  Real* factor = reinterpret_cast<Real*>(a.area2 + off - 1);
  for (Int k = 0; k < a.nfeed; ++k) factor[k] = 1.0;
}

// The routing lists of the liquids leaving the items of a three-phase column (stages, then
// decanters), the return weights of the decanter lists, and the stage-to-item map that names the
// decanter of a stage.
struct DecanterLists {
  const Int *p1 = nullptr, *p2 = nullptr, *map = nullptr;
  Real *r1 = nullptr, *r2 = nullptr;
  const Real *w1 = nullptr, *w2 = nullptr;
  Real *g1 = nullptr, *g2 = nullptr;  // the given fractions of the lists
  explicit DecanterLists(const Udl03dArgs& a) {
    const auto& w = KDXR_RDWORK;
    if (TPSR_RD3X1.i(rd3x1::NDEC) < 1) return;
    for (Int off :
         {w.i(rdwork::OUT1_START), w.i(rdwork::OUT1_FRAC), w.i(rdwork::OUT1_GIVEN), w.i(rdwork::OUT2_START),
          w.i(rdwork::OUT2_FRAC), w.i(rdwork::OUT2_GIVEN), w.i(rdwork::W1), w.i(rdwork::W2), KDXR_WUDL03.i(63)})
      if (off < 1) return;
    p1 = VaryArrays::iw(a, w.i(rdwork::OUT1_START)), p2 = VaryArrays::iw(a, w.i(rdwork::OUT2_START)),
    map = VaryArrays::iw(a, KDXR_WUDL03.i(63));
    r1 = VaryArrays::rw(a, w.i(rdwork::OUT1_FRAC)), r2 = VaryArrays::rw(a, w.i(rdwork::OUT2_FRAC));
    g1 = VaryArrays::rw(a, w.i(rdwork::OUT1_GIVEN)), g2 = VaryArrays::rw(a, w.i(rdwork::OUT2_GIVEN));
    w1 = VaryArrays::rw(a, w.i(rdwork::W1)), w2 = VaryArrays::rw(a, w.i(rdwork::W2));
  }
  // The Newton solve routes a decanter's liquid by the list's given fractions, not by the routing
  // the variable wrote: a value the middle loop applies becomes the given fractions too, or the
  // next solve would put the input's share back and the variable would move nothing.
  void give(Int t, Int j) const {
    const Int item = map[j - 1];
    const Int* p = t == 18 ? p1 : p2;
    const Real* ret = t == 18 ? r1 : r2;
    Real* g = t == 18 ? g1 : g2;
    for (Int e = p[item - 1]; e < p[item]; ++e)
      if (dms::given(std::fabs(g[e - 1]))) g[e - 1] = ret[e - 1];
  }
  // Before the column is first routed the decanter's lists are empty (all zero): they take the
  // decanter's given fraction as the routing would, so that the variable starts from its input.
  void seed(const Udl03dArgs& a, Int t, Int j) const {
    const Int nstg = TPSR_RD3X1.i(rd3x1::NSTG), item = map[j - 1], d = item - nstg;
    const Int* p = t == 18 ? p1 : p2;
    Real* ret = t == 18 ? r1 : r2;
    const Real* wt = t == 18 ? w1 : w2;
    const Int at = a.intv(t == 18 ? 57 : 52);
    if (at < 1) return;
    const Real g = a.realv(at + d - 1);
    if (!dms::given(g)) return;
    for (Int e = p[item - 1]; e < p[item]; ++e)
      if (ret[e - 1] != 0.0) return;
    const Int first = p[item - 1], base = p[nstg] - 1;
    ret[first - 1] = 1.0 - g;
    for (Int e = first + 1; e < p[item]; ++e) ret[e - 1] = g * wt[e - base - 1];
  }
  // A decanter sits on stage j: its item follows the stages.
  bool holds(Int j) const {
    const Int nstg = TPSR_RD3X1.i(rd3x1::NSTG);
    return map && j >= 1 && j <= nstg && map[j - 1] > nstg && map[j - 1] <= TPSR_RD3X1.i(rd3x1::NSTGD);
  }
};

void cspval_setup(const Udl03dArgs& a) { cspval_column(a, 1); }

namespace {

// The simultaneous solve moves a side-draw-to-feed ratio's draw itself: before the values are
// read back, each such ratio becomes the draw over the flow it is a ratio of, or the report
// would give the ratio the run started from.
void draw_ratios_from_draws(const Udl03dArgs& a, const VaryArrays& r) {
  const auto& rw2 = KDXR_RDWRK2;
  const Int n = a.nstg;
  for (Int k = 1; k <= a.nvary; ++k) {
    if (r.type[k - 1] != 63 || r.active[k - 1] != 1) continue;
    const Int j = a.location[k - 1], phase = r.phas[k - 1];
    const bool vapour = phase == 1 || phase == 5;
    const Int flow_at = rw2.i(vapour ? rdwrk2::W : rdwrk2::U),
              basis_at = rw2.i(vapour ? rdwrk2::VFRAC_BASIS : rdwrk2::LFRAC_BASIS);
    if (j < 1 || j > n || flow_at < 1 || basis_at < 1) continue;
    const Real basis = VaryArrays::rw(a, basis_at)[j - 1];
    if (basis > DMS_RGLOB.r(dmsw::FLOOR)) (vapour ? r.wratio : r.uratio)[j - 1] = VaryArrays::rw(a, flow_at)[j - 1] / basis;
  }
}

}  // namespace

namespace {

// Every variable of a type the simultaneous path can move; else the not-built status.
bool simultaneous_types_built(const Udl03dArgs& a, const VaryArrays& r, Int nrec) {
  const bool nested = a.intv(intv::IDSM) == 1;
  for (Int k = 1; k <= a.nvary; ++k)
    if (!simultaneous_type_built(r.type[k - 1], a.efficiency != nullptr && nested, nrec, a.efficiency != nullptr)) {
      UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03D", "THIS MANIPULATED-VARIABLE TYPE ON THE SIMULTANEOUS PATH");
      return false;
    }
  return true;
}

// Every decanter variable (types 18 and 19) on a stage that holds a decanter; else the not-built
// status.
bool decanter_variables_placed(const Udl03dArgs& a, const VaryArrays& r, const DecanterLists& dec) {
  for (Int k = 1; k <= a.nvary; ++k)
    if ((r.type[k - 1] == 18 || r.type[k - 1] == 19) && !dec.holds(a.location[k - 1])) {
      UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03D", "A DECANTER VARIABLE WITHOUT A DECANTER ON ITS STAGE");
      return false;
    }
  return true;
}

}  // namespace

void cspval_column(const Udl03dArgs& a, Int mode) {
  if (a.nvary == 0) return;
  VaryArrays r(a);
  if (!r.ok) return;
  Int nrec = 0;
  Real* utltab = utility_table(a, nrec);
  if (!simultaneous_types_built(a, r, nrec)) return;
  const Int nv = a.nvary, n = a.nstg, nc = a.ncc, nf = a.nfeed;
  const auto& rw1 = KDXR_RDWORK;
  const auto& rw2 = KDXR_RDWRK2;
  const auto& f15 = UU_KDXC15;
  const DecanterLists dec(a);
  if (!decanter_variables_placed(a, r, dec)) return;
  if (mode == 1)
    for (Int k = 1; k <= a.nvary; ++k)
      if (r.type[k - 1] == 18 || r.type[k - 1] == 19) dec.seed(a, r.type[k - 1], a.location[k - 1]);
  if (mode == 3) draw_ratios_from_draws(a, r);
  auto rw = [&](Int off) { return VaryArrays::rw(a, off); };
  auto iw = [&](Int off) { return VaryArrays::iw(a, off); };
  const Int zero = 0, npv = 0;
  // The second liquid's table of a three-phase column; a two-phase column has the one.
  Real* eff2 = a.efficiency && PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) && rw1.i(rdwork::E2) >= 1 ? rw(rw1.i(rdwork::E2))
                                                                                             : a.efficiency;
  CSPVAL(mode, nv, n, nc, nf, zero, a.comps, rw(rw2.i(37)), rw(rw2.i(38)), r.v, rw(rw1.i(rdwork::FTOT)),
         rw(rw1.i(rdwork::HFEED)), r.q, r.t, rw(rw1.i(rdwork::FCOMP)), rw(rw1.i(rdwork::QIN)), a.varyvalue, r.type,
         a.location, r.hpos, iw(f15.i(1)), iw(f15.i(2)), rw(f15.i(3)), &r.weight(1), rw(f15.i(5)), rw(f15.i(6)),
         rw(f15.i(7)), rw(f15.i(8)), reinterpret_cast<const Word*>(iw(rw1.i(rdwork::NOFEED))),
         rw(rw1.i(rdwork::FEED_COMP)), r.feedf, a.first, a.last, a.effcomps, a.efficiency, eff2, dec.p1, zero, dec.r1,
         dec.p2, zero, dec.r2, dec.w1, dec.w2, &r.pv(1), &r.pv(1), npv, zero, &r.pv(1), &r.pv(1), &r.pv(1), utltab,
         rw(KDXR_WUDL03.i(34)), r.up, r.lo, &r.save(1), rw(KDXR_WUDL03.i(35)), dec.map, zero, zero, zero, zero, nc,
         &r.qloss(1), r.uratio, r.wratio, &r.feedg(1), r.active);
  if (mode == 2)
    for (Int k = 1; k <= a.nvary; ++k)
      if ((r.type[k - 1] == 18 || r.type[k - 1] == 19) && r.active[k - 1] == 1) dec.give(r.type[k - 1], a.location[k - 1]);
}

void vary_service(const Udl03dArgs& a) {
  feed_flow_factors(a);
  if (UU_STEXTR.on(stextr::EO) || KDXR_RDREA1.on(words::LNEWTN))
    cspval_setup(a);
  else if (UU_KDXRC2.i(uurc2::IALG) == 4)
    varyts_setup(a);
  else
    manvar_setup(a);
}

void vary_service_three_phase(const Udl03dArgs& a) {
  feed_flow_factors(a);
  if (UU_STEXTR.on(stextr::EO) || KDXR_RDREA1.on(words::LNEWTN)) {
    cspval_setup(a);
    return;
  }
  csp3x_setup(a);
}

}  // namespace kdx
