// The close of a rate-based calculation on a hand-made three-position column (total condenser,
// one feed stage, reboiler): the duties its energy balances leave, the column quantities the
// system solved as manipulated variables, the final value of every manipulated variable and the
// warning when an active one lies outside its bounds; a failed solve's status is never replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/ratebased/ratebased.h"
#include "src/records/records.h"
#include "tests/support/messages.h"
#include "tests/support/records.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"

namespace kdx::test {
namespace {

constexpr Real kManMiss = 1.0e35;

// Condenser 1 (total: 0.3 distillate, 0.7 back to stage 2), stage 2 with a 0.7 liquid feed,
// reboiler 3 (bottoms 0.4, vapour 0.8 to stage 2). The flows balance every stage.
struct ManColumn {
  std::vector<Int> comps{1, 2};
  std::vector<Real> ld{0.3, 0.0, 0.4}, vd{0.0, 0.0, 0.0};
  std::vector<Real> l{1.0, 1.2, 0.4}, v{0.0, 1.0, 0.8};
  std::vector<Real> q{0.0, 0.0, 0.0};
  std::vector<Int> dutyflag{0, 0, 0};
  std::vector<Real> hl{-100.0, -90.0, -80.0}, hv{50.0, 60.0, 70.0}, tl{350.0, 360.0, 370.0};
  std::vector<Real> final, lower, upper;
  std::vector<Int> type, target, active;
  std::vector<Real> feedflow{0.7}, feedvf{0.0};
  std::vector<Int> feed1{2}, feed2{2};
  std::vector<Real> feedz{0.5, 0.5}, efeed{9.0, 9.0, 9.0}, hfl{-95.0}, hfv{40.0};
  std::vector<Int> ratio_feeds{1}, ratio_comps{1, 2};
  // Liquid: 1 -> [product 0.3, stage 2 0.7], 2 -> [product 0, stage 3 1], 3 -> [product 1].
  std::vector<Int> lptr{1, 3, 5, 6}, ldest{0, 2, 0, 3, 0};
  std::vector<Real> lfrac{0.3, 0.7, 0.0, 1.0, 1.0};
  std::vector<Int> liptr{1, 1, 2, 3}, lisrc{1, 2}, lient{2, 4};
  // Vapour: 1 -> [product 1], 2 -> [product 0, stage 1 1], 3 -> [product 0, stage 2 1].
  std::vector<Int> vptr{1, 2, 4, 6};
  std::vector<Real> vfrac{1.0, 0.0, 1.0, 0.0, 1.0};
  std::vector<Int> viptr{1, 2, 3, 3}, visrc{2, 3}, vient{3, 5};
  std::vector<Real> x{0.9, 0.1, 0.5, 0.5, 0.1, 0.9}, y{0.95, 0.05, 0.9, 0.1, 0.3, 0.7};
  std::vector<Real> xl, yv;
  std::vector<Real> lfrac2 = std::vector<Real>(5, 0.0), vfrac2 = std::vector<Real>(5, 0.0);
  std::vector<Int> rateflag{0, 0, 0};

  template <class T>
  static Vec1<T> view(std::vector<T>& v) { return Vec1<T>(v.data(), Int(v.size())); }
  ManArrays arrays() {
    xl.assign(6, 0.0), yv.assign(6, 0.0);
    for (Int k = 0; k < 3; ++k)
      for (Int i = 0; i < 2; ++i) xl[size_t(2 * k + i)] = x[size_t(2 * k + i)] * l[size_t(k)],
                                  yv[size_t(2 * k + i)] = y[size_t(2 * k + i)] * v[size_t(k)];
    ManArrays a;
    a.comps = view(comps), a.ld = view(ld), a.vd = view(vd), a.l = view(l), a.v = view(v), a.q = view(q);
    a.dutyflag = view(dutyflag), a.hl = view(hl), a.hv = view(hv), a.tl = view(tl);
    a.final = view(final), a.type = view(type), a.target = view(target);
    a.feedflow = view(feedflow), a.feedvf = view(feedvf), a.feed1 = view(feed1), a.feed2 = view(feed2);
    a.feedz = RMat(feedz.data(), 2, 1), a.efeed = view(efeed), a.hfl = view(hfl), a.hfv = view(hfv);
    a.ratio_feeds = view(ratio_feeds), a.ratio_comps = view(ratio_comps);
    a.lptr = view(lptr), a.ldest = view(ldest), a.lfrac = view(lfrac);
    a.liptr = view(liptr), a.lisrc = view(lisrc), a.lient = view(lient);
    a.vptr = view(vptr), a.vfrac = view(vfrac), a.viptr = view(viptr), a.visrc = view(visrc), a.vient = view(vient);
    a.upper = view(upper), a.lower = view(lower);
    a.x = RMat(x.data(), 2, 3), a.y = RMat(y.data(), 2, 3), a.xl = RMat(xl.data(), 2, 3), a.yv = RMat(yv.data(), 2, 3);
    a.lfrac2 = view(lfrac2), a.vfrac2 = view(vfrac2), a.rateflag = view(rateflag), a.active = view(active);
    return a;
  }
  void vary(Int t, Int g, Real lo, Real up, Int act = 1) {
    type.push_back(t), target.push_back(g), lower.push_back(lo), upper.push_back(up), active.push_back(act);
    final.push_back(-7.0);
  }
};

class VtManResults : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 12);
    dms::clear_messages();
    reset_records();
    UU_KDXRC1.i(uurc1::LEVEL) = 5;
    TPSR_RD3X1.i(rd3x1::NC) = 2, TPSR_RD3X1.i(rd3x1::NSTG) = 3, TPSR_RD3X1.i(rd3x1::NSTGD) = 3;
    TPSR_RD3X1.i(rd3x1::NENTRY) = 3, TPSR_RDR3X1.i(rdr3x1::NFEED) = 1;
    KDXR_RDR3X6.i(1) = 1, KDXR_RDR3X6.i(2) = 2, KDXR_RDR3X6.i(3) = 3, KDXR_RDR3X6.i(4) = 2;
    KDXR_KDXRC5.r(9) = 0.7;
    for (int w = 1; w <= 20; ++w) KDXR_RDRMOL.r(w) = kManMiss, KDXR_RDRBAS.r(w) = kManMiss;
  }
  void TearDown() override { reset_records(); }
};

// The duties the energy balances leave: the condenser takes the vapour's heat, the reboiler
// gives it, and together with the feed stage's duty they close the column: the feed's enthalpy
// and the duties leave with the products.
TEST_F(VtManResults, DutiesCloseTheColumnsEnergyBalance) {
  ManColumn c;
  vtf_rd3man(c.arrays());
  EXPECT_DOUBLE_EQ(c.efeed[0], 0.0);
  EXPECT_DOUBLE_EQ(c.efeed[1], 0.7 * -95.0);
  EXPECT_DOUBLE_EQ(c.q[0], 1.0 * -100.0 - 1.0 * 60.0);
  EXPECT_DOUBLE_EQ(c.q[2], 0.4 * -80.0 + 0.8 * 70.0 - 1.2 * -90.0);
  const Real products = 0.3 * -100.0 + 0.4 * -80.0;
  EXPECT_NEAR(0.7 * -95.0 + c.q[0] + c.q[1] + c.q[2], products, 1e-12);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  // A duty given stays as it was; the draw fractions are kept.
  c.q = {0.0, 5.0, 0.0}, c.dutyflag = {0, 1, 0};
  vtf_rd3man(c.arrays());
  EXPECT_EQ(c.q[1], 5.0);
  EXPECT_EQ(c.lfrac2, c.lfrac);
  EXPECT_EQ(c.vfrac2, c.vfrac);
}

// The column quantities the system solved as manipulated variables: reflux ratio 0.7 / 0.3,
// boil-up ratio 0.8 / 0.4, distillate 0.3 and its ratio to the feed; a boil-up ratio over a dry
// bottom keeps its last value instead of dividing by zero.
TEST_F(VtManResults, ManipulatedColumnQuantities) {
  ManColumn c;
  for (int w : {1, 3, 5}) KDXR_RDREA9.i(w) = -2;
  KDXR_RDRMOL.r(11) = 0.5;  // the distillate given as a ratio to the feed
  vtf_rd3man(c.arrays());
  EXPECT_NEAR(KDXR_RDRMOL.r(6), 0.3, 1e-15);
  EXPECT_NEAR(KDXR_RDRMOL.r(11), 0.3 / 0.7, 1e-15);
  EXPECT_NEAR(KDXR_RDRMOL.r(2), 0.7 / 0.3, 1e-14);
  EXPECT_NEAR(KDXR_RDRMOL.r(3), 0.8 / 0.4, 1e-14);
  c.lfrac[4] = 0.0;  // nothing leaves the reboiler as bottoms
  KDXR_RDRMOL.r(3) = 1.5;
  vtf_rd3man(c.arrays());
  EXPECT_EQ(KDXR_RDRMOL.r(3), 1.5);
}

// Final values by type, and the bounds: only an active variable outside them warns (-50), a
// variable with a lower bound only above it does not, a type beyond 67 is left alone.
TEST_F(VtManResults, FinalValuesAndBounds) {
  struct Case {
    const char* what;
    Int type, target;
    Real lo, up;
    Int act;
    Real value;
    bool warns;
  };
  const Case cases[] = {
      {"reflux ratio inside", 6, 0, 1.0, 5.0, 1, 0.7 / 0.3, false},
      {"reflux ratio above", 6, 0, 1.0, 2.0, 1, 0.7 / 0.3, true},
      {"inactive reflux ratio above", 6, 0, 1.0, 2.0, 0, 0.7 / 0.3, false},
      {"bottoms above a lower bound only", 11, 0, 0.1, kManMiss, 1, 0.4, false},
      {"distillate below", 10, 0, 0.5, kManMiss, 1, 0.3, true},
      {"condenser duty", 12, 0, kManMiss, kManMiss, 1, -160.0, false},
      {"reboiler duty", 13, 0, kManMiss, kManMiss, 1, 0.4 * -80.0 + 0.8 * 70.0 + 108.0, false},
      {"boil-up ratio", 7, 0, kManMiss, kManMiss, 1, 0.8 / 0.4, false},
      {"distillate to feed", 15, 0, kManMiss, kManMiss, 1, 0.3 / 0.7, false},
      {"liquid draw of position 3", 1, 3, kManMiss, kManMiss, 1, 0.4, false},
      {"feed flow", 17, 1, kManMiss, 0.5, 1, 0.7, true},
      {"top temperature", 14, 0, kManMiss, kManMiss, 1, 350.0, false},
      {"a type that computes nothing", 18, 0, 0.0, 1.0, 1, -7.0, true},
      {"a type beyond the table", 99, 0, 0.0, 1.0, 1, -7.0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    dms::clear_messages();
    UU_KDXRC1.i(uurc1::STATUS) = 0;
    ManColumn c;
    c.vary(k.type, k.target, k.lo, k.up, k.act);
    vtf_rd3man(c.arrays());
    EXPECT_NEAR(c.final[0], k.value, 1e-12);
    EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), k.warns ? -50 : 0);
    EXPECT_EQ(message_text().find("VIOLATED ITS BOUND") != std::string::npos, k.warns) << message_text();
  }
}

// Two variables outside their bounds give one warning; a failure the solve left stands, and the
// results are not worked out from a failed solve's profiles at all.
TEST_F(VtManResults, OneWarningAndAFailedSolveKeepsItsStatus) {
  ManColumn c;
  c.vary(6, 0, 1.0, 2.0), c.vary(10, 0, 0.5, kManMiss);
  vtf_rd3man(c.arrays());
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kManipulatedOutOfBoundsWarning);
  EXPECT_EQ(dms::messages().size(), 1u);
  dms::clear_messages();
  UU_KDXRC1.i(uurc1::STATUS) = -47;
  vtf_rd3man(c.arrays());
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kVantrelFailed);
  dms::clear_messages();
  // The driver's entry leaves a failed pass alone: no array of it is even located.
  Int lintv = 0, lrealv = 0;
  VtDriverArgs none{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, lintv,
                    nullptr, lrealv, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  VTF_RD3MAN(none);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kVantrelFailed);
  EXPECT_TRUE(dms::messages().empty());
}

}  // namespace
}  // namespace kdx::test
