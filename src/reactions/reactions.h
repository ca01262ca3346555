// Reaction terms of the stage balances: both Newton systems' rows and the end-of-run audit's
// reaction laws are written with them.
#pragma once
#include "core/types.h"

namespace kdx {

// Conversion reactions of stage j: the stage's component inflow (its combined feed, the liquid
// from above, the vapour from below, the free-water reflux on stage 2) goes into words 1..NC of
// the work vector, and the reaction library's conversion routine adds the stage's conversion
// production into g3 (with mode 2 its derivatives into dg3dn and dg3dt). No status.
void RDCONV(const Int& j, const Int& nconv, const Real* t, const Real* v, const Real* l, const Int* complist,
            const Real* ff, const Int* nofeed, const Real* nu, const Int* key, const Int* flag, const Real* coef,
            const Real* fixed, Real* extent, Real* conv, Real* g3, Real* dg3dn, Real* dg3dt, Real* g1, Real* g2,
            Real* work, const Int& setword, const Real& step, const Int& mode);

// Chemistry rows of stage j: its ne equilibrium reactions (positions se.., instances orr+1..), then
// its ns salt reactions (positions ss.., instances orr+ne+1..), one row each, in logarithmic form
// (form 1), exponential form (other forms) or, for a salt that is absent (form 0), its amount.
// mode 1 residuals into f(row + 1..) (ln F and ln R of the exponential rows kept for the
// derivatives), mode 2 the rows' entries into jv(pos + 1..) in the pattern's order (od the
// instance offset), other modes both. Argument order and meaning in rxterm.cpp. No status.
void RXTERM(const Int& j, const Int& ne, const Int& ns, const Real* u, const Int& bl, Int& row, Real* f, Int& pos,
            Real* jv, const Real& t, const Real& p, const Real& lt, const Real& vt, const Real* l, const Real* v,
            const Real* salt, const Real* x, const Real* y, const Int* comp, const Int* code, const Int* saltc,
            const Real* nu, const Real* lnk, const Real* dlnk, const Real* phil, const Real* dphil, const Real* philt,
            const Real* philp, const Real* phi, const Real* dphi, const Real* phit, const Real* phip, const Real* gam,
            const Real* dgam, const Real* gamt, const Real* gamp, const Real* gaml, const Real* kap, const Real* dkap,
            const Real* kapt, const Real* kapp, const Real& vv, const Real* vvbar, const Real& vvt, const Real& vvp,
            const Real& vl, const Real* vlbar, const Real& vlt, const Real& vlp, const Real* alpha, const Real* beta,
            Real* lnf, Real* lnr, const Int* form, const Int* q, const Int& se, const Int& orr, const Int& ss,
            const Int& od, const Int& mode);
// ln K of the chemistry reactions of every stage with an equilibrium or salt reaction, stage by
// stage (equilibrium reactions first), at the stage temperatures t, into lnk by instance; the
// property library evaluates them from the link table (ln K coefficients). No status.
void RDCHMK(const Int& nstg, const Int& n, const Real* a3, const Int* nsld, const Int& nmax, const Int& a6,
            const Int* counts, const Int* starts, const Int* set, const Int* code, const Int* saltc, const Int& a12,
            Real* lnk, const Real* link, const Real* nu, const Int* stagerec, const Real* t, const Real* a18,
            const Int* comp, Real* work, Int* iwork, const Int& level, const Int* elec);
// The state of a salt after a converged Newton solve, from its saturation index si = sum nu ln c -
// ln K on the stage's liquid and its solid's flow: an absent salt (form 0) whose liquid is
// supersaturated by more than tol becomes present (1); a present salt whose solid came out
// negative (the liquid would dissolve more than the stage holds) becomes absent (0); otherwise
// the form stays. Both Newton systems take their salts' active set from it.
Int RDRXCB(Int form, Real si, Real solid, Real tol);
// Forgets the water factor RXTERM keeps between calls.
void rxterm_reset();
// Whether an equilibrium reaction's stored basis code reads the vapour (12 to 19). The set-up
// stores the liquid's FUGACITY as 10, which the rows read as the liquid's fugacity over the
// reference pressure, as they read 8.
inline bool vapour_basis_code(Int stored) { return stored >= 11; }
// Whether a liquid equilibrium row of that code follows the local model's total liquid (its
// activity or fugacity factors do, in the total-flow form).
inline bool total_liquid_basis_code(Int stored) { return stored <= 1 || (stored >= 6 && stored <= 8) || stored == 10; }

}  // namespace kdx

namespace kdx {

// Power-law rates of the kinetic reactions of one stage: reactions 1..nv react in the vapour,
// nv+1..nr in the liquid; rate = k(T) x hold-up x product of concentrations^exponent, the
// concentration in each reaction's basis code. Generation per phase and in total, with mode >= 1
// the analytic derivatives in the stage's component flows, T, P, the activity variable and the
// hold-up (or residence time). The hold-up that a residence time gives (flow x time) is used
// here alone: the hold-up inputs are left as the user gave them. No status.
void RDPWLR(const Int* dims, const Int* nr, const Int* nv, const Int* nl, const Real* t, const Real* p,
            const Real* vt, const Real* lt, const Real* v, const Real* l, const Real* x, const Real* y,
            const Int* complist, const Int* code, const Real* nu, const Real* k0, const Real* tn, const Real* ea,
            const Real* a, const Int* vkind, const Real* hv, const Real* tauv, const Int* lkind, const Real* hl,
            const Real* taul, const Real* vmv, const Real* vbv, const Real* dvmvdt, const Real* dvmvdp,
            const Real* vml, const Real* vbl, const Real* dvmldt, const Real* dvmldp, Real* rate, Real* gv, Real* gl,
            Real* g, Real* dgvdv, Real* dgldl, Real* dglda, Real* dgdt, Real* dgdp, const Real* t0, const Int* mode,
            const Int* pwant, const Int* awant, const Real* gam, const Real* dgamdl, const Real* dgamda,
            const Real* dgamdt, const Real* dgamdp, Real* dgvdh, Real* dgldh);

}  // namespace kdx
