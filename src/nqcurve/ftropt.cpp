// FTROPT: one point of an NQ curve. The column is already on the point's stage count; the stage
// of the curve's feed is moved within its allowed range, the column rerun for every trial stage,
// and the best converged trial kept in the point's slot and, when it betters the curve, as the
// curve's optimum. In the final pass the column is converged once at the block's own layout.
//
// In:     the block (INTV, REALV, feed and product counts, work areas), the run context, slot p.
// Out:    the slot's values and profiles, the curve optimum, the context's curve objective, its
//         failure flag and search mode; the column holds the last trial.
// Status: none of its own; a trial whose run ends with a non-zero status is never stored: it is
//         not a solution of the column.
// Kept:   the one-dimensional search's state, reset on entry.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/format.h"
#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/dms/initv.h"
#include "engine/dms/words.h"
#include "engine/numerics/numerics.h"
#include "engine/props/pputl.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/nq_lists.h"
#include "src/nqcurve/nqcurve.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/report/audit.h"
#include "src/shared/message.h"
#include "src/shared/store.h"
#include "src/shared/block_status.h"

namespace kdx {
namespace {

Real rmiss() { return DMS_RGLOB.r(dmsw::RMISS); }

// Trials a point may take whatever its range: the search needs room to turn once.
constexpr Int kMinTrials = 5;
// Flat objective: this many trials in a row within the flat threshold of the best.
constexpr Int kFlatTrials = 4;

// ZMTH_SEARCH state, kept between calls as the library expects; reset on every entry.
struct SearchState {
  Int mode = 0;
  Real x = 0, f = 0, scale = 1, a = 0, b = 0;
  Real work[8] = {};
};
SearchState& search() {
  static SearchState s;
  return s;
}

// The column as the search sees it: its arrays through the records.
struct FtroptColumn {
  const NqBlock& b;
  Int n;  // current stage count
  Int* iw(Int off) const { return off >= 1 ? reinterpret_cast<Int*>(b.wk1 + (off - 1)) : nullptr; }
  Real* rw(Int off) const { return off >= 1 ? reinterpret_cast<Real*>(b.wk2 + (off - 1)) : nullptr; }
  Real* rv(int w) const {
    const Int at = KDXR_RDINDX.i(w);
    return at >= 1 && at <= b.realv.size() ? &b.realv(at) : nullptr;
  }
  Int* iv(int w) const {
    const Int at = KDXR_RDINDX.i(w);
    return at >= 1 && at <= b.intv.size() ? &b.intv(at) : nullptr;
  }
  Int limit(Int s) const { return std::clamp<Int>(s, 1, n); }
};

// The search state of one call.
struct Search {
  Int k = 0, d = 1;
  Int fs0 = 0, fv0 = 0;
  bool plus_not_worse = false, minus_better = false;
  Real best = 0;
  Int flat = 0;
  Real change = 0;
  Int trials = 0, limit = 0;
  Int lo = 0, hi = 0;
  bool first2 = true, first3 = true;
  bool stored = false;
  // The offsets whose trials decide the turn (+1 and -1, or the first stage past them that a run
  // converged at: a stage whose trial failed is stepped over).
  Int up = 1, down = -1;
};

enum class End { Next, Converged, Failed, Flat };

// Entry step 1.
void heading(const NqContext& ctx, Int n) {
  const std::string l = ctx.final_pass
                            ? "    ** Converging the base case for NSTAGE =" + fmt::I(n, 3) + " **"
                            : "    ** Feed tray optimization for the case with NSTAGE =" + fmt::I(n, 3) + " **";
  history("");
  history(l);
  terminal({"", l});
}

// Entry step 6: every column component has its standard liquid volume.
bool standard_volumes(const FtroptColumn& c) {
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), base = DMS_IPOFF1.i(dmsw::VLSTD);
  const Int* ids = c.iv(rdindx::COMPS);
  if (base == 0 || ids == nullptr) return false;
  for (Int i = 0; i < nc; ++i)
    if (!dms::given(kdx::plex(base + ids[i]).r)) return false;
  return true;
}

// Trial steps 2-3: the optimised feed at t, the feeds that move with it.
Int other_feed_stage(Int opt, Int e, Int t, Int b, Int n, Int nn) {
  if (opt == 4) return e + t - b;
  if (e == b) return t;
  if (e < b) return static_cast<Int>(t + 1.5 - static_cast<Real>(t - 1) * (b - e) / b);
  return static_cast<Int>(t + 0.5 + static_cast<Real>(n - t - 1) * (e - b) / std::max<Int>(nn - b - 1, 1));
}
Int item_stage(Int opt, Int e, Int t, Int b, Int n, Int nn) {
  if (opt == 4) return e + t - b;
  if (e == b) return t;
  if (e < b) return static_cast<Int>(t + 0.5 - static_cast<Real>(b - e) * (t - 1) / std::max<Int>(b - 1, 1));
  return static_cast<Int>(t + 0.5 + static_cast<Real>(e - b) * (n - t - 1) / std::max<Int>(nn - b - 1, 1));
}

void place_feeds(const FtroptColumn& c, const nq::Lists& L, const NqContext& ctx, Search& s, Int& t) {
  const NqBlock& b = c.b;
  Int* fs = c.iw(UU_KDXC15.i(1));
  Int* fv = c.iw(UU_KDXC15.i(2));
  const Int* base = c.iw(KDXR_RDWRK2.i(rdwrk2::BASE_FEED));
  const Int* basev = c.iw(KDXR_RDWRK2.i(rdwrk2::BASE_VFEED));
  if (fs == nullptr || fv == nullptr || base == nullptr || basev == nullptr) return;
  const Int f = ctx.feed, nn = b.intv(intv::NSTG), bb = base[f - 1];
  t = c.limit(s.fs0 + s.k);
  fs[f - 1] = t;
  fv[f - 1] = basev[f - 1] != 0 ? c.limit(s.fv0 + s.k) : 0;
  s.lo = ctx.lo;
  s.hi = ctx.hi;
  if (b.nfeed <= 1) return;
  IMat opt = L.options(8, b.nfeed);
  for (Int j = 1; j <= b.nfeed; ++j) {
    if (j == f || opt.rows() == 0) continue;
    const Int o = opt(ctx.curve, j);
    if ((o != 4 && o != 5) || fs[j - 1] == 1 || fs[j - 1] == c.n) continue;
    const Int e = base[j - 1];
    const Int raw = other_feed_stage(o, e, t, bb, c.n, nn);
    fs[j - 1] = c.limit(raw);
    fv[j - 1] = basev[j - 1] != 0 ? c.limit(basev[j - 1] - e + raw) : 0;
  }
}

// Trial steps 4-5: feedless flags and the stage feed totals.
void distribute_feeds(const FtroptColumn& c, bool totals) {
  const Int m = TPSR_RD3X1.i(rd3x1::NENTRY), nf = c.b.nfeed;
  Int* flags = c.iw(KDXR_RDWORK.i(rdwork::NOFEED));
  const Int* fs = c.iw(UU_KDXC15.i(1));
  const Int* fv = c.iw(UU_KDXC15.i(2));
  const Real* flow = c.rw(KDXR_RDWORK.i(rdwork::FEEDF));
  const Real* vf = c.rw(UU_KDXC15.i(3));
  const Real* hl = c.rw(UU_KDXC15.i(5));
  const Real* hv = c.rw(UU_KDXC15.i(6));
  Real* ft = c.rw(KDXR_RDWORK.i(rdwork::FTOT));
  Real* ht = c.rw(KDXR_RDWORK.i(rdwork::HFEED));
  Real* ht2 = c.rw(KDXR_RDWRK2.i(rdwrk2::FEED_H2));
  if (!flags || !fs || !fv || !flow || !vf) return;
  for (Int j = 1; j <= m; ++j) flags[j - 1] = -1;
  for (Int f = 1; f <= nf; ++f) {
    if ((1.0 - vf[f - 1]) * flow[f - 1] > 0.0 && fs[f - 1] >= 1) flags[fs[f - 1] - 1] = 0;
    if (vf[f - 1] * flow[f - 1] > 0.0 && fv[f - 1] >= 1) flags[fv[f - 1] - 1] = 0;
  }
  if (!totals || !ft || !ht || !ht2 || !hl || !hv) return;
  for (Int j = 1; j <= m; ++j) ft[j - 1] = ht[j - 1] = ht2[j - 1] = 0.0;
  for (Int f = 1; f <= nf; ++f) {
    const Real F = flow[f - 1], v = vf[f - 1];
    if (fs[f - 1] >= 1) {
      const Int s = fs[f - 1] - 1;
      ft[s] += (1.0 - v) * F;
      ht[s] += hl[f - 1] * (1.0 - v) * F;
      ht2[s] += hl[f - 1] * (1.0 - v) * F;
    }
    if (fv[f - 1] >= 1) {
      const Int s = fv[f - 1] - 1;
      ft[s] += v * F;
      ht[s] += hv[f - 1] * v * F;
      ht2[s] += hv[f - 1] * v * F;
    }
  }
}

// Trial step 6: products that move with the feed take their stage-indexed entries along.
void move_products(const FtroptColumn& c, const nq::Lists& L, const NqContext& ctx, Int t) {
  const NqBlock& b = c.b;
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS), nn = b.intv(intv::NSTG);
  IMat opt = L.options(9, b.nprod);
  Int* now = c.iw(KDXR_RDWORK.i(rdwork::PROD_STAGE));
  const Int* base = c.iw(KDXR_RDWRK2.i(rdwrk2::BASE_FEED));
  if (opt.rows() == 0 || now == nullptr || base == nullptr) return;
  const Int bb = base[ctx.feed - 1];
  for (Int j = 1; j <= b.nprod; ++j) {
    const Int o = opt(ctx.curve, j);
    const Int e = b.intv(b.intv(intv::PRODUCT_STAGES) + j - 1);
    if ((o != 4 && o != 5) || dms::is_marker(e, miss) || e == 1 || e == nn) continue;
    const Int to = c.limit(item_stage(o, e, t, bb, c.n, nn)), from = now[j - 1];
    if (to == from || from < 1) continue;
    now[j - 1] = to;
    auto carry_r = [&](Int off) {
      if (Real* a = c.rw(off)) a[to - 1] = a[from - 1], a[from - 1] = 0.0;
    };
    auto carry_i = [&](Int off) {
      if (Int* a = c.iw(off)) a[to - 1] = a[from - 1], a[from - 1] = 0;
    };
    for (Int off : {KDXR_RDWRK2.i(rdwrk2::U), KDXR_RDWRK2.i(rdwrk2::W), KDXR_RDIBAS.i(7), KDXR_RDIBAS.i(8)})
      carry_r(off);
    for (Int off :
         {KDXR_RDWRK2.i(rdwrk2::VDRAW_FLAG), KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG), KDXR_RDIBAS.i(5), KDXR_RDIBAS.i(6)})
      carry_i(off);
    // Each liquid of a three-phase column is drawn on its own, with its own basis and value:
    // all of them go with the product, so that the trial draws what the column draws.
    if (PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)) {
      for (Int off :
           {KDXR_WUDL03.i(66), KDXR_WUDL03.i(67), KDXR_RDWORK.i(rdwork::SD1_FLOW), KDXR_RDWORK.i(rdwork::SD2_FLOW)})
        carry_r(off);
      for (Int off : {KDXR_RDWORK.i(rdwork::SD1_BASIS), KDXR_RDWORK.i(rdwork::SD2_BASIS)}) carry_i(off);
    }
  }
}

// Trial step 6: decanters of a three-phase column that move with the feed, from their base
// stages; the decanter's stage flag and code go with it.
void move_decanters(const FtroptColumn& c, const nq::Lists& L, const NqContext& ctx, Int t, Int p) {
  const Int nd = TPSR_RD3X1.i(rd3x1::NDEC), nn = c.b.intv(intv::NSTG);
  if (!PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) || nd <= 0) return;
  IMat opt = L.options(48, nd), d51 = L.items(51, nd);
  const Int* base = c.iw(KDXR_RDWRK2.i(rdwrk2::BASE_DEC));
  const Int* fbase = c.iw(KDXR_RDWRK2.i(rdwrk2::BASE_FEED));
  Int* flag = c.iw(KDXR_WUDL03.i(1));
  Int* code = c.iw(KDXR_WUDL03.i(63));
  const Int at = c.b.intv(intv::DEC_STAGES);
  if (opt.rows() == 0 || !base || !fbase || !flag || !code || at < 1 || at + nd - 1 > c.b.intv.size()) return;
  const Int bb = fbase[ctx.feed - 1];
  for (Int j = 1; j <= nd; ++j) {
    const Int o = opt(ctx.curve, j), e = base[j - 1];
    if ((o != 4 && o != 5) || e == 1 || e == nn) continue;
    const Int to = c.limit(item_stage(o, e, t, bb, c.n, nn));
    Int& now = c.b.intv(at + j - 1);
    if (d51.rows() > 0 && p <= d51.cols()) d51(j, p) = to;
    if (to == now || now < 1 || now > c.n) continue;
    const Int from = now;
    flag[from - 1] = -1;
    flag[to - 1] = 0;
    code[to - 1] = code[from - 1] < 1 ? -(j + c.n) : j + c.n;
    code[from - 1] = from;
    now = to;
  }
}

// Trial step 6: pumparounds that move with the feed.
void move_pumparounds(const FtroptColumn& c, const nq::Lists& L, const NqContext& ctx, Int t, Int p) {
  const Int npa = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS), nn = c.b.intv(intv::NSTG);
  if (npa <= 0) return;
  IMat opt = L.options(47, npa);
  IMat d49 = L.items(49, npa), d50 = L.items(50, npa);
  Int* draw = c.iv(35);
  Int* ret = c.iv(36);
  const Int* bd = c.iw(KDXR_RDWRK2.i(rdwrk2::BASE_PA_DRAW));
  const Int* br = c.iw(KDXR_RDWRK2.i(rdwrk2::BASE_PA_RETURN));
  const Int* base = c.iw(KDXR_RDWRK2.i(rdwrk2::BASE_FEED));
  if (opt.rows() == 0 || !draw || !ret || !bd || !br || !base) return;
  const Int bb = base[ctx.feed - 1];
  for (Int j = 1; j <= npa; ++j) {
    if (opt(ctx.curve, j) == 1) continue;
    const Int nd = item_stage(5, bd[j - 1], t, bb, c.n, nn);
    Int nr = item_stage(5, br[j - 1], t, bb, c.n, nn);
    if (nr == nd) nr = nd + (br[j - 1] - bd[j - 1]);
    draw[j - 1] = nd;
    ret[j - 1] = nr;
    if (d49.rows() > 0 && p <= d49.cols()) d49(j, p) = nd, d50(j, p) = nr;
  }
}

// Trial step 8: the items that stay in place bound the search.
void range(const FtroptColumn& c, const nq::Lists& L, const NqContext& ctx, Search& s) {
  const NqBlock& b = c.b;
  auto bound = [&](Int st) {
    const Int d = st - s.fs0;
    if (d > 0) s.hi = std::min(s.hi, d);
    if (d < 0) s.lo = std::max(s.lo, d);
  };
  const Int* fs = c.iw(UU_KDXC15.i(1));
  IMat fopt = L.options(8, b.nfeed), popt = L.options(9, b.nprod);
  for (Int j = 1; j <= b.nfeed && fs && fopt.rows() > 0; ++j)
    if (j != ctx.feed && fopt(ctx.curve, j) != 5) bound(fs[j - 1]);
  const Int* now = c.iw(KDXR_RDWORK.i(rdwork::PROD_STAGE));
  if (b.nprod > 2 && now && popt.rows() > 0)
    for (Int j = 1; j <= b.nprod; ++j)
      if (popt(ctx.curve, j) != 5 && now[j - 1] != 1 && now[j - 1] != c.n) bound(now[j - 1]);
  const Int npa = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS);
  IMat aopt = L.options(47, npa);
  const Int* draw = c.iv(35);
  const Int* ret = c.iv(36);
  for (Int j = 1; j <= npa && draw && ret && aopt.rows() > 0; ++j)
    if (aopt(ctx.curve, j) != 5) bound(draw[j - 1]), bound(ret[j - 1]);
  const Int nd = TPSR_RD3X1.i(rd3x1::NDEC);
  if (!PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) || nd <= 0) return;
  IMat dopt = L.options(48, nd);
  const Int* dbase = c.iw(KDXR_RDWRK2.i(rdwrk2::BASE_DEC));
  for (Int j = 1; j <= nd && dbase && dopt.rows() > 0; ++j)
    if (dopt(ctx.curve, j) != 5) bound(dbase[j - 1]);
}

// The values of a trial.
struct Values {
  Real qc = 0, qr = 0, rr = 0, mass = 0, vol = 0;
};

Real ratio(Real r, Real d) { return d > 0.0 ? r / d : rmiss(); }

Values evaluate(const FtroptColumn& c, bool volumes) {
  Values v;
  const Real* q = c.rv(rdindx::Q);
  const Real* l = c.rv(rdindx::L);
  const Real* vap = c.rv(rdindx::V);
  const Real* x = c.rv(rdindx::X);
  const Real* y = c.rv(rdindx::Y);
  const Real* x1 = c.rv(rdindx::X1);
  const Real* x2 = c.rv(rdindx::X2);
  const Int* ids = c.iv(rdindx::COMPS);
  Int nc = TPSR_RD3X1.i(rd3x1::NC);
  if (!q || !l || !vap || !x || !y || !ids) return Values{rmiss(), rmiss(), rmiss(), rmiss(), rmiss()};
  v.qc = q[0] + (UU_KDXRC1.i(uurc1::SUBCOOL) > 0 ? UU_KDXC10.r(uufw::QSUB) : 0.0);
  v.qr = q[c.n - 1];
  auto mw = [&](const Real* z) { return PPUTL_AVEMW(&nc, ids, z); };
  auto vl = [&](const Real* z) { return PPUTL_AVEVL(&nc, ids, z); };
  // A stage's composition starts at its own block of NC values.
  auto at = [&](const Real* z, Int s) { return z + (s - 1) * nc; };
  const Real* w37 = c.rw(KDXR_RDWRK2.i(rdwrk2::U));
  const Real* w61 = c.rw(KDXR_WUDL03.i(wudl03::LP));
  const Real* w64 = c.rw(KDXR_WUDL03.i(64));
  const Real* w65 = c.rw(KDXR_WUDL03.i(65));
  const Real* w66 = c.rw(KDXR_WUDL03.i(66));
  const Real* w67 = c.rw(KDXR_WUDL03.i(67));
  const Int s = std::max<Int>(KDXR_RDR3X6.i(1), 1);
  const Real v1 = vap[0], l1 = l[0];
  Real r = 0, d = 0, rm = 0, dm = 0, rv = 0, dv = 0;
  if (PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)) {
    if (!w61 || !w37 || !w64 || !w65 || !w66 || !w67 || !x1 || !x2)
      return Values{v.qc, v.qr, rmiss(), rmiss(), rmiss()};
    r = w61[s - 1];
    d = v1 + w37[s - 1];
    rm = w64[s - 1] * mw(at(x1, s)) + w65[s - 1] * mw(at(x2, s));
    dm = w66[s - 1] * mw(at(x1, s)) + w67[s - 1] * mw(at(x2, s)) + v1 * mw(y);
    rv = w64[s - 1] * vl(at(x1, s)) + w65[s - 1] * vl(at(x2, s));
    dv = w66[s - 1] * vl(at(x1, s)) + w67[s - 1] * vl(at(x2, s)) + v1 * vl(y);
  } else if (TPSR_RDR3X1.i(rdr3x1::NPA) <= 0 && !KDXR_RDLTDR.on(1)) {
    if (!w37) return Values{v.qc, v.qr, rmiss(), rmiss(), rmiss()};
    r = l1;
    d = v1 + w37[0];
    rm = l1 * mw(x);
    dm = w37[0] * mw(x) + v1 * mw(y);
    rv = l1 * vl(x);
    dv = w37[0] * vl(x) + v1 * vl(y);
  } else {
    if (!w64 || !w66 || !w37) return Values{v.qc, v.qr, rmiss(), rmiss(), rmiss()};
    const RefluxRatios b = stage_draw_reflux(s, nc, ids, v1, w37, w64, w66, x, y, volumes);
    v.rr = b.mole, v.mass = b.mass, v.vol = b.stdvol;
    return v;
  }
  v.rr = ratio(r, d);
  v.mass = ratio(rm, dm);
  v.vol = volumes ? ratio(rv, dv) : rmiss();
  return v;
}

Real objective(Int code, Real weight, const Values& v, Real previous) {
  switch (code) {
    case nq::QR_QC: return dms::given(v.qc) && dms::given(v.qr) ? std::abs(weight * v.qr - v.qc) : rmiss();
    case nq::QC: return dms::given(v.qc) ? std::abs(v.qc) : rmiss();
    case nq::QR: return dms::given(v.qr) ? std::abs(v.qr) : rmiss();
    case nq::MOLE_RR: return v.rr;
    case nq::MASS_RR: return v.mass;
    case nq::STDV_RR: return v.vol;
    default: return previous;
  }
}

// The trial's column as a whole, an account independent of its driver's own test: every
// component's feed leaves in the products (the vapour off stage 1, the liquid and vapour draws
// of the stages, the bottoms). Returns the worst imbalance relative to the total feed; 0 for
// columns whose products are not all stage draws (pumparounds, two liquids, solids, reactions).
Real overall_imbalance(const FtroptColumn& c) {
  if (PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) || TPSR_RDR3X1.i(rdr3x1::NPA) > 0 || KDXR_RDLTDR.on(1) ||
      KDXR_RDNSLD.i(words::NSOLID) > 0 || KDXR_RDREA1.on(words::LREACT))
    return 0.0;
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), nf = c.b.nfeed, ntot = std::max<Int>(KDXR_RDNSLD.i(words::NCTOT), nc);
  const Real* flow = c.rw(KDXR_RDWORK.i(rdwork::FEEDF));
  const Real* z = c.rw(KDXR_RDWORK.i(rdwork::ZFEED));
  const Real* x = c.rv(rdindx::X);
  const Real* y = c.rv(rdindx::Y);
  const Real* vap = c.rv(rdindx::V);
  const Real* w37 = c.rw(KDXR_RDWRK2.i(rdwrk2::U));
  const Real* w38 = c.rw(KDXR_RDWRK2.i(rdwrk2::W));
  if (!flow || !z || !x || !y || !vap || !w37 || !w38) return 0.0;
  Real total = 0.0, worst = 0.0;
  for (Int f = 0; f < nf; ++f) total += flow[f];
  for (Int i = 0; i < nc; ++i) {
    Real in = 0.0, out = vap[0] * y[i];
    for (Int f = 0; f < nf; ++f) in += flow[f] * z[f * ntot + i];
    for (Int j = 0; j < c.n; ++j) out += w37[j] * x[j * nc + i] + (j > 0 ? w38[j] * y[j * nc + i] : 0.0);
    worst = std::max(worst, std::abs(in - out) / std::max(total, DMS_RGLOB.r(dmsw::FLOOR)));
  }
  return worst;
}

// The imbalance a converged column may show: as the end-of-run audit allows, a multiple of the
// column's tolerance, never below the audit's floor.
Real balance_limit() { return std::max(report::kAuditMultiple * UU_KDXRC7.r(1), report::kAuditFloor); }

// Whether the trial meets its design specifications: a driver may end without an error while its
// middle loop stopped short of them, and such a column is not the point's column.
bool specifications_met(const FtroptColumn& c) {
  report::AuditCall call;
  call.lintv = c.b.intv.size(), call.intv = c.b.intv.data();
  call.lrealv = c.b.realv.size(), call.realv = c.b.realv.data();
  report::AuditResult a;
  a.limit = balance_limit();
  report::design_specifications_hold(call, a);
  return a.passed();
}

// Store of a new best into slot p.
void store(const FtroptColumn& c, const nq::Lists& L, const NqContext& ctx, Int p, Int t, const Values& v) {
  const NqBlock& b = c.b;
  L.pi(23)(p) = ctx.feed;
  L.pi(24)(p) = t;
  L.pr(25)(p) = v.qc;
  L.pr(26)(p) = v.qr;
  L.pr(27)(p) = v.rr;
  L.pr(28)(p) = v.mass;
  L.pr(29)(p) = v.vol;
  const Int* fs = c.iw(UU_KDXC15.i(1));
  IMat f45 = L.items(45, b.nfeed);
  const Int nn = b.intv(intv::NSTG);
  for (Int j = 1; j <= b.nfeed && fs && f45.rows() > 0; ++j)
    f45(j, p) = fs[j - 1] + (nn < b.intv(b.intv(intv::FEED_STAGES) + j - 1) ? 1 : 0);
  const Int* now = c.iw(KDXR_RDWORK.i(rdwork::PROD_STAGE));
  IMat p46 = L.items(46, b.nprod);
  for (Int j = 1; j <= b.nprod && now && p46.rows() > 0; ++j) p46(j, p) = now[j - 1];
  // A point holds at most the stages its lists have room for.
  const Int n = std::min(c.n, L.ns);
  struct Prof {
    int list, word;
  };
  std::vector<Prof> prof = {{31, rdindx::T}, {33, rdindx::P}, {34, rdindx::L}, {37, rdindx::V}, {38, rdindx::Q}};
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  if (three) prof.push_back({35, rdindx::L1}), prof.push_back({36, rdindx::L2});
  for (const Prof& pr : prof) {
    RMat m = L.stage(pr.list);
    const Real* src = c.rv(pr.word);
    if (m.rows() == 0 || !src) continue;
    for (Int s = 1; s <= n; ++s) m(s, p) = src[s - 1];
  }
  std::vector<Prof> comp = {{40, rdindx::X}, {43, rdindx::Y}};
  if (three) comp.push_back({41, rdindx::X1}), comp.push_back({42, rdindx::X2});
  const Int nc = TPSR_RD3X1.i(rd3x1::NC);
  const Int* ids = c.iv(rdindx::COMPS);
  const bool reactions = KDXR_RDREA1.on(words::LREACT);
  for (const Prof& pr : comp) {
    const Real* src = c.rv(pr.word);
    if (!src || !ids || !L.has_comp(pr.list)) continue;
    for (Int s = 1; s <= n; ++s)
      for (Int i = 1; i <= nc; ++i) {
        const Int g = ids[i - 1];
        if (g < 1 || g > L.nk) continue;
        const Real z = src[(s - 1) * nc + i - 1];
        L.comp(pr.list, g, s, p) = (z > DMS_RGLOB.r(5) || reactions) ? z : 0.0;
      }
  }
}

void curve_update(const nq::Lists& L, NqContext& ctx, Int p, Real o, const Values& v) {
  if (!(ctx.curve_objective > o)) return;
  const Int c = ctx.curve;
  ctx.curve_objective = o;
  L.cr(10)(c) = v.qc;
  L.cr(11)(c) = v.qr;
  L.cr(12)(c) = v.qr - v.qc;
  L.cr(13)(c) = v.rr;
  L.cr(14)(c) = v.mass;
  L.cr(15)(c) = v.vol;
  L.ci(16)(c) = ctx.nstage;
  L.ci(17)(c) = L.pi(24)(p);
  L.ci(19)(c) = p;
}

void new_best(const FtroptColumn& c, const nq::Lists& L, NqContext& ctx, Search& s, Int p, Int t, Real o,
              const Values& v) {
  s.best = o;
  s.stored = true;
  store(c, L, ctx, p, t, v);
  curve_update(L, ctx, p, o, v);
}

// Search rules, mode 1 (unit steps).
End unit_step(const FtroptColumn& c, const nq::Lists& L, NqContext& ctx, Search& s, Int p, Int t, Real o,
              const Values& v) {
  // A trial whose run failed says nothing of its stage: the search steps over it. When every
  // stage above has failed so, it looks below.
  if (!dms::given(o) && dms::given(s.best)) {
    if (s.k == s.up) ++s.up;
    if (s.k == s.down) --s.down;
    s.k += s.d;
    if (s.k >= s.lo && s.k <= s.hi) return End::Next;
    if (s.d > 0 && s.k == s.up) {
      s.k = s.down;
      s.d = -s.d;
      return End::Next;
    }
    return End::Failed;
  }
  if (s.k == s.up) {
    if (s.best >= o) s.plus_not_worse = true;
    if (o > s.best) {
      s.k = s.down;
      s.d = -s.d;
      return End::Next;
    }
  }
  if (s.k == s.down) {
    if (s.best > o) s.minus_better = true;
    if (!s.minus_better && !s.plus_not_worse) return End::Converged;
  }
  const bool better = o < s.best;
  if (better) new_best(c, L, ctx, s, p, t, o, v);
  if (!better) return End::Converged;
  s.k += s.d;
  if (s.k < s.lo || s.k > s.hi) return End::Failed;
  return End::Next;
}

// Search rules, mode 2 (the library's one-dimensional search).
End library_step(const FtroptColumn& c, const nq::Lists& L, NqContext& ctx, Search& s, Int p, Int t, Real o,
                 const Values& v) {
  SearchState& z = search();
  if (z.mode == 0) z.scale = std::max(1.0, dms::given(o) ? o : 1.0);
  z.f = o / z.scale;
  const Real tx = 0.1, tf = 0.1;
  ZMTH_SEARCH(&z.mode, &z.x, &z.f, &tx, &tf, &z.a, &z.b, z.work);
  if (z.mode == 1) z.work[6] = 0.05;
  if (z.mode == 2 && s.first2) s.first2 = false, z.x = s.fs0 + std::max<Int>(s.lo, -3);
  if (z.mode == 3 && s.first3) s.first3 = false, z.x = s.fs0 + std::min<Int>(s.hi, 4);
  // Every trial is a solved column, the search's probes included: a better one is kept whatever
  // the search does next, so that the point never reports a worse stage than one it has run.
  if (o < s.best) new_best(c, L, ctx, s, p, t, o, v);
  if (z.mode < 0) return End::Failed;
  const Int kk = std::clamp<Int>(static_cast<Int>(z.x) - s.fs0, s.lo, s.hi);
  const Real xr = std::clamp<Real>(z.x - s.fs0, s.lo, s.hi);
  const Int old = s.k;
  s.k = kk;
  if (z.mode != 0) return kk == old ? End::Converged : End::Next;
  ctx.mode = 1;
  if (std::abs(xr - old) <= 0.5) return End::Converged;
  if (kk == old) {
    s.k = old > xr ? old - 1 : old + 1;
    z.x = s.fs0 + s.k;
  }
  return End::Next;
}

// The saved base column mapped onto n stages again, its profiles and stage-located items as the
// point's first trial had them.
void restart_from_base(const NqBlock& b, const nq::Lists& L, const NqContext& ctx, Int n) {
  const Int nd = TPSR_RD3X1.i(rd3x1::NDEC);
  KDXR_RDREA6.i(rdrea6::NQ_PASS) = 1;
  NQRMAP(n, b.nfeed, b.nprod, L.nc, ctx.curve, ctx.feed, L.il(8, L.nc * b.nfeed), L.il(9, L.nc * b.nprod),
         L.il(48, L.nc * nd), KDXR_KDXC32.i(kdxc32::NVARY), KDXR_KDXC32.i(kdxc32::NSPEC), b.intv, b.realv, b.wk1,
         b.wk2, false, true);
}

void optimum_line(const nq::Lists& L, const NqContext& ctx, const Search& s, Int p) {
  const Int code = L.ci(20)(ctx.curve);
  std::string l = "        Optimum feed stage =" + fmt::I(L.pi(24)(p), 3) +
                  "  Objective Function =" + fmt::F(s.best, 13, 5) + (code >= 1 && code <= 3 ? " J/sec" : "");
  history(l);
  terminal({l});
}

void finish(const nq::Lists& L, NqContext& ctx, const Search& s, Int p, End e, Int n) {
  const std::string nn = fmt::I(n, 3);
  if (e == End::Flat) {
    const std::vector<std::string> l = {
        "", "      The problem has a flat objective function. Feed tray optimization stopped",
        "      at number of stages =" + nn + ". NQ curve generation stopped."};
    for (const auto& x : l) history(x);
    terminal(l);
    ctx.failed = ctx.first_curve;
    e = End::Failed;
  }
  // A point none of whose trials converged has no optimum: its search failed.
  if (e == End::Converged && !s.stored && !ctx.final_pass) e = End::Failed;
  if (e == End::Converged) {
    if (ctx.final_pass) return;
    const std::vector<std::string> l = {"", "      Feed tray optimization converged for NSTAGE = " + nn};
    for (const auto& x : l) history(x);
    terminal(l);
  } else {
    const std::vector<std::string> l = {"", "      Feed tray optimization failed to converge for NSTAGE =" + nn};
    for (const auto& x : l) history(x);
    terminal(l);
  }
  if (!ctx.failed && s.stored) optimum_line(L, ctx, s, p);
}

}  // namespace

RefluxRatios stage_draw_reflux(Int s, Int nc, const Int* ids, Real v1, const Real* w37, const Real* w64,
                               const Real* w66, const Real* x, const Real* y, bool volumes) {
  auto mw = [&](const Real* z) { return PPUTL_AVEMW(&nc, ids, z); };
  auto vl = [&](const Real* z) { return PPUTL_AVEVL(&nc, ids, z); };
  const Real* xs = x + (s - 1) * nc;  // stage s's own block
  RefluxRatios r;
  r.mole = ratio(w64[s - 1], v1 + w66[s - 1]);
  r.mass = ratio(w64[s - 1] * mw(xs), w37[s - 1] * mw(xs) + v1 * mw(y));
  r.stdvol = volumes ? ratio(w64[s - 1] * vl(xs), w66[s - 1] * vl(xs) + v1 * vl(y)) : rmiss();
  return r;
}

void FTROPT(const NqBlock& b, NqContext& ctx, Int p) {
  const nq::Lists L = nq::lists(b.intv.data(), b.intv.size(), b.realv.data(), b.realv.size());
  const Int n = TPSR_RD3X1.i(rd3x1::NSTG);
  FtroptColumn c{b, n};
  heading(ctx, n);
  // Entry steps 2-7.
  ctx.failed = false;
  Search s;
  s.best = rmiss();
  s.change = rmiss();
  search() = SearchState{};
  const Real* pres = c.rv(rdindx::P);
  const bool pressure_drop = pres && std::abs(pres[0] - pres[UU_KDXRC1.i(uurc1::NSTGM1)]) > DMS_RGLOB.r(dmsw::FLOOR);
  (void)pressure_drop;
  const Real flat = 0.1 * b.realv(nq::kStopTolerance);
  s.limit = std::max<Int>({kMinTrials, ctx.hi - ctx.lo, UU_KDXRC2.i(uurc2::MAXIL)});
  const Int kept_idsm = UU_KDXRC2.i(uurc2::IDSM);
  if (KDXR_RDREA1.on(words::LNEWTN) && !ctx.final_pass) UU_KDXRC2.i(uurc2::IDSM) = 2;
  const bool volumes = standard_volumes(c);
  const Int* fs = c.iw(UU_KDXC15.i(1));
  const Int* fv = c.iw(UU_KDXC15.i(2));
  if (!ctx.final_pass && fs && fv && ctx.feed >= 1) {
    s.fs0 = fs[ctx.feed - 1];
    s.fv0 = fv[ctx.feed - 1];
    // The point has no values until one of its trials converges.
    L.pr(25)(p) = rmiss();
    L.pr(26)(p) = rmiss();
  }
  if (ctx.mode == 2) {
    search().a = s.fs0 + std::min<Int>(ctx.hi, 3);
    search().b = s.fs0 + ctx.hi;
    search().x = s.fs0;
  }
  const Int code = ctx.curve <= L.nc ? L.ci(20)(ctx.curve) : 0;
  const Real weight = ctx.curve <= L.nc ? L.cr(52)(ctx.curve) : 1.0;
  Real o = rmiss();
  End e = End::Next;
  while (e == End::Next) {
    // Trial steps 1-7.
    ++s.trials;
    Int t = 0;
    if (!ctx.final_pass) {
      Int one = 1;
      if (DMS_IAPCBR(&DMS_INITV.i(2)) == one || s.trials > s.limit) {
        e = End::Converged;
        break;
      }
    }
    // Trial steps 3-9: the items at the trial stage, then the run.
    const auto run_trial = [&] {
      if (!ctx.final_pass) place_feeds(c, L, ctx, s, t);
      // The final pass keeps the base column's feed totals the re-map restored.
      distribute_feeds(c, !ctx.final_pass);
      if (!ctx.final_pass) {
        move_products(c, L, ctx, t);
        move_decanters(c, L, ctx, t, p);
        move_pumparounds(c, L, ctx, t, p);
        // Step 7: the three-phase Newton system routes the moved products and pumparounds by its
        // stream lists.
        nq_stream_lists(b.intv, b.realv, b.wk1, b.wk2, b.nprod);
        range(c, L, ctx, s);
      }
      b.rerun();
      KDXR_RDREA6.i(rdrea6::NQ_PASS) = 0;
      return UU_KDXRC1.i(uurc1::STATUS);
    };
    Int st = run_trial();
    // The first case is the generation's first run: once it has converged, a later trial of the
    // same point that fails is a failed trial like any other, not a failed base case.
    if (ctx.first_curve && s.trials == 1 && (st <= kNoTimeToContinue || st == kDesignSpecOptimum || st == kSubcoolingAboveBubble ||
                                              st == kComponentBalanceFailed || st == kColumnDriesUp)) {
      ctx.failed = true;
      const std::vector<std::string> l = {"", "      Base case column failed to converge at number of",
                                          "      stages =" + fmt::I(n, 3) + ". NQ curve generation stopped."};
      for (const auto& x : l) history(x);
      terminal(l);
      e = End::Failed;
      break;
    }
    if (ctx.final_pass) break;
    // Step 12: a trial whose run did not end converged, whose column does not close its overall
    // balance or misses a design specification, has no objective.
    const auto converged = [&] { return st == 0 && overall_imbalance(c) <= balance_limit() && specifications_met(c); };
    bool solved = converged();
    // A trial run from the last trial's profiles may fail where the column converges: the search
    // cannot judge the stage by it, and would turn away from a better stage. Such a trial is run
    // again once from the saved base column mapped onto this stage count, as every point's first
    // trial is (a point's first trial starts there already).
    if (!solved && s.trials > 1) {
      restart_from_base(b, L, ctx, n);
      st = run_trial();
      solved = converged();
    }
    const Values v = solved ? evaluate(c, volumes) : Values{rmiss(), rmiss(), rmiss(), rmiss(), rmiss()};
    o = solved ? objective(code, weight, v, o) : rmiss();
    // Step 13: flat objective. A trial without an objective says nothing of the flatness: it
    // neither counts nor breaks a run of flat trials.
    if (dms::given(o)) {
      if (dms::given(s.best)) s.change = std::abs((o - s.best) / o);
      if (!(s.change < flat)) {
        s.flat = 0;
      } else if (++s.flat >= kFlatTrials) {
        e = End::Flat;
        break;
      }
    }
    // Step 14.
    const std::string line = "      Iteration =" + fmt::I(s.trials, 3) + "  Feed Stage =" + fmt::I(t, 3) +
                             "  Objective Function =" + (dms::given(o) ? fmt::F(o, 13, 5) : std::string("       FAILED")) +
                             (code >= 1 && code <= 3 ? " J/sec" : "");
    history("");
    history(line);
    terminal({"", line});
    // Step 15.
    e = ctx.mode == 2 ? library_step(c, L, ctx, s, p, t, o, v) : unit_step(c, L, ctx, s, p, t, o, v);
  }
  UU_KDXRC2.i(uurc2::IDSM) = kept_idsm;
  if (ctx.final_pass && e != End::Failed) return;
  finish(L, ctx, s, p, e, n);
}

}  // namespace kdx
