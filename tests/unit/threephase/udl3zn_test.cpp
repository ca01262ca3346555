// The equation-oriented pass of the three-phase Newton column: the reference values it gives the
// system where none are given, the free water the top liquid carries with one liquid, the
// manipulated variables at their bounds, and a pass whose requests cannot be answered yet ending
// with a named failure rather than results of an unsolved column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/numerics/records.h"
#include "engine/rt/rt.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/records.h"
#include "src/threephase/threephase.h"
#include "src/threephase/udl3zr.h"
#include "tests/support/messages.h"
#include "tests/support/records.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"

namespace kdx::test {
namespace {

struct Udl3zn : ::testing::Test {
  void SetUp() override {
    dms::reset(1 << 12);
    dms::clear_messages();
    reset_records();
    UU_KDXRC1.i(uurc1::LEVEL) = 8;
    rt::close_all();
    rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
  }
  void TearDown() override { rt::close_all(); }
};

// Missing words take the column's scales (the largest enthalpy of a present phase, at least 1e5;
// the largest flow; the larger end pressure; a tenth of the vapour floor); given ones stay.
TEST_F(Udl3zn, ReferenceValuesFillOnlyWhatIsNotGiven) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (int w = 1; w <= 22; ++w) DU_RDREA4.r(w) = miss;
  DU_RDREA4.r(5) = 0.5;  // given
  std::vector<Int> pl1{1, 1, 1}, pl2{0, 1, 0}, pv{1, 1, 0};
  std::vector<Real> h1{-2.0e5, -3.0e5, -1.0e5}, h2{9.0e9, -4.0e5, 9.0e9}, hv{1.0e5, 2.0e5, 8.0e9};
  std::vector<Real> L{10.0, 12.0, 5.0}, V{14.0, 3.0, 0.0}, P{1.0e5, 1.1e5, 1.2e5};
  udl3zr::Reference r;
  r.nit = 3, r.nstg = 3;
  const auto iv = [](std::vector<Int>& a) { return IVec(a.data(), Int(a.size())); };
  const auto rv = [](std::vector<Real>& a) { return RVec(a.data(), Int(a.size())); };
  r.pl1 = iv(pl1), r.pl2 = iv(pl2), r.pv = iv(pv), r.h1 = rv(h1), r.h2 = rv(h2), r.hv = rv(hv);
  r.L = rv(L), r.V = rv(V), r.p = rv(P), r.vfloor = 1.0e-6, r.rmiss = miss;
  udl3zr::reference_values(r);
  EXPECT_EQ(DU_RDREA4.r(4), 4.0e5);  // absent phases' values do not count
  EXPECT_EQ(DU_RDREA4.r(3), 14.0);
  EXPECT_EQ(DU_RDREA4.r(5), 0.5);
  EXPECT_EQ(DU_RDREA4.r(15), 1.2e5);
  EXPECT_DOUBLE_EQ(DU_RDREA4.r(10), 1.0e-7);
  EXPECT_EQ(DU_RDREA4.r(18), miss);  // only with the extra profiles
  EXPECT_EQ(DU_RDREA4.r(19), 1000.0);
  EXPECT_EQ(DU_RDREA4.r(22), 0.1);
  // A column without items: no flow scale to take.
  DU_RDREA4.r(3) = miss;
  r.nit = 0;
  udl3zr::reference_values(r);
  EXPECT_EQ(DU_RDREA4.r(3), 0.0);
}

// 10 kmol of top liquid with 2 kmol of free water: the liquid as a whole is 1/6 water more.
TEST_F(Udl3zn, TheTopLiquidCarriesTheFreeWater) {
  std::vector<Real> xt{0.1, 0.5, 0.4}, x1 = xt, L{10.0};
  udl3zr::free_water_top(RMat(xt.data(), 3, 1), RMat(x1.data(), 3, 1), RVec(L.data(), 1), 1, 2.0);
  const Real b = 10.0 / 12.0;
  EXPECT_DOUBLE_EQ(xt[0], 1.0 - b + b * 0.1);
  EXPECT_DOUBLE_EQ(xt[1], b * 0.5);
  EXPECT_NEAR(xt[0] + xt[1] + xt[2], 1.0, 1e-15);
  // Once it carries the water it is left alone.
  const std::vector<Real> once = xt;
  udl3zr::free_water_top(RMat(xt.data(), 3, 1), RMat(x1.data(), 3, 1), RVec(L.data(), 1), 1, 2.0);
  EXPECT_EQ(xt, once);
}

// The pass's bound report names it and lists the final values only in the history.
TEST_F(Udl3zn, AVariableAtItsBoundIsReportedByThePass) {
  std::vector<Int> active{1, 1};
  std::vector<Real> value{2.0, 9.0}, lower{1.0, 1.0}, upper{9.0, 9.0};
  udl3zr::VaryEnd v;
  v.active = IVec(active.data(), 2), v.value = RVec(value.data(), 2);
  v.lower = RVec(lower.data(), 2), v.upper = RVec(upper.data(), 2);
  v.simult = true, v.level = 4, v.routine = "UDL3ZN", v.short_history = true;
  Int status = 0;
  udl3zr::vary_end(v, status);
  EXPECT_EQ(status, kdx::kManipulatedOutOfBounds);
  ASSERT_EQ(dms::messages().size(), 1u);
  EXPECT_NE(dms::messages()[0].routine.find("UDL3ZN"), std::string::npos);
  EXPECT_EQ(dms::messages()[0].lines.size(), 3u);  // level 4: the text only
  std::string h;
  for (const auto& l : rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY))) h += l + "\n";
  EXPECT_NE(h.find("      VARIABLE     FINAL VALUE\n"), std::string::npos) << h;
  EXPECT_EQ(h.find("LOWER BOUND"), std::string::npos) << h;
}

// A pass whose equation-oriented requests cannot be answered (here: the block has no work space
// for the system) says so and skips the results request; its prologue has set the system's
// switches.
TEST_F(Udl3zn, APassThatCannotAnswerTheRequestsSaysSo) {
  TPSR_RD3X1.i(rd3x1::NC) = 2, TPSR_RD3X1.i(rd3x1::NSTG) = 3, TPSR_RD3X1.i(rd3x1::NENTRY) = 3;
  std::vector<Int> intv(2300, 0);
  std::vector<Real> realv(300, 0.0), t(3, 350.0), p(3, 1.0e5), v(3, 1.0), l(3, 1.0);
  intv[2236 - 1] = 2, intv[2217 - 1] = 2250, intv[2250 - 1] = 1;  // one simultaneous variable
  KDXR_RDREA9.i(7) = 2, KDXR_RDIBAS.i(9) = 0, realv[209] = 42.0;  // vapour distillate, mole basis
  UU_STEXTR.i(10) = 1;                                             // results wanted
  UU_KDXC16.r(kdxc16::DUTY) = -1.0;
  Int a2 = 0, a3 = 0, lintv = Int(intv.size()), lrealv = Int(realv.size());
  UDL3ZN(nullptr, a2, a3, t.data(), t.data(), p.data(), v.data(), nullptr, nullptr, l.data(), nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, lintv, intv.data(), lrealv, realv.data(),
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kCmbalFailed);
  EXPECT_NE(message_text().find("RD3SLN"), std::string::npos) << message_text();
  EXPECT_NE(message_text().find("WORK SPACE"), std::string::npos) << message_text();
  EXPECT_EQ(message_text().find("REBOILER"), std::string::npos) << message_text();
  EXPECT_TRUE(KDXR_RDREA8.on(rdrea8::RIGOROUS));
  EXPECT_TRUE(KDXR_RDREA8.on(rdrea8::SIMULT));  // a simultaneous variable
  EXPECT_EQ(KDXR_RDRMOL.r(1), 42.0);
  EXPECT_EQ(TPSR_RD3X1.i(3), 6);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::OUTER), -1);
}

}  // namespace
}  // namespace kdx::test
