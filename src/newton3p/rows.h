// Residual rows of the three-phase Newton system and their Jacobian entries, evaluated on the
// walk of the layout: one more action on the walk, so that rows and entries come in the order of
// the dimensions and the pattern.
//
// Built so far: the component material balances, with varied feeds' flow factors and the
// generation of equilibrium and salt extents, power-law rates and conversion reactions
// (rxrows.cpp), and the balances of the solids the salts form; the chemical-equilibrium and salt
// rows; the total-flow balances; the draw specifications in the mole basis and the outlet
// split fractions (fixed fractions, closing sums, equal splits into a pumparound); equilibrium,
// energy and condenser rows; the column, decanter and pumparound specification rows
// (specrows.cpp). Every other row is reported as not built. Each row's gradient is formed analytically over the unknowns (with
// the derivative of the flow transform) and written entry by entry in the pattern's order; a
// derivative on a column the pattern does not announce is a fault the evaluation reports.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/newton2p/hydrows.h"
#include "src/newton3p/kvalues.h"
#include "src/newton3p/layout.h"
#include "src/newton3p/newton3p.h"
#include "src/newton3p/values.h"

namespace kdx::rd3 {

// The column of each unknown by its key (kind, item, a, b), laid out once from the layout's walk of
// the unknowns: the keys of one kind and item are a run of a table indexed by the two, and a run
// that holds one a after the other with b 0 (a component's flows, the most asked for) gives its
// column by position, any other by a search of its few keys.
class ColumnIndex {
 public:
  struct Key {
    int kind = 0;
    Int j = 0, a = 0, b = 0, col = 0;
  };
  // The keys with their columns; where a key comes twice its last column stands.
  void build(std::vector<Key> keys);
  Int find(int kind, Int j, Int a, Int b) const;  // 0 for a key not laid out

 private:
  struct Run {
    Int begin = 0, size = 0;
    bool dense = false;
  };
  std::vector<int> kind_row_;  // per kind: its row of runs_, -1 none
  Int j0_ = 0, nj_ = 0;
  std::vector<Run> runs_;  // [row * nj_ + (j - j0_)]
  std::vector<Key> keys_;  // sorted by kind, item, a, b
};

// One row's derivatives by column, over a table of every column laid out once: a derivative is
// added, read and cleared at its column's place, the columns the row touched listed for the
// clearing, the scaling and the check against the pattern.
class RowGradient {
 public:
  Real& operator[](Int c) {
    if (size_t(c) >= v_.size()) grow(c);
    if (!on_[size_t(c)]) on_[size_t(c)] = 1, touched_.push_back(c);
    return v_[size_t(c)];
  }
  Real at(Int c) const { return c >= 0 && size_t(c) < v_.size() ? v_[size_t(c)] : 0.0; }
  const std::vector<Int>& touched() const { return touched_; }
  void clear() {
    for (Int c : touched_) v_[size_t(c)] = 0.0, on_[size_t(c)] = 0;
    touched_.clear();
  }
  void divide(Real by) {
    for (Int c : touched_) v_[size_t(c)] /= by;
  }
  void multiply(Real by) {
    for (Int c : touched_) v_[size_t(c)] *= by;
  }
  // The derivatives by column in column order.
  std::map<Int, Real> sorted() const {
    std::map<Int, Real> m;
    for (Int c : touched_) m.emplace(c, v_[size_t(c)]);
    return m;
  }
  void reserve(Int columns) {
    if (columns >= 0 && size_t(columns) >= v_.size()) grow(columns);
  }
  void swap(RowGradient& o) { v_.swap(o.v_), on_.swap(o.on_), touched_.swap(o.touched_); }

 private:
  void grow(Int c) { v_.resize(size_t(c) + 1, 0.0), on_.resize(size_t(c) + 1, 0); }
  std::vector<Real> v_;
  std::vector<char> on_;
  std::vector<Int> touched_;
};

class Rows : public Sink {
 public:
  // The state must be the one unpacking left for x.
  Rows(const Layout& lay, const State& st, const Settings& se, RVec x, bool jacobian);
  void eqn(const Item& it) override;
  bool wants_entries() const override { return jac_; }
  void entry(Int col) override;
  // Closes the last row (after the walk).
  void end();

  std::vector<Real> f;            // residuals, row by row
  std::vector<Real> values;       // Jacobian values in the pattern's order
  std::vector<Item> rows;
  std::string unbuilt;            // the first row kind not built
  std::string stray;              // a derivative on a column the pattern does not announce
  std::string failed;             // a property evaluation that failed
  Int fault_item = 0;             // the item of the first fluid phase the property system refused
  colstate::PropertyFault fault;  // and the failing call (its status 0 when none was)

  // The molar enthalpies of every item's phases at the state, into the item arrays the results
  // read (items carrying solids keep theirs).
  void store_enthalpies(RVec h1, RVec h2, RVec hv);
  // What the column makes of column specification r (1..8) in the basis, as the rows measure it:
  // the distillate, bottoms, reflux, boilup or ratio the column has at the state.
  Real column_quantity(int r, Int basis);

 private:
  Int col(K k, Int j, Int a = 0, Int b = 0) const;
  bool balance_holds(Int i, Int c) const;
  Real flow(K k, Int j, Int i) const;
  void dflow(K k, Int j, Int i, Real w);
  void add(Int c, Real w) { if (c > 0) grad_[c] += w; }
  Real& sf(int ph, Int g) const;
  void finish_row();
  bool announced(Int c, Int row) const;  // column c is in the pattern of row `row` so far
  void component_balance(Int j, Int i);
  void solid_balance(Int j, Int i);
  Real solids_in(Int j, Int s, Real w);
  Real streams_in(Int j, Int i, Real w);
  Real stage_feed(Int j, Int i) const;
  void total_balance(Int j, int ph);
  bool draw_spec(Int j, int ph, Int code, Real& r);
  void product(const Item& it);
  void sump_link(Int j);
  void sump_balance(int row);
  void mark(const char* what) { if (unbuilt.empty()) unbuilt = what; }
  // The property pass of one item: its K-values with their derivatives, and the option sets
  // handed to the K-value routine.
  struct ItemProps {
    explicit ItemProps(Int n) : arrays(n) {}
    KvlArrays arrays;
    std::vector<Int> kop = std::vector<Int>(12, 0);
    Int status = 0;
  };
  const ItemProps* props(Int j, bool at_tv = false);
  // The enthalpies of one item's phases (component enthalpies and slopes with the Jacobian).
  struct ItemHeat {
    explicit ItemHeat(Int n)
        : hl1n(size_t(n)), hl2n(size_t(n)), hvn(size_t(n)), cpwork(size_t(n) + 2), ss(1, 0.0) {}
    std::vector<Real> hl1n, hl2n, hvn, cpwork, ss;
    std::vector<Real> hs, dhs;  // per solid sub-component: its molar enthalpy pure, and T slope
    std::vector<Int> kop = std::vector<Int>(12, 0);
    Real hl1 = 0, hl2 = 0, hv = 0, sl1 = 0, sl2 = 0, sv = 0;
    Real dt[4] = {}, dp[4] = {};  // per phase 1, 2, 3
  };
  const ItemHeat* heat(Int j);
  void option_sets(Int j, std::vector<Int>& kop) const;
  void dheat(const ItemHeat& h, int ph, Int s, Real w);
  bool solid_heat(Int j, ItemHeat& h);
  Real solids_heat(const ItemHeat& h, Int s, Real w);
  void energy(Int j);
  void condenser();
  Real total(int ph, Int j) const;
  void dfrac(int ph, Int j, Int i, Real w);
  Real efficiency(bool one, Int j, Int i, bool murphree = false) const;
  void deff(bool one, Int j, Int i, Real w, bool murphree = false);
  // The vapour entering item j from its vapour feeds and its sources: its flow, and the mole
  // fraction of component i in it (with the Jacobian, w times that fraction's gradient added).
  Real feed_vapour(Int j, Int f) const;
  Real entering_flow(Int j) const;
  Real entering_fraction(Int j, Int i, Real vin, Real w);
  void vapour_liquid(Int j, Int i, int ph);
  void liquid_liquid(Int j, Int i);
  bool scaled(int ph, Int j);
  bool vapour_calls_for(int ph, Int j);
  void scale_row(K comp, Int j, Int i);
  void vapour_temperature(Int j);
  // Specification rows (specrows.cpp).
  Real factor(Int basis, Int i);
  Real amount(int ph, Int j, Int basis, Real w);
  Real fraction(int ph, Int j, Int e) const;
  Real liquid_out(Int j, Int basis, Int e, bool two, Real w);
  Real top_vapour(Int basis, Real w);
  Real boilup(Int basis, Real w);
  Real feed_flow(Int basis, Real w);
  struct Reflux {
    Real ratio_part = 0.0;        // what the ratio multiplies: the distillate drawn with the reflux
    Real reflux = 0.0;
  };
  Reflux reflux_parts(Int basis, Real rho, Real w);
  void column_spec(Int r, Int i);
  void top_temperature();
  void decanter_temperature(const Item& it);
  void pumparound_spec(const Item& it);
  // Reaction terms of the component balances and the chemical-equilibrium rows (rxrows.cpp).
  struct ItemGen {
    std::vector<Real> g;                      // generation per component: extents, rates
    std::vector<std::map<Int, Real>> dg;      // its gradient per component
  };
  const ItemGen* generation(Int j);
  void extents(Int j, ItemGen& out);
  void conversions(Int j, ItemGen& out);
  void power_law(Int j, ItemGen& out);
  bool user_kinetics(Int set) const;
  void user_rates(Int j, Int set, ItemGen& out);
  Real ln_conc(int ph, Int j, Int i, int basis, Real w, bool& built);
  Real ln_mass_or_molal(int ph, Int j, Int i, int form, Real w, bool& built);
  Real ln_per_volume(int ph, Int j, Int i, bool mass, Real w, bool& built);
  Real ln_fugacity(int ph, Int j, Int i, bool ref, Real w, bool& built);
  Real holdup(int group, Int j);
  void chem_constants();
  // RD3EQR: one row of an item's equilibrium group, its chemical-equilibrium rows (the reactions'
  // extents) then its salt rows.
  void RD3EQR(const Item& it);
  void chemical_equilibrium(const Item& it);
  void salt_equilibrium(const Item& it);
  void mass_action(int ph, Int j, Int m, int kind, Int form, Real lnk, Real dlnk, bool salt);
  // The gradient f adds, apart from the row's own (which f leaves as it was).
  template <class F>
  std::map<Int, Real> captured(F f) {
    RowGradient keep = spare();
    keep.swap(grad_);
    f();
    keep.swap(grad_);
    std::map<Int, Real> got = keep.sorted();
    keep.clear();
    spares_.push_back(std::move(keep));
    return got;
  }
  // A cleared gradient table for a capture, reused from the ones before.
  RowGradient spare() {
    if (spares_.empty()) return RowGradient{};
    RowGradient g = std::move(spares_.back());
    spares_.pop_back();
    return g;
  }
  std::vector<RowGradient> spares_;
  // Design-specification and vary split rows (dsrows.cpp).
  Int ds(const IVec& t, Int k, Int c) const;
  Int ds_basis(Int k) const;
  Int ds_item(Int ref, Int pc) const;
  std::vector<char> ds_select(Int n, const std::function<Int(Int)>& comp) const;
  Real ds_term(Int q, int ph, Int kind, Int to, Int basis, const std::vector<char>& sel, Real w);
  Real ds_solids(Int q, Int pc, Int basis, Real w);
  Real ds_feed(Int f, Int basis, const std::vector<char>& sel, Real w);
  Real ds_phases(Int ref, Int pc, Int q, Int kind, Int basis, const std::vector<char>& sel, Real w);
  void design_spec(Int k);
  // Property specifications (propspec rows in dsrows.cpp): an item's state as the values read it
  // (T, P, the first draw fractions of liquid 1, liquid 2 and vapour, then the component flows of
  // liquid 1, liquid 2 and vapour), and value b of specification k at item j from that state.
  std::vector<Real> prop_state(Int j) const;
  Real prop_value(Int k, int b, Int j, const std::vector<Real>& u, bool& found);
  void property_spec(Int k);
  void vary_split(const Item& it);
  // The block's own streams (streamrows.cpp): the feeds' terms in the items' balances, the outlet
  // rows.
  void feed_gradient(Int j, Int i);
  void part_gradient(Int f, bool a, bool b, Int i);
  Real vapour_part(Int f, Int i, Real w);
  // w times the gradient of feed f's flow of component i (its total flow times its fraction) over
  // the feed's own unknowns in the stream-variable form: its component flows, or its flow and
  // fractions; nothing in the other form.
  void dfeed_flow(Int f, Int i, Real w);
  // The feed split's derivatives of every feed's parts, formed on first need: d(part's flow of k)
  // / d(feed's flow of m) at (k - 1) + NCTOT (m - 1) + NCTOT^2 (f - 1), d/d(molar enthalpy) and
  // d/d(the feed's pressure) at (k - 1) + NCTOT (f - 1); the parts' enthalpy flows along the feed's
  // flow of m at (f - 1) + NF (m - 1), along its enthalpy and pressure at f - 1.
  struct FeedSplit {
    Int nct = 0, nf = 0;
    std::vector<Real> lcdf, lcdh, lcdp, vcdf, vcdh, vcdp, lqdf, lqdh, lqdp, vqdf, vqdh, vqdp;
  };
  const FeedSplit* feed_split();
  Int feed_pressure_col(Int f) const;
  void split_feed_gradient(Int f, bool a, bool b, Int i);
  // w times the gradient of (vapour part's flow of i) - yin (vapour part's flow) of feed f over
  // the feed's unknowns in the stream-variable form: what a Murphree stage's entering composition
  // yin takes from the feed's vapour, per unit of entering vapour.
  void dfeed_vapour(Int f, Int i, Real w, Real yin);
  std::unique_ptr<FeedSplit> split_;
  // Open feeds (flashrows.cpp): the flash group's columns, the feed's unknowns and flow, the flash
  // at the group's state (once an evaluation), its rows and its parts' terms in the item balances.
  struct OpenFlash {
    std::vector<Real> x, y, phil, phiv, dpldn, dpldt, dpldp, dpvdn, dpvdt, dpvdp, dhldn, dhvdn, work;
    Real phiw = 0, hl = 0, hv = 0, hw = 0, dpwdt = 0, dpwdp = 0, dhldt = 0, dhldp = 0, dhvdt = 0, dhvdp = 0;
    Real dhwdt = 0, dhwdp = 0;
    Real v = 0, w = 0, l = 0, vflag = 0, wflag = 0;
  };
  Int flash_col(Int f, Int k) const;
  bool water_only(Int f) const;
  Int flash_width(Int f) const;
  Int flash_frac(Int f, Int i, bool vapour) const;
  Int flash_slot(Int f, Int q) const;
  // The unknown in column c (0: no column, 0).
  Real value(Int c) const { return c > 0 ? x_(c - sh_.offs_var) : 0.0; }
  Int feed_first(Int f) const;
  void dfeed_flow(Int f, Real w);
  Real feed_z(Int f, Int i, Real w);
  const OpenFlash* open_flash(Int f);
  void flash_row(const Item& it);
  void open_water_row(Int fd, const OpenFlash& o, Int cwf, Int ct, Int cp, Real& r);
  void open_lumped_liquid_row(Int fd, const OpenFlash& o, Real& r);
  void open_feed_gradient(Int f, bool a, bool b, Int i);
  std::map<Int, std::unique_ptr<OpenFlash>> flash_;
  // A varied feed's flow factor: its unknown's column (0 when the feed has none), and its terms in
  // item j's balance of component i (i = 0: the energy balance).
  Int feed_factor_col(Int f) const;
  void feed_factor_gradient(Int j, Int i, Real w = 1.0);
  // RD3HYD: one of the rows that end the system in the stream-variable form, in their order: the
  // outlet streams, heat outlets, total flows, pressures, total condenser duty, feed pressure
  // drops, open feeds' flashes and the rated stages' hydraulics.
  void RD3HYD(const Item& it);
  void outlet_row(const Item& it);
  struct OutletSolids {
    bool taken = false;         // the outlet takes some of the item's solids
    Real sigma = 0.0;           // the share of each solid it takes
    Int share = 0;              // the draw unknown sigma follows (0: none)
    Real total = 0.0;           // the item's solids flow
  };
  OutletSolids outlet_solids(Int s, Int kind, const Real phi[3], const Int rank[3]) const;
  // An outlet's item, kind, the share it takes of each phase (rank: the draw unknown where the
  // share is one), its solids and its unknowns' columns, for its rows.
  struct OutletTake {
    Int o = 0, s = 0, kind = 0;
    bool in = false, take[3] = {false, false, false};
    Real phi[3] = {0, 0, 0};
    Int rank[3] = {0, 0, 0};
    OutletSolids sol;
    Int u = 0, cF = 0, cH = 0, cP = 0;
    Real F = 0.0, fl = 0.0;
    bool any() const { return take[0] || take[1] || take[2]; }
  };
  OutletTake outlet_take(Int o, Int s, Int kind) const;
  bool outlet_has(int ph, Int k) const;
  Real outlet_total(const OutletTake& t, int ph) const;
  void outlet_scaled(Real r, Real by);
  void outlet_solid_row(const OutletTake& t, Int b);
  void outlet_component_row(const OutletTake& t, Int b);
  void outlet_flow_row(const OutletTake& t);
  void outlet_enthalpy_row(const OutletTake& t);
  void outlet_pressure_row(const OutletTake& t);
  void outlet_temperature_row(const OutletTake& t);
  void outlet_volume_row(const OutletTake& t);
  // The duty an item gives off as heat streams, the stages' total flows against their unknowns,
  // the pressure specifications and drops, the total condenser duty, the feeds' pressure drops.
  void heat_outlet(Int k);
  void flow_sum(Int s, bool liquid);
  void pressure_row(const Item& it);
  void condenser_duty();
  void feed_drop(Int fd);
  // w times the derivative of item j's pressure along the pressure unknowns it follows: its own,
  // or the top pressure and drops of the profile (w: the derivative by the pressure times the
  // pressure scale).
  void dpressure(Int j, Real w);
  Int pressure_follows(Int j) const;
  // The molar and component volumes of one item's phases, with their slopes in the Jacobian.
  struct ItemVol {
    explicit ItemVol(Int n) : vn{std::vector<Real>(size_t(n)), std::vector<Real>(size_t(n)), std::vector<Real>(size_t(n))},
                              cpwork(size_t(n * (n + 2) + 2)) {}
    std::vector<Real> vn[3], cpwork;
    Real v[3] = {}, dt[3] = {}, dp[3] = {}, amount[3] = {};
    bool have[3] = {};  // liquid 1, liquid 2, vapour evaluated
  };
  const ItemVol* volumes(Int j);
  std::map<Int, std::unique_ptr<ItemVol>> vol_;
  // The hydraulic rows of the rated stages (hydrows.cpp): the stage's quantity k (its unknown
  // times the unknown's scale), its liquids' and rising vapour's properties (p[1] with the
  // vapour's), the sections' results at the unknowns.
  struct HydProps {
    hyd::StageProps p[3];
    bool have[3] = {};
    Real load[3] = {};
    Real f = 0.0, vt = 0.0;     // the share of the stage below's vapour that rises here; its total
    bool own = false;           // the vapour's component flows are unknowns of its own (vt their sum)
  };
  Real hy_quantity(Int s, int k) const;
  Real hy_flow(Int s, Int k) const;
  void dtotal(int ph, Int j, Real w);
  const HydProps* hyd_props(Int s);
  bool hyd_sections();
  void hydraulic_row(const Item& it);
  void vapour_row(Int s, int q);
  void own_vapour_row(Int s, int q);
  void vapour_component_row(Int s, Int k);
  void liquid_row(Int s, int q);
  void result_row(const Item& it);
  std::map<Int, std::unique_ptr<HydProps>> hydp_;
  std::vector<Real> sec_, secd_;
  int sec_state_ = 0;                           // 1 the section results are in hand, -1 they failed

  const Layout& lay_;
  const Shape& sh_;
  const Lists& ls_;
  const State& st_;
  const Settings& se_;
  RVec x_;
  bool jac_;
  ColumnIndex cols_;
  std::vector<K> kinds_;  // the kind of each unknown, by its place among the unknowns
  RowGradient grad_;
  std::vector<Int> seen_row_;  // per column: the last row (1-based) whose pattern announced it, -1 none
  std::map<Int, std::unique_ptr<ItemProps>> props_;
  std::map<Int, std::unique_ptr<ItemHeat>> heat_;
  std::map<Int, std::unique_ptr<ItemGen>> gen_;
  std::vector<Real> lnk_, dlnk_;                // ln K per equilibrium instance and its T slope
  std::vector<Int> inst0_;                      // per item: its first instance - 1
  bool open_ = false;
};

// The return temperature of every pumparound that its duty, not a specification, decides, set
// so that the pumparound's own energy balance holds with the rest of the column held: the
// cooler or heater may move it far from its draw stage's temperature, further than a few Newton
// steps under their temperature step can go. Only returns in one phase. Status: 0, or 1 when a
// return's balance could not be solved (its temperature is then left for the solve to find).
Int settle_returns(const Layout& lay, State& st, const Settings& se);

// Each solid's molar enthalpy pure at item j's temperature, h, and its slope dh (NSOLID each): 0,
// -1 without the solids in the component list, or the property monitor's status.
Int solid_enthalpies(const State& st, Int nc, Int nsolid, Int j, std::vector<Real>& h, std::vector<Real>& dh);

// Residuals and Jacobian of the column state the records locate (the dispatcher's requests 5
// and 6 when no other equations are installed): 0, or the not-built status naming the first row
// kind that is not built yet.
class ColumnEquations : public Equations {
 public:
  ColumnEquations(const State& st, const Settings& se) : st_(st), se_(se) {}
  Int residuals(const Layout& lay, RVec x, RVec f) override;
  Int jacobian(const Layout& lay, RVec x, RVec values) override;

 private:
  State st_;
  Settings se_;
};

}  // namespace kdx::rd3
