// DSFUNC: function values of a two-phase column's design specifications. Each specification's
// quantity is computed from the stage profiles, product draws and feeds by its type code and
// compared with its target: the log form sqrt(w) ln(q / target) for fractions, recoveries and
// partial component flows, the linear form sqrt(w) (q - target) / scale for the rest.
// In:  the 43 contract arguments (profiles, feeds, the design-specification record; solids data used
//      only when NSOLID > 0); free-water words of UU_KDXC11/12/13. Property specifications are
//      evaluated by the engine's property sets (UPP_UPACKI); a liquid draw of a column with solids
//      is one material over the column components and the solids, the draw's share of the
//      stage's crystals with its liquid.
// Out: DSCALC, DSFVAL for every specification evaluated, DSRMS over the active ones.
// Status: none. Denominators that can vanish (a base or feed sum, a ratio's base flow, a reflux
// or boil-up ratio's product flow, a quotient of two property points) are floored at 1e-30 in
// magnitude, so an empty base gives a large finite value instead of inf or NaN.
// Kept state: none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/props/pputl.h"
#include "engine/upp/upp.h"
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

Real floored(Real d) { return designspec::signed_floor(d); }

struct Eval {
  designspec::SpecBasis sb;
  Int n, im;
  const Real *feedf, *zfeed, *l, *v, *x, *y, *u, *w, *tstg, *qstg;
  const Int *dsphas, *dsstag, *dscomp, *dsprod, *dsbref, *dsbphs;
  Int nsolid, nsub1;
  const Real *ssflow, *sflow, *drwfac;
  Int nctot;
  const Real* pstg;
  const Int *propopt, *dsprop;

  Int nc() const { return sb.nc; }
  Int tab(const Int* t, Int i, Int c) const { return sb.tab(t, i, c); }
  Real xs(Int c, Int s) const { return x[(s - 1) * nc() + c - 1]; }
  Real ys(Int c, Int s) const { return y[(s - 1) * nc() + c - 1]; }
  const Real* xcol(Int s) const { return x + (s - 1) * nc(); }
  const Real* ycol(Int s) const { return y + (s - 1) * nc(); }
  Int basis(Int i) const { return sb.basis(i); }
  Real g(Int b, Int c) const { return sb.g(b, c); }
  Real avg(Int b, const Real* z) const { return sb.avg(b, z); }
  Int count(Int word) const { return sb.count(word); }

  // Free-water draw of the condenser in the basis (0 unless the option is on).
  bool free_water() const { return UU_KDXC12.on(2); }
  Real free_water_flow(Int b) const {
    const Real fw = UU_KDXC11.r(uufw::FWP);
    if (b == Mole) return fw;
    Int one = 1, wat = UU_KDXC13.i(uufw::WATERID);
    const Real unit = 1.0;
    return fw * (b == Mass ? PPUTL_AVEMW(&one, &wat, &unit) : PPUTL_AVEVL(&one, &wat, &unit));
  }
  bool is_water(Int c) const { return c == UU_KDXC13.i(uufw::WATER); }

  // Flow of listed components (or the total when cnt < 0) in the phase leaving stage s.
  Real stage_flow(Int i, Int s, Int phase, Int cnt, const Int* list, Int stride, Int col0) const {
    const Int b = basis(i);
    const bool vap = phase == 1;
    const Real f = vap ? v[s - 1] : l[s - 1];
    if (cnt < 0) return f * avg(b, vap ? ycol(s) : xcol(s));
    Real q = 0.0;
    for (Int m = 1; m <= cnt; ++m) {
      const Int c = tab(list, i, col0 + stride * m);
      if (c < 1 || c > nc()) continue;
      q += g(b, c) * f * (vap ? ys(c, s) : xs(c, s));
    }
    return q;
  }

  // Flow of listed components (or the total) in the product drawn on stage s in phase code ph.
  Real product_flow(Int i, Int s, Int ph, Int cnt, const Int* list, Int stride, Int col0, bool solids) const {
    const Int b = basis(i);
    const bool vap = ph == 1;
    const Real f = vap ? w[s - 1] : u[s - 1];
    const bool fw = !vap && s == 1 && free_water();
    if (cnt < 0) {
      Real q = f * avg(b, vap ? ycol(s) : xcol(s));
      if (fw) q += free_water_flow(b);
      if (!vap && solids && nsolid > 0) q += draw_solids(b, s);
      return q;
    }
    Real q = 0.0;
    for (Int m = 1; m <= cnt; ++m) {
      const Int c = tab(list, i, col0 + stride * m);
      if (c < 1 || c > nc()) continue;
      q += g(b, c) * f * (vap ? ys(c, s) : xs(c, s));
      if (fw && is_water(c)) q += free_water_flow(b);
    }
    return q;
  }

  // Solids carried by the liquid draw of stage s.
  Real draw_solids(Int b, Int s) const {
    const Real share = drwfac[s - 1] - 1.0;
    if (b == Mole) return share * ssflow[(s - 1) * nsub1 + nsub1 - 1];
    const Real* col = sflow + (s - 1) * nsolid;
    return share * (b == Mass ? RDMWSM(nsolid, sb.idx + nc(), col) : RDVLSM(nsolid, sb.idx + nc(), col));
  }

  Real feed_flow(Int i, Int f, Int cnt, const Int* list, Int stride, Int col0) const {
    return sb.feed_flow(basis(i), feedf, zfeed, nctot, f, cnt, list, i, stride, col0);
  }

  // ---- families -----------------------------------------------------------------------------

  Real fraction(Int i) const {
    Int s = dsstag[i - 1], ph = dsphas[i - 1];
    if (dms::is_marker(s, im)) {
      s = tab(dsprod, i, 1);
      ph = tab(dsprod, i, 2);
    }
    return sb.fraction(i, ph == 1 ? ycol(s) : xcol(s), basis(i), dscomp, dsbref);
  }

  Real recovery(Int i) const {
    const Int cnt = count(tab(dscomp, i, 1));
    Real num = 0.0;
    for (Int k = 1; k <= std::max<Int>(tab(dsprod, i, 1), 0); ++k)
      num += product_flow(i, tab(dsprod, i, 2 * k + 1), tab(dsprod, i, 2 * k + 2), std::max<Int>(cnt, 0), dscomp, 1,
                          1, false);
    Real den = 0.0;
    for (Int j = 1; j <= std::max<Int>(tab(dsbref, i, 1), 0); ++j)
      den += feed_flow(i, tab(dsbref, i, 1 + 3 * j), std::max<Int>(cnt, 0), dscomp, 1, 1);
    return num / floored(den);
  }

  Real flow(Int i) const {
    const Int cnt = count(tab(dscomp, i, 1));
    const Int s = dsstag[i - 1];
    if (dms::not_marker(s, im)) return stage_flow(i, s, dsphas[i - 1], cnt, dscomp, 1, 1);
    Real q = 0.0;
    for (Int k = 1; k <= std::max<Int>(tab(dsprod, i, 1), 0); ++k)
      q += product_flow(i, tab(dsprod, i, 2 * k + 1), tab(dsprod, i, 2 * k + 2), cnt, dscomp, 1, 1, true);
    return q;
  }
  // A flow of some but not all components takes the log form.
  bool flow_logform(Int i) const {
    const Int cnt = count(tab(dscomp, i, 1));
    return cnt > 0 && cnt < nc();
  }

  Real ratio(Int i) const {
    const Int cnt = count(tab(dscomp, i, 1));
    const Real num = stage_flow(i, dsstag[i - 1], dsphas[i - 1], cnt, dscomp, 1, 1);
    const Int kind = tab(dsbref, i, 2), bc = count(tab(dsbref, i, 3));
    Real den = 0.0;
    if (kind == 2) {
      for (Int k = 1; k <= std::max<Int>(tab(dsbref, i, 1), 0); ++k)
        den += product_flow(i, tab(dsbref, i, 1 + 3 * k), tab(dsbref, i, 2 + 3 * k), bc, dsbref, 3, 3, false);
    } else if (kind == 3) {
      for (Int k = 1; k <= std::max<Int>(tab(dsbref, i, 1), 0); ++k)
        den += feed_flow(i, tab(dsbref, i, 1 + 3 * k), bc, dsbref, 3, 3);
    } else {
      den = stage_flow(i, tab(dsbref, i, 1), dsbphs[i - 1], bc, dsbref, 3, 3);
    }
    return num / floored(den);
  }

  // ---- property family -------------------------------------------------------------------------

  // One evaluation of a property set at stage s: flow, vapour fraction and composition of the
  // point, the stage's liquid and vapour as the phase compositions; a material that lists the
  // solids too (ncol words over IDX) carries crystals.
  Real evaluate(Int set, Int flag_a, Int flag_b, Int option, Int s, Real flow, Real vf, const Real* comp,
                Int ncol = 0) const {
    if (ncol > nc()) {
      std::vector<Real> xs(xcol(s), xcol(s) + nc()), ys(ycol(s), ycol(s) + nc());
      xs.resize(size_t(ncol), 0.0), ys.resize(size_t(ncol), 0.0);
      return designspec::property_set_value(sb, set, flag_a, flag_b, option, tstg[s - 1], pstg[s - 1], vf, 1.0,
                                            flow, comp, propopt ? propopt + 6 * (s - 1) : nullptr, xs.data(),
                                            xs.data(), nullptr, ys.data(), ncol, sb.idx);
    }
    return designspec::property_set_value(sb, set, flag_a, flag_b, option, tstg[s - 1], pstg[s - 1], vf, 1.0, flow,
                                          comp, propopt ? propopt + 6 * (s - 1) : nullptr, xcol(s), xcol(s),
                                          nullptr, ycol(s));
  }

  // The liquid drawn on stage s with the crystals that go with it: the draw's share of each
  // solid flow (negative ones count 0), one material over the column components and the solids.
  Real liquid_draw(Int set, Int flag_a, Int flag_b, Int option, Int s) const {
    const Real flow = u[s - 1];
    if (nsolid <= 0 || !sflow || !drwfac) return evaluate(set, flag_a, flag_b, option, s, flow, 0.0, xcol(s));
    std::vector<Real> z;
    const Real whole =
        designspec::with_crystals(xcol(s), nc(), flow, sflow + (s - 1) * nsolid, nsolid, drwfac[s - 1] - 1.0, z);
    return evaluate(set, flag_a, flag_b, option, s, whole, 0.0, z.data(), nc() + nsolid);
  }

  // Value of point p (1 or 2) of property specification i: a stage's phase, or the sum over
  // product streams.
  Real point(Int i, Int p) const {
    const Int set = tab(dsprop, i, p);
    const Int flag_a = tab(dsprop, i, 2 + p) == 1 ? -1 : 0, flag_b = tab(dsprop, i, 4 + p) == 1 ? -1 : 0;
    const Int ph = tab(dsprop, i, 12 + p);
    const Int option = UU_KDXC12.on(uufw::FWON) ? 12 : 2;
    const Int count = sb.point_count(dsprod, dsbref, i, p);
    if (count < 1) {
      const Int s = sb.point_stage(dsstag, dsbref, i, p);
      const Real wd = s == 1 ? 0.0 : w[s - 1], ud = s == n ? 0.0 : u[s - 1];
      if (ph == 1) return evaluate(set, flag_a, flag_b, option, s, v[s - 1] + wd, 1.0, ycol(s));
      if (ph == 2) return evaluate(set, flag_a, flag_b, option, s, l[s - 1] + ud, 0.0, xcol(s));
      // The whole stage: both phases leaving it, draws included.
      const Real fv = v[s - 1] + wd, fl = l[s - 1] + ud, f = fv + fl;
      std::vector<Real> z(static_cast<size_t>(nc()));
      for (Int c = 1; c <= nc(); ++c) z[static_cast<size_t>(c - 1)] = (ys(c, s) * fv + xs(c, s) * fl) / floored(f);
      return evaluate(set, flag_a, flag_b, option, s, f, fv / floored(f), z.data());
    }
    Real sum = 0.0;
    for (Int k = 1; k <= count; ++k) {
      const Int s = sb.point_product_stage(dsprod, dsbref, i, p, k);
      const Int code = sb.point_product_code(dsprod, dsbref, i, p, k);
      if (code == 1) sum += evaluate(set, flag_a, flag_b, option, s, w[s - 1], 1.0, ycol(s));
      else sum += liquid_draw(set, flag_a, flag_b, option, s);
    }
    return sum;
  }

  // Every property point is evaluated, a liquid draw's crystals and all.
  bool draws_solids(Int) const { return false; }

  // T1 has no value of its own here: whatever the caller left for it stands.
  bool passed_over(Int, Int t, designspec::Family) const { return t == 17; }

  // Column flows of the mole (9-14, 30-35), mass (36-41) and standard-volume (42-47) types.
  Real column_flow(Int, Int t) const {
    const Int b = t >= 42 ? Volume : t >= 36 ? Mass : Mole;
    const Int q = t >= 36 ? (t - 36) % 6 : t >= 30 ? t - 30 : t - 9;
    const Real ax1 = avg(b, xcol(1)), ay1 = avg(b, ycol(1));
    const Real axn = avg(b, xcol(n)), ayn = avg(b, ycol(n));
    switch (q) {
      case 0: return v[0] * ay1 + u[0] * ax1;
      case 1: return l[n - 1] * axn;
      case 2: return l[0] * ax1;
      case 3: return v[n - 1] * ayn;
      case 4: return l[0] * ax1 / floored(u[0] * ax1 + v[0] * ay1);
      default: return v[n - 1] * ayn / floored(l[n - 1] * axn);
    }
  }
};

}  // namespace

namespace designspec {

Real property_set_value(const SpecBasis& sb, Int set, Int flag_a, Int flag_b, Int option, Real t, Real p, Real vf,
                        Real first, Real flow, const Real* comp, const Int* opt, const Real* x, const Real* x1,
                        const Real* x2, const Real* y, Int ncol, const Int* list) {
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  std::vector<Real> stream(static_cast<size_t>(ncomp + 9), 1.0);
  std::fill(stream.begin(), stream.begin() + ncomp, 0.0);
  stream[static_cast<size_t>(ncomp)] = flow;
  const Int three = 3, one = 1, minus = -1, zero = 0, two = 2, level = UU_KDXRC1.i(uurc1::LEVEL),
            w6 = UU_KDXRC1.i(uurc1::PLEVEL);
  const Int im = sb.im;
  if (ncol < 1 || !list) ncol = sb.nc, list = sb.idx;
  const Real lf = 1.0 - vf, none = 0.0, unit = 1.0, rmiss = DMS_RGLOB.r(dmsw::RMISS);
  Int out8 = 0, out25 = 0;
  Real result = rmiss, out41 = 0, out42 = 0;
  UPP_UPACKI(&three, &one, &set, &flag_a, &flag_b, &one, &one, &out8, &minus, &one, &t, &p, &vf, &lf, &first, &none,
             stream.data(), &zero, &one, &one, &one, opt, &two, &option, &out25, &im, &rmiss, &level, &w6, &ncol,
             list, comp, x, x1, x2 ? x2 : &none, y, &none, &unit, &one, &result, &out41, &out42,
             KDXR_KDXCPP.data());
  return result;
}

Family family(Int t) {
  if (t == 1 || t == 18 || t == 19 || t == 26) return Family::Fraction;
  if (t == 2 || t == 20 || t == 21 || t == 27) return Family::Recovery;
  if (t == 3 || t == 22 || t == 23 || t == 28) return Family::Flow;
  if (t == 4 || t == 24 || t == 25 || t == 29) return Family::Ratio;
  if (t == 5 || t == 17) return Family::Temperature;
  if (t >= 6 && t <= 8) return Family::Property;
  if ((t >= 9 && t <= 16) || (t >= 30 && t <= 47)) return Family::Column;
  return Family::None;
}

}  // namespace designspec

void DSFUNC(const Int& nspec, const Int& nc, const Int&, const Int& n, const Int* idx, const Real* feedf,
            const Real* zfeed, const Real* l, const Real* v, const Real* x, const Real* y, const Real* u,
            const Real* w, const Real* tstg, const Real* pstg, const Int* propopt, const Int* dstype, const Real* dsvalu,
            const Real* dsscal, const Real* dswght, const Int* dsphas, const Int* dsbasi, const Int* dsstag,
            const Int* dscomp, const Int* dsprod, const Int* dsbref, const Int* dsprop, Real* dsfval, Real& dsrms,
            const Real* qstg, Real* dscalc, const Int* dsbphs, const Int& nsolid, const Int& nsub1,
            const Real* ssflow, const Real*, const Real* sflow, const Real* drwfac, const Int*, const Int*, Real*,
            Int*, const Int* dsactv) {
  // Step 1.
  dsrms = 0.0;
  const Int nctot = KDXR_RDNSLD.i(words::NCTOT) > 0 ? KDXR_RDNSLD.i(words::NCTOT) : nc;
  const Int im = DMS_GLOBAL.i(dmsw::IMISS);
  const Eval e{designspec::SpecBasis{nc, nspec, idx, dsbasi, im},
               n, im, feedf, zfeed, l, v, x, y, u, w, tstg, qstg, dsphas, dsstag, dscomp, dsprod, dsbref, dsbphs,
               nsolid, nsub1, ssflow, sflow, drwfac, nctot, pstg, propopt, dsprop};
  // Steps 4 to 7, one specification at a time.
  dsrms = designspec::spec_function_values(e, nspec, dstype, dsvalu, dsscal, dswght, dsactv, dscalc, dsfval);
}

}  // namespace kdx
