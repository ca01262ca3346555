// VTRXNT: the property design specifications of the rate-based Newton system (PROP, PROP-DIFF,
// PROP-RATIO): one or two property values of column streams from the property-set facility,
// taken alone, as a difference or as a ratio by the target's kind, with the row's Jacobian values
// by forward differences over the unknowns of every stage that carries one of the streams.
//
// In:     spec k's property table row, stream and base lists, target and scale; the stage
//         profiles; TPSR_RD3X1, DMS_NCOMP, DU_RDREA4, KDXR_RDREA6, VTF_VTFFRM, VT_VTGPAR, KDXR_RDPVAR.
// Out:    G, Z, S1, S2, the per-stage side values, the target coefficient, a missing scale filled
//         in; in the derivative modes the values AJ(INZ + 1).. with INZ advanced.
// Status: none: a property the facility cannot evaluate comes back as the missing marker and
//         shows in the value.
// Kept:   none; every perturbed profile word is put back.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/sizing/records.h"
#include "engine/upp/upp.h"
#include "engine/uu/uu.h"
#include "src/ratebased/residuals/vtspec.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {
namespace {

// A stream of a side: a stage stream (kind 0, with its phase code) or a product (1 liquid at the
// liquid position, 2 vapour).
struct PropStream {
  Int kind = 0, j = 0, code = 0;
};

struct PropArgs {
  Int k;
  Int* iv;
  Real* x;
  Int* comps;
  Real *xs, *ys, *fl, *fv, *cl, *cv;
  Int* lsp;
  Real* lsf;
  Int* vsp;
  Real *vsf, *tl, *tv, *p;
  Int *lf1, *lf2, *vf1, *rbflag, *lpos, *kopset;
  Real* target;
  Int *stage, *strlist, *baslist, *proptab, *eqflag, *kphase;
  Real *side1, *side2, *stream;
};

class Property {
 public:
  explicit Property(PropArgs& a) : a_(a) {
    nc_ = TPSR_RD3X1.i(rd3x1::NC), ns_ = TPSR_RD3X1.i(rd3x1::NENTRY), nds_ = KDXR_KDXC32.i(kdxc32::NSPEC);
    nct_ = DMS_NCOMP.i(dmsw::NCOMP);
  }
  Int tab(const Int* t, Int c) const { return t[(c - 1) * nds_ + (a_.k - 1)]; }
  Int combination() const { return tab(a_.proptab, 15); }

  std::vector<PropStream> streams(int side) const {
    std::vector<PropStream> out;
    const Int* list = side == 1 ? a_.strlist : a_.baslist;
    const Int c1 = tab(list, 1), w = side == 1 ? 2 : 3;
    if (c1 < 1) {
      out.push_back({0, side == 1 ? a_.stage[a_.k - 1] : -c1, tab(a_.proptab, side == 1 ? 13 : 14)});
      return out;
    }
    for (Int m = 1; m <= c1; ++m) {
      const Int j = tab(list, w * m + 1), kind = tab(list, w * m + 2);
      if (kind == 1)
        out.push_back({2, j, 0});
      else if (kind == 0 || kind == 2)
        out.push_back({1, a_.lpos[j - 1], 0});
    }
    return out;
  }

  // The property of side `side` for one stream at the current profiles.
  Real value(int side, const PropStream& s) const {
    const Int j = s.j;
    Real flow = 0, vf = 0, t = a_.tl[j - 1];
    std::vector<Real> z(size_t(nc_), 0.0);
    const Real* x = a_.xs + (j - 1) * nc_;
    const Real* y = a_.ys + (j - 1) * nc_;
    if (s.kind == 1) {
      flow = on(a_.lf1[j - 1]) ? a_.lsf[a_.lsp[j - 1] - 1] * a_.fl[j - 1] : 0.0;
      std::copy(x, x + nc_, z.begin());
    } else if (s.kind == 2) {
      flow = on(a_.vf1[j - 1]) ? a_.vsf[a_.vsp[j - 1] - 1] * a_.fv[j - 1] : 0.0, vf = 1.0, t = a_.tv[j - 1];
      std::copy(y, y + nc_, z.begin());
    } else if (s.code == 1) {
      flow = a_.fv[j - 1], vf = 1.0, t = a_.tv[j - 1];
      std::copy(y, y + nc_, z.begin());
    } else if (s.code == 2) {
      flow = a_.fl[j - 1];
      std::copy(x, x + nc_, z.begin());
    } else {
      flow = a_.fl[j - 1] + a_.fv[j - 1];
      vf = flow > 0.0 ? a_.fv[j - 1] / flow : 0.0;
      // Only the mixed code names a composition; the others leave the mixture of both phases.
      for (Int i = 0; i < nc_; ++i) z[size_t(i)] = vf * y[i] + (1.0 - vf) * x[i];
    }
    // The stream vector: component slots, the flow, eight words of 1, two copies of the composition.
    Real* st = a_.stream;
    for (Int w = 1; w <= 3 * nct_ + 9; ++w) st[w - 1] = 0.0;
    for (Int i = 1; i <= nc_; ++i)
      if (a_.comps[i - 1] >= 1 && a_.comps[i - 1] <= nct_) st[a_.comps[i - 1] - 1] = flow * z[size_t(i - 1)];
    st[nct_] = flow;
    for (Int w = nct_ + 2; w <= nct_ + 9; ++w) st[w - 1] = 1.0;
    for (Int i = 1; i <= nc_; ++i) st[nct_ + 9 + i - 1] = st[2 * nct_ + 9 + i - 1] = z[size_t(i - 1)];
    const Int three = 3, one = 1, minus = -1, two = 2, imiss = DMS_GLOBAL.i(dmsw::IMISS);
    const Int set = tab(a_.proptab, side == 1 ? 1 : 2);
    const Int oa = tab(a_.proptab, side == 1 ? 3 : 5) == 1 ? -1 : 0,
              ob = tab(a_.proptab, side == 1 ? 4 : 6) == 1 ? -1 : 0;
    const Int further = tab(a_.proptab, side == 1 ? 9 : 10);
    const Int level = UU_KDXRC1.i(uurc1::LEVEL), plevel = UU_KDXRC1.i(uurc1::PLEVEL), ncol = nc_;
    const Real lf = 1.0 - vf, unit = 1.0, nil = 0.0, rmiss = DMS_RGLOB.r(dmsw::RMISS), pr = a_.p[j - 1];
    Int w8 = 0, w25 = 0, work2[2] = {0, 0};
    Real result = rmiss, w41 = 0, w42 = 0;
    Word last{};
    UPP_UPACKI(&three, &one, &set, &oa, &ob, &one, &one, &w8, &minus, &one, &t, &pr, &vf, &lf, &unit, &nil, st, work2,
               &one, &one, &one, a_.kopset + 6 * (j - 1), &two, &further, &w25, &imiss, &rmiss, &level, &plevel, &ncol,
               a_.comps, st + nct_ + 9, st + 2 * nct_ + 9, x, x, y, &nil, &unit, &one, &result, &w41, &w42, &last);
    return result;
  }

  // The side's value at a stage: its streams there.
  Real at_stage(int side, Int j, const std::vector<PropStream>& ss) const {
    Real v = 0.0;
    for (const PropStream& s : ss)
      if (s.j == j) v += value(side, s);
    return v;
  }

  Real evaluate_side(int side, Real* store) const {
    Real sum = 0.0;
    for (const PropStream& s : streams(side)) {
      // A list that names no stage (a count of 0 for the second side) carries no stream.
      if (s.j < 1 || s.j > ns_) continue;
      const Real v = value(side, s);
      store[s.j - 1] += v;
      sum += v;
    }
    return sum;
  }

  // The derivative block of one stage (Part of the derivative mode): entries in the order the
  // pattern lists them, each the combined derivative of the row, before the scaling.
  void stage_block(Int j, Real a, Real b, Real t, Int c, std::vector<Real>& blk, Real rel) {
    const bool lf1 = on(a_.lf1[j - 1]), vf1 = on(a_.vf1[j - 1]), rb = on(a_.rbflag[j - 1]);
    // A stage pressure is an unknown when the stage pressures are (word 5).
    const bool pvar = on(KDXR_RDPVAR.i(5));
    const Int nvl = KDXR_RDREA6.i(rdrea6::NCLIQ), nvv = KDXR_RDREA6.i(rdrea6::NCVAP);
    // Entry positions inside the block.
    Int n = 0;
    const Int lcomp = lf1 ? n : -1;
    if (lf1) n += nvl;
    const Int lflow = lf1 ? n++ : -1, lfrac = lf1 ? n++ : -1;
    const Int vcomp = vf1 ? n : -1;
    if (vf1) n += nvv;
    const Int vflow = vf1 ? n++ : -1, vfrac = vf1 ? n++ : -1;
    const Int tent = n++, tvent = rb ? n++ : -1, pent = pvar ? n++ : -1;
    blk.assign(size_t(n), 0.0);
    for (int side = 1; side <= (c != 0 ? 2 : 1); ++side) {
      const std::vector<PropStream> ss = streams(side);
      std::vector<PropStream> here;
      for (const PropStream& s : ss)
        if (s.j == j) here.push_back(s);
      if (here.empty()) continue;
      const Real base = (side == 1 ? a_.side1 : a_.side2)[j - 1];
      const Real w = side == 1 ? (c == 3 ? b : 1.0) : c == 1 ? 1.0 : c == 2 ? -1.0 : c == 3 ? a : c == 4 ? -t : 0.0;
      const auto diff = [&](Real& var, Real h, Int entry) {
        if (entry < 0) return;
        const Real keep = var;
        var += h;
        const Real v = at_stage(side, j, here);
        var = keep;
        blk[size_t(entry)] += w * (v - base) / h;
      };
      for (const PropStream& s : here) {
        const bool liq = s.kind == 1 || (s.kind == 0 && s.code != 1);
        const bool vap = s.kind == 2 || (s.kind == 0 && s.code != 2);
        // One phase's unknowns: its mole fractions, its flow and a product's draw fraction.
        const auto phase = [&](bool vapour, Int comp, Int flow, Int frac) {
          Int m = 0;
          for (Int i = 1; i <= nc_; ++i) {
            if (vapour ? a_.kphase[i - 1] < 0 : a_.kphase[i - 1] > 0) continue;
            Real& z = (vapour ? a_.ys : a_.xs)[(j - 1) * nc_ + i - 1];
            diff(z, std::max(std::fabs(z), 1e-4) * rel, comp + m++);
          }
          Real& F = (vapour ? a_.fv : a_.fl)[j - 1];
          diff(F, std::max(std::fabs(F), 1e-6) * rel, flow);
          if (s.kind == (vapour ? 2 : 1)) {
            Real& f = vapour ? a_.vsf[a_.vsp[j - 1] - 1] : a_.lsf[a_.lsp[j - 1] - 1];
            diff(f, std::max(std::fabs(f), 1e-6) * rel, frac);
          }
        };
        if (liq && lf1) phase(false, lcomp, lflow, lfrac);
        if (vap && vf1) phase(true, vcomp, vflow, vfrac);
        // A vapour stream of a rate-based stage has its own temperature; every other stream the
        // liquid's. The steps are relative to the value with a floor, like every other step.
        const bool own = (s.kind == 2 || (s.kind == 0 && s.code == 1)) && rb;
        Real& T = own ? a_.tv[j - 1] : a_.tl[j - 1];
        diff(T, std::max(T, 100.0) * rel, own ? tvent : tent);
        if (pvar) diff(a_.p[j - 1], std::max(a_.p[j - 1], 1.0e4) * rel, pent);
      }
    }
    // Unknowns in their scaled and transformed forms.
    const Real sf = DU_RDREA4.r(3), st = DU_RDREA4.r(5), sp = DU_RDREA4.r(15);
    const auto chain = [&](Int first, Int count, bool vap) {
      const Int form = vap ? VT_VTGPAR.i(vtgpar::YTRANS) : VT_VTGPAR.i(vtgpar::XTRANS);
      Int pos = a_.iv[j - 1] - 1;
      if (vap && on(a_.lf1[j - 1])) pos += VTF_VTFFRM.i(4);
      if (vap && on(a_.lf2[j - 1])) pos += VTF_VTFFRM.i(3);
      Int m = 0;
      for (Int i = 1; i <= nc_ && m < count; ++i) {
        if (vap ? a_.kphase[i - 1] < 0 : a_.kphase[i - 1] > 0) continue;
        ++pos;
        const Real z = (vap ? a_.ys : a_.xs)[(j - 1) * nc_ + i - 1];
        blk[size_t(first + m++)] *= form == 1 ? 2.0 * a_.x[pos - 1] : form == 2 ? z : 1.0;
      }
    };
    if (lf1) chain(lcomp, nvl, false), blk[size_t(lflow)] *= sf;
    if (vf1) chain(vcomp, nvv, true), blk[size_t(vflow)] *= sf;
    blk[size_t(tent)] /= st;
    if (tvent >= 0) blk[size_t(tvent)] /= st;
    if (pent >= 0) blk[size_t(pent)] *= sp;
  }

  // The stages that carry a stream of either side, in stage order.
  std::vector<Int> carrying(Int c) const {
    std::vector<Int> js;
    for (int side = 1; side <= (c != 0 ? 2 : 1); ++side)
      for (const PropStream& s : streams(side)) js.push_back(s.j);
    std::sort(js.begin(), js.end());
    js.erase(std::unique(js.begin(), js.end()), js.end());
    return js;
  }
  Int ns() const { return ns_; }

 private:
  PropArgs& a_;
  Int nc_ = 0, ns_ = 0, nds_ = 0, nct_ = 0;
};

}  // namespace

void VTRXNT(Int& k, Int* iv, Real* x, Real& g, Int& inz, Real* aj, Int* comps, Real* xs, Real* ys, Real* fl, Real* fv,
            Real* cl, Real* cv, Int* lsp, Real* lsf, Int* vsp, Real* vsf, Real* tl, Real* tv, Real* p, Int* lf1,
            Int* lf2, Int* vf1, Int* rbflag, Int* lpos, Int* kopset, Real* target, Int* stage, Int* strlist,
            Int* baslist, Int* proptab, Int* eqflag, Int* kphase, Real* side1, Real* side2, Real& s1, Real& s2,
            Real& sigma, Real& tcoef, Real* stream, Real& rel, Real& z, Int& mode) {
  PropArgs a{k,      iv,     x,     comps,   xs,      ys,      fl,     fv,     cl,    cv,     lsp,
             lsf,    vsp,    vsf,   tl,      tv,      p,       lf1,    lf2,    vf1,   rbflag, lpos,
             kopset, target, stage, strlist, baslist, proptab, eqflag, kphase, side1, side2,  stream};
  Property pr(a);
  const Int c = pr.combination();
  const Real t = target[k - 1], eps = DMS_RGLOB.r(dmsw::FLOOR), mr = DMS_RGLOB.r(dmsw::RMISS);
  if (mode != 1) {
    s1 = s2 = 0.0;
    for (Int j = 0; j < pr.ns(); ++j) side1[j] = side2[j] = 0.0;
    s1 = pr.evaluate_side(1, side1);
    if (c != 0) s2 = pr.evaluate_side(2, side2);
    if (dms::marker_or_above(sigma, mr)) sigma = std::max(1.0, std::fabs(t));
    const Real A = s1, B = s2;
    tcoef = -1.0;
    switch (c) {
      case 1: z = A + B, g = (A - t + B) / sigma; break;
      case 2: z = A - B, g = (A - t - B) / sigma; break;
      case 3: z = A * B, g = (A * B - t) / sigma; break;
      case 4: z = A / std::max(B, eps), g = (A - t * B) / sigma, tcoef = -B; break;
      default: z = A, g = (A - t) / sigma; break;
    }
    if (mode == 0) return;
  }
  std::vector<Real> blk;
  for (Int j : pr.carrying(c)) {
    if (j < 1 || j > pr.ns() || (!on(lf1[j - 1]) && !on(vf1[j - 1]))) continue;
    pr.stage_block(j, s1, s2, t, c, blk, rel);
    for (Real v : blk) aj[inz++] = v / sigma;
  }
  if (eqflag[k - 1] == 2) aj[inz++] = tcoef;
}

}  // namespace kdx
