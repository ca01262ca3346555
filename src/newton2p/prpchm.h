// PRPCHM: the stage's saved chemistry state during a liquid-flow perturbation loop of the
// equation-oriented electrolyte column. Before each perturbed liquid evaluation it moves the
// saved species fractions to those of the perturbed liquid (the added moles staying as the
// perturbed species) and refreshes the saved per-species values; the restore call (mode true)
// puts the base state back.
#pragma once
#include <vector>

#include "core/types.h"

namespace kdx {

// t, p: the stage's temperature and pressure; rec: its six-word property-option record (words
// 4 and 6 are set for the evaluation and put back); c: the perturbed component (0 in the
// restore call); l: the liquid flow before the step, d: the step; first: true (-1) on the
// loop's first call; mode: true (-1) for the restore call; rw: 4n reals, iw: 2n integers and one
// per component number (n = PPSTUB_IXTSAV word 2). Acts only with the equation-oriented flag
// and the electrolyte switch (KDXR_RDELEC word 3) both set.
void PRPCHM(const Real& t, const Real& p, Int* rec, const Int& c, const Real& l, const Real& d, const Int& first,
            const Int& mode, Real* rw, Int* iw);

// The property monitor's chemistry words while stage j's properties are evaluated (the species
// list, the stage's saved chemistry block, the evaluation's kind: derivatives or values), given
// back on leaving.
class StageChemistryWords {
 public:
  StageChemistryWords(Int j, bool derivs);
  ~StageChemistryWords();
  StageChemistryWords(const StageChemistryWords&) = delete;
  StageChemistryWords& operator=(const StageChemistryWords&) = delete;

 private:
  Int w61_ = 0, w62_ = 0;
};

// One loop of liquid-flow perturbations of a stage's difference derivatives: PRPCHM before each
// perturbed liquid evaluation and, when the loop ends, the restore call (made also when no flow
// was perturbed), so that the saved chemistry state is the base one again.
class ChemistryLoop {
 public:
  ChemistryLoop(Real t, Real p, const Int* rec);
  ~ChemistryLoop();
  ChemistryLoop(const ChemistryLoop&) = delete;
  ChemistryLoop& operator=(const ChemistryLoop&) = delete;
  // Component c (its component number) about to be stepped by d from the liquid total l.
  void perturb(Int c, Real l, Real d);

 private:
  Real t_, p_, l_ = 0, d_ = 0;
  Int rec_[6] = {};
  Int first_ = -1;
  std::vector<Real> rw_;
  std::vector<Int> iw_;
};

}  // namespace kdx
