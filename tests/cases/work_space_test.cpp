// The examples' columns reach their set-up arrays: the engine lays out the work space and the
// stage-profile sections of the input vectors before the calculation pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/host/layout.h"
#include "tests/support/host_run.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;
namespace intv = kdx::intv;

namespace {

const fs::path kWorkSpaceSource = KDX_SOURCE_DIR;

struct Example {
  std::string file;
};

class ExampleWorkSpace : public ::testing::TestWithParam<Example> {
 protected:
  kdx::host::Block b;
  kdx::host::Translation t;

  void SetUp() override {
    auto table = toml::parse_file((kWorkSpaceSource / "examples" / GetParam().file).string());
    kdx::host::start_engine("", "", false);
    kdx::host::InputError err;
    ASSERT_TRUE(kdx::host::translate(table, b, t, err) && kdx::host::prepare_feeds(b, t, err))
        << err.key << ": " << err.problem;
    ASSERT_EQ(kdx::host::check(b), 0);
  }
  Int I(int w) const { return b.intv[w - 1]; }
};

// Every stage-profile section lies inside REALV, holds a value for every stage (a composition
// for every component of every stage), and no two sections share a word. The temperature
// estimates of the file are kept where the translation put them.
TEST_P(ExampleWorkSpace, StageProfileSectionsAreLaidOutApart) {
  const Int nstg = I(intv::NSTG), nc = b.ncomp, estimates = I(45);
  ASSERT_TRUE(kdx::host::lay_out(b));
  EXPECT_EQ(I(45), estimates);
  std::vector<std::pair<Int, Int>> spans;
  for (const auto& p : kdx::host::profile_sections()) {
    SCOPED_TRACE("INTV " + std::to_string(p.word));
    const Int n = p.per_component ? nstg * nc : nstg;
    ASSERT_GE(I(p.word), 1);
    ASSERT_LE(I(p.word) + n - 1, static_cast<Int>(b.realv.size()));
    spans.push_back({I(p.word), I(p.word) + n - 1});
  }
  EXPECT_EQ(spans.size(), 26u);
  std::sort(spans.begin(), spans.end());
  for (size_t k = 1; k < spans.size(); ++k) EXPECT_GT(spans[k].first, spans[k - 1].second);
  // A second layout keeps every position.
  const std::vector<Int> before = b.intv;
  ASSERT_TRUE(kdx::host::lay_out(b));
  EXPECT_EQ(b.intv, before);
}

// The calculation pass goes past the layout of the input vectors: the set-up writes the column's
// pressure profile, which rises down the column from the top pressure the file gives.
TEST_P(ExampleWorkSpace, CalculationPassReachesTheColumnArrays) {
  kdx::host::calculate(b);
  for (const auto& m : kdx::dms::messages())
    for (const auto& line : m.lines) EXPECT_EQ(line.find("LAYOUT OF THE INPUT VECTORS"), std::string::npos) << line;
  for (int w = 1; w <= kdx::host::kWkoffv; ++w) {
    if (b.wkoffv[w - 1] == 0) continue;
    EXPECT_LE(b.wkoffv[w - 1], std::max(DMS_LENTHI(&b.work_handle[1]), DMS_LENTHR(&b.work_handle[2])));
  }
  const Int nstg = I(intv::NSTG), p = I(108);
  const double top = b.realv[I(intv::PRES_VALUES) - 1];
  EXPECT_NEAR(b.realv[p - 1], top, 1e-6 * top);
  for (Int j = 2; j <= nstg; ++j) EXPECT_GE(b.realv[p + j - 2], b.realv[p + j - 3]) << "stage " << j;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleWorkSpace,
                         ::testing::Values(Example{"benzene-toluene.toml"}, Example{"light-hydrocarbons.toml"},
                                           Example{"absorber.toml"}),
                         [](const auto& info) {
                           std::string n = info.param.file.substr(0, info.param.file.find('.'));
                           n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                           return n;
                         });

// The work space the Newton systems of a column need is estimated before the solve and held to
// the file's MAX-SIZE: the splitter under NEWTON needs 6600 real words; a limit of exactly that
// runs, one word less stops the set-up (-3) naming the size to ask for, and STOR-FACTOR scales
// the estimate (2.5 times it, to the next hundred above) against the same limit.
TEST(WorkSpaceLimit, MaxSizeHoldsTheEstimateScaledByTheStorageFactor) {
  struct Case {
    Real limit, factor;
    Int status;
    const char* asked;  // the size the message asks for ("" none)
  };
  const Case cases[] = {{6600, 0, 0, ""}, {6599, 0, -3, "INCREASE \"MAX-SIZE\" TO    6600"},
                        {6600, 2.5, -3, "INCREASE \"MAX-SIZE\" TO   16500"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + " x " + std::to_string(c.factor));
    auto table = toml::parse_file((kWorkSpaceSource / "examples" / "benzene-toluene.toml").string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", "NEWTON");
    col.insert_or_assign("MAX-SIZE", c.limit);
    if (c.factor > 0) col.insert_or_assign("STOR-FACTOR", c.factor);
    kdx::test::HostRun r;
    kdx::test::run_column(table, r);
    EXPECT_EQ(r.status, c.status) << r.messages;
    const bool told = r.messages.find("INSUFFICIENT WORK SPACE TO SOLVE THE PROBLEM:") != std::string::npos;
    EXPECT_EQ(told, *c.asked != 0) << r.messages;
    if (*c.asked) {
      EXPECT_NE(r.messages.find(c.asked), std::string::npos) << r.messages;
    }
  }
}

// The data store holds what the machine's memory holds: a wide, short column whose Newton and
// sparse-solver arrays (laid out whatever the algorithm) need more than 2^26 words, the store's
// old fixed size, lays out and solves. Every component fed leaves in the products at the
// distillate rate the file gives: the first stage's liquid at 80 kmol/hr, the last stage's with
// the rest.
TEST(WorkSpaceBeyondTheOldStore, WideShortColumnLaysOutAndSolves) {
  const auto table = toml::parse_file((kWorkSpaceSource / "tests/cases/columns/wide-hydrocarbons.toml").string());
  kdx::test::HostRun r;
  Int need = 0;
  kdx::test::run_column(table, r, 0.0, [&](const kdx::test::HostRun& h) { need = kdx::host::work_space_words(h.b); });
  EXPECT_GT(need, Int(1) << 26);
  EXPECT_GE(kdx::dms::store_capacity(), need);
  ASSERT_EQ(r.status, 0) << r.messages;
  const Int n = r.nstg(), nc = r.b.ncomp;
  ASSERT_EQ(nc, 160);
  const Real feed = 1.0 / 3600.0, d = 80.0 / 3600.0, b = nc * feed - d;
  EXPECT_NEAR(r.stage(839, n), b, 1e-9 * b);
  for (Int i = 1; i <= nc; ++i) {
    SCOPED_TRACE("component " + std::to_string(i));
    EXPECT_NEAR(d * r.comp(123, i, 1) + b * r.comp(123, i, n), feed, 1e-4 * feed);
  }
}

}  // namespace
