// refit_stage_misses: what the end-of-run check will find of the relations the simple models
// carry, worked out from the driver's own column right after the outside loop's refit.
//
// The refit makes the models reproduce the rigorous K-values and enthalpies at the column the
// inside loop left, whose balances hold under the models of before the refit. So each stage's
// rigorous energy imbalance is what its streams' enthalpies moved by in the refit, and its
// rigorous equilibrium relations are the new models' at its temperature. The end-of-run check
// holds each stage to these limits; the outside loop's own test is a mean over every stage and
// cannot see one stage's miss.
//   In: the column (profiles, flows, draws, component weights), the enthalpy lines before and
//   after the refit, the base-K model and volatilities after it, the outside-loop tolerance.
//   Out: the worst relation beyond its limit (none: every stage meets the check), with its stage.
//   Status: none. Kept state: none.
// Subcooled-reflux, free-water and pumparound terms are left out: their misses, if any, remain
// the end-of-run check's to find.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/props/ppmon.h"
#include "engine/uu/uu.h"
#include "src/insideout/outerloop.h"
#include "src/report/audit.h"
#include "src/report/maxerr.h"

namespace kdx::insideout {

namespace {


// ln Kb of the simple base-K model at T: the hyperbola up to 2 T*, its tangent beyond.
Real refit_ln_base_k(Real a, Real b, Real tstar, Real t) {
  return t <= 2.0 * tstar ? a + b * (1.0 / t - 1.0 / tstar) : a - b * t / (4.0 * tstar * tstar);
}

Real refit_weighted(RVec u, RMat z, Int j) {
  Real s = 0;
  for (Int i = 1; i <= z.rows(); ++i) s += u(i) * z(i, j);
  return s;
}

// A stage's enthalpy line (per kg) at temperature t.
Real refit_line_at(const std::vector<Real>& c, const std::vector<Real>& d, const std::vector<Real>& tstar, Int j, Real t) {
  const size_t k = static_cast<size_t>(j - 1);
  return c[k] + d[k] * (t - tstar[k]);
}

void refit_keep_worst(StageMiss& w, report::Relation r, Real error, Real limit, Int stage, Int comp) {
  const Real ratio = std::isfinite(error) ? error / limit : 1e300;
  const Real worst = w.relation == report::Relation::None ? 1.0 : w.error / w.limit;
  if (!(error <= limit) && ratio >= worst) w.relation = r, w.error = error, w.limit = limit, w.stage = stage, w.component = comp;
}

}  // namespace

EnthalpyLines enthalpy_lines(RVec cl, RVec dl, RVec cv, RVec dv, RVec tstar) {
  auto copy = [](RVec v) { return std::vector<Real>(v.data(), v.data() + v.size()); };
  return {copy(cl), copy(dl), copy(cv), copy(dv), copy(tstar)};
}

StageMiss refit_stage_misses(const RefitColumn& c, const EnthalpyLines& before, const EnthalpyLines& after, Real tol) {
  StageMiss w;
  const Int n = c.t.size(), nc = c.x.rows();
  const Real balance_limit = std::max(report::kBalanceMultiple * tol, report::kAuditFloor);
  const Real relation_limit = std::max(report::kAuditMultiple * tol, report::kAuditFloor);
  std::vector<Real> dhl(static_cast<size_t>(n) + 1, 0.0), dhv(static_cast<size_t>(n) + 1, 0.0);
  for (Int j = 1; j <= n; ++j) {
    const Real tvap = c.tv.size() >= j ? c.tv(j) : c.t(j);
    dhl[j] = (refit_line_at(after.cl, after.dl, after.tstar, j, c.t(j)) - refit_line_at(before.cl, before.dl, before.tstar, j, c.t(j))) *
             refit_weighted(c.u, c.x, j);
    dhv[j] = (refit_line_at(after.cv, after.dv, after.tstar, j, tvap) - refit_line_at(before.cv, before.dv, before.tstar, j, tvap)) *
             refit_weighted(c.u, c.y, j);
  }
  for (Int j = 1; j <= n; ++j) {
    const Real lout = c.l(j) + c.wl(j), vout = c.v(j) + c.wv(j), out = lout + vout;
    if (!(out > c.floor)) continue;
    Real r = lout * dhl[j] + vout * dhv[j];
    if (j > 1) r -= c.l(j - 1) * dhl[j - 1];
    if (j < n) r -= c.v(j + 1) * dhv[j + 1];
    refit_keep_worst(w, report::Relation::Energy, std::fabs(r) * report::kEnergyScale / out, balance_limit, j, 0);
    if (!c.equilibrium || !(lout > c.floor && vout > c.floor)) continue;
    const Real kb = std::exp(std::min(refit_ln_base_k(c.a(j), c.b(j), after.tstar[static_cast<size_t>(j - 1)], c.t(j)), 82.893));
    Real dew = 1, bubble = 1;
    bool dew_ok = true;
    for (Int i = 1; i <= nc; ++i) {
      const Real k = c.alpha(i, j) * kb, x = c.x(i, j), y = c.y(i, j);
      if (!(k > c.floor)) {
        dew_ok = false;
        continue;
      }
      dew -= y / k;
      bubble -= k * x;
      if (x >= c.present && y >= c.present)
        refit_keep_worst(w, report::Relation::Equilibrium, std::fabs(std::log(y / (k * x))), relation_limit, j, i);
    }
    if (dew_ok) refit_keep_worst(w, report::Relation::Dew, std::fabs(dew), relation_limit, j, 0);
    refit_keep_worst(w, report::Relation::Bubble, std::fabs(bubble), relation_limit, j, 0);
  }
  return w;
}

StageMiss rigorous_equilibrium_misses(const RefitColumn& c, RVec p, IVec ids, const Int* opt, Real tol) {
  StageMiss w;
  if (!c.equilibrium) return w;
  const Int n = c.t.size(), nc = c.x.rows(), level = std::max<Int>(UU_KDXRC1.i(uurc1::PLEVEL), 0), code = 1;
  const Real limit = std::max(report::kAuditMultiple * tol, report::kAuditFloor);
  std::vector<Real> k(static_cast<size_t>(nc)), dk(static_cast<size_t>(nc));
  for (Int j = 1; j <= n; ++j) {
    if (!(c.l(j) + c.wl(j) > c.floor && c.v(j) + c.wv(j) > c.floor)) continue;
    Int st = 0;
    PPMON_KVL(&c.t(j), &p(j), &c.x(1, j), &c.y(1, j), &nc, ids.data(), opt + 6 * (j - 1), &level, &code, k.data(),
              dk.data(), &st);
    if (st != 0) continue;
    for (Int i = 1; i <= nc; ++i) {
      const Real kk = k[static_cast<size_t>(i - 1)], x = c.x(i, j), y = c.y(i, j);
      if (x >= c.present && y >= c.present && kk > c.floor)
        refit_keep_worst(w, report::Relation::Equilibrium, std::fabs(std::log(y / (kk * x))), limit, j, i);
    }
  }
  return w;
}

std::string stage_miss_line(const StageMiss& m, const char* what) {
  return fmt::X(6) + "STAGE" + fmt::I(m.stage, 4) + " " + report::relation_name(m.relation) + " ERROR" +
         fmt::E(m.error, 12, 5) + " ABOVE" + fmt::E(m.limit, 12, 5) + what;
}

bool outside_error_stalls(const std::vector<Real>& errors, bool rises) {
  const size_t n = errors.size();
  if (n < 6) return false;
  const size_t first = n > 10 ? n - 11 : 0;
  if (errors[n - 1] > 0.75 * errors[first]) return true;
  // A loop that cycles comes back above the lowest error it had before its last ten, however
  // few of them rose.
  const bool back = first > 0 && !(errors[n - 1] < *std::min_element(errors.begin(), errors.begin() + long(first)));
  if (!rises) return back;
  int up = 0;
  for (size_t k = first + 1; k < n; ++k) up += errors[k] > errors[k - 1] ? 1 : 0;
  if (up <= 2) return back;
  // An error that rises between its falls still goes down when each swing ends lower: its last
  // five iterations lie below the five before them, top and bottom, and reach below every earlier
  // error (a saw tooth falling, a live-steam stripper's 5.4 to 1.6 in ten). One that wanders or
  // cycles comes back to where it was.
  if (n < 10) return true;
  const auto at = [&](size_t k) { return errors.begin() + long(k); };
  const Real last_top = *std::max_element(at(n - 5), errors.end()), last_low = *std::min_element(at(n - 5), errors.end());
  const Real before_top = *std::max_element(at(n - 10), at(n - 5));
  const Real earlier_low = *std::min_element(errors.begin(), at(n - 5));
  return !(last_top < before_top && last_low < earlier_low);
}

std::vector<std::string> sumrates_limit_advice(const std::vector<Real>& errors, const std::vector<bool>& inside_failed,
                                               bool free_water, bool heavily_damped) {
  // An inside loop that fails in every one of the last ten outside iterations leaves the outside
  // error nothing to settle on, at any MAXOL: on long splitters of many components its component
  // balance holds a middle boiler inside the column, and the flows it gives the energy balances
  // are hundreds of times the column's. STANDARD's inside loop fixes the flows by the energy
  // balances first and converges them.
  const size_t n = inside_failed.size();
  if (n >= 10 && std::all_of(inside_failed.end() - 10, inside_failed.end(), [](bool f) { return f; }))
    return {"      THE INSIDE LOOP FAILS IN EVERY OUTSIDE ITERATION: TRY ALGORITHM =", "      \"STANDARD\"."};
  if (outside_error_stalls(errors, false))
    return {"      THE OUTSIDE LOOP'S ERROR DOES NOT FALL: TRY ALGORITHM = \"NEWTON\"",
            free_water ? "      OR \"STANDARD\"." : "      OR \"NONIDEAL\"."};
  if (errors.size() < 6) return {"      GIVE A LARGER MAXOL."};
  // Under the heaviest damping an error that takes off less than three quarters in five
  // iterations creeps (acetone-methanol pinched against its azeotrope: 0.97 an iteration, still
  // -100 at MAXOL 100), where a lighter level's Broyden steps converge it in some fifteen.
  if (heavily_damped && errors.back() > 0.25 * errors[errors.size() - 6])
    return {"      THE OUTSIDE LOOP'S ERROR FALLS SLOWLY: TRY DAMPING = \"MILD\" OR \"NONE\",",
            "      OR A LARGER MAXOL."};
  return {"      THE OUTSIDE LOOP'S ERROR STILL FALLS: GIVE A LARGER MAXOL."};
}

std::vector<std::string> trace_miss_lines(const StageMiss& m) {
  return {"      THE OUTSIDE LOOP'S TOLERANCE IS MET, BUT THE EQUILIBRIUM OF COMPONENT" + fmt::I(m.component, 4),
          "      (A TRACE) AT STAGE" + fmt::I(m.stage, 4) + " IS STILL OFF BY" + fmt::E(m.error, 10, 3) +
              ": GIVE A LARGER MAXOL."};
}

}  // namespace kdx::insideout
