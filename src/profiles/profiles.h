// Initial profiles and chemistry set-up: the routines that the run driver, the column set-up,
// the algorithm drivers and the results routines call. Every argument is by reference, in the
// order of the routine's contract; arrays of the data store and of the block's input vectors are
// passed as their first element (their lengths follow from the counts the routine reads), the
// block's input vectors themselves as views. Status, where a routine has one, is word 7 of
// UU_KDXRC1 unless an argument says otherwise.
#pragma once
#include <functional>

#include "core/types.h"
#include "core/views.h"

namespace kdx {

// ---------------------------------------------------------------------------------------------
// Run driver.

// Equation-oriented options, specification state and scales: mode 1 loads them from the input
// vectors into the records, any other mode stores them back (with the current values).
void RDSCAL(IVec intv, RVec realv, const Int& mode);

// Restart from stored profiles. Writes the restart flag (argument 19, logical) and the
// fresh-start flag (word 2 of KDXR_KDXRC8) from its internal status.
void PRFRST(const Int& nc, const Int& nstg, const Int& ncsize, IVec intv, RVec realv, const Int& ident1,
            const Int& ident2, const Int& npa, Word* rdrea1, Int* iscratch, Real* t, Real* l, Real* v, Real* x,
            Real* y, Real* x1, Real* x2, const Int* ncomp, Int& restart, const Int& nmato, const Int* outlets,
            Int* blkctl, const Int& ialg, const Int& blkctl6, const Int& lintv, const Int& lrealv,
            const Int& nmati, const Int* feeds);

// Re-maps four per-component profiles of `nodes` rows between the short list (n components,
// indices `list` into the long list of m components): mode 1 scatters short -> long, any other
// mode gathers long -> short. `map` is scratch of m words.
void RDPREM(const Int& nodes, const Int& n, const Int& m, const Int* list, Int* map, Real* p1, Real* p2,
            Real* p3, Real* p4, const Int& mode);

// The solids block of `nodes` rows between its packed layout (nsolid listed components) and its
// full substream layout: expand true (logical) expands, false packs.
void RDWSIZ(const Int& nodes, const Int& nsolid, const Int& nsub, const Int* counts, const Int* kinds,
            const Int* comps, Real* solids, const Int& expand);
// The length of one row of that block in its full layout.
Int solids_full_width(const Int& nsub, const Int* kinds);

// The block's own profiles moved from the old stage layout (n0 stages) onto the current one (n).
void VTKOLF(const Int& n, const Int& n0, const Int& nc, const Int& ndec, const Int& ialg, const Int& unused,
            Real* t, Real* l, Real* v, Real* x, Real* x1, Real* x2, Real* y, Real* w1, Real* w2, Real* w3,
            Real* w4, Real* w5, const Int& npair, const Int* oldst, const Int* newst, const Int* feedst,
            const Int* feedst0, const Int& nin, const Int& nin0, const Int* outst, const Int* outst0,
            const Int* outph, const Int* outph0, const Int& nout, const Int& nout0, const Int& ialg0,
            const Int* heatst, const Int* heatst0, const Int& nheat, const Int& nheat0, Int& changed, Int& fresh,
            Int& mapfail, Int* stagemap, const Int* complist);

// Stored profiles of a restart moved proportionally from n0 stages onto n, the stored heat
// duties with them. Work arrays: w4 NC x max(n, n0) reals, w5 the decanter entries.
void VTKDX1(const Int& n, const Int& n0, const Int& nc, const Int& ndec, Real* t, Real* l, Real* v, Real* x,
            Real* x1, Real* x2, Real* y, Real* w1, Real* w2, Real* w3, Real* w4, Real* w5, Real* q, Real* w6,
            const Int* complist);

// Stored profiles fetched into ten slots of a real work area (handle out; data-store offsets of
// slots 2 to 10 out), mapped onto the simulation's component list; the stored stage count out.
// Status 0, or the library's failure (-3 when it keeps asking for more room).
void GETPRF(const Int* ncomp, const Int& nstg, const Int& nc, const Int& ident1, const Int& ident2, Int& nstored,
            const Int& npa, const Int& ndec, const Int& word37, Int& rhandle, Int& o2, Int& o3, Int& o4, Int& o5,
            Int& o6, Int& o7, Int& o8, Int& o9, Int& o10, Int& status, Int& ihandle, const Int& unused);

// Starting values of the active manipulated variables from the restored profiles and the
// stored product flows. Status 0, -1 (count outside 1..62), -99 (a type it cannot restore), or
// a failed fetch.
void PRFRDV(const Int& n, const Int& nc, const Int* complist, const Real* l, const Real* v, const Real* x,
            const Real* y, const Real* t, const Real* q, IVec intv, RVec realv, Real* values, Real* steps,
            Int& status, const Int* outlets, const Int& nmati, const Int* feeds);

// The stored flow of the product drawn from a stage in a phase (selector 1 vapour, else liquid;
// liquid phases drawn in parts add up). Status 0 or the library's failure.
void GETPRV(const Int& stagepos, const Int& phasepos, const Int& nout, const Int& stage, const Int& selector,
            IVec intv, Real& result, const Int* outlets, Int& status);

// Pumparound tables, pressures, temperatures and duties; with `estimate` (logical) the
// pumparound nodes' compositions and flows from their draw stages; with `dutyflag` (logical) the
// duty profile and the duty-given flags.
void RDPASU(Real* p, Real* t, Real* tw, Real* x, Real* y, Real* solids, Real* l, Real* v, Real* sblock,
            Real* q, const Real* heatq, IVec intv, RVec realv, Int* pacodes, Real* pavalues, Int* qgiven,
            const Int& nfeed, const Int& estimate, const Int& dutyflag);

// The column's outgoing and incoming stream lists by node (stages, decanters, pumparounds).
void RDSTRD(Int* inl_start, Int* inl_src, Int* inl_pos, Int* in2_start, Int* in2_src, Int* in2_pos,
            Int* inv_start, Int* inv_src, Int* inv_pos, Int* outl_start, Int* outl_node, Real* outl_frac,
            Int* out2_start, Int* out2_node, Real* out2_frac, Int* outv_start, Int* outv_node, Real* outv_frac,
            Real* dsplit1, Real* dsplit2, const Int* stageflag, Int* nodeout, Int* basl, Int* bas1, Int* bas2,
            Int* basv, const Int* pacodes, Int* stagemap, IVec intv, RVec realv, Int* scratch, const Int& nout,
            const Int* outstage, const Int* outphase);

// Chemistry, salt and reaction set-up with the work-space sizing and the MAX-SIZE check. The 48
// arguments of the contract, in order.
struct RxinitArgs {
  const Int* complist = nullptr;  // 1 column component list
  const Int* propopt = nullptr;   // 2 property-option record
  const Int* nodeopt = nullptr;   // 3 per-node property-option entries (6 words a node)
  const Int* lintv = nullptr;     // 4 passed on to RXSTGC
  IVec intv;                      // 5
  const Int* lrealv = nullptr;    // 6 passed on to RXSTGC
  RVec realv;                     // 7
  Word* arrays8to37[30] = {};     // 8-37 the reaction arrays of the data store, in the driver's order
  Int* vlength = nullptr;         // 38 word 12 of UU_KDXRC1
  const Int* fresh = nullptr;     // 39 word 2 of KDXR_KDXRC8
  Int* changed = nullptr;         // 40 changed-configuration flag
  Word* a41 = nullptr;            // 41
  Word* a42 = nullptr;            // 42
  Word* a43 = nullptr;            // 43
  Word* a44 = nullptr;            // 44
  Word* a45 = nullptr;            // 45
  Int nkc = 0;                    // 46 larger of the two chemistry-link counts
  Int nkr = 0;                    // 47 coefficient count of chemistry reactions
  Int nks = 0;                    // 48 coefficient count of chemistry salts
};
void RXINIT(const RxinitArgs& a);
// Hold-ups of the stages with rate-controlled reactions that got none from the hold-up input, in
// the rigorous rate-based mode: from the rated sections' hold-up input, geometry or a reference
// stage. Arguments 1 and 3 are not read; 5-7 the liquid kind, value and residence time per stage,
// 8-10 the vapour's.
void RXSTGC(const Int* unused1, IVec intv, const Int* unused3, RVec realv, Int* lkind, Real* lvalue, Real* ltime,
            Int* vkind, Real* vvalue, Real* vtime);
// Arguments 8-37, 41, 42, 44 and 45 located in the integer and real work areas.
void rxinit_arrays(RxinitArgs& a, Word* area1, Word* area2);

// A distillate or bottoms given as a share of the feeds (D:F, B:F) held as that share, its row in
// place of the rate's the set-up derived from it: the flowsheet, or a varied feed flow whose
// factor a Newton system solves, may move the feeds, and the derived rate would stay where it was.
void feed_ratio_rows();

// Specification state of the two-phase Newton system (reset from the pair code, design
// specifications, manipulated variables).
void RDBSST(const Int& ncomp, const Int& nstg, const Int& nmati, const Int* fstage, const Int* fvstage,
            const Int* complist, Real* duty, const Real* lrate, const Real* vrate, const Int& nspec,
            const Int* spectype, const Real* specval, Int* owneq, const Int& nvary, const Int* varytype,
            const Int* varyloc, const Int* varyfirst, const Int* varylast, const Int* varycomps, Int* dutystate,
            Int* lstate, Int* vstate, Int* feedstate, Int* eff1, Int* eff2, Int* eff3, Int* eff4, Int* feedvary,
            Int* effvary, const Int& nofeedvary, const Int* varyactive, const Int* specactive);

// Equation-oriented specification bases and stage flags. The 131 arguments of the contract, by
// position; the section lists and node arrays are the block's, passed as their first element.
struct RdnbasArgs {
  Int nstg = 0;                                   // 1
  Word* col2 = nullptr;                           // 2 handed on to the efficiency arrangement
  Int nf = 0;                                     // 3 feeds
  Word* col4 = nullptr;                           // 4 handed on to the efficiency arrangement
  Word* groups[3][19] = {};                       // 5-23, 24-42, 43-61 efficiency sections by group
  Real* eff12 = nullptr;                          // 62 efficiency array of groups 1 and 2
  Int* bk1[4] = {};                               // 63-66 INTV sections at words 52, 53, 86, 54
  Word* bk1pairs = nullptr;                       // 67 two words per component and stage
  Int* effvary1 = nullptr;                        // 68 efficiency-VARY count per node
  Real* eff3 = nullptr;                           // 69 efficiency array of group 3
  Int* bk3[4] = {};                               // 70-73 INTV sections at words 59, 60, 87, 61
  Word* bk3words = nullptr;                       // 74 one word per component and stage
  Int* effvary3 = nullptr;                        // 75 efficiency-VARY count per node, group 3
  Int* feedvary = nullptr;                        // 76 feed-flow VARY count per node
  Int* feedstate = nullptr;                       // 77 per feed
  Int nspec = 0;                                  // 78
  const Int* spectype = nullptr;                  // 79
  Int* owneq = nullptr;                           // 80 own-equation flag per specification
  const Int* uses1 = nullptr;                     // 81 node's first-liquid list takes part (logical)
  const Int* uses2 = nullptr;                     // 82 node's second-liquid list takes part (logical)
  const Int* outl_start = nullptr;                // 84 outgoing liquid: start per node (N + 1)
  const Int* outl_node = nullptr;                 // 85
  Real* outl_frac = nullptr;                      // 86
  const Int* out2_start = nullptr;                // 87 outgoing second liquid
  const Int* out2_node = nullptr;                 // 88
  Real* out2_frac = nullptr;                      // 89
  const Int* outv_start = nullptr;                // 90 outgoing vapour
  const Int* outv_node = nullptr;                 // 91
  Int* dutystate = nullptr;                       // 93 per node
  Int* nodelog1 = nullptr;                        // 94 per node (rdwork::HEAT_BAL)
  Int* nodelog2 = nullptr;                        // 95 duty-given flags per node (word 96)
  Int nvary = 0;                                  // 96
  const Int* varyloc = nullptr;                   // 97
  const Int* varytype = nullptr;                  // 98
  const Int* stagemap = nullptr;                  // 99 stage-to-node map
  Int* pacodes = nullptr;                         // 100 pumparound code table (row length: word 4 of TPSR_RDR3X1)
  const Int* fvst = nullptr;                      // 101 stage receiving each feed's vapour
  const Real* fvf = nullptr;                      // 102 each feed's vapour fraction
  const Int* flog = nullptr;                      // 103 per feed (logical)
  Int* codes = nullptr;                           // 104 stage codes
  Int* vflags = nullptr;                          // 105 vapour-inflow flags
  const Int* l1[4] = {};                          // 106-109 first section list: active, first, last, type
  const Real* l1value = nullptr;                  // 110
  const Int* l2[3] = {};                          // 111-113 active, first, last
  const Int* l3[3] = {};                          // 114-116
  const Int* l4[3] = {};                          // 117-119
  Real* secval = nullptr;                         // 120 section values per stage
  Int* secnum = nullptr;                          // 121 section numbers per stage
  const Int* pa_stage = nullptr;                  // 122 per pumparound of the input: return stage
  const Int* pa_loc = nullptr;                    // 123 return-location code
  const Int* pa_phase = nullptr;                  // 124 draw phase code
  const Int* pa_ret = nullptr;                    // 125 return code
  Int* iwork = nullptr;                           // 126
  Real* rwork = nullptr;                          // 127
  Int mode = 1;                                   // 128
  const Int* varyactive = nullptr;                // 129
  const Int* specactive = nullptr;                // 130
  const Int* deccode = nullptr;                   // 131 per decanter
};
void RDNBAS(const RdnbasArgs& a);
// The arguments of an equation-oriented pass's call, located through the records (KDXR_RDINDX,
// KDXR_RDEFFS, KDXR_RDWORK, KDXR_RDTPSR ...): intv and realv the block's vectors, iwork and rwork
// the data store's integer and real work areas, ncc a word holding the component count, ids the
// component list. The two-phase pass hands no second or third phase group and no node arrays
// (three false); the three-phase pass hands them all. The section values stay out: their array is
// the integer count the stage rows read.
RdnbasArgs eo_bases_args(Int nstg, Int* intv, Real* realv, Int* iwork, Real* rwork, Word* ncc, Word* ids, Int mode,
                         bool three);
// The call of an equation-oriented pass: the pass keeps the feed-ratio rows it set up itself (the
// product rate's state moved to the ratio, the ratio's basis kept) across RDNBAS's copy of the
// rates' words.
void eo_bases_call(const RdnbasArgs& a, const Int* intv);

// ---------------------------------------------------------------------------------------------
// Algorithm drivers and re-mapping.

// Overall mass balance of a re-initialisation: P = F - other products, split into D and B by the
// pair code, end flows set; -4 (or the quiet flag) when it cannot balance. Modes 1 to 6.
void REINIT(const Int& n, const Int& unused, Real* u, Real* w, Real* l, Real* v, const Real* fs, const Real* a8,
            const Real* a9, Real& topvap, Real& ratio, const Int& mode);

// ---------------------------------------------------------------------------------------------
// Column set-up.

// Product-stream estimates after a failed end-duty check: mode 0 by split, 1 by a flash.
void STMFLS(const Int& nc, const Int& n, const Int& np, const Int& unused4, const Int& unused5,
            const Int* complist, IVec intv, RVec realv, const Real* feed, const Real* t, const Real* p,
            const Int* products, const Int* propopt, Int* stagerec, Int* bases, const Real* q, const Real& ftot,
            const Real& hfeed, const Real& dmol, const Real& bmol, const Real& dmass, const Real& bmass,
            const Real& dvol, const Real& bvol, const Int& unused25, const Int& unused26, const Real& rdv,
            const Real& rdv1, const Real& rdv2, const Int* kdxc12, const Int& tgiven, Real* xl, Real* yv,
            const Int& mode);

// Initial estimates from feed flashes, a shortcut split and a stage march, refined by flashes and
// component balances. Matrices are component-fastest; ldf is the leading dimension of F and of the
// feed compositions.
void RDINIE(const Int& n, const Int& nc, const Int& ldf, const Int& nf, const Int* stageopt, const Real* ff,
            const Real* fz, const Real* fstage, const Int* fst, const Int* fvst, const Real* fvf,
            const Real* fcomp, const Int* nofeed, const Int* ids, Real* k, Real* lt, Real* vt, const Int* lcode,
            const Real* lrate, Real* uw, const Int* l2code, const Real* l2rate, const Int* l3code,
            const Real* l3rate, const Int* vcode, const Real* vrate, Real* ww, Real* lf, Real* vf, Real* x,
            Real* y, Real* t, const Real* p, const Real* e1, const Real* e2, Int* cls, Word* area1, Word* area2,
            Real* work);

// Initial temperature and composition profiles from a cascade of flashes of the composite feed.
// Status (argument 27): unchanged, -1 after a failed flash, -91 without a usable bottoms rate.
void INIFLP(const Int& nstg, const Int& nc, const Int& pair, const Int& level, const Int& diag, const Real& rdv,
            const Real& d, const Real& b, const Int* complist, const Int* ldraw, const Int* vdraw,
            const Real* lrate, const Real* vrate, const Int* propopt, Real* t, const Real* p, Real* twork, Real* x,
            Real* y, Real* xo, Real* yo, Real* z, const Real* f, const Real& bottoms, Int* order, const Int& test,
            Int& status, const Int* nofeed, const Real* q);

// Three-phase initialisation: composite feed flash, bypass tests, temperature, total-liquid and
// vapour composition profiles, liquid-split estimates, the second liquid's key components, the
// component weights and the flow profiles. The contract's positional arguments that the routine
// reads, by position.
struct Init3xArgs {
  Int nstg = 0;                        // 2
  Int nc = 0;                          // 3 word 1 of TPSR_RD3X1
  Int nsolid = 0, nctot = 0;           // 4, 5
  Int nfeed = 0;                       // 7
  const Int* complist = nullptr;       // 8 NCTOT component numbers
  const Int* propopt = nullptr;        // 9
  IVec intv;                           // 13
  RVec realv;                          // 14
  const Real* fh = nullptr;            // 15 feed enthalpy flow per stage
  const Real* q = nullptr;             // 16 stage duties
  Real* t = nullptr;                   // 17 stage temperatures
  Real* t2 = nullptr;                  // 18 second temperature vector (null: not kept)
  Real* tw = nullptr;                  // 19 working copy of T
  const Real* p = nullptr;             // 20 stage pressures
  Real* ntot = nullptr;                // 27 total feed of each node (Newton path)
  const Real* feedcols = nullptr;      // 28 feeds of the stages that take feeds, NCTOT a column
  Real* source = nullptr;              // 29 stage-feed component matrix, NCTOT a node (Newton path)
  const Real* f = nullptr;             // 30 composite feed flows, NC
  const Int* nofeed = nullptr;         // 31 per stage, logical
  Real* b1 = nullptr;                  // 32 first-liquid fraction per stage
  Real* b2 = nullptr;                  // 33 second-liquid fraction per stage
  Real* x = nullptr;                   // 34 total liquid, NC x NSTG
  Real* x1 = nullptr;                  // 35
  Real* x2 = nullptr;                  // 36
  Real* y = nullptr;                   // 37
  Real* c = nullptr;                   // 38 extra-component compositions, NSOLID a stage
  Real* l = nullptr;                   // 39
  Real* v = nullptr;                   // 40
  Real* e = nullptr;                   // 41 extra-component flows, word 4 of KDXR_RDNSLD a row
  Int erows = 0;                       //    its rows: word 6 of TPSR_RD3X1
  Real* wrow = nullptr;                // 44 extra-component work rows, NSOLID a stage
  Real* z = nullptr;                   // 55 composite composition (work)
  Real* xo = nullptr;                  // 56
  Real* yo = nullptr;                  // 57
  Real* s1 = nullptr;                  // 58 scratch
  Real* s2 = nullptr;                  // 59 scratch
  Real* tcomp = nullptr;               // 60 composite-flash temperature (out)
  Real* w = nullptr;                   // 61 component weights
  Int* key = nullptr;                  // 62 second liquid's key components, logical
  const Int* rxkeys = nullptr;         // 79 reaction key components (word 8 of UU_RDREA2 entries)
  bool test = false;                   // 96
  bool xest = false, x1est = false, x2est = false, yest = false;  // 97-100
  bool lest = false, vest = false, vlest = false;                 // 101-103
  bool fresh = false;                  // 104
  Real ftot = 0;                       // 105 word 15 of KDXR_RD3X2
  Real spec = 0;                       // 107 value of the first column specification
  Int kind = 0, basis = 0;             // 108, 109
};
void INIT3X(const Init3xArgs& a);
// The first of the nc components of complist (its place on the list) that the engine names as an
// entrainer of heterogeneous azeotropic distillation; 0 for none, or when the engine publishes no
// formulas.
Int entrainer_component(Int nc, const Int* complist);

// The pumparound entries of the two-liquid result vectors (total liquid, second-liquid fraction,
// ratio, temperature, pressure and duty words, mass flow). Arguments 2 and 3 are not read;
// option 0 leaves the ratio missing, 1 forms it; ncrec's word 1 is NC.
void RDL12R(const Int& npa, const Int& unused2, const Int& unused3, IVec intv, RVec realv, const Int& option,
            const Int* ncrec, const Int* complist);

// Two-phase initialisation: composite feed flash, bypass tests, temperature, flow and composition
// profiles. The contract's positional arguments that the routine reads, by position.
struct InitrfArgs {
  Int nstg = 0;                    // 1
  Int nc = 0;                      // 2
  Int nsolid = 0, nctot = 0;       // 3, 4 words 2 and 1 of KDXR_RDNSLD
  Int nrx1 = 0;                    // 5 word 4 of KDXR_RDNSLD
  Int nfeed = 0;                   // 6 feed count
  Int ncols = 0;                   // 7 feed columns of `feedcols` (word 4 of KDXR_KDXC32)
  Int rdrea2[6] = {};              // 8-13 words 3, 4, 5, 6, 8, 9 of UU_RDREA2 (12: reactions R)
  Word* rx[26] = {};               // 14-39 reaction arrays of the data store (24: see propopt)
  const Int* propopt = nullptr;    // 24 the block's property-option record
  const Int* complist = nullptr;   // 40 column component list
  const Int* fst = nullptr;        // 43 feed stages
  const Int* fvst = nullptr;       // 44 stages receiving the feeds' vapour
  const Real* fvf = nullptr;       // 45 feed vapour fractions
  Real* f = nullptr;               // 50 composite feed flows, NC
  Real* q = nullptr;               // 53 stage duties
  Real* p = nullptr;               // 54 stage pressures
  Real* t = nullptr;               // 55 stage temperatures
  Real* tcopy = nullptr;           // 56 temperature copy of the efficiency model
  Int* order = nullptr;            // 57 component order
  Real* h = nullptr;               // 58 feed enthalpy flow by stage
  Real* w = nullptr;               // 59 component weights
  Real* twork = nullptr;           // 60 working temperature profile
  Real* x = nullptr;               // 61 liquid compositions
  Real* xo = nullptr;              // 62 composite liquid
  Real* y = nullptr;               // 63 vapour compositions
  Real* yo = nullptr;              // 64 composite vapour
  Real* z = nullptr;               // 65 composite feed composition
  Real* l = nullptr;               // 70 liquid flows
  Real* v = nullptr;               // 71 vapour flows
  const Int* ldraw = nullptr;      // 76 liquid side draw present (logicals)
  const Int* vdraw = nullptr;      // 77 vapour side draw present (logicals)
  const Real* lrate = nullptr;     // 78 liquid side-draw rates
  const Real* vrate = nullptr;     // 79 vapour side-draw rates
  Int changed = 0;                 // 90 changed-configuration flag of the chemistry set-up
  Real* top = nullptr;             // 91 REALV section at word 65 of KDXR_RDINDX (NC)
  Real tfeed1 = 0, tfeedn = 0;     // 92, 93 lowest feed temperature to stage 1, highest to stage NSTG
  Word* kusr[8] = {};              // 95-102 user K-value data of KDXR_RDKUSR
  Int* rxcodes = nullptr;          // 103 reaction code vector (data store, word 9 of UU_KDXRC1)
  // Reaction rows the reactive composite flash reads beyond the numbered arguments.
  const Real* rxlink = nullptr;    // ln K coefficients, the link count per row (word 26 of KDXR_RDREAC)
  const Int* convkey = nullptr;    // key component of each conversion row (word 8 of KDXR_RDWRK2)
  const Real* convcoef = nullptr;  // conversion law, four coefficients per row (word 9 of KDXR_RDWRK2)
  RVec realv;                      // 107
  // Stage sources and solids (node count: word 6 of TPSR_RD3X1).
  Real* ntot = nullptr;            // 47 total source of each node
  const Real* feedcols = nullptr;  // 48 feed component flows, NCTOT per feed column
  Real* source = nullptr;          // 49 source table, NCTOT x nodes
  Real* prod = nullptr;            // 51 net reaction production, NCTOT x nodes (REALV section 27)
  const Int* nofeed = nullptr;     // 52 node receives no feed (logicals, rdwork::NOFEED)
  const Real* sfeed = nullptr;     // 66 feed amounts, NCTOT per fed stage (REALV section 43)
  Real* solids = nullptr;          // 72 solid profile (REALV section 42)
  Real* srun = nullptr;            // 75 running solid amounts per stage (word 14 of KDXR_RDWRK2)
  const Int* sgroups = nullptr;    // 87 group sizes of the solid profile (INTV section 44)
  // Arrays handed on to RDINIE for the CHEMICAL and AZEOTROPIC starts, by their record words.
  const Int* stageopt = nullptr;   // INTV section at word 20 of KDXR_RDINDX
  const Real* ff = nullptr;        // feed flows, rdwork::FEEDF
  const Real* fz = nullptr;        // feed mole fractions, rdwork::ZFEED
  Real* kprof = nullptr;           // K-value profile, word 17 of KDXR_WUDL03
  const Int* lcode = nullptr;      // liquid side-draw basis codes, word 5 of KDXR_RDIBAS
  const Real* lbrate = nullptr;    // liquid side-draw rates in their basis, word 7 of KDXR_RDIBAS
  Real* uw = nullptr;              // liquid withdrawal factors, rdwork::RL
  const Int* vcode = nullptr;      // vapour side-draw basis codes, word 6 of KDXR_RDIBAS
  const Real* vbrate = nullptr;    // vapour side-draw rates in their basis, word 8 of KDXR_RDIBAS
  Real* ww = nullptr;              // vapour withdrawal factors, word 52 of KDXR_WUDL03
  Real* lflow = nullptr;           // liquid component flows, word 15 of KDXR_WUDL03
  Real* vflow = nullptr;           // vapour component flows, word 16 of KDXR_WUDL03
  const Real* eff = nullptr;       // component efficiencies, rdwork::EFF
  Int* cls = nullptr;              // component classes, word 30 of KDXR_RDREAC
  Real* work = nullptr;            // work area at word 8 of UU_KDXRC1 (9 NC + NSTG reals)
};
void INITRF(const InitrfArgs& a);

// The temperature bracket of a start's reactive flash: 100 K beyond the stage temperatures given
// (t(1..n)), inside the engine's temperature limits; both words `miss` when no stage has one or
// when `given` is false.
// Whether the block's fresh two-phase start (no temperature estimates given) put its bottom
// stage above the pseudo-critical temperature of its starting liquid (the composite feed's);
// the note is cleared as it is read, once at the block's end.
bool take_hot_start_note();
void start_flash_bracket(bool given, Int n, const std::function<Real(Int)>& t, Real miss, Real bracket[2]);

// Efficiency arrangement of one group of stage-efficiency specifications (32 arguments): the
// column list, the group's five lists (stage values by component, stage values, ranges with a
// component selector, range values by component, range values), the current efficiencies
// (N x NSTG) and, per engine component and stage, the mode, anchor, interval and reference tables
// and the name table (two words an entry), the count of efficiency unknowns per stage, two sort
// work lists and the mode (1 initialise and arrange, 2 copy the current values back into the
// lists, other arrange). No status.
void RXDARR(const Int& nstg, const Int& n, const Int* comp, const Int& count1, const Int* st1, Real* val1,
            const Int& count2, const Int* st2, Real* val2, const Int& count3, const Int* from3, const Int* to3,
            const Int* sel3, Real* val3, const Int& count4, const Int* from4, const Int* to4, const Real* val4,
            const Int& count5, const Int* from5, const Int* to5, Real* val5, const Real* prof, Int* modet,
            Int* anchort, Int* intervalt, Int* reft, Word* names, Int* counter, Int* stwork, Real* valwork,
            const Int& mode);

}  // namespace kdx
