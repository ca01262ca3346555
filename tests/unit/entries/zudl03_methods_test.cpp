// Chemistry, thermosyphon reboiler, method-combination and liquid-liquid input checks of the
// input check: a table of inputs with the findings and levels each must give (and only those),
// the chemistry entry written back, and the message texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/dms/dms.h"
#include "tests/support/param_name.h"
#include "tests/unit/entries/column_fixture.h"

using kdx::Int;
using kdx::Real;
namespace intv = kdx::intv;
namespace realv = kdx::realv;
using kdx::test::Column;

namespace {

// Integer marker for a value that is not given. prop_section takes it as a chemistry word to leave
// a section's chemistry open.
constexpr Int kZudl03MethodsIMiss = -2147483647;
// Nine words of two slots take 3700 to 3717, which keeps the table below the reaction list at
// 3720.
constexpr Int kSection = 3700;  // PROP-SECTION lists 867 to 875, two entries each
constexpr Int kReactions = 3720, kKll = 3730, kKllValues = 3740;
constexpr Int kZudl03MethodsVary = 3950;  // manipulated-variable lists, clear of the property-section table

// Entry k counts from 1: word 871, entry 2 sits at 3700 + 8 + 1 = 3709. With two slots to a word,
// k = 3 would land on the first entry of the next word. The returned reference serves both for
// writing the input and for reading the word back after the check.
Int& section(Column& c, int w, Int k) { return c.I(kSection + 2 * (w - 867) + k - 1); }

// Property chemistry `prop` with apparent components, and reaction sets naming `chems`.
void reactions(Column& c, Int prop, std::vector<Int> chems) {
  c.propopt[2] = prop;
  c.propopt[3] = 0;
  // Word 366 holds where the list starts and word 367 its length. With chems {2, -5} the list is 2
  // at 3720 and -5 at 3721; the cases below rely on a negative entry matching the chemistry of the
  // opposite sign.
  c.I(366) = kReactions;
  c.I(367) = static_cast<Int>(chems.size());
  for (size_t k = 0; k < chems.size(); ++k) c.I(kReactions + static_cast<Int>(k)) = chems[k];
}

// One PROP-SECTION entry from stage s1 to s2 with its chemistry word.
void prop_section(Column& c, Int s1, Int s2, Int chem) {
  // The count is raised first, so k is the 1-based number of the new entry. This needs word 876 to
  // start at zero, and the table has room for two calls on a column.
  Int k = ++c.I(876);
  section(c, 867, k) = s1;
  section(c, 868, k) = s2;
  section(c, 871, k) = chem;
  section(c, 875, k) = 1;
}

// A BASIS-KLL form (0, 1 or 2) with its sets: set number and the values of three components.
void kll(Column& c, int form, std::vector<std::pair<Int, std::vector<Real>>> sets) {
  // Each form owns seven words: forms 0, 1 and 2 start at 774, 781 and 788. The position of the
  // set numbers comes first, the position of the values two words on, and the count of sets six
  // words on.
  const int first = 774 + 7 * form;
  c.I(first) = kKll + 5 * form;
  c.I(first + 2) = kKllValues + 20 * form;
  c.I(first + 6) = static_cast<Int>(sets.size());
  for (size_t k = 0; k < sets.size(); ++k) {
    c.I(kKll + 5 * form + static_cast<Int>(k)) = sets[k].first;
    // Three values to a set, one set after another: the first value of the second set in form 2
    // goes to 3740 + 40 + 3 = 3783. The loop reads exactly three values, so a shorter vector would
    // be read past its end; a component without a value takes the missing marker.
    for (size_t i = 0; i < 3; ++i) c.R(kKllValues + 20 * form + 3 * static_cast<Int>(k) + static_cast<Int>(i)) = sets[k].second[i];
  }
}

constexpr Real kZudl03MethodsMiss = 1e35;

// The findings are compared as a whole list, so their order and repeats count as well as the
// numbers and levels.
struct Zudl03MethodsCase {
  const char* label;
  std::function<void(Column&)> input;
  std::vector<std::pair<Int, Int>> findings;  // number, level
};

Column base_zudl03methods() {
  Column c = Column::simple();
  c.R(realv::RR) = 2.0;
  c.R(realv::D) = 0.01;
  // The section words point at their slots even where a case has no section; the entry count in
  // word 876 decides how much of the table is in use.
  for (int w = 867; w <= 875; ++w) c.I(w) = kSection + 2 * (w - 867);
  // Clears the position and count words of the three BASIS-KLL forms together with words 800 and
  // 866, so that liquid-liquid input exists only where a case adds it.
  for (int w : {774, 776, 780, 781, 783, 787, 788, 790, 794, 800, 866}) c.I(w) = 0;
  // The component count is engine state outside the column. Three matches the three values that
  // kll writes for each set.
  DMS_NCOMP.i(kdx::dmsw::NCOMP) = 3;
  return c;
}

class MethodChecks : public testing::TestWithParam<Zudl03MethodsCase> {};

TEST_P(MethodChecks, GiveTheirFindings) {
  Column c = base_zudl03methods();
  GetParam().input(c);
  c.check();
  std::vector<std::pair<Int, Int>> got;
  // The range keeps findings of other check groups out of the comparison. Both ends belong to it:
  // 8130 and 8254 are expected by cases below.
  for (const auto* m : c.between(8130, 8254)) got.push_back({m->number, m->level});
  EXPECT_EQ(got, GetParam().findings);
}

// Each row starts from base_zudl03methods and adds just what its rule needs. An empty findings
// list is a test too: it fails as soon as a number of the range turns up.
const Zudl03MethodsCase kZudl03MethodsCases[] = {
    {"nothing to check", [](Column&) {}, {}},
    {"reactions on the property chemistry",
     [](Column& c) { reactions(c, 5, {2, -5}); }, {{8130, 1}}},
    {"reactions on another chemistry", [](Column& c) { reactions(c, 5, {2, -3}); }, {}},
    {"reactions on the property chemistry with true components",
     [](Column& c) {
       reactions(c, 5, {-5});
       // Must follow reactions(), which sets this option to 0. With 1 in place, the matching
       // chemistry 5 gives no finding.
       c.propopt[3] = 1;
     },
     {}},
    {"a property section naming a reaction set's chemistry",
     [](Column& c) {
       // The reaction set matches the section's chemistry 3, not the property chemistry 5, and the
       // finding still comes.
       reactions(c, 5, {-3});
       prop_section(c, 2, 4, 3);
     },
     {{8130, 1}}},
    {"a property section on the property chemistry beside other reactions",
     [](Column& c) {
       // The reverse of the case before: once a section names chemistry 3, the property chemistry
       // 5 is no longer the one compared with the reaction sets.
       reactions(c, 5, {-5});
       prop_section(c, 2, 4, 3);
     },
     {}},
    {"thermosyphon property section without a thermosyphon",
     [](Column& c) { prop_section(c, 10, -2, kZudl03MethodsIMiss); }, {{8140, 2}}},
    {"thermosyphon with a single vapour fraction", [](Column& c) { c.R(99) = 0.3; }, {}},
    {"thermosyphon with temperature and temperature change",
     [](Column& c) {
       c.R(97) = 400.0;
       c.R(98) = 10.0;
     },
     {{8170, 2}}},
    {"thermosyphon with flows on two bases",
     [](Column& c) {
       c.R(100) = 0.1;
       c.R(101) = 2.0;
     },
     {{8170, 2}}},
    {"thermosyphon with three specifications",
     [](Column& c) {
       // Temperature, flow and vapour fraction make three specifications. The duty in word 59 is
       // given because a flow with a temperature asks for one, as the next case shows.
       c.R(97) = 400.0;
       c.R(100) = 0.1;
       c.R(59) = 1e6;
       c.R(99) = 0.3;
     },
     {{8170, 2}}},
    {"thermosyphon with a flow and a temperature and no reboiler duty",
     [](Column& c) {
       c.R(97) = 400.0;
       c.R(100) = 0.1;
     },
     {{8180, 2}}},
    {"thermosyphon with a flow, a temperature and a varied reboiler duty",
     [](Column& c) {
       // A flow, a temperature and a duty agree with each other, so the finding comes from the
       // manipulated variable alone.
       c.R(97) = 400.0;
       c.R(100) = 0.1;
       c.R(59) = 1e6;
       // One manipulated variable: word 2206 points at its number, 2207 at the code of what it
       // varies, 2217 at its in-use flag. Code 13 is the one reported as "QN".
       c.I(2236) = 1;
       c.I(2206) = kZudl03MethodsVary;
       c.I(2207) = kZudl03MethodsVary + 1;
       c.I(2217) = kZudl03MethodsVary + 2;
       c.I(kZudl03MethodsVary) = 7;
       c.I(kZudl03MethodsVary + 1) = 13;
       c.I(kZudl03MethodsVary + 2) = 1;
     },
     {{8190, 2}}},
    {"thermosyphon with a flow only", [](Column& c) { c.R(102) = 0.001; }, {}},
    {"three-phase thermosyphon with a temperature and a flow",
     [](Column& c) {
       // The same pair that gives 8180 on a two-phase column gives 8160 here, although no duty is
       // entered in this case either.
       c.I(intv::IALG) = intv::THREE_PHASE;
       c.R(97) = 400.0;
       c.R(100) = 0.1;
     },
     {{8160, 2}}},
    {"thermosyphon beside a coolant on the bottom stage",
     [](Column& c) {
       c.R(97) = 400.0;
       c.I(587) = 1;
       c.I(Column::COOL) = 10;
     },
     {{8150, 1}}},
    {"thermosyphon with stage efficiencies of the vaporisation type",
     [](Column& c) {
       c.R(97) = 400.0;
       c.I(258) = 1;
     },
     {{8195, 3}}},
    {"thermosyphon with Murphree stage efficiencies",
     [](Column& c) {
       c.R(97) = 400.0;
       c.I(258) = 1;
       // Word 23 set to 1 selects Murphree efficiencies, which removes the 8195 of the case
       // before.
       c.I(23) = 1;
     },
     {}},
    {"sum rates with reactions and the nested method",
     [](Column& c) {
       c.I(intv::IALG) = intv::SUM_RATES;
       c.I(intv::IDSM) = 1;
       // Chemistry 3 differs from the property chemistry 5, so the reactions add no 8130 to the
       // two findings wanted here.
       reactions(c, 5, {-3});
     },
     {{8200, 2}, {8220, 1}}},
    {"standard with the simultaneous method",
     [](Column& c) { c.I(intv::IDSM) = 2; }, {{8210, 1}}},
    {"standard with the simultaneous method and a Newton inside loop",
     [](Column& c) {
       c.I(intv::IDSM) = 2;
       c.I(intv::IILM) = 3;
     },
     {}},
    {"Newton with the simultaneous method",
     [](Column& c) {
       c.I(intv::IALG) = intv::NEWTON;
       c.I(intv::IDSM) = 2;
     },
     {}},
    {"KLL stages on a two-phase column", [](Column& c) { c.I(866) = 1; }, {{8230, 3}}},
    {"a user KLL routine's real-parameter position on a two-phase column", [](Column& c) { c.I(800) = 1; }, {}},
    {"BASIS-KLL on a two-phase column",
     [](Column& c) { kll(c, 0, {{1, {0.1, 0.2, kZudl03MethodsMiss}}}); }, {{8240, 3}}},
    {"three-phase BASIS-KLL with its stage",
     [](Column& c) {
       c.I(intv::IALG) = intv::THREE_PHASE;
       c.I(866) = 4;
       kll(c, 0, {{1, {0.1, 0.2, kZudl03MethodsMiss}}});
     },
     {}},
    {"three-phase BASIS-KLL without a stage",
     [](Column& c) {
       c.I(intv::IALG) = intv::THREE_PHASE;
       kll(c, 1, {{1, {0.1, 0.2, 0.3}}});
     },
     {{8252, 3}}},
    {"three-phase BASIS-KLL in two forms with a one-component set",
     [](Column& c) {
       c.I(intv::IALG) = intv::THREE_PHASE;
       c.I(866) = 4;
       // Form 0 beside form 2 gives 8250. Of the sets in form 2, number 7 has one value and gives
       // 8254, while number 8 has two and passes.
       kll(c, 0, {{1, {0.1, 0.2, kZudl03MethodsMiss}}});
       kll(c, 2, {{7, {kZudl03MethodsMiss, 0.2, kZudl03MethodsMiss}}, {8, {0.1, 0.2, kZudl03MethodsMiss}}});
     },
     {{8250, 2}, {8254, 1}}},
};

INSTANTIATE_TEST_SUITE_P(InputCheck, MethodChecks, testing::ValuesIn(kZudl03MethodsCases),
                         kdx::test::named_by([](const Zudl03MethodsCase& c) { return std::string(c.label); }));

// A number that was not reported gives an empty list, so comparing whole lists fails the test
// instead of following a null pointer.
std::vector<std::string> lines_of_zudl03methods(const Column& c, Int number) {
  const auto* m = c.find(number);
  return m ? m->lines : std::vector<std::string>{};
}

TEST(MethodCorrections, MissingSectionChemistryBecomesThePropertyChemistry) {
  Column c = base_zudl03methods();
  // Section 1 has no chemistry and takes over 5, which then matches the reaction entry -5. Section
  // 2 keeps its 3 and matches nothing, hence one 8130 and not two.
  reactions(c, 5, {-5});
  prop_section(c, 2, 4, kZudl03MethodsIMiss);
  prop_section(c, 6, 8, 3);
  c.check();
  EXPECT_EQ(section(c, 871, 1), 5);
  EXPECT_EQ(section(c, 871, 2), 3);
  EXPECT_EQ(c.count(8130), 1);
  EXPECT_EQ(lines_of_zudl03methods(c, 8130),
            (std::vector<std::string>{"      SAME CHEMISTRY CANNOT BE USED IN \"PROPERTIES\" AND \"REAC-STAGES\"",
                                      "      SENTENCE WHEN \"TRUE-COMPS=0\""}));
}

TEST(MethodCheckTexts, SetNumberInFourColumnsAndVaryNumberInTwelve) {
  Column c = base_zudl03methods();
  c.I(intv::IALG) = intv::THREE_PHASE;
  c.I(866) = 4;
  kll(c, 0, {{12, {kZudl03MethodsMiss, 0.2, kZudl03MethodsMiss}}});
  c.check();
  EXPECT_EQ(lines_of_zudl03methods(c, 8254)[1], "      SET NO.   12.");

  // A temperature change, a flow on another basis and a given duty lead to the same finding as in
  // the table, this time with two manipulated variables whose lists lie two slots apart.
  Column d = base_zudl03methods();
  d.R(98) = 10.0;
  d.R(101) = 2.0;
  d.R(59) = 1e6;
  d.I(2236) = 2;
  d.I(2206) = kZudl03MethodsVary;
  d.I(2207) = kZudl03MethodsVary + 2;
  d.I(2217) = kZudl03MethodsVary + 4;
  d.I(kZudl03MethodsVary) = 1, d.I(kZudl03MethodsVary + 1) = 2;
  d.I(kZudl03MethodsVary + 2) = 13, d.I(kZudl03MethodsVary + 3) = 13;
  d.I(kZudl03MethodsVary + 4) = 0, d.I(kZudl03MethodsVary + 5) = 1;  // the first is out of use: the second is named
  d.check();
  EXPECT_EQ(d.count(8190), 1);
  EXPECT_EQ(lines_of_zudl03methods(d, 8190)[0], "      MANIPULATION OF \"QN\" IN \"VARY-NO=           2\" IS NOT ALLOWED.");
}

}  // namespace
