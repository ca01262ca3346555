// Conversion reactions of a stage: the extent is the given fraction of the key component's inflow
// over its coefficient; the production conserves mass; derivatives against central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/rxn/rxn.h"

using namespace kdx;

namespace {

struct Stage {
  Int nconv = 2, dims[2] = {3, 10}, list[3] = {1, 2, 3};
  // 2 A -> B (key A), B -> C (key B, conversion from its temperature law).
  std::vector<Real> nu = {-2.0, 1.0, 0.0, 0.0, -1.0, 1.0};
  std::vector<Int> key = {1, 2}, flag = {0, -1};
  std::vector<Real> coef = {0.0, 0.0, 0.0, 0.0, 0.3, -60.0, 0.0, 2.0e-4};
  std::vector<Real> fixed = {0.4, 0.0};
  std::vector<Real> in = {5.0, 3.0, 1.0};
  Real t = 350.0, step = 1e-6;

  struct Out {
    std::vector<Real> g, dn, dt, ext, conv;
  };
  Out run(Int mode, const std::vector<Real>& inflow, Real temp) {
    Out o{std::vector<Real>(3, 0.0), std::vector<Real>(6, 0.0), std::vector<Real>(3, 0.0), std::vector<Real>(2, 0.0),
          std::vector<Real>(2, 0.0)};
    std::vector<Real> g1(3, 0.0), g2(3, 0.0), w2(3, 0.0);
    Int setword = 0;
    RXN_FRCONV(&nconv, dims, &temp, list, inflow.data(), nu.data(), key.data(), flag.data(), coef.data(),
               fixed.data(), o.ext.data(), o.conv.data(), o.g.data(), o.dn.data(), o.dt.data(), g1.data(),
               g2.data(), w2.data(), &setword, &step, &mode);
    return o;
  }
};

struct ConversionReactions : ::testing::Test {
  void SetUp() override { dms::reset(1 << 12); }
  void TearDown() override { dms::reset(); }
  Stage s;
};

TEST_F(ConversionReactions, ExtentIsTheConversionOfTheKeyInflowOverItsCoefficient) {
  const auto o = s.run(0, s.in, s.t);
  const Real c2 = 0.3 - 60.0 / s.t + 2.0e-4 * s.t;
  EXPECT_DOUBLE_EQ(o.conv[0], 0.4);
  EXPECT_NEAR(o.conv[1], c2, 1e-15);
  EXPECT_DOUBLE_EQ(o.ext[0], 0.4 * 5.0 / 2.0);
  EXPECT_NEAR(o.ext[1], c2 * 3.0, 1e-14);
  // The key component loses exactly its converted fraction.
  EXPECT_DOUBLE_EQ(o.g[0], -0.4 * 5.0);
  EXPECT_NEAR(o.g[1], o.ext[0] - o.ext[1], 1e-14);
  EXPECT_NEAR(o.g[2], o.ext[1], 1e-14);
}

TEST_F(ConversionReactions, ProductionConservesMass) {
  // Molecular weights for which both reactions balance: M_B = 2 M_A, M_C = M_B.
  const Real mw[3] = {28.0, 56.0, 56.0};
  const auto o = s.run(0, s.in, s.t);
  Real m = 0;
  for (int i = 0; i < 3; ++i) m += mw[i] * o.g[i];
  EXPECT_NEAR(m, 0.0, 1e-12);
}

TEST_F(ConversionReactions, DerivativesAgreeWithCentralDifferences) {
  const auto o = s.run(2, s.in, s.t);
  for (Int r = 1; r <= 2; ++r) {
    const Int k = s.key[size_t(r - 1)];
    const Real h = 1e-6 * s.in[size_t(k - 1)];
    // Only reaction r's term moves with its key; the other reaction's key differs here.
    auto up = s.in, dn = s.in;
    up[size_t(k - 1)] += h, dn[size_t(k - 1)] -= h;
    const auto a = s.run(0, up, s.t), b = s.run(0, dn, s.t);
    for (Int i = 1; i <= 3; ++i) {
      // Differences of the whole production include the other reaction when it shares the key.
      const Real fd = (a.g[size_t(i - 1)] - b.g[size_t(i - 1)]) / (2 * h);
      Real an = 0;
      for (Int q = 1; q <= 2; ++q)
        if (s.key[size_t(q - 1)] == k) an += o.dn[size_t((q - 1) * 3 + i - 1)];
      EXPECT_NEAR(an, fd, 1e-8) << "reaction " << r << " component " << i;
    }
  }
  const Real ht = 1e-4;
  const auto a = s.run(0, s.in, s.t + ht), b = s.run(0, s.in, s.t - ht);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(o.dt[size_t(i)], (a.g[size_t(i)] - b.g[size_t(i)]) / (2 * ht), 1e-9) << i;
  EXPECT_NE(o.dt[2], 0.0);
}

TEST_F(ConversionReactions, ConversionIsHeldBetweenNothingAndAll) {
  s.fixed[0] = 1.7;
  s.coef[4] = -5.0;  // the law gives a negative conversion
  const auto o = s.run(2, s.in, s.t);
  EXPECT_DOUBLE_EQ(o.conv[0], 1.0);
  EXPECT_DOUBLE_EQ(o.conv[1], 0.0);
  EXPECT_DOUBLE_EQ(o.g[0], -5.0);
  for (Real d : o.dt) EXPECT_EQ(d, 0.0);
}

TEST_F(ConversionReactions, MissingLawOrKeyReactsNothing) {
  s.coef[4] = DMS_RGLOB.r(kdx::dmsw::RMISS);
  s.key[0] = 0;
  const auto o = s.run(0, s.in, s.t);
  for (Real g : o.g) EXPECT_EQ(g, 0.0);
}

TEST(ReactionEnthalpyBasis, IdealGasEnthalpiesPassUnchanged) {
  const Int n = 3, ids[3] = {1, 2, 3};
  std::vector<Real> h = {-1.2e8, 3.0e7, 0.0}, out(3, 9.0);
  RXN_HIGADJ(&n, ids, h.data(), out.data());
  EXPECT_EQ(out, h);
  RXN_HIGADJ(&n, ids, h.data(), h.data());
  EXPECT_EQ(out, h);
}

}  // namespace
