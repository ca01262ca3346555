// The saved chemistry state of a stage across a liquid perturbation loop: the perturbed liquid's
// species fractions follow the mole balance of the added moles, the flag asks for a new solution
// only when a reacting molecular component moved, and the restore call gives back the base state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/chminf.h"
#include "engine/numerics/records.h"
#include "engine/ppstub/records.h"
#include "engine/props/electrolyte.h"
#include "engine/props/kept.h"
#include "engine/uu/uu.h"
#include "src/newton2p/prpchm.h"
#include "src/records/electrolyte.h"
#include "src/records/records.h"
#include "tests/support/records.h"

using namespace kdx;

namespace {

// Water, ammonia, the ammonium and hydroxide ions, and nitrogen, which takes part in nothing;
// the chemistry list holds the first four, species fractions 0.90, 0.06, 0.02, 0.02.
struct PrpchmStage : ::testing::Test {
  static constexpr Int kNcomp = 5, kN = 4, kChem = 6;
  Int b = 0, q = 0;
  Int rec[6] = {1, 0, kChem, 1, 0, 2};
  std::vector<Real> rw = std::vector<Real>(4 * kN, 0.0);
  std::vector<Int> iw = std::vector<Int>(2 * kN + kNcomp, 0);
  const Real x0[kN] = {0.90, 0.06, 0.02, 0.02}, v0[kN] = {-0.1, 0.3, -0.7, -0.7};
  const Real r0 = 0.98;

  void SetUp() override {
    dms::reset(1 << 14);
    test::reset_records();
    props::detail::keep_reset();
    flash::forget_chemistries();
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = kNcomp;
    UU_STEXTR.i(stextr::EO) = 1;
    KDXR_RDELEC.i(3) = -1;
    props::Chemistry c;
    c.reactions = {{"NH3", {{"AMMONIA", -1}, {"WATER", -1}, {"NH4+", 1}, {"OH-", 1}}, {2.76, -3335.7, 1.4971, -0.0370566}, "", 2, {}}};
    std::string why;
    ASSERT_EQ(flash::describe_chemistry(kChem, c, {"WATER", "AMMONIA", "NH4+", "OH-", "NITROGEN"}, why).nreac, 1);
    Int len = 3 * kNcomp, h = 0;
    DMS_ALLOCR(&len, &h, &b);
    len = kN;
    DMS_ALLOCI(&len, &h, &q);
    len = kNcomp;
    Int qoff = 0;
    DMS_ALLOCR(&len, &h, &qoff);
    DMS_IPOFF1.i(14) = qoff - 1;
    const Real z[kNcomp] = {0, 0, 1, -1, 0};
    for (Int i = 0; i < kNcomp; ++i) dms::plex(qoff + i).r = z[i];
    for (Int m = 0; m < kN; ++m) {
      dms::plex(q + m).i = m + 1;
      dms::plex(b + m).r = v0[m];
      dms::plex(b + kNcomp + m).r = std::log(x0[m]);
    }
    ZMTH_PPSCLR.i(61) = b;
    ZMTH_PPSCLR.i(62) = q;
    ZMTH_PPSCLR.r(58) = r0;
    PPSTUB_IXTSAV.i(2) = kN;
  }
  void TearDown() override {
    flash::forget_chemistries();
    props::detail::keep_reset();
  }
  Real lnx(Int m) const { return dms::plex(b + kNcomp + m - 1).r; }
  Real value(Int m) const { return dms::plex(b + m - 1).r; }
  void call(Int c, Real l, Real d, Int first, Int mode) {
    PRPCHM(350.0, 2.0e5, rec, c, l, d, first, mode, rw.data(), iw.data());
  }
};

// Adding d moles of ammonia to L moles of apparent liquid (R0 L species moles): ammonia's species
// moles grow by d, the others stay, and R counts the added moles.
TEST_F(PrpchmStage, PerturbedFractionsFollowTheAddedMoles) {
  const Real l = 10.0, d = 0.01;
  call(2, l, d, -1, 0);
  const Real total = r0 * l + d;
  Real sum = 0.0;
  for (Int m = 1; m <= kN; ++m) {
    const Real moles = x0[m - 1] * r0 * l + (m == 2 ? d : 0.0);
    EXPECT_NEAR(std::exp(lnx(m)), moles / total, 1e-14) << m;
    sum += std::exp(lnx(m));
  }
  EXPECT_NEAR(sum, 1.0, 1e-14);
  EXPECT_NEAR(ZMTH_PPSCLR.r(58), total / (l + d), 1e-15);
  EXPECT_EQ(PPSTUB_IXTSAV.i(1), 1);  // ammonia reacts: the state must be solved again
  EXPECT_EQ(rec[3], 0);               // word 4 cleared, word 6 given back
  EXPECT_EQ(rec[5], 2);
  EXPECT_EQ(KDXR_KOLIXT.i(2), 2);     // two ions on the list
  EXPECT_EQ(KDXR_KOLIXT.i(9), 3 * kN);
}

// A component off the species list (nitrogen) dilutes every species by A and adds none of them;
// the chemistry does not need solving again. An ion perturbed does not need it either, and takes
// its saved value from the activity coefficients the monitor kept.
TEST_F(PrpchmStage, OffListComponentDilutesAndIonKeepsItsState) {
  const Real l = 5.0, d = 0.2, a = r0 * l / (d + r0 * l);
  call(5, l, d, -1, 0);
  Real sum = 0.0;
  for (Int m = 1; m <= kN; ++m) {
    EXPECT_NEAR(std::exp(lnx(m)), a * x0[m - 1], 1e-14) << m;
    sum += std::exp(lnx(m));
  }
  EXPECT_NEAR(sum, a, 1e-14);
  EXPECT_EQ(PPSTUB_IXTSAV.i(1), 0);
  props::detail::keep(29, 3, -0.45);
  props::detail::keep(29, 4, -0.46);
  call(3, l, d, 0, 0);
  EXPECT_EQ(PPSTUB_IXTSAV.i(1), 0);
  EXPECT_EQ(value(3), -0.45);
  EXPECT_EQ(value(4), -0.46);
}

// After a loop over every component and its restore call the block, R and the flag are those of
// before the loop; with either switch off nothing moves at all.
TEST_F(PrpchmStage, RestoreGivesBackTheBaseStateAndSwitchesOffDoNothing) {
  for (Int c = 1; c <= kNcomp; ++c) call(c, 8.0, 1e-3, c == 1 ? -1 : 0, 0);
  call(0, 8.0, 0.0, 0, -1);
  for (Int m = 1; m <= kN; ++m) {
    EXPECT_EQ(value(m), v0[m - 1]) << m;
    EXPECT_EQ(lnx(m), std::log(x0[m - 1])) << m;
  }
  EXPECT_EQ(ZMTH_PPSCLR.r(58), r0);
  EXPECT_EQ(PPSTUB_IXTSAV.i(1), 0);
  for (int off : {0, 1}) {
    SetUp();
    if (off == 0) UU_STEXTR.i(stextr::EO) = 0;
    else KDXR_RDELEC.i(3) = 0;
    call(2, 10.0, 0.5, -1, 0);
    for (Int m = 1; m <= kN; ++m) EXPECT_EQ(lnx(m), std::log(x0[m - 1])) << off << m;
    EXPECT_EQ(ZMTH_PPSCLR.r(58), r0);
    EXPECT_EQ(KDXR_KOLIXT.i(9), 0);
  }
}

// A species fraction of exactly zero is kept as the logarithm -120.
TEST_F(PrpchmStage, ZeroFractionIsStoredAsItsFloorLogarithm) {
  dms::plex(b + kNcomp + 3).r = -HUGE_VAL;  // OH- absent
  call(2, 1.0, 0.1, -1, 0);
  EXPECT_EQ(lnx(4), -120.0);
}

}  // namespace
