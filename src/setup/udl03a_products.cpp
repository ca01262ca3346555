// UDL03A, product stretch: the product pass (stages, phase codes, side-draw specifications,
// fractions of feeds, outlet and pumparound heat streams), the overhead checks, the completion
// of the specification pair and the overall mass balance.
// Inputs: the product lists of INTV (269-273, 1003-1009, 1269-1277, 802, 816, 817), REALV
// 222-223 and 274, the feed flows and fractions (RDWORK 4, 5). Outputs: the outlet arrays (RDWORK
// 79, 80, 84, 93-96), side-draw flags, bases, values and flows (RDIBAS 5-8, RDWRK2 35-38, 49-52),
// KDXR_KDXRC4 2-7, KDXR_KDXRC5 3, UU_KDXC11 8. Status: kInconsistentInput or kInconsistentSetup in word 7 of UU_KDXRC1.
// Kept state: none.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/store.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/setup/steps.h"
#include "src/shared/message.h"
#include "engine/uu/words.h"
#include "src/records/words.h"
#include "core/intv_words.h"

namespace kdx::setup {

namespace {

constexpr BlockMessages issue{"UDL03A"};

void fail(Int status, Int number, const std::vector<std::string>& text) {
  UU_KDXRC1.i(uurc1::STATUS) = status;  // the stop does not depend on the message level
  issue(1, number, text);
}

Int nodes(const Column& c) { return std::max(c.nstg, TPSR_RD3X1.i(rd3x1::NENTRY)); }

// Entry k of the INTV list whose position INTV word w holds.
Int ientry(const Column& c, Int w, Int k) { return c.intv(c.intv(w) + k - 1); }
Real rentry(const Column& c, Int w, Int k) { return c.realv(c.intv(w) + k - 1); }

// Step 3: an outlet that is not drawn from a stage takes a node and a code only.
void unstaged(const Column& c, Int k, IVec node, IVec code) {
  const Int im = DMS_GLOBAL.i(dmsw::IMISS);
  const Int s = ientry(c, 1003, k), q = ientry(c, 1008, k);
  const Int p0 = TPSR_RD3X1.i(rd3x1::NSTGD), npa = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS);
  const bool bottom_pa = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP);
  Int n = 0, cc = 0;
  if (dms::not_marker(s, im)) {
    cc = ientry(c, 1004, k);
    if (cc < 4) {
      n = std::min(s, c.nstg);
    } else {
      if (cc == 4 && ientry(c, 1009, k) != 1)
        n = (bottom_pa && UU_KDXC17.i(kdxc17::BOTTOM) != 3 && UU_KDXC17.i(kdxc17::BOTTOM) != 6) ? c.nstg : c.nstg - 1;
      else
        n = bottom_pa ? p0 + npa + 1 : c.nstg;
      cc = std::max<Int>(cc - 5, 0);
    }
  } else if (dms::not_marker(q, im)) {
    if (ientry(c, 1009, k) == 1) {
      n = p0 + q;
      cc = ientry(c, 1004, k);
    } else {
      n = ientry(c, 802, q);
      cc = c.intv(KDXR_RDINDX.i(47) + q - 1);
    }
  } else {
    code(k) = 0;
    return;
  }
  node(k) = n;
  code(k) = cc + 10;
}

// Step 4.3: the flow of a product given as fractions of feeds; the fraction and its basis stand
// in the per-stage fraction arrays of the stage.
Real feed_fraction(const Column& c, Int k, Int j, bool vapour) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int n = c.intv(1277);
  if (!dms::given(n) || n <= 0) return 0.0;
  const Int ncol = KDXR_RDNSLD.i(words::NCTOT);
  IVec list = c.intv.sub(KDXR_RDINDX.i(rdindx::COMPS), ncol);
  RVec fflow = c.rarr(KDXR_RDWORK.i(rdwork::FEEDF), c.nfeed);
  RVec fx = c.rarr(KDXR_RDWORK.i(rdwork::ZFEED), ncol * c.nfeed);
  Real f = 0.0;
  for (Int e = 1; e <= n; ++e) {
    const Real phi = rentry(c, 1270, e);
    if (ientry(c, 1269, e) != k || !dms::below_marker(phi, miss)) continue;
    const Int nf = ientry(c, 1271, 2 * e - 1), fpos = ientry(c, 1271, 2 * e);
    const Int nc = ientry(c, 1272, 2 * e - 1), cpos = ientry(c, 1272, 2 * e);
    Real basis = 0.0;
    for (Int a = 1; a <= (nf > 0 ? nf : c.nfeed); ++a) {
      const Int feed = nf > 0 ? c.intv(fpos + a - 1) : a;
      if (feed < 1 || feed > c.nfeed) continue;
      if (nc <= 0) {
        basis += fflow(feed);
        continue;
      }
      for (Int m = 1; m <= nc; ++m) {
        const Int comp = c.intv(cpos + m - 1);
        for (Int i = 1; i <= ncol; ++i)
          if (list(i) == comp) basis += fflow(feed) * fx((feed - 1) * ncol + i);
      }
    }
    f += basis;
    c.rarr(KDXR_RDWRK2.i(vapour ? rdwrk2::VFRAC : rdwrk2::LFRAC), nodes(c))(j) = phi;
    c.rarr(KDXR_RDWRK2.i(vapour ? rdwrk2::VFRAC_BASIS : rdwrk2::LFRAC_BASIS), nodes(c))(j) = f;
    f = phi * f;
  }
  return f;
}

// The side draws' flows, flags, bases and values of every node, liquid and vapour.
struct DrawArrays {
  RVec u, w;
  IVec lflag, vflag, lbasis, vbasis;
  RVec lvalue, vvalue;
};

DrawArrays draw_arrays(const Column& c) {
  const Int nn = nodes(c);
  return {c.rarr(KDXR_RDWRK2.i(rdwrk2::U), nn),
          c.rarr(KDXR_RDWRK2.i(rdwrk2::W), nn),
          c.iarr(KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG), nn),
          c.iarr(KDXR_RDWRK2.i(rdwrk2::VDRAW_FLAG), nn),
          c.iarr(KDXR_RDIBAS.i(5), nn),
          c.iarr(KDXR_RDIBAS.i(6), nn),
          c.rarr(KDXR_RDIBAS.i(7), nn),
          c.rarr(KDXR_RDIBAS.i(8), nn)};
}

// Step 1: a restarted Newton or rate-based column keeps its previous end flows.
void previous_end_flows(const Column& c, DrawArrays& d) {
  const Int n = c.nstg;
  RVec lprev = c.realv.sub(c.intv(intv::U_PROFILE), n), vprev = c.realv.sub(c.intv(223), n);
  d.u(1) = lprev(1);
  d.u(n) = lprev(n);
  d.w(1) = vprev(1);
}

// Step 4: product k drawn at stage j with phase code cc: an end product's flow belongs to the
// column specifications; a side draw's flow, basis and value (derived from the feeds where none
// is given) go to its stage.
void product_draw(const Column& c, Products& p, DrawArrays& d, Int k, Int j, Int cc) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int n = c.nstg;
  const bool fresh = KDXR_KDXRC8.on(kdxrc8::NEWCOL);
  const bool vapour = cc == 1 || cc == 5;
  const Real m = rentry(c, 271, k), wm = rentry(c, 272, k), v = rentry(c, 273, k);
  const bool any = dms::not_marker(m, miss) || dms::not_marker(wm, miss) || dms::not_marker(v, miss);
  if (j == 1 || (!vapour && j == n)) {
    if (j == 1) (vapour ? p.vapour_overhead : p.liquid_overhead) = true;
    if (any)
      issue(3, 7680,
            {"DISTILLATE OR BOTTOMS FLOW RATE SPECIFIED IN PRODUCTS SENTENCE.",
             "THIS MAY ONLY BE SPECIFIED IN A COL-SPECS SENTENCE.", "VALUE FROM SKW=PRODUCTS IGNORED."});
    return;
  }
  const bool derived = !dms::below_marker(m, miss) && !dms::below_marker(wm, miss) && !dms::below_marker(v, miss);
  const Real f = derived ? feed_fraction(c, k, j, vapour) : 0.0;
  IVec flag = vapour ? d.vflag : d.lflag, basis = vapour ? d.vbasis : d.lbasis;
  RVec value = vapour ? d.vvalue : d.lvalue, flow = vapour ? d.w : d.u;
  flag(j) = -1;
  if (derived) {
    value(j) = f;
    flow(j) += f;
  } else if (dms::below_marker(wm, miss) || dms::below_marker(v, miss)) {
    flow(j) += fresh ? rentry(c, 274, k) : c.realv(c.intv(vapour ? 223 : 222) + j - 1);
    basis(j) = dms::below_marker(v, miss) ? 2 : 1;
    value(j) = dms::below_marker(v, miss) ? v : wm;
  } else {
    flow(j) += m;
    value(j) = m;
  }
  const bool total = vapour ? cc == 5 : (cc == 4 || cc == 6 || cc == 7);
  if (total) basis(j) += 10;
  if (!vapour && ((dms::positive_below_marker(m, miss)) || (dms::positive_below_marker(v, miss)))) p.solids = true;
}

// Step 2: each product's identifier words and node; an unstaged one is placed by its own rule.
void product_draws(const Column& c, Products& p, DrawArrays& d) {
  const Int im = DMS_GLOBAL.i(dmsw::IMISS), n = c.nstg;
  IVec node = c.iarr(KDXR_RDWORK.i(rdwork::PROD_STAGE), c.nprod),
       code = c.iarr(KDXR_RDWORK.i(rdwork::PROD_KIND), c.nprod);
  WVec ids(c.area1 + KDXR_RDWORK.i(rdwork::PROD_IDS) - 1, 2 * c.nprod);
  for (Int k = 1; k <= c.nprod; ++k) {
    Int handle = c.outlets[k - 1];
    const Int loc = SHS_LOCATS(&handle), len = DMS_LENTHR(&handle);
    if (loc > 0 && len >= 2) {
      ids(2 * k - 1) = plex(loc + len - 2);
      ids(2 * k) = plex(loc + len - 1);
    }
    node(k) = 0;
    const Int stage = ientry(c, 269, k);
    if (dms::is_marker(stage, im)) {
      unstaged(c, k, node, code);
      continue;
    }
    const Int j = std::min(stage, n);
    const Int cc = ientry(c, 270, k);
    node(k) = j;
    code(k) = cc <= 3 ? cc : cc - 4;
    product_draw(c, p, d, k, j, cc);
  }
}

// Step 6: outlet heat streams: their stages, the end duties they take, and (in an
// equation-oriented evaluation) the stages whose duties they make unknowns.
void outlet_heat_streams(const Column& c, Products& p) {
  const Int im = DMS_GLOBAL.i(dmsw::IMISS), nn = nodes(c), n = c.nstg;
  const bool eo_eval = UU_STEXTR.on(stextr::EO);
  const Int nqout = KDXR_RDQSTM.i(words::NQOUT), npa = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS);
  IVec eo1 = KDXR_RDWORK.i(rdwork::HEAT_BAL) >= 1 ? c.iarr(KDXR_RDWORK.i(rdwork::HEAT_BAL), nn + npa) : IVec();
  IVec eo2 = KDXR_RDWORK.i(rdwork::DUTY_GIVEN) >= 1 ? c.iarr(KDXR_RDWORK.i(rdwork::DUTY_GIVEN), nn + npa) : IVec();
  if (nqout <= 0) return;
  IVec qstage = c.iarr(KDXR_RDWORK.i(rdwork::QOUT_STAGE), nqout);
  for (Int j = 1; j <= nqout; ++j) {
    const Int s = ientry(c, 269, c.nprod + j);
    qstage(j) = s;
    if (dms::is_marker(s, im)) continue;
    if (s == 1) {
      p.b = true;
      if (n == 1) p.d = true;
    } else if (s == n) {
      p.d = true;
    } else if (eo_eval && s >= 1 && s <= n) {
      eo1(s) = -1;
      eo2(s) = -1;
    }
  }
}

// Step 7: pumparound heat streams belong to the pumparound's node.
void pumparound_heat_streams(const Column& c) {
  const Int im = DMS_GLOBAL.i(dmsw::IMISS), nn = nodes(c), n = c.nstg;
  const bool eo_eval = UU_STEXTR.on(stextr::EO);
  const Int nqout = KDXR_RDQSTM.i(words::NQOUT), npa = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS);
  IVec eo1 = KDXR_RDWORK.i(rdwork::HEAT_BAL) >= 1 ? c.iarr(KDXR_RDWORK.i(rdwork::HEAT_BAL), nn + npa) : IVec();
  const Int nqin = KDXR_RDQSTM.i(words::NQIN);
  for (Int q = 1; q <= npa; ++q) {
    const Int r = ientry(c, 816, q), t = ientry(c, 817, q);
    if (dms::not_marker(r, im) && r - c.nfeed >= 1 && r - c.nfeed <= nqin) c.iarr(KDXR_RDWORK.i(rdwork::QIN_STAGE), nqin)(r - c.nfeed) = n + q;
    if (dms::not_marker(t, im) && t - c.nprod >= 1 && t - c.nprod <= nqout) c.iarr(KDXR_RDWORK.i(rdwork::QOUT_STAGE), nqout)(t - c.nprod) = n + q;
    if (eo_eval && (dms::not_marker(r, im) || dms::not_marker(t, im))) eo1(n + q) = -1;
  }
}

}  // namespace

void product_pass(const Column& c, Products& p) {
  const bool fresh = KDXR_KDXRC8.on(kdxrc8::NEWCOL);
  p = Products{};
  DrawArrays d = draw_arrays(c);
  if (!fresh && (UU_KDXRC2.i(uurc2::IALG) == 4 || VT_VTMODE.i(words::VTCALC) >= 2)) previous_end_flows(c, d);
  if (c.nprod > 0) product_draws(c, p, d);
  // Step 5.
  if (p.solids && KDXR_RDCALS.on(3)) {
    fail(-3, 7700, {"LIQUID PRODUCT FLOW SPECS MUST BE IN MASS BASIS", "WHEN NONCONVENTIONAL SOLIDS ARE PRESENT."});
    return;
  }
  outlet_heat_streams(c, p);
  pumparound_heat_streams(c);
}

void overhead_checks(const Column& c, const Products& p) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS), eps = DMS_RGLOB.r(dmsw::FLOOR);
  const Real rdv = KDXR_KDXRC4.r(kdxrc4::RDV);
  const bool t1 = dms::below_marker(KDXR_KDXRC4.r(10), miss);
  if (rdv <= 1.0 - eps && !p.liquid_overhead) {
    if (t1)
      fail(-3, 7760, {"T1 SPECIFIED BUT NO LIQUID OVERHEAD STREAM SUPPLIED."});
    else
      fail(-3, 7770, {"RDV IS LESS THAN 1, BUT NO LIQUID OVERHEAD STREAM SUPPLIED."});
  }
  if (rdv >= eps && !p.vapour_overhead) {
    if (t1)
      fail(-3, 7780, {"T1 SPECIFIED BUT NO VAPOR OVERHEAD STREAM SUPPLIED."});
    else
      fail(-3, 7790, {"RDV IS GREATER THAN 0, BUT NO VAPOR OVERHEAD STREAM SUPPLIED."});
  }
  const Int nn = nodes(c), n = c.nstg;
  RVec u = c.rarr(KDXR_RDWRK2.i(rdwrk2::U), nn), w = c.rarr(KDXR_RDWRK2.i(rdwrk2::W), nn);
  Real sum = 0.0;
  auto take = [&](Real& f) {
    if (f < eps) f = 0.0;
    sum += f;
  };
  take(w(n));
  for (Int j = 2; j <= n - 1; ++j) {
    take(u(j));
    take(w(j));
  }
  UU_KDXC11.r(8) = sum;
}

namespace {
// A ratio of two flows, formed only when its divisor carries flow: a zero end product leaves the
// ratio as it stood.
void ratio(int target, int num, int den) {
  const Real eps = DMS_RGLOB.r(dmsw::FLOOR);
  if (std::abs(KDXR_KDXRC4.r(den)) > eps) KDXR_KDXRC4.r(target) = KDXR_KDXRC4.r(num) / KDXR_KDXRC4.r(den);
}
void product(int target, int a, int b) { KDXR_KDXRC4.r(target) = KDXR_KDXRC4.r(a) * KDXR_KDXRC4.r(b); }
constexpr int RR = 2, BR = 3, L1 = 4, VN = 5, D = 6, B = 7;
}  // namespace

void complete_pair() {
  switch (UU_KDXRC1.i(uurc1::PAIR)) {
    case 1: product(L1, RR, D); break;
    case 2: ratio(RR, L1, D); break;
    case 13: ratio(D, L1, RR); break;
    case 9: product(VN, BR, B); break;
    case 10: ratio(BR, VN, B); break;
    case 19: ratio(B, VN, BR); break;
    default: break;
  }
}

void mass_balance(const Column& /*c*/) {
  const Real eps = DMS_RGLOB.r(dmsw::FLOOR);
  Real f = KDXR_KDXRC5.r(kdxrc5::FTOT) - UU_KDXC11.r(8);
  if (std::abs(f) < eps) f = 0.0;
  KDXR_KDXRC5.r(kdxrc5::FH) = f;
  auto out_of_balance = [] {
    fail(-4, 7800, {"COLUMN NOT IN MASS BALANCE.", "CHECK FEEDS, PRODUCTS, AND COL-SPECS SKWS."});
  };
  if (!UU_STEXTR.on(1) && f < 0.0) return out_of_balance();
  const Int pair = UU_KDXRC1.i(uurc1::PAIR);
  if (pair < 7 || pair == 13) KDXR_KDXRC4.r(B) = f - KDXR_KDXRC4.r(D);
  if ((pair >= 7 && pair <= 12) || pair == 19) KDXR_KDXRC4.r(D) = f - KDXR_KDXRC4.r(B);
  if (pair == 3) product(VN, B, BR);
  if (pair == 4) ratio(BR, VN, B);
  if (pair == 7) product(L1, D, RR);
  if (pair == 8) ratio(RR, L1, D);
  for (int w : {D, B})
    if (std::abs(KDXR_KDXRC4.r(w)) < eps) KDXR_KDXRC4.r(w) = 0.0;
  if (!UU_STEXTR.on(stextr::EO) && (KDXR_KDXRC4.r(D) < 0.0 || KDXR_KDXRC4.r(B) < 0.0)) out_of_balance();
}

}  // namespace kdx::setup
