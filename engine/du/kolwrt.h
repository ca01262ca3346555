// Profile writer of the distillation utility library: the stage tables of one profile set of
// the block report, and the column of a component's identifier for the composition tables.
#pragma once
#include <functional>
#include <string>

#include "core/types.h"

extern "C" {
// Writes the stage tables of one profile set to the report file: temperature, pressure,
// enthalpies and duty; stage flows, feeds and products; liquid and vapour mole fractions;
// K-values. Every array holds the printed stages in printed order (compositions and K-values NCL
// a stage, component fastest); `stages` the stage numbers as written; `labels` 26 unit-label
// slots of four words (slot 1 temperature, 2 pressure, 3 and 4 liquid and vapour enthalpy,
// 5 duty, 6 and 7 liquid and vapour flow, 8 and 9 liquid and vapour feed, 10 and 11 liquid and
// vapour product). The second-form flag selects nothing on this engine: both forms print alike.
// With the property-table flag 1 the set's property table follows: `rowlen` words a printed stage
// (its stage number, then rowlen - 1 values in report units), its headings 12 words a column
// (TGS_TGHEAD: property, phase, unit in three lines of four packed words; column 0 the stage),
// printed five columns to a block under "PROPERTY SETS". A column of two liquids hands their
// flows (l1, l2, in the liquid flow's unit) and mole fractions (x1, x2): each stage's first and
// second liquid follow its flows and its liquid's mole fractions; null for one liquid.
// `mass` and `stdvol` (null: not printed) hold five blocks of nprint values in report units: the
// liquid and vapour flows, the feed, the liquid and vapour products of the stage on that basis,
// printed under "MASS FLOW PROFILES" and "STDVOL FLOW PROFILES" with the units of slots 1 and 2 of
// `basis_labels` (four words a slot). `mx`, `mx1`, `mx2` and `my` (null: not printed) are the
// mass fractions of x, x1, x2 and y, laid out like them, printed after the K-values under
// "MASS-X-PROFILE", "MASS-X1-PROFILE", "MASS-X2-PROFILE" and "MASS-Y-PROFILE". A column that
// carries solids hands, per printed stage (null: none), the solids leaving with its liquid, the
// part of them its products take (both in the unit of slot 20) and their average molar enthalpy
// (slot 23), printed after the flows under "SOLIDS PROFILE". With the subcooled-reflux flag 1 the
// record DU_MFRRPT (report units) follows the first table under "SUBCOOLED REFLUX": the subcooled
// temperature, the subcooling duty, the subcooled liquid's enthalpy and the reflux flow, as the
// top stage: numbered 1, or NSTG (`nstg`) when the set numbers its stages from the bottom
// (`direction` -1; null: from the top).
void DU_KOLWRT(const kdx::Int* second_form, const kdx::Int* nprint, const kdx::Int* ncl, const kdx::Int* stages,
               const kdx::Word* labels, const kdx::Real* t, const kdx::Real* p, const kdx::Real* hl,
               const kdx::Real* hv, const kdx::Real* duty, const kdx::Real* l, const kdx::Real* v,
               const kdx::Real* feedl, const kdx::Real* feedv, const kdx::Real* feedu, const kdx::Real* prodl,
               const kdx::Real* prodv, const kdx::Int* idxcl, const kdx::Real* x, const kdx::Real* y,
               const kdx::Real* k, const kdx::Int* ptable, const kdx::Int* rowlen, const kdx::Word* headings,
               const kdx::Real* values, const kdx::Real* l1, const kdx::Real* l2, const kdx::Real* x1,
               const kdx::Real* x2, const kdx::Word* basis_labels, const kdx::Real* mass,
               const kdx::Real* stdvol, const kdx::Real* mx, const kdx::Real* my, const kdx::Real* mx1,
               const kdx::Real* mx2, const kdx::Real* solids, const kdx::Real* solid_products,
               const kdx::Real* solid_enthalpy, const kdx::Int* subcooled, const kdx::Int* nstg,
               const kdx::Int* direction);
}

namespace kdx::du {
// A component's identifier as the report prints it (its number when no ID table is published).
std::string component_id(Int comp);
// A stage-by-component table of the report under `title`: n rows (row k printed as stages[k]),
// the nc components idx[0..nc-1] five to a block, value(k, i) the entry of row k, column i.
void component_table(const std::string& title, Int n, Int nc, const Int* stages, const Int* idx,
                     const std::function<Real(Int row, Int comp)>& value);
}  // namespace kdx::du
