#include "tests/cases/driver/column_fixture.h"

#include "src/driver/driver.h"

namespace kdx::test {

// A list position the engine left missing must end the block with a message and a status, not
// let the checked view's fault escape the run entry into the engine.
TEST_F(Column, InconsistentInputVectorsEndTheBlockInsteadOfEscaping) {
  b.intv[890 - 1] = DMS_GLOBAL.i(8);
  EXPECT_NO_THROW(host::calculate(b));
  EXPECT_EQ(status(), kInternalFault);
  const dms::Message* m = find(9991);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->routine, "UDL3II");
  EXPECT_EQ(m->level, 1);
}

}  // namespace kdx::test
