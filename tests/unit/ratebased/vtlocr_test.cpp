// The rate-based profiles kept with a block follow the column: between the flowsheet's
// component order and a column list that leaves a component out (VTLOCR), and from the stage
// count they were stored with onto the current one (VTPADJ).
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/numerics/records.h"
#include "engine/sizing/records.h"
#include "src/ratebased/ratebased.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/store.h"
#include "tests/support/records.h"

namespace kdx {
namespace {

// Every VT_VTIDX1 array gets a block of 64 words in REALV; the kept draw flows two more.
constexpr Int kLocBlock = 64;
constexpr int kLocConverted[] = {18, 19, 80, 22, 23, 24, 25, 68, 69, 26, 27, 28};

struct LocBlock {
  std::vector<Int> intv = std::vector<Int>(2000, 0);
  std::vector<Real> realv = std::vector<Real>(size_t(kLocBlock * 92), 0.0);
  Int lintv = 2000, lrealv = Int(kLocBlock * 92);
  LocBlock() {
    test::reset_records();
    dms::reset(1 << 14);
    DMS_RGLOB.r(dmsw::RMISS) = dms::kRealMissing;
    DMS_GLOBAL.i(dmsw::IMISS) = dms::kIntMissing;
    for (int w = 1; w <= 89; ++w) VT_VTIDX1.i(w) = 1 + (w - 1) * kLocBlock;
    VT_VTIDX1.i(vtidx1::RETAINED) = 1800;
    intv[1466 - 1] = 1 + 89 * kLocBlock;
    intv[1467 - 1] = 1 + 90 * kLocBlock;
  }
  Real& at(int w, Int k) { return realv[size_t(VT_VTIDX1.i(w) + k - 2)]; }
  Real& draw(int which, Int j) { return realv[size_t(intv[size_t(1466 + which - 1)] + j - 2)]; }
};

// A distinct value for array w, row r, flowsheet component c.
Real loc_value(int w, Int r, Int c) { return 1000.0 * w + 10.0 * r + c; }

void loc_gather_scatter(LocBlock& b, Int nc, Int ncall, std::vector<Int> list, Int rows, Int dir) {
  TPSR_RD3X1.i(rd3x1::NC) = nc;
  DMS_NCOMP.i(dmsw::NCOMP) = ncall;
  std::vector<Int> work(size_t(ncall), 0);
  VTLOCR(rows, TPSR_RD3X1.data(), DMS_NCOMP.data(), list.data(), work.data(), b.intv.data(), b.realv.data(), dir);
}

// Gathered, each row holds the column's components in the column's order; scattered back, every
// value returns to its place and the component the column leaves out comes back as 0.
TEST(VtLocr, GatherAndScatterKeepEachComponentInItsPlace) {
  LocBlock b;
  const Int rows = 4;
  for (int w : kLocConverted)
    for (Int r = 1; r <= rows; ++r)
      for (Int c = 1; c <= 3; ++c) b.at(w, (r - 1) * 3 + c) = loc_value(w, r, c);
  for (Int k = 1; k <= rows * 3; ++k) b.at(20, k) = -1.0;  // not composition-shaped for VTLOCR
  loc_gather_scatter(b, 2, 3, {2, 3}, rows, 0);
  for (int w : kLocConverted)
    for (Int r = 1; r <= rows; ++r) {
      EXPECT_EQ(b.at(w, (r - 1) * 2 + 1), loc_value(w, r, 2)) << w << " row " << r;
      EXPECT_EQ(b.at(w, (r - 1) * 2 + 2), loc_value(w, r, 3)) << w << " row " << r;
    }
  loc_gather_scatter(b, 2, 3, {2, 3}, rows, 1);
  for (int w : kLocConverted)
    for (Int r = 1; r <= rows; ++r) {
      EXPECT_EQ(b.at(w, (r - 1) * 3 + 1), 0.0) << w << " row " << r;
      for (Int c = 2; c <= 3; ++c) EXPECT_EQ(b.at(w, (r - 1) * 3 + c), loc_value(w, r, c)) << w << " row " << r;
    }
  for (Int k = 1; k <= rows * 3; ++k) EXPECT_EQ(b.at(20, k), -1.0);
}

// A column list with every component, or none, leaves every array as it is.
TEST(VtLocr, AFullOrEmptyListLeavesTheArraysAlone) {
  for (Int nc : {3, 0}) {
    LocBlock b;
    for (Int k = 1; k <= 12; ++k) b.at(18, k) = Real(k);
    loc_gather_scatter(b, nc, 3, {1, 2, 3}, 4, 0);
    for (Int k = 1; k <= 12; ++k) EXPECT_EQ(b.at(18, k), Real(k)) << nc;
  }
}

// The film-point compositions live in the data store behind the pointer words after INTV
// (VT_VTIDX1 58) + 4 and + 5, one row per additional film point; without film points they stay.
TEST(VtLocr, FilmPointCompositionsFollowTheirPointers) {
  for (Int films : {2, 0}) {
    LocBlock b;
    Int len = 6, h4 = 0, h5 = 0, at4 = 0, at5 = 0;
    DMS_ALLOCR(&len, &h4, &at4);
    DMS_ALLOCR(&len, &h5, &at5);
    b.intv[size_t(1800 + 4 - 1)] = h4, b.intv[size_t(1800 + 5 - 1)] = h5;
    for (Int k = 0; k < 6; ++k) plex(at4 + k).r = Real(k + 1), plex(at5 + k).r = Real(10 * (k + 1));
    VTF_VTPRNT.i(8) = films;
    loc_gather_scatter(b, 2, 3, {1, 3}, 1, 0);
    // Rows (1, 2, 3) and (4, 5, 6) become (1, 3) and (4, 6) when gathered.
    const std::vector<Real> want4 = films > 0 ? std::vector<Real>{1, 3, 4, 6} : std::vector<Real>{1, 2, 3, 4};
    for (Int k = 0; k < 4; ++k) EXPECT_EQ(plex(at4 + k).r, want4[size_t(k)]) << films << " " << k;
    EXPECT_EQ(plex(at5 + 1).r, films > 0 ? 30.0 : 20.0);
  }
}

// VTPADJ over a temperature-like profile (word 2), a composition-shaped one (word 18, two
// components) and the kept draws, for stage counts n0 -> n.
struct PadjCase {
  Int n0, n, flag;
};

void padj_fill(LocBlock& b, Int n0) {
  for (Int j = 1; j <= n0; ++j) {
    b.at(2, j) = 300.0 + 10.0 * (j - 1);
    b.at(18, 2 * j - 1) = 0.1 * j, b.at(18, 2 * j) = 1.0 - 0.1 * j;
    b.draw(0, j) = j == 1 ? 5.0 : 0.0;
    b.draw(1, j) = 0.0;
  }
}

Int padj_run(LocBlock& b, PadjCase c, std::vector<Int>& map) {
  Int nc = 2, nstg = c.n, nstg0 = c.n0, flag = c.flag;
  std::vector<Real> scr(64, 0.0);
  VTPADJ(nstg, nstg0, nc, flag, map.data(), scr.data(), b.lrealv, b.realv.data(), b.lintv, b.intv.data(), nullptr);
  return nstg;
}

// Equal stage counts leave every array and the stage map alone.
TEST(VtPadj, EqualStageCountsTouchNothing) {
  LocBlock b;
  padj_fill(b, 4);
  const std::vector<Real> before = b.realv;
  std::vector<Int> map(8, 77);
  padj_run(b, {4, 4, 0}, map);
  EXPECT_EQ(b.realv, before);
  EXPECT_EQ(map[0], 77);
}

// More stages: the end stages keep their values, the new stages lie between their neighbours
// (a straight temperature profile stays straight, compositions still sum to 1) and the kept
// draws of the new stages are 0, not missing.
TEST(VtPadj, MoreStagesAreCompletedFromTheirNeighbours) {
  LocBlock b;
  padj_fill(b, 3);
  std::vector<Int> map(8, 0);
  padj_run(b, {3, 5, 0}, map);
  for (Int j = 1; j <= 5; ++j) {
    SCOPED_TRACE(testing::Message() << "stage " << j);
    EXPECT_NEAR(b.at(2, j), 300.0 + 5.0 * (j - 1), 1e-12);
    EXPECT_NEAR(b.at(18, 2 * j - 1) + b.at(18, 2 * j), 1.0, 1e-12);
    EXPECT_LT(b.at(18, 2 * j - 1), dms::kRealMissing);
    EXPECT_EQ(b.draw(1, j), 0.0);
  }
  EXPECT_EQ(b.draw(0, 1), 5.0);
  EXPECT_NEAR(b.at(18, 1), 0.1, 1e-12);
  EXPECT_NEAR(b.at(18, 9), 0.3, 1e-12);
  EXPECT_EQ(map[0], 1);  // built by the first adjustment after the mark
}

// Fewer stages: the profiles are shortened along the map (ends kept), nothing is completed.
TEST(VtPadj, FewerStagesAreShortenedAlongTheMap) {
  LocBlock b;
  padj_fill(b, 5);
  std::vector<Int> map(8, 0);
  padj_run(b, {5, 3, 0}, map);
  EXPECT_EQ(b.at(2, 1), 300.0);
  EXPECT_EQ(b.at(2, 2), 320.0);
  EXPECT_EQ(b.at(2, 3), 340.0);
  EXPECT_NEAR(b.at(18, 5), 0.5, 1e-12);
  EXPECT_EQ(b.draw(0, 1), 5.0);
}

}  // namespace
}  // namespace kdx
