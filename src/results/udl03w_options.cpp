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
#include "engine/numerics/numerics.h"
#include "engine/props/ppmon.h"
#include "engine/streams/shs.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/records.h"
#include "src/results/udl03w_ctx.h"
#include "src/shared/input_lists.h"

namespace kdx::udl03w {

// After a run the driver ended with status -13, a block that was to be recalculated stays so.
void block_control(Ctx& c) {
  if (c.blkctl[5] == 2 && UU_KDXRC1.i(uurc1::STATUS) == -13) c.blkctl[5] = 1;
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

}  // namespace

// The state each outlet left its stage in: position, vapour fraction and first-liquid share,
// overall composition, and the phases' compositions and molar properties.
void equilibrium_points(Ctx& c) {
  const Real m = c.missing;
  const Int n = c.nstg;
  const bool sc_scope = UU_KDXRC1.i(24) == 0;
  for (Int k = 1; k <= c.nmat && c.outlets; ++k) {
    Int j = c.list(269, k), code = c.list(270, k);
    const bool pseudo = j == c.imiss || j < 1;
    Int q = 0;
    Real vf = 0, lf = 0;
    bool at_reboiler = false;
    auto split = [&](Int at) {
      vf = ratio(c, c.V(at), c.V(at), c.L(at) + c.V(at));
      lf = ratio(c, c.L1(at), c.L(at), c.L(at));
    };
    if (!pseudo && std::min(j, n) == 1 && c.condrule) {
      q = 1;
      vf = code == 1 ? ratio(c, c.V(1), c.V(1), c.L(1) + c.V(1)) : 0.0;
      lf = code == 0 || code == 2 || code == 3 ? ratio(c, c.L1(c.pf), c.L(c.pf), c.L(c.pf))
           : code == 1                         ? ratio(c, c.L1(1), c.L(1), c.L(1))
                                               : 0.0;
    } else if (!pseudo) {
      q = std::min(j, n);
      // The bottom stage's product drawn at the reboiler's outlet left the column there.
      if (q == n && (c.bottom == 2 || c.bottom == 5)) q = c.pr;
      split(q);
    } else {
      const Int ps = c.has_list(1003) ? c.list(1003, k) : c.imiss;
      code = c.has_list(1004) ? c.list(1004, k) : 0;
      const Int sf = c.has_list(1009) ? c.list(1009, k) : 1;
      if (code > 3 || (ps != c.imiss && ps >= n)) {
        if (c.thermo && sf == 1) {
          q = c.pr;
          at_reboiler = true;
          vf = UU_KDXC16.r(kdxc16::VF);
          lf = UU_KDXC16.r(kdxc16::BETA1);
        } else {
          q = c.thermo || sf == 1 ? n : std::max<Int>(1, n - 1);
        }
      } else if (ps == c.imiss) {
        const Int pa = c.has_list(1008) ? c.list(1008, k) : c.imiss;
        if (pa == c.imiss || pa < 1) continue;
        if (sf == 1) {
          q = c.nstg + c.ndec + pa;
          vf = ratio(c, c.V(q), c.V(q), c.L(q) + c.V(q));
        } else {
          q = c.list(802, pa);
          vf = code == 1 ? 1.0 : 0.0;
        }
        lf = ratio(c, c.L1(q), c.L(q), c.L(q));
      } else {
        q = !c.thermo && sf != 1 ? std::max<Int>(1, n - 1) : std::max<Int>(1, ps);
      }
      if (!at_reboiler && !(ps == c.imiss && code <= 3)) {
        split(q);
        if (code == 0 && q == 1 && c.subcool && sc_scope) vf = 0.0;
      }
    }
    // Compositions at PF for the top under the condenser-position rule, unless a vapour.
    const Int qc = q == 1 && c.condrule && sc_scope && code != 1 && code != 5 ? c.pf : q;
    std::vector<Real> z(static_cast<size_t>(c.nc));
    const Real *x = c.X(qc), *x1 = c.X1(qc), *x2 = c.X2(qc), *y = c.Y(qc);
    if (at_reboiler) {
      if (!c.reboiler_phases(x, x1, x2, y)) continue;
    }
    for (Int i = 0; i < c.nc; ++i)
      z[static_cast<size_t>(i)] = (x1[i] * lf + x2[i] * (1 - lf)) * (1 - vf) + y[i] * vf;
    ZMTH_NORM1(&c.nc, z.data());
    if (q <= n) {
      const Int nq = noneq_code(c, q), mode = 1, zero = 0;
      if (nq >= 1) ZSTR_PEQNEQ(&mode, &c.outlets[k - 1], &zero, &nq);
    }
    // Phase properties: vapour, overall liquid, first liquid, second liquid.
    // Phase values are missing until evaluated.
    std::array<udl03b::PointPhase, 4> ph;
    ph.fill(udl03b::PointPhase{m, m, m, m});
    Real t = 0, p = 0;
    if (at_reboiler) {
      t = UU_KDXC16.r(kdxc16::TOUT);
      p = UU_KDXC16.r(kdxc16::P);
      ph[0] = evaluate(c, t, p, y, y, c.OPT(q), true);
      ph[1] = evaluate(c, t, p, x, y, c.OPT(q), false);
      if (code == 2 || code == 6) ph[2] = evaluate(c, t, p, x1, y, c.OPT(q), false);
      if (code == 3 || code == 7) ph[3] = evaluate(c, t, p, x2, y, c.OPT2(q), false);
    } else {
      Int pq = q;
      if (code == 1 || code == 5) {
        t = c.TV(q);
      } else if (q == 1 && c.condrule && sc_scope) {
        t = UU_KDXC10.r(uufw::TSUB);
        pq = c.pf;
      } else {
        t = c.T(q);
      }
      p = c.P(pq);
      x = c.X(pq);
      x1 = c.X1(pq);
      x2 = c.X2(pq);
      y = c.Y(pq);
      if (udl03b::composition_sum(c, y) > c.floor) ph[0] = evaluate(c, t, p, y, y, c.OPT(pq), true);
      if (udl03b::composition_sum(c, x) > c.floor) ph[1] = evaluate(c, t, p, x, y, c.OPT(pq), false);
      ph[2] = evaluate(c, t, p, x1, y, c.OPT(pq), false);
      ph[3] = evaluate(c, t, p, x2, y, c.OPT2(pq), false);
      if (!(lf > c.floor && lf < 1.0)) {
        ph[2] = ph[3] = ph[1];
        x1 = x2 = x;
      }
    }
    udl03b::hand_point(c, k, t, p, vf, lf, z.data(), x, x1, x2, y, ph);
  }
}

}  // namespace kdx::udl03w
