// Input check of NQ curves: enough flow-independent design specifications to fix the product
// flows while the stage count changes, and a feasible place for every feed and product on the
// shortened column of each curve.
//
// In:     the entry's arguments (curve count 1560, stage-count list 1541, feed and product
//         option tables 1619 and 1623, feed and product stage lists), the findings of the product
//         group and the flow-independent specification count of the design-specification group.
// Out:    messages 8400 to 8413; the curve switch (INTV 1562) set to 0 when the specifications
//         are too few; an infeasible feed or product option becomes 5 (relative to the feed).
// Status: none.
// Kept:   none.
#include <string>
#include <vector>

#include "core/format.h"
#include "core/intv_words.h"
#include "src/entries/zudl03.h"

namespace kdx::zudl03 {
namespace {

constexpr Int kRelativeToFeed = 5;

// Options 2 and 3 keep the stream's stage from the bottom or from the top of the column; the
// shortened column of a curve may no longer hold it. Returns the message number, 0 when it fits.
Int infeasible(Int option, Int stage, Int nstg, Int k, Int below, Int above) {
  if (option == 2 && stage > k) return below;
  if (option == 3 && stage < nstg - k) return above;
  return 0;
}

void warn(Int number, const char* what, Int c, Int stream) {
  const bool below = number % 2 == 0;
  const std::string w(what);
  issue("ZUDL03", 3, number,
        {line("WARNING: THE SPECIFIED REMAINING " + w + " OPTION IS NOT FEASIBLE"),
         line("BECAUSE THE " + w + " WOULD BE " + (below ? "BELOW THE LAST" : "ABOVE THE FIRST") + " STAGE."),
         line("IT IS CHANGED TO \"RELATIVE TO FEED\"."),
         line("NQ-CURVE \"" + fmt::I(c, 4) + "\"; " + w + " \"" + stream_id(stream) + "\"")});
}

// Steps 2 and 3: one option table, entry (stream, curve) stream-major.
void positions(const Input& in, int table_word, int stage_word, Int streams, const Int* ids, Int below, Int above,
               const char* what) {
  const Int curves = in.intv(1560), nstg = in.intv(intv::NSTG);
  for (Int i = 1; i <= streams; ++i) {
    const Int stage = ilist(in, stage_word, i);
    for (Int c = 1; c <= curves; ++c) {
      Int& option = in.intv(in.intv(table_word) + (i - 1) * curves + c - 1);
      const Int number = infeasible(option, stage, nstg, ilist(in, 1541, c), below, above);
      if (number == 0) continue;
      warn(number, what, c, ids[i - 1]);
      option = kRelativeToFeed;
    }
  }
}

}  // namespace

void check_nq_curves(const Input& in, const Findings& f, Int flow_independent) {
  if (!given(in.intv(1560)) || in.intv(1560) <= 0) return;
  const Int ndec = given(in.intv(intv::DEC_COUNT)) ? in.intv(intv::DEC_COUNT) : 0;
  const Int npa = given(in.intv(intv::NPA)) ? in.intv(intv::NPA) : 0;
  const Int m = in.nmato() - f.not_products - ndec + npa;
  if (flow_independent < m) {
    issue("ZUDL03", 3, 8400,
          {line("TOTAL NUMBER OF FLOW INDEPENDENT DESIGN SPECIFICATIONS"),
           line("IS LESS THAN THE TOTAL NUMBER OF PRODUCT STREAMS"),
           line("(OTHER THAN STEAMS FROM DECANTERS) PLUS       PUMPAROUNDS."), line("NQ-CURVE CALCULATIONS ARE SKIPPED.")});
    // The curves are skipped whatever the message level lets through.
    in.intv(1562) = 0;
    return;
  }
  positions(in, 1619, intv::FEED_STAGES, in.nmati(), in.inlets, 8410, 8411, "FEED");
  positions(in, 1623, intv::PRODUCT_STAGES, in.nmato(), in.outlets, 8412, 8413, "PRODUCT");
}

}  // namespace kdx::zudl03
