// The inside loops' column loops, four entries a pass: the same bits as one entry at a time, for
// every length around the pass (the tail after the last whole pass is where a slip would hide).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/insideout/lanes.h"

namespace {

using kdx::Int;
using kdx::Real;

// Values whose products and sums round (so that an order of terms other than the written one,
// or a dropped or doubled entry, shows in the last bits).
std::vector<Real> lane_values(Int n, Real seed) {
  std::vector<Real> v(static_cast<size_t>(n) + 1);
  for (Int i = 0; i <= n; ++i) v[static_cast<size_t>(i)] = std::sin(seed * (i + 1)) * std::pow(10.0, (i % 5) - 2);
  return v;
}

}  // namespace

TEST(InsideLanes, EveryLoopMatchesTheEntryByEntryLoopToTheBit) {
  namespace io = kdx::insideout;
  for (Int n = 0; n <= 11; ++n) {
    SCOPED_TRACE(n);
    const std::vector<Real> a = lane_values(n, 0.7), b = lane_values(n, 1.9);
    const Real s = 0.1 + std::sqrt(2.0), start = 1.0 / 3.0;

    Real sum = start;
    for (Int i = 0; i < n; ++i) sum += a[size_t(i)] * b[size_t(i)];
    EXPECT_EQ(io::dot_in_order(n, a.data(), b.data(), start), sum);

    // Each writes its n entries and leaves the one past them alone.
    std::vector<Real> got = lane_values(n, 3.1), want = got;
    io::add_multiple(n, a.data(), s, got.data());
    for (Int i = 0; i < n; ++i) want[size_t(i)] += a[size_t(i)] * s;
    EXPECT_EQ(got, want);

    got.assign(size_t(n) + 1, -7.0), want = got;
    io::divide_into(n, a.data(), s, got.data());
    for (Int i = 0; i < n; ++i) want[size_t(i)] = a[size_t(i)] / s;
    EXPECT_EQ(got, want);

    got.assign(size_t(n) + 1, -7.0), want = got;
    io::along_slope(n, a.data(), b.data(), s, got.data());
    for (Int i = 0; i < n; ++i) want[size_t(i)] = a[size_t(i)] + b[size_t(i)] * s;
    EXPECT_EQ(got, want);

    got.assign(size_t(n) + 1, -7.0), want = got;
    io::difference_into(n, a.data(), b.data(), got.data());
    for (Int i = 0; i < n; ++i) want[size_t(i)] = a[size_t(i)] - b[size_t(i)];
    EXPECT_EQ(got, want);

    // The energy balance's one-pass stage sums: each sum as dot_in_order forms it, the enthalpies
    // and their differences as along_slope and difference_into write them.
    const std::vector<Real> u = lane_values(n, 2.3), y = lane_values(n, 0.4), xa = lane_values(n, 5.1);
    const std::vector<Real> above = lane_values(n, 4.4);
    for (bool slope : {false, true}) {
      SCOPED_TRACE(slope);
      std::vector<Real> h = slope ? std::vector<Real>(size_t(n) + 1, -7.0) : lane_values(n, 6.2), dh(size_t(n) + 1, -7.0);
      std::vector<Real> want_h = h, want_dh = dh;
      if (slope) io::along_slope(n, a.data(), b.data(), s, want_h.data());
      io::difference_into(n, want_h.data(), above.data(), want_dh.data());
      const io::StageSums got_s =
          slope ? io::stage_sums<true, true>(n, u.data(), b.data(), y.data(), a.data(), b.data(), s, h.data(),
                                             above.data(), xa.data(), dh.data())
                : io::stage_sums<false, true>(n, u.data(), b.data(), y.data(), a.data(), b.data(), s, h.data(),
                                              above.data(), xa.data(), dh.data());
      EXPECT_EQ(h, want_h);
      EXPECT_EQ(dh, want_dh);
      EXPECT_EQ(got_s.ux, io::dot_in_order(n, u.data(), b.data()));
      EXPECT_EQ(got_s.uy, io::dot_in_order(n, u.data(), y.data()));
      EXPECT_EQ(got_s.ydh, io::dot_in_order(n, y.data(), want_dh.data()));
      EXPECT_EQ(got_s.xdh, io::dot_in_order(n, xa.data(), want_dh.data()));
      // The top stage: the two sums with u alone, nothing written.
      std::vector<Real> top = h;
      const io::StageSums t = io::stage_sums<false, false>(n, u.data(), b.data(), y.data(), nullptr, nullptr, s,
                                                           top.data(), nullptr, nullptr, nullptr);
      EXPECT_EQ(top, h);
      EXPECT_EQ(t.ux, got_s.ux);
      EXPECT_EQ(t.uy, got_s.uy);
      EXPECT_EQ(t.ydh, 0.0);
      EXPECT_EQ(t.xdh, 0.0);
    }
  }
}
