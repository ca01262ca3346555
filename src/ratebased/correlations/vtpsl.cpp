// VTPSL1 to VTPSL7: the component lists of one phase from the phase flags (0 or less admits a
// component to the liquid, 0 or more to the vapour): the compressed list of a source vector, the
// selected positions, and the map from full to compressed positions (0 where not selected).
//
// In:     the flags and their count N; the source vector (component numbers) where one is read.
// Out:    the set size and the list, positions or map; entries past the set size untouched.
// Status: none. Kept: none.
#include "src/ratebased/correlations/properties.h"

namespace kdx {
namespace {

enum class Out { List, Positions, Map };

bool selected(bool vapour, Int flag) { return vapour ? flag >= 0 : flag <= 0; }

Int select(bool vapour, Out what, const Int* flag, Int n, const Int* src, Int* dst) {
  Int m = 0;
  for (Int j = 1; j <= n; ++j) {
    if (selected(vapour, flag[j - 1])) {
      ++m;
      if (what == Out::List)
        dst[m - 1] = src[j - 1];
      else if (what == Out::Positions)
        dst[m - 1] = j;
      else
        dst[j - 1] = m;
    } else if (what == Out::Map) {
      dst[j - 1] = 0;
    }
  }
  return m;
}

}  // namespace

void VTPSL1(Int* flag, Int& n, Int* src, Int& nsel, Int* dst) { nsel = select(false, Out::List, flag, n, src, dst); }
void VTPSL2(Int* flag, Int& n, Int*, Int& nsel, Int* map) { nsel = select(false, Out::Map, flag, n, nullptr, map); }
void VTPSL3(Int* flag, Int& n, Int*, Int& nsel, Int* pos) {
  nsel = select(false, Out::Positions, flag, n, nullptr, pos);
}
void VTPSL4(Int* flag, Int& n, Int*, Int* src, Int* dst) { select(true, Out::List, flag, n, src, dst); }
void VTPSL5(Int* flag, Int& n, Int* src, Int& nsel, Int* dst) { nsel = select(true, Out::List, flag, n, src, dst); }
void VTPSL6(Int* flag, Int& n, Int*, Int& nsel, Int* map) { nsel = select(true, Out::Map, flag, n, nullptr, map); }
void VTPSL7(Int* flag, Int& n, Int*, Int& nsel, Int* pos) {
  nsel = select(true, Out::Positions, flag, n, nullptr, pos);
}

}  // namespace kdx
