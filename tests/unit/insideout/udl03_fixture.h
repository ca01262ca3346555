// A small distillation column set up by hand for the inside-out driver: total condenser, kettle
// reboiler, one saturated-liquid feed, reflux ratio and distillate rate given; work areas laid
// out in a fresh data store; the property method loaded from the databank. The profiles start
// from straight lines between the product estimates and constant molal overflow.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/rt/rt.h"
#include "engine/numerics/records.h"
#include "engine/props/thermo.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/insideout/insideout.h"
#include "src/insideout/outerloop.h"
#include "src/insideout/simple.h"
#include "src/records/records.h"
#include "tests/support/records.h"
#include "tests/unit/insideout/sumrates_call.h"

namespace kdx::iotest {

struct ColumnSpec {
  std::vector<std::string> comps;
  const char* method = "IDEAL";
  std::vector<Real> z;
  Int nstg = 10, feed_stage = 5;
  Real feed = 0.03, d = 0.015, rr = 2.0, p = 101325.0;
  bool log_form = true;  // STANDARD; NONIDEAL takes the linear form
};

// Design specifications and manipulated variables handed to the driver, laid out as the set-up
// leaves them (per-specification tables column-major with NSPEC rows).
struct DesignLists {
  Int nspec = 0, nvary = 0;
  std::vector<Int> type, basis, phase, stage, comp, prod, bref, prop, bphs, sactive;
  std::vector<Real> value, scale, weight, fval, calc, dfp;
  std::vector<Int> vrtype, vrindx, vactive;
  std::vector<Real> upper, lower, dxmax, vrvalue;
  Real tolerance = 1e-6;  // REALV 133
};

class DriverColumn {
 public:
  // The column; false with a message in `error` when the property method cannot be loaded.
  bool build(const ColumnSpec& spec, std::string& error) {
    s_ = spec;
    dms::reset(Int(1) << 23);
    kdx::test::reset_records();
    insideout::reset_cmbal();
    insideout::reset_embalo();
    insideout::reset_olvar1();
    insideout::set_ideal_gas_source(nullptr);
    dms::clear_messages();
    rt::close_all();
    rt::open_buffer(DMS_GLOBAL.i(5));
    if (props::load(spec.comps, spec.method, mix_, error) != props::kOk) return false;
    if (props::publish(mix_) != props::kOk) {
      error = "publish";
      return false;
    }
    n_ = spec.nstg;
    nc_ = static_cast<Int>(spec.comps.size());
    areas();
    records();
    arrays();
    profiles();
    return true;
  }

  // One call of the driver as the run driver makes it; with design lists when the test set them.
  Int solve() {
    Int nstg = n_, nc = nc_, nmati = 1, c4 = 1, nvary = 0, nspec = 0, nqin = 0, lintv = 2500, lrealv = 2500;
    Real missing = 0.0;
    Word* ip = DMS_PLEX + (DMS_WORK.i(2) - 1);
    Word* rp = DMS_PLEX + (DMS_WORK.i(1) - 1);
    DesignLists* g = design_;
    if (g) nvary = g->nvary, nspec = g->nspec;
    UDL03(nstg, nc, nmati, c4, nvary, nspec, nullptr, blockid_, opt_.data(), q.data(), wv.data(), wl.data(),
          vdraw_.data(), ldraw_.data(), p.data(), t.data(), l.data(), v.data(), nofeed_.data(), f.data(), hf.data(),
          rl.data(), rv.data(), s53_.data(), tref.data(), ids_.data(), ftot_.data(), mw_.data(), nullptr, x.data(),
          y.data(), feedf_.data(), zfeed_.data(), feed_.data(), nullptr, nullptr, g ? g->vrtype.data() : nullptr,
          g ? g->upper.data() : nullptr, g ? g->lower.data() : nullptr, g ? g->dxmax.data() : nullptr,
          g ? g->vrindx.data() : nullptr, g ? g->vrvalue.data() : nullptr, g ? g->type.data() : nullptr,
          g ? g->value.data() : nullptr, g ? g->scale.data() : nullptr, g ? g->weight.data() : nullptr,
          g ? g->dfp.data() : nullptr, g ? g->basis.data() : nullptr, g ? g->phase.data() : nullptr,
          g ? g->stage.data() : nullptr, g ? g->comp.data() : nullptr, g ? g->prod.data() : nullptr,
          g ? g->bref.data() : nullptr, g ? g->prop.data() : nullptr, g ? g->fval.data() : nullptr, nqin, nullptr, nullptr,
          nullptr, nullptr, g ? g->calc.data() : nullptr, &missing, g ? g->bphs.data() : nullptr, nullptr, nullptr,
          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, lintv, intv_.data(), lrealv,
          realv_.data(), nullptr, nullptr, ip, rp, nullptr, nullptr, nullptr);
    return UU_KDXRC1.i(7);
  }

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

  // The history file and the messages, for a failure report.
  std::string transcript() const {
    std::string out;
    for (const auto& line : rt::buffer(DMS_GLOBAL.i(5))) out += line + "\n";
    for (const auto& m : dms::messages())
      for (const auto& line : m.lines) out += m.routine + ": " + line + "\n";
    return out;
  }

  const props::Mixture& mix() const { return mix_; }
  Int nstg() const { return n_; }
  Int nc() const { return nc_; }
  const ColumnSpec& spec() const { return s_; }
  Real xm(Int i, Int j) const { return x[static_cast<size_t>((j - 1) * nc_ + i - 1)]; }
  Real ym(Int i, Int j) const { return y[static_cast<size_t>((j - 1) * nc_ + i - 1)]; }
  Real& xm(Int i, Int j) { return x[static_cast<size_t>((j - 1) * nc_ + i - 1)]; }
  Real& ym(Int i, Int j) { return y[static_cast<size_t>((j - 1) * nc_ + i - 1)]; }
  Real at(std::vector<Real>& a, Int j) { return a[static_cast<size_t>(j - 1)]; }
  // Molar enthalpies of the property system.
  Real h_liquid(Real tk, const std::vector<Real>& comp) const {
    Real h = 0;
    mix_.enthalpy(props::Phase::Liquid, tk, s_.p, comp, h);
    return h;
  }
  Real h_vapour(Real tk, const std::vector<Real>& comp) const {
    Real h = 0;
    mix_.enthalpy(props::Phase::Vapour, tk, s_.p, comp, h);
    return h;
  }
  // K-values of the property system at a liquid (and its equilibrium vapour) composition.
  std::vector<Real> k_values(Real tk, const std::vector<Real>& xl) const {
    std::vector<Real> lp(xl.size()), vp(xl.size()), yv(xl);
    mix_.lnphi(props::Phase::Liquid, tk, s_.p, xl, lp);
    for (int it = 0; it < 3; ++it) {
      mix_.lnphi(props::Phase::Vapour, tk, s_.p, yv, vp);
      Real sum = 0;
      for (size_t i = 0; i < xl.size(); ++i) sum += yv[i] = std::exp(lp[i] - vp[i]) * xl[i];
      for (auto& e : yv) e /= sum;
    }
    std::vector<Real> k(xl.size());
    for (size_t i = 0; i < xl.size(); ++i) k[i] = std::exp(lp[i] - vp[i]);
    return k;
  }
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

  std::vector<Real> q, wv, wl, p, t, l, v, f, hf, rl, rv, tref, x, y;

 private:
  template <class Column>
  friend Int run_sumrates(Column& c, Int nmati, Int method);
  void areas() {
    Int h = 0, off = 0;
    Int rlen = 400000, ilen = 40000;
    DMS_ALLOCR(&rlen, &h, &off);
    DMS_WORK.i(1) = off;
    DMS_WORK.i(3) = rlen;
    DMS_ALLOCI(&ilen, &h, &off);
    DMS_WORK.i(2) = off;
    // Model arrays of the driver at the bottom of the real area, the scratch region above them.
    const Int n = n_, nc = nc_, no = n * (nc + 3), ni = 4 * n;
    Int next = 1;
    auto put = [&](int word, Int len) {
      KDXR_WUDL03.i(word) = next;
      next += len;
    };
    for (int w : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 86, 87, 89}) put(w, n);
    for (int w : {13, 17, 18, 19, 20, 82}) put(w, nc * n);
    for (int w : {22, 23, 24, 25}) put(w, no);
    for (int w : {26, 27, 28, 29}) put(w, ni);
    put(30, ni * ni);
    put(72, no * no);
    // The middle loop's lists, room for a few variables and specifications.
    for (int w : {31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 96, 97, 98, 99, 100, 101, 102, 103, 104})
      put(w, 4 * ni + 64);
    UU_KDXRC1.i(8) = next;
    Int inext = 1;
    KDXR_WUDL03.i(14) = inext;
    inext += n;
    KDXR_WUDL03.i(83) = inext;
  }
  void records() {
    const Int n = n_;
    TPSR_RD3X1.i(1) = nc_;
    TPSR_RD3X1.i(2) = n;
    DMS_NCOMP.i(1) = nc_;
    auto& c1 = UU_KDXRC1;
    c1.i(2) = 1;  // distillate rate and reflux ratio
    c1.i(3) = 1;
    c1.i(5) = 4;
    c1.i(11) = s_.log_form ? n - 1 : n - 2;
    c1.i(12) = s_.log_form ? n * (nc_ + 3) : n * (2 * nc_ + 1);
    c1.i(15) = n - 1;
    c1.i(16) = n - 2;
    auto& c2 = UU_KDXRC2;
    c2.i(1) = 60;
    c2.i(2) = 30;
    c2.i(3) = s_.log_form ? 1 : 2;
    // The input check's defaults, with a tight outside-loop tolerance for the comparisons.
    auto& c7 = UU_KDXRC7;
    c7.r(1) = 1e-8;
    c7.r(2) = 1e-10;
    c7.r(3) = 1e-4;
    c7.r(5) = 1e-2;
    c7.r(6) = 1e-10;
    c7.r(10) = 0.0;
    c7.r(11) = 0.5;
    c7.r(16) = 1.0;
    c7.r(18) = 0.99;
    c7.r(19) = 3.0;
    c7.r(20) = 1.0;
    c7.r(23) = 1e-3;
    c7.r(24) = 0.1;
    c7.r(25) = 1e35;
    c7.r(27) = 1e-5;
    KDXR_KDXRC8.set(2, true);
    KDXR_KDXRC8.set(3, s_.log_form);
    auto& sp = KDXR_KDXRC4;
    for (int k = 1; k <= 12; ++k) sp.r(k) = 1e35;
    sp.r(1) = 0.0;
    sp.r(2) = s_.rr;
    sp.r(4) = s_.rr * s_.d;
    sp.r(6) = s_.d;
    sp.r(7) = s_.feed - s_.d;
    auto& c5 = KDXR_KDXRC5;
    c5.r(1) = c5.r(2) = 1e35;
    c5.r(3) = c5.r(4) = c5.r(13) = s_.feed;
    // Flow floors and the limits of the energy balance's step bounds, from the flow-limit factor.
    const Real fl = c7.r(27);
    c5.r(6) = c5.r(7) = fl * s_.feed;
    c5.r(10) = 1000.0 * s_.feed;
    c5.r(11) = s_.feed / fl;
    auto& mn = KDXR_KDXC14;
    for (int w = 1; w <= 6; ++w) mn.r(w) = fl * s_.feed;
    ZMTH_KDXRC3.i(15) = 4;
    Word* rp = DMS_PLEX + (DMS_WORK.i(1) - 1);
    for (Int j = 1; j <= n; ++j) {
      reinterpret_cast<Real*>(rp + KDXR_WUDL03.i(86) - 1)[j - 1] = fl * s_.feed;
      reinterpret_cast<Real*>(rp + KDXR_WUDL03.i(87) - 1)[j - 1] = fl * s_.feed;
      reinterpret_cast<Real*>(rp + KDXR_WUDL03.i(89) - 1)[j - 1] = 1e3 * s_.feed;
    }
  }
  void arrays() {
    const size_t n = static_cast<size_t>(n_), nc = static_cast<size_t>(nc_);
    for (auto* a : {&q, &wv, &wl, &p, &t, &l, &v, &f, &hf, &tref}) a->assign(n, 0.0);
    rl.assign(n, 1.0);
    rv.assign(n, 1.0);
    s53_.assign(n, 0.0);
    x.assign(nc * n, 0.0);
    y.assign(nc * n, 0.0);
    opt_.assign(6 * (n + 1), 0);
    vdraw_.assign(n, 0);
    ldraw_.assign(n, 0);
    nofeed_.assign(n, -1);
    ids_.resize(nc);
    mw_.resize(nc);
    ftot_.resize(nc);
    feed_.resize(nc);
    feedf_.assign(1, s_.feed);
    zfeed_.assign(s_.z.begin(), s_.z.end());
    intv_.assign(2500, 0);
    realv_.assign(2500, 0.0);
    for (size_t i = 0; i < nc; ++i) {
      ids_[i] = static_cast<Int>(i + 1);
      mw_[i] = mix_.mw(static_cast<int>(i));
      ftot_[i] = feed_[i] = s_.feed * s_.z[i];
    }
    const size_t nf = static_cast<size_t>(s_.feed_stage - 1);
    nofeed_[nf] = 0;
    f[nf] = s_.feed;
    hf[nf] = s_.feed * h_liquid(bubble(s_.z), s_.z);
    KDXR_KDXRC5.r(5) = hf[nf];  // the feed enthalpy total that the end balances close with
    for (auto& e : p) e = s_.p;
    const Real b = s_.feed - s_.d;
    wl[0] = s_.d;
    wl[n - 1] = b;
    ldraw_[0] = ldraw_[n - 1] = -1;
  }
  void profiles() {
    const Int n = n_;
    const Real b = s_.feed - s_.d, lr = s_.rr * s_.d;
    // Product estimates: a sharp split of the components in list order (lightest first), blended
    // with the feed so that every component is present on every stage.
    std::vector<Real> xd(static_cast<size_t>(nc_)), xb(static_cast<size_t>(nc_));
    Real room = s_.d;
    for (size_t i = 0; i < xd.size(); ++i) {
      const Real fi = s_.feed * s_.z[i], top = std::min(room, fi);
      room -= top;
      xd[i] = 0.8 * top / s_.d + 0.2 * s_.z[i];
      xb[i] = 0.8 * (fi - top) / b + 0.2 * s_.z[i];
    }
    const Real ttop = bubble(xd), tbot = bubble(xb);
    for (Int j = 1; j <= n; ++j) {
      const Real w = static_cast<Real>(j - 1) / static_cast<Real>(n - 1);
      std::vector<Real> xl(static_cast<size_t>(nc_));
      for (Int i = 1; i <= nc_; ++i) xl[static_cast<size_t>(i - 1)] = xm(i, j) = (1 - w) * xd[i - 1] + w * xb[i - 1];
      t[static_cast<size_t>(j - 1)] = tref[static_cast<size_t>(j - 1)] = (1 - w) * ttop + w * tbot;
      const auto k = k_values(t[static_cast<size_t>(j - 1)], xl);
      Real sum = 0;
      for (Int i = 1; i <= nc_; ++i) sum += ym(i, j) = k[static_cast<size_t>(i - 1)] * xm(i, j);
      for (Int i = 1; i <= nc_; ++i) ym(i, j) /= sum;
      l[static_cast<size_t>(j - 1)] = j < s_.feed_stage ? lr : lr + s_.feed;
      v[static_cast<size_t>(j - 1)] = lr + s_.d;
    }
    v[0] = 0.0;
    l[static_cast<size_t>(n - 1)] = b;
    rl[0] = 1.0 + s_.d / lr;
  }

  ColumnSpec s_;
  props::Mixture mix_;
  Int n_ = 0, nc_ = 0;
  Word blockid_[2]{};
  std::vector<Real> s53_, mw_, ftot_, feed_, realv_, feedf_, zfeed_;
  DesignLists* design_ = nullptr;
  std::vector<Int> opt_, vdraw_, ldraw_, nofeed_, ids_, intv_;
};

}  // namespace kdx::iotest
