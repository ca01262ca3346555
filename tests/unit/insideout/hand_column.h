// What the hand-built columns of the inside-loop driver tests share: a fresh data store with the
// drivers' work areas, the property method loaded from the databank, the record settings both
// kinds of column take, the stage lists, one call of the inside-out driver as the run driver
// makes it, and the property system's enthalpies and K-values for the checks.
#pragma once
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/numerics/records.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/insideout/insideout.h"
#include "src/insideout/outerloop.h"
#include "src/insideout/simple.h"
#include "src/records/records.h"
#include "tests/support/messages.h"
#include "tests/support/column_builder.h"
#include "tests/support/records.h"
#include "tests/unit/insideout/sumrates_call.h"

namespace kdx::iotest {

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

class HandColumn {
 public:
  // The history file and the messages, for a failure report.
  std::string transcript() const { return kdx::test::transcript(); }

  const props::Mixture& mix() const { return mix_; }
  Int nstg() const { return n_; }
  Int nc() const { return nc_; }
  Real xm(Int i, Int j) const { return x[static_cast<size_t>((j - 1) * nc_ + i - 1)]; }
  Real ym(Int i, Int j) const { return y[static_cast<size_t>((j - 1) * nc_ + i - 1)]; }
  Real& xm(Int i, Int j) { return x[static_cast<size_t>((j - 1) * nc_ + i - 1)]; }
  Real& ym(Int i, Int j) { return y[static_cast<size_t>((j - 1) * nc_ + i - 1)]; }

  // Molar enthalpies of the property system at the column's pressure.
  Real h_liquid(Real tk, const std::vector<Real>& comp) const {
    Real h = 0;
    mix_.enthalpy(props::Phase::Liquid, tk, pressure_, comp, h);
    return h;
  }
  Real h_vapour(Real tk, const std::vector<Real>& comp) const {
    Real h = 0;
    mix_.enthalpy(props::Phase::Vapour, tk, pressure_, comp, h);
    return h;
  }
  // K-values of the property system at a liquid (and its equilibrium vapour) composition.
  std::vector<Real> k_values(Real tk, const std::vector<Real>& xl) const {
    std::vector<Real> lp(xl.size()), vp(xl.size()), yv(xl);
    mix_.lnphi(props::Phase::Liquid, tk, pressure_, xl, lp);
    for (int it = 0; it < 3; ++it) {
      mix_.lnphi(props::Phase::Vapour, tk, pressure_, yv, vp);
      Real sum = 0;
      for (size_t i = 0; i < xl.size(); ++i) sum += yv[i] = std::exp(lp[i] - vp[i]) * xl[i];
      for (auto& e : yv) e /= sum;
    }
    std::vector<Real> k(xl.size());
    for (size_t i = 0; i < xl.size(); ++i) k[i] = std::exp(lp[i] - vp[i]);
    return k;
  }

  std::vector<Real> q, wv, wl, p, t, l, v, f, hf, rl, rv, tref, x, y;

 protected:
  // A fresh store, records and drivers' kept state, the property method loaded and published;
  // false with a message in `error` when the method cannot be loaded.
  bool open(const std::vector<std::string>& comps, const char* method, Int nstg, Real pressure,
            std::string& error) {
    insideout::reset_cmbal();
    insideout::reset_embalo();
    insideout::reset_olvar1();
    insideout::set_ideal_gas_source(nullptr);
    if (!kdx::test::open_column(Int(1) << 23, comps, method, mix_, error)) return false;
    n_ = nstg;
    nc_ = static_cast<Int>(comps.size());
    pressure_ = pressure;
    return true;
  }

  // The real and integer work areas, the model arrays of the driver at the bottom of the real
  // area and the scratch region above them; with `middle_loop`, room for the middle loop's lists
  // (a few variables and specifications).
  void areas(bool middle_loop) {
    Int h = 0, off = 0;
    Int rlen = 400000, ilen = 40000;
    DMS_ALLOCR(&rlen, &h, &off);
    DMS_WORK.i(dmsw::RAREA) = off;
    DMS_WORK.i(dmsw::RAREA_LEN) = rlen;
    DMS_ALLOCI(&ilen, &h, &off);
    DMS_WORK.i(dmsw::IAREA) = off;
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
    if (middle_loop)
      for (int w : {31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 96, 97, 98, 99, 100, 101, 102, 103, 104})
        put(w, 4 * ni + 64);
    UU_KDXRC1.i(uurc1::SCRATCH) = next;
    KDXR_WUDL03.i(wudl03::SETTLED) = 1;
    KDXR_WUDL03.i(wudl03::GINV) = 1 + n;
  }

  // The record settings of every hand-built column, for a total feed `ft`: the input check's
  // defaults with a tight outside-loop tolerance, the flow floors and the limits of the energy
  // balance's step bounds from the flow-limit factor. The column sets its specifications after.
  void shared_records(Real ft) {
    const Int n = n_;
    TPSR_RD3X1.i(rd3x1::NC) = nc_;
    TPSR_RD3X1.i(rd3x1::NSTG) = n;
    DMS_NCOMP.i(dmsw::NCOMP) = nc_;
    auto& c1 = UU_KDXRC1;
    c1.i(uurc1::LEVEL) = 4;
    c1.i(uurc1::NSTGM1) = n - 1;
    c1.i(uurc1::NSTGM2) = n - 2;
    auto& c2 = UU_KDXRC2;
    c2.i(uurc2::MAXOL) = 60;
    c2.i(uurc2::MAXIL) = 30;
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
    auto& sp = KDXR_KDXRC4;
    for (int k = 1; k <= 12; ++k) sp.r(k) = 1e35;
    auto& c5 = KDXR_KDXRC5;
    c5.r(kdxrc5::TSUB) = c5.r(kdxrc5::DTSUB) = 1e35;
    c5.r(kdxrc5::FH) = c5.r(kdxrc5::FTOT) = c5.r(13) = ft;
    const Real fl = c7.r(27);
    c5.r(kdxrc5::LFLOOR) = c5.r(kdxrc5::VFLOOR) = fl * ft;
    c5.r(kdxrc5::LSTEPLO) = 1000.0 * ft;
    c5.r(kdxrc5::LSTEPUP) = ft / fl;
    for (int w = 1; w <= 6; ++w) KDXR_KDXC14.r(w) = fl * ft;
    ZMTH_KDXRC3.i(15) = 4;
    Word* rp = DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1);
    for (Int j = 1; j <= n; ++j) {
      reinterpret_cast<Real*>(rp + KDXR_WUDL03.i(wudl03::LMIN) - 1)[j - 1] = fl * ft;
      reinterpret_cast<Real*>(rp + KDXR_WUDL03.i(wudl03::VMIN) - 1)[j - 1] = fl * ft;
      reinterpret_cast<Real*>(rp + KDXR_WUDL03.i(wudl03::LMAX) - 1)[j - 1] = 1e3 * ft;
    }
  }

  // The stage lists and profiles at their sizes (no draws, no feeds, unit draw ratios), the
  // component lists from the property method, INTV and REALV; the feed vector holds `feed_len`
  // component flows.
  void shared_arrays(size_t feed_len) {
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
    feed_.assign(feed_len, 0.0);
    intv_.assign(2500, 0);
    realv_.assign(2500, 0.0);
    for (size_t i = 0; i < nc; ++i) {
      ids_[i] = static_cast<Int>(i + 1);
      mw_[i] = mix_.mw(static_cast<int>(i));
    }
    for (auto& e : p) e = pressure_;
  }

  // One call of the inside-out driver as the run driver makes it, with the feed lists and the
  // design lists the column has (null when it has none).
  Int call_udl03(Int nmati, Real* feedf, Real* zfeed, const DesignLists* g) {
    Int nstg = n_, nc = nc_, c4 = nmati, nvary = 0, nspec = 0, nqin = 0, lintv = 2500, lrealv = 2500;
    Real missing = 0.0;
    Word* ip = DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1);
    Word* rp = DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1);
    DesignLists* d = const_cast<DesignLists*>(g);
    if (d) nvary = d->nvary, nspec = d->nspec;
    UDL03(nstg, nc, nmati, c4, nvary, nspec, nullptr, blockid_, opt_.data(), q.data(), wv.data(), wl.data(),
          vdraw_.data(), ldraw_.data(), p.data(), t.data(), l.data(), v.data(), nofeed_.data(), f.data(), hf.data(),
          rl.data(), rv.data(), s53_.data(), tref.data(), ids_.data(), ftot_.data(), mw_.data(), nullptr, x.data(),
          y.data(), feedf, zfeed, feed_.data(), nullptr, nullptr, d ? d->vrtype.data() : nullptr,
          d ? d->upper.data() : nullptr, d ? d->lower.data() : nullptr, d ? d->dxmax.data() : nullptr,
          d ? d->vrindx.data() : nullptr, d ? d->vrvalue.data() : nullptr, d ? d->type.data() : nullptr,
          d ? d->value.data() : nullptr, d ? d->scale.data() : nullptr, d ? d->weight.data() : nullptr,
          d ? d->dfp.data() : nullptr, d ? d->basis.data() : nullptr, d ? d->phase.data() : nullptr,
          d ? d->stage.data() : nullptr, d ? d->comp.data() : nullptr, d ? d->prod.data() : nullptr,
          d ? d->bref.data() : nullptr, d ? d->prop.data() : nullptr, d ? d->fval.data() : nullptr, nqin, nullptr,
          nullptr, nullptr, nullptr, d ? d->calc.data() : nullptr, &missing, d ? d->bphs.data() : nullptr, nullptr,
          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, lintv, intv_.data(), lrealv,
          realv_.data(), nullptr, nullptr, ip, rp, nullptr, nullptr, nullptr);
    return UU_KDXRC1.i(uurc1::STATUS);
  }

  template <class Column>
  friend Int run_sumrates(Column& c, Int nmati, Int method);

  props::Mixture mix_;
  Int n_ = 0, nc_ = 0;
  Real pressure_ = 0;
  Word blockid_[2]{};
  std::vector<Real> s53_, mw_, ftot_, feed_, realv_;
  std::vector<Int> opt_, vdraw_, ldraw_, nofeed_, ids_, intv_;
};

}  // namespace kdx::iotest
