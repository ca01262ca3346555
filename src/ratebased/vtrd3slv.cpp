// VTF_RD3SLV: the Newton solve of the rate-based column, once the initialisation has filled its
// profiles. Every question about the system (dimensions, pattern, packing, order, unpacking,
// residuals, Jacobian) goes to the dispatcher VTF_RD3SET; the solve conditions the start, steps
// over the homotopy parameter, answers the damped Newton solver by reverse communication, takes
// the Jacobian analytically or by differences over column groups, and decides the outcome.
//
// In:     the driver's arrays (VtDriverArgs); vtgpar::MAX_DT to SOLVER_PAR,
//         MAXIT to PRINT, JACOBIAN, RXN_STATE; vtprnt::HSTEPS_LAST; kdxrc5::FTOT, LFLOOR, VFLOOR;
//         kdxrc8::NEWCOL; kdxc17::BOTTOM; the offset records the dispatcher reads.
// Out:    the profiles at the last point; rdrea3::ANALYSED, REUSE; rdrea6::EXIT, TINY, SINGULAR;
//         rdrea7::SOLVE_ERR; KDXR_RDSGRP 2-6; vtmode::PERTURB; vtgpar::LAMBDA, HSTEPS to PRINT;
//         rdrea4::FLOW_SCALE, ENERGY_SCALE, TEMP_SCALE, TOP_VFLOOR and DU_RDREA4 words 6, 13, 14;
//         rdrea2::NVAR, NNZ; uurc1::INNER, OUTER; VTF_VTFWRK 1-15, 22, 23 (the solve's arrays in the work areas).
//         The split stoichiometric coefficients at KDXR_RDREAC 27; the equilibrium reactions'
//         states at KDXR_RDWORK 57 held at 1 (the logarithmic form).
// Status: word 7 of UU_KDXRC1: 0 converged; kMassTransferReset / kHoldupReset converged while the last evaluation reset
//         a mass-transfer / hold-up correlation variable; kVantrelFailed not converged or not square (with
//         the outcome message); kVantrelNotSquare a request of the dispatcher failed; a request that is not
//         built yet keeps its own not-built status and message; -9998 the user stopped the run.
// Kept:   words 8 and 9 of UU_KDXRC1 get their entry values back.
#include "src/ratebased/vtrd3slv.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/dms/given.h"
#include "engine/du/column.h"
#include "engine/du/iprint.h"
#include "engine/du/records.h"
#include "engine/numerics/numerics.h"
#include "engine/numerics/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/shared/acid_gas_rating.h"
#include "src/ratebased/ratebased.h"
#include "src/ratebased/structure/structure.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "core/text.h"
#include "src/shared/not_built.h"
#include "src/shared/reaction_dump.h"
#include "src/shared/store.h"

namespace kdx::vtslv {

void Homotopy::next(Int n, Real start, Int& limit) {
  if (steps == 0) {
    lambda = start;
    f = std::pow(start, -1.0 / Real(n));
  } else {
    limit = std::min<Int>(limit, 20);
    const Real before = lambda;
    lambda = f * lambda;
    if (std::fabs(lambda - 1.0) <= 1.0e-6) {
      lambda = 1.0;
    } else if ((lambda > 1.0) != (before > 1.0)) {
      // The last step would overshoot: it ends exactly at 1.0.
      f = f / lambda;
      lambda = 1.0;
    }
  }
  ++steps;
}

bool Homotopy::after(Int q, std::vector<Real>& x, std::vector<Real>& accepted) {
  if (f == 1.0) return false;
  if (q != 0) {
    if (steps == 1 || retries >= 5 || q == -7 || q == -6 || q == -4) return false;
    x = accepted;
    lambda = lambda / f;
    ++retries, successes = 0;
    f = std::sqrt(f);
    return true;
  }
  if (lambda == 1.0) return false;
  accepted = x;
  if (++successes == 4 && retries > 0) --retries, successes = 0, f = f * f;
  return true;
}

void VTSLVH(Int nvar, Real* x, Int neqn, Real* f, Real* xs, Real* fs, const Int* group, Int ngroup, const Int* colptr,
            const Int* rows, Real* jac, Real r, Real s, Int& k) {
  const auto perturb = [&](Int g) {
    for (Int j = 0; j < nvar; ++j)
      if (group[j] == g) x[j] += (x[j] >= 0 ? 1.0 : -1.0) * std::max(std::fabs(x[j]), s) * r;
  };
  if (k < 1) {
    k = 1;
    return;
  }
  if (k == 1) {
    std::copy(x, x + nvar, xs);
    std::copy(f, f + neqn, fs);
    perturb(1);
    k = 2;
    return;
  }
  for (Int j = 0; j < nvar; ++j) {
    if (group[j] != k - 1) continue;
    const Real h = x[j] - xs[j];
    for (Int e = colptr[j] - 1; e < colptr[j + 1] - 1; ++e) jac[e] = (f[rows[e] - 1] - fs[rows[e] - 1]) / h;
    x[j] = xs[j];
  }
  if (k - 1 >= ngroup) {
    std::copy(fs, fs + neqn, f);
    k = -1;
    return;
  }
  perturb(k);
  ++k;
}

Int VTSLH2(Int code) { return code >= 0 && code <= 2 ? code : 0; }

void equation_scales(Int neqn, Int nnz, const Int* rows, const Real* jac, Real power, Real* s) {
  std::fill(s, s + neqn, 0.0);
  for (Int e = 0; e < nnz; ++e) s[rows[e] - 1] = std::max(s[rows[e] - 1], std::fabs(jac[e]));
  for (Int i = 0; i < neqn; ++i) s[i] = s[i] == 0.0 ? 1.0 : std::pow(std::max(s[i], 1.0e-6), power);
}

Int VTSGNC(Int d, Int m, Int n, Int w, const Real* a, Real t, Int* c) {
  Int most = 0;
  for (Int j = 1; j <= m; ++j) {
    Int run = 0, longest = 0, prev = 0;
    for (Int k = 1; k <= n - d; ++k) {
      const Real g = d == 0 ? a[(k - 1) * w + j - 1] : a[k * w + j - 1] - a[(k - 1) * w + j - 1];
      const Int sign = g > t ? 1 : g < -t ? -1 : 0;
      run = prev != 0 && prev == -sign ? run + 1 : 0;
      longest = std::max(longest, run);
      prev = sign;
    }
    if (c) c[j - 1] = longest;
    most = std::max(most, longest);
  }
  return most;
}

std::string VTLABL(Int m, const Int* ids, const Int* c, Int threshold) {
  constexpr size_t kWidth = 72;
  std::string label;
  for (Int i = 1; i <= m; ++i) {
    if (c[i - 1] < threshold) continue;
    const std::string id = ids ? component_id(ids[i - 1]) : fmt::I(i, 0);
    const std::string gap = label.empty() ? "" : " ";
    if (label.size() + gap.size() + id.size() > kWidth) {
      // The dots stand for the rest, whole and inside the width: a name gives way to them.
      while (!label.empty() && label.size() + 4 > kWidth) {
        const size_t cut = label.rfind(' ');
        label.erase(cut == std::string::npos ? 0 : cut);
      }
      label += label.empty() ? "..." : " ...";
      break;
    }
    label += gap + id;
  }
  return label;
}

void split_stoich(Real v, Real floor, Real& a, Real& b) {
  const Real m = std::fabs(v);
  if (m < floor) a = b = 0;
  else if (v < 0) m < 1 ? (a = m + 1, b = 1) : (a = m, b = 0);
  else v < 1 ? (a = 1, b = v + 1) : (a = 0, b = v);
}

Int every_state(Int ns, const Int* set, const Int* counts, Int ninst, Int* states, Int state) {
  Int n = 0, changed = 0;
  for (Int s = 0; s < ns; ++s) {
    const Int t = set[s];
    if (t <= 0) continue;
    const Int c = counts[7 * (t - 1)] + counts[7 * (t - 1) + 1];
    for (Int j = 1; j <= c && n < ninst; ++j, ++n)
      if (states[n] != state) states[n] = state, ++changed;
  }
  return changed;
}

Int logarithmic_states(Int ns, const Int* set, const Int* counts, Int ninst, Int* states) {
  Int n = 0, changed = 0;
  for (Int s = 0; s < ns; ++s) {
    const Int t = set[s];
    if (t <= 0) continue;
    const Int c1 = counts[7 * (t - 1)], c2 = counts[7 * (t - 1) + 1];
    for (Int j = 1; j <= c1 + c2 && n < ninst; ++j, ++n)
      if (j <= c1 && states[n] != 1) states[n] = 1, ++changed;
  }
  return changed;
}

}  // namespace kdx::vtslv

namespace kdx {
namespace {

// The difference Jacobian's relative step, and the floor of the magnitude it is taken of. A floor
// of the step's own size (1e-4) moved an ion's fraction of 1e-10 by 1e-8, a hundredfold, and the
// chemical-equilibrium rows' logarithms then gave entries far from the derivatives: the carbonic
// absorber diverged where the analytic Jacobian converges in three steps.
constexpr Real kPerturb = 1.0e-4, kPerturbFloor = 1.0e-10;

const char* reason(Int q) {
  switch (q) {
    case -1: return "ITERATION LIMIT REACHED";
    case -2: return "ITERATIONS DIVERGE";
    case -3: return "VARIABLES STAY ON BOUND";
    case -4: return "IMPROPER JACOBIAN STRUCTURE";
    case -5: return "NUMERICALLY SINGULAR JACOBIAN";
    case -6: return "INSUFFICIENT WORK SPACE";
    case -7: return "STRUCTURALLY SINGULAR JACOBIAN";
    default: return "";
  }
}

class Solve {
 public:
  explicit Solve(VtDriverArgs& d)
      : d_(d), iwork_(reinterpret_cast<Int*>(d.iplex)), rwork_(reinterpret_cast<Real*>(d.rplex)),
        rmiss_(DMS_RGLOB.r(dmsw::RMISS)), imiss_(DMS_GLOBAL.i(dmsw::IMISS)) {}
  Int run();

 private:
  // The dispatcher, with the solve's own vectors; a non-zero status ends the solve.
  Int request(Int code, Int print = 0);
  void entry();
  bool layout();
  void condition();
  void split_coefficients();
  Int reaction_states();
  void reaction_arrays();
  void flows();
  bool analysis();
  Int newton();
  void newton_header() const;
  Int continuation();
  void point_trace(const char* label, Int npoint, Real lambda, bool limit) const;
  Int jacobian(bool scale);
  Int outcome(Int q);
  Int reset_status(Int st) const;
  Int condenser_temperature(Int st) const;
  void profile_checks();
  void reboiler_duty();
  void analysis_reset() const;
  Int wrap_up(Int st);
  void acid_gas_dump();
  Int unsolvable(Int st);
  void profiles(const std::string& heading, Int mode);
  void final_profiles();

  VtDriverArgs& d_;
  Int* iwork_;
  Real* rwork_;
  Real rmiss_;
  Int imiss_;
  Int nvar_ = 0, neqn_ = 0, nnz_ = 0, status_ = 0, count_ = 0;
  bool tsr_ = false, diff_ = false, stopped_ = false;
  std::vector<Real> x_, up_, lo_, step_, f_, jac_, x0_, accepted_, scales_, work_, xs_, fs_;
  std::vector<Int> rows_, cols_, order_, group_, colptr_;
  Int ngroup_ = 0;
  Int scaling_ = 0;
  Int r8_ = 0, r9_ = 0, r105_ = 0;  // the work marks on entry
  vtslv::Homotopy h_;
};

Int Solve::request(Int code, Int print) {
  Int st = 0, iter = UU_KDXRC1.i(uurc1::INNER);
  Real err = KDXR_RDREA7.r(5);
  Word dummy{};
  const auto rp = [](std::vector<Real>& v) { return v.empty() ? nullptr : v.data(); };
  const auto ip = [](std::vector<Int>& v) { return v.empty() ? nullptr : v.data(); };
  VTF_RD3SET(nvar_, rp(x_), rp(up_), rp(lo_), rp(step_), nullptr, neqn_, rp(f_), nullptr, nnz_, ip(rows_), ip(cols_),
             ip(order_), rp(jac_), nullptr, nullptr, nullptr, d_.intv, d_.realv, iwork_, rwork_, print, count_, iter,
             err, code, st, d_.arg4, d_.blockid ? d_.blockid : &dummy);
  status_ = st;
  return st;
}

// Step 1 and 2: levels, flags, clears; the temperature step and its reference.
void Solve::entry() {
  for (int w : {vtgpar::PRINT, vtgpar::TRACE})
    if (dms::is_marker(VT_VTGPAR.i(w), imiss_)) VT_VTGPAR.i(w) = block_level();
  const Int bottom = UU_KDXC17.i(kdxc17::BOTTOM);
  tsr_ = bottom == 2 || bottom == 5;
  diff_ = VT_VTGPAR.i(vtgpar::JACOBIAN) == 2 || VT_VTGPAR.i(vtgpar::JACOBIAN) == 3;
  KDXR_RDREA3.i(1) = KDXR_RDREA3.i(2) = 0;
  KDXR_RDREA7.r(5) = rmiss_;
  for (int w = 3; w <= 6; ++w) KDXR_RDSGRP.i(w) = 0;
  scaling_ = VT_VTGPAR.r(vtgpar::EQN_SCALE) > 0.0 ? 3 : 0;
  KDXR_RDSGRP.i(2) = scaling_;
  VT_VTMODE.i(vtmode::PERTURB) = 0;
  UU_KDXRC1.i(uurc1::INNER) = 0;
  UU_KDXRC1.i(uurc1::OUTER) = 1;
  KDXR_RDREA6.i(rdrea6::TINY) = VT_VTGPAR.i(vtgpar::STRATEGY);
  VT_VTGPAR.i(vtgpar::HSTEPS) = 0;
  const Real dt = VT_VTGPAR.r(vtgpar::MAX_DT), ref = UU_KDXRC7.r(32);
  DU_RDREA4.r(13) = dms::below_marker(dt, rmiss_) ? dt : dms::below_marker(ref, rmiss_) ? std::max(ref, 10.0) : 20.0;
  DU_RDREA4.r(14) = UU_KDXRC7.r(36);
}

// Steps 3 and 4: the position-start list in the integer work, dimensions and pattern, then the
// real arrays the residual services find through VTF_VTFWRK, carved from the first free word.
bool Solve::layout() {
  const Int ns = TPSR_RD3X1.i(rd3x1::NENTRY), nc = TPSR_RD3X1.i(rd3x1::NC), nf = TPSR_RDR3X1.i(rdr3x1::NFEED);
  VTF_VTFWRK.i(vtfwrk::EQSTART) = UU_KDXRC1.i(uurc1::ISCRATCH);
  VTF_VTFWRK.i(vtfwrk::IFREE) = VTF_VTFWRK.i(vtfwrk::EQSTART) + ns + 1;
  UU_KDXRC1.i(uurc1::ISCRATCH) = VTF_VTFWRK.i(vtfwrk::IFREE);
  VTF_VTFWRK.i(vtfwrk::SCRATCH) = UU_KDXRC1.i(uurc1::SCRATCH);
  if (request(0) != 0) return false;
  UU_RDREA2.i(1) = nvar_, UU_RDREA2.i(2) = nnz_;
  rows_.assign(size_t(std::max<Int>(nnz_, 0)), 0), cols_ = rows_;
  if (request(3) != 0) return false;
  const Int m = KDXR_KDXC32.i(kdxc32::NSPEC), r13 = UU_RDREA2.i(13), r17 = UU_RDREA2.i(17);
  Int at = UU_KDXRC1.i(uurc1::SCRATCH);
  const auto carve = [&](int w, Int n) { VTF_VTFWRK.i(w) = at, at += std::max<Int>(n, 0); };
  carve(1, nc * ns), carve(2, nc * ns), carve(3, ns * (nc + 2)), carve(4, ns * (nc + 2)), carve(5, r13);
  carve(6, r17), carve(7, r17), carve(8, nf), carve(10, ns * m), carve(11, ns * m), carve(12, m), carve(13, m);
  carve(14, nc * (2 * nc + 4)), carve(9, 9 * nvar_);
  VTF_VTFWRK.i(vtfwrk::SCRATCH) = at;
  UU_KDXRC1.i(uurc1::SCRATCH) = KDXR_RDSOLV.i(105) = at;
  return true;
}

// Step 9: floors and normalised compositions, and flows only where the position has the phase.
void Solve::condition() {
  const Int ns = TPSR_RD3X1.i(rd3x1::NENTRY), nc = TPSR_RD3X1.i(rd3x1::NC);
  const auto flag = [&](int w, Int j) { return (d_.intv[VT_VTIDX1.i(w) + j - 2] & 1) != 0; };
  const Int* cls = iwork_ + KDXR_RDREAC.i(rdreac::COMP_PHASE) - 1;
  const Real* xv = KDXR_RDINDX.i(106) >= 1 ? d_.realv + KDXR_RDINDX.i(106) - 1 : nullptr;
  const Real lmin = KDXR_KDXRC5.r(kdxrc5::LFLOOR), vmin = KDXR_KDXRC5.r(kdxrc5::VFLOOR);
  for (Int j = 1; j <= ns; ++j) {
    const bool la = flag(38, j), lb = flag(39, j), va = flag(40, j), vb = flag(41, j);
    Real* x = d_.x + (j - 1) * nc;
    Real* y = d_.y + (j - 1) * nc;
    const auto normalise = [nc](Real* z) {
      Real s = 0;
      for (Int i = 0; i < nc; ++i) s += z[i];
      if (s > 0)
        for (Int i = 0; i < nc; ++i) z[i] /= s;
    };
    for (Int i = 0; i < nc; ++i) {
      if (cls[i] <= 0 && (la || lb)) x[i] = std::max(x[i], 1.0e-33);
      if (cls[i] >= 0 && (va || vb)) y[i] = std::max(y[i], 1.0e-33);
    }
    if (la || lb) normalise(x);
    if (va || vb) normalise(y);
    const bool g = xv && dms::below_marker(xv[j - 1], rmiss_) && va && la;
    Real& l = d_.lflow[j - 1];
    Real& v = d_.vflow[j - 1];
    l = la ? std::max(l, g ? 0.0 : lmin) : 0.0;
    v = va ? std::max(v, g ? 0.0 : vmin) : 0.0;
  }
}

// Step 7: each stoichiometric coefficient as a reactant part and a product part, the two tables
// one after the other. The product form of an equilibrium row reads them: a column started without
// the equilibrium-stage solve before it would otherwise find them empty.
void Solve::split_coefficients() {
  const Int nr = UU_RDREA2.i(8), nc = TPSR_RD3X1.i(rd3x1::NC);
  const Int c = KDXR_RDREAC.i(rdreac::STOICH), s = KDXR_RDREAC.i(rdreac::POWER_EXP);
  if (nr == 0 || nc < 1 || c < 1 || s < 1) return;
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  const Real* v = rwork_ + c - 1;
  Real* a = rwork_ + s - 1;
  for (Int k = 0; k < nr * nc; ++k) vtslv::split_stoich(v[k], floor, a[k], a[nr * nc + k]);
}

// Step 11: the reaction states of the stage reactions. Asked for (VT_VTGPAR word 29 1 or 2), every
// stage reaction takes that state: 2 writes each equilibrium law in its product form. Otherwise
// the logarithm stands: the product form balances two terms that vanish with a trace
// participant, met however far its law is off, and nothing after this solve reads the law in its
// logarithm again; a reaction the equilibrium column before left in that form (its own solve
// checks it at its own state only) comes back to state 1.
Int Solve::reaction_states() {
  const Int ninst = UU_RDREA2.i(17), ns = TPSR_RD3X1.i(rd3x1::NENTRY);
  if (ninst == 0 || ns < 1) return 0;
  const Int set = KDXR_RDREAC.i(rdreac::STAGE_SET), counts = KDXR_RDREAC.i(rdreac::SET_COUNTS),
            states = KDXR_RDWORK.i(rdwork::RX_STATUS);
  const auto placed = [&](Int off) { return dms::position_given(off, imiss_); };
  if (!iwork_ || !placed(set) || !placed(counts) || !placed(states)) return 0;
  const Int asked = VT_VTGPAR.i(vtgpar::RXN_STATE);
  const Int changed =
      asked == 1 || asked == 2
          ? vtslv::every_state(ns, iwork_ + set - 1, iwork_ + counts - 1, ninst, iwork_ + states - 1, asked)
          : vtslv::logarithmic_states(ns, iwork_ + set - 1, iwork_ + counts - 1, ninst, iwork_ + states - 1);
  if (changed > 0) KDXR_RDREA3.i(2) = 0;  // the rows' values change: the solver analyses them afresh
  return 0;
}

// Step 12: component flows, the flow scale and the fixed scales, the feed-flow factors.
void Solve::flows() {
  const Int ns = TPSR_RD3X1.i(rd3x1::NENTRY), nc = TPSR_RD3X1.i(rd3x1::NC), nf = TPSR_RDR3X1.i(rdr3x1::NFEED);
  Real* lc = KDXR_WUDL03.i(57) >= 1 ? rwork_ + KDXR_WUDL03.i(57) - 1 : nullptr;
  Real* vc = KDXR_WUDL03.i(wudl03::VC) >= 1 ? rwork_ + KDXR_WUDL03.i(wudl03::VC) - 1 : nullptr;
  Real big = 0;
  for (Int j = 0; j < ns; ++j) {
    for (Int i = 0; i < nc; ++i) {
      if (lc) lc[j * nc + i] = d_.x[j * nc + i] * d_.lflow[j];
      if (vc) vc[j * nc + i] = d_.y[j * nc + i] * d_.vflow[j];
    }
    big = std::max({big, d_.lflow[j], d_.vflow[j]});
  }
  DU_RDREA4.r(3) = big;
  DU_RDREA4.r(6) = rmiss_, DU_RDREA4.r(5) = 0.01, DU_RDREA4.r(4) = 1.0e8;
  for (Int k = 0; k < nf; ++k) rwork_[VTF_VTFWRK.i(8) - 1 + k] = 1.0;
  // A manipulated feed's factor scales the flow the equilibrium column found for it (the start's
  // profiles carry that flow), not the flow the column was given.
  const Int f4 = KDXR_RDWORK.i(rdwork::FEEDF), f101 = KDXR_RDWORK.i(rdwork::FEED_FB),
            flags = KDXR_RDREAC.i(rdreac::FF_CODES);
  if (KDXR_RDREA8.on(rdrea8::FEED_VARY) && f4 >= 1 && f101 >= 1 && f101 != f4 && flags >= 1)
    for (Int k = 0; k < nf; ++k)
      if (iwork_[flags - 1 + k] < 0) rwork_[f101 - 1 + k] = rwork_[f4 - 1 + k];
}

// Step 16: block marks, and the column groups of a Jacobian by differences.
bool Solve::analysis() {
  if (KDXR_RDREA3.i(1) != 0) return true;
  order_.assign(size_t(neqn_), 0);
  if (request(7) != 0) return false;
  if (diff_) {
    group_.assign(size_t(nvar_), 0), colptr_.assign(size_t(nvar_ + 1), 0);
    Int maxrow = 0, st = 0, len = std::max(6 * nvar_, neqn_);
    std::vector<Int> w1(size_t(len + 1)), w2(size_t(len + 1));
    ZVOGRP(&neqn_, &nvar_, &nnz_, rows_.data(), cols_.data(), group_.data(), &ngroup_, &maxrow, &st, w1.data(),
           colptr_.data(), w2.data(), &len);
    if (st != 0) return status_ = st, false;
    for (Int j = 1; j <= nvar_; ++j)
      for (Int e = colptr_[size_t(j - 1)]; e < colptr_[size_t(j)]; ++e) cols_[size_t(e - 1)] = j;
  }
  KDXR_RDREA3.i(1) = 1;
  return true;
}

// Step 21: the Jacobian at x, analytically or by differences; the equation scales from the
// first one.
Int Solve::jacobian(bool scale) {
  if (!diff_) {
    if (request(4) != 0) return status_;
    VT_VTMODE.i(vtmode::PERTURB) = -1;
    request(6);
    VT_VTMODE.i(vtmode::PERTURB) = 0;
    if (status_ != 0) return status_;
  } else {
    xs_.assign(size_t(nvar_), 0), fs_.assign(size_t(neqn_), 0);
    Int k = 1;
    for (;;) {
      vtslv::VTSLVH(nvar_, x_.data(), neqn_, f_.data(), xs_.data(), fs_.data(), group_.data(), ngroup_, colptr_.data(),
                    rows_.data(), jac_.data(), kPerturb, kPerturbFloor, k);
      VT_VTMODE.i(vtmode::PERTURB) = -1;
      if (request(4) != 0) break;
      if (k < 1) break;
      if (request(5) != 0) break;
    }
    VT_VTMODE.i(vtmode::PERTURB) = 0;
    if (status_ != 0) return status_;
  }
  if (scale) vtslv::equation_scales(neqn_, nnz_, rows_.data(), jac_.data(), VT_VTGPAR.r(vtgpar::EQN_SCALE), scales_.data());
  return 0;
}

// Steps 19 to 21: one Newton solve at the current lambda; returns the solver's final code.
Int Solve::newton() {
  UU_KDXRC1.i(uurc1::INNER) = 0;
  KDXR_RDREA6.i(rdrea6::EXIT) = 0;
  count_ = 0;
  Int q = 1, c = scaling_ == 3 ? 2 : 0, printed = -1;
  Int limit = VT_VTGPAR.i(vtgpar::MAXIT), limit2 = VT_VTGPAR.i(vtgpar::MAXIT), five = 5, one = 1, zero = 0;
  const Int n = VT_VTGPAR.i(vtgpar::NHOMOTOPY);
  const Real start = VT_VTGPAR.r(vtgpar::LAMBDA0);
  const bool step = n > 0 && dms::not_marker(n, imiss_) && start != 1.0 && (KDXR_KDXRC8.on(kdxrc8::NEWCOL) || n != VTF_VTPRNT.i(vtprnt::HSTEPS_LAST));
  if (step) {
    h_.next(n, start, limit);
    VT_VTGPAR.i(vtgpar::HSTEPS) = h_.steps;
    history("");
    history(kIndent + "HOMOTOPY PARAMETER =" + fmt::G(h_.lambda, 13, 5));
  } else {
    h_.lambda = 1.0;
  }
  VT_VTGPAR.r(vtgpar::LAMBDA) = h_.lambda;
  const Real tol = VT_VTGPAR.r(vtgpar::TOL), d34 = UU_KDXRC7.r(35), d35 = UU_KDXRC7.r(34), d43 = UU_KDXRC7.r(43);
  Int work = KDXR_RDREA3.i(3), i45 = 1, i46 = 0, trace = VT_VTGPAR.i(vtgpar::TRACE), i50 = KDXR_RDSGRP.i(3);
  Int unit = DMS_GLOBAL.i(dmsw::HISTORY), imiss = imiss_, imiss2 = imiss_;
  Int ia[5] = {};
  Real r21 = 0, r23 = 0;
  std::vector<Int> info(20, 0);
  for (;;) {
    ZMTH_NSOLVE2(&nvar_, &nnz_, &KDXR_RDSGRP.i(5), &KDXR_RDSGRP.i(4), &KDXR_RDSGRP.i(6), x_.data(), up_.data(),
                 lo_.data(), step_.data(), work_.data() + nvar_, f_.data(), rows_.data(), cols_.data(), jac_.data(),
                 order_.data(), &ia[0], &ia[1], &ia[2], &ia[3], &ia[4], &r21, scales_.data(), &r23,
                 work_.data() + 2 * nvar_, work_.data() + 2 * nvar_, work_.data() + 2 * nvar_, x0_.data(), x0_.data(),
                 &tol, &d34, &d35, &d43, &KDXR_RDREA7.r(5), &KDXR_RDREA7.r(4), &rmiss_, &work, &limit, &limit2, &five,
                 &UU_KDXRC1.i(uurc1::INNER), &count_, &VT_VTGPAR.i(vtgpar::STAB_ITERS), &KDXR_RDREA6.i(rdrea6::TINY),
                 &KDXR_RDREA3.i(2), &i45, &i46, &trace, &one, &scaling_, &i50, &one, &imiss, &unit, &imiss, &q, &imiss2,
                 &VT_VTGPAR.i(vtgpar::SOLVER_PAR), info.data());
    if (UU_KDXRC1.i(uurc1::INNER) > printed && (q <= 0 || q >= 6)) {
      request(8, VT_VTGPAR.i(vtgpar::TRACE));
      printed = UU_KDXRC1.i(uurc1::INNER);
    }
    if (q <= 0) break;
    if (DMS_IAPCBR(&zero) == 1) {
      stopped_ = true;
      break;
    }
    if (q <= 5) {
      if (request(4) != 0) break;
      vtslv_clear_resets();
      if (request(5) != 0) break;
      continue;
    }
    if (c <= 0) {
      if (jacobian(false) != 0) break;
    } else if (c-- == 2) {
      if (jacobian(true) != 0) break;
    }
  }
  return q;
}

// Step 18: the heading of the iteration lines.
void Solve::newton_header() const {
  const Int trace = VT_VTGPAR.i(vtgpar::TRACE);
  if (trace < 4) return;
  const std::string id = unpack_words(DMS_GLOBAL.data() + 26, 2);
  std::vector<std::string> lines{"", kIndent + " Vantrel convergence iterations: " + id};
  if (trace == 4) lines.push_back(fmt::X(11) + "Iter     Err/Tol");
  for (const std::string& l : lines) history(l);
  if (ZMTH_KDXRC3.i(23) >= 4) terminal({"", kIndent + " Vantrel convergence iterations: " + id,
                                         fmt::X(11) + "Iter     Err/Tol"});
}

// A point of the continuation path on the history file (and its short line on the terminal).
void Solve::point_trace(const char* label, Int npoint, Real lambda, bool limit) const {
  const Int trace = VT_VTGPAR.i(vtgpar::TRACE);
  Int k3 = 3, len = 4, w = 0, njac = 0, st = 0;
  FCONT_GETINFO(&k3, &k3, "NJAC", &w, &njac, &st, &len);
  if (trace > 4) history(kIndent + label + " RLAM =" + fmt::F(lambda, 11, 8) + " NJAC =" + fmt::I(njac, 4));
  const std::string shortline = fmt::X(8) + fmt::I(npoint, 6) + (limit ? "*  " : "   ") + fmt::F(lambda, 11, 7) +
                                fmt::I(njac, 6);
  if (trace == 4) history(shortline);
  if (ZMTH_KDXRC3.i(23) > 3) terminal({shortline});
}

// Step 22: the path of the Newton homotopy from the start to the column, followed by the
// continuation solver through turning points; returns the ending in the Newton path's codes.
Int Solve::continuation() {
  const Int trace = VT_VTGPAR.i(vtgpar::TRACE);
  const std::string id = unpack_words(DMS_GLOBAL.data() + 26, 2);
  if (trace == 4) {
    history("");
    history(kIndent + " Vantrel convergence iterations: " + id);
    history(fmt::X(11) + "Iter     LAMBDA     NJAC");
  } else if (trace > 4) {
    newton_header();
  }
  if (ZMTH_KDXRC3.i(23) >= 4)
    terminal({"", kIndent + " Vantrel convergence iterations: " + id, fmt::X(11) + "Iter     LAMBDA     NJAC"});
  Int req = -1, one = 1, result = 0, n13 = nvar_, st = 0, kind = 1, len = 0, k3 = 3, w = 0, info = 0;
  std::vector<Int> ipar(30, 99999999), blk18(30, 0);
  std::vector<Real> rpar(30, 1.0e35), blk19(30, 0.0), res(7, 0.0);
  std::vector<Real> ext(size_t(3 * nvar_ + 2), 0.0);  // X and the parameter, then work
  Real dummy = 0;
  const auto set = [&](const char* name, Int v) {
    len = Int(std::string(name).size());
    FCONT_SETPARAM(name, &kind, &v, &dummy, ipar.data(), rpar.data(), &st, &len);
  };
  set("MAXPOINT", VT_VTGPAR.i(vtgpar::MAXIT));
  set("KPTUNT", 0);
  set("KPLUNT", DMS_GLOBAL.i(dmsw::HISTORY));
  set("KPLLEV", trace);
  set("FINMSG", 0);
  for (const char* name : {"NFUN", "NJAC", "NPOINT"}) {
    len = Int(std::string(name).size());
    FCONT_GETINFO(&k3, &k3, name, &w, &info, &st, &len);
  }
  // The solver is told the work it is really given: what follows X and the parameter in ext.
  Int worklen = Int(ext.size()) - 2 * nvar_ - 1, npoint = 0;
  Real lambda = 0;
  for (;;) {
    FCONT_SOLVE(&req, &one, &one, &one, &result, &nvar_, x_.data(), &lambda, f_.data(), &nnz_, rows_.data(),
                cols_.data(), &n13, jac_.data(), order_.data(), ipar.data(), rpar.data(), blk18.data(), blk19.data(),
                lo_.data(), up_.data(), ext.data(), &ext[size_t(nvar_)], &res[0], &res[1], &res[2], &res[3], &res[4],
                &res[5], &res[6], iwork_, &worklen, ext.data() + 2 * nvar_ + 1);
    if (req == -2) {
      vtslv_clear_resets();
      if (request(4) != 0 || request(5) != 0) return 1;
    } else if (req == -3) {
      if (diff_) {
        if (jacobian(false) != 0) return 1;
      } else {
        VT_VTMODE.i(vtmode::PERTURB) = -1;
        request(6);
        VT_VTMODE.i(vtmode::PERTURB) = 0;
        if (status_ != 0) return 1;
      }
    } else if (req == -6 || req == -5) {
      point_trace(req == -6 ? "CORRECT POINT" : "LIMIT POINT  ", ++npoint, lambda, req == -5);
    } else if (req >= 0) {
      point_trace("FINAL POINT  ", ++npoint, lambda, false);
      break;
    }
  }
  if (req == 0) {
    // The solver's end holds F to its own tolerance; the error measure the Newton path keeps,
    // taken at that end, is what the outcome and the end-of-run audit judge.
    Real sum = 0;
    for (Real v : f_) sum += v * v;
    KDXR_RDREA7.r(5) = neqn_ > 0 ? std::sqrt(sum / Real(neqn_)) : 0.0;
    return 0;
  }
  if (req == 1 || req == 2) return -1;
  if (req == 4) return -5;
  if (req == 5) return -7;
  if (req == 14 || req == 16) return -4;
  return -3;
}

Int Solve::outcome(Int q) {
  Int& singular = KDXR_RDREA6.i(rdrea6::SINGULAR);
  const Real tol = VT_VTGPAR.r(vtgpar::TOL);
  bool failed = false;
  if (stopped_) {
    failed = true;
  } else if (q < 0) {
    failed = true;
    if (q == -4 || q <= -6) singular = 0;
    if (q == -5 && ++singular > 3)
      message(name8("VTRD3SLV"), 1, 2, block_level(),
              {kIndent + "JACOBIAN IS NUMERICALLY SINGULAR. CHECK COLUMN/PUMPAROUND",
               kIndent + "SPECIFICATIONS. USE ALTERNATE SPECIFICATIONS IF NECESSARY."});
    if (q >= -3) singular = 0;
  } else if (status_ != 0 || KDXR_RDREA7.r(5) > tol) {
    failed = true, singular = 0;
  } else {
    singular = 0;
  }
  if (!failed) return 0;
  // A system that is not square was never solved: say so, not a solver's reason.
  const std::string why =
      stopped_         ? std::string("USER INTERVENTION")
      : nvar_ != neqn_ ? "SYSTEM NOT SQUARE:" + fmt::I(nvar_, 7) + " VARIABLES," + fmt::I(neqn_, 7) + " EQUATIONS"
                       : reason(q);
  std::vector<std::string> lines{kIndent + "VANTREL CALCULATIONS FAILED TO CONVERGE", kIndent + "   " + why};
  const Real r213 = d_.realv[213 - 1];
  if (!stopped_ && q >= -4 && q <= -1 && tsr_ && dms::below_marker(r213, rmiss_) && r213 > -DMS_RGLOB.r(dmsw::FLOOR))
    lines.push_back(kIndent + "POSSIBLY DUE TO INSUFFICIENT LIQUID FROM THERMOSYPHON REBOILER");
  message(name8("VTRD3SLV"), 2, 3, block_level(), lines);
  return stopped_ ? kNotBuilt : kVantrelFailed;
}

// Step 7: a converged solve whose last evaluation reset a mass-transfer or hold-up correlation
// variable is marked; a failure keeps its own status.
Int Solve::reset_status(Int st) const {
  if (st != 0) return st;
  Int mass = 0, hold = 0;
  for (int w = 1; w <= 12; ++w) mass += std::min<Int>(VT_CORERR.i(w), 0);
  mass += std::min<Int>(VT_CORERR.i(corerr::TU_FLOOR), 0);
  for (int w = 14; w <= 24; ++w) hold += std::min<Int>(VT_CORERR.i(w), 0);
  return mass < 0 ? kMassTransferReset : hold < 0 ? kHoldupReset : 0;
}

// Step 6: zig-zags of four sign alternations or more in the solved profiles are reported.
void Solve::profile_checks() {
  constexpr Int kThreshold = 4;
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  const std::vector<std::string> advice{kIndent + "PLEASE DOUBLE CHECK THE SOLUTION AND/OR ADJUST FLOW MODEL,",
                                        kIndent + "TRANSFER/REACTION CONDITION NUMBERS, PACKING HEIGHT/NSTAGE, ..."};
  const auto say = [&](const std::string& first) {
    std::vector<std::string> lines{kIndent + first};
    lines.insert(lines.end(), advice.begin(), advice.end());
    message(name8("VTRD3SLV"), 3, 5, block_level(), lines);
  };
  const auto profile = [&](int w) -> const Real* {
    return VT_VTIDX1.i(w) >= 1 ? d_.realv + VT_VTIDX1.i(w) - 1 : nullptr;
  };
  const Int* comps = KDXR_RDINDX.i(rdindx::COMPS) >= 1 ? d_.intv + KDXR_RDINDX.i(rdindx::COMPS) - 1 : nullptr;
  // NC columns over the stages; `order` 1 judges the differences between stages, 0 the values.
  const auto composition = [&](const char* name, const Real* a, Int order, Int stride) {
    if (!a || nc < 1 || stride < nc) return;
    std::vector<Int> c(size_t(nc), 0);
    if (vtslv::VTSGNC(order, nc, nstg, stride, a, 1.0e-10, c.data()) < kThreshold) return;
    say(std::string("UNUSUAL ") + name + " PROFILE FOR COMP " + vtslv::VTLABL(nc, comps, c.data(), kThreshold) + ".");
  };
  const auto work = [&](Int off) { return rwork_ && dms::position_given(off, imiss_) ? rwork_ + off - 1 : nullptr; };
  composition("LIQUID MOLEFRAC", d_.x, 1, nc);
  composition("INTERFACE LIQUID MOLEFRAC", profile(18), 1, nc);
  composition("COMPONENT PRODUCTION", work(KDXR_RDWRK2.i(rdwrk2::PRODUCTION)), 0, KDXR_RDNSLD.i(words::NCTOT));
  composition("INTERFACE MASS TRANSFER", profile(26), 1, nc);
  if (const Real* q = profile(7)) {
    Real big = 1000;
    for (Int k = 0; k < nstg; ++k) big = std::max(big, std::fabs(q[k]));
    if (vtslv::VTSGNC(0, 1, nstg, 1, q, 1.0e-5 * big, nullptr) >= kThreshold)
      say("UNUSUAL INTERFACE HEAT TRANSFER PROFILE.");
  }
  if (d_.tl && vtslv::VTSGNC(1, 1, nstg, 1, d_.tl, 0.01, nullptr) >= kThreshold)
    say("UNUSUAL LIQUID TEMPERATURE PROFILE.");
  if (d_.tv && vtslv::VTSGNC(1, 1, nstg, 1, d_.tv, 0.01, nullptr) >= kThreshold)
    say("UNUSUAL VAPOR TEMPERATURE PROFILE.");
}

// A condenser temperature the converged column does not keep: its distillate ratio reached 0 or 1
// (the temperature row then held the ratio), so the top stage sits at its bubble or dew point. As
// the equilibrium Newton solve does, the column is reported at that point with its own status,
// never as a column that met its specifications.
Int Solve::condenser_temperature(Int st) const {
  const Real tc = KDXR_KDXRC4.r(10);
  if (st != 0 || !dms::below_marker(tc, rmiss_) || VT_VTIDX1.i(vtidx1::TL) < 1) return st;
  const Real t1 = d_.realv[VT_VTIDX1.i(vtidx1::TL) - 1];
  if (std::fabs(tc - t1) <= 0.001) return st;
  const bool below = tc < t1;
  const std::string tt = "(" + fmt::G(tc, 14, 7) + " K) ", tp = "(" + fmt::G(t1, 14, 7) + " K).";
  message(name8("VTRD3SLV"), 2, 6, block_level(),
          {kIndent + "SPECIFIED CONDENSER TEMPERATURE " + tt,
           below ? kIndent + "IS LESS THAN BUBBLE POINT TEMPERATURE " + tp
                 : kIndent + "IS GREATER THAN DEW POINT TEMPERATURE " + tp,
           below ? kIndent + "FINAL RESULTS ARE COMPUTED AT BUBBLE POINT TEMPERATURE."
                 : kIndent + "FINAL RESULTS ARE COMPUTED AT DEW POINT TEMPERATURE."});
  return below ? kCondenserSubcooled : kCondenserSuperheated;
}

// Step 11.
void Solve::reboiler_duty() {
  const Int nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  if (d_.q && nstg >= 1 && d_.q[nstg - 1] < 0.0)
    message(name8("VTRD3SLV"), 4, 4, block_level(), {kIndent + "CALCULATED REBOILER DUTY IS NEGATIVE."});
}

// Step 5: a solve left above its tolerance repeats its analysis next time when asked to.
void Solve::analysis_reset() const {
  if (KDXR_KDXRC8.on(kdxrc8::NEWCOL) && UU_KDXRC1.i(uurc1::OUTER) <= 0 && KDXR_RDREA7.r(5) > KDXR_RDREA7.r(3))
    KDXR_RDREA3.i(1) = KDXR_RDREA3.i(2) = KDXR_RDREA3.i(6) = 0;
}

// Steps 8 to 11, after every ending: the scaling words kept with the block, the work marks put
// back, the reaction sets kept, the reboiler duty looked at.
Int Solve::wrap_up(Int st) {
  VTSLNH(1, IVec(d_.intv, d_.lintv), RVec(d_.realv, d_.lrealv));
  UU_KDXRC1.i(uurc1::SCRATCH) = r8_, UU_KDXRC1.i(uurc1::ISCRATCH) = r9_, KDXR_RDSOLV.i(105) = r105_;
  vtslv_reaction_lists(d_);
  reboiler_duty();
  acid_gas_dump();
  return st;
}

// Step 11: the carbon dioxide and hydrogen sulphide profiles on the history file when the input
// asks for them; the efficiency of each stage comes from the rate-based profiles themselves,
// against the equilibrium the interface keeps (its K-values).
void Solve::acid_gas_dump() {
  // A block too short to hold the request's word cannot have asked for the dump.
  if (!d_.intv || d_.lintv < 948 || !AGTEST(d_.intv)) return;
  const Int nstg = TPSR_RD3X1.i(rd3x1::NSTG), nc = TPSR_RD3X1.i(rd3x1::NC), nf = TPSR_RDR3X1.i(rdr3x1::NFEED);
  const VtArrays a{d_};
  const Int ns = TPSR_RD3X1.i(rd3x1::NENTRY), lv = block_level();
  const IVec comps = a.in(KDXR_RDINDX.i(rdindx::COMPS), nc), opt = a.in(KDXR_RDINDX.i(rdindx::PROPREC), 6 * nstg);
  const RVec p = a.rv(KDXR_RDINDX.i(rdindx::P), nstg), k = a.rv(VT_VTIDX1.i(vtidx1::KVL), nc * ns);
  const RVec wl = a.rwk(KDXR_RDWRK2.i(rdwrk2::U), nstg), wv = a.rwk(KDXR_RDWRK2.i(rdwrk2::W), nstg);
  const IVec fv = a.iwk(UU_KDXC15.i(2), nf);
  const RVec ff = a.rwk(KDXR_RDWORK.i(rdwork::FEEDF), nf), fvf = a.rwk(UU_KDXC15.i(3), nf),
             fy = a.rwk(UU_KDXC15.i(8), nf * nc);
  if (nstg < 1 || nc < 1 || nf < 1 || !comps.size() || !opt.size() || !p.size() || !k.size() || !wl.size() ||
      !fv.size() || !ff.size() || !fvf.size() || !fy.size() || !d_.tl || !d_.tv || !d_.lflow || !d_.vflow || !d_.x ||
      !d_.y)
    return;
  const Int cond = 7, level = std::min(std::max<Int>(lv - 2, 3), lv), zero = 0;
  Word pp1{}, pp2{}, none{}, blank[2] = {};
  pp1.i = level, pp2.i = UU_KDXRC1.i(uurc1::PLEVEL);
  Real exvec = 0.0, e = 0.0;
  AGDUMP(nstg, nc, nf, comps.data(), opt.data(), cond, &pp1, &pp2, d_.blockid ? d_.blockid : blank, d_.tl, d_.tv,
         p.data(), d_.lflow, d_.vflow, wl.data(), wv.size() ? reinterpret_cast<const Word*>(wv.data()) : &none, d_.x,
         d_.y, k.data(), fv.data(), ff.data(), fvf.data(), fy.data(), rmiss_, 0.0, zero, &exvec, none, zero, &e);
}

// The history dump of the initial, homotopy and final profiles: the heading, the four stage
// profiles every dump shows, then the rate-based arrays through the print request.
void Solve::profiles(const std::string& heading, Int mode) {
  history("");
  history(heading);
  Int ns = TPSR_RD3X1.i(rd3x1::NENTRY);
  if (ns >= 1) {
    const Name8 name = name8("VTRD3SLV");
    const auto work = [&](Int off) { return rwork_ && dms::position_given(off, imiss_) ? rwork_ + off - 1 : nullptr; };
    const Real* four[4] = {work(KDXR_RDWORK.i(rdwork::HFEED)), d_.q, work(KDXR_RDWRK2.i(rdwrk2::U)),
                           work(KDXR_RDWRK2.i(rdwrk2::W))};
    const Int codes[4] = {9, 5, 6, 7};
    for (int k = 0; k < 4; ++k)
      if (four[k] != nullptr) DU_VPRINT(name.w, four[k], &ns, &codes[k]);
  }
  request(8, mode);
}

// The start's reaction arrays after its profiles: the equilibrium reactions' values, the stage
// reactions' states, and at level 8 the reaction tables, stoichiometry and hold-ups.
void Solve::reaction_arrays() {
  const Name8 name = name8("VTRD3SLV");
  const Int nr = UU_RDREA2.i(8), nstates = UU_RDREA2.i(17), code35 = 35, code79 = 79, code15 = 15, four = 4;
  const auto placed = [&](Int off) { return dms::position_given(off, imiss_); };
  if (UU_RDREA2.i(4) != 0 && nr > 0 && rwork_) {
    if (placed(KDXR_RDREAC.i(rdreac::KEQ_COEF)))
      DU_APRINT(name.w, rwork_ + KDXR_RDREAC.i(rdreac::KEQ_COEF) - 1, &four, &nr, &code35);
    if (placed(KDXR_RDREAC.i(rdreac::RX_PARAM)))
      DU_VPRINT(name.w, rwork_ + KDXR_RDREAC.i(rdreac::RX_PARAM) - 1, &nr, &code79);
  }
  if (nstates > 0 && iwork_ && placed(KDXR_RDWORK.i(rdwork::RX_STATUS)))
    DU_IPRINT(name.w, iwork_ + KDXR_RDWORK.i(rdwork::RX_STATUS) - 1, &nstates, &code15);
  if (VT_VTGPAR.i(vtgpar::PRINT) < 8) return;
  const Int list = KDXR_RDINDX.i(rdindx::COMPS);
  reaction_tables_dump(name, iwork_, rwork_, TPSR_RD3X1.i(rd3x1::NENTRY), TPSR_RD3X1.i(rd3x1::NC),
                       placed(list) ? d_.intv + list - 1 : nullptr);
}

// The final profiles at print level 5 and above, with the reaction rates and each position's
// production by reaction of a reacting column.
void Solve::final_profiles() {
  if (VT_VTGPAR.i(vtgpar::PRINT) < 5) return;
  profiles("  FINAL PROFILES:", -2);
  const Name8 name = name8("VTRD3SLV");
  const auto work = [&](Int off) { return rwork_ && dms::position_given(off, imiss_) ? rwork_ + off - 1 : nullptr; };
  Int nrates = UU_RDREA2.i(17), code67 = 67;
  if (UU_RDREA2.i(4) != 0 && nrates > 0)
    if (const Real* rates = work(KDXR_RDREAC.i(rdreac::CHEM_EQ))) DU_VPRINT(name.w, rates, &nrates, &code67);
  Int nctot = KDXR_RDNSLD.i(words::NCTOT), ns = TPSR_RD3X1.i(rd3x1::NENTRY);
  const Int list = KDXR_RDINDX.i(rdindx::COMPS);
  if (UU_RDREA2.i(8) > 0 && nctot > 0 && ns > 0 && dms::position_given(list, imiss_))
    if (const Real* prod = work(KDXR_RDWRK2.i(rdwrk2::PRODUCTION)))
      DU_CPRINT(name.w, "PRODUCTN", prod, &nctot, &ns, d_.intv + list - 1);
}

// A system that could not be set up or evaluated: its profiles are the start's, handed on as
// such, and neither its outcome nor its profiles are judged. A request that is not built keeps
// its own status; any other failure of the system is -46.
Int Solve::unsolvable(Int st) {
  vtslv_results(d_, true);
  final_profiles();
  return wrap_up(st);
}

Int Solve::run() {
  entry();
  r8_ = UU_KDXRC1.i(uurc1::SCRATCH), r9_ = UU_KDXRC1.i(uurc1::ISCRATCH), r105_ = KDXR_RDSOLV.i(105);
  // A request that stopped by name (a quantity not built, a user kinetics routine the engine
  // lacks: -2, missing information) keeps its status; any other failure is the system's own.
  const auto system_failure = [&]() { return unsolvable(status_ == kNotBuilt || status_ == -2 ? status_ : -46); };
  if (!layout()) return system_failure();
  ZMTH_SPOPT2.i(1) = 2;
  for (int w : {2, 4, 5, 6, 7, 9}) ZMTH_SPOPT2.i(w) = 1;
  ZMTH_SPOPT2.i(3) = DMS_GLOBAL.i(dmsw::HISTORY), ZMTH_SPOPT2.i(10) = 0, ZMTH_SPOPT2.i(11) = KDXR_RDREA3.i(4);
  ZMTH_SPOPT1.r(1) = ZMTH_SPOPT1.r(2) = 1.0e-4, ZMTH_SPOPT1.r(3) = UU_KDXRC7.r(49);
  split_coefficients();
  DU_RDREA4.r(10) = std::max(1.0e-13, std::min(1.0e-6 * KDXR_KDXRC5.r(kdxrc5::FTOT), KDXR_KDXRC5.r(kdxrc5::VFLOOR)));
  condition();
  VT_VTGPAR.i(vtgpar::XTRANS) = vtslv::VTSLH2(VT_VTGPAR.i(vtgpar::XTRANS)), VT_VTGPAR.i(vtgpar::YTRANS) = vtslv::VTSLH2(VT_VTGPAR.i(vtgpar::YTRANS));
  if (const Int st = reaction_states(); st != 0) return unsolvable(st);
  flows();
  if (VT_VTGPAR.i(vtgpar::PRINT) >= 4)
    history(" X-TRANS =" + fmt::I(VT_VTGPAR.i(vtgpar::XTRANS), 4) + "  Y-TRANS =" + fmt::I(VT_VTGPAR.i(vtgpar::YTRANS), 4));
  if (VT_VTGPAR.i(vtgpar::PRINT) >= 5) {
    profiles("  INITIAL PROFILES:", -1);
    reaction_arrays();
  }
  const Int n = VT_VTGPAR.i(vtgpar::NHOMOTOPY);
  Int q = 1;
  if (nvar_ != neqn_) {
    history(" MATERIAL BALANCE (VTF_RD3SLV) : SYSTEM NOT SQUARE.");
    history(" NUMBER OF VARIABLES = " + fmt::I(nvar_, 7));
    history(" NUMBER OF EQUATIONS = " + fmt::I(neqn_, 7));
  } else {
    const size_t nv = size_t(nvar_), ne = size_t(neqn_);
    x_.assign(nv, 0), up_ = lo_ = step_ = x_, f_.assign(ne, 0), jac_.assign(size_t(nnz_), 0);
    scales_.assign(ne, 1.0), work_.assign(9 * nv + 1, 0);
    if (request(2) != 0) return system_failure();
    x0_ = accepted_ = x_;
    if (!analysis()) return system_failure();
    // Step 17: the continuation path is asked by a step count of 50 or more; it works on the
    // rate-based equations themselves (parameter 1).
    VT_VTGPAR.r(vtgpar::LAMBDA) = 1.0;
    const bool path = n >= 50 && dms::not_marker(n, imiss_);
    if (path) {
      q = continuation();
      if (status_ != 0) return system_failure();
      if (q == -3) KDXR_RDREA6.i(rdrea6::EXIT) = 3;
    } else {
      newton_header();
    }
    for (; !path;) {
      q = newton();
      if (status_ != 0) return system_failure();
      if (q == -3) KDXR_RDREA6.i(rdrea6::EXIT) = 3;
      else if (q == -2) KDXR_RDREA6.i(rdrea6::EXIT) = 2;
      if (stopped_ || h_.f == 1.0) break;
      if (VT_VTGPAR.i(vtgpar::PRINT) >= 8)
        profiles(" HOMOTOPY PROFILES: PARAMETER =" + fmt::G(h_.lambda, 13, 5) + " ISOLVE =" + fmt::I(q, 4), -2);
      if (!h_.after(q, x_, accepted_)) break;
    }
  }
  // Step 24.1: a manipulated feed's flow takes the factor it was solved with.
  vt_scaled_feeds(d_);
  vtslv_results(d_, false);
  final_profiles();
  vtslv_reset_warnings();
  Int st = outcome(q);
  analysis_reset();
  profile_checks();
  st = condenser_temperature(reset_status(st));
  if (st == 0) VTCSDB(IVec(d_.intv, d_.lintv), RVec(d_.realv, d_.lrealv));
  // The profiles of a solve that did not converge are no start for the next run: it starts
  // afresh from an equilibrium solution.
  if (st != 0 && st != -55 && st != -56 && st != -24 && st != -25) vtslv_keep_state(IVec(d_.intv, d_.lintv), false);
  return wrap_up(st);
}

}  // namespace

void VTF_RD3SLV(VtDriverArgs& d) {
  Solve s(d);
  const Int st = s.run();
  // Missing information met inside the solve (a user kinetics routine the engine lacks left its
  // reactions without rates) stands: the column solved is then not the input's, converged or not.
  Int& status = UU_KDXRC1.i(uurc1::STATUS);
  status = status == kMissingInput && st != kNotBuilt ? kMissingInput : st;
}

}  // namespace kdx
