// Interfacial-area and heat-transfer correlations: their values where the published forms fix
// them, their twins against central differences, unknown codes as failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/dms/dms.h"
#include "src/records/records.h"
#include "tests/support/messages.h"
#include "tests/support/param_name.h"
#include "tests/support/records.h"
#include "tests/unit/ratebased/mtc_fixture.h"

using namespace kdx;
using kdx::test::MtcArgs;

namespace {

// Calls each correlation as a plain routine and as its derivative-carrying twin, from one set of
// arguments, and compares the two with each other and with closed-form values. MtcArgs supplies
// the shared inputs, most of them in x, which is indexed by the test:: names; AreaArgs and
// HeatArgs add what their own routines need. Calls work on a copy of x, so a test can change one
// entry, call again and compare. A failed call returns NaN and lowers a counter in VT_CORERR by
// one, and because tests assert that counter's absolute value, both fixtures reset the records
// first.
struct AreaArgs : MtcArgs {
  Int pkcode3 = 0;
  explicit AreaArgs(const MtcArgs& m) : MtcArgs(m) {}

  Real plain() {
    auto v = x;
    // Starts at -1, which cannot pass as an area: a call that leaves it untouched fails the base >
    // 0 check of the twin test.
    Real a = -1.0;
    VTAREA(kstg, v[test::FLOWL], v[test::FLOWV], v[test::PRES], v[test::TEMPL], tempv, v[test::AMWL], v[test::AMWV],
           v[test::VISCL], v[test::RHOML], v[test::SIGMA], v[test::VISCV], v[test::RHOMV], a, isect, icorr,
           v[test::ACOL], v[test::DIAM], v[test::HSEG], dnom, pkarea, sigc, pkaux, pkdata.data(), eps, imiss, iptype,
           hweir, v[test::TRAUX], v[test::AACT], v[test::FPL], npass, v[test::WLEN], fldat1, fldat2, fhole, itraux,
           fldat3, pitch, ilchar, ivelb, gencor.data(), istgb, istge, pkcode3);
    return a;
  }
  // Direction k the unit change of active argument k.
  Real twin(Int p, std::vector<Real>& ga) {
    auto v = x;
    std::vector<std::array<Real, 100>> g(test::NACTIVE);
    // The seed is an identity matrix. Row i holds the derivatives of argument i, padded to the
    // leading dimension of 100, so ga[k] comes back as the slope of the area in argument k. With p
    // below NACTIVE the rows from p on stay zero, which makes those arguments constants.
    for (int i = 0; i < test::NACTIVE; ++i) {
      g[i].fill(0.0);
      if (i < p) g[i][i] = 1.0;
    }
    // Prefilled with -7 so that a direction the twin never writes cannot pass for a zero slope.
    ga.assign(100, -7.0);
    Int ld = 100;
    Real a = -1.0;
    G_VTAREA(p, kstg, v[test::FLOWL], g[test::FLOWL].data(), ld, v[test::FLOWV], g[test::FLOWV].data(), ld,
             v[test::PRES], g[test::PRES].data(), ld, v[test::TEMPL], g[test::TEMPL].data(), ld, tempv, v[test::AMWL],
             g[test::AMWL].data(), ld, v[test::AMWV], g[test::AMWV].data(), ld, v[test::VISCL], g[test::VISCL].data(),
             ld, v[test::RHOML], g[test::RHOML].data(), ld, v[test::SIGMA], g[test::SIGMA].data(), ld, v[test::VISCV],
             g[test::VISCV].data(), ld, v[test::RHOMV], g[test::RHOMV].data(), ld, a, ga.data(), ld, isect, icorr,
             v[test::ACOL], g[test::ACOL].data(), ld, v[test::DIAM], g[test::DIAM].data(), ld, v[test::HSEG],
             g[test::HSEG].data(), ld, dnom, pkarea, sigc, pkaux, pkdata.data(), eps, imiss, iptype, hweir,
             v[test::TRAUX], g[test::TRAUX].data(), ld, v[test::AACT], g[test::AACT].data(), ld, v[test::FPL],
             g[test::FPL].data(), ld, npass, v[test::WLEN], g[test::WLEN].data(), ld, fldat1, fldat2, fhole, itraux,
             fldat3, pitch, ilchar, ivelb, gencor.data(), istgb, istge, pkcode3);
    return a;
  }
};

class Area : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset();
    test::reset_records();
  }
};

TEST_F(Area, PublishedLimitsAndFactors) {
  // Onda's wetted area: vanishing liquid load wets nothing, a large one nearly all the packing.
  AreaArgs a(MtcArgs::packing(1));
  // Onda's correlation contains the ratio sigc / sigma. Setting it to 1 takes surface tension out,
  // so the liquid load alone moves the wetted fraction between its two limits.
  a.sigc = a.x[test::SIGMA];
  a.x[test::FLOWL] = 1e-12;
  EXPECT_LT(a.plain(), 0.01 * a.pkarea);
  a.x[test::FLOWL] = 50.0;
  EXPECT_GT(a.plain(), 0.99 * a.pkarea);
  // Code 11 is the packing's own area whatever the flows.
  AreaArgs b(MtcArgs::packing(11));
  EXPECT_EQ(b.plain(), b.pkarea);
  b.x[test::FLOWV] *= 3;
  EXPECT_EQ(b.plain(), b.pkarea);
  // Tsai's packing factor: 1.15 for types 24, 25, 34, 35, 0.85 for other random packings when
  // the type-dependent factor is asked for, 1 for structured packings.
  AreaArgs t(MtcArgs::packing(6));
  // A pkcode3 of 1 asks for the type-dependent factor. The areas compared differ only in iptype,
  // so their ratio cancels the rest of the correlation: 0.85 / 1.15 = 0.739 for type 26 and 1 /
  // 1.15 = 0.870 for type 150.
  t.pkcode3 = 1;
  t.iptype = 24;
  const Real a24 = t.plain();
  t.iptype = 26;
  EXPECT_NEAR(t.plain() / a24, 0.85 / 1.15, 1e-14);
  t.iptype = 150;
  EXPECT_NEAR(t.plain() / a24, 1.0 / 1.15, 1e-14);
  // Rocha-Bravo-Fair: cos gamma = 0.9 up to 0.0453 N/m (single precision), 5.211e-16.835 sigma above.
  AreaArgs r(MtcArgs::packing(12));
  // The limit itself belongs to the constant branch, and it is a single-precision number. The
  // double 0.0453 is a slightly different value and could land on the other side of the switch.
  r.x[test::SIGMA] = static_cast<Real>(0.0453f);
  const Real lo = r.plain();
  r.x[test::SIGMA] = 0.05;
  const Real hi = r.plain();
  // At 0.05 N/m this gives 5.211 * 10^-0.84175 = 0.750. The expected ratio is then 0.906^0.15 *
  // 0.163 / 0.302, about 0.53: the loss of wetting takes away nearly half of the area.
  const Real cosg = 5.211 * std::pow(10.0, -16.835 * 0.05);
  EXPECT_NEAR(hi / lo, std::pow(static_cast<Real>(0.0453f) / 0.05, 0.15) * (1 - 0.93 * 0.9) / (1 - 0.93 * cosg), 1e-12);
}

// The surface-tension floors at 0.03 N/m on their point: Billet-Schultes tests sigma > 0.03, so
// on the floor the area has no sigma slope; Tsai's max(sigma, 0.03) passes half the slope of
// its unfloored sigma^-0.116.
TEST_F(Area, SurfaceTensionFloorsOnTheirPoint) {
  std::vector<Real> ga;
  AreaArgs b(MtcArgs::packing(3));
  b.x[test::SIGMA] = 0.03;
  // The slope is checked against its formula, because a central difference across the kink would
  // average the two sides and give about half the upper slope instead of 0.
  b.twin(test::NACTIVE, ga);
  EXPECT_EQ(ga[test::SIGMA], 0.0);
  // Just above the floor the area follows sigma^-0.75, so the slope is -0.75 * area / sigma.
  b.x[test::SIGMA] = 0.0300001;
  b.twin(test::NACTIVE, ga);
  EXPECT_NEAR(ga[test::SIGMA], -0.75 * b.plain() / 0.0300001, 1e-9 * b.plain() / 0.03);
  AreaArgs t(MtcArgs::packing(6));
  t.x[test::SIGMA] = 0.03;
  t.twin(test::NACTIVE, ga);
  // Both arguments of the max are equal here, so its derivative is shared between them: 0.5 *
  // -0.116 = -0.058 times area / sigma.
  EXPECT_NEAR(ga[test::SIGMA], 0.5 * -0.116 * t.plain() / 0.03, 1e-9 * t.plain() / 0.03);
}

// Zuiderweg's area blends the spray and mixed-froth values linearly in the regime number between
// 3 and 4, so it is continuous across both switches.
TEST_F(Area, ZuiderwegIsContinuousAcrossRegimes) {
  AreaArgs a(MtcArgs::tray(2));
  Real prev = a.plain();
  for (int k = 1; k <= 400; ++k) {
    // The flow climbs in steps of 2 per cent from 0.0204 to about 55. A smooth area moves by less
    // than 5 per cent over such a step, while a jump at a regime switch would exceed it. A NaN
    // also fails, since its comparison is false.
    a.x[test::FLOWL] = 0.02 * std::pow(1.02, k);
    const Real now = a.plain();
    EXPECT_LT(std::fabs(now - prev), 0.05 * prev) << a.x[test::FLOWL];
    prev = now;
  }
}

// One row of the twin table. isect 1 builds a packing and any other value a tray; the last three
// fields default to the plain options and are given only by rows that test another one.
struct AreaCase {
  std::string label;
  Int isect, icorr;
  Int ilchar = 1, ivelb = 1, iptype = 2;
};
class AreaTwin : public ::testing::TestWithParam<AreaCase> {
 protected:
  void SetUp() override {
    dms::reset();
    test::reset_records();
  }
};

TEST_P(AreaTwin, MatchesCentralDifferences) {
  const AreaCase& c = GetParam();
  AreaArgs a(c.isect == 1 ? MtcArgs::packing(c.icorr) : MtcArgs::tray(c.icorr));
  a.ilchar = c.ilchar, a.ivelb = c.ivelb, a.iptype = c.iptype;
  // Codes 4 and 5 need the loading constants as well. Without them code 4 fails, which
  // UnknownCodesFail relies on.
  if (c.isect == 1 && (c.icorr == 4 || c.icorr == 5)) a.with_loading_constants();
  // Words are counted from 1, hence the k - 1. Words 14 to 20 get 0.2 to 0.8 in steps of 0.1, all
  // different, so that a twin reading a neighbouring word gives another result.
  for (int k = 14; k <= 20; ++k) a.gencor[k - 1] = 0.1 * (k - 12);
  a.gencor[12 - 1] = 0.8;
  const Real base = a.plain();
  ASSERT_TRUE(std::isfinite(base) && base > 0.0) << test::message_text();
  std::vector<Real> ga;
  // Compared exactly, not within a tolerance: the twin has to go through the same arithmetic as
  // the plain routine.
  EXPECT_EQ(a.twin(test::NACTIVE, ga), base);
  for (int k = 0; k < test::NACTIVE; ++k) {
    AreaArgs up = a, dn = a;
    // The step is relative to the argument because the arguments differ by orders of magnitude; an
    // argument of zero gets an absolute step of 1e-6.
    const Real h = 1e-6 * (a.x[k] != 0.0 ? std::fabs(a.x[k]) : 1.0);
    up.x[k] += h, dn.x[k] -= h;
    const Real fd = (up.plain() - dn.plain()) / (2 * h);
    // base / |x| is the natural size of a slope. It keeps the tolerance meaningful where the true
    // slope is zero and a purely relative bound would shrink to nothing.
    const Real scale = base / (a.x[k] != 0.0 ? std::fabs(a.x[k]) : 1.0);
    EXPECT_NEAR(ga[k], fd, 1e-5 * scale + 1e-6 * std::fabs(fd)) << "direction " << k;
  }
  // Covers the perturbed calls too: none of them may have ended in a failure.
  EXPECT_EQ(VT_CORERR.i(corerr::FAILED), 0);
}

const AreaCase kAreaCases[] = {
    {"packing Onda", 1, 1},          {"packing Bravo-Fair", 1, 2},     {"packing Billet-Schultes", 1, 3},
    {"packing Tsai", 1, 6},          {"packing Raschig", 1, 4},        {"packing Billet-Schultes 1999", 1, 5},          {"packing area", 1, 11},          {"packing Rocha-Bravo-Fair", 1, 12},
    {"packing fitted 20", 1, 20},    {"packing fitted 21", 1, 21},     {"packing fitted 22", 1, 22},
    {"packing fitted 22 type 200", 1, 22, 1, 1, 200},
    {"packing generalized", 1, 99},  {"packing generalized diameter", 1, 99, 3},
    {"tray Scheffe-Weiland", 2, 1},  {"tray Zuiderweg", 2, 2},         {"tray generalized", 2, 99},
    {"tray generalized weir flow", 2, 99, 2, 2},
};
INSTANTIATE_TEST_SUITE_P(All, AreaTwin, ::testing::ValuesIn(kAreaCases),
                         [](const auto& info) { return test::test_name(info.param.label); });

TEST_F(Area, UnknownCodesFail) {
  // The pair {4, 1} is built as packing 1 and becomes a failure only through the isect assigned
  // below. The pair {1, 4} is a known code that fails here because its loading constants are not
  // set.
  for (auto [isect, code] : {std::pair<Int, Int>{1, 7}, {2, 3}, {4, 1}, {1, 4}}) {
    AreaArgs a(isect == 2 ? MtcArgs::tray(code) : MtcArgs::packing(code));
    a.isect = isect;
    EXPECT_TRUE(std::isnan(a.plain())) << isect << " " << code;
  }
  // One count down for each of the four calls; the two calls on the flat sheets below bring it to
  // -6.
  EXPECT_EQ(VT_CORERR.i(corerr::FAILED), -4);
  // Sheets at a corrugation angle of 0: Ft would be infinite, so no area, as for the
  // mass-transfer side of the same packing.
  AreaArgs flat(MtcArgs::packing(12));
  flat.pkdata[10] = 0.0;
  EXPECT_TRUE(std::isnan(flat.plain()));
  // The qualified name is needed because AreaArgs::plain() hides the base class's plain(bool).
  EXPECT_TRUE(std::isnan(flat.MtcArgs::plain(false).k));
  EXPECT_EQ(VT_CORERR.i(corerr::FAILED), -6);
}

// Heat transfer of one phase: the phase's properties beside the stage's.
struct HeatArgs : MtcArgs {
  Real cp = 150000.0, cond = 0.12;  // J/(kmol K), W/(m K)
  Int ihcorr = 1;
  explicit HeatArgs(const MtcArgs& m) : MtcArgs(m) {}

  // The heat-transfer factor in parts: h A = fh * K^ek * D^ed, where K is the mass-transfer
  // coefficient times area and D the diffusivity. The caller supplies K and D afterwards.
  struct Out {
    Real fh = -1, ek = -1, ed = -1;
  };
  Out plain(bool vapour) {
    auto v = x;
    Out o;
    if (vapour)
      VTHTCV(kstg, v[test::FLOWL], v[test::FLOWV], v[test::PRES], v[test::TEMPL], tempv, v[test::AMWV], v[test::VISCV],
             v[test::RHOMV], cp, cond, v[test::AINT], o.fh, o.ek, o.ed, isect, ihcorr, v[test::ACOL], v[test::DIAM],
             v[test::HSEG], pkarea, eps, imiss, iptype, hweir, v[test::AACT], npass, v[test::WLEN], itraux, ilchar,
             gencor.data());
    else
      VTHTCL(kstg, v[test::FLOWL], v[test::FLOWV], v[test::PRES], v[test::TEMPL], tempv, v[test::AMWL], v[test::VISCL],
             v[test::RHOML], cp, cond, v[test::AINT], o.fh, o.ek, o.ed, isect, ihcorr, v[test::ACOL], v[test::DIAM],
             v[test::HSEG], pkarea, eps, imiss, iptype, hweir, v[test::AACT], npass, v[test::WLEN], itraux, ilchar,
             ivelb, gencor.data());
    return o;
  }
  // Directions: the stage's active arguments, then cp (NACTIVE) and conductivity (NACTIVE + 1).
  Out twin(bool vapour, std::vector<Real>& gf) {
    auto v = x;
    Real c = cp, k = cond;
    const int n = test::NACTIVE + 2;
    std::vector<std::array<Real, 100>> g(n);
    for (int i = 0; i < n; ++i) g[i].fill(0.0), g[i][i] = 1.0;
    gf.assign(100, -7.0);
    Int p = n, ld = 100;
    Out o;
    // The twin takes the properties of one phase only. The seed rows of the other phase are never
    // passed, so their directions must come back as zero.
    const int mw = vapour ? test::AMWV : test::AMWL, mu = vapour ? test::VISCV : test::VISCL;
    const int rho = vapour ? test::RHOMV : test::RHOML;
    auto& cg = g[test::NACTIVE];
    auto& kg = g[test::NACTIVE + 1];
    if (vapour)
      G_VTHTCV(p, kstg, v[test::FLOWL], g[test::FLOWL].data(), ld, v[test::FLOWV], g[test::FLOWV].data(), ld,
               v[test::PRES], g[test::PRES].data(), ld, v[test::TEMPL], g[test::TEMPL].data(), ld, tempv, v[mw],
               g[mw].data(), ld, v[mu], g[mu].data(), ld, v[rho], g[rho].data(), ld, c, cg.data(), ld, k, kg.data(), ld,
               v[test::AINT], g[test::AINT].data(), ld, o.fh, gf.data(), ld, o.ek, o.ed, isect, ihcorr, v[test::ACOL],
               g[test::ACOL].data(), ld, v[test::DIAM], g[test::DIAM].data(), ld, v[test::HSEG], g[test::HSEG].data(),
               ld, pkarea, eps, imiss, iptype, hweir, v[test::AACT], g[test::AACT].data(), ld, npass, v[test::WLEN],
               g[test::WLEN].data(), ld, itraux, ilchar, gencor.data());
    else
      G_VTHTCL(p, kstg, v[test::FLOWL], g[test::FLOWL].data(), ld, v[test::FLOWV], g[test::FLOWV].data(), ld,
               v[test::PRES], g[test::PRES].data(), ld, v[test::TEMPL], g[test::TEMPL].data(), ld, tempv, v[mw],
               g[mw].data(), ld, v[mu], g[mu].data(), ld, v[rho], g[rho].data(), ld, c, cg.data(), ld, k, kg.data(), ld,
               v[test::AINT], g[test::AINT].data(), ld, o.fh, gf.data(), ld, o.ek, o.ed, isect, ihcorr, v[test::ACOL],
               g[test::ACOL].data(), ld, v[test::DIAM], g[test::DIAM].data(), ld, v[test::HSEG], g[test::HSEG].data(),
               ld, pkarea, eps, imiss, iptype, hweir, v[test::AACT], g[test::AACT].data(), ld, npass, v[test::WLEN],
               g[test::WLEN].data(), ld, itraux, ilchar, ivelb, gencor.data());
    return o;
  }
};

class Heat : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset();
    test::reset_records();
  }
};

// Chilton & Colburn, Ind. Eng. Chem. 26 (1934) 1183: jH = jD, so h = k rho cp (Sc/Pr)^2/3 and
// h A = K cp (alpha/D)^2/3 with K = k A rho; with lambda/(rho cp) = 1 the factor is cp.
TEST_F(Heat, ChiltonColburnAnalogy) {
  HeatArgs h(MtcArgs::packing(1));
  // Makes the thermal diffusivity 1, so that (alpha)^2/3 drops out and fh has to equal cp.
  h.cond = h.cp * h.x[test::RHOML];
  const auto o = h.plain(false);
  EXPECT_NEAR(o.fh, h.cp, 1e-6 * h.cp);
  EXPECT_EQ(o.ek, 1.0);
  EXPECT_EQ(o.ed, -0.666666667);
  // The vapour's h A from K, cp and the Lewis number alpha/D.
  HeatArgs v(MtcArgs::packing(1));
  const Real d = 1.5e-5, k = 3.0;
  const auto ov = v.plain(true);
  // K and D are arbitrary here, since both sides contain them in the same powers. The rounded
  // exponent -0.666666667 shifts the result by only about 4e-9 relative, well inside the tolerance
  // of 1e-6.
  const Real alpha = v.cond / (v.x[test::RHOMV] * v.cp);
  EXPECT_NEAR(ov.fh * std::pow(k, ov.ek) * std::pow(d, ov.ed), k * v.cp * std::pow(alpha / d, 2.0 / 3.0),
              1e-6 * k * v.cp * std::pow(alpha / d, 2.0 / 3.0));
}

TEST_F(Heat, TwinsMatchCentralDifferences) {
  for (Int isect : {1, 2})
    for (Int code : {1, 99})
      for (bool vapour : {false, true}) {
        HeatArgs h(isect == 1 ? MtcArgs::packing(1) : MtcArgs::tray(1));
        h.ihcorr = code;
        // Gives words 18 to 30 values from 0.2 to 0.8, all positive; four of them are then set to
        // 0.4.
        for (int w = 18; w <= 30; ++w) h.gencor[w - 1] = 0.05 * w - 0.7;
        h.gencor[18 - 1] = h.gencor[21 - 1] = h.gencor[23 - 1] = h.gencor[26 - 1] = 0.4;
        const auto base = h.plain(vapour);
        ASSERT_TRUE(std::isfinite(base.fh) && base.fh > 0.0) << isect << code << vapour << test::message_text();
        std::vector<Real> gf;
        const auto tw = h.twin(vapour, gf);
        EXPECT_EQ(tw.fh, base.fh);
        EXPECT_EQ(tw.ek, base.ek);
        EXPECT_EQ(tw.ed, base.ed);
        for (int k = 0; k < test::NACTIVE + 2; ++k) {
          HeatArgs up = h, dn = h;
          // Picks the perturbed quantity in the twin's order of directions: the entries of x
          // first, then cp, then the conductivity. It returns a reference, so the same lambda
          // reads the base value and moves the copies.
          auto at = [&](HeatArgs& a) -> Real& {
            if (k == test::NACTIVE) return a.cp;
            if (k == test::NACTIVE + 1) return a.cond;
            return a.x[k];
          };
          const Real x0 = at(h), step = 1e-6 * (x0 != 0.0 ? std::fabs(x0) : 1.0);
          at(up) += step, at(dn) -= step;
          const Real fd = (up.plain(vapour).fh - dn.plain(vapour).fh) / (2 * step);
          // Directions of the other phase's properties leave this phase's factor alone.
          EXPECT_NEAR(gf[k], fd, 1e-6 * base.fh / (x0 != 0.0 ? std::fabs(x0) : 1.0) + 1e-7 * std::fabs(fd))
              << isect << " " << code << " " << vapour << " direction " << k;
        }
      }
}

TEST_F(Heat, UnknownCodeAndOptionFail) {
  HeatArgs h(MtcArgs::tray(1));
  h.ihcorr = 2;
  EXPECT_TRUE(std::isnan(h.plain(false).fh));
  h.ihcorr = 99;
  h.ilchar = 5;
  EXPECT_TRUE(std::isnan(h.plain(true).fh));
  // ilchar goes back to 1 so that ivelb alone causes this failure. It takes the liquid call,
  // because the vapour routine has no ivelb argument.
  h.ilchar = 1, h.ivelb = 3;
  EXPECT_TRUE(std::isnan(h.plain(false).fh));
  EXPECT_EQ(VT_CORERR.i(corerr::FAILED), -3);
}

}  // namespace
