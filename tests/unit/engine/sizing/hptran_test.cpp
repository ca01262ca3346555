// The stage hydraulic properties of an open column (TPSR_HPTRAN) on benzene and toluene: the
// values are the property system's at the phases' states with the loads given, and the
// derivative groups are central differences of the values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/ppstub/records.h"
#include "engine/props/kept.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/props/thermo.h"
#include "engine/sizing/tpsr.h"

using namespace kdx;
using namespace kdx::props;
namespace eo = kdx::tpsr::eo;

namespace {

class StageHydraulics : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 16);
    std::string err;
    ASSERT_EQ(load({"benzene", "toluene"}, "IDEAL", m, err), kOk) << err;
    ASSERT_EQ(publish(m), kOk);
  }
  void TearDown() override {
    PPSTUB_OLIDDX.i(1) = 0;
    detail::keep_reset();
    clear_current();
    clear_option_sets();
    dms::reset();
  }
  // The stage: its liquid at T, P with component flows l and load; the vapour to it at tv, pv.
  std::vector<Real> call(const std::vector<Real>& l, Real t, Real p, const std::vector<Real>& v, Real tv, Real pv,
                         std::vector<Real>* d = nullptr) {
    Real load = 1.3 * (l[0] + l[1]), vt = v[0] + v[1], wf = 0.0;
    std::vector<Real> o(eo::kHpValues, -1.0);
    if (d) d->assign(size_t(eo::kHpGroups * (n + 2)), -1.0);
    Int code = d ? 3 : 1;
    TPSR_HPTRAN(&n, idx, opt, opt, &lvl, &zero, &zero, &zero, &t, &p, l.data(), &load, &wf, &tv, &pv, v.data(), &vt,
                o.data(), d ? d->data() : nullptr, &code);
    return o;
  }
  Mixture m;
  Int n = 2, idx[2] = {1, 2}, opt[6] = {0, 0, 0, 0, 0, 0}, lvl = 0, zero = 0, one = 1;
  std::vector<Real> l = {0.012, 0.018}, v = {0.025, 0.011};
  Real T = 365.0, P = 1.05e5, TV = 368.0, PV = 1.055e5;
};

TEST_F(StageHydraulics, ValuesAreThePhasesAtTheirStatesWithTheLoads) {
  const std::vector<Real> o = call(l, T, P, v, TV, PV);
  const Real load = 1.3 * 0.030, vt = 0.036;
  Real x[2] = {0.4, 0.6}, y[2] = {0.025 / vt, 0.011 / vt}, vl = 0, vv = 0, dv = 0, mul = 0, muv = 0, sig = 0, hv = 0;
  Int st = 0;
  PPMON_VOLL(&T, &P, x, &n, idx, opt, &lvl, &one, &vl, &dv, &st);
  PPMON_VOLV(&TV, &PV, y, &n, idx, opt, &lvl, &one, &vv, &dv, &st);
  PPMON_VISCL(&T, &P, x, &n, idx, opt, &lvl, &mul, &st);
  PPMON_VISCV(&TV, &PV, y, &n, idx, opt, &lvl, &muv, &st);
  PPMON_SRFTNY(&T, &P, x, x, &n, idx, opt, &lvl, &sig, &st);
  PPMON_ENTHV(&TV, &PV, y, &n, idx, opt, &lvl, &zero, &one, &hv, &dv, &st);
  const Real mwl = PPUTL_AVEMW(&n, idx, x), mwv = PPUTL_AVEMW(&n, idx, y);
  // Benzene 78.11, toluene 92.14.
  EXPECT_NEAR(mwl, 0.4 * 78.11 + 0.6 * 92.14, 0.02);
  auto at = [&](int k) { return o[size_t(k - 1)]; };
  EXPECT_DOUBLE_EQ(at(13), mwl);
  EXPECT_DOUBLE_EQ(at(14), vl);
  EXPECT_NEAR(at(15), mwl / vl, 1e-9 * at(15));
  EXPECT_DOUBLE_EQ(at(16), mul);
  EXPECT_NEAR(at(17), mwl * load, 1e-12);
  EXPECT_NEAR(at(18), vl * load, 1e-15);
  EXPECT_DOUBLE_EQ(at(19), sig);
  EXPECT_DOUBLE_EQ(at(20), mwv);
  EXPECT_DOUBLE_EQ(at(21), vv);
  EXPECT_NEAR(at(22), mwv / vv, 1e-9 * at(22));
  EXPECT_DOUBLE_EQ(at(23), muv);
  EXPECT_DOUBLE_EQ(at(24), hv);
  EXPECT_NEAR(at(25), mwv * vt, 1e-12);
  EXPECT_NEAR(at(26), vv * vt, 1e-12);
  // A liquid of about 800 kg/m3 and a vapour near the ideal gas's density.
  EXPECT_NEAR(at(15), 800.0, 40.0);
  EXPECT_NEAR(at(22), PV * mwv / (8314.46 * TV), 0.03 * at(22));
  // No free water: the liquid without it is the whole liquid.
  EXPECT_DOUBLE_EQ(at(1), at(13));
  EXPECT_EQ(at(11), 0.0);
}

TEST_F(StageHydraulics, DerivativeGroupsAreCentralDifferences) {
  std::vector<Real> d;
  call(l, T, P, v, TV, PV, &d);
  const Int w = n + 2;
  // Group g follows value kHpGroupValue[g]; the first four the liquid's state, the rest the
  // vapour's.
  for (Int k = 0; k < w; ++k) {
    for (int side = 0; side < 2; ++side) {
      std::vector<Real> lu = l, ld = l, vu = v, vd = v;
      Real tu = T, td = T, pu = P, pd = P, tvu = TV, tvd = TV, pvu = PV, pvd = PV, h = 0.0;
      std::vector<Real>& fu = side == 0 ? lu : vu;
      std::vector<Real>& fdn = side == 0 ? ld : vd;
      if (k < n) {
        h = 1e-5 * fu[size_t(k)];
        fu[size_t(k)] += h, fdn[size_t(k)] -= h;
      } else if (k == n) {
        h = 1e-3;
        (side == 0 ? tu : tvu) += h, (side == 0 ? td : tvd) -= h;
      } else {
        h = 10.0;
        (side == 0 ? pu : pvu) += h, (side == 0 ? pd : pvd) -= h;
      }
      const std::vector<Real> up = call(lu, tu, pu, vu, tvu, pvu), dn = call(ld, td, pd, vd, tvd, pvd);
      for (int g = side == 0 ? 0 : 4; g < (side == 0 ? 4 : eo::kHpGroups); ++g) {
        const int value = eo::kHpGroupValue[g];
        const Real fd = (up[size_t(value - 1)] - dn[size_t(value - 1)]) / (2.0 * h);
        const Real a = d[size_t(g * w + k)];
        EXPECT_NEAR(a, fd, 1e-6 * std::fabs(fd) + 1e-12 * std::fabs(up[size_t(value - 1)]) / std::max(h, 1e-30))
            << "group " << g << " input " << k;
      }
    }
  }
  // The molecular weight moves with the composition only: along a component flow by
  // (MW_i - MW) / total.
  const Real mw = PPUTL_AVEMW(&n, idx, std::vector<Real>{0.4, 0.6}.data());
  const Real mw1 = PPUTL_AVEMW(&n, idx, std::vector<Real>{1.0, 0.0}.data());
  EXPECT_NEAR(d[0], (mw1 - mw) / 0.030, 1e-6 * std::fabs(d[0]));
  EXPECT_EQ(d[size_t(n)], 0.0);
}

}  // namespace
