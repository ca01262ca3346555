// Rows of the three-phase Newton system that tie the block's own streams to the column (rows.h):
// the outlet rows (each product's component flows, flow, enthalpy and pressure against the
// phases of the item it leaves) and the terms of the feeds that enter as they are in the items'
// balances. Every derivative is analytic, with the flow transforms' derivatives.
// Also the heat-outlet, stage-flow, pressure, condenser-duty and feed pressure-drop rows, and the
// pressure derivatives along the profile's unknowns.
// Not here (named where met): solids in outlets.
#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/uu/uu.h"
#include "src/feeds/feed_split.h"
#include "src/newton3p/rows.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx::rd3 {

// The feeds' unknowns in item j's component balance i, or (i = 0) its energy balance, as the
// unpacking lays them onto the stages: a share of the feed's flow (all of it to its liquid item,
// or to its vapour item when it enters as vapour), the flow from the component flows (or flow and
// fractions), the enthalpy its own. Derivatives in the row's units before its scaling.
void Rows::feed_gradient(Int j, Int i) {
  if (!jac_ || !sh_.sv || sh_.nin < 1) return;
  const colstate::FeedArrays& fa = st_.feeds;
  if (j <= fa.noslot.size() && (fa.noslot(j) & 1) != 0) return;
  for (Int f = 1; f <= sh_.nin; ++f) {
    const bool a = lay_.code(ls_.dest1, f) == j, b = lay_.code(ls_.dest2, f) == j;
    if (a || b) part_gradient(f, a, b, i);
  }
}

// The terms of feed f in a balance i (i = 0: the energy balance) of an item that takes its liquid
// part (a) or its vapour part (b), along the feed's unknowns: through its split where the column
// or the open system flashes it, else as it enters.
void Rows::part_gradient(Int f, bool a, bool b, Int i) {
  if (f <= ls_.fl.size() && (ls_.fl(f) & 1) != 0) {
    if (sh_.ff) open_feed_gradient(f, a, b, i);
    else split_feed_gradient(f, a, b, i);
    return;
  }
  const colstate::FeedArrays& fa = st_.feeds;
  const Int nsv = sh_.sf ? sh_.nc + 5 : sh_.nctot + 3;
  const auto xv = [&](Int c) { return x_(c - sh_.offs_var); };
  const Real vf = f <= fa.vf.size() ? std::clamp(fa.vf(f), 0.0, 1.0) : 0.0;
  const Real share = (a ? 1.0 - vf : 0.0) + (b && vf > 0.0 ? vf : 0.0);
  const Int u = sh_.offs_var + (f - 1) * nsv;
  const Real h = st_.str.fh.size() >= f ? st_.str.fh(f) : 0.0;
  const Real F = fa.fb.size() >= f ? fa.fb(f) : 0.0;
  if (!sh_.sf) {
    if (i > 0) {
      add(u + i, share * se_.f0);
    } else {
      for (Int k = 1; k <= sh_.nctot; ++k) add(u + k, share * se_.f0 * h);
      add(u + sh_.nctot + 2, share * F * se_.h0);
    }
    return;
  }
  // Extended form: the flow is the flow unknown times the fractions' sum (with open feeds the
  // flow unknown alone, the fractions as they stand).
  const Real x1 = xv(u + 1);
  Real sum = 0.0;
  for (Int k = 1; k <= sh_.nc; ++k) sum += xv(u + 5 + k);
  if (sh_.ff) {
    if (i > 0) {
      if (i > sh_.nc) return;
      add(u + 1, share * se_.f0 * xv(u + 5 + i));
      add(u + 5 + i, share * se_.f0 * x1);
    } else {
      add(u + 1, share * se_.f0 * h);
      add(u + 4, share * F * se_.h0);
    }
    return;
  }
  if (i > 0) {
    if (i > sh_.nc) return;
    add(u + 1, share * se_.f0 * xv(u + 5 + i));
    add(u + 5 + i, share * se_.f0 * x1);
  } else {
    add(u + 1, share * se_.f0 * sum * h);
    for (Int k = 1; k <= sh_.nc; ++k) add(u + 5 + k, share * se_.f0 * x1 * h);
    add(u + 4, share * F * se_.h0);
  }
}

// Feed f's vapour part: its flow of component i (i = 0: its enthalpy flow) as the stages take it,
// with w times its gradient along the feed's unknowns and its flow factor.
Real Rows::vapour_part(Int f, Int i, Real w) {
  const colstate::FeedArrays& fa = st_.feeds;
  if (f < 1 || f > fa.vf.size() || f > fa.fb.size()) return 0.0;
  const Real b = std::clamp(fa.vf(f), 0.0, 1.0);
  const Real each = i > 0 ? (i <= fa.yf.rows() && f <= fa.yf.cols() ? fa.yf(i, f) : 0.0) : (f <= fa.hv.size() ? fa.hv(f) : 0.0);
  if (jac_ && sh_.sv && w != 0.0) {
    const std::map<Int, Real> g = captured([&] {
      part_gradient(f, false, true, i);
      if (const Int c = feed_factor_col(f); c > 0 && fa.vf(f) > 0.0) add(c, b * each * fa.fb(f));
    });
    for (const auto& [c, v] : g) add(c, w * v);
  }
  return fa.fb(f) * b * each;
}

void Rows::dfeed_flow(Int f, Int i, Real w) {
  if (!jac_ || !sh_.sv || f < 1 || f > sh_.nin || i < 1) return;
  const Int nsv = sh_.sf ? sh_.nc + 5 : sh_.nctot + 3, u = sh_.offs_var + (f - 1) * nsv;
  if (!sh_.sf) {
    if (i <= sh_.nctot) add(u + i, w * se_.f0);
    return;
  }
  // Extended form: the flow unknown times the fraction (their sum is folded into the total).
  if (i > sh_.nc) return;
  const auto xv = [&](Int c) { return x_(c - sh_.offs_var); };
  add(u + 1, w * se_.f0 * xv(u + 5 + i));
  add(u + 5 + i, w * se_.f0 * xv(u + 1));
}

// The derivatives of every feed's parts from the feed split, formed once an evaluation: along
// the feed's component flows, its molar enthalpy and its pressure, at which it is flashed
// (forward differences over repeated flashes of a flashed feed). The pressure direction is
// formed whether or not the column's pressures are unknowns: the feed's pressure always is one.
const Rows::FeedSplit* Rows::feed_split() {
  if (split_) return split_.get();
  split_ = std::make_unique<FeedSplit>();
  FeedSplit& d = *split_;
  const Int nf = sh_.nin, nct = sh_.nctot;
  d.nct = nct, d.nf = nf;
  const size_t a = size_t(nct * nct * nf), b = size_t(nct * nf), c = size_t(nf);
  d.lcdf.assign(a, 0.0), d.vcdf.assign(a, 0.0);
  for (auto* v : {&d.lcdh, &d.lcdp, &d.vcdh, &d.vcdp, &d.lqdf, &d.vqdf}) v->assign(b, 0.0);
  for (auto* v : {&d.lqdh, &d.lqdp, &d.vqdh, &d.vqdp}) v->assign(c, 0.0);
  const colstate::FeedArrays& fa = st_.feeds;
  const Streams& str = st_.str;
  if (fa.sl.size() < nf || fa.sv.size() < nf || fa.vf.size() < nf || str.fh.size() < nf || str.fflash.size() < nf ||
      st_.fdtot.size() < nf || st_.fdz.cols() < nf) {
    if (failed.empty()) failed = "the split of the feeds (their arrays are not laid out)";
    return split_.get();
  }
  Real none = 0.0;
  std::vector<Real> work(size_t(std::max<Int>(nct, 1)), 0.0);
  const Int derivs = 1;
  const auto area = [](Int off) { return off > 0 ? &DMS_PLEX[off - 1] : nullptr; };
  const Int before = UU_KDXRC1.i(uurc1::STATUS), pderiv = KDXR_RDPVAR.i(rdpvar::PDERIV);
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  KDXR_RDPVAR.i(rdpvar::PDERIV) = 1;
  // The split perturbs the fractions and pressures it is handed and puts each back as it was.
  RVec z(st_.fdz.data(), nct * nf);
  std::vector<SplitRound> rounds = split_rounds(sh_, st_, false);
  FeedSplit later = d;
  for (size_t r = 0; r < rounds.size(); ++r) {
    SplitRound& q = rounds[r];
    FeedSplit& o = r == 0 ? d : later;
    RFDFLS(st_.th.kops, st_.th.idx, RVec(q.p.data(), Int(q.p.size())), st_.fdtot, z, fa.sl, fa.sv, fa.vf, RVec(),
           RVec(), RVec(), RVec(), str.fh, IVec(q.flags.data(), nf), o.lcdf.data(), o.lcdh.data(), o.lcdp.data(),
           o.vcdf.data(), o.vcdh.data(), o.vcdp.data(), o.lqdf.data(), o.lqdh.data(), o.lqdp.data(), o.vqdf.data(),
           o.vqdh.data(), o.vqdp.data(), str.s44, str.s45, RVec(&none, 1), RVec(work.data(), Int(work.size())),
           area(DMS_STWKWK.i(stwk::IAREA)), area(DMS_STWKWK.i(stwk::RAREA)), DU_RDREA4.r(14), derivs, RVec(), str.fvf,
           str.sid);
    if (r == 0) continue;
    // A later round's feeds take their slices of the derivative arrays.
    for (Int f = 1; f <= nf; ++f) {
      if (!q.own[size_t(f - 1)]) continue;
      const size_t p2 = size_t(nct * nct * (f - 1)), p1 = size_t(nct * (f - 1)), p0 = size_t(f - 1);
      for (size_t e = 0; e < size_t(nct * nct); ++e) d.lcdf[p2 + e] = later.lcdf[p2 + e], d.vcdf[p2 + e] = later.vcdf[p2 + e];
      for (size_t e = 0; e < size_t(nct); ++e) {
        for (auto m : {&FeedSplit::lcdh, &FeedSplit::lcdp, &FeedSplit::vcdh, &FeedSplit::vcdp}) (d.*m)[p1 + e] = (later.*m)[p1 + e];
        const size_t w = p0 + size_t(nf) * e;
        d.lqdf[w] = later.lqdf[w], d.vqdf[w] = later.vqdf[w];
      }
      for (auto m : {&FeedSplit::lqdh, &FeedSplit::lqdp, &FeedSplit::vqdh, &FeedSplit::vqdp}) (d.*m)[p0] = (later.*m)[p0];
    }
  }
  KDXR_RDPVAR.i(rdpvar::PDERIV) = pderiv;
  if (const Int status = UU_KDXRC1.i(uurc1::STATUS); status != 0 && failed.empty())
    failed = "the flash of a feed split onto its stages (status " + fmt::I(status, 0) + ")";
  UU_KDXRC1.i(uurc1::STATUS) = before;
  return split_.get();
}

// The column of feed f's pressure unknown (the stream form's block).
Int Rows::feed_pressure_col(Int f) const { return feed_first(f) + (sh_.sf ? 3 : sh_.nctot + 3); }

// The terms of feed f, split by a flash, in item j's component balance i (i = 0: its energy
// balance): its liquid part when the item takes it (a), its vapour part (b), along the feed's
// unknowns. Derivatives in the row's units before its scaling.
void Rows::split_feed_gradient(Int f, bool a, bool b, Int i) {
  const FeedSplit* d = feed_split();
  const colstate::FeedArrays& fa = st_.feeds;
  const Int nct = sh_.nctot, nf = sh_.nin, nsv = sh_.sf ? sh_.nc + 5 : nct + 3;
  const Int u = sh_.offs_var + (f - 1) * nsv;
  if (i > nct || f > fa.fb.size() || f > fa.vf.size()) return;
  const auto at2 = [&](const std::vector<Real>& v, Int k, Int m) { return v[size_t((k - 1) + nct * (m - 1) + nct * nct * (f - 1))]; };
  const auto at1 = [&](const std::vector<Real>& v, Int k) { return v[size_t((k - 1) + nct * (f - 1))]; };
  const auto atq = [&](const std::vector<Real>& v, Int m) { return v[size_t((f - 1) + nf * (m - 1))]; };
  // The parts' change along the feed's flow of component m, and along its molar enthalpy.
  const auto along = [&](Int m) {
    if (i > 0) return (a ? at2(d->lcdf, i, m) : 0.0) + (b ? at2(d->vcdf, i, m) : 0.0);
    return (a ? atq(d->lqdf, m) : 0.0) + (b ? atq(d->vqdf, m) : 0.0);
  };
  const Real dh = i > 0 ? (a ? at1(d->lcdh, i) : 0.0) + (b ? at1(d->vcdh, i) : 0.0)
                        : (a ? d->lqdh[size_t(f - 1)] : 0.0) + (b ? d->vqdh[size_t(f - 1)] : 0.0);
  const Real f0 = se_.f0;
  // The flash runs at the feed's own pressure.
  const Real dp = i > 0 ? (a ? at1(d->lcdp, i) : 0.0) + (b ? at1(d->vcdp, i) : 0.0)
                        : (a ? d->lqdp[size_t(f - 1)] : 0.0) + (b ? d->vqdp[size_t(f - 1)] : 0.0);
  add(feed_pressure_col(f), dp * se_.p0);
  if (!sh_.sf) {
    for (Int m = 1; m <= nct; ++m) add(u + m, f0 * along(m));
    add(u + nct + 2, se_.h0 * dh);
    return;
  }
  // Extended form: component m's flow is the flow unknown times its fraction. At fixed molar
  // enthalpy the flash is homogeneous in the flows, so the flow unknown moves both parts in
  // proportion: its entry is what the item takes of the feed over that unknown.
  const Real x1 = x_(u + 1 - sh_.offs_var), vf = std::clamp(fa.vf(f), 0.0, 1.0), fb = fa.fb(f);
  Real taken = 0.0;
  if (i > 0) {
    taken = (a && i <= fa.xf.rows() ? (1.0 - vf) * fa.xf(i, f) : 0.0) + (b && i <= fa.yf.rows() ? vf * fa.yf(i, f) : 0.0);
  } else {
    taken = (a && f <= fa.hl.size() ? (1.0 - vf) * fa.hl(f) : 0.0) + (b && f <= fa.hv.size() ? vf * fa.hv(f) : 0.0);
  }
  if (x1 > 0.0) {
    add(u + 1, taken * fb / x1);
  } else {
    Real g = 0.0;
    for (Int m = 1; m <= sh_.nc; ++m) g += along(m) * x_(u + 5 + m - sh_.offs_var);
    add(u + 1, f0 * g);
  }
  for (Int m = 1; m <= sh_.nc; ++m) add(u + 5 + m, f0 * x1 * along(m));
  add(u + 4, se_.h0 * dh);
}

// Feed f's vapour part as a Murphree stage reads it: a flow a (its vapour fraction, limited to
// [0, 1], times its flow and flow factor) of composition y. The stage's entering composition
// moves by (d(a y_i) - yin da) / vin; w carries the 1 / vin and the row's factor. A feed entering
// whole is all vapour or all liquid; a feed the column flashes moves through the flash (its
// derivatives, its pressure among them); an open feed through its own split unknowns.
void Rows::dfeed_vapour(Int f, Int i, Real w, Real yin) {
  if (!jac_ || !sh_.sv || f < 1 || f > sh_.nin || i < 1 || i > sh_.nc) return;
  const colstate::FeedArrays& fa = st_.feeds;
  if (f > fa.vf.size() || f > fa.yf.cols() || f > st_.fdtot.size()) return;
  const Int nct = sh_.nctot, u = feed_first(f);
  const auto xv = [&](Int c) { return x_(c - sh_.offs_var); };
  const Real factor = sh_.fr && f <= st_.ffv.size() ? st_.ffv(f) : 1.0;
  const Real W = w * factor, vf = fa.vf(f), bv = std::clamp(vf, 0.0, 1.0);
  const Real a = bv * st_.fdtot(f), yi = fa.yf(i, f);
  const bool flashed = f <= ls_.fl.size() && (ls_.fl(f) & 1) != 0;
  if (flashed && sh_.ff) {
    dfeed_flow(f, W * bv * (yi - yin));
    add(flash_frac(f, i, true), W * a);
    if (vf > 0.0 && vf < 1.0) add(flash_col(f, flash_slot(f, 1)), W * st_.fdtot(f) * (yi - yin));
    return;
  }
  if (flashed) {
    const FeedSplit* d = feed_split();
    if (d->vcdf.size() < size_t(nct * nct * f)) return;
    // Along each of the split's variables v: d(a y_i)/dv - yin sum over k of d(a y_k)/dv.
    const auto along = [&](Int m) {
      Real s = 0.0;
      for (Int k = 1; k <= nct; ++k)
        s += ((k == i ? 1.0 : 0.0) - yin) * d->vcdf[size_t((k - 1) + nct * (m - 1) + nct * nct * (f - 1))];
      return s;
    };
    const auto single = [&](const std::vector<Real>& g) {
      Real s = 0.0;
      for (Int k = 1; k <= nct; ++k) s += ((k == i ? 1.0 : 0.0) - yin) * g[size_t((k - 1) + nct * (f - 1))];
      return s;
    };
    add(feed_pressure_col(f), W * single(d->vcdp) * se_.p0);
    if (!sh_.sf) {
      for (Int m = 1; m <= nct; ++m) add(u + m, W * se_.f0 * along(m));
      add(u + nct + 2, W * se_.h0 * single(d->vcdh));
      return;
    }
    // Extended form: at fixed molar enthalpy the flash is homogeneous in the flow unknown.
    const Real x1 = xv(u + 1);
    if (x1 > 0.0) {
      add(u + 1, W * a * (yi - yin) / x1);
    } else {
      Real g = 0.0;
      for (Int m = 1; m <= sh_.nc; ++m) g += along(m) * xv(u + 5 + m);
      add(u + 1, W * se_.f0 * g);
    }
    for (Int m = 1; m <= sh_.nc; ++m) add(u + 5 + m, W * se_.f0 * x1 * along(m));
    add(u + 4, W * se_.h0 * single(d->vcdh));
    return;
  }
  // Entering whole: the split left it all vapour (vf 1) with the feed's own composition.
  if (!(bv > 0.0)) return;
  if (!sh_.sf) {
    // a y_k is its component flow unknown; a their sum.
    for (Int m = 1; m <= nct; ++m) add(u + m, W * bv * se_.f0 * ((m == i ? 1.0 : 0.0) - yin));
    return;
  }
  // Extended form: a y_k = flow x fraction k; a = flow x the fractions' sum (with open feeds the
  // flow alone, the fractions as they stand).
  const Real x1 = xv(u + 1);
  Real sum = 0.0;
  for (Int m = 1; m <= sh_.nc; ++m) sum += xv(u + 5 + m);
  if (sh_.ff) sum = 1.0;
  add(u + 1, W * bv * se_.f0 * (xv(u + 5 + i) - yin * sum));
  for (Int m = 1; m <= sh_.nc; ++m)
    add(u + 5 + m, W * bv * se_.f0 * x1 * ((m == i ? 1.0 : 0.0) - (sh_.ff ? 0.0 : yin)));
}

// The column of feed f's flow factor when it is an unknown: the k-th such feed of the item that
// holds it.
Int Rows::feed_factor_col(Int f) const {
  if (!sh_.fr || f < 1 || f > ls_.ffac.size() || ls_.ffac(f) >= 0) return 0;
  const Int h = lay_.holder(f);
  Int k = 0;
  for (Int g = 1; g <= f; ++g) k += (ls_.ffac(g) < 0 && lay_.holder(g) == h) ? 1 : 0;
  return col(K::FFAC, h, k);
}

// The unpacking moves a factor's change times the feed's flow onto the stages its parts enter
// (split by its vapour fraction): the stage's component feeds (i > 0) and enthalpy flow (i = 0)
// move with the factor at that rate. Derivatives in the row's units before its scaling.
void Rows::feed_factor_gradient(Int j, Int i, Real w) {
  if (!jac_ || !sh_.fr || (j <= ls_.noin.size() && (ls_.noin(j) & 1) != 0)) return;
  const colstate::FeedArrays& fa = st_.feeds;
  for (Int f = 1; f <= sh_.nin; ++f) {
    const Int c = feed_factor_col(f);
    if (c == 0 || f > fa.sl.size() || f > fa.sv.size() || f > fa.vf.size() || f > fa.fb.size()) continue;
    const bool a = fa.sl(f) == j, b = fa.sv(f) == j && fa.vf(f) > 0.0;
    if (!a && !b) continue;
    const Real vf = std::clamp(fa.vf(f), 0.0, 1.0);
    Real g = 0.0;
    if (i > 0)
      g = (a && i <= fa.xf.rows() ? (1.0 - vf) * fa.xf(i, f) : 0.0) + (b && i <= fa.yf.rows() ? vf * fa.yf(i, f) : 0.0);
    else
      g = (a && f <= fa.hl.size() ? (1.0 - vf) * fa.hl(f) : 0.0) + (b && f <= fa.hv.size() ? vf * fa.hv(f) : 0.0);
    add(c, w * g * fa.fb(f));
  }
}

// The molar volumes of item j's phases from the property monitor, or from the simple models the
// refit keeps (the liquids' volumes, the vapour's R T / P + A + B (T - T*)), with their component
// values and slopes when the Jacobian is wanted.
const Rows::ItemVol* Rows::volumes(Int j) {
  if (const auto f = vol_.find(j); f != vol_.end()) return f->second.get();
  auto owned = std::make_unique<ItemVol>(sh_.nc);
  ItemVol& w = *owned;
  vol_[j] = std::move(owned);
  const Thermo& th = st_.th;
  const Int nc = sh_.nc;
  // A phase without a model of its own (the simple models fit the volumes the reactions read)
  // is not evaluated.
  w.have[0] = lay_.L1(j) && (th.rig || th.vl1.size() >= j);
  w.have[1] = lay_.L2(j) && (th.rig || th.vl2.size() >= j);
  w.have[2] = lay_.V(j) && (th.rig || (th.avv.size() >= j && th.bvv.size() >= j));
  Vol a;
  a.item = j, a.n = nc, a.lrig = th.rig;
  if (!th.rig) {
    if (w.have[0]) a.vl1s = th.vl1(j);
    if (w.have[1]) a.vl2s = th.vl2(j);
    if (w.have[2]) a.avv = th.avv(j), a.bvv = th.bvv(j);
  }
  a.t = st_.T(j), a.tv = lay_.TV(j) && st_.TV.size() >= j ? st_.TV(j) : a.t, a.p = st_.P(j);
  a.tref = th.tref.size() >= j ? th.tref(j) : a.t;
  a.x1 = st_.x1.col(j), a.x2 = st_.x2.col(j), a.y = st_.y.col(j);
  a.fl1 = st_.l1.col(j), a.fl2 = st_.l2.col(j), a.fv = st_.v.col(j);
  for (Int i = 1; i <= nc; ++i) a.sl1 += a.fl1(i), a.sl2 += a.fl2(i), a.sv += a.fv(i);
  a.idx = th.idx.size() >= nc ? th.idx.sub(1, nc) : IVec();
  std::vector<Int> kop(12, 0);
  option_sets(j, kop);
  a.kop = IVec(kop.data(), 12);
  a.lvol1 = w.have[0], a.lvol2 = w.have[1], a.lvolv = w.have[2];
  a.vl1n = RVec(w.vn[0].data(), nc), a.vl2n = RVec(w.vn[1].data(), nc), a.vvn = RVec(w.vn[2].data(), nc);
  a.cpwork = RVec(w.cpwork.data(), Int(w.cpwork.size()));
  a.kph = ls_.cls.size() >= nc ? ls_.cls.sub(1, nc) : IVec();
  a.mode = jac_ ? 3 : 1;
  a.eps = DU_RDREA4.r(14) > 0.0 ? DU_RDREA4.r(14) : 1.0e-6;
  RD3VOL(a);
  if (a.status != 0 && failed.empty())
    failed = "the molar volumes of item " + fmt::I(j, 0) + " (status " + fmt::I(a.status, 0) + ")";
  w.v[0] = a.vl1, w.v[1] = a.vl2, w.v[2] = a.vv;
  w.dt[0] = a.dvl1t, w.dt[1] = a.dvl2t, w.dt[2] = a.dvvt, w.dp[0] = a.dvl1p, w.dp[1] = a.dvl2p, w.dp[2] = a.dvvp;
  w.amount[0] = a.sl1, w.amount[1] = a.sl2, w.amount[2] = a.sv;
  return a.status == 0 ? &w : nullptr;
}

// What an outlet of the kind takes of item s's solids, from the shares phi it takes of the
// liquids (rank: their draw unknowns, 0 where a share is no unknown): the solids go with one
// liquid, whole or by that liquid's draw fraction; a vapour outlet takes none.
Rows::OutletSolids Rows::outlet_solids(Int s, Int kind, const Real phi[3], const Int rank[3]) const {
  OutletSolids o;
  if (s < 1 || s > sh_.nitem || !lay_.S(s) || sh_.nsolid < 1) return o;
  const bool with1 = s <= ls_.sl1.size() && (ls_.sl1(s) & 1) != 0, split = s <= ls_.sd.size() && (ls_.sd(s) & 1) != 0;
  o.taken = kind == -1 || kind == 0 || (kind == 2 && with1) || (kind == 3 && !with1);
  if (!o.taken) return o;
  const int ph = with1 ? 0 : 1;
  o.sigma = split ? phi[ph] : 1.0;
  if (split && rank[ph]) o.share = col(with1 ? K::LSD1 : K::LSD2, s, rank[ph]);
  for (Int m = 1; m <= sh_.nsolid; ++m) o.total += st_.s(m, s);
  return o;
}

namespace {
// The component and draw unknowns of each phase an outlet takes: liquid 1, liquid 2, vapour.
constexpr K kOutletComp[3] = {K::CLQ1, K::CLQ2, K::CVAP}, kOutletDraw[3] = {K::LSD1, K::LSD2, K::VSDR};
}  // namespace

// What outlet o of kind `kind` takes of item s: the phases, their shares, its solids, and the
// columns of its unknowns (component flows, flow, enthalpy, pressure; or flow, temperature,
// pressure, enthalpy, volume, fractions in the extended form).
Rows::OutletTake Rows::outlet_take(Int o, Int s, Int kind) const {
  const size_t q = size_t(o - 1);
  const bool ext = sh_.sf;
  const Int nc = sh_.nc, nct = sh_.nctot;
  OutletTake t;
  t.o = o, t.s = s, t.kind = kind;
  t.in = s >= 1 && s <= sh_.nitem;
  t.take[0] = t.in && lay_.L1(s) && (kind == -1 || kind == 0 || kind == 2);
  t.take[1] = t.in && lay_.L2(s) && (kind == -1 || kind == 0 || kind == 3);
  t.take[2] = t.in && lay_.V(s) && (kind == -1 || kind == 1);
  const Int off[3] = {ls_.oo1[q], ls_.oo2[q], ls_.oov[q]};
  const IVec* dp[3] = {&ls_.dp1, &ls_.dp2, &ls_.dpv};
  for (int ph = 0; ph < 3; ++ph) {
    if (!t.take[ph]) continue;
    const Int nd = ph == 0 ? lay_.nd1(s) : ph == 1 ? lay_.nd2(s) : lay_.ndv(s);
    if (off[ph] >= 0 && off[ph] < nd)
      t.rank[ph] = off[ph] + 1, t.phi[ph] = sf(ph + 1, (*dp[ph])(s) + off[ph]);
    else
      t.phi[ph] = off[ph] == -2 ? 1.0 : 0.0;
  }
  // The item's solids: what the outlet takes of them (sigma), the share unknown they follow (the
  // liquid they go with, when they leave by its draw fractions), their flows.
  t.sol = outlet_solids(s, kind, t.phi, t.rank);
  const Int nsv = ext ? nc + 5 : nct + 3, u = sh_.offs_var + sh_.nin * nsv + sh_.nqin + (o - 1) * nsv;
  t.u = u;
  t.cF = ext ? u + 1 : u + nct + 1, t.cH = ext ? u + 4 : u + nct + 2, t.cP = ext ? u + 3 : u + nct + 3;
  const Real F = st_.str.pf(o);
  t.F = F, t.fl = std::fabs(F) < 1.0e-8 ? (F < 0.0 ? -1.0e-8 : 1.0e-8) : F;
  return t;
}

// Whether phase ph carries component k: the vapour what is volatile, the liquids what is not
// (liquid 2 only the water beside free water).
bool Rows::outlet_has(int ph, Int k) const {
  const Int c = ls_.cls(k);
  return ph == 2 ? c >= 0 : (c < 1 && (ph == 0 || !sh_.fw || k == sh_.kw));
}

Real Rows::outlet_total(const OutletTake& t, int ph) const {
  Real n = 0.0;
  for (Int k = 1; k <= sh_.nc; ++k)
    if (outlet_has(ph, k)) n += flow(kOutletComp[ph], t.s, k);
  return n;
}

void Rows::outlet_scaled(Real r, Real by) {
  f.back() = r / by;
  grad_.divide(by);
}

// Solid m: the product's flow of it is the share of the item's solid it takes.
void Rows::outlet_solid_row(const OutletTake& t, Int b) {
  const Int m = b - sh_.nc, s = t.s;
  Real r = -st_.str.pc(b, t.o);
  add(t.u + b, -se_.f0);
  if (t.sol.taken) {
    r += t.sol.sigma * st_.s(m, s);
    add(col(K::CSLD, s, m), t.sol.sigma);
    if (t.sol.share) add(t.sol.share, st_.s(m, s));
  }
  outlet_scaled(r, se_.f0);
}

// Component b: the product's flow of it against the shares of the phases' flows it takes.
void Rows::outlet_component_row(const OutletTake& t, Int b) {
  const Streams& str = st_.str;
  const Int o = t.o, s = t.s;
  Real r = -str.pc(b, o);
  if (sh_.sf) {
    // The component flow is the flow times its fraction.
    const Real z = t.F != 0.0 ? str.pc(b, o) / t.F : x_(t.u + 5 + b - sh_.offs_var);
    add(t.cF, -z * se_.f0), add(t.u + 5 + b, -t.fl);
  } else {
    add(t.u + b, -se_.f0);
  }
  for (int ph = 0; ph < 3; ++ph) {
    if (!t.take[ph] || !outlet_has(ph, b)) continue;
    const Real n = flow(kOutletComp[ph], s, b);
    r += t.phi[ph] * n;
    dflow(kOutletComp[ph], s, b, t.phi[ph]);
    if (t.rank[ph]) add(col(kOutletDraw[ph], s, t.rank[ph]), n);
  }
  outlet_scaled(r, se_.f0);
}

// The flow: the shares of the phases' flows and of the solids it takes.
void Rows::outlet_flow_row(const OutletTake& t) {
  const Int s = t.s;
  Real r = -t.F;
  add(t.cF, -se_.f0);
  for (int ph = 0; ph < 3; ++ph) {
    if (!t.take[ph]) continue;
    r += t.phi[ph] * outlet_total(t, ph);
    for (Int k = 1; k <= sh_.nc; ++k)
      if (outlet_has(ph, k)) dflow(kOutletComp[ph], s, k, t.phi[ph]);
    if (t.rank[ph]) add(col(kOutletDraw[ph], s, t.rank[ph]), outlet_total(t, ph));
  }
  if (t.sol.taken) {
    r += t.sol.sigma * t.sol.total;
    for (Int m = 1; m <= sh_.nsolid; ++m) add(col(K::CSLD, s, m), t.sol.sigma);
    if (t.sol.share) add(t.sol.share, t.sol.total);
  }
  outlet_scaled(r, se_.f0);
}

// The enthalpy flow: the shares of the phases' and the solids' heat it takes.
void Rows::outlet_enthalpy_row(const OutletTake& t) {
  const Streams& str = st_.str;
  const Int o = t.o, s = t.s;
  Real r = -t.F * str.ph(o);
  add(t.cF, -str.ph(o) * se_.f0);
  add(t.cH, -t.fl * se_.h0);
  if (t.any() || t.sol.taken) {
    const ItemHeat* h = heat(s);
    if (h == nullptr) return;
    const Real e[3] = {h->sl1 * h->hl1, h->sl2 * h->hl2, h->sv * h->hv};
    for (int ph = 0; ph < 3; ++ph) {
      if (!t.take[ph]) continue;
      r += t.phi[ph] * e[ph];
      dheat(*h, ph + 1, s, t.phi[ph]);
      if (t.rank[ph]) add(col(kOutletDraw[ph], s, t.rank[ph]), e[ph]);
    }
    if (t.sol.taken) {
      const Real es = solids_heat(*h, s, t.sol.sigma);
      r += t.sol.sigma * es;
      if (t.sol.share) add(t.sol.share, es);
    }
  }
  outlet_scaled(r, se_.f0 * se_.h0);
}

// The pressure the outlet leaves at.
void Rows::outlet_pressure_row(const OutletTake& t) {
  const Streams& str = st_.str;
  const Real p = t.in ? st_.P(t.s) : str.pp(t.o);
  f.back() = (p - str.pp(t.o)) / se_.p0;
  add(t.cP, -1.0);
  if (t.in) dpressure(t.s, 1.0);
}

// The temperature it leaves at: a vapour outlet's the vapour's own where the stage keeps one.
void Rows::outlet_temperature_row(const OutletTake& t) {
  const Streams& str = st_.str;
  const Int s = t.s;
  const bool vap = t.kind == 1 && t.in && lay_.TV(s);
  const Real temp = !t.in ? str.pt(t.o) : vap ? st_.TV(s) : st_.T(s);
  f.back() = se_.t0 * (temp - str.pt(t.o));
  add(t.u + 2, -1.0);
  if (t.in) add(col(vap ? K::TEMPV : K::TEMP, s), 1.0);
}

// The molar volume: of the phase it takes, or the flow-weighted one of the phases it takes.
void Rows::outlet_volume_row(const OutletTake& t) {
  const Int s = t.s, nc = sh_.nc, kind = t.kind;
  const Real smv = DU_RDREA4.r(18), vk = st_.str.pv(t.o);
  Real r = 0.0;
  if (t.any() && !st_.th.rig) return mark("the simple volume models of the outlet rows");
  const ItemVol* w = t.any() ? volumes(s) : nullptr;
  if (t.any() && w == nullptr) return;
  // An item's temperature column for phase ph (the vapour's own where the stage keeps one).
  const auto tcol = [this, s](int ph) { return col(ph == 2 && lay_.TV(s) ? K::TEMPV : K::TEMP, s); };
  if (kind == -1 || kind == 0) {
    r = -t.F * vk;
    add(t.cF, -vk * se_.f0), add(t.u + 5, -t.fl * smv);
    for (int ph = 0; ph < 3; ++ph) {
      if (!t.take[ph]) continue;
      const Real amount = w->amount[ph];
      r += t.phi[ph] * amount * w->v[ph];
      for (Int k = 1; k <= nc; ++k)
        if (outlet_has(ph, k)) dflow(kOutletComp[ph], s, k, t.phi[ph] * w->vn[ph][size_t(k - 1)]);
      if (t.rank[ph]) add(col(kOutletDraw[ph], s, t.rank[ph]), amount * w->v[ph]);
      add(tcol(ph), t.phi[ph] * amount * w->dt[ph] / se_.t0);
      dpressure(s, t.phi[ph] * amount * w->dp[ph] * se_.p0);
    }
    return outlet_scaled(r, smv * se_.f0);
  }
  const int ph = kind == 1 ? 2 : kind == 2 ? 0 : 1;
  r = -vk;
  add(t.u + 5, -smv);
  if (t.take[ph]) {
    const Real amount = w->amount[ph];
    r += w->v[ph];
    for (Int k = 1; k <= nc; ++k)
      if (outlet_has(ph, k) && amount != 0.0)
        dflow(kOutletComp[ph], s, k, (w->vn[ph][size_t(k - 1)] - w->v[ph]) / amount);
    add(tcol(ph), w->dt[ph] / se_.t0);
    dpressure(s, w->dp[ph] * se_.p0);
  }
  outlet_scaled(r, smv);
}

// Row b of outlet o: its component flow, flow, enthalpy or pressure (temperature and molar volume
// in the extended form) against the share it takes of each phase of its item.
void Rows::outlet_row(const Item& it) {
  const Int o = it.a, b = it.b;
  const size_t q = size_t(o - 1);
  const Streams& str = st_.str;
  const bool ext = sh_.sf;
  if (q >= ls_.ostage.size() || str.pc.cols() < o || str.pf.size() < o || str.ph.size() < o || str.pp.size() < o ||
      (ext && (str.pt.size() < o || str.pv.size() < o)))
    return mark("the outlet index of the stream-variable rows");
  const Int nc = sh_.nc, nct = sh_.nctot;
  // The extended stream carries no solid flows of its own: a product's solids have no unknowns
  // their rows could tie.
  if (ext && sh_.nsolid > 0) return mark(kExtendedSolids);
  const OutletTake t = outlet_take(o, ls_.ostage[q], ls_.okind[q]);
  if (b > nc && b <= nct) return outlet_solid_row(t, b);
  if (b <= nc) return outlet_component_row(t, b);
  if (b == nct + 1) return outlet_flow_row(t);
  if (b == nct + 2) return outlet_enthalpy_row(t);
  if (b == nct + 3) return outlet_pressure_row(t);
  if (b == nct + 4) return outlet_temperature_row(t);
  outlet_volume_row(t);
}

// Item k's duty against the heat streams recorded at its stage (the thermosyphon reboiler's at the
// bottom stage): what comes in less what leaves as heat streams is the item's duty.
void Rows::heat_outlet(Int k) {
  const Streams& str = st_.str;
  if (str.qin.size() < sh_.nqin || str.qout.size() < sh_.nqout || st_.Q.size() < k)
    return mark("the heat streams of the stream-variable form (their arrays are not laid out)");
  const Real sq = se_.f0 * se_.h0;
  const Int at = (sh_.tsr && k == sh_.nsd + sh_.npitem + 1) ? sh_.nstg : k;
  Real r = st_.Q(k);
  add(col(K::DUTY, k), sq);
  for (Int h = 1; h <= sh_.nqin; ++h)
    if (lay_.code(ls_.hqin, h) == at) r -= str.qin(h), add(col(K::HEATIN, h, h, 1), -sq);
  for (Int h = 1; h <= sh_.nqout; ++h)
    if (lay_.code(ls_.hqout, h) == at) r += str.qout(h), add(col(K::HEATOUT, h, h, 1), sq);
  f.back() = r / sq;
  grad_.divide(sq);
}

// Stage s's liquid (or vapour) flow, the sum of its component flows, against its flow unknown.
void Rows::flow_sum(Int s, bool liquid) {
  const RVec& given = liquid ? st_.lflow : st_.vflow;
  if (given.size() < s) return mark("the stage flows of the stream-variable form (their arrays are not laid out)");
  Real r = -given(s);
  const auto take = [&](K comp, bool present, bool liq2) {
    if (!present) return;
    for (Int k = 1; k <= sh_.nc; ++k) {
      const Int c = ls_.cls(k);
      if (liquid ? !(c < 1 && (!liq2 || !sh_.fw || k == sh_.kw)) : c < 0) continue;
      r += flow(comp, s, k);
      dflow(comp, s, k, 1.0);
    }
  };
  if (liquid) take(K::CLQ1, lay_.L1(s), false), take(K::CLQ2, lay_.L2(s), true);
  else take(K::CVAP, lay_.V(s), false);
  add(col(liquid ? K::LIQ_FLOW : K::VAP_FLOW, s), -se_.f0);
  f.back() = r / se_.f0;
  grad_.divide(se_.f0);
}

// The pressure rows: a specified pressure (top or a section's end), a stage of a section against
// the section's start and its share of the section's drop, a decanter or an item past the
// decanters against the stage it hangs on and its own drop.
void Rows::pressure_row(const Item& it) {
  const Streams& str = st_.str;
  const Int nsec = sh_.nsec;
  if (str.pspec.size() < nsec + 1 || str.pdrop.size() < nsec + sh_.ndec + sh_.nitem - sh_.nsd)
    return mark("the pressure sections of the stream-variable form (their arrays are not laid out)");
  const auto P = [&](Int j) { return j >= 1 && j <= st_.P.size() ? st_.P(j) : 0.0; };
  // Each item's pressure along its own unknown, or along the profile's where it follows one.
  const auto dp = [&](Int j, Real w) {
    if (j >= 1 && j <= sh_.nitem) dpressure(j, w);
  };
  Real r = 0.0;
  switch (it.kind) {
    case K::PSPECEQ:
      r = P(it.a) - str.pspec(it.b);
      dp(it.a, 1.0), add(col(K::PSPEC, it.a, it.a), -1.0);
      break;
    case K::PDROP_SECEQ: {
      const Int a = it.a, k = it.b, m = it.p, b = lay_.code(ls_.pend, m);
      const Real share = Real(k - a) / Real(b - a);
      r = P(k) - P(a) - share * str.pdrop(m);
      dp(a, -1.0), dp(k, 1.0), add(col(K::PDROP_SEC, a, a, b), -share);
      break;
    }
    case K::PDROP_DECEQ: {
      const Int s = it.a, d = it.b;
      r = P(sh_.nstg + d) - P(s) - str.pdrop(nsec + d);
      dp(s, -1.0), dp(sh_.nstg + d, 1.0), add(col(K::PDROP_DEC, s, s, d), -1.0);
      break;
    }
    default: {
      const Int s = it.a, q = it.b;
      r = P(sh_.nsd + q) - P(s) - str.pdrop(nsec + sh_.ndec + q);
      dp(s, -1.0), dp(sh_.nsd + q, 1.0), add(col(K::PDROP_PA, s, s, q), -1.0);
      break;
    }
  }
  f.back() = r / se_.p0;
}

// The total condenser duty: the condenser's duty and, where the condenser's liquid goes on to a
// decanter or to the subcooler of a subcooled reflux, that item's.
void Rows::condenser_duty() {
  const Real sq = se_.f0 * se_.h0;
  const Int c = lay_.positions().tcond_item;
  // A duty with neither its unknown nor its balance in the system is the unit solve's value, which
  // the open solve never moves: a total held to it would be stale.
  if (lay_.duty_code(1) == 0 || (c > 0 && c <= st_.Q.size() && lay_.duty_code(c) == 0))
    return mark("the total condenser duty beside a duty outside the system");
  Real r = KDXR_KDXRC5.r(16) - st_.Q(1);
  add(col(K::TCOND_HDUTY, 0), sq), add(col(K::DUTY, 1), -sq);
  if (c > 0 && c <= st_.Q.size()) r -= st_.Q(c), add(col(K::DUTY, c), -sq);
  f.back() = r / sq;
  grad_.divide(sq);
}

// Feed f's pressure less its drop is the pressure of the stage it enters.
void Rows::feed_drop(Int fd) {
  const Streams& str = st_.str;
  if (str.fp.size() < fd || str.fdrop.size() < fd) return mark("the feed pressure drops of the stream-variable form");
  const Int s = lay_.holder(fd);
  if (s < 1 || s > st_.P.size()) return mark("the feed pressure drops of the stream-variable form");
  const Real r = str.fp(fd) - str.fdrop(fd) - st_.P(s);
  add(col(K::STRIN, fd, fd, sh_.sf ? 3 : sh_.nctot + 3), 1.0);
  dpressure(s, -1.0);
  add(col(K::PRDROP, fd, fd), -1.0);
  f.back() = r / se_.p0;
}

Int Rows::pressure_follows(Int j) const {
  if (j >= 1 && j <= sh_.nstg) return j;
  const Streams& str = st_.str;
  // As the unpacking lays the profile onto the decanters and the items past them.
  if (j > sh_.nstg && j <= sh_.nsd) {
    const Int c = j <= str.itemcode.size() ? str.itemcode(j) : 0;
    return c < 0 && -c <= sh_.nstg ? -c : 0;
  }
  const Int k = j - sh_.nsd;
  if (k < 1 || k > str.papres.size() || k > str.pastage.size() || dms::below_marker(str.papres(k), se_.rmiss)) return 0;
  const Int g = str.pastage(k);
  return g >= 1 && g <= sh_.nstg ? g : 0;
}

void Rows::dpressure(Int j, Real w) {
  if (!jac_) return;
  if (sh_.pv[5]) return add(col(K::PRES, j), w);
  if (!sh_.pv[1]) return;
  const Int g = pressure_follows(j);
  if (g < 1) return;
  if (sh_.pv[2]) add(col(K::PRESSURE_1, 0), w);
  // A column drop is spread over the stages below the condenser; a given stage drop wins unless
  // the column drop is the unknown (as the unpacking steps the stages).
  const Real miss = se_.rmiss;
  const bool column = sh_.variable(13) || !dms::below_marker(KDXR_KDXDP.r(3), miss);
  const Int first = sh_.ipk == 1 ? 1 : 2, m = UU_KDXRC1.i(sh_.ipk == 1 ? 15 : 16);
  if (sh_.ipk != 1 && g > 1 && sh_.pv[3]) add(col(K::PDROP_COND, 0), w);
  if (g > first && sh_.pv[4]) {
    if (!column) add(col(K::PDROP_SC, 0), w * Real(g - first));
    else if (m > 0) add(col(K::PDROP_SC, 0), w * Real(g - first) / Real(m));
  }
}

}  // namespace kdx::rd3
