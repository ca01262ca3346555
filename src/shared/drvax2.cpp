// Per-stage reaction quantities between the packed vector (the entries each stage's reaction set
// carries) and the full per-stage layout of the sets' leading blocks.
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/shared/stage_streams.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {

void DRVAX2(Int mode, Real* a, Real* b, const Int* iplex) {
  if (mode != 0 && mode != 1) return;
  auto ip = [iplex](Int k) { return iplex[k - 1]; };
  const Int ns = TPSR_RD3X1.i(rd3x1::NENTRY);
  Int oa = 0, ob = 0;
  for (Int j = 1; j <= ns; ++j) {
    Int r = ip(KDXR_RDREAC.i(rdreac::STAGE_SET) + j - 1);
    // A negative set number is no set; positions outside the set's own block would land in a
    // neighbouring stage's entries, so they are passed over.
    if (r <= 0) continue;
    Int cnt = KDXR_RDREAC.i(rdreac::SET_COUNTS) + 7 * (r - 1),
        lay = KDXR_RDREAC.i(rdreac::SET_CANDIDATES) + 7 * (r - 1);
    Int pos = KDXR_RDREAC.i(rdreac::SET_FIRST) + 7 * (r - 1);
    Int na = ip(cnt) + ip(cnt + 1), nb = ip(lay) + ip(lay + 1);
    Int first = KDXR_RDREAC.i(rdreac::CAND_POS) + ip(pos) - 1;
    if (mode == 0)
      for (Int k = 1; k <= nb; ++k) b[ob + k - 1] = 0.0;
    for (Int k = 1; k <= na; ++k) {
      Int e = ip(first + k - 1);
      if (e < 1 || e > nb) continue;
      if (mode == 1) a[oa + k - 1] = b[ob + e - 1];
      else b[ob + e - 1] = a[oa + k - 1];
    }
    oa += na;
    ob += nb;
  }
}

namespace {

// Words of the full layout over the stages: each stage with a reaction set holds its set's
// leading block.
Int full_length(const Int* iplex) {
  auto ip = [iplex](Int k) { return iplex[k - 1]; };
  Int len = 0;
  for (Int j = 1; j <= TPSR_RD3X1.i(rd3x1::NENTRY); ++j)
    if (const Int r = ip(KDXR_RDREAC.i(rdreac::STAGE_SET) + j - 1); r > 0) {
      const Int lay = KDXR_RDREAC.i(rdreac::SET_CANDIDATES) + 7 * (r - 1);
      len += ip(lay) + ip(lay + 1);
    }
  return len;
}

}  // namespace

void stage_extents(Int mode, Real* realv, Int lrealv, const Int* iwork, Real* rwork) {
  const Int pos = KDXR_RDINDX.i(28), packed = KDXR_RDREAC.i(rdreac::EXTENTS);
  if (UU_RDREA2.i(17) == 0 || realv == nullptr || iwork == nullptr || rwork == nullptr || packed < 1 ||
      KDXR_RDREAC.i(rdreac::STAGE_SET) < 1 || KDXR_RDREAC.i(rdreac::SET_CANDIDATES) < 1 ||
      KDXR_RDREAC.i(rdreac::CAND_POS) < 1 || pos < 1 || !dms::given(pos) || pos > lrealv)
    return;
  if (full_length(iwork) > lrealv - pos + 1) return;
  DRVAX2(mode, rwork + (packed - 1), realv + (pos - 1), iwork);
}

}  // namespace kdx
