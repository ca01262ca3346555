#include "engine/dms/dms.h"
#include "src/records/records.h"
#include "tests/cases/driver/column_fixture.h"
#include "src/shared/block_status.h"

using namespace kdx;
using kdx::test::Column;

namespace {

struct Warn {
  Int status, level;
  Int number;  // 0: no message
};

TEST_F(Column, ReportPassReissuesTheTwoWarnings) {
  const Warn cases[] = {{-27, 3, 7010}, {-54, 3, 7011}, {-27, 2, 0}, {-54, 2, 0}, {-12, 4, 0}, {0, 4, 0}};
  for (const Warn& c : cases) {
    dms::clear_messages();
    Int before = dms::status_record().mstau_calls;
    b.blkctl[0] = c.level;
    b.blkctl[4] = c.status;
    host::report(b);
    const dms::Message* m = c.number ? find(c.number) : nullptr;
    if (c.number) {
      ASSERT_NE(m, nullptr) << c.status;
      EXPECT_EQ(m->level, 3);
      EXPECT_EQ(dms::status_record().mstau_calls, before + 1);
    } else {
      EXPECT_FALSE(has_message(7010));
      EXPECT_FALSE(has_message(7011));
      EXPECT_EQ(dms::status_record().mstau_calls, before);
    }
    EXPECT_EQ(status(), c.status);  // the report pass leaves the status alone
  }
}

// A column with reactions or efficiencies whose results fill load streams ends -31: the report
// says the streams may not agree with the column, at message level 3 and above only.
TEST_F(Column, ReportPassWarnsOfLoadStreamsOfAReactingColumn) {
  for (const Int level : {3, 2}) {
    dms::clear_messages();
    b.blkctl[0] = level;
    b.blkctl[4] = -31;
    host::report(b);
    const dms::Message* m = nullptr;
    for (const auto& x : dms::messages())
      if (x.routine.rfind("UDL03R", 0) == 0 && x.number == 3) m = &x;
    if (level < 3) {
      EXPECT_EQ(m, nullptr);
      continue;
    }
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->level, 3);
    ASSERT_EQ(m->lines.size(), 2u);
    EXPECT_EQ(m->lines[1], "      LOAD STREAM RESULTS MAY NOT BE CONSISTENT WITH COLUMN RESULTS.");
    EXPECT_EQ(status(), kLoadStreamInconsistent);
  }
}

TEST_F(Column, ReportPassMarksTheRateBasedModel) {
  b.intv[78 - 1] = 2;
  host::report(b);
  EXPECT_EQ(VT_VTMODE.i(kdx::words::VTACTV), 1);
}

}  // namespace
