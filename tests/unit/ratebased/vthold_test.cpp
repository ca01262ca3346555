// Holdup correlations of packings and trays: the published relations they solve, their resets,
// their twin against central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/dms/dms.h"
#include "engine/sizing/montz.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "tests/support/messages.h"
#include "tests/support/records.h"
#include "tests/unit/ratebased/mtc_fixture.h"

using namespace kdx;
using kdx::test::MtcArgs;

namespace {

constexpr Real kGravity = 9.80665;

struct HoldArgs : MtcArgs {
  Real pl = dms::kRealMissing, pv = dms::kRealMissing, unused41 = 0.0;
  explicit HoldArgs(const MtcArgs& m) : MtcArgs(m) {
    pkdata[0] = 48.0, pkdata[1] = 8.0, pkdata[2] = 2.0;  // Stichlmair constants of 25 mm ceramic rings
  }
  struct Out {
    Real hl = -1, hv0 = -1, hv1 = -1;
  };
  Out plain() {
    auto v = x;
    Out o;
    VTHOLD(kstg, v[test::FLOWL], v[test::FLOWV], v[test::AMWL], v[test::AMWV], v[test::VISCL], v[test::RHOML],
           v[test::SIGMA], v[test::VISCV], v[test::RHOMV], o.hl, o.hv0, o.hv1, isect, icorr, v[test::ACOL],
           v[test::DIAM], v[test::HSEG], dnom, pkarea, sigc, pkaux, pkdata.data(), eps, pl, pv, imiss, iptype, hweir,
           v[test::TRAUX], v[test::AACT], v[test::FPL], npass, v[test::WLEN], fldat1, fldat2, fhole, itraux, fldat3,
           pitch, unused41);
    return o;
  }
  // Direction k the unit change of active argument k; the three results' derivative arrays.
  Out twin(std::array<std::vector<Real>, 3>& go) {
    auto v = x;
    std::vector<std::array<Real, 100>> gi(test::NACTIVE + 1);
    for (int i = 0; i <= test::NACTIVE; ++i) gi[i].fill(0.0), gi[i][i] = 1.0;
    for (auto& c : go) c.assign(100, -7.0);
    Int p = test::NACTIVE, ld = 100;
    Out o;
    auto d = [&](int k) { return gi[k].data(); };
    Real u41 = unused41;
    G_VTHOLD(p, kstg, v[test::FLOWL], d(test::FLOWL), ld, v[test::FLOWV], d(test::FLOWV), ld, v[test::AMWL],
             d(test::AMWL), ld, v[test::AMWV], d(test::AMWV), ld, v[test::VISCL], d(test::VISCL), ld, v[test::RHOML],
             d(test::RHOML), ld, v[test::SIGMA], d(test::SIGMA), ld, v[test::VISCV], d(test::VISCV), ld,
             v[test::RHOMV], d(test::RHOMV), ld, o.hl, go[0].data(), ld, o.hv0, go[1].data(), ld, o.hv1, go[2].data(),
             ld, isect, icorr, v[test::ACOL], d(test::ACOL), ld, v[test::DIAM], d(test::DIAM), ld, v[test::HSEG],
             d(test::HSEG), ld, dnom, pkarea, sigc, pkaux, pkdata.data(), eps, pl, pv, imiss, iptype, hweir,
             v[test::TRAUX], d(test::TRAUX), ld, v[test::AACT], d(test::AACT), ld, v[test::FPL], d(test::FPL), ld,
             npass, v[test::WLEN], d(test::WLEN), ld, fldat1, fldat2, fhole, itraux, fldat3, pitch, u41,
             d(test::NACTIVE), ld);
    return o;
  }
};

class Hold : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset();
    test::reset_records();
  }
};

// Billet & Schultes below the loading point: h = (12 muL uL a^2/(g rhoL))^1/3 of the packed
// volume; the rest of the free volume is the vapour's.
TEST_F(Hold, BilletSchultesHoldup) {
  HoldArgs a(MtcArgs::packing(3));
  const auto& x = a.x;
  const Real ul = x[test::FLOWL] / (x[test::RHOML] * x[test::ACOL]);
  const Real h = std::cbrt(12.0 * x[test::VISCL] * ul * a.pkarea * a.pkarea / (kGravity * x[test::AMWL] * x[test::RHOML]));
  const Real vol = x[test::ACOL] * x[test::HSEG];
  const auto o = a.plain();
  EXPECT_NEAR(o.hl / vol, h, 1e-7 * h);
  EXPECT_NEAR(o.hv0 + o.hl, a.eps * vol, 1e-12);
  EXPECT_EQ(o.hv1, 0.0);
  EXPECT_GT(h, 0.01);  // a few percent of the bed, as below loading
  EXPECT_LT(h, 0.1);
  // A holdup above the void fraction is a flooded bed: 0.75 of the void fraction, counted.
  a.x[test::VISCL] = 50.0;
  const auto f = a.plain();
  EXPECT_NEAR(f.hl, 0.75 * a.eps * vol, 1e-12);
  EXPECT_NEAR(f.hv0, 0.25 * a.eps * vol, 1e-12);
  EXPECT_EQ(VT_CORERR.i(corerr::BILLET_HOLDUP), -1);
}

// Stichlmair, Bravo & Fair (1989): the holdup returned satisfies their pair
// h = h0 (1 + 20 x^2) and x/xd = ((1 - eps + h)/(1 - eps))^((2 + c)/3) (1 - h/eps)^-4.65,
// with the dry-bed x of the particle model.
TEST_F(Hold, StichlmairHoldupSolvesItsModel) {
  HoldArgs a(MtcArgs::packing(1));
  a.pkarea = 190.0, a.eps = 0.74;
  const auto& x = a.x;
  const Real uv = x[test::FLOWV] / (x[test::RHOMV] * x[test::ACOL]), ul = x[test::FLOWL] / (x[test::RHOML] * x[test::ACOL]);
  const Real rhol = x[test::AMWL] * x[test::RHOML], rhov = x[test::AMWV] * x[test::RHOMV], e = a.eps;
  const Real dp = 6 * (1 - e) / a.pkarea, re = dp * uv * rhov / x[test::VISCV];
  const Real c1 = 48, c2 = 8, c3 = 2;
  const Real f0 = c1 / re + c2 / std::sqrt(re) + c3, c = (-c1 / re - c2 / (2 * std::sqrt(re))) / f0;
  const Real xd = 0.75 * f0 * (1 - e) / std::pow(e, 4.65) * rhov * uv * uv / (dp * rhol * kGravity);
  const Real h0 = 0.555 * std::cbrt(a.pkarea * ul * ul / (kGravity * std::pow(e, 4.65)));
  const auto o = a.plain();
  const Real h = o.hl / (x[test::ACOL] * x[test::HSEG]);
  const Real xx = std::sqrt((h / h0 - 1) / 20);
  EXPECT_NEAR(xx / xd, std::pow((1 - e + h) / (1 - e), (2 + c) / 3) * std::pow(1 - h / e, -4.65), 1e-6 * xx / xd);
  EXPECT_GT(h, h0);  // the irrigated bed holds more than the static film
  for (int w = 14; w <= 16; ++w) EXPECT_EQ(VT_CORERR.i(w), 0);
}

// Bennett et al. (1983) on a tray: HL = hL Ab, HV0 the froth's vapour, HV1 the vapour space
// between the froth and the tray above.
TEST_F(Hold, BennettTrayVolumes) {
  HoldArgs a(MtcArgs::tray(1));
  a.x[test::TRAUX] = 0.1;
  const auto& x = a.x;
  const Real rhol = x[test::AMWL] * x[test::RHOML], rhov = x[test::AMWV] * x[test::RHOMV];
  const Real uvb = x[test::FLOWV] / (x[test::RHOMV] * x[test::AACT]), q = x[test::FLOWL] / x[test::RHOML];
  const Real al = std::exp(-12.55 * std::pow(uvb * std::sqrt(rhov / (rhol - rhov)), 0.91));
  const Real c = 0.5 + 0.438 * std::exp(-137.8 * a.hweir);
  const Real hl = al * (a.hweir + c * std::pow(q / (x[test::WLEN] * al), 0.67));
  const auto o = a.plain();
  EXPECT_NEAR(o.hl, hl * x[test::AACT], 1e-6 * o.hl);
  EXPECT_NEAR(o.hv0, (hl / al - hl) * x[test::AACT], 1e-6 * o.hv0);
  EXPECT_NEAR(o.hv1, (0.1 + x[test::AACT]) * (a.fldat3 - hl / al), 1e-6 * o.hv1);
}

TEST_F(Hold, PercentDataAndResets) {
  HoldArgs a(MtcArgs::packing(4));
  a.pv = 2.0;
  const auto o = a.plain();
  EXPECT_EQ(o.hl, dms::kRealMissing);
  EXPECT_NEAR(o.hv0, 0.02 * a.x[test::ACOL] * a.x[test::HSEG] * a.eps, 1e-12);
  // Stichlmair (1978) above its maximum F-factor: 0.9 of the maximum for the froth density.
  HoldArgs s(MtcArgs::tray(3));
  s.x[test::FLOWV] = 1.0;
  const auto t = s.plain();
  EXPECT_TRUE(std::isfinite(t.hl) && t.hl > 0.0);
  EXPECT_EQ(VT_CORERR.i(corerr::STI78_FFACTOR), -1);
  // BRF-92 at a liquid load of 1500 m3/m2h settles only on the mirror root past the pole of its
  // pressure-drop relation: no irrigated holdup, so the iteration counts as failed.
  HoldArgs b(MtcArgs::packing(2));
  b.x[test::FLOWL] = 5.0, b.x[test::FLOWV] = 0.01;
  EXPECT_NEAR(b.plain().hl, 0.75 * b.x[test::ACOL] * b.x[test::HSEG], 1e-12);
  EXPECT_EQ(VT_CORERR.i(corerr::BRF92H_ITER), -1);
}

// Unknown codes and the Raschig forms (5, 6: no input carries their packing constants) give
// nothing, each saying why.
TEST_F(Hold, UnknownCodesFail) {
  UU_KDXRC1.i(kdx::uurc1::LEVEL) = 4;  // warnings through
  for (auto [isect, code] : {std::pair<Int, Int>{1, 8}, {2, 4}, {1, 5}, {1, 6}, {3, 1}}) {
    HoldArgs a(isect == 2 ? MtcArgs::tray(code) : MtcArgs::packing(code));
    a.isect = isect;
    EXPECT_TRUE(std::isnan(a.plain().hl)) << isect << " " << code;
  }
  EXPECT_EQ(VT_CORERR.i(corerr::FAILED), -5);
  const std::string text = test::message_text();
  for (const char* said : {"RASCHIG HOLDUP", "BILLET-99 HOLDUP", "(CS, CFL, CH)"})
    EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
}

// Corrugated sheets (code 7): the library's hold-up in percent at the stage's liquid load in
// m3/(m2 h) takes its share of the packed volume, the vapour the rest of the voids; the fit has
// no flooded-bed reset, so a load far past loading keeps its hold-up and counts nothing.
TEST_F(Hold, CorrugatedSheetHoldupAtTheLiquidLoad) {
  for (Real flowl : {0.02, 400.0}) {
    test::reset_records();
    HoldArgs a(MtcArgs::packing(7));
    a.x[test::FLOWL] = flowl;
    const auto& x = a.x;
    Real at = a.pkarea, load = 3600.0 * x[test::FLOWL] / (x[test::RHOML] * x[test::ACOL]), pct = 0.0,
         mwl = x[test::AMWL];
    MONTZ_HOLDUP(&at, &load, &pct, &mwl);
    if (flowl > 1.0) {
      EXPECT_GT(pct, 100.0 * a.eps);
    }
    const Real vol = x[test::ACOL] * x[test::HSEG];
    const auto o = a.plain();
    EXPECT_NEAR(o.hl, vol * pct / 100.0, 1e-12 * vol);
    EXPECT_NEAR(o.hv0, vol * (a.eps - pct / 100.0), 1e-12 * vol);
    EXPECT_EQ(o.hv1, 0.0);
    for (int w = 14; w <= 27; ++w) EXPECT_EQ(VT_CORERR.i(w), 0) << w;
  }
}

TEST_F(Hold, TwinMatchesCentralDifferences) {
  for (auto [isect, code] :
       {std::pair<Int, Int>{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {2, 1}, {2, 2}, {2, 3}}) {
    test::reset_records();
    HoldArgs a(isect == 2 ? MtcArgs::tray(code) : MtcArgs::packing(code));
    if (isect == 1 && (code == 5 || code == 6)) a.with_loading_constants();
    a.pl = 3.0, a.pv = 2.0;
    if (isect == 1 && code == 1) a.pkarea = 190.0, a.eps = 0.74;
    a.x[test::TRAUX] = 0.1;
    const auto base = a.plain();
    ASSERT_TRUE(std::isfinite(base.hl)) << test::message_text();
    std::array<std::vector<Real>, 3> go;
    const auto tw = a.twin(go);
    EXPECT_EQ(tw.hl, base.hl);
    EXPECT_EQ(tw.hv0, base.hv0);
    EXPECT_EQ(tw.hv1, base.hv1);
    const Real vals[3] = {base.hl, base.hv0, base.hv1};
    for (int k = 0; k < test::NACTIVE; ++k) {
      HoldArgs up = a, dn = a;
      const Real h = 1e-6 * (a.x[k] != 0.0 ? std::fabs(a.x[k]) : 1.0);
      up.x[k] += h, dn.x[k] -= h;
      const auto u = up.plain(), d = dn.plain();
      const Real fd[3] = {(u.hl - d.hl) / (2 * h), (u.hv0 - d.hv0) / (2 * h), (u.hv1 - d.hv1) / (2 * h)};
      for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(go[r][k], fd[r], 1e-5 * std::fabs(vals[r]) / (a.x[k] != 0.0 ? std::fabs(a.x[k]) : 1.0) + 1e-6 * std::fabs(fd[r]))
            << isect << " " << code << " result " << r << " direction " << k;
    }
    for (int w = 14; w <= 24; ++w) EXPECT_EQ(VT_CORERR.i(w), 0) << isect << " " << code << " word " << w;
  }
}

}  // namespace
