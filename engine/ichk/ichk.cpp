/*
 * Records what the three input-check entry points receive, in one process-wide record that calls()
 * exposes and reset() empties. Nothing is checked or reported back to the caller.
 */
#include "engine/ichk/ichk.h"

#include "core/text.h"

namespace kdx::ichk {
namespace {
Calls& c() {
  static Calls x;
  return x;
}
}  // namespace
const Calls& calls() { return c(); }
void reset() { c() = Calls{}; }
}  // namespace kdx::ichk

using kdx::Int;
using kdx::Real;
using kdx::Word;

// The codes are cleared first, so they describe the latest call while the count keeps growing.
extern "C" void ICHK_ZUPLOT(const Int*, const Int*, const Int* c1, const Int* c2, const Int* three, const Int* c4,
                            const Int* c5, const Int* c6, const Int* c7, const Int* c8, const Int* c9, const Int* c10,
                            const Int* c11, const Int* c12, const Int* c13, const Int* c14, const Int* c15,
                            const Int* c16, const Int* one) {
  auto& x = kdx::ichk::c();
  ++x.plots;
  x.plot_codes.clear();
  for (const Int* p : {c1, c2, three, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, one})
    x.plot_codes.push_back(*p);
}

// Appends one entry to each of three lists, so an index means the same call in all of them until
// reset().
extern "C" void ICHK_ZUHCRV(const Int* curve, const Int*, const Real*, const Int*, const Int*, const Real*,
                            const Int*, const Int*, const Int*, const Int*, const Int*, const Int* exchanger,
                            const Int*, const Word* name3, const Int*, const Int*, const Int*) {
  auto& x = kdx::ichk::c();
  ++x.curves;
  x.curve_numbers.push_back(*curve);
  x.exchangers.push_back(*exchanger);
  x.curve_names.push_back(kdx::rtrim(kdx::unpack_words(name3, 3)));
}

// Reads two consecutive words from nzc2, so the caller must pass the first of an adjacent pair.
extern "C" void ICHK_CHKNZC(const Int* nzc2, Word*) {
  auto& x = kdx::ichk::c();
  ++x.nzc;
  x.nzc_words[0] = nzc2[0];
  x.nzc_words[1] = nzc2[1];
}
