// Distillation utility library: column component list, solids pass-through and profile prints.
#pragma once
#include "core/types.h"

extern "C" {

// Column component list from the material inlets: the simulation components (ascending) whose
// total flow over the inlets is above the floor (word 2 of DMS_RGLOB), written into INTV from
// the 1-based position *listpos. ncol gets their count, nctot the count with the solid
// components, nsolid the solid count and w5 the stage-solids word (streams of this engine carry
// no solid substreams: nctot = ncol, nsolid = 0, w5 = 0). flashopt is accepted as given. work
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
}
