// DU_RFPRNT: a composition profile table of the block report.
#include "engine/du/rfprnt.h"

#include <string>
#include <vector>

#include "core/text.h"
#include "engine/du/kolwrt.h"
#include "engine/sizing/records.h"

// Prints a stage-by-component composition table: it works out the stage numbers to show, unpacks
// the title and hands component_table a lambda that reads the caller's array in place.
extern "C" void DU_RFPRNT(const kdx::Int* n, const kdx::Int* ncl, const kdx::Int* ld, const kdx::Real* a,
                          const kdx::Word* title, const kdx::Int* idx, const kdx::Int* direction,
                          const kdx::Int* stages, const kdx::Int*, const kdx::Word*) {
  const kdx::Int rows = *n, nc = *ncl;
  if (rows <= 0 || nc <= 0 || *ld < rows) return;
  const kdx::Int nstg = TPSR_RD3X1.i(kdx::rd3x1::NSTG);
  std::vector<kdx::Int> printed(static_cast<size_t>(rows));
  // With NSTG 10 and direction -1, stage 3 prints as 8; without a positive NSTG the numbers stay
  // as given.
  for (kdx::Int k = 0; k < rows; ++k)
    printed[static_cast<size_t>(k)] = *direction == -1 && nstg > 0 ? nstg + 1 - stages[k] : stages[k];
  std::string name = kdx::unpack_words(title, 4);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  kdx::du::component_table(name, rows, nc, printed.data(), idx,
                           [&](kdx::Int r, kdx::Int i) { return a[r * nc + i]; });
}
