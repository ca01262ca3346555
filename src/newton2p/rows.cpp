// Rows of the two-phase Newton system: for each equation of the layout walk, its residual and its
// entries (the unknowns it depends on, in the order the pattern lists them, with their values).
// One routine per row kind serves the pattern, the residuals and the Jacobian, so that the
// Jacobian writes exactly the pattern's entries in the pattern's order.
//
// Inputs: the layout (counts, switches, lists), the column state with the stage properties and,
// for the Jacobian, the stage derivatives. Outputs: row and column lists, residual vector or
// value list. Status: 1 when the rows or entries written differ from the dimensions; kNotBuilt
// when the walk meets rows not built yet (a message names them). Kept state: none.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/numerics/records.h"
#include "engine/ppstub/records.h"
#include "engine/props/ppmon.h"
#include "engine/sizing/records.h"
#include "engine/sizing/tpsr.h"
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/newton2p/feedsplit.h"
#include "src/newton2p/freewater.h"
#include "src/newton2p/hydpack.h"
#include "src/shared/hldvar.h"
#include "src/newton2p/kinetics.h"
#include "src/newton2p/propspec.h"
#include "src/records/words.h"
#include "src/reactions/reactions.h"
#include "src/records/records.h"
#include "src/records/newton.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/weights.h"
#include "core/intv_words.h"

namespace kdx::cmb {

void StageDerivs::size(Int n_c, Int n_stg) {
  nc = n_c, nstg = n_stg;
  const size_t m = size_t(nc * nc * nstg), v = size_t(nc * nstg), s = size_t(nstg);
  for (auto* a : {&dKdl, &dKdv, &dKVdl, &dKVdv}) a->assign(m, 0.0);
  for (auto* a : {&dKdT, &dKVdT, &hLp, &hVp, &dlngdLt, &dKdP, &dKVdP}) a->assign(v, 0.0);
  for (auto* a : {&dhLdT, &dhVdT, &dhSdT, &dhLdP, &dhVdP}) a->assign(s, 0.0);
  hsubp.assign(size_t(nc), 0.0);
  KDXR_RDHDIR.clear();
  dKwdl.assign(size_t(nc), 0.0), dKwdT = 0.0, dhWdT = 0.0, dKwdP = 0.0, dhWdP = 0.0, dhWsdT = 0.0, dhWsdP = 0.0;
  dwhdl.assign(size_t(nc), 0.0), dwhdT = 0.0, dwhdP = 0.0;
  dcudt.clear();
}

void StageDerivs::restart() {
  // A member added to the record must be emptied here too.
  static_assert(sizeof(StageDerivs) ==
                36 * sizeof(std::vector<Real>) + 2 * sizeof(Int) + 8 * sizeof(Real) + sizeof(FeedSplitDerivs));
  for (auto* a : {&dKdl,  &dKdv,  &dKdT,  &dKVdl, &dKVdv, &dKVdT, &hLp,   &hVp,   &dlngdLt, &dhLdT, &dhVdT, &dhSdT,
                  &hsubp, &dKdP,  &dKVdP, &dhLdP, &dhVdP, &dcudt, &dKwdl, &dwhdl, &dgdl,    &dpLdl, &dpVdv, &dgdT,
                  &dpLdT, &dpVdT, &dgdLt, &dgdP,  &dpLdP, &dpVdP, &vbarV, &vbarL, &dVmdT,   &dVmdP, &dVldT, &dVldP})
    a->clear();
  KDXR_RDHDIR.clear();
  nc = 0, nstg = 0, dKwdT = 0.0, dhWdT = 0.0, dKwdP = 0.0, dhWdP = 0.0, dhWsdT = 0.0, dhWsdP = 0.0;
  dwhdT = 0.0, dwhdP = 0.0;
  feed.nct = feed.nf = 0;
  for (auto* a : {&feed.lcdf, &feed.lcdh, &feed.lcdp, &feed.vcdf, &feed.vcdh, &feed.vcdp, &feed.lqdf, &feed.lqdh,
                  &feed.lqdp, &feed.vqdf, &feed.vqdh, &feed.vqdp})
    a->clear();
}

void FeedSplitDerivs::size(Int n_ct, Int n_f) {
  nct = n_ct, nf = n_f;
  const size_t m = size_t(nct * nct * nf), v = size_t(nct * nf), s = size_t(nf);
  for (auto* a : {&lcdf, &vcdf}) a->assign(m, 0.0);
  for (auto* a : {&lcdh, &lcdp, &vcdh, &vcdp, &lqdf, &vqdf}) a->assign(v, 0.0);
  for (auto* a : {&lqdh, &lqdp, &vqdh, &vqdp}) a->assign(s, 0.0);
}

// The reflux's temperature: fixed (option 1) or the condenser's temperature less the degrees of
// subcooling; the open system's own unknown when the subcooling is one of its unknowns.
Real subcooled_temperature(Real t1) {
  if (UU_KDXRC1.i(uurc1::SUBCOOL) == 1 || variable(15)) return KDXR_KDXRC5.r(kdxrc5::TSUB);
  return t1 - KDXR_KDXRC5.r(kdxrc5::DTSUB);
}

namespace {

bool bit0(Int v) { return (v & 1) != 0; }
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
  // The pattern's and the Jacobian walk's trace (word 39 of ZMTH_KDXRC3): the rows and entries
  // written before each stage and after each specification block, where a count that runs apart
  // from the dimensions shows first.
  void trace(const char* label, int) override {
    if (mode_ == Mode::Pattern) return pattern_trace(label);
    if (mode_ != Mode::Jacobian || ZMTH_KDXRC3.i(39) <= 0) return;
    if (label == nullptr) {
      history(" BEFORE STAGE" + fmt::I(++traced_, 4) + " NNZ =" + fmt::I(k_, 8));
      return;
    }
    const std::string l = label;
    if (l == "After design spec" && !KDXR_RDREA8.on(rdrea8::SIMULT)) return;
    for (const char* shown : {"After last stage", "After RDV spec", "After sidedraw spec", "After free-water spec",
                              "After column spec", "After design spec"})
      if (l == shown) history(" " + l + " NNZ =" + fmt::I(k_, 8));
  }

 private:
  Int traced_ = 0;  // stages the trace has passed
  void pattern_trace(const char* label) {
    if (ZMTH_KDXRC3.i(39) <= 0) return;
    if (label == nullptr) {
      history(" BEFORE STAGE" + fmt::I(++traced_, 4) + " NEQN =" + fmt::I(r_, 6) + " NNZ =" + fmt::I(k_, 8));
      return;
    }
    const std::string l = label;
    if (l == "After design spec" && !KDXR_RDREA8.on(rdrea8::SIMULT)) return;
    for (const char* shown : {"After last stage", "After RDV spec", "After sidedraw spec", "After free-water spec",
                              "After column spec", "After design spec", "After product spec", "After heat balance spec",
                              "After flow rate spec", "After subcool duty spec", "After feed pressure drop spec",
                              "After open feed spec"})
      if (l == shown) history(" " + l + " NEQN =" + fmt::I(r_, 6) + " NNZ =" + fmt::I(k_, 8));
  }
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
  void note_unbuilt(const Item& e) {
    static const char* names[] = {"STREAM",
                                  "REACTION",
                                  "PRESSURE",
                                  "EFFICIENCY",
                                  "FEED-FACTOR",
                                  "SUBCOOLING",
                                  "FREE-WATER WITH A SUBCOOLED REFLUX",
                                  "COLUMN-SPECIFICATION",
                                  "DESIGN-SPECIFICATION",
                                  "STREAM-MODE",
                                  "STREAM-MODE PROFILE/PRESSURE/HYDRAULIC",
                                  "STREAM-MODE HOLD-UP",
                                  "STREAM-MODE SOLIDS",
                                  "STREAM-MODE HYDRAULIC",
                                  "STREAM-MODE TOTAL CONDENSER-DUTY",
                                  "STREAM-MODE FEED PRESSURE-DROP",
                                  "FREE-WATER WITHOUT WATER ON THE COLUMN LIST",
                                  "STREAM-MODE SUBCOOLED-REFLUX CONDENSER HEAT-OUTLET"};
    (void)e;
    status = kNotBuilt;
    if (unbuilt.empty()) unbuilt = names[why_];
  }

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
  // Rows of a stage are built but for reactions the rows cannot carry, stage pressures in a form
  // not built, flow factors, or free water with a subcooled reflux or a top-pressure unknown.
  bool stage_built(Int j) {
    if (sh_.eo && sh_.nsolid > 0) return why_ = 12, false;
    if (ls_.rxset.size() && ls_.rxset(j) > 0 && !reactions_built(j)) return why_ = 1, false;
    if (sh_.pv[6] && !pressures_built(j)) return why_ = 2, false;
    // The decanter of a subcooled reflux works at the reflux's temperature: not built here.
    if (sh_.fw && (UU_KDXC13.i(uufw::WATER) < 1 || UU_KDXC13.i(uufw::WATER) > sh_.nc)) return why_ = 16, false;
    // The held water of stage 1's liquid is built without vapour temperatures of their own.
    if (j == 1 && sh_.fw && UU_KDXRC1.i(uurc1::SUBCOOL) != 0 && !water_held(sh_)) return why_ = 6, false;
    return true;
  }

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
  bool pressure_segment(Int first, Int stage) {
    // The section whose stages run from first to its end stage.
    Int last = 0;
    for (Int k = 1; k <= sh_.nsec && last == 0; ++k)
      if (ls_.pend(k) >= stage && (k == 1 ? 1 : ls_.pend(k - 1)) == first) last = ls_.pend(k);
    const Int pd = pos_.of(K::PDROP_SEC, 0, first, last);
    if (!pressures_built(1) || pd == 0 || last <= first) return why_ = 10, false;
    const Real share = Real(stage - first) / Real(last - first);
    if (mode_ == Mode::Residual) res(xat(pP(stage)) - xat(pP(first)) - share * xat(pd));
    put(pP(first), [] { return -1.0; });
    put(pP(stage), [] { return 1.0; });
    put(pd, [&] { return -share; });
    return true;
  }

  // ---- hydraulics ----
  // The hydraulic rows are built for rated and sized tray and packed stages above the bottom,
  // with the stage pressures as unknowns, and with the feeds' vapour joining them through the
  // column's flash.
  bool hydraulics_built(Int j) {
    const Int q = lay_.hycode(j);
    // (the sections' drops set each stage's pressure: not the profile form's line)
    if (!pressures_built(1) || profile_form()) return why_ = 10, false;
    // (the bottom stage's vapour is the feeds' alone)
    if ((j >= sh_.nstg && !vapour_in(j)) || q < 2 || q > 6) return why_ = 13, false;
    // A feed's vapour part joins through the column's flash or the open feed's own unknowns; a
    // feed entering whole sends its vapour share (of the whole feed's composition and enthalpy,
    // as the rating takes it), its liquid share staying in the stage's liquid load.
    return true;
  }
  // Whether the vapour to stage j has unknowns of its own (feed vapour joins it).
  bool vapour_in(Int j) const { return ls_.hyflag.size() >= j && ls_.hyflag(j) > 0; }
  // The vapour part of feed f at stage j: its component flow i and its enthalpy flow.
  Real feed_vapour(Int f, Int j, Int i) const {
    if (column_flashes(f)) return st->FB(f) * std::clamp(ls_.fvf(f), 0.0, 1.0) * st->yf(i, f);
    if (open_feed(f)) return st->FB(f) * open_b(f) * xat(pyv(f, i));
    const Real a = sh_.frac ? xat(pstream(K::FEED, f, 1)) * xat(pstream(K::FEED, f, 5 + i)) : xat(pstream(K::FEED, f, i));
    return sf_ * vapour_share(f, j) * a;
  }
  Real feed_vapour_heat(Int f, Int j) const {
    if (column_flashes(f)) return st->FB(f) * std::clamp(ls_.fvf(f), 0.0, 1.0) * st->hvf(f);
    // (the part enthalpy's unknown is h over the enthalpy scale)
    if (open_feed(f)) return st->FB(f) * open_b(f) * sh_scale_ * xat(pfl(f, 4));
    const Real pf = sh_.frac ? xat(pstream(K::FEED, f, 1)) : 1.0;
    const Real ph = xat(pstream(K::FEED, f, sh_.frac ? 4 : sh_.nctot + 2));
    const Real sum = sh_.frac && sh_.flashes ? 1.0 : feed_sum(f);
    return sf_ * sh_scale_ * vapour_share(f, j) * pf * sum * ph;
  }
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
  // The shared hydraulic rows' view of stage j: its quantities, and its entries as they come.
  struct HydTerms : hyd::Terms {
    HydTerms(Rows& r, Int j, Int family = 0, Int sec = 0) : r(r), j(j), family(family), sec(sec) {}
    Real quantity(int k) const override { return r.aval(j, k); }
    void slope(int k, Real w) override { r.put(r.pa(j, k), [w] { return w; }); }
    void param(Int m, Real w) override { r.put(r.pos_.of(K::SEC, m, family, sec), [w] { return w; }); }
    Rows& r;
    Int j, family, sec;
  };
  Real aval(Int j, int k) const { return st != nullptr ? ascale(k) * xat(pa(j, k)) : 0.0; }
  Real dg(int g, Int k) const { return ho_.d[size_t(g * (sh_.nc + 2) + k)]; }

  // The stage's hydraulic properties at the current state (with their slopes in the Jacobian
  // walk): the stage's liquid at its state and load, the vapour from below at the hydraulic
  // unknowns' temperature and pressure.
  void hyd_stage(Int j) {
    const bool slopes = mode_ == Mode::Jacobian;
    if (mode_ == Mode::Pattern || (hj_ == j && hslopes_ == slopes)) return;
    std::vector<Real> lf(static_cast<size_t>(sh_.nc)), vf(lf);
    const bool own = vapour_in(j);
    for (Int i = 1; i <= sh_.nc; ++i) {
      lf[size_t(i - 1)] = st->l(i, j);
      vf[size_t(i - 1)] = !own ? st->v(i, j + 1) : code(i) >= 0 ? sf_ * xat(phy(j, HY_VTOC, i)) : 0.0;
    }
    ho_ = stage_hydraulics(sh_, ls_.complist, st->popt, j, st->T(j), st->P(j), lf.data(), st->fL(j) * st->Ls(j),
                           aval(j, 3), aval(j, 4), vf.data(), vapour_total(j), slopes);
    hj_ = j, hslopes_ = slopes;
  }
  // The section results of the walk's state, with their derivatives in the Jacobian walk.
  bool hyd_sections() {
    const bool slopes = mode_ == Mode::Jacobian;
    if (mode_ == Mode::Pattern || (have_sec_ && sec_slopes_ == slopes)) return true;
    const Int ns = sh_.nstg;
    std::vector<Real> w[tpsr::eo::kStageArrays], p(static_cast<size_t>(ns), 0.0);
    static constexpr int kFrom[tpsr::eo::kStageArrays] = {1, 2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (auto& v : w) v.assign(static_cast<size_t>(ns), 0.0);
    for (Int j = 1; j <= ns; ++j) {
      if (lay_.hycode(j) < 2) continue;
      p[size_t(j - 1)] = aval(j, 4);
      for (int k = 0; k < tpsr::eo::kStageArrays; ++k) w[k][size_t(j - 1)] = aval(j, kFrom[k]);
    }
    const Int status = section_results(sh_, ls_.intv, ls_.realv, p.data(), w, sec_, slopes ? &secd_ : nullptr);
    have_sec_ = status == 0, sec_slopes_ = slopes;
    return have_sec_;
  }

  bool hydraulic_row(const Item& e) {
    const Int j = e.s, item = e.a, b = e.b;
    if (!hydraulics_built(j)) return false;
    hyd_stage(j);
    if (item == HY_VTOC) return vapour_component_row(j, b);
    if (item == HY_VTO) return vapour_row(j, b);
    if (item == HY_L && b <= 6 && decants(j)) return decanted_liquid_row(j, int(b) - 1);
    if (item == HY_L && b <= 6) return hydraulic_liquid_row(j, int(b) - 1);
    if (item == HY_L) return hydraulic_log_row(j, b == 7);
    if (item == HY_PRDROP) return segment_drop_row(j);
    return hydraulic_result_row(j, item, b);
  }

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

  // The vapour's component flow i: the stage below's and the feeds'.
  bool vapour_component_row(Int j, Int i) {
    const bool below = j < sh_.nstg;
    if (mode_ == Mode::Residual) {
      Real flow = below ? st->v(i, j + 1) : 0.0;
      for (Int f = 1; f <= sh_.nfeed; ++f)
        if (feed_vapour_loads(sh_, ls_, f, j)) flow += feed_vapour(f, j, i);
      res(xat(phy(j, HY_VTOC, i)) - flow / sf_);
    }
    feed_vapour_entries(j, [&](Int f) { feed_component_entries(f, j, i); });
    if (below) put(pv(i, j + 1), [&] { return -chain_v(i, j + 1) / sf_; });
    put(phy(j, HY_VTOC, i), [] { return 1.0; });
    return true;
  }

  // Row b of the vapour to stage j: its mass and volume flows, temperature, pressure, molar
  // enthalpy, molecular weight, density and viscosity.
  bool vapour_row(Int j, Int b) {
    const Real sf = sf_, shf = sf_ * sh_scale_, s19 = DU_RDREA4.r(19), s20 = DU_RDREA4.r(20);
    const bool own = vapour_in(j);
    const Real G = mode_ == Mode::Pattern ? 0.0 : vapour_total(j);
    auto ax = [&](int k) { return pa(j, k); };
    auto yv = [&](auto&& dflow) { vapour_flow_entries(j, own, dflow); };
    auto tv_entry = [&](auto&& dt) { put(ax(3), [&] { return dt() / st_; }); };
    auto pv_entry = [&](auto&& dp) { put(ax(4), [&] { return dp() * sp(); }); };
    switch (b) {
      case 1: {  // vapour mass flow
        if (mode_ == Mode::Residual) res((aval(j, 1) - ho_.O(25)) / sf);
        yv([&](Int m) { return -(dg(4, m - 1) * G + ho_.O(20)) / sf; });
        put(ax(1), [] { return 1.0; });
        return true;
      }
      case 2: {  // vapour volume flow
        if (mode_ == Mode::Residual) res((aval(j, 2) - ho_.O(26)) / sf);
        yv([&](Int m) { return -(dg(5, m - 1) * G + ho_.O(21)) / sf; });
        tv_entry([&] { return -dg(5, sh_.nc) * G / sf; });
        pv_entry([&] { return -dg(5, sh_.nc + 1) * G / sf; });
        put(ax(2), [] { return 1.0; });
        return true;
      }
      case 3: {  // its temperature: the stage below's, or the one of the mixture's enthalpy
        if (own) {
          const Real h = aval(j, 5);
          if (mode_ == Mode::Residual) res((h - ho_.O(24)) * G / shf);
          yv([&](Int m) { return (-dg(7, m - 1) * G + (h - ho_.O(24))) / shf; });
          tv_entry([&] { return -dg(7, sh_.nc) * G / shf; });
          pv_entry([&] { return -dg(7, sh_.nc + 1) * G / shf; });
          put(ax(5), [&] { return G * sh_scale_ / shf; });
          return true;
        }
        // (the vapour's own temperature under a thermal Murphree efficiency)
        if (mode_ == Mode::Residual) res(xat(ax(3)) - (sh_.tv ? st->TV(j + 1) : st->T(j + 1)) * st_);
        put(sh_.tv ? pTV(j + 1) : pT(j + 1), [] { return -1.0; });
        put(ax(3), [] { return 1.0; });
        return true;
      }
      case 4: {  // its pressure: the stage below's
        const Int from = j == sh_.nstg || (own && KDXR_RDTPSR.on(61)) ? j : j + 1;
        if (mode_ == Mode::Residual) res(xat(ax(4)) - st->P(from) / sp());
        put(pP(from), [] { return -1.0; });
        put(ax(4), [] { return 1.0; });
        return true;
      }
      case 5: {  // its molar enthalpy carries the stage below's vapour enthalpy
        const Real h = aval(j, 5);
        const bool below = j < sh_.nstg;
        if (mode_ == Mode::Residual) {
          Real q = below ? st->Vs(j + 1) * st->hV(j + 1) : 0.0;
          for (Int f = 1; f <= sh_.nfeed && own; ++f)
            if (feed_vapour_loads(sh_, ls_, f, j)) q += feed_vapour_heat(f, j);
          res((h * G - q) / shf);
        }
        if (own) feed_vapour_entries(j, [&](Int f) { feed_enthalpy_entries(f, j); });
        if (below) {
          for (Int m = 1; m <= sh_.nc; ++m)
            if (code(m) >= 0)
              put(pv(m, j + 1), [&, m] { return ((own ? 0.0 : h) - d->hvp(m, j + 1)) * chain_v(m, j + 1) / shf; });
          put(pT(j + 1), [&] { return -st->Vs(j + 1) * d->dhVdT[size_t(j)] / (shf * st_); });
          put(pP(j + 1), [&] { return -st->Vs(j + 1) * d->dhVdP[size_t(j)] * sp() / shf; });
        }
        if (own) yv([&](Int) { return h / shf; });
        put(ax(5), [&] { return G * sh_scale_ / shf; });
        return true;
      }
      case 6: {  // molecular weight
        const Real a = aval(j, 6);
        if (mode_ == Mode::Residual) res((a - ho_.O(20)) * G / sf);
        yv([&](Int m) { return (-dg(4, m - 1) * G + (a - ho_.O(20))) / sf; });
        put(ax(6), [&] { return G / sf; });
        return true;
      }
      case 7: {  // density, as molecular weight over molar volume
        const Real a = aval(j, 7);
        if (mode_ == Mode::Residual) res((ho_.O(21) * a - ho_.O(20)) * G / sf);
        yv([&](Int m) { return ((dg(5, m - 1) * a - dg(4, m - 1)) * G + ho_.O(21) * a - ho_.O(20)) / sf; });
        tv_entry([&] { return dg(5, sh_.nc) * a * G / sf; });
        pv_entry([&] { return dg(5, sh_.nc + 1) * a * G / sf; });
        put(ax(7), [&] { return ho_.O(21) * s19 * G / sf; });
        return true;
      }
      default: {  // viscosity
        const Real a = aval(j, 8), sc = sf * s20;
        if (mode_ == Mode::Residual) res((a - ho_.O(23)) * G / sc);
        yv([&](Int m) { return (-dg(6, m - 1) * G + (a - ho_.O(23))) / sc; });
        tv_entry([&] { return -dg(6, sh_.nc) * G / sc; });
        pv_entry([&] { return -dg(6, sh_.nc + 1) * G / sc; });
        put(ax(8), [&] { return G * s20 / sc; });
        return true;
      }
    }
  }

  // The stage's drop is its pressure segment's.
  bool segment_drop_row(Int j) {
    const Int k = hyd_segment(j);
    const Int first = k <= 1 ? 1 : ls_.pend(k - 1), last = k >= 1 ? ls_.pend(k) : 0;
    const Int pd = pos_.of(K::PDROP_SEC, 0, first, last);
    if (pd == 0) return why_ = 10, false;
    if (mode_ == Mode::Residual) res(xat(pa(j, 17)) - xat(pd));
    put(pd, [] { return -1.0; });
    put(pa(j, 17), [] { return 1.0; });
    return true;
  }

  // The pressure segment whose drop stage j's drop is.
  Int hyd_segment(Int j) const {
    const IVec seg = work_list(KDXR_RDWRK2.i(78), sh_.nstg);
    return seg.size() >= j ? seg(j) : 0;
  }

  // Rows of the stage's liquid (t = 0 mass flow, 1 volume flow, 2 molecular weight, 3 density,
  // 4 viscosity, 5 surface tension); the load is fL Lt, the intensive rows are weighted by Lt.
  bool hydraulic_liquid_row(Int j, int t) {
    const Real sf = sf_, s19 = DU_RDREA4.r(19), s20 = DU_RDREA4.r(20), s21 = DU_RDREA4.r(21);
    const bool values = mode_ != Mode::Pattern;
    // The stage's liquid total is the sum of its component flows (as the product rows take it).
    const Real lt = values ? st->Ls(j) : 0.0, fl = values ? st->fL(j) : 0.0, lh = fl * lt;
    const Real a = values ? aval(j, 9 + t) : 0.0;
    const bool draw = j < sh_.nstg && t <= 1;
    // Row value r(flows, Lt) and its slopes: dr/dl_m from the intensive group, dr/dLt.
    Real r = 0.0, sc = sf;
    std::function<Real(Int)> dl;
    std::function<Real()> dlt, dt, dp, dfl, down;
    if (values) switch (t) {
      case 0:
        r = a - ho_.O(13) * lh;
        dl = [&](Int m) { return -dg(0, m - 1) * lh; };
        dlt = [&] { return -ho_.O(13) * fl; };
        dfl = [&] { return -ho_.O(13) * lt; };
        down = [&] { return sf; };
        break;
      case 1:
        r = a - ho_.O(14) * lh;
        dl = [&](Int m) { return -dg(1, m - 1) * lh; };
        dlt = [&] { return -ho_.O(14) * fl; };
        dt = [&] { return -dg(1, sh_.nc) * lh; };
        dp = [&] { return -dg(1, sh_.nc + 1) * lh; };
        dfl = [&] { return -ho_.O(14) * lt; };
        down = [&] { return sf; };
        break;
      case 2:
        r = (a - ho_.O(13)) * lt;
        dl = [&](Int m) { return -dg(0, m - 1) * lt; };
        dlt = [&] { return a - ho_.O(13); };
        down = [&] { return lt; };
        break;
      case 3:
        r = (ho_.O(14) * a - ho_.O(13)) * lt;
        dl = [&](Int m) { return (dg(1, m - 1) * a - dg(0, m - 1)) * lt; };
        dlt = [&] { return ho_.O(14) * a - ho_.O(13); };
        dt = [&] { return dg(1, sh_.nc) * a * lt; };
        dp = [&] { return dg(1, sh_.nc + 1) * a * lt; };
        down = [&] { return ho_.O(14) * s19 * lt; };
        break;
      case 4:
        sc = sf * s20;
        r = (a - ho_.O(16)) * lt;
        dl = [&](Int m) { return -dg(2, m - 1) * lt; };
        dlt = [&] { return a - ho_.O(16); };
        dt = [&] { return -dg(2, sh_.nc) * lt; };
        dp = [&] { return -dg(2, sh_.nc + 1) * lt; };
        down = [&] { return s20 * lt; };
        break;
      default:
        sc = sf * s21;
        r = (a - ho_.O(19)) * lt;
        dl = [&](Int m) { return -dg(3, m - 1) * lt; };
        dlt = [&] { return a - ho_.O(19); };
        dt = [&] { return -dg(3, sh_.nc) * lt; };
        dp = [&] { return -dg(3, sh_.nc + 1) * lt; };
        down = [&] { return s21 * lt; };
        break;
    }
    if (t == 4) sc = sf * s20;
    if (t == 5) sc = sf * s21;
    if (mode_ == Mode::Residual) res(r / sc);
    for (Int m = 1; m <= sh_.nc; ++m)
      if (code(m) <= 0) put(pl(m, j), [&, m] { return (dl(m) + dlt()) * chain_l(m, j) / sc; });
    if (t == 1 || t >= 3) {
      put(pT(j), [&] { return dt() / (sc * st_); });
      put(pP(j), [&] { return dp() * sp() / sc; });
    }
    if (draw) put(pfL(j), [&] { return dfl() / sc; });
    put(pa(j, 9 + t), [&] { return down() / sc; });
    return true;
  }

  // Whether stage j's liquid has the decanted free water beside it (a rated condenser that decants).
  bool decants(Int j) const { return j == 1 && sh_.fw && pW() > 0; }

  // Rows of a decanting condenser's liquid, both liquids together: the stage's own at the load
  // Lh = fL Lt and the decanted water Wf beside it. Each molar property v the rows read is carried
  // as a flow X = v Lh + vw Wf (the whole liquid's value times Lt = Lh + Wf); a row is
  // base + kt Lt + sum of k X over the four properties (molecular weight, molar volume,
  // viscosity, surface tension: groups 0 to 3 and values O1/O7, O2/O8, O3/O9, O6/O12).
  bool decanted_liquid_row(Int j, int t) {
    const Real s19 = DU_RDREA4.r(19), s20 = DU_RDREA4.r(20), s21 = DU_RDREA4.r(21);
    static constexpr int kOwn[4] = {1, 2, 3, 6}, kWater[4] = {7, 8, 9, 12};
    const bool values = mode_ != Mode::Pattern;
    const Real ls = values ? st->Ls(j) : 0.0, fl = values ? st->fL(j) : 0.0, lh = fl * ls;
    const Real wf = values ? decanted_water() : 0.0, lt = lh + wf;
    const Real a = values ? aval(j, 9 + t) : 0.0;
    const auto carried = [&](int g) { return values ? ho_.O(kOwn[g]) * lh + ho_.O(kWater[g]) * wf : 0.0; };
    Real base = 0.0, kt = 0.0, k[4] = {0.0, 0.0, 0.0, 0.0}, sc = sf_, own = 0.0;
    switch (t) {
      case 0: base = a, k[0] = -1.0, own = sf_; break;                   // mass flow
      case 1: base = a, k[1] = -1.0, own = sf_; break;                   // volume flow
      case 2: kt = a, k[0] = -1.0, own = lt; break;                      // molecular weight
      case 3: k[1] = a, k[0] = -1.0, own = carried(1) * s19; break;      // density
      case 4: kt = a, k[2] = -1.0, sc = sf_ * s20, own = s20 * lt; break;  // viscosity
      default: kt = a, k[3] = -1.0, sc = sf_ * s21, own = s21 * lt; break;  // surface tension
    }
    // The row's slopes along Lh and Wf, and (through the liquid's composition, its temperature
    // and pressure) along the groups of the properties it carries.
    Real r = base + kt * lt, dlh = kt, dwf = kt;
    for (int g = 0; g < 4 && values; ++g)
      if (k[g] != 0.0) r += k[g] * carried(g), dlh += k[g] * ho_.O(kOwn[g]), dwf += k[g] * ho_.O(kWater[g]);
    const auto through = [&](Int m) {
      Real v = 0.0;
      for (int g = 0; g < 4; ++g) v += k[g] * lt * dg(g, m);
      return v;
    };
    if (mode_ == Mode::Residual) res(r / sc);
    for (Int m = 1; m <= sh_.nc; ++m)
      if (code(m) <= 0) put(pl(m, j), [&, m] { return (through(m - 1) + dlh * fl) * chain_l(m, j) / sc; });
    put(pW(), [&] { return dwf * decanted_water_slope() / sc; });
    if (t == 1 || t >= 3) {
      put(pT(j), [&] { return through(sh_.nc) / (sc * st_); });
      put(pP(j), [&] { return through(sh_.nc + 1) * sp() / sc; });
    }
    if (j < sh_.nstg) put(pfL(j), [&] { return dlh * ls / sc; });
    put(pa(j, 9 + t), [&] { return own / sc; });
    return true;
  }

  // The flow parameter and the reduced vapour load on the logarithms of the unknowns.
  bool hydraulic_log_row(Int j, bool flow_parameter) {
    HydTerms t(*this, j);
    const Real r = flow_parameter ? hyd::flow_parameter_row(t) : hyd::reduced_load_row(t);
    if (mode_ == Mode::Residual) res(r);
    return true;
  }

  // A row on a section result: the unknown less the library's value, its entries the library's
  // slopes along the stage's inputs and its section's parameters.
  bool hydraulic_result_row(Int j, Int item, Int b) {
    namespace eo = tpsr::eo;
    if (!hyd_sections()) {
      fail_hydraulics();
      return true;
    }
    int k = 0, q = 1;
    Int own = 0;
    Real sc = 1.0;
    switch (item) {
      case HY_PDROPBL: k = eo::kDrop, own = pa(j, 17), sc = sp(); break;
      case HY_DRY: k = eo::kDry, own = phy(j, HY_DRY), sc = sp(); break;
      case HY_HEAD: k = eo::kHead, own = phy(j, HY_HEAD), sc = DU_RDREA4.r(22); break;
      case HY_FLD: k = eo::kFlood, own = phy(j, HY_FLD); break;
      case HY_HLD: k = eo::kHoldup, own = phy(j, HY_HLD); break;
      case HY_DIAM: k = eo::kDiameter, own = phy(j, HY_DIAM); break;
      case HY_PANEL: {
        const int x = int(b % 10);
        k = eo::kPanelFlood + x - 1, q = int(b / 10), own = phy(j, HY_PANEL, b), sc = x == 2 ? sp() : 1.0;
        break;
      }
      default: return why_ = 13, false;
    }
    const Int ns = sh_.nstg, slot = eo::slot(ns, k, q, j);
    // A bed whose data give no hold-up (or a flooded one) leaves the held liquid without a value.
    if (k == eo::kHoldup && mode_ != Mode::Pattern && !(sec_[size_t(slot)] > 0.0)) {
      if (status != kHydraulicsLost)
        block_message("CMBALF", 1, 2,
                      {"THE PACKING RATING GIVES NO LIQUID HOLD-UP FOR A STAGE WHOSE HOLD-UP IS GIVEN",
                       "(FLOODED, OR WITHOUT THE PACKING'S SPECIFIC AREA AND VOID FRACTION)."});
      status = kHydraulicsLost;
      return true;
    }
    // The section's parameters: a rated packed section's three (family 1), a rated tray
    // section's first five or, with its dry drop and head, all seven (family 2), a sized packed
    // section's four (family 3) and a sized tray section's three (family 4).
    const Int code = lay_.hycode(j), sec = hyd_section(j);
    const Int family = code == 2 ? 1 : code <= 4 ? 2 : code == 5 ? 3 : 4;
    const Int np = code == 2 ? 3 : code == 3 ? 5 : code == 4 ? 7 : code == 5 ? 4 : 3;
    HydTerms t(*this, j, family, sec);
    const Real target = hyd::section_row(t, sec_, mode_ == Mode::Jacobian ? &secd_ : nullptr, ns, j, k, q, int(np), sc);
    if (mode_ == Mode::Residual) res(xat(own) - target);
    put(own, [] { return 1.0; });
    return true;
  }
  // The place among its family's sections of stage j's section.
  Int hyd_section(Int j) const {
    const IVec num = work_list(KDXR_RDTPSR.i(73), sh_.nstg);
    return num.size() >= j ? num(j) : 0;
  }

  bool row(const Item& e) {
    switch (e.kind) {
      case K::CMASSBL: return stage_built(e.s) && component_balance(e.s, e.a);
      case K::TLIQBAL: return stage_built(e.s) && total_liquid(e.s);
      case K::TVAPBAL: return stage_built(e.s) && total_vapour(e.s);
      case K::PHSEQBL: return stage_built(e.s) && phase_equilibrium(e.s, e.a);
      case K::ENERGBL: return stage_built(e.s) && energy_balance(e.s);
      case K::RDVSPEC: return stage_built(1) && top_ratio();
      case K::LQSDRBL: return stage_built(e.s) && side_draw(e.s, true);
      case K::VPSDRBL: return stage_built(e.s) && side_draw(e.s, false);
      case K::FREEWEQ: return stage_built(1) && free_water_row();
      case K::SPECEQ: return stage_built(1) && column_spec(e.a, e.b);
      case K::PCOND_TEMPEQ: return stage_built(1) && top_temperature();
      case K::DSEQ: return stage_built(1) && design_spec(e.a);
      case K::RXNEQ: return stage_built(e.s) && equilibrium_row(e.s, e.a);
      case K::TEMPVEQ: return stage_built(e.s) && vapour_temperature(e.s);
      case K::PRODREL: return stream_rows_built() && product_row(e.a, e.b);
      case K::HSTRBAL: return stream_rows_built() && heat_stream_row(e.s);
      case K::TOTLIQF: return stream_rows_built() && stage_flow_row(e.s, true);
      case K::TOTVAPF: return stream_rows_built() && stage_flow_row(e.s, false);
      case K::FL_CMASSBL: return stream_rows_built() && open_material_row(e.a, e.b);
      case K::FL_PHSEQBL: return stream_rows_built() && open_equilibrium_row(e.a, e.b);
      case K::FL_XEQ: return stream_rows_built() && open_flash_row(e.a, e.b);
      case K::PSPECEQ: return stream_rows_built() && pressure_spec(e.a);
      case K::PDROP_SECEQ: return stream_rows_built() && pressure_segment(e.a, e.b);
      case K::HYEQ: return stream_rows_built() && hydraulic_row(e);
      case K::SCTEMPEQ: return stream_rows_built() && subcooling_row();
      case K::SCDUTYEQ: return stream_rows_built() && subcooling_duty_row();
      case K::TCONDEQ: return stream_rows_built() && condenser_duty_row();
      case K::PRDROPEQ: return stream_rows_built() && feed_drop_row(e.a);
      default: return why_ = 10, false;
    }
  }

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
  bool reactions_built(Int j) const {
    if (!kinetics_built(ls_, j)) return false;
    const Int ne = rxcount(j, 1), first = ne > 0 ? ls_.rxfirst(7 * (set_of(j) - 1) + 1) : 0;
    for (Int r = first; r < first + ne; ++r) {
      switch (ls_.rxtype(r)) {
        case 0: case 1: case 2: case 5: case 7: case 8: case 9: case 10: case 12: case 15: case 17: case 18: case 19:
          break;
        case 4: case 6: case 14: case 16:
          if (!volume_ready(ls_.rxtype(r))) return false;
          break;
        case 3:
          if (UU_KDXC13.i(uufw::WATER) < 1) return false;
          break;
        default: return false;
      }
    }
    const Int nk = kinetic_vapour(ls_, j) + kinetic_liquid(ls_, j), k0 = nk > 0 ? ls_.rxfirst(7 * (set_of(j) - 1) + 3) : 0;
    for (Int r = k0; r < k0 + nk; ++r)
      if (!volume_ready(ls_.rxtype(r))) return false;
    return true;
  }
  // Whether an equilibrium row of stored basis code c carries the total-liquid entry: the local
  // model's activity coefficients follow the total liquid flow in the total-flow form.
  bool total_liquid_entry(Int c) const { return sh_.kliqsq && total_liquid_basis_code(c); }
  // The distinct key components of stage j's conversion reactions, in order.
  std::vector<Int> keys(Int j) const {
    std::vector<Int> k;
    const Int c7 = rxcount(j, 7), first = c7 > 0 ? ls_.rxfirst(7 * (set_of(j) - 1) + 7) : 0;
    for (Int r = 0; r < c7; ++r) {
      const Int c = ls_.saltcomp(first + r);
      if (c >= 1 && c <= sh_.nc && std::find(k.begin(), k.end(), c) == k.end()) k.push_back(c);
    }
    return k;
  }
  // Production of stage j's conversion reactions with its derivatives, evaluated once a stage;
  // the residual walk leaves it in the column's production array for the results.
  void convert(Int j) {
    if (cj_ == j) return;
    cj_ = j;
    const Int nc = sh_.nc, c7 = rxcount(j, 7);
    cg_.assign(size_t(nc), 0.0), cdn_.assign(size_t(nc * std::max<Int>(c7, 1)), 0.0), cdt_.assign(size_t(nc), 0.0);
    if (c7 > 0) {
      const Int first = ls_.rxfirst(7 * (set_of(j) - 1) + 7);
      Int e0 = 0;
      for (Int k = 1; k < j; ++k) e0 += rxcount(k, 7);
      const Int mode = mode_ == Mode::Jacobian ? 2 : 0, setword = 0;
      std::vector<Real> ext(size_t(c7), 0.0), conv(size_t(c7), 0.0), g12(size_t(nc), 0.0), work(size_t(2 * nc), 0.0);
      std::vector<Int> flag(size_t(c7), -1);
      std::vector<Real> fixed(size_t(c7), 0.0), coef(size_t(4 * c7), DMS_RGLOB.r(dmsw::RMISS));
      for (Int r = 1; r <= c7; ++r) {
        if (st->cvflag.size() >= e0 + r) flag[size_t(r - 1)] = st->cvflag(e0 + r);
        if (st->cvfixed.size() >= e0 + r) fixed[size_t(r - 1)] = st->cvfixed(e0 + r);
        for (Int c = 1; c <= 4 && st->cvcoef.size() >= 4 * (first + r - 1); ++c)
          coef[size_t(4 * (r - 1) + c - 1)] = st->cvcoef(4 * (first + r - 2) + c);
      }
      const Real step = DU_RDREA4.r(14);
      RDCONV(j, c7, st->T.data(), st->v.data(), st->l.data(), ls_.complist.data(), st->Ff.data(), ls_.excl.data(),
             &ls_.stoich((first - 1) * nc + 1), &ls_.saltcomp(first), flag.data(), coef.data(), fixed.data(),
             ext.data(), conv.data(), cg_.data(), cdn_.data(), cdt_.data(), g12.data(), g12.data(), work.data(), setword,
             step, mode);
      for (Int r = 1; mode_ == Mode::Residual && r <= c7; ++r) {
        if (st->cvext.size() >= e0 + r) st->cvext(e0 + r) = ext[size_t(r - 1)];
        if (st->cvconv.size() >= e0 + r) st->cvconv(e0 + r) = conv[size_t(r - 1)];
      }
    }
    if (mode_ == Mode::Residual && st->G3.rows() == nc)
      for (Int i = 1; i <= nc; ++i) st->G3(i, j) = cg_[size_t(i - 1)];
  }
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
  // With free water present the condenser liquid holds water at its saturation, Kw x(water) = 1;
  // without it the decanted flow is held at zero.
  bool free_water_row() {
    const Int iw = UU_KDXC13.i(uufw::WATER);
    const bool sat = UU_KDXC12.on(2);
    const EqState* s = st;
    if (values()) res(sat ? (DU_RDREA4.r(11) * s->l(iw, 1) - s->Ls(1)) / sf_ : free_water_unknown());
    for (Int m = 1; m <= sh_.nc; ++m)
      if (code(m) <= 0)
        put(pl(m, 1), [&] {
          if (!sat) return 0.0;
          const Real v = (m == iw ? DU_RDREA4.r(11) : 0.0) + s->l(iw, 1) * d->dKwdl[size_t(m - 1)] - 1.0;
          return v * chain_l(m, 1) / sf_;
        });
    put(pW(), [&] { return sat ? 0.0 : 1.0; });
    // (beside a subcooled reflux Kw is taken at the reflux's temperature: its slope is in that)
    put(tw_column(water_subcooled()), [&] { return sat ? s->l(iw, 1) * d->dKwdT / (sf_ * st_) : 0.0; });
    if (sh_.pv[6]) pslope(1, [&] { return sat ? s->l(iw, 1) * d->dKwdP * sp() / sf_ : 0.0; });
    return true;
  }

  // ---- component balances ----
  // The net inflow of component i to stage j (a solid's, k = i - NC): the flows from the
  // neighbours less the stage's products, its feeds, the decanted water and what the conversion
  // and kinetic reactions produce.
  Real component_net_inflow(Int j, Int i, bool solid) {
    const Int n = sh_.nstg, nc = sh_.nc;
    const EqState& s = *st;
    Real r = 0;
    if (!solid) {
      if (!no_bottom_liquid(j)) r -= s.fL(j) * s.l(i, j);
      if (!no_vapour_product(j)) r -= s.fV(j) * s.v(i, j);
      if (j > 1) r += s.l(i, j - 1);
      if (j < n) r += s.v(i, j + 1);
    } else {
      const Int k = i - nc;
      if (!no_bottom_liquid(j)) r -= s.fL(j) * s.s(k, j);
      if (j > 1) r += s.s(k, j - 1);
    }
    r += feed(i, j);
    if (!solid && water_at(i, j)) r += fw_flow(j);
    if (!solid && (rxcount(j, 7) > 0 || st->G3.rows() == nc)) {
      convert(j);
      r += cg_[size_t(i - 1)];
    }
    if (!solid && kinetic_vapour(ls_, j) + kinetic_liquid(ls_, j) > 0) {
      RDKINR(sh_, ls_, *st, j, mode_ == Mode::Jacobian ? 2 : 0, kin_, d);
      if (!kin_.missing.empty()) fail_user_kinetics();
      r += kin_.g[size_t(i - 1)];
    }
    return r;
  }

  // Equilibrium reactions and salts: the stage produces nu x extent, the extents being unknowns;
  // a salt's extent dissolves its solid (the solid's coefficient -1, behind the column list). Adds
  // to the balance's residual and the stage's production, and writes the extents' entries.
  void reaction_extent_terms(Int j, Int i, bool solid) {
    const Int nc = sh_.nc;
    const Real sf = sf_;
    const Int first = ls_.rxfirst(7 * (set_of(j) - 1) + 1), ne = rxcount(j, 1), nrx = ne + rxcount(j, 2);
    const Real eps = DMS_RGLOB.r(dmsw::FLOOR);
    for (Int r = first; r < first + nrx; ++r) {
      const bool salt = r >= first + ne;
      if (solid && !(salt && ls_.saltrx.size() >= r && ls_.saltrx(r) == i)) continue;
      const Real nu = solid ? -1.0 : ls_.stoich((r - 1) * nc + i);
      if (std::fabs(nu) < eps) continue;
      const Int col = pos_.of(K::REXT, j, r);
      if (mode_ == Mode::Residual && st->X.size() >= col) {
        out(r_) += nu * st->X(col) / sf;
        // The stage's production for the results, after the conversion reactions' share.
        if (!solid && st->G3.rows() == nc) st->G3(i, j) += nu * st->X(col);
        if (solid && st->Gs.rows() == sh_.nsolid) st->Gs(i - nc, j) += nu * st->X(col);
      }
      put(col, [&] { return nu / sf; });
    }
  }

  // Component i's balance on stage j (a solid's after the column components): what enters less
  // what leaves, fed, decanted and produced; its residual, then its entries.
  bool component_balance(Int j, Int i) {
    const Int n = sh_.nstg, nc = sh_.nc;
    const bool solid = i > nc;
    const Int c = solid ? -2 : code(i);
    const Real sf = sf_;
    if (values()) res(component_net_inflow(j, i, solid) / sf);
    // Kinetic reactions: the generation follows the stage's own flows (all of a phase's flows
    // when that phase reacts) and its temperature.
    // A user routine's generation follows both phases' flows whichever phase its reactions name.
    Int nkv = solid ? 0 : kinetic_vapour(ls_, j), nkl = solid ? 0 : kinetic_liquid(ls_, j);
    if (nkv + nkl > 0 && user_kinetics(ls_, j)) nkv = nkl = nkv + nkl;
    const bool kin = nkv + nkl > 0;
    if (kin && mode_ == Mode::Jacobian) {
      RDKINR(sh_, ls_, *st, j, 2, kin_, d);
      if (!kin_.missing.empty()) fail_user_kinetics();
    }
    // Conversion reactions: the production follows each key component's inflow and the stage
    // temperature.
    const bool reacts = !solid && rxcount(j, 7) > 0;
    const std::vector<Int> key = reacts ? keys(j) : std::vector<Int>();
    if (reacts && mode_ == Mode::Jacobian) convert(j);
    auto dgk = [&](Int k) { return reacts && mode_ == Mode::Jacobian ? dconv(j, i, k) : 0.0; };
    // A solid is known by its place after the column components.
    const bool liq = !solid && c <= 0, vap = !solid && c >= 0;
    if (j > 1 && liq) put(pl(i, j - 1), [&] { return (1.0 + dgk(i)) * chain_l(i, j - 1) / sf; });
    if (j > 1 && solid) put(ps(i - nc, j - 1), [&] { return 1.0 / sf; });
    if (liq && nkl > 0) {
      for (Int m = 1; m <= nc; ++m)
        if (code(m) <= 0)
          put(pl(m, j), [&] {
            const Real own = m == i && !no_bottom_liquid(j) ? st->fL(j) : 0.0;
            return (kin_.dl(nc, i, m) - own) * chain_l(m, j) / sf;
          });
      // The local model's activity coefficients follow the total liquid in the total-flow form.
      if (sh_.kliqsq) put(pLt(j), [&] { return kin_.dglda[size_t(i - 1)] * chain(pLt(j), st->Lt(j)) / sf; });
    } else if (liq && !no_bottom_liquid(j)) {
      put(pl(i, j), [&] { return -st->fL(j) * chain_l(i, j) / sf; });
    }
    if (vap && (j > 1 || sh_.ktop != 0)) {
      if (nkv > 0) {
        for (Int m = 1; m <= nc; ++m)
          if (code(m) >= 0)
            put(pv(m, j), [&] {
              return (kin_.dv(nc, i, m) - (m == i ? st->fV(j) : 0.0)) * chain_v(m, j) / sf;
            });
      } else {
        put(pv(i, j), [&] { return -st->fV(j) * chain_v(i, j) / sf; });
      }
    }
    if (solid && !no_bottom_liquid(j)) put(ps(i - nc, j), [&] { return -st->fL(j) / sf; });
    if (j < n) put(pfL(j), [&] { return -(solid ? st->s(i - nc, j) : st->l(i, j)) / sf; });
    if (!solid && j > 1) put(pfV(j), [&] { return -st->v(i, j) / sf; });
    // Feed factors: the feed itself and, through the keys' inflow, the conversion production.
    for (Int f = 1; f <= sh_.nfeed; ++f)
      if (factor_feed(f, j))
        put(pff(f), [&] {
          Real d = dfeed(f, j, i);
          for (Int k : key) d += dgk(k) * dfeed(f, j, k);
          return d / sf;
        });
    if (!solid && water_at(i, j)) put(pW(), [&] { return fw_slope(j) / sf; });
    if (j < n && vap) put(pv(i, j + 1), [&] { return (1.0 + dgk(i)) * chain_v(i, j + 1) / sf; });
    for (Int k : key)
      if (j > 1 && liq && k != i && code(k) <= 0)
        put(pl(k, j - 1), [&] { return dgk(k) * chain_l(k, j - 1) / sf; });
    for (Int k : key)
      if (j < n && vap && k != i && code(k) >= 0)
        put(pv(k, j + 1), [&] { return dgk(k) * chain_v(k, j + 1) / sf; });
    if (reacts || kin)
      put(pT(j), [&] {
        return ((reacts ? cdt_[size_t(i - 1)] : 0.0) + (kin ? kin_.dgdt[size_t(i - 1)] : 0.0)) / (sf * st_);
      });
    // (a solid's row too, as the dimensions count it, with nothing in it)
    if (sh_.pv[6] && kinetic_vapour(ls_, j) + kinetic_liquid(ls_, j) > 0) {
      auto g = [&] { return solid ? 0.0 : kin_.dgdp[size_t(i - 1)] * sp() / sf; };
      if (!profile_form()) {
        put(pP(j), g);
      } else {
        // (every profile unknown, whether or not the stage's pressure depends on it)
        ProfileSlopes acc;
        paccum(acc, j, g);
        pwrite(acc);
      }
    }
    if (kin) {
      const auto [hv, hl] = holdup_columns(j, nkv, nkl);
      if (hv >= 1) put(hv, [&] { return kin_.dgdhv[size_t(i - 1)] / sf; });
      if (hl >= 1) put(hl, [&] { return kin_.dgdhl[size_t(i - 1)] / sf; });
    }
    if (rxcount(j, 1) + rxcount(j, 2) > 0) reaction_extent_terms(j, i, solid);
    if (sh_.eo && !bit0(ls_.excl(j)))
      for (Int f = 1; f <= sh_.nfeed; ++f) {
        if (ls_.fs1(f) != j && ls_.fs2(f) != j) continue;
        if (key.empty()) feed_component_entries(f, j, i);
        else converted_feed_entries(f, j, i, key, dgk);
      }
    return true;
  }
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
  // ln K of every reaction instance at the stage temperatures and, for the Jacobian, its
  // temperature derivative from a second evaluation at raised temperatures.
  void equilibrium_constants() {
    if (!lnk_.empty()) return;
    const Int ninst = std::max<Int>(UU_RDREA2.i(17), 1), nc = sh_.nc, ns = sh_.nstg;
    lnk_.assign(size_t(ninst), 0.0), dlnk_.assign(size_t(ninst), 0.0);
    std::vector<Real> work(size_t(4 * nc + 8), 0.0), t(size_t(ns), 0.0);
    std::vector<Int> iw(size_t(4 * nc + 8), 0);
    const Int nmax = std::max<Int>(UU_RDREA2.i(8), 1), zero = 0, level = UU_KDXRC1.i(uurc1::LEVEL);
    const Real* link = st->rxlink.size() ? st->rxlink.data() : nullptr;
    std::vector<Real> none;
    if (!link) {  // no link table: every reaction's law is absent
      none.assign(size_t(ppstub::kLinks * nmax), 0.0);
      for (Int r = 0; r < nmax; ++r) none[size_t(ppstub::kLinks * r)] = DMS_RGLOB.r(dmsw::RMISS);
      link = none.data();
    }
    auto eval = [&](Real dt, std::vector<Real>& out) {
      for (Int j = 1; j <= ns; ++j) t[size_t(j - 1)] = st->T(j) + dt;
      RDCHMK(ns, nc, nullptr, nullptr, nmax, zero, ls_.rxcnt.data(), ls_.rxfirst.data(), ls_.rxset.data(),
             ls_.rxtype.data(), ls_.saltrx.size() ? ls_.saltrx.data() : nullptr, zero, out.data(), link,
             ls_.stoich.data(), nullptr, t.data(), nullptr, ls_.complist.data(), work.data(), iw.data(), level,
             nullptr);
    };
    eval(0.0, lnk_);
    if (mode_ == Mode::Residual)
      for (Int k = 1; k <= st->rxlnk.size() && k <= ninst; ++k) st->rxlnk(k) = lnk_[size_t(k - 1)];
    if (mode_ != Mode::Jacobian) return;
    Real delta = 100.0 * DU_RDREA4.r(14);
    if (!(delta > 0.0)) delta = 1.0e-4;
    std::vector<Real> raised(lnk_.size(), 0.0);
    eval(delta, raised);
    for (size_t k = 0; k < lnk_.size(); ++k) dlnk_[k] = (raised[k] - lnk_[k]) / delta;
  }
  // Stage j's equilibrium rows through the chemistry-row routine, once a stage: residuals, and in
  // the Jacobian walk their entries (each row's component entries, then its temperature entry).
  void equilibrium_stage(Int j) {
    if (ej_ == j) return;
    ej_ = j;
    equilibrium_constants();
    const Int nc = sh_.nc, ne = rxcount(j, 1), ns = rxcount(j, 2), se = ls_.rxfirst(7 * (set_of(j) - 1) + 1);
    // The salts' rows follow the set's equilibrium rows: their own first row, not the set's.
    const Int ss = ns > 0 ? ls_.rxfirst(7 * (set_of(j) - 1) + 2) : se;
    Int o = 0;
    for (Int k = 1; k < j; ++k) o += rxcount(k, 1) + rxcount(k, 2);
    const Int ninst = Int(lnk_.size()), nrow = std::max<Int>(UU_RDREA2.i(8), se + ne + ns - 1);
    std::vector<Int> form(size_t(ninst), 1);
    for (Int k = 1; k <= st->rxform.size() && k <= ninst; ++k) form[size_t(k - 1)] = st->rxform(k);
    // Exponents: the column's, else mass action (reactants forward, products reverse).
    std::vector<Real> ex(size_t(2 * nc * nrow), 0.0);
    if (st->rxexp.size() >= 2 * nc * nrow) {
      std::copy(st->rxexp.data(), st->rxexp.data() + 2 * nc * nrow, ex.begin());
    } else {
      for (Int r = se; r < se + ne; ++r)
        for (Int i = 1; i <= nc; ++i) {
          const Real nu = ls_.stoich((r - 1) * nc + i);
          ex[size_t((r - 1) * nc + i - 1)] = std::max(-nu, 0.0);
          ex[size_t(nc * nrow + (r - 1) * nc + i - 1)] = std::max(nu, 0.0);
        }
    }
    // The stage's unknowns in the order the rows read them: liquid flows, total liquid, vapour
    // flows after the liquid block of the driver's count (one further on stage 1 with free water).
    Int nliq = 0, nvap = 0;
    for (Int i = 1; i <= nc; ++i) nliq += code(i) <= 0, nvap += code(i) >= 0;
    const Int bv = KDXR_RDRFRM.i(rdrfrm::NB1) + ((j == 1 && (UU_KDXC12.i(uufw::FWON) & 1)) ? 1 : 0);
    std::vector<Real> u(size_t(std::max(bv, nliq + 1) + nvap + 2), 0.0);
    auto var = [&](Int col, Real f) {
      if (st->X.size() >= col && col >= 1) return st->X(col);
      return tr_ == 1 ? std::sqrt(std::max(f, 0.0)) : f;
    };
    Int a = 0, b = bv;
    for (Int i = 1; i <= nc; ++i)
      if (code(i) <= 0) ++a, u[size_t(a - 1)] = var(pl(i, j), st->l(i, j));
    if (sh_.kform >= 2) u[size_t(nliq)] = var(pLt(j), st->Lt(j));
    for (Int i = 1; i <= nc; ++i)
      if (code(i) >= 0) ++b, u[size_t(b - 1)] = var(pv(i, j), st->v(i, j));
    eqf_.assign(size_t(ne + ns), 0.0), eqj_.assign(size_t((ne + ns) * (nc + 4)), 0.0);
    std::vector<Real> lnf(size_t(ninst), 0.0), lnr(size_t(ninst), 0.0);
    Int row = 0, pos = 0;
    const Int zero = 0, bl = 0, mode = mode_ == Mode::Jacobian ? 3 : 1;
    const StageActivities ac = activities(j);
    const StageVolumes vo = volumes(j);
    const Real* salts = ns > 0 && st->s.rows() == sh_.nsolid ? &st->s(1, j) : nullptr;
    const Int* saltc = ns > 0 && ls_.saltrx.size() ? ls_.saltrx.data() : nullptr;
    RXTERM(j, ne, salts && saltc ? ns : zero, u.data(), bl, row, eqf_.data(), pos, eqj_.data(), st->T(j), st->P(j),
           st->Ls(j), st->Vs(j), &st->l(1, j), &st->v(1, j), salts, &st->x(1, j), &st->y(1, j), ls_.complist.data(),
           ls_.rxtype.data(), saltc, ls_.stoich.data(), lnk_.data(), dlnk_.data(), ac.phiL, ac.dphiL, ac.phiLT, ac.phiLP,
           ac.phiV.data(), ac.dphiV, ac.phiVT, ac.phiVP, ac.gam, ac.dgam, ac.gamT, ac.gamP, ac.gamL, &st->K(1, j), ac.dK,
           ac.KT, nullptr, vo.vv, vo.vvbar, vo.vvt, vo.vvp, vo.vl, vo.vlbar, vo.vlt, vo.vlp, ex.data(),
           ex.data() + nc * nrow, lnf.data(), lnr.data(), form.data(), ls_.compcode.data(), se, o, ss, o, mode);
  }
  // Stage j's activity and fugacity coefficients and their derivatives as the reaction rows read
  // them: K stands for the liquid's fugacity factor of the local model, whose vapour keeps the
  // fugacity coefficients it holds (ideal where it holds none); a derivative the walk does not
  // have reads as zero.
  struct StageActivities {
    const Real *gam, *phiL, *dgam, *gamT, *gamL, *dphiL, *phiLT, *dphiV, *phiVT, *dK, *KT, *gamP, *phiLP, *phiVP;
    std::vector<Real> phiV;
  };
  StageActivities activities(Int j) {
    const Int nc = sh_.nc;
    ones_.assign(size_t(nc), 1.0), zeros_.assign(size_t(nc * nc), 0.0);
    auto col = [&](const RMat& m) { return m.rows() == nc && m.cols() >= j ? &m(1, j) : ones_.data(); };
    const StageDerivs* dd = mode_ == Mode::Jacobian ? d : nullptr;
    auto slab = [&](const std::vector<Real> StageDerivs::*v, Int per) {
      const std::vector<Real>* w = dd ? &(dd->*v) : nullptr;
      return w && w->size() >= size_t(per * j) ? w->data() + per * (j - 1) : zeros_.data();
    };
    StageActivities a{};
    a.gam = col(st->gam), a.phiL = col(st->phiL);
    a.phiV.assign(size_t(nc), 1.0);
    if (st->phiV.rows() == nc && st->phiV.cols() >= j)
      for (Int i = 1; i <= nc; ++i)
        if (st->phiV(i, j) > 0.0) a.phiV[size_t(i - 1)] = st->phiV(i, j);
    a.dgam = slab(&StageDerivs::dgdl, nc * nc), a.gamT = slab(&StageDerivs::dgdT, nc);
    a.gamL = slab(&StageDerivs::dgdLt, nc), a.dphiL = slab(&StageDerivs::dpLdl, nc * nc);
    a.phiLT = slab(&StageDerivs::dpLdT, nc), a.dphiV = slab(&StageDerivs::dpVdv, nc * nc);
    a.phiVT = slab(&StageDerivs::dpVdT, nc);
    a.dK = slab(&StageDerivs::dKdl, nc * nc), a.KT = slab(&StageDerivs::dKdT, nc);
    a.gamP = slab(&StageDerivs::dgdP, nc), a.phiLP = slab(&StageDerivs::dpLdP, nc);
    a.phiVP = slab(&StageDerivs::dpVdP, nc);
    return a;
  }
  // Stage j's molar volumes as the reaction rows read them: the volumes (1 where the pass gives
  // none), the partial molar volumes, and the slopes of ln(1/V) in T and P.
  struct StageVolumes {
    Real vv = 1, vvt = 0, vvp = 0, vl = 1, vlt = 0, vlp = 0;
    const Real *vvbar = nullptr, *vlbar = nullptr;
  };
  StageVolumes volumes(Int j) const {
    StageVolumes a;
    const Int nc = sh_.nc;
    if (st->Vm.size() >= j && st->Vm(j) > 0.0) a.vv = st->Vm(j);
    if (st->Vl.size() >= j && st->Vl(j) > 0.0) a.vl = st->Vl(j);
    const StageDerivs* dd = mode_ == Mode::Jacobian ? d : nullptr;
    if (dd && dd->vbarV.size() >= size_t(nc * j)) {
      const size_t q = size_t(j - 1);
      a.vvbar = dd->vbarV.data() + nc * (j - 1), a.vlbar = dd->vbarL.data() + nc * (j - 1);
      a.vvt = -dd->dVmdT[q], a.vvp = -dd->dVmdP[q], a.vlt = -dd->dVldT[q], a.vlp = -dd->dVldP[q];
    }
    return a;
  }
  // A salt row carries the total-liquid entry on the activity and mass-fraction bases alone.
  bool salt_total_liquid_entry(Int c) const { return sh_.kliqsq && (c <= 1 || c == 6); }
  bool equilibrium_row(Int j, Int r) {
    const Int se = ls_.rxfirst(7 * (set_of(j) - 1) + 1), m = r - se, ne = rxcount(j, 1);
    auto is_salt = [&](Int q) { return q >= se + ne; };
    const bool salt = is_salt(r), vap = !salt && vapour_basis_code(ls_.rxtype(r));
    if (values()) equilibrium_stage(j);
    if (mode_ == Mode::Residual) res(eqf_[size_t(m)]);
    // Entries before this row: each earlier row holds its phase's flows, the total liquid where it
    // has that entry, a salt row its solid, and the temperature.
    Int nliq = 0, nvap = 0;
    for (Int i = 1; i <= sh_.nc; ++i) nliq += code(i) <= 0, nvap += code(i) >= 0;
    auto tl = [&](Int q) {
      return is_salt(q) ? salt_total_liquid_entry(ls_.rxtype(q)) : total_liquid_entry(ls_.rxtype(q));
    };
    // (and the stage pressure when it is an unknown)
    const Int np = sh_.pv[6] ? spread(j).n : 0;
    Int k = 0;
    for (Int q = se; q < r; ++q)
      k += (!is_salt(q) && vapour_basis_code(ls_.rxtype(q)) ? nvap : nliq + (tl(q) ? 1 : 0)) + (is_salt(q) ? 1 : 0) + 1 +
           np;
    for (Int i = 1; i <= sh_.nc; ++i)
      if (vap ? code(i) >= 0 : code(i) <= 0) {
        const Int at = k++;
        put(vap ? pv(i, j) : pl(i, j), [&] { return eqj_[size_t(at)]; });
      }
    if (!vap && tl(r)) {
      const Int at = k++;
      put(pLt(j), [&] { return eqj_[size_t(at)]; });
    }
    if (salt) {
      const Int at = k++;
      put(ps(ls_.saltrx(r) - sh_.nc, j), [&] { return eqj_[size_t(at)]; });
    }
    const Int at = k;
    put(pT(j), [&] { return eqj_[size_t(at)]; });
    // (the reaction terms spread the pressure slope onto the unknowns themselves)
    const Spread sp = spread(j);
    for (Int e = 0; e < np; ++e) put(sp.col[e], [&] { return eqj_[size_t(at + 1 + e)]; });
    return true;
  }

  // ---- total flows ----
  bool total_liquid(Int j) {
    if (values()) res((st->Ls(j) - st->Lt(j)) / sf_);
    for (Int m = 1; m <= sh_.nc; ++m)
      if (code(m) <= 0) put(pl(m, j), [&] { return chain_l(m, j) / sf_; });
    put(pLt(j), [&] { return -chain(pLt(j), st->Lt(j)) / sf_; });
    return true;
  }
  bool total_vapour(Int j) {
    if (no_vapour_product(j)) {
      if (values()) res((DU_RDREA4.r(10) - st->Vt(1)) / sf_);
      put(pVt(1), [&] { return -chain(pVt(1), st->Vt(1)) / sf_; });
      return true;
    }
    if (values()) res((st->Vs(j) - st->Vt(j)) / sf_);
    for (Int m = 1; m <= sh_.nc; ++m)
      if (code(m) >= 0) put(pv(m, j), [&] { return chain_v(m, j) / sf_; });
    put(pVt(j), [&] { return -chain(pVt(j), st->Vt(j)) / sf_; });
    return true;
  }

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
  Real entering_fraction(Int i, Int j, Real h) const {
    if (h <= 0.0) return 0.0;
    Real n = j < sh_.nstg ? st->v(i, j + 1) : 0.0;
    for (Int f = 1; f <= sh_.nfeed; ++f) {
      if (ls_.fs2(f) != j || !(bit0(ls_.fflash(f)) || ls_.fvf(f) > 0.0)) continue;
      if (open_feed(f))
        n += st->FB(f) * open_b(f) * xat(pyv(f, i));
      else if (st->yf.rows() >= i)
        n += feed_vapour(f) * st->yf(i, f);
    }
    return n / h;
  }

  // The column component whose engine number is c (0 when it is not on the column list).
  Int column_component(Int c) const {
    for (Int m = 1; m <= sh_.nc; ++m)
      if (ls_.complist(m) == c) return m;
    return 0;
  }

  bool phase_equilibrium(Int j, Int i) {
    const Int form = sh_.kform, n = sh_.nstg;
    const bool diag = form == 3 || (form == 2 && !rig_);
    const EqState* s = st;
    // The Murphree term: present when vapour enters the stage; its fraction ye over the total D.
    const bool fed = vapour_feed(j);
    bool enters = em() && j < n;
    Real D = 0, ye = 0;
    if (values() && em() && (j < n || fed)) {
      D = fed ? entering_total(j) : s->Vt(j + 1);
      ye = fed ? entering_fraction(i, j, D) : s->v(i, j + 1) / D;
      enters = j < n || D > 0.0;
    }
    const Real me = values() && (ev() || enters) ? s->E(i, j) : 1.0;
    const Real w = values() && enters ? 1.0 - s->E(i, j) : 0.0;
    // Held water: stage 1's liquid is the reflux's flows with it (its K-values were taken there).
    const bool hw = held(j);
    const Int iw = UU_KDXC13.i(uufw::WATER);
    const Real eh = hw && values() ? s->wheld : 0.0;
    if (values()) {
      const Real lij = s->l(i, j) + (i == iw ? eh : 0.0);
      res(me * s->K(i, j) * lij / (s->Lt(j) + eh) - s->v(i, j) / s->Vt(j) + w * ye);
    }
    // What follows writes entries alone, which the residuals do not count.
    if (mode_ == Mode::Residual) return true;
    // The row's own quantities, read once for its twice-NC entries.
    Real lij = 0, kij = 0, ltj = 0, vij = 0, vtj = 0;
    if (values())
      lij = s->l(i, j) + (i == iw ? eh : 0.0), kij = s->K(i, j), ltj = s->Lt(j) + eh, vij = s->v(i, j), vtj = s->Vt(j);
    const Real xij = values() ? lij / ltj : 0.0;
    auto xi = [&] { return xij; };
    // Along the liquid's flow m; with held water the reflux's flow m moves the water as well.
    auto along = [&](Int m) {
      const Real dk = d->dkl(i, m, j);
      return me * (lij * dk - (form == 1 ? kij * xij : 0.0) + (m == i ? kij : 0.0)) / ltj;
    };
    // (the held water adds to the liquid's total as well as to its water, whatever the form)
    auto held_slope = [&] {
      return hw ? me * (lij * d->dkl(i, iw, j) - kij * xij + (i == iw ? kij : 0.0)) / ltj : 0.0;
    };
    for (Int m = 1; m <= sh_.nc; ++m) {
      if (code(m) > 0 || (diag && m != i)) continue;
      put(pl(m, j), [&] { return (along(m) + (hw ? held_slope() * d->dwhdl[size_t(m - 1)] : 0.0)) * chain_l(m, j); });
    }
    // The local model's activity coefficients move with the total liquid flow as well.
    if (form >= 2)
      put(pLt(j), [&] {
        const Real gl = rig_ ? 0.0 : s->K(i, j) * xi() * d->glt(i, j);
        return me * (gl - s->K(i, j) * xi() / (s->Lt(j) + eh)) * chain(pLt(j), s->Lt(j));
      });
    for (Int m = 1; m <= sh_.nc; ++m) {
      if (code(m) < 0 || (diag && m != i)) continue;
      put(pv(m, j), [&] {
        Real v = ((form == 1 ? vij / vtj : 0.0) - (m == i ? 1.0 : 0.0)) / vtj;
        if (rig_) v += me * xij * d->dkv(i, m, j);
        return v * chain_v(m, j);
      });
    }
    if (form >= 2) put(pVt(j), [&] { return s->v(i, j) / s->Vt(j) / s->Vt(j) * chain(pVt(j), s->Vt(j)); });
    put(pT(j), [&] { return (me * xi() * d->dkt(i, j) + (hw ? held_slope() * d->dwhdT : 0.0)) / st_; });
    if (sh_.pv[6]) pslope(j, [&] { return (me * xi() * d->dkp(i, j) + (hw ? held_slope() * d->dwhdP : 0.0)) * sp(); });
    if (ev() || (em() && (j < n || fed))) efficiency_unknown_entries(j, i, xij, enters, ye);
    if (em()) entering_vapour_entries(j, i, D, ye, w, fed);
    return true;
  }

  // Efficiencies that are unknowns: the stage's efficiency follows its anchor stage's unknown,
  // or lies on the line between two anchors' unknowns.
  void efficiency_unknown_entries(Int j, Int i, Real xij, bool enters, Real ye) {
    const Int c = ls_.complist(i), at = (j - 1) * sh_.ncomp + c;
    const Int f = ls_.effflag.size() >= at ? ls_.effflag(at) : 0;
    if (f != -1 && f != 2) return;
    const Int a = ls_.effstage(at), span = ls_.effn.size() >= at ? ls_.effn(at) : 0,
              p = column_component(ls_.effcomp(at));
    const Real wt = span >= 1 ? Real(j - a) / Real(span) : 0.0;
    auto ed = [&] { return ev() || enters ? st->K(i, j) * xij - (em() && enters ? ye : 0.0) : 0.0; };
    put(pos_.of(K::EFF, a, p), [&] { return (1.0 - wt) * ed(); });
    if (span >= 1) put(pos_.of(K::EFF, a + span, p), [&] { return wt * ed(); });
  }

  // The Murphree term's entries along what enters the stage (D in total, ye of component i,
  // weighted w): the feeds' vapour and the vapour from below.
  void entering_vapour_entries(Int j, Int i, Real D, Real ye, Real w, bool fed) {
    const Int form = sh_.kform, n = sh_.nstg;
    const EqState* s = st;
    // The feeds' vapour in the entering fraction, when their flows are unknowns.
    if (fed && sh_.ffac && !bit0(ls_.excl(j)))
      for (Int f = 1; f <= sh_.nfeed; ++f)
        if (ls_.ffcode(f) < 0 && ls_.fs2(f) == j && ls_.fvf(f) > 0.0)
          put(pff(f), [&] {
            if (D <= 0.0) return 0.0;
            const Real g = feed_vapour(f) / (s->phi.size() >= f ? s->phi(f) : 1.0);
            return w * g * (s->yf(i, f) - ye) / D;
          });
    // In stream mode the vapour parts of the feeds follow the feeds' unknowns: through the
    // column's flash, an open feed's split, or a feed entering whole.
    if (fed && sh_.eo)
      for (Int f = 1; f <= sh_.nfeed; ++f) {
        if (ls_.fs2(f) != j) continue;
        const Real hv = D > 0.0 ? w / D : 0.0;
        if (column_flashes(f))
          murphree_feed_entries(f, i, hv, ye);
        else if (open_feed(f))
          murphree_open_feed_entries(f, i, hv, ye);
        else if (!bit0(ls_.fflash(f)))
          murphree_whole_feed_entries(f, i, hv, ye);
      }
    if (j < n) {
      // The vapour from below in the entering fraction; with component flows alone its total is
      // their sum. The feeds' vapour is fixed outside the equation-oriented mode.
      const Int k = j + 1;
      for (Int m = 1; m <= sh_.nc; ++m) {
        if (code(m) < 0 || (form >= 2 && m != i)) continue;
        put(pv(m, k), [&] {
          const Real v = ((m == i ? 1.0 : 0.0) - (form < 2 ? ye : 0.0)) / D;
          return w * v * chain_v(m, k);
        });
      }
      if (form >= 2) put(pVt(k), [&] { return -w * ye / D * chain(pVt(k), s->Vt(k)); });
    }
  }

  // ---- vapour temperature ----
  bool vapour_temperature(Int j) {
    const Int form = sh_.kform;
    const EqState* s = st;
    Real hn = 0, bv = 0;
    if (values()) {
      for (Int m = 1; m <= sh_.nc; ++m) {
        if (code(m) < 0) hn += s->l(m, j) / s->Lt(j);
        if (code(m) == 0) bv += s->v(m, j) / (s->Vt(j) * s->KV(m, j));
      }
      res(-1.0 + hn + bv);
    }
    // The sums over the vapour of the K-value derivatives at TV.
    auto ksum = [&](auto&& dk) {
      Real t = 0;
      for (Int n = 1; n <= sh_.nc; ++n)
        if (code(n) >= 0) t += s->v(n, j) * dk(n) / (s->KV(n, j) * s->KV(n, j) * s->Vt(j));
      return t;
    };
    for (Int m = 1; m <= sh_.nc; ++m) {
      if (code(m) > 0) continue;
      put(pl(m, j), [&] {
        Real v = code(m) < 0 ? (form > 1 ? 1.0 : 1.0 - hn) / s->Lt(j) : -ksum([&](Int n) { return d->dkvl(n, m, j); });
        return v * chain_l(m, j);
      });
    }
    if (form > 1) put(pLt(j), [&] { return -hn / s->Lt(j) * chain(pLt(j), s->Lt(j)); });
    for (Int m = 1; m <= sh_.nc; ++m) {
      if (code(m) != 0) continue;
      put(pv(m, j), [&] {
        Real vg = s->Vt(j);
        if (std::fabs(vg) < 1e-5) vg = vg < 0 ? -1e-5 : 1e-5;
        const Real a = form > 1 ? 1.0 / s->KV(m, j) : 1.0 / s->KV(m, j) - bv;
        return (a / vg - ksum([&](Int n) { return d->dkvv(n, m, j); })) * chain_v(m, j);
      });
    }
    if (form > 1) put(pVt(j), [&] { return -bv / s->Vt(j) * chain(pVt(j), s->Vt(j)); });
    put(pTV(j), [&] {
      Real t = 0;
      for (Int n = 1; n <= sh_.nc; ++n)
        if (code(n) == 0) t += s->v(n, j) * d->dkvt(n, j) / (s->KV(n, j) * s->KV(n, j) * s->Vt(j));
      return -t / st_;
    });
    if (sh_.pv[6])
      pslope(j, [&] {
        Real t = 0;
        for (Int n = 1; n <= sh_.nc; ++n)
          if (code(n) == 0) t += s->v(n, j) * d->dkvp(n, j) / (s->KV(n, j) * s->KV(n, j) * s->Vt(j));
        return -t * sp();
      });
    return true;
  }

  // Temperature derivative of the duty of stage j's utility exchanger, Q = UA (TU - T)/(1 + b)
  // with b = UA/(2 FU CU): its direct part and, for a heat capacity evaluated at the stage
  // temperature in the rigorous mode, the part through CU. 0 without a utility or flow.
  Real utility_slope(Int j) const {
    const Int c = st->ucode.size() >= j ? st->ucode(j) : 0, m = std::abs(c);
    if (c == 0 || st->ufu.size() < m || st->uua.size() < m || st->ucu.size() < m) return 0.0;
    const Real fu = st->ufu(m), ua = st->uua(m), cu = st->ucu(m);
    if (std::fabs(fu) <= 1e-10 || cu == 0.0) return 0.0;
    const Real b = ua / (2.0 * fu * cu);
    Real v = -ua / (1.0 + b);
    if (rig_ && c > 0 && d->dcudt.size() >= size_t(m)) v += st->Q(j) * d->dcudt[size_t(m - 1)] * b / ((1.0 + b) * cu);
    return v;
  }

  // ---- energy balance ----
  bool energy_balance(Int j) {
    const Int n = sh_.nstg, nc = sh_.nc, ns = sh_.nsolid;
    const Real sc = sf_ * sh_scale_;
    const EqState* s = st;
    const bool outl = !no_bottom_liquid(j), outv = !no_vapour_product(j);
    // The reflux enters stage 2 below its bubble point, at the enthalpy of the property pass.
    const bool sub = j == 2 && UU_KDXRC1.i(uurc1::SUBCOOL) != 0;
    const bool hw = held(j);
    if (values()) {
      Real r = s->Hf(j) + s->Q(j);
      if (outl) r -= s->fL(j) * ((hw ? liquid_out() : s->Ls(j) * s->hL(j)) + (ns >= 1 ? s->S(j) * s->hS(j) : 0.0));
      if (outv) r -= s->fV(j) * s->Vs(j) * s->hV(j);
      if (j > 1) r += s->Ls(j - 1) * (sub ? UU_KDXC10.r(6) : s->hL(j - 1)) + (ns >= 1 ? s->S(j - 1) * s->hS(j - 1) : 0.0);
      if (j < n) r += s->Vs(j + 1) * s->hV(j + 1);
      if (fw_stage(j)) r += fw_flow(j) * (j == 2 ? hw_out() : DU_RDREA4.r(12));
      res(r / sc);
    }
    // What follows writes entries alone (the open feeds' terms aside), which the residuals do not
    // count.
    if (mode_ == Mode::Residual && !sh_.eo) return true;
    ProfileSlopes pacc;
    auto above_slope = [&] {
      const Real w = fw_stage(j) ? fw_flow(j) * dhw_out_dp() : 0.0;
      return (s->Ls(j - 1) * (sub ? KDXR_RDHDIR.r(rdhdir::DHDP) : d->dhLdP[size_t(j - 2)]) + w) * sp() / sc;
    };
    if (j > 1) {
      for (Int m = 1; m <= nc; ++m)
        if (code(m) <= 0)
          put(pl(m, j - 1), [&] {
            return (sub ? d->hsubp[size_t(m - 1)] : d->hlp(m, j - 1)) * chain_l(m, j - 1) / sc;
          });
      for (Int k = 1; k <= ns; ++k) put(ps(k, j - 1), [&] { return s->hS(j - 1) / sc; });
      put(pT(j - 1), [&] {
        const Real dh = sub ? reflux_dt1() : d->dhLdT[size_t(j - 2)];
        const Real w = fw_stage(j) ? fw_flow(j) * dhw_out_dt1() : 0.0;
        return (s->Ls(j - 1) * dh + (ns > 0 ? s->S(j - 1) * d->dhSdT[size_t(j - 2)] : 0.0) + w) / (sc * st_);
      });
      if (j == 2 && pSub())
        put(pSub(), [&] {
          const Real w = fw_stage(j) && water_subcooled() ? fw_flow(j) * d->dhWsdT : 0.0;
          return sub ? (s->Ls(1) * KDXR_RDHDIR.r(rdhdir::DHDT) + w) / (sc * st_) : 0.0;
        });
      if (sh_.pv[5])
        put(pP(j - 1), [&] { return above_slope(); });
      else if (sh_.pv[6])
        paccum(pacc, j - 1, above_slope);
    }
    if (outl)
      for (Int m = 1; m <= nc; ++m)
        if (code(m) <= 0)
          put(pl(m, j), [&] { return -s->fL(j) * (hw ? dliquid_out_dl(m) : d->hlp(m, j)) * chain_l(m, j) / sc; });
    if (outv)
      for (Int m = 1; m <= nc; ++m)
        if (code(m) >= 0) put(pv(m, j), [&] { return -s->fV(j) * d->hvp(m, j) * chain_v(m, j) / sc; });
    if (ns > 0 && outl)
      for (Int k = 1; k <= ns; ++k) put(ps(k, j), [&] { return -s->fL(j) * s->hS(j) / sc; });
    put(pT(j), [&] {
      Real v = 0;
      if (outl)
        v -= s->fL(j) * ((hw ? dliquid_out_dt() : s->Ls(j) * d->dhLdT[size_t(j - 1)]) +
                         (ns > 0 ? s->S(j) * d->dhSdT[size_t(j - 1)] : 0.0));
      if (!sh_.tv && outv) v -= s->fV(j) * s->Vs(j) * d->dhVdT[size_t(j - 1)];
      if (j == 1 && fw_stage(j)) v += fw_flow(j) * d->dhWdT;
      return (v + utility_slope(j)) / (sc * st_);
    });
    auto own_slope = [&] {
      Real v = 0;
      if (outl) v -= s->fL(j) * (hw ? dliquid_out_dp() : s->Ls(j) * d->dhLdP[size_t(j - 1)]);
      if (outv) v -= s->fV(j) * s->Vs(j) * d->dhVdP[size_t(j - 1)];
      if (j == 1 && fw_stage(j)) v += fw_flow(j) * d->dhWdP;
      return v * sp() / sc;
    };
    if (sh_.pv[5])
      put(pP(j), own_slope);
    else if (sh_.pv[6])
      paccum(pacc, j, own_slope);
    if (fw_stage(j)) put(pW(), [&] { return fw_slope(j) * (j == 2 ? hw_out() : DU_RDREA4.r(12)) / sc; });
    if (sh_.tv && outv) put(pTV(j), [&] { return -d->dhVdT[size_t(j - 1)] * s->fV(j) * s->Vs(j) / (sc * st_); });
    if (j < n)
      put(pfL(j),
          [&] { return -((hw ? liquid_out() : s->Ls(j) * s->hL(j)) + (ns > 0 ? s->S(j) * s->hS(j) : 0.0)) / sc; });
    if (j > 1) put(pfV(j), [&] { return -s->Vs(j) * s->hV(j) / sc; });
    if (j < n) {
      for (Int m = 1; m <= nc; ++m)
        if (code(m) >= 0)
          put(pv(m, j + 1), [&] { return d->hvp(m, j + 1) * chain_v(m, j + 1) / sc; });
      put(sh_.tv ? pTV(j + 1) : pT(j + 1), [&] { return d->dhVdT[size_t(j)] * s->Vs(j + 1) / (sc * st_); });
      auto below_slope = [&] { return d->dhVdP[size_t(j)] * s->Vs(j + 1) * sp() / sc; };
      if (sh_.pv[5])
        put(pP(j + 1), below_slope);
      else if (sh_.pv[6])
        paccum(pacc, j + 1, below_slope);
    }
    // The profile form: the stages' slopes as one entry for each profile unknown.
    if (profile_form() && sh_.pv[6]) pwrite(pacc);
    for (Int f = 1; f <= sh_.nfeed; ++f)
      if (factor_feed(f, j)) put(pff(f), [&] { return dfeed_enthalpy(f, j) / sc; });
    if (lay_.duty_code(j) == 2) put(pos_.of(K::DUTY, j), [&] { return 1.0; });
    if (sh_.eo && !bit0(ls_.excl(j)))
      for (Int f = 1; f <= sh_.nfeed; ++f)
        if (ls_.fs1(f) == j || ls_.fs2(f) == j) feed_enthalpy_entries(f, j);
    return true;
  }

  // ---- distillate vapour fraction ----
  bool top_ratio() {
    const Int nc = sh_.nc, ns = sh_.nsolid;
    const EqState* s = st;
    if (sh_.ktop == 1) {
      if (values()) res(s->fL(1) - 1.0);
      put(pfL(1), [&] { return 1.0; });
      return true;
    }
    const Real w10 = DU_RDREA4.r(10);
    if (sh_.ktop == 0) {
      if (values()) res(s->Vs(1) / w10 - 1.0);
      for (Int m = 1; m <= nc; ++m)
        if (code(m) >= 0) put(pv(m, 1), [&] { return chain_v(m, 1) / w10; });
      return true;
    }
    const Int basis = KDXR_RDIBAS.i(9);
    const Real f = basis == 1 ? KDXR_RDRBAS.r(9) : basis == 2 ? KDXR_RDRBAS.r(10) : KDXR_KDXRC4.r(kdxrc4::RDV);
    auto dd = [&] { return s->fL(1) - 1.0; };
    auto liquid = [&] { return basis_flow(basis, s->l, 1, s->Ls(1)) + (ns > 0 ? basis_solids(basis, 1) : 0.0); };
    // A top temperature released from its specification leaves a vanishing fraction to hold the
    // distillate's vapour at its floor.
    const Real floor = (KDXR_KDXRC4.r(kdxrc4::RDV) < 1e-8 && KDXR_RDT1SP.on(1)) ? w10 : 0.0;
    if (values()) res(((1.0 - f) * basis_flow(basis, s->v, 1, s->Vs(1)) - dd() * f * liquid() - floor) / sf_);
    for (Int m = 1; m <= nc; ++m)
      if (code(m) <= 0) put(pl(m, 1), [&] { return -weight(basis, m) * dd() * f * chain_l(m, 1) / sf_; });
    for (Int m = 1; m <= nc; ++m)
      if (code(m) >= 0) put(pv(m, 1), [&] { return weight(basis, m) * (1.0 - f) * chain_v(m, 1) / sf_; });
    for (Int k = 1; k <= ns; ++k) put(ps(k, 1), [&] { return -weight(basis, nc + k) * dd() * f / sf_; });
    put(pfL(1), [&] { return -f * liquid() / sf_; });
    if (variable(7))
      put(pos_.of(K::RDV, 1), [&] { return -(basis_flow(basis, s->v, 1, s->Vs(1)) + dd() * liquid()) / sf_; });
    return true;
  }

  // ---- side draws ----
  bool side_draw(Int j, bool liquid) {
    const Int flag = liquid ? ls_.lsd(j) : ls_.vsd(j);
    const Int fcol = liquid ? pfL(j) : pfV(j);
    const EqState* s = st;
    auto factor = [&] { return liquid ? s->fL(j) : s->fV(j); };
    if (flag == 0) {
      if (values()) res(factor() - 1.0);
      put(fcol, [&] { return 1.0; });
      return true;
    }
    // A drawn flow in its basis: the stage's liquid (with solids) or vapour flow times the draw.
    const Int nc = sh_.nc, ns = liquid ? sh_.nsolid : 0;
    const Int basis = !values() ? 0 : liquid ? s->lbasis(j) : s->vbasis(j);
    const RMat flows = !values() ? RMat() : liquid ? s->l : s->v;
    if (values()) {
      Real b = basis_flow(basis, flows, j, liquid ? s->Ls(j) : s->Vs(j));
      if (ns > 0) b += basis_solids(basis, j);
      res(((factor() - 1.0) * b - (liquid ? s->lrate(j) : s->vrate(j))) / sf_);
    }
    for (Int m = 1; m <= nc; ++m) {
      if (liquid ? code(m) > 0 : code(m) < 0) continue;
      const Int col = liquid ? pl(m, j) : pv(m, j);
      put(col, [&] { return weight(basis, m) * (factor() - 1.0) * chain(col, flows(m, j)) / sf_; });
    }
    for (Int k = 1; k <= ns; ++k) put(ps(k, j), [&] { return weight(basis, nc + k) * (factor() - 1.0) / sf_; });
    put(fcol, [&] {
      return (basis_flow(basis, flows, j, liquid ? s->Ls(j) : s->Vs(j)) + (ns > 0 ? basis_solids(basis, j) : 0.0)) /
             sf_;
    });
    // The drawn flow as an unknown of its own (scaled as the flows are).
    if (flag == 2) put(pos_.of(liquid ? K::LIQ_SDFLOW : K::VAP_SDFLOW, j), [] { return -1.0; });
    return true;
  }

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

  // In stream mode the feeds are unknowns: the counted flow of feed f, component i, is
  // SF x flow x fraction (fraction form) or SF x the component's flow unknown, so the row
  // -target x counted feed / SF takes those products' derivatives.
  void feed_total_entries(Int basis, Real target) {
    for (Int a = 1; a <= ls_.rfeeds.size(); ++a) {
      const Int f = ls_.rfeeds(a);
      if (sh_.frac) {
        const Int pf = pstream(K::FEED, f, 1);
        put(pf, [&] {
          Real t = 0.0;
          for (Int q = 1; q <= ls_.rcomps.size(); ++q)
            t += weight(basis, ls_.rcomps(q)) * xat(pstream(K::FEED, f, 5 + ls_.rcomps(q)));
          return -target * t;
        });
        for (Int q = 1; q <= ls_.rcomps.size(); ++q)
          put(pstream(K::FEED, f, 5 + ls_.rcomps(q)), [&, q] { return -target * weight(basis, ls_.rcomps(q)) * xat(pf); });
      } else {
        for (Int q = 1; q <= ls_.rcomps.size(); ++q)
          put(pstream(K::FEED, f, ls_.rcomps(q)), [&, q] { return -target * weight(basis, ls_.rcomps(q)); });
      }
    }
  }

  // The flows a column target's row reads, in the basis the target is given on, and the entries of
  // one stage's flows, each with its coefficient.
  struct SpecRow {
    Rows& r;
    const EqState* s;
    Int basis, n, nc, ns, cond;
    Real sf;

    Real L(Int j) const { return r.basis_flow(basis, s->l, j, s->Ls(j)); }
    Real V(Int j) const { return r.basis_flow(basis, s->v, j, s->Vs(j)); }
    Real W(Int j) const { return ns > 0 ? r.basis_solids(basis, j) : 0.0; }
    // The reflux's draw factor less one: the distillate's share of the condenser liquid.
    Real a() const { return s->fL(1) - 1.0; }
    template <class Coef>
    void liq(Int j, Coef&& coef) {
      for (Int m = 1; m <= nc; ++m)
        if (r.code(m) <= 0)
          r.put(r.pl(m, j), [&] { return coef() * r.weight(basis, m) * r.chain(r.pl(m, j), s->l(m, j)) / sf; });
    }
    template <class Coef>
    void vap(Int j, Coef&& coef) {
      for (Int m = 1; m <= nc; ++m)
        if (r.code(m) >= 0)
          r.put(r.pv(m, j), [&] { return coef() * r.weight(basis, m) * r.chain(r.pv(m, j), s->v(m, j)) / sf; });
    }
    template <class Coef>
    void sol(Int j, Coef&& coef) {
      for (Int k = 1; k <= ns; ++k) r.put(r.ps(k, j), [&] { return coef() * r.weight(basis, nc + k) / sf; });
    }
    static Real one() { return 1.0; }
    Real distillate() const {
      Real dd = 0;
      if (cond != 1) dd += a() * (L(1) + W(1));
      if (cond != 0) dd += V(1);
      return dd;
    }
    void distillate_entries() {
      auto share = [this] { return a(); };
      if (cond != 1) liq(1, share);
      if (cond != 0) vap(1, one);
      if (cond != 1) {
        sol(1, share);
        r.put(r.pfL(1), [&] { return (L(1) + W(1)) / sf; });
      }
    }
  };

  // RDBASD: the column-specification rows (the top temperature's row: top_temperature).
  bool column_spec(Int kind, Int item) {
    if (kind < 1 || kind > 8) return why_ = 7, false;
    const Spec& sp = kSpecs[kind - 1];
    const Int flag = KDXR_RDREA9.i(sp.flag);
    const Int basis = KDXR_RDR3X6.i(sp.count) == 1 ? KDXR_RDIBAS.i(sp.basis) : KDXR_RDREA9.i(int(24 + item));
    const Real target = basis == 1   ? KDXR_RDRBAS.r(sp.mass)
                        : basis == 2 ? KDXR_RDRBAS.r(sp.vol)
                        : kind >= 7  ? KDXR_RDRMOL.r(sp.mole)
                                     : KDXR_KDXRC4.r(sp.mole);
    const Int n = sh_.nstg;
    const Real sf = sf_;
    SpecRow c{*this, st, basis, n, sh_.nc, sh_.nsolid, sh_.ktop, sf};
    const Int cond = c.cond;
    auto one = SpecRow::one;
    auto tgt = [&] { return target; };
    // The entry of the specification's own value when it is an unknown.
    Real own = -1.0;
    switch (kind) {
      case 1:  // distillate
        if (values()) res((c.distillate() - target) / sf);
        c.distillate_entries();
        break;
      case 2:  // bottoms
        if (values()) res((c.L(n) + c.W(n) - target) / sf);
        c.liq(n, one);
        c.sol(n, one);
        break;
      case 3:  // reflux ratio
        if (cond == 0) {
          if (values()) res(c.a() - 1.0 / target), own = DU_RDREA4.r(16) / (target * target);
          put(pfL(1), one);
          break;
        }
        if (values()) {
          const Real r = cond == 2 ? target * (c.a() * (c.L(1) + c.W(1)) + c.V(1)) - c.L(1) - c.W(1)
                                   : target * c.V(1) + (target * c.a() - 1.0) * (c.L(1) + c.W(1));
          res(r / sf);
          own = (c.a() * (c.L(1) + c.W(1)) + c.V(1)) * DU_RDREA4.r(16) / sf;
        }
        {
          auto pa1 = [&] { return target * c.a() - 1.0; };
          c.liq(1, pa1);
          c.vap(1, tgt);
          c.sol(1, pa1);
          put(pfL(1), [&] { return target * (c.L(1) + c.W(1)) / sf; });
        }
        break;
      case 4:  // reflux rate
        if (values()) res((c.L(1) + c.W(1) - target) / sf);
        c.liq(1, one);
        c.sol(1, one);
        break;
      case 5: {  // boil-up ratio
        if (values()) res((target * (c.L(n) + c.W(n)) - c.V(n)) / sf), own = (c.L(n) + c.W(n)) * DU_RDREA4.r(17) / sf;
        c.liq(n, tgt);
        c.vap(n, [] { return -1.0; });
        c.sol(n, tgt);
        break;
      }
      case 6:  // boil-up rate
        if (values()) res((c.V(n) - target) / sf);
        c.vap(n, one);
        break;
      case 7:  // distillate over the feed
        if (values()) res((c.distillate() - target * feed_total(basis)) / sf), own = -feed_total(basis) / sf;
        c.distillate_entries();
        if (sh_.eo) feed_total_entries(basis, target);
        feed_factor_entries(basis, target);
        break;
      default:  // bottoms over the feed
        if (values()) res((c.L(n) + c.W(n) - target * feed_total(basis)) / sf), own = -feed_total(basis) / sf;
        c.liq(n, one);
        c.sol(n, one);
        if (sh_.eo) feed_total_entries(basis, target);
        feed_factor_entries(basis, target);
        break;
    }
    if (flag == 2) put(pos_.of(K::SPEC, 0, kind, item), [&] { return own; });
    return true;
  }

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

  // Entries of a design-specification row, gathered first because a ratio's denominator may add
  // onto the numerator's entries; emitted in that order afterwards.
  struct DsEntries {
    std::vector<std::pair<Int, Real>> e;
    void add(Int col, Real v, bool merge) {
      if (merge)
        for (auto& p : e)
          if (p.first == col) {
            p.second += v;
            return;
          }
      e.emplace_back(col, v);
    }
  };

  // One design-specification row, its quantity num over den (den 1 for a flow), taken kind by
  // kind: the residual is (num - target den) / SF, own the entry of the specification's own
  // variable.
  struct DsRow {
    Rows& r;
    const EqState* s;
    Int k, n, nc, ns, imiss, basis, ncount;
    Real w3, tgt;
    bool v;
    DsEntries out;
    Real num = 0, den = 0, own = 0;

    DsRow(Rows& rows, Int spec)
        : r(rows),
          s(rows.st),
          k(spec),
          n(rows.sh_.nstg),
          nc(rows.sh_.nc),
          ns(rows.sh_.nsolid),
          imiss(DMS_GLOBAL.i(dmsw::IMISS)),
          basis(rows.ls_.dsbasis.size() ? rows.ls_.dsbasis(spec) : 2),
          ncount(rows.cell(rows.ls_.dscomp, spec, 1)),
          w3(rows.sf_),
          tgt(rows.values() ? rows.st->dst(spec) : 0.0),
          v(rows.values()) {}

    Int cell(IVec t, Int c) const { return r.cell(t, k, c); }
    Real wt(Int i) const { return r.ds_weight(basis, i); }
    bool has(Int i, Int ph) const { return ph == 1 ? r.code(i) >= 0 : r.code(i) <= 0; }
    Int fcol(Int i, Int j, Int ph) const { return ph == 1 ? r.pv(i, j) : r.pl(i, j); }
    Real flow(Int i, Int j, Int ph) const { return ph == 1 ? s->v(i, j) : s->l(i, j); }
    // Draw factor of a product item and its draw-ratio unknown (0: the item is the whole flow).
    Real draw(Int j, Int ph) const {
      return ph == 1 ? (j == 1 ? 1.0 : s->fV(j) - 1.0) : (j == n ? 1.0 : s->fL(j) - 1.0);
    }
    Int dcol(Int j, Int ph) const { return ph == 1 ? (j == 1 ? Int(0) : r.pfV(j)) : (j == n ? Int(0) : r.pfL(j)); }
    bool listed(Int i) const {
      if (ncount == imiss) return true;
      for (Int c = 1; c <= ncount; ++c)
        if (cell(r.ls_.dscomp, c + 1) == i) return true;
      return false;
    }
    template <class In>
    Real sum(Int j, Int ph, In&& in) const {
      Real q = 0;
      for (Int i = 1; i <= nc; ++i)
        if (in(i)) q += wt(i) * flow(i, j, ph);
      return q;
    }
    // Solids travelling with a liquid product, in the basis (their total on the mole basis).
    Real solids(Int j) const {
      if (basis == 2) return s->S(j);
      Real q = 0;
      for (Int m = 1; m <= ns; ++m) q += wt(nc + m) * s->s(m, j);
      return q;
    }
    Real factor(Int f) const { return s->phi.size() >= f ? s->phi(f) : 1.0; }
    template <class In>
    Real feed(Int f, In&& in) const {
      const Real phi = factor(f);
      Real q = 0;
      for (Int i = 1; i <= nc; ++i)
        if (in(i)) q += wt(i) * s->z(i, f);
      return s->F(f) * phi * q;
    }
    // In stream mode a feed of the denominator is an unknown stream: its listed components' flows
    // are SF x flow x fraction (SF x component flow), times its flow factor.
    void stream_part(Int f, const std::vector<Int>& list) {
      const Real phi = v ? factor(f) : 0.0;
      if (r.sh_.frac) {
        const Int pf = r.pstream(K::FEED, f, 1);
        const Real xf = v ? r.xat(pf) : 0.0;
        Real part = 0;
        for (Int c : list) {
          out.add(r.pstream(K::FEED, f, 5 + c), v ? -tgt * phi * wt(c) * xf * r.sf_ / w3 : 0.0, false);
          if (v) part += wt(c) * r.xat(r.pstream(K::FEED, f, 5 + c));
        }
        out.add(pf, v ? -tgt * phi * part * r.sf_ / w3 : 0.0, false);
      } else {
        for (Int c : list) out.add(r.pstream(K::FEED, f, c), v ? -tgt * phi * wt(c) * r.sf_ / w3 : 0.0, false);
      }
    }
    // Values of the flow unknowns of stage j's phase: coef(i) w(i) times the chain factor.
    template <class Coef>
    void comps(Int j, Int ph, Coef&& coef, bool merge) {
      for (Int i = 1; i <= nc; ++i) {
        if (!has(i, ph)) continue;
        const Int col = fcol(i, j, ph);
        out.add(col, v ? coef(i) * wt(i) * r.chain(col, flow(i, j, ph)) / w3 : 0.0, merge);
      }
    }
    static Real yes(bool b) { return b ? 1.0 : 0.0; }

    // Fraction: the listed components over the reference ones in a stage's phase or a product.
    void fraction() {
      Int j = r.ls_.dsstage(k), ph = r.ls_.dsph(k);
      if (j == imiss) j = cell(r.ls_.dstab1, 1), ph = cell(r.ls_.dstab1, 2);
      const Int nref = cell(r.ls_.dstab2, 1);
      auto ref = [&](Int i) {
        for (Int m = 1; m <= nref; ++m)
          if (cell(r.ls_.dstab2, 3 * m + 1) == i) return true;
        return false;
      };
      if (v) num = sum(j, ph, [&](Int i) { return listed(i); }), den = sum(j, ph, ref);
      comps(j, ph, [&](Int i) { return yes(listed(i)) - tgt * yes(ref(i)); }, false);
      own = -den / w3;
    }

    // Recovery: the listed components in the product items over the same in the feeds. False
    // for a stream-mode column's recovery of every component (not built).
    bool recovery() {
      const Int items = cell(r.ls_.dstab1, 1), feeds = cell(r.ls_.dstab2, 1);
      auto in_list = [&](Int i) { return listed(i); };
      for (Int m = 1; m <= items && v; ++m) {
        const Int j = cell(r.ls_.dstab1, 2 * m + 1), ph = cell(r.ls_.dstab1, 2 * m + 2);
        num += draw(j, ph) * sum(j, ph, in_list);
      }
      for (Int m = 1; m <= feeds && v; ++m) den += feed(cell(r.ls_.dstab2, 3 * m + 1), in_list);
      // Only the first item of a stage carries that stage's derivatives; then the stage's feed
      // of the denominator whose flow factor is an unknown.
      for (Int j = 1; j <= n; ++j) {
        for (Int m = 1; m <= items; ++m) {
          if (cell(r.ls_.dstab1, 2 * m + 1) != j) continue;
          const Int ph = cell(r.ls_.dstab1, 2 * m + 2);
          comps(j, ph, [&](Int i) { return listed(i) ? draw(j, ph) : 0.0; }, false);
          if (const Int c = dcol(j, ph)) out.add(c, v ? sum(j, ph, in_list) / w3 : 0.0, false);
          break;
        }
        if (const Int f = recovery_factor_feed(r.sh_, r.ls_, k, j))
          out.add(r.pff(f), v ? -tgt * feed(f, in_list) / factor(f) / w3 : 0.0, false);
      }
      if (r.sh_.eo && feeds >= 1) {
        if (ncount == imiss) return r.why_ = 9, false;
        std::vector<Int> list;
        for (Int c = 1; c <= ncount; ++c) list.push_back(cell(r.ls_.dscomp, c + 1));
        for (Int m = 1; m <= feeds; ++m) stream_part(cell(r.ls_.dstab2, 3 * m + 1), list);
      }
      own = -den / w3;
      return true;
    }

    // Flow: the listed components in a stage's phase, or in the product items (with the solids a
    // liquid product carries when every component counts).
    void flow_spec() {
      auto in_list = [&](Int i) { return listed(i); };
      if (const Int j = r.ls_.dsstage(k); j != imiss) {
        const Int ph = r.ls_.dsph(k);
        if (v) num = sum(j, ph, in_list);
        comps(j, ph, [&](Int i) { return yes(listed(i)); }, false);
      } else {
        for (Int m = 1; m <= cell(r.ls_.dstab1, 1); ++m) {
          const Int j = cell(r.ls_.dstab1, 2 * m + 1), ph = cell(r.ls_.dstab1, 2 * m + 2);
          const bool with_solids = ph != 1 && ns > 0;
          const bool whole = ncount == imiss;
          Real total = 0;
          if (v) total = sum(j, ph, in_list) + ((with_solids && whole) ? solids(j) : 0.0);
          if (v) num += draw(j, ph) * total;
          comps(j, ph, [&](Int i) { return listed(i) ? draw(j, ph) : 0.0; }, false);
          for (Int q = 1; with_solids && q <= ns; ++q)
            out.add(r.ps(q, j), (v && whole) ? draw(j, ph) * wt(nc + q) / w3 : 0.0, false);
          if (const Int c = dcol(j, ph)) out.add(c, v ? total / w3 : 0.0, false);
        }
      }
      den = 1.0, own = -1.0;
    }

    // Ratio: the listed components in a stage's phase over the denominator's in product items
    // (kind 2), feeds (kind 3) or another stage's phase.
    void ratio() {
      const Int j = r.ls_.dsstage(k), ph = r.ls_.dsph(k);
      if (v) num = sum(j, ph, [&](Int i) { return listed(i); });
      comps(j, ph, [&](Int i) { return yes(listed(i)); }, false);
      if (const Int c = dcol(j, ph)) out.add(c, 0.0, false);
      const Int kind = cell(r.ls_.dstab2, 2), nden = cell(r.ls_.dstab2, 3);
      auto den_in = [&](Int i) {
        if (nden == imiss) return true;
        for (Int m = 1; m <= nden; ++m)
          if (cell(r.ls_.dstab2, 3 * m + 3) == i) return true;
        return false;
      };
      if (kind == 2) {
        for (Int m = 1; m <= cell(r.ls_.dstab2, 1); ++m) {
          const Int jm = cell(r.ls_.dstab2, 3 * m + 1), pm = cell(r.ls_.dstab2, 3 * m + 2);
          const bool same = jm == j && pm == ph;
          const Real total = v ? sum(jm, pm, den_in) : 0.0;
          if (v) den += draw(jm, pm) * total;
          comps(jm, pm, [&](Int i) { return den_in(i) ? -tgt * draw(jm, pm) : 0.0; }, same);
          if (const Int c = dcol(jm, pm)) out.add(c, v ? -tgt * total / w3 : 0.0, same);
        }
      } else if (kind == 3) {
        for (Int m = 1; m <= cell(r.ls_.dstab2, 1); ++m) {
          const Int f = cell(r.ls_.dstab2, 3 * m + 1);
          Real part = 0;
          if (!v) {
          } else if (nden != imiss) {
            part = feed(f, den_in);
          } else if (basis == 2) {
            part = s->F(f) * factor(f);
          } else {
            // The whole feed in the basis: its flow times the average weight of its fractions.
            Real zs = 0;
            for (Int i = 1; i <= nc; ++i) zs += s->z(i, f);
            part = zs > 0.0 ? feed(f, den_in) / zs : 0.0;
          }
          den += part;
          // A feed whose flow factor is an unknown: the denominator is linear in the factor.
          if (r.sh_.ffac && f >= 1 && f <= r.sh_.nfeed && r.ls_.ffcode(f) < 0)
            out.add(r.pff(f), v ? -tgt * part / factor(f) / w3 : 0.0, false);
        }
        if (r.sh_.eo) {
          std::vector<Int> list;
          for (Int m = 1; m <= (nden == imiss ? nc : nden); ++m)
            list.push_back(nden == imiss ? m : cell(r.ls_.dstab2, 3 * m + 3));
          for (Int m = 1; m <= cell(r.ls_.dstab2, 1); ++m) stream_part(cell(r.ls_.dstab2, 3 * m + 1), list);
        }
      } else {
        const Int j2 = cell(r.ls_.dstab2, 1), ph2 = r.ls_.dsph2(k);
        if (v) den = sum(j2, ph2, den_in);
        comps(j2, ph2, [&](Int i) { return den_in(i) ? -tgt : 0.0; }, j2 == j && ph2 == ph);
      }
      own = -den / w3;
    }

    // Temperature of a stage: its own residual, scaled as the stage temperatures.
    void temperature() {
      const Int j = r.ls_.dsstage(k);
      if (v) r.res((s->T(j) - tgt) * r.st_);
      out.add(r.pT(j), 1.0, false);
      own = -1.0;
    }
  };

  // RDDSPC: the row of design specification k (its property rows: property_row).
  bool design_spec(Int k) {
    const Int t = ls_.dstype(k);
    if (t >= 6 && t <= 8) return property_row(k);
    DsRow d(*this, k);
    if (t == 1 || t == 18 || t == 19 || t == 26) {
      d.fraction();
    } else if (t == 2 || t == 20 || t == 21 || t == 27) {
      if (!d.recovery()) return false;
    } else if (t == 3 || t == 22 || t == 23 || t == 28) {
      d.flow_spec();
    } else if (t == 4 || t == 24 || t == 25 || t == 29) {
      d.ratio();
    } else if (t == 5) {
      d.temperature();
    } else {
      return why_ = 8, false;
    }
    if (t != 5 && d.v) res((d.num - d.tgt * d.den) / d.w3);
    if (ls_.dsvar(k) == 2) d.out.add(pos_.of(K::DSVAR, 0, k), d.own, false);
    for (const auto& [col, val] : d.out.e) put(col, [&] { return val; });
    return true;
  }

  bool property_row(Int k) {
    const PropertyPass pass = mode_ == Mode::Pattern    ? PropertyPass::Pattern
                              : mode_ == Mode::Residual ? PropertyPass::Residual
                                                        : PropertyPass::Jacobian;
    Real r = 0;
    std::vector<std::pair<Int, Real>> e;
    if (!property_spec(pass, k, sh_, ls_, pos_, st, r, e)) return why_ = 8, false;
    res(r);
    for (const auto& [col, val] : e) put(col, [&] { return val; });
    return true;
  }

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
  bool stream_rows_built() {
    if ((sh_.pv[6] && !pressures_built(1)) || sh_.nsolid > 0) return why_ = 9, false;
    // A subcooled reflux is built for its draw; the subcooling duty's heat-balance terms are built
    // where that duty is an unknown of its own.
    if (UU_KDXRC1.i(uurc1::SUBCOOL) != 0 && !subcooling_duty_unknown())
      for (Int h = 1; h <= sh_.nqout; ++h)
        if (ls_.hqout(h) == 1) return why_ = 17, false;
    return true;
  }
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
  // A feed's component flow on the stage is share x flow x fraction (x SF in the flow form), so
  // the scaled row has the unknowns' products as its entries.
  void feed_component_entries(Int f, Int j, Int i) {
    if (column_flashes(f)) return flashed_feed_component_entries(f, j, i);
    if (open_feed(f)) return open_feed_component_entries(f, j, i);
    if (sh_.frac) {
      const Int pf = pstream(K::FEED, f, 1), pz = pstream(K::FEED, f, 5 + i);
      put(pf, [&] { return feed_share(f, j) * xat(pz); });
      put(pz, [&] { return feed_share(f, j) * xat(pf); });
    } else {
      put(pstream(K::FEED, f, i), [&] { return feed_share(f, j); });
    }
  }
  // The feed's enthalpy flow is share x flow x molar enthalpy; the flow carries the fractions' sum.
  void feed_enthalpy_entries(Int f, Int j) {
    if (column_flashes(f)) return flashed_feed_enthalpy_entries(f, j);
    if (open_feed(f)) return open_feed_enthalpy_entries(f, j);
    if (sh_.frac && sh_.flashes) {
      // With open feeds a feed's flow is not scaled by its fractions' sum.
      const Int pf = pstream(K::FEED, f, 1), ph = pstream(K::FEED, f, 4);
      put(pf, [&] { return feed_share(f, j) * xat(ph); });
      put(ph, [&] { return feed_share(f, j) * xat(pf); });
      return;
    }
    if (sh_.frac) {
      const Int pf = pstream(K::FEED, f, 1), ph = pstream(K::FEED, f, 4);
      put(pf, [&] { return feed_share(f, j) * feed_sum(f) * xat(ph); });
      for (Int k = 1; k <= sh_.nctot; ++k)
        put(pstream(K::FEED, f, 5 + k), [&] { return feed_share(f, j) * xat(pf) * xat(ph); });
      put(ph, [&] { return feed_share(f, j) * xat(pf) * feed_sum(f); });
    } else {
      const Int ph = pstream(K::FEED, f, sh_.nctot + 2);
      for (Int k = 1; k <= sh_.nctot; ++k) put(pstream(K::FEED, f, k), [&] { return feed_share(f, j) * xat(ph); });
      put(ph, [&] { return feed_share(f, j) * feed_sum(f); });
    }
  }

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
  void flashed_feed_component_entries(Int f, Int j, Int i) {
    const Real sh = sh_scale_, sf = sf_;
    if (sh_.frac) {
      const Int pf = pstream(K::FEED, f, 1);
      auto xf = [&] { return xat(pf); };
      put(pf, [&] { return split_share(f, j, i) * (xf() > 0.0 ? st->FB(f) / (xf() * sf) : 1.0); });
      for (Int m = 1; m <= sh_.nctot; ++m) put(pstream(K::FEED, f, 5 + m), [&] { return split_dc(f, j, i, m) * xf(); });
      put(pstream(K::FEED, f, 4), [&] { return split_dh(f, j, i) * sh / sf; });
    } else {
      for (Int m = 1; m <= sh_.nctot; ++m) put(pstream(K::FEED, f, m), [&] { return split_dc(f, j, i, m); });
      put(pstream(K::FEED, f, sh_.nctot + 2), [&] { return split_dh(f, j, i) * sh / sf; });
    }
  }
  // The entering vapour fraction ye = (vapour from below + the feeds' vapour parts)/D moves with
  // a feed's vapour part: each of its component flows n by hv ([n = i] - ye), hv = (1 - E)/D.
  void murphree_feed_entries(Int f, Int i, Real hv, Real ye) {
    const Real sh = sh_scale_, sf = sf_;
    auto weight = [&](Int n) { return hv * ((n == i ? 1.0 : 0.0) - ye); };
    auto by_flow = [&](Int m) {
      Real t = 0.0;
      for (Int n = 1; n <= sh_.nctot; ++n) t += d->feed.dcdf(true, n, m, f) * weight(n);
      return t;
    };
    auto by_enthalpy = [&] {
      Real t = 0.0;
      for (Int n = 1; n <= sh_.nctot; ++n) t += d->feed.dcdh(true, n, f) * weight(n);
      return t * sh;
    };
    if (sh_.frac) {
      const Int pf = pstream(K::FEED, f, 1);
      auto xf = [&] { return xat(pf); };
      put(pf, [&] {
        // The vapour part is homogeneous in the feed's flow.
        const Real bt = std::clamp(ls_.fvf(f), 0.0, 1.0);
        Real t = 0.0;
        for (Int n = 1; n <= sh_.nctot; ++n) t += bt * st->yf(n, f) * weight(n);
        return xf() > 0.0 ? t * st->FB(f) / xf() : t * sf;
      });
      for (Int m = 1; m <= sh_.nctot; ++m) put(pstream(K::FEED, f, 5 + m), [&] { return by_flow(m) * sf * xf(); });
      put(pstream(K::FEED, f, 4), by_enthalpy);
    } else {
      for (Int m = 1; m <= sh_.nctot; ++m) put(pstream(K::FEED, f, m), [&] { return by_flow(m) * sf; });
      put(pstream(K::FEED, f, sh_.nctot + 2), by_enthalpy);
    }
  }
  // An open feed's vapour part FB b yv(i) in the entering fraction, its total FB b in D: along the
  // feed's flow, its vapour's fraction i and its vapour fraction (flat outside [0, 1]).
  void murphree_open_feed_entries(Int f, Int i, Real hv, Real ye) {
    feed_flow_entries(f, [&] { return hv * open_b(f) * (xat(pyv(f, i)) - ye) * sf_; });
    if (lay_.flash_part(f, i)) put(pyv(f, i), [&] { return hv * st->FB(f) * open_b(f); });
    put(pfl(f, 1), [&] { return open_inside(f) ? hv * st->FB(f) * (xat(pyv(f, i)) - ye) : 0.0; });
  }
  // A feed entering whole sends its vapour share b of its own composition: SF b F z(i) (SF b f(i)
  // in the flow form) in the entering fraction, SF b F sum(z) in D.
  void murphree_whole_feed_entries(Int f, Int i, Real hv, Real ye) {
    auto g = [&] { return hv * (st->phi.size() >= f ? st->phi(f) : 1.0) * std::clamp(ls_.fvf(f), 0.0, 1.0) * sf_; };
    auto weight = [&](Int m) { return (m == i ? 1.0 : 0.0) - ye; };
    if (sh_.frac) {
      const Int pf = pstream(K::FEED, f, 1);
      put(pf, [&] {
        Real t = 0.0;
        for (Int m = 1; m <= sh_.nc; ++m) t += xat(pstream(K::FEED, f, 5 + m)) * weight(m);
        return g() * t;
      });
      for (Int m = 1; m <= sh_.nc; ++m) put(pstream(K::FEED, f, 5 + m), [&] { return g() * xat(pf) * weight(m); });
    } else {
      for (Int m = 1; m <= sh_.nc; ++m) put(pstream(K::FEED, f, m), [&] { return g() * weight(m); });
    }
  }
  void flashed_feed_enthalpy_entries(Int f, Int j) {
    const Real sh = sh_scale_, sf = sf_;
    if (sh_.frac) {
      const Int pf = pstream(K::FEED, f, 1);
      auto xf = [&] { return xat(pf); };
      put(pf, [&] { return split_heat_share(f, j) / sh * (xf() > 0.0 ? st->FB(f) / (xf() * sf) : 1.0); });
      for (Int m = 1; m <= sh_.nctot; ++m) put(pstream(K::FEED, f, 5 + m), [&] { return split_qf(f, j, m) * xf() / sh; });
      put(pstream(K::FEED, f, 4), [&] { return split_qh(f, j) / sf; });
    } else {
      for (Int m = 1; m <= sh_.nctot; ++m) put(pstream(K::FEED, f, m), [&] { return split_qf(f, j, m) / sh; });
      put(pstream(K::FEED, f, sh_.nctot + 2), [&] { return split_qh(f, j) / sf; });
    }
  }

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
  // The feed's liquid part is its hydrocarbon liquid (share 1 - b - w) and its free water (w).
  void open_feed_component_entries(Int f, Int j, Int i) {
    const Real sf = sf_;
    const bool l = at_liquid(f, j), v = at_vapour(f, j), wi = i == water();
    auto fb = [&] { return st->FB(f); };
    auto g = [&] { return 1.0 - open_b(f) - open_w(f); };
    feed_flow_entries(f, [&] {
      return (l ? g() * xat(pxl(f, i)) + (wi ? open_w(f) : 0.0) : 0.0) + (v ? open_b(f) * xat(pyv(f, i)) : 0.0);
    });
    // (a water-only feed's parts are water alone)
    const bool part = lay_.flash_part(f, i);
    if (l && part) put(pxl(f, i), [&] { return g() * fb() / sf; });
    if (v && part) put(pyv(f, i), [&] { return open_b(f) * fb() / sf; });
    put(pfl(f, 1), [&] {
      if (!open_inside(f)) return 0.0;
      return ((l ? -xat(pxl(f, i)) : 0.0) + (v ? xat(pyv(f, i)) : 0.0)) * fb() / sf;
    });
    if (l && sh_.fw)
      put(pfl(f, 2), [&] { return open_w(f) > 0.0 ? ((wi ? 1.0 : 0.0) - xat(pxl(f, i))) * fb() / sf : 0.0; });
  }
  void open_feed_enthalpy_entries(Int f, Int j) {
    const Real sf = sf_, sh = sh_scale_;
    const bool l = at_liquid(f, j), v = at_vapour(f, j);
    auto fb = [&] { return st->FB(f); };
    // The part enthalpies' unknowns are h/SH, so the enthalpy flows read them as they stand.
    auto hl = [&] { return xat(pfl(f, 3)); };
    auto hv = [&] { return xat(pfl(f, 4)); };
    feed_flow_entries(f, [&] { return (l ? (1.0 - open_b(f)) * hl() : 0.0) + (v ? open_b(f) * hv() : 0.0); });
    put(pfl(f, 1), [&] {
      if (!open_inside(f)) return 0.0;
      return ((l ? -hl() : 0.0) + (v ? hv() : 0.0)) * fb() / sf;
    });
    if (l) put(pfl(f, 3), [&] { return (1.0 - open_b(f)) * fb() / sf; });
    if (v) put(pfl(f, 4), [&] { return open_b(f) * fb() / sf; });
    (void)sh;
  }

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
  OpenFlash& open_flash(Int f) {
    if (of_.size() < size_t(sh_.nfeed)) of_.resize(size_t(sh_.nfeed));
    OpenFlash& o = of_[size_t(f - 1)];
    if (o.ready) return o;
    const Int n = sh_.nc, nn = n * n;
    for (auto* v : {&o.x, &o.y, &o.phil, &o.phiv, &o.dpldt, &o.dpldp, &o.dpvdt, &o.dpvdp, &o.dhldn, &o.dhvdn})
      v->assign(size_t(n), 0.0);
    o.dpldn.assign(size_t(nn), 0.0), o.dpvdn.assign(size_t(nn), 0.0), o.work.assign(size_t(n * (n + 2) + 1), 0.0);
    std::vector<Real> fl(static_cast<size_t>(n), 0.0), fv(fl), z(fl);
    for (Int i = 1; i <= n; ++i)
      fl[size_t(i - 1)] = xat(pxl(f, i)), fv[size_t(i - 1)] = xat(pyv(f, i)), z[size_t(i - 1)] = open_z(f, i);
    const Real t = xat(pfl(f, 5)) / st_, p = DU_RDREA4.r(15) * xat(pfl(f, 6));
    const Int j = ls_.fs1(f) >= 1 ? ls_.fs1(f) : ls_.fs2(f);
    std::vector<Int> opt(6, 0);
    if (j >= 1 && st->popt.size() >= 6 * j)
      for (int w = 0; w < 6; ++w) opt[size_t(w)] = st->popt(6 * (j - 1) + 1 + w);
    const Word fw{.i = sh_.fw ? -1 : 0}, wonly{.i = ls_.short_feed(f) ? -1 : 0};
    const Int level = UU_KDXRC1.i(uurc1::PLEVEL), code = mode_ == Mode::Jacobian ? 3 : 1;
    const Real pert = DU_RDREA4.r(14);
    PRPLVD(n, t, p, fl.data(), fv.data(), o.x.data(), o.y.data(), ls_.complist.data(), opt.data(), o.phil.data(),
           o.phiv.data(), o.phiw, o.hl, o.hv, o.hw, o.dpldn.data(), o.dpldt.data(), o.dpldp.data(), o.dpvdn.data(),
           o.dpvdt.data(), o.dpvdp.data(), o.dpwdt, o.dpwdp, o.dhldn.data(), o.dhldt, o.dhldp, o.dhvdn.data(), o.dhvdt,
           o.dhvdp, o.dhwdt, o.dhwdp, o.work.data(), fw, wonly, level, code, pert);
    const Int iw = UU_KDXC13.i(uufw::WATER);
    if (ls_.short_feed(f) && iw >= 1 && iw <= n) {
      // Water alone is one component: its vapour fraction is bounded by 0 and 1 alone, and it has
      // no hydrocarbon liquid for free water to stand beside (over all components the bound free
      // water sets on the vapour, (1 - zw) / (1 - Kfw), is 0 wherever water's K is below 1).
      const size_t a = size_t(iw - 1);
      const Word none{.i = 0};
      Real zw = z[a];
      RDVFRC(1, none, 1, &zw, &o.phil[a], &o.phiv[a], o.phiw, xat(pfl(f, 1)), sh_.fw ? xat(pfl(f, 2)) : 0.0, o.v, o.w,
             o.l, o.vflag, o.wflag);
    } else {
      RDVFRC(n, fw, iw, z.data(), o.phil.data(), o.phiv.data(), o.phiw, xat(pfl(f, 1)), sh_.fw ? xat(pfl(f, 2)) : 0.0,
             o.v, o.w, o.l, o.vflag, o.wflag);
    }
    o.ready = true;
    return o;
  }
  // The feed's mole fraction i as a row entry: its own unknown, or each component flow's share.
  void open_z_entries(Int f, Int i) {
    if (sh_.frac) return put(pstream(K::FEED, f, 5 + i), [] { return 1.0; });
    for (Int m = 1; m <= sh_.nc; ++m)
      put(pstream(K::FEED, f, m), [&, m] {
        const Real s = feed_sum(f);
        return s > 0.0 ? ((m == i ? 1.0 : 0.0) - open_z(f, i)) / s : 0.0;
      });
  }
  // z(i) = V y(i) + L x(i), and the free water W for water.
  bool open_material_row(Int f, Int i) {
    const bool wi = sh_.fw && i == water();
    if (values()) {
      const OpenFlash& o = open_flash(f);
      res(open_z(f, i) - o.v * xat(pyv(f, i)) - o.l * xat(pxl(f, i)) - (wi ? o.w : 0.0));
    }
    open_z_entries(f, i);
    put(pxl(f, i), [&] { return -open_flash(f).l; });
    put(pyv(f, i), [&] { return -open_flash(f).v; });
    put(pfl(f, 1), [&] { return (xat(pxl(f, i)) - xat(pyv(f, i))) * open_flash(f).vflag; });
    if (sh_.fw) put(pfl(f, 2), [&] { return (xat(pxl(f, i)) - (wi ? 1.0 : 0.0)) * open_flash(f).wflag; });
    return true;
  }
  // Equal fugacities: x(i) phiL(i) = y(i) phiV(i) at the flash temperature and pressure.
  bool open_equilibrium_row(Int f, Int i) {
    const Int n = sh_.nc;
    const size_t a = size_t(i - 1);
    if (values()) {
      const OpenFlash& o = open_flash(f);
      res(xat(pxl(f, i)) * o.phil[a] - xat(pyv(f, i)) * o.phiv[a]);
    }
    for (Int m = 1; m <= n; ++m)
      if (lay_.flash_part(f, m))
        put(pxl(f, m), [&, m] {
          const OpenFlash& o = open_flash(f);
          return (m == i ? o.phil[a] : 0.0) + xat(pxl(f, i)) * o.dpldn[size_t((m - 1) * n) + a];
        });
    for (Int m = 1; m <= n; ++m)
      if (lay_.flash_part(f, m))
        put(pyv(f, m), [&, m] {
        const OpenFlash& o = open_flash(f);
        return -((m == i ? o.phiv[a] : 0.0) + xat(pyv(f, i)) * o.dpvdn[size_t((m - 1) * n) + a]);
      });
    put(pfl(f, 5), [&] {
      const OpenFlash& o = open_flash(f);
      return (xat(pxl(f, i)) * o.dpldt[a] - xat(pyv(f, i)) * o.dpvdt[a]) / st_;
    });
    put(pfl(f, 6), [&] {
      const OpenFlash& o = open_flash(f);
      return (xat(pxl(f, i)) * o.dpldp[a] - xat(pyv(f, i)) * o.dpvdp[a]) * DU_RDREA4.r(15);
    });
    return true;
  }
  // The flash's other rows, by slot: 1 the fractions' sums, 3 the feed's enthalpy shared by the
  // parts, 4 and 5 each part's enthalpy its own, 6 the flash pressure the feed's (the set-up, the
  // report and the audit split a feed at its own pressure).
  bool open_flash_row(Int f, Int slot) {
    const Int n = sh_.nc;
    const Real s4 = sh_scale_, sp = DU_RDREA4.r(15);
    switch (slot) {
      case 1: {
        if (values()) {
          Real sx = 0.0, sy = 0.0;
          for (Int i = 1; i <= n; ++i)
            if (lay_.flash_part(f, i)) sx += xat(pxl(f, i)), sy += xat(pyv(f, i));
          res(sy - sx - xat(pfl(f, 1)) + open_flash(f).v);
        }
        for (Int i = 1; i <= n; ++i)
          if (lay_.flash_part(f, i)) put(pxl(f, i), [] { return -1.0; });
        for (Int i = 1; i <= n; ++i)
          if (lay_.flash_part(f, i)) put(pyv(f, i), [] { return 1.0; });
        put(pfl(f, 1), [&] { return open_flash(f).vflag - 1.0; });
        return true;
      }
      case 3: {
        const Int ph = pstream(K::FEED, f, sh_.frac ? 4 : sh_.nctot + 2);
        if (values()) {
          const OpenFlash& o = open_flash(f);
          res(xat(ph) - o.v * xat(pfl(f, 4)) - (1.0 - o.v) * xat(pfl(f, 3)));
        }
        put(ph, [] { return 1.0; });
        put(pfl(f, 3), [&] { return open_flash(f).v - 1.0; });
        put(pfl(f, 4), [&] { return -open_flash(f).v; });
        put(pfl(f, 1), [&] { return (xat(pfl(f, 3)) - xat(pfl(f, 4))) * open_flash(f).vflag; });
        return true;
      }
      case 2: return open_water_row(f);
      case 4:
        if (sh_.fw) return open_lumped_liquid_row(f);
        [[fallthrough]];
      case 5: {
        const bool vap = slot == 5;
        const Int ppart = pfl(f, vap ? 4 : 3);
        if (values()) {
          const OpenFlash& o = open_flash(f);
          res(xat(ppart) - (vap ? o.hv : o.hl) / s4);
        }
        put(ppart, [] { return 1.0; });
        // (a water-only feed's part enthalpies are pure water's: no composition entries)
        for (Int m = 1; m <= n && !ls_.short_feed(f); ++m)
          put(vap ? pyv(f, m) : pxl(f, m), [&, m] {
            const OpenFlash& o = open_flash(f);
            return -(vap ? o.dhvdn : o.dhldn)[size_t(m - 1)] / s4;
          });
        put(pfl(f, 5), [&] {
          const OpenFlash& o = open_flash(f);
          return -(vap ? o.dhvdt : o.dhldt) / (s4 * st_);
        });
        put(pfl(f, 6), [&] {
          const OpenFlash& o = open_flash(f);
          return -(vap ? o.dhvdp : o.dhldp) * sp / s4;
        });
        return true;
      }
      case 6: {
        const Int pp = pstream(K::FEED, f, sh_.frac ? 3 : sh_.nctot + 3);
        if (values()) res(xat(pfl(f, 6)) - xat(pp));
        put(pfl(f, 6), [] { return 1.0; });
        put(pp, [] { return -1.0; });
        return true;
      }
      default: return false;
    }
  }

  // Free water over the feed's hydrocarbon liquid: its water as fugacious as pure water,
  // x(w) phiL(w) = phiW while there is free water; the unknown W beyond its bound (no free water)
  // is the liquid's distance from saturation.
  bool open_water_row(Int f) {
    const Int n = sh_.nc, iw = water();
    const size_t a = size_t(iw - 1);
    if (iw < 1 || iw > n) return why_ = 16, false;
    const Real sp = DU_RDREA4.r(15);
    auto xw = [&] { return xat(pxl(f, iw)); };
    if (values()) {
      const OpenFlash& o = open_flash(f);
      res(xw() * o.phil[a] - o.phiw + o.w - xat(pfl(f, 2)));
    }
    for (Int m = 1; m <= n; ++m)
      if (lay_.flash_part(f, m))
        put(pxl(f, m), [&, m] {
          const OpenFlash& o = open_flash(f);
          return (m == iw ? o.phil[a] : 0.0) + xw() * o.dpldn[size_t((m - 1) * n) + a];
        });
    put(pfl(f, 2), [&] { return open_flash(f).wflag - 1.0; });
    put(pfl(f, 5), [&] {
      const OpenFlash& o = open_flash(f);
      return (xw() * o.dpldt[a] - o.dpwdt) / st_;
    });
    put(pfl(f, 6), [&] {
      const OpenFlash& o = open_flash(f);
      return (xw() * o.dpldp[a] - o.dpwdp) * sp;
    });
    return true;
  }
  // The liquid part's molar enthalpy lumps the hydrocarbon liquid and the free water:
  // (1 - V) hL = L HL + W HW; a feed all vapour holds hL at the liquid's own HL.
  bool open_lumped_liquid_row(Int f) {
    const Int n = sh_.nc;
    const Real s4 = sh_scale_, sp = DU_RDREA4.r(15);
    const Int ph = pfl(f, 3);
    auto lumped = [&] { return open_flash(f).v < 1.0; };
    // The shares the hydrocarbon liquid's and the free water's enthalpies carry.
    auto lshare = [&] { return lumped() ? open_flash(f).l : 1.0; };
    auto wshare = [&] { return lumped() ? open_flash(f).w : 0.0; };
    if (values()) {
      const OpenFlash& o = open_flash(f);
      res((lumped() ? 1.0 - o.v : 1.0) * xat(ph) - (lshare() * o.hl + wshare() * o.hw) / s4);
    }
    for (Int m = 1; m <= n; ++m)
      if (!ls_.short_feed(f)) put(pxl(f, m), [&, m] { return -lshare() * open_flash(f).dhldn[size_t(m - 1)] / s4; });
    put(pfl(f, 1), [&] {
      const OpenFlash& o = open_flash(f);
      return lumped() ? (o.hl / s4 - xat(ph)) * o.vflag : 0.0;
    });
    put(pfl(f, 2), [&] {
      const OpenFlash& o = open_flash(f);
      return lumped() ? (o.hl - o.hw) / s4 * o.wflag : 0.0;
    });
    put(ph, [&] { return lumped() ? 1.0 - open_flash(f).v : 1.0; });
    put(pfl(f, 5), [&] {
      const OpenFlash& o = open_flash(f);
      return -(lshare() * o.dhldt + wshare() * o.dhwdt) / (s4 * st_);
    });
    put(pfl(f, 6), [&] {
      const OpenFlash& o = open_flash(f);
      return -(lshare() * o.dhldp + wshare() * o.dhwdp) * sp / s4;
    });
    return true;
  }

  // Molar volume of stage j's liquid or vapour at temperature t for the flows u (NC), from the
  // property monitor with the stage's option record.
  Real phase_volume(bool vap, Int j, Real t, const std::vector<Real>& u, Real pres = -1.0) const {
    const Int nc = sh_.nc;
    Real sum = 0.0;
    for (Int i = 0; i < nc; ++i) sum += u[size_t(i)];
    std::vector<Real> z(size_t(nc), 0.0);
    for (Int i = 0; i < nc; ++i) z[size_t(i)] = sum > 0.0 ? u[size_t(i)] / sum : 0.0;
    Int n = nc, level = UU_KDXRC1.i(uurc1::PLEVEL), code = 1, status = 0;
    Real v = 0.0, dv = 0.0, p = pres > 0.0 ? pres : st->P(j);
    std::vector<Int> none(6, 0);
    const Int* opt = st->popt.size() >= 6 * j ? &st->popt(6 * (j - 1) + 1) : none.data();
    if (vap) PPMON_VOLV(&t, &p, z.data(), &n, ls_.complist.data(), opt, &level, &code, &v, &dv, &status);
    else PPMON_VOLL(&t, &p, z.data(), &n, ls_.complist.data(), opt, &level, &code, &v, &dv, &status);
    return v;
  }
  std::vector<Real> phase_flows(bool vap, Int j) const {
    std::vector<Real> u(size_t(sh_.nc), 0.0);
    for (Int i = 1; i <= sh_.nc; ++i) u[size_t(i - 1)] = vap ? st->v(i, j) : st->l(i, j);
    return u;
  }
  // Central differences of the phase volume in one flow and in the temperature: the property
  // monitor gives no composition derivatives of a volume.
  Real dvolume_dflow(bool vap, Int j, Real t, Int m) const {
    std::vector<Real> u = phase_flows(vap, j);
    Real tot = 0.0;
    for (Real a : u) tot += a;
    const Real h = std::max(1.0e-6 * std::fabs(u[size_t(m - 1)]), 1.0e-8 * std::max(tot, 1.0e-30));
    u[size_t(m - 1)] += h;
    const Real up = phase_volume(vap, j, t, u);
    u[size_t(m - 1)] -= 2.0 * h;
    const Real down = phase_volume(vap, j, t, u);
    return (up - down) / (2.0 * h);
  }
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

  // The free-water product: water alone, the decanted flow at the decanted water's enthalpy, the
  // condenser's pressure and temperature. A free-water product where nothing decants has no flow.
  bool free_water_product_row(Int p, Int slot) {
    const Int t = ls_.prodtype(p), b = ls_.prodstage(p);
    const bool fwd = decanted_draw(b, t);
    const Int ncmp = sh_.frac ? sh_.nc : sh_.nctot;
    const Real sf = sf_, sc = sf_ * sh_scale_;
    const Real share = decanted_share(t);
    auto w = [&] { return fwd ? share * free_water_unknown() : 0.0; };
    auto g = [&](Real v) { return v < 0.0 ? std::min(v, -1.0e-8) : std::max(v, 1.0e-8); };
    const Int pF = pstream(K::PROD, p, sh_.frac ? 1 : ncmp + 1);
    if (slot <= ncmp) {
      const Int i = slot;
      const Real own = i == water() ? w() : 0.0;
      if (sh_.frac) {
        const Int pz = pstream(K::PROD, p, 5 + i);
        if (mode_ == Mode::Residual) res(own / sf - xat(pF) * xat(pz));
        put(pF, [&] { return -xat(pz); });
        put(pz, [&] { return -g(xat(pF)); });
      } else {
        const Int pc = pstream(K::PROD, p, i);
        if (mode_ == Mode::Residual) res(own / sf - xat(pc));
        put(pc, [&] { return -1.0; });
      }
      if (fwd && i == water()) put(pW(), [&] { return share / sf; });
      return true;
    }
    const Int r = slot - ncmp;
    if (r == 1) {  // total flow
      if (mode_ == Mode::Residual) res(w() / sf - xat(pF));
      put(pF, [&] { return -1.0; });
      if (fwd) put(pW(), [&] { return share / sf; });
      return true;
    }
    if (r == 2) {  // molar enthalpy
      const Int ph = pstream(K::PROD, p, sh_.frac ? 4 : ncmp + 2);
      if (mode_ == Mode::Residual) res(w() * hw_out() / sc - xat(ph) * xat(pF));
      put(pF, [&] { return -xat(ph); });
      put(ph, [&] { return -g(xat(pF)); });
      if (fwd) put(pW(), [&] { return share * hw_out() / sc; });
      put(tw_column(water_subcooled()), [&] {
        return w() * (water_subcooled() ? d->dhWsdT : d->dhWdT) / (sc * st_);
      });
      if (sh_.pv[6]) pslope(b, [&] { return w() * dhw_out_dp() * sp() / sc; });
      return true;
    }
    if (r == 3) {  // pressure: the stage's
      const Int pp = pstream(K::PROD, p, sh_.frac ? 3 : ncmp + 3);
      if (mode_ == Mode::Residual) res(st->P(b) / DU_RDREA4.r(15) - xat(pp));
      put(pp, [&] { return -1.0; });
      if (sh_.pv[6]) pslope(b, [] { return 1.0; });
      return true;
    }
    const bool ws = water_subcooled();
    if (r == 4) {  // temperature: the water's
      const Int pt = pstream(K::PROD, p, 2);
      if (mode_ == Mode::Residual) res(tw_out() * st_ - xat(pt));
      put(pt, [&] { return -1.0; });
      put(tw_column(ws), [&] { return tw_moves(ws); });
      return true;
    }
    // molar volume of the free water
    const Real svs = DU_RDREA4.r(18);
    const Int pvol = pstream(K::PROD, p, 5);
    if (mode_ == Mode::Residual) res(free_water_volume(tw_out()) / svs - xat(pvol));
    put(pvol, [&] { return -1.0; });
    put(tw_column(ws), [&] { return tw_moves(ws) * dfree_water_volume_dt(tw_out()) / (svs * st_); });
    if (sh_.pv[6]) pslope(b, [&] { return dfree_water_volume_dp(tw_out()) * sp() / svs; });
    return true;
  }

  // Product p's relations: its component flows, total, molar enthalpy and pressure (and in the
  // fraction form its temperature and molar volume) are those of the share of the stage's phase
  // it draws. slot follows the product's unknowns.
  bool product_row(Int p, Int slot) {
    const Int t = ls_.prodtype(p), kind = t >= 10 ? t - 10 : t, b = ls_.prodstage(p), n = sh_.nstg;
    if (kind == 3) return free_water_product_row(p, slot);
    const bool vap = kind == 1, whole = t >= 10;
    const bool draw = !whole && (vap ? b > 1 : b < n);
    const Int ncmp = sh_.frac ? sh_.nc : sh_.nctot;
    const Real sf = sf_, sc = sf_ * sh_scale_;
    auto factor = [&] { return draw ? (vap ? st->fV(b) : st->fL(b)) - 1.0 : 1.0; };
    auto pflow = [&](Int m) { return vap ? pv(m, b) : pl(m, b); };
    auto has_flow = [&](Int m) { return vap ? code(m) >= 0 : code(m) <= 0; };
    auto flow = [&](Int m) { return vap ? st->v(m, b) : st->l(m, b); };
    auto total = [&] { return vap ? st->Vs(b) : st->Ls(b); };
    const Int pdraw = draw ? (vap ? pfV(b) : pfL(b)) : 0;
    // The phase's temperature: the vapour's own when it has one.
    const Int ptb = vap && sh_.tv ? pTV(b) : pT(b);
    auto tb = [&] { return vap && sh_.tv ? st->TV(b) : st->T(b); };
    const Int pF = pstream(K::PROD, p, sh_.frac ? 1 : ncmp + 1);
    const bool sub = subcooled_draw(b, kind);
    // The whole liquid drawn from a condenser that decants takes the free water with it.
    const bool fwd = decanted_draw(b, t);
    auto g = [&](Real v) { return v < 0.0 ? std::min(v, -1.0e-8) : std::max(v, 1.0e-8); };
    auto flows_of_phase = [&](auto&& d) {
      for (Int m = 1; m <= sh_.nc; ++m)
        if (has_flow(m)) put(pflow(m), [&] { return d(m) * chain(pflow(m), flow(m)); });
    };
    if (slot <= ncmp) {
      const Int i = slot;
      if (sh_.frac) {
        const Int pz = pstream(K::PROD, p, 5 + i);
        if (mode_ == Mode::Residual) res(factor() * flow(i) / sf - xat(pF) * xat(pz));
        put(pF, [&] { return -xat(pz); });
        put(pz, [&] { return -g(xat(pF)); });
      } else {
        const Int pc = pstream(K::PROD, p, i);
        if (mode_ == Mode::Residual) res(factor() * flow(i) / sf - xat(pc));
        put(pc, [&] { return -1.0; });
      }
      if (mode_ == Mode::Residual && fwd && i == water()) out(r_) += decanted() / sf;
      if (has_flow(i)) put(pflow(i), [&] { return factor() * chain(pflow(i), flow(i)) / sf; });
      if (fwd && i == water()) put(pW(), [&] { return free_water_split().drawn / sf; });
      if (draw) put(pdraw, [&] { return flow(i) / sf; });
      return true;
    }
    const Int r = slot - ncmp;
    if (r == 1) {  // total flow
      if (mode_ == Mode::Residual) res((factor() * total() + (fwd ? decanted() : 0.0)) / sf - xat(pF));
      put(pF, [&] { return -1.0; });
      flows_of_phase([&](Int) { return factor() / sf; });
      if (fwd) put(pW(), [&] { return free_water_split().drawn / sf; });
      if (draw) put(pdraw, [&] { return total() / sf; });
      return true;
    }
    if (r == 2) {  // molar enthalpy
      const Int ph = pstream(K::PROD, p, sh_.frac ? 4 : ncmp + 2);
      auto hs = [&] { return sub ? UU_KDXC10.r(6) : vap ? st->hV(b) : st->hL(b); };
      if (mode_ == Mode::Residual)
        res((factor() * hs() * total() + (fwd ? decanted() * hw_out() : 0.0)) / sc - xat(ph) * xat(pF));
      put(pF, [&] { return -xat(ph); });
      put(ph, [&] { return -g(xat(pF)); });
      flows_of_phase([&](Int m) {
        return factor() * (sub ? d->hsubp[size_t(m - 1)] : vap ? d->hvp(m, b) : d->hlp(m, b)) / sc;
      });
      if (fwd) put(pW(), [&] { return free_water_split().drawn * hw_out() / sc; });
      // The free water leaves at the draw's temperature too.
      put(ptb, [&] {
        const Real dh = sub ? reflux_dt1() : vap ? d->dhVdT[size_t(b - 1)] : d->dhLdT[size_t(b - 1)];
        return (factor() * total() * dh + (fwd ? decanted() * dhw_out_dt1() : 0.0)) / (sc * st_);
      });
      if (sub && pSub())
        put(pSub(), [&] {
          const Real w = fwd && water_subcooled() ? decanted() * d->dhWsdT : 0.0;
          return (factor() * total() * KDXR_RDHDIR.r(rdhdir::DHDT) + w) / (sc * st_);
        });
      if (sh_.pv[6])
        pslope(b, [&] {
          const Real dh = sub ? KDXR_RDHDIR.r(rdhdir::DHDP) : vap ? d->dhVdP[size_t(b - 1)] : d->dhLdP[size_t(b - 1)];
          return (factor() * total() * dh + (fwd ? decanted() * dhw_out_dp() : 0.0)) * sp() / sc;
        });
      if (draw) put(pdraw, [&] { return hs() * total() / sc; });
      return true;
    }
    if (r == 3) {  // pressure: the stage's
      const Int pp = pstream(K::PROD, p, sh_.frac ? 3 : ncmp + 3);
      if (mode_ == Mode::Residual) res(st->P(b) / DU_RDREA4.r(15) - xat(pp));
      put(pp, [&] { return -1.0; });
      if (sh_.pv[6]) pslope(b, [] { return 1.0; });
      return true;
    }
    if (r == 4) {  // temperature: a subcooled draw's follows the condenser's only by given degrees,
                   // or is the reflux's own unknown
      const Int pt = pstream(K::PROD, p, 2);
      if (mode_ == Mode::Residual) res((sub ? UU_KDXC10.r(uufw::TSUB) : tb()) * st_ - xat(pt));
      put(pt, [&] { return -1.0; });
      if (sub && pSub()) put(pSub(), [&] { return 1.0; });
      else if (!sub || UU_KDXRC1.i(uurc1::SUBCOOL) == 2) put(ptb, [&] { return 1.0; });
      return true;
    }
    // molar volume; a subcooled draw's at its own temperature, which follows the condenser's
    // only for a reflux given by degrees of subcooling (or the reflux's own unknown)
    const Real svs = DU_RDREA4.r(18);
    const Int pvol = pstream(K::PROD, p, 5);
    auto tv = [&] { return sub ? UU_KDXC10.r(uufw::TSUB) : tb(); };
    if (fwd) return decanted_volume_row(pvol, b, pdraw, sub, factor, total);
    if (mode_ == Mode::Residual) res(phase_volume(vap, b, tv(), phase_flows(vap, b)) / svs - xat(pvol));
    put(pvol, [&] { return -1.0; });
    flows_of_phase([&](Int m) { return dvolume_dflow(vap, b, tv(), m) / svs; });
    const bool own_t = sub && pSub();
    put(own_t ? pSub() : ptb, [&] {
      return sub && !own_t && UU_KDXRC1.i(uurc1::SUBCOOL) != 2 ? 0.0 : dvolume_dt(vap, b, tv()) / (svs * st_);
    });
    if (sh_.pv[6]) pslope(b, [&] { return dvolume_dp(vap, b, tv()) * sp() / svs; });
    return true;
  }

  // The molar volume of the condenser's liquid drawn with the decanted water: the two liquids'
  // volumes weighted by their flows, v = (Fl vL + W vW) / (Fl + W), Fl = f Ls(1) (the results
  // recombine the product's density so). Entries in the liquid's flows, the draw ratio, W, the
  // condenser's temperature and its pressure.
  bool decanted_volume_row(Int pvol, Int b, Int pdraw, bool sub, const std::function<Real()>& factor,
                           const std::function<Real()>& total) {
    const Real svs = DU_RDREA4.r(18);
    Real f = 0.0, lt = 0.0, w = 0.0, fl = 0.0, dtot = 1.0, t = 0.0, vl = 0.0, vw = 0.0, v = 0.0;
    if (values()) {
      f = factor(), lt = total(), w = decanted(), fl = f * lt, t = sub ? UU_KDXC10.r(uufw::TSUB) : st->T(b);
      const Real tot = fl + w;
      dtot = tot < 0.0 ? std::min(tot, -1.0e-30) : std::max(tot, 1.0e-30);
      vl = phase_volume(false, b, t, phase_flows(false, b)), vw = free_water_volume(t);
      v = (fl * vl + w * vw) / dtot;
    }
    if (mode_ == Mode::Residual) res(v / svs - xat(pvol));
    put(pvol, [&] { return -1.0; });
    for (Int m = 1; m <= sh_.nc; ++m)
      if (code(m) <= 0)
        put(pl(m, b), [&] {
          return (fl * dvolume_dflow(false, b, t, m) + f * (vl - v)) * chain(pl(m, b), st->l(m, b)) / (dtot * svs);
        });
    if (pdraw) put(pdraw, [&] { return lt * (vl - v) / (dtot * svs); });
    put(pW(), [&] { return free_water_split().drawn * (vw - v) / (dtot * svs); });
    put(tw_column(sub), [&] {
      return tw_moves(sub) * (fl * dvolume_dt(false, b, t) + w * dfree_water_volume_dt(t)) / (dtot * svs * st_);
    });
    if (sh_.pv[6])
      pslope(b, [&] { return (fl * dvolume_dp(false, b, t) + w * dfree_water_volume_dp(t)) * sp() / (dtot * svs); });
    return true;
  }

  // Stage s's total liquid (vapour) flow as an unknown of its own: the sum of the stage's
  // component flows of that phase, so that a flowsheet may hold it in place of a column
  // specification.
  bool stage_flow_row(Int s, bool liquid) {
    const Int pq = pos_.of(liquid ? K::LIQ_FLOW : K::VAP_FLOW, s);
    if (pq == 0) return why_ = 10, false;
    if (mode_ == Mode::Residual) res((liquid ? st->Ls(s) : st->Vs(s)) / sf_ - xat(pq));
    for (Int m = 1; m <= sh_.nc; ++m) {
      if (liquid ? code(m) > 0 : code(m) < 0) continue;
      const Int pm = liquid ? pl(m, s) : pv(m, s);
      put(pm, [&, m, pm] { return chain(pm, liquid ? st->l(m, s) : st->v(m, s)) / sf_; });
    }
    put(pq, [] { return -1.0; });
    return true;
  }

  // The total condenser duty is the condenser stage's duty and, for a subcooled reflux, the
  // subcooling duty beside it. The condenser's duty is an unknown, or given with its stage's
  // balance; the subcooling duty an unknown. A condenser duty outside the system (no balance of
  // its own) and a fixed subcooling's duty are values the open solve never updates, and a total
  // held to them would be wrong.
  bool condenser_duty_row() {
    const Int pt = pos_.of(K::TCOND_HDUTY), pq = pos_.of(K::DUTY, 1);
    const bool sub = UU_KDXRC1.i(uurc1::SUBCOOL) >= 1;
    const Int ps = sub && subcooling_duty_unknown() ? pos_.of(K::SCDUTY) : 0;
    if (pt == 0 || (pq == 0 && lay_.duty_code(1) != 1) || (sub && ps == 0)) return why_ = 14, false;
    if (mode_ == Mode::Residual) res(xat(pt) - st->Q(1) / (sf_ * sh_scale_) - (ps != 0 ? xat(ps) : 0.0));
    put(pt, [] { return 1.0; });
    if (pq != 0) put(pq, [] { return -1.0; });
    if (ps != 0) put(ps, [] { return -1.0; });
    return true;
  }

  // Feed f enters its stage at the stage's pressure: its own pressure less its drop, the drop an
  // unknown of the system (a drop given without its unknown is not built).
  bool feed_drop_row(Int f) {
    const Int pd = pos_.of(K::PRDROP, 0, f), pp = pstream(K::FEED, f, sh_.frac ? 3 : sh_.nctot + 3);
    const Int s = feed_home(ls_, f);
    if (pd == 0 || pp == 0 || s < 1 || s > sh_.nstg) return why_ = 15, false;
    if (mode_ == Mode::Residual) res(xat(pp) - xat(pd) - st->P(s) / sp());
    put(pp, [] { return 1.0; });
    if (sh_.pv[6]) pslope(s, [] { return -1.0; });
    put(pd, [] { return -1.0; });
    return true;
  }

  // Stage s's duty is what its inlet heat streams bring less what its outlet heat streams take.
  // The condenser's outlet heat streams carry its duty less the subcooling duty, which the
  // balance adds back once (not once a stream).
  bool heat_stream_row(Int s) {
    const Int pq = pos_.of(K::DUTY, s);
    if (pq == 0) return why_ = 9, false;
    bool out = false;
    for (Int h = 1; h <= sh_.nqout; ++h) out = out || ls_.hqout(h) == s;
    const bool sub = s == 1 && out && UU_KDXRC1.i(uurc1::SUBCOOL) >= 1;
    if (mode_ == Mode::Residual) {
      // The stage duty with its heat loss, as the duty unknown stands for it.
      Real r = st->Q(s) / (sf_ * sh_scale_);
      for (Int h = 1; h <= sh_.nqin; ++h)
        if (ls_.hqin(h) == s) r -= xat(pstream(K::HEATIN, h, 1));
      for (Int h = 1; h <= sh_.nqout; ++h)
        if (ls_.hqout(h) == s) r += xat(pstream(K::HEATOUT, h, 1));
      if (sub) r += KDXR_KDXRC5.r(12) / (sf_ * sh_scale_);
      res(r);
    }
    put(pq, [&] { return 1.0; });
    for (Int h = 1; h <= sh_.nqin; ++h)
      if (ls_.hqin(h) == s) put(pstream(K::HEATIN, h, 1), [&] { return -1.0; });
    for (Int h = 1; h <= sh_.nqout; ++h)
      if (ls_.hqout(h) == s) put(pstream(K::HEATOUT, h, 1), [&] { return 1.0; });
    if (sub && subcooling_duty_unknown()) put(pos_.of(K::SCDUTY), [&] { return 1.0; });
    return true;
  }

  // The reflux's temperature is the condenser's less the degrees of subcooling, both unknowns.
  bool subcooling_row() {
    const Int pts = pos_.of(K::SCTEMP), pdt = pos_.of(K::DEGSUB);
    if (pts == 0 || pdt == 0) return why_ = 5, false;
    if (mode_ == Mode::Residual)
      res((st->T(1) - KDXR_KDXRC5.r(kdxrc5::TSUB) - KDXR_KDXRC5.r(kdxrc5::DTSUB)) * st_);
    put(pT(1), [] { return 1.0; });
    put(pts, [] { return -1.0; });
    put(pdt, [] { return -1.0; });
    return true;
  }

  // The subcooling duty is what cooling the condenser's liquid from its own to the reflux's
  // temperature takes: the reflux's alone, or with the distillate drawn with it (the draw factor),
  // and all the decanted water's beside it.
  bool subcooling_duty_row() {
    const Int pq = pos_.of(K::SCDUTY), pts = pSub();
    if (pq == 0 || pts == 0) return why_ = 5, false;
    const Real sc = sf_ * sh_scale_;
    const bool both = UU_KDXRC1.i(24) == 0;
    auto g = [&] { return both ? st->fL(1) : 1.0; };
    auto dh = [&] { return UU_KDXC10.r(6) - st->hL(1); };
    const bool ws = water_subcooled() && pW() > 0, hw = held(1);
    const Real fw = ws ? -fw_flow(1) : 0.0;
    auto dw = [&] { return ws ? st->hWsub - DU_RDREA4.r(12) : 0.0; };
    // The reflux's enthalpy at its temperature less the stage's liquid's at its own (with held
    // water, the liquid less that water at the free water's).
    auto cooled = [&] { return hw ? st->Ls(1) * UU_KDXC10.r(6) - liquid_out() : dh() * st->Ls(1); };
    if (mode_ == Mode::Residual) res((KDXR_KDXRC5.r(12) - cooled() * g() - fw * dw()) / sc);
    put(pq, [] { return 1.0; });
    if (ws) put(pW(), [&] { return fw_slope(1) * dw() / sc; });
    for (Int m = 1; m <= sh_.nc; ++m)
      if (code(m) <= 0)
        put(pl(m, 1), [&] {
          return -(d->hsubp[size_t(m - 1)] - (hw ? dliquid_out_dl(m) : d->hlp(m, 1))) * g() * chain_l(m, 1) / sc;
        });
    if (both) put(pfL(1), [&] { return -cooled() / sc; });
    put(pts, [&] { return -(KDXR_RDHDIR.r(rdhdir::DHDT) * st->Ls(1) * g() + fw * (ws ? d->dhWsdT : 0.0)) / (sc * st_); });
    put(pT(1), [&] {
      const Real liquid = hw ? dliquid_out_dt() : d->dhLdT[0] * st->Ls(1);
      return (liquid * g() + fw * (ws ? d->dhWdT : 0.0)) / (sc * st_);
    });
    if (sh_.pv[6])
      pslope(1, [&] {
        const Real w = ws ? fw * (d->dhWdP - d->dhWsdP) : 0.0;
        const Real liquid = hw ? dliquid_out_dp() - KDXR_RDHDIR.r(rdhdir::DHDP) * st->Ls(1)
                               : (d->dhLdP[0] - KDXR_RDHDIR.r(rdhdir::DHDP)) * st->Ls(1);
        return (liquid * g() + w) * sp() / sc;
      });
    return true;
  }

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

// The count check every walk of the equations ends with.
void check_counts(const char* who, const Rows& w, bool entries, WalkResult& res) {
  res.rows = w.rows(), res.entries = w.entries(), res.status = w.status;
  if (w.status == kUserKineticsMissing || w.status == kHydraulicsLost) return;
  if (w.status == kNotBuilt) {
    not_built(who, std::string("NEWTON ") + w.unbuilt + " ROWS");
    return;
  }
  const Int neqn = KDXR_RDEXT1.i(2), nnz = UU_RDREA2.i(2);
  if (res.rows == neqn && (!entries || res.entries == nnz)) return;
  if (entries) res.status = 1;
  std::vector<std::string> lines = {"      KOLDRAX dimensions mismatch"};
  if (entries) {
    lines.push_back("         CMBDIM:   NEQN =" + fmt::I(neqn, 6) + "  NNZ =" + fmt::I(nnz, 7));
    lines.push_back(std::string("         ") + who + ":   NEQN =" + fmt::I(res.rows, 6) +
                    "  NNZ =" + fmt::I(res.entries, 7));
  } else {
    lines.push_back("         CMBDIM:   NEQN =" + fmt::I(neqn, 6));
    lines.push_back(std::string("         ") + who + ":   NEQN =" + fmt::I(res.rows, 6));
  }
  message(name8(who), 2, 1, UU_KDXRC1.i(uurc1::LEVEL), lines);
}

}  // namespace

// Out of line, so that the lookups of the direct table stay a few inlined instructions.
Int Positions::elsewhere(K kind, Int s, Int a, Int b) const {
  if (slot(kind) >= 0 && b == 0 && s >= 0 && s < kDirectLimit && a >= 0 && a < kDirectLimit) return 0;
  if (slots_.empty()) return 0;
  const std::uint64_t k = key({kind, s, a, b});
  for (std::size_t i = home(k);; i = (i + 1) & mask_) {
    const Slot& e = slots_[i];
    if (e.pos == 0) return 0;
    if (e.key == k) return e.pos;
  }
}

namespace {

// The positions of the unknowns: while the walk is held, the table of its first walk.
struct HeldPositions {
  Int generation = 0;
  Positions pos;
} held_positions;

const Positions& positions(const Layout& lay, Positions& own) {
  const Int g = held_walk();
  if (g == 0) {
    lay.variables(own);
    return own;
  }
  if (held_positions.generation != g) {
    held_positions.pos = Positions();
    lay.variables(held_positions.pos);
    held_positions.generation = g;
  }
  return held_positions.pos;
}

}  // namespace

Int order_marks(const Layout& lay, IVec order) {
  // The stage blocks end where the walk moves to another stage or leaves the stages.
  struct Marks : Sink {
    IVec order;
    Int r = 0, stage = 0;
    void eqn(const Item& e) override {
      const bool stage_row = e.kind == K::CMASSBL || e.kind == K::TLIQBAL || e.kind == K::TVAPBAL ||
                             e.kind == K::PHSEQBL || e.kind == K::TEMPVEQ || e.kind == K::RXNEQ || e.kind == K::ENERGBL;
      const Int s = stage_row ? e.s : 0;
      if (r > 0 && stage > 0 && s != stage) order(r) = -order(r);
      ++r;
      order(r) = r;
      stage = s;
    }
  } m;
  m.order = order;
  lay.equations(m);
  if (m.r > 0) order(m.r) = -m.r;
  return m.r;
}

WalkResult pattern(const Layout& lay, const Shape& sh, const Lists& ls, IVec irow, IVec jcol) {
  Positions own;
  const Positions& pos = positions(lay, own);
  Rows w(Mode::Pattern, lay, sh, ls, pos);
  w.irow = irow, w.jcol = jcol;
  lay.equations(w);
  WalkResult r;
  check_counts("CMBALS", w, true, r);
  return r;
}

WalkResult residuals(const Layout& lay, const Shape& sh, const Lists& ls, const EqState& st, RVec f) {
  Positions own;
  const Positions& pos = positions(lay, own);
  Rows w(Mode::Residual, lay, sh, ls, pos);
  w.st = &st, w.out = f;
  lay.equations(w);
  WalkResult r;
  check_counts("CMBALF", w, false, r);
  return r;
}

WalkResult jacobian(const Layout& lay, const Shape& sh, const Lists& ls, const EqState& st, StageDerivs& d,
                    RVec value) {
  Positions own;
  const Positions& pos = positions(lay, own);
  Rows w(Mode::Jacobian, lay, sh, ls, pos);
  w.st = &st, w.d = &d, w.out = value;
  lay.equations(w);
  WalkResult r;
  check_counts("CMBALJ", w, true, r);
  if (r.status != kNotBuilt) KDXR_RDREA8.i(rdrea8::NNZ) = r.entries;
  return r;
}

}  // namespace kdx::cmb
