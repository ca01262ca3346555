// Input check library: the checks of the engine's own sentences that a block's input may carry
// (profile plots, heating curves, the NZC words of equation-oriented use). The column input of
// this engine has none of those sentences, so the checks find nothing; each keeps what its last
// call was given, for tests.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"

extern "C" {
// Plot requests of the block: INTV, LINTV, then the INTV word numbers of the plot sentence
// (302, 279, the three-phase word, 278, 289, the ten words 280..288 and 300 as the caller lists
// them, 301) and 1.
void ICHK_ZUPLOT(const kdx::Int* intv, const kdx::Int* lintv, const kdx::Int* c1, const kdx::Int* c2,
                 const kdx::Int* three, const kdx::Int* c4, const kdx::Int* c5, const kdx::Int* c6,
                 const kdx::Int* c7, const kdx::Int* c8, const kdx::Int* c9, const kdx::Int* c10,
                 const kdx::Int* c11, const kdx::Int* c12, const kdx::Int* c13, const kdx::Int* c14,
                 const kdx::Int* c15, const kdx::Int* c16, const kdx::Int* one);
// One heating curve of the block: its curve number, its options (integers, one real, a count and
// the first value of a real list), four more options, two fixed codes (2 and the exchanger:
// 7 condenser, 6 reboiler), the block's third control word, the sentence name (three packed
// words) and three initial values.
void ICHK_ZUHCRV(const kdx::Int* curve, const kdx::Int* o2, const kdx::Real* o3, const kdx::Int* o4,
                 const kdx::Int* n, const kdx::Real* first, const kdx::Int* o7, const kdx::Int* o8,
                 const kdx::Int* o9, const kdx::Int* o10, const kdx::Int* two, const kdx::Int* exchanger,
                 const kdx::Int* control, const kdx::Word* name3, const kdx::Int* i1, const kdx::Int* i2,
                 const kdx::Int* i3);
// The two NZC words of the block (the second follows the first) and the block's first argument.
void ICHK_CHKNZC(const kdx::Int* nzc2, kdx::Word* block);
}

namespace kdx::ichk {
struct Calls {
  Int plots = 0, curves = 0, nzc = 0;
  std::vector<Int> plot_codes;          // the 16 word numbers and the last argument of the last plot call
  std::vector<std::string> curve_names;  // the sentence of every curve call, in order
  std::vector<Int> curve_numbers, exchangers;
  Int nzc_words[2] = {0, 0};
};
const Calls& calls();
void reset();
}  // namespace kdx::ichk
