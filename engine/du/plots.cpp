// DU_TRPLOT, DU_RDPLOT: printer plots of the block report's stage profiles.
#include "engine/du/plots.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/kolwrt.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "engine/upp/upp.h"

namespace kdx::du {

namespace {

constexpr int kPlotSpan = 50;        // grid cells across the scale; the grid is one wider
constexpr int kPlotLegendsALine = 3;

// Letters repeat after 26 curves: curve 26, counted from 0, is drawn as A again, like curve 0.
char plot_letter(size_t c) { return static_cast<char>('A' + c % 26); }

// The header call takes the line count, so the whole plot must be built before its first line is
// written. An empty list still makes that call, with a count of 0.
void plot_write(const std::vector<std::string>& lines) {
  Int n = static_cast<Int>(lines.size());
  const Int zero = 0, three = 3;
  ZREP_RPTHDR(&n, &zero, &three, &DMS_RPTGLB.i(2));
  for (const auto& l : lines) rt::write(DMS_FLES.i(dmsw::REPORT_UNIT), l);
}

std::string plot_trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

std::vector<std::string> plot_lines(const std::string& title, const std::string& unit, Int nrow, const Int* stages,
                                    const std::vector<PlotCurve>& curves) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  Real lo = 0, hi = 0;
  bool any = false;
  for (const auto& c : curves)
    for (Int k = 0; k < nrow && k < static_cast<Int>(c.values.size()); ++k) {
      const Real v = c.values[static_cast<size_t>(k)];
      // A value at or above the missing marker is skipped. Written as a negated less-than, the
      // test catches NaN too; the finite check is still needed for minus infinity.
      if (!(v < miss) || !std::isfinite(v)) continue;
      // The first usable value seeds both bounds, so the initial zeros never stretch the scale.
      // All curves share this one scale.
      lo = any ? std::min(lo, v) : v, hi = any ? std::max(hi, v) : v, any = true;
    }
  std::vector<std::string> out;
  if (!any || nrow <= 0) return out;
  // A flat profile would make the division by hi - lo below fail, so the scale is widened around
  // it. With all values 300, half is 150, the scale runs from 150 to 450 and the points land in
  // the middle cell, 25. A profile of zeros gets -0.5 to 0.5.
  if (hi - lo <= 1e-12 * std::max(std::fabs(lo), std::fabs(hi))) {
    const Real half = lo != 0 ? 0.5 * std::fabs(lo) : 0.5;
    lo -= half, hi += half;
  }
  out.push_back("");
  out.push_back(std::string(16, ' ') + "**** " + title + " ****");
  std::string legend;
  for (size_t c = 0; c < curves.size(); ++c) {
    legend += fmt::A(std::string(1, plot_letter(c)) + " = " + curves[c].legend, 25);
    // The legend is flushed after every third curve and after the last, so four curves give lines
    // of three and one. The comma operator keeps the clear inside the if.
    if ((c + 1) % kPlotLegendsALine == 0 || c + 1 == curves.size()) out.push_back(plot_trim(" " + legend)), legend.clear();
  }
  if (!plot_trim(unit).empty()) out.push_back(" UNITS: " + plot_trim(unit));
  std::string axis(kPlotSpan + 1, '-');
  for (int i = 0; i <= kPlotSpan; i += 10) axis[static_cast<size_t>(i)] = '+';
  // The nine characters before the axis match the seven of the stage number plus two blanks in the
  // rows below, which keeps marks and points aligned.
  out.push_back("  STAGE  " + axis);
  for (Int k = 0; k < nrow; ++k) {
    std::string grid(kPlotSpan + 1, ' ');
    grid.front() = grid.back() = '|';
    for (size_t c = 0; c < curves.size(); ++c) {
      if (k >= static_cast<Int>(curves[c].values.size())) continue;
      const Real v = curves[c].values[static_cast<size_t>(k)];
      if (!(v < miss) || !std::isfinite(v)) continue;
      // Maps the scale linearly onto cells 0 to 50: with lo 100 and hi 200, a value of 130 goes to
      // cell 15. The clamp keeps the index inside the grid string.
      const int at = static_cast<int>(std::lround((v - lo) / (hi - lo) * kPlotSpan));
      char& cell = grid[static_cast<size_t>(std::clamp(at, 0, kPlotSpan))];
      // The border bars count as free cells, so a point at either end of the scale replaces its
      // bar. A cell already holding a letter or an asterisk becomes an asterisk.
      cell = cell == ' ' || cell == '|' ? plot_letter(c) : '*';
    }
    out.push_back(plot_trim(fmt::I(stages[k], 7) + "  " + grid));
  }
  out.push_back("         " + axis);
  // The three 11-wide numbers are centred under cells 0, 25 and 50 of the axis: columns 9, 34 and
  // 59 of the line, counted from 0.
  out.push_back(fmt::X(4) + fmt::G(lo, 11, 4) + fmt::X(14) + fmt::G(0.5 * (lo + hi), 11, 4) + fmt::X(14) +
                fmt::G(hi, 11, 4));
  return out;
}

}  // namespace kdx::du

extern "C" void DU_TRPLOT(const kdx::Int* nprint, const kdx::Int*, const kdx::Real* values, const kdx::Int* plot_of,
                          const kdx::Int* rowlen, const kdx::Int* intv, const kdx::Int* lintv, const kdx::Int* set,
                          const kdx::Int* curve_of, const kdx::Int*, const kdx::Int*, const kdx::Int*) {
  using kdx::Int;
  const Int n = *nprint, ncol = *rowlen - 1;
  if (n <= 0 || ncol <= 0) return;
  // The columns' properties: every property of every set the profile set names, in order.
  std::vector<kdx::upp::Entry> cols;
  const Int run = intv[236 - 1];
  // The run holds two words a profile set, a count and a 1-based position in intv. With run 100
  // and set 2 they are words 102 and 103, and the test makes sure that the second lies within
  // lintv.
  if (run >= 1 && run + 2 * *set - 1 <= *lintv) {
    const Int nsets = intv[run + 2 * *set - 3], at = intv[run + 2 * *set - 2];
    // Stops at the end of intv. Columns left without an entry here are still plotted, under a
    // numbered legend.
    for (Int k = 0; k < nsets && at >= 1 && at + k <= *lintv; ++k)
      for (const auto& e : kdx::upp::entries_of(intv[at + k - 1])) cols.push_back(e);
  }
  std::vector<Int> stages(static_cast<size_t>(n));
  for (Int r = 0; r < n; ++r) stages[static_cast<size_t>(r)] = static_cast<Int>(std::lround(values[r * *rowlen]));
  Int plots = 0;
  // The highest plot number sets the loop's range; a column whose number is 0 or less joins no
  // plot.
  for (Int j = 0; j < ncol; ++j) plots = std::max(plots, plot_of[j]);
  for (Int k = 1; k <= plots; ++k) {
    std::vector<std::pair<Int, Int>> members;  // (curve, column)
    for (Int j = 0; j < ncol; ++j)
      if (plot_of[j] == k) members.emplace_back(curve_of[j], j);
    // Sorting by curve number, then column, fixes which curve gets which letter, since plot_lines
    // assigns letters by position.
    std::sort(members.begin(), members.end());
    std::vector<kdx::du::PlotCurve> curves;
    std::string unit;
    for (const auto& [curve, j] : members) {
      kdx::du::PlotCurve c;
      if (j < static_cast<Int>(cols.size())) {
        const auto& e = cols[static_cast<size_t>(j)];
        c.legend = std::string(kdx::upp::property_name(e.property)) +
                   (e.phase == kdx::upp::VAPOUR ? " VAPOR" : e.phase == kdx::upp::LIQUID || e.phase == 6 ? " LIQUID" : " TOTAL");
        // One unit line serves the whole plot, taken from the first curve in sorted order whose
        // property has a nonzero quantity code.
        if (unit.empty() && kdx::upp::quantity_code(e.property) != 0)
          unit = kdx::report::label(kdx::upp::quantity_code(e.property));
      } else {
        c.legend = "COLUMN " + std::to_string(j + 1);
      }
      // The + 1 steps over the stage number that opens every row.
      for (Int r = 0; r < n; ++r) c.values.push_back(values[r * *rowlen + j + 1]);
      curves.push_back(std::move(c));
    }
    kdx::du::plot_write(kdx::du::plot_lines("PROPERTY PROFILE PLOT", unit, n, stages.data(), curves));
  }
}

extern "C" void DU_RDPLOT(const kdx::Int* nstg, const kdx::Int* ncl, const kdx::Int*, const kdx::Real* t,
                          const kdx::Real* p, const kdx::Real* l, const kdx::Real* l1, const kdx::Real* l2,
                          const kdx::Real* v, const kdx::Real* x, const kdx::Real* x1, const kdx::Real* x2,
                          const kdx::Real* y, const kdx::Real*, const kdx::Real*, const kdx::Real*, const kdx::Int*,
                          const kdx::Int*, const kdx::Int* idx, const kdx::Word* labels, const kdx::Int*,
                          const kdx::Int*, const kdx::Int*) {
  using kdx::Int;
  using kdx::Real;
  const Int n = *nstg, nc = *ncl;
  if (n <= 0) return;
  std::vector<Int> stages(static_cast<size_t>(n));
  for (Int s = 0; s < n; ++s) stages[static_cast<size_t>(s)] = s + 1;
  // Slots count from 1 and take four words, so slot 6 starts at word offset 20.
  auto slot = [&](int k) { return labels ? kdx::unpack_words(labels + 4 * (k - 1), 4) : std::string(); };
  // Copies one column of a stage-by-stage array: stride 1 for a plain profile, stride nc and
  // offset i for component i of a composition.
  auto curve = [&](const std::string& legend, const Real* a, Int stride, Int offset) {
    kdx::du::PlotCurve c{legend, {}};
    for (Int s = 0; s < n; ++s) c.values.push_back(a[s * stride + offset]);
    return c;
  };
  auto one = [&](const char* title, const char* legend, const Real* a, int label) {
    if (a) kdx::du::plot_write(kdx::du::plot_lines(title, slot(label), n, stages.data(), {curve(legend, a, 1, 0)}));
  };
  one("TEMPERATURE PROFILE PLOT", "TEMPERATURE", t, 1);
  one("PRESSURE PROFILE PLOT", "PRESSURE", p, 2);
  std::vector<kdx::du::PlotCurve> flows;
  if (l) flows.push_back(curve("LIQUID", l, 1, 0));
  if (v) flows.push_back(curve("VAPOR", v, 1, 0));
  if (l && l1 && l2) {
    kdx::du::PlotCurve c1{"LIQUID1", {}}, c2{"LIQUID2", {}};
    const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
    for (Int s = 0; s < n; ++s) {
      const Real both = l1[s] + l2[s];
      const bool known = l[s] < miss && l1[s] < miss && l2[s] < miss;
      // Splits the reported liquid by the stored shares: l 100 with l1 30 and l2 10 gives 75 and
      // 25. If the shares do not sum above zero, all of it goes to the first liquid. The second is
      // found by subtraction, so the two add up to l.
      const Real first = !known ? miss : both > 0.0 ? l[s] * l1[s] / both : l[s];
      c1.values.push_back(first), c2.values.push_back(known ? l[s] - first : miss);
    }
    flows.push_back(std::move(c1)), flows.push_back(std::move(c2));
  }
  if (!flows.empty()) kdx::du::plot_write(kdx::du::plot_lines("FLOW RATE PROFILE PLOT", slot(6), n, stages.data(), flows));
  auto fractions = [&](const char* title, const Real* z) {
    if (!z || nc <= 0) return;
    std::vector<kdx::du::PlotCurve> cs;
    // The array is already packed in idx order, so column i is read directly and idx[i] supplies
    // just the name.
    for (Int i = 0; i < nc; ++i) cs.push_back(curve(kdx::du::component_id(idx[i]), z, nc, i));
    kdx::du::plot_write(kdx::du::plot_lines(title, "", n, stages.data(), cs));
  };
  fractions("MOLE-X PROFILE PLOT", x);
  // The two liquids' plots need both arrays; with one of them null, neither is printed.
  if (x1 && x2) fractions("MOLE-X1 PROFILE PLOT", x1), fractions("MOLE-X2 PROFILE PLOT", x2);
  fractions("MOLE-Y PROFILE PLOT", y);
}
