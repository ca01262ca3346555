// A reactive column's converged profiles and its feeds and products, read once through the
// host for the whole-column checks of its balances: stage temperatures, flows, duties and
// compositions, each stream's component flows, total, enthalpy flow and molecular weight, the
// generation by reaction the results keep per stage and over the column, and on request the
// block's report with the results document; and the stage, column and energy balance checks of a column with one reaction.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/results_json.h"
#include "engine/props/ppbase.h"
#include "engine/rt/rt.h"
#include "engine/streams/shs.h"
#include "tests/support/host_run.h"
#include "tests/support/locations.h"

namespace kdx::test {

struct ColumnStream {
  std::vector<Real> comp;
  Real total = 0, enthalpy = 0, mw = 0;
};

struct ReactiveProfiles {
  Int status = 0, n = 0, nc = 0;
  std::vector<Real> T, P, L, V, Q;
  std::vector<std::vector<Real>> x, y;
  std::vector<std::vector<Real>> gen;  // generation of each component on each stage, kmol/s
  std::vector<Real> gen_total;         // its sum over the column as the results keep it
  // The equilibrium extents the block keeps (kmol/s), each reacting stage's set of equilibrium
  // reactions and salts in turn, as many words as stages (empty when the block keeps none).
  std::vector<Real> extents;
  std::vector<ColumnStream> feeds, products;
  std::vector<Real> realv;             // the block's real vector after the run: its result words
  // Result word w of the block's real vector.
  Real word(Int w) const { return realv.at(size_t(w - 1)); }
  std::vector<std::string> report;     // the report's lines, when asked for
  std::string json;                    // and the results document before them
  std::string messages;

  // Component i entering stage j from its neighbours and from a feed on stage feed_stage.
  Real inflow(Int i, Int j, Int feed_stage) const {
    Real a = 0;
    if (j > 1) a += L[size_t(j - 2)] * x[size_t(j - 2)][size_t(i - 1)];
    if (j < n) a += V[size_t(j)] * y[size_t(j)][size_t(i - 1)];
    if (j == feed_stage) a += feeds[0].comp[size_t(i - 1)];
    return a;
  }
  // Component i leaving stage j: its liquid (the reflux on a total condenser, the distillate
  // beside it) and the vapour of stages below the condenser.
  Real outflow(Int i, Int j) const {
    Real out = L[size_t(j - 1)] * x[size_t(j - 1)][size_t(i - 1)];
    if (j > 1) out += V[size_t(j - 1)] * y[size_t(j - 1)][size_t(i - 1)];
    if (j == 1) out += products[0].comp[size_t(i - 1)];
    return out;
  }
};

// Solves the column of the input table (to a tight tolerance, or to `tol`; 0 keeps the file's)
// and reads its profiles; with `with_report` the report pass follows and its lines are kept.
inline ReactiveProfiles solve_reactive(const toml::table& table, bool with_report = false, Real tol = 1e-8) {
  // INTV words holding the REALV positions of the stage temperature, pressure, liquid and vapour
  // flow, duty and the liquid and vapour mole fractions.
  constexpr int kT = 107, kP = 108, kL = 839, kV = 840, kQ = 113, kX = 123, kY = 126;
  ReactiveProfiles s;
  HostRun r;
  run_column(table, r, tol);
  s.status = r.status, s.messages = r.messages;
  if (s.status == -1 || s.status == -2) return s;
  const host::Block& b = r.b;
  s.n = r.nstg();
  s.nc = b.ncomp;
  for (Int j = 1; j <= s.n; ++j) {
    s.T.push_back(r.stage(kT, j)), s.L.push_back(r.stage(kL, j)), s.V.push_back(r.stage(kV, j));
    s.Q.push_back(r.stage(kQ, j)), s.P.push_back(r.stage(kP, j));
    std::vector<Real> xj, yj;
    for (Int i = 1; i <= s.nc; ++i) xj.push_back(r.comp(kX, i, j)), yj.push_back(r.comp(kY, i, j));
    s.x.push_back(xj), s.y.push_back(yj);
    std::vector<Real> gj;
    for (Int i = 1; i <= s.nc && r.I(intv::GENERATION) >= 1; ++i) gj.push_back(r.comp(intv::GENERATION, i, j));
    s.gen.push_back(gj);
  }
  for (Int i = 1; i <= s.nc && r.I(intv::GENERATION_TOTAL) >= 1; ++i)
    s.gen_total.push_back(r.stage(intv::GENERATION_TOTAL, i));
  if (r.I(intv::EXTENTS) >= 1 && r.I(intv::EXTENTS) != DMS_GLOBAL.i(dmsw::IMISS))
    for (Int k = 1; k <= s.n; ++k) s.extents.push_back(r.stage(intv::EXTENTS, k));
  auto stream = [&](Int handle) {
    const Int off = SHS_LOCATS(&handle);
    ColumnStream p;
    for (Int i = 1; i <= s.nc; ++i) p.comp.push_back(dms::plex(off + i - 1).r);
    p.total = dms::plex(off + s.nc).r;
    p.mw = dms::plex(off + s.nc + 8).r;
    p.enthalpy = p.total * dms::plex(off + s.nc + 3).r * p.mw;
    return p;
  };
  s.realv = b.realv;
  for (size_t k = 0; k + size_t(b.nqin) < b.inlets.size(); ++k) s.feeds.push_back(stream(b.inlets[k]));
  for (size_t k = 0; k + size_t(b.nqout) < b.outlets.size(); ++k) s.products.push_back(stream(b.outlets[k]));
  if (with_report) {
    host::Translation tr;
    if (const auto* comps = table["COMPONENTS"].as_array())
      for (const auto& c : *comps) tr.components.push_back(c.value_or(std::string()));
    s.json = host::results_json(r.b, tr);
    const size_t from = rt::buffer(dms::kReportUnit).size();
    host::report(r.b);
    const auto& all = rt::buffer(dms::kReportUnit);
    s.report.assign(all.begin() + static_cast<long>(from), all.end());
  }
  return s;
}

// The ideal-gas heats of formation (J/kmol, the ideal-gas enthalpies at 298.15 K) of the first
// three simulation components; empty when the property call fails.
inline std::vector<Real> formation_enthalpies() {
  const Int n = 3, idx[3] = {1, 2, 3}, one = 1, zero = 0;
  const Real t298 = 298.15, y[3] = {1.0 / 3, 1.0 / 3, 1.0 / 3};
  Real hf[3] = {}, hmix = 0;
  Word w[12] = {};
  Int st = 0;
  PPBASE_IDLGAS(&t298, y, &n, idx, &zero, &zero, &one, &w[0], &w[1], &zero, &w[2], &w[3], hf, &w[4], &w[5], &w[6],
                &w[7], &w[8], &hmix, &w[9], &w[10], &w[11], &w[11], &w[11], &st);
  if (st != 0) return {};
  return {hf[0], hf[1], hf[2]};
}


// The whole-column checks of a column with one reaction of stoichiometry `nu` (one coefficient
// per simulation component), each stage reacting by the extent the test computes from its own
// definition of the reaction (conversion, equilibrium, rate law).

// Every stage's component balance closes with its extent: in - out + nu(i) xi(j) = 0.
template <class Extent>
void expect_stage_balances(const ReactiveProfiles& s, Int feed_stage, const std::vector<Real>& nu, Extent extent) {
  const Real ftot = s.feeds[0].total;
  for (Int j = 1; j <= s.n; ++j) {
    const Real xi = extent(j);
    for (Int i = 1; i <= s.nc; ++i)
      EXPECT_NEAR(s.inflow(i, j, feed_stage) - s.outflow(i, j) + nu[size_t(i - 1)] * xi, 0.0, 1e-7 * ftot)
          << "stage " << j << " component " << i;
  }
}

// The column's component balances close with the extents summed over its stages (`total`), and
// its products carry the feed's mass.
inline void expect_column_balances(const ReactiveProfiles& s, const std::vector<Real>& nu, Real total) {
  for (Int i = 1; i <= s.nc; ++i) {
    Real out = 0;
    for (const ColumnStream& p : s.products) out += p.comp[size_t(i - 1)];
    EXPECT_NEAR(s.feeds[0].comp[size_t(i - 1)] - out + nu[size_t(i - 1)] * total, 0.0, 1e-7 * s.feeds[0].total)
        << "component " << i;
  }
  Real mout = 0;
  for (const ColumnStream& p : s.products) mout += p.total * p.mw;
  const Real min = s.feeds[0].total * s.feeds[0].mw;
  EXPECT_NEAR(mout, min, 1e-7 * min);
}

// Energy: feed + duties = products, the enthalpies being referred to the elements; with the
// ideal-gas heats of formation taken out of the streams the same balance is off by the summed
// extents times the heat of reaction sum nu(i) hf(i), which is returned (NaN when the heats of
// formation cannot be had).
inline Real expect_duties_carry_the_heat_of_reaction(const ReactiveProfiles& s, const std::vector<Real>& nu,
                                                     Real total) {
  Real q = 0;
  for (Real d : s.Q) q += d;
  Real hin = s.feeds[0].enthalpy, hout = 0;
  for (const ColumnStream& p : s.products) hout += p.enthalpy;
  EXPECT_NEAR(hin + q - hout, 0.0, 1e-6 * std::fabs(q));
  const std::vector<Real> hf = formation_enthalpies();
  if (hf.size() != 3u || s.nc != 3) {
    ADD_FAILURE() << "heats of formation of the three components";
    return std::nan("");
  }
  Real dhr = 0, fin = 0, fout = 0;
  for (Int i = 1; i <= s.nc; ++i) {
    dhr += nu[size_t(i - 1)] * hf[size_t(i - 1)];
    fin += s.feeds[0].comp[size_t(i - 1)] * hf[size_t(i - 1)];
    for (const ColumnStream& p : s.products) fout += p.comp[size_t(i - 1)] * hf[size_t(i - 1)];
  }
  EXPECT_NEAR((hin - fin) + q - (hout - fout), total * dhr, 1e-6 * std::fabs(q) + 1e-9 * std::fabs(total * dhr));
  return dhr;
}

// The water-butanol example with a little brine in its feed (sodium and chloride ions, no salt),
// under the given algorithm; empty when the example no longer reads as expected.
inline std::string water_butanol_with_brine(const std::string& algorithm) {
  std::ifstream file(std::string(KDX_SOURCE_DIR) + "/examples/water-butanol.toml");
  std::stringstream whole;
  whole << file.rdbuf();
  std::string text = whole.str();
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"COMPONENTS = [\"WATER\", \"1-BUTANOL\", \"METHANOL\"]",
            "COMPONENTS = [\"WATER\", \"1-BUTANOL\", \"METHANOL\", \"NA+\", \"CL-\"]"},
           {"MOLE-FRAC = { WATER = 0.65, 1-BUTANOL = 0.3, METHANOL = 0.05 }",
            "MOLE-FRAC = { WATER = 0.64, 1-BUTANOL = 0.3, METHANOL = 0.05, \"NA+\" = 0.005, \"CL-\" = 0.005 }"},
           {"ALGORITHM = \"3-PHASE\"", "ALGORITHM = \"" + algorithm + "\""}}) {
    const size_t at = text.find(from);
    if (at == std::string::npos) return {};
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace kdx::test
