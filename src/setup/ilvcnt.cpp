// ILVCNT: counts the unknowns of the inside loop, by one of three rules (SUM-RATES, absorber,
// the others), from the draw flags, the side-draw bases, the specification type and the VARYs.
// Inputs: N, the liquid and vapour draw flags (logicals) and basis codes by stage, the VARY
// types and activity words; UU_KDXRC2 3 and 16, UU_KDXRC1 3 and 16, KDXR_KDXRC8 3, UU_KDXC12 1,
// KDXR_RDIBAS 1-4 and 9-11. Output: word 11 of UU_KDXRC1. Status: none. Kept state: none.
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/setup/setup.h"

namespace kdx {

namespace {

Int flag(IVec f, Int k) { return on(f(k)) ? 1 : 0; }

// A side-draw basis code counts when its basis is not the mole basis; the total-draw mark
// (+10) is not a basis.
bool basis_given(Int code) { return code % 10 > 0; }

Int basis_terms(Int n, IVec lbasis, IVec vbasis) {
  Int c = 0;
  if (KDXR_RDIBAS.i(9) > 0) ++c;
  if (KDXR_RDIBAS.i(1) > 0 || KDXR_RDIBAS.i(2) > 0) ++c;
  for (int w : {10, 11, 3, 4})
    if (KDXR_RDIBAS.i(w) > 0) ++c;
  for (Int k = 2; k <= n - 1; ++k)
    if (basis_given(lbasis(k))) ++c;
  for (Int k = 2; k <= n; ++k)
    if (basis_given(vbasis(k))) ++c;
  return c;
}

}  // namespace

void ILVCNT(Int n, Int /*unused*/, IVec ldraw, IVec vdraw, IVec lbasis, IVec vbasis, Int nvary, IVec types,
            IVec active) {
  const bool water = UU_KDXC12.on(uufw::FWON);
  Int c = 0;
  if (UU_KDXRC2.i(uurc2::IALG) == 4) {
    // Rule 1: SUM-RATES.
    c = n + flag(ldraw, 1) + flag(vdraw, n);
    for (Int k = 2; k <= n - 1; ++k) c += flag(ldraw, k) + flag(vdraw, k);
    for (Int j = 1; j <= nvary; ++j)
      if (active(j) == 1 && types(j) == 17) ++c;
  } else if (UU_KDXRC2.i(uurc2::IABS) == 1) {
    // Rule 2: absorber.
    c = n + (water ? 1 : 0);
    for (Int k = 2; k <= n; ++k) c += flag(vdraw, k);
    for (Int k = 1; k <= n - 1; ++k) c += flag(ldraw, k);
    c += basis_terms(n, lbasis, vbasis);
  } else {
    // Rule 3.
    const Int h = UU_KDXRC1.i(uurc1::CLASS);
    c = (n - 1 >= 2) ? UU_KDXRC1.i(uurc1::NSTGM2) : 0;
    if (!KDXR_KDXRC8.on(kdxrc8::NOCONT)) {
      if (h == -9 || h == 4 || h == 6)
        c += 1;
      else if (h == 2)
        c += (n - 1 >= 2) ? 0 : 1;
      else if (h != 1)
        c += 2;
    } else {
      if (!water && (h == 1 || h == 3 || h == 5 || h == 7 || h == 9)) {
        c += 1;
      } else {
        c += 1 + flag(ldraw, 1);
        if (h == 2 || h == 4) c += 1;
        if (h == 6) c += flag(vdraw, 1);
      }
      for (Int k = 2; k <= n - 1; ++k) c += flag(ldraw, k);
      for (Int k = 2; k <= n; ++k) c += flag(vdraw, k);
    }
    if (water) c += 1;
    c += basis_terms(n, lbasis, vbasis);
  }
  UU_KDXRC1.i(uurc1::NUNK) = c;
}

}  // namespace kdx
