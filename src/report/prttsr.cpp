// PRTTSR: the THERMOSYPHON REBOILER results of the block report: the reboiler outlet's state,
// flows and duty, the sump recirculation, the three-phase split and the outlet compositions.
// RDRHDR: one composition vector as blocks of component columns under a framed title.
//   In: REALV words 96-111, 213, 214; the composition vectors at INTV words 391-394; the column
//   component list; the bottom configuration code (UU_KDXC17 word 11); the report-width flag.
//   Out: report lines; unit labels in the caller's label area (words 1-2 pressure, 5-6
//   temperature, 9-10 mole flow, 13-14 duty, 15-16 mass flow). Status: none. Kept state: none.
#include <string>

#include "core/realv_words.h"
#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/uu/words.h"
#include "src/shared/store.h"
#include "engine/props/pputl.h"
#include "engine/uu/uu.h"
#include "engine/report/report.h"
#include "src/report/pass.h"
#include "src/report/report.h"

namespace kdx {

namespace {

using report::put;

// One conversion, its unit label left in two words of the label area.
Real conv(Int code, Real si, Word* label) {
  const Int format = 10, sixth = 0;
  Real out = 0;
  Word text[5]{};
  ZREP_RCONV1(&code, &si, &out, label, &format, &sixth, text);
  return out;
}
std::string unit(const Word* label) { return fmt::A(unpack_words(label, 2), 8); }
// Unit labels at the given columns (1-based, left to right).
std::string units_at(std::initializer_list<std::pair<int, std::string>> at) {
  std::string l;
  for (const auto& [col, u] : at) {
    if (static_cast<int>(l.size()) < col - 1) l += fmt::X(col - 1 - static_cast<int>(l.size()));
    l += u;
  }
  return l;
}

}  // namespace

void RDRHDR(Int& n, Real* values, Word* title, Int* idx, Word& width) {
  const Int per = width.i == 1 ? 10 : 6;
  const std::string t = unpack_words(title, 4);
  for (Int first = 0; first < n; first += per) {
    const Int m = std::min(per, n - first);
    report::section(4);
    put("");
    put(fmt::X(width.i == 1 ? 50 : 25) + "****" + fmt::X(3) + fmt::A(t, 16) + fmt::X(3) + "****");
    std::string ids = fmt::X(6), vals = fmt::X(5);
    for (Int i = first; i < first + m; ++i) {
      ids += fmt::X(4) + fmt::A(component_id(idx[i]), 8);
      vals += fmt::X(2) + fmt::G(values[i], 10, 5);
    }
    put(ids);
    put(vals);
  }
}

void PRTTSR(Int& ncl, Int& /*lintv*/, Int* intv, Int& /*lrealv*/, Real* realv, Int* idx, Word* labels, Word& width,
            Real* /*scratch*/, Int& ialg) {
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  auto rv = [&](Int w) { return realv[w - 1]; };
  bool any = false;
  for (Int w = 96; w <= 103; ++w) any = any || dms::below_marker(rv(w), rmiss);
  if (!any) return;
  const Real scale = report::scale();
  const bool three = ialg == 3 || ialg == 5 || ialg == 7;
  auto comp = [&](Int word) { return intv[word - 1] >= 1 ? realv + (intv[word - 1] - 1) : nullptr; };
  Real* x = comp(391);
  Real* y = comp(394);
  const Real p = conv(20, rv(realv::TS_P), labels);
  const Real t = conv(22, rv(realv::TS_T), labels + 4);
  const Real q = conv(13, rv(realv::TS_DUTY) * scale, labels + 12);
  const Real f = conv(11, rv(realv::TS_FLOW) * scale, labels + 8);
  const Real vf = rv(realv::TS_VF);
  Real mw_l = 0, mw_v = 0;
  if (x) mw_l = PPUTL_AVEMW(&ncl, idx, x);
  if (y) mw_v = PPUTL_AVEMW(&ncl, idx, y);
  const Real mass = conv(10, (mw_l * (1.0 - vf) + vf * mw_v) * rv(realv::TS_FLOW) * scale, labels + 14);
  // A column without a sump recirculation prints none; the stored words are left as they are.
  const bool sump = UU_KDXC17.i(kdxc17::BOTTOM) >= 2 && dms::below_marker(rv(realv::SUMP_FLOW), rmiss);
  Real sm = 0, sw = 0;
  if (sump) {
    sm = conv(11, rv(realv::SUMP_FLOW) * scale, labels + 8);
    sw = conv(10, rv(realv::SUMP_MASS) * scale, labels + 14);
  }
  report::section(sump ? 9 : 8);
  put({"", "", "", "   **** THERMOSYPHON REBOILER **** ", ""});
  put(" TEMPERATURE" + fmt::X(3) + "PRESSURE" + fmt::X(5) + "FLOW RATE" + fmt::X(5) + "MASS FLOW" + fmt::X(5) + "VFRAC" +
      fmt::X(8) + "HEAT DUTY");
  put(units_at({{6, unit(labels + 4)}, {16, unit(labels)}, {29, unit(labels + 8)}, {43, unit(labels + 14)},
                {71, unit(labels + 12)}}));
  // A value the run never reached (it stopped before the reboiler was solved) is said missing,
  // not printed as the marker.
  const auto cell = [&](bool given, Real v) { return given ? fmt::G(v, 12, 5) : fmt::X(3) + "MISSING" + fmt::X(2); };
  const auto has = [&](Int w) { return dms::given(rv(w)); };
  put(" " + cell(has(realv::TS_T), t) + " " + cell(has(realv::TS_P), p) + " " + cell(has(realv::TS_FLOW), f) + " " +
      cell(has(realv::TS_FLOW) && has(realv::TS_VF), mass) + " " + cell(has(realv::TS_VF), vf) + " " +
      cell(has(realv::TS_DUTY), q));
  if (sump) {
    const bool cold_to_hot = rv(realv::SUMP_FLOW) > 0;
    const Real sign = cold_to_hot ? 1.0 : -1.0;
    put(" " + fmt::A(cold_to_hot ? "SUMP FLOW (COLD TO HOT)" : "SUMP FLOW (HOT TO COLD)", 23) + fmt::X(2) +
        fmt::G(sign * sm, 13, 5) + fmt::G(sign * sw, 13, 5));
  }
  if (three) {
    const Real fs = rv(realv::TS_FLOW) * scale, vap = vf * fs, l1 = rv(111) * (fs - vap), l2 = fs - vap - l1;
    const Real c1 = conv(11, l1, labels + 8), c2 = conv(11, l2, labels + 8), cv = conv(11, vap, labels + 8);
    report::section(4);
    put("");
    put(fmt::X(4) + "LIQUID1 FLOW" + fmt::X(3) + "LIQUID2 FLOW" + fmt::X(4) + "VAPOR FLOW");
    put(units_at({{7, unit(labels + 8)}, {22, unit(labels + 8)}, {37, unit(labels + 8)}}));
    put(fmt::X(5) + fmt::G(c1, 12, 5) + fmt::X(3) + fmt::G(c2, 12, 5) + fmt::X(3) + fmt::G(cv, 12, 5));
  }
  auto table = [&](const char* title, Real* v) {
    if (!v) return;
    Word w[4] = {pack4(std::string(title).substr(0, 4)), pack4(std::string(title).substr(4, 4)),
                 pack4(std::string(title).substr(8, 4)), pack4(std::string(title).substr(12, 4))};
    RDRHDR(ncl, v, w, idx, width);
  };
  table("LIQUID MOLE-FRAC", x);
  if (three) {
    table("LIQ1 MOLE-FRAC  ", comp(392));
    table("LIQ2 MOLE-FRAC  ", comp(393));
  }
  table("VAPOR MOLE-FRAC ", y);
}

}  // namespace kdx
