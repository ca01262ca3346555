// The reversible sump flow shared by the Newton systems (three-phase Newton, energy-balance
// sub-solve, rate-based): with a divided sump (bottom code 3 or 6) liquid passes either way between
// the cold sump (stage NSTG - 1) and the hot sump (stage NSTG) through their ordinary draw lists.
// One unknown F, the net flow cold -> hot, and three rows tie the two draws to it:
//   - a linking row on a sump stage where both liquids take part (their fractions to the other
//     sump are equal), inside that stage's rows, which also takes one closing draw row away;
//   - forward  = [cold L1] L1(a) phi1 + [cold L2] L2(a) phi2 - max(F, 0)  (after the last item),
//   - backward = [hot L1]  L1(b) phi1 + [hot L2]  L2(b) phi2 - max(-F, 0).
// Each system's set-up fills KDXR_RVFLOW in its dimension pass; every other piece reads it.
#pragma once
#include <functional>
#include <vector>

#include "core/types.h"
#include "core/views.h"

namespace kdx {

namespace rvflow {       // KDXR_RVFLOW (word 1 real, the others integers; a word is present when > 0)
constexpr int F = 1;     // the net flow cold -> hot (negative: hot -> cold)
constexpr int POS = 2;   // position of F in the unknown vector; 0: no reversible flow
constexpr int COLD = 3;  // cold sump stage (NSTG - 1); 0 when the bottom code is not 3 or 6
constexpr int HOT = 4;   // hot sump stage (NSTG)
// Per sump and liquid: position of its flow unknown, of the draw-fraction unknown of its entry to
// the other sump, and that entry's number in the liquid's draw list.
constexpr int C1FLOW = 5, C1FRAC = 6, C1ENT = 7;
constexpr int H1FLOW = 8, H1FRAC = 9, H1ENT = 10;
constexpr int C2FLOW = 11, C2FRAC = 12, C2ENT = 13;
constexpr int H2FLOW = 14, H2FRAC = 15, H2ENT = 16;

// The words of one set-up, 1..16, before they go to the record.
struct Words {
  Int w[17] = {};
  Real f = 0.0;
  bool on(int k) const { return w[k] > 0; }
  bool exists() const { return w[POS] > 0; }
  // The three word numbers (flow, fraction, entry) of a sump (cold or hot) and a liquid (1 or 2).
  static int flow(bool hot, int liquid) { return liquid == 1 ? (hot ? H1FLOW : C1FLOW) : (hot ? H2FLOW : C2FLOW); }
  // Whether stage j carries the linking row, and the two fraction columns it holds.
  bool linking(Int j, Int& col1, Int& col2) const;
  // The draw-row counts a sump stage's liquids give up (on any stage, both 0).
  void lowers(Int j, Int& rows1, Int& rows2) const;
};

// Where a layout keeps a liquid's flow unknown and a draw entry's fraction unknown.
struct Placing {
  std::function<Int(Int m, int liquid)> flow;             // the flow position of item m's liquid
  std::function<Int(Int m, int liquid, Int entry)> frac;  // the position of global entry `entry`
};

// The common set-up: which liquids of the two sump stages take part (phase flags; liquid 2 also
// needs the three-phase flag), their positions, and F as unknown nvar + 1 when both sumps have a
// part. A taking-part liquid with no draw entry to the other sump is a configuration the
// equations cannot hold: its words stay 0 and the status names it (1 cold L1, 2 cold L2, 3 hot
// L1, 4 hot L2; the first one found).
Int rvf_place(Int bottom, Int nstg, bool three, IVec first1, IVec first2, IVec dest1, IVec dest2, IVec l1, IVec l2,
              const Placing& at, Int& nvar, Words& out);
// Writes words 2..16 of the record (word 1 is left to the packing services).
void rvf_store(const Words& w);
Words rvf_load();
// The text of a set-up failure.
const char* rvf_failure(Int status);

// Rate-based index service (kind 1: first unknown of an item; kind 9: first liquid draw-fraction
// unknown). Null: the three-phase Newton layout.
using RateIndex = std::function<Int(Int m, Int kind)>;

// The pieces shared by the residual and Jacobian of the balance rows: the residual of row 1
// (forward) or 2 (backward) and its derivatives with respect to the two liquid flows, the two
// fractions and F.
struct Balance {
  Real r = 0.0, dflow[3] = {}, dfrac[3] = {}, dF = 0.0;
  bool has[3] = {};
};
Balance rvf_balance(const Words& w, int row, RVec l1flow, RVec l2flow, RVec phi1, RVec phi2, Real f);
// The columns of balance row 1 or 2 in pattern order: the flow block of liquid 1 (n1 consecutive
// columns from its flow position), its fraction, the flow block of liquid 2 (n2), its fraction, F.
std::vector<Int> balance_cols(const Words& w, int row, Int n1, Int n2);
// The derivative of -max(F, 0) (row 1) or -max(-F, 0) (row 2): at F = 0 the mean of both sides.
Real dmax(int row, Real f);

}  // namespace rvflow

// Set-ups. Status as rvf_place.
Int KDXR_RVF_SETUP(IVec vstart, IVec ntail, IVec first1, IVec first2, IVec firstV, IVec dest1, IVec dest2, IVec l1,
                   IVec l2, IVec v, Int& nvar, const rvflow::RateIndex* index);
Int EB3_RVF_SETUP(IVec w, IVec first1, IVec first2, IVec firstV, IVec dest1, IVec dest2, IVec l1, IVec l2, IVec v,
                  Int& nvar);

// Linking row pieces (stage j; rows1/rows2 the caller's liquid draw rows still owed).
void RVFNAM(Int j, Int& rows1, Int& rows2);
void RVFDM1(Int j, Int& neq, Int& nnz, Int& rows1, Int& rows2);
void RVFRS1(Int j, RVec phi1, RVec phi2, Int& row, RVec res, Int& rows1, Int& rows2);
void RVFJC1(Int j, Int& nrow, Int& pos, RVec jac, Int& rows1, Int& rows2);
void RVFSP1(Int j, Int& nrow, Int& pos, IVec irow, IVec jcol, Int& rows1, Int& rows2);

// Balance rows, three-phase Newton and rate-based layouts (residuals scaled by DU_RDREA4 word 3).
void RVFDM2(Int& neq, Int& nnz);
void RVFRS2(RVec l1flow, RVec l2flow, RVec phi1, RVec phi2, Int& row, RVec res);
void RVFJC2(Int nc, IVec cls, RVec l1flow, RVec l2flow, RMat l1, RMat l2, RVec phi1, RVec phi2, RVec x, Int& row,
            Int& pos, RVec jac);
void RVFSP2(const void* unused, IVec cls, Int& row, Int& pos, IVec irow, IVec jcol);

// Balance rows, energy-balance system (unscaled; one column per liquid flow).
void RVFEB4(Int& neq, Int& nnz);
void RVFEB1(RVec l1flow, RVec l2flow, RVec phi1, RVec phi2, Int& row, RVec res);
void RVFEB2(RVec l1flow, RVec l2flow, RVec phi1, RVec phi2, Int& pos, RVec jac);
void RVFEB3(Int& row, Int& pos, IVec irow, IVec jcol);

// The net sump flow after a solve into REALV words 213 (kmol) and 214 (its mass flow).
void RVFSLN(IVec first1, IVec first2, IVec dest1, IVec dest2, RVec phi1, RVec phi2, RVec l1flow, RVec l2flow, Int nc,
            IVec comps, RMat x, RVec realv);

}  // namespace kdx
