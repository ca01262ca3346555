// The column's shape as the set-up leaves it in the records: the counts the Newton systems and the
// rate-based structure size themselves by, and the switches that add unknowns and rows. Read once
// here; each system keeps its own shape for what only it needs, filled from this one.
#pragma once
#include "core/types.h"

namespace kdx {

struct ColumnShape {
  // Counts.
  Int nc = 0;          // components of the column list
  Int nctot = 0;       // with the solid components
  Int nsolid = 0;      // solid components
  Int nstg = 0;        // stages
  Int ndec = 0;        // decanters
  Int nsd = 0;         // stages and decanters
  Int nitem = 0;       // entries of the column arrays: stages, decanters, pumparounds, utilities
  Int npa = 0;         // pumparounds of the block
  Int npitem = 0;      // pumparound entries of the column arrays
  Int pawords = 0;     // row length of the pumparound code table
  Int pareal = 0;      // row length of the pumparound value table
  Int nfeed = 0;       // material feeds
  Int nprod = 0;       // material products
  Int nqin = 0;        // heat streams in
  Int nqout = 0;       // heat streams out
  Int nspec = 0;       // design specifications
  Int nvary = 0;       // manipulated variables
  Int nsec = 0;        // positions with a pressure-drop section
  Int ncomp = 0;       // components of the simulation
  // The stage unknowns.
  Int ncliq = 0;       // component-flow unknowns of a stage's (first) liquid
  Int ncvap = 0;       // component-flow unknowns of a stage's vapour
  Int ncliq2 = 0;      // component-flow unknowns of a stage's second liquid
  Int kform = 0;       // formulation code: 2 or more adds a total flow to each flow group
  Int ktop = 0;        // distillate phase: 0 liquid, 1 vapour, otherwise both
  Int offs_var = 0;    // offsets of the column's unknowns and rows in the flowsheet's system
  Int offs_eqn = 0;
  // Switches.
  bool eo = false;         // the streams are unknowns (equation-oriented mode)
  bool fractions = false;  // streams carry mole fractions rather than flows
  bool flashes = false;    // inlet flashes are in the system
  bool feed_vary = false;  // feed flow factors are unknowns
  bool simult = false;     // the design-specification equations are in the system
  bool rigorous = false;   // rigorous properties
  bool fw = false;         // free water
  Int water = 0;           // the free-water component
  bool tv = false;         // vapour temperatures are unknowns
  bool tsr = false;        // the bottom loop (thermosyphon reboiler) is part of the column
  bool subcool = false;    // the last pumparound is the subcooled reflux
  Int bottom = 0;          // bottom configuration code
  Int rea9[32] = {};       // KDXR_RDREA9 words 1..31: column specifications and their unknowns
  Int r3x6[16] = {};       // KDXR_RDR3X6 words 1..15: the specifications' items and row counts

  static ColumnShape read();
};

}  // namespace kdx
