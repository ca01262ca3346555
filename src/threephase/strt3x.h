// The three-phase inside-out start's liquid split, which the outer loop's split repeats.
#pragma once
#include "core/types.h"
#include "src/threephase/threephase.h"

namespace kdx {

// Three-phase start: every stage and decanter node's liquid split into a first and a second
// liquid (liquid-liquid equilibrium, free-water, hybrid or simple split, or none), the phase state
// of each node, the local factors of the two liquids and the difference of their reciprocals, the
// count of two-liquid nodes and the decanters calculated apart. The contract's arguments that the
// routine reads, by position; status in argument 42 (0, or -1 when a free-water split leaves no
// first liquid).
struct Strt3xArgs {
  Int nstg = 0;                          // word 2 of TPSR_RD3X1 (nodes: word 5)
  Int nc = 0;                            // word 1 of TPSR_RD3X1
  Int ndec = 0;                          // word 4 of TPSR_RD3X1
  Real* x = nullptr;                     // 1 total liquid, NC x nodes
  Real* y = nullptr;                     // 2 vapour
  Real* t = nullptr;                     // 3
  Real* tw = nullptr;                    // 4
  Real* p = nullptr;                     // 5
  Real* x1 = nullptr;                    // 6
  Real* x2 = nullptr;                    // 7
  Real* b1 = nullptr;                    // 8
  Real* b2 = nullptr;                    // 9
  const Int* llflag = nullptr;           // 10 logical per node
  Real* props = nullptr;                 // 11 liquid-property profile of the nodes (KLL3X fills it)
  Real* alpha1 = nullptr;                // 13 NC x nodes
  Real* alpha2 = nullptr;                // 14
  const Int* complist = nullptr;         // 23
  const Int* nodeopt = nullptr;          // 24 six words per node; the second liquid's follow
  const Int* key = nullptr;              // 25 logical per component
  Int* state = nullptr;                  // 28 phase state per node
  const Int* nodec = nullptr;            // 29 logical per stage: no decanter
  const Int* tcode = nullptr;            // 30 per decanter
  const Real* tval = nullptr;            // 31 per decanter
  Real* u = nullptr;                     // 32 NC x nodes
  Int* separate = nullptr;               // 33 logical per node
  const Int* kset = nullptr;             // 34 per node
  const Real* kcoef = nullptr;           // 36 KLLCOF: 4 NC reals a set
  const Real* e1 = nullptr;              // 40 NC x nodes
  const Real* e2 = nullptr;              // 41
  Int* status = nullptr;                 // 42
  // The rest of the local model KLL3X fills per node (arguments 15-22, 26, 27 and the node's
  // liquid-property entries); arrays left null are scratch. kbasis: the basis of each K-value set.
  Kll3xModel model;
  const Int* kbasis = nullptr;
  // The user liquid-liquid K routine's integer and real parameters (at INTV and REALV words 4
  // and 5 of KDXR_KDXKLL), null when the column has none.
  const Int* kllipar = nullptr;
  const Real* kllrpar = nullptr;
  // The start's passes before the iteration: a node of one liquid that may hold two also gets the
  // factors of the liquid that would form beside it.
  bool absent = false;
};
void STRT3X(const Strt3xArgs& a);
// The pass STRT3X and the outer-loop split UPDT3X share; start: the working temperatures and the
// normalisation of the start, and no failure status from the splits.
void split_liquids_3x(const Strt3xArgs& a, bool start);

}  // namespace kdx
