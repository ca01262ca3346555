// CMBLR1: the simultaneous-correction solve of the two-phase Newton system; with salts on the
// stages, solved again while the saturation test after a solve changes a salt's state.
// Inputs: the column arrays CMBCLR locates, the four bases, conv (read at entry), the controls
// of the shared records. Outputs: the solved column profiles (written back after the loop), the
// unknown vector and its residuals, KDXR_RDSLV2 (the layout of the solve's work space),
// KDXR_RDREA6 words 2, 6 and 8, KDXR_RDREA7 words 4 and 5, word 13 of UU_KDXRC1 (iterations).
// Status: conv 0 converged, 1 not; word 7 of UU_KDXRC1 kCmbalFailed when the system is not square, its
// work space does not fit, a request fails, the Jacobian does not match its pattern or the
// linear solver fails (each with its lines on the history file). Kept state: the saved draw
// factors of the end stages (between preparation and write-back of one call).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/du/column.h"
#include "engine/du/records.h"
#include "engine/numerics/numerics.h"
#include "engine/numerics/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/insideout/driver_calls.h"
#include "src/newton2p/equations.h"
#include "src/newton2p/layout.h"
#include "src/newton2p/newton2p.h"
#include "src/newton2p/profiles.h"
#include "src/reactions/reactions.h"
#include "src/newton2p/solve.h"
#include "src/records/records.h"
#include "src/shared/column_state.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/reaction_dump.h"
#include "src/shared/weights.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "src/records/words.h"

namespace kdx {
namespace {

struct State {
  Real rv1 = 1.0, rln = 1.0;  // outer draw factors of the end stages, put back after the solve
};
State st;

bool bit(const Word& w) { return (w.i & 1) != 0; }

// Offsets of the solve's work space (KDXR_RDSLV2), each from the one before, from word 8 of
// UU_KDXRC1 on. Returns the first word after the area.
Int layout_work_space(Int nvar) {
  Record<100>& w = KDXR_RDSLV2;
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), ns = TPSR_RD3X1.i(rd3x1::NSTG), ncns = nc * ns, nsol = KDXR_RDNSLD.i(words::NSOLID);
  const Int nds = KDXR_KDXC32.i(kdxc32::NSPEC), nf = TPSR_RDR3X1.i(rdr3x1::NFEED), ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  const Int r4 = UU_RDREA2.i(4), r12 = UU_RDREA2.i(12), r13 = UU_RDREA2.i(13), r14 = UU_RDREA2.i(14);
  const Int r15 = UU_RDREA2.i(15), r17 = UU_RDREA2.i(17), ncals = KDXR_RDCALS.i(2);
  const bool eff = bit(UU_KDXEFF(4)), mixd = bit(KDXR_RDREA8(rdrea8::PROPSET));
  auto set = [&](int k, Int v) { w.i(k) = v; };
  set(1, UU_KDXRC1.i(uurc1::SCRATCH));
  set(2, w.i(1) + ncns), set(3, w.i(2) + ncns), set(4, w.i(3) + ncns), set(5, w.i(4) + ns), set(6, w.i(5) + nc);
  set(7, w.i(6) + ncns), set(8, w.i(7) + ns), set(9, w.i(8) + nc), set(10, w.i(9) + ns * nsol);
  set(11, nsol >= 1 ? w.i(10) + ns : w.i(10)), set(12, nsol >= 1 ? w.i(11) + nsol : w.i(10));
  set(13, w.i(12) + ns);
  for (int k = 1; k <= 4; ++k) set(13 + k, w.i(13) + k * ncns);
  set(18, w.i(13) + 5 * ncns);
  set(90, w.i(18) + r13), set(19, w.i(90) + nvar), set(20, w.i(90) + 2 * nvar), set(21, w.i(20) + ns);
  set(22, w.i(21) + r17), set(23, w.i(22) + r17), set(24, w.i(23) + nf), set(25, w.i(24) + ns);
  set(26, w.i(25) + 2 * ns * nds), set(27, w.i(26) + 2 * nds);
  for (int k = 1; k <= 3; ++k) set(27 + k, w.i(27) + k * ns);
  set(31, w.i(30) + ns), set(32, w.i(31) + r14), set(33, w.i(32) + r14);
  set(34, w.i(33) + ncns), set(35, w.i(33) + 2 * ncns), set(96, w.i(35) + ns * nsol);
  set(97, eff ? w.i(96) + ncns : w.i(96));
  const Int q = eff ? w.i(96) + 2 * ncns : w.i(96);
  set(37, q + 9 * ncomp + r4 + ncals + 2 * r15 + 9);
  set(38, w.i(37) + nc * nc), set(39, w.i(38) + nc), set(40, w.i(39) + nc * nc), set(41, w.i(40) + nc);
  set(42, w.i(41) + nc * nc), set(43, w.i(42) + nc), set(44, w.i(43) + nc), set(45, w.i(44) + nc * nc);
  set(46, w.i(45) + nc * nc), set(47, w.i(46) + nc), set(48, w.i(46) + 2 * nc), set(49, w.i(48) + nc * nc);
  set(98, w.i(49) + nc * nc), set(50, w.i(98) + nc), set(51, w.i(50) + nc), set(52, w.i(51) + nc * r12);
  set(53, w.i(52) + nc), set(54, w.i(53) + r17);
  for (int k = 1; k <= 3; ++k) set(54 + k, w.i(54) + k * ns);
  set(92, w.i(56) + 2 * ns), set(94, w.i(56) + 3 * ns), set(99, w.i(94) + ns), set(100, w.i(99) + nc);
  set(91, w.i(100) + nc);
  const Int ps = mixd ? w.i(91) + nc * (2 * nc + 5) : w.i(91);
  for (int k = 58; k <= 89; ++k) set(k, ps);
  set(93, ps), set(95, ps);
  set(36, ps + 2 * nvar);
  return w.i(36);
}

// The column as the Newton iteration sees it: the dispatcher's requests on the solve's arrays.
struct Column : cmb::SolveIo {
  Int *intv, *iwork;
  Real *realv, *rwork;
  Word *kin1, *kin2;
  Real *x, *lo, *hi, *sc, *f, *jac;
  Int *rows, *cols;
  RVec t, xf, yf;
  IVec code;
  Int nc = 0, ns = 0;
  Int status = 0;
  std::vector<Real> tsave;

  Int request(Int code, Real* at, Int* order = nullptr) {
    Int dummy = 0;
    Real rdummy = 0.0;
    Word w{};
    Word iter0{}, iter{}, norm{};
    iter.i = UU_KDXRC1.i(uurc1::INNER), norm.r = KDXR_RDREA7.r(5);
    CMBSET(UU_RDREA2(1).i, at, lo, hi, sc, &w, UU_RDREA2(1).i, f, &w, UU_RDREA2(2).i, rows, cols,
           order ? order : &dummy, jac, &dummy, &dummy, &rdummy, intv, realv, iwork, rwork, &ZMTH_KDXRC3(1), &iter0,
           &iter, &norm, code, status, kin1, kin2);
    return status;
  }
  Int pack() override { return request(2, x); }
  Int pattern() override { return request(3, x); }
  Int evaluate(Real* at) override {
    // A state the unpacking cannot complete (a utility without a heat capacity) has no residuals.
    if (const Int s = request(4, at); s < 0) return s;
    return request(5, at);
  }
  Int jacobian() override { return request(6, x); }
  Int order(Int* at) override { return request(7, x, at); }
  void save_temperatures() override { tsave.assign(t.data(), t.data() + ns); }
  void restore_temperatures() override {
    if (static_cast<Int>(tsave.size()) == ns) std::copy(tsave.begin(), tsave.end(), t.data());
  }
  bool at_saved_temperatures() const override {
    return static_cast<Int>(tsave.size()) == ns &&
           (ns == 0 || std::memcmp(tsave.data(), t.data(), sizeof(Real) * static_cast<size_t>(ns)) == 0);
  }
  Int transform_class(bool recheck) override {
    Real xmin = 1.0e35, xmax = 0.1;
    for (Int j = 1; j <= ns; ++j)
      for (Int i = 1; i <= nc; ++i) {
        const Int c = code.size() ? code(i) : 0;
        if (c >= 0) xmin = std::min(xmin, yf((j - 1) * nc + i)), xmax = std::max(xmax, yf((j - 1) * nc + i));
        if (c <= 0) xmin = std::min(xmin, xf((j - 1) * nc + i)), xmax = std::max(xmax, xf((j - 1) * nc + i));
      }
    const Int w14 = UU_KDXRC1.i(uurc1::OUTER);
    const bool w17 = UU_RDREA2.i(17) != 0;
    const Real lowf = (w17 || (w14 == 0 && KDXR_RDRINI.i(1) > 2)) ? 1.0e-20 : 1.0e-10;
    const Real upf = UU_KDXRC2.i(uurc2::IALG) < 6 ? 0.9999 : 1.0;
    if (recheck) {
      if (xmin < lowf || xmax > upf) return 0;
      return (w17 && xmin < 1.0e-8) ? 2 : 1;
    }
    if (xmin < 1.0e-28) KDXR_RDREA6.i(rdrea6::TINY) = 1;
    if (bit(KDXR_RDREA6(rdrea6::FINAL))) return 0;
    if (dms::given(UU_KDXRC2.i(30))) return UU_KDXRC2.i(30);
    if (bit(KDXR_RDREA6(rdrea6::SPLINED))) {
      KDXR_RDREA6.i(rdrea6::SPLINED) = 0;
      return 0;
    }
    if (xmin < lowf || xmax > upf) return 0;
    return (w17 && xmin < 1.0e-8) ? 2 : 0;
  }
};

// The stages' local K-value model in the work records (unbound when an array is missing).
cmb::LocalK local_model(Int nc, Int ns, Real* alpha, Real* kval, Real* tv, Real* tref, Real* rwork) {
  cmb::LocalK m;
  auto line = [&](const auto& rec, int w) { return rec.i(w) >= 1 ? RVec(rwork + (rec.i(w) - 1), ns) : RVec(); };
  auto area = [&](const auto& rec, int w) { return rec.i(w) >= 1 ? RMat(rwork + (rec.i(w) - 1), nc, ns) : RMat(); };
  if (!alpha || !kval || !tref || nc < 1 || ns < 1) return m;
  m.a = line(KDXR_WUDL03, wudl03::A), m.b = line(KDXR_WUDL03, wudl03::B), m.kb = line(KDXR_WUDL03, wudl03::KB);
  m.tref = RVec(tref, ns);
  if (tv && UU_KDXEFF.on(4)) m.tv = RVec(tv, ns);
  m.alpha = RMat(alpha, nc, ns), m.k = RMat(kval, nc, ns), m.gam = area(KDXR_RDSLV2, 2);
  m.ga = area(KDXR_WUDL03, wudl03::CGAM), m.gc = area(KDXR_WUDL03, wudl03::DGAM),
  m.gb = area(KDXR_WUDL03, wudl03::XGAM);
  m.model = KDXR_RDREA5.i(1), m.form = KDXR_RDRFRM.i(rdrfrm::KFORM);
  return m;
}

// Whether the solve that ended above its tolerance puts the column back where the call began: the
// local model's nested design-specification loop past its first pass, close to the outside
// loop's end, with the solve not stopped early to change its unknowns' transformation. A
// Jacobian that did not match its pattern fails the solve but leaves a point within tolerance
// where it is.
bool back_to_start(const Int* intv, bool above_tolerance) {
  if (!above_tolerance || intv == nullptr || KDXR_RDREA8.on(rdrea8::RIGOROUS) || KDXR_RDREA8.on(rdrea8::SIMULT) || UU_KDXRC1.i(uurc1::OUTER) <= 1 ||
      KDXR_RDR3X5.i(1) <= 1 || UU_KDXRC7.r(4) < KDXR_RDREA7.r(1) || KDXR_RDREA6.i(rdrea6::EXIT) != 0)
    return false;
  // The active manipulated variables: the entries 1 of the flag list INTV 2217 locates.
  const Int at = intv[2217 - 1], len = intv[2236 - 1];
  if (at < 1 || len < 1 || !dms::given(len) || !dms::given(at)) return false;
  for (Int k = 0; k < len; ++k)
    if (intv[at - 1 + k] == 1) return true;
  return false;
}

void not_square(Int nvar, Int neqn, Int& conv) {
  for (const std::string& l :
       {std::string("          SYSTEM ERROR IN CMBLR1:"),
        std::string("          NUMBER OF EQUATIONS DIFFERS FROM NUMBER OF VARIABLES."),
        "          NUMBER OF VARIABLES =" + fmt::I(nvar, 7), "          NUMBER OF EQUATIONS =" + fmt::I(neqn, 7)})
    history(l);
  UU_KDXRC1.i(uurc1::STATUS) = kCmbalFailed;
  conv = 1;
}

// The salts' states did not settle (or their test failed): the column is not solved.
void salt_states_failed(Int status) {
  message(name8("CMBLR1"), 1, 3, UU_KDXRC1.i(uurc1::LEVEL),
          {"      THE SALTS ON THE STAGES DID NOT SETTLE: A SALT KEPT CHANGING BETWEEN",
           "      PRECIPITATING AND DISSOLVED FROM ONE SOLVE TO THE NEXT."});
  UU_KDXRC1.i(uurc1::STATUS) = status < 0 ? status : kCmbalFailed;
}

// The layout's unknowns and equations in order, as items.
struct SaltItems : cmb::Sink {
  std::vector<cmb::Item> vars, eqns;
  void var(const cmb::Item& it) override { vars.push_back(it); }
  void eqn(const cmb::Item& it) override { eqns.push_back(it); }
};

// Instance of stage j's reaction row r (the per-stage arrays: ln K, form code), and whether the
// row is a salt's.
Int reaction_instance(const cmb::Lists& ls, Int j, Int r, bool& salt) {
  auto count = [&](Int q, Int k) {
    const Int set = ls.rxset.size() >= q ? ls.rxset(q) : 0;
    return set > 0 ? ls.rxcnt(7 * (set - 1) + k) : 0;
  };
  Int base = 0;
  for (Int q = 1; q < j; ++q) base += count(q, 1) + count(q, 2);
  const Int first = ls.rxfirst(7 * (ls.rxset(j) - 1) + 1);
  salt = r >= first + count(j, 1);
  return base + (r - first) + 1;
}

// An exponential row met far from its law has usually let its trace participant sink to its
// floor; in plain flows every logarithmic row of the stage then reads the same huge entry of that
// one unknown and the next solve starts on a singular matrix. Each stage's trace participant (the
// rarest, below the fraction that chose the exponential form) is moved, once per stage, by the
// miss of the first switched row it takes part in, so that row's law holds at the next start.
void trace_to_laws(Column& col, Real* x, const cmb::Shape& sh, const std::vector<cmb::Item>& vars,
                   const std::vector<cmb::Item>& eqns, const std::vector<std::pair<Int, Int>>& rows, const Int* form,
                   const Int* rxtype, const Real* stoich, Real s2) {
  if (stoich == nullptr || rxtype == nullptr) return;
  const Int nc = sh.nc, nr = UU_RDREA2.i(8), cls = KDXR_RDREA6.i(rdrea6::XFORM);
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  std::vector<std::pair<Int, Int>> moved;  // stage, component
  std::vector<Real> shift(vars.size(), 0.0);
  for (const auto& [q, inst] : rows) {
    const cmb::Item& e = eqns[size_t(q)];
    if (form[inst - 1] != 1 || e.a < 1 || e.a > nr || !std::isfinite(col.f[q])) continue;
    const bool vapour = vapour_basis_code(rxtype[e.a - 1]);
    const RVec& frac = vapour ? col.yf : col.xf;
    Int rare = 0;
    for (Int i = 1; i <= nc; ++i) {
      const Real nu = stoich[(e.a - 1) * nc + (i - 1)];
      if (std::fabs(nu) < floor || std::fabs(nu) > 5.0) continue;
      if (rare == 0 || frac((e.s - 1) * nc + i) < frac((e.s - 1) * nc + rare)) rare = i;
    }
    if (rare == 0 || !(frac((e.s - 1) * nc + rare) < 1.0e-10)) continue;
    if (std::find(moved.begin(), moved.end(), std::make_pair(e.s, rare)) != moved.end()) continue;
    moved.emplace_back(e.s, rare);
    const cmb::K kind = vapour ? cmb::K::CVAP : cmb::K::CLIQ;
    for (size_t v = 0; v < vars.size(); ++v)
      if (vars[v].kind == kind && vars[v].s == e.s && vars[v].a == rare)
        shift[v] = std::clamp(col.f[q] * s2 / stoich[(e.a - 1) * nc + (rare - 1)], -80.0, 80.0);
  }
  // A trace's logarithm follows its flow's one for one.
  for (size_t v = 0; v < vars.size(); ++v) {
    if (shift[v] == 0.0) continue;
    Real& u = x[v];
    u = cls == 2 ? u + shift[v] : cls == 1 ? u * std::exp(0.5 * shift[v]) : u * std::exp(shift[v]);
    u = std::min(std::max(u, col.lo[v]), col.hi[v]);
  }
}

// An equilibrium row in exponential form (a participant nearly absent) balances two terms scaled
// by exp(-s2): with a trace participant both are so small that the row is met whatever their
// ratio (water's ionisation beside an acid gas came out 12 in ln K off, its rows "converged").
// After a converged solve at x each such row is read in its logarithmic form; one that misses
// its equilibrium by more than the tolerance keeps that form and the column is solved again, from
// x with each stage's trace moved onto its law. Returns the number of rows switched, or a
// negative status.
Int exponential_rows(Column& col, Real* x, const Int* rxtype, const Real* stoich, IVec intv, RVec realv, Int* iwork,
                     Real* rwork) {
  const cmb::Shape sh = cmb::Shape::read();
  const Int ninst = UU_RDREA2.i(17);
  if (ninst < 1 || KDXR_RDWORK.i(rdwork::RX_STATUS) < 1) return 0;
  Int* form = iwork + (KDXR_RDWORK.i(rdwork::RX_STATUS) - 1);
  if (std::none_of(form, form + ninst, [](Int f) { return f >= 2; })) return 0;
  const cmb::Lists ls = cmb::equation_lists(sh, intv, realv, iwork, cmb::feed_fractions(rwork));
  SaltItems o;
  const cmb::Layout lay(sh, ls);
  lay.variables(o);
  lay.equations(o);
  const std::vector<Int> kept(form, form + ninst);
  std::vector<std::pair<Int, Int>> rows;  // equation position, instance
  for (size_t q = 0; q < o.eqns.size(); ++q) {
    const cmb::Item& e = o.eqns[q];
    if (e.kind != cmb::K::RXNEQ) continue;
    bool salt = false;
    const Int inst = reaction_instance(ls, e.s, e.a, salt);
    if (!salt && form[inst - 1] >= 2) form[inst - 1] = 1, rows.emplace_back(Int(q), inst);
  }
  const Int status = col.evaluate(x);
  std::copy(kept.begin(), kept.end(), form);
  if (status < 0) return status;
  const Real s2 = DU_RDREA4.r(2) != 0.0 ? DU_RDREA4.r(2) : 1.0, tol = 1.0e-6;
  Int changed = 0;
  for (const auto& [q, inst] : rows)
    if (!(std::fabs(col.f[q] * s2) <= tol)) form[inst - 1] = 1, ++changed;
  if (changed > 0) KDXR_RDREA3.i(2) = 0;  // the rows' values change: the next solve analyses afresh
  if (changed > 0) trace_to_laws(col, x, sh, o.vars, o.eqns, rows, form, rxtype, stoich, s2);
  const Int again = col.evaluate(x);
  return again < 0 ? again : changed;
}

// The salts' states after a converged solve at x. An absent salt whose stage liquid would be
// supersaturated (its solubility row, written for the test, short of ln K by more than the
// tolerance) becomes present; a present salt whose solid came out negative (the liquid would
// dissolve more than the stage holds) becomes absent. Returns the number of salts that changed
// state (the column is then solved again), or a negative status.
Int salt_states(Column& col, Real* x, IVec intv, RVec realv, Int* iwork, Real* rwork) {
  const cmb::Shape sh = cmb::Shape::read();
  const Int ninst = UU_RDREA2.i(17);
  if (sh.nsolid < 1 || UU_RDREA2.i(16) == 0 || ninst < 1 || KDXR_RDWORK.i(rdwork::RX_STATUS) < 1) return 0;
  const cmb::Lists ls = cmb::equation_lists(sh, intv, realv, iwork, cmb::feed_fractions(rwork));
  SaltItems o;
  const cmb::Layout lay(sh, ls);
  lay.variables(o);
  lay.equations(o);
  Int* form = iwork + (KDXR_RDWORK.i(rdwork::RX_STATUS) - 1);
  auto instance = [&](Int j, Int r, bool& salt) { return reaction_instance(ls, j, r, salt); };
  // Every salt row written as its solubility, for the test.
  const std::vector<Int> kept(form, form + ninst);
  std::vector<Int> rows;
  for (size_t q = 0; q < o.eqns.size(); ++q) {
    const cmb::Item& e = o.eqns[q];
    if (e.kind != cmb::K::RXNEQ) continue;
    bool salt = false;
    const Int inst = instance(e.s, e.a, salt);
    if (salt) form[inst - 1] = std::max<Int>(form[inst - 1], 1), rows.push_back(Int(q));
  }
  const Int status = col.evaluate(x);
  std::copy(kept.begin(), kept.end(), form);
  if (status < 0) return status;
  const Real s2 = DU_RDREA4.r(2) != 0.0 ? DU_RDREA4.r(2) : 1.0, tol = 1.0e-6;
  Int changed = 0;
  for (Int q : rows) {
    const cmb::Item& e = o.eqns[size_t(q)];
    bool salt = false;
    const Int inst = instance(e.s, e.a, salt);
    const Real si = -col.f[q] * s2;
    Real solid = 0.0;
    const Int k = ls.saltrx(e.a) - sh.nc;
    for (size_t v = 0; v < o.vars.size(); ++v)
      if (o.vars[v].kind == cmb::K::CSLD && o.vars[v].s == e.s && o.vars[v].a == k) solid = x[v];
    const Int next = RDRXCB(form[inst - 1], si, solid, tol);
    if (next != form[inst - 1]) form[inst - 1] = next, ++changed;
  }
  // The residuals of the solved column as its forms now stand.
  const Int again = col.evaluate(x);
  return again < 0 ? again : changed;
}

// The profiles the solve starts from, into the history under the solve's name: temperatures,
// flows, feed enthalpies, duties and compositions, a reacting column's equilibrium reactions
// and, at the deepest level, its reaction tables.
struct StartDump {
  Int nc, ns, nsol;
  const Real *t, *tv, *lt, *vt, *sprof, *hfeed, *q, *x, *l, *y, *v, *xs, *s, *ext, *alpha, *k, *kv;
  const Int* complist;
  const Int* iwork;
  const Real* rwork;
};

void starting_profiles(const StartDump& d) {
  const Name8 nm = name8("CMBLR1");
  auto vec = [&](const Real* p, Int n, Int code) {
    if (p != nullptr && n >= 1) DU_VPRINT(&nm.w[0], p, &n, &code);
  };
  auto mat = [&](const char* label, const Real* p, Int rows, const Int* list) {
    Int r = rows, c = d.ns;
    if (p != nullptr && list != nullptr && r >= 1 && c >= 1) DU_CPRINT(&nm.w[0], label, p, &r, &c, list);
  };
  auto arr = [&](const Real* p, Int rows, Int cols, Int code) {
    if (p != nullptr && rows >= 1 && cols >= 1) DU_APRINT(&nm.w[0], p, &rows, &cols, &code);
  };
  history(" STARTING PROFILES:");
  vec(d.t, d.ns, 1);
  if (UU_KDXEFF.on(4)) vec(d.tv, d.ns, 111);
  vec(d.lt, d.ns, 3), vec(d.vt, d.ns, 4);
  if (d.nsol > 0) arr(d.sprof, KDXR_RDNSLD.i(words::NGROUPD), d.ns, 59);
  vec(d.hfeed, d.ns, 9), vec(d.q, d.ns, 5);
  mat("XI", d.x, d.nc, d.complist), mat("LI", d.l, d.nc, d.complist);
  mat("YI", d.y, d.nc, d.complist), mat("VI", d.v, d.nc, d.complist);
  if (d.nsol > 0 && d.complist != nullptr) {
    mat("XSI", d.xs, d.nsol, d.complist + d.nc), mat("SI", d.s, d.nsol, d.complist + d.nc);
  }
  const Int nr = UU_RDREA2.i(8);
  const auto work = [&](int w) { return KDXR_RDREAC.i(w) >= 1 ? d.rwork + KDXR_RDREAC.i(w) - 1 : nullptr; };
  if (UU_RDREA2.i(4) != 0) {
    mat("PHV", work(4), d.nc, d.complist);
    vec(d.ext, UU_RDREA2.i(17), 66);
    arr(work(26), 4, nr, 35);
    vec(work(13), nr, 79);
  }
  if (ZMTH_KDXRC3.i(1) > 5) {
    // The local K-value and enthalpy models the solve starts from, under the label codes the
    // three-phase solve's dump gives the same arrays.
    const auto model = [&](const auto& rec, int w) { return rec.i(w) >= 1 ? d.rwork + rec.i(w) - 1 : nullptr; };
    mat("ALPHA", d.alpha, d.nc, d.complist);
    mat("CGAM", model(KDXR_WUDL03, wudl03::CGAM), d.nc, d.complist);
    mat("DGAM", model(KDXR_WUDL03, wudl03::DGAM), d.nc, d.complist);
    mat("XGAM", model(KDXR_WUDL03, wudl03::XGAM), d.nc, d.complist);
    mat("PGAM", model(KDXR_RDSLV2, 2), d.nc, d.complist);
    mat("KI", d.k, d.nc, d.complist);
    vec(model(KDXR_WUDL03, wudl03::A), d.ns, 15), vec(model(KDXR_WUDL03, wudl03::B), d.ns, 16);
    vec(model(KDXR_WUDL03, wudl03::KB), d.ns, 19);
    vec(model(KDXR_WUDL03, wudl03::HLA), d.ns, 11), vec(model(KDXR_WUDL03, wudl03::HLB), d.ns, 12);
    vec(model(KDXR_WUDL03, wudl03::HVA), d.ns, 13), vec(model(KDXR_WUDL03, wudl03::HVB), d.ns, 14);
    if (UU_KDXEFF.on(4)) {
      mat("ALPHAV", model(KDXR_WUDL03, 90), d.nc, d.complist);
      mat("KIV", d.kv, d.nc, d.complist);
      vec(model(KDXR_WUDL03, 91), d.ns, 109), vec(model(KDXR_WUDL03, 92), d.ns, 110);
      vec(model(KDXR_WUDL03, 93), d.ns, 108);
    }
  }
  if (ZMTH_KDXRC3.i(1) > 8) reaction_tables_dump(nm, d.iwork, d.rwork, d.ns, d.nc, d.complist);
}

// The arrays of one call that its steps read, under the names of the call's arguments.
struct Cmblr1Call {
  Int* rxtype;
  Real *stoich, *ff, *fmitot, *fslots, *fmi, *fhu, *fmicol;
  Int* noslot;
  Real *hfeed, *q;
  Int* complist;
  Real *alpha, *kval, *kvalv, *lt, *vt, *sprof;
  Int* lsdbas;
  Real *lsdval, *fl;
  Int* vsdbas;
  Real *vsdval, *fv, *l, *v, *s, *x, *y, *xs, *t, *tv, *tref, *ext, *prod, *powexp;
  Int *compcode, *duty, *lsd, *vsd, *ffcode, *rxstat, *subcnt;
  Real *xv, *xlo, *xhi, *xsc, *x0, *f;
  Int *irow, *jcol;
  Real *jac, *swr;
  Int* swi;
  Int* intv;
  Real* realv;
  Int* iwork;
  Real *rwork, *fb;
  Word *kin1, *kin2;
};

// Step 1: entry values. The system must be square and its work space must fit the free real
// space; the sparse solver's options and the power-law exponents are set once, before the first
// outside pass. False (conv 1, the status set) when the call ends here.
bool cmblr1_entry(const Cmblr1Call& c, Int nvar, Int w14, Int& conv) {
  if (nvar != KDXR_RDEXT1.i(2) || nvar < 1) {
    not_square(nvar, KDXR_RDEXT1.i(2), conv);
    return false;
  }
  DU_RDREA4.r(13) = UU_KDXRC7.r(32);
  const Int end = layout_work_space(nvar);
  const Int room = DMS_WORK.i(dmsw::RAREA_LEN);
  if (end + nvar > room + 1 && room > 0) {
    message(name8("CMBLR1"), 1, 1, UU_KDXRC1.i(uurc1::LEVEL),
            {"      INSUFFICIENT STORAGE ALLOCATION FOR DECOMPOSITION.",
             "      REDUCE THE NUMBER OF COMPONENTS, REACTIONS OR STAGES. ",
             "      CHECK FOR PROPERTY ERRORS AND TRY A DIFFERENT PROPERTY PACKAGE."});
    UU_KDXRC1.i(uurc1::STATUS) = kCmbalFailed;
    conv = 1;
    return false;
  }
  if (w14 < 0) {
    ZMTH_SPOPT1.r(1) = ZMTH_SPOPT1.r(2) = 1.0e-4;
    ZMTH_SPOPT1.r(3) = UU_KDXRC7.r(49);
    ZMTH_SPOPT2.i(1) = 2, ZMTH_SPOPT2.i(2) = 1, ZMTH_SPOPT2.i(3) = 2;
    for (int k = 4; k <= 7; ++k) ZMTH_SPOPT2.i(k) = 1;
    ZMTH_SPOPT2.i(9) = 1, ZMTH_SPOPT2.i(10) = 0, ZMTH_SPOPT2.i(11) = KDXR_RDREA3.i(4);
    cmb::exponents(c.stoich, c.powexp);
  }
  return true;
}

// The stages' reaction lists for the profile preparation. Returns the number of reactions the
// lists reach (0: the column does not react, r is left unbound).
Int stage_reactions(const Cmblr1Call& c, Int nc, Int ns, cmb::Reactions& r) {
  using cmb::view;
  const auto ilist = [&](Int pos, Int n) { return (pos >= 1 && n > 0) ? IVec(c.iwork + (pos - 1), n) : IVec(); };
  r.set = ilist(KDXR_RDREAC.i(rdreac::STAGE_SET), ns);
  Int nsets = 0, nreac = 0, nstat = 0;
  for (Int j = 1; j <= r.set.size(); ++j) nsets = std::max(nsets, r.set(j));
  r.counts = ilist(KDXR_RDREAC.i(rdreac::SET_COUNTS), 7 * nsets),
  r.firsts = ilist(KDXR_RDREAC.i(rdreac::SET_FIRST), 7 * nsets);
  for (Int j = 1; j <= r.set.size(); ++j)
    if (const Int k = r.set(j); k > 0 && r.counts.size() && r.firsts.size()) {
      const Int n = r.counts(7 * (k - 1) + 1) + r.counts(7 * (k - 1) + 2);
      nreac = std::max(nreac, r.firsts(7 * (k - 1) + 1) + n - 1), nstat += n;
    }
  if (nreac > 0) {
    r.type = view(c.rxtype, nreac), r.status = view(c.rxstat, nstat),
    r.solid = ilist(KDXR_RDWRK2.i(rdwrk2::RX_SOLID), nreac);
    if (c.stoich) r.stoich = RMat(c.stoich, nc, nreac);
    r.forced = (c.intv != nullptr && dms::given(c.intv[937])) ? c.intv[937] : 0;
  }
  return nreac;
}

// Step 2: the column profiles as the solve reads them, prepared (draw factors of the end stages
// kept for the write-back), and the feed and stage factors of the solve's work space at 1.
void prepare_solve_profiles(const Cmblr1Call& c, Int w14, bool opt2, cmb::Profiles& p, cmb::LocalK& model) {
  using cmb::view;
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), ns = TPSR_RD3X1.i(rd3x1::NSTG), nsol = KDXR_RDNSLD.i(words::NSOLID);
  p.nc = nc, p.ns = ns, p.nsol = nsol;
  p.lt = view(c.lt, ns), p.vt = view(c.vt, ns), p.t = view(c.t, ns), p.fl = view(c.fl, ns), p.fv = view(c.fv, ns);
  p.fmitot = view(c.fmitot, ns);
  if (c.fmi && KDXR_RDNSLD.i(words::NCTOT) >= nc) p.fmi = RMat(c.fmi, KDXR_RDNSLD.i(words::NCTOT), ns);
  p.x = RMat(c.x, nc, ns), p.y = RMat(c.y, nc, ns), p.l = RMat(c.l, nc, ns), p.v = RMat(c.v, nc, ns);
  if (nsol > 0 && c.s) p.s = RMat(c.s, nsol, ns);
  if (nsol > 0 && c.xs) p.xs = RMat(c.xs, nsol, ns);
  if (nsol > 0 && c.sprof && KDXR_RDNSLD.i(words::NGROUPD) >= 1)
    p.sprof = RMat(c.sprof, KDXR_RDNSLD.i(words::NGROUPD), ns);
  p.code = view(c.compcode, nc), p.subcnt = view(c.subcnt, KDXR_RDNSLD.i(words::NGROUP));
  model = local_model(nc, ns, c.alpha, c.kval, c.tv, c.tref, c.rwork);
  model.ids = view(c.complist, nc);
  cmb::Reactions r;
  const Int nreac = stage_reactions(c, nc, ns, r);
  cmb::prepare(p, w14, opt2, st.rv1, st.rln, &model, nreac > 0 ? &r : nullptr);
  for (Int k = 1; k <= TPSR_RDR3X1.i(rdr3x1::NFEED) && KDXR_RDSLV2.i(23) >= 1; ++k)
    c.rwork[KDXR_RDSLV2.i(23) + k - 2] = 1.0;
  for (Int j = 1; j <= ns && KDXR_RDSLV2.i(24) >= 1; ++j) c.rwork[KDXR_RDSLV2.i(24) + j - 2] = 1.0;
}

// Step 3: the column on the solve's arrays, and the transformation class of its unknowns with the
// step strategy that goes with it. A class that changes drops the factorisation analysis.
void transformation_class(Column& col, const Cmblr1Call& c, const cmb::Profiles& p) {
  using cmb::view;
  col.intv = c.intv, col.iwork = c.iwork, col.realv = c.realv, col.rwork = c.rwork, col.kin1 = c.kin1,
  col.kin2 = c.kin2;
  col.x = c.xv, col.lo = c.xlo, col.hi = c.xhi, col.sc = c.xsc, col.f = c.f, col.jac = c.jac, col.rows = c.irow,
  col.cols = c.jcol;
  col.t = p.t, col.xf = view(c.x, p.nc * p.ns), col.yf = view(c.y, p.nc * p.ns), col.code = p.code, col.nc = p.nc,
  col.ns = p.ns;
  const Int was = KDXR_RDREA6.i(rdrea6::XFORM);
  const Int cls = col.transform_class(false);
  KDXR_RDREA6.i(rdrea6::XFORM) = cls;
  if (cls != was) KDXR_RDREA3.i(2) = 0;
  if (c.intv != nullptr && dms::given(c.intv[932])) KDXR_RDREA6.i(rdrea6::TINY) = c.intv[932];
  DU_RDREA4.r(5) = cls == 2 ? 0.1 : cls == 1 ? 0.01 : 0.001;
}

// Nothing of a failed solve is written back, but the end stages keep their draw factors.
void keep_end_draw_factors(cmb::Profiles& p) { p.fl(p.ns) = st.rln, p.fv(1) = st.rv1; }

// Step 5: the column state into the unknowns, which are also the best point and the starting
// point so far. False (conv 1) when the state cannot be packed: a service that stopped the run
// by name has set the block's status itself.
bool pack_unknowns(Column& col, const Cmblr1Call& c, cmb::Profiles& p, Int nvar, Int& conv) {
  if (const Int s = col.pack(); s < 0) {
    keep_end_draw_factors(p);
    if (s != colstate::kUtilityStop) UU_KDXRC1.i(uurc1::STATUS) = s == kNotBuilt ? kNotBuilt : kCmbalFailed;
    conv = 1;
    return false;
  }
  if (ZMTH_KDXRC3.i(1) > 4) {
    const Name8 nm = name8("CMBLR1");
    const Int cx = 43, chi = 70, clo = 71;
    Int n = nvar;
    DU_VPRINT(&nm.w[0], c.xv, &n, &cx);
    if (ZMTH_KDXRC3.i(1) > 5) DU_VPRINT(&nm.w[0], c.xhi, &n, &chi), DU_VPRINT(&nm.w[0], c.xlo, &n, &clo);
  }
  Real* best = c.rwork + (KDXR_RDSLV2.i(90) - 1);
  std::copy(c.xv, c.xv + nvar, best);
  if (c.x0 != nullptr) std::copy(c.xv, c.xv + nvar, c.x0);
  return true;
}

// Steps 6-9: the Newton iteration's arrays, on the solve's work space.
cmb::SolveArrays newton_arrays(const Cmblr1Call& c, Int nvar, Int nnz) {
  cmb::SolveArrays a;
  a.nvar = nvar, a.nnz = nnz, a.len = KDXR_RDREA3.i(3);
  a.nofull = c.intv != nullptr ? c.intv[931] : DMS_GLOBAL.i(dmsw::IMISS);
  a.s2 = c.intv != nullptr ? insideout::active_entries(IVec(c.intv, Int(1) << 24), 2192, 2205) : 0;
  a.x = c.xv, a.lo = c.xlo, a.hi = c.xhi, a.x0 = c.x0, a.f = c.f, a.jac = c.jac, a.rows = c.irow, a.cols = c.jcol;
  a.swr = c.swr, a.swi = c.swi;
  a.best = c.rwork + (KDXR_RDSLV2.i(90) - 1), a.prevbest = c.rwork + (KDXR_RDSLV2.i(19) - 1);
  a.saved = c.rwork + (KDXR_RDSLV2.i(58) - 1), a.step = c.rwork + (KDXR_RDSLV2.i(36) - 1);
  a.crossing = c.iwork + (UU_KDXRC1.i(uurc1::ISCRATCH) - 1);
  return a;
}

// What a converged solve leaves: the column solved as its rows' forms stand, another solve for
// rows whose form changed, or a failure (conv 1, the status set).
enum class Cmblr1Forms { kSettled, kAgain, kFailed };

// After a converged solve: rows switched to their logarithmic form stay there and one more solve
// settles them; then a salt that changes state brings the solve back, a bounded number of times
// (most passes).
Cmblr1Forms settle_row_forms(Column& col, const Cmblr1Call& c, Int nsol, Int pass, Int most, Int& conv) {
  // The input vectors as the request dispatcher views them (their lengths are the block's).
  constexpr Int open = Int(1) << 24;
  const IVec iv(c.intv, c.intv ? open : 0);
  const RVec rv(c.realv, c.realv ? open : 0);
  if (const Int logged = exponential_rows(col, c.xv, c.rxtype, c.stoich, iv, rv, c.iwork, c.rwork); logged != 0) {
    if (logged > 0 && pass <= most) return Cmblr1Forms::kAgain;
    UU_KDXRC1.i(uurc1::STATUS) = logged < 0 ? logged : kCmbalFailed;
    conv = 1;
    return Cmblr1Forms::kFailed;
  }
  if (nsol < 1) return Cmblr1Forms::kSettled;
  const Int changed = salt_states(col, c.xv, iv, rv, c.iwork, c.rwork);
  if (changed == 0) return Cmblr1Forms::kSettled;
  if (changed < 0 || pass >= most) {
    salt_states_failed(changed < 0 ? changed : 0);
    conv = 1;
    return Cmblr1Forms::kFailed;
  }
  return Cmblr1Forms::kAgain;
}

// Step 10: the solved state into the column profiles, from where the call began when a later
// pass of the design-specification loop failed to converge: the loop retreats from its move, and
// the column must be the one it moved.
void write_back_profiles(Column& col, const Cmblr1Call& c, const cmb::Profiles& p, cmb::LocalK& model) {
  using cmb::view;
  const Int nc = p.nc, ns = p.ns, nsol = p.nsol;
  if (back_to_start(c.intv, KDXR_RDREA7.r(5) > KDXR_RDREA7.r(3)) && c.x0 != nullptr) col.evaluate(c.x0);
  const Int nct = KDXR_RDNSLD.i(words::NCTOT), nf = TPSR_RDR3X1.i(rdr3x1::NFEED);
  auto area = [&](int w, Int rows, Int cols) {
    const Int at = KDXR_RDSLV2.i(w);
    return (at >= 1 && rows > 0 && cols > 0) ? RMat(c.rwork + (at - 1), rows, cols) : RMat();
  };
  auto line = [&](int w, Int n) {
    const Int at = KDXR_RDSLV2.i(w);
    return (at >= 1 && n > 0) ? RVec(c.rwork + (at - 1), n) : RVec();
  };
  cmb::Results r;
  r.ls = line(29, ns), r.vs = line(30, ns), r.hl = line(4, ns), r.hv = line(7, ns);
  if (nsol > 0) r.hs = line(10, ns);
  r.q = view(c.q, ns), r.hfeed = view(c.hfeed, ns), r.lsdval = view(c.lsdval, ns), r.vsdval = view(c.vsdval, ns);
  r.duty = view(c.duty, ns), r.lsd = view(c.lsd, ns), r.vsd = view(c.vsd, ns);
  r.lsdbas = view(c.lsdbas, ns), r.vsdbas = view(c.vsdbas, ns), r.complist = view(c.complist, nc + nsol);
  if (c.fmi) r.fmi = RMat(c.fmi, nct, ns);
  if (c.prod) r.prod = RMat(c.prod, nct, ns);
  Int rows = 0;
  for (Int j = 0; j < ns && c.noslot; ++j) rows += (c.noslot[j] & 1) == 0;
  if (c.fslots && rows > 0) r.fslots = RMat(c.fslots, nct, rows);
  r.fmitot = view(c.fmitot, ns), r.fmicol = view(c.fmicol, nct), r.noslot = view(c.noslot, ns);
  r.rk = area(17, nc, ns), r.rc = area(33, nc, ns), r.rp = area(34, nc, ns), r.rs = area(35, nsol, ns);
  r.ff = view(c.ff, nf), r.fb = view(c.fb, nf), r.fh = view(c.fhu, nf), r.ffcode = view(c.ffcode, nf),
  r.ffac = line(23, nf);
  if (KDXR_RDWORK.i(rdwork::ZFEED) >= 1 && nf > 0) r.fz = RMat(c.rwork + (KDXR_RDWORK.i(rdwork::ZFEED) - 1), nct, nf);
  r.model = &model;
  cmb::write_back(p, r, KDXR_RDREA7.r(5) <= KDXR_RDREA7.r(3), st.rv1, st.rln);
}

}  // namespace

void CMBLR1(Int*, Int* rxtype, Real* stoich, Real* ff, Real* fmitot, Real* fslots, Real* fmi, Int*, Real*,
            Real*, Real* fhu, Real* fmicol, Int*, Int* noslot, Real* hfeed, Real* q, Int* complist, Real* alpha,
            Real* kval, Real* kvalv, Real* lt, Real* vt, Real* sprof, Int* lsdbas, Real* lsdval, Real* fl, Int* vsdbas,
            Real* vsdval, Real* fv, Real* l, Real* v, Real* s, Real* x, Real* y, Real* xs, Real*, Real* t, Real* tv,
            Real* tref, Real*, Real* ext, Real* prod, Real*, Real* powexp, Int* compcode, Int* duty, Int* lsd, Int* vsd, Int* ffcode, Int* rxstat,
            Int* subcnt, Real* xv, Real* xlo, Real* xhi, Real* xsc, Real* x0, Real* f, Int* irow, Int* jcol, Real* jac,
            Real* swr, Int* swi, Int* intv, Real* realv, Int* iwork, Real* rwork, Int& conv, Real* fb, Word* kin1,
            Word* kin2) {
  const Cmblr1Call c{.rxtype = rxtype, .stoich = stoich, .ff = ff, .fmitot = fmitot, .fslots = fslots, .fmi = fmi,
                     .fhu = fhu, .fmicol = fmicol, .noslot = noslot, .hfeed = hfeed, .q = q, .complist = complist,
                     .alpha = alpha, .kval = kval, .kvalv = kvalv, .lt = lt, .vt = vt, .sprof = sprof,
                     .lsdbas = lsdbas, .lsdval = lsdval, .fl = fl, .vsdbas = vsdbas, .vsdval = vsdval, .fv = fv,
                     .l = l, .v = v, .s = s, .x = x, .y = y, .xs = xs, .t = t, .tv = tv, .tref = tref, .ext = ext,
                     .prod = prod, .powexp = powexp, .compcode = compcode, .duty = duty, .lsd = lsd, .vsd = vsd,
                     .ffcode = ffcode, .rxstat = rxstat, .subcnt = subcnt, .xv = xv, .xlo = xlo, .xhi = xhi,
                     .xsc = xsc, .x0 = x0, .f = f, .irow = irow, .jcol = jcol, .jac = jac, .swr = swr, .swi = swi,
                     .intv = intv, .realv = realv, .iwork = iwork, .rwork = rwork, .fb = fb, .kin1 = kin1,
                     .kin2 = kin2};
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), ns = TPSR_RD3X1.i(rd3x1::NSTG), nvar = UU_RDREA2.i(1), nnz = UU_RDREA2.i(2);
  const Int nsol = KDXR_RDNSLD.i(words::NSOLID), w14 = UU_KDXRC1.i(uurc1::OUTER);
  const bool opt2 = bit(KDXR_KDXRC8(kdxrc8::NEWCOL));

  if (!cmblr1_entry(c, nvar, w14, conv)) return;  // 1
  cmb::Profiles p;
  cmb::LocalK model;
  prepare_solve_profiles(c, w14, opt2, p, model);  // 2
  Column col;
  transformation_class(col, c, p);  // 3
  if (ZMTH_KDXRC3.i(1) > 4)         // 4
    starting_profiles(
        {nc, ns, nsol, t, tv, lt, vt, sprof, hfeed, q, x, l, y, v, xs, s, ext, alpha, kval, kvalv, complist, iwork, rwork});
  const Int most = 2 * nsol * ns + 2;
  for (Int pass = 1;; ++pass) {
    if (!pack_unknowns(col, c, p, nvar, conv)) return;  // 5
    if (cmb::newton(col, newton_arrays(c, nvar, nnz), conv) < 0) {  // 6-9
      keep_end_draw_factors(p);
      return;
    }
    if (conv != 0) break;
    const Cmblr1Forms forms = settle_row_forms(col, c, nsol, pass, most, conv);
    if (forms == Cmblr1Forms::kFailed) return;
    if (forms == Cmblr1Forms::kSettled) break;
  }
  write_back_profiles(col, c, p, model);  // 10
}

}  // namespace kdx
