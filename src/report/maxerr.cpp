// max_final_errors: the worst dew-point, bubble-point, component-balance and energy-balance
// errors of the converged column, stage by stage from its stored profiles and the report's
// stage data; max_error_lines: the report lines of the result.
//   In: ErrorInput (profiles, K-values with vaporization efficiencies in, Murphree tables, stage
//   feeds and products, enthalpies, free-water, subcooling, thermosyphon and solids terms).
//   Out: MaxErrors, maxima with their stage, phase or component; ties go to the later stage.
//   Status: none; kept state: none.
#include "src/report/maxerr.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "engine/dms/given.h"

namespace kdx::report {

namespace {

bool rate_stage(const ErrorInput& in, Int s) { return s >= 1 && s <= in.rate.size() && (in.rate(s) & 1) != 0; }

constexpr Real kTinyK = 1e-8, kHugeK = 1e8;
constexpr Real kMinFraction = 1e-6;

bool has(const RVec& v) { return v.size() > 0; }
bool has(const RMat& m) { return m.cols() > 0; }
Real at(const RVec& v, Int k) { return has(v) ? v(k) : 0.0; }

// Stage s's place in the compact stage-feed lists (0: no feed on the stage).
Int feed_slot(const ErrorInput& in, Int s) {
  if (in.rfdstg.size() < s || in.rfdstg(s) != 1) return 0;
  Int k = 0;
  for (Int j = 1; j <= s; ++j)
    if (in.rfdstg(j) == 1) ++k;
  return k;
}

// Decanter return row of stage s's liquid (NSTG + k for the k-th decanter stage), 0 for none.
Int decanter_row(const ErrorInput& in, Int s) {
  if (in.decanter.size() < s || in.decanter(s) != 1) return 0;
  Int k = 0;
  for (Int j = 1; j <= s; ++j)
    if (in.decanter(j) == 1) ++k;
  return in.nstg + k;
}

// Vapour rising into stage s from the stage below (side product left behind in three phases).
Real vapour_from_below(const ErrorInput& in, Int s) {
  if (s >= in.nstg || (in.bottom == 3 && s == in.nstg - 1)) return 0.0;
  return in.three_phase ? in.vt(s + 1) - at(in.w, s + 1) : in.v(s + 1);
}

// Step 1: the stage is a Murphree stage, and the composition of the vapour entering it.
bool entering_vapour(const ErrorInput& in, Int s, std::vector<Real>& yin) {
  if (!in.leffmu) return false;
  const Int n = in.nstg, nc = in.ncl;
  Real vfeed = 0;
  for (Int f = 1; f <= in.fdstgv.size(); ++f)
    if (in.fdstgv(f) == s && in.fdvfrc(f) > 0) vfeed += in.fdvfrc(f) * in.fdflow(f);
  if (s == n && vfeed <= 0) return false;
  yin.assign(static_cast<size_t>(nc), 0.0);
  if (vfeed <= 0) {
    for (Int i = 1; i <= nc; ++i) yin[i - 1] = in.y(i, s + 1);
    return true;
  }
  const Real vbelow = vapour_from_below(in, s), total = vbelow + vfeed;
  if (total <= 0) return true;
  for (Int i = 1; i <= nc; ++i) {
    Real flow = s < n ? vbelow * in.y(i, s + 1) : 0.0;
    for (Int f = 1; f <= in.fdstgv.size(); ++f)
      if (in.fdstgv(f) == s && in.fdvfrc(f) > 0) flow += in.fdvfrc(f) * in.fdflow(f) * in.fdy(i, f);
    yin[i - 1] = flow / total;
  }
  return true;
}

// One dew term y/K, or its Murphree form; false when the term cannot be formed (a K-value or
// an efficiency at the floor makes the whole dew check of the stage unusable).
bool dew_term(const ErrorInput& in, Real yv, Real k, bool eff, Real e, Real yin, Real& sum) {
  if (k <= in.floor || dms::marker_or_above(k, in.missing)) return false;
  if (!eff) {
    sum -= yv / k;
    return true;
  }
  if (e <= in.floor) return false;  // no Murphree relation to invert at zero efficiency
  if (k > kTinyK || in.lnewtn) sum -= (yv - (1 - e) * yin) / (k * e);
  return true;
}

void bubble_term(const ErrorInput& in, Real xv, Real k, bool eff, Real e, Real yin, Real& sum) {
  if (!eff)
    sum -= k * xv;
  else if (k < kHugeK || in.lnewtn)
    sum -= k * e * xv + (1 - e) * yin;
}

// Steps 2 and 3 of a two-phase stage.
void equilibrium_two_phase(const ErrorInput& in, Int s, bool eff, const std::vector<Real>& yin, MaxErrors& m) {
  Real d = 1, b = 1;
  bool dew_ok = true, bub_ok = true;
  for (Int i = 1; i <= in.ncl; ++i) {
    const Real k = in.k(i, s), e = eff ? in.e(i, s) : 1.0, yi = eff ? yin[i - 1] : 0.0;
    if (k >= 1 / in.floor) bub_ok = false;
    if (!dew_term(in, in.y(i, s), k, eff, e, yi, d)) dew_ok = false;
    if (bub_ok) bubble_term(in, in.x(i, s), k, eff, e, yi, b);
  }
  if (!dew_ok) d = 0;
  if (!bub_ok) b = 0;
  if (dew_ok && std::abs(d) >= m.dew) m.dew = std::abs(d), m.dew_stage = s;
  if (bub_ok && std::abs(b) >= m.bubble) m.bubble = std::abs(b), m.bubble_stage = s;
}

// Steps 2 and 3 of a three-phase stage: liquid 2 compared first, so liquid 1 wins a tie.
void equilibrium_three_phase(const ErrorInput& in, Int s, bool eff, const std::vector<Real>& yin, MaxErrors& m) {
  Real d1 = 1, d2 = 1, b1 = 1, b2 = 1;
  bool d1_ok = true, d2_ok = !in.free_water;
  const bool b1_on = in.l1(s) > 0, b2_on = in.l2(s) > 0 && !in.free_water;
  for (Int i = 1; i <= in.ncl; ++i) {
    const Real yi = eff ? yin[i - 1] : 0.0, e = eff ? in.e(i, s) : 1.0, e2 = eff ? in.e2(i, s) : 1.0;
    if (!dew_term(in, in.y(i, s), in.k(i, s), eff, e, yi, d1)) d1_ok = false;
    if (b1_on) bubble_term(in, in.x1(i, s), in.k(i, s), eff, e, yi, b1);
    if (in.free_water) continue;
    if (!dew_term(in, in.y(i, s), in.k2(i, s), eff, e2, yi, d2)) d2_ok = false;
    if (b2_on) bubble_term(in, in.x2(i, s), in.k2(i, s), eff, e2, yi, b2);
  }
  if (!d1_ok) d1 = 0;
  if (!d2_ok) d2 = 0;
  if (!b1_on) b1 = 0;
  if (!b2_on) b2 = 0;
  if (d2_ok && std::abs(d2) >= m.dew) m.dew = std::abs(d2), m.dew_stage = s, m.dew_phase = 2;
  if (d1_ok && std::abs(d1) >= m.dew) m.dew = std::abs(d1), m.dew_stage = s, m.dew_phase = 1;
  if (!in.free_water && std::abs(b2) >= m.bubble) m.bubble = std::abs(b2), m.bubble_stage = s, m.bubble_phase = 2;
  if (std::abs(b1) >= m.bubble) m.bubble = std::abs(b1), m.bubble_stage = s, m.bubble_phase = 1;
}

// Flows of a stage for the balances of steps 4 and 5.
struct StageFlows {
  Real lout = 0, vout = 0, l1out = 0, l2out = 0;  // leaving (three-phase: per liquid too)
  Real lin = 0, l1in = 0, l2in = 0;               // liquid from above (per source liquid)
  Int src = 0;                                    // row of the liquid from above
  Real vin = 0;                                   // vapour from below
  Real vsump = 0;                                 // a divided sump's hot half's vapour (stage NSTG)
  Real lback = 0;                                 // liquid back over a divided sump's baffle
  Real fw = 0;                                    // free water leaving stage 1 (reflux + product)
};

StageFlows stage_flows(const ErrorInput& in, Int s) {
  StageFlows f;
  const Int n = in.nstg;
  f.vin = vapour_from_below(in, s);
  if (!in.three_phase) {
    f.lout = in.l(s) + (s < n ? at(in.u, s) : 0.0);
    f.vout = in.v(s) + (s > 1 ? at(in.w, s) : 0.0);
    if (s > 1) f.lin = in.l(s - 1), f.src = s - 1;
    if (in.free_water && s == 1) {
      // The decanted water leaves as its own reflux and product, not with the stage's liquid.
      f.fw = in.fw_reflux + in.fw_product;
      f.lout -= in.fw_product;
    }
    // The stage's flow profiles hold what it passes on to its neighbours; a pumparound's draw
    // leaves besides.
    for (const auto& pa : in.pumparounds)
      if (pa.draw == s) (pa.vapour ? f.vout : f.lout) += pa.flow;
    if (in.bottom == 3) {
      if (s == n - 2) f.vsump = in.v(n);
      if (s == n - 1) f.lback = in.sump_back;
      if (s == n) f.lout += in.sump_back;
    }
    return f;
  }
  f.lout = in.lt(s), f.vout = in.vt(s), f.l1out = in.l1(s), f.l2out = in.l2(s);
  // A three-phase stage's flows hold its draws: the hot half's liquid holds what flows back.
  if (in.bottom == 3) {
    if (s == n - 2) f.vsump = in.vt(n) - at(in.w, n);
    if (s == n - 1) f.lback = in.sump_back;
  }
  if (s == n && in.thermosyphon) {
    f.lout -= in.bottoms;
    f.l1out -= in.bottoms_l1_fraction * in.bottoms;
    f.l2out -= (1 - in.bottoms_l1_fraction) * in.bottoms;
  }
  if (s > 1) {
    if (const Int r = decanter_row(in, s - 1); r > 0) {
      // The decanter holds its stage's whole liquid; what returns is that less the stage's draws.
      f.src = r, f.l1in = in.l1(r) - at(in.u1, s - 1), f.l2in = in.l2(r) - at(in.u2, s - 1);
    } else {
      f.src = s - 1, f.l1in = in.l1(s - 1) - at(in.u1, s - 1), f.l2in = in.l2(s - 1) - at(in.u2, s - 1);
      // A three-phase stage's flows hold its draws, a pumparound's among them: what passes on is
      // what is left (the whole liquid drawn in the shares of its two liquids).
      for (const auto& pa : in.pumparounds) {
        if (pa.draw != s - 1 || pa.vapour) continue;
        const Real l1 = std::max(in.l1(s - 1), 0.0), l2 = std::max(in.l2(s - 1), 0.0);
        const Real share1 = pa.liquid == 1 ? 1.0 : pa.liquid == 2 ? 0.0 : l1 + l2 > 0.0 ? l1 / (l1 + l2) : 1.0;
        f.l1in -= share1 * pa.flow, f.l2in -= (1.0 - share1) * pa.flow;
      }
    }
  }
  if (s < n && in.three_phase)
    for (const auto& pa : in.pumparounds)
      if (pa.draw == s + 1 && pa.vapour) f.vin -= pa.flow;
  return f;
}

// Liquid composition of stage s leaving it (two-phase, the subcooled reflux on stage 1).
Real x_out(const ErrorInput& in, Int i, Int s) {
  if (in.subcooled_reflux && s == 1 && has(in.x_subcooled)) return in.x_subcooled(i);
  if (has(in.x)) return in.x(i, s);
  const Real lt = in.l1(s) + in.l2(s);
  return lt > 0 ? (in.l1(s) * in.x1(i, s) + in.l2(s) * in.x2(i, s)) / lt : in.x1(i, s);
}

// Component i of what pumparound pa draws, and the drawn phase's molar enthalpy (a three-phase
// stage's whole liquid: its two liquids in their shares).
Real drawn(const ErrorInput& in, const ErrorInput::Pumparound& pa, Int i) {
  if (pa.vapour) return in.y(i, pa.draw);
  if (in.three_phase && pa.liquid == 1) return in.x1(i, pa.draw);
  if (in.three_phase && pa.liquid == 2) return in.x2(i, pa.draw);
  return x_out(in, i, pa.draw);
}
Real drawn_enthalpy(const ErrorInput& in, const ErrorInput::Pumparound& pa) {
  const Int s = pa.draw;
  if (pa.vapour) return in.hv(s);
  if (!in.three_phase) return in.hl(s);
  if (pa.liquid == 1) return in.hl1(s);
  if (pa.liquid == 2) return in.hl2(s);
  const Real l1 = std::max(in.l1(s), 0.0), l2 = std::max(in.l2(s), 0.0);
  if (!(l1 + l2 > 0.0)) return in.hl1(s);
  // A liquid absent from the stage may carry no enthalpy: only the present ones count.
  return (l1 > 0.0 ? l1 * in.hl1(s) : 0.0) / (l1 + l2) + (l2 > 0.0 ? l2 * in.hl2(s) : 0.0) / (l1 + l2);
}

// The crystals pumparound pa takes with the liquid it draws. A stage's solids profile holds all the
// crystals its liquid carries off, down and into its pumparounds, in the proportion of the liquid
// each takes (the liquid profile holds the part that goes down).
Real drawn_solids(const ErrorInput& in, const ErrorInput::Pumparound& pa) {
  if (!in.solids || pa.vapour) return 0.0;
  if (dms::below_marker(pa.solids, in.missing)) return pa.solids;
  Real liquid = in.l(pa.draw);
  for (const auto& q : in.pumparounds)
    if (q.draw == pa.draw && !q.vapour) liquid += q.flow;
  return liquid > in.floor ? pa.flow * in.s(pa.draw) / liquid : 0.0;
}

// The crystals stage s sends down to the stage below.
Real solids_down(const ErrorInput& in, Int s) {
  Real c = in.s(s);
  for (const auto& pa : in.pumparounds)
    if (pa.draw == s) c -= drawn_solids(in, pa);
  return c;
}

// The crystals stage s passes on to the stage below: where its row holds its products' crystals
// (a three-phase column, a network's position), its row less what its side products and
// pumparounds take.
Real solids_passed_down(const ErrorInput& in, Int s) {
  if (!in.solids_hold_products) return solids_down(in, s);
  Real c = in.s(s) - at(in.prods, s);
  for (const auto& pa : in.pumparounds)
    if (pa.draw == s) c -= drawn_solids(in, pa);
  return c;
}

// The crystals leaving stage s: its row, and its side products' where the row leaves them apart.
Real solids_leaving(const ErrorInput& in, Int s) {
  return in.solids_hold_products ? in.s(s) : in.s(s) + (s < in.nstg ? at(in.prods, s) : 0.0);
}

// Solid k's share of stage s's crystals (1 with one solid).
Real solid_share(const ErrorInput& in, Int k, Int s) { return has(in.sfrac) ? in.sfrac(k, s) : 1.0; }

// Each solid's own balance on stage s: the crystals of the solid leaving it are those entering
// from above and with the pumparound returns (in their draw stages' composition), and those the
// stage makes (its generation of that solid, behind the column components). A stage taking a
// feed is left out: the feed's crystals are not at hand.
void solids_balance(const ErrorInput& in, Int s, const StageFlows& f, Int slot, MaxErrors& m) {
  if (!in.solids || !has(in.gen) || in.gen.rows() <= in.ncl || slot > 0) return;
  const Int ns = has(in.sfrac) ? in.sfrac.rows() : 1;
  const Real out = solids_leaving(in, s), above = s > 1 ? solids_passed_down(in, s - 1) : 0.0;
  for (Int k = 1; k <= ns && in.ncl + k <= in.gen.rows(); ++k) {
    const Real out_k = solid_share(in, k, s) * out;
    Real inflow = s > 1 ? solid_share(in, k, s - 1) * above : 0.0;
    for (const auto& pa : in.pumparounds)
      if (pa.ret == s) inflow += solid_share(in, k, pa.draw) * drawn_solids(in, pa);
    // With one solid the generation of every solid row counts (the rows past the first are 0).
    Real made = 0.0;
    if (has(in.sfrac))
      made = in.gen(in.ncl + k, s);
    else
      for (Int r = in.ncl + 1; r <= in.gen.rows(); ++r) made += in.gen(r, s);
    const Real residual = out_k - inflow - made;
    const Real den = std::max(out_k, kMinFraction * (f.lout + f.vout));
    const Real err = std::abs(den > in.floor ? residual / den : residual);
    if (!(m.mass > err)) {
      const size_t at = static_cast<size_t>(in.ncl + k - 1);
      m.mass = err, m.mass_stage = s, m.mass_comp_index = in.ncl + k;
      m.mass_comp = in.ids.size() > at ? in.ids[at] : std::string(8, ' ');
    }
  }
}

// Step 4 for one stage.
void mass_balance(const ErrorInput& in, Int s, const StageFlows& f, Int slot, MaxErrors& m) {
  const Int n = in.nstg;
  for (Int i = 1; i <= in.ncl; ++i) {
    const Real xs = x_out(in, i, s), ys = in.y(i, s);
    Real inflow = (s < n ? f.vin * in.y(i, s + 1) : 0.0) + f.vsump * in.y(i, n) + f.lback * x_out(in, i, n);
    if (s > 1) {
      if (in.three_phase)
        inflow += f.l1in * in.x1(i, f.src) + f.l2in * in.x2(i, f.src);
      else
        inflow += f.lin * x_out(in, i, s - 1);
    }
    Real extra = 0;
    if (!in.three_phase && in.free_water && i == in.water) {
      if (s == 1) extra = f.fw;
      if (s == 2) inflow += in.fw_reflux;
    }
    for (const auto& pa : in.pumparounds) {
      if (pa.split) {
        if (pa.ret == s) inflow += pa.lflow * pa.xr[static_cast<size_t>(i - 1)];
        if (pa.vret == s) inflow += pa.vflow * pa.yr[static_cast<size_t>(i - 1)];
      } else if (pa.ret == s) {
        inflow += pa.flow * drawn(in, pa, i);
      }
    }
    const Real feed = slot > 0 ? in.rfdcmp(i, slot) : 0.0;
    const Real gen = has(in.gen) ? in.gen(i, s) : 0.0;
    const Real residual = f.lout * xs + f.vout * ys + extra - inflow - gen - feed;
    const Real den = f.lout * std::max(xs, kMinFraction) + f.vout * std::max(ys, kMinFraction) + extra;
    const Real err = std::abs(den > in.floor ? residual / den : residual);
    if (!(m.mass > err)) {
      m.mass = err, m.mass_stage = s, m.mass_comp_index = i;
      m.mass_comp = static_cast<size_t>(i) <= in.ids.size() ? in.ids[static_cast<size_t>(i - 1)] : std::string(8, ' ');
    }
  }
}

// The molar enthalpy of stage s's whole liquid (a three-phase stage's liquids in their shares).
Real liquid_enthalpy(const ErrorInput& in, Int s) {
  ErrorInput::Pumparound whole;
  whole.draw = s;
  return drawn_enthalpy(in, whole);
}

// Step 5 for one stage.
void energy_balance(const ErrorInput& in, Int s, const StageFlows& f, Int slot, MaxErrors& m) {
  const Int n = in.nstg;
  const bool sub1 = in.subcooled_reflux && s == 1, sub2 = in.subcooled_reflux && s == 2;
  // An enthalpy the property system could not give leaves the stage's balance unchecked.
  auto bad = [&](const RVec& h, Int j) { return j >= 1 && j <= n && !dms::below_marker(h(j), in.missing); };
  if (bad(in.hv, s) || bad(in.hv, s + 1)) return;
  if (in.three_phase ? (bad(in.hl1, s) || bad(in.hl2, s) || (s > 1 && (bad(in.hl1, f.src) || bad(in.hl2, f.src))))
                     : (bad(in.hl, s) || bad(in.hl, s - 1)))
    return;
  if (sub1 || sub2) {
    if (!dms::below_marker(in.h_subcooled, in.missing)) return;
  }
  Real returned = 0;  // what the pumparounds bring back: the drawn enthalpy and their duties
  for (const auto& pa : in.pumparounds) {
    // A split return brings each phase's own enthalpy; its duty is in them.
    if (pa.split) {
      if (pa.ret == s) returned += pa.lflow * pa.hlr;
      if (pa.vret == s) returned += pa.vflow * pa.hvr;
      continue;
    }
    if (pa.ret != s) continue;
    if (!dms::below_marker(drawn_enthalpy(in, pa), in.missing)) return;
    returned += pa.flow * drawn_enthalpy(in, pa) + pa.duty;
  }
  Real out = f.vout * in.hv(s), inflow = (s < n ? f.vin * in.hv(s + 1) : 0.0) + returned, terms = 0;
  if (f.vsump > 0.0 || f.lback > 0.0) {
    if (bad(in.hv, n) || (in.three_phase ? bad(in.hl1, n) || bad(in.hl2, n) : bad(in.hl, n))) return;
    inflow += f.vsump * in.hv(n) + f.lback * liquid_enthalpy(in, n);
  }
  if (in.three_phase) {
    out += f.l1out * in.hl1(s) + f.l2out * in.hl2(s);
    if (s > 1) inflow += f.l1in * in.hl1(f.src) + f.l2in * in.hl2(f.src);
  } else {
    out += f.lout * (sub1 ? in.h_subcooled : in.hl(s));
    if (s > 1) inflow += f.lin * (sub2 ? in.h_subcooled : in.hl(s - 1));
    if (in.free_water && s == 1) terms += f.fw * in.hfwat;
    if (in.free_water && s == 2) terms -= in.fw_reflux * in.hfwat;
    if (in.subcool && ((in.subcooled_reflux && s == 1) || (!in.subcooled_reflux && s == 2)))
      inflow += in.subcooled_reflux ? in.subcool_duty : in.subcool_share;
  }
  terms -= slot > 0 ? in.rfdhls(slot) : 0.0;
  const Real total = f.lout + f.vout + f.fw;
  Real err = terms;
  if (total > in.floor) {
    err = (out - inflow - in.q(s) + terms) * kEnergyScale / total;
    if (in.solids) {
      const Real sout = solids_leaving(in, s);
      const Real sin = s == 1 ? 0.0 : solids_passed_down(in, s - 1);
      const Real hs = sub1 ? in.hs_subcooled : in.hs(s);
      const Real hs_above = s == 1 ? 0.0 : sub2 ? in.hs_subcooled : in.hs(s - 1);
      // A pumparound returns its crystals at the draw's enthalpy (its duty is in `returned`).
      Real pa_in = 0;
      for (const auto& pa : in.pumparounds)
        if (pa.ret == s) pa_in += drawn_solids(in, pa) * in.hs(pa.draw);
      err += (sout * hs - sin * hs_above - pa_in) * kEnergyScale / total;
    }
  }
  if (std::abs(err) >= m.energy) m.energy = std::abs(err), m.energy_stage = s;
}

// Each pumparound's own energy balance: its return's enthalpy at the return's temperature and
// pressure is the drawn phase's plus the duty over the flow. It counts as an energy balance of
// the stage the pumparound returns to, where a wrong return temperature would show.
void pumparound_balances(const ErrorInput& in, MaxErrors& m) {
  Int k = 0;
  for (const auto& pa : in.pumparounds) {
    ++k;
    const Real hd = drawn_enthalpy(in, pa);
    if (!(pa.flow > in.floor) || !dms::below_marker(pa.h_return, in.missing) || !dms::below_marker(hd, in.missing)) continue;
    // The duty heats or cools the crystals it carries too.
    const Real c = drawn_solids(in, pa);
    if (c > in.floor && !dms::below_marker(pa.hs_return, in.missing)) continue;
    const Real hc = c > in.floor ? c / pa.flow * (pa.hs_return - in.hs(pa.draw)) : 0.0;
    ++m.pumparounds_checked;
    const Real err = std::abs(pa.h_return - hd + hc - pa.duty / pa.flow) * kEnergyScale;
    if (!(m.pumparound > err)) m.pumparound = err, m.pumparound_number = k;
    if (!(m.energy > err)) m.energy = err, m.energy_stage = pa.ret;
  }
}

std::string value_line(const char* label, Real v, Int stage) {
  return fmt::A(std::string("   ") + label, 35) + fmt::E(v, 12, 5) + "  STAGE=" + fmt::I(stage, 3);
}

}  // namespace

MaxErrors max_final_errors(const ErrorInput& in) {
  MaxErrors m;
  m.balances = !in.skip_balances;
  std::vector<Real> yin;
  for (Int s = 1; s <= in.nstg; ++s) {
    const bool eff = entering_vapour(in, s, yin);
    // The phases of a rate-based stage meet at its interface, held to equilibrium apart.
    if (!rate_stage(in, s)) {
      if (in.three_phase)
        equilibrium_three_phase(in, s, eff, yin, m);
      else
        equilibrium_two_phase(in, s, eff, yin, m);
    }
    if (!m.balances) continue;
    const StageFlows f = stage_flows(in, s);
    const Int slot = feed_slot(in, s);
    mass_balance(in, s, f, slot, m);
    solids_balance(in, s, f, slot, m);
    energy_balance(in, s, f, slot, m);
  }
  if (m.balances) pumparound_balances(in, m);
  return m;
}

std::vector<std::string> max_error_lines(const MaxErrors& m, bool three_phase) {
  std::vector<std::string> out{"", "   ****   MAXIMUM FINAL RELATIVE ERRORS   ****", ""};
  if (three_phase) {
    if (m.dew_stage > 0) out.push_back(value_line(" DEW POINT", m.dew, m.dew_stage) + " PHASE=L" + fmt::I(m.dew_phase, 1));
    out.push_back(value_line(" BUBBLE POINT", m.bubble, m.bubble_stage) + " PHASE=L" + fmt::I(m.bubble_phase, 1));
  } else {
    if (m.dew_stage > 0) out.push_back(value_line(" DEW POINT", m.dew, m.dew_stage));
    if (m.bubble_stage > 0) out.push_back(value_line(" BUBBLE POINT", m.bubble, m.bubble_stage));
  }
  if (m.balances) {
    out.push_back(value_line(" COMPONENT MASS BALANCE", m.mass, m.mass_stage) + " COMP=" + fmt::A(m.mass_comp, 8));
    out.push_back(value_line(" ENERGY BALANCE", m.energy, m.energy_stage));
    out.push_back("");
  }
  return out;
}

}  // namespace kdx::report
