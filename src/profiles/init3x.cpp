// INIT3X: three-phase initialisation. Lumps the column's feeds into one composite feed, runs the
// feed volatility and condensibility tests, flashes the composite feed (vapour and two liquids)
// and from it builds the starting temperature and total-liquid and vapour composition profiles,
// the first- and second-liquid fractions from the liquid-split estimates, the key components of
// the second liquid, the component weights, the extra-component profiles and the flow profiles;
// an electrolyte column's reactive composite flash, and on the Newton path the stage-feed matrix,
// the generation estimate and the stages' reaction variables.
// In:  the positional pack Init3xArgs; REALV 141-144 (the two tests), INTV 48/49 (second-liquid
//      key components), 216-220 (liquid-split estimates), 1260/1261 (zero end duties);
//      UU_KDXRC1 5, UU_KDXRC2 5/6/24, UU_KDXRC7 15, UU_KDXC12 1/4, UU_KDXC13 1, UU_DYNEXT 6,
//      UU_KDXEFF 4, KDXR_RDELEC 1, KDXR_RDREA1 2, UU_STEXTR 2, KDXR_RD3X2 1/2, KDXR_RDRMOL 10;
//      the reaction arrays of KDXR_RDREAC 10-15, 20-26, KDXR_RDWRK2 8/9, UU_RDREA2 3/5/6/8/17.
// Out: T, T_w, X, Y (X1/X2 read), beta1/beta2, key flags, weights, L, V, extra-component
//      profiles; the dummy stream; KDXR_KDXTYP 1; UU_KDXRC1 2 (the composite flash code); on the
//      Newton path the stage-feed matrix, stage totals, generation estimate (REALV section at
//      KDXR_RDINDX 27), KDXR_RD3X2 15 and the reaction variables (KDXR_RDREAC 29).
// Status: word 7 of UU_KDXRC1: 0; kFeedFlashFailed/kMissingInput after a failed composite
//      flash, a section's reactive flash status (the routine goes on); kVolatilityBypass or its
//      Warning twin, kCondensibilityBypass or its Warning twin (bypass); kNotBuilt when the
//      records place no reaction arrays.
// Kept state: none; every scalar lives for one call.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/intv_words.h"
#include "core/realv_words.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "src/records/words.h"
#include "src/shared/store.h"
#include "engine/du/du.h"
#include "engine/flash/entries.h"
#include "engine/flash/records.h"
#include "engine/numerics/numerics.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/ppstub/records.h"
#include "engine/rxn/rxn.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/weights.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"

namespace kdx {

namespace {

// Composite temperatures outside this range are no start for a column.
constexpr Real kTLow = 150.0, kTHigh = 1000.0;

Int& status() { return UU_KDXRC1.i(uurc1::STATUS); }

struct Ctx {
  const Init3xArgs& a;
  Int n, nc;
  Real miss, floor, pbar = 0, hfeed = 0, ftot = 0;
  bool tknown = false, xyknown = false, split_est = false, allknown = false;
  Int phase = 3, print = 0, msg = 2;
  Int split_taken = 0;  // liquid-split values taken from the estimates
  std::vector<bool> split_at;  // per stage: its split taken from them
  bool two_liquids = false;  // the composite flash found a binary's vapour beside two liquids
  std::vector<Real> xo1, xo2;  // and those liquids
  std::vector<Real> xdec;      // the composite liquid kept for the decanter stages (empty: none)
  std::vector<Real> xcomp;     // the composite liquid of two liquids, before the first replaced it
  RVec t, tw, p, f, z, xo, yo;
  RMat x, x1, x2, y;
  std::vector<Real> stream;  // the composite stream when the block has no dummy stream
  bool reacted = false;      // the reactive composite flash ran
  std::vector<Real> d;       // its composition change per reactive stage, NC
  std::vector<Real> dsolid;  // the crystals of each solid per reactive stage, NSOLID
  std::vector<Real> extents;  // its extents per mole of feed, by reaction row
  Real fshare = 0;            // the composite feed per reactive stage (0: no reactive stage)
  explicit Ctx(const Init3xArgs& args) : a(args) {}
};

// The stream vector of the composite flashes: the block's dummy stream, else a local one.
Real* composite_stream(Ctx& c) {
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  if (KDXR_RDSDUM.i(1) >= 1) return &plex(KDXR_RDSDUM.i(1)).r;
  c.stream.assign(static_cast<size_t>(ncomp + 11), 0.0);
  return c.stream.data();
}

// Fills the composite stream with the column components' flows (or fractions) v and total tot;
// its molecular weight is that of the composition z (the composite feed's when absent).
Real* fill_stream(Ctx& c, const Real* v, Real tot, Real hmass, const Real* z = nullptr) {
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  Real* s = composite_stream(c);
  for (Int k = 0; k < ncomp; ++k) s[k] = 0.0;
  for (Int k = ncomp + 1; k < ncomp + 9; ++k) s[k] = c.miss;
  for (Int i = 1; i <= c.nc; ++i) s[c.a.complist[i - 1] - 1] = v[i - 1];
  s[ncomp] = tot;
  s[ncomp + 3] = hmass;
  s[ncomp + 8] = PPUTL_AVEMW(&c.nc, c.a.complist, z ? z : c.z.data());
  return s;
}

// One flash of the stream s: kind 1 (P, duty), 2 (T, P) or 3 (P, VF), phases by the phase code.
// T in and out.
Int flash_stream(Ctx& c, Real* s, Int kind, Int phase, Real spec1, Real spec2, Real& T) {
  const Int nsub = 1, pos = 1, type = 1, one = 0, maxit = UU_KDXRC2.i(uurc2::MAXFL);
  const Real tol = UU_KDXRC7.r(15);
  Int st = 0;
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  FLSH_FLASH(s, &nsub, &pos, &type, c.a.propopt, &kind, &phase, &one, &maxit, &tol, &spec1, &spec2, &T, &c.print,
             &UU_KDXRC1.i(uurc1::PLEVEL), nullptr, nullptr, nullptr, nullptr, &st);
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  return st;
}

// One flash of the composite stream.
Int flash(Ctx& c, Real hmass, Int kind, Real spec1, Real spec2, Real& T) {
  return flash_stream(c, fill_stream(c, c.f.data(), c.ftot, hmass), kind, c.phase, spec1, spec2, T);
}

// The status a start flash leaves: kMissingInput when the flash library reports its severe
// failure, kFeedFlashFailed for another failure, else 0. The run goes on either way.
void flash_status(Int st) {
  const Int three = 3, zero = 0;
  if (FLSH_FLSTAT(&three, &st) == 1) {
    status() = kMissingInput;
  } else {
    const Int answer = FLSH_FLSTAT(&zero, &st);
    status() = answer != 0 && answer != 3 ? kFeedFlashFailed : 0;
  }
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
}

// Position of component number id in the last flash's component list (0 when absent).
Int flash_position(Int id) {
  const Int iarea = DMS_STWKWK.i(stwk::IAREA), n = DMS_STWKWK.i(stwk::NLIST), pc = SHS_STWORK.i(flash::stwork::COMPS);
  for (Int k = 1; k <= n; ++k)
    if (plex(iarea + pc + k - 2).i == id) return k;
  return 0;
}
Real flash_list(int word, Int k) { return plex(DMS_STWKWK.i(stwk::RAREA) + SHS_STWORK.i(word) + k - 2).r; }
Real flash_k(Int k) {
  return plex(DMS_STWKWK.i(stwk::RAREA) + SHS_STWORK.i(flash::stwork::REALWORK) + SHS_STWORK.i(flash::stwork::KOFFSET) + k -
                   2)
      .r;
}

// Step 1.
void start_step(Ctx& c) {
  KDXR_KDXTYP.i(1) = UU_KDXRC2.i(uurc2::IINIT) == uurc2::AZEOTROPIC ? 1 : 2;
  const RVec h(const_cast<Real*>(c.a.fh), c.n);
  c.hfeed = 0.0;
  for (Int j = 1; j <= c.n; ++j) c.hfeed += h(j);
  c.pbar = 0.5 * (c.p(std::min<Int>(2, c.n)) + c.p(c.n));
  const Int level = UU_KDXRC1.i(uurc1::LEVEL);
  c.print = std::min(level, std::max<Int>(level - 2, 3));
  c.msg = UU_DYNEXT.on(6) ? 3 : 2;
  c.ftot = 0.0;
  for (Int i = 1; i <= c.nc; ++i) c.ftot += c.f(i);
}

bool test_off(const Ctx& c, bool volatility) {
  const RVec& rv = c.a.realv;
  const Real tt = rv(volatility ? realv::VOLTEST_T : realv::CONTEST_T);
  const Real limit = rv(volatility ? realv::VCKVOL : realv::VCKCON);
  return !dms::below_marker(tt, c.miss) || limit > 1.0 || (c.a.intv(intv::CONDENSER_CODE) == 0 && c.a.intv(intv::REBOILER_CODE) == 0);
}

// Step 3.
void composite_step(Ctx& c) {
  c.phase = UU_KDXC12.on(4) ? 22 : UU_KDXC12.on(uufw::FWON) ? 12 : KDXR_RDELEC.on(1) ? 2 : 3;
  for (Int i = 1; i <= c.nc; ++i) c.z(i) = c.ftot != 0.0 ? c.f(i) / c.ftot : 0.0;
  ZMTH_NORM1(&c.nc, c.z.data());
}

Real composite_hmass(const Ctx& c) {
  const Real mw = PPUTL_AVEMW(&c.nc, c.a.complist, c.z.data());
  return c.ftot > 0.0 && mw > 0.0 ? c.hfeed / (c.ftot * mw) : 0.0;
}

// Step 4: one bypass test; false when the feed fails it (status set).
bool bypass_test(Ctx& c, bool volatility) {
  const RVec& rv = c.a.realv;
  const Real tt = rv(volatility ? realv::VOLTEST_T : realv::CONTEST_T);
  const Real limit = rv(volatility ? realv::VCKVOL : realv::VCKCON);
  Real T = tt;
  flash(c, composite_hmass(c), 2, tt, c.pbar, T);
  const Real vf = DMS_STWKWK.r(stwk::VF);
  const bool fails = volatility ? vf < limit : vf > limit;
  if (!fails) return true;
  const std::vector<std::string> lines = {
      "      Composite feed flash at T =" + fmt::F(tt, 8, 3) + ", P =" + fmt::ES(c.pbar, 13, 6) + " yield",
      "      VFrac =" + fmt::F(vf, 9, 6) + (volatility ? " which is less than VCKVOL =" : " which is more than VCKCON =") +
          fmt::F(limit, 9, 6) + ".",
      std::string("      Distillation calculation will be bypassed due to ") +
          (volatility ? "volatility test." : "condensibility test.")};
  const Int level = UU_KDXRC1.i(uurc1::LEVEL);
  if (!message(name8("INIT3X"), c.msg, volatility ? 1 : 2, level, lines) && level >= 4) {
    history("");
    for (const auto& l : lines) history(l);
  }
  // A warning (severity 3) takes the warning twin, one code below the error.
  status() = (volatility ? kVolatilityBypass : kCondensibilityBypass) + 2 - c.msg;
  return false;
}

// Molar amount of the first specification: the rate itself in mole basis, else whole components
// taken in order (lightest first for a distillate, heaviest first for bottoms) until it is reached.
Real specified_moles(const Ctx& c) {
  const Init3xArgs& a = c.a;
  if (a.basis <= 1) return a.spec;
  std::vector<Real> keys(static_cast<size_t>(c.nc));
  std::vector<Int> order(static_cast<size_t>(c.nc)), work(static_cast<size_t>(c.nc));
  for (Int i = 1; i <= c.nc; ++i) keys[i - 1] = a.kind == 2 ? -CMPMW(a.complist[i - 1]) : CMPMW(a.complist[i - 1]);
  DU_CORDER(&c.nc, keys.data(), order.data(), work.data());
  Real sum = 0.0, n = 0.0;
  for (Int k = 0; k < c.nc; ++k) {
    const Int i = order[static_cast<size_t>(k)];
    const Int id = a.complist[i - 1];
    const Real g = a.basis == 2 ? CMPMW(id) : a.basis == 3 ? CMPVLS(id) : 1.0;
    if (sum + g * c.f(i) >= a.spec && g > 0.0) return n + (a.spec - sum) / g;
    n += c.f(i);
    sum += g * c.f(i);
  }
  return n;
}

// Step 5: the composite flash.
void composite_flash_step(Ctx& c) {
  Real T = c.miss;
  Int kind = 3;
  Real s1 = c.pbar, s2 = 0.5;
  if (c.tknown) {
    kind = 2;
    const Real tb = c.t(c.n);
    T = KDXR_RD3X2.r(2) > c.floor ? 0.5 * (c.t(std::min<Int>(2, c.n)) + tb) : 0.5 * (c.t(1) + tb);
    if (UU_KDXC12.on(uufw::FWON) && DMS_STWKWK.r(stwk::L1FRAC) < 0.01) T = c.t(1);
    s1 = T;
    s2 = c.pbar;
  } else if (c.a.kind == 3 || c.a.kind == 4) {
    kind = 1;
    s2 = 0.0;
    const RVec q(const_cast<Real*>(c.a.q), c.n);
    for (Int j = 1; j <= c.n; ++j) s2 += q(j);
  } else {
    const Real nmol = std::min(specified_moles(c), c.ftot);
    const Real share = c.ftot > 0.0 ? nmol / c.ftot : 0.0;
    s2 = c.a.kind == 1 ? 1.0 - share : share;
  }
  UU_KDXRC1.i(uurc1::PAIR) = kind;
  flash_status(flash(c, composite_hmass(c), kind, s1, s2, T));
}

// Step 6: light and heavy components of the composite feed (CHEMICAL only).
void feed_type_step(Ctx& c) {
  if (UU_KDXRC2.i(uurc2::IINIT) != uurc2::CHEMICAL) return;
  if (c.nc < 1) {
    KDXR_KDXTYP.i(1) = 1;
    return;
  }
  Int light = 0, heavy = 0;
  for (Int i = 1; i <= c.nc; ++i) {
    const Int k = flash_position(c.a.complist[i - 1]);
    const Real K = k > 0 ? flash_list(flash::stwork::VAPOUR, k) /
                               std::max(flash_list(flash::stwork::LIQUID, k), 1e-35)
                         : 0.0;
    light += K > 100.0 ? 1 : 0;
    heavy += K < 0.01 ? 1 : 0;
  }
  KDXR_KDXTYP.i(1) = light == 0 ? 1 : heavy == 0 ? 3 : 2;
}

// Steps 7 and 8: the composite phases; with free water and no first liquid beside the water,
// a liquid of 99 % water carrying the rest in proportion to y/K.
void composite_phase_step(Ctx& c) {
  for (Int i = 1; i <= c.nc; ++i) {
    const Int k = flash_position(c.a.complist[i - 1]);
    if (k == 0) continue;
    c.xo(i) = flash_list(flash::stwork::LIQUID, k);
    c.yo(i) = flash_list(flash::stwork::VAPOUR, k);
  }
  // Vapour beside two liquids of a binary: by the phase rule the pressure alone fixes that state.
  const Real share = DMS_STWKWK.r(stwk::L1FRAC), vf = DMS_STWKWK.r(stwk::VF);
  Int present = 0;
  for (Int i = 1; i <= c.nc; ++i) present += c.f(i) > 0.0 ? 1 : 0;
  c.two_liquids = present == 2 && vf > 0.0 && vf < 1.0 && share > 0.0 && share < 1.0;
  if (c.two_liquids) {
    c.xo1.assign(size_t(c.nc), 0.0);
    c.xo2.assign(size_t(c.nc), 0.0);
    for (Int i = 1; i <= c.nc; ++i) {
      const Int k = flash_position(c.a.complist[i - 1]);
      if (k == 0) continue;
      c.xo1[size_t(i - 1)] = flash_list(flash::stwork::LIQUID1, k);
      c.xo2[size_t(i - 1)] = flash_list(flash::stwork::LIQUID2, k);
    }
  }
  const Int w = UU_KDXC13.i(uufw::WATER);
  if (!UU_KDXC12.on(uufw::FWON) || DMS_STWKWK.r(stwk::L1FRAC) != 0.0 || w < 1 || w > c.nc) return;
  Real s = 0.0;
  for (Int i = 1; i <= c.nc; ++i) {
    if (i == w) continue;
    const Int k = flash_position(c.a.complist[i - 1]);
    if (k == 0) continue;
    const Real K = flash_k(k);
    c.xo(i) = K > 0.0 ? c.yo(i) / K : 0.0;
    s += c.xo(i);
  }
  for (Int i = 1; i <= c.nc; ++i)
    if (i != w) c.xo(i) = s > 0.0 ? c.xo(i) * 0.01 / s : 0.0;
  c.xo(w) = 0.99;
}

// Step 9: second-liquid fractions from the liquid-split estimates.
void split_estimate_step(Ctx& c) {
  const IVec& iv = c.a.intv;
  const Int ne = iv(220), imiss = DMS_GLOBAL.i(dmsw::IMISS);
  RVec b1(c.a.b1, c.n), b2(c.a.b2, c.n);
  c.split_at.assign(static_cast<size_t>(c.n) + 1, false);
  if (dms::position_given(ne, imiss)) {
    // Entry e of a list at the position INTV word w holds; missing where there is no list.
    auto ient = [&](Int w, Int e) { return iv(w) >= 1 && iv(w) + e - 1 <= iv.size() ? iv(iv(w) + e - 1) : imiss; };
    auto rent = [&](Int w, Int e) {
      return iv(w) >= 1 && iv(w) + e - 1 <= c.a.realv.size() ? c.a.realv(iv(w) + e - 1) : c.miss;
    };
    for (Int e = 1; e <= ne; ++e) {
      const Int a = ient(216, e), b = ient(217, e);
      const Real va = rent(218, e);
      Real vb = rent(219, e);
      if (a < 1 || a > c.n || !dms::below_marker(va, c.miss) || !c.split_est) continue;
      b2(a) = va;
      b1(a) = 1.0 - va;
      c.split_at[size_t(a)] = true;
      ++c.split_taken;
      if (dms::is_marker(b, imiss) || b <= a) continue;
      if (!dms::below_marker(vb, c.miss)) vb = va;
      for (Int k = 1; k <= b - a && a + k <= c.n; ++k) {
        b2(a + k) = va + static_cast<Real>(k) * (vb - va) / static_cast<Real>(b - a);
        b1(a + k) = 1.0 - b2(a + k);
        c.split_at[size_t(a + k)] = true;
      }
    }
  } else if (ne == 0 && UU_KDXC12.on(4)) {
    b1(1) = 0.9;
    b2(1) = 0.1;
  }
}

// Step 10: key components of the second liquid: water with free water, else the L2-COMPS list.
void key_step(Ctx& c) {
  IVec key(c.a.key, c.nc);
  const Int w = UU_KDXC13.i(uufw::WATER);
  if (UU_KDXC12.on(uufw::FWON) || UU_KDXC12.on(4)) {
    if (w >= 1 && w <= c.nc) key(w) = -1;
    return;
  }
  const Int nk = c.a.intv(48);
  if (!dms::given(nk) || nk <= 0) return;
  IVec list = c.a.intv.sub(c.a.intv(49), nk);
  for (Int i = 1; i <= c.nc; ++i)
    for (Int k = 1; k <= nk; ++k)
      if (list(k) == c.a.complist[i - 1]) key(i) = -1;
}

// A binary composite feed that boils as two liquids boils at one temperature whatever vapour
// fraction is asked (a heteroazeotrope), and its liquid holds the two in the proportion that
// fraction happens to leave. Every stage given that liquid would start with both liquids in it,
// the stages that carry one liquid too, and the decanter's split of the condensate with them;
// from there the inner loop of the three-phase method drives the lower stages far below any
// boiling point. The stages start instead from the first liquid, the one poorer in the second
// liquid's key components: saturated in them, it splits where the column's balances bring more.
// Where that liquid is the lesser part of the composite liquid (a water stripper whose decanter
// draws the organic layer and returns the water), a decanter stage given it alone would start
// with one liquid and, drawing it whole, no reflux; the decanter stages keep the composite
// liquid then, so that their condensate splits from the start.
void two_liquid_start_step(Ctx& c) {
  if (!c.two_liquids) return;
  Real key1 = 0.0, key2 = 0.0;
  for (Int i = 1; i <= c.nc; ++i)
    if (on(c.a.key[i - 1])) key1 += c.xo1[size_t(i - 1)], key2 += c.xo2[size_t(i - 1)];
  c.xcomp.assign(size_t(c.nc), 0.0);
  for (Int i = 1; i <= c.nc; ++i) c.xcomp[size_t(i - 1)] = c.xo(i);
  const bool first_is_1 = key1 <= key2;
  const std::vector<Real>& first = first_is_1 ? c.xo1 : c.xo2;
  const Real share1 = DMS_STWKWK.r(stwk::L1FRAC), first_share = first_is_1 ? share1 : 1.0 - share1;
  if (first_share < 0.5) {
    c.xdec.assign(size_t(c.nc), 0.0);
    for (Int i = 1; i <= c.nc; ++i) c.xdec[size_t(i - 1)] = c.xo(i);
  }
  for (Int i = 1; i <= c.nc; ++i) c.xo(i) = first[size_t(i - 1)];
}

// Whether stage j carries a decanter (the sorted stage list at INTV 50, INTV 64 of them).

// A total condenser's decanter that returns none of the first liquid, in a column that starts
// from one liquid (a water stripper fed below the solubility of its organic), starts from the
// composite vapour instead: the condensate, which splits. From the stripper's own liquid, taken
// as its first liquid, the decanter drew it whole and gave no reflux.
bool draws_first_liquid_whole(const Ctx& c) {
  const IVec& iv = c.a.intv;
  const Int nd = iv(64), at = iv(50), spec = iv(57);
  if (!dms::given_position(nd) || at < 1 || spec < 1) return false;
  for (Int d = 1; d <= nd && at + d - 1 <= iv.size() && spec + d - 1 <= c.a.realv.size(); ++d)
    if (iv(at + d - 1) == 1) return c.a.realv(spec + d - 1) < c.floor;
  return false;
}
bool decanter_stage(const Ctx& c, Int j) {
  const IVec& iv = c.a.intv;
  const Int nd = iv(64), at = iv(50);
  if (!dms::given_position(nd) || at < 1) return false;
  for (Int d = 1; d <= nd && at + d - 1 <= iv.size(); ++d)
    if (iv(at + d - 1) == j) return true;
  return false;
}

// Step 11: temperature and composition profiles from the composite state.
void profile_step(Ctx& c) {
  const Real tc = std::clamp(DMS_STWKWK.r(stwk::T), kTLow, kTHigh);
  *c.a.tcomp = tc;
  for (Int j = 1; j <= c.n; ++j) {
    if (!c.tknown) c.t(j) = tc;
    c.tw(j) = c.t(j);
    if (c.xyknown) continue;
    const bool composite = !c.xdec.empty() && decanter_stage(c, j);
    const bool condensate =
        c.xdec.empty() && !c.two_liquids && j == 1 && KDXR_RD3X2.r(1) < c.floor && draws_first_liquid_whole(c);
    for (Int i = 1; i <= c.nc; ++i) {
      c.x(i, j) = composite ? c.xdec[size_t(i - 1)] : condensate ? c.yo(i) : c.xo(i);
      c.y(i, j) = c.yo(i);
    }
    // A stage outside every range with a split keeps the composite liquid: its fractions are
    // none of the estimates' (nil in the work area), and would start it with no liquid at all.
    if (c.split_taken < 1 || !c.split_at[size_t(j)]) continue;
    const Real b1 = c.a.b1[j - 1], b2 = c.a.b2[j - 1];
    for (Int i = 1; i <= c.nc; ++i) c.x(i, j) = b1 * c.x1(i, j) + b2 * c.x2(i, j);
  }
}

// Step 12: the given top temperature and the extra components carried down the column.
void extra_component_step(Ctx& c) {
  const Init3xArgs& a = c.a;
  if (a.fresh && dms::below_marker(KDXR_RDRMOL.r(10), c.miss)) {
    c.t(1) = KDXR_RDRMOL.r(10);
    c.tw(1) = c.t(1);
  }
  const Int len = KDXR_RDNSLD.i(words::NGROUPD);
  if (a.nsolid == 0) {
    if (a.e)
      for (Int k = 0; k < a.erows * len; ++k) a.e[k] = 0.0;
    return;
  }
  if (!a.fresh || !a.e || !a.wrow || !a.c) return;
  const Int ns = a.nsolid, nseg = len - 1, nr = UU_RDREA2.i(8);
  auto keycount = [&](Int comp) {
    Int n = 0;
    for (Int r = 0; a.rxkeys && r < nr; ++r) n += a.rxkeys[r] == comp ? 1 : 0;
    return n;
  };
  Int col = 0;
  for (Int j = 1; j <= c.n; ++j) {
    Real* w = a.wrow + (j - 1) * ns;
    for (Int m = 1; m <= ns; ++m) {
      if (j == 1) w[m - 1] = keycount(c.nc + m) > 0 ? 0.001 * a.ftot : 0.0;
      else w[m - 1] = a.wrow[(j - 2) * ns + m - 1];
    }
    if (a.nofeed && !on(a.nofeed[j - 1]) && a.feedcols) {
      const Real* fc = a.feedcols + col * a.nctot;
      ++col;
      for (Int m = 1; m <= ns; ++m) w[m - 1] += fc[c.nc + m - 1] * std::pow(0.5, static_cast<Real>(keycount(c.nc + m)));
    }
    Real* e = a.e + (j - 1) * len;
    Real* cc = a.c + (j - 1) * ns;
    e[nseg] = 0.0;
    Int at = 0;
    for (Int s = 1; s <= nseg; ++s) {
      const Int n = a.intv(KDXR_RDINDX.i(44) + s - 1);
      Real sum = 0.0;
      for (Int k = 0; k < n && at + k < ns; ++k) {
        sum += w[at + k];
        cc[at + k] = w[at + k];
      }
      Int cnt = std::min(n, ns - at);
      if (cnt > 0 && sum > 0.0) ZMTH_NORM1(&cnt, cc + at);
      e[s - 1] = sum;
      e[nseg] += sum;
      at += n;
    }
  }
}

// Step 13: component weights by the basis of word 6 of UU_KDXRC2.
void weight_step(Ctx& c) {
  RVec w(c.a.w, c.nc);
  const Int basis = UU_KDXRC2.i(uurc2::WBASIS);
  if (basis == 0 || basis == 1) {
    for (Int i = 1; i <= c.nc; ++i) w(i) = basis == 0 ? 1.0 : CMPMW(c.a.complist[i - 1]);
    return;
  }
  Real T = *c.a.tcomp;
  const Int m = c.n / 2 + 1;
  if (c.tknown) {
    T = c.t(m);
    *c.a.tcomp = T;
  }
  if (c.xyknown)
    for (Int i = 1; i <= c.nc; ++i) {
      c.xo(i) = c.x(i, m);
      c.yo(i) = c.y(i, m);
    }
  energy_weights(T, c.pbar, c.nc, c.a.complist, c.a.propopt, c.xo.data(), c.yo.data(), w.data());
}

// The reaction arrays of the set-up, as the work records place them (null where they place none).
struct Reactions {
  Int nsets = 0, nrow = 0, nkc = 0;
  const Int *counts = nullptr, *firsts = nullptr, *section = nullptr, *codes = nullptr, *keys = nullptr;
  const Int* convkey = nullptr;
  const Real *nu = nullptr, *link = nullptr, *convcoef = nullptr;  // nu: NC a row
  Real* vars = nullptr;  // the Newton system's reaction variables, stage after stage
  Int nvars = 0;
  Int na(Int s) const { return counts[7 * (s - 1)]; }
  Int nb(Int s) const { return counts[7 * (s - 1) + 1]; }
};

Reactions reaction_arrays(const Ctx& c) {
  Reactions r;
  r.nsets = UU_RDREA2.i(3), r.nrow = UU_RDREA2.i(8);
  if (r.nsets <= 0 || r.nrow <= 0) return r;
  Int* iw = reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1));
  Real* rw = reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1));
  const auto ii = [&](Int off) -> const Int* { return off >= 1 ? iw + off - 1 : nullptr; };
  const auto ri = [&](Int off) -> Real* { return off >= 1 ? rw + off - 1 : nullptr; };
  r.counts = ii(KDXR_RDREAC.i(rdreac::SET_COUNTS)), r.firsts = ii(KDXR_RDREAC.i(rdreac::SET_FIRST)),
  r.section = ii(KDXR_RDREAC.i(rdreac::STAGE_SET));
  r.codes = ii(KDXR_RDREAC.i(rdreac::RX_TYPE)), r.nu = ri(KDXR_RDREAC.i(rdreac::STOICH)),
  r.vars = ri(KDXR_RDREAC.i(rdreac::EXTENTS));
  r.link = ri(KDXR_RDREAC.i(rdreac::KEQ_COEF)), r.convkey = ii(KDXR_RDWRK2.i(rdwrk2::CONV_KEY)),
  r.convcoef = ri(KDXR_RDWRK2.i(rdwrk2::CONV_COEF));
  r.keys = c.a.rxkeys;
  Int nl1 = 0, nl2 = 0;
  PPSTUB_CHMINF_NLNK(&nl1, &nl2);
  r.nkc = std::max(nl1, nl2);
  for (Int j = 1; r.counts && r.section && j <= c.n; ++j)
    if (const Int s = r.section[j - 1]; s > 0 && s <= r.nsets) r.nvars += r.na(s) + r.nb(s);
  return r;
}

Int reactive_stages(const Ctx& c, const Reactions& r) {
  Int rp = 0;
  for (Int j = 1; r.section && j <= c.n; ++j) rp += r.section[j - 1] != 0 ? 1 : 0;
  return rp;
}

// Whether some reaction section holds equilibrium reactions.
bool has_equilibrium() {
  const Int nsets = UU_RDREA2.i(3), at = KDXR_RDREAC.i(rdreac::SET_COUNTS);
  if (nsets <= 0 || at < 1) return false;
  const Int* counts = reinterpret_cast<const Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1)) + at - 1;
  for (Int s = 1; s <= nsets; ++s)
    if (counts[7 * (s - 1)] != 0) return true;
  return false;
}

// The crystals section s's reactive flash dropped, per mole of its feed, onto each solid's entry
// of c.dsolid: a salt's extent runs in its row's direction, so the crystals are minus the extent
// where the ions' coefficients are positive; the solid's place on the column list is at
// KDXR_RDWRK2 word 15 (NC + k).
void crystals_of_section(Ctx& c, const Reactions& rx, Int s) {
  const Int nsolid = std::max<Int>(c.a.nctot - c.nc, 0), at = KDXR_RDWRK2.i(rdwrk2::RX_SOLID);
  c.dsolid.resize(size_t(nsolid), 0.0);
  if (nsolid < 1 || at < 1 || c.extents.empty()) return;
  const Int* solid = reinterpret_cast<const Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1)) + at - 1;
  for (Int m = 0; m < rx.nb(s); ++m) {
    const Int row = rx.firsts[7 * (s - 1) + 1] + m;
    if (row < 1 || row > rx.nrow) continue;
    const Int k = solid[row - 1] - c.nc;
    if (k < 1 || k > nsolid) continue;
    Real sum = 0.0;
    for (Int i = 1; i <= c.nc; ++i) sum += rx.nu[(row - 1) * c.nc + i - 1];
    c.dsolid[size_t(k - 1)] += (sum < 0.0 ? 1.0 : -1.0) * c.extents[size_t(row - 1)];
  }
}

// Step 6 with reactions: every reaction section reacts one mole of the composite feed and flashes
// it (the reaction library's reactive flash); the composite feed takes on the sections' net
// production per reactive stage. A section's salts precipitate in its flash where its liquid
// would pass their solubility products: their ions leave the fluid and the crystals become the
// start's generation of their solids (the solve's saturation rows then decide where crystals
// stay). With electrolytes the composite phases are the sections' weighted phases; without, the
// corrected feed is flashed again. False when the records place no reaction arrays (status set).
bool reactive_flash_step(Ctx& c) {
  const Init3xArgs& a = c.a;
  const Reactions rx = reaction_arrays(c);
  if (!rx.counts || !rx.firsts || !rx.section || !rx.nu || !rx.codes) {
    status() = not_built("INIT3X", "REACTIVE COMPOSITE FLASH WITHOUT THE COLUMN'S REACTION ARRAYS");
    return false;
  }
  const Int nc = c.nc;
  const bool elec = KDXR_RDELEC.on(1);
  // 1: settings; a record word nobody filled holds 0, so only a fraction above 0 counts as given.
  const Real given = UU_KDXRC7.r(44);
  Real vf0 = given > 0.0 && given <= 1.0 ? given : std::clamp(DMS_STWKWK.r(stwk::VF), 0.05, 0.999);
  Real kin[6] = {};
  {
    Int* iw = reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1));
    Real* rw = reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1));
    const auto ia = [&](int w) -> const Int* { return KDXR_RDREAC.i(w) >= 1 ? iw + KDXR_RDREAC.i(w) - 1 : nullptr; };
    const auto ra = [&](int w) -> const Real* { return KDXR_RDREAC.i(w) >= 1 ? rw + KDXR_RDREAC.i(w) - 1 : nullptr; };
    DU_KINPAR(&c.n, &UU_RDREA2.i(5), &UU_RDREA2.i(6), ia(rdreac::HBASV), ra(rdreac::HUPV), ra(rdreac::TAUV),
              ia(rdreac::HBASL), ra(rdreac::HUPL), ra(rdreac::TAUL), kin);
    if (c.ftot > 0.0) kin[1] /= c.ftot, kin[4] /= c.ftot;
  }
  const Int maxit = 15, fmaxit = UU_KDXRC2.i(uurc2::MAXFL), code = 3;
  const Real tol = 1e-5, ftol = std::max(UU_KDXRC7.r(15), 1e-5), limit = 1e20;
  // 2: the sums start empty.
  for (Int i = 1; i <= nc; ++i) c.xo(i) = c.yo(i) = 0.0;
  c.d.assign(size_t(nc), 0.0);
  c.dsolid.assign(size_t(std::max<Int>(a.nctot - nc, 0)), 0.0);
  c.extents.assign(size_t(rx.nrow), 0.0);
  // 3: the reduced type codes the reactive flash reads.
  std::vector<Int> codes(size_t(rx.nrow));
  for (Int m = 1; m <= rx.nrow; ++m) {
    Int v = rx.codes[m - 1];
    v = v >= 30 ? v - 30 : (v >= 20 ? v - 20 : v);
    codes[size_t(m - 1)] = v == 17 ? 20 : v;
  }
  // 4: the temperature bracket.
  Real bracket[2];
  start_flash_bracket(a.test, c.n, [&c](Int j) { return c.t(j); }, c.miss, bracket);
  // 5: one reactive flash a section.
  const Int ielec = elec ? 1 : 0;
  const size_t ncs = static_cast<size_t>(nc);
  std::vector<Real> xs(ncs), ys(ncs), alpha(ncs), ws(ncs);
  for (Int s = 1; s <= rx.nsets; ++s) {
    const Int* k7 = rx.counts + 7 * (s - 1);
    const Int cnt[6] = {k7[0], k7[1], k7[2], k7[3], k7[6], k7[0] + k7[1] + k7[2] + k7[3] + k7[6]};
    Real T = c.miss, vf = vf0, w = 0.0, result[8] = {};
    Int st = 0;
    RXN_VFLASH(cnt, rx.firsts + 7 * (s - 1), &c.nc, a.complist, a.propopt, rx.nu, codes.data(), rx.link, &rx.nkc,
               rx.convkey, rx.convcoef, kin, c.z.data(), &T, &c.pbar, &vf, &code, &c.print, bracket, &maxit, &tol,
               &ftol, &fmaxit, &limit, &ielec, xs.data(), ys.data(), alpha.data(), ws.data(), &w, c.extents.data(),
               result, &st);
    if (st < 0) status() = st;
    // 5.1: the section's reacting components are not left at zero in its liquid.
    const Int kinds[5] = {0, 1, 2, 3, 6};
    for (Int k : kinds)
      for (Int m = 0; m < k7[k]; ++m) {
        const Int row = rx.firsts[7 * (s - 1) + k] + m;
        if (row < 1 || row > rx.nrow) continue;
        for (Int i = 1; i <= nc; ++i)
          if (std::fabs(rx.nu[(row - 1) * nc + i - 1]) >= c.floor)
            xs[size_t(i - 1)] = std::max(xs[size_t(i - 1)], c.floor);
      }
    for (Int i = 1; i <= nc; ++i) {
      if (elec) c.xo(i) += w * xs[size_t(i - 1)], c.yo(i) += w * ys[size_t(i - 1)];
      c.d[size_t(i - 1)] += w * ws[size_t(i - 1)] - c.z(i);
    }
    crystals_of_section(c, rx, s);
  }
  // 6: the net production per reactive stage, onto the composite feed.
  const Int rp = reactive_stages(c, rx);
  if (rp > 0) {
    c.fshare = c.ftot / Real(rp);
    Real total = 0.0;
    for (Int i = 1; i <= nc; ++i) {
      c.d[size_t(i - 1)] *= c.fshare / Real(rx.nsets);
      c.f(i) += Real(rp) * c.d[size_t(i - 1)];
      total += c.f(i);
    }
    for (Real& v : c.dsolid) v *= c.fshare / Real(rx.nsets);
    c.ftot = total;
    for (Int i = 1; i <= nc; ++i) c.z(i) = total != 0.0 ? c.f(i) / total : 0.0;
  }
  c.reacted = true;
  // 7, 8: the composite phases.
  if (elec) {
    ZMTH_NORM1(&c.nc, c.xo.data());
    ZMTH_NORM1(&c.nc, c.yo.data());
  } else {
    composite_flash_step(c);
    composite_phase_step(c);
  }
  return true;
}

// Step 14: the stage-feed matrix and stage totals the Newton systems start from, rebuilt from the
// feeds with a start estimate of the reactions' generation (the reactive flash's change and a
// quarter of each key component's share of a stage), backed off while a total is not positive;
// the column's total feed; the start values of the stages' reaction variables.
void newton_start_step(Ctx& c) {
  const Init3xArgs& a = c.a;
  const Reactions rx = reaction_arrays(c);
  const Int nodes = std::max<Int>(TPSR_RD3X1.i(rd3x1::NENTRY), c.n), nct = std::max<Int>(a.nctot, c.nc);
  RMat gen = KDXR_RDINDX.i(rdindx::GENERATION) >= 1 && KDXR_RDINDX.i(rdindx::GENERATION) - 1 + nct * nodes <= a.realv.size()
                 ? RMat(&a.realv(KDXR_RDINDX.i(rdindx::GENERATION)), nct, nodes)
                 : RMat();
  const bool rebuild = a.fresh, reacting = rx.nrow >= 1 && !c.allknown && rx.section && rx.nu;
  std::vector<Real> f(size_t(nct), 0.0);
  Real g = 1.0, total = 0.0;
  // A generation estimate that keeps a component negative whatever g (the key terms do not shrink
  // with it) keeps the last matrix after a bounded number of back-offs.
  for (int round = 0; round < 8; ++round) {
    if (rebuild) {
      // 11: the composite feed from the feeds.
      std::fill(f.begin(), f.end(), 0.0);
      for (Int col = 0; a.feedcols && col < KDXR_KDXC32.i(4); ++col)
        for (Int i = 1; i <= nct; ++i) f[size_t(i - 1)] += a.feedcols[size_t(col * nct + i - 1)];
      // 12: the generation estimate.
      for (Int j = 1; gen.cols() > 0 && j <= nodes; ++j) {
        for (Int i = 1; i <= nct; ++i) gen(i, j) = 0.0;
        if (!reacting || j > c.n || rx.section[j - 1] == 0) continue;
        for (Int i = 1; i <= c.nc && !c.d.empty(); ++i) gen(i, j) = g * c.d[size_t(i - 1)];
        for (size_t k = 0; k < c.dsolid.size() && c.nc + Int(k) + 1 <= nct; ++k)
          gen(c.nc + Int(k) + 1, j) = g * c.dsolid[k];
        for (Int r = 1; rx.keys && r <= rx.nrow; ++r) {
          const Int kappa = rx.keys[r - 1];
          if (kappa < 1 || kappa > nct) continue;
          const Real e = 0.25 * f[size_t(kappa - 1)] / Real(c.n);
          gen(kappa, j) -= e;
          for (Int i = 1; i <= c.nc; ++i) gen(i, j) += e * rx.nu[(r - 1) * c.nc + i - 1];
        }
      }
    }
    // 13: the stage-feed matrix, the stage totals and the composite feed.
    total = 0.0;
    std::fill(f.begin(), f.end(), 0.0);
    Int col = 0;
    bool negative = false;
    for (Int j = 1; j <= nodes; ++j) {
      const bool fed = j <= c.n && a.nofeed && !on(a.nofeed[j - 1]) && a.feedcols;
      Real sum = 0.0;
      for (Int i = 1; i <= nct; ++i) {
        const Real s = (gen.cols() > 0 ? gen(i, j) : 0.0) + (fed ? a.feedcols[size_t(col * nct + i - 1)] : 0.0);
        if (a.source) a.source[size_t((j - 1) * nct + i - 1)] = s;
        f[size_t(i - 1)] += s;
        sum += s;
      }
      if (fed) ++col;
      if (a.ntot) a.ntot[j - 1] = sum;
      total += sum;
    }
    for (Real v : f) negative = negative || v < 0.0;
    // The composite feed the Newton system balances against is the matrix's.
    for (Int i = 1; a.f && i <= nct; ++i) const_cast<Real*>(a.f)[i - 1] = f[size_t(i - 1)];
    // 14: back off the reactions' share while a total is not positive.
    if (!rebuild || !(total <= 0.0 || negative)) break;
    g *= 0.01;
  }
  KDXR_RD3X2.r(15) = total;
  // 15: the stages' reaction variables.
  if (!reacting || !rx.vars || !rx.counts || !rx.firsts || (c.fshare <= 0.0 && UU_RDREA2.i(17) == 0)) return;
  const bool elec = KDXR_RDELEC.on(1);
  Int at = 0;
  for (Int j = 1; j <= c.n && at < rx.nvars; ++j) {
    const Int s = rx.section[j - 1];
    if (s <= 0 || s > rx.nsets) continue;
    const Int na = rx.na(s), nb = rx.nb(s);
    if (UU_RDREA2.i(17) != 0) {
      for (Int m = 0; m < na; ++m) rx.vars[at + m] = c.ftot * (elec ? 1e-10 : 1e-5);
      const Int k0 = rx.firsts[7 * (s - 1) + 1];
      for (Int m = 0; m < nb && rx.keys; ++m) {
        const Int kappa = k0 + m >= 1 && k0 + m <= rx.nrow ? rx.keys[k0 + m - 1] : 0;
        rx.vars[at + na + m] = kappa >= 1 && kappa <= nct ? 0.25 * f[size_t(kappa - 1)] / Real(c.n) : 0.0;
      }
    } else if (na > 0 && !c.extents.empty()) {
      const Int e0 = rx.firsts[7 * (s - 1)];
      for (Int m = 0; m < na; ++m)
        rx.vars[at + m] = g * c.fshare * (elec ? 0.01 : 1.0) *
                          (e0 + m >= 1 && e0 + m <= rx.nrow ? c.extents[size_t(e0 + m - 1)] : 0.0);
    }
    at += na + nb;
  }
}

// Step 16: total flows from the composite total and the estimates given.
void flow_step(Ctx& c) {
  const Init3xArgs& a = c.a;
  if (!a.fresh || (a.lest && a.vest)) return;
  RVec l(a.l, c.n), v(a.v, c.n);
  const Real F = c.ftot;
  for (Int j = 1; j <= c.n; ++j) {
    if (a.vlest) {
      const Real r = v(j);
      l(j) = F / (r + 1.0);
      v(j) = F - l(j);
    } else if (!a.vest) {
      if (a.lest) {
        v(j) = std::abs(F - l(j));
      } else {
        l(j) = 0.5 * F;
        v(j) = 0.5 * F;
      }
    } else {
      l(j) = std::abs(F - v(j));
    }
  }
}

// The start of a column whose ends come out the other way (a heteroazeotrope overhead) keeps the
// composite flash's temperature on every stage, but not its first liquid alone: on the stages
// that start without the second liquid the first solve's local models hold the water the vapour
// brings up in that one liquid at its frozen volatility, and drive the upper stages some 30 K
// below the heteroazeotrope (a benzene drier from 342 to 309 K) for the next solve to climb back.
// The stages start from the composite liquid, which splits, and the bottom stage from the sharp
// split's bottoms with the vapour of its bubble point, as the stages of the other columns do.
void reversed_ends(Ctx& c, const std::vector<Real>& bott, const std::vector<Real>& yb) {
  if (c.xyknown) return;
  const auto given_split = [&](Int j) { return c.split_taken >= 1 && c.split_at[size_t(j)]; };
  if (!c.xcomp.empty())
    for (Int j = 1; j < c.n; ++j)
      if (!given_split(j))
        for (Int i = 1; i <= c.nc; ++i) c.x(i, j) = c.xcomp[size_t(i - 1)];
  if (given_split(c.n)) return;
  for (Int i = 1; i <= c.nc; ++i) {
    c.x(i, c.n) = bott[size_t(i - 1)];
    c.y(i, c.n) = yb[size_t(i - 1)];
  }
}

// A fresh Newton start without temperature estimates has every stage at the composite flash's
// temperature, which is neither end's: a condenser started there (a stabiliser's 54 K above its
// LPG's bubble point) spreads the solve's first passes over its step limit. The ends start at the
// bubble point of the distillate of a sharp split at the specified rate (its dew point with a
// vapour distillate) and the bubble point of that split's bottoms, the stages between them in
// proportion, and the end stages' liquids are those products. A column whose ends come out the
// other way (a heteroazeotrope overhead) keeps the composite temperatures (reversed_ends).
void end_temperature_step(Ctx& c) {
  const Init3xArgs& a = c.a;
  if (!a.fresh || c.tknown || c.n < 3 || UU_RDREA2.i(8) != 0 || KDXR_RDELEC.on(1)) return;
  if (UU_KDXRC2.i(uurc2::IINIT) == uurc2::CHEMICAL || UU_KDXRC2.i(uurc2::IINIT) == uurc2::AZEOTROPIC) return;
  if (dms::below_marker(KDXR_RDRMOL.r(10), c.miss) || (a.kind != 1 && a.kind != 2)) return;
  // A column that varies its specifications starts as before: a stabiliser whose decanter share
  // is varied against its decanted water found no flows at the straight line's temperatures.
  if (KDXR_KDXC32.i(kdxc32::NVARY) > 0) return;
  Real* s = composite_stream(c);
  const size_t words = size_t(DMS_NCOMP.i(dmsw::NCOMP) + 11);
  const std::vector<Real> kept(s, s + words);
  const bool vapour_top = KDXR_RD3X2.r(1) > c.floor;
  // The products of a sharp split of the composite feed at the specified rate, the most
  // volatile components (by the composite flash's K) to the distillate.
  std::vector<Real> dist(size_t(c.nc)), bott(size_t(c.nc));
  {
    const Real nmol = std::min(specified_moles(c), c.ftot);
    Real left = a.kind == 2 ? nmol : c.ftot - nmol;
    std::vector<Int> order(size_t(c.nc));
    for (Int i = 0; i < c.nc; ++i) order[size_t(i)] = i + 1;
    const auto K = [&](Int i) { return c.xo(i) > 0.0 ? c.yo(i) / c.xo(i) : c.yo(i) > 0.0 ? 1e30 : 0.0; };
    std::stable_sort(order.begin(), order.end(), [&](Int i, Int j) { return K(i) > K(j); });
    for (Int i : order) {
      const Real take = std::clamp(left, 0.0, c.f(i));
      dist[size_t(i - 1)] = take;
      bott[size_t(i - 1)] = c.f(i) - take;
      left -= take;
    }
    Real sd = 0, sb = 0;
    for (Int i = 0; i < c.nc; ++i) sd += dist[size_t(i)], sb += bott[size_t(i)];
    if (sd <= 0.0 || sb <= 0.0) return;
    for (Int i = 0; i < c.nc; ++i) dist[size_t(i)] /= sd, bott[size_t(i)] /= sb;
  }
  Real top = c.t(1), bottom = c.t(c.n);
  const Int st1 = flash_stream(c, fill_stream(c, dist.data(), 1.0, 0.0, dist.data()), 3, c.phase, c.p(1),
                               vapour_top ? 1.0 : 0.0, top);
  const Int st2 = flash_stream(c, fill_stream(c, bott.data(), 1.0, 0.0, bott.data()), 3, c.phase, c.p(c.n), 0.0,
                               bottom);
  // The bottoms' bubble-point vapour, before the composite stream is put back.
  std::vector<Real> yb(size_t(c.nc), 0.0);
  for (Int i = 1; i <= c.nc; ++i) {
    const Int k = flash_position(c.a.complist[i - 1]);
    if (k != 0) yb[size_t(i - 1)] = flash_list(flash::stwork::VAPOUR, k);
  }
  std::copy(kept.begin(), kept.end(), s);
  const Int three = 3, zero = 0;
  const auto bad = [&](Int st) {
    const Int answer = FLSH_FLSTAT(&zero, &st);
    return FLSH_FLSTAT(&three, &st) == 1 || (answer != 0 && answer != 3);
  };
  if (bad(st1) || bad(st2) || !(top >= kTLow && bottom <= kTHigh)) return;
  if (!(top < bottom)) return reversed_ends(c, bott, yb);
  for (Int j = 1; j <= c.n; ++j) {
    c.t(j) = top + (bottom - top) * Real(j - 1) / Real(c.n - 1);
    c.tw(j) = c.t(j);
  }
  // The end stages' liquids are that split's products too: a total condenser (and the decanter
  // on it) holding the composite liquid boils 25 K above its stage, and the decanter's
  // temperature row then asks for steps that the 5 K limit cuts to a few per cent.
  if (c.xyknown) return;
  const auto given_split = [&](Int j) { return c.split_taken >= 1 && c.split_at[size_t(j)]; };
  if (!vapour_top && !given_split(1))
    for (Int i = 1; i <= c.nc; ++i) c.x(i, 1) = dist[size_t(i - 1)];
  if (!given_split(c.n))
    for (Int i = 1; i <= c.nc; ++i) c.x(i, c.n) = bott[size_t(i - 1)];
}

// Step 17.
void end_step(Ctx& c) {
  if (KDXR_RD3X2.r(1) < c.floor) c.a.v[0] = 0.0;
  if (c.a.fresh && UU_KDXEFF.on(4) && c.a.t2)
    for (Int j = 1; j <= std::min(TPSR_RD3X1.i(rd3x1::NENTRY), c.n); ++j) c.a.t2[j - 1] = c.t(j);
}

// Step 15's entrainers, as the engine names their formulas: a column component whose three
// formula words equal a row is one.
constexpr const char* kEntrainerFormulas[7] = {"C3H6O2-3", "C4H6O2-1", "C4H8O2-3", "C6H6",
                                               "C6H12-1",  "C6H12O2-1", "C6H14O-2"};

Int entrainer(const Ctx& c) { return entrainer_component(c.nc, c.a.complist); }

// Step 15, the lower section: the second liquid's key components (99 % shared among them, the
// rest among the others) at their dew point on every stage below the cut.
void lower_section(Ctx& c, Int cut) {
  const Init3xArgs& a = c.a;
  if (c.tknown && c.xyknown) return;
  Int nkey = 0;
  for (Int i = 1; i <= c.nc; ++i) nkey += on(a.key[i - 1]) ? 1 : 0;
  const Int nother = c.nc - nkey;
  std::vector<Real> mix(size_t(c.nc));
  for (Int i = 1; i <= c.nc; ++i)
    mix[size_t(i - 1)] = on(a.key[i - 1]) ? 0.99 / Real(std::max<Int>(nkey, 1)) : 0.01 / Real(std::max<Int>(nother, 1));
  if (!c.xyknown)
    for (Int j = cut + 1; j <= c.n; ++j)
      for (Int i = 1; i <= c.nc; ++i) c.x(i, j) = c.y(i, j) = mix[size_t(i - 1)];
  if (c.tknown) return;
  Real T = c.miss;
  flash_status(flash_stream(c, fill_stream(c, mix.data(), 1.0, 0.0, mix.data()), 3, 2, c.pbar, 1.0, T));
  const Real td = std::clamp(DMS_STWKWK.r(stwk::T), kTLow, kTHigh);
  for (Int j = cut + 1; j <= c.n; ++j) c.t(j) = c.tw(j) = td;
}

// Step 15: the shortcut estimates of a CHEMICAL or AZEOTROPIC start on the Newton path. A column
// cut at a total liquid draw-off above its bottom, with no feed below the cut, is estimated down to
// the cut only, with a pseudo-feed of pure entrainer (twice the column's feed) on its top stage
// while the estimates run when a component is one; the stages below start as the second liquid's
// key components at their dew point. False when the records do not place the arrays the
// estimates read and fill (status set).
bool azeotropic_step(Ctx& c) {
  const Init3xArgs& a = c.a;
  Int cut = KDXR_RDAZEO.i(1);
  if (cut < 1 || cut > c.n) cut = c.n;
  if (cut < c.n)
    for (Int j = cut + 1; j <= c.n; ++j)
      if (a.nofeed && !on(a.nofeed[j - 1])) {
        KDXR_RDAZEO.i(1) = cut = c.n;
        break;
      }
  const Int e = cut < c.n ? entrainer(c) : 0;
  Int* iw = reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1));
  Real* rw = reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1));
  const auto ri = [&](Int off) -> Real* { return off >= 1 ? rw + off - 1 : nullptr; };
  const auto ii = [&](Int off) -> Int* { return off >= 1 ? iw + off - 1 : nullptr; };
  const Int nf = a.nfeed, nct = std::max(a.nctot, c.nc);
  const Int *fst = ii(UU_KDXC15.i(1)), *fvst = ii(UU_KDXC15.i(2));
  const Real *fvf = ri(UU_KDXC15.i(3)), *ff = ri(KDXR_RDWORK.i(rdwork::FEEDF)), *fz = ri(KDXR_RDWORK.i(rdwork::ZFEED));
  Real* kprof = ri(KDXR_RDWORK.i(rdwork::K1));
  const Int *l1code = ii(KDXR_RDWORK.i(rdwork::SD1_BASIS)), *l2code = ii(KDXR_RDWORK.i(rdwork::SD2_BASIS));
  const Int *ltcode = ii(KDXR_RDIBAS.i(5)), *vcode = ii(KDXR_RDIBAS.i(6));
  const Real *l1rate = ri(KDXR_RDWORK.i(rdwork::SD1_FLOW)), *l2rate = ri(KDXR_RDWORK.i(rdwork::SD2_FLOW));
  const Real *ltrate = ri(KDXR_RDIBAS.i(7)), *vrate = ri(KDXR_RDIBAS.i(8));
  Real *lflow = ri(KDXR_WUDL03.i(wudl03::LC)), *vflow = ri(KDXR_WUDL03.i(wudl03::VC));
  const Real *e1 = ri(KDXR_RDWORK.i(rdwork::E1)), *e2 = ri(KDXR_RDWORK.i(rdwork::E2));
  Int* cls = ii(KDXR_RDREAC.i(rdreac::COMP_PHASE));
  const Int* stageopt = KDXR_RDINDX.i(rdindx::PROPREC) >= 1 ? &a.intv(KDXR_RDINDX.i(rdindx::PROPREC)) : nullptr;
  if ((nf > 0 && (!fst || !fvst || !fvf || !ff || !fz)) || !kprof || !l1code || !l2code || !ltcode || !vcode ||
      !l1rate || !l2rate || !ltrate || !vrate || !lflow || !vflow || !e1 || !e2 || !cls || !stageopt || !a.source ||
      !a.nofeed) {
    status() = not_built("INIT3X", "AZEOTROPIC START WITHOUT THE COLUMN'S FEED, DRAW AND PROFILE ARRAYS");
    return false;
  }
  // The feeds as the estimates take them, the entrainer's pseudo-feed first (all liquid).
  const Real fe = 2.0 * KDXR_RD3X2.r(15);
  const Int nl = nf + (e ? 1 : 0), k0 = e ? 1 : 0;
  std::vector<Int> lst(size_t(std::max<Int>(nl, 1))), lvst(lst);
  std::vector<Real> lff(lst.size()), lvf(lst.size()), lz(size_t(nct) * lst.size(), 0.0);
  if (e) lst[0] = 1, lvst[0] = 0, lff[0] = fe, lvf[0] = 0.0, lz[size_t(e - 1)] = 1.0;
  for (Int k = 1; k <= nf; ++k) {
    const size_t at = size_t(k0 + k - 1);
    lst[at] = fst[k - 1], lvst[at] = fvst[k - 1], lff[at] = ff[k - 1], lvf[at] = fvf[k - 1];
    for (Int i = 1; i <= c.nc; ++i) lz[at * size_t(nct) + size_t(i - 1)] = fz[(k - 1) * nct + i - 1];
  }
  if (e) a.source[e - 1] += fe, c.f(e) += fe;
  std::vector<Real> uw(size_t(c.n), 0.0), ww(size_t(c.n), 0.0), work(size_t(9 * c.nc + c.n), 0.0);
  Word* a1 = DMS_PLEX + (DMS_STWKWK.i(stwk::RAREA) - 1);
  Word* a2 = DMS_PLEX + (DMS_STWKWK.i(stwk::IAREA) - 1);
  RDINIE(cut, c.nc, nct, nl, stageopt, lff.data(), lz.data(), a.source, lst.data(), lvst.data(), lvf.data(),
         c.f.data(), a.nofeed, a.complist, kprof, a.l, a.v, l1code, l1rate, uw.data(), l2code, l2rate, ltcode, ltrate,
         vcode, vrate, ww.data(), lflow, vflow, a.x, a.y, a.t, a.p, e1, e2, cls, a1, a2, work.data());
  // The estimates' temperatures are the stages' working temperatures too.
  for (Int j = 1; j <= cut; ++j) c.tw(j) = c.t(j);
  if (cut < c.n) {
    if (e) a.source[e - 1] -= fe, c.f(e) -= fe;
    lower_section(c, cut);
  }
  return true;
}


// The heterogeneous azeotropic start (AZEOTROPIC, a decanter on the condenser, an entrainer among
// the components). Such a column runs with the entrainer circulating through its top: two
// liquids there and the entrainer's heteroazeotrope as its condensate, the water stripped out of
// the product by the entrainer down to a front in the lower section. The composite feed on every
// stage (the entrainer a trace of makeup) starts it with one liquid everywhere and no layer to
// draw; the shortcut's pure-entrainer pseudo-feed starts it as pure entrainer. This start takes
// the condensate as the end of the distillation line from an even mixture (the liquid whose
// bubble vapour is itself: the minimum-boiling heteroazeotrope), draws the decanter's layers from
// it at the specified rate, leaves the rest of the feeds as the bottoms, and fills the stages in
// between: the second liquid's key components at the condensate's share above the largest feed,
// halving a stage below it; the entrainer at the condensate's share down to the middle of the
// section below that feed, falling by 0.3 a stage below; the other components filling the rest in
// the bottoms' proportions. Each stage at its bubble point; the flows of constant molar overflow.
struct HetAzState {
  std::vector<Real> x, y, x1, x2;  // liquid, bubble vapour, key-poor and key-rich layers
  Real t = 0, b1 = 1;              // bubble temperature, key-poor share of the liquid
  bool split = false;
};

// One bubble point of liquid x at pressure P; the layers ordered key-poor first. False when the
// flash fails.
bool hetaz_bubble(Ctx& c, const std::vector<Real>& x, Real P, HetAzState& s) {
  s.t = c.miss;
  flash_status(flash_stream(c, fill_stream(c, x.data(), 1.0, 0.0, x.data()), 3, c.phase, P, 0.0, s.t));
  if (status() != 0) return false;
  s.t = DMS_STWKWK.r(stwk::T);
  const Real share = DMS_STWKWK.r(stwk::L1FRAC);
  s.x = s.x1 = s.x2 = x;
  s.y.assign(size_t(c.nc), 0.0);
  s.split = share > 1e-6 && share < 1.0 - 1e-6;
  Real key1 = 0.0, key2 = 0.0;
  for (Int i = 1; i <= c.nc; ++i) {
    const Int k = flash_position(c.a.complist[i - 1]);
    if (k == 0) continue;
    s.y[size_t(i - 1)] = flash_list(flash::stwork::VAPOUR, k);
    if (!s.split) continue;
    s.x1[size_t(i - 1)] = flash_list(flash::stwork::LIQUID1, k);
    s.x2[size_t(i - 1)] = flash_list(flash::stwork::LIQUID2, k);
    if (on(c.a.key[i - 1])) key1 += s.x1[size_t(i - 1)], key2 += s.x2[size_t(i - 1)];
  }
  Int nc = c.nc;
  ZMTH_NORM1(&nc, s.y.data());
  s.b1 = s.split ? share : 1.0;
  if (s.split && key1 > key2) std::swap(s.x1, s.x2), s.b1 = 1.0 - share;
  return true;
}

// The end of the distillation line through the liquid x: x <- y until the bubble vapour is the
// liquid. Near the azeotrope the line creeps (its relative volatilities near 1): a start needs it
// to a thousandth. False when it does not get there.
bool hetaz_line_end(Ctx& c, std::vector<Real> x, Real P, HetAzState& s) {
  Real change = 1.0;
  for (int it = 0; it < 400 && change >= 1e-6; ++it) {
    if (!hetaz_bubble(c, x, P, s)) return false;
    change = 0.0;
    for (Int i = 0; i < c.nc; ++i) change = std::max(change, std::fabs(s.y[size_t(i)] - x[size_t(i)]));
    x = s.y;
  }
  return change < 1e-3;
}

// The fraction of decanter d's layer returned (the REALV list at INTV word w); r when not given.
Real hetaz_returned(const Ctx& c, Int w, Int d, Real r) {
  const Int at = c.a.intv(w);
  if (at < 1 || at + d - 1 > c.a.realv.size()) return r;
  const Real v = c.a.realv(at + d - 1);
  return dms::below_marker(v, c.miss) ? std::clamp(v, 0.0, 1.0) : r;
}

// The decanter of stage 1 (its place in the decanter list), 0 for none.
Int top_decanter(const Ctx& c) {
  const IVec& iv = c.a.intv;
  const Int nd = iv(intv::DEC_COUNT), at = iv(intv::DEC_STAGES);
  if (!dms::given_position(nd) || at < 1) return 0;
  for (Int d = 1; d <= nd && at + d - 1 <= iv.size(); ++d)
    if (iv(at + d - 1) == 1) return d;
  return 0;
}

void hetaz_start_step(Ctx& c) {
  const Init3xArgs& a = c.a;
  const Int dec = top_decanter(c), ent = entrainer(c);
  // Estimates the user gave stand: the start replaces only what the composite start made up.
  // Free water decants as its own phase: that column's start is the free-water one.
  if (!a.fresh || c.tknown || c.xyknown || c.n < 4 || dec == 0 || ent == 0 || !a.l || !a.v ||
      UU_KDXC12.on(uufw::FWON))
    return;
  // The start is an estimate: a flash it cannot make leaves the composite start as it was.
  const Int saved = status();
  HetAzState top;
  std::vector<Real> even(size_t(c.nc), 1.0 / Real(c.nc));
  // A start whose condensate already splits (the shortcut's) is kept, but for 3P-NONIDEAL with a
  // product rate given, where this start knows its distillate: the shortcut's split condensate sat
  // at one temperature with the stages below it (the cyclohexane column at 6 and 8 kmol/hr of
  // makeup: 344.0 K on stages 1-3, 341.9 K below, 4 kmol/hr of reflux), and the first solve on
  // the local models fitted there drove the decanter to one liquid under both names (-15), where
  // from this start it converges (to the steady state with the front run out of the bottom).
  if (UU_KDXRC2.i(uurc2::IALG) == intv::THREE_P_NEWTON || (a.kind != 1 && a.kind != 2)) {
    std::vector<Real> x1(size_t(c.nc));
    for (Int i = 1; i <= c.nc; ++i) x1[size_t(i - 1)] = c.x(i, 1);
    if (hetaz_bubble(c, x1, c.p(1), top) && top.split) return void(status() = saved);
  }
  if (!hetaz_line_end(c, even, c.p(1), top) || !top.split) return void(status() = saved);
  // The decanter's draw: each layer's unreturned part.
  const Real r1 = hetaz_returned(c, intv::DEC_L1_SPEC, dec, 1.0), r2 = hetaz_returned(c, intv::DEC_L2_SPEC, dec, 0.0);
  const Real d1 = top.b1 * (1.0 - r1), d2 = (1.0 - top.b1) * (1.0 - r2), drawn = d1 + d2;
  if (drawn <= 1e-6 || drawn >= 1.0 - 1e-6) return void(status() = saved);
  std::vector<Real> xd(size_t(c.nc));
  for (Int i = 0; i < c.nc; ++i) xd[size_t(i)] = (d1 * top.x1[size_t(i)] + d2 * top.x2[size_t(i)]) / drawn;
  // The distillate: the rate specified, else the one that draws every key component.
  Real dist = 0.0;
  if (a.kind == 1 || a.kind == 2) {
    const Real n = std::min(specified_moles(c), c.ftot);
    dist = a.kind == 1 ? c.ftot - n : n;
  } else {
    Real fk = 0.0, xk = 0.0;
    for (Int i = 1; i <= c.nc; ++i)
      if (on(a.key[i - 1])) fk += c.f(i), xk += xd[size_t(i - 1)];
    dist = xk > 0.0 ? fk / xk : 0.0;
  }
  dist = std::clamp(dist, 0.0, c.ftot);
  std::vector<Real> xb(size_t(c.nc));
  for (Int i = 1; i <= c.nc; ++i) xb[size_t(i - 1)] = std::max(c.f(i) - dist * xd[size_t(i - 1)], 1e-6 * c.ftot);
  Int nc = c.nc;
  ZMTH_NORM1(&nc, xb.data());
  const Real vtop = dist / drawn, reflux = vtop - dist;
  // The largest feed's stage and the middle of the section below it.
  const Int ld = std::max(a.nctot, c.nc);
  Int front = 2, col = 0;
  Real largest = 0.0;
  for (Int j = 1; j <= c.n && a.feedcols && a.nofeed; ++j) {
    if (on(a.nofeed[j - 1])) continue;
    Real sum = 0.0;
    for (Int i = 1; i <= c.nc; ++i) sum += a.feedcols[size_t(col * ld + i - 1)];
    ++col;
    if (sum > largest) largest = sum, front = std::clamp<Int>(j, 2, c.n - 1);
  }
  const Int deep = front + (c.n - front) / 2;
  RVec b1(a.b1, c.n), b2(a.b2, c.n), l(a.l, c.n), v(a.v, c.n);
  const auto put = [&](Int j, const HetAzState& s) {
    c.t(j) = c.tw(j) = std::clamp(s.t, kTLow, kTHigh);
    for (Int i = 1; i <= c.nc; ++i) {
      c.x(i, j) = s.x[size_t(i - 1)], c.y(i, j) = s.y[size_t(i - 1)];
      c.x1(i, j) = s.x1[size_t(i - 1)], c.x2(i, j) = s.x2[size_t(i - 1)];
    }
    b1(j) = s.b1, b2(j) = 1.0 - s.b1;
  };
  put(1, top);
  Real fed = 0.0, wkey = 1.0, went = 1.0;
  col = 0;
  for (Int j = 1; j <= c.n; ++j) {
    if (a.nofeed && !on(a.nofeed[j - 1]) && a.feedcols) {
      for (Int i = 1; i <= c.nc; ++i) fed += a.feedcols[size_t(col * ld + i - 1)];
      ++col;
    }
    l(j) = j == c.n ? std::max(c.ftot - dist, 0.0) : j == 1 ? reflux : reflux + fed;
    v(j) = j == 1 ? 0.0 : vtop;
    if (j == 1) continue;
    std::vector<Real> x(size_t(c.nc));
    Real held = 0.0, rest = 0.0;
    for (Int i = 1; i <= c.nc; ++i) {
      const bool key = on(a.key[i - 1]);
      if (!key && i != ent) {
        rest += xb[size_t(i - 1)];
        continue;
      }
      x[size_t(i - 1)] = xb[size_t(i - 1)] + (key ? wkey : went) * (top.x[size_t(i - 1)] - xb[size_t(i - 1)]);
      held += x[size_t(i - 1)];
    }
    for (Int i = 1; i <= c.nc; ++i)
      if (!on(a.key[i - 1]) && i != ent) x[size_t(i - 1)] = rest > 0.0 ? xb[size_t(i - 1)] * (1.0 - held) / rest : 0.0;
    if (j >= front) wkey *= 0.5;
    if (j >= deep) went *= 0.3;
    HetAzState s;
    if (!hetaz_bubble(c, x, c.p(j), s)) break;
    put(j, s);
  }
  status() = saved;
}

}  // namespace

// DMS_IPOFF4 word 1 not set: no formulas.
Int entrainer_component(Int nc, const Int* complist) {
  const Int base = DMS_IPOFF4.i(1);
  if (base <= 0 || complist == nullptr) return 0;
  for (Int i = 1; i <= nc; ++i) {
    const Int comp = complist[i - 1];
    for (const char* f : kEntrainerFormulas) {
      const std::string row = (std::string(f) + std::string(12, ' ')).substr(0, 12);
      bool same = true;
      for (Int w = 0; w < 3 && same; ++w)
        same = plex(base + 3 * (comp - 1) + 1 + w).i == pack4(row.substr(size_t(4 * w), 4)).i;
      if (same) return i;
    }
  }
  return 0;
}

void INIT3X(const Init3xArgs& a) {
  Ctx c(a);
  c.n = a.nstg;
  c.nc = a.nc;
  c.miss = DMS_RGLOB.r(dmsw::RMISS);
  c.floor = DMS_RGLOB.r(dmsw::FLOOR);
  c.t = RVec(a.t, c.n);
  c.tw = RVec(a.tw, c.n);
  c.p = RVec(const_cast<Real*>(a.p), c.n);
  c.f = RVec(const_cast<Real*>(a.f), c.nc);
  c.z = RVec(a.z, c.nc);
  c.xo = RVec(a.xo, c.nc);
  c.yo = RVec(a.yo, c.nc);
  c.x = RMat(a.x, c.nc, c.n);
  c.x1 = RMat(a.x1, c.nc, c.n);
  c.x2 = RMat(a.x2, c.nc, c.n);
  c.y = RMat(a.y, c.nc, c.n);
  c.tknown = a.test || !a.fresh;
  c.xyknown = (a.xest && a.yest) || !a.fresh;
  c.split_est = a.x1est && a.x2est && a.yest && !a.xest && a.fresh;
  c.allknown = c.tknown && (c.xyknown || c.split_est);
  const bool newton = KDXR_RDREA1.on(words::LNEWTN) || UU_STEXTR.on(stextr::EO);
  const Int reactions = UU_RDREA2.i(8);

  start_step(c);
  // The liquid-split estimates give the stages' liquids, not the composite state that every
  // stage's vapour and the liquid of a stage outside their ranges start from: with them the
  // composite feed is flashed all the same (without it those profiles would start empty).
  if (!(c.tknown && c.xyknown && test_off(c, true) && test_off(c, false))) {
    composite_step(c);
    if (!test_off(c, true) && !bypass_test(c, true)) return;
    if (!test_off(c, false) && !bypass_test(c, false)) return;
    composite_flash_step(c);
    // Conversion and rate-controlled reactions react nothing in the composite feed (they follow
    // the stages' inflows and hold-ups): such a column starts from the composite flash itself.
    if (reactions >= 1 && (KDXR_RDELEC.on(1) || has_equilibrium())) {
      if (!reactive_flash_step(c)) return;
    } else {
      feed_type_step(c);
      composite_phase_step(c);
    }
  }
  split_estimate_step(c);
  key_step(c);
  two_liquid_start_step(c);
  profile_step(c);
  extra_component_step(c);
  weight_step(c);
  if (newton) newton_start_step(c);
  if ((UU_KDXRC2.i(uurc2::IINIT) == uurc2::CHEMICAL || UU_KDXRC2.i(uurc2::IINIT) == uurc2::AZEOTROPIC) &&
      KDXR_RDREA1.on(words::LNEWTN) && !c.allknown && !azeotropic_step(c))
    return;
  flow_step(c);
  // 3P-NEWTON keeps the shortcut's start: from this one it reaches other steady states of these
  // columns (the entrainer lost to the bottoms), and over the class converges no more of them.
  // A column whose manipulated variables hold its entrainer front (the makeup varied to a
  // bottoms fraction) is the exception: the shortcut's start split at the given makeup left its
  // Newton solves stalled, this one converges it.
  if (UU_KDXRC2.i(uurc2::IINIT) == uurc2::AZEOTROPIC &&
      (UU_KDXRC2.i(uurc2::IALG) != intv::THREE_P_NEWTON || KDXR_KDXC32.i(kdxc32::NVARY) > 0))
    hetaz_start_step(c);
  if (KDXR_RDREA1.on(words::LNEWTN) && UU_KDXRC2.i(uurc2::IALG) >= 6) end_temperature_step(c);
  end_step(c);
}

}  // namespace kdx
