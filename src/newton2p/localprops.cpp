// Stage property pass of the two-phase Newton system with the local model that the outside loop
// fits: K = alpha Kb gamma with ln Kb = A + B (1/T - 1/Tref), activity coefficients of CMBCOF,
// enthalpies as ideal-gas enthalpies plus a departure linear in temperature, and for the
// Jacobian their derivatives with respect to the stage flows and temperatures.
//
// Inputs: the column state, the model's parameters, the component numbers. Outputs: Ls, Vs, x,
// y, K, KV, hL, hV, hS (0: the solids' pass follows) of every stage, gamma and the base K-values,
// the subcooled reflux's temperature and enthalpy (UU_KDXC10 words 1 and 6); with derivatives,
// the StageDerivs. Status: 0, or the ideal-gas routine's negative status. Kept state: each
// stage's last ideal-gas values at its stage temperature (emptied by reset_ideal_gas_memo), and
// the counts of values made and kept.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/du/records.h"
#include "engine/props/ppbase.h"
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/records/records.h"
#include "src/records/newton.h"

namespace kdx::cmb {
namespace {

// Ideal-gas molar enthalpies and heat capacities of the column components at t.
Int ideal_gas(Real t, Int nc, IVec ids, std::vector<Real>& h, std::vector<Real>& cp) {
  h.assign(size_t(nc), 0.0), cp.assign(size_t(nc), 0.0);
  std::vector<Word> dcp(static_cast<size_t>(nc)), scratch(static_cast<size_t>(nc) * 4 + 8);
  std::vector<Real> y(size_t(nc), nc > 0 ? 1.0 / Real(nc) : 0.0), hmix(1);
  const Int kw1 = UU_KDXRC1.i(uurc1::PLEVEL), kw2 = UU_KDXRC1.i(10), both = 3, none = 0;
  Word* w = scratch.data();
  Int status = 0;
  PPBASE_IDLGAS(&t, y.data(), &nc, ids.data(), &kw1, &kw2, &both, w, w, &none, w, w, h.data(), w, w, dcp.data(), w, w,
                hmix.data(), w, w, w, w, w, &status);
  for (Int i = 0; i < nc; ++i) cp[size_t(i)] = dcp[size_t(i)].r;
  return status < 0 ? status : 0;
}

// Each stage's last ideal-gas values and the temperature and options they were made at. The
// Jacobian's pass comes at the point the last residual pass evaluated, and a pass that starts a
// solve at the point the last one ended: a stage whose temperature is the same to the bit has
// the same integrals. Emptied whenever a run lays its system out, so that one run's component
// data never serve another's.
struct IdealGasMemo {
  Real t = 0.0;
  Int kw1 = 0, kw2 = 0;
  std::vector<Int> ids;
  std::vector<Real> h, cp;
  bool valid = false;
};
std::vector<IdealGasMemo> memo;
IdealGasStats stats;

Int stage_ideal_gas(Int j, Real t, Int nc, IVec ids, std::vector<Real>& h, std::vector<Real>& cp) {
  const Int kw1 = UU_KDXRC1.i(uurc1::PLEVEL), kw2 = UU_KDXRC1.i(10);
  if (memo.size() < size_t(j)) memo.resize(size_t(j));
  IdealGasMemo& m = memo[size_t(j - 1)];
  const bool same = m.valid && m.t == t && m.kw1 == kw1 && m.kw2 == kw2 && m.ids.size() == size_t(nc) &&
                    std::equal(m.ids.begin(), m.ids.end(), ids.data());
  if (same) {
    h = m.h, cp = m.cp;
    ++stats.kept;
    return 0;
  }
  ++stats.made;
  m.valid = false;
  if (const Int s = ideal_gas(t, nc, ids, h, cp); s != 0) return s;
  m.t = t, m.kw1 = kw1, m.kw2 = kw2, m.ids.assign(ids.data(), ids.data() + nc), m.h = h, m.cp = cp, m.valid = true;
  return 0;
}

// The subcooled reflux of stage 1 by the model's own line: component enthalpies w(i) Dsub +
// hig(i) at the reflux temperature, Dsub = c + d (Tsub - Tref(1)) with c and d in UU_KDXC10 words
// 2 and 3, weighted by the condenser liquid's fractions. They are formed afresh at a fixed
// reflux temperature too: nothing else on this path keeps them.
Int subcooled_reflux(Int nc, IVec ids, const LocalModel& lm, EqState& st, StageDerivs* d) {
  const Real tsc = subcooled_temperature(st.T(1));
  UU_KDXC10.r(uufw::TSUB) = tsc;
  std::vector<Real> hig, cp;
  if (Int s = ideal_gas(tsc, nc, ids, hig, cp); s != 0) return s;
  const Real dsub = UU_KDXC10.r(uufw::CSUB) + UU_KDXC10.r(uufw::DSUB) * (tsc - lm.Tref(1));
  Real h = 0, dh = 0;
  for (Int i = 1; i <= nc; ++i) {
    const Real hc = lm.w(i) * dsub + hig[size_t(i - 1)];
    h += st.x(i, 1) * hc;
    dh += st.x(i, 1) * (UU_KDXC10.r(uufw::DSUB) * lm.w(i) + cp[size_t(i - 1)]);
    if (d) d->hsubp[size_t(i - 1)] = hc;
  }
  UU_KDXC10.r(6) = h;
  if (d) KDXR_RDHDIR.r(rdhdir::DHDT) = UU_KDXRC1.i(uurc1::SUBCOOL) == 2 || variable(15) ? dh : 0.0;
  return 0;
}

}  // namespace

void reset_ideal_gas_memo() { memo.clear(); }
IdealGasStats ideal_gas_stats() { return stats; }

Int local_properties(const Shape& sh, IVec ids, LocalModel& lm, EqState& st, StageDerivs* d) {
  const Int nc = sh.nc;
  if (d) d->size(nc, sh.nstg);
  const Int ncrec[1] = {nc}, zero = 0, one = 1, form = sh.kform;
  const size_t ncs = static_cast<size_t>(nc);
  std::vector<Real> hig, cp, dgdn(ncs * ncs), dgdnt(ncs), dgdt(ncs);
  for (Int j = 1; j <= sh.nstg; ++j) {
    Real ls = 0, vs = 0;
    for (Int i = 1; i <= nc; ++i) ls += st.l(i, j), vs += st.v(i, j);
    st.Ls(j) = ls, st.Vs(j) = vs;
    for (Int i = 1; i <= nc; ++i) {
      st.x(i, j) = ls > 0 ? st.l(i, j) / ls : 0.0;
      st.y(i, j) = vs > 0 ? st.v(i, j) / vs : 0.0;
    }
    const Real t = st.T(j), tref = lm.Tref(j);
    Real* gam = &lm.gamma(1, j);
    const Real* lj = &st.l(1, j);
    CMBCOF(j, ncrec, t, tref, lj, st.Lt(j), &lm.ga(1, j), &lm.gc(1, j), &lm.gb(1, j), gam, nullptr, nullptr, nullptr,
           zero, lm.code, form);
    lm.Kb(j) = std::exp(lm.A(j) + lm.B(j) * (1 / t - 1 / tref));
    for (Int i = 1; i <= nc; ++i) st.K(i, j) = lm.alpha(i, j) * lm.Kb(j) * gam[i - 1];
    if (sh.tv) {
      // At the vapour temperature the activity model is the ideal one.
      Real* gv = &lm.gammaV(1, j);
      CMBCOF(j, ncrec, st.TV(j), tref, lj, st.Lt(j), &lm.ga(1, j), &lm.gc(1, j), &lm.gb(1, j), gv, nullptr, nullptr,
             nullptr, zero, one, form);
      lm.KbV(j) = std::exp(lm.AV(j) + lm.BV(j) * (1 / st.TV(j) - 1 / tref));
      for (Int i = 1; i <= nc; ++i) st.KV(i, j) = lm.alphaV(i, j) * lm.KbV(j) * gv[i - 1];
    }
    if (Int s = stage_ideal_gas(j, t, nc, ids, hig, cp); s != 0) return s;
    const Real dl = lm.aL(j) + lm.bL(j) * (t - tref);
    Real hl = 0, dhl = 0;
    for (Int i = 1; i <= nc; ++i) {
      const Real hc = lm.w(i) * dl + hig[size_t(i - 1)];
      hl += st.x(i, j) * hc;
      dhl += st.x(i, j) * (lm.bL(j) * lm.w(i) + cp[size_t(i - 1)]);
      if (d) d->hlp(i, j) = hc;
    }
    st.hL(j) = hl;
    // The free water of stage 1 by the outside loop's lines: ln Kw = a + b (1/T - 1/Tref) and the
    // pure water's departure c + e (T - Tref) per unit of the weight on its ideal-gas enthalpy.
    if (j == 1 && sh.fw) {
      const Int iw = UU_KDXC13.i(uufw::WATER);
      if (iw < 1 || iw > nc) return -1;
      const Real kw = std::exp(UU_KDXC11.r(1) + UU_KDXC11.r(2) * (1 / t - 1 / tref));
      DU_RDREA4.r(11) = kw;
      DU_RDREA4.r(12) = lm.w(iw) * (UU_KDXC11.r(uufw::CW) + UU_KDXC11.r(uufw::DW) * (t - tref)) + hig[size_t(iw - 1)];
      if (d) {
        d->dKwdT = -kw * UU_KDXC11.r(2) / (t * t);
        d->dhWdT = lm.w(iw) * UU_KDXC11.r(uufw::DW) + cp[size_t(iw - 1)];
        std::fill(d->dKwdl.begin(), d->dKwdl.end(), 0.0);
      }
      // Beside a subcooled reflux the decanted water leaves at the reflux's temperature.
      if (UU_KDXRC1.i(uurc1::SUBCOOL) != 0) {
        std::vector<Real> hs, cs;
        const Real tsc = subcooled_temperature(t);
        if (Int s = ideal_gas(tsc, nc, ids, hs, cs); s != 0) return s;
        st.hWsub = lm.w(iw) * (UU_KDXC11.r(uufw::CW) + UU_KDXC11.r(uufw::DW) * (tsc - tref)) + hs[size_t(iw - 1)];
        if (d) {
          const bool moves = UU_KDXRC1.i(uurc1::SUBCOOL) == 2 || variable(15);
          d->dhWsdT = moves ? lm.w(iw) * UU_KDXC11.r(uufw::DW) + cs[size_t(iw - 1)] : 0.0;
          d->dhWsdP = 0.0;
        }
      }
    }
    if (sh.tv && ideal_gas(st.TV(j), nc, ids, hig, cp) != 0) return -1;
    // Without vapour temperatures of their own the vapour is at the stage temperature.
    const Real dv = lm.aV(j) + lm.bV(j) * ((sh.tv ? st.TV(j) : t) - tref);
    Real hv = 0, dhv = 0;
    for (Int i = 1; i <= nc; ++i) {
      const Real hc = lm.w(i) * dv + hig[size_t(i - 1)];
      hv += st.y(i, j) * hc;
      dhv += st.y(i, j) * (lm.bV(j) * lm.w(i) + cp[size_t(i - 1)]);
      if (d) d->hvp(i, j) = hc;
    }
    st.hV(j) = hv;
    if (st.hS.size() >= j) st.hS(j) = 0.0;
    if (j == 1 && UU_KDXRC1.i(uurc1::SUBCOOL) != 0) {
      if (Int s = subcooled_reflux(nc, ids, lm, st, d); s != 0) return s;
    }
    if (!d) continue;
    d->dhLdT[size_t(j - 1)] = dhl;
    d->dhVdT[size_t(j - 1)] = dhv;
    CMBCOF(j, ncrec, t, tref, lj, st.Lt(j), &lm.ga(1, j), &lm.gc(1, j), &lm.gb(1, j), gam, dgdn.data(), dgdnt.data(),
           dgdt.data(), one, lm.code, form);
    for (Int i = 1; i <= nc; ++i) {
      const Real k = st.K(i, j), g = gam[i - 1];
      d->dkt(i, j) = k * (dgdt[size_t(i - 1)] / g - lm.B(j) / (t * t));
      for (Int m = 1; m <= nc; ++m) d->dkl(i, m, j) = k / g * dgdn[size_t((i - 1) + nc * (m - 1))];
      d->glt(i, j) = dgdnt[size_t(i - 1)] / g;
      if (sh.tv) d->dkvt(i, j) = -st.KV(i, j) * lm.BV(j) / (st.TV(j) * st.TV(j));
    }
  }
  return 0;
}

}  // namespace kdx::cmb
