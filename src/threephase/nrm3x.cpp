// NRM3X: the outer-loop vector of the three-phase drivers: scaled temperatures, the compositions
// of every stage and decanter and, with the pressure flag, the scaled stage pressures. Unpack
// writes a step back within the limits that keep the column physical; residual measures the
// change of one outer iteration.
//
// In:     unpack/residual/pack flags (lowest bit, tested in that order; the first set acts);
//         rd3x1::NC, NSTG, NSTGD; uueff::VAP_TEMP (second temperature); dmsw::TUPPER, TLOWER.
// Out:    pack: x; unpack: temperatures, compositions, pressures; residual: d and the error.
// Status: none.
// Kept:   none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/numerics/numerics.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/threephase/threephase.h"
#include "src/threephase/vector_read.h"

namespace kdx {

namespace {

constexpr Real kTempScale = 0.01, kPresScale = 1e-5;
// The largest rise of a temperature in one outer step.
constexpr Real kMaxRise = 250.0;

struct Outer {
  RMat c1, c2;
  RVec t, t2, p;
  bool pressure;
};

struct Read : VectorRead {
  void temp(Real& t) { put(t * kTempScale); }
  void comp(RVec c) {
    for (Int i = 1; i <= c.size(); ++i) put(c(i));
  }
  void pres(Real& p) { put(p * kPresScale); }
};

struct Write {
  RVec x;
  Int pos = 0;
  void temp(Real& t) {
    const Real v = x(++pos) / kTempScale;
    t = std::max(std::min({v, t + kMaxRise, DMS_RGLOB.r(dmsw::TUPPER)}), DMS_RGLOB.r(dmsw::TLOWER));
  }
  void comp(RVec c) {
    for (Int i = 1; i <= c.size(); ++i) c(i) = std::max(x(++pos), 0.0);
    Int n = c.size();
    ZMTH_NORM1(&n, c.data());
  }
  void pres(Real& p) { p = x(++pos) / kPresScale; }
};

struct Count {
  Int pos = 0;
  void temp(Real&) { ++pos; }
  void comp(RVec c) { pos += c.size(); }
  void pres(Real&) { ++pos; }
};

// The one walk over the layout: per entry its temperature(s) and compositions, then pressures.
template <class Action>
void walk(Outer& c, Action& act) {
  const Int n = TPSR_RD3X1.i(rd3x1::NSTG), m = TPSR_RD3X1.i(rd3x1::NSTGD);
  const bool second_t = UU_KDXEFF.on(4);
  for (Int t = 1; t <= m; ++t) {
    act.temp(c.t(t));
    if (second_t && t <= n) act.temp(c.t2(t));
    act.comp(c.c1.col(t));
    if (t <= n) act.comp(c.c2.col(t));
  }
  if (c.pressure)
    for (Int j = 1; j <= n; ++j) act.pres(c.p(j));
}

}  // namespace

Int nrm3x_length(const Int& pflag) {
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), m = TPSR_RD3X1.i(rd3x1::NSTGD);
  std::vector<Real> z(static_cast<size_t>(nc * m + m + 1), 0.0);
  Outer c{RMat(z.data(), nc, m), RMat(z.data(), nc, m), RVec(z.data(), m),
          RVec(z.data(), m),     RVec(z.data(), m),     on(pflag)};
  Count n;
  walk(c, n);
  return n.pos;
}

void NRM3X(const Int& pack, const Int& unpack, const Int& residual, RMat c1, RMat c2, RVec t, RVec t2, RVec x, RVec d,
           Real& error, const Int& pflag, RVec p) {
  Outer c{c1, c2, t, t2, p, on(pflag)};
  if (on(unpack)) {
    Write act{x};
    walk(c, act);
  } else if (on(residual)) {
    Read act{{x, d, true}};
    walk(c, act);
    error = act.pos > 0 ? std::sqrt(act.sum / act.pos) : 0.0;
  } else if (on(pack)) {
    Read act{{x, d, false}};
    walk(c, act);
  }
}

}  // namespace kdx
