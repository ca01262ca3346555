// RDRXCB: the salt-saturation test after a Newton solve with salt chemistry. For every stage and
// every salt reaction of its chemistry set the saturation index SI = sum nu ln c - ln K decides:
// SI/s2 above theta keeps the salt present (form at least 1, extent and amount lifted to the floor
// 1e-5 x total feed), otherwise the salt is absent (form 0, extent and amount 0). A stage whose
// salts changed state or needed lifting gets its reaction source terms rebuilt from the extents;
// every stage with salt reactions gets its solid-phase summary (group totals, the composition in
// each group, total solids).
//
// In:  the chemistry sets' count and position records (7 words a set), each stage's set, ln K by
//      instance, basis codes, stoichiometry and salt components by reaction position, the engine
//      component numbers, both liquids' fractions, molar volumes and activity coefficients, the
//      three-phase test and liquid selectors, the solid groups' sizes, theta.
// Out: forms, extents and salt amounts updated; source terms and solids summary; word 6 of
//      PXDN_RDR3X4 -1 when a salt changed state (0 otherwise).
// No status, no messages, no kept state.
//
// The concentrations are those the salt rows of RXTERM use, basis by basis (stored code 6 is the
// mass concentration x MW / V in both), so that the test and the rows agree on what saturated
// means; the molality basis floors the water fraction as the rows do; and a salt reaction's
// coefficients, code and salt component are read at its salt position everywhere.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/props/pputl.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/reactions.h"
#include "src/records/records.h"
#include "src/shared/weights.h"

namespace kdx {
namespace {

constexpr Real kTiny = 1.0e-35;
constexpr int kSetWords = 7;

// The selected liquid of one stage.
struct Liquid {
  const Real* x = nullptr;
  const Real* gamma = nullptr;
  Real V = 1.0, M = 1.0, W = 0.0;
};

// Concentration of component c (1-based) on basis b = stored code + 1.
Real concentration(const Liquid& q, Int b, Int c, Int w, const std::vector<Real>& mw) {
  const Real x = q.x[c - 1];
  switch (b) {
    case 1: case 2: return x * q.gamma[c - 1];
    case 4: return c == w ? x : x / q.W;
    case 5: return x / q.V;
    case 6: return x * mw[size_t(c - 1)] / q.M;
    case 7: return x * mw[size_t(c - 1)] / q.V;
    default: return x;
  }
}

// SI of the salt reaction at position p on the selected liquid.
Real saturation_index(const Liquid& q, Int p, Int n, const Int* code, const Real* nu, Real lnk, Int w,
                      const std::vector<Real>& mw) {
  const Real eps = DMS_RGLOB.r(dmsw::FLOOR);
  const Int b = code[p - 1] + 1;
  Real si = -lnk;
  for (Int c = 1; c <= n; ++c) {
    const Real v = nu[(p - 1) * n + c - 1];
    if (std::fabs(v) < eps) continue;
    si += v * std::log(std::max(concentration(q, b, c, w, mw), kTiny));
  }
  return si;
}

// Step 2.3: the stage's source terms from the extents of every reaction of its set.
void rebuild(Int i, Int n, Int nsolid, Int ne, Int ns, Int f, Int g, Int base, const Real* nu, const Int* saltc,
             const Real* xi, Real* gc, Real* gs) {
  std::fill_n(gc + (i - 1) * n, n, 0.0);
  std::fill_n(gs + (i - 1) * nsolid, nsolid, 0.0);
  for (Int k = 1; k <= ne + ns; ++k) {
    const bool salt = k > ne;
    const Int p = salt ? g + (k - ne) - 1 : f + k - 1;
    const Real e = xi[base + k - 1];
    for (Int c = 1; c <= n; ++c) gc[(i - 1) * n + c - 1] += nu[(p - 1) * n + c - 1] * e;
    if (salt) {
      const Int s = saltc[p - 1] - n;
      if (s >= 1 && s <= nsolid) gs[(i - 1) * nsolid + s - 1] -= e;
    }
  }
}

// Step 2.4: group totals, the composition inside each group and the total solids of stage i.
void summarise(Int i, Int nsolid, const Int* m, const Real* salt, Real* zs, Real* solids) {
  const Int ngroup = KDXR_RDNSLD.i(words::NGROUP), ld = KDXR_RDNSLD.i(words::NGROUPD);
  if (ld < 1) return;
  Real& all = solids[(i - 1) * ld + ld - 1];
  all = 0.0;
  Int first = 1;
  for (Int k = 1; k <= ngroup; ++k) {
    const Int members = m ? m[k - 1] : 0;
    Real total = 0.0;
    for (Int s = first; s < first + members && s <= nsolid; ++s) total += salt[(i - 1) * nsolid + s - 1];
    if (k < ld) solids[(i - 1) * ld + k - 1] = total;
    for (Int s = first; s < first + members && s <= nsolid; ++s)
      zs[(i - 1) * nsolid + s - 1] = total > 0.0 ? salt[(i - 1) * nsolid + s - 1] / total : 0.0;
    all += total;
    first += members;
  }
}

}  // namespace

Int salt_form_after_solve(Int form, Real si, Real solid, Real tol) {
  if (form == 0) return si > tol ? 1 : 0;
  return solid < 0.0 ? 0 : form;
}

void RDRXCB(const Int* counts, const Int* starts, const Int* set, const Real* lnk, const Int* code, const Real* nu,
            const Int* saltc, const Int* comp, const Real* x1, const Real* x2, Real* zs, Real*, Real*, Real* solids,
            Real*, Real*, Real* salt, const Real* v1, const Real* v2, const Real* g1, const Real* g2, const Int* test,
            const Int* first, const Int* m, Int* form, Real* xi, const Real& theta, Real* gc, Real* gs) {
  // Step 1.
  PXDN_RDR3X4.i(rdr3x4::SALT_CHANGED) = 0;
  const Int nsolid = KDXR_RDNSLD.i(words::NSOLID);
  if (nsolid == 0 || UU_RDREA2.i(16) == 0) return;
  const Int n = TPSR_RD3X1.i(rd3x1::NC), nst = TPSR_RD3X1.i(rd3x1::NENTRY);
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  const Real ximin = 1e-5 * KDXR_KDXRC5.r(kdxrc5::FTOT), s2 = DU_RDREA4.r(2);
  const Int w = UU_KDXC13.i(uufw::WATER);
  std::vector<Real> mw(size_t(n), 0.0);
  for (Int c = 1; c <= n; ++c) mw[size_t(c - 1)] = CMPMW(comp[c - 1]);
  Int base = 0;
  // Step 2: stage by stage.
  for (Int i = 1; i <= nst; ++i) {
    const Int s = set[i - 1];
    if (s <= 0) continue;
    const Int ne = counts[kSetWords * (s - 1)], ns = counts[kSetWords * (s - 1) + 1];
    const Int f = starts[kSetWords * (s - 1)], g = starts[kSetWords * (s - 1) + 1];
    if (ns <= 0) {
      base += ne;
      continue;
    }
    const bool tested = !three || (test && on(test[i - 1]));
    const bool use1 = !three || (first && on(first[i - 1]));
    Liquid q;
    q.x = (use1 ? x1 : x2) + (i - 1) * n;
    q.gamma = (use1 ? g1 : g2) + (i - 1) * n;
    q.V = (use1 ? v1 : v2)[i - 1];
    if (q.V == 0.0) q.V = 1.0;
    Int nn = n;
    q.M = PPUTL_AVEMW(&nn, comp, q.x);
    if (q.M <= 0.0) q.M = 1.0;
    // Step 2.1: the water factor, its fraction floored as in the salt rows.
    if (w > 0 && tested) q.W = CMPMW(UU_KDXC13.i(uufw::WATERID)) * std::max(q.x[w - 1], kTiny) / 1000.0;
    if (q.W <= 0.0) q.W = kTiny;
    bool mark = false;
    for (Int k = 1; k <= ns; ++k) {
      const Int p = g + k - 1, inst = base + ne + k;
      Int& fm = form[inst - 1];
      const Int before = fm;
      if (three && !tested) {
        xi[inst - 1] = 0.0;
        fm = std::max<Int>(fm, 1);
      } else {
        Real& amount = salt[(i - 1) * nsolid + saltc[p - 1] - n - 1];
        const Real si = saturation_index(q, p, n, code, nu, lnk[inst - 1], w, mw);
        if (si / s2 > theta) {
          fm = std::max<Int>(fm, 1);
          if (xi[inst - 1] < ximin) mark = true;
          xi[inst - 1] = std::max(xi[inst - 1], ximin);
          amount = std::max(amount, ximin);
        } else {
          fm = 0, amount = 0.0, xi[inst - 1] = 0.0;
          mark = true;
        }
      }
      if (fm != before) PXDN_RDR3X4.i(rdr3x4::SALT_CHANGED) = -1;
    }
    if (mark) rebuild(i, n, nsolid, ne, ns, f, g, base, nu, saltc, xi, gc, gs);
    if (!three || tested) summarise(i, nsolid, m, salt, zs, solids);
    base += ne + ns;
  }
}

}  // namespace kdx
