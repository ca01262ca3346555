// Set-up array initialisation: the per-stage efficiency table, pressure profile, heat-loss
// profiles, pressure segments and hydraulic-section flags built from the block's stage-range
// input sections, and the mixed composition entering a stage.
#include <algorithm>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/uu/uu.h"
#include "src/shared/setup_arrays.h"
#include "src/records/records.h"

namespace kdx {

namespace {
// Input stages are the user's: a range is clipped to the column (1..nstg) before any write.
inline Int lo(Int s) { return std::max<Int>(s, 1); }
inline Int hi(Int s, Int nstg) { return std::min(s, nstg); }
}  // namespace

// Fills eff as n values per stage, stage after stage. Stage sections win: component sections are
// read only when ns is below 1. With neither, everything is 1.0 and sect is left untouched.
// Otherwise stages outside the ranges get sect 0 and keep the caller's eff.
void INIAR1(Int nstg, Int n, Int l, const Int* idx, Int nc, const Int* cfirst, const Real* cval, Int ns,
            const Int* sfirst, const Real* sval, Int* sect, Real* eff, Int& given, const Int* slast,
            const Int* clast) {
  if (nc < 1 && ns < 1) {
    for (Int k = 0; k < n * nstg; ++k) eff[k] = 1.0;
    given = 0;
    return;
  }
  given = -1;
  for (Int s = 0; s < nstg; ++s) sect[s] = 0;
  if (ns >= 1) {
    for (Int k = 1; k <= ns; ++k) {
      if (slast[k - 1] < sfirst[k - 1]) continue;
      for (Int s = lo(sfirst[k - 1]); s <= hi(slast[k - 1], nstg); ++s) {
        sect[s - 1] = k;
        for (Int i = 0; i < n; ++i) eff[(s - 1) * n + i] = sval[k - 1];
      }
    }
    return;
  }
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (Int k = 1; k <= nc; ++k)
    for (Int i = 1; i <= n; ++i) {
      Int c = idx[i - 1];
      // Each section holds l entries and idx gives the component's place among them: with l = 5,
      // section k = 2 and c = 3, e is 7.
      Int e = (k - 1) * l + c - 1;
      Int first = cfirst[e], last = clast[e];
      if (!(first > 0 && last >= first)) continue;
      for (Int s = first; s <= hi(last, nstg); ++s) {
        sect[s - 1] = k;
        eff[(s - 1) * n + i - 1] = dms::is_marker(cval[e], miss) ? 1.0 : cval[e];
      }
    }
}

// Spreads section pressure drops over work, then sums them down the column. p[0] must be set
// beforehand, since the top stage's own drop is never added.
void INIAR2(Int nsec, const Int* first, const Int* last, Int nstg, Real* p, const Real* dp, Real* work, Int mode) {
  for (Int j = 0; j < nstg; ++j) work[j] = 0.0;
  Real d = 0.0;
  for (Int k = 0; k < nsec; ++k) {
    Int n = last[k] - first[k] + 1;
    if (mode == 1) d = dp[k];
    else if (mode == 3 && n > 0) d = dp[k] / static_cast<Real>(n);
    if (last[k] >= first[k])
      for (Int j = lo(first[k]); j <= hi(last[k], nstg); ++j) work[j - 1] = d;
  }
  for (Int j = 2; j <= nstg; ++j) p[j - 1] = p[j - 2] + work[j - 1];
  for (Int j = 0; j < nstg; ++j) work[j] = 0.0;
}

// Given heat losses are turned negative and shared evenly per stage. Sections take precedence over
// the column totals, and qatot or qbtot over qtot.
void INIAR3(Int nsec, const Int* first, const Int* last, Int nstg, Real* qstg, Real* qloss, Real* qa, Real* qb,
            const Real* ha, const Real* hb, Real qtot, Real qatot, Real qbtot) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (Int j = 0; j < nstg; ++j) qa[j] = qb[j] = 0.0;
  if (nsec >= 1) {
    for (Int k = 0; k < nsec; ++k) {
      Int n = last[k] - first[k] + 1;
      if (last[k] < first[k]) continue;
      for (Int j = lo(first[k]); j <= hi(last[k], nstg); ++j) {
        if (dms::below_marker(ha[k], miss)) qa[j - 1] = -ha[k] / static_cast<Real>(n);
        if (dms::below_marker(hb[k], miss)) qb[j - 1] = -hb[k] / static_cast<Real>(n);
      }
    }
  } else if (nstg >= 1) {
    const Real ns = static_cast<Real>(nstg);
    if (dms::below_marker(qatot, miss) || dms::below_marker(qbtot, miss)) {
      for (Int j = 0; j < nstg; ++j) {
        if (dms::below_marker(qatot, miss)) qa[j] = -qatot / ns;
        if (dms::below_marker(qbtot, miss)) qb[j] = -qbtot / ns;
      }
    } else if (dms::below_marker(qtot, miss)) {
      for (Int j = 0; j < nstg; ++j) qa[j] = -qtot / ns;
    }
  }
  const bool eo = on(UU_STEXTR.i(stextr::EO));
  for (Int j = 0; j < nstg; ++j) {
    qloss[j] = qa[j] + qb[j];
    // qstg accumulates, so a second call would add the loss again; in equation-oriented form only
    // qloss carries it.
    if (!eo) qstg[j] += qloss[j];
  }
}

// Marks the stages that end a pressure segment, then lists them with the pressure change across
// each. Mode 0 with a section on stages 3 to 5 of 10 marks 1, 2, 5 and 10, so bnd becomes 2, 5, 10
// and nseg 3, if no hydraulic group adds more.
void INIAR4(Int nstg, Int nx, const Int* xoff, Int nl, const Int* llist, Int npl, const Int* plist, Int nsec,
            const Int* first, const Int* last, Int mode, const Real* p, Int& nseg, Int* bnd, Real* dpseg, Real* pbnd,
            const HydGroup groups[4], Int& nhyd, Int* segof, Int& plistused) {
  std::vector<Int> mark(static_cast<size_t>(std::max<Int>(nstg, 0)) + 2, 0);
  // Out-of-range stages are dropped here, so user input cannot write outside mark.
  auto set = [&](Int s) { if (s >= 1 && s <= nstg) mark[s] = 1; };
  set(1);
  set(nstg);
  nhyd = 0;
  for (Int s = 0; s < nstg; ++s) segof[s] = 0;
  if (mode == 0) {
    if (nsec >= 1) {
      for (Int k = 0; k < nsec; ++k) {
        if (first[k] - 1 >= 1) set(first[k] - 1);
        set(last[k]);
      }
    } else if (npl >= 1) {
      for (Int k = 0; k < npl; ++k) set(plist[k]);
      plistused = -1;
    }
  } else if (mode == 2) {
    set(2);
  }
  const bool sizing = VT_VTMODE.i(words::VTCALC) < 2;
  bool any = false;
  for (int g = 0; g < 4; ++g) {
    if (g >= 2 && !sizing) continue;
    for (Int k = 0; k < groups[g].count; ++k) {
      if (groups[g].flags[k] != 1) continue;
      any = true;
      nhyd = 1;
      // Marking every stage from first to last + 1 gives each hydraulic stage a segment of its
      // own, which the segof search below relies on.
      if (groups[g].last[k] >= groups[g].first[k] - 1)
        for (Int s = lo(groups[g].first[k]); s <= hi(groups[g].last[k] + 1, nstg); ++s) set(s);
    }
  }
  nseg = 0;
  Int prev = 1;
  for (Int s = 2; s <= nstg; ++s)
    if (mark[s]) {
      bnd[nseg] = s;
      dpseg[nseg] = p[s - 1] - p[prev - 1];
      prev = s;
      ++nseg;
    }
  if (nseg >= 1 && any) {
    nhyd = 0;
    for (int g = 0; g < 4; ++g) {
      if (g >= 2 && !sizing) continue;
      for (Int k = 0; k < groups[g].count; ++k) {
        if (groups[g].flags[k] != 1 || groups[g].last[k] < groups[g].first[k]) continue;
        // Stage s belongs to the segment ending at s + 1; the bottom stage has no such boundary
        // and keeps 0.
        for (Int s = lo(groups[g].first[k]); s <= hi(groups[g].last[k], nstg); ++s)
          for (Int m = 0; m < nseg; ++m)
            if (bnd[m] == s + 1) segof[s - 1] = m + 1;
        nhyd += groups[g].last[k] - groups[g].first[k] + 1;
      }
    }
  }
  pbnd[0] = p[0];
  for (Int m = 0; m < nseg; ++m) pbnd[m + 1] = p[bnd[m] - 1];
  // Further differences follow the nseg segment entries in dpseg: first the nx items, then the nl
  // ones, in the order p holds them after the stages.
  Int e = nseg;
  if (nx >= 1) {
    Int i = nstg;
    for (Int j = 1; j <= nstg; ++j)
      if (!on(xoff[j - 1])) {
        ++i;
        dpseg[e++] = p[i - 1] - p[j - 1];
      }
  }
  for (Int k = 1; k <= nl; ++k) dpseg[e++] = p[nstg + nx + k - 1] - p[llist[k - 1] - 1];
}

// Flags the stages covered by active hydraulic groups.
void INIAR5(Int nstg, Int active, const HydGroup groups[4], const Int* iv, Int* hflag) {
  for (Int s = 0; s < nstg; ++s) hflag[s] = 0;
  if (on(active))
    for (int g = 0; g < 4; ++g)
      for (Int k = 0; k < groups[g].count; ++k) {
        if (groups[g].flags[k] != 1 || groups[g].last[k] < groups[g].first[k]) continue;
        for (Int s = lo(groups[g].first[k]); s <= hi(groups[g].last[k], nstg); ++s) hflag[s - 1] = 1;
      }
  // Written last and whatever active says, so word 36 of iv decides the bottom stage even when a
  // group covers it.
  if (nstg >= 1) hflag[nstg - 1] = iv[36 - 1];
}

// Mixes the flow from stage j + 1 with the feeds to stage j. A flow of 80 at 0.5 and a feed of 20
// at 0.1 give (40 + 2) / 100 = 0.42.
void WOLVAR(Int active, Int j, Int n, Int nstg, Int nf, const Int* fstg, const Real* fflow, const Real* fcomp,
            const Real* ffrac, const Real* x, const Real* flow, Real* xin) {
  const Real* xj = x + (j - 1) * n;
  if (!on(active)) {
    for (Int i = 0; i < n; ++i) xin[i] = xj[i];
    return;
  }
  Real t = 0.0;
  if (j == nstg) {
    for (Int i = 0; i < n; ++i) xin[i] = 0.0;
  } else {
    // Zero-based index j is stage j + 1, which the bottom stage lacks; there only feeds count.
    t = flow[j];
    for (Int i = 0; i < n; ++i) xin[i] = x[j * n + i] * flow[j];
  }
  for (Int f = 0; f < nf; ++f) {
    if (fstg[f] != j || !(fflow[f] > 0.0)) continue;
    Real u = ffrac[f] * fflow[f];
    t += u;
    for (Int i = 0; i < n; ++i) xin[i] += fcomp[f * n + i] * u;
  }
  // Too small a total would make the division meaningless, so the stage's own composition is used
  // instead.
  if (t > DMS_RGLOB.r(dmsw::FLOOR)) {
    for (Int i = 0; i < n; ++i) xin[i] /= t;
  } else {
    for (Int i = 0; i < n; ++i) xin[i] = xj[i];
  }
}

}  // namespace kdx
