// Column targeting library (method and sources in colt.h). Kept state: none.
#include "engine/colt/colt.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/dms/store.h"
#include "engine/dms/words.h"
#include "engine/props/pputl.h"

namespace {

using kdx::Int;
using kdx::Real;
using kdx::Word;

Real rmiss() { return DMS_RGLOB.r(kdx::dmsw::RMISS); }
using kdx::dms::given;

// Element (i, j) of a matrix of n entries a stage, 1-based.
Real at(const Real* m, Int n, Int i, Int j) { return m[(j - 1) * n + (i - 1)]; }

Int pack(const std::string& s) { return kdx::pack4(s).i; }

// The two packed words of the ID of engine component c.
void component_words(Int c, Int& a, Int& b) {
  const Int off = DMS_IPOFF4.i(2);
  if (off <= 0 || c < 1) {
    a = pack(std::to_string(c)), b = pack("");
    return;
  }
  a = kdx::dms::plex(off + 2 * c - 1).i;
  b = kdx::dms::plex(off + 2 * c).i;
}

// The key pair chosen from the column's own split: enriched at the top means a top liquid
// fraction above the bottom one. Positions on the column list; 0 when a side is empty.
void own_keys(Int n, Int nc, const Real* k, const Real* x, Int& lk, Int& hk) {
  const Int mid = (n + 1) / 2;
  lk = hk = 0;
  for (Int i = 1; i <= nc; ++i) {
    const Real top = at(x, nc, i, 1), bottom = at(x, nc, i, n), ki = at(k, nc, i, mid);
    if (!given(top) || !given(bottom) || !given(ki)) continue;
    if (top > bottom) {
      if (lk == 0 || ki < at(k, nc, lk, mid)) lk = i;
    } else if (top < bottom) {
      if (hk == 0 || ki > at(k, nc, hk, mid)) hk = i;
    }
  }
}

void say(Int level, Int number, const Int* levelword, const std::vector<std::string>& lines) {
  const kdx::Name8 who = kdx::name8("COLTAR");
  const Int zero = 0, lw = levelword ? *levelword : 4;
  if (DMS_IRRCHK(who.w, &level, &number, &lw, &zero, &zero, &zero, &zero) == 0) return;
  int k = 1;
  for (const std::string& l : lines) kdx::dms::set_errout(k++, l);
  const Int count = static_cast<Int>(lines.size());
  DMS_ERRPRT(&count);
}

}  // namespace

extern "C" {

void COLT_KEYSEL(const Int* nstg, const Int* ncl, const Int* method, const Int* idxcl, const Real* rkval,
                 const Real* /*rkvl2*/, Real* work1, const Real* /*p1049*/, const Real* x, const Real* yw,
                 const Real* /*r217*/, const Real* /*r218*/, const Int* /*prodstg*/, const Real* /*p844*/,
                 const Int* /*i1349*/, const Int* /*l1345*/, const Int* /*l1346*/, const Int* /*i1347*/,
                 const Int* /*i1348*/, const Int* /*l1347*/, const Int* /*i277*/, const Int* /*i1350*/, Int* iv1,
                 Int* iv2, Int* iv3, Int* iv4, Int* /*iv5*/, Int* w1, Int* w2, Int* w3, Int* w4, const Word* rdr3x4,
                 const Int* /*fw*/, const Int* userkeys, const Real* /*r219*/, Int* keys1, Int* keys2, Int* keys3,
                 Int* w5, Real* /*rwork*/) {
  const Int n = *nstg, nc = *ncl;
  *w1 = *w2 = *w3 = 0;
  *w4 = *method;
  *w5 = 1;
  if (n < 1 || nc < 1 || rkval == nullptr || x == nullptr) return;
  // Two liquids: the K-values over either one rank the components by that liquid alone; the
  // stage's split is between the vapour and the whole liquid.
  const Real* k = rkval;
  if (rdr3x4 != nullptr && (rdr3x4[0].i & 1) != 0 && yw != nullptr && work1 != nullptr) {
    for (Int e = 0; e < n * nc; ++e) work1[e] = x[e] > 0.0 && given(x[e]) && given(yw[e]) ? yw[e] / x[e] : rmiss();
    k = work1;
  }
  Int lk = 0, hk = 0;
  if (*method != 3 && userkeys != nullptr && userkeys[0] >= 2) {
    // The input names components by their engine numbers; the column may hold only some of them.
    auto position = [&](Int c) {
      if (idxcl == nullptr) return c >= 1 && c <= nc ? c : Int{0};
      for (Int i = 1; i <= nc; ++i)
        if (idxcl[i - 1] == c) return i;
      return Int{0};
    };
    lk = position(userkeys[1]), hk = position(userkeys[2]);
    if (lk == 0 || hk == 0 || lk == hk) lk = hk = 0;
  } else {
    own_keys(n, nc, k, x, lk, hk);
  }
  Int with = 0;
  for (Int j = 1; j <= n; ++j) {
    const bool ok = lk > 0 && hk > 0;
    iv1[j - 1] = ok ? lk : 0;
    iv3[j - 1] = ok ? hk : 0;
    iv2[2 * j - 2] = ok ? lk : 0;
    iv2[2 * j - 1] = ok ? hk : 0;
    iv4[j - 1] = ok ? 0 : 1;
    if (ok) ++with;
    for (Int i = 1; i <= nc; ++i) {
      const Int e = (j - 1) * nc + (i - 1);
      if (keys1 && keys2) component_words(idxcl ? idxcl[i - 1] : i, keys1[e], keys2[e]);
      if (keys3) keys3[e] = pack(i == lk && ok ? "L" : i == hk && ok ? "H" : " ");
    }
  }
  *w1 = lk, *w2 = hk, *w3 = with;
  *w5 = lk > 0 && hk > 0 ? 0 : 1;
}

void COLT_COLTAR(const Int* nstg, const Int* ncl, const Real* /*vto*/, const Real* vout, const Real* /*yw*/,
                 const Real* y, const Real* /*marker*/, const Real* lout, const Real* x, const Real* t,
                 const Real* lint, const Real* hv, const Real* vint, const Real* hl, const Real* /*hfeed*/,
                 const Real* sv, const Real* sfeed, const Real* sl, const Real* q, Real* hdef, Real* emin,
                 const Int* keys, Real* lmin, Real* vmin, Real* exloss, Real* carnot, Int* failed, Int* skip,
                 Real* eact, const Real* /*qsub*/, const Real* t0) {
  const Int n = *nstg, nc = *ncl;
  const Real miss = rmiss(), T0 = *t0;
  *skip = 1;
  if (n < 2 || nc < 1) return;
  Int points = 0;
  for (Int j = 1; j <= n; ++j) {
    const Int s = j - 1;
    hdef[s] = emin[s] = eact[s] = lmin[s] = vmin[s] = exloss[s] = carnot[s] = miss;
    failed[s] = 1;
    carnot[s] = given(t[s]) && t[s] > 0.0 ? 1.0 - T0 / t[s] : miss;
    // Exergy loss from the stage's entropy balance (all its streams and its heat at T).
    const Real lin = j > 1 ? lint[s - 1] : 0.0, vin = j < n ? vint[s + 1] : 0.0;
    const Real slin = j > 1 ? sl[s - 1] : 0.0, svin = j < n ? sv[s + 1] : 0.0;
    if (given(sl[s]) && given(sv[s]) && given(slin) && given(svin) && given(sfeed[s]) && given(t[s]) && t[s] > 0.0) {
      const Real qj = given(q[s]) ? q[s] : 0.0;
      const Real made = lout[s] * sl[s] + vout[s] * sv[s] - lin * slin - vin * svin - sfeed[s] - qj / t[s];
      exloss[s] = T0 * made;
    }
    // The cut: below the stage, above it for the bottom stage.
    const Int up = j < n ? j + 1 : j, down = j < n ? j : j - 1;  // stages of the vapour and liquid crossing it
    const Int lk = keys[2 * s], hk = keys[2 * s + 1];
    if (lk < 1 || hk < 1 || lk > nc || hk > nc) continue;
    const Real V = vint[up - 1], L = lint[down - 1];
    if (!given(V) || !given(L) || !given(hv[up - 1]) || !given(hl[down - 1]) || !given(hv[s]) || !given(hl[s]))
      continue;
    Real net = 0.0;
    for (Int i = 1; i <= nc; ++i) net += V * at(y, nc, i, up) - L * at(x, nc, i, down);
    const Real dl = V * at(y, nc, lk, up) - L * at(x, nc, lk, down);
    const Real dh = V * at(y, nc, hk, up) - L * at(x, nc, hk, down);
    const Real xl = at(x, nc, lk, j), xh = at(x, nc, hk, j), yl = at(y, nc, lk, j), yh = at(y, nc, hk, j);
    if (!(xl > 0.0 && xh > 0.0)) continue;
    const Real kl = yl / xl, kh = yh / xh;
    if (!(kl > kh) || !std::isfinite(kl - kh)) continue;
    // Neither minimum flow can be negative: across a cut with a net upward flow the vapour carries
    // at least that flow (the liquid distillate of a total condenser), and a net downward one is
    // carried by the liquid.
    const Real v = std::max({(dl / xl - dh / xh) / (kl - kh), net, 0.0});
    if (!std::isfinite(v)) continue;
    vmin[s] = v;
    lmin[s] = v - net;
    emin[s] = v * hv[s] - lmin[s] * hl[s];
    eact[s] = V * hv[up - 1] - L * hl[down - 1];
    hdef[s] = eact[s] - emin[s];
    // A stage that would need more vapour than it has is one where the components other than the
    // keys do not follow the keys' pinch: the values stand, the check says so.
    failed[s] = hdef[s] < -1e-6 * std::abs(eact[s]) ? 2 : 0;
    ++points;
  }
  if (points > 0) *skip = 0;
}

void COLT_KEYERR(const Int* /*imiss*/, const Int* nstg, const Int* /*iv3*/, const Int* /*iv4*/, const Int* /*iv5*/,
                 const Int* failed, const Int* /*w1*/, const Int* /*w2*/, const Int* /*w3*/, const Int* /*w4*/,
                 Int* skip, const Int* level, const Int* /*fw*/, Real* /*work*/, const Int* w5) {
  if (*w5 != 0 || *skip != 0) {
    *skip = 1;
    say(2, 1, level,
        {"      NO LIGHT AND HEAVY KEY COMPONENTS WERE FOUND, OR NO STAGE HAS A",
         "      MINIMUM-FLOW POINT. COLUMN TARGETING THERMAL ANALYSIS IS SKIPPED."});
    return;
  }
  std::string stages;
  Int count = 0;
  for (Int j = 1; j <= *nstg && failed; ++j)
    if (failed[j - 1] == 2) {
      if (count < 12) stages += (count ? ", " : "") + std::to_string(j);
      ++count;
    }
  if (count == 0) return;
  if (count > 12) stages += ", ...";
  say(3, 2, level,
      {"      THE KEY-COMPONENT MINIMUM VAPOR FLOW EXCEEDS THE ACTUAL ONE ON STAGE(S)",
       "      " + stages + ": THE OTHER COMPONENTS DO NOT FOLLOW THE KEYS' PINCH",
       "      THERE, AND THE ENTHALPY DEFICITS OF THESE STAGES ARE NEGATIVE."});
}

void COLT_VMINCV(const Int* nstg, const Int* ncl, const Int* idxcl, const Real* comp, const Real* flow,
                 const Int* /*mode*/, Real* mass, const Word* volusm, Real* stdvol) {
  const Int n = *nstg, nc = *ncl;
  const Real miss = rmiss();
  // The report's switch decides the standard volumes; a component without one still leaves them out.
  const bool volumes = volusm && (volusm->i & 1) != 0 && PPUTL_HASVL(ncl, idxcl) == 1;
  for (Int j = 0; j < n; ++j) {
    const Real f = flow[j];
    const Real* z = comp + j * nc;
    const Real m = given(f) ? f * PPUTL_AVEMW(ncl, idxcl, z) : miss;
    const Real v = given(f) && volumes ? f * PPUTL_AVEVL(ncl, idxcl, z) : miss;
    mass[j] = m;
    stdvol[j] = v;
  }
}
}
