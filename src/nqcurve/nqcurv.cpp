// NQCURV: every NQ curve of the block in one call of the calculation pass. For each curve the
// stage count steps between the curve's bounds; the saved base column is re-mapped onto each
// count and the feed-stage search finds the best stage of the curve's feed; a stop rule ends a
// curve when its objective stops (upward) or starts (downward) changing. A final pass maps the
// column back onto the block's own stage count and converges it there.
//
// In:     the run driver's arguments, the NQ input lists (KDXR_RDNQCR), REALV 138 and 139, INTV
//         936, 937 and 1545.
// Out:    the NQ result lists; INTV 1561 the slots in use.
// Status: word 7 of UU_KDXRC1: kNqFirstCaseFailed first-case failure, kNqUserStop user stop, kNqNoChange stop rule,
//         when it was 0; otherwise the final pass's own status.
// Kept:   none between calls; the run context lives for one call.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/intv_words.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/dms/initv.h"
#include "engine/dms/words.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/nq_lists.h"
#include "src/nqcurve/nqcurve.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"

namespace kdx {
namespace {

Real rmiss() { return DMS_RGLOB.r(dmsw::RMISS); }

struct Generation {
  NqBlock b;
  nq::Lists L;
  NqContext ctx;
  Int n = 0;   // the block's own stage count
  Int st = 0;  // the last NQ message issued: -1, -2 or -3
  Real kept_tolerance = 0;
  Int points = 0;  // INTV 1561
  std::vector<Int> feed_opt, prod_opt, dec_opt;
};

// Step 1 and 6: the banners.
void banner(const std::vector<std::string>& lines) {
  for (const auto& l : lines) history(l);
  terminal(lines);
}

// Step 2: the result lists start empty.
void initialise(Generation& g) {
  const nq::Lists& L = g.L;
  for (Int c = 1; c <= L.nc; ++c) {
    L.ci(44)(c) = 1;
    L.ci(16)(c) = 1;
    L.ci(17)(c) = 1;
    L.ci(3)(c) = 0;
    // A curve without a stored point has no optimum slot.
    L.ci(19)(c) = 0;
    for (int k = 10; k <= 15; ++k) L.cr(k)(c) = rmiss();
  }
  RMat t = L.stage(31), p = L.stage(33);
  for (Int s = 1; s <= L.np; ++s) {
    L.pi(22)(s) = 1;
    L.pi(23)(s) = 1;
    L.pi(24)(s) = 1;
    L.pr(25)(s) = 0.0;
    L.pr(26)(s) = 0.0;
    for (int k = 27; k <= 29; ++k) L.pr(k)(s) = rmiss();
    for (int k : {40, 41, 42, 43})
      if (L.has_comp(k))
        for (Int j = 1; j <= L.ns; ++j)
          for (Int i = 1; i <= L.nk; ++i) L.comp(k, i, j, s) = 0.0;
    for (Int j = 1; j <= L.ns; ++j) {
      if (t.rows() > 0) t(j, s) = rmiss();
      if (p.rows() > 0) p(j, s) = rmiss();
      for (int k = 34; k <= 38; ++k)
        if (RMat m = L.stage(k); m.rows() > 0) m(j, s) = 0.0;
    }
  }
}

void remap(Generation& g, Int n, bool save) {
  IVec fo(g.feed_opt.data(), Int(g.feed_opt.size())), po(g.prod_opt.data(), Int(g.prod_opt.size()));
  IVec dopt(g.dec_opt.data(), Int(g.dec_opt.size()));
  NQRMAP(n, g.b.nfeed, g.b.nprod, g.L.nc, g.ctx.curve, g.ctx.feed, fo, po, dopt, KDXR_KDXC32.i(kdxc32::NVARY),
         KDXR_KDXC32.i(kdxc32::NSPEC), g.b.intv, g.b.realv, g.b.wk1, g.b.wk2, save, !save);
}

bool issue(const Generation&, Int number, const std::vector<std::string>& lines) {
  return message(name8("NQCURV"), 3, number, UU_KDXRC1.i(uurc1::LEVEL), lines);
}

std::string q() { return "\""; }

// Step 5.6: the curve's worst point leaves; the later slots move down one.
void remove_point(Generation& g, Int w) {
  const nq::Lists& L = g.L;
  const Int last = g.b.intv(nq::kPointsInUse);
  if (w > last - 1) return;
  const Int nf = g.b.nfeed, nr = g.b.nprod, npa = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS), ndc = TPSR_RD3X1.i(rd3x1::NDEC);
  for (Int k = w; k <= last - 1; ++k) {
    for (int l = 22; l <= 24; ++l) L.pi(l)(k) = L.pi(l)(k + 1);
    for (int l = 25; l <= 29; ++l) L.pr(l)(k) = L.pr(l)(k + 1);
    for (int l = 31; l <= 38; ++l)
      if (RMat m = L.stage(l); m.rows() > 0)
        for (Int s = 1; s <= L.ns; ++s) m(s, k) = m(s, k + 1);
    for (int l = 40; l <= 43; ++l)
      if (L.has_comp(l))
        for (Int s = 1; s <= L.ns; ++s)
          for (Int i = 1; i <= L.nk; ++i) L.comp(l, i, s, k) = L.comp(l, i, s, k + 1);
    const std::pair<int, Int> tables[] = {{45, nf}, {46, nr}, {49, npa}, {50, npa}, {51, ndc}};
    for (auto [l, m] : tables)
      if (IMat t = L.items(l, m); t.rows() > 0)
        for (Int j = 1; j <= m; ++j) t(j, k) = t(j, k + 1);
  }
  if (L.ci(19)(g.ctx.curve) > w) --L.ci(19)(g.ctx.curve);
}

// Step 5.11: the first slot of the curve with the largest objective value. The slot of the
// curve's optimum is never the one given up while the curve holds another: on a downward curve
// the last point is both the optimum and the worst, and the stop rule may hand the optimum back
// to it after the next point has taken its slot.
Int worst_slot(const Generation& g, Int first) {
  const nq::Lists& L = g.L;
  const Int c = g.ctx.curve, code = L.ci(20)(c), last = g.b.intv(nq::kPointsInUse), best = L.ci(19)(c);
  Int worst = 0;
  Real most = -HUGE_VAL;
  for (Int s = first; s <= last; ++s) {
    if (s == best && last > first) continue;
    const Real v =
        nq::point_objective(code, L.cr(52)(c), L.pr(25)(s), L.pr(26)(s), L.pr(27)(s), L.pr(28)(s), L.pr(29)(s));
    if (worst == 0 || v > most) most = v, worst = s;
  }
  return worst > 0 ? worst : first;
}

// Step 4: the bounds and step of curve c.
struct Span {
  Int start = 0, step = 0, points = 0;
};
Span span(const Generation& g, Int c) {
  const nq::Lists& L = g.L;
  Int lo = std::max<Int>(2, std::min(g.n, L.ci(4)(c)));
  Int hi = std::max<Int>(2, std::min(g.n, L.ci(5)(c)));
  const Int s = std::max<Int>(1, L.ci(6)(c));
  Int qn = (hi - lo) / s;
  if (s * qn < hi) ++qn;
  hi = std::max(hi, s * qn);
  hi = std::min(g.n, hi);
  const Int m = (hi - lo + s) / s;
  const Int dirs = g.b.intv(nq::kDirections);
  const bool down = dirs >= 1 && dirs + c - 1 <= g.b.intv.size() && g.b.intv(dirs + c - 1) == 1;
  return down ? Span{hi, -s, m} : Span{lo, s, m};
}

// Step 5.3: the optimised feed at the same relative height as the last point's best stage, and
// its allowed range.
void place_feed(Generation& g, Real r) {
  NqContext& ctx = g.ctx;
  const nq::Lists& L = g.L;
  Int* fs = reinterpret_cast<Int*>(g.b.wk1 + (UU_KDXC15.i(1) - 1)) + (ctx.feed - 1);
  Int* fv = reinterpret_cast<Int*>(g.b.wk1 + (UU_KDXC15.i(2) - 1)) + (ctx.feed - 1);
  const Int n = ctx.nstage;
  if (dms::given(r)) {
    const Int now = std::clamp<Int>(static_cast<Int>(n * r), 1, n);
    if (*fv > 0) {
      const Int v = now + (*fv - *fs);
      if (v > 0) *fv = v;
    }
    *fs = now;
  }
  ctx.lo = L.ci(53)(ctx.curve) - *fs;
  ctx.hi = std::max(ctx.lo, n - *fs - L.ci(54)(ctx.curve));
}

// Step 5.13: the stop rule after a point. Returns true when the curve ends.
bool stop_rule(Generation& g, Real prev, Int step, bool down, Int n, const Word kept[9]) {
  const nq::Lists& L = g.L;
  NqContext& ctx = g.ctx;
  const Int c = ctx.curve;
  // A curve's first point has nothing to compare with: the rule starts at its second.
  if (!dms::given(prev)) return false;
  bool stop = DMS_IAPCBR(&DMS_INITV.i(2)) == 1;
  // A point without a converged trial has no objective: it neither ends nor continues a trend.
  if (dms::given(ctx.curve_objective)) {
    const Real rel = std::abs(prev - ctx.curve_objective) / std::max(DMS_RGLOB.r(dmsw::FLOOR), std::abs(prev)) /
                     std::abs(static_cast<Real>(step));
    const Real tol = g.b.realv(nq::kStopTolerance);
    stop = stop || (down ? rel > tol : rel < tol);
  }
  if (!stop) return false;
  if (down) {
    for (int k = 10; k <= 15; ++k) L.cr(k)(c) = kept[k - 10].r;
    L.ci(16)(c) = kept[6].i;
    L.ci(17)(c) = kept[7].i;
    L.ci(19)(c) = kept[8].i;
  }
  const std::string head =
      "      NQ CURVE " + q() + fmt::I(c, 3) + q() + " STOPPED AT STAGE " + q() + fmt::I(n, 4) + q();
  if (DMS_IAPCBR(&DMS_INITV.i(2)) == 1) {
    if (issue(g, 1003, {head + " DUE TO USER INTERVENTON."})) g.st = -2;
  } else if (down) {
    if (issue(g, 1004,
              {head + " SINCE THERE IS SIGNIFICANT ",
               "      CHANGE IN OBJECTIVE FUNCTION WHEN DECREASING NUMBER OF STAGES."}))
      g.st = -3;
  } else {
    if (issue(g, 1004,
              {head + " SINCE THERE IS NO SIGNIFICANT ",
               "      CHANGE IN OBJECTIVE FUNCTION WHEN INCREASING NUMBER OF STAGES."}))
      g.st = -3;
  }
  return true;
}

// One pass: curve c, or the final pass.
void pass(Generation& g, Int c) {
  const nq::Lists& L = g.L;
  NqContext& ctx = g.ctx;
  IVec points = g.b.intv.sub(nq::kPointsInUse, 1);
  ctx.curve = c;
  ctx.final_pass = c == L.nc + 1;
  bool first_point = true;
  const Int first_slot = points(1) + 1;
  ctx.curve_objective = rmiss();
  Real r = rmiss();
  Span sp;
  bool down = false;
  if (ctx.final_pass) {
    ctx.lo = ctx.hi = 0;
    ctx.feed = 0;
    UU_KDXRC7.r(1) = g.kept_tolerance;
    ctx.first_curve = false;
    sp = Span{g.n, 0, 1};
  } else {
    sp = span(g, c);
    down = sp.step < 0;
    L.ci(44)(c) = c;
    ctx.feed = L.ci(7)(c);
    ctx.first_curve = c == 1;
    if (ctx.feed < 1 || ctx.feed > g.b.nfeed) return;  // the input check names a feed of the column
  }
  const Int most = g.b.intv(nq::kMostPoints);
  const bool capped = dms::given(most);
  Int n = sp.start;
  for (Int m = 1; m <= sp.points; ++m, n += sp.step) {
    ctx.nstage = n;
    // Step 5.1: a new slot while the curve may keep more points and the lists have room.
    if (!ctx.final_pass) {
      const Int kept_now = points(1) - first_slot + 1;
      const bool room = points(1) < L.np;
      ctx.slot_allocated = (!capped || kept_now < most) && room;
      if (ctx.slot_allocated) {
        ++points(1);
        ++L.ci(3)(c);
      } else if (L.ci(3)(c) == 0) {
        // No slot left for a curve that has none: nothing can be kept for it.
        return;
      }
    }
    // Step 5.2.
    KDXR_RDREA6.i(rdrea6::NQ_PASS) = 1;
    remap(g, n, false);
    if (!ctx.final_pass) place_feed(g, r);
    const Real prev = ctx.curve_objective;
    if (down) ctx.curve_objective = rmiss();
    // Step 5.5.
    const Int code = g.b.intv(nq::kSearchMode);
    ctx.mode = code == 3 ? (first_point && !PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) ? 2 : 1) : (code == 2 ? 2 : 1);
    if (!ctx.final_pass) {
      if (!ctx.slot_allocated) {
        remove_point(g, worst_slot(g, first_slot));
        // A curve of one slot gives up its optimum's point: the optimum keeps its values but
        // no longer has a stored point, unless this point becomes it.
        if (L.ci(19)(c) == points(1)) L.ci(19)(c) = 0;
      }
      L.pi(22)(points(1)) = n;
    }
    // Step 5.8: the curve optimum as it stands before the point.
    Word kept[9]{};
    if (!ctx.final_pass) {
      for (int k = 10; k <= 15; ++k) kept[k - 10].r = L.cr(k)(c);
      kept[6].i = L.ci(16)(c);
      kept[7].i = L.ci(17)(c);
      kept[8].i = L.ci(19)(c);
    }
    FTROPT(g.b, ctx, ctx.final_pass ? 0 : points(1));
    first_point = false;
    ctx.first_curve = false;
    // Step 5.9.
    if (ctx.failed) {
      if (issue(g, 1002,
                {"      NQ CURVE " + q() + fmt::I(c, 3) + q() + " NOT GENERATED SINCE THE COLUMN FAILED TO",
                 "      CONVERGE AT THE FIRST CASE WITH " + fmt::I(sp.start, 4) + " STAGES."}))
        g.st = -1;
      points(1) = 0;
      L.ci(3)(c) = 0;
      L.ci(19)(c) = 0;
      return;
    }
    if (ctx.final_pass) return;
    // The next point starts from this one's best feed height; a point without a converged trial
    // leaves the last known height.
    if (dms::given(L.pr(25)(points(1)))) r = static_cast<Real>(L.pi(24)(points(1))) / n;
    if (stop_rule(g, prev, sp.step, down, n, kept)) return;
  }
}

}  // namespace

void NQCURV(Word* /*arg2*/, Int* /*blkctl*/, Word* /*arg4*/, Word* /*blockid*/, Int& lintv, Int* intv, Int& lrealv,
            Real* realv, Int& /*nin*/, Int* /*inlets*/, Int& /*nout*/, Int* /*outlets*/, Int& /*nqin*/, Int& nmati,
            Int& /*nqout*/, Int& nmato, Word* wkarea1, Word* wkarea2, Word*, Word*, Int*, Int& ncurves, Int*, Int*,
            Int*, Int*, Int*, Int*, Real*, Int*, Int*, Int*, Int*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Int*,
            Int*, Int&, Int&, Int&, Int*, Int*, Int*, Int*, Int*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Int*, Int*, Int*, Int&, Int*,
            Int*, Int& /*ndec*/, Int*, Real*, const std::function<void()>& rerun) {
  // Step 1.
  if (ncurves <= 0) return;
  banner({"", "", "  *** START GENERATION OF NQ CURVES ***"});
  Generation g;
  g.b = NqBlock{IVec(intv, lintv), RVec(realv, lrealv), nmati, nmato, wkarea1, wkarea2, rerun};
  g.L = nq::lists(intv, lintv, realv, lrealv);
  g.n = g.b.intv(intv::NSTG);
  g.kept_tolerance = UU_KDXRC7.r(1);
  const Real tol = g.b.realv(nq::kRunTolerance);
  if (dms::given(tol)) UU_KDXRC7.r(1) = std::min(g.kept_tolerance, tol);
  KDXR_KDXRC8.set(kdxrc8::NEWCOL, false);
  KDXR_KDXRC8.set(kdxrc8::NQRUN, true);
  g.b.intv(nq::kPointsInUse) = 0;
  // The option tables the re-map reads, curve-major.
  auto copy = [&](int w, Int items, std::vector<Int>& v) {
    const IVec t = g.L.il(w, g.L.nc * items);
    v.assign(t.begin(), t.end());
  };
  copy(8, g.b.nfeed, g.feed_opt);
  copy(9, g.b.nprod, g.prod_opt);
  copy(48, TPSR_RD3X1.i(rd3x1::NDEC), g.dec_opt);
  // Step 2.
  initialise(g);
  // Step 3: the converged base column, saved once.
  g.ctx.curve = 1;
  g.ctx.feed = g.L.ci(7)(1);
  remap(g, g.n, true);
  // Steps 4-5: every curve, then the final pass.
  for (Int c = 1; c <= g.L.nc + 1; ++c) pass(g, c);
  // Step 6.
  if (g.st < 0 && UU_KDXRC1.i(uurc1::STATUS) == 0) UU_KDXRC1.i(uurc1::STATUS) = g.st - 42;
  banner({"", "  *** END GENERATION OF NQ CURVES ***"});
  KDXR_KDXRC8.set(kdxrc8::NQRUN, false);
}

}  // namespace kdx
