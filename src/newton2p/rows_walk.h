// The walker of the two-phase Newton rows the rows files share: one class whose routines, one
// per row kind, serve the pattern, the residuals and the Jacobian. Private to the rows files.
#pragma once
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/du/records.h"
#include "src/newton2p/equations.h"
#include "src/newton2p/freewater.h"
#include "src/newton2p/hydpack.h"
#include "src/shared/hldvar.h"
#include "src/newton2p/kinetics.h"
#include "src/records/words.h"
#include "src/reactions/reactions.h"
#include "src/records/records.h"
#include "src/records/newton.h"
#include "src/shared/message.h"
#include "src/shared/weights.h"
#include "core/intv_words.h"

namespace kdx::cmb::rowwalk {

inline bool bit0(Int v) { return (v & 1) != 0; }
enum class Mode { Pattern, Residual, Jacobian };

// The status of a walk whose sections' rating gave no drop at its state.
constexpr Int kHydraulicsLost = -9993;


class Rows : public Sink {
 public:
  Rows(Mode m, const Layout& lay, const Shape& sh, const Lists& ls, const Positions& pos)
      : mode_(m), lay_(lay), sh_(sh), ls_(ls), pos_(pos) {
    sf_ = DU_RDREA4.r(3), sh_scale_ = DU_RDREA4.r(4), st_ = DU_RDREA4.r(5);
    tr_ = KDXR_RDREA6.i(rdrea6::XFORM);
    rig_ = KDXR_RDREA8.on(rdrea8::RIGOROUS);
    nb_ = KDXR_KDXRC8.on(kdxrc8::ZEROB);
  }
  const EqState* st = nullptr;
  StageDerivs* d = nullptr;
  IVec irow, jcol;
  RVec out;
  Int status = 0;
  std::string unbuilt;

  Int rows() const { return r_; }
  Int entries() const { return k_; }

  void eqn(const Item& e) override {
    ++r_;
    if (!row(e)) note_unbuilt(e);
  }
  void trace(const char* label, int) override;

 private:
  Int traced_ = 0;  // stages the trace has passed
  void pattern_trace(const char* label);
  // ---- emitting ----
  template <class F>
  void put(Int col, F&& value) {
    if (gather_ != nullptr) return gathered(col, mode_ == Mode::Jacobian ? gather_weight_ * value() : 0.0);
    ++k_;
    if (mode_ == Mode::Pattern) {
      irow(k_) = r_;
      jcol(k_) = col;
    } else if (mode_ == Mode::Jacobian) {
      out(k_) = sign_ * value();
    }
  }
  bool values() const { return mode_ != Mode::Pattern; }
  // Entries gathered rather than written (a sum of several terms' entries, each column once, in
  // the order the columns first appear), then written through put.
  std::vector<std::pair<Int, Real>>* gather_ = nullptr;
  Real gather_weight_ = 1.0;
  void gathered(Int col, Real v) {
    for (auto& e : *gather_)
      if (e.first == col) {
        e.second += v;
        return;
      }
    gather_->emplace_back(col, v);
  }
  void res(Real v) {
    if (mode_ == Mode::Residual) out(r_) = v;
  }
  void note_unbuilt(const Item& e);

  // A user kinetics routine the engine has no routine for: the generation is unknown, so the walk
  // fails, naming the routine once.
  void fail_user_kinetics() {
    if (status != kUserKineticsMissing)
      block_message("CMBALF", 1, 1, {"THE USER KINETICS ROUTINE " + kin_.missing + " IS NOT AVAILABLE TO THE ENGINE."});
    status = kUserKineticsMissing;
  }

  // A section's rating that gives no drop at the walk's state (a flooded stage, one without
  // vapour or liquid): the hydraulic rows cannot be evaluated, so the walk fails, saying so once.
  void fail_hydraulics() {
    if (status != kHydraulicsLost)
      block_message("CMBALF", 1, 2,
                    {"THE TRAY OR PACKING RATING GIVES NO PRESSURE DROP FOR A STAGE OF A SECTION",
                     "THAT SETS THE PRESSURES (FLOODED, OR WITHOUT VAPOUR OR LIQUID)."});
    status = kHydraulicsLost;
  }

  // ---- positions and factors ----
  Int pl(Int m, Int j) const { return pos_.of(K::CLIQ, j, m); }
  Int pv(Int m, Int j) const { return pos_.of(K::CVAP, j, m); }
  Int ps(Int k, Int j) const { return pos_.of(K::CSLD, j, k); }
  Int pT(Int j) const { return pos_.of(K::TEMP, j); }
  Int pTV(Int j) const { return pos_.of(K::TEMPV, j); }
  Int pLt(Int j) const { return pos_.of(K::TLIQ, j); }
  Int pVt(Int j) const { return pos_.of(K::TVAP, j); }
  Int pfL(Int j) const { return pos_.of(K::LSDR, j); }
  Int pfV(Int j) const { return pos_.of(K::VSDR, j); }
  Int code(Int i) const { return ls_.compcode(i); }
  // The reflux's temperature as an unknown of its own (the subcooling among the unknowns), else 0;
  // the reflux enthalpy's slope in the condenser's temperature, which it then does not follow.
  Int pSub() const { return variable(15) ? pos_.of(K::SCTEMP) : 0; }
  Real reflux_dt1() const { return pSub() ? 0.0 : KDXR_RDHDIR.r(rdhdir::DHDT); }
  // Chain factor of a flow unknown at column c whose flow is f.
  Real chain(Int c, Real f) const {
    if (tr_ == 1) return st->X.size() >= c ? 2.0 * st->X(c) : 2.0 * std::sqrt(std::max(f, 0.0));
    if (tr_ == 2) return f;
    return 1.0;
  }
  // The chain factors of a stage's component flows: untransformed flows need neither the
  // unknown's position nor the flow.
  Real chain_l(Int m, Int j) const { return tr_ == 1 || tr_ == 2 ? chain(pl(m, j), st->l(m, j)) : 1.0; }
  Real chain_v(Int m, Int j) const { return tr_ == 1 || tr_ == 2 ? chain(pv(m, j), st->v(m, j)) : 1.0; }
  bool no_vapour_product(Int j) const { return j == 1 && sh_.ktop == 0; }
  bool no_bottom_liquid(Int j) const { return j == sh_.nstg && nb_; }

  // ---- what is built ----
  bool stage_built(Int j);

  // Stage pressures as unknowns are built for the open system's rigorous form: each stage its own
  // unknown, or the profile form, where the top pressure, the condenser's drop and the column's
  // drop are the unknowns and the stages lie on the line they give (the closed solve has no
  // pressure unknowns).
  bool pressures_built(Int j) const {
    (void)j;
    // (a profile given by several stages' pressures without a drop is no line from the top)
    if (profile_form() && sh_.ipk == 0 && ls_.intv.size() >= 70 && ls_.intv(intv::PRES_COUNT) > 1) return false;
    // (the profile form's unknowns beside every stage's own: no row ties them)
    if (variable(16) && (variable(10) || variable(11) || variable(12) || variable(13))) return false;
    return sh_.eo && sh_.pv[6] && rig_;
  }
  bool profile_form() const { return sh_.pv[1] && !sh_.pv[5]; }
  Int pP(Int j) const { return pos_.of(K::PRES, j); }
  Real sp() const { return DU_RDREA4.r(15); }
  // The profile form's unknowns: the top pressure, the condenser's drop (stage 1 to 2) and the
  // drop below (a stage's, or the column's spread evenly over the stage intervals).
  Int pPT() const { return sh_.pv[2] ? pos_.of(K::PRESSURE_1) : 0; }
  Int pPC() const { return sh_.pv[3] && sh_.ipk != 1 ? pos_.of(K::PDROP_COND) : 0; }
  Int pPD() const { return sh_.pv[4] ? pos_.of(K::PDROP_SC, 0, variable(12) ? 12 : 13) : 0; }
  // How stage j's pressure moves with the condenser's drop and with the drop unknown.
  Real dPdPC(Int j) const { return profile_slope_cond(j); }
  Real dPdPD(Int j) const { return profile_slope_drop(sh_, j); }
  // The pressure unknowns stage j's pressure depends on, with its slope in each.
  using Spread = PressureSpread;
  Spread spread(Int j) const { return pressure_spread(sh_, pos_, j); }
  // A row's slope g in the pressure of stage j, spread onto the pressure unknowns.
  template <class F>
  void pslope(Int j, F&& g) {
    const Spread s = spread(j);
    for (Int k = 0; k < s.n; ++k) put(s.col[k], [&] { return s.f[k] * g(); });
  }
  // The same with an entry for every profile unknown whatever the stage (those it does not depend
  // on carry 0), as the rows that read several stages' pressures are counted. `acc` gathers the
  // stages' slopes first (top, condenser's drop, drop).
  struct ProfileSlopes {
    Real top = 0, cond = 0, drop = 0;
  };
  template <class F>
  void paccum(ProfileSlopes& acc, Int j, F&& g) const {
    if (mode_ != Mode::Jacobian) return;
    const Real v = g();
    acc.top += v, acc.cond += dPdPC(j) * v, acc.drop += dPdPD(j) * v;
  }
  void pwrite(const ProfileSlopes& acc) {
    if (pPT()) put(pPT(), [&] { return acc.top; });
    if (pPC()) put(pPC(), [&] { return acc.cond; });
    if (pPD()) put(pPD(), [&] { return acc.drop; });
  }

  // ---- pressure profile ----
  // The first row holds stage 1 at the top pressure unknown, one row each section's end stage at
  // its pressure unknown, and the stages inside a section lie on the straight line from its first
  // stage by the section's drop unknown.
  bool pressure_spec(Int stage) {
    const Int pg = pos_.of(K::PSPEC, 0, stage);
    if (!pressures_built(1) || pg == 0) return why_ = 10, false;
    if (mode_ == Mode::Residual) res(xat(pP(stage)) - xat(pg));
    put(pP(stage), [] { return 1.0; });
    put(pg, [] { return -1.0; });
    return true;
  }
  bool pressure_segment(Int first, Int stage);

  // ---- hydraulics ----
  bool hydraulics_built(Int j);
  // Whether the vapour to stage j has unknowns of its own (feed vapour joins it).
  bool vapour_in(Int j) const { return ls_.hyflag.size() >= j && ls_.hyflag(j) > 0; }
  // The vapour part of feed f at stage j: its component flow i and its enthalpy flow.
  Real feed_vapour(Int f, Int j, Int i) const {
    if (column_flashes(f)) return st->FB(f) * std::clamp(ls_.fvf(f), 0.0, 1.0) * st->yf(i, f);
    if (open_feed(f)) return st->FB(f) * open_b(f) * xat(pyv(f, i));
    const Real a = sh_.frac ? xat(pstream(K::FEED, f, 1)) * xat(pstream(K::FEED, f, 5 + i)) : xat(pstream(K::FEED, f, i));
    return sf_ * vapour_share(f, j) * a;
  }
  Real feed_vapour_heat(Int f, Int j) const;
  // The negated entries of the vapour parts of the feeds whose vapour loads stage j.
  template <class F>
  void feed_vapour_entries(Int j, F&& each) {
    vapour_side_ = true, sign_ = -1.0;
    for (Int f = 1; f <= sh_.nfeed; ++f)
      if (feed_vapour_loads(sh_, ls_, f, j)) each(f);
    vapour_side_ = false, sign_ = 1.0;
  }
  // The total of the vapour to stage j.
  Real vapour_total(Int j) const {
    if (!vapour_in(j)) return st->Vs(j + 1);
    Real g = 0.0;
    for (Int m = 1; m <= sh_.nc; ++m)
      if (code(m) >= 0) g += sf_ * xat(phy(j, HY_VTOC, m));
    return g;
  }
  Int phy(Int j, Int item, Int b = 0) const { return pos_.of(K::HY, j, item, b); }
  // The k-th of a stage's seventeen hydraulic unknowns (8 of the vapour to it, 8 of its liquid,
  // its drop), its position and the factor that makes the unknown the quantity.
  Int pa(Int j, int k) const { return k <= 8 ? phy(j, HY_VTO, k) : k <= 16 ? phy(j, HY_L, k - 8) : phy(j, HY_PRDROP); }
  static Real ascale(int k) { return hyd::quantity_scale(k); }
  struct HydTerms;  // the shared hydraulic rows' view of a stage
  Real aval(Int j, int k) const { return st != nullptr ? ascale(k) * xat(pa(j, k)) : 0.0; }
  Real dg(int g, Int k) const { return ho_.d[size_t(g * (sh_.nc + 2) + k)]; }

  void hyd_stage(Int j);
  bool hyd_sections();
  bool hydraulic_row(const Item& e);

  // The entries of a vapour row along the vapour's component flows (its own unknowns, else the
  // stage below's), dflow the row's derivative along flow m.
  template <class D>
  void vapour_flow_entries(Int j, bool own, D&& dflow) {
    for (Int m = 1; m <= sh_.nc; ++m) {
      if (code(m) < 0) continue;
      if (own)
        put(phy(j, HY_VTOC, m), [&, m] { return dflow(m) * sf_; });
      else
        put(pv(m, j + 1), [&, m] { return dflow(m) * chain_v(m, j + 1); });
    }
  }

  bool vapour_component_row(Int j, Int i);
  bool vapour_row(Int j, Int b);
  bool segment_drop_row(Int j);

  // The pressure segment whose drop stage j's drop is.
  Int hyd_segment(Int j) const {
    const IVec seg = work_list(KDXR_RDWRK2.i(rdwrk2::PDROP_SEC), sh_.nstg);
    return seg.size() >= j ? seg(j) : 0;
  }

  bool hydraulic_liquid_row(Int j, int t);

  // Whether stage j's liquid has the decanted free water beside it (a rated condenser that decants).
  bool decants(Int j) const { return j == 1 && sh_.fw && pW() > 0; }

  bool decanted_liquid_row(Int j, int t);
  bool hydraulic_log_row(Int j, bool flow_parameter);
  bool hydraulic_result_row(Int j, Int item, Int b);
  // The place among its family's sections of stage j's section.
  Int hyd_section(Int j) const {
    const IVec num = work_list(KDXR_RDTPSR.i(73), sh_.nstg);
    return num.size() >= j ? num(j) : 0;
  }

  bool row(const Item& e);

  // ---- conversion reactions ----
  // Stage j's reaction set and its count of class k; a stage whose set holds conversion
  // reactions alone has no extent unknowns and no reaction rows.
  Int set_of(Int j) const { return ls_.rxset.size() ? ls_.rxset(j) : 0; }
  Int rxcount(Int j, Int k) const { return set_of(j) > 0 ? ls_.rxcnt(7 * (set_of(j) - 1) + k) : 0; }
  bool conversions_only(Int j) const {
    for (Int k = 1; k <= 6; ++k)
      if (rxcount(j, k) != 0) return false;
    return true;
  }
  // Reactions whose rows are built: conversion reactions, kinetic reactions at the built-in power
  // law in a basis that needs no activity coefficients, and equilibrium reactions whose
  // concentrations are mole or mass fractions, activities, fugacities, partial pressures, (with
  // water on the column) molalities, or per volume, and salts (their solubility rows). The bases
  // per volume read the volume pass, which runs for the phases the set-up flagged.
  bool volume_ready(Int c) const {
    if (c == 14 || c == 16) return KDXR_RDREA1.on(rdrea1::VAPVOL);
    if (c == 4 || c == 6) return KDXR_RDREA1.on(rdrea1::LIQVOL);
    return true;
  }
  bool reactions_built(Int j) const;
  // Whether an equilibrium row of stored basis code c carries the total-liquid entry: the local
  // model's activity coefficients follow the total liquid flow in the total-flow form.
  bool total_liquid_entry(Int c) const { return sh_.kliqsq && total_liquid_basis_code(c); }
  std::vector<Int> keys(Int j) const;
  void convert(Int j);
  // d(production of i)/d(inflow of key k) over the reactions keyed on k.
  Real dconv(Int j, Int i, Int k) const {
    const Int c7 = rxcount(j, 7), first = ls_.rxfirst(7 * (set_of(j) - 1) + 7);
    Real v = 0;
    for (Int r = 1; r <= c7; ++r)
      if (ls_.saltcomp(first + r - 1) == k) v += cdn_[size_t((r - 1) * sh_.nc + i - 1)];
    return v;
  }

  // Combined feed of stage j, component i (0 on a stage without feed terms).
  Real feed(Int i, Int j) const {
    if (bit0(ls_.excl(j))) return 0.0;
    return st->Ff(i, feed_column(j));
  }
  // The column of stage j in the combined feeds: the stages with feed terms up to j. Counted once
  // a walk, since every component balance of every stage asks.
  Int feed_column(Int j) const {
    if (feed_cols_.empty()) {
      feed_cols_.assign(size_t(ls_.excl.size()) + 1, 0);
      for (Int k = 1; k <= ls_.excl.size(); ++k) feed_cols_[size_t(k)] = feed_cols_[size_t(k - 1)] + (bit0(ls_.excl(k)) ? 0 : 1);
    }
    return feed_cols_[size_t(j)];
  }

  // ---- feed factors ----
  // A feed whose flow is an unknown multiple of its given flow moves the combined feed of the
  // stages taking its liquid and its vapour part, as the state map moves them.
  bool factor_feed(Int f, Int j) const {
    return sh_.ffac && !bit0(ls_.excl(j)) && ls_.ffcode(f) < 0 && (ls_.fs1(f) == j || ls_.fs2(f) == j);
  }
  Int pff(Int f) const { return pos_.of(K::FFAC, feed_home(ls_, f), f); }
  Real dfeed(Int f, Int j, Int i) const {
    const Real vf0 = ls_.fvf(f), vf = std::clamp(vf0, 0.0, 1.0);
    Real d = 0;
    if (ls_.fs1(f) == j) d += (1.0 - vf) * st->xf(i, f);
    if (ls_.fs2(f) == j && vf0 > 0.0) d += vf * st->yf(i, f);
    return st->FB(f) * d;
  }
  Real dfeed_enthalpy(Int f, Int j) const {
    const Real vf0 = ls_.fvf(f), vf = std::clamp(vf0, 0.0, 1.0);
    Real d = 0;
    if (ls_.fs1(f) == j) d += (1.0 - vf) * st->hlf(f);
    if (ls_.fs2(f) == j && vf0 > 0.0) d += vf * st->hvf(f);
    return st->FB(f) * d;
  }

  // ---- free water ----
  // The water decanted on stage 1: the product W (UU_KDXC11 word 6) leaves and the part returned
  // with the reflux, R = W times word 7 (all of it when that ratio is not given), enters stage 2;
  // both at the free water's enthalpy. Their slopes are in the free-water unknown.
  bool fw_stage(Int j) const { return sh_.fw && (j == 1 || (j == 2 && sh_.nstg >= 2)); }
  bool water_at(Int i, Int j) const { return fw_stage(j) && i == UU_KDXC13.i(uufw::WATER); }
  Int pW() const { return pos_.of(K::FREEW, 1); }
  // Free water gained by stage j, and its derivative with respect to W.
  Real fw_flow(Int j) const {
    return j == 1 ? -(UU_KDXC11.r(uufw::FWP) + UU_KDXC11.r(uufw::FWR)) : UU_KDXC11.r(uufw::FWR);
  }
  Real fw_slope(Int j) const { return j == 1 ? -free_water_split().total() : free_water_split().returned; }
  // The decanted water leaves stage 1 at its temperature; beside a subcooled reflux it is cooled
  // with the reflux (the subcooling duty takes that), and both its product and the part returned
  // reach their destinations at the reflux's temperature. Its enthalpy there and that enthalpy's
  // slopes in T(1) (a reflux temperature of its own has the column of its own) and in P(1).
  bool water_subcooled() const { return sh_.fw && UU_KDXRC1.i(uurc1::SUBCOOL) != 0; }
  Real hw_out() const { return water_subcooled() ? st->hWsub : DU_RDREA4.r(12); }
  Real dhw_out_dt1() const { return water_subcooled() ? (pSub() ? 0.0 : d->dhWsdT) : d->dhWdT; }
  Real dhw_out_dp() const { return water_subcooled() ? d->dhWsdP : d->dhWdP; }
  Real tw_out() const { return water_subcooled() ? UU_KDXC10.r(uufw::TSUB) : st->T(1); }
  // Stage 1's liquid holds the held water beside the reflux's flows; that water joins the free
  // water decanted at the reflux's temperature, so the stage's liquid and free water leave it
  // per reflux flow as G = (Ls + e) hL - e hW: the liquid's enthalpy less the held water's at
  // the free water's (the decanted water W leaves at hW whole). Its slopes in the reflux's flow
  // m, T(1) and P(1) follow e's.
  bool held(Int j) const { return j == 1 && water_held(sh_); }
  Real liquid_out() const { return (st->Ls(1) + st->wheld) * st->hL(1) - st->wheld * DU_RDREA4.r(12); }
  Real held_enthalpy_gap() const { return d->hlp(UU_KDXC13.i(uufw::WATER), 1) - DU_RDREA4.r(12); }
  Real dliquid_out_dl(Int m) const { return d->hlp(m, 1) + held_enthalpy_gap() * d->dwhdl[size_t(m - 1)]; }
  Real dliquid_out_dt() const {
    return (st->Ls(1) + st->wheld) * d->dhLdT[0] + held_enthalpy_gap() * d->dwhdT - st->wheld * d->dhWdT;
  }
  Real dliquid_out_dp() const {
    return (st->Ls(1) + st->wheld) * d->dhLdP[0] + held_enthalpy_gap() * d->dwhdP - st->wheld * d->dhWdP;
  }
  bool free_water_row();

  // ---- component balances ----
  Real component_net_inflow(Int j, Int i, bool solid);
  void reaction_extent_terms(Int j, Int i, bool solid);
  bool component_balance(Int j, Int i);
  // A feed's entries in component i's balance on a stage with conversion reactions: the feed's
  // component i, and through each key's inflow the production, d/du (F_i + G_i(F_k ...)) =
  // sum over m of (delta_im + dG_i/dF_m) dF_m/du, the keys' feed columns joining the row.
  template <class D>
  void converted_feed_entries(Int f, Int j, Int i, const std::vector<Int>& key, D&& dgk) {
    std::vector<std::pair<Int, Real>> sum;
    gather_ = &sum;
    gather_weight_ = 1.0 + dgk(i);
    feed_component_entries(f, j, i);
    for (Int k : key) {
      if (k == i) continue;
      gather_weight_ = dgk(k);
      feed_component_entries(f, j, k);
    }
    gather_ = nullptr, gather_weight_ = 1.0;
    for (const auto& [col, v] : sum) put(col, [v = v] { return v; });
  }

  // ---- equilibrium reactions ----
  void equilibrium_constants();
  void equilibrium_stage(Int j);
  // Stage j's activity and fugacity coefficients and their derivatives as the reaction rows read
  // them: K stands for the liquid's fugacity factor of the local model, whose vapour keeps the
  // fugacity coefficients it holds (ideal where it holds none); a derivative the walk does not
  // have reads as zero.
  struct StageActivities {
    const Real *gam, *phiL, *dgam, *gamT, *gamL, *dphiL, *phiLT, *dphiV, *phiVT, *dK, *KT, *gamP, *phiLP, *phiVP;
    std::vector<Real> phiV;
  };
  StageActivities activities(Int j);
  // Stage j's molar volumes as the reaction rows read them: the volumes (1 where the pass gives
  // none), the partial molar volumes, and the slopes of ln(1/V) in T and P.
  struct StageVolumes {
    Real vv = 1, vvt = 0, vvp = 0, vl = 1, vlt = 0, vlp = 0;
    const Real *vvbar = nullptr, *vlbar = nullptr;
  };
  StageVolumes volumes(Int j) const;
  // A salt row carries the total-liquid entry on the activity and mass-fraction bases alone.
  bool salt_total_liquid_entry(Int c) const { return sh_.kliqsq && (c <= 1 || c == 6); }
  bool equilibrium_row(Int j, Int r);

  // ---- total flows ----
  bool total_liquid(Int j) {
    if (values()) res((st->Ls(j) - st->Lt(j)) / sf_);
    for (Int m = 1; m <= sh_.nc; ++m)
      if (code(m) <= 0) put(pl(m, j), [&] { return chain_l(m, j) / sf_; });
    put(pLt(j), [&] { return -chain(pLt(j), st->Lt(j)) / sf_; });
    return true;
  }
  bool total_vapour(Int j);

  // ---- phase equilibrium ----
  // Efficiencies: a vaporisation efficiency scales the equilibrium vapour; a Murphree efficiency
  // mixes in the vapour that enters the stage: the vapour rising from below and the vapour part
  // of the feeds whose vapour enters here. The bottom stage, with nothing entering, leaves at
  // equilibrium.
  bool ev() const { return UU_KDXEFF.on(1); }
  bool em() const { return UU_KDXEFF.on(2); }
  // Stage j takes a vapour feed into its Murphree term (a flashed feed or one with vapour).
  bool vapour_feed(Int j) const {
    if (!em() || bit0(ls_.excl(j))) return false;
    for (Int f = 1; f <= sh_.nfeed; ++f)
      if (ls_.fs2(f) == j && (bit0(ls_.fflash(f)) || ls_.fvf(f) > 0.0)) return true;
    return false;
  }
  // Vapour flow of feed f as the feed distribution sends it: flow, flow factor, vapour fraction.
  Real feed_vapour(Int f) const {
    const Real flow = st->FB.size() >= f ? st->FB(f) : st->F.size() >= f ? st->F(f) : 0.0;
    const Real factor = st->phi.size() >= f ? st->phi(f) : 1.0;
    return flow * factor * std::clamp(ls_.fvf(f), 0.0, 1.0);
  }
  // The vapour entering stage j: its total and, for component i, its mole fraction (0 when
  // nothing enters).
  // An open feed's vapour part is its own split's: flow x vapour fraction, of its vapour's
  // composition, as the unknowns hold them.
  Real entering_total(Int j) const {
    Real h = j < sh_.nstg ? st->Vt(j + 1) : 0.0;
    for (Int f = 1; f <= sh_.nfeed; ++f)
      if (ls_.fs2(f) == j && (bit0(ls_.fflash(f)) || ls_.fvf(f) > 0.0))
        h += open_feed(f) ? st->FB(f) * open_b(f) : feed_vapour(f);
    return h;
  }
  Real entering_fraction(Int i, Int j, Real h) const;

  // The column component whose engine number is c (0 when it is not on the column list).
  Int column_component(Int c) const {
    for (Int m = 1; m <= sh_.nc; ++m)
      if (ls_.complist(m) == c) return m;
    return 0;
  }

  bool phase_equilibrium(Int j, Int i);
  void efficiency_unknown_entries(Int j, Int i, Real xij, bool enters, Real ye);
  void entering_vapour_entries(Int j, Int i, Real D, Real ye, Real w, bool fed);

  // ---- vapour temperature ----
  bool vapour_temperature(Int j);
  Real utility_slope(Int j) const;

  // ---- energy balance ----
  bool energy_balance(Int j);

  // ---- distillate vapour fraction ----
  bool top_ratio();

  // ---- side draws ----
  bool side_draw(Int j, bool liquid);

  // ---- basis weights ----
  // Weight of component i of the column list (solids after the column components) in a basis:
  // 1 mass, 2 standard liquid volume, anything else mole.
  Real weight(Int basis, Int i) const {
    if (basis != 1 && basis != 2) return 1.0;
    const Int g = simulation_component(i);
    return basis == 1 ? CMPMW(g) : CMPVLS(g);
  }
  // Simulation number of column component i, the solids after the column list (a solid's own
  // number: the solids need not follow the fluids in the simulation's list).
  Int simulation_component(Int i) const {
    if (i <= ls_.complist.size()) return ls_.complist(i);
    const Int k = i - sh_.nc;
    return k >= 1 && k <= ls_.solids.size() ? ls_.solids(k) : i;
  }
  Real basis_flow(Int basis, const RMat& f, Int j, Real mole) const {
    if (basis != 1 && basis != 2) return mole;
    Real t = 0;
    for (Int m = 1; m <= sh_.nc; ++m) t += weight(basis, m) * f(m, j);
    return t;
  }
  Real basis_solids(Int basis, Int j) const {
    if (basis != 1 && basis != 2) return st->S(j);
    Real t = 0;
    for (Int k = 1; k <= sh_.nsolid; ++k) t += weight(basis, sh_.nc + k) * st->s(k, j);
    return t;
  }

  // ---- column specifications ----
  // Specification kinds in the layout's order: flag word of KDXR_RDREA9, basis word of
  // KDXR_RDIBAS, mole value word (KDXR_KDXRC4; KDXR_RDRMOL for the ratios to the feeds), mass
  // and volume words of KDXR_RDRBAS, count word of KDXR_RDR3X6.
  struct Spec {
    int flag, basis, mole, mass, vol, count;
  };
  static constexpr Spec kSpecs[8] = {{1, 1, 6, 1, 2, 6},    {2, 2, 7, 3, 4, 7},       {3, 10, 2, 11, 12, 8},
                                     {4, 3, 4, 5, 6, 9},    {5, 11, 3, 13, 14, 10},   {6, 4, 5, 7, 8, 11},
                                     {28, 12, 13, 15, 17, 14}, {29, 12, 14, 16, 18, 14}};

  // The feed the ratio-to-feed rows divide by: the listed components of the listed feeds, each
  // at its flow factor (a varied feed counts at the flow the system gives it).
  Real listed_feed(Int f, Int basis) const {
    Real t = 0;
    for (Int q = 1; q <= ls_.rcomps.size(); ++q) {
      const Int i = ls_.rcomps(q);
      t += st->F(f) * st->z(i, f) * weight(basis, i);
    }
    return t;
  }
  Real feed_factor(Int f) const { return sh_.ffac && st->phi.size() >= f ? st->phi(f) : 1.0; }
  Real feed_total(Int basis) const {
    Real t = 0;
    for (Int a = 1; a <= ls_.rfeeds.size(); ++a) t += feed_factor(ls_.rfeeds(a)) * listed_feed(ls_.rfeeds(a), basis);
    return t;
  }
  // -target x the feed total along the flow factors that are unknowns.
  void feed_factor_entries(Int basis, Real target) {
    if (!sh_.ffac) return;
    for (Int a = 1; a <= ls_.rfeeds.size(); ++a) {
      const Int f = ls_.rfeeds(a);
      if (f >= 1 && f <= sh_.nfeed && ls_.ffcode(f) < 0)
        put(pff(f), [&, f] { return -target * listed_feed(f, basis) / sf_; });
    }
  }

  void feed_total_entries(Int basis, Real target);

  struct SpecRow;  // the flows a column target's row reads

  bool column_spec(Int kind, Int item);

  // RDBASD's last row.
  // Top-stage temperature held at its value (or at an unknown value). Once the distillate has
  // turned wholly vapour below the temperature (or wholly liquid above it) no split can reach it:
  // the row then holds the vapour fraction where it is, and the end check reports the temperature
  // the column could keep.
  bool top_temperature() {
    const bool released = KDXR_RDT1SP.on(1);
    if (values()) res(released ? 0.0 : (st->T(1) - KDXR_KDXRC4.r(10)) * st_);
    put(pT(1), [released] { return released ? 0.0 : 1.0; });
    if (variable(7)) put(pos_.of(K::RDV, 1), [released] { return released ? 1.0 : 0.0; });
    if (KDXR_RDREA9.i(18) == 2) put(pos_.of(K::PCOND_TEMP), [released] { return released ? 0.0 : -1.0; });
    return true;
  }

  // ---- design specifications ----
  // Weight of column component i (solids after the column list) in a design specification's
  // basis: 2 mole, 3 standard liquid volume, any other code mass.
  Real ds_weight(Int basis, Int i) const {
    if (basis == 2) return 1.0;
    const Int g = simulation_component(i);
    return basis == 3 ? CMPVLS(g) : CMPMW(g);
  }
  // Row-major cell (specification k, column c) of a table of NDS rows.
  Int cell(IVec t, Int k, Int c) const { return t(k + sh_.ndspec * (c - 1)); }

  struct DsEntries;  // a design specification row's entries, gathered

  struct DsRow;  // a design specification row in hand

  bool design_spec(Int k);
  bool property_row(Int k);

  Mode mode_;
  const Layout& lay_;
  const Shape& sh_;
  const Lists& ls_;
  const Positions& pos_;
  Real sf_ = 1, sh_scale_ = 1, st_ = 1;
  Int tr_ = 0;
  bool rig_ = true, nb_ = false;
  Int r_ = 0, k_ = 0;
  int why_ = 0;
  // The stage whose hydraulic properties are in hand (and whether with slopes), and the section
  // results of the walk's state.
  Int hj_ = 0;
  bool hslopes_ = false, have_sec_ = false, sec_slopes_ = false;
  // The vapour to a stage takes only the vapour parts of the feeds it meets, with the opposite
  // sign of the stage balances' entries.
  bool vapour_side_ = false;
  Real sign_ = 1.0;
  HydStage ho_;
  std::vector<Real> sec_, secd_;
  mutable std::vector<Int> feed_cols_;
  // ---- equation-oriented stream mode ----
  bool reads_feeds(Int k) const {
    switch (ls_.dstype(k)) {
      case 2: case 20: case 21: case 27: case 4: case 24: case 25: case 29: return true;
      default: return false;
    }
  }
  // The open system's hold-up (or residence-time) unknowns of stage j's kinetic reactions, given
  // the vapour and liquid reaction counts: their columns, 0 for none. The flowsheet holds them.
  std::pair<Int, Int> holdup_columns(Int j, Int nv, Int nl) const {
    Int pv = 0, pl = 0;
    if (sh_.eo) HLDCNT(j, KDXR_RDEXT2.i(31), ls_.intv, nullptr, nullptr, nullptr, nullptr, nv, nl, pv, pl, ls_.realv);
    return {pv, pl};
  }
  bool stream_rows_built();
  // The liquid drawn from a condenser that subcools its reflux leaves at the subcooled state.
  bool subcooled_draw(Int b, Int kind) const {
    return b == 1 && (kind == 0 || kind == 2) && UU_KDXRC1.i(uurc1::SUBCOOL) >= 1 && UU_KDXRC1.i(24) == 0;
  }
  Int pstream(K kind, Int k, Int slot) const { return pos_.of(kind, 0, k, slot); }
  Real xat(Int col) const { return st->X.size() >= col && col >= 1 ? st->X(col) : 0.0; }
  // The share of a feed entering whole that reaches stage j: its liquid at the liquid stage, its
  // vapour at the vapour stage.
  Real feed_share(Int f, Int j) const {
    const Real v = std::clamp(ls_.fvf(f), 0.0, 1.0);
    // (the vapour rising to a stage's trays takes the vapour part alone)
    if (vapour_side_) return vapour_share(f, j);
    return (ls_.fs1(f) == j ? 1.0 - v : 0.0) + (ls_.fs2(f) == j ? v : 0.0);
  }
  Real vapour_share(Int f, Int j) const { return ls_.fs2(f) == j ? std::clamp(ls_.fvf(f), 0.0, 1.0) : 0.0; }
  // Sum of a feed's fraction unknowns (fraction form) or component-flow unknowns.
  Real feed_sum(Int f) const {
    Real s = 0.0;
    const Int n = sh_.frac ? sh_.nc : sh_.nctot, first = sh_.frac ? 5 : 0;
    for (Int k = 1; k <= n; ++k) s += xat(pstream(K::FEED, f, first + k));
    return s;
  }
  void feed_component_entries(Int f, Int j, Int i);
  void feed_enthalpy_entries(Int f, Int j);

  // A feed the column flashes at its stage (its split is no unknown): its parts follow the feed's
  // unknowns through that flash. The feed's component flows are SF x flow x fraction (flow x SF in
  // the component-flow form); the flash is homogeneous in them at fixed molar enthalpy, so the
  // flow's entry is the part's own flow over the flow.
  bool column_flashes(Int f) const { return bit0(ls_.fflash(f)) && !sh_.flashes; }
  bool at_liquid(Int f, Int j) const { return !vapour_side_ && ls_.fs1(f) == j; }
  bool at_vapour(Int f, Int j) const { return ls_.fs2(f) == j; }
  Real split_dc(Int f, Int j, Int i, Int m) const {
    const FeedSplitDerivs& fd = d->feed;
    return (at_liquid(f, j) ? fd.dcdf(false, i, m, f) : 0.0) + (at_vapour(f, j) ? fd.dcdf(true, i, m, f) : 0.0);
  }
  Real split_dh(Int f, Int j, Int i) const {
    const FeedSplitDerivs& fd = d->feed;
    return (at_liquid(f, j) ? fd.dcdh(false, i, f) : 0.0) + (at_vapour(f, j) ? fd.dcdh(true, i, f) : 0.0);
  }
  Real split_qf(Int f, Int j, Int m) const {
    const FeedSplitDerivs& fd = d->feed;
    return (at_liquid(f, j) ? fd.dqdf(false, m, f) : 0.0) + (at_vapour(f, j) ? fd.dqdf(true, m, f) : 0.0);
  }
  Real split_qh(Int f, Int j) const {
    const FeedSplitDerivs& fd = d->feed;
    return (at_liquid(f, j) ? fd.dqdh(false, f) : 0.0) + (at_vapour(f, j) ? fd.dqdh(true, f) : 0.0);
  }
  // The share of the feed's flow that brings component i (or its enthalpy) to stage j, as the
  // split left it.
  Real split_share(Int f, Int j, Int i) const {
    const Real bt = std::clamp(ls_.fvf(f), 0.0, 1.0);
    return (at_liquid(f, j) ? (1.0 - bt) * st->xf(i, f) : 0.0) + (at_vapour(f, j) ? bt * st->yf(i, f) : 0.0);
  }
  Real split_heat_share(Int f, Int j) const {
    const Real bt = std::clamp(ls_.fvf(f), 0.0, 1.0);
    return (at_liquid(f, j) ? (1.0 - bt) * st->hlf(f) : 0.0) + (at_vapour(f, j) ? bt * st->hvf(f) : 0.0);
  }
  void flashed_feed_component_entries(Int f, Int j, Int i);
  void murphree_feed_entries(Int f, Int i, Real hv, Real ye);
  // An open feed's vapour part FB b yv(i) in the entering fraction, its total FB b in D: along the
  // feed's flow, its vapour's fraction i and its vapour fraction (flat outside [0, 1]).
  void murphree_open_feed_entries(Int f, Int i, Real hv, Real ye) {
    feed_flow_entries(f, [&] { return hv * open_b(f) * (xat(pyv(f, i)) - ye) * sf_; });
    if (lay_.flash_part(f, i)) put(pyv(f, i), [&] { return hv * st->FB(f) * open_b(f); });
    put(pfl(f, 1), [&] { return open_inside(f) ? hv * st->FB(f) * (xat(pyv(f, i)) - ye) : 0.0; });
  }
  void murphree_whole_feed_entries(Int f, Int i, Real hv, Real ye);
  void flashed_feed_enthalpy_entries(Int f, Int j);

  // ---- open feeds ----
  // A feed whose split is part of the system: its liquid (fractions xf) and vapour (yf) parts,
  // vapour fraction v, part enthalpies, flash temperature and pressure are unknowns, tied to the
  // feed by the flash rows. Its flow reaches the stages as FB (1 - b) xf and FB b yf, b = v
  // limited to [0, 1].
  bool open_feed(Int f) const { return bit0(ls_.fflash(f)) && sh_.flashes; }
  Int pxl(Int f, Int i) const { return pos_.of(K::FL_LMFRC, 0, f, i); }
  Int pyv(Int f, Int i) const { return pos_.of(K::FL_VMFRC, 0, f, i); }
  Int pfl(Int f, Int slot) const { return pos_.of(K::FL_X, 0, f, slot); }
  Int pfeed_flow(Int f) const { return pstream(K::FEED, f, sh_.frac ? 1 : sh_.nctot + 1); }
  Real open_b(Int f) const { return std::clamp(xat(pfl(f, 1)), 0.0, 1.0); }
  bool open_inside(Int f) const {
    const Real v = xat(pfl(f, 1));
    return v > 0.0 && v < 1.0;
  }
  // The feed's flow entries: one on the total flow (fraction form), one on each component flow.
  template <class F>
  void feed_flow_entries(Int f, F&& value) {
    if (sh_.frac) return put(pstream(K::FEED, f, 1), value);
    for (Int m = 1; m <= sh_.nc; ++m) put(pstream(K::FEED, f, m), value);
  }
  // The free water an open feed brings with its liquid part (a column with free water), as a share
  // of the feed: its unknown where positive.
  Real open_w(Int f) const { return sh_.fw ? std::max(0.0, xat(pfl(f, 2))) : 0.0; }
  void open_feed_component_entries(Int f, Int j, Int i);
  void open_feed_enthalpy_entries(Int f, Int j);

  // The open feed's flash, evaluated once a walk per feed: the phases' fugacity coefficients and
  // enthalpies at the flash temperature and pressure (with derivatives in the Jacobian walk), and
  // whether its vapour fraction is free or pinned.
  struct OpenFlash {
    bool ready = false;
    std::vector<Real> x, y, phil, phiv, dpldn, dpldt, dpldp, dpvdn, dpvdt, dpvdp, dhldn, dhvdn, work;
    Real phiw = 0, hl = 0, hv = 0, hw = 0, dpwdt = 0, dpwdp = 0, dhldt = 0, dhldp = 0, dhvdt = 0, dhvdp = 0;
    Real dhwdt = 0, dhwdp = 0;
    Real v = 0, w = 0, l = 0, vflag = 0, wflag = 0;
  };
  std::vector<OpenFlash> of_;
  // The feed's mole fraction i: an unknown in the fraction form, f(i)/sum(f) in the flow form.
  Real open_z(Int f, Int i) const {
    if (sh_.frac) return xat(pstream(K::FEED, f, 5 + i));
    const Real s = feed_sum(f);
    return s > 0.0 ? xat(pstream(K::FEED, f, i)) / s : 0.0;
  }
  OpenFlash& open_flash(Int f);
  // The feed's mole fraction i as a row entry: its own unknown, or each component flow's share.
  void open_z_entries(Int f, Int i) {
    if (sh_.frac) return put(pstream(K::FEED, f, 5 + i), [] { return 1.0; });
    for (Int m = 1; m <= sh_.nc; ++m)
      put(pstream(K::FEED, f, m), [&, m] {
        const Real s = feed_sum(f);
        return s > 0.0 ? ((m == i ? 1.0 : 0.0) - open_z(f, i)) / s : 0.0;
      });
  }
  bool open_material_row(Int f, Int i);
  bool open_equilibrium_row(Int f, Int i);
  bool open_flash_row(Int f, Int slot);
  bool open_water_row(Int f);
  bool open_lumped_liquid_row(Int f);
  Real phase_volume(bool vap, Int j, Real t, const std::vector<Real>& u, Real pres = -1.0) const;
  std::vector<Real> phase_flows(bool vap, Int j) const {
    std::vector<Real> u(size_t(sh_.nc), 0.0);
    for (Int i = 1; i <= sh_.nc; ++i) u[size_t(i - 1)] = vap ? st->v(i, j) : st->l(i, j);
    return u;
  }
  Real dvolume_dflow(bool vap, Int j, Real t, Int m) const;
  Real dvolume_dp(bool vap, Int j, Real t) const {
    const std::vector<Real> u = phase_flows(vap, j);
    const Real h = 1.0e-6 * st->P(j);
    return (phase_volume(vap, j, t, u, st->P(j) + h) - phase_volume(vap, j, t, u, st->P(j) - h)) / (2.0 * h);
  }
  Real dvolume_dt(bool vap, Int j, Real t) const {
    const std::vector<Real> u = phase_flows(vap, j);
    const Real h = 1.0e-3;
    return (phase_volume(vap, j, t + h, u) - phase_volume(vap, j, t - h, u)) / (2.0 * h);
  }

  // ---- decanted free water ----
  Int water() const { return UU_KDXC13.i(uufw::WATER); }
  // The free water drawn at the condenser (the decanted water less what returns with the reflux).
  Real decanted() const { return UU_KDXC11.r(uufw::FWP); }
  // Whether product p of raw code t takes the condenser's free water: a liquid draw of the whole
  // condenser liquid (code 0) or the free water itself (code 3), at a condenser that decants. A
  // copy of the free water (code 13) is the water returned with the reflux; a copy of the
  // condenser's liquid (code 10) is the reflux's hydrocarbon liquid, without it.
  bool decanted_draw(Int b, Int t) const { return b == 1 && sh_.fw && (t == 0 || t == 3 || t == 13) && pW() > 0; }
  // The free water such a product takes, and its slope in the decanted water W.
  Real decanted_share(Int t) const { return t == 13 ? free_water_split().returned : free_water_split().drawn; }
  // The decanted water's molar volume at the condenser's temperature, and its slope in that
  // temperature by central differences (the property monitor gives a volume no derivative here).
  Real free_water_volume(Real t, Real p) const {
    Real h = 0.0, v = 0.0;
    const Int* o = st->popt.size() >= 6 ? &st->popt(1) : nullptr;
    if (free_water_state(t, p, o, h, v) != 0) return 0.0;
    return v;
  }
  Real free_water_volume(Real t) const { return free_water_volume(t, st->P(1)); }
  Real dfree_water_volume_dt(Real t) const {
    const Real h = 1.0e-3;
    return (free_water_volume(t + h) - free_water_volume(t - h)) / (2.0 * h);
  }
  Real dfree_water_volume_dp(Real t) const {
    const Real p = st->P(1), h = std::max(1.0e-6 * p, 1.0e-3);
    return (free_water_volume(t, p + h) - free_water_volume(t, p - h)) / (2.0 * h);
  }
  // The column a temperature of the decanted water (or a subcooled draw) moves with, and its
  // slope there: the reflux temperature's own unknown, or T(1), which it follows only by given
  // degrees of subcooling.
  Int tw_column(bool sub) const { return sub && pSub() ? pSub() : pT(1); }
  Real tw_moves(bool sub) const { return !sub || pSub() || UU_KDXRC1.i(uurc1::SUBCOOL) == 2 ? 1.0 : 0.0; }

  bool free_water_product_row(Int p, Int slot);
  bool product_row(Int p, Int slot);
  bool product_pressure_row(Int p, Int b, Int ncmp);
  bool decanted_volume_row(Int pvol, Int b, Int pdraw, bool sub, const std::function<Real()>& factor, const std::function<Real()>& total);
  bool stage_flow_row(Int s, bool liquid);
  bool condenser_duty_row();
  bool feed_drop_row(Int f);
  bool heat_stream_row(Int s);
  bool subcooling_row();
  bool subcooling_duty_row();

  // The stage whose conversion production is in hand, and that production with its derivatives.
  Int cj_ = 0;
  std::vector<Real> cg_, cdn_, cdt_;
  // ln K and d ln K/dT of every reaction instance; the stage whose equilibrium rows are in hand,
  // their residuals and entries.
  std::vector<Real> lnk_, dlnk_;
  Int ej_ = 0;
  std::vector<Real> eqf_, eqj_;
  std::vector<Real> ones_, zeros_;  // stand-ins for coefficients and derivatives a walk has not
  // The stage whose kinetic generation is in hand.
  StageKinetics kin_;
};

}  // namespace kdx::cmb::rowwalk
