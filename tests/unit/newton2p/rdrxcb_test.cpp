// Salt saturation after a Newton solve: which salts stay present, the floors, the state-change
// flag, the rebuilt source terms and the solids summary, on concentrations computed here from
// their definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/reactions.h"
#include "src/records/records.h"
#include "tests/support/weights.h"

using namespace kdx;

namespace {

constexpr Int N = 3, NSOLID = 2;
const Real kRdrxcbMw[N] = {18.015, 40.0, 60.0};  // water, two solutes

// One stage, one chemistry set: an equilibrium reaction at position 1, a decoy row at position 2
// (another set's, say, or a rate-controlled reaction) and the two salt reactions at positions 3
// and 4: the set's first salt sits at g = 3, not at f + n_e = 2.
struct Rdrxcb : ::testing::Test {
  std::vector<Int> counts = std::vector<Int>(7, 0), starts = std::vector<Int>(7, 0), set = {1};
  std::vector<Int> code = {0, 0, 2, 2}, saltc = {0, N + 2, N + 1, N + 2}, comp = {1, 2, 3};
  // nu by position, N per column: the salts dissolve into both solutes.
  std::vector<Real> nu = {0, 1, -1, /*decoy*/ 0, 5, 5, /*salt 1*/ 0, 1, 1, /*salt 2*/ 0, 2, 1};
  std::vector<Real> x = {0.9, 0.06, 0.04}, gam = {1.0, 0.5, 2.0}, lnk = {0.1, 0, 0};
  std::vector<Real> salt = {0.0, 0.0}, zs = {0.0, 0.0}, solids = {0, 0}, xi = {0.3, 0, 0};
  std::vector<Real> gc = std::vector<Real>(N, -9.0), gs = std::vector<Real>(NSOLID, -9.0);
  std::vector<Int> form = {1, 1, 1}, m = {2};
  Real V = 0.02, junk = 0;

  void SetUp() override {
    dms::reset(1 << 12);
    test::set_weights({kRdrxcbMw[0], kRdrxcbMw[1], kRdrxcbMw[2]}, {});
    TPSR_RD3X1.i(rd3x1::NC) = N, TPSR_RD3X1.i(rd3x1::NENTRY) = 1;
    KDXR_RDNSLD.i(words::NSOLID) = NSOLID, KDXR_RDNSLD.i(words::NGROUP) = 1, KDXR_RDNSLD.i(words::NGROUPD) = 2;
    UU_RDREA2.i(16) = 2;
    KDXR_KDXRC5.r(kdxrc5::FTOT) = 2.0;
    DU_RDREA4.r(2) = 1.0;
    DMS_RGLOB.r(dmsw::FLOOR) = 1e-10;
    UU_KDXC13.i(kdx::uufw::WATER) = 1, UU_KDXC13.i(kdx::uufw::WATERID) = 1;
    PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) = 0;
    PXDN_RDR3X4.i(rdr3x4::SALT_CHANGED) = 5;
    counts[0] = 1, counts[1] = 2;
    starts[0] = 1, starts[1] = 3;
  }
  void TearDown() override {
    KDXR_RDNSLD.i(words::NSOLID) = KDXR_RDNSLD.i(words::NGROUP) = KDXR_RDNSLD.i(words::NGROUPD) = 0;
    UU_RDREA2.i(16) = 0;
    UU_KDXC13.i(kdx::uufw::WATER) = UU_KDXC13.i(kdx::uufw::WATERID) = 0;
    PXDN_RDR3X4.i(rdr3x4::SALT_CHANGED) = 0;
    dms::reset();
  }
  // ln of the ion product of salt position p on basis b = code + 1.
  Real lnq(Int p, Int b) const {
    Real s = 0;
    for (Int c = 1; c <= N; ++c) {
      const Real v = nu[size_t((p - 1) * N + c - 1)];
      if (v == 0) continue;
      Real conc = x[size_t(c - 1)];
      if (b <= 2) conc *= gam[size_t(c - 1)];
      if (b == 4 && c != 1) conc /= kRdrxcbMw[0] * x[0] / 1000.0;
      if (b == 5) conc /= V;
      if (b == 6) conc *= kRdrxcbMw[c - 1] / (x[0] * kRdrxcbMw[0] + x[1] * kRdrxcbMw[1] + x[2] * kRdrxcbMw[2]);
      if (b == 7) conc *= kRdrxcbMw[c - 1] / V;
      s += v * std::log(conc);
    }
    return s;
  }
  void run(Real theta) {
    RDRXCB(counts.data(), starts.data(), set.data(), lnk.data(), code.data(), nu.data(), saltc.data(), comp.data(),
           x.data(), x.data(), zs.data(), &junk, &junk, solids.data(), &junk, &junk, salt.data(), &V, &V, gam.data(),
           gam.data(), nullptr, nullptr, m.data(), form.data(), xi.data(), theta, gc.data(), gs.data());
  }
};

}  // namespace

// On every basis, a salt just above its solubility product stays present and one just below
// goes; the boundary SI/s2 = theta counts as unsaturated. Stored code 6 is the mass
// concentration x MW / V, as in the salt rows of the Newton system.
TEST_F(Rdrxcb, SaturationOnEveryBasis) {
  for (Int stored : {0, 1, 2, 3, 4, 5, 6}) {
    code[2] = code[3] = stored;
    const Int b = stored + 1;
    lnk[1] = lnq(3, b) - 0.01;  // salt 1 supersaturated
    lnk[2] = lnq(4, b) + 0.01;  // salt 2 undersaturated
    form = {1, 1, 1}, xi = {0.3, 0.0, 0.0}, salt = {0.0, 0.0};
    run(0.0);
    EXPECT_EQ(form[1], 1) << stored;
    EXPECT_EQ(form[2], 0) << stored;
    EXPECT_NEAR(xi[1], 1e-5 * 2.0, 1e-18) << stored;
    EXPECT_NEAR(salt[0], 1e-5 * 2.0, 1e-18) << stored;
    EXPECT_EQ(salt[1], 0.0) << stored;
  }
  code[2] = code[3] = 2;
  lnk[1] = lnq(3, 3) - 0.25;  // SI = 0.25 exactly at theta
  form = {1, 1, 1};
  run(0.25);
  EXPECT_EQ(form[1], 0);
}

// The state-change flag: raised when a salt switches, not when it only needs lifting to the
// floor (which still rebuilds the source terms).
TEST_F(Rdrxcb, StateChangeFlagAndRebuild) {
  lnk[1] = lnq(3, 3) - 1.0, lnk[2] = lnq(4, 3) - 1.0;  // both saturated
  form = {1, 1, 1}, xi = {0.3, 0.5, 0.0};
  run(0.0);
  EXPECT_EQ(PXDN_RDR3X4.i(rdr3x4::SALT_CHANGED), 0);
  EXPECT_EQ(form[2], 1);
  EXPECT_NEAR(xi[2], 2e-5, 1e-18);
  // Rebuilt from the extents, each salt's coefficients and salt component read at its own
  // position (3 and 4), not at the decoy's.
  for (Int c = 0; c < N; ++c)
    EXPECT_NEAR(gc[size_t(c)], nu[size_t(c)] * 0.3 + nu[size_t(6 + c)] * 0.5 + nu[size_t(9 + c)] * 2e-5, 1e-15) << c;
  EXPECT_NEAR(gs[0], -0.5, 1e-15);   // salt 1 is solid N+1
  EXPECT_NEAR(gs[1], -2e-5, 1e-15);  // salt 2 is solid N+2
  lnk[1] = lnq(3, 3) + 1.0;
  run(0.0);
  EXPECT_EQ(PXDN_RDR3X4.i(rdr3x4::SALT_CHANGED), -1);
  EXPECT_EQ(form[1], 0);
  EXPECT_NEAR(gs[0], 0.0, 1e-15);
}

// The solids summary: the group total, each member's share, the total solids; a group with
// nothing in it gives zeros, not a division by zero.
TEST_F(Rdrxcb, SolidsSummary) {
  lnk[1] = lnq(3, 3) - 1.0, lnk[2] = lnq(4, 3) - 1.0;
  salt = {0.3, 0.1};
  run(0.0);
  EXPECT_NEAR(solids[0], 0.4, 1e-15);
  EXPECT_NEAR(solids[1], 0.4, 1e-15);
  EXPECT_NEAR(zs[0], 0.75, 1e-15);
  EXPECT_NEAR(zs[1], 0.25, 1e-15);
  lnk[1] = lnq(3, 3) + 1.0, lnk[2] = lnq(4, 3) + 1.0;
  run(0.0);
  EXPECT_EQ(solids[0], 0.0);
  EXPECT_EQ(zs[0], 0.0);
  EXPECT_EQ(zs[1], 0.0);
}

// The molality basis on a stage without water: the water fraction is floored, so the test
// stays finite and the (enormous) molalities saturate the salt rather than give NaN.
TEST_F(Rdrxcb, MolalityWithoutWaterStaysFinite) {
  code[2] = code[3] = 3;
  x = {0.0, 0.6, 0.4};
  lnk[1] = 0.0, lnk[2] = 0.0;
  run(0.0);
  EXPECT_EQ(form[1], 1);
  EXPECT_TRUE(std::isfinite(xi[1]));
  EXPECT_TRUE(std::isfinite(gc[1]));
}

// Without solids or without reaction instances only the flag is cleared.
TEST_F(Rdrxcb, NothingToTest) {
  KDXR_RDNSLD.i(words::NSOLID) = 0;
  run(0.0);
  EXPECT_EQ(PXDN_RDR3X4.i(rdr3x4::SALT_CHANGED), 0);
  EXPECT_EQ(form[1], 1);
  EXPECT_EQ(gc[0], -9.0);
}
