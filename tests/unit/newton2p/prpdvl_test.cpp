// Stage molar volumes of the Newton rows: the liquid and vapour volume with its partial molar
// volumes and temperature and pressure derivatives, on the property-set route (against central
// differences of the volume of the stage's flows, for every kind of property method) and on the
// difference route (its forward steps, the flows it moves coming back exactly); the free-water
// liquid of stage 1; the ideal-gas and ideal-mixing values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/thermo.h"
#include "engine/uu/uu.h"
#include "src/newton2p/volumes.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/param_name.h"
#include "tests/support/records.h"
#include "engine/uu/words.h"

namespace kdx {
namespace {

struct Method {
  const char* name;
  std::vector<std::string> comps;
  Real T, P;
};

const std::vector<Method>& methods() {
  static const std::vector<Method> m = {
      {"IDEAL", {"BENZENE", "TOLUENE", "WATER"}, 370.0, 101325.0},
      {"NRTL", {"ethanol", "methanol", "water"}, 350.0, 101325.0},
      {"PENG-ROB", {"propane", "n-butane", "n-pentane"}, 340.0, 1.0e6},
      {"RK-SOAVE", {"propane", "n-butane", "n-pentane"}, 340.0, 1.0e6},
  };
  return m;
}

// One stage's phase and the routines' outputs.
class StageVolumeBase : public ::testing::Test {
 protected:
  props::Mixture mix;
  Int nc = 3, dims[6] = {3, 5, 0, 0, 5, 5};
  std::vector<Int> ids{1, 2, 3}, opt{0, 0, 0, 0, 0, 0}, code{0, 0, 0};
  std::vector<Real> f{0.02, 0.012, 0.006}, z, vbar, work;
  Real total = 0, v = 0, dvdt = -7.0, dvdp = -7.0;

  Method m_;
  void start(int k) {
    dms::reset(Int(1) << 20);
    test::reset_records();
    std::string err;
    m_ = methods()[size_t(k)];
    ASSERT_EQ(props::load(m_.comps, m_.name, mix, err), props::kOk) << err;
    ASSERT_EQ(props::publish(mix), props::kOk);
    fractions();
  }
  void fractions() {
    total = 0;
    for (Real q : f) total += q;
    z.clear();
    for (Real q : f) z.push_back(q / total);
  }
  const Method& method() const { return m_; }
  // The routine of the phase at t, p: value mode, then derivative mode with step r.
  Int call(bool liquid, Real t, Real p, Int deriv, Real r = 1e-6, Int j = 2) {
    vbar.assign(size_t(nc), -7.0), work.assign(size_t(nc + 2), 0.0);
    const Int value = 0;
    Int st = liquid ? PRPDVL(j, dims, t, p, z.data(), f.data(), total, ids.data(), opt.data(), v, vbar.data(), dvdt,
                             dvdp, work.data(), code.data(), value, r)
                    : PRPDVV(j, dims, t, p, z.data(), f.data(), total, ids.data(), opt.data(), v, vbar.data(), dvdt,
                             dvdp, work.data(), code.data(), value, r);
    if (st != 0 || deriv == 0) return st;
    return liquid ? PRPDVL(j, dims, t, p, z.data(), f.data(), total, ids.data(), opt.data(), v, vbar.data(), dvdt,
                           dvdp, work.data(), code.data(), deriv, r)
                  : PRPDVV(j, dims, t, p, z.data(), f.data(), total, ids.data(), opt.data(), v, vbar.data(), dvdt,
                           dvdp, work.data(), code.data(), deriv, r);
  }
  // The phase's volume N v of flows n at t, p from the property system itself.
  Real volume_of(bool liquid, const std::vector<Real>& n, Real t, Real p) const {
    Real sum = 0, vv = 0;
    for (Real q : n) sum += q;
    std::vector<Real> x;
    for (Real q : n) x.push_back(q / sum);
    EXPECT_EQ(mix.volume(liquid ? props::Phase::Liquid : props::Phase::Vapour, t, p, x, vv), props::kOk);
    return sum * vv;
  }
};

class StageVolume : public StageVolumeBase, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { start(GetParam()); }
};

std::string label(int k) { return methods()[size_t(k)].name; }

// Property sets: each partial molar volume is d(N v)/dn_i of the phase's flows, dV/dT and dV/dP
// the slopes of the molar volume, all against central differences.
TEST_P(StageVolume, PropertySetsGiveTheDerivativesOfTheVolume) {
  KDXR_RDREA8.set(rdrea8::PROPSET, true);
  KDXR_RDPVAR.set(rdpvar::PDERIV, true);
  const Real t = method().T, p = method().P;
  for (bool liquid : {true, false}) {
    const std::string ph = liquid ? "liquid" : "vapour";
    ASSERT_EQ(call(liquid, t, p, 1), 0) << ph;
    EXPECT_NEAR(v * total, volume_of(liquid, f, t, p), 1e-12 * v * total) << ph;
    for (Int i = 0; i < nc; ++i) {
      const Real h = 1e-6 * total;
      std::vector<Real> a = f, b = f;
      a[size_t(i)] += h, b[size_t(i)] -= h;
      const Real fd = (volume_of(liquid, a, t, p) - volume_of(liquid, b, t, p)) / (2 * h);
      EXPECT_NEAR(vbar[size_t(i)], fd, 1e-6 * std::fabs(fd)) << ph << " component " << i;
    }
    const Real ht = 1e-3, hp = 1e-5 * p;
    const Real fdt = (volume_of(liquid, f, t + ht, p) - volume_of(liquid, f, t - ht, p)) / (2 * ht * total);
    const Real fdp = (volume_of(liquid, f, t, p + hp) - volume_of(liquid, f, t, p - hp)) / (2 * hp * total);
    EXPECT_NEAR(dvdt, fdt, 1e-6 * std::fabs(fdt) + 1e-15) << ph;
    EXPECT_NEAR(dvdp, fdp, 1e-6 * std::fabs(fdp) + 1e-18) << ph;
    // Euler: the partial volumes weighted by the fractions give the molar volume back.
    Real sum = 0;
    for (Int i = 0; i < nc; ++i) sum += z[size_t(i)] * vbar[size_t(i)];
    EXPECT_NEAR(sum, v, 1e-10 * v) << ph;
  }
}

// Differences: forward steps of the flows, T and P. Ideal mixing makes N v linear in the flows,
// so every partial volume is the pure liquid's own; the ideal gas's is RT/P.
TEST_P(StageVolume, DifferencesMoveTheFlowsAndGiveThemBack) {
  KDXR_RDREA8.set(rdrea8::PROPSET, false);
  KDXR_RDPVAR.set(rdpvar::PDERIV, true);
  const Real t = method().T, p = method().P;
  const std::vector<Real> f0 = f;
  const Real t0 = total;
  ASSERT_EQ(call(true, t, p, 1, 1e-7), 0);
  for (Int i = 0; i < nc; ++i) EXPECT_EQ(f[size_t(i)], f0[size_t(i)]);
  EXPECT_EQ(total, t0);
  for (Int i = 0; i < nc; ++i) {
    std::vector<Real> pure(size_t(nc), 0.0);
    pure[size_t(i)] = 1.0;
    EXPECT_NEAR(vbar[size_t(i)], volume_of(true, pure, t, p), 1e-6 * v) << i;
  }
  const Real dt = std::max(1e-7 * t, 1e-3), dp = std::max(1e-7 * p, 1e-2);  // the routine's smallest steps
  EXPECT_NEAR(dvdt, (volume_of(true, f, t + dt, p) / total - v) / dt, 1e-9 * std::fabs(dvdt));
  EXPECT_EQ(dvdp, 0.0);  // the liquid does not feel the pressure
  if (std::string(method().name) == "IDEAL") {
    ASSERT_EQ(call(false, t, p, 1, 1e-7), 0);
    const Real ig = props::kR * t / p;
    EXPECT_NEAR(v, ig, 1e-12 * ig);
    for (Real b : vbar) EXPECT_NEAR(b, ig, 1e-6 * ig);
    EXPECT_NEAR(dvdt, props::kR / p, 1e-6 * props::kR / p);
    EXPECT_NEAR(dvdp, (props::kR * t / (p + dp) - ig) / dp, 1e-9 * ig / p);
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, StageVolume, ::testing::Range(0, int(methods().size())),
                         test::named_by(label));

class StageVolumeIdeal : public StageVolumeBase {
 protected:
  void SetUp() override { start(0); }
};

// The difference route leaves the fractions as the flows over the total, whatever came in; a
// liquid component held to the vapour (phase code > 0) gets no partial volume; with r = 0 the
// smallest steps stand (1e-10 in a flow, 0.001 K, 0.01 N/m2); without pressure derivatives the
// pressure slope is left alone.
TEST_F(StageVolumeIdeal, DifferenceRouteEdges) {
  KDXR_RDREA8.set(rdrea8::PROPSET, false);
  KDXR_RDPVAR.set(rdpvar::PDERIV, false);
  z = {0.5, 0.3, 0.2};
  code = {0, 1, -1};
  ASSERT_EQ(call(true, 360.0, 101325.0, 1, 0.0), 0);
  for (Int i = 0; i < nc; ++i) EXPECT_EQ(z[size_t(i)], f[size_t(i)] / total);
  EXPECT_EQ(vbar[1], 0.0);
  EXPECT_NE(vbar[0], 0.0);
  EXPECT_EQ(dvdp, -7.0);
  EXPECT_DOUBLE_EQ(dvdt, (volume_of(true, f, 360.001, 101325.0) / total - v) / 0.001);
  // The vapour twin skips the liquid-only component instead.
  dvdt = dvdp = -7.0;
  ASSERT_EQ(call(false, 360.0, 101325.0, 1, 0.0), 0);
  EXPECT_EQ(vbar[2], 0.0);
  EXPECT_NE(vbar[1], 0.0);
  EXPECT_EQ(dvdp, -7.0);
  KDXR_RDPVAR.set(rdpvar::PDERIV, true);
  ASSERT_EQ(call(false, 360.0, 101325.0, 1, 0.0), 0);
  EXPECT_DOUBLE_EQ(dvdp, (props::kR * 360.0 / (101325.0 + 0.01) - v) / 0.01);
}

// A phase without flow: its fractions stay as they came (nothing to divide by), and each partial
// volume is that of the pure component the step makes of it.
TEST_F(StageVolumeIdeal, PhaseWithoutFlow) {
  KDXR_RDREA8.set(rdrea8::PROPSET, false);
  f = {0.0, 0.0, 0.0};
  total = 0.0;
  z = {0.2, 0.3, 0.5};
  ASSERT_EQ(call(true, 360.0, 101325.0, 1, 1e-6), 0);
  EXPECT_EQ(z, (std::vector<Real>{0.2, 0.3, 0.5}));
  for (Int i = 0; i < nc; ++i) {
    std::vector<Real> pure(size_t(nc), 0.0);
    pure[size_t(i)] = 1.0;
    EXPECT_NEAR(vbar[size_t(i)], volume_of(true, pure, 360.0, 101325.0), 1e-12);
    EXPECT_TRUE(std::isfinite(vbar[size_t(i)]));
  }
}

// Stage 1 with free water: the free-water liquid is pure water with the free-water option set;
// its volume and slopes on both routes. Other stages, or no free water, leave the words alone.
TEST_F(StageVolumeIdeal, FreeWaterLiquidOfTheFirstStage) {
  props::Mixture rev;
  std::string err;
  // The free-water set lists the components the other way round, so a call made with it on
  // component 3 evaluates benzene: that shows the set was used.
  ASSERT_EQ(props::load({"WATER", "TOLUENE", "BENZENE"}, "IDEAL", rev, err), props::kOk) << err;
  props::clear_option_sets();
  opt[4] = props::add_option_set(rev);
  UU_KDXC12.set(uufw::FWON, true);
  UU_KDXC13.i(uufw::WATERID) = 3;
  KDXR_RDPVAR.set(rdpvar::PDERIV, true);
  const Real t = 370.0, p = 101325.0;
  Real vb = 0, vbt = 0, vbp = 0;
  std::vector<Real> tmp(3);
  ASSERT_EQ(rev.volume(props::Phase::Liquid, t, p, std::vector<Real>{0, 0, 1}, vb, &vbt, &vbp, tmp), props::kOk);
  for (bool sets : {true, false}) {
    KDXR_RDREA8.set(rdrea8::PROPSET, sets);
    for (int w = 16; w <= 18; ++w) UU_KDXC11.r(w) = -1.0;
    ASSERT_EQ(call(true, t, p, 1, 1e-7, 2), 0);
    for (int w = 16; w <= 18; ++w) EXPECT_EQ(UU_KDXC11.r(w), -1.0) << "stage 2, word " << w;
    ASSERT_EQ(call(true, t, p, 1, 1e-7, 1), 0);
    EXPECT_NEAR(UU_KDXC11.r(kdxc11::VW), vb, 1e-12 * vb);
    EXPECT_NEAR(UU_KDXC11.r(kdxc11::DVWDT), vbt, (sets ? 1e-9 : 1e-4) * vbt);
    EXPECT_EQ(UU_KDXC11.r(kdxc11::DVWDP), 0.0);
  }
  UU_KDXC12.set(uufw::FWON, false);
  for (int w = 16; w <= 18; ++w) UU_KDXC11.r(w) = -1.0;
  ASSERT_EQ(call(true, t, p, 1, 1e-7, 1), 0);
  for (int w = 16; w <= 18; ++w) EXPECT_EQ(UU_KDXC11.r(w), -1.0) << "no free water, word " << w;
  props::clear_option_sets();
}

// A state the property system refuses is a failed call, with finite outputs.
TEST_F(StageVolumeIdeal, RefusedStateFailsTheCall) {
  KDXR_RDREA8.set(rdrea8::PROPSET, true);
  EXPECT_LT(call(true, -5.0, 101325.0, 1), 0);
  EXPECT_TRUE(std::isfinite(v));
  for (Real b : vbar) EXPECT_TRUE(std::isfinite(b));
  EXPECT_LT(call(false, 360.0, 0.0, 0), 0);
}

}  // namespace
}  // namespace kdx
