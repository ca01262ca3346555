// Shared unpacking steps of the Newton systems (column_state.h).
#include "src/shared/column_state.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/du.h"
#include "engine/du/records.h"
#include "engine/props/ppmon.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"

namespace kdx::colstate {

// Per-component vectors of the property system that hold a component out of the vapour, by
// their words in the offset table (component c at offset + c): a non-zero entry of the first,
// an entry 1 (integer or real) of the second.
bool held_out_of_vapour(Int c) {
  const Int nonvolatile = DMS_IPOFF1.i(14), no_vapour = DMS_IPOFF1.i(dmsw::NONMOLECULAR);
  if (c < 1) return false;
  if (nonvolatile > 0 && std::fabs(DMS_PLEX[nonvolatile + c - 1].r) > DMS_RGLOB.r(dmsw::FLOOR)) return true;
  return no_vapour > 0 && (DMS_PLEX[no_vapour + c - 1].i == 1 || DMS_PLEX[no_vapour + c - 1].r == 1.0);
}

// Solids of a stage: the substreams' flows and the fractions within them from the component
// flows, the total in the last entry of the stage's row of the solids profile.
void solids(Int n, Int nsolid, RMat s, Real* prof, Real* frac, const Int* counts) {
  const Int w = KDXR_RDNSLD.i(words::NGROUPD), g = KDXR_RDNSLD.i(words::NGROUP);
  if (nsolid < 1 || prof == nullptr || w < 1) return;
  // Without substream counts the solids are one substream.
  const bool split = g >= 1 && counts != nullptr;
  const Int groups = split ? std::min(g, w) : 1;
  for (Int j = 1; j <= n; ++j) {
    Real* row = prof + (j - 1) * w;
    Real total = 0.0;
    Int k = 0;
    for (Int m = 1; m <= groups; ++m) {
      const Int n = split ? std::clamp(counts[m - 1], Int(0), nsolid - k) : nsolid;
      Real sum = 0.0;
      for (Int e = 1; e <= n; ++e) sum += s(k + e, j);
      if (m < w) row[m - 1] = sum;
      for (Int e = 1; e <= n && frac != nullptr; ++e)
        frac[(j - 1) * nsolid + k + e - 1] = sum > 0.0 ? s(k + e, j) / sum : 0.0;
      total += sum;
      k += n;
    }
    row[w - 1] = total;
  }
}

namespace {

// The exchanger of stage j (0 when it has none or its records are not laid out): its code and the
// positions of its words.
struct StageUtility {
  Int code = 0, c = 0;
  Real *cu = nullptr, fu = 0.0, ua = 0.0, tu = 0.0;
};

StageUtility stage_utility(Int j, RVec realv, const Int* iwork, Real* rwork) {
  StageUtility u;
  const Int at = KDXR_RDCOOL.i(1);
  const Int ptu = KDXR_RDINDX.i(rdindx::UTIL_TIN), pua = KDXR_RDINDX.i(rdindx::UTIL_UA), pcu = KDXR_RDINDX.i(rdindx::UTIL_CP), pfu = KDXR_RDCOOL.i(3);
  if (at < 1 || iwork == nullptr || rwork == nullptr || ptu < 1 || pua < 1 || pcu < 1 || pfu < 1) return u;
  u.code = iwork[at + j - 2], u.c = std::abs(u.code);
  if (u.c == 0) return u;
  u.cu = &realv(pcu + u.c - 1);
  u.fu = rwork[pfu + u.c - 2], u.ua = realv(pua + u.c - 1), u.tu = realv(ptu + u.c - 1);
  return u;
}

// The utility's mean heat capacity over its exchanger at stage temperature t, into cu; true when
// the exchanger names no property data (cu left as it is). False when the property system cannot
// give it.
bool utility_capacity(Int j, Real t, const StageUtility& u, Real& cu, IVec intv, RVec realv, const Int* iwork,
                      Real* rwork) {
  const Int pcomp = KDXR_RDINDX.i(rdindx::UTIL_COMP), pp = KDXR_RDINDX.i(rdindx::UTIL_PRES), pph = KDXR_RDINDX.i(rdindx::UTIL_PHASE), popt = KDXR_RDCOOL.i(2);
  if (u.code < 1 || pcomp < 1 || pp < 1 || pph < 1 || popt < 1) return true;
  const Int pin = KDXR_RDCOOL.i(4), c = u.c;
  Int status = 0;
  DU_KOLCPA(&j, &t, &intv(pcomp + c - 1), &iwork[popt + 6 * (c - 1) - 1], &realv(pp + c - 1), &u.tu, &intv(pph + c - 1),
            &cu, &u.ua, &u.fu, pin >= 1 ? &rwork[pin + c - 2] : nullptr, &status);
  return status == 0;
}

}  // namespace

Int utility_failure(const char* routine, Int j) {
  Int& status = UU_KDXRC1.i(uurc1::STATUS);
  if (status != kUtilityFailure)
    message(name8(routine), 1, 7190, block_level(),
            indented_lines("NO HEAT CAPACITY FOR THE UTILITY OF STAGE " + fmt::I(j, 0) +
                           ": THE PROPERTY SYSTEM CANNOT EVALUATE ITS COMPONENT IN ITS PHASE AT ITS PRESSURE "
                           "BETWEEN ITS INLET AND OUTLET TEMPERATURES. GIVE THE UTILITY'S HEAT CAPACITY."));
  status = kUtilityFailure;
  return kUtilityStop;
}

Int property_failure(const char* routine, Int j, bool liquid, Real t, Real p, Int status, Int block_status) {
  constexpr Int kLen = 80;
  std::string why(size_t(kLen), ' ');
  PPMON_STATXT(&status, why.data(), &kLen);
  why.erase(why.find_last_not_of(' ') + 1);
  const auto trim = [](std::string v) { return v.substr(v.find_first_not_of(' ')); };
  message(name8(routine), 1, 7191, block_level(),
          indented_lines("THE PROPERTIES OF THE " + std::string(liquid ? "LIQUID" : "VAPOR") + " ON STAGE " +
                         fmt::I(j, 0) + " COULD NOT BE EVALUATED AT " + trim(fmt::F(t, 12, 2)) + " K AND " +
                         trim(fmt::F(p, 14, 0)) + " N/SQM: " + why + " (PROPERTY STATUS " + fmt::I(status, 0) + ")."));
  UU_KDXRC1.i(uurc1::STATUS) = block_status;
  return kPropertyStop;
}

Int stage_exchanger(const char* routine, Int j, Real t, const UtilityRule& rule, IVec intv, RVec realv,
                    const Int* iwork, Real* rwork, Real& q, Real& dqdt) {
  q = 0.0, dqdt = 0.0;
  const StageUtility u = stage_utility(j, realv, iwork, rwork);
  if (u.cu == nullptr) return kNoExchanger;
  if (rule.refresh && !utility_capacity(j, t, u, *u.cu, intv, realv, iwork, rwork)) return utility_failure(routine, j);
  const Real cu = *u.cu;
  // No utility flow, or no heat capacity, carries no heat.
  if (std::fabs(u.fu) <= 1.0e-10 || cu == 0.0) return 0;
  const Real b = 0.5 * u.ua / (u.fu * cu);
  q = u.ua * (u.tu - t) / (b + 1.0);
  dqdt = -u.ua / (1.0 + b);
  if (rule.step > 0.0 && u.code >= 1) {
    // The heat capacity follows the stage temperature: its slope by a forward step.
    Real moved = cu;
    if (!utility_capacity(j, t + rule.step, u, moved, intv, realv, iwork, rwork)) return utility_failure(routine, j);
    dqdt += q * ((moved - cu) / rule.step) * b / ((1.0 + b) * cu);
  }
  return 0;
}

// Duty of a stage cooled or heated by a utility: an exchanger on the mean of the utility's inlet
// and outlet temperatures. The rigorous form brings the utility's heat capacity to the stage
// temperature first.
Int utility_duties(const char* routine, Int n, RVec t, RVec q, IVec intv, RVec realv, const Int* iwork, Real* rwork) {
  if (q.size() == 0) return 0;
  const UtilityRule rule{KDXR_RDREA8.on(rdrea8::RIGOROUS), 0.0};
  for (Int j = 1; j <= n; ++j) {
    Real duty = 0.0, slope = 0.0;
    const Int st = stage_exchanger(routine, j, t(j), rule, intv, realv, iwork, rwork, duty, slope);
    if (st == kNoExchanger) continue;
    if (st != 0) return st;
    q(j) = duty;
  }
  return 0;
}

Int utility_duty_slope(const char* routine, Int j, Real t, IVec intv, RVec realv, const Int* iwork, Real* rwork,
                       Real& slope) {
  // The Newton step of the rigorous form; the capacity stands as the unpacking left it.
  const Real step = KDXR_RDREA8.on(rdrea8::RIGOROUS) ? std::max(DU_RDREA4.r(14) * t, DMS_RGLOB.r(dmsw::FLOOR)) : 0.0;
  Real q = 0.0;
  const Int st = stage_exchanger(routine, j, t, UtilityRule{false, step}, intv, realv, iwork, rwork, q, slope);
  return st == kNoExchanger ? 0 : st;
}

// A changed feed flow factor moves the change of the feed's flow onto its stages' feed totals
// and feed slots, split by the feed's vapour fraction.
void feed_factor_change(Int nstg, Int nctot, const FeedArrays& fa, Int k, Real d) {
  const Real vf0 = fa.vf(k), vf = std::clamp(vf0, 0.0, 1.0);
  const Real dl = d * (1.0 - vf), dv = d * vf;
  const Int sl = fa.sl(k), sv = fa.sv(k);
  if (sl >= 1) fa.ftot(sl) += dl, fa.hfeed(sl) += dl * fa.hl(k);
  if (sv != 0 && vf0 > 0.0 && sv >= 1) fa.ftot(sv) += dv, fa.hfeed(sv) += dv * fa.hv(k);
  Int row = 0;
  for (Int s = 1; s <= nstg; ++s) {
    if ((fa.noslot(s) & 1) != 0) continue;
    ++row;
    for (Int i = 1; i <= nctot; ++i) {
      if (s == sl) fa.slots(i, row) += dl * fa.xf(i, k);
      if (s == sv) fa.slots(i, row) += dv * fa.yf(i, k);
    }
  }
}

// Efficiencies that follow an anchor stage and component, linear over a span of stages. An
// anchor or span outside the column leaves the efficiency as it is.
void interpolate_efficiencies(Int ns, Int nc, Int ncomp, RMat e, IVec code, IVec stage, IVec comp, IVec span,
                              IVec complist) {
  for (Int s = 1; s <= ns; ++s)
    for (Int i = 1; i <= nc; ++i) {
      const Int c = complist(i), at = (s - 1) * ncomp + c;
      // Tables that do not describe the entry (a liquid without its own list) leave it.
      if (c < 1 || c > ncomp || at > code.size() || at > stage.size() || at > comp.size()) continue;
      if (!(code(at) == -1 || code(at) == 2)) continue;
      const Int a = stage(at), cp = comp(at), n = span.size() >= at ? span(at) : 0;
      Int p = 0;
      for (Int m = 1; m <= nc; ++m)
        if (complist(m) == cp) p = m;
      if (p == 0 || a < 1 || a > ns) continue;
      if (n >= 1 && a + n > ns) continue;
      e(i, s) = n >= 1 ? e(p, a) + (e(p, a + n) - e(p, a)) * Real(s - a) / Real(n) : e(p, a);
    }
}

}  // namespace kdx::colstate
