// Vapour-fraction and isothermal flashes on the cubic equations of state at pressure. Every
// bubble and dew point is checked against a saturation point computed here on its own: plain
// substitution on the incipient phase at fixed T, secant on T, started near the answer. An
// answer with every K = 1 (both phases the feed itself) is never accepted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/flash/flash.h"
#include "engine/props/thermo.h"
#include "tests/unit/engine/flash/model.h"

namespace props = kdx::props;
using kdx::flash::fixture::tp;
using kdx::flash::fixture::vfp;

// Inside the library's namespace, so that its names win over those another test file of a batch
// brings in.
namespace kdx::flash {

namespace {

constexpr double kBar = 1e5;

struct Loaded {
  props::Mixture m;
  std::unique_ptr<Thermo> t;
};

Loaded load(const std::vector<std::string>& names, const std::string& method) {
  Loaded l;
  std::string error;
  EXPECT_EQ(props::load(names, method, l.m, error), props::kOk) << error;
  l.t = thermo_of(l.m);
  return l;
}

double max_abs_lnK(const Result& r, const std::vector<double>& z) {
  double m = 0;
  for (size_t i = 0; i < z.size(); ++i)
    if (z[i] > 0 && r.K[i] > 0) m = std::max(m, std::fabs(std::log(r.K[i])));
  return m;
}

// Saturation temperature of feed z at P: the incipient phase (vapour at a bubble point, liquid at
// a dew point) by substitution at each T, then a secant step on T for sum(incipient) = 1.
// Returns 0 when it does not settle, or settles on the trivial solution.
double oracle(const Thermo& t, const std::vector<double>& z, double P, bool bubble, double T0) {
  const size_t n = z.size();
  std::vector<double> lnK(n), fz(n), fw(n), w(n);
  for (size_t i = 0; i < n; ++i)
    lnK[i] = std::log(t.pc(int(i)) / P) + 5.373 * (1 + t.omega(int(i))) * (1 - t.tc(int(i)) / T0);
  auto g = [&](double T, double& out) {
    for (int it = 0; it < 2000; ++it) {
      double s = 0;
      for (size_t i = 0; i < n; ++i) s += w[i] = z[i] * std::exp(bubble ? lnK[i] : -lnK[i]);
      for (double& v : w) v /= s;
      if (!t.lnphi(Phase::Liquid, T, P, bubble ? z.data() : w.data(), fz.data())) return false;
      if (!t.lnphi(Phase::Vapour, T, P, bubble ? w.data() : z.data(), fw.data())) return false;
      double change = 0;
      for (size_t i = 0; i < n; ++i) {
        const double k = fz[i] - fw[i];
        change = std::max(change, std::fabs(k - lnK[i]));
        lnK[i] = k;
      }
      if (change < 1e-13) break;
    }
    double s = 0;
    for (size_t i = 0; i < n; ++i) s += z[i] * std::exp(bubble ? lnK[i] : -lnK[i]);
    out = std::log(s);
    return true;
  };
  double Ta = T0, Tb = T0 + 0.5, ga = 0, gb = 0;
  if (!g(Ta, ga) || !g(Tb, gb)) return 0.0;
  for (int it = 0; it < 60 && std::fabs(gb) > 1e-13; ++it) {
    if (gb == ga) return 0.0;
    const double Tn = Tb - gb * (Tb - Ta) / (gb - ga);
    Ta = Tb;
    ga = gb;
    Tb = std::clamp(Tn, Ta - 20.0, Ta + 20.0);
    if (!g(Tb, gb)) return 0.0;
  }
  double m = 0;
  for (double v : lnK) m = std::max(m, std::fabs(v));
  return std::fabs(gb) < 1e-10 && m > 1e-3 ? Tb : 0.0;
}

struct Case {
  const char* label;
  const char* method;
  std::vector<std::string> names;
  std::vector<double> z;
  double bar;
  double bubble, dew;  // K, the neighbourhood the reference starts from
};

std::string name_of(const ::testing::TestParamInfo<Case>& info) { return info.param.label; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class SaturationPoints : public ::testing::TestWithParam<Case> {};

// Bubble and dew points of multicomponent mixtures from 1 to 30 bar agree with the reference
// to 1e-6 K, and their K-values are those of two distinct phases.
TEST_P(SaturationPoints, AgreeWithTheIndependentReference) {
  const Case& c = GetParam();
  Loaded l = load(c.names, c.method);
  for (const bool bubble : {true, false}) {
    const double Tref = oracle(*l.t, c.z, c.bar * kBar, bubble, bubble ? c.bubble : c.dew);
    ASSERT_GT(Tref, 0.0) << (bubble ? "bubble" : "dew") << ": the reference did not settle";
    EXPECT_NEAR(Tref, bubble ? c.bubble : c.dew, 1.0) << (bubble ? "bubble" : "dew");
    Result r = flash(*l.t, c.z, vfp(bubble ? 0.0 : 1.0, c.bar * kBar));
    ASSERT_EQ(r.code, OK) << (bubble ? "bubble" : "dew");
    EXPECT_NEAR(r.T, Tref, 1e-6) << (bubble ? "bubble" : "dew");
    EXPECT_GT(max_abs_lnK(r, c.z), 1e-2) << "every K is 1";
  }
}

const std::vector<std::string> kC3C5 = {"propane", "n-butane", "n-pentane"};
const std::vector<std::string> kC2C5 = {"ethane", "propane", "n-butane", "n-pentane"};
const std::vector<std::string> kBTX = {"benzene", "toluene", "p-xylene"};
const std::vector<std::string> kC3s = {"propylene", "propane"};

INSTANTIATE_TEST_SUITE_P(
    EquationsOfState, SaturationPoints,
    ::testing::Values(
        Case{"PR_C3C5_1bar", "PENG-ROB", kC3C5, {0.3, 0.4, 0.3}, 1, 253.7, 284.2},
        Case{"PR_C3C5_10bar", "PENG-ROB", kC3C5, {0.3, 0.4, 0.3}, 10, 337.4, 360.9},
        Case{"PR_C3C5_20bar", "PENG-ROB", kC3C5, {0.3, 0.4, 0.3}, 20, 374.7, 392.9},
        Case{"PR_C3C5_30bar", "PENG-ROB", kC3C5, {0.3, 0.4, 0.3}, 30, 400.8, 413.5},
        Case{"SRK_C3C5_1bar", "RK-SOAVE", kC3C5, {0.3, 0.4, 0.3}, 1, 253.9, 284.7},
        Case{"SRK_C3C5_10bar", "RK-SOAVE", kC3C5, {0.3, 0.4, 0.3}, 10, 336.9, 360.5},
        Case{"SRK_C3C5_20bar", "RK-SOAVE", kC3C5, {0.3, 0.4, 0.3}, 20, 374.3, 392.6},
        Case{"SRK_C3C5_30bar", "RK-SOAVE", kC3C5, {0.3, 0.4, 0.3}, 30, 400.7, 413.5},
        Case{"PR_C2C5_1bar", "PENG-ROB", kC2C5, {0.1, 0.3, 0.3, 0.3}, 1, 229.5, 282.8},
        Case{"PR_C2C5_10bar", "PENG-ROB", kC2C5, {0.1, 0.3, 0.3, 0.3}, 10, 315.1, 357.1},
        Case{"PR_C2C5_20bar", "PENG-ROB", kC2C5, {0.1, 0.3, 0.3, 0.3}, 20, 354.1, 387.6},
        Case{"PR_C2C5_30bar", "PENG-ROB", kC2C5, {0.1, 0.3, 0.3, 0.3}, 30, 381.9, 406.7},
        Case{"SRK_C2C5_1bar", "RK-SOAVE", kC2C5, {0.1, 0.3, 0.3, 0.3}, 1, 229.6, 283.2},
        Case{"SRK_C2C5_10bar", "RK-SOAVE", kC2C5, {0.1, 0.3, 0.3, 0.3}, 10, 314.6, 356.8},
        Case{"SRK_C2C5_20bar", "RK-SOAVE", kC2C5, {0.1, 0.3, 0.3, 0.3}, 20, 353.7, 387.3},
        Case{"SRK_C2C5_30bar", "RK-SOAVE", kC2C5, {0.1, 0.3, 0.3, 0.3}, 30, 381.8, 406.8},
        Case{"PR_BTX_1bar", "PENG-ROB", kBTX, {0.4, 0.3, 0.3}, 1, 371.9, 387.7},
        Case{"PR_BTX_10bar", "PENG-ROB", kBTX, {0.4, 0.3, 0.3}, 10, 479.6, 491.2},
        Case{"PR_BTX_20bar", "PENG-ROB", kBTX, {0.4, 0.3, 0.3}, 20, 526.1, 534.9},
        Case{"PR_BTX_30bar", "PENG-ROB", kBTX, {0.4, 0.3, 0.3}, 30, 557.7, 563.9},
        Case{"SRK_BTX_1bar", "RK-SOAVE", kBTX, {0.4, 0.3, 0.3}, 1, 372.2, 388.1},
        Case{"SRK_BTX_10bar", "RK-SOAVE", kBTX, {0.4, 0.3, 0.3}, 10, 478.9, 490.5},
        Case{"SRK_BTX_20bar", "RK-SOAVE", kBTX, {0.4, 0.3, 0.3}, 20, 525.4, 534.3},
        Case{"SRK_BTX_30bar", "RK-SOAVE", kBTX, {0.4, 0.3, 0.3}, 30, 557.3, 563.6},
        // Propylene and propane boil 0.2 K apart: the vapour measure's slope jumps a
        // hundredfold at the bubble point, which the temperature search must still reach.
        Case{"PR_C3split_10bar", "PENG-ROB", kC3s, {0.6, 0.4}, 10, 294.6, 294.9},
        Case{"PR_C3split_15bar", "PENG-ROB", kC3s, {0.6, 0.4}, 15, 311.3, 311.5},
        Case{"PR_C3split_18bar", "PENG-ROB", kC3s, {0.6, 0.4}, 18, 319.4, 319.6},
        Case{"PR_C3split_20bar", "PENG-ROB", kC3s, {0.6, 0.4}, 20, 324.2, 324.4}),
    name_of);

}  // namespace

namespace {

// Saturation temperature of a pure component at P, where ln phi of the liquid and vapour
// roots are equal: a scan upward in 0.01 K steps over the temperatures where the equation has
// both roots, then bisection; 0 when no such crossing exists (the roots merge first).
double pure_oracle(const Thermo& t, double P) {
  auto g = [&](double T, bool& two) {
    double fl = 0, fv = 0, hl = 0, hv = 0, x = 1.0;
    t.lnphi(Phase::Liquid, T, P, &x, &fl);
    t.lnphi(Phase::Vapour, T, P, &x, &fv);
    t.enthalpy(Phase::Liquid, T, P, &x, hl);
    t.enthalpy(Phase::Vapour, T, P, &x, hv);
    two = hl != hv;  // two roots of the cubic
    return fl - fv;
  };
  bool two_a = false, two_b = false;
  double Ta = 0.5 * t.tc(0), ga = g(Ta, two_a);
  for (double Tb = Ta + 0.01; Tb < t.tc(0); Ta = Tb, ga = g(Ta, two_a), Tb += 0.01) {
    const double gb = g(Tb, two_b);
    if (!(two_a && two_b && ga < 0 && gb >= 0)) continue;
    for (int it = 0; it < 60; ++it) {
      const double Tm = 0.5 * (Ta + Tb);
      bool two = false;
      const double gm = g(Tm, two);
      if (!two) return 0.0;
      (gm < 0 ? Ta : Tb) = Tm;
    }
    return 0.5 * (Ta + Tb);
  }
  return 0.0;
}

}  // namespace

// A pure component boils at its vapour pressure up to its critical point; above its critical
// pressure it never boils, and the flash says so with a failure and a message, no number.
TEST(EosFlash, PureComponentNearAndAboveItsCriticalPoint) {
  for (const char* method : {"PENG-ROB", "RK-SOAVE"}) {
    Loaded l = load({"propane"}, method);
    const double tc = l.m.tc(0), pc = l.m.pc(0);
    for (double ratio : {0.5, 0.9, 0.99}) {
      const double P = ratio * pc;
      const double Tref = pure_oracle(*l.t, P);
      ASSERT_GT(Tref, 0.0) << method << " " << ratio;
      ASSERT_LT(Tref, tc);
      for (double vf : {0.0, 1.0}) {
        Result r = flash(*l.t, {1.0}, vfp(vf, P));
        ASSERT_EQ(r.code, OK) << method << " " << ratio << " vf " << vf;
        EXPECT_NEAR(r.T, Tref, 1e-6) << method << " " << ratio;
      }
    }
    for (double ratio : {1.05, 1.5, 3.0}) {
      for (double vf : {0.0, 0.5, 1.0}) {
        Result r = flash(*l.t, {1.0}, vfp(vf, ratio * pc));
        EXPECT_EQ(r.code, NO_SOLUTION) << method << " " << ratio << " vf " << vf << " T " << r.T;
        EXPECT_FALSE(r.message.empty());
        EXPECT_TRUE(r.y.empty()) << "no state is reported";
      }
    }
  }
}

// A one-phase state is named by the equation of state: below the bubble point a liquid, above
// the dew point a vapour, whatever the mole-averaged critical temperature says (benzene and
// toluene at 1 bar and 550 K lie below it and are a vapour).
TEST(EosFlash, OnePhaseIsNamedByTheEquationOfState) {
  for (const char* method : {"PENG-ROB", "RK-SOAVE"}) {
    Loaded l = load({"benzene", "toluene"}, method);
    const std::vector<double> z = {0.5, 0.5};
    const double P = 1e5;
    const double tb = oracle(*l.t, z, P, true, 365.0), td = oracle(*l.t, z, P, false, 370.0);
    ASSERT_GT(tb, 0.0);
    ASSERT_GT(td, tb);
    for (double T = 250.0; T <= 800.0; T += 10.0) {
      Result r = flash(*l.t, z, tp(T, P));
      ASSERT_EQ(r.code, OK) << method << " " << T;
      const double expected = T < tb ? 0.0 : T > td ? 1.0 : r.vf;
      EXPECT_EQ(r.vf, expected) << method << " " << T;
      EXPECT_TRUE(T < tb || T > td || (r.vf > 0.0 && r.vf < 1.0)) << method << " " << T;
    }
    // A pure component too, also where its equation has a single root.
    Loaded c3 = load({"propane"}, method);
    const double P3 = 0.5 * c3.m.pc(0), ts = pure_oracle(*c3.t, P3);
    ASSERT_GT(ts, 0.0);
    for (double T = 200.0; T <= 600.0; T += 10.0) {
      Result r = flash(*c3.t, {1.0}, tp(T, P3));
      ASSERT_EQ(r.code, OK) << method << " " << T;
      EXPECT_EQ(r.vf, T < ts ? 0.0 : 1.0) << method << " propane " << T;
    }
  }
}

// A liquid above its bubble point is not two liquids: the equation of state gives a trial phase
// of its incipient vapour's composition the vapour root as its "liquid" root, and the liquid-liquid
// split took that vapour for a second liquid (a steam stripper's top stages under 3P-NONIDEAL
// carried their vapour down so). Below the bubble point the liquid is one too; a water and
// n-hexane liquid at 30 C, two liquids by any method, still splits into two liquids.
TEST(EosFlash, ALiquidAboveItsBubblePointIsNotSplitIntoTwoLiquids) {
  Loaded l = load({"propane", "n-decane"}, "PENG-ROB");
  const std::vector<double> z = {0.3, 0.7};
  const double P = 10 * kBar, tb = oracle(*l.t, z, P, true, 420.0);
  ASSERT_GT(tb, 0.0);
  for (double dT : {-5.0, 2.0, 10.0, 30.0}) {
    const Result r = liquid_split(*l.t, z, tb + dT, P);
    ASSERT_EQ(r.code, OK) << dT;
    EXPECT_EQ(r.beta1, 1.0) << dT << " K from the bubble point: liquid 2 " << r.x2[0] << " propane";
  }
  Loaded w = load({"water", "n-hexane"}, "PENG-ROB");
  const Result r = liquid_split(*w.t, {0.5, 0.5}, 303.15, 1.01325e5);
  ASSERT_EQ(r.code, OK);
  EXPECT_GT(std::min(r.beta1, r.beta2), 0.3);
  EXPECT_GT(std::fabs(r.x1[0] - r.x2[0]), 0.9);
}

// The light-hydrocarbon example's feed (propane to n-pentane, Peng-Robinson) at 17 bar boils at
// about 363.5 K; a liquefied gas of nitrogen to n-butane at 20 bar at about 227.2 K, not at the
// 100-odd K where its phases would merge. Both checked against the reference as well.
TEST(EosFlash, ExampleFeedsBoilWhereTheyShould) {
  struct Feed {
    std::vector<std::string> names;
    std::vector<double> z;
    double bar, bubble;
  };
  const Feed feeds[] = {
      {{"propane", "isobutane", "n-butane", "isopentane", "n-pentane"}, {30, 15, 25, 15, 15}, 17.0, 363.5},
      {{"nitrogen", "methane", "ethane", "propane", "isobutane", "n-butane"},
       {0.02, 0.1, 0.2, 0.3, 0.18, 0.2},
       20.0,
       227.2},
  };
  for (const Feed& f : feeds) {
    Loaded l = load(f.names, "PENG-ROB");
    std::vector<double> z = f.z;
    double s = 0;
    for (double v : z) s += v;
    for (double& v : z) v /= s;
    Result r = flash(*l.t, z, vfp(0.0, f.bar * kBar));
    ASSERT_EQ(r.code, OK);
    EXPECT_NEAR(r.T, f.bubble, 0.5);
    EXPECT_NEAR(r.T, oracle(*l.t, z, f.bar * kBar, true, f.bubble), 1e-6);
    EXPECT_GT(max_abs_lnK(r, z), 1e-2);
  }
}

// A free-water flash of a naphtha with a little water, well below its bubble point (60 C at
// 12 bar, Peng-Robinson): the liquid has no vapour root, so both phases' coefficients at its
// composition are the one root's; the flash must not settle on the vapour as the liquid itself
// (a split any vapour fraction satisfies, about half of it here). It is all liquid; hotter, at
// its bubble point with free water, it boils, and there the vapour is not the liquid.
TEST(EosFlash, FreeWaterFlashOfASubcooledNaphthaMakesNoVapour) {
  Loaded l = load({"propane", "isobutane", "n-butane", "isopentane", "n-pentane", "n-hexane", "water"}, "PENG-ROB");
  const std::vector<double> z = {0.10, 0.08, 0.15, 0.12, 0.15, 0.38, 0.02};
  Spec s = tp(333.15, 12.0 * kBar);
  s.water = 1;
  Result r = flash(*l.t, z, s);
  ASSERT_EQ(r.code, OK);
  EXPECT_EQ(r.vf, 0.0);
  Spec b = vfp(0.0, 12.0 * kBar);
  b.water = 1;
  Result boil = flash(*l.t, z, b);
  ASSERT_EQ(boil.code, OK);
  EXPECT_GT(boil.T, 333.15 + 10.0);
  EXPECT_GT(max_abs_lnK(boil, z), 1e-2);
}

// Many feeds, pressures and vapour fractions on both equations of state: each answer is two
// distinct phases in equilibrium (equal fugacities, K not all 1, the vapour fraction asked
// for), or a failure with a message and no state.
TEST(EosFlash, SweepGivesRealAnswersOrFailures) {
  const struct {
    std::vector<std::string> names;
    std::vector<double> z;
  } feeds[] = {
      {{"methane", "ethane", "propane", "n-butane"}, {0.1, 0.2, 0.3, 0.4}},
      {{"propane", "isobutane", "n-butane", "isopentane", "n-pentane"}, {0.3, 0.15, 0.25, 0.15, 0.15}},
      {{"benzene", "toluene"}, {0.5, 0.5}},
      {{"nitrogen", "methane", "n-hexane"}, {0.05, 0.45, 0.5}},
      {{"ethane", "n-heptane"}, {0.7, 0.3}},
  };
  int answers = 0, failures = 0;
  for (const char* method : {"PENG-ROB", "RK-SOAVE"}) {
    for (const auto& f : feeds) {
      Loaded l = load(f.names, method);
      const size_t n = f.z.size();
      for (double bar : {1.0, 5.0, 10.0, 20.0, 30.0, 45.0, 60.0, 90.0}) {
        for (double vf : {0.0, 0.5, 1.0}) {
          const std::string where = std::string(method) + " " + f.names[0] + "... " + std::to_string(bar) +
                                    " bar vf " + std::to_string(vf);
          Result r = flash(*l.t, f.z, vfp(vf, bar * kBar));
          if (r.code != OK) {
            ++failures;
            EXPECT_NE(r.code, WARNING) << where;
            if (r.code == NO_SOLUTION) {
              EXPECT_FALSE(r.message.empty()) << where;
              EXPECT_TRUE(r.y.empty()) << where;
            }
            continue;
          }
          ++answers;
          EXPECT_GT(max_abs_lnK(r, f.z), 1e-3) << where << " T " << r.T;
          EXPECT_NEAR(r.vf, vf, 1e-8) << where;
          std::vector<double> fl(n), fv(n);
          ASSERT_TRUE(l.t->lnphi(Phase::Liquid, r.T, r.P, r.x1.data(), fl.data()));
          ASSERT_TRUE(l.t->lnphi(Phase::Vapour, r.T, r.P, r.y.data(), fv.data()));
          for (size_t i = 0; i < n; ++i)
            EXPECT_NEAR(std::log(r.x1[i]) + fl[i], std::log(r.y[i]) + fv[i], 1e-7) << where << " component " << i;
        }
      }
    }
  }
  EXPECT_GT(answers, failures);
}

// Close-boiling pairs keep a two-phase band a few hundredths of a kelvin wide up to near their
// critical pressure (propylene-propane about 44 bar, ethane-propane about 50 bar on these
// equations with no interaction parameter): the bubble and dew points are found there up to 90 %
// of it. At each the incipient phase is z*K (bubble) or z/K (dew), its amounts sum to 1, its
// fugacities equal the feed's, and the points lie between the pure components' boiling points.
TEST(EosFlash, CloseBoilingPairsSaturateNearTheirCriticalPressure) {
  const struct {
    std::vector<std::string> names;
    std::vector<double> z;
    std::vector<double> bars;
  } pairs[] = {
      {{"propylene", "propane"}, {0.5, 0.5}, {15.0, 25.0, 35.0, 40.0}},
      {{"propylene", "propane"}, {0.9, 0.1}, {15.0, 30.0, 40.0}},
      {{"propylene", "propane"}, {0.1, 0.9}, {15.0, 30.0, 38.0}},
      {{"ethane", "propane"}, {0.5, 0.5}, {15.0, 30.0, 40.0, 45.0}},
  };
  for (const char* method : {"PENG-ROB", "RK-SOAVE"}) {
    for (const auto& pr : pairs) {
      Loaded l = load(pr.names, method);
      Loaded a = load({pr.names[0]}, method), b = load({pr.names[1]}, method);
      for (double bar : pr.bars) {
        const double P = bar * kBar;
        const std::string where = std::string(method) + " " + pr.names[0] + " " + std::to_string(pr.z[0]) + " at " +
                                  std::to_string(bar) + " bar";
        // The pure components' boiling points (their flash is checked against the reference
        // above); above the heavy one's critical pressure its critical temperature bounds instead.
        const Result ra = flash(*a.t, {1.0}, vfp(0.0, P)), rb = flash(*b.t, {1.0}, vfp(0.0, P));
        ASSERT_EQ(ra.code, OK) << where;
        const double t_light = ra.T, t_heavy = P < b.m.pc(0) ? rb.T : b.m.tc(0);
        ASSERT_TRUE(P >= b.m.pc(0) || rb.code == OK) << where;
        ASSERT_GT(t_heavy, t_light) << where;
        double t_sat[2] = {0, 0};
        for (const bool bubble : {true, false}) {
          Result r = flash(*l.t, pr.z, vfp(bubble ? 0.0 : 1.0, P));
          ASSERT_EQ(r.code, OK) << where << (bubble ? " bubble: " : " dew: ") << r.message;
          t_sat[bubble ? 0 : 1] = r.T;
          EXPECT_GT(max_abs_lnK(r, pr.z), 1e-3) << where << " every K is 1";
          std::vector<double> w(2), fz(2), fw(2);
          double sum = 0;
          for (size_t i = 0; i < 2; ++i) sum += w[i] = bubble ? pr.z[i] * r.K[i] : pr.z[i] / r.K[i];
          EXPECT_NEAR(sum, 1.0, 1e-8) << where << (bubble ? " bubble" : " dew");
          for (double& v : w) v /= sum;
          const Phase feed = bubble ? Phase::Liquid : Phase::Vapour, other = bubble ? Phase::Vapour : Phase::Liquid;
          ASSERT_TRUE(l.t->lnphi(feed, r.T, P, pr.z.data(), fz.data()));
          ASSERT_TRUE(l.t->lnphi(other, r.T, P, w.data(), fw.data()));
          for (size_t i = 0; i < 2; ++i)
            EXPECT_NEAR(std::log(pr.z[i]) + fz[i], std::log(w[i]) + fw[i], 1e-8)
                << where << (bubble ? " bubble" : " dew") << " component " << i;
        }
        EXPECT_GT(t_sat[0], t_light) << where;
        EXPECT_LT(t_sat[0], t_sat[1]) << where;
        EXPECT_LT(t_sat[1], t_heavy) << where;
      }
    }
  }
}

}  // namespace kdx::flash
