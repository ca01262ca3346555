// Starting profiles from a cascade of composite-feed flashes: the cascade's own balance, the
// temperatures it orders, the interpolated stages, a given profile, and the missing bottoms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "engine/props/thermo.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "tests/support/records.h"
#include "tests/unit/profiles/flash_store.h"

using namespace kdx;

namespace {

constexpr Real kMissing = dms::kRealMissing;

struct Cascade {
  Int n, nc;
  std::vector<Int> ids, ldraw, vdraw, order, nofeed;
  std::vector<Real> lrate, vrate, t, p, twork, x, y, xo, yo, z, f, q;
  Int status = 0;
  Cascade(Int n_, const std::vector<Real>& flows)
      : n(n_), nc(Int(flows.size())), ids(flows.size()), ldraw(size_t(n_), 0), vdraw(size_t(n_), 0),
        order(flows.size()), nofeed(size_t(n_), -1), lrate(size_t(n_), 0.0), vrate(size_t(n_), 0.0),
        t(size_t(n_), kMissing), p(size_t(n_), 101325.0), twork(size_t(n_)), x(flows.size() * size_t(n_)),
        y(flows.size() * size_t(n_)), xo(flows.size()), yo(flows.size()), z(flows.size()), f(flows),
        q(size_t(n_), 0.0) {
    for (Int i = 0; i < nc; ++i) ids[size_t(i)] = i + 1;
  }
  void run(Int pair, Real rdv, Real d, Real b, Real bottoms, bool given) {
    const Int opt[6] = {};
    INIFLP(n, nc, pair, 4, 0, rdv, d, b, ids.data(), ldraw.data(), vdraw.data(), lrate.data(), vrate.data(), opt,
           t.data(), p.data(), twork.data(), x.data(), y.data(), xo.data(), yo.data(), z.data(), f.data(), bottoms,
           order.data(), given ? -1 : 0, status, nofeed.data(), q.data());
  }
  Real& X(Int i, Int j) { return x[size_t((j - 1) * nc + i - 1)]; }
  Real& Y(Int i, Int j) { return y[size_t((j - 1) * nc + i - 1)]; }
};

class Iniflp : public proftest::IdealMixture {
 protected:
  void SetUp() override { start({"benzene", "toluene", "o-xylene"}); }
};

}  // namespace

// 100 kmol/s, 20 drawn as liquid from stage 3, D = 30 as liquid (RDV = 0): the bottom flash
// leaves 50 as liquid, the stage-3 flash 20, and the top flash condenses the remaining 30
// totally. Every component entering leaves in those three liquids.
TEST_F(Iniflp, CascadeBalancesTheFeedOverItsProducts) {
  Cascade c(6, {40.0, 35.0, 25.0});
  c.ldraw[2] = -1;
  c.lrate[2] = 20.0;
  c.run(1, 0.0, 30.0, 0.0, kMissing, false);
  EXPECT_EQ(c.status, 0);
  for (Int i = 1; i <= 3; ++i)
    EXPECT_NEAR(50.0 * c.X(i, 6) + 20.0 * c.X(i, 3) + 30.0 * c.X(i, 1), c.f[size_t(i - 1)], 1e-7);
  // The total condensate is the vapour of the stage-3 flash.
  for (Int i = 1; i <= 3; ++i) EXPECT_NEAR(c.X(i, 1), c.Y(i, 3), 1e-9);
  // Hotter down the column; interpolated stages lie between their flashed neighbours.
  EXPECT_LT(c.t[0], c.t[2]);
  EXPECT_LT(c.t[2], c.t[5]);
  EXPECT_NEAR(c.t[1], 0.5 * (c.t[0] + c.t[2]), 1e-9);
  EXPECT_NEAR(c.t[3], c.t[2] + (c.t[5] - c.t[2]) / 3.0, 1e-9);
  EXPECT_EQ(c.twork, c.t);
  for (Int j = 1; j <= 6; ++j) {
    Real sx = 0, sy = 0;
    for (Int i = 1; i <= 3; ++i) {
      sx += c.X(i, j);
      sy += c.Y(i, j);
    }
    EXPECT_NEAR(sx, 1.0, 1e-12) << "stage " << j;
    EXPECT_NEAR(sy, 1.0, 1e-12) << "stage " << j;
  }
  EXPECT_EQ(c.order, (std::vector<Int>{1, 2, 3}));
}

// A given temperature profile is kept; the flashes run at it.
TEST_F(Iniflp, GivenTemperaturesAreKept) {
  Cascade c(5, {1.0, 1.0, 1.0});
  c.t = {360.0, 370.0, 380.0, 390.0, 400.0};
  c.nofeed[2] = 0;
  c.run(1, 0.0, 1.0, 0.0, kMissing, true);
  EXPECT_EQ(c.t, (std::vector<Real>{360.0, 370.0, 380.0, 390.0, 400.0}));
  for (Int j = 1; j <= 5; ++j) EXPECT_LT(c.X(1, j), 1.0);
}

// No usable bottoms rate: the routine stops before any flash.
struct BottomsCase {
  const char* label;
  Int pair;
  Real d, bottoms;
};
class IniflpBottoms : public Iniflp, public ::testing::WithParamInterface<BottomsCase> {};

TEST_P(IniflpBottoms, NoBottomsGivesMinus91) {
  const BottomsCase& k = GetParam();
  Cascade c(5, {1.0, 1.0, 1.0});
  c.vdraw[4] = -1;
  c.vrate[4] = 1.0;  // a vapour draw from the bottom stage counts against the bottoms
  c.run(k.pair, 0.0, k.d, 0.0, k.bottoms, false);
  EXPECT_EQ(c.status, -91);
  for (Real tj : c.t) EXPECT_EQ(tj, kMissing);
}

INSTANTIATE_TEST_SUITE_P(Tests, IniflpBottoms,
                         ::testing::Values(BottomsCase{"DistillateTakesTheRest", 1, 2.0, kMissing},
                                           BottomsCase{"DistillateTakesMore", 6, 2.5, kMissing},
                                           BottomsCase{"NoBottomsEstimate", 14, 1.0, kMissing}),
                         [](const auto& info) { return std::string(info.param.label); });
