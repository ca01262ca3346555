// Chemistry rows of a stage: the equilibrium relation ln K = sum nu ln c on every concentration
// basis, its exponential form, salt rows; every Jacobian entry against central differences of
// the rows themselves over the Newton variables (flows in their transform, total liquid, salt
// amount, scaled temperature and pressure).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/props/pputl.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/reactions/reactions.h"
#include "src/records/records.h"
#include "src/records/words.h"

using namespace kdx;

namespace {

constexpr Int RxtermN = 4;
// Molecular weights: water and three organics (A + B <-> C + W, an esterification).
const Real kRxtermMw[RxtermN] = {18.015, 60.05, 46.07, 88.11};

// One stage with one equilibrium row (or one salt row), its state and the property models the
// test supplies to the rows: activity coefficients of a two-suffix form that also follows the
// total-liquid unknown, liquid fugacity factors, vapour fugacity coefficients following the
// vapour composition, ideal molar volumes with temperature and pressure terms.
struct RxtermConfig {
  std::string label;
  Int stored = 2;       // stored basis code
  Int form = 1;         // 0 salt absent, 1 logarithmic, 2 exponential
  bool salt = false;    // a salt row instead of an equilibrium row
  Int transform = 0;    // 0 plain, 1 square root, 2 logarithm
  bool local = false;   // local property model: activity coefficients follow the total liquid
  bool rig = false;     // bit 0 of KDXR_RDREA8 word 2
  bool pressure = false;
  Int vapour_only = 0;  // a component with phase code 1 (0: none)
  Real lnk = 0.7;
};

struct Vars {
  std::vector<Real> l, v;
  Real Lv = 0, T = 350.0, P = 2.0e5, S = 0.3;
};

struct RxtermProps {
  Real L = 0, V = 0, VL = 0, VV = 0, VLT = 0, VLP = 0, VVT = 0, VVP = 0;
  std::vector<Real> x, y, gam, dgam, gT, gP, gL, kap, dkap, kT, kP, phi, dphi, phiL, dphiL, VLbar, VVbar;
};

const Real kA[RxtermN] = {300.0, 150.0, -120.0, 90.0};   // ln gamma_i = a_i/T (1 - x_i)^2 + h_i Lv
const Real kH[RxtermN] = {0.02, -0.01, 0.015, 0.005};
const Real kV0[RxtermN] = {0.018, 0.057, 0.058, 0.098};  // m3/kmol at 300 K
const Real kB[RxtermN][RxtermN] = {{-0.3, 0.1, 0.0, 0.2}, {0.1, -0.5, 0.05, 0.0}, {0.0, 0.05, -0.2, 0.1}, {0.2, 0.0, 0.1, -0.4}};

RxtermProps properties(const Vars& s, const RxtermConfig& c) {
  RxtermProps p;
  for (Int i = 0; i < RxtermN; ++i) p.L += s.l[i], p.V += s.v[i];
  p.x.resize(RxtermN), p.y.resize(RxtermN);
  for (Int i = 0; i < RxtermN; ++i) p.x[i] = s.l[i] / p.L, p.y[i] = s.v[i] / p.V;
  const Real Lv = c.local ? s.Lv : 0.0;
  p.gam.resize(RxtermN), p.gT.resize(RxtermN), p.gP.assign(RxtermN, 0.0), p.gL.resize(RxtermN), p.dgam.assign(RxtermN * RxtermN, 0.0);
  for (Int i = 0; i < RxtermN; ++i) {
    const Real u = 1.0 - p.x[i];
    p.gam[i] = std::exp(kA[i] / s.T * u * u + kH[i] * Lv);
    p.gT[i] = -p.gam[i] * kA[i] / (s.T * s.T) * u * u;
    p.gL[i] = c.local ? p.gam[i] * kH[i] : 0.0;
    for (Int k = 0; k < RxtermN; ++k)
      p.dgam[k * RxtermN + i] = p.gam[i] * kA[i] / s.T * 2.0 * u * (-((i == k ? 1.0 : 0.0) - p.x[i]) / p.L);
  }
  // Liquid fugacity factor: gamma Psat/P with ln Psat = 11 - 3000/T (Pa, per component shift).
  p.kap.resize(RxtermN), p.kT.resize(RxtermN), p.kP.resize(RxtermN), p.dkap.resize(RxtermN * RxtermN);
  for (Int i = 0; i < RxtermN; ++i) {
    const Real ps = std::exp(11.0 + 0.3 * i - 3000.0 / s.T);
    p.kap[i] = p.gam[i] * ps / s.P;
    p.kT[i] = p.gT[i] * ps / s.P + p.kap[i] * 3000.0 / (s.T * s.T);
    p.kP[i] = -p.kap[i] / s.P;
    for (Int k = 0; k < RxtermN; ++k) p.dkap[k * RxtermN + i] = p.dgam[k * RxtermN + i] * ps / s.P;
  }
  // Fugacity coefficients following the phase's composition alone.
  auto fug = [&](const std::vector<Real>& z, Real tot, std::vector<Real>& f, std::vector<Real>& d) {
    f.resize(RxtermN), d.resize(RxtermN * RxtermN);
    for (Int i = 0; i < RxtermN; ++i) {
      Real e = 0;
      for (Int m = 0; m < RxtermN; ++m) e += kB[i][m] * z[m];
      f[i] = std::exp(e);
      for (Int k = 0; k < RxtermN; ++k) {
        Real de = 0;
        for (Int m = 0; m < RxtermN; ++m) de += kB[i][m] * ((m == k ? 1.0 : 0.0) - z[m]) / tot;
        d[k * RxtermN + i] = f[i] * de;
      }
    }
  };
  fug(p.y, p.V, p.phi, p.dphi);
  fug(p.x, p.L, p.phiL, p.dphiL);
  // Ideal molar volumes: liquid V0 (1 + 1e-3 (T - 300)) (1 - 1e-9 (P - 1e5)); the vapour's RT/P
  // scaled by a composition-dependent factor. The rows take -dV/dT and -dV/dP.
  p.VLbar.resize(RxtermN), p.VVbar.resize(RxtermN);
  const Real ft = 1.0 + 1e-3 * (s.T - 300.0), fp = 1.0 - 1e-9 * (s.P - 1e5);
  for (Int i = 0; i < RxtermN; ++i) {
    p.VLbar[i] = kV0[i] * ft * fp;
    p.VL += p.x[i] * p.VLbar[i];
  }
  p.VLT = -p.VL * 1e-3 / ft, p.VLP = p.VL * 1e-9 / fp;
  const Real R = 8314.46;
  for (Int i = 0; i < RxtermN; ++i) {
    p.VVbar[i] = R * s.T / s.P * (1.0 + 0.1 * i);
    p.VV += p.y[i] * p.VVbar[i];
  }
  p.VVT = -p.VV / s.T, p.VVP = p.VV / s.P;
  return p;
}

struct Rxterm : ::testing::Test {
  void SetUp() override {
    dms::reset(1 << 14);
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = RxtermN;
    Int len = RxtermN, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    DMS_IPOFF1.i(kdx::dmsw::MW) = off - 1;
    for (Int i = 0; i < RxtermN; ++i) dms::plex(off + i).r = kRxtermMw[i];
    TPSR_RD3X1.i(kdx::rd3x1::NC) = RxtermN;
    DU_RDREA4.r(2) = 2.0, DU_RDREA4.r(3) = 5.0, DU_RDREA4.r(5) = 0.01, DU_RDREA4.r(15) = 1.0e5;
    DMS_RGLOB.r(kdx::dmsw::FLOOR) = 1.0e-10;
    reference_pressure_ = PPUTL_PPGLOB.r(1);
    PPUTL_PPGLOB.r(1) = 101325.0;
    UU_KDXC13.i(kdx::uufw::WATER) = 1, UU_KDXC13.i(kdx::uufw::WATERID) = 1;
    UU_KDXC12.i(kdx::uufw::FWON) = 0;
    KDXR_RDREA9.i(13) = 0;
    KDXR_RDIPKD.i(1) = 0;
    for (int w = 1; w <= 7; ++w) KDXR_RDPVAR.i(w) = 0;
    rxterm_reset();
  }
  void TearDown() override {
    PPUTL_PPGLOB.r(1) = reference_pressure_;  // the engine's global, seen by every later test
    UU_KDXC13.i(kdx::uufw::WATER) = UU_KDXC13.i(kdx::uufw::WATERID) = 0;
    for (int w = 1; w <= 7; ++w) KDXR_RDPVAR.i(w) = 0;
    KDXR_RDREA8.i(rdrea8::RIGOROUS) = 0, KDXR_RDRFRM.i(rdrfrm::KFORM) = KDXR_RDRFRM.i(rdrfrm::NB1) = 0, KDXR_RDREA6.i(rdrea6::XFORM) = 0;
    dms::reset();
  }

  // A + B <-> C + W on the column list (W, A, C, E): nu = (1, -1, -1, 1) with component 2 = acid,
  // 3 = alcohol, 4 = ester, 1 = water. Exponents: forward on the reactants, reverse on the products.
  Real reference_pressure_ = 0.0;
  std::vector<Real> nu = {1.0, -1.0, -1.0, 1.0}, alpha = {0.0, 1.0, 1.0, 0.0}, beta = {1.0, 0.0, 0.0, 1.0};
  std::vector<Int> comp = {1, 2, 3, 4};
  Vars state() const {
    Vars s;
    s.l = {0.8, 0.5, 0.4, 0.3}, s.v = {0.6, 0.2, 0.5, 0.7};
    for (Real f : s.l) s.Lv += f;
    return s;
  }

  void configure(const RxtermConfig& c) {
    KDXR_RDREA8.i(rdrea8::RIGOROUS) = c.rig ? 1 : 0;
    KDXR_RDRFRM.i(rdrfrm::KFORM) = c.local ? 2 : 1;
    KDXR_RDREA6.i(rdrea6::XFORM) = c.transform;
    q.assign(RxtermN, 0);
    if (c.vapour_only) q[size_t(c.vapour_only - 1)] = 1;
    Int nliq = 0;
    for (Int i = 0; i < RxtermN; ++i) nliq += q[size_t(i)] <= 0;
    KDXR_RDRFRM.i(rdrfrm::NB1) = nliq + (c.local ? 1 : 0);
    if (c.pressure) KDXR_RDPVAR.i(kdx::rdpvar::PDERIV) = 1, KDXR_RDPVAR.i(7) = 1;
  }

  // Rows and entries of the stage at s; u is built from s in the configured transform.
  struct Out {
    std::vector<Real> f, jv;
    Int row = 0, pos = 0;
  };
  static constexpr Int kBl = 3;  // three variables before the stage's liquid flows
  Out run(const RxtermConfig& c, const Vars& s, Int mode, Int j = 2) {
    const RxtermProps p = properties(s, c);
    Out o;
    o.f.assign(4, -7.0), o.jv.assign(40, -7.0);
    std::vector<Real> u(40, 0.0);
    auto enc = [&](Real f) { return c.transform == 1 ? std::sqrt(f) : c.transform == 2 ? std::log(f) : f; };
    Int at = kBl;
    for (Int i = 0; i < RxtermN; ++i)
      if (q[size_t(i)] <= 0) u[size_t(at++)] = enc(s.l[size_t(i)]);
    if (c.local) u[size_t(at++)] = enc(s.Lv);
    for (Int i = 0; i < RxtermN; ++i)
      if (q[size_t(i)] >= 0) u[size_t(at++)] = enc(s.v[size_t(i)]);
    const Int ne = c.salt ? 0 : 1, ns = c.salt ? 1 : 0;
    const Int code[2] = {c.stored, c.stored}, saltc[2] = {RxtermN + 1, RxtermN + 1}, form[2] = {c.form, c.form};
    const Real lnk[2] = {c.lnk + 900.0 / s.T, c.lnk + 900.0 / s.T}, dlnk[2] = {-900.0 / (s.T * s.T), -900.0 / (s.T * s.T)};
    Real lnf[2] = {0, 0}, lnr[2] = {0, 0};
    if (mode == 2) {  // derivative mode reads the residual mode's sums
      run(c, s, 1, j);
      lnf[0] = lnr_[0], lnr[0] = lnr_[1];
    }
    const Real salt[1] = {s.S};
    std::vector<Real> a(nu.size() * 2), b(nu.size() * 2), n2(nu.size() * 2);
    for (size_t k = 0; k < nu.size(); ++k)
      n2[k] = n2[k + RxtermN] = nu[k], a[k] = a[k + RxtermN] = alpha[k], b[k] = b[k + RxtermN] = beta[k];
    const Int one = 1, zero = 0;
    RXTERM(j, ne, ns, u.data(), kBl, o.row, o.f.data(), o.pos, o.jv.data(), s.T, s.P, p.L, p.V, s.l.data(), s.v.data(),
           salt, p.x.data(), p.y.data(), comp.data(), code, saltc, n2.data(), lnk, dlnk, p.phiL.data(), p.dphiL.data(),
           nullptr, nullptr, p.phi.data(), p.dphi.data(), nullptr, nullptr, p.gam.data(), p.dgam.data(), p.gT.data(),
           p.gP.data(), p.gL.data(), p.kap.data(), p.dkap.data(), p.kT.data(), p.kP.data(), p.VV, p.VVbar.data(), p.VVT,
           p.VVP, p.VL, p.VLbar.data(), p.VLT, p.VLP, a.data(), b.data(), lnf, lnr, form, q.data(), one, zero, one,
           zero, mode);
    if (mode == 1) lnr_[0] = lnf[0], lnr_[1] = lnr[0];
    return o;
  }
  std::vector<Int> q;
  Real lnr_[2] = {0, 0};
};

Real concentration_free_residual(Real lnk, const std::vector<Real>& nu, const std::vector<Real>& c) {
  Real r = lnk;
  for (size_t i = 0; i < nu.size(); ++i) r -= nu[i] * std::log(c[i]);
  return r;
}

// ---- the equilibrium relation on its bases ----

TEST_F(Rxterm, MoleFractionRowIsTheEquilibriumRelationOverTheScale) {
  const RxtermConfig c{"x", 2};
  configure(c);
  const Vars s = state();
  const RxtermProps p = properties(s, c);
  const Out o = run(c, s, 1);
  EXPECT_EQ(o.row, 1);
  const Real lnk = c.lnk + 900.0 / s.T;
  EXPECT_NEAR(o.f[0], concentration_free_residual(lnk, nu, p.x) / 2.0, 1e-14);
}

TEST_F(Rxterm, RowVanishesWhereTheCompositionMeetsTheEquilibriumConstant) {
  // Choose the ester's liquid flow so that x_W x_E / (x_A x_C) = K on every basis that is a
  // multiple of x (mole fraction): the row is zero there, in both forms.
  const Vars s0 = state();
  const Real K = std::exp(0.7 + 900.0 / s0.T);
  Vars s = s0;
  // x_E/x_A... with L common: l_E = K l_A l_C / l_W.
  s.l[3] = K * s.l[1] * s.l[2] / s.l[0];
  for (Int form : {1, 2}) {
    const RxtermConfig c{"x", 2, form};
    configure(c);
    const Out o = run(c, s, 1);
    EXPECT_NEAR(o.f[0], 0.0, 1e-12) << "form " << form;
  }
}

TEST_F(Rxterm, ActivityAndMolalityBasesUseTheirConcentrations) {
  const Vars s = state();
  const Real lnk = 0.7 + 900.0 / s.T;
  {
    const RxtermConfig c{"gx", 0};
    configure(c);
    const RxtermProps p = properties(s, c);
    std::vector<Real> a(RxtermN);
    for (Int i = 0; i < RxtermN; ++i) a[i] = p.x[i] * p.gam[i];
    EXPECT_NEAR(run(c, s, 1).f[0], concentration_free_residual(lnk, nu, a) / 2.0, 1e-13);
  }
  {
    const RxtermConfig c{"molal", 3};
    configure(c);
    const RxtermProps p = properties(s, c);
    const Real W = kRxtermMw[0] * p.x[0] / 1000.0;
    std::vector<Real> m = {p.x[0], p.x[1] / W, p.x[2] / W, p.x[3] / W};
    EXPECT_NEAR(run(c, s, 1).f[0], concentration_free_residual(lnk, nu, m) / 2.0, 1e-13);
  }
  {
    const RxtermConfig c{"py", 19};
    configure(c);
    const RxtermProps p = properties(s, c);
    std::vector<Real> pp(RxtermN);
    for (Int i = 0; i < RxtermN; ++i) pp[i] = s.P * p.y[i];
    EXPECT_NEAR(run(c, s, 1).f[0], concentration_free_residual(lnk, nu, pp) / 2.0, 1e-13);
  }
}

// A liquid without water: the molality basis divides by the water's kilograms at its floor, so
// the row and its entries stay finite (each solute at x / 1e-35, water itself at ln 1e-35). A
// salt's stored code 6 is the mass concentration x MW / V_L, the same concentration the
// saturation test after the solve reads.
TEST_F(Rxterm, MolalityWithoutWaterStaysFiniteAndASaltsCode6IsAMassConcentration) {
  {
    const RxtermConfig c{"molal", 3};
    configure(c);
    Vars s = state();
    s.l[0] = 0.0;
    const RxtermProps p = properties(s, c);
    const Real lnk = c.lnk + 900.0 / s.T;
    const std::vector<Real> m = {1e-35, p.x[1] / 1e-35, p.x[2] / 1e-35, p.x[3] / 1e-35};
    EXPECT_NEAR(run(c, s, 1).f[0], concentration_free_residual(lnk, nu, m) / 2.0, 1e-10);
    const Out d = run(c, s, 2);
    for (Int k = 0; k < d.pos; ++k) EXPECT_TRUE(std::isfinite(d.jv[size_t(k)])) << k;
  }
  {
    const RxtermConfig c{"salt-mass-conc", 6, 1, true};
    configure(c);
    const Vars s = state();
    const RxtermProps p = properties(s, c);
    std::vector<Real> mc(RxtermN);
    for (Int i = 0; i < RxtermN; ++i) mc[size_t(i)] = p.x[size_t(i)] * kRxtermMw[i] / p.VL;
    EXPECT_NEAR(run(c, s, 1).f[0], concentration_free_residual(c.lnk + 900.0 / s.T, nu, mc) / 2.0, 1e-12);
  }
}

TEST_F(Rxterm, ExponentialFormIsForwardLessReverseRate) {
  const RxtermConfig c{"x", 2, 2};
  configure(c);
  const Vars s = state();
  const RxtermProps p = properties(s, c);
  const Real lnk = c.lnk + 900.0 / s.T;  // positive: it goes with the forward term
  ASSERT_GT(lnk, 0.0);
  const Real fwd = std::exp(lnk + std::log(p.x[1]) + std::log(p.x[2]) - 2.0);
  const Real rev = std::exp(std::log(p.x[0]) + std::log(p.x[3]) - 2.0);
  EXPECT_NEAR(run(c, s, 1).f[0], fwd - rev, 1e-13 * fwd);
}

// ---- edge cases ----

TEST_F(Rxterm, StageWithoutReactionsWritesNothing) {
  configure(RxtermConfig{});
  Int row = 5, pos = 9;
  const Int zero = 0, one = 1, mode = 3;
  RXTERM(one, zero, zero, nullptr, one, row, nullptr, pos, nullptr, 300.0, 1e5, 1.0, 1.0, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, 1.0, nullptr, 0.0, 0.0, 1.0, nullptr, 0.0, 0.0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         one, zero, one, zero, mode);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(pos, 9);
}

TEST_F(Rxterm, CoefficientsBelowTheFloorLeaveLnKAndZeroConcentrationsAreFloored) {
  const RxtermConfig c{"x", 2};
  configure(c);
  Vars s = state();
  const Real lnk = c.lnk + 900.0 / s.T;
  const std::vector<Real> keep = nu;
  nu = {1e-12, 0.0, -1e-11, 0.0};
  EXPECT_NEAR(run(c, s, 1).f[0], lnk / 2.0, 1e-12);
  nu = keep;
  // No ester in the liquid: it enters as ln 1e-35.
  s.l[3] = 0.0;
  const RxtermProps p = properties(s, c);
  const Real r = lnk + std::log(p.x[1]) + std::log(p.x[2]) - std::log(p.x[0]) - std::log(1e-35);
  EXPECT_NEAR(run(c, s, 1).f[0], r / 2.0, 1e-12);
}

TEST_F(Rxterm, ExponentialFormWithZeroLnKStartsBothSumsAtZero) {
  RxtermConfig c{"x", 2, 2};
  configure(c);
  const Vars s = state();
  const RxtermProps p = properties(s, c);
  c.lnk = -900.0 / s.T;  // ln K = 0
  const Real fwd = std::exp(std::log(p.x[1]) + std::log(p.x[2]) - 2.0);
  const Real rev = std::exp(std::log(p.x[0]) + std::log(p.x[3]) - 2.0);
  EXPECT_NEAR(run(c, s, 1).f[0], fwd - rev, 1e-14);
}

TEST_F(Rxterm, ExponentialTermsAreCappedNear1e36WithTheirSign) {
  // ln K = 200 puts the forward term far past the cap: the row is exp(82.893) less the reverse
  // term, and the entries keep the sign of their derivative factor.
  RxtermConfig c{"x", 2, 2};
  configure(c);
  const Vars s = state();
  const RxtermProps p = properties(s, c);
  c.lnk = 200.0 - 900.0 / s.T;
  const Real rev = std::exp(std::log(p.x[0]) + std::log(p.x[3]) - 2.0);
  const Out r = run(c, s, 1);
  EXPECT_NEAR(r.f[0], std::exp(82.893) - rev, 1e-12 * std::exp(82.893));
  EXPECT_NEAR(r.f[0], 1.0e36, 0.01e36);
  const Out d = run(c, s, 2);
  // The acid (component 2) is a reactant: more of it raises the forward term.
  EXPECT_NEAR(d.jv[1], std::exp(82.893), 1e-9 * std::exp(82.893));
  // Water is a product: more of it lowers the forward term through the liquid total alone.
  EXPECT_LT(d.jv[0], 0.0);
  EXPECT_TRUE(std::isfinite(d.jv[4]));
}

TEST_F(Rxterm, ExponentialRowOnMoleFractionsHasNoPressureDependence) {
  const RxtermConfig c{"x", 2, 2, false, 0, false, false, true};
  configure(c);
  const Out d = run(c, state(), 2);
  ASSERT_EQ(d.pos, RxtermN + 2);
  EXPECT_EQ(d.jv[size_t(RxtermN + 1)], 0.0);
}

TEST_F(Rxterm, AbsentSaltDrivesItsAmountToZero) {
  const RxtermConfig c{"salt0", 0, 0, true};
  configure(c);
  const Vars s = state();
  const Out r = run(c, s, 1);
  EXPECT_NEAR(r.f[0], s.S / 5.0, 1e-15);
  const Out d = run(c, s, 2);
  // Liquid flows, salt amount, temperature: the one entry is 1/s3 at the salt amount.
  ASSERT_EQ(d.pos, RxtermN + 2);
  for (Int k = 0; k < d.pos; ++k) EXPECT_DOUBLE_EQ(d.jv[size_t(k)], k == RxtermN ? 0.2 : 0.0) << k;
}

TEST_F(Rxterm, StageOneWithFreeWaterShiftsTheVapourVariables) {
  // With the square-root transform the vapour entries read u at their variable numbers: a shift
  // of one on stage 1 reads the neighbouring entry, so the entry changes only there.
  const RxtermConfig c{"y", 12, 1, false, 1};
  configure(c);
  const Vars s = state();
  const Out a = run(c, s, 2, 1);
  UU_KDXC12.i(kdx::uufw::FWON) = 1;
  const Out b = run(c, s, 2, 1);
  const Out d = run(c, s, 2, 2);
  EXPECT_NE(a.jv[0], b.jv[0]);
  EXPECT_EQ(a.jv[0], d.jv[0]);
  UU_KDXC12.i(kdx::uufw::FWON) = 0;
}

// ---- every entry against central differences ----

struct RxtermJacobian : Rxterm, ::testing::WithParamInterface<RxtermConfig> {};

TEST_P(RxtermJacobian, EntriesMatchCentralDifferences) {
  const RxtermConfig c = GetParam();
  configure(c);
  Vars s0 = state();
  // A component held out of the liquid has no liquid flow.
  if (c.vapour_only) s0.l[size_t(c.vapour_only - 1)] = 0.0;
  const Out d = run(c, s0, 2);
  // The unknowns of the row in its order: flows of the basis phase, total liquid, salt amount,
  // temperature, pressure.
  const bool vap = !c.salt && c.stored >= 10;
  struct Unknown {
    int kind;  // 0 liquid flow, 1 vapour flow, 2 total liquid, 3 salt, 4 T, 5 P
    Int i;
  };
  std::vector<Unknown> un;
  for (Int i = 0; i < RxtermN; ++i)
    if (vap ? q[size_t(i)] >= 0 : q[size_t(i)] <= 0) un.push_back({vap ? 1 : 0, i});
  const bool tl = c.local && !c.rig && !vap &&
                  (c.salt ? (c.stored == 0 || c.stored == 1 || c.stored == 6)
                          : (c.stored <= 1 || (c.stored >= 6 && c.stored <= 8)));
  if (tl) un.push_back({2, 0});
  if (c.salt) un.push_back({3, 0});
  un.push_back({4, 0});
  if (c.pressure) un.push_back({5, 0});
  ASSERT_EQ(d.pos, Int(un.size()));
  auto enc = [&](Real f) { return c.transform == 1 ? std::sqrt(f) : c.transform == 2 ? std::log(f) : f; };
  auto dec = [&](Real u) { return c.transform == 1 ? u * u : c.transform == 2 ? std::exp(u) : u; };
  for (size_t e = 0; e < un.size(); ++e) {
    auto at = [&](Real delta) {
      Vars s = s0;
      switch (un[e].kind) {
        case 0: s.l[size_t(un[e].i)] = dec(enc(s.l[size_t(un[e].i)]) + delta); break;
        case 1: s.v[size_t(un[e].i)] = dec(enc(s.v[size_t(un[e].i)]) + delta); break;
        case 2: s.Lv = dec(enc(s.Lv) + delta); break;
        case 3: s.S += delta; break;
        case 4: s.T = (s.T * 0.01 + delta) / 0.01; break;
        case 5: s.P = (s.P / 1.0e5 + delta) * 1.0e5; break;
      }
      return run(c, s, 1).f[0];
    };
    const Real h = un[e].kind == 4 ? 1e-5 : 1e-6;
    const Real fd = (at(h) - at(-h)) / (2 * h);
    const Real an = d.jv[e];
    EXPECT_NEAR(an, fd, 1e-6 * std::max(1.0, std::fabs(fd))) << c.label << " entry " << e << " kind " << un[e].kind;
  }
}

// Stored codes: 0 gamma-x, 1 gamma-x, 2 x, 3 molality, 4 x/VL, 5 mass fraction, 6 mass
// concentration, 7 P kappa phi x, 8 P phiL x (rigorous) over the reference pressure, 9 x;
// vapour 12 y, 14 y/VV, 15 mass fraction, 16 mass concentration, 17 P phi y over the reference
// pressure, 18 P phi y, 19 P y.
const RxtermConfig kRxtermCases[] = {
    {"MoleFraction", 2},
    {"MoleFractionSquareRoot", 2, 1, false, 1},
    {"ActivityLocalModel", 0, 1, false, 1, true, false, true},
    {"ActivityLocalModelExponential", 1, 2, false, 2, true, false, true},
    {"Molality", 3, 1, false, 2},
    {"MolalityExponential", 3, 2},
    {"Molarity", 4, 1, false, 0, false, false, true},
    {"MolarityExponential", 4, 2, false, 0, false, false, true},
    {"MassFraction", 5},
    {"MassConcentration", 6, 1, false, 1, false, false, true},
    {"FugacityFactor", 7, 1, false, 0, false, false, true},
    {"FugacityFactorExponential", 7, 2, false, 0, false, false, true},
    {"LiquidFugacityRigorous", 8, 1, false, 0, false, true, true},
    {"LiquidVapourOnlyComponent", 2, 1, false, 0, false, false, false, 4},
    {"VapourFraction", 12, 1, false, 2},
    {"VapourMolarity", 14, 1, false, 0, false, false, true},
    {"VapourMolarityExponential", 14, 2, false, 0, false, false, true},
    {"VapourMassFraction", 15},
    {"VapourMassConcentration", 16, 1, false, 1, false, false, true},
    {"VapourFugacityRigorous", 17, 1, false, 0, false, true, true},
    {"VapourFugacityRigorousExponential", 18, 2, false, 0, false, true, true},
    {"PartialPressure", 19, 1, false, 0, false, false, true},
    {"PartialPressureExponentialNegativeLnK", 19, 2, false, 0, false, false, true, 0, -8.0},
    {"SaltActivity", 0, 1, true, 0, true, false, true},
    {"SaltMolarityExponential", 4, 2, true, 1, false, false, true},
    {"SaltAbsent", 2, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Bases, RxtermJacobian, ::testing::ValuesIn(kRxtermCases),
                         [](const ::testing::TestParamInfo<RxtermConfig>& i) { return i.param.label; });

}  // namespace
