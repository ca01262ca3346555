// End-stage energy balances: every specification pair reproduces one physically consistent
// column end state, and that state closes the top, bottom and overall mass and energy balances
// written with whole-stream enthalpies.
#include <gtest/gtest.h>

#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "tests/unit/insideout/harness.h"
#include "tests/support/param_name.h"

using namespace kdx;
using namespace kdx::iotest;

namespace {

constexpr Int N = 6, NC = 2;

// A column whose ideal-gas enthalpy is the same for every component of a stage (h(j)), so
// that stream enthalpies need only total flows: h = h(j) + departure.
struct Ends {
  Vec f{N}, ftot{NC}, hf{N}, q{N}, wl{N}, wv{N}, l{N}, v{N}, dl{N}, dv{N}, h{N};
  Mat feed{NC, 3}, x{NC, N}, y{NC, N}, h0{NC, N}, dh0{NC, N};
  IV nofeed{N, -1}, ldraw{N, 0}, vdraw{N, 0};
  Real hsub = 0, dsub = 0, hfw = 0, fwr = 0, fwp = 0;
  bool sub = false;
  Int bound = 0;

  // Variant: subcooled reflux, and free water decanted at the top (product fwp, reflux fwr).
  struct EmbaloKind {
    bool sub, fw;
  };
  explicit Ends(EmbaloKind k) : sub(k.sub) {
    const Int fed[3] = {1, 3, N};
    const Real fz[3][2] = {{0.2, 0.1}, {1.5, 2.0}, {0.3, 0.4}};
    for (Int k = 0; k < 3; ++k) {
      nofeed(fed[k]) = 0;
      for (Int i = 1; i <= NC; ++i) {
        feed(i, k + 1) = fz[k][i - 1];
        f(fed[k]) += fz[k][i - 1];
        ftot(i) += fz[k][i - 1];
      }
    }
    for (Int j = 1; j <= N; ++j) {
      const Real z = 0.9 - 0.12 * static_cast<Real>(j);
      x(1, j) = z;
      x(2, j) = 1 - z;
      y(1, j) = std::min(0.98, 1.6 * z);
      y(2, j) = 1 - y(1, j);
      h(j) = 1.0e6 + 2.0e5 * static_cast<Real>(j);
      dl(j) = -3.0e7 - 1.0e6 * static_cast<Real>(j);
      dv(j) = -2.0e5 * static_cast<Real>(j);
      for (Int i = 1; i <= NC; ++i) {
        h0(i, j) = h(j);
        dh0(i, j) = j > 1 ? h(j) - h(j - 1) : 0.0;
      }
    }
    hf(1) = -4.0e6;
    hf(3) = -9.0e7;
    hf(N) = -5.0e6;
    q(2) = 1.0e6;
    q(4) = -2.0e6;
    wl(4) = 0.3;
    ldraw(4) = -1;
    wv(2) = 0.2;
    vdraw(2) = -1;
    Real r5 = 0, ft = 0;
    for (Int j = 1; j <= N; ++j) {
      r5 += hf(j) + (j > 1 && j < N ? q(j) : 0.0);
      ft += f(j);
    }
    KDXR_KDXRC5.r(kdx::kdxrc5::FTOT) = ft;
    KDXR_KDXRC5.r(kdx::kdxrc5::FH) = ft - 0.5;  // less the two side draws
    KDXR_KDXRC5.r(kdx::kdxrc5::HTOT) = r5;
    if (sub) {
      UU_KDXRC1.i(kdx::uurc1::SUBCOOL) = 1;
      hsub = h(1) - 3.0e5;
      dsub = dl(1) - 1.0e6;
      UU_KDXC10.r(kdx::uufw::HSUB) = dsub;
      for (Int i = 1; i <= NC; ++i) dh0(i, 1) = hsub - h(1);
    }
    for (int k = 1; k <= 6; ++k) {
      KDXR_KDXC14.r(k) = 1e-8;
      KDXR_KDXC14.r(k + 6) = 1e8;
    }
    if (k.fw) {
      UU_KDXC12.set(1, true);
      fwp = 0.05;
      fwr = 0.02;
      UU_KDXC11.r(kdx::uufw::FWR) = fwr;
      UU_KDXC11.r(kdx::uufw::FWP) = fwp;
      hfw = h(1) + dl(1) + 4.0e6;  // free water: its own enthalpy at the top temperature
    }
  }
  void run() {
    Int n = N, nc = NC, nfc = 3;
    // Free water over the top liquid and over the bottoms, whole-stream enthalpies.
    Real fw1 = hfw - (h(1) + dl(1)), fwn = hfw - (h(N) + dl(N));
    ASSERT_EQ(EMBALO(n, nc, nfc, f.view(), feed.view(), nofeed.view(), ftot.view(), hf.view(), q.view(),
                     wl.view(), wv.view(), ldraw.view(), vdraw.view(), x.view(), y.view(), l.view(), v.view(),
                     RVec(), RVec(), h0.view(), dh0.view(), dl.view(), dv.view(), fw1, fwn, bound),
              0);
  }
};

constexpr Int kClass[23] = {0, 1, 1, 2, 2, 4, 6, 1, 1, 2, 2, 4, 6, 1, 9, 3, 5, 7, -9, 2, -5, -7, 8};

struct Truth {
  Real d, b, l1, v2, lnm1, vn, q1, qn, qsub;
};

using EmbaloKind = Ends::EmbaloKind;

// The base state: D and L1 given (pair 2).
Truth base(EmbaloKind kind) {
  fresh_store();
  Ends e(kind);
  KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = 0.3;
  KDXR_KDXRC4.r(kdx::kdxrc4::D) = 1.7;
  KDXR_KDXRC4.r(kdx::kdxrc4::L1) = 3.0;
  UU_KDXRC1.i(kdx::uurc1::PAIR) = 2;
  UU_KDXRC1.i(kdx::uurc1::CLASS) = 1;
  e.run();
  return {1.7, e.l(N), e.l(1), e.v(2), e.l(N - 1), e.v(N), e.q(1), e.q(N), UU_KDXC10.r(kdx::uufw::QSUB)};
}

class EndBalances : public ::testing::TestWithParam<EmbaloKind> {};

// Whole-stream balances of the base state, independent of the closed forms.
TEST_P(EndBalances, BaseStateClosesMassAndEnergy) {
  const EmbaloKind kind = GetParam();
  const bool sub = kind.sub;
  const Truth t = base(kind);
  fresh_store();
  Ends e(kind);  // for the data
  const Real rdv = 0.3, f1 = e.f(1), fh = KDXR_KDXRC5.r(kdx::kdxrc5::FH);
  const Real fwout = e.fwp + e.fwr;  // free water leaving the top stage
  auto hl = [&](Int j) { return e.h(j) + e.dl(j); };
  auto hv = [&](Int j) { return e.h(j) + e.dv(j); };
  const Real hd = (1 - rdv) * hl(1) + rdv * hv(1);
  const Real scale = 1e8;
  EXPECT_NEAR(t.v2 + f1, t.l1 + t.d + fwout, 1e-12);
  EXPECT_NEAR(t.d + t.b + e.fwp, fh, 1e-12);
  EXPECT_NEAR(t.vn, t.lnm1 + e.f(N) - t.b, 1e-12);
  EXPECT_NEAR(t.q1, t.l1 * hl(1) + t.d * hd + fwout * e.hfw - t.v2 * hv(2) - e.hf(1), 1e-12 * scale);
  EXPECT_NEAR(t.qn, t.vn * hv(N) + t.b * hl(N) - t.lnm1 * hl(N - 1) - e.hf(N), 1e-12 * scale);
  const Real qsub = sub ? t.l1 * (e.hsub + e.dsub - hl(1)) : 0.0;
  const Real out = t.d * hd + t.b * hl(N) + e.wl(4) * hl(4) + e.wv(2) * hv(2) + e.fwp * e.hfw;
  EXPECT_NEAR(t.q1 + t.qn + qsub + KDXR_KDXRC5.r(kdx::kdxrc5::HTOT), out, 1e-12 * scale);
  if (sub) {
    EXPECT_NEAR(t.qsub, qsub, 1e-12 * scale);
  }
}

// Every pair, given its two specifications from the base state, reproduces the base state.
TEST_P(EndBalances, EveryPairReproducesTheState) {
  const EmbaloKind kind = GetParam();
  const Truth t = base(kind);
  const Real rr = t.l1 / t.d, br = t.vn / t.b;
  for (Int pair = 1; pair <= 22; ++pair) {
    fresh_store();
    Ends e(kind);
    auto& s = KDXR_KDXRC4;
    for (int k = 2; k <= 9; ++k) s.r(k) = -777.0;  // free words must not be read
    s.r(kdx::kdxrc4::RDV) = 0.3;
    const bool dgiven = pair <= 6 || pair == 13, bgiven = (pair >= 7 && pair <= 12) || pair == 19;
    if (pair <= 6) s.r(kdx::kdxrc4::D) = t.d;
    if (pair >= 7 && pair <= 12) s.r(kdx::kdxrc4::B) = t.b;
    if (pair == 1 || pair == 7 || (pair >= 13 && pair <= 17)) s.r(kdx::kdxrc4::RR) = rr;
    if (pair == 2 || pair == 8 || pair == 13 || pair == 18) s.r(kdx::kdxrc4::L1) = t.l1;
    if (pair == 3 || pair == 9 || pair == 14 || (pair >= 18 && pair <= 21)) s.r(kdx::kdxrc4::BR) = br;
    if (pair == 4 || pair == 10 || pair == 15 || pair == 19) s.r(kdx::kdxrc4::VN) = t.vn;
    if (pair == 5 || pair == 11 || pair == 16 || pair == 20 || pair == 22) s.r(kdx::kdxrc4::Q1) = t.q1;
    if (pair == 6 || pair == 12 || pair == 17 || pair == 21 || pair == 22) s.r(kdx::kdxrc4::QN) = t.qn;
    // What the set-up derives for the pairs whose closed form takes it as given.
    if (pair == 1) s.r(kdx::kdxrc4::L1) = rr * t.d;
    if (pair == 13) s.r(kdx::kdxrc4::D) = t.d;
    if (pair == 19) s.r(kdx::kdxrc4::B) = t.b;
    // The flows of the previous pass: the bottoms and, under the bottom stage, the state the
    // boil-up specifications fix.
    e.l(N) = t.b;
    e.l(N - 1) = t.lnm1;
    e.v(N) = t.vn;
    UU_KDXRC1.i(kdx::uurc1::PAIR) = pair;
    UU_KDXRC1.i(kdx::uurc1::CLASS) = kClass[pair];
    e.run();
    const Real d = dgiven ? t.d : e.wl(1) + e.wv(1);
    const Real b = bgiven ? t.b : e.l(N);
    SCOPED_TRACE("pair " + std::to_string(pair));
    EXPECT_NEAR(d, t.d, 1e-10);
    EXPECT_NEAR(b, t.b, 1e-10);
    EXPECT_NEAR(e.l(1), t.l1, 1e-10);
    EXPECT_NEAR(e.v(2), t.v2, 1e-10);
    EXPECT_NEAR(e.l(N - 1), t.lnm1, 1e-10);
    EXPECT_NEAR(e.v(N), t.vn, 1e-10);
    EXPECT_NEAR(e.q(1), t.q1, 1e-10 * std::fabs(t.q1));
    EXPECT_NEAR(e.q(N), t.qn, 1e-10 * std::fabs(t.qn));
    if (!dgiven && !bgiven) {
      EXPECT_NEAR(s.r(kdx::kdxrc4::D), t.d, 1e-10);
      EXPECT_NEAR(s.r(kdx::kdxrc4::B), t.b, 1e-10);
      EXPECT_NEAR(e.wv(1), 0.3 * t.d, 1e-10);
    }
    EXPECT_EQ(e.bound, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EndBalances,
                         ::testing::Values(EmbaloKind{false, false}, EmbaloKind{true, false}, EmbaloKind{false, true},
                                           EmbaloKind{true, true}),
                         kdx::test::named_by([](const EmbaloKind& k) {
                           return std::string(k.sub ? "subcooled" : "saturated") + (k.fw ? " free water" : " dry");
                         }));

// A computed bottoms rate below its bound is raised to it and D takes the rest of Fh.
TEST(Embalo, BottomsBelowItsBoundIsRaised) {
  const Truth t = base(EmbaloKind{false, false});
  fresh_store();
  Ends e(EmbaloKind{false, false});
  KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = 0.3;
  KDXR_KDXRC4.r(kdx::kdxrc4::RR) = t.l1 / t.d;
  KDXR_KDXRC4.r(kdx::kdxrc4::Q1) = t.q1;
  KDXR_KDXC14.r(kdx::kdxc14::B) = t.b + 0.5;
  UU_KDXRC1.i(kdx::uurc1::PAIR) = 16;
  UU_KDXRC1.i(kdx::uurc1::CLASS) = 5;
  e.run();
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdx::kdxrc4::B), t.b + 0.5);
  EXPECT_NEAR(KDXR_KDXRC4.r(kdx::kdxrc4::D) + KDXR_KDXRC4.r(kdx::kdxrc4::B), KDXR_KDXRC5.r(kdx::kdxrc5::FH), 1e-14);
}

// Class 1 holds L(NSTG-1) within its bounds and reports the hold.
TEST(Embalo, ClassOneReportsAHeldFlow) {
  const Truth t = base(EmbaloKind{false, false});
  fresh_store();
  Ends e(EmbaloKind{false, false});
  KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = 0.3;
  KDXR_KDXRC4.r(kdx::kdxrc4::D) = t.d;
  KDXR_KDXRC4.r(kdx::kdxrc4::L1) = t.l1;
  KDXR_KDXC14.r(12) = 0.5 * t.lnm1;
  UU_KDXRC1.i(kdx::uurc1::PAIR) = 2;
  UU_KDXRC1.i(kdx::uurc1::CLASS) = 1;
  e.run();
  EXPECT_EQ(e.bound, -1);
  EXPECT_DOUBLE_EQ(e.l(N - 1), 0.5 * t.lnm1);
  EXPECT_NEAR(e.v(N), e.l(N - 1) + e.f(N) - t.b, 1e-12);
}

// A zero divisor of a closed form ends the call with a status and a message, not NaN.
TEST(Embalo, ZeroDivisorIsReportedNotPropagated) {
  fresh_store();
  dms::clear_messages();
  UU_KDXRC1.i(kdx::uurc1::LEVEL) = 4;
  Ends e(EmbaloKind{false, false});
  // Vapour and liquid of the bottom stages with equal enthalpy: A4 = 0.
  e.dv(N) = e.dl(N - 1) - (e.h(N) - e.h(N - 1));
  KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = 0.3;
  KDXR_KDXRC4.r(kdx::kdxrc4::D) = 1.7;
  KDXR_KDXRC4.r(kdx::kdxrc4::L1) = 3.0;
  UU_KDXRC1.i(kdx::uurc1::PAIR) = 2;
  UU_KDXRC1.i(kdx::uurc1::CLASS) = 1;
  const Real ln1 = e.l(N - 1) = 4.25;
  Int n = N, nc = NC, nfc = 3, bound = 0;
  Real z = 0;
  EXPECT_EQ(EMBALO(n, nc, nfc, e.f.view(), e.feed.view(), e.nofeed.view(), e.ftot.view(), e.hf.view(),
                   e.q.view(), e.wl.view(), e.wv.view(), e.ldraw.view(), e.vdraw.view(), e.x.view(), e.y.view(),
                   e.l.view(), e.v.view(), RVec(), RVec(), e.h0.view(), e.dh0.view(), e.dl.view(), e.dv.view(), z,
                   z, bound),
            -1);
  EXPECT_EQ(e.l(N - 1), ln1);
  for (Int j = 1; j <= N; ++j) EXPECT_TRUE(std::isfinite(e.q(j)));
  ASSERT_FALSE(dms::messages().empty());
  EXPECT_EQ(dms::messages().back().routine.substr(0, 6), "EMBALO");
}

// Class 2 with the bottoms and the boil-up ratio given: the liquid into the bottom stage stands
// as the last pass left it, the reboiler duty closes the bottom stage's energy balance on it,
// and the condenser duty the column's; the boil-up is left as found.
TEST(Embalo, ClassTwoTakesTheCurrentLiquidIntoTheBottomStage) {
  const Truth t = base(EmbaloKind{false, false});
  fresh_store();
  Ends e(EmbaloKind{false, false});
  KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = 0.3;
  KDXR_KDXRC4.r(kdx::kdxrc4::B) = t.b;
  KDXR_KDXRC4.r(kdx::kdxrc4::BR) = t.vn / t.b;
  const Real lnm1 = 1.1 * t.lnm1, vn = lnm1 + e.f(N) - t.b;  // the last pass kept its mass balance
  e.l(N) = t.b;
  e.l(N - 1) = lnm1;
  e.v(N) = vn;
  UU_KDXRC1.i(kdx::uurc1::PAIR) = 9;
  UU_KDXRC1.i(kdx::uurc1::CLASS) = 2;
  e.run();
  EXPECT_EQ(e.l(N - 1), lnm1);
  EXPECT_EQ(e.v(N), vn);
  auto hl = [&](Int j) { return e.h(j) + e.dl(j); };
  auto hv = [&](Int j) { return e.h(j) + e.dv(j); };
  const Real scale = 1e8;
  // Bottom stage: vapour and bottoms out, liquid and feed in.
  EXPECT_NEAR(e.q(N), vn * hv(N) + t.b * hl(N) - lnm1 * hl(N - 1) - e.hf(N), 1e-12 * scale);
  // Whole column.
  const Real rdv = 0.3, d = e.wl(1) + e.wv(1);
  const Real hd = (1 - rdv) * hl(1) + rdv * hv(1);
  const Real out = d * hd + t.b * hl(N) + e.wl(4) * hl(4) + e.wv(2) * hv(2);
  EXPECT_NEAR(e.q(1) + e.q(N) + KDXR_KDXRC5.r(kdx::kdxrc5::HTOT), out, 1e-12 * scale);
  EXPECT_NEAR(e.v(2) + e.f(1), e.l(1) + d, 1e-12);
}

}  // namespace
