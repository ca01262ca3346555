// The thermosyphon reboiler on an ideal (Raoult) benzene-toluene bottom: for each specification
// the outlet is in phase equilibrium, closes the component balance of the circulated liquid and
// the energy balance circulation x (h_out - h_in) = bottom duty, all against Raoult's law and
// the property system's enthalpies evaluated here; the bypasses at their thresholds with their
// status and messages; the simultaneous paths leave the reboiler to the column; a zero
// circulation, a zero duty per mole and a failed flash leave the last good state and status -21.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/pxdn/records.h"
#include "engine/props/thermo.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/insideout/thermosyphon.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/raoult.h"
#include "tests/unit/profiles/flash_store.h"
#include "src/shared/block_status.h"

namespace kdx::test {
namespace {

constexpr Real kSentinel = -5.0;

Real rv_of(const std::vector<Real>& realv, int w) { return realv[size_t(w - 1)]; }

class ThermosyphonReboiler : public proftest::IdealMixture {
 protected:
  Int nstg = 4, nc = 2, k = 0;
  Real pb = 150000.0, q = 1.0e7, tb = 0;
  std::vector<Int> idx{1, 2}, opt, blk;
  std::vector<Real> t, p, x, qs, realv, xo, yo, x1, x2;
  std::vector<Word> key2;

  void SetUp() override {
    start({"BENZENE", "TOLUENE", "O-XYLENE"});
    Int len = mix_.nc() + 9, hd = 0, off = 0;
    DMS_ALLOCR(&len, &hd, &off);
    KDXR_RDSDUM.i(1) = off;
    UU_KDXRC7.r(15) = 1e-9;
    bottom({0.1, 0.9});
    tb = bubble_t(xb(), pb);
    UU_KDXC16.r(kdxc16::P) = pb;
  }
  // The column's bottom liquid; the stages above carry the same state (not read).
  void bottom(std::vector<Real> xb) {
    nc = Int(xb.size());
    idx.resize(size_t(nc));
    for (Int i = 0; i < nc; ++i) idx[size_t(i)] = i + 1;
    x.clear();
    for (Int s = 0; s < nstg; ++s) x.insert(x.end(), xb.begin(), xb.end());
  }
  std::vector<Real> xb() const { return std::vector<Real>(x.end() - nc, x.end()); }

  // Raoult's law, evaluated here from the vapour pressures.
  Real kval(Int i, Real T, Real P) const { return raoult_k(mix_, i, T, P); }
  Real bubble_t(const std::vector<Real>& z, Real P) const { return bubble_temperature(mix_, z, P); }
  Real rachford_rice(const std::vector<Real>& z, Real T, Real P) const { return test::rachford_rice(mix_, z, T, P); }
  Real h(props::Phase ph, Real T, Real P, const std::vector<Real>& c) const {
    std::vector<Real> full(size_t(mix_.nc()), 0.0);
    for (size_t i = 0; i < c.size(); ++i) full[i] = c[i];
    Real v = 0;
    EXPECT_EQ(mix_.enthalpy(ph, T, P, full, v), props::kOk);
    return v;
  }

  void run(Int code, Int mode = 1) {
    UU_KDXC17.i(kdxc17::THERMO) = code;
    t.assign(size_t(nstg), tb), p.assign(size_t(nstg), pb), qs.assign(size_t(nstg), 0.0);
    qs.back() = q;
    opt.assign(size_t(6 * (nstg + 1)), 0), blk.assign(40, 0), key2.assign(size_t(nc), Word{});
    if (realv.empty()) realv.assign(300, kSentinel);
    if (xo.empty()) xo.assign(size_t(nc), kSentinel), yo = x1 = x2 = xo;
    const Real tol = 1e-9;
    TREBPR(nstg, nc, idx.data(), opt.data(), nullptr, realv.data(), t.data(), p.data(), x.data(), qs.data(),
           xo.data(), yo.data(), x1.data(), x2.data(), blk.data(), nullptr, key2.data(), k, mode, tol);
  }
  Real rv(int w) const { return realv[size_t(w - 1)]; }

  // The outlet of a converged call against Raoult's law, the component balance of the
  // circulated mole and the energy balance of the circulation.
  void expect_outlet_physics() {
    const Real T = UU_KDXC16.r(kdxc16::TOUT), vf = UU_KDXC16.r(kdxc16::VF), f = UU_KDXC16.r(kdxc16::FLOW);
    ASSERT_GT(vf, 0.0);
    ASSERT_LT(vf, 1.0);
    const std::vector<Real> z = xb();
    Real sx = 0, sy = 0;
    for (Int i = 0; i < nc; ++i) {
      const size_t u = size_t(i);
      EXPECT_NEAR(yo[u], kval(i, T, pb) * xo[u], 1e-7) << "component " << i + 1;
      EXPECT_NEAR((1 - vf) * xo[u] + vf * yo[u], z[u], 1e-9) << "component " << i + 1;
      sx += xo[u], sy += yo[u];
    }
    EXPECT_NEAR(sx, 1.0, 1e-9);
    EXPECT_NEAR(sy, 1.0, 1e-9);
    EXPECT_NEAR(vf, rachford_rice(z, T, pb), 1e-7);
    const Real hin = h(props::Phase::Liquid, tb, pb, z);
    const Real hout = (1 - vf) * h(props::Phase::Liquid, T, pb, xo) + vf * h(props::Phase::Vapour, T, pb, yo);
    EXPECT_NEAR(f * (hout - hin), q, 1e-6 * q);
    // The result words repeat the reboiler record; the duty is the bottom stage's.
    EXPECT_EQ(rv(106), pb);
    EXPECT_EQ(rv(107), T);
    EXPECT_EQ(rv(108), vf);
    EXPECT_EQ(rv(109), f);
    EXPECT_EQ(rv(110), q);
    EXPECT_NEAR(rv(111), 1.0, 1e-12);  // a Raoult liquid does not split
    EXPECT_EQ(rv(213), DMS_RGLOB.r(dmsw::RMISS));
    EXPECT_EQ(rv(214), DMS_RGLOB.r(dmsw::RMISS));
    EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
    EXPECT_EQ(KDXR_DL3ERR.i(dl3err::FLASH), 0);
  }
};

// The circulation given on each basis means the same three kmol/s of bottom liquid.
struct BasisCase {
  const char* label;
  Int basis;
};
class ThermosyphonReboilerBasis : public ThermosyphonReboiler, public ::testing::WithParamInterface<BasisCase> {};

TEST_P(ThermosyphonReboilerBasis, CirculationSpecifiedClosesEquilibriumAndBalances) {
  const Real moles = 3.0;
  const std::vector<Real> z = xb();
  Real mw = 0, vs = 0;
  for (Int i = 0; i < nc; ++i) mw += z[size_t(i)] * mix_.mw(int(i)), vs += z[size_t(i)] * mix_.vstd(int(i));
  const Int basis = GetParam().basis;
  UU_KDXC17.i(kdxc17::BASIS) = basis;
  UU_KDXC16.r(kdxc16::FLOWSPEC) = basis == 1 ? moles : basis == 2 ? moles * mw : moles * vs;
  run(1);
  EXPECT_NEAR(UU_KDXC16.r(kdxc16::FLOW), moles, 1e-9);
  EXPECT_GT(UU_KDXC16.r(kdxc16::TOUT), tb);
  expect_outlet_physics();
}

INSTANTIATE_TEST_SUITE_P(Bases, ThermosyphonReboilerBasis,
                         ::testing::Values(BasisCase{"Mole", 1}, BasisCase{"Mass", 2}, BasisCase{"Volume", 3}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ThermosyphonReboiler, OutletTemperatureSpecified) {
  UU_KDXC16.r(kdxc16::TOUT) = tb + 2.0;
  run(2);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::TOUT), tb + 2.0);
  expect_outlet_physics();
}

TEST_F(ThermosyphonReboiler, TemperatureRiseSpecifiedAgreesWithTheOutletTemperature) {
  UU_KDXC16.r(kdxc16::DT) = 2.0;
  run(3);
  EXPECT_NEAR(UU_KDXC16.r(kdxc16::TOUT), tb + 2.0, 1e-12);
  expect_outlet_physics();
  const Real f3 = UU_KDXC16.r(kdxc16::FLOW), vf3 = UU_KDXC16.r(kdxc16::VF);
  UU_KDXC16.r(kdxc16::TOUT) = tb + 2.0;
  run(2);
  EXPECT_NEAR(UU_KDXC16.r(kdxc16::FLOW), f3, 1e-9 * f3);
  EXPECT_NEAR(UU_KDXC16.r(kdxc16::VF), vf3, 1e-12);
}

TEST_F(ThermosyphonReboiler, OutletVapourFractionSpecified) {
  UU_KDXC16.r(kdxc16::VF) = 0.2;
  run(4);
  EXPECT_NEAR(rachford_rice(xb(), UU_KDXC16.r(kdxc16::TOUT), pb), 0.2, 1e-7);
  expect_outlet_physics();
}

TEST_F(ThermosyphonReboiler, ColumnComponentAbsentFromTheFlashGetsZeroFractions) {
  bottom({0.1, 0.9, 0.0});
  UU_KDXC16.r(kdxc16::TOUT) = tb + 2.0;
  run(2);
  EXPECT_EQ(xo[2], 0.0);
  EXPECT_EQ(yo[2], 0.0);
  expect_outlet_physics();
}

// Code 2 is bypassed at the bottom temperature itself and flashed just above it.
TEST_F(ThermosyphonReboiler, TemperatureBelowOrAtTheBottomIsBypassedWithStatusAndMessage) {
  UU_KDXC16.r(kdxc16::VF) = 0.3;
  UU_KDXC16.r(kdxc16::FLOW) = 7.0;
  UU_KDXC16.r(kdxc16::TOUT) = tb;
  dms::clear_messages();
  run(2, 1);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kThermosyphonFailed);
  EXPECT_TRUE(dms::messages().empty());
  EXPECT_EQ(UU_KDXC16.r(kdxc16::FLOW), 0.0);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::VF), DMS_RGLOB.r(dmsw::RMISS));
  EXPECT_EQ(UU_KDXC16.r(kdxc16::BETA1), DMS_RGLOB.r(dmsw::RMISS));
  EXPECT_EQ(rv(109), 0.0);
  EXPECT_EQ(rv(110), q);
  EXPECT_EQ(xo[0], kSentinel);  // the outlet is not written

  UU_KDXRC1.i(uurc1::STATUS) = 0;
  run(2, 2);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kThermosyphonFailed);
  ASSERT_EQ(dms::messages().size(), 1u);
  const auto& m = dms::messages().front();
  EXPECT_EQ(m.routine, "TREBPR");
  EXPECT_EQ(m.number, 1);
  ASSERT_EQ(m.lines.size(), 3u);
  EXPECT_EQ(m.lines[0], "      SPECIFIED THERMOSYPHON REBOILER TEMPERATURE IS LOWER THAN OR EQUAL");
  EXPECT_EQ(m.lines[2], "      WILL BE BYPASSED.");

  UU_KDXRC1.i(uurc1::STATUS) = 0;
  UU_KDXC16.r(kdxc16::TOUT) = tb + 0.001;
  run(2, 2);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_GT(UU_KDXC16.r(kdxc16::FLOW), 0.0);
  EXPECT_EQ(dms::messages().size(), 1u);
}

// A vapour-fraction outlet colder than the bottom by more than 0.01 K is bypassed.
TEST_F(ThermosyphonReboiler, VapourFractionBelowTheBottomTemperatureIsBypassedPastItsTolerance) {
  const Real tbub = tb;
  UU_KDXC16.r(kdxc16::VF) = 0.0;
  tb = tbub + 0.005;
  run(4, 2);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_NEAR(UU_KDXC16.r(kdxc16::TOUT), tbub, 1e-4);

  dms::clear_messages();
  tb = tbub + 0.02;
  run(4, 2);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kThermosyphonFailed);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::TOUT), DMS_RGLOB.r(dmsw::RMISS));
  EXPECT_EQ(UU_KDXC16.r(kdxc16::FLOW), 0.0);
  EXPECT_EQ(rv(107), DMS_RGLOB.r(dmsw::RMISS));
  ASSERT_EQ(dms::messages().size(), 1u);
  EXPECT_EQ(dms::messages().front().number, 2);
  EXPECT_EQ(dms::messages().front().lines[1], "      THAT IS LOWER THAN THE COLUMN BOTTOM TEMPERATURE.  THERMOSYPHON");
}

// On the Newton path and with the rate-based model the column solves the reboiler: only the
// result words follow the record.
TEST_F(ThermosyphonReboiler, SimultaneousPathsOnlyCopyTheRecord) {
  for (int path = 0; path < 2; ++path) {
    realv.assign(300, kSentinel);
    xo.assign(size_t(nc), kSentinel);
    KDXR_RDREA1.i(words::LNEWTN) = path == 0 ? -1 : 0;
    VT_VTMODE.i(words::VTACTV) = path == 1 ? 1 : 0;
    VT_VTMODE.i(words::VTCALC) = path == 1 ? 2 : 0;
    UU_KDXC16.r(kdxc16::TOUT) = 390.0, UU_KDXC16.r(kdxc16::VF) = 0.25,
    UU_KDXC16.r(kdxc16::FLOW) = 4.0, UU_KDXC16.r(kdxc16::BETA1) = 1.0;
    run(2);
    EXPECT_EQ(rv(106), pb);
    EXPECT_EQ(rv(107), 390.0);
    EXPECT_EQ(rv(108), 0.25);
    EXPECT_EQ(rv(109), 4.0);
    EXPECT_EQ(rv(110), q);
    EXPECT_EQ(rv(111), 1.0);
    EXPECT_EQ(rv(213), kSentinel);
    EXPECT_EQ(rv(214), kSentinel);
    EXPECT_EQ(xo[0], kSentinel);
    EXPECT_EQ(UU_KDXC16.r(kdxc16::FLOW), 4.0);
  }
}

TEST_F(ThermosyphonReboiler, NoReboilerOrJointSpecificationsFlashNothing) {
  run(0);
  EXPECT_EQ(rv(213), DMS_RGLOB.r(dmsw::RMISS));
  EXPECT_EQ(rv(106), kSentinel);
  realv.assign(300, kSentinel);
  UU_KDXC16.r(kdxc16::TOUT) = 390.0, UU_KDXC16.r(kdxc16::FLOW) = 4.0;
  run(5);
  EXPECT_EQ(rv(213), DMS_RGLOB.r(dmsw::RMISS));
  EXPECT_EQ(rv(107), 390.0);
  EXPECT_EQ(rv(109), 4.0);
  EXPECT_EQ(xo[0], kSentinel);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
}

// Neither a zero circulation nor a zero duty per mole is divided by.
TEST_F(ThermosyphonReboiler, ZeroCirculationOrZeroDutyPerMoleIsBypassed) {
  UU_KDXC17.i(kdxc17::BASIS) = 1;
  UU_KDXC16.r(kdxc16::FLOWSPEC) = 0.0;
  run(1);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kThermosyphonFailed);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::FLOW), 0.0);
  for (int w = 106; w <= 111; ++w) EXPECT_TRUE(std::isfinite(rv(w)) || rv(w) == DMS_RGLOB.r(dmsw::RMISS)) << w;

  // A subcooled bottom heated by nothing: the outlet is the inlet liquid.
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  tb -= 10.0;
  UU_KDXC16.r(kdxc16::DT) = 0.0;
  run(3);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kThermosyphonFailed);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::FLOW), 0.0);
  EXPECT_EQ(rv(109), 0.0);
  EXPECT_EQ(KDXR_DL3ERR.i(dl3err::FLASH), 0);
}

// A flash that fails leaves the reboiler in its last good state, marked failed.
TEST_F(ThermosyphonReboiler, FailedFlashKeepsTheLastGoodState) {
  UU_KDXC16.r(kdxc16::TOUT) = tb + 2.0;
  run(2);
  ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  const Real vf = UU_KDXC16.r(kdxc16::VF), f = UU_KDXC16.r(kdxc16::FLOW);
  const std::vector<Real> x0 = xo;
  DMS_RGLOB.r(dmsw::TLOWER) = 200.0;  // the engine's temperature bounds exclude the next outlet
  DMS_RGLOB.r(dmsw::TUPPER) = tb + 3.0;
  UU_KDXC16.r(kdxc16::TOUT) = tb + 5.0;
  run(2);
  EXPECT_EQ(KDXR_DL3ERR.i(dl3err::FLASH), 1);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kThermosyphonFailed);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::VF), vf);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::FLOW), f);
  EXPECT_EQ(rv(108), vf);
  EXPECT_EQ(rv(109), f);
  EXPECT_EQ(xo, x0);
}

// Water and 1-butanol below their bubble point: the heated outlet is two liquids, reported with
// the one richer in the flagged components second and the first-liquid fraction to match.
class ThermosyphonReboilerTwoLiquids : public proftest::IdealMixture {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_EQ(props::load({"WATER", "1-BUTANOL"}, "NRTL", mix_, err), props::kOk) << err;
    proftest::flash_store(mix_.nc());
    ASSERT_EQ(props::publish(mix_), props::kOk);
    Int len = mix_.nc() + 9, hd = 0, off = 0;
    DMS_ALLOCR(&len, &hd, &off);
    KDXR_RDSDUM.i(1) = off;
    PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) = 1;
  }
};

TEST_F(ThermosyphonReboilerTwoLiquids, RicherLiquidInTheFlaggedComponentsIsTheSecond) {
  const Int nstg = 2, nc = 2, k = 0;
  const Real pb = 101325.0, q = 1.0e5, zw = 0.6;
  std::vector<Int> idx{1, 2}, opt(size_t(6 * (nstg + 1)), 0), blk(40, 0);
  std::vector<Real> t(size_t(nstg), 330.0), p(size_t(nstg), pb), x{zw, 1 - zw, zw, 1 - zw}, qs{0.0, q}, realv(300, 0.0);
  UU_KDXC16.r(kdxc16::P) = pb;
  UU_KDXC16.r(kdxc16::TOUT) = 340.0;
  UU_KDXC17.i(kdxc17::THERMO) = 2;
  for (Int flagged = 1; flagged <= 2; ++flagged) {
    std::vector<Word> key2(2, Word{});
    key2[size_t(flagged - 1)].i = -1;
    std::vector<Real> xo(2, -1.0), yo(2, -1.0), x1(2, -1.0), x2(2, -1.0);
    TREBPR(nstg, nc, idx.data(), opt.data(), nullptr, realv.data(), t.data(), p.data(), x.data(), qs.data(),
           xo.data(), yo.data(), x1.data(), x2.data(), blk.data(), nullptr, key2.data(), k, 2, 1e-9);
    ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0) << flagged;
    const size_t f = size_t(flagged - 1);
    ASSERT_GT(std::fabs(x1[0] - x2[0]), 0.1) << "no second liquid";
    EXPECT_GT(x2[f], x1[f]) << flagged;
    EXPECT_NEAR(UU_KDXC16.r(kdxc16::VF), 0.0, 1e-12);
    // The lever rule of the two liquids gives back the circulated liquid.
    const Real b1 = UU_KDXC16.r(kdxc16::BETA1);
    EXPECT_EQ(rv_of(realv, 111), b1);
    for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(b1 * x1[i] + (1 - b1) * x2[i], x[2 + i], 1e-8) << flagged;
  }
}

}  // namespace
}  // namespace kdx::test
