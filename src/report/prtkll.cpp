// PRTKLL: the liquid-liquid K-value expressions of a three-phase column: per expression its
// number and basis, then the four coefficients of each component, in chunks that fit the page.
//   In: the component count c of the tables, the column component list, the coefficient table
//   (4 c reals an expression), the basis codes, KDXR_KDXKLL (word 1 the expression count), the
//   expression numbers. Out: report lines. Status: none. Kept state: none.
#include <algorithm>
#include <string>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/report/report.h"
#include "src/report/pass.h"
#include "src/report/report.h"
#include "src/shared/chkslt.h"

namespace kdx {

namespace {

const char* basis_text(Int code) {
  if (code == 0) return "BASIS = MOLE  ";
  if (code == 1) return "BASIS = MASS  ";
  return "BASIS = STDVOL";
}

std::string coefficient(Real v) { return fmt::X(3) + fmt::ES(v, 12, 4); }

}  // namespace

void PRTKLL(Int& nc, Int* idxcl, Real* coef, Int* basis, Word* kll, Int* numbers) {
  const Int n = kll[0].i;
  if (n == 0) return;
  report::section(10);
  report::put({"", fmt::X(22) + "**************************", fmt::X(22) + "****  KLL-EXPRESSION  ****",
               fmt::X(22) + "**************************", ""});
  if (n < 1) return;
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  for (Int e = 0; e < n; ++e) {
    // The lines left on the page, read once an expression; a page too full starts afresh.
    Int m = ZREP_RPT.i(report::RPT_PAGE_LENGTH) - ZREP_RPT.i(report::RPT_LINES_USED);
    const bool paged = ZREP_RPT.i(report::RPT_PAGE_LENGTH) > 0;
    for (Int j = 1; j <= nc;) {
      Int h = nc - j + 1;
      if (paged && h + 3 > m) {
        if (m < 10) m = ZREP_RPT.i(report::RPT_PAGE_LENGTH) - 6;
        h = std::max<Int>(1, std::min(h, m - 3));
      }
      report::section(h + 3);
      report::put({fmt::X(4) + "KLL-ID = " + fmt::I(numbers[e], 4) + fmt::X(30) + basis_text(basis[e]),
                   fmt::X(32) + "COEFFICIENTS", fmt::X(32) + "------------",
                   fmt::X(4) + "COMPONENT:" + fmt::X(10) + "A" + fmt::X(14) + "B" + fmt::X(14) + "C" + fmt::X(14) + "D"});
      for (Int k = j; k < j + h; ++k) {
        const Int c = idxcl[k - 1];
        const Real* a = coef + 4 * nc * e + 4 * (k - 1);
        report::put(fmt::X(4) + fmt::A(c >= 1 && c <= ncomp ? salt_name(c) : "", 8) + fmt::X(5) + coefficient(a[0]) +
                    coefficient(a[1]) + coefficient(a[2]) + coefficient(a[3]));
      }
      j += h;
    }
  }
}

}  // namespace kdx
