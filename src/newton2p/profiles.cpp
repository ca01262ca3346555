// Preparation of the column profiles for the simultaneous-correction solve and the write-back of
// the solved state: floors, normalisation and flows before; total flows, free water, component
// inputs, specification values in their bases, duties and draw flows after.
#include "src/newton2p/profiles.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/numerics/numerics.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/newton2p/freewater.h"
#include "src/reactions/reactions.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/column_state.h"
#include "src/shared/weights.h"

namespace kdx::cmb {
namespace {

bool bit(const Word& w) { return (w.i & 1) != 0; }
Real missing() { return DMS_RGLOB.r(dmsw::RMISS); }

void normalise_row(RMat m, Int j) {
  Int n = m.rows();
  if (n > 0) ZMTH_NORM1(&n, m.data() + (j - 1) * n);
}

Real basis_sum(const Profiles& p, const Results& b, RMat m, Int j, Int basis, bool solids) {
  Real sum = 0.0;
  if (basis == 0) {
    for (Int i = 1; i <= p.nc; ++i) sum += m(i, j);
  } else {
    sum = basis == 1 ? RDMWSM(p.nc, b.complist.data(), m.data() + (j - 1) * p.nc)
                     : RDVLSM(p.nc, b.complist.data(), m.data() + (j - 1) * p.nc);
  }
  if (solids && p.nsol > 0 && p.s.rows() && b.complist.size() >= p.nc + p.nsol) {
    const Int* idx = b.complist.data() + p.nc;
    const Real* row = p.s.data() + (j - 1) * p.nsol;
    if (basis == 0)
      for (Int k = 0; k < p.nsol; ++k) sum += row[k];
    else
      sum += basis == 1 ? RDMWSM(p.nsol, idx, row) : RDVLSM(p.nsol, idx, row);
  }
  return sum;
}

Real clamp_temperature(Real t) {
  return std::clamp(t, DMS_RGLOB.r(dmsw::TLOWER), std::max(DMS_RGLOB.r(dmsw::TLOWER), DMS_RGLOB.r(dmsw::TUPPER)));
}

// Sum over the components with a vapour of x alpha gamma: the stage's bubble-point sum over Kb.
Real bubble_sum(const Profiles& p, const LocalK& m, Int j) {
  Real sum = 0.0;
  for (Int i = 1; i <= p.nc; ++i)
    if (!p.code.size() || p.code(i) >= 0) sum += p.x(i, j) * m.alpha(i, j) * m.gam(i, j);
  return sum;
}

// The temperature at which the local model's base K-value is kb (0: the line has no slope).
Real model_temperature(const LocalK& m, Int j, Real kb) {
  if (m.b(j) == 0.0 || !(kb > 0.0) || m.tref(j) <= 0.0) return 0.0;
  const Real inv = 1.0 / m.tref(j) + (std::log(kb) - m.a(j)) / m.b(j);
  return inv > 0.0 ? clamp_temperature(1.0 / inv) : 0.0;
}

Real condenser_temperature() { return KDXR_KDXRC4.r(10); }

// A stage's liquid with its solids.
Real liquid_with_solids(const Profiles& p, Int j) {
  return p.lt(j) + (p.nsol > 0 && p.sprof.rows() ? p.sprof(p.sprof.rows(), j) : 0.0);
}

// C3: a feed scaled by a factor of the system carries the factor in its flow from now on. Its
// weight is already in the basis of the feed ratios (the set-up's): a basis factor on top of it
// would count the feed's molecular weight twice.
void scaled_feeds(const Profiles& p, const Results& b) {
  if (!bit(KDXR_RDREA8(rdrea8::FEED_VARY)) || b.ff.size() == 0) return;
  for (Int k = 1; k <= b.ff.size(); ++k) {
    if (b.ffcode.size() < k || b.ffcode(k) >= 0 || b.ffac.size() < k) continue;
    const Real f = b.ffac(k), flow = b.ff(k);
    if (!bit(KDXR_KDXRC8(8)) && b.fh.size() >= k) KDXR_KDXRC5.r(9) += b.fh(k) * flow * (f - 1.0);
    b.ff(k) = flow * f;
    if (b.fb.size() >= k) b.fb(k) *= f;
  }
  (void)p;
}

// C6: free water of stage 1. A negative solved free-water flow goes back into the top liquid;
// otherwise a top liquid richer in water than its solubility gives the excess up as free water.
void free_water(const Profiles& p) {
  if (!bit(UU_KDXC12(uufw::FWON))) return;
  const Int iw = UU_KDXC13.i(uufw::WATER);
  if (iw < 1 || iw > p.nc) return;
  const Real fw0 = free_water_unknown();
  Real fw = fw0;
  auto refresh = [&] {
    Real sum = 0.0;
    for (Int i = 1; i <= p.nc; ++i) sum += p.l(i, 1);
    p.lt(1) = sum;
    if (sum > 0.0)
      for (Int i = 1; i <= p.nc; ++i) p.x(i, 1) = p.l(i, 1) / sum;
  };
  for (Int i = 1; i <= p.nc; ++i) p.l(i, 1) = p.x(i, 1) * p.lt(1);
  if (bit(UU_KDXC12(2))) {
    if (fw0 < 0.0) {
      const Real decanted = UU_KDXC11.r(uufw::FWP) + UU_KDXC11.r(uufw::FWR);
      fw = 0.0;
      UU_KDXC11.r(uufw::FWP) = 0.0, UU_KDXC11.r(uufw::FWR) = 0.0;
      p.l(iw, 1) = std::max(1.0e-30, decanted + p.l(iw, 1));
      refresh();
    }
  } else {
    // A solubility of 1 or more (or none given) leaves no free water to separate.
    const Real xw = DU_RDREA4.r(11) > 1.0 ? 1.0 / DU_RDREA4.r(11) : 1.0;
    if (xw < 1.0 && p.x(iw, 1) >= xw) {
      Real so = 0.0;
      for (Int i = 1; i <= p.nc; ++i)
        if (i != iw) so += p.l(i, 1);
      fw = (p.l(iw, 1) - xw * so / (1.0 - xw)) * p.fl(1) / free_water_split().total();
      set_free_water(fw);
      p.lt(1) = so / (1.0 - xw);
      p.l(iw, 1) = xw * p.lt(1);
      if (p.lt(1) > 0.0)
        for (Int i = 1; i <= p.nc; ++i) p.x(i, 1) = p.l(i, 1) / p.lt(1);
    }
  }
  UU_KDXC12.i(2) = fw > 0.0 ? -1 : 0;
}

// C10: the component inputs of every stage, its reaction production (halved while it would make
// a component's column input negative in an unconverged solve) and its feed row.
void inputs(const Profiles& p, Results& b, bool converged) {
  const Int ns = p.ns, nct = KDXR_RDNSLD.i(words::NCTOT), nrk = UU_RDREA2.i(8);
  if (b.fmi.rows() < nct || nct < 1) return;
  Real bf = 1.0;
  for (;;) {
    for (Int j = 1; j <= ns && b.prod.rows(); ++j)
      for (Int i = 1; i <= nct; ++i) {
        Real g = 0.0;
        if (nrk > 0 && i <= p.nc && b.rk.rows() && b.rc.rows() && b.rp.rows())
          g = bf * (b.rk(i, j) + b.rp(i, j) + b.rc(i, j));
        if (nrk > 0 && i > p.nc && b.rs.rows()) g = bf * b.rs(i - p.nc, j);
        b.prod(i, j) = g;
      }
    Real tot = 0.0;
    Int row = 0;
    for (Int j = 1; j <= ns; ++j) {
      const bool slot = b.noslot.size() == 0 || (b.noslot(j) & 1) == 0;
      if (slot) ++row;
      Real sum = 0.0;
      for (Int i = 1; i <= nct; ++i) {
        Real v = b.prod.rows() ? b.prod(i, j) : 0.0;
        if (slot && b.fslots.rows() && row <= b.fslots.cols()) v += b.fslots(i, row);
        b.fmi(i, j) = v;
        sum += v;
      }
      if (b.fmitot.size()) b.fmitot(j) = sum;
      tot += sum;
    }
    bool negative = false;
    for (Int i = 1; i <= nct && b.fmicol.size(); ++i) {
      Real c = 0.0;
      for (Int j = 1; j <= ns; ++j) c += b.fmi(i, j);
      if (bf == 0.0 && c < -1.0e-10) c = -1.0e-10;
      b.fmicol(i) = c;
      if (c < -1.0e-10) negative = true;
    }
    if (bf > 0.0 && nrk > 0 && !converged && negative && !bit(KDXR_RDREA6(rdrea6::FINAL))) {
      bf *= 0.5;
      if (bf < 1.0e-4) bf = 0.0;
      continue;
    }
    KDXR_KDXRC5.r(kdxrc5::FTOT) = nct < 1 ? 0.0 : tot;
    return;
  }
}

// C12, C14: duties of the stages whose duty no balance fixes, from the solved flows and the phase
// enthalpies the residuals left; the subcooled reflux's duty.
void duties(const Profiles& p, const Results& b) {
  const Int ns = p.ns;
  if (b.q.size() == 0 || b.hl.size() == 0 || b.hv.size() == 0) return;
  auto sol = [&](Int j) { return p.sprof.rows() ? p.sprof(p.sprof.rows(), j) : 0.0; };
  for (Int j = 1; j <= ns; ++j) {
    const Int flag = b.duty.size() ? b.duty(j) : 0;
    if (!(j == 1 ? flag <= 0 : (flag < 0 || (flag == 0 && j == ns)))) continue;
    Real q = p.fl(j) * p.lt(j) * b.hl(j) + p.fv(j) * p.vt(j) * b.hv(j) - (b.hfeed.size() ? b.hfeed(j) : 0.0);
    if (j > 1) q -= p.lt(j - 1) * b.hl(j - 1);
    if (j < ns) q -= p.vt(j + 1) * b.hv(j + 1);
    if (p.nsol > 0 && b.hs.size()) {
      q += p.fl(j) * sol(j) * b.hs(j);
      if (j > 1) q -= sol(j - 1) * b.hs(j - 1);
    }
    if (j == 1 && bit(UU_KDXC12(uufw::FWON))) q += free_water_split().total() * b.fw0 * DU_RDREA4.r(12);
    b.q(j) = q;
    if (j == 1) KDXR_KDXRC4.r(kdxrc4::Q1) = q;
    if (j == 1 && ns == 1) KDXR_KDXRC4.r(kdxrc4::QN) = q;
    if (j == ns && ns > 1) KDXR_KDXRC4.r(kdxrc4::QN) = q;
  }
  if (UU_KDXRC1.i(uurc1::SUBCOOL) > 0) UU_KDXC10.r(uufw::QSUB) = (UU_KDXC10.r(6) - b.hl(1)) * p.lt(1);
}

// Whether the set-up left one liquid on every stage: then the bubble points of the stages say
// nothing about the column's ends.
bool one_liquid(const Profiles& p) {
  for (Int j = 2; j <= p.ns; ++j)
    for (Int i = 1; i <= p.nc; ++i)
      if (std::fabs(p.x(i, j) - p.x(i, 1)) > 1.0e-12) return false;
  return true;
}

// The stage with the largest input.
Int most_fed(const Profiles& p) {
  Int nf = 1;
  for (Int j = 2; j <= p.ns; ++j)
    if (p.fmitot(j) > p.fmitot(nf)) nf = j;
  return nf;
}

// The column's inputs of each component, and their total.
std::vector<Real> fed(const Profiles& p, Real& total) {
  std::vector<Real> f(p.nc, 0.0);
  total = 0.0;
  for (Int i = 1; i <= p.nc; ++i) {
    for (Int j = 1; j <= p.ns; ++j) f[i - 1] += std::max(0.0, p.fmi(i, j));
    total += f[i - 1];
  }
  return f;
}

// The components by falling volatility at stage j; those without a vapour last.
std::vector<Int> by_volatility(const Profiles& p, const LocalK& m, Int j) {
  auto volatility = [&](Int i) { return p.code.size() && p.code(i) < 0 ? 0.0 : m.alpha(i, j); };
  std::vector<Int> order(p.nc);
  for (Int i = 0; i < p.nc; ++i) order[i] = i + 1;
  std::stable_sort(order.begin(), order.end(), [&](Int a, Int b) { return volatility(a) > volatility(b); });
  return order;
}

// Whether a distillate d of the feeds f (total flow total) takes whole components in the order
// given. Such a split is set only by traces: pure ends would start the solve on its singular
// direction.
bool whole_components(const std::vector<Int>& order, const std::vector<Real>& f, Real d, Real total) {
  Real whole = 0.0;
  for (const Int i : order)
    if (whole < d) whole += f[i - 1];
  return std::fabs(whole - d) <= 1.0e-6 * total;
}

// The end liquids of a one-liquid start from the split the set-up's distillate flow implies: with
// a total condenser stage 1's liquid is the distillate, which the most volatile components of the
// feeds fill, and the bottom stage's liquid is what the distillate leaves of the feeds. The stages
// between keep the set-up's liquid. Without a liquid distillate inside the feed, or a known feed,
// nothing changes.
void split_start(const Profiles& p, const LocalK& m) {
  const Int nc = p.nc, ns = p.ns;
  if (ns < 3 || p.fmi.rows() < nc || p.fmitot.size() < ns || KDXR_RDREA6.i(rdrea6::KTOP) != 0) return;
  const Int nf = most_fed(p);
  Real total = 0.0;
  const std::vector<Real> f = fed(p, total);
  const Real d = (p.fl(1) - 1.0) * p.lt(1);
  if (!(total > 0.0) || !(d > 0.0) || d >= total) return;
  const std::vector<Int> order = by_volatility(p, m, nf);
  if (whole_components(order, f, d, total)) return;
  // The products' traces are the solve's to find: a start that lays them near zero puts the
  // ends' components out of reach of its bounded steps.
  constexpr Real kTrace = 1.0e-4;
  Real left = d;
  for (const Int i : order) {
    const Real take = std::min(left, f[i - 1]);
    left -= take;
    // A component without a liquid keeps its fraction.
    if (p.code.size() && p.code(i) > 0) continue;
    p.x(i, 1) = std::max(kTrace, take / d);
    p.x(i, ns) = std::max(kTrace, (f[i - 1] - take) / (total - d));
  }
  for (const Int j : {Int(1), ns}) {
    normalise_row(p.x, j);
    for (Int i = 1; i <= nc; ++i) p.l(i, j) = p.x(i, j) * p.lt(j);
  }
}

// The liquids of a one-liquid start from the column's component balances at the start's flows
// and the local model's K-values, each stage's base K-value moved in damped steps to the bubble
// point of its balanced liquid and one scale on all of them keeping the set-up's distillate flow
// at the top. A component split between the products piles up on both sides of the feed; a start
// with the feed's liquid on the inner stages leaves that peak for the bounded Newton steps to
// build, and they stall with the other components' flows on those stages pinned at zero. False
// (nothing changed) where the balances cannot be set up.
bool balanced_start(const Profiles& p, LocalK& m) {
  const Int nc = p.nc, ns = p.ns;
  if (ns < 3 || p.fmi.rows() < nc || KDXR_RDREA6.i(rdrea6::KTOP) != 0) return false;
  for (Int i = 1; i <= nc; ++i)
    if (p.code.size() && p.code(i) > 0) return false;
  // A binary has no component between the keys to pile up.
  if (nc < 3 || p.fmitot.size() < ns) return false;
  const Int nf = most_fed(p);
  Real total = 0.0;
  const std::vector<Real> f = fed(p, total);
  const Real d = (p.fl(1) - 1.0) * p.lt(1);
  if (!(total > 0.0) || !(d > 0.0) || d >= total || whole_components(by_volatility(p, m, nf), f, d, total))
    return false;
  const Int ncrec[1] = {p.nc}, values = 0;
  for (Int j = 1; j <= ns; ++j) {
    CMBCOF(j, ncrec, p.t(j), m.tref(j), &p.l(1, j), p.lt(j), &m.ga(1, j), &m.gc(1, j), &m.gb(1, j), &m.gam(1, j),
           nullptr, nullptr, nullptr, values, m.model, m.form);
    for (Int i = 1; i <= nc; ++i)
      m.k(i, j) = p.code.size() && p.code(i) < 0 ? 0.0 : m.kb(j) * m.alpha(i, j) * m.gam(i, j);
  }
  // Stage j's balance of component i in its liquid x:
  //   L(j-1) x(j-1) - (FL L + FV V K)(j) x(j) + (V K)(j+1) x(j+1) = -F(j), eliminated down the
  // column and solved back up. Each pivot is carried as the next stage's liquid flow plus an
  // excess that is a sum of positive terms: the pivot written as a difference cancels to nothing
  // on stages where V K dwarfs L. Returns the top's flow (negative: no pivot).
  std::vector<Real> c(ns), r(ns), sol(std::size_t(nc) * ns);
  // What the scale leaves alone, laid out along the stages a component at a time: the bisection
  // below solves the balances a thousand times and more. The products are formed as above, so
  // the solutions are the same to the bit.
  const std::size_t cells = std::size_t(nc) * ns;
  std::vector<Real> kt(cells), feed(cells), flt(ns), fv1(ns), lt(ns), lower(ns), vt(ns), vs(ns);
  for (Int j = 1; j <= ns; ++j) {
    flt[j - 1] = (p.fl(j) - 1.0) * p.lt(j), fv1[j - 1] = p.fv(j) - 1.0;
    lt[j - 1] = p.lt(j), lower[j - 1] = j > 1 ? p.lt(j - 1) : 0.0, vt[j - 1] = p.vt(j);
    for (Int i = 1; i <= nc; ++i) {
      kt[std::size_t(i - 1) * ns + j - 1] = m.k(i, j);
      feed[std::size_t(i - 1) * ns + j - 1] = std::max(0.0, p.fmi(i, j));
    }
  }
  const Real fvvt = p.fv(1) * p.vt(1);
  auto solve = [&](Real scale) {
    for (Int j = 0; j < ns; ++j) vs[j] = vt[j] * scale;
    Real top = 0.0;
    for (Int i = 0; i < nc; ++i) {
      const Real* ki = kt.data() + std::size_t(i) * ns;
      const Real* fi = feed.data() + std::size_t(i) * ns;
      Real* xi = sol.data() + std::size_t(i) * ns;
      Real share = 1.0, rprev = 0.0;  // the last pivot's excess over its pivot; its right side
      Real vk = vs[0] * ki[0];
      auto pivot = [&](Int j, Real upper) {
        const Real excess = flt[j] + fv1[j] * vk + vk * share;
        const Real den = lt[j] + excess;
        if (!(den > 0.0)) return false;
        c[j] = upper / den;
        r[j] = (fi[j] + lower[j] * rprev) / den;
        share = excess / den, rprev = r[j], vk = upper;
        return true;
      };
      for (Int j = 0; j + 1 < ns; ++j)
        if (!pivot(j, vs[j + 1] * ki[j + 1])) return -1.0;
      if (!pivot(ns - 1, 0.0)) return -1.0;
      xi[ns - 1] = r[ns - 1];
      for (Int j = ns - 1; j >= 1; --j) xi[j - 1] = r[j - 1] + c[j - 1] * xi[j];
      top += (flt[0] + fvvt * scale * ki[0]) * xi[0];
    }
    return top;
  };
  // The top's flow grows with the scale: bisection in its logarithm, near 1 once the base
  // K-values carry the earlier scales. A full step to the bubble points swings the stages of the
  // long pinches from one side to the other; a third of it settles.
  constexpr int kPasses = 100;
  constexpr Real kDamping = 0.3, kSettled = 1.0e-4;
  for (int pass = 0; pass < kPasses; ++pass) {
    Real lo = -1.0, hi = 1.0;
    if (pass == 0 || !(solve(std::exp(lo)) < d) || !(solve(std::exp(hi)) > d)) {
      lo = -12.0, hi = 12.0;
      if (!(solve(std::exp(lo)) < d) || !(solve(std::exp(hi)) > d)) return false;
    }
    while (hi - lo > 1.0e-9) {
      const Real mid = 0.5 * (lo + hi);
      (solve(std::exp(mid)) < d ? lo : hi) = mid;
    }
    const Real scale = std::exp(0.5 * (lo + hi));
    if (!(solve(scale) > 0.0)) return false;
    Real change = 0.0;
    for (Int j = 1; j <= ns; ++j) {
      Real sum = 0.0, sumk = 0.0;
      for (Int i = 1; i <= nc; ++i) sum += sol[std::size_t(i - 1) * ns + j - 1];
      for (Int i = 1; i <= nc; ++i) sumk += scale * m.k(i, j) * sol[std::size_t(i - 1) * ns + j - 1];
      if (!(sum > 0.0) || !(sumk > 0.0)) return false;
      const Real off = std::log(sumk / sum);
      change = std::max(change, std::fabs(off));
      const Real f = scale * std::exp(-std::clamp(kDamping * off, -1.0, 1.0));
      m.kb(j) *= f;
      for (Int i = 1; i <= nc; ++i) kt[std::size_t(i - 1) * ns + j - 1] = m.k(i, j) *= f;
    }
    if (change < kSettled) break;
  }
  for (Int j = 1; j <= ns; ++j) {
    for (Int i = 1; i <= nc; ++i) p.x(i, j) = sol[std::size_t(i - 1) * ns + j - 1];
    normalise_row(p.x, j);
    for (Int i = 1; i <= nc; ++i) p.l(i, j) = p.x(i, j) * p.lt(j);
  }
  return true;
}

}  // namespace

void local_start(const Profiles& p, LocalK& m, Int w14, bool opt2) {
  const bool late = w14 >= 0 || UU_KDXRC2.i(uurc2::IINIT) == 4;
  const bool move_t = opt2 && !KDXR_KDXRC8.on(kdxrc8::TGIVEN) && !late;
  const bool vapour = !KDXR_KDXRC8.on(kdxrc8::XYGIVEN) && !late;
  const Int ncrec[1] = {p.nc}, values = 0;
  if (move_t && vapour && one_liquid(p) && !balanced_start(p, m)) split_start(p, m);
  for (Int j = 1; j <= p.ns; ++j) {
    CMBCOF(j, ncrec, p.t(j), m.tref(j), &p.l(1, j), p.lt(j), &m.ga(1, j), &m.gc(1, j), &m.gb(1, j), &m.gam(1, j),
           nullptr, nullptr, nullptr, values, m.model, m.form);
    const Real sumk = bubble_sum(p, m, j);
    for (Int i = 1; i <= p.nc; ++i)
      if (!p.code.size() || p.code(i) >= 0) m.k(i, j) = m.kb(j) * m.alpha(i, j) * m.gam(i, j);
    if (!move_t) {
      m.kb(j) = std::exp(m.a(j) + m.b(j) * (1.0 / p.t(j) - 1.0 / m.tref(j)));
      if (!opt2) continue;
    } else if (sumk > 0.0) {
      // Halfway in ln Kb: a full step to the bubble point overshoots on a rough start.
      m.kb(j) = std::sqrt(m.kb(j) / sumk);
      if (j == 1 && dms::given(condenser_temperature())) {
        p.t(1) = condenser_temperature();
      } else if (const Real t = model_temperature(m, j, m.kb(j)); t > 0.0) {
        p.t(j) = t;
      }
      if (UU_KDXEFF.on(4) && m.tv.size() >= j) m.tv(j) = p.t(j);
    }
    if (!vapour) continue;
    // Ions and salts keep no vapour, whatever the fitted model's tiny K-values give them.
    for (Int i = 1; i <= p.nc; ++i)
      if ((!p.code.size() || p.code(i) >= 0) && !(m.ids.size() >= i && colstate::held_out_of_vapour(m.ids(i))))
        p.y(i, j) = m.k(i, j) * p.x(i, j);
    normalise_row(p.y, j);
  }
}

void local_refit(const Profiles& p, LocalK& m) {
  const Real step = 5.0 * UU_KDXRC7.r(32);
  for (Int j = p.ns; j >= 1; --j) {
    const Real sumk = bubble_sum(p, m, j);
    if (j == 1 && dms::given(condenser_temperature())) {
      p.t(1) = condenser_temperature();
    } else if (sumk > 0.0 && m.kb(j) > 0.0) {
      m.kb(j) = std::cbrt(std::exp(m.a(j)) * m.kb(j) / sumk);
      if (const Real t = model_temperature(m, j, m.kb(j)); t > 0.0) p.t(j) += std::clamp(t - p.t(j), -step, step);
    }
    m.kb(j) = std::exp(m.a(j) + (1.0 / p.t(j) - 1.0 / m.tref(j)) * m.b(j));
  }
}

void prepare(const Profiles& p, Int w14, bool opt2, Real& rv1, Real& rln, LocalK* model, const Reactions* rx) {
  // A0. The end stages' outer draw factors are 1 during the solve.
  rv1 = p.fv(1), rln = p.fl(p.ns);
  p.fv(1) = 1.0, p.fl(p.ns) = 1.0;
  // A2. Flow floors at a cold start.
  if (w14 < 0 && opt2) {
    const Real fmina = 0.01 * KDXR_KDXRC5.r(kdxrc5::FTOT);
    for (Int j = 1; j <= p.ns; ++j) {
      p.lt(j) = std::max(p.lt(j), fmina);
      if (!(j == 1 && KDXR_RDREA6.i(rdrea6::KTOP) == 0)) p.vt(j) = std::max(p.vt(j), fmina);
    }
  }
  // A3. Fractions floored in the phases a component has, normalised; component flows.
  for (Int j = 1; j <= p.ns; ++j) {
    for (Int i = 1; i <= p.nc; ++i) {
      const Int c = p.code.size() ? p.code(i) : 0;
      if (c <= 0) p.x(i, j) = std::max(p.x(i, j), 1.0e-33);
      if (c >= 0) p.y(i, j) = std::max(p.y(i, j), 1.0e-33);
    }
    normalise_row(p.x, j), normalise_row(p.y, j);
    for (Int i = 1; i <= p.nc; ++i) p.l(i, j) = p.x(i, j) * p.lt(j), p.v(i, j) = p.y(i, j) * p.vt(j);
  }
  if (p.nsol >= 1 && KDXR_RDNSLD.i(words::NGROUP) >= 1 && p.subcnt.size() && p.s.rows() && p.xs.rows() &&
      p.sprof.rows())
    for (Int j = 1; j <= p.ns; ++j) {
      Int k = 0;
      for (Int g = 1; g <= KDXR_RDNSLD.i(words::NGROUP) && g <= p.subcnt.size(); ++g)
        for (Int e = 1; e <= p.subcnt(g) && k < p.nsol; ++e) ++k, p.s(k, j) = p.xs(k, j) * p.sprof(g, j);
    }
  // A4. The reactions are judged on the profiles' own fractions, before the local model's start
  // rewrites the vapours (and the end liquids) from its K-values.
  if (rx) reaction_switches(p, *rx, w14, opt2);
  // A5. The local model's start (not once the solve works on rigorous properties).
  if (model && model->bound() && !KDXR_RDREA8.on(rdrea8::RIGOROUS)) local_start(p, *model, w14, opt2);
  // A6. Minimum flow, the fixed bottoms flow, component flows and the flow scale.
  const Real fmin = std::max(1.0e-13, std::min(1.0e-6 * KDXR_KDXRC5.r(kdxrc5::FTOT), KDXR_KDXRC5.r(kdxrc5::VFLOOR)));
  DU_RDREA4.r(10) = fmin;
  p.vt(1) = std::max(p.vt(1), fmin);
  if (bit(KDXR_KDXRC8(kdxrc8::ZEROB))) p.lt(p.ns) = KDXR_RDLMNT.r(1);
  Real scale = 0.0;
  for (Int j = 1; j <= p.ns; ++j) {
    for (Int i = 1; i <= p.nc; ++i) p.l(i, j) = p.x(i, j) * p.lt(j), p.v(i, j) = p.y(i, j) * p.vt(j);
    scale = std::max({scale, p.lt(j), p.vt(j), p.fmitot.size() ? std::fabs(p.fmitot(j)) : 0.0});
  }
  DU_RDREA4.r(3) = scale;
  DU_RDREA4.r(6) = missing();
  // A7. Free water may go negative while there is some.
  if (bit(UU_KDXC12(uufw::FWON))) UU_KDXC12.i(2) = free_water_unknown() > 0.0 ? -1 : 0;
}

void reaction_switches(const Profiles& p, const Reactions& r, Int w14, bool opt2) {
  if (UU_RDREA2.i(17) == 0 || r.set.size() == 0) return;
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  Int at = 0;  // the running status position over the reacting stages
  for (Int j = 1; j <= p.ns; ++j) {
    const Int set = r.set(j);
    if (set <= 0) continue;
    const Int ne = r.counts(7 * (set - 1) + 1), nother = r.counts(7 * (set - 1) + 2);
    const Int first = r.firsts(7 * (set - 1) + 1);
    for (Int k = 0; k < ne + nother; ++k) {
      const Int m = first + k;
      if (++at > r.status.size()) return;
      Int& s = r.status(at);
      const bool equilibrium = k < ne;
      if (equilibrium && (r.forced == 1 || r.forced == 2)) {
        s = r.forced;
        continue;
      }
      if (!equilibrium && !opt2 && w14 < 0 && s > 0) {
        const Int c = r.solid.size() >= m ? r.solid(m) - p.nc : 0;
        if (c >= 1 && c <= p.nsol && p.s.rows() && p.s(c, j) <= 0.0) s = 0;
        continue;
      }
      if (s != 1 || r.stoich.cols() < m) continue;
      const bool vapour = equilibrium && r.type.size() >= m && vapour_basis_code(r.type(m));
      for (Int i = 1; i <= p.nc; ++i) {
        const Real a = std::fabs(r.stoich(i, m));
        if (a < floor || a > 5.0) continue;
        if ((vapour ? p.y(i, j) : p.x(i, j)) < 1.0e-10) {
          s = 2;
          KDXR_RDREA3.i(2) = 0;
          break;
        }
      }
    }
  }
  // The fractions keep their floors.
  for (Int j = 1; j <= p.ns; ++j)
    for (Int i = 1; i <= p.nc; ++i) {
      const Int c = p.code.size() ? p.code(i) : 0;
      if (c <= 0) p.x(i, j) = std::max(p.x(i, j), 1.0e-33);
      if (c >= 0) p.y(i, j) = std::max(p.y(i, j), 1.0e-33);
    }
}

void specification_values(const Profiles& p, const Results& b) {
  const Int ns = p.ns;
  const Real dm1 = p.fl(1) - 1.0;
  auto lt = [&](Int j) { return liquid_with_solids(p, j); };
  auto spec = [&](int flag, int basisword, auto mole, auto other) {
    if (KDXR_RDREA9.i(flag) >= 0) return;
    const Int b = KDXR_RDIBAS.i(basisword);
    if (b == 0)
      mole();
    else
      other(b);
  };
  spec(
      1, 1, [&] { KDXR_KDXRC4.r(kdxrc4::D) = p.vt(1) + dm1 * lt(1); },
      [&](Int bs) {
        KDXR_RDRBAS.r(bs == 1 ? 1 : 2) = basis_sum(p, b, p.v, 1, bs, false) + dm1 * basis_sum(p, b, p.l, 1, bs, true);
      });
  spec(
      2, 2, [&] { KDXR_KDXRC4.r(kdxrc4::B) = lt(ns); },
      [&](Int bs) { KDXR_RDRBAS.r(bs == 1 ? 3 : 4) = basis_sum(p, b, p.l, ns, bs, true); });
  spec(
      3, 10, [&] { KDXR_KDXRC4.r(kdxrc4::RR) = lt(1) / std::max(1.0e-30, dm1 * lt(1) + p.vt(1)); },
      [&](Int bs) {
        const Real lm = basis_sum(p, b, p.l, 1, bs, true);
        KDXR_RDRBAS.r(bs == 1 ? 11 : 12) = lm / std::max(1.0e-30, basis_sum(p, b, p.v, 1, bs, false) + dm1 * lm);
      });
  spec(
      4, 3, [&] { KDXR_KDXRC4.r(kdxrc4::L1) = lt(1); },
      [&](Int bs) { KDXR_RDRBAS.r(bs == 1 ? 5 : 6) = basis_sum(p, b, p.l, 1, bs, true); });
  spec(
      5, 11,
      [&] {
        if (lt(ns) > 0.0) KDXR_KDXRC4.r(kdxrc4::BR) = p.vt(ns) / lt(ns);
      },
      [&](Int bs) {
        // A column without bottom liquid keeps its ratio, as in the mole basis.
        const Real bottoms = basis_sum(p, b, p.l, ns, bs, true);
        if (bottoms > 0.0) KDXR_RDRBAS.r(bs == 1 ? 13 : 14) = basis_sum(p, b, p.v, ns, bs, false) / bottoms;
      });
  spec(
      6, 4, [&] { KDXR_KDXRC4.r(kdxrc4::VN) = p.vt(ns); },
      [&](Int bs) { KDXR_RDRBAS.r(bs == 1 ? 7 : 8) = basis_sum(p, b, p.v, ns, bs, false); });
  // Distillate and bottoms over the feed, where those ratios are specified.
  auto ratio = [&](int flag, int basisword, int mole, int mass, int vol, int target) {
    if (KDXR_RDREA9.i(flag) >= 0 || dms::marker_or_above(KDXR_KDXRC4.r(target), missing()) || KDXR_KDXRC5.r(9) == 0.0) return;
    const Int bs = KDXR_RDIBAS.i(basisword);
    const Real value = bs == 0 ? KDXR_KDXRC4.r(mole) : KDXR_RDRBAS.r(bs == 1 ? mass : vol);
    KDXR_KDXRC4.r(target) = value / KDXR_KDXRC5.r(9);
  };
  ratio(1, 1, 6, 1, 2, 11);
  ratio(2, 2, 7, 3, 4, 12);
}

void side_draw_values(const Profiles& p, Results& b) {
  const Int ns = p.ns;
  auto lt = [&](Int j) { return liquid_with_solids(p, j); };
  for (Int j = 2; j <= ns; ++j) {
    if (j < ns && b.lsd.size() && b.lsd(j) < 0 && b.lsdval.size()) {
      const Int bs = b.lsdbas.size() ? b.lsdbas(j) : 0;
      b.lsdval(j) = (bs == 0 ? lt(j) : basis_sum(p, b, p.l, j, bs, true)) * (p.fl(j) - 1.0);
    }
    if (b.vsd.size() && b.vsd(j) < 0 && b.vsdval.size()) {
      const Int bs = b.vsdbas.size() ? b.vsdbas(j) : 0;
      b.vsdval(j) = (bs == 0 ? p.vt(j) : basis_sum(p, b, p.v, j, bs, false)) * (p.fv(j) - 1.0);
    }
  }
}

void write_back(const Profiles& p, Results& b, bool converged, Real rv1, Real rln) {
  const Int ns = p.ns;
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  // C3. Feeds scaled by a factor of the system take the factor into their flows.
  scaled_feeds(p, b);
  // C4, C5.
  if (KDXR_RDRFRM.i(rdrfrm::KFORM) > 1 && b.ls.size() && b.vs.size())
    for (Int j = 1; j <= ns; ++j) p.lt(j) = b.ls(j), p.vt(j) = b.vs(j);
  if (KDXR_RDREA6.i(rdrea6::KTOP) == 0) p.vt(1) = 0.0, p.fl(1) = std::max(p.fl(1), 1.0 + floor);
  if (bit(KDXR_KDXRC8(kdxrc8::ZEROB))) p.lt(ns) = 0.0;
  // C6. Stage 1's free water.
  b.fw0 = free_water_unknown();
  free_water(p);
  // C7. A solve that missed a specified condenser temperature restarts the distillate's vapour
  // fraction from the side the temperature lies on: nearly all vapour above the top stage's
  // temperature, nearly all liquid below it.
  const Real tcond = KDXR_KDXRC4.r(10);
  if (UU_KDXRC1.i(uurc1::OUTER) > 0 && !converged && dms::given(tcond))
    KDXR_KDXRC4.r(kdxrc4::RDV) =
        tcond > p.t(1) ? std::max(KDXR_KDXRC4.r(kdxrc4::RDV), 0.99) : std::min(KDXR_KDXRC4.r(kdxrc4::RDV), 0.01);
  // C8. After a start pass that did not converge, the local model's temperatures refitted; the
  // flows from the fractions. A converged column keeps the phases it was solved for: its rows
  // hold the efficiencies already, and recomputing y from K x would only move the solve's
  // tolerance from the equilibrium into the component balances.
  if (!converged && UU_KDXRC1.i(uurc1::OUTER) < 1 && KDXR_KDXRC8.on(kdxrc8::NEWCOL) && !KDXR_RDREA8.on(rdrea8::RIGOROUS) &&
      b.model && b.model->bound() &&
      (UU_KDXRC2.i(uurc2::IALG) != 6 || (UU_KDXRC2.i(uurc2::IINIT) != 4 && !KDXR_KDXRC8.on(kdxrc8::TGIVEN))))
    local_refit(p, *b.model);
  for (Int j = ns; j >= 1; --j)
    for (Int i = 1; i <= p.nc; ++i) p.l(i, j) = p.x(i, j) * p.lt(j), p.v(i, j) = p.y(i, j) * p.vt(j);
  // C9. Empty solids.
  if (p.nsol >= 1 && p.sprof.rows() && p.s.rows())
    for (Int j = 1; j <= ns; ++j) {
      const Int w = p.sprof.rows();
      if (p.sprof(w, j) > 1.0e-30) continue;
      for (Int g = 1; g <= w; ++g) p.sprof(g, j) = 0.0;
      for (Int k = 1; k <= p.nsol; ++k) {
        p.s(k, j) = 0.0;
        if (p.xs.rows()) p.xs(k, j) = 0.0;
      }
    }
  // C10. Component inputs of the stages.
  inputs(p, b, converged);
  // C11, C13.
  specification_values(p, b);
  side_draw_values(p, b);
  // C12, C14. Duties.
  duties(p, b);
  // C15. The end stages' draw factors back.
  p.fl(ns) = rln, p.fv(1) = rv1;
  KDXR_RDREA6.i(rdrea6::TINY) = 0;
}

void exponents(const Real* stoich, Real* powexp) {
  const Int nr = UU_RDREA2.i(8), nc = TPSR_RD3X1.i(rd3x1::NC);
  if (nr < 1 || stoich == nullptr || powexp == nullptr) return;
  std::fill(powexp, powexp + 2 * nr * nc, 0.0);
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  for (Int r = 0; r < nr; ++r)
    for (Int i = 0; i < nc; ++i) {
      const Real c = stoich[r * nc + i];
      Real& first = powexp[r * nc + i];
      Real& second = powexp[nr * nc + r * nc + i];
      if (std::fabs(c) < floor) continue;
      if (c < 0.0) {
        if (std::fabs(c) < 1.0)
          first = std::fabs(c) + 1.0, second = 1.0;
        else
          first = std::fabs(c);
      } else {
        if (c < 1.0)
          second = c + 1.0, first = 1.0;
        else
          second = c;
      }
    }
}

}  // namespace kdx::cmb
