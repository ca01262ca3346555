// Activity pass of the two-phase Newton system: the activity coefficients and the liquid and
// vapour fugacity coefficients of every stage that the reaction rows read when a reaction's
// concentrations are activities (x gamma) or fugacities (P K phi x, P phiL x, P phi y), with their
// derivatives for the Jacobian.
//
// Rigorous properties: phiL and phiV from the property monitor's property sets at the stage's T,
// P and phase compositions; gamma(i) = phiL(i) / phiL0(i), phiL0 the pure liquid's at the same T
// and P, so that an activity-coefficient method gives back its own gamma and an equation of state
// the ratio of its fugacity coefficients. Local model: gamma of the local activity model, whose
// derivatives follow the liquid flows, the temperature and, in the total-flow form, the total
// liquid; the vapour's fugacity coefficients are not touched (the model holds them fixed).
//
// Inputs: the shape, the stage property-option records and component numbers, the column state
// after the stage property pass (x = l/Ls, y = v/Vs). Outputs: st.gam, st.phiL, st.phiV (where
// they have room), and with d its activity derivatives. Status: 0, or the first failed
// property evaluation's status. Kept state: none.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/props/ppmon.h"
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/newton2p/prpchm.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx::cmb {
namespace {

constexpr Int kNameLen = 32;
constexpr Real kActTempStep = 1e-3, kActPresStep = 1e-2;  // the difference route's least steps: K, N/m2

// Fugacity coefficients of one phase of n components (with their mole-number, temperature and,
// where asked, pressure derivatives): phi(i), dn(i, m) at (m - 1) n + i - 1, dt(i), dp(i).
struct Phi {
  std::vector<Real> phi, dn, dt, dp;
};

Int fugacities(Real t, Real p, const Real* comp, Int n, const Int* ids, const Int* opt, bool liquid, bool derivs,
               bool composition, bool pressure, Phi& out) {
  std::vector<std::string> names = {"PHIMX"};
  if (derivs && composition) names.push_back("PHIMX.DN");
  if (derivs) names.push_back("PHIMX.DT");
  if (derivs && pressure) names.push_back("PHIMX.DP");
  std::string field;
  for (const auto& s : names) field += s + std::string(size_t(kNameLen) - s.size(), ' ');
  const Int count = Int(names.size());
  const Int len = n + (derivs && composition ? n * n : 0) + (derivs ? n : 0) + (derivs && pressure ? n : 0);
  std::vector<Real> res(size_t(std::max<Int>(len, 1)), 0.0);
  std::vector<Int> starts(size_t(count), 1);
  const Int one = 1, level = UU_KDXRC1.i(uurc1::PLEVEL), nl = kNameLen, pl = 1;
  Int status = 0;
  PPMON_CALPRP(&t, &p, comp, &one, &n, ids, opt, &level, &one, field.data(), &count, liquid ? "L" : "V", &one,
               res.data(), &len, starts.data(), &status, &nl, &pl);
  if (status < 0) return status;
  auto block = [&](size_t k, Int m) {
    const auto from = res.begin() + (starts[k] - 1);
    return std::vector<Real>(from, from + m);
  };
  out.phi = block(0, n);
  out.dn.assign(size_t(n * n), 0.0), out.dt.assign(size_t(n), 0.0), out.dp.assign(size_t(n), 0.0);
  if (derivs && composition) out.dn = block(1, n * n);
  if (derivs) out.dt = block(composition ? 2 : 1, n);
  if (derivs && pressure) out.dp = block(names.size() - 1, n);
  return 0;
}

void size_derivs(Int nc, Int ns, StageDerivs& d) {
  const size_t m = size_t(nc * nc * ns), v = size_t(nc * ns);
  for (auto* a : {&d.dgdl, &d.dpLdl, &d.dpVdv}) a->assign(m, 0.0);
  for (auto* a : {&d.dgdT, &d.dpLdT, &d.dpVdT, &d.dgdLt, &d.dgdP, &d.dpLdP, &d.dpVdP}) a->assign(v, 0.0);
}

bool holds(const RMat& m, Int nc, Int j) { return m.rows() == nc && m.cols() >= j; }

// The chemistry set-up's activity basis of stage j: 1 or 2 for a component whose activity the
// stage's equilibria take referred to infinite dilution in water (a property section's Henry
// component), else 0. Empty when the set-up left no matrix.
IVec activity_basis(Int nc, Int j) {
  const Int at = KDXR_RDREAC.i(rdreac::KIND), base = DMS_WORK.i(dmsw::IAREA);
  if (at < 1 || base < 1 || nc < 1) return IVec();
  return IVec(reinterpret_cast<Int*>(DMS_PLEX + (base - 1) + (at - 1)) + (j - 1) * nc, nc);
}

// The liquid reference of every component's activity coefficient at (t, p): its pure liquid's
// fugacity coefficient or, where the activity basis marks it, its coefficient at infinite
// dilution in water (the basis its Henry constant and the constants of its equilibria are on, as
// the K-value routine and the local model take it); with their temperature and pressure slopes
// when asked.
struct References {
  std::vector<Real> phi, dt, dp;
};
Int references(const Shape& sh, const Int* o, IVec ids, Int j, Real t, Real p, bool deriv, References& out) {
  const Int nc = sh.nc;
  const bool pres = sh.pv[6];
  const IVec basis = activity_basis(nc, j);
  const Int water = UU_KDXC13.i(uufw::WATER);
  bool unsymmetric = false;
  for (Int i = 1; i <= basis.size(); ++i) unsymmetric = unsymmetric || basis(i) == 1 || basis(i) == 2;
  Phi W;
  if (unsymmetric && water >= 1 && water <= nc) {
    std::vector<Real> xw(size_t(nc), 0.0);
    xw[size_t(water - 1)] = 1.0;
    if (Int s = fugacities(t, p, xw.data(), nc, ids.data(), o, true, deriv, false, pres, W); s != 0) return s;
  } else {
    unsymmetric = false;
  }
  out.phi.assign(size_t(nc), 1.0), out.dt.assign(size_t(nc), 0.0), out.dp.assign(size_t(nc), 0.0);
  for (Int i = 1; i <= nc; ++i) {
    const size_t a = size_t(i - 1);
    if (unsymmetric && (basis(i) == 1 || basis(i) == 2) && i != water) {
      out.phi[a] = W.phi[a], out.dt[a] = W.dt[a], out.dp[a] = W.dp[a];
      continue;
    }
    const Real pure_x = 1.0;
    Phi P0;
    if (Int s = fugacities(t, p, &pure_x, 1, &ids(i), o, true, deriv, false, pres, P0); s != 0) return s;
    out.phi[a] = P0.phi[0], out.dt[a] = P0.dt[0], out.dp[a] = P0.dp[0];
  }
  return 0;
}

// The activity derivatives of stage j by forward differences of the same values, as the K-values'
// difference route takes them (a chemistry's liquid, or the input's choice): each liquid flow (the
// saved chemistry state following the added moles), each vapour flow, the temperature and, where
// the stage pressures are unknowns, the pressure.
Int activity_differences(const Shape& sh, const Int* o, IVec ids, Int j, const Phi& L, const Phi& V,
                         const References& R, const EqState& st, StageDerivs& d) {
  const Int nc = sh.nc;
  const Real t = st.T(j), p = st.P(j), ls = st.Ls(j), vs = st.Vs(j), r = DU_RDREA4.r(14);
  const bool comp = sh.kform < 3, pres = sh.pv[6];
  const size_t base = size_t(nc * nc * (j - 1)), col = size_t(nc * (j - 1));
  std::vector<Real> z(static_cast<size_t>(nc));
  Phi A, B;
  References Rs;
  if (comp) {
    {
      ChemistryLoop chem(t, p, o);
      for (Int m = 1; m <= nc && ls > 0; ++m) {
        if (!in_liquid(st, m)) continue;
        const Real dm = difference_flow_step(r, st.l(m, j), ls), lp = ls + dm;
        for (Int k = 1; k <= nc; ++k) z[size_t(k - 1)] = (st.l(k, j) + (k == m ? dm : 0.0)) / lp;
        chem.perturb(ids(m), ls, dm);
        if (Int s = fugacities(t, p, z.data(), nc, ids.data(), o, true, false, false, false, A); s != 0) return s;
        for (size_t a = 0; a < size_t(nc); ++a) {
          const size_t e = base + size_t((m - 1) * nc) + a;
          d.dpLdl[e] = (A.phi[a] - L.phi[a]) / dm;
          d.dgdl[e] = (A.phi[a] - L.phi[a]) / (R.phi[a] * dm);
        }
      }
    }
    for (Int m = 1; m <= nc && vs > 0; ++m) {
      if (!in_vapour(st, m)) continue;
      const Real dm = difference_flow_step(r, st.v(m, j), vs), vp = vs + dm;
      for (Int k = 1; k <= nc; ++k) z[size_t(k - 1)] = (st.v(k, j) + (k == m ? dm : 0.0)) / vp;
      if (Int s = fugacities(t, p, z.data(), nc, ids.data(), o, false, false, false, false, A); s != 0) return s;
      for (size_t a = 0; a < size_t(nc); ++a) d.dpVdv[base + size_t((m - 1) * nc) + a] = (A.phi[a] - V.phi[a]) / dm;
    }
  }
  // The temperature, then the pressure: the phases and the references move together.
  const auto state = [&](Real tp, Real pp, std::vector<Real>& dl, std::vector<Real>& dv, std::vector<Real>& dg,
                         Real step) {
    if (Int s = fugacities(tp, pp, &st.x(1, j), nc, ids.data(), o, true, false, false, false, A); s != 0) return s;
    if (Int s = fugacities(tp, pp, &st.y(1, j), nc, ids.data(), o, false, false, false, false, B); s != 0) return s;
    if (Int s = references(sh, o, ids, j, tp, pp, false, Rs); s != 0) return s;
    for (size_t a = 0; a < size_t(nc); ++a) {
      dl[col + a] = (A.phi[a] - L.phi[a]) / step;
      dv[col + a] = (B.phi[a] - V.phi[a]) / step;
      dg[col + a] = (A.phi[a] / Rs.phi[a] - L.phi[a] / R.phi[a]) / step;
    }
    return Int(0);
  };
  const Real dt = std::max(r * t, kActTempStep);
  if (Int s = state(t + dt, p, d.dpLdT, d.dpVdT, d.dgdT, dt); s != 0) return s;
  const Real dp = std::max(r * p, kActPresStep);
  return pres ? state(t, p + dp, d.dpLdP, d.dpVdP, d.dgdP, dp) : 0;
}

// Stage j with rigorous properties. A component the activity basis marks takes gamma / gamma_inf
// (see references).
Int rigorous_stage(const Shape& sh, IVec opt, IVec ids, Int j, EqState& st, StageDerivs* d) {
  const Int nc = sh.nc;
  const Int* o = opt.size() >= 6 * j ? &opt(6 * (j - 1) + 1) : nullptr;
  const Real t = st.T(j), p = st.P(j), ls = st.Ls(j), vs = st.Vs(j);
  const StageChemistryWords words(j, d != nullptr);
  // The diagonal form leaves every composition derivative out; without the property sets'
  // derivatives every derivative comes by differences of the values.
  const bool sets = d != nullptr && KDXR_RDREA8.on(rdrea8::PROPSET);
  const bool deriv = sets, comp = sh.kform < 3, pres = sh.pv[6];
  Phi L, V;
  References R;
  if (Int s = fugacities(t, p, &st.x(1, j), nc, ids.data(), o, true, deriv, comp, pres, L); s != 0) return s;
  if (Int s = fugacities(t, p, &st.y(1, j), nc, ids.data(), o, false, deriv, comp, pres, V); s != 0) return s;
  if (Int s = references(sh, o, ids, j, t, p, deriv, R); s != 0) return s;
  const size_t base = size_t(nc * nc * (j - 1));
  for (Int i = 1; i <= nc; ++i) {
    const size_t a = size_t(i - 1);
    const Real phil = L.phi[a], ref = R.phi[a], g = phil / ref;
    if (holds(st.phiL, nc, j)) st.phiL(i, j) = phil;
    if (holds(st.phiV, nc, j)) st.phiV(i, j) = V.phi[a];
    if (holds(st.gam, nc, j)) st.gam(i, j) = g;
    if (!sets) continue;
    const size_t v = size_t((j - 1) * nc) + a;
    d->dpLdT[v] = L.dt[a], d->dpVdT[v] = V.dt[a];
    d->dgdT[v] = g * (L.dt[a] / phil - R.dt[a] / ref);
    if (pres) {
      d->dpLdP[v] = L.dp[a], d->dpVdP[v] = V.dp[a];
      d->dgdP[v] = g * (L.dp[a] / phil - R.dp[a] / ref);
    }
    // A mole-number derivative at 1 kmol is the flow derivative times the phase's total.
    for (Int m = 1; m <= nc; ++m) {
      const size_t e = size_t((m - 1) * nc) + a;
      d->dpLdl[base + e] = ls > 0 ? L.dn[e] / ls : 0.0;
      d->dpVdv[base + e] = vs > 0 ? V.dn[e] / vs : 0.0;
      d->dgdl[base + e] = ls > 0 ? g * L.dn[e] / (ls * phil) : 0.0;
    }
  }
  return d && !sets ? activity_differences(sh, o, ids, j, L, V, R, st, *d) : 0;
}

// Stage j with the local model: its activity coefficients as the stage pass left them, and the
// local activity model's derivatives.
void local_stage(const Shape& sh, const LocalModel& lm, Int j, EqState& st, StageDerivs* d) {
  const Int nc = sh.nc;
  if (holds(st.gam, nc, j) && &st.gam(1, j) != &lm.gamma(1, j))
    for (Int i = 1; i <= nc; ++i) st.gam(i, j) = lm.gamma(i, j);
  if (!d) return;
  const Int ncrec[1] = {nc}, one = 1, form = sh.kform;
  const size_t n1 = static_cast<size_t>(nc);
  std::vector<Real> g(n1), dgdn(n1 * n1), dgdnt(n1), dgdt(n1);
  for (Int i = 1; i <= nc; ++i) g[size_t(i - 1)] = lm.gamma(i, j);
  CMBCOF(j, ncrec, st.T(j), lm.Tref(j), &st.l(1, j), st.Lt(j), &lm.ga(1, j), &lm.gc(1, j), &lm.gb(1, j), g.data(),
         dgdn.data(), dgdnt.data(), dgdt.data(), one, lm.code, form);
  const size_t base = size_t(nc * nc * (j - 1)), col = size_t(nc * (j - 1));
  std::copy(dgdn.begin(), dgdn.end(), d->dgdl.begin() + std::ptrdiff_t(base));
  std::copy(dgdt.begin(), dgdt.end(), d->dgdT.begin() + std::ptrdiff_t(col));
  std::copy(dgdnt.begin(), dgdnt.end(), d->dgdLt.begin() + std::ptrdiff_t(col));
}

}  // namespace

Int activity_properties(const Shape& sh, IVec opt, IVec ids, const LocalModel* lm, EqState& st, StageDerivs* d) {
  if (d) size_derivs(sh.nc, sh.nstg, *d);
  for (Int j = 1; j <= sh.nstg; ++j) {
    if (lm) {
      local_stage(sh, *lm, j, st, d);
    } else if (Int s = rigorous_stage(sh, opt, ids, j, st, d); s != 0) {
      return s;
    }
  }
  return 0;
}

}  // namespace kdx::cmb
