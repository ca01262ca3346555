// The hydraulic unknowns of the two-phase Newton system in equation-oriented mode: every stage
// with a hydraulic code gets the vapour that rises to it and the hydraulic properties of that
// vapour and of its liquid (the sizing library's stage routine), the sections' results come from
// the library's section routine, and all of them are packed with their section parameters,
// after the column-level unknowns, in the walk's order; the unpacking stores them back unscaled.
//
// Inputs: the shape and lists of the walk, the stage state, INTV and REALV (the arrays located
// through KDXR_RDTPSR, KDXR_RDWRK2 and KDXR_RDINDX). Outputs: the hydraulic arrays and the
// unknown vector's entries. Kept state: none.
#include "src/newton2p/hydpack.h"
#include "src/newton2p/freewater.h"

#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/props/ppmon.h"
#include "engine/sizing/records.h"
#include "engine/sizing/tpsr.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx::cmb {
namespace {

namespace eo = tpsr::eo;

Real sf() { return DU_RDREA4.r(3); }
Real st() { return DU_RDREA4.r(5); }
Real sts() { return DU_RDREA4.r(13); }
Real sp() { return DU_RDREA4.r(15); }
Real scale(int w) { return DU_RDREA4.r(w); }

// The stage arrays' words of KDXR_RDTPSR, in the library's order.
constexpr int kStageWords[eo::kStageArrays] = {6, 8, 40, 10, 12, 5, 7, 22, 9, 11, 13, 14, 15};

RVec real_at(RVec realv, Int pos, Int n) {
  return (pos >= 1 && n > 0 && pos + n - 1 <= realv.size()) ? realv.sub(pos, n) : RVec();
}
Real* rwork(Int off) {
  const Int base = DMS_WORK.i(dmsw::RAREA);
  return (base >= 1 && off >= 1) ? &DMS_PLEX[base - 1 + off - 1].r : nullptr;
}

// The parameter lists of the four section families (P-RATE, T-RATE, P-SIZE, T-SIZE) and the
// bounds of each: 0 a tenth to ten times the value, 1 the unit interval, 2 up to ten, 3 a factor
// from a tenth to five.
struct Param { int word, bounds; };
constexpr Param kFamily1[3] = {{1484, 0}, {1485, 1}, {1486, 0}};
constexpr Param kFamily2[7] = {{1495, 0}, {1496, 1}, {1497, 1}, {1498, 0}, {1499, 0}, {1500, 1}, {1501, 3}};
constexpr Param kFamily3[4] = {{1517, 1}, {1518, 2}, {1519, 1}, {1520, 0}};
constexpr Param kFamily4[3] = {{1528, 1}, {1529, 2}, {1530, 1}};
const Param& param(int f, Int k) {
  switch (f) {
    case 1: return kFamily1[k - 1];
    case 2: return kFamily2[k - 1];
    case 3: return kFamily3[k - 1];
    default: return kFamily4[k - 1];
  }
}

Int max_panels(const Lists& ls, Int ns) {
  Int m = 1;
  for (Int j = 1; j <= ns && ls.hycount.size() >= j; ++j) m = std::max(m, ls.hycount(j));
  return m;
}

}  // namespace

int section_param_word(int family, Int k) { return param(family, k).word; }

HydArrays hydraulic_arrays(const Shape& sh, RVec realv) { return hydraulic_arrays(sh.nstg, sh.nc, realv); }

HydArrays hydraulic_arrays(Int nstg, Int nc, RVec realv) {
  HydArrays h;
  const Int ns = nstg;
  h.tvin = real_at(realv, KDXR_RDTPSR.i(1), ns), h.pvin = real_at(realv, KDXR_RDTPSR.i(2), ns);
  h.vin = real_at(realv, KDXR_RDTPSR.i(3), ns);
  if (Real* p = rwork(KDXR_RDWRK2.i(rdwrk2::HVT))) h.hin = RVec(p, ns);
  if (Real* p = rwork(KDXR_RDTPSR.i(4))) h.yin = RMat(p, nc, ns);
  if (Real* p = rwork(KDXR_RDTPSR.i(69))) h.fin = RMat(p, nc, ns);
  bool ok = h.tvin.size() && h.pvin.size() && h.vin.size() && h.hin.size() && h.yin.rows() && h.fin.rows();
  for (int k = 0; k < eo::kStageArrays; ++k) {
    h.w[k] = real_at(realv, KDXR_RDTPSR.i(kStageWords[k]), ns);
    ok = ok && h.w[k].size();
  }
  for (int k = 1; k <= eo::kResults; ++k) {
    const bool panel = k >= eo::kPanelFlood && k <= eo::kPanelVelocityShare;
    h.r[k - 1] = real_at(realv, KDXR_RDINDX.i(91 + k), panel ? 4 * ns : ns);
    if (panel && !h.r[k - 1].size()) h.r[k - 1] = real_at(realv, KDXR_RDINDX.i(91 + k), ns);
    ok = ok && h.r[k - 1].size();
  }
  h.complete = ok;
  return h;
}

Real decanted_water() {
  return std::max(0.0, UU_KDXC11.r(uufw::FWP) + UU_KDXC11.r(uufw::FWR));
}
Real decanted_water_slope() { return free_water_unknown() > 0.0 ? free_water_split().total() : 0.0; }

HydStage stage_hydraulics(const Shape& sh, IVec complist, IVec popt, Int j, Real t, Real p, const Real* lflows,
                          Real load, Real tv, Real pv, const Real* vflows, Real vt, bool slopes) {
  const Int* opt = popt.size() >= 6 * j ? &popt(6 * (j - 1) + 1) : nullptr;
  const Int iw = UU_KDXC13.i(uufw::WATER);
  const bool decants = j == 1 && sh.fw && iw >= 1 && iw <= sh.nc;
  return hyd::stage_props(sh.nc, complist, opt, t, p, lflows, load, tv, pv, vflows, vt, slopes,
                          decants ? decanted_water() : 0.0, decants ? iw : 0);
}

Int section_results(const Shape& sh, IVec intv, RVec realv, const Real* p, const std::vector<Real>* w,
                    std::vector<Real>& res, std::vector<Real>* der) {
  return hyd::section_results(sh.nstg, intv, realv, p, w, res, der);
}

// The temperature at which a vapour of composition y at pressure p has molar enthalpy hm, by
// Newton's method on its enthalpy from the start t.
Real vapour_temperature(Real t, Real p, const std::vector<Real>& y, Real hm, IVec comps, const Int* opt) {
  const Int level = UU_KDXRC1.i(uurc1::PLEVEL), zero = 0, code = 3;
  Int n = static_cast<Int>(y.size()), status = 0;
  for (int it = 0; it < 50; ++it) {
    Real hv = 0.0, dh = 0.0;
    PPMON_ENTHV(&t, &p, y.data(), &n, comps.data(), opt, &level, &zero, &code, &hv, &dh, &status);
    if (status != 0 || !(dh > 0.0)) break;
    const Real step = std::clamp((hv - hm) / dh, -50.0, 50.0);
    t -= step;
    if (std::fabs(step) < 1e-10 * t) break;
  }
  return t;
}

void prepare_hydraulics(const Shape& sh, const Lists& ls, const StageState& s, const StreamState* ss, IVec intv,
                        RVec realv, HydArrays& h) {
  if (!h.complete) return;
  const Int ns = sh.nstg, nc = sh.nc;
  const IVec popt = in_list(intv, 20, 6 * ns);
  const IVec comps = ls.complist;
  std::vector<Real> yl(static_cast<size_t>(nc)), lf(yl), vf(yl);
  for (Int j = 1; j <= ns; ++j) {
    const Int code = ls.hycode.size() >= j ? ls.hycode(j) : 0;
    // Step 1-2: the vapour from the stage below (the bottom stage has none).
    h.hin(j) = 0.0, h.pvin(j) = s.P(j), h.tvin(j) = s.T(j);
    if (code == 0) {
      h.vin(j) = 0.0;
      continue;
    }
    Real c = 0.0;
    for (Int i = 1; i <= nc; ++i) h.fin(i, j) = j < ns ? s.v(i, j + 1) : 0.0;
    if (j < ns) c = s.Vt(j + 1);
    // Step 3: the vapour parts of the feeds whose vapour enters here.
    for (Int k = 1; ss != nullptr && k <= sh.nfeed; ++k) {
      if (ss->sv.size() < k || ss->sv(k) != j || !feed_vapour_loads(sh, ls, k, j)) continue;
      const Real fv = ss->FB(k) * std::clamp(ss->vf(k), 0.0, 1.0);
      h.hin(j) += ss->hv(k) * fv;
      c += fv;
      for (Int i = 1; i <= nc; ++i) h.fin(i, j) += ss->yf(i, k) * fv;
    }
    h.vin(j) = c;
    // Step 4: its composition; without vapour the stage's own.
    for (Int i = 1; i <= nc; ++i) h.yin(i, j) = c > 0.0 ? h.fin(i, j) / c : s.y(i, j);
    // Step 5: the vapour arrives at the state of the stage below; a vapour mixed with the feeds'
    // takes its temperature from its enthalpy below, and the stage's own pressure where the
    // column asks for it (INTV 929).
    const bool mixed = ls.hyflag.size() >= j && ls.hyflag(j) > 0;
    // (under a thermal Murphree efficiency the vapour leaves the stage below at its own temperature)
    const Real* tbelow = j < ns ? (sh.tv && s.TV.size() > j ? &s.TV(j + 1) : &s.T(j + 1)) : nullptr;
    if (j < ns && !mixed) h.tvin(j) = *tbelow;
    if (j < ns && !(mixed && KDXR_RDTPSR.on(61))) h.pvin(j) = s.P(j + 1);
    if (code == 1) continue;
    // Step 7: its molar enthalpy.
    if (j < ns && c > 0.0) {
      for (Int i = 1; i <= nc; ++i) yl[size_t(i - 1)] = s.y(i, j + 1);
      const Int level = UU_KDXRC1.i(uurc1::PLEVEL), zero = 0, one = 1;
      Int n = nc, status = 0;
      Real hv = 0.0, dh = 0.0;
      const Int* opt = popt.size() >= 6 * (j + 1) ? &popt(6 * j + 1) : nullptr;
      PPMON_ENTHV(tbelow, &s.P(j + 1), yl.data(), &n, comps.data(), opt, &level, &zero, &one, &hv, &dh, &status);
      h.hin(j) += hv * s.Vt(j + 1);
    }
    if (c > 0.0) h.hin(j) /= c;
    // A vapour mixed of feeds and the stage below's takes the temperature of its enthalpy.
    if (mixed && c > 0.0) {
      for (Int i = 1; i <= nc; ++i) yl[size_t(i - 1)] = h.yin(i, j);
      const Int* opt = popt.size() >= 6 * j ? &popt(6 * (j - 1) + 1) : nullptr;
      h.tvin(j) = vapour_temperature(h.tvin(j), h.pvin(j), yl, h.hin(j), comps, opt);
    }
    // Step 8: the stage's hydraulic properties.
    for (Int i = 1; i <= nc; ++i) lf[size_t(i - 1)] = s.l(i, j), vf[size_t(i - 1)] = h.fin(i, j);
    const HydStage o = stage_hydraulics(sh, comps, popt, j, s.T(j), s.P(j), lf.data(), s.fL(j) * s.Lt(j),
                                        h.tvin(j), h.pvin(j), vf.data(), c, false);
    const auto put = [&](int k, Real v) { h.w[k](j) = v; };
    put(eo::kW6, o.O(25)), put(eo::kW8, o.O(26)), put(eo::kW40, o.O(20)), put(eo::kW10, o.O(22));
    put(eo::kW12, o.O(23)), put(eo::kW5, o.O(17)), put(eo::kW7, o.O(18)), put(eo::kW22, o.O(13));
    put(eo::kW9, o.O(15)), put(eo::kW11, o.O(16)), put(eo::kW13, o.O(19));
    // Step 9: the flow parameter and the reduced vapour load (on the vapour's mass flow).
    const Real w5 = o.O(17), w6 = o.O(25), w9 = o.O(15), w10 = o.O(22);
    put(eo::kW14, w6 > 0.0 && w9 > 0.0 ? (w5 / w6) * std::sqrt(w10 / w9) : 0.0);
    put(eo::kW15, w10 < w9 ? w6 * std::sqrt(w10 / (w9 - w10)) : 1.0);
  }
  // The section results at these stage arrays.
  if (!(sh.hyd && sh.eo)) return;
  std::vector<Real> w[eo::kStageArrays], res;
  for (int k = 0; k < eo::kStageArrays; ++k) w[k].assign(h.w[k].data(), h.w[k].data() + ns);
  std::vector<Real> p(h.pvin.data(), h.pvin.data() + ns);
  section_results(sh, intv, realv, p.data(), w, res, nullptr);
  const Int np = max_panels(ls, ns);
  for (Int j = 1; j <= ns; ++j) {
    if ((ls.hycode.size() >= j ? ls.hycode(j) : 0) < 2) continue;
    for (int k = 1; k <= eo::kResults; ++k) {
      const bool panel = k >= eo::kPanelFlood && k <= eo::kPanelVelocityShare;
      for (Int q = 1; q <= (panel ? np : 1); ++q) {
        const Int at = j + (q - 1) * ns;
        // A hold-up the input leaves open stays so (it then has no unknown).
        if (k == eo::kHoldup && !dms::given(h.r[k - 1](j))) continue;
        if (h.r[k - 1].size() >= at) h.r[k - 1](at) = res[size_t(eo::slot(ns, k, int(q), j))];
      }
    }
  }
}

namespace {

// Bounds and scale of a stage hydraulic unknown x by its kind: 0 [0, 1000 max(1, |x|)], 1 the
// same with a scale of a hundredth, 2 [0, 1000 x], 3 [-1000 max(|x|, 1), +], 4 [0, 1000 max(|x|,
// 1)], 5 the unit interval; the scale a tenth of x where not said.
void bounds(int kind, Real x, Real& lo, Real& hi, Real& sc) {
  const Real m = 1000.0 * std::max(1.0, std::fabs(x));
  lo = 0.0, hi = m, sc = 0.1 * x;
  switch (kind) {
    case 1: sc = 0.01 * x; break;
    case 2: hi = 1000.0 * x; break;
    case 3: lo = -m; break;
    case 5: hi = 1.0, sc = 0.1; break;
    default: break;
  }
}

// Value (as packed), scale and bounds kind of the stage unknowns "VTO" 1-8 and "L" 1-8.
struct StageUnknown { int array; int scale; int kind; };
// array: the stage array (0..12 of kdx::tpsr::eo), or -1 TVIN, -2 PVIN, -3 HIN; scale: the
// DU_RDREA4 word dividing it (0 none, -5 multiplying by word 5).
constexpr StageUnknown kVto[8] = {{eo::kW6, 3, 0}, {eo::kW8, 3, 0}, {-1, -5, 9}, {-2, 15, 8},
                                  {-3, 4, 7}, {eo::kW40, 0, 2}, {eo::kW10, 19, 2}, {eo::kW12, 20, 2}};
constexpr StageUnknown kLiq[8] = {{eo::kW5, 3, 0}, {eo::kW7, 3, 1}, {eo::kW22, 0, 2}, {eo::kW9, 19, 2},
                                  {eo::kW11, 20, 2}, {eo::kW13, 21, 2}, {eo::kW14, 0, 2}, {eo::kW15, 0, 2}};

Real& stage_value(HydArrays& h, int array, Int j) {
  switch (array) {
    case -1: return h.tvin(j);
    case -2: return h.pvin(j);
    case -3: return h.hin(j);
    default: return h.w[array](j);
  }
}
Real to_unknown(Real v, int w) { return w == 0 ? v : w == -5 ? v * st() : v / scale(w); }
Real from_unknown(Real x, int w) { return w == 0 ? x : w == -5 ? x / st() : x * scale(w); }

// Result k of stage j (panel q), its unknown's scale word and bounds kind.
struct ResultUnknown { int result; int scale; int kind; };
ResultUnknown result_unknown(Int item, Int b) {
  switch (item) {
    case HY_PRDROP: return {eo::kDrop, 15, 3};
    case HY_DRY: return {eo::kDry, 15, 3};
    case HY_HEAD: return {eo::kHead, 22, 4};
    case HY_HLD: return {eo::kHoldup, 0, 4};
    case HY_FLD: return {eo::kFlood, 0, 5};
    case HY_DIAM: return {eo::kDiameter, 0, 6};
    default: {
      const int x = int(b % 10);
      return {eo::kPanelFlood + x - 1, x == 2 ? 15 : 0, x == 1 ? 5 : 3};
    }
  }
}

Real* section_value(const HydUnknown& u, IVec intv, RVec realv) {
  const Int at = intv(section_param_word(int(u.family), u.param)) + u.sec - 1;
  return at >= 1 && at <= realv.size() ? &realv(at) : nullptr;
}
Real& result_value(const HydUnknown& u, const ResultUnknown& r, const HydArrays& h, Int nstg) {
  return const_cast<RVec&>(h.r[r.result - 1])(u.stage + (u.panel - 1) * nstg);
}
// The 2-phase walk names a panel's unknown by its index 10 p + x.
ResultUnknown result_of(const HydUnknown& u) { return result_unknown(u.item, u.item == HY_PANEL ? 10 * u.panel + u.index : u.index); }

struct Walk : Sink {
  const Shape& sh;
  IVec intv;
  RVec realv;
  HydArrays& h;
  Int n = 0;
  Walk(const Shape& s, IVec iv, RVec rv, HydArrays& a) : sh(s), intv(iv), realv(rv), h(a) {}
  static HydUnknown of(const Item& it) {
    HydUnknown u;
    if (it.kind == K::SEC) {
      u.section = true, u.family = it.a, u.sec = it.b, u.param = it.s;
    } else {
      u.stage = it.s, u.item = it.a, u.index = it.b;
      if (it.a == HY_PANEL) u.panel = it.b / 10, u.index = it.b % 10;
    }
    return u;
  }
};

struct Packer : Walk {
  const Vectors& out;
  Packer(const Shape& s, IVec iv, RVec rv, HydArrays& a, const Vectors& o) : Walk(s, iv, rv, a), out(o) {}
  void var(const Item& it) override {
    ++n;
    if (it.kind != K::SEC && it.kind != K::HY) return;
    hydraulic_box(of(it), intv, realv, h, out.x(n), out.lo(n), out.hi(n), out.scale(n));
  }
};

struct Unpacker : Walk {
  RVec x;
  Unpacker(const Shape& s, IVec iv, RVec rv, HydArrays& a, RVec v) : Walk(s, iv, rv, a), x(v) {}
  void var(const Item& it) override {
    ++n;
    if (it.kind != K::SEC && it.kind != K::HY) return;
    hydraulic_store(of(it), intv, realv, h, x(n));
  }
};

}  // namespace

void hydraulic_box(const HydUnknown& u, IVec intv, RVec realv, const HydArrays& h, Real& x, Real& lo, Real& hi,
                   Real& sc) {
  const auto put = [&](Real v, Real l, Real g, Real s) { x = v, lo = l, hi = g, sc = s; };
  if (u.section) {
    const Real* v = section_value(u, intv, realv);
    const Real y = v ? *v : 0.0;
    switch (param(int(u.family), u.param).bounds) {
      case 0: return put(y, 0.1 * y, 10.0 * y, 0.1 * y);
      case 1: return put(y, 0.0, 1.0, 0.1);
      case 2: return put(y, 0.0, 10.0, 0.1);
      default: return put(y, 0.1, 5.0, 0.1);
    }
  }
  const Int j = u.stage;
  if (u.item == HY_VTOC) {
    const Real y = h.fin(u.index, j) / sf();
    return put(y, 0.0, 1000.0 * std::max(1.0, std::fabs(h.vin(j))), 0.1 * y);
  }
  Real l = 0, g = 0, s = 0;
  if (u.item == HY_VTO || u.item == HY_L) {
    const StageUnknown& k = (u.item == HY_VTO ? kVto : kLiq)[u.index - 1];
    const Real y = to_unknown(stage_value(const_cast<HydArrays&>(h), k.array, j), k.scale);
    if (k.kind == 9) return put(y, 0.5 * y, 1.5 * y, sts() * st());
    if (k.kind == 8) {
      const Real pv = h.pvin(j);
      return put(y, std::max(1.0, std::min(0.01 * pv, 100.0)) / sp(), 1000.0 * y, 0.1 * y);
    }
    if (k.kind == 7) return put(y, -1000.0 * std::fabs(y), 1000.0 * std::fabs(y), 0.1);
    bounds(k.kind, y, l, g, s);
    return put(y, l, g, s);
  }
  const ResultUnknown r = result_of(u);
  const Real y = to_unknown(result_value(u, r, h, h.tvin.size()), r.scale);
  if (r.kind == 6) return put(y, 0.1 * y, 10.0 * y, 0.1 * y);
  bounds(r.kind, y, l, g, s);
  put(y, l, g, s);
}

void hydraulic_store(const HydUnknown& u, IVec intv, RVec realv, HydArrays& h, Real x) {
  if (u.section) {
    if (Real* p = section_value(u, intv, realv)) *p = x;
    return;
  }
  const Int j = u.stage;
  if (u.item == HY_VTOC) {
    h.fin(u.index, j) = sf() * x, h.yin(u.index, j) = 0.0;
    return;
  }
  if (u.item == HY_VTO || u.item == HY_L) {
    const StageUnknown& k = (u.item == HY_VTO ? kVto : kLiq)[u.index - 1];
    stage_value(h, k.array, j) = from_unknown(x, k.scale);
    return;
  }
  const ResultUnknown r = result_of(u);
  result_value(u, r, h, h.tvin.size()) = from_unknown(x, r.scale);
}

void pack_hydraulics(const Layout& lay, const Shape& sh, IVec intv, RVec realv, const HydArrays& h,
                     const Vectors& out) {
  if (!h.complete) return;
  HydArrays a = h;
  Packer p(sh, intv, realv, a, out);
  lay.variables(p);
}

void unpack_hydraulics(const Layout& lay, const Shape& sh, const Lists& ls, const StageState& s, IVec intv,
                       RVec realv, HydArrays& h, RVec x) {
  if (!h.complete) return;
  Unpacker u(sh, intv, realv, h, x);
  lay.variables(u);
  // The vapour to each hydraulic stage: its unknowns' flows, else the stage below's vapour.
  const Int ns = sh.nstg, nc = sh.nc;
  for (Int j = 1; j <= ns; ++j) {
    if ((ls.hycode.size() >= j ? ls.hycode(j) : 0) < 2) continue;
    if (ls.hyflag.size() >= j && ls.hyflag(j) > 0) {
      Real c = 0.0;
      for (Int i = 1; i <= nc; ++i) c += h.fin(i, j);
      h.vin(j) = c;
      if (c > 0.0)
        for (Int i = 1; i <= nc; ++i) h.yin(i, j) = h.fin(i, j) / c;
    } else if (j < ns) {
      Real c = 0.0;
      for (Int i = 1; i <= nc; ++i) c += s.v(i, j + 1);
      h.vin(j) = c;
      for (Int i = 1; i <= nc; ++i) h.fin(i, j) = s.v(i, j + 1), h.yin(i, j) = s.y(i, j + 1);
    }
  }
}

}  // namespace kdx::cmb
