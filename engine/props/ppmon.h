// Property monitor library: the property routines the column model calls, on the mixture that
// the property-option record selects (word 1: an option set of kdx::props::add_option_set, or 0
// for the current mixture).
//
// Conventions of every routine here (docs/properties.md states them once):
// - Arguments by reference. T in K, P in N/m2. Compositions are mole fractions over a component
//   list IDX of N engine component numbers (1-based positions in the loaded mixture); a
//   composition that does not sum to 1 is normalised.
// - Request codes: 1 value, 2 temperature derivative, 3 both; any other value asks for nothing,
//   and the matching output is left as it was.
// - Fugacity coefficients and K-values are the coefficients themselves (not logarithms), with
//   d/dT of the coefficient. Enthalpies are J/kmol of mixture, referred to the ideal gas of the
//   elements at 298.15 K (ideal-gas heats of formation); entropies J/kmol-K (ideal gas at
//   298.15 K and 101325 N/m2 from the absolute entropies); volumes m3/kmol.
// - Status: 0, or a negative code of kdx::props (bad state, unknown component, no mixture...).
//   On failure every requested output still gets a finite value (coefficients 1, others 0).
#pragma once
#include "core/record.h"

extern "C" {

// Ideal-gas mixture enthalpy of the last phase-property call: word 1 value (J/kmol), word 2 slope.
extern kdx::Record<4> PPMON_IGMX;
// Word 2: 1 while a caller reads kept results (engine/props/kept.h); the monitor keeps them always.
extern kdx::Record<4> PPMON_IGSAVE;

// K-values K_i = phiL_i / phiV_i of the liquid x and vapour y. Arguments: T, P, x, y, N, IDX,
// option record, diagnostic level, request code, K (N) out, dK/dT (N) out, status.
void PPMON_KVL(const kdx::Real* t, const kdx::Real* p, const kdx::Real* x, const kdx::Real* y, const kdx::Int* n,
               const kdx::Int* idx, const kdx::Int* opt, const kdx::Int* level, const kdx::Int* code, kdx::Real* k,
               kdx::Real* dkdt, kdx::Int* status);

// Salt saturation of a liquid: T, x, N, IDX, option record; out the largest ln(ion activity
// product / solubility product) over the salts the listed ions can form (docs/properties.md, "Ions
// and salts as components"; -1e35 when they form none), the salt's name in two packed words
// (blank without one), status. The last two: how many solids (their simulation component numbers)
// whose salts the caller judges on laws of its own, left out here (0 and null: none).
void PPMON_SALTSI(const kdx::Real* t, const kdx::Real* x, const kdx::Int* n, const kdx::Int* idx, const kdx::Int* opt,
                  kdx::Real* si, kdx::Int* name, kdx::Int* status, const kdx::Int* nskip = nullptr,
                  const kdx::Int* skip = nullptr);

// Liquid fugacity coefficients: T, P, x, y (not used), N, IDX, option record, level, code,
// phi (N) out, dphi/dT (N) out, status.
void PPMON_FUGLY(const kdx::Real* t, const kdx::Real* p, const kdx::Real* x, const kdx::Real* y, const kdx::Int* n,
                 const kdx::Int* idx, const kdx::Int* opt, const kdx::Int* level, const kdx::Int* code,
                 kdx::Real* phi, kdx::Real* dphidt, kdx::Int* status);

// Vapour and liquid fugacity coefficients: T, P, composition, N, IDX, option record, level, code,
// phi (N) out, dphi/dT (N) out, status.
void PPMON_FUGV(const kdx::Real* t, const kdx::Real* p, const kdx::Real* y, const kdx::Int* n, const kdx::Int* idx,
                const kdx::Int* opt, const kdx::Int* level, const kdx::Int* code, kdx::Real* phi, kdx::Real* dphidt,
                kdx::Int* status);
void PPMON_FUGL(const kdx::Real* t, const kdx::Real* p, const kdx::Real* x, const kdx::Int* n, const kdx::Int* idx,
                const kdx::Int* opt, const kdx::Int* level, const kdx::Int* code, kdx::Real* phi, kdx::Real* dphidt,
                kdx::Int* status);

// Liquid phase properties, 25 arguments: T, P, x, y (not used), N, IDX, option record, level,
// control word, then five request codes (fugacity coefficients, enthalpy, entropy, Gibbs energy,
// volume), their five values (phi is N long), their five temperature derivatives, status.
void PPMON_LMTHMY(const kdx::Real* t, const kdx::Real* p, const kdx::Real* x, const kdx::Real* y, const kdx::Int* n,
                  const kdx::Int* idx, const kdx::Int* opt, const kdx::Int* level, const kdx::Int* ctrl,
                  const kdx::Int* cphi, const kdx::Int* ch, const kdx::Int* cs, const kdx::Int* cg, const kdx::Int* cv,
                  kdx::Real* phi, kdx::Real* h, kdx::Real* s, kdx::Real* g, kdx::Real* v, kdx::Real* dphi,
                  kdx::Real* dh, kdx::Real* ds, kdx::Real* dg, kdx::Real* dv, kdx::Int* status);
// Vapour phase properties, 24 arguments: as PPMON_LMTHMY without the second composition.
void PPMON_VMTHRM(const kdx::Real* t, const kdx::Real* p, const kdx::Real* y, const kdx::Int* n, const kdx::Int* idx,
                  const kdx::Int* opt, const kdx::Int* level, const kdx::Int* ctrl, const kdx::Int* cphi,
                  const kdx::Int* ch, const kdx::Int* cs, const kdx::Int* cg, const kdx::Int* cv, kdx::Real* phi,
                  kdx::Real* h, kdx::Real* s, kdx::Real* g, kdx::Real* v, kdx::Real* dphi, kdx::Real* dh,
                  kdx::Real* ds, kdx::Real* dg, kdx::Real* dv, kdx::Int* status);
// Solid phase properties, 24 arguments as PPMON_VMTHRM (fugacity coefficients are not defined
// for a solid and are returned as 1).
void PPMON_SMTHRM(const kdx::Real* t, const kdx::Real* p, const kdx::Real* x, const kdx::Int* n, const kdx::Int* idx,
                  const kdx::Int* opt, const kdx::Int* level, const kdx::Int* ctrl, const kdx::Int* cphi,
                  const kdx::Int* ch, const kdx::Int* cs, const kdx::Int* cg, const kdx::Int* cv, kdx::Real* phi,
                  kdx::Real* h, kdx::Real* s, kdx::Real* g, kdx::Real* v, kdx::Real* dphi, kdx::Real* dh,
                  kdx::Real* ds, kdx::Real* dg, kdx::Real* dv, kdx::Int* status);

// Molar enthalpy of a liquid, vapour or solid, 12 arguments: T, P, composition, N, IDX, option
// record, level, control word, request code, h out, dh/dT out, status.
void PPMON_ENTHL(const kdx::Real* t, const kdx::Real* p, const kdx::Real* x, const kdx::Int* n, const kdx::Int* idx,
                 const kdx::Int* opt, const kdx::Int* level, const kdx::Int* ctrl, const kdx::Int* code, kdx::Real* h,
                 kdx::Real* dh, kdx::Int* status);
void PPMON_ENTHV(const kdx::Real* t, const kdx::Real* p, const kdx::Real* y, const kdx::Int* n, const kdx::Int* idx,
                 const kdx::Int* opt, const kdx::Int* level, const kdx::Int* ctrl, const kdx::Int* code, kdx::Real* h,
                 kdx::Real* dh, kdx::Int* status);
void PPMON_ENTHS(const kdx::Real* t, const kdx::Real* p, const kdx::Real* x, const kdx::Int* n, const kdx::Int* idx,
                 const kdx::Int* opt, const kdx::Int* level, const kdx::Int* ctrl, const kdx::Int* code, kdx::Real* h,
                 kdx::Real* dh, kdx::Int* status);
// Enthalpies of the two groups of a substream, 17 arguments: T, P; group 1 (conventional
// components): count, IDX, fractions, flow, molar enthalpy (of the solid) out; group 2
// (non-conventional components): count, IDX, fractions, flow, molar enthalpy out, attributes;
// option record, level, control word, status. A group with count 0 gets enthalpy 0; the databank
// has no data for group 2, whose enthalpy is 0 with status kNoData.
void PPMON_ENTHMS(const kdx::Real* t, const kdx::Real* p, const kdx::Int* n1, const kdx::Int* idx1,
                  const kdx::Real* x1, const kdx::Real* f1, kdx::Real* h1, const kdx::Int* n2, const kdx::Int* idx2,
                  const kdx::Real* x2, const kdx::Real* f2, kdx::Real* h2, const kdx::Real* area, const kdx::Int* opt,
                  const kdx::Int* level, const kdx::Int* ctrl, kdx::Int* status);

// Molar volume, 11 arguments: T, P, composition, N, IDX, option record, level, request code,
// v out, dv/dT out, status.
void PPMON_VOLL(const kdx::Real* t, const kdx::Real* p, const kdx::Real* x, const kdx::Int* n, const kdx::Int* idx,
                const kdx::Int* opt, const kdx::Int* level, const kdx::Int* code, kdx::Real* v, kdx::Real* dv,
                kdx::Int* status);
void PPMON_VOLV(const kdx::Real* t, const kdx::Real* p, const kdx::Real* y, const kdx::Int* n, const kdx::Int* idx,
                const kdx::Int* opt, const kdx::Int* level, const kdx::Int* code, kdx::Real* v, kdx::Real* dv,
                kdx::Int* status);

// ln gamma from liquid fugacity coefficients: N, level, IDX, option record, T, P, phi (N) in,
// ln gamma (N) out. ln gamma_i = ln phi_i - ln phi_i(pure liquid at T, P).
void PPMON_GMACAL(const kdx::Int* n, const kdx::Int* level, const kdx::Int* idx, const kdx::Int* opt,
                  const kdx::Real* t, const kdx::Real* p, const kdx::Real* phi, kdx::Real* lngamma);

// Free-water monitor, 25 arguments: T, P, x (hydrocarbon liquid), N, IDX, option record, level,
// five request codes m1..m5, then
//   13 phiW   fugacity coefficient of pure free water (option set of record word 5)   [m1]
//   14 phiLw  fugacity coefficient of water in the liquid x (in when m2 asks nothing)  [m2]
//   15 Kw     free-water K of water, phiW / phiVw                                       [m3]
//   16 K1w    K of water in the liquid, phiLw / phiVw                                   [m4]
//   17 S      free-water value phiVw / phiW, the reciprocal of Kw                       [m5]
//   18..22    d/dT of 13..17
//   23 phiVw  fugacity coefficient of water in the vapour (in; 1 when not positive), 24 its d/dT (in)
//   25 status.
void PPMON_WATMON(const kdx::Real* t, const kdx::Real* p, const kdx::Real* x, const kdx::Int* n,
                  const kdx::Int* idx, const kdx::Int* opt, const kdx::Int* level, const kdx::Int* m1,
                  const kdx::Int* m2, const kdx::Int* m3, const kdx::Int* m4, const kdx::Int* m5, kdx::Real* phiw,
                  kdx::Real* philw, kdx::Real* kw, kdx::Real* k1w, kdx::Real* sw, kdx::Real* dphiw,
                  kdx::Real* dphilw, kdx::Real* dkw, kdx::Real* dk1w, kdx::Real* dsw, const kdx::Real* phivw,
                  const kdx::Real* dphivw, kdx::Int* status);

// Property sets with derivatives, 19 arguments: T, P, composition, a word of value 1, N, IDX,
// option record, level, a word of value 1, property names (count fields of namelen characters),
// count, phase qualifier ("L" or "V", phaselen characters), a word of value 1, results out,
// result length, start positions (count, 1-based) out, status, namelen, phaselen.
// Names: PHIMX, HMX, VMX, MUMX, KMX, SIGMAMX, each alone (value) or with .DN (mole numbers at
// 1 kmol; N values, or N x N by columns for PHIMX), .DX (the same at unit total), .DT or .DP.
// A partial molar value is the mixture value plus its .DN entry.
void PPMON_CALPRP(const kdx::Real* t, const kdx::Real* p, const kdx::Real* x, const kdx::Int* one1,
                  const kdx::Int* n, const kdx::Int* idx, const kdx::Int* opt, const kdx::Int* level,
                  const kdx::Int* one2, const char* names, const kdx::Int* count, const char* phase,
                  const kdx::Int* one3, kdx::Real* results, const kdx::Int* length, kdx::Int* starts,
                  kdx::Int* status, const kdx::Int* namelen, const kdx::Int* phaselen);

// Molar volume of a mixture of phases, 16 arguments: T, P, vapour fraction, liquid fraction,
// first-liquid share of the liquid, solid fraction (not used), N, vapour composition, overall
// liquid composition, status, first-liquid and second-liquid compositions, IDX, option record,
// level, v out (m3/kmol): vf v(y) + lf (b1 v(x1) + (1 - b1) v(x2)), the overall liquid standing in
// for liquids whose compositions are all zero.
void PPMON_VOLC(const kdx::Real* t, const kdx::Real* p, const kdx::Real* vf, const kdx::Real* lf,
                const kdx::Real* b1, const kdx::Real* sf, const kdx::Int* n, const kdx::Real* y, const kdx::Real* x,
                kdx::Int* status, const kdx::Real* x1, const kdx::Real* x2, const kdx::Int* idx, const kdx::Int* opt,
                const kdx::Int* level, kdx::Real* v);

// Control words of the property monitor that callers set (their meaning is the caller's).
extern kdx::Record<4> PPMON_UPPFWT;
extern kdx::Record<30> PPMON_UPPCK;

// Transport properties, 9 arguments: T, P, composition, N, IDX, option record, level, value out
// (viscosity Pa.s, thermal conductivity W/m-K), status.
void PPMON_VISCL(const kdx::Real* t, const kdx::Real* p, const kdx::Real* x, const kdx::Int* n, const kdx::Int* idx,
                 const kdx::Int* opt, const kdx::Int* level, kdx::Real* value, kdx::Int* status);
void PPMON_VISCV(const kdx::Real* t, const kdx::Real* p, const kdx::Real* y, const kdx::Int* n, const kdx::Int* idx,
                 const kdx::Int* opt, const kdx::Int* level, kdx::Real* value, kdx::Int* status);
void PPMON_TCONL(const kdx::Real* t, const kdx::Real* p, const kdx::Real* x, const kdx::Int* n, const kdx::Int* idx,
                 const kdx::Int* opt, const kdx::Int* level, kdx::Real* value, kdx::Int* status);
void PPMON_TCONV(const kdx::Real* t, const kdx::Real* p, const kdx::Real* y, const kdx::Int* n, const kdx::Int* idx,
                 const kdx::Int* opt, const kdx::Int* level, kdx::Real* value, kdx::Int* status);
// Surface tension of the liquid x against the vapour y (N/m), 10 arguments: T, P, x, y, N, IDX,
// option record, level, sigma out, status.
void PPMON_SRFTNY(const kdx::Real* t, const kdx::Real* p, const kdx::Real* x, const kdx::Real* y, const kdx::Int* n,
                  const kdx::Int* idx, const kdx::Int* opt, const kdx::Int* level, kdx::Real* sigma,
                  kdx::Int* status);
// Binary diffusivities (m2/s), 9 arguments: T, P, composition, N, IDX, option record, level,
// D (N x N, D(i, k) at i + (k - 1) N, symmetric) out, status. Liquid: Wilke-Chang at infinite
// dilution combined for the mixture; vapour: Fuller.
void PPMON_DFCOBL(const kdx::Real* t, const kdx::Real* p, const kdx::Real* x, const kdx::Int* n,
                  const kdx::Int* idx, const kdx::Int* opt, const kdx::Int* level, kdx::Real* dif,
                  kdx::Int* status);
void PPMON_DFCOBV(const kdx::Real* t, const kdx::Real* p, const kdx::Real* y, const kdx::Int* n,
                  const kdx::Int* idx, const kdx::Int* opt, const kdx::Int* level, kdx::Real* dif,
                  kdx::Int* status);
// What a property status of this library means, in capitals, blank-padded to LEN characters
// into TEXT (no terminator): status, text out, length.
void PPMON_STATXT(const kdx::Int* status, char* text, const kdx::Int* len);
}

namespace kdx::props {
// PPMON_KVL that also hands back the fugacity coefficients it forms the K-values from, liquid
// and vapour with their T-slopes (N each, written only where it gets that far; the caller sets
// them first). With status 0 they are what PPMON_FUGLY and PPMON_FUGV give for x and y, to the
// bit. Returns the status.
int kvalues_and_phis(const kdx::Real* t, const kdx::Real* p, const kdx::Real* x, const kdx::Real* y,
                     const kdx::Int* n, const kdx::Int* idx, const kdx::Int* opt, const kdx::Int* level,
                     const kdx::Int* code, kdx::Real* k, kdx::Real* dkdt, kdx::Int* status, kdx::Real* fl,
                     kdx::Real* dl, kdx::Real* fv, kdx::Real* dv);
}  // namespace kdx::props
