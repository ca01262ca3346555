// VTCRH0: first-order update of a stage property from its reference state; VTCRH1, VTCRH2:
// expansion of a compressed liquid or vapour composition to the column's list; G_VTCRH0,
// G_VTCRH1, G_VTCRH2 their twins over the same templates.
//
// In:     the property, composition, temperature, pressure, reference state and derivative
//         vector (stride apart); the phase flags and the compressed composition.
// Out:    the updated property; the full composition (0 for a component absent from the phase).
// Status: none; a twin asked for more than 100 directions leaves NaN and counts the failure in
//         VT_CORERR word 27.
// Kept:   none.
#include <limits>

#include "core/dual.h"
#include "src/ratebased/correlations/correlations.h"
#include "src/ratebased/correlations/guard.h"

namespace kdx {
namespace {

using ad::Dual;

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// F + sum (x - x0) dF/dx + (T - T0) dF/dT (modes 1, 2) + (P - P0) dF/dP (mode 2).
template <class S, class X>
S crh0(const S& f, Int nc, X x, Int ntp, const S& t, const S& p, const Real* ref, const Real* dfdx, Int stride) {
  S out = f;
  for (Int i = 1; i <= nc; ++i) out += (x(i) - ref[i - 1]) * dfdx[(i - 1) * stride];
  if (ntp == 1 || ntp == 2) out += (t - ref[nc]) * dfdx[nc * stride];
  if (ntp == 2) out += (p - ref[nc + 1]) * dfdx[(nc + 1) * stride];
  return out;
}

// The liquid (below) takes the components whose flag is 0 or less, the vapour those whose flag is
// 0 or more; the others are absent from the phase.
bool in_phase(bool vapour, Int flag) { return vapour ? flag >= 0 : flag <= 0; }

void crh_plain(bool vapour, const Int* flag, Int nc, const Real* src, Real* dst) {
  Int next = 0;
  for (Int i = 0; i < nc; ++i) dst[i] = in_phase(vapour, flag[i]) ? src[next++] : 0.0;
}

void crh_twin(bool vapour, Int p, const Int* flag, Int nc, const Real* src, const Real* g_src, Int ld_src, Real* dst,
              Real* g_dst, Int ld_dst) {
  Int next = 0;
  for (Int i = 0; i < nc; ++i) {
    Real* col = g_dst + i * ld_dst;
    if (in_phase(vapour, flag[i])) {
      const Real* from = g_src + next * ld_src;
      for (Int k = 0; k < p; ++k) col[k] = from[k];
      dst[i] = src[next++];
    } else {
      for (Int k = 0; k < p; ++k) col[k] = 0.0;
      dst[i] = 0.0;
    }
  }
}

}  // namespace

void VTCRH0(Real& f, Int& nc, Real* x, Int& ntp, Real& t, Real& p, Real* ref, Real* dfdx, Int& stride) {
  f = crh0<Real>(f, nc, [x](Int i) { return x[i - 1]; }, ntp, t, p, ref, dfdx, stride);
}

void G_VTCRH0(Int& g_p_, Real& f, Real* g_f, Int&, Int& nc, Real* x, Real* g_x, Int& ldg_x, Int& ntp, Real& t,
              Real* g_t, Int&, Real& p, Real* g_p, Int&, Real* ref, Real* dfdx, Int& stride) {
  if (!corr::directions_ok(g_p_, "G_VTCRH0")) {
    f = kNaN;
    return;
  }
  ad::DualScope scope(g_p_);
  // The pressure's gradient is read only when the update has a pressure term.
  const Dual dp = ntp == 2 ? ad::seed(p, g_p) : Dual(p);
  const Dual dt = (ntp == 1 || ntp == 2) ? ad::seed(t, g_t) : Dual(t);
  const auto xi = [&](Int i) { return ad::seed(x[i - 1], g_x + (i - 1) * ldg_x); };
  ad::store(crh0<Dual>(ad::seed(f, g_f), nc, xi, ntp, dt, dp, ref, dfdx, stride), f, g_f);
}

void VTCRH1(Int* flag, Int& nc, Int*, Real* src, Real* dst) { crh_plain(false, flag, nc, src, dst); }
void VTCRH2(Int* flag, Int& nc, Int*, Real* src, Real* dst) { crh_plain(true, flag, nc, src, dst); }

// Too many directions leaves NaN in the expanded composition: the caller's vector would
// otherwise keep whatever an earlier stage left there.
static bool crh_directions_ok(Int p, const char* routine, Int nc, Real* dst) {
  if (corr::directions_ok(p, routine)) return true;
  for (Int i = 0; i < nc; ++i) dst[i] = kNaN;
  return false;
}

void G_VTCRH1(Int& g_p_, Int* flag, Int& nc, Int*, Real* src, Real* g_src, Int& ldg_src, Real* dst, Real* g_dst,
              Int& ldg_dst) {
  if (!crh_directions_ok(g_p_, "G_VTCRH1", nc, dst)) return;
  crh_twin(false, g_p_, flag, nc, src, g_src, ldg_src, dst, g_dst, ldg_dst);
}
void G_VTCRH2(Int& g_p_, Int* flag, Int& nc, Int*, Real* src, Real* g_src, Int& ldg_src, Real* dst, Real* g_dst,
              Int& ldg_dst) {
  if (!crh_directions_ok(g_p_, "G_VTCRH2", nc, dst)) return;
  crh_twin(true, g_p_, flag, nc, src, g_src, ldg_src, dst, g_dst, ldg_dst);
}

}  // namespace kdx
