// Property utilities of the saved chemistry state that the liquid perturbation loops move: the
// species answers of a chemistry list, the per-component chemistry codes, and the activity-
// coefficient basis flag.
#pragma once
#include "core/types.h"

extern "C" {
// Species answers of a chemistry list of n species (component numbers in `list`, fractions x):
// `present` the number of species with a positive fraction, `nions` the number of charged
// species (charge vector at DMS_IPOFF1 word 14); flags(m) 1 for a present species, else 0;
// ions(1..nions) the positions of the charged species in the list. The record is not read.
void PPUTL_FINSUP(const kdx::Int* record, const kdx::Int* n, const kdx::Int* list, const kdx::Real* x,
                  kdx::Int* present, kdx::Int* nions, kdx::Int* flags, kdx::Int* ions);
// Per-component chemistry codes, indexed by component number (NCOMP entries): 2 for a component
// that a reaction or salt of the record's chemistry (word 3) touches, 1 for any other.
void PPUTL_PPCHEM(const kdx::Int* record, kdx::Int* codes);
// The activity-coefficient basis flag: 1, activity coefficients of this engine's liquids are on
// the basis the property monitor keeps as item 29.
void DMS_GETGAMUSBASIS(kdx::Real* flag);
}
