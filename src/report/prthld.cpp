// PRTHLD: the echo of the reacting stage ranges, the hold-ups and the residence times, then the
// report block of every reaction or chemistry paragraph the column uses.
//   In: INTV (counts 367 or 424, 376, 381; stage lists 364/365/366 or 442/443/444, 368/369,
//   377/378; REALV lists 370-375, 379, 380), REALV, the property options, the work vectors, NSTG,
//   the reaction counts, the column component list, the report-width flag, the phase count.
//   Out: report lines. Status: none. Kept state: none.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/store.h"
#include "engine/du/prt2rf.h"
#include "engine/ivab/ivab.h"
#include "src/report/echo.h"
#include "src/report/pass.h"
#include "src/report/report.h"

namespace kdx {

namespace {

using report::EchoLists;

std::string range(Int first, Int last, int gap) { return fmt::X(4) + fmt::I(first, 3) + fmt::X(gap) + fmt::I(last, 3); }

void reaction_ranges(const EchoLists& l) {
  const bool own = l.count(367) > 0;
  const Int n = own ? l.iv(367) : l.iv(424);
  if (!dms::position_given(n, l.imiss)) return;
  const Int w1 = own ? 364 : 442, w2 = own ? 365 : 443, wp = own ? 366 : 444;
  report::section(n + 4);
  report::put({"", "   **** REAC-STAGES SPECIFICATIONS ****", "",
               fmt::X(4) + "STAGE" + fmt::X(2) + "TO" + fmt::X(2) + "STAGE" + fmt::X(12) + "REACTIONS/CHEMISTRY ID"});
  for (Int k = 1; k <= n; ++k) {
    const Int ptr = l.at(wp, k);
    if (dms::is_marker(ptr, l.imiss)) continue;
    const Int abs = std::llabs(ptr);
    Int a = 0, b = 0, c = 0;
    DMS_LOCATM(&abs, &a, &b, &c);
    std::string id(8, ' ');
    if (a >= 1) {
      const Int at = ptr < 0 ? a + 3 : a + plex(a + 4).i;
      id = unpack4(plex(at)) + unpack4(plex(at + 1));
    }
    const Int first = l.at(w1, k);
    report::put(range(first, l.last(w2, k, first), 8) + fmt::X(21) + id);
  }
}

// The first hold-up given of a phase's three lists (their bases' codes in turn) into the text.
Real holdup(const EchoLists& l, const Int (&words)[3], Int k, Word* label, Word* text) {
  static constexpr Int kCodes[3] = {27, 18, 51};
  for (int b = 0; b < 3; ++b) {
    const Real v = l.rat(words[b], k);
    if (dms::below_marker(v, l.rmiss)) return report::convert_into(kCodes[b], v, label, text);
  }
  return report::convert_into(0, l.rmiss, label, text);
}

void holdups(const EchoLists& l) {
  const Int n = l.count(376);
  if (n == 0) return;
  report::section(n + 4);
  report::put({"", "   **** HOLD-UP SPECIFICATIONS ****", "",
               fmt::X(4) + "STAGE" + fmt::X(2) + "TO" + fmt::X(2) + "STAGE" + fmt::X(5) + "LIQUID HOLDUP" + fmt::X(8) +
                   "VAPOR HOLDUP"});
  for (Int k = 1; k <= n; ++k) {
    Word lab1[2]{}, lab2[2]{}, t1[5]{}, t2[5]{};
    const Real liq = holdup(l, {371, 373, 375}, k, lab1, t1), vap = holdup(l, {370, 372, 374}, k, lab2, t2);
    const Int first = l.at(368, k);
    report::put(range(first, l.last(369, k, first), 8) + fmt::X(7) + report::field(t1, liq, 10) + " " +
                unpack_words(lab1, 2) + fmt::X(2) + report::field(t2, vap, 10) + " " + unpack_words(lab2, 2));
  }
}

void residence_times(const EchoLists& l) {
  const Int n = l.count(381);
  if (n == 0) return;
  report::section(n + 5);
  report::put({"", "   **** RESIDENCE TIME SPECIFICATIONS ****", "", fmt::X(39) + "RESIDENCE TIME",
               fmt::X(4) + "STAGE" + fmt::X(2) + "TO" + fmt::X(2) + "STAGE" + fmt::X(10) + "LIQUID PHASE" + fmt::X(9) +
                   "VAPOR PHASE"});
  auto time = [&](Real v, Word* label, Word* text) {
    return dms::below_marker(v, l.rmiss) ? report::convert_into(24, v, label, text) : report::convert_into(0, l.rmiss, label, text);
  };
  for (Int k = 1; k <= n; ++k) {
    Word lab1[2]{}, lab2[2]{}, t1[5]{}, t2[5]{};
    const Real liq = time(l.rat(380, k), lab1, t1), vap = time(l.rat(379, k), lab2, t2);
    const Int first = l.at(377, k);
    report::put(range(first, l.last(378, k, first), 8) + fmt::X(12) + report::field(t1, liq, 10) + " " +
                unpack_words(lab1, 2) + fmt::X(2) + report::field(t2, vap, 10) + " " + unpack_words(lab2, 2));
  }
}

// Every paragraph the column uses: each stage range's own, or the validation library's list.
void paragraphs(const EchoLists& l, Int* propopt, Real* rwork, Int* iwork1, Int* iwork2, Int nstg, Int ncomp,
                Int* idxcl, Int nreac, bool wide, Word* wk1, Word* wk2, Int nphase) {
  std::vector<Int> ptrs;
  const Int own = l.iv(367);
  if (own != 0 && dms::not_marker(own, l.imiss)) {
    for (Int k = 1; k <= own; ++k) ptrs.push_back(l.at(366, k));
  } else if (iwork2 != nullptr && nstg >= 1) {
    Int result[2]{};
    IVAB_KDXCHM(l.intv, propopt, result, iwork2, iwork2 + nstg, iwork2 + 2 * nstg);
    for (Int k = 0; k < result[0] && k < nstg; ++k) ptrs.push_back(iwork2[2 * nstg + k]);
  }
  const Int flag = wide ? -1 : 0;
  for (Int ptr : ptrs) {
    if (dms::is_marker(ptr, l.imiss)) continue;  // no paragraph to report for a range without one
    DU_PRT2RF(&ptr, &nreac, &ncomp, rwork, iwork1, idxcl, &flag, wk1, wk2, &nphase);
  }
}

}  // namespace

void PRTHLD(Int& lintv, Int& lrealv, Int* intv, Real* realv, Word* wk1, Word* wk2, Int* propopt, Real* rwork,
            Int* iwork1, Int* iwork2, Int& nstg, Int& ncomp, Int* idxcl, Int& nreac, Word& width, Int& nphase) {
  if (intv == nullptr) return;
  const report::EchoLists l = report::echo_lists(intv, realv, lintv, lrealv);
  reaction_ranges(l);
  holdups(l);
  residence_times(l);
  paragraphs(l, propopt, rwork, iwork1, iwork2, nstg, ncomp, idxcl, nreac, width.i == 1, wk1, wk2, nphase);
}

}  // namespace kdx

namespace kdx::report {

// The driver's call, with work vectors from the pass's scratch.
void reaction_echo(Pass& p) {
  Word wk1{}, wk2{}, width{};
  width.i = report_width(p);
  const Int nstg = std::max<Int>(p.nstg, 1);
  IVec iw1 = p.scratch.ints(3 * nstg), iw2 = p.scratch.ints(3 * nstg);
  RVec rw = p.scratch.reals(std::max<Int>(p.ncomp, 1));
  if (iw2.size() == 0 || rw.size() == 0) return;
  Int nreac = 0;
  PRTHLD(p.lintv, p.lrealv, p.intv, p.realv, &wk1, &wk2, p.propopt, &rw(1), &iw1(1), &iw2(1), p.nstg, p.ncomp,
         p.idxcl_arg, nreac, width, p.nsub);
}

}  // namespace kdx::report
