// The sizing library stand-in: a block without tray or packing sections has nothing to size; one
// with sections it cannot size says the calculations were skipped.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/sizing/tpsr.h"

using namespace kdx;

namespace {

Int sizing_status(std::vector<Int> intv) {
  TPSR_TPERR.i(1) = 0;
  Word w[27]{};
  Int nstg = 10, status = 99;
  Word lintv{};
  lintv.i = static_cast<Int>(intv.size());
  TPSR_TPSAR(&nstg, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], &w[8], &w[9], &w[10], &w[11], &w[12],
             &lintv, reinterpret_cast<Word*>(intv.data()), &w[13], &w[14], &w[15], &w[16], &w[17], &w[18], &w[19],
             &status, &w[20], &w[21], &w[22], &w[23], &w[24]);
  return status;
}

TEST(SizingStandIn, NothingToSizeWithoutSections) {
  std::vector<Int> intv(2500, 0);
  intv[2484 - 1] = DMS_GLOBAL.i(8);  // a count the input left missing counts as none
  EXPECT_EQ(sizing_status(intv), 0);
  EXPECT_EQ(TPSR_TPERR.i(1), 0);
  for (int w : {493, 525, 613, 659, 2484}) {
    SCOPED_TRACE(w);
    std::vector<Int> with(2500, 0);
    with[w - 1] = 1;
    EXPECT_EQ(sizing_status(with), -1);
    EXPECT_EQ(TPSR_TPERR.i(1), -1);
  }
}

}  // namespace
