// The outer-loop vector in its two forms, the selection of outer entries for the Broyden update
// and the conversion of mass- and volume-basis specifications.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/props/pputl.h"
#include "engine/rt/rt.h"
#include "engine/props/thermo.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/insideout/outerloop.h"
#include "tests/unit/insideout/harness.h"

namespace kdx {
namespace {

using iotest::IV;
using iotest::Mat;
using iotest::Vec;

constexpr Int T = -1, F = 0;

class OuterVector : public ::testing::Test {
 protected:
  void SetUp() override {
    iotest::fresh_store();
    UU_KDXC16.clear();
    UU_KDXC17.clear();
    DMS_RGLOB.r(dmsw::TUPPER) = 6000;
    DMS_RGLOB.r(dmsw::TLOWER) = 10;
  }
};

// Logarithmic form: ln alpha (0 for alpha <= 0), then HL, HV, A per stage; the optional entries.
TEST_F(OuterVector, LogarithmicFormPacksDiffersAndUnpacksTheModels) {
  const Int nstg = 2, nc = 2, nsc = 4;
  Mat alpha(nc, nstg);
  alpha(1, 1) = 2.0, alpha(2, 1) = 0.0, alpha(1, 2) = 3.0, alpha(2, 2) = 0.5;
  Vec hl(2), hv(2), a(2), ar(nc, 1.0);
  hl(1) = -4e5, hl(2) = -3.9e5, hv(1) = 1e3, hv(2) = 2e3, a(1) = 0.1, a(2) = -0.2;
  // Subcooled reflux and free water: blocks 3, 4 and 4a, four... plus one entries.
  UU_KDXRC1.i(uurc1::SUBCOOL) = 1;
  UU_KDXC12.i(uufw::FWON) = -1;
  UU_KDXC10.r(uufw::CSUB) = -2.5e5;
  UU_KDXC11.r(uufw::CW) = -1e6, UU_KDXC11.r(1) = 5.5, UU_KDXC11.r(11) = -9e5, UU_KDXC11.r(9) = 0.7;
  const Int m = nsc + 3 * nstg + 1 + 4;
  Vec x(m), d(m);
  XLOGCL(nstg, nsc, nc, m, T, F, F, x.view(), d.view(), alpha.view(), hl.view(), hv.view(), a.view(), ar.view());
  EXPECT_DOUBLE_EQ(x(1), std::log(2.0));
  EXPECT_EQ(x(2), 0.0);
  EXPECT_DOUBLE_EQ(x(4), std::log(0.5));
  EXPECT_EQ(x(5), -4e5);
  EXPECT_EQ(x(7), 0.1);
  EXPECT_EQ(x(10), -0.2);
  EXPECT_DOUBLE_EQ(x(11), -2.5e-3);   // 1e-8 times the reflux intercept
  EXPECT_EQ(x(12), -1e6);
  EXPECT_EQ(x(13), 5.5);
  EXPECT_EQ(x(14), -9e5);
  EXPECT_EQ(x(15), 0.7);
  // Difference after a refit: the change in x's form; the zero alpha contributes nothing.
  alpha(1, 1) = 2.2, alpha(2, 1) = 0.0;
  hl(2) = -3.8e5;
  UU_KDXC10.r(uufw::CSUB) = -2.4e5;
  XLOGCL(nstg, nsc, nc, m, F, F, T, x.view(), d.view(), alpha.view(), hl.view(), hv.view(), a.view(), ar.view());
  EXPECT_NEAR(d(1), std::log(1.1), 1e-14);
  EXPECT_EQ(d(2), 0.0);
  EXPECT_NEAR(d(8), 1e4, 1e-9);
  EXPECT_NEAR(d(11), 1e-4, 1e-16);
  // Unpack: a step of ln alpha beyond ln 1e30 is capped, x follows; the zero alpha stays zero.
  x(1) = 100.0;
  x(2) = 3.0;
  x(10) = 80.0;
  x(11) = -2e-3;
  XLOGCL(nstg, nsc, nc, m, F, T, F, x.view(), d.view(), alpha.view(), hl.view(), hv.view(), a.view(), ar.view());
  EXPECT_DOUBLE_EQ(alpha(1, 1), std::exp(69.07755279));
  EXPECT_EQ(x(1), 69.07755279);
  EXPECT_EQ(alpha(2, 1), 0.0);
  EXPECT_EQ(a(2), 69.07755279);
  EXPECT_EQ(x(10), 69.07755279);
  EXPECT_DOUBLE_EQ(UU_KDXC10.r(uufw::CSUB), -2e5);
}

TEST_F(OuterVector, LogarithmicFormCarriesTheThermosyphonOutletUncapped) {
  const Int nstg = 1, nc = 2, nsc = 2;
  Mat alpha(nc, nstg, 1.0);
  Vec hl(1), hv(1), a(1), ar(nc);
  ar(1) = 4.0, ar(2) = 0.0;
  UU_KDXC17.i(kdxc17::THERMO) = 5;
  UU_KDXC16.r(kdxc16::HLA) = -3e5, UU_KDXC16.r(kdxc16::HVA) = 5e3, UU_KDXC16.r(kdxc16::A) = 0.3;
  const Int m = nsc + 3 + nc + 3;
  Vec x(m), d(m);
  XLOGCL(nstg, nsc, nc, m, T, F, F, x.view(), d.view(), alpha.view(), hl.view(), hv.view(), a.view(), ar.view());
  EXPECT_DOUBLE_EQ(x(6), std::log(4.0));
  EXPECT_EQ(x(7), 0.0);
  EXPECT_EQ(x(8), -3e5);
  EXPECT_EQ(x(9), 5e3);
  EXPECT_EQ(x(10), 0.3);
  x(6) = 100.0;
  x(10) = 90.0;
  XLOGCL(nstg, nsc, nc, m, F, T, F, x.view(), d.view(), alpha.view(), hl.view(), hv.view(), a.view(), ar.view());
  EXPECT_DOUBLE_EQ(ar(1), std::exp(100.0));
  EXPECT_EQ(ar(2), 0.0);
  EXPECT_EQ(UU_KDXC16.r(kdxc16::A), 90.0);
}

struct Linear {
  Int nc = 2, nstg = 2;
  Mat x{2, 2}, y{2, 2};
  Vec t{2}, p{2}, xr{2}, yr{2};
  IV settled{2, 7};
  Real trout = 400, err = -1;
  Word c17[20]{};
  Int pflag = F;
  Int length() const { return nstg * (2 * nc + 1) + (on(pflag) ? nstg : 0) + (c17[0].i == 7 ? 1 : 0) +
                              (c17[0].i >= 5 ? 2 * nc : 0); }
  void call(Int pack, Int unpack, Int diff, Vec& xv, Vec& dv) {
    const Int m = length(), nsc = nc * nstg;
    const Real step = 1.0;
    TSTLIM(nc, nstg, nsc, m, pack, unpack, diff, xv.view(), dv.view(), x.view(), y.view(), t.view(), settled.view(),
           step, err, c17, trout, xr.view(), yr.view(), pflag, p.view());
  }
};

// Two stages at 350 and 370 K with their phase compositions.
Linear two_stages() {
  Linear c;
  c.t(1) = 350, c.t(2) = 370;
  c.x(1, 1) = 0.6, c.x(2, 1) = 0.4, c.y(1, 1) = 0.8, c.y(2, 1) = 0.2;
  c.x(1, 2) = 0.3, c.x(2, 2) = 0.7, c.y(1, 2) = 0.5, c.y(2, 2) = 0.5;
  return c;
}

TEST_F(OuterVector, LinearFormLimitsTemperatureRiseAndNormalisesCompositions) {
  Linear c = two_stages();
  Vec x(c.length()), d(c.length());
  c.call(T, F, F, x, d);
  EXPECT_EQ(c.settled(1), 0);
  EXPECT_DOUBLE_EQ(x(1), 3.5);
  EXPECT_EQ(x(2), 0.6);
  EXPECT_EQ(x(5), 0.2);
  EXPECT_DOUBLE_EQ(x(6), 3.7);
  // A rise of 300 K from 350 K stops at 600 K; a fall below Tmin stops at Tmin.
  x(1) = 6.5;
  x(6) = 0.05;
  x(2) = -0.1, x(3) = 0.5;   // a negative fraction is clipped and the rest renormalised
  c.call(F, T, F, x, d);
  EXPECT_EQ(c.t(1), 600.0);
  EXPECT_EQ(x(1), 6.0);
  EXPECT_EQ(c.t(2), 10.0);
  EXPECT_DOUBLE_EQ(x(6), 0.1);
  EXPECT_EQ(c.x(1, 1), 0.0);
  EXPECT_EQ(c.x(2, 1), 1.0);
  EXPECT_EQ(x(2), 0.0);
  EXPECT_EQ(x(3), 1.0);
}

TEST_F(OuterVector, LinearFormErrorAndSettledStages) {
  Linear c = two_stages();
  Vec x(c.length()), d(c.length());
  c.call(T, F, F, x, d);
  // Stage 1 moves by 0.5 K (0.005 in x), stage 2 by 10 K: M = 10, so stage 1 (sum 0.005 < 0.01)
  // is settled and stage 2 (0.1) is not.
  c.t(1) += 0.5;
  c.t(2) += 10.0;
  c.call(F, F, T, x, d);
  EXPECT_EQ(c.settled(1), 1);
  EXPECT_EQ(c.settled(2), 0);
  EXPECT_NEAR(c.err, std::sqrt((0.005 * 0.005 + 0.1 * 0.1) / 10.0), 1e-15);
}

TEST_F(OuterVector, LinearFormPlacesTheOutletTemperatureAfterThePressures) {
  Linear c;
  c.pflag = T;
  c.c17[0].i = 7;
  c.t(1) = 350, c.t(2) = 370;
  c.p(1) = 1e5, c.p(2) = 1.1e5;
  c.xr(1) = 0.2, c.xr(2) = 0.8, c.yr(1) = 0.6, c.yr(2) = 0.4;
  c.trout = 380;
  for (Int j = 1; j <= 2; ++j) c.x(1, j) = c.x(2, j) = c.y(1, j) = c.y(2, j) = 0.5;
  Vec x(c.length()), d(c.length());
  ASSERT_EQ(c.length(), 17);
  c.call(T, F, F, x, d);
  EXPECT_DOUBLE_EQ(x(11), 1.0);
  EXPECT_DOUBLE_EQ(x(12), 1.1);
  EXPECT_DOUBLE_EQ(x(13), 3.8);
  EXPECT_EQ(x(14), 0.2);
  EXPECT_EQ(x(17), 0.4);
  c.trout = 381;
  c.call(F, F, T, x, d);
  EXPECT_NEAR(d(13), 0.01, 1e-14);
  x(13) = 7.0;   // 700 K: 320 K above the outlet's 380... held at 631 from its own 381
  x(12) = 1.2;
  c.call(F, T, F, x, d);
  EXPECT_EQ(c.trout, 631.0);
  EXPECT_DOUBLE_EQ(x(13), 6.31);
  EXPECT_DOUBLE_EQ(c.p(2), 1.2e5);
}

// Selection bands in units of tol: [100, 1e10), [10, 100), [2.5, 10), [1, 2.5), [1/1.3, 1), ...
TEST_F(OuterVector, BroydenSelectionTakesTheLargestErrorsBandByBand) {
  const Int n = 8;
  Vec e(n), ae(n);
  IV flags(n);
  const Real errs[n] = {-5.0, 0.5, 200.0, 1e11, 3.0, -0.002, 1.5, 0.0001};
  for (Int k = 1; k <= n; ++k) e(k) = errs[k - 1];
  Int count = -1;
  UU_KDXRC2.i(19) = 0;   // no limit
  ABSERR(0, 0, count, n, 1.0, e.view(), ae.view(), flags.view(), F, 0);
  EXPECT_EQ(ae(1), 5.0);
  // Selected: 200, 5, 3, 1.5, 0.5 and 0.002 (>= 1/910); not 1e11 nor 1e-4.
  EXPECT_EQ(count, 6);
  EXPECT_EQ(flags(4), -1);
  EXPECT_EQ(flags(8), -1);
  EXPECT_EQ(flags(6), 0);
  // With a limit of 2 the two highest bands win, in index order: 200, then 5 (entry 1).
  UU_KDXRC2.i(19) = 2;
  ABSERR(0, 0, count, n, 1.0, e.view(), ae.view(), flags.view(), F, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(flags(3), 0);
  EXPECT_EQ(flags(1), 0);
  EXPECT_EQ(flags(5), -1);
  // Seven bands only with the exclusion switch: 0.002 (< 1/91) is no longer reached.
  UU_KDXRC2.i(19) = 0;
  ABSERR(0, 0, count, n, 1.0, e.view(), ae.view(), flags.view(), T, 0);
  EXPECT_EQ(flags(6), -1);
  EXPECT_EQ(count, 5);
}

TEST_F(OuterVector, BroydenSelectionLeavesOutTheStageEntriesWithoutErrorOfTheirOwn) {
  // Two 3-entry stage blocks after two leading entries, and two outlet entries at the end.
  const Int n = 10;
  Vec e(n, 50.0), ae(n);
  IV flags(n);
  Int count = 0;
  ABSERR(2, 2, count, n, 1.0, e.view(), ae.view(), flags.view(), T, 6);
  for (Int k : {3, 4, 6, 7, 8, 9}) EXPECT_EQ(ae(k), 0.0) << k;
  for (Int k : {1, 2, 5, 10}) EXPECT_EQ(flags(k), 0) << k;
  EXPECT_EQ(count, 4);
}

class Basis : public ::testing::Test {
 protected:
  void SetUp() override {
    iotest::fresh_store();
    std::string err;
    ASSERT_EQ(props::load({"benzene", "toluene"}, "IDEAL", mix, err), props::kOk) << err;
    ASSERT_EQ(props::publish(mix), props::kOk);
    for (Int j = 1; j <= 3; ++j) {
      x(1, j) = 0.9 - 0.3 * (j - 1), x(2, j) = 1 - x(1, j);
      y(1, j) = 0.95 - 0.3 * (j - 1), y(2, j) = 1 - y(1, j);
    }
  }
  void TearDown() override {
    props::clear_current();
    props::clear_option_sets();
  }
  Real mw(Mat& z, Int j) { return z(1, j) * mix.mw(0) + z(2, j) * mix.mw(1); }
  void call() {
    Int nc = 2, nstg = 3;
    IVec idv(ids, 2);
    BASCNV(nc, nstg, cd, cb, dmol, dmass, dvol, bmol, bmass, bvol, rdv, idv, x.view(), y.view(), cl1, l1mol, l1mass,
           l1vol, cvn, vnmol, vnmass, vnvol, lcode.view(), lmol.view(), lgiven.view(), vcode.view(), vmol.view(),
           vgiven.view(), lflag.view(), vflag.view(), crdv, crr, cbr, rdvmass, rdvvol, rrmol, rrmass, rrvol, brmol,
           brmass, brvol);
  }
  props::Mixture mix;
  Int ids[2] = {1, 2};
  Mat x{2, 3}, y{2, 3};
  Int cd = 0, cb = 0, cl1 = 0, cvn = 0, crdv = 0, crr = 0, cbr = 0;
  Real dmol = -1, dmass = 0, dvol = 0, bmol = -1, bmass = 0, bvol = 0, rdv = 0, l1mol = -1, l1mass = 0, l1vol = 0;
  Real vnmol = -1, vnmass = 0, vnvol = 0, rdvmass = 0, rdvvol = 0, rrmol = -1, rrmass = 0, rrvol = 0, brmol = -1;
  Real brmass = 0, brvol = 0;
  IV lcode{3}, vcode{3}, lflag{3}, vflag{3};
  Vec lmol{3, -1.0}, lgiven{3}, vmol{3, -1.0}, vgiven{3};
};

TEST_F(Basis, MoleCodesChangeNothingOffTheNewtonPath) {
  lflag(2) = T;
  lgiven(2) = 7.0;
  call();
  EXPECT_EQ(dmol, -1.0);
  EXPECT_EQ(rrmol, -1.0);
  EXPECT_EQ(lmol(2), -1.0);
  KDXR_RDREA1.set(words::LNEWTN, true);
  call();
  EXPECT_EQ(lmol(2), 7.0);   // the Newton path refreshes a flagged mole entry
}

TEST_F(Basis, MassRatesAndRatiosBecomeMoleValues) {
  // A partial condenser with 30 mass-% vapour distillate, 1000 kg/s of distillate.
  crdv = 1, rdvmass = 0.3;
  cd = 1, dmass = 1000.0;
  cb = 1, bmass = 500.0;
  crr = 1, rrmass = 2.0;
  cbr = 2, brvol = 1.5;
  call();
  const Real phi = 1 / ((1 / 0.3 - 1) * mw(y, 1) / mw(x, 1) + 1);
  EXPECT_NEAR(rdv, phi, 1e-14);
  // The mole rates carry the given mass: the distillate's vapour and liquid parts together.
  EXPECT_NEAR(dmol * (phi * mw(y, 1) + (1 - phi) * mw(x, 1)), 1000.0, 1e-9);
  EXPECT_NEAR(bmol * mw(x, 3), 500.0, 1e-9);
  // Reflux ratio by mass L/D -> by moles: L_mol/D_mol = (L_mass/MW_L) / (D_mass/MW_D).
  EXPECT_NEAR(rrmol, 2.0 * (phi * mw(y, 1) + (1 - phi) * mw(x, 1)) / mw(x, 1), 1e-12);
  const Int n = 2, id[2] = {1, 2};
  EXPECT_NEAR(brmol, 1.5 * PPUTL_AVEVL(&n, id, &x(1, 3)) / PPUTL_AVEVL(&n, id, &y(1, 3)), 1e-12);
}

TEST_F(Basis, DrawRatesByStageCode) {
  lflag(2) = vflag(2) = vflag(3) = T;
  lcode(2) = 1, lgiven(2) = 78.0;
  vcode(2) = 2, vgiven(2) = 0.1;
  vcode(3) = 3, vgiven(3) = 4.0;   // any other code is copied
  call();
  EXPECT_NEAR(lmol(2), 78.0 / mw(x, 2), 1e-12);
  const Int n = 2, id[2] = {1, 2};
  EXPECT_NEAR(vmol(2), 0.1 / PPUTL_AVEVL(&n, id, &y(1, 2)), 1e-12);
  EXPECT_EQ(vmol(3), 4.0);
  EXPECT_EQ(lmol(1), -1.0);   // stage 1 carries no side draw
}

TEST_F(Basis, NonPositiveVapourFractionGivesAnAllLiquidDistillate) {
  crdv = 1, rdvmass = 0.0, rdv = 0.5;
  cd = 1, dmass = 100.0;
  call();
  EXPECT_EQ(rdv, 0.0);
  EXPECT_NEAR(dmol, 100.0 / mw(x, 1), 1e-12);
}

// The estimate listing: temperatures three to a line with " /" between entries, then one block
// per stage of component names and mole fractions a user can paste back as estimates.
class EstimateListing : public ::testing::Test {
 protected:
  void SetUp() override {
    iotest::fresh_store();
    Int len = 4, h = 0, off = 0;
    DMS_ALLOCI(&len, &h, &off);
    dms::plex(off) = pack4("BENZ");
    dms::plex(off + 1) = pack4("ENE ");
    dms::plex(off + 2) = pack4("TOLU");
    dms::plex(off + 3) = pack4("ENE ");
    DMS_IPOFF4.i(2) = off - 1;
    rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
  }
  void TearDown() override { rt::close(DMS_GLOBAL.i(dmsw::HISTORY)); }
  static std::vector<std::string> lines() { return rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY)); }
};

TEST_F(EstimateListing, FourStagesTakeTwoTemperatureLines) {
  const Int nstg = 4, nc = 2;
  IV ids(nc);
  ids(1) = 1, ids(2) = 2;
  Vec t(nstg);
  Mat x(nc, nstg), y(nc, nstg);
  for (Int j = 1; j <= nstg; ++j) {
    t(j) = 350.0 + j;
    x(1, j) = 0.1 * j, x(2, j) = 1.0 - 0.1 * j;
    y(1, j) = 0.2 * j, y(2, j) = 1.0 - 0.2 * j;
  }
  PRTEST(nstg, nc, ids.view(), t.view(), x.view(), y.view());
  const auto h = lines();
  ASSERT_EQ(h.size(), 1u + 2u + 2u * nstg * 2u);
  EXPECT_EQ(h[0], "  T-EST &");
  EXPECT_EQ(h[1], "      1    351.000000 <K> /   2    352.000000 <K> /   3    353.000000 <K> /");
  EXPECT_EQ(h[2], "      4    354.000000 <K>");
  EXPECT_EQ(h[3], "  X-EST   1  &");
  EXPECT_EQ(h[4], "    BENZENE   1.000000E-01/ TOLUENE   9.000000E-01");
  EXPECT_EQ(h[11], "  Y-EST   1  &");
  EXPECT_EQ(h[18], "    BENZENE   8.000000E-01/ TOLUENE   2.000000E-01");
}

TEST_F(EstimateListing, NoStagesGiveTheHeadingAndAnEmptyLine) {
  IV ids(1);
  Vec t(1);
  Mat x(1, 1), y(1, 1);
  const Int nstg = 0, nc = 1;
  PRTEST(nstg, nc, ids.view(), t.view(), x.view(), y.view());
  const auto h = lines();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0], "  T-EST &");
  EXPECT_EQ(h[1], "   ");
}

}  // namespace
}  // namespace kdx
