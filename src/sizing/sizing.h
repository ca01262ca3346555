// Stage hydraulics, sizing and rating reports: the routines the drivers and the report call before
// the sizing and rating library sizes and rates trays and packings.
#pragma once
#include <vector>

#include "core/text.h"
#include "core/types.h"
#include "core/views.h"

namespace kdx {

// A feed's liquid part split by kind of component: the column-list flow qc, the conventional
// components outside the list (flow qb) and the solids (flow qa; ids past the simulation's ncomp
// components, given as their solid index). Entries below the floor are left out; each group's
// fractions are normalised; qa is 0 when no solid is present. xf holds nctot fractions in the
// order of ids; q is the part's flow.
struct FeedLiquidGroups {
  Real qc = 0, qb = 0, qa = 0;
  std::vector<Int> idb, ida;
  std::vector<Real> xb, xa;
};
FeedLiquidGroups feed_liquid_groups(Int ncc, Int nctot, const Int* ids, Int ncomp, Real floor, const Real* xf, Real q);

// HYDPAR: the four streams that meet on every stage (liquid and vapour from it, liquid and vapour
// to it) and every feed's two parts, with flows, densities, viscosities, surface tensions and the
// hydraulic parameters the sizing library reads. Every argument by reference, no status: the
// outcome is the result lists, word 1 of TPSR_TPERR and word 1 of KDXR_DL3ERR. Stage profiles run
// on past the last stage into the slots of decanters, returns and the bottom circulation; the
// results w1..w60 are the lists whose positions KDXR_RDTPSR holds under those words.
//   nstg, ndec, ncc, nfeed: stages, decanters, column components, material feeds
//   ids, pr: component ids of the column list (then the extra components); stage property records
//   ialg, flevel, propkey, hopt: algorithm code, flash message level, words 6 and 10 of UU_KDXRC1
//   t .. d2: T, vapour T, P, L, L1, L2, V, liquid side draw, draws of the first and second liquid
//   a21, a64, a82: not read
//   la, va: alternate liquid and vapour flows; x, x1, x2, y: stage compositions
//   fsl .. fyv: feed stages of the liquid and vapour parts, flow, vapour fraction, part enthalpies
//     and compositions
//   w1 .. w15: stage results; stream: the stream work vector
//   tsub: subcooled reflux temperature; pb, tb, vfb, fb, yb: the bottom circulation's return
//   fwater, iw, fw1, fw2: free-water switch, its component id and the top stage's free-water flows
//   maxit, tol: flash controls; xa: alternate top-stage liquid composition; lreact: reactions
//   fl1: fraction of the liquid that is first liquid; fcode, fstg: feed conventions and stages
//   tlt: temperature of the liquid to each stage; xb: the bottom circulation's liquid composition
//   hvt, hlt, svt, slt: enthalpies and second properties of the streams to each stage
//   ftemp, fpres: where the feed parts' properties are taken; fsl2, fsv2: their second properties
//   nctot: length of the component-id list
void HYDPAR(Int& nstg, Int& ndec, Int& ncc, Int& nfeed, Int* ids, Int* pr, Int& ialg, Int& flevel, Int& propkey,
            Int& hopt, Real* t, Real* tv, Real* p, Real* l, Real* l1, Real* l2, Real* v, Real* ld, Real* d1,
            Real* d2, Real* a21, Real* la, Real* va, Real* x, Real* x1, Real* x2, Real* y, Int* fsl, Int* fsv,
            Real* ff, Real* fvf, Real* fhl, Real* fhv, Real* fxl, Real* fyv, Real* w1, Real* w3, Real* w4, Real* w5,
            Real* w6, Real* w7, Real* w8, Real* w9, Real* w10, Real* w11, Real* w12, Real* w13, Real* w14,
            Real* w15, Real* stream, Real& tsub, Real& pb, Real& tb, Real& vfb, Real& fb, Real* yb, Int& fwater,
            Int& iw, Real& fw1, Real& fw2, Int& maxit, Real& tol, Real* xa, Word* a64, Int& lreact, Int* intv,
            Real* realv, Real* fl1, Real* w22, Real* w40, Real* w24, Real* w25, Real* w26, Int* fcode, Int* fstg,
            Real* w29, Real* w30, Real* tlt, Real* xb, Real* w33, Real* w34, Word* a82, Real* hvt, Real* hlt,
            Real* ftemp, Real* fpres, Real* svt, Real* slt, Real* w37, Real* w35, Real* w38, Real* w36, Real* w41,
            Real* w42, Real* w43, Real* w44, Real* w45, Real* w39, Real* w23, Real* w46, Real* w47, Real* w48,
            Real* w49, Real* w50, Real* w51, Real* w53, Real* w52, Real* w55, Real* w54, Real* w57, Real* w56,
            Real* w58, Real* w59, Real* w60, Real* fsl2, Real* fsv2, Int& nctot);

// The column's arrays for the stage hydraulics and the rating of its sections: the input vectors,
// the two work areas, the free-water switch handed to HYDPAR, and whether the rating runs also
// when the hydraulics found a stage without a usable vapour density (the run driver's results
// call does; the algorithm drivers skip the rating then).
struct SectionCall {
  IVec intv;
  RVec realv;
  Word* wkarea1;
  Word* wkarea2;
  Int fwater;
  bool always;
  // The report's call: size false computes the stage hydraulics only; report reads the rate-based
  // choice the calculation pass left (VT_VTMODE word 5) instead of making it. The alternate liquid
  // and vapour flows (null: the driver's work vectors) and the flash iteration limit (0: UU_KDXRC2's).
  bool size = true;
  bool report = false;
  Real* la = nullptr;
  Real* va = nullptr;
  Int maxit = 0;
  // The liquid product of each stage (null: the products profile the results write, REALV list
  // 222). A two-phase driver rating between its iterations hands in its own draws, which that
  // profile does not hold yet: a rated stage's liquid then carries its side product (the
  // condenser its liquid distillate), as the end-of-run rating has it.
  Real* ld = nullptr;
  // No messages: the calculation pass already said what this rating finds.
  bool quiet = false;
  // Errors only: a rating between a driver's iterations would warn of the flooding or weeping of
  // a column not yet solved, at pressures it has not settled; the end-of-run rating of the solved
  // column warns of its own.
  bool errors_only = false;
};
// The working words the stage hydraulics read from REALV (subcooled reflux temperature, the bottom
// circulation's return) and the vapour temperature profile of a rate-based result.
void section_words(RVec realv);
// The sizing library's section record area located by word 18 (packed sizing) or 19 (packed
// rating) of KDXR_RDTPSR in the integer data store; null when none is laid out.
Word* section_records(Word* iplex, int word);

// End-of-run examination of the rated sections by a driver: every section of the count in word
// 16 whose pressure-drop iteration failed gets message `number` of `routine`, and the library's
// error report runs for every section of the counts in words 16 and 17 (for the last of word 16
// only when last_tray_only). Returns -1 when a section failed, else 0.
Int section_failures(Word* iplex, const Name8& routine, Int number, bool last_tray_only);

// HYDPAR and then TPSR_TPSAR; rated sections with P-UPDATE leave the new pressures in the REALV
// pressure profile. Returns the sizing library's status (0 when it did not run).
Int rate_sections(const SectionCall& c);

// RPTSAR: the report pass's stage hydraulics of the converged column and, unless the sizing
// switch holds -1e35, the sizing and rating of its sections, at the pressures the column was
// solved at (sections that update pressures do not move them here). A library error turns a
// clean block status (blkctl word 5) into -22. Returns the library's status.
Int RPTSAR(const SectionCall& c, Real sizing_switch, Int* blkctl);

// Whether the pressures now lie where the column was solved: every stage within the column's own
// tolerance (TOL-OL, UU_KDXRC7 word 1) of its pressure, never looser than the default 1e-4, and
// of 0.1 bar where the column runs below it. A tight run is then held to its pressures as
// tightly as to its K-values, so its open system starts at its own solution.
bool pressures_agree(const std::vector<Real>& solved, const Real* now);

// Whether rated or sized sections move the column's pressures (P-UPDATE with tray or packed
// sections).
bool pressures_from_sections();

// One pressure update of a driver's loop: the sections rated at the column's current state move
// its pressures. status is rate_sections' (or -1 without a pressure profile); dp the change as
// sqrt(sum over stages of (P_new - P_old)^2 / 1e10) / NSTG (bar); settled whether the pressures
// the column was solved at agree with the new ones (pressures_agree).
struct PressureMove {
  Int status = 0;
  Real dp = 0.0;
  bool settled = true;
};
PressureMove rate_and_move(const SectionCall& c);

// UDL3ZV: the volumetric data of the column's equipment appended to the equipment data array
// `equip` after its first `used` words: condenser, reflux pump, reboiler, reboiler pump (six words
// each) and accumulator (eight) at fixed places whether or not they exist, then nine words for
// every interstage heater and eight for every decanter; `used` is left at the new length. Values
// in the units of the profiles and the property calls. A record that would pass the end of the
// array is not written (the five fixed ones together, the others one by one).
//   t .. q: T, P, L, L1, L2, V, X, X1, X2, Y and Q of the stages; condenser_on, reboiler_on:
//   the column has a condenser or reboiler stage; nstg, ncc, ids: stages, components, their
//   list; pr: the stage property records (six words each); level, key: message level and
//   property key; ld, d1, d2: liquid side draws and the draws of the two liquids; nphase: 3 for a
//   three-phase column; fwm: 1 takes the second liquid as pure water; kdxc13: word 1 the position
//   of water on the component list.
namespace equipw {  // words of one of UDL3ZV's equipment records
constexpr int LEAD = 1;   // 0
constexpr int STAGE = 2;  // the item's stage, negative for the bottom stage's
}  // namespace equipw
void UDL3ZV(Real* t, Real* p, Real* l, Real* l1, Real* l2, Real* v, Real* x, Real* x1, Real* x2, Real* y, Real* q,
            bool& condenser_on, bool& reboiler_on, IVec intv, RVec realv, Int& nstg, Int& ncc, Int* ids, RVec equip,
            Int& used, Int* pr, Int& level, Int& key, Real* ld, Int& nphase, Real* d1, Real* d2, Int& fwm,
            Word* kdxc13);

// HYDRPT: the short hydraulic-parameter report of the stages in sel (nsel of them, numbered in
// the direction dir): temperatures, flows, molecular weights, densities, viscosities, surface
// tension and the hydraulic parameters of the liquid from and the vapour to every stage.
// Arguments as HYDPAR's results name them: 5 TVT, 6 the vapour-to flow (not read), 7-21 the stage
// lists; 22-35 the output vectors (NSTG long) of arguments 7-15, 17, 20, 21, 36 and 5 in report
// units; 36 T, 37 TSUB.
void HYDRPT(Int& nstg, Int& dir, Int& nsel, const Int* sel, Real* tvt, Real* fvt, Real* ml, Real* mv, Real* ql,
            Real* qv, Real* rhol, Real* rhov, Real* mul, Real* muv, Real* sigma, Real* fp, Real* qr, Real* mwl,
            Real* mwvt, Real* marangoni, Real* ffactor, Real* o7, Real* o8, Real* o9, Real* o10, Real* o11, Real* o12,
            Real* o13, Real* o14, Real* o15, Real* o17, Real* o20, Real* o21, Real* o36, Real* o5, Real* t,
            Real& tsub);

// HYDRP2: the long hydraulic-parameter report: the liquid and vapour both to and from the stages
// in sel (temperatures, flows, molecular weights, densities, viscosities, surface tensions and
// the hydraulic parameters), then the properties of the feeds' two parts at column pressure (the
// feeds the stage hydraulics gave a pressure).
// Arguments as HYDPAR's results name them: 7-32 the stage lists, 33-47 the feed results
// w46..w60 (w53/w52, w55/w54, w57/w56 in that order), 48-68 the output vectors of 7-14, 19-28 and
// 30-32, 69 the feeds, 70 their stages, 72 their streams, 73 T, 74-75 the outputs of T and TVT,
// 76 TSUB, 77 TLT, 78 TV, 79-80 their outputs. Output vectors are NSTG long.
void HYDRP2(Int& nstg, Int& dir, Int& nsel, const Int* sel, Real* tvt, Real* fvt, Real* mlf, Real* mlt, Real* mvf,
            Real* mvt, Real* qlf, Real* qlt, Real* qvf, Real* qvt, Real* mwlf, Real* mwlt, Real* mwvf, Real* mwvt,
            Real* rlf, Real* rlt, Real* rvf, Real* rvt, Real* ulf, Real* ult, Real* uvf, Real* uvt, Real* sigma,
            Real* sigmato, Real* fp, Real* qr, Real* marangoni, Real* ffactor, Real* w46, Real* w47, Real* w48,
            Real* w49, Real* w50, Real* w51, Real* w53, Real* w52, Real* w55, Real* w54, Real* w57, Real* w56,
            Real* w58, Real* w59, Real* w60, Real* o7, Real* o8, Real* o9, Real* o10, Real* o11, Real* o12, Real* o13,
            Real* o14, Real* o19, Real* o20, Real* o21, Real* o22, Real* o23, Real* o24, Real* o25, Real* o26,
            Real* o27, Real* o28, Real* o30, Real* o31, Real* o32, Int& nfeed, const Int* fstage, Word* a71,
            const Int* fstream, Real* t, Real* ot, Real* otvt, Real& tsub, Real* tlt, Real* tv, Real* otlt,
            Real* otv);

// TSRSIZ: the tray sizing pages of the report, one block a TRAY-SIZE section, from the results
// the sizing left in INTV and REALV; w1 to w4 are work vectors of NSTG reals.
void TSRSIZ(Int& nstg, Int& lintv, Int& lrealv, Int* intv, Real* realv, Real* w1, Real* w2, Real* w3, Real* w4);

// PCKWRT: the packed sections' pages of the report, sized sections first, then rated ones, each
// with its design parameters, results and stage table; a rated section above 80 % of its capacity
// is warned about (message 8172, naming the block of the pointer word *blkptr). v1 to v5 are work
// vectors of NSTG reals; rbwork is the real work area of the rate-based results (a rate-based
// rated section's stage heights at VT_VTIDXR word 35), wk1 the integer work area (not read).
void PCKWRT(const Int* blkptr, Int& nstg, Int& lintv, Int& lrealv, Int* intv, Real* realv, Real* v1, Real* v2,
            Real* v3, Real* v4, Real* v5, const Word* rbwork, const Word* wk1);

// TSRSEC: the named column section that starts on a stage: among the n start stages of the list
// at the INTV position held in word 2267, the first equal to stage, k; pos becomes the INTV
// position of its two-word name, word 985's position plus 2 (k - 1). n of 0 or less, or no match,
// leaves pos as it was.
void TSRSEC(const Int* intv, const Int& n, const Int& stage, Int& pos);

// TRTWRT: the tray rating pages of the report, one block a TRAY-RATE section: its input with the
// defaults the rating applied, its rate-based specifications, the rating results, the stage
// tables and the warnings of loads above 80 % (messages 8172, 6213, 8168, 1026). w7 to w18 are
// work vectors of NSTG reals.
void TRTWRT(const Int* blkptr, Int& nstg, Int& lintv, Int& lrealv, Int* intv, Real* realv, Real* w7, Real* w8,
            Real* w9, Real* w10, Real* w11, Real* w12, Real* w13, Real* w14, Real* w15, Real* w16, Real* w17,
            Real* w18);
// TSRRAT: the tray rating pages as the report driver asks for them: TRTWRT's arguments and the
// block's work area 1 (not read).
void TSRRAT(const Int* blkptr, Int& nstg, Int& lintv, Int& lrealv, Int* intv, Real* realv, Real* w7, Real* w8,
            Real* w9, Real* w10, Real* w11, Real* w12, Real* w13, Real* w14, Real* w15, Real* w16, Real* w17,
            Real* w18, Word* wk1);


// Column targeting (targeting.cpp). Stage values are NSTG reals in internal units, indexed from
// the top; the stage list holds the M printed stages (numbered from the bottom when dir is -1).
// The thermal analysis page and its summary tables; the summary writer of one targeting column
// (a quantity code equal to the integer missing marker writes the three key lists instead).
void TGTTHP(Int nstg, Int dir, Int m, const Int* stages, const Real* t, const Real* p, const Real* hdef,
            const Real* unread, const Real* exloss, const Real* carnot, Real* w1, Real* w2, Real* w3, Real* w4);
void TGTTHT(Int* blkptr, Int nstg, Int ncc, const Real* t, const Real* p, const Real* hdef, const Real* exloss,
            const Real* carnot, const Int* keys1, const Int* keys2, const Int* keys3, Real* w1, Real* w2, Real* w3,
            Real* w4, const Int* complist, const Real* v1372, Real* w5);
void TGTROW(Int* blkptr, Int nstg, Int ncc, Int trayno, Int property, Int quantity, const Real* values,
            const Int* lista, const Int* listb, const Int* listc, Int components);
// The hydraulic analysis page and summary tables: eighteen sources (vapour ideal minimum, actual
// and hydraulic maximum on the mole, mass and standard-volume bases, then the liquid's), the
// standard-volume switch, the targeting, vapour-maximum and liquid-maximum flags (bit 0), and
// for the page the banner flag (1: the thermal analysis was not shown).
void TGTHYP(Int nstg, Int dir, Int m, const Int* stages, const Real* mvi, const Real* mva, const Real* mvh, const Real* svi, const Real* sva, const Real* svh,
            const Real* vvi, const Real* vva, const Real* vvh, const Real* mli, const Real* mla, const Real* mlh,
            const Real* sli, const Real* sla, const Real* slh, const Real* vli, const Real* vla, const Real* vlh, Int volusm, Int target,
            Int vmax, Int lmax, Int banner, Real* w1, Real* w2, Real* w3);
void TGTHYT(Int* blkptr, Int nstg, Int ncc, const Real* mvi, const Real* mva, const Real* mvh, const Real* svi, const Real* sva, const Real* svh,
            const Real* vvi, const Real* vva, const Real* vvh, const Real* mli, const Real* mla, const Real* mlh,
            const Real* sli, const Real* sla, const Real* slh, const Real* vli, const Real* vla, const Real* vlh, Int volusm, Int target, Int vmax, Int lmax,
            Real* w1, Real* w2, Real* w3);


// The column's result summary tables (udl3sm.cpp), 35 arguments: the block's pointer word, NSTG,
// NCC, the decanter and side-return counts, INTV, LINTV, REALV, LREALV, PXDN_RDR3X4, the column
// component list, the stage property records, the feed-flash arrays (vapour fraction,
// temperature, first-liquid share; liquid, first and second liquid and vapour compositions,
// feed fastest), the inlet list and count, the recorded flashes NR, the feed count NF, the feed
// just flashed, the recorded feeds, the stream work area as reals and as integers, the selector
// (0 record a feed flash, 1 stage, component and efficiency tables, 2 the hydraulic stream
// table), the free-water switch, the feeds' liquid and vapour enthalpies, the temperature of the
// vapour to each stage, the compositions of the vapour and of the liquid to each stage (NCC a
// stage), the temperature of the liquid to each stage.
void UDL3SM(Int* blkptr, Int& nstg, Int& ncc, Int& ndec, Int& npa, Int* intv, Int& lintv, Real* realv, Int& lrealv,
            Word* rdr3x4, Int* ids, Int* props, Real* vf, Real* temp, Real* l1, Real* x, Real* x1, Real* x2, Real* y,
            Int* inlets, Int& nin, Int& nr, Int& nf, Int& d, Int* fed, Real* rarea, Int* iarea, Int& selector,
            Int& fw, Real* fhl, Real* fhv, Real* tvt, Real* ytostage, Real* xtostage, Real* tlt);


// The coolant specifications as results-summary records (prptbl.cpp): the block's pointer word,
// NCOOL, NSTG (not read), the stage property-option table (six words a stage, word 1 the stage's
// default pointer word), then the lists of INTV 562 (stage), 563 (component), 564 (pointer word),
// 572 (phase, 1 vapour) and REALV 571 (inlet temperature), 570 (pressure), 575, 576, 577 (molar,
// mass, standard-volume flow), 584 and 574 (heat-transfer coefficient).
void PRPTBL(Int* blkptr, Int& ncool, Int& nstg, const Int* table, const Int* stage, const Int* comp,
            const Int* pointer, const Int* phase, const Real* tin, const Real* pres, const Real* mole,
            const Real* mass, const Real* stdvol, const Real* q584, const Real* u);

}  // namespace kdx
