// The property system's limits: no property above the engine's upper temperature bound, the
// ideal-gas enthalpy and entropy integrals in closed form where the heat capacity allows, and
// binary-pair tables only for the methods that use pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/flash.h"
#include "engine/props/mixdata.h"
#include "engine/props/thermo.h"

using namespace kdx::props;

namespace {

Mixture must_load(const std::vector<std::string>& names, const std::string& method) {
  Mixture m;
  std::string error;
  EXPECT_EQ(load(names, method, m, error), kOk) << error;
  return m;
}

// Simpson's rule with many panels: an independent integral of the heat capacity.
template <class F>
double simpson(F f, double a, double b, int panels = 20000) {
  const double h = (b - a) / panels;
  double s = f(a) + f(b);
  for (int k = 1; k < panels; ++k) s += (k % 2 ? 4.0 : 2.0) * f(a + k * h);
  return s * h / 3.0;
}

}  // namespace

// Above the upper bound every property call is refused with its own status (before any
// integral is cut up), the accessors answer 0, and a flash says why it refuses.
TEST(PropsLimits, TemperatureAboveTheUpperBoundIsRefused) {
  Mixture m = must_load({"benzene", "toluene"}, "PENG-ROB");
  const std::vector<double> x = {0.5, 0.5};
  const double top = temperature_limit();
  EXPECT_EQ(top, kdx::dms::kTempUpper);
  for (double T : {top * 1.0001, 1e10, 5e11, 1e300}) {
    double h = 1, s = 1, v = 1;
    std::vector<double> lp(2);
    EXPECT_EQ(m.enthalpy(Phase::Vapour, T, 1e5, x, h), kOutOfRange) << T;
    EXPECT_EQ(m.entropy(Phase::Liquid, T, 1e5, x, s), kOutOfRange) << T;
    EXPECT_EQ(m.volume(Phase::Vapour, T, 1e5, x, v), kOutOfRange) << T;
    EXPECT_EQ(m.lnphi(Phase::Liquid, T, 1e5, x, lp), kOutOfRange) << T;
    EXPECT_EQ(m.h_ig(0, T), 0.0) << T;
  }
  double h = 0;
  EXPECT_EQ(m.enthalpy(Phase::Vapour, top, 1e5, x, h), kOk);
  EXPECT_TRUE(std::isfinite(h));

  auto t = kdx::flash::thermo_of(m);
  kdx::flash::Spec s;
  s.kind = kdx::flash::Kind::TP;
  s.T = 1e10;
  s.P = 1e5;
  kdx::flash::Result r = kdx::flash::flash(*t, x, s);
  EXPECT_EQ(r.code, kdx::flash::BAD_INPUT);
  EXPECT_NE(r.message.find("outside"), std::string::npos) << r.message;
}

// The ideal-gas enthalpy and entropy are the integrals of cp and cp/T from 298.15 K, inside the
// correlation's range and far beyond it (where cp continues linearly, then levels at its floor).
TEST(PropsLimits, IdealGasIntegralsMatchAnIndependentQuadrature) {
  Mixture m = must_load({"methane", "benzene", "water", "hydrogen"}, "IDEAL");
  for (int i = 0; i < m.nc(); ++i) {
    const double h0 = m.h_ig(i, 298.15), s0 = m.s_ig(i, 298.15);
    for (double T : {20.0, 150.0, 600.0, 1400.0, 3000.0, 5999.0}) {
      const double dh = simpson([&](double t) { return m.cp_ig(i, t); }, 298.15, T);
      const double ds = simpson([&](double t) { return m.cp_ig(i, t) / t; }, 298.15, T);
      EXPECT_NEAR(m.h_ig(i, T) - h0, dh, 1e-7 * std::fabs(dh) + 1e-3) << m.name(i) << " " << T;
      EXPECT_NEAR(m.s_ig(i, T) - s0, ds, 1e-7 * std::fabs(ds) + 1e-6) << m.name(i) << " " << T;
    }
  }
}

// IDEAL reads no binary parameters and keeps no pair table; the equations of state keep only
// their k_ij, the activity methods only theirs.
TEST(PropsLimits, PairTablesOnlyForMethodsThatUsePairs) {
  const std::vector<std::string> names = {"benzene", "toluene", "p-xylene"};
  Mixture ideal = must_load(names, "IDEAL");
  ASSERT_NE(ideal.data(), nullptr);
  const auto& d = *ideal.data();
  EXPECT_TRUE(d.kij.empty() && d.pa.empty() && d.pb.empty() && d.alpha.empty());
  Mixture pr = must_load(names, "PENG-ROB");
  EXPECT_EQ(pr.data()->kij.size(), 9u);
  EXPECT_TRUE(pr.data()->pa.empty() && pr.data()->alpha.empty());
  Mixture nrtl = must_load(names, "NRTL");
  EXPECT_EQ(nrtl.data()->pa.size(), 9u);
  EXPECT_EQ(nrtl.data()->alpha.size(), 9u);
  EXPECT_TRUE(nrtl.data()->kij.empty());
}
