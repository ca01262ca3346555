// UDL03W, profile steps: draw, liquid-split and flow profiles; the single-liquid fill that gives
// every liquid phase of every position a composition; the column result words; and, after the
// outlets, the chemistry sums, pumparound results, component, efficiency and mass-fraction
// profiles.
//
// In:  the context of udl03w_ctx.h. Out: REALV sections at INTV 222-225, 110, 111, 1049, 839,
//      840, 2155-2162, 73, 384, 1043-1046, 1083, 1084 and the four mass-fraction sections; REALV
//      words 88-95, 123-126, 182-212, 268-273; INTV 104, 105, 1314, 1315, 1318; X, X1, X2, L1N,
//      L2N and XP in place. Status: none. Kept state: none.
#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/results/udl03w_ctx.h"
#include "src/results/results.h"
#include "src/shared/weights.h"
#include "src/shared/input_lists.h"

namespace kdx::udl03w {

namespace {

void put(const Ctx& c, Int word, Int k, Int len, Real value) {
  if (c.has_sec(word, len)) c.sec(word, k) = value;
}

void copy_comp(const Ctx& c, Real* to, const Real* from) { std::copy(from, from + c.nc, to); }

}  // namespace

// The draws of each stage (the top's at PF under the condenser-position rule), with the extra
// position's draws that a stage owns on the Newton path.
void draw_profiles(Ctx& c) {
  const Int n = c.nstg;
  if (c.xp)
    for (Int j = 1; j <= n; ++j) c.xp[j - 1] = 0;
  for (Int j = 1; j <= n; ++j) {
    const Int q = c.top(j);
    put(c, 222, j, n, c.U(q));
    put(c, 224, j, n, c.U1(q));
    put(c, 225, j, n, c.U2(q));
    put(c, 223, j, n, c.W(j));
  }
  if (c.thermo) put(c, 223, n, n, c.W(c.pl));
  // The bottoms where the network draws them: the reboiler's outlet, when the bottom stage's
  // product leaves from there.
  if ((c.bottom == 2 || c.bottom == 5) && c.pl != n) {
    put(c, 222, n, n, c.U(c.pl));
    put(c, 224, n, n, c.U1(c.pl));
    put(c, 225, n, n, c.U2(c.pl));
  }
  if (!c.newton || !c.nx || !c.xp) return;
  Int p = n + 1;
  for (Int j = 1; j <= n; ++j) {
    if (on(c.nx[j - 1])) continue;
    c.xp[j - 1] = p;
    if (c.has_sec(222, n)) c.sec(222, j) += c.U(p);
    if (c.has_sec(224, n)) c.sec(224, j) += c.U1(p);
    if (c.has_sec(225, n)) c.sec(225, j) += c.U2(p);
    ++p;
  }
}

void split_profiles(Ctx& c) {
  const Int m = c.nstg + c.ndec;
  for (Int p = 1; p <= m; ++p) {
    put(c, 110, p, m, c.F1(p) * c.L(p));
    put(c, 111, p, m, c.L(p) * c.F2(p));
    put(c, 1049, p, m, c.F1(p));
  }
}

// Liquid and vapour flows position by position: passed on (839, 2155-2157, 840, 2158) and leaving
// (2159-2162); the top row takes the vapour draw, the bottom row the bottoms.
void flow_profiles(Ctx& c) {
  const Int m = TPSR_RD3X1.i(rd3x1::NENTRY), n = c.nstg;
  if (m < 1) return;
  auto row = [&](Int p, Real ln, Real l, Real l1n, Real l2n, Real l1, Real l2, Real vn, Real v) {
    put(c, 839, p, m, ln);
    put(c, 2155, p, m, ln);
    put(c, 2159, p, m, l);
    put(c, 2156, p, m, l1n);
    put(c, 2157, p, m, l2n);
    put(c, 2160, p, m, l1);
    put(c, 2161, p, m, l2);
    put(c, 840, p, m, vn);
    put(c, 2158, p, m, vn);
    put(c, 2162, p, m, v);
  };
  auto middle = [&](Int p) { row(p, c.LN(p), c.L(p), c.L1N(p), c.L2N(p), c.L1(p), c.L2(p), c.VN(p), c.V(p)); };
  const Int pf = c.pf;
  row(1, c.LN(pf), c.L(1), c.L1N(pf), c.L2N(pf), c.L1(1), c.L2(1), c.W(1), c.W(1));
  for (Int p = 2; p <= std::min(m, n) - 1; ++p) middle(p);
  if (m >= n && n >= 2) row(n, c.U(n), c.L(n), c.U1(n), c.U2(n), c.L1(n), c.L2(n), c.VN(n), c.V(n));
  for (Int p = n + 1; p <= m; ++p) middle(p);
}

// Every liquid phase of every position ends with a composition: a single liquid stands for all
// three, a vanished phase takes the other's and passes nothing on; with free water the second
// liquid of a two-liquid position is water.
void single_liquid_fill(Ctx& c) {
  const Int m = c.nstg + c.ndec, water = UU_KDXC13.i(uufw::WATER);
  for (Int p = 1; p <= m; ++p) {
    if (c.fw && c.TWO(p) && water >= 1 && water <= c.nc) {
      std::fill(c.X2(p), c.X2(p) + c.nc, 0.0);
      c.X2(p)[water - 1] = 1.0;
    }
    if (!c.TWO(p)) {
      copy_comp(c, c.Xw(p), c.X1w(p));
      copy_comp(c, c.X2(p), c.X1w(p));
    } else if (c.F1(p) <= SPLIT_FLOOR) {
      c.l1n[p - 1] = 0.0;
      copy_comp(c, c.Xw(p), c.X2(p));
      copy_comp(c, c.X1w(p), c.X2(p));
    } else if (c.F2(p) <= SPLIT_FLOOR) {
      c.l2n[p - 1] = 0.0;
      copy_comp(c, c.Xw(p), c.X1w(p));
      copy_comp(c, c.X2(p), c.X1w(p));
    }
  }
}

// Condenser and reboiler duties, distillate, bottoms, reflux and boilup on the mole, mass and
// standard-volume bases, their ratios and feed ratios, the pressure words. The bottoms on every
// basis are the draw of the last result position PL. The distillate, the reflux and the bottoms
// take the crystals their liquids carry, as the product streams do, each weighted on the other
// bases as crystals.
void column_results(Ctx& c) {
  RVec r = c.realv;
  const Int n = c.nstg, pf = c.pf, pl = c.pl;
  const Real m = c.missing;
  const Real u1 = c.has_sec(222, n) ? c.sec(222, 1) : c.U(c.top(1));
  const bool two_boil = c.bottom == 3 || c.bottom == 6;
  const Real* yreb = c.reboiler_comp(kdxc17::YPOS);
  const Real reb = c.rebstore ? r(109) * r(108) : 0.0;
  Int at_d = 0, at_r = 0, at_b = 0;
  const Real sd = liquid_draw_crystals(c, 1, at_d), sr = reflux_crystals(c, at_r), sb = liquid_draw_crystals(c, n, at_b);
  // A flow on one basis: each part weighted with the average (MW or standard volume) of its phase.
  auto basis = [&](Real (udl03b::Ctx::*avg)(const Real*) const, Int weight) {
    auto a = [&](const Real* comp) { return avg ? (c.*avg)(comp) : 1.0; };
    auto crystals = [&](Real amount, Int at) { return amount > 0.0 ? amount * udl03b::solids_weight(c, at, weight) : 0.0; };
    udl03b::Basis q{};
    q.d = avg ? c.U1(pf) * a(c.X1(pf)) + c.U2(pf) * a(c.X2(pf)) + c.V(1) * a(c.Y(1)) : c.V(1) + u1;
    q.r = avg ? c.L1N(pf) * a(c.X1(pf)) + c.L2N(pf) * a(c.X2(pf)) : c.LN(pf);
    q.b = c.U(pl) * a(c.X(pl));
    q.d += crystals(sd, at_d);
    q.r += crystals(sr, at_r);
    q.b += crystals(sb, at_b);
    q.vb = (c.V(n) - c.W(n)) * a(c.Y(n));
    if (two_boil && n >= 2) q.vb += (c.V(n - 1) - c.W(n - 1)) * a(c.Y(n - 1));
    if (reb != 0.0) q.vb += reb * (yreb ? a(yreb) : 1.0);
    q.fw = m;
    q.d_vap = c.V(1) * a(c.Y(1));
    return q;
  };
  const udl03b::Basis mol = basis(nullptr, 0), mass = basis(&udl03b::Ctx::mw, 1), vol = basis(&udl03b::Ctx::vl, 2);
  r(88) = c.Q(1) - c.heat_loss(1);
  r(89) = c.Q(n) - c.heat_loss(n);
  r(90) = r(91) = 0.0;
  if (c.fw) {
    r(90) = c.L2N(pf);
    r(91) = c.U2(pf);
  }
  c.intv(104) = c.fw ? 1 : 0;
  c.intv(105) = UU_KDXC13.i(uufw::WATER);
  r(124) = r(90) + r(91);
  r(123) = c.LN(pf);
  r(125) = r(126) = c.L(pf);
  udl03b::basis_results(c, mol, mass, vol, udl03b::volume_basis_known(c, true));
  r(203) = m;
  udl03b::pressure_words(c);
  if (c.subcool) {
    r(94) = UU_KDXC10.r(uufw::TSUB);
    r(95) = UU_KDXC10.r(uufw::QSUB);
  }
}

// After the outlets: chemistry sums, pumparound results, the component profiles over the full
// list (stages and decanters), both efficiency profiles and the four mass-fraction profiles.
void closing_profiles(Ctx& c) {
  udl03b::chemistry_results(c);
  udl03b::split_fractions(c);
  c.intv(1318) = 1;
  if (c.npa > 0) {
    const Int zero = 0, mode = 1;
    RDL12R(c.npa, zero, zero, c.intv, c.realv, mode, &c.nc, c.idx);
  }
  const Int n = c.nstg, nd = c.nstg + c.ndec, nc = c.nc, ncomp = c.ncomp;
  bool all = true;
  for (Int w : {123, 124, 125, 126}) all = all && c.has_sec(w, nd * nc);
  for (Int w : {1043, 1044, 1045, 1046}) all = all && c.has_sec(w, nd * ncomp);
  if (all) {
    auto at = [&](Int w) { return reinterpret_cast<Word*>(&c.sec(w, 1)); };
    COPYIX(nd, ncomp, nc, c.idx, at(123), at(124), at(125), at(126), at(1043), at(1044), at(1045), at(1046));
  }
  const Int effw = c.intv(1081);
  const Real* eff[2] = {c.e1, c.e2};
  for (int e = 0; e < 2; ++e) {
    const Int word = 1083 + e;
    if (!eff[e] || effw < 1 || dms::is_marker(effw, c.imiss) || !c.has_sec(word, n * effw)) continue;
    for (Int k = 1; k <= n * effw; ++k) c.sec(word, k) = c.missing;
    for (Int j = 1; j <= n; ++j)
      for (Int i = 1; i <= nc; ++i)
        if (c.idx[i - 1] <= effw) c.sec(word, (j - 1) * effw + c.idx[i - 1]) = eff[e][(j - 1) * nc + i - 1];
  }
  for (Int j = 1; j <= n; ++j) {
    const Real* comp[4] = {c.X(j), c.X1(j), c.X2(j), c.Y(j)};
    for (int k = 0; k < 4; ++k)
      if (c.massfr[k]) udl03b::mass_fractions(c, comp[k], c.massfr[k] + (j - 1) * ncomp);
  }
}

}  // namespace kdx::udl03w
