// EB3SLV: the energy-balance sub-solve of the three-phase Newton start. With temperatures,
// compositions and enthalpies held, the phase flows of every item and the split fractions of
// every draw from the system of ebsys.h, solved by ZMTH_NSOLVE; then product and component flows.
//
// In:     EbSystem; UU_KDXRC7 words 2, 34, 35, 49 (tolerances), ZMTH_KDXRC3 word 7 (print level),
//         the column words the system reads; keep (the equation-oriented pass's call);
//         KDXR_RDSSAV (the column's own specifications, read while the design specifications
//         are in the Newton system).
// Out:    phase flows, split fractions, product flows, component flows, coolant duties,
//         pumparound vapour fractions; ZMTH_SPOPT1/2; KDXR_RDREA3 words 1, 2, 6 cleared.
// Status: UU_KDXRC1 word 7 = kCmbalFailed when the system is not square (or a divided sump cannot be
//         set up), the utility failure's status (-2, nothing solved) when the property system
//         cannot give a coolant's heat capacity; a solve that ends short of the tolerance is reported (warning EB3SLV
//         1) and returned as status 1, the last point kept. The outcome is judged on the residuals at
//         the state the sub-solve leaves, not on the solver's word alone.
// Kept:   none (the solver's vectors are the call's own, sized from the counts).
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/dms/words.h"
#include "engine/du/column.h"
#include "engine/du/du.h"
#include "engine/numerics/numerics.h"
#include "engine/numerics/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/column_state.h"
#include "src/shared/message.h"
#include "src/shared/rvflow.h"
#include "src/threephase/cmbsys.h"
#include "src/threephase/ebsys.h"
#include "src/threephase/threephase.h"
#include "src/shared/block_status.h"

namespace kdx {
namespace {

bool flag(const IVec& f, Int m) { return m >= 1 && m <= f.size() && (f(m) & 1) != 0; }
Int len(const IVec& p, Int m) { return m + 1 <= p.size() ? p(m + 1) - p(m) : 0; }

// The most rounds the sub-solve of a divided sump takes (see EB3SLV).
constexpr int kSumpRounds = 6;

// The column-specification words the equation-oriented pass's call leaves out of the system.
constexpr int kSpecWords[] = {1, 2, 3, 4, 5, 6, 18, 28, 29};

// Step 2: the share of the bottoms item's liquid that leaves as top product when a bottom
// pumparound carries the rest (a(j) + b(j) of pumparound j's item against the bottoms liquid).
Real top_share(const EbSystem& s) {
  if (UU_KDXRC1.i(uurc1::OUTER) != -1 || KDXR_KDXRC8.i(kdxrc8::NEWCOL) != 0 || !PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP))
    return -1.0;
  const Int j = TPSR_RD3X1.i(rd3x1::NSTGD) + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1, k = KDXR_RDR3X6.i(3);
  if (j < 1 || j > s.L.size() || k < 1 || k > s.L.size() || s.L(k) == 0.0) return -1.0;
  return std::max(0.0, std::min(1.0, 1.0 - (s.L(j) + s.V(j)) / s.L(k)));
}

// Step 9: starting split fractions. Fixed first entries, given values, the rest of each list
// shares what is left.
void start_fractions(EbSystem& s, Real ce) {
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  for (RVec* f : {&s.fr1, &s.fr2, &s.frv})
    for (Int e = 1; e <= f->size(); ++e) (*f)(e) = 0.0;
  const Int b = KDXR_RDR3X6.i(3);
  for (Int m = 1; m <= s.nit; ++m) {
    const auto list = [&](bool has, int phase, const IVec& dp, RVec fr, const RVec& g) {
      if (!has || len(dp, m) == 0) return;
      for (Int e = dp(m); e < dp(m + 1); ++e) fr(e) = rmiss;
      fr(dp(m)) = eb3_first_fraction(s, m, phase, true);
      if (m == b && ce >= 0.0 && phase != 3) fr(dp(m)) = ce;
      for (Int e = dp(m); e < dp(m + 1); ++e)
        if (dms::within_markers(g(e), rmiss)) fr(e) = g(e);
      Real S = 0.0;
      Int n = 0;
      for (Int e = dp(m); e < dp(m + 1); ++e)
        if (dms::below_marker(fr(e), rmiss)) S += fr(e), ++n;
      const Int free = len(dp, m) - n;
      for (Int e = dp(m); e < dp(m + 1); ++e)
        if (dms::marker_or_above(fr(e), rmiss)) fr(e) = (1.0 - S) / Real(free);
    };
    list(flag(s.pl1, m), 1, s.dp1, s.fr1, s.g1);
    list(flag(s.pl2, m), 2, s.dp2, s.fr2, s.g2);
    list(flag(s.pv, m), 3, s.dpv, s.frv, s.gv);
  }
}

// Step 10: each salt-carrying item's salt flows from its salt composition and its groups'
// flows; an item without salts carries none.
void salt_flows(EbSystem& s) {
  const Int ns = KDXR_RDNSLD.i(words::NSOLID), ng = KDXR_RDNSLD.i(words::NGROUP), nd = KDXR_RDNSLD.i(words::NGROUPD);
  if (ns <= 0 || s.gflow.rows() < nd || s.sflows.rows() < ns || s.scomp.rows() < ns || s.gsize.size() < ng) return;
  for (Int m = 1; m <= s.nit && m <= s.gflow.cols() && m <= s.sflows.cols() && m <= s.scomp.cols(); ++m) {
    if (!flag(s.salt, m)) {
      for (Int g = 1; g <= nd; ++g) s.gflow(g, m) = 0.0;
      for (Int k = 1; k <= ns; ++k) s.sflows(k, m) = 0.0;
      if (m <= s.sflow.size()) s.sflow(m) = 0.0;
      continue;
    }
    Int k = 0;
    for (Int g = 1; g <= ng; ++g)
      for (Int i = 1; i <= s.gsize(g) && k < ns; ++i) ++k, s.sflows(k, m) = s.scomp(k, m) * s.gflow(g, m);
    // The total salt flow the balances read is the table's last row.
    if (m <= s.sflow.size()) s.sflow(m) = s.gflow(nd, m);
  }
}

// Step 11: the items' enthalpies at their state and the duties of stages with a coolant. Returns
// 0, or the run's stop when the property system cannot give a coolant's heat capacity.
Int properties(EbSystem& s) {
  if (UU_KDXRC1.i(uurc1::OUTER) <= 0) return 0;
  for (Int m = 1; m <= s.nit; ++m) {
    if (s.properties) s.properties(m);
    if (m > s.cool.size() || s.cool(m) == 0) continue;
    const Int c = std::abs(s.cool(m));
    if (c > s.ctin.size() || c > s.cua.size() || c > s.ccp.size() || c > s.cflow.size() || m > s.q.size()) continue;
    if (s.cool(m) > 0 && c <= s.ccomp.size() && 6 * c <= s.copt.size() && c <= s.cpres.size() &&
        c <= s.cphase.size()) {
      Real cu = s.ccp(c);
      Int status = 0;
      DU_KOLCPA(&m, &s.T(m), &s.ccomp(c), &s.copt(6 * (c - 1) + 1), &s.cpres(c), &s.ctin(c), &s.cphase(c), &cu,
                &s.cua(c), &s.cflow(c), nullptr, &status);
      if (status != 0) return colstate::utility_failure("EB3SLV", m);
      s.ccp(c) = cu;
    }
    const Real fcp = s.cflow(c) * s.ccp(c), ua = s.cua(c);
    // No coolant flow carries no heat.
    s.q(m) = fcp > 0.0 ? (s.ctin(c) - s.T(m)) * ua / (1.0 + 0.5 * ua / fcp) : 0.0;
  }
  return 0;
}

// Step 12: the vapour fractions of the pumparounds whose fraction is not specified.
void pumparound_fractions(EbSystem& s) {
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  for (Int p = 1; p <= s.npa && p <= s.patab.cols() && p <= s.pareal.cols(); ++p) {
    if (p > s.pakind.size() || s.pakind(p) < 2 || s.patab.rows() < 4 || s.patab(4, p) != 0 || s.pareal.rows() < 3)
      continue;
    Real& f = s.pareal(3, p);
    const Int n = s.nsd + p;
    // Before the first outside pass a pumparound without a value starts half vaporised; any
    // other time its fraction is its item's.
    if (KDXR_KDXRC8.i(kdxrc8::NEWCOL) != 0 && UU_KDXRC1.i(uurc1::OUTER) < 0 && dms::beyond_markers(f, rmiss)) {
      f = 0.5;
      continue;
    }
    const Real l = n <= s.L.size() ? s.L(n) : 0.0, v = n <= s.V.size() ? s.V(n) : 0.0;
    f = l + v > 0.0 ? v / (l + v) : 0.5;
  }
}

// Step 17: product flows and the component flows of every item from its compositions.
void final_pass(EbSystem& s) {
  for (Int m = 1; m <= s.nit; ++m) {
    const bool a = flag(s.pl1, m), b = flag(s.pl2, m), v = flag(s.pv, m);
    const Real p1 = a && len(s.dp1, m) > 0 ? s.fr1(s.dp1(m)) * s.L1(m) : 0.0;
    const Real p2 = b && len(s.dp2, m) > 0 ? s.fr2(s.dp2(m)) * s.L2(m) : 0.0;
    if (m <= s.p1f.size()) s.p1f(m) = p1;
    if (m <= s.p2f.size()) s.p2f(m) = p2;
    if (m <= s.plf.size()) s.plf(m) = p1 + p2;
    if (m <= s.pvf.size()) s.pvf(m) = v && len(s.dpv, m) > 0 ? s.frv(s.dpv(m)) * s.V(m) : 0.0;
    for (Int c = 1; c <= s.nc; ++c) {
      const auto put = [&](RMat& out, bool on, const RMat& x, Real flow) {
        if (out.cols() >= m && out.rows() >= c) out(c, m) = on && x.cols() >= m ? x(c, m) * flow : 0.0;
      };
      put(s.v, v, s.y, s.V(m));
      put(s.l1, a, s.x1, s.L1(m));
      put(s.l2, b, s.x2, s.L2(m));
      put(s.lt, a || b, s.xt, s.L(m));
    }
  }
}

// Step 19: the profile dumps.
void dumps(const EbSystem& s) {
  if (ZMTH_KDXRC3.i(7) < 7) return;
  Name8 nm = name8("EB3SLV");
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  const auto dump = [&](const RVec& v, Int n, Int code) {
    if (n > 0 && v.size() >= n) DU_VPRINT(&nm.w[0], &v(1), &n, &code);
  };
  const auto entries = [&](const IVec& dp) { return dp.size() > s.nit ? dp(s.nit + 1) - 1 : 0; };
  if (three) dump(s.L1, s.nit, 35), dump(s.L2, s.nit, 36);
  dump(s.L, s.nit, 3), dump(s.V, s.nit, 4), dump(s.f1, s.nit, 34), dump(s.q, s.nit, 5);
  if (three)
    dump(s.fr1, entries(s.dp1), 86), dump(s.fr2, entries(s.dp2), 87);
  else
    dump(s.fr1, entries(s.dp1), 17);
  dump(s.frv, entries(s.dpv), 18);
  if (three) dump(s.p1f, s.nit, 53), dump(s.p2f, s.nit, 54);
  dump(s.plf, s.nit, 6), dump(s.pvf, s.nit, 7);
}

// The items that carry the column's end duties: the reboiler (a thermosyphon reboiler's item,
// the pumparound after the user's, when the column has one) and the condenser.
std::vector<Int> free_duty_ends() {
  const Int nstg = TPSR_RD3X1.i(rd3x1::NSTG), nsd = TPSR_RD3X1.i(rd3x1::NSTGD);
  const Int reboiler = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) ? nsd + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1 : nstg;
  return {reboiler, 1};
}

// What a VARY moves (code -3: a side draw's flow, a stage's duty) is fixed by a design
// specification, and the equation-oriented pass's call carries none: without a row of its own the
// system is an unknown short of square. The call holds each where the converged column has it: a
// draw by its first split fractions as they stand (the converged column's draw), a duty by the
// stage's energy balance at the duty it found. Undone after the sub-solve.
class VariedHeld {
 public:
  explicit VariedHeld(EbSystem& s) : s_(s) {
    const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
    // The counts come with the dimension request, later: the items are the record's.
    const Int nit = TPSR_RD3X1.i(rd3x1::NENTRY);
    for (Int m = 1; m <= nit; ++m) {
      const bool liquid = m <= s.cl.size() && s.cl(m) == -3, vapour = m <= s.cv.size() && s.cv(m) == -3;
      if (liquid) hold(flag(s.pl1, m), s.dp1, s.fr1, s.g1, m, rmiss), hold(flag(s.pl2, m), s.dp2, s.fr2, s.g2, m, rmiss);
      if (vapour) hold(flag(s.pv, m), s.dpv, s.frv, s.gv, m, rmiss);
      if (m <= s.ebf.size() && s.ebf(m) == -3) duties_.push_back(m), s.ebf(m) = 1;
    }
  }
  ~VariedHeld() {
    for (const Given& g : given_) g.list(g.e) = g.was;
    for (Int m : duties_) s_.ebf(m) = -3;
  }
  VariedHeld(const VariedHeld&) = delete;
  VariedHeld& operator=(const VariedHeld&) = delete;

 private:
  struct Given {
    RVec list;
    Int e;
    Real was;
  };
  void hold(bool has, const IVec& dp, const RVec& fr, RVec g, Int m, Real rmiss) {
    if (!has || len(dp, m) == 0 || dms::within_markers(g(dp(m)), rmiss)) return;
    given_.push_back({g, dp(m), g(dp(m))});
    g(dp(m)) = std::clamp(fr(dp(m)), 0.0, 1.0);
  }
  EbSystem& s_;
  std::vector<Given> given_;
  std::vector<Int> duties_;
};

// The column-specification words against their places in the saved plain set (KDXR_RDSSAV).
constexpr int kPlainWords[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {28, 10}, {29, 11}, {18, 12}};

// The applied specification state the sub-solve sets aside: the words above and the duty flags
// of the first and last stages.
struct PlainSpecs {
  bool on = false;
  Int words[9] = {};
  Int duty1 = 0, dutyn = 0;
};

PlainSpecs plain_specs(EbSystem& s) {
  PlainSpecs p;
  p.on = true;
  for (int k = 0; k < 9; ++k)
    p.words[k] = KDXR_RDREA9.i(kPlainWords[k][0]), KDXR_RDREA9.i(kPlainWords[k][0]) = KDXR_RDSSAV.i(kPlainWords[k][1]);
  const Int nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  if (nstg >= 1 && nstg <= s.ebf.size()) {
    p.duty1 = s.ebf(1), p.dutyn = s.ebf(nstg);
    s.ebf(1) = KDXR_RDSSAV.i(8), s.ebf(nstg) = KDXR_RDSSAV.i(9);
  }
  return p;
}

void applied_specs(EbSystem& s, const PlainSpecs& p) {
  for (int k = 0; k < 9; ++k) KDXR_RDREA9.i(kPlainWords[k][0]) = p.words[k];
  const Int nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  if (nstg >= 1 && nstg <= s.ebf.size()) s.ebf(1) = p.duty1, s.ebf(nstg) = p.dutyn;
}

void not_square(Int nvar, Int neqn) {
  UU_KDXRC1.i(uurc1::STATUS) = kCmbalFailed;
  history("");
  history("  ENERGY BALANCE (EB3SLV):  SYSTEM NOT SQUARE.");
  history("  NUMBER OF VARIABLES = " + fmt::I(nvar, 7) + "  NUMBER OF EQUATIONS = " + fmt::I(neqn, 7));
}

// Steps 14-16: the solver's loop over the system's requests. Returns the solver's last request
// word; err and iter as the solver left them.
Int eb3slv_solve(EbSystem& s, Int nvar, Int nnz, std::vector<Int>& rows, std::vector<Int>& cols, std::vector<Int>& order,
          Real& err, Int& iter) {
  const size_t n = size_t(nvar), z = size_t(nnz);
  std::vector<Real> x(n), hi(n), lo(n), step(n), v10(n), f(n), jac(z), work(7 * n), w74(n);
  const auto rv = [](std::vector<Real>& a) { return RVec(a.data(), Int(a.size())); };
  EB3VTX(s, rv(x), rv(hi), rv(lo), rv(step));
  EB3ORD(s, nvar, IVec(order.data(), nvar));
  // Tolerances are reals.
  Real tol = UU_KDXRC7.r(2) > 0.0 ? UU_KDXRC7.r(2) : 1.0e-8;
  Real div = UU_KDXRC7.r(35), tol2 = UU_KDXRC7.r(34), radius = 0.1, unset = 0.0;
  Int i3 = 0, i4 = 0, i5 = 0, i43 = 0, reuse = 0, i45 = 1, i46 = 0, mode = 2, maxit = 10, trials = 5, bounds = 5;
  Int storage = 1, scaling = 0, i50 = 0, i51 = 1, iword = 0, r = 1;
  Int dummy[5] = {};
  Real rdummy[3] = {};
  Int worklen = KDXR_RDREA3.i(3), print = ZMTH_KDXRC3.i(7);
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS), unit = DMS_GLOBAL.i(dmsw::HISTORY);
  iter = 0, err = 0.0;
  Int printed = 0;
  for (;;) {
    ZMTH_NSOLVE(&nvar, &nnz, &i3, &i4, &i5, x.data(), hi.data(), lo.data(), step.data(), v10.data(), f.data(),
                rows.data(), cols.data(), jac.data(), order.data(), &dummy[0], &dummy[1], &dummy[2], &dummy[3],
                &dummy[4], &rdummy[0], &rdummy[1], &rdummy[2], work.data(), work.data(), work.data(), w74.data(),
                w74.data(), &tol, &div, &tol2, &radius, &err, &unset, &DMS_RGLOB.r(dmsw::RMISS), &worklen, &maxit,
                &trials, &bounds, &iter, &iword, &mode, &i43, &reuse, &i45, &i46, &print, &storage, &scaling, &i50,
                &i51, &imiss, &unit, &imiss, &r);
    if (iter > printed && !(r >= 1 && r <= 5)) EB3WRT(s, print, printed, iter, err), printed = iter;
    if (r <= 0) break;
    if (r <= 5) {
      EB3XTV(s, rv(x));
      EB3RES(s, rv(f));
    } else {
      EB3JAC(s, rv(jac));
    }
  }
  return r;
}

// The error of the system at the state as it stands: sqrt(sum f^2 / n), the solver's measure.
Real state_error(const EbSystem& s, Int neqn) {
  if (neqn <= 0) return 0.0;
  std::vector<Real> f(static_cast<size_t>(neqn));
  EB3RES(s, RVec(f.data(), neqn));
  Real sum = 0.0;
  for (Real v : f) sum += v * v;
  return std::sqrt(sum / Real(neqn));
}

}  // namespace

EbOutcome EB3SLV(EbSystem& s, bool keep) {
  EbOutcome out;
  // Step 1 (the counts come with the dimensions) and step 2.
  const Real ce = top_share(s);
  // Step 3: the equation-oriented pass lets an absent liquid reappear.
  if (keep && PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) && KDXR_RDREA8.on(rdrea8::KEEP_PHASES) && s.ll.size() > 0) {
    const Int nc = TPSR_RD3X1.i(rd3x1::NC), nstg = TPSR_RD3X1.i(rd3x1::NSTG);
    PHSAPP(nc, nstg, s.ll, s.pl1, s.pl2, s.key2, s.xt, s.y, s.f1, s.f2, s.x1, s.x2);
  }
  // Step 4: the equation-oriented pass's call carries no column specification rows. Their place is
  // taken by the energy balances of the ends whose duties those specifications left free (the
  // reboiler's, then the condenser's): the converged column's duties are known there, and without
  // them the system would lack a row for every specification it dropped.
  Int saved[9] = {};
  std::vector<Int> ebf_saved;
  std::optional<VariedHeld> varied;
  if (keep) {
    varied.emplace(s);
    Int dropped = 0;
    for (int i = 0; i < 9; ++i) {
      const int w = kSpecWords[i];
      saved[i] = KDXR_RDREA9.i(w), KDXR_RDREA9.i(w) = 0;
      // A specification a VARY moves (-2) was held by the converged column all the same; one the
      // flowsheet made an unknown (2) only where the input gives it (else the column computed it,
      // and counting it balanced an end too many).
      if (w <= 6 && ((saved[i] > 0 && (saved[i] != 2 || column_spec_given(w))) || saved[i] == -2)) ++dropped;
    }
    ebf_saved.assign(s.ebf.data(), s.ebf.data() + s.ebf.size());
    // An end duty the flowsheet made an unknown (2) is known to the start only where the input
    // gives it; otherwise its balance is the start's to add as the specifications above need.
    const std::vector<Int> ends = free_duty_ends();
    for (size_t e = 0; e < ends.size(); ++e)
      if (ends[e] <= s.ebf.size() && s.ebf(ends[e]) == 2 && !column_spec_given(e == 0 ? 8 : 7)) s.ebf(ends[e]) = 0;
    for (Int m : ends)
      if (dropped > 0 && m <= s.ebf.size() && s.ebf(m) <= 0) s.ebf(m) = 1, --dropped;
  }
  // With the design specifications in the Newton system, a manipulated variable has freed the
  // column specification it moves (D, RR, a duty ...), which leaves the balances here a row
  // short. The sub-solve works on the column's own specifications as prepared before the design
  // specifications were applied; the applied set comes back after it.
  const PlainSpecs plain = !keep && KDXR_RDREA8.on(rdrea8::SIMULT) ? plain_specs(s) : PlainSpecs{};
  // Step 5.
  Int nvar = 0, neqn = 0, nnz = 0;
  const Int setup = EB3DIM(s, nvar, neqn, nnz);
  out.nvar = nvar, out.neqn = neqn;
  if (nvar != neqn) EB3NAM(s, nvar, neqn);
  // Steps 6-8: the pattern and the solver's vectors, the call's own.
  std::vector<Int> rows(size_t(std::max<Int>(nnz, 0))), cols(rows.size()), order(size_t(std::max<Int>(nvar, 0)));
  EB3SPR(s, IVec(rows.data(), nnz), IVec(cols.data(), nnz));
  sub_solve_options(true);
  // Steps 9-12.
  start_fractions(s, ce);
  salt_flows(s);
  const Int coolants = properties(s);
  pumparound_fractions(s);
  // Step 13. A divided sump whose halves do not draw to each other cannot hold its balances.
  if (coolants != 0) {
    out.status = coolants;
  } else if (setup != 0) {
    UU_KDXRC1.i(uurc1::STATUS) = kCmbalFailed;
    out.status = kCmbalFailed;
    message(name8("EB3SLV"), 2, 2, block_level(),
            {"KOLDRAX divided sump: " + std::string(rvflow::rvf_failure(setup)) + ";",
             "the flow between the two sumps cannot be balanced. Give each sump liquid a draw",
             "to the other sump, or choose another bottom configuration."});
  } else if (nvar != neqn) {
    not_square(nvar, neqn);
    out.status = kCmbalFailed;
  } else if (nvar > 0) {
    out.code = eb3slv_solve(s, nvar, nnz, rows, cols, order, out.error, out.iterations);
    // The state is what the last unpack took in: judge the balances there.
    const Real tol = UU_KDXRC7.r(2) > 0.0 ? UU_KDXRC7.r(2) : 1.0e-8;
    out.error = state_error(s, neqn);
    // The net sump flow's step limit is taken from the two sumps' draws where the solve starts. A
    // crude start holds those draws far below the flow the balances need (the whole reboiler
    // circulation less the liquid from above), and every step is shortened to that limit, so the
    // round runs out of iterations with the error still falling steadily. Each further round
    // starts from the point reached, its limit taken from the draws there.
    for (int round = 1; round < kSumpRounds && out.code == -1 && KDXR_RVFLOW.i(rvflow::POS) > 0 && out.error > tol;
         ++round) {
      const Real before = out.error;
      Int iter = 0;
      out.code = eb3slv_solve(s, nvar, nnz, rows, cols, order, out.error, iter);
      out.iterations += iter;
      out.error = state_error(s, neqn);
      if (!(out.error < before)) break;
    }
    if (!(out.error <= tol)) {
      out.status = 1;
      // These flows only start the Newton solve, which judges the column on its own rows: the
      // warning says so, lest it be read as a fault of the answer.
      message(name8("EB3SLV"), 3, 1, block_level(),
              {"      THE START'S ENERGY BALANCES DID NOT CONVERGE (ERROR =" + fmt::E(out.error, 11, 4) + ",",
               "      SOLVER CODE" + fmt::I(out.code, 4) + "): THE NEWTON SOLVE STARTS FROM THE FLOWS REACHED;",
               "      THE BLOCK STATUS SAYS WHETHER THE COLUMN ITSELF CONVERGED."});
    }
  }
  // Steps 17-20.
  final_pass(s);
  if (keep) {
    for (int i = 0; i < 9; ++i) KDXR_RDREA9.i(kSpecWords[i]) = saved[i];
    std::copy(ebf_saved.begin(), ebf_saved.end(), s.ebf.data());
  }
  if (plain.on) applied_specs(s, plain);
  dumps(s);
  for (int w : {1, 2, 6}) KDXR_RDREA3.i(w) = 0;
  return out;
}

}  // namespace kdx
