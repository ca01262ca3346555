// Pumparound entries of the two-liquid result vectors: the total liquid is the sum of both
// liquids, the second-liquid fraction its share, and the mass flow the total liquid times the
// molecular weight of the phase the pumparound draws.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/records/words.h"

using namespace kdx;

namespace {

// Two stages, one decanter and two pumparounds (nodes 4 and 5); water and ethanol.
struct Rdl12r : ::testing::Test {
  std::vector<Int> iv = std::vector<Int>(1200, 0);
  std::vector<Real> rv = std::vector<Real>(400, 0.0);
  Int nc[1] = {2}, comps[2] = {1, 2}, npa = 2, zero = 0;
  void SetUp() override {
    dms::reset(1 << 12);
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = 2;
    Int len = 2, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    DMS_IPOFF1.i(kdx::dmsw::MW) = off - 1;
    dms::plex(off).r = 18.015;
    dms::plex(off + 1).r = 46.069;
    KDXR_RDINDX.clear();
    iv[1 - 1] = 2;
    iv[64 - 1] = 1;
    // Node profiles: word w at 10 (w - 106) + node.
    for (int w : {107, 108, 109, 110, 112, 113}) iv[w - 1] = 10 * (w - 106);
    for (int w = 1032; w <= 1039; ++w) iv[w - 1] = 100 + 10 * (w - 1032);
    // Pumparound 1 draws the first liquid of stage 2, pumparound 2 the vapour of stage 1.
    KDXR_RDINDX.i(35) = 1100, iv[1100 - 1] = 2, iv[1101 - 1] = 1;
    KDXR_RDINDX.i(47) = 1110, iv[1110 - 1] = 2, iv[1111 - 1] = 1;
    KDXR_RDINDX.i(kdx::rdindx::X) = 200, KDXR_RDINDX.i(kdx::rdindx::X1) = 220,
    KDXR_RDINDX.i(kdx::rdindx::X2) = 240, KDXR_RDINDX.i(kdx::rdindx::Y) = 260;
    rv[220 + 2 - 1] = 0.25, rv[220 + 3 - 1] = 0.75;  // X1 of stage 2
    rv[260 - 1] = 1.0;                              // Y of stage 1: all water
    node(4, 3.0, 1.0, 0.5);
    node(5, 0.0, 2.0, 0.0);
  }
  // Node m's entry of the profile at REALV position at is REALV word at + m - 1.
  void node(Int m, Real l1, Real l2, Real ratio) {
    auto put = [&](int w, Real v) { rv[static_cast<size_t>(iv[w - 1] + m - 2)] = v; };
    put(109, l1);
    put(112, l2);
    put(110, ratio);
    put(107, 300.0 + m);
    put(108, 1e5 + m);
    put(113, -1e3 * m);
  }
  Real R(int w, Int p) const { return rv[static_cast<size_t>(iv[w - 1] + p - 2)]; }
};

TEST_F(Rdl12r, LiquidsSharesAndMassFlow) {
  const Int one = 1;
  RDL12R(npa, zero, zero, IVec(iv.data(), 1200), RVec(rv.data(), 400), one, nc, comps);
  EXPECT_EQ(R(1036, 1), 4.0);
  EXPECT_EQ(R(1035, 1), 0.25);
  EXPECT_EQ(R(1039, 1), 0.5 / 3.0);
  EXPECT_EQ(R(1038, 1), 304.0);
  EXPECT_EQ(R(1034, 1), 1e5 + 4);
  EXPECT_EQ(R(1037, 1), -4e3);
  EXPECT_NEAR(R(1032, 1), 4.0 * (0.25 * 18.015 + 0.75 * 46.069), 1e-12);
  // No first liquid: the ratio is 0 and all the liquid is the second.
  EXPECT_EQ(R(1039, 2), 0.0);
  EXPECT_EQ(R(1035, 2), 1.0);
  EXPECT_NEAR(R(1032, 2), 2.0 * 18.015, 1e-12);
}

TEST_F(Rdl12r, RatioLeftMissingWithoutTheOption) {
  RDL12R(npa, zero, zero, IVec(iv.data(), 1200), RVec(rv.data(), 400), zero, nc, comps);
  EXPECT_EQ(R(1039, 1), DMS_RGLOB.r(kdx::dmsw::RMISS));
  EXPECT_EQ(R(1039, 2), DMS_RGLOB.r(kdx::dmsw::RMISS));
}

// A block that lays out only some of the result sections (the others' positions at the integer
// missing marker, as a three-phase Newton column with a pumparound leaves them) gets those filled
// and nothing written elsewhere.
TEST_F(Rdl12r, ResultSectionsTheBlockDoesNotLayOutAreLeftAlone) {
  for (int w : {1032, 1035, 1039}) iv[w - 1] = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  const std::vector<Real> before = rv;
  const Int one = 1;
  RDL12R(npa, zero, zero, IVec(iv.data(), 1200), RVec(rv.data(), 400), one, nc, comps);
  EXPECT_EQ(R(1036, 1), 4.0);
  EXPECT_EQ(R(1038, 2), 305.0);
  size_t changed = 0;
  for (size_t k = 0; k < rv.size(); ++k) changed += rv[k] != before[k] ? 1 : 0;
  EXPECT_EQ(changed, 8u);  // 1034, 1036, 1037, 1038 of both pumparounds
}

}  // namespace
