// A lean-oil absorber whose oil rate is the manipulated variable of a propane-recovery design
// specification, solved by SUM-RATES (the varied feed flow an unknown of the inside loop): the
// specification is met, every component and the enthalpy balance close over the feeds as the
// column took them (the oil at its final rate), and the same absorber solved with that oil rate
// fixed, by the absorber form of the inside-out method, gives the same recovery; so does the
// library solver's inside loop. A final rate past its bound ends the run with its status and
// message.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/streams/shs.h"
#include "tests/support/messages.h"
#include "src/shared/block_status.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kSumratesDesignSource = KDX_SOURCE_DIR;
const char* kFile = "examples/absorber-recovery-sumrates.toml";
constexpr Real kRecovery = 0.80;
constexpr Int kPropane = 3, kDecane = 5;

struct SumratesFlow {
  std::vector<Real> comp;
  Real total = 0, enthalpy = 0;  // kmol/s, J/s
};

struct SumratesDesignSolved {
  kdx::host::Block b;
  kdx::host::Translation t;
  Int nc = 0;

  // Translates the table, checks and runs the calculation pass; false when the file is refused.
  bool run(toml::table table, std::string& why) {
    kdx::host::start_engine("", "", false);
    kdx::host::InputError err;
    if (!kdx::host::translate(table, b, t, err) || !kdx::host::prepare_feeds(b, t, err)) {
      why = err.key + ": " + err.problem;
      return false;
    }
    if (kdx::host::check(b) != 0) {
      why = "input check";
      return false;
    }
    kdx::host::calculate(b);
    nc = b.ncomp;
    return true;
  }
  Int I(int w) const { return b.intv[w - 1]; }
  SumratesFlow stream(Int handle) const {
    const Int off = SHS_LOCATS(&handle);
    SumratesFlow f;
    for (Int i = 1; i <= nc; ++i) f.comp.push_back(kdx::dms::plex(off + i - 1).r);
    f.total = kdx::dms::plex(off + nc).r;
    f.enthalpy = f.total * kdx::dms::plex(off + nc + 3).r * kdx::dms::plex(off + nc + 8).r;
    return f;
  }
  // Feeds first (gas, oil in file order of FEEDS: oil, gas), then the products.
  SumratesFlow inlet(size_t k) const { return stream(b.inlets[k]); }
  SumratesFlow outlet(size_t k) const { return stream(b.outlets[k]); }
  // The final value of the first manipulated variable.
  Real vary_value() const { return b.realv[I(2241) - 1]; }
  Int status() const { return b.blkctl[4]; }
  std::string messages() const { return kdx::test::message_text(); }
};

toml::table file_table() { return toml::parse_file((kSumratesDesignSource / kFile).string()); }

class SumRatesRecovery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    solved = new SumratesDesignSolved;
    std::string why;
    ok = solved->run(file_table(), why);
    refused = why;
  }
  static void TearDownTestSuite() {
    delete solved;
    solved = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(ok) << refused; }
  static SumratesDesignSolved* solved;
  static bool ok;
  static std::string refused;
};
SumratesDesignSolved* SumRatesRecovery::solved = nullptr;
bool SumRatesRecovery::ok = false;
std::string SumRatesRecovery::refused;

TEST_F(SumRatesRecovery, ConvergesWithTheSpecificationMet) {
  const SumratesDesignSolved& s = *solved;
  ASSERT_EQ(s.status(), 0) << s.messages();
  const SumratesFlow gas = s.inlet(1), rich = s.outlet(1);
  const Real recovery = rich.comp[kPropane - 1] / gas.comp[kPropane - 1];
  EXPECT_NEAR(recovery, kRecovery, 1e-3);
}

// The oil rate moved away from the file's 150 kmol/hr and ended inside its bounds.
TEST_F(SumRatesRecovery, OilRateMovedAndStaysInsideItsBounds) {
  const SumratesDesignSolved& s = *solved;
  const Real oil = s.vary_value() * 3600.0;
  EXPECT_GT(std::abs(oil - 150.0), 1.0) << oil;
  EXPECT_GT(oil, 50.0);
  EXPECT_LT(oil, 600.0);
}

// The results carry the found rate into the oil's inlet stream, composition and state kept.
TEST_F(SumRatesRecovery, OilStreamCarriesTheFoundRate) {
  const SumratesDesignSolved& s = *solved;
  const SumratesFlow oil = s.inlet(0);
  EXPECT_NEAR(oil.total, s.vary_value(), 1e-12 * oil.total);
  EXPECT_NEAR(oil.comp[kDecane - 1], oil.total, 1e-12 * oil.total);
}

// Feeds in = products out with the oil at the rate the column found; the absorber exchanges no
// heat, so the enthalpy of the feeds (the oil's scaled with its rate) is that of the products.
TEST_F(SumRatesRecovery, BalancesCloseOverTheVariedFeed) {
  const SumratesDesignSolved& s = *solved;
  const SumratesFlow oil = s.inlet(0), gas = s.inlet(1), lean = s.outlet(0), rich = s.outlet(1);
  ASSERT_GT(oil.total, 0.0);
  const Real ratio = s.vary_value() / oil.total;
  const Real ftot = gas.total + s.vary_value();
  for (Int i = 1; i <= s.nc; ++i) {
    const size_t c = size_t(i - 1);
    EXPECT_NEAR(lean.comp[c] + rich.comp[c], gas.comp[c] + ratio * oil.comp[c], 1e-7 * ftot) << "component " << i;
  }
  // The decane leaving is the oil the column was fed.
  EXPECT_NEAR(lean.comp[kDecane - 1] + rich.comp[kDecane - 1], s.vary_value(), 1e-7 * ftot);
  const Real hin = gas.enthalpy + ratio * oil.enthalpy, hout = lean.enthalpy + rich.enthalpy;
  EXPECT_NEAR(hin, hout, 1e-5 * std::max(std::abs(hin), std::abs(hout)));
}

// Independent check: the absorber with the oil fixed at the rate found, solved without the
// specification by the absorber form of the inside-out method, recovers the same propane.
TEST_F(SumRatesRecovery, FixedOilRateGivesTheSameRecoveryByTheAbsorberForm) {
  const Real oil = solved->vary_value();
  toml::table table = file_table();
  auto& col = *table["COLUMN"].as_table();
  col.erase("SPEC");
  col.erase("VARY");
  col.insert_or_assign("ALGORITHM", "STANDARD");
  col.insert_or_assign("ABSORBER", "YES");
  toml::table flow;
  flow.insert("N-DECANE", std::to_string(oil * 3600.0) + " kmol/hr");
  table["STREAMS"]["OIL"].as_table()->insert_or_assign("MOLE-FLOW", flow);
  SumratesDesignSolved fixed;
  std::string why;
  ASSERT_TRUE(fixed.run(table, why)) << why;
  ASSERT_EQ(fixed.status(), 0) << fixed.messages();
  const SumratesFlow gas = fixed.inlet(1), rich = fixed.outlet(1);
  EXPECT_NEAR(rich.comp[kPropane - 1] / gas.comp[kPropane - 1], kRecovery, 2e-3);
}

// The library's bounded solver (IL-METHOD SCHUBERT) in place of the quasi-Newton step takes the
// varied feed flow as one of its bounded unknowns and finds the same oil rate and recovery.
TEST_F(SumRatesRecovery, LibrarySolverFindsTheSameOilRate) {
  const Real oil = solved->vary_value();
  toml::table table = file_table();
  table["COLUMN"].as_table()->insert_or_assign("IL-METHOD", "SCHUBERT");
  SumratesDesignSolved s;
  std::string why;
  ASSERT_TRUE(s.run(table, why)) << why;
  ASSERT_EQ(s.status(), 0) << s.messages();
  EXPECT_NEAR(s.vary_value(), oil, 2e-3 * oil);
  const SumratesFlow gas = s.inlet(1), rich = s.outlet(1);
  EXPECT_NEAR(rich.comp[kPropane - 1] / gas.comp[kPropane - 1], kRecovery, 1e-3);
}

// Bounds are not enforced during a SUM-RATES run: with an upper bound below the rate the
// specification needs, the column still meets it, and the run ends with -9 and the message
// that names the bounds as unused.
TEST(SumRatesBounds, FinalValuePastItsBoundEndsWithItsStatusAndMessage) {
  toml::table table = file_table();
  (*table["COLUMN"]["VARY"].as_array())[0].as_table()->insert_or_assign("UB", "200 kmol/hr");
  SumratesDesignSolved s;
  std::string why;
  ASSERT_TRUE(s.run(table, why)) << why;
  EXPECT_EQ(s.status(), kdx::kManipulatedOutOfBounds) << s.messages();
  bool said = false;
  for (const auto& m : kdx::dms::messages()) said = said || (m.routine == "UDL03Q" && m.number == 3);
  EXPECT_TRUE(said) << s.messages();
  EXPECT_GT(s.vary_value() * 3600.0, 200.0);
  const SumratesFlow gas = s.inlet(1), rich = s.outlet(1);
  EXPECT_NEAR(rich.comp[kPropane - 1] / gas.comp[kPropane - 1], kRecovery, 1e-3);
}

}  // namespace
