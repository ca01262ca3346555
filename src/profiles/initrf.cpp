// INITRF: two-phase initialisation. Lumps the column's feeds into one composite feed, runs the
// feed volatility and condensibility tests, flashes the composite feed and from it builds the
// starting temperature, flow and composition profiles by initialisation option; also the stage
// source table, the flow scale and the solid estimates, the volatility order of the components
// and the absorber flows.
//
// In:  the positional pack InitrfArgs (stage and component counts, the set-up's composite feed
//      flows, feed enthalpies, pressure and duty profiles, side draws, sources), REALV 141-144
//      (the two tests), UU_KDXRC1 5/15/22/23, UU_KDXRC2 5/6/16/24, UU_KDXRC7 15, KDXR_KDXRC4,
//      KDXR_KDXRC8 2/5/6 (FRESH, TEST, liquid estimates), KDXR_RDSUMR, UU_DYNEXT 6.
// Out: T, x, y, L, V and their copies; composite z, x°, y°; component weights and order; the
//      start extents of the equilibrium reactions (KDXR_RDREAC word 29);
//      KDXR_KDXTYP 1 (feed type), KDXR_KDXRC5 4/5 (flow scale, enthalpy total), KDXR_KDXRC8 1/7.
// Status: word 7 of UU_KDXRC1: 0; kFeedFlashFailed after a failed flash (the routine goes on);
//      kVolatilityBypass or its Warning twin from the feed volatility test,
//      kCondensibilityBypass or its Warning twin from the condensibility test (bypass, nothing
//      else is built); -91 from INIFLP; a reactive composite flash's negative status
//      (RXN_VFLASH); kNotBuilt for salts, which this start does not react.
// Kept state: none; every scalar lives for one call.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/format.h"
#include "core/realv_words.h"
#include "engine/dms/dms.h"
#include "engine/du/du.h"
#include "engine/flash/entries.h"
#include "engine/numerics/numerics.h"
#include "engine/props/pputl.h"
#include "engine/ppstub/records.h"
#include "engine/props/ppmon.h"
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

// Repetitions of the source back-off before the routine gives up (each divides the reaction
// share by 100, so the last one leaves nothing of it).
constexpr int kMaxBackoff = 20;

bool lg(Int v) { return (v & 1) != 0; }

// The last fresh start whose temperature line reached above the pseudo-critical temperature of
// its starting liquid: a failed run's advice names the estimate that mends it.
bool initrf_hot_start = false;
Real* area(Int off) { return reinterpret_cast<Real*>(DMS_PLEX + (off - 1)); }

struct Ctx {
  const InitrfArgs& a;
  Int n, nc, nctot, r;
  bool fresh, test, known;
  Real missing, floor, pbar = 0, ftot = 0, vf = 0;
  Real t0 = 0, s = 0, lnA = 0, slope = 0;  // the fitted simple K model of the composite flash
  Real tc_entry = 0;
  Real phi = 1.0;  // first-liquid share of the composite flash
  bool flashed = false;
  Real fr = 0;      // feed per reactive stage of the reactive composite flash
  bool reacted = false;  // the reactive composite flash ran
  std::vector<Real> zfeed;  // the composite feed before the reactive flash added its production
  Int own = 0, own_off = 0;
  Int print = 0;
  RVec t, p, q, z, xo, yo, f;
  RMat x, y;
  explicit Ctx(const InitrfArgs& args) : a(args) {}
  Real* scratch() const { return area(DMS_STWKWK.i(stwk::RAREA)); }
  void release() {
    if (own != 0) DMS_ATFREE(&own);
    own = 0;
  }
};

Int& status() { return UU_KDXRC1.i(uurc1::STATUS); }

// The composite feed flashed with the flash library; xo, yo receive the phases.
void xflash(Ctx& c, Real* z, Real* xo, Real* yo, Real& T, Real& vf, Int code, Real* result) {
  Int fw = UU_KDXC12.on(uufw::FWON) ? 1 : 0, fwcomp = UU_KDXC13.i(uufw::WATER), maxit = UU_KDXRC2.i(uurc2::MAXFL);
  const Real tol = UU_KDXRC7.r(15);
  Word* rwork = DMS_STWKWK.i(stwk::RAREA) > 0 ? DMS_PLEX + (DMS_STWKWK.i(stwk::RAREA) - 1) : nullptr;
  Word* iwork = DMS_STWKWK.i(stwk::IAREA) > 0 ? DMS_PLEX + (DMS_STWKWK.i(stwk::IAREA) - 1) : nullptr;
  FLSH_XFLASH(&c.nc, c.a.complist, z, xo, yo, &T, &c.pbar, &vf, &c.print, c.a.propopt, &code, &tol, &maxit, &fw,
              &fwcomp, &status(), rwork, iwork, result);
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
}

bool flash_failed() {
  const Int kind = 0;
  Int st = 0;
  return FLSH_FLSTAT(&kind, &st) == 1;
}

// The composite feed flashed into x° and y° (code 2 at T, 3 at the vapour fraction); a flash
// that fails leaves status -1 and the routine goes on with what it left.
void composite_flash(Ctx& c, Int code, Real* result) {
  c.vf = c.missing;
  xflash(c, c.z.data(), c.xo.data(), c.yo.data(), KDXR_KDXRC8.r(kdxrc8::TCOMP), c.vf, code, result);
  if (status() == -9994 || status() == -9993) status() = 0;
  if (flash_failed()) status() = kFeedFlashFailed;
  c.phi = result[7];
}

// Step 1 (first stretch): start values.
void start_step(Ctx& c) {
  const InitrfArgs& a = c.a;
  KDXR_KDXTYP.i(1) = UU_KDXRC2.i(uurc2::IINIT) == uurc2::AZEOTROPIC ? 1 : 2;
  const RVec h(a.h, c.n);
  Real ht = h(1) + h(c.n);
  for (Int j = 2; j <= c.n - 1; ++j) ht += h(j) + c.q(j);
  KDXR_KDXRC5.r(kdxrc5::HTOT) = ht;
  KDXR_KDXRC8.set(kdxrc8::XYGIVEN, UU_KDXRC1.i(uurc1::CONTOPT) > 0 && UU_KDXRC1.i(23) > 0);
  c.tc_entry = KDXR_KDXRC8.r(kdxrc8::TCOMP);
  Real& tcomp = KDXR_KDXRC8.r(kdxrc8::TCOMP);
  if (c.fresh && !c.test) tcomp = c.missing;
  else if (c.fresh && UU_KDXC12.on(uufw::FWON) && KDXR_RDREA1.on(words::LNEW3P)) tcomp = c.t(1);
  else tcomp = 0.5 * (c.t(2) + c.t(c.n));
  c.pbar = 0.5 * (c.p(2) + c.p(c.n));
}

// Step 2: the composite feed.
void composite_step(Ctx& c) {
  c.ftot = 0;
  for (Int i = 1; i <= c.nc; ++i) c.ftot += c.f(i);
  // The weights carry the enthalpy departures of the simple models; the stage fit divides the
  // departures by the same weights, so any basis reads back the enthalpies it matched. The
  // molecular weights on the mole and mass bases alike (the energy weights replace them later).
  RVec w(c.a.w, c.nc);
  for (Int i = 1; i <= c.nc; ++i) w(i) = CMPMW(c.a.complist[i - 1]);
  if (c.known) {
    const Int m = c.n / 2 + 1;
    for (Int i = 1; i <= c.nc; ++i) {
      c.xo(i) = c.x(i, m);
      c.yo(i) = c.y(i, m);
    }
  }
  // A flowless composite feed leaves z at zero: the flash then fails and says so.
  for (Int i = 1; i <= c.nc; ++i) c.z(i) = c.ftot != 0.0 ? c.f(i) / c.ftot : 0.0;
}

// Step 3: one of the two bypass tests. False when the feed fails it (status set).
bool bypass_test(Ctx& c, bool volatility) {
  const RVec& rv = c.a.realv;
  const Real ttest = rv(volatility ? realv::VOLTEST_T : realv::CONTEST_T);
  const Real limit = rv(volatility ? realv::VCKVOL : realv::VCKCON);
  if (!dms::below_marker(ttest, c.missing) || limit > 1.0) return true;
  const Int m = UU_DYNEXT.on(6) ? 3 : 2;
  // Phases into a scratch pair, so that the composite liquid and vapour given as estimates survive.
  Int h = 0, off = 0, len = 2 * c.nc;
  DMS_ALLOCR(&len, &h, &off);
  Real T = ttest, vf = c.missing;
  xflash(c, c.z.data(), area(off), area(off) + c.nc, T, vf, 2, nullptr);
  DMS_ATFREE(&h);
  const bool fails = volatility ? limit > vf : vf > limit;
  if (!fails) return true;
  const std::vector<std::string> lines = {
      "      Composite feed flash at T =" + fmt::F(ttest, 8, 3) + ", P =" + fmt::ES(c.pbar, 13, 6) + " yield",
      "      VFrac =" + fmt::F(vf, 9, 6) + (volatility ? " which is less than VCKVOL =" : " which is more than VCKCON =") +
          fmt::F(limit, 9, 6) + ".",
      std::string("      Distillation calculation will be bypassed due to ") +
          (volatility ? "volatility test." : "condensibility test.")};
  const Int level = UU_KDXRC1.i(uurc1::LEVEL);
  if (!message(name8("INITRF"), m, volatility ? 1 : 2, level, lines) && level >= 4) {
    history("");
    for (const auto& l : lines) history(l);
  }
  // A warning (severity 3) takes the warning twin, one code below the error.
  status() = (volatility ? kVolatilityBypass : kCondensibilityBypass) + 2 - m;
  return false;
}

bool flash_skipped(const Ctx& c) {
  if (!((c.test || !c.fresh) && c.known)) return false;
  return UU_KDXRC2.i(uurc2::IABS) == 0 || KDXR_KDXRC8.on(kdxrc8::LGIVEN) || KDXR_RDSUMR.on(1) || KDXR_RDSUMR.on(2) ||
         !c.fresh || TPSR_RDR3X1.i(rdr3x1::NPA) >= 1 || KDXR_RDLTDR.on(1);
}

// Step 4: the composite flash and the simple K model kept from it.
void composite_flash_step(Ctx& c) {
  c.flashed = true;
  Int len = 10 * c.nc + 2 * c.r + 1;
  DMS_ALLOCR(&len, &c.own, &c.own_off);
  Real result[8] = {};
  composite_flash(c, c.test ? 2 : 3, result);
  if (c.fresh && !c.test) {
    c.t0 = result[2];
    c.s = result[3];
    c.lnA = result[3] > 0 && result[4] > 0 && c.pbar > 0 ? std::log(result[3] * result[4] / c.pbar) : 0.0;
    c.slope = result[5];
  }
}

// Step 5: components the composite flash left without liquid get a trace (reactive columns).
void repair_step(Ctx& c) {
  const Real* K = c.scratch() + c.nc;
  for (Int i = 1; i <= c.nc; ++i) {
    if (c.xo(i) > 0) continue;
    const Int id = c.a.complist[i - 1];
    const Real charge = DMS_PLEX[DMS_IPOFF1.i(14) + id - 1].r;
    const bool ionic = std::fabs(charge) >= c.floor || DMS_PLEX[DMS_IPOFF1.i(dmsw::NONMOLECULAR) + id - 1].r == 1.0;
    const Real v = ionic ? 1e-7 : 0.001;
    c.xo(i) = v;
    c.yo(i) = v * K[i - 1];
  }
  ZMTH_NORM1(&c.nc, c.xo.data());
  ZMTH_NORM1(&c.nc, c.yo.data());
}

// Step 6: light and heavy components of the composite feed (CHEMICAL only).
void feed_type_step(Ctx& c) {
  if (UU_KDXRC2.i(uurc2::IINIT) != uurc2::CHEMICAL || !c.flashed) return;
  const Real* K = c.scratch() + c.nc;
  bool light = false, heavy = false;
  for (Int i = 1; i <= c.nc; ++i) {
    light = light || K[i - 1] > 100.0;
    heavy = heavy || K[i - 1] < 0.01;
  }
  KDXR_KDXTYP.i(1) = !light ? 1 : (heavy ? 2 : 3);
}

// Step 7: the composite phases on every stage; with free water the top stage carries the water.
void stage_composition_step(Ctx& c) {
  for (Int j = 1; j <= c.n; ++j)
    for (Int i = 1; i <= c.nc; ++i) {
      c.x(i, j) = c.xo(i);
      c.y(i, j) = c.yo(i);
    }
  if (!(KDXR_RDREA1.on(words::LNEW3P) && UU_KDXC12.on(uufw::FWON) && c.phi > 0.0 && c.phi < 1.0)) return;
  for (Int i = 1; i <= c.nc; ++i) c.x(i, 1) = c.phi * c.xo(i);
  const Int iw = UU_KDXC13.i(uufw::WATER);
  if (iw >= 1 && iw <= c.nc) c.x(iw, 1) += 1.0 - c.phi;
}

// Solid estimates: running amounts of the solids down the column, grouped and normalised.
void solids_step(Ctx& c) {
  const InitrfArgs& a = c.a;
  const Int nodes = std::max<Int>(TPSR_RD3X1.i(rd3x1::NENTRY), c.n), per = KDXR_RDNSLD.i(words::NGROUPD);
  if (a.solids == nullptr || per <= 0) return;
  RMat prof(a.solids, per, nodes);
  if (a.nsolid == 0) {
    for (Int k = 1; k <= nodes; ++k)
      for (Int g = 1; g <= per; ++g) prof(g, k) = 0.0;
    return;
  }
  if (!c.fresh || a.srun == nullptr || a.sfeed == nullptr || a.sgroups == nullptr) return;
  const Int ns = a.nsolid, nkey = c.r;
  const Int* key = reinterpret_cast<const Int*>(a.rx[33 - 14]);
  auto key_count = [&](Int comp) {
    Int m = 0;
    for (Int k = 0; key != nullptr && k < nkey; ++k) m += key[k] == comp ? 1 : 0;
    return m;
  };
  std::vector<Real> run(static_cast<size_t>(ns), 0.0);
  for (Int s = 1; s <= ns; ++s)
    if (key_count(c.nc + s) > 0) run[size_t(s - 1)] = 0.001 * KDXR_KDXRC5.r(kdxrc5::FTOT);
  RMat feed(const_cast<Real*>(a.sfeed), c.nctot, c.n);
  RMat srun(a.srun, ns, c.n);
  Int fed = 0;
  for (Int j = 1; j <= c.n; ++j) {
    if (a.nofeed == nullptr || !lg(a.nofeed[j - 1])) {
      ++fed;
      for (Int s = 1; s <= ns; ++s) run[size_t(s - 1)] += feed(c.nc + s, fed) / std::pow(2.0, Real(key_count(c.nc + s)));
    }
    for (Int s = 1; s <= ns; ++s) srun(s, j) = run[size_t(s - 1)];
    Int w = 1, k = 0;
    Real total = 0;
    for (Int g = 1; g <= per - 1; ++g) {
      Int size = a.sgroups[g - 1];
      Real gsum = 0;
      for (Int e = 0; e < size && w < per; ++e, ++w, ++k) {
        prof(w, j) = k < ns ? run[size_t(k)] : 0.0;
        gsum += prof(w, j);
      }
      if (size > 0 && gsum > 0) ZMTH_NORM1(&size, &prof(w - size, j));
      total += gsum;
    }
    prof(per, j) = total;
  }
}

// Energy weights: a component's partial heat of vaporisation, from perturbed enthalpies.
void energy_weight_step(Ctx& c) {
  if (UU_KDXRC2.i(uurc2::WBASIS) != 2) return;
  energy_weights(KDXR_KDXRC8.r(kdxrc8::TCOMP), c.pbar, c.nc, c.a.complist, c.a.propopt, c.xo.data(), c.yo.data(),
                 c.a.w);
}

// CRUDE start by a cascade of feed flashes. True when it built the profiles (or stopped the
// routine with -91), false when the option falls through to the standard profile.
bool crude_step(Ctx& c) {
  const InitrfArgs& a = c.a;
  if (!(c.r == 0 && c.fresh && UU_KDXRC2.i(uurc2::IINIT) == uurc2::CRUDE && c.n >= 3)) return false;
  if (!((!c.test && UU_KDXRC1.i(uurc1::PAIR) <= 12) || (c.test && !KDXR_KDXRC8.on(kdxrc8::XYGIVEN)))) return false;
  Real draws = 0;
  for (Int j = 2; j <= c.n - 1; ++j) {
    if (a.ldraw != nullptr && lg(a.ldraw[j - 1])) draws += a.lrate[j - 1];
    if (a.vdraw != nullptr && lg(a.vdraw[j - 1])) draws += a.vrate[j - 1];
  }
  if (draws < 0.01 * c.ftot) return false;
  const Real bottoms = KDXR_KDXRC8.on(kdxrc8::LGIVEN) ? a.l[c.n - 1] : c.missing;
  const Int test = c.test ? -1 : 0;
  INIFLP(c.n, c.nc, UU_KDXRC1.i(uurc1::PAIR), UU_KDXRC1.i(uurc1::LEVEL), UU_KDXRC1.i(uurc1::PLEVEL), KDXR_KDXRC4.r(kdxrc4::RDV),
         KDXR_KDXRC4.r(kdxrc4::D), KDXR_KDXRC4.r(kdxrc4::B), a.complist, a.ldraw, a.vdraw, a.lrate, a.vrate, a.propopt,
         a.t, a.p, a.twork, a.x, a.y, a.xo, a.yo, a.z, a.f, bottoms, a.order, test, status(), a.nofeed, a.q);
  return true;
}

// Temperature at which the simple K model ln Kb = A + B (1/T - 1/T0) reaches ln Kb = lnk, from
// 1/T = (lnk - A + B/T0) / B. A model that never reaches it (no slope, or 1/T not positive)
// gives the upper bound: the point lies beyond any temperature the column may take.
Real model_temperature(const Ctx& c, Real inv_num, Real tmax) {
  if (!(c.slope != 0.0) || !std::isfinite(inv_num)) return c.t0;
  const Real inv = inv_num / c.slope;
  return inv > 0.0 ? 1.0 / inv : tmax;
}

// Temperature profile from the dew and bubble points of the composite feed. True when the end
// feeds bound the profile instead (see below).
bool temperature_step(Ctx& c) {
  const InitrfArgs& a = c.a;
  const Real* alpha = c.scratch();
  Real sd = 0, sb = 0, q = 1.0;
  for (Int i = 1; i <= c.nc; ++i) {
    if (alpha[i - 1] > 0) {
      sd += c.z(i) / alpha[i - 1];
      sb += c.z(i) * alpha[i - 1];
    } else {
      q -= c.z(i);
    }
  }
  const Real tmax = std::min(c.t0 + 200.0, DMS_RGLOB.r(dmsw::TUPPER)), tmin = std::max(c.t0 - 200.0, DMS_RGLOB.r(dmsw::TLOWER));
  const Real A = c.lnA, B = c.slope, T0 = c.t0;
  // Without a volatile component (q or the sums not positive) both points lie above the range.
  Real td = tmax, tb = tmax;
  if (sd > 0 && q > 0) {
    const Real lns = std::log(sd / q);
    if (std::exp(A - B / (2.0 * T0)) > sd / q) td = model_temperature(c, lns - A + B / T0, tmax);
    else if (B != 0.0) td = T0 - (lns - A + B / (4.0 * T0)) * 4.0 * T0 * T0 / B;
  }
  if (sb > 0 && q > 0) tb = model_temperature(c, std::log(q / sb) - A + B / T0, tmax);
  td = std::clamp(td, tmin, std::max(tmin, tmax));
  tb = std::clamp(tb, tmin, std::max(tmin, tmax));
  const Real m = KDXR_RDELEC.on(1) ? -0.2 * (td - tb) : 0.2 * (td - tb);
  const Real tcur = KDXR_KDXRC8.r(kdxrc8::TCOMP);
  const Real tc = dms::below_marker(c.tc_entry, c.missing) ? c.tc_entry : tcur;
  const Real q1 = KDXR_KDXRC4.r(kdxrc4::Q1), qn = KDXR_KDXRC4.r(kdxrc4::QN);
  const Real span = c.n > 1 ? Real(c.n - 1) : 1.0;
  Real ttop = 0, tbot = 0, delta = 0;
  bool bounded = false;
  // An end without a feed bounds nothing (a caller that leaves the bound at 0 means the same): a
  // column without condenser or reboiler would otherwise start its bottom at 0 K.
  const Real tfeed1 = a.tfeed1 > 0.0 ? a.tfeed1 : -c.missing, tfeedn = a.tfeedn > 0.0 ? a.tfeedn : c.missing;
  const bool both_ends_fed = dms::positive_below_marker(tfeed1, c.missing) && dms::below_marker(tfeedn, c.missing);
  if (UU_KDXRC2.i(uurc2::IINIT) == uurc2::CRYOGENIC) {
    ttop = std::min(tc, std::max(tb - m, tc - 150.0));
    if (q1 == 0.0) ttop = std::max(ttop, tfeed1);
    tbot = std::max(tc, std::min(td + m, tc + 150.0));
    if (qn == 0.0) tbot = std::min(tbot, tfeedn);
    if (ttop < 0.0 && m > 0.0) ttop = tbot - 2.0 * m;
    ttop = std::max(ttop, 90.0);
    if (ttop < 135.0 && c.pbar > 689470.0) ttop = 135.0;
    else if (c.pbar > 103420.0 && c.pbar <= 689470.0 && ttop < 135.0) ttop = 90.0 + (c.pbar - 103420.0) * 7.6785e-5;
    delta = (std::max(ttop, tbot) - ttop) / span;
    c.t(1) = ttop;
  } else if (q1 == 0.0 && qn == 0.0) {
    ttop = std::max({tb - m, tc - 150.0, tfeed1});
    tbot = std::min({td + m, tc + 150.0, tfeedn});
    // The feeds at both ends bound the column from above and below; when the composite feed's
    // boiling range cannot honour both (lean oil and gas: its bubble point lies far above the
    // gas feed), the stages start between the two feed temperatures. A flat start above every
    // feed leaves the gas nothing to condense and the solve falls into garbage or x = y.
    if (both_ends_fed && ttop > tbot) {
      ttop = tfeed1;
      tbot = tfeedn;
      bounded = true;
    }
    delta = (std::max(ttop, tbot) - ttop) / span;
    c.t(1) = ttop;
  } else {
    // Centred on the composite flash, sloped by the composite's whole boiling range: a lean oil
    // and a light gas lumped (a reboiled absorber) give a line far steeper than the column's,
    // and such a column wants its temperatures estimated.
    ttop = std::max({tb - m, tcur - 150.0, 200.0});
    tbot = std::min(td + m, tcur + 150.0);
    delta = (std::max(ttop, tbot) - ttop) / span;
    c.t(1) = tcur - Real(c.n / 2) * delta;
  }
  for (Int j = 2; j <= c.n; ++j) c.t(j) = c.t(j - 1) + delta;
  // On a column with a condenser or a reboiler, a light gas lumped with its heavy product
  // (methane in a demethaniser's feed, a reboiled absorber's gas and oil) gives a line whose hot
  // end lies far above the column's bottoms, and above the pseudo-critical temperature of the
  // liquid every stage starts with: there that liquid and its vapour are one fluid (K near 1 for
  // every component).
  const Real tpc = PPUTL_AVETC(&c.nc, c.a.complist, &c.xo(1));
  initrf_hot_start = (q1 != 0.0 || qn != 0.0) && tpc > 0.0 && c.t(c.n) > tpc;
  if (UU_KDXRC2.i(uurc2::IINIT) != uurc2::CRYOGENIC && q1 == 0.0 && qn == 0.0)
    KDXR_KDXRC8.r(kdxrc8::TCOMP) = 0.5 * (c.t(1) + c.t(c.n));
  for (Int j = 1; j <= c.n; ++j) a.twork[j - 1] = c.t(j);
  return bounded;
}

// A start bounded by the end feeds takes its phases from the composite feed flashed at the
// profile's mean temperature, as a given temperature profile would: the half-vaporised composite
// of a lean oil and its gas is hundreds of kelvin hotter and carries the oil in its vapour.
// A reacting column's phases come from the reactive flash at that temperature too: those of its
// first reactive flash, at the composite's vapour fraction, are as far off (an acid gas in water
// whose start vapour was two-thirds steam left the Newton solve a singular matrix).
void reactive_flash_step(Ctx& c, Int code0 = 3);
void bounded_composition_step(Ctx& c) {
  if (c.known || !c.flashed) return;
  if (c.r >= 1 && !c.reacted) return;
  if (c.reacted)
    for (Int i = 1; i <= c.nc; ++i) c.z(i) = c.zfeed[size_t(i - 1)];
  Real result[8] = {};
  composite_flash(c, 2, result);
  stage_composition_step(c);
  if (c.reacted) reactive_flash_step(c, 2);
}

// A column whose reactions are all conversion or kinetic reactions reacts nothing in the
// composite feed: conversions follow the stage inflows and rates the stage hold-ups, neither of
// which the composite feed has. Its reactive flash is the composite flash itself, with no net
// production and no extents to start. Equilibrium reactions take the reactive composite flash
// (beside salts, which it precipitates as their solubility asks).
bool has_equilibrium(const Ctx& c) {
  const Int* counts = reinterpret_cast<const Int*>(c.a.rx[0]);
  for (Int s = 1; counts != nullptr && s <= c.a.rdrea2[0]; ++s)
    if (counts[7 * (s - 1)] != 0) return true;
  return false;
}

// The reaction sections' lists of the chemistry area, the flash's settings and the sums over the
// sections of one reactive flash step.
struct ReactiveFlash {
  const Int *counts = nullptr, *firsts = nullptr, *section = nullptr, *codes = nullptr;
  const Real* nu = nullptr;
  Real vf = 0.0, kin[6] = {};
  Int code = 3, nkc = 0, elec = 0;
  static constexpr Int kMaxit = 15;
  Int fmaxit = 0;
  Real tol = 1e-5, ftol = 1e-5, limit = 1e20;
  Real* own = nullptr;
  std::vector<Real> alpha;
  Real bracket[2] = {}, ts = 0.0;
  std::vector<Int> local;
  Int* rc = nullptr;
  Real T = 0.0, tsum = 0, t0 = 0, s4 = 0, lnA = 0, slope = 0;
};

// 8.1, 8.2: settings and the kinetic parameters. A record word nobody filled holds 0: only a
// vapour fraction above 0 counts as given.
void reactive_settings(const Ctx& c, ReactiveFlash& f) {
  const InitrfArgs& a = c.a;
  const Real given = UU_KDXRC7.r(44);
  f.vf = given > 0.0 && given <= 1.0 ? given : std::clamp(c.vf, 0.05, 0.999);
  const Int* hk = reinterpret_cast<const Int*>(a.rx[34 - 14]);
  const Int* lk = reinterpret_cast<const Int*>(a.rx[37 - 14]);
  DU_KINPAR(&c.n, &a.rdrea2[2], &a.rdrea2[3], hk, reinterpret_cast<const Real*>(a.rx[35 - 14]),
            reinterpret_cast<const Real*>(a.rx[36 - 14]), lk, reinterpret_cast<const Real*>(a.rx[38 - 14]),
            reinterpret_cast<const Real*>(a.rx[39 - 14]), f.kin);
  if (c.ftot > 0.0) f.kin[1] /= c.ftot, f.kin[4] /= c.ftot;
  f.fmaxit = UU_KDXRC2.i(uurc2::MAXFL);
  f.ftol = std::max(UU_KDXRC7.r(15), 1e-5);
  Int nl1 = 0, nl2 = 0;
  PPSTUB_CHMINF_NLNK(&nl1, &nl2);
  f.nkc = std::max(nl1, nl2);
}

// 8.3: the sums start empty.
void reactive_sums_empty(Ctx& c, ReactiveFlash& f) {
  const Int nc = c.nc;
  f.own = area(c.own_off);
  for (Int i = 1; i <= nc; ++i) c.xo(i) = c.yo(i) = 0.0;
  std::fill(f.own + 4 * nc, f.own + 5 * nc, 0.0);
  f.alpha.assign(static_cast<size_t>(nc), 0.0);
  std::fill(c.scratch(), c.scratch() + nc, 0.0);
}

// 8.4: temperature bracket and the retry temperature.
void reactive_bracket(Ctx& c, ReactiveFlash& f) {
  start_flash_bracket(c.test, c.n, [&c](Int j) { return c.t(j); }, c.missing, f.bracket);
  const Real tnow = KDXR_KDXRC8.r(kdxrc8::TCOMP);
  f.ts = tnow > 100.0 && dms::below_marker(tnow, c.missing) ? tnow : c.tc_entry;
}

// 8.5: the basis codes as the flash reads them.
void reactive_basis_codes(const Ctx& c, ReactiveFlash& f) {
  const Int r = c.r;
  f.local.assign(static_cast<size_t>(std::max<Int>(r, 1)), 0);
  f.rc = c.a.rxcodes != nullptr ? c.a.rxcodes : f.local.data();
  const bool reduce = TPSR_RDR3X1.i(rdr3x1::NPA) > 0 || KDXR_RDLTDR.on(1);
  for (Int m = 1; m <= r; ++m) {
    Int v = f.codes != nullptr ? f.codes[m - 1] : 2;
    if (reduce) {
      v = v >= 30 ? v - 30 : (v >= 20 ? v - 20 : v);
      if (v == 17) v = 20;
    }
    f.rc[m - 1] = v;
  }
}

// One reactive flash of a section's reactions (counts cnt, first entries `first`).
void reactive_vflash(Ctx& c, ReactiveFlash& f, const Int cnt[6], const Int* first, Real& cw, Real result[8],
                     Int& st) {
  const InitrfArgs& a = c.a;
  const Int nc = c.nc, print = c.print, maxit = ReactiveFlash::kMaxit;
  Real* own = f.own;
  RXN_VFLASH(cnt, first, &c.nc, a.complist, a.propopt, f.nu, f.rc, a.rxlink, &f.nkc, a.convkey, a.convcoef, f.kin,
             c.z.data(), &f.T, &c.pbar, &f.vf, &f.code, &print, f.bracket, &maxit, &f.tol, &f.ftol, &f.fmaxit,
             &f.limit, &f.elec, own + 2 * nc, own + 3 * nc, own + 5 * nc, own + 9 * nc, &cw, own + 10 * nc, result,
             &st);
}

// 8.6: the reactive flash of section s (at the current composite temperature with code 2); its
// phases to the section's stages and into the sums.
void reactive_section(Ctx& c, ReactiveFlash& f, Int s) {
  const Int nc = c.nc;
  Real* own = f.own;
  const Int* k7 = f.counts + 7 * (s - 1);
  const Int cnt[6] = {k7[0], k7[1], k7[2], k7[3], k7[6], k7[0] + k7[1] + k7[2] + k7[3] + k7[6]};
  const Int* first = f.firsts + 7 * (s - 1);
  Real result[8] = {}, cw = 0;
  Int st = 0;
  reactive_vflash(c, f, cnt, first, cw, result, st);
  if (st < 0 && f.code == 3) {
    // A vapour-fraction flash that fails is tried once more at the retry temperature.
    const Real keep5 = result[4], keep6 = result[5];
    f.code = 2;
    f.T = f.ts;
    reactive_vflash(c, f, cnt, first, cw, result, st);
    f.code = 3;
    result[4] = keep5, result[5] = keep6;
  }
  if (st < 0) status() = st;
  if (!c.known)
    for (Int j = 1; j <= c.n; ++j)
      if (f.section[j - 1] == s)
        for (Int i = 1; i <= nc; ++i) {
          c.x(i, j) = own[2 * nc + i - 1];
          c.y(i, j) = own[3 * nc + i - 1];
        }
  for (Int i = 1; i <= nc; ++i) {
    c.xo(i) += own[2 * nc + i - 1];
    c.yo(i) += own[3 * nc + i - 1];
    f.alpha[size_t(i - 1)] += own[5 * nc + i - 1];
    own[4 * nc + i - 1] += cw * own[9 * nc + i - 1] - c.z(i);
  }
  f.tsum += f.T;
  if (c.fresh && !c.test) {
    f.t0 += result[2];
    f.s4 += result[3];
    f.lnA += result[3] > 0 && result[4] > 0 && c.pbar > 0 ? std::log(result[3] * result[4] / c.pbar) : 0.0;
    f.slope += result[5];
  }
}

// 8.7: means over the sections; the net production per reactive stage.
void reactive_means(Ctx& c, const ReactiveFlash& f, Int nsets) {
  const Int nc = c.nc;
  Real* own = f.own;
  Int reactive = 0;
  for (Int j = 1; j <= c.n; ++j) reactive += f.section[j - 1] != 0 ? 1 : 0;
  const Real ns = Real(nsets);
  c.fr = reactive > 0 ? c.ftot / Real(reactive) : 0.0;
  Real psum = 0;
  for (Int i = 1; i <= nc; ++i) {
    c.xo(i) /= ns;
    c.yo(i) /= ns;
    c.scratch()[i - 1] = f.alpha[size_t(i - 1)] / ns;
    own[4 * nc + i - 1] = c.fr * own[4 * nc + i - 1] / ns;
    psum += own[4 * nc + i - 1];
  }
  if (c.fr + psum > 0.0)
    for (Int i = 1; i <= nc; ++i) c.z(i) = (c.fr * c.z(i) + own[4 * nc + i - 1]) / (c.fr + psum);
  KDXR_KDXRC8.r(kdxrc8::TCOMP) = f.tsum / ns;
  if (c.fresh && !c.test) c.t0 = f.t0 / ns, c.s = f.s4 / ns, c.lnA = f.lnA / ns, c.slope = f.slope / ns;
}

// 8.8: stages without reactions between the composite and the reactive phases.
void unreactive_stages(Ctx& c, const ReactiveFlash& f) {
  if (c.known) return;
  for (Int j = 1; j <= c.n; ++j)
    if (f.section[j - 1] == 0)
      for (Int i = 1; i <= c.nc; ++i) {
        c.x(i, j) = 0.5 * (c.x(i, j) + c.xo(i));
        c.y(i, j) = 0.5 * (c.y(i, j) + c.yo(i));
      }
}

// Step 8: every reaction section's feed reacted and flashed (RXN_VFLASH); the composite phases,
// volatilities, temperature and simple K model become the means over the sections, and the
// composite feed takes on the net production per reactive stage.
void reactive_flash_step(Ctx& c, Int code0) {
  const InitrfArgs& a = c.a;
  const Int nc = c.nc, nsets = a.rdrea2[0];
  ReactiveFlash f;
  f.counts = reinterpret_cast<const Int*>(a.rx[14 - 14]), f.firsts = reinterpret_cast<const Int*>(a.rx[15 - 14]);
  f.section = reinterpret_cast<const Int*>(a.rx[17 - 14]), f.codes = reinterpret_cast<const Int*>(a.rx[18 - 14]);
  f.nu = reinterpret_cast<const Real*>(a.rx[23 - 14]);
  if (f.counts == nullptr || f.firsts == nullptr || f.section == nullptr || f.nu == nullptr || a.rxlink == nullptr ||
      nsets <= 0 || c.own_off <= 0)
    return;
  if (!c.reacted) c.zfeed.assign(c.z.data(), c.z.data() + nc);
  c.reacted = true;
  reactive_settings(c, f);
  f.code = code0;
  reactive_sums_empty(c, f);
  reactive_bracket(c, f);
  reactive_basis_codes(c, f);
  f.T = f.code == 2 ? KDXR_KDXRC8.r(kdxrc8::TCOMP) : c.missing;
  f.elec = KDXR_RDELEC.i(1);
  for (Int s = 1; s <= nsets; ++s) reactive_section(c, f, s);
  reactive_means(c, f, nsets);
  unreactive_stages(c, f);
}

// Step 6 after a reactive flash (CHEMICAL only): light and heavy components by y°/x°.
void reactive_feed_type_step(Ctx& c) {
  if (UU_KDXRC2.i(uurc2::IINIT) != uurc2::CHEMICAL || !c.reacted) return;
  bool light = false, heavy = false;
  const Real kfloor = DMS_RGLOB.r(5);
  for (Int i = 1; i <= c.nc; ++i) {
    const Real K = c.yo(i) / std::max(c.xo(i), kfloor);
    light = light || K > 20.0;
    heavy = heavy || K < 0.05;
  }
  KDXR_KDXTYP.i(1) = !light ? 1 : (heavy ? 2 : 3);
}

// Start extents of the reactions on the reactive stages (fresh mode): a small share of the feed
// for the equilibrium reactions, a quarter of the key component's share of a stage for salts;
// after a reactive composite flash the equilibrium reactions start from its extents, scaled to
// the feed of a reactive stage and the share u of the reactions that the sources kept.
void extents_step(Ctx& c, Real u) {
  const InitrfArgs& a = c.a;
  Real* ext = reinterpret_cast<Real*>(a.rx[21 - 14]);
  const Int* counts = reinterpret_cast<const Int*>(a.rx[14 - 14]);
  const Int* firsts = reinterpret_cast<const Int*>(a.rx[15 - 14]);
  const Int* section = reinterpret_cast<const Int*>(a.rx[17 - 14]);
  const Int* key = reinterpret_cast<const Int*>(a.rx[33 - 14]);
  if (!(c.fresh || a.changed == 1) || ext == nullptr || counts == nullptr || section == nullptr) return;
  const bool first_rule = UU_RDREA2.i(17) != 0;
  if (!first_rule && !c.reacted) return;
  const bool elec = KDXR_RDELEC.on(1);
  const Real* own = c.own_off > 0 ? area(c.own_off) : nullptr;
  Int pos = 0;
  for (Int j = 1; j <= c.n; ++j) {
    const Int s = section[j - 1];
    if (s == 0) continue;
    const Int na = counts[7 * (s - 1)], nb = counts[7 * (s - 1) + 1];
    const Int f1 = firsts != nullptr ? firsts[7 * (s - 1)] : 1, f2 = firsts != nullptr ? firsts[7 * (s - 1) + 1] : 1;
    for (Int m = 0; m < na; ++m) {
      if (first_rule) ext[pos + m] = c.ftot * (elec ? 1e-10 : 1e-5);
      if (c.reacted && own != nullptr) ext[pos + m] = u * c.fr * own[10 * c.nc + f1 + m - 1] * (elec ? 0.01 : 1.0);
    }
    for (Int m = 0; m < nb && first_rule && key != nullptr; ++m) {
      const Int kappa = key[f2 + m - 1];
      if (kappa >= 1 && kappa <= c.nc) ext[pos + na + m] = 0.25 * c.f(kappa) / Real(c.n);
    }
    pos += na + nb;
  }
}

// Stage sources, their totals and the flow scale W4. With reactions the reaction share u backs
// off until the sources are positive and no component total is negative; a column that never
// gets there (a flowless feed) stops after a bounded number of tries with status -1.
Real source_step(Ctx& c) {
  const InitrfArgs& a = c.a;
  if (a.source == nullptr || a.prod == nullptr || a.ntot == nullptr) return 1.0;
  const Int nodes = std::max<Int>(TPSR_RD3X1.i(rd3x1::NENTRY), c.n);
  const bool fresh_mode = c.fresh || a.changed == 1;
  RMat src(a.source, c.nctot, nodes), prod(a.prod, c.nctot, nodes);
  RVec ntot(a.ntot, nodes);
  const RMat feed(const_cast<Real*>(a.feedcols), c.nctot, std::max<Int>(a.ncols, 1));
  const Int* section = reinterpret_cast<const Int*>(a.rx[17 - 14]);
  const Int* key = reinterpret_cast<const Int*>(a.rx[33 - 14]);
  const Real* nu = reinterpret_cast<const Real*>(a.rx[23 - 14]);
  const Real* yield = c.own_off > 0 ? area(c.own_off) + 4 * c.nc : nullptr;
  Real u = 1.0;
  bool fed_nodes = false;
  for (Int k = 1; k <= nodes; ++k) fed_nodes = fed_nodes || a.nofeed == nullptr || !lg(a.nofeed[k - 1]);
  for (int round = 0;; ++round) {
    if (fresh_mode && a.feedcols != nullptr) {
      for (Int i = 1; i <= c.nc; ++i) {
        c.f(i) = 0;
        for (Int col = 1; col <= a.ncols; ++col) c.f(i) += feed(i, col);
      }
    }
    if (fresh_mode && c.r >= 1 && c.flashed && section != nullptr && yield != nullptr) {
      for (Int k = 1; k <= c.n; ++k) {
        if (section[k - 1] == 0) continue;
        for (Int i = 1; i <= c.nctot; ++i) prod(i, k) = i <= c.nc ? u * yield[i - 1] : 0.0;
        for (Int m = 1; key != nullptr && nu != nullptr && m <= c.r; ++m) {
          const Int kappa = key[m - 1];
          if (kappa < 1 || kappa > c.nc) continue;
          const Real xi = 0.25 * c.f(kappa) / Real(c.n);
          prod(kappa, k) -= xi;
          for (Int j = 1; j <= c.nctot; ++j) prod(j, k) += nu[(m - 1) * c.nctot + (j - 1)] * xi;
        }
      }
    }
    Int col = 0;
    for (Int k = 1; k <= nodes; ++k) {
      ntot(k) = 0;
      for (Int i = 1; i <= c.nctot; ++i) src(i, k) = prod(i, k);
      if ((a.nofeed == nullptr || !lg(a.nofeed[k - 1])) && a.feedcols != nullptr && col < a.ncols) {
        ++col;
        for (Int i = 1; i <= c.nctot; ++i) src(i, k) += feed(i, col);
      }
    }
    Real w4 = 0;
    for (Int k = 1; k <= nodes; ++k) {
      for (Int i = 1; i <= c.nctot; ++i) ntot(k) += src(i, k);
      w4 += ntot(k);
    }
    KDXR_KDXRC5.r(kdxrc5::FTOT) = w4;
    if (!fresh_mode) {
      if (c.r >= 1)
        for (Int i = 1; i <= c.nc; ++i) {
          c.f(i) = 0;
          for (Int k = 1; k <= nodes; ++k) c.f(i) += src(i, k);
        }
      return u;
    }
    bool again = false;
    if (w4 <= 0.0 && a.ncols > 0 && fed_nodes) {
      again = true;
    } else if (c.r >= 1) {
      const Int pair = UU_KDXRC1.i(uurc1::PAIR);
      Real target = UU_KDXC11.r(8);
      if (pair <= 6 || pair == 13) target += KDXR_KDXRC4.r(kdxrc4::D);
      if (pair >= 7 && pair <= 12) target += KDXR_KDXRC4.r(kdxrc4::B);
      if (pair == 19) target += KDXR_KDXRC4.r(kdxrc4::B);
      if (target > w4 && w4 > 0.0) {
        const Real g = 1.5 * target / w4;
        for (Int k = 1; k <= nodes; ++k) {
          ntot(k) *= g;
          for (Int i = 1; i <= c.nctot; ++i) src(i, k) *= g;
        }
        KDXR_KDXRC5.r(kdxrc5::FTOT) = 1.5 * target;
      }
      for (Int i = 1; i <= c.nc; ++i) {
        c.f(i) = 0;
        for (Int k = 1; k <= nodes; ++k) c.f(i) += src(i, k);
        again = again || c.f(i) < 0.0;
      }
    }
    if (!again) return u;
    // Without reactions there is nothing to back off: the feeds alone give no positive total.
    if (c.r == 0 || round + 1 >= kMaxBackoff) {
      status() = kFeedFlashFailed;
      message(name8("INITRF"), 1, 3, UU_KDXRC1.i(uurc1::LEVEL),
              {"      The column's feeds and reactions give no positive total source;",
               "      the initial flows cannot be scaled."});
      return u;
    }
    u *= 0.01;
  }
}

// Volatility order of the components from the K-values of the composite state.
void order_step(Ctx& c) {
  Real* K = c.scratch() + c.nc;
  if ((c.test || !c.fresh) && c.known) {
    const Real T = KDXR_KDXRC8.r(kdxrc8::TCOMP);
    Int level = c.print, code = 1, st = 0;
    std::vector<Real> dk(size_t(c.nc));
    PPMON_KVL(&T, &c.pbar, c.xo.data(), c.yo.data(), &c.nc, c.a.complist, c.a.propopt, &level, &code, K, dk.data(),
              &st);
  }
  Int h = 0, off = 0;
  DMS_ALLOCI(&c.nc, &h, &off);
  DU_CORDER(&c.nc, K, c.a.order, reinterpret_cast<Int*>(DMS_PLEX + (off - 1)));
  DMS_ATFREE(&h);
}

// CHEMICAL and AZEOTROPIC profiles from the shortcut split and the stage march.
void chemical_step(Ctx& c) {
  const InitrfArgs& a = c.a;
  const Int iinit = UU_KDXRC2.i(uurc2::IINIT);
  if (!c.flashed || (iinit != uurc2::CHEMICAL && iinit != uurc2::AZEOTROPIC)) return;
  // A caller that hands over no stage-feed and side-draw arrays keeps the composite-flash start.
  if (a.stageopt == nullptr || a.ff == nullptr || a.fz == nullptr || a.source == nullptr || a.nofeed == nullptr ||
      a.kprof == nullptr || a.lcode == nullptr || a.lbrate == nullptr || a.uw == nullptr || a.vcode == nullptr ||
      a.vbrate == nullptr || a.ww == nullptr || a.lflow == nullptr || a.vflow == nullptr || a.eff == nullptr ||
      a.cls == nullptr || a.work == nullptr || a.fst == nullptr || a.fvst == nullptr || a.fvf == nullptr)
    return;
  Word* a1 = DMS_PLEX + (DMS_STWKWK.i(stwk::RAREA) - 1);
  Word* a2 = DMS_PLEX + (DMS_STWKWK.i(stwk::IAREA) - 1);
  RDINIE(c.n, c.nc, c.nctot, a.nfeed, a.stageopt, a.ff, a.fz, a.source, a.fst, a.fvst, a.fvf, a.f, a.nofeed,
         a.complist, a.kprof, a.l, a.v, a.lcode, a.lbrate, a.uw, a.lcode, a.lbrate, a.lcode, a.lbrate, a.vcode,
         a.vbrate, a.ww, a.lflow, a.vflow, a.x, a.y, a.t, a.p, a.eff, a.eff, a.cls, a1, a2, a.work);
}

// Flows of an absorber: the feed split by the estimates given, or by the composite vapour fraction.
void absorber_step(Ctx& c) {
  const InitrfArgs& a = c.a;
  if (UU_KDXRC2.i(uurc2::IABS) == 0 || !c.fresh) return;
  if (KDXR_KDXRC8.on(kdxrc8::LGIVEN) && KDXR_RDSUMR.on(1)) return;
  if (TPSR_RDR3X1.i(rdr3x1::NPA) > 0 || KDXR_RDLTDR.on(1)) return;
  RVec l(a.l, c.n), v(a.v, c.n);
  const Real F = c.ftot;
  if (!(KDXR_RDSUMR.on(2) || KDXR_RDSUMR.on(1) || KDXR_KDXRC8.on(kdxrc8::LGIVEN))) c.vf = std::clamp(c.vf, 0.01, 0.99);
  for (Int j = 1; j <= c.n; ++j) {
    if (KDXR_RDSUMR.on(2)) {
      l(j) = F / (1.0 + v(j));
      v(j) = F - l(j);
    } else if (KDXR_RDSUMR.on(1)) {
      l(j) = F - v(j);
    } else if (KDXR_KDXRC8.on(kdxrc8::LGIVEN)) {
      v(j) = F - l(j);
    } else {
      v(j) = F * c.vf;
      l(j) = KDXR_KDXRC5.r(kdxrc5::FTOT) - F * c.vf;
    }
  }
}

void completion_step(Ctx& c) {
  const InitrfArgs& a = c.a;
  if (a.top != nullptr)
    for (Int i = 1; i <= c.nc; ++i) a.top[i - 1] = c.x(i, 1);
  if (UU_KDXEFF.on(4) && c.fresh && a.tcopy != nullptr)
    for (Int j = 1; j <= c.n; ++j) a.tcopy[j - 1] = c.t(j);
  c.release();
}

}  // namespace

void INITRF(const InitrfArgs& a) {
  initrf_hot_start = false;
  Ctx c(a);
  c.n = a.nstg;
  c.nc = a.nc;
  c.nctot = std::max(a.nctot, a.nc);
  c.r = a.rdrea2[4];
  c.missing = DMS_RGLOB.r(dmsw::RMISS);
  c.floor = DMS_RGLOB.r(dmsw::FLOOR);
  c.fresh = KDXR_KDXRC8.on(kdxrc8::NEWCOL);
  c.test = KDXR_KDXRC8.on(kdxrc8::TGIVEN);
  c.known = !c.fresh || (UU_KDXRC1.i(uurc1::CONTOPT) > 0 && UU_KDXRC1.i(23) > 0);
  const Int level = UU_KDXRC1.i(uurc1::LEVEL);
  c.print = std::min(level, std::max<Int>(level - 2, 3));
  c.t = RVec(a.t, c.n);
  c.p = RVec(a.p, c.n);
  c.q = RVec(a.q, c.n);
  c.z = RVec(a.z, c.nc);
  c.xo = RVec(a.xo, c.nc);
  c.yo = RVec(a.yo, c.nc);
  c.f = RVec(a.f, c.nc);
  c.x = RMat(a.x, c.nc, c.n);
  c.y = RMat(a.y, c.nc, c.n);
  status() = 0;

  start_step(c);
  composite_step(c);
  if (!bypass_test(c, true) || !bypass_test(c, false)) return;
  if (!flash_skipped(c)) composite_flash_step(c);
  if (c.r >= 1 && !c.known) repair_step(c);
  if (c.r == 0) feed_type_step(c);
  if (!c.known) stage_composition_step(c);
  // A set of salts alone needs no reactive flash: the start keeps the salts dissolved, as the
  // composite flash leaves them, and the solve's saturation test decides where solid forms. Beside
  // equilibrium reactions the salts start absent all the same (the set-up's forms).
  if (c.r >= 1 && c.flashed && has_equilibrium(c))
    reactive_flash_step(c), reactive_feed_type_step(c);
  solids_step(c);
  energy_weight_step(c);
  const bool crude = crude_step(c);
  if (crude && status() == -91) return c.release();
  if (!crude && c.fresh && !c.test && temperature_step(c)) bounded_composition_step(c);
  if (c.fresh && dms::below_marker(KDXR_KDXRC4.r(10), c.missing)) {
    c.t(1) = KDXR_KDXRC4.r(10);
    a.twork[0] = c.t(1);
  }
  const Real u = source_step(c);
  extents_step(c, u);
  order_step(c);
  chemical_step(c);
  absorber_step(c);
  completion_step(c);
}

bool take_hot_start_note() { return std::exchange(initrf_hot_start, false); }

void start_flash_bracket(bool given, Int n, const std::function<Real(Int)>& t, Real miss, Real bracket[2]) {
  bracket[0] = bracket[1] = miss;
  if (!given) return;
  Real lo = miss, hi = -miss;
  for (Int j = 1; j <= n; ++j)
    if (dms::below_marker(t(j), miss)) lo = std::min(lo, t(j)), hi = std::max(hi, t(j));
  if (dms::below_marker(lo, miss)) {
    bracket[0] = std::max(lo - 100.0, DMS_RGLOB.r(dmsw::TLOWER));
    bracket[1] = std::min(hi + 100.0, DMS_RGLOB.r(dmsw::TUPPER));
  }
}

}  // namespace kdx
