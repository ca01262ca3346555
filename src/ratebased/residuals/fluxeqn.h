// The Maxwell-Stefan flux relations of one film, or one region of a divided film, written once
// on the scalar type: on Real they are the residual rows, on the dual number the same rows carry
// their derivatives, so the Jacobian form cannot drift from the residual.
//
// Rows, one per column-list component in order: a crossing component other than the reference
// gets  s A G d_i - sum_k (xbar_i N_k - xbar_k N_i) / K_ik  (s = +-1/width, vapour +), the
// reference component the energy relation (HConv - EFLUX - s A G h dT) / ESCAL, and a component
// that cannot cross this film its flux over the flow scale (first region only).
//
// Floors: binary diffusivities at 1e-20, the averaging offset at 1e-4, the correction function by
// its series near zero. Two cases the relations cannot carry are settled here:
//   - fewer than two crossing components: no pair, so no mean coefficient; the conduction term
//     is taken as zero (h = 0) and the energy row keeps the convective terms;
//   - a reference component that does not cross the film: the film would lose its energy
//     relation; its rows are written as NaN, so no Newton step can accept them.
#pragma once
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "core/dual.h"
#include "core/types.h"
#include "core/views.h"
#include "engine/numerics/dexp.h"
#include "src/ratebased/correlations/filmh.h"

namespace kdx::film {

// The scalar inputs of one call; vectors are 1-based views (Vec1) of the caller's storage.
// State and unknown-dependent quantities are S; property values at their reference states,
// their derivative arrays and the exponents are plain reals.
template <class S>
struct FluxArgs {
  Int kstg = 0, krgn = 0, vapliq = 2, kpmode = 1, kref = 0;
  Real deta = 1.0, wpos = 0.5;
  Int ncomp = 0, ntran = 0;
  Vec1<const Int> idfull, kphas, idtran, itran;  // NCOMP, NCOMP, NTRAN, NTRAN
  S pres{}, tfb1{}, tfb2{}, tre1{}, tre2{};
  Vec1<const S> xfb1, xfb2, xre1, xre2;  // NTRAN
  Vec1<const S> flux;                    // NCOMP
  S eflux{};
  const Real *pref1 = nullptr, *pref2 = nullptr, *preft = nullptr, *hrefs = nullptr, *hrefn = nullptr;
  bool lideal = true;
  const Real *prb1 = nullptr, *dprb1 = nullptr, *prb2 = nullptr, *dprb2 = nullptr;
  const Real *dbin = nullptr, *ddbin = nullptr;
  bool lhfcor = false;
  Real hconv = 0.0, hcpflx = 0.0;
  const Real *dhconv = nullptr, *dhcpfx = nullptr;
  bool lelec = false;
  S epot{};
  const Real* zchrg = nullptr;  // by identifier
  S prek{}, preh{};
  Real akexp = 1.0, ahexk = 1.0, ahexd = 0.0, escal = 1.0;
  S area{};
  bool llogm = false;
  Real g = 1.0;           // VT_VTGPAR word 8
  Real eps = 1.0e-15;     // DMS_RGLOB word 2
  Real flow_scale = 1.0;  // DU_RDREA4 word 3
};

// Work of one call, kept by the caller between calls so nothing is allocated on the way.
template <class S>
struct FluxWork {
  std::vector<S> xprp, xavg, dxre, flxt, dfrc, fric, xi, phi;
  std::vector<Real> akd;
  void size(Int ntran) {
    const auto n = size_t(std::max<Int>(ntran, 1));
    for (auto* v : {&xprp, &xavg, &dxre, &flxt, &dfrc, &fric, &xi}) v->resize(n);
    phi.resize(n * n);
    akd.resize(n * n);
  }
};

// What a call leaves besides its rows.
template <class S>
struct FluxOut {
  S akavg{}, adavg{}, h{};  // mean coefficient and diffusivity (regions 0 and 1), h before correction
  Real xfloor = 0.0;
  bool ref_missing = false;
};

inline Real xi_sign(Int vapliq) { return vapliq == 1 ? 1.0 : -1.0; }

// The numerical library's guarded exponential (arguments beyond the range of a double held at its
// edge), on the dual number through its twin.
inline Real gexp(Real x) { return VT_DEXP(&x); }
inline ad::Dual gexp(const ad::Dual& x) {
  ad::Dual r;
  const Int n = ad::live_dirs(), ld = ad::kMaxDirs;
  r.v = G_VT_DEXP(&n, &x.v, x.d, &ld, r.d, &ld);
  return r;
}

// The correction function of the film theory at position theta and its derivative, each by its
// second-order series near zero.
// The correction function of the film theory at position theta and its derivative, each by its
// second-order series near zero. For positive arguments the forms are divided through by e^phi:
// the same values, with no overflow at the large rate factors of a steep film.
template <class S>
S xi_fn(const S& phi, Real th) {
  if (std::fabs(ad::val(phi)) > 1.0e-4) {
    if (ad::val(phi) > 0.0) return phi * gexp((th - 1.0) * phi) / (1.0 - gexp(-phi));
    const S den = gexp(phi) - 1.0;
    return th == 0.0 ? phi / den : phi * gexp(th * phi) / den;
  }
  if (th == 0.0) return 1.0 + phi * (phi / 12.0 - 0.5);
  return 1.0 + phi * ((th - 0.5) + phi * (6.0 * th * th - 6.0 * th + 1.0) / 12.0);
}
template <class S>
S xi_prime(const S& phi, Real th) {
  if (std::fabs(ad::val(phi)) > 1.0e-4) {
    if (ad::val(phi) > 0.0) {
      const S q = 1.0 - gexp(-phi);
      return gexp((th - 1.0) * phi) / q * (th * phi + 1.0 - phi / q);
    }
    const S e = gexp(phi), den = e - 1.0;
    return gexp(th * phi) * (th * phi + 1.0 - phi * e / den) / den;
  }
  return (th - 0.5) + phi * ((th * th - th + 1.0 / 6.0) + th * (6.0 * th * th - 9.0 * th + 3.0) * phi / 12.0);
}

// A crossing component of this film: in both phases, or in this film's phase only.
inline bool crosses(Int kphas, Int vapliq) { return kphas == 0 || (kphas > 0 && vapliq == 1) || (kphas < 0 && vapliq != 1); }

// First-order update of a reference property to the current listed state (VTFLXH on S).
template <class S>
S update(const S& y, const FluxArgs<S>& a, Vec1<const S> x, Int mode, const S& t, const S& p, const Real* ref,
         const Real* dy, Int stride) {
  return flxh<S>(
      y, a.ncomp, a.ntran, a.itran.data(), [&](Int i) { return x(i); }, mode, [&] { return t; }, [&] { return p; },
      ref, dy, stride);
}

// Steps 1 to 5: interpolated boundary and region compositions, the driving forces.
template <class S>
void driving_forces(const FluxArgs<S>& a, FluxWork<S>& w, const S& ttil) {
  const Real wp = a.wpos;
  const auto interp = [&](const S& u, const S& v) {
    if (!a.llogm) return S((1.0 - wp) * u + wp * v);
    return logt<S>(1, true, wp, u, v);
  };
  for (Int i = 1; i <= a.ntran; ++i) {
    const auto k = size_t(i - 1);
    w.xprp[k] = interp(a.xfb1(i), a.xfb2(i));
    w.xavg[k] = interp(a.xre1(i), a.xre2(i));
    w.dxre[k] = a.xre1(i) - a.xre2(i);
    w.flxt[k] = a.flux(a.itran(i));
    w.fric[k] = S(0.0);
    w.dfrc[k] = w.dxre[k];
  }
  if (!a.lideal) {
    const Int n = a.ncomp;
    for (Int i = 1; i <= a.ntran; ++i) {
      const Int m = a.itran(i);
      S p1 = a.prb1[m - 1], p2 = a.prb2[m - 1];
      if (a.kpmode > 1) {
        // Mole fractions and pressure about each end's own reference, temperature about PREFT.
        p1 = update<S>(p1, a, a.xfb1, 0, ttil, a.pres, a.pref1, a.dprb1 + (m - 1), n);
        p1 += (ttil - a.preft[n]) * a.dprb1[(m - 1) + n * n] + (a.pres - a.pref1[n + 1]) * a.dprb1[(m - 1) + (n + 1) * n];
        p2 = update<S>(p2, a, a.xfb2, 0, ttil, a.pres, a.pref2, a.dprb2 + (m - 1), n);
        p2 += (ttil - a.preft[n]) * a.dprb2[(m - 1) + n * n] + (a.pres - a.pref2[n + 1]) * a.dprb2[(m - 1) + (n + 1) * n];
      }
      w.dfrc[size_t(i - 1)] += a.deta * w.xavg[size_t(i - 1)] * (p1 - p2);
    }
  }
  if (a.lelec && a.vapliq != 1)
    for (Int i = 1; i <= a.ntran; ++i) w.dfrc[size_t(i - 1)] += w.xavg[size_t(i - 1)] * a.epot * a.zchrg[a.idtran(i) - 1];
}

// Step 7: binary coefficients, their weighted sums, the rate-factor matrix and the friction sums.
template <class S>
void pairs(const FluxArgs<S>& a, FluxWork<S>& w, Int iref, Real xfloor, S& sd, S& sk, S& sw, S& sd1, S& sk1) {
  const Int n = a.ntran, nr = n - 1;
  const auto red = [&](Int i) { return i < iref ? i : i - 1; };
  auto phi = [&](Int r, Int q) -> S& { return w.phi[size_t((q - 1) * nr + (r - 1))]; };
  for (Int i = 1; i <= n; ++i) {
    for (Int j = i + 1; j <= n; ++j) {
      const Int ci = a.itran(i), cj = a.itran(j);
      const size_t at = size_t((cj - 1) * a.ncomp + (ci - 1));
      S d = a.dbin[at];
      if (a.kpmode > 1)
        d = update<S>(d, a, a.xfb2, 2, a.tfb2, a.pres, a.pref2, a.ddbin + at, a.ncomp * a.ncomp);
      // The floor is a reset, taken at the floor itself too: a diffusivity there carries no slope.
      if (ad::val(d) <= 1.0e-20) d = S(1.0e-20);
      S k;
      if (std::fabs(a.akexp) <= a.eps) k = a.prek;
      else if (std::fabs(a.akexp - 0.5) <= a.eps) k = a.prek * ad::sq(d);
      else if (std::fabs(a.akexp - 1.0) <= a.eps) k = a.prek * d;
      else k = a.prek * ad::pw(d, a.akexp);
      const S u = ad::ab(w.xprp[size_t(i - 1)] + xfloor) * ad::ab(w.xprp[size_t(j - 1)] + xfloor);
      sd += u * d, sk += u * k, sw += u;
      sd1 += d, sk1 += k;
      const S ni = w.flxt[size_t(i - 1)], nj = w.flxt[size_t(j - 1)];
      if (a.lhfcor && iref > 0) {
        if (i != iref && j != iref) {
          const Int ri = red(i), rj = red(j);
          phi(ri, ri) += nj / k, phi(rj, rj) += ni / k, phi(ri, rj) -= ni / k, phi(rj, ri) -= nj / k;
        } else if (i == iref) {
          const Int rj = red(j);
          for (Int r = 1; r <= nr; ++r)
            if (r != rj) phi(rj, r) += nj / k;
          phi(rj, rj) += (nj + ni) / k;
        } else {
          const Int ri = red(i);
          for (Int r = 1; r <= nr; ++r)
            if (r != ri) phi(ri, r) += ni / k;
          phi(ri, ri) += (ni + nj) / k;
        }
      }
      const S f = (nj * w.xavg[size_t(i - 1)] - ni * w.xavg[size_t(j - 1)]) / k;
      w.fric[size_t(i - 1)] += f;
      w.fric[size_t(j - 1)] -= f;
      w.akd[size_t((j - 1) * n + (i - 1))] = ad::val(d);
      w.akd[size_t((i - 1) * n + (j - 1))] = ad::val(k);
    }
    w.akd[size_t((i - 1) * n + (i - 1))] = 0.0;
  }
}

// Step 11: the correction matrix applied to the driving forces, by divided differences over the
// diagonal of the rate-factor matrix.
template <class S>
void correct(const FluxArgs<S>& a, FluxWork<S>& w, Int iref) {
  const Int n = a.ntran, nr = n - 1;
  const Real th = 1.0 - a.wpos;
  const auto pos = [&](Int r) { return r < iref ? r : r + 1; };
  const auto phi = [&](Int r, Int q) -> const S& { return w.phi[size_t((q - 1) * nr + (r - 1))]; };
  for (Int i = 1; i <= n; ++i) w.xprp[size_t(i - 1)] = w.dfrc[size_t(i - 1)];
  std::vector<S>& diag = w.xi;
  for (Int r = 1; r <= nr; ++r) diag[size_t(r - 1)] = xi_fn<S>(phi(r, r), th);
  for (Int r = 1; r <= nr; ++r) {
    S sum = diag[size_t(r - 1)] * w.xprp[size_t(pos(r) - 1)];
    for (Int q = 1; q <= nr; ++q) {
      if (q == r) continue;
      const S &pa = phi(r, r), &pb = phi(q, q);
      S m;
      if (std::fabs(ad::val(pa) - ad::val(pb)) > 1.0e-4 * (std::fabs(ad::val(pa)) + std::fabs(ad::val(pb))))
        m = (diag[size_t(r - 1)] - diag[size_t(q - 1)]) * phi(r, q) / (pa - pb);
      else
        m = xi_prime<S>(0.5 * (pa + pb), th) * phi(r, q);
      sum += m * w.xprp[size_t(pos(q) - 1)];
    }
    w.dfrc[size_t(pos(r) - 1)] = sum;
  }
}

// The flux relations of one film or region appended to res from res(neq + 1) on; neq advances by
// the rows written.
template <class S>
FluxOut<S> flux_rows(const FluxArgs<S>& a, Real xfloor, FluxWork<S>& w, Vec1<S> res, Int& neq) {
  FluxOut<S> out;
  const Int n = a.ntran;
  w.size(n);
  const Real s = xi_sign(a.vapliq) / a.deta;
  Int iref = 0;
  for (Int i = 1; i <= n; ++i)
    if (a.idtran(i) == a.kref) iref = i;
  out.ref_missing = iref == 0;
  const S tbar = (1.0 - a.wpos) * a.tre1 + a.wpos * a.tre2;
  const S ttil = (1.0 - a.wpos) * a.tfb1 + a.wpos * a.tfb2;
  driving_forces<S>(a, w, ttil);
  const Int nr = std::max<Int>(n - 1, 1);
  if (a.lhfcor) std::fill(w.phi.begin(), w.phi.begin() + nr * nr, S(0.0));
  if (xfloor <= 0.0) xfloor = 1.0e-4;
  out.xfloor = xfloor;
  S sd(0.0), sk(0.0), sw(0.0), sd1(0.0), sk1(0.0);
  pairs<S>(a, w, iref, xfloor, sd, sk, sw, sd1, sk1);
  const Int npair = n * (n - 1) / 2;
  S kbar(0.0), dbar(0.0), h(0.0);
  if (npair > 0) {
    // Offsets keep the weights positive; equal weights only if every one of them vanished.
    if (ad::val(sw) > 0.0) kbar = sk / sw, dbar = sd / sw;
    else kbar = sk1 / Real(npair), dbar = sd1 / Real(npair);
    h = a.preh * ad::pw(kbar, a.ahexk) * ad::pw(dbar, a.ahexd);
  }
  if (a.krgn <= 1) out.akavg = kbar, out.adavg = dbar;
  out.h = h;
  S e = a.hconv - a.eflux;
  if (a.kpmode > 1) {
    e = update<S>(e, a, Vec1<const S>(w.xavg.data(), n), 2, tbar, a.pres, a.hrefs, a.dhconv, 1);
    e = update<S>(e, a, Vec1<const S>(w.flxt.data(), n), 0, tbar, a.pres, a.hrefn, a.dhconv + a.ncomp + 2, 1);
  }
  if (a.lhfcor && iref > 0) {
    correct<S>(a, w, iref);
    if (ad::val(h) != 0.0) {
      S hc = a.hcpflx;
      if (a.kpmode > 1) {
        hc = update<S>(hc, a, Vec1<const S>(w.xavg.data(), n), 2, tbar, a.pres, a.hrefs, a.dhcpfx, 1);
        hc = update<S>(hc, a, Vec1<const S>(w.flxt.data(), n), 0, tbar, a.pres, a.hrefn, a.dhcpfx + a.ncomp + 2, 1);
      }
      h = h * xi_fn<S>(hc / h, 1.0 - a.wpos);
    }
  }
  e = e - s * a.area * a.g * h * (a.tre1 - a.tre2);
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  Int k = 0;
  for (Int m = 1; m <= a.ncomp; ++m) {
    if (crosses(a.kphas(m), a.vapliq)) {
      ++k, ++neq;
      if (out.ref_missing) res(neq) = S(nan);
      else if (a.idfull(m) == a.kref) res(neq) = e / a.escal;
      else res(neq) = s * a.area * a.g * w.dfrc[size_t(k - 1)] - w.fric[size_t(k - 1)];
    } else if (a.krgn <= 1) {
      ++neq;
      res(neq) = a.flux(m) / a.flow_scale;
    }
  }
  return out;
}

}  // namespace kdx::film
