// A small absorber set up by hand for the inside-loop drivers: lean oil fed as liquid on the top
// stage, rich gas as vapour on the bottom stage, no condenser or reboiler, lean gas leaving the
// top and rich oil the bottom. Work areas laid out in a fresh data store; the property method
// loaded from the databank. An independent dense Newton solve of the stage equations (component
// balances, equilibrium with the property system's K-values, summation, enthalpy balances)
// gives the reference profile.
#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/shared/simple_flash.h"
#include "tests/support/dense_solve.h"
#include "tests/unit/insideout/hand_column.h"

namespace kdx::iotest {

struct AbsorberSpec {
  std::vector<std::string> comps;  // gas components first, the oil last
  const char* method = "IDEAL";
  std::vector<Real> zgas, zoil;
  Int nstg = 6;
  Real gas = 0.02, oil = 0.01, tgas = 310.0, toil = 300.0, p = 3.0e5;
  bool reference_enthalpies = false;  // feeds and stages relative to the reference ideal gas
};

// Stage profile of an absorber: x(j)[i], T, L and V leaving each stage (index j - 1).
struct Profile {
  std::vector<std::vector<Real>> x;
  std::vector<Real> t, l, v;
};

class AbsorberColumn : public HandColumn {
 public:
  bool build(const AbsorberSpec& spec, std::string& error) {
    s_ = spec;
    if (!open(spec.comps, spec.method, spec.nstg, spec.p, error)) return false;
    areas(false);
    records();
    arrays();
    profiles();
    return true;
  }

  // One call of the STANDARD driver as the run driver makes it.
  Int solve() { return call_udl03(2, nullptr, nullptr, nullptr); }

  // One call of the SUM-RATES driver (inside-loop method code: 0 the quasi-Newton step, 4 the
  // library solver). The start's vapour flows count as given estimates, so that the one initial
  // pass builds the liquid flows from them and the specifications: the standard energy balance
  // of the other initial passes has no end-stage form for a column without condenser or reboiler.
  Int solve_sumrates(Int method) {
    KDXR_RDSUMR.set(1, true);
    UU_KDXRC2.i(uurc2::COLD_PASSES) = 1;
    return run_sumrates(*this, 2, method);
  }

  const AbsorberSpec& spec() const { return s_; }
  Real total_feed() const { return s_.gas + s_.oil; }
  Real feed_of(Int i) const {
    const size_t k = static_cast<size_t>(i - 1);
    return s_.gas * s_.zgas[k] + s_.oil * s_.zoil[k];
  }

  // Feed enthalpy flows as the column receives them.
  Real hf_oil() const { return s_.oil * shifted(h_liquid(s_.toil, s_.zoil), s_.zoil); }
  Real hf_gas() const { return s_.gas * shifted(h_vapour(s_.tgas, s_.zgas), s_.zgas); }

  // The driver's profile, and the dense reference solve started from the initial profile.
  Profile profile() const {
    Profile pr;
    pr.x.assign(static_cast<size_t>(n_), std::vector<Real>(static_cast<size_t>(nc_)));
    for (Int j = 1; j <= n_; ++j)
      for (Int i = 1; i <= nc_; ++i) pr.x[static_cast<size_t>(j - 1)][static_cast<size_t>(i - 1)] = xm(i, j);
    pr.t = t;
    pr.l = l;
    pr.v = v;
    return pr;
  }
  bool reference(Profile& pr) const;

 private:
  template <class Column>
  friend Int run_sumrates(Column& c, Int nmati, Int method);
  Real shifted(Real h, const std::vector<Real>& z) const {
    if (!s_.reference_enthalpies) return h;
    std::vector<Real> work(z.size());
    HIDLG(1, nc_, ids_.data(), UU_KDXRC1.i(uurc1::PLEVEL), z.data(), h, nullptr, work.data());
    return h;
  }
  void records() {
    shared_records(total_feed());
    auto& c1 = UU_KDXRC1;
    c1.i(uurc1::PAIR) = 22;  // both end duties given (zero): no product rate
    c1.i(uurc1::CLASS) = 8;   // neither condenser nor reboiler
    c1.i(uurc1::NUNK) = n_;  // ln S of every stage
    c1.i(uurc1::VECLEN) = n_ * (nc_ + 3);
    auto& c2 = UU_KDXRC2;
    c2.i(uurc2::IALG) = 1;
    c2.i(uurc2::IABS) = 1;
    c2.i(uurc2::COLD_PASSES) = 2;  // cold start: passes 0..2, the base-K model alone in pass 0
    c2.i(uurc2::ABS_PASSES) = 0;
    c2.i(20) = 20;
    auto& c7 = UU_KDXRC7;
    c7.r(28) = 1e-12;
    c7.r(29) = 1e-6;
    c7.r(32) = 100.0;
    KDXR_KDXRC8.set(3, true);
    KDXR_KDXRC8.set(9, s_.reference_enthalpies);
    KDXR_KDXRC4.r(kdxrc4::RDV) = 1.0;  // the top product is all vapour
  }
  void arrays() {
    const size_t n = static_cast<size_t>(n_), nc = static_cast<size_t>(nc_);
    shared_arrays(2 * nc);
    for (size_t i = 0; i < nc; ++i) {
      ftot_[i] = feed_of(static_cast<Int>(i + 1));
      feed_[i] = s_.oil * s_.zoil[i];
      feed_[nc + i] = s_.gas * s_.zgas[i];
    }
    nofeed_[0] = nofeed_[n - 1] = 0;
    f[0] = s_.oil;
    f[n - 1] = s_.gas;
    hf[0] = hf_oil();
    hf[n - 1] = hf_gas();
    KDXR_KDXRC5.r(kdxrc5::HTOT) = hf[0] + hf[n - 1];
    vdraw_[0] = ldraw_[n - 1] = -1;
  }
  // The oil takes up a tenth of the gas on its way down; the gas keeps the rest.
  void profiles() {
    const Int n = n_;
    std::vector<Real> xl(static_cast<size_t>(nc_));
    Real lt = 0;
    for (Int i = 1; i <= nc_; ++i) lt += xl[static_cast<size_t>(i - 1)] = s_.oil * s_.zoil[i - 1] + 0.1 * s_.gas * s_.zgas[i - 1];
    for (auto& e : xl) e /= lt;
    const Real vt = s_.gas + s_.oil - lt;
    for (Int j = 1; j <= n; ++j) {
      const Real w = n > 1 ? static_cast<Real>(j - 1) / static_cast<Real>(n - 1) : 0.0;
      const size_t k = static_cast<size_t>(j - 1);
      t[k] = tref[k] = (1 - w) * s_.toil + w * s_.tgas;
      const auto kv = k_values(t[k], xl);
      Real sum = 0;
      for (Int i = 1; i <= nc_; ++i) {
        xm(i, j) = xl[static_cast<size_t>(i - 1)];
        sum += ym(i, j) = kv[static_cast<size_t>(i - 1)] * xm(i, j);
      }
      for (Int i = 1; i <= nc_; ++i) ym(i, j) /= sum;
      l[k] = lt;
      v[k] = vt;
    }
    wv[0] = vt;
    wl[static_cast<size_t>(n - 1)] = lt;
  }

  AbsorberSpec s_;
};

namespace detail {


inline Real rms(const std::vector<Real>& r) {
  Real s = 0;
  for (Real e : r) s += e * e;
  return std::sqrt(s / static_cast<Real>(r.size()));
}

}  // namespace detail

// Unknowns: x (NC - 1 per stage, the last by summation), T, L and V of every stage. Equations:
// NC component balances, the bubble sum and the enthalpy balance of every stage.
inline bool AbsorberColumn::reference(Profile& pr) const {
  const Int n = n_, nc = nc_;
  const Real fs = total_feed(), es = fs * 3e7;
  auto pack = [&](const Profile& p) {
    std::vector<Real> u;
    for (Int j = 0; j < n; ++j)
      for (Int i = 0; i < nc - 1; ++i) u.push_back(p.x[j][i]);
    for (Int j = 0; j < n; ++j) u.push_back(p.t[j] / 100.0);
    for (Int j = 0; j < n; ++j) u.push_back(p.l[j] / fs);
    for (Int j = 0; j < n; ++j) u.push_back(p.v[j] / fs);
    return u;
  };
  auto unpack = [&](const std::vector<Real>& u) {
    Profile p;
    size_t k = 0;
    p.x.assign(n, std::vector<Real>(nc));
    for (Int j = 0; j < n; ++j) {
      Real sum = 0;
      for (Int i = 0; i < nc - 1; ++i) sum += p.x[j][i] = u[k++];
      p.x[j][nc - 1] = 1.0 - sum;
    }
    for (Int j = 0; j < n; ++j) p.t.push_back(100.0 * u[k++]);
    for (Int j = 0; j < n; ++j) p.l.push_back(fs * u[k++]);
    for (Int j = 0; j < n; ++j) p.v.push_back(fs * u[k++]);
    return p;
  };
  auto residual = [&](const std::vector<Real>& u) {
    const Profile p = unpack(u);
    std::vector<std::vector<Real>> yv(n);
    std::vector<Real> hl(n), hv(n), r;
    for (Int j = 0; j < n; ++j) {
      const auto k = k_values(p.t[j], p.x[j]);
      Real sum = 0;
      yv[j].resize(nc);
      for (Int i = 0; i < nc; ++i) sum += yv[j][i] = k[i] * p.x[j][i];
      r.push_back(sum - 1.0);
      hl[j] = shifted(h_liquid(p.t[j], p.x[j]), p.x[j]);
      hv[j] = shifted(h_vapour(p.t[j], yv[j]), yv[j]);
    }
    for (Int j = 0; j < n; ++j) {
      for (Int i = 0; i < nc; ++i) {
        Real in = 0;
        if (j == 0) in += s_.oil * s_.zoil[i];
        if (j == n - 1) in += s_.gas * s_.zgas[i];
        if (j > 0) in += p.l[j - 1] * p.x[j - 1][i];
        if (j < n - 1) in += p.v[j + 1] * yv[j + 1][i];
        r.push_back((in - p.l[j] * p.x[j][i] - p.v[j] * yv[j][i]) / fs);
      }
      Real in = (j == 0 ? hf_oil() : 0.0) + (j == n - 1 ? hf_gas() : 0.0);
      if (j > 0) in += p.l[j - 1] * hl[j - 1];
      if (j < n - 1) in += p.v[j + 1] * hv[j + 1];
      r.push_back((in - p.l[j] * hl[j] - p.v[j] * hv[j]) / es);
    }
    return r;
  };
  std::vector<Real> u = pack(pr);
  const size_t m = u.size();
  for (int it = 0; it < 80; ++it) {
    const std::vector<Real> r = residual(u);
    const Real norm = detail::rms(r);
    if (norm < 1e-13) {
      pr = unpack(u);
      return true;
    }
    std::vector<Real> jac(m * m);
    for (size_t k = 0; k < m; ++k) {
      std::vector<Real> up = u;
      const Real h = 1e-7 * std::max(1.0, std::abs(u[k]));
      up[k] += h;
      const auto rp = residual(up);
      for (size_t i = 0; i < m; ++i) jac[k * m + i] = (rp[i] - r[i]) / h;
    }
    std::vector<Real> step(r);
    for (auto& e : step) e = -e;
    if (!test::dense_solve(jac, step, m)) return false;
    Real lambda = 1.0;
    for (int ls = 0; ls < 30; ++ls, lambda *= 0.5) {
      std::vector<Real> un(u);
      for (size_t k = 0; k < m; ++k) un[k] += lambda * step[k];
      if (detail::rms(residual(un)) < norm) {
        u = un;
        break;
      }
    }
  }
  return false;
}

}  // namespace kdx::iotest
