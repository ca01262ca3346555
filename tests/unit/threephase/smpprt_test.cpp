// The profile trace of a three-phase driver: nothing below level 6; the title, the flow table and
// the state table (with BETA on a three-phase column and the vapour temperature where it is
// kept) at 6; the sump-flow line only on the final call; the compositions at 7.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/numerics/records.h"
#include "engine/pxdn/records.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "src/threephase/threephase.h"
#include "tests/support/records.h"

namespace kdx {
namespace {

using Reals = std::vector<Real>;

struct Smpprt : ::testing::Test {
  Reals f{100, 0}, uf{-5e6, 0}, wl{0, 0}, wv{0, 0}, q{-1e6, 2e6}, t{350.5, 372.25}, tv{351, 373}, p{101325, 102000},
      l{30, 70}, v{20, 50}, beta{0.25, 1}, x{0.5, 0.5, 0.5, 0.5}, realv = Reals(300, 0.0);
  std::vector<Int> list{1, 2};
  Name8 who = name8("UDL03Z");
  void SetUp() override {
    dms::reset(1 << 14);
    test::reset_records();
    rt::close_all();
    rt::open_buffer(dms::kHistoryUnit);
    realv[212] = DMS_RGLOB.r(dmsw::RMISS);
  }
  void TearDown() override { rt::close_all(); }
  const std::vector<std::string>& run(Int final) {
    auto rv = [](Reals& a) { return RVec(a.data(), static_cast<Int>(a.size())); };
    RMat m(x.data(), 2, 2);
    const Int nc = 2, n = 2;
    SMPPRT(final, who.w, nc, n, list.data(), rv(f), rv(uf), rv(wl), rv(wv), rv(q), rv(t), rv(tv), rv(p), rv(l), rv(v),
           rv(beta), m, m, m, m, realv.data());
    return rt::buffer(dms::kHistoryUnit);
  }
};

TEST_F(Smpprt, LevelsAndLayouts) {
  ZMTH_KDXRC3.i(15) = 5;
  EXPECT_TRUE(run(-1).empty());

  ZMTH_KDXRC3.i(15) = 6;
  PXDN_RDR3X4.set(rdr3x4::THREE_PHASE, true);
  realv[212] = -3.5;
  const auto& a = run(0);
  ASSERT_GE(a.size(), 13u);
  EXPECT_EQ(a[2], "      UDL03Z - INITIAL PROFILES");
  EXPECT_EQ(a[5], "        N      F            UF           WL           WV           Q");
  EXPECT_EQ(a[7], "        1  0.10000E+03 -0.50000E+07  0.00000E+00  0.00000E+00 -0.10000E+07");
  EXPECT_EQ(a[11], "        N      T            P            L            V          BETA");
  EXPECT_EQ(a[13], "        1  0.35050E+03  0.10132E+06  0.30000E+02  0.20000E+02  0.25000E+00");
  EXPECT_EQ(a.size(), 15u) << "no sump-flow line on the initial call";

  UU_KDXEFF.set(4, true);
  PXDN_RDR3X4.set(rdr3x4::THREE_PHASE, false);
  const size_t before = rt::buffer(dms::kHistoryUnit).size();
  const auto& b = run(-1);
  EXPECT_EQ(b[before + 11], "        N      T        TV            P            L            V");
  // E11.5 leaves no blank before a positive value: the two temperatures run into the stage number.
  EXPECT_EQ(b[before + 14], "        20.37225E+030.37300E+03  0.10200E+06  0.70000E+02  0.50000E+02");
  EXPECT_EQ(b.back(), "       COLD SUMP TO HOT SUMP FLOW = -3.500000E+00 (<0 for HOT TO COLD)");

  ZMTH_KDXRC3.i(15) = 7;
  const size_t mid = rt::buffer(dms::kHistoryUnit).size();
  const auto& c = run(-1);
  EXPECT_GT(c.size(), mid + 16) << "the compositions follow at level 7";
}

}  // namespace
}  // namespace kdx
