// Outer loop of the inside-out drivers: the outer-loop vector in its logarithmic and linear
// forms, the selection of the outer entries for the Broyden update, and the conversion of the
// column specifications given on a mass or standard-volume basis.
//
// Conventions as in insideout.h: stages 1 (top) to NSTG, component-by-stage matrices NCOMP x NSTG
// (RMat m(i, j)), logical words -1/0 tested on bit 0, argument lists as the callers' contracts.
#pragma once
#include <string>
#include <vector>

#include "core/record.h"
#include "core/views.h"
#include "src/report/audit.h"

namespace kdx {

// Outer-loop vector of the logarithmic form: ln alpha, the enthalpy intercepts and ln Kb per
// stage, then the subcooled-reflux, free-water and thermosyphon-outlet entries in force.
// Exactly one of pack, unpack, diff is set.
void XLOGCL(const Int& nstg, const Int& nsc, const Int& nc, const Int& m, const Int& pack, const Int& unpack,
            const Int& diff, RVec x, RVec d, RMat alpha, RVec hl, RVec hv, RVec a, RVec alphar);

// Outer-loop vector of the linear form: T/100 and the phase compositions per stage, then the
// pressures and the thermosyphon outlet; unpack limits the temperature rise and clips and
// normalises the compositions, difference gives the outside-loop error and the settled flags.
void TSTLIM(const Int& nc, const Int& nstg, const Int& nsc, const Int& m, const Int& pack, const Int& unpack,
            const Int& diff, RVec x, RVec d, RMat xl, RMat yv, RVec t, IVec settled, const Real& a14, Real& err,
            const Word* kdxc17, Real& trout, RVec xrout, RVec yrout, const Int& pflag, RVec p);

// Absolute errors of the outer entries and the selection, band by band, of the largest ones
// relative to tol (flag 0 selected, -1 not), at most word 19 of UU_KDXRC2 of them.
void ABSERR(const Int& nstg, const Int& noff, Int& count, const Int& n, const Real& tol, RVec err, RVec abserr,
            IVec flags, const Int& exclude, const Int& trcode);

// The temperature and composition profiles as "T-EST"/"X-EST"/"Y-EST" listings on the history file.
void PRTEST(const Int& nstg, const Int& nc, IVec ids, RVec t, RMat x, RMat y);

// Mole values of the column specifications and draw rates given on a mass (1) or standard
// liquid volume (2) basis, from the current stage compositions.
void BASCNV(const Int& nc, const Int& nstg, const Int& cd, const Int& cb, Real& dmol, const Real& dmass,
            const Real& dvol, Real& bmol, const Real& bmass, const Real& bvol, Real& rdv, IVec ids, RMat x,
            RMat y, const Int& cl1, Real& l1mol, const Real& l1mass, const Real& l1vol, const Int& cvn,
            Real& vnmol, const Real& vnmass, const Real& vnvol, IVec lcode, RVec lmol, RVec lgiven, IVec vcode,
            RVec vmol, RVec vgiven, IVec lflag, IVec vflag, const Int& crdv, const Int& crr, const Int& cbr,
            const Real& rdvmass, const Real& rdvvol, Real& rrmol, const Real& rrmass, const Real& rrvol,
            Real& brmol, const Real& brmass, const Real& brvol);

// Local pseudo-binary liquid model of one component on one stage (g = max(gamma, 1/gamma)).
// CLAFIT mode 1 fits from one point, 2 from two, 3 updates the stored pair from one point; code
// -1 pure component, 0 fitted, 1 g1 replaced by the model's value, 2 Margules from one point.
void CLAFIT(const Int& mode, const Real& x1, Real& g1, Real& a1, const Real& x2, const Real& g2, Real& a2,
            Real& cgam, Real& dgam, Int& code);
// Accepts the one-parameter Margules form A = ln g / d^2 or not (accepted -1/0).
void CLAMRG(const Real& x, const Real& d, const Real& lng, Real& cgam, Real& dgam, Int& accepted);
// Wilson pair from one point and an assumed ln gamma2inf c (failed 0 converged, 1 not).
void CLAWL1(const Real& x, const Real& d, const Real& lng, Real& l12, Real& l21, Real& q1, const Real& c, Real& q2,
            Int& failed);
// Wilson pair from two points; flagged 1 when an infinite-dilution value reached the cap of 4,
// with c the ln gamma2inf a one-point fit should assume.
void CLAWL2(const Real& x1, const Real& x2, const Real& d1, const Real& d2, const Real& lng1, const Real& lng2,
            Real& l12, Real& l21, Real& q1min, Real& c, Real& rmin, Int& flagged);
// Wilson pair with the infinite-dilution values ln gamma1inf = a, ln gamma2inf = b.
void CLAWL3(const Real& a, const Real& b, Real& l12, Real& l21);
// Bounded one-parameter Margules model of a whole stage (mode bit 0: lower bound -2 and the
// stage's DGAM and inversion flags cleared; else lower bound -82.893).
void CLFUGL(const Int& mode, const Int& n, const Int& level, const Real& p, const Real& t, const Int* opt, IVec ids,
            RVec x, RVec s, RVec y, RVec cgam, RVec dgam, IVec ginv, RVec gamma, RVec phi, RVec lngam);

// Outer-loop refit of the simple models (66 arguments): the stage fits of the engine, finished
// with the cold-start temperature update, coolant capacities, subcooled reflux, free water, the
// local liquid model and the base-K closing. Arrays a caller has no use for may be one-word
// dummies where the contract allows.
void OLVAR1(IVec ids, IVec opt, RVec mw, RVec p, RVec t, RVec tv, RVec tref, RMat x, RMat y, RVec solid, RMat phv,
            RMat phvv, RMat alpha, RMat alphav, RMat alphag, RMat alphagv, RVec hla, RVec hlb, RVec hva, RVec hvb,
            RVec hsa, RVec hsb, RVec kbstar, RVec a, RVec b, RVec kbstarv, RVec av, RVec bv, RMat w, RMat cgam,
            RMat dgam, RMat xgam, IMat ginv, RVec r34, RVec r35, RVec r36, const Word* kdxeff, RMat fit38,
            const Int& hfitword, IMat lgsrc, RVec xr, RVec yr, RVec wr, RVec alphar, IVec settled, RVec xcond,
            IVec cool, IVec ccomp, IVec copt, RVec cpres, RVec ctin, IVec cphase, RVec ccp, RVec cua, RVec cflow,
            RVec chin, IVec fstage, RVec fvf, RVec fy, RVec fflow, RVec v, RVec samt, IVec scount, IVec scode,
            IVec slist, Word* dstore);

// The refit inside the outside loop (65 arguments): as OLVAR1 without the restart and cold-start
// work, with the settled flags, the overall change (argument 43) and the change per stage.
void OLVAR2(IVec ids, IVec opt, IVec settled, RVec mw, RVec p, RVec t, RVec tv, RVec tref, RMat x, RMat y,
            RVec solid, RMat w, RVec kbstar, RVec kbstarv, RMat phv, RMat phvv, RMat alpha, RMat alphav, RVec hla,
            RVec hlb, RVec hva, RVec hvb, RVec hsa, RVec hsb, RVec a, RVec b, RVec av, RVec bv, RMat cgam, RMat dgam,
            RMat xgam, IMat ginv, RVec r34, RVec r35, RVec r36, const Word* kdxeff, RMat fit38, IMat lgsrc, RVec xr,
            RVec yr, RVec wr, RVec alphar, Real& change, RVec stchange, RVec xcond, IVec cool, IVec ccomp, IVec copt,
            RVec cpres, RVec ctin, IVec cphase, RVec ccp, RVec cua, RVec cflow, RVec chin, IVec fstage, RVec fvf,
            RVec fy, RVec fflow, RVec v, RVec samt, IVec scount, IVec scode, IVec slist, Word* dstore);

// Map between the column variables and the inside-loop vector (37 arguments): exactly one of
// pack, unpack and difference is set.
void UDLRIN(const Int& nstg, const Int& ni, const Int& pack, const Int& unpack, const Int& diff, const Int& a6,
            RVec x, RVec c, RVec r, IVec ids, RMat xl, RVec a12, RVec s, RVec lns, RVec l, RVec v, RVec wl,
            RVec wv, RVec rl, RVec rv, IVec ldraw, IVec vdraw, RVec t, RVec f, RVec uf, RVec q,
            const Word* blockid, RVec ftot, IVec order, IVec cflags, const Int& nc, IVec lcode, IVec vcode,
            RVec lmin, RVec vmin, RVec lmax, IVec pos);

// Base K, stripping factors and draw factors from the simple base-K model at the current
// temperatures (16 arguments; argument 10 not used).
void FWATER(const Int& nstg, IVec ldraw, IVec vdraw, RVec l, RVec v, RVec wl, RVec wv, RVec rl, RVec rv, RVec a10,
            RVec s, RVec kb, RVec t, RVec tref, RVec a, RVec b);

namespace insideout {
// The simple enthalpy lines of every stage as a refit left them: intercepts and slopes of the
// liquid and the vapour (per kg), and the reference temperatures.
struct EnthalpyLines {
  std::vector<Real> cl, dl, cv, dv, tstar;
};
EnthalpyLines enthalpy_lines(RVec cl, RVec dl, RVec cv, RVec dv, RVec tstar);

// The column the inside loop left and the models the refit then fitted at it: temperatures (tv
// empty: the vapour at the stage temperature), compositions, component weights of the enthalpy
// lines, flows to the neighbouring stages and draws (the products at the ends), and the base-K
// model and volatilities. equilibrium false: stages whose K-values carry efficiencies, whose
// relations the models do not give.
struct RefitColumn {
  RVec t, tv, u, l, v, wl, wv, a, b;
  RMat x, y, alpha;
  bool equilibrium = true;
  Real floor = 1e-15;
  // The least fraction, of both phases, from which a component's own equilibrium relation is
  // held: every component present (a stripper's product is its traces), or the end-of-run
  // check's majors alone (kMajorPresent).
  Real present = 1e-12;
};
constexpr Real kMajorPresent = 1e-3;

// The worst stage relation the end-of-run check would find beyond its limit at the outside-loop
// tolerance tol: the energy balances from how far the refit moved the enthalpy lines, the
// equilibrium relations, dew and bubble sums from the refitted models.
struct StageMiss {
  report::Relation relation = report::Relation::None;
  Real error = 0, limit = 0;
  Int stage = 0, component = 0;  // component: its place on the column list, 0 for none
  bool met() const { return relation == report::Relation::None; }
};
StageMiss refit_stage_misses(const RefitColumn& c, const EnthalpyLines& before, const EnthalpyLines& after, Real tol);

// The worst component equilibrium relation |ln(y / K x)| beyond the end-of-run check's limit,
// with K the property method's own at each stage's temperature, pressure and phases (the linear
// form, whose models are refitted only after its outer update), over every component present on
// the stage from c.present on. ids: the column's components; opt: six words of option record per
// stage.
StageMiss rigorous_equilibrium_misses(const RefitColumn& c, RVec p, IVec ids, const Int* opt, Real tol);

// The history line of a stage relation the outside loop's check finds beyond its limit, and the
// failure's lines for a column that met the loop's test at its last iteration with only a trace
// still off its own relation (which the end-of-run check does not hold).
std::string stage_miss_line(const StageMiss& m, const char* what);
std::vector<std::string> trace_miss_lines(const StageMiss& m);

// Whether an outside loop's errors (one an iteration, in order) stall rather than creep: over
// the last ten iterations they fell by less than a quarter, or ended no lower than the lowest
// error before them (a loop that cycles), or, with `rises`, rose on more than two of them without
// each swing ending lower.
// Too short a run (under six) shows no trend.
bool outside_error_stalls(const std::vector<Real>& errors, bool rises);
// The advice of a sum-rates loop out of outside iterations, from its errors: a loop that stalls
// is pointed at the other methods (with free water, those that take it), one that creeps under
// the heaviest damping (heavily_damped: the outer step factor at 0.7 or more) at the lighter
// levels, one that still falls or has run too briefly to show a trend at a larger MAXOL.
std::vector<std::string> sumrates_limit_advice(const std::vector<Real>& errors, const std::vector<bool>& inside_failed,
                                               bool free_water, bool heavily_damped = false);

// Lines of the inside-out driver's dried-stage message, at most ten (the message buffer).
std::vector<std::string> dried_stage_lines(const std::vector<Int>& stages, bool scan, Real fl);
void reset_olvar1();
// The free-water working scalars the refit keeps (tests).
void olvar1_free_water(Real& s32, Real& s33, Real& s34, Real& s35);
}  // namespace insideout

// Sharp cut of a component pool: walks the pool in the given order (positions into idx) and
// takes whole flows until the target amount (basis 1 mass, 2 standard liquid volume, else moles)
// is reached, the last component only for the part that reaches it. taken (nc) and total are the
// moles taken; status 0, or -1 when no component with flow was left over.
void SHPCUT(Int nc, const Int* order, const Int* idx, Real* pool, Real* taken, Real target, Int basis, Real& total,
            Int& status);

}  // namespace kdx
