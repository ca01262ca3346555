// The residuals' shared small routines: property needs from the reactions' concentration bases,
// gather and spread over position lists (in place, and out of order), and the forward-difference
// temperature derivatives of the film enthalpy flux against central differences of the flux.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/ppstub/records.h"
#include "engine/props/kept.h"
#include "engine/props/thermo.h"
#include "src/ratebased/correlations/properties.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"
#include "tests/unit/ratebased/props_fixture.h"

using namespace kdx;

namespace {

// The ten results in argument order as 0/1.
std::array<int, 10> vv_needs(std::vector<Int> l1, std::vector<Int> l2, bool sw) {
  Int k1 = Int(l1.size()), k2 = Int(l2.size()), s = sw ? -1 : 0;
  std::array<Int, 10> r{};
  l1.push_back(0), l2.push_back(0);  // never read past the counts
  VTSPCL(k1, l1.data(), k2, l2.data(), s, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9]);
  std::array<int, 10> out{};
  for (int k = 0; k < 10; ++k) out[size_t(k)] = on(r[size_t(k)]) ? 1 : 0;
  return out;
}

TEST(ResidualVectors, PropertyNeedsOfTheReactionBases) {
  using A = std::array<int, 10>;
  // Results: vV1 vV2 fV1 fV2 vL1 vL2 fL1 fL2 g1 g2.
  EXPECT_EQ(vv_needs({16, 8}, {}, true), (A{1, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(vv_needs({17, 1, 4}, {}, true), (A{0, 0, 1, 0, 1, 0, 0, 0, 1, 0}));
  // A rate law on fugacities (8) asks for both phases' coefficients; 7 for activities.
  EXPECT_EQ(vv_needs({}, {8}, true), (A{0, 0, 0, 1, 0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(vv_needs({}, {7, 14, 6}, true), (A{0, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
  // The switch off: list 2 is not read; codes outside the sets set nothing.
  EXPECT_EQ(vv_needs({}, {8, 0}, false), (A{}));
  EXPECT_EQ(vv_needs({10, 20, 2}, {10, 20}, true), (A{}));
}

TEST(ResidualVectors, GatherAndSpread) {
  std::vector<Real> src{1, 2, 3, 4, 5}, dst(3, -1.0);
  std::vector<Int> idx{5, 1, 3};
  Int n = 3, none = 0;
  VTGATH(nullptr, src.data(), n, idx.data(), dst.data());
  EXPECT_EQ(dst, (std::vector<Real>{5, 1, 3}));
  VTGATH(nullptr, src.data(), none, idx.data(), dst.data());
  EXPECT_EQ(dst, (std::vector<Real>{5, 1, 3}));
  // Spread in place: the packed values are the full vector's first entries.
  std::vector<Real> v{7, 8, 9, -1, -1, -1};
  Int m = 3, full = 6;
  std::vector<Int> pos{2, 3, 6};
  VTCPYV(m, v.data(), full, pos.data(), v.data());
  EXPECT_EQ(v, (std::vector<Real>{0, 7, 8, 0, 0, 9}));
  // Nothing packed: all zero.
  Int zero = 0;
  VTCPYV(zero, v.data(), full, pos.data(), v.data());
  EXPECT_EQ(v, std::vector<Real>(6, 0.0));
  // Positions out of order keep every value at its own position.
  std::vector<Real> p{1, 2, 3}, out(6, -1.0);
  std::vector<Int> back{6, 1, 4};
  VTCPYV(m, p.data(), full, back.data(), out.data());
  EXPECT_EQ(out, (std::vector<Real>{2, 0, 0, 3, 0, 1}));
}

class ResidualFilmEnthalpy : public test::RateBasedMixture {
 protected:
  void SetUp() override {
    test::RateBasedMixture::SetUp();
    // Analytic property derivatives: a difference in temperature of differenced derivatives
    // would measure their noise.
    set_flag(VT_VTGPAR(kdx::vtgpar::ANALYTIC_V), true);
    set_flag(VT_VTGPAR(kdx::vtgpar::ANALYTIC_L), true);
  }
};

TEST_F(ResidualFilmEnthalpy, TemperatureDerivativesOfTheFluxEnthalpy) {
  // Liquid and vapour films of a four-place list with one absent place.
  Int ncf = 4, nc = 3, idxp[3] = {1, 2, 3}, idxf[3] = {1, 2, 4}, opt[6] = {}, stage = 2, ldp = -1;
  std::array<Real, 4> a{0.3, 0.6, 0.0, 0.1}, f{0.01, -0.02, 0.0, 0.005};
  for (Int iphase : {2, 1}) {
    const Real t0 = iphase == 2 ? 340.0 : 380.0;
    Real p = 101325.0;
    // The flux enthalpy and its derivatives at a temperature.
    const auto at = [&](Real t, Real& h, std::array<Real, 10>& dh) {
      Int kopt = 3;
      Real h1 = 0.0, rel = 1e-6;
      std::array<Real, 10> dh1{}, dh2{};
      std::array<Real, 4> am{};
      VTENTD(kopt, iphase, ldp, opt, t, p, ncf, nullptr, a.data(), f.data(), h, dh.data(), h1, dh1.data(), nc, idxp,
             idxf, stage, nullptr, am.data(), dh2.data(), nullptr, rel);
    };
    Real h = 0.0, hp = 0.0, hm = 0.0;
    std::array<Real, 10> dh{}, dhp{}, dhm{};
    const Real d = 0.05;
    at(t0, h, dh), at(t0 + d, hp, dhp), at(t0 - d, hm, dhm);
    for (Int kopt : {1, 3}) {
      Real t = t0, rel = 1e-6, tflx = -7.0;
      std::array<Real, 10> dtflx{};
      dtflx.fill(-7.0);
      std::array<Real, 10> dh2{};
      std::array<Real, 4> am{};
      VTFLMH(kopt, iphase, ldp, opt, t, p, ncf, nullptr, a.data(), f.data(), h, dh.data(), tflx, dtflx.data(), nc,
             idxp, idxf, stage, nullptr, am.data(), dh2.data(), nullptr, rel);
      EXPECT_EQ(t, t0);
      // The flux enthalpy's temperature slope is the flux-weighted partial heat capacity.
      const Real slope = (hp - hm) / (2 * d);
      EXPECT_NEAR(tflx, slope, 1e-3 * std::fabs(slope) + 1e-9) << iphase;
      for (size_t k : {0u, 1u, 6u, 7u}) {
        const Real s = (dhp[k] - dhm[k]) / (2 * d);
        if (kopt == 3) {
          EXPECT_NEAR(dtflx[k], s, 2e-3 * std::fabs(s) + 1e-4) << iphase << " " << k;
        } else {
          EXPECT_EQ(dtflx[k], -7.0);  // values only: the vector is not touched
        }
      }
    }
  }
}

}  // namespace
