// Storage for the arrays of one K-value call (kvalues.h).
#include "src/newton3p/kvalues.h"

namespace kdx::rd3 {

// Sizes the output and scratch arrays once for nc components; bind() then lends them out as views,
// so this object must outlive each record it has bound.
KvlArrays::KvlArrays(Int nc) : n(nc) {
  const size_t s = size_t(n > 0 ? n : 0), m = s * s;
  for (auto* v : {&xk1,    &xk2,    &xk3,    &gam1,   &gam2,   &phi1,   &phi2,   &phiv,   &dk1l1,  &dk1t,
                  &dk1p,   &dk2l2,  &dk2t,   &dk2p,   &dk3l1,  &dk3l2,  &dk3t,   &dk3p,   &dgam1l, &dgam1t,
                  &dgam1p, &dgam2l, &dgam2t, &dgam2p, &dphi1t, &dphi1p, &dphi2t, &dphi2p, &dphivt, &dphivp})
    v->assign(s, 0.0);
  for (auto* v : {&dk1n1, &dk1nv, &dk2n2, &dk2nv, &dk3n1, &dk3n2, &dgam1n, &dgam2n, &dphi1n, &dphi2n, &dphivn})
    v->assign(m, 0.0);
  // Overrides the zeros set above: where no activity coefficient is formed, gamma stays at the
  // ideal value 1.
  gam1.assign(s, 1.0), gam2.assign(s, 1.0);
  // work holds phi in its first N words and gamma in the next N. cpwork takes an N x N composition
  // block plus temperature and pressure blocks of N each: for N = 3, 9 + 3 + 3 = 15 words, and 2
  // more.
  work.assign(2 * s, 0.0), cpwork.assign(s * (s + 2) + 2, 0.0);
}

// Works on a copy of the record, so inputs and scalars pass through unchanged. Nothing is cleared,
// so values from one call remain for a later derivative pass.
Kvl KvlArrays::bind(Kvl a) {
  const auto v = [](std::vector<Real>& r) { return RVec(r.data(), Int(r.size())); };
  const auto m = [this](std::vector<Real>& r) { return RMat(r.data(), n, n); };
  a.xk1 = v(xk1), a.xk2 = v(xk2), a.xk3 = v(xk3), a.gam1 = v(gam1), a.gam2 = v(gam2);
  a.phi1 = v(phi1), a.phi2 = v(phi2), a.phiv = v(phiv), a.work = v(work), a.cpwork = v(cpwork);
  a.dk1n1 = m(dk1n1), a.dk1nv = m(dk1nv), a.dk2n2 = m(dk2n2), a.dk2nv = m(dk2nv), a.dk3n1 = m(dk3n1);
  a.dk3n2 = m(dk3n2), a.dgam1n = m(dgam1n), a.dgam2n = m(dgam2n), a.dphi1n = m(dphi1n), a.dphi2n = m(dphi2n);
  a.dphivn = m(dphivn);
  a.dk1l1 = v(dk1l1), a.dk1t = v(dk1t), a.dk1p = v(dk1p), a.dk2l2 = v(dk2l2), a.dk2t = v(dk2t), a.dk2p = v(dk2p);
  a.dk3l1 = v(dk3l1), a.dk3l2 = v(dk3l2), a.dk3t = v(dk3t), a.dk3p = v(dk3p);
  a.dgam1l = v(dgam1l), a.dgam1t = v(dgam1t), a.dgam1p = v(dgam1p), a.dgam2l = v(dgam2l), a.dgam2t = v(dgam2t);
  a.dgam2p = v(dgam2p), a.dphi1t = v(dphi1t), a.dphi1p = v(dphi1p), a.dphi2t = v(dphi2t), a.dphi2p = v(dphi2p);
  a.dphivt = v(dphivt), a.dphivp = v(dphivp);
  return a;
}

}  // namespace kdx::rd3
