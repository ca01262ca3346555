// The dimensionless numbers of the transfer correlations at every rate-based stage of a
// rate-based packed or tray section (the last step of the report calculations): Reynolds numbers
// of both phases, the liquid's Froude, Weber and capillary numbers, and the bases of the Schmidt
// and Sherwood numbers, from the stage hydraulics the results pass left and the section's
// geometry as the sizing library gives it to the correlations.
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/sizing/vt.h"
#include "src/ratebased/correlations/brf92.h"
#include "src/ratebased/correlations/correlations.h"
#include "src/ratebased/vtreport.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/input_lists.h"

namespace kdx::rbrep {

namespace {

constexpr Real kG = 9.81;

struct Numbers {
  RVec w[9];  // VT_VTIDXR words 53 to 61
  bool bases = false;  // words 58 to 61 wanted (report option 27 is 0)
};

// The stage hydraulics of the results pass: liquid and vapour volume flows, densities and
// viscosities, the surface tension; false when any is not there.
struct Hydraulics {
  Real ql = 0, rhol = 0, mul = 0, sigma = 0, qv = 0, rhov = 0, muv = 0;
};
bool hydraulics(const Arrays& a, Int j, Hydraulics& h) {
  const Int words[7] = {1056, 1058, 1060, 1062, 1401, 1404, 1406};
  Real* v[7] = {&h.ql, &h.rhol, &h.mul, &h.sigma, &h.qv, &h.rhov, &h.muv};
  for (int k = 0; k < 7; ++k) {
    *v[k] = a.rlist(words[k], j);
    if (!input::given(*v[k]) || (k != 0 && k != 4 && !(*v[k] > 0.0))) return false;
  }
  return true;
}

Real at(const RVec& v, Int j) { return v.size() >= j ? v(j) : 0.0; }

// Schmidt and Sherwood bases shared by both kinds: kinematic viscosities and the molar volume
// times the characteristic length over the interfacial area.
void bases(const Arrays& a, Numbers& n, Int j, const Hydraulics& h, Real d) {
  if (!n.bases) return;
  const Real area = at(a.stage(vtidx1::AREA), j);
  n.w[5](j) = h.mul / h.rhol;
  n.w[6](j) = h.muv / h.rhov;
  n.w[7](j) = area > 0.0 ? at(a.stage(vtidx1::VOL_L), j) * d / area : a.rmiss;
  n.w[8](j) = area > 0.0 ? at(a.stage(vtidx1::VOL_V), j) * d / area : a.rmiss;
}

// A section's entry in the rate-based section lists (their count at INTV word `count`, the
// section identifiers in list `ids`, the rate-based flags in list `flags`); 0 or -1 when the
// section is not found or not rate-based.
Int rate_based_entry(const Arrays& a, Int id, Int count, Int ids, Int flags) {
  const Int nrb = a.iv(count);
  for (Int k = 1; dms::not_marker(nrb, a.imiss) && k <= nrb; ++k)
    if (a.list(ids, k) == id) return a.list(flags, k) != 0 && dms::not_marker(a.list(flags, k), a.imiss) ? k : -1;
  return 0;
}

// Packed sections.
void packed(const Arrays& a, Numbers& n) {
  const Int nsec = a.iv(525);
  for (Int s = 1; dms::not_marker(nsec, a.imiss) && s <= nsec; ++s) {
    const Int id = a.list(494, s), m = rate_based_entry(a, id, 1745, 1684, 1685);
    if (m <= 0) continue;
    Int sectype = 2, zero = 0, first = 0, last = 0, ptype = a.imiss, vendor = a.imiss, material = a.imiss,
        size = a.imiss, hvb = 0, hlb = 0, mt = a.imiss, ht = a.imiss, ia = a.imiss, hc = a.imiss, gckey = a.imiss;
    Int gp11 = VT_VTGPAR.i(vtgpar::CORR_PAR1), gp13 = VT_VTGPAR.i(vtgpar::CORR_PAR2);
    Real x3 = 0, hseg = 0, g1 = 0, diam = 0, area = 0, pkdata[20] = {}, eps = 0, dnom = 0, sigc = 0, hv = 0, hl = 0,
         pv = 0, pl = 0;
    Word x[32] = {};
    VT_PACKPARM(&sectype, &s, &zero, &zero, a.intv, a.realv, &x[1], &x[20], &first, &last, &x[2], &ptype, &vendor,
                &material, &size, &x3, &x[4], &hseg, &g1, &x[5], &diam, &x[6], &x[7], &x[8], &area, pkdata, &eps,
                &dnom, &sigc, &x[9], &hv, &hvb, &hl, &hlb, &x[10], &x[11], &pv, &pl, &x[12], &x[13], &x[14], &x[15],
                &zero, &zero, &mt, &ht, &ia, &hc, &x[16], &zero, &x[17], &zero, &x[18], &gckey, &gp11, &gp13, &x[19],
                &x[21]);
    VT_PKCORRDEF(&ptype, &vendor, &mt, &ht, &ia, &hc);
    // Corrugation base, side, height and angle (degrees) of a structured packing.
    const Real side = pkdata[6], base = pkdata[5], crimp = pkdata[7];
    const Real theta = pkdata[10] * 3.141592654 / 180.0;
    Int option = 1;
    if (mt == 99 || ia == 99 || hc == 99) {
      const Int ng = a.iv(2028);
      for (Int k = 1; dms::not_marker(ng, a.imiss) && k <= ng; ++k)
        if (a.list(1978, k) == gckey) option = dms::is_marker(a.list(1979, k), a.imiss) ? 1 : a.list(1979, k);
    }
    if (!(diam > 0.0 && area > 0.0)) continue;
    const Real acs = diam * diam * 0.7853981635;
    Real d = 1.0 / area;
    if (mt == 99 || ia == 99 || hc == 99) d = option == 2 ? 4.0 * eps / area : option == 3 ? diam : 1.0 / area;
    for (Int j = std::max<Int>(first, 1); j <= std::min(last, a.nstg); ++j) {
      Hydraulics h;
      if (!a.rate_based(j) || !hydraulics(a, j, h)) continue;
      const Real ul = h.ql / acs, uv = h.qv / acs;
      Real rel = h.rhol * ul * d / h.mul, rev = h.rhov * uv * d / h.muv, frl = ul * ul / (kG * d),
           wel = h.rhol * ul * ul * d / h.sigma;
      const Real cal = ul * h.mul / h.sigma;
      bases(a, n, j, h, d);
      if (mt == 3) {
        const Real dh = 4.0 * eps / area;
        rel = h.rhol * ul * dh / h.mul, rev = h.rhov * uv / (area * h.muv), frl = ul * ul / (kG * dh);
        wel = h.rhol * ul * ul * dh / h.sigma;
      } else if (mt == 11) {
        const Real deq = base * crimp * (1.0 / (base + 2.0 * side) + 0.5 / side);
        const Real gam = base * crimp * h.rhol * ul / (base + 4.0 * side);
        const Real ule = 1.5 * gam / h.rhol * std::pow(kG * h.rhol * h.rhol / (3.0 * h.mul * gam), 0.33333333);
        const Real uve = uv / (eps * std::sin(theta));
        rev = h.rhov * (uve + ule) * deq / h.muv;
        if (n.bases) n.w[8](j) = deq;
      } else if (mt == 12) {
        rel = h.rhol * ul * side / h.mul, frl = ul * ul / (side * kG), wel = h.rhol * ul * ul * side / h.sigma;
        const Real hold = brf92_report_holdup(side, theta, eps, h.mul, h.rhol, h.rhov, h.muv, ul, uv, h.sigma, rel, frl,
                                              wel);
        rev = h.rhov * side * (uv / (eps * (1.0 - hold) * std::sin(theta)) + ul / (eps * hold * std::sin(theta))) /
              h.muv;
      } else if (mt != 2 && hc == 2) {
        rev = h.rhov * uv / (area * h.muv);
      }
      n.w[0](j) = rel, n.w[1](j) = rev, n.w[2](j) = frl, n.w[3](j) = wel, n.w[4](j) = cal;
    }
  }
}

// Tray sections.
void trays(const Arrays& a, Numbers& n) {
  const Int nsec = a.iv(659);
  for (Int s = 1; dms::not_marker(nsec, a.imiss) && s <= nsec; ++s) {
    const Int id = a.list(614, s), m = rate_based_entry(a, id, 1800, 1746, 1747);
    if (m <= 0) continue;
    Int sectype = 4, zero = 0, first = 0, last = 0, type = a.imiss, npass = 1, hvb = 0, hlb = 0, mt = a.imiss,
        ht = a.imiss, ia = a.imiss, hc = a.imiss, gckey = a.imiss;
    Int gp11 = VT_VTGPAR.i(vtgpar::CORR_PAR1), gp13 = VT_VTGPAR.i(vtgpar::CORR_PAR2);
    Real g1 = 0, diam = 0, g3 = 0, tops[4] = {}, weirs[4] = {}, paths[4] = {}, pitch = 0, fhole = 0, g4 = 0, x24 = 0,
         hv = 0, hl = 0, kf = 1, x25 = 0, dct = 0, acol = 0, aact = 0, g5 = 0, g6 = 0, wlen = 0, hweir = 0;
    Word x[32] = {};
    VT_TRAYPARM(&sectype, &s, &zero, &zero, a.intv, a.realv, &x[1], &x[20], &first, &last, &type, &npass, &g1, &diam,
                &x[6], &g3, &x[22], tops, weirs, paths, &x[23], &pitch, &fhole, &g4, &x24, &x[9], &hv, &hvb, &hl, &hlb,
                &x[10], &x[11], &kf, &x[12], &x[13], &x[14], &x[15], &zero, &zero, &mt, &ht, &ia, &hc, &x[16], &zero,
                &x[17], &zero, &x[18], &x25, &dct, &gckey, &gp11, &gp13, &x[19], &x[21], &x[26], &x[27], &x[28], &x[29],
                &x[30], &x[31]);
    VT_TRCORRDEF(&type, &mt, &ht, &ia, &hc);
    VT_TRAYPAR2(&type, &npass, &diam, tops, weirs, paths, &x24, &x[23], &g4, &mt, &ht, &ia, &hc, &acol, &aact, &g5,
                &g6, &x25, &wlen, &hweir, &x[9], &x[13], &x[26], &x[27], &x[28], &x[29], &x[30], &x[31]);
    Int option = 1;
    if (mt == 99 || ia == 99 || hc == 99) {
      const Int ng = a.iv(2079);
      for (Int k = 1; dms::not_marker(ng, a.imiss) && k <= ng; ++k)
        if (a.list(2029, k) == gckey) option = dms::is_marker(a.list(2030, k), a.imiss) ? 1 : a.list(2030, k);
    }
    if (!(aact > 0.0) || npass < 1) continue;
    for (Int j = std::max<Int>(first, 1); j <= std::min(last, a.nstg); ++j) {
      Hydraulics h;
      if (!a.rate_based(j) || !hydraulics(a, j, h)) continue;
      const Real uv = h.qv / aact;
      Real ul = 0, d = 1.0;
      if (mt == 11 || hc == 1) {
        ul = h.ql / aact;
      } else {
        if (!(wlen * hweir > 0.0)) continue;
        ul = h.ql / (wlen * hweir);
        if (mt == 99 || ia == 99 || hc == 99) d = option == 1 ? wlen : option == 2 ? hweir : option == 3 ? diam : 1.0;
      }
      n.w[0](j) = d * h.rhol * ul / h.mul / Real(npass);
      n.w[1](j) = uv * h.rhov * d / h.muv;
      n.w[2](j) = ul * ul / (kG * d);
      n.w[3](j) = d * h.rhol * ul * ul / h.sigma;
      n.w[4](j) = ul * h.mul / h.sigma;
      bases(a, n, j, h, d);
    }
  }
}

}  // namespace

Real brf92_report_holdup(Real side, Real theta, Real eps, Real mul, Real rhol, Real rhov, Real muv, Real ul, Real uv,
                         Real sigma, Real rel, Real frl, Real wel) {
  const Real fse = sigma > 0.04529999941587448 ? 5.211 * std::pow(10.0, -16.835 * sigma) : 0.9;
  const Real ft = 29.12 * std::pow(frl * wel, 0.15) * std::pow(side, 0.359) /
                  (std::pow(rel, 0.2) * std::pow(eps, 0.6) * std::pow(std::sin(theta), 0.3)) / (1.0 - 0.93 * fse);
  const Real dry = corr::brf_dry_gradient(side, theta, eps, uv, rhov, muv);
  // The vapour density the residuals may lower stays the iteration's own.
  Real rv = rhov;
  const auto it = corr::brf92_holdup<Real>(side, theta, eps, mul, rhol, rv, ul, dry, ft);
  return it.converged ? it.hl : 0.05;
}

void dimensionless_numbers(const Arrays& a, const Int* rptopt) {
  if (rptopt == nullptr || (rptopt[26 - 1] == 1 && rptopt[27 - 1] == 1)) return;
  Numbers n;
  n.bases = rptopt[27 - 1] == 0;
  for (int k = 0; k < 9; ++k) {
    n.w[k] = a.res(vtidxr::RE_L + k, a.nstg);
    if (n.w[k].size() < a.nstg) return;
  }
  // Stages no rate-based section covers hold the missing marker, which the report skips.
  for (int k = 0; k < 9; ++k)
    if (k < 5 || n.bases)
      for (Int j = 1; j <= a.nstg; ++j) n.w[k](j) = a.rmiss;
  packed(a, n);
  trays(a, n);
}

}  // namespace kdx::rbrep
