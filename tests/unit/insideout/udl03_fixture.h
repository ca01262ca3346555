// A small distillation column set up by hand for the inside-out driver: total condenser, kettle
// reboiler, one saturated-liquid feed, reflux ratio and distillate rate given; work areas laid
// out in a fresh data store; the property method loaded from the databank. The profiles start
// from straight lines between the product estimates and constant molal overflow.
#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "tests/support/column_builder.h"
#include "tests/unit/insideout/hand_column.h"

namespace kdx::iotest {

struct ColumnSpec {
  std::vector<std::string> comps;
  const char* method = "IDEAL";
  std::vector<Real> z;
  Int nstg = 10, feed_stage = 5;
  Real feed = 0.03, d = 0.015, rr = 2.0, p = 101325.0;
  bool log_form = true;  // STANDARD; NONIDEAL takes the linear form
};

// Product estimates of the column: a sharp split of the components in list order (lightest
// first), blended with the feed so that every component is present on every stage.
inline void product_estimates(const ColumnSpec& s, std::vector<Real>& xd, std::vector<Real>& xb) {
  const Real b = s.feed - s.d;
  xd.assign(s.z.size(), 0.0);
  xb.assign(s.z.size(), 0.0);
  Real room = s.d;
  for (size_t i = 0; i < xd.size(); ++i) {
    const Real fi = s.feed * s.z[i], top = std::min(room, fi);
    room -= top;
    xd[i] = 0.8 * top / s.d + 0.2 * s.z[i];
    xb[i] = 0.8 * (fi - top) / b + 0.2 * s.z[i];
  }
}

class DriverColumn : public HandColumn {
 public:
  // The column; false with a message in `error` when the property method cannot be loaded.
  bool build(const ColumnSpec& spec, std::string& error) {
    s_ = spec;
    if (!open(spec.comps, spec.method, spec.nstg, spec.p, error)) return false;
    areas(true);
    records();
    arrays();
    profiles();
    return true;
  }

  // One call of the driver as the run driver makes it; with design lists when the test set them.
  Int solve() { return call_udl03(1, feedf_.data(), zfeed_.data(), design_); }

  // One call of the SUM-RATES driver on the same column (inside-loop method word as there).
  Int solve_sumrates(Int method) { return run_sumrates(*this, 1, method); }

  // Hands the design lists to the following solves: the activity lists and the stream numbers go
  // into INTV, the specification tolerance into REALV.
  void set_design(DesignLists& g) {
    design_ = &g;
    Int at = 2300;
    auto place = [&](int word, int lenword, const std::vector<Int>& a) {
      intv_[static_cast<size_t>(word - 1)] = at;
      if (lenword > 0) intv_[static_cast<size_t>(lenword - 1)] = static_cast<Int>(a.size());
      for (Int e : a) intv_[static_cast<size_t>(at++ - 1)] = e;
    };
    place(2217, 2236, g.vactive);
    place(2192, 2205, g.sactive);
    place(2212, 0, std::vector<Int>(g.vactive.size(), 0));
    realv_[132] = g.tolerance;
  }

  const ColumnSpec& spec() const { return s_; }
  Real at(std::vector<Real>& a, Int j) { return a[static_cast<size_t>(j - 1)]; }
  // Bubble temperature of a liquid by Newton on ln sum K x.
  Real bubble(const std::vector<Real>& xl, Real guess = 350.0) const {
    Real tk = guess;
    for (int it = 0; it < 100; ++it) {
      auto sumk = [&](Real tt) {
        const auto k = k_values(tt, xl);
        Real s = 0;
        for (size_t i = 0; i < xl.size(); ++i) s += k[i] * xl[i];
        return std::log(s);
      };
      const Real g = sumk(tk), dg = (sumk(tk + 0.01) - g) / 0.01;
      const Real step = -g / dg;
      tk += std::max(-30.0, std::min(30.0, step));
      if (std::abs(step) < 1e-10) break;
    }
    return tk;
  }

 private:
  template <class Column>
  friend Int run_sumrates(Column& c, Int nmati, Int method);
  void records() {
    shared_records(s_.feed);
    const Int n = n_;
    auto& c1 = UU_KDXRC1;
    c1.i(uurc1::PAIR) = 1;  // distillate rate and reflux ratio
    c1.i(uurc1::CLASS) = 1;
    c1.i(uurc1::NUNK) = s_.log_form ? n - 1 : n - 2;
    c1.i(uurc1::VECLEN) = s_.log_form ? n * (nc_ + 3) : n * (2 * nc_ + 1);
    UU_KDXRC2.i(uurc2::IALG) = s_.log_form ? 1 : 2;
    KDXR_KDXRC8.set(3, s_.log_form);
    auto& sp = KDXR_KDXRC4;
    sp.r(kdxrc4::RDV) = 0.0;
    sp.r(kdxrc4::RR) = s_.rr;
    sp.r(kdxrc4::L1) = s_.rr * s_.d;
    sp.r(kdxrc4::D) = s_.d;
    sp.r(kdxrc4::B) = s_.feed - s_.d;
  }
  void arrays() {
    const size_t n = static_cast<size_t>(n_), nc = static_cast<size_t>(nc_);
    shared_arrays(nc);
    feedf_.assign(1, s_.feed);
    zfeed_.assign(s_.z.begin(), s_.z.end());
    for (size_t i = 0; i < nc; ++i) ftot_[i] = feed_[i] = s_.feed * s_.z[i];
    const size_t nf = static_cast<size_t>(s_.feed_stage - 1);
    nofeed_[nf] = 0;
    f[nf] = s_.feed;
    hf[nf] = s_.feed * h_liquid(bubble(s_.z), s_.z);
    KDXR_KDXRC5.r(kdxrc5::HTOT) = hf[nf];  // the feed enthalpy total that the end balances close with
    const Real b = s_.feed - s_.d;
    wl[0] = s_.d;
    wl[n - 1] = b;
    ldraw_[0] = ldraw_[n - 1] = -1;
  }
  void profiles() {
    const Int n = n_;
    const Real lr = s_.rr * s_.d;
    test::StraightStartSpec ss{n, nc_, s_.feed_stage, s_.feed, s_.d, s_.rr, {}, {}};
    product_estimates(s_, ss.xd, ss.xb);
    const auto st = test::straight_start(
        ss, [this](const std::vector<Real>& xl) { return bubble(xl); },
        [this](Real tk, const std::vector<Real>& xl) { return k_values(tk, xl); });
    for (Int j = 1; j <= n; ++j) {
      const size_t k = static_cast<size_t>(j - 1);
      for (Int i = 1; i <= nc_; ++i) {
        xm(i, j) = st.x[k][static_cast<size_t>(i - 1)];
        ym(i, j) = st.y[k][static_cast<size_t>(i - 1)];
      }
      t[k] = tref[k] = st.t[k];
      l[k] = st.l[k];
      v[k] = st.v[k];
    }
    rl[0] = 1.0 + s_.d / lr;
  }

  ColumnSpec s_;
  std::vector<Real> feedf_, zfeed_;
  DesignLists* design_ = nullptr;
};

}  // namespace kdx::iotest
