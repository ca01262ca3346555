// UDLRIN: the map between the column variables and the inside-loop vector of the inside-out
// driver. Pack stores the current column values in x; unpack writes x back into the column
// variables within their bounds (re-initialising the column where a specification value moved);
// difference forms the fixed-point residual r = (current value) - x.
//
// In:  NSTG, the three mode flags (exactly one set), the stage arrays, the bounds Lmin, Vmin,
//      Lmax, the per-stage basis codes of the draw rates; KDXR_KDXRC4 (specifications, mole
//      basis), KDXR_KDXRC5 words 3, 4, 6 (total feed, flow scale, smallest draw), KDXR_KDXC14
//      (product and boilup bounds), KDXR_RDIBAS (basis codes), KDXR_KDXRC8 word 3 (log mode),
//      UU_KDXRC1 words 2, 3, 16, UU_KDXRC2 word 16, UU_KDXRC7 word 27, UU_KDXC11/12 (free water).
// Out: x, c, r; S, ln S, L, V, WL, WV, RL, RV, T(1); the inside-vector positions P of the stage
//      liquid flows; KDXR_KDXRC4 through the bounds and REINIT.
// Status: clears a kInconsistentSetup in word 7 of UU_KDXRC1 at an unpack; REINIT may set it again.
// Kept state: none. The layout depends only on options that stay fixed while the driver runs,
// so pack, unpack and difference walk the same positions.
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/insideout/insideout.h"
#include "src/insideout/outerloop.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/shared/block_status.h"

namespace kdx {

namespace {

using kdxrc4::RDV, kdxrc4::RR, kdxrc4::BR, kdxrc4::L1, kdxrc4::VN, kdxrc4::D, kdxrc4::B;

enum class Mode { Pack, Unpack, Diff };

struct Walk {
  Mode mode;
  Int n;
  RVec x, c, r;
  Int k = 0;
  Int reflux_at = 0, boilup_at = 0;  // positions of the reflux and boilup rates, 0 when absent
  bool spec_rows = false;            // a specification or draw-rate position exists
  Real fs, lam;

  // One position of a value that unpacks through `put`, which answers the value it stored.
  template <class Put>
  void slot(Real packed, Put put) {
    ++k;
    if (mode == Mode::Pack) x(k) = packed;
    else if (mode == Mode::Diff) r(k) = packed - x(k);
    else put(x(k));
  }
  // A bounded value of x: when the bound moved it, x follows and its companion moves with it.
  void rebound(Int at, Real scaled) {
    const Real old = x(at);
    if (scaled == old) return;
    x(at) = scaled;
    c(at) = c(at) - old + scaled;
  }
};

Real clampv(Real v, Real lo, Real hi) { return std::min(hi, std::max(lo, v)); }

// A draw factor 1 + W / flow, 1 where the flow is gone.
Real draw_factor(Real w, Real flow) { return flow > 0.0 ? 1.0 + w / flow : 1.0; }

struct Column {
  Int n;
  RVec x, c, s, lns, l, v, wl, wv, rl, rv, t, f, uf, q, a12, lmin, vmin, lmax;
  IVec ldraw, vdraw, lcode, vcode, pos;
  bool logm, fw, absorber;
  Int cfg;
  Real fs, ftot, g, fl, lam, floor;
  const Word* blockid;

  void reinit(Int code) {
    Int zero = 0;
    (void)blockid;
    REINIT(n, zero, &wl(1), &wv(1), &l(1), &v(1), &f(1), &uf(1), &q(1), a12(1), rl(1), code);
  }
};

bool odd_cfg(Int cfg) { return cfg == 1 || cfg == 3 || cfg == 5 || cfg == 7 || cfg == 9; }

// A logarithmic stage variable: the factor is bounded, x keeps its value.
void log_stage(Walk& w, Column& col, Int j) {
  const Real packed = col.lns(j);
  w.slot(packed, [&](Real xv) {
    const Real v = clampv(xv, -w.lam, w.lam);
    col.s(j) = std::exp(v);
    col.lns(j) = v;
  });
}

// A linear stage liquid flow with its bounds.
void flow_stage(Walk& w, Column& col, Int j, Real upper) {
  w.slot(col.l(j) / w.fs, [&](Real xv) {
    if (col.pos.size() >= j) col.pos(j) = w.k;
    col.l(j) = std::min(upper, std::max(w.fs * xv, col.lmin(j)));
    w.rebound(w.k, col.l(j) / w.fs);
  });
}

// Step 2, rows 1 to 8: the stage variables.
void stage_rows(Walk& w, Column& col) {
  const Int n = col.n;
  for (Int j = 2; j <= n - 1; ++j) {
    if (col.logm) log_stage(w, col, j);
    else if (!(j == n - 1 && col.cfg == 2)) flow_stage(w, col, j, col.lmax(j));
  }
  const bool top_open = col.fw || !odd_cfg(col.cfg);
  if (col.logm && on(col.ldraw(1)) && top_open) {
    const Real prod = col.wl(1) + col.wv(1), rdv = KDXR_KDXRC4.r(RDV);
    const Real packed = (rdv == 1.0 || prod <= col.floor || col.l(1) <= 0.0) ? 0.0 : std::log(col.l(1) / prod);
    w.slot(packed, [&](Real xv) {
      col.rl(1) = rdv == 1.0 ? 1.0 : 1.0 + (1.0 - rdv) / std::exp(clampv(xv, -w.lam, w.lam));
    });
  }
  const bool top_flow = col.logm ? top_open && (col.cfg == 2 || col.cfg == 4 || (col.cfg == 6 && on(col.vdraw(1))))
                                 : col.cfg != 1 && col.cfg != -9;
  if (top_flow) flow_stage(w, col, 1, col.lmax(1));
  if (col.logm) {
    log_stage(w, col, n);
  } else if (col.cfg == -9 || !(col.cfg == 1 || col.cfg == 2 || col.cfg == 4 || col.cfg == 6)) {
    const Real upper = std::min(col.lmax(n), col.ftot - KDXR_KDXC14.r(kdxc14::D) - col.g);
    flow_stage(w, col, n, upper);
  }
  if (col.logm) {
    for (Int j = 2; j <= n - 1; ++j) {
      if (!on(col.ldraw(j))) continue;
      const Real packed = col.wl(j) == 0.0 ? 0.0 : std::log(std::max(col.rl(j) - 1.0, col.floor));
      w.slot(packed, [&](Real xv) { col.rl(j) = col.wl(j) == 0.0 ? 1.0 : std::exp(clampv(xv, -20.0, 10.0)) + 1.0; });
    }
    for (Int j = 2; j <= n; ++j) {
      if (!on(col.vdraw(j))) continue;
      const Real packed = col.wv(j) == 0.0 ? 0.0 : std::log(std::max(col.rv(j) - 1.0, col.floor));
      w.slot(packed, [&](Real xv) { col.rv(j) = col.wv(j) == 0.0 ? 1.0 : std::exp(clampv(xv, -20.0, 10.0)) + 1.0; });
    }
  }
  if (col.fw) w.slot(col.t(1) / 300.0, [&](Real xv) { col.t(1) = 300.0 * xv; });
  if (col.absorber) log_stage(w, col, 1);
}

// A specification rate on the flow scale, bounded, with its re-initialisation.
void rate_row(Walk& w, Column& col, int word, Real lo, Real hi) {
  Real& val = KDXR_KDXRC4.r(word);
  w.spec_rows = true;
  w.slot(val / w.fs, [&](Real xv) {
    val = std::min(hi, std::max(w.fs * xv, lo));
    w.rebound(w.k, val / w.fs);
    col.reinit(3);
  });
}

// Step 2, rows 9 to 15: the column specifications given on a mass or volume basis.
void spec_rows(Walk& w, Column& col) {
  auto& sp = KDXR_KDXRC4;
  auto& bas = KDXR_RDIBAS;
  auto& mn = KDXR_KDXC14;
  if (bas.i(9) != 0) {
    w.spec_rows = true;
    w.slot(sp.r(RDV), [&](Real xv) {
      sp.r(RDV) = clampv(xv, 0.0, 1.0);
      col.reinit(4);
    });
  }
  if (bas.i(1) != 0) rate_row(w, col, D, mn.r(kdxc14::D), std::min(mn.r(7), col.ftot - col.g - mn.r(kdxc14::B)));
  if (bas.i(2) != 0) rate_row(w, col, B, mn.r(kdxc14::B), std::min(mn.r(8), col.ftot - mn.r(kdxc14::D) - col.g));
  if (bas.i(3) != 0) {
    w.reflux_at = w.k + 1;
    rate_row(w, col, L1, col.lmin(1), col.lmax(1));
  }
  if (bas.i(4) != 0) {
    w.boilup_at = w.k + 1;
    rate_row(w, col, VN, mn.r(kdxc14::VN), mn.r(11));
  }
  for (int word : {RR, BR}) {
    if (bas.i(word == RR ? 10 : 11) == 0) continue;
    w.spec_rows = true;
    w.slot(sp.r(word), [&](Real xv) {
      sp.r(word) = std::max(xv, col.fl);
      col.reinit(3);
    });
  }
}

// Step 2, rows 16 and 17: draw rates given on a mass or volume basis, moved at most by a fifth of
// the flow scale per step and never so far that the column would be overdrawn.
void draw_rate(Walk& w, Column& col, Real& rate) {
  w.spec_rows = true;
  w.slot(rate / w.fs, [&](Real xv) {
    const Real m = std::max(w.fs * xv, KDXR_KDXRC5.r(kdxrc5::LFLOOR));
    const Int v = UU_KDXRC1.i(uurc1::PAIR);
    const Real dd = KDXR_KDXRC4.r(D), bb = KDXR_KDXRC4.r(B), dmin = KDXR_KDXC14.r(kdxc14::D),
               bmin = KDXR_KDXC14.r(kdxc14::B);
    const Real pair = v <= 6 ? dd + bmin : v <= 12 ? bb + dmin : dmin + bmin;
    const Real head = w.fs - UU_KDXC11.r(8) + rate - m - pair;
    Real next = m;
    if (head < 0.0 && m > std::abs(head)) {
      next = std::min(head + m, rate + 0.5 * (m - rate));
      w.x(w.k) = next / w.fs;
    } else if (std::abs(m - rate) / w.fs > 0.2) {
      next = m > rate ? rate + 0.2 * w.fs : rate - 0.2 * w.fs;
      w.x(w.k) = next / w.fs;
    }
    rate = next;
    col.reinit(2);
  });
}

void draw_rows(Walk& w, Column& col) {
  for (Int j = 2; j <= col.n - 1; ++j)
    if (on(col.ldraw(j)) && col.lcode(j) != 0) draw_rate(w, col, col.wl(j));
  for (Int j = 2; j <= col.n; ++j)
    if (on(col.vdraw(j)) && col.vcode(j) != 0) draw_rate(w, col, col.wv(j));
}

// x at the position of a stage liquid flow follows a flow the balance had to raise.
void follow(Walk& w, Int at, Real value) {
  if (at > 0) w.rebound(at, value / w.fs);
}

// Step 5: in linear mode the vapour flows follow from the stage balances, bottom up.
void rebuild_vapour(Walk& w, Column& col) {
  const Int n = col.n;
  auto posof = [&](Int j) { return col.pos.size() >= j ? col.pos(j) : Int(0); };
  RVec l = col.l, v = col.v;
  v(n) = l(n - 1) + col.f(n) - l(n) - col.wv(n);
  if (v(n) <= col.vmin(n)) {
    v(n) = col.vmin(n);
    l(n - 1) = l(n) - col.f(n) + col.wv(n) + col.vmin(n);
    if (w.boilup_at > 0) w.rebound(w.boilup_at, col.vmin(n) / w.fs);
    follow(w, posof(n - 1), l(n - 1));
  }
  col.rv(n) = draw_factor(col.wv(n), v(n));
  const Int last = n - UU_KDXRC1.i(uurc1::NSTGM2);
  for (Int j = n - 1; j >= std::max<Int>(2, last); --j) {
    v(j) = l(j - 1) + v(j + 1) + col.f(j) - l(j) - col.wl(j) - col.wv(j);
    if (v(j) <= col.vmin(j)) {
      v(j) = col.vmin(j);
      l(j - 1) = l(j) + col.wl(j) + col.wv(j) - col.f(j) - v(j + 1) + col.vmin(j);
      follow(w, posof(j - 1), l(j - 1));
      if (j == 2 && w.reflux_at > 0) w.rebound(w.reflux_at, l(1) / w.fs);
    }
    col.rl(j) = draw_factor(col.wl(j), l(j));
    col.rv(j) = draw_factor(col.wv(j), v(j));
  }
  col.rl(1) = draw_factor(col.wl(1), l(1));
  if (KDXR_KDXRC4.r(RDV) == 0.0) {
    v(1) = 0.0;
  } else {
    v(1) = v(2) + col.f(1) - l(1) * col.rl(1);
    if (v(1) <= 0.0) v(1) = 1e-30;
  }
}

}  // namespace

void UDLRIN(const Int& nstg, const Int&, const Int& pack, const Int& unpack, const Int& diff, const Int&, RVec x,
            RVec c, RVec r, IVec, RMat, RVec a12, RVec s, RVec lns, RVec l, RVec v, RVec wl, RVec wv, RVec rl,
            RVec rv, IVec ldraw, IVec vdraw, RVec t, RVec f, RVec uf, RVec q, const Word* blockid, RVec ftot,
            IVec order, IVec cflags, const Int& nc, IVec lcode, IVec vcode, RVec lmin, RVec vmin, RVec lmax,
            IVec pos) {
  const Int n = nstg;
  // Step 1: entry.
  if (pos.size() >= n) {
    pos(1) = 0;
    if (n >= 2) pos(n - 1) = 0;
    pos(n) = 0;
  }
  const bool fw = UU_KDXC12.on(uufw::FWON);
  const Real fl = UU_KDXRC7.r(27);
  const Real lam = fl > 0.0 ? std::abs(std::log(fl)) : 20.0;
  const Mode mode = on(pack) ? Mode::Pack : on(unpack) ? Mode::Unpack : Mode::Diff;
  if (mode == Mode::Unpack && UU_KDXRC1.i(uurc1::STATUS) == kInconsistentSetup) UU_KDXRC1.i(uurc1::STATUS) = 0;
  if (!on(pack) && !on(unpack) && !on(diff)) return;
  Column col{n,
             x,
             c,
             s,
             lns,
             l,
             v,
             wl,
             wv,
             rl,
             rv,
             t,
             f,
             uf,
             q,
             a12,
             lmin,
             vmin,
             lmax,
             ldraw,
             vdraw,
             lcode,
             vcode,
             pos,
             KDXR_KDXRC8.on(kdxrc8::NOCONT) || KDXR_KDXRC8.on(kdxrc8::LOGSTEP),
             fw,
             UU_KDXRC2.i(uurc2::IABS) == 1,
             UU_KDXRC1.i(uurc1::CLASS),
             KDXR_KDXRC5.r(kdxrc5::FTOT),
             KDXR_KDXRC5.r(kdxrc5::FH),
             fw ? UU_KDXC11.r(uufw::FWP) : 0.0,
             fl,
             lam,
             DMS_RGLOB.r(dmsw::FLOOR),
             blockid};
  Walk w{mode, n, x, c, r, 0, 0, 0, false, col.fs > 0.0 ? col.fs : 1.0, lam};
  // Step 2 and 3: the walk over the layout.
  stage_rows(w, col);
  spec_rows(w, col);
  draw_rows(w, col);
  if (mode != Mode::Unpack) return;
  // Step 4: a moved specification can change which products are split.
  if (w.spec_rows) CSTFLG(n, nc, wl, wv, ftot, order, cflags);
  // Step 5.
  if (!col.logm) rebuild_vapour(w, col);
}

}  // namespace kdx
