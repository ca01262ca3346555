// The column state behind the unknowns of the three-phase Newton system: the stage items'
// component flows, phase totals, solids, reaction extents, temperatures, pressures, draw
// fractions, efficiencies and feed-flow factors, packed with their bounds and step scales and
// unpacked with everything that follows from them (totals, fractions, shares, floors, vanished
// flags, utility duties, stage feed vectors).
//
// Flow transforms (KDXR_RDR3X2 words 1 to 3 for liquid 1, liquid 2, vapour): code 0 the flow,
// 1 its square root, any other its natural logarithm; value, bounds and step scale alike.
#pragma once
#include <vector>

#include "core/types.h"
#include "core/views.h"
#include "src/newton2p/feedsplit.h"
#include "src/newton2p/hydpack.h"
#include "src/newton3p/layout.h"
#include "src/newton3p/newton3p.h"
#include "src/shared/column_state.h"
#include "src/shared/property_scales.h"

namespace kdx::rd3 {

// The items' property models and data, as the property pass hands them to the K-value and
// enthalpy routines (the simple models the outer loop fits; the option sets and component list of
// the rigorous path).
struct Thermo {
  bool rig = false;                     // KDXR_RDREA8 word 2: rigorous properties
  IVec idx;                             // INTV at KDXR_RDINDX word 7: component ids (NC, then solids)
  IVec kops;                            // INTV at KDXR_RDINDX word 20: option sets, six words each
  Int kop2 = 0;                         // LLEX_RDNBOP word 1: item j's second set is set j + kop2
  RVec tref;                            // rdwork::TREF: reference temperatures of the simple models
  RMat alfa1, alfa2, alfa3;             // KDXR_WUDL03 54, 55, rdwork::ALPHAL: component K factors
  RMat gle1, glc1, gld1, gle2, glc2, gld2;  // rdwork::CGAM1 to EGAM2: local activity models
  RVec akb1, bkb1, skb1;                // KDXR_WUDL03 6, 7, 8: base K, vapour / liquid 1
  RVec akb2, bkb2, skb2;                // KDXR_RDWRK2 21, 22, 20: vapour / liquid 2
  RVec akb3, bkb3, skb3;                // KDXR_RDWRK2 24, 25, 23: liquid 2 / liquid 1
  RMat alfav;                           // KDXR_WUDL03 90: component K factors at the vapour temperature
  RVec akbv, bkbv, skbv;                // KDXR_WUDL03 91, 92, 93: their base K
  IVec kllopt, kllbasis;                // KDXR_RDWRK2 5, 6: liquid-liquid K expression per item; their bases
  RVec kllcof;                          // KDXR_RDWRK2 7: 4 NC coefficients per expression
  IVec kind;                            // KDXR_RDREAC 3
  RVec al1, bl1, al2, bl2, av, bv;      // KDXR_WUDL03 46, 48, 47, 49, 4, 5: enthalpy departures
  RVec wdep;                            // rdwork::WDEP: per-component weight of the departure
  RMat kvl1, kvl2, kll;                 // rdwork::K1, K2, KLL: the local models' K-values
  RVec vl1, vl2;                        // rdwork::VL1, VL2: the liquids' molar volumes at the last fit
  RVec avv, bvv;                        // KDXR_RDREAC 5, 6: the vapour-volume model's constant and slope
  RMat phv;                             // KDXR_RDREAC 4: the vapour's fugacity coefficients of the last fit
};

// The block's streams and the column's pressure quantities, which the stream-variable form carries
// as unknowns. Products and feeds are numbered as the block lists them.
struct Streams {
  RVec fh, fp, ft, fv;                  // feeds: molar enthalpy, pressure (rdwork::FEED_H, FEED_P),
                                        // temperature, molar volume (KDXR_RDWRK2 63, 64)
  RVec qin, qout;                       // inlet and outlet heat-stream duties (rdwork::QIN, QOUT)
  RMat pc;                              // product component flows (rdwork::PROD_COMP): NCTOT x products
  RVec pf, ph, pp, pt, pv;              // product flow, molar enthalpy, pressure (78, 81, 82),
                                        // temperature, molar volume (KDXR_RDWRK2 65, 66)
  RVec phi1, phi2, phiv, phis;          // the products' shares of their stage's phases (KDXR_RDSOLV 100-103)
  RVec pspec, pdrop, fdrop;             // specified pressures, pressure drops (KDXR_RDWRK2 57, 54), the
                                        // feeds' pressure drops (56)
  IVec itemcode;                        // KDXR_WUDL03 63 over every item: a decanter's stage (negative)
  RVec papres;                          // REALV word 68: pumparound return pressures
  IVec pastage;                         // INTV word 35: the stage of each item past the decanters
  IVec fflash;                          // rdwork::LFDSPL: feeds flashed by the system
  IVec s44, s45, sid;                   // INTV words 44, 45; rdwork::INLET_IDS: solid data, stream ids
  RVec work105, fvf;                    // KDXR_RDSOLV 105 (two rows), KDXR_RDWRK2 60: feed-split work
  RVec fwf;                             // KDXR_RDWRK2 62: the open feeds' free-water shares
};

// Views over the column state, one entry per item (N = NITEM) unless said.
struct State {
  RVec T, TV, P, L, V, L1, L2, Q, thr;  // REALV words 8, 91, 9, 10, 11, 17, 18, 12, 105
  RMat x1, x2, y, xt;                   // REALV words 14, 15, 16, 13: NC x N
  RMat l1, l2, v, lt;                   // KDXR_WUDL03 words 57, 58, 16, 15: NC x N
  RMat s;                               // KDXR_RDWRK2 word 14: NS x N
  RVec sh1, sh2;                        // KDXR_WUDL03 words 50, 51: liquid-1 share, its complement
  RVec t1, t2, tl, tv;                  // KDXR_RDSOLV words 60, 61, 62, 63: phase totals
  IVec van1, van2, vanv;                // KDXR_RDWRK2 words 67, 68, 69: vanished flags
  Real *sprof = nullptr, *sfrac = nullptr;  // REALV words 42, 43: substream totals, fractions
  const Int* scount = nullptr;          // INTV word 44: components per substream
  RVec ext;                             // KDXR_RDREAC word 29: reaction extents
  // Rate-controlled reactions, per reaction: pre-exponential factor, temperature exponent,
  // activation energy (KDXR_RDREAC 16-18), exponents (19, NC each), reference temperature
  // (KDXR_RDWRK2 53); per item the hold-ups and residence times of the vapour and the liquid
  // (KDXR_RDREAC 21, 22, 24, 25); per set the reaction block's pointer word (KDXR_RDREAC 9).
  RVec rk, rn, re, rexp, trx, hupv, tauv, hupl, taul;
  IVec rxptr;
  // Chemical equilibria: the link table (KDXR_RDREAC 26), the exponents of the exponential form
  // (27: NC per reaction row, then as many again), ln K per instance (28), the form codes
  // (rdwork::RX_STATUS) per instance.
  RVec rxlink, rxexp, rxlnk;
  IVec rxform;
  RMat gen;                             // REALV word 27: generation by reaction, NCTOT x N
  // Conversion reactions: per stage entry the law flag (0 a fixed conversion) and the fixed
  // conversion (KDXR_RDWRK2 17, 18), per reaction row the four temperature coefficients (9).
  IVec cvflag;
  RVec cvfixed, cvcoef;
  RVec f1, f2, fv;                      // rdwork::OUT1_FRAC, OUT2_FRAC, OUTV_FRAC: draw fractions
  RMat e1, e2;                          // rdwork::E1, E2: efficiencies, NC x N
  RVec ffv;                             // KDXR_RDSOLV word 19: feed-flow factors, per feed
  RVec loss;                            // KDXR_RDHTLS word 1: heat loss per stage
  RVec lflow, vflow;                    // KDXR_RDSOLV words 98, 99: stage liquid and vapour flows
  RVec sd1, sd2, sdl, sdv;              // rdwork::SD1_FLOW, SD2_FLOW, KDXR_RDIBAS 7, 8: side-draw flows
  RVec u1, u2, u, w;                    // KDXR_WUDL03 66, 67, KDXR_RDWRK2 37, 38: product draws
  RVec n1, n2, nl, nv;                  // KDXR_WUDL03 64, 65, 61, 62: flows passed on in the column
  IVec carrier;                         // KDXR_WUDL03 63: the item that carries a stage's liquid draws
  IVec b1, b2, bp, bv;                  // rdwork::SD1_BASIS, SD2_BASIS, KDXR_RDIBAS 5, 6: their basis codes
  colstate::FeedArrays feeds;           // the stage feed vectors a factor moves
  RVec fdtot;                           // rdwork::FEEDF: feed total flows, per feed
  RMat fdz;                             // rdwork::ZFEED: feed mole fractions, NCTOT x feeds
  RVec decval;                          // KDXR_WUDL03 75: decanter temperature or difference, per decanter
  RVec pareal;                          // rdwork::PA_VALUES: pumparound values, TPSR_RDR3X1 word 3 per record
  RVec rw1, rw2;                        // rdwork::W1, W2: weights of the returned parts (liquid 1, 2),
                                        // numbered from the first decanter's first entry
  RVec g1, g2;                          // rdwork::OUT1_GIVEN, OUT2_GIVEN: given draw fractions (liquid 1, 2)
  RVec dstarget, dsscale;               // REALV words 2, 85: design-specification targets, property scales
  IVec dsbasis;                         // INTV word 6: their bases (1 mass, 2 mole, 3 standard volume)
  Thermo th;                            // property models and data of the items
  Streams str;                          // the stream-variable form's streams and pressures
  RVec hm1, hm2, hmv;                   // rdwork::HL1, HL2, HV: the phases' molar enthalpies, per item
  IVec intv;
  RVec realv;
  Int* iwork = nullptr;
  Real* rwork = nullptr;
};

// Scales, limits and switches, read at each request.
struct Settings {
  Real f0 = 1.0, h0 = 1.0, t0 = 1.0, p0 = 1.0, tstep = 1.0, v1floor = 0.0, tmax = 1.0e4, tmin = 1.0, rmiss = 1.0e35;
  Real extscale = 1.0, share = 0.0, vfloor = 0.0, bottom = 0.0, thrfac = 0.0;
  Int tr[4] = {};
  bool eo = false, tiny = false;
  static Settings read(const Shape& sh, RVec realv);
};

// The column specifications of the rows and the unknowns, groups 1..8: distillate, bottoms, reflux
// ratio, reflux rate, boilup ratio, boilup rate, distillate-to-feed and bottoms-to-feed ratios.
struct ColumnSpec {
  int state;        // KDXR_RDREA9 word: > 0 rows; 2 or -1 the value is an unknown
  int count;        // KDXR_RDR3X6 word: rows of the group (one per basis)
  int basis;        // KDXR_RDIBAS word: the basis of a group of one row
  int mole, mass, volume;  // value words: KDXR_RDRMOL; KDXR_RDRBAS, KDXR_RDRBAS
  const char* key;  // the keyword of the specified value
};
extern const ColumnSpec kColumnSpec[9];
// The basis of row i of group r: its KDXR_RDIBAS word for a group of one row, else KDXR_RDREA9
// word 24 + i. Codes 1 mass, 2 standard liquid volume; every other code is the mole basis, both for
// the row and for the word the value is kept in, so that an unknown and its row always meet.
Int spec_basis(const Shape& sh, int r, Int i);
Real& spec_value(int r, Int basis);

// The reference reflux (r = 3) or boilup (r = 5) ratio of DU_RDREA4 words 16 and 17, set from the
// column while missing; a ratio the column does not have yet (0) sets it to 1 rather than to a
// scale that would divide by nothing and unpack every ratio as 0.
Real reference_ratio(const Layout& lay, const State& st, const Settings& se, int r);

// The feeds the column flashes in the stream-variable form are split each at its own pressure,
// as the set-up splits them: round r of the split puts each of its feeds' pressures in place of
// its flash stage's (p) and flashes those feeds (flags); feeds flashed on one stage at different
// pressures take later rounds. Feeds the column does not flash keep their flags in the first
// round. Always at least one round.
struct SplitRound {
  std::vector<Real> p;
  std::vector<Int> flags;
  std::vector<char> own;  // the round's own feeds (whose results it keeps)
};
std::vector<SplitRound> split_rounds(const Shape& sh, const State& st, bool open);

// The state of the column as the work records and input vectors locate it.
State locate(const Shape& sh, const Lists& ls, Int* intv, Real* realv);

// The property specifications' rows and target unknowns are measured in the working scales
// (src/shared/property_scales.h), never in the input's REALV word 85.
using kdx::property_scale;
using kdx::property_scales;
using kdx::start_property_scales;

// Before a solve: every item's floors, unit sums, liquid shares and component flows agree with
// its phases (feedtot: the items' net feeds, for the flow scale in DU_RDREA4 word 3). After it:
// the floors taken back and the flows made to agree with the solved totals.
void condition(State& st, const Lists& ls, Int nitem, Int nstg, RVec feedtot);
void post_solve(State& st, const Lists& ls, Int nitem, Int nstg);
// After the conditioning: the flow transform of liquid 1, liquid 2 and the vapour (KDXR_RDR3X2
// words 1 to 3), a changed code clearing KDXR_RDREA3 word 2; KDXR_RDREA6 word 8 set for a fraction
// below 1e-28 or taken from INTV word 933.
void choose_transforms(const State& st, const Lists& ls, Int nitem);

class ColumnValues : public Values {
 public:
  ColumnValues(const Layout& lay, const State& st, const Settings& se);
  void get(const Item& it, Real& x, Real& upper, Real& lower, Real& step) const override;
  void set(const Item& it, Real x) override;
  void begin_pack() override;
  bool clip() const override { return !se_.eo; }
  void begin_unpack(RVec x) override;
  void item(Int j) override;
  Int end_unpack() override;
  const char* unbuilt() const override { return unbuilt_; }
  void pack_holdups(Int n, Int& k, RVec x, RVec upper, RVec lower, RVec step) override;
  void unpack_holdups(Int n, Int& k, RVec x) override;

 private:
  // Untransformed value, bounds, step scale.
  struct Box {
    Real v, u, l, s;
  };
  struct Taken {  // what unpacking took for the current item: positions in x (0: not taken)
    std::vector<Int> c1, c2, cv;
    Int t1 = 0, t2 = 0, tv = 0;
    std::vector<Int> d1, d2, dv;
    std::vector<Int> rx;
  };
  Real lo_liquid(Int j, Real share) const, loV(Int j) const;
  Box flow_box(const Item& it) const;
  void put(Int code, const Box& b, Real lflog, Real& x, Real& u, Real& l, Real& s) const;
  Real to_flow(Int code, Real x) const;
  Real back(Int code, Real f, Real old) const;
  Int eff_component(const IVec& code, const IVec& own, const IVec& comp, Int j, Int k) const;
  Int feed_of(Int j, Int k) const;
  RVec side(K k) const;
  Real& rdv() const;
  Real& draw(Int phase, Int j, Int k) const;
  void finish_item(Int j);
  void finish_liquid(Int j, int phase, Real floor, Real& total);
  void finish_vapour(Int j);
  void finish_draws(Int j, int phase);
  void finish_extents(Int j);
  Int transform_check() const;
  // The column-wide groups: column specifications, top temperature, pumparounds, decanter returns
  // and design specifications.
  bool get_spec(const Item& it, Real& x, Real& u, Real& l, Real& s) const;
  bool set_spec(const Item& it, Real x);
  // The stream-variable form's streams and pressures: the products' states and the outlet heat
  // duties before packing; per unknown; after unpacking the pressure profile and the feeds' split
  // onto the stages.
  void streams_before_pack();
  bool get_stream(const Item& it, Real& x, Real& u, Real& l, Real& s) const;
  bool set_stream(const Item& it, Real x);
  void streams_after_unpack();
  void get_flash(const Item& it, Real& x, Real& u, Real& l, Real& s) const;
  // Where slot b of open feed f's flash group sits in the group of every component (a water-only
  // feed's fractions are water's): 1..NC liquid, NC + 1..2 NC vapour, then the rest in order.
  Int full_flash_slot(Int f, Int b) const;
  void open_feeds_after_unpack();
  void open_feeds_before_pack();
  void open_free_water_onto_stages();
  void product_state(Int p);
  Real phase_enthalpy(int phase, Int s, bool volume) const;
  Int pressure_slot(const Item& it) const;
  Real ratio_scale(int r) const;
  // The hydraulic groups (hydvals.cpp): the arrays from the column state before packing; each
  // section parameter and stage unknown packed and unpacked.
  void hyd_prepare();
  void below_vapour(Int j);
  void own_vapour(Int j);
  bool get_hyd(const Item& it, Real& x, Real& u, Real& l, Real& s) const;
  bool set_hyd(const Item& it, Real x);
  // A value of pumparound item j (its flow, vapour fraction or temperatures) moved by a
  // manipulated variable.
  bool pa_value_moved(Int j) const;
  Real pa_value(Int p, Int w) const;
  void mark(const char* what) const { if (!unbuilt_) unbuilt_ = what; }

  const Layout& lay_;
  const Shape& sh_;
  const Lists& ls_;
  State st_;
  Settings se_;
  std::vector<Int> extfirst_;            // first extent position of each item's reactions
  mutable const char* unbuilt_ = nullptr;
  RVec x_;
  Int k_ = 0, cur_ = 0;
  Taken tk_;
  std::vector<Real> ffold_;
  Real fmax_ = 0.0, pmax_ = 0.0;         // the largest feed and product flows (their bounds)
  Real fflow_ = 0.0;                     // the stream flow taken while its entries come in
  std::vector<Real> open_;               // the open feeds' flash unknowns as unpacking took them
  std::vector<OpenFeedStart> start_;     // the open feeds' flash unknowns as packing gives them
  cmb::HydArrays hyd_;                   // the hydraulic arrays of the column
};

}  // namespace kdx::rd3
