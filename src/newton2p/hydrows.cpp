// The hydraulic rows both Newton systems share (hydrows.h): the sizing library's stage and
// section evaluations and the rows whose algebra is the same in both.
//
// Inputs: a system's Terms of one stage, the library's results. Outputs: residuals and slopes.
// Kept state: none.
#include "src/newton2p/hydrows.h"

#include <algorithm>
#include <cmath>

#include "engine/du/records.h"
#include "engine/sizing/tpsr.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx::hyd {

namespace eo = tpsr::eo;

Real quantity_scale(int k) {
  // The DU_RDREA4 word of each quantity's scale (0: none; -5: the inverse temperature scale).
  static constexpr int kWord[kQuantities] = {3, 3, -5, 15, 4, 0, 19, 20, 3, 3, 0, 19, 20, 21, 0, 0, 15};
  const int w = kWord[k - 1];
  return w == 0 ? 1.0 : w == -5 ? 1.0 / DU_RDREA4.r(5) : DU_RDREA4.r(w);
}

namespace {
constexpr Real kFloor = 1.0e-35;
Real lg(Real v) { return std::log(std::max(v, kFloor)); }
// d ln(max(q_k, floor)) / d unknown k.
Real inv(const Terms& t, int k) { return quantity_scale(k) / std::max(t.quantity(k), kFloor); }
}  // namespace

Real flow_parameter_row(Terms& t) {
  const auto q = [&](int k) { return t.quantity(k); };
  const Real r = lg(q(15)) + lg(q(1)) - lg(q(9)) + 0.5 * (lg(q(12)) - lg(q(7)));
  t.slope(1, inv(t, 1));
  t.slope(7, -0.5 * inv(t, 7));
  t.slope(9, -inv(t, 9));
  t.slope(12, 0.5 * inv(t, 12));
  t.slope(15, inv(t, 15));
  return r;
}

Real reduced_load_row(Terms& t) {
  const auto q = [&](int k) { return t.quantity(k); };
  const Real gap = std::max(q(12) - q(7), kFloor);
  const Real r = lg(q(16)) - lg(q(1)) + 0.5 * (lg(q(12) - q(7)) - lg(q(7)));
  t.slope(1, -inv(t, 1));
  t.slope(7, -0.5 * quantity_scale(7) * (1.0 / std::max(q(7), kFloor) + 1.0 / gap));
  t.slope(12, 0.5 * quantity_scale(12) / gap);
  t.slope(16, inv(t, 16));
  return r;
}

StageProps stage_props(Int nc, IVec complist, const Int* opt, Real t, Real p, const Real* lflows, Real load, Real tv,
                       Real pv, const Real* vflows, Real vt, bool slopes, Real wf, Int iw) {
  StageProps r;
  const Int level = UU_KDXRC1.i(uurc1::PLEVEL), hopt = UU_KDXRC1.i(10), code = slopes ? 3 : 1;
  const Int fw = iw >= 1 ? -1 : 0;
  if (slopes) r.d.assign(size_t(eo::kHpGroups * (nc + 2)), 0.0);
  TPSR_HPTRAN(&nc, complist.data(), opt, opt, &level, &hopt, &fw, &iw, &t, &p, lflows, &load, &wf, &tv, &pv, vflows,
              &vt, r.o, slopes ? r.d.data() : nullptr, &code);
  return r;
}

Int section_results(Int nstg, IVec intv, RVec realv, const Real* p, const std::vector<Real>* w,
                    std::vector<Real>& res, std::vector<Real>* der) {
  const Int ns = nstg, lintv = intv.size(), lrealv = realv.size();
  res.assign(size_t(eo::result_words(ns)), 0.0);
  if (der) der->assign(size_t(eo::derivative_words(ns)), 0.0);
  const Int mode = der ? 2 : 1, level = UU_KDXRC1.i(uurc1::LEVEL);
  Int status = 0;
  Int o8 = KDXR_RDREA3.i(8), o9 = KDXR_RDREA3.i(9);
  auto a = [&](int k) { return w[k].data(); };
  TPSR_EOTPSR(&ns, p, a(eo::kW6), a(eo::kW8), a(eo::kW40), a(eo::kW10), a(eo::kW12), a(eo::kW5), a(eo::kW7),
              a(eo::kW22), a(eo::kW9), a(eo::kW11), a(eo::kW13), a(eo::kW14), a(eo::kW15), nullptr, &o8, &lintv,
              intv.data(), &o9, &lrealv, realv.data(), res.data(), der ? der->data() : nullptr, &level, nullptr,
              nullptr, &mode, &status);
  return status;
}

Real section_row(Terms& t, const std::vector<Real>& res, const std::vector<Real>* der, Int nstg, Int j, int k,
                 int q, int nparams, Real sc) {
  // The stage inputs of the library's derivative sets, as the seventeen quantities.
  static constexpr int kCols[eo::kStageInputs] = {4, 1, 7, 9, 12, 13, 14, 2, 8, 10, 15, 16, 11};
  const Int slot = eo::slot(nstg, k, q, j);
  const auto slope = [&](int m) {
    const size_t at = size_t(slot * eo::kInputs + m);
    return der != nullptr && at < der->size() ? (*der)[at] : 0.0;
  };
  // Only the hold-up reads the liquid's molecular weight (the last input).
  const int inputs = k == eo::kHoldup ? eo::kStageInputs : eo::kStageInputs - 1;
  for (int m = 0; m < inputs; ++m) t.slope(kCols[m], -slope(m) * quantity_scale(kCols[m]) / sc);
  for (int m = 1; m <= nparams; ++m) t.param(m, -slope(eo::kStageInputs + m - 1) / sc);
  return size_t(slot) < res.size() ? res[size_t(slot)] / sc : 0.0;
}

}  // namespace kdx::hyd
