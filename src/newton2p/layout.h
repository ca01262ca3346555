// The one walk over the layout of the two-phase Newton system. Every service that needs the order
// of the unknowns or of the equations (dimensions, nonzero count, names, packing, unpacking, and
// the pattern, residuals and Jacobian) is an action handed to this walk, so that counts, positions
// and names cannot drift apart.
//
// The walk reads the switches of the shared records as they stand on entry and the column lists
// gathered in Lists. A list the caller does not have is left empty; the walk reads a list only
// where the switches say the column has such entries.
#pragma once
#include "core/types.h"
#include "core/views.h"

namespace kdx::cmb {

// What one unknown or one equation row stands for. s is a stage (or the stage the row belongs
// to), a and b the indices the kind needs (component, feed, reaction, slot, ...).
enum class K : int {
  // Stream unknowns (equation-oriented stream mode)
  FEED, HEATIN, PROD, HEATOUT,              // a stream, b slot 1..NSV
  FL_LMFRC, FL_VMFRC, FL_X,                 // a feed, b component or (FL_X) slot 1..6
  // Stage unknowns
  CLIQ, TLIQ, FREEW, CVAP, TVAP, CSLD, REXT, TEMP, TEMPV, PRES, LSDR, VSDR, EFF, FFAC, RDV,
  // Column-level unknowns
  LIQ_FLOW, VAP_FLOW, LIQ_SDFLOW, VAP_SDFLOW, DUTY, SPEC,  // SPEC: a row 1..8 of the table, b entry
  PCOND_TEMP, PRESSURE_1, PDROP_COND, PDROP_SC,  // PDROP_SC: a the switch word (12 or 13)
  PSPEC, PDROP_SEC,                               // PSPEC: a stage; PDROP_SEC: a, b end stages
  SCTEMP, DEGSUB, SCDUTY, TCOND_HDUTY, PRDROP, DSVAR,  // PRDROP: a feed; DSVAR: a specification
  SEC,                                            // a family 1..4, b section, s parameter
  HY,                                             // s stage, a item (see HyItem), b index
  // Stage equations
  CMASSBL, TLIQBAL, TVAPBAL, PHSEQBL, TEMPVEQ, RXNEQ, ENERGBL,
  // Specification equations
  RDVSPEC, LQSDRBL, VPSDRBL, FREEWEQ, SPECEQ, PCOND_TEMPEQ, DSEQ,
  // Stream and column-level equations
  PRODREL,                                        // a product, b slot
  HSTRBAL, TOTLIQF, TOTVAPF, PSPECEQ, PDROP_SECEQ, SCTEMPEQ, SCDUTYEQ, TCONDEQ, PRDROPEQ,
  FL_CMASSBL, FL_PHSEQBL, FL_XEQ,                 // a feed, b component or (FL_XEQ) slot 1..6
  HYEQ,
};

// Items of a stage's hydraulic block, in their order.
enum HyItem : int { HY_VTOC = 1, HY_VTO, HY_L, HY_PRDROP, HY_PDROPBL, HY_DRY, HY_HEAD, HY_PANEL, HY_HLD, HY_FLD, HY_DIAM };

struct Item {
  K kind;
  Int s = 0, a = 0, b = 0;
};

// Receives the walk. group() marks where a column-level group of KDXR_RDEXT2 word w starts;
// stage() where stage j's unknowns start (j = NSTG + 1 after the last stage); holdups() where the
// hold-up unknowns follow (the hold-up routines place and name them); block() comes before the
// rows of an equation block with the number of rows and of structurally nonzero Jacobian entries
// of the whole block; trace() follows a block with its history label (null before a stage).
struct Sink {
  virtual ~Sink() = default;
  virtual void var(const Item&) {}
  virtual void group(int /*word*/) {}
  virtual void stage(Int /*j*/) {}
  virtual void holdups() {}
  virtual void block(Int /*rows*/, Int /*nnz*/) {}
  virtual void eqn(const Item&) {}
  virtual void trace(const char* /*label*/, int /*level*/) {}
  // Whether block() needs its nonzeros (they read lists a naming or packing pass lacks).
  virtual bool nonzeros() const { return false; }
};

// The column lists the layout reads. Per-stage lists have NSTG entries, per-feed lists NFEED,
// per-component lists NC; efficiency tables are component x stage with DMS_NCOMP rows.
struct Lists {
  IVec rxcnt, rxfirst, rxhandle, rxset, rxtype, saltrx, saltcomp, compcode;
  RVec stoich;                       // NC rows
  IVec fs1, fs2;                     // stages receiving the liquid and the vapour part of a feed
  RVec fvf;                          // feed vapour fractions
  IVec fflash, fshort;               // feed-flash flag, short (free-water only) form, bit 0
  IVec excl;                         // stage without feed terms, bit 0
  IVec prodstage, prodtype;
  IVec duty, lsd, vsd;               // stage duty and side-draw codes
  IVec ffcount, ffcode;              // feed-factor unknowns per stage / code per feed
  IVec effcount, effflag, effstage, effcomp, effn;
  IVec dstype, dsph, dsph2, dsvar, dsact;
  IVec dsstage, dsnstr, dstab1, dstab2;
  IVec dsbasis, dscomp;              // design-specification basis code; component table (NDS rows)
  IVec dsprop;                       // property description of each specification (NDS x 15)
  IVec rfeeds, rcomps;               // feeds and components counted by the ratio-to-feed rows
  IVec hqin, hqout, hbal;            // stages of the heat streams, stage heat-balance flag (bit 0)
  IVec complist;                     // simulation component number of each column component
  IVec solids;                       // simulation component number of each solid (empty: not read)
  IVec hycode, hycount, hyflag;
  RVec hyreal;
  IVec pend;                         // last stage of each pressure section
  IVec intv;
  RVec realv;

  // Whether feed f's flash is in the short form (free water alone); a column without the list has
  // none.
  bool short_feed(Int f) const { return fshort.size() >= f && (fshort(f) & 1) != 0; }
  // Views over the reaction lists sized from the stage reaction sets (rxset set first).
  void size_reactions(Int nstg, Int nc, Int* cnt, Int* first, Int* handle, Int* type, Real* st, Int* srx, Int* scomp);
  // Views over the two design-specification stage tables sized from their counts.
  void size_design_tables(Int nd, Int* t1, Int* t2);
  // View over the design specifications' component table (count, then the components).
  void size_component_table(Int nd, Int* t);
};

// A view of n entries, empty when the list is absent.
template <class T>
Vec1<T> view(T* p, Int n) { return (p != nullptr && n > 0) ? Vec1<T>(p, n) : Vec1<T>(); }
// The INTV list whose position is word w of KDXR_RDINDX, n entries (empty when not placed).
IVec in_list(IVec intv, int w, Int n);
// The n entries of the INTV list that starts at position at (empty when not placed).
IVec in_intv(IVec intv, Int at, Int n);
// The integer work-area list whose offset is word w of a work record, n entries.
IVec work_list(Int offset, Int n);

// Counts and switches read from the shared records on entry.
struct Shape {
  Int nc = 0, nstg = 0, nctot = 0, nsolid = 0, ncliq = 0, ncvap = 0, ktop = 0, kform = 0;
  Int nfeed = 0, nprod = 0, nqin = 0, nqout = 0, ndspec = 0, nsec = 0, ncomp = 0;
  bool eo = false, frac = false, flashes = false, dsin = false, ffac = false, fw = false, tv = false;
  bool hyd = false, kliqsq = false;
  Int nsv = 0;                       // unknowns per material stream
  bool pv[8] = {};                   // pressure flags of KDXR_RDPVAR, 1-based
  Int ipk = 0;
  static Shape read();
};

// A switch of KDXR_RDREA9 that makes a quantity an unknown (-1 or 2).
bool variable(Int w);
// Whether the condenser's subcooling duty is an unknown of the system.
bool subcooling_duty_unknown();

// Feeds whose flow is scaled by an unknown factor. The factor belongs to the feed's home stage
// (the stage taking its liquid part, or its vapour part when it has no liquid stage).
Int feed_home(const Lists& ls, Int f);
// The feed whose factor enters recovery specification k on stage j: the first factor-carrying
// feed of the specification's feed list at home on j (0: none; a stage without feed terms has none).
Int recovery_factor_feed(const Shape& sh, const Lists& ls, Int k, Int j);

// Whether the vapour part of feed f loads stage j's internals (the vapour the rating takes onto
// the stage): its vapour goes to j, and it is not a feed put above stage 1 (other than on it),
// whose vapour leaves overhead at once.
bool feed_vapour_loads(const Shape& sh, const Lists& ls, Int f, Int j);

// The walk: the unknowns (stream, stage, column-level, hydraulic, hold-up), then the equations.
class Layout {
 public:
  Layout(const Shape& sh, const Lists& ls) : sh_(sh), ls_(ls) {}
  void variables(Sink& out) const;
  void equations(Sink& out) const;
  // The unknowns of a column's hydraulic block are part of the system with its equations only.
  bool hydraulics() const { return sh_.hyd && sh_.eo; }
  // Section families: count word of KDXR_RDTPSR, flag-list word, section-number word, parameters.
  static int family_params(int f);
  // Whether section i of family f is flagged in INTV, and its section number.
  bool section_flagged(int f, Int i) const;
  Int section_number(int f, Int i) const;
  Int section_count(int f) const;
  // The component indices taking part in a feed's flash (all, or the free-water one alone).
  bool flash_part(Int f, Int i) const;
  // A feed of water alone in a column with free water: its flash is pure water's.
  bool water_only(Int f) const { return ls_.short_feed(f); }
  // Stage j's duty code as the system uses it: -1 or 2 a duty unknown, 1 or more an energy balance.
  Int duty_code(Int j) const;
  // Hydraulic code 2..6 of stage j, or 0 when the stage has no hydraulic block.
  Int hycode(Int j) const;

 private:
  void walk_variables(Sink& out) const;
  void stream_vars(Sink& out) const;
  void stage_vars(Sink& out, Int j) const;
  void column_vars(Sink& out) const;
  void hydraulic_vars(Sink& out) const;
  void hydraulic_items(Sink& out, Int j, bool eqn) const;
  void stage_eqns(Sink& out, Int j) const;
  void spec_eqns(Sink& out) const;
  void stream_eqns(Sink& out) const;
  const Shape& sh_;
  const Lists& ls_;
};

// While one is alive (a Newton solve's loop, whose system keeps its unknowns from one request to
// the next), the unknowns are walked once: later walks of the variables replay that walk's items,
// and the rows look the positions up in the table of the first. The generation tells one hold
// from the next (0: none).
class HeldWalk {
 public:
  HeldWalk();
  ~HeldWalk();
  HeldWalk(const HeldWalk&) = delete;
  HeldWalk& operator=(const HeldWalk&) = delete;
};
Int held_walk();

}  // namespace kdx::cmb
