// CSP3X: the manipulated variables of the three-phase inside-out path moved between their value
// list and the column words and arrays they stand for, by type code: apply mode writes each value
// into the column (after every design step), fetch mode reads the column's current value into the
// list (at set-up), restoring values kept from a previous run where the list still matches.
//
// In:     the 63 arguments of the contract (threephase.h); kdxrc8::NEWCOL; dmsw::RMISS,
//         FLOOR; dmsw::IMISS; TPSR_RD3X1 words 9, 12.
// Out:    apply: the stage arrays and column words of each variable's type; fetch: the value list
//         (and the kept second values); rd3x2::DEC_SPEC1, DEC_SPEC2 for types 18 and 19; for a varied feed
//         flow (type 17) the feed's stage totals and the column's feed total, and beside a D:F or
//         B:F the ratios' feed total (rd3x2::FRATIO_FTOT, KDXR_KDXRC5 word 9) and the rate they give.
// Status: none.
// Kept:   none.
#include <algorithm>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/designspec/designspec.h"
#include "src/shared/not_built.h"
#include "src/designspec/csp3x.h"

namespace kdx {

namespace {

// The single column words the types address, by their word of KDXR_RD3X2.
struct Csp3xWords {
  Real &rdv_raw, &rdv, &rdv_rest, &reflux_again, &reflux, &boilup_again, &boilup, &reflux_rate, &boilup_rate,
      &cond_duty, &reb_duty, &spec2_value, &spec1_value, &df, &bf, &ratio_feed, &distillate, &target2;
};

// What a varied feed flow moves: the feed's share of the stage feed totals, enthalpy flows and
// component feeds of the feed stages, and the column's feed totals.
struct Csp3xFeeds {
  Int ncomp;
  const Int* nofeed;
  Real *ftot, *fstg, *hfstg, *fcstg;
  const Int *lstage, *vstage;
  const Real *vfrac, *weight, *hl, *hv, *xf, *yf;
  Real* feedg;
};

// The stage arrays of the types.
struct Csp3xArrays {
  Real *p, *q, *h, *hq, *frac1, *frac2, *hloss, *w, *x, *feedf;
  const Int* phase;
  Int nstg, nfeed;
  Csp3xFeeds feeds;
};

// Type 17: feed s takes flow v. The column's component feed total is not a list of this path
// (the component feeds live by feed stage), so it is left alone. A D:F or B:F specification
// follows the feed total of its own feeds and components (R28, each feed counted by its weight in
// the ratios' basis): the rate it gives, in that basis, is the specification's value R21, and R4
// (D) or the second target (B) takes it.
void apply_feed_flow(Int s, Real v, Csp3xWords& c, const Csp3xArrays& a) {
  const Csp3xFeeds& f = a.feeds;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const bool ratios = dms::below_marker(c.df, miss) || dms::below_marker(c.bf, miss);
  if (!f.nofeed || !f.ftot || !f.fstg || !f.hfstg || !f.fcstg || !f.lstage || !f.vstage || !f.vfrac || !f.hl || !f.hv ||
      !f.xf || !f.yf || !f.feedg || !a.feedf || s < 1 || s > a.nfeed)
    return;
  if (ratios && !f.weight) {
    UU_KDXRC1.i(uurc1::STATUS) = not_built("CSP3X", "THE FEED WEIGHTS OF A D:F OR B:F BESIDE A VARIED FEED");
    return;
  }
  std::vector<Real> none(size_t(a.nfeed), 0.0);
  const Int mode = 3;
  SPCUPD(f.ncomp, a.nstg, reinterpret_cast<const Word*>(f.nofeed), s, v, *f.ftot, f.fstg, f.hfstg, nullptr, f.fcstg,
         f.lstage, f.vstage, f.vfrac, f.weight ? f.weight : none.data(), f.hl, f.hv, f.xf, f.yf, a.feedf, c.df, c.bf,
         KDXR_RDIBAS.i(12), c.ratio_feed, KDXR_KDXRC8(8), c.spec1_value, c.spec1_value, c.spec1_value, c.spec1_value,
         c.spec1_value, c.spec1_value, mode, f.feedg);
  if (!ratios || KDXR_KDXRC8.on(8)) return;
  KDXR_KDXRC5.r(9) = c.ratio_feed;
  if (dms::below_marker(c.df, miss)) c.distillate = c.spec1_value;
  if (dms::below_marker(c.bf, miss)) c.target2 = c.spec1_value;
}

// One variable: fetch reads its column value into v, apply writes v into the column.
void act(bool fetch, Int type, Int s, Int s2, Real& v, Csp3xWords& c, const Csp3xArrays& a, Int spec) {
  const Real z = DMS_RGLOB.r(dmsw::FLOOR);
  const Int n = a.nstg;
  auto flow = [&](Real* arr) {
    if (fetch)
      v = arr[s - 1];
    else
      arr[s - 1] = v < z ? 0.0 : v;
  };
  // Most types read one column word and write it with its companions.
  auto word = [&](Real& read, std::initializer_list<Real*> writes) {
    if (fetch) {
      v = read;
      return;
    }
    for (Real* w : writes) *w = v;
  };
  if (type <= 0) type = 1;
  switch (type) {
    case 1:
    case 41:
    case 43:
    case 45: flow(a.p); return;
    case 2:
    case 42:
    case 44:
    case 46: flow(a.q); return;
    case 3:
      if (fetch)
        v = a.h[s - 1] - a.hloss[s - 1];
      else
        a.h[s - 1] = v + a.hloss[s - 1];
      return;
    case 4: {
      Real& duty = a.hq[s2 - a.nfeed - 1];
      if (fetch) {
        v = duty;
        return;
      }
      a.h[s - 1] += v - duty;
      duty = v;
      if (s == 1) {
        c.cond_duty = a.h[0];
        if (n == 1) c.reb_duty = a.h[s - 1];
      }
      if (s == n) c.reb_duty = a.h[s - 1];
      if (s == 1 || s == n) c.spec2_value = a.h[s - 1];
      return;
    }
    case 5:
    case 20:
      if (fetch)
        v = c.rdv_raw;
      else
        c.rdv_raw = c.rdv = v, c.rdv_rest = 1.0 - v;
      return;
    case 6:
    case 21: word(c.spec2_value, {&c.reflux_again, &c.reflux, &c.spec2_value}); return;
    case 7:
    case 22: word(c.spec2_value, {&c.boilup_again, &c.boilup, &c.spec2_value}); return;
    case 8:
    case 23: word(c.spec2_value, {&c.spec2_value, &c.reflux_rate}); return;
    case 9:
    case 24: word(c.spec2_value, {&c.spec2_value, &c.boilup_rate}); return;
    case 10:
    case 25: word(c.spec1_value, {&c.spec1_value, &c.distillate}); return;
    case 11:
    case 26: word(c.spec1_value, {&c.spec1_value, &c.target2}); return;
    case 12: {
      Real& r = spec == 3 ? c.spec1_value : c.spec2_value;
      if (fetch)
        v = r - a.hloss[0];
      else
        r = c.cond_duty = a.hloss[0] + v;
      return;
    }
    case 13: {
      Real& r = spec == 4 ? c.spec1_value : c.spec2_value;
      if (fetch)
        v = r - a.hloss[n - 1];
      else
        r = c.reb_duty = a.hloss[n - 1] + v;
      return;
    }
    case 14: return;
    case 15:
      if (fetch)
        v = c.df;
      else
        c.spec1_value = c.distillate = c.ratio_feed * v;
      return;
    case 16:
      if (fetch)
        v = c.bf;
      else
        c.spec1_value = c.target2 = c.ratio_feed * v;
      return;
    case 17:
      if (fetch) {
        v = a.feedf[s - 1];
        return;
      }
      apply_feed_flow(s, v, c, a);
      return;
    case 18:
      if (fetch) {
        v = a.frac1[s - 1];
        return;
      }
      a.frac1[s - 1] = v;
      if (s == 1) (TPSR_RD3X1.i(9) == 9 ? c.spec2_value : KDXR_RD3X2.r(17)) = v;
      return;
    case 19:
      if (fetch) {
        v = a.frac2[s - 1];
        return;
      }
      a.frac2[s - 1] = v;
      if (s == 1) (TPSR_RD3X1.i(12) == 10 ? KDXR_RD3X2.r(17) : KDXR_RD3X2.r(29)) = v;
      return;
    case 27:
    case 34: word(c.rdv_raw, {&c.rdv_raw}); return;
    case 28:
    case 35: word(c.reflux_again, {&c.reflux_again}); return;
    case 29:
    case 36: word(c.boilup_again, {&c.boilup_again}); return;
    case 30:
    case 31:
    case 37:
    case 38: word(c.spec2_value, {&c.spec2_value}); return;
    case 32:
    case 33:
    case 39:
    case 40: word(c.spec1_value, {&c.spec1_value}); return;
    default: return;
  }
}

// Type 63 (a stage's draw given as a ratio) and the codes from 64 after the reduction by 62.
void act_high(bool fetch, Int type, Int s, Int phase, Real& v, Csp3xWords& c, const Csp3xArrays& a) {
  if (type == 1) {  // 63
    const bool liquid = phase == 1 || phase == 5;
    Real* ratio = liquid ? a.x : a.w;
    Real* flow = liquid ? a.q : a.p;
    if (fetch) {
      v = ratio[s - 1];
      return;
    }
    // A draw whose old ratio is zero has nothing to scale: its flow stays (no division by zero).
    flow[s - 1] = ratio[s - 1] != 0.0 ? std::max(0.0, flow[s - 1] * v / ratio[s - 1]) : flow[s - 1];
    ratio[s - 1] = v;
    return;
  }
  // 64-67: a ratio to the feed.
  if (fetch)
    v = type <= 3 ? c.df : c.bf;
  else
    c.spec1_value = c.ratio_feed * v;
}

}  // namespace

void CSP3X(Int& n, Int& nstg, Int& nfeed, Int* index, Int* index2, Int* type, Real* p, Real* q, Real* h, Real* hq,
           Real& rdv_raw, Real& rdv, Real& rdv_rest, Real& reflux_again, Real& reflux, Real& boilup_again, Real& boilup,
           Real& reflux_rate, Real& boilup_rate, Real& cond_duty, Real& reb_duty, Real& spec2_value, Real& spec1_value,
           Real& df, Real& bf, Real& ratio_feed, Real& distillate, Real& target2, Real* value, Int& mode, Word*,
           Int* nofeed, Real& ftot, Real* fstg, Real* hfstg, Real* fcstg, Int* lstage, Int* vstage, Real* vfrac,
           Real* weight, Real* hl, Real* hv, Real* xf, Real* yf, Real* feedf, Real* frac1, Real* frac2, Int& spec,
           Real* fetch1, Real* fetch2, Real* fetch3, Real*, Real* fetch5, Real* fetch6, Real* fetch7, Real* fetch8,
           Real* fetch9, Real* hloss, Real* w, Real* x, Int* phase, Real* feedg, Int* apply) {
  if (n <= 0) return;
  const bool fetch_mode = mode == -1, given = KDXR_KDXRC8.on(kdxrc8::NEWCOL);
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  const Real imiss = static_cast<Real>(DMS_GLOBAL.i(dmsw::IMISS));
  // Step 2: a fresh start keeps no second values.
  if (fetch_mode && given && fetch8 && fetch9)
    for (Int i = 0; i < n; ++i) fetch8[i] = fetch9[i] = rmiss;
  // Step 3: values kept from a previous run, each kept entry used once, kept only inside the bounds.
  if (fetch_mode && !given && fetch1 && fetch2 && fetch3 && fetch5 && fetch8 && fetch9) {
    const Int kept = static_cast<Int>(*fetch3);
    for (Int i = 0; i < n; ++i) {
      for (Int j = 0; j < kept; ++j) {
        if (dms::is_marker(fetch1[j], imiss) || fetch1[j] != type[i] || fetch2[j] != index[i]) continue;
        fetch5[i] = value[j];
        fetch9[i] = fetch8[j];
        fetch1[j] = imiss;
        break;
      }
    }
    for (Int i = 0; i < n; ++i) {
      const bool outside = fetch6 && fetch7 && (fetch5[i] < fetch7[i] || fetch5[i] > fetch6[i]);
      // A restored value outside its bounds is not taken: the variable starts from the column. (The
      // integer missing marker is negative here: compared with it, no value was held to its bounds.)
      if (dms::below_marker(fetch5[i], rmiss) && outside) {
        value[i] = fetch8[i] = rmiss;
        fetch5[i] = -fetch5[i];
      } else {
        value[i] = fetch5[i];
        fetch8[i] = fetch9[i];
      }
    }
  }
  // Step 4.
  Csp3xWords c{rdv_raw,     rdv,         rdv_rest,    reflux_again, reflux,     boilup_again,
               boilup,      reflux_rate, boilup_rate, cond_duty,    reb_duty,   spec2_value,
               spec1_value, df,          bf,          ratio_feed,   distillate, target2};
  const Csp3xFeeds feeds{TPSR_RD3X1.i(rd3x1::NC), nofeed, &ftot, fstg, hfstg, fcstg, lstage, vstage,
                         vfrac, weight, hl, hv, xf, yf, feedg};
  const Csp3xArrays a{p, q, h, hq, frac1, frac2, hloss, w, x, feedf, phase, nstg, nfeed, feeds};
  for (Int i = 0; i < n; ++i) {
    const bool fetch = fetch_mode && (given || dms::marker_or_above(value[i], rmiss));
    if (!fetch && !(apply && apply[i] == 1)) continue;
    Int t = type[i];
    // Codes from 68 stand for 6 to 46; 47 to 62, and what lies past 46 after the reduction, do
    // nothing; 63 to 67 are the draw-ratio and feed-ratio types.
    if (t >= 68) {
      t -= 62;
      if (t > 46) continue;
    } else if (t > 46 && t < 63) {
      continue;
    } else if (t >= 63) {
      act_high(fetch, t - 62, index[i], phase ? phase[i] : 0, value[i], c, a);
      continue;
    }
    act(fetch, t, index[i], index2 ? index2[i] : 0, value[i], c, a, spec);
  }
}

}  // namespace kdx
