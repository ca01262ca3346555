// VTRXRT: the rates of a stage's (or film segment's) kinetic reactions with the generation they
// cause and, on request, their derivatives; the built-in power law or a named user routine.
//
// In:     the reaction set's pointer word (its record names the user routine, if any), the phase
//         states, the reaction data and holdups, the switches and the mode, as VTKINP takes them.
// Out:    R, S, U, G and D as VTKINP writes them (the user path writes R, G and D, its D by
//         forward differences); KDXR_RDPWLW word 1 true for the built-in law.
// Status: none of its own. A user routine the engine cannot find leaves zero rates, message 1 and
//         status -2 in the drivers' status word, so the caller's result fails by name.
// Kept:   none; every perturbed state word is put back.
#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/rxn/rxn.h"
#include "engine/rxn/userkin.h"
#include "engine/uu/uu.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/ratebased/residuals/vtspec.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "src/shared/block_status.h"

namespace kdx {
namespace {

// Whether the reaction-set record names a user kinetics routine: its two name words differ from
// the engine's no-name marker. A pointer that locates no record names none.
bool names_user_kinetics(Int rxptr) {
  if (rxptr <= 0) return false;
  const Int at = DMS_LOCATI(&rxptr);
  if (at <= 0) return false;
  const Int names = at + DMS_PLEX[at + 4 - 1].i;
  return DMS_PLEX[names + 2 - 1].i != DMS_GLOBAL.i(9) || DMS_PLEX[names + 3 - 1].i != DMS_GLOBAL.i(10);
}

// The user path: one call of the set's routine at the state the arguments describe.
struct UserCall {
  Int handle, stage, nc;
  Real tl, tv, p, hv, hl, fracs[3], ftot;
  std::vector<Real> x, y, gen, rates;
  const Int* comps;
  bool two_liquid;
  Int status = 0;
  void run() {
    const Real hold[2] = {hv, hl};
    std::fill(gen.begin(), gen.end(), 0.0);
    if (two_liquid)
      RXN_URXDST(&handle, &stage, &nc, &tl, &tv, &p, fracs, &ftot, x.data(), x.data(), x.data(), y.data(), comps, hold,
                 gen.data(), rates.data(), &status);
    else
      RXN_RXNUSR(&handle, &stage, &nc, &tl, &tv, &p, fracs, &ftot, x.data(), x.data(), x.data(), y.data(), comps, hold,
                 gen.data(), rates.data(), &status);
  }
};

// Rate j of the stage among the rates the routine returned: work entry list(j) - base, the
// routine's rates standing from work entry IRATE on.
Real user_rate(const UserCall& c, Int irate, Int base, const Int* list, Int j) {
  const Int q = list[j - 1] - base - irate + 1;
  return q >= 1 && q <= Int(c.rates.size()) ? c.rates[size_t(q - 1)] : 0.0;
}

void user_kinetics(Int stage, Int nc, Int nr, Int nv, Real& tl, Real& tv, Real& p, Real fv, Real fl, Real* x, Real* y,
                   Int* comps, Real& hv, Real& hl, Int rxptr, bool lvap, bool lliq, bool lpdir, Real* r, Real* g,
                   Int ld, Real* d, Real* work, Real eps, const Int* kphsw, Int mode, Int igen, Int irate, Int base,
                   const Int* list) {
  const Int b = DMS_LOCATI(&rxptr);
  UserCall c{rxptr,     stage,   nc, tl, tv, p,  hv,    hl,
             {0, 0, 0}, fv + fl, {}, {}, {}, {}, comps, DMS_PLEX[b + rxn::kKind - 1].i == 100};
  c.fracs[0] = c.ftot > 0.0 ? fv / c.ftot : 0.0, c.fracs[1] = 1.0 - c.fracs[0], c.fracs[2] = 0.0;
  c.x.assign(x, x + nc), c.y.assign(y, y + nc), c.gen.assign(size_t(nc), 0.0);
  const auto at = [](Int w) -> Word& { return DMS_PLEX[w - 1]; };
  c.rates.assign(size_t(std::max<Int>(DMS_PLEX[rxn::count_block(at, b) + rxn::kNreac - 1].i, nr)), 0.0);
  const auto fail = [&] {
    for (Int j = 0; j < nr; ++j) r[j] = 0.0;
    for (Int i = 0; i < nc; ++i) g[i] = 0.0;
    // The input names a routine the engine does not have: missing information, as the Newton
    // column says (-1 would read as a failed feed flash). Said once: the walk that called this
    // ends with the status (VTF_RD3RES, VTF_RD3JAC).
    if (UU_KDXRC1.i(uurc1::STATUS) != 0) return;
    const std::string name = rtrim(unpack_words(&DMS_PLEX[b + DMS_PLEX[b + 4 - 1].i + rxn::kUserKinetics - 1], 2));
    block_message("VTRXRT", 1, 1, {"THE USER KINETICS ROUTINE " + name + " IS NOT AVAILABLE TO THE ENGINE."});
    UU_KDXRC1.i(uurc1::STATUS) = kMissingInput;
  };
  if (mode != 2) {
    c.run();
    if (c.status != 0) return fail();
    for (Int i = 0; i < nc; ++i) g[i] = c.gen[size_t(i)], work[igen + i - 1] = c.gen[size_t(i)];
    for (Int j = 1; j <= nr; ++j) r[j - 1] = user_rate(c, irate, base, list, j);
    if (mode == 1) return;
  }
  for (Int col = 1; col <= nc + 3; ++col)
    for (Int j = 1; j <= nr; ++j)
      if ((j <= nv && lvap) || (j > nv && lliq)) d[(col - 1) * ld + j - 1] = 0.0;
  for (Int l = 1; l <= nc + 3; ++l) {
    if (l == nc + 2 && !lpdir) continue;
    UserCall m = c;
    Real sv = 0.0, sl = 0.0;
    if (l <= nc) {
      const size_t i = size_t(l - 1);
      if (lvap && kphsw[i] >= 0) sv = std::max(y[i], 1.0e-4) * eps;
      if (lliq && kphsw[i] <= 0) sl = std::max(x[i], 1.0e-4) * eps;
      m.y[i] += sv, m.x[i] += sl;
    } else if (l == nc + 1) {
      if (lvap) sv = std::max(tv, 100.0) * eps;
      if (lliq) sl = std::max(tl, 100.0) * eps;
      m.tv += sv, m.tl += sl;
    } else if (l == nc + 2) {
      sv = sl = std::max(p, 1.0e4) * eps;
      m.p += sv;
    } else {
      if (lvap) sv = std::max(hv, 1.0e-6) * eps;
      if (lliq) sl = std::max(hl, 1.0e-6) * eps;
      m.hv += sv, m.hl += sl;
    }
    m.run();
    if (m.status != 0) return fail();
    for (Int j = 1; j <= nr; ++j) {
      const Real s = j <= nv ? (lvap ? sv : 0.0) : (lliq ? sl : 0.0);
      if (s != 0.0) d[(l - 1) * ld + j - 1] = (user_rate(m, irate, base, list, j) - r[j - 1]) / s;
    }
  }
}

}  // namespace

void VTRXRT(Int& stage, Int& nc, Int& nr, Int& nv, Int& nliq, Real& tl, Real& tv, Real& p, Real& fv, Real& fl, Real* x,
            Real* y, Int* comps, Int* /*stagerec*/, Int* basis, Real* nu, Real* k0, Real* nexp, Real* eact, Real* aexp,
            Int& kbv, Real& hv, Real& tauv, Int& kbl, Real& hl, Real& taul, Real& vv, Real* dvv, Real& vl, Real* dvl,
            Int& rxptr, Int& lvap, Int& lliq, Int& lpdir, Real* r, Real* s, Real* u, Real* g, Int& ld, Real* d,
            Real* work, Int& /*nipar*/, Int* /*ipar*/, Int& /*nrpar*/, Real* /*rpar*/, Int& /*niwk*/, Int* /*iwk*/,
            Int& /*nrwk*/, Real* /*rwk*/, Real& eps, Real* t0, Int* kphsw, Int& mode, Real* gam, Real* dgam, Int& igen,
            Int& irate, Int* /*arg58*/, Int& base, Int* list, Int* /*arg61*/, Int* /*arg62*/) {
  if (!names_user_kinetics(rxptr)) {
    KDXR_RDPWLW.set(rdpwlw::POWER_LAW, true);
    VTKINP(nc, nr, nv, nliq, tl, tv, p, fv, fl, x, y, comps, basis, nu, k0, nexp, eact, aexp, kbv, hv, tauv, kbl, hl,
           taul, vv, dvv, vl, dvl, lvap, lliq, lpdir, r, s, u, g, ld, d, t0, mode, gam, dgam);
    return;
  }
  KDXR_RDPWLW.set(rdpwlw::POWER_LAW, false);
  user_kinetics(stage, nc, nr, nv, tl, tv, p, fv, fl, x, y, comps, hv, hl, rxptr, lvap != 0, nliq != 0 && lliq != 0,
                on(lpdir), r, g, ld, d, work, eps, kphsw, mode, igen, irate, base, list);
}

}  // namespace kdx
