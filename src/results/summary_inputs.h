// The block summary's records of the rate-based input tables and of a thermosyphon reboiler.
#pragma once
#include "core/types.h"
#include "core/views.h"
#include "src/results/sumitems.h"
#include "src/shared/input_lists.h"

namespace kdx::results {

struct SummaryIn {
  Int* blkptr = nullptr;
  IVec intv;
  RVec realv;
  Int ncl = 0;
  Int* idx = nullptr;    // the column component list
  Word* work = nullptr;  // work area 2 of the run driver
  Int ialg = 0;
  Real missing = 1e35, scale = 1;
  Int imiss = 0;
  Real scaled(Real v) const { return input::given(v) ? v * scale : v; }
};

// "PRM2_INP", "HTLS_INP" and, for the sections and correlations there are, "VTPR_INP",
// "VTTR_INP", "PGC_INP", "TGC_INP", each after its sets.
void summary_input_tables(SummaryOut& o, const SummaryIn& in);
// "TREB_RES" (pressure, temperature, vapour fraction, circulation, duty, first-liquid fraction,
// mass and standard-volume circulation, sump direction and flows) and "TREB_XXY" (the outlet
// compositions); REALV 213 and 214 become missing for a bottom without sump circulation.
void summary_thermosyphon(SummaryOut& o, const SummaryIn& in);
// Forgets the sump direction code the thermosyphon record keeps (tests).
void reset_summary_inputs();

}  // namespace kdx::results
