// Trace liquids of the three-phase Newton solve (phase.h): a liquid let fade beside another has
// its rows scaled by its own flows, so its vanishing is a root of them whatever its composition,
// and nothing then keeps the other liquid on its side of the two-liquid region. A converged solve
// is checked here against the phase test's split of each such item.
// In:     the item state (Pha) after the phase test, the shares and liquids before it.
// Out:    the items whose rows stay whole (whole_rows), the items given up (lost_trace_liquids).
// Status: 8 when a solve should start again from the split, else 0.
// Kept:   the holds and the items given up, until clear_trace_liquids (the driver's entry and exit).
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/props/ppmon.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton3p/phase.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/liquid_gibbs.h"
#include "src/shared/message.h"

namespace kdx::rd3 {
namespace {

std::vector<Int> restarts;  // per item: the starts again from the split (0: not held)
std::vector<LostLiquid> lost;

// Two liquids that differ by less than this (sum over the components) are one liquid: a split
// that ends there found none.
constexpr Real kSameLiquid = 1.0e-4;

bool is_lost(Int j) {
  return std::any_of(lost.begin(), lost.end(), [j](const LostLiquid& l) { return l.item == j; });
}

// ln phi of liquid x at item j's temperature and pressure, by the item's property record.
bool ln_phi(const Pha& a, Int j, std::vector<Real>& x, std::vector<Real>& out) {
  return liquid_ln_phi(Int(x.size()), a.idx.data(), a.T(j), a.P(j), x, &a.kops(6 * (j - 1) + 1),
                       UU_KDXRC1.i(uurc1::PLEVEL), out);
}

// The tangent-plane distance of liquid d against the trial liquid w, both at item j's T and P:
// sum w_i (ln w_i + ln phi_i(w) - ln d_i - ln phi_i(d)), in units of RT per mole of w. Negative
// means d lowers its Gibbs energy by giving off some of w: d is no stable liquid.
bool tangent_plane(const Pha& a, Int j, std::vector<Real> d, std::vector<Real> w, Real& out) {
  std::vector<Real> fd, fw;
  if (!ln_phi(a, j, d, fd) || !ln_phi(a, j, w, fw)) return false;
  // The split of d never makes a component d does not hold: such a w has no finite distance.
  out = tangent_plane_distance(d, fd, w, fw);
  return std::isfinite(out);
}

// Item j's kept liquid (`kept`, the larger one before the test) against the liquid the test split
// off beside it: the tangent-plane distance, when the split found two liquids.
bool unstable(const Pha& a, Int j, const std::vector<Real>& kept, Real& tpd) {
  const Int nc = a.x.rows();
  if (nc < 1 || a.idx.size() < nc || a.kops.size() < 6 * j || j > a.T.size() || j > a.P.size()) return false;
  if (!(a.b1(j) > 0.0 && a.b2(j) > 0.0)) return false;
  const size_t m = size_t(nc), at = m * size_t(j - 1);
  std::vector<Real> d(m), w1(m), w2(m);
  Real s1 = 0.0, s2 = 0.0, diff = 0.0;
  for (size_t k = 0; k < m; ++k) {
    d[k] = std::max(kept[at + k], 0.0);
    w1[k] = std::max(a.x1(Int(k) + 1, j), 0.0), w2[k] = std::max(a.x2(Int(k) + 1, j), 0.0);
    s1 += std::fabs(w1[k] - d[k]), s2 += std::fabs(w2[k] - d[k]), diff += std::fabs(w1[k] - w2[k]);
  }
  // The trial is the split's liquid unlike the kept one.
  if (diff < kSameLiquid) return false;
  return tangent_plane(a, j, d, s1 >= s2 ? w1 : w2, tpd) && tpd < -kUnstableLiquid;
}

}  // namespace

Int trace_liquids(Pha& a, const std::vector<Real>& before, const std::vector<Real>& kept) {
  // Stages only: a decanter's liquids have no vapour to hold them and are split by its own rows.
  const Int n = std::min({Int(before.size()), a.b1.size(), a.b2.size(), TPSR_RD3X1.i(rd3x1::NSTG)});
  if (restarts.size() < size_t(std::max<Int>(n, 0))) restarts.resize(size_t(n), 0);
  if (kept.size() < size_t(a.x.rows()) * size_t(std::max<Int>(n, 0))) return 0;
  // Only a split by the liquids' own model is the rows' split: not one by K expressions, with
  // liquid efficiencies or with electrolytes.
  if (UU_KDXEFF.on(1) || UU_KDXEFF.on(2) || KDXR_RDELEC.on(1) || KDXR_RDELEC.on(2)) return 0;
  Int status = 0;
  for (Int j = 1; j <= n; ++j) {
    if (before[size_t(j - 1)] >= kFadingShare || is_lost(j)) continue;
    if (j <= a.kllset.size() && a.kllset(j) != 0) continue;
    Real tpd = 0.0;
    if (!unstable(a, j, kept, tpd)) continue;
    Int& r = restarts[size_t(j - 1)];
    if (r >= kTraceRestarts) {
      lost.push_back({j, tpd});
      continue;
    }
    ++r;
    status = 8;
    history("      STAGE" + fmt::I(j, 4) + ": LIQUID UNSTABLE BESIDE A TRACE LIQUID (TPD" + fmt::E(tpd, 12, 4) + "):");
    history("      THE SOLVE STARTS AGAIN FROM THE SPLIT, THE STAGE'S ROWS WHOLE.");
  }
  return status;
}

bool whole_rows(Int j) { return j >= 1 && size_t(j) <= restarts.size() && restarts[size_t(j - 1)] > 0; }

const std::vector<LostLiquid>& lost_trace_liquids() { return lost; }

std::vector<Int> whole_row_items() {
  std::vector<Int> out;
  for (size_t j = 0; j < restarts.size(); ++j)
    if (restarts[j] > 0) out.push_back(Int(j) + 1);
  return out;
}

void clear_trace_liquids() {
  restarts.clear();
  lost.clear();
}

}  // namespace kdx::rd3
