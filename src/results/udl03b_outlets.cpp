// UDL03B, outlet steps: material outlets from the converged profiles, heat outlets from the stage
// duties, product flashes, the inlet heat-stream values and the outlets' flash options.
//
// In:  the context of udl03b_ctx.h. Out: outlet stream vectors, inlet heat-stream values, BLKCTL
//      word 6, the flash options kept by the engine. Status: kProductFlashFailed in word 7 of UU_KDXRC1 after a
//      failed product flash. Kept state: none.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/flash/entries.h"
#include "engine/numerics/records.h"
#include "engine/props/ppmon.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/streams/copy.h"
#include "engine/streams/shs.h"
#include "engine/umod/umod.h"
#include "engine/uu/rloadb.h"
#include "engine/uu/uu.h"
#include "src/shared/substreams.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/results/flsfail.h"
#include "src/results/udl03b_ctx.h"
#include "src/shared/weights.h"
#include "src/shared/input_lists.h"
#include "src/shared/block_status.h"

namespace kdx::udl03b {

namespace {

// Where a material outlet comes from: its position, code (0 liquid, 1 vapour, 2 first liquid,
// 3 free water, 4 reboiler outlet, 5 reboiler liquid, 6 reboiler vapour, 7 pumparound draw),
// draw stage of a pumparound, state flag, and whether the outlet is left as it is.
struct Source {
  Int j = 0, c = 0, draw = 0, state = 1;
  bool pseudo = false, untouched = false;
  Real flow = 0, solids_share = 0;
};

}  // namespace

Real solids_total(const Ctx& c, Int j) {
  const Int w = KDXR_RDNSLD.i(words::NGROUPD);
  if (KDXR_RDNSLD.i(words::NSOLID) < 1 || w < 1 || j < 1 || !c.has_sec(882, w * j)) return 0.0;
  return c.sec(882, w * (j - 1) + w);
}

Real solids_weight(const Ctx& c, Int j, Int basis) {
  const Int ns = KDXR_RDNSLD.i(words::NSOLID);
  if (basis != 1 && basis != 2) return 1.0;
  if (ns < 1 || j < 1 || !c.has_sec(886, ns * j)) return 0.0;
  Real sum = 0.0;
  for (Int k = 1; k <= ns; ++k) {
    const Int id = c.list(116, c.nc + k);
    sum += c.sec(886, ns * (j - 1) + k) * (basis == 1 ? CMPMW(id) : CMPVLS(id));
  }
  return sum;
}

Int top_solids_position(const Ctx& c) { return c.remap ? c.cp : 1; }

// The top's crystals stand to its liquid as in the slurry it holds: stage 1's row holds those
// it sends down with its reflux, the draw taking the same slurry; a renumbered top's row holds
// all its first liquid's, draw and reflux alike.
Real top_solids_share(const Ctx& c, bool draw) {
  const Real held = c.remap ? c.L1(c.cp) : c.L(1);
  if (!(held > c.floor)) return 0.0;
  if (draw) return std::max(0.0, c.top_draw() / held);
  return c.remap ? std::max(0.0, c.reflux() / held) : 1.0;
}

Real bottom_solids(const Ctx& c) {
  return c.U(c.bottom_pos()) >= c.floor ? solids_total(c, c.nstg) : 0.0;
}

namespace {

// The position whose crystals a pseudo-product carries, 0 for none: a vapour or the free water
// carries none; the reboiler's feed those coming down to it; else its stage's (the condenser
// position's at a renumbered top), or a pumparound's own.
Int pseudo_solids_position(const Ctx& c, const Source& s) {
  if (s.c == 1 || s.c == 3 || s.c == 6) return 0;
  if (s.c == 7) return s.j;
  if (s.c == 4 && s.state != 1) return c.nb;
  const Int j = std::min(s.j, c.nstg);
  return j == 1 && c.remap ? c.cp : j;
}

Real pseudo_solids(const Ctx& c, const Source& s) {
  const Int q = pseudo_solids_position(c, s);
  return q > 0 ? solids_total(c, q) : 0.0;
}

Int limited(const Ctx& c, Int j) { return std::min(j, c.nstg); }

// A product's stage: with a bottom pumparound below the column (bottom codes 2 and 5) the
// bottom stage's product leaves at the reboiler position.
Int product_position(const Ctx& c, Int j) {
  return j == c.nstg && (c.bottom == 2 || c.bottom == 5) ? std::min(c.reboiler_pos(), c.npos) : j;
}

Source source_of(const Ctx& c, Int k) {
  Source s;
  Int j = c.list(269, k);
  Int code = c.list(270, k);
  if (code > 3) code -= 4;
  if (dms::position_given(j, c.imiss)) {
    j = limited(c, j);
    s.c = (!c.fw && code == 2 && j == 1) ? 0 : code;
    // With the ends renumbered the decanted water's carrier is the first liquid at the condenser.
    if (c.fw && c.remap && s.c == 0 && j == 1) s.c = 2;
    s.j = product_position(c, j);
    const bool top = s.j == 1;
    if (s.c == 1) s.flow = c.W(s.j);
    else if (s.c == 0) s.flow = top ? c.top_draw() : c.U(s.j);
    else if (s.c == 3) s.flow = c.fw && top ? UU_KDXC11.r(uufw::FWP) : 0.0;
    else s.flow = c.fw && top ? c.top_draw() : 0.0;
    return s;
  }
  s.pseudo = true;
  const Int ps = c.has_list(1003) ? c.list(1003, k) : c.imiss;
  const Int pa = c.has_list(1008) ? c.list(1008, k) : c.imiss;
  if (dms::is_marker(ps, c.imiss) && dms::is_marker(pa, c.imiss)) {
    s.untouched = true;
    return s;
  }
  s.state = c.has_list(1009) ? c.list(1009, k) : 1;
  if (dms::is_marker(ps, c.imiss)) {
    s.c = 7;
    s.j = TPSR_RD3X1.i(rd3x1::NSTGD) + pa;
    s.draw = c.list(802, pa);
  } else {
    s.j = limited(c, std::max<Int>(1, ps));
    s.c = c.list(1004, k);
  }
  const Int n = c.nstg, j2 = s.j;
  // What a stage passes on, rather than all it holds, once its draws are positions of their own.
  const bool inner = c.remap && j2 > 1 && j2 <= n;
  const Real liquid = !c.remap || j2 >= n ? c.L(j2) : c.L1N(j2 == 1 ? c.cp : j2);
  switch (s.c) {
    case 1: s.flow = inner ? c.VN(j2) : c.V(j2); break;
    case 0: s.flow = liquid; break;
    case 2: s.flow = c.fw && j2 == 1 ? liquid : 0.0; break;
    case 3: s.flow = c.fw && j2 == 1 ? UU_KDXC11.r(uufw::FWR) : 0.0; break;
    case 4:
      s.flow = c.L(n) + c.V(n);
      if (s.state != 1) s.flow = (c.mw(c.X(n)) * c.L(n) + c.mw(c.Y(n)) * c.V(n)) / c.mw(c.X(c.nb));
      break;
    case 5: s.flow = c.L(n); break;
    case 6: s.flow = c.V(n); break;
    case 7: {
      s.flow = c.L(j2) + c.V(j2);
      if (s.state != 1) {
        const bool vap = c.list(805, j2 - TPSR_RD3X1.i(rd3x1::NSTGD)) == 1;
        const Real mwd = vap ? c.mw(c.Y(s.draw)) : c.mw(c.X(s.draw));
        s.flow = (c.mw(c.X(j2)) * c.L(j2) + c.mw(c.Y(j2)) * c.V(j2)) / mwd;
      }
      break;
    }
    default: s.flow = 0.0;
  }
  // A given flow is a sample of the whole stream, crystals included: the stream's flow and its
  // crystals scaled alike (taking all the crystals and the rest as liquid would change its
  // composition, and a flow below the crystals' would still carry all of them).
  s.solids_share = 1.0;
  const Real given = c.has_list(1005) ? c.sec(1005, k) : c.missing;
  if (input::given(given)) {
    const Real whole = s.flow + pseudo_solids(c, s);
    s.solids_share = whole > c.floor ? given / whole : 0.0;
    s.flow *= s.solids_share;
  }
  return s;
}

// The state of a stream of `flow` made of liquid xl and vapour yv in the molar ratio vf at T and
// P: component flows through the index list, mixture enthalpy, entropy, density and weight.
void fill(const Ctx& c, Real* sv, Real flow, Real vf, const Real* xl, const Real* yv, Real t, Real p, Int* hopt,
          Int* sopt) {
  const Int nc = c.nc;
  std::vector<Real> z(static_cast<size_t>(nc));
  for (Int i = 0; i < nc; ++i) z[static_cast<size_t>(i)] = (1 - vf) * (vf < 1 ? xl[i] : 0.0) + vf * (vf > 0 ? yv[i] : 0.0);
  for (Int i = 0; i < nc; ++i) sv[c.idx[i] - 1] = flow * z[static_cast<size_t>(i)];
  Real h = 0, s = 0, vm = 0, mw = 0;
  if (vf < 1) {
    const PhaseProps ph = liquid(c, t, p, xl, hopt), ps = hopt == sopt ? ph : liquid(c, t, p, xl, sopt);
    const Real w = c.mw(xl);
    h += (1 - vf) * ph.h;
    s += (1 - vf) * ps.s;
    vm += (1 - vf) * ps.vm;
    mw += (1 - vf) * w;
  }
  if (vf > 0) {
    const PhaseProps ph = vapour(c, t, p, yv, hopt), ps = hopt == sopt ? ph : vapour(c, t, p, yv, sopt);
    const Real w = c.mw(yv);
    h += vf * ph.h;
    s += vf * ps.s;
    vm += vf * ps.vm;
    mw += vf * w;
  }
  store_state(c, sv, t, p, vf, h, s, vm, mw);
}

// Temperature of a product at its stage: the subcooled reflux temperature for a liquid leaving
// stage 1 of a column with subcooling.
Real product_temperature(const Ctx& c, const Source& s) {
  if (s.c != 1 && s.j == 1 && c.subcool && (UU_KDXRC1.i(24) == 0 || s.pseudo)) return UU_KDXC10.r(uufw::TSUB);
  return s.c == 1 ? c.TV(s.j) : c.T(s.j);
}

void phase_step(const Ctx& c, const Source& s, Real* sv) {
  const Int n = c.nstg;
  Int* pr = c.OPT(std::min(c.npos, TPSR_RD3X1.i(rd3x1::NSTGD) + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1));
  switch (s.c) {
    case 0:
      fill(c, sv, s.flow, 0.0, c.X(s.j), nullptr, product_temperature(c, s), c.P(s.j), c.OPT(s.j), c.OPT(s.j));
      break;
    case 2: {
      // The free-water column's first liquid at the top is read at the condenser position.
      const Int q = c.fw && c.remap && s.j == 1 ? c.cp : s.j;
      fill(c, sv, s.flow, 0.0, c.X1(q), nullptr, product_temperature(c, s), c.P(q), c.OPT(q), c.OPT(q));
      break;
    }
    case 1:
      fill(c, sv, s.flow, 1.0, nullptr, c.Y(s.j), product_temperature(c, s), c.P(s.j), c.OPT(s.j), c.OPT(s.j));
      break;
    case 4:
      if (s.state != 1) {
        fill(c, sv, s.flow, 0.0, c.X(c.nb), nullptr, c.T(c.nb), c.P(c.nb), c.OPT(c.nb), c.OPT(c.nb));
      } else {
        const Real tot = c.L(n) + c.V(n), vf = tot > 0 ? c.V(n) / tot : 0.0;
        fill(c, sv, s.flow, vf, c.X(n), c.Y(n), c.T(n), c.P(n), c.OPT(n), pr);
      }
      break;
    case 5: fill(c, sv, s.flow, 0.0, c.X(n), nullptr, c.T(n), c.P(n), c.OPT(n), pr); break;
    case 6: fill(c, sv, s.flow, 1.0, nullptr, c.Y(n), c.T(n), c.P(n), c.OPT(n), pr); break;
    case 7: {
      const Int q = s.j;
      if (s.state == 1) {
        const Real tot = c.L(q) + c.V(q), vf = tot > 0 ? c.V(q) / tot : 0.0;
        fill(c, sv, s.flow, vf, c.X(q), c.Y(q), c.T(q), c.P(q), c.OPT(q), c.OPT(q));
      } else {
        const Int d = s.draw;
        const Real vf = c.list(805, q - TPSR_RD3X1.i(rd3x1::NSTGD)) == 1 ? 1.0 : 0.0;
        fill(c, sv, s.flow, vf, c.X(d), c.Y(d), c.T(d), c.P(d), c.OPT(q), c.OPT(q));
      }
      break;
    }
    case 3: {
      // Decanted water: pure water at the stage-1 liquid's temperature.
      const Int iw = UU_KDXC13.i(uufw::WATER);
      if (!c.fw || s.j != 1 || iw < 1 || iw > c.nc) break;
      Real mw = 0;
      const Real t = product_temperature(c, s), p = c.P(1);
      const PhaseProps w = pure_water(t, p, c.OPT(1), mw);
      sv[c.idx[iw - 1] - 1] = s.flow;
      store_state(c, sv, t, p, 0.0, w.h, w.s, w.vm, mw);
      break;
    }
    default: break;  // free water away from a free-water top stage carries no flow
  }
}

}  // namespace

Int crystal_enthalpy(Int id, Real t, Real p, Int* opt, Real& h) {
  const Int one = 1, level = UU_KDXRC1.i(uurc1::PLEVEL), ctrl = 0, code = 1;
  const Real pure = 1.0;
  Real dh = 0;
  Int st = 0;
  PPMON_ENTHS(&t, &p, &pure, &one, &id, opt, &level, &ctrl, &code, &h, &dh, &st);
  return st == 0 ? 0 : st < 0 ? st : -st;
}

Int product_solids(const Ctx& c, Real* sv, Int j, Real share, Int* opt) {
  const Int ns = KDXR_RDNSLD.i(words::NSOLID), w = KDXR_RDNSLD.i(words::NGROUPD);
  if (ns < 1 || w < 1 || !c.has_sec(882, w * j) || !c.has_sec(886, ns * j)) return 0;
  const Real total = share * c.sec(882, w * (j - 1) + w);
  if (!(total > 0.0)) return 0;
  const Int nk = c.ncomp;
  // The crystals leave at the outlet's state: a pumparound's draw, say, at its draw stage's, not at
  // the return temperature its own position holds.
  const Real ts = sv[nk + shs::TEMP - 1], ps = sv[nk + shs::PRES - 1];
  const Real fluid = sv[nk], t = dms::positive_below_marker(ts, c.missing) ? ts : c.T(j),
             p = dms::positive_below_marker(ps, c.missing) ? ps : c.P(j);
  const Real vf = sv[nk + shs::VFRAC - 1], lf = sv[nk + shs::LFRAC - 1];
  Real mass = fluid * sv[nk + shs::MW - 1], heat = mass * sv[nk + shs::HMASS - 1];
  for (Int k = 1; k <= ns; ++k) {
    const Int id = c.list(116, c.nc + k);
    const Real f = total * c.sec(886, ns * (j - 1) + k);
    Real h = 0;
    if (const Int st = crystal_enthalpy(id, t, p, opt ? opt : c.OPT(j), h); st != 0) return st;
    sv[id - 1] += f;
    sv[nk] += f;
    mass += f * CMPMW(id);
    heat += f * h;
  }
  sv[nk + shs::MW - 1] = sv[nk] > 0 ? mass / sv[nk] : 0.0;
  sv[nk + shs::HMASS - 1] = mass > 0 ? heat / mass : 0.0;
  // The crystals are neither phase: a two-phase stream (the reboiler's outlet) keeps its vapour
  // and liquid in their ratio.
  sv[nk + shs::LFRAC - 1] = sv[nk] > 0 ? lf * fluid / sv[nk] : 1.0;
  sv[nk + shs::VFRAC - 1] = sv[nk] > 0 ? vf * fluid / sv[nk] : 0.0;
  return 0;
}

void material_outlets(Ctx& c) {
  ZMTH_PPSCLR.i(60) = 3;
  ZMTH_PPSCLR.i(62) = UU_RDXTRU.i(2);
  // Streams with component attributes: the attributes of the column's stream go to each product.
  const bool attributes = KDXR_RDPOLY.i(2) != 0 && KDXR_RDPOLY.i(1) >= 1;
  const Substreams sub = attributes && c.outlets && c.nmat >= 1 ? substream_table(c.outlets[0]) : Substreams{};
  for (Int k = 1; k <= c.nmat; ++k) {
    Real* sv = c.outlet(k);
    if (!sv) continue;
    const Source s = source_of(c, k);
    if (s.untouched) continue;
    ZMTH_PPSCLR.i(61) = UU_RDXTRU.i(3) + 3 * c.ncomp * (std::min(s.j, c.nstg) - 1);
    std::fill(sv, sv + c.ncomp, 0.0);
    sv[c.ncomp] = s.flow;
    if (s.flow >= c.floor) phase_step(c, s, sv);
    else sv[c.ncomp] = 0.0;
    if (attributes && s.c != 1) SHS_CASPLT(DMS_PLEX + (KDXR_RDPOLY.i(1) - 1), sv, &sub.n, sub.pos, sub.types);
    Int j = std::min(s.j, c.nstg);
    const bool bottom = s.c == 0 && j == c.nstg, side = s.c == 0 && j > 1 && j < c.nstg;
    const bool top = (s.c == 0 || s.c == 2) && j == 1 && !bottom;
    Real share = bottom ? 1.0 : (c.L(j) > c.floor ? s.flow / c.L(j) : 0.0);
    if (top) j = top_solids_position(c), share = top_solids_share(c, true);
    // A pseudo-product copies its position's stream whole, crystals included.
    if (s.pseudo) j = pseudo_solids_position(c, s), share = s.solids_share;
    if ((s.pseudo ? j > 0 : bottom || side || top) && sv[c.ncomp] >= c.floor) {
      if (const Int st = product_solids(c, sv, j, share); st != 0) {
        UU_KDXRC1.i(uurc1::STATUS) = kProductFlashFailed;
        results::flash_failure("UDL03B", "THE SOLIDS' ENTHALPY OF A LIQUID PRODUCT FAILED.", 2, 1,
                               UU_KDXRC1.i(uurc1::LEVEL));
      }
    }
  }
  ZMTH_PPSCLR.i(60) = 0;
}

Real pumparound_heat(const Ctx& c, Int k, Int before, Int npa) {
  for (Int pa = 1; pa <= npa && c.has_list(817); ++pa) {
    if (c.list(817, pa) != k) continue;
    Real value = -c.Q(before + pa);
    const Int qin = c.has_list(816) ? c.list(816, pa) : c.imiss;
    if (dms::position_given(qin, c.imiss) && c.inlets) {
      const Int off = SHS_LOCATS(&c.inlets[qin - 1]);
      if (off >= 1) value += DMS_PLEX[off - 1].r;
    }
    return value;
  }
  return 0.0;
}

Real inlet_heat(const Ctx& c, Int j) {
  if (!c.inlets || !c.has_list(42)) return 0.0;
  for (Int m = 1; m <= c.nqin; ++m) {
    if (c.list(42, c.nsub * c.nmatin + m) != j) continue;
    const Int off = SHS_LOCATS(&c.inlets[c.nmatin + m - 1]);
    return off >= 1 ? DMS_PLEX[off - 1].r : 0.0;
  }
  return 0.0;
}

void store_state(const Ctx& c, Real* sv, Real t, Real p, Real vf, Real h, Real s, Real vm, Real mw) {
  const Int ncomp = c.ncomp;
  sv[ncomp + shs::TEMP - 1] = t;
  sv[ncomp + shs::PRES - 1] = p;
  sv[ncomp + shs::MW - 1] = mw;
  sv[ncomp + shs::HMASS - 1] = mw > 0 ? h / mw : 0.0;
  sv[ncomp + shs::VFRAC - 1] = vf;
  sv[ncomp + shs::LFRAC - 1] = 1 - vf;
  sv[ncomp + shs::SMASS - 1] = mw > 0 ? s / mw : 0.0;
  sv[ncomp + shs::RHO - 1] = vm > 0 ? mw / vm : c.missing;
}

namespace {

// The heat-load description of heat outlet k on stage j: its stage's profiles with the
// heat-load options of its stage's entry (defaults unless the user model library's option 6 is
// active); the condenser's at the subcooled reflux temperature while the reflux is subcooled.
void heat_load(const Ctx& c, Int k, Int j) {
  Int o1 = 3, o2 = 1, o4 = 1;
  Real o3 = c.missing, o5 = c.missing, o6 = c.missing, o7 = c.missing, o8 = 1.0;
  const Int six = 6, n = c.intv(960);
  if (UMOD_IUSRFL(&six) == 1 && n != 0 && dms::not_marker(n, c.imiss) && c.has_list(951))
    for (Int e = 1; e <= n; ++e) {
      if (c.list(951, e) != j) continue;
      o1 = c.list(952, e), o2 = c.list(953, e), o3 = c.sec(954, e), o4 = c.list(955, e);
      o5 = c.sec(956, e), o6 = c.sec(957, e), o7 = c.sec(958, e), o8 = c.sec(959, e);
      break;
    }
  const Int points = UU_NPLODS(&c.outlets[k - 1]) > 0 ? 1 : 0, phases = 2;
  const Int off = c.outtab[(c.nsub - 1) * c.nmat + k - 1];
  std::vector<Real> t(c.t, c.t + c.nstg);
  if (c.subcool) t[0] = UU_KDXC10.r(uufw::TSUB);
  UU_RLOADB(t.data(), c.p, c.x, c.y, c.l, c.v, c.u, c.w, &c.nc, c.idx, &o1, &o2, &o3, &o4, &o5, &o6, &o7, &o8,
            &c.outlets[k - 1], nullptr, c.blkctl, &c.nstg, &off, &j, c.OPT(j), &UU_KDXRC2.i(uurc2::MAXFL),
            &UU_KDXRC7.r(15), &KDXR_KDXC32.i(4), nullptr, nullptr, nullptr, nullptr, &points, &phases);
}

}  // namespace

// Each outlet heat stream carries the heat that leaves its stage: the condenser or reboiler duty,
// or a side heater's duty, less any heat stream entering there; a pumparound's heat outlet its
// cooler's duty.
void heat_outlets(Ctx& c) {
  for (Int k = c.nmat + 1; k <= c.nout; ++k) {
    Real* hv = c.heat_outlet(k);
    if (!hv) continue;
    const Int j = c.list(269, k);
    if (!dms::position_given(j, c.imiss)) {
      hv[0] = pumparound_heat(c, k, c.nstg, TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS));
      continue;
    }
    const Int js = std::min(j, c.nstg);
    const Real qin = inlet_heat(c, js);
    Real duty = 0.0;
    if (js == 1) {
      duty = input::given(c.realv(88)) ? c.realv(88) + (c.subcool ? UU_KDXC10.r(uufw::QSUB) : 0.0) : c.missing;
    } else if (js == c.nstg) {
      duty = input::given(c.realv(89)) ? c.realv(89) : c.missing;
    } else {
      duty = c.Q(js);
    }
    hv[0] = input::given(duty) ? qin - duty : qin;
    if (c.mode != 2 && c.outlets && c.outtab) heat_load(c, k, js);
  }
}

// Products leave their stage off equilibrium when the stage has efficiencies: each such product is
// flashed adiabatically at its stage's pressure.
void product_flashes(Ctx& c) {
  const Int solids_outlet = KDXR_KDXC31.i(1);
  const bool any = (solids_outlet >= 1 && KDXR_RDNSLD.i(words::NSOLID) < 1) || on(UU_KDXEFF.i(1)) || on(UU_KDXEFF.i(2));
  if (!any) return;
  const Int phases = 10 * c.blkctl[14] + 2;
  for (Int k = 1; k <= c.nmat; ++k) {
    Int j = c.list(269, k);
    if (!dms::position_given(j, c.imiss)) j = c.has_list(1003) ? c.list(1003, k) : c.imiss;
    if (!dms::position_given(j, c.imiss)) continue;
    j = std::min(j, c.nstg);
    const bool flash = (k == solids_outlet && KDXR_RDCALS.on(1)) || (UU_KDXRC2.i(29) != 0 && c.efficiency_differs(j));
    Real* sv = c.outlet(k);
    if (!flash || !sv || sv[c.ncomp] < c.floor) continue;
    if (flash_product(c.outlets ? c.outlets[k - 1] : 0, sv, c.OPT(j), phases, c.P(j), c.T(j)) == 1) {
      UU_KDXRC1.i(uurc1::STATUS) = kProductFlashFailed;
      results::flash_failure("UDL03B", "FLASH CALCULATIONS FOR PRODUCT STREAM FAILED.", 2, 1, UU_KDXRC1.i(uurc1::LEVEL));
    }
  }
}

// The inlet heat streams keep the duties the column worked with.
void inlet_heat_values(Ctx& c) {
  for (Int m = 1; m <= c.nqin && c.inlets && c.qin; ++m) {
    const Int off = SHS_LOCATS(&c.inlets[c.nmatin + m - 1]);
    if (off >= 1) DMS_PLEX[off - 1].r = c.qin[m - 1];
  }
  if (c.blkctl[5] == 1) c.blkctl[5] = 2;
}

bool nearly_pure(const Ctx& c, Int k) {
  const Real* sv = c.outlet(k);
  if (!sv || sv[c.ncomp] <= c.floor) return false;
  for (Int i = 0; i < c.ncomp; ++i)
    if (sv[i] > 0.99 * sv[c.ncomp]) return true;
  return false;
}

bool outlet_stage(const Ctx& c, Int k, Int& j, Int& code) {
  j = c.list(269, k);
  code = c.list(270, k);
  if (code > 3) code -= 4;
  if (dms::position_given(j, c.imiss)) return true;
  j = c.has_list(1003) ? c.list(1003, k) : c.imiss;
  code = c.has_list(1004) ? c.list(1004, k) : 0;
  if (dms::position_given(j, c.imiss)) return true;
  const Int pa = c.has_list(1008) ? c.list(1008, k) : c.imiss;
  if (!dms::position_given(pa, c.imiss)) return false;
  code = 7;
  j = TPSR_RD3X1.i(rd3x1::NSTGD) + pa;
  return true;
}

Int flash_product(Int stream, Real* sv, Int* opt, Int phases, Real p, Real t) {
  const Int lvl = UU_KDXRC1.i(uurc1::LEVEL), diag = std::min(lvl, std::max<Int>(3, lvl - 2));
  const Int kind = 1, zero = 0, maxit = UU_KDXRC2.i(uurc2::MAXFL);
  const Real tol = UU_KDXRC7.r(15), duty = 0.0;
  const Substreams sub = substream_table(stream);
  Int status = 0;
  Real test = t;
  DMS_PPENT();
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  Word* rwork = DMS_PLEX + (DMS_STWKWK.i(stwk::RAREA) - 1);
  Word* iwork = DMS_PLEX + (DMS_STWKWK.i(stwk::IAREA) - 1);
  FLSH_FLASH(sv, &sub.n, sub.pos, sub.types, opt, &kind, &phases, &zero, &maxit, &tol, &p, &duty, &test, &diag,
             &UU_KDXRC1.i(uurc1::PLEVEL), nullptr, nullptr, rwork, iwork, &status);
  if (DMS_FLSCM2.i(dmsw::FLASH_FAULT) != 0) {
    KDXR_DL3ERR.i(dl3err::FLASH) = 1;
    DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  }
  DMS_PPEXT();
  return FLSH_FLSTAT(&zero, &status);
}

// Flash options of each material outlet for the engine: vapour-liquid or vapour-liquid-liquid,
// and vapour-liquid with the efficiency flash code where the stage leaves off equilibrium.
void flash_options(Ctx& c) {
  const Int bk15 = c.blkctl[14];
  for (Int k = 1; k <= c.nmat; ++k) {
    const bool pure = nearly_pure(c, k);
    Int j = 0, code = 0;
    if (!outlet_stage(c, k, j, code)) continue;
    j = code >= 4 && code != 7 ? TPSR_RD3X1.i(rd3x1::NSTGD) + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1
                               : std::min(j, code == 7 ? j : c.nstg);
    j = std::min(j, c.npos);
    Int phases = 3, fcode = 2;
    if (bk15 == 0) {
      if (j == 1 && code == 0 && c.subcool && UU_KDXRC1.i(24) == 0) phases = 2;
      else phases = code == 4 ? 2 : 3;
    } else if (j == 1) {
      phases = code == 3 ? 2 : 3;
      fcode = code == 3 ? 11 : 12;
    } else {
      phases = code == 4 ? 2 : 3;
      fcode = bk15 == 1 ? 12 : 2;
    }
    if (j == 1 && PXDN_RDR3X4.on(rdr3x4::TOP_LOOP)) phases = 2;
    else if (UU_KDXRC2.i(27) == 2 && phases == 3 && !pure) phases = 2;
    if (UU_KDXRC2.i(29) == 0 && (on(UU_KDXEFF.i(1)) || on(UU_KDXEFF.i(2))) && j <= c.nstg && c.efficiency_differs(j)) {
      phases = 2;
      fcode = bk15 == 1 ? 11 : 1;
    }
    // The phase code travels as its own argument: word 2 of UU_KDXRC1 keeps the column's
    // specification pair for the report.
    const Int maxit = UU_KDXRC2.i(uurc2::MAXFL);
    const Real tol = UU_KDXRC7.r(15);
    // The engine writes its flash options into the record it is handed, so it gets a copy: the
    // stage's own property-option record stays as the stage's later property calls need it.
    // Decanted water is flashed as pure water: the free-water option set in word 1.
    Int opt[6];
    std::copy(c.OPT(j), c.OPT(j) + 6, opt);
    if (code == 3 && c.fw && j == 1) {
      opt[0] = c.OPT(j)[4];
      opt[5] = 3;
    }
    UU_GFLSKD(&c.outlets[k - 1], &phases, &fcode, &maxit, &tol, opt);
  }
}

}  // namespace kdx::udl03b
