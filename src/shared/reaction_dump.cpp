#include "src/shared/reaction_dump.h"

#include "engine/du/column.h"
#include "engine/du/iprint.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"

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
    Int rows = nc, cols = nr;
    if (placed(w) && rows >= 1 && complist != nullptr)
      DU_CPRINT(name.w, label, rw + KDXR_RDREAC.i(w) - 1, &rows, &cols, complist);
  };
  ints(10, nb, 6), ints(11, nb, 7), ints(12, ni, 8);
  matrix(15, "STOIC");
  ints(14, nr, 12);
  if (UU_RDREA2.i(7) == 0) return;
  reals(16, nr, 72), reals(17, nr, 73), reals(18, nr, 74);
  matrix(19, "POWEXP");
  ints(20, ni, 10), reals(21, ni, 64), ints(23, ni, 11), reals(24, ni, 65), reals(22, ni, 77), reals(25, ni, 78);
}

}  // namespace kdx
