/*
 * Runs the column's calculate entry on small variations of the fixture's input and checks which
 * solution path it selects. Each test writes words into the block's integer and real vectors, or
 * into a global record, calls host::calculate, then reads back shared records and the block
 * itself. Word numbers count from 1, hence the "- 1" in the indexing. Inputs must be in place
 * before the call, since the checked flags are read only after it.
 */
#include "engine/dms/words.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "src/records/words.h"
#include "tests/cases/driver/column_fixture.h"
#include "tests/support/param_name.h"

#include "engine/uu/uu.h"
#include "src/records/records.h"

using namespace kdx;
using kdx::test::Column;

namespace {

struct PathCase {
  const char* what;
  Int ialg, iilm, npa;
  Int react;      // INTV word 367
  bool chem34;    // property options 3 and 4 both non-zero
  Int bottom;     // INTV word 1263 with a thermosyphon reboiler given (0: none)
  Int product4;   // a product of phase code 4 on stage 2
  bool r96;       // REALV word 96 given
  // Expected flags, not inputs; the members above are what the test writes.
  bool three, lnewtn, lnew3p, lreact;
};

// The first row is the baseline with no flag raised. LNEW3P is independent of the other two: one
// pumparound raises it without THREE_PHASE, and algorithm 3 raises it without LNEWTN.
const PathCase kCases[] = {
    {"standard", 1, 0, 0, 0, false, 0, 0, false, false, false, false, false},
    {"3p-newton", 7, 0, 0, 0, false, 0, 0, false, true, true, true, false},
    {"newton", 6, 0, 0, 0, false, 0, 0, false, false, true, false, false},
    {"one pumparound", 1, 0, 1, 0, false, 0, 0, false, false, true, true, false},
    {"newton inside loop", 1, 3, 0, 0, false, 0, 0, false, false, true, false, false},
    {"reactions", 1, 0, 0, 1, false, 0, 0, false, false, true, false, true},
    {"chemistry as reactions", 1, 0, 0, 0, true, 0, 0, false, false, true, false, true},
    {"thermosyphon on newton", 6, 0, 0, 0, false, 0, 0, true, false, true, true, false},
    {"bottom configuration 2", 1, 0, 0, 0, false, 2, 0, false, false, true, true, false},
    {"stage-type product", 1, 0, 0, 0, false, 0, 4, false, false, true, true, false},
    {"three-phase", 3, 0, 0, 0, false, 0, 0, false, true, false, true, false},
};

class RunPath : public Column, public ::testing::WithParamInterface<PathCase> {};

TEST_P(RunPath, FlagsFollowTheInput) {
  const PathCase& c = GetParam();
  b.intv[intv::IALG - 1] = c.ialg;
  b.intv[intv::IILM - 1] = c.iilm;
  b.intv[intv::NPA - 1] = c.npa;
  b.intv[367 - 1] = c.react;
  // Options 3 and 4 sit at indices 2 and 3; word 367 stays 0 in this row, yet LREACT is expected.
  if (c.chem34) b.propopt[2] = b.propopt[3] = 1;
  // Optional inputs are written only when a row asks for them, so other rows keep the fixture's
  // values.
  if (c.bottom != 0) {
    b.intv[1263 - 1] = c.bottom;
    b.realv[99 - 1] = 1.0;
  }
  if (c.r96) b.realv[96 - 1] = 300.0;
  if (c.product4 != 0) {
    b.intv[intv::PRODUCT_COUNT - 1] = 3;
    b.intv[2522 - 1] = 2;
    b.intv[2532 - 1] = c.product4;
  }
  host::calculate(b);
  EXPECT_EQ(PXDN_RDR3X4.on(kdx::rdr3x4::THREE_PHASE), c.three) << c.what;
  EXPECT_EQ(KDXR_RDREA1.on(words::LNEWTN), c.lnewtn) << c.what;
  EXPECT_EQ(KDXR_RDREA1.on(words::LNEW3P), c.lnew3p) << c.what;
  EXPECT_EQ(KDXR_RDREA1.on(words::LREACT), c.lreact) << c.what;
}

// GoogleTest does not accept spaces or hyphens in parameter names, so the labels go through
// named_by; they must stay distinct.
INSTANTIATE_TEST_SUITE_P(Table, RunPath, ::testing::ValuesIn(kCases),
                         kdx::test::named_by([](const PathCase& c) { return std::string(c.what); }));

TEST_F(Column, ExtendedCountAndDimensions) {
  // Two pumparounds, a thermosyphon reboiler and a subcooled reflux on a Newton column.
  b.intv[intv::IALG - 1] = 6;
  b.intv[intv::NPA - 1] = 2;
  b.intv[412 - 1] = 2 * (kNstg + 12);
  b.realv[96 - 1] = 300.0;
  b.realv[86 - 1] = 5.0;
  host::calculate(b);
  // 2 given pumparounds + thermosyphon + subcooled reflux = 4, the same 4 as in the RDNBOP check
  // below.
  EXPECT_EQ(TPSR_RDR3X1.i(kdx::rdr3x1::NPA), 4);
  EXPECT_EQ(TPSR_RD3X1.i(kdx::rd3x1::NSTGD), kNstg);
  EXPECT_EQ(TPSR_RD3X1.i(kdx::rd3x1::NENTRY) >= kNstg, true);
  EXPECT_TRUE(PXDN_RDR3X4.on(kdx::rdr3x4::BOTTOM_LOOP));
  EXPECT_TRUE(PXDN_RDR3X4.on(kdx::rdr3x4::TOP_LOOP));
  EXPECT_EQ(LLEX_RDNBOP.i(1), kNstg + 4 + 1);
  // The appended entries: thermosyphon at NPA + 1, subcooled reflux at NPA + 2.
  EXPECT_EQ(b.intv[2600 + 2 - 1], kNstg);   // draw stage of the reboiler entry
  // With the list starting at word 2600, entry NPA + 2 = 4 is word 2603.
  EXPECT_EQ(b.intv[2600 + 3 - 1], 1);       // draw stage of the subcooled-reflux entry
  EXPECT_EQ(b.realv[2660 + 3 - 1], -5.0);   // list 814: negated subcooling
}

TEST_F(Column, RateBasedModeForcesSaltOptionAndNoNqCurves) {
  b.intv[intv::ICMODE - 1] = 2;
  // The inputs 3 and 1 differ from the expected 2 and 0, so values merely carried over would fail.
  b.intv[1560 - 1] = 3;
  b.intv[1562 - 1] = 1;
  host::calculate(b);
  EXPECT_EQ(KDXR_DL3ERR.i(kdx::dl3err::SALT), 2);
  EXPECT_EQ(KDXR_RDNQCR.i(1), 0);
}

TEST_F(Column, SizingRunModeSetsTheControlWord) {
  // The request is made in the global record, and the result is read from the block's own control
  // words.
  DMS_GLOBAL.i(kdx::dmsw::SIZING) = 1;
  host::calculate(b);
  EXPECT_EQ(b.blkctl[20 - 1], 1);
}

}  // namespace
