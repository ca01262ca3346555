// Packing sizing and rating input check: the findings each layout of sections must give (and only
// those), the vendor-code correction, and the texts of the messages.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/dms/words.h"
#include "src/entries/entries.h"
#include "tests/support/param_name.h"
#include "tests/unit/entries/sizing_sections.h"

using kdx::Int;
using kdx::test::Sections;

namespace {

// Serves both as an update flag passed to pack_rate and as a value stored straight into a list,
// for instance word 462, where it takes away the packing type. It is distinct from an explicit 0:
// with the block-wide flag set, a section flag left at M still counts as updating.
constexpr Int M = -2147483647;  // the integer missing marker: flag not given

// The message list is global and outlives a Sections object, so it is emptied first; otherwise a
// test would also see the messages of the tests before it. The check works in place on the arrays
// of s, which is why the tests read corrected codes back from s afterwards.
void run(Sections& s) {
  kdx::dms::clear_messages();
  kdx::ZPSAR(s.lintv(), s.iv(), s.lrealv(), s.rv());
}

struct ZpsarCase {
  // Becomes the gtest parameter name through test_name. gtest wants those names unique within a
  // suite, so two labels must not reduce to the same name.
  std::string label;
  std::function<void(Sections&)> build;
  // Compared as a whole vector, so order and repeats count: two sections that both set their flag
  // without the block's need "ZPSAR 41" listed twice. An empty list demands silence.
  std::vector<std::string> findings;
};

// Word 35 is the block-wide update flag, and the third argument of pack_size and pack_rate is the
// section's own. Two updating sections clash when one holds the other: 3-8 with 4-6, or with 3-5,
// is refused, while 3-8 with 5-12 merely crosses and passes. Two rating sections give ZPSAR 29; a
// pair with a sizing or a tray section gives ZPSAR 10. A section stops at its first clash: 3-8 is
// reported against 4-6 and not again against 3-4.
const std::vector<ZpsarCase> kCases = {
    {"no sections, efficiencies given", [](Sections& s) { s.I(255) = 3; }, {}},
    {"nested rating sections not updating", [](Sections& s) { s.pack_rate(3, 8, 0); s.pack_rate(4, 6, 0); }, {}},
    {"rating sections crossing, both updating",
     [](Sections& s) { s.I(35) = 1; s.pack_rate(3, 8, 1); s.pack_rate(5, 12, 1); }, {}},
    {"rating section within an updating one",
     [](Sections& s) { s.I(35) = 1; s.pack_rate(3, 8, 1); s.pack_rate(4, 6, 1); }, {"ZPSAR 29"}},
    {"rating sections on one first stage", [](Sections& s) { s.I(35) = 1; s.pack_rate(3, 8, 1); s.pack_rate(3, 5, 1); },
     {"ZPSAR 29"}},
    {"later section holds the updating one", [](Sections& s) { s.I(35) = 1; s.pack_rate(5, 6, 1); s.pack_rate(3, 8, 1); },
     {"ZPSAR 29"}},
    {"later section not updating is not compared",
     [](Sections& s) { s.I(35) = 1; s.pack_rate(3, 8, 1); s.pack_rate(4, 6, 0); }, {}},
    {"sizing section and tray rating that does not update",
     [](Sections& s) { s.I(35) = 1; s.pack_size(3, 8, 1); s.tray_rate(3, 20, 1); }, {}},
    {"sizing section and tray rating whose flag is not given",
     [](Sections& s) { s.I(35) = 1; s.pack_size(3, 8, 1); Int t = s.tray_rate(3, 20, 1); s.il(639, t) = M; }, {"ZPSAR 10"}},
    {"sizing section against a rating section",
     [](Sections& s) { s.I(35) = 1; s.pack_size(3, 8, 1); s.pack_rate(4, 8, 1); }, {"ZPSAR 10"}},
    {"first clash written ends the comparisons",
     [](Sections& s) { s.I(35) = 1; s.pack_size(3, 8, 1); s.pack_size(4, 6, 1); s.pack_rate(3, 4, 1); }, {"ZPSAR 10"}},
    {"block-wide update with section flag not given",
     [](Sections& s) { s.I(35) = 1; s.pack_rate(3, 8, M); s.pack_rate(4, 6, M); }, {"ZPSAR 29"}},
    {"section flag not given without block-wide update",
     [](Sections& s) { s.pack_rate(3, 8, M); s.pack_rate(4, 6, M); }, {}},
    {"section flag 2 does not update",
     [](Sections& s) { s.I(35) = 1; s.pack_rate(3, 8, 2); s.pack_rate(4, 6, 1); }, {}},
    {"rating section against a later updating tray section",
     [](Sections& s) { s.I(35) = 1; s.pack_rate(3, 8, 1); Int t = s.tray_rate(5, 7, 1); s.il(639, t) = 1; }, {"ZPSAR 10"}},
    // A section's own P-UPDATE updates nothing without the block's: refused, as a tray section's is.
    {"section flag without the block-wide update", [](Sections& s) { s.pack_rate(3, 8, 1); s.pack_size(10, 12, 1); },
     {"ZPSAR 41", "ZPSAR 41"}},
    {"updating packing with stage efficiencies",
     [](Sections& s) { s.I(35) = 1; s.I(255) = 2; s.pack_rate(3, 8, 1); s.pack_size(10, 12, 1); }, {"ZPSAR 1"}},
    {"packing not updating with stage efficiencies", [](Sections& s) { s.I(255) = 2; s.pack_rate(3, 8, 0); }, {}},
    {"section at the condenser", [](Sections& s) { s.R(58) = -2.0e6; s.pack_size(1, 8, 0); }, {"CHKPACK 1"}},
    {"section at stage 1 without a condenser", [](Sections& s) { s.pack_size(1, 8, 0); }, {}},
    {"condenser duty not given", [](Sections& s) { s.R(58) = 1e35; s.pack_rate(1, 8, 0); }, {"CHKPACK 1"}},
    {"section at the reboiler", [](Sections& s) { s.R(59) = 3.0e6; s.pack_rate(12, 20, 0); }, {"CHKPACK 2"}},
    {"thermosyphon reboiler may be packed",
     [](Sections& s) { s.R(59) = 3.0e6; s.R(99) = 0.3; s.pack_rate(12, 20, 0); }, {}},
    {"reversed stages", [](Sections& s) { s.pack_size(8, 3, 0); }, {"CHKPACK 3"}},
    {"no packing type nor characteristics", [](Sections& s) { Int j = s.pack_size(3, 8, 0); s.il(462, j) = M; },
     {"CHKPACK 4"}},
    {"own characteristics instead of a type",
     [](Sections& s) { Int j = s.pack_size(3, 8, 0); s.il(462, j) = M; s.rl(467, j) = 250.0; s.rl(468, j) = 0.95; },
     {}},
    {"void fraction above one", [](Sections& s) { Int j = s.pack_rate(3, 8, 0); s.rl(503, j) = 1.2; },
     {"CHKPACK 5"}},
    {"rating without a diameter", [](Sections& s) { Int j = s.pack_rate(3, 8, 0); s.rl(509, j) = 1e35; },
     {"CHKPACK 6"}},
};

class PackingChecks : public ::testing::TestWithParam<ZpsarCase> {};

// Each case builds on a fresh Sections, so words set by one layout cannot reach the next. The
// build step has to come before run, since the check reads the finished lists.
TEST_P(PackingChecks, GiveTheirFindingsAndNoOthers) {
  Sections s;
  GetParam().build(s);
  run(s);
  EXPECT_EQ(s.findings(), GetParam().findings);
}

// The lambda replaces gtest's default numeric suffix, so a failing case shows up under its label
// instead of its index.
INSTANTIATE_TEST_SUITE_P(InputCheck, PackingChecks, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return kdx::test::test_name(info.param.label); });

// Vendor 8 turns the code into 22, with two exceptions shown here: a rating section keeps 14, and
// word 1941 set to 1 leaves the code alone. Vendor 7 is not touched, so section b keeps its 5.
TEST(PackingCorrections, VendorEightGetsCode22WhereTheOptionAllows) {
  Sections s;
  Int a = s.pack_size(3, 5, 0), b = s.pack_size(6, 8, 0), c = s.pack_rate(9, 10, 0), d = s.pack_rate(11, 12, 0);
  // Sizing sections hold the vendor in word 463 and the code in 476; rating sections use 498 and
  // 508. An index returned by pack_size therefore goes with the first pair and one from pack_rate
  // with the second.
  s.il(463, a) = 8;
  s.il(476, a) = 14;  // the sizing sections do not spare 14
  s.il(463, b) = 7;
  s.il(476, b) = 5;
  s.il(498, c) = 8;
  s.il(508, c) = 14;
  s.il(498, d) = 8;
  s.il(508, d) = 3;
  run(s);
  EXPECT_EQ(s.il(476, a), 22);
  EXPECT_EQ(s.il(476, b), 5);
  EXPECT_EQ(s.il(508, c), 14);
  EXPECT_EQ(s.il(508, d), 22);

  // Same vendor 8 and code 3 as section d above, which became 22. Only word 1941 differs in the
  // coded input, so the 3 that survives is its doing.
  Sections t;
  Int e = t.pack_rate(9, 10, 0);
  t.I(1941) = 1;
  t.il(498, e) = 8;
  t.il(508, e) = 3;
  run(t);
  EXPECT_EQ(t.il(508, e), 3);
}

// Guards against tying the correction to the writing of messages. The section starts at stage 1
// with the condenser duty missing, which earns CHKPACK 1 at the normal level, so an empty list
// shows that messages really were held back while the code still became 22.
TEST(PackingChecks, CorrectionsDoNotDependOnTheMessageLevel) {
  Sections s;
  Int a = s.pack_size(1, 5, 0);
  s.R(58) = 1e35;
  s.il(463, a) = 8;
  DMS_GLOBAL.i(kdx::dmsw::GLEVEL) = 0;
  run(s);
  // The level is global state, so it is put back straight after the run; left at 0 it would
  // silence the messages that later tests in this process expect.
  DMS_GLOBAL.i(kdx::dmsw::GLEVEL) = 4;
  EXPECT_TRUE(s.findings().empty());
  EXPECT_EQ(s.il(476, a), 22);
}

// The sizing pair lies on 3-8 and the rating pair on 10-15, so no clash arises between the two
// kinds and one message per pair remains. It also shows that the first clash does not keep later
// sections from being compared.
TEST(PackingCheckTexts, OverlapMessagesNameTheirSentence) {
  Sections s;
  s.I(35) = 1;
  s.pack_size(3, 8, 1);
  s.pack_size(3, 4, 1);
  s.pack_rate(10, 15, 1);
  s.pack_rate(11, 12, 1);
  run(s);
  const auto& m = kdx::dms::messages();
  // ASSERT rather than EXPECT, because the lines below index m[0] and m[1] and must not run on a
  // shorter list.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].number, 10);
  EXPECT_EQ(m[0].level, 2);
  // The message names the holding section of the pair, 3-8, by its sentence number, right-aligned
  // in twelve columns. The rating section further down is numbered 101 in the same field.
  EXPECT_EQ(m[0].lines.at(1), "      SECTIONS.  ERROR ENCOUNTERED IN PACK-SIZE SECTION (           1).");
  EXPECT_EQ(m[1].number, 29);
  EXPECT_EQ(m[1].lines.at(0), "      PRESSURE PROFILE MAY NOT BE UPDATED FOR TWO OVERLAPPING");
  EXPECT_EQ(m[1].lines.at(1), "      SECTIONS.  ERROR ENCOUNTERED IN \"PACK-RATE\" SECTION (         101).");
}

}  // namespace
