// RD3KVL: K-values of an item's three phase pairs, with the liquid activity and the fugacity
// coefficients behind them and, on request, their derivatives (kvalues.h).
//
// In:     the item's state and requests (Kvl); KDXR_RDREA5 words 1, 2 (local activity-model
//         codes), KDXR_RDPVAR word 6 (pressure derivatives), UU_KDXC12/13 (free water).
// Out:    the requested K-values, coefficients and derivative arrays; the base K factors of the
//         simple path.
// Status: Kvl::status, 0 or the failing property call's status (the rigorous path).
// Kept:   none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/pxdn/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/newton3p/kvalues.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/proptable.h"

namespace kdx::rd3 {
namespace {

Real clip(Real v) { return std::min(std::max(v, 1.0e-35), 1.0e35); }
bool pvar() { return (KDXR_RDPVAR.i(rdpvar::PDERIV) & 1) != 0; }

// Simple path, values: the local activity models, then K = alpha s gamma per pair with the base K
// factor s = exp(A + B (1/T - 1/Tref)).
void simple_values(Kvl& a, const kvl::Switches& s) {
  const Int nrec[1] = {a.n}, zero = 0;
  Real scratch[1] = {0};
  const Int code1 = KDXR_RDREA5.i(1), code2 = KDXR_RDREA5.i(2);
  if (s.needl1 && a.n > 0)
    CMBCOF(a.item, nrec, a.t, a.tref, a.fl1.data(), a.flowl1, a.gle1.data(), a.glc1.data(), a.gld1.data(),
           a.gam1.data(), scratch, scratch, scratch, zero, code1, a.kform);
  if (s.needl2 && a.n > 0)
    CMBCOF(a.item, nrec, a.t, a.tref, a.fl2.data(), a.flowl2, a.gle2.data(), a.glc2.data(), a.gld2.data(),
           a.gam2.data(), scratch, scratch, scratch, zero, code2, a.kform);
  const Real dinv = 1.0 / a.t - 1.0 / a.tref;
  if (a.lk1) {
    a.skb1 = std::exp(dinv * a.bkb1 + a.akb1);
    for (Int i = 1; i <= a.n; ++i) a.xk1(i) = clip(a.alfa1(i) * a.skb1 * a.gam1(i));
  }
  if (a.lk2) {
    a.skb2 = std::exp(dinv * a.bkb2 + a.akb2);
    for (Int i = 1; i <= a.n; ++i) a.xk2(i) = clip(a.alfa2(i) * a.skb2 * a.gam2(i));
  }
  if (a.lk3) {
    a.skb3 = std::exp(dinv * a.bkb3 + a.akb3);
    const bool act = a.kllopt == -1 || a.kllopt == 0;
    for (Int i = 1; i <= a.n; ++i)
      a.xk3(i) = clip(act ? a.alfa3(i) * a.skb3 * a.gam1(i) / a.gam2(i) : a.alfa3(i) * a.skb3);
  }
}

// The derivatives of one liquid's local activity model, into the caller's arrays where it gave
// them (the K-value derivatives need them even when the coefficients were not asked for).
struct Dgam {
  std::vector<Real> n, l, t;
};
Dgam liquid_derivs(const Kvl& a, int liquid) {
  const size_t nn = size_t(a.n);
  Dgam d{std::vector<Real>(nn * nn), std::vector<Real>(nn), std::vector<Real>(nn)};
  const Int nrec[1] = {a.n}, one = 1;
  const bool l1 = liquid == 1;
  CMBCOF(a.item, nrec, a.t, a.tref, (l1 ? a.fl1 : a.fl2).data(), l1 ? a.flowl1 : a.flowl2,
         (l1 ? a.gle1 : a.gle2).data(), (l1 ? a.glc1 : a.glc2).data(), (l1 ? a.gld1 : a.gld2).data(),
         (l1 ? a.gam1 : a.gam2).data(), d.n.data(), d.l.data(), d.t.data(), one, KDXR_RDREA5.i(l1 ? 1 : 2), a.kform);
  return d;
}

void put_gamma_derivs(const Kvl& a, const Dgam& d, const RMat& n, const RVec& l, const RVec& t, const RVec& p) {
  for (Int i = 1; i <= a.n; ++i) {
    t(i) = d.t[size_t(i - 1)];
    if (l.size() > 0) l(i) = d.l[size_t(i - 1)];
    for (Int k = 1; k <= a.n; ++k) n(i, k) = d.n[size_t(i - 1 + a.n * (k - 1))];
    // The local model has no pressure term: a pressure derivative asked for is 0, never stale.
    if (pvar() && p.size() > 0) p(i) = 0.0;
  }
}

// Simple path, derivatives: d ln K = d ln gamma - B / T^2 dT per pair, from the stored values.
void simple_derivatives(Kvl& a, const kvl::Switches& s) {
  if (a.n < 1) return;
  const Real t2 = a.t * a.t;
  Dgam g1, g2;
  if (s.needl1) {
    g1 = liquid_derivs(a, 1);
    if (a.lgam1) put_gamma_derivs(a, g1, a.dgam1n, a.dgam1l, a.dgam1t, a.dgam1p);
  }
  if (s.needl2) {
    g2 = liquid_derivs(a, 2);
    if (a.lgam2) put_gamma_derivs(a, g2, a.dgam2n, a.dgam2l, a.dgam2t, a.dgam2p);
  }
  const Int n = a.n;
  const auto at = [n](const std::vector<Real>& m, Int i, Int k) { return m[size_t(i - 1 + n * (k - 1))]; };
  const auto pair = [&](const RVec& xk, const RVec& gam, const Dgam& d, Real bkb, const RVec& dt, const RVec& dl,
                        const RMat& dnl, const RMat& dnv, const RVec& dp) {
    for (Int i = 1; i <= n; ++i) {
      const Real k = xk(i), g = gam(i);
      dt(i) = (d.t[size_t(i - 1)] / g - bkb / t2) * k;
      if (a.kform >= 2) dl(i) = d.l[size_t(i - 1)] * k / g;
      for (Int c = 1; c <= n; ++c) dnv(i, c) = 0.0, dnl(i, c) = at(d.n, i, c) * k / g;
    }
    if (pvar())
      for (Int i = 1; i <= n; ++i) dp(i) = 0.0;
  };
  if (a.lk1) pair(a.xk1, a.gam1, g1, a.bkb1, a.dk1t, a.dk1l1, a.dk1n1, a.dk1nv, a.dk1p);
  if (a.lk2) pair(a.xk2, a.gam2, g2, a.bkb2, a.dk2t, a.dk2l2, a.dk2n2, a.dk2nv, a.dk2p);
  if (!a.lk3) return;
  const bool act = a.kllopt == -1 || a.kllopt == 0;
  for (Int i = 1; i <= n; ++i) {
    const Real k = a.xk3(i);
    if (act) {
      const Real ga = a.gam1(i), gb = a.gam2(i);
      a.dk3t(i) = (g1.t[size_t(i - 1)] / ga - a.bkb3 / t2 - g2.t[size_t(i - 1)] / gb) * k;
      if (a.kform >= 2) a.dk3l2(i) = -g2.l[size_t(i - 1)] * k / gb, a.dk3l1(i) = g1.l[size_t(i - 1)] * k / ga;
      for (Int c = 1; c <= n; ++c) a.dk3n1(i, c) = at(g1.n, i, c) * k / ga, a.dk3n2(i, c) = -at(g2.n, i, c) * k / gb;
    } else {
      a.dk3t(i) = -a.bkb3 * k / t2;
      if (pvar()) a.dk3p(i) = 0.0;
      if (a.kform >= 2) a.dk3l1(i) = a.dk3l2(i) = 0.0;
      for (Int c = 1; c <= n; ++c) a.dk3n1(i, c) = a.dk3n2(i, c) = 0.0;
    }
  }
  if (act && pvar())
    for (Int i = 1; i <= n; ++i) a.dk3p(i) = 0.0;
}

}  // namespace

void RD3KVL(Kvl& a) {
  a.status = 0;
  const Int tab24 = activity_table(&a.n);
  if (!(a.lk1 || a.lk2 || a.lk3 || a.lgam1 || a.lgam2)) return;
  kvl::Switches s;
  s.tab24 = tab24;
  const bool llact = a.kllopt == -1 || a.kllopt == 0;
  s.needl1 = a.lk1 || a.lgam1 || (a.lk3 && llact);
  s.needl2 = a.lk2 || a.lgam2 || (a.lk3 && llact);
  s.needv = a.lk1 || a.lk2;
  if (!a.lrig) {
    if (a.mode == 1 || a.mode == 3) simple_values(a, s);
    if (a.mode >= 2) simple_derivatives(a, s);
    return;
  }
  const bool fw = (UU_KDXC12.i(uufw::FWON) & 1) != 0;
  s.lfwstg = fw && (a.item == 1 || (PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) & 1) != 0);
  s.lwmon = UU_KDXC13.i(uufw::WATER) != 0 && a.kop(6) <= 2;
  if (a.mode == 1 || a.mode == 3) kvl::rigorous_values(a, s);
  if (a.status != 0 || a.mode < 2) return;
  kvl::rigorous_derivatives(a, s);
}

}  // namespace kdx::rd3
