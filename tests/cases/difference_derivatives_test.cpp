// Chemistry columns under NEWTON with the stage property derivatives taken by forward differences
// (COLUMN.JACOBIAN-OPTION) converge, audit passed, to the column the property sets' derivatives
// give: the speciated sour-water stripper, whose ammonia and hydrogen sulphide (apparent
// components) leave in the products as fed; the ether column on its equilibrium reaction; and
// the brine stripper whose reboiler crystallises its salt.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/param_name.h"
#include "tests/support/reactive_profiles.h"

namespace kdx::test {
namespace {

namespace fs = std::filesystem;

struct RouteCase {
  std::string example;
  bool conserved;  // no reaction changes the apparent components
};

const RouteCase kRouteCases[] = {{"sour-water-stripper", true}, {"ether-equilibrium", false}, {"brine-salt-stripper", false}};

struct DifferenceRoute : ::testing::TestWithParam<RouteCase> {};

TEST_P(DifferenceRoute, ConvergesToThePropertySetsColumn) {
  const RouteCase& c = GetParam();
  const toml::table sets = toml::parse_file((fs::path(KDX_SOURCE_DIR) / ("examples/" + c.example + ".toml")).string());
  toml::table diffs = sets;
  diffs["COLUMN"].as_table()->insert_or_assign("JACOBIAN-OPTION", "NUMERIC");
  // The run leaves the switch of its route: the property sets' derivatives, then differences.
  const ReactiveProfiles a = solve_reactive(sets);
  EXPECT_TRUE(KDXR_RDREA8.on(rdrea8::PROPSET));
  const ReactiveProfiles b = solve_reactive(diffs);
  EXPECT_FALSE(KDXR_RDREA8.on(rdrea8::PROPSET));
  ASSERT_EQ(a.status, 0) << a.messages;
  ASSERT_EQ(b.status, 0) << b.messages;
  ASSERT_EQ(a.products.size(), b.products.size());
  for (size_t k = 0; k < a.products.size(); ++k)
    for (size_t i = 0; i < a.products[k].comp.size(); ++i)
      EXPECT_NEAR(b.products[k].comp[i], a.products[k].comp[i], 1e-6 * std::fabs(a.products[k].comp[i]) + 1e-12)
          << "product " << k + 1 << " component " << i + 1;
  for (size_t j = 0; j < a.T.size(); ++j) EXPECT_NEAR(b.T[j], a.T[j], 1e-6) << "stage " << j + 1;
  if (!c.conserved) return;
  for (size_t i = 0; i < b.feeds[0].comp.size(); ++i) {
    Real out = 0;
    for (const auto& p : b.products) out += p.comp[i];
    EXPECT_NEAR(out, b.feeds[0].comp[i], 1e-8 * b.feeds[0].comp[i]) << "component " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, DifferenceRoute, ::testing::ValuesIn(kRouteCases),
                         named_by([](const RouteCase& c) { return c.example; }));

}  // namespace
}  // namespace kdx::test
