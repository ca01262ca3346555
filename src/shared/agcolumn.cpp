// The acid-gas routines' view of a two-phase column, shared by the inside-out, SUM-RATES and
// Newton drivers: the words they hand on beyond the profiles, one efficiency update and the dump.
// In: the drivers' records and arrays. Out: the efficiencies, the dump. Status: none.
// Kept state: none.
#include <algorithm>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/shared/acid_gas_rating.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {

// Gathers what the acid-gas routines need of a two-phase column beyond its profiles, then runs one
// efficiency update or one profile dump with it. The gathered struct holds pointers into the
// caller's work areas, INTV and REALV, so those arrays must outlive it. The update and the dump
// take that struct along with the profiles and pass both on to AGEFF and AGDUMP.
AcidGasColumn acid_gas_column(const Int* iwork, const Real* rwork, const Int* intv, Real* realv, const Real* feedflows,
                              Real t1, Int nc) {
  AcidGasColumn a;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int w = UU_KDXRC1.i(uurc1::LEVEL);
  // Two below the column's level, but not under 3 unless the level itself is lower: 8 gives 6, 4
  // gives 3, 2 stays 2.
  a.level = std::min(std::max<Int>(w - 2, 3), w);
  a.fw = UU_KDXC12.on(uufw::FWON) ? 1 : 0;
  a.cond = UU_KDXRC1.i(uurc1::CLASS);
  // A given temperature wins over a given subcooling below t1; with neither, the missing marker is
  // passed on.
  a.tsub = dms::below_marker(KDXR_KDXRC5.r(kdxrc5::TSUB), miss)    ? KDXR_KDXRC5.r(kdxrc5::TSUB)
           : dms::below_marker(KDXR_KDXRC5.r(kdxrc5::DTSUB), miss) ? t1 - KDXR_KDXRC5.r(kdxrc5::DTSUB)
                                                 : miss;
  a.circulation = UU_KDXC17.i(kdxc17::THERMO) != 0 ? UU_KDXC16.r(kdxc16::FLOW) : 0.0;
  const auto& f15 = UU_KDXC15;
  // Offsets are 1-based; one below 1 becomes null, which feeds_described tests for.
  auto ints = [&](Int off) { return off >= 1 ? iwork + (off - 1) : nullptr; };
  auto reals = [&](Int off) { return off >= 1 ? rwork + (off - 1) : nullptr; };
  a.fl = ints(f15.i(1)), a.fv = ints(f15.i(2));
  a.fvf = reals(f15.i(3)), a.fx = reals(f15.i(7)), a.fy = reals(f15.i(8));
  a.ff = feedflows;
  // The INTV word is itself a 1-based position within INTV.
  a.fconv = intv[intv::FEED_CONVENTIONS - 1] >= 1 ? intv + intv[intv::FEED_CONVENTIONS - 1] - 1 : nullptr;
  a.fnom = intv[intv::FEED_STAGES - 1] >= 1 ? intv + intv[intv::FEED_STAGES - 1] - 1 : nullptr;
  a.ldf = KDXR_RDNSLD.i(words::NCTOT) > 0 ? KDXR_RDNSLD.i(words::NCTOT) : nc;
  const Int at = KDXR_RDINDX.i(rdindx::XA);
  a.exvec = at >= 1 ? realv + (at - 1) : nullptr;
  return a;
}

Real acid_gas_update(const AcidGasColumn& a, Int nstg, Int nc, Int nfeed, const Int* ids, const Int* opt, const Real* t,
                     const Real* p, Real* l, const Real* v, const Real* wl, Real* x, const Real* y, Real* work,
                     const Int* intv, const Real* realv, Real* e, const Real* lalt, const Real* valt) {
  const Int ndec = 0;
  const Word react = KDXR_RDREA1(words::LREACT);
  Real rms = 0.0;
  Real* exvec = a.exvec ? a.exvec : work;
  // With no decanters, L and X also fill the L1, L2, X1 and X2 places.
  AGEFF(nstg, ndec, nc, nfeed, ids, opt, a.cond, a.level, nullptr, nullptr, t, nullptr, p, l, l, l, v, wl, l, l,
        nullptr, lalt ? lalt : l, valt ? valt : v, x, x, x, y, a.fl, a.fv, a.ff, a.fvf, a.fx, a.fy, work, a.tsub,
        a.circulation, a.fw, exvec, react, intv, realv, a.fconv, a.fnom, a.ldf, e, rms);
  return rms;
}

void acid_gas_profile_dump(const AcidGasColumn& a, Int nstg, Int nc, Int nfeed, const Int* ids, const Int* opt,
                           const Word* blockid, const Real* t, const Real* p, Real* l, const Real* v, const Real* wl,
                           Real* x, const Real* y, Real* k, Real* work, bool acid, const Real* e) {
  // A zero liquid fraction gives K = 0 instead of a division by zero; y = 0.02 over x = 0.01 gives
  // 2.
  for (Int m = 0; m < nc * nstg; ++m) k[m] = x[m] > 0.0 ? y[m] / x[m] : 0.0;
  const Word react = KDXR_RDREA1(words::LREACT);
  // AGDUMP uses this flag only to word the heading.
  const Int flag = acid ? -1 : 0;
  Real* exvec = a.exvec ? a.exvec : work;
  AGDUMP(nstg, nc, nfeed, ids, opt, a.cond, nullptr, nullptr, blockid, t, t, p, l, v, wl, nullptr, x, y, k, a.fv, a.ff,
         a.fvf, a.fy, a.tsub, a.circulation, a.fw, exvec, react, flag, e);
}

}  // namespace kdx
