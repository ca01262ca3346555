// Tray geometry of a rated section: bubbling areas against the circle-segment geometry, the cap
// count against the triangular pitch, given counts kept.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/sizing/tpsr.h"

using kdx::Int;
using kdx::Real;
using kdx::tpsr::kPanelWords;

namespace {

constexpr Real M = 1e35;
constexpr Real kPi = 3.14159265358979323846;

struct Tray {
  Int npass;
  Real diam;
  std::array<Real, 3> clear{M, M, M}, top{M, M, M}, bottom{M, M, M}, height{M, M, M};
  std::array<Real, 4> weir{M, M, M, M};
  std::array<Int, 2> edge{0, 0}, caps_given{0, 0}, rows{0, 0}, valves{0, 0};
  std::array<Int, 8> intv{};
  std::array<Real, 4 * kPanelWords> panels{};
  std::array<Int, 4> caps{};

  void lay_out(Real capdiam = M, Real pitch = M) {
    kdx::dms::reset();
    Int section = 1;
    Real wall = M, spacing = 0.6;
    Int type = 1;
    TPSR_SETDOWNCOMERARRAYS(&section, &npass, clear.data(), top.data(), bottom.data(), height.data(), weir.data(),
                            &wall, edge.data(), caps_given.data(), rows.data(), valves.data(), intv.data(), nullptr,
                            panels.data());
    TPSR_TRAYDIMENSION_DEF(&type, &npass, &diam, &capdiam, panels.data());
    TPSR_NUMBEROFCAPS(&npass, &diam, panels.data(), &spacing, &capdiam, &pitch, &wall, caps.data());
  }
  Real word(Int p, int k) const { return panels[size_t((p - 1) * kPanelWords + k - 1)]; }
};

// Circle segment of height h in a circle of diameter d, from the chord geometry.
Real segment(Real d, Real h) {
  const Real r = d / 2, theta = 2 * std::acos((r - h) / r);
  return r * r / 2 * (theta - std::sin(theta));
}

TEST(TrayGeometry, OnePassBubblingAreaIsTheCircleLessBothSideSegments) {
  Tray t{1, 2.0};
  t.top[0] = 0.3;
  t.lay_out();
  const Real expected = 0.95 * kPi - 2 * segment(2.0, 0.3);
  EXPECT_NEAR(t.word(1, 8), expected, 1e-12);
  EXPECT_DOUBLE_EQ(t.word(1, 9), 0.1016);       // a 4 in cap for a column of 2 m
  EXPECT_DOUBLE_EQ(t.word(1, 10), 2.0 - 0.6);   // weir to weir
  const Real pitch = 1.4 * 0.1016;
  EXPECT_EQ(t.caps[0], static_cast<Int>(std::floor(expected / (std::sqrt(3.0) / 2 * pitch * pitch))));
}

TEST(TrayGeometry, PanelsShareTheAreaAndTheirDowncomers) {
  Tray t{4, 3.0};
  t.top = {0.3, 0.25, 0.2};
  t.lay_out(0.08, 0.12);
  const Real expected = (0.95 * kPi * 2.25 - 2 * segment(3.0, 0.3) - 0.25 * 3.0 - 2 * 0.2 * 3.0) / 4;
  for (Int p = 1; p <= 4; ++p) EXPECT_NEAR(t.word(p, 8), expected, 1e-12) << p;
  EXPECT_DOUBLE_EQ(t.word(1, 3), 0.3);   // side
  EXPECT_DOUBLE_EQ(t.word(2, 3), 0.2);   // off-centre
  EXPECT_DOUBLE_EQ(t.word(3, 3), 0.25);  // centre
  EXPECT_DOUBLE_EQ(t.word(4, 3), 0.2);
  for (Int p = 0; p < 4; ++p)
    EXPECT_EQ(t.caps[size_t(p)], static_cast<Int>(std::floor(expected / (std::sqrt(3.0) / 2 * 0.0144))));
}

TEST(TrayGeometry, GivenCapCountsStandAndNarrowColumnsHoldNone) {
  Tray t{2, 0.15};
  t.caps_given = {1, 3};
  t.intv[2] = 7;
  t.lay_out();
  EXPECT_EQ(t.caps[0], 7);
  EXPECT_EQ(t.caps[1], 0);  // a tray of 15 cm has no room for a 3 in cap on its second panel
  // The rating report's cap for a column of 1.2 m (3 in) against 1.25 m (4 in): the caps counted
  // are the ones it prints.
  Tray narrow{1, 1.2}, wide{1, 1.25};
  narrow.lay_out();
  wide.lay_out();
  EXPECT_DOUBLE_EQ(narrow.word(1, 9), 0.0762);
  EXPECT_DOUBLE_EQ(wide.word(1, 9), 0.1016);
}

}  // namespace
