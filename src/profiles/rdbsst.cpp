// RDBSST: which column quantities the two-phase Newton system holds fixed and which it frees,
// from the pair of column targets, the stage duties and side draws, the design targets that
// fix a column quantity directly and the manipulated variables (VARYs).
//
// In:  ncomp, nstg, nmati (feeds), the two feed-stage lists, the side-draw rates per stage, the
//      design specifications (count, types, targets, activity) and the VARYs (count, types,
//      locations, first/last stages or phase codes, component lists, activity); `nofeedvary`
//      (logical) leaves feed-flow VARYs without effect.
// Out: KDXR_RDREA9 words 1-7, 18; KDXR_RDREA6 word 3; KDXR_RDREA8 word 4; the design-spec values
//      in KDXR_KDXRC4 / KDXR_RDRBAS and basis words of KDXR_RDIBAS; the stage duties of
//      specifications 15/16; duty, side-draw, feed, own-equation states; the feed-flow and
//      efficiency VARY counts and the efficiency bookkeeping; KDXR_RDREA3 words 1-2; UU_RDREA2 word 2.
// State values: 1 fixed, 0 free, -2 manipulated by a VARY, -1 a true logical.
// The reset runs when the design-specification equations are out of the system (KDXR_RDREA8
// word 3 false) or the caller asks for a fresh start (KDXR_RLUD3I). Without it the loaded state
// stays and the specifications and VARYs are marked on top, but the two VARY counts are always
// recounted from zero: they live in the block's input vector, so adding to them on every call
// would count each VARY once per call.
// Efficiency VARY component lists: as the validation lays them out, NC words per VARY (NC the
// column's components, word 1 of TPSR_RD3X1), the VARY's location holding how many are listed;
// the entries are column positions, and an empty list means every component.
// No status, no message, no kept state.

#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/heat_loss.h"

namespace kdx {

namespace {

template <class T>
Vec1<T> view(T* p, Int n) {
  return p == nullptr || n < 0 ? Vec1<T>() : Vec1<T>(p, n);
}

template <class T>
void fill(Vec1<T> v, T x) {
  for (Int k = 1; k <= v.size(); ++k) v(k) = x;
}

bool among(Int c, std::initializer_list<Int> codes) {
  for (Int k : codes)
    if (k == c) return true;
  return false;
}

struct Arrays {
  Int nstg = 0, ncomp = 0, nc = 0;
  IVec duty, lst, vst, feed, eff1, eff2, eff3, eff4, feedvary, effvary, owneq;
  RVec q;
};

// Step 2.2: specification pair -> fixed quantities.
void mark_pair(const Arrays& a, Int c) {
  static const std::initializer_list<Int> kCodes[8] = {
      {1, 2, 3, 4, 5, 6},   {7, 8, 9, 10, 11, 12},          {1, 7, 13, 14, 15, 16, 17}, {2, 8, 13, 18},
      {3, 9, 14, 18, 19, 20, 21}, {4, 10, 15, 19},          {5, 11, 16, 20, 22},        {6, 12, 17, 21, 22}};
  for (int w = 1; w <= 6; ++w)
    if (among(c, kCodes[w - 1])) KDXR_RDREA9.i(w) = 1;
  if (a.nstg >= 1 && among(c, kCodes[6])) a.duty(1) = 1;
  if (a.nstg >= 1 && among(c, kCodes[7])) a.duty(a.nstg) = 1;
}

// Step 2.3: phase of the distillate.
void mark_condenser() {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS), floor = DMS_RGLOB.r(dmsw::FLOOR);
  if (dms::below_marker(KDXR_KDXRC4.r(10), miss)) {
    KDXR_RDREA6.i(rdrea6::KTOP) = 2;
    KDXR_RDREA9.i(18) = 1;
    KDXR_RDREA9.i(7) = -1;
    return;
  }
  Real rdv = 0.0;
  switch (KDXR_RDIBAS.i(9)) {
    case 0: rdv = KDXR_KDXRC4.r(kdxrc4::RDV); break;
    case 1: rdv = KDXR_RDRBAS.r(9); break;
    case 2: rdv = KDXR_RDRBAS.r(10); break;
    default: KDXR_RDREA6.i(rdrea6::KTOP) = 2; return;
  }
  KDXR_RDREA6.i(rdrea6::KTOP) = rdv >= 1.0 ? 1 : (rdv > floor ? 2 : 0);
}

bool drawn(Real rate) { return dms::given_positive(rate); }

// Step 2: the reset.
void reset(const Arrays& a, const Real* lrate, const Real* vrate) {
  for (int w = 1; w <= 13; ++w) KDXR_RDREA9.i(w) = 0;
  for (int w : {15, 16, 17, 18, 28, 29}) KDXR_RDREA9.i(w) = 0;
  for (IVec v : {a.duty, a.lst, a.vst, a.feed, a.eff1, a.eff2, a.eff3, a.eff4, a.feedvary, a.effvary, a.owneq})
    fill<Int>(v, 0);
  KDXR_RDREA8.set(rdrea8::FEED_VARY, false);
  if (a.nstg >= 1) a.duty(1) = a.duty(a.nstg) = -2;
  mark_pair(a, UU_KDXRC1.i(uurc1::PAIR));
  mark_condenser();
  if (a.nstg <= 2) return;
  const Vec1<const Real> lr = view(lrate, a.nstg), vr = view(vrate, a.nstg);
  for (Int i = 2; i <= a.nstg - 1; ++i) {
    a.duty(i) = 1;
    if (lr.size() > 0 && drawn(lr(i))) a.lst(i) = 1;
    if (vr.size() > 0 && drawn(vr(i))) a.vst(i) = 1;
  }
  if (vr.size() > 0 && drawn(vr(a.nstg))) a.vst(a.nstg) = 1;
}

// Step 3: a design specification that fixes a column quantity.
void mark_spec(const Arrays& a, Int k, Int t, Real value) {
  if ((t >= 1 && t <= 8) || (t >= 18 && t <= 29)) a.owneq(k) = 1;
  // state word, basis word, then the value's home for the mole, mass and volume forms
  struct Row { Int mole1, mole2, mass, vol; int state, basis, kdxrc4, mass_w, vol_w; };
  static const Row kRows[] = {{9, 30, 36, 42, 1, 1, 6, 1, 2},    {10, 31, 37, 43, 2, 2, 7, 3, 4},
                              {11, 32, 38, 44, 4, 3, 4, 5, 6},   {12, 33, 39, 45, 6, 4, 5, 7, 8},
                              {13, 34, 40, 46, 3, 10, 2, 11, 12}, {14, 35, 41, 47, 5, 11, 3, 13, 14}};
  for (const Row& r : kRows) {
    if (t == r.mole1 || t == r.mole2) {
      KDXR_KDXRC4.r(r.kdxrc4) = value;
      KDXR_RDIBAS.i(r.basis) = 0;
    } else if (t == r.mass) {
      KDXR_RDRBAS.r(r.mass_w) = value;
      KDXR_RDIBAS.i(r.basis) = 1;
    } else if (t == r.vol) {
      KDXR_RDRBAS.r(r.vol_w) = value;
      KDXR_RDIBAS.i(r.basis) = 2;
    } else {
      continue;
    }
    KDXR_RDREA9.i(r.state) = 1;
    return;
  }
  if (a.nstg < 1) return;
  if (t == 15) {
    a.duty(1) = 1;
    KDXR_KDXRC4.r(kdxrc4::Q1) = value;
    // The condenser's duty: its stage also loses its share of the heat loss.
    if (a.q.size() > 0) a.q(1) = value + stage_heat_loss(1);
  } else if (t == 16) {
    a.duty(a.nstg) = 1;
    KDXR_KDXRC4.r(kdxrc4::QN) = value;
    if (a.q.size() > 0) a.q(a.nstg) = value + stage_heat_loss(a.nstg);
  } else if (t == 17) {
    KDXR_RDREA9.i(18) = 1;
    KDXR_KDXRC4.r(10) = value;
  }
}

struct Vary {
  Int type, loc, first, last;
  Vec1<const Int> comps;  // nc words, loc of them listed
};

// Step 4, type 53: efficiency over a stage range. The VARY moves one efficiency, so the range has
// one unknown: the first listed component's (every column component's when none is listed, the
// first of them) on the first stage, which every position of the range follows. Anchoring each
// component on itself would free one unknown per component against one specification row. The
// list holds column positions; the tables are indexed by simulation component.
void mark_efficiency(const Arrays& a, const Vary& v, const Int* complist) {
  if (v.first < 1 || v.first > a.nstg || complist == nullptr) return;
  const Int last = v.last < v.first ? v.first : (v.last > a.nstg ? a.nstg : v.last);
  // The location counts the listed components; a list entry outside the column names none.
  const Int listed = v.loc >= 1 && v.loc <= v.comps.size() ? v.loc : 0;
  for (Int k = 1; k <= listed; ++k)
    if (v.comps(k) < 1 || v.comps(k) > a.nc) return;
  const Int anchor = complist[(listed > 0 ? v.comps(1) : 1) - 1];
  if (anchor < 1 || anchor > a.ncomp) return;
  for (Int s = v.first; s <= last; ++s) {
    const Int row = (s - 1) * a.ncomp;
    for (Int j = 1; j <= a.ncomp; ++j) {
      a.eff2(row + j) = v.first;
      a.eff4(row + j) = anchor;
    }
    if (listed == 0)
      for (Int j = 1; j <= a.ncomp; ++j) a.eff1(row + j) = -1;
    for (Int k = 1; k <= listed; ++k)
      if (const Int c = complist[v.comps(k) - 1]; c >= 1 && c <= a.ncomp) a.eff1(row + c) = -1;
  }
  a.effvary(v.first) += 1;
}

void mark_vary(const Arrays& a, const Vary& v, const Int* fstage, const Int* fvstage, Int nfeed, bool nofeedvary,
               const Int* complist) {
  const Int t = v.type;
  const bool at_stage = v.loc >= 1 && v.loc <= a.nstg;
  if (among(t, {1, 41, 43, 45})) {
    if (at_stage) a.lst(v.loc) = -2;
  } else if (among(t, {2, 42, 44, 46})) {
    if (at_stage) a.vst(v.loc) = -2;
  } else if (t == 3 || t == 4) {
    if (at_stage) a.duty(v.loc) = -2;
  } else if (among(t, {5, 20, 27, 34})) {
    KDXR_RDREA9.i(7) = -1;
    KDXR_RDREA6.i(rdrea6::KTOP) = 2;
  } else if (among(t, {6, 21, 28, 35})) {
    KDXR_RDREA9.i(3) = -2;
  } else if (among(t, {7, 22, 29, 36})) {
    KDXR_RDREA9.i(5) = -2;
  } else if (among(t, {8, 23, 30, 37})) {
    KDXR_RDREA9.i(4) = -2;
  } else if (among(t, {9, 24, 31, 38})) {
    KDXR_RDREA9.i(6) = -2;
  } else if (among(t, {10, 15, 25, 32, 39, 64, 65})) {
    KDXR_RDREA9.i(1) = -2;
  } else if (among(t, {11, 16, 26, 33, 40, 66, 67})) {
    KDXR_RDREA9.i(2) = -2;
  } else if (t == 12) {
    if (a.nstg >= 1) a.duty(1) = -2;
  } else if (t == 13) {
    if (a.nstg >= 1) a.duty(a.nstg) = -2;
  } else if (t == 14) {
    KDXR_RDREA9.i(18) = -1;
  } else if (t == 17) {
    if (nofeedvary || v.loc < 1 || v.loc > nfeed) return;
    KDXR_RDREA8.set(rdrea8::FEED_VARY, true);
    if (a.feed.size() >= v.loc) a.feed(v.loc) = -1;
    Int s = fstage == nullptr ? 0 : fstage[v.loc - 1];
    if (s == 0 && fvstage != nullptr) s = fvstage[v.loc - 1];
    if (s >= 1 && s <= a.feedvary.size()) a.feedvary(s) += 1;
  } else if (t == 53) {
    if (a.eff1.size() > 0 && a.eff2.size() > 0 && a.eff4.size() > 0) mark_efficiency(a, v, complist);
  } else if (t == 63) {
    if (!at_stage) return;
    if (v.first == 1 || v.first == 5)
      a.vst(v.loc) = -2;
    else
      a.lst(v.loc) = -2;
  }
}

}  // namespace

void RDBSST(const Int& ncomp, const Int& nstg, const Int& nmati, const Int* fstage, const Int* fvstage,
            const Int* complist, Real* duty, const Real* lrate, const Real* vrate, const Int& nspec, const Int* spectype,
            const Real* specval, Int* owneq, const Int& nvary, const Int* varytype, const Int* varyloc,
            const Int* varyfirst, const Int* varylast, const Int* varycomps, Int* dutystate, Int* lstate,
            Int* vstate, Int* feedstate, Int* eff1, Int* eff2, Int* eff3, Int* eff4, Int* feedvary, Int* effvary,
            const Int& nofeedvary, const Int* varyactive, const Int* specactive) {
  Arrays a;
  a.nstg = nstg > 0 ? nstg : 0;
  a.ncomp = ncomp > 0 ? ncomp : 0;
  a.nc = TPSR_RD3X1.i(rd3x1::NC) > 0 ? std::min(TPSR_RD3X1.i(rd3x1::NC), a.ncomp) : a.ncomp;
  const Int ns = a.nstg, nsc = a.nstg * a.ncomp;
  a.duty = view(dutystate, ns);
  a.lst = view(lstate, ns);
  a.vst = view(vstate, ns);
  a.feed = view(feedstate, nmati);
  a.eff1 = view(eff1, nsc);
  a.eff2 = view(eff2, nsc);
  a.eff3 = view(eff3, nsc);
  a.eff4 = view(eff4, nsc);
  a.feedvary = view(feedvary, ns);
  a.effvary = view(effvary, ns);
  a.owneq = view(owneq, nspec);
  a.q = view(duty, ns);
  if (a.duty.size() < ns || a.lst.size() < ns || a.vst.size() < ns) a.nstg = 0;

  // Step 1.
  KDXR_RDREA3.i(1) = 0;
  KDXR_RDREA3.i(2) = 0;

  // Step 2.
  const bool eqs = KDXR_RDREA8.on(rdrea8::SIMULT);
  if (!eqs || KDXR_RLUD3I.on(1)) reset(a, lrate, vrate);

  if (eqs) {
    // Step 3.
    for (Int k = 1; k <= nspec; ++k) {
      if (specactive == nullptr || spectype == nullptr || specactive[k - 1] != 1) continue;
      mark_spec(a, k, spectype[k - 1], specval == nullptr ? 0.0 : specval[k - 1]);
    }
    // Step 4: the counts are rebuilt from the active VARYs alone.
    fill<Int>(a.feedvary, 0);
    fill<Int>(a.effvary, 0);
    for (Int v = 1; v <= nvary; ++v) {
      if (varyactive == nullptr || varytype == nullptr || varyactive[v - 1] != 1) continue;
      Vary x{varytype[v - 1], varyloc == nullptr ? 0 : varyloc[v - 1], varyfirst == nullptr ? 0 : varyfirst[v - 1],
             varylast == nullptr ? 0 : varylast[v - 1],
             view(varycomps == nullptr ? nullptr : varycomps + (v - 1) * a.nc, a.nc)};
      mark_vary(a, x, fstage, fvstage, nmati, on(nofeedvary), complist);
    }
  }

  // Step 5. Word 11 is the real work size the work-space sizing left.
  UU_RDREA2.i(2) = UU_RDREA2.i(11);
}

void feed_ratio_rows() {
  auto given = [](Real a, Real b, Real c) { return dms::given(a) || dms::given(b) || dms::given(c); };
  if (KDXR_RDREA9.i(1) >= 1 && given(KDXR_RDRMOL.r(13), KDXR_RDRBAS.r(15), KDXR_RDRBAS.r(17))) {
    KDXR_RDREA9.i(28) = KDXR_RDREA9.i(1);
    KDXR_RDR3X6.i(14) = KDXR_RDR3X6.i(6);
    KDXR_RDREA9.i(1) = 0;
  }
  if (KDXR_RDREA9.i(2) >= 1 && given(KDXR_RDRMOL.r(14), KDXR_RDRBAS.r(16), KDXR_RDRBAS.r(18))) {
    KDXR_RDREA9.i(29) = KDXR_RDREA9.i(2);
    KDXR_RDR3X6.i(14) = KDXR_RDR3X6.i(7);
    KDXR_RDREA9.i(2) = 0;
  }
}

}  // namespace kdx
