// Stage tables of the sizing and rating report: the tray sizing profile of a section and the
// packed section's profile, written to the report file.
#pragma once
#include "core/types.h"

extern "C" {
// Tray sizing profile of a section: one line a stage from `first` to `last` with the diameter
// (w1, in the unit `label`, two packed words), the total area (w4), the active area (w3) and the
// downcomer area (w2), the areas in the report's area unit. The vectors are indexed by stage.
void DU_TSZPRF(const kdx::Int* mode, const kdx::Int* n, const kdx::Int* nstg, const kdx::Int* npass,
               const kdx::Int* first, const kdx::Int* last, const kdx::Real* w1, const kdx::Real* w2,
               const kdx::Real* w3, const kdx::Real* w4, const kdx::Word* label);
// Packed section profile: one line a stage from `first` to `last` with the approach to flooding
// (the section's per-stage block, element 1 its first stage of the block), then the five profile
// vectors (pressure drop, packed height, pressure drop per height, liquid hold-up, liquid
// superficial velocity, indexed by stage) under the five unit labels (four words each).
void DU_PCKPRF(const kdx::Int* mode, const kdx::Int* nst, const kdx::Int* nstg, const kdx::Int* first,
               const kdx::Int* last, const kdx::Real* block, const kdx::Real* v1, const kdx::Real* v2,
               const kdx::Real* v3, const kdx::Real* v4, const kdx::Real* v5, const kdx::Word* labels,
               const kdx::Int* type, const kdx::Real* height);
}
