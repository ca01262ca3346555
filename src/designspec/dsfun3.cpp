// DSFUN3: function values of a three-phase column's design specifications. As DSFUNC, but the
// liquid is two liquid phases, each liquid flow exists as the stage's liquid, its draw and its
// internal flow (the liquid kind of a specification picks one), T1 is evaluated, every quotient
// is floored, and on the Newton path draws and internal flows are read at mapped positions.
// In:  the 65 contract arguments (profiles of both liquids, the design-specification record, the stage
//      map, the decanter-layout flag; solids data used only when NSOLID > 0); KDXR_RD3X2 words 1
//      and 2 (distillate vapour fraction, reflux), KDXR_RDR3X6 word 1, KDXR_RDREA1 word 2 and
//      UU_STEXTR word 2 (Newton path).
// Out: DSCALC, DSFVAL for every specification evaluated, DSRMS over the active ones.
// Status: none. Property specifications are evaluated by the engine's property sets
// (UPP_UPACKI); a liquid draw that carries solids is evaluated with its crystals. A stage phase
// code above 3 or a liquid mode outside 0..3 is read as the total liquid and the stage's own liquid.
// Kept state: none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/llex/records.h"
#include "engine/uu/uu.h"
#include "src/designspec/designspec.h"
#include "src/designspec/spec_basis.h"
#include "src/records/records.h"
#include "src/shared/weights.h"

namespace kdx {

namespace {

using designspec::kTiny;
using designspec::Mass;
using designspec::Mole;
using designspec::Volume;

Real fl(Real d) { return std::max(d, kTiny); }

// A liquid (or vapour) stream as flows per component and a total in the basis.
struct Stream {
  std::vector<Real> comp;  // component mole flows (column order)
  Real total = 0.0;        // total flow in the basis
};

struct Eval3 {
  designspec::SpecBasis sb;
  Int n, im;
  const Real *feedf, *zfeed, *lint, *lstg, *vint, *v, *u, *w, *x, *x1, *x2, *y, *tstg, *qstg, *l1int, *l2int, *u1,
      *u2, *beta1, *beta2;
  const Int* istmap;
  const Int *dsphas, *dsstag, *dscomp, *dsprod, *dsbref, *dsbphs;
  bool newton;
  Int dc, df;
  // Solids of the liquid draws.
  Int nsolid, nsub1;
  const Real *ssflow, *sflow, *share1, *share2;
  const Int *idx1, *idx2;
  const Word *drawsol, *withl1, *scaledw;
  Int nctot;
  const Real* pstg;
  const Int *propopt, *dsprop;

  Int nc() const { return sb.nc; }
  const Real* col(const Real* m, Int pos) const { return m + (pos - 1) * sb.nc; }
  // Draws and internal flows, and their phase compositions, of stage s. An item after the stages
  // (the thermosyphon reboiler's, whose outlet liquid the bottoms leave with in bottom
  // configurations 2 and 5) carries its own: the map covers the stages alone.
  Int sp(Int s) const { return newton && s <= n ? istmap[s - 1] : s; }
  Int ms(Int s) const { return s <= n ? istmap[s - 1] : s; }

  // Two liquids mixed: a X1 + b X2 at position pos, as component flows.
  Stream mix(Real a, Real b, Int pos, Int bas) const {
    Stream r;
    r.comp.resize(static_cast<size_t>(nc()));
    const Real *p1 = col(x1, pos), *p2 = col(x2, pos);
    for (Int c = 0; c < nc(); ++c) r.comp[static_cast<size_t>(c)] = a * p1[c] + b * p2[c];
    r.total = bas == Mole ? a + b : a * sb.avg(bas, p1) + b * sb.avg(bas, p2);
    return r;
  }
  Stream one(Real f, const Real* z, Int bas) const {
    Stream r;
    r.comp.resize(static_cast<size_t>(nc()));
    for (Int c = 0; c < nc(); ++c) r.comp[static_cast<size_t>(c)] = f * z[c];
    r.total = f * sb.avg(bas, z);
    return r;
  }
  // Sum over listed components (cnt >= 0) or the total (cnt < 0), in the basis.
  Real amount(const Stream& st, Int bas, Int cnt, const Int* list, Int i, Int stride, Int col0) const {
    if (cnt < 0) return st.total;
    Real q = 0.0;
    for (Int m = 1; m <= cnt; ++m) {
      const Int c = sb.tab(list, i, col0 + stride * m);
      if (c >= 1 && c <= nc()) q += sb.g(bas, c) * st.comp[static_cast<size_t>(c - 1)];
    }
    return q;
  }

  // Liquid phase p (1 total, 2 first, 3 second) of a phase code.
  static Int liquid_phase(Int phase) { return phase == 2 ? 2 : phase == 3 ? 3 : 1; }
  // Effective liquid mode (1 stage liquid, 2 draw, 3 internal flow) of a stage specification.
  static Int mode(Int m, bool flow) {
    if (m == 0) return flow ? 3 : 1;
    return m >= 1 && m <= 3 ? m : 1;
  }

  // Composition of the liquid of kind k = 3(p - 1) + m at stage s (p: 1 total, 2 first, 3
  // second liquid; m: 1 the stage's liquid, 2 its draw, 3 its internal flow).
  std::vector<Real> liquid_composition(Int k, Int s) const {
    const Int s2 = sp(s), m2 = ms(s);
    auto blend = [&](Real a, Real b, Int pos, Real over) {
      std::vector<Real> z(static_cast<size_t>(nc()));
      const Real *p1 = col(x1, pos), *p2 = col(x2, pos);
      for (Int c = 0; c < nc(); ++c) z[static_cast<size_t>(c)] = (a * p1[c] + b * p2[c]) / fl(over);
      return z;
    };
    auto copy = [&](const Real* z) { return std::vector<Real>(z, z + nc()); };
    switch (k) {
      case 1: return blend(beta1[s - 1], beta2[s - 1], s, 1.0);
      case 2: return blend(u1[s2 - 1], u2[s2 - 1], m2, u[s2 - 1]);
      case 3: return blend(l1int[s2 - 1], l2int[s2 - 1], m2, lint[s2 - 1]);
      case 4: return copy(col(x1, s));
      case 5: case 6: return copy(col(x1, m2));
      case 7: return copy(col(x2, s));
      default: return copy(col(x2, m2));
    }
  }

  // Flow of the liquid of kind k at stage s: F x per component, F times the average in the basis
  // (for a draw or an internal flow the flow-weighted mean of the two liquids' averages).
  Stream liquid_flow(Int k, Int s, Int bas) const {
    const Int s2 = sp(s), m2 = ms(s);
    auto two = [&](Real f, Real a, Real b) {
      Stream r = mix(a, b, m2, bas);
      r.total = bas == Mole ? f : f * r.total / fl(a + b);
      return r;
    };
    switch (k) {
      case 1: return one(lstg[s - 1], col(x, s), bas);
      case 2: return two(u[s2 - 1], u1[s2 - 1], u2[s2 - 1]);
      case 3: return two(lint[s2 - 1], l1int[s2 - 1], l2int[s2 - 1]);
      case 4: return one(beta1[s - 1] * lstg[s - 1], col(x1, s), bas);
      case 5: return one(u1[s2 - 1], col(x1, m2), bas);
      case 6: return one(l1int[s2 - 1], col(x1, m2), bas);
      case 7: return one(beta2[s - 1] * lstg[s - 1], col(x2, s), bas);
      case 8: return one(u2[s2 - 1], col(x2, m2), bas);
      default: return one(l2int[s2 - 1], col(x2, m2), bas);
    }
  }

  // A product drawn at stage s with phase code c (1 vapour, 2 first, 3 second, other total).
  Stream product(Int s, Int c, Int bas, bool solids) const {
    const Int s2 = sp(s), m2 = ms(s);
    Stream r;
    if (c == 1) return one(w[s - 1], col(y, s), bas);
    if (c == 2) r = one(u1[s2 - 1], col(x1, m2), bas);
    else if (c == 3) r = one(u2[s2 - 1], col(x2, m2), bas);
    else {
      r = mix(u1[s2 - 1], u2[s2 - 1], m2, bas);
      if (bas == Mole) r.total = u[s2 - 1];
    }
    if (solids && nsolid > 0 && on(drawsol[s2 - 1])) {
      const bool first = on(withl1[s2 - 1]);
      const bool carries = (c != 2 && c != 3) || (c == 2 && first) || (c == 3 && !first);
      if (carries) r.total += draw_share(s2, c == 2 || ((c != 3) && first)) * stage_solids(s2, bas);
    }
    return r;
  }
  // Share of the stage's solids that a liquid draw carries.
  Real draw_share(Int s2, bool first) const {
    if (!on(scaledw[s2 - 1])) return 1.0;
    const Int k = (first ? idx1 : idx2)[s2 - 1];
    return k >= 1 ? (first ? share1 : share2)[k - 1] : 1.0;
  }
  Real stage_solids(Int s2, Int bas) const {
    if (bas == Mole) return ssflow[(s2 - 1) * nsub1 + nsub1 - 1];
    const Real* c = sflow + (s2 - 1) * nsolid;
    return bas == Mass ? RDMWSM(nsolid, sb.idx + nc(), c) : RDVLSM(nsolid, sb.idx + nc(), c);
  }

  // ---- families ------------------------------------------------------------------------------

  // Column flows of the mole, mass and standard-volume types, on the basis the target is given in.
  Real column_flow(Int i, Int t) const { return column(t, sb.basis(i)); }

  Real column(Int t, Int bas) const {
    const Int q = t <= 14 ? t - 9 : t <= 35 ? t - 30 : t <= 41 ? t - 36 : t - 42;
    const Int nn = n;
    const Real rdv = KDXR_RD3X2.r(1), rr = KDXR_RD3X2.r(2);
    auto dist = [&] {
      if (bas == Mole) return w[0] + u[df - 1];
      const Real av = rdv > 0.0 ? sb.avg(bas, col(y, 1)) : 0.0;
      const Real al = rdv < 1.0 ? (u1[df - 1] * sb.avg(bas, col(x1, dc)) + u2[df - 1] * sb.avg(bas, col(x2, dc))) /
                                      fl(u[df - 1])
                                : 0.0;
      return av * w[0] + al * u[df - 1];
    };
    auto reflux_factor = [&](bool on_reflux_word_alone) {
      const bool split = std::abs(rr) > DMS_RGLOB.r(dmsw::FLOOR) || (!on_reflux_word_alone && lint[df - 1] > 0.0);
      if (!split) return sb.avg(bas, col(x, dc));
      return (l1int[df - 1] * sb.avg(bas, col(x1, dc)) + l2int[df - 1] * sb.avg(bas, col(x2, dc))) / fl(lint[df - 1]);
    };
    const bool mole = bas == Mole;
    switch (q) {
      case 0: return dist();
      case 1: return (mole ? 1.0 : sb.avg(bas, col(x, nn))) * u[nn - 1];
      case 2: return (mole ? 1.0 : reflux_factor(false)) * lint[df - 1];
      case 3: return (mole ? 1.0 : sb.avg(bas, col(y, nn))) * v[nn - 1];
      case 4: return lint[df - 1] * (mole ? 1.0 : reflux_factor(true)) / fl(dist());
      default:
        return (mole ? 1.0 : sb.avg(bas, col(y, nn))) * v[nn - 1] /
               fl((mole ? 1.0 : sb.avg(bas, col(x, nn))) * u[nn - 1]);
    }
  }

  Real fraction(Int i) const {
    Int s = dsstag[i - 1], phase = dsphas[i - 1], m = -sb.tab(dsprod, i, 1);
    if (dms::is_marker(s, im)) {
      s = sb.tab(dsprod, i, 1);
      phase = sb.tab(dsprod, i, 2);
      m = 2;
    }
    std::vector<Real> z;
    if (phase == 1) {
      z.assign(col(y, s), col(y, s) + nc());
    } else {
      z = liquid_composition(3 * (liquid_phase(phase) - 1) + mode(m, false), s);
    }
    return sb.fraction(i, z.data(), sb.basis(i), dscomp, dsbref);
  }

  Real recovery(Int i) const {
    const Int bas = sb.basis(i), cnt = std::max<Int>(sb.count(sb.tab(dscomp, i, 1)), 0);
    Real num = 0.0;
    for (Int k = 1; k <= std::max<Int>(sb.tab(dsprod, i, 1), 0); ++k) {
      const Stream st = product(sb.tab(dsprod, i, 2 * k + 1), sb.tab(dsprod, i, 2 * k + 2), bas, false);
      num += amount(st, bas, cnt, dscomp, i, 1, 1);
    }
    Real den = 0.0;
    for (Int j = 1; j <= std::max<Int>(sb.tab(dsbref, i, 1), 0); ++j)
      den += sb.feed_flow(bas, feedf, zfeed, nctot, sb.tab(dsbref, i, 1 + 3 * j), cnt, dscomp, i, 1, 1);
    return num / fl(den);
  }

  // Flow of the phase of a stage (flow family: internal liquid by default).
  Stream at_stage(Int s, Int phase, Int m, Int bas) const {
    if (phase == 1) return one(vint[s - 1], col(y, s), bas);
    return liquid_flow(3 * (liquid_phase(phase) - 1) + mode(m, true), s, bas);
  }

  Real flow(Int i) const {
    const Int bas = sb.basis(i), cnt = sb.count(sb.tab(dscomp, i, 1));
    const Int s = dsstag[i - 1];
    if (dms::not_marker(s, im)) return amount(at_stage(s, dsphas[i - 1], -sb.tab(dsprod, i, 1), bas), bas, cnt, dscomp, i, 1, 1);
    Real q = 0.0;
    for (Int k = 1; k <= std::max<Int>(sb.tab(dsprod, i, 1), 0); ++k) {
      const Stream st = product(sb.tab(dsprod, i, 2 * k + 1), sb.tab(dsprod, i, 2 * k + 2), bas, cnt < 0);
      q += amount(st, bas, cnt, dscomp, i, 1, 1);
    }
    return q;
  }

  // Flow of a phase leaving a stage for the ratio family (internal flows of both liquids).
  Stream ratio_stage(Int s, Int phase, Int bas) const {
    const Int s2 = sp(s), m2 = ms(s);
    if (phase == 1) return one(vint[s - 1], col(y, s), bas);
    if (phase == 2) return one(l1int[s2 - 1], col(x1, m2), bas);
    if (phase == 3) return one(l2int[s2 - 1], col(x2, m2), bas);
    return mix(l1int[s2 - 1], l2int[s2 - 1], m2, bas);
  }

  Real ratio(Int i) const {
    const Int bas = sb.basis(i), cnt = sb.count(sb.tab(dscomp, i, 1));
    const Real num = amount(ratio_stage(dsstag[i - 1], dsphas[i - 1], bas), bas, cnt, dscomp, i, 1, 1);
    const Int kind = sb.tab(dsbref, i, 2), bc = sb.count(sb.tab(dsbref, i, 3));
    Real den = 0.0;
    if (kind == 2) {
      for (Int k = 1; k <= std::max<Int>(sb.tab(dsbref, i, 1), 0); ++k) {
        const Stream st = product(sb.tab(dsbref, i, 1 + 3 * k), sb.tab(dsbref, i, 2 + 3 * k), bas, false);
        den += amount(st, bas, bc, dsbref, i, 3, 3);
      }
    } else if (kind == 3) {
      for (Int k = 1; k <= std::max<Int>(sb.tab(dsbref, i, 1), 0); ++k)
        den += sb.feed_flow(bas, feedf, zfeed, nctot, sb.tab(dsbref, i, 1 + 3 * k), bc, dsbref, i, 3, 3);
    } else {
      den = amount(ratio_stage(sb.tab(dsbref, i, 1), dsbphs[i - 1], bas), bas, bc, dsbref, i, 3, 3);
    }
    return num / fl(den);
  }

  // ---- property family -------------------------------------------------------------------------

  // One evaluation of a property set: the point's state at position s, with the stage's
  // compositions of both liquids and the vapour as the phase compositions; a material that lists
  // the solids too (ncol words over list) carries crystals.
  Real evaluate(Int i, Int p, Int s, Real t, Real flow, Real vf, Real first, const Real* comp, bool second,
                Int ncol = 0, const Int* list = nullptr) const {
    const Int set = sb.tab(dsprop, i, p);
    const Int flag_a = sb.tab(dsprop, i, 2 + p) == 1 ? -1 : 0, flag_b = sb.tab(dsprop, i, 4 + p) == 1 ? -1 : 0;
    const Int option = sb.tab(dsprop, i, 8 + p), opos = (second ? LLEX_RDNBOP.i(1) : 0) + s;
    return designspec::property_set_value(sb, set, flag_a, flag_b, option, t, pstg[s - 1], vf, first, flow, comp,
                                          propopt ? propopt + 6 * (opos - 1) : nullptr, col(x, s), col(x1, s),
                                          col(x2, s), col(y, s), ncol, list);
  }

  // A liquid draw of code c (0 both liquids, 2 the first, 3 the second) at stage s, flow `flow`
  // and composition comp: with the crystals it takes when its liquid holds the salt (all of them,
  // or the share its draw fraction gives), one material over the components and the solids.
  Real liquid_draw(Int i, Int p, Int s, Int c, Real flow, Real first, const Real* comp, bool second) const {
    const Int s2 = sp(s), m2 = ms(s);
    const bool with1 = nsolid > 0 && drawsol && on(drawsol[s2 - 1]) && on(withl1[s2 - 1]);
    const bool carries = nsolid > 0 && drawsol && on(drawsol[s2 - 1]) && (c == 0 || (c == 2) == with1);
    if (!carries || !sflow) return evaluate(i, p, s, tstg[m2 - 1], flow, 0.0, first, comp, second);
    std::vector<Real> z;
    const Real whole = designspec::with_crystals(comp, nc(), flow, sflow + (s2 - 1) * nsolid, nsolid,
                                                 draw_share(s2, with1), z);
    return evaluate(i, p, s, tstg[m2 - 1], whole, 0.0, first, z.data(), second, nc() + nsolid, sb.idx);
  }

  Real point(Int i, Int p) const {
    const Int count = sb.point_count(dsprod, dsbref, i, p);
    if (count < 1) {
      // A stage: its vapour and liquid together.
      const Int s = sb.point_stage(dsstag, dsbref, i, p);
      const Real f = v[s - 1] + lstg[s - 1];
      std::vector<Real> z(static_cast<size_t>(nc()));
      for (Int c = 0; c < nc(); ++c)
        z[static_cast<size_t>(c)] = (col(y, s)[c] * v[s - 1] + col(x, s)[c] * lstg[s - 1]) / fl(f);
      return evaluate(i, p, s, tstg[s - 1], f, v[s - 1] / fl(f), beta1[s - 1], z.data(), false);
    }
    Real sum = 0.0;
    for (Int k = 1; k <= count; ++k) {
      const Int s = sb.point_product_stage(dsprod, dsbref, i, p, k);
      const Int c = sb.point_product_code(dsprod, dsbref, i, p, k);
      const Int s2 = sp(s), m2 = ms(s);
      if (c == 1) {
        sum += evaluate(i, p, s, tstg[s - 1], w[s - 1], 1.0, 1.0, col(y, s), false);
      } else if (c == 2) {
        sum += liquid_draw(i, p, s, 2, u1[s2 - 1], 1.0, col(x1, m2), false);
      } else if (c == 3) {
        sum += liquid_draw(i, p, s, 3, u2[s2 - 1], 0.0, col(x2, m2), true);
      } else {
        const std::vector<Real> z = liquid_composition(2, s);
        sum += liquid_draw(i, p, s, 0, u[s2 - 1], beta1[m2 - 1], z.data(), false);
      }
    }
    return sum;
  }

  // Every property point is evaluated, crystals and all.
  bool draws_solids(Int) const { return false; }

  // A flow of some but not all components (an empty list is passed over) takes the log form.
  bool flow_logform(Int i) const {
    const Int cnt = sb.count(sb.tab(dscomp, i, 1));
    return cnt >= 0 && cnt < nc();
  }

  // A flow or ratio specification whose component list is given empty has no value.
  bool passed_over(Int i, Int, designspec::Family fam) const {
    if (fam == designspec::Family::Flow) return sb.tab(dscomp, i, 1) == 0;
    if (fam == designspec::Family::Ratio) return sb.tab(dscomp, i, 1) == 0 || sb.tab(dsbref, i, 3) == 0;
    return false;
  }
};

}  // namespace

void DSFUN3(const Int& nspec, const Int&, const Int& n, const Int& nc, const Int&, const Int* idx,
            const Int* propopt, const Real* feedf, const Real* zfeed, const Real* lint, const Real* lstg, const Real* vint,
            const Real* v, const Real* u, const Real* w, const Real* x, const Real* x1, const Real* x2, const Real* y,
            const Real* tstg, const Real* pstg, const Real* qstg, const Real* l1int, const Real* l2int, const Real* u1,
            const Real* u2, const Int* istmap, const Int* dstype, const Real* dsvalu, const Real* dsscal,
            const Real* dswght, const Int* dsphas, const Int* dsbasi, const Int* dsstag, const Int* dscomp,
            const Int* dsprod, const Int* dsbref, const Int* dsprop, Real* dsfval, Real& dsrms, Real*, Real* dscalc,
            const Int* dsbphs, const Real* beta1, const Real* beta2, const Word& declay, const Int& nsolid,
            const Int& nsub1, const Real*, const Real* ssflow, const Real* sflow, const Int* idx1,
            const Real* share1, const Int* idx2, const Real* share2, const Word*, const Word*, const Word* drawsol,
            const Word* withl1, const Word* scaled, const Int*, const Int*, Real*, Int*, const Int* dsactv) {
  dsrms = 0.0;
  const bool newton = on(KDXR_RDREA1.i(words::LNEWTN) | UU_STEXTR.i(stextr::EO));
  const Int dc = !on(declay) ? n + 1 : newton ? KDXR_RDR3X6.i(1) : 1;
  const Eval3 e{designspec::SpecBasis{nc, nspec, idx, dsbasi, DMS_GLOBAL.i(dmsw::IMISS)},
                n,
                DMS_GLOBAL.i(dmsw::IMISS),
                feedf,
                zfeed,
                lint,
                lstg,
                vint,
                v,
                u,
                w,
                x,
                x1,
                x2,
                y,
                tstg,
                qstg,
                l1int,
                l2int,
                u1,
                u2,
                beta1,
                beta2,
                istmap,
                dsphas,
                dsstag,
                dscomp,
                dsprod,
                dsbref,
                dsbphs,
                newton,
                dc,
                newton ? dc : 1,
                nsolid,
                nsub1,
                ssflow,
                sflow,
                share1,
                share2,
                idx1,
                idx2,
                drawsol,
                withl1,
                scaled,
                KDXR_RDNSLD.i(words::NCTOT) > 0 ? KDXR_RDNSLD.i(words::NCTOT) : nc,
                pstg,
                propopt,
                dsprop};
  dsrms = designspec::spec_function_values(e, nspec, dstype, dsvalu, dsscal, dswght, dsactv, dscalc, dsfval);
}

}  // namespace kdx
