#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "src/driver/driver.h"
#include "src/records/records.h"
#include "src/records/words.h"

using namespace kdx;

namespace {

// Every word of the copy table holds its source, each source a distinct value.
TEST(WorkRecords, EveryWordHoldsItsSource) {
  dms::reset(1 << 10);
  std::vector<Int> wk(500), iv(2600);
  std::vector<Real> rv(200, 0.0);
  for (size_t k = 0; k < wk.size(); ++k) wk[k] = 100000 + static_cast<Int>(k) + 1;
  for (size_t k = 0; k < iv.size(); ++k) iv[k] = 200000 + static_cast<Int>(k) + 1;
  for (bool lnew3p : {true, false}) {
    copy_work_records(wk.data(), 500, iv.data(), 2600, rv.data(), 200, lnew3p);
    for (const RecordCopy& c : record_copies()) {
      int src = c.source;
      if (c.alt != 0 && c.word != 91 && !lnew3p) src = c.alt;
      Int expect = c.from_wkoffv ? wk[src - 1] : iv[src - 1];
      EXPECT_EQ(c.base[c.word - 1].i, expect) << c.record << " word " << c.word;
    }
    // The input positions of the Newton system that will run.
    EXPECT_EQ(KDXR_RDINDX.i(kdx::rdindx::L), lnew3p ? iv[109 - 1] : iv[839 - 1]);
    EXPECT_EQ(KDXR_RDINDX.i(kdx::rdindx::V), lnew3p ? iv[112 - 1] : iv[840 - 1]);
    EXPECT_EQ(KDXR_RDINDX.i(kdx::rdindx::TV), iv[107 - 1]);
  }
  EXPECT_EQ(KDXR_RDWORK.i(rdwork::WKB1), KDXR_WUDL03.i(kdx::wudl03::WEIGHT));
}

// The NQ-curve positions follow the block of the current call, report pass included: a second
// block's copy is replaced by the first block's own.
TEST(WorkRecords, NqCurvePositionsFollowTheBlock) {
  std::vector<Int> a(2600), b(2600);
  for (size_t k = 0; k < a.size(); ++k) {
    a[k] = 1000 + static_cast<Int>(k);
    b[k] = 5000 + static_cast<Int>(k);
  }
  copy_nq_positions(b.data(), 2600);
  copy_nq_positions(a.data(), 2600);
  EXPECT_EQ(KDXR_RDNQCR.i(2), 1561);
  for (const RecordCopy& c : record_copies()) {
    if (c.record == "KDXR_RDNQCR") {
      EXPECT_EQ(KDXR_RDNQCR.i(c.word), a[c.source - 1]) << "word " << c.word;
    }
  }
}

TEST(WorkRecords, DifferenceWordMayBeNegative) {
  dms::reset(1 << 10);
  std::vector<Int> wk(500, 1), iv(2600, 0);
  std::vector<Real> rv(200, 0.0);
  wk[222 - 1] = 50;
  wk[223 - 1] = 20;
  copy_work_records(wk.data(), 500, iv.data(), 2600, rv.data(), 200, true);
  EXPECT_EQ(KDXR_RDREA3.i(7), -30);
}

}  // namespace
