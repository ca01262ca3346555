// The run's timing: each pass's wall time and the iteration counts the calculation left in the
// engine's calculation record (UU_KDXRC1: word 14 the outside loop's count, word 13 the Newton
// iterations of the Newton and rate-based solves) and the totals the drivers sum over the whole
// pass (UU_KDXITS: the inside-loop iterations and the design-specification steps).
//
// In:     the block after its calculation pass; the pass clocks.
// Out:    the `timing` member of --json and the summary's line.
// Status: none.
// Kept:   none.
#include "engine/host/timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/intv_words.h"
#include "engine/uu/uu.h"

namespace kdx::host {

namespace {

Int timing_intv(const Block& b, Int k) { return k >= 1 && k <= Int(b.intv.size()) ? b.intv[size_t(k - 1)] : 0; }

std::string timing_seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", std::isfinite(s) ? s : 0.0);
  return buf;
}

}  // namespace

void clear_iterations() { UU_KDXITS.clear(); }

void count_iterations(const Block& b, RunTiming& t) {
  // The Newton solves and the rate-based one (the film model's Newton iterations) count their
  // own iterations in the inside-loop word; the inside-out methods' inside count there is only
  // that of their last outside iteration.
  const bool newton = timing_intv(b, intv::IALG) >= intv::NEWTON || timing_intv(b, intv::ICMODE) >= 2;
  t.outer = std::max<Int>(UU_KDXRC1.i(uurc1::OUTER), 0);
  t.newton = newton ? std::max<Int>(UU_KDXRC1.i(uurc1::INNER), 0) : 0;
  t.inner = std::max<Int>(UU_KDXITS.i(uuits::INNER), 0);
  t.design = std::max<Int>(UU_KDXITS.i(uuits::DESIGN), 0);
}

std::string with_timing(const std::string& document, const RunTiming& t) {
  const size_t end = document.find_last_of('}');
  if (end == std::string::npos) return document;
  const std::string member = ",\"timing\":{\"calculation_s\":" + timing_seconds(t.calculation_s) +
                             ",\"report_s\":" + timing_seconds(t.report_s) + ",\"outer\":" + std::to_string(t.outer) +
                             ",\"newton\":" + std::to_string(t.newton) + ",\"inner\":" + std::to_string(t.inner) +
                             ",\"design\":" + std::to_string(t.design) + "}";
  return document.substr(0, end) + member + document.substr(end);
}

std::string timing_line(const RunTiming& t) {
  return "calculation " + timing_seconds(t.calculation_s) + " s, report " + timing_seconds(t.report_s) + " s";
}

}  // namespace kdx::host
