// Results-summary records of the column's tray and packing sizing and rating.
#pragma once
#include "core/types.h"

extern "C" {
// Writes, for every section the calculation pass sized or rated, one row of its record, the
// sections in input order under an ID set of their numbers (SI values converted to report units
// as the sizing pages convert them):
//   "TSIZ_RES" tray sizing (INTV 613 sections): first and last stage, column diameter, downcomer
//              over column area, downcomer velocity, flow path length, stage of the largest diameter;
//   "PSIZ_RES" packed sizing (INTV 493): first and last stage, column diameter, fractional
//              approach to maximum capacity, maximum capacity factor, section pressure drop,
//              packed height, maximum liquid hold-up of a stage;
//   "PRAT_RES" packed rating (INTV 525): the same for the rated section;
//   "TRAT_RES" tray rating (INTV 659): first and last stage, maximum flooding factor and its
//              stage, section pressure drop, downcomer backup and its ratio to the tray spacing,
//              downcomer velocity.
// The mode word (1), the scratch vectors and the rate-based vector are not read.
void DU_TPSSUM(const kdx::Int* mode, kdx::Int* blkptr, const kdx::Int* lintv, const kdx::Int* lrealv,
               const kdx::Int* intv, const kdx::Real* realv, const kdx::Int* nstg, kdx::Real* t, kdx::Real* p,
               kdx::Real* l, const kdx::Real* rb);
}
