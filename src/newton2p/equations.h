// The equations of the two-phase Newton system: residual rows, their sparsity pattern and their
// Jacobian values, written as actions on the one layout walk (layout.h), so that the rows, the
// entries of each row and the positions of the unknowns follow the walk by construction; and the
// stage properties (K-values, enthalpies) with the derivatives the Jacobian needs.
//
// Rows not built yet (stream and hydraulic rows of equation-oriented mode, reaction rows,
// pressure unknowns, flow factors, free water, a subcooled-reflux temperature unknown) leave
// kNotBuilt with a message naming them; nothing is written for them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "core/views.h"
#include "src/newton2p/layout.h"

namespace kdx::cmb {

// Positions of the unknowns in the order of the variables walk (1-based). The rows look a
// position up for every entry they write: a stage's own unknowns that an index of a component or
// a solid (or none) tells apart sit in a direct table by stage, kind and index; every other
// unknown in an open-addressed one.
class Positions : public Sink {
 public:
  void var(const Item& it) override {
    ++n_;
    const int k = slot(it.kind);
    if (k >= 0 && it.b == 0 && it.s >= 0 && it.s < kDirectLimit && it.a >= 0 && it.a < kDirectLimit) {
      if (it.a >= width_) widen(it.a + 1);
      const std::size_t at = (std::size_t(it.s) * kSlots + std::size_t(k)) * std::size_t(width_) + std::size_t(it.a);
      if (direct_.size() <= at) direct_.resize((std::size_t(it.s) + 1) * kSlots * std::size_t(width_), 0);
      direct_[at] = n_;  // a key seen again takes its new position, as an assignment would
      return;
    }
    put(key(it), n_);
  }
  // Position of an unknown; 0 when the column has none of that kind. Inlined into the rows: the
  // kind is known where they ask, and the direct case comes down to an index.
  [[gnu::always_inline]] Int of(K kind, Int s = 0, Int a = 0, Int b = 0) const {
    const int k = slot(kind);
    if (k >= 0 && b == 0 && std::uint64_t(s) < std::uint64_t(kDirectLimit) && std::uint64_t(a) < std::uint64_t(width_)) {
      const std::size_t at = (std::size_t(s) * kSlots + std::size_t(k)) * std::size_t(width_) + std::size_t(a);
      return at < direct_.size() ? direct_[at] : 0;
    }
    return elsewhere(kind, s, a, b);
  }
  Int count() const { return n_; }

 private:
  struct Slot {
    std::uint64_t key = 0;
    Int pos = 0;  // 0: empty
  };
  // The directly tabled kinds and their places in a stage's part of the table.
  static constexpr int kSlots = 12;
  static constexpr int slot(K kind) {
    switch (kind) {
      case K::CLIQ: return 0;
      case K::TLIQ: return 1;
      case K::FREEW: return 2;
      case K::CVAP: return 3;
      case K::TVAP: return 4;
      case K::CSLD: return 5;
      case K::TEMP: return 6;
      case K::TEMPV: return 7;
      case K::PRES: return 8;
      case K::LSDR: return 9;
      case K::VSDR: return 10;
      case K::RDV: return 11;
      default: return -1;
    }
  }
  // Stages and indices this far apart cannot meet in the hashed key either.
  static constexpr Int kDirectLimit = 4096;
  void widen(Int w) {
    std::vector<Int> old;
    old.swap(direct_);
    const std::size_t rows = width_ > 0 ? old.size() / std::size_t(width_) : 0;
    direct_.assign(rows * std::size_t(w), 0);
    for (std::size_t r = 0; r < rows; ++r)
      for (Int a = 0; a < width_; ++a) direct_[r * std::size_t(w) + std::size_t(a)] = old[r * std::size_t(width_) + std::size_t(a)];
    width_ = w;
  }
  static std::uint64_t key(const Item& it) {
    return (std::uint64_t(int(it.kind)) << 56) ^ (std::uint64_t(it.s & 0xFFFF) << 40) ^
           (std::uint64_t(it.a & 0xFFFFF) << 20) ^ std::uint64_t(it.b & 0xFFFFF);
  }
  std::size_t home(std::uint64_t k) const { return std::size_t((k * 0x9E3779B97F4A7C15ull) >> shift_); }
  // A stage unknown past the widest index any stage has is none; every other kind is hashed.
  Int elsewhere(K kind, Int s, Int a, Int b) const;
  // A key seen again takes its new position, as an assignment would.
  void put(std::uint64_t k, Int pos) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    for (std::size_t i = home(k);; i = (i + 1) & mask_) {
      Slot& e = slots_[i];
      if (e.pos == 0) {
        e.key = k, e.pos = pos, ++used_;
        return;
      }
      if (e.key == k) {
        e.pos = pos;
        return;
      }
    }
  }
  void grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    int bits = 4;
    while ((std::size_t(1) << bits) < 4 * (used_ + 1)) ++bits;
    slots_.assign(std::size_t(1) << bits, Slot{});
    mask_ = slots_.size() - 1, shift_ = 64 - bits, used_ = 0;
    for (const Slot& e : old)
      if (e.pos != 0) put(e.key, e.pos);
  }
  std::vector<Slot> slots_;
  std::vector<Int> direct_;  // (stage, kind, index) by index fastest, width_ indices a kind
  Int width_ = 0;
  std::size_t mask_ = 0, used_ = 0;
  int shift_ = 64;
  Int n_ = 0;
};

// The column state and the stage properties the rows read (views over the caller's arrays;
// NC x N matrices component first, solids NSOLID x N). Ff holds the combined feed of each stage
// that takes feed terms, NCTOT rows, one column per such stage in stage order.
struct EqState {
  RVec T, TV, P, Lt, Vt, Ls, Vs, S, fL, fV, Q, Hf;
  // Side-draw flows specified in their basis, and the basis of each (0 mole, 1 mass, 2 volume).
  RVec lrate, vrate;
  IVec lbasis, vbasis;
  RMat l, v, s, x, y, Ff;
  // Each column component's phase: negative liquid only, positive vapour only, 0 both (empty: all
  // in both). A phase a component stays out of has no flow unknown and no derivative in it.
  IVec code;
  // Properties of the stage pass: K at T and at TV, molar enthalpies of liquid, vapour, solids.
  RMat K, KV;
  RVec hL, hV, hS;
  // The free water's molar enthalpy at the subcooled reflux's temperature (free water beside a
  // subcooled reflux only).
  Real hWsub = 0.0;
  // Beside a subcooled reflux the stage-1 liquid at the condenser's temperature holds more water
  // than the reflux decanted at its own: the water it holds beyond the reflux's, per reflux flow.
  // The reflux's flows are the unknowns; the stage's liquid is those with this water added.
  Real wheld = 0.0;
  // The unknown vector, for the chain factor of square-root flows (may be empty).
  RVec X;
  // Feeds: total flows, flow factors (empty: 1) and mole fractions (NCTOT rows, one column a
  // feed); the design specifications' targets.
  RVec F, phi, dst;
  RMat z;
  // Feeds as the feed distribution uses them: each feed's flow and its vapour part's mole
  // fractions (NCTOT rows, one column a feed), read by the Murphree relation of the stage that
  // takes the vapour.
  RVec FB;
  RMat yf;
  // Feeds whose flow factor is an unknown: the liquid part's mole fractions (NCTOT rows, one
  // column a feed) and the molar enthalpies of the liquid and vapour parts.
  RMat xf;
  RVec hlf, hvf;
  // Component efficiencies (NC x N), read with a vaporisation or Murphree efficiency.
  RMat E;
  // Utility exchangers: each stage's utility (0 none, -m utility m with a stored heat capacity,
  // +m one evaluated at the stage temperature), and per utility its flow, conductance UA, heat
  // capacity, inlet temperature, pressure, inlet enthalpy, component, phase code (1 vapour) and
  // six-word option record.
  IVec ucode, ucomp, uphase, uopt;
  RVec ufu, uua, ucu, utin, up, uhin;
  // Conversion reactions: per row its four conversion coefficients; per stage reaction (stage by
  // stage) its flag (0 fixed conversion, -1 the coefficients' temperature law), fixed conversion,
  // and the extent and conversion of the last evaluation; the conversion production (NC x N).
  IVec cvflag;
  RVec cvcoef, cvfixed, cvext, cvconv;
  RMat G3;
  // What the salts make of each solid on each stage (NSOLID x NSTG), for the results.
  RMat Gs;
  // Equilibrium reactions: per reaction position its link column (the four coefficients of ln K)
  // and its forward and reverse exponents (NC per position, the reverse ones after all forward
  // ones); per reaction instance (stage by stage) its form code (1 logarithmic row, other values
  // exponential) and, written by the residual walk, ln K. Empty lists: no temperature law
  // (ln K from the Gibbs energies), mass-action exponents, logarithmic rows.
  RVec rxlink, rxexp, rxlnk;
  IVec rxform;
  // Kinetic reactions: per row the pre-exponential factor, temperature exponent, activation
  // energy, reference temperature and exponents (NC a row); per stage the vapour and liquid
  // hold-up kinds, hold-ups and residence times; the rates of the last evaluation (stage by
  // stage) and the kinetic generation (NC x N).
  RVec kk0, ktn, kea, kt0, kexp, khv, ktv, khl, ktl, krate;
  IVec khkv, khkl;
  RMat G2;
  // Activity coefficients and liquid and vapour fugacity coefficients of the stages (NC x N), read
  // by the reaction rows whose concentrations are activities or fugacities. The local model keeps
  // the vapour's as the last rigorous pass left them (not positive: an ideal vapour).
  RMat gam, phiL, phiV;
  // Property design specifications: each stage's six-word property-option record, the
  // specifications' scales (a missing one is replaced and written back), and the values the
  // residual walk stores for the Jacobian walk: first and second value at each stage (NSTG x NDS)
  // and each specification's two values.
  IVec popt;
  RVec dsscale, dspv1, dspv2;
  RMat dsv1, dsv2;
  // Molar volumes of the stages' vapour and liquid, read by the reaction rows whose
  // concentrations are per volume; the local model's vapour volume line Vm = R T/P + av + bv (T -
  // Tref) (its liquid volume is the one the fit left in Vl).
  RVec Vm, Vl, vav, vbv;
};

// Whether component i takes part in the liquid (the vapour): a phase code that keeps it out
// leaves it no flow there to move.
inline bool in_liquid(const EqState& st, Int i) { return st.code.size() < i || st.code(i) <= 0; }
inline bool in_vapour(const EqState& st, Int i) { return st.code.size() < i || st.code(i) >= 0; }

// How the liquid and vapour parts of each feed the column flashes at its stage move with the
// feed (equation-oriented mode): their component flows and enthalpy flows differentiated with
// respect to the feed's component flows (at fixed molar enthalpy), its molar enthalpy and its
// stage's pressure, in the layout the feed split writes (nct = NCTOT, nf feeds).
struct FeedSplitDerivs {
  Int nct = 0, nf = 0;
  std::vector<Real> lcdf, lcdh, lcdp, vcdf, vcdh, vcdp, lqdf, lqdh, lqdp, vqdf, vqdh, vqdp;
  void size(Int n_ct, Int n_f);
  bool ready() const { return nf > 0 && !lcdf.empty(); }
  // d(part's flow of component k)/d(feed's flow of component m), feed f.
  Real dcdf(bool vap, Int k, Int m, Int f) const {
    return (vap ? vcdf : lcdf)[size_t((k - 1) + nct * (m - 1) + nct * nct * (f - 1))];
  }
  // d(part's flow of component k)/d(feed's molar enthalpy).
  Real dcdh(bool vap, Int k, Int f) const { return (vap ? vcdh : lcdh)[size_t((k - 1) + nct * (f - 1))]; }
  // d(part's enthalpy flow)/d(feed's flow of component m), and /d(feed's molar enthalpy).
  Real dqdf(bool vap, Int m, Int f) const { return (vap ? vqdf : lqdf)[size_t((f - 1) + nf * (m - 1))]; }
  Real dqdh(bool vap, Int f) const { return (vap ? vqdh : lqdh)[size_t(f - 1)]; }
};

// Stage-property derivatives of every stage, written by the Jacobian's property pass.
struct StageDerivs {
  Int nc = 0, nstg = 0;
  // dK(i)/dl(m), dK(i)/dv(m) of each stage: element (i, m, j) at i + nc (m - 1) + nc nc (j - 1).
  std::vector<Real> dKdl, dKdv;
  std::vector<Real> dKdT;                 // nc x nstg
  std::vector<Real> dKVdl, dKVdv, dKVdT;  // the same at the vapour temperature (separate TV only)
  std::vector<Real> hLp, hVp;             // partial molar enthalpies, nc x nstg
  std::vector<Real> dlngdLt;              // d ln(gamma)/dLt of the local model, nc x nstg
  std::vector<Real> dhLdT, dhVdT, dhSdT;  // nstg
  // Pressure slopes, filled only where the stage pressures are unknowns: dK/dP and, at the vapour
  // temperature, dKV/dP (nc x nstg), and the phases' molar enthalpies' dh/dP (nstg; the vapour's
  // at its own temperature).
  std::vector<Real> dKdP, dKVdP, dhLdP, dhVdP;
  // The subcooled reflux of stage 1: its partial molar enthalpies (nc); the slopes of its molar
  // enthalpy are words of KDXR_RDHDIR, which the same pass sets (its pressure slope where the
  // stage pressures are unknowns: it leaves at P(1)).
  std::vector<Real> hsubp;
  // Temperature derivative of each utility's heat capacity at its stage (rigorous properties).
  std::vector<Real> dcudt;
  // The free water of stage 1: dKw/dl(m) (nc), dKw/dT(1) and dhW/dT(1), and where the stage
  // pressures are unknowns dKw/dP(1) and dhW/dP(1).
  std::vector<Real> dKwdl;
  Real dKwdT = 0, dhWdT = 0, dKwdP = 0, dhWdP = 0;
  // The free water beside a subcooled reflux leaves the decanter at the reflux's temperature:
  // its enthalpy's slope in that temperature (0 where it is given) and in P(1).
  Real dhWsdT = 0, dhWsdP = 0;
  // The held water's slopes (EqState::wheld) in the reflux's flows (nc), T(1) and P(1).
  std::vector<Real> dwhdl;
  Real dwhdT = 0, dwhdP = 0;
  // Of the activity pass: d gamma(i)/d l(m), d phiL(i)/d l(m), d phiV(i)/d v(m) laid out as dKdl;
  // the temperature derivatives of gamma, phiL, phiV and d gamma/d Lt (local model) nc x nstg.
  std::vector<Real> dgdl, dpLdl, dpVdv, dgdT, dpLdT, dpVdT, dgdLt;
  // Their pressure slopes, filled only where the stage pressures are unknowns (nc x nstg).
  std::vector<Real> dgdP, dpLdP, dpVdP;
  // Of the volume pass: the partial molar volumes of the vapour and the liquid (nc x nstg) and the
  // temperature and pressure slopes of the molar volumes (nstg).
  std::vector<Real> vbarV, vbarL, dVmdT, dVmdP, dVldT, dVldP;
  // Of the feed split, in equation-oriented mode.
  FeedSplitDerivs feed;
  void size(Int n_c, Int n_stg);
  // Every array emptied with its storage kept, so that the next Jacobian's property pass sizes
  // them again without allocating (several MB a Newton iteration on a wide column).
  void restart();
  Real& dkl(Int i, Int m, Int j) { return dKdl[idx3(i, m, j)]; }
  Real& dkv(Int i, Int m, Int j) { return dKdv[idx3(i, m, j)]; }
  Real& dkvl(Int i, Int m, Int j) { return dKVdl[idx3(i, m, j)]; }
  Real& dkvv(Int i, Int m, Int j) { return dKVdv[idx3(i, m, j)]; }
  Real& dkt(Int i, Int j) { return dKdT[idx2(i, j)]; }
  Real& dkp(Int i, Int j) { return dKdP[idx2(i, j)]; }
  Real& dkvt(Int i, Int j) { return dKVdT[idx2(i, j)]; }
  Real& dkvp(Int i, Int j) { return dKVdP[idx2(i, j)]; }
  Real& hlp(Int i, Int j) { return hLp[idx2(i, j)]; }
  Real& hvp(Int i, Int j) { return hVp[idx2(i, j)]; }
  Real& glt(Int i, Int j) { return dlngdLt[idx2(i, j)]; }

 private:
  size_t idx3(Int i, Int m, Int j) const { return size_t((i - 1) + nc * (m - 1) + nc * nc * (j - 1)); }
  size_t idx2(Int i, Int j) const { return size_t((i - 1) + nc * (j - 1)); }
};

// The row and entry counts a walk of the equations wrote, and its status (0, 1 on a count that
// differs from the dimensions, kNotBuilt for rows not built yet).
struct WalkResult {
  Int rows = 0, entries = 0, status = 0;
};

// Sparsity pattern: irow/jcol receive the entries in the walk's order (room for the dimensions'
// nonzero count). The count check compares with KDXR_RDEXT1 word 2 and UU_RDREA2 word 2.
WalkResult pattern(const Layout& lay, const Shape& sh, const Lists& ls, IVec irow, IVec jcol);
// Residuals of the column state into f (room for NEQN rows).
WalkResult residuals(const Layout& lay, const Shape& sh, const Lists& ls, const EqState& st, RVec f);
// Jacobian values in the pattern's order into value, from the state and the stage derivatives.
WalkResult jacobian(const Layout& lay, const Shape& sh, const Lists& ls, const EqState& st, StageDerivs& d, RVec value);

// The pressure unknowns stage j's pressure depends on, with its slope in each, in the order the
// dimensions count a row's pressure entries: the stage's own in the per-stage form; in the
// profile form the top pressure, then the condenser's drop below stage 1 and the drop unknown
// below the stage the line starts from (a column's drop spread evenly over the intervals), as
// the unknowns are unpacked into the stage pressures. None without pressure unknowns.
struct PressureSpread {
  Int n = 0;
  Int col[3] = {};
  Real f[3] = {};
  void add(Int c, Real v) { col[n] = c, f[n] = v, ++n; }
};
PressureSpread pressure_spread(const Shape& sh, const Positions& pos, Int j);
// Stage j's slope in the profile form's condenser drop and in its drop unknown.
Real profile_slope_cond(Int j);
Real profile_slope_drop(const Shape& sh, Int j);

// The lists the equation walk reads, located through the work and input-position records from
// INTV, REALV and the integer work area.
// The feed vapour fractions in the real work area (null when they have no position).
Real* feed_fractions(Real* rwork);
// fvf: the feed vapour fractions (may be null).
Lists equation_lists(const Shape& sh, IVec intv, RVec realv, Int* iwork, Real* fvf = nullptr);
// The column state and stage-property arrays, located through the records from REALV and the two
// work areas (x the unknown vector, may be null); the solids totals are copied into solids.
// False when an array the rows read has no position.
bool equation_state(const Shape& sh, RVec realv, Int* iwork, Real* rwork, Real* x, EqState& st,
                    std::vector<Real>& solids);

// Equation order for the sparse solver: order(i) = i, negated at the last row of every stage
// block and at the last row of the system. Returns the rows walked.
Int order_marks(const Layout& lay, IVec order);

// Temperature of the subcooled reflux (UU_KDXRC1 word 4 not 0) at condenser temperature t1 (its
// own unknown, word 1 of KDXR_KDXRC5, where the subcooling is among the open system's unknowns).
Real subcooled_temperature(Real t1);

// Stage property pass (rigorous): K, KV, hL, hV, hS of every stage from the property monitor, at
// the stage's temperature, pressure and the mole fractions of its flows (x and y are rewritten
// as l/Ls and v/Vs). With a subcooled reflux, its temperature and molar enthalpy at stage 1's
// liquid composition go to UU_KDXC10 words 1 and 6. opt holds the six-word property-option record of each stage, ids the
// engine component numbers. With d, the derivatives of every stage as well. Returns 0, or the
// property system's negative status of the first failed evaluation.
Int stage_properties(const Shape& sh, IVec opt, IVec ids, EqState& st, StageDerivs* d);
// The step of a component flow f of a phase of total flow `total` in the difference derivatives
// of the stage properties: relative (r, DU_RDREA4 word 14), with a floor from the total.
Real difference_flow_step(Real r, Real f, Real total);
// The decanted water's molar enthalpy h and molar volume v at t, p: pure water with the free-water
// method of the stage's option record o (6 words). Returns 0, or the property system's status.
Int free_water_state(Real t, Real p, const Int* o, Real& h, Real& v);
// The decanted water's molar enthalpy at the subcooled reflux's temperature, of the last stage
// property pass that took it.
Real subcooled_water_enthalpy();
// Whether stage 1's liquid holds water of its own beside the subcooled reflux's (EqState::wheld):
// free water beside a subcooled reflux, in every balance form, without vapour temperatures of
// their own (the rigorous properties take it; the local model's decant holds none).
bool water_held(const Shape& sh);
// The held water of the last stage property pass, for the results' subcooling duty.
Real held_water();

// Parameters of the local property model of every stage, as the outside loop fits them: base K
// ln Kb = A + B (1/T - 1/Tref) (and A', B' at the vapour temperature), relative volatilities,
// the activity model's slices (model code, amount-form terms a, c, b, NC x N), enthalpy
// departures DL = aL + bL (T - Tref) and DV = aV + bV (TV - Tref), component departure weights w.
struct LocalModel {
  RVec A, B, AV, BV, Tref, aL, bL, aV, bV, w;
  RMat alpha, alphaV, ga, gc, gb;
  RMat gamma, gammaV;  // out: activity coefficients at T and at TV
  RVec Kb, KbV;        // out: base K-values
  Int code = 1;
};

// Stage property pass with the local model: K, KV, hL, hV (hS = 0) of every stage, x and y as
// l/Ls and v/Vs, the subcooled reflux as in the rigorous pass (its departure line in UU_KDXC10
// words 2 and 3), and with d the derivatives. Returns 0, or the ideal-gas call's negative status.
Int local_properties(const Shape& sh, IVec ids, LocalModel& lm, EqState& st, StageDerivs* d);
// The local pass keeps each stage's ideal-gas enthalpies and heat capacities with the stage
// temperature they were made at, and takes them again while that temperature and the property
// options stay the same. Emptied whenever a run lays its system out (and by a test's column).
void reset_ideal_gas_memo();
struct IdealGasStats {
  Int made = 0, kept = 0;  // stage evaluations of the ideal-gas routine, and of the kept values
};
IdealGasStats ideal_gas_stats();
// Activity pass for the reaction rows, after the stage property pass: rigorous (lm null), the
// liquid and vapour fugacity coefficients of every stage from the property monitor and the
// activity coefficients as the liquid's over the pure liquids' at the stage's T and P; local,
// the activity coefficients of the local model (lm). With d, their derivatives with respect to
// the stage's flows, temperature and (local, total-flow form) total liquid. Returns 0, or the
// property system's negative status.
Int activity_properties(const Shape& sh, IVec opt, IVec ids, const LocalModel* lm, EqState& st, StageDerivs* d);

// The local model's parameters located through the records from the real work area; false when
// one the model reads has no position.
bool local_model(const Shape& sh, Real* rwork, LocalModel& lm);

// The column state at x and the stage properties (with derivatives when d is given) from the
// property monitor or the local model, as the residual and Jacobian requests both need them.
// Returns 0, a property failure's negative status, or the not-built status naming routine.
Int evaluate_stages(const char* routine, const Shape& sh, IVec intv, RVec realv, Int* iwork, Real* rwork, Real* x,
                    EqState& st, std::vector<Real>& solids, StageDerivs* d);

}  // namespace kdx::cmb

namespace kdx {

// Local activity-coefficient model of a stage's liquid: gamma (values call, deriv = 0) or its
// derivatives with respect to the amounts, the total and the temperature (deriv != 0).
void CMBCOF(const Int& stage, const Int* ncrec, const Real& t, const Real& tref, const Real* n, const Real& nt,
            const Real* a, const Real* c, const Real* b, Real* gamma, Real* dgdn, Real* dgdnt, Real* dgdt,
            const Int& deriv, const Int& code, const Int& form);

}  // namespace kdx
