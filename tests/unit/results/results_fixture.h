// A converged (or hand-set) column of the inside-out tests with the block's vectors, outlet
// streams and result sections the final results write into: the distillate and bottoms as
// material outlets, the condenser and reboiler heat streams as heat outlets.
#pragma once
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/pputl.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/results/results.h"
#include "tests/unit/insideout/udl03_fixture.h"

namespace kdx::restest {

class ResultsColumn {
 public:
  iotest::DriverColumn col;
  std::vector<Int> intv, blkctl, opt, idx, outlets, table, inlets;
  std::vector<Real> realv, x2, qin, eff, feed_totals, feed_factors;
  Int nin = 1, nqin = 0;

  bool build(const iotest::ColumnSpec& s, std::string& err) {
    if (!col.build(s, err)) return false;
    n_ = col.nstg();
    nc_ = col.nc();
    TPSR_RD3X1.i(rd3x1::NSTGD) = TPSR_RD3X1.i(rd3x1::NENTRY) = n_;
    imiss_ = DMS_GLOBAL.i(dmsw::IMISS);
    intv.assign(6000, imiss_);
    realv.assign(12000, DMS_RGLOB.r(dmsw::RMISS));
    blkctl.assign(30, 0);
    blkctl[5] = 1;
    opt.assign(static_cast<size_t>(6 * (n_ + 2)), 0);
    idx.resize(static_cast<size_t>(nc_));
    for (Int i = 0; i < nc_; ++i) idx[static_cast<size_t>(i)] = i + 1;
    x2.assign(static_cast<size_t>(n_ * nc_), 0.0);
    intv[0] = n_;
    intv[3] = 1;
    intv[2236 - 1] = 0;
    intv[367 - 1] = 0;
    intv[1001 - 1] = 0;
    intv[1081 - 1] = nc_;
    for (Int w : {113, 222, 223, 109, 112, 2155, 2158, 2159, 2162, 1466, 1467}) section(w, n_);
    for (Int w : {123, 124, 125, 126, 1043, 1044, 1045, 1046, 1477, 1480, 73, 1083}) section(w, n_ * nc_);
    return true;
  }

  // Material outlets at (stage, phase code) and heat outlets at stages, in that order; the
  // pseudo-product lists are given, all entries missing.
  void outlets_at(const std::vector<std::pair<Int, Int>>& products, const std::vector<Int>& heat) {
    const Int nmat = static_cast<Int>(products.size()), nout = nmat + static_cast<Int>(heat.size());
    outlets.clear();
    table.clear();
    for (size_t k = 0; k < products.size(); ++k) outlets.push_back(shs::new_material_stream(nc_));
    for (size_t k = 0; k < heat.size(); ++k) outlets.push_back(shs::new_heat_stream());
    for (Int& h : outlets) table.push_back(SHS_LOCATS(&h));
    const Int s269 = list(269, nout), s270 = list(270, nout);
    for (Int k = 0; k < nmat; ++k) {
      intv[static_cast<size_t>(s269 + k - 1)] = products[static_cast<size_t>(k)].first;
      intv[static_cast<size_t>(s270 + k - 1)] = products[static_cast<size_t>(k)].second;
    }
    for (size_t k = 0; k < heat.size(); ++k) intv[static_cast<size_t>(s269 + nmat) + k - 1] = heat[k];
    for (Int w : {1003, 1004, 1008, 1009}) list(w, nout);
    section(1005, nout);
    nmat_ = nmat;
    nout_ = nout;
  }

  // The converged profiles into the REALV sections the results read (duties, compositions).
  void publish() {
    for (Int j = 1; j <= n_; ++j) sec(113, j) = col.q[static_cast<size_t>(j - 1)];
    for (Int k = 1; k <= n_ * nc_; ++k) {
      sec(123, k) = sec(124, k) = col.x[static_cast<size_t>(k - 1)];
      sec(125, k) = 0.0;
      sec(126, k) = col.y[static_cast<size_t>(k - 1)];
    }
  }

  // The column as a network of positions (the stages, then one per pumparound): profiles by
  // position, the flows leaving each position and those it passes on to the next.
  struct Network {
    std::vector<Real> t, p, x, y, l, v, u, w, u1, l1, l1n, vn;
  };

  void run() {
    Network plain{col.t, col.p, col.x, col.y, col.l, col.v, col.wl, col.wv, {}, {}, {}, {}};
    run(plain);
  }

  void run(Network& nw) {
    Int lrealv = static_cast<Int>(realv.size()), lintv = static_cast<Int>(intv.size()), nstg = n_;
    Int nout = nout_, nqout = nout_ - nmat_, solids = 0, c4 = 0;
    Int* inl = inlets.empty() ? nullptr : inlets.data();
    if (x2.size() < nw.x.size()) x2.resize(nw.x.size(), 0.0);
    UDL03B(blkctl.data(), nullptr, lrealv, realv.data(), lintv, intv.data(), table.data(), nout, nqout,
           nw.t.data(), nw.t.data(), nw.p.data(), idx.data(), nw.x.data(), nw.x.data(), x2.data(), nw.y.data(),
           nullptr, nw.u.data(), or_null(nw.u1), nullptr, nw.w.data(), nstg, TPSR_RD3X1.data(), nullptr,
           opt.data(), nw.l.data(), or_null(nw.l1), nullptr, nw.v.data(), nullptr, nullptr, or_null(nw.l1n),
           nullptr, or_null(nw.vn), nullptr, nin, nqin, qin.empty() ? nullptr : qin.data(), nullptr, solids, outlets.data(),
           eff.empty() ? nullptr : eff.data(), inl, nullptr, or_null(feed_totals), nullptr, nullptr, nullptr,
           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, c4, nullptr, nullptr,
           or_null(feed_factors), DMS_NCOMP.data(), nullptr, nullptr, nullptr);
  }

  // Word w of material outlet k, of heat outlet k, REALV word w, entry k of a section.
  Real& sv(Int k, Int w) { return DMS_PLEX[table[static_cast<size_t>(k - 1)] + w - 2].r; }
  Real& heat(Int k) { return DMS_PLEX[table[static_cast<size_t>(k - 1)] - 1].r; }
  Real& rv(Int w) { return realv[static_cast<size_t>(w - 1)]; }
  Int& iv(Int w) { return intv[static_cast<size_t>(w - 1)]; }
  Real& sec(Int w, Int k) { return realv[static_cast<size_t>(iv(w) + k - 2)]; }
  Int& ent(Int w, Int k) { return intv[static_cast<size_t>(iv(w) + k - 2)]; }
  Int n() const { return n_; }
  Int nc() const { return nc_; }
  Int imiss() const { return imiss_; }
  Real mw(const Real* comp) const { return PPUTL_AVEMW(&nc_, idx.data(), comp); }

  // One solid, simulation component `solid`, behind the column list: a solids profile of `rows`
  // positions (one substream's crystals, then their total), all empty, every position's
  // crystals that solid.
  void one_solid(Int solid, Int rows) {
    KDXR_RDNSLD.i(words::NSOLID) = 1;
    KDXR_RDNSLD.i(words::NGROUPD) = 2;
    list(116, nc_ + 1);
    for (Int i = 1; i <= nc_; ++i) ent(116, i) = i;
    ent(116, nc_ + 1) = solid;
    section(882, 2 * rows);
    section(886, rows);
    for (Int k = 1; k <= 2 * rows; ++k) sec(882, k) = 0.0;
    for (Int k = 1; k <= rows; ++k) sec(886, k) = 1.0;
  }

  // A REALV section of len words at INTV word w, and an INTV list (entries missing).
  void section(Int w, Int len) {
    iv(w) = rnext_;
    rnext_ += len;
  }
  Int list(Int w, Int len) {
    iv(w) = inext_;
    inext_ += len;
    return iv(w);
  }

 private:
  static Real* or_null(std::vector<Real>& v) { return v.empty() ? nullptr : v.data(); }
  Int n_ = 0, nc_ = 0, imiss_ = 0, nmat_ = 0, nout_ = 0;
  Int rnext_ = 3000, inext_ = 3000;
};

}  // namespace kdx::restest
