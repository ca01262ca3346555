// The evaluation of the rate-based rows shared by the residuals (vtrd3res.cpp) and the analytic
// Jacobian (vtrd3jac.cpp): one stage preparation, one walk, two kinds of output per row.
#pragma once
#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/types.h"
#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/uu/words.h"
#include "src/shared/layout_trace.h"
#include "src/ratebased/correlations/vtcorr.h"
#include "src/ratebased/residuals/film.h"
#include "src/ratebased/ratebased.h"
#include "src/ratebased/residuals/kinetics.h"
#include "src/ratebased/structure/gather.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/weights.h"

namespace kdx::vt::rd3res {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

inline bool bit(Int v) { return (v & 1) != 0; }

// What a reacting film's equilibrium rows hand the chemistry besides the reaction data the set-up
// keeps: per-row bases, forms and exponents, and the tables the chemistry constants read.
struct FilmChemistry {
  std::vector<Int> basis, form, count, list, recs, salts;
  std::vector<Real> alpha, beta, words, scratch;
  Int level = 0;
};

// A phase's component list for the property routines: identities and column positions.
struct PhaseList {
  std::vector<Int> id, pos;
  Int n() const { return Int(id.size()); }
};

// Properties of one state, values only.
struct Work {
  std::vector<Real> phi, dphi, gam, dgam, lngam, phiw, wrk, xc, d2, dd2, dif, ddif, difw;
  explicit Work(Int nc) {
    const auto n = size_t(std::max<Int>(nc, 1));
    for (auto* v : {&phi, &gam, &lngam, &phiw, &xc}) v->assign(n, 0.0);
    for (auto* v : {&dphi, &dgam}) v->assign(n * (n + 2), 0.0);
    wrk.assign(4 * n * (n + 2) + 64, 0.0);
    d2.assign(2 * (n + 2), 0.0), dd2.assign(2 * (n + 2), 0.0);
    dif.assign(n * n, 0.0), ddif.assign(n * n * (n + 2), 0.0), difw.assign(n * n, 0.0);
  }
};

// The block's arrays as the rows read them.
class Arrays {
 public:
  Arrays(const Layout& lay, const Areas& a) : lay_(lay), a_(a), nc_(lay.shape().nc) {}
  // REALV profile of VT_VTIDX1 word w: per position, or NC per position.
  Real& s(int w, Int j) const { return at_realv(VT_VTIDX1.i(w), j, "profile"); }
  Real& c(int w, Int i, Int j) const { return at_realv(VT_VTIDX1.i(w), (j - 1) * nc_ + i, "composition profile"); }
  Real* cp(int w, Int j) const { return &c(w, 1, j); }
  Real& in(int w, Int j) const { return at_realv(KDXR_RDINDX.i(w), j, "input profile"); }
  Real& rw(Int off, Int k) const {
    if (off < 1 || !a_.rwork || k < 1) return fail("work array");
    return a_.rwork[off + k - 2];
  }
  Int iw(Int off, Int k, Int dflt = 0) const { return off >= 1 && a_.iwork && k >= 1 ? a_.iwork[off + k - 2] : dflt; }
  const Int* comps() const { return a_.intv + KDXR_RDINDX.i(rdindx::COMPS) - 1; }
  Int* kopset(Int j) const {
    const Int n = lay_.shape().nstg;
    return a_.intv + KDXR_RDINDX.i(rdindx::PROPREC) - 1 + 6 * (std::clamp<Int>(j, 1, std::max<Int>(n, 1)) - 1);
  }
  const std::string& missing() const { return missing_; }
  // An array the rows need that the offset records do not locate.
  void absent(const char* what) const { fail(what); }

 private:
  Real& at_realv(Int off, Int k, const char* what) const {
    if (off < 1 || !a_.realv || k < 1) return fail(what);
    return a_.realv[off + k - 2];
  }
  Real& fail(const char* what) const {
    if (missing_.empty()) missing_ = std::string("THE RATE-BASED ") + what;
    sink_ = kNaN;
    return sink_;
  }
  const Layout& lay_;
  Areas a_;
  Int nc_;
  mutable std::string missing_;
  mutable Real sink_ = kNaN;
};

// Row kinds whose evaluation this build lacks, by name (null: built); the film's own rows.
const char* unbuilt_kind(K k);
bool film_row(K k, bool& liquid);
bool sh_elec(const Layout& lay);

inline bool item_less(const Item& a, const Item& b) {
  return std::tie(a.kind, a.j, a.a, a.b, a.p) < std::tie(b.kind, b.j, b.a, b.b, b.p);
}

class Residuals : public Sink {
 public:
  Residuals(const Layout& lay, const Areas& a, RVec x, RVec f)
      : L(lay), sh(lay.shape()), ls(lay.lists()), A(lay, a), a_(a), x_(x), f_(f), nc_(sh.nc), w_(sh.nc),
        sc_(Scales::read()) {
    se_ = sc_.F * sc_.H;
    rmiss_ = ls.rmiss;
    for (Int i = 1; i <= nc_; ++i) {
      if (L.v(i) <= 0) pl_.id.push_back(A.comps()[i - 1]), pl_.pos.push_back(i);
      if (L.v(i) >= 0) pv_.id.push_back(A.comps()[i - 1]), pv_.pos.push_back(i);
      cls_.push_back(L.v(i));
    }
    const Real r = VT_VTGPAR.r(vtgpar::LAMBDA), rend = VT_VTGPAR.r(vtgpar::LAMBDA0);
    if (!(r <= 0 || dms::marker_or_above(r, rmiss_) || r == 1.0) && rend != 1.0) ba_ = 0.99 * (r - 1) / (rend - 1), bb_ = 1 - ba_;
    const Real rs = std::fabs(VT_VTGPAR.r(vtgpar::AVG_RAMP)) * Real(sh.nstg);
    ns_ = Int(rs), g_ = 1.0 / (rs + 1e-5);
    VT_CORERR.i(corerr::NEG_DIFF) = VT_CORERR.i(corerr::NEG_TCON) = 0;
  }
  void enthalpies();
  void position(Int j) override;
  void eqn(const Item& it) override;
  // The analytic Jacobian (vtrd3jac.cpp): the rows' derivative values in the unknowns X, written
  // to AJ in the pattern's order as the walk names each row's columns.
  void jacobian(const Values& st, const Scales& sc, RVec aj, const kdx::layout_walk::Tracer* tracer);
  // The Jacobian's own trace labels over the walk's (vtrd3jac.cpp).
  void trace(const char* label, int level) override;
  bool wants_entries() const override { return jac_; }
  void entry(Int c) override;
  void close_row();
  Int entries() const { return nz_; }
  Int walk_failure(const char* routine, const char* counted, int level);
  std::string outside;  // the first row with a derivative its pattern has no column for
  Int rows() const { return r_; }
  const std::string& missing() const { return A.missing(); }
  std::string unbuilt;
  std::string mismatch;
  std::string diffusivity_failure;  // the phase whose diffusivities the property system refused
  std::string hydraulic_failure;    // the first stage whose hydraulics the sizing library could not give

 private:
  // Values the rows read.
  Real T(Int j) const { return A.s(1, j); }
  Real Tv(Int j) const { return L.seg(j).f4 ? A.s(2, j) : A.s(1, j); }
  Real Lf(Int j) const { return A.s(5, j); }
  Real Vf(Int j) const { return A.s(6, j); }
  // A component that never enters a phase (an ion in the vapour) has none of it, whatever the
  // equilibrium start left in the profile: no row carries that entry, so no row may read it.
  Real X(Int i, Int j) const { return L.v(i) > 0 ? 0.0 : A.c(20, i, j); }
  Real Y(Int i, Int j) const { return L.v(i) < 0 ? 0.0 : A.c(21, i, j); }
  Real P(Int j) const { return A.in(rdindx::P, j); }
  Real sL(Int m) const { return A.rw(KDXR_RDWORK.i(rdwork::OUT1_FRAC), m); }
  Real sV(Int m) const { return A.rw(KDXR_RDWORK.i(rdwork::OUTV_FRAC), m); }
  Real hloss(int w, Int j) const { return KDXR_RDHTLS.i(w) >= 1 ? A.rw(KDXR_RDHTLS.i(w), j) : 0.0; }
  // Basis flow of stage j's liquid or vapour: 1 mole, 2 mass, 3 standard volume.
  Real basis_flow(bool liquid, Int j, Int basis) const {
    const Real tot = liquid ? Lf(j) : Vf(j);
    if (basis != 2 && basis != 3) return tot;
    std::vector<Real> n(static_cast<size_t>(nc_), 0.0);
    for (Int i = 1; i <= nc_; ++i) n[size_t(i - 1)] = (liquid ? X(i, j) : Y(i, j)) * tot;
    return basis == 2 ? RDMWSM(nc_, A.comps(), n.data()) : RDVLSM(nc_, A.comps(), n.data());
  }
  void put(Real v) {
    ++r_;
    if (r_ <= f_.size()) f_(r_) = v;
  }
  // Stage preparation.
  void state(Int j);
  void feeds_and_inflows(Int j);
  // Feed f's flow as the balances take it, before its factor.
  Real feed_flow(Int f) const;
  void properties(Int j);
  void vapour_traces(Int j, Int stage);
  void hydraulic_properties(Int j);
  bool hydraulic_stage(Int j) const;
  void hydraulics(Int j);
  void hydraulic_rows(const Item& it);
  void correlations(Int j);
  void film(bool liquid);
  void keep_transfer_bases(bool liquid, Int j, Real akavg, Real adavg);
  // Reacting and divided films (vtrd3film.cpp).
  void film_reactions(FilmCall& a, bool liquid, FilmChemistry& q);
  void film_points(FilmCall& a, bool liquid);
  void electrolyte(FilmCall& a, bool liquid);
  Int film_row_room(const FilmCall& a) const;
  void film_generation(const FilmCall& a, bool liquid);
  Int first_film_point(bool liquid) const;
  Real* film_point(int w, bool liquid, Int p, Int i = 0) const;
  Real film_holdup(bool liquid, std::vector<Real>* dq, Real& dqds, Real& dqdq);
  void film_holdup_row(const Item& it);
  void film_sum_row(const Item& it);
  void jac_film_holdup(const Item& it);
  void jac_film_sum(const Item& it);
  // Rows.
  void equilibrium_rows(const Item& it);
  // The vapour fraction of an equilibrium position whose vapour fraction is an unknown (else the
  // missing marker), and whether the feed composition forces it: 1 all liquid, 2 all vapour, 0 not.
  int forced_phase(Int j, Real& beta) const;
  void transfer_rows(const Item& it);
  void flow_rows(const Item& it);
  void draw_rows(const Item& it);
  void column_rows(const Item& it);
  void spec_row(const Item& it);
  void decanter_row(const Item& it);
  void utility_row(const Item& it);
  void pressure_rows(const Item& it);
  void design_rows();
  void design_block();
  // The block's outlet streams, heat-stream balances, condenser duty and feed pressures tied to
  // the column (VTOSPC, written once at the first such row; in the Jacobian its values).
  void outlet_rows();
  void outlet_block();
  void sump_rows(const Item& it);
  // Reactions: the position's kinetics at the state in force, its extents and their generation,
  // the hold-up and kinetic-extent rows.
  void reactions(Int j);
  Real& extent(Int k) const;  // kinetic reaction k (1..kv+kl) of the position
  bool kinetic_active(Int k) const;
  Real nu(Int i, Int k) const;
  Real& eq_extent(Int e) const;  // equilibrium reaction e (1..neq) of the position
  bool eq_active(Int e) const;
  Real eq_nu(Int i, Int e) const;
  void equilibrium_reactions();
  void equilibrium_row();
  Real generation(Int i, bool liquid, bool vapour) const;
  Real given_holdup(bool liquid, Real& per_flow) const;
  void holdup_row(const Item& it);
  void kinetic_row(const Item& it);
  Real weight_out() const;
  Real feed_ratio_basis(Int basis) const;
  Real& spec_target(const Item& it, Int& b) const;
  Real spec_balance(const Item& it, Real S, Int b) const;

 public:
  Real spec_closing(const Item& it) const;

 private:
  // Derivative rows (vtrd3jac.cpp).
  void d(const Real& q, Real v);
  void di(const Item& e, Real v);
  void d_enthalpy(bool liquid, Int k, Real w);
  void d_exchanger(Int j);
  void d_flow(bool liquid, Int k, Real w, Int basis);
  void d_inflows(bool liquid, Int i, Real w);
  // The feed terms of one balance row of the position, one side (liquid or vapour part).
  void VTFFJC(bool liquid, Int i, Real w);
  void d_feed_factors(bool liquid, Int i, Real w);
  void d_flashed_feeds(bool liquid, Int i, Real w);
  Item items_at(Int col) const;
  void dc(Int col, Real v);
  void d_correlation(int k, Real w);
  void jac_row(const Item& it);
  void jac_correlation(const Item& it);
  void jac_flow(const Item& it);
  void jac_sump(const Item& it);
  void jac_equilibrium(const Item& it);
  void jac_transfer(const Item& it);
  void jac_draw(const Item& it);
  void jac_spec(const Item& it);
  void jac_column(const Item& it);
  void jac_holdup(const Item& it);
  void jac_kinetic(const Item& it);
  void d_generation(Int i, bool liquid, bool vapour, Real w);
  void jac_hydraulic(const Item& it);
  Real& xs(Int i) const;  // the states in force, by reference: their columns
  Real& ys(Int i) const;
  Real& ps() const;
  Real& tls() const;
  Real& tvs() const;

  const Layout& L;
  const Shape& sh;
  const Lists& ls;
  Arrays A;
  Areas a_;
  RVec x_, f_;
  Int nc_;
  Work w_;
  Scales sc_;
  Real se_ = 1, rmiss_ = 1e35, ba_ = 0, bb_ = 1, g_ = 1;
  Int ns_ = 0, r_ = 0, j_ = 0;
  PhaseList pl_, pv_;
  std::vector<Int> cls_;
  std::vector<Real> hl_, hv_;
  // The stage in preparation.
  Context c_;
  SectionLook sl_;
  bool rb_ = false;
  Real lc_ = 0, vc_ = 0, tlc_ = 0, tvc_ = 0, pc_ = 0;
  std::vector<Real> xc_, yc_, phil_, phiv_, sav3_, sav4_;
  std::vector<Real> fl_, fv_, lin_, vin_;
  Real fltot_ = 0, fvtot_ = 0, hfl_ = 0, hfv_ = 0, ltot_ = 0, vtot_ = 0, hlin_ = 0, hvin_ = 0;
  Real vol_l_ = 0, vol_v_ = 0, visc_l_ = 0, visc_v_ = 0, sigma_ = 0, cond_l_ = 0, cond_v_ = 0, cp_l_ = 0, cp_v_ = 0;
  Real area_ = 0, kl_ = 0, nl_ = 0, kv_ = 0, nv_ = 0, hcl_ = 0, hekl_ = 0, hedl_ = 0, hcv_ = 0, hekv_ = 0, hedv_ = 0;
  Real hold_l_ = 0, hold_v_ = 0;  // the correlations' liquid and vapour hold-ups
  KineticRates kin_;             // the position's kinetic rates at the state in force
  // The position's equilibrium-reaction rows (and in the Jacobian their values), written once at
  // its first such row, which the walk's rows then take in order.
  std::vector<Real> eqrows_, eqjac_;
  size_t eqpos_ = 0, eqjpos_ = 0;
  bool eqdone_ = false;
  Int rx_first_ = 0;             // the position's first entry in the reaction values
  std::vector<Real> filmrows_[2];
  std::vector<Real> rgnfr_[2];   // each film's region fractions, interface first
  std::vector<Real> zchg_;       // charges by component number (electrolyte films)
  // The stage's hydraulics: done, pressure drop, flooding approach and their derivative blocks.
  bool hyddone_ = false;
  Real hdp_ = 0, hfap_ = 0;
  std::vector<Real> hder_;
  // The Jacobian's side.
  bool jac_ = false;
  RVec aj_;
  Int nz_ = 0;
  std::map<const Real*, Int> colof_;   // where the unpacking puts each unknown
  std::map<Item, Int, bool (*)(const Item&, const Item&)> coli_{item_less};
  std::vector<Real> slope_;            // d(physical value)/dX per column
  std::vector<std::pair<Int, Real>> grad_;
  Item row_{K::CMBAL};
  // The current row's values come from a block that wrote them in the pattern's order (a film,
  // the design-specification block): its values and the place of the next.
  const std::vector<Real>* buffered_ = nullptr;
  size_t* bufpos_ = nullptr;
  const kdx::layout_walk::Tracer* tracer_ = nullptr;
  bool colspec_trace_ = false;  // "After column spec" waits for the decanter and utility rows
  void flush_colspec_trace();
  std::vector<Real> dphil_, dphiv_;    // fugacity-coefficient derivatives, NC x (NC + 2)
  std::vector<std::vector<Real>> dhl_, dhv_;  // enthalpy derivatives per position, NC + 2
  // Property derivatives of the stage (liquid and vapour viscosity, molar volume, the surface
  // tension, heat capacities, conductivities), NC + 2 each; the correlations' derivatives along
  // their directions (area, liquid and vapour mass-transfer, liquid and vapour heat-transfer
  // prefactors, liquid and vapour hold-ups) and the override codes of the last directions.
  std::vector<Real> dprop_[9];
  std::vector<Real> dcorr_[7];
  std::vector<Int> corr_codes_;
  size_t filmpos_[2] = {0, 0};
  bool filmdone_[2] = {false, false};
  std::vector<Real> dsrows_;  // the design-specification block's rows, written once
  std::vector<Real> osrows_, osjac_;  // the outlet block's rows and Jacobian values, written once
  size_t ospos_ = 0, osjpos_ = 0;
  bool osdone_ = false;
  std::vector<Real> dsjac_;   // and its Jacobian values
  size_t dsjpos_ = 0;
  size_t dspos_ = 0;
  bool dsdone_ = false;

 public:
  // The block's rows the walk has not taken (checked after the walk).
  bool design_left() const { return dsdone_ && dspos_ != dsrows_.size(); }
  // The block's Jacobian values the walk has not taken.
  bool design_values_left() const { return dsdone_ && dsjpos_ != dsjac_.size(); }
};

// The status a routine of the walk left in the block's status word since `before` (0: none).
Int walk_status(Int before);

}  // namespace kdx::vt::rd3res
