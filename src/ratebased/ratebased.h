// The rate-based model as the run driver calls it. Every argument is passed by reference; arrays
// are the column's lists and work arrays as the run driver locates them (null when absent).
#pragma once
#include "core/types.h"
#include "core/views.h"

namespace kdx {

// Rate-based offsets, input positions and print options into VT_VTIDX1, VT_VTIDXR, VTF_VTPRNT.
// Arguments 5 and 7 are not read. No status.
void VTOFFL(Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* arg8, Int* wkoffv, Word* arg2, Int* blkctl);
// Composition-indexed rate-based results through the component map: mode 0 to the column's
// list, 1 to the simulation's order.
void VTLOCR(Int& rows, Word* tpsr, Word* ncomp, Int* idx, Int* map, Int* intv, Real* realv, Int& mode);
// Stored rate-based profiles from nstg0 to nstg stages.
void VTPADJ(Int& nstg, Int& nstg0, Int& nc, Int& flag, Int* map, Real* scr, Int& lrealv, Real* realv, Int& lintv,
            Int* intv, Int* clist);
// The rate-based pass; status in word 7 of UU_KDXRC1 (-46 model given up, -47 not converged).
// Arguments 24 and 25 are not used. Read and written (IO) by position, m of them: the rate-based
// profiles tl, tv, vflow, lflow, and y, x (nc per position); q, the duties. vcomp (the vapour
// component flows' array) is read by position as the first liquid's share at the bottom position
// when a thermosyphon closes a three-phase column (I).
// Read (I): tpsr, nmati, p, lintv, intv, lrealv, realv, arg2, blkctl, arg4, blockid; the work
// areas iplex, rplex (W). Not read: nqin, l1comp (the first liquid's component flows), hfeed,
// nofeed, nodec (set on a stage without a decanter), idx, proprec, liq_on, vap_on (the positions'
// phase flags), feed_comp, ftot, fcomp, wv, wl, feedf, zfeed, vrupper, vrlower, vrvalue,
// generation, production (component production by reaction) and xa: the pass reads the column
// through its own records.
void VTDRIV(Word* tpsr, Int& nmati, Int& nqin, Real* tl, Real* tv, Real* p, Real* vflow, Real* lflow, Real* y, Real* x,
            Real* vcomp, Real* l1comp, Real* q, Real* hfeed, Int* nofeed, Int* nodec, Int* idx, Int* proprec,
            Int* liq_on, Int* vap_on, Real* feed_comp, Real* ftot, Real* fcomp, Word* unused1, Word* unused2, Real* wv,
            Real* wl, Real* feedf, Real* zfeed, Real* vrupper, Real* vrlower, Real* vrvalue, Real* generation,
            Real* production, Real* xa, Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* arg2, Int* blkctl,
            Word* iplex, Word* rplex, Word* arg4, Word* blockid);
// The rate-based progress print (request 8 of VTF_RD3SET): print mode, a word not read, the
// iteration count, the scaled error, the routing lists and the located rate-based arrays in the
// dispatcher's order, the component list, the liquid routing targets and REALV. No status.
void VTIPRT(Int& mode, Int& spare, Int& iter, Real& err, Int* lptr, Real* lfrac, Int* vptr, Real* vfrac, Real* lflow,
            Real* vflow, Real* x, Real* y, Real* xi, Real* yi, Real* tl, Real* tv, Real* ti, Real* flux, Real* qi,
            Real* area, Real* prekl, Real* prehl, Real* prekv, Real* prehv, Real* xto_flow, Real* xto, Real* xto_temp,
            Real* yto_flow, Real* yto, Real* yto_temp, Real* lflow_avg, Real* xavg, Real* tdl, Real* vflow_avg,
            Real* yavg, Real* tdv, Real* pd, Real* hl, Real* hv, Real* kvl, Real* fluxlb, Real* fluxvb, Real* film_temp,
            Real* film_x, Real* film_flux, Real* rxn_entries, Real* film_rxn, Real* film_potential, Int* clist,
            Int* ldest, Real* realv);
// The rate-based equation-oriented pass, in the order of VTDRIV with 0 in place 41.
void VTFINL(Word* tpsr, Int& nmati, Int& nqin, Real* tl, Real* tv, Real* p, Real* vflow, Real* lflow, Real* y, Real* x,
            Real* vcomp, Real* l1comp, Real* q, Real* hfeed, Int* nofeed, Int* nodec, Int* idx, Int* proprec,
            Int* liq_on, Int* vap_on, Real* feed_comp, Real* ftot, Real* fcomp, Word* unused1, Word* unused2, Real* wv,
            Real* wl, Real* feedf, Real* zfeed, Real* vrupper, Real* vrlower, Real* vrvalue, Real* generation,
            Real* production, Real* xa, Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* arg2, Int* blkctl,
            Word* iplex, Word* rplex, Word* arg4, Word* blockid);

// ---- The rate-based solve driver's companions -----------------------------------------------

// Solve mode (word 3 of KDXR_RDREA6: 0 liquid distillate, 1 vapour distillate, 2 both) and, unless
// keep, the per-position side-draw flags (1 flow given, -2 left to the system, 0 neither).
// Arguments: vary types, keep, liquid-draw flags, vapour-draw flags, specified liquid and vapour
// draw flows by position, vary active flags, liquid and vapour draw pointers. No status.
void VTSMOD(IVec mvtype, bool keep, IVec ldflag, IVec vdflag, RVec ldspec, RVec vdspec, IVec mvact, IVec lptr,
            IVec vptr);

// The arrays the specification-status set-up reads and marks; its other arguments are not read.
struct PiniArrays {
  IVec lptr, vptr;               // draw pointers by position (m + 1)
  RVec ld1, ld2, vd1, vd2;       // the two real arrays over the liquid and the vapour draw streams
  IVec feed1, feed2;             // stage receiving each feed's liquid and vapour part
  RVec q;                        // stage duty profile
  IVec dstype, dsstat, dsact;    // design specifications: type, status (out), active flag
  RVec dsval;
  IVec mvtype, mvtarget, mvqual, mvact;  // manipulated variables
  IVec duty, ldraw, vdraw;       // per-position duty and side-draw flags
  IVec feedflag, feedcount;      // per-feed manipulated flag, per-position manipulated-feed count
  IVec parec;                    // integer pumparound records (TPSR_RDR3X1 word 4 words each)
  RVec pareal;                   // real pumparound records (TPSR_RDR3X1 word 3 words each)
};
// Specification-status words of the rate-based system (KDXR_RDREA9 words 1-7, 18) and the duty,
// draw and feed flags they imply. No status.
void VTPINI(PiniArrays& a, bool keep);

// Bottom-position results of a thermosyphon-reboiled column into UU_KDXC16 and four NC-vectors;
// moves the reboiler duty from its record's position to the bottom stage. No status.
void VTTSRB(RVec x1, RVec x2, RVec x3, RVec y, RVec l, RVec v, RVec beta1, RVec t, RVec p, RVec q, RVec d1, RVec d2,
            RVec d3, RVec d4);
// Adds the heat losses back into the stage duties and frees the column-section table.
void VTSUM3(RVec q, RVec a, RVec b);
// Frees the column-section table.
void VTCSF2();
// The column-section table VT_COLSEC from the packed and tray sections of the input, and each
// position's hydraulic and rate-based section record (0: none) over the m positions. Writes the
// HETP and sized-diameter slots of REALV back; scratch holds one entry per group number issued
// (at most one per section). No status.
void VTCSST(Int& m, IVec hyd, IVec rb, IVec intv, RVec realv, IVec scratch);
// After a converged rate-based solve outside equation-oriented use: a section group sized for its
// base-flooding stage solved its diameter with the column, which then goes into the diameter and
// sized-diameter lists of the group's sections, so that the rating and the report describe the
// column that was solved.
void VTCSDB(IVec intv, RVec realv);

// ---- Section, mixing-point and reaction look-ups of one position ------------------------------

// What the section table says of one position: its hydraulic section N and its rate-based
// section P (0: none, with the defaults a position outside every section has) and their group.
struct SectionLook {
  Int htype = 0, hnum = 0, hetp1_var = 0;  // from N
  Real hetp1 = 0;
  Int rtype = 0, rnum = 0;                 // from P
  Real areaf = 1.0, frac = 0.0;            // area factor at the position, fraction of the section passed
  Int areaf_var = 0, areaf2_var = 0;
  Real lhldf = 1.0, vhldf = 1.0, htfac = 1.0, klfac = 1.0, kvfac = 1.0;
  Int lhldf_var = 0, vhldf_var = 0, htfac_var = 0, klfac_var = 0, kvfac_var = 0;
  Int lfc = 0, vfc = 0, lpts = 0, vpts = 0, flow = 1;  // film codes, film points, flow model
  Int ldisc = 0, vdisc = 0;                // REALV positions of the films' listed points (0: even)
  Int hetp2_var = 0;
  Real hetp2 = 0;
  Real gdiam = 0, gbflood = 0.8;           // from the group
  Int gdiam_var = 0, gdesign = 0, gbflood_var = 0;
};
// VTCSLK: the look-up in VT_COLSEC for position `stage` with hydraulic section n and rate-based
// section p. No status.
SectionLook VTCSLK(Int n, Int p, Int stage);

// VTSTFL: the liquid and vapour mixing-point flags of a position: more than one stream of the
// phase enters it, or a feed part of it does (unless the position skips feeds). Arguments: the
// position, the skip flags, the rate-based stage flags, the feed stages of the feeds' liquid and
// vapour parts, the liquid and vapour stream pointers (m + 1). No status.
void VTSTFL(Int stage, IVec skip, IVec transfer, IVec liqfeed, IVec vapfeed, IVec liqptr, IVec vapptr, bool& liqmix,
            bool& vapmix);

// The reaction counts of a position's reaction set (all 0 and `same` true without a set).
struct ReactionLook {
  Int set = 0, vap = 0, liq = 0, neq = 0;  // equilibrium entries by phase and their sum
  Int block = 0;                           // entries of the set's block (per-position offset step)
  Int kv = 0, kl = 0, nk = 0;              // rate-controlled: vapour side, liquid side, all
  Int d7 = 0, e1 = 0, e3 = 0, e7 = 0, ptr = 0;
  bool same = true;                        // the set's stored data match the current identity
};
// VTLOCB over the integer work area iwork (1-based offsets of KDXR_RDREAC). No status.
ReactionLook VTLOCB(Int stage, const Int* iwork);

// The arrays the position classification reads and writes, over m positions.
struct CsinArrays {
  IVec pacode, parec;          // pumparound code list, integer pumparound records
  IVec hyd, rb;                // each position's hydraulic and rate-based section (0: none)
  IVec lfc, vfc, lpts, vpts;   // film model codes and film point counts (INTV at VT_VTIDX1 42-45)
  IVec f37, f38, f39, f40, f41;  // rate-based stage flag, phase flags (logicals -1/0)
  IVec intv;
  RVec realv;
  IVec htype;                  // hydraulic-section type of each position
  IVec scratch;                // one entry per section at least
  IVec skip, liqfeed, vapfeed, liqptr, vapptr;  // for the mixing-point flags
  const Int* iwork = nullptr;  // the block's integer work area (reaction sets)
};
// The sizes VTCSIN finds for the rate-based work arrays (VTF_VTPRNT words 8, 9, 10, 13).
struct CsinSizes {
  Int extra = 0, rx = 0, filmrx = 0, elec = 0;
};
// VTCSIN: the column sections (VTCSST), then per position the rate-based stage and phase flags,
// film codes and points, the counters of VTF_VTPRNT and KDXR_RDR3X6 word 15. No status.
CsinSizes VTCSIN(CsinArrays& a);

// The driver's arrays, as it hands them to the initialisation, the solve and the results of the
// manipulated variables (its own argument list, located once).
struct VtDriverArgs {
  Word* tpsr;
  Int* nmati;
  Real *tl, *tv, *vflow, *lflow, *y, *x, *q;
  Int& lintv;
  Int* intv;
  Int& lrealv;
  Real* realv;
  Word *arg2, *iplex, *rplex, *arg4, *blockid;
  Int* blkctl;
};
// The block's arrays as the driver finds them: INTV and REALV by position, the work areas by the
// offsets of the work records; an array that is not placed (or would run past its vector) is empty.
struct VtArrays {
  VtDriverArgs& d;
  Int* iw() const { return reinterpret_cast<Int*>(d.iplex); }
  Real* rw() const { return reinterpret_cast<Real*>(d.rplex); }
  IVec in(Int pos, Int n) const {
    return pos >= 1 && n > 0 && pos + n - 1 <= d.lintv ? IVec(d.intv + pos - 1, n) : IVec();
  }
  RVec rv(Int pos, Int n) const {
    return pos >= 1 && n > 0 && pos + n - 1 <= d.lrealv ? RVec(d.realv + pos - 1, n) : RVec();
  }
  IVec iwk(Int off, Int n) const { return d.iplex && off >= 1 && n > 0 ? IVec(iw() + off - 1, n) : IVec(); }
  RVec rwk(Int off, Int n) const { return d.rplex && off >= 1 && n > 0 ? RVec(rw() + off - 1, n) : RVec(); }
  RMat rmat(const RVec& v, Int rows) const { return rows > 0 ? RMat(v.data(), rows, v.size() / rows) : RMat(); }
  static RVec view(Real* p, Int n) { return p && n > 0 ? RVec(p, n) : RVec(); }
};
// Entries of a routing list whose pointers (one per position and one past the last) start at 1.
inline Int routed_count(const IVec& ptr) { return ptr.size() ? ptr(ptr.size()) - 1 : 0; }
// Rate-based initialisation: sections, retained arrays, starting profiles, per-position values.
// Leaves a failure in word 7 of UU_KDXRC1 when it cannot prepare the column.
void VTINIT(VtDriverArgs& a);
// Whether the last VTINIT started a thermosyphon reboiler given its outlet temperature at a vapour
// fraction instead: the temperature lay at or below the bottom of the equilibrium column started
// from.
bool vt_outlet_started_below_its_temperature();
// The rate-based Newton solve; its status in word 7 of UU_KDXRC1.
void VTF_RD3SLV(VtDriverArgs& a);
// A manipulated feed (negative flag at KDXR_RDREAC word 32, KDXR_RDREA8 word 4 set) takes its
// solved factor (VTF_VTFWRK word 8) into its flow, and the column's total feed (KDXR_KDXRC5
// word 9, unless KDXR_KDXRC8 word 8 keeps it) the change in the specifications' basis. The
// factor is then 1, so that the balances read the same feed before and after.
void vt_scaled_feeds(VtDriverArgs& a);
// Results of the manipulated variables after the solve; keeps a failure the solve left.
void VTF_RD3MAN(VtDriverArgs& a);
// The engine's requests on the rate-based system (equation-oriented use), answered over the
// vectors of KDXR_RDWRKE without a Newton step; the results request repairs and keeps the
// engine's solution (-36 in word 7 of UU_KDXRC1 when a repair is reported).
void VTF_RD3SLN(VtDriverArgs& a);

// The arrays the equation-oriented specification status reads and marks (its other arguments
// are not read). Positions run 1..m.
struct FinhArrays {
  IVec feedcount, feedflag;      // manipulated-feed counts by position, flags by feed (cleared)
  IVec dstype, dsstat, dsact;    // design specifications: type, status (written), active flag
  IVec lflag;                    // liquid-present flags
  IVec lptr, ldest, vptr, vdest; // draw pointers (m + 1) and destinations
  IVec duty, log95, log96;       // duty flags and the two per-position logical arrays
  IVec parec;                    // integer pumparound records
};
// VTFINH: the specification status when the engine solves the system. No status.
void VTFINH(const FinhArrays& a);

// The arrays the manipulated-variable results read and write, in the order of their argument
// list (arrays not read are left out). Positions run 1..np (stages, decanters, pumparounds).
struct ManArrays {
  IVec comps;                         // the column's component list (nc)
  RVec ld, vd;                        // liquid and vapour draw products by position
  RVec l, v;                          // liquid and vapour flows by position
  RVec q;                             // duty profile (written where the duty flag is 0 or below)
  IVec dutyflag;
  RVec hl, hv, tl;                    // molar enthalpies and liquid temperature by position
  RVec final;                         // final value of each manipulated variable (written)
  IVec type, target;                  // manipulated variables
  RVec feedflow, feedvf;              // per feed
  IVec feed1, feed2;                  // stage of each feed's liquid and vapour part
  RMat feedz;                         // feed mole fractions, nctot rows by feed
  RVec efeed;                         // feed enthalpy entering each position (written)
  RVec hfl, hfv;                      // liquid-part and vapour-part feed molar enthalpies
  IVec ratio_feeds, ratio_comps;      // the feeds and components of the feed ratios
  IVec lptr, ldest;                   // liquid draw streams: pointers by position (np + 1), destinations
  RVec lfrac;                         //   and fractions
  IVec liptr, lisrc, lient;           // liquid inflows: pointers (np + 1), source, source's stream
  IVec vptr;                          // vapour draw streams
  RVec vfrac;
  IVec viptr, visrc, vient;           // vapour inflows
  RVec pareal;                        // real pumparound records
  IVec paint, pacode, paref;          // integer records, codes, reference stages
  RVec upper, lower;
  RMat x, y, xl, yv;                  // compositions and component flows, nc rows by position
  RVec lfrac2, vfrac2;                // copies of the draw fractions (written)
  RVec xlast;                         // liquid composition of the last position (written)
  IVec rateflag;                      // bit 0: a rate-based stage
  RVec u1, u2, w;                     // heat terms of the duty profile; interfacial heat rate
  IVec active;
};
// The end of a rate-based solve: normalised compositions, draw and component flows, the flows
// each position passes on, the copies the results and the next run read (`unsolvable`: the
// system could not be set up, so no component production is formed and the state says so).
void vtslv_results(VtDriverArgs& d, bool unsolvable);
// The state section kept with the block: whether the profiles the solve leaves are a start the
// next run may reuse (only those of a solve that converged are).
void vtslv_keep_state(IVec intv, bool reusable);
// The warnings of the correlation resets the last residual evaluation made (VT_CORERR); `eo`:
// as the equation-oriented pass reports them.
void vtslv_reset_warnings(bool eo = false);
// Clears the reset words an evaluation counts into (1-24 and the transfer-unit floor), so that
// what is reported and marked is the last evaluation's alone.
void vtslv_clear_resets();
// The reaction set of each position kept in INTV for the next run.
void vtslv_reaction_lists(VtDriverArgs& d);
// VTSLNH: the scaling words of the solve kept in (mode 1) or taken back from (other modes) the
// block's input vectors.
void VTSLNH(Int mode, IVec intv, RVec realv);

// The manipulated-variable results over located arrays: duties, column quantities that were
// manipulated, pumparound results, the final value of each manipulated variable and its bounds
// (-50 in word 7 of UU_KDXRC1 and the warning when an active one lies outside them).
void vtf_rd3man(const ManArrays& a);

}  // namespace kdx
