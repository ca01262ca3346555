// UDL03W, outlet steps: material outlets from the converged positions (a liquid is a mixture of
// the first and the second liquid, each with its own composition and option record; decanter
// products from their decanter), heat outlets (a decanter's duty counts with its stage), and the
// product flashes of stages that leave off equilibrium.
//
// In:  the context of udl03w_ctx.h. Out: outlet stream vectors; word 5 of UU_KDXC16 (reboiler
//      duty); word 1 of KDXR_DL3ERR when a flash raised its flag. Status: -28 in word 7 of
//      UU_KDXRC1 after a failed product flash. Kept state: none.
#include <algorithm>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/flash/entries.h"
#include "engine/props/ppmon.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/records.h"
#include "src/results/flsfail.h"
#include "src/results/results.h"
#include "src/results/udl03w_ctx.h"
#include "src/shared/input_lists.h"
#include "src/shared/block_status.h"

namespace kdx::udl03w {

namespace {

// Where a material outlet comes from: stage or pumparound position j, property position p, code
// c (0 liquid, 1 vapour, 2 first liquid, 3 second liquid, 4 reboiler outlet, 5 its liquid, 6 its
// vapour, 7 pumparound draw), draw stage of a pumparound, its number, and the state flag.
struct Source {
  Int j = 0, p = 0, c = 0, draw = 0, pa = 0, state = 1, raw = 0;
  bool pseudo = false, untouched = false;
  Real flow = 0, t = 0, pres = 0;
  Int solids = 0;           // a pseudo-product's solids position (0: it carries none)
  Real solids_share = 1.0;  // and the share of that position's crystals it takes
};

// One outlet's make-up: flow, vapour fraction, first-liquid share of its liquid, the phases'
// compositions (xl the overall liquid, null for the share-weighted mixture of x1 and x2), the
// state, and the option records of the first liquid, the second liquid and the vapour.
struct Mix {
  Real flow = 0, vf = 0, f = 1;
  const Real *x1 = nullptr, *x2 = nullptr, *xl = nullptr, *y = nullptr;
  Real t = 0, p = 0;
  Int *o1 = nullptr, *o2 = nullptr, *ov = nullptr;
};

Int pseudo_word(const Ctx& c, Int word, Int k) { return c.has_list(word) ? c.list(word, k) : c.imiss; }

// The property position of a product of stage j with code c: PF for the top under the
// condenser-position rule, the decanter for a liquid of a decanter stage.
Int property_position(const Ctx& c, Int j, Int code) {
  const Int d = code == 1 ? 0 : c.decanter_of(j);
  return d > 0 ? c.nstg + d : c.top(j);
}

// Liquid draw of code c at stage j (the top's at PF), with the extra position a stage owns.
Real stage_draw(const Ctx& c, Int j, Int code) {
  auto draw = [&](Int q) { return code == 2 ? c.U1(q) : code == 3 ? c.U2(q) : c.U(q); };
  const Int e = c.extra(j);
  return draw(c.top(j)) + (e > 0 ? draw(e) : 0.0);
}

// Liquid passed on at stage j' of code c (overall, first or second liquid), the bottom stage's
// leaving liquid.
Real passed_liquid(const Ctx& c, Int j, Int code) {
  auto leaving = [&](Int q) { return code == 2 ? c.L1(q) : code == 3 ? c.L2(q) : c.L(q); };
  auto passed = [&](Int q) { return code == 2 ? c.L1N(q) : code == 3 ? c.L2N(q) : c.LN(q); };
  if (j >= c.nstg) return leaving(c.nstg);
  const Int e = c.extra(j);
  return passed(c.top(j)) + (e > 0 ? passed(e) : 0.0);
}

const Real* pumparound_phase_comp(const Ctx& c, Int pa, Int q) {
  const Int ph = c.has_list(805) ? c.list(805, pa) : 0;
  return ph == 1 ? c.Y(q) : ph == 2 ? c.X1(q) : ph == 3 ? c.X2(q) : c.X(q);
}

Real pseudo_flow(const Ctx& c, const Source& s) {
  const Int n = c.nstg, j = s.j;
  const Real r108 = c.realv(108), r109 = c.realv(109);
  switch (s.c) {
    case 0:
    case 2:
    case 3: return passed_liquid(c, j, s.c);
    case 1: return j == 1 ? c.V(1) : c.VN(j);
    case 4: {
      if (s.state == 1) return c.thermo ? r109 : c.L(n) + c.V(n);
      const Real* xr = c.reboiler_comp(kdxc17::XPOS);
      const Real* yr = c.reboiler_comp(kdxc17::YPOS);
      const Real mass = c.thermo && xr && yr ? r109 * ((1 - r108) * c.mw(xr) + r108 * c.mw(yr))
                                             : c.mw(c.X(n)) * c.L(n) + c.mw(c.Y(n)) * c.V(n);
      return mass / c.mw(c.X(c.nb));
    }
    case 5: return c.thermo ? (1 - r108) * r109 : c.L(n);
    case 6: return c.thermo ? r108 * r109 : c.V(n);
    case 7: {
      if (s.state == 1) return c.L(j) + c.V(j);
      return (c.mw(c.X(j)) * c.L(j) + c.mw(c.Y(j)) * c.V(j)) / c.mw(pumparound_phase_comp(c, s.pa, s.draw));
    }
    default: return 0.0;
  }
}

// Temperature and pressure of the outlet: its stage's (the vapour's own temperature for a vapour,
// the decanter's for a decanter product, the subcooled one for a liquid leaving a subcooled top),
// the pumparound's or its draw stage's, the reboiler's.
void state_of(const Ctx& c, Source& s) {
  const Int n = c.nstg;
  if (s.c < 4) {
    s.t = s.c == 1 ? c.TV(s.j) : (s.p > n && s.p <= n + c.ndec ? c.T(s.p) : c.T(s.j));
    if (s.c != 1 && s.j == 1 && c.subcool && (UU_KDXRC1.i(24) == 0 || s.pseudo)) s.t = UU_KDXC10.r(uufw::TSUB);
    s.pres = c.P(s.j);
  } else if (s.c == 7) {
    const Int q = s.state == 1 ? s.j : s.draw;
    s.t = c.T(q);
    s.pres = c.P(q);
  } else if (s.c == 4 && s.state != 1) {
    s.t = c.T(c.nb);
    s.pres = c.P(c.nb);
  } else if (c.thermo) {
    s.t = c.realv(107);
    s.pres = c.realv(106);
  } else {
    s.t = c.T(s.j);
    s.pres = c.P(s.j);
  }
}

// SL and SL1 of position q: its crystals go with a drawn liquid in proportion to the draw (SL),
// and that liquid is the first (SL1 set) or the second. Without the lists (no solids layout) the
// salt's liquid is the first with free water or without a second liquid, whole.
bool solids_follow_draw(const Ctx& c, Int q) {
  const bool laid = c.sl && q >= 1 && q <= TPSR_RD3X1.i(rd3x1::NENTRY);
  return laid ? on(c.sl[q - 1]) : true;
}
bool solids_with_first(const Ctx& c, Int q) {
  if (c.sl1 && q >= 1 && q <= TPSR_RD3X1.i(rd3x1::NENTRY)) return on(c.sl1[q - 1]);
  return UU_KDXC12.on(uufw::FWON) || !(c.L2(q) > c.floor);
}

// Whether a liquid of code c (0 both liquids, 2 the first, 3 the second) takes position q's
// crystals: both liquids do, one liquid when it is the liquid that holds the salt.
bool liquid_takes_solids(const Ctx& c, Int code, Int q) {
  if (code == 0) return true;
  if (code != 2 && code != 3) return false;
  return (code == 2) == solids_with_first(c, q);
}

// The position whose crystals a stage's liquid product carries, 0 for none (a vapour product, or
// the liquid that does not hold the salt): the top's at PF when the top is renumbered, the extra
// position a stage owns on the Newton path, else the stage.
Int solids_position(const Ctx& c, const Source& s) {
  if (s.pseudo || s.c == 1 || s.c == 6 || s.j < 1) return 0;
  Int q = 0;
  if (s.j > c.nstg) q = s.j == c.pr ? c.nstg : 0;
  else if (s.j == 1 && TPSR_RDR3X1.i(rdr3x1::NPA) > 0) q = c.pf;
  else q = c.extra(s.j) > 0 ? c.extra(s.j) : s.j;
  return q > 0 && (s.raw > 3 || liquid_takes_solids(c, s.c, q)) ? q : 0;
}

// The share of position q's crystals a stage's liquid product takes: all of them when they do
// not follow the draw (or the product is of a code above 3), else the draw over the flow of the
// liquid that holds them.
Real solids_share(const Ctx& c, const Source& s, Int q) {
  if (s.raw > 3 || !solids_follow_draw(c, q)) return 1.0;
  const bool first = solids_with_first(c, q);
  const Real draw = first ? c.U1(q) : c.U2(q), flow = first ? c.L1(q) : c.L2(q);
  return flow > c.floor ? std::clamp(draw / flow, 0.0, 1.0) : 0.0;
}

// The position whose crystals a pseudo-product copies, 0 for none: a vapour carries none, a
// single liquid only when it holds the salt; a pumparound draw its own position's; the liquid
// entering the reboiler those of the stage above it; else its stage's (the top's at PF).
Int pseudo_solids_position(const Ctx& c, const Source& s) {
  if (s.c == 1 || s.c == 6) return 0;
  if (s.c == 7) return s.j;
  if (s.c == 4 && s.state != 1) return c.nb;
  if (s.c >= 4) return c.nstg;
  const Int q = s.j == 1 && TPSR_RDR3X1.i(rdr3x1::NPA) > 0 ? c.pf : s.j;
  return liquid_takes_solids(c, s.c, q) ? q : 0;
}

Source source_of(const Ctx& c, Int k) {
  Source s;
  Int j = c.list(269, k);
  Int code = c.list(270, k);
  s.raw = code;
  if (code > 3) code -= 4;
  if (dms::position_given(j, c.imiss)) {
    if (j == c.nstg && (c.bottom == 2 || c.bottom == 5)) j = c.pr;
    s.j = j;
    s.c = code;
    s.p = property_position(c, j, code);
    s.flow = code == 1 ? c.W(j) : j <= c.nstg ? stage_draw(c, j, code) : code == 2 ? c.U1(j) : code == 3 ? c.U2(j) : c.U(j);
    state_of(c, s);
    return s;
  }
  s.pseudo = true;
  const Int ps = pseudo_word(c, 1003, k), pa = pseudo_word(c, 1008, k);
  if (dms::is_marker(ps, c.imiss) && dms::is_marker(pa, c.imiss)) {
    s.untouched = true;
    return s;
  }
  s.state = c.has_list(1009) ? c.list(1009, k) : 1;
  if (dms::is_marker(ps, c.imiss)) {
    s.c = 7;
    s.pa = pa;
    s.j = s.p = c.nstg + c.ndec + pa;
    s.draw = c.list(802, pa);
  } else {
    s.j = std::min(std::max<Int>(1, ps), c.nstg);
    s.c = c.list(1004, k);
    s.p = s.c < 4 ? property_position(c, s.j, s.c) : s.j;
  }
  // A pseudo-product copies its stream whole, crystals included; a given flow is a sample of that
  // stream: its liquid and its crystals scaled alike.
  s.flow = pseudo_flow(c, s);
  if (KDXR_RDNSLD.i(words::NSOLID) > 0) s.solids = pseudo_solids_position(c, s);
  const Real given = c.has_list(1005) ? c.sec(1005, k) : c.missing;
  if (input::given(given)) {
    const Real whole = s.flow + (s.solids > 0 ? udl03b::solids_total(c, s.solids) : 0.0);
    s.solids_share = whole > c.floor ? given / whole : 0.0;
    s.flow *= s.solids_share;
  }
  state_of(c, s);
  return s;
}

struct Props {
  Real h = 0, s = 0, vm = 0;
};

const Int kOne = 1, kNone = 0;
Int* level() { return &UU_KDXRC1.i(uurc1::PLEVEL); }
Int* ctrl() { return &UU_KDXRC1.i(10); }

// The first liquid (PPMON), the second liquid (free-water forms, weighted: nothing for a weight
// of 0) and the vapour, molar.
Props first_liquid(const Ctx& c, const Mix& m) {
  Props r;
  Real dh = 0, h2 = 0, phi = 0, g = 0, dphi = 0, ds = 0, dg = 0, dv = 0;
  Int st = 0;
  PPMON_ENTHL(&m.t, &m.p, m.x1, &c.nc, c.idx, m.o1, level(), ctrl(), &kOne, &r.h, &dh, &st);
  PPMON_LMTHMY(&m.t, &m.p, m.x1, m.y ? m.y : m.x1, &c.nc, c.idx, m.o1, level(), ctrl(), &kNone, &kOne, &kOne, &kNone,
               &kOne, &phi, &h2, &r.s, &g, &r.vm, &dphi, &dh, &ds, &dg, &dv, &st);
  return r;
}

Props second_liquid(const Ctx& c, const Mix& m, Real weight) {
  Props r;
  Real dh = 0, h2 = 0, phi = 0, g = 0, dphi = 0, ds = 0, dg = 0, dv = 0;
  Int st = 0;
  FWENLZ(&m.t, &m.p, m.x2, &c.nc, c.idx, m.o2, level(), ctrl(), &kOne, &r.h, &dh, &st, &weight);
  FWLMTZ(&m.t, &m.p, m.x2, m.y ? m.y : m.x2, &c.nc, c.idx, m.o2, level(), ctrl(), &kNone, &kOne, &kOne, &kNone, &kOne,
         &phi, &h2, &r.s, &g, &r.vm, &dphi, &dh, &ds, &dg, &dv, &st, &weight);
  return r;
}

Props vapour_phase(const Ctx& c, const Mix& m) {
  Props r;
  Real dh = 0, h2 = 0, phi = 0, g = 0, dphi = 0, ds = 0, dg = 0, dv = 0;
  Int st = 0;
  PPMON_ENTHV(&m.t, &m.p, m.y, &c.nc, c.idx, m.ov, level(), ctrl(), &kOne, &r.h, &dh, &st);
  PPMON_VMTHRM(&m.t, &m.p, m.y, &c.nc, c.idx, m.ov, level(), ctrl(), &kNone, &kOne, &kOne, &kNone, &kOne, &phi, &h2,
               &r.s, &g, &r.vm, &dphi, &dh, &ds, &dg, &dv, &st);
  return r;
}

// The outlet vector from its make-up: component flows through the index list, mixture weight,
// mass enthalpy and entropy, phase fractions, density.
void fill(const Ctx& c, Real* sv, const Mix& m) {
  const Int nc = c.nc;
  std::vector<Real> xl(static_cast<size_t>(nc), 0.0);
  // A vapour product has no liquids to mix.
  for (Int i = 0; i < nc && m.vf < 1; ++i) {
    const Real a = m.f > 0 ? m.f * m.x1[i] : 0.0, b = m.f < 1 ? (1 - m.f) * m.x2[i] : 0.0;
    xl[static_cast<size_t>(i)] = m.xl ? m.xl[i] : a + b;
  }
  for (Int i = 0; i < nc; ++i) {
    const Real z = (m.vf < 1 ? (1 - m.vf) * xl[static_cast<size_t>(i)] : 0.0) + (m.vf > 0 ? m.vf * m.y[i] : 0.0);
    sv[c.idx[i] - 1] = m.flow * z;
  }
  Real h = 0, s = 0, vm = 0, mw = 0;
  if (m.vf < 1) {
    const Props p1 = m.f > 0 ? first_liquid(c, m) : Props{};
    const Props p2 = second_liquid(c, m, 1 - m.f);
    const Real f = m.f, w = 1 - m.vf;
    h += w * (f * p1.h + (1 - f) * p2.h);
    s += w * (f * p1.s + (1 - f) * p2.s);
    vm += w * (f * p1.vm + (1 - f) * p2.vm);
    mw += w * c.mw(xl.data());
  }
  if (m.vf > 0) {
    const Props pv = vapour_phase(c, m);
    h += m.vf * pv.h;
    s += m.vf * pv.s;
    vm += m.vf * pv.vm;
    mw += m.vf * c.mw(m.y);
  }
  udl03b::store_state(c, sv, m.t, m.p, m.vf, h, s, vm, mw);
}

// First-liquid share of a liquid product of a two-liquid position: its stage's draws, or for a
// pseudo-product the liquids passed on; a liquid with neither phase counted takes its position's
// own split.
Real first_share(const Ctx& c, const Source& s) {
  const Int n = c.nstg, p = s.p;
  Real a1 = 0, a2 = 0;
  if (!s.pseudo) {
    const bool sec = s.j <= n && c.has_sec(222, n) && c.has_sec(224, n);
    a1 = sec ? c.sec(224, s.j) : c.U1(s.j);
    a2 = (sec ? c.sec(222, s.j) : c.U(s.j)) - a1;
  } else if (c.has_sec(110, p) && c.has_sec(111, p)) {
    const bool draw = s.j < n && c.has_sec(224, n) && c.has_sec(225, n);
    a1 = std::max(0.0, c.sec(110, p) - (draw ? c.sec(224, s.j) : 0.0));
    a2 = std::max(0.0, c.sec(111, p) - (draw ? c.sec(225, s.j) : 0.0));
  }
  if (a1 + a2 <= c.floor) return std::clamp(c.F1(p), 0.0, 1.0);
  return std::clamp(a1 / (a1 + a2), 0.0, 1.0);
}

Mix make_up(const Ctx& c, const Source& s) {
  Mix m;
  m.flow = s.flow;
  m.t = s.t;
  m.p = s.pres;
  const Int n = c.nstg, p = s.p;
  switch (s.c) {
    case 0:
    case 2:
    case 3: {
      m.x1 = c.X1(p);
      m.x2 = c.X2(p);
      m.y = c.Y(p);
      m.o1 = c.OPT(p);
      m.o2 = c.OPT2(p);
      // The bottoms drawn at a reboiler's outlet (a position past the stages and decanters, which
      // the stages' two-liquid marks do not cover) take its liquids as they leave it.
      if (s.j > n + c.ndec) {
        m.f = s.c == 3 ? 0.0 : s.c == 2 ? 1.0 : c.L(p) >= c.floor ? std::clamp(c.L1(p) / c.L(p), 0.0, 1.0) : 1.0;
        break;
      }
      const bool two = c.TWO(s.j == 1 && c.condrule ? 1 : p);
      m.f = s.c == 3 ? 0.0 : s.c == 0 && two ? first_share(c, s) : 1.0;
      break;
    }
    case 1:
      m.vf = 1.0;
      m.y = c.Y(s.j);
      m.ov = c.OPT(s.j);
      break;
    case 4:
    case 5: {
      const bool at_nb = s.c == 4 && s.state != 1;
      const bool reb = c.thermo && !at_nb;
      const Int q = at_nb ? c.nb : n;
      const Int o = reb ? c.pr : q;
      m.x1 = reb ? c.reboiler_comp(7) : c.X1(q);
      m.x2 = reb ? c.reboiler_comp(8) : c.X2(q);
      m.xl = reb ? c.reboiler_comp(kdxc17::XPOS) : c.X(q);
      m.y = reb ? c.reboiler_comp(kdxc17::YPOS) : c.Y(q);
      m.o1 = c.OPT(o);
      m.o2 = c.OPT2(o);
      m.ov = c.OPT(o);
      m.f = reb ? c.realv(111) : c.F1(q);
      if (s.c == 4 && !at_nb) {
        const Real tot = c.L(n) + c.V(n);
        m.vf = reb ? c.realv(108) : tot > 0 ? c.V(n) / tot : 0.0;
      }
      break;
    }
    case 6: {
      m.vf = 1.0;
      m.y = c.thermo ? c.reboiler_comp(kdxc17::YPOS) : c.Y(n);
      m.ov = c.OPT(c.thermo ? c.pr : n);
      break;
    }
    case 7: {
      const Int q = s.state == 1 ? s.j : s.draw;
      m.x1 = c.X1(q);
      m.x2 = c.X2(q);
      m.y = c.Y(q);
      m.o1 = m.ov = c.OPT(s.j);
      m.o2 = c.OPT2(s.j);
      if (s.state == 1) {
        const Real tot = c.L(q) + c.V(q);
        m.vf = tot > 0 ? c.V(q) / tot : 0.0;
        m.f = c.L(q) >= c.floor ? c.L1(q) / c.L(q) : 0.0;
      } else {
        const Int ph = c.has_list(805) ? c.list(805, s.pa) : 0;
        m.vf = ph == 1 ? 1.0 : 0.0;
        m.f = ph == 1 || ph == 2 ? 1.0 : ph == 3 ? 0.0 : c.F1(q);
      }
      break;
    }
    default: break;
  }
  return m;
}

}  // namespace

Real liquid_draw_crystals(const Ctx& c, Int j, Int& at) {
  at = 0;
  if (KDXR_RDNSLD.i(words::NSOLID) < 1) return 0.0;
  Source s;
  s.j = j == c.nstg && (c.bottom == 2 || c.bottom == 5) ? c.pr : j;
  if (!((s.j <= c.nstg ? stage_draw(c, s.j, 0) : c.U(s.j)) >= c.floor)) return 0.0;
  at = solids_position(c, s);
  return at > 0 ? solids_share(c, s, at) * udl03b::solids_total(c, at) : 0.0;
}

Real reflux_crystals(const Ctx& c, Int& at) {
  at = TPSR_RDR3X1.i(rdr3x1::NPA) > 0 ? c.pf : 1;
  if (KDXR_RDNSLD.i(words::NSOLID) < 1 || !solids_follow_draw(c, at)) return 0.0;
  const bool first = solids_with_first(c, at);
  const Real passed = first ? c.L1N(at) : c.L2N(at), flow = first ? c.L1(at) : c.L2(at);
  return flow > c.floor ? std::clamp(passed / flow, 0.0, 1.0) * udl03b::solids_total(c, at) : 0.0;
}

void material_outlets(Ctx& c) {
  for (Int k = 1; k <= c.nmat; ++k) {
    Real* sv = c.outlet(k);
    if (!sv) continue;
    const Source s = source_of(c, k);
    if (s.untouched) continue;
    std::fill(sv, sv + c.ncomp, 0.0);
    if (s.flow < c.floor) {
      sv[c.ncomp] = 0.0;
      for (Int w = shs::TEMP; w <= shs::MW; ++w) sv[c.ncomp + w - 1] = c.missing;
      continue;
    }
    sv[c.ncomp] = s.flow;
    fill(c, sv, make_up(c, s));
    if (KDXR_RDNSLD.i(words::NSOLID) < 1) continue;
    const Int q = s.pseudo ? s.solids : solids_position(c, s);
    if (q > 0) {
      const Real share = s.pseudo ? s.solids_share : solids_share(c, s, q);
      // The crystals take the option record of the liquid that holds them.
      Int* opt = solids_with_first(c, q) ? c.OPT(q) : c.OPT2(q);
      if (const Int st = udl03b::product_solids(c, sv, q, share, opt); st != 0) {
        UU_KDXRC1.i(uurc1::STATUS) = kProductFlashFailed;
        results::flash_failure("UDL03W", "THE SOLIDS' ENTHALPY OF A LIQUID PRODUCT FAILED.", 2, 1,
                               UU_KDXRC1.i(uurc1::LEVEL));
      }
    }
  }
}

// Each outlet heat stream carries the heat that leaves its stage, a decanter's duty with its
// stage's: the condenser's or reboiler's, a side heater's, less the heat stream entering there; a
// pumparound's heat outlet its cooler's duty.
void heat_outlets(Ctx& c) {
  for (Int k = c.nmat + 1; k <= c.nout; ++k) {
    Real* hv = c.heat_outlet(k);
    if (!hv) continue;
    const Int j = c.list(269, k);
    if (!dms::position_given(j, c.imiss)) {
      hv[0] = udl03b::pumparound_heat(c, k, c.nstg + c.ndec, c.npa);
      continue;
    }
    const Int js = std::min(j, c.nstg), d = c.decanter_of(js);
    const Real qd = d > 0 ? c.Q(c.nstg + d) : 0.0, qin = udl03b::inlet_heat(c, js);
    Real duty = 0.0;
    if (js == 1) {
      duty = input::given(c.realv(88)) ? c.realv(88) + qd : c.missing;
    } else if (js == c.nstg) {
      if (input::given(c.realv(89)))
        duty = UU_KDXC16.r(kdxc16::DUTY) = c.realv(89) + qd;
      else duty = c.missing;
    } else {
      duty = c.Q(js) + qd;
    }
    hv[0] = input::given(duty) ? qin - duty : qin;
  }
}

// Products leave their stage off equilibrium when the stage has efficiencies: each such product
// with flow is flashed adiabatically at its stage's pressure, with its decanter's option record
// for a decanter stage.
void product_flashes(Ctx& c) {
  const Int solids_outlet = KDXR_KDXC31.i(1);
  const bool any = (solids_outlet >= 1 && KDXR_RDNSLD.i(words::NSOLID) < 1) || on(UU_KDXEFF.i(1)) || on(UU_KDXEFF.i(2));
  if (!any) return;
  const Int phases = c.fw ? 12 : KDXR_RDELEC.on(1) ? 2 : 3;
  for (Int k = 1; k <= c.nmat; ++k) {
    Int j = c.list(269, k);
    if (!dms::position_given(j, c.imiss)) j = pseudo_word(c, 1003, k);
    if (!dms::position_given(j, c.imiss)) continue;
    const Int p = std::min(j, c.nstg);
    const bool flash = (k == solids_outlet && KDXR_RDCALS.on(1)) || (UU_KDXRC2.i(29) != 0 && c.off_equilibrium(p));
    Real* sv = c.outlet(k);
    // A product without flow has no state to flash.
    if (!flash || !sv || sv[c.ncomp] < c.floor) continue;
    const Int d = c.decanter_of(p);
    if (udl03b::flash_product(c.outlets ? c.outlets[k - 1] : 0, sv, c.OPT(d > 0 ? c.nstg + d : p), phases, c.P(p),
                              c.T(p)) != 0) {
      UU_KDXRC1.i(uurc1::STATUS) = kProductFlashFailed;
      results::flash_failure("UDL03W", "FLASH CALCULATIONS FOR PRODUCT STREAM FAAILED.", 2, 1,
                             UU_KDXRC1.i(uurc1::LEVEL));
    }
  }
}

}  // namespace kdx::udl03w
