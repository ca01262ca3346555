// PRTDPF: the decanter profiles of the block report: temperature, pressure, liquid and product
// rates and duty of every decanter with the rates of its two liquids, on the mole, mass and
// (when usable) standard-volume bases, then the decanter compositions in mole and mass fractions.
//   In: the decanter entries the driver converted to report units; their compositions; the
//   decanter stage list; the numbering direction; the label area (slots 1 temperature, 2
//   pressure, 3 duty, 4 mole flow); DU_VOLUSM word 1 (bit 0: standard-volume tables).
//   Out: report lines; the flow and duty vectors scaled in place; the mass fractions in the three
//   output areas. Status: none. Kept state: none.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/du/rfprnt.h"
#include "src/shared/store.h"
#include "engine/props/pputl.h"
#include "engine/report/report.h"
#include "src/report/pass.h"
#include "src/report/report.h"
#include "src/shared/weights.h"

namespace kdx {

namespace {

std::string num(Real v) { return fmt::G(v, 12, 5); }

// A value in SI converted to the report unit of quantity `code`; the unit's label in `label`.
Real to_report(Int code, Real si, std::string* label = nullptr) {
  Int one = 1;
  Real out = si;
  Word text[4];
  ZREP_VCONV1(&code, &one, &si, &out, text);
  if (label != nullptr) *label = unpack_words(text, 2);
  return out;
}

// Rows of one table in chunks that each fit the page: at least one decanter a chunk, so a page
// too short for the rule still moves the table on.
template <class Head, class Row>
void chunks(Int nd, Int extra, Head head, Row row) {
  for (Int j = 1; j <= nd;) {
    Int h = nd - j + 1;
    const Int length = ZREP_RPT.i(report::RPT_PAGE_LENGTH);
    if (length > 0) {
      Int m = length - ZREP_RPT.i(report::RPT_LINES_USED);
      if (h + 5 > m) {
        if (m < 10) m = length - 5;
        h = std::min(h, m - 5);
      }
    }
    h = std::max<Int>(h, 1);
    report::section(h + extra);
    head(j);
    for (Int i = j; i < j + h; ++i) row(i);
    j += h;
  }
}

}  // namespace

void PRTDPF(Int& nd, Int& nstg, Int& ncl, Int& direction, Int* idx, Real* t, Real* p, Real* l, Real* l1, Real* l2,
            Real* r, Real* r1, Real* r2, Real* q, Int* stages, Int* /*list*/, Word* labels, Real* x, Real* x1,
            Real* x2, Word& width, Real* mx, Real* mx1, Real* mx2, Word& volusm) {
  if (nd <= 0) return;
  const Real scale = report::scale();
  for (Real* v : {l, l1, l2, r, r1, r2, q})
    for (Int i = 0; i < nd; ++i) v[i] *= scale;
  auto stage = [&](Int i) { return direction == -1 ? nstg + 1 - stages[i - 1] : stages[i - 1]; };
  auto slot = [&](int k) { return fmt::A(unpack_words(labels + 4 * (k - 1), 2), 8); };
  auto comp = [&](Real* a, Int i) { return a + (i - 1) * ncl; };
  // The rates of a basis: the mole rate times the weight of each liquid's composition, worked in
  // SI so that the label printed is the unit the value is in.
  struct Basis {
    Int code;
    const char* title;
  };
  const std::vector<Basis> bases = {{11, "**** DECANTER MOLE PROFILES ****"},
                                    {10, "**** DECANTER MASS PROFILES ****"},
                                    {12, "**** DECANTER STDVOLPROFILES ****,"}};
  // Mole rates arrive in report units: this many of them make one SI mole rate.
  const Real mole_per_si = to_report(11, 1.0);
  for (const Basis& b : bases) {
    if (b.code == 12 && (volusm.i & 1) == 0) continue;
    auto weight = [&](Real* xa, Int i) {
      if (b.code == 10) return PPUTL_AVEMW(&ncl, idx, comp(xa, i));
      return PPUTL_AVEVL(&ncl, idx, comp(xa, i));
    };
    auto rate = [&](Real mole, Real* xa, Int i) {
      if (b.code == 11) return mole;
      return to_report(b.code, mole / mole_per_si * weight(xa, i));
    };
    std::string label;
    to_report(b.code, 0.0, &label);
    const std::string flow = b.code == 11 ? slot(4) : fmt::A(label, 8);
    chunks(
        nd, 9,
        [&](Int) {
          report::put({"", "", "", b.title, ""});
          report::put(" STAGE TEMPERATURE   PRESSURE   LIQUID RATE   PRODUCT RATE   HEAT DUTY");
          report::put(fmt::X(11) + slot(1) + fmt::X(2) + slot(2) + fmt::X(6) + flow + fmt::X(6) + flow + fmt::X(6) +
                      slot(3));
        },
        [&](Int i) {
          const Real lr = b.code == 11 ? l[i - 1] : rate(l1[i - 1], x1, i) + rate(l2[i - 1], x2, i);
          const Real pr = b.code == 11 ? r[i - 1] : rate(r1[i - 1], x1, i) + rate(r2[i - 1], x2, i);
          report::put(" " + fmt::I(stage(i), 3) + fmt::X(4) + num(t[i - 1]) + " " + num(p[i - 1]) + " " + num(lr) +
                      " " + num(pr) + " " + num(q[i - 1]));
        });
    chunks(
        nd, 5,
        [&](Int) {
          report::put({"", fmt::X(20) + "FLOW RATE" + fmt::X(23) + "PRODUCT RATE"});
          report::put(fmt::X(21) + flow + fmt::X(26) + flow);
          report::put(" STAGE" + fmt::X(8) + "LIQUID1" + fmt::X(7) + "LIQUID2" + fmt::X(13) + "LIQUID1" + fmt::X(7) +
                      "LIQUID2");
        },
        [&](Int i) {
          report::put(" " + fmt::I(stage(i), 3) + fmt::X(8) + num(rate(l1[i - 1], x1, i)) + fmt::X(2) +
                      num(rate(l2[i - 1], x2, i)) + fmt::X(8) + num(rate(r1[i - 1], x1, i)) + fmt::X(2) +
                      num(rate(r2[i - 1], x2, i)));
        });
  }
  auto table = [&](const char* title, Real* a) {
    Word name[4];
    for (int w = 0; w < 4; ++w) name[w] = pack4(std::string(title).substr(std::min<size_t>(4 * w, std::strlen(title))));
    Int one = 1;
    DU_RFPRNT(&nd, &ncl, &nd, a, name, idx, &direction, stages, &one, &width);
  };
  table("MOLE-X-PROFILE", x);
  table("MOLE-X1-PROFILE", x1);
  table("MOLE-X2-PROFILE", x2);
  auto mass = [&](Real* from, Real* to) {
    for (Int i = 1; i <= nd; ++i) {
      const Real* xi = comp(from, i);
      Real* mi = comp(to, i);
      Real sum = 0;
      for (Int c = 0; c < ncl; ++c) sum += xi[c] * CMPMW(idx[c]);
      for (Int c = 0; c < ncl; ++c) mi[c] = sum > 0 ? xi[c] * CMPMW(idx[c]) / sum : 0.0;
    }
  };
  mass(x, mx);
  mass(x1, mx1);
  mass(x2, mx2);
  table("MASS-X-PROFILE", mx);
  table("MASS-X1-PROFILE", mx1);
  table("MASS-X2-PROFILE", mx2);
}

}  // namespace kdx
