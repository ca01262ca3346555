// Stage-by-component efficiency table from the block's efficiency input (distillation utility
// library).
#pragma once
#include "core/types.h"

extern "C" {
// Fills table (ncl x nstg, column-list position fastest) from three groups of efficiency input:
//   component efficiencies: ncmp entries, stage cmpstg(k), values cmpeff((k-1)*ncomp + c) for
//     the simulation component c (a missing value leaves the stage's other efficiency);
//   stage efficiencies: nstgef entries, stage stgstg(k), value stgeff(k) for every component;
//   segment efficiencies: nseg entries, stages seg1(k) to seg2(k), value segeff(k) for the
//     components of selector seg3(k): -1 every component, a positive one that engine component
//     (off the column list: none); other selectors (component groups) name none here.
// Segments are laid first, stage efficiencies over them, component efficiencies last (the most
// specific input wins); stages and components without any input get 1. Stages outside
// 1..nstg and components off the column list are skipped. work1 gets each stage's segment (0:
// none), work2 1 for a stage some input names, else 0; nset the number of such stages; leffin
// the logical "an efficiency was given" (-1 or 0). A count not positive is an empty group.
void DU_INIEFF(const kdx::Int* nstg, const kdx::Int* ncl, const kdx::Int* ncomp, const kdx::Int* idxcl,
               const kdx::Int* ncmp, const kdx::Int* cmpstg, const kdx::Real* cmpeff, const kdx::Int* nstgef,
               const kdx::Int* stgstg, const kdx::Real* stgeff, const kdx::Int* nseg, const kdx::Int* seg1,
               const kdx::Int* seg2, const kdx::Int* seg3, const kdx::Real* segeff, kdx::Int* work1,
               kdx::Int* work2, kdx::Real* table, kdx::Int* nset, kdx::Int* leffin);
}

extern "C" {
// Packing adjustment of the efficiency tables: mode (1), three-phase flag, stage count, column
// component count, INTV, the integer missing value, the first and second liquid's tables
// (ncl x nstg), changed (out: 1 when a table was adjusted), the message level, the packed-section
// words from INTV 1478 (not read). On the stages of a sized or rated packed section that
// updates the pressure profile the given efficiencies are ignored (set to 1); changed is 1 when
// an entry was replaced.
void DU_EFFPCK(const kdx::Int* mode, const kdx::Int* three, const kdx::Int* nstg, const kdx::Int* ncl,
               const kdx::Int* intv, const kdx::Int* imiss, kdx::Real* table1, kdx::Real* table2, kdx::Int* changed,
               const kdx::Int* level, const kdx::Int* packed);
}
