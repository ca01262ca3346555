#include "engine/dms/dms.h"
#include "src/records/words.h"
#include "tests/cases/driver/column_fixture.h"

#include "engine/pdfblk/pdfblk.h"
#include "src/driver/driver.h"

namespace kdx::test {

// A list position the engine left missing must end the block with a message and a status, not
// let the checked view's fault escape the run entry into the engine.
TEST_F(Column, InconsistentInputVectorsEndTheBlockInsteadOfEscaping) {
  b.intv[890 - 1] = DMS_GLOBAL.i(dmsw::IMISS);
  EXPECT_NO_THROW(host::calculate(b));
  EXPECT_EQ(status(), kInternalFault);
  const dms::Message* m = find(9991);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->routine, "UDL3II");
  EXPECT_EQ(m->level, 1);
}

// The caught fault still ends through the common end: the status reaches the engine's status
// record and the engine's check word gets back the value it had on entry.
TEST_F(Column, InconsistentInputVectorsStillRunTheCommonEnd) {
  b.intv[890 - 1] = DMS_GLOBAL.i(dmsw::IMISS);
  DMS_CHKTPX.i(1) = 7;
  const Int before = dms::status_record().mstas1_calls;
  host::calculate(b);
  EXPECT_EQ(status(), kInternalFault);
  EXPECT_EQ(dms::status_record().mstas1_calls, before + 1);
  EXPECT_EQ(DMS_CHKTPX.i(1), 7);
  EXPECT_EQ(KDXR_DL3ERR.i(dl3err::FLASH), 0);
}

}  // namespace kdx::test

namespace kdx::test {

// The negative-feed tolerances come from the equation-oriented framework in equation-oriented
// mode and are 0 otherwise.
TEST_F(Column, NegativeFeedTolerancesFollowTheMode) {
  pdfblk::Block info;
  info.negchk_fraction = 1e-8;
  info.negchk_flow = 1e-6;
  pdfblk::set_block(b.pointer, info);
  b.intv[1111 - 1] = 1;  // equation-oriented mode, loaded at the start of the pass
  host::calculate(b);
  EXPECT_EQ(KDXR_KDXRC9.r(9), 1e-8);
  EXPECT_EQ(KDXR_KDXRC9.r(10), 1e-6);
  b.intv[1111 - 1] = 0;
  host::calculate(b);
  EXPECT_EQ(KDXR_KDXRC9.r(9), 0.0);
  EXPECT_EQ(KDXR_KDXRC9.r(10), 0.0);
  pdfblk::reset();
}

}  // namespace kdx::test
