// The one walk over the layout of the three-phase Newton system.
//
// Every service that needs the order of the unknowns or of the equation rows is an action handed
// to this walk, so that counts, positions, names, pattern and packing cannot drift apart:
//   - dimensions (RD3DIM) count var() calls, eqn() calls and entry() calls;
//   - names (RD3NAM) turn each Item into its name;
//   - the pattern (RD3SPR) writes one (row, column) pair per entry();
//   - the row blocks (RD3ORD) mark the last row before each position() and at the end;
//   - packing and unpacking (RD3VTX / RD3XTV) move one value per var() between x and the column
//     state, through an accessor keyed by the Item;
//   - residuals and Jacobian plug in as one more action: a Sink that evaluates eqn() rows and,
//     for the Jacobian, fills the values of the entries in the order entry() announces them.
//
// How to write an action: derive from Sink, override what you need, hand it to
// Layout::variables() or Layout::equations(). The walk calls, in order:
//   variables(): position(j) before item j's unknowns (j = 1..NITEM, then NITEM + 1 after the last),
//                group(w) where the column-wide group of KDXR_RDEXT2 word w starts, var() per
//                unknown, holdups() where the hold-up unknowns follow (their own routines place
//                them);
//   equations(): position(j) before item j's rows, eqn() per row, then, when wants_entries(), one
//                entry(column) per structural nonzero of that row in pattern order; trace(label,
//                level) after each group of rows with the history label.
// Columns in entry() are absolute positions in the unknown vector (offset by KDXR_RDOFFS word 1).
// A row whose entries are not built yet is reported through unbuilt(); the services turn that
// into a not-built status instead of a short pattern.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"
#include "core/views.h"
#include "engine/dms/given.h"
#include "src/shared/layout_walk.h"
#include "src/shared/rvflow.h"

namespace kdx::rd3 {

enum class K : int {
  // Stream unknowns (stream-variable mode): a stream, b slot.
  STRIN, HEATIN, STROUT, HEATOUT, FLASH,
  // Item unknowns: a component / reaction / draw entry / efficiency position / inlet.
  CLQ1, TLQ1, CLQ2, TLQ2, CVAP, TVAP, CSLD, REXT, TEMP, TEMPV, PRES, LSD1, LSD2, VSDR, EFF1, EFF2, FFAC, RDV,
  NETLF,         // the net reversible flow from the cold sump to the hot sump (after the items)
  // Column-wide unknowns.
  LIQ_FLOW, VAP_FLOW, LIQ1_SDFLW, LIQ2_SDFLW, LIQ_SDFLOW, VAP_SDFLOW, DUTY,
  SPEC,          // a: row 1..8 of the column-specification table, b: entry
  PCOND_TEMP, PRESSURE_1, PDROP_COND, PDROP_SC,
  PSPEC,         // a: stage
  PDROP_SEC,     // a, b: end stages
  PDROP_DEC,     // a: stage, b: decanter number
  PDROP_PA,      // a: draw stage, b: pumparound
  PRES_ITEM,     // a: item beyond the stages whose pressure the group carries (when every item has none)
  TCOND_HDUTY, PRDROP,
  PA,            // a: record, b: code word 3..6
  DEC_RFRC,      // a: decanter, b: liquid 1 or 2
  DSVAR,         // a: design specification
  SEC,           // a: family 1..4, b: section, p: parameter
  HY,            // j: stage, a: hydraulic item, b: index
  // Item rows.
  CMASSBL, TLQ1BAL, TLQ2BAL, TVAPBAL, L1VEQBL, L2VEQBL, LLEQBL, TEMPVEQ, RXNEQBL, SALTEQ, ENERGBL, RDVSPEC,
  L1PROD, L2PROD, LQPROD,    // product rows; LQPROD a: 1 the total-liquid row, 2 its second row,
                             // 3 a single liquid's row of code 0 (b: liquid), 4 the condenser pair row,
                             // 5 the code -3 row
  VPPROD,
  DRAW,          // a: phase 1, 2, 3 (liquid 1, liquid 2, vapour), b: entry number
  DRAWSUM,       // a: phase
  LSDRBAL_RVF,   // a sump stage's two liquids drawn alike to the other sump
  RVF_FWD, RVF_BACK,  // the reversible flow against the sumps' draws (after the items)
  LSDBLPA,       // a: liquid-1 entry, b: liquid-2 entry
  // Specification rows.
  SPECEQ,        // a: row of the table (1..8), b: entry
  PCONDEQ, DECAN_TEMP /* a: decanter, b: stage */, PAEQ /* a: record, b: word */, DSEQ /* a: spec */,
  VARYEQ /* a: vary entry, b: row */,
  MATOUT /* a: outlet, b: slot */, HSTRBAL, TOTLIQF, TOTVAPF, PSPECEQ, PDROP_SECEQ, PDROP_DECEQ, PDROP_PAEQ,
  TCONDEQ, PRDROPEQ, FLASHEQ /* a: inlet, b: slot */, HYEQ,
};

// The extended stream form (flow, temperature, pressure, enthalpy, volume, fractions of the column's
// components) has no unknowns for a product's solids; a column with solids refuses that form.
inline constexpr const char* kExtendedSolids =
    "the solids of the products in the extended stream form, whose streams carry no solid flows";

// The phase an equilibrium reaction's basis code reads: 1 liquid 1 (codes below 10), 3 the vapour
// (10-19), 2 liquid 2 (20-29, and 30: liquid 2's fugacity over the reference pressure, which its
// decade's 20 added to FUGACITY's 10 carries over into the next decade), 4 the combined liquid.
constexpr int basis_phase(Int t) { return t < 10 ? 1 : t < 20 ? 3 : t <= 30 ? 2 : 4; }

// Items of a stage's hydraulic block, in their order.
enum HyItem : int { HY_VTOC = 1, HY_VTO, HY_L, HY_PRDROP, HY_PDROPBL, HY_DRY, HY_HEAD, HY_PANEL, HY_HLD, HY_FLD, HY_DIAM };

// p: a SEC unknown's parameter, a HY panel item's word, an inlet flash's component count (FLASH,
// FLASHEQ), a PDROP_SECEQ row's section.
using Item = layout_walk::Item<K>;

struct Sink : layout_walk::Sink<Item> {
  virtual void holdups() {}
};

// Counts and switches, read from the shared records on entry (Shape::read) or set by a test.
struct Shape {
  Int nc = 0, nctot = 0, nsolid = 0, nstg = 0, ndec = 0, nsd = 0, nitem = 0, npa = 0, npawords = 0, npareal = 0;
  Int npitem = 0;                      // pumparound items (the item after them, when NITEM has it, is the last)
  Int nin = 0, nout = 0, nqin = 0, nqout = 0;
  Int ncl1 = 0, ncv = 0, ncl2 = 0, form = 1, nb1 = 0, nbv = 0, nb2 = 0;
  Int kw = 0;                          // the water component (free-water mode)
  Int cc = 0;                          // condenser form (KDXR_RDREA6 word 3)
  Int s1 = 0, dest = 0, s3 = 0;        // distillate, reflux-receiving and bottoms items
  Int nsec = 0, ndspec = 0, nvary = 0, ncomp = 0, offs_var = 0, offs_eqn = 0, ipk = 0;
  Int sump_stage = 0;                  // stage above the reboiler side (boil-up inflows)
  Int bottom = 0;                      // bottom configuration code (UU_KDXC17 word 11)
  bool fw = false, sv = false, sf = false, ff = false, fr = false, notot = false, tv = false;
  bool three = false, tsr = false, hyd = false, dsin = false, special = false, effon = false, oneset = false;
  bool murphree = false;               // Murphree stage efficiencies (thermal or not)
  bool subcool = false;                // the last pumparound is the subcooled reflux (PXDN_RDR3X4 word 5)
  bool pv[8] = {};                     // KDXR_RDPVAR words 1..7
  Int rea9[32] = {};                   // KDXR_RDREA9 words 1..31
  Int r3x6[16] = {};                   // KDXR_RDR3X6 words 1..15
  static Shape read();
  // The pressure flags and the block sizes that follow from the codes and counts.
  void derive();
  bool variable(int w) const { return rea9[w] == -1 || rea9[w] == 2; }
  bool equation(int w) const { return rea9[w] >= 1; }
};

// The column lists the walk reads, 1-based. A list the column does not have is left empty; an
// item a per-item list does not describe reads as absent (no phase, no row, no unknown).
struct Lists {
  // Per item.
  IVec l1, l2, v, s, sl1, sd, eq1, eq2, eqll, efs, dc, c1, c2, ct, cv, nef1, nef2, nff, rxset, noin, hbal;
  IVec bas1, basl, basv;               // basis codes: draw rows; liquid and vapour side-draw flows
  // Draw lists (pointers over NITEM + 1, destinations, given fractions) and inflow lists
  // (pointers, source item, source's entry number) of liquid 1, liquid 2 and vapour.
  IVec dp1, dd1, dp2, dd2, dpv, ddv, ip1, is1, ie1, ip2, is2, ie2, ipv, isv, iev;
  RVec df1, df2, dfv;
  IVec cls;                            // phase class per component, NCTOT
  // Reactions: set records (7 words per set), type and solid per reaction, participants.
  IVec rxa, rxb, rxtype, rxsolid, rxpart;
  RVec stoich;                         // NC per reaction
  IVec rxptr;                          // per set, the pointer word of its reaction data
  // Inlets.
  IVec dest1, dest2, fl, sg, ffac;
  RVec inval;
  // Efficiency tables [component, item] with leading dimension NCOMP.
  IVec complist, e1code, e1own, e1off, e1comp, e2code, e2own, e2off, e2comp;
  // Pumparounds: kind, draw stage, records (npawords each).
  IVec pakind, padraw, parec;
  IVec deccode, nodec;                 // decanter codes; per stage, no decanter
  IVec dstype, dscode, dsact, dsref, dspc, dsl1, dsl2, dspc2, dscomps;
  IVec dsprop;                         // property specifications: NSPEC x 15 (sets, options, phases, combination)
  IVec mvtype, mvidx, mvact, stagemap;
  IVec hqin, hqout;                    // items of the heat streams
  IVec pend;                           // section end stages
  IVec hykind, hypanel, hyvflag;
  IVec hyseg, hysec;                   // per stage: its pressure section; its section's place in its family
  RVec hyreal;
  IVec rfeeds, rcomps;                 // feed and component lists of the ratio-to-feed rows
  // Each outlet's item and kind (-1 every phase, 0 the liquids, 1 vapour, 2 liquid 1, 3 liquid 2)
  // and its entry in the item's liquid-1, liquid-2 and vapour draw lists: 0 or more the entry's
  // offset, -2 the whole phase, -1 none (the outlet index, resolved once).
  std::vector<Int> ostage, okind, oo1, oo2, oov;
  IVec intv;
  RVec realv;
  // Identifiers, two packed words an entry: inlets then heat inlets; outlets then heat outlets;
  // components then solids; the two efficiency tables [component, item].
  const Word *inids = nullptr, *outids = nullptr, *compids = nullptr, *eff1ids = nullptr, *eff2ids = nullptr;
  Real rmiss = 1.0e35;                 // the missing marker, word 1 of DMS_RGLOB
  Real rsmall = 1.0e-30;               // word 2 of DMS_RGLOB
  Int imiss = -99999;
};

// Whether the reaction data a set's pointer word locates name a kinetics routine of the user's
// (their name words are not the built-in marker).
bool user_reaction_data(Int handle);

// Whether the second liquid's efficiency at entry `at` of its tables ((item - 1) NCOMP + the
// simulation component) moves with the first liquid's unknown: one set of efficiencies for both
// liquids, or an entry whose owning item holds no second-liquid unknowns (a variable of both
// liquids' efficiency writes the second liquid's tables beside the first's and counts the one).
inline bool second_follows_first(const Shape& sh, const Lists& ls, Int at) {
  if (sh.oneset) return true;
  if (at < 1 || at > ls.e2code.size() || at > ls.e2own.size() || !(ls.e2code(at) == -1 || ls.e2code(at) == 2))
    return false;
  const Int q = ls.e2own(at);
  return q >= 1 && (q > ls.nef2.size() || ls.nef2(q) < 1);
}

// Column positions the variable walk fixes; the rows read them.
struct Positions {
  std::vector<Int> start;              // start(1..NITEM+1)
  Int grp[32] = {};                    // KDXR_RDEXT2 words 1..31
  std::vector<Int> pafirst, decfirst;  // per pumparound record / per decanter
  Int nvar = 0, nhold = 0;             // unknowns (hold-up ones included) and hold-up unknowns
  bool some_eff = false;
  Int tcond_item = 0;
  Int pfirst = 0;
  Int pdsec = 0;                       // the first section-drop unknown
  std::vector<Int> hyfirst;            // per stage: the first column of its hydraulic block (0: none)                      // the first specified-pressure unknown
  rvflow::Words rvf;                   // the reversible sump flow (KDXR_RVFLOW as the layout places it)
  Int rvf_status = 0;                  // its set-up failure (rvflow::rvf_failure)
};

class Layout {
 public:
  Layout(const Shape& sh, const Lists& ls);
  void variables(Sink& out) const;
  void equations(Sink& out) const;
  const Positions& positions() const { return pos_; }
  const Shape& shape() const { return sh_; }
  const Lists& lists() const { return ls_; }

  // Presence flags and codes as the walk reads them (an item a list does not describe: absent).
  bool L1(Int j) const { return bit(ls_.l1, j); }
  bool L2(Int j) const { return bit(ls_.l2, j); }
  bool V(Int j) const { return bit(ls_.v, j); }
  bool S(Int j) const { return bit(ls_.s, j); }
  bool any_phase(Int j) const { return L1(j) || L2(j) || V(j); }
  Int duty_code(Int j) const;
  static constexpr Int kNone = -99;    // code of an item a list does not describe
  Int code(const IVec& v, Int j) const { return (j >= 1 && j <= v.size()) ? v(j) : kNone; }
  // The item that holds stage j's liquid: the map's entry, or the stage itself where the map
  // leaves it unset (a stage whose liquid no decanter takes), as the solve's own unpacking reads it.
  Int liquid_item(Int j) const {
    const Int i = code(ls_.stagemap, j);
    return i >= 1 ? i : j;
  }
  Int nd1(Int j) const { return count(ls_.dp1, j); }
  // The item the last stage sends its first liquid on to: the thermosyphon reboiler's, where it
  // circulates that stage's liquid; 0 where the last stage's liquid leaves as its product alone.
  Int bottom_receiver() const {
    const Int q = sh_.nstg, r = sh_.nsd + sh_.npitem + 1;
    if (!sh_.tsr || !L1(q) || nd1(q) < 2 || ls_.dp1(q) + 1 > ls_.dd1.size()) return 0;
    return ls_.dd1(ls_.dp1(q) + 1) == r ? r : 0;
  }
  Int nd2(Int j) const { return count(ls_.dp2, j); }
  Int ndv(Int j) const { return count(ls_.dpv, j); }
  bool given(Real f) const { return dms::within_markers(f, ls_.rmiss); }
  // Whether equilibrium reaction m of item j has an extent (and a row).
  bool extent(Int j, Int t) const;
  // Whether pumparound record p's drawn phase is present on its item (records of kind 1).
  bool pa_drawn(Int p) const;
  bool pa_rows(Int p) const { return any_phase(sh_.nsd + p) && (code(ls_.pakind, p) != 1 || pa_drawn(p)); }
  bool energy_row(Int j) const;
  Int hykind(Int s) const;
  // Stage s's hydraulic block: the column of its k-th general unknown (1..17: the vapour to it,
  // its liquid, its drop) and of a kind unknown (item DRY, HEAD, PANEL with pass p and result q,
  // HLD, FLD, DIAM); 0 where the block has none.
  Int hy_col(Int s, int k) const;
  Int hy_kind_col(Int s, Int item, Int p = 0, Int q = 0) const;
  // The column of parameter m of stage s's section (0: none), and how many its rows read.
  Int hy_param_col(Int s, Int m) const;
  Int hy_params(Int s) const;
  // The first vapour inflow of stage s from the stage below (0: none).
  Int hy_inflow(Int s) const;
  // Whether the vapour rising onto stage s has component flows of its own (feeds' vapour or
  // other links join it), and the column of its flow of component k (0: none).
  bool hy_own(Int s) const { return hykind(s) >= 2 && code0(ls_.hyvflag, s) > 0; }
  Int hy_vtoc_col(Int s, Int k) const;
  // The column before open feed f's flash group (the stream unknowns' form decides its place).
  Int flash_first(Int f) const;
  // The stage whose pressure item j takes when the pressures follow a profile (0: none).
  Int pressure_stage(Int j) const;
  bool ds_unknown(Int k) const;
  // Whether set r's rate-controlled reactions take their rates from a routine of the user's.
  bool user_set(Int r) const;
  // The hold-up (or residence-time) unknowns the item's rate-controlled reactions read, vapour and
  // liquid: their columns, 0 for none (stream-variable mode only).
  void holdup_cols(Int j, Int& hv, Int& hl) const;
  Int nvary_rows(Int k, Int* stage = nullptr) const;
  Int drawn_first_free(Int j) const;   // both liquids' first draws free (the pair rows)

  // Column arithmetic over the fixed positions.
  Int a1(Int j) const { return pos_.start[j] - 1; }
  Int a2(Int j) const { return a1(j) + (L1(j) ? sh_.nb1 : 0); }
  Int aV(Int j) const { return a2(j) + (L2(j) ? sh_.nb2 : 0); }
  Int aS(Int j) const { return aV(j) + (V(j) ? sh_.nbv : 0); }
  Int aR(Int j) const { return aS(j) + (S(j) ? sh_.nsolid : 0); }
  Int R(Int j) const { return (j == 1 && sh_.variable(7)) ? 1 : 0; }
  bool TV(Int j) const { return sh_.tv && j <= sh_.nstg; }
  Int ntail(Int j) const { return code0(ls_.nef1, j) + code0(ls_.nef2, j) + code0(ls_.nff, j); }
  Int TEMP(Int j) const;
  Int TEMPV(Int j) const { return TEMP(j) + 1; }
  Int PRESc(Int j) const { return TEMP(j) + 1 + (TV(j) ? 1 : 0); }
  Int D1(Int j) const { return TEMP(j) + 1 + (TV(j) ? 1 : 0) + (sh_.pv[5] ? 1 : 0); }
  Int D2(Int j) const { return D1(j) + (L1(j) ? nd1(j) : 0); }
  Int DV(Int j) const { return D2(j) + (L2(j) ? nd2(j) : 0); }
  Int ffac_col(Int f) const;
  Int holder(Int f) const { return ls_.dest1(f) != 0 ? ls_.dest1(f) : ls_.dest2(f); }
  Int rank1(Int k) const, rank2(Int k) const, rankv(Int k) const;

 private:
  static bool bit(const IVec& v, Int j) { return j >= 1 && j <= v.size() && (v(j) & 1) != 0; }
  static Int code0(const IVec& v, Int j) { return (j >= 1 && j <= v.size()) ? v(j) : 0; }
  static Int count(const IVec& p, Int j) { return (j >= 1 && j + 1 <= p.size()) ? p(j + 1) - p(j) : 0; }
  void fix_positions();
  Int place_rvf(bool placed);
  void stream_vars(Sink& out) const;
  void item_vars(Sink& out, Int j) const;
  void column_vars(Sink& out) const;
  void hydraulic_vars(Sink& out) const;
  void item_rows(Sink& out, Int j) const;
  void spec_rows(Sink& out) const;
  void stream_rows(Sink& out) const;
  const Shape& sh_;
  const Lists& ls_;
  Positions pos_;
};

// The counts of one walk (the dimensions; NNZ from the very entries the pattern writes).
struct Counts {
  Int nvar = 0, neqn = 0, nnz = 0;
  std::string unbuilt;                 // the first row kind whose entries are not built yet
};
Counts count(const Layout& lay);

}  // namespace kdx::rd3
