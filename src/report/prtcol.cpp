// PRTCOL: the echo of the coolants of the stage coolers: stage, component, option set, phase,
// pressure and inlet temperature, then heat capacity, heat-transfer coefficient times area and
// flow, in report units.
//   In: the coolant count and the coolant lists (stage, component, option set, phase; pressure,
//   temperature, the three heat capacities and the calculation's, UA, the three flows), the
//   stages' property-option records (six words a stage). Out: report lines. Status: none.
//   Kept state: none.
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/store.h"
#include "src/report/echo.h"
#include "src/report/pass.h"
#include "src/report/report.h"
#include "src/shared/chkslt.h"
#include "src/shared/input_lists.h"

namespace kdx {

namespace {

using report::convert_into;

std::string option_set_name(Int ptr, Int imiss) {
  if (dms::is_marker(ptr, imiss)) return "MISSING ";
  const Int loc = DMS_LOCATI(&ptr);
  if (loc < 1) return std::string(8, ' ');
  return unpack4(plex(loc)) + unpack4(plex(loc + 1));
}

std::string label12(const Word* label) { return fmt::A(unpack_words(label, 2), 12); }

}  // namespace

void PRTCOL(Word* /*unused*/, Int& n, Int* stages, Int* comps, Int* opts, Int* optsets, Real* pres, Real* temp,
            Int* phase, Real* cpmole, Real* cpmass, Real* cpvol, Real* cpcalc, Real* ua, Real* fmole, Real* fmass,
            Real* fvol) {
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS), ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  report::section(2 * n + 10);
  report::put({"", "   ****   COOLANT SPECIFICATIONS   ****", "",
               fmt::X(2) + "STAGE" + fmt::X(2) + "COMP ID " + fmt::X(2) + "OPTN SET" + fmt::X(2) + "PHASE " + fmt::X(5) +
                   "PRESSURE" + fmt::X(4) + "TEMPERATURE"});
  for (Int i = 0; i < n; ++i) {
    Int set = optsets ? optsets[i] : imiss;
    if (dms::is_marker(set, imiss) && opts && stages && stages[i] >= 1) set = opts[6 * (stages[i] - 1)];
    const std::string name = option_set_name(set, imiss);
    const std::string ph = phase && phase[i] == 1 ? "VAPOR " : "LIQUID";
    Word l1[2]{}, l2[2]{}, t1[5]{}, t2[5]{};
    const Real p = convert_into(20, pres ? pres[i] : rmiss, l1, t1);
    const Real t = convert_into(22, temp ? temp[i] : rmiss, l2, t2);
    if (i == 0) report::put(fmt::X(40) + fmt::X(2) + label12(l1) + fmt::X(2) + label12(l2));
    std::string comp;
    if (!comps || dms::is_marker(comps[i], imiss))
      comp = unpack4(DMS_GLOBAL(9)) + unpack4(DMS_GLOBAL(10));
    else
      comp = comps[i] >= 1 && comps[i] <= ncomp ? salt_name(comps[i]) : std::string(8, ' ');
    report::put(" " + fmt::I(stages ? stages[i] : 0, 4) + fmt::X(2) + fmt::X(2) + fmt::A(comp, 8) + fmt::X(2) +
                fmt::A(name, 8) + fmt::X(2) + ph + fmt::X(2) + report::field(t1, p, 12) + fmt::X(2) +
                report::field(t2, t, 12));
  }
  report::put({"", fmt::X(2) + "STAGE" + fmt::X(1) + "AV. HEAT CAP." + fmt::X(2) + "HT COEF*AREA" + fmt::X(8) + "FLOW RATE"});
  for (Int i = 0; i < n; ++i) {
    Word l1[2]{}, l2[2]{}, l3[2]{}, t1[5]{}, t2[5]{}, t3[5]{};
    auto given_at = [&](const Real* v) { return v && input::given(v[i]); };
    Real cp = 0;
    if (given_at(cpmole))
      cp = convert_into(15, cpmole[i], l1, t1);
    else if (given_at(cpmass))
      cp = convert_into(49, cpmass[i], l1, t1);
    else if (given_at(cpvol))
      cp = convert_into(79, cpvol[i], l1, t1);
    else
      cp = convert_into(15, cpcalc ? cpcalc[i] : rmiss, l1, t1);
    const Real u = convert_into(50, ua ? ua[i] : rmiss, l2, t2);
    Real f = rmiss;
    if (given_at(fmole))
      f = convert_into(11, fmole[i], l3, t3);
    else if (given_at(fmass))
      f = convert_into(10, fmass[i], l3, t3);
    else if (given_at(fvol))
      f = convert_into(12, fvol[i], l3, t3);
    else
      f = convert_into(0, rmiss, l3, t3);  // the input check reports a coolant without a flow
    if (i == 0) report::put(fmt::X(8) + fmt::X(2) + label12(l1) + fmt::X(2) + label12(l2));
    report::put(" " + fmt::I(stages ? stages[i] : 0, 4) + fmt::X(2) + fmt::X(2) + report::field(t1, cp, 12) +
                fmt::X(2) + report::field(t2, u, 12) + fmt::X(2) + report::field(t3, f, 12) + fmt::X(2) + label12(l3));
  }
}

}  // namespace kdx

namespace kdx::report {

// The driver's call: the coolant lists located through their INTV position words.
void coolant_echo(Pass& p) {
  Int n = input::given(p.iv(587)) ? p.iv(587) : 0;
  if (n <= 0) return;
  auto ints = [&](Int w) -> Int* {
    const Int pos = p.iv(w);
    return input::given(pos) && pos >= 1 && pos + n - 1 <= p.lintv ? &p.intv[pos - 1] : nullptr;
  };
  auto reals = [&](Int w) -> Real* {
    const Int pos = p.iv(w);
    return input::given(pos) && pos >= 1 && pos + n - 1 <= p.lrealv ? &p.realv[pos - 1] : nullptr;
  };
  Word unused{};
  PRTCOL(&unused, n, ints(562), ints(563), p.opt, ints(564), reals(570), reals(571), ints(572), reals(573),
         reals(582), reals(583), reals(584), reals(574), reals(575), reals(576), reals(577));
}

}  // namespace kdx::report
