// TPSR_TPSAR: sizing and rating of the column's tray and packed sections from the stage
// hydraulics (the lists the column's stage-hydraulics routine fills), with the results written
// into the section result lists of the block's input vectors and, for rated sections that update
// the pressures, a new pressure profile.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/intv_words.h"
#include "core/text.h"

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/sizing/custom_trays.h"
#include "engine/sizing/hydraulics.h"
#include "engine/sizing/records.h"
#include "engine/sizing/tpsr.h"
#include "engine/sizing/vt.h"
#include "engine/sizing/words.h"

namespace {

using kdx::Int;
using kdx::Real;
using kdx::Word;
namespace sz = kdx::sizing;

Real rmiss() { return DMS_RGLOB.r(kdx::dmsw::RMISS); }
Int imiss() { return DMS_GLOBAL.i(kdx::dmsw::IMISS); }
using kdx::dms::given;
using kdx::dms::given_finite;

// The block's input vectors; a list position outside them reads as missing and is not written.
struct Block {
  Int nstg;
  Int* intv;
  Int lintv;
  Real* realv;
  Int lrealv;
  Int word(int w) const { return (w >= 1 && w <= lintv) ? intv[w - 1] : 0; }
  Int* ip(int w, Int k) const {
    const Int at = word(w) + k - 1;
    return (word(w) >= 1 && at >= 1 && at <= lintv) ? &intv[at - 1] : nullptr;
  }
  Real* rp(int w, Int k) const {
    const Int at = word(w) + k - 1;
    return (word(w) >= 1 && at >= 1 && at <= lrealv) ? &realv[at - 1] : nullptr;
  }
  Int il(int w, Int k) const { const Int* p = ip(w, k); return p ? *p : imiss(); }
  Real rl(int w, Int k) const { const Real* p = rp(w, k); return p ? *p : rmiss(); }
  void set(int w, Int k, Real v) const { if (Real* p = rp(w, k)) *p = v; }
  void seti(int w, Int k, Int v) const { if (Int* p = ip(w, k)) *p = v; }
  // Per-stage block of section i: element j of the NSTG words of the section.
  void stage(int w, Int i, Int j, Real v) const { set(w, nstg * (i - 1) + j, v); }
  Real or_default(int w, Int k, Real d) const { const Real v = rl(w, k); return given_finite(v) ? v : d; }
};

// The stage hydraulics lists (element j for stage j): liquid from the stage, vapour to it.
struct Stage {
  Real ml, mv, ql, qv, rhol, rhov, mul, muv, sigma;
  bool usable() const {
    return given_finite(ml) && given_finite(mv) && given_finite(ql) && given_finite(qv) && given_finite(rhol) &&
           given_finite(rhov) && given_finite(sigma) && qv > 0.0 && rhol > rhov && rhov > 0.0;
  }
  Real flv() const { return mv > 0.0 ? (ml / mv) * std::sqrt(rhov / rhol) : 0.0; }
};

struct Lists {
  const Real *ml, *mv, *ql, *qv, *rhol, *rhov, *mul, *muv, *sigma;
  Stage at(Int j) const {
    const auto v = [&](const Real* p) { return p ? p[j - 1] : rmiss(); };
    return {v(ml), v(mv), v(ql), v(qv), v(rhol), v(rhov), v(mul), v(muv), v(sigma)};
  }
};

const Real* real_list(Word* w) { return reinterpret_cast<const Real*>(w); }

// The bottom stage of a column whose vapour all rises from the stage itself (a reboiler, no feed
// vapour below it): no gas crosses it, so it has no tray or bed to rate, and its drop moves no
// pressure (there is no stage below). A section that takes it in rates the stages above it.
bool nothing_rises(const Block& b, Int j, const Stage& s) {
  return j == b.nstg && !(given_finite(s.qv) && s.qv > 0.0);
}

constexpr Real kDefaultFlood = kdx::tpsr::kDesignFlood;
// Fraction of flooding of every rated stage (INTV 1360), from which the column's hydraulic
// maximum flows are found; stages of no rated section stay missing.
constexpr int kFloodProfile = 1360;
constexpr Real kFloodLimit = 0.8;    // rated sections above it are warned about

// A finding of the rating, issued when the block's message level asks for it.
Int g_level = 0;
// Returns whether the finding was written.
bool say(Int level, Int number, const std::vector<std::string>& lines, const char* routine = "TPSAR") {
  const kdx::Name8 who = kdx::name8(routine);
  const Int zero = 0;
  if (DMS_IRRCHK(who.w, &level, &number, &g_level, &zero, &zero, &zero, &zero) == 0) return false;
  int k = 1;
  for (const std::string& l : lines) kdx::dms::set_errout(k++, l);
  const Int n = static_cast<Int>(lines.size());
  DMS_ERRPRT(&n);
  return true;
}
std::string fixed(Real v, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}
std::string section_text(const char* kind, Int i, Int first, Int last) {
  return std::string(kind) + " SECTION " + std::to_string(i) + " (STAGES " + std::to_string(first) + " TO " +
         std::to_string(last) + ")";
}
void flood_warning(const char* kind, Int i, Int first, Int last, Real f, Int j) {
  if (!(f > kFloodLimit)) return;
  TPSR_TPERR.i(kdx::tperr::FLOODING) = -1;
  say(3, 1, {"      " + section_text(kind, i, first, last) + " RUNS AT " + fixed(100.0 * f, 1) + " % OF",
             "      ITS FLOODING CAPACITY AT STAGE " + std::to_string(j) + ", ABOVE THE " +
                 fixed(100.0 * kFloodLimit, 0) + " % LIMIT."});
}
// The weeping stages of a sieve section: the warning names how many weep and the worst of them,
// so that a user does not take the first weeping tray for the only one.
struct WeepWatch {
  Int count = 0, first = 0, last = 0, worst = 0, seen = 0;
  Real low = 0.0;
  void add(Int j, Real froude) {
    if (!(froude < sz::kWeepFroude)) return;
    if (j != seen) {
      ++count;
      if (first == 0) first = j;
      last = j;
      seen = j;
    }
    if (worst == 0 || froude < low) low = froude, worst = j;
  }
};
void weep_warning(const WeepWatch& w, Int i, Int first, Int last) {
  if (w.count == 0) return;
  if (TPSR_TPERR.i(kdx::tperr::WEEPING) == 0) {
    const std::string head = "      SIEVE TRAYS OF " + section_text("TRAY", i, first, last);
    const std::string below = " IS BELOW " + fixed(sz::kWeepFroude, 1) + ".";
    if (w.count == 1)
      say(3, 2, {head + " WEEP AT STAGE " + std::to_string(w.first) + ":",
                 "      HOLE FROUDE NUMBER " + fixed(w.low, 3) + below});
    else
      say(3, 2, {head + " WEEP ON " + std::to_string(w.count) + " STAGES,",
                 "      " + std::to_string(w.first) + " TO " + std::to_string(w.last) + ": HOLE FROUDE NUMBER " +
                     fixed(w.low, 3) + " AT STAGE " + std::to_string(w.worst) + below});
  }
  TPSR_TPERR.i(kdx::tperr::WEEPING) = -1;
}
void no_drop(const char* kind, Int i, Int first, Int last) {
  say(1, 3, {"      " + section_text(kind, i, first, last) + " MUST UPDATE THE PRESSURES, BUT",
             "      ITS PRESSURE DROP CANNOT BE CALCULATED (TRAY TYPE, DIAMETER OR PACKED",
             "      HEIGHT)."});
}
// The six-word record of a packed section that the drivers examine at the end of a run (word
// names in tpsr.h). A missing record area (no work space laid out) keeps nothing.
void keep_record(Word* area, Int i, Int number, Int first, Int last, Int kind, Int finding) {
  if (area == nullptr || i < 1) return;
  Int* rec = &area[6 * (i - 1)].i;
  rec[kdx::tpsrsec::NUMBER - 1] = number;
  rec[kdx::tpsrsec::FIRST - 1] = first;
  rec[kdx::tpsrsec::LAST - 1] = last;
  rec[kdx::tpsrsec::KIND - 1] = kind;
  rec[kdx::tpsrsec::FINDING - 1] = finding;
  rec[kdx::tpsrsec::CONVERGED - 1] = finding == kdx::tpsrsec::kDropNotMet ? -1 : 0;
}

constexpr Real kDefaultDowncomer = kdx::tpsr::kDowncomerFraction;
constexpr Int kCaps = 1;
constexpr Int kSieve = 2;

// Fair's correlation is the library's one flooding method: a section that names another is
// rated by Fair's, says so, and shows FAIR as the method used.
// Only a method the input names is worth the message; the input check's default is not.
void fair_only(const Block& b, int w, int wnumber, Int i, const char* kind, Int first, Int last) {
  constexpr Int kFair = 1;
  const Int m = b.il(w, i), asked = b.il(2311, b.il(wnumber, i));
  const bool other = given(asked) && asked >= 1 && asked != kFair;
  if (m == kFair && !other) return;
  // The input check gives sieve and bubble-cap trays a method of their own when the input names
  // none: the user is told which one is not available.
  static const char* const kMethods[] = {"FAIR",   "TREYBAL",  "WARD",   "GLITSCH", "USER",  "B960",
                                         "B960-1", "GLITSCH6", "KISTER", "FAIR72",  "SDO72"};
  bool told = !other;
  if (other) {
    const std::string name = asked <= 11 ? kMethods[asked - 1] : std::to_string(asked);
    told = say(3, 4,
               {"      " + section_text(kind, i, first, last) + ": ITS FLOODING METHOD,",
                "      " + name + ", IS NOT AVAILABLE; FAIR'S CORRELATION IS USED."});
  }
  b.seti(w, i, kFair);
  // The section's own entry too, once the user has been told: the sentence is filled from it
  // again on every pass, and the report must show the method the section was rated with. The
  // quiet ratings between the iterations of a pressure-updating column leave it, so that the
  // report's rating still says which method was replaced.
  if (told) b.seti(2311, b.il(wnumber, i), kFair);
}

// A rated section's new pressures. A stage's drop is what the vapour from the stage below loses
// crossing it, so P(j+1) = P(j) + dp(j) for every stage of the section, its last one included:
// the section's drop then lies between its top stage and the stage below it. The top stage keeps
// its pressure and the stages further down keep their steps (moved with the stage below the
// section), so a second update with the same drops changes nothing. The bottom stage has no stage
// below to pass its drop to.
void update_pressures(Real* p, Int nstg, Int first, Int last, const std::vector<Real>& dp) {
  const Int end = std::min(last, nstg - 1);
  if (first < 1 || end < first) return;
  const Real old = p[end];
  for (Int j = first; j <= end; ++j) p[j] = p[j - 1] + dp[size_t(j - 1)];
  const Real shift = p[end] - old;
  for (Int j = end + 2; j <= nstg; ++j) p[j - 1] += shift;
}

// A section that must update the pressures moves them by its drops; one that cannot give its
// drops says so and fails the run rather than leaving the column at pressures it does not support.
bool move_pressures(Real* p, Int nstg, const char* kind, Int i, Int first, Int last, bool update, bool lost,
                    const std::vector<Real>& dp) {
  if (!update) return true;
  if (lost) {
    no_drop(kind, i, first, last);
    return false;
  }
  update_pressures(p, nstg, first, last, dp);
  return true;
}

// ---- Tray rating (TRAY-RATE: count 659) ------------------------------------------------------

// Valve trays: BALLAST, FLEXI and FLOAT VALVE.
bool valve_tray(Int type) { return type >= 3 && type <= 5; }

// Densities (kg/m3) of the valve materials by row of the rating input's material table: carbon
// steel, stainless steel, nickel, Monel, titanium, Hastelloy, aluminium, copper, lead.
Real valve_metal_density(Int material) {
  static constexpr Real kRho[9] = {7850.0, 8000.0, 8900.0, 8800.0, 4510.0, 8890.0, 2700.0, 8960.0, 11340.0};
  return (material >= 1 && material <= 9) ? kRho[material - 1] : 8000.0;  // stainless when not given
}
// A valve deck the input leaves open: 14-gauge (1.9 mm) valves over 39 mm orifices, 140 valves a
// square metre of bubbling area (13 a square foot, the middle of the usual 12 to 14).
constexpr Real kValveThickness = 0.0019;
constexpr Real kValveOrifice = 0.039;
constexpr Real kValvesPerArea = 140.0;
constexpr Int kVenturiValveType = 2;  // V-4

struct PanelResult {
  Real dp = 0.0, dcvel = 0.0, weir = 0.0, backup = 0.0, froude = 0.0;
  Real weir_height = 0.0;  // of the outlet weir spilling into the panel's downcomer (m)
  Real dry = 0.0, head = 0.0;  // dry drop (Pa) and clear liquid height (m)
  Real dcratio = 0.0;  // downcomer velocity over its design velocity (valve decks)
};
struct TrayResult {
  Real flood = 0.0, dp = 0.0, dry = 0.0, head = 0.0;  // drops weighted over the panels (Pa, m)
  bool drop = false;  // pressure drop (and with it the backup) available
  PanelResult panel[4];
};

// The deck and downcomers of tray section i of diameter d, completed by the same defaults the
// rating report shows.
struct TrayDeck {
  Int type = 0, passes = 1;
  Real ts = 0.0, foam = 1.0, dh = 0.0, open = 0.0, deck = 0.0;
  Real hw[4]{}, clear[4]{}, top[4]{};
  Real bottom[4]{};  // bottom widths of sloped downcomers (0: straight)
  Real off_at = 0.0;
  // Valve decks: valve thickness and metal density, the deck's constants, the orifice fraction of
  // the bubbling area where no count is given for a panel, and the valves given per panel.
  Real tv = 0.0, rhom = 0.0, valve_open = 0.0;
  sz::ValveConstants vk = sz::kFlatOrificeValve;
  Int valves[4]{};
  // Bubble caps: cap diameter, triangular pitch, the rims' height above the deck, and the caps
  // given per panel.
  Real capd = 0.0, pitch = 0.0, skirt = 0.0;
  Int caps[4]{};
};

// The input gives no slot area: the caps are taken to pass the gas through one area in riser,
// annulus and slots, each half the cap's cross-section (thin walls; riser diameter D/sqrt 2).
// This is the library's proportion, not a published table's.
constexpr Real kCapSlotAreaFraction = 0.5;

// Values given per panel in an (count, position) list of the section; a tray of more panels than
// values repeats the last one.
void per_panel(const Block& b, int w, Int i, Int* out) {
  const Int n = b.il(w, 2 * i - 1), at = b.il(w, 2 * i);
  for (Int p = 0; p < 4 && given(n) && n > 0 && given(at) && at >= 1; ++p) {
    const Int k = at + std::min<Int>(p, n - 1);
    out[p] = (k >= 1 && k <= b.lintv) ? b.intv[k - 1] : 0;
  }
}
TrayDeck tray_deck(const Block& b, Int i, Real d) {
  TrayDeck t;
  t.type = b.il(617, i);
  t.passes = std::clamp<Int>(given(b.il(618, i)) ? b.il(618, i) : 1, 1, 4);
  t.ts = b.or_default(619, i, kdx::tpsr::kTraySpacing), t.foam = b.or_default(621, i, 1.0);
  t.dh = b.or_default(643, i, 0.0127), t.open = b.or_default(644, i, 0.1), t.deck = b.or_default(658, i, 0.0026416);
  // Positions 1 side, 2 centre, 3 off-centre, 4 second off-centre (which takes the off-centre
  // values it is not given).
  Real clearance[4];
  for (int k = 0; k < 3; ++k) {
    t.hw[k] = b.rl(623 + k, i);
    clearance[k] = b.rl(627 + k, i);
    t.top[k] = b.rl(630 + k, i);
    t.bottom[k] = b.or_default(633 + k, i, 0.0);
  }
  t.hw[3] = given_finite(b.rl(626, i)) ? b.rl(626, i) : t.hw[2];
  // Three passes have one off-centre downcomer a tray and no centre one: both its faces take the
  // off-centre value when given, else the centre one, as the rating report shows them.
  if (t.passes == 3) {
    for (Real* a : {clearance, t.top}) a[1] = a[2] = given_finite(a[2]) ? a[2] : a[1];
    t.bottom[1] = t.bottom[2] = t.bottom[2] > 0.0 ? t.bottom[2] : t.bottom[1];
  }
  clearance[3] = clearance[2], t.top[3] = t.top[2], t.bottom[3] = t.bottom[2];
  if (t.type == kCaps) {
    t.capd = b.or_default(642, i, kdx::tpsr::default_cap_diameter(d));
    t.pitch = b.or_default(641, i, 1.4 * t.capd);
    t.skirt = std::max(b.or_default(655, i, 0.0), 0.0);
    if (!given_finite(t.hw[0])) t.hw[0] = kdx::tpsr::cap_weir_height(t.capd);
    per_panel(b, 640, i, t.caps);
  }
  for (Real& w : t.hw)
    if (!given_finite(w)) w = kdx::tpsr::kWeirHeight;
  const Int np = t.passes;
  TPSR_DC_CLEARANCE_DEF(&np, clearance, t.hw);
  TPSR_TOPDCWIDTH_DEF(&np, t.top, &d);
  for (int k = 0; k < 4; ++k) {
    t.clear[k] = given_finite(clearance[k]) ? clearance[k] : 0.038;
    if (!given_finite(t.top[k])) t.top[k] = 0.0;
  }
  // The off-centre downcomers: where the section's DC-OFC-WALL puts the wall side of their tops
  // (a sized layout rated as laid out), else where the panels they part have one flow-path
  // length.
  const Real wall = b.rl(657, i);
  t.off_at = given_finite(wall) && wall > 0.0 ? 0.5 * d - wall - 0.5 * t.top[2]
             : t.passes == 3       ? sz::equal_path_three_pass(d, t.top[0], t.top[2])
                                   : sz::equal_path_off_centre(d, t.top[0], t.top[1]);
  if (valve_tray(t.type)) {
    t.tv = b.or_default(647, i, kValveThickness);
    t.rhom = valve_metal_density(b.il(648, i));
    if (b.il(646, i) == kVenturiValveType) t.vk = sz::kVenturiValve;
    t.valve_open = b.or_default(653, i, kValvesPerArea) * 0.25 * sz::kPi * kValveOrifice * kValveOrifice;
    per_panel(b, 645, i, t.valves);
  }
  return t;
}

// The panels and downcomers of the deck at diameter d.
sz::TrayLayout layout(const TrayDeck& t, Real d) {
  return sz::tray_layout(d, static_cast<int>(t.passes), t.top[0], t.top[1], t.top[2], t.off_at,
                         {t.bottom[0], t.bottom[1], t.bottom[2]});
}

// The drop of one panel in clear-liquid heads (m): the dry head, the liquid the gas passes
// (surface-tension head included), the clear liquid height on the deck (the whole liquid head on
// bubble caps), the hydraulic gradient the backup adds, and the velocity through the holes,
// orifices or slots.
struct PanelDrop {
  bool ok = true;
  Real dry = 0.0, liquid = 0.0, gradient = 0.0, uh = 0.0, clear = 0.0;
};

// Sieve deck: the orifice head, Bennett's clear liquid and the surface-tension head.
PanelDrop sieve_panel(const Stage& s, const TrayDeck& t, Real ua, Real hw, Real ql, Real weir) {
  PanelDrop o;
  o.uh = ua / t.open;
  o.dry = sz::sieve_dry_head(o.uh, sz::sieve_orifice_coefficient(t.open, t.deck / t.dh), s.rhol, s.rhov);
  o.clear = sz::bennett_clear_liquid(ua, s.rhol, s.rhov, hw, ql, weir).hcl;
  o.liquid = o.clear + sz::surface_tension_head(s.sigma, s.rhol, t.dh);
  return o;
}

// Valve deck: Glitsch's dry head through the panel's orifices, Bennett's clear liquid and the
// surface-tension head at the orifice.
PanelDrop valve_panel(const Stage& s, const TrayDeck& t, Real ua, Real hw, Real ql, const sz::TrayPanel& q, int p) {
  PanelDrop o;
  const Real open =
      t.valves[p] > 0 ? t.valves[p] * 0.25 * sz::kPi * kValveOrifice * kValveOrifice / q.area : t.valve_open;
  o.uh = ua / open;
  o.dry = sz::valve_dry_head(o.uh, s.rhol, s.rhov, t.tv, t.rhom, t.vk);
  o.clear = sz::bennett_clear_liquid(ua, s.rhol, s.rhov, hw, ql, q.weir).hcl;
  o.liquid = o.clear + sz::surface_tension_head(s.sigma, s.rhol, kValveOrifice);
  return o;
}

// No hydraulic gradient is counted on bubble-cap trays: Bolles' method reads it from charts that
// cannot be stated here as a formula. It is small on a short flow path and a light liquid load;
// it enters the liquid head and the backup as an argument of their relations.
constexpr Real kCapGradient = 0.0;

// Bubble caps: the slot orifice loss over the panel's caps (given, or as many as the pitch fits on
// its bubbling area) and the liquid head with the slots fully open.
PanelDrop cap_panel(const Stage& s, const TrayDeck& t, Real hw, Real ql, const sz::TrayPanel& q, int p) {
  PanelDrop o;
  const Real n = t.caps[p] > 0 ? static_cast<Real>(t.caps[p]) : sz::caps_on_pitch(q.area, t.pitch);
  const Real slots = n * kCapSlotAreaFraction * 0.25 * sz::kPi * t.capd * t.capd;
  if (!(slots > 0.0)) {
    o.ok = false;
    return o;
  }
  o.uh = q.vapour * s.qv / slots;
  o.dry = sz::bubble_cap_dry_head(o.uh, s.rhol, s.rhov);
  o.gradient = kCapGradient;
  o.liquid = o.clear = sz::bubble_cap_liquid_head(hw, t.skirt, sz::weir_crest(ql, q.weir), o.gradient);
  return o;
}

// The panels of the tray below that a panel's downcomer feeds, as the layout pairs them (A and C,
// B and D one panel on alternate trays): two passes A to B and B to A; three passes the side
// downcomer to C, the off-centre band to the inlet A and B share; four passes A to C, B to D and
// the off-centre bands to the inlets of A and B. -1 ends a list.
constexpr int kFedPanels[4][4][2] = {
    {{0, -1}, {-1, -1}, {-1, -1}, {-1, -1}},
    {{1, -1}, {0, -1}, {-1, -1}, {-1, -1}},
    {{2, -1}, {0, 1}, {0, 1}, {-1, -1}},
    {{2, -1}, {3, -1}, {0, 1}, {0, 1}},
};

// One rated tray: flooding by Fair on the net area; panel by panel the tray pressure drop, the
// downcomer backup and, for sieve decks, the hole Froude number of weeping. dry_factor scales the
// dry head. A downcomer's clear liquid balances the drop of the tray it leaves and the liquid it
// runs into on the tray below, which stands at that tray's own outlet weir and crest (the higher
// one where the inlet feeds two panels); on multi-pass trays those weirs are not the ones above.
TrayResult rate_tray(const Stage& s, const TrayDeck& t, Real d, Real dry_factor = 1.0) {
  TrayResult r;
  const sz::TrayLayout lay = layout(t, d);
  if (!lay.ok) {
    r.flood = rmiss();
    return r;
  }
  const Real csb = sz::fair_capacity_factor(t.ts, s.flv());
  const Real uf = t.foam * sz::flooding_velocity(csb, s.sigma, s.rhol, s.rhov);
  r.flood = uf > 0.0 ? s.qv / (lay.net * uf) : rmiss();
  const bool sieve = t.type == kSieve && t.open > 0.0 && t.dh > 0.0;
  const bool valves = valve_tray(t.type) && t.valve_open > 0.0;
  const bool caps = t.type == kCaps && t.capd > 0.0 && t.pitch > 0.0;
  r.drop = sieve || valves || caps;
  const Real dcdesign = valve_tray(t.type) ? sz::glitsch_downcomer_velocity(s.rhol, s.rhov, t.ts, t.foam) : 0.0;
  Real level[4] = {0.0, 0.0, 0.0, 0.0}, tray[4] = {0.0, 0.0, 0.0, 0.0};
  for (int p = 0; p < lay.passes; ++p) {
    const sz::TrayPanel& q = lay.panel[p];
    PanelResult& o = r.panel[p];
    const Real ql = q.liquid * s.ql, hw = t.hw[q.position], ua = q.vapour * s.qv / q.area;
    o.dcvel = q.dc_liquid * s.ql / q.dc_area;
    o.dcratio = dcdesign > 0.0 ? o.dcvel / dcdesign : rmiss();
    o.weir = ql / q.weir;
    o.weir_height = hw;
    if (!r.drop) continue;
    const PanelDrop pd = sieve    ? sieve_panel(s, t, ua, hw, ql, q.weir)
                         : valves ? valve_panel(s, t, ua, hw, ql, q, p)
                                  : cap_panel(s, t, hw, ql, q, p);
    if (!pd.ok) {
      // A panel too small for one cap passes no gas the way the tray's others do: the tray's drop
      // is not known.
      r.drop = false;
      continue;
    }
    const Real hd = pd.dry * dry_factor;
    const Real ht = hd + pd.liquid;
    o.dp = ht * s.rhol * sz::kGravity;
    o.dry = hd * s.rhol * sz::kGravity;
    o.head = pd.clear;
    r.dry += q.weight * o.dry;
    r.head += q.weight * o.head;
    level[p] = hw + pd.gradient + sz::weir_crest(ql, q.weir);
    tray[p] = ht;
    o.froude = sieve ? sz::hole_froude(pd.uh, s.rhol, s.rhov, pd.clear) : rmiss();
    r.dp += q.weight * o.dp;
  }
  for (int p = 0; r.drop && p < lay.passes; ++p) {
    const sz::TrayPanel& q = lay.panel[p];
    Real below = 0.0;
    for (const int k : kFedPanels[lay.passes - 1][p])
      if (k >= 0) below = std::max(below, level[k]);
    r.panel[p].backup = sz::downcomer_backup(below, 0.0, tray[p],
                                             sz::apron_head(q.apron_liquid * s.ql, t.clear[q.position] * q.apron));
  }
  return r;
}

// Stage code of a panel's or downcomer's maximum, as the rating report reads it: panels A and C
// (side and off-centre) positive, B and D (centre and second off-centre) negative, C and D past
// NSTG.
Int stage_code(Int j, int panel, Int passes, Int nstg) {
  if (passes == 1) return j;
  const Int k = panel >= 2 ? j + nstg : j;
  return (panel == 1 || panel == 3) ? -k : k;
}

// A bubble-cap drop rests on a cap geometry the input does not give: the user is told what it is.
void cap_basis_note(Int i, Int first, Int last) {
  say(4, 10, {"      BUBBLE CAPS OF " + section_text("TRAY", i, first, last) + ": THE PRESSURE DROP IS",
              "      THE SLOTS' ORIFICE LOSS AND THE LIQUID HEAD WITH THE SLOTS FULLY OPEN,",
              "      SLOTS TAKEN AS HALF THE CAP AREA; NO HYDRAULIC GRADIENT IS COUNTED."});
}

// Caps given for a panel beyond what its bubbling area holds even with the caps touching (a pitch
// of one cap diameter) would rate a tray that cannot be built, at too small a drop: the user is
// warned, naming the first such panel.
void caps_that_cannot_fit(const TrayDeck& t, Real d, Int i, Int first, Int last) {
  if (t.type != kCaps || !(t.capd > 0.0)) return;
  const sz::TrayLayout lay = layout(t, d);
  for (int p = 0; lay.ok && p < lay.passes; ++p) {
    const Real most = sz::caps_on_pitch(lay.panel[p].area, t.capd);
    if (t.caps[p] <= most) continue;
    say(3, 11, {"      BUBBLE CAPS OF " + section_text("TRAY", i, first, last) + ": PANEL " +
                    std::string(1, static_cast<char>('A' + p)) + " IS GIVEN",
                "      " + std::to_string(t.caps[p]) + " CAPS, BUT ITS BUBBLING AREA HOLDS " +
                    std::to_string(static_cast<Int>(most)) + " EVEN WITH THE CAPS TOUCHING;",
                "      ITS PRESSURE DROP IS TOO LOW."});
    return;
  }
}

// The lists of panel A to D of a rated section's stage tables: flooding factor, tray pressure drop,
// downcomer velocity, backup over tray spacing, backup and hole Froude number.
constexpr int kPanelLists[4] = {kdx::intv::TR_PANEL_A, kdx::intv::TR_PANEL_B, kdx::intv::TR_PANEL_C,
                                kdx::intv::TR_PANEL_D};

// The rating factors of tray section i, from its TRAY-RATE1 companion (count 1457, section
// numbers in list 1447) where it has one: the relative density of the aerated liquid in the
// downcomers (list 1449; 0.5, the usual design value, Coulson & Richardson vol. 6 and Kister 1992)
// and the factor on the dry tray drop (list 1451; 1). The downcomer's froth stands at the clear
// backup over that density, so the backup ratio of the rating is the froth height over the tray
// spacing: at 1 the froth reaches the tray above and the downcomer floods.
struct RatingFactors {
  Real froth = 0.5, dry = 1.0;
};
RatingFactors rating_factors(const Block& b, Int i) {
  RatingFactors f;
  const Int n = b.word(1457), number = b.il(614, i);
  for (Int g = 1; given(n) && g <= n && given(number); ++g) {
    if (b.il(1447, g) != number) continue;
    f.froth = b.or_default(1449, g, f.froth), f.dry = b.or_default(1451, g, f.dry);
    break;
  }
  return f;
}
Real backup_ratio(Real backup, Real froth, Real ts) { return froth > 0.0 && ts > 0.0 ? backup / (froth * ts) : rmiss(); }

// The entry of the named column sections (INTV 984 of them, keyed by their first stages in list
// 2267) of the section starting at stage `first`, the first that has that key; 0 for none.
Int detail_entry(const Block& b, Int first) {
  const Int nd = b.word(984);
  for (Int k = 1; given(nd) && k <= nd; ++k)
    if (b.il(2267, k) == first) return k;
  return 0;
}
// A named section measures its downcomers' froth against the height it may fill, the tray
// spacing and the outlet weir it spills over, as its rating report says ("(TSPC+WHT)"); another
// against the tray spacing.
Real backup_height(const Block& b, Int i, const TrayDeck& t, Real weir_height) {
  return t.ts + (detail_entry(b, b.il(615, i)) > 0 ? weir_height : 0.0);
}

// ---- Tray details of the named sections ---------------------------------------------------------

// What the library rated or sized a named section with, kept for its reports (which show these
// rather than what the input left to the library's defaults): an integer record (tray type,
// passes, valve type) and a real record (tray spacing, weir height, clearance, top and bottom
// downcomer widths, hole diameter and open area, deck thickness, valves per area, valve thickness
// and lift, cap diameter and pitch; word 19 is not used), its sieve deck's number of holes (list
// 2419), and per stage the loads it was rated at (element j for stage j): vapour and liquid
// volume flows (2498, 2499), their densities (2501 the liquid's, 2500 the vapour's), the stage's
// pressure drop (2502), the flow parameter (2503) and the surface tension (2504).
constexpr int kRecordInts = 3, kRecordReals = 21;

void keep_stage_loads(const Block& b, Int j, const Stage& s, Real drop) {
  b.set(2498, j, s.qv);
  b.set(2499, j, s.ql);
  b.set(2500, j, s.rhov);
  b.set(2501, j, s.rhol);
  b.set(2502, j, drop);
  b.set(2503, j, s.usable() ? s.flv() : rmiss());
  b.set(2504, j, s.sigma);
}
void clear_stage_loads(const Block& b, Int first, Int last) {
  for (Int j = first; j <= last; ++j)
    for (int w = 2498; w <= 2504; ++w) b.set(w, j, rmiss());
}

// A named section's values that the results hierarchy files under it (section lists, element k
// for entry k): its diameter (2557), height (2558: a tray section its trays' spacings, a packed
// one its packed height), pressure drop (2559), number of stages (2560) and largest approach to
// flooding (2561).
void keep_section_values(const Block& b, Int entry, Real d, Real height, Real drop, Int stages, Real flood) {
  b.set(2557, entry, d);
  b.set(2558, entry, height);
  b.set(2559, entry, drop);
  b.set(2560, entry, stages >= 0 ? static_cast<Real>(stages) : rmiss());
  b.set(2561, entry, flood);
}

// The positions (side, centre, off-centre, second off-centre) a tray of np passes has.
bool has_position(Int np, int k) {
  return k == 0 || (k == 1 && (np == 2 || np == 4)) || (k == 2 && np >= 3) || (k == 3 && np == 4);
}
// One value of a per-position array when every position the tray has holds it, else missing:
// the record holds one weir height and one clearance for the whole tray.
Real one_value(const Real* a, Int np) {
  for (int k = 1; k < 4; ++k)
    if (has_position(np, k) && a[k] != a[0]) return rmiss();
  return a[0];
}

void clear_tray_record(const Block& b, Int entry) {
  if (b.word(2490) < kRecordInts || b.word(2494) < kRecordReals) return;
  for (int m = 1; m <= kRecordInts; ++m) b.seti(2491, b.word(2490) * (entry - 1) + m, imiss());
  for (int m = 1; m <= kRecordReals; ++m) b.set(2495, b.word(2494) * (entry - 1) + m, rmiss());
  b.seti(2419, entry, imiss());
}
void keep_tray_record(const Block& b, Int entry, const TrayDeck& t, Real d, Int valve_type, Real lift) {
  if (b.word(2490) < kRecordInts || b.word(2494) < kRecordReals) return;
  const Int ibase = b.word(2490) * (entry - 1), rbase = b.word(2494) * (entry - 1);
  const Int np = t.passes;
  const Int ints[kRecordInts] = {t.type, np, given(valve_type) ? valve_type : imiss()};
  for (int m = 0; m < kRecordInts; ++m) b.seti(2491, ibase + m + 1, ints[m]);
  Real r[kRecordReals];
  std::fill(std::begin(r), std::end(r), rmiss());
  r[0] = t.ts, r[1] = one_value(t.hw, np), r[2] = one_value(t.clear, np);
  for (int k = 0; k < 3; ++k) {
    if (!has_position(np, k)) continue;
    r[3 + k] = t.top[k];
    if (t.bottom[k] > 0.0) r[6 + k] = t.bottom[k];
  }
  const bool sieve = t.type == kSieve, valves = valve_tray(t.type), caps = t.type == kCaps;
  if (sieve) r[12] = t.dh, r[13] = t.open;
  if (sieve || valves) r[14] = t.deck;
  if (valves) {
    r[15] = t.valve_open / (0.25 * sz::kPi * kValveOrifice * kValveOrifice), r[16] = t.tv;
    if (given_finite(lift)) r[17] = lift;
  }
  if (caps) r[19] = t.capd, r[20] = t.pitch;
  for (int m = 0; m < kRecordReals; ++m) b.set(2495, rbase + m + 1, r[m]);
  // A sieve deck's holes: its open area over the bubbling area at the section's diameter.
  Int holes = imiss();
  const sz::TrayLayout lay = d > 0.0 ? layout(t, d) : sz::TrayLayout{};
  if (sieve && lay.ok && t.dh > 0.0 && t.open > 0.0)
    holes = static_cast<Int>(std::llround(t.open * lay.active / (0.25 * sz::kPi * t.dh * t.dh)));
  b.seti(2419, entry, holes);
}

// ---- Custom and lattice trays ----------------------------------------------------------------

// A custom tray (tray type 10) and a sieve tray with lattice downcomers are not cross-flow panels:
// their geometry lies in the section's INTERNALS entry (keyed by its first stage, list 2267),
// which the input check has checked. A custom tray with downcomers and sieve openings is rated as
// a sieve deck on its own weir length, downcomer area and height; with other openings as a valve
// deck of its own valves; without downcomers as a dual-flow deck holding its given clear liquid.
constexpr Int kCustom = 10;

Int tray_entry(const Block& b, Int first, Int mode = 0) {
  const Int n = b.word(2484);
  for (Int k = 1; given(n) && k <= n; ++k)
    if (b.il(2267, k) == first && b.il(2269, k) == 0 && b.il(2270, k) == mode) return k;
  return 0;
}
bool lattice_tray(const Block& b, Int i) {
  const Int k = b.il(617, i) == kSieve ? tray_entry(b, b.il(615, i)) : 0;
  return k > 0 && b.il(2423, k) == 1;
}
bool special_tray(const Block& b, Int i) { return b.il(617, i) == kCustom || lattice_tray(b, i); }

struct SpecialDeck {
  enum Kind { kLattice, kCrossFlow, kDualFlow } kind = kCrossFlow;
  std::string why;  // not empty: the deck cannot be rated, and why
  Int open = 0;     // openings: 0 sieve holes, 1 valves, 2 and above fixed openings
  Real total = 0.0, active = 0.0, net = 0.0, dc_area = 0.0, weir = 0.0;
  Real hw = 0.0, ts = 0.0, foam = 1.0;
  Real dh = 0.0, hole_frac = 0.0, deck = 0.0;     // sieve holes: diameter, area over bubbling area
  Real span = 0.0;      // what the downcomer froth may fill (m)
  Real clear = 0.0;     // custom: gap under the downcomer (m)
  Real exit = 0.0;      // lattice: slot area of the downcomers (m2)
  Real bottom = 0.0;    // lattice: downcomer bottom above the deck below (m)
  Real hcl = 0.0;       // dual flow: the given clear liquid height (m)
  Real flow_area = 0.0, tv = 0.0, rhom = 0.0, orifice = 0.0;  // valves or fixed openings
};

// The deck of custom or lattice section i at diameter d, or why it cannot be rated. A custom
// tray's downcomers take the fraction of the cross-section in INTERNALS list 2435 and its bubbling
// area that in 2436 (else, with downcomers, the cross-section less an inlet and an outlet
// downcomer, as on a cross-flow tray; without them all of it).
SpecialDeck special_deck(const Block& b, Int i, Real d) {
  SpecialDeck t;
  const Int k = tray_entry(b, b.il(615, i));
  const auto need = [&](const char* what) { if (t.why.empty()) t.why = what; };
  if (k == 0) {
    need("IT HAS NO INTERNALS SECTION");
    return t;
  }
  const auto rk = [&](int w) { return b.rl(w, k); };
  t.ts = b.or_default(619, i, kdx::tpsr::kTraySpacing), t.foam = b.or_default(621, i, 1.0);
  t.hw = b.or_default(623, i, kdx::tpsr::kWeirHeight);
  t.dh = b.or_default(643, i, 0.0127), t.hole_frac = b.or_default(644, i, 0.1), t.deck = b.or_default(658, i, 0.0026416);
  t.total = 0.25 * sz::kPi * d * d;
  if (!(d > 0.0)) need("NO DIAMETER");
  if (!(t.hole_frac > 0.0 && t.hole_frac <= 1.0) || !(t.dh > 0.0)) need("ITS HOLE AREA OR DIAMETER IS OUT OF RANGE");
  if (lattice_tray(b, i)) {
    t.kind = SpecialDeck::kLattice;
    const Int n = b.il(2424, k);
    for (int w : {2425, 2426, 2427, 2428, 2429})
      if (!given_finite(rk(w))) need("A LATTICE DIMENSION IS MISSING");
    if (!given(n) || n < 1) need("THE NUMBER OF DOWNCOMERS IS MISSING");
    if (!t.why.empty()) return t;
    const sz::LatticeGeometry g = sz::lattice_geometry(d, static_cast<int>(n), rk(2425), rk(2426), rk(2427));
    if (!g.ok) need("ITS DOWNCOMERS DO NOT FIT ACROSS THE COLUMN");
    t.dc_area = g.dc_area, t.weir = g.weir, t.active = t.net = g.active;
    t.exit = rk(2428) * g.dc_area;
    t.span = rk(2429);
    t.bottom = t.ts + t.hw - rk(2429);
    if (!(t.exit > 0.0) || !(t.span > 0.0) || !(t.bottom > 0.0))
      need("ITS DOWNCOMER HEIGHT OR EXIT AREA IS OUT OF RANGE");
    return t;
  }
  const Int has_dc = b.il(2432, k);
  t.open = given(b.il(2430, k)) ? b.il(2430, k) : 0;
  if (has_dc == 1) {
    t.kind = SpecialDeck::kCrossFlow;
    if (!given_finite(rk(2433)) || !(rk(2433) > 0.0)) need("WEIR-LN-TOT IS MISSING");
    if (!given_finite(rk(2434))) need("DCHT-TOTAL IS MISSING");
    if (!given_finite(rk(2435)) || !(rk(2435) > 0.0)) need("DC-AREA-CUS IS MISSING");
    if (!t.why.empty()) return t;
    t.weir = rk(2433);
    t.dc_area = rk(2435) * t.total;
    t.active = (given_finite(rk(2436)) ? rk(2436) : 1.0 - 2.0 * rk(2435)) * t.total;
    t.net = t.total - t.dc_area;
    t.span = t.ts + t.hw;
    t.clear = t.span - rk(2434);
    if (!(t.clear > 0.0)) need("DCHT-TOTAL IS NOT BELOW TRAY-SPACE PLUS WEIR-HT");
  } else if (has_dc == 0) {
    t.kind = SpecialDeck::kDualFlow;
    if (t.open != 0) need("A TRAY WITHOUT DOWNCOMERS IS RATED WITH SIEVE OPENINGS ONLY");
    if (!given_finite(rk(2437)) || !(rk(2437) >= 0.0)) need("CLEAR-LIQ-HT IS MISSING");
    t.hcl = rk(2437);
    t.active = t.net = (given_finite(rk(2436)) ? rk(2436) : 1.0) * t.total;
  } else {
    need("HAS-DC IS MISSING");
  }
  if (!(t.active > 0.0) || !(t.active <= t.total) || !(t.net > 0.0)) need("ITS AREAS ARE OUT OF RANGE");
  if (t.open >= 1) {
    // Valves (or fixed openings) over orifices of HOLE-DIAM, else the library's 39 mm; a valve's
    // vapour leaves through the lesser of its orifice and the curtain its lift opens.
    const Int nv = b.il(2439, k);
    if (!given(nv) || nv < 1) need("NVALV-CUS IS MISSING");
    t.orifice = b.or_default(643, i, kValveOrifice);
    t.flow_area = static_cast<Real>(given(nv) ? nv : 0) * 0.25 * sz::kPi * t.orifice * t.orifice;
    if (t.open == 1) {
      if (!given_finite(rk(2440)) || !given_finite(rk(2442)) || !(rk(2442) > 0.0))
        need("VLV-THCK-CUS OR VLV-LIFT-CUS IS MISSING");
      t.tv = rk(2440), t.rhom = valve_metal_density(b.il(648, i));
      const Real curtain = static_cast<Real>(given(nv) ? nv : 0) * sz::kPi * t.orifice * rk(2442);
      t.flow_area = std::min(t.flow_area, curtain);
    }
  }
  return t;
}

struct SpecialStage {
  bool ok = false;
  Real flood = 0.0, dp = 0.0, dry = 0.0, head = 0.0, froude = 0.0;
  Real dcvel = 0.0, dcratio = 0.0, weir = 0.0, backup = 0.0, ratio = 0.0;  // missing on dual flow
};

// One stage on the deck: flooding by Fair on the net area (dual flow: the counter-current limit
// through the holes), the drop of the deck's openings, its clear liquid (Bennett's on its weirs,
// dual flow the given one) and the surface-tension head, and the downcomer backup: a custom
// tray's downcomer is sealed by the tray below (its weir and crest, the tray's drop and the head
// under the downcomer), a lattice downcomer hangs above the tray below (lattice_backup).
SpecialStage rate_special_stage(const Stage& s, const SpecialDeck& t, Real froth, Real dry_factor) {
  SpecialStage o;
  const Real miss = rmiss();
  o.dcvel = o.dcratio = o.weir = o.backup = o.ratio = o.froude = miss;
  if (!t.why.empty() || !s.usable()) return o;
  const Real ql = std::max(s.ql, 0.0), ua = s.qv / t.active, g = sz::kGravity;
  Real hd = 0.0, hsig = 0.0, uh = 0.0;
  if (t.open == 0) {
    uh = ua / t.hole_frac;
    hd = sz::sieve_dry_head(uh, sz::sieve_orifice_coefficient(t.hole_frac, t.deck / t.dh), s.rhol, s.rhov);
    hsig = sz::surface_tension_head(s.sigma, s.rhol, t.dh);
  } else {
    uh = s.qv / t.flow_area;
    hd = sz::valve_dry_head(uh, s.rhol, s.rhov, t.tv, t.rhom, sz::kFlatOrificeValve);
    hsig = sz::surface_tension_head(s.sigma, s.rhol, t.orifice);
  }
  if (t.kind == SpecialDeck::kDualFlow) {
    const Real jf = t.foam * sz::dual_flow_flood_velocity(ql / s.qv, s.sigma, s.rhol, s.rhov);
    o.flood = jf > 0.0 ? uh / jf : miss;
    o.head = t.hcl;
  } else {
    const Real uf = t.foam * sz::flooding_velocity(sz::fair_capacity_factor(t.ts, s.flv()), s.sigma, s.rhol, s.rhov);
    o.flood = uf > 0.0 ? s.qv / (t.net * uf) : miss;
    o.head = sz::bennett_clear_liquid(ua, s.rhol, s.rhov, t.hw, ql, t.weir).hcl;
  }
  const Real dry = hd * dry_factor, ht = dry + o.head + hsig;
  o.dry = dry * s.rhol * g, o.dp = ht * s.rhol * g;
  if (t.open == 0 && t.kind != SpecialDeck::kDualFlow) o.froude = sz::hole_froude(uh, s.rhol, s.rhov, o.head);
  if (t.kind != SpecialDeck::kDualFlow) {
    const Real level = t.hw + sz::weir_crest(ql, t.weir);
    o.dcvel = ql / t.dc_area;
    o.weir = ql / t.weir;
    if (t.kind == SpecialDeck::kLattice)
      o.backup = sz::lattice_backup(ht, ql, t.exit, level - t.bottom);
    else
      o.backup = sz::downcomer_backup(level, 0.0, ht, sz::apron_head(ql, t.clear * t.weir));
    o.ratio = backup_ratio(o.backup, froth, t.span);
    const Real udc = t.open >= 1 ? sz::glitsch_downcomer_velocity(s.rhol, s.rhov, t.ts, t.foam) : 0.0;
    o.dcratio = udc > 0.0 ? o.dcvel / udc : miss;
  }
  o.ok = given_finite(o.flood) && given_finite(o.dp);
  return o;
}

// A custom or lattice section: its stages rated on its deck, the section's largest loads (one
// pass: the stage codes are the stages) and its drops. A deck it cannot rate is said and leaves
// every result missing; it fails the run where it must update the pressures.
bool rate_special_section(const Block& b, const Lists& h, Real* p, bool update_all, std::vector<Real>& dp, Int i) {
  const Int first = std::max<Int>(b.il(615, i), 1), last = std::min(b.il(616, i), b.nstg);
  const Real d = b.or_default(620, i, 0.0);
  const SpecialDeck t = special_deck(b, i, d);
  const RatingFactors fac = rating_factors(b, i);
  fair_only(b, 656, 614, i, "TRAY", first, last);
  const Int upd = b.il(639, i);
  const bool update = update_all && !(given(upd) && upd != 1);
  const bool dual = t.kind == SpecialDeck::kDualFlow;
  const Real miss = rmiss();
  if (!t.why.empty())
    say(2, 15, {"      " + section_text("TRAY", i, first, last) + " IS NOT RATED:", "      " + t.why + "."});
  Real fmax = 0.0, bmax = 0.0, vmax = 0.0, wmax = 0.0, rmax = 0.0, total = 0.0;
  Int jf = first, jb = first, jv = first, jw = first, jr = first;
  WeepWatch weep;
  bool all = t.why.empty(), ratios = t.open >= 1;
  // The section is a named one (the input takes these decks on named sections only): it keeps its
  // stages' loads, though not a cross-flow deck's record.
  const Int entry = detail_entry(b, b.il(615, i));
  if (entry > 0) {
    clear_stage_loads(b, first, last);
    clear_tray_record(b, entry);
  }
  for (Int j = first; j <= last; ++j) {
    const Stage s = h.at(j);
    const int w = kPanelLists[0];
    for (int k = 0; k < 6; ++k) b.stage(w + k, i, j, miss);
    if (nothing_rises(b, j, s)) continue;
    const SpecialStage o = rate_special_stage(s, t, fac.froth, fac.dry);
    b.set(kFloodProfile, j, o.ok ? o.flood : miss);
    if (entry > 0) keep_stage_loads(b, j, s, o.ok ? o.dp : miss);
    if (!o.ok) {
      all = false;
      continue;
    }
    b.stage(w, i, j, o.flood);
    b.stage(w + 1, i, j, o.dp);
    b.stage(w + 2, i, j, o.dcvel);
    b.stage(w + 3, i, j, o.ratio);
    b.stage(w + 4, i, j, o.backup);
    b.stage(w + 5, i, j, o.froude);
    if (o.flood > fmax) fmax = o.flood, jf = j;
    if (!dual) {
      if (o.dcvel > vmax) vmax = o.dcvel, jv = j;
      if (o.weir > wmax) wmax = o.weir, jw = j;
      if (o.backup > bmax) bmax = o.backup, jb = j;
      if (!given_finite(o.dcratio)) ratios = false;
      else if (o.dcratio > rmax) rmax = o.dcratio, jr = j;
    }
    if (given_finite(o.froude)) weep.add(j, o.froude);
    total += o.dp;
    dp[j - 1] = o.dp;
  }
  const bool downcomers = all && !dual;
  b.seti(kdx::intv::TR_FLOOD_STAGE, i, jf);
  b.seti(kdx::intv::TR_BACKUP_STAGE, i, jb);
  b.seti(kdx::intv::TR_DC_STAGE, i, ratios ? jr : jv);
  b.seti(kdx::intv::TR_WEIR_STAGE, i, jw);
  b.set(kdx::intv::TR_MAX_FLOOD, i, all ? fmax : miss);
  b.set(kdx::intv::TR_DROP, i, all ? total : miss);
  b.set(kdx::intv::TR_MAX_BACKUP, i, downcomers ? bmax : miss);
  b.set(kdx::intv::TR_BACKUP_RATIO, i, downcomers ? backup_ratio(bmax, fac.froth, t.span) : miss);
  b.set(kdx::intv::TR_MAX_DC_VELOCITY, i, downcomers ? vmax : miss);
  b.set(kdx::intv::TR_MAX_DC_RATIO, i, downcomers && ratios ? rmax : miss);
  b.set(kdx::intv::TR_MAX_WEIR_LOAD, i, downcomers ? wmax : miss);
  b.set(kdx::intv::TR_DIAMETER, i, d);
  b.set(kdx::intv::TR_OFF_AT, i, miss);
  if (entry > 0)
    keep_section_values(b, entry, d, (last - first + 1) * t.ts, all ? total : miss, last - first + 1, all ? fmax : miss);
  weep_warning(weep, i, first, last);
  if (all) flood_warning("TRAY", i, first, last, fmax, jf);
  return move_pressures(p, b.nstg, "TRAY", i, first, last, update, !all || p == nullptr, dp);
}

// Returns false when a section that must update the pressures cannot give its pressure drops.
bool rate_trays(const Block& b, const Lists& h, Real* p, bool update_all, std::vector<Real>& dp) {
  bool ok = true;
  const Int n = b.word(659);
  for (Int i = 1; i <= n; ++i) {
    if (special_tray(b, i)) {
      ok = rate_special_section(b, h, p, update_all, dp, i) && ok;
      continue;
    }
    const Int first = std::max<Int>(b.il(615, i), 1), last = std::min(b.il(616, i), b.nstg);
    const Real d = b.or_default(620, i, 0.0);
    const TrayDeck deck = tray_deck(b, i, d);
    const RatingFactors fac = rating_factors(b, i);
    const Int np = deck.passes;
    fair_only(b, 656, 614, i, "TRAY", first, last);
    const Int upd = b.il(639, i);
    const bool update = update_all && !(given(upd) && upd != 1);
    Real fmax = 0.0, bmax = 0.0, vmax = 0.0, wmax = 0.0, total = 0.0, rmax = 0.0, bspan = deck.ts;
    WeepWatch weep;
    Int jf = first, jb = first, jv = first, jw = first, jr = first;
    // Valve decks have a downcomer design velocity: their report names the stage of the largest
    // load on it rather than of the fastest downcomer.
    const bool design_velocity = valve_tray(deck.type);
    bool ratios = design_velocity;
    bool drops = true;
    const Int entry = detail_entry(b, b.il(615, i));
    if (entry > 0) clear_stage_loads(b, first, last);
    for (Int j = first; j <= last; ++j) {
      const Stage s = h.at(j);
      if (nothing_rises(b, j, s)) continue;
      // A stage left unrated leaves the section's largest loads unknown.
      if (!s.usable() || !(d > 0.0)) {
        drops = ratios = false;
        continue;
      }
      const TrayResult r = rate_tray(s, deck, d, fac.dry);
      if (entry > 0) keep_stage_loads(b, j, s, r.drop && given_finite(r.flood) ? r.dp : rmiss());
      b.set(kFloodProfile, j, r.flood);
      if (given_finite(r.flood) && r.flood > fmax) fmax = r.flood, jf = j;
      if (!given_finite(r.flood)) {
        drops = ratios = false;
        continue;
      }
      for (int k = 0; k < np; ++k) {
        const PanelResult& o = r.panel[k];
        const int w = kPanelLists[k];
        const Int code = stage_code(j, k, np, b.nstg);
        b.stage(w, i, j, r.flood);
        b.stage(w + 1, i, j, r.drop ? o.dp : rmiss());
        b.stage(w + 2, i, j, o.dcvel);
        const Real span = backup_height(b, i, deck, o.weir_height);
        b.stage(w + 3, i, j, r.drop ? backup_ratio(o.backup, fac.froth, span) : rmiss());
        b.stage(w + 4, i, j, r.drop ? o.backup : rmiss());
        b.stage(w + 5, i, j, r.drop ? o.froude : rmiss());
        if (o.dcvel > vmax) vmax = o.dcvel, jv = code;
        if (!given_finite(o.dcratio))
          ratios = false;
        else if (o.dcratio > rmax)
          rmax = o.dcratio, jr = code;
        if (o.weir > wmax) wmax = o.weir, jw = code;
        if (r.drop && o.backup > bmax) bmax = o.backup, jb = code, bspan = span;
        if (r.drop && given_finite(o.froude)) weep.add(j, o.froude);
      }
      if (!r.drop) {
        drops = false;
        continue;
      }
      total += r.dp;
      dp[j - 1] = r.dp;
    }
    b.seti(kdx::intv::TR_FLOOD_STAGE, i, jf);
    b.seti(kdx::intv::TR_BACKUP_STAGE, i, jb);
    b.seti(kdx::intv::TR_DC_STAGE, i, design_velocity ? jr : jv);
    b.seti(kdx::intv::TR_WEIR_STAGE, i, jw);
    b.set(kdx::intv::TR_MAX_FLOOD, i, fmax);
    b.set(kdx::intv::TR_DROP, i, drops ? total : rmiss());
    b.set(kdx::intv::TR_MAX_BACKUP, i, drops ? bmax : rmiss());
    b.set(kdx::intv::TR_BACKUP_RATIO, i, drops ? backup_ratio(bmax, fac.froth, bspan) : rmiss());
    b.set(kdx::intv::TR_MAX_DC_VELOCITY, i, vmax);
    b.set(kdx::intv::TR_MAX_DC_RATIO, i, ratios ? rmax : rmiss());
    b.set(kdx::intv::TR_MAX_WEIR_LOAD, i, wmax);
    b.set(kdx::intv::TR_DIAMETER, i, d);
    // Where the off-centre downcomers were rated, for the report: wall to the wall side of their tops.
    b.set(kdx::intv::TR_OFF_AT, i, deck.passes >= 3 ? 0.5 * d - deck.off_at - 0.5 * deck.top[2] : rmiss());
    if (entry > 0) {
      keep_tray_record(b, entry, deck, d, b.il(646, i), b.rl(651, i));
      const Int trays = last - first + 1;
      keep_section_values(b, entry, d, trays * deck.ts, drops ? total : rmiss(), trays, fmax);
    }
    weep_warning(weep, i, first, last);
    flood_warning("TRAY", i, first, last, fmax, jf);
    if (deck.type == kCaps && drops) cap_basis_note(i, first, last);
    if (d > 0.0) caps_that_cannot_fit(deck, d, i, first, last);
    ok = move_pressures(p, b.nstg, "TRAY", i, first, last, update, !drops || p == nullptr, dp) && ok;
  }
  return ok;
}

// ---- Tray sizing (TRAY-SIZE: count 613) ------------------------------------------------------

// One stage of a sized tray section: the diameter at which its vapour runs at the design approach
// to flooding on the net area and its liquid at the downcomer design velocity (Glitsch's, as valve
// decks are rated to; the downcomers then take more than the minimum fraction where the liquid
// needs it), at least the minimum diameter, with the loads raised by the over-design factor. f is
// the downcomer fraction of the cross-section; d 0 when the stage sizes nothing. net is the net
// area its vapour needs and dc the downcomer area its liquid needs (m2).
struct SizedStage {
  Real d = 0.0, f = 0.0, csb = 0.0, net = 0.0, dc = 0.0;
  bool usable = false;
};
SizedStage size_tray_stage(const Stage& s, Real ts, Real foam, Real over, Real flood, Real dmin, Real dcf) {
  SizedStage o;
  o.f = dcf;
  if (!s.usable()) return o;
  o.usable = true;
  o.csb = sz::fair_capacity_factor(ts, s.flv());
  const Real uf = foam * sz::flooding_velocity(o.csb, s.sigma, s.rhol, s.rhov);
  const Real udc = sz::glitsch_downcomer_velocity(s.rhol, s.rhov, ts, foam);
  // A non-positive approach to flooding (or foaming or over-design factor) sizes nothing.
  if (!(uf > 0.0) || !(flood > 0.0) || !(over > 0.0)) return o;
  const Real qv = over * s.qv, ql = over * std::max(s.ql, 0.0);
  const Real net = qv / (flood * uf), least = std::max(dmin, 0.0);
  const Real area = std::max(sz::sized_tray_area(net, ql, udc, dcf), 0.25 * sz::kPi * least * least);
  o.d = std::sqrt(4.0 * area / sz::kPi);
  o.net = net, o.dc = udc > 0.0 ? ql / udc : 0.0;
  o.f = std::max(dcf, o.dc / area);
  return o;
}

// The cross-section (m2) and downcomer fraction of a sized section whose stages need at most the
// net area net and the downcomer area dc, at least the largest stage's area: the downcomers carry
// every stage's liquid and leave every stage its net area, even where those are not one stage's
// (the vapour's peak above the feed, the liquid's below it; a least diameter that sizes all).
std::pair<Real, Real> sized_section_area(Real largest, Real net, Real dc, Real dcf) {
  const Real area = std::max({largest, net / (1.0 - dcf), net + dc});
  return {area, area > 0.0 ? std::max(dcf, dc / area) : dcf};
}

// The design values of sized tray section i, the input's or the library's.
struct TrayDesign {
  Int np = 1;
  Real ts = 0.0, flood = 0.0, foam = 1.0, over = 1.0, dmin = 0.0, dcf = 0.0;
  bool equal_path = false;
};
TrayDesign tray_design(const Block& b, Int i) {
  TrayDesign t;
  t.np = std::clamp<Int>(given(b.il(592, i)) ? b.il(592, i) : 1, 1, 4);
  t.ts = b.or_default(593, i, kdx::tpsr::kTraySpacing), t.flood = b.or_default(594, i, kDefaultFlood);
  t.foam = b.or_default(595, i, 1.0), t.over = b.or_default(598, i, 1.0), t.dmin = b.or_default(596, i, 0.0);
  t.dcf = std::clamp(b.or_default(597, i, kDefaultDowncomer), 1e-3, 0.45);
  t.equal_path = b.il(610, i) == 1;
  return t;
}

// The deck of sized tray section i laid out at diameter d with downcomer fraction f: its input's
// tray type, weirs, clearances, holes or valves, and the downcomers the sizing lays out, so that
// its stages are rated on the tray the sizing gives them. false when the downcomers do not fit.
bool sized_deck(const Block& b, Int i, const TrayDesign& g, Real d, Real f, TrayDeck& t) {
  const sz::SizedTray lay = sz::sized_tray(d, static_cast<int>(g.np), f, g.equal_path);
  if (!lay.ok) return false;
  t = TrayDeck{};
  t.type = b.il(591, i), t.passes = g.np, t.ts = g.ts, t.foam = g.foam;
  // The sizing sentence carries none of the deck's openings but their open area: the deck takes
  // its section's own holes, caps and valve density (its INTERNALS entry), so that its drops and
  // hole count are of the deck given rather than of the library's defaults.
  const Int entry = tray_entry(b, b.il(589, i), 1);
  const auto own = [&](int w, Real otherwise) {
    const Real v = entry > 0 ? b.rl(w, entry) : rmiss();
    return given_finite(v) && v > 0.0 ? v : otherwise;
  };
  t.dh = own(2298, 0.0127);
  t.open = b.or_default(607, i, 0.1), t.deck = b.or_default(602, i, 0.0026416);
  t.top[0] = lay.side, t.top[1] = g.np == 3 ? lay.off : lay.centre, t.top[2] = t.top[3] = lay.off;
  t.off_at = lay.off_at;
  Real clearance[4];
  const Real weir = b.rl(600, i), clear = b.rl(601, i);
  if (t.type == kCaps) {
    t.capd = own(2297, kdx::tpsr::default_cap_diameter(d)), t.pitch = own(2296, 1.4 * t.capd);
    t.skirt = own(2310, 0.0);
    if (!given_finite(weir)) t.hw[0] = kdx::tpsr::cap_weir_height(t.capd);
  }
  for (int k = 0; k < 4; ++k) {
    if (given_finite(weir)) t.hw[k] = weir;
    else if (!(t.hw[k] > 0.0)) t.hw[k] = kdx::tpsr::kWeirHeight;
    clearance[k] = given_finite(clear) ? clear : rmiss();
  }
  const Int np = t.passes;
  TPSR_DC_CLEARANCE_DEF(&np, clearance, t.hw);
  for (int k = 0; k < 4; ++k) t.clear[k] = given_finite(clearance[k]) ? clearance[k] : 0.038;
  if (valve_tray(t.type)) {
    t.tv = b.or_default(604, i, kValveThickness);
    t.rhom = valve_metal_density(b.il(605, i));
    if (b.il(603, i) == kVenturiValveType) t.vk = sz::kVenturiValve;
    t.valve_open = own(2308, kValvesPerArea) * 0.25 * sz::kPi * kValveOrifice * kValveOrifice;
  }
  return true;
}

// A sized stage's pressure drop (Pa): its tray at its own diameter, under its actual loads.
// Missing when the stage sizes nothing or its tray gives no drop.
Real sized_tray_drop(const Block& b, Int i, const TrayDesign& g, const Stage& s, const SizedStage& z,
                     Real dry_factor = 1.0) {
  TrayDeck deck;
  if (!(z.d > 0.0) || !sized_deck(b, i, g, z.d, z.f, deck)) return rmiss();
  const TrayResult t = rate_tray(s, deck, z.d, dry_factor);
  return t.drop && given_finite(t.flood) ? t.dp : rmiss();
}

// Every stage of a sized section is sized for itself; the section's diameter is its largest
// stage's, laid out for its passes: the downcomers' widths and weirs, the off-centre downcomers of
// three and four passes where the panels have one flow path (downcomer design basis 1) or one
// bubbling area (else). A section that updates the pressures moves them by its stages' drops,
// each stage on the tray it is sized to (so that a stage's drop, like its diameter, follows its
// own loads); returns false when it cannot give them.
bool size_trays(const Block& b, const Lists& h, Real* pres, bool update_all, std::vector<Real>& dp) {
  bool ok = true;
  const Int n = b.word(613);
  for (Int i = 1; i <= n; ++i) {
    const Int first = b.il(589, i), last = b.il(590, i);
    const TrayDesign g = tray_design(b, i);
    const Int np = g.np;
    // The design values the sizing used, for the report: passes, flooding factor, foaming and
    // over-design factors and downcomer fraction where the input left them to the library.
    b.seti(592, i, np);
    b.set(594, i, g.flood);
    b.set(595, i, g.foam);
    b.set(598, i, g.over);
    b.set(597, i, g.dcf);
    fair_only(b, 609, 588, i, "TRAY", first, last);
    const Int upd = b.il(599, i);
    const bool update = update_all && !(given(upd) && upd != 1);
    Real dmax = 0.0, netmax = 0.0, dcmax = 0.0, qlmax = 0.0;
    Int jmax = first;
    bool drops = true;
    const Int entry = detail_entry(b, first);
    if (entry > 0) clear_stage_loads(b, std::max<Int>(first, 1), std::min(last, b.nstg));
    Real named_drop = 0.0;
    for (Int j = std::max<Int>(first, 1); j <= std::min(last, b.nstg); ++j) {
      const Stage s = h.at(j);
      const SizedStage z = size_tray_stage(s, g.ts, g.foam, g.over, g.flood, g.dmin, g.dcf);
      if (z.usable) b.stage(kdx::intv::TS_STAGE_CSB, i, j, z.csb);
      const Real at = 0.25 * sz::kPi * z.d * z.d;
      b.stage(kdx::intv::TS_STAGE_DIAMETER, i, j, z.d);
      b.stage(kdx::intv::TS_STAGE_DC_AREA, i, j, z.f * at);
      b.stage(kdx::intv::TS_STAGE_ACTIVE, i, j, (1.0 - 2.0 * z.f) * at);
      // Stages a least diameter sizes alike tie: the one with the most liquid set the downcomers,
      // and the section reports its velocity.
      const Real ql = given_finite(s.ql) ? s.ql : 0.0;
      if (z.d > dmax || (z.d > 0.0 && z.d == dmax && ql > qlmax)) dmax = z.d, jmax = j, qlmax = ql;
      netmax = std::max(netmax, z.net), dcmax = std::max(dcmax, z.dc);
      if (nothing_rises(b, j, s) || (!update && entry == 0)) continue;
      const Real drop = sized_tray_drop(b, i, g, s, z);
      if (entry > 0) {
        keep_stage_loads(b, j, s, drop);
        named_drop = given_finite(drop) && given_finite(named_drop) ? named_drop + drop : rmiss();
      }
      if (!update) continue;
      if (given_finite(drop)) dp[size_t(j - 1)] = drop;
      else drops = false;
    }
    const auto [at, fmax] = sized_section_area(0.25 * sz::kPi * dmax * dmax, netmax, dcmax, g.dcf);
    dmax = std::sqrt(4.0 * at / sz::kPi);
    b.set(kdx::intv::TS_DIAMETER, i, dmax);
    b.seti(kdx::intv::TS_STAGE, i, jmax);
    b.set(kdx::intv::TS_DC_FRACTION, i, fmax);
    const Stage s = h.at(std::clamp<Int>(jmax, 1, b.nstg));
    // Every downcomer runs at one velocity: the side one's is the tray's liquid over its top area.
    b.set(kdx::intv::TS_DC_VELOCITY, i, (dmax > 0.0 && given_finite(s.ql)) ? s.ql / (fmax * at) : 0.0);
    if (entry > 0) {
      // A section whose downcomers do not fit has no tray to keep.
      TrayDeck deck;
      if (dmax > 0.0 && sized_deck(b, i, g, dmax, fmax, deck))
        keep_tray_record(b, entry, deck, dmax, b.il(603, i), rmiss());
      else
        clear_tray_record(b, entry);
      const Int trays = std::min(last, b.nstg) - std::max<Int>(first, 1) + 1;
      keep_section_values(b, entry, dmax, trays * g.ts, named_drop, trays, dmax > 0.0 ? g.flood : rmiss());
    }
    const sz::SizedTray t = sz::sized_tray(dmax, static_cast<int>(np), fmax, g.equal_path);
    if (!t.ok && dmax > 0.0)
      say(3, 9, {"      " + section_text("TRAY", i, first, last) + " IS SIZED, BUT ITS DOWNCOMERS",
                 "      TAKE " + fixed(100.0 * fmax, 1) + " % OF THE CROSS-SECTION AND DO NOT FIT ON A " +
                     std::to_string(np) + "-PASS",
                 "      TRAY: NO DOWNCOMER LAYOUT IS GIVEN."});
    const auto put = [&](int w, Real v, bool has) { b.set(w, i, t.ok && has ? v : rmiss()); };
    put(kdx::intv::TS_FLOW_PATH, t.path, true);
    put(kdx::intv::TS_SIDE_DC, t.side, true);
    put(kdx::intv::TS_SIDE_WEIR, t.side_weir, true);
    put(kdx::intv::TS_CENTRE_DC, t.centre, np == 2 || np == 4);
    put(kdx::intv::TS_CENTRE_WEIR, t.centre_weir, np == 2 || np == 4);
    put(kdx::intv::TS_OFF_DC, t.off, np >= 3);
    put(kdx::intv::TS_OFF_SHORT_WEIR, t.off_short, np >= 3);
    put(kdx::intv::TS_OFF_LONG_WEIR, t.off_long, np >= 3);
    put(kdx::intv::TS_OFF_AT, t.off_at, np >= 3);
    const Int lo = std::max<Int>(first, 1), hi = std::min(last, b.nstg);
    ok = move_pressures(pres, b.nstg, "TRAY", i, lo, hi, update, !drops || pres == nullptr, dp) && ok;
  }
  return ok;
}

// ---- Packings (PACK-SIZE 493, PACK-RATE 525) ---------------------------------------------------

// The words of a sized (PACK-SIZE) and a rated (PACK-RATE) packed section: packing type, vendor
// and size codes, specific area, void fraction, packing factor, the first of the three
// Stichlmair constants, the calculation-method code, the first of the stored packing data (area,
// void fraction, constants), the per-stage and largest liquid holdup, the material code and the
// input's packing factor (1/m).
struct PackWords {
  int type, vendor, size, area, voidf, factor, stich, method, stored, holdup, most_holdup, material, own_factor;
};
constexpr PackWords kSizedPack{462, 463, 465, 467, 468, 530, 485, 476, 1190, 1198, 1189, 464, 466};
constexpr PackWords kRatedPack{497, 498, 500, 502, 503, 538, 518, 508, 1204, 1212, 1203, 499, 501};

// Method codes the report names: Stichlmair, Bravo and Fair's particle model, and Robbins'
// generalised correlation with Kister and Gill's flood drop.
constexpr Int kStichlmairMethod = 13;
constexpr Int kRobbinsMethod = 18;

// Packing types from this code up are sheet (structured) packings.
constexpr Int kFirstSheetType = 100;

struct Packing {
  Real area, voidf, fpd, c[3];
  // A sheet packing's factor estimated as a random packing's: Robbins' drop on it is several times
  // the real one and its flood point as far off, so nothing is rated on it.
  bool guessed = false;
  // A bed whose constants, specific area and void fraction are known is rated by the particle
  // model, which holds for sheet packings as well as for random ones; Robbins' correlation was
  // fitted to random packings and gives a sheet packing several times its drop.
  bool stichlmair() const {
    return given_finite(area) && area > 0.0 && given_finite(voidf) && voidf > 0.0 && voidf < 1.0 &&
           given_finite(c[0]) && given_finite(c[1]) && given_finite(c[2]);
  }
};

// The packing data a section was rated with, for the report: packing factor, specific area, void
// fraction and the three Stichlmair constants (lists 530, 1190-1194 sized; 538, 1204-1208 rated),
// and the method it was rated with.
void store_packing(const Block& b, Int i, const Packing& k, const PackWords& w) {
  b.set(w.factor, i, k.fpd > 0.0 && !k.guessed ? k.fpd : rmiss());
  b.set(w.stored, i, k.area);
  b.set(w.stored + 1, i, k.voidf);
  for (int m = 0; m < 3; ++m) b.set(w.stored + 2 + m, i, k.c[m]);
  b.seti(w.method, i, k.stichlmair() ? kStichlmairMethod : kRobbinsMethod);
}

// The section's own data first (the Stichlmair constants from its input), the databank for the
// rest.
Packing packing_data(const Block& b, Int i, const PackWords& pw) {
  Real area = b.rl(pw.area, i), voidf = b.rl(pw.voidf, i);
  // A section that gives its own area or void fraction describes a packing of its own: the
  // databank's measured factor belongs to the databank's packing.
  const bool own_geometry = given_finite(area) || given_finite(voidf);
  Int type = b.il(pw.type, i), vendor = b.il(pw.vendor, i), size = b.il(pw.size, i), material = b.il(pw.material, i);
  Real c[3] = {b.rl(pw.stich, i), b.rl(pw.stich + 1, i), b.rl(pw.stich + 2, i)};
  Real w[8], psize = rmiss(), cl = rmiss(), cv = rmiss(), value = b.rl(pw.own_factor, i);
  std::fill(std::begin(w), std::end(w), rmiss());
  Word text[4]{};
  TPSR_RETRPF(&type, &vendor, &material, &size, &value, &area, &voidf, &c[0], &c[1], &c[2], &w[0], &psize, &w[1],
              &w[2], &w[3], &w[4], &w[5], &cl, &cv, text, &w[6]);
  Packing k{area, voidf, 0.0, {c[0], c[1], c[2]}};
  // The input's factor (a packing of its own, or a measured one the databank lacks), else one an
  // earlier rating of the section left.
  const Real given_factor = given_finite(value) && value > 0.0 ? value : b.rl(pw.factor, i);
  const Real tabulated = own_geometry || !given(type) || !given(size) ? 0.0 : sz::tabulated_packing_factor(type, size, material);
  if (given_finite(given_factor) && given_factor > 0.0)
    k.fpd = given_factor;
  else if (tabulated > 0.0)
    k.fpd = tabulated;
  else if (given_finite(area) && given_finite(voidf))
    k.fpd = sz::dry_packing_factor(area, voidf);
  // a/eps^3 estimates a random packing's factor (40 % above the measured 56 1/ft of 1 in metal
  // Pall rings, 48 % above 2 in rings' 27): with it Robbins' correlation puts 5 to 10 times
  // the measured drop on a sheet packing (Mellapak 250Y at F 2: near 2000 Pa/m against about 250),
  // and Kister and Gill's flood drop on it puts the flood point far too low. The rating leaves the
  // factor word missing then; a factor word an earlier rating filled with the estimate is still
  // known for one.
  if (given(type) && type >= kFirstSheetType && !k.stichlmair() && given_finite(area) && given_finite(voidf) &&
      k.fpd > 0.0) {
    const Real dry = sz::dry_packing_factor(area, voidf);
    k.guessed = std::fabs(k.fpd - dry) <= 1e-9 * dry;
  }
  return k;
}
// The largest of Robbins' liquid loads at the flood points of a section's stages, and its stage.
struct LiquidLoad {
  Real most = 0.0;
  Int at = 0;
  void keep(Real lf, Int j) {
    if (lf > most) most = lf, at = j;
  }
};
// Message 12: a section whose flood point lies past the liquid load Robbins fitted his
// correlation to; there Eckert's flood line is the lower capacity, and so the one used.
void liquid_load_warning(Int i, Int first, Int last, const LiquidLoad& l) {
  if (!(l.most > sz::kRobbinsMostLiquidLoad)) return;
  say(3, 12, {"      " + section_text("PACKED", i, first, last) + ": ROBBINS' LIQUID LOAD AT FLOODING",
              "      REACHES " + fixed(l.most, 0) + " AT STAGE " + std::to_string(l.at) + ", PAST THE " +
                  fixed(sz::kRobbinsMostLiquidLoad, 0) + " OF HIS CORRELATION: THE",
              "      CAPACITY IS THE LOWER OF HIS AND ECKERT'S GENERALISED FLOODING LINE."});
}
bool can_rate(const Packing& k) { return (k.stichlmair() || k.fpd > 0.0) && !k.guessed; }

// What a sheet packing without its constants or a packing factor cannot give, and why: message 5
// when it must update the pressures, 6 when it is to be sized (both fail the run), 7 when it is
// rated for the report (its capacity factor and liquid load are still given).
enum class SheetUse { kPressures, kSizing, kRating };
void no_sheet_basis(SheetUse use, Int i, Int first, Int last) {
  const std::string head = "      " + section_text("PACKED", i, first, last) + " IS A SHEET PACKING WITHOUT";
  switch (use) {
    case SheetUse::kPressures:
      say(1, 5, {head, "      STICHLMAIR CONSTANTS OR A PACKING FACTOR: ROBBINS' CORRELATION ON THE",
                 "      RANDOM-PACKING FACTOR A/EPS**3 OVERSTATES ITS PRESSURE DROP SEVERAL TIMES."});
      return;
    case SheetUse::kSizing:
      say(1, 6, {head, "      STICHLMAIR CONSTANTS OR A PACKING FACTOR: ITS FLOODING CAPACITY IS NOT",
                 "      KNOWN (A/EPS**3 IS A RANDOM PACKING'S ESTIMATE), SO IT IS NOT SIZED."});
      return;
    case SheetUse::kRating:
      say(2, 7, {head, "      STICHLMAIR CONSTANTS OR A PACKING FACTOR: ITS FLOODING APPROACH, PRESSURE",
                 "      DROP AND HOLDUP ARE NOT RATED (A/EPS**3 IS A RANDOM PACKING'S ESTIMATE)."});
      return;
  }
}

// A packing of which neither a packing factor nor the specific area and void fraction are known
// (the databank holds none for its type, size and material): message 13 when it is rated (it is
// not), 14 when it is to be sized (it is not, and the run fails).
void no_packing_data(bool sized, Int i, Int first, Int last) {
  const std::string head = "      " + section_text("PACKED", i, first, last) + " HAS NO PACKING FACTOR, NOR AREA";
  const std::string why = "      AND VOID FRACTION, GIVEN OR IN THE DATABANK FOR ITS TYPE, SIZE, MATERIAL:";
  if (sized)
    say(1, 14, {head, why, "      ITS FLOODING CAPACITY IS NOT KNOWN, SO IT IS NOT SIZED."});
  else
    say(2, 13, {head, why, "      ITS FLOODING APPROACH, PRESSURE DROP AND HOLDUP ARE NOT RATED."});
}

// The particle model at the stage's loads over the flow area; it needs the gas viscosity.
sz::StichlmairDrop particle_bed(const Stage& s, const Packing& k, Real area) {
  if (!given_finite(s.muv) || !(s.muv > 0.0)) return {};
  return sz::stichlmair_pressure_drop(s.qv / area, s.ql / area, s.rhov, s.rhol, s.muv, k.area, k.voidf, k.c[0],
                                      k.c[1], k.c[2]);
}

// Gas flux at flooding and the capacity factor at the stage's loads (per unit cross-section).
Real flood_flux(const Stage& s, const Packing& k) {
  if (k.stichlmair()) {
    if (!given_finite(s.muv) || !(s.muv > 0.0) || !(s.qv > 0.0)) return 0.0;
    return s.rhov * sz::stichlmair_flood_velocity(s.ql / s.qv, s.rhov, s.rhol, s.muv, k.area, k.voidf, k.c[0],
                                                  k.c[1], k.c[2]);
  }
  return sz::random_packing_flood_flux(s.mv > 0.0 ? s.ml / s.mv : 0.0, s.rhov, s.rhol,
                                       given_finite(s.mul) ? s.mul : 1e-3, k.fpd);
}
// Robbins' liquid load at the stage's flood point (0 for a bed the particle model rates): past
// kRobbinsMostLiquidLoad his correlation is extrapolated, and its flood point with it.
Real flood_liquid_load(const Stage& s, const Packing& k) {
  if (k.stichlmair() || !(s.mv > 0.0)) return 0.0;
  const Real lg = s.ml / s.mv, mul = given_finite(s.mul) ? s.mul : 1e-3;
  return sz::robbins_liquid_load(lg * sz::packing_flood_flux(lg, s.rhov, s.rhol, mul, k.fpd), s.rhol, mul, k.fpd);
}
Real capacity_factor(const Stage& s, Real area) {
  return (area > 0.0) ? (s.qv / area) * std::sqrt(s.rhov / (s.rhol - s.rhov)) : 0.0;
}
// Pressure drop per height (Pa/m); missing where the bed is flooded, since no steady drop exists
// there: the particle model finds that itself; Robbins' correlation, extrapolated past its flood
// point, climbs without bound (1e16 Pa a stage at fourteen times the flood flux), so a gas flux
// above the bed's flood flux has none either.
Real bed_drop(const Stage& s, const Packing& k, Real area) {
  if (k.stichlmair()) {
    const sz::StichlmairDrop d = particle_bed(s, k, area);
    return (d.flooded || !(d.dry > 0.0)) ? rmiss() : d.irrigated;
  }
  if (!(area > 0.0) || s.mv / area > flood_flux(s, k)) return rmiss();
  return sz::robbins_pressure_drop(s.mv / area, s.ml / area, s.rhov, s.rhol, given_finite(s.mul) ? s.mul : 1e-3, k.fpd);
}
// The vapour's pressure falls across a stage of bed by the bed's frictional drop and its own
// head over the stage's height: the drop a stage and the pressure profile take (the packing
// report's frictional drop per height takes the head off again). Missing with either missing.
Real stage_bed_drop(const Stage& s, Real dpl, Real hs) {
  return given_finite(hs) && given_finite(dpl) ? (dpl + 9.80665 * s.rhov) * hs : rmiss();
}
// Liquid held on a stage (m3): the holdup fraction of the stage's bed volume. The particle model
// gives the fraction; without its constants, its holdup relation at the drop the bed was rated
// with (it needs only the specific area and void fraction). Missing without those data, and in a
// flooded bed.
Real bed_liquid(const Stage& s, const Packing& k, Real area, Real hs) {
  if (!given_finite(hs)) return rmiss();
  Real h = 0.0;
  if (k.stichlmair()) {
    const sz::StichlmairDrop d = particle_bed(s, k, area);
    if (d.flooded || !(d.dry > 0.0)) return rmiss();
    h = d.holdup;
  } else {
    const Real dpl = bed_drop(s, k, area);
    if (!given_finite(k.area) || !given_finite(k.voidf) || !(k.voidf > 0.0 && k.voidf < 1.0) || !given_finite(dpl))
      return rmiss();
    h = sz::stichlmair_holdup(s.ql / area, k.area, k.voidf, dpl, s.rhol);
    if (!(h < k.voidf)) return rmiss();
  }
  return h * area * hs;
}
// The same liquid in kmol, at the liquid's molar density (molecular weight mwl): the open
// column's hold-up unknowns are moles.
Real bed_holdup(const Stage& s, const Packing& k, Real area, Real hs, Real mwl) {
  if (!given_finite(mwl) || !(mwl > 0.0)) return rmiss();
  const Real v = bed_liquid(s, k, area, hs);
  return given_finite(v) ? v * s.rhol / mwl : rmiss();
}
// The report's hold-up lists (1198/1212, largest 1189/1203) hold volumes: it prints them as one.
Real stage_holdup(const Stage& s, const Packing& k, Real area, Real hs) { return bed_liquid(s, k, area, hs); }
// Writes stage j's holdup into the section's list and returns the section's largest so far.
Real keep_holdup(const Block& b, Int i, Int j, const PackWords& w, Real held, Real most) {
  b.stage(w.holdup, i, j, held);
  if (!given_finite(held)) return most;
  return given_finite(most) ? std::max(most, held) : held;
}

// Packed height per stage: the section's height shared evenly, else its HETP.
Real stage_height(const Block& b, Int i, int wheight, int whetp, Int nst) {
  const Real hgt = b.rl(wheight, i), hetp = b.rl(whetp, i);
  if (given_finite(hgt) && hgt > 0.0 && nst > 0) return hgt / static_cast<Real>(nst);
  if (given_finite(hetp) && hetp > 0.0) return hetp;
  return rmiss();
}

// A design pressure drop no diameter up to this multiple of the flooding diameter meets is not
// a design: the section is sized for its flooding approach and the run is told.
constexpr Real kMostDiameterRatio = 10.0;

// The flow area at which the bed's pressure drop per height falls to dpmax, by bisection between
// the flooding area and kMostDiameterRatio^2 times it; 0 when no area in that range meets it.
Real area_for_drop(const Stage& s, const Packing& k, Real flood_area, Real dpmax) {
  if (!(bed_drop(s, k, flood_area) > dpmax)) return flood_area;
  Real lo = flood_area, hi = kMostDiameterRatio * kMostDiameterRatio * flood_area;
  const Real top = bed_drop(s, k, hi);
  if (!std::isfinite(top) || top > dpmax) return 0.0;
  for (int it = 0; it < 200; ++it) {
    const Real mid = 0.5 * (lo + hi);
    (bed_drop(s, k, mid) > dpmax ? lo : hi) = mid;
  }
  return hi;
}

// One stage of a sized bed: the flow area at which its gas runs at the design approach to its
// flooding flux under its loads raised by the over-design factor, widened until the bed meets a
// design pressure drop per height where one is given (met false when no area in reach does).
struct SizedBed {
  Real area = 0.0;
  bool met = true;
};
// The design pressure drop per height of sized packed section i: its own (list 475), else the
// design drop of the whole section (list 474) over its packed height (nst stages of hs each);
// missing when neither is given.
Real design_drop(const Block& b, Int i, Real hs, Int nst) {
  const Real per_height = b.rl(475, i), section = b.rl(474, i);
  if (given_finite(per_height)) return per_height;
  if (given_finite(section) && section > 0.0 && given_finite(hs) && hs > 0.0 && nst >= 1)
    return section / (hs * static_cast<Real>(nst));
  return rmiss();
}

SizedBed size_bed_stage(const Stage& s, const Packing& k, Real foam, Real over, Real approach, Real dpmax) {
  SizedBed z;
  if (!s.usable() || !can_rate(k) || !(over > 0.0) || !(approach > 0.0)) return z;
  Stage up = s;
  up.mv *= over, up.ml *= over, up.qv *= over, up.ql *= over;
  const Real gf = foam * flood_flux(up, k);
  if (!(gf > 0.0)) return z;
  z.area = up.mv / (approach * gf);
  if (given_finite(dpmax) && dpmax > 0.0) {
    const Real wider = area_for_drop(up, k, z.area, dpmax);
    if (wider > 0.0)
      z.area = wider;
    else
      z.met = false;
  }
  return z;
}

// Returns false when a section that must update the pressures cannot give its pressure drops. A
// sized bed updates them as a rated one does, each stage by its drop at the diameter it alone
// needs (its own loads sized at the design approach), as the open column's sized stages have it.
// Such a section's stage table rates every stage on that same bed, so that its drops are the
// steps of the pressure profile and its section drop the profile's fall across the section; a
// section that leaves the pressures alone is rated at the section's diameter, the bed one builds.
bool size_packings(const Block& b, const Lists& h, Real* p, bool update_all, std::vector<Real>& dp, Word* records) {
  bool ok = true;
  const Int n = b.word(493);
  for (Int i = 1; i <= n; ++i) {
    const Int first = std::max<Int>(b.il(460, i), 1), last = std::min(b.il(461, i), b.nstg);
    const Packing k = packing_data(b, i, kSizedPack);
    store_packing(b, i, k, kSizedPack);
    const Real approach = b.or_default(473, i, kDefaultFlood), foam = b.or_default(469, i, 1.0);
    const Real over = b.or_default(470, i, 1.0);
    // The report shows the approach, foaming and over-design factors the section was sized with.
    b.set(473, i, approach);
    b.set(469, i, foam);
    b.set(470, i, over);
    const Real hs = stage_height(b, i, 471, 472, last - first + 1);
    const Real dpmax = design_drop(b, i, hs, last - first + 1);
    Real dmax = 0.0;
    bool met = true;
    std::vector<Real> own(static_cast<size_t>(std::max<Int>(last - first + 1, 0)), 0.0);
    for (Int j = first; j <= last; ++j) {
      const SizedBed z = size_bed_stage(h.at(j), k, foam, over, approach, dpmax);
      if (!z.met) met = false;
      own[size_t(j - first)] = z.area;
      dmax = std::max(dmax, std::sqrt(4.0 * z.area / sz::kPi));
    }
    const Int number = given(b.il(459, i)) ? b.il(459, i) : i;
    const Int upd = b.il(483, i);
    const bool update = update_all && !(given(upd) && upd != 1);
    const Real area = 0.25 * sz::kPi * dmax * dmax;
    Real fmax = 0.0, cmax = 0.0, umax = 0.0, total = 0.0, height = 0.0, hmax = rmiss();
    LiquidLoad load;
    bool drops = given_finite(hs);
    const Int entry = detail_entry(b, b.il(460, i));
    if (entry > 0) clear_stage_loads(b, first, last);
    for (Int j = first; j <= last; ++j) {
      const Stage s = h.at(j);
      if (!s.usable() || !(area > 0.0)) continue;
      const Real at = update ? own[size_t(j - first)] : area;
      if (!(at > 0.0)) {
        for (int w :
             {kdx::intv::PS_STAGE_FLOOD, kdx::intv::PS_STAGE_DROP, kdx::intv::PS_STAGE_VELOCITY, kSizedPack.holdup})
          b.stage(w, i, j, rmiss());
        b.stage(kdx::intv::PS_STAGE_HEIGHT, i, j, hs);
        drops = false;
        continue;
      }
      const Real gf = foam * flood_flux(s, k), dpl = bed_drop(s, k, at);
      const Real frac = gf > 0.0 ? (s.mv / at) / gf : 0.0;
      load.keep(flood_liquid_load(s, k), j);
      fmax = std::max(fmax, frac);
      cmax = std::max(cmax, capacity_factor(s, at));
      b.stage(kdx::intv::PS_STAGE_FLOOD, i, j, frac);
      const Real drop = stage_bed_drop(s, dpl, hs);
      b.stage(kdx::intv::PS_STAGE_DROP, i, j, drop);
      if (entry > 0 && !nothing_rises(b, j, s)) keep_stage_loads(b, j, s, drop);
      b.stage(kdx::intv::PS_STAGE_HEIGHT, i, j, hs);
      b.stage(kdx::intv::PS_STAGE_VELOCITY, i, j, s.ql / at);
      umax = std::max(umax, s.ql / at);
      hmax = keep_holdup(b, i, j, kSizedPack, stage_holdup(s, k, at, hs), hmax);
      if (given_finite(drop))
        total += drop, height += hs;
      else
        drops = false;
      if (nothing_rises(b, j, s)) continue;
      if (given_finite(drop)) dp[j - 1] = drop;
    }
    b.set(kdx::intv::PS_DIAMETER, i, dmax);
    b.set(kdx::intv::PS_MAX_FLOOD, i, fmax);
    b.set(kdx::intv::PS_MAX_CSB, i, cmax);
    b.set(kdx::intv::PS_DROP, i, drops ? total : rmiss());
    b.set(kdx::intv::PS_HEIGHT, i, drops ? height : rmiss());
    b.set(kSizedPack.most_holdup, i, hmax);
    b.set(kdx::intv::PS_MAX_VELOCITY, i, umax);
    // A bed with no known capacity has no diameter: the sizing fails and says why, and a drop
    // it cannot give is not asked for again below.
    if (entry > 0) {
      const bool sized = !k.guessed && can_rate(k);
      keep_section_values(b, entry, sized ? dmax : rmiss(), drops ? height : rmiss(), drops ? total : rmiss(),
                          last - first + 1, sized ? fmax : rmiss());
    }
    if (k.guessed || !can_rate(k)) {
      if (k.guessed)
        no_sheet_basis(SheetUse::kSizing, i, first, last);
      else
        no_packing_data(true, i, first, last);
      for (int w : {kdx::intv::PS_DIAMETER, kdx::intv::PS_MAX_FLOOD, kdx::intv::PS_MAX_CSB, kdx::intv::PS_MAX_VELOCITY})
        b.set(w, i, rmiss());
      keep_record(records, i, number, first, last, kdx::tpsrsec::kPackSizing, kdx::tpsrsec::kNoCapacity);
      ok = false;
      continue;
    }
    liquid_load_warning(i, first, last, load);
    const bool lost = update && (!drops || !(area > 0.0) || p == nullptr);
    keep_record(records, i, number, first, last, kdx::tpsrsec::kPackSizing,
                lost ? kdx::tpsrsec::kNoDrop : (met ? 0 : kdx::tpsrsec::kDropNotMet));
    ok = move_pressures(p, b.nstg, "PACKED", i, first, last, update, lost, dp) && ok;
  }
  return ok;
}

bool rate_packings(const Block& b, const Lists& h, Real* p, bool update_all, std::vector<Real>& dp, Word* records) {
  bool ok = true;
  const Int n = b.word(525);
  for (Int i = 1; i <= n; ++i) {
    const Int first = std::max<Int>(b.il(495, i), 1), last = std::min(b.il(496, i), b.nstg);
    const Packing k = packing_data(b, i, kRatedPack);
    store_packing(b, i, k, kRatedPack);
    const Real d = b.or_default(509, i, 0.0), foam = b.or_default(504, i, 1.0);
    const Real area = 0.25 * sz::kPi * d * d;
    const Real hs = stage_height(b, i, 506, 507, last - first + 1);
    const Int upd = b.il(516, i);
    const bool update = update_all && !(given(upd) && upd != 1);
    const Int number = given(b.il(494, i)) ? b.il(494, i) : i;
    Real fmax = 0.0, cmax = 0.0, umax = 0.0, total = 0.0, height = 0.0, hmax = rmiss();
    Int jf = first;
    LiquidLoad load;
    bool drops = given_finite(hs) && area > 0.0 && can_rate(k);
    const Int entry = detail_entry(b, b.il(495, i));
    if (entry > 0) clear_stage_loads(b, first, last);
    for (Int j = first; j <= last; ++j) {
      const Stage s = h.at(j);
      if (nothing_rises(b, j, s)) continue;
      if (!s.usable() || !(area > 0.0)) {
        drops = false;
        continue;
      }
      // The loads stand on their own; the rest needs the packing's capacity.
      cmax = std::max(cmax, capacity_factor(s, area));
      umax = std::max(umax, s.ql / area);
      b.stage(kdx::intv::PR_STAGE_VELOCITY, i, j, s.ql / area);
      b.stage(kdx::intv::PR_STAGE_HEIGHT, i, j, hs);
      if (!can_rate(k)) {
        for (int w : {kdx::intv::PR_STAGE_FLOOD, kdx::intv::PR_STAGE_DROP, kRatedPack.holdup})
          b.stage(w, i, j, rmiss());
        drops = false;
        continue;
      }
      const Real gf = foam * flood_flux(s, k), dpl = bed_drop(s, k, area);
      const Real frac = gf > 0.0 ? (s.mv / area) / gf : 0.0;
      if (frac > fmax) fmax = frac, jf = j;
      load.keep(flood_liquid_load(s, k), j);
      b.stage(kdx::intv::PR_STAGE_FLOOD, i, j, frac);
      b.set(kFloodProfile, j, gf > 0.0 ? frac : rmiss());
      const Real drop = stage_bed_drop(s, dpl, hs);
      b.stage(kdx::intv::PR_STAGE_DROP, i, j, drop);
      if (entry > 0) keep_stage_loads(b, j, s, drop);
      hmax = keep_holdup(b, i, j, kRatedPack, stage_holdup(s, k, area, hs), hmax);
      if (given_finite(drop))
        total += drop, height += hs, dp[j - 1] = drop;
      else
        drops = false;
    }
    b.set(kRatedPack.most_holdup, i, hmax);
    b.set(kdx::intv::PR_MAX_FLOOD, i, can_rate(k) ? fmax : rmiss());
    b.set(kdx::intv::PR_MAX_CSB, i, cmax);
    b.set(kdx::intv::PR_DROP, i, drops ? total : rmiss());
    b.set(kdx::intv::PR_HEIGHT, i, drops ? height : rmiss());
    b.set(kdx::intv::PR_MAX_VELOCITY, i, umax);
    b.set(kdx::intv::PR_DIAMETER, i, d);
    if (entry > 0)
      keep_section_values(b, entry, d, drops ? height : rmiss(), drops ? total : rmiss(), last - first + 1,
                          can_rate(k) ? fmax : rmiss());
    flood_warning("PACKED", i, first, last, fmax, jf);
    liquid_load_warning(i, first, last, load);
    if (k.guessed) no_sheet_basis(update ? SheetUse::kPressures : SheetUse::kRating, i, first, last);
    if (!k.guessed && !can_rate(k)) no_packing_data(false, i, first, last);
    const bool lost = update && (!drops || p == nullptr);
    keep_record(records, i, number, first, last, kdx::tpsrsec::kPackRating, lost ? kdx::tpsrsec::kNoDrop : 0);
    ok = move_pressures(p, b.nstg, "PACKED", i, first, last, update, lost, dp) && ok;
  }
  return ok;
}

}  // namespace

extern "C" void TPSR_TPSAR(const Int* nstg, Word* pres, Word* ml, Word* mv, Word* ql, Word* qv, Word* rhol, Word* rhov,
                           Word* mul, Word* muv, Word* sigma, Word* /*flv*/, Word* /*qr*/, Word* /*a14*/, Word* lintv,
                           Word* intv, Word* lrealv, Word* realv, Word*, Word*, Word*, Word*, Word* level, Int* status,
                           Word*, Word* sizing_records, Word* rating_records, Word*, Word*) {
  *status = 0;
  if (intv == nullptr || lintv == nullptr || *nstg < 1) return;
  Block b{*nstg, &intv->i, lintv->i, realv ? &realv->r : nullptr, lrealv ? lrealv->i : 0};
  auto count = [&](int w) { const Int v = b.word(w); return given(v) && v > 0; };
  const bool sections = count(493) || count(525) || count(613) || count(659);
  if (!sections) return;
  Lists h{real_list(ml), real_list(mv), real_list(ql), real_list(qv), real_list(rhol), real_list(rhov),
          real_list(mul), real_list(muv), real_list(sigma)};
  g_level = level ? level->i : 0;
  TPSR_TPERR.i(kdx::tperr::WEEPING) = 0;
  TPSR_TPERR.i(kdx::tperr::FLOODING) = 0;
  // Only the block's P-UPDATE makes the column iterate on its pressures; a section may only opt out.
  const bool update_all = b.word(35) == 1;
  Real* p = pres ? &pres->r : nullptr;
  std::vector<Real> dp(static_cast<size_t>(*nstg), 0.0);
  for (Int j = 1; j <= *nstg; ++j) b.set(kFloodProfile, j, rmiss());
  const bool sized_trays = size_trays(b, h, p, update_all, dp);
  const bool sized = size_packings(b, h, p, update_all, dp, sizing_records);
  const bool trays = rate_trays(b, h, p, update_all, dp);
  const bool packs = rate_packings(b, h, p, update_all, dp, rating_records);
  // A section asked to update the pressures that cannot give its pressure drops fails the run
  // rather than leaving the column at pressures the section does not support.
  if (!sized_trays || !sized || !trays || !packs) *status = -1;
}

// ---- Stage hydraulics of a rate-based column (TPSR_EOTPSR2) --------------------------------------

namespace {

// The scalars one stage's pressure drop and flooding approach depend on; the derivative blocks
// chain their partials with the property derivatives the caller hands in.
enum Input : int { kL, kV, kMwl, kMwv, kVml, kVmv, kMul, kMuv, kSig, kDiam, kHeight, kInputs };

struct StageResult {
  Real dp = 0.0, fap = 0.0;
  bool ok = false;
};

// Loads of the stage from molar flows and molar volumes (kmol/s, m3/kmol): mass and volume flows
// and densities, as the rating tables above take them.
Stage stage_loads(const Real* q) {
  Stage s{};
  s.ml = q[kL] * q[kMwl], s.mv = q[kV] * q[kMwv];
  s.ql = q[kL] * q[kVml], s.qv = q[kV] * q[kVmv];
  s.rhol = q[kVml] > 0.0 ? q[kMwl] / q[kVml] : 0.0;
  s.rhov = q[kVmv] > 0.0 ? q[kMwv] / q[kVmv] : 0.0;
  s.mul = q[kMul], s.muv = q[kMuv], s.sigma = q[kSig];
  return s;
}

// The same correlations and section data the rating of the section uses, so that a rate-based
// stage and the rated section report one pressure drop for one load.
StageResult stage_hydraulics(const Block& b, Int kind, Int k, const Real* q) {
  StageResult r;
  const Stage s = stage_loads(q);
  const Real d = q[kDiam];
  if (!s.usable() || !(d > 0.0)) return r;
  if (kind == 2) {
    const Packing pk = packing_data(b, k, kRatedPack);
    const Real area = 0.25 * sz::kPi * d * d, foam = b.or_default(504, k, 1.0);
    // A sheet packing without its constants or a factor has neither a drop nor a flood point to
    // give: its rows would carry the random-packing estimate's (a base-flooding diameter sized on
    // it comes out far too large).
    if (!can_rate(pk) || !(q[kHeight] > 0.0)) return r;
    const Real gf = foam * flood_flux(s, pk), dpl = bed_drop(s, pk, area);
    if (!(gf > 0.0) || !given_finite(dpl)) return r;
    r.dp = stage_bed_drop(s, dpl, q[kHeight]);
    r.fap = (s.mv / area) / gf;
    r.ok = true;
    return r;
  }
  if (special_tray(b, k)) {
    const SpecialStage o = rate_special_stage(s, special_deck(b, k, d), rating_factors(b, k).froth,
                                              rating_factors(b, k).dry);
    if (o.ok) r.dp = o.dp, r.fap = o.flood, r.ok = true;
    return r;
  }
  const TrayResult t = rate_tray(s, tray_deck(b, k, d), d, rating_factors(b, k).dry);
  if (!t.drop || !given_finite(t.flood)) return r;
  r.dp = t.dp, r.fap = t.flood, r.ok = true;
  return r;
}

}  // namespace

extern "C" void TPSR_EOTPSR2(const Int* kind, const Int* code, const Int* /*stage*/, const Int* /*ratebased*/,
                             const Int* /*nstg*/, const Real* /*pres*/, const Real* lflow, const Real* vflow,
                             const Int* nc, const Int* idx, const Real* mw, const Real* x, const Real* y,
                             const Real* /*rmiss*/, const Real* vml, const Real* dvml, const Real* vmv,
                             const Real* dvmv, const Real* mul, const Real* dmul, const Real* muv, const Real* dmuv,
                             const Real* sigma, const Real* dsigma, const Int* lintv, const Int* lrealv, Int* intv,
                             Real* realv, const Int* level, Word* /*iw19*/, Word* /*iw18*/, const Int* /*w70*/,
                             const Int* mode, const Real* diam, const Real* height, Real* dp, Real* fap,
                             Real* deriv, Int* status) {
  *status = -1;
  *dp = *fap = rmiss();
  if (intv == nullptr || lintv == nullptr || kind == nullptr || *kind < 2 || *kind > 4) return;
  g_level = level ? *level : 0;
  const Block b{1, intv, *lintv, realv, lrealv ? *lrealv : 0};
  const Int n = *nc;
  Real q[kInputs];
  q[kL] = *lflow, q[kV] = *vflow, q[kMwl] = 0.0, q[kMwv] = 0.0;
  for (Int i = 0; i < n; ++i) q[kMwl] += x[i] * mw[idx[i] - 1], q[kMwv] += y[i] * mw[idx[i] - 1];
  q[kVml] = *vml, q[kVmv] = *vmv, q[kMul] = *mul, q[kMuv] = *muv, q[kSig] = *sigma;
  q[kDiam] = *diam, q[kHeight] = height ? *height : 0.0;
  const StageResult r = stage_hydraulics(b, *kind, *code, q);
  if (!r.ok) {
    if (*kind == 2 && packing_data(b, *code, kRatedPack).guessed)
      say(1, 8, {"      " + section_text("PACKED", *code, b.il(495, *code), b.il(496, *code)) +
                     " IS A SHEET PACKING WITHOUT",
                 "      STICHLMAIR CONSTANTS OR A PACKING FACTOR: ITS PRESSURE DROP AND FLOODING",
                 "      APPROACH ARE NOT KNOWN (A/EPS**3 IS A RANDOM PACKING'S ESTIMATE)."});
    return;
  }
  *dp = r.dp, *fap = r.fap, *status = 0;
  if (mode == nullptr || *mode != 2 || deriv == nullptr) return;
  // Partials by central differences: the flooding flux comes from a bisection, which has no
  // derivative of its own. The properties' own derivatives then carry them to x, y, T and P.
  Real gd[kInputs], gf[kInputs];
  for (int k = 0; k < kInputs; ++k) {
    const Real h = 1e-6 * std::max(std::fabs(q[k]), 1e-8);
    Real up[kInputs], dn[kInputs];
    std::copy(q, q + kInputs, up), std::copy(q, q + kInputs, dn);
    up[k] += h, dn[k] -= h;
    const StageResult a = stage_hydraulics(b, *kind, *code, up), c = stage_hydraulics(b, *kind, *code, dn);
    gd[k] = a.ok && c.ok ? (a.dp - c.dp) / (2 * h) : 0.0;
    gf[k] = a.ok && c.ok ? (a.fap - c.fap) / (2 * h) : 0.0;
  }
  // Blocks D (pressure drop) at 1..2NC+7 and F (flooding approach) at 2NC+11..4NC+17, each over
  // x(1..NC), y(1..NC), L, TL, V, TV, P, the diameter and the packed height per stage.
  const auto fill = [&](Real* o, const Real* g) {
    for (Int i = 0; i < n; ++i) {
      const Real m = mw[idx[i] - 1];
      o[i] = g[kMwl] * m + g[kVml] * dvml[i] + g[kMul] * dmul[i] + g[kSig] * dsigma[i];
      o[n + i] = g[kMwv] * m + g[kVmv] * dvmv[i] + g[kMuv] * dmuv[i];
    }
    o[2 * n] = g[kL];
    o[2 * n + 1] = g[kVml] * dvml[n] + g[kMul] * dmul[n] + g[kSig] * dsigma[n];
    o[2 * n + 2] = g[kV];
    o[2 * n + 3] = g[kVmv] * dvmv[n] + g[kMuv] * dmuv[n];
    o[2 * n + 4] = g[kVml] * dvml[n + 1] + g[kMul] * dmul[n + 1] + g[kSig] * dsigma[n + 1] +
                   g[kVmv] * dvmv[n + 1] + g[kMuv] * dmuv[n + 1];
    o[2 * n + 5] = g[kDiam];
    o[2 * n + 6] = g[kHeight];
  };
  std::fill(deriv, deriv + 4 * n + 17, 0.0);
  fill(deriv, gd);
  fill(deriv + 2 * n + 10, gf);
}

// ---- Section results of an open column's hydraulic stages (TPSR_EOTPSR) -------------------------

namespace {

namespace eo = kdx::tpsr::eo;

// The tray section parameters an open column carries as unknowns, with the value the rating
// takes where the input leaves one open.
constexpr int kParamLists[eo::kTrayParams] = {1495, 1496, 1497, 1498, 1499, 1500, 1501};

// The stage arrays in the order of the derivative set (after the pressure).
constexpr int kStageOrder[eo::kStageInputs - 1] = {eo::kW6, eo::kW10, eo::kW5, eo::kW9,  eo::kW11, eo::kW13,
                                                   eo::kW8, eo::kW12, eo::kW7, eo::kW14, eo::kW15, eo::kW22};

// The twelve results of a rated tray stage (values by result and panel), false when the stage
// has no drop.
struct EoStage {
  Real r[eo::kResults][4] = {};
  bool ok = false;
};

EoStage eo_tray_stage(const Block& b, Int i, const Real* in) {
  EoStage o;
  Stage s{};
  s.mv = in[1], s.rhov = in[2], s.ml = in[3], s.rhol = in[4], s.mul = in[5], s.sigma = in[6];
  s.qv = in[7], s.muv = in[8], s.ql = in[9];
  const Real* prm = in + eo::kStageInputs;
  const Real d = prm[0];
  // (custom and lattice decks carry no open-column parameters: their stages are not rated here)
  if (!s.usable() || !(d > 0.0) || special_tray(b, i)) return o;
  TrayDeck deck = tray_deck(b, i, d);
  deck.foam = prm[1], deck.ts = prm[3];
  if (valve_tray(deck.type)) deck.valve_open = prm[4] * 0.25 * sz::kPi * kValveOrifice * kValveOrifice;
  const TrayResult t = rate_tray(s, deck, d, prm[6]);
  if (!t.drop || !given_finite(t.flood)) return o;
  o.r[eo::kDrop - 1][0] = t.dp, o.r[eo::kDry - 1][0] = t.dry, o.r[eo::kHead - 1][0] = t.head;
  for (int p = 0; p < static_cast<int>(deck.passes) && p < 4; ++p) {
    const PanelResult& q = t.panel[p];
    o.r[eo::kPanelFlood - 1][p] = t.flood;
    o.r[eo::kPanelDrop - 1][p] = q.dp;
    o.r[eo::kPanelBackup - 1][p] = q.backup;
    const Real share = backup_ratio(q.backup, prm[5], backup_height(b, i, deck, q.weir_height));
    o.r[eo::kPanelBackupShare - 1][p] = given_finite(share) ? share : 0.0;
    o.r[eo::kPanelVelocity - 1][p] = q.dcvel;
    o.r[eo::kPanelVelocityShare - 1][p] = given_finite(q.dcratio) ? q.dcratio : 0.0;
  }
  o.ok = true;
  return o;
}

// The parameters of tray section i: the lists' values, the rating's where a list is open (and
// then written there, so that the open column carries what the rating uses).
void tray_params(const Block& b, Int i, Real* prm) {
  const Real d = b.or_default(620, i, 0.0);
  const TrayDeck deck = tray_deck(b, i, d);
  const Real open_default = valve_tray(deck.type) ? b.or_default(653, i, kValvesPerArea) : 0.0;
  const RatingFactors fac = rating_factors(b, i);
  const Real defaults[eo::kTrayParams] = {d, deck.foam, 1.0, deck.ts, open_default, fac.froth, fac.dry};
  for (int k = 0; k < eo::kTrayParams; ++k) {
    const Real v = b.rl(kParamLists[k], i);
    prm[k] = given_finite(v) ? v : defaults[k];
    if (!given_finite(v)) b.set(kParamLists[k], i, prm[k]);
  }
}

// A rated packed stage: its drop over the height of a stage and its flooding factor, with the
// section's diameter, system factor and height of a stage (the HETP parameter).
EoStage eo_packed_stage(const Block& b, Int i, const Real* in) {
  EoStage o;
  Stage s{};
  s.mv = in[1], s.rhov = in[2], s.ml = in[3], s.rhol = in[4], s.mul = in[5], s.sigma = in[6];
  s.qv = in[7], s.muv = in[8], s.ql = in[9];
  const Real* prm = in + eo::kStageInputs;
  const Real d = prm[0], foam = prm[1], hs = prm[2], area = 0.25 * sz::kPi * d * d;
  const Packing k = packing_data(b, i, kRatedPack);
  if (!s.usable() || !(area > 0.0) || !(hs > 0.0) || !can_rate(k)) return o;
  const Real gf = foam * flood_flux(s, k), dpl = bed_drop(s, k, area);
  if (!(gf > 0.0) || !given_finite(dpl)) return o;
  o.r[eo::kDrop - 1][0] = stage_bed_drop(s, dpl, hs);
  o.r[eo::kFlood - 1][0] = (s.mv / area) / gf;
  // (0 where the bed's data give no hold-up, as the closed rating leaves it missing)
  const Real held = bed_holdup(s, k, area, hs, in[eo::kStageInputs - 1]);
  o.r[eo::kHoldup - 1][0] = given_finite(held) ? held : 0.0;
  o.ok = true;
  return o;
}

// The parameters of packed section i, as tray_params.
void packed_params(const Block& b, Int i, Real* prm) {
  const Int first = std::max<Int>(b.il(495, i), 1), last = std::min(b.il(496, i), b.nstg);
  const Real defaults[eo::kPackParams] = {b.or_default(509, i, 0.0), b.or_default(504, i, 1.0),
                                          stage_height(b, i, 506, 507, last - first + 1)};
  for (int k = 0; k < eo::kPackParams; ++k) {
    const Real v = b.rl(1484 + k, i);
    prm[k] = given_finite(v) ? v : defaults[k];
    if (!given_finite(v) && given_finite(prm[k])) b.set(1484 + k, i, prm[k]);
  }
}

// The section parameters of a sized section the open column carries as unknowns: system
// (foaming) factor, over-design factor, fractional approach to flooding and, for beds, the height
// of a stage.
constexpr int kSizedPackParams = 4, kSizedTrayParams = 3;

// A sized tray stage: its drop on the tray it is sized to and that diameter.
EoStage eo_sized_tray_stage(const Block& b, Int i, const Real* in) {
  EoStage o;
  Stage s{};
  s.mv = in[1], s.rhov = in[2], s.ml = in[3], s.rhol = in[4], s.mul = in[5], s.sigma = in[6];
  s.qv = in[7], s.muv = in[8], s.ql = in[9];
  const Real* prm = in + eo::kStageInputs;
  TrayDesign g = tray_design(b, i);
  g.foam = prm[0], g.flood = prm[2];
  const SizedStage z = size_tray_stage(s, g.ts, g.foam, prm[1], g.flood, g.dmin, g.dcf);
  const Real drop = sized_tray_drop(b, i, g, s, z);
  if (!given_finite(drop)) return o;
  o.r[eo::kDrop - 1][0] = drop;
  o.r[eo::kDiameter - 1][0] = z.d;
  o.ok = true;
  return o;
}

// A sized packed stage: its drop over the height of a stage on the bed it is sized to, the liquid
// it holds there and that diameter.
EoStage eo_sized_packed_stage(const Block& b, Int i, const Real* in) {
  EoStage o;
  Stage s{};
  s.mv = in[1], s.rhov = in[2], s.ml = in[3], s.rhol = in[4], s.mul = in[5], s.sigma = in[6];
  s.qv = in[7], s.muv = in[8], s.ql = in[9];
  const Real* prm = in + eo::kStageInputs;
  const Real hs = prm[3];
  const Packing k = packing_data(b, i, kSizedPack);
  const Int nst = std::min(b.il(461, i), b.nstg) - std::max<Int>(b.il(460, i), 1) + 1;
  const Real dpmax = design_drop(b, i, stage_height(b, i, 471, 472, nst), nst);
  const SizedBed z = size_bed_stage(s, k, prm[0], prm[1], prm[2], dpmax);
  if (!(z.area > 0.0) || !(hs > 0.0)) return o;
  const Real dpl = bed_drop(s, k, z.area);
  if (!given_finite(dpl)) return o;
  o.r[eo::kDrop - 1][0] = stage_bed_drop(s, dpl, hs);
  const Real held = bed_holdup(s, k, z.area, hs, in[eo::kStageInputs - 1]);
  o.r[eo::kHoldup - 1][0] = given_finite(held) ? held : 0.0;
  o.r[eo::kDiameter - 1][0] = std::sqrt(4.0 * z.area / sz::kPi);
  o.ok = true;
  return o;
}

// The parameters of sized section i (tray or packed), as tray_params: the lists' values (1528 to
// 1530 for trays, 1517 to 1520 for beds), else the sizing's.
void sized_params(const Block& b, Int i, bool packed, Real* prm) {
  const int first = packed ? 1517 : 1528, n = packed ? kSizedPackParams : kSizedTrayParams;
  Real defaults[kSizedPackParams];
  if (packed) {
    const Int lo = std::max<Int>(b.il(460, i), 1), hi = std::min(b.il(461, i), b.nstg);
    defaults[0] = b.or_default(469, i, 1.0), defaults[1] = b.or_default(470, i, 1.0);
    defaults[2] = b.or_default(473, i, kDefaultFlood);
    defaults[3] = stage_height(b, i, 471, 472, hi - lo + 1);
  } else {
    const TrayDesign g = tray_design(b, i);
    defaults[0] = g.foam, defaults[1] = g.over, defaults[2] = g.flood;
  }
  for (int k = 0; k < n; ++k) {
    const Real v = b.rl(first + k, i);
    prm[k] = given_finite(v) ? v : defaults[k];
    if (!given_finite(v) && given_finite(prm[k])) b.set(first + k, i, prm[k]);
  }
}

// Rates every stage of one section into the results (and their central differences).
template <class Rate>
bool eo_section(Int n, Int first, Int last, const Real* pres, const Real* const* w, const Real* prm, int nprm,
                Rate&& rate, Real* res, Real* der) {
  bool ok = true;
  for (Int j = first; j <= last; ++j) {
    Real in[eo::kInputs] = {};
    in[0] = pres ? pres[j - 1] : 0.0;
    for (int k = 0; k < eo::kStageInputs - 1; ++k) in[k + 1] = w[kStageOrder[k]][j - 1];
    std::copy(prm, prm + nprm, in + eo::kStageInputs);
    // (a bottom stage nothing rises into has no results, as in the rating)
    if (j == n && !(in[7] > 0.0)) continue;
    const EoStage o = rate(in);
    if (!o.ok) {
      ok = false;
      continue;
    }
    for (int k = 1; k <= eo::kResults; ++k)
      for (int p = 1; p <= 4; ++p) res[eo::slot(n, k, p, j)] = o.r[k - 1][p - 1];
    if (der == nullptr) continue;
    // Central differences: the flooding and clear-liquid correlations are piecewise fits
    // without slopes of their own.
    for (int m = 0; m < eo::kStageInputs + nprm; ++m) {
      const Real h = 1e-6 * std::max(std::fabs(in[m]), 1e-6);
      Real up[eo::kInputs], dn[eo::kInputs];
      std::copy(in, in + eo::kInputs, up), std::copy(in, in + eo::kInputs, dn);
      up[m] += h, dn[m] -= h;
      const EoStage a = rate(up), c = rate(dn);
      if (!a.ok || !c.ok) continue;
      for (int k = 1; k <= eo::kResults; ++k)
        for (int p = 1; p <= 4; ++p)
          der[eo::slot(n, k, p, j) * eo::kInputs + m] = (a.r[k - 1][p - 1] - c.r[k - 1][p - 1]) / (2.0 * h);
    }
  }
  return ok;
}

}  // namespace

extern "C" void TPSR_EOTPSR(const Int* nstg, const Real* pres, const Real* w6, const Real* w8, const Real* w40,
                            const Real* w10, const Real* w12, const Real* w5, const Real* w7, const Real* w22,
                            const Real* w9, const Real* w11, const Real* w13, const Real* w14, const Real* w15,
                            const Real* /*duty*/, const Int* /*opt8*/, const Int* lintv, Int* intv,
                            const Int* /*opt9*/, const Int* lrealv, Real* realv, Real* res, Real* der,
                            const Int* level, Word* /*iw19*/, Word* /*iw18*/, const Int* mode, Int* status) {
  *status = 0;
  const Int n = *nstg;
  if (res != nullptr) std::fill(res, res + eo::result_words(n), 0.0);
  const bool derivs = mode != nullptr && *mode == 2 && der != nullptr;
  if (derivs) std::fill(der, der + eo::derivative_words(n), 0.0);
  if (intv == nullptr || lintv == nullptr || res == nullptr) return;
  g_level = level ? *level : 0;
  const Block b{n, intv, *lintv, realv, lrealv ? *lrealv : 0};
  const Real* w[eo::kStageArrays] = {w6, w8, w40, w10, w12, w5, w7, w22, w9, w11, w13, w14, w15};
  Real* d = derivs ? der : nullptr;
  for (Int i = 1; i <= b.word(659); ++i) {
    if (b.il(639, i) != 1) continue;
    Real prm[eo::kTrayParams];
    tray_params(b, i, prm);
    const Int first = std::max<Int>(b.il(615, i), 1), last = std::min(b.il(616, i), n);
    const auto rate = [&](const Real* in) { return eo_tray_stage(b, i, in); };
    if (!eo_section(n, first, last, pres, w, prm, eo::kTrayParams, rate, res, d)) *status = -1;
  }
  for (Int i = 1; i <= b.word(525); ++i) {
    if (b.il(516, i) != 1) continue;
    Real prm[eo::kPackParams];
    packed_params(b, i, prm);
    const Int first = std::max<Int>(b.il(495, i), 1), last = std::min(b.il(496, i), n);
    const auto rate = [&](const Real* in) { return eo_packed_stage(b, i, in); };
    if (!eo_section(n, first, last, pres, w, prm, eo::kPackParams, rate, res, d)) *status = -1;
  }
  // Sized sections: every stage sized for itself (its diameter and its drop follow its own loads).
  for (Int i = 1; i <= b.word(613); ++i) {
    if (b.il(599, i) != 1) continue;
    Real prm[kSizedTrayParams];
    sized_params(b, i, false, prm);
    const Int first = std::max<Int>(b.il(589, i), 1), last = std::min(b.il(590, i), n);
    const auto rate = [&](const Real* in) { return eo_sized_tray_stage(b, i, in); };
    if (!eo_section(n, first, last, pres, w, prm, kSizedTrayParams, rate, res, d)) *status = -1;
  }
  for (Int i = 1; i <= b.word(493); ++i) {
    if (b.il(483, i) != 1) continue;
    Real prm[kSizedPackParams];
    sized_params(b, i, true, prm);
    const Int first = std::max<Int>(b.il(460, i), 1), last = std::min(b.il(461, i), n);
    const auto rate = [&](const Real* in) { return eo_sized_packed_stage(b, i, in); };
    if (!eo_section(n, first, last, pres, w, prm, kSizedPackParams, rate, res, d)) *status = -1;
  }
}

extern "C" void TPSR_TPSRER(const Int* record, const Int* level, const Int* kind, const Int* finding,
                            const Int* first, const Int* last, Int* flag) {
  namespace sec = kdx::tpsrsec;
  if (record == nullptr || finding == nullptr || *finding == 0) return;
  g_level = level ? *level : 0;
  const Int i = record[sec::NUMBER - 1], a = first ? *first : 0, b = last ? *last : 0;
  const std::string head = "      " + section_text("PACKED", i, a, b);
  if (*finding == sec::kDropNotMet && kind && *kind == sec::kPackSizing) {
    say(2, 1, {head + ": NO DIAMETER UP TO " + fixed(kMostDiameterRatio, 0) + " TIMES",
                "      ITS FLOODING DIAMETER MEETS ITS DESIGN PRESSURE DROP; IT IS SIZED FOR ITS",
                "      FLOODING APPROACH."},
        "TPSRER");
  } else if (*finding == sec::kNoDrop) {
    say(2, 2, {head + " MUST UPDATE THE PRESSURES, BUT",
                "      ITS PRESSURE DROP COULD NOT BE CALCULATED AT THE FINAL PROFILES."},
        "TPSRER");
  } else if (*finding == sec::kNoCapacity) {
    say(2, 4, {head + " IS NOT SIZED: ITS PACKING HAS",
                "      NO KNOWN FLOODING CAPACITY (NO STICHLMAIR CONSTANTS OR PACKING FACTOR)."},
        "TPSRER");
  } else {
    say(2, 3, {head + ": SIZING LIBRARY FINDING " + std::to_string(*finding) + "."}, "TPSRER");
  }
  if (flag) *flag = -1;
}

// The packed sections' calculation method: the rating leaves in the section's method word the one
// it used, Stichlmair, Bravo and Fair's particle model (13) where the section has its constants,
// else Robbins' generalised correlation with the flood drop of Kister and Gill (18), whatever the
// section named; the second method word and the data-display flag stay as they are.
extern "C" void TPSR_PACKMETH(const Int* /*mode*/, const Int* /*type*/, const Int* /*vendor*/, const Int* method,
                              const Int* second, Int* method_out, Int* second_out, Int* /*o1*/, Int* /*o2*/,
                              Int* /*flag*/) {
  *method_out = (method != nullptr && *method == kStichlmairMethod) ? kStichlmairMethod : kRobbinsMethod;
  if (second_out != second) *second_out = *second;
}
