// Property requests with derivatives: values from the property library, analytic and numeric
// derivatives against central differences of the library, the scaling words put back, failures
// reported rather than passed on as numbers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/numerics/records.h"
#include "engine/ppstub/records.h"
#include "engine/props/kept.h"
#include "engine/props/ppmon.h"
#include "engine/props/thermo.h"
#include "engine/uu/uu.h"
#include "src/ratebased/correlations/properties.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"
#include "tests/unit/ratebased/props_fixture.h"

using namespace kdx;

namespace {

class VtProp : public test::RateBasedMixture {
 protected:
  void analytic(bool on) {
    set_flag(VT_VTGPAR(kdx::vtgpar::ANALYTIC_V), on);
    set_flag(VT_VTGPAR(kdx::vtgpar::ANALYTIC_L), on);
  }
  // The full list has four places; component 3 of the list is absent (IDXF skips it).
  Int ncf = 4, nc = 3, idxp[3] = {1, 2, 3}, idxf[3] = {1, 2, 4}, opt[6] = {0, 0, 0, 0, 0, 0}, stage = 2;
  Real t = 350.0, p = 101325.0, rel = 1e-6;
  std::array<Real, 4> x{0.3, 0.6, 0.0, 0.1}, y{0.5, 0.3, 0.0, 0.2};
};

using Member = void (*)(Int&, Int&, Int&, Int*, Real&, Real&, Int&, Int*, Real*, Real&, Real*, Int&, Int*, Int*,
                        Int&, Real*, Real*, Real&);
void tcon(Int& a, Int& b, Int& c, Int* d, Real& e, Real& f, Int& g, Int* h, Real* i, Real& j, Real* k, Int& l,
          Int* m, Int* n, Int& o, Real* q, Real* r, Real& s) {
  Int ierr = 0;
  VTTCON(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, q, r, s, ierr);
  EXPECT_EQ(ierr, 0);
}

// Values are the library's; analytic and numeric derivatives agree with central differences of
// the library's value in every column, for each scalar member and phase.
TEST_F(VtProp, ScalarMembersAgreeWithTheLibrary) {
  struct Case {
    const char* label;
    Member f;
  };
  for (const Case& c : {Case{"volume", VTVOLM}, Case{"viscosity", VTVISC}, Case{"conductivity", tcon}})
    for (Int iphase : {1, 2})
      for (bool an : {false, true}) {
        analytic(an);
        Int kopt = 3, ldp = -1;
        std::vector<Real> xc(3), wrk(64);
        Real v = 0.0;
        std::array<Real, 6> dv;
        dv.fill(9.0);
        Real* comp = iphase == 1 ? y.data() : x.data();
        c.f(kopt, iphase, ldp, opt, t, p, ncf, nullptr, comp, v, dv.data(), nc, idxp, idxf, stage, xc.data(),
            wrk.data(), rel);
        // The library at the compressed composition, and its central differences.
        auto lib = [&](Real tt, Real pp, std::array<Real, 3> z) {
          Real out = 0.0, dd = 0.0;
          Int st = 0, lv = 0, one = 1, n = 3;
          const std::string l(c.label);
          if (l == "volume") (iphase == 1 ? PPMON_VOLV : PPMON_VOLL)(&tt, &pp, z.data(), &n, idxp, opt, &lv, &one, &out, &dd, &st);
          if (l == "viscosity") (iphase == 1 ? PPMON_VISCV : PPMON_VISCL)(&tt, &pp, z.data(), &n, idxp, opt, &lv, &out, &st);
          if (l == "conductivity") (iphase == 1 ? PPMON_TCONV : PPMON_TCONL)(&tt, &pp, z.data(), &n, idxp, opt, &lv, &out, &st);
          EXPECT_EQ(st, 0);
          return out;
        };
        const std::array<Real, 3> z{comp[0], comp[1], comp[3]};
        EXPECT_EQ(v, lib(t, p, z)) << c.label;
        EXPECT_EQ(dv[2], 0.0);  // the absent component's column
        for (int k = 0; k < 5; ++k) {
          Real tt = t, pp = p;
          auto zu = z, zd = z;
          Real h = 0.0;
          int col = 0;
          if (k < 3) h = 1e-5, zu[k] += h, zd[k] -= h, col = idxf[k] - 1;
          if (k == 3) h = 1e-3, col = 4;
          if (k == 4) h = 1.0, col = 5;
          const Real fd = (lib(tt + (k == 3) * h, pp + (k == 4) * h, zu) - lib(tt - (k == 3) * h, pp - (k == 4) * h, zd)) / (2 * h);
          EXPECT_NEAR(dv[col], fd, 2e-3 * std::fabs(fd) + 1e-6 * std::fabs(v) / (k < 3 ? 1.0 : (k == 3 ? t : p)))
              << c.label << " phase " << iphase << (an ? " analytic" : " numeric") << " column " << col;
        }
      }
}

// The scaling words the numerical library reads during a numeric request are its own again
// afterwards.
TEST_F(VtProp, ScalingWordsArePutBack) {
  analytic(false);
  opt[2] = 1;
  VT_VTGPAR.i(kdx::vtgpar::STAGE_SCALING) = 1;
  UU_RDXTRU.i(1) = 3, UU_RDXTRU.i(2) = 77, UU_RDXTRU.i(3) = 5;
  ZMTH_PPSCLR.i(60) = 4, ZMTH_PPSCLR.i(61) = 11, ZMTH_PPSCLR.i(62) = 12;
  Int lanal = 5, save[2] = {0, 0}, iphase = 2, kind = -2;
  VTSCLS(stage, iphase, lanal, save, opt, kind);
  EXPECT_FALSE(on(lanal));
  EXPECT_EQ(ZMTH_PPSCLR.i(62), 77);
  EXPECT_EQ(ZMTH_PPSCLR.i(61), 3 * DMS_NCOMP.i(kdx::dmsw::NCOMP) * (stage - 1) + 5);
  EXPECT_EQ(ZMTH_PPSCLR.i(60), 2);
  VTSCLR(stage, iphase, lanal, save);
  EXPECT_EQ(ZMTH_PPSCLR.i(61), 11);
  EXPECT_EQ(ZMTH_PPSCLR.i(62), 12);
  EXPECT_EQ(ZMTH_PPSCLR.i(60), 0);
  // Analytic derivatives are never asked for while the option set forces numeric ones.
  analytic(true);
  VTSCLS(stage, iphase, lanal, save, opt, kind);
  EXPECT_FALSE(on(lanal));
  opt[2] = 0;
  VTSCLS(stage, iphase, lanal, save, opt, kind);
  EXPECT_TRUE(on(lanal));
  // Word 10 of UU_KDXRC1: mode 1 keeps it, any other mode puts it back.
  const Int word10 = UU_KDXRC1.i(10);
  for (Int back : {0, 2}) {
    Int keep = 1, kept = -5;
    UU_KDXRC1.i(10) = 9;
    VTPRH1(keep, kept);
    EXPECT_EQ(kept, 9);
    UU_KDXRC1.i(10) = 4;
    VTPRH1(back, kept);
    EXPECT_EQ(UU_KDXRC1.i(10), 9) << back;
  }
  UU_KDXRC1.i(10) = word10;
}

// Surface tension and diffusivities work on the full list: the liquid value and its derivatives
// against central differences; a skipped component's column stays zero.
TEST_F(VtProp, SurfaceTensionAndDiffusivities) {
  analytic(false);
  std::array<Real, 3> xf{0.3, 0.6, 0.1}, yf{0.5, 0.3, 0.2};
  Int kopt = 3, ldp = -1, n = 3;
  std::array<Int, 3> kskip{0, 0, 1};
  Real sigma = 0.0;
  std::array<Real, 5> ds;
  VTSIGM(kopt, ldp, opt, t, p, n, idxp, kskip.data(), xf.data(), yf.data(), stage, sigma, ds.data(), nullptr, rel);
  auto lib = [&](Real tt, std::array<Real, 3> z) {
    Real s = 0.0;
    Int st = 0, lv = 0;
    PPMON_SRFTNY(&tt, &p, z.data(), yf.data(), &n, idxp, opt, &lv, &s, &st);
    return s;
  };
  EXPECT_EQ(sigma, lib(t, xf));
  EXPECT_GT(sigma, 0.02);  // an aqueous alcohol at 350 K: 0.02 to 0.07 N/m
  EXPECT_LT(sigma, 0.07);
  EXPECT_EQ(ds[2], 0.0);
  auto xu = xf, xd = xf;
  xu[0] += 1e-5, xd[0] -= 1e-5;
  EXPECT_NEAR(ds[0], (lib(t, xu) - lib(t, xd)) / 2e-5, 2e-3 * std::fabs(ds[0]) + 1e-8);
  EXPECT_NEAR(ds[3], (lib(t + 1e-3, xf) - lib(t - 1e-3, xf)) / 2e-3, 2e-3 * std::fabs(ds[3]) + 1e-10);

  for (Int iphase : {1, 2}) {
    std::array<Real, 9> dif{}, difw{};
    std::vector<Real> ddif(9 * 5, 7.0);
    std::array<Int, 3> skip{0, iphase == 1 ? Int(-1) : Int(1), 0};
    Int ierr = 5;
    VTDIFF(kopt, iphase, ldp, opt, t, p, n, idxp, skip.data(), iphase == 1 ? yf.data() : xf.data(), stage, dif.data(),
           ddif.data(), difw.data(), rel, ierr);
    EXPECT_EQ(ierr, 0);
    // Wilke-Chang in the liquid (1e-9 m2/s), Fuller in the vapour (1e-5 m2/s).
    EXPECT_GT(dif[1], iphase == 1 ? 1e-6 : 1e-10);
    EXPECT_LT(dif[1], iphase == 1 ? 1e-4 : 1e-8);
    for (int e = 0; e < 9; ++e) EXPECT_EQ(ddif[9 * 1 + e], 0.0) << "skipped plane, phase " << iphase;
    EXPECT_NE(ddif[9 * 3 + 1], 0.0);  // diffusivities move with temperature
  }
}

// Vapour fugacity coefficients: the library's values at the listed places, the marker elsewhere;
// analytic and numeric derivatives agree with central differences; ln-derivatives are the
// derivatives over the coefficient.
TEST_F(VtProp, VapourFugacityCoefficients) {
  Int kopt = 3, ldp = -1, n = 3, lv = 0, one = 1, st = 0;
  auto lib = [&](Real tt, Real pp, std::array<Real, 3> z) {
    std::array<Real, 3> f{};
    Real d[3];
    PPMON_FUGV(&tt, &pp, z.data(), &n, idxp, opt, &lv, &one, f.data(), d, &st);
    return f;
  };
  const std::array<Real, 3> z{y[0], y[1], y[3]};
  for (bool an : {false, true})
    for (Int llogd : {0, -1}) {
      analytic(an);
      std::array<Real, 4> phi{};
      std::vector<Real> dphi(4 * 6, 9.0);
      Real rel0 = 0.0;
      VTFUGC(kopt, llogd, ldp, stage, ncf, t, p, y.data(), nullptr, opt, phi.data(), dphi.data(), nullptr, nc, idxp,
             idxf, nullptr, nullptr, nullptr, nullptr, rel0);
      EXPECT_EQ(rel0, 1e-6);
      const auto f0 = lib(t, p, z);
      EXPECT_EQ(phi[0], f0[0]);
      EXPECT_EQ(phi[3], f0[2]);
      EXPECT_EQ(phi[2], 1e35);
      // Temperature column (5) and the composition column of the first component, row 4.
      const auto ft = lib(t + 1e-3, p, z), fb = lib(t - 1e-3, p, z);
      auto zu = z, zd = z;
      zu[0] += 1e-5, zd[0] -= 1e-5;
      const auto fu = lib(t, p, zu), fd = lib(t, p, zd);
      const Real scale = llogd ? 1.0 / f0[2] : 1.0;
      const Real dt = (ft[2] - fb[2]) / 2e-3 * scale, dx = (fu[2] - fd[2]) / 2e-5 * scale;
      EXPECT_NEAR(dphi[3 + 4 * 4], dt, 2e-3 * std::fabs(dt) + 1e-9) << an << llogd;
      EXPECT_NEAR(dphi[3 + 0 * 4], dx, 2e-3 * std::fabs(dx) + 1e-7) << an << llogd;
      for (int r = 0; r < 4; ++r) EXPECT_EQ(dphi[r + 2 * 4], 0.0);  // the absent component's column
    }
}

// Liquid fugacity and activity coefficients of ethanol, water and methanol (NRTL): a pure
// liquid has gamma = 1; the activity coefficients obey Gibbs-Duhem (sum x_i d ln gamma_i / dn_k
// = 0 at constant T and P, amount derivatives); every column against central differences of
// the wrapper's own values, analytic and numeric.
TEST_F(VtProp, LiquidFugacityAndActivityCoefficients) {
  Int n = 3, kopt = 3, ldp = -1, llogd = 0, lgam = -1, st0 = 0;
  Int kskip[3] = {0, 0, 0}, kgam[3] = {0, 0, 0};
  (void)st0;
  struct Out {
    std::array<Real, 3> phi{}, gam{}, lng{};
    std::vector<Real> dphi = std::vector<Real>(15, 9.0), dgam = std::vector<Real>(15, 9.0);
  };
  auto run = [&](std::array<Real, 3> z, Real tt, Real pp, Int k) {
    Out o;
    std::array<Real, 3> yy{0.4, 0.4, 0.2}, w{}, w2{};
    std::vector<Real> wrk(64);
    Real r = 1e-6;
    VTFUGL(k, llogd, ldp, stage, n, tt, pp, z.data(), yy.data(), idxp, opt, kskip, o.phi.data(), o.dphi.data(),
           nullptr, lgam, kgam, o.gam.data(), o.dgam.data(), w.data(), nullptr, o.lng.data(), wrk.data(), r);
    (void)w2;
    return o;
  };
  // Pure ethanol: its activity coefficient is 1.
  EXPECT_NEAR(run({1.0, 0.0, 0.0}, t, p, 1).gam[0], 1.0, 1e-9);
  const std::array<Real, 3> z{0.3, 0.6, 0.1};
  for (bool amounts : {false, true})
    for (bool an : {false, true}) {
      SCOPED_TRACE(std::string(amounts ? "amounts" : "fractions") + (an ? ", analytic" : ", numeric"));
      set_flag(VT_VTGPAR(kdx::vtgpar::AMOUNTS), amounts);
      analytic(an);
      const Out o = run(z, t, p, kopt);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(o.gam[i], std::exp(o.lng[i]), 1e-12);
      auto col = [](const std::vector<Real>& d, int row, int c) { return d[row + 3 * c]; };
      // Temperature and pressure columns against central differences.
      const Out tu = run(z, t + 1e-2, p, 1), td = run(z, t - 1e-2, p, 1);
      const Out pu = run(z, t, p + 10.0, 1), pd = run(z, t, p - 10.0, 1);
      for (int i = 0; i < 3; ++i) {
        const Real gt = (tu.gam[i] - td.gam[i]) / 2e-2, ft = (tu.phi[i] - td.phi[i]) / 2e-2;
        const Real fp = (pu.phi[i] - pd.phi[i]) / 20.0;
        EXPECT_NEAR(col(o.dgam, i, 3), gt, 2e-3 * std::fabs(gt) + 1e-8) << i;
        EXPECT_NEAR(col(o.dphi, i, 3), ft, 2e-3 * std::fabs(ft) + 1e-10) << i;
        EXPECT_NEAR(col(o.dphi, i, 4), fp, 2e-3 * std::fabs(fp) + 1e-12) << i;
      }
      // Composition columns: the fraction moved alone, or the amount (the others' fractions fall).
      for (int k = 0; k < 3; ++k) {
        auto zu = z, zd = z;
        zu[k] += 1e-6, zd[k] -= 1e-6;
        if (amounts)
          for (auto* v : {&zu, &zd}) {
            Real sum = 0.0;
            for (Real e : *v) sum += e;
            for (Real& e : *v) e /= sum;
          }
        const Out u = run(zu, t, p, 1), d = run(zd, t, p, 1);
        for (int i = 0; i < 3; ++i) {
          const Real g = (u.gam[i] - d.gam[i]) / 2e-6, f = (u.phi[i] - d.phi[i]) / 2e-6;
          EXPECT_NEAR(col(o.dgam, i, k), g, 2e-3 * std::fabs(g) + 1e-6) << i << " " << k;
          EXPECT_NEAR(col(o.dphi, i, k), f, 2e-3 * std::fabs(f) + 1e-6) << i << " " << k;
        }
        if (amounts) {
          Real gd = 0.0;
          for (int i = 0; i < 3; ++i) gd += z[i] * col(o.dgam, i, k) / o.gam[i];
          EXPECT_NEAR(gd, 0.0, 1e-3) << "Gibbs-Duhem, amount " << k;
        }
      }
    }
  set_flag(VT_VTGPAR(kdx::vtgpar::AMOUNTS), false);
}

// The two-phase evaluation: compositions given as amounts are seen normalised and returned
// unchanged; the amount derivatives of the molar enthalpies obey Euler's relation and match
// central differences in the amounts; the option-set words are put back.
TEST_F(VtProp, TwoPhaseEvaluationInComponentAmounts) {
  for (bool an : {false, true}) {
    analytic(an);
    Int n = 3, kopt = 3, ldp = -1, lswap = 0, one = 1;
    Int kskip[3] = {0, 0, 0}, all[3] = {1, 2, 3};
    std::array<Real, 3> xa{2.0, 2.0, 1.0}, ya{1.0, 3.0, 1.0};
    struct Out {
      std::array<Real, 3> phil{}, phiv{};
      Real hl = 0, hv = 0;
      std::vector<Real> dphil = std::vector<Real>(15), dphiv = std::vector<Real>(15), dhl = std::vector<Real>(5),
                        dhv = std::vector<Real>(5);
    };
    auto run = [&](std::array<Real, 3>& xx, std::array<Real, 3>& yy, Int k) {
      Out o;
      std::vector<Real> wrk(64), ws(6);
      Real r = 1e-6;
      VTKHIN(n, t, p, xx.data(), yy.data(), idxp, opt, o.phil.data(), o.phiv.data(), o.hl, o.hv, o.dphil.data(),
             o.dphiv.data(), o.dhl.data(), o.dhv.data(), wrk.data(), lswap, nullptr, k, ldp, r, kskip, n, idxp, all,
             n, idxp, all, ws.data());
      return o;
    };
    const auto x0 = xa, y0 = ya;
    const Out o = run(xa, ya, kopt);
    EXPECT_EQ(xa, x0);
    EXPECT_EQ(ya, y0);
    // Euler: sum n_i dH/dn_i = 0 for a molar (intensive) property.
    Real el = 0.0, ev = 0.0;
    for (int i = 0; i < 3; ++i) el += xa[i] * o.dhl[i], ev += ya[i] * o.dhv[i];
    EXPECT_NEAR(el, 0.0, 1e-6 * std::fabs(o.hl));
    EXPECT_NEAR(ev, 0.0, 1e-6 * std::fabs(o.hv));
    for (int k = 0; k < 3; ++k) {
      auto xu = xa, xd = xa, yu = ya, yd = ya;
      xu[k] += 1e-5, xd[k] -= 1e-5, yu[k] += 1e-5, yd[k] -= 1e-5;
      const Out u = run(xu, yu, one), d = run(xd, yd, one);
      const Real dl = (u.hl - d.hl) / 2e-5, dv = (u.hv - d.hv) / 2e-5;
      EXPECT_NEAR(o.dhl[k], dl, 1e-3 * std::fabs(dl) + 1e-3) << k;
      EXPECT_NEAR(o.dhv[k], dv, 1e-3 * std::fabs(dv) + 1e-3) << k;
      for (int i = 0; i < 3; ++i) {
        const Real fl = (u.phil[i] - d.phil[i]) / 2e-5, fv = (u.phiv[i] - d.phiv[i]) / 2e-5;
        EXPECT_NEAR(o.dphil[i + 3 * k], fl, 2e-3 * std::fabs(fl) + 1e-7) << i << " " << k;
        EXPECT_NEAR(o.dphiv[i + 3 * k], fv, 2e-3 * std::fabs(fv) + 1e-7) << i << " " << k;
      }
    }
  }
  // A composition summing to 1.01 stands; one summing to 0.98 takes the reference.
  Int three = 3;
  std::array<Real, 3> a{0.5, 0.5, 0.01}, b{0.5, 0.4, 0.08}, ref{0.2, 0.3, 0.5};
  VTVSUM(three, a.data(), ref.data());
  EXPECT_EQ(a[2], 0.01);
  VTVSUM(three, b.data(), ref.data());
  EXPECT_EQ(b, ref);
}

// Enthalpy: the library's value, its temperature derivative against central differences, the heat
// capacity and the temperature derivatives of the derivatives; amounts summing to 5 give the
// normalised enthalpy and one fifth of the composition derivatives at unit total.
TEST_F(VtProp, EnthalpiesWithDerivatives) {
  Int n = 3, lv = 0, ctrl = 0, one = 1, st = 0;
  auto lib = [&](Real tt, std::array<Real, 3> z) {
    Real h = 0.0, d = 0.0;
    PPMON_ENTHL(&tt, &p, z.data(), &n, idxp, opt, &lv, &ctrl, &one, &h, &d, &st);
    return h;
  };
  const std::array<Real, 3> z{x[0], x[1], x[3]};
  for (bool an : {false, true}) {
    analytic(an);
    Int kopt = 3, iphase = 2, ldp = -1, khopt = 2;
    Real h = 0.0, hx = 0.0;
    std::array<Real, 6> dh{}, ddh{};
    VTENTH(kopt, iphase, ldp, khopt, opt, t, p, ncf, nullptr, x.data(), h, hx, dh.data(), ddh.data(), nc, idxp, idxf,
           stage, nullptr, nullptr, rel);
    EXPECT_NEAR(h, lib(t, z), 1e-9 * std::fabs(h));
    const Real cp = (lib(t + 0.01, z) - lib(t - 0.01, z)) / 0.02;
    const Real dcp = (lib(t + 1.0, z) - 2 * lib(t, z) + lib(t - 1.0, z)) / 1.0;
    EXPECT_NEAR(dh[4], cp, 2e-3 * std::fabs(cp)) << an;
    EXPECT_NEAR(hx, cp, 2e-2 * std::fabs(cp)) << an;  // the library's heat capacity
    EXPECT_NEAR(ddh[4], dcp, 0.05 * std::fabs(dcp) + 1.0) << an;
    EXPECT_EQ(dh[2], 0.0);
    // Values only: the derivative arrays are not touched.
    kopt = 1;
    dh.fill(5.0);
    VTENTH(kopt, iphase, ldp, khopt, opt, t, p, ncf, nullptr, x.data(), h, hx, dh.data(), ddh.data(), nc, idxp, idxf,
           stage, nullptr, nullptr, rel);
    EXPECT_EQ(dh[0], 5.0);

    Int ntp = 2;
    std::array<Real, 4> a1{0.3, 0.6, 0.0, 0.1}, a5{1.5, 3.0, 0.0, 0.5};
    Real h1 = 0.0, h5 = 0.0;
    std::array<Real, 6> d1{}, d5{};
    kopt = 3;
    VTENT2(kopt, iphase, ntp, opt, t, p, ncf, nullptr, a1.data(), h1, d1.data(), nc, idxp, idxf, stage, nullptr, nullptr,
           rel);
    VTENT2(kopt, iphase, ntp, opt, t, p, ncf, nullptr, a5.data(), h5, d5.data(), nc, idxp, idxf, stage, nullptr, nullptr,
           rel);
    EXPECT_NEAR(h5, h1, 1e-9 * std::fabs(h1));
    for (int k : {0, 1, 3}) EXPECT_NEAR(d5[k], d1[k] / 5.0, 1e-3 * std::fabs(d1[k]) + 1.0) << an << k;
    EXPECT_NEAR(d1[4], cp, 2e-3 * std::fabs(cp)) << an;
    // Moving all amounts together leaves the molar enthalpy: sum a_k dH/da_k = 0.
    EXPECT_NEAR(0.3 * d1[0] + 0.6 * d1[1] + 0.1 * d1[3], 0.0, 1e-3 * std::fabs(h1) + 1.0) << an;
  }
}

// The enthalpy carried by molar fluxes is the sum of flux times partial molar enthalpy, the
// partial molar enthalpies from central differences of the library's extensive enthalpy; with no
// flux it is zero and the flux block holds the partial molar enthalpies.
TEST_F(VtProp, EnthalpyCarriedByFluxes) {
  analytic(false);
  Int n = 3, lv = 0, ctrl = 0, one = 1, st = 0;
  auto extensive = [&](std::array<Real, 3> amt) {
    const Real s = amt[0] + amt[1] + amt[2];
    std::array<Real, 3> z{amt[0] / s, amt[1] / s, amt[2] / s};
    Real h = 0.0, d = 0.0;
    PPMON_ENTHL(&t, &p, z.data(), &n, idxp, opt, &lv, &ctrl, &one, &h, &d, &st);
    return s * h;
  };
  const std::array<Real, 3> base{0.6, 1.2, 0.2};
  std::array<Real, 3> partial{};
  for (int k = 0; k < 3; ++k) {
    auto u = base, d = base;
    u[k] += 1e-5, d[k] -= 1e-5;
    partial[k] = (extensive(u) - extensive(d)) / 2e-5;
  }
  std::array<Real, 4> a{0.6, 1.2, 0.0, 0.2};
  for (bool flux : {true, false}) {
    std::array<Real, 4> f = flux ? std::array<Real, 4>{0.01, -0.02, 0.0, 0.005} : std::array<Real, 4>{};
    Int kopt = 3, iphase = 2, ldp = -1;
    Real hflx = 0.0, h1 = 0.0;
    std::array<Real, 10> dhflx{};
    std::array<Real, 6> dh1{}, dh2{};
    std::array<Real, 4> am{};
    VTENTD(kopt, iphase, ldp, opt, t, p, ncf, nullptr, a.data(), f.data(), hflx, dhflx.data(), h1, dh1.data(), nc,
           idxp, idxf, stage, nullptr, am.data(), dh2.data(), nullptr, rel);
    const Real want = f[0] * partial[0] + f[1] * partial[1] + f[3] * partial[2];
    const Real scale = 0.02 * std::fabs(partial[1]);
    EXPECT_NEAR(hflx, want, 1e-3 * scale) << flux;
    if (!flux) {
      EXPECT_EQ(hflx, 0.0);
      for (int k : {0, 1}) EXPECT_NEAR(dhflx[6 + k], partial[k], 1e-4 * std::fabs(partial[k]));
      EXPECT_NEAR(dhflx[6 + 3], partial[2], 1e-4 * std::fabs(partial[2]));
    } else {
      // The flux block: d hflx / d flux_k, again the partial molar enthalpy to first order.
      for (int k : {0, 1}) EXPECT_NEAR(dhflx[6 + k], partial[k], 1e-2 * std::fabs(partial[k])) << k;
    }
  }
}

// A library failure is a status or a NaN, never a number the correlations would take.
TEST_F(VtProp, LibraryFailuresAreReported) {
  analytic(false);
  Int bad[3] = {1, 2, 99}, kopt = 1, ldp = 0, iphase = 2, ierr = 0;
  std::vector<Real> xc(3), wrk(64);
  Real v = 1.0;
  std::array<Real, 6> dv{};
  VTVISC(kopt, iphase, ldp, opt, t, p, ncf, nullptr, x.data(), v, dv.data(), nc, bad, idxf, stage, xc.data(),
         wrk.data(), rel);
  EXPECT_TRUE(std::isnan(v));
  VTTCON(kopt, iphase, ldp, opt, t, p, ncf, nullptr, x.data(), v, dv.data(), nc, bad, idxf, stage, xc.data(),
         wrk.data(), rel, ierr);
  EXPECT_NE(ierr, 0);
  std::array<Real, 9> dif{}, difw{};
  std::vector<Real> ddif(45, 7.0);
  std::array<Int, 3> skip{0, 0, 0};
  Int n = 3;
  kopt = 3;
  VTDIFF(kopt, iphase, ldp, opt, t, p, n, bad, skip.data(), x.data(), stage, dif.data(), ddif.data(), difw.data(), rel,
         ierr);
  EXPECT_EQ(ierr, 11);
  EXPECT_EQ(ddif[0], 7.0);  // no derivative pass after a failed value call
}

}  // namespace
