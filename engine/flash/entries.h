// The flash library's entries, under the names and argument lists the column model calls.
// Every argument is passed by address. Component lists hold 1-based component numbers of the
// engine's component list (DMS_NCOMP word 1 components). See docs/flash.md.
#pragma once
#include <string>

#include "engine/flash/records.h"
#include "core/types.h"

extern "C" {

// Flash of a stream vector in place. kind: 1 pressure and duty (spec1 P, spec2 duty J/s),
// 2 temperature and pressure (spec1 T, spec2 P), 3 pressure and vapour fraction (spec1 P,
// spec2 VF). phasecode: units digit 1 one phase (onephase: 1 vapour, else liquid), 2 vapour-liquid,
// 3 vapour-liquid-liquid; tens digit 1 free water, 2 dirty water. test: start temperature or the
// real missing marker; receives the flash temperature. opt16, opt17 are not read. rwork, iwork:
// the work areas at SHS_STWORK words 25 and 30 (not read). status receives the flash's code.
void FLSH_FLASH(kdx::Real* stream, const kdx::Int* nsub, const kdx::Int* subpos, const kdx::Int* subtype,
                const kdx::Int* propopt, const kdx::Int* kind, const kdx::Int* phasecode, const kdx::Int* onephase,
                const kdx::Int* maxit, const kdx::Real* tol, const kdx::Real* spec1, const kdx::Real* spec2,
                kdx::Real* test, const kdx::Int* msglevel, const kdx::Int* proplevel, const void* opt16,
                const void* opt17, kdx::Word* rwork, kdx::Word* iwork, kdx::Int* status);

// Flash of a composition over a component list (NC entries, numbers in idx). code 2: at T;
// code 3: T is found for the vapour fraction vf (0.5 when vf is missing), T in is the start.
// fw = 1 with fwcomp (position of water in idx) asks for free water. result receives the
// fitted simple K-value model: 1 T, 2 P, 3 T0, 4 S, 5 P0, 6 B, 7 VF, 8 first-liquid share,
// with ln Kb(T) = ln(S P0 / P) + B (1/T - 1/T0) and K_i = alpha_i Kb; alpha_i and K_i go to
// the real area at DMS_STWKWK word 1 (words 1..NC and NC+1..2NC).
void FLSH_XFLASH(const kdx::Int* nc, const kdx::Int* idx, const kdx::Real* z, kdx::Real* x, kdx::Real* y,
                 kdx::Real* T, const kdx::Real* P, kdx::Real* vf, const kdx::Int* print, const kdx::Int* propopt,
                 const kdx::Int* code, const kdx::Real* tol, const kdx::Int* maxit, const kdx::Int* fw,
                 const kdx::Int* fwcomp, kdx::Int* status, kdx::Word* rwork, kdx::Word* iwork, kdx::Real* result);

// Stages a start for the next FLSH_FLASH alone: the liquid and vapour mole fractions (nc entries,
// the whole component list) and vapour fraction an earlier flash of the stream left. A two-phase
// start (vf strictly between 0 and 1, both fractions positive for every volatile component of the
// feed) gives the flash its first K-values; any other is not read. A missing vf stages nothing.
void FLSH_FLSTART(const kdx::Int* nc, const kdx::Real* x, const kdx::Real* y, const kdx::Real* vf);
// State of the last flash: kind 0 answers 0 (converged), 3 (converged with a warning) or 1
// (failed); kind 3 answers 1 when the property system failed; kind 1 the raw code.
kdx::Int FLSH_FLSTAT(const kdx::Int* kind, const kdx::Int* status);
// Stages a message: msg word 1 the number of characters, then the text, four to a word.
void FLSH_FLSMSG(const kdx::Int* mode, const kdx::Word* msg, kdx::Word* work);
// Issues the staged message as message `number` of `routine` (two packed words) at `level`.
void FLSH_FLSERR(const kdx::Word* routine, const kdx::Int* level, const kdx::Int* number, const kdx::Int* levelword);
// The library's default iteration limit into limit.
void FLSH_FLASHMAXIT(const kdx::Int* missing, kdx::Int* limit);

// Vapour fraction and phase compositions of z at fixed K-values (vf in: a start, not needed).
void FLSH_KFLASH(const kdx::Int* n, const kdx::Real* z, const kdx::Real* K, kdx::Real* vf, const kdx::Real* lf,
                 const kdx::Real* tol, kdx::Real* x, kdx::Real* y);
// Mole fractions of n flows and their sum (fractions 0 for a zero sum).
void FLSH_NORMX(const kdx::Real* flows, kdx::Real* x, const kdx::Int* n, kdx::Real* sum);
// Temperature at which a phase (1 vapour, 2 liquid) of composition x over idx has molar
// enthalpy h (J/kmol) at P; T in is the start. status 0, or a flash code.
void FLSH_TEMPMS(const kdx::Int* phase, kdx::Real* T, const kdx::Real* P, const kdx::Int* nc, const kdx::Int* idx,
                 const kdx::Real* x, const kdx::Int* propopt, const kdx::Int* l10, const kdx::Int* l6,
                 const kdx::Int* l5, const kdx::Real* tol, const kdx::Int* maxit, kdx::Real* work,
                 const kdx::Real* h, kdx::Int* status, const kdx::Int* water2, const kdx::Int* water1);
// ln activity coefficients of a liquid from its ln fugacity coefficients lnphi (as the property
// monitor gives them): ln gamma_i = lnphi_i - lnphi_i(pure liquid i) at T and P.
void FLSH_ZGAMMA(const kdx::Real* T, const kdx::Real* P, const kdx::Int* nc, const kdx::Int* idx, const kdx::Real* x,
                 const kdx::Int* propopt, const kdx::Real* lnphi, kdx::Real* lngamma, kdx::Int* status);

// Liquid-liquid K-values x2/x1 of an expression set: ln K_i = a + b/T + c ln T + d T with the
// four coefficients of component i at coef[4(i-1)..4(i-1)+3]. code 1: K; 2 and 3: K and dK/dT.
void FLSH_KLLEXP(const kdx::Int* n, const kdx::Real* T, const kdx::Real* coef, kdx::Real* K, kdx::Real* dKdT,
                 const kdx::Int* code);

// The rigorous liquid-liquid splits that follow (FLSH_LLSPLT, FLSH_LLEQM without an expression
// set, FLSH_LLSHYB, DU_WSPLIT) keep a second liquid found beside a first liquid the equation of
// state calls vapour-like when keep is non-zero, and answer one liquid then when it is 0 (the
// default); a vapour-like second liquid is one liquid either way. was gets the mode as it stood.
void FLSH_LLKEEP(const kdx::Int* keep, kdx::Int* was);
// Liquid-liquid splits of liquid x into x1, x2 with beta1 + beta2 = 1 (see docs/flash.md).
void FLSH_LLSPLT(const kdx::Int* nc, const kdx::Real* T, const kdx::Real* P, kdx::Real* beta1, kdx::Real* beta2,
                 const kdx::Real* x, kdx::Real* x1, kdx::Real* x2, const kdx::Int* l2flags, kdx::Real* w1,
                 kdx::Real* w2, kdx::Real* w3, kdx::Real* w4, kdx::Real* w5, const kdx::Int* propopt,
                 const kdx::Int* idx, kdx::Real* w6, kdx::Real* w7, kdx::Real* w8, kdx::Real* w9, kdx::Real* w10,
                 kdx::Real* wm, kdx::Real* w11, kdx::Real* w12, kdx::Real* w13, kdx::Real* w14, kdx::Real* w15,
                 kdx::Real* w16, const kdx::Int* maxit, const kdx::Real* tol, const kdx::Int* sw,
                 const kdx::Int* a32, const kdx::Int* level, const kdx::Real* a34, kdx::Int* error);
void FLSH_LLEQM(const kdx::Int* item, const kdx::Int* nc, const kdx::Real* T, const kdx::Real* P, const kdx::Real* x,
                kdx::Real* x1, kdx::Real* x2, const kdx::Int* l2flags, kdx::Real* beta1, kdx::Real* beta2,
                const kdx::Real* eff1, const kdx::Real* eff2, const kdx::Int* idx, const kdx::Int* proppair,
                const kdx::Real* kllcoef, const kdx::Int* a16, const kdx::Int* kllint, const kdx::Int* a18,
                const kdx::Real* kllreal, kdx::Real* w1, kdx::Real* w2, kdx::Real* w3, kdx::Real* w4,
                kdx::Real* w5, kdx::Real* w6, kdx::Real* w7, kdx::Real* wm, const kdx::Real* a28,
                const kdx::Real* tol, const kdx::Int* kllset, const kdx::Int* setint, const kdx::Word* kdxc12,
                const kdx::Word* kdxc13, const kdx::Int* maxit, const kdx::Int* level, const kdx::Int* a36,
                const kdx::Int* a37, kdx::Int* failed);
void FLSH_LLSHYB(const kdx::Int* nc, const kdx::Real* T, const kdx::Real* P, kdx::Real* beta1, kdx::Real* beta2,
                 kdx::Int* status, const kdx::Int* idx, const kdx::Int* propopt, const kdx::Real* x, kdx::Real* x1,
                 kdx::Real* x2, kdx::Real* w1, kdx::Real* w2, kdx::Real* w3, kdx::Real* w4, kdx::Real* w5,
                 kdx::Real* w6, kdx::Real* w7, kdx::Real* w8, kdx::Real* w9, kdx::Real* w10, kdx::Real* w11,
                 kdx::Real* w12, kdx::Real* w13, kdx::Real* w14, kdx::Real* w15, kdx::Real* w16, kdx::Real* w17,
                 kdx::Real* w18, kdx::Real* w19, kdx::Real* w20, kdx::Real* w21, kdx::Real* w22, kdx::Real* w23,
                 kdx::Real* w24, kdx::Real* w25, kdx::Real* w26, kdx::Real* w27, kdx::Real* w28, kdx::Real* w29,
                 kdx::Real* w30, kdx::Real* w31, kdx::Real* w32, kdx::Real* w33, kdx::Real* w34,
                 const kdx::Int* l2flags, const kdx::Real* a47);

// Chemistry queries over the simulation components (engine/flash/chminf.h): counts and data-store
// positions of a described chemistry's lists, 0 for any other.
void FLSH_CHMINF(const kdx::Int* id, kdx::Int* a2, kdx::Int* a3, kdx::Int* nreac, kdx::Int* saltcomps,
                 kdx::Int* saltcoefs, kdx::Int* nsalt);
void FLSH_CHMINF_KSTOIC(const kdx::Int* id, kdx::Int* pos);
void FLSH_CHMINF_KSALT(const kdx::Int* id, kdx::Int* pos);
void FLSH_CHMINF_STOIC_DATA(const kdx::Int* id, kdx::Int* pos);
void FLSH_CHMINF_SALT_DATA(const kdx::Int* id, kdx::Int* pos);
void FLSH_CHMINF_PARAM(const kdx::Int* id, kdx::Int* basis, kdx::Real* value);
}

namespace kdx::flash {

constexpr kdx::Int kDefaultMaxit = 50;

// The last flash's code and the staged message, for tests.
kdx::Int last_code();
void set_last_code(kdx::Int code);
std::string staged_message();
void reset_entries();
// For tests of a caller's failure paths: every later temperature-pressure flash at exactly
// temperature t (K) reports `code` (its results as found), until t = 0 or reset_entries.
void fail_flashes_at(kdx::Real t, kdx::Int code);

}  // namespace kdx::flash
