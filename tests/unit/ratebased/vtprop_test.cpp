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
#include "tests/support/records.h"

using namespace kdx;

namespace {

class VtProp : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 16);
    test::reset_records();
    std::string err;
    ASSERT_EQ(props::load({"ethanol", "water", "methanol"}, "NRTL", m, err), props::kOk) << err;
    ASSERT_EQ(props::publish(m), props::kOk);
  }
  void TearDown() override {
    PPSTUB_OLIDDX.i(1) = 0;
    props::detail::keep_reset();
    props::clear_current();
    props::clear_option_sets();
    dms::reset();
  }
  void analytic(bool on) {
    set_flag(VT_VTGPAR(32), on);
    set_flag(VT_VTGPAR(33), on);
  }
  props::Mixture m;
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
  VT_VTGPAR.i(30) = 1;
  UU_RDXTRU.i(1) = 3, UU_RDXTRU.i(2) = 77, UU_RDXTRU.i(3) = 5;
  ZMTH_PPSCLR.i(60) = 4, ZMTH_PPSCLR.i(61) = 11, ZMTH_PPSCLR.i(62) = 12;
  Int lanal = 5, save[2] = {0, 0}, iphase = 2, kind = -2;
  VTSCLS(stage, iphase, lanal, save, opt, kind);
  EXPECT_FALSE(on(lanal));
  EXPECT_EQ(ZMTH_PPSCLR.i(62), 77);
  EXPECT_EQ(ZMTH_PPSCLR.i(61), 3 * DMS_NCOMP.i(1) * (stage - 1) + 5);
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
