// PRPDVL, PRPDVV: molar volume of one stage's liquid (PRPDVL) or vapour (PRPDVV) for the reaction
// terms of the two-phase Newton system and, in derivative mode, its partial molar volumes and its
// temperature and pressure derivatives; PRPDVL also gives the free-water liquid's volume on stage
// 1 of a column with free water.
//
// In:  stage j (PRPDVV does not read it), the dimension record (word 1 NC), T (TV for the
//      vapour), P, the phase's mole fractions, component flows and total flow, the component
//      numbers, the stage's six-word property-option record, the volume (derivative mode: the
//      value mode's result at the same state), the component phase codes, the request (0 value,
//      else derivatives) and the relative step of the difference route.
// Out: value mode the volume (and UU_KDXC11 word 16); derivative mode the partial molar volumes,
//      dV/dT, with KDXR_RDPVAR word 6 dV/dP (and UU_KDXC11 words 17, 18). Bit 0 of KDXR_RDREA8
//      word 7 takes the derivatives from the property monitor's property sets, else from forward
//      differences, where the fractions come back as the flows over the total.
// Status (returned): 0, or the property monitor's first negative status; every output is still
//      finite. Kept state: none (the flows the difference route moves are restored exactly).
#include <algorithm>
#include <string>
#include <vector>

#include "engine/props/ppmon.h"
#include "engine/uu/uu.h"
#include "src/newton2p/volumes.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "engine/uu/words.h"

namespace kdx {
namespace {

constexpr Int kField = 32;        // characters of a property name or phase field
constexpr Real kFlowStep = 1e-10;  // smallest flow step
constexpr Real kTempStep = 1e-3;   // smallest temperature step, K
constexpr Real kPresStep = 1e-2;   // smallest pressure step, N/m2

bool bit(Int w) { return (w & 1) != 0; }

std::string field(const std::vector<std::string>& names) {
  std::string f;
  for (const auto& s : names) f += s + std::string(size_t(kField) - s.size(), ' ');
  return f;
}

// One phase's calls on the property monitor, the first failure kept.
struct Volumes {
  bool liquid = true;
  const Int* opt = nullptr;
  Int status = 0;

  Real at(Real t, Real p, const Real* z, Int n, const Int* idx, const Int* rec) {
    const Int level = UU_KDXRC1.i(uurc1::PLEVEL), one = 1;
    Real v = 0, unused = 0;
    Int st = 0;
    if (liquid)
      PPMON_VOLL(&t, &p, z, &n, idx, rec, &level, &one, &v, &unused, &st);
    else
      PPMON_VOLV(&t, &p, z, &n, idx, rec, &level, &one, &v, &unused, &st);
    if (st < 0 && status == 0) status = st;
    return v;
  }
  // Property sets at (t, p, z): the results into work, the start of each name into starts.
  void sets(Real t, Real p, const Real* z, Int n, const Int* idx, const Int* rec, const std::vector<std::string>& names,
            Int len, Real* work, std::vector<Int>& starts) {
    const std::string f = field(names), ph = std::string(liquid ? "L" : "V") + std::string(size_t(kField) - 1, ' ');
    const Int count = Int(names.size()), level = UU_KDXRC1.i(uurc1::PLEVEL), one = 1, nl = kField;
    starts.assign(size_t(count), 1);
    std::fill(work, work + len, 0.0);
    Int st = 0;
    PPMON_CALPRP(&t, &p, z, &one, &n, idx, rec, &level, &one, f.data(), &count, ph.data(), &one, work, &len,
                 starts.data(), &st, &nl, &nl);
    if (st < 0 && status == 0) status = st;
    for (Int& s : starts) s = std::clamp<Int>(s, 1, len);
  }
};

// The free-water liquid: pure water with the free-water option set of the stage's record.
struct FreeWater {
  bool on = false;
  Int rec[6] = {0, 0, 0, 1, 0, 0};
  Int water = 0;
  const Real one = 1.0;
};

Int volume(bool liquid, Int j, const Int* dims, Real t, Real p, Real* z, Real* f, Real& ft, const Int* idx,
           const Int* opt, Real& v, Real* vbar, Real& dvdt, Real& dvdp, Real* work, const Int* code, Int deriv, Real r) {
  const Int n = dims[0];
  Volumes vol;
  vol.liquid = liquid;
  FreeWater fw;
  fw.on = liquid && j == 1 && bit(UU_KDXC12.i(uufw::FWON));
  fw.rec[0] = opt[4], fw.rec[4] = opt[4], fw.rec[5] = opt[5];
  fw.water = UU_KDXC13.i(uufw::WATERID);
  const Int single = 1;
  const bool pderiv = KDXR_RDPVAR.on(rdpvar::PDERIV);

  // Value mode.
  if (deriv == 0) {
    v = vol.at(t, p, z, n, idx, opt);
    if (fw.on) UU_KDXC11.r(kdxc11::VW) = vol.at(t, p, &fw.one, single, &fw.water, fw.rec);
    return vol.status;
  }

  // Derivative mode, property-set route.
  if (KDXR_RDREA8.on(rdrea8::PROPSET)) {
    std::vector<Int> at;
    std::vector<std::string> names = {"VMX.DN", "VMX.DT"};
    if (pderiv) names.push_back("VMX.DP");
    vol.sets(t, p, z, n, idx, opt, names, pderiv ? n + 2 : n + 1, work, at);
    for (Int i = 1; i <= n; ++i) vbar[i - 1] = work[at[0] + i - 2] + v;
    dvdt = work[at[1] - 1];
    if (pderiv) dvdp = work[at[2] - 1];
    if (fw.on) {
      names = {"VMX.DT"};
      if (pderiv) names.push_back("VMX.DP");
      vol.sets(t, p, &fw.one, single, &fw.water, fw.rec, names, pderiv ? 2 : 1, work, at);
      UU_KDXC11.r(kdxc11::DVWDT) = work[at[0] - 1];
      if (pderiv) UU_KDXC11.r(kdxc11::DVWDP) = work[at[1] - 1];
    }
    return vol.status;
  }

  // Derivative mode, difference route: one forward step in each flow of the phase, then in T
  // and P. The flows and the total come back exactly as they were.
  const std::vector<Real> entry(z, z + n);
  for (Int i = 1; i <= n; ++i) {
    vbar[i - 1] = 0.0;
    if (liquid ? code[i - 1] > 0 : code[i - 1] < 0) continue;
    const Real d = std::max(r * f[i - 1], kFlowStep);
    const Real fi = f[i - 1], total = ft;
    ft = total + d;
    f[i - 1] = fi + d;
    for (Int k = 0; k < n; ++k) z[k] = f[k] / ft;
    const Real vd = vol.at(t, p, z, n, idx, opt);
    vbar[i - 1] = (vd * ft - v * total) / d;
    ft = total;
    f[i - 1] = fi;
  }
  // A phase without flow keeps the fractions it came with: there is nothing to divide.
  for (Int k = 0; k < n; ++k) z[k] = ft > 0.0 ? f[k] / ft : entry[size_t(k)];
  const Real dt = std::max(r * t, kTempStep);
  dvdt = (vol.at(t + dt, p, z, n, idx, opt) - v) / dt;
  if (fw.on)
    UU_KDXC11.r(kdxc11::DVWDT) =
        (vol.at(t + dt, p, &fw.one, single, &fw.water, fw.rec) - UU_KDXC11.r(kdxc11::VW)) / dt;
  if (pderiv) {
    const Real dp = std::max(r * p, kPresStep);
    dvdp = (vol.at(t, p + dp, z, n, idx, opt) - v) / dp;
    if (fw.on)
      UU_KDXC11.r(kdxc11::DVWDP) =
          (vol.at(t, p + dp, &fw.one, single, &fw.water, fw.rec) - UU_KDXC11.r(kdxc11::VW)) / dp;
  }
  return vol.status;
}

}  // namespace

Int PRPDVL(const Int& j, const Int* dims, const Real& t, const Real& p, Real* x, Real* l, Real& lt, const Int* idx,
           const Int* opt, Real& vl, Real* vbar, Real& dvdt, Real& dvdp, Real* work, const Int* code, const Int& deriv,
           const Real& r) {
  return volume(true, j, dims, t, p, x, l, lt, idx, opt, vl, vbar, dvdt, dvdp, work, code, deriv, r);
}

Int PRPDVV(const Int& /*j*/, const Int* dims, const Real& tv, const Real& p, Real* y, Real* v, Real& vt,
           const Int* idx, const Int* opt, Real& vv, Real* vbar, Real& dvdt, Real& dvdp, Real* work, const Int* code,
           const Int& deriv, const Real& r) {
  return volume(false, 0, dims, tv, p, y, v, vt, idx, opt, vv, vbar, dvdt, dvdp, work, code, deriv, r);
}

}  // namespace kdx
