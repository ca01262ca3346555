// Routines of the neighbouring subsystems that the run driver calls. Until a subsystem is built,
// its routine here is a placeholder: those with a status leave kNotBuilt and say so; those
// without one do nothing that the driver relies on.
#pragma once
#include "core/types.h"
#include "src/driver/call.h"

namespace kdx {

// Internals translation into sizing and rating sections (input check).
void ZTPCA(Int lintv, Int* intv, Int lrealv, Real* realv);
// Equation-oriented input check in the run-time scope; err non-zero on an input error.
void RDEOCK(const Int* blkptr, Int* blkctl, Int* intv, Real* realv, Int* propopt, Int* inlets, Int* outlets,
            Int& err, Int scope);

// Rate-based model.
void VTOFFL(const ColumnCall& c);
void VTLOCR(const ColumnCall& c, Int rows, Int mode);
void VTPADJ(const ColumnCall& c);
void VTDRIV(const ColumnCall& c);
void VTFINL(const ColumnCall& c);

// Algorithm drivers; status in word 7 of UU_KDXRC1.
void UDL03(const ColumnCall& c);
void UDL03Q(const ColumnCall& c);
void UDL03K(const ColumnCall& c);
void UDL03Z(const ColumnCall& c);
void UDL3ZR(const ColumnCall& c);
void UDL03N(const ColumnCall& c);
void UDL3ZN(const ColumnCall& c);
void RD3SNP(const ColumnCall& c);

// NQ curves; status in word 7 of UU_KDXRC1.
void NQCURV(const ColumnCall& c);

// Results: outlet streams and stage profiles; the results hierarchy.
void UDL03B(const ColumnCall& c, Int table);
void UDL03W(const ColumnCall& c, Int table);
void HIERWR(const ColumnCall& c);

// Sizing: stage hydraulic parameters.
void HYDPAR(const ColumnCall& c, Int level);

}  // namespace kdx
