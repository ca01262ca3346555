// The rate-based lean-oil absorber (examples/absorber-rate-based.toml: a 4 m bed of Mellapak 250Y
// at 30 bar, eight segments, Peng-Robinson) converges from its equilibrium column and ends 0. Its
// interface is in phase equilibrium by the equation of state's fugacities, every segment closes
// its balances with the transfer rates, the products carry the feeds' components and enthalpy, and
// it absorbs less than the eight-stage equilibrium column; with the interfacial area (and so every
// transfer rate) a thousand times larger it absorbs as the equilibrium column does. With n-butane
// reacting in the oil, a liquid film divided into reacting regions enhances the absorption as film
// theory says, and without the reaction it is the plain film. Methanol stripped from a brine
// (examples/brine-methanol-rate-based.toml) has electrolyte liquid films: the ions stay in the
// liquid, every stage and interface is neutral, and the solvent's net transfer sweeps the salt
// from the interface or leaves it there as film convection says. Carbon dioxide absorbed into water
// (examples/carbon-dioxide-water-rate-based.toml) by Henry's law dissociates on every stage: each
// liquid is neutral at its dissociation equilibria, in the equilibrium start and in the film
// model, and the water takes up what Henry's law and carbonic acid's first step give by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/host/results_json.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"
#include "tests/support/host_run.h"
#include "tests/support/json.h"
#include "tests/support/streams.h"

namespace {

using kdx::Int;
using kdx::Real;

constexpr Int kAbsNc = 5, kAbsNstg = 8;

toml::table rbabs_table(const char* mode, Real area) {
  toml::table t = toml::parse_file((std::filesystem::path(KDX_SOURCE_DIR) / "examples/absorber-rate-based.toml").string());
  toml::table& col = *t["COLUMN"].as_table();
  col.insert_or_assign("CALC-MODE", mode);
  col.insert_or_assign("RB-TOL", 1e-10);
  col.insert_or_assign("TOL-OL", 1e-9);
  (*col["INTERNALS"].as_array())[0].as_table()->insert_or_assign("AREA-FACTOR", area);
  return t;
}

// What a run leaves: its status, the feeds (oil, gas) and products (lean gas, rich oil), and the
// fraction of each component of the gas that the oil takes up.
struct RbAbsColumn {
  Int status = -1;
  bool audit_passed = false;
  kdx::test::StreamFlow oil, gas, lean, rich;
  Real absorbed[kAbsNc] = {};
};

RbAbsColumn rbabs_run(const toml::table& t, kdx::test::HostRun& r) {
  kdx::test::run_column(t, r);
  RbAbsColumn c;
  c.status = r.status;
  c.audit_passed = UU_KDXAUD.on(kdx::uuaud::AUDITED) && UU_KDXAUD.i(kdx::uuaud::RELATION) == 0;
  c.oil = kdx::test::read_stream(r.b.inlets[0], kAbsNc);
  c.gas = kdx::test::read_stream(r.b.inlets[1], kAbsNc);
  c.lean = kdx::test::read_stream(r.b.outlets[0], kAbsNc);
  c.rich = kdx::test::read_stream(r.b.outlets[1], kAbsNc);
  for (Int i = 0; i < kAbsNc - 1; ++i) c.absorbed[i] = 1.0 - c.lean.comp[size_t(i)] / c.gas.comp[size_t(i)];
  return c;
}

// The film model's profiles of the example, by stage (from 1) and component (from 0), with the
// ln fugacity coefficients of its interface phases.
struct RbAbsProfiles {
  Real L[kAbsNstg + 1] = {}, V[kAbsNstg + 1] = {}, TI[kAbsNstg + 1] = {}, P[kAbsNstg + 1] = {};
  Real x[kAbsNstg + 1][kAbsNc] = {}, y[kAbsNstg + 1][kAbsNc] = {}, xi[kAbsNstg + 1][kAbsNc] = {};
  Real yi[kAbsNstg + 1][kAbsNc] = {}, n[kAbsNstg + 1][kAbsNc] = {};
  Real lnphil[kAbsNstg + 1][kAbsNc] = {}, lnphiv[kAbsNstg + 1][kAbsNc] = {};
};

class RateBasedAbsorber : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kdx::test::HostRun r;
    rb_ = rbabs_run(rbabs_table("RIG-RATE", 1.0), r);
    // The film model's profiles, before the next column runs.
    const auto s = [&](int w, Int j) { return r.b.realv[size_t(VT_VTIDX1.i(w) + j - 2)]; };
    const auto c = [&](int w, Int i, Int j) { return r.b.realv[size_t(VT_VTIDX1.i(w) + (j - 1) * kAbsNc + i - 2)]; };
    for (Int j = 1; j <= kAbsNstg; ++j) {
      prof_.L[j] = s(5, j), prof_.V[j] = s(6, j), prof_.TI[j] = s(3, j);
      prof_.P[j] = r.b.realv[size_t(KDXR_RDINDX.i(kdx::rdindx::P) + j - 2)];
      for (Int i = 1; i <= kAbsNc; ++i) {
        prof_.x[j][i - 1] = c(20, i, j), prof_.y[j][i - 1] = c(21, i, j);
        prof_.xi[j][i - 1] = c(18, i, j), prof_.yi[j][i - 1] = c(19, i, j), prof_.n[j][i - 1] = c(26, i, j);
      }
      std::vector<Real> lx(kAbsNc), ly(kAbsNc);
      const auto& mix = kdx::props::current();
      mix.lnphi(kdx::props::Phase::Liquid, prof_.TI[j], prof_.P[j], {prof_.xi[j], kAbsNc}, lx);
      mix.lnphi(kdx::props::Phase::Vapour, prof_.TI[j], prof_.P[j], {prof_.yi[j], kAbsNc}, ly);
      for (Int i = 0; i < kAbsNc; ++i) prof_.lnphil[j][i] = lx[size_t(i)], prof_.lnphiv[j][i] = ly[size_t(i)];
    }
    kdx::test::HostRun r10, rbig, req;
    rb10_ = rbabs_run(rbabs_table("RIG-RATE", 10.0), r10);
    rbbig_ = rbabs_run(rbabs_table("RIG-RATE", 1000.0), rbig);
    eq_ = rbabs_run(rbabs_table("EQUILIBRIUM", 1.0), req);
  }
  static inline RbAbsProfiles prof_;
  static inline RbAbsColumn rb_, rb10_, rbbig_, eq_;
};

TEST_F(RateBasedAbsorber, EveryColumnConvergesAndPassesTheAudit) {
  for (const RbAbsColumn* c : {&rb_, &rb10_, &rbbig_, &eq_}) {
    EXPECT_EQ(c->status, 0);
    EXPECT_TRUE(c->audit_passed);
  }
}

// The interface of every segment is in phase equilibrium: equal fugacities x phi_L = y phi_V of
// each component at the interface temperature and the segment's pressure.
TEST_F(RateBasedAbsorber, TheInterfaceIsInPhaseEquilibrium) {
  for (Int j = 1; j <= kAbsNstg; ++j)
    for (Int i = 0; i < kAbsNc; ++i) {
      SCOPED_TRACE(testing::Message() << "stage " << j << " component " << i + 1);
      EXPECT_NEAR(std::log(prof_.xi[j][i]) + prof_.lnphil[j][i], std::log(prof_.yi[j][i]) + prof_.lnphiv[j][i], 1e-6);
    }
}

// Each segment's liquid gains what crosses the interface (the lean oil enters the top segment's
// liquid), its vapour loses it (the gas enters the bottom segment's vapour).
TEST_F(RateBasedAbsorber, EverySegmentBalancesWithItsTransferRates) {
  for (Int j = 1; j <= kAbsNstg; ++j)
    for (Int i = 0; i < kAbsNc; ++i) {
      SCOPED_TRACE(testing::Message() << "stage " << j << " component " << i + 1);
      const Real lin = j == 1 ? rb_.oil.comp[size_t(i)] : prof_.L[j - 1] * prof_.x[j - 1][i];
      const Real vin = j == kAbsNstg ? rb_.gas.comp[size_t(i)] : prof_.V[j + 1] * prof_.y[j + 1][i];
      EXPECT_NEAR(lin + prof_.n[j][i], prof_.L[j] * prof_.x[j][i], 1e-11);
      EXPECT_NEAR(vin - prof_.n[j][i], prof_.V[j] * prof_.y[j][i], 1e-11);
    }
  // The oil takes up the light components throughout the bed.
  for (Int j = 1; j <= kAbsNstg; ++j) EXPECT_GT(prof_.n[j][3], 0.0) << j;
}

// The products carry every component of the feeds and their enthalpy: the column has no duty.
TEST_F(RateBasedAbsorber, TheProductsCloseTheColumn) {
  for (Int i = 0; i < kAbsNc; ++i) {
    const Real in = rb_.oil.comp[size_t(i)] + rb_.gas.comp[size_t(i)];
    EXPECT_NEAR(rb_.lean.comp[size_t(i)] + rb_.rich.comp[size_t(i)], in, 1e-10 * (rb_.oil.total + rb_.gas.total)) << i;
  }
  EXPECT_NEAR(rb_.lean.enthalpy + rb_.rich.enthalpy, rb_.oil.enthalpy + rb_.gas.enthalpy, 1e-7 * std::fabs(rb_.gas.enthalpy));
}

// The bed absorbs less than the eight equilibrium stages (n-butane 85 % against 90 %); as the
// interfacial area grows the absorption rises to the equilibrium column's.
TEST_F(RateBasedAbsorber, SeparationApproachesTheEquilibriumColumnAsTransferGrows) {
  EXPECT_LT(rb_.absorbed[3], eq_.absorbed[3] - 0.03);
  EXPECT_LT(rb_.absorbed[2], eq_.absorbed[2]);
  for (Int i = 1; i < kAbsNc - 1; ++i) {
    SCOPED_TRACE(testing::Message() << "component " << i + 1);
    EXPECT_LT(rb_.absorbed[i], rb10_.absorbed[i]);
    EXPECT_LT(rb10_.absorbed[i], rbbig_.absorbed[i] + 1e-9);
    EXPECT_NEAR(rbbig_.absorbed[i], eq_.absorbed[i], 2e-4);
  }
}


// The reacting absorber (examples/absorber-reacting-film-rate-based.toml): the same absorber with
// n-butane isomerising in the oil (first order in its mole fraction, k1 = 20 1/s on a kmol
// hold-up) on every segment; its liquid film either a plain film (FILM) or a reacting film divided
// into ten regions (DISCRXN), with the reaction or without it (k1 = 0). n-Butane is dilute in the
// oil and the reaction keeps its bulk fraction at a few percent of its interface fraction: film
// theory's pseudo-first-order case.
constexpr Int kRxAbsNc = 6, kRxAbsNc4 = 4;
constexpr Real kRxAbsK1 = 20.0;

toml::table rxabs_table(const char* film, Real k1) {
  toml::table t = toml::parse_file(
      (std::filesystem::path(KDX_SOURCE_DIR) / "examples/absorber-reacting-film-rate-based.toml").string());
  toml::table& rate = *(*t["REACTIONS"]["ISOM"]["RATE-CON"].as_array())[0].as_table();
  rate.insert_or_assign("PRE-EXP", k1);
  toml::table& col = *t["COLUMN"].as_table();
  col.insert_or_assign("RB-TOL", 1e-10);
  col.insert_or_assign("TOL-OL", 1e-9);
  (*col["INTERNALS"].as_array())[0].as_table()->insert_or_assign("LFILM-RES", film);
  return t;
}

// What the checks read of one solved column, by stage: n-butane's interface and bulk fractions,
// its interface rate and the rate at the film's bulk side (into the oil), the film's hold-up; the
// products' n-butane and isobutane.
struct RxAbsColumn {
  Int status = -1;
  bool audit_passed = false;
  Real xi[kAbsNstg + 1] = {}, xb[kAbsNstg + 1] = {}, ni[kAbsNstg + 1] = {}, nb[kAbsNstg + 1] = {};
  Real hf[kAbsNstg + 1] = {}, all[kAbsNstg + 1][kRxAbsNc] = {};
  Real fed = 0, left = 0, made = 0;
};

RxAbsColumn rxabs_run(const char* film, Real k1) {
  kdx::test::HostRun r;
  kdx::test::run_column(rxabs_table(film, k1), r);
  RxAbsColumn c;
  c.status = r.status;
  c.audit_passed = UU_KDXAUD.on(kdx::uuaud::AUDITED) && UU_KDXAUD.i(kdx::uuaud::RELATION) == 0;
  if (c.status != 0) return c;
  const auto s = [&](int w, Int j) { return r.b.realv[size_t(VT_VTIDX1.i(w) + j - 2)]; };
  const auto x = [&](int w, Int i, Int j) { return r.b.realv[size_t(VT_VTIDX1.i(w) + (j - 1) * kRxAbsNc + i - 2)]; };
  for (Int j = 1; j <= kAbsNstg; ++j) {
    c.xi[j] = x(18, kRxAbsNc4, j), c.xb[j] = x(20, kRxAbsNc4, j), c.ni[j] = x(26, kRxAbsNc4, j);
    c.nb[j] = std::string(film) == "FILM" ? c.ni[j] : x(27, kRxAbsNc4, j);
    c.hf[j] = s(33, j);
    for (Int i = 1; i <= kRxAbsNc; ++i) c.all[j][i - 1] = x(26, i, j);
  }
  const auto gas = kdx::test::read_stream(r.b.inlets[1], kRxAbsNc);
  const auto lean = kdx::test::read_stream(r.b.outlets[0], kRxAbsNc), rich = kdx::test::read_stream(r.b.outlets[1], kRxAbsNc);
  c.fed = gas.comp[kRxAbsNc4 - 1];
  c.left = lean.comp[kRxAbsNc4 - 1] + rich.comp[kRxAbsNc4 - 1];
  c.made = lean.comp[kRxAbsNc4] + rich.comp[kRxAbsNc4];
  return c;
}

class RateBasedReactingFilm : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    film0_ = rxabs_run("FILM", 0.0), disc0_ = rxabs_run("DISCRXN", 0.0);
    film_ = rxabs_run("FILM", kRxAbsK1), disc_ = rxabs_run("DISCRXN", kRxAbsK1);
  }
  static inline RxAbsColumn film0_, disc0_, film_, disc_;
};

TEST_F(RateBasedReactingFilm, EveryColumnConvergesPassesTheAuditAndTurnsButaneIntoIsobutane) {
  for (const RxAbsColumn* c : {&film0_, &disc0_, &film_, &disc_}) {
    ASSERT_EQ(c->status, 0);
    EXPECT_TRUE(c->audit_passed);
    // Mole for mole: what leaves as isobutane is the n-butane the column lost.
    EXPECT_NEAR(c->made, c->fed - c->left, 1e-9 * c->fed);
  }
  EXPECT_NEAR(film0_.made, 0.0, 1e-12);
  EXPECT_GT(disc_.made, 0.9 * disc_.fed);
}

// Without a reaction a film divided into regions carries what the whole film carries: the same
// transfer rates of every component on every segment.
TEST_F(RateBasedReactingFilm, WithoutAReactionTheDividedFilmIsThePlainFilm) {
  for (Int j = 1; j <= kAbsNstg; ++j)
    for (Int i = 0; i < kRxAbsNc; ++i) {
      SCOPED_TRACE(testing::Message() << "stage " << j << " component " << i + 1);
      EXPECT_NEAR(disc0_.all[j][i], film0_.all[j][i], 1e-3 * std::fabs(film0_.all[j][i]) + 1e-12);
    }
}

// A reaction in the liquid film raises the absorption over the plain film at the same driving
// force: the enhancement E = [N / (xi - xb)] of the reacting film over the plain film's. Film theory
// for a pseudo-first-order reaction with Ha^2 = k1 D / kL^2 = k1 Hf / K (the film's hold-up Hf is
// its area times its thickness D / kL; K the plain film's N / (xi - xb)) gives
//   N at the interface  = K Ha (xi cosh Ha - xb) / sinh Ha,
//   N into the bulk     = K Ha (xi - xb cosh Ha) / sinh Ha,
// so E tends to Ha / tanh Ha (about sqrt(k1 D) / kL once Ha passes 2) as xb falls to 0.
TEST_F(RateBasedReactingFilm, AReactingFilmEnhancesTheAbsorptionAsFilmTheorySays) {
  for (Int j = 1; j <= kAbsNstg; ++j) {
    SCOPED_TRACE(testing::Message() << "stage " << j);
    const Real k = film_.ni[j] / (film_.xi[j] - film_.xb[j]);
    const Real ha = std::sqrt(kRxAbsK1 * disc_.hf[j] / k), xi = disc_.xi[j], xb = disc_.xb[j];
    ASSERT_GT(k, 0.0);
    EXPECT_GT(ha, 1.0);
    EXPECT_LT(xb, 0.05 * xi);
    const Real e = disc_.ni[j] / (xi - xb) / k;
    EXPECT_GT(e, 1.5);
    EXPECT_NEAR(e, ha * (std::cosh(ha) - xb / xi) / (std::sinh(ha) * (1.0 - xb / xi)), 0.02 * e);
    EXPECT_NEAR(disc_.ni[j], k * ha * (xi * std::cosh(ha) - xb) / std::sinh(ha), 0.02 * disc_.ni[j]);
    EXPECT_NEAR(disc_.nb[j], k * ha * (xi - xb * std::cosh(ha)) / std::sinh(ha), 0.03 * disc_.nb[j]);
  }
}

// The reacting absorber's stored rate-based state: each segment's film hold-up, interface
// compositions, interface and bulk-side rates.
std::vector<Real> rxabs_stored_state(const kdx::test::HostRun& r) {
  std::vector<Real> p;
  for (Int j = 1; j <= kAbsNstg; ++j) {
    p.push_back(r.b.realv[size_t(VT_VTIDX1.i(kdx::vtidx1::HOLD_LF) + j - 2)]);
    for (int w : {18, 26, 27})
      for (Int i = 1; i <= kRxAbsNc; ++i) p.push_back(r.b.realv[size_t(VT_VTIDX1.i(w) + (j - 1) * kRxAbsNc + i - 2)]);
  }
  return p;
}

// Calculated again from the profiles it stored (its reacting positions' extents, the films'
// hold-ups and interior points among them), the reacting absorber converges to the same column;
// so it does when the block's retained reaction areas (extents, film extents and points) were
// allocated anew in between, their values lost: they are formed again from the stored column
// (extents from the rates at its state, the films' shares of them, the points at the bulk)
// without touching its rates, which already balance with its reactions.
TEST(RateBasedReactingFilmRestart, FromItsStoredProfilesTheColumnConvergesToItself) {
  for (bool anew : {false, true}) {
    SCOPED_TRACE(anew ? "reaction areas allocated anew" : "reaction areas kept");
    kdx::test::HostRun r;
    kdx::test::run_column(rxabs_table("DISCRXN", kRxAbsK1), r);
    ASSERT_EQ(r.status, 0) << r.messages;
    const std::vector<Real> first = rxabs_stored_state(r);
    // The engine's restart word: the block's stored profiles start the next calculation.
    r.b.blkctl[5] = 2;
    if (anew)
      for (Int k = 1; k <= 9; ++k) r.b.intv[size_t(VT_VTIDX1.i(kdx::vtidx1::RETAINED) + k - 1)] = 0;
    kdx::host::calculate(r.b);
    EXPECT_EQ(r.b.blkctl[4], 0) << kdx::test::message_text();
    EXPECT_EQ(UU_KDXAUD.i(kdx::uuaud::RELATION), 0);
    const std::vector<Real> again = rxabs_stored_state(r);
    ASSERT_EQ(again.size(), first.size());
    for (size_t k = 0; k < first.size(); ++k)
      EXPECT_NEAR(again[k], first[k], 1e-7 * std::max(1e-6, std::fabs(first[k]))) << k;
  }
}

// The brine stripper through the results document alone: status 0 with the audit passed; every
// component fed leaves with the products, the ions all with the stripped water; no ion enters any
// vapour or crosses any interface; every stage's liquid and every interface is neutral, though
// chloride alone would diffuse half as fast again as sodium (the film's potential holds them
// together); and on every stage with salt and a net transfer of the solvents the salt gathers at
// the interface when more solvent leaves the liquid than enters it, and is swept from it the other
// way, the two ions by the same share.
TEST(RateBasedElectrolyteFilm, IonsStayInTheLiquidAndEveryFilmIsNeutral) {
  kdx::test::HostRun r;
  toml::table t =
      toml::parse_file((std::filesystem::path(KDX_SOURCE_DIR) / "examples/brine-methanol-rate-based.toml").string());
  (*t["COLUMN"].as_table()).insert_or_assign("RB-TOL", 1e-10);
  // A tight tolerance: the final check then also holds the reboiler's phase relations with the
  // ions' vapour traces to 1e-6 (traces kept from the equilibrium start failed it at 1.6e-4).
  kdx::test::run_column(t, r, 1e-8);
  ASSERT_EQ(r.status, 0) << r.messages;
  kdx::host::Translation tr;
  tr.components = {"WATER", "METHANOL", "NA+", "CL-"};
  kdx::test::Json doc;
  const std::string text = kdx::host::results_json(r.b, tr);
  ASSERT_TRUE(kdx::test::Parser(text).parse(doc)) << text;
  EXPECT_TRUE(doc["audit"]["passed"].b);
  EXPECT_LT(doc["audit"]["dew_point"]["error"].n(), 1e-6);
  const char* ions[2] = {"NA+", "CL-"};
  for (const std::string c : {"WATER", "METHANOL", "NA+", "CL-"}) {
    Real fed = 0, out = 0;
    for (const auto& s : doc["streams"].arr) (s["kind"].str == "feed" ? fed : out) += s["flows"][c].n();
    EXPECT_NEAR(out, fed, 1e-10 * fed) << c;
  }
  for (const auto& s : doc["streams"].arr) {
    if (s["id"].str != "MEOH") continue;
    for (const char* ion : ions) EXPECT_EQ(s["flows"][ion].n(), 0.0) << ion;
  }
  Int films = 0, swept = 0, gathered = 0;
  for (const auto& st : doc["stages"].arr) {
    const Int j = Int(st["stage"].n());
    EXPECT_NEAR(st["x"]["NA+"].n(), st["x"]["CL-"].n(), 1e-14) << "stage " << j;
    if (!st.has("rate_based")) continue;
    ++films;
    const auto& rb = st["rate_based"];
    for (const char* ion : ions) {
      EXPECT_EQ(st["y"][ion].n(), 0.0) << "stage " << j << " " << ion;
      EXPECT_EQ(rb["y_interface"][ion].n(), 0.0) << "stage " << j << " " << ion;
      EXPECT_EQ(rb["transfer"][ion].n(), 0.0) << "stage " << j << " " << ion;
    }
    const Real na = rb["x_interface"]["NA+"].n(), cl = rb["x_interface"]["CL-"].n(), xb = st["x"]["NA+"].n();
    EXPECT_NEAR(na, cl, 1e-9 * std::max(na, 1e-12)) << "stage " << j;
    const Real net = rb["transfer"]["WATER"].n() + rb["transfer"]["METHANOL"].n();
    if (xb < 1e-6 || std::fabs(net) < 1e-6) continue;
    // Into the liquid the solvent carries the salt away from the interface; out of it, the salt
    // stays behind at the interface.
    const Real excess = (na - xb) / xb;
    EXPECT_LT(excess * net, 0.0) << "stage " << j;
    EXPECT_NEAR((cl - st["x"]["CL-"].n()) / st["x"]["CL-"].n(), excess, 1e-9) << "stage " << j;
    (net > 0 ? swept : gathered) += 1;
  }
  EXPECT_EQ(films, 8);
  EXPECT_GE(swept, 1);
  EXPECT_GE(gathered, 3);
}

}  // namespace

namespace {

// The absorber's gas with 5 % carbon dioxide, its acid-gas profile dump asked for.
toml::table rbabs_co2_table() {
  toml::table t = rbabs_table("RIG-RATE", 1.0);
  t.insert_or_assign("COMPONENTS",
                     toml::array{"CARBON DIOXIDE", "METHANE", "ETHANE", "PROPANE", "N-BUTANE", "N-DECANE"});
  toml::table& gas = *t["STREAMS"]["GAS"].as_table();
  gas.insert_or_assign("MOLE-FRAC", toml::table{{"CARBON DIOXIDE", 0.05}, {"METHANE", 0.75}, {"ETHANE", 0.10},
                                                {"PROPANE", 0.06}, {"N-BUTANE", 0.04}});
  t["COLUMN"].as_table()->insert_or_assign("AG-DUMP", 50);
  return t;
}

// Asked for, the rate-based solve writes the carbon dioxide and hydrogen sulphide profiles of the
// column it solved: each segment's flows, temperatures and carbon dioxide fractions, the absent
// hydrogen sulphide at 0 with efficiency 1, and the carbon dioxide efficiency of the bottom
// segment measured against the gas entering it, the feed: (y - y_in) / (K x - y_in), K the
// segment's interface K-value.
TEST(RateBasedAcidGasDump, ListsTheSolvedCarbonDioxideProfiles) {
  kdx::test::HostRun r;
  kdx::test::run_column(rbabs_co2_table(), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  const auto& h = kdx::rt::buffer(kdx::dms::kHistoryUnit);
  size_t at = h.size();
  for (size_t k = 0; k < h.size(); ++k)
    if (h[k].find("PROFILE DUMP FOR BLOCK ABSRB    - RATE-BASED") != std::string::npos) at = k;
  ASSERT_LT(at + 2 + kAbsNstg, h.size());
  const auto num = [](const std::string& l, int field) { return std::stod(l.substr(size_t(6 + 13 * field), 13)); };
  const Int nc = 6;
  for (Int j = 1; j <= kAbsNstg; ++j) {
    SCOPED_TRACE(j);
    const std::string& l = h[at + 1 + size_t(j)];
    EXPECT_EQ(std::stoi(l.substr(0, 5)), j);
    EXPECT_NEAR(num(l, 0), r.stage(109, j), 1e-6 * r.stage(109, j));  // liquid flow
    EXPECT_NEAR(num(l, 1), r.stage(112, j), 1e-6 * r.stage(112, j));  // vapour flow
    EXPECT_NEAR(num(l, 2), r.stage(107, j), 1e-4);                    // liquid temperature
    EXPECT_NEAR(num(l, 3), r.comp(123, 1, j), 1e-8);                  // carbon dioxide in the liquid
    EXPECT_NEAR(num(l, 4), r.comp(126, 1, j), 1e-8);                  // and in the vapour
    EXPECT_EQ(num(l, 6), 0.0);
    EXPECT_EQ(num(l, 7), 0.0);
    EXPECT_EQ(num(l, 8), 1.0);
    EXPECT_NEAR(num(l, 9), r.stage(1664, j), 1e-4);  // vapour temperature
  }
  const std::string& bottom = h[at + 1 + size_t(kAbsNstg)];
  const Real yin = 0.05, x = r.comp(123, 1, kAbsNstg), y = r.comp(126, 1, kAbsNstg);
  const Real k = r.b.realv[size_t(r.I(1880) + (kAbsNstg - 1) * nc - 1)];
  EXPECT_NEAR(num(bottom, 5), (y - yin) / (k * x - yin), 1e-5 * std::fabs((y - yin) / (k * x - yin)));
}

// The same absorber as an equilibrium column of Murphree stages (0.99 given for every stage) whose
// carbon dioxide efficiencies the acid-gas calculation finds from the packing (AG-DUMP = 1 asks
// for it). `maxol` limits the outside loop (NEWTON: its efficiency passes); `efficiencies` leaves
// the stage efficiencies out.
toml::table rbabs_acid_gas_table(Int maxol, bool efficiencies = true, const char* algorithm = "STANDARD") {
  toml::table t = rbabs_co2_table();
  toml::table& col = *t["COLUMN"].as_table();
  col.insert_or_assign("CALC-MODE", "EQUILIBRIUM");
  col.insert_or_assign("ALGORITHM", algorithm);
  col.insert_or_assign("EFF", "MURPHREE");
  col.insert_or_assign("AG-DUMP", 1);
  col.insert_or_assign("DAMPING", "MEDIUM");
  col.insert_or_assign("MAXOL", maxol);
  col.insert_or_assign("TOL-OL", 1e-4);
  if (efficiencies)
    col.insert_or_assign("SEG-STAGE-EFF", toml::array{toml::table{{"STAGE1", 1}, {"STAGE2", 8}, {"EFF", 0.99}}});
  return t;
}

// The carbon dioxide efficiency of each stage from the last acid-gas profile dump of the history.
std::vector<Real> rbabs_acid_gas_efficiencies() {
  const auto& h = kdx::rt::buffer(kdx::dms::kHistoryUnit);
  size_t at = h.size();
  for (size_t k = 0; k < h.size(); ++k)
    if (h[k].find("PROFILE DUMP FOR BLOCK ABSRB    - ACID GAS CALC") != std::string::npos) at = k;
  std::vector<Real> e;
  for (Int j = 1; j <= kAbsNstg && at + 1 + size_t(j) < h.size(); ++j)
    e.push_back(std::stod(h[at + 1 + size_t(j)].substr(6 + 13 * 5, 13)));
  return e;
}

// Each stage's carbon dioxide leaves in the vapour as a Murphree stage of the efficiency the last
// dump lists sends it up, y = y_in + E (K x - y_in), with K from Peng-Robinson at the stage's state
// and y_in the vapour from below (the gas feed under the bottom stage); the efficiencies are the
// calculation's (below 0.9), not the 0.99 given. `lag` bounds how far the efficiencies the column
// was last solved at may lie from those listed (a driver that updates them after its last solve).
void rbabs_expect_acid_gas_murphree_stages(const kdx::test::HostRun& r, Real lag = 0.0) {
  const std::vector<Real> e = rbabs_acid_gas_efficiencies();
  ASSERT_EQ(e.size(), size_t(kAbsNstg));
  const auto& mix = kdx::props::current();
  const Int nc = kAbsNc + 1;
  for (Int j = 1; j <= kAbsNstg; ++j) {
    SCOPED_TRACE(j);
    EXPECT_GT(e[size_t(j - 1)], 0.0);
    EXPECT_LT(e[size_t(j - 1)], 0.9);
    const size_t m = static_cast<size_t>(nc);
    std::vector<Real> x(m), y(m), lx(m), ly(m);
    for (Int i = 1; i <= nc; ++i) x[size_t(i - 1)] = r.comp(123, i, j), y[size_t(i - 1)] = r.comp(126, i, j);
    const Real t = r.stage(107, j), p = r.stage(108, j);
    ASSERT_EQ(mix.lnphi(kdx::props::Phase::Liquid, t, p, x, lx), 0);
    ASSERT_EQ(mix.lnphi(kdx::props::Phase::Vapour, t, p, y, ly), 0);
    const Real k = std::exp(lx[0] - ly[0]);
    const Real yin = j < kAbsNstg ? r.comp(126, 1, j + 1) : 0.05;
    EXPECT_NEAR(y[0], yin + e[size_t(j - 1)] * (k * x[0] - yin),
                1e-3 * std::fabs(y[0] - yin) + lag * std::fabs(k * x[0] - yin));
  }
}

// The efficiencies the acid-gas calculation finds are the column's: each stage's carbon dioxide
// leaves in the vapour as a Murphree stage of that efficiency sends it up, y = y_in + E (K x -
// y_in), with K from the property method at the stage's state and y_in the vapour from below (the
// gas feed under the bottom stage). They move by damped steps, so a column whose outside loop
// ends before they settle is not converged (-100, saying so), and without efficiencies of the
// stages the column has no Murphree model to apply them and the calculation is refused (7130)
// and the column solved at equilibrium.
TEST(RateBasedAcidGasDump, EquilibriumColumnAppliesTheAcidGasEfficienciesItFinds) {
  kdx::test::HostRun r;
  kdx::test::run_column(rbabs_acid_gas_table(100), r);
  ASSERT_EQ(r.status, 0) << r.messages;
  rbabs_expect_acid_gas_murphree_stages(r);
  kdx::test::HostRun few;
  kdx::test::run_column(rbabs_acid_gas_table(25), few);  // the column itself converged by then
  EXPECT_EQ(few.status, kdx::kNotConverged);
  EXPECT_NE(few.messages.find("THE ACID-GAS EFFICIENCIES STILL MOVE"), std::string::npos) << few.messages;
  kdx::test::HostRun bare;
  kdx::test::run_column(rbabs_acid_gas_table(100, false), bare);
  ASSERT_EQ(bare.status, 0) << bare.messages;
  EXPECT_NE(bare.messages.find("Stage or component efficiencies are required for acid-gas calculation"),
            std::string::npos)
      << bare.messages;
  for (Real ej : rbabs_acid_gas_efficiencies()) EXPECT_EQ(ej, 1.0);
}

// SUM-RATES refits the efficiencies after every inside loop, NEWTON between the solves of its
// pressure loop (their Murphree rows read them): solved, each column meets the Murphree relation on
// every stage with the efficiencies it found, NEWTON's history listing its last efficiency change
// below the tolerance. At a tight TOL-OL every driver's column passes the end-of-run audit, which
// holds its stages to the efficiencies applied (it held them to the 0.99 given, and so failed the
// bottom stage at 2e-3 in its bubble point). Held to three outside iterations (passes), whose
// damped steps cannot carry the efficiencies from 0.99 to theirs, SUM-RATES and NEWTON end -100
// saying why.
TEST(RateBasedAcidGasDump, EveryDriverAppliesTheAcidGasEfficienciesItFindsAndIsAuditedAtThem) {
  for (const char* algorithm : {"STANDARD", "SUM-RATES", "NEWTON"}) {
    SCOPED_TRACE(algorithm);
    const Real tol = 1e-5;
    toml::table t = rbabs_acid_gas_table(100, true, algorithm);
    t["COLUMN"].as_table()->insert_or_assign("TOL-OL", tol);
    kdx::test::HostRun r;
    kdx::test::run_column(t, r);
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_TRUE(UU_KDXAUD.on(kdx::uuaud::AUDITED) && UU_KDXAUD.i(kdx::uuaud::RELATION) == 0) << r.messages;
    // The last solve works at the efficiencies before the update that found them settled: a root-
    // mean-square change below TOL-OL moves no stage's by more than sqrt(NSTG) of it.
    rbabs_expect_acid_gas_murphree_stages(r, std::sqrt(Real(kAbsNstg)) * tol);
    const bool newton = std::string(algorithm) == "NEWTON";
    if (newton) {
      Real last = -1.0;
      for (const std::string& l : kdx::rt::buffer(kdx::dms::kHistoryUnit))
        if (const size_t at = l.find("EFFERR ="); at != std::string::npos) last = std::stod(l.substr(at + 8));
      EXPECT_GE(last, 0.0);
      EXPECT_LT(last, tol);
    }
    if (!newton && std::string(algorithm) != "SUM-RATES") continue;
    kdx::test::HostRun few;
    kdx::test::run_column(rbabs_acid_gas_table(3, true, algorithm), few);
    EXPECT_EQ(few.status, kdx::kNotConverged);
    EXPECT_NE(few.messages.find("THE ACID-GAS EFFICIENCIES STILL MOVE"), std::string::npos) << few.messages;
  }
}

// The absorber with an intercooler, a pumparound of 50 kmol/hr of liquid drawn from stage 4,
// cooled by 50 kW and returned to stage 2: its column takes the three-phase Newton path under
// every algorithm, whose loops refit the efficiencies from the stages' own liquid and vapour and
// the flows their neighbours pass on (the pumparound's share of stage 4's liquid goes up to stage
// 2, not down). Solved, every stage meets the Murphree relation at the efficiencies found (the
// pumparound returns liquid only, so each stage's entering vapour is the one below it), the
// pumparound stages' efficiencies differ from those of the column without it, and the audit
// passes; held to three passes the efficiencies have not settled and the run ends -100 saying so.
// The start's first Newton solve stops at its iteration limit and the driver goes on from it: the
// history says so, the block's messages (a run of status 0) carry no failure.
TEST(RateBasedAcidGasDump, ColumnWithAPumparoundRefitsItsEfficienciesOnTheThreePhaseNewtonPath) {
  for (const char* algorithm : {"NEWTON", "STANDARD"}) {
    SCOPED_TRACE(algorithm);
    const Real tol = 1e-5;
    const auto table = [&](Int maxol) {
      toml::table t = rbabs_acid_gas_table(maxol, true, algorithm);
      toml::table& col = *t["COLUMN"].as_table();
      col.insert_or_assign("TOL-OL", tol);
      col.insert_or_assign("PUMPAROUNDS", toml::array{toml::table{{"DRAW-STAGE", 4},
                                                                   {"RETURN-STAGE", 2},
                                                                   {"DRAWOFF", "PARTIAL"},
                                                                   {"PHASE", "L"},
                                                                   {"NPHASE", 1},
                                                                   {"MOLE-FLOW", "50 kmol/hr"},
                                                                   {"DUTY", "-0.05 MW"}}});
      return t;
    };
    kdx::test::HostRun r;
    kdx::test::run_column(table(100), r);
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_TRUE(UU_KDXAUD.on(kdx::uuaud::AUDITED) && UU_KDXAUD.i(kdx::uuaud::RELATION) == 0) << r.messages;
    EXPECT_EQ(r.messages.find("FAIL"), std::string::npos) << r.messages;
    bool recovered = false;
    for (const std::string& l : kdx::rt::buffer(kdx::dms::kHistoryUnit))
      recovered = recovered || l.find("THREE-PHASE NEWTON SOLVE NOT CONVERGED: ITERATION LIMIT") != std::string::npos;
    EXPECT_TRUE(recovered);
    rbabs_expect_acid_gas_murphree_stages(r, std::sqrt(Real(kAbsNstg)) * tol);
    // Stage 3 takes the cooled return from above: its efficiency is not the plain column's 0.160.
    const std::vector<Real> e = rbabs_acid_gas_efficiencies();
    ASSERT_EQ(e.size(), size_t(kAbsNstg));
    EXPECT_GT(e[2], 0.18);
    kdx::test::HostRun few;
    kdx::test::run_column(table(3), few);
    EXPECT_EQ(few.status, kdx::kNotConverged);
    EXPECT_NE(few.messages.find("THE ACID-GAS EFFICIENCIES STILL MOVE"), std::string::npos) << few.messages;
  }
}

}  // namespace

namespace {

// Weak acids in water, their dissociations equilibria on the molality scale with the ions as
// components: carbon dioxide absorbed into water with carbonic acid's two steps and water's own
// (examples/carbon-dioxide-water-rate-based.toml) as the equilibrium column that starts the film
// model, as the film model itself, and as the equilibrium column started from composition
// estimates whose hydroxide and carbonate are traces (their reactions then start in the
// exponential form, which a trace participant meets at any ratio: it came out 0 with carbonate's
// law 5 off in ln K); and hydrogen sulphide stripped from water by a reboiled column (its start
// counted the ions volatile and put the dew point 200 K up: it ended -6 or -10).
struct WeakAcidCase {
  const char* label;
  const char* file;
  const char* paragraph;
  const char* mode = nullptr;  // CALC-MODE, when not the file's
  bool estimates = false;
  const char* states = nullptr;  // RB-REAC-STATE, when not the file's
};

class RateBasedWeakAcid : public ::testing::TestWithParam<WeakAcidCase> {};

Real weak_acid_lnk(const toml::array& a, Real T) {
  Real c[4] = {0, 0, 0, 0};
  for (size_t k = 0; k < a.size() && k < 4; ++k) c[k] = *a[k].value<double>();
  return c[0] + c[1] / T + c[2] * std::log(T) + c[3] * T;
}

// The carbon dioxide the water takes up, by hand: Henry's law at the bottom stage's temperature
// for the molecular part, m = p / H with p = y P of the ideal vapour, and carbonic acid's first
// step for the bicarbonate, m_HCO3 = sqrt(K1 m x_w) (the liquid's neutrality with H+ the only
// cation; the second step and water's own ionisation are below 1e-8 of it here). The equilibrium
// column's rich water leaves in equilibrium with its bottom stage's vapour: the carbon absorbed
// from the gas is that by hand to 2e-3 (the column's Henry's law is on the molality of the
// ion-free liquid, x 1000 / MW_w, the hand's on the kilogram of water: they differ by the
// dissolved gases' share, 7e-4). The film model's rich water cannot hold more than the gas it
// meets on entering would give it, and 3 m of packing take it most of the way there.
void weak_acid_henry_by_hand(const toml::table& t, const kdx::test::Json& doc, Real mw_water) {
  const toml::array* lnh = nullptr;
  for (const auto& e : *t["CHEMISTRY"]["HENRY"].as_array())
    if (*(*e.as_table())["COMP"].value<std::string>() == "CARBON DIOXIDE") lnh = (*e.as_table())["LNH"].as_array();
  ASSERT_NE(lnh, nullptr);
  const toml::array& k1 = *t["REACTIONS"]["CARBONIC"]["STOIC"][0]["K-STOIC"].as_array();
  const auto& bottom = doc["stages"].arr.back();
  const bool film = bottom.has("rate_based");
  Real gas_co2 = 0, sweet_co2 = 0, rich_water = 0, rich_c = 0, y_in = 0, gas_p = 0;
  for (const auto& s : doc["streams"].arr) {
    const auto& f = s["flows"];
    if (s["id"].str == "GAS") gas_co2 = f["CARBON DIOXIDE"].n(), y_in = s["x"]["CARBON DIOXIDE"].n(), gas_p = s["P"].n();
    if (s["id"].str == "SWEET") sweet_co2 = f["CARBON DIOXIDE"].n();
    if (s["id"].str == "RICH")
      rich_water = f["WATER"].n(), rich_c = f["CARBON DIOXIDE"].n() + f["HCO3-"].n() + f["CO3--"].n();
  }
  EXPECT_NEAR(gas_co2 - sweet_co2, rich_c, 1e-10 * gas_co2);
  const Real T = bottom["T"].n(), xw = bottom["x"]["WATER"].n();
  const Real p = film ? y_in * gas_p : bottom["y"]["CARBON DIOXIDE"].n() * bottom["P"].n();
  const Real m = p / std::exp(weak_acid_lnk(*lnh, T));
  const Real hand = rich_water * mw_water / 1000.0 * (m + std::sqrt(std::exp(weak_acid_lnk(k1, T)) * m * xw));
  if (film) {
    EXPECT_LT(gas_co2 - sweet_co2, hand);
    EXPECT_GT(gas_co2 - sweet_co2, 0.95 * hand);
  } else {
    EXPECT_NEAR((gas_co2 - sweet_co2) / hand, 1.0, 2e-3);
  }
}

// Each ends 0 with the audit passed. On every reacting stage the liquid is neutral and meets every
// dissociation's law ln K(T) = sum nu ln c on the molality scale (water by its mole fraction) at
// the stage's liquid temperature; over the column each component fed plus what the stages'
// reactions made of it leaves with the products; the film model keeps the ions out of every vapour
// and off every interface's transfer.
TEST_P(RateBasedWeakAcid, EveryStageIsNeutralAtItsDissociationEquilibria) {
  const WeakAcidCase& k = GetParam();
  toml::table t = toml::parse_file((std::filesystem::path(KDX_SOURCE_DIR) / k.file).string());
  toml::table& col = *t["COLUMN"].as_table();
  if (k.mode) col.insert_or_assign("CALC-MODE", k.mode);
  col.insert_or_assign("RB-TOL", 1e-10);
  if (k.estimates) {
    col.insert_or_assign("X-EST", toml::array{toml::table{{"STAGE", 1},
                                                          {"X", toml::table{{"WATER", 0.99},
                                                                            {"CARBON DIOXIDE", 0.01},
                                                                            {"H+", 1e-5},
                                                                            {"HCO3-", 1e-5},
                                                                            {"OH-", 1e-12},
                                                                            {"CO3--", 1e-12}}}}});
    col.insert_or_assign(
        "Y-EST",
        toml::array{toml::table{{"STAGE", 1},
                                {"Y", toml::table{{"WATER", 0.003}, {"NITROGEN", 0.9}, {"CARBON DIOXIDE", 0.097}}}}});
  }
  if (k.states) col.insert_or_assign("RB-REAC-STATE", k.states);
  kdx::test::HostRun r;
  kdx::test::run_column(t, r, 1e-8);
  ASSERT_EQ(r.status, 0) << r.messages;
  if (k.states) {
    // Every stage reaction was solved in the state asked for.
    const Int n = UU_RDREA2.i(17);
    ASSERT_GT(n, 0);
    const Int* states = reinterpret_cast<const Int*>(DMS_PLEX + (DMS_WORK.i(kdx::dmsw::IAREA) - 1)) +
                        (KDXR_RDWORK.i(kdx::rdwork::RX_STATUS) - 1);
    for (Int q = 0; q < n; ++q) EXPECT_EQ(states[q], 2) << "reaction instance " << q + 1;
  }
  kdx::host::Translation tr;
  for (const auto& c : *t["COMPONENTS"].as_array()) tr.components.push_back(*c.value<std::string>());
  kdx::test::Json doc;
  const std::string text = kdx::host::results_json(r.b, tr);
  ASSERT_TRUE(kdx::test::Parser(text).parse(doc)) << text;
  EXPECT_TRUE(doc["audit"]["passed"].b);
  std::map<std::string, Real> charge;
  for (const auto& [ion, z] :
       std::map<std::string, Real>{{"H+", 1}, {"HS-", -1}, {"HCO3-", -1}, {"OH-", -1}, {"CO3--", -2}})
    if (std::find(tr.components.begin(), tr.components.end(), ion) != tr.components.end()) charge[ion] = z;
  const toml::table& reacting = *(*col["REAC-STAGES"].as_array())[0].as_table();
  const Int first = *reacting["STAGE1"].value<Int>(), last = *reacting["STAGE2"].value<Int>();
  const Real mw_water = kdx::props::current().mw(0);
  Int checked = 0;
  for (const auto& st : doc["stages"].arr) {
    const Int j = Int(st["stage"].n());
    if (j < first || j > last) continue;
    ++checked;
    const auto& x = st["x"];
    Real q = 0, ions = 0;
    for (const auto& [ion, z] : charge) q += z * x[ion].n(), ions += std::fabs(z) * x[ion].n();
    EXPECT_LT(std::fabs(q), 1e-12 * ions) << "stage " << j;
    const Real T = st["T"].n(), W = x["WATER"].n() * mw_water / 1000.0;
    for (const auto& rx : *t["REACTIONS"][k.paragraph]["STOIC"].as_array()) {
      const toml::table& s = *rx.as_table();
      const toml::array& a = *s["K-STOIC"].as_array();
      const Real lnk = *a[0].value<double>() + *a[1].value<double>() / T + *a[2].value<double>() * std::log(T) +
                       *a[3].value<double>() * T;
      Real sum = 0;
      for (const auto& [c, nu] : *s["COEF"].as_table()) {
        const Real xc = x[std::string(c.str())].n();
        sum += *nu.value<double>() * std::log(c.str() == "WATER" ? xc : xc / W);
      }
      EXPECT_NEAR(sum, lnk, 1e-6) << "stage " << j;
    }
    if (!st.has("rate_based")) continue;
    for (const auto& [ion, z] : charge) {
      EXPECT_EQ(st["y"][ion].n(), 0.0) << "stage " << j << " " << ion;
      EXPECT_EQ(st["rate_based"]["transfer"][ion].n(), 0.0) << "stage " << j << " " << ion;
    }
  }
  EXPECT_EQ(checked, last - first + 1);
  // The solve holds each stage's balance to a share of the column's flows: an ion at 1e-13 of
  // them closes to that share, not to its own.
  Real total = 0;
  for (const auto& s : doc["streams"].arr) total += s["kind"].str == "feed" ? s["flow"].n() : 0.0;
  for (const std::string& c : tr.components) {
    Real fed = 0, out = 0, made = 0;
    for (const auto& s : doc["streams"].arr) (s["kind"].str == "feed" ? fed : out) += s["flows"][c].n();
    for (const auto& st : doc["stages"].arr) made += st["generation"][c].n();
    EXPECT_NEAR(fed + made, out, 1e-10 * std::max(fed, out) + 1e-15 * total) << c;
    if (charge.count(c)) {
      EXPECT_GT(out, 0.0) << c;
    }
  }
  // Mass too, to round-off: the ions weigh what their molecules gave up (HS- at 33.07 left the
  // hydrogen sulphide stripper 5e-10 off).
  Real mass_in = 0, mass_out = 0;
  for (const auto& s : doc["streams"].arr) (s["kind"].str == "feed" ? mass_in : mass_out) += s["mass_flow"].n();
  EXPECT_NEAR(mass_out, mass_in, 1e-13 * mass_in);
  if (t["CHEMISTRY"]["HENRY"].as_array()) weak_acid_henry_by_hand(t, doc, mw_water);
}

constexpr const char* kWeakAcidCo2 = "examples/carbon-dioxide-water-rate-based.toml";

// Henry's law without ions: the carbon dioxide absorber's gases into plain water (its
// dissociations left out), as an equilibrium column under NEWTON and under the inside-out
// absorber form. Both take up what Kremser's equation gives for six stages with the absorption
// factor L / (K V) of the feeds' flows, K = H (1000 / MW_w) / P at the column's mean temperature
// (to 2 %: the flows and temperature vary a little down the column), and agree with each other
// to the outside loop's tolerance.
TEST(HenryAbsorber, InsideOutAndNewtonTakeUpWhatKremserGives) {
  Real taken[2] = {0, 0};
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form == 0 ? "NEWTON" : "STANDARD, absorber");
    toml::table t = toml::parse_file((std::filesystem::path(KDX_SOURCE_DIR) / kWeakAcidCo2).string());
    t.insert_or_assign("COMPONENTS", toml::array{"WATER", "NITROGEN", "CARBON DIOXIDE"});
    t.erase("REACTIONS");
    toml::table& col = *t["COLUMN"].as_table();
    col.erase("REAC-STAGES"), col.erase("INTERNALS");
    col.insert_or_assign("CALC-MODE", "EQUILIBRIUM");
    if (form == 1) col.insert_or_assign("ALGORITHM", "STANDARD"), col.insert_or_assign("ABSORBER", "YES");
    kdx::test::HostRun r;
    kdx::test::run_column(t, r);
    ASSERT_EQ(r.status, 0) << r.messages;
    kdx::host::Translation tr;
    tr.components = {"WATER", "NITROGEN", "CARBON DIOXIDE"};
    kdx::test::Json doc;
    const std::string text = kdx::host::results_json(r.b, tr);
    ASSERT_TRUE(kdx::test::Parser(text).parse(doc)) << text;
    EXPECT_TRUE(doc["audit"]["passed"].b);
    Real T = 0, gas = 0;
    for (const auto& st : doc["stages"].arr) T += st["T"].n() / Real(doc["stages"].arr.size());
    for (const auto& s : doc["streams"].arr) {
      if (s["id"].str == "RICH") taken[form] = s["flows"]["CARBON DIOXIDE"].n();
      if (s["id"].str == "GAS") gas = s["flows"]["CARBON DIOXIDE"].n();
    }
    const toml::array* lnh = nullptr;
    for (const auto& e : *t["CHEMISTRY"]["HENRY"].as_array())
      if (*(*e.as_table())["COMP"].value<std::string>() == "CARBON DIOXIDE") lnh = (*e.as_table())["LNH"].as_array();
    ASSERT_NE(lnh, nullptr);
    const Real K = std::exp(weak_acid_lnk(*lnh, T)) * 1000.0 / kdx::props::current().mw(0) / 1.0e6;
    const Real A = 500.0 / (K * 100.0), kremser = (std::pow(A, 7) - A) / (std::pow(A, 7) - 1);
    EXPECT_NEAR(taken[form] / (kremser * gas), 1.0, 0.02);
  }
  EXPECT_NEAR(taken[1] / taken[0], 1.0, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, RateBasedWeakAcid,
    ::testing::Values(WeakAcidCase{"EquilibriumStart", kWeakAcidCo2, "CARBONIC", "EQUILIBRIUM"},
                      WeakAcidCase{"FilmModel", kWeakAcidCo2, "CARBONIC"},
                      WeakAcidCase{"FilmModelInProductForm", kWeakAcidCo2, "CARBONIC", nullptr, false, "INACTIVE"},
                      WeakAcidCase{"EquilibriumFromTraceEstimates", kWeakAcidCo2, "CARBONIC", "EQUILIBRIUM", true},
                      WeakAcidCase{"ReboiledStripper", "tests/cases/columns/hydrogen-sulfide-stripper.toml", "ACID"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
