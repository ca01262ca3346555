// The stage hydraulics and the rating of the column's sections at its current profiles, as the
// run driver (after the solve) and the algorithm drivers (between outer iterations) call them.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/intv_words.h"
#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "engine/sizing/records.h"
#include "engine/sizing/tpsr.h"
#include "engine/sizing/words.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/input_lists.h"
#include "src/shared/message.h"
#include "core/format.h"
#include "src/sizing/sizing.h"
#include "src/shared/block_status.h"

namespace kdx {
namespace {

// Turns the 1-based positions kept in the shared index records into pointers for one SectionCall.
// The work-area lookups W1 and W2 give null for an offset below 1, so an absent list reaches the
// library as a null pointer. It holds the call by reference and must not outlive it.
struct Arrays {
  const SectionCall& c;
  Real* rv(Int pos) const { return input::at(c.realv, pos); }
  Int* iv(Int pos) const { return input::at(c.intv, pos); }
  Real* rlist(Int w) const { return input::raddr(c.intv, c.realv, w); }
  Real* R(int k) const { return rv(KDXR_RDINDX.i(k)); }
  Int* I(int k) const { return iv(KDXR_RDINDX.i(k)); }
  template <int N>
  Real* W2(const Record<N>& rec, int k) const {
    const Int off = rec.i(k);
    return off >= 1 ? reinterpret_cast<Real*>(c.wkarea2 + (off - 1)) : nullptr;
  }
  template <int N>
  Int* W1(const Record<N>& rec, int k) const {
    const Int off = rec.i(k);
    return off >= 1 ? reinterpret_cast<Int*>(c.wkarea1 + (off - 1)) : nullptr;
  }
};

// Gathers the stage hydraulics arguments from three places: lists in REALV and INTV found through
// w and wi, scratch in the work areas found through ws and W2, and shared records. Profiles the
// caller supplies in ld, la or va take precedence over the stored ones.
void hydpar(const Arrays& a, Int level) {
  const SectionCall& c = a.c;
  auto w = [&](int k) { return a.rv(KDXR_RDTPSR.i(k)); };
  auto ws = [&](int k) { return a.W2(KDXR_RDTPSR, k); };
  auto wi = [&](int k) { return a.iv(KDXR_RDTPSR.i(k)); };
  Word unused1{}, unused2{};
  const auto& f15 = UU_KDXC15;
  // HYDPAR takes these by non-const reference, so local copies keep the caller's SectionCall
  // unchanged. A maxit of zero or less falls back to the shared limit.
  Int nmati = TPSR_RDR3X1.i(rdr3x1::NFEED), fwater = c.fwater, maxit = c.maxit > 0 ? c.maxit : UU_KDXRC2.i(uurc2::MAXFL);
  // The top stage's free-water product and reflux: the solve's words while calculating, the
  // stored results in the report (the solve's words may belong to another block by then).
  Real fwp = c.report ? c.realv(91) : UU_KDXC11.r(uufw::FWP), fwr = c.report ? c.realv(90) : UU_KDXC11.r(uufw::FWR);
  // Arguments are matched by position only, and many neighbours share a type, so a swapped pair
  // would still compile. The RDTPSR words do not run in order towards the end (37, 35, 38, 36).
  // Word 4 is taken from the work area, not REALV, and word 2 is not passed.
  HYDPAR(TPSR_RD3X1.i(rd3x1::NSTG), TPSR_RD3X1.i(rd3x1::NDEC), TPSR_RD3X1.i(rd3x1::NC), nmati, a.I(rdindx::COMPS),
         a.I(rdindx::PROPREC), c.intv(intv::IALG), level, UU_KDXRC1.i(uurc1::PLEVEL), UU_KDXRC1.i(10), a.R(rdindx::T),
         a.R(rdindx::TV), a.R(rdindx::P), a.R(rdindx::L), a.R(rdindx::L1), a.R(rdindx::L2), a.R(rdindx::V),
         c.ld ? c.ld : a.rlist(222), a.rlist(224), a.rlist(225), a.rlist(223),
         c.la ? c.la : a.W2(KDXR_WUDL03, wudl03::LP), c.va ? c.va : a.W2(KDXR_WUDL03, wudl03::VP), a.R(rdindx::X),
         a.R(rdindx::X1), a.R(rdindx::X2), a.R(rdindx::Y), a.W1(f15, 1), a.W1(f15, 2), a.W2(KDXR_RDWORK, rdwork::FEEDF),
         a.W2(f15, 3), a.W2(f15, 5), a.W2(f15, 6), a.W2(f15, 7), a.W2(f15, 8), w(1), w(3), ws(4), w(5), w(6), w(7),
         w(8), w(9), w(10), w(11), w(12), w(13), w(14), w(15), a.W2(UU_KDXRC1, uurc1::SCRATCH), UU_KDXC10.r(uufw::TSUB),
         UU_KDXC16.r(kdxc16::P), UU_KDXC16.r(kdxc16::TOUT), UU_KDXC16.r(kdxc16::VF), UU_KDXC16.r(kdxc16::FLOW),
         a.rlist(394), fwater, UU_KDXC13.i(uufw::WATERID), fwp, fwr, maxit, UU_KDXRC7.r(15), a.R(rdindx::XA), &unused1,
         KDXR_RDREA1.i(words::LREACT), c.intv.data(), c.realv.data(), a.W2(KDXR_WUDL03, wudl03::BETA1), w(22), w(40),
         w(24), w(25), w(26), wi(27), wi(28), ws(29), ws(30), a.R(rdindx::TLT), w(32), w(33), w(34), &unused2,
         a.W2(KDXR_RDWRK2, rdwrk2::HVT), a.W2(KDXR_RDWRK2, rdwrk2::HLT), a.W2(f15, 9), a.W2(f15, 10),
         a.W2(KDXR_RDWRK2, rdwrk2::SVT), a.W2(KDXR_RDWRK2, rdwrk2::SLT), w(37), w(35), w(38), w(36), w(41), w(42),
         w(43), w(44), w(45), w(39), w(23), w(46), w(47), w(48), w(49), w(50), w(51), w(53), w(52), w(55), w(54), w(57),
         w(56), w(58), w(59), w(60), a.W2(f15, 11), a.W2(f15, 12), KDXR_RDNSLD.i(words::NCTOT));
}

}  // namespace

// Offsets are 1-based, so offset 1 is iplex itself. Null means no work area or no records, and
// callers must test for it.
Word* section_records(Word* iplex, int word) {
  const Int off = KDXR_RDTPSR.i(word);
  return (iplex != nullptr && off >= 1) ? iplex + (off - 1) : nullptr;
}

// Walks the records the last rating left in the work area, tray sections first and then packed
// ones. The same flag goes to every TPSRER call and is returned at the end. last_tray_only limits
// the tray reports to the last section but leaves the packed ones alone.
Int section_failures(Word* iplex, const Name8& routine, Int number, bool last_tray_only) {
  Int flag = 0;
  const Int level = UU_KDXRC1.i(uurc1::LEVEL);
  const Word* trays = section_records(iplex, 18);
  const Word* packs = section_records(iplex, 19);
  auto report = [&](const Int* rec) {
    namespace sec = tpsrsec;
    TPSR_TPSRER(rec, &level, &rec[sec::KIND - 1], &rec[sec::FINDING - 1], &rec[sec::FIRST - 1], &rec[sec::LAST - 1],
                &flag);
  };
  const Int ntray = trays ? KDXR_RDTPSR.i(16) : 0;
  for (Int k = 1; k <= ntray; ++k) {
    // Each record is six words, so section 3 starts at word 12. The tpsrsec positions are 1-based,
    // hence the -1 on each index.
    const Int* rec = &trays[6 * (k - 1)].i;
    // This test runs for each tray section even with last_tray_only, so an unconverged earlier
    // section still sets the flag and gives its message.
    if (rec[tpsrsec::CONVERGED - 1] == -1) {
      flag = -1;
      message(routine, 2, number, level,
              {"      ITERATIONS TO MEET PRESSURE DROP SPECIFICATIONS FOR SECTION",
               "      (" + fmt::I(rec[tpsrsec::NUMBER - 1], 12) + ") FAILED TO CONVERGE.  COLUMN DIAMETER WILL BE ",
               "      DETERMINED FROM FLOODING FACTOR SPECIFICATION."});
    }
    if (!last_tray_only) report(rec);
  }
  if (last_tray_only && ntray >= 1) report(&trays[6 * (ntray - 1)].i);
  const Int npack = packs ? KDXR_RDTPSR.i(17) : 0;
  for (Int k = 1; k <= npack; ++k) report(&packs[6 * (k - 1)].i);
  return flag;
}

// Computes the stage hydraulics, then sizes or rates the sections from them. The order matters:
// room is checked first, old section records are cleared, and TPSAR runs only after hydpar. A
// negative result is a failure; a skipped rating returns 0.
Int rate_sections(const SectionCall& c) {
  const Arrays a{c};
  const Int level = UU_KDXRC1.i(uurc1::LEVEL);
  // Without room for the stage hydraulics nothing can be rated; sections then fail the run.
  const Int n = TPSR_RD3X1.i(rd3x1::NSTG);
  for (int k = 1; k <= 15; ++k) {
    // Words 2 and 4 are exempt because hydpar does not take them from REALV. For the others both
    // ends of the list are tested: with 10 stages and position 501, positions 501 and 510 must
    // exist.
    if (k == 2 || k == 4) continue;
    const Int pos = KDXR_RDTPSR.i(k);
    if (a.rv(pos) == nullptr || a.rv(pos + n - 1) == nullptr) {
      const bool sections = KDXR_RDTPSR.i(16) > 0 || KDXR_RDTPSR.i(17) > 0 || KDXR_RDTPSR.i(20) > 0 ||
                            KDXR_RDTPSR.i(21) > 0;
      return sections ? -1 : 0;
    }
  }
  // The section records describe this rating only: a rating skipped below must not leave an
  // earlier pass's (or another block's) records for the end checks to read.
  for (const auto& [count, at] : {std::pair{16, 18}, std::pair{17, 19}})
    if (Word* rec = section_records(c.wkarea1, at))
      for (Int k = 0; k < 6 * std::max<Int>(KDXR_RDTPSR.i(count), 0); ++k) rec[k].i = 0;
  // Hydraulics messages are cut by two levels but not below 3, and never raised above the run's
  // level: 6 gives 4, 4 gives 3, 2 stays 2.
  hydpar(a, c.quiet ? 0 : std::min(level, std::max(level - 2, Int(3))));
  // A report reads the stored mode instead of working it out, because the flags of the solve may
  // have changed by then. Other calls work it out and store it for that later report.
  const bool rb = c.report ? VT_VTMODE.on(vtmode::RB_SIZING) : VT_VTMODE.i(words::VTCALC) >= 2 && VT_VTMODE.i(words::VTACTV) == 1;
  if (!c.report) VT_VTMODE.set(vtmode::RB_SIZING, rb);
  Int status = 0;
  // The hydraulics are already computed here, so a call with size off still gets them. An error
  // recorded in TPERR also stops the rating unless the call sets always, and the status stays 0.
  if (!c.size || (!c.always && TPSR_TPERR.i(tperr::HYDRAULICS) != 0)) return status;
  Int nstg = c.intv(intv::NSTG);
  const Int saved35 = c.intv(35);
  // INTV 35 is zero only while TPSAR runs in rate-based mode. An early return added before the
  // restore below would leave the block's input changed.
  if (rb) c.intv(35) = 0;
  // A list whose position is not given reaches a zero word instead of a word outside REALV.
  Word none{};
  auto list = [&](Int pos) {
    Real* p = input::at(c.realv, pos);
    return p != nullptr ? reinterpret_cast<Word*>(p) : &none;
  };
  auto sec = [&](int w) { return list(KDXR_RDTPSR.i(w)); };
  // The rate-based variant takes its own lists in four of the section places.
  const int wsec[11] = {5, rb ? 35 : 6, 7, rb ? 36 : 8, 9, rb ? 42 : 10, 11, rb ? 44 : 12, 13, 14, 15};
  Word* s[11];
  for (int k = 0; k < 11; ++k) s[k] = sec(wsec[k]);
  constexpr Int kErrorLevel = 2;  // the rating's warnings are level 3
  Int lintv = c.intv.size(), lrealv = c.realv.size();
  // quiet wins over errors_only. With errors_only a level of 4 becomes 2, while a level of 1 stays
  // 1.
  Int msglevel = c.quiet ? 0 : c.errors_only ? std::min(level, kErrorLevel) : level;
  Word zero1{}, zero2{}, zero3{};
  Word* rwork = c.wkarea2 + (UU_KDXRC1.i(uurc1::SCRATCH) - 1);
  Word* iwork1 = section_records(c.wkarea1, 18);
  Word* iwork2 = section_records(c.wkarea1, 19);
  // The pressure list is passed in place, so a rating can change the column's own profile. RPTSAR
  // and rate_and_move both copy it beforehand for this reason.
  TPSR_TPSAR(&nstg, list(KDXR_RDINDX.i(rdindx::P)), s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10],
             list(KDXR_RDINDX.i(rdindx::Q)), reinterpret_cast<Word*>(&lintv), reinterpret_cast<Word*>(c.intv.data()),
             reinterpret_cast<Word*>(&lrealv), reinterpret_cast<Word*>(c.realv.data()), rwork, &zero1,
             UU_KDXC16.data(), &zero2, reinterpret_cast<Word*>(&msglevel), &status, &zero3, iwork1, iwork2, sec(22),
             sec(rb ? 23 : 40));
  if (rb) c.intv(35) = saved35;
  return status;
}

// Loads the shared words that hydpar hands to HYDPAR from this block's REALV, so it must run
// before rate_sections. RPTSAR does this itself; rate_and_move does not. With VTCALC of 2 or more,
// the TV position is also redirected to the list named in VTIDX1.
void section_words(RVec realv) {
  UU_KDXC10.r(uufw::TSUB) = realv(94);
  UU_KDXC16.r(kdxc16::P) = realv(106);
  UU_KDXC16.r(kdxc16::TOUT) = realv(107);
  UU_KDXC16.r(kdxc16::VF) = realv(108);
  UU_KDXC16.r(kdxc16::FLOW) = realv(109);
  if (VT_VTMODE.i(words::VTCALC) >= 2) KDXR_RDINDX.i(rdindx::TV) = VT_VTIDX1.i(vtidx1::TV);
}

Int RPTSAR(const SectionCall& c, Real sizing_switch, Int* blkctl) {
  UU_KDXRC2.i(uurc2::IILM) = c.intv(intv::IILM);
  UU_KDXRC2.i(uurc2::IABS) = c.intv(intv::IABS);
  section_words(c.realv);
  SectionCall call = c;
  call.report = true;
  // Exactly -1e35 turns the section rating off; the stage hydraulics are still computed for the
  // report.
  call.size = sizing_switch != -1e35;
  call.maxit = c.intv(intv::MAXFL);
  // The missing marker is negative, so this takes the library's limit for a MAXFL not given.
  if (call.maxit <= 0) FLSH_FLASHMAXIT(&DMS_GLOBAL.i(dmsw::IMISS), &call.maxit);
  const Int n = TPSR_RD3X1.i(rd3x1::NSTG);
  Real* p = input::at(c.realv, KDXR_RDINDX.i(rdindx::P));
  const bool whole = p != nullptr && n >= 1 && input::at(c.realv, KDXR_RDINDX.i(rdindx::P) + n - 1) != nullptr;
  const std::vector<Real> solved = whole ? std::vector<Real>(p, p + n) : std::vector<Real>{};
  const Int status = rate_sections(call);
  // The report shows the column as it was solved; a pressure-updating rating moves nothing here.
  if (whole) std::copy(solved.begin(), solved.end(), p);
  // Only a block status still at 0 is replaced, so an earlier failure is not hidden by this one.
  if (blkctl != nullptr && blkctl[4] == 0 && status < 0) blkctl[4] = kPackingSizingFailed;
  return status;
}

// Word 34 alone is not enough: at least one of the four section counts must be positive, or there
// is nothing to take pressures from.
bool pressures_from_sections() {
  return UU_KDXRC2.i(34) == 1 && (KDXR_RDTPSR.i(16) > 0 || KDXR_RDTPSR.i(17) > 0 || KDXR_RDTPSR.i(20) > 0 || KDXR_RDTPSR.i(21) > 0);
}

// Compares stage by stage and fails at the first that moved too far. now must hold at least as
// many values as solved; an empty solved agrees.
bool pressures_agree(const std::vector<Real>& solved, const Real* now) {
  constexpr Real kLoosest = 1e-4, kLowest = 1e4;  // N/m2
  const Real given = UU_KDXRC7.r(1);
  // The given tolerance can only tighten the test: 1e-6 is used as it is, while 1e-3 or 0 gives
  // 1e-4.
  const Real tol = given > 0.0 && given < kLoosest ? given : kLoosest;
  // The 1e4 floor keeps the test from becoming too strict in vacuum: at 2000 N/m2 the allowed
  // change is 1 N/m2, not 0.2. The negated comparison makes a NaN pressure count as disagreement.
  for (size_t j = 0; j < solved.size(); ++j)
    if (!(std::abs(now[j] - solved[j]) <= tol * std::max(kLowest, std::abs(solved[j])))) return false;
  return true;
}

// Rates the sections between iterations and measures how far the pressures moved. Unlike RPTSAR it
// leaves the new pressures in REALV.
PressureMove rate_and_move(const SectionCall& c) {
  PressureMove m;
  const Int n = TPSR_RD3X1.i(rd3x1::NSTG);
  Real* p = input::at(c.realv, KDXR_RDINDX.i(rdindx::P));
  if (p == nullptr || n < 1 || input::at(c.realv, KDXR_RDINDX.i(rdindx::P) + n - 1) == nullptr) {
    m.status = -1;
    return m;
  }
  const std::vector<Real> before(p, p + n);
  SectionCall between = c;
  between.errors_only = true;
  m.status = rate_sections(between);
  Real sum = 0.0;
  for (Int j = 0; j < n; ++j) sum += (p[j] - before[static_cast<size_t>(j)]) * (p[j] - before[static_cast<size_t>(j)]) / 1e10;
  // The norm is in units of 1e5 N/m2 and is divided by n, not by its square root, so it is not an
  // RMS. Four stages each moved by 1000 N/m2 give sqrt(4e-4) / 4 = 0.005.
  m.dp = std::sqrt(sum) / static_cast<Real>(n);
  // settled looks at pressures only. A rating that failed before touching them also compares
  // equal, so status has to be read first.
  m.settled = pressures_agree(before, p);
  return m;
}

}  // namespace kdx
