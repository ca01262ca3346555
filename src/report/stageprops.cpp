// stage_properties: the phase enthalpies and K-values of every stage, evaluated from the stored
// profiles with each stage's property options; a three-phase column's per liquid.
//   In: the pass (temperature, vapour temperature, pressure and composition profiles; with three
//   phases the liquid-1 and liquid-2 compositions and flows of the stages and decanters).
//   Out: HFWAT, RHV, RHL, RKVAL of the pass (K-values times the vaporization efficiencies where those are
//   given); three phases: RHL1, RHL2, RKVL2 too, RKVAL the vapour over liquid 1 and RHL the two
//   liquids in their proportion. A value whose evaluation failed is the real missing marker.
//   Status: none. Kept state: none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/mfrrpt.h"
#include "engine/flash/entries.h"
#include "engine/llex/records.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/report/pass.h"
#include "src/shared/input_lists.h"
#include "src/shared/user_kll.h"

namespace kdx::report {

namespace {

// The decanted water leaves the condenser as pure water at the stage-1 (or subcooled) temperature,
// its enthalpy taken with the free-water option set.
void free_water_enthalpy(Pass& p, Real t1, Real p1, Int level, Int ctrl) {
  p.hfwat = 0;
  Int iw = UU_KDXC13.i(uufw::WATERID);
  if (!p.free_water || iw < 1) return;
  Real t = t1;
  if (input::given(p.rv(95)) && input::given(p.rv(94))) t = p.rv(94);
  Int opt[6] = {0, 0, 0, 0, 0, 0};
  const Int* own = p.opt ? p.opt : p.propopt;
  if (own) std::copy(own, own + 6, opt);
  opt[0] = opt[4];
  const Int one = 1, code = 1;
  const Real comp = 1.0;
  Real h = 0, dh = 0;
  Int st = 0;
  DMS_PPENT();
  PPMON_ENTHL(&t, &p1, &comp, &one, &iw, opt, &level, &ctrl, &code, &h, &dh, &st);
  DMS_PPEXT();
  p.hfwat = st == 0 ? h : p.rmiss;
}

// A stage whose liquids split by a liquid-liquid K-value set or the user routine: its second
// liquid's K-values are the first's over that ratio (on its basis), as the column was solved, not
// the rigorous ones.
void split_by_set(Pass& p, Int j, Real t, Real pr, const Real* x1, const Real* x2, const Int* opts) {
  const Int nc = p.ncl;
  if (size_t(j) > p.kllcode.size()) return;
  const Int set = p.kllcode[size_t(j - 1)];
  std::vector<Real> kll(size_t(nc), 1.0);
  Int basis = 0;
  if (set == -2) {
    // The user routine's ratio, as the column was solved with it.
    UserKllCall c;
    c.t = t, c.p = pr, c.x1 = x1, c.x2 = x2, c.n = nc, c.list = p.idxcl.data(), c.opts = opts;
    c.msglev = UU_KDXRC1.i(uurc1::LEVEL), c.stage = j;
    const Int ip = KDXR_KDXKLL.i(4), rp = KDXR_KDXKLL.i(5);
    c.nipar = KDXR_KDXKLL.i(2), c.nrpar = KDXR_KDXKLL.i(3);
    c.ipar = ip >= 1 && ip <= p.lintv ? p.intv + ip - 1 : nullptr;
    c.rpar = rp >= 1 && rp <= p.lrealv ? p.realv + rp - 1 : nullptr;
    if (!user_kll_values(c, kll.data(), basis)) return;
    for (const Real k : kll)
      if (!(k > 0.0) || !dms::below_marker(k, p.rmiss)) return;
  } else {
    if (set < 1 || p.kllcoef.size() < size_t(4 * nc * set) || p.kllbasis.size() < size_t(set)) return;
    const Int one = 1;
    FLSH_KLLEXP(&nc, &t, p.kllcoef.data() + 4 * nc * (set - 1), kll.data(), nullptr, &one);
    basis = p.kllbasis[size_t(set - 1)];
  }
  Real f = 1.0;
  if (basis == 1) f = PPUTL_AVEMW(&nc, p.idxcl.data(), x2) / PPUTL_AVEMW(&nc, p.idxcl.data(), x1);
  if (basis == 2) f = PPUTL_AVEVL(&nc, p.idxcl.data(), x2) / PPUTL_AVEVL(&nc, p.idxcl.data(), x1);
  if (!(f > 0.0) || !std::isfinite(f)) f = 1.0;
  for (Int i = 1; i <= nc; ++i)
    if (dms::below_marker(p.rkval(i, j), p.rmiss) && kll[size_t(i - 1)] > 0.0) {
      p.rkvl2(i, j) = p.rkval(i, j) / (kll[size_t(i - 1)] * f);
      p.rkvll(i, j) = std::exp(std::min(std::log(kll[size_t(i - 1)] * f), kLnKLiquidLiquidMax));
    }
}

// The second liquid's option record of row j: record j + N2 of the list; with free water on a
// row whose second liquid is nearly pure water, its free-water option set (word 5) in word 1 and,
// on a stage, the water form (3) in word 6.
void stage_second_liquid_record(const Pass& p, Int j, Int n, Real l2, const Real* x2, Int out[6]) {
  const Int n2 = std::max<Int>(LLEX_RDNBOP.i(1), 0);
  const Int* own = p.opt ? p.opt + 6 * (j - 1 + n2) : p.propopt;
  for (int w = 0; w < 6; ++w) out[w] = own ? own[w] : 0;
  const Int iwc = UU_KDXC13.i(uufw::WATER);
  if (!p.free_water || !(l2 > 0.0) || iwc < 1 || iwc > p.ncl || !(std::abs(x2[iwc - 1] - 1.0) < p.floor)) return;
  out[0] = out[4];
  if (j <= n) out[5] = 3;
}

// Fugacity coefficients of a phase (liquid or vapour) at t, p with the record; false when the
// property system could not evaluate them.
bool stage_phase_fugacities(bool liquid, Real t, Real pres, const Real* z, Int nc, const Int* idx, const Int* opt,
                            Int level, Int ctrl, std::vector<Real>& phi) {
  const Int no = 0, yes = 1;
  Real unused = 0;
  std::vector<Real> dphi(phi.size());
  Int st = 0;
  if (liquid)
    PPMON_LMTHMY(&t, &pres, z, z, &nc, idx, opt, &level, &ctrl, &yes, &no, &no, &no, &no, phi.data(), &unused,
                 &unused, &unused, &unused, dphi.data(), &unused, &unused, &unused, &unused, &st);
  else
    PPMON_VMTHRM(&t, &pres, z, &nc, idx, opt, &level, &ctrl, &yes, &no, &no, &no, &no, phi.data(), &unused, &unused,
                 &unused, &unused, dphi.data(), &unused, &unused, &unused, &unused, &st);
  return st == 0;
}

// The K-values of a three-phase stage from the phases' fugacity coefficients: the vapour over
// each liquid present (times the liquid's vaporization efficiency), and the liquid-liquid K of
// the two; with free water only the water has a second-liquid K. Missing where not formed.
void three_phase_kvalues(Pass& p, Int j, bool l1_on, bool l2_on, const std::vector<Real>& fv,
                         const std::vector<Real>& f1, const std::vector<Real>& f2) {
  const Int n = p.nstg, iwc = UU_KDXC13.i(uufw::WATER);
  for (Int i = 1; i <= p.ncl; ++i) {
    const size_t a = static_cast<size_t>(i - 1);
    p.rkval(i, j) = p.rkvl2(i, j) = p.rkvll(i, j) = p.rmiss;
    const bool v_ok = fv[a] > 0.0;
    if (l1_on && v_ok) {
      const Real e = p.leffvp && p.refftb.cols() == n ? p.refftb(i, j) : 1.0;
      p.rkval(i, j) = e * f1[a] / fv[a];
    }
    if (p.free_water && i != iwc) continue;
    if (!l2_on) continue;
    if (v_ok) {
      const Real e = p.leffvp && p.refft2.cols() == n ? p.refft2(i, j) : 1.0;
      p.rkvl2(i, j) = e * f2[a] / fv[a];
    }
    if (l1_on && f1[a] > 0.0 && f2[a] > 0.0)
      p.rkvll(i, j) = std::exp(std::min(std::log(f1[a]) - std::log(f2[a]), kLnKLiquidLiquidMax));
  }
}

// The three-phase stages and decanters (rows past NSTG): the vapour of each stage, each liquid
// with its own composition and option record, and the K-values of the stage.
void three_phase_properties(Pass& p, Int level, Int ctrl) {
  const Int n = p.nstg, rows = n + std::max<Int>(TPSR_RD3X1.i(rd3x1::NDEC), 0), nc = p.ncl, code = 1;
  const RVec t = p.profile(107, rows), pr = p.profile(108, rows), l1 = p.profile(110, rows), l2 = p.profile(111, rows);
  const RMat x1 = p.comps(124, rows), x2 = p.comps(125, rows), y = p.comps(126, n);
  // Thermal Murphree trays: the vapour leaves each stage at its own temperature.
  const RVec tv = p.lefftm ? p.profile(1459, n) : t;
  if (t.size() == 0 || pr.size() == 0 || l1.size() == 0 || l2.size() == 0 || x1.cols() == 0 || x2.cols() == 0 ||
      y.cols() == 0 || tv.size() < n)
    return;
  p.rhv = p.scratch.reals(rows);
  p.rhl = p.scratch.reals(rows);
  p.rhl1 = p.scratch.reals(rows);
  p.rhl2 = p.scratch.reals(rows);
  p.rkval = p.scratch.matrix(nc, n);
  p.rkvl2 = p.scratch.matrix(nc, n);
  p.rkvll = p.scratch.matrix(nc, n);
  p.rentv = p.scratch.reals(n);
  p.rentl = p.scratch.reals(n);
  if (p.scratch.exceeded()) return;
  const size_t ncs = static_cast<size_t>(nc);
  std::vector<Real> fv(ncs), f1(ncs), f2(ncs);
  auto liquid = [&](Int j, const Real* x, const Int* opt) {
    Real h = 0, dh = 0;
    Int st = 0;
    PPMON_ENTHL(&t(j), &pr(j), x, &nc, p.idxcl.data(), opt, &level, &ctrl, &code, &h, &dh, &st);
    return st == 0 ? h : p.rmiss;
  };
  for (Int j = 1; j <= rows; ++j) {
    const Int* opt = p.opt ? p.opt + 6 * (j - 1) : p.propopt;
    Int opt2[6];
    stage_second_liquid_record(p, j, n, l2(j), &x2(1, j), opt2);
    DMS_PPENT();
    p.rhl1(j) = liquid(j, &x1(1, j), opt);
    p.rhl2(j) = liquid(j, &x2(1, j), opt2);
    // The stage's liquid is its first liquid's unless there is liquid to share between the two.
    const Real lt = l1(j) + l2(j), b = lt > 0.0 ? l1(j) / lt : 1.0;
    p.rhl(j) = p.rhl1(j);
    if (lt > 0.0 && l2(j) > 0.0)
      p.rhl(j) = dms::below_marker(p.rhl1(j), p.rmiss) && dms::below_marker(p.rhl2(j), p.rmiss) ? b * p.rhl1(j) + (1.0 - b) * p.rhl2(j) : p.rmiss;
    p.rhv(j) = p.rmiss;
    if (j <= n) {
      Real h = 0, dh = 0;
      Int st = 0;
      const Int* ids = p.idxcl.data();
      PPMON_ENTHV(&tv(j), &pr(j), &y(1, j), &nc, ids, opt, &level, &ctrl, &code, &h, &dh, &st);
      p.rhv(j) = st == 0 ? h : p.rmiss;
      const bool v_ok = stage_phase_fugacities(false, t(j), pr(j), &y(1, j), nc, ids, opt, level, ctrl, fv);
      const bool l1_ok = stage_phase_fugacities(true, t(j), pr(j), &x1(1, j), nc, ids, opt, level, ctrl, f1);
      const bool l2_ok = stage_phase_fugacities(true, t(j), pr(j), &x2(1, j), nc, ids, opt2, level, ctrl, f2);
      if (!v_ok) std::fill(fv.begin(), fv.end(), 0.0);
      three_phase_kvalues(p, j, l1(j) != 0.0 && l1_ok, l2(j) != 0.0 && l2_ok, fv, f1, f2);
      split_by_set(p, j, t(j), pr(j), &x1(1, j), &x2(1, j), opt);
      // The two liquids are separate phases: the stage liquid's entropy is their sum.
      const Real s1 = stage_entropy(true, t(j), pr(j), &x1(1, j), nc, ids, opt, level, ctrl, p.rmiss);
      const Real s2 = stage_entropy(true, t(j), pr(j), &x2(1, j), nc, ids, opt2, level, ctrl, p.rmiss);
      p.rentl(j) = input::given(s1) && input::given(s2) ? b * s1 + (1.0 - b) * s2 : p.rmiss;
      p.rentv(j) = stage_entropy(false, tv(j), pr(j), &y(1, j), nc, ids, opt, level, ctrl, p.rmiss);
    }
    DMS_PPEXT();
  }
  p.stage_props = true;
}

// The subcooled reflux's liquid enthalpy for the balances of the final errors (words 1 and 3 of
// DU_MFRRPT; the real missing marker when it is not evaluated): the liquid the solve kept (INTV
// 557) where free water, chemistry or two liquids make it differ from the stage-1 liquid.
void subcooled_liquid(const Pass& p) {
  DU_MFRRPT.r(1) = DU_MFRRPT.r(3) = p.rmiss;
  const bool treatment = p.free_water || p.chemistry || p.three_phase;
  if (!input::given(p.rv(95)) || !treatment || !input::given(p.rv(94))) return;
  const RMat xs = p.comps(557, 1);
  if (xs.cols() == 0 || p.profile(108, p.nstg).size() == 0) return;
  DU_MFRRPT.r(1) = p.rv(94);
  DU_MFRRPT.r(3) = subcooled_enthalpy(p, xs.data());
}

}  // namespace

Real subcooled_enthalpy(const Pass& p, const Real* z) {
  const RVec pr = p.profile(108, p.nstg);
  if (pr.size() == 0 || !input::given(p.rv(94))) return p.rmiss;
  std::vector<Real> x(z, z + p.ncl);
  const Int nc = p.ncl, level = std::max<Int>(UU_KDXRC1.i(uurc1::PLEVEL), 0), ctrl = UU_KDXRC1.i(10), code = 1;
  const Int* opt = p.opt ? p.opt : p.propopt;
  Real tsub = p.rv(94), h = 0, dh = 0;
  Int st = 0;
  DMS_PPENT();
  PPMON_ENTHL(&tsub, &pr(1), x.data(), &nc, p.idxcl.data(), opt, &level, &ctrl, &code, &h, &dh, &st);
  DMS_PPEXT();
  return st == 0 ? h : p.rmiss;
}

Real stage_entropy(bool liquid, Real t, Real pres, const Real* z, Int nc, const Int* idx, const Int* opt, Int level,
                   Int ctrl, Real missing) {
  const Int no = 0, yes = 1;
  Real s = 0, unused = 0, ds = 0;
  std::vector<Real> phi(static_cast<size_t>(std::max<Int>(nc, 1)));
  Int st = 0;
  if (liquid)
    PPMON_LMTHMY(&t, &pres, z, z, &nc, idx, opt, &level, &ctrl, &no, &no, &yes, &no, &no, phi.data(), &unused, &s,
                 &unused, &unused, phi.data(), &unused, &ds, &unused, &unused, &st);
  else
    PPMON_VMTHRM(&t, &pres, z, &nc, idx, opt, &level, &ctrl, &no, &no, &yes, &no, &no, phi.data(), &unused, &s,
                 &unused, &unused, phi.data(), &unused, &ds, &unused, &unused, &st);
  return st == 0 ? s : missing;
}

void stage_properties(Pass& p) {
  DU_MFRRPT.r(1) = DU_MFRRPT.r(3) = p.rmiss;
  if (!p.stage_data) return;
  if (p.three_phase) {
    three_phase_properties(p, std::max<Int>(UU_KDXRC1.i(uurc1::PLEVEL), 0), UU_KDXRC1.i(10));
    subcooled_liquid(p);
    return;
  }
  const Int n = p.nstg, nc = p.ncl;
  const RVec t = p.profile(107, n), pr = p.profile(108, n);
  // A rate-based column's vapour leaves each stage at its own temperature.
  const RVec tv = p.rate_based ? p.profile(1664, n) : p.lefftm ? p.profile(1459, n) : t;
  const RMat x = p.comps(123, n), y = p.comps(126, n);
  if (t.size() == 0 || pr.size() == 0 || tv.size() == 0 || x.cols() == 0 || y.cols() == 0) return;
  p.rhv = p.scratch.reals(n);
  p.rhl = p.scratch.reals(n);
  p.rkval = p.scratch.matrix(nc, n);
  p.rentv = p.scratch.reals(n);
  p.rentl = p.scratch.reals(n);
  if (p.scratch.exceeded()) return;
  const Int level = std::max<Int>(UU_KDXRC1.i(uurc1::PLEVEL), 0), ctrl = UU_KDXRC1.i(10), code = 1;
  std::vector<Real> k(static_cast<size_t>(nc)), dk(static_cast<size_t>(nc));
  free_water_enthalpy(p, t(1), pr(1), level, ctrl);
  for (Int j = 1; j <= n; ++j) {
    const Int* opt = p.opt ? p.opt + 6 * (j - 1) : p.propopt;
    Real h = 0, dh = 0;
    Int st = 0;
    DMS_PPENT();
    PPMON_ENTHV(&tv(j), &pr(j), &y(1, j), &nc, p.idxcl.data(), opt, &level, &ctrl, &code, &h, &dh, &st);
    p.rhv(j) = st == 0 ? h : p.rmiss;
    st = 0;
    PPMON_ENTHL(&t(j), &pr(j), &x(1, j), &nc, p.idxcl.data(), opt, &level, &ctrl, &code, &h, &dh, &st);
    p.rhl(j) = st == 0 ? h : p.rmiss;
    st = 0;
    PPMON_KVL(&t(j), &pr(j), &x(1, j), &y(1, j), &nc, p.idxcl.data(), opt, &level, &code, k.data(), dk.data(), &st);
    const Int kst = st;
    p.rentv(j) = stage_entropy(false, tv(j), pr(j), &y(1, j), nc, p.idxcl.data(), opt, level, ctrl, p.rmiss);
    p.rentl(j) = stage_entropy(true, t(j), pr(j), &x(1, j), nc, p.idxcl.data(), opt, level, ctrl, p.rmiss);
    st = kst;
    DMS_PPEXT();
    // A vaporization efficiency is part of the stage's K-value: y = E K x.
    for (Int i = 1; i <= nc; ++i) {
      const Real e = p.leffvp && p.refftb.cols() == n ? p.refftb(i, j) : 1.0;
      p.rkval(i, j) = st == 0 ? e * k[static_cast<size_t>(i - 1)] : p.rmiss;
    }
  }
  p.stage_props = true;
  subcooled_liquid(p);
}

}  // namespace kdx::report
