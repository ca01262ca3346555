// A splitter with a pumparound gets through its set-up: the pumparound becomes a node of the
// column that draws the liquid of its draw stage and carries its given flow and duty; the run then
// goes on to the simultaneous solve that columns with pumparounds take, and converges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/dms/words.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kSource = KDX_SOURCE_DIR;

class Pumparound : public ::testing::Test {
 protected:
  kdx::host::Block b;
  void SetUp() override {
    auto table = toml::parse_file((kSource / "examples/benzene-toluene-pumparound.toml").string());
    kdx::host::start_engine("", "", false);
    kdx::host::Translation t;
    kdx::host::InputError err;
    ASSERT_TRUE(kdx::host::translate(table, b, t, err) && kdx::host::prepare_feeds(b, t, err))
        << err.key << ": " << err.problem;
    ASSERT_EQ(kdx::host::check(b), 0) << messages();
    kdx::host::calculate(b);
  }
  // The simultaneous solve leaves its records set (the engine's start does not clear them); a
  // column run after this one must not start from them.
  void TearDown() override { kdx::test::reset_records(); }
  Int I(int w) const { return b.intv[size_t(w - 1)]; }
  // Entry j of the REALV per-node section whose position INTV word w holds.
  Real node(int w, Int j) const { return b.realv[size_t(I(w) + j - 2)]; }
  Real x(Int i, Int j) const { return b.realv[size_t(I(123) + (j - 1) * b.ncomp + i - 2)]; }
  static std::string messages() {
    std::string all;
    for (const auto& m : kdx::dms::messages()) {
      all += m.routine + " " + std::to_string(m.number) + "\n";
      for (const auto& l : m.lines) all += l + "\n";
    }
    return all;
  }
};

TEST_F(Pumparound, SetUpPlacesThePumparoundNodeAndHandsTheColumnOn) {
  for (const auto& m : kdx::dms::messages()) {
    EXPECT_FALSE(m.routine == "UDL03A" && m.level <= 1) << messages();
  }
  // The set-up ended without a fault and the simultaneous solve that columns with pumparounds
  // take converged.
  EXPECT_EQ(b.blkctl[4], 0) << messages();
  const Int n = I(kdx::intv::NSTG), p = n + 1;  // the pumparound node follows the stages
  // The solve holds the node's given flow (30 kmol/hr, in kmol/s) and its cooler's duty.
  EXPECT_NEAR(node(109, p), 30.0 / 3600.0, 1e-12);
  EXPECT_NEAR(node(113, p), -0.5e5, 1e-6);
  // It draws the liquid of stage 4, so a run that ends in success has the same composition on
  // both; an unsettled solve may leave them apart, and must then not report success.
  Real sum = 0.0, apart = 0.0;
  for (Int i = 1; i <= b.ncomp; ++i) {
    apart = std::max(apart, std::abs(x(i, p) - x(i, 4)));
    sum += x(i, p);
  }
  EXPECT_NEAR(sum, 1.0, 1e-9);
  if (apart > 1e-6) {
    EXPECT_NE(b.blkctl[4], 0) << "pumparound and stage 4 liquids differ by " << apart;
  }
}

// A column without decanters keeps every stage's liquid on the column: each stage's liquid draw
// list leads to the stage below (stage 4's also to the pumparound), never to a decanter node.
TEST_F(Pumparound, EveryStagesLiquidGoesDownTheColumn) {
  const Int n = I(kdx::intv::NSTG);
  ASSERT_GE(KDXR_RDWORK.i(kdx::rdwork::OUT1_START), 1);
  ASSERT_GE(KDXR_RDWORK.i(kdx::rdwork::OUT1_TO), 1);
  const Int* iw = reinterpret_cast<const Int*>(DMS_PLEX + (DMS_WORK.i(kdx::dmsw::IAREA) - 1));
  const Int *start = iw + KDXR_RDWORK.i(kdx::rdwork::OUT1_START) - 1,
            *dest = iw + KDXR_RDWORK.i(kdx::rdwork::OUT1_TO) - 1;
  for (Int j = 1; j < n; ++j) {
    bool down = false, other = false;
    for (Int e = start[j - 1]; e < start[j]; ++e) {
      const Int d = dest[e - 1];
      down = down || d == j + 1;
      other = other || (d != 0 && d != j + 1 && !(j == 4 && d == n + 1));
    }
    EXPECT_TRUE(down) << "stage " << j;
    EXPECT_FALSE(other) << "stage " << j;
  }
}

// The local models of the simultaneous solve are anchored at each stage's working temperature,
// which the start profile leaves in the store: a benzene-toluene stage between 1 and 1.1 atm lies
// between benzene's boiling point (353 K) and toluene's (384 K at 1 atm, ~387 K at 1.1 atm).
// Without it the models' 1/Tref is infinite and the first solve's residuals are not numbers.
TEST_F(Pumparound, TheSolveStartsFromTheStagesWorkingTemperatures) {
  const Int n = I(kdx::intv::NSTG);
  ASSERT_GE(KDXR_RDWORK.i(kdx::rdwork::TREF), 1);
  const Real* rw = reinterpret_cast<const Real*>(DMS_PLEX + (DMS_WORK.i(kdx::dmsw::RAREA) - 1));
  const Real* tref = rw + KDXR_RDWORK.i(kdx::rdwork::TREF) - 1;
  for (Int j = 1; j <= n; ++j) {
    EXPECT_GT(tref[j - 1], 345.0) << "stage " << j;
    EXPECT_LT(tref[j - 1], 395.0) << "stage " << j;
  }
  for (const auto& m : kdx::dms::messages())
    for (const auto& l : m.lines) EXPECT_EQ(l.find("not a number"), std::string::npos) << messages();
}

}  // namespace
