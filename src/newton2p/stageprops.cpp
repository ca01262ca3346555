// Stage property pass of the two-phase Newton system (rigorous properties): K-values at the stage
// temperature (and at the vapour temperature when the stages have one), molar enthalpies of the
// liquid and the vapour and, for the Jacobian, their derivatives with respect to the stage's
// component flows and temperatures, all from the property monitor's property sets.
//
// Inputs: the column state (flows, T, TV, P), the stage property-option records, the component
// numbers. Outputs: Ls, Vs, x, y, K, KV, hL, hV (hS 0: the solids' pass follows) of every stage, the subcooled reflux's
// temperature and enthalpy (UU_KDXC10 words 1 and 6); with derivatives, the StageDerivs (and
// the slopes of the utilities' heat capacities). Status: 0, or the first failed evaluation's status (a failed property is a failed
// request, never a silent value). Kept state: none.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/du.h"
#include "engine/du/records.h"
#include "engine/props/ppmon.h"
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/records/newton.h"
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

// The free water of stage 1: Kw = phiL(water)/phi(pure water), the reciprocal of water's
// saturation fraction in the condenser liquid, and hW, the molar enthalpy of the pure free
// water, both with the free-water property method (word 5 of the stage's option record) as the
// outside loop's fit takes them.
Int free_water(Real t, Real p, Int nc, const Int* o, const PhaseSet& L, Real ls, StageDerivs* d, bool pres) {
  const Int iw = UU_KDXC13.i(uufw::WATER);
  if (iw < 1 || iw > nc || !o) return -1;
  Int fwopt[6];
  free_water_options(o, fwopt);
  const Int wid = UU_KDXC13.i(uufw::WATERID);
  PhaseSet W;
  if (Int s = evaluate(t, p, {1.0}, 1, &wid, fwopt, true, d != nullptr, W, pres); s != 0) return s;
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

}  // namespace

Int free_water_state(Real t, Real p, const Int* o, Real& h, Real& v) {
  const Int wid = UU_KDXC13.i(uufw::WATERID);
  if (!o || wid < 1) return -1;
  Int fwopt[6];
  free_water_options(o, fwopt);
  PhaseSet W;
  if (Int s = evaluate(t, p, {1.0}, 1, &wid, fwopt, true, false, W); s != 0) return s;
  h = W.h;
  Int n = 1, level = UU_KDXRC1.i(uurc1::PLEVEL), code = 1, status = 0;
  Real z = 1.0, dv = 0.0;
  PPMON_VOLL(&t, &p, &z, &n, &wid, fwopt, &level, &code, &v, &dv, &status);
  return status < 0 ? status : 0;
}

Int stage_properties(const Shape& sh, IVec opt, IVec ids, EqState& st, StageDerivs* d) {
  const Int nc = sh.nc;
  if (d) d->size(nc, sh.nstg);
  std::vector<Real> x(static_cast<size_t>(nc)), y(static_cast<size_t>(nc));
  PhaseSet L, V, LV, VV, SC;
  for (Int j = 1; j <= sh.nstg; ++j) {
    Real ls = 0, vs = 0;
    for (Int i = 1; i <= nc; ++i) ls += st.l(i, j), vs += st.v(i, j);
    st.Ls(j) = ls, st.Vs(j) = vs;
    for (Int i = 1; i <= nc; ++i) {
      x[size_t(i - 1)] = st.x(i, j) = ls > 0 ? st.l(i, j) / ls : 0.0;
      y[size_t(i - 1)] = st.y(i, j) = vs > 0 ? st.v(i, j) / vs : 0.0;
    }
    const Int* o = opt.size() >= 6 * j ? &opt(6 * (j - 1) + 1) : nullptr;
    const Real t = st.T(j), p = st.P(j);
    const bool deriv = d != nullptr, pres = sh.pv[6];
    // A phase the property system cannot evaluate stops the solve by name: the cause is the
    // property (an electrolyte liquid's speciation), not the linear solver that would report it.
    const auto phase = [&](Real tp, const std::vector<Real>& c, bool liquid, PhaseSet& out) {
      const Int s = evaluate(tp, p, c, nc, ids.data(), o, liquid, deriv, out, pres);
      return s < 0 ? colstate::property_failure("CMBLR1", j, liquid, tp, p, s, -6) : s;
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
      if (Int s2 = evaluate(tsc, p, x, nc, ids.data(), o, true, deriv, SC, pres); s2 != 0) return s2;
      UU_KDXC10.r(6) = SC.h;
    }
    if (j == 1 && sh.fw) {
      if (Int s3 = free_water(t, p, nc, o, L, ls, d, pres); s3 != 0) return s3;
    }
    if (!d) continue;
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
    // The diagonal form leaves the K-values' composition dependence out of its rows.
    if (sh.kform >= 3) {
      for (auto* ph : {&L, &V, &LV, &VV}) std::fill(ph->dphidn.begin(), ph->dphidn.end(), 0.0);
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
  }
  return d ? utility_slopes(sh, st, *d) : 0;
}

}  // namespace kdx::cmb
