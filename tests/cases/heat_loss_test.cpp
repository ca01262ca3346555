// A column that loses heat to its surroundings: the loss is spread evenly over the stages, the
// interior stages carry their share as their duty, the enthalpy of feeds and products closes with
// the condenser, the reboiler and the loss, and the reboiler makes up what the stages below the
// condenser lose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/streams/shs.h"
#include "tests/support/host_run.h"
#include "tests/support/messages.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kHeatLossSource = KDX_SOURCE_DIR;
constexpr Real kLoss = 150.0e3;  // W

struct Splitter : kdx::test::HostRun {
  Int n() const { return nstg(); }
  Real q(Int j) const { return b.realv[size_t(I(113) + j - 2)]; }
  Real r(int w) const { return b.realv[size_t(w - 1)]; }
  // Enthalpy flow (J/s) of the material streams of a list.
  Real enthalpy(const std::vector<Int>& list, size_t count) const {
    Real h = 0.0;
    for (size_t k = 0; k < count; ++k) {
      Int handle = list[k];
      const Int off = SHS_LOCATS(&handle), nc = b.ncomp;
      h += kdx::dms::plex(off + nc).r * kdx::dms::plex(off + nc + 3).r * kdx::dms::plex(off + nc + 8).r;
    }
    return h;
  }
  Real h_in() const { return enthalpy(b.inlets, b.inlets.size() - size_t(b.nqin)); }
  Real h_out() const { return enthalpy(b.outlets, b.outlets.size() - size_t(b.nqout)); }
};

void solve(Splitter& s, bool loss) {
  auto table = toml::parse_file((kHeatLossSource / "examples/benzene-toluene.toml").string());
  if (loss) table["COLUMN"].as_table()->insert_or_assign("Q-LOSS", "150 kW");
  kdx::test::run_column(table, s, 1e-8);
  ASSERT_NE(s.status, -1) << s.messages;
  ASSERT_NE(s.status, -2) << s.messages;
}

TEST(HeatLoss, ColumnBalancesItsEnergyWithTheLoss) {
  Splitter s;
  solve(s, true);
  ASSERT_EQ(s.b.blkctl[4], 0) << kdx::test::message_text();
  const Int n = s.n();
  const Real share = kLoss / Real(n);
  for (Int j = 2; j < n; ++j) EXPECT_NEAR(s.q(j), -share, 1e-6) << "stage " << j;
  // The condenser and reboiler duties of the results leave the loss of their stages out.
  const Real qc = s.r(88), qr = s.r(89);
  EXPECT_NEAR(qc, s.q(1) + share, 1e-6);
  EXPECT_NEAR(qr, s.q(n) + share, 1e-6);
  EXPECT_NEAR(s.r(209), kLoss, 1e-6);
  Real qsum = 0.0;
  for (Int j = 1; j <= n; ++j) qsum += s.q(j);
  const Real scale = std::max(std::fabs(qc), std::fabs(qr));
  EXPECT_NEAR(s.h_in() + qsum, s.h_out(), 1e-5 * scale);
  EXPECT_NEAR(s.h_in() + qc + qr - kLoss, s.h_out(), 1e-5 * scale);
}

// With the distillate and the reflux ratio fixed the internal flows at the top are fixed: the
// top stage's share of the loss condenses part of the vapour, so the condenser takes that much
// less, and the reboiler supplies the losses of every other stage on top of what the adiabatic
// column needs.
TEST(HeatLoss, ReboilerMakesUpTheLossBelowTheCondenser) {
  Splitter plain, lossy;
  solve(plain, false);
  ASSERT_EQ(plain.b.blkctl[4], 0) << kdx::test::message_text();
  EXPECT_EQ(plain.r(209), kdx::dms::kRealMissing);
  solve(lossy, true);
  ASSERT_EQ(lossy.b.blkctl[4], 0) << kdx::test::message_text();
  const Real share = kLoss / Real(lossy.n());
  EXPECT_NEAR(lossy.r(88) - plain.r(88), share, 0.1 * share);
  EXPECT_NEAR(lossy.r(89) - plain.r(89), kLoss - share, 0.01 * kLoss);
}

}  // namespace
