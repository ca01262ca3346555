// A naphtha stabiliser with water in its feed, solved by the inside-out method with free water
// decanted at the condenser: the water the stage-1 hydrocarbon liquid cannot hold leaves as a
// pure-water draw (or, with no draw named, with the liquid distillate). Checked against physics:
// every component and the enthalpy balance over the whole column, products and decanted water
// included, and the condenser's hydrocarbon liquid saturated with water (the partial pressure of
// water over it is pure water's vapour pressure at the stage temperature). The Newton method
// solves the same column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/intv_words.h"
#include "engine/host/results_json.h"
#include "engine/props/thermo.h"
#include "engine/streams/shs.h"
#include "engine/tgs/tgs.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"
#include "tests/support/streams.h"
#include "src/shared/block_status.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kFreeWaterSource = KDX_SOURCE_DIR;

// Stage profiles by the INTV word that holds the position of their REALV section: temperature,
// pressure, duty; liquid and vapour mole fractions.
constexpr int kFreeWaterColumnT = 107, kFreeWaterColumnP = 108, kFreeWaterColumnQ = 113, kFreeWaterColumnX = 123, kFreeWaterColumnY = 126;
// The free-water draw of stage 1 among the column's result words (REALV).
constexpr size_t kFreeWaterDraw = 91;

struct Stabiliser {
  kdx::test::HostRun r;
  std::vector<kdx::test::StreamFlow> feeds, products;
  Int water = 0;  // the water component's place on the column list
};

// Solves the column of `table` to an outside-loop tolerance of 1e-7 and reads its streams.
void solve_table(toml::table& table, Stabiliser& s) {
  kdx::test::run_column(table, s.r, 1e-7);
  if (s.r.status != 0) return;
  const auto& b = s.r.b;
  for (size_t k = 0; k + size_t(b.nqin) < b.inlets.size(); ++k)
    s.feeds.push_back(kdx::test::read_stream(b.inlets[k], b.ncomp));
  for (size_t k = 0; k + size_t(b.nqout) < b.outlets.size(); ++k)
    s.products.push_back(kdx::test::read_stream(b.outlets[k], b.ncomp));
  const auto& mix = kdx::props::current();
  for (Int i = 1; i <= b.ncomp; ++i) {
    std::string name = mix.name(int(i - 1));
    for (char& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    if (name == "WATER") s.water = i;
  }
}

// Water's activity in the top stage's liquid of `s`, against pure liquid water at the stage's
// temperature and pressure: 1 where the liquid is saturated with the water decanted beside it.
Real top_water_activity(const Stabiliser& s) {
  const auto& mix = kdx::props::current();
  const Int nc = s.r.b.ncomp;
  const size_t m = static_cast<size_t>(nc), iw = size_t(s.water - 1);
  const Real t = s.r.stage(kFreeWaterColumnT, 1), p = s.r.stage(kFreeWaterColumnP, 1);
  std::vector<Real> x(m), pure(m, 0.0), ll(m), lw(m);
  for (Int i = 1; i <= nc; ++i) x[size_t(i - 1)] = s.r.comp(kFreeWaterColumnX, i, 1);
  pure[iw] = 1.0;
  if (mix.lnphi(kdx::props::Phase::Liquid, t, p, x, ll) != 0 ||
      mix.lnphi(kdx::props::Phase::Liquid, t, p, pure, lw) != 0)
    return -1.0;
  return x[iw] * std::exp(ll[iw] - lw[iw]);
}

// The example, with the decanted water drawn as its own product, or (draw = false) left to the
// liquid distillate, and the reflux subcooled by `degsub` kelvin when it is positive; converged
// to an outside-loop tolerance of 1e-7; `scope` is the subcooling's OPTION when given.
void solve(bool draw, Stabiliser& s, const char* algorithm = "STANDARD", Real degsub = 0.0, bool hydraulic = false,
           int scope = -1) {
  auto table = toml::parse_file((kFreeWaterSource / "examples" / "stabiliser-free-water.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm);
  if (hydraulic) table["COLUMN"].as_table()->insert_or_assign("HYDRAULIC", "YES");
  if (degsub > 0.0) table["COLUMN"].as_table()->insert_or_assign("SC-REFLUX", toml::table{{"DEGSUB", degsub}});
  if (degsub > 0.0 && scope >= 0) table["COLUMN"]["SC-REFLUX"].as_table()->insert_or_assign("OPTION", scope);
  if (!draw) {
    auto& products = *table["COLUMN"]["PRODUCTS"].as_array();
    products.erase(products.begin() + 1);
    products[0].as_table()->insert_or_assign("PHASE", "L");
  }
  solve_table(table, s);
}

// Each product of column b carries each component as column a's does, to a share of a's product.
void expect_same_products(const Stabiliser& a, const Stabiliser& b, Real share, Real floor) {
  ASSERT_EQ(b.products.size(), a.products.size());
  for (size_t k = 0; k < a.products.size(); ++k)
    for (size_t i = 0; i < a.products[k].comp.size(); ++i)
      EXPECT_NEAR(b.products[k].comp[i], a.products[k].comp[i], share * a.products[k].total + floor)
          << "product " << k + 1 << " component " << i + 1;
}

class FreeWater : public ::testing::TestWithParam<bool> {};

// Each component fed leaves in the products, the decanted water counted; the feed's enthalpy and
// the two duties leave with the products.
TEST_P(FreeWater, WholeColumnBalancesCountTheDecantedWater) {
  Stabiliser s;
  solve(GetParam(), s);
  ASSERT_EQ(s.r.status, 0) << s.r.messages;
  ASSERT_GE(s.water, 1);
  const Int nc = s.r.b.ncomp, n = s.r.nstg();
  const Real fw = s.r.b.realv[kFreeWaterDraw - 1];
  // Most of the water stays dissolved at these temperatures, but some is decanted.
  EXPECT_GT(fw, 0.01 * s.feeds[0].comp[size_t(s.water - 1)]);
  for (Int i = 1; i <= nc; ++i) {
    Real in = 0, out = 0;
    for (const auto& f : s.feeds) in += f.comp[size_t(i - 1)];
    for (const auto& p : s.products) out += p.comp[size_t(i - 1)];
    EXPECT_NEAR(out, in, 1e-8 * in + 1e-14) << "component " << i;
  }
  Real hin = s.r.stage(kFreeWaterColumnQ, 1) + s.r.stage(kFreeWaterColumnQ, n), hout = 0;
  for (const auto& f : s.feeds) hin += f.enthalpy;
  for (const auto& p : s.products) hout += p.enthalpy;
  EXPECT_NEAR(hout, hin, 1e-4 * std::fabs(s.r.stage(kFreeWaterColumnQ, n)));

  // The stage-1 liquid product is the hydrocarbon liquid of stage 1 at the distillate rate
  // (33 kmol/hr), with the decanted water added when it has no draw of its own.
  const auto& lpg = s.products[0];
  const Real d = 33.0 / 3600.0;
  for (Int i = 1; i <= nc; ++i) {
    const Real dissolved = d * s.r.comp(kFreeWaterColumnX, i, 1);
    const Real expect = dissolved + (!GetParam() && i == s.water ? fw : 0.0);
    EXPECT_NEAR(lpg.comp[size_t(i - 1)], expect, 1e-9 * d) << "component " << i;
  }
  if (GetParam()) {
    // The draw is pure water at the decanted rate, as dense as liquid water.
    const auto& h2o = s.products[1];
    EXPECT_NEAR(h2o.total, fw, 1e-15);
    for (Int i = 1; i <= nc; ++i)
      EXPECT_EQ(h2o.comp[size_t(i - 1)], i == s.water ? fw : 0.0) << "component " << i;
    const Int off = SHS_LOCATS(&s.r.b.outlets[1]);
    const Real rho = kdx::dms::plex(off + nc + 7).r;
    EXPECT_GT(rho, 950.0);
    EXPECT_LT(rho, 1000.0);
  }
  // The block keeps how its outlets split each component (REALV at INTV 844, a row of every
  // component per material outlet) for a later calculation that fails: each share is the
  // product's flow of the component over the feed's, and the shares of a component add up to 1.
  const Int split = s.r.I(844);
  ASSERT_GE(split, 1);
  for (Int i = 1; i <= nc; ++i) {
    Real in = 0, sum = 0;
    for (const auto& f : s.feeds) in += f.comp[size_t(i - 1)];
    for (size_t k = 0; k < s.products.size(); ++k) {
      const Real share = s.r.b.realv[size_t(split + Int(k) * nc + i - 2)];
      EXPECT_NEAR(share, s.products[k].comp[size_t(i - 1)] / in, 1e-8) << "product " << k + 1 << " component " << i;
      sum += share;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12) << "component " << i;
  }

  // Each outlet carries to the engine the state it left in. The condenser's outlets leave a
  // hydrocarbon liquid and the decanted water: the first liquid's share is the hydrocarbon
  // liquid's part of the two, and the overall composition holds both. The naphtha leaves the
  // reboiler, whose vapour and liquid are in equilibrium: every component's fugacity the same in
  // both phases at the point's T and P, and the vapour's enthalpy above the liquid's.
  const auto& mix = kdx::props::current();
  const size_t m = static_cast<size_t>(nc), iw = size_t(s.water - 1);
  const Real l1 = d * (1.0 + 2.0);  // reflux at RR 2 and the distillate
  for (size_t k = 0; k < s.products.size(); ++k) {
    SCOPED_TRACE("product " + std::to_string(k + 1));
    const auto* pt = kdx::shs::equilibrium_point(s.r.b.outlets[k]);
    ASSERT_NE(pt, nullptr);
    ASSERT_EQ(pt->z.size(), m);
    EXPECT_EQ(pt->noneq, 0);
    const bool top = k + 1 < s.products.size();
    EXPECT_DOUBLE_EQ(pt->t, s.r.stage(kFreeWaterColumnT, top ? 1 : n));
    Real zsum = 0;
    for (Real zi : pt->z) zsum += zi;
    EXPECT_NEAR(zsum, 1.0, 1e-12);
    if (top) {
      EXPECT_EQ(pt->vf, 0.0);
      EXPECT_NEAR(pt->lf, l1 / (l1 + fw), 1e-9);
      for (size_t i = 0; i < m; ++i) {
        const Real x = s.r.comp(kFreeWaterColumnX, Int(i) + 1, 1);
        EXPECT_NEAR(pt->z[i], (l1 * x + (i == iw ? fw : 0.0)) / (l1 + fw), 1e-9) << "component " << i + 1;
        EXPECT_EQ(pt->x2[i], i == iw ? 1.0 : 0.0);
      }
    } else {
      ASSERT_GT(pt->vf, 0.0);
      ASSERT_LT(pt->vf, 1.0);
      EXPECT_EQ(pt->lf, 1.0);
      std::vector<Real> lv(m), ll(m);
      ASSERT_EQ(mix.lnphi(kdx::props::Phase::Vapour, pt->t, pt->p, pt->y, lv), 0);
      ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, pt->t, pt->p, pt->x, ll), 0);
      for (size_t i = 0; i < m; ++i) {
        const Real fl = pt->x[i] * std::exp(ll[i]), fv = pt->y[i] * std::exp(lv[i]);
        EXPECT_NEAR(fv, fl, 1e-3 * std::max(fl, 1e-6)) << "component " << i + 1;
        EXPECT_NEAR(pt->z[i], pt->vf * pt->y[i] + (1 - pt->vf) * pt->x[i], 1e-12);
      }
      EXPECT_GT(pt->h[0], pt->h[1]);
    }
  }
}

// Three phases meet at the condenser: vapour, hydrocarbon liquid and free water. Water's
// fugacity is the same in all three: in the vapour (and so over the hydrocarbon liquid) it is that
// of pure liquid water at the stage's T and P, close to water's vapour pressure (the vapour at 10
// bar is near ideal for water at 0.18 bar). The decanted draw is the same whether it is drawn or
// left to the distillate.
TEST(FreeWater, CondenserLiquidIsSaturatedWithWater) {
  Stabiliser drawn, left;
  solve(true, drawn);
  solve(false, left);
  ASSERT_EQ(drawn.r.status, 0) << drawn.r.messages;
  ASSERT_EQ(left.r.status, 0) << left.r.messages;
  const auto& mix = kdx::props::current();
  const Int nc = drawn.r.b.ncomp, w = drawn.water;
  const Real t = drawn.r.stage(kFreeWaterColumnT, 1), p = drawn.r.stage(kFreeWaterColumnP, 1);
  const size_t m = static_cast<size_t>(nc);
  std::vector<Real> x(m), y(m), pure(m, 0.0), lv(m), ll(m), lw(m);
  for (Int i = 1; i <= nc; ++i) x[size_t(i - 1)] = drawn.r.comp(kFreeWaterColumnX, i, 1), y[size_t(i - 1)] = drawn.r.comp(kFreeWaterColumnY, i, 1);
  pure[size_t(w - 1)] = 1.0;
  ASSERT_EQ(mix.lnphi(kdx::props::Phase::Vapour, t, p, y, lv), 0);
  ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, x, ll), 0);
  ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, pure, lw), 0);
  const size_t iw = size_t(w - 1);
  const Real f_water = std::exp(lw[iw]) * p;
  EXPECT_NEAR(y[iw] * std::exp(lv[iw]) * p / f_water, 1.0, 1e-3) << "vapour";
  EXPECT_NEAR(x[iw] * std::exp(ll[iw]) * p / f_water, 1.0, 1e-3) << "hydrocarbon liquid";
  const Real psat = mix.psat(int(iw), t);
  EXPECT_NEAR(y[iw] * p / psat, 1.0, 0.03) << "T " << t << " psat " << psat;
  EXPECT_NEAR(left.r.b.realv[kFreeWaterDraw - 1], drawn.r.b.realv[kFreeWaterDraw - 1],
              1e-6 * drawn.r.b.realv[kFreeWaterDraw - 1]);
}

// The sum-rates method decants the same water and leaves the same products.
TEST(FreeWater, SumRatesDecantsTheSameWater) {
  Stabiliser io, sr;
  solve(true, io);
  solve(true, sr, "SUM-RATES");
  ASSERT_EQ(io.r.status, 0) << io.r.messages;
  ASSERT_EQ(sr.r.status, 0) << sr.r.messages;
  EXPECT_NEAR(sr.r.b.realv[kFreeWaterDraw - 1], io.r.b.realv[kFreeWaterDraw - 1],
              0.01 * io.r.b.realv[kFreeWaterDraw - 1]);
  expect_same_products(io, sr, 1e-3, 1e-9);
}

// The column's results document as a user's script reads it.
kdx::test::Json results_document(const Stabiliser& s, std::vector<std::string>& names) {
  const auto& mix = kdx::props::current();
  kdx::host::Translation tr;
  for (Int i = 1; i <= s.r.b.ncomp; ++i) {
    std::string name = mix.name(int(i - 1));
    for (char& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    tr.components.push_back(name);
  }
  names = tr.components;
  kdx::test::Json doc;
  const std::string out = kdx::host::results_json(s.r.b, tr);
  EXPECT_TRUE(kdx::test::Parser(out).parse(doc)) << out;
  return doc;
}

// A reflux subcooled below the condenser gives up more water: the colder hydrocarbon liquid holds
// less. Solved by SUM-RATES with the reflux 15 K below the top stage and set beside the same
// column saturated. Checked against physics, from the results document: every component and the
// enthalpy over the whole column; the condenser's duty over its own envelope (the vapour from
// stage 2 in; the products and the reflux out at the subcooled temperature); the liquid
// distillate saturated with water at that temperature (water's fugacity in it that of pure
// water at the same T and P). The stage hydraulics of the report take the top stage's liquid as
// the reflux the solve kept (its molecular weight from the databank's; its mass flow, free water
// included, the vapour's that condenses), and leave the stage's own liquid in the results.
TEST(FreeWater, SumRatesSubcoolsTheRefluxAndDecantsWhatItCannotHold) {
  // Each document is read before the next run: a run starts the engine afresh, streams and all.
  Stabiliser sat, sub;
  std::vector<std::string> names;
  solve(true, sat, "SUM-RATES", 0.0, true);
  ASSERT_EQ(sat.r.status, 0) << sat.r.messages;
  const kdx::test::Json base = results_document(sat, names);
  // Saturated, the top stage's own hydrocarbon liquid and the water decanted beside it make the
  // top liquid of the hydraulics: its mass is the vapour's that condenses, the water once.
  (void)kdx::test::report_lines(sat.r);
  const double sat_ml1 = sat.r.b.realv[size_t(sat.r.I(1054)) - 1], sat_mv1 = sat.r.b.realv[size_t(sat.r.I(1055)) - 1];
  EXPECT_NEAR(sat_ml1, sat_mv1, 1e-6 * sat_mv1);
  // The reflux alone asked to be subcooled: with free water the distillate is subcooled too.
  solve(true, sub, "SUM-RATES", 15.0, true, 1);
  ASSERT_EQ(sub.r.status, 0) << sub.r.messages;
  const kdx::test::Json doc = results_document(sub, names);
  ASSERT_EQ(doc["status"].n(), 0.0);
  const size_t m = names.size(), iw = size_t(sub.water - 1);
  const double t1 = doc["stages"].arr[0]["T"].n(), p1 = doc["stages"].arr[0]["P"].n(), tsub = t1 - 15.0;

  // Whole column: each component fed leaves; the feed's enthalpy and the duties leave with the
  // products.
  double h_in = 0, h_out = 0, q = 0;
  std::vector<double> in(m, 0.0), leaving(m, 0.0);
  const kdx::test::Json *lpg = nullptr, *h2o = nullptr;
  for (const auto& st : doc["streams"].arr) {
    const bool feed = st["kind"].str == "feed";
    (feed ? h_in : h_out) += st["flow"].n() * st["enthalpy"].n();
    for (size_t i = 0; i < m; ++i) (feed ? in : leaving)[i] += st["flows"][names[i]].n();
    if (st["id"].str == "LPG") lpg = &st;
    if (st["id"].str == "H2O") h2o = &st;
  }
  ASSERT_NE(lpg, nullptr);
  ASSERT_NE(h2o, nullptr);
  for (size_t i = 0; i < m; ++i) EXPECT_NEAR(leaving[i], in[i], 1e-9 * in[i]) << names[i];
  for (const auto& row : doc["stages"].arr) q += row["Q"].n();
  const double qc = doc["duties"]["condenser"].n();
  EXPECT_NEAR(q, qc + doc["duties"]["reboiler"].n(), 1e-9 * std::fabs(qc));
  EXPECT_LT(std::fabs(h_in + q - h_out), 1e-5 * std::fabs(qc)) << "in " << h_in << " heat " << q << " out " << h_out;

  // The liquid distillate and the decanted water leave at the subcooled temperature; the water
  // decanted is pure, and more of it than the saturated column decants.
  EXPECT_NEAR((*lpg)["T"].n(), tsub, 1e-9);
  EXPECT_NEAR((*h2o)["T"].n(), tsub, 1e-9);
  const double fw = (*h2o)["flow"].n();
  EXPECT_NEAR((*h2o)["flows"][names[iw]].n(), fw, 1e-15);
  double fw_sat = 0;
  for (const auto& st : base["streams"].arr)
    if (st["id"].str == "H2O") fw_sat = st["flow"].n();
  EXPECT_GT(fw, 1.05 * fw_sat);

  // The condenser's envelope: the vapour of stage 2 comes in; the products of stage 1 and the
  // reflux (REALV 123, the distillate's liquid, as cold) leave.
  const auto& mix = kdx::props::current();
  const auto& s2 = doc["stages"].arr[1];
  std::vector<double> y2(m), xd(m), pure(m, 0.0), ll(m), lw(m);
  for (size_t i = 0; i < m; ++i) y2[i] = s2["y"][names[i]].n(), xd[i] = (*lpg)["x"][names[i]].n();
  double hv2 = 0;
  ASSERT_EQ(mix.enthalpy(kdx::props::Phase::Vapour, s2["T"].n(), s2["P"].n(), y2, hv2), 0);
  const double reflux = sub.r.b.realv[123 - 1], fw_reflux = sub.r.b.realv[90 - 1];
  ASSERT_GT(reflux, 0.0);
  const double h_lpg = (*lpg)["enthalpy"].n(), h_water = (*h2o)["enthalpy"].n();
  const double envelope = (*lpg)["flow"].n() * h_lpg + fw * h_water + reflux * h_lpg + fw_reflux * h_water -
                          s2["V"].n() * hv2;
  EXPECT_NEAR(qc, envelope, 1e-5 * std::fabs(qc)) << "condenser " << qc << " envelope " << envelope;

  // The distillate holds water to saturation at the subcooled temperature, less than the
  // saturated column's distillate holds at its warmer one.
  pure[iw] = 1.0;
  ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, tsub, p1, xd, ll), 0);
  ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, tsub, p1, pure, lw), 0);
  EXPECT_NEAR(xd[iw] * std::exp(ll[iw] - lw[iw]), 1.0, 1e-4);
  const kdx::test::Json* lpg_sat = nullptr;
  for (const auto& st : base["streams"].arr)
    if (st["id"].str == "LPG") lpg_sat = &st;
  ASSERT_NE(lpg_sat, nullptr);
  EXPECT_LT(xd[iw], 0.95 * (*lpg_sat)["x"][names[iw]].n());

  // Cooling the reflux costs the condenser and the reboiler: the cold reflux condenses vapour on
  // stage 2 that the reboiler must boil again.
  EXPECT_LT(qc, base["duties"]["condenser"].n());
  EXPECT_GT(doc["duties"]["reboiler"].n(), base["duties"]["reboiler"].n());

  // The reflux the solve kept (REALV at INTV 557) beside the stage's own liquid.
  const Int nc = sub.r.b.ncomp, xa_at = sub.r.I(kdx::intv::SUBCOOLED_X);
  ASSERT_GE(xa_at, 1);
  std::vector<double> xa(m), x1(m);
  double xa_sum = 0, mw_reflux = 0, mw_stage = 0;
  for (size_t i = 0; i < m; ++i) {
    xa[i] = sub.r.b.realv[size_t(xa_at) - 1 + i];
    x1[i] = sub.r.comp(kFreeWaterColumnX, Int(i) + 1, 1);
    xa_sum += xa[i];
    mw_reflux += xa[i] * mix.mw(int(i));
    mw_stage += x1[i] * mix.mw(int(i));
  }
  ASSERT_NEAR(xa_sum, 1.0, 1e-9);
  // The report says the distillate is subcooled with the reflux, in the input's echo and in the
  // key results.
  const std::vector<std::string> lines = kdx::test::report_lines(sub.r);
  int echo = 0, key = 0;
  for (const std::string& l : lines) {
    const bool both = l.find("DIST + REFLUX") != std::string::npos;
    EXPECT_TRUE(both || l.find("REFLUX DEGREES SUBCOOLED") == std::string::npos) << l;
    EXPECT_TRUE(both || l.find("REFLUX SUBCOOLED TEMP") == std::string::npos) << l;
    echo += l.find(" DIST + REFLUX DEG SUBCOOLED") != std::string::npos ? 1 : 0;
    key += l.find(" DIST + REFLUX SUBCOOLED TEMP") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(echo, 1);
  EXPECT_EQ(key, 1);
  // The profiles' subcooled-reflux row (SI): the subcooled temperature, the duty, the molar
  // enthalpy of the kept reflux liquid at that temperature and the top stage's pressure, and the
  // reflux the solve kept.
  const auto sc = std::find(lines.begin(), lines.end(), std::string(16, ' ') + "**** SUBCOOLED REFLUX ****");
  ASSERT_NE(sc, lines.end());
  ASSERT_LT(sc + 6, lines.end());
  const std::string& sc_row = *(sc + 6);
  const auto sc_cell = [&](int k) { return std::stod(sc_row.substr(size_t(7 + 14 * k), 14)); };
  double h_kept = 0;
  ASSERT_EQ(mix.enthalpy(kdx::props::Phase::Liquid, tsub, p1, xa, h_kept), 0);
  EXPECT_NEAR(sc_cell(0), tsub, 1e-4 * tsub) << sc_row;
  EXPECT_NEAR(sc_cell(1), sub.r.b.realv[95 - 1], 1e-4 * std::fabs(sub.r.b.realv[95 - 1])) << sc_row;
  EXPECT_NEAR(sc_cell(2), h_kept, 1e-4 * std::fabs(h_kept)) << sc_row;
  EXPECT_NEAR(sc_cell(3), reflux, 1e-4 * reflux) << sc_row;
  EXPECT_EQ(sub.r.b.blkctl[4], 0);
  constexpr int kFreeWaterMwlFrom = 1065;  // stage hydraulics: molecular weight of the liquid from
  const double mwl1 = sub.r.b.realv[size_t(sub.r.I(kFreeWaterMwlFrom)) - 1];
  EXPECT_NEAR(mwl1, mw_reflux, 1e-9 * mw_reflux) << "stage liquid's " << mw_stage;
  // A total condenser: the whole top liquid, free water included, is the vapour that rises to it.
  constexpr int kFreeWaterMlFrom = 1054, kFreeWaterMvTo = 1055;
  const double ml1 = sub.r.b.realv[size_t(sub.r.I(kFreeWaterMlFrom)) - 1];
  const double mv1 = sub.r.b.realv[size_t(sub.r.I(kFreeWaterMvTo)) - 1];
  EXPECT_NEAR(ml1, mv1, 1e-6 * mv1);
  // The water is not counted twice: the hydrocarbon liquid the hydraulics take (reflux and
  // distillate at the kept composition) and the decanted water beside it hold, component by
  // component, what the vapour from stage 2 brings; their mass is the top liquid's.
  const double organic = reflux + (*lpg)["flow"].n();
  double mass = fw * mix.mw(int(iw));
  for (size_t i = 0; i < m; ++i) {
    const double held = organic * xa[i] + (i == iw ? fw : 0.0), brought = s2["V"].n() * y2[i];
    EXPECT_NEAR(held, brought, 1e-7 * brought) << names[i];
    mass += organic * xa[i] * mix.mw(int(i));
  }
  EXPECT_NEAR(ml1, mass, 1e-6 * mass);
  for (Int i = 1; i <= nc; ++i) {
    EXPECT_EQ(sub.r.comp(kFreeWaterColumnX, i, 1), x1[size_t(i - 1)]) << "component " << i;
    EXPECT_EQ(sub.r.b.realv[size_t(xa_at + i) - 2], xa[size_t(i - 1)]) << "component " << i;
  }
}

// The Newton method solves the same column: its stages, decanted water and products agree with
// the inside-out answer to the tolerance both converge to. Its condenser liquid holds water at
// saturation: water's fugacity there is pure liquid water's at the stage's T and P, and water's
// partial pressure in the vapour is its vapour pressure. Read from the results document as a
// user's script reads it, the products carry every component fed and the feed's enthalpy with the
// duties.
TEST(FreeWater, NewtonAgreesWithInsideOut) {
  Stabiliser io, nw;
  solve(true, io);
  solve(true, nw, "NEWTON");
  ASSERT_EQ(io.r.status, 0) << io.r.messages;
  ASSERT_EQ(nw.r.status, 0) << nw.r.messages;
  const Int nc = nw.r.b.ncomp, n = nw.r.nstg(), w = nw.water;
  ASSERT_GE(w, 1);
  for (Int j = 1; j <= n; ++j) {
    EXPECT_NEAR(nw.r.stage(kFreeWaterColumnT, j), io.r.stage(kFreeWaterColumnT, j), 1e-4) << "stage " << j;
    for (Int i = 1; i <= nc; ++i)
      EXPECT_NEAR(nw.r.comp(kFreeWaterColumnX, i, j), io.r.comp(kFreeWaterColumnX, i, j), 1e-6)
          << "stage " << j << " component " << i;
  }
  const Real fw = io.r.b.realv[kFreeWaterDraw - 1];
  ASSERT_GT(fw, 0.0);
  EXPECT_NEAR(nw.r.b.realv[kFreeWaterDraw - 1], fw, 1e-5 * fw);
  expect_same_products(io, nw, 1e-6, 0.0);
  EXPECT_NEAR(nw.r.stage(kFreeWaterColumnQ, 1), io.r.stage(kFreeWaterColumnQ, 1),
              1e-5 * std::fabs(io.r.stage(kFreeWaterColumnQ, 1)));

  EXPECT_NEAR(top_water_activity(nw), 1.0, 1e-6);
  const Real t = nw.r.stage(kFreeWaterColumnT, 1), p = nw.r.stage(kFreeWaterColumnP, 1);
  EXPECT_NEAR(nw.r.comp(kFreeWaterColumnY, w, 1) * p / kdx::props::current().psat(int(w - 1), t), 1.0, 0.03);

  std::vector<std::string> names;
  const kdx::test::Json doc = results_document(nw, names);
  ASSERT_EQ(doc["status"].n(), 0.0);
  const size_t m = static_cast<size_t>(nc);
  double h_in = 0, h_out = 0, q = 0, decanted = 0;
  std::vector<double> in(m, 0.0), leaving(m, 0.0);
  for (const auto& st : doc["streams"].arr) {
    const bool feed = st["kind"].str == "feed";
    (feed ? h_in : h_out) += st["flow"].n() * st["enthalpy"].n();
    for (size_t i = 0; i < m; ++i) (feed ? in : leaving)[i] += st["flows"][names[i]].n();
    if (st["id"].str == "H2O") decanted = st["flow"].n();
  }
  EXPECT_NEAR(decanted, fw, 1e-5 * fw);
  for (size_t i = 0; i < m; ++i) EXPECT_NEAR(leaving[i], in[i], 1e-10 * in[i]) << names[i];
  for (const auto& row : doc["stages"].arr) q += row["Q"].n();
  const double qc = doc["duties"]["condenser"].n();
  ASSERT_LT(qc, 0.0);
  EXPECT_LT(std::fabs(h_in + q - h_out), 1e-7 * std::fabs(qc)) << "in " << h_in << " heat " << q << " out " << h_out;
}

// Without a free-water reflux ratio every method returns all the decanted water to stage 2 and
// draws none. NEWTON took the missing marker for the ratio: its start sent 1e35 times the water
// to stage 2 and its first solve ended -6 on a singular Jacobian. Checked against physics: every
// component balances, the condenser's liquid is saturated with water (pure liquid water's
// fugacity) as water stands beside it, and NEWTON's column is STANDARD's.
TEST(FreeWater, WithoutARefluxRatioAllTheDecantedWaterReturns) {
  Stabiliser io, nw;
  for (auto [s, algorithm] : {std::pair{&io, "STANDARD"}, std::pair{&nw, "NEWTON"}}) {
    auto table = toml::parse_file((kFreeWaterSource / "examples" / "stabiliser-free-water.toml").string());
    table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm);
    table["COLUMN"]["COL-SPECS"].as_table()->erase("RW");
    solve_table(table, *s);
    ASSERT_EQ(s->r.status, 0) << algorithm << "\n" << s->r.messages;
    ASSERT_GE(s->water, 1);
  }
  const Int nc = nw.r.b.ncomp, n = nw.r.nstg(), w = nw.water;
  const size_t m = static_cast<size_t>(nc), iw = size_t(w - 1);
  const Real water_fed = nw.feeds[0].comp[iw];
  EXPECT_LT(io.r.b.realv[kFreeWaterDraw - 1], 1e-12 * water_fed);
  EXPECT_EQ(nw.r.b.realv[kFreeWaterDraw - 1], 0.0);
  EXPECT_EQ(nw.products[1].total, 0.0) << "the free-water draw";
  for (size_t i = 0; i < m; ++i) {
    Real in = 0, out = 0;
    for (const auto& f : nw.feeds) in += f.comp[i];
    for (const auto& p : nw.products) out += p.comp[i];
    EXPECT_NEAR(out, in, 1e-9 * nw.feeds[0].total) << "component " << i + 1;
  }
  EXPECT_NEAR(top_water_activity(nw), 1.0, 1e-6);
  for (Int j = 1; j <= n; ++j)
    EXPECT_NEAR(nw.r.stage(kFreeWaterColumnT, j), io.r.stage(kFreeWaterColumnT, j), 1e-4) << "stage " << j;
  expect_same_products(io, nw, 1e-6, 1e-12);
}

// The heating and cooling curves the input asks for: the condenser's runs from the vapour of
// stage 2 to the top stage's liquid and the water decanted from it, the reboiler's from the liquid
// of the stage above it to the bottom stage's vapour and liquid. Each point splits the stream
// over vapour, hydrocarbon liquid and free water; the ends are the stages' own states.
TEST(FreeWater, HeatingCurvesRunBetweenTheStatesOfTheStagesTheyJoin) {
  auto table = toml::parse_file((kFreeWaterSource / "examples" / "stabiliser-free-water.toml").string());
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("COND-HCURVE", toml::array{toml::table{{"POINTS", 6}}});
  col.insert_or_assign("REB-HCURVE", toml::array{toml::table{{"POINTS", 4}}});
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, 1e-7);
  ASSERT_EQ(r.status, 0) << r.messages;
  kdx::tgs::clear_curves();
  kdx::test::report_lines(r);
  const auto& cs = kdx::tgs::curves();
  ASSERT_EQ(cs.size(), 2u);
  const kdx::tgs::Curve &reb = cs[0], &cond = cs[1];
  ASSERT_EQ(reb.source, 6);
  ASSERT_EQ(cond.source, 7);
  ASSERT_EQ(cond.points.size(), 7u);
  ASSERT_EQ(reb.points.size(), 5u);
  EXPECT_TRUE(cond.free_water);
  for (const auto* c : {&reb, &cond})
    for (const auto& pt : c->points) {
      EXPECT_EQ(pt.status, 0);
      EXPECT_NEAR(pt.vf + pt.l1 + pt.l2, 1.0, 1e-9);
    }
  const Int n = r.nstg();
  // Condenser: in, the vapour of stage 2, which holds a little more water than a free-water phase
  // allows (the column decants water on stage 1 only): the inlet drops that water at once, its
  // heat of condensation warming the vapour a tenth of a kelvin, but no hydrocarbon liquid. Out,
  // the reflux and distillate at the top stage's temperature with the decanted water beside them.
  const auto &in = cond.points.front(), &out = cond.points.back();
  EXPECT_NEAR(in.t, r.stage(kFreeWaterColumnT, 2), 0.2);
  EXPECT_EQ(in.l1, 0.0);
  EXPECT_LT(in.l2, 1e-3);
  EXPECT_NEAR(out.t, r.stage(kFreeWaterColumnT, 1), 1e-3);
  EXPECT_NEAR(out.vf, 0.0, 1e-9);
  // The reflux and the distillate: RR 2 at D 33 kmol/hr.
  const Real fw = r.b.realv[kFreeWaterDraw - 1] + r.b.realv[90 - 1], liquid = 3.0 * 33.0 / 3600.0;
  ASSERT_GT(fw, 0.0);
  EXPECT_NEAR(out.l2, fw / (liquid + fw), 1e-6);
  // Cooling, the stream only condenses: its vapour share falls from point to point.
  for (size_t k = 1; k < cond.points.size(); ++k) EXPECT_LT(cond.points[k].vf, cond.points[k - 1].vf) << k;
  // Reboiler: in, the liquid of stage N-1 at its bubble point; out, the bottom stage's boil-up
  // beside the naphtha.
  const Real vn = r.stage(kdx::intv::V_PROFILE, n), bn = kdx::test::read_stream(r.b.outlets[2], r.b.ncomp).total;
  EXPECT_NEAR(reb.points.front().t, r.stage(kFreeWaterColumnT, n - 1), 1e-3);
  EXPECT_NEAR(reb.points.front().vf, 0.0, 1e-6);
  EXPECT_NEAR(reb.points.back().t, r.stage(kFreeWaterColumnT, n), 1e-3);
  EXPECT_NEAR(reb.points.back().vf, vn / (vn + bn), 1e-6);
  EXPECT_NEAR(reb.duty, r.stage(kFreeWaterColumnQ, n), 1e-6 * std::fabs(reb.duty));
}

// A subcooled reflux with free water is solved only by SUM-RATES: the other two-phase methods
// took the reflux's enthalpy and the water it can hold from no liquid at all, and ended status 0
// with a "subcooled" reflux 338 kW hotter than the condenser's liquid boiling off on stage 2 and
// no water decanted from a liquid holding 2.9 % of it. The set-up refuses such a column by name,
// whatever its free-water option, before anything is solved.
TEST(FreeWater, SubcooledRefluxIsRefusedOutsideSumRates) {
  struct Case {
    const char* algorithm;
    const char* option;
  };
  for (const Case c : {Case{"STANDARD", "YES"}, Case{"STANDARD", "DIRTY"}, Case{"NEWTON", "YES"}}) {
    SCOPED_TRACE(std::string(c.algorithm) + " " + c.option);
    auto table = toml::parse_file((kFreeWaterSource / "examples" / "stabiliser-free-water.toml").string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", c.algorithm);
    col.insert_or_assign("FREE-WATER", c.option);
    col.insert_or_assign("SC-REFLUX", toml::table{{"DEGSUB", 10.0}});
    kdx::test::HostRun r;
    kdx::test::run_column(table, r);
    EXPECT_EQ(r.status, kdx::kInconsistentSetup) << r.messages;
    const kdx::dms::Message* refusal = nullptr;
    for (const auto& m : kdx::dms::messages())
      if (m.routine == "UDL03A" && m.number == 7030) refusal = &m;
    ASSERT_NE(refusal, nullptr) << r.messages;
    EXPECT_EQ(refusal->level, 1);
    ASSERT_FALSE(refusal->lines.empty());
    EXPECT_NE(refusal->lines.back().find("ALGORITHM=SUM-RATES"), std::string::npos);
  }
}

// Liquid 1 of each stage of a three-phase column, by the stage profile word of its composition.
constexpr int kFreeWaterColumnX1 = 124;

// The three-phase methods with free water and no stages named for a second liquid: free water may
// form on any stage. A converged column has no liquid holding water past saturation (its water no
// more fugacious than pure water's), decants free water at the condenser, whose hydrocarbon
// liquid is then saturated, and sends out all the water it takes in. A column that cannot reach
// such a state must not end with status 0.
// 3P-NONIDEAL runs on local models refitted at every outside iteration: it ended -100 while the
// free water's local enthalpy was the ideal gas's (its heat of vaporisation too high).
TEST(FreeWater, ThreePhaseMethodsLeaveNoLiquidPastSaturation) {
  Stabiliser first;
  for (const char* algorithm : {"3-PHASE", "3P-NEWTON", "3P-NONIDEAL"}) {
    SCOPED_TRACE(algorithm);
    Stabiliser fresh;
    Stabiliser& s = std::string(algorithm) == "3-PHASE" ? first : fresh;
    solve(true, s, algorithm);
    ASSERT_EQ(s.r.status, 0) << s.r.messages;
    const auto& mix = kdx::props::current();
    const Int nc = s.r.b.ncomp, w = s.water;
    ASSERT_GE(w, 1);
    const size_t m = static_cast<size_t>(nc), iw = size_t(w - 1);
    for (Int j = 1; j <= s.r.nstg(); ++j) {
      const Real t = s.r.stage(kFreeWaterColumnT, j), p = s.r.stage(kFreeWaterColumnP, j);
      std::vector<Real> x1(m), pure(m, 0.0), l1(m), lw(m);
      for (Int i = 1; i <= nc; ++i) x1[size_t(i - 1)] = s.r.comp(kFreeWaterColumnX1, i, j);
      pure[iw] = 1.0;
      ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, x1, l1), 0);
      ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, pure, lw), 0);
      const Real saturation = x1[iw] * std::exp(l1[iw] - lw[iw]);
      EXPECT_LT(saturation, 1.0 + 1e-3) << "stage " << j;
      if (j == 1) {
        EXPECT_NEAR(saturation, 1.0, 1e-3) << "condenser";
      }
    }
    Real in = 0.0, out = 0.0;
    for (const auto& f : s.feeds) in += f.comp[iw];
    for (const auto& f : s.products) out += f.comp[iw];
    EXPECT_NEAR(out, in, 1e-6 * in);
    ASSERT_EQ(s.products.size(), 3u);
    EXPECT_GT(s.products[1].comp[iw], 1e-3 * in) << "decanted water";
    EXPECT_NEAR(s.products[1].comp[iw], s.products[1].total, 1e-12) << "the decanted water is water alone";
    if (&s == &first) continue;
    // The methods solve the same equations: each answer is the inside-out one, duties
    // (which close the condenser's balance with the decanted water in it) included.
    for (size_t k = 0; k < s.products.size(); ++k)
      for (Int i = 1; i <= nc; ++i)
        EXPECT_NEAR(s.products[k].comp[size_t(i - 1)], first.products[k].comp[size_t(i - 1)],
                    2e-3 * first.products[k].total) << "product " << k << " component " << i;
    for (Int j = 1; j <= s.r.nstg(); ++j) {
      EXPECT_NEAR(s.r.stage(kFreeWaterColumnT, j), first.r.stage(kFreeWaterColumnT, j), 0.02) << "stage " << j;
      const Real q = first.r.stage(kFreeWaterColumnQ, j);
      EXPECT_NEAR(s.r.stage(kFreeWaterColumnQ, j), q, 1e-4 * std::fabs(q) + 1.0) << "duty of stage " << j;
    }
  }
}

// A sour naphtha stripper whose decanter, kept on the condenser, draws the free water: the
// condenser's liquid dissolves all the water that reaches it, so the water there has no share.
// 3P-NEWTON ended -100: the free water's equilibrium row held the condenser's vapour at water
// saturation whatever the water's share, and the solve stuck against the zero bound. Checked
// against physics: every component balances, the condenser's liquid is below water saturation
// (no free water there is right) and the stage below, which holds free water, is saturated; and
// against 3-PHASE, whose inside-out answer it is, to that method's default tolerance.
TEST(FreeWater, ThreePhaseNewtonLetsTheWaterAKeptDecanterCannotHoldVanish) {
  auto table = toml::parse_file((kFreeWaterSource / "tests" / "cases" / "columns" / "sour-naphtha-stripper.toml").string());
  kdx::test::HostRun n, io;
  kdx::test::run_column(table, n, 1e-7);
  ASSERT_EQ(n.status, 0) << n.messages;
  const Int nc = n.b.ncomp, w = 5;
  const size_t m = static_cast<size_t>(nc), iw = size_t(w - 1);
  const auto& mix = kdx::props::current();
  const auto saturation = [&](Int j) {
    std::vector<Real> x1(m), pure(m, 0.0), l1(m), lw(m);
    for (Int i = 1; i <= nc; ++i) x1[size_t(i - 1)] = n.comp(kFreeWaterColumnX1, i, j);
    pure[iw] = 1.0;
    const Real t = n.stage(kFreeWaterColumnT, j), p = n.stage(kFreeWaterColumnP, j);
    EXPECT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, x1, l1), 0);
    EXPECT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, pure, lw), 0);
    return x1[iw] * std::exp(l1[iw] - lw[iw]);
  };
  EXPECT_LT(saturation(1), 0.9) << "condenser";
  EXPECT_NEAR(saturation(2), 1.0, 1e-3) << "stage 2";
  const auto feed = kdx::test::read_stream(n.b.inlets[0], nc);
  std::vector<kdx::test::StreamFlow> out;
  for (size_t k = 0; k < 4; ++k) out.push_back(kdx::test::read_stream(n.b.outlets[k], nc));
  EXPECT_NEAR(out[0].total * 3600.0, 8.0, 1e-9);
  EXPECT_EQ(out[2].total, 0.0) << "decanted water";
  for (size_t i = 0; i < m; ++i) {
    Real sum = 0.0;
    for (const auto& o : out) sum += o.comp[i];
    EXPECT_NEAR(sum, feed.comp[i], 1e-9 * feed.total) << "component " << i + 1;
  }

  // Another algorithm's column against the Newton one: every stage's temperature within dt, every
  // product flow within df of the feed.
  const auto same_column = [&](const kdx::test::HostRun& o, Real dt, Real df) {
    for (Int j = 1; j <= n.nstg(); ++j)
      EXPECT_NEAR(o.stage(kFreeWaterColumnT, j), n.stage(kFreeWaterColumnT, j), dt) << "stage " << j;
    for (size_t k = 0; k < out.size(); ++k) {
      const auto p = kdx::test::read_stream(o.b.outlets[k], nc);
      for (size_t i = 0; i < m; ++i)
        EXPECT_NEAR(p.comp[i], out[k].comp[i], df * feed.total) << "product " << k + 1 << " component " << i + 1;
    }
  };
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "3-PHASE");
  kdx::test::run_column(table, io);
  ASSERT_EQ(io.status, 0) << io.messages;
  same_column(io, 5e-3, 1e-6);

  // 3P-NONIDEAL's outside loop lands on the same column, to its tolerance. It ended -100 (stage
  // 2's energy balance off by 6e-4 at every TOL-OL): the condenser's first liquid had its local
  // models fitted beside a seeded half share of free water, at a hundredth of its own water.
  kdx::test::HostRun ni;
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", "3P-NONIDEAL");
  table["COLUMN"].as_table()->insert_or_assign("TOL-OL", 1e-6);
  kdx::test::run_column(table, ni);
  ASSERT_EQ(ni.status, 0) << ni.messages;
  same_column(ni, 1e-4, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Draw, FreeWater, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "WaterDrawn" : "WaterWithDistillate"); });

}  // namespace
