// Report pass.
#pragma once
#include "core/types.h"

namespace kdx {

// The block's report in the report pass; no status. Every argument is passed by reference.
void UDL03R(Int& nin, Int* inlets, Int& nout, Int* outlets, Int& nqin, Int& nqout, Int& lintv, Int* intv, Int& lrealv,
            Real* realv, Word* arg6, Int* propopt, Word* arg4, Word* blockid, Word* arg2, Int* blkctl, Word* arg20,
            Int* rptopt, Int* blkptr, Int& nstg, Word* ncomp, Word* arg8, Int* wkoffv, Int* idx, Int* opt,
            Word* wkarea1, Word* wkarea2, Word* wkarea3, Word* wkarea4, Int& lnewtn, Int& ncurves, Int& a32, Int& a33,
            Int& a34, Real* scratch);

// The RESULTS part of the report: banner, key results, decanter duties, manipulated variables.
void PRTRES(Int& nin, Int* inlets, Int& lintv, Int* intv, Int& lrealv, Word* a6, Int* ncomp, Int& ncl, Int* idxcl,
            Int* outlets, Word* flag, Int& nout, Int& nqout, Int* rptopt, Real* realv, Word* label, Word* work,
            Int& flow1, Int& flow2);

// The DESIGN SPECIFICATIONS section: every design specification with its qualifiers, unit and
// specified and calculated values in report units.
void PRTDSP(Int& nin, Int* inlets, Int& nout, Int* outlets, Int& lintv, Int* intv, Int& lrealv, Real* realv,
            Word* label, Int* ncomp, Int& ncl, Int* idxcl);

// The THERMOSYPHON REBOILER results: outlet state, flows, duty, sump flow, split, compositions.
// The label area holds at least 16 words.
void PRTTSR(Int& ncl, Int& lintv, Int* intv, Int& lrealv, Real* realv, Int* idx, Word* labels, Word& width,
            Real* scratch, Int& ialg);
// One composition vector of n components as blocks of columns under a framed 16-character title.
void RDRHDR(Int& n, Real* values, Word* title, Int* idx, Word& width);
// The PUMPAROUND STREAM CONDITIONS tables of the block's pumparounds.
void RDPARP(Int& npa, Int& lintv, Int& lrealv, Int* intv, Real* realv, Int* blkptr);

// The decanter profiles: the decanters' state, rates on three bases and compositions. The flow
// and duty vectors arrive in report units and are scaled in place.
void PRTDPF(Int& nd, Int& nstg, Int& ncl, Int& direction, Int* idx, Real* t, Real* p, Real* l, Real* l1, Real* l2,
            Real* r, Real* r1, Real* r2, Real* q, Int* stages, Int* list, Word* labels, Real* x, Real* x1,
            Real* x2, Word& width, Real* mx, Real* mx1, Real* mx2, Word& volusm);

// Echo sections of the stage-located input: the stages with two liquid phases and the key
// components of the second liquid (each when its count is positive); the decanters (ND rows; the
// unit-label area holds 6 words, the value-text area 20).
void PRTL2S(Int& lintv, Int& lrealv, Int* intv, Real* realv);
void PRTDEC(Int& nd, Int& lintv, Int& lrealv, Int* intv, Real* realv, Word* labels, Word* texts);
// The property sections (count, then the nine lists: first and last stage, option-set, Henry-set
// and chemistry pointer words, true/apparent flag, free-water option-set pointer word, water
// solubility code, phase-equilibrium flag).
void PRTPSC(Int& n, Int* first, Int* last, Int* optset, Int* henry, Int* chem, Int* trueapp, Int* fwset, Int* solu,
            Int* eqflag);
// The reacting stage ranges, hold-ups and residence times (each when its count is positive),
// then the report block of every reaction or chemistry paragraph the column uses.
void PRTHLD(Int& lintv, Int& lrealv, Int* intv, Real* realv, Word* wk1, Word* wk2, Int* propopt, Real* rwork,
            Int* iwork1, Int* iwork2, Int& nstg, Int& ncomp, Int* idxcl, Int& nreac, Word& width, Int& nphase);
// The coolants of the stage coolers (n entries; the option records are six words a stage).
void PRTCOL(Word* unused, Int& n, Int* stages, Int* comps, Int* opts, Int* optsets, Real* pres, Real* temp,
            Int* phase, Real* cpmole, Real* cpmass, Real* cpvol, Real* cpcalc, Real* ua, Real* fmole, Real* fmass,
            Real* fvol);
// The liquid-liquid K-value expressions (word 1 of the record their count; 4 nc coefficients an
// expression), in chunks that fit the page.
void PRTKLL(Int& nc, Int* idxcl, Real* coef, Int* basis, Word* kll, Int* numbers);

// The final values of the efficiency manipulated variables of one kind (53 stage, 54 liquid-1,
// 55 liquid-2) laid over a stage-by-component table (NCL x NSTG, component fastest).
void EFFCMP(Int lintv, Int lrealv, Int ncl, Int nstg, Int* intv, Real* realv, Int* idxcl, Real* table, Int kind);
// Warns once when a binary column's component Murphree efficiencies differ by more than 0.1 on
// a stage of the first table, or, in three phases (bit 0 of the flag), of the liquid-2 table.
void BINEFF(Int* intv, Int ncl, Int three_phase, Real* refftb, Real* refft2);

}  // namespace kdx
