// PRPLVD: fugacity coefficients and molar enthalpies of one liquid and one vapour (and of pure
// free water when the column carries it) at a given temperature and pressure, with their
// temperature derivatives and, on request, their derivatives with respect to each phase's
// component flows and the pressure: forward differences, or the property monitor's named
// derivatives when the analytic switch (KDXR_RDREA8 word 7) is on.
// In: the phases' component flows (perturbed in place during the difference steps and restored),
// the component list, the six-word property-option record (switched to pure water for a
// water-only liquid and restored). Out: the values and derivatives of the argument list.
// No status (the property calls' error words are not examined), no message, no kept state.
//
// A phase whose flows add up to nothing has no composition to move: its flow derivatives are
// zero (the analytic form divides by that sum, the difference form would step from an empty
// phase onto a pure component).
#include <algorithm>
#include <string>
#include <vector>

#include "engine/flash/entries.h"
#include "engine/props/ppmon.h"
#include "engine/uu/uu.h"
#include "src/newton2p/feedsplit.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {
namespace {

constexpr Int kNameLen = 32;

struct PhaseCall {
  Int n;
  Real t, p;
  const Int* ids;
  const Int* opt;
  Int level;
};

// Fugacity coefficients and enthalpy of a liquid (x) or vapour (y), with temperature derivatives
// when code is 3.
void phase_values(const PhaseCall& c, bool liquid, const Real* comp, Int code, Real* phi, Real& h, Real* dphi,
                  Real& dh) {
  Int ctrl = 1, zero = 0, status = 0;
  Real s = 0, g = 0, v = 0, ds = 0, dg = 0, dv = 0;
  std::vector<Real> none(size_t(c.n), 0.0);
  Real* dp = dphi != nullptr ? dphi : none.data();
  if (liquid)
    PPMON_LMTHMY(&c.t, &c.p, comp, comp, &c.n, c.ids, c.opt, &c.level, &ctrl, &code, &code, &zero, &zero, &zero, phi,
                 &h, &s, &g, &v, dp, &dh, &ds, &dg, &dv, &status);
  else
    PPMON_VMTHRM(&c.t, &c.p, comp, &c.n, c.ids, c.opt, &c.level, &ctrl, &code, &code, &zero, &zero, &zero, phi, &h, &s,
                 &g, &v, dp, &dh, &ds, &dg, &dv, &status);
}

// Pure free water: its fugacity coefficient phiW and the coefficient of water in the liquid x
// (into philw), with temperature derivatives when code is 3.
void water_values(const PhaseCall& c, const Real* x, Int code, Real& phiw, Real& philw, Real& dphiw, Real& dphilw) {
  Int zero = 0, one = 1, status = 0;
  const Int mw = code, ml = code == 0 ? 1 : code;
  Real kw = 0, k1w = 0, sw = 0, dkw = 0, dk1w = 0, dsw = 0, phivw = 1.0, dphivw = 0.0;
  (void)one;
  PPMON_WATMON(&c.t, &c.p, x, &c.n, c.ids, c.opt, &c.level, &mw, &ml, &zero, &zero, &zero, &phiw, &philw, &kw, &k1w,
               &sw, &dphiw, &dphilw, &dkw, &dk1w, &dsw, &phivw, &dphivw, &status);
}

// Pure free water's molar enthalpy with the free-water option record.
void water_enthalpy(const PhaseCall& c, const Int* fwopt, Int code, Real& h, Real& dh) {
  const Real one = 1.0;
  const Int n = 1, ctrl = 1, wid = UU_KDXC13.i(uufw::WATERID);
  Int status = 0;
  PPMON_ENTHL(&c.t, &c.p, &one, &n, &wid, fwopt, &c.level, &ctrl, &code, &h, &dh, &status);
}

// Named derivatives of one phase at composition comp: "PHIMX.DN", "HMX.DN" (per mole of the
// phase), "PHIMX.DP", "HMX.DP"; the flow derivatives only when flows is set.
void named_derivatives(const PhaseCall& c, bool liquid, const Real* comp, bool flows, Real total, Real* dphidn,
                       Real* dhdn, Real* dphidp, Real& dhdp, Real* work) {
  const Int n = c.n;
  std::vector<std::string> names;
  if (flows) names = {"PHIMX.DN", "HMX.DN"};
  names.push_back("PHIMX.DP");
  names.push_back("HMX.DP");
  std::string field;
  for (const auto& s : names) field += s + std::string(size_t(kNameLen) - s.size(), ' ');
  const Int count = Int(names.size()), len = flows ? n * (n + 2) + 1 : n + 1;
  std::vector<Int> starts(size_t(count), 1);
  const Int one = 1, nl = kNameLen, pl = 1;
  Int status = 0;
  std::fill(work, work + len, 0.0);
  PPMON_CALPRP(&c.t, &c.p, comp, &one, &n, c.ids, c.opt, &c.level, &one, field.data(), &count, liquid ? "L" : "V",
               &one, work, &len, starts.data(), &status, &nl, &pl);
  Int k = 0;
  if (flows) {
    const Real* a = work + (starts[0] - 1);
    const Real* b = work + (starts[1] - 1);
    for (Int e = 0; e < n * n; ++e) dphidn[e] = total > 0.0 ? a[e] / total : 0.0;
    for (Int e = 0; e < n; ++e) dhdn[e] = total > 0.0 ? b[e] / total : 0.0;
    k = 2;
  }
  const Real* pp = work + (starts[size_t(k)] - 1);
  std::copy(pp, pp + n, dphidp);
  dhdp = work[starts[size_t(k + 1)] - 1];
}

}  // namespace

void PRPLVD(const Int& n, const Real& t, const Real& p, Real* fl, Real* fv, Real* x, Real* y, const Int* ids, Int* opt,
            Real* phil, Real* phiv, Real& phiw, Real& hl, Real& hv, Real& hw, Real* dphildn, Real* dphildt,
            Real* dphildp, Real* dphivdn, Real* dphivdt, Real* dphivdp, Real& dphiwdt, Real& dphiwdp, Real* dhldn,
            Real& dhldt, Real& dhldp, Real* dhvdn, Real& dhvdt, Real& dhvdp, Real& dhwdt, Real& dhwdp, Real* work,
            const Word& fw, const Word& wonly, const Int& level, const Int& code, const Real& pert) {
  const bool free_water = (fw.i & 1) != 0, water_only = (wonly.i & 1) != 0;
  const Int w = UU_KDXC13.i(uufw::WATER);
  const bool has_w = w >= 1 && w <= n;
  Real sl = 0.0, sv = 0.0;
  FLSH_NORMX(fl, x, &n, &sl);
  FLSH_NORMX(fv, y, &n, &sv);

  // A water-only liquid is pure water under the free-water property method.
  const Int saved[6] = {opt[0], opt[1], opt[2], opt[3], opt[4], opt[5]};
  if (water_only) opt[0] = opt[4], opt[2] = 0, opt[3] = 1, opt[5] = 3;
  const Int fwopt[6] = {saved[4], 0, 0, 1, saved[4], saved[5]};
  PhaseCall c{n, t, p, ids, opt, level};
  const bool temps = code == 3;
  Real dummy = 0.0;

  if (code == 1 || code == 3) {
    phase_values(c, true, x, code, phil, hl, temps ? dphildt : nullptr, temps ? dhldt : dummy);
    if (free_water && !water_only && has_w) {
      Real dw = 0.0, dlw = 0.0;
      water_values(c, x, code, phiw, phil[w - 1], dw, dlw);
      if (temps) dphiwdt = dw, dphildt[w - 1] = dlw;
      water_enthalpy(c, fwopt, code, hw, temps ? dhwdt : dummy);
    } else if (free_water && has_w) {
      phiw = phil[w - 1], hw = hl;
      if (temps) dphiwdt = dphildt[w - 1], dhwdt = dhldt;
    }
    phase_values(c, false, y, code, phiv, hv, temps ? dphivdt : nullptr, temps ? dhvdt : dummy);
  }

  if (code == 2 || code == 3) {
    const bool analytic = KDXR_RDREA8.on(rdrea8::PROPSET);
    const size_t nn = size_t(n) * size_t(n);
    if (water_only) {
      std::fill(dphildn, dphildn + nn, 0.0), std::fill(dphivdn, dphivdn + nn, 0.0);
      std::fill(dhldn, dhldn + n, 0.0), std::fill(dhvdn, dhvdn + n, 0.0);
    }
    if (analytic) {
      named_derivatives(c, true, x, !water_only, sl, dphildn, dhldn, dphildp, dhldp, work);
      named_derivatives(c, false, y, !water_only, sv, dphivdn, dhvdn, dphivdp, dhvdp, work);
      if (free_water && !water_only && has_w) {
        const Real one = 1.0;
        const Int wid = UU_KDXC13.i(uufw::WATERID);
        PhaseCall cw{1, t, p, &wid, fwopt, level};
        Real d = 0.0, dh = 0.0;
        named_derivatives(cw, true, &one, false, 1.0, nullptr, nullptr, &d, dh, work);
        dphiwdp = d, dhwdp = dh;
      } else if (free_water && has_w) {
        dphiwdp = dphildp[w - 1], dhwdp = dhldp;
      }
    } else {
      std::vector<Real> ph(static_cast<size_t>(n), 0.0), xs(static_cast<size_t>(n), 0.0);
      Real h = 0.0, phw = 0.0;
      // Flows, phase by phase: each raised by its step, the phase evaluated at the raised sum.
      auto flows = [&](bool liquid, Real* f, Real sum, const Real* phi0, Real h0, Real* dphi, Real* dh) {
        for (Int k = 0; k < n; ++k) {
          if (!(sum > 0.0)) {
            std::fill(dphi + size_t(k) * size_t(n), dphi + size_t(k + 1) * size_t(n), 0.0);
            dh[k] = 0.0;
            continue;
          }
          const Real f0 = f[k], d = std::max(pert * f0, 1.0e-10);
          f[k] = f0 + d;
          for (Int i = 0; i < n; ++i) xs[size_t(i)] = f[i] / (sum + d);
          phase_values(c, liquid, xs.data(), 1, ph.data(), h, nullptr, dummy);
          if (liquid && free_water && has_w) {
            Real dw = 0.0, dlw = 0.0;
            water_values(c, xs.data(), 0, phw, ph[size_t(w - 1)], dw, dlw);
          }
          for (Int i = 0; i < n; ++i) dphi[size_t(k) * size_t(n) + size_t(i)] = (ph[size_t(i)] - phi0[i]) / d;
          dh[k] = (h - h0) / d;
          f[k] = f0;
        }
      };
      if (!water_only) {
        flows(true, fl, sl, phil, hl, dphildn, dhldn);
        flows(false, fv, sv, phiv, hv, dphivdn, dhvdn);
      }
      // Pressure.
      const Real dp = std::max(pert * p, 0.01);
      PhaseCall cp = c;
      cp.p = p + dp;
      phase_values(cp, true, x, 1, ph.data(), h, nullptr, dummy);
      Real phwp = phiw, hwp = hw;
      if (free_water && !water_only && has_w) {
        Real dw = 0.0, dlw = 0.0;
        water_values(cp, x, 1, phwp, ph[size_t(w - 1)], dw, dlw);
        water_enthalpy(cp, fwopt, 1, hwp, dummy);
      }
      for (Int i = 0; i < n; ++i) dphildp[i] = (ph[size_t(i)] - phil[i]) / dp;
      dhldp = (h - hl) / dp;
      if (free_water && has_w) {
        if (water_only)
          dphiwdp = dphildp[w - 1], dhwdp = dhldp;
        else
          dphiwdp = (phwp - phiw) / dp, dhwdp = (hwp - hw) / dp;
      }
      phase_values(cp, false, y, 1, ph.data(), h, nullptr, dummy);
      for (Int i = 0; i < n; ++i) dphivdp[i] = (ph[size_t(i)] - phiv[i]) / dp;
      dhvdp = (h - hv) / dp;
    }
  }
  std::copy(saved, saved + 6, opt);
}

}  // namespace kdx
