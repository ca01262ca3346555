// The one walk over the layout of the rate-based Newton system.
//
// Every service that needs the order of the unknowns or of the equation rows is an action handed
// to this walk, so that the dimensions, the names, the pattern, the packing and (later) the
// residuals and the Jacobian cannot drift apart:
//   - dimensions count var() calls, eqn() calls and entry() calls, and keep the positions;
//   - names turn each Item into its name;
//   - the pattern writes one (row, column) pair per entry();
//   - packing and unpacking move one value per var() between x and the column state through an
//     accessor keyed by the Item;
//   - residuals and the Jacobian plug in as one more Sink over eqn() and entry().
//
// The walk calls, in order:
//   variables(): position(j) before position j's unknowns (j = 1..NSEG, then NSEG + 1 after the
//                last), mark(kind) where a block-index kind starts, group(w) where the
//                column-wide group of KDXR_RDEXT2 word w starts, anchor() where a utility's or a
//                decanter's unknowns start, var() per unknown;
//   equations(): position(j) before position j's rows (NSEG + 1 before the column-wide rows), eqn()
//                per row, then, when wants_entries(), one entry(column) per structural nonzero
//                of that row in pattern order (a run of consecutive new columns as one run());
//                trace(label, level) with the history labels.
// Columns are absolute positions in the unknown vector (offset by KDXR_RDOFFS word 1); a column
// appears at most once in a row (a later mention of it adds to the same entry).
// A row whose entries are not built yet is reported through unbuilt(); the services turn that
// into a not-built status instead of a short pattern.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"
#include "src/shared/hldvar.h"
#include "src/shared/layout_walk.h"
#include "src/shared/rvflow.h"

namespace kdx::vt {

enum class K : int {
  // Stream unknowns (stream-variable mode): a stream, b slot; feed flashes: a inlet, b slot.
  STRIN, HEATIN, STROUT, HEATOUT, FLASH,
  // Position unknowns; a: component, reaction entry, film point, draw or inlet; b: component
  // at a film point, reaction at a film point.
  LMFRC, TLIQ, VMFRC, TVAP, LIQ_HLD, VAP_HLD, EQEXT, KNEXT, LF_EQEXT, LF_KNEXT, VF_EQEXT, VF_KNEXT,
  XINTF, YINTF, TINTF, FLUX, HFLUX, AREAIF, PREKL, PREHL, PREKV, PREHV, LF_HLD, VF_HLD, FLUXLB, FLUXVB,
  LF_MFRAC, LF_FLUX, LF_TEMP, VF_MFRAC, VF_FLUX, VF_TEMP, EPOTEN, VAP_TEMP, TEMP, PRES, PDROP, FLD_APP,
  XVFRAC, LMIX_MFRAC, LMIX_FLOW, LMIX_TEMP, VMIX_MFRAC, VMIX_FLOW, VMIX_TEMP, LAVG_MFRAC, LAVG_FLOW,
  LAVG_TEMP, VAVG_MFRAC, VAVG_FLOW, VAVG_TEMP, PRES_AVG, LSDR, VSDR, FFAC, RATIO_DVAP,
  // Column-wide unknowns.
  NET_LIQ_FLOW, PRESSURE_1, PDROP_COND, PDROP_STAG, PSPEC /* a: point */, PDROP_SEC /* a: entry */,
  PRES_BOT, LIQ_SDFLOW, VAP_SDFLOW, DUTY, SPEC /* a: row 1..8 of the specification table, b: entry */,
  PCOND_TEMP, TCOND_HDUTY, PRDROP /* a: inlet */, UTIL /* a: utility, b: 0 its anchor, 3..6 a word */,
  DEC_CONN /* a: decanter, b: 0 anchor, 1 the variable */, DSVAR /* a: specification */,
  DIAM_SEC /* a: group */, BFLOOD, AREAF_SEC /* a: section */, AREAF2_SEC, HTFAC_SEC, LHLDUPF_SEC,
  VHLDUPF_SEC, KLFAC_SEC, KVFAC_SEC, HETP_SEC, HOLDUP /* a: hold-up specification variable */,
  // Position rows.
  E_AREAIF, E_PREKL, E_PREHL, E_PREKV, E_PREHV, LHOLDUP, VHOLDUP, LF_HOLDUP, VF_HOLDUP,
  RXNEQ /* a: reaction entry */, E_KNEXT, LIQ_CMBAL, VAP_CMBAL, PHSEQBL, SUMX, SUMY, SUM_XINTF, SUM_YINTF,
  LF_SUMX /* a: point */, VF_SUMX, LIQ_EBAL, VAP_EBAL,
  // Film rows; a: component, reaction entry; p: film point (0 for a single-region film).
  LIQ_FLUX, LIQ_HFLUX, LIQ_FLUX_DIFF, LF_RXNEQ, LF_KNEXT_EQ, ENEUTRAL,
  VAP_FLUX, VAP_HFLUX, VAP_FLUX_DIFF, VF_RXNEQ, VF_KNEXT_EQ,
  CMBAL, VFRACDEF, ENERGBL, DPSTG, FAP, BASE_FLOOD,
  LMIX_CFLOWBL, LMIX_TFLOWBL, LMIX_TEMPBL, LAVG_MFRACBL, LAVG_TFLOWBL, LAVG_TEMPBL,
  VMIX_CFLOWBL, VMIX_TFLOWBL, VMIX_TEMPBL, VAVG_MFRACBL, VAVG_TFLOWBL, VAVG_TEMPBL, E_PRES_AVG,
  RDVSPEC, LQSDRBL, VPSDRBL, RVF_LINK, LSDRSPC /* a: draw */, LSDRSUM, VSDRSPC, VSDRSUM,
  // Column-wide rows.
  RVF_BAL /* a: 1 forward, 2 backward */, SPECEQ /* a: row, b: entry */, PCONDEQ, DECAN_TEMP /* a: decanter */,
  UTILEQ /* a: utility, b: word */, DSEQ, VARYEQ /* a: manipulated variable, b: row */,
  PPOINTEQ /* a: point */, PSECEQ /* a: section, b: stage */, PDECEQ, PUTILEQ, PLINKEQ /* a: stage */,
  MATOUT /* a: outlet, b: row */, HSTRBAL /* a: position */, TCONDEQ, PRDROPEQ /* a: inlet */,
  FLASHEQ /* a: inlet, b: row */,
};

// p: the film point of a film unknown or row (0 for a single-region film).
using Item = layout_walk::Item<K>;

struct Sink : layout_walk::Sink<Item> {
  // The position of a block-index kind (3 extents, 4 interface, 5 film, 6 after the film) or
  // of a utility's or decanter's first unknown (UTIL/DEC_CONN with b = 0) starts here.
  virtual void mark(int /*kind*/) {}
  virtual void anchor(const Item&) {}
  // n consecutive columns from `first`, none of them yet in the row: one entry() each unless the
  // sink takes the run whole.
  virtual void run(Int first, Int n) {
    for (Int k = 0; k < n; ++k) entry(first + k);
  }
};

// One position of the column (stage, decanter, pumparound, thermosyphon reboiler, subcooler).
struct Seg {
  bool f0 = false, f1 = false, f2 = false, f3 = false, f4 = false;  // bulk and transfer flags
  Int lfc = 0, vfc = 0, lfp = 0, vfp = 0;  // film codes and point counts
  Int href = 0;                            // heat-flux component, a global component number
  Int e = 1, dl = -1, dv = -1;             // energy-balance and draw codes
  Real xv = 1.0e35;                        // vapour fraction, when given
  Int ffac = 0;                            // feed-factor unknowns
  bool skip = false;                       // no mixing point and no feed pieces from feeds
  bool heatlink = false;                   // exchanges duty with heat streams
  Int sec1 = 0, sec2 = 0;                  // first and second section index
  Int rxset = 0;                           // reaction set (0 none)
};

// A column section of the section table and a section group.
struct Section {
  Int group = 0, type = 0, flow = 1, kind = 0;  // internals type (2 trays, 3/4 packings), flow model,
                                                // rate-based kind
  bool area2 = false, hetp = false;             // last-stage area factor; height per stage a variable
  Int first = 0, last = 0;
};
struct Group {
  Int nbf = 0;  // the group's flooding stage (0 none)
};

// A reaction set: equilibrium entries eq0..eq0+neq-1 and kinetic entries kn0..kn0+nkv+nkl-1 of
// the reaction lists (the vapour-phase kinetic reactions first).
struct RxSet {
  Int eq0 = 1, neq = 0, kn0 = 1, nkv = 0, nkl = 0;
};

// Counts and switches, read from the shared records (Shape::read) or set by a test.
struct Shape {
  Int nc = 0, nctot = 0, nstg = 0, ndec = 0, nut = 0, npa = 0;
  Int nin = 0, nout = 0, nqin = 0, nqout = 0, npsec = 0, nds = 0, nvary = 0;
  Int offs_var = 0, offs_eqn = 0;
  Int cc = 0;                         // condenser distillate code (KDXR_RDREA6 word 3)
  Int rdv_basis = 0;                  // KDXR_RDIBAS word 9
  Int ibas[13] = {};                  // KDXR_RDIBAS words 1..12 (basis codes of the specifications)
  Int sump = 0;                       // sump configuration code (UU_KDXC17 word 11)
  Int key = 0;                        // the key component of a single-component feed (UU_KDXC13 word 1)
  bool sv = false;                    // stream-variable option
  bool inlets = false;                // inlet streams take part (VT_VTMODE word 6)
  bool ffo = false;                   // inlet flashes in the system (KDXR_RDREA8 word 6)
  bool forma = false;                 // first stream form (KDXR_RDREA8 word 8)
  bool ffvar = false;                 // feed factors are unknowns (KDXR_RDREA8 word 4)
  bool dsin = false;                  // design specifications in the system (KDXR_RDREA8 word 3)
  bool elec = false, tsr = false, ipkd = false, intv36 = false;
  bool subcooler = false;             // the subcooled-reflux utility is the last position (PXDN_RDR3X4 word 5)
  Int rea9[32] = {};                  // KDXR_RDREA9 words 1..31
  Int r3x6[16] = {};                  // KDXR_RDR3X6 words 1..15
  Int nhold = 0;                      // hold-up and residence-time unknowns (stream-variable mode only)
  bool pv5_prev = false;              // KDXR_RDPVAR word 5 as the previous dimension request left it
  Int nseg() const { return nstg + ndec + nut; }
  Int ub() const { return nstg + ndec; }
  bool variable(int w) const { return rea9[w] == -1 || rea9[w] == 2; }
  bool equation(int w) const { return rea9[w] >= 1; }
  // The pressure flags of KDXR_RDPVAR (words 1..7) that follow from the codes.
  bool pvar(int w) const;
  static Shape read();
};

// The column lists the walk reads, 1-based through the accessors of Layout.
struct Lists {
  std::vector<Seg> seg;               // NSEG
  std::vector<Int> v;                 // component phase code, NC
  std::vector<Int> compno;            // global component number, NC
  // Draws: cumulative index lists (NSEG + 1), destination and value of each draw.
  std::vector<Int> lsd, lsddest, vsd, vsddest;
  std::vector<Real> lsdval, vsdval;
  // Sources: cumulative index (NSEG + 1), source position, the draw-list index of the connection.
  std::vector<Int> lsp, lss, lsx, vsp, vss, vsx;
  // Inlets: liquid-part and vapour-part positions, flash flag, single-component flag,
  // feed-factor flag (negative: a feed-factor unknown at its liquid position).
  std::vector<Int> inl, inv, infl, insg, inff;
  std::vector<Int> rfeeds, rcomps;    // the feeds and column components the D:F and B:F ratios count
  std::vector<Int> heatin, heatout;   // positions of the heat streams
  std::vector<RxSet> rx;              // reaction sets
  std::vector<Int> rxtype, rxnum;     // per reaction entry
  std::vector<Real> stoich;           // NC per reaction entry
  std::vector<Section> sec;
  std::vector<Group> grp;
  std::vector<bool> nodec;            // per column stage: true when it carries no decanter
  std::vector<Int> deccode;           // per decanter
  std::vector<Int> uttype;            // per utility
  std::vector<Int> utstage;           // per utility: its column stage
  std::vector<Int> uttab;             // per utility, 6 words (words 1..6 of its table column)
  std::vector<Int> dsact, dstype, dscode;  // design specifications
  std::vector<Int> dsbasis;           // per design specification: its flow basis (0 mole, 1 mass, 2 volume)
  // Per design specification: phase code of its stream (1 vapour, 0 or 2 liquid), its stage (the
  // integer missing marker when it names product streams), the phase code of a ratio's base.
  std::vector<Int> dsphase, dsstage, dsbphase;
  // Its component, stream and base tables, one row per specification (column-major, NDS rows,
  // `dscols` columns each): counts and component indices; a negated draw kind or product
  // references (stage, kind) from column 3; counts and (stage or feed, kind, component) triples
  // from column 4.
  std::vector<Int> dscomp, dsstr, dsbase;
  Int dscols[3] = {0, 0, 0};
  std::vector<Int> dsprop;            // property table, NDS rows of 15 columns (column 15: how the sides combine)
  std::vector<Int> prodstage;         // liquid position of each stage or product reference
  Int imiss = -2147483647;            // word 8 of DMS_GLOBAL
  // Per material outlet: its stage, phase kind (0 liquid, 1 vapour, -1 both) and the offsets of
  // its liquid and vapour draws among the stage's draws (-2 the whole phase, below that none).
  std::vector<Int> outstage, outkind, outl, outv;
  std::vector<Int> mvact, mvtype, mvstage;  // manipulated variables: product stage of type 18
  std::vector<Int> basl, basv;        // per column stage: basis codes of the side-draw flows
  std::vector<Int> pend;              // last stage of each pressure section
  std::vector<Int> psec;              // pressure section of each column stage
  std::vector<Real> lholdval, vholdval;  // per position hold-up values (missing when not given)
  // The hold-up and residence-time unknowns of the equation-oriented form, with their names and
  // quantity types; per position, the one each phase's hold-up row reads (1-based, 0 none).
  std::vector<HoldupUnknown> hold;
  std::vector<std::string> holdname;
  std::vector<Int> holdtype, holdl, holdv;
  std::vector<Real> charge;           // per component (electrolytes)
  std::string bid;                    // block identifier
  std::vector<std::string> compid, inid, outid;  // identifiers (components NCTOT, inlets + heat, outlets + heat)
  Real rmiss = 1.0e35;                // word 1 of DMS_RGLOB
  Real rsmall = 1.0e-30;              // word 2 of DMS_RGLOB
};

// What the stage-context helpers say of one position.
struct Context {
  Int t1 = 0, t2 = 0, nbf = 0, flow = 1;
  bool pl = false, pv = false, pa = false;  // plug flow of each phase, pressure averaging
  bool ml = false, mv = false;              // mixing points
  Int rv = 0, rl = 0, kv = 0, kl = 0;       // equilibrium and kinetic reactions by phase
  Int eq0 = 1, neq = 0, kn0 = 1;
  // Section-factor unknowns (0: the quantity is fixed).
  Int diam = 0, bflood = 0, areaf = 0, areaf2 = 0, htfac = 0, klfac = 0, kvfac = 0, lhldf = 0, vhldf = 0,
      hetp1 = 0, hetp2 = 0;
  bool hl = false, hv = false;              // liquid and vapour hold-ups
};

// First position of every group of one position's block (0 when absent).
struct Block {
  Int lm = 0, tliq = 0, vm = 0, tvap = 0, lhld = 0, vhld = 0, ext = 0, xintf = 0, yintf = 0, tintf = 0,
      flux = 0, hflux = 0, areaif = 0, prekl = 0, prekv = 0, lfhld = 0, vfhld = 0, fluxlb = 0, fluxvb = 0,
      lpt = 0, vpt = 0, epoten = 0, vtemp = 0, temp = 0, pres = 0, pdrop = 0, fldapp = 0, xvfrac = 0,
      lmix = 0, vmix = 0, lavg = 0, vavg = 0, presavg = 0, lsdr = 0, vsdr = 0, ffac = 0, ratio = 0;
  Int k3 = 0, k4 = 0, k5 = 0, k6 = 0, k8 = 0;  // the block-index kind lists
};

// Column positions the variable walk fixes; the rows and the block index read them.
struct Positions {
  std::vector<Int> base;               // BASE(1..NSEG+1)
  std::vector<Block> blk;              // per position
  Int grp[32] = {};                    // KDXR_RDEXT2 words 1..31
  std::vector<Int> p1, p2;             // pressure points and sections: unknown position or 0
  std::vector<Int> p1code, p2code;     // their codes
  Int pbot = 0;                        // bottom PRES (VT_PSPIDX word 2)
  Int rvf = 0;                         // net sump flow
  rvflow::Words sump;                  // the reversible sump flow's pieces (KDXR_RVFLOW words 2-16)
  Int sump_status = 0;                 // its set-up failure (rvflow::rvf_failure)
  std::vector<Int> util, decconn;      // utility anchors, decanter connection anchors
  std::vector<Int> diam, bflood;       // per group
  std::vector<Int> areaf, areaf2, htfac, lhldf, vhldf, klfac, kvfac, hetp;  // per section
  bool any_lhld = false, any_vhld = false;
  Int nvar = 0, nstream = 0;
  Int tcond = 0;                       // KDXR_RDREA9 word 31
};

class Layout {
 public:
  Layout(const Shape& sh, const Lists& ls);
  void variables(Sink& out) const;
  void equations(Sink& out) const;
  const Positions& positions() const { return pos_; }
  const Shape& shape() const { return sh_; }
  const Lists& lists() const { return ls_; }

  // Accessors that fail a bounds check on a wrong index.
  const Seg& seg(Int j) const;
  Int v(Int i) const;
  Int nl() const { return nl_; }
  Int nv() const { return nv_; }
  Int n0() const { return n0_; }
  Int nld(Int j) const;                // liquid draws of position j
  Int nvd(Int j) const;
  Int first_ld(Int j) const;           // draw-list index of j's first liquid draw
  Int first_vd(Int j) const;
  Real ldval(Int m) const;
  Real vdval(Int m) const;
  Context context(Int j) const;        // the stage-context helpers, in their order
  bool xvfrac(Int j) const;
  bool pdrop_var(Int j, const Context& c) const { return c.t1 > 1 && j >= 1; }
  bool fldapp(Int j, const Context& c) const;
  bool design_unknown(Int i) const;    // design specification i has its own unknown

 private:
  void fix_positions();
  Int place_sump(bool placed);
  void stream_vars(Sink& out) const;
  void seg_vars(Sink& out, Int j) const;
  void column_vars(Sink& out) const;
  void seg_rows(Sink& out, Int j) const;
  void column_rows(Sink& out) const;
  const Shape& sh_;
  const Lists& ls_;
  Int nl_ = 0, nv_ = 0, n0_ = 0;
  Positions pos_;
  friend class Rows;
};

// Stage-context helpers.
// Flow-model code to the plug-flow flags (liquid, vapour) and the pressure-averaging flag.
void VTFLMD(Int code, bool& pl, bool& pv, bool& pa);

// The counts of one walk (NNZ from the very entries the pattern writes).
struct Counts {
  Int nvar = 0, neqn = 0, nnz = 0;
  std::vector<Int> eqstart;            // first row of each position, NSEG + 1 entries
  std::string unbuilt;                 // the first row kind whose entries are not built yet
};
Counts count(const Layout& lay);

}  // namespace kdx::vt
