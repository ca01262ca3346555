/*
 * Prints a column's reaction tables to the history. Each block goes through one of three helpers,
 * which turn its 1-based position in KDXR_RDREAC into a pointer and skip a block that has no
 * position or no length. The rate parameters and hold-ups follow only when word 7 of UU_RDREA2 is
 * not 0.
 */
#include "src/shared/reaction_dump.h"

#include "engine/du/column.h"
#include "engine/du/iprint.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {

void reaction_tables_dump(const Name8& name, const Int* iw, const Real* rw, Int ni, Int nc, const Int* complist) {
  const Int nr = UU_RDREA2.i(8), nb = UU_RDREA2.i(9);
  if (nr == 0 || iw == nullptr || rw == nullptr) return;
  const auto placed = [](int w) { return KDXR_RDREAC.i(w) >= 1; };
  const auto ints = [&](int w, Int n, Int code) {
    if (placed(w) && n >= 1) DU_IPRINT(name.w, iw + KDXR_RDREAC.i(w) - 1, &n, &code);
  };
  const auto reals = [&](int w, Int n, Int code) {
    if (placed(w) && n >= 1) DU_VPRINT(name.w, rw + KDXR_RDREAC.i(w) - 1, &n, &code);
  };
  const auto matrix = [&](int w, const char* label) {
    // One row per listed component, one column per reaction; without a component list the matrix
    // is skipped while the plain blocks still print.
    Int rows = nc, cols = nr;
    if (placed(w) && rows >= 1 && complist != nullptr)
      DU_CPRINT(name.w, label, rw + KDXR_RDREAC.i(w) - 1, &rows, &cols, complist);
  };
  ints(rdreac::SET_COUNTS, nb, 6), ints(rdreac::SET_FIRST, nb, 7), ints(rdreac::STAGE_SET, ni, 8);
  matrix(rdreac::STOICH, "STOIC");
  ints(rdreac::RX_TYPE, nr, 12);
  if (UU_RDREA2.i(7) == 0) return;
  reals(rdreac::RATE_K0, nr, 72), reals(rdreac::RATE_NEXP, nr, 73), reals(rdreac::RATE_EACT, nr, 74);
  matrix(rdreac::RATE_EXP, "POWEXP");
  ints(rdreac::HBASV, ni, 10), reals(rdreac::HUPV, ni, 64), ints(rdreac::HBASL, ni, 11), reals(rdreac::HUPL, ni, 65),
      reals(rdreac::TAUV, ni, 77), reals(rdreac::TAUL, ni, 78);
}

}  // namespace kdx
