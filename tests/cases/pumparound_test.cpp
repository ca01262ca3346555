// A splitter with a pumparound gets through its set-up: the pumparound becomes a node of the
// column that starts from the liquid of its draw stage and carries its given duty; the run then
// goes on to the simultaneous solve that columns with pumparounds take.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"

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
  // The set-up ended without a fault: the run reached the solve, which columns with pumparounds
  // take on the simultaneous path.
  bool solve_reached = false;
  // The driver, or the local-model update that is its first step.
  for (const auto& m : kdx::dms::messages())
    solve_reached = solve_reached || m.routine == "UDL3ZR" || m.routine == "RD3VAR";
  EXPECT_TRUE(solve_reached) << messages();
  const Int n = I(kdx::intv::NSTG), p = n + 1;  // the pumparound node follows the stages
  // Its starting flow is the draw stage's liquid (the liquid-flow section of the simultaneous
  // path, INTV 109); the given flow is its specification, not its estimate.
  EXPECT_GT(node(109, 4), 0.0);
  EXPECT_DOUBLE_EQ(node(109, p), node(109, 4));
  EXPECT_NEAR(node(113, p), -2.0e5, 1e-6);         // its cooler's duty
  // It draws the liquid of stage 4: the same composition, summing to one.
  Real sum = 0.0;
  for (Int i = 1; i <= b.ncomp; ++i) {
    EXPECT_NEAR(x(i, p), x(i, 4), 1e-12) << "component " << i;
    sum += x(i, p);
  }
  EXPECT_NEAR(sum, 1.0, 1e-9);
}

}  // namespace
