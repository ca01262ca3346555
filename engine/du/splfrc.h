// Split fractions of a column block's outlets: the share of each component's flow that leaves in
// each material outlet, kept in the block's input so that a later calculation that fails can
// still hand the flowsheet outlets split as this one did.
#pragma once
#include "core/types.h"

extern "C" {
// For every material outlet k (1..nmat) and every component i of the engine's list (ncomp[0]),
// entry (k - 1) * ncomp[0] + i of `fractions` receives outlet k's flow of i over the flow of i in
// all material outlets that leave from a stage (product stage list entry given). Outlets without
// a stage (copies of internal streams) get 0; a component no outlet carries gets the real missing
// marker in every outlet. Flows are summed over the nsub substreams of each outlet (offsets in
// `outtab`, nsub per outlet, substream 1 first); substreams past the first hold no column
// components in this engine, so only substream 1 is read. nc, nout and idx are not read.
void DU_SPLFRC(const kdx::Int* ncomp, const kdx::Int* nc, const kdx::Int* nmat, const kdx::Int* nout,
               const kdx::Int* idx, const kdx::Int* nsub, const kdx::Int* outtab, const kdx::Int* stages,
               kdx::Real* fractions);
}

extern "C" {
// The split-fraction table of the block report, written to `unit` in place of the RESULTS banner:
// one column per material outlet k (1..nmat, named by its stream's ID, its stage from `stages`;
// at most six columns a block), one row per component of the column list idxcl[0..ncl-1], the
// entry fractions[(k - 1) * ncomp[0] + idxcl[r] - 1] (MISSING for the real missing marker).
// Asks the report library for its lines block by block. flag, nout, outlets past nmat, one and
// work are not read.
void DU_SPTRPT(const kdx::Int* nmat, const kdx::Int* stages, const kdx::Int* unit, const kdx::Word* flag,
               const kdx::Int* nout, const kdx::Int* outlets, const kdx::Int* idxcl, const kdx::Int* ncomp,
               const kdx::Int* ncl, const kdx::Int* one, const kdx::Real* fractions, kdx::Word* work);
}
