// Billet and Schultes' packed-column model (Trans IChemE 77A (1999) 498; Billet, Packed Towers,
// 1995) as the correlation library's Raschig packing routines: loading and flooding points,
// liquid hold-up up to the flooding point, effective interfacial area and the liquid velocity
// term of the film coefficients. The RASCHIG and BILLET-99 mass-transfer, area and hold-up
// correlations of the rate-based model call them.
//
// Packing constants (the packing-parameter record, words counted from 1): word 12 CS (loading
// point), word 13 CFl (flooding point), word 14 Ch (hydraulic area of the hold-up). TPSR_BSCONST
// gives them from the databank.
//
// Units SI: flows kg/s and m3/s, densities kg/m3, viscosities Pa s, surface tension N/m,
// velocities m/s (superficial), specific area m2/m3. No status: inputs on which the model has no
// meaning (a flow, density, viscosity, constant or specific area not positive, a void fraction
// outside (0, 1)) give NaN results, which the caller must refuse.
#pragma once
#include "core/types.h"

extern "C" {
// Loading and flooding points of the packing for the flow ratio of the stage (they depend on the
// flows only through their ratio). In: 1, 2 liquid and vapour mass flows; 3, 4 their volumetric
// flows; 5, 6 mass densities; 7, 8 viscosities; 9 flow parameter (L/V)(rhoV/rhoL)^0.5 on mass
// flows; 10 void fraction; 11 specific area; 12 CFl; 13 CS; 17 variant flag (1 BILLET-99, 0
// RASCHIG: both take the published model). Out: 14 R1 the vapour velocity at the flooding point;
// 15 R2 the liquid hold-up there; 16 R3 the vapour velocity at the loading point; 18 the liquid
// hold-up at the loading point; 19 the liquid velocity at the flooding point.
void TPSR_RASCHFS(const kdx::Real* ml, const kdx::Real* mv, const kdx::Real* ql, const kdx::Real* qv,
                  const kdx::Real* rhol, const kdx::Real* rhov, const kdx::Real* mul, const kdx::Real* muv,
                  const kdx::Real* fp, const kdx::Real* eps, const kdx::Real* at, const kdx::Real* cfl,
                  const kdx::Real* cs, kdx::Real* r1, kdx::Real* r2, kdx::Real* r3, const kdx::Int* variant,
                  kdx::Real* r4, kdx::Real* r5);
// Hold-up, area and liquid velocity term of one stage. In: 1, 2 mass flows (not read); 3 liquid
// velocity; 4, 5 mass densities (5 not read); 6 liquid viscosity; 7 specific area; 8 void
// fraction; 9 Ch; 10 vapour velocity; 11, 12, 13 R3, R1, R2 of TPSR_RASCHFS; 14 surface tension;
// 15 water's surface tension (not read). Out: 16 H1 the liquid hold-up (fraction of the packed
// volume, as TPSR_RASCHH2 with water at 1000 kg/m3 and 0.00089 Pa s); 17 H2 the ratio of the
// effective to the specific area; 18 H3 the liquid velocity term uL/H1.
void TPSR_RASCHHA(const kdx::Real* ml, const kdx::Real* mv, const kdx::Real* ul, const kdx::Real* rhol,
                  const kdx::Real* rhov, const kdx::Real* mul, const kdx::Real* at, const kdx::Real* eps,
                  const kdx::Real* ch, const kdx::Real* uv, const kdx::Real* r3, const kdx::Real* r1,
                  const kdx::Real* r2, const kdx::Real* sigma, const kdx::Real* sigw, kdx::Real* h1, kdx::Real* h2,
                  kdx::Real* h3);
// Liquid hold-up (fraction of the packed volume): below the loading point Billet and Schultes'
// hold-up with its hydraulic area, rising as (uV/uV,Fl)^13 to 2.2 times that (corrected by
// (muL rhoW/(muW rhoL))^0.05) at the flooding point. In: liquid velocity, density, viscosity;
// water's density and viscosity; specific area; Ch; vapour velocity; R3 (not read) and R1 of
// TPSR_RASCHFS. Out: the hold-up.
void TPSR_RASCHH2(const kdx::Real* ul, const kdx::Real* rhol, const kdx::Real* mul, const kdx::Real* rhow,
                  const kdx::Real* muw, const kdx::Real* at, const kdx::Real* ch, const kdx::Real* uv,
                  const kdx::Real* r3, const kdx::Real* r1, kdx::Real* h);
// Databank constants CS, CFl and Ch of a random packing (type and size codes as TPSR_RETRPF);
// a packing the databank has no constants for leaves them untouched and returns 0, else 1.
kdx::Int TPSR_BSCONST(const kdx::Int* type, const kdx::Int* size, kdx::Real* cs, kdx::Real* cfl, kdx::Real* ch);

// Derivative twins: each active quantity is followed by its derivative array and leading
// dimension; g_p_ directions. Values equal the plain routines'.
void G_TPSR_RASCHFS(kdx::Int& g_p_, kdx::Real& ml, kdx::Real* g_ml, kdx::Int& ld_ml, kdx::Real& mv, kdx::Real* g_mv,
                    kdx::Int& ld_mv, kdx::Real& ql, kdx::Real* g_ql, kdx::Int& ld_ql, kdx::Real& qv, kdx::Real* g_qv,
                    kdx::Int& ld_qv, kdx::Real& rhol, kdx::Real* g_rhol, kdx::Int& ld_rhol, kdx::Real& rhov,
                    kdx::Real* g_rhov, kdx::Int& ld_rhov, kdx::Real& mul, kdx::Real* g_mul, kdx::Int& ld_mul,
                    kdx::Real& muv, kdx::Real* g_muv, kdx::Int& ld_muv, kdx::Real& fp, kdx::Real* g_fp,
                    kdx::Int& ld_fp, kdx::Real& eps, kdx::Real& at, kdx::Real& cfl, kdx::Real& cs, kdx::Real& r1,
                    kdx::Real* g_r1, kdx::Int& ld_r1, kdx::Real& r2, kdx::Real* g_r2, kdx::Int& ld_r2, kdx::Real& r3,
                    kdx::Real* g_r3, kdx::Int& ld_r3, kdx::Int& variant, kdx::Real& r4, kdx::Real& r5);
void G_TPSR_RASCHHA(kdx::Int& g_p_, kdx::Real& ml, kdx::Real* g_ml, kdx::Int& ld_ml, kdx::Real& mv, kdx::Real* g_mv,
                    kdx::Int& ld_mv, kdx::Real& ul, kdx::Real* g_ul, kdx::Int& ld_ul, kdx::Real& rhol,
                    kdx::Real* g_rhol, kdx::Int& ld_rhol, kdx::Real& rhov, kdx::Real* g_rhov, kdx::Int& ld_rhov,
                    kdx::Real& mul, kdx::Real* g_mul, kdx::Int& ld_mul, kdx::Real& at, kdx::Real& eps, kdx::Real& ch,
                    kdx::Real& uv, kdx::Real* g_uv, kdx::Int& ld_uv, kdx::Real& r3, kdx::Real* g_r3, kdx::Int& ld_r3,
                    kdx::Real& r1, kdx::Real* g_r1, kdx::Int& ld_r1, kdx::Real& r2, kdx::Real* g_r2, kdx::Int& ld_r2,
                    kdx::Real& sigma, kdx::Real* g_sigma, kdx::Int& ld_sigma, kdx::Real& sigw, kdx::Real& h1,
                    kdx::Real* g_h1, kdx::Int& ld_h1, kdx::Real& h2, kdx::Real* g_h2, kdx::Int& ld_h2, kdx::Real& h3,
                    kdx::Real* g_h3, kdx::Int& ld_h3);
void G_TPSR_RASCHH2(kdx::Int& g_p_, kdx::Real& ul, kdx::Real* g_ul, kdx::Int& ld_ul, kdx::Real& rhol,
                    kdx::Real* g_rhol, kdx::Int& ld_rhol, kdx::Real& mul, kdx::Real* g_mul, kdx::Int& ld_mul,
                    kdx::Real& rhow, kdx::Real& muw, kdx::Real& at, kdx::Real& ch, kdx::Real& uv, kdx::Real* g_uv,
                    kdx::Int& ld_uv, kdx::Real& r3, kdx::Real* g_r3, kdx::Int& ld_r3, kdx::Real& r1, kdx::Real* g_r1,
                    kdx::Int& ld_r1, kdx::Real& h, kdx::Real* g_h, kdx::Int& ld_h);
}
