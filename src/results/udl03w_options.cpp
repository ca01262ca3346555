// UDL03W, after the product flashes: word 6 of the block control record and the flash options
// every outlet material stream carries to the engine (valid phases, flash code, option record),
// chosen by the water-phase mode, decanters and the second liquid's own option records.
//
// In:  the context of udl03w_ctx.h (BLKCTL word 15, UU_KDXRC2 word 27, the decanter lists at INTV
//      50, 54, 58). Out: BLKCTL word 6; the flash options kept by the engine (UU_GFLSKD); every
//      outlet's equilibrium point and non-equilibrium code (ZSTR_PEQPT4, ZSTR_PEQNEQ). The
//      valid-phase code travels as UU_GFLSKD's own argument: word 2 of UU_KDXRC1 keeps the
//      column's specification pair. Status: none. Kept state: none.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/numerics/numerics.h"
#include "engine/props/ppmon.h"
#include "engine/streams/shs.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/records.h"
#include "src/results/udl03w_ctx.h"
#include "src/shared/input_lists.h"
#include "src/shared/block_status.h"

namespace kdx::udl03w {

// After a run the driver ended with status -13, a block that was to be recalculated stays so.
void block_control(Ctx& c) {
  if (c.blkctl[5] == 2 && UU_KDXRC1.i(uurc1::STATUS) == kLiquidSplitFailed) c.blkctl[5] = 1;
}

namespace {

// Decanter d leaves subcooled: its temperature or its subcooling given.
bool subcooled_decanter(const Ctx& c, Int d) {
  const bool t_given = c.has_list(54) && input::given(c.sec(54, d));
  const bool dt_given = c.has_list(58) && c.sec(58, d) > c.floor && input::given(c.sec(58, d));
  return t_given || dt_given;
}

}  // namespace

FlashChoice flash_choice(const Ctx& c, Int k) {
  FlashChoice r;
  Int j = 0, code = 0;
  if (!udl03b::outlet_stage(c, k, j, code)) return r;
  // A pumparound draw keeps its own position's options; reboiler outlets take the reboiler's.
  Int p = code >= 4 && code != 7 ? c.pr : std::min(j, c.pr);
  bool subdec = false;
  if (code == 0 || code == 2 || code == 3) {
    const Int d = c.decanter_of(j);
    if (d > 0) {
      p = c.nstg + d;
      subdec = subcooled_decanter(c, d);
    }
  }
  Int phases = 3, fcode = 3;
  if (c.wpmode == 1) {
    phases = subdec ? 2 : 3;
    fcode = 12;
    if (code == 3) {
      fcode = 11;
      phases = 2;
    }
  } else {
    fcode = c.wpmode == 2 ? 22 : 3;
    if (code == 4 || subdec) phases = 2;
  }
  if (j == 1 && c.condrule) phases = 2;
  else if (UU_KDXRC2.i(27) == 2 && phases == 3 && !udl03b::nearly_pure(c, k)) phases = 2;
  // The second liquid's flash carries the second bank's record, the free-water option set in
  // word 1 for a free-water flash.
  const Int* src = fcode == 11 || code == 3 ? c.OPT2(p) : c.OPT(p);
  std::copy(src, src + 6, r.record.begin());
  if (fcode == 11) {
    r.record[0] = c.OPT2(p)[4];
    r.record[5] = 3;
  }
  r.phases = phases;
  r.code = fcode;
  r.skip = false;
  return r;
}

void flash_options(Ctx& c) {
  const Int maxit = UU_KDXRC2.i(uurc2::MAXFL);
  const Real tol = UU_KDXRC7.r(15);
  for (Int k = 1; k <= c.nmat; ++k) {
    FlashChoice f = flash_choice(c, k);
    if (f.skip || !c.outlets) continue;
    UU_GFLSKD(&c.outlets[k - 1], &f.phases, &f.code, &maxit, &tol, f.record.data());
  }
}

namespace {

udl03b::PointPhase evaluate(const Ctx& c, Real t, Real p, const Real* comp, const Real* vap, Int* opt, bool vapour) {
  udl03b::PointPhase r{0, 0, 0, 0};
  const Int one = 1, none = 0;
  Real phi = 0, g = 0, dphi = 0, dh = 0, ds = 0, dg = 0, dv = 0;
  Int st = 0;
  Int* lvl = &UU_KDXRC1.i(uurc1::PLEVEL);
  Int* ctl = &UU_KDXRC1.i(10);
  if (vapour)
    PPMON_VMTHRM(&t, &p, comp, &c.nc, c.idx, opt, lvl, ctl, &none, &one, &one, &none, &one, &phi, &r.h, &r.s, &g,
                 &r.v, &dphi, &dh, &ds, &dg, &dv, &st);
  else
    PPMON_LMTHMY(&t, &p, comp, vap, &c.nc, c.idx, opt, lvl, ctl, &none, &one, &one, &none, &one, &phi, &r.h, &r.s,
                 &g, &r.v, &dphi, &dh, &ds, &dg, &dv, &st);
  r.mw = c.mw(comp);
  return r;
}

Real ratio(const Ctx& c, Real part, Real other, Real whole) { return other > c.floor ? part / whole : 0.0; }

// Either liquid's efficiencies off 1 make the stage leave off equilibrium.
Int noneq_code(const Ctx& c, Int q) { return udl03b::noneq_code(c, q, c.off_equilibrium(q)); }

// Where outlet k left the column: its item q (a stage, a decanter, a pumparound or the
// reboiler), its phase code, its vapour fraction and first-liquid share.
struct OutletPoint {
  Int q = 0, code = 0;
  Real vf = 0, lf = 0;
  bool at_reboiler = false;
};

// The vapour fraction and first-liquid share of item at.
void point_split(const Ctx& c, Int at, OutletPoint& o) {
  o.vf = ratio(c, c.V(at), c.V(at), c.L(at) + c.V(at));
  o.lf = ratio(c, c.L1(at), c.L(at), c.L(at));
}

// A pseudo stream's point: the bottom's (at the thermosyphon's outlet where it is drawn
// there), a pumparound's, or its stage's. False: it names no place.
bool pseudo_point(const Ctx& c, Int k, bool sc_scope, OutletPoint& o) {
  const Int n = c.nstg;
  const Int ps = c.has_list(1003) ? c.list(1003, k) : c.imiss;
  o.code = c.has_list(1004) ? c.list(1004, k) : 0;
  const Int code = o.code;
  const Int sf = c.has_list(1009) ? c.list(1009, k) : 1;
  if (code > 3 || (dms::not_marker(ps, c.imiss) && ps >= n)) {
    if (c.thermo && sf == 1) {
      o.q = c.pr;
      o.at_reboiler = true;
      o.vf = UU_KDXC16.r(kdxc16::VF);
      o.lf = UU_KDXC16.r(kdxc16::BETA1);
    } else {
      o.q = c.thermo || sf == 1 ? n : std::max<Int>(1, n - 1);
    }
  } else if (dms::is_marker(ps, c.imiss)) {
    const Int pa = c.has_list(1008) ? c.list(1008, k) : c.imiss;
    if (!dms::position_given(pa, c.imiss)) return false;
    if (sf == 1) {
      o.q = c.nstg + c.ndec + pa;
      o.vf = ratio(c, c.V(o.q), c.V(o.q), c.L(o.q) + c.V(o.q));
    } else {
      o.q = c.list(802, pa);
      o.vf = code == 1 ? 1.0 : 0.0;
    }
    o.lf = ratio(c, c.L1(o.q), c.L(o.q), c.L(o.q));
  } else {
    o.q = !c.thermo && sf != 1 ? std::max<Int>(1, n - 1) : std::max<Int>(1, ps);
  }
  if (!o.at_reboiler && !(dms::is_marker(ps, c.imiss) && code <= 3)) {
    point_split(c, o.q, o);
    if (code == 0 && o.q == 1 && c.subcool && sc_scope) o.vf = 0.0;
  }
  return true;
}

// Outlet k's point: the condenser's under the condenser-position rule, a product's stage (the
// bottom stage's product drawn at the reboiler's outlet left the column there), or a pseudo
// stream's. False: it names no place.
bool outlet_point(const Ctx& c, Int k, bool sc_scope, OutletPoint& o) {
  const Int n = c.nstg;
  const Int j = c.list(269, k);
  o.code = c.list(270, k);
  const Int code = o.code;
  const bool pseudo = !dms::position_given(j, c.imiss);
  if (pseudo) return pseudo_point(c, k, sc_scope, o);
  if (std::min(j, n) == 1 && c.condrule) {
    o.q = 1;
    o.vf = code == 1 ? ratio(c, c.V(1), c.V(1), c.L(1) + c.V(1)) : 0.0;
    o.lf = code == 0 || code == 2 || code == 3 ? ratio(c, c.L1(c.pf), c.L(c.pf), c.L(c.pf))
           : code == 1                         ? ratio(c, c.L1(1), c.L(1), c.L(1))
                                               : 0.0;
    return true;
  }
  o.q = std::min(j, n);
  if (o.q == n && (c.bottom == 2 || c.bottom == 5)) o.q = c.pr;
  point_split(c, o.q, o);
  return true;
}

// The phase properties of the outlet's point: vapour, overall liquid, first liquid, second
// liquid (missing until evaluated), at its temperature and pressure; the compositions they
// were taken at.
struct PointProperties {
  std::array<udl03b::PointPhase, 4> ph;
  Real t = 0, p = 0;
};

void point_properties(const Ctx& c, const OutletPoint& o, bool sc_scope, const Real*& x, const Real*& x1,
                      const Real*& x2, const Real*& y, PointProperties& pp) {
  const Int q = o.q, code = o.code;
  auto& ph = pp.ph;
  ph.fill(udl03b::PointPhase{c.missing, c.missing, c.missing, c.missing});
  if (o.at_reboiler) {
    const Real t = pp.t = UU_KDXC16.r(kdxc16::TOUT);
    const Real p = pp.p = UU_KDXC16.r(kdxc16::P);
    ph[0] = evaluate(c, t, p, y, y, c.OPT(q), true);
    ph[1] = evaluate(c, t, p, x, y, c.OPT(q), false);
    if (code == 2 || code == 6) ph[2] = evaluate(c, t, p, x1, y, c.OPT(q), false);
    if (code == 3 || code == 7) ph[3] = evaluate(c, t, p, x2, y, c.OPT2(q), false);
    return;
  }
  Int pq = q;
  if (code == 1 || code == 5) {
    pp.t = c.TV(q);
  } else if (q == 1 && c.condrule && sc_scope) {
    pp.t = UU_KDXC10.r(uufw::TSUB);
    pq = c.pf;
  } else {
    pp.t = c.T(q);
  }
  const Real t = pp.t, p = pp.p = c.P(pq);
  x = c.X(pq);
  x1 = c.X1(pq);
  x2 = c.X2(pq);
  y = c.Y(pq);
  if (udl03b::composition_sum(c, y) > c.floor) ph[0] = evaluate(c, t, p, y, y, c.OPT(pq), true);
  if (udl03b::composition_sum(c, x) > c.floor) ph[1] = evaluate(c, t, p, x, y, c.OPT(pq), false);
  ph[2] = evaluate(c, t, p, x1, y, c.OPT(pq), false);
  ph[3] = evaluate(c, t, p, x2, y, c.OPT2(pq), false);
  if (!(o.lf > c.floor && o.lf < 1.0)) {
    ph[2] = ph[3] = ph[1];
    x1 = x2 = x;
  }
}

}  // namespace

// The state each outlet left its stage in: position, vapour fraction and first-liquid share,
// overall composition, and the phases' compositions and molar properties.
void equilibrium_points(Ctx& c) {
  const Int n = c.nstg;
  const bool sc_scope = UU_KDXRC1.i(24) == 0;
  for (Int k = 1; k <= c.nmat && c.outlets; ++k) {
    OutletPoint o;
    if (!outlet_point(c, k, sc_scope, o)) continue;
    const Int q = o.q, code = o.code;
    // Compositions at PF for the top under the condenser-position rule, unless a vapour.
    const Int qc = q == 1 && c.condrule && sc_scope && code != 1 && code != 5 ? c.pf : q;
    std::vector<Real> z(static_cast<size_t>(c.nc));
    const Real *x = c.X(qc), *x1 = c.X1(qc), *x2 = c.X2(qc), *y = c.Y(qc);
    if (o.at_reboiler) {
      if (!c.reboiler_phases(x, x1, x2, y)) continue;
    }
    for (Int i = 0; i < c.nc; ++i)
      z[static_cast<size_t>(i)] = (x1[i] * o.lf + x2[i] * (1 - o.lf)) * (1 - o.vf) + y[i] * o.vf;
    ZMTH_NORM1(&c.nc, z.data());
    if (q <= n) {
      const Int nq = noneq_code(c, q), mode = 1, zero = 0;
      if (nq >= 1) ZSTR_PEQNEQ(&mode, &c.outlets[k - 1], &zero, &nq);
    }
    PointProperties pp;
    point_properties(c, o, sc_scope, x, x1, x2, y, pp);
    udl03b::hand_point(c, k, pp.t, pp.p, o.vf, o.lf, z.data(), x, x1, x2, y, pp.ph);
  }
}

}  // namespace kdx::udl03w
