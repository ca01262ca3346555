// STRT3X: three-phase start. Splits the liquid of every stage and decanter node into a first and
// a second liquid from the profiles the initialisation (or an earlier solution) left: by
// liquid-liquid equilibrium where the node has its own K-values, unequal efficiencies or
// electrolytes, by the free-water split with free water, else by the hybrid or simple split; a
// node not tested for two liquids goes whole to the liquid its key components say. Then the
// phase state of each node, the local factors of both liquids (KLL3X) and the difference of
// their reciprocals, the count of two-liquid nodes and the decanters calculated apart.
// In:  Strt3xArgs; UU_KDXRC1 14, UU_KDXRC2 14/28, UU_KDXC12 1, UU_KDXC13 1, KDXR_RDELEC 2,
//      KDXR_KDXKLL 1, KDXR_RD3X4 4, DMS_RGLOB 2, LLEX_RDNBOP 1.
// Out: T_w, normalised X and Y, X1, X2, beta1, beta2, phase states, alpha1/alpha2 (KLL3X), U,
//      separate-decanter flags; KDXR_RD3X3 1 (two-liquid nodes), UU_KDXC12 3.
// The same pass serves the outer loop's split (UPDT3X) without the start's T_w and normalisation.
// Each writes its results to the history file by its own diagnostic level (ZMTH_KDXRC3 11, 12).
// Status: argument 42: 0, or -1 when a free-water split leaves a node without first liquid (the
//      nodes after it keep their values). Kept state: none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "core/text.h"
#include "engine/du/column.h"
#include "engine/du/du.h"
#include "engine/flash/entries.h"
#include "engine/llex/records.h"
#include "engine/numerics/numerics.h"
#include "engine/numerics/records.h"
#include "engine/uu/uu.h"
#include "src/threephase/strt3x.h"
#include "src/records/records.h"
#include "src/threephase/threephase.h"

namespace kdx {

namespace {

// Constants the splits are given: tolerance and iteration limit.
constexpr Real kSplitTol = 1e-7;
constexpr Int kSplitIter = 30;
// Phase states of a node.
constexpr Int kFirstOnly = 1, kSecond = 2, kBoth = 3;

struct Node {
  Int k;
  Real* x;
  Real* x1;
  Real* x2;
  Real* y;
};

// The node's twelve option words: its first-liquid record, then its second-liquid record.
void options(const Strt3xArgs& a, Int k, Int* words) {
  for (int w = 0; w < 12; ++w) words[w] = 0;
  if (!a.nodeopt) return;
  const Int distance = LLEX_RDNBOP.i(1);
  for (int w = 0; w < 6; ++w) {
    words[w] = a.nodeopt[6 * (k - 1) + w];
    words[6 + w] = a.nodeopt[6 * (k - 1 + distance) + w];
  }
}

// Step 2.3: the split of a node tested for two liquids. False when a free-water split left it
// without first liquid.
// The outer-loop pass (not the start) also reports a failed hybrid or simple split as -2 and goes on.
// A node whose liquids take K-values of their own (unequal efficiencies, an expression set or a
// user routine, electrolytes) is split by the rigorous liquid-liquid equilibrium of the engine.
bool strt3x_own_kvalues(const Strt3xArgs& a, Int k) {
  const Int nc = a.nc;
  bool equal = true;
  for (Int i = 0; a.e1 && a.e2 && i < nc; ++i)
    equal = equal && std::abs(a.e1[(k - 1) * nc + i] - a.e2[(k - 1) * nc + i]) <= DMS_RGLOB.r(dmsw::FLOOR);
  const Int set = a.kset ? a.kset[k - 1] : 0;
  return !equal || set != 0 || KDXR_RDELEC.on(2);
}

bool split(const Strt3xArgs& a, const Node& n, const Int* words, bool start, Real& b1, Real& b2) {
  const Int nc = a.nc, k = n.k;
  if (start && UU_KDXRC1.i(uurc1::OUTER) < 0) b1 = 0.0;
  const Int set = a.kset ? a.kset[k - 1] : 0;
  Real T = a.t[k - 1], P = a.p[k - 1], tol = kSplitTol;
  Int maxit = kSplitIter, zero = 0;
  std::vector<Real> w(static_cast<size_t>(64 * nc + 64), 0.0);
  Real* wk = w.data();
  if (strt3x_own_kvalues(a, k)) {
    const Int m = set >= 1 ? set : KDXR_KDXKLL.i(1) + 1;
    const Real* coef = a.kcoef && set >= 1 ? a.kcoef + (m - 1) * 4 * nc : nullptr;
    // A user routine's set (-2) goes to the split with the routine's parameters.
    Int failed = 0, one = set >= 1 || set == -2 ? set : 0, item = k;
    const Int nipar = KDXR_KDXKLL.i(2), nrpar = KDXR_KDXKLL.i(3);
    Word rec[4] = {};
    FLSH_LLEQM(&item, &nc, &T, &P, n.x, n.x1, n.x2, a.key, &b1, &b2, a.e1, a.e2, a.complist, words, coef, &nipar,
               a.kllipar, &nrpar, a.kllrpar, wk, wk, wk, wk, wk, wk, wk, wk, &tol, &tol, &one, &zero, rec, rec,
               &maxit, &zero, &zero, &zero, &failed);
    return true;
  }
  if (UU_KDXC12.on(uufw::FWON)) {
    Int water = UU_KDXC13.i(uufw::WATER), st = 0;
    DU_WSPLIT(&nc, a.complist, &T, &P, n.x, &water, &tol, &maxit, n.x1, n.x2, &b1, &b2, &st);
    return b1 != 0.0;
  }
  if (UU_KDXRC2.i(28) > 2) {
    Int st = 0;
    FLSH_LLSHYB(&nc, &T, &P, &b1, &b2, &st, a.complist, &zero, n.x, n.x1, n.x2, wk, wk, wk, wk, wk, wk, wk, wk, wk,
                wk, wk, wk, wk, wk, wk, wk, wk, wk, wk, wk, wk, wk, wk, wk, wk, wk, wk, wk, wk, wk, wk, wk, wk, wk,
                a.key, &tol);
    if (!start && st > 2) *a.status = -2;
    return true;
  }
  Int err = 0;
  FLSH_LLSPLT(&nc, &T, &P, &b1, &b2, n.x, n.x1, n.x2, a.key, wk, wk, wk, wk, wk, &zero, a.complist, wk, wk, wk, wk,
              wk, wk, wk, wk, wk, wk, wk, wk, &maxit, &tol, &zero, &zero, &zero, &tol, &err);
  if (!start && err < 0) *a.status = -2;
  return true;
}

// Step 2.4: a node not tested goes whole to the liquid its key components say.
void no_split(const Strt3xArgs& a, const Node& n) {
  Real keys = 0.0, rest = 0.0;
  for (Int i = 0; i < a.nc; ++i) {
    n.x1[i] = n.x2[i] = n.x[i];
    (a.key && on(a.key[i]) ? keys : rest) += n.x[i];
  }
  const bool first = rest > keys;
  a.b1[n.k - 1] = first ? 1.0 : 0.0;
  a.b2[n.k - 1] = first ? 0.0 : 1.0;
}

// Step 2.7: the node's local model. A refit of the base-K model (the node's own temperature as
// its reference at the start), its liquid fractions weighting the two liquids' slopes; the arrays
// the caller keeps no place for are scratch.
void local_model(const Strt3xArgs& a, const Node& n, Int* words, Real* al1, Real* al2, Real wt1, Real wt2) {
  const Int k = n.k, nc = a.nc;
  const Kll3xModel& m = a.model;
  std::vector<Real> scratch(static_cast<size_t>(16 + 12 * nc), 0.0);
  Real* next = scratch.data();
  auto one = [&](Real* arr) { return arr ? arr + (k - 1) : next++; };
  auto row = [&](Real* arr) {
    if (arr) return arr + (k - 1) * nc;
    Real* r = next;
    next += nc;
    return r;
  };
  const Int set = a.kset ? a.kset[k - 1] : 0;
  Int basis = set >= 1 && a.kbasis ? a.kbasis[set - 1] : 0;
  Kll3xArgs q;
  q.t = a.t[k - 1];
  q.p = a.p[k - 1];
  q.x1 = n.x1;
  q.x2 = n.x2;
  q.y = n.y;
  q.n = nc;
  q.list = a.complist;
  q.wnum = UU_KDXC13.i(uufw::WATERID);
  q.wpos = UU_KDXC13.i(uufw::WATER);
  q.opts = words;
  q.msglev = UU_KDXRC1.i(uurc1::LEVEL);
  q.plev = UU_KDXRC1.i(uurc1::PLEVEL);
  q.pctrl = UU_KDXRC1.i(10);
  q.tref = a.tw[k - 1];
  q.wt1 = wt1;
  q.wt2 = wt2;
  q.l1 = wt1 > 0.0;
  q.l2 = wt2 > 0.0;
  q.slopes = UU_KDXRC2.i(14) >= 1;
  q.fw = UU_KDXC12.on(uufw::FWON);
  q.solub = UU_KDXC12.on(3);
  q.hen = 1;
  q.alpha1 = al1;
  q.alpha2 = al2;
  q.kb = one(m.kb);
  q.a = one(m.a);
  q.b = one(m.b);
  q.av = one(m.av);
  q.bv = one(m.bv);
  q.a1 = one(m.a1);
  q.b1 = one(m.b1);
  q.a2 = one(m.a2);
  q.b2 = one(m.b2);
  q.lnfw = one(m.lnfw);
  q.fw0 = one(m.fw0);
  q.w1 = row(m.w1);
  q.w2 = row(m.w2);
  q.k1 = row(m.k1);
  q.k2 = row(m.k2);
  q.phil1 = row(m.phil1);
  q.phil2 = row(m.phil2);
  q.phiv = row(m.phiv);
  q.dphil1 = row(m.dphil1);
  q.dphil2 = row(m.dphil2);
  q.dphiv = row(m.dphiv);
  q.novap = k > a.nstg;
  q.refit = 1;
  q.key2 = a.key;
  q.kcode = set;
  q.basis = &basis;
  q.coef = set >= 1 && a.kcoef ? a.kcoef + (set - 1) * 4 * nc : nullptr;
  q.nipar = KDXR_KDXKLL.i(2), q.ipar = a.kllipar;
  q.nrpar = KDXR_KDXKLL.i(3), q.rpar = a.kllrpar;
  q.eff = &UU_KDXEFF(1);
  q.e1 = a.e1 ? a.e1 + (k - 1) * nc : nullptr;
  q.e2 = a.e2 ? a.e2 + (k - 1) * nc : nullptr;
  q.stage = k;
  KLL3X(q);
}

// The liquid that would form beside the one liquid of a node tested for two: the engine's split
// of a mix of that liquid with the other liquid's components (the second liquid's keys, or the
// components other than the keys when the one liquid is made mostly of the keys) gives the other
// liquid at the node's temperature. The mix is even first, then mostly the other kind, then
// mostly the node's liquid, until one falls inside the gap (a butanol-rich liquid holds half
// water, a ketone-rich one a third). False when the node has its own K-values, free water or no
// such components, or no mix splits.
bool strt3x_trial_liquid(const Strt3xArgs& a, const Node& n, const Int* words, std::vector<Real>& trial) {
  const Int nc = a.nc, k = n.k;
  if (!a.key || UU_KDXC12.on(uufw::FWON) || strt3x_own_kvalues(a, k)) return false;
  Real keys = 0.0;
  for (Int i = 0; i < nc; ++i)
    if (on(a.key[i])) keys += n.x[i];
  const bool keyed = keys >= 0.5;
  std::vector<Real> z(size_t(nc), 0.0), x1(size_t(nc), 0.0), x2(size_t(nc), 0.0);
  Real other = 0.0;
  for (Int i = 0; i < nc; ++i)
    if (on(a.key[i]) != keyed) other += 1.0;
  if (other == 0.0) return false;
  Int words12[12];
  const Node mix{k, z.data(), x1.data(), x2.data(), n.y};
  Real b1 = 0.0, b2 = 0.0;
  for (Real share : {0.5, 0.9, 0.1}) {
    for (Int i = 0; i < nc; ++i) z[size_t(i)] = (1.0 - share) * n.x[i] + (on(a.key[i]) != keyed ? share / other : 0.0);
    for (int w = 0; w < 12; ++w) words12[w] = words[w];
    b1 = b2 = 0.0;
    split(a, mix, words12, true, b1, b2);
    if (b1 > 0.0 && b2 > 0.0) break;
  }
  if (!(b1 > 0.0 && b2 > 0.0)) return false;
  Real k1 = 0.0, k2 = 0.0;
  for (Int i = 0; i < nc; ++i)
    if (on(a.key[i])) k1 += x1[size_t(i)], k2 += x2[size_t(i)];
  // The liquid of the other kind: the poorer in keys beside a liquid of keys, else the richer.
  trial = (k1 < k2) == keyed ? x1 : x2;
  return true;
}

// A node tested for two liquids that holds one gets the other liquid's factors and enthalpy model
// too, so that the inside loop's split of the node can let that liquid appear: a stage whose
// balances gather more of the other liquid's components than its one liquid dissolves (water
// drawn into the hydrocarbon liquid of a long stabiliser, ketone into the water below a
// heteroazeotrope) would otherwise hold them in that one liquid, at volatilities that liquid
// gives them, and the loop drives such stages to temperatures and flows far from any column.
// The present liquid's own model is left as it was. True when the node got them.
bool strt3x_absent_liquid(const Strt3xArgs& a, const Node& n, Int* words, Real* al1, Real* al2) {
  const Int k = n.k, nc = a.nc;
  const bool first = a.b1[k - 1] > 0.0;
  if (!a.llflag || !on(a.llflag[k - 1]) || first == (a.b2[k - 1] > 0.0)) return false;
  std::vector<Real> trial;
  if (!strt3x_trial_liquid(a, n, words, trial)) return false;
  // The trial liquid alone through the local model, into scratch but for its factors and enthalpy.
  Strt3xArgs t = a;
  t.model = Kll3xModel{};
  std::vector<Real> ea(size_t(k), 0.0), eb(size_t(k), 0.0), al(size_t(nc), 0.0), alo(size_t(nc), 0.0);
  Real*& ha = first ? t.model.a2 : t.model.a1;
  Real*& hb = first ? t.model.b2 : t.model.b1;
  ha = ea.data(), hb = eb.data();
  const Node other{k, trial.data(), trial.data(), trial.data(), n.y};
  if (first)
    local_model(t, other, words, alo.data(), al.data(), 0.0, 1.0);
  else
    local_model(t, other, words, al.data(), alo.data(), 1.0, 0.0);
  Real* absent = first ? al2 : al1;
  for (Int i = 0; i < nc; ++i) absent[i] = al[size_t(i)];
  Real* ma = first ? a.model.a2 : a.model.a1;
  Real* mb = first ? a.model.b2 : a.model.b1;
  if (ma) ma[k - 1] = ea[size_t(k - 1)];
  if (mb) mb[k - 1] = eb[size_t(k - 1)];
  return true;
}

// Steps 2.5-2.8: phase state, the local factors and U.
void factors(const Strt3xArgs& a, const Node& n, Int* words) {
  const Int k = n.k, nc = a.nc;
  const Real b1 = a.b1[k - 1], b2 = a.b2[k - 1];
  Int& state = a.state[k - 1];
  if (b1 > 0.0) state = kFirstOnly;
  if (b2 > 0.0) state = kSecond;
  if (b1 > 0.0 && b2 > 0.0 && a.llflag && on(a.llflag[k - 1])) state = kBoth;
  UU_KDXC12.set(3, words[5] <= 2);
  Real* al1 = a.alpha1 + (k - 1) * nc;
  Real* al2 = a.alpha2 + (k - 1) * nc;
  local_model(a, n, words, al1, al2, b1, b2);
  if (state != kBoth && a.absent && strt3x_absent_liquid(a, n, words, al1, al2)) state = kBoth;
  if (state != kBoth || !a.u) return;
  // A factor the local properties left at zero has no reciprocal: its share of U stays 0.
  auto inv = [](Real v) { return v != 0.0 ? 1.0 / v : 0.0; };
  Real* u = a.u + (k - 1) * nc;
  const Int w = UU_KDXC13.i(uufw::WATER);
  if (!UU_KDXC12.on(uufw::FWON)) {
    for (Int i = 0; i < nc; ++i) u[i] = inv(al1[i]) - inv(al2[i]);
  } else {
    for (Int i = 0; i < nc; ++i) u[i] = inv(al1[i]);
    if (w >= 1 && w <= nc) u[w - 1] -= inv(al2[w - 1]);
  }
}

// A node the split found in two liquids (a node of one liquid may carry both liquids' factors).
bool strt3x_two_liquids(const Strt3xArgs& a, Int k) {
  return a.state[k - 1] == kBoth && a.b1[k - 1] > 0.0 && a.b2[k - 1] > 0.0;
}

// Step 3: the two-liquid count and the decanters calculated apart from their stage.
void count(const Strt3xArgs& a, Int nodes) {
  Int n2 = KDXR_RD3X4.on(4) ? 1 : 0, l = 0;
  for (Int k = 1; k <= a.nstg; ++k) {
    if (strt3x_two_liquids(a, k)) ++n2;
    if (!a.separate) continue;
    if (!a.nodec || on(a.nodec[k - 1])) {
      a.separate[k - 1] = 0;
      continue;
    }
    ++l;
    const Int d = a.nstg + l;
    if (d > nodes) break;
    Int ws[12], wd[12];
    options(a, k, ws);
    options(a, d, wd);
    bool same = ws[0] == wd[0] && ws[1] == wd[1] && ws[6] == wd[6] && ws[7] == wd[7];
    if (UU_KDXC12.on(uufw::FWON)) same = same && ws[5] == wd[5] && ws[11] == wd[11];
    const Int code = a.tcode ? a.tcode[l - 1] : 1;
    const Real value = a.tval ? a.tval[l - 1] : 0.0;
    if (code != 2 || value != 0.0 || !same) {
      a.separate[k - 1] = a.separate[d - 1] = -1;
      if (strt3x_two_liquids(a, d)) ++n2;
    } else {
      a.separate[k - 1] = a.separate[d - 1] = 0;
    }
  }
  KDXR_RD3X3.i(1) = n2;
}

// Step 4: the split's results in the history file, under the pass's own name and by its own
// diagnostic level: the start's above 7 (word 11), the outer loop's from 7 (word 12), which adds
// the compositions and the local factors above 7. A vector is printed over every node, or over
// the stages where only they have it.
void trace_split_3x(const Strt3xArgs& a, bool start) {
  const Int level = ZMTH_KDXRC3.i(start ? 11 : 12);
  if (start ? level <= 7 : level < 7) return;
  const Name8 name = name8(start ? "STRT3X" : "UPDT3X");
  Int nodes = a.nstg + a.ndec, stages = a.nstg, nc = a.nc;
  const auto vec = [&](const Real* v, Int code, bool stages_only = false) {
    if (v) DU_VPRINT(name.w, v, stages_only ? &stages : &nodes, &code);
  };
  const auto comp = [&](const char* label, const Real* m, bool stages_only = false) {
    if (m) DU_CPRINT(name.w, label, m, &nc, stages_only ? &stages : &nodes, a.complist);
  };
  const Kll3xModel& m = a.model;
  if (!start) {
    vec(a.t, 1), vec(a.b1, 34), vec(m.kb, 19), vec(m.a, 15), vec(m.b, 16), vec(m.w1, 57), vec(m.w2, 58);
    vec(m.a1, 30), vec(m.a2, 31), vec(m.av, 13, true);
    if (level > 7) {
      comp("X", a.x), comp("Y", a.y), comp("X1", a.x1), comp("X2", a.x2);
      comp("ALPHA1", a.alpha1), comp("ALPHA2", a.alpha2);
    }
    return;
  }
  vec(a.t, 1);
  comp("X", a.x), comp("Y", a.y, true), comp("X1", a.x1), comp("X2", a.x2);
  vec(a.b1, 34), vec(m.kb, 19), vec(m.a, 15, true), vec(m.b, 16, true);
  comp("ALPHA1", a.alpha1), comp("ALPHA2", a.alpha2);
  vec(m.w1, 57), vec(m.w2, 58), vec(m.a1, 30), vec(m.b1, 32), vec(m.a2, 31), vec(m.b2, 33);
  vec(m.av, 13, true), vec(m.bv, 14, true);
}

}  // namespace

void split_liquids_3x(const Strt3xArgs& a, bool start) {
  *a.status = 0;
  const Int nodes = a.nstg + a.ndec, nc = a.nc;
  for (Int k = 1; k <= nodes; ++k) {
    Node n{k, a.x + (k - 1) * nc, a.x1 + (k - 1) * nc, a.x2 + (k - 1) * nc, a.y + (k - 1) * nc};
    if (start) {
      a.tw[k - 1] = a.t[k - 1];
      Int m = nc;
      ZMTH_NORM1(&m, n.x);
      if (k <= a.nstg) ZMTH_NORM1(&m, n.y);
    }
    Int words[12];
    options(a, k, words);
    if (a.llflag && on(a.llflag[k - 1])) {
      if (!split(a, n, words, start, a.b1[k - 1], a.b2[k - 1])) {
        *a.status = -1;
        trace_split_3x(a, start);
        return;
      }
    } else {
      no_split(a, n);
    }
    factors(a, n, words);
  }
  count(a, nodes);
  trace_split_3x(a, start);
}

void STRT3X(const Strt3xArgs& a) { split_liquids_3x(a, true); }

}  // namespace kdx
