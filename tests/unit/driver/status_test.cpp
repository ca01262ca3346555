#include <gtest/gtest.h>

#include "engine/dms/dms.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "src/driver/driver.h"
#include "src/driver/statxt.h"

using namespace kdx;

namespace {
std::string text_for(Int code) {
  Int a2 = 0, a3 = 0, a4 = 0;
  KDXR_EUDL03(&code, &a2, &a3, &a4);
  return uu::last_block_message().text;
}
}  // namespace

TEST(BlockStatus, TableShape) {
  int texts = 0;
  for (int s = 1; s <= kStatSlots; ++s) {
    const Word* slot = statxt() + (s - 1) * kStatSlotWords;
    EXPECT_LE(slot[0].i, 16) << "slot " << s;
    if (slot[0].i > 0) ++texts;
  }
  EXPECT_EQ(texts, 61);
  for (int s : {58, 59, 60, 65}) EXPECT_EQ(statxt()[(s - 1) * kStatSlotWords].i, 0);
  EXPECT_EQ(statxt()[38 * kStatSlotWords].i, statxt()[36 * kStatSlotWords].i + 1);
}

struct StatusCase {
  Int code;
  Int entry;
  const char* text;
};

TEST(BlockStatus, EveryCodeMapsToItsText) {
  dms::reset(1 << 12);
  const StatusCase cases[] = {
      {-1, 2, "NO CONVERGENCE IN FEED FLASH"},
      {-3, 4, "INPUT ERROR - INCONSISTENT INFORMATION OR SPECIFICATIONS"},
      {-4, 4, "INPUT ERROR - INCONSISTENT INFORMATION OR SPECIFICATIONS"},
      {-5, -1, "ZERO FEED TO BLOCK"},
      {-9, 8, "SOLUTION FOR MANIP. VARIABLE LIES OUTSIDE USER-SPECIFIED BOUNDS"},
      {-50, -8, "SOLUTION FOR MANIP. VARIABLE LIES OUTSIDE USER-SPECIFIED BOUNDS"},
      {-12, -11, "FEED(S) TO BLOCK CONTAINS ONLY ONE COMPONENT."},
      {-33, -34, "FEED FLASH FAILURE FOR \"ON-STAGE\" FEED."},
      {-38, -39, "EQUATION ORIENTED SIMULATION COMPLETED WITH ERRORS."},
      {-49, -51, "MASS TRANSFER CORRELATION LIMITSVIOLATED."},
      {-53, -2, "NO CONVERGENCE IN FEED FLASH"},
      {-62, 62, "CALCULATION SKIPPED DUE TO FEED VOLATILITY TEST."},
      {-63, -62, "CALCULATION SKIPPED DUE TO FEED VOLATILITY TEST."},
      {-64, 63, "CALCULATION SKIPPED DUE TO FEED CONDENSIBILITY TEST."},
      {-65, -63, "CALCULATION SKIPPED DUE TO FEED CONDENSIBILITY TEST."},
      {-66, -25, "PARTIAL CONDENSER TEMP SPEC IS IN SUBCOOLED REGION."},
      {-67, -26, "PARTIAL CONDENSER TEMP SPEC IS IN SUPERHEATED REGION."},
      {-68, 64, "AQUEOUS PHASE SHOULD BE THE 1ST LIQUID PHASE FOR THIS COLUMN."},
      // Codes folded onto the table.
      {-1101, -22, "INLET HEAT STREAM TO BOTTOM STAGE WAS NOT USED."},
      {-98, 17, "TIME-OUT EXPECTED BEFORE FIRST ITERATION"},
      {-100, 19, "COLUMN NOT CONVERGED IN MAX ITERATIONS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_for(c.code), c.text) << c.code;
    EXPECT_EQ(uu::last_block_message().entry, c.entry) << c.code;
  }
  // Every one of the 68 codes has a text.
  for (Int k = 1; k <= kStatMapLength; ++k) EXPECT_FALSE(text_for(-k).empty()) << -k;
}

TEST(BlockStatus, EquationOrientedAndOutOfRangeCodes) {
  dms::reset(1 << 12);
  text_for(-1005);
  EXPECT_TRUE(uu::last_block_message().eo);
  EXPECT_EQ(uu::last_block_message().code, -5);
  text_for(-1100);
  EXPECT_FALSE(uu::last_block_message().eo);
  EXPECT_EQ(uu::last_block_message().code, -1100);
  EXPECT_TRUE(uu::last_block_message().text.empty());
}
