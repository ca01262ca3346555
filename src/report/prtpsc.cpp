// PRTPSC: the echo of the property sections: stage range (or the equipment a section belongs
// to), option set, Henry-component set, chemistry and its true or apparent basis, free-water
// option set, water solubility code and phase-equilibrium flag of each section.
//   In: the section count and its nine lists (first and last stage, option-set, Henry-set,
//   chemistry and free-water option-set pointer words, true/apparent flag, solubility code,
//   phase-equilibrium flag). Out: report lines. Status: none. Kept state: none.
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/store.h"
#include "src/report/pass.h"
#include "src/report/report.h"
#include "src/shared/input_lists.h"

namespace kdx {

namespace {

std::string prtpsc_words(Int at) { return unpack4(plex(at)) + unpack4(plex(at + 1)); }

bool pointer(Int p, Int imiss) { return dms::position_given(p, imiss); }

// The name of a named block: the two words at its offset.
std::string prtpsc_named(Int p, Int imiss) {
  if (!pointer(p, imiss)) return std::string(8, ' ');
  const Int loc = DMS_LOCATI(&p);
  return loc >= 1 ? prtpsc_words(loc) : std::string(8, ' ');
}

// The Henry-component set whose pointer word is h, from the simulation's list of sets (the last
// entry that matches).
std::string henry_set(Int h, Int imiss) {
  if (!pointer(h, imiss)) return std::string(8, ' ');
  Int global = dms::kGlobalPointer;
  const Int i1 = DMS_LOCATI(&global);
  if (i1 < 1) return std::string(8, ' ');
  Int list = plex(i1 + 37).i;
  const Int i2 = list != 0 ? DMS_LOCATI(&list) : 0;
  if (i2 < 1) return std::string(8, ' ');
  Int at = 0;
  for (Int e = 0; e < plex(i2).i; ++e)
    if (plex(i2 + 3 * e + 3).i == h) at = i2 + 3 * e;
  return at > 0 ? prtpsc_words(at + 1) : std::string(8, ' ');
}

std::string stage_code(Int code) {
  switch (code) {
    case 0: return "MISSING ";
    case -1: return "DECANTER";
    case -2: return "REBOILER";
    default: return std::string(8, ' ');  // no other equipment takes a section of its own
  }
}

std::string flag_text(Int f) {
  switch (f) {
    case 1: return "VLL";
    case 2: return "VL1";
    case 3: return "LL ";
    default: return "   ";
  }
}

}  // namespace

void PRTPSC(Int& n, Int* first, Int* last, Int* optset, Int* henry, Int* chem, Int* trueapp, Int* fwset, Int* solu,
            Int* eqflag) {
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  report::section(n + 5);
  report::put({"", fmt::X(15) + "****   PROP-SECTION SPECIFICATIONS   ****", "",
               fmt::X(15) + "OPTION" + fmt::X(4) + "HENRY" + fmt::X(5) + "CHEMISTRY" + fmt::X(1) + "TRUE/" + fmt::X(5) +
                   "FREE" + fmt::X(6) + "SOLU-" + fmt::X(1) + "PHASE-EQM",
               fmt::X(1) + "STG1" + fmt::X(1) + "STG2" + fmt::X(6) + "SET" + fmt::X(7) + "COMP-ID" + fmt::X(3) + "ID" +
                   fmt::X(8) + "APPARENT" + fmt::X(2) + "WATER" + fmt::X(5) + "WATER" + fmt::X(3) + "FLAG"});
  for (Int i = 0; i < n; ++i) {
    const std::string opt = prtpsc_named(optset[i], imiss), hen = henry_set(henry[i], imiss);
    std::string chid(8, ' '), ta(8, ' ');
    if (pointer(chem[i], imiss)) {
      Int c = chem[i];
      const Int loc = DMS_LOCATI(&c);
      if (loc >= 1) {
        chid = prtpsc_words(loc + 3);
        if (dms::not_marker(trueapp[i], imiss)) ta = trueapp[i] == 1 ? "TRUE    " : "APPARENT";
      }
    }
    const std::string fw = prtpsc_named(fwset[i], imiss);
    const Int code = dms::is_marker(solu[i], imiss) ? 3 : solu[i];
    const std::string texts = fmt::A(opt, 8) + fmt::X(2) + fmt::A(hen, 8) + fmt::X(2) + fmt::A(chid, 8) + fmt::X(2) +
                              fmt::A(ta, 8) + fmt::X(2) + fmt::A(fw, 8) + fmt::X(2) + fmt::I(code, 4) + fmt::X(4) +
                              flag_text(eqflag[i]);
    const Int l = last[i];
    if (dms::position_given(l, imiss))
      report::put(fmt::X(1) + fmt::I(first[i], 3) + fmt::X(2) + fmt::I(l, 3) + fmt::X(7) + texts);
    else if (dms::is_marker(l, imiss))
      report::put(fmt::X(1) + fmt::I(first[i], 3) + fmt::X(2) + fmt::I(first[i], 3) + fmt::X(7) + texts);
    else
      report::put(fmt::X(1) + fmt::I(first[i], 3) + fmt::X(2) + stage_code(l) + fmt::X(2) + texts);
  }
}

}  // namespace kdx

namespace kdx::report {

// The driver's call: the nine lists located through their INTV position words; a list that is
// not there leaves the section out.
void property_sections(Pass& p) {
  Int n = input::given(p.iv(876)) ? p.iv(876) : 0;
  if (n <= 0) return;
  Int* lists[9]{};
  for (Int k = 0; k < 9; ++k) {
    const Int pos = p.iv(867 + k);
    if (!input::given(pos) || pos < 1 || pos + n - 1 > p.lintv) return;
    lists[k] = &p.intv[pos - 1];
  }
  PRTPSC(n, lists[0], lists[1], lists[2], lists[3], lists[4], lists[5], lists[6], lists[7], lists[8]);
}

}  // namespace kdx::report
