// Inside-out inner loop: stage component balances by stripping factors, stage energy balances,
// and the continuation solver that takes over a component balance with the local liquid model.
//
// Conventions of every routine here: stages run 1 (top) to NSTG (bottom); component-by-stage
// matrices are NCOMP x NSTG, component index fastest (RMat m(i, j)); logical words hold -1 or 0
// and are tested on bit 0. Argument lists follow the callers' contracts exactly, including
// the words a routine only passes through (named aNN).
#pragma once
#include "core/record.h"
#include "core/views.h"
#include "src/shared/cstflg.h"

namespace kdx {

// ---------------------------------------------------------------------------------------------
// Component balances by stripping factors, with the free-water decant at the top stage.
// Off: every call eliminates afresh (the default). Record: each call also keeps its eliminations
// and inputs. Reuse: a call whose feeds, volatilities and caps are those kept resumes each
// component's elimination at the first stage whose stripping factor or draw ratios moved (the
// same arithmetic, so the same flows to the bit); it keeps nothing. Off drops what was kept.
enum class LkfrewKeep { Off, Record, Reuse };
void lkfrew_keep(LkfrewKeep mode);
// The stage the last call under Reuse resumed its eliminations at: 1 when it eliminated afresh,
// NSTG + 1 when nothing had moved.
Int lkfrew_resumed_at();
void LKFREW(const Int& nstg, const Int& ncomp, const Int& p, const Int& nfs, RMat feed, IVec nofeed, RVec rl, RVec rv,
            RVec wv, RVec s, RMat alpha, RVec ftot, RMat l, RMat v, RVec wmul, RVec wsol, RVec wsc, RVec lt, RVec cap,
            RVec t, RVec tstar);

// End-stage energy balances of a two-phase column by specification class. Returns 0, or -1
// (with a message) when a closed form meets a zero divisor; the ends are then left as found.
Int EMBALO(const Int& nstg, const Int& ncomp, const Int& nfcol, RVec f, RMat feed, IVec nofeed, RVec ftot, RVec hf,
           RVec q, RVec wl, RVec wv, IVec ldraw, IVec vdraw, RMat x, RMat y, RVec l, RVec v, RVec /*not read*/,
           RVec /*not read*/, RMat h0, RMat dh0, RVec depl, RVec depv, const Real& hfw1, const Real& hfwn, Int& bound);

// Standard inner-loop energy balance. The floor flag (argument 40) is 0 or 1 as the contract
// says, and -1 when the energy balance could not be evaluated (a stage whose base K-value
// model has no temperature slope, or no positive base K-value); a message names the stage.
void EMBAL(const Int& nstg, const Int& ncomp, const Int& nfcol, IVec ids, RVec f, RMat feed, IVec nofeed, RVec ftot,
           RVec hf, RVec q, RVec wl, RVec wv, IVec ldraw, IVec vdraw, RVec kb, RVec a, RVec b, RVec kbv, RVec av,
           RVec bv, RVec tstar, RVec cl, RVec dl, RVec cv, RVec dv, RVec u, RMat x, RMat y, RVec t, RVec tv,
           RVec stage_work, RVec l, RVec v, RVec rl, RVec rv, RVec s, RVec lns, RVec srel, RVec lnsrel, Int& floorflag,
           Int& bound, RVec lref, RVec vref, RVec llo, RVec vlo, RVec lup, IVec uidx, RVec tu, RVec cu, RVec ua,
           RVec wu, const Int& stepb, Word* dstore);

// The energy balance of the Newton drivers: EMBAL on the stage arrays, with the simple-model and
// bound arrays located through the driver work records in the data store (iwork, rwork: the data
// store seen as integers and reals). A column with solids runs it on its fluid components: the
// feed totals and the specifications D, B and L1 lose the solids for the call and get their values
// back after it; sflow receives each solid component's flow on each stage.
void EBALDR(Int* ids, Real* f, Real* feed, Real* ftot, Int* nofeed, Real* hf, Real* q, Real* wl, Real* wv, Int* ldraw,
            Int* vdraw, Real* tstar, Real* x, Real* y, Real* scomp, Real* t, Real* tv, Real* stage_work, Real* l,
            Real* v, Real* ssflow, Real* sflow, Real* rl, Real* rv, Real* tu, Real* cu, Real* ua, Int* ncsub,
            Word* /*not read*/, Int* iwork, Real* rwork, Int& floorflag, Int& bound, Int& stepb);

// Reduced energy balance run inside a component-balance pass: end stages and draw stages only,
// then the end-stage closure. Returns 0, or -1 when a temperature could not be inverted.
Int EMBALC(const Int& nstg, const Int& ncomp, const Int& p, const Int& nfcol, IVec ids, RMat alpha,
           RMat l, RMat v, RVec f, RMat feed, IVec nofeed, RVec ftot, RVec hf, RVec q, RVec s,
           RVec rl, RVec rv, RVec wl, RVec wv, IVec ldraw, IVec vdraw, RVec kb, RVec a, RVec b,
           RVec tstar, RVec cl, RVec dl, RVec cv, RVec dv, RVec u, RMat x, RMat y, RVec t, RVec lt,
           RVec vt, Word* dstore);

// Standard inner-loop component balance (49 arguments) and its key-component split.
void CMBAL(const Int& nstg, const Int& ncomp, const Int& p, const Int& nfs, const Real& tolil, IVec ids, RMat feed,
           IVec nofeed, IVec order, IVec split, RMat alpha, IVec ldraw, IVec vdraw, RVec rl, RVec rv, RVec srel, RVec s,
           RVec kb, RMat l, RMat v, RMat x, RMat y, RMat alpha0, RMat p1, RVec f, RVec lt, RVec vt, RVec wl, RVec wv,
           RVec ftot, RVec hf, RVec q, RVec a, RVec b, RVec tstar, RVec cl, RVec dl, RVec cv, RVec dv, RVec u, RVec t,
           RVec stage_work, const Int& strict, Int& fail, RVec stage_work2, const Int& mlcount, RMat p2, IMat ginv,
           Word* dstore);

// Absorber form: one component balance with the stage stripping factors (CMBAL's first 46
// arguments; S is argument 16), and the energy balance that moves the stage temperatures with
// the flows fixed (42 arguments; S out as argument 33, LNS 34, the clamp flag 35, the inside
// tolerance 37, the coolant tables 38-42).
void CMBABS(const Int& nstg, const Int& ncomp, const Int& p, const Int& nfs, const Real& tolil, IVec ids, RMat feed,
            IVec nofeed, IVec order, IVec split, RMat alpha, IVec ldraw, IVec vdraw, RVec rl, RVec rv, RVec s,
            RVec /*not read*/, RVec kb, RMat l, RMat v, RMat x, RMat y, RMat alpha0, RMat p1, RVec f, RVec lt, RVec vt,
            RVec wl, RVec wv, RVec ftot, RVec hf, RVec q, RVec a, RVec b, RVec tstar, RVec cl, RVec dl, RVec cv,
            RVec dv, RVec u, RVec t, RVec stage_work, const Int& strict, Int& fail, RVec stage_work2,
            const Int& mlcount);
void EMBABS(const Int& nstg, const Int& ncomp, const Int& nfcol, IVec ids, RVec f, RMat feed, IVec nofeed, RVec ftot,
            RVec hf, RVec q, RVec wl, RVec wv, IVec ldraw, IVec vdraw, RVec kb, RVec a, RVec b, RVec tstar, RVec cl,
            RVec dl, RVec cv, RVec dv, RVec u, RMat x, RMat y, RVec t, RVec l, RVec v, RVec tv, RVec stage_work,
            RVec s17, RVec lref, RVec s, RVec lns, Int& clamp, RVec work, const Real& tolil, IVec kc, RVec tc, RVec cpc,
            RVec ua, RVec fc);
// SUM-RATES inside loop: component balance (38 arguments; returns 0, or -1 when a total flow
// fell below the floor and the profile was left unfinished), energy residuals (43), duties of
// the stages whose balance is no equation (EMBALQ's first 32), and the quasi-Newton step (26).
Int CMBALQ(const Int& nstg, const Int& ncomp, const Int& p, const Int& nfs, IVec ids, RMat feed, IVec nofeed,
           RMat alpha, IVec fl, IVec fv, RVec rl, RVec rv, RVec s, RVec kb, RMat l, RMat v, RMat x, RMat y,
           RVec /*not read*/, RVec /*not read*/, RVec lt, RVec vt, RVec wl, RVec wv, RVec ftot, RVec tstar,
           RVec /*not read*/, RVec t, RVec xr, const Int& search, RVec a, RVec b, RVec s0, RVec /*not read*/,
           IVec lbasis, IVec vbasis, RVec lrate, RVec vrate);
// While on, EMBALQ takes the stages' component ideal-gas enthalpies of a perturbed point from the
// last evaluation made while off, along its heat capacities: the driver's finite-difference
// Jacobian. reset_embalq drops the kept base point (tests).
void embalq_jacobian(bool on);
void reset_embalq();
void EMBALQ(const Int& nstg, const Int& ncomp, const Int& nfcol, IVec ids, RVec f, RMat feed, IVec nofeed, RVec ftot,
            RVec hf, RVec q, RVec wl, RVec wv, IVec ldraw, IVec vdraw, RVec kb, RVec a, RVec b, RVec tstar, RVec cl,
            RVec dl, RVec cv, RVec dv, RVec u, RMat x, RMat y, RVec t, RVec l, RVec v, RVec work, RVec r, IVec eqn,
            Int& count, const Int& flag, RVec xr, IVec kc, RVec tc, RVec fc1, RVec ua, RVec fc2, RMat h0, RMat dh0,
            RVec dhl, RVec dhv);
void HBALQ(const Int& nstg, const Int& ncomp, const Int& nfcol, IVec ids, RVec f, RMat feed, IVec nofeed, RVec ftot,
           RVec hf, RVec q, RVec wl, RVec wv, IVec fl, IVec fv, RVec kb, RVec a, RVec b, RVec tstar, RVec cl, RVec dl,
           RVec cv, RVec dv, RVec u, RMat x, RMat y, RVec t, RVec l, RVec v, RVec work, RVec r, IVec eqn, RVec xr);
void AQSTEP(const Int& first, const Int& update, const Int& bounded, const Int& n, RVec xv, RVec s, RVec r, RVec rp,
            RVec h, Real& rms, RVec work, const Int& given, Real& prev, Int& cutting, Int& cuts, const Int& iter,
            const Int& end_iter, const Int& nstg, RVec blo, RVec bhi, const Real& ftot, Int& status, const Real& rdv,
            const Int& ns, const Real& rmin, const Real& uref);
// Ideal-gas enthalpy of two compositions at one temperature (16 arguments): mixture value and
// slope of the first, sums over the second, component values and slopes in the work vectors.
void IDLGH(const Real& t, RVec first, RVec second, const Int& ncomp, IVec ids, const Int& kw1, const Int& kw2,
           const Int& mode, Real& h1, Real& h2, Real& dh1, Real& dh2, Word* /*not read*/, RVec hc, RVec dhc,
           Int& status);

// Three-phase component balance (59 arguments): the stage and decanter component flows and the
// liquid-liquid splits BETA by Newton's method on the splits (with the stripping-factor scale when
// word 4 of KDXR_RD3X4 is set); slot vectors hold the stages, then one entry per decanter. CMBDX3
// adds component i's share of the derivatives dl (with respect to the split of slot cs, or ln SB
// for cs = 0) to column col + 1 of the Newton matrix, col being incremented. Not read by CMB3X:
// scratch4 (the driver's four-word scratch), the second copy of the no-feed flags, emb_status (the
// energy balance's status, word 2 of KDXR_RD3X4), tmp (the driver's scratch) and iplex.
void CMB3X(const Int& ld, RVec s, RVec kb, Real* scratch4, Real& v1, RVec pv, RVec pl1, RVec pl2, RVec beta, RVec beta2,
           IVec nofeed, IVec /*not read*/, IVec nodec, IVec keyl2, RMat feed, RMat li, RMat alpha1, RMat alpha2,
           RMat alpha, RMat gi, RMat ci, RMat gip, RMat cip, const Int& emb_status, RVec rvl, RVec srel, RMat x,
           RMat x1, RMat x2, RVec a, RVec b, RVec t, RMat ye, RVec tstar, IVec nphase, IVec dtopt, RVec dtdiff,
           IVec ids, RVec e, RVec d, RVec al, RVec sal, RVec save, RVec dl1, RVec dl2, RVec res, RMat mat, RVec rhs,
           RVec wk, Real* tmp, RMat matc, RVec w, IVec list, IVec mark, RMat cll, IVec ownspl, Int& status,
           Word* dstore, Word* iplex);
void CMBDX3(const Int& i, Int& col, const Int& cs, const Int& ncomp, const Int& nstg, const Int& nslot, const Int& ld,
            IVec nphase, IVec nodec, IVec ownspl, const Real* /*not read*/, RMat l, RMat alpha, RMat cll, RVec dl,
            RMat mat, const Int& prod, const Real& target, const Real& dgd, const Real& g, const Real& h,
            const Int& dslot, RVec w, RVec beta);

// Three-phase energy balance (68 arguments): one sparse linear system for the total flows, the
// condenser and reboiler quantities and the column specifications; its status is word 2 of
// KDXR_RD3X4 (-1: no factorisation). The factorisation's arrays (46-54) are the driver's: values,
// the index lists handed to the analysis, the kept pivot sequence, the assembled index lists, the
// right-hand side, real and integer work; they must hold 3 entries per assembled entry and per
// unknown. Not read: dtdiff (the decanters' temperature differences), a and b (the base-K lines)
// and the four positions marked.
void EMB3X(RMat x, RMat y, RVec t, RMat alpha1, RMat alpha2, RVec beta, RVec beta2, Real* dtdiff, RMat sh, RMat feed,
           RVec f, RVec cl1, RVec dl1, RVec cl2, RVec dl2, RVec cv, RVec dv, RVec kb, Real* a, Real* b,
           Real* /*not read*/, IVec lcode, IVec vcode, RVec l, RVec lp, IVec nodec, IVec nofeed, IVec nphase, RVec pl1,
           RVec pl2, RVec q, RMat alpha, RVec pv, RVec s, RVec tstar, RVec hf, RVec v, RVec vp, RVec u, RVec wd,
           RMat x1, RMat x2, Real* /*not read*/, RMat work, RMat h0, Real* vals, Int* irn, Int* icn, Int* ikeep,
           Int* irn0, Int* icn0, Real* rhs, Real* w, Int* iw, IVec ids, Real* /*not read*/, Real* /*not read*/,
           RVec l1d, RVec l2d, RVec l1p, RVec l2p, IVec ownspl, RVec llo, RVec vlo, RVec llo0, RVec vlo0, Int& bound,
           Word* dstore);

// One quasi-Newton step with Broyden's inverse update. B is n x n by columns.
void BRYUPD(const Int& start, const Int& update, const Int& advance, const Int& n, RVec x, RVec d, RVec g,
            RVec gold, RVec bmat, Real& rms);

// ---------------------------------------------------------------------------------------------
// Continuation family.

// Entry: carves the work blocks, follows the path, returns SB and the relative factors.
void CMBNII(const Int& n, const Int& c, const Int& p, const Int& nf, const Real& tolil, RMat feed, IVec nofeed,
            RMat alphag, IVec ldraw, IVec vdraw, RVec rl, RVec rv, RVec s, RVec srel, RMat l, RMat v, RMat x, RMat wk18,
            RMat alpha, RMat p1, RVec f, RVec lt, RVec vt, RVec wl, RVec wv, const Int& strict, Int& fail, RMat p2,
            IMat ginv, Word* dstore, IVec ids);

// Pseudo-arclength continuation from frozen activity factors (THETA = 1) to the full local
// liquid model (THETA = 0).
void CMBNI(const Int& n, const Int& c, const Int& nf, const Real& tolil, const Int& s1free, const Int& mode,
           const Int& h, RMat feed, IVec nofeed, RMat alpha, RMat p1, RMat /*not read*/, RVec lt, RVec vt, RVec wl,
           RVec wv, RVec rl, RVec rv, RVec s, RMat l, RMat v, RMat lsave, RMat x, RMat vsave, RMat gam0, RMat r0a,
           RMat r0, RMat rhs, RMat dadl, RMat kt, RMat kth, RMat piv, RMat hel, RVec ssave, RVec z35, RVec z36,
           RVec z37, RMat msys, RMat mcopy, RVec ipiv, RVec x0, RVec dn, RVec tg, RVec tgprev, RVec dt,
           const Int& strict, Int& fail, RMat p2, IMat ginv, IVec ids);

// Residuals, RMS and derivatives of the equilibrium relations with the local liquid model.
void CMBNI2(const Int& c, const Int& n, const Int& ne, const Int& nostore, const Int& noderiv, const Int& resid,
            const Int& /*not read*/, const Real& sr, const Real& theta, Real& rms, RMat l, RMat v, RVec lt, RVec vt,
            RVec s, RMat alpha, RMat p1, RMat p2, IMat ginv, RMat gam0, RMat r0, RMat re, RMat dadl, RMat kt, RMat kth);
// Relative volatilities times the activity factor of the given liquid flows.
void CMBNI0(const Int& n, const Int& c, RMat l, RVec lt, RMat alpha, RMat p1, RMat out, RMat p2, IMat ginv);

// Structured linear solves of the continuation system.
void CMBNI3(const Int& c, const Int& n, const Int& nm1, const Int& reuse, const Int& /*not read*/, RVec rl, RVec rv,
            RMat r, RMat a, RMat d, RMat h, RVec z);
void CMBNI1(const Int& n, const Int& c, const Int& p, const Int& reuse, const Int& s1free, RMat r, RMat a, RMat b,
            RMat d, RMat h, RVec rl, RVec rv, RVec w1, RMat m, RMat mc, RVec z, RVec w2, RMat dl, RMat dv, RVec ds,
            RVec ipiv, const Int& fresh);
void ITSOLV(RMat m, RMat mc, RVec z, RVec x, RVec w1, RVec w2, RVec w3, RVec ipiv, const Int& fresh,
            const Int& n, const Int& ld, const Real& tol, Int& iter, Int& ierr);

// Stripping-factor corrector and its helpers.
void CMBNI4(const Int& c, const Int& n, const Int& nf, const Int& s1free, RMat feed, IVec nofeed, RVec lt,
            RVec vt, RVec rl, RVec rv, RVec s, RMat alpha, RMat gam0, RMat aeff, RMat l, RMat v, RVec w17,
            RVec w18, RVec w19, RVec cap, RVec w21, RVec w22, RVec w23, RVec w24, RVec w25, RVec w26,
            RMat jac, RMat jcopy);
void CMBNI5(const Int& n, const Int& c, const Int& nf, RMat feed, IVec nofeed, RVec rl, RVec rv, RVec s,
            RMat aeff, RMat l, RMat v, RVec cw, RVec gw, RVec aw, RVec cap);
void CMBNI6(const Int& n, const Int& c, const Int& nf, const Int& nu, RMat feed, IVec nofeed, RVec rl,
            RVec rv, RVec s, RVec xs, RMat aeff, RMat l, RMat v, RVec cw, RVec gw, RVec aw, RVec cap,
            RVec vt, RMat jac, RVec dw, RVec rw, RVec r, Real& norm, const Int& first);
void CNIDOT(const Int& z, const Int& n, const Int& c, const Int& nu, RMat l, RMat aeff, RVec xs, RVec lt,
            RVec vt, RVec r, Real& norm, const Int& mode);
void CMBNI7(const Int& c, const Int& n, const Int& nf, const Int& s1free, RMat feed, IVec nofeed, RVec lt,
            RVec vt, RVec rl, RVec rv, RVec s, RMat alpha, RMat gam0, RMat aeff, RMat l, RMat v, RVec w17,
            RVec w18, RVec w19, RVec cap, RVec w21, RVec w22, RVec w23, RVec w24, RVec w25, RVec w26,
            RMat bmat, const Int& maxit, Int& failw);

namespace insideout {
// Persistent state of the component balance and of the end-stage balances, cleared for tests.
void reset_cmbal();
void reset_embalo();
// D and B of the last end-stage class that computed them (the trace's DCALC and BCALC).
Real last_dcalc();
Real last_bcalc();
}  // namespace insideout

}  // namespace kdx

namespace kdx {

// ---- Algorithm drivers -----------------------------------------------------------------------
// Status in word 7 of UU_KDXRC1. Every argument is passed by reference; arrays are the column's
// lists and work arrays as the run driver locates them (null when absent).

// Inside-out driver of STANDARD and NONIDEAL. In (I), out (O), in and out (IO) or work (W); n is
// NSTG, nc the column's components, by stage and component nc x n, component fastest.
//   nstg, nc, nmati (feeds), nfcol (feed columns), nvary, nspec                           I
//   arg4 (not read), blockid                                                              I
//   proprec     the stages' property records, six words each, n + 1 entries              I
//   q, wv, wl   stage duties, vapour and liquid side draws, n                             IO
//   vdraw_flag, ldraw_flag  side-draw basis codes of the vapour and the liquid, n         I
//   p, t, l, v  stage pressures, temperatures, liquid and vapour flows, n                 IO
//   nofeed      set for a stage without a feed, n                                         I
//   f, uf       stage feed totals and their enthalpy flows, n                             IO
//   rl, rv, s   liquid and vapour withdrawal factors and stripping factors, n             IO
//   tref        the simple models' reference temperatures, n                              IO
//   idx, z, wdep  component ids, composite feed flows and enthalpy-departure weights, nc  I
//   comp_order  the component order vector, nc (not read)
//   x, y        liquid and vapour compositions, nc x n                                    IO
//   feedf, zfeed, feed_comp  per feed: total flow, mole fractions (nc), and the fed
//               stages' component flows (nc per feed column)                              IO
//   generation, extents  generation by reaction and the reaction extents (not read)       I
//   vrtype, vrupper, vrlower, vary_maxstep, vary_loc, vrvalue  per manipulated variable:
//               type, bounds, largest step, stage or stream, value                        IO
//   spec_type, spec_value, spec_scale, spec_weight, spec_change_scale, spec_basis,
//   spec_phase, dsstag, dscomp, dsprod, dsbref, dsprop, dsfval  per design specification:
//               type, target, scale, weight, change scale, basis, phase, stage,
//               components, products, base, property and scaled error                    IO
//   nqin, qin   heat inlets and their duties                                              I
//   vary_stream, outer_flags  per manipulated variable: stream, outer-update flags (not read)
//   eff         component efficiencies, nc x n                                            I
//   spec_calc   the design specifications' calculated values                              O
//   missing_out receives the missing-value marker                                         O
//   spec_phase2 the design specifications' second phase entries                           I
//   xreb, yreb  the reboiler's liquid and vapour compositions, nc                         O
//   xa, vary_step  alternate top-stage liquid composition, manipulated-variable steps (not read)
//   util_comp .. util_ua  per utility exchanger (not read: the exchangers come from intv and realv)
//   lintv, intv, lrealv, realv  the block's input vectors                                 IO
//   arg2, blkctl, iplex, rplex  block control and the work areas                          IO/W
//   uratio, wratio  liquid and vapour fractions of fraction-of-feed products, n           IO
//   vary_stage1 first stage of an efficiency variable                                     I
void UDL03(Int& nstg, Int& nc, Int& nmati, Int& nfcol, Int& nvary, Int& nspec, Word* arg4, Word* blockid,
           Int* proprec, Real* q, Real* wv, Real* wl, Int* vdraw_flag, Int* ldraw_flag, Real* p, Real* t, Real* l,
           Real* v, Int* nofeed, Real* f, Real* uf, Real* rl, Real* rv, Real* s, Real* tref, Int* idx, Real* z,
           Real* wdep, Int* comp_order, Real* x, Real* y, Real* feedf, Real* zfeed, Real* feed_comp, Real* generation,
           Real* extents, Int* vrtype, Real* vrupper, Real* vrlower, Real* vary_maxstep, Int* vary_loc,
           Real* vrvalue, Int* spec_type, Real* spec_value, Real* spec_scale, Real* spec_weight,
           Real* spec_change_scale, Int* spec_basis, Int* spec_phase, Int* dsstag, Int* dscomp, Int* dsprod,
           Int* dsbref, Int* dsprop, Real* dsfval, Int& nqin, Real* qin, Int* vary_stream, Int* outer_flags,
           Real* eff, Real* spec_calc, Real* missing_out, Int* spec_phase2, Real* xreb, Real* yreb, Real* xa,
           Real* vary_step, Int* util_comp, Real* util_pres, Real* util_tin, Int* util_phase, Real* util_cp,
           Real* util_ua, Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* arg2, Int* blkctl, Word* iplex,
           Word* rplex, Real* uratio, Real* wratio, Int* vary_stage1);
// SUM-RATES driver: the inside-out driver's first 65 arguments, then its own: realv, lrealv,
// blkctl, arg2 (IO); inlets (I), nin (not read); nq_pass (I: the NQ-curve pass runs it); x1alt, the alternate
// top-stage liquid composition (I); the utility exchangers (not read); lintv, intv, iplex, rplex (IO/W);
// xlower, xupper, the bounds of the inside-loop unknowns (W); ns_work1 .. ns_work4, the nonlinear
// solver's work arrays (W); uratio, ufbase, wratio, wfbase, the liquid and vapour fractions of
// fraction-of-feed products and their feed bases, n (IO); vary_stage1 (I). Of the first 65,
// vary_maxstep and spec_change_scale are not read.
void UDL03Q(Int& nstg, Int& nc, Int& nmati, Int& nfcol, Int& nvary, Int& nspec, Word* arg4, Word* blockid,
            Int* proprec, Real* q, Real* wv, Real* wl, Int* vdraw_flag, Int* ldraw_flag, Real* p, Real* t, Real* l,
            Real* v, Int* nofeed, Real* f, Real* uf, Real* rl, Real* rv, Real* s, Real* tref, Int* idx, Real* z,
            Real* wdep, Int* comp_order, Real* x, Real* y, Real* feedf, Real* zfeed, Real* feed_comp,
            Real* generation, Real* extents, Int* vrtype, Real* vrupper, Real* vrlower, Real* vary_maxstep,
            Int* vary_loc, Real* vrvalue, Int* spec_type, Real* spec_value, Real* spec_scale, Real* spec_weight,
            Real* spec_change_scale, Int* spec_basis, Int* spec_phase, Int* dsstag, Int* dscomp, Int* dsprod,
            Int* dsbref, Int* dsprop, Real* dsfval, Int& nqin, Real* qin, Int* vary_stream, Int* outer_flags,
            Real* eff, Real* spec_calc, Real* missing_out, Int* spec_phase2, Real* xreb, Real* yreb, Real* realv,
            Int& lrealv, Int* blkctl, Word* arg2, Int* inlets, Int& nin, Int& nq_pass, Real* x1alt, Int* util_comp,
            Real* util_pres, Real* util_tin, Int* util_phase, Real* util_cp, Real* util_ua, Int& lintv, Int* intv,
            Word* iplex, Word* rplex, Real* xlower, Real* xupper, Real* ns_work1, Real* ns_work2, Real* ns_work3,
            Real* ns_work4, Real* uratio, Real* ufbase, Real* wratio, Real* wfbase, Int* vary_stage1);

}  // namespace kdx
