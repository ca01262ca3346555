// heaters_and_profiles: the HEATERS, input PROFILES (P-SPEC, PDROP, TEMP-EST, composition
// estimates) and input efficiency sections of the block report's input echo.
//   In: the input lists of INTV/REALV (counts 1001, 70, 1220, 47, 131, 135, 139, 143, 255, 258,
//   1225, 827, 830, 1236, 834, 837, 1241), the efficiency type INTV word 23.
//   Out: report lines (the stage-by-component tables through DU_PPRNT1). Status: none.
//   Kept state: none.
#include <algorithm>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/du/pprnt1.h"
#include "src/report/pass.h"
#include "src/report/report.h"
#include "src/shared/input_lists.h"

namespace kdx::report {

namespace {

struct List {
  Int count, stage1, stage2, values;
};

Int count(const Pass& p, Int word) {
  const Int n = p.iv(word);
  return input::given(n) && n > 0 ? n : 0;
}
// Entry k of a stage list, printed at the last stage when it lies below the column.
Int stage(const Pass& p, Int word, Int k) {
  const Int s = p.list(word, k);
  return input::given(s) ? std::min(s, p.nstg) : p.nstg;
}
Real value(const Pass& p, Int word, Int k) {
  const Int pos = p.iv(word);
  if (pos < 1 || pos + k - 1 > p.lrealv) return p.rmiss;
  return p.rv(pos + k - 1);
}

// A table of one stage and one converted value an entry; the first entry's line opens with
// `first` and names the quantity, the others are continuation lines.
void stage_values(const Pass& p, const List& l, const char* first, const char* what, Int code, bool scaled,
                  bool blank) {
  const Int n = count(p, l.count);
  for (Int k = 1; k <= n; ++k) {
    Real v = value(p, l.values, k);
    if (scaled && input::given(v)) v *= scale();
    const Value c = convert(code, v);
    if (k == 1) {
      if (blank) put("");
      put("   " + std::string(first) + fmt::I(stage(p, l.stage1, k), 3) + what + fmt::A(c.label, 8) + fmt::X(7) +
          c.text);
    } else {
      put(fmt::X(26) + fmt::I(stage(p, l.stage1, k), 3) + fmt::X(23) + c.text);
    }
  }
}

void pdrop(const Pass& p) {
  const List l{1220, 1217, 1218, 1219};
  const Int n = count(p, l.count);
  if (n == 0) return;
  section(n + 1);
  for (Int k = 1; k <= n; ++k) {
    const Value c = convert(75, value(p, l.values, k));
    const std::string stages = fmt::I(stage(p, l.stage1, k), 3) + fmt::I(stage(p, l.stage2, k), 3);
    if (k == 1) {
      put("");
      put("    PDROP         SEGMENT " + stages + " PDROP, " + fmt::A(c.label, 8) + fmt::X(4) + c.text);
    } else {
      put(fmt::X(26) + stages + fmt::X(20) + c.text);
    }
  }
}

void heater_components(Pass& p, Int count_word, Int stage_word, Int value_word, Int kind) {
  Int n = count(p, count_word);
  if (n == 0) return;
  const Int pos = p.iv(value_word);
  if (pos < 1 || pos + n * p.ncomp - 1 > p.lrealv) return;
  Int ncl = p.ncl;
  const Int at = p.iv(stage_word);
  if (at < 1 || at + n - 1 > p.lintv) return;
  DU_PPRNT1(&ncl, &p.ncomp, &n, p.intv + (at - 1), p.realv + (pos - 1), p.idxcl_arg, &kind, p.intv);
}

constexpr const char* kTitles[3][3] = {
    {"**** TRAY VAPORIZATION EFFICIENCY ****", "**** TRAY MURPHREE EFFICIENCY ****",
     "**** TRAY THERMAL-MURPHREE EFFICIENCY ****"},
    {"**** TRAY VAPORIZATION EFFICIENCY, EFF1 ****", "**** TRAY MURPHREE EFFICIENCY, EFF1 ****",
     "**** TRAY THERMAL-MURPHREE EFFICIENCY, EFF1 ****"},
    {"**** TRAY VAPORIZATION EFFICIENCY, EFF2 ****", "**** TRAY MURPHREE EFFICIENCY, EFF2 ****",
     "**** TRAY THERMAL-MURPHREE EFFICIENCY, EFF2 ****"},
};

// Stage efficiencies (by stage, or by segment when the list has a second stage list).
void efficiencies(const Pass& p, const List& l, int set) {
  const Int n = count(p, l.count);
  if (n == 0) return;
  const bool segment = l.stage2 != 0;
  section(n + (segment ? 1 : 4));
  const Int type = p.iv(23);
  for (Int k = 1; k <= n; ++k) {
    std::string stages = fmt::I(stage(p, l.stage1, k), 3);
    if (segment) stages += fmt::I(stage(p, l.stage2, k), 3);
    const std::string eff = fmt::F(value(p, l.values, k), 12, 5);
    if (k > 1) {
      put(fmt::X(26) + stages + fmt::X(segment ? 28 : 31) + eff);
    } else if (type >= 0 && type <= 2) {
      put({"", "   " + std::string(kTitles[set][type]), ""});
      put("   " + std::string(segment ? "               SEGMENT " : "                 STAGE ") + stages +
          "  EFFICIENCY" + fmt::X(segment ? 16 : 19) + eff);
    }
  }
}

}  // namespace

void heaters_and_profiles(Pass& p) {
  if (const Int n = count(p, 1001); n > 0) {
    section(n + 3);
    put({"", "   ****    HEATERS    ****", ""});
    stage_values(p, {1001, 988, 0, 989}, " STAGE HEATERS   STAGE ", "  RATE, ", 13, true, false);
  }
  coolant_echo(p);
  if (const Int n = count(p, 70); n > 0) {
    section(n + 3);
    put(std::vector<std::string>{"", "   ****    PROFILES   ****"});
    stage_values(p, {70, 68, 0, 69}, " P-SPEC          STAGE ", "  PRES, ", 20, false, true);
  }
  pdrop(p);
  if (const Int n = count(p, 47); n > 0) {
    section(n + 1);
    stage_values(p, {47, 45, 0, 46}, " TEMP-EST        STAGE ", "  TEMP, ", 22, false, true);
  }
  heater_components(p, 131, 128, 130, 1);
  if (p.three_phase) {
    heater_components(p, 135, 132, 134, 3);
    heater_components(p, 139, 136, 138, 4);
  }
  heater_components(p, 143, 140, 142, 2);
  const Int type = p.iv(23);
  heater_components(p, 255, 252, 254, type == 1 ? 7 : 5);
  efficiencies(p, {258, 256, 0, 257}, 0);
  efficiencies(p, {1225, 1222, 1223, 1224}, 0);
  if (!p.three_phase) return;
  heater_components(p, 827, 824, 826, type == 1 ? 9 : 8);
  efficiencies(p, {830, 828, 0, 829}, 1);
  efficiencies(p, {1236, 1233, 1234, 1235}, 1);
  heater_components(p, 834, 831, 833, type == 1 ? 11 : 10);
  efficiencies(p, {837, 835, 0, 836}, 2);
  efficiencies(p, {1241, 1238, 1239, 1240}, 2);
}

}  // namespace kdx::report
