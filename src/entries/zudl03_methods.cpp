// Input check of the reaction chemistry against the property chemistry, the thermosyphon
// reboiler specifications, the algorithm and design-specification-method combinations and the
// liquid-liquid equilibrium (KLL) input.
//
// In:     the entry's arguments, the property-option record (word 3 the property chemistry,
//         word 4 the true-component option) and whether a property section was entered for the
//         thermosyphon reboiler.
// Out:    messages 8130 to 8254; a missing entry of the further chemistry list (INTV 871) takes
//         the property chemistry.
// Status: none.
// Kept:   none.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "src/entries/zudl03.h"

namespace kdx::zudl03 {
namespace {

void say(Int level, Int number, std::initializer_list<std::string> texts) {
  std::vector<std::string> l;
  for (const auto& t : texts) l.push_back(line(t));
  issue("ZUDL03", level, number, l);
}

Int count_of(const Input& in, int w) { return given(in.intv(w)) && in.intv(w) > 0 ? in.intv(w) : 0; }

Int reaction_count(const Input& in, const Int* propopt) {
  return propopt[2] != 0 && propopt[3] != 0 ? 1 : count_of(in, 367);
}

// Step 1: with apparent components the reactions must not use the property chemistry.
void chemistry(const Input& in, const Int* propopt) {
  const Int rx = reaction_count(in, propopt);
  if (rx == 0 || propopt[3] != 0) return;
  const Int prop = propopt[2];
  auto reaction_uses = [&](Int chem) {
    for (Int r = 1; r <= rx; ++r)
      if (std::llabs(ilist(in, 366, r)) == chem) return true;
    return false;
  };
  bool same = false;
  const Int n = count_of(in, 876);
  if (n == 0) {
    same = reaction_uses(prop);
  } else {
    for (Int k = 1; k <= n; ++k) {
      Int& e = in.intv(in.intv(871) + k - 1);
      if (!given(e)) e = prop;
    }
    for (Int k = 1; k <= n && !same; ++k) same = reaction_uses(ilist(in, 871, k));
  }
  if (same)
    say(1, 8130, {"SAME CHEMISTRY CANNOT BE USED IN \"PROPERTIES\" AND \"REAC-STAGES\"",
                  "SENTENCE WHEN \"TRUE-COMPS=0\""});
}

// Step 2: the allowed sets of thermosyphon reboiler specifications.
void thermosyphon(const Input& in, Int section, bool p3) {
  Int g = 0, flows = 0;
  for (int w = 97; w <= 102; ++w)
    if (given(in.realv(w))) {
      ++g;
      if (w >= 100) ++flows;
    }
  const Int others = g - flows;  // TEMP, DELT, VFRAC
  if (g == 0) {
    if (section == 1)
      say(2, 8140, {"\"PROP-SECTION\" SPECIFICATION FOR THERMOSYPHON REBOILER IS",
                    "INVALID; THERMOSYPHON REBOILER HAS NOT BEEN SPECIFIED."});
    return;
  }
  const Int nstg = in.intv(intv::NSTG);
  for (Int k = 1; k <= count_of(in, 587); ++k)
    if (ilist(in, 562, k) == nstg) {
      say(1, 8150, {"\"COOLANT\" SPECIFICATION CANNOT BE GIVEN FOR THERMOSYPHON REBOILER."});
      break;
    }
  auto invalid = [] {
    say(2, 8170, {"INVALID THERMOSYPHON REBOILER SPECIFICATIONS; ALLOWABLE SPECIFICATIONS",
                  "ARE: (TEMP), (DELT), (VFRAC), (BASIS-RFLOW), (BASIS-RFLOW,TEMP)",
                  "(BASIS-RFLOW,DELT) AND (BASIS-RFLOW,VFRAC)."});
  };
  if (p3 && g > 1) {
    say(2, 8160, {"ONLY ONE OF TEMP, DELT, VFRAC AND BASIS-FLOW MAY BE",
                  "SPECIFIED IN \"THERMOSYPHON\" IF \"ALGORITHM=3-PHASE\"."});
  } else if (g > 2) {
    invalid();
  } else if (flows == 2 || (flows == 0 && others == 2)) {
    invalid();
  } else if (flows == 1 && others == 1) {
    if (!given(in.realv(59))) {
      say(2, 8180, {"INCOMPATIBLE \"COL-SPECS\" AND \"THERMOSYPHON\" SPECIFICATIONS;",
                    "\"QN\" MUST BE SPECIFIED IN \"COL-SPECS\" IF \"BASIS-RFLOW\"",
                    "AND ONE OF \"TEMP\", \"DELT\" AND \"VFRAC\" IS SPECIFIED IN", "\"THERMOSYPHON\"."});
    } else {
      for (Int v = 1; v <= count_of(in, 2236); ++v) {
        if (ilist(in, 2217, v) != 1 || ilist(in, 2207, v) != 13) continue;
        say(2, 8190, {"MANIPULATION OF \"QN\" IN \"VARY-NO=" + n12(ilist(in, 2206, v)) + "\" IS NOT ALLOWED.",
                      "WHEN 2 OF (BASIS-RFLOW), (TEMP), (DELT) AND (VFRAC) ARE SPECIFIED",
                      "IN \"THERMOSYPHON\", VALUE ENTERED FOR \"QN\" IN \"COL-SPECS\"",
                      "IS TREATED AS AN INITIAL GUESS AND CAN NOT BE VARIED."});
        break;
      }
    }
  }
  bool sentences = false;
  for (int w : {258, 255, 830, 827, 837, 834}) sentences = sentences || count_of(in, w) > 0;
  if (in.intv(23) == 0 && sentences)
    say(3, 8195, {"\"VAPORIZATION\" EFFICIENCY IS IGNORED IN \"THERMOSYPHON REBOILER\"", "CALCULATIONS."});
}

// Step 3: algorithm and design-specification method.
void methods(const Input& in, Int rx) {
  const Int ialg = in.intv(intv::IALG), idsm = in.intv(intv::IDSM), iilm = in.intv(intv::IILM);
  if (ialg == intv::SUM_RATES) {
    if (rx != 0)
      say(2, 8200, {"REACTION CALCULATIONS ARE NOT ALLOWED WHEN \"ALGORITHM=SUM-RATES\"", "IS USED."});
    if (idsm == 1) say(1, 8220, {"\"DSMETH=NESTED\" IS NOT ALLOWED WHEN \"ALGORITHM=SUM-RATES IS USED."});
  } else if (ialg >= 1 && ialg <= 3 && iilm != 3 && idsm == 2) {
    say(1, 8210, {"\"DSMETH=SIMULT\" IS ALLOWED ONLY WHEN \"ALGORITHM=NEWTON\" OR \"ILMETH=NEWTON\"",
                  "OR \"ALGORITHM=SUM-RATES\" IS USED."});
  }
}

// Steps 4 and 5: the three BASIS-KLL forms (set-number list, REALV values, number of sets).
struct KllForm {
  int sets, values, count;
};
constexpr KllForm kForms[] = {{774, 776, 780}, {781, 783, 787}, {788, 790, 794}};

void liquid_liquid(const Input& in, bool p3) {
  Int forms = 0;
  for (const auto& f : kForms)
    if (count_of(in, f.count) > 0) ++forms;
  if (!p3) {
    // The KLL-STAGES ranges are counted at 866 on every column; 800 is the position of the user
    // liquid-liquid K routine's real parameters, which the three-phase model reads.
    if (count_of(in, 866) > 0)
      say(3, 8230, {"\"KLL-STAGES\" SPECIFICATION NOT VALID FOR 2-PHASE CALCULATION.", "SPECIFICATION IGNORED."});
    if (forms > 0)
      say(3, 8240, {"\"BASIS-KLL\" SPECIFICATION NOT VALID FOR 2-PHASE CALCULATION.", "SPECIFICATION IGNORED."});
    return;
  }
  if (forms > 1) say(2, 8250, {"MULTIPLE \"BASIS-KLL\" SPECIFICATION IS NOT ALLOWED."});
  if (forms > 0 && in.intv(866) == 0) say(3, 8252, {"\"BASIS-KLL\" ENTERED BUT NO \"KLL-STAGE\" SPECIFIED."});
  const Int nc = DMS_NCOMP.i(dmsw::NCOMP);
  for (const auto& f : kForms) {
    for (Int k = 1; k <= count_of(in, f.count); ++k) {
      Int n = 0;
      for (Int i = 1; i <= nc; ++i)
        if (given(in.realv(in.intv(f.values) + (k - 1) * nc + i - 1))) ++n;
      if (n < 2)
        say(1, 8254, {"\"BASIS-KLL\" FOR MORE THAN ONE COMPONENT MUST BE ENTERED FOR",
                      "SET NO. " + fmt::I(ilist(in, f.sets, k), 4) + "."});
    }
  }
}

}  // namespace

void check_chemistry_methods(const Input& in, const Int* propopt, Int thermosyphon_section) {
  const bool p3 = three_phase(in.intv(intv::IALG));
  chemistry(in, propopt);
  thermosyphon(in, thermosyphon_section, p3);
  methods(in, reaction_count(in, propopt));
  liquid_liquid(in, p3);
}

}  // namespace kdx::zudl03
