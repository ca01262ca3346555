// One column run through the host as a whole-column test makes it: translate the input table,
// prepare the feeds, run the input check, calculate, and read the stage profiles back by the INTV
// word that holds each profile's REALV position.
#pragma once
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "core/intv_words.h"
#include "core/realv_words.h"
#include "engine/host/block.h"
#include "engine/host/eo.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/dms/dms.h"
#include "engine/rt/rt.h"
#include "tests/support/messages.h"

namespace kdx::test {

struct HostRun {
  host::Block b;
  Int status = 0;  // -1 the table did not translate, -2 the input check refused it, else the block status
  std::string messages;

  Int I(int w) const { return b.intv[size_t(w - 1)]; }
  Int nstg() const { return I(intv::NSTG); }
  // Entry j of the stage profile whose position word is w.
  Real stage(int w, Int j) const { return b.realv[size_t(I(w) + j - 2)]; }
  // Component i of stage j in the composition profile whose position word is w.
  Real comp(int w, Int i, Int j) const { return b.realv[size_t(I(w) + (j - 1) * b.ncomp + i - 2)]; }
};

// Runs the column of `table`; a positive `tol` replaces the outside-loop tolerance after the input
// check, as a test that wants a tightly converged column does. `before`, when given, runs on the
// checked block just before the calculation (a test that sets up an engine service's answer).
inline void run_column(const toml::table& table, HostRun& r, Real tol = 0.0,
                       const std::function<void(const HostRun&)>& before = {}) {
  host::start_engine("", "", false);
  host::Translation t;
  host::InputError err;
  if (!host::translate(table, r.b, t, err) || !host::prepare_feeds(r.b, t, err)) {
    r.status = -1, r.messages = err.key + ": " + err.problem;
    return;
  }
  if (host::check(r.b) != 0) {
    r.status = -2, r.messages = message_text();
    return;
  }
  // One tolerance asked of the column binds both loops: the Newton solve stopped at the looser
  // default would leave the end-of-run audit, tight for that tolerance, rightly failing it.
  if (tol > 0.0) r.b.realv[size_t(realv::OLTOL - 1)] = r.b.realv[size_t(realv::NEWTOL - 1)] = tol;
  if (before) before(r);
  host::calculate(r.b);
  r.status = r.b.blkctl[4];
  r.messages = message_text();
}

// One more calculation pass of the block `run_column` converged, now in the engine's
// equation-oriented mode with the given requests: the block answers them without solving.
inline void eo_call(HostRun& r, const host::EoRequests& q) {
  host::set_eo_requests(r.b, q);
  host::calculate(r.b);
  r.status = r.b.blkctl[4];
  r.messages = message_text();
}

// The report of a run, line by line, written now from the block's results.
inline std::vector<std::string> report_lines(HostRun& r) {
  const size_t from = rt::buffer(dms::kReportUnit).size();
  host::report(r.b);
  const auto& all = rt::buffer(dms::kReportUnit);
  return {all.begin() + static_cast<long>(from), all.end()};
}

// One of the report's "MAXIMUM FINAL RELATIVE ERRORS" ("DEW POINT", "BUBBLE POINT", "COMPONENT
// MASS BALANCE", "ENERGY BALANCE": the line that opens with it); NaN when the report does not list
// it.
inline Real report_final_error(const std::vector<std::string>& lines, const std::string& what) {
  for (const std::string& l : lines)
    if (const size_t p = l.find(what);
        p != std::string::npos && l.find_first_not_of(' ') == p && l.find("ERRORS") == std::string::npos)
      return std::stod(l.substr(p + what.size()));
  return std::numeric_limits<Real>::quiet_NaN();
}

}  // namespace kdx::test
