#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "engine/dms/dms.h"
#include "engine/rt/rt.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/driver/driver.h"
#include "src/driver/statxt.h"
#include "src/shared/block_status.h"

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

// The block's mass check: products that miss the feeds' mass end a successful block as a
// failure with its reason; a balanced block, one that failed already and an unchecked one keep
// their status.
TEST(BlockStatus, ProductsThatMissTheFeedsMassFailTheBlock) {
  struct Case {
    Real top, bottom;  // kmol/s of the one component (no molecular weights: mass is moles)
    Int status, flag;
    Int expected;
  };
  const Case cases[] = {
      {0.6, 0.4, 0, 1, 0},                               // balanced
      {0.6, 0.4 * (1 + 5e-5), 0, 1, 0},                  // inside the tolerance
      {0.6, 0.3, 0, 1, uu::kMassBalanceStatus},          // a quarter of the bottoms lost
      {0.6, 0.5, 0, 1, uu::kMassBalanceStatus},          // too much
      {0.6, 0.3, -100, 1, -100},                         // the block failed already
      {0.6, 0.3, -26, 1, uu::kMassBalanceStatus},        // a warning's results are checked alike
      {0.6, 0.4, -27, 1, -27},                           // and stand when they balance
      {0.6, 0.3, 0, -2, 0},                              // no check asked
  };
  for (const Case& c : cases) {
    dms::reset(1 << 12);
    uu::reset();
    DMS_NCOMP.i(dmsw::NCOMP) = 1;
    Int streams[3] = {shs::new_material_stream(1), shs::new_material_stream(1), shs::new_material_stream(1)};
    const Real flow[3] = {1.0, c.top, c.bottom};
    for (int k = 0; k < 3; ++k) DMS_PLEX[SHS_LOCATS(&streams[k]) - 1].r = flow[k];
    Int blkctl[20] = {};
    blkctl[4] = c.status;
    // The block's end-of-block message comes first, as at the end of a run, and gives its severity.
    Int code = c.status, a2 = 0, severity = 0, a4 = 0;
    KDXR_EUDL03(&code, &a2, &severity, &a4);
    DMS_MSTAS1(nullptr, &a2, &severity, &a4, &a4, &a4);
    const Int nin = 1, nout = 2;
    UU_BALMAS(nullptr, &nin, streams, &nout, streams + 1, nullptr, blkctl, &c.flag);
    EXPECT_EQ(blkctl[4], c.expected) << c.top << " " << c.bottom;
    if (c.expected == uu::kMassBalanceStatus) {
      EXPECT_EQ(uu::last_block_message().text, "BLOCK MASS BALANCE NOT SATISFIED BY ITS PRODUCTS");
      // The host fails the run on it: an error's severity, whatever the warning's was.
      EXPECT_EQ(dms::status_record().last_statmsg, 1);
    }
    if (c.flag != -2) {
      EXPECT_NEAR(uu::last_balance().relative, (c.top + c.bottom - 1.0) / std::max(1.0, c.top + c.bottom), 1e-15);
    }
  }
}

// The warnings, whose results stand as the block's and so pass the end-of-run checks, are the
// statuses the table gives a negative entry; folded codes take their text's.
TEST(BlockStatus, WarningsAreTheTableNegativeEntries) {
  for (Int s : {-5, -12, -26, -27, -41, -61, -66, -67, -1101}) EXPECT_TRUE(warning_status(s)) << s;
  for (Int s : {0, 1, -1, -8, -9, -10, -16, -22, -68, -100, -9996}) EXPECT_FALSE(warning_status(s)) << s;
  EXPECT_EQ(table_status(-100), -20);
}

// Every block status has one name, the names follow the table: each code of the map is named,
// a "Warning" name is the warning twin of the error of the same text, and the folded codes land
// on the statuses their names say.
TEST(BlockStatus, NamesFollowTheTable) {
  dms::reset(1 << 12);
  struct Named {
    std::string_view name;
    Int code;
  };
#define KDX_NAMED(name, code) Named{#name, code},
  const Named named[] = {KDX_BLOCK_STATUSES(KDX_NAMED)};
#undef KDX_NAMED
  std::set<std::string_view> names;
  std::set<Int> codes;
  for (const Named& n : named) {
    EXPECT_TRUE(names.insert(n.name).second) << n.name;
    EXPECT_TRUE(codes.insert(n.code).second) << n.code;
    EXPECT_EQ(block_status_name(n.code), n.name);
  }
  for (Int k = 1; k <= kStatMapLength; ++k) EXPECT_TRUE(codes.count(-k)) << -k;
  for (const Named& n : named) {
    constexpr std::string_view suffix = "Warning";
    if (n.name.size() <= suffix.size() || !n.name.ends_with(suffix)) continue;
    const std::string_view twin = n.name.substr(0, n.name.size() - suffix.size());
    const auto it = std::find_if(std::begin(named), std::end(named), [&](const Named& m) { return m.name == twin; });
    ASSERT_NE(it, std::end(named)) << n.name;
    EXPECT_TRUE(warning_status(n.code)) << n.name;
    EXPECT_FALSE(warning_status(it->code)) << twin;
    EXPECT_EQ(text_for(n.code), text_for(it->code)) << n.name;
  }
  EXPECT_EQ(table_status(kEnergyBalanceSingular), kEnthalpyBalanceFailed);
  EXPECT_EQ(table_status(kNoTimeToStart), kTimeOutFirst);
  EXPECT_EQ(table_status(kNoTimeToContinue), kTimeOutNext);
  EXPECT_EQ(table_status(kNotConverged), kMaxIterations);
  EXPECT_EQ(table_status(kBottomHeatIgnored), kBottomHeatUnused);
  EXPECT_EQ(kBlockMassBalance, uu::kMassBalanceStatus);
  EXPECT_EQ(block_status_name(0), "0");
  EXPECT_TRUE(block_status_name(-1100).empty());
  EXPECT_TRUE(block_status_name(-69).empty());
}
