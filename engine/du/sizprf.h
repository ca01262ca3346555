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
// Sketch of a tray's flow path for its number of passes (1 to 4), written to the report unit.
void DU_TRAYDR(const kdx::Int* unit, const kdx::Int* npass);
// Tray rating profile of a section: one line a stage from `first` to `last` for each panel the
// tray has (np of them; the lattice and custom trays one). Each panel gives three raw lists, the
// section's block of NSTG (flooding factor, backup over tray spacing, hole Froude number), and
// three converted vectors (downcomer velocity, backup, tray pressure drop), all indexed by stage, under the velocity, length and pressure-drop labels (four words each). A list
// the block does not hold is null and prints blank.
void DU_TRTPRFI(const kdx::Int* n, const kdx::Int* nstg, const kdx::Int* npass, const kdx::Int* first,
                const kdx::Int* last, const kdx::Int* type, const kdx::Real* r1, const kdx::Real* w1,
                const kdx::Real* r2, const kdx::Real* w2, const kdx::Real* r3, const kdx::Real* w3,
                const kdx::Real* r4, const kdx::Real* w4, const kdx::Real* r5, const kdx::Real* w5,
                const kdx::Real* r6, const kdx::Real* w6, const kdx::Real* r7, const kdx::Real* w7,
                const kdx::Real* r8, const kdx::Real* w8, const kdx::Real* r9, const kdx::Real* w9,
                const kdx::Real* r10, const kdx::Real* w10, const kdx::Real* r11, const kdx::Real* w11,
                const kdx::Real* r12, const kdx::Real* w12, const kdx::Word* labels, const kdx::Int* detail);
// Sizing basis of a named section, written to `unit`: one line a stage from `first` to `last`
// with the loads it was sized at, each list indexed by stage (csb the section's block, element 1
// its block's first stage) and converted to report units: vapour volume flow to the stage, vapour
// and liquid densities, liquid volume flow from it, the stage's pressure drop, Fair's capacity
// factor at flooding, the flow parameter and the liquid's surface tension. A null list prints blank.
void DU_TSZPRF2(const kdx::Int* nstg, const kdx::Int* first, const kdx::Int* last, const kdx::Int* unit,
                const kdx::Real* qv, const kdx::Real* rhov, const kdx::Real* rhol, const kdx::Real* ql,
                const kdx::Real* dp, const kdx::Real* csb, const kdx::Real* flv, const kdx::Real* sigma);
// The loads a named section was rated at, written to `unit`: vapour volume flow to each stage,
// the vapour and liquid densities and the liquid volume flow from it (lists indexed by stage).
void DU_TRTPRF2(const kdx::Int* nstg, const kdx::Int* first, const kdx::Int* last, const kdx::Int* unit,
                const kdx::Real* qv, const kdx::Real* rhov, const kdx::Real* rhol, const kdx::Real* ql);
}
