// Stage property pass of the two-phase Newton system (rigorous properties): K-values at the stage
// temperature (and at the vapour temperature when the stages have one), molar enthalpies of the
// liquid and the vapour and, for the Jacobian, their derivatives with respect to the stage's
// component flows and temperatures, all from the property monitor's property sets: their own
// derivatives where bit 0 of KDXR_RDREA8 word 7 is set, else forward differences of their values
// (relative step DU_RDREA4 word 14), the stage's saved chemistry state moved by PRPCHM before each
// perturbed liquid and given back after the loop.
//
// Inputs: the column state (flows, T, TV, P), the stage property-option records, the component
// numbers. Outputs: Ls, Vs, x, y, K, KV, hL, hV (hS 0: the solids' pass follows) of every stage, the subcooled reflux's
// temperature and enthalpy (UU_KDXC10 words 1 and 6); with derivatives, the StageDerivs (and
// the slopes of the utilities' heat capacities). Status: 0, or the first failed evaluation's status (a failed property is a failed
// request, never a silent value). Kept state: none.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/du.h"
#include "engine/du/records.h"
#include "engine/props/ppmon.h"
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/newton2p/prpchm.h"
#include "src/records/newton.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"
#include "src/shared/column_state.h"

namespace kdx::cmb {
namespace {

constexpr Int kNameLen = 32;

// One property-set evaluation: fugacity coefficients and mixture enthalpy of one phase, with
// their mole-number and temperature derivatives when asked. A set is kept from stage to stage,
// so that its lists and the monitor's result list keep their storage.
struct PhaseSet {
  std::vector<Real> phi, dphidn, dphidt, hdn, dphidp;
  Real h = 0, dhdt = 0, dhdp = 0;
  std::vector<Real> res;
  std::vector<Int> starts;
};

// The names of a property set, each padded to its 32 characters.
std::string property_names(std::initializer_list<const char*> names) {
  std::string field;
  for (const std::string s : names) field += s + std::string(size_t(kNameLen) - s.size(), ' ');
  return field;
}

// With pressure set (and derivs), the pressure slopes come too: the stage pressures are unknowns.
Int evaluate(Real t, Real p, const std::vector<Real>& comp, Int n, const Int* ids, const Int* opt, bool liquid,
             bool derivs, PhaseSet& out, bool pressure = false) {
  static const std::string values = property_names({"PHIMX", "HMX"});
  static const std::string all = property_names({"PHIMX", "PHIMX.DN", "PHIMX.DT", "HMX", "HMX.DN", "HMX.DT"});
  static const std::string with_p =
      property_names({"PHIMX", "PHIMX.DN", "PHIMX.DT", "HMX", "HMX.DN", "HMX.DT", "PHIMX.DP", "HMX.DP"});
  pressure = pressure && derivs;
  const std::string& field = pressure ? with_p : derivs ? all : values;
  const Int count = pressure ? 8 : derivs ? 6 : 2;
  const Int len = pressure ? n * n + 4 * n + 3 : derivs ? n * n + 3 * n + 2 : n + 1;
  out.res.assign(size_t(len), 0.0);
  out.starts.assign(size_t(count), 1);
  const Int one = 1, level = UU_KDXRC1.i(uurc1::PLEVEL), nl = kNameLen, pl = 1;
  Int status = 0;
  PPMON_CALPRP(&t, &p, comp.data(), &one, &n, ids, opt, &level, &one, field.data(), &count, liquid ? "L" : "V", &one,
               out.res.data(), &len, out.starts.data(), &status, &nl, &pl);
  if (status < 0) return status;
  auto block = [&](std::vector<Real>& to, int k, Int m) {
    const auto from = out.res.begin() + (out.starts[size_t(k)] - 1);
    to.assign(from, from + m);
  };
  block(out.phi, 0, n);
  if (!derivs) {
    out.h = out.res[size_t(out.starts[1] - 1)];
    return 0;
  }
  block(out.dphidn, 1, n * n);
  block(out.dphidt, 2, n);
  out.h = out.res[size_t(out.starts[3] - 1)];
  block(out.hdn, 4, n);
  out.dhdt = out.res[size_t(out.starts[5] - 1)];
  if (pressure) {
    block(out.dphidp, 6, n);
    out.dhdp = out.res[size_t(out.starts[7] - 1)];
  }
  return 0;
}

// A utility's heat capacity evaluated at its stage's temperature moves with that temperature:
// its slope by a forward step from the value the unpacking left. Returns 0, or the run's stop
// when the property system cannot give the capacity at the step.
Int utility_slopes(const Shape& sh, const EqState& st, StageDerivs& d) {
  const Int nu = st.ucu.size();
  d.dcudt.assign(size_t(nu), 0.0);
  for (Int j = 1; j <= sh.nstg && j <= st.ucode.size(); ++j) {
    const Int m = st.ucode(j);
    if (m <= 0 || m > nu || st.ucomp.size() < m || st.uopt.size() < 6 * m || st.up.size() < m ||
        st.utin.size() < m || st.uphase.size() < m || st.uua.size() < m || st.ufu.size() < m)
      continue;
    const Real delta = std::max(DU_RDREA4.r(14) * st.T(j), DMS_RGLOB.r(dmsw::FLOOR));
    const Real t = st.T(j) + delta;
    Real cu = st.ucu(m);
    Int status = 0;
    DU_KOLCPA(&j, &t, &st.ucomp(m), &st.uopt(6 * (m - 1) + 1), &st.up(m), &st.utin(m), &st.uphase(m), &cu, &st.uua(m),
              &st.ufu(m), st.uhin.size() >= m ? &st.uhin(m) : nullptr, &status);
    if (status != 0) return colstate::utility_failure("CMBALJ", j);
    d.dcudt[size_t(m - 1)] = (cu - st.ucu(m)) / delta;
  }
  return 0;
}

// The free-water option record: the stage's, its property method replaced by the free-water
// method when the stage names one.
void free_water_options(const Int* o, Int* fwopt) {
  std::copy(o, o + 6, fwopt);
  if (o[4] != 0) fwopt[0] = o[4];
}

// The pure free water at (t, p), with its derivative sets when asked.
Int free_water_at(Real t, Real p, const Int* o, bool derivs, bool pres, PhaseSet& W) {
  Int fwopt[6];
  free_water_options(o, fwopt);
  const Int wid = UU_KDXC13.i(uufw::WATERID);
  return evaluate(t, p, {1.0}, 1, &wid, fwopt, true, derivs, W, pres);
}

// The free water of stage 1: Kw = phiL(water)/phi(pure water), the reciprocal of water's
// saturation fraction in the condenser liquid, and hW, the molar enthalpy of the pure free
// water, both with the free-water property method (word 5 of the stage's option record) as the
// outside loop's fit takes them.
Int free_water(Real t, Real p, Int nc, const Int* o, const PhaseSet& L, Real ls, StageDerivs* d, bool pres,
               PhaseSet& W) {
  const Int iw = UU_KDXC13.i(uufw::WATER);
  if (iw < 1 || iw > nc || !o) return -1;
  if (Int s = free_water_at(t, p, o, d != nullptr, pres, W); s != 0) return s;
  const Real phil = L.phi[size_t(iw - 1)], phiw = W.phi[0];
  if (!(phil > 0.0) || !(phiw > 0.0)) return -1;
  const Real kw = phil / phiw;
  DU_RDREA4.r(11) = kw;
  DU_RDREA4.r(12) = W.h;
  if (!d) return 0;
  for (Int m = 1; m <= nc; ++m)
    d->dKwdl[size_t(m - 1)] = ls > 0 ? kw * L.dphidn[size_t((m - 1) * nc + (iw - 1))] / (ls * phil) : 0.0;
  d->dKwdT = kw * (L.dphidt[size_t(iw - 1)] / phil - W.dphidt[0] / phiw);
  d->dhWdT = W.dhdt;
  if (pres) {
    d->dKwdP = kw * (L.dphidp[size_t(iw - 1)] / phil - W.dphidp[0] / phiw);
    d->dhWdP = W.dhdp;
  }
  return 0;
}

// The least steps of the difference route: the temperatures' (K) and the pressure's (N/m2).
constexpr Real kStageTempStep = 1e-3, kStagePresStep = 1e-2;

// The subcooled reflux's molar enthalpy's slope in its temperature, by a forward step from SC,
// where that temperature moves (degrees below the condenser's, or its own unknown).
Int reflux_temperature_slope(Real tsc, Real p, const std::vector<Real>& x, Int nc, IVec ids, const Int* o,
                             const PhaseSet& SC) {
  KDXR_RDHDIR.r(rdhdir::DHDT) = 0.0;
  if (UU_KDXRC1.i(uurc1::SUBCOOL) != 2 && !variable(15)) return 0;
  const Real ds = std::max(DU_RDREA4.r(14) * tsc, kStageTempStep);
  PhaseSet A;
  const Int s = evaluate(tsc + ds, p, x, nc, ids.data(), o, true, false, A);
  if (s != 0) return s < 0 ? colstate::property_failure("CMBLR1", 1, true, tsc + ds, p, s, kCmbalFailed) : s;
  KDXR_RDHDIR.r(rdhdir::DHDT) = (A.h - SC.h) / ds;
  return 0;
}

// The values of a stage that its differences start from: the phases at T (and at TV), the
// subcooled reflux and the free water of stage 1.
struct StageBase {
  const PhaseSet &L, &V, &LV, &VV, &SC, &W;
};

// Stage j's derivatives by forward differences of the same property sets that gave its values:
// each liquid flow, each vapour flow, the temperatures and, where the stage pressures are
// unknowns, the pressure. Before each perturbed liquid the saved chemistry state follows the added
// moles, and gets its base back after the loop. Returns 0 or the first failed evaluation's stop.
// (reflux false: the subcooled reflux's slopes are the caller's, its liquid not the stage's)
Int stage_differences(const Shape& sh, Int j, const Int* o, IVec ids, const EqState& st, const std::vector<Real>& x,
                      const std::vector<Real>& y, const StageBase& b, StageDerivs& d, bool reflux = true) {
  const Int nc = sh.nc;
  const Real t = st.T(j), tv = sh.tv ? st.TV(j) : t, p = st.P(j), ls = st.Ls(j), vs = st.Vs(j);
  const Real r = DU_RDREA4.r(14);
  const bool pres = sh.pv[6], comp = sh.kform < 3;
  const bool sub = reflux && j == 1 && UU_KDXRC1.i(uurc1::SUBCOOL) != 0, fw = j == 1 && sh.fw;
  const Int iw = UU_KDXC13.i(uufw::WATER);
  const Real tsc = sub ? UU_KDXC10.r(uufw::TSUB) : t, kw = fw ? DU_RDREA4.r(11) : 0.0;
  Int status = 0;
  const auto at = [&](Real tp, Real pp, const std::vector<Real>& c, bool liquid, PhaseSet& out) {
    if (status != 0) return false;
    const Int s = evaluate(tp, pp, c, nc, ids.data(), o, liquid, false, out);
    if (s != 0) status = s < 0 ? colstate::property_failure("CMBLR1", j, liquid, tp, pp, s, kCmbalFailed) : s;
    return status == 0;
  };
  const auto water_at = [&](Real tp, Real pp, PhaseSet& out) {
    if (status == 0) status = free_water_at(tp, pp, o, false, false, out);
    return status == 0;
  };
  const auto ratio = [](const PhaseSet& l, const PhaseSet& v, Int i) {
    return l.phi[size_t(i - 1)] / v.phi[size_t(i - 1)];
  };
  PhaseSet A, B;
  std::vector<Real> z(static_cast<size_t>(nc));

  // Liquid flows: the partial enthalpies always, the K-values' slopes unless the diagonal form
  // leaves them out; none for a component kept out of the liquid.
  {
    ChemistryLoop chem(t, p, o);
    for (Int m = 1; m <= nc && status == 0; ++m) {
      if (!in_liquid(st, m)) continue;
      const Real dm = difference_flow_step(r, st.l(m, j), ls), lp = ls + dm;
      for (Int k = 1; k <= nc; ++k) z[size_t(k - 1)] = (st.l(k, j) + (k == m ? dm : 0.0)) / lp;
      chem.perturb(ids(m), ls, dm);
      if (!at(t, p, z, true, A)) break;
      d.hlp(m, j) = (A.h * lp - b.L.h * ls) / dm;
      if (comp && ls > 0)
        for (Int i = 1; i <= nc; ++i) d.dkl(i, m, j) = (ratio(A, b.V, i) - st.K(i, j)) / dm;
      // (beside held water, whose slopes read Kw's in the diagonal form too)
      if (fw && (comp || !reflux) && ls > 0) d.dKwdl[size_t(m - 1)] = (A.phi[size_t(iw - 1)] / b.W.phi[0] - kw) / dm;
      if (sh.tv && comp && ls > 0 && at(tv, p, z, true, B))
        for (Int i = 1; i <= nc; ++i) d.dkvl(i, m, j) = (ratio(B, b.VV, i) - st.KV(i, j)) / dm;
      if (sub && at(tsc, p, z, true, B)) d.hsubp[size_t(m - 1)] = (B.h * lp - b.SC.h * ls) / dm;
    }
  }
  // Vapour flows: the vapour's partial enthalpies at its own temperature.
  for (Int m = 1; m <= nc && status == 0; ++m) {
    if (!in_vapour(st, m)) continue;
    const Real dm = difference_flow_step(r, st.v(m, j), vs), vp = vs + dm;
    for (Int k = 1; k <= nc; ++k) z[size_t(k - 1)] = (st.v(k, j) + (k == m ? dm : 0.0)) / vp;
    if (!at(t, p, z, false, A)) break;
    if (comp && vs > 0)
      for (Int i = 1; i <= nc; ++i) d.dkv(i, m, j) = (ratio(b.L, A, i) - st.K(i, j)) / dm;
    if (sh.tv && !at(tv, p, z, false, B)) break;
    const PhaseSet& vap = sh.tv ? B : A;
    d.hvp(m, j) = (vap.h * vp - (sh.tv ? b.VV : b.V).h * vs) / dm;
    if (sh.tv && comp && vs > 0)
      for (Int i = 1; i <= nc; ++i) d.dkvv(i, m, j) = (ratio(b.LV, B, i) - st.KV(i, j)) / dm;
  }
  // Temperatures: the stage's, and the vapour's where it has its own. The vapour's enthalpy
  // steps by the stage temperature's step, its K-values by their own temperature's.
  const Real dt = std::max(r * t, kStageTempStep);
  if (at(t + dt, p, x, true, A) && at(t + dt, p, y, false, B)) {
    for (Int i = 1; i <= nc; ++i) d.dkt(i, j) = (ratio(A, B, i) - st.K(i, j)) / dt;
    d.dhLdT[size_t(j - 1)] = (A.h - b.L.h) / dt;
    if (!sh.tv) d.dhVdT[size_t(j - 1)] = (B.h - b.V.h) / dt;
    if (sh.tv && at(tv + dt, p, y, false, B)) d.dhVdT[size_t(j - 1)] = (B.h - b.VV.h) / dt;
    PhaseSet Wt;
    if (fw && water_at(t + dt, p, Wt)) {
      d.dKwdT = (A.phi[size_t(iw - 1)] / Wt.phi[0] - kw) / dt;
      d.dhWdT = (Wt.h - b.W.h) / dt;
    }
  }
  const Real dtv = std::max(r * tv, kStageTempStep);
  if (sh.tv && at(tv + dtv, p, x, true, A) && at(tv + dtv, p, y, false, B)) {
    for (Int i = 1; i <= nc; ++i) d.dkvt(i, j) = (ratio(A, B, i) - st.KV(i, j)) / dtv;
  }
  // A reflux temperature given as degrees below the condenser's moves with it, and one that is an
  // unknown of its own with that unknown.
  if (sub && status == 0) status = reflux_temperature_slope(tsc, p, x, nc, ids, o, b.SC);
  if (!pres) {
    if (sub) KDXR_RDHDIR.r(rdhdir::DHDP) = 0.0;
    return status;
  }
  // Pressure.
  const Real dp = std::max(r * p, kStagePresStep);
  if (at(t, p + dp, x, true, A) && at(t, p + dp, y, false, B)) {
    for (Int i = 1; i <= nc; ++i) d.dkp(i, j) = (ratio(A, B, i) - st.K(i, j)) / dp;
    d.dhLdP[size_t(j - 1)] = (A.h - b.L.h) / dp;
    if (!sh.tv) d.dhVdP[size_t(j - 1)] = (B.h - b.V.h) / dp;
    PhaseSet Wp;
    if (fw && water_at(t, p + dp, Wp)) {
      d.dKwdP = (A.phi[size_t(iw - 1)] / Wp.phi[0] - kw) / dp;
      d.dhWdP = (Wp.h - b.W.h) / dp;
    }
  }
  if (sh.tv && at(tv, p + dp, x, true, A) && at(tv, p + dp, y, false, B)) {
    for (Int i = 1; i <= nc; ++i) d.dkvp(i, j) = (ratio(A, B, i) - st.KV(i, j)) / dp;
    d.dhVdP[size_t(j - 1)] = (B.h - b.VV.h) / dp;
  }
  if (sub && at(tsc, p + dp, x, true, A)) KDXR_RDHDIR.r(rdhdir::DHDP) = (A.h - b.SC.h) / dp;
  return status;
}

}  // namespace

Real difference_flow_step(Real r, Real f, Real total) {
  constexpr Real kFloor = 1e-10, kShare = 1e-7;
  return std::max(r * f, std::max(kFloor, kShare * std::abs(total)));
}

Int free_water_state(Real t, Real p, const Int* o, Real& h, Real& v) {
  const Int wid = UU_KDXC13.i(uufw::WATERID);
  if (!o || wid < 1) return -1;
  PhaseSet W;
  if (Int s = free_water_at(t, p, o, false, false, W); s != 0) return s;
  h = W.h;
  Int fwopt[6];
  free_water_options(o, fwopt);
  Int n = 1, level = UU_KDXRC1.i(uurc1::PLEVEL), code = 1, status = 0;
  Real z = 1.0, dv = 0.0;
  PPMON_VOLL(&t, &p, &z, &n, &wid, fwopt, &level, &code, &v, &dv, &status);
  return status < 0 ? status : 0;
}

// The decanted water beside a subcooled reflux leaves with the reflux, at its temperature tsc,
// and is decanted there: the condenser's liquid holds water at its saturation at tsc (Kw from
// the liquid and pure water at tsc, in place of the condenser's temperature). The slopes in tsc
// only where that temperature moves (degrees of subcooling, or its own unknown), as the reflux's
// own enthalpy takes them; those of Kw by forward differences of the same evaluations.
// The last value, for the results' subcooling duty.
static Real last_hwsub = 0.0;
static Int subcooled_free_water(const Shape& sh, Real tsc, Real p, const Int* o, IVec ids, const std::vector<Real>& x,
                                bool sets, EqState& st, StageDerivs* d) {
  const Int nc = sh.nc, iw = UU_KDXC13.i(uufw::WATER);
  const bool pres = sh.pv[6];
  PhaseSet W, L;
  if (Int s = free_water_at(tsc, p, o, d && sets, pres && sets, W); s != 0) return s;
  if (Int s = evaluate(tsc, p, x, nc, ids.data(), o, true, false, L); s != 0) return s;
  if (!(L.phi[size_t(iw - 1)] > 0.0) || !(W.phi[0] > 0.0)) return -1;
  const Real kw = L.phi[size_t(iw - 1)] / W.phi[0];
  st.hWsub = last_hwsub = W.h;
  DU_RDREA4.r(11) = kw;
  if (!d) return 0;
  const bool moves = UU_KDXRC1.i(uurc1::SUBCOOL) == 2 || variable(15);
  d->dhWsdT = 0.0, d->dhWsdP = 0.0, d->dKwdT = 0.0, d->dKwdP = 0.0;
  std::fill(d->dKwdl.begin(), d->dKwdl.end(), 0.0);
  const Real r = DU_RDREA4.r(14), ls = st.Ls(1);
  PhaseSet A, B;
  std::vector<Real> z(static_cast<size_t>(nc));
  if (sh.kform < 3 && ls > 0)
    for (Int m = 1; m <= nc; ++m) {
      if (!in_liquid(st, m)) continue;
      const Real dm = difference_flow_step(r, st.l(m, 1), ls), lp = ls + dm;
      for (Int k = 1; k <= nc; ++k) z[size_t(k - 1)] = (st.l(k, 1) + (k == m ? dm : 0.0)) / lp;
      if (Int s = evaluate(tsc, p, z, nc, ids.data(), o, true, false, A); s != 0) return s;
      d->dKwdl[size_t(m - 1)] = (A.phi[size_t(iw - 1)] / W.phi[0] - kw) / dm;
    }
  if (moves) {
    const Real dt = std::max(r * tsc, kStageTempStep);
    if (Int s = free_water_at(tsc + dt, p, o, false, false, B); s != 0) return s;
    if (Int s = evaluate(tsc + dt, p, x, nc, ids.data(), o, true, false, A); s != 0) return s;
    d->dKwdT = (A.phi[size_t(iw - 1)] / B.phi[0] - kw) / dt;
    d->dhWsdT = sets ? W.dhdt : (B.h - W.h) / dt;
  }
  if (pres) {
    const Real dp = std::max(r * p, kStagePresStep);
    if (Int s = free_water_at(tsc, p + dp, o, false, false, B); s != 0) return s;
    if (Int s = evaluate(tsc, p + dp, x, nc, ids.data(), o, true, false, A); s != 0) return s;
    d->dKwdP = (A.phi[size_t(iw - 1)] / B.phi[0] - kw) / dp;
    d->dhWsdP = sets ? W.dhdp : (B.h - W.h) / dp;
  }
  return 0;
}

Real subcooled_water_enthalpy() { return last_hwsub; }

// The held water: the reflux's flows l are decanted at the reflux's temperature, and stage 1's
// liquid at its own, l with e more water, is saturated there: Kw(T1, l + e) (lw + e) = Ls + e.
// Kw moves little with e, so substituting the saturation fraction settles e in a few steps.
static Real last_held = 0.0;
constexpr int kHeldSteps = 50;
static Int held_water_at(const Shape& sh, Real t, Real p, const Int* o, IVec ids, const EqState& st, Real& e) {
  const Int nc = sh.nc, iw = UU_KDXC13.i(uufw::WATER);
  e = 0.0;
  // (no free water: the reflux holds all of it, below its saturation at either temperature)
  if (!UU_KDXC12.on(2) || iw < 1 || iw > nc) return 0;
  PhaseSet W, L;
  if (Int s = free_water_at(t, p, o, false, false, W); s != 0) return s;
  const Real lw = st.l(iw, 1), ls = st.Ls(1);
  std::vector<Real> z(static_cast<size_t>(nc));
  for (int step = 0; step < kHeldSteps; ++step) {
    for (Int k = 1; k <= nc; ++k) z[size_t(k - 1)] = (st.l(k, 1) + (k == iw ? e : 0.0)) / (ls + e);
    if (Int s = evaluate(t, p, z, nc, ids.data(), o, true, false, L); s != 0) return s;
    const Real kw = L.phi[size_t(iw - 1)] / W.phi[0];
    // Water no more volatile than the liquid: no saturation to hold it to.
    if (!(kw > 1.0)) return e = 0.0, 0;
    const Real xs = 1.0 / kw, next = (xs * ls - lw) / (1.0 - xs);
    const bool settled = std::abs(next - e) <= 1e-14 * std::max(ls, DMS_RGLOB.r(dmsw::FLOOR));
    e = next;
    if (settled) return 0;
  }
  // (a liquid whose water the substitution cannot settle fails as its evaluation would)
  return -1;
}

// The held water's slopes from Kw's at T(1) (the stage liquid's, whose flows are l + e):
// implicit in F = Kw (lw + e) - (Ls + e) = 0, de = -dF/F_e.
static void held_water_slopes(const Shape& sh, const EqState& st, StageDerivs& d) {
  const Int nc = sh.nc, iw = UU_KDXC13.i(uufw::WATER);
  std::fill(d.dwhdl.begin(), d.dwhdl.end(), 0.0);
  d.dwhdT = d.dwhdP = 0.0;
  if (!UU_KDXC12.on(2) || st.wheld == 0.0) return;
  const Real kw = DU_RDREA4.r(11), lw = st.l(iw, 1) + st.wheld;
  const Real fe = d.dKwdl[size_t(iw - 1)] * lw + kw - 1.0;
  if (!(std::abs(fe) > 0.0)) return;
  for (Int m = 1; m <= nc; ++m)
    d.dwhdl[size_t(m - 1)] = -(d.dKwdl[size_t(m - 1)] * lw + (m == iw ? kw : 0.0) - 1.0) / fe;
  d.dwhdT = -d.dKwdT * lw / fe;
  d.dwhdP = sh.pv[6] ? -d.dKwdP * lw / fe : 0.0;
}

// The subcooled reflux's slopes by differences beside held water: its partial enthalpies along
// the reflux's flows, its molar enthalpy's in its temperature and in P(1), from SC at the
// reflux's composition x.
static Int reflux_differences(const Shape& sh, const Int* o, IVec ids, const EqState& st, const std::vector<Real>& x,
                              const PhaseSet& SC, StageDerivs& d) {
  const Int nc = sh.nc;
  const Real tsc = UU_KDXC10.r(uufw::TSUB), p = st.P(1), ls = st.Ls(1), r = DU_RDREA4.r(14);
  PhaseSet A;
  std::vector<Real> z(static_cast<size_t>(nc));
  const auto fail = [&](Real tp, Real pp, Int s) {
    return s < 0 ? colstate::property_failure("CMBLR1", 1, true, tp, pp, s, kCmbalFailed) : s;
  };
  for (Int m = 1; m <= nc; ++m) {
    if (!in_liquid(st, m)) continue;
    const Real dm = difference_flow_step(r, st.l(m, 1), ls), lp = ls + dm;
    for (Int k = 1; k <= nc; ++k) z[size_t(k - 1)] = (st.l(k, 1) + (k == m ? dm : 0.0)) / lp;
    if (Int s = evaluate(tsc, p, z, nc, ids.data(), o, true, false, A); s != 0) return fail(tsc, p, s);
    d.hsubp[size_t(m - 1)] = (A.h * lp - SC.h * ls) / dm;
  }
  if (Int s = reflux_temperature_slope(tsc, p, x, nc, ids, o, SC); s != 0) return s;
  KDXR_RDHDIR.r(rdhdir::DHDP) = 0.0;
  if (!sh.pv[6]) return 0;
  const Real dp = std::max(r * p, kStagePresStep);
  if (Int s = evaluate(tsc, p + dp, x, nc, ids.data(), o, true, false, A); s != 0) return fail(tsc, p + dp, s);
  KDXR_RDHDIR.r(rdhdir::DHDP) = (A.h - SC.h) / dp;
  return 0;
}

bool water_held(const Shape& sh) { return sh.fw && UU_KDXRC1.i(uurc1::SUBCOOL) != 0 && !sh.tv; }

Real held_water() { return last_held; }

Int stage_properties(const Shape& sh, IVec opt, IVec ids, EqState& st, StageDerivs* d) {
  const Int nc = sh.nc;
  if (d) d->size(nc, sh.nstg);
  std::vector<Real> x(static_cast<size_t>(nc)), y(static_cast<size_t>(nc));
  PhaseSet L, V, LV, VV, SC, W;
  // Without the property sets' derivatives (a chemistry's speciated liquid, or the input's
  // choice) the values come from the sets and the derivatives by differences of them.
  const bool deriv = d != nullptr, sets = deriv && KDXR_RDREA8.on(rdrea8::PROPSET);
  for (Int j = 1; j <= sh.nstg; ++j) {
    const StageChemistryWords words(j, deriv);
    Real ls = 0, vs = 0;
    for (Int i = 1; i <= nc; ++i) ls += st.l(i, j), vs += st.v(i, j);
    st.Ls(j) = ls, st.Vs(j) = vs;
    for (Int i = 1; i <= nc; ++i) {
      x[size_t(i - 1)] = st.x(i, j) = ls > 0 ? st.l(i, j) / ls : 0.0;
      y[size_t(i - 1)] = st.y(i, j) = vs > 0 ? st.v(i, j) / vs : 0.0;
    }
    const Int* o = opt.size() >= 6 * j ? &opt(6 * (j - 1) + 1) : nullptr;
    const Real t = st.T(j), p = st.P(j);
    const bool pres = sh.pv[6];
    // Beside held water the stage's liquid is the reflux's with that water: its properties are
    // taken there (the reflux's own at its temperature, from xr), on the liquid's flows.
    const bool held = j == 1 && water_held(sh);
    std::vector<Real> xr;
    if (held) {
      xr = x;
      if (Int s0 = held_water_at(sh, t, p, o, ids, st, st.wheld); s0 != 0)
        return s0 < 0 ? colstate::property_failure("CMBLR1", 1, true, t, p, s0, kCmbalFailed) : s0;
      last_held = st.wheld;
      const Int iw = UU_KDXC13.i(uufw::WATER);
      for (Int i = 1; i <= nc; ++i) x[size_t(i - 1)] = (st.l(i, 1) + (i == iw ? st.wheld : 0.0)) / (ls + st.wheld);
      ls += st.wheld;
    } else if (j == 1) {
      st.wheld = last_held = 0.0;
    }
    const std::vector<Real>& xsc = held ? xr : x;
    // A phase the property system cannot evaluate stops the solve by name: the cause is the
    // property (an electrolyte liquid's speciation), not the linear solver that would report it.
    const auto phase = [&](Real tp, const std::vector<Real>& c, bool liquid, PhaseSet& out) {
      const Int s = evaluate(tp, p, c, nc, ids.data(), o, liquid, sets, out, pres);
      return s < 0 ? colstate::property_failure("CMBLR1", j, liquid, tp, p, s, kCmbalFailed) : s;
    };
    Int s = phase(t, x, true, L);
    if (s == 0) s = phase(t, y, false, V);
    if (s == 0 && sh.tv) s = phase(st.TV(j), x, true, LV);
    if (s == 0 && sh.tv) s = phase(st.TV(j), y, false, VV);
    if (s != 0) return s;
    const PhaseSet& vap = sh.tv ? VV : V;
    // PRPDK: the stage's K-values (and KV at the vapour's temperature) from these evaluations.
    for (Int i = 1; i <= nc; ++i) {
      st.K(i, j) = L.phi[size_t(i - 1)] / V.phi[size_t(i - 1)];
      if (sh.tv) st.KV(i, j) = LV.phi[size_t(i - 1)] / VV.phi[size_t(i - 1)];
    }
    // PRPDH: the phases' molar enthalpies, from the same evaluations.
    st.hL(j) = L.h, st.hV(j) = vap.h;
    if (st.hS.size() >= j) st.hS(j) = 0.0;
    // The reflux leaves the condenser below its bubble point, with the condenser liquid's
    // composition.
    if (j == 1 && UU_KDXRC1.i(uurc1::SUBCOOL) != 0) {
      const Real tsc = subcooled_temperature(t);
      UU_KDXC10.r(uufw::TSUB) = tsc;
      if (Int s2 = evaluate(tsc, p, xsc, nc, ids.data(), o, true, sets, SC, pres); s2 != 0) return s2;
      UU_KDXC10.r(6) = SC.h;
    }
    if (j == 1 && sh.fw) {
      if (Int s3 = free_water(t, p, nc, o, L, ls, sets ? d : nullptr, pres, W); s3 != 0) return s3;
      // (held: the reflux's decant at its temperature after the held water's slopes, which read
      // the stage's at T(1))
      if (UU_KDXRC1.i(uurc1::SUBCOOL) != 0 && !held)
        if (Int s5 = subcooled_free_water(sh, UU_KDXC10.r(uufw::TSUB), p, o, ids, x, sets, st, d); s5 != 0) return s5;
    }
    if (held && !d)
      if (Int s7 = subcooled_free_water(sh, UU_KDXC10.r(uufw::TSUB), p, o, ids, xr, false, st, d); s7 != 0) return s7;
    if (!d) continue;
    if (!sets) {
      if (held) {
        // The differences step the stage's liquid, the reflux's flows with the held water.
        const Int iw = UU_KDXC13.i(uufw::WATER);
        st.l(iw, 1) += st.wheld, st.Ls(1) += st.wheld;
        const Int s4 = stage_differences(sh, j, o, ids, st, x, y, {L, V, LV, VV, SC, W}, *d, false);
        st.l(iw, 1) -= st.wheld, st.Ls(1) = ls - st.wheld;
        if (s4 != 0) return s4;
        held_water_slopes(sh, st, *d);
        if (Int s8 = reflux_differences(sh, o, ids, st, xr, SC, *d); s8 != 0) return s8;
        if (Int s6 = subcooled_free_water(sh, UU_KDXC10.r(uufw::TSUB), p, o, ids, xr, false, st, d); s6 != 0) return s6;
        continue;
      }
      if (Int s4 = stage_differences(sh, j, o, ids, st, x, y, {L, V, LV, VV, SC, W}, *d); s4 != 0) return s4;
      // (the differences took the free water at the condenser's temperature)
      if (j == 1 && sh.fw && UU_KDXRC1.i(uurc1::SUBCOOL) != 0)
        if (Int s6 = subcooled_free_water(sh, UU_KDXC10.r(uufw::TSUB), p, o, ids, x, false, st, d); s6 != 0) return s6;
      continue;
    }
    if (j == 1 && UU_KDXRC1.i(uurc1::SUBCOOL) != 0) {
      for (Int i = 1; i <= nc; ++i) d->hsubp[size_t(i - 1)] = SC.h + SC.hdn[size_t(i - 1)];
      // A reflux temperature given as degrees below the condenser's moves with it, and one that is
      // an unknown of its own with that unknown.
      KDXR_RDHDIR.r(rdhdir::DHDT) = UU_KDXRC1.i(uurc1::SUBCOOL) == 2 || variable(15) ? SC.dhdt : 0.0;
      KDXR_RDHDIR.r(rdhdir::DHDP) = pres ? SC.dhdp : 0.0;
    }
    // K = phiL/phiV: the liquid coefficients move with the liquid flows, the vapour ones with the
    // vapour flows; a mole-number derivative at 1 kmol is the flow derivative times the total.
    auto fill = [&](const PhaseSet& l, const PhaseSet& v, auto&& dkl, auto&& dkv, auto&& dkt) {
      for (Int i = 1; i <= nc; ++i) {
        const Real k = l.phi[size_t(i - 1)] / v.phi[size_t(i - 1)];
        for (Int m = 1; m <= nc; ++m) {
          const size_t e = size_t((m - 1) * nc + (i - 1));
          dkl(i, m) = ls > 0 ? k * l.dphidn[e] / (ls * l.phi[size_t(i - 1)]) : 0.0;
          dkv(i, m) = vs > 0 ? -k * v.dphidn[e] / (vs * v.phi[size_t(i - 1)]) : 0.0;
        }
        dkt(i) = k * (l.dphidt[size_t(i - 1)] / l.phi[size_t(i - 1)] - v.dphidt[size_t(i - 1)] / v.phi[size_t(i - 1)]);
      }
    };
    // (the held water keeps its full slopes, Kw's at T(1) in the liquid's flows among them)
    if (held) held_water_slopes(sh, st, *d);
    // The diagonal form leaves the K-values' composition dependence out of its rows, the free
    // water's too.
    if (sh.kform >= 3) {
      for (auto* ph : {&L, &V, &LV, &VV}) std::fill(ph->dphidn.begin(), ph->dphidn.end(), 0.0);
      std::fill(d->dKwdl.begin(), d->dKwdl.end(), 0.0);
    }
    fill(
        L, V, [&](Int i, Int m) -> Real& { return d->dkl(i, m, j); },
        [&](Int i, Int m) -> Real& { return d->dkv(i, m, j); }, [&](Int i) -> Real& { return d->dkt(i, j); });
    if (sh.tv)
      fill(
          LV, VV, [&](Int i, Int m) -> Real& { return d->dkvl(i, m, j); },
          [&](Int i, Int m) -> Real& { return d->dkvv(i, m, j); }, [&](Int i) -> Real& { return d->dkvt(i, j); });
    for (Int i = 1; i <= nc; ++i) {
      d->hlp(i, j) = L.h + L.hdn[size_t(i - 1)];
      d->hvp(i, j) = vap.h + vap.hdn[size_t(i - 1)];
    }
    d->dhLdT[size_t(j - 1)] = L.dhdt;
    d->dhVdT[size_t(j - 1)] = vap.dhdt;
    if (pres) {
      for (Int i = 1; i <= nc; ++i)
        d->dkp(i, j) = st.K(i, j) * (L.dphidp[size_t(i - 1)] / L.phi[size_t(i - 1)] -
                                     V.dphidp[size_t(i - 1)] / V.phi[size_t(i - 1)]);
      if (sh.tv)
        for (Int i = 1; i <= nc; ++i)
          d->dkvp(i, j) = st.KV(i, j) * (LV.dphidp[size_t(i - 1)] / LV.phi[size_t(i - 1)] -
                                         VV.dphidp[size_t(i - 1)] / VV.phi[size_t(i - 1)]);
      d->dhLdP[size_t(j - 1)] = L.dhdp;
      d->dhVdP[size_t(j - 1)] = vap.dhdp;
    }
    if (held) {
      if (Int s9 = subcooled_free_water(sh, UU_KDXC10.r(uufw::TSUB), p, o, ids, xr, true, st, d); s9 != 0) return s9;
    }
  }
  return d ? utility_slopes(sh, st, *d) : 0;
}

}  // namespace kdx::cmb
