// The column arrays of the Newton wrappers from their table: each at its base (a work area, INTV
// or REALV) plus the position its record word holds.
#include "src/newton2p/locate.h"

#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"

namespace kdx::cmb {
namespace {

Int position(Rec r, int w) {
  switch (r) {
    case RDREAC: return KDXR_RDREAC.i(w);
    case RDIBAS: return KDXR_RDIBAS.i(w);
    case RDWORK: return KDXR_RDWORK.i(w);
    case WUDL03: return KDXR_WUDL03.i(w);
    case KDXC15: return UU_KDXC15.i(w);
    case RDWRK2: return KDXR_RDWRK2.i(w);
    case RDINDX: return KDXR_RDINDX.i(w);
    case RDWRKE: return KDXR_RDWRKE.i(w);
  }
  return 0;
}

}  // namespace

void locate(const Arg* table, int n, Word** a, Int* intv, Real* realv, Int* iwork, Real* rwork) {
  auto w = [](auto* p) { return reinterpret_cast<Word*>(p); };
  for (int k = 0; k < n; ++k) {
    const Arg& e = table[k];
    const Int pos = position(e.rec, e.word);
    Word* base = e.src == I ? w(iwork) : e.src == R ? w(rwork) : e.src == N ? w(intv) : w(realv);
    a[k + 1] = (base != nullptr && pos >= 1) ? base + (pos - 1) : nullptr;
  }
}

void dimensions(Int* intv, Real* realv, Int* iwork, Real* rwork, Word* kin1, Word* kin2) {
  // A system laid out afresh may be another column's: no ideal-gas values kept from before.
  reset_ideal_gas_memo();
  Int neqn = 0, status = 0, code = 0, dummy = 0;
  Real rdummy = 0.0;
  Word w{};
  CMBSET(UU_RDREA2(1).i, &rdummy, &rdummy, &rdummy, &rdummy, &w, neqn, &rdummy, &w, UU_RDREA2(2).i, &dummy, &dummy,
         &dummy, &rdummy, &dummy, &dummy, &rdummy, intv, realv, iwork, rwork, &w, &w, &w, &w, code, status, kin1,
         kin2);
}

}  // namespace kdx::cmb
