// UDL03B, equilibrium points: the state each outlet material stream left its position in, handed
// to the engine with the outlet (temperature, pressure, vapour fraction, first-liquid share,
// overall and phase compositions, the phases' molar properties) and the code of an outlet that
// leaves off equilibrium (efficiencies, rate-based stages, a chemistry its reactions do not match).
//
// In:  the context of udl03b_ctx.h. Out: the points and codes kept by the engine (ZSTR_PEQPT4,
//      ZSTR_PEQNEQ). Status: none. Kept state: none.
#include <algorithm>
#include <array>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/numerics/numerics.h"
#include "engine/props/ppmon.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/results/udl03b_ctx.h"
#include "core/intv_words.h"

namespace kdx::udl03b {

namespace {

// Where an outlet's point is read: its position, vapour fraction and first-liquid share, whether
// the position is the thermosyphon reboiler's outlet, and its unreduced phase code.
struct PointSource {
  Int q = 0, code = 0;
  Real vf = 0, lf = 1;
  bool vf_given = false, reboiler = false;
};

bool point_thermosyphon() {
  const Int ts = UU_KDXC17.i(kdxc17::THERMO);
  return dms::given_position(ts);
}

// The subcooled reflux stands for the stage-1 liquid when it is the liquid that leaves.
bool point_subcooled_top(const Ctx& c) { return c.subcool && UU_KDXRC1.i(24) == 0; }

// Vapour fraction and first-liquid share at position q, with the rules of the top stage: a liquid
// leaving a subcooled condenser has no vapour, and the decanted water is the second liquid there.
void point_split(const Ctx& c, PointSource& s, bool keep_vf) {
  const Int q = s.q;
  if (!keep_vf) {
    const Real vq = c.V(q);
    s.vf = vq > c.floor ? vq / (c.L(q) + vq) : 0.0;
    if (q == 1 && s.code == 0 && point_subcooled_top(c)) s.vf = 0.0;
  }
  s.lf = 1.0;
  if (q == 1 && c.fw) {
    // The condenser's hydrocarbon liquid is the reflux and the liquid distillate together; the
    // reflux alone would give the decanted water a share too large by the distillate's.
    const Real l1 = c.L(1) + c.top_draw();
    s.lf = l1 / (UU_KDXC11.r(uufw::FWR) + UU_KDXC11.r(uufw::FWP) + l1);
    if (s.code != 1) s.vf = 0.0;
  }
}

// False for an outlet that gets no point: a pseudo-product that names neither a stage nor a
// pumparound.
bool point_source(const Ctx& c, Int k, PointSource& s) {
  const Int n = c.nstg, j = c.list(269, k);
  if (dms::position_given(j, c.imiss)) {
    s.q = std::min(j, n);
    // The bottom stage's product drawn at the reboiler's outlet left the column there, in the
    // outlet's equilibrium, as its stream's state says.
    if (s.q == n && (c.bottom == 2 || c.bottom == 5)) s.q = std::min(c.reboiler_pos(), c.npos);
    s.code = c.list(270, k);
    point_split(c, s, false);
    return true;
  }
  const Int ps = c.has_list(1003) ? c.list(1003, k) : c.imiss;
  const Int sf = c.has_list(1009) ? c.list(1009, k) : 1;
  s.code = c.has_list(1004) ? c.list(1004, k) : 0;
  const bool thermo = point_thermosyphon();
  bool keep = false;
  if (s.code > 3 || (dms::not_marker(ps, c.imiss) && ps >= n)) {
    if (thermo && sf == 1) {
      s.q = c.reboiler_pos();
      s.reboiler = true;
      s.vf = UU_KDXC16.r(kdxc16::VF);
      keep = true;
    } else {
      s.q = thermo || sf == 1 ? n : std::max<Int>(1, n - 1);
    }
  } else if (dms::is_marker(ps, c.imiss)) {
    const Int pa = c.has_list(1008) ? c.list(1008, k) : c.imiss;
    if (!dms::position_given(pa, c.imiss)) return false;
    if (sf == 1) {
      s.q = TPSR_RD3X1.i(rd3x1::NSTGD) + pa;
    } else {
      s.q = c.list(802, pa);
      s.vf = s.code == 1 ? 1.0 : 0.0;
      keep = true;
    }
  } else {
    s.q = !thermo && sf != 1 ? std::max<Int>(1, n - 1) : std::max<Int>(1, ps);
  }
  s.q = std::min(s.q, c.npos);
  point_split(c, s, keep);
  return true;
}

// One phase's molar enthalpy, entropy, volume and weight.
PointPhase point_phase(const Ctx& c, bool vap, Real t, Real p, const Real* comp, Int* opt) {
  const PhaseProps r = vap ? vapour(c, t, p, comp, opt) : liquid(c, t, p, comp, opt);
  return {r.h, r.s, r.vm, c.mw(comp)};
}

}  // namespace

Real composition_sum(const Ctx& c, const Real* comp) {
  Real a = 0;
  for (Int i = 0; i < c.nc; ++i) a += comp[i];
  return a;
}

void hand_point(const Ctx& c, Int k, Real t, Real p, Real vf, Real lf, const Real* z, const Real* x, const Real* x1,
                const Real* x2, const Real* y, const std::array<PointPhase, 4>& ph) {
  Real m = c.missing, h[4], e[4], v[4], w[4];
  for (size_t a = 0; a < 4; ++a) h[a] = ph[a].h, e[a] = ph[a].s, v[a] = ph[a].v, w[a] = ph[a].mw;
  const Real one = 1.0, zero = 0.0;
  const Int flag = 0;
  Real spare = m;
  ZSTR_PEQPT4(&c.outlets[k - 1], &t, &p, &vf, &lf, &one, &zero, &c.nc, c.idx, &flag, &spare, z, x, x1, x2, y, &m, h, e,
              v, w);
}

Int noneq_code(const Ctx& c, Int q, bool off_equilibrium) {
  Int code = 0;
  const Int rb = VT_VTIDX1.i(vtidx1::RB_STAGE);
  const bool rate = c.intv(intv::ICMODE) == 2 && rb >= 1 && rb + q - 1 <= c.intv.size() && c.intv(rb + q - 1) != 0;
  if (rate || ((on(UU_KDXEFF.i(1)) || on(UU_KDXEFF.i(2))) && off_equilibrium)) code = 1;
  const Int chem = c.OPT(q)[2];
  if (chem == 0) return code;
  bool matched = false;
  const Int reac = KDXR_RDREAC.i(rdreac::STAGE_SET);
  if (reac >= 1 && c.iarea && c.iarea[reac + q - 2].i != 0 && c.has_list(366))
    for (Int k = 1; k <= c.intv(424); ++k) matched = matched || c.list(366, k) == chem;
  return matched ? code : code + 10;
}

void equilibrium_points(Ctx& c) {
  const Real m = c.missing;
  for (Int k = 1; k <= c.nmat && c.outlets; ++k) {
    PointSource s;
    if (!point_source(c, k, s)) continue;
    const Int q = s.q;
    const bool split = s.lf > c.floor && s.lf < 1.0;
    const Real *x = c.X(q), *x1 = c.X1(q), *x2 = c.x2 ? c.x2 + (q - 1) * c.nc : c.X(q), *y = c.Y(q);
    Real t = 0, p = 0;
    if (s.reboiler) {
      if (!c.reboiler_phases(x, x1, x2, y)) continue;
      t = UU_KDXC16.r(kdxc16::TOUT);
      p = UU_KDXC16.r(kdxc16::P);
    } else {
      t = s.code == 1 || s.code == 5 ? c.TV(q) : q == 1 && point_subcooled_top(c) ? UU_KDXC10.r(uufw::TSUB) : c.T(q);
      p = c.P(q);
    }
    std::vector<Real> z(static_cast<size_t>(c.nc));
    for (Int i = 0; i < c.nc; ++i) {
      const Real liq = !s.reboiler && split ? s.lf * x1[i] + (1 - s.lf) * x2[i] : x[i];
      z[static_cast<size_t>(i)] = s.vf * y[i] + (1 - s.vf) * liq;
    }
    ZMTH_NORM1(&c.nc, z.data());
    if (q <= c.nstg) {
      const Int nq = noneq_code(c, q, c.efficiency_differs(q)), mode = 1, zero = 0;
      if (nq >= 1) ZSTR_PEQNEQ(&mode, &c.outlets[k - 1], &zero, &nq);
    }
    // Vapour, overall liquid, first liquid, second liquid.
    std::array<PointPhase, 4> ph;
    ph.fill(PointPhase{m, m, m, m});
    Int* opt = c.OPT(q);
    if (s.reboiler) {
      ph[0] = point_phase(c, true, t, p, y, opt);
      ph[1] = point_phase(c, false, t, p, x, opt);
    } else {
      if (composition_sum(c, y) > c.floor) ph[0] = point_phase(c, true, t, p, y, opt);
      if (composition_sum(c, x) > c.floor) ph[1] = point_phase(c, false, t, p, x, opt);
      if (split && (s.code == 2 || s.code == 6)) ph[2] = point_phase(c, false, t, p, x1, opt);
      if (split && (s.code == 3 || s.code == 7)) ph[3] = point_phase(c, false, t, p, x2, opt);
      if (!split) {
        ph[2] = ph[3] = ph[1];
        x1 = x2 = x;
      }
    }
    hand_point(c, k, t, p, s.vf, s.lf, z.data(), x, x1, x2, y, ph);
  }
}

}  // namespace kdx::udl03b
