// The design-specification and manipulated-variable sentences of the input file: what each
// entry writes into the block's lists, in the quantities of its type, and what the input check
// then finds.
#include <gtest/gtest.h>

#include <string>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/command.h"
#include "engine/host/input.h"
#include "engine/upp/upp.h"

namespace {

using kdx::Int;

const char* kColumn = R"(COMPONENTS = ["BENZENE", "TOLUENE"]
PROPERTIES = "IDEAL"
[STREAMS.FEED]
VFRAC = 0.0
PRES = "1.2 atm"
TOTAL-FLOW = "100 kmol/hr"
MOLE-FRAC = { BENZENE = 0.5, TOLUENE = 0.5 }
[STREAMS.QR]
DUTY = "1 MW"
[COLUMN]
NSTAGE = 10
CONDENSER = "TOTAL"
FEEDS = [{ STREAM = "QR", STAGE = 4 }, { STREAM = "FEED", STAGE = 5 }]
PRODUCTS = [{ STREAM = "D", STAGE = 1, PHASE = "L" }, { STREAM = "B", STAGE = 10, PHASE = "L" }]
P-SPEC = [{ STAGE = 1, PRES = "1 atm" }]
[COLUMN.COL-SPECS]
RR = 2.0
D = "50 kmol/hr"
)";

struct Translated {
  kdx::host::Block b;
  kdx::host::Translation t;
  kdx::host::InputError err;
  bool ok = false;
  explicit Translated(const std::string& extra) {
    auto table = toml::parse(std::string(kColumn) + extra);
    kdx::host::start_engine("", "", false);
    ok = kdx::host::translate(table, b, t, err);
  }
  Int I(Int w) const { return b.intv[w - 1]; }
  Int Il(Int w, Int k) const { return b.intv[I(w) + k - 2]; }
  double Rl(Int w, Int k) const { return b.realv[I(w) + k - 2]; }
  // Entry m of the (count, position) list of entry k of a pair section.
  Int pair_count(Int w, Int k) const { return Il(w, 2 * k - 1); }
  Int pair_item(Int w, Int k, Int m) const { return b.intv[Il(w, 2 * k) + m - 2]; }
};

const char* kSentences = R"(
[[COLUMN.SPEC]]
TYPE = "MOLE-FRAC"
VALUE = 0.99
COMPS = ["BENZENE"]
STREAMS = ["D"]
[[COLUMN.SPEC]]
TYPE = "MOLE-RECOV"
VALUE = 0.98
COMPS = ["TOLUENE"]
STREAMS = ["B"]
BASE-STREAMS = ["FEED"]
WEIGHT = 4.0
[[COLUMN.SPEC]]
TYPE = "TEMP"
VALUE = "100 C"
STAGE = 7
ACTIVE = "NO"
[[COLUMN.VARY]]
TYPE = "MOLE-RR"
LB = 1.0
UB = 8.0
[[COLUMN.VARY]]
TYPE = "FEED-FLOW"
STREAM = "FEED"
LB = "90 kmol/hr"
UB = "110 kmol/hr"
STEP = "1 kmol/hr"
[[COLUMN.VARY]]
TYPE = "HEAT-STREAM"
STREAM = "QR"
LB = "0.5 MW"
UB = "2 MW"
ACTIVE = "NO"
)";

TEST(DesignSpecInput, SentencesFillTheListsInInternalUnits) {
  Translated x(kSentences);
  ASSERT_TRUE(x.ok) << x.err.key << ": " << x.err.problem;
  const Int im = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  // Specifications.
  EXPECT_EQ(x.I(2205), 3);
  EXPECT_EQ(x.Il(2176, 1), 19);
  EXPECT_EQ(x.Il(2176, 2), 21);
  EXPECT_EQ(x.Il(2176, 3), 5);
  EXPECT_DOUBLE_EQ(x.Rl(2177, 1), 0.99);
  EXPECT_DOUBLE_EQ(x.Rl(2177, 3), 373.15);
  EXPECT_DOUBLE_EQ(x.Rl(2179, 1), 1.0);  // weight not given
  EXPECT_DOUBLE_EQ(x.Rl(2179, 2), 4.0);
  EXPECT_EQ(x.Rl(2178, 1), 1e35);  // scale left to the set-up
  EXPECT_EQ(x.Il(2192, 1), 1);
  EXPECT_EQ(x.Il(2192, 3), 0);
  EXPECT_EQ(x.Il(2182, 1), im);
  EXPECT_EQ(x.Il(2182, 3), 7);
  EXPECT_EQ(x.Il(2180, 1), 0);  // liquid unless the entry says otherwise
  // Components by their place in COMPONENTS; streams numbered inlets first (the material feed,
  // then the heat stream), then products: D is 3, B is 4.
  EXPECT_EQ(x.pair_count(2184, 1), 1);
  EXPECT_EQ(x.pair_item(2184, 1, 1), 1);
  EXPECT_EQ(x.pair_item(2184, 2, 1), 2);
  EXPECT_EQ(x.pair_item(2186, 1, 1), 3);
  EXPECT_EQ(x.pair_item(2186, 2, 1), 4);
  EXPECT_EQ(x.pair_count(2187, 2), 1);
  EXPECT_EQ(x.pair_item(2187, 2, 1), 1);
  EXPECT_EQ(x.pair_count(2184, 3), 0);
  // Manipulated variables.
  EXPECT_EQ(x.I(2236), 3);
  EXPECT_EQ(x.Il(2207, 1), 21);
  EXPECT_EQ(x.Il(2207, 2), 17);
  EXPECT_EQ(x.Il(2207, 3), 4);
  EXPECT_NEAR(x.Rl(2208, 2), 90.0 / 3600.0, 1e-15);
  EXPECT_NEAR(x.Rl(2210, 2), 1.0 / 3600.0, 1e-15);
  EXPECT_DOUBLE_EQ(x.Rl(2209, 3), 2e6);
  EXPECT_EQ(x.Il(2212, 2), 1);
  EXPECT_EQ(x.Il(2212, 3), 2);
  EXPECT_EQ(x.Il(2217, 3), 0);
  EXPECT_EQ(x.Rl(2241, 1), 1e35);
  // The method is the input check's to choose by the algorithm when the file does not.
  EXPECT_EQ(x.I(kdx::intv::IDSM), DMS_GLOBAL.i(kdx::dmsw::IMISS));
}

TEST(DesignSpecInput, TheInputCheckFindsNothingToReport) {
  Translated x(kSentences);
  ASSERT_TRUE(x.ok) << x.err.key << ": " << x.err.problem;
  kdx::host::check(x.b);
  for (const auto& m : kdx::dms::messages()) EXPECT_TRUE(m.number < 7820 || m.number > 8120) << m.number;
  EXPECT_EQ(x.I(kdx::intv::IDSM), 1);  // the standard method meets them in its middle loop
}

// SUM-RATES has no middle loop: without DSMETH its manipulated variables become unknowns of the
// simultaneous method, and the input check does not refuse the file for the nested one.
TEST(DesignSpecInput, SumRatesTakesTheSimultaneousMethod) {
  std::string text = std::string(kColumn) + kSentences;
  text.replace(text.find("NSTAGE = 10"), 11, "NSTAGE = 10\nALGORITHM = \"SUM-RATES\"");
  auto table = toml::parse(text);
  kdx::host::start_engine("", "", false);
  kdx::host::Block b;
  kdx::host::Translation t;
  kdx::host::InputError err;
  ASSERT_TRUE(kdx::host::translate(table, b, t, err)) << err.key << ": " << err.problem;
  kdx::host::check(b);
  EXPECT_EQ(b.intv[kdx::intv::IDSM - 1], 2);
  for (const auto& m : kdx::dms::messages()) EXPECT_NE(m.number, 8220);
}

TEST(DesignSpecInput, AMissingVaryBoundIsTheInputChecksToReport) {
  Translated x("[[COLUMN.SPEC]]\nTYPE = \"PURITY\"\nVALUE = 0.9\nCOMPS = [\"BENZENE\"]\nSTAGE = 1\n"
               "[[COLUMN.VARY]]\nTYPE = \"RR\"\nLB = 1.0\n");
  ASSERT_TRUE(x.ok) << x.err.key << ": " << x.err.problem;
  kdx::host::check(x.b);
  bool found = false;
  for (const auto& m : kdx::dms::messages()) found = found || m.number == 7850;
  EXPECT_TRUE(found);
}

const char* kPropertySpecs = R"(
[PROP-SETS.tb]
PROPERTY = "tbubble"
PHASE = "L"
[PROP-SETS.T]
PROPERTIES = ["TEMP"]
[[COLUMN.SPEC]]
TYPE = "PROP"
VALUE = "100 C"
PROP-SET = "TB"
STAGE = 5
[[COLUMN.SPEC]]
TYPE = "PROP-DIFF"
VALUE = "10 K"
PROP-SET = "T"
PROP-SET2 = "T"
STAGE = 9
BASE-STAGE = 2
[[COLUMN.VARY]]
TYPE = "MOLE-RR"
LB = 1.0
UB = 8.0
[[COLUMN.VARY]]
TYPE = "MOLE-D"
LB = "40 kmol/hr"
UB = "60 kmol/hr"
)";

// A property set is a block of the data store: its property count, then its properties, each
// with the phase it is taken in (tens digit of its code) and which property it is.
TEST(DesignSpecInput, PropertySetsAreLaidOutWhereTheSetUpFindsThem) {
  Translated x(kPropertySpecs);
  ASSERT_TRUE(x.ok) << x.err.key << ": " << x.err.problem;
  Int set = x.Il(2189, 1);
  const Int at = DMS_LOCATI(&set);
  ASSERT_GT(at, 0);
  EXPECT_EQ(kdx::dms::plex(at + 3).i, 1);
  Int prop = kdx::dms::plex(at + 23).i;
  const Int pat = DMS_LOCATI(&prop);
  ASSERT_GT(pat, 0);
  EXPECT_EQ(kdx::dms::plex(pat).i, 20);  // liquid
  EXPECT_EQ(kdx::dms::plex(pat + 1).i, kdx::upp::TBUBBLE);
  EXPECT_NEAR(x.Rl(2177, 1), 373.15, 1e-9);  // the value in the quantity of the property
  EXPECT_NEAR(x.Rl(2177, 2), 10.0, 1e-9);    // a difference of temperatures
  EXPECT_EQ(x.Il(2190, 2), x.Il(2189, 2));
  kdx::host::check(x.b);
  for (const auto& m : kdx::dms::messages()) EXPECT_TRUE(m.number < 7820 || m.number > 8120) << m.number;
}

// Stage heaters: their stages and duties (in watts) fill the heater lists, and a vary of a heater
// duty is the input check's to accept on a heater's stage and to report (7940) elsewhere.
const char* kHeaters = R"(
[[COLUMN.HEATERS]]
STAGE = 7
DUTY = "200 kW"
[[COLUMN.HEATERS]]
STAGE = 3
DUTY = "-0.5 MW"
[[COLUMN.SPEC]]
TYPE = "MOLE-FRAC"
VALUE = 0.99
COMPS = ["BENZENE"]
STREAMS = ["D"]
[[COLUMN.VARY]]
TYPE = "HEAT-DUTY"
STAGE = 7
LB = "0 kW"
UB = "400 kW"
)";

TEST(DesignSpecInput, HeatersFillTheirListsAndTheirStagesTakeADutyVary) {
  Translated x(kHeaters);
  ASSERT_TRUE(x.ok) << x.err.key << ": " << x.err.problem;
  EXPECT_EQ(x.I(1001), 2);
  EXPECT_EQ(x.Il(988, 1), 7);
  EXPECT_EQ(x.Il(988, 2), 3);
  EXPECT_DOUBLE_EQ(x.Rl(989, 1), 2e5);
  EXPECT_DOUBLE_EQ(x.Rl(989, 2), -5e5);
  kdx::host::check(x.b);
  for (const auto& m : kdx::dms::messages()) EXPECT_TRUE(m.number < 7820 || m.number > 8120) << m.number;

  std::string other(kHeaters);
  other.replace(other.rfind("STAGE = 7"), 9, "STAGE = 6");
  Translated y(other);
  ASSERT_TRUE(y.ok) << y.err.key << ": " << y.err.problem;
  kdx::host::check(y.b);
  bool found = false;
  for (const auto& m : kdx::dms::messages()) found = found || m.number == 7940;
  EXPECT_TRUE(found);
}

struct DesignSpecInputRefusal {
  const char* label;
  const char* text;
  const char* key;
};

class DesignSpecRefusals : public ::testing::TestWithParam<DesignSpecInputRefusal> {};

TEST_P(DesignSpecRefusals, NameTheKey) {
  Translated x(GetParam().text);
  EXPECT_FALSE(x.ok);
  EXPECT_EQ(x.err.key, GetParam().key) << x.err.problem;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DesignSpecRefusals,
    ::testing::Values(
        DesignSpecInputRefusal{"UnknownType", "[[COLUMN.SPEC]]\nTYPE = \"PURITYX\"\nVALUE = 0.9\n", "COLUMN.SPEC[1].TYPE"},
        DesignSpecInputRefusal{"NoType", "[[COLUMN.SPEC]]\nVALUE = 0.9\n", "COLUMN.SPEC[1].TYPE"},
        DesignSpecInputRefusal{"NoValue", "[[COLUMN.SPEC]]\nTYPE = \"PURITY\"\n", "COLUMN.SPEC[1].VALUE"},
        DesignSpecInputRefusal{"UnknownComponent", "[[COLUMN.SPEC]]\nTYPE = \"PURITY\"\nVALUE = 0.9\nCOMPS = [\"WATER\"]\n",
                "COLUMN.SPEC[1].COMPS[1]"},
        DesignSpecInputRefusal{"UnknownStream", "[[COLUMN.SPEC]]\nTYPE = \"PURITY\"\nVALUE = 0.9\nSTREAMS = [\"X\"]\n",
                "COLUMN.SPEC[1].STREAMS[1]"},
        DesignSpecInputRefusal{"FlowWithoutUnit", "[[COLUMN.VARY]]\nTYPE = \"FEED-FLOW\"\nLB = \"90 K\"\n", "COLUMN.VARY[1].LB"},
        DesignSpecInputRefusal{"UnknownKey", "[[COLUMN.VARY]]\nTYPE = \"RR\"\nLOWER = 1.0\n", "COLUMN.VARY[1].LOWER"},
        DesignSpecInputRefusal{"UnknownPropertySet", "[[COLUMN.SPEC]]\nTYPE = \"PROP\"\nVALUE = 1.0\nPROP-SET = \"X\"\n",
                "COLUMN.SPEC[1].PROP-SET"},
        DesignSpecInputRefusal{"UnknownProperty", "[PROP-SETS.X]\nPROPERTY = \"COLOUR\"\n", "PROP-SETS.X.PROPERTY"},
        DesignSpecInputRefusal{"PropertySetWithoutProperty", "[PROP-SETS.X]\nPHASE = \"V\"\n", "PROP-SETS.X.PROPERTY"},
        DesignSpecInputRefusal{"PropertySetPhase", "[PROP-SETS.X]\nPROPERTY = \"TEMP\"\nPHASE = \"S\"\n", "PROP-SETS.X.PHASE"},
        // A heater goes on a middle stage whose duty no other input sets.
        DesignSpecInputRefusal{"HeaterOnTheCondenserStage", "[[COLUMN.HEATERS]]\nSTAGE = 1\nDUTY = \"1 kW\"\n",
                "COLUMN.HEATERS[1].STAGE"},
        DesignSpecInputRefusal{"HeaterOnTheReboilerStage", "[[COLUMN.HEATERS]]\nSTAGE = 10\nDUTY = \"1 kW\"\n",
                "COLUMN.HEATERS[1].STAGE"},
        DesignSpecInputRefusal{"HeaterOnAHeatStreamsStage", "[[COLUMN.HEATERS]]\nSTAGE = 4\nDUTY = \"1 kW\"\n",
                "COLUMN.HEATERS[1].STAGE"},
        DesignSpecInputRefusal{"HeaterStageTwice",
                "[[COLUMN.HEATERS]]\nSTAGE = 6\nDUTY = \"1 kW\"\n[[COLUMN.HEATERS]]\nSTAGE = 6\nDUTY = \"2 kW\"\n",
                "COLUMN.HEATERS[2].STAGE"},
        DesignSpecInputRefusal{"HeaterOnACoolantsStage",
                "[[COLUMN.COOLANT]]\nSTAGE = 6\n[[COLUMN.HEATERS]]\nSTAGE = 6\nDUTY = \"1 kW\"\n",
                "COLUMN.HEATERS[1].STAGE"},
        DesignSpecInputRefusal{"HeaterWithoutDuty", "[[COLUMN.HEATERS]]\nSTAGE = 6\n", "COLUMN.HEATERS[1].DUTY"},
        DesignSpecInputRefusal{"HeaterDutyNotADuty", "[[COLUMN.HEATERS]]\nSTAGE = 6\nDUTY = \"1 atm\"\n",
                "COLUMN.HEATERS[1].DUTY"},
        DesignSpecInputRefusal{"PropertySetKey", "[PROP-SETS.X]\nPROPERTY = \"TEMP\"\nBASIS = \"MOLE\"\n",
                "PROP-SETS.X.BASIS"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
