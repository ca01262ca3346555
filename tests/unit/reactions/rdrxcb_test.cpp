// The salts' states after a converged Newton solve: a supersaturated absent salt precipitates, a
// present salt whose solid came out negative dissolves, and nothing else changes. A present
// salt's own row holds at the solution (SI = 0), so its solid, not SI, tells it dissolved.
#include <gtest/gtest.h>

#include "src/reactions/reactions.h"
#include "tests/support/param_name.h"

using namespace kdx;

namespace {

struct RdrxcbCase {
  const char* label;
  Int form;
  Real si, solid;
  Int next;
};

constexpr Real kRdrxcbTol = 1e-6;

const RdrxcbCase kRdrxcbCases[] = {
    {"AbsentSupersaturatedPrecipitates", 0, 1e-3, 0.0, 1},
    {"AbsentWithinTheToleranceStaysDissolved", 0, 0.5e-6, 0.0, 0},
    {"AbsentUndersaturatedStaysDissolved", 0, -2.0, 0.0, 0},
    {"PresentWithItsSolidStays", 1, 0.0, 0.3, 1},
    {"PresentKeepsItsFormCode", 2, 0.0, 0.3, 2},
    {"PresentAtAZeroSolidStays", 1, 0.0, 0.0, 1},
    {"PresentWithANegativeSolidDissolves", 1, 0.0, -1e-4, 0},
    {"PresentNegativeSolidDissolvesWhateverItsIndex", 2, 5e-3, -0.2, 0},
};

class Rdrxcb : public ::testing::TestWithParam<RdrxcbCase> {};

TEST_P(Rdrxcb, NextState) {
  const RdrxcbCase& c = GetParam();
  EXPECT_EQ(RDRXCB(c.form, c.si, c.solid, kRdrxcbTol), c.next);
}

INSTANTIATE_TEST_SUITE_P(Salts, Rdrxcb, ::testing::ValuesIn(kRdrxcbCases),
                         test::named_by([](const RdrxcbCase& c) { return c.label; }));

}  // namespace
