// A rate-based benzene-toluene splitter on 50 mm metal Pall rings with Billet and Schultes' 1999
// film coefficients (MTRFC-CORR "BILLET-99", the databank's loading, flooding and hold-up
// constants): the run ends with status 0, the whole column balances, benzene leaves the liquid on
// every packed stage, and the separation is near the one Onda's coefficients give on the same
// bed (Billet and Schultes transfer 15 to 30 % more here: 3.48e-3 against 3.00e-3 kmol/s of
// benzene on stage 4, a distillate of 0.877 against 0.837).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include <toml++/toml.h>

#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/host_run.h"

namespace {

using kdx::Int;
using kdx::Real;

// Ten stages, the bed on stages 2 to 9 (4 m, 1.2 m across: about 70 % of flooding), equal
// distillate and bottoms of a 50/50 feed.
// `packing` replaces the bed's type, size and diameter (the ceramic Raschig ring below);
// `constants` adds keys to the section.
toml::table splitter(const std::string& corr,
                     const std::string& packing = "PACK-TYPE = 15, PACK-SIZE = 119, DIAM = 1.2",
                     const std::string& constants = "") {
  std::ostringstream s;
  s << R"(TITLE = "Benzene-toluene splitter on Pall rings"
COMPONENTS = ["BENZENE", "TOLUENE"]
PROPERTIES = "IDEAL"
[STREAMS.FEED]
VFRAC = 0.0
PRES = "1.2 atm"
TOTAL-FLOW = "100 kmol/hr"
MOLE-FRAC = { BENZENE = 0.5, TOLUENE = 0.5 }
[COLUMN]
ID = "BTPR"
NSTAGE = 10
CALC-MODE = "RIG-RATE"
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{ STREAM = "FEED", STAGE = 5, FEED-CONV = "ABOVE-STAGE" }]
PRODUCTS = [{ STREAM = "DIST", STAGE = 1, PHASE = "L" }, { STREAM = "BTMS", STAGE = 10, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "1 atm" }]
DP-STAGE = "0.1 psi"
RB-TOL = 1e-10
INTERNALS = [
  { STAGE1 = 2, STAGE2 = 9, KIND = "PACKING", MODE = "RATING", )"
    << packing << R"(, PACK-HT = 4.0, P-UPDATE = "NO", RATE-BASED = "YES", MTRFC-CORR = ")" << corr
    << R"(", INTFA-CORR = ")" << corr << R"(")" << constants << R"( },
]
[COLUMN.COL-SPECS]
RR = 2.5
D = "50 kmol/hr"
)";
  return toml::parse(s.str());
}

struct Profile {
  Real x[11] = {}, nb[11] = {};  // bulk liquid benzene, benzene transferred from the liquid
};

Profile run(const toml::table& column, kdx::test::HostRun& r) {
  kdx::test::run_column(column, r);
  Profile p;
  // A refused column lays out no rate-based profiles to read.
  if (r.status != 0) return p;
  for (Int j = 1; j <= 10; ++j) {
    p.x[j] = r.b.realv[size_t(VT_VTIDX1.i(kdx::vtidx1::X) + (j - 1) * 2 - 1)];
    p.nb[j] = r.b.realv[size_t(VT_VTIDX1.i(kdx::vtidx1::FLUX) + (j - 1) * 2 - 1)];
  }
  return p;
}

TEST(RateBasedBillet99, PallRingSplitterBalancesAndSeparatesNearOnda) {
  kdx::test::HostRun rb, ro;
  const Profile b = run(splitter("BILLET-99"), rb);
  ASSERT_EQ(rb.status, 0) << rb.messages;
  const Profile o = run(splitter("ONDA-68"), ro);
  ASSERT_EQ(ro.status, 0) << ro.messages;
  // Equal distillate and bottoms of a 50/50 feed: their benzene fractions add up to 1.
  EXPECT_NEAR(b.x[1] + b.x[10], 1.0, 1e-8);
  for (Int j = 2; j <= 9; ++j) {
    EXPECT_LT(b.nb[j], 0.0) << j;  // benzene goes to the vapour
    EXPECT_GT(b.nb[j] / o.nb[j], 1.0) << j;
    EXPECT_LT(b.nb[j] / o.nb[j], 1.4) << j;
    EXPECT_LT(b.x[j], b.x[j - 1]) << j;
  }
  EXPECT_GT(b.x[1], o.x[1]);
  EXPECT_LT(b.x[1] - o.x[1], 0.06);
}

// The section's own loading, flooding and hold-up constants: the databank's three given as keys
// solve the Pall-ring column the databank's do, to the last digit; a packing the databank has no
// constants for (the ceramic Raschig ring) is refused without them and solved with them, its
// column balanced and benzene leaving the liquid on every packed stage.
TEST(RateBasedBillet99, SectionConstantsStandInForTheDatabanks) {
  const std::string pall = ", CS = 2.725, CFL = 1.580, CH = 0.784";  // the databank's 50 mm metal Pall ring
  kdx::test::HostRun bank, keys;
  const Profile a = run(splitter("BILLET-99"), bank);
  ASSERT_EQ(bank.status, 0) << bank.messages;
  const Profile b = run(splitter("BILLET-99", "PACK-TYPE = 15, PACK-SIZE = 119, DIAM = 1.2", pall), keys);
  ASSERT_EQ(keys.status, 0) << keys.messages;
  for (Int j = 1; j <= 10; ++j) EXPECT_EQ(a.x[j], b.x[j]) << j;
  // The ring's smaller voids flood the Pall ring's 1.2 m: about 70 % of flooding at 1.8 m.
  const std::string raschig = "PACK-TYPE = 16, PACK-SIZE = 114, DIAM = 1.8";
  kdx::test::HostRun refused, given;
  run(splitter("BILLET-99", raschig), refused);
  EXPECT_EQ(refused.status, -2);
  EXPECT_NE(refused.messages.find("(CS, CFL, CH)"), std::string::npos) << refused.messages;
  const Profile c = run(splitter("BILLET-99", raschig, pall), given);
  ASSERT_EQ(given.status, 0) << given.messages;
  EXPECT_NEAR(c.x[1] + c.x[10], 1.0, 1e-8);
  for (Int j = 2; j <= 9; ++j) {
    EXPECT_LT(c.nb[j], 0.0) << j;
    EXPECT_LT(c.x[j], c.x[j - 1]) << j;
  }
}

}  // namespace
