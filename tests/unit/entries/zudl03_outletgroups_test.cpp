// Outlet equilibrium groups declared by the input check: a table of columns with the groups
// the stream library must receive, in order (code, liquid phases, free-water flag, phase codes
// and members by outlet number).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/streams/shs.h"
#include "tests/support/param_name.h"
#include "tests/unit/entries/column_fixture.h"

using kdx::Int;
using kdx::Real;
namespace intv = kdx::intv;
namespace realv = kdx::realv;
using kdx::test::Column;

namespace {

// Integer marker for "not given"; a product created with it as its stage belongs to no stage until
// a case says where it comes from.
constexpr Int kZudl03OutletgroupsIMiss = -2147483647;
// The markers take 3900 to 3929 and the range limits 3940 and 3941, so the two lists do not meet.
constexpr Int kMarkers = 3900, kRanges = 3940;

// Phases and members run in parallel: the n-th phase code belongs to the n-th outlet. The
// defaulted comparison takes order into account in both lists.
struct Expected {
  Int code, liquids, free_water;
  std::vector<Int> phases, members;  // members: outlet numbers
  bool operator==(const Expected&) const = default;
};

// Google Test uses this to print the groups readably when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Expected& e) {
  os << "{code " << e.code << ", liquids " << e.liquids << ", fw " << e.free_water << ", phases";
  for (Int p : e.phases) os << ' ' << p;
  os << ", outlets";
  for (Int m : e.members) os << ' ' << m;
  return os << '}';
}

struct Zudl03OutletgroupsCase {
  const char* label;
  std::function<void(Column&)> input;
  std::vector<Expected> groups;
};

// A column with its two ends' products left to each case.
Column bare(Int n = 10) {
  Column c(n);
  c.feed(n / 2);
  c.pressure(1);
  c.I(intv::CONDENSER_CODE) = 1;
  c.I(intv::REBOILER_CODE) = 1;
  c.R(realv::RR) = 2.0;
  c.R(realv::D) = 0.01;
  c.I(1009) = kMarkers;
  // Thirty cleared entries are enough for the 23 outlets of the largest test below.
  for (Int k = 0; k < 30; ++k) c.I(kMarkers + k) = 0;
  return c;
}

void pseudo(Column& c, Int stage, Int phase) {
  c.product(kZudl03OutletgroupsIMiss, 0);
  // Taken after product() has added the outlet, so k is the new outlet's own 1-based number. Stage
  // and phase go to entry k of two separate lists, which keeps pseudo streams in the same
  // numbering as the products.
  const Int k = static_cast<Int>(c.outlets.size());
  c.I(Column::PSEUDO_STAGE + k - 1) = stage;
  c.I(Column::PSEUDO_PHASE + k - 1) = phase;
}

// Declares a single range: word 220 holds the count, while 216 and 217 point at the first and last
// stages.
void l2_range(Column& c, Int first, Int last) {
  c.I(220) = 1;
  c.I(216) = kRanges;
  c.I(217) = kRanges + 1;
  c.I(kRanges) = first;
  c.I(kRanges + 1) = last;
}

class OutletGroups : public testing::TestWithParam<Zudl03OutletgroupsCase> {};

TEST_P(OutletGroups, AreDeclaredOncePerGroup) {
  Column c = bare();
  GetParam().input(c);
  // The stream library keeps its groups outside the column, so they are emptied before the check;
  // otherwise groups of an earlier case would be compared as well.
  kdx::shs::clear_equilibrium_groups();
  c.check();
  std::vector<Expected> got;
  for (const auto& g : kdx::shs::equilibrium_groups()) {
    Expected e{g.code, g.liquids, g.free_water, g.phases, {}};
    // Turns stream numbers back into outlet numbers so that the table need not know how the
    // fixture numbers its streams. The members keep the order in which the group holds them.
    for (Int s : g.streams)
      for (size_t k = 0; k < c.outlets.size(); ++k)
        if (c.outlets[k] == s) e.members.push_back(static_cast<Int>(k) + 1);
    got.push_back(e);
  }
  EXPECT_EQ(got, GetParam().groups);
}

// Outlets are numbered in the order in which a case creates them. A row {7, 2, 0, {0}, {1}} reads:
// code 7, two liquid phases, no free water, one liquid (phase 0) from outlet 1. Phase 1 is vapour.
const Zudl03OutletgroupsCase kZudl03OutletgroupsCases[] = {
    {"distillate and bottoms each on their own",
     [](Column& c) {
       c.product(1, 0);
       c.product(10, 0);
     },
     {{7, 2, 0, {0}, {1}}, {7, 2, 0, {0}, {2}}}},
    {"vapour and liquid side products of one stage form one group",
     [](Column& c) {
       // Outlets 2 and 4 share stage 5 and join, although outlet 3 was created between them. The
       // group stands at the place of its first member, ahead of outlet 3.
       c.product(1, 0);
       c.product(5, 1, 0.001);
       c.product(10, 0);
       c.product(5, 0, 0.002);
     },
     {{7, 2, 0, {0}, {1}}, {7, 2, 0, {1, 0}, {2, 4}}, {7, 2, 0, {0}, {3}}}},
    {"a product of a decanter stage is never grouped",
     [](Column& c) {
       c.I(intv::IALG) = intv::THREE_PHASE;
       c.I(intv::DEC_COUNT) = 1;
       c.I(Column::DEC) = 3;
       // Outlet 2 comes from decanter stage 3 and has no group; the outlets on stages 1 and 10 are
       // declared as usual.
       c.product(1, 0);
       c.product(3, 0);
       c.product(10, 0);
     },
     {{7, 2, 0, {0}, {1}}, {7, 2, 0, {0}, {3}}}},  // without L2-STAGES ranges: two liquids
    {"a pseudo stream of the second liquid joins the products of its stage",
     [](Column& c) {
       c.product(1, 0);
       c.product(5, 0, 0.001);
       pseudo(c, 5, 2);
       c.product(10, 0);
     },
     {{7, 2, 0, {0}, {1}}, {7, 2, 0, {0, 2}, {2, 3}}, {7, 2, 0, {0}, {4}}}},
    {"a pseudo stream of code 6 keeps to itself",
     [](Column& c) {
       c.product(1, 0);
       c.product(5, 0, 0.001);
       // Outlet 3 stays apart from outlet 2 on the same stage, and its pseudo phase 6 reaches the
       // library as phase code 1.
       pseudo(c, 5, 6);
       c.product(10, 0);
     },
     {{7, 2, 0, {0}, {1}}, {7, 2, 0, {0}, {2}}, {7, 2, 0, {1}, {3}}, {7, 2, 0, {0}, {4}}}},
    {"a pseudo stream of code 4 is declared alone",
     [](Column& c) {
       c.product(1, 0);
       // Pseudo phase 4 changes the group code as well: 1 instead of 7, with phase code 0.
       pseudo(c, 5, 4);
       c.product(10, 0);
     },
     {{7, 2, 0, {0}, {1}}, {1, 2, 0, {0}, {2}}, {7, 2, 0, {0}, {3}}}},
    {"the liquid distillate of a free-water column is held back",
     [](Column& c) {
       // Outlet 1 is missing from the groups while the bottoms are still declared under their own
       // number 2.
       c.blkctl[14] = 1;
       c.product(1, 0);
       c.product(10, 0);
     },
     {{7, 2, 0, {0}, {2}}}},
    {"a vapour distillate that does not flow is not declared",
     [](Column& c) {
       c.I(intv::CONDENSER_CODE) = 3;
       // With no vapour share in the distillate, outlet 1 carries nothing and is left out; the
       // liquid outlet of the same stage then stands alone.
       c.R(realv::RDV) = 0.0;
       c.product(1, 1);
       c.product(1, 0);
       c.product(10, 0);
     },
     {{7, 2, 0, {0}, {2}}, {7, 2, 0, {0}, {3}}}},
    {"a vapour distillate joins the liquid one of a partial condenser",
     [](Column& c) {
       c.I(intv::CONDENSER_CODE) = 3;
       c.R(realv::RDV) = 0.5;
       c.product(1, 0);
       c.product(1, 1);
       c.product(10, 0);
     },
     {{7, 2, 0, {0, 1}, {1, 2}}, {7, 2, 0, {0}, {3}}}},
    {"with subcooled reflux the top products stay apart",
     [](Column& c) {
       c.I(intv::CONDENSER_CODE) = 3;
       c.R(realv::RDV) = 0.5;
       // The input of the case before plus subcooling: this one value splits the joint group of
       // stage 1 into two.
       c.R(86) = 5.0;
       c.product(1, 0);
       c.product(1, 1);
       c.product(10, 0);
     },
     {{7, 2, 0, {0}, {1}}, {7, 2, 0, {1}, {2}}, {7, 2, 0, {0}, {3}}}},
    {"a pumparound's outlet is declared alone from its draw stage",
     [](Column& c) {
       c.product(1, 0);
       c.product(10, 0);
       c.product(kZudl03OutletgroupsIMiss, 0);
       // Entry 3 of this list belongs to outlet 3 and names pumparound 1, whose draw stage 6 is
       // set next. The liquid product of stage 6 does not join it, and the group has code 1.
       c.I(Column::PA_OUTLET + 2) = 1;
       c.I(Column::PA) = 6;
       c.product(6, 0, 0.001);
     },
     {{7, 2, 0, {0}, {1}}, {7, 2, 0, {0}, {2}}, {1, 2, 0, {0}, {3}}, {7, 2, 0, {0}, {4}}}},
    {"three-phase stage inside the second-liquid range with free water",
     [](Column& c) {
       c.I(intv::IALG) = intv::THREE_PHASE;
       c.blkctl[14] = 2;
       // Stage 5 lies between 3 and 8, so the group has two liquids and free-water flag 2. In the
       // next case the range ends at 4, and the same product gets three liquids and flag 0.
       l2_range(c, 3, 8);
       c.product(5, 0, 0.001);
     },
     {{7, 2, 2, {0}, {1}}}},
    {"three-phase stage outside the second-liquid range",
     [](Column& c) {
       c.I(intv::IALG) = intv::THREE_PHASE;
       c.blkctl[14] = 2;
       l2_range(c, 3, 4);
       c.product(5, 0, 0.001);
     },
     {{7, 3, 0, {0}, {1}}}},
};

INSTANTIATE_TEST_SUITE_P(InputCheck, OutletGroups, testing::ValuesIn(kZudl03OutletgroupsCases),
                         kdx::test::named_by([](const Zudl03OutletgroupsCase& c) { return std::string(c.label); }));

TEST(OutletGroupsBound, AFullGroupLeavesTheRestToAGroupOfTheirOwn) {
  Column c = bare();
  // Odd numbers are vapour and even ones liquid. A group holds 20 streams, so outlets 21, 22 and
  // 23 go to a second group with phases 1, 0, 1.
  for (Int k = 1; k <= 23; ++k) c.product(5, k % 2, 0.001);
  kdx::shs::clear_equilibrium_groups();
  c.check();
  const auto& g = kdx::shs::equilibrium_groups();
  // The sizes are asserted before groups and streams are indexed, so a wrong split ends the test
  // here rather than reading past the end.
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].streams.size(), 20u);
  ASSERT_EQ(g[1].streams.size(), 3u);
  EXPECT_EQ(g[1].streams[0], c.outlets[20]);
  EXPECT_EQ(g[1].streams[2], c.outlets[22]);
  EXPECT_EQ(g[1].phases, (std::vector<Int>{1, 0, 1}));
}

}  // namespace
