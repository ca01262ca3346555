#include "engine/dms/dms.h"
#include "tests/cases/driver/column_fixture.h"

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

TEST_F(Column, ReportPassMarksTheRateBasedModel) {
  b.intv[78 - 1] = 2;
  host::report(b);
  EXPECT_EQ(VT_VTMODE.i(1), 1);
}

}  // namespace
