// Equation-oriented options, specification state and scales between the input vectors and the
// records.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/records/words.h"

using namespace kdx;

namespace {
// Word numbers are 1-based, hence the k - 1 indexing in the tests. Integers start at 0 and reals
// at the missing value 1e35, so a test sets only the words it is about.
struct Vectors {
  std::vector<Int> intv = std::vector<Int>(2300, 0);
  std::vector<Real> realv = std::vector<Real>(200, 1e35);
  Vectors() { dms::reset(1 << 12); }
  void run(Int mode) { RDSCAL(IVec(intv.data(), 2300), RVec(realv.data(), 200), mode); }
};
}  // namespace

TEST(Rdscal, LoadWithoutEquationOrientedModeClearsTheOptions) {
  Vectors v;
  // These option words are switched on while word 1111 stays 0, so the load has to clear them
  // rather than copy them.
  for (Int k = 1112; k <= 1120; ++k) v.intv[k - 1] = 1;
  for (Int k = 1303; k <= 1307; ++k) v.intv[k - 1] = 1;
  v.intv[1144 - 1] = 1;
  v.intv[1151 - 1] = 2;
  v.realv[163 - 1] = 42.0;
  v.run(1);
  for (int w = 1; w <= 11; ++w) EXPECT_FALSE(UU_STEXTR.on(w)) << w;
  for (int w : {6, 8, 9, 10}) EXPECT_FALSE(KDXR_RDREA8.on(w)) << w;
  EXPECT_EQ(KDXR_RDREA9.i(30), 0);
  EXPECT_EQ(KDXR_RDREA9.i(1), 1);
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::KTOP), 2);
  EXPECT_EQ(DU_RDREA4.r(2), 42.0);
  // The option words are still 1 from above, so switching on word 1111 is enough to let them
  // through.
  v.intv[1111 - 1] = 1;
  v.intv[1306 - 1] = 5;
  v.run(1);
  EXPECT_TRUE(UU_STEXTR.on(1) && UU_STEXTR.on(kdx::stextr::EO) && UU_STEXTR.on(11));
  EXPECT_TRUE(KDXR_RDREA8.on(rdrea8::BASIS_VARY));
  EXPECT_EQ(KDXR_RDREA9.i(30), 5);
}

TEST(Rdscal, StoreCompletesScalesAndWritesCurrentValues) {
  Vectors v;
  v.run(1);  // missing scales loaded
  KDXR_KDXRC5.r(kdx::kdxrc5::FTOT) = 100.0;
  KDXR_KDXRC5.r(kdx::kdxrc5::VFLOOR) = 1e-4;
  UU_STEXTR.set(10, true);
  KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = 1.2;  // above one: written back as one
  KDXR_KDXRC4.r(kdx::kdxrc4::B) = 5.0;
  KDXR_KDXRC8.set(4, true);  // zero-bottoms column
  KDXR_RDRMOL.r(13) = 0.4;
  KDXR_RDRMOL.r(14) = 0.6;
  v.realv[51 - 1] = 0.0;
  v.realv[57 - 1] = 3.0;
  v.realv[64 - 1] = 0.1;
  v.realv[65 - 1] = 0.1;
  // Words 2207 and 2217 hold the positions of two lists, placed here at 2001 and 2011, so the
  // entry's code and its active flag are reached indirectly.
  v.intv[2207 - 1] = 2001;
  v.intv[2217 - 1] = 2011;
  v.intv[2236 - 1] = 1;
  v.intv[2001 - 1] = 15;  // an active D:F VARY
  v.intv[2011 - 1] = 1;
  KDXR_RDREA9.i(1) = 1;
  v.run(2);
  EXPECT_DOUBLE_EQ(DU_RDREA4.r(5), 0.001);
  EXPECT_DOUBLE_EQ(DU_RDREA4.r(10), 1e-4);
  EXPECT_DOUBLE_EQ(v.realv[164 - 1], 1e-4);
  EXPECT_EQ(v.realv[51 - 1], 1.0);
  EXPECT_LE(v.realv[57 - 1], 0.9 * DMS_RGLOB.r(kdx::dmsw::FLOOR));
  EXPECT_EQ(v.realv[64 - 1], 0.1);  // manipulated: left alone
  // Both feeds of this pair began at 0.1; only word 65, which no active VARY holds, takes its
  // current value, 0.6 from RDRMOL word 14.
  EXPECT_EQ(v.realv[65 - 1], 0.6);
  EXPECT_EQ(v.realv[56 - 1], 1e35);  // not given: stays missing
  EXPECT_EQ(v.intv[1144 - 1], 1);
}
