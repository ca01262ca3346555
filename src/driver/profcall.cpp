// The run driver's calls of the initial-profile and chemistry routines (argument lists gathered
// from INTV and REALV sections, the work records and the two work areas).
#include "src/driver/profcall.h"

#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/uu/words.h"
#include "src/shared/store.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "core/intv_words.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/shared/input_lists.h"
#include "src/driver/args.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "src/records/words.h"

namespace kdx {

namespace {

// INTV (REALV) sections at the positions KDXR_RDINDX words hold; lists by their INTV position words.
Int* isec(Run& r, int k) { return args::I(r, k); }
Real* rsec(Run& r, int k) { return args::R(r, k); }
using args::ilist;
// Arrays of the integer (W1) and real (W2) work areas at a work-record offset.
Int* w1(Run& r, Int off) { return args::W1at(r, off); }
Real* w2(Run& r, Int off) { return args::W2at(r, off); }

}  // namespace

// PRFRST works on a local restart flag that starts at 0, and word 1 of KDXR_KDXDBS takes its value
// only after the call, so the shared word still holds its earlier value while PRFRST runs.
void call_prfrst(Run& r) {
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), nstg = r.intv(intv::NSTG), npa = TPSR_RDR3X1.i(rdr3x1::NPA);
  Int restart = 0;
  const Int ident1 = DMS_GLOBAL.i(dmsw::BLOCKID), ident2 = DMS_GLOBAL.i(dmsw::BLOCKID + 1), ialg = r.iword(4);
  const Int blk6 = r.blkctl(6), lintv = r.intv.size(), lrealv = r.realv.size();
  PRFRST(nc, nstg, KDXR_RDNSLD.i(words::NCTOT), r.intv, r.realv, ident1, ident2, npa, KDXR_RDREA1.data(),
         w1(r, UU_KDXRC1.i(uurc1::ISCRATCH)), rsec(r, 8), rsec(r, 10), rsec(r, 11), rsec(r, 13), rsec(r, 16), rsec(r, 14),
         rsec(r, 15), &DMS_NCOMP.i(dmsw::NCOMP), restart, r.nmato, r.outlets, r.blkctl.data(), ialg, blk6, lintv, lrealv,
         r.nmati, r.inlets);
  KDXR_KDXDBS.i(1) = restart;
}

// A column without a component list returns before anything is converted. `rows` is passed on
// unchanged in both cases, so a caller asking for the one-row end lists must give 1.
void call_rdprem(Run& r, Int rows, Int mode, bool ends) {
  const Int n = TPSR_RD3X1.i(rd3x1::NC), m = DMS_NCOMP.i(dmsw::NCOMP);
  const Int* list = isec(r, 7);
  if (list == nullptr) return;
  // This scratch array is also handed to PRFRST and RDSTRD, so its contents should not be expected
  // to outlive a call.
  Int* map = w1(r, UU_KDXRC1.i(uurc1::ISCRATCH));
  if (!ends) {
    RDPREM(rows, n, m, list, map, rsec(r, 13), rsec(r, 14), rsec(r, 15), rsec(r, 16), mode);
    return;
  }
  // These positions are written by the prologue's phases_and_controls, which must have run first.
  auto at = [&](int k) { return input::at(r.realv, UU_KDXC17.i(k)); };
  RDPREM(rows, n, m, list, map, at(kdxc17::XPOS), at(kdxc17::YPOS), at(7), at(8), mode);
}

void call_rdwsiz(Run& r, Int rows, Int mode) {
  // Mode 1 becomes the flag -1; any other mode becomes 0.
  const Int d1 = TPSR_RD3X1.i(rd3x1::NC), expand = mode == 1 ? -1 : 0;
  const Int* list = isec(r, 7);
  // The solids' entries follow the first NC entries of the component list, so with NC of 5 the
  // pointer is to the sixth.
  RDWSIZ(rows, KDXR_RDNSLD.i(words::NSOLID), KDXR_RDNSLD.i(words::NGROUP), isec(r, 44), isec(r, 45),
         list == nullptr ? nullptr : list + d1, rsec(r, 43), expand);
}

void call_vtkolf(Run& r, Int count) {
  const Int nstg = r.intv(intv::NSTG), n0 = r.iword(345), d1 = TPSR_RD3X1.i(rd3x1::NC);
  // The work arrays are cut for the longer of the current column and the count in INTV word 345, a
  // missing count being taken as 0, so that either layout fits.
  const Int n = std::max(nstg, !dms::given(n0) ? 0 : n0);
  Real* work = w2(r, UU_KDXRC1.i(uurc1::SCRATCH));
  Real* a = work;
  // The pieces lie one behind the other: three of n values, then d with n * NC, then e. With n of
  // 30 and NC of 4 they start at 0, 30, 60, 90 and 210. A null work area is passed along as null
  // rather than offset.
  Real* b = a == nullptr ? nullptr : a + n;
  Real* c = b == nullptr ? nullptr : b + n;
  Real* d = c == nullptr ? nullptr : c + n;
  Real* e = d == nullptr ? nullptr : d + n * d1;
  const Int ndec = r.iword(64), nin0 = r.iword(415), nout0 = r.iword(417), ialg0 = r.iword(426);
  // The current heater count is the one the prologue left in word 18, already 0 where INTV had
  // none.
  const Int nheat0 = r.iword(427), nheat = UU_KDXRC1.i(18);
  // The algorithm flag the transfer is handed: a SUM-RATES run or an absorber.
  const Int sr_or_absorber = r.ialg_run == 4 || r.intv(intv::IABS) == 1 ? 1 : 0;
  // The two shared flags go in as local copies and are written back after the transfer, so a
  // change made to them by VTKOLF reaches later steps.
  Int changed = KDXR_RDREA6.i(rdrea6::NQ_PASS), fresh = KDXR_KDXRC8.i(kdxrc8::NEWCOL), mapfail = 0;
  VTKOLF(nstg, n0, d1, ndec, r.ialg_run, sr_or_absorber, rsec(r, 8), rsec(r, 10), rsec(r, 11), rsec(r, 13), rsec(r, 14),
         rsec(r, 15), rsec(r, 16), a, b, c, d, e, count, ilist(r, 446), ilist(r, 447), ilist(r, 42),
         ilist(r, 450), r.nmati, nin0, ilist(r, 269), ilist(r, 453), ilist(r, 270), ilist(r, 454), r.nmato, nout0,
         ialg0, ilist(r, 988), ilist(r, 1255), nheat, nheat0, changed, fresh, mapfail,
         r.spare_offset >= 1 ? &plex(r.spare_offset).i : nullptr, isec(r, 7));
  KDXR_RDREA6.i(rdrea6::NQ_PASS) = changed;
  KDXR_KDXRC8.i(kdxrc8::NEWCOL) = fresh;
}

// The work arrays are found through offsets in KDXR_RDWORK, which must be laid out before this
// call. The given-duty marks are integers and come from the first work area, the real values from
// the second.
void call_rdpasu(Run& r, Int mode) {
  const Int estimate = 0;
  RDPASU(rsec(r, 9), rsec(r, 8), w2(r, KDXR_RDWORK.i(rdwork::TREF)), rsec(r, 13), rsec(r, 16), rsec(r, 43), rsec(r, 10),
         rsec(r, 11), rsec(r, 42), rsec(r, 12), w2(r, KDXR_RDWORK.i(rdwork::QIN)), r.intv, r.realv, isec(r, 90),
         w2(r, KDXR_RDWORK.i(rdwork::PA_VALUES)), w1(r, KDXR_RDWORK.i(rdwork::DUTY_GIVEN)), r.nmati, estimate, mode);
}

void call_rdstrd(Run& r) {
  // The helper chosen decides the work area: start, link and entry lists are integers in W1, given
  // values are reals in W2. The same offset through the wrong helper would address unrelated
  // storage.
  auto i = [&](int k) { return w1(r, KDXR_RDWORK.i(k)); };
  auto d = [&](int k) { return w2(r, KDXR_RDWORK.i(k)); };
  RDSTRD(i(rdwork::IN1_START), i(rdwork::IN1_FROM), i(rdwork::IN1_ENTRY), i(rdwork::IN2_START), i(rdwork::IN2_FROM),
         i(rdwork::IN2_ENTRY), i(rdwork::INV_START), i(rdwork::INV_FROM), i(rdwork::INV_ENTRY), i(rdwork::OUT1_START),
         i(rdwork::OUT1_TO), d(rdwork::OUT1_GIVEN), i(rdwork::OUT2_START), i(rdwork::OUT2_TO), d(rdwork::OUT2_GIVEN),
         i(rdwork::OUTV_START), i(rdwork::OUTV_TO), d(rdwork::OUTV_GIVEN), d(rdwork::W1), d(rdwork::W2),
         w1(r, KDXR_WUDL03.i(1)), isec(r, 84), w1(r, KDXR_RDIBAS.i(5)), i(rdwork::SD1_BASIS), i(rdwork::SD2_BASIS),
         w1(r, KDXR_RDIBAS.i(6)), isec(r, 90), w1(r, KDXR_WUDL03.i(63)), r.intv, r.realv,
         w1(r, UU_KDXRC1.i(uurc1::ISCRATCH)), r.nmato, ilist(r, 269), ilist(r, 270));
}

// The argument record mixes views, work-area pointers placed by rxinit_arrays and addresses of
// shared words. What RXINIT writes through vlength and fresh therefore lands directly in UU_KDXRC1
// and KDXR_KDXRC8.
void call_rxinit(Run& r) {
  RxinitArgs a;
  a.complist = isec(r, 7);
  a.propopt = r.propopt.data();
  a.nodeopt = isec(r, 20);
  a.lintv = r.call.lintv;
  a.intv = r.intv;
  a.lrealv = r.call.lrealv;
  a.realv = r.realv;
  rxinit_arrays(a, r.call.wkarea1, r.call.wkarea2);
  a.vlength = &UU_KDXRC1.i(uurc1::VECLEN);
  a.fresh = &KDXR_KDXRC8.i(kdxrc8::NEWCOL);
  Int changed = 0;
  a.changed = &changed;
  // The prologue stores the two link counts first and the larger last: counts of 3 and 5 give nkr
  // 3, nks 5 and nkc 5.
  a.nkc = r.nlnk[2];
  a.nkr = r.nlnk[0];
  a.nks = r.nlnk[1];
  RXINIT(a);
}

// Three kinds of index meet in this list: isec and rsec take word numbers of KDXR_RDINDX, w1 and
// w2 take offsets held in the work records, and the counts are passed as values. An argument moved
// between them needs its helper changed too.
void call_rdbsst(Run& r) {
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP), nstg = r.intv(intv::NSTG), nspec = KDXR_KDXC32.i(kdxc32::NSPEC);
  const Int nvary = KDXR_KDXC32.i(kdxc32::NVARY), nofeedvary = -1;
  RDBSST(ncomp, nstg, r.nmati, w1(r, UU_KDXC15.i(1)), w1(r, UU_KDXC15.i(2)), isec(r, 7), rsec(r, 12),
         w2(r, KDXR_RDIBAS.i(7)), w2(r, KDXR_RDIBAS.i(8)), nspec, isec(r, 1), rsec(r, 2), isec(r, 55), nvary,
         isec(r, 29), w1(r, KDXR_RDWORK.i(rdwork::VARY_LOC)), isec(r, 30), isec(r, 31),
         w1(r, KDXR_RDWORK.i(rdwork::VARY_COMPS)), isec(r, 48), isec(r, 49), isec(r, 50),
         w1(r, KDXR_RDREAC.i(rdreac::FF_CODES)), isec(r, 52), isec(r, 53), isec(r, 86), isec(r, 54),
         w1(r, KDXR_RDREAC.i(rdreac::FF_COUNTS)), isec(r, 51), nofeedvary, isec(r, 108), isec(r, 109));
}

}  // namespace kdx
