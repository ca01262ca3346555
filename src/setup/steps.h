// Steps of the set-up drivers that other steps and the tests reach; not for other subsystems.
#pragma once
#include "core/text.h"
#include "core/types.h"
#include "core/views.h"

namespace kdx::setup {

// What the column-specification steps hand on to the later steps of the set-up.
struct SpecState {
  bool top_heat = false;     // an inlet heat stream sits on stage 1
  bool bottom_heat = false;  // an inlet heat stream sits on stage NSTG
  bool df = false;           // D:F given
  bool bf = false;           // B:F given
  bool tq = false;           // Q1 taken from the top heat stream
  bool bq = false;           // QN taken from the bottom heat stream
  Int rows[3] = {0, 0, 0};   // the first three rows of the COL-SPECS table
};

// Counts the column specifications, turns D:F and B:F into their records, takes end-stage heat
// streams as duties, settles RDV against T1 and classifies the pair (words 1-3 of UU_KDXRC1).
// q holds the stage duties. Status -3 in word 7 of UU_KDXRC1 on a count other than 2 or an
// unaccepted pair.
void column_spec_pairs(SpecState& s, IVec intv, RVec realv, RVec q, Int nstg);
// Type code of a pair code (0 for an unaccepted pair).
Int spec_type(Int pair);
// The COL-SPECS table to the history file.
void spec_table(SpecState& s, const Word* blockid);

}  // namespace kdx::setup

namespace kdx::setup {

// The column as the product pass and the product checks see it: input vectors, counts and the
// two work areas in which the work records locate the column arrays.
struct Column {
  Int nstg = 0, nfeed = 0, nprod = 0;
  IVec intv;
  RVec realv;
  const Int* outlets = nullptr;
  Word* area1 = nullptr;  // integer work area
  Word* area2 = nullptr;  // real work area
  IVec iarr(Int offset, Int n) const { return ivec(area1 + offset - 1, n); }
  RVec rarr(Int offset, Int n) const { return rvec(area2 + offset - 1, n); }
};

// What the product pass hands on.
struct Products {
  bool liquid_overhead = false;  // a liquid product leaves stage 1
  bool vapour_overhead = false;  // a vapour product leaves stage 1
  bool b = false;                // an outlet heat stream leaves stage 1
  bool d = false;                // an outlet heat stream leaves stage NSTG
  bool solids = false;           // a liquid side draw given in mole or standard volume
};

// Places the products on their stages with their side-draw specifications, refuses flows given
// for the end products (7680), maps outlet and pumparound heat streams. Status -3 in word 7 of
// UU_KDXRC1 with 7700 when a mole or volume liquid draw meets nonconventional solids.
void product_pass(const Column& c, Products& p);

// After the flow set-up: overhead products against RDV and T1 (7760-7790), side draws below the
// floor cleared and summed into word 8 of UU_KDXC11. Status -3.
void overhead_checks(const Column& c, const Products& p);
// The missing member of the specification pair from the pair code.
void complete_pair();
// Net feed, the missing end rate and its partner from the pair code; -4 with 7800 when out of
// balance.
void mass_balance(const Column& c);

}  // namespace kdx::setup
