// Distillation utility library: column component list, solids pass-through and profile prints.
#pragma once
#include "core/types.h"

extern "C" {

// Column component list from the material inlets: the simulation components (ascending) whose
// total flow over the inlets is above the floor (word 2 of DMS_RGLOB), and those a reaction
// block of the column (REAC-STAGES, INTV 366/367) uses or makes, written into INTV from
// the 1-based position *listpos; behind them the solids those blocks' salts can precipitate (the
// component marked 1.0 at DMS_IPOFF1 word 1452 in a salt whose other components are all on the
// list), which the one substream's solid count (the first entry of the INTV 889 list) then
// counts. ncol gets the column components' count, nctot the count with the solids, nsolid the
// solids' count and w5 the count of salts fed with the inlets (none: a feed carries no solid in
// this engine, w5 = 0). flashopt is accepted as given. work
// points at the five integer work arrays the caller sized for the chemistry links' species and
// salts (this engine's chemistries have none, so they are not written).
void DU_CCPKRF2(const kdx::Int* nmati, const kdx::Int* inlets, kdx::Int* intv, const kdx::Int* listpos,
                const kdx::Int* flashopt, kdx::Int* ncol, kdx::Int* nctot, kdx::Int* nsolid, kdx::Int* w5,
                kdx::Int* const* work);

// Passes the solid substreams of the inlets on to the outlet that receives them. Streams of this
// engine carry no solid substreams, so there is nothing to pass.
void DU_KOLSLD(const kdx::Int* nin, const kdx::Int* inlets, const kdx::Int* nout, const kdx::Int* outlets,
               kdx::Word* arg2);

// Rate-based property set-up of the outlet streams; nothing is kept per stream in this engine.
void DU_SPPSET(const kdx::Int* outlets, kdx::Word* kdxcpp);

// Profile prints to the history file: a stage vector with its code, a composition matrix with
// its label (name: two packed words).
void DU_VPRINT(const kdx::Word* name, const kdx::Real* v, const kdx::Int* nstg, const kdx::Int* code);
void DU_CPRINT(const kdx::Word* name, const char* label, const kdx::Real* m, const kdx::Int* ncomp,
               const kdx::Int* nstg, const kdx::Int* list);
// A matrix (column-major, nrow x ncol) with its code, one row to a line group.
void DU_APRINT(const kdx::Word* name, const kdx::Real* m, const kdx::Int* nrow, const kdx::Int* ncol,
               const kdx::Int* code);

// Packing check of one PACK-SIZE (kind 1) or PACK-RATE (kind 2) section of the input check.
// sentence and text2 are 32-character texts (the sentence name and a blank), codes the positions
// of the four packing-code lists in INTV (type, vendor, further code, size; entry index is the
// section's), pos473 a position
// the caller passes on unread, pupdate the block-wide P-UPDATE flag and updates the section's own
// decision (not read: the caller checks overlapping updates), cond and reb 1 when the section
// starts at the condenser or ends at the reboiler, first and last its stages, values the
// positions of its specific-area, void-fraction and diameter lists in REALV (0: none), missing
// the real missing marker, opt1941 INTV word 1941 (not read). Every finding is a level-2 message
// under CHKPACK at the global message level; nothing is written back.
void DU_CHKPACK(const kdx::Int* kind, const kdx::Int* index, const kdx::Int* number, const char* sentence,
                const char* text2, const kdx::Int* intv, const kdx::Real* realv, const kdx::Int* codes,
                const kdx::Int* pos473, const kdx::Int* pupdate, const kdx::Int* updates, const kdx::Int* cond,
                const kdx::Int* reb, const kdx::Int* first, const kdx::Int* last, const kdx::Int* values,
                const kdx::Real* missing, const kdx::Int* opt1941);
}
