#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/du.h"
#include "src/sizing/sizing.h"
#include "tests/cases/driver/column_fixture.h"

using namespace kdx;
using kdx::test::Column;

namespace {

// Run mode 0 with sizing data requested: the column goes straight to the segment sizing, one
// segment between the condenser and the reboiler stage, and its block of the size vector.
TEST_F(Column, SizingDataRunFillsOneSegmentBlock) {
  DMS_GLOBAL.i(kdx::dmsw::RUN_MODE) = 0;
  DMS_GLOBAL.i(kdx::dmsw::SIZING) = 1;
  b.intv[intv::SEGMENT_STAGE_COUNT - 1] = 0;
  b.intv[intv::SEGMENT_TOP_STAGES - 1] = 1;
  b.intv[intv::SEGMENT_BOTTOM_STAGES - 1] = 1;
  // Stage profiles: T, L, V and the compositions X and Y.
  const int pos[][2] = {{intv::T_PROFILE, 2000}, {intv::L_PROFILE, 2020}, {intv::V_PROFILE, 2040},
                        {intv::X_PROFILE, 2100}, {intv::Y_PROFILE, 2200}};
  for (const auto& pw : pos) b.intv[pw[0] - 1] = pw[1];
  for (int j = 0; j < kNstg; ++j) {
    b.realv[2000 + j - 1] = 350.0 + j;
    b.realv[2020 + j - 1] = 10.0;
    b.realv[2040 + j - 1] = 8.0;
    for (int i = 0; i < 3; ++i) {
      b.realv[2100 + 3 * j + i - 1] = 1.0 / 3.0;
      b.realv[2200 + 3 * j + i - 1] = 1.0 / 3.0;
    }
  }
  host::calculate(b);
  EXPECT_EQ(b.sizev[udlsiz::LEAD - 1], 0.0);
  // The equipment's volumetric records follow the block: the condenser's (stage 1) first.
  EXPECT_EQ(b.sizev[udlsiz::WORDS + equipw::LEAD - 1], 0.0);
  EXPECT_EQ(b.sizev[udlsiz::WORDS + equipw::STAGE - 1], 1.0);
  EXPECT_FALSE(has_message(7120));
}

}  // namespace
