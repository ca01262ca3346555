// DESIGN: one call of the middle loop, which moves the active manipulated variables until the
// active design-specification functions vanish. Per call it evaluates the column just solved as a
// perturbation (one Jacobian column by forward differences), as a base point, or as a step; then
// it perturbs the next variable, takes a bounded Gauss-Newton step (ZMTH_QUADPR), retreats to a
// fifth of a failed move or of a step that raised the targets' error (in either Jacobian mode),
// or (secant mode) updates the Jacobian by Broyden's formula. Every move
// also predicts the inside-loop variables and the saved base stripping factor.
// In:  the 32 contract arguments; KDXR_RDREA1 2, KDXR_RDREA8 2, KDXR_KDXRC6 5, UU_KDXRC1 8, 9,
//      14, UU_KDXRC2 7, 11, 15, 16, 39, UU_KDXRC7 1, 21, 22, ZMTH_KDXRC3 19, DMS_RGLOB 1, 2.
// Out: XVAL, DXP, DX, DXPMAX and the loop's arrays; MLSTAT (1 going on, 0 converged, -1 stopped);
//      KDXR_KDXRC9; KDXR_KDXRC6 word 5; the trace in the history file.
// Status: none (MLSTAT). A secant update after a move of zero length is skipped; the step factor
// FAC never shrinks below kFacFloor; a retreat before any base point moves nothing (X0 is marked
// missing on initialisation until one is accepted).
// Kept state: KDXR_KDXRC9 and the caller's arrays.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/column.h"
#include "engine/numerics/numerics.h"
#include "engine/numerics/records.h"
#include "engine/uu/uu.h"
#include "src/designspec/designspec.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "engine/dms/words.h"

namespace kdx {

namespace {

// Words of KDXR_KDXRC9.
namespace K9 {
constexpr int STEPM = 1, DXNRM2 = 2, DXPLST = 3, THRSH1 = 4, THRSH2 = 5, SB0 = 6, FAC = 7, RMSBST = 8, KPERT = 11,
              NSTEPS = 12, REPCHK = 13, SECANT = 14, STEPFL = 15, NCONT = 16, NFAIL = 17, NFREE = 18, NEXTRA = 19,
              JACOK = 20;
}
constexpr int SBSAVE = 5;  // KDXR_KDXRC6
constexpr Real kExpMax = 82.89306;
constexpr Real kFacFloor = 1e-3;

struct Loop {
  Int nvact, nsact, nxin;
  Real* xval;
  const Real *xlow, *xupp;
  Real* dxp;
  const Real *f, *dfp;
  Real* xin;
  Word* pertfl;
  Real *x0, *dx;
  const Real* dxmax;
  Real *dxpmax, *dxlow, *dxupp, *dsbdx, *gvec, *hmat, *dxindx, *dfdx, *f0, *xin0;
  bool newton, tracksb;
  Real tol, rmiss;
  Int level;
  bool failure = false;

  Record<20>& k9() const { return KDXR_KDXRC9; }
  Real& dfdx_(Int j, Int i) const { return dfdx[(i - 1) * nsact + j - 1]; }
  Real& dxindx_(Int r, Int i) const { return dxindx[(i - 1) * nxin + r - 1]; }
  Real& hmat_(Int i, Int k) const { return hmat[(k - 1) * nvact + i - 1]; }
  Real& sbsave() const { return KDXR_KDXRC6.r(SBSAVE); }
  // Whether a point has been accepted as base since the initialisation, which marks X0 missing.
  bool based() const { return dms::below_marker(x0[0], rmiss); }

  // ---- trace ---------------------------------------------------------------------------------
  void list(const std::string& label, const Real* a, Int n) const {
    std::string line = label;
    const std::string pad = " DESIGN" + fmt::X(static_cast<int>(label.size()) - 7);
    for (Int i = 0; i < n; ++i) {
      if (i > 0 && i % 9 == 0) {
        history(line);
        line = pad;
      }
      line += fmt::G(a[i], 13, 5);
    }
    history(line);
  }
  void rows(const Real* m, Int nr, Int ncol, const Real* last) const {
    for (Int r = 1; r <= nr; ++r) {
      std::string line = " DESIGN";
      Int k = 0;
      auto put = [&](Real v) {
        if (k > 0 && k % 9 == 0) {
          history(line);
          line = " DESIGN";
        }
        line += fmt::G(v, 13, 5);
        ++k;
      };
      for (Int c = 1; c <= ncol; ++c) put(m[(c - 1) * nr + r - 1]);
      put(last[r - 1]);
      history(line);
    }
  }

  // ---- moves -----------------------------------------------------------------------------------
  void predict_sb(Real t) const {
    const Real sb0 = k9().r(K9::SB0);
    if (!tracksb || sb0 <= 0.0) return;
    if (t < kExpMax && std::log(sb0) + t < kExpMax) sbsave() = sb0 * std::exp(t);
  }

  // Step 12: perturb variable k by h.
  void perturb(Int k, Real h) const {
    xval[k - 1] = x0[k - 1] + h;
    if (!newton)
      for (Int r = 1; r <= nxin; ++r) xin[r - 1] = xin0[r - 1] + h * dxindx_(r, k);
    if (tracksb && k9().r(K9::SB0) > 0.0) predict_sb(h * dsbdx[k - 1] / k9().r(K9::SB0));
  }

  // Step 11: apply the move X0 + DX.
  void apply(bool retry) const {
    auto& r9 = k9();
    Real nrm = 0.0, big = 0.0;
    for (Int i = 1; i <= nvact; ++i) {
      xval[i - 1] = x0[i - 1] + dx[i - 1];
      nrm += dx[i - 1] * dx[i - 1];
      big = std::max(big, std::abs(dx[i - 1] / dxp[i - 1]));
    }
    r9.r(K9::DXNRM2) = nrm;
    r9.set(K9::STEPFL, true);
    r9.r(K9::STEPM) = 0.5 * tol * big;
    if (level >= 6) {
      history("");
      if (!retry) {
        rows(dfdx, nsact, nvact, f0);
        history("");
        rows(hmat, nvact, nvact, gvec);
        history("");
        history("");
        list(" DESIGN DXP = ", dxp, nvact);
      }
      history("");
      list(" DESIGN DX = ", dx, nvact);
    }
    if (!newton)
      for (Int r = 1; r <= nxin; ++r) {
        Real s = xin0[r - 1];
        for (Int i = 1; i <= nvact; ++i) s += dxindx_(r, i) * dx[i - 1];
        xin[r - 1] = s;
      }
    if (tracksb && r9.r(K9::SB0) > 0.0) {
      Real t = 0.0;
      for (Int i = 0; i < nvact; ++i) t += dsbdx[i] * dx[i];
      predict_sb(t / r9.r(K9::SB0));
    }
    if (!newton) trace_inside();
  }

  // The inside-loop prediction of a move, at the deepest trace levels.
  void trace_inside() const {
    if (level < 7) return;
    const Name8 name = name8("DESIGN");
    Int n = nxin, c29 = 29, c24 = 24, c10 = 10, m = nvact;
    DU_VPRINT(name.w, xin0, &n, &c29);
    DU_VPRINT(name.w, xin, &n, &c24);
    if (level >= 8) DU_APRINT(name.w, dxindx, &n, &m, &c10);
  }

  // Step 10: the bounded least-squares step from the base point.
  void step() const {
    auto& r9 = k9();
    r9.i(K9::KPERT) = 0;
    r9.set(K9::JACOK, true);
    for (Int i = 1; i <= nvact; ++i) {
      Real g = 0.0;
      for (Int j = 1; j <= nsact; ++j) g -= dfdx_(j, i) * f0[j - 1];
      gvec[i - 1] = g;
      for (Int k = 1; k <= nvact; ++k) {
        Real h = 0.0;
        for (Int j = 1; j <= nsact; ++j) h += dfdx_(j, i) * dfdx_(j, k);
        hmat_(i, k) = h;
      }
      const Real b = std::min(100.0 * dxp[i - 1], dxmax[i - 1]);
      dxupp[i - 1] = std::min(xupp[i - 1] - x0[i - 1], b);
      dxlow[i - 1] = -std::min(x0[i - 1] - xlow[i - 1], b);
    }
    Int res = 0, nfree = r9.i(K9::NFREE), n = nvact;
    Real* w1 = nullptr;
    Real* w2 = nullptr;
    if (DMS_WORK.i(dmsw::IAREA) > 0 && UU_KDXRC1.i(uurc1::ISCRATCH) > 0)
      w1 = reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) + UU_KDXRC1.i(uurc1::ISCRATCH) - 2));
    if (DMS_WORK.i(dmsw::RAREA) > 0 && UU_KDXRC1.i(uurc1::SCRATCH) > 0)
      w2 = reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) + UU_KDXRC1.i(uurc1::SCRATCH) - 2));
    ZMTH_QUADPR(&n, hmat, &n, gvec, dxlow, dxupp, dx, &res, w1, &nfree, w2);
    r9.i(K9::NFREE) = nfree;
    r9.i(K9::NSTEPS) += 1;
    apply(false);
  }

  // The new perturbation of variable i from its Jacobian column (a) and sensitivities (b).
  Real dxp_from(Real a, Real b, bool floor_s1) const {
    const Real fac = k9().r(K9::FAC);
    const bool has1 = a > 1e-35, has2 = !newton && b > 1e-35;
    const Real s1 = has1 ? fac / a : rmiss, s2 = has2 ? 0.001 * fac / b : rmiss;
    if (!floor_s1) return std::min(s1, s2);
    if (has1 && has2) return std::max(std::min(s1, s2), 0.1 * s1);
    return has1 ? s1 : has2 ? s2 : rmiss;
  }
  Real column_scale(Int i) const {
    Real a = 0.0;
    for (Int j = 1; j <= nsact; ++j) a = std::max(a, std::abs(dfdx_(j, i)) / dfp[j - 1]);
    return a;
  }
  Real sensitivity_scale(Int i) const {
    Real b = 0.0;
    if (!newton)
      for (Int r = 1; r <= nxin; ++r) b = std::max(b, std::abs(dxindx_(r, i)));
    return b;
  }

  // Step 9's Broyden updates of the Jacobian, the sensitivities and the perturbations.
  void secant_update() const {
    auto& r9 = k9();
    const Real s = r9.r(K9::DXNRM2);
    if (!(s > 0.0)) return;
    for (Int j = 1; j <= nsact; ++j) {
      Real pred = 0.0;
      for (Int i = 1; i <= nvact; ++i) pred += dfdx_(j, i) * dx[i - 1];
      const Real resid = (f[j - 1] - f0[j - 1] - pred) / s;
      for (Int i = 1; i <= nvact; ++i) dfdx_(j, i) += dx[i - 1] * resid;
    }
    for (Int i = 0; i < nvact; ++i) set_flag(pertfl[i], false);
    if (!newton)
      for (Int r = 1; r <= nxin; ++r) {
        Real pred = 0.0;
        for (Int i = 1; i <= nvact; ++i) pred += dxindx_(r, i) * dx[i - 1];
        const Real resid = (xin[r - 1] - xin0[r - 1] - pred) / s;
        for (Int i = 1; i <= nvact; ++i) dxindx_(r, i) += dx[i - 1] * resid;
      }
    for (Int i = 1; i <= nvact; ++i) {
      const Real c = std::min(dxp_from(column_scale(i), 0.0, true), dxpmax[i - 1]);
      dxp[i - 1] = newton ? c : std::min(c, dxp_from(0.0, sensitivity_scale(i), false));
    }
    if (tracksb) {
      Real pred = 0.0;
      for (Int i = 0; i < nvact; ++i) pred += dsbdx[i] * dx[i];
      const Real resid = (sbsave() - r9.r(K9::SB0) - pred) / s;
      for (Int i = 0; i < nvact; ++i) dsbdx[i] += dx[i] * resid;
    }
  }

  // Steps 7 and 10: perturb the next flagged variable after k, or step.
  enum class End { Step, Perturbed };
  End next_variable(Int k) const {
    auto& r9 = k9();
    r9.set(K9::REPCHK, false);
    for (Int kk = k + 1; kk <= nvact; ++kk)
      if (on(pertfl[kk - 1])) {
        r9.i(K9::KPERT) = kk;
        perturb(kk, dxp[kk - 1]);
        return End::Perturbed;
      }
    step();
    return End::Step;
  }
};

void initialise(Loop& lp) {
  auto& r9 = KDXR_KDXRC9;
  r9.r(K9::FAC) = 1.0;
  r9.set(K9::STEPFL, false);
  r9.set(K9::JACOK, false);
  r9.i(K9::NCONT) = 0;
  r9.r(K9::STEPM) = 0.0;
  r9.set(K9::SECANT, lp.nvact == 1 || UU_KDXRC2.i(7) == 2);
  r9.i(K9::NFREE) = lp.nvact;
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  for (Int i = 1; i <= lp.nvact; ++i) {
    if (!lp.newton) {
      lp.dsbdx[i - 1] = 0.0;
      for (Int r = 1; r <= lp.nxin; ++r) lp.dxindx_(r, i) = 0.0;
    }
    set_flag(lp.pertfl[i - 1], true);
    lp.x0[i - 1] = lp.rmiss;
    const Real p = lp.dxp[i - 1];
    if (dms::marker_or_above(p, lp.rmiss) || p < floor || p < floor * lp.dxmax[i - 1]) lp.dxp[i - 1] = 0.1 * lp.dxmax[i - 1];
    lp.dxpmax[i - 1] = 0.5 * lp.dxmax[i - 1];
  }
  if (lp.level >= 6) {
    history("");
    lp.list(" DESIGN DXMAX = ", lp.dxmax, lp.nvact);
    history("");
    lp.list(" DESIGN DFP = ", lp.dfp, lp.nsact);
  }
}

void adapt_fac(const Loop& lp) {
  auto& r9 = KDXR_KDXRC9;
  const Int nc = r9.i(K9::NCONT);
  if (nc == 0) return;
  const Int m = std::max<Int>(5, UU_KDXRC2.i(11) - 5);
  const Real ratio = static_cast<Real>(m) / static_cast<Real>(nc);
  if (nc < m) r9.r(K9::FAC) = std::min(1.0, r9.r(K9::FAC) * ratio);
  else if (nc > m) r9.r(K9::FAC) = std::max(kFacFloor, r9.r(K9::FAC) * ratio);
  if (lp.level >= 6) {
    history("");
    lp.list(" DESIGN FAC = ", &r9.r(K9::FAC), 1);
  }
}

void thresholds(Real e) {
  auto& r9 = KDXR_KDXRC9;
  const Real tol = UU_KDXRC7.r(1);
  r9.r(K9::THRSH1) = 0.5 * std::max(tol, e);
  r9.r(K9::THRSH2) = 0.5 * std::max(tol, r9.r(K9::STEPM));
}

// Step 13a: whether the step just taken ends the cycle.
bool converging(Int cycle) {
  const auto& r9 = KDXR_KDXRC9;
  const Real e = r9.r(K9::STEPM), t1 = r9.r(K9::THRSH1), t2 = r9.r(K9::THRSH2);
  const Int steps = r9.i(K9::NSTEPS);
  const bool tiny = e < 0.01 * std::min(t1, t2), within = e <= t1 && e <= t2;
  if (cycle <= 1) return e > 10.0 * UU_KDXRC7.r(21) * UU_KDXRC7.r(1) ? false : (tiny || steps >= 2);
  if (cycle == 2) return e > t1 ? false : tiny ? true : steps < 2 ? false : within;
  return within;
}

// Step 8 (and a base point worse than the best): the move repeated a fifth as long. A solve
// that failed before any point was accepted as base has nothing to step back to: from the unset
// base the retreat moved the variables to zero (a varied feed to no flow). They stay where the
// failed solve had them, and so do the inside-loop variables.
void design_retreat(Loop& lp) {
  KDXR_KDXRC9.r(K9::RMSBST) = 1e10;
  lp.failure = true;
  if (!lp.based()) return;
  for (Int i = 0; i < lp.nvact; ++i) lp.dx[i] *= 0.2;
  lp.apply(true);
}

// Step 6: perturbation k was evaluated: its column of the sensitivities and its next size; the
// same perturbation again where its size was far off, else the next variable. True: a step was
// taken.
bool design_perturbation(Loop& lp, Int k, Int dsfail, Int mlcycle) {
  auto& r9 = KDXR_KDXRC9;
  Real* dxp = lp.dxp;
  if (dsfail != 0) {
    const Real h = 0.2 * dxp[k - 1];
    dxp[k - 1] = h;
    lp.failure = true;
    lp.perturb(k, h);
    return false;
  }
  const Real h = dxp[k - 1];
  r9.r(K9::DXPLST) = h;
  if (lp.level >= 6) {
    history("");
    history(" DESIGN DXP(" + fmt::I(k, 2) + ") = " + fmt::G(h, 13, 5));
    lp.list(" DESIGN F =  ", lp.f, lp.nsact);
  }
  for (Int j = 1; j <= lp.nsact; ++j) lp.dfdx_(j, k) = (lp.f[j - 1] - lp.f0[j - 1]) / h;
  if (!lp.newton)
    for (Int r = 1; r <= lp.nxin; ++r) lp.dxindx_(r, k) = (lp.xin[r - 1] - lp.xin0[r - 1]) / h;
  const Real u = lp.dxp_from(lp.column_scale(k), lp.sensitivity_scale(k), true);
  const Real c = std::min(u, lp.dxpmax[k - 1]);
  dxp[k - 1] = c;
  if (lp.tracksb) lp.dsbdx[k - 1] = (lp.sbsave() - r9.r(K9::SB0)) / h;
  bool again = false;
  if (r9.i(K9::NSTEPS) <= 0 && !r9.on(K9::REPCHK)) {
    r9.set(K9::REPCHK, true);
    again = mlcycle <= 1 && (h > 1.4 * u || h < 0.7 * u) && !(h == lp.dxpmax[k - 1] && c == lp.dxpmax[k - 1]);
  }
  if (again) {
    lp.perturb(k, c);
    return false;
  }
  lp.xval[k - 1] = lp.x0[k - 1];
  return lp.next_variable(k) == Loop::End::Step;
}

// Step 9: the point just solved becomes the base point, unless it is worse than the best one
// (then the move is repeated shorter: `retried`). Finite differences too: the Jacobian stays the
// base point's for the whole cycle, and on a curved target (a purity near the minimum reflux) its
// step leaps past the answer to a point as far off on the other side; kept, the next step leaps
// back, and every cycle ends where it began. True: a step was taken.
bool design_base_point(Loop& lp, Real dsrms, Int mlcycle, bool& retried) {
  auto& r9 = KDXR_KDXRC9;
  const Int steps = r9.i(K9::NSTEPS);
  bool rejected = false;
  if (steps == 0) {
    r9.r(K9::RMSBST) = dsrms;
  } else if (dsrms > r9.r(K9::RMSBST)) {
    rejected = true;
  } else {
    r9.r(K9::RMSBST) = dsrms;
    if (r9.on(K9::SECANT)) lp.secant_update();
  }
  if (rejected) {
    design_retreat(lp);
    retried = true;
    return false;
  }
  const Int nvact = lp.nvact, nsact = lp.nsact;
  for (Int i = 0; i < nvact; ++i) lp.x0[i] = lp.xval[i];
  for (Int j = 0; j < nsact; ++j) lp.f0[j] = lp.f[j];
  if (steps <= 0 && !r9.on(K9::SECANT) && mlcycle != 1)
    for (Int i = 0; i < nvact; ++i) set_flag(lp.pertfl[i], std::abs(lp.dx[i]) > UU_KDXRC7.r(22) * lp.dxp[i]);
  if (!lp.newton)
    for (Int r = 0; r < lp.nxin; ++r) lp.xin0[r] = lp.xin[r];
  if (lp.tracksb) r9.r(K9::SB0) = lp.sbsave();
  if (lp.level >= 5) {
    history("");
    lp.list(" DESIGN X0 = ", lp.x0, nvact);
    lp.list(" DESIGN F0 = ", lp.f0, nsact);
  }
  if (steps > 0 || (r9.on(K9::SECANT) && r9.on(K9::JACOK))) {
    lp.step();
    return true;
  }
  return lp.next_variable(0) == Loop::End::Step;
}

// Step 13: the loop's status: converged (13a, after the extra steps a free loop may take),
// out of steps (13b), or failed too often in a row (13c).
void design_status(const Loop& lp, bool stepped, bool retried, Int mlcycle, Real dsrms, Real dstol, Int& mlstat) {
  auto& r9 = KDXR_KDXRC9;
  bool done = false;
  if (stepped && converging(mlcycle)) {
    if (r9.i(K9::NFREE) == lp.nvact && dsrms > dstol && r9.i(K9::NEXTRA) < UU_KDXRC2.i(39)) {
      r9.i(K9::NEXTRA) += 1;
    } else {
      mlstat = 0;
      done = true;
    }
  }
  if (!done && !retried && r9.i(K9::NSTEPS) >= UU_KDXRC2.i(15)) mlstat = -1;
  if (lp.failure) {
    r9.i(K9::NFAIL) += 1;
    if (r9.i(K9::NFAIL) > 20) mlstat = -1;
  } else {
    r9.i(K9::NFAIL) = 0;
  }
}

}  // namespace

void DESIGN(const Int& dsfail, const Word& dsinit, const Int& mliter, Int& mlstat, const Int& mlcycle,
            const Real& olerr, const Real& dsrms, const Int& nxin, const Int& nvact, const Int& nsact, Real* xval,
            const Real* xlow, const Real* xupp, Real* dxp, const Real* f, const Real* dfp, Real* xin, Word* pertfl,
            Real* x0, Real* dx, const Real* dxmax, Real* dxpmax, Real* dxlow, Real* dxupp, Real* dsbdx, Real* gvec,
            Real* hmat, Real* dxindx, Real* dfdx, Real* f0, Real* xin0, const Real& dstol) {
  auto& r9 = KDXR_KDXRC9;
  const bool newton = KDXR_RDREA1.on(words::LNEWTN);
  Loop lp{nvact,
          nsact,
          nxin,
          xval,
          xlow,
          xupp,
          dxp,
          f,
          dfp,
          xin,
          pertfl,
          x0,
          dx,
          dxmax,
          dxpmax,
          dxlow,
          dxupp,
          dsbdx,
          gvec,
          hmat,
          dxindx,
          dfdx,
          f0,
          xin0,
          newton,
          !newton && UU_KDXRC2.i(uurc2::IABS) != 1,
          UU_KDXRC7.r(1),
          DMS_RGLOB.r(dmsw::RMISS),
          ZMTH_KDXRC3.i(19)};
  const Real e = UU_KDXRC1.i(uurc1::OUTER) > 1 ? olerr : 0.0;
  ++UU_KDXITS.i(uuits::DESIGN);
  // Step 1.
  if (mliter == 1) {
    r9.i(K9::NFAIL) = 0;
    r9.i(K9::NEXTRA) = 0;
    mlstat = 1;
  }
  // Steps 2 and 3.
  if (on(dsinit))
    initialise(lp);
  else
    adapt_fac(lp);
  // Step 4.
  if (mliter <= 1) {
    r9.i(K9::KPERT) = 0;
    r9.i(K9::NSTEPS) = 0;
    if (mlcycle > 1 && UU_KDXRC2.i(7) == 1 && olerr < 0.1 && dsrms < 0.05) r9.set(K9::SECANT, true);
    thresholds(e);
  } else if (KDXR_RDREA8.on(rdrea8::RIGOROUS) && mlcycle == 2) {
    thresholds(e);
  }
  // Steps 5 to 12; `stepped` says a step was taken (the convergence test follows), `retried`
  // that a move was repeated shorter (only the failure count follows).
  bool stepped = false, retried = false;
  const Int k = r9.i(K9::KPERT);
  if (k > 0) {
    stepped = design_perturbation(lp, k, dsfail, mlcycle);
  } else if (dsfail > 0) {
    design_retreat(lp);
    retried = true;
  } else {
    stepped = design_base_point(lp, dsrms, mlcycle, retried);
  }
  design_status(lp, stepped, retried, mlcycle, dsrms, dstol, mlstat);
  if (lp.level >= 5) history("");
}

}  // namespace kdx
