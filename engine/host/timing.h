// How long a run's passes took and how many iterations its loops made, for `koldrax run`'s
// summary and the `timing` object of --json (docs/results.md).
#pragma once
#include <chrono>
#include <string>

#include "core/types.h"
#include "engine/host/block.h"

namespace kdx::host {

struct RunTiming {
  double calculation_s = 0, report_s = 0;  // wall time of each pass alone
  Int outer = 0, newton = 0;               // the loops' iteration counts the calculation left
  Int inner = 0, design = 0;               // the pass's inside-loop iterations and design steps
};

// A pass's wall clock.
class PassClock {
 public:
  PassClock() : start_(std::chrono::steady_clock::now()) {}
  double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Clears the pass's iteration totals before a calculation.
void clear_iterations();
// The iteration counts of the calculation just made (read before the report pass runs).
void count_iterations(const Block& b, RunTiming& t);
// The `timing` member, added at the end of a results document.
std::string with_timing(const std::string& document, const RunTiming& t);
// The summary's line: "calculation 0.123 s, report 0.004 s".
std::string timing_line(const RunTiming& t);

}  // namespace kdx::host
