// What every hand-built column of the driver tests starts from, whichever driver it is laid out
// for: a fresh data store with the property method loaded, and, for a distillation column with
// one feed, the start profile of straight lines between the product estimates with constant
// molal overflow. Each fixture lays the store out for its own driver and copies the profile
// where that driver reads it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/types.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"
#include "tests/support/records.h"

namespace kdx::test {

// A fresh store of `words` words, the records reset, no messages, the history buffer open and the
// property method loaded and published; false with a message in `error` when it cannot be loaded.
inline bool open_column(Int words, const std::vector<std::string>& comps, const char* method, props::Mixture& mix,
                        std::string& error) {
  dms::reset(words);
  reset_records();
  dms::clear_messages();
  rt::close_all();
  rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
  if (props::load(comps, method, mix, error) != props::kOk) return false;
  if (props::publish(mix) != props::kOk) {
    error = "publish";
    return false;
  }
  return true;
}

// A distillation column with a total condenser, a kettle reboiler and one feed of `feed` on
// `feed_stage`, distillate `d` at reflux ratio `rr`.
struct StraightStartSpec {
  Int nstg = 0, nc = 0, feed_stage = 0;
  Real feed = 0, d = 0, rr = 0;
  std::vector<Real> xd, xb;  // product estimates
};

// The start profile of such a column, stage j at index j - 1.
struct StraightStart {
  std::vector<std::vector<Real>> x, y;
  std::vector<Real> t, l, v;
};

// Temperatures and compositions on straight lines between the product estimates (the ends at their
// bubble points), the vapour in equilibrium by `kvalues`, constant molal overflow.
inline StraightStart straight_start(const StraightStartSpec& s,
                                    const std::function<Real(const std::vector<Real>&)>& bubble,
                                    const std::function<std::vector<Real>(Real, const std::vector<Real>&)>& kvalues) {
  const Int n = s.nstg, nc = s.nc;
  const Real b = s.feed - s.d, lr = s.rr * s.d;
  const Real ttop = bubble(s.xd), tbot = bubble(s.xb);
  StraightStart st;
  st.x.assign(static_cast<size_t>(n), std::vector<Real>(static_cast<size_t>(nc)));
  st.y = st.x;
  st.t.assign(static_cast<size_t>(n), 0.0);
  st.l = st.v = st.t;
  for (Int j = 1; j <= n; ++j) {
    const size_t k = static_cast<size_t>(j - 1);
    const Real w = static_cast<Real>(j - 1) / static_cast<Real>(n - 1);
    std::vector<Real>& xl = st.x[k];
    for (Int i = 1; i <= nc; ++i) xl[static_cast<size_t>(i - 1)] = (1 - w) * s.xd[i - 1] + w * s.xb[i - 1];
    st.t[k] = (1 - w) * ttop + w * tbot;
    const auto kv = kvalues(st.t[k], xl);
    Real sum = 0;
    for (size_t i = 0; i < xl.size(); ++i) sum += st.y[k][i] = kv[i] * xl[i];
    for (auto& e : st.y[k]) e /= sum;
    st.l[k] = j < s.feed_stage ? lr : lr + s.feed;
    st.v[k] = lr + s.d;
  }
  st.v[0] = 0.0;
  st.l[static_cast<size_t>(n - 1)] = b;
  return st;
}

}  // namespace kdx::test
