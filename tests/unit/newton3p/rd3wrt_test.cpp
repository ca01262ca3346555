// The iteration print of the three-phase Newton solve: which lines reach the history file and the
// terminal at which diagnostic levels, in the Newton-only and the inside-loop modes, and the dump
// of the column at the highest level.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/numerics/records.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "src/newton3p/newton3p.h"
#include "src/newton3p/phase.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"

namespace kdx::test {
namespace {

struct Rd3wrtPrinted {
  std::string history, terminal;
};

// One call of the print at the given levels and counts; the error measure 2.5e-3 against a
// tolerance of 1e-4 (compact lines show 25).
Rd3wrtPrinted rd3wrt_print(Int level, Int d15, Int d23, bool newton, Int ol, Int j0, Int it, bool specs = false,
                           const std::function<void()>& more = {}) {
  dms::reset(1 << 12);
  reset_records();
  rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
  rt::open_buffer(dms::kTerminalUnit);
  ZMTH_KDXRC3.i(15) = d15, ZMTH_KDXRC3.i(23) = d23;
  KDXR_RDREA8.i(rdrea8::RIGOROUS) = newton ? -1 : 0;
  UU_KDXRC1.i(uurc1::OUTER) = ol;
  KDXR_RDREA7.r(6) = 1e-4;
  KDXR_KDXC32.i(kdxc32::NSPEC) = specs ? 1 : 0;
  if (more) more();
  rd3::Wrt a;
  a.level = level, a.j0 = j0, a.it = it, a.e = 2.5e-3;
  rd3::RD3WRT(a);
  Rd3wrtPrinted p;
  for (const auto& l : rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY))) p.history += l + "\n";
  for (const auto& l : rt::buffer(dms::kTerminalUnit)) p.terminal += l + "\n";
  dms::reset();
  return p;
}

// A terminal record as the buffer keeps it: without its trailing blanks.
std::string rd3wrt_record(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s + "\n";
}

const std::string kRd3wrtCompact3 = fmt::X(10) + fmt::I(3, 5) + fmt::X(3) + fmt::G(25.0, 13, 5);
const std::string kRd3wrtVerbose3 = fmt::X(10) + "*** ITERATION ***" + fmt::I(3, 5) + fmt::G(2.5e-3, 13, 5);

TEST(Rd3wrt, NewtonModePrintsEachNewIterationOnceCompactOrVerboseByLevel) {
  // The standard level: the compact history line only.
  Rd3wrtPrinted p = rd3wrt_print(4, 4, 4, true, 1, 0, 3);
  EXPECT_EQ(p.history, kRd3wrtCompact3 + "\n");
  EXPECT_EQ(p.terminal, "");
  // An iteration at or before the start count is not printed again; iteration 0 always is.
  EXPECT_EQ(rd3wrt_print(4, 4, 4, true, 1, 3, 3).history, "");
  EXPECT_NE(rd3wrt_print(4, 4, 4, true, 1, 0, 0).history, "");
  // Level 5 in the history: verbose with design specifications, compact without.
  EXPECT_EQ(rd3wrt_print(4, 5, 4, true, 1, 0, 3, true).history, kRd3wrtVerbose3 + "\n");
  EXPECT_EQ(rd3wrt_print(4, 5, 4, true, 1, 0, 3).history, kRd3wrtCompact3 + "\n");
  // Level 6: verbose history, compact terminal line; level 8 verbose on both.
  p = rd3wrt_print(4, 6, 4, true, 1, 0, 3);
  EXPECT_EQ(p.history, kRd3wrtVerbose3 + "\n");
  EXPECT_EQ(p.terminal, rd3wrt_record(kRd3wrtCompact3));
  EXPECT_EQ(rd3wrt_print(4, 8, 4, true, 1, 0, 3).terminal, rd3wrt_record(kRd3wrtVerbose3));
  // The start passes (outside count below 1) print nothing below level 5, whatever the trace.
  p = rd3wrt_print(4, 9, 9, true, 0, 0, 3);
  EXPECT_EQ(p.history + p.terminal, "");
  // Iterations past five digits fill the field with asterisks.
  EXPECT_NE(rd3wrt_print(4, 4, 4, true, 1, 0, 123456).history.find(fmt::X(10) + "*****"), std::string::npos);
}

TEST(Rd3wrt, InsideLoopModePrintsFromLevelSixWithABannerAtTheFirstIteration) {
  EXPECT_EQ(rd3wrt_print(4, 5, 4, false, 1, 0, 3).history, "");
  const std::string line = fmt::X(10) + "*** INSIDE LOOP ***" + fmt::I(3, 5) + fmt::G(2.5e-3, 13, 5);
  EXPECT_EQ(rd3wrt_print(4, 6, 4, false, 1, 0, 3).history, line + "\n");
  EXPECT_EQ(rd3wrt_print(4, 6, 4, false, 1, 0, 0).history, "") << "iteration 0 of an inside loop is not printed";
  EXPECT_EQ(rd3wrt_print(4, 6, 7, false, 1, 0, 3).terminal, rd3wrt_record(line));
  // At block level 5 the first iteration brings the banner to the terminal.
  const Rd3wrtPrinted p = rd3wrt_print(5, 4, 4, false, 1, 0, 1);
  EXPECT_EQ(p.terminal.rfind("\n" + fmt::X(5) + "*** MATERIAL & ENERGY BALANCE ***\n\n", 0), 0u) << p.terminal;
}

// The dump at the highest level gives the sump-flow unknown's line after an empty record: the
// two sump stages in four columns and the flow in the 1P general form of 14 columns with six
// digits, whose fixed form is chosen on the value rounded to those digits.
TEST(Rd3wrt, TheDumpGivesTheSumpFlowInTheGeneralFormOfItsRoundedValue) {
  const struct {
    Real flow;
    const char* shown;
  } cases[] = {
      {12.5, "   12.5000    "}, {0.09999999, "  0.100000    "}, {999999.7, "  9.999997E+05"},
      {-0.05, " -5.000000E-02"}, {0.0, "   0.00000    "},
  };
  for (const auto& k : cases) {
    const Rd3wrtPrinted p = rd3wrt_print(8, 4, 4, true, 1, 0, 3, false, [&] {
      KDXR_RVFLOW.r(1) = k.flow, KDXR_RVFLOW.i(2) = 1, KDXR_RVFLOW.i(3) = 15, KDXR_RVFLOW.i(4) = 16;
    });
    const std::string line = std::string("\n\n RD3SLV  SUMP FLOW (from  15 to  16) =") + k.shown;
    EXPECT_NE(p.history.find(line), std::string::npos) << k.flow << "\n" << p.history;
  }
}

// Through the dispatcher: request 8 hands the start count, the iteration count and the error
// measure on to the print, and a status left standing by an earlier request is cleared; a code
// outside 0 to 11 reaches no service and also leaves the status 0.
TEST(Rd3wrt, TheDispatchersRequestEightPrintsAndClearsTheStatus) {
  dms::reset(1 << 12);
  reset_records();
  rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
  ZMTH_KDXRC3.i(15) = 4, ZMTH_KDXRC3.i(23) = 4;
  KDXR_RDREA8.i(rdrea8::RIGOROUS) = -1;
  UU_KDXRC1.i(uurc1::OUTER) = 1;
  KDXR_RDREA7.r(6) = 1e-4;
  Int nvar = 7, neqn = 7, nnz = 9, j0 = 0, it = 3, code = 8, status = 5;
  Real e = 2.5e-3;
  const auto call = [&] {
    RD3SET(&nvar, nullptr, nullptr, nullptr, nullptr, nullptr, &neqn, nullptr, nullptr, &nnz, nullptr, nullptr,
           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &j0, &it, &e,
           &code, &status, nullptr, nullptr);
  };
  call();
  EXPECT_EQ(status, 0);
  const std::vector<std::string> printed = rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY));
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0], "              3      25.000    ");
  for (Int bad : {-1, 12}) {
    code = bad, status = 5;
    call();
    EXPECT_EQ(status, 0) << "code " << bad;
    EXPECT_EQ(nvar, 7) << "code " << bad;
  }
  EXPECT_EQ(rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY)).size(), 1u) << "an invalid code prints nothing";
  dms::reset();
}

}  // namespace
}  // namespace kdx::test
