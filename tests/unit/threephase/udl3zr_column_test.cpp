// The three-phase Newton driver's calls into a column laid out in the work records and input
// vectors, as the set-up leaves it: three stages with two liquids and a vapour on each, liquids
// down, vapour up, the feed on stage 2, the top vapour and the bottom liquids the products. Its
// flows, compositions, enthalpies and duties are known and balance; each sub-solve is started from
// a wrong state and must give the known one back into the records it read, and the unit duties
// must close every stage's energy balance.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/numerics/records.h"
#include "engine/pxdn/records.h"
#include "engine/rt/rt.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/threephase/udl3zr.h"
#include "tests/support/messages.h"
#include "tests/support/records.h"

namespace kdx::test {
namespace {

constexpr Int kZcN = 3, kZcC = 2;

// The known column [stage][component]: compositions chosen, the rest from the balances.
struct Udl3zrColumnKnown {
  Real L1[kZcN] = {6.0, 7.0, 3.0}, L2[kZcN] = {2.0, 2.5, 1.0}, V[kZcN] = {5.0, 13.0, 5.5};
  Real x1[kZcN][kZcC] = {{0.7, 0.3}, {0.5, 0.5}, {0.3, 0.7}};
  Real x2[kZcN][kZcC] = {{0.1, 0.9}, {0.08, 0.92}, {0.05, 0.95}};
  Real y[kZcN][kZcC] = {{0.8, 0.2}, {8.4 / 13.0, 4.6 / 13.0}, {0.5, 0.5}};
  Real h1[kZcN], h2[kZcN], hv[kZcN], feed[kZcN], hfeed[kZcN], Q[kZcN], cfeed[kZcN][kZcC];
  Udl3zrColumnKnown() {
    for (Int m = 0; m < kZcN; ++m) {
      const Real n = Real(m + 1);
      h1[m] = -20.0 + n, h2[m] = -25.0 + 2.0 * n, hv[m] = 15.0 + 3.0 * n;
    }
    // What leaves each stage less what enters it from its neighbours is its feed; the duty closes
    // its energy balance with the feed's enthalpy (-5 a mole, on stage 2 only).
    for (Int m = 0; m < kZcN; ++m) {
      Real in = 0.0, hin = 0.0;
      if (m > 0) in += L1[m - 1] + L2[m - 1], hin += L1[m - 1] * h1[m - 1] + L2[m - 1] * h2[m - 1];
      if (m + 1 < kZcN) in += V[m + 1], hin += V[m + 1] * hv[m + 1];
      feed[m] = L1[m] + L2[m] + V[m] - in;
      hfeed[m] = -5.0 * feed[m];
      Q[m] = L1[m] * h1[m] + L2[m] * h2[m] + V[m] * hv[m] - hin - hfeed[m];
      for (Int c = 0; c < kZcC; ++c) {
        Real cin = 0.0;
        if (m > 0) cin += L1[m - 1] * x1[m - 1][c] + L2[m - 1] * x2[m - 1][c];
        if (m + 1 < kZcN) cin += V[m + 1] * y[m + 1][c];
        cfeed[m][c] = L1[m] * x1[m][c] + L2[m] * x2[m][c] + V[m] * y[m][c] - cin;
      }
    }
  }
};

// The column in the records: per-item sections of INTV and REALV, arrays in one work area that
// serves as both the integer and the real area.
struct Udl3zrColumn : ::testing::Test {
  Udl3zrColumnKnown k;
  std::vector<Int> intv = std::vector<Int>(600, 0);
  std::vector<Real> realv = std::vector<Real>(600, 0.0);
  Int inext = 300, rnext = 300, wnext = 1;

  Real* rwork() { return reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1)); }
  Int* iwork() { return reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1)); }
  // A section of INTV or REALV at the position RDINDX word w holds.
  void isec(int w, const std::vector<Int>& v) {
    KDXR_RDINDX.i(w) = inext;
    for (size_t q = 0; q < v.size(); ++q) intv[size_t(inext - 1) + q] = v[q];
    inext += Int(v.size());
  }
  void rsec(int w, const std::vector<Real>& v) {
    KDXR_RDINDX.i(w) = rnext;
    for (size_t q = 0; q < v.size(); ++q) realv[size_t(rnext - 1) + q] = v[q];
    rnext += Int(v.size());
  }
  // An array of the work area at the offset the record word holds.
  void iarr(Word& w, const std::vector<Int>& v) {
    w.i = wnext;
    for (size_t q = 0; q < v.size(); ++q) iwork()[wnext - 1 + Int(q)] = v[q];
    wnext += std::max<Int>(Int(v.size()), 1);
  }
  void rarr(Word& w, const std::vector<Real>& v) {
    w.i = wnext;
    for (size_t q = 0; q < v.size(); ++q) rwork()[wnext - 1 + Int(q)] = v[q];
    wnext += std::max<Int>(Int(v.size()), 1);
  }
  RVec rsection(int w, Int n) { return RVec(realv.data() + KDXR_RDINDX.i(w) - 1, n); }
  RMat rmatrix(int w) { return RMat(realv.data() + KDXR_RDINDX.i(w) - 1, kZcC, kZcN); }
  RVec warray(Word& w, Int n) { return RVec(rwork() + w.i - 1, n); }
  RMat wmatrix(Word& w) { return RMat(rwork() + w.i - 1, kZcC, kZcN); }

  std::unique_ptr<udl3zr::Calls> calls;

  void SetUp() override {
    dms::reset(1 << 14);
    dms::clear_messages();
    reset_records();
    rt::close_all();
    rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
    Int len = 2000, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    DMS_WORK.i(dmsw::RAREA) = DMS_WORK.i(dmsw::IAREA) = off;
    UU_KDXRC1.i(uurc1::LEVEL) = 5;
    UU_KDXRC7.r(2) = 1.0e-10;
    KDXR_KDXRC5.r(kdxrc5::FTOT) = 10.0;  // flow reference
    DU_RDREA4.r(4) = 100.0;   // energy scale
    PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) = 1;     // two liquids
    KDXR_RDR3X6.i(1) = 1, KDXR_RDR3X6.i(2) = 2, KDXR_RDR3X6.i(3) = 3, KDXR_RDR3X6.i(4) = 2;
    KDXR_RDREA6.i(rdrea6::KTOP) = 1;  // vapour distillate
    TPSR_RD3X1.i(rd3x1::NC) = kZcC, TPSR_RD3X1.i(rd3x1::NSTG) = kZcN;
    TPSR_RD3X1.i(rd3x1::NSTGD) = kZcN, TPSR_RD3X1.i(rd3x1::NENTRY) = kZcN;
    KDXR_RDNSLD.i(words::NCTOT) = kZcC;
    lay_out();
    calls = udl3zr::column_calls(intv.data(), realv.data(), Int(realv.size()),
                                 &realv[size_t(KDXR_RDINDX.i(rdindx::T) - 1)],
                                 &realv[size_t(KDXR_RDINDX.i(rdindx::L) - 1)],
                                 &realv[size_t(KDXR_RDINDX.i(rdindx::V) - 1)]);
  }
  void TearDown() override { rt::close_all(); }

  void lay_out() {
    const std::vector<Int> on(kZcN, 1), off(kZcN, 0);
    isec(79, on), isec(80, on), isec(81, on), isec(82, off), isec(83, off), isec(84, off);
    isec(48, on);                                                   // every stage has its energy balance
    isec(56, {0, 0, -1}), isec(57, {0, 0, -1}), isec(49, {-1, -1, -1}), isec(50, {-1, 0, 0});
    isec(7, {1, 2});
    std::vector<Real> T(kZcN, 350.0), L1(k.L1, k.L1 + kZcN), L2(k.L2, k.L2 + kZcN), V(k.V, k.V + kZcN), L(kZcN);
    std::vector<Real> sh1(kZcN), sh2(kZcN), x1, x2, y, xt, l1, l2, v, lt, cfeed;
    for (Int m = 0; m < kZcN; ++m) {
      L[m] = L1[m] + L2[m], sh1[m] = L1[m] / L[m], sh2[m] = 1.0 - sh1[m];
      for (Int c = 0; c < kZcC; ++c) {
        x1.push_back(k.x1[m][c]), x2.push_back(k.x2[m][c]), y.push_back(k.y[m][c]);
        xt.push_back(sh1[m] * k.x1[m][c] + sh2[m] * k.x2[m][c]);
        l1.push_back(L1[m] * k.x1[m][c]), l2.push_back(L2[m] * k.x2[m][c]), v.push_back(V[m] * k.y[m][c]);
        lt.push_back(l1.back() + l2.back()), cfeed.push_back(k.cfeed[m][c]);
      }
    }
    rsec(8, T), rsec(91, T), rsec(9, std::vector<Real>(kZcN, 1.0e5));
    rsec(10, L), rsec(11, V), rsec(17, L1), rsec(18, L2), rsec(12, std::vector<Real>(k.Q, k.Q + kZcN));
    rsec(14, x1), rsec(15, x2), rsec(16, y), rsec(13, xt), rsec(105, std::vector<Real>(kZcN, 0.0));
    rarr(KDXR_WUDL03(57), l1), rarr(KDXR_WUDL03(58), l2),
        rarr(KDXR_WUDL03(wudl03::VC), v), rarr(KDXR_WUDL03(wudl03::LC), lt);
    rarr(KDXR_WUDL03(wudl03::BETA1), sh1), rarr(KDXR_WUDL03(wudl03::BETA2), sh2);
    // Draw lists: each liquid of stages 1 and 2 to the stage below, stage 3's liquids the bottom
    // products; the vapour of stages 2 and 3 to the stage above, stage 1's the top product.
    const Real miss = DMS_RGLOB.r(dmsw::RMISS);
    for (int base : {rdwork::OUT1_START, rdwork::OUT2_START}) {
      iarr(KDXR_RDWORK(base), {1, 3, 5, 6}), iarr(KDXR_RDWORK(base + 1), {0, 2, 0, 3, 0});
      rarr(KDXR_RDWORK(base + 2), {0.0, 1.0, 0.0, 1.0, 1.0}), rarr(KDXR_RDWORK(base + 3), std::vector<Real>(5, miss));
    }
    iarr(KDXR_RDWORK(rdwork::OUTV_START), {1, 2, 4, 6}), iarr(KDXR_RDWORK(rdwork::OUTV_TO), {0, 0, 1, 0, 2});
    rarr(KDXR_RDWORK(rdwork::OUTV_FRAC), {1.0, 0.0, 1.0, 0.0, 1.0}),
        rarr(KDXR_RDWORK(rdwork::OUTV_GIVEN), std::vector<Real>(5, miss));
    // Inflows: liquids from the stage above (its second entry), vapour from the stage below.
    for (int base : {rdwork::IN1_START, rdwork::IN2_START})
      iarr(KDXR_RDWORK(base), {1, 1, 2, 3}), iarr(KDXR_RDWORK(base + 1), {1, 2}), iarr(KDXR_RDWORK(base + 2), {2, 4});
    iarr(KDXR_RDWORK(rdwork::INV_START), {1, 2, 3, 3}), iarr(KDXR_RDWORK(rdwork::INV_FROM), {2, 3}),
        iarr(KDXR_RDWORK(rdwork::INV_ENTRY), {3, 5});
    std::vector<Real> h1(k.h1, k.h1 + kZcN), h2(k.h2, k.h2 + kZcN), hv(k.hv, k.hv + kZcN);
    rarr(KDXR_RDWORK(rdwork::HL1), h1), rarr(KDXR_RDWORK(rdwork::HL2), h2), rarr(KDXR_RDWORK(rdwork::HV), hv);
    rarr(KDXR_RDWORK(rdwork::FTOT), std::vector<Real>(k.feed, k.feed + kZcN));
    rarr(KDXR_RDWORK(rdwork::HFEED), std::vector<Real>(k.hfeed, k.hfeed + kZcN));
    for (int w : {rdwork::SD1_BASIS, rdwork::SD2_BASIS}) iarr(KDXR_RDWORK(w), off);
    for (int w : {rdwork::SD1_FLOW, rdwork::SD2_FLOW}) rarr(KDXR_RDWORK(w), std::vector<Real>(kZcN, 0.0));
    for (int w : {5, 6}) iarr(KDXR_RDIBAS(w), off);
    for (int w : {7, 8}) rarr(KDXR_RDIBAS(w), std::vector<Real>(kZcN, 0.0));
    iarr(KDXR_RDWORK(rdwork::NOFEED), off);  // no stage without its feed slot
    // K-values from the known compositions; vapour-liquid-1 and liquid-liquid rows everywhere.
    std::vector<Real> K1, K2, KLL;
    for (Int m = 0; m < kZcN; ++m)
      for (Int c = 0; c < kZcC; ++c)
        K1.push_back(k.y[m][c] / k.x1[m][c]), K2.push_back(k.y[m][c] / k.x2[m][c]),
            KLL.push_back(k.x2[m][c] / k.x1[m][c]);
    rarr(KDXR_RDWORK(rdwork::K1), K1), rarr(KDXR_RDWORK(rdwork::K2), K2), rarr(KDXR_RDWORK(rdwork::KLL), KLL);
    rarr(KDXR_RDWORK(rdwork::E1), std::vector<Real>(kZcN * kZcC, 1.0)),
        rarr(KDXR_RDWORK(rdwork::E2), std::vector<Real>(kZcN * kZcC, 1.0));
    iarr(KDXR_RDWRK2(1), on), iarr(KDXR_RDWRK2(2), off), iarr(KDXR_RDWRK2(3), on), iarr(KDXR_RDWRK2(4), off);
    rarr(KDXR_RDREAC(rdreac::COMP_IN), cfeed);
    iarr(KDXR_RDREAC(rdreac::COMP_PHASE), {0, 0});
  }
};

// The energy-balance start from flows a third off: the known phase flows come back into the
// column's flow sections, the liquid shares follow them, and the stage material balances close.
// The unit duties then close the energy balance of a stage whose duty is left to them.
TEST_F(Udl3zrColumn, TheEnergyBalanceStartAndTheDutiesCloseTheColumn) {
  RVec L1 = rsection(17, kZcN), L2 = rsection(18, kZcN), V = rsection(11, kZcN), L = rsection(10, kZcN);
  for (Int m = 1; m <= kZcN; ++m) L1(m) *= 1.35, L2(m) *= 1.35, L(m) = L1(m) + L2(m), V(m) *= 0.7;
  calls->eb3slv();
  ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0) << message_text();
  const RVec sh1 = warray(KDXR_WUDL03(wudl03::BETA1), kZcN);
  for (Int m = 1; m <= kZcN; ++m) {
    SCOPED_TRACE("stage " + std::to_string(m));
    EXPECT_NEAR(L1(m), k.L1[m - 1], 1e-8);
    EXPECT_NEAR(L2(m), k.L2[m - 1], 1e-8);
    EXPECT_NEAR(V(m), k.V[m - 1], 1e-8);
    EXPECT_NEAR(L(m), L1(m) + L2(m), 1e-10);
    EXPECT_NEAR(sh1(m), L1(m) / L(m), 1e-10);
    Real in = 0.0;
    if (m > 1) in += L(m - 1);
    if (m < kZcN) in += V(m + 1);
    EXPECT_NEAR(in + k.feed[m - 1], L(m) + V(m), 1e-8);
  }
  // The top vapour and the bottom liquids carry the feed out.
  EXPECT_NEAR(V(1) + L(kZcN), k.feed[1], 1e-8);
  EXPECT_TRUE(dms::messages().empty()) << message_text();

  // The reboiler's duty left to the unit duties: its energy balance gives it back.
  RVec Q = rsection(12, kZcN);
  intv[size_t(KDXR_RDINDX.i(48) + kZcN - 2)] = 0;
  Q(kZcN) = 0.0;
  calls->rd3mbt(1);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0) << message_text();
  EXPECT_NEAR(Q(kZcN), k.Q[kZcN - 1], 1e-8);
  const Real hin = L1(2) * k.h1[1] + L2(2) * k.h2[1];
  EXPECT_NEAR(Q(kZcN) + hin, L1(3) * k.h1[2] + L2(3) * k.h2[2] + V(3) * k.hv[2], 1e-8);
  EXPECT_NEAR(Q(1), k.Q[0], 1e-12);  // given duties stay
}

// The component-balance start from one composition everywhere: the known compositions and
// component flows come back into the column's sections, in equilibrium with the K-values.
TEST_F(Udl3zrColumn, TheComponentBalanceStartGivesTheKnownCompositionsBack) {
  RMat x1 = rmatrix(14), x2 = rmatrix(15), y = rmatrix(16), xt = rmatrix(13);
  for (Int m = 1; m <= kZcN; ++m)
    for (Int c = 1; c <= kZcC; ++c) x1(c, m) = x2(c, m) = y(c, m) = xt(c, m) = 0.5;
  calls->cb3slv();
  ASSERT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0) << message_text();
  const RMat l1 = wmatrix(KDXR_WUDL03(57)), v = wmatrix(KDXR_WUDL03(wudl03::VC)), lt = wmatrix(KDXR_WUDL03(wudl03::LC));
  const RMat K1 = wmatrix(KDXR_RDWORK(rdwork::K1));
  for (Int m = 1; m <= kZcN; ++m)
    for (Int c = 1; c <= kZcC; ++c) {
      SCOPED_TRACE("stage " + std::to_string(m) + " component " + std::to_string(c));
      EXPECT_NEAR(x1(c, m), k.x1[m - 1][c - 1], 1e-8);
      EXPECT_NEAR(x2(c, m), k.x2[m - 1][c - 1], 1e-8);
      EXPECT_NEAR(y(c, m), k.y[m - 1][c - 1], 1e-8);
      EXPECT_NEAR(y(c, m), K1(c, m) * x1(c, m), 1e-8);
      EXPECT_NEAR(l1(c, m), k.L1[m - 1] * k.x1[m - 1][c - 1], 1e-8);
      EXPECT_NEAR(v(c, m), k.V[m - 1] * k.y[m - 1][c - 1], 1e-8);
      EXPECT_NEAR(lt(c, m) / (k.L1[m - 1] + k.L2[m - 1]), xt(c, m), 1e-8);
    }
}

// The profile trace writes the column's own profiles: its stages' flows and the liquid shares.
TEST_F(Udl3zrColumn, TheProfileTraceShowsTheColumnsProfiles) {
  rarr(KDXR_RDWRK2(rdwrk2::U), std::vector<Real>(kZcN, 0.0)),
      rarr(KDXR_RDWRK2(rdwrk2::W), std::vector<Real>(kZcN, 0.0));
  ZMTH_KDXRC3.i(15) = 6;
  calls->profiles(true);
  std::string h;
  for (const auto& l : rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY))) h += l + "\n";
  EXPECT_NE(h.find("UDL3ZR - FINAL PROFILES"), std::string::npos) << h;
  EXPECT_NE(h.find("BETA"), std::string::npos) << h;
  EXPECT_NE(h.find("0.13000E+02"), std::string::npos) << h;  // stage 2's vapour, 13 kmol
}

// A column whose records do not place the enthalpies cannot start its energy balances: the call
// ends with a failure that names what is missing, never a silent start.
TEST_F(Udl3zrColumn, AColumnWithoutItsEnthalpiesStopsTheEnergyBalanceStart) {
  KDXR_RDWORK.i(rdwork::HL1) = 0;
  calls->eb3slv();
  EXPECT_NE(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_NE(message_text().find("EB3SLV"), std::string::npos) << message_text();
}

}  // namespace
}  // namespace kdx::test
