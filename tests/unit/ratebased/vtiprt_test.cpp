// The progress print of the rate-based solves: which lines reach the terminal and the history
// file for each print mode, the order of the profile dump and its optional blocks, and the
// sump-flow line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/numerics/records.h"
#include "engine/rt/rt.h"
#include "engine/sizing/records.h"
#include "src/ratebased/ratebased.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"

namespace kdx::test {
namespace {

struct VtiprtOut {
  std::vector<std::string> history, terminal;
  // The captions of the dump, in order ("113", "XI", ...).
  std::vector<std::string> captions() const {
    std::vector<std::string> c;
    for (const auto& l : history)
      if (const size_t p = l.find(" PROFILE "); p != std::string::npos) {
        std::string s = l.substr(p + 9);
        while (!s.empty() && s.front() == ' ') s.erase(s.begin());
        c.push_back(s);
      }
    return c;
  }
};

// One call on a three-stage, two-component column without draws; the scaled error 2.5e-3
// against a tolerance of 1e-4 prints as 25. `film` sets every optional-block word.
VtiprtOut vtiprt_call(Int mode, Real err, Int d23, Int film = 0, Int sump_var = 0, Real sump_flow = 0.25) {
  dms::reset(1 << 12);
  reset_records();
  DMS_RGLOB.r(dmsw::RMISS) = dms::kRealMissing;
  DMS_GLOBAL.i(dmsw::IMISS) = dms::kIntMissing;
  rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
  rt::open_buffer(dms::kTerminalUnit);
  TPSR_RD3X1.i(rd3x1::NC) = 2, TPSR_RD3X1.i(rd3x1::NSTG) = 3, TPSR_RD3X1.i(rd3x1::NENTRY) = 3;
  ZMTH_KDXRC3.i(23) = d23;
  VT_VTGPAR.r(vtgpar::TOL) = 1e-4;
  for (int w : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13}) VTF_VTPRNT.i(w) = film;
  KDXR_RVFLOW.i(2) = sump_var, KDXR_RVFLOW.i(3) = 15, KDXR_RVFLOW.i(4) = 16, KDXR_RVFLOW.r(1) = sump_flow;
  std::vector<Real> pool(64, 0.5), realv(300, 0.0);
  realv[213 - 1] = 1.5;  // a net sump flow the recomputation replaces
  std::vector<Int> ptr{1, 1, 1, 1}, clist{1, 2};
  Real* a = pool.data();
  Int spare = 0, iter = 3;
  VTIPRT(mode, spare, iter, err, ptr.data(), a, ptr.data(), a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a,
         a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, clist.data(), nullptr, realv.data());
  VtiprtOut o;
  o.history = rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY));
  o.terminal = rt::buffer(dms::kTerminalUnit);
  dms::reset();
  return o;
}

const std::string kVtiprtShort = fmt::X(10) + fmt::I(3, 5) + fmt::X(3) + fmt::G(25.0, 13, 5);
const std::string kVtiprtLabelled = fmt::X(10) + "Vantrel Iter: " + fmt::I(3, 5) + "   Err/Tol = " + fmt::G(25.0, 13, 5);

std::string vtiprt_trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The dump's fixed part, through the interfacial area.
const std::vector<std::string> kVtiprtFixed = {"113", "111", "114", "3",   "4",   "103", "106", "XI",  "XINTF",
                                               "YI",  "YINTF", "KVL", "17",  "18",  "FLUX", "115", "116", "117",
                                               "118", "119", "120"};

TEST(Vtiprt, IterationLineByModeAndTerminalLevel) {
  VtiprtOut o = vtiprt_call(0, 2.5e-3, 9);
  EXPECT_TRUE(o.history.empty());
  EXPECT_TRUE(o.terminal.empty());
  // Mode 3 with the terminal level at 4: the short line on the terminal only.
  o = vtiprt_call(3, 2.5e-3, 4);
  EXPECT_TRUE(o.history.empty());
  ASSERT_EQ(o.terminal.size(), 1u);
  EXPECT_EQ(vtiprt_trimmed(o.terminal[0]), vtiprt_trimmed(kVtiprtShort));
  EXPECT_TRUE(vtiprt_call(3, 2.5e-3, 3).terminal.empty());
  // Mode 4: the short line on the history file, no dump.
  o = vtiprt_call(4, 2.5e-3, 0);
  ASSERT_EQ(o.history.size(), 1u);
  EXPECT_EQ(vtiprt_trimmed(o.history[0]), vtiprt_trimmed(kVtiprtShort));
  // Mode 7: the labelled line only; mode 8: the labelled line, then the dump.
  o = vtiprt_call(7, 2.5e-3, 0);
  ASSERT_EQ(o.history.size(), 1u);
  EXPECT_EQ(vtiprt_trimmed(o.history[0]), vtiprt_trimmed(kVtiprtLabelled));
  o = vtiprt_call(8, 2.5e-3, 0);
  ASSERT_FALSE(o.history.empty());
  EXPECT_EQ(vtiprt_trimmed(o.history[0]), vtiprt_trimmed(kVtiprtLabelled));
  EXPECT_EQ(o.captions(), kVtiprtFixed);
}

// The profile modes and an error not evaluated yet dump without any iteration line, on the
// terminal as well.
TEST(Vtiprt, ProfileModesAndAMissingErrorDumpWithoutTheIterationLine) {
  for (Int mode : {-1, -2}) {
    const VtiprtOut o = vtiprt_call(mode, 2.5e-3, 9);
    EXPECT_TRUE(o.terminal.empty()) << mode;
    EXPECT_EQ(o.captions(), kVtiprtFixed) << mode;
    for (const auto& l : o.history) EXPECT_EQ(l.find("Vantrel Iter"), std::string::npos) << mode;
  }
  const VtiprtOut o = vtiprt_call(8, dms::kRealMissing, 9);
  EXPECT_TRUE(o.terminal.empty());
  EXPECT_EQ(o.captions(), kVtiprtFixed);
  EXPECT_EQ(o.history[0].find("Vantrel Iter"), std::string::npos);
}

// Every optional block switched on follows the interfacial area in its fixed order; the arrays
// located from REALV positions that are not placed are left out.
TEST(Vtiprt, OptionalBlocksFollowInTheirOrder) {
  std::vector<std::string> want = kVtiprtFixed;
  for (const char* c : {"121", "122", "XTO", "125", "126", "XAVG", "123", "124", "YTO", "127", "128", "YAVG", "129",
                        "FLUXLB", "FLUXVB", "130", "XYFM", "FLUXFM", "131", "132", "133"})
    want.push_back(c);
  EXPECT_EQ(vtiprt_call(-2, 2.5e-3, 0, 1).captions(), want);
}

// The sump flow: a flow that is a variable of the system prints its stages and value; otherwise
// the recomputed net flow, which a column without a sump leaves missing (no line).
TEST(Vtiprt, SumpFlowLineOnlyForAVariableFlowOrAComputedNetFlow) {
  VtiprtOut o = vtiprt_call(-1, 2.5e-3, 0, 0, 7);
  bool line = false;
  for (const auto& l : o.history) {
    if (l.find("RD3SLV  SUMP FLOW (from  15 to  16) =") != std::string::npos) line = true;
    EXPECT_EQ(l.find("COLD SUMP"), std::string::npos);
  }
  EXPECT_TRUE(line);
  o = vtiprt_call(-1, 2.5e-3, 0, 0, 0);
  for (const auto& l : o.history) {
    EXPECT_EQ(l.find("SUMP FLOW"), std::string::npos);
    EXPECT_EQ(l.find("COLD SUMP"), std::string::npos);
  }
}

// The flow takes the 1P general form of fourteen columns and six digits, fixed or exponent by the
// value rounded to those digits.
TEST(Vtiprt, SumpFlowInTheGeneralFormOfItsRoundedValue) {
  const struct {
    Real flow;
    const char* shown;
  } cases[] = {{0.09999999, "  0.100000    "}, {999999.7, "  9.999997E+05"}, {999999.0, "   999999.    "},
               {-0.05, " -5.000000E-02"}, {0.0, "   0.00000    "}};
  for (const auto& k : cases) {
    const std::string want = std::string(" RD3SLV  SUMP FLOW (from  15 to  16) =") + k.shown;
    const VtiprtOut o = vtiprt_call(-1, 2.5e-3, 0, 0, 7, k.flow);
    bool line = false;
    for (const auto& l : o.history) line = line || l == want;
    EXPECT_TRUE(line) << k.flow;
  }
}

}  // namespace
}  // namespace kdx::test
