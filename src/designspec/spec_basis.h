// What the two- and three-phase design-specification evaluators share: the per-specification
// tables, the basis of a specification (mass, mole, standard liquid volume) with its component
// factors and phase averages, the fraction of listed over base components, feed flows, and the
// two error forms.
#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/types.h"
#include "engine/props/pputl.h"
#include "engine/dms/given.h"
#include "src/designspec/designspec.h"
#include "src/shared/heat_loss.h"
#include "src/shared/weights.h"

namespace kdx::designspec {

constexpr Real kTiny = 1e-30;

// A denominator that may vanish, kept at least kTiny in magnitude with its sign.
inline Real signed_floor(Real d) { return std::abs(d) < kTiny ? (d < 0 ? -kTiny : kTiny) : d; }

// A property specification of two points: the first alone (operator 0), or the two combined by
// operator 1 (+), 2 (-), 3 (*) or 4 (/); an unknown operator keeps the first.
inline Real combine_points(Int op, Real p1, Real p2) {
  switch (op) {
    case 1: return p1 + p2;
    case 2: return p1 - p2;
    case 3: return p1 * p2;
    case 4: return p1 / signed_floor(p2);
    default: return p1;
  }
}

// Basis codes of DSBASI: anything but mass and standard volume is mole.
enum Basis { Mass = 1, Mole = 2, Volume = 3 };

struct SpecBasis {
  Int nc, nspec;
  const Int* idx;     // simulation index of each column component
  const Int* dsbasi;  // basis code per specification
  Int im;             // integer missing marker

  // Entry (i, c) of a per-specification table (NSPEC rows, column-major).
  Int tab(const Int* t, Int i, Int c) const { return t[(c - 1) * nspec + i - 1]; }
  // Component count of a list word: -1 for a missing list (total flow).
  Int count(Int word) const { return dms::is_marker(word, im) ? -1 : std::max<Int>(word, 0); }
  Int basis(Int i) const {
    const Int b = dsbasi[i - 1];
    return b == Mass || b == Volume ? b : Int{Mole};
  }
  // Basis factor of column component c.
  Real g(Int b, Int c) const {
    if (b == Mass) return CMPMW(idx[c - 1]);
    if (b == Volume) return CMPVLS(idx[c - 1]);
    return 1.0;
  }
  // Average of a composition over the column's components in the basis (1 for mole).
  Real avg(Int b, const Real* z) const {
    Int k = nc;
    if (b == Mass) return PPUTL_AVEMW(&k, idx, z);
    if (b == Volume) return PPUTL_AVEVL(&k, idx, z);
    return 1.0;
  }
  // Fraction in basis b of the listed components of composition z over its base components
  // (the whole phase when no base is given).
  Real fraction(Int i, const Real* z, Int b, const Int* dscomp, const Int* dsbref) const {
    const Real a = b == Mole ? 1.0 : std::max(avg(b, z), kTiny);
    auto frac = [&](Int c) { return c >= 1 && c <= nc ? z[c - 1] * g(b, c) / a : 0.0; };
    Real num = 0.0;
    const Int cnt = count(tab(dscomp, i, 1));
    for (Int m = 1; m <= cnt; ++m) num += frac(tab(dscomp, i, 1 + m));
    const Int nb = count(tab(dsbref, i, 1));
    Real den = 0.0;
    if (nb > 0)
      for (Int m = 1; m <= nb; ++m) den += frac(tab(dsbref, i, 1 + 3 * m));
    else
      for (Int c = 1; c <= nc; ++c) den += frac(c);
    return num / signed_floor(den);
  }
  // Point p (1 or 2) of property specification i: how many product streams it sums (the first
  // point's listed in DSPROD, the second's in DSBREF; none for a stage point), the stage of a
  // stage point, and product stream k's stage and phase code.
  Int point_count(const Int* dsprod, const Int* dsbref, Int i, Int p) const {
    return p == 1 ? tab(dsprod, i, 1) : tab(dsbref, i, 1);
  }
  Int point_stage(const Int* dsstag, const Int* dsbref, Int i, Int p) const {
    return p == 1 ? dsstag[i - 1] : -tab(dsbref, i, 1);
  }
  Int point_product_stage(const Int* dsprod, const Int* dsbref, Int i, Int p, Int k) const {
    return p == 1 ? tab(dsprod, i, 2 * k + 1) : tab(dsbref, i, 1 + 3 * k);
  }
  Int point_product_code(const Int* dsprod, const Int* dsbref, Int i, Int p, Int k) const {
    return p == 1 ? tab(dsprod, i, 2 * k + 2) : tab(dsbref, i, 2 + 3 * k);
  }
  // Flow of the listed components of a table (or the total when cnt < 0) in feed f.
  Real feed_flow(Int b, const Real* feedf, const Real* zfeed, Int nctot, Int f, Int cnt, const Int* list, Int i,
                 Int stride, Int col0) const {
    const Real ff = feedf[f - 1];
    const Real* z = zfeed + (f - 1) * nctot;
    if (cnt < 0) return ff * avg(b, z);
    Real q = 0.0;
    for (Int m = 1; m <= cnt; ++m) {
      const Int c = tab(list, i, col0 + stride * m);
      if (c >= 1 && c <= nc) q += g(b, c) * ff * z[c - 1];
    }
    return q;
  }
};

// One evaluation of property set `set` (its two flags, the free-water option) at a point: its
// temperature, pressure, vapour fraction and first-liquid fraction, its flow and composition, the
// phase compositions the set may read (x2 null for a column of one liquid) and the point's option
// record. The real missing marker when the set gives no value. A material with crystals lists
// ncol words over `list` (the components, then the solids); 0 and null take the column's list.
Real property_set_value(const SpecBasis& sb, Int set, Int flag_a, Int flag_b, Int option, Real t, Real p, Real vf,
                        Real first, Real flow, const Real* comp, const Int* opt, const Real* x, const Real* x1,
                        const Real* x2, const Real* y, Int ncol = 0, const Int* list = nullptr);

// A liquid of flow `flow` and composition comp (nc words) with `share` of its stage's crystals
// (nsolid flows; a negative one counts 0), as one material: its whole flow, and in z its
// composition over the components, then the solids.
inline Real with_crystals(const Real* comp, Int nc, Real flow, const Real* solids, Int nsolid, Real share,
                          std::vector<Real>& z) {
  Real crystals = 0.0;
  for (Int k = 0; k < nsolid; ++k) crystals += share * std::max(solids[k], 0.0);
  const Real whole = flow + crystals;
  z.assign(comp, comp + nc);
  for (Real& q : z) q = whole > 0.0 ? q * flow / whole : 0.0;
  for (Int k = 0; k < nsolid; ++k) z.push_back(whole > 0.0 ? share * std::max(solids[k], 0.0) / whole : 0.0);
  return whole;
}

// The scaled error of a calculated value q against its target: sqrt(w) ln(q / target) in the
// log form (the linear form for a zero target), sqrt(w) (q - target) / scale otherwise.
inline void error_form(Real q, Real target, Real scale, Real weight, bool logform, Real& calc, Real& fval) {
  const Real rw = std::sqrt(weight);
  calc = q;
  if (logform && target != 0.0)
    fval = rw * std::log(std::max(q / target, kTiny));
  else
    fval = rw * (q - target) / scale;
}

// The errors of the evaluated specifications, and their root-mean-square over the active ones.
struct ErrorNorm {
  Int counted = 0;
  Real sum = 0.0;
  void add(Int i, Real q, bool logform, const Real* dsvalu, const Real* dsscal, const Real* dswght,
           const Int* dsactv, Real* dscalc, Real* dsfval) {
    error_form(q, dsvalu[i - 1], dsscal[i - 1], dswght[i - 1], logform, dscalc[i - 1], dsfval[i - 1]);
    if (dsactv[i - 1] != 1) return;
    ++counted;
    sum += dsfval[i - 1] * dsfval[i - 1];
  }
  Real rms() const { return counted > 0 ? std::sqrt(sum / static_cast<Real>(counted)) : 0.0; }
};

// A property specification's value: its first point alone, or its two points combined by its
// operator (column 15 of its DSPROP row).
template <class Eval>
Real property_value(const Eval& e, Int i) {
  const Real p1 = e.point(i, 1);
  const Int op = e.sb.tab(e.dsprop, i, 15);
  if (op == 0) return p1;
  return combine_points(op, p1, e.point(i, 2));
}

// Every specification's quantity by its family and its error into DSCALC and DSFVAL; answers
// DSRMS over the active ones. The evaluator of the column's phases gives each family's quantity,
// the specifications it passes over besides those of no family and the property specifications
// whose points draw solids (`passed_over`), whether a flow takes the log form, and the column
// flows; stage temperatures and the end duties are read alike for every column.
template <class Eval>
Real spec_function_values(const Eval& e, Int nspec, const Int* dstype, const Real* dsvalu, const Real* dsscal,
                          const Real* dswght, const Int* dsactv, Real* dscalc, Real* dsfval) {
  ErrorNorm norm;
  for (Int i = 1; i <= nspec; ++i) {
    const Int t = dstype[i - 1];
    const Family fam = family(t);
    if (fam == Family::None || e.passed_over(i, t, fam) || (fam == Family::Property && e.draws_solids(i))) continue;
    Real q = 0.0;
    bool logform = false;
    switch (fam) {
      case Family::Fraction: q = e.fraction(i), logform = true; break;
      case Family::Recovery: q = e.recovery(i), logform = true; break;
      case Family::Flow: q = e.flow(i), logform = e.flow_logform(i); break;
      case Family::Ratio: q = e.ratio(i); break;
      // T1 (type 17) is the top stage's temperature.
      case Family::Temperature: q = t == 17 ? e.tstg[0] : e.tstg[e.dsstag[i - 1] - 1]; break;
      case Family::Property: q = property_value(e, i); break;
      // The condenser's and the reboiler's duties, their stages' shares of the heat loss left out
      // as the results leave them out.
      default:
        q = t == 15   ? e.qstg[0] - stage_heat_loss(1)
            : t == 16 ? e.qstg[e.n - 1] - stage_heat_loss(e.n)
                      : e.column_flow(i, t);
        break;
    }
    norm.add(i, q, logform, dsvalu, dsscal, dswght, dsactv, dscalc, dsfval);
  }
  return norm.rms();
}

}  // namespace kdx::designspec
