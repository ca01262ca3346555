/*
 * Prints an integer vector and a square matrix to the history unit, and fetches component
 * ideal-gas enthalpies from the property library. The two prints are independent of each other and
 * look up the unit at each call, so a changed history unit holds from the next print on.
 */
#include "engine/du/iprint.h"

#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/props/ppbase.h"
#include "engine/rt/rt.h"

using kdx::Int;
using kdx::Real;

extern "C" {

void DU_IPRINT(const kdx::Word* name, const Int* v, const Int* n, const Int* code) {
  const Int unit = DMS_GLOBAL.i(kdx::dmsw::HISTORY);
  kdx::rt::write(unit, " " + kdx::unpack_words(name, 2) + " PROFILE " + kdx::fmt::I(*code, 4));
  for (Int j = 1; j <= *n; ++j) kdx::rt::write(unit, kdx::fmt::I(j, 6) + kdx::fmt::I(v[j - 1], 12));
}

void DU_ASFPRT(const kdx::Word* name, const Real* a, const Int* n) {
  const Int unit = DMS_GLOBAL.i(kdx::dmsw::HISTORY), m = *n;
  kdx::rt::write(unit, " " + kdx::rtrim(kdx::unpack_words(name, 2)) + "  MATRIX");
  for (Int j = 1; j <= m; ++j) {
    std::string line = kdx::fmt::I(j, 4);
    for (Int i = 1; i <= m; ++i) {
      line += kdx::fmt::ES(a[(j - 1) * m + (i - 1)], 13, 5);
      // The last entry never breaks the line, as the write after the loop flushes it: order 6
      // gives one line, order 7 a line of six and one of one.
      if (i % 6 == 0 && i < m) {
        kdx::rt::write(unit, " " + line);
        line = "    ";
      }
    }
    kdx::rt::write(unit, " " + line);
  }
}

void DU_IDLGMF(const Real* t, const Int* n, const Int* idx, const Int* kw1, const Int* kw2, Real*, const Int*,
               Real* h) {
  // With no components h stays as it was; otherwise h alone goes back, without the status.
  if (*n <= 0) return;
  const Int one = 1, zero = 0;
  Int status = 0;
  kdx::Word w[12] = {};
  Real hmix = 0;
  PPBASE_IDLGAS(t, nullptr, n, idx, kw1, kw2, &one, &w[0], &w[1], &zero, &w[2], &w[3], h, &w[4], &w[5], &w[6],
                &w[7], &w[8], &hmix, &w[9], &w[10], &w[11], &w[0], &w[1], &status);
}

}  // extern "C"
