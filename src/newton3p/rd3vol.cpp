// RD3VOL: molar and component volumes of an item's liquids and vapour with their temperature and
// pressure derivatives (kvalues.h), from the property monitor or from the simple models (stored
// liquid volumes; an ideal-gas vapour volume with a linear correction).
//
// In:     Vol; KDXR_RDREA8 word 7 (property sets), KDXR_RDPVAR word 6, UU_KDXC12/13 (free water),
//         PPUTL_PPGLOB word 3 (the gas constant).
// Out:    VL1, VL2, VV; with derivatives the component volumes and the T and P slopes.
// Status: Vol::status, 0 or the first failing property call's negative status.
// Kept:   none.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/uu/uu.h"
#include "src/newton3p/kvalues.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx::rd3 {
namespace {

// The monitor's request for a value with its temperature slope (1 value, 2 slope alone, 3 both).
constexpr Int kValueAndSlope = 3;

bool pvar() { return (KDXR_RDPVAR.i(rdpvar::PDERIV) & 1) != 0; }
bool free_water() { return (UU_KDXC12.i(uufw::FWON) & 1) != 0; }

struct Ctx {
  Vol& a;
  Int fwopt[6] = {};
  Int lvl = 0;
  void took(Int st) {
    if (st < 0 && a.status == 0) a.status = st;
  }
  const Int* opt(int ph) const { return ph == 2 ? &a.kop(7) : &a.kop(1); }
};

Real volume(Ctx& c, int ph, Real t, Real p, const Real* x, Int flag, Real* dvdt = nullptr) {
  Vol& a = c.a;
  Real v = 0, dv = 0;
  Int st = 0;
  if (ph == 3)
    PPMON_VOLV(&t, &p, x, &a.n, a.idx.data(), c.opt(1), &c.lvl, &flag, &v, &dv, &st);
  else
    PPMON_VOLL(&t, &p, x, &a.n, a.idx.data(), c.opt(ph), &c.lvl, &flag, &v, &dv, &st);
  c.took(st);
  if (dvdt) *dvdt = dv;
  return v;
}

void propset_phase(Ctx& c, int ph, Real t, const Real* x, Real v, RVec vn, Real& dt, Real& dp) {
  Vol& a = c.a;
  const bool fw = ph == 2 && free_water();
  c.took(molar_slopes("VMX", ph == 3 ? 'V' : 'L', fw, t, a.p, x, a.n, a.idx.data(), c.opt(ph), c.fwopt, v, vn, dt, dp,
                      a.cpwork));
}

// Component volumes by forward differences of the phase's total volume; the molar volume again
// with its temperature slope; the pressure slope by a difference.
void differences_phase(Ctx& c, int ph, Real t, const RVec& fl, Real s, const RVec& x0, Real& v, RVec vn, Real& dt,
                       Real& dp, Real dP) {
  Vol& a = c.a;
  const bool fw = ph == 2 && free_water();
  const Int w = UU_KDXC13.i(uufw::WATER);
  std::vector<Real> f(fl.begin(), fl.end()), x(f.size());
  const auto frac = [&](Real tot) {
    for (size_t j = 0; j < f.size(); ++j) x[j] = tot != 0.0 ? f[j] / tot : 0.0;
  };
  for (Int i = 1; i <= a.n; ++i) {
    vn(i) = 0.0;
    const Int code = a.kph.size() >= i ? a.kph(i) : 0;
    if (ph == 3 ? code < 0 : code > 0) continue;
    if (fw) {
      if (i == w) vn(i) = v;
      continue;
    }
    const Real f0 = f[size_t(i - 1)], d = std::max(a.eps * f0, 1.0e-10);
    f[size_t(i - 1)] = f0 + d;
    frac(s + d);
    vn(i) = (volume(c, ph, t, a.p, x.data(), 1) * (s + d) - v * s) / d;
    f[size_t(i - 1)] = f0;
  }
  // The free-water liquid keeps the fractions it came with: its volume is the second liquid's.
  if (fw)
    x.assign(x0.begin(), x0.end());
  else
    frac(s);
  v = volume(c, ph, t, a.p, x.data(), kValueAndSlope, &dt);
  if (pvar()) dp = (volume(c, ph, t, a.p + dP, x.data(), 1) - v) / dP;
}

}  // namespace

void RD3VOL(Vol& a) {
  a.status = 0;
  Ctx c{a};
  c.lvl = UU_KDXRC1.i(uurc1::PLEVEL);
  if (a.kop.size() >= 12) {
    const Int f[6] = {a.kop(11), 0, 0, 1, a.kop(11), a.kop(12)};
    std::copy(f, f + 6, c.fwopt);
  }
  const bool pv = pvar();
  if (!a.lrig) {
    const Real r = PPUTL_PPGLOB.r(3);
    if (a.mode == 1 || a.mode == 3) {
      if (a.lvol1) a.vl1 = a.vl1s;
      if (a.lvol2) a.vl2 = a.vl2s;
      if (a.lvolv) a.vv = r * a.tv / a.p + a.avv + (a.tv - a.tref) * a.bvv;
    }
    if (a.mode < 2) return;
    const auto flat = [&](bool on, Real v, RVec vn, Real& dt, Real& dp, Real slope) {
      if (!on) return;
      for (Int i = 1; i <= a.n; ++i) vn(i) = v;
      dt = slope;
      if (pv) dp = 0.0;
    };
    flat(a.lvol1, a.vl1, a.vl1n, a.dvl1t, a.dvl1p, 0.0);
    flat(a.lvol2, a.vl2, a.vl2n, a.dvl2t, a.dvl2p, 0.0);
    flat(a.lvolv, a.vv, a.vvn, a.dvvt, a.dvvp, r / a.p + a.bvv);
    return;
  }
  if (a.mode == 1 || a.mode == 3) {
    if (a.lvol1) a.vl1 = volume(c, 1, a.t, a.p, a.x1.data(), 1);
    if (a.lvol2) a.vl2 = volume(c, 2, a.t, a.p, a.x2.data(), 1);
    if (a.lvolv) a.vv = volume(c, 3, a.tv, a.p, a.y.data(), 1);
  }
  if (a.mode < 2) return;
  if ((KDXR_RDREA8.i(rdrea8::PROPSET) & 1) != 0) {
    if (a.lvol1) propset_phase(c, 1, a.t, a.x1.data(), a.vl1, a.vl1n, a.dvl1t, a.dvl1p);
    if (a.lvol2 && !free_water()) propset_phase(c, 2, a.t, a.x2.data(), a.vl2, a.vl2n, a.dvl2t, a.dvl2p);
    if (a.lvolv) propset_phase(c, 3, a.tv, a.y.data(), a.vv, a.vvn, a.dvvt, a.dvvp);
    if (a.lvol2 && free_water()) propset_phase(c, 2, a.t, a.x2.data(), a.vl2, a.vl2n, a.dvl2t, a.dvl2p);
    return;
  }
  const Real dP = std::max(a.eps * a.p, 0.01);
  if (a.lvol1) differences_phase(c, 1, a.t, a.fl1, a.sl1, a.x1, a.vl1, a.vl1n, a.dvl1t, a.dvl1p, dP);
  if (a.lvol2) differences_phase(c, 2, a.t, a.fl2, a.sl2, a.x2, a.vl2, a.vl2n, a.dvl2t, a.dvl2p, dP);
  if (a.lvolv) differences_phase(c, 3, a.tv, a.fv, a.sv, a.y, a.vv, a.vvn, a.dvvt, a.dvvp, dP);
}

}  // namespace kdx::rd3
