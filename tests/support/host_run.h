// One column run through the host as a whole-column test makes it: translate the input table,
// prepare the feeds, run the input check, calculate, and read the stage profiles back by the INTV
// word that holds each profile's REALV position.
#pragma once
#include <string>

#include <toml++/toml.h>

#include "core/intv_words.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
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
// check, as a test that wants a tightly converged column does.
inline void run_column(const toml::table& table, HostRun& r, Real tol = 0.0) {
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
  if (tol > 0.0) r.b.realv[0] = tol;
  host::calculate(r.b);
  r.status = r.b.blkctl[4];
  r.messages = message_text();
}

}  // namespace kdx::test
