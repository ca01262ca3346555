// NQRMAP: saves the converged base column (save mode) and rebuilds its stage-located state for a
// new stage count (re-map mode): dimension words, feed and product stages, feed totals, side
// products, stage profiles, efficiencies, heat losses, liquid splits, decanters, reactions, the
// unknown counts, pumparounds, the stream lists and the stage references of the specification
// lists.
//
// In:     the new stage count, feed and product counts, the curve count, the current curve and
//         optimised feed with the feed, product and decanter option tables (curve-major: element
//         (c, k) at (c - 1) + (k - 1) * curves), the two specification-list lengths, INTV, REALV
//         and the two work areas; the arrays are found through the work and position records.
// Out:    save mode: KDXR_KDXSAV, the saved arrays, and the base feed, pumparound and decanter
//         stages in the work arrays of KDXR_RDWRK2 words 94, 95, 136, 137 and 138. Re-map mode:
//         the column mapped onto the new stage count, always from the saved base column.
// Status: none; nothing is reported.
// Kept:   the save areas, from one save to the next (reset_nqrmap clears them).
#include <algorithm>
#include <map>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/llex/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/nqcurve/nqcurve.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/setup/setup.h"
#include "src/shared/input_lists.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"

namespace kdx {
namespace {

// An array carried over: its first word and the words of one entry.
struct Array {
  Word* at = nullptr;
  Int width = 1;
  explicit operator bool() const { return at != nullptr; }
  Word& operator()(Int entry, Int k = 1) const { return at[(entry - 1) * width + (k - 1)]; }
};

struct Saved {
  Int nold = 0, neold = 0, nfeed = 0, nx = 0, nd = 0;
  std::map<int, std::vector<Word>> area;  // save areas by array key
  std::vector<Int> feed1, feed2;          // the base feed stages
  std::vector<Int> map;                   // the stage map of the current re-map
};
Saved& kept() {
  static Saved s;
  return s;
}

// Keys of the save areas.
enum Key : int {
  kFeedFlow = 1,
  kFeedH,
  kFeedH2,  // per-stage feed totals
  kVDraw,
  kLDraw,
  kLProd,
  kVProd,
  kLBasis,
  kVBasis,
  kLVal,
  kVVal,  // side products
  kL1Draw,
  kL2Draw,
  kL1Basis,
  kL1Val,
  kL2Basis,
  kL2Val,  // the two liquids' side products of three-phase columns
  kLFactor,
  kVFactor,  // withdrawal factors
  kPass1,
  kPass2,
  kLFloor,
  kVFloor,  // the three-phase stages' pass-on fractions and flow floors
  kT,
  kP,
  kL,
  kV,
  kQ,
  kTV,
  kX,
  kY,
  kSolid,  // REALV profiles
  kEff,
  kHeatLoss,
  kStageDec,
  kPaDraw,
  kPaReturn,
  kSpec1Stage,
  kSpec1ValR,
  kSpec1ValW,
  kSpec2First,
  kSpec2A,
  kSpec2B,
  kRxSet,
  kRxHoldV,
  kRxHoldVR,
  kRxTempV,
  kRxHoldL,
  kRxHoldLR,
  kRxTempL,  // reaction arrays
  kConvFlag,
  kConvFixed,  // the conversion entries of the reacting stages, stage by stage
  kSplitMark,
  kSplit1,  // the three-phase Newton system's liquid splits
};

struct Areas {
  IVec intv;
  RVec realv;
  Word* wk1;
  Word* wk2;
  Array w1(Int off, Int width = 1) const { return off >= 1 ? Array{wk1 + (off - 1), width} : Array{}; }
  Array w2(Int off, Int width = 1) const { return off >= 1 ? Array{wk2 + (off - 1), width} : Array{}; }
  // REALV (INTV) section at position pos, null when the position is not inside the vector.
  Array rv(Int pos, Int width = 1) const {
    return pos >= 1 && pos <= realv.size() ? Array{reinterpret_cast<Word*>(&realv(pos)), width} : Array{};
  }
  Array iv(Int pos, Int width = 1) const {
    return pos >= 1 && pos <= intv.size() ? Array{reinterpret_cast<Word*>(&intv(pos)), width} : Array{};
  }
};

Int ncol() { return TPSR_RD3X1.i(rd3x1::NC); }
bool three_phase() { return PXDN_RDR3X4.on(rdr3x4::THREE_PHASE); }
bool eff_any() { return on(UU_KDXEFF.i(1)) || on(UU_KDXEFF.i(2)) || on(UU_KDXEFF.i(4)); }

// The arrays carried first-wins over the extended entries, with their keys.
std::vector<std::pair<int, Array>> profile_arrays(const Areas& a) {
  std::vector<std::pair<int, Array>> v = {
      {kT, a.rv(KDXR_RDINDX.i(rdindx::T))},
      {kP, a.rv(KDXR_RDINDX.i(rdindx::P))},
      {kL, a.rv(KDXR_RDINDX.i(rdindx::L))},
      {kV, a.rv(KDXR_RDINDX.i(rdindx::V))},
      {kQ, a.rv(KDXR_RDINDX.i(rdindx::Q))},
      {kX, a.rv(KDXR_RDINDX.i(rdindx::X), ncol())},
      {kY, a.rv(KDXR_RDINDX.i(rdindx::Y), ncol())},
      // The withdrawal factors of the ends belong to the ends: they move with the stage map.
      {kLFactor, a.w2(KDXR_RDWORK.i(rdwork::RL))},
      {kVFactor, a.w2(KDXR_WUDL03.i(wudl03::PV))},
  };
  // The liquids a three-phase stage passes on: every stage all of them but the bottom none, whose
  // liquid is the bottoms. They belong to the ends as the withdrawal factors do.
  if (three_phase()) {
    v.insert(v.end(), {{kPass1, a.w2(KDXR_WUDL03.i(wudl03::PL1))},
                       {kPass2, a.w2(KDXR_WUDL03.i(wudl03::PL2))},
                       {kLFloor, a.w2(KDXR_WUDL03.i(wudl03::LMIN))},
                       {kVFloor, a.w2(KDXR_WUDL03.i(wudl03::VMIN))}});
  }
  if (on(UU_KDXEFF.i(4))) v.push_back({kTV, a.rv(KDXR_RDINDX.i(rdindx::TV))});
  if (KDXR_RDNSLD.i(words::NSOLID) > 0) v.push_back({kSolid, a.rv(KDXR_RDINDX.i(43), KDXR_RDNSLD.i(words::NSOLID))});
  return v;
}

std::vector<std::pair<int, Array>> side_arrays(const Areas& a) {
  std::vector<std::pair<int, Array>> v = {{kVDraw, a.w1(KDXR_RDWRK2.i(rdwrk2::VDRAW_FLAG))},
                                          {kLDraw, a.w1(KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG))},
                                          {kLProd, a.w2(KDXR_RDWRK2.i(rdwrk2::U))},
                                          {kVProd, a.w2(KDXR_RDWRK2.i(rdwrk2::W))},
                                          {kLBasis, a.w1(KDXR_RDIBAS.i(5))},
                                          {kVBasis, a.w1(KDXR_RDIBAS.i(6))},
                                          {kLVal, a.w2(KDXR_RDIBAS.i(7))},
                                          {kVVal, a.w2(KDXR_RDIBAS.i(8))}};
  // A three-phase column draws each liquid on its own: left at their old stages, the draws of a
  // column with fewer stages would leave from stages it no longer has.
  if (three_phase()) {
    v.insert(v.end(), {{kL1Draw, a.w2(KDXR_WUDL03.i(66))},
                       {kL2Draw, a.w2(KDXR_WUDL03.i(67))},
                       {kL1Basis, a.w1(KDXR_RDWORK.i(rdwork::SD1_BASIS))},
                       {kL1Val, a.w2(KDXR_RDWORK.i(rdwork::SD1_FLOW))},
                       {kL2Basis, a.w1(KDXR_RDWORK.i(rdwork::SD2_BASIS))},
                       {kL2Val, a.w2(KDXR_RDWORK.i(rdwork::SD2_FLOW))}});
  }
  return v;
}

// The stage-located reaction data: each stage's reaction set and its kinetic hold-up and
// temperature data of the vapour and the liquid.
std::vector<std::pair<int, Array>> reaction_arrays(const Areas& a) {
  if (!KDXR_RDREA1.on(words::LREACT)) return {};
  return {{kRxSet, a.w1(KDXR_RDREAC.i(rdreac::STAGE_SET))}, {kRxHoldV, a.w1(KDXR_RDREAC.i(rdreac::HBASV))},
          {kRxHoldVR, a.w2(KDXR_RDREAC.i(rdreac::HUPV))},   {kRxTempV, a.w2(KDXR_RDREAC.i(rdreac::TAUV))},
          {kRxHoldL, a.w1(KDXR_RDREAC.i(rdreac::HBASL))},   {kRxHoldLR, a.w2(KDXR_RDREAC.i(rdreac::HUPL))},
          {kRxTempL, a.w2(KDXR_RDREAC.i(rdreac::TAUL))}};
}

void save(int key, Array a, Int entries) {
  auto& v = kept().area[key];
  v.clear();
  if (!a) return;
  v.assign(a.at, a.at + entries * a.width);
}

Word saved(int key, Int entry, Int width = 1, Int k = 1) {
  const auto& v = kept().area[key];
  const size_t i = static_cast<size_t>((entry - 1) * width + (k - 1));
  return i < v.size() ? v[i] : Word{};
}

// First-wins transfer: each new entry takes the topmost old entry mapped onto it.
template <class Visit>
void first_wins(Int from, Int to, Visit visit) {
  const auto& map = kept().map;
  Int last = 0;
  for (Int s = from; s <= to; ++s) {
    const Int m = map[size_t(s - 1)];
    if (m != last) visit(s, m);
    last = m;
  }
}

// Saved arrays carried first-wins over the old entries 1..to.
void carry(const std::vector<std::pair<int, Array>>& arrays, Int to) {
  for (auto& [key, arr] : arrays) {
    if (!arr) continue;
    const int kk = key;
    const Array x = arr;
    first_wins(1, to, [&](Int s, Int m) {
      for (Int w = 1; w <= x.width; ++w) x(m, w) = saved(kk, s, x.width, w);
    });
  }
}

// ---- Save mode ----------------------------------------------------------------------------

void save_mode(const Areas& a, Int nfeed, Int n1, Int n2) {
  Saved& k = kept();
  k.area.clear();
  k.nold = a.intv(intv::NSTG);
  k.nd = TPSR_RD3X1.i(rd3x1::NDEC);
  k.nx = TPSR_RDR3X1.i(rdr3x1::NPA);
  k.neold = k.nold + k.nd + k.nx;
  k.nfeed = nfeed;
  // Step 2: the converted and the input specification values and the subcooling word.
  for (int w = 1; w <= 8; ++w) KDXR_KDXSAV(w) = KDXR_KDXRC4(w + 1);
  for (int w = 1; w <= 8; ++w) KDXR_KDXSAV(8 + w) = KDXR_RDRMOL(w + 1);
  KDXR_KDXSAV(17) = UU_KDXC10(uufw::QSUB);
  // Step 3: the feed stages, also where the feed-stage search reads its base stages.
  Array f1 = a.w1(UU_KDXC15.i(1)), f2 = a.w1(UU_KDXC15.i(2));
  Array b1 = a.w1(KDXR_RDWRK2.i(rdwrk2::BASE_FEED)), b2 = a.w1(KDXR_RDWRK2.i(rdwrk2::BASE_VFEED));
  k.feed1.assign(size_t(nfeed), 0);
  k.feed2.assign(size_t(nfeed), 0);
  for (Int f = 1; f <= nfeed; ++f) {
    k.feed1[size_t(f - 1)] = f1 ? f1(f).i : 0;
    k.feed2[size_t(f - 1)] = f2 ? f2(f).i : 0;
    if (b1) b1(f).i = k.feed1[size_t(f - 1)];
    if (b2) b2(f).i = k.feed2[size_t(f - 1)];
  }
  save(kFeedFlow, a.w2(KDXR_RDWORK.i(rdwork::FTOT)), k.neold);
  save(kFeedH, a.w2(KDXR_RDWORK.i(rdwork::HFEED)), k.neold);
  save(kFeedH2, a.w2(KDXR_RDWRK2.i(rdwrk2::FEED_H2)), k.neold);
  for (auto& [key, arr] : side_arrays(a)) save(key, arr, k.neold);
  for (auto& [key, arr] : profile_arrays(a)) save(key, arr, k.neold);
  if (eff_any()) save(kEff, a.w2(KDXR_RDWORK.i(rdwork::EFF), ncol()), k.neold);
  save(kHeatLoss, a.w2(KDXR_RDHTLS.i(1)), k.nold);
  save(kStageDec, a.w1(KDXR_WUDL03.i(63)), k.neold);
  // The liquid splits of the three-phase Newton system: a mark on every node, a split on every stage.
  if (KDXR_RDREA1.on(words::LNEW3P)) {
    save(kSplitMark, a.w1(KDXR_RDWORK.i(rdwork::LLTEST)), k.neold);
    save(kSplit1, a.w2(KDXR_WUDL03.i(wudl03::BETA1)), k.nold);
  }
  // Reactions happen on stages only: the set-up sizes these arrays by the stage count.
  for (auto& [key, arr] : reaction_arrays(a)) save(key, arr, k.nold);
  if (KDXR_RDREA1.on(words::LREACT)) {
    save(kConvFlag, a.w1(KDXR_RDWRK2.i(rdwrk2::CONV_FLAG)), UU_RDREA2.i(14));
    save(kConvFixed, a.w2(KDXR_RDWRK2.i(rdwrk2::CONV_FIXED)), UU_RDREA2.i(14));
  }
  // The pumparound draw and return stages, also where the feed-stage search reads them.
  save(kPaDraw, a.iv(KDXR_RDINDX.i(35)), k.nx);
  save(kPaReturn, a.iv(KDXR_RDINDX.i(36)), k.nx);
  Array pd = a.w1(KDXR_RDWRK2.i(rdwrk2::BASE_PA_DRAW)), pr = a.w1(KDXR_RDWRK2.i(rdwrk2::BASE_PA_RETURN));
  for (Int j = 1; j <= k.nx; ++j) {
    if (pd) pd(j) = saved(kPaDraw, j);
    if (pr) pr(j) = saved(kPaReturn, j);
  }
  Array dec = a.iv(a.intv(intv::DEC_STAGES)), bd = a.w1(KDXR_RDWRK2.i(rdwrk2::BASE_DEC));
  if (three_phase() && dec && bd)
    for (Int j = 1; j <= k.nd; ++j) bd(j) = dec(j);
  // The specification lists: stages and values of the first, stage words of the second.
  save(kSpec1Stage, a.w1(KDXR_RDWORK.i(rdwork::VARY_LOC)), n1);
  save(kSpec1ValR, a.rv(KDXR_RDINDX.i(rdindx::VARY_VALUE)), n1);
  save(kSpec1ValW, a.w2(KDXR_RDWORK.i(rdwork::VARY_MAXSTEP)), n1);
  save(kSpec2First, a.w1(KDXR_RDWORK.i(rdwork::DSSTAG)), n2);
  // The two two-dimensional arrays are saved whole: a re-map rewrites only their stage words.
  const Int cols = std::max<Int>({8, nfeed, TPSR_RDR3X1.i(rdr3x1::NPROD), DMS_NCOMP.i(dmsw::NCOMP) + 1});
  save(kSpec2A, a.w1(KDXR_RDWORK.i(rdwork::DSPROD)), n2 * (2 * cols + 1));
  save(kSpec2B, a.w1(KDXR_RDWORK.i(rdwork::DSBREF)), n2 * (3 * cols + 1));
  // Step 4: the live stage table from its master copy.
  Array master = a.iv(KDXR_RDINDX.i(rdindx::PROPREC)), live = a.w1(KDXR_RDWRK2.i(rdwrk2::PROPREC_LIVE));
  if (master && live)
    for (Int w = 1; w <= 12 * LLEX_RDNBOP.i(1); ++w) live(w) = master(w);
}

// ---- Re-map mode --------------------------------------------------------------------------

struct Curve {
  Int ncurves, curve, feed;
  IVec fopt, popt, dopt;
  // The option of item k on the current curve; the curve one past the last is all-proportional.
  Int option(IVec table, Int k) const {
    if (curve > ncurves || table.size() == 0) return 1;
    return table(curve + (k - 1) * ncurves);
  }
};

// Step 1.
void dimensions(Int nnew) {
  const Int nold = TPSR_RD3X1.i(rd3x1::NSTG);
  TPSR_RD3X1.i(rd3x1::NSTG) = nnew;
  TPSR_RD3X1.i(rd3x1::NSTGD) = TPSR_RD3X1.i(rd3x1::NDEC) + nnew;
  TPSR_RD3X1.i(rd3x1::NENTRY) = TPSR_RDR3X1.i(rdr3x1::NPA) + TPSR_RD3X1.i(rd3x1::NDEC) + nnew;
  UU_KDXRC1.i(uurc1::NSTGM1) = nnew - 1;
  UU_KDXRC1.i(uurc1::NSTGM2) = nnew - 2;
  LLEX_RDNBOP.i(1) = TPSR_RD3X1.i(rd3x1::NENTRY) + 1;
  // The component-by-stage lengths the set-up derived from the stage count follow it.
  if (nold > 0) {
    TPSR_RD3X1.i(3) = TPSR_RD3X1.i(rd3x1::NC) * nnew;
    KDXR_KDXC32.i(3) = TPSR_RD3X1.i(rd3x1::NC) * nnew;
  }
}

// Step 3: the feeds. Returns the optimised feed's move (new minus old stage).
Int feed_stages(const Areas& a, const Curve& c, Int nnew) {
  const Saved& k = kept();
  Array f1 = a.w1(UU_KDXC15.i(1)), f2 = a.w1(UU_KDXC15.i(2)), flags = a.w1(KDXR_RDWORK.i(rdwork::NOFEED));
  const Int shift = nnew - k.nold;
  for (Int j = 1; j <= nnew && flags; ++j) flags(j).i = -1;
  Int move = 0;
  auto mapped = [&](Int s) { return s >= 1 && s <= k.neold ? k.map[size_t(s - 1)] : s; };
  if (c.feed >= 1 && c.feed <= k.nfeed) {
    const Int s1 = k.feed1[size_t(c.feed - 1)], s2 = k.feed2[size_t(c.feed - 1)];
    if (f1) f1(c.feed).i = mapped(s1);
    if (f2) f2(c.feed).i = s2 == 0 ? 0 : mapped(s2);
    move = mapped(s1) - s1;
  }
  auto clamp = [&](Int s) { return std::clamp<Int>(s, 1, nnew); };
  for (Int f = 1; f <= k.nfeed; ++f) {
    if (f == c.feed) continue;
    const Int s1 = k.feed1[size_t(f - 1)], s2 = k.feed2[size_t(f - 1)];
    auto rule = [&](Int s) {
      switch (c.option(c.fopt, f)) {
        case 2: return s;
        case 3: return s + shift;
        case 4: return s + move;
        default: return mapped(s);
      }
    };
    if (f1) f1(f).i = clamp(rule(s1));
    if (f2) f2(f).i = s2 == 0 ? 0 : clamp(rule(s2));
  }
  for (Int f = 1; f <= k.nfeed && flags; ++f) {
    if (f1 && f1(f).i >= 1 && f1(f).i <= nnew) flags(f1(f).i).i = 0;
    if (f2 && f2(f).i >= 1 && f2(f).i <= nnew) flags(f2(f).i).i = 0;
  }
  return move;
}

// Step 4.
void restore_specs() {
  for (int w = 1; w <= 8; ++w) KDXR_KDXRC4(w + 1) = KDXR_KDXSAV(w);
  for (int w = 1; w <= 8; ++w) KDXR_RDRMOL(w + 1) = KDXR_KDXSAV(8 + w);
  UU_KDXC10(uufw::QSUB) = KDXR_KDXSAV(17);
}

// Step 5: the feed totals of the stages that take feed come from the old stage mapped there.
void feed_totals(const Areas& a, Int nnew) {
  const Saved& k = kept();
  const Int nenew = TPSR_RD3X1.i(rd3x1::NENTRY);
  Array flags = a.w1(KDXR_RDWORK.i(rdwork::NOFEED));
  Array arr[3] = {a.w2(KDXR_RDWORK.i(rdwork::FTOT)), a.w2(KDXR_RDWORK.i(rdwork::HFEED)),
                  a.w2(KDXR_RDWRK2.i(rdwrk2::FEED_H2))};
  const int keys[3] = {kFeedFlow, kFeedH, kFeedH2};
  for (Int j = 1; j <= nenew; ++j) {
    if (flags && !on(flags(j))) continue;
    for (auto& x : arr)
      if (x) x(j).r = 0.0;
  }
  Int last = 0;
  for (Int s = 1; s <= k.neold; ++s) {
    const Int m = k.map[size_t(s - 1)];
    if (!(saved(kFeedFlow, s).r > 0.0) || m == last) continue;
    last = m;
    for (int i = 0; i < 3; ++i)
      if (arr[i]) arr[i](m) = saved(keys[i], s);
  }
  (void)nnew;
}

// The new stage of an item at old stage s by its option (products and decanters).
Int item_stage(const Curve& c, Int option, Int s, Int move) {
  const Saved& k = kept();
  const Int growth = (TPSR_RD3X1.i(rd3x1::NENTRY)) - k.neold;
  if (s == 1 || s == k.nold || c.curve > c.ncurves) return k.map[size_t(s - 1)];
  switch (option) {
    case 2: return s;
    case 3: return s + growth;
    case 4: return s + move;
    default: return k.map[size_t(s - 1)];
  }
}

// Step 6: the side products. A product stays on the column: its stage is brought into 1..N.
void side_products(const Areas& a, const Curve& c, Int nnew, Int nprod, Int move) {
  const Saved& k = kept();
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
  auto arrays = side_arrays(a);
  for (auto& [key, arr] : arrays) {
    if (!arr) continue;
    for (Int j = 1; j <= nnew; ++j) arr(j).i = 0;
    first_wins(k.nold + 1, k.neold, [&](Int s, Int m) { arr(m) = saved(key, s); });
  }
  Array newstage = a.w1(KDXR_RDWORK.i(rdwork::PROD_STAGE));
  for (Int p = 1; p <= nprod; ++p) {
    const Int s = a.intv(a.intv(intv::PRODUCT_STAGES) + p - 1);
    if (!dms::position_given(s, miss) || s > k.nold) continue;
    const Int n = std::clamp<Int>(item_stage(c, c.option(c.popt, p), s, move), 1, nnew);
    if (newstage) newstage(p).i = n;
    for (auto& [key, arr] : arrays)
      if (arr) arr(n) = saved(key, s);
  }
}

// Step 7: the live stage table from the master's two halves.
void stage_table(const Areas& a) {
  const Saved& k = kept();
  Array master = a.iv(KDXR_RDINDX.i(rdindx::PROPREC), 6), live = a.w1(KDXR_RDWRK2.i(rdwrk2::PROPREC_LIVE), 6);
  if (!master || !live) return;
  const Int S = k.neold;
  Int at = 0;
  auto put = [&](Int group) {
    for (Int w = 1; w <= 6; ++w) live(at + 1, w) = master(group, w);
  };
  first_wins(1, S, [&](Int s, Int) { put(s), ++at; });
  put(S + 1);
  first_wins(1, S, [&](Int s, Int) { put(S + s), ++at; });
  put(2 * S + 1);
}

// Steps 8-10: profiles first-wins; efficiencies and heat losses restored where selected.
void profiles(const Areas& a) {
  const Saved& k = kept();
  carry(profile_arrays(a), k.neold);
  if (eff_any()) {
    Array e = a.w2(KDXR_RDWORK.i(rdwork::EFF), ncol());
    if (e)
      first_wins(1, k.neold, [&](Int s, Int) {
        for (Int w = 1; w <= e.width; ++w) e(s, w) = saved(kEff, s, e.width, w);
      });
  }
  Array h = a.w2(KDXR_RDHTLS.i(1));
  if (h) first_wins(1, k.nold, [&](Int s, Int) { h(s) = saved(kHeatLoss, s); });
}

// Step 11: the liquid splits of a three-phase Newton column with decanters; each carried stage's
// second liquid takes what its first leaves.
void liquid_splits(const Areas& a) {
  const Saved& k = kept();
  if (k.nd <= 0 || !KDXR_RDREA1.on(words::LNEW3P)) return;
  Array mark = a.w1(KDXR_RDWORK.i(rdwork::LLTEST)), split = a.w2(KDXR_WUDL03.i(wudl03::BETA1)),
        rest = a.w2(KDXR_RDWRK2.i(rdwrk2::BETA_REST));
  if (mark) first_wins(1, k.neold, [&](Int s, Int m) { mark(m) = saved(kSplitMark, s); });
  if (split)
    first_wins(1, k.nold, [&](Int s, Int m) {
      split(m) = saved(kSplit1, s);
      if (rest) rest(m).r = 1.0 - split(m).r;
    });
}

// Step 12: decanters of three-phase columns.
void decanters(const Areas& a, const Curve& c, Int nnew, Int move) {
  const Saved& k = kept();
  if (!three_phase()) return;
  Array flag = a.w1(KDXR_WUDL03.i(1)), code = a.w1(KDXR_WUDL03.i(63)), base = a.w1(KDXR_RDWRK2.i(rdwrk2::BASE_DEC));
  Array dec = a.iv(a.intv(intv::DEC_STAGES));
  const Int nenew = TPSR_RD3X1.i(rd3x1::NENTRY);
  for (Int i = 1; i <= nenew; ++i) {
    if (flag) flag(i).i = -1;
    if (code) code(i).i = i;
  }
  for (Int j = 1; j <= k.nd && base && dec; ++j) {
    const Int s = base(j).i;
    if (s < 1 || s > k.nold) continue;
    // A decanter stays on the column like a product.
    const Int n = std::clamp<Int>(item_stage(c, c.option(c.dopt, s), s, move), 1, nnew);
    if (flag) flag(n).i = 0;
    if (code) code(n).i = saved(kStageDec, s).i > 0 ? nnew + j : -(nnew + j);
    dec(j).i = n;
  }
}

// The conversion rows of reaction set r (0: none).
Int conversion_rows(const Areas& a, Int r) {
  const Array counts = a.w1(KDXR_RDREAC.i(rdreac::SET_COUNTS));
  return r > 0 && counts ? counts(7 * (r - 1) + 7).i : 0;
}

// Step 13: each new stage reacts as the topmost old stage mapped onto it. The conversion entries
// are listed stage by stage, so a new stage takes the entries of that old stage, not those at its
// own place in the list: a shortened zone with unequal conversions would otherwise react at the
// conversions of the zone's first stages.
void reactions(const Areas& a) {
  const Saved& k = kept();
  carry(reaction_arrays(a), k.nold);
  Array flag = a.w1(KDXR_RDWRK2.i(rdwrk2::CONV_FLAG)), fixed = a.w2(KDXR_RDWRK2.i(rdwrk2::CONV_FIXED)),
        set = a.w1(KDXR_RDREAC.i(rdreac::STAGE_SET));
  if (!KDXR_RDREA1.on(words::LREACT) || !flag || !fixed || !set) return;
  const Int entries = static_cast<Int>(k.area.count(kConvFlag) ? k.area.at(kConvFlag).size() : 0);
  // Where each old stage's entries begin in the saved list.
  std::vector<Int> start(size_t(k.nold) + 1, 0);
  for (Int s = 1, e = 0; s <= k.nold; ++s) start[size_t(s)] = e, e += conversion_rows(a, saved(kRxSet, s).i);
  // The old stage each new stage reacts as: the first mapped onto it (a stage no old stage
  // reaches keeps its own number).
  const Int nnew = k.nold > 0 ? k.map[size_t(k.nold - 1)] : 0;
  std::vector<Int> from(size_t(nnew) + 1, 0);
  for (Int m = 1; m <= nnew && m <= k.nold; ++m) from[size_t(m)] = m;
  first_wins(1, k.nold, [&](Int s, Int m) {
    if (m >= 1 && m <= nnew) from[size_t(m)] = s;
  });
  Int e = 0;
  for (Int m = 1; m <= nnew; ++m) {
    const Int rows = conversion_rows(a, set(m).i), s = from[size_t(m)];
    for (Int q = 1; q <= rows && e < entries; ++q, ++e) {
      if (s < 1) continue;
      flag(e + 1) = saved(kConvFlag, start[size_t(s)] + q);
      fixed(e + 1) = saved(kConvFixed, start[size_t(s)] + q);
    }
  }
}

// Step 14: the unknown counts of the inside loop and of the Newton systems.
void variable_counts(const Areas& a, Int nnew) {
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), n = nnew, nd = TPSR_RD3X1.i(rd3x1::NDEC);
  const bool ef = on(UU_KDXEFF.i(4));
  const bool t = a.intv(35) == 1 && (KDXR_RDTPSR.i(16) > 0 || KDXR_RDTPSR.i(17) > 0 || KDXR_RDTPSR.i(20) > 0 || KDXR_RDTPSR.i(21) > 0);
  const bool cw = on(UU_KDXC12.i(uufw::FWON));
  const Int alg = a.intv(intv::IALG);
  Int w12 = 0;
  if (three_phase()) {
    w12 = (nc + 1) * (n + nd) + nc * n + (ef ? n : 0) + (t ? n : 0);
  } else if (KDXR_RDREA1.on(words::LNEWTN)) {
    if (alg == 3 || alg == 5) {
      w12 = (nc + 1) * (n + nd) + nc * n + (ef ? n : 0);
    } else if (alg == 1 || alg == 2 || alg == 4) {
      w12 = (nc + 3) * n + (ef ? n : 0);
      for (int w : {3, 4}) w12 += KDXR_RDREA1.on(w) ? n : 0;
      for (int w : {5, 7}) w12 += KDXR_RDREA1.on(w) ? n * nc : 0;
      w12 += UU_KDXRC1.i(uurc1::SUBCOOL) != 0 ? 1 : 0;
      w12 += cw ? 2 : 0;
    }
  } else {
    w12 = (alg == 1 || alg == 4) ? (nc + 3) * n : 2 * nc * n + n + (t ? n : 0);
    if (KDXR_KDXRC8.on(kdxrc8::NOCONT)) {
      w12 += cw ? 2 : 0;
      w12 += UU_KDXRC1.i(uurc1::SUBCOOL) > 0 ? (cw ? 3 : 0) : 1;
    }
  }
  UU_KDXRC1.i(uurc1::VECLEN) = w12;
  if (three_phase()) return;
  const Int nv = std::max<Int>(KDXR_KDXC32.i(kdxc32::NVARY), 0);
  std::vector<Int> none(1, 0);
  IVec types = nv > 0 ? a.intv.sub(a.intv(2207), nv) : IVec(none.data(), 0);
  IVec active = nv > 0 ? a.intv.sub(KDXR_RDINDX.i(108), nv) : IVec(none.data(), 0);
  auto iarr = [&](Int off) { return off >= 1 ? IVec(reinterpret_cast<Int*>(a.wk1 + (off - 1)), n) : IVec(); };
  ILVCNT(n, 0, iarr(KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG)), iarr(KDXR_RDWRK2.i(rdwrk2::VDRAW_FLAG)), iarr(KDXR_RDIBAS.i(5)),
         iarr(KDXR_RDIBAS.i(6)), nv, types, active);
}

}  // namespace

// Step 16: the three-phase Newton system reads the column's streams by node: the lists follow
// the new stage count and the stages the products were moved to.
void nq_stream_lists(IVec intv, RVec realv, Word* wk1, Word* wk2, Int nprod) {
  const Areas a{intv, realv, wk1, wk2};
  if (!KDXR_RDREA1.on(words::LNEWTN) || !KDXR_RDREA1.on(words::LNEW3P)) return;
  auto i = [&](Int off) { return reinterpret_cast<Int*>(a.w1(off).at); };
  auto d = [&](Int off) { return reinterpret_cast<Real*>(a.w2(off).at); };
  auto wi = [&](int k) { return i(KDXR_RDWORK.i(k)); };
  auto wr = [&](int k) { return d(KDXR_RDWORK.i(k)); };
  auto sec = [&](int k) { return reinterpret_cast<Int*>(a.iv(KDXR_RDINDX.i(k)).at); };
  RDSTRD(wi(rdwork::IN1_START), wi(rdwork::IN1_FROM), wi(rdwork::IN1_ENTRY), wi(rdwork::IN2_START),
         wi(rdwork::IN2_FROM), wi(rdwork::IN2_ENTRY), wi(rdwork::INV_START), wi(rdwork::INV_FROM),
         wi(rdwork::INV_ENTRY), wi(rdwork::OUT1_START), wi(rdwork::OUT1_TO), wr(rdwork::OUT1_GIVEN),
         wi(rdwork::OUT2_START), wi(rdwork::OUT2_TO), wr(rdwork::OUT2_GIVEN), wi(rdwork::OUTV_START),
         wi(rdwork::OUTV_TO), wr(rdwork::OUTV_GIVEN), wr(rdwork::W1), wr(rdwork::W2), i(KDXR_WUDL03.i(1)), sec(84),
         i(KDXR_RDIBAS.i(5)), wi(rdwork::SD1_BASIS), wi(rdwork::SD2_BASIS), i(KDXR_RDIBAS.i(6)), sec(90),
         i(KDXR_WUDL03.i(63)), a.intv, a.realv, i(UU_KDXRC1.i(uurc1::ISCRATCH)), nprod, input::iaddr(a.intv, 269),
         input::iaddr(a.intv, 270));
}

namespace {

// Step 15.
void pumparounds(const Areas& a) {
  const Saved& k = kept();
  Array d = a.iv(KDXR_RDINDX.i(35)), r = a.iv(KDXR_RDINDX.i(36));
  auto mapped = [&](Int s) { return s >= 1 && s <= k.neold ? k.map[size_t(s - 1)] : s; };
  for (Int j = 1; j <= k.nx; ++j) {
    if (d) d(j).i = mapped(saved(kPaDraw, j).i);
    if (r) r(j).i = mapped(saved(kPaReturn, j).i);
  }
}

// Steps 17 and 18: the specification lists' stage references.
void spec_lists(const Areas& a, const Curve& c, Int n1, Int n2, Int nfeed) {
  const Saved& k = kept();
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
  auto mapped = [&](Int s) { return s >= 1 && s <= k.neold ? k.map[size_t(s - 1)] : s; };
  Array st = a.w1(KDXR_RDWORK.i(rdwork::VARY_LOC)), vr = a.rv(KDXR_RDINDX.i(rdindx::VARY_VALUE)),
        vw = a.w2(KDXR_RDWORK.i(rdwork::VARY_MAXSTEP));
  Array types1 = a.iv(KDXR_RDINDX.i(rdindx::VARY_TYPE));
  for (Int i = 1; i <= n1; ++i) {
    if (vr) vr(i) = saved(kSpec1ValR, i);
    if (vw) vw(i) = saved(kSpec1ValW, i);
    if (!st) continue;
    const Int s = saved(kSpec1Stage, i).i;
    st(i).i = s;
    const Int prod = a.intv(2211) >= 1 ? a.intv(a.intv(2211) + i - 1) : 0;
    const Int opt = prod >= 1 ? c.option(c.popt, prod) : 1;
    if (types1 && types1(i).i <= 52 && s != 0 && dms::not_marker(s, miss) && (opt == 4 || opt == 5)) st(i).i = mapped(s);
  }
  Array types2 = a.iv(KDXR_RDINDX.i(rdindx::SPEC_TYPE)), first = a.w1(KDXR_RDWORK.i(rdwork::DSSTAG));
  Array sa = a.w1(KDXR_RDWORK.i(rdwork::DSPROD)), sb = a.w1(KDXR_RDWORK.i(rdwork::DSBREF));
  if (!types2 || n2 <= 0) return;
  const Int cols = std::max<Int>({8, nfeed, TPSR_RDR3X1.i(rdr3x1::NPROD), DMS_NCOMP.i(dmsw::NCOMP) + 1});
  // Column j of a two-dimensional array with M rows: element (i, j) at i + (j - 1) * M.
  auto A = [&](Int i, Int j) -> Word& { return sa.at[(i - 1) + (j - 1) * n2]; };
  auto B = [&](Int i, Int j) -> Word& { return sb.at[(i - 1) + (j - 1) * n2]; };
  auto savedA = [&](Int i, Int j) { return saved(kSpec2A, (i - 1) + (j - 1) * n2 + 1).i; };
  auto savedB = [&](Int i, Int j) { return saved(kSpec2B, (i - 1) + (j - 1) * n2 + 1).i; };
  for (Int i = 1; i <= n2; ++i) {
    // Every stage word starts from the saved base column.
    if (first) first(i).i = saved(kSpec2First, i).i;
    if (sa)
      for (Int j = 1; j <= 2 * cols + 1; ++j) A(i, j).i = savedA(i, j);
    if (sb)
      for (Int j = 1; j <= 3 * cols + 1; ++j) B(i, j).i = savedB(i, j);
    const Int t = types2(i).i;
    auto map_first = [&] {
      if (first && dms::not_marker(saved(kSpec2First, i).i, miss)) first(i).i = mapped(saved(kSpec2First, i).i);
    };
    auto map_list_a = [&] {
      if (!sa) return;
      for (Int m = 1; m <= std::min<Int>(A(i, 1).i, cols); ++m) A(i, 2 * m + 1).i = mapped(savedA(i, 2 * m + 1));
    };
    auto map_list_b = [&] {
      if (!sb) return;
      for (Int m = 1; m <= std::min<Int>(B(i, 1).i, cols); ++m) B(i, 3 * m + 1).i = mapped(savedB(i, 3 * m + 1));
    };
    switch (t) {
      case 1:
      case 18:
      case 19:
      case 26:
        if (first && dms::is_marker(saved(kSpec2First, i).i, miss)) {
          if (sa) A(i, 1).i = mapped(savedA(i, 1));
        } else {
          map_first();
        }
        break;
      case 5: map_first(); break;
      case 2:
      case 3:
      case 20:
      case 21:
      case 22:
      case 23:
      case 27:
      case 28:
        if (sa && A(i, 1).i > 0) map_list_a();
        break;
      case 4:
      case 24:
      case 25:
      case 29:
        map_first();
        if (sb && B(i, 2).i == 1)
          B(i, 1).i = mapped(savedB(i, 1));
        else if (sb && B(i, 2).i == 2 && B(i, 1).i > 0)
          map_list_b();
        break;
      case 6:
      case 7:
      case 8:
        if (sa && A(i, 1).i >= 1)
          map_list_a();
        else
          map_first();
        if (sb && B(i, 1).i >= 1)
          map_list_b();
        else if (sb)
          B(i, 1).i = -mapped(-savedB(i, 1));
        break;
      default: break;
    }
  }
}

}  // namespace

void reset_nqrmap() { kept() = Saved{}; }

void NQRMAP(Int nnew, Int nfeed, Int nprod, Int ncurves, Int curve, Int feed, IVec feed_opt, IVec prod_opt,
            IVec dec_opt, Int nspec1, Int nspec2, IVec intv, RVec realv, Word* wk1, Word* wk2, bool save_it,
            bool remap) {
  const Areas a{intv, realv, wk1, wk2};
  if (save_it) save_mode(a, nfeed, nspec1, nspec2);
  if (!remap) return;
  Saved& k = kept();
  const Curve c{ncurves, curve, feed, feed_opt, prod_opt, dec_opt};
  dimensions(nnew);
  k.map.assign(size_t(std::max<Int>(k.neold, 1)), 0);
  IVec f1(k.feed1.data(), Int(k.feed1.size())), f2(k.feed2.data(), Int(k.feed2.size()));
  NQSMAP(k.nold, k.neold, nnew, k.nfeed, f1, f2, IVec(k.map.data(), Int(k.map.size())));
  const Int move = feed_stages(a, c, nnew);
  restore_specs();
  feed_totals(a, nnew);
  side_products(a, c, nnew, nprod, move);
  stage_table(a);
  profiles(a);
  liquid_splits(a);
  decanters(a, c, nnew, move);
  reactions(a);
  variable_counts(a, nnew);
  pumparounds(a);
  nq_stream_lists(intv, realv, wk1, wk2, nprod);
  spec_lists(a, c, nspec1, nspec2, nfeed);
}

}  // namespace kdx
