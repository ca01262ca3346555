// VTCHMK: ln K of a stage's equilibrium reactions (and salt reactions when asked) from the
// property stub library, each at the temperature of its phase, and d ln K/dT by a forward step of
// 100 times the perturbation factor.
//
// In:     the stage, the reaction-set tables and the stage's set, phase codes, salt lists, the
//         reactions' link blocks, stoichiometry, the phase temperatures; the mode (1 values,
//         2 slopes from values of an earlier call, 3 both).
// Out:    ln K and d ln K/dT per reaction of the stage, in set order.
// Status: none.
// Kept:   nothing; the temperatures are put back exactly.
#include <algorithm>

#include "engine/ppstub/records.h"
#include "src/ratebased/residuals/residuals.h"

namespace kdx {
namespace {

constexpr int kSetWords = 7;  // words per reaction set in both tables

Int basis_of(Int code) {
  if (code <= 10) return code;
  if (code <= 20) return code - 10;
  if (code <= 30) return code - 20;
  return code - 30;
}

}  // namespace

void VTCHMK(Int& stage, Int* arg2, Int* count, Real* arg4, Int*, Int*, Int*, Int* tab1, Int* tab2, Int* rxset,
            Int* phase, Int* salts, Int*, Real* lnk, Real* dlnk, Real* work, Real* stoich, Int* stagerec, Real& tl,
            Real& tv, Real* word21, Int* comps, Real* arg23, Int* arg24, Int* arg25, Int& lsalt, Real& pert,
            Int& mode) {
  (void)arg2;
  Int l1 = 0, l2 = 0;
  PPSTUB_CHMINF_NLNK(&l1, &l2);
  const Int block = std::max(l1, l2);
  const Int set = rxset[stage - 1];
  if (set == 0) return;
  const Int nq = tab1[(set - 1) * kSetWords], nsalt = tab1[(set - 1) * kSetWords + 1];
  const Int n = on(lsalt) ? nq + nsalt : nq;
  if (n == 0) return;
  const Int nc = count[0], first = tab2[(set - 1) * kSetWords], soff = tab2[(set - 1) * kSetWords + 1];
  const auto evaluate = [&](Real* out) {
    for (Int i = 1; i <= n; ++i) {
      const Int g = first + i - 1, code = phase[g - 1], basis = basis_of(code);
      const Real t = (code >= 11 && code <= 20) ? tv : tl;
      const Int salt = i <= nq ? 0 : salts[soff + (i - nq) - 2] - nc;
      Int one = 1, zero = 0, opt = 2;
      Real pref = 101325.0, scratch[64] = {}, zeros[1] = {0.0};
      PPSTUB_KRXN2(&t, &one, &one, &zero, stoich + (g - 1) * nc, word21 + (g - 1), &basis, count, comps, arg4,
                   comps + nc, &salt, arg23, stagerec + 6 * (stage - 1), arg25, arg24, &one,
                   work + (g - 1) * block, out + (i - 1), &pref, scratch, zeros, &opt);
    }
  };
  if (mode == 1 || mode == 3) evaluate(lnk);
  if (mode == 2 || mode == 3) {
    // One step for both phases; a temperature passed for both moves once.
    const Real dt = 100.0 * pert, t_l = tl, t_v = tv;
    const bool same = &tl == &tv;
    tl = t_l + dt;
    if (!same) tv = t_v + dt;
    evaluate(dlnk);
    tl = t_l, tv = t_v;
    for (Int i = 0; i < n; ++i) dlnk[i] = (dlnk[i] - lnk[i]) / dt;
  }
}

}  // namespace kdx
