// RD3VAR: the refit of the three-phase Newton column's local models between outside iterations
// (models.h): the phase test, then per item the rigorous evaluation and base fits (RD3KPR), the
// local activity models of the liquids, and the base K values and relative volatilities
// corrected for them.
// In:     Var (the item state and model arrays); first: the start of a solution, a restart
//         after phase changes or the equation-oriented pass. rdrea5::MODEL_L1, MODEL_L2
//         (activity-model codes); kdxrc8::TCOMP, NEWCOL, TGIVEN, XYGIVEN; uurc1::OUTER, NSTGM1;
//         UU_KDXRC2 words 10, 13, 14, 25; UU_KDXRC7 words 18, 25; rdrea1::VAPVOL, LIQVOL;
//         rdrea6::KTOP; rdr3x4::THREE_PHASE, PHASES_CHANGED, PHASE_TEST; uufw::FWON; uufw::WATER;
//         uueff::VAP_TEMP (the stages' vapour leaves at a temperature of its own: its
//         pair is fitted there too).
// Out:    the models of every item; KDXR_KDXRC6 6 (largest composition coefficient of a start);
//         UU_KDXC12 3.
//         Per utility exchanger: its heat capacity over the span the utility crosses, its inlet
//         enthalpy. From diagnostic level 6 (ZMTH_KDXRC3 11) the fitted models, from 7 also the
//         column they were fitted to, in the history file under RD3VAR.
// Status: Var::status: 0, or the not-built status naming what the column asks of the refit
//         that it cannot give (the item's models are then not to be used).
// Kept:   the refit and no-reorder flags, the reference stage and the slope limit (set by the
//         calls that own them, read by the later ones).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/column.h"
#include "engine/llex/records.h"
#include "engine/numerics/numerics.h"
#include "engine/props/kept.h"
#include "engine/props/ppmon.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton3p/kvalues.h"
#include "src/newton3p/models.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/column_state.h"
#include "src/shared/message.h"
#include "core/format.h"
#include "src/shared/block_status.h"

namespace kdx::rd3 {
namespace {

constexpr Real kCap = 80.0, kCoefCap = 75.0, kStep = 0.01;

struct Kept {
  bool refit = true, noreorder = true, phase_change = true;
  Int jref = 1;
  Int permission = 1;
  Real bmax = -1000.0;
};
Kept kept;

Real clip(Real v, Real a) { return std::max(-a, std::min(v, a)); }
bool flag(const IVec& v, Int i) { return i >= 1 && i <= v.size() && (v(i) & 1) != 0; }
template <class T>
bool has(const Mat1<T>& m, Int j) { return m.rows() > 0 && j >= 1 && j <= m.cols(); }
template <class T>
bool has(const Vec1<T>& v, Int j) { return j >= 1 && j <= v.size(); }
// An element of a per-item vector, or a scratch word when the column has no such array.
Real& at(const RVec& v, Int j, Real& spare) { return has(v, j) ? v(j) : spare; }
RVec col(const RMat& m, Int j, std::vector<Real>& spare) {
  return has(m, j) ? m.col(j) : RVec(spare.data(), Int(spare.size()));
}

// Step 2: the stage nearest the reference temperature, or the middle stage.
Int reference_stage(const Var& a, Int nstg) {
  const Real tref = KDXR_KDXRC8.r(kdxrc8::TCOMP);
  Int j = nstg / 2;
  const RVec& T = a.pha.T;
  for (Int k = 1; k <= UU_KDXRC1.i(uurc1::NSTGM1) && k + 1 <= T.size(); ++k) {
    if ((tref - T(k)) * (T(k + 1) - tref) < 0.0) continue;
    j = k;
    const bool last = k == UU_KDXRC1.i(uurc1::NSTGM1);
    if (std::fabs(tref - T(k)) > std::fabs(T(k + 1) - tref) && !(last && KDXR_RDLTRB.on(1))) j = k + 1;
    break;
  }
  return std::max<Int>(j, 1);
}

// Steps 1 to 4: the call's flags, then the phase test.
void entry(Var& a, bool first, Int nstg, Int ni) {
  const Int ol = UU_KDXRC1.i(uurc1::OUTER);
  kept.bmax = KDXR_KDXRC8.on(kdxrc8::NEWCOL) && ol < 0 ? -1000.0 : UU_KDXRC7.r(25);
  bool tests = true;
  if (first) {
    KDXR_KDXRC6.r(6) = 1.0;
    kept.permission = a.permission;
    if (ol < 0) {
      Pha& p = a.pha;
      for (Int j = 1; j <= ni; ++j) {
        for (const IVec* f : {&p.pl1, &p.pl2, &p.pv})
          if (j <= f->size()) (*f)(j) = 0;
        if (has(p.b1, j)) p.b1(j) = 0.0;
        if (has(p.b2, j)) p.b2(j) = 0.0;
      }
      kept.refit = true;
      kept.noreorder = !KDXR_KDXRC8.on(kdxrc8::NEWCOL) || KDXR_KDXRC8.on(kdxrc8::XYGIVEN);
    } else {
      kept.refit = kept.noreorder = true;
    }
    if (!kept.noreorder) kept.jref = reference_stage(a, nstg);
  } else {
    tests = UU_KDXRC2.i(13) == 0 && UU_KDXRC2.i(14) < 2 && UU_KDXRC2.i(25) == 0;
    kept.permission = 1;
  }
  RD3PHA(a.pha);
  if (first) {
    kept.phase_change = true;
  } else {
    kept.phase_change = PXDN_RDR3X4.on(2);
    kept.refit = kept.phase_change || !tests;
  }
}

// The ln gamma of one liquid at (t, x) through the rows' own K-value routine.
Int ln_gamma(Var& a, Int j, int liquid, Real t, const std::vector<Real>& x, std::vector<Real>& out) {
  const Int n = Int(x.size());
  KvlArrays arr(n);
  std::vector<Real> f(x);
  Kvl k;
  k.item = j, k.n = n, k.lrig = true, k.t = t, k.tref = t, k.p = a.pha.P(j);
  const RVec xv(f.data(), n);
  k.x1 = k.x2 = k.y = k.fl1 = k.fl2 = k.fv = xv;
  k.sl1 = k.sl2 = k.sv = k.flowl1 = k.flowl2 = k.flowv = 1.0;
  k.idx = a.pha.idx, k.kop = IVec(const_cast<Int*>(a.kop.data()), 12);
  (liquid == 1 ? k.lgam1 : k.lgam2) = true;
  (liquid == 1 ? k.lprl1 : k.lprl2) = true;
  k.mode = 1, k.eps = 1.0e-6;
  Kvl b = arr.bind(k);
  RD3KVL(b);
  const RVec& g = liquid == 1 ? b.gam1 : b.gam2;
  out.assign(size_t(n), 0.0);
  for (Int i = 1; i <= n; ++i) out[size_t(i - 1)] = std::log(std::max(g(i), 1.0e-300));
  if (b.status != 0 && a.status == 0 && b.fault.status < 0) a.fault = b.fault, a.fault_item = j;
  return b.status;
}

// The per-item state of the loop.
struct Item {
  Int j = 0, m[3] = {};
  bool refit = false, fwweight = false, second = false, act[3] = {}, l[3] = {}, v = false;
  bool sw1 = false, sw2 = false, swl = false, nols = true;
  Real u = 0.0;
  std::vector<Real> lng[3], gam[3];  // rigorous ln gamma of each liquid, gamma as fitted
  const std::vector<Real>* phi[3] = {};  // liquid fugacity coefficients of the evaluation
  std::vector<Real> wsplit;              // a return's liquid-liquid slope weights (split_weights), else empty
};

// Step 8: what the item's refit replaces starts from zero.
void clear(Var& a, const Item& it) {
  const Int j = it.j;
  Real spare = 0.0;
  const auto z = [&](const RVec& v) { at(v, j, spare) = 0.0; };
  const auto zc = [&](const RMat& m) {
    if (has(m, j))
      for (Int i = 1; i <= m.rows(); ++i) m(i, j) = 0.0;
  };
  for (const RVec* v : {&a.akb1, &a.skb1, &a.h1a, &a.hva, &a.h1, &a.hv}) z(*v);
  if (KDXR_RDREA1.on(rdrea1::LIQVOL)) z(a.vl1);
  if (it.second) {
    for (const RVec* v : {&a.akb2, &a.skb2, &a.akbl, &a.skbl, &a.h2a, &a.h2}) z(*v);
    if (KDXR_RDREA1.on(rdrea1::LIQVOL)) z(a.vl2);
  }
  if (KDXR_RDREA1.on(rdrea1::VAPVOL)) z(a.vva);
  if (it.refit) {
    for (const RVec* v : {&a.bkb1, &a.h1b, &a.hvb}) z(*v);
    if (it.second)
      for (const RVec* v : {&a.bkb2, &a.bkbl, &a.h2b}) z(*v);
    if (KDXR_RDREA1.on(rdrea1::VAPVOL)) z(a.vvb);
  }
  if (!it.l[1] && !it.l[2]) zc(a.pha.x), zc(a.pha.x1), zc(a.pha.x2);
  if (!it.v) zc(a.pha.y);
  if (it.second)
    for (const RMat* m : {&a.alfa2, &a.alfal, &a.kvl2, &a.kll, &a.cgam2, &a.dgam2}) zc(*m);
  if (it.refit) zc(a.egam1);
  if (it.refit && it.second) zc(a.egam2);
  for (const RMat* m : {&a.alfa1, &a.kvl1, &a.cgam1, &a.dgam1, &a.phv}) zc(*m);
  if (kept.phase_change) {
    zc(a.wkb1);
    if (it.second) zc(a.wkb2), zc(a.wkbl);
  }
  if (!flag(a.pha.ps, j)) zc(a.pha.sc);
  if (UU_KDXEFF.on(4)) {
    z(a.akbv), z(a.skbv), zc(a.alfav), zc(a.phvv);
    if (it.refit) z(a.bkbv);
  }
}

// Step 9: liquid compositions made to agree with the total liquid.
void reconcile(Var& a, const Item& it) {
  Pha& p = a.pha;
  const Int j = it.j, nc = p.x.rows();
  if (!(PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) && !PXDN_RDR3X4.on(3) && (it.l[1] || it.l[2]))) return;
  if (it.l[1] && it.l[2]) {
    const Real b1 = p.b1(j), b2 = p.b2(j);
    for (Int i = 1; i <= nc; ++i) {
      if (!(p.x1(i, j) > 0.0 || p.x2(i, j) > 0.0)) continue;
      const Real d = b1 * p.x1(i, j) + b2 * p.x2(i, j);
      if (d <= 0.0) continue;
      const Real g = p.x(i, j) / d;
      p.x1(i, j) *= g, p.x2(i, j) *= g;
    }
    Int n = nc;
    ZMTH_NORM1(&n, &p.x1(1, j));
    ZMTH_NORM1(&n, &p.x2(1, j));
    for (Int i = 1; i <= nc; ++i) p.x(i, j) = b1 * p.x1(i, j) + b2 * p.x2(i, j);
  } else {
    for (Int i = 1; i <= nc; ++i) p.x1(i, j) = p.x2(i, j) = p.x(i, j);
  }
}

void take_status(Var& a, const Kpr& k) {
  // A liquid 2 the user meant to replace is no answer: the run stops by name, as KLL3X stops it
  // (status -4, the input's inconsistency).
  if ((k.status == kNoUserKll || k.status == kBadUserKll) && a.status == 0) {
    message(name8("RD3KPR"), 1, 1, UU_KDXRC1.i(uurc1::LEVEL),
            {"      THE LIQUID-LIQUID K-VALUES OF ITEM " + fmt::I(k.item, 0) + " ARE TO COME FROM A USER ROUTINE,",
             k.status == kNoUserKll ? "      AND THE BLOCK LINKS NONE."
                                    : "      AND THE ROUTINE LEFT A VALUE THAT IS NO K-VALUE."});
    if (UU_KDXRC1.i(uurc1::STATUS) == 0) UU_KDXRC1.i(uurc1::STATUS) = kInconsistentSetup;
  }
  if (k.status != 0 && a.status == 0) a.status = k.status, a.fault = k.fault, a.fault_item = k.item;
}

// Step 11 on a stage whose vapour leaves at its own temperature T2: the pairs at the stage
// temperature without the enthalpy and volume models; then the stage's vapour pair (vapour and
// liquid 1 when that pair is on, else vapour and liquid 2) alone at T2, into the vapour pair's
// models, K-values and fugacity coefficients, its weights replacing the pair's own; then the
// enthalpy and volume models alone, the liquids at T and the vapour at T2.
void vapour_temperature_fits(Var& a, Item& it, Kpr& k) {
  const Int j = it.j, nc = k.n;
  const bool mixh = k.mixh, vvol = k.vvol, lvol = k.lvol;
  k.mixh = k.vvol = k.lvol = false;
  RD3KPR(k);
  take_status(a, k);
  if (a.status != 0) return;
  // Outputs a pass does not own go to scratch, so that it leaves the other passes' fits alone.
  std::vector<Real> sp[10];
  for (auto& v : sp) v.assign(size_t(nc), 0.0);
  const auto scratch = [&](Kpr& q) {
    q.k1 = RVec(sp[0].data(), nc), q.k2 = RVec(sp[1].data(), nc), q.kll = RVec(sp[2].data(), nc);
    q.dk1 = RVec(sp[3].data(), nc), q.dk2 = RVec(sp[4].data(), nc), q.dkll = RVec(sp[5].data(), nc);
    q.phi1 = RVec(sp[6].data(), nc), q.phi2 = RVec(sp[7].data(), nc), q.phiv = RVec(sp[8].data(), nc);
    q.lng1 = q.lng2 = RVec(sp[9].data(), nc);
    q.act1 = q.act2 = false;
  };
  const bool pair1 = it.sw1, pair2 = !pair1 && it.sw2;
  if (pair1 || pair2) {
    Kpr v = k;
    scratch(v);
    v.tl = v.tv = a.t2(j);
    v.want1 = pair1, v.want2 = pair2, v.wantl = false;
    std::vector<Real> spare(size_t(nc), 0.0);
    Real none[3] = {};
    const RVec kv = col(a.kvlv, j, spare), alpha = col(a.alfav, j, spare);
    Real* kb = has(a.skbv, j) ? &a.skbv(j) : &none[0];
    Real* av = has(a.akbv, j) ? &a.akbv(j) : &none[1];
    Real* bv = has(a.bkbv, j) ? &a.bkbv(j) : &none[2];
    (pair1 ? v.k1 : v.k2) = kv, (pair1 ? v.alfa1 : v.alfa2) = alpha;
    (pair1 ? v.kb1 : v.kb2) = kb, (pair1 ? v.a1 : v.a2) = av, (pair1 ? v.b1 : v.b2) = bv;
    (pair1 ? v.alfa2 : v.alfa1) = RVec(sp[1].data(), nc);
    v.alfal = RVec(sp[2].data(), nc);
    if (has(a.phvv, j)) v.phiv = a.phvv.col(j);
    RD3KPR(v);
    take_status(a, v);
    if (a.status != 0) return;
  }
  if (!(mixh || vvol || lvol)) return;
  Kpr e = k;
  scratch(e);
  e.tv = a.t2(j);
  e.want1 = e.want2 = e.wantl = false;
  e.mixh = mixh, e.vvol = vvol, e.lvol = lvol;
  RD3KPR(e);
  take_status(a, e);
}

// Steps 10 and 11: the rigorous evaluation and the base fits of item j.
void evaluate(Var& a, Item& it, std::vector<Real>& s1, std::vector<Real>& s2) {
  Pha& p = a.pha;
  const Int j = it.j, nc = p.x.rows();
  const Int p2 = j + std::max<Int>(LLEX_RDNBOP.i(1), 0);
  for (int w = 1; w <= 6; ++w) {
    a.kop[size_t(w - 1)] = p.kops.size() >= 6 * j ? p.kops(6 * (j - 1) + w) : 0;
    a.kop[size_t(w + 5)] = p.kops.size() >= 6 * p2 ? p.kops(6 * (p2 - 1) + w) : 0;
  }
  for (Int w = 1; w <= std::min<Int>(12, p.proppair.size()); ++w) p.proppair(w) = a.kop[size_t(w - 1)];
  UU_KDXC12.i(3) = a.kop[5] <= 2 ? -1 : 0;
  const Int set = p.kllset.size() >= j ? p.kllset(j) : 0;
  it.nols = set == 0 || set == -1;
  it.act[1] = it.m[1] > 1;
  it.act[2] = it.nols && it.m[2] > 1;
  Kpr k;
  k.n = nc, k.idx = p.idx.size() >= nc ? p.idx.sub(1, nc) : IVec(), k.water = UU_KDXC13.i(uufw::WATER);
  k.tl = k.tv = p.T(j), k.p = p.P(j);
  k.x1 = p.x1.col(j), k.x2 = p.x2.col(j), k.xw = p.x.col(j), k.y = p.y.col(j);
  k.mw = a.wdep;
  k.kop = IVec(a.kop.data(), 12);
  Real spare = 0.0;
  k.tref = at(a.tref, j, spare);
  k.l1 = it.l[1], k.l2 = it.l[2], k.v = it.v;
  k.solids = flag(p.ps, j) && KDXR_RDNSLD.i(words::NSOLID) > 0;
  k.slopes = it.refit, k.reweight = kept.phase_change, k.fw = it.fwweight;
  k.bmax = kept.bmax, k.wopt = UU_KDXRC2.i(10), k.hslope = UU_KDXRC2.i(14);
  std::vector<Real> sp[12];
  for (auto& v : sp) v.assign(size_t(nc), 0.0);
  k.alfa1 = col(a.alfa1, j, sp[0]), k.alfa2 = col(a.alfa2, j, sp[1]), k.alfal = col(a.alfal, j, sp[2]);
  k.w1 = col(a.wkb1, j, sp[3]), k.w2 = col(a.wkb2, j, sp[4]), k.wl = col(a.wkbl, j, sp[5]);
  Real sc[24] = {};
  const auto ptr = [&](const RVec& v, int s) { return has(v, j) ? &v(j) : &sc[s]; };
  k.kb1 = ptr(a.skb1, 0), k.a1 = ptr(a.akb1, 1), k.b1 = ptr(a.bkb1, 2);
  k.kb2 = ptr(a.skb2, 3), k.a2 = ptr(a.akb2, 4), k.b2 = ptr(a.bkb2, 5);
  k.kbl = ptr(a.skbl, 6), k.al = ptr(a.akbl, 7), k.bl = ptr(a.bkbl, 8);
  k.hva = ptr(a.hva, 9), k.hvb = ptr(a.hvb, 10), k.hv = ptr(a.hv, 11);
  k.h1a = ptr(a.h1a, 12), k.h1b = ptr(a.h1b, 13), k.h1 = ptr(a.h1, 14);
  k.h2a = ptr(a.h2a, 15), k.h2b = ptr(a.h2b, 16), k.h2 = ptr(a.h2, 17);
  k.vva = ptr(a.vva, 18), k.vvb = ptr(a.vvb, 19), k.vv = ptr(a.vv, 20);
  k.vl1 = ptr(a.vl1, 21), k.vl2 = ptr(a.vl2, 22);
  k.k1 = col(a.kvl1, j, sp[6]), k.k2 = col(a.kvl2, j, sp[7]), k.kll = col(a.kll, j, sp[8]);
  k.phi1 = RVec(s1.data(), nc), k.phi2 = RVec(s2.data(), nc), k.phiv = col(a.phv, j, sp[9]);
  it.lng[1].assign(size_t(nc), 0.0), it.lng[2].assign(size_t(nc), 0.0);
  k.lng1 = RVec(it.lng[1].data(), nc), k.lng2 = RVec(it.lng[2].data(), nc);
  std::vector<Real> d1(static_cast<size_t>(nc)), d2(static_cast<size_t>(nc)), dl(static_cast<size_t>(nc));
  k.dk1 = RVec(d1.data(), nc), k.dk2 = RVec(d2.data(), nc), k.dkll = RVec(dl.data(), nc);
  k.kllcode = set;
  if (set >= 1 && p.kllcof.size() >= 4 * nc * set) k.kllcof = p.kllcof.sub(4 * nc * (set - 1) + 1, 4 * nc);
  if (set == -2) {
    // The user routine's parameters: its integer and real counts and where the lists start.
    const Int ip = KDXR_KDXKLL.i(4), rp = KDXR_KDXKLL.i(5);
    k.kllus[0] = &KDXR_KDXKLL.i(2), k.kllus[1] = &KDXR_KDXKLL.i(3);
    k.kllus[2] = ip >= 1 && a.intv ? a.intv + ip - 1 : nullptr;
    k.kllus[3] = rp >= 1 && a.realv ? a.realv + rp - 1 : nullptr;
  }
  k.vvol = KDXR_RDREA1.on(rdrea1::VAPVOL), k.lvol = KDXR_RDREA1.on(rdrea1::LIQVOL);
  k.act1 = it.act[1], k.act2 = it.act[2];
  k.want1 = it.sw1, k.want2 = it.sw2, k.wantl = it.swl;
  k.item = j;
  k.split = j > TPSR_RD3X1.i(rd3x1::NSTGD);  // a pumparound's return
  if (UU_KDXEFF.on(4) && j <= TPSR_RD3X1.i(rd3x1::NSTG) && has(a.t2, j)) return vapour_temperature_fits(a, it, k);
  RD3KPR(k);
  if (k.split && k.l1 && k.l2) it.wsplit = split_weights(k.x1, k.x2, k.xw, k.kll);
  take_status(a, k);
}

// Step 13 for one liquid (1 or 2): its local activity model and its share of the base-K sums.
struct Sums {
  Real s[3] = {};  // S_L, S_1, S_2
};
void activity(Var& a, Item& it, int q, Sums& sums, bool first) {
  Pha& p = a.pha;
  const Int j = it.j, nc = p.x.rows(), m = it.m[q];
  const RMat& cg = q == 1 ? a.cgam1 : a.cgam2;
  const RMat& dg = q == 1 ? a.dgam1 : a.dgam2;
  const RMat& eg = q == 1 ? a.egam1 : a.egam2;
  const RMat& w = q == 1 ? a.wkb1 : a.wkb2;
  const RMat& kv = q == 1 ? a.kvl1 : a.kvl2;
  const RMat& x = q == 1 ? p.x1 : p.x2;
  const RVec& bb = q == 1 ? a.bkb1 : a.bkb2;
  const Real sign = q == 1 ? -1.0 : 1.0;
  const bool pairl = it.swl && it.nols, pairq = q == 1 ? it.sw1 : it.sw2;
  std::vector<Real>& g = it.gam[q];
  const auto terms = [&](Int i, Real v) {
    if (pairl && has(a.wkbl, j) && has(a.kll, j) && a.wkbl(i, j) > 0.0 && a.kll(i, j) > 0.0)
      sums.s[0] += sign * a.wkbl(i, j) * v;
    if (pairq && has(w, j) && has(kv, j) && w(i, j) > 0.0 && kv(i, j) > 0.0)
      sums.s[q] += w(i, j) * (std::log(kv(i, j)) - v);
  };
  // A component whose ln gamma the chemistry set-up takes from the property data (source 1 or 2)
  // reads it as the monitor keeps it for this liquid: the liquid's own evaluation is asked for
  // again, since the item's evaluation ended on the other liquid's.
  const auto source = [&](Int i) { return a.lnsrc.rows() >= i && has(a.lnsrc, j) ? a.lnsrc(i, j) : 0; };
  bool stored = false;
  for (Int i = 1; i <= nc; ++i) stored = stored || source(i) == 1 || source(i) == 2;
  if (stored && it.phi[q] && Int(it.phi[q]->size()) >= nc && p.idx.size() >= nc) {
    std::vector<Real> work(static_cast<size_t>(nc));
    const Int level = UU_KDXRC1.i(uurc1::PLEVEL);
    Real t = p.T(j), pr = p.P(j);
    PPMON_GMACAL(&nc, &level, p.idx.data(), q == 2 ? &a.kop[6] : &a.kop[0], &t, &pr, it.phi[q]->data(), work.data());
  }
  const auto current = [&](Int i, const std::vector<Real>& lng) {
    const Int src = source(i);
    if (src == 1 || src == 2) {
      const Int item = src == 1 ? 29 : 280;
      return DMS_GTPRPS(&item, &i);
    }
    return lng[size_t(i - 1)];
  };
  if (m != 3) {
    for (Int i = 1; i <= nc; ++i) {
      const Real v = clip(current(i, it.lng[q]), kCap);
      g[size_t(i - 1)] = std::exp(v);
      if (m == 2) {
        if (has(cg, j)) cg(i, j) = v;
        if (first) KDXR_KDXRC6.r(6) = std::max(KDXR_KDXRC6.r(6), std::fabs(v));
      } else {
        if (has(dg, j)) dg(i, j) = v;
        if (it.refit && has(eg, j)) eg(i, j) = v;
      }
      terms(i, v);
    }
    if (m == 2) return;
  }
  // A trial composition with no component above the cap fits the composition coefficient.
  std::vector<Real> xt(static_cast<size_t>(nc));
  const Real cap = UU_KDXRC7.r(18);
  Real rest = 0.0;
  Int last = 0;
  for (Int i = 1; i <= nc; ++i) {
    xt[size_t(i - 1)] = x(i, j);
    if (xt[size_t(i - 1)] > cap) xt[size_t(i - 1)] = cap, last = i;
    else rest += xt[size_t(i - 1)];
  }
  if (last > 0)
    for (Int i = 1; i <= nc; ++i)
      if (i != last) xt[size_t(i - 1)] = rest > 1.0e-30 ? xt[size_t(i - 1)] * (1.0 - cap) / rest : (1.0 - cap) / Real(nc - 1);
  Int n = nc;
  ZMTH_NORM1(&n, xt.data());
  Real spare = 0.0;
  const Real tstar = at(a.tref, j, spare);
  std::vector<Real> lt;
  if (const Int st = ln_gamma(a, j, q, tstar, xt, lt); st != 0 && a.status == 0) a.status = st;
  // The model is taken at the liquid's own composition, not the trial one: with a component above
  // the cap the two differ, and a trace in a nearly pure liquid (ln gamma near 10) would get a
  // K-value some 20 % off the rigorous one at the very state the models are fitted to.
  for (Int i = 1; i <= nc; ++i) {
    const Real f = std::max((1.0 - xt[size_t(i - 1)]) * (1.0 - xt[size_t(i - 1)]), 1.0e-30);
    const Real coef = clip(lt[size_t(i - 1)] / f, kCoefCap);
    const Real d = coef * std::max((1.0 - x(i, j)) * (1.0 - x(i, j)), 1.0e-30);
    if (has(cg, j)) cg(i, j) = coef;
    if (m == 3) {
      g[size_t(i - 1)] = std::exp(d);
      terms(i, d);
    } else if (has(dg, j)) {
      dg(i, j) -= d;
    }
    if (first) KDXR_KDXRC6.r(6) = std::max(KDXR_KDXRC6.r(6), std::fabs(coef));
  }
  if (m == 3) return;
  // Model 4: the 1/T coefficient from a step in temperature, taken out of the base-K slope.
  std::vector<Real> lh;
  const Real t = p.T(j);
  if (it.refit) {
    std::vector<Real> xs(static_cast<size_t>(nc));
    for (Int i = 1; i <= nc; ++i) xs[size_t(i - 1)] = x(i, j);
    if (const Int st = ln_gamma(a, j, q, t + kStep, xs, lh); st != 0 && a.status == 0) a.status = st;
  }
  for (Int i = 1; i <= nc; ++i) {
    Real e = has(eg, j) ? eg(i, j) : 0.0;
    if (it.refit) {
      e = (e - clip(current(i, lh), kCap)) * t * t / kStep;
      if (has(eg, j)) eg(i, j) = e;
      // The activity slope leaves the base slope by the weights that formed it.
      const Real wl = !has(a.wkbl, j) ? 0.0 : size_t(i) > it.wsplit.size() ? a.wkbl(i, j) : it.wsplit[size_t(i - 1)];
      if (pairl && has(a.kll, j) && wl > 0.0 && a.kll(i, j) > 0.0) {
        if (has(a.bkbl, j)) a.bkbl(j) -= wl * e;
      } else if (pairq && has(w, j) && has(kv, j) && w(i, j) > 0.0 && kv(i, j) > 0.0) {
        if (has(bb, j)) bb(j) -= w(i, j) * e;
      }
    }
    if (has(dg, j)) dg(i, j) -= e * it.u;
  }
}

// Step 14: base K values and relative volatilities without the activity coefficients.
void correct(Var& a, const Item& it, const Sums& s) {
  const Int j = it.j, nc = a.pha.x.rows();
  const bool on1 = it.act[1] && it.l[1], on2 = it.act[2] && it.l[2] && !a.fw;
  if (!(on1 || on2)) return;
  Real spare = 0.0;
  const auto base = [&](Real sum, const RVec& kb, const RVec& ak, const RVec& bk) {
    const Real v = clip(sum, kCap);
    at(kb, j, spare) = std::exp(v);
    at(ak, j, spare) = v - it.u * at(bk, j, spare);
  };
  if (it.swl && it.nols) base(s.s[0], a.skbl, a.akbl, a.bkbl);
  if (it.sw1 && it.act[1]) base(s.s[1], a.skb1, a.akb1, a.bkb1);
  if (it.sw2 && it.act[2] && !a.fw) base(s.s[2], a.skb2, a.akb2, a.bkb2);
  const auto g = [&](int q, Int i) { return it.gam[q].empty() ? 1.0 : it.gam[q][size_t(i - 1)]; };
  for (Int i = 1; i <= nc; ++i) {
    if (it.sw1 && has(a.alfa1, j) && has(a.kvl1, j))
      a.alfa1(i, j) = a.kvl1(i, j) / at(a.skb1, j, spare) / (it.act[1] ? g(1, i) : 1.0);
    if (it.swl && it.nols && has(a.alfal, j) && has(a.kll, j))
      a.alfal(i, j) = a.kll(i, j) / at(a.skbl, j, spare) / (it.act[1] ? g(1, i) : 1.0) * (it.act[2] ? g(2, i) : 1.0);
    if (it.sw2 && has(a.alfa2, j) && has(a.kvl2, j))
      a.alfa2(i, j) = a.kvl2(i, j) / at(a.skb2, j, spare) / (it.act[2] ? g(2, i) : 1.0);
  }
}

// Steps 5 to 7: which item position i handles, its model codes and its refit flag.
Item prepare(Var& a, Int i, bool first, Int nstg) {
  Pha& p = a.pha;
  Item it;
  it.m[1] = KDXR_RDREA5.i(1), it.m[2] = KDXR_RDREA5.i(2);
  it.j = i;
  if (first && !kept.noreorder) it.j = i == 1 ? kept.jref : i == kept.jref ? 1 : i;
  const Int j = it.j;
  it.l[1] = flag(p.pl1, j), it.l[2] = flag(p.pl2, j), it.v = flag(p.pv, j);
  if (j == 1 && it.l[1] && it.l[2] && KDXR_RDREA6.i(rdrea6::KTOP) == 0 && (p.rxblk.size() < 1 || p.rxblk(1) == 0) &&
      !flag(p.nodec, 1))
    it.m[1] = it.m[2] = 1;
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  it.refit = kept.refit;
  if (first && !kept.noreorder) {
    const Int set = p.kllset.size() >= j ? p.kllset(j) : 0;
    const bool lls = !(set == 0 || set == -1);
    if (j != kept.jref && !three && !a.fw && j <= TPSR_RD3X1.i(rd3x1::NSTGD) && it.m[1] != 4 &&
        (it.m[2] != 4 || lls)) {
      // The start takes the reference stage's slopes where they serve.
      Real spare = 0.0;
      for (const RVec* v : {&a.bkb1, &a.h1b, &a.hvb}) at(*v, j, spare) = at(*v, kept.jref, spare);
      if (KDXR_RDREA1.on(rdrea1::VAPVOL)) at(a.vvb, j, spare) = at(a.vvb, kept.jref, spare);
      if (UU_KDXEFF.on(4)) at(a.bkbv, j, spare) = at(a.bkbv, kept.jref, spare);
      it.refit = false;
    } else {
      it.refit = true;
    }
  }
  if (first && kept.permission == 0) it.refit = false;
  if (first && UU_KDXRC1.i(uurc1::OUTER) == 0 && !KDXR_KDXRC8.on(kdxrc8::TGIVEN) && KDXR_KDXRC8.on(kdxrc8::NEWCOL) &&
      has(a.tref, j))
    a.tref(j) = p.T(j);
  it.fwweight = a.fw && (three || j == 1);
  it.second = three || (j == 1 && a.fw);
  it.sw1 = flag(p.sw1, j), it.sw2 = flag(p.sw2, j), it.swl = flag(p.swl, j);
  Real spare = 0.0;
  it.u = 1.0 / p.T(j) - 1.0 / at(a.tref, j, spare);
  (void)nstg;
  return it;
}

// The molar enthalpy of utility u, pure, at temperature t and its own pressure and phase.
bool utility_enthalpy(const Var& a, Int u, Real t, Real& h) {
  const Int one = 1, level = UU_KDXRC1.i(uurc1::PLEVEL), ctrl = UU_KDXRC1.i(10), code = 1;
  const Real x = 1.0;
  Real dh = 0.0;
  Int st = 0;
  if (a.uphase(u) == 1)
    PPMON_ENTHV(&t, &a.up(u), &x, &one, &a.ucomp(u), &a.uopt(6 * (u - 1) + 1), &level, &ctrl, &code, &h, &dh, &st);
  else
    PPMON_ENTHL(&t, &a.up(u), &x, &one, &a.ucomp(u), &a.uopt(6 * (u - 1) + 1), &level, &ctrl, &code, &h, &dh, &st);
  return st == 0;
}

// Step 12: the utility's heat capacity over the span it crosses in its exchanger, from its inlet
// to the outlet an exchanger of UA on the mean utility temperature gives at item temperature t.
// At the start of a solution the span is one kelvin and the inlet enthalpy is taken. A capacity
// the property system cannot give stops the run (item j's utility).
void rd3var_utility_failed(Var& a, Int j) { a.status = colstate::utility_failure("RD3VAR", j); }

void utility_capacity(Var& a, Int j, Int u, Real t) {
  if (u > a.ucomp.size() || 6 * u > a.uopt.size() || u > a.uphase.size() || u > a.up.size() || u > a.utin.size() ||
      u > a.ucp.size() || u > a.uua.size() || u > a.uflow.size() || u > a.uhin.size() || a.ucomp(u) < 1)
    return;
  const Real t1 = a.utin(u), ua = a.uua(u), fcp = a.uflow(u) * a.ucp(u);
  Real t2 = t1 + 1.0;
  // The inlet enthalpy is taken afresh each time: the inlet is fixed, and a call that is not the
  // start of a solution must not divide by a span from an inlet enthalpy never evaluated.
  Real h1 = 0.0;
  if (!utility_enthalpy(a, u, t1, h1)) return rd3var_utility_failed(a, j);
  a.uhin(u) = h1;
  if (UU_KDXRC1.i(uurc1::OUTER) >= 0) {
    // Without a span or a conductance-and-flow sum the previous capacity stands.
    if (0.5 * ua + fcp == 0.0) return;
    t2 = ((t - 0.5 * t1) * ua + t1 * fcp) / (0.5 * ua + fcp);
  }
  if (t2 == t1) return;
  Real h2 = 0.0;
  if (!utility_enthalpy(a, u, t2, h2)) return rd3var_utility_failed(a, j);
  a.ucp(u) = (h2 - a.uhin(u)) / (t2 - t1);
}

// Step 15: the fitted models in the history file, by the diagnostic level (word 11 of ZMTH_KDXRC3).
void var_vprint(const RVec& v, Int n, Int code) {
  if (n < 1 || v.size() < n) return;
  const Name8 nm = name8("RD3VAR");
  DU_VPRINT(nm.w, v.data(), &n, &code);
}

void var_mprint(const char* label, const RMat& m, const IVec& idx) {
  if (m.rows() < 1 || m.cols() < 1 || idx.size() < m.rows()) return;
  const Name8 nm = name8("RD3VAR");
  Int r = m.rows(), c = m.cols();
  DU_CPRINT(nm.w, label, m.data(), &r, &c, idx.data());
}

void var_dumps(const Var& a, Int ni, Int nstg) {
  const Int d = ZMTH_KDXRC3.i(11);
  if (d < 6) return;
  const Pha& p = a.pha;
  const IVec& idx = p.idx;
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE), eff = UU_KDXEFF.on(4);
  if (d >= 7) {
    var_vprint(p.T, ni, 1);
    const bool profile =
        KDXR_RDTPSR.i(16) > 0 || KDXR_RDTPSR.i(17) > 0 || KDXR_RDTPSR.i(20) > 0 || KDXR_RDTPSR.i(21) > 0;
    if (UU_KDXRC2.i(34) == 1 && profile) var_vprint(p.P, ni, 2);
    if (eff) var_vprint(a.t2, nstg, 111);
    if (three) var_mprint("X1", p.x1, idx), var_mprint("X2", p.x2, idx);
    var_mprint("X", p.x, idx), var_mprint("Y", p.y, idx);
  }
  var_vprint(p.b1, ni, 34);
  if (three) {
    var_mprint("WKB1", a.wkb1, idx);
    var_vprint(a.akb1, ni, 94), var_vprint(a.bkb1, ni, 95), var_vprint(a.skb1, ni, 96);
    var_mprint("ALPHA1", a.alfa1, idx), var_mprint("CGAM1", a.cgam1, idx), var_mprint("DGAM1", a.dgam1, idx);
    var_mprint("EGAM1", a.egam1, idx), var_mprint("KVL1", a.kvl1, idx), var_mprint("WKB2", a.wkb2, idx);
    var_vprint(a.akb2, ni, 97), var_vprint(a.bkb2, ni, 98), var_vprint(a.skb2, ni, 99);
    var_mprint("ALPHA2", a.alfa2, idx), var_mprint("CGAM2", a.cgam2, idx), var_mprint("DGAM2", a.dgam2, idx);
    var_mprint("EGAM2", a.egam2, idx), var_mprint("KVL2", a.kvl2, idx), var_mprint("WKBL", a.wkbl, idx);
    var_vprint(a.skbl, ni, 102), var_vprint(a.akbl, ni, 100), var_vprint(a.bkbl, ni, 101);
    var_mprint("ALPHAL", a.alfal, idx), var_mprint("KLL", a.kll, idx);
    if (eff) {
      var_vprint(a.akbv, nstg, 109), var_vprint(a.bkbv, nstg, 110), var_vprint(a.skbv, nstg, 108);
      var_mprint("ALPHAV", a.alfav, idx), var_mprint("KVLV", a.kvlv, idx);
    }
    var_vprint(a.h1a, ni, 30), var_vprint(a.h1b, ni, 32), var_vprint(a.h1, ni, 104);
    var_vprint(a.h2a, ni, 31), var_vprint(a.h2b, ni, 33), var_vprint(a.h2, ni, 105);
  } else {
    var_mprint("WKB1", a.wkb1, idx);
    var_vprint(a.akb1, ni, 15), var_vprint(a.bkb1, ni, 16), var_vprint(a.skb1, ni, 19);
    var_mprint("ALPHA1", a.alfa1, idx), var_mprint("CGAM1", a.cgam1, idx), var_mprint("DGAM1", a.dgam1, idx);
    var_mprint("EGAM1", a.egam1, idx), var_mprint("KVL1", a.kvl1, idx);
    var_vprint(a.h1a, ni, 11), var_vprint(a.h1b, ni, 12), var_vprint(a.h1, ni, 103);
  }
  var_vprint(a.hva, ni, 13), var_vprint(a.hvb, ni, 14), var_vprint(a.hv, ni, 106);
  var_mprint("PHV", a.phv, idx);
  if (KDXR_RDREA1.on(rdrea1::VAPVOL)) var_vprint(a.vva, ni, 90), var_vprint(a.vvb, ni, 91), var_vprint(a.vv, ni, 107);
  if (KDXR_RDREA1.on(rdrea1::LIQVOL)) {
    if (three)
      var_vprint(a.vl1, ni, 88), var_vprint(a.vl2, ni, 89);
    else
      var_vprint(a.vl1, ni, 81);
  }
}

}  // namespace

void RD3VAR(Var& a, bool first) {
  a.status = 0;
  const Int nstg = TPSR_RD3X1.i(rd3x1::NSTG), ni = TPSR_RD3X1.i(rd3x1::NENTRY);
  a.fw = UU_KDXC12.on(uufw::FWON);
  entry(a, first, nstg, ni);
  Pha& p = a.pha;
  const Int nc = p.x.rows();
  const Int last = std::min({ni, p.x.cols(), p.x1.cols(), p.x2.cols(), p.y.cols(), p.T.size(), p.P.size()});
  std::vector<Real> s1(size_t(std::max<Int>(nc, 1))), s2(s1.size());
  for (Int i = 1; i <= last && a.status == 0; ++i) {
    Item it = prepare(a, i, first, nstg);
    if (it.j > last) continue;
    if (has(a.util, it.j) && a.util(it.j) > 0) utility_capacity(a, it.j, a.util(it.j), p.T(it.j));
    clear(a, it);
    reconcile(a, it);
    evaluate(a, it, s1, s2);
    if (!(it.act[1] || it.act[2])) continue;
    Sums sums;
    if (it.swl && it.nols && has(a.wkbl, it.j) && has(a.kll, it.j))
      for (Int k = 1; k <= nc; ++k)
        if (a.wkbl(k, it.j) > 0.0 && a.kll(k, it.j) > 0.0) sums.s[0] += a.wkbl(k, it.j) * std::log(a.kll(k, it.j));
    it.gam[1].assign(size_t(nc), 1.0), it.gam[2].assign(size_t(nc), 1.0);
    it.phi[1] = &s1, it.phi[2] = &s2;
    if (it.act[1] && it.l[1]) activity(a, it, 1, sums, first);
    if (it.act[2] && it.l[2] && !a.fw) activity(a, it, 2, sums, first);
    correct(a, it, sums);
  }
  var_dumps(a, ni, nstg);
}

}  // namespace kdx::rd3

namespace kdx::rd3 {

Var var_args(Int* intv, Real* realv) {
  Int* iw = reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1));
  Real* rw = reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1));
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), ni = std::max<Int>(TPSR_RD3X1.i(rd3x1::NENTRY), 0);
  const auto v = [&](Word& w) { return w.i >= 1 && ni > 0 ? RVec(rw + w.i - 1, ni) : RVec(); };
  const auto m = [&](Word& w) { return w.i >= 1 && ni > 0 && nc > 0 ? RMat(rw + w.i - 1, nc, ni) : RMat(); };
  Var a;
  a.intv = intv, a.realv = realv;
  a.pha = pha_args(intv, realv);
  a.wdep = KDXR_RDWORK.i(rdwork::WDEP) >= 1 && nc > 0 ? RVec(rw + KDXR_RDWORK.i(rdwork::WDEP) - 1, nc) : RVec();
  a.tref = v(KDXR_RDWORK(rdwork::TREF));
  a.phv = m(KDXR_RDREAC(rdreac::PHV));
  a.alfa1 = m(KDXR_WUDL03(wudl03::ALPHA1)), a.alfa2 = m(KDXR_WUDL03(wudl03::ALPHA2)),
  a.alfal = m(KDXR_RDWORK(rdwork::ALPHAL));
  a.akb1 = v(KDXR_WUDL03(wudl03::A)), a.bkb1 = v(KDXR_WUDL03(wudl03::B)), a.skb1 = v(KDXR_WUDL03(wudl03::KB));
  a.akb2 = v(KDXR_RDWRK2(rdwrk2::AKB2)), a.bkb2 = v(KDXR_RDWRK2(rdwrk2::BKB2)), a.skb2 = v(KDXR_RDWRK2(rdwrk2::SKB2));
  a.akbl = v(KDXR_RDWRK2(rdwrk2::AKB3)), a.bkbl = v(KDXR_RDWRK2(rdwrk2::BKB3)), a.skbl = v(KDXR_RDWRK2(rdwrk2::SKB3));
  a.kvl1 = m(KDXR_RDWORK(rdwork::K1)), a.kvl2 = m(KDXR_RDWORK(rdwork::K2)), a.kll = m(KDXR_RDWORK(rdwork::KLL));
  a.h1a = v(KDXR_WUDL03(wudl03::CL1)), a.h1b = v(KDXR_WUDL03(wudl03::DL1)), a.h1 = v(KDXR_RDWORK(rdwork::HL1));
  a.h2a = v(KDXR_WUDL03(wudl03::CL2)), a.h2b = v(KDXR_WUDL03(wudl03::DL2)), a.h2 = v(KDXR_RDWORK(rdwork::HL2));
  a.hva = v(KDXR_WUDL03(wudl03::HVA)), a.hvb = v(KDXR_WUDL03(wudl03::HVB)), a.hv = v(KDXR_RDWORK(rdwork::HV));
  a.cgam1 = m(KDXR_RDWORK(rdwork::CGAM1)), a.dgam1 = m(KDXR_RDWORK(rdwork::DGAM1)),
  a.egam1 = m(KDXR_RDWORK(rdwork::EGAM1));
  a.cgam2 = m(KDXR_RDWORK(rdwork::CGAM2)), a.dgam2 = m(KDXR_RDWORK(rdwork::DGAM2)),
  a.egam2 = m(KDXR_RDWORK(rdwork::EGAM2));
  a.vva = v(KDXR_RDREAC(rdreac::AVV)), a.vvb = v(KDXR_RDREAC(rdreac::BVV)), a.vv = v(KDXR_RDWORK(rdwork::VV));
  a.vl1 = v(KDXR_RDWORK(rdwork::VL1)), a.vl2 = v(KDXR_RDWORK(rdwork::VL2));
  a.lnsrc = KDXR_RDREAC.i(rdreac::KIND) >= 1 && ni > 0 && nc > 0 ? IMat(iw + KDXR_RDREAC.i(rdreac::KIND) - 1, nc, ni)
                                                                 : IMat();
  // The utility index list has a word a stage; items past the stages carry none.
  const Int nstg = TPSR_RD3X1.i(rd3x1::NSTG), nu_items = std::min(ni, nstg);
  a.util = KDXR_RDCOOL.i(1) >= 1 && nu_items > 0 ? IVec(iw + KDXR_RDCOOL.i(1) - 1, nu_items) : IVec();
  Int nu = 0;
  for (Int j = 1; j <= a.util.size(); ++j) nu = std::max(nu, std::abs(a.util(j)));
  if (nu > 0) {
    const auto rin = [&](int w) { return KDXR_RDINDX.i(w) >= 1 ? RVec(realv + KDXR_RDINDX.i(w) - 1, nu) : RVec(); };
    const auto iin = [&](int w) { return KDXR_RDINDX.i(w) >= 1 ? IVec(intv + KDXR_RDINDX.i(w) - 1, nu) : IVec(); };
    const auto rwk = [&](int w) { return KDXR_RDCOOL.i(w) >= 1 ? RVec(rw + KDXR_RDCOOL.i(w) - 1, nu) : RVec(); };
    a.ucomp = iin(21), a.uphase = iin(24), a.up = rin(22), a.utin = rin(23), a.uua = rin(25), a.ucp = rin(26);
    a.uopt = KDXR_RDCOOL.i(2) >= 1 ? IVec(iw + KDXR_RDCOOL.i(2) - 1, 6 * nu) : IVec();
    a.uflow = rwk(3), a.uhin = rwk(4);
  }
  a.wkb1 = m(KDXR_RDWORK(rdwork::WKB1)), a.wkb2 = m(KDXR_RDWORK(rdwork::WKB2)), a.wkbl = m(KDXR_RDWRK2(rdwrk2::WKBL));
  if (UU_KDXEFF.on(4) && nstg > 0) {
    // The vapour-temperature models are laid out over the stages alone.
    const auto vs = [&](Word& w) { return w.i >= 1 ? RVec(rw + w.i - 1, nstg) : RVec(); };
    const auto ms = [&](Word& w) { return w.i >= 1 && nc > 0 ? RMat(rw + w.i - 1, nc, nstg) : RMat(); };
    const Int tv = KDXR_RDINDX.i(rdindx::TV);
    a.t2 = tv >= 1 ? RVec(realv + tv - 1, nstg) : RVec();
    a.alfav = ms(KDXR_WUDL03(90)), a.kvlv = ms(KDXR_WUDL03(94)), a.phvv = ms(KDXR_WUDL03(95));
    a.akbv = vs(KDXR_WUDL03(91)), a.bkbv = vs(KDXR_WUDL03(92)), a.skbv = vs(KDXR_WUDL03(93));
  }
  return a;
}

}  // namespace kdx::rd3
