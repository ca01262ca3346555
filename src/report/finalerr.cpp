// final_errors: the MAXIMUM FINAL RELATIVE ERRORS section: gathers what the audit of the
// converged column reads from the pass's profiles and stage data (error_input, which the
// end-of-run audit shares), and prints its result.
//   In: the pass (stored profiles, stage data and stage properties of the report).
//   Out: report lines. Status: none; kept state: none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/intv_words.h"
#include "core/realv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/mfrrpt.h"
#include "engine/flash/entries.h"
#include "engine/props/ppmon.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/report/audit.h"
#include "src/report/maxerr.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/report/pass.h"
#include "src/shared/chkslt.h"
#include "src/shared/input_lists.h"

namespace kdx::report {

namespace {

// Condenser subcooling: the duty counted with the reflux, or, under the subcooled-reflux
// treatment, the whole duty on stage 1 with the subcooled liquid's enthalpy and composition.
void subcooling(const Pass& p, ErrorInput& in, std::vector<Real>& xsub) {
  const Real duty = p.rv(95);
  if (!input::given(duty)) return;
  in.subcool = true;
  in.subcool_duty = duty;
  in.subcooled_reflux = p.free_water || p.chemistry || p.three_phase;
  in.subcool_share = duty;
  if (!in.subcooled_reflux) {
    const RVec reflux = p.profile(839, 1);
    const Real r1 = reflux.size() > 0 ? reflux(1) : 0.0, d = p.rprodl(1);
    if (p.iv(40) == 0 && r1 + d > 0) in.subcool_share = duty * r1 / (r1 + d);
    return;
  }
  const RMat xs = p.comps(557, 1);
  const RVec pr = p.profile(108, p.nstg);
  if (xs.cols() == 0 || pr.size() == 0 || !input::given(p.rv(94))) {
    in.subcooled_reflux = false;
    return;
  }
  xsub.assign(xs.data(), xs.data() + p.ncl);
  in.x_subcooled = RVec(xsub.data(), p.ncl);
  // The stage properties evaluated its enthalpy.
  in.h_subcooled = DU_MFRRPT.r(3);
}

// A three-phase column's flows (the stages, then the decanters), liquid compositions, second
// K-values and liquid enthalpies, its side draws per liquid and the stages that feed a decanter.
bool three_phase_input(Pass& p, ErrorInput& in) {
  const Int n = p.nstg, ndec = std::max<Int>(TPSR_RD3X1.i(rd3x1::NDEC), 0), rows = n + ndec;
  in.three_phase = true;
  in.x1 = p.comps(124, rows), in.x2 = p.comps(125, rows);
  in.lt = p.profile(109, rows), in.l1 = p.profile(110, rows), in.l2 = p.profile(111, rows);
  in.vt = p.profile(112, n);
  in.k2 = p.rkvl2, in.hl1 = p.rhl1, in.hl2 = p.rhl2;
  in.u1 = p.rprodl1, in.u2 = p.rprodl2;
  // Without efficiencies of its own the second liquid's are the first's.
  if (in.leffmu) in.e2 = p.refft2.cols() == n ? p.refft2 : in.e;
  in.skip_balances = p.iv(858) >= 1 || p.iv(862) >= 1;
  // A thermosyphon's circulation (REALV 109) is in the bottom stage's liquid profiles, split as
  // the stage's liquid splits: the balances take it out again.
  // Where the bottoms leave at the reboiler's outlet, the reboiler is followed as the pumparound
  // it is (bottom_reboiler_input).
  for (Int w = 96; w <= 103 && in.bottom == 0; ++w) in.thermosyphon = in.thermosyphon || input::given(p.rv(w));
  if (in.thermosyphon) {
    const RVec f = p.profile(1049, n);
    in.bottoms = input::given(p.rv(109)) ? p.rv(109) : 0.0;
    in.bottoms_l1_fraction = f.size() >= n ? f(n) : 1.0;
  }
  in.decanter_store.assign(static_cast<size_t>(n), 0);
  for (Int k = 1; k <= ndec && p.iv(50) >= 1; ++k) {
    const Int j = p.iv(p.iv(50) + k - 1);
    if (j >= 1 && j <= n) in.decanter_store[static_cast<size_t>(j - 1)] = 1;
  }
  in.decanter = IVec(in.decanter_store.data(), n);
  return in.x1.cols() > 0 && in.x2.cols() > 0 && in.lt.size() > 0 && in.l1.size() > 0 && in.l2.size() > 0 &&
         in.vt.size() > 0 && in.k2.cols() > 0 && in.hl1.size() > 0 && in.hl2.size() > 0;
}

// INTV: position of the list of stages a pumparound's returned vapour enters.
constexpr Int kPumparoundVapourReturn = 819;

bool split_return(const Pass& p, const ErrorInput& in, Int r, Real t, Real pres, Real l, Real v,
                  ErrorInput::Pumparound& pa, Real l2 = 0.0);

// Component i of what pumparound pa draws: the vapour, the liquid, or a three-phase stage's
// liquid 1, liquid 2 or whole liquid (the two in their shares).
Real drawn_fraction(const ErrorInput& in, const ErrorInput::Pumparound& pa, Int i) {
  const Int s = pa.draw;
  if (pa.vapour) return in.y(i, s);
  if (!in.three_phase) return in.x(i, s);
  if (pa.liquid == 1) return in.x1(i, s);
  if (pa.liquid == 2) return in.x2(i, s);
  const Real l1 = std::max(in.l1(s), 0.0), l2 = std::max(in.l2(s), 0.0);
  return l1 + l2 > 0.0 ? (l1 * in.x1(i, s) + l2 * in.x2(i, s)) / (l1 + l2) : in.x1(i, s);
}

// The phases of a return split between two stages: the drawn composition z at the return's
// temperature and pressure, divided into the liquid and vapour flows the column solved for, each
// phase in equilibrium with the others (split_in_equilibrium), started from the phases the solve
// left on the return. A three-phase column's outlet may hold two liquids (l2 > 0, l the first's
// flow); the return then brings them mixed. The return's enthalpy is its phases'.
bool split_return(const Pass& p, const ErrorInput& in, Int r, Real t, Real pres, Real l, Real v,
                  ErrorInput::Pumparound& pa, Real l2) {
  const Int nc = p.ncl, level = std::max<Int>(UU_KDXRC1.i(uurc1::PLEVEL), 0), ctrl = UU_KDXRC1.i(10), code = 1;
  if (!input::given(t) || !input::given(pres) || !(t > 0.0) || !(l > 0.0) || !(v > 0.0) || nc < 1) return false;
  const bool two_liquids = l2 > 0.0;
  const size_t m = static_cast<size_t>(nc);
  std::vector<Real> z(m), x(m), x2(m), y(m);
  for (Int i = 1; i <= nc; ++i) z[i - 1] = std::max(drawn_fraction(in, pa, i), 0.0);
  const Int* opt = p.opt ? p.opt + 6 * (pa.draw - 1) : p.propopt;
  const Real f = l + l2 + v;
  // Started from the phases the solve left on the return (a vapour started at the liquid's own
  // composition is the trivial split, K = 1), else from the draw stage's vapour and liquids.
  const Int rows = p.rows();
  const RMat xs = p.comps(two_liquids ? 124 : 123, rows), x2s = p.comps(125, rows), ys = p.comps(126, rows);
  const bool stored = xs.cols() >= r && ys.cols() >= r && (!two_liquids || x2s.cols() >= r);
  for (Int i = 1; i <= nc; ++i) {
    x[i - 1] = stored ? xs(i, r) : two_liquids ? in.x1(i, pa.draw) : z[i - 1];
    x2[i - 1] = !two_liquids ? 0.0 : stored ? x2s(i, r) : in.x2(i, pa.draw);
    y[i - 1] = stored ? ys(i, r) : in.y(i, pa.draw);
  }
  const LiquidKValues kvalues = [&](const std::vector<Real>& xl, const std::vector<Real>& yv, std::vector<Real>& k) {
    std::vector<Real> dk(m);
    Int st = 0;
    PPMON_KVL(&t, &pres, xl.data(), yv.data(), &nc, p.idxcl.data(), opt, &level, &code, k.data(), dk.data(), &st);
    return st == 0;
  };
  DMS_PPENT();
  const bool settled = split_in_equilibrium(z, l, l2, v, kvalues, x, x2, y);
  Real hl = 0, hl2 = 0, hv = 0, dh = 0;
  Int sl = -1, sl2 = 0, sv = -1;
  if (settled) {
    PPMON_ENTHL(&t, &pres, x.data(), &nc, p.idxcl.data(), opt, &level, &ctrl, &code, &hl, &dh, &sl);
    if (two_liquids) PPMON_ENTHL(&t, &pres, x2.data(), &nc, p.idxcl.data(), opt, &level, &ctrl, &code, &hl2, &dh, &sl2);
    PPMON_ENTHV(&t, &pres, y.data(), &nc, p.idxcl.data(), opt, &level, &ctrl, &code, &hv, &dh, &sv);
  }
  DMS_PPEXT();
  if (!settled || sl != 0 || sl2 != 0 || sv != 0) return false;
  // The two liquids enter the return stage together.
  const Real lt = l + l2;
  for (size_t i = 0; i < m; ++i) x[i] = (l * x[i] + l2 * x2[i]) / lt;
  pa.split = true, pa.lflow = lt, pa.vflow = v, pa.xr = x, pa.yr = y, pa.hlr = (l * hl + l2 * hl2) / lt, pa.hvr = hv;
  pa.h_return = (lt * pa.hlr + v * hv) / f;
  return true;
}

// The return of row r split at its state: on a three-phase column whose return holds both
// liquids (the rows' liquid-1 and liquid-2 flows), into the vapour and the two liquids, as the
// solve flashes it; else into one liquid and its vapour.
bool split_outlet(const Pass& p, const ErrorInput& in, Int r, Real t, Real pres, Real l, Real v,
                  ErrorInput::Pumparound& pa) {
  if (p.three_phase) {
    const RVec l1 = p.profile(110, p.rows()), l2 = p.profile(111, p.rows());
    if (l1.size() >= r && l2.size() >= r && input::given(l1(r)) && input::given(l2(r)) && l1(r) > 0.0 &&
        l2(r) > 0.0)
      return split_return(p, in, r, t, pres, l1(r), v, pa, l2(r));
  }
  return split_return(p, in, r, t, pres, l, v, pa);
}

// A three-phase stage's whole liquid returned by pumparound pa: the liquids the drawn composition
// splits into at the return's temperature t and pressure pres, and their enthalpy, the return's
// in the pumparound's own balance (left unformed when the split or an enthalpy fails).
void split_liquid_return(const Pass& p, const ErrorInput& in, Real t, Real pres, ErrorInput::Pumparound& pa) {
  const Int nc = p.ncl, level = std::max<Int>(UU_KDXRC1.i(uurc1::PLEVEL), 0), ctrl = UU_KDXRC1.i(10), code = 1;
  const size_t m = static_cast<size_t>(std::max<Int>(nc, 0));
  std::vector<Real> z(m), x1(m), x2(m);
  for (Int i = 1; i <= nc; ++i) z[i - 1] = drawn_fraction(in, pa, i);
  const Int* opt = p.opt ? p.opt + 6 * (pa.draw - 1) : p.propopt;
  Real b1 = 0, b2 = 0, tol = 1e-10;
  Int err = 0, zero = 0, maxit = 100;
  DMS_PPENT();
  FLSH_LLSPLT(&nc, &t, &pres, &b1, &b2, z.data(), x1.data(), x2.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
              nullptr, opt, p.idxcl.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
              nullptr, nullptr, nullptr, nullptr, &maxit, &tol, &zero, &zero, &zero, &tol, &err);
  Real h = 0;
  bool formed = err == 0;
  for (int ph = 1; ph <= 2 && formed; ++ph) {
    const Real share = ph == 1 ? b1 : b2;
    if (!(share > 0.0)) continue;
    Real hl = 0, dh = 0;
    Int st = 0;
    PPMON_ENTHL(&t, &pres, (ph == 1 ? x1 : x2).data(), &nc, p.idxcl.data(), opt, &level, &ctrl, &code, &hl, &dh, &st);
    formed = st == 0;
    h += share * hl;
  }
  DMS_PPEXT();
  if (formed && b1 + b2 > 0.0) pa.h_return = h / (b1 + b2);
}

// A thermosyphon reboiler whose bottom has an arrangement of its own (row r of the profiles):
// the pumparound it is in the network, drawing the liquid of its draw stage and returning its
// outlet's two phases, the outlet's vapour to the stage the return lists give it. Its duty is
// its own: the results hand it to the last stage, which gives it back. With the bottoms leaving
// at the outlet, the liquid returned is the outlet's less the bottoms; with a divided sump the
// net flow over the baffle is the sump balance's (given by the solve, or what the cold half's
// liquid balance leaves). False when its rows are not there or its outlet cannot be split.
bool bottom_reboiler_input(const Pass& p, ErrorInput& in, Int r, const RVec& t, const RVec& pres, const RVec& l,
                           const RVec& v, const RVec& duty) {
  const Int n = p.nstg, e = p.npa + 1;
  ErrorInput::Pumparound pa;
  pa.draw = p.list(intv::PA_DRAW_STAGES, e), pa.ret = p.list(intv::PA_RETURN_STAGES, e);
  if (pa.draw < 1 || pa.draw > n || pa.ret < 1 || pa.ret > n || !input::given(l(r)) || !input::given(v(r)) ||
      !(l(r) > 0.0))
    return false;
  const Int conv = p.list(intv::PA_CONVENTIONS, e), vgiven = p.list(kPumparoundVapourReturn, e);
  pa.vret = std::max<Int>(input::given(vgiven) && vgiven >= 1 ? vgiven : conv == 1 ? pa.ret - 1 : pa.ret, 1);
  pa.flow = l(r) + v(r);
  const Real own = input::given(duty(r)) ? duty(r) : 0.0;
  pa.duty = own != 0.0 ? own : in.q(n);
  if (v(r) > 0.0) {
    if (!split_outlet(p, in, r, t(r), pres(r), l(r), v(r), pa)) return false;
  } else {
    // An outlet still all liquid returns the drawn liquid heated by the duty.
    pa.split = true, pa.lflow = l(r), pa.vflow = 0.0, pa.vret = pa.ret;
    pa.xr.resize(static_cast<size_t>(p.ncl)), pa.yr.assign(static_cast<size_t>(p.ncl), 0.0);
    for (Int i = 1; i <= p.ncl; ++i) pa.xr[static_cast<size_t>(i - 1)] = drawn_fraction(in, pa, i);
    pa.hlr = in.hl(pa.draw) + pa.duty / pa.flow, pa.hvr = 0.0;
  }
  in.q_store.assign(in.q.data(), in.q.data() + n);
  if (own == 0.0) in.q_store[static_cast<size_t>(n - 1)] = 0.0;
  in.q = RVec(in.q_store.data(), n);
  // The bottoms leave with the outlet's liquid (the last stage's product row names them).
  if (in.bottom == 2) pa.lflow -= in.u.size() >= n ? in.u(n) : 0.0;
  in.pumparounds.push_back(pa);
  if (in.bottom == 3) {
    // The solve's net flow from the cold half to the hot one, or what the cold half's balance
    // leaves: it takes the liquid from above and from the hot half, and passes on the flow to the
    // hot half, its vapour and the reboiler's draw.
    const Real given = p.rv(realv::SUMP_FLOW);
    in.sump_back = std::max(input::given(given) ? -given : in.l(n - 1) + in.v(n - 1) + pa.flow - in.l(n - 2), 0.0);
  }
  return true;
}

// The pumparounds the audit follows, from their input lists and the rows of their positions in
// the stored profiles (after the stages and decanters: outlet temperature, pressure, liquid and
// vapour flows, duty); false when the column's further positions are not all plain pumparounds,
// a thermosyphon reboiler and a subcooled reflux, or a pumparound's rows are not there. The
// subcooled reflux's position is the condenser's subcooling, which the check takes from the
// results as it does where the reflux is subcooled without a position of its own.
bool pumparound_input(const Pass& p, ErrorInput& in) {
  const Int items = TPSR_RDR3X1.i(rdr3x1::NPA), npa = std::max<Int>(p.npa, 0), n = p.nstg;
  // PXDN_RDR3X4 word 4: the thermosyphon reboiler is a position after the pumparounds; word 5:
  // the subcooled reflux is one after it.
  const Int reboiler = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) ? 1 : 0, top = PXDN_RDR3X4.on(rdr3x4::TOP_LOOP) ? 1 : 0;
  if (items != npa + reboiler + top) return false;
  const bool own_bottom = reboiler == 1 && in.bottom != 0;
  if (npa == 0 && !own_bottom) return true;
  const Int rows = p.rows(), row0 = n + p.nd;
  const RVec t = p.profile(107, rows), pres = p.profile(108, rows), l = p.profile(109, rows),
             v = p.profile(112, rows), duty = p.profile(113, rows);
  if (t.size() == 0 || pres.size() == 0 || l.size() == 0 || v.size() == 0 || duty.size() == 0 ||
      row0 + npa + (own_bottom ? 1 : 0) > rows)
    return false;
  const Int nc = p.ncl, level = std::max<Int>(UU_KDXRC1.i(uurc1::PLEVEL), 0), ctrl = UU_KDXRC1.i(10), code = 1;
  for (Int k = 1; k <= npa; ++k) {
    const Int r = row0 + k;
    ErrorInput::Pumparound pa;
    pa.draw = p.list(intv::PA_DRAW_STAGES, k), pa.ret = p.list(intv::PA_RETURN_STAGES, k);
    const Int phase = p.list(intv::PA_PHASES, k);
    pa.vapour = phase == 1;
    // A three-phase stage's liquid 1 (code 2) or liquid 2 (code 3); its whole liquid otherwise.
    if (p.three_phase) pa.liquid = phase == 2 ? 1 : phase == 3 ? 2 : 0;
    if (pa.draw < 1 || pa.draw > n || pa.ret < 1 || pa.ret > n || !input::given(l(r)) || !input::given(v(r)))
      return false;
    // The crystals a three-phase column's pumparound carries are its own row of the solids
    // profile (the draw stage's row holds them beside what its liquid sends down).
    if (p.three_phase && in.solids && !pa.vapour) {
      const Int w = KDXR_RDNSLD.i(words::NGROUPD);
      const RMat carried = p.profile(882, w, rows);
      if (w < 1 || carried.cols() < r || !input::given(carried(w, r))) return false;
      pa.solids = carried(w, r);
    }
    pa.flow = l(r) + v(r), pa.duty = input::given(duty(r)) ? duty(r) : 0.0;
    // Crystals drawn with a liquid come back at the return's temperature and pressure.
    if (in.solids && !pa.vapour && input::given(t(r)) && input::given(pres(r)) && t(r) > 0) {
      if (Real hs = 0; in.sfrac.cols() >= n && stage_solids_enthalpy(p, pa.draw, t(r), pres(r), in.sfrac, hs))
        pa.hs_return = hs;
    }
    // The returned vapour enters the stage above under the above-stage convention, or the stage
    // given for it; a return onto a decanter's node is not followed.
    const Int conv = p.list(intv::PA_CONVENTIONS, k), vgiven = p.list(kPumparoundVapourReturn, k);
    if (conv == 4) return false;
    const Int vret = std::max<Int>(input::given(vgiven) && vgiven >= 1 ? vgiven : conv == 1 ? pa.ret - 1 : pa.ret, 1);
    const bool liquid = v(r) <= 0.0, vapour = l(r) <= 0.0;
    if (vapour) pa.ret = vret;
    if (pa.ret > n) return false;
    if (!liquid && !vapour && vret != pa.ret) {
      if (vret > n) return false;
      if (!split_outlet(p, in, r, t(r), pres(r), l(r), v(r), pa)) return false;
      pa.vret = vret;
      in.pumparounds.push_back(pa);
      continue;
    }
    // The return's own enthalpy is formed where it is one phase; a partly vaporised return is
    // held by the return stage's balance alone.
    // A three-phase stage's whole liquid may return as two liquids, whose enthalpy one liquid's
    // is not: the drawn liquid is split at the return's temperature and pressure.
    const bool one_liquid = !p.three_phase || pa.vapour || pa.liquid != 0 || !(in.l1(pa.draw) > 0.0) ||
                            !(in.l2(pa.draw) > 0.0);
    if (liquid && !one_liquid && input::given(t(r)) && input::given(pres(r)) && t(r) > 0) {
      split_liquid_return(p, in, t(r), pres(r), pa);
    } else if ((liquid || vapour) && one_liquid && input::given(t(r)) && input::given(pres(r)) && t(r) > 0) {
      std::vector<Real> z(static_cast<size_t>(nc));
      for (Int i = 1; i <= nc; ++i) z[i - 1] = drawn_fraction(in, pa, i);
      const Int* opt = p.opt ? p.opt + 6 * (pa.draw - 1) : p.propopt;
      Real h = 0, dh = 0;
      Int st = 0;
      DMS_PPENT();
      if (liquid)
        PPMON_ENTHL(&t(r), &pres(r), z.data(), &nc, p.idxcl.data(), opt, &level, &ctrl, &code, &h, &dh, &st);
      else
        PPMON_ENTHV(&t(r), &pres(r), z.data(), &nc, p.idxcl.data(), opt, &level, &ctrl, &code, &h, &dh, &st);
      DMS_PPEXT();
      if (st == 0) pa.h_return = h;
    }
    in.pumparounds.push_back(pa);
  }
  return !own_bottom || bottom_reboiler_input(p, in, row0 + npa + 1, t, pres, l, v, duty);
}

}  // namespace

bool split_in_equilibrium(const std::vector<Real>& z, Real l1, Real l2, Real v, const LiquidKValues& kvalues,
                          std::vector<Real>& x1, std::vector<Real>& x2, std::vector<Real>& y) {
  const size_t m = z.size();
  const bool two = l2 > 0.0;
  const Real f = l1 + l2 + v;
  if (m == 0 || x1.size() != m || y.size() != m || (two && x2.size() != m) || !(f > 0.0)) return false;
  if (!two) x2.assign(m, 0.0);
  std::vector<Real> k1(m, 1.0), k2(m, 1.0), x1n(m), x2n(m), yn(m);
  for (int pass = 0; pass < 100; ++pass) {
    if (!kvalues(x1, y, k1) || (two && !kvalues(x2, y, k2))) return false;
    Real s1 = 0.0, s2 = 0.0, sy = 0.0;
    for (size_t i = 0; i < m; ++i) {
      const Real ratio = two ? k1[i] / k2[i] : 0.0;
      x1n[i] = f * z[i] / (l1 + l2 * ratio + v * k1[i]), x2n[i] = ratio * x1n[i], yn[i] = k1[i] * x1n[i];
      s1 += x1n[i], s2 += x2n[i], sy += yn[i];
    }
    if (!(s1 > 0.0) || !(sy > 0.0) || (two && !(s2 > 0.0)) || !std::isfinite(s1 + s2 + sy)) return false;
    Real change = 0.0;
    for (size_t i = 0; i < m; ++i) {
      x1n[i] /= s1, yn[i] /= sy;
      if (two) x2n[i] /= s2;
      change = std::max({change, std::abs(x1n[i] - x1[i]), std::abs(x2n[i] - x2[i]), std::abs(yn[i] - y[i])});
    }
    x1.swap(x1n), x2.swap(x2n), y.swap(yn);
    if (change < 1e-13) return true;
  }
  return false;
}

// The average molar enthalpy of stage j's solids: each solid the crystal at the stage's state,
// weighted by the stage's packed composition (comp, one row a solid). False when the property
// call fails.
bool stage_solids_enthalpy(const Pass& p, Int j, Real t, Real pr, const RMat& comp, Real& hs) {
  const Int ns = p.nsolid, one = 1, level = UU_KDXRC1.i(uurc1::PLEVEL), ctrl = 0, code = 1;
  const Real pure = 1.0;
  hs = 0.0;
  for (Int k = 1; k <= ns; ++k) {
    const Int id = p.iv(p.iv(116) + p.ncl + k - 1);
    Real h = 0, dh = 0;
    Int st = 0;
    PPMON_ENTHS(&t, &pr, &pure, &one, &id, p.opt ? p.opt + 6 * (j - 1) : p.propopt, &level, &ctrl, &code, &h, &dh,
                &st);
    if (st != 0) return false;
    hs += (ns == 1 ? 1.0 : comp(k, j)) * h;
  }
  return true;
}

RMat stage_solid_fractions(Pass& p, Int rows) {
  const Int ns = p.nsolid, nsub = KDXR_RDNSLD.i(words::NGROUP), counts = p.iv(889), kinds = p.iv(890);
  if (ns < 1 || rows < 1 || nsub < 1 || counts < 1 || kinds < 1 || counts + nsub - 1 > p.lintv ||
      kinds + nsub - 1 > p.lintv || p.idxcl.size() < p.ncl + ns)
    return RMat();
  const Int full = solids_full_width(nsub, p.intv + kinds - 1);
  const RMat stored = p.profile(886, full, rows);
  if (full < ns || stored.cols() < rows) return RMat();
  RMat packed = p.scratch.matrix(full, rows);
  if (packed.cols() < rows) return RMat();
  std::copy(stored.data(), stored.data() + full * rows, packed.data());
  RDWSIZ(rows, ns, nsub, p.intv + counts - 1, p.intv + kinds - 1, p.idxcl.data() + p.ncl, packed.data(), 0);
  return RMat(packed.data(), ns, rows);
}

// Solids on the stages: each stage's total (the last of its row of the solids profile), their
// composition and their enthalpy.
bool solids_input(Pass& p, ErrorInput& in) {
  const Int n = p.nstg, ns = p.nsolid, w = KDXR_RDNSLD.i(words::NGROUPD);
  if (ns < 1 || w < 1) return true;
  const RMat rows = p.profile(882, w, n), comp = stage_solid_fractions(p, n);
  const RVec t = p.profile(107, n), pr = p.profile(108, n);
  if (rows.cols() < n || comp.cols() < n || t.size() < n || pr.size() < n) return false;
  in.solids = true;
  // The network's solve keeps each position's crystals whole, its draws' among them.
  in.solids_hold_products = p.three_phase || TPSR_RDR3X1.i(rdr3x1::NPA) >= 1;
  in.sfrac = comp;
  in.s = p.scratch.reals(n), in.hs = p.scratch.reals(n), in.prods = p.scratch.reals(n);
  if (p.scratch.exceeded()) return false;
  for (Int j = 1; j <= n; ++j) {
    // The crystals the stage's products take (a side draw's share; the bottoms' all of them).
    in.s(j) = rows(w, j), in.prods(j) = p.rprods.size() >= n ? p.rprods(j) : 0.0;
    if (!stage_solids_enthalpy(p, j, t(j), pr(j), comp, in.hs(j))) return false;
  }
  return true;
}

// The reactions' generation per stage in column order (the column components, then the solids).
// Where the column carries fewer components than the simulation, the end of the run has spread
// the stored rows over the simulation's components by the time the audit reads them: read back
// through the column list, or every stage's row would be shifted.
RMat generation_by_column(Pass& p, Int n) {
  const Int rows = std::max(p.nctot, p.ncl), ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  if (!dms::given(KDXR_RDINDX.i(rdindx::COMPS)) || rows >= ncomp || p.idxcl.size() < rows)
    return p.profile(intv::GENERATION, rows, n);
  const RMat all = p.profile(intv::GENERATION, ncomp, n);
  RMat g = p.scratch.matrix(rows, n);
  if (all.cols() < n || g.cols() < n) return RMat();
  for (Int j = 1; j <= n; ++j)
    for (Int i = 1; i <= rows; ++i) {
      const Int c = p.idxcl(i);
      g(i, j) = c >= 1 && c <= ncomp ? all(c, j) : 0.0;
    }
  return g;
}

bool error_input(Pass& p, ErrorInput& in, std::vector<Real>& xsub) {
  // The report's section leaves columns with further positions out; the audit follows them.
  if ((TPSR_RDR3X1.i(rdr3x1::NPA) >= 1 && !p.audit) || !p.stage_props) return false;
  const Int n = p.nstg, nc = p.ncl;
  in.nstg = n, in.ncl = nc;
  in.floor = p.floor, in.missing = p.rmiss;
  in.lnewtn = (p.lnewtn & 1) != 0;
  in.leffmu = p.leffmu && p.refftb.cols() == n;
  if (in.leffmu) in.e = p.refftb;
  in.x = p.comps(123, n);
  in.y = p.comps(126, n);
  in.l = p.profile(839, n);
  in.v = p.profile(840, n);
  in.q = p.rduty;
  if (in.x.cols() == 0 || in.y.cols() == 0 || in.l.size() == 0 || in.v.size() == 0) return false;
  in.k = p.rkval;
  in.hl = p.rhl, in.hv = p.rhv;
  in.u = p.rprodl, in.w = p.rprodv;
  in.fdstgv = p.fdstgv, in.fdflow = p.fdflow, in.fdvfrc = p.fdvfrc, in.fdy = p.fdy;
  in.rfdstg = p.rfdstg, in.rfdcmp = p.rfdcmp, in.rfdhls = p.rfdhls;
  // A row of the generation per stage holds the column components and the solids behind them.
  if (p.chemistry) in.gen = generation_by_column(p, n);
  if (!solids_input(p, in)) return false;
  // The bottom configuration: 2 the bottoms leave at the reboiler's outlet, 3 a divided sump.
  if (const Int code = UU_KDXC17.i(kdxc17::BOTTOM); n >= 3)
    in.bottom = code == 2 || code == 5 ? 2 : code == 3 || code == 6 ? 3 : 0;
  if (p.three_phase && !three_phase_input(p, in)) return false;
  if (p.free_water) {
    in.free_water = true;
    in.fw_reflux = input::given(p.rv(90)) ? p.rv(90) : 0.0;
    in.fw_product = input::given(p.rv(91)) ? p.rv(91) : 0.0;
    in.hfwat = p.hfwat;
    const Int iw = UU_KDXC13.i(uufw::WATERID);
    for (Int i = 1; i <= nc; ++i)
      if (p.idxcl(i) == iw) in.water = i;
  }
  if (TPSR_RDR3X1.i(rdr3x1::NPA) >= 1 && !pumparound_input(p, in)) return false;
  subcooling(p, in, xsub);
  for (Int i = 1; i <= nc; ++i) in.ids.push_back(salt_name(p.idxcl(i)));
  // Each solid's balance is named after it.
  for (Int k = 1; in.solids && k <= p.nsolid && nc + k <= p.idxcl.size(); ++k) in.ids.push_back(salt_name(p.idxcl(nc + k)));
  return true;
}

void final_errors(Pass& p) {
  ErrorInput in;
  std::vector<Real> xsub;
  if (!error_input(p, in, xsub)) return;
  const MaxErrors m = max_final_errors(in);
  if (p.rb_results) return;
  auto lines = max_error_lines(m, p.three_phase);
  // The end-of-run audit held these errors to the run's limit: which one failed, and where.
  if (const AuditResult a = kept_audit(); a.audited && !a.passed()) {
    std::vector<std::string> said = audit_lines(a);
    for (auto& l : said) l = l.substr(3);
    lines.insert(lines.end() - (lines.back().empty() ? 1 : 0), said.begin(), said.end());
  }
  section(static_cast<Int>(lines.size()));
  put(lines);
}

}  // namespace kdx::report
