// Column-segment sizing data: the column divided into at most ten segments, each with its stage
// of highest vapour load, its end flows and a transfer-unit sum for a key component, in blocks
// of 30 words of the size-results vector.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/du.h"
#include "engine/umod/udlsz3.h"
#include "engine/umod/umod.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/sizing/records.h"
#include "engine/sizing/words.h"
#include "engine/uu/uu.h"
#include "core/format.h"
#include "src/shared/message.h"
#include "src/shared/vectors.h"
#include "src/driver/args.h"
#include "src/driver/run.h"
#include "src/driver/segsiz.h"
#include "src/sizing/sizing.h"
#include "engine/llex/records.h"
#include "engine/pxdn/records.h"
#include "core/intv_words.h"
#include "src/records/records.h"
#include "src/shared/input_lists.h"
#include "src/records/words.h"

namespace kdx {

SegmentTable segment_table(Int nstg, Int given, const Int* list, Int top, Int bottom, Int lsizev) {
  SegmentTable t;
  const Int b = nstg - bottom;
  const bool top_stage = top == 1;
  auto one_segment = [&] {
    t.n = 1;
    t.s[0] = top + 1;
  };
  Int kept_given = 0;
  if (given <= 0) {
    one_segment();
  } else {
    Int count = std::min<Int>(given, 10);
    DMS_SORTSC(&count, list, t.s);
    t.n = count;
    if (t.s[0] < 2 && top_stage) {
      if (t.n >= 2 && t.s[1] == 2) {
        for (Int k = 0; k + 1 < t.n; ++k) t.s[k] = t.s[k + 1];
        --t.n;
      } else {
        t.s[0] = 2;
      }
    }
    while (t.n > 0 && t.s[t.n - 1] > b) --t.n;
    if (t.n == 0) {
      one_segment();
    } else {
      kept_given = t.n;
      if (t.s[0] != top + 1) {
        for (Int k = std::min<Int>(t.n, 9); k >= 1; --k) t.s[k] = t.s[k - 1];
        t.s[0] = top + 1;
        if (t.n == 10) --kept_given;  // the last given number was pushed out
        t.n = std::min<Int>(t.n + 1, 10);
      }
    }
  }
  t.ignored = given > 0 ? given - kept_given : 0;
  // Each segment owns 30 words of the size-results vector: no more segments than it holds.
  const Int room = std::max<Int>(lsizev / 30, 0);
  if (t.n > room) t.n = room;
  t.s[t.n] = b + 1;
  return t;
}

Real transfer_unit_term(Real dx, Real dy, Real v, Real l) {
  if (!(dx > 0.0) || dy == 0.0 || !(l > 0.0)) return 0.0;
  Real lambda = dy * v / (dx * l);
  // No vapour (lambda 0) adds nothing; lambda of 1 is the limit of ln(x)/(x - 1).
  if (!(lambda > 0.0)) return 0.0;
  if (std::abs(lambda - 1.0) < 1e-12) return 1.0;
  return std::log(lambda) / (lambda - 1.0);
}

SegmentFeeds segment_feeds(Int f, Int e, Int nstg, const Int* stages, Int nfeed) {
  SegmentFeeds out;
  const Int lo = f < 2 ? 0 : f, hi = e == nstg ? nstg + 1 : e;
  auto inside = [&](Int st) { return st >= lo && st <= hi; };
  for (Int k = 1; k <= nfeed; ++k) {
    const Int st = stages[k - 1];
    if (!inside(st)) continue;
    ++out.count;
    bool shared = false;
    for (Int i = 1; i < k; ++i) shared = shared || (stages[i - 1] == st);
    if (st == lo || st == hi || !shared) ++out.points;
  }
  return out;
}

namespace {

struct Profiles {
  Int nc;
  const Real *t, *p, *l, *v, *x, *y;
};

}  // namespace

namespace {

// UDL3ZV with the run's profiles; a list the column does not hold reads as zeros. Returns the
// words of the size results used with its records.
Int equipment_volumes(Run& r, Int b0) {
  const Int imiss = input::imiss(), nstg = r.intv(intv::NSTG);
  Int ncc = TPSR_RD3X1.i(rd3x1::NC);
  const Int k2 = std::max<Int>(LLEX_RDNBOP.i(1), 0);
  std::vector<Real> zeros(static_cast<size_t>((nstg + k2 + 4) * std::max<Int>(ncc, 1)), 0.0);
  std::vector<Int> no_records(static_cast<size_t>(6 * (nstg + k2 + 4)), 0);
  auto prof = [&](Int w) -> Real* {
    const Int pos = KDXR_RDINDX.i(w);
    return !dms::position_given(pos, imiss) ? zeros.data() : &r.realv(pos);
  };
  auto list = [&](Int w) -> Real* {
    Real* at = input::raddr(r.intv, r.realv, w);
    return at ? at : zeros.data();
  };
  const Int recpos = KDXR_RDINDX.i(rdindx::PROPREC);
  Int* pr = !dms::position_given(recpos, imiss) ? no_records.data() : &r.intv(recpos);
  Int* ids = &r.intv(KDXR_RDINDX.i(rdindx::COMPS));
  bool cond = r.intv(intv::SEGMENT_TOP_STAGES) == 1, reb = r.intv(intv::SEGMENT_BOTTOM_STAGES) == 1;
  Int n = nstg, used = b0, level = UU_KDXRC1.i(uurc1::LEVEL), key = UU_KDXRC1.i(uurc1::PLEVEL);
  Int nphase = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) ? 3 : r.intv(intv::IALG);
  Int fwm = r.blkctl(15) == 1 && dms::position_given(r.intv(105), imiss) ? 1 : 0;
  // The records of a two-phase column take its liquid flows without the side draws, as the
  // segments do: where the results path's flows hold them (a rate-based column's, one solved on
  // the three-phase Newton path), they come off, so that the reflux pump does not pump the liquid
  // distillate too.
  Real* l = prof(10);
  std::vector<Real> net;
  const Real* ld = input::raddr(r.intv, r.realv, 222);
  if (results_path() && nphase != 3 && l != zeros.data() && ld != nullptr) {
    const Int pos = KDXR_RDINDX.i(rdindx::L), rest = r.realv.size() - pos + 1;
    net.assign(l, l + std::min<Int>(rest, nstg + k2 + 4));
    for (Int k = 1; k < nstg; ++k)
      if (dms::given(ld[k - 1])) net[size_t(k - 1)] -= ld[k - 1];
    l = net.data();
  }
  UDL3ZV(prof(8), prof(9), l, prof(17), prof(18), prof(11), prof(13), prof(14), prof(15), prof(16), prof(12),
         cond, reb, r.intv, r.realv, n, ncc, ids, r.sizev, used, pr, level, key, list(222), nphase, list(224),
         list(225), fwm, UU_KDXC13.data());
  return used;
}

// Step 10: the tray and packing sizing and rating results after the equipment's records. The
// used count handed on is the one the equipment records left (UDL3ZV advances it), so that the
// sections' records follow them rather than overwrite them.
void tray_packing_results(Run& r, Int nseg, Int used) {
  if (TPSR_TPERR.i(tperr::HYDRAULICS) != 0) return;
  const Int imiss = input::imiss();
  Int zero = 0, lintv = r.intv.size(), lrealv = r.realv.size(), lsizev = r.sizev.size(), pos = 759;
  Int top = r.intv(intv::SEGMENT_TOP_STAGES), bottom = r.intv(intv::SEGMENT_BOTTOM_STAGES), nstg = r.intv(intv::NSTG), nmati = r.nmati;
  Int level = UU_KDXRC1.i(uurc1::LEVEL);
  Int w[8] = {r.intv(459), r.intv(494), r.intv(588), r.intv(614), r.intv(526), r.intv(535), r.intv(660), r.intv(676)};
  const Int tpos = KDXR_RDINDX.i(rdindx::T), ppos = KDXR_RDINDX.i(rdindx::P), fpos = r.intv(intv::FEED_STAGES);
  if (!dms::position_given(tpos, imiss) || !dms::position_given(ppos, imiss)) return;
  std::vector<Int> nofeeds(1, 0);
  const Int* feeds = dms::position_given(fpos, imiss) && nmati >= 1 ? &r.intv(fpos) : nofeeds.data();
  Int* req = r.sizreq.size() > 0 ? &r.sizreq(1) : &zero;
  DU_TPSIZE(&zero, &lintv, &r.intv(intv::NSTG), &lrealv, &r.realv(1), &nseg, &pos, &lsizev, req, &r.sizev(1), &w[0], &w[1],
            &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], &top, &bottom, &nstg, &r.realv(tpos), &r.realv(ppos), &nmati,
            feeds, feeds, &used, &level);
}

// The user sizing routine of the segment from stage f to e, with the column's whole profiles, its
// work arrays and the segment's block of the size results.
void user_sizing(Run& r, bool rpath, Int f, Int e, Real* block) {
  const Int imiss = input::imiss();
  auto prof = [&](Int w) -> Real* {
    const Int pos = KDXR_RDINDX.i(w);
    return !dms::position_given(pos, imiss) ? nullptr : &r.realv(pos);
  };
  const Int recpos = KDXR_RDINDX.i(rdindx::PROPREC);
  Int* props = !dms::position_given(recpos, imiss) ? nullptr : &r.intv(recpos);
  Int nstg = r.intv(intv::NSTG), nctot = KDXR_RDNSLD.i(words::NCTOT), nmati = r.nmati, path = rpath ? -1 : 0;
  Int zero = 0, key = r.intv(763), option = r.intv(764);
  auto list = [&](Int w) { return input::raddr(r.intv, r.realv, w); };
  UMOD_UDLSZ3(&nstg, &nctot, TPSR_RD3X1.data(), &nmati, &r.intv(KDXR_RDINDX.i(rdindx::COMPS)),
              args::W2(r, KDXR_RDWORK, rdwork::FEEDF), args::W2(r, KDXR_RDWORK, rdwork::ZFEED),
              args::W1(r, UU_KDXC15, 1), args::W1(r, UU_KDXC15, 2), args::W2(r, UU_KDXC15, 3),
              args::W2(r, UU_KDXC15, 8), args::W2(r, UU_KDXC15, 7), args::W1(r, KDXR_RDWORK, rdwork::NOFEED), &path,
              prof(10), prof(17), prof(18), prof(11), list(222), list(224), list(225), list(223), prof(13), prof(14),
              prof(15), prof(16), prof(8), prof(9), &r.intv(intv::NSTG), &zero, props, LLEX_RDNBOP.data(), &key,
              &option, &f, &e, block);
}

}  // namespace

void segment_sizing(Run& r) {
  DMS_PPENT();
  const Int imiss = input::imiss(), nstg = r.intv(intv::NSTG), nc = TPSR_RD3X1.i(rd3x1::NC);
  const Int top = dms::is_marker(r.intv(intv::SEGMENT_TOP_STAGES), imiss) ? 0 : r.intv(intv::SEGMENT_TOP_STAGES), bottom = dms::is_marker(r.intv(intv::SEGMENT_BOTTOM_STAGES), imiss) ? 0 : r.intv(intv::SEGMENT_BOTTOM_STAGES);
  auto prof = [&](Int w) -> Real* {
    Int pos = KDXR_RDINDX.i(w);
    return !dms::position_given(pos, imiss) ? nullptr : &r.realv(pos);
  };
  Real *t = prof(8), *p = prof(9), *l = prof(10), *v = prof(11), *x = prof(13), *y = prof(16);
  if (!t || !p || !l || !v || !x || !y || nstg < 1) {
    DMS_PPEXT();
    return;
  }
  // Step 2: the free-water composition swap.
  bool swap = dms::given(r.realv(95)) && (r.blkctl(15) == 1 || KDXR_RDREA1.on(words::LREACT));
  Real* x0 = prof(65);
  if (swap && x0) VSWAP(nc, reinterpret_cast<Word*>(x0), reinterpret_cast<Word*>(x));
  // Step 4: the segment table.
  Int given = dms::is_marker(r.intv(intv::SEGMENT_STAGE_COUNT), imiss) ? 0 : r.intv(intv::SEGMENT_STAGE_COUNT);
  const Int* list = given > 0 ? &r.intv(r.intv(760)) : nullptr;
  SegmentTable s = segment_table(nstg, given, list, top, bottom, r.sizev.size());
  if (s.ignored > 0)
    driver_message(3, 7120,
                   {"TOO MANY OR OUT-OF-RANGE STAGE NUMBERS FOR SIZE-DATA,",
                    "EXTRA DATA IGNORED =  " + fmt::I(s.ignored, 5)});
  UU_KDXC13.i(uufw::WATER) = r.intv(105);
  // Step 6: per segment, the stage of highest vapour load and the key-component transfer units.
  const Int* comps = &r.intv(KDXR_RDINDX.i(rdindx::COMPS));
  Int key = 0;
  if (dms::not_marker(r.intv(763), imiss))
    for (Int i = 1; i <= nc; ++i)
      if (comps[i - 1] == r.intv(763)) key = i;
  const Int level = UU_KDXRC1.i(uurc1::PLEVEL);
  const bool rpath = results_path(), fw = r.blkctl(15) == 1;
  Real* ld = input::raddr(r.intv, r.realv, 222);
  Real* vd = input::raddr(r.intv, r.realv, 223);
  const Real fwl = fw ? (dms::given(r.realv(90)) ? r.realv(90) : 0.0) + (dms::given(r.realv(91)) ? r.realv(91) : 0.0) : 0.0;
  // Step 6.3's stage flows: the side draws count where the profiles leave them out, and the top
  // stage's free water.
  auto stage_l = [&](Int k) {
    Real lk = l[k - 1];
    if (k != nstg && !rpath && ld && dms::given(ld[k - 1])) lk += ld[k - 1];
    if (k == 1) lk += fwl;
    return lk;
  };
  auto stage_v = [&](Int k) {
    Real vk = v[k - 1];
    if (k != 1 && !rpath && vd && dms::given(vd[k - 1])) vk += vd[k - 1];
    return vk;
  };
  static const Int no_options[6] = {0, 0, 0, 0, 0, 0};
  const Int recpos = KDXR_RDINDX.i(rdindx::PROPREC);
  auto options = [&](Int k) { return !dms::position_given(recpos, imiss) ? no_options : &r.intv(recpos + 6 * (k - 1)); };
  const Int k2 = std::max<Int>(LLEX_RDNBOP.i(1), 0);
  Real *x1 = prof(14), *x2 = prof(15), *l1 = prof(17), *l2 = prof(18);
  std::vector<Real> zeros(static_cast<size_t>(std::max<Int>(nc, 1) * nstg), 0.0);
  if (!x1) x1 = zeros.data();
  if (!x2) x2 = zeros.data();
  if (!l1) l1 = zeros.data();
  if (!l2) l2 = zeros.data();
  const Int nfeeds = std::max<Int>(TPSR_RDR3X1.i(rdr3x1::NFEED), 0);
  const Int* fstage = nfeeds > 0 && dms::not_marker(r.intv(intv::FEED_STAGES), imiss) ? &r.intv(r.intv(intv::FEED_STAGES)) : nullptr;
  Int fwfeed = fw && dms::position_given(r.intv(105), imiss) ? 1 : 0;
  Real* rwork = reinterpret_cast<Real*>(r.call.wkarea2 + std::max<Int>(UU_KDXRC1.i(uurc1::SCRATCH) - 1, 0));
  // A user sizing routine sizes each segment at its first stage; its indicator 1 also sizes it
  // at the first stage's flows.
  const Int usr_option = 2, usr = UMOD_IUSRFL(&usr_option);
  Real tmax = 0.0, pmax = 0.0;
  for (Int k = 1; k <= nstg; ++k) tmax = std::max(tmax, t[k - 1]), pmax = std::max(pmax, p[k - 1]);
  for (Int j = 1; j <= s.n; ++j) {
    Int f = std::max<Int>(1, std::min(nstg, s.s[j - 1]));
    Int e = std::max<Int>(1, std::min(nstg, s.s[j] - 1));
    const SegmentFeeds feeds = segment_feeds(f, e, nstg, fstage, fstage ? nfeeds : 0);
    Int segfeeds = feeds.count, points = feeds.points;
    Real best = 0.0, sum = 0.0;
    Int loaded = f;
    for (Int k = f; k <= e; ++k) {
      const Real lk = stage_l(k), vk = stage_v(k);
      Real mw = PPUTL_AVEMW(&nc, comps, y + (k - 1) * nc);
      Real vol = 0.0, dv = 0.0;
      Int code = 1, st = 0;
      PPMON_VOLV(&t[k - 1], &p[k - 1], y + (k - 1) * nc, &nc, comps, options(k), &level, &code, &vol, &dv, &st);
      Real load = vk * std::sqrt(std::max(vol * mw, 0.0));
      if (load > best) {
        best = load;
        loaded = k;
      }
      if (key != 0) {
        Int a = k == f ? k : k - 1, b = k == f ? k + 1 : k;
        if (b > nstg) continue;  // a one-stage segment at the bottom has no pair
        Real dx = std::abs(x[(a - 1) * nc + key - 1] - x[(b - 1) * nc + key - 1]);
        Real dy = std::abs(y[(a - 1) * nc + key - 1] - y[(b - 1) * nc + key - 1]);
        sum += transfer_unit_term(dx, dy, vk, lk);
      }
    }
    // Steps 6.4-6.6: the design stage's values to the distillation utility library's segment
    // sizing, then to the user's.
    const Int design = usr != 0 ? f : loaded;
    const Real lf = stage_l(f), vf = stage_v(f), le = stage_l(e), ve = stage_v(e);
    Real ldes = usr == 1 ? lf : stage_l(loaded), vdes = usr == 1 ? vf : stage_v(loaded);
    Real lload = le, vload = ve;
    // Above the top stage there is no liquid: the design stage's own first and second liquids.
    const Int ab = design > 1 ? design - 1 : design;
    Int above = design - 1, nseg = e - f + 1, option = r.intv(764), keyid = r.intv(763), ialg = r.ialg_run;
    Int plevel = level, msglevel = UU_KDXRC1.i(uurc1::LEVEL), one = 1;
    Real fw90 = r.realv(90), fw91 = r.realv(91);
    Int dims = nc;
    const Int* opt2 = &options(design)[0];
    if (dms::position_given(recpos, imiss) && recpos + 6 * (design + k2) - 1 <= r.intv.size()) opt2 = options(design + k2);
    auto row = [&](Real* z, Int k) { return z + (k - 1) * nc; };
    r.sizev(30 * (j - 1) + 1) = 0.0;
    if (30 * j <= r.sizev.size())
      DU_UDLSIZ(&j, &segfeeds, &t[design - 1], &p[design - 1], row(x, design), row(y, design), &dims, comps,
                options(design), &plevel, &r.sizev(30 * j - 28), &ldes, &vdes, &option, &keyid, &f, &e, &t[f - 1],
                &p[f - 1], row(x, f), row(y, f), &t[e - 1], &p[e - 1], row(x, e), row(y, e), &msglevel,
                r.call.blockid, rwork, row(x1, design), row(x2, design), row(x1, f), row(x2, f), row(x1, e),
                row(x2, e), &ialg, &l1[ab - 1], &l2[ab - 1], &fwfeed, UU_KDXC13.data(), &fw90, &fw91, &above,
                &tmax, &pmax, &nseg, &lf, &vf, &le, &ve, &points, &t[e - 1], &p[e - 1], row(x, e), row(y, e),
                row(x1, e), row(x2, e), &lload, &vload, &sum, opt2, &one, &one);
    if (30 * j <= r.sizev.size()) user_sizing(r, rpath, f, e, &r.sizev(30 * j - 28));
  }
  // Step 7: the size vector at a high message level.
  if (UU_KDXRC1.i(uurc1::LEVEL) >= 5) {
    history("");
    history(kIndent + " SIZE VECTOR FOLLOWS : SIZE = " + fmt::I(r.sizev.size(), 4));
    history(kIndent + " ** COLUMN SEGMENTS **");
    std::string line = kIndent;
    for (Int k = 1; k <= 30 * s.n; ++k) {
      line += fmt::G(r.sizev(k), 12, 5);
      if (k % 5 == 0) {
        history(line);
        line = kIndent;
      }
    }
    if (line.size() > kIndent.size()) history(line);
  }
  // Step 8: the equipment's volumetric data after the segments' blocks.
  const Int used = equipment_volumes(r, 30 * s.n);
  DMS_PPEXT();
  // Step 9.
  if (swap && x0) VSWAP(nc, reinterpret_cast<Word*>(x0), reinterpret_cast<Word*>(x));
  tray_packing_results(r, s.n, used);
}

}  // namespace kdx
