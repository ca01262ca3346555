// Checks of solved columns of the inside-loop fixtures: every stage at its bubble point; for the
// absorber, the profile against the dense stage solve started 2 K and 5 % in the flows away from
// it and the component and energy balances over the column. The lean-oil absorber they share.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/unit/insideout/absorber_fixture.h"

namespace kdx::iotest {

// Gas components taken up by a heavy oil.
inline AbsorberSpec lean_oil() {
  AbsorberSpec s;
  s.comps = {"PROPANE", "N-BUTANE", "N-PENTANE", "N-DECANE"};
  s.zgas = {0.80, 0.15, 0.05, 0.0};
  s.zoil = {0.0, 0.0, 0.0, 1.0};
  return s;
}

// sum K x = 1 on every stage, K from the property system at the stage's temperature.
template <class Column>
void expect_bubble_points(const Column& c) {
  const Int n = c.nstg(), nc = c.nc();
  for (Int j = 1; j <= n; ++j) {
    std::vector<Real> xl(static_cast<size_t>(nc));
    for (Int i = 1; i <= nc; ++i) xl[static_cast<size_t>(i - 1)] = c.xm(i, j);
    const auto k = c.k_values(c.t[static_cast<size_t>(j - 1)], xl);
    Real sum = 0;
    for (Int i = 0; i < nc; ++i) sum += k[static_cast<size_t>(i)] * xl[static_cast<size_t>(i)];
    EXPECT_NEAR(sum, 1.0, 1e-7) << "stage " << j;
  }
}

inline void expect_solved_absorber(const AbsorberColumn& c) {
  const AbsorberSpec& s = c.spec();
  Profile ref = c.profile();
  for (auto& e : ref.t) e += 2.0;
  for (auto& e : ref.l) e *= 1.05;
  for (auto& e : ref.v) e *= 0.95;
  ASSERT_TRUE(c.reference(ref)) << "the reference solve did not converge";
  const Int n = c.nstg(), nc = c.nc();
  const size_t last = static_cast<size_t>(n - 1);
  for (Int j = 1; j <= n; ++j) {
    const size_t k = static_cast<size_t>(j - 1);
    EXPECT_NEAR(c.t[k], ref.t[k], 1e-4) << "stage " << j;
    for (Int i = 1; i <= nc; ++i) EXPECT_NEAR(c.xm(i, j), ref.x[k][static_cast<size_t>(i - 1)], 1e-6) << j << "/" << i;
    EXPECT_NEAR(c.l[k], ref.l[k], 1e-6 * c.total_feed()) << "stage " << j;
    EXPECT_NEAR(c.v[k], ref.v[k], 1e-6 * c.total_feed()) << "stage " << j;
  }
  // Lean gas out of the top, rich oil out of the bottom: every component balance closes.
  for (Int i = 1; i <= nc; ++i) {
    const Real out = c.v[0] * c.ym(i, 1) + c.l[last] * c.xm(i, n);
    EXPECT_NEAR(out, c.feed_of(i), 1e-8 * c.total_feed()) << "component " << i;
  }
  std::vector<Real> ytop(static_cast<size_t>(nc)), xbot(static_cast<size_t>(nc));
  for (Int i = 1; i <= nc; ++i) ytop[static_cast<size_t>(i - 1)] = c.ym(i, 1), xbot[static_cast<size_t>(i - 1)] = c.xm(i, n);
  const Real hin = s.oil * c.h_liquid(s.toil, s.zoil) + s.gas * c.h_vapour(s.tgas, s.zgas);
  const Real hout = c.v[0] * c.h_vapour(c.t[0], ytop) + c.l[last] * c.h_liquid(c.t[last], xbot);
  EXPECT_NEAR(hout, hin, 1e-6 * std::abs(hin));
  expect_bubble_points(c);
}

}  // namespace kdx::iotest
