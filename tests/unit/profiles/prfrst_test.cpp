// A column restarted from stored profiles: the stored stages come back on the column's own
// components (compositions summing to one), moved onto a changed stage count with their ends
// kept; the restart tells the run driver whether it is complete, incomplete or failed; and the
// active manipulated variables start from the restored column.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/zini/zini.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"

using namespace kdx;

namespace {

constexpr Int kId1 = 11, kId2 = 22;
constexpr Int kLintv = 4000, kLrealv = 3000;
constexpr Int kCompList = 2600;  // INTV position of the column's component list

// Stored profiles of a column of n0 stages over three simulation components; the column keeps
// components 1 and 3. Temperatures 350 + 4j K, liquid composition of component 1 falling down the
// column, component 2 a trace.
void store(Int n0, bool duties = true) {
  zini::clear();
  std::vector<Real> t, l, v, q, x, y;
  for (Int j = 1; j <= n0; ++j) {
    t.push_back(350.0 + 4.0 * j);
    l.push_back(0.01 + 0.001 * j);
    v.push_back(0.02 + 0.001 * j);
    q.push_back(j == 1 ? -2e6 : j == n0 ? 2e6 : 0.0);
    const Real a = 0.95 - 0.9 * Real(j - 1) / Real(n0 - 1);
    for (Real z : {a * 0.98, 0.02, (1.0 - a) * 0.98}) x.push_back(z);
    for (Real z : {std::min(1.0, 1.2 * a) * 0.98, 0.02, (1.0 - std::min(1.0, 1.2 * a)) * 0.98}) y.push_back(z);
  }
  const std::vector<Int> all = {1, 2, 3};
  zini::store_profile(kId1, kId2, 2, 1, n0, t);
  zini::store_profile(kId1, kId2, 14, 1, n0, l);
  zini::store_profile(kId1, kId2, 17, 1, n0, v);
  if (duties) zini::store_profile(kId1, kId2, 11, 1, n0, q);
  zini::store_profile(kId1, kId2, 32, 3, n0, x, all);
  zini::store_profile(kId1, kId2, 35, 3, n0, y, all);
  zini::store_profile(kId1, kId2, 33, 3, n0, x, all);
  zini::store_profile(kId1, kId2, 34, 3, n0, y, all);
}

struct Restart : ::testing::Test {
  std::vector<Int> intv, blkctl, scratch;
  std::vector<Real> realv, t, l, v, x, y, x1, x2;
  Int restart = 0, npa = 0;
  const Int nc = 2;

  void SetUp() override {
    dms::reset(1 << 16);
    DMS_NCOMP.i(kdx::dmsw::NCOMP) = 3;
    intv.assign(kLintv, DMS_GLOBAL.i(kdx::dmsw::IMISS));
    realv.assign(kLrealv, DMS_RGLOB.r(kdx::dmsw::RMISS));
    intv[116 - 1] = kCompList;
    intv[kCompList - 1] = 1;
    intv[kCompList] = 3;
    intv[64 - 1] = 0;
    intv[37 - 1] = 1;
    intv[2236 - 1] = 0;
    blkctl.assign(30, 0);
    blkctl[21] = 1;  // a restart asked for once
    blkctl[5] = 1;
    scratch.assign(64, 0);
    KDXR_KDXRC8.set(2, true);
    KDXR_RDNSLD.i(kdx::words::NSOLID) = 0;
  }
  void run(Int nstg) {
    const Int room = 40;
    t.assign(room, -1.0);
    l = v = t;
    x.assign(room * 3, -1.0);
    y = x1 = x2 = x;
    const Int ncsize = 0, nmato = 0, ialg = 1, nmati = 0;
    const Int ident1 = kId1, ident2 = kId2;
    PRFRST(nc, nstg, ncsize, IVec(intv.data(), kLintv),
           RVec(realv.data(), kLrealv), ident1, ident2, npa,
           &KDXR_RDREA1(kdx::words::LREACT), scratch.data(), t.data(), l.data(),
           v.data(), x.data(), y.data(), x1.data(), x2.data(),
           &DMS_NCOMP.i(kdx::dmsw::NCOMP), restart, nmato, nullptr,
           blkctl.data(), ialg, blkctl[5], kLintv, kLrealv, nmati, nullptr);
  }
  void expect_restored(Int nstg, Int n0) {
    EXPECT_NE(restart & 1, 0);
    EXPECT_FALSE(KDXR_KDXRC8.on(kdx::kdxrc8::NEWCOL));
    EXPECT_EQ(blkctl[21], 0);  // the one-time request is used up
    EXPECT_DOUBLE_EQ(t[0], 354.0);
    EXPECT_DOUBLE_EQ(t[nstg - 1], 350.0 + 4.0 * n0);
    for (Int j = 1; j <= nstg; ++j) {
      EXPECT_NEAR(x[(j - 1) * nc] + x[(j - 1) * nc + 1], 1.0, 1e-12) << j;
      EXPECT_NEAR(y[(j - 1) * nc] + y[(j - 1) * nc + 1], 1.0, 1e-12) << j;
      EXPECT_GT(l[j - 1], 0.0);
      if (j > 1) {
        EXPECT_GE(t[j - 1], t[j - 2]) << j;
      }
    }
  }
};

TEST_F(Restart, SameStageCountRestoresTheStoredColumnOnItsOwnComponents) {
  store(10);
  run(10);
  expect_restored(10, 10);
  // Component 2 is not on the column: its trace is dropped and the rest renormalised.
  EXPECT_NEAR(x[0], 0.95, 1e-12);
  EXPECT_NEAR(l[4], 0.015, 1e-15);
}

TEST_F(Restart, TallerColumnStartsFromTheStoredProfilesMoved) {
  store(10);
  run(12);
  expect_restored(12, 10);
}

TEST_F(Restart, ShorterColumnGetsRoomForTheStoredStagesFirst) {
  store(10);
  const Int before = zini::requests();
  run(5);
  expect_restored(5, 10);
  // The slots were too small for the ten stored stages: the whole fetch ran again.
  EXPECT_GT(zini::requests() - before, 8);
}

TEST_F(Restart, LibraryAskingForMoreRoomIsGivenItAndEverySlotFetchedAgain) {
  store(10);
  zini::store_profile(kId1, kId2, 42, 1, 200, std::vector<Real>(200, 1.0));
  const Int before = zini::requests();
  run(10);
  expect_restored(10, 10);
  EXPECT_EQ(zini::requests() - before, 1 + 9);  // slot 1 refused, then slots 1-5, 7-10
}

TEST_F(Restart, MissingDutiesLeaveTheRestartGoing) {
  store(10, false);
  run(10);
  expect_restored(10, 10);
}

TEST_F(Restart, PumparoundReturnedWholeKeepsTheProfilesButStartsFresh) {
  store(10);
  npa = 1;
  intv[806 - 1] = 2700;
  intv[2700 - 1] = 2;  // returned split into its phases
  run(10);
  EXPECT_NE(restart & 1, 0);
  EXPECT_TRUE(KDXR_KDXRC8.on(kdx::kdxrc8::NEWCOL));
  EXPECT_DOUBLE_EQ(t[0], 354.0);
}

// Requests that do nothing: neither flag is written and the profiles stay.
struct Refusal {
  const char* label;
  Int request, state, solids;
};
class RestartRefused : public Restart, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RestartRefused, LeavesEverything) {
  store(10);
  blkctl[21] = GetParam().request;
  blkctl[5] = GetParam().state;
  KDXR_RDNSLD.i(kdx::words::NSOLID) = GetParam().solids;
  restart = 7;
  run(10);
  EXPECT_EQ(restart, 7);
  EXPECT_TRUE(KDXR_KDXRC8.on(kdx::kdxrc8::NEWCOL));
  EXPECT_DOUBLE_EQ(t[0], -1.0);
}

INSTANTIATE_TEST_SUITE_P(Requests, RestartRefused,
                         ::testing::Values(Refusal{"NoRequest", 0, 1, 0}, Refusal{"Suppressed", 1, 2, 0},
                                           Refusal{"Solids", 1, 1, 2}),
                         [](const auto& info) { return info.param.label; });

TEST_F(Restart, NothingStoredStartsFresh) {
  zini::clear();
  run(10);
  EXPECT_EQ(restart, 0);
  EXPECT_TRUE(KDXR_KDXRC8.on(kdx::kdxrc8::NEWCOL));
  EXPECT_DOUBLE_EQ(t[0], -1.0);
}

// ---------------------------------------------------------------------------------------------
// Manipulated variables from the restored column.

// A product stream whose data-store area ends in its two identifier words.
Int product(Int id1, Int id2) {
  Int len = DMS_NCOMP.i(kdx::dmsw::NCOMP) + 9 + 2, handle = 0, off = 0;
  DMS_ALLOCR(&len, &handle, &off);
  dms::plex(off + len - 2).i = id1;
  dms::plex(off + len - 1).i = id2;
  return handle;
}

struct Varies : Restart {
  // Column of 5 stages; products in the lists at INTV 269/270, VARY lists from 2800.
  std::vector<Int> outlets;
  std::vector<Real> values, steps;
  Int status = 0;
  void SetUp() override {
    Restart::SetUp();
    zini::clear();
    t = {350, 355, 360, 365, 370};
    l = {30, 40, 40, 40, 12};
    v = {0, 50, 50, 50, 48};
    x = {0.9, 0.1, 0.7, 0.3, 0.5, 0.5, 0.3, 0.7, 0.1, 0.9};
    y = x;
  }
  void products(const std::vector<std::pair<Int, Int>>& stage_phase, const std::vector<Real>& flows) {
    const Int n = Int(stage_phase.size());
    intv[277 - 1] = n;
    intv[269 - 1] = 2500;
    intv[270 - 1] = 2550;
    outlets.clear();
    for (Int k = 0; k < n; ++k) {
      intv[2500 + k - 1] = stage_phase[k].first;
      intv[2550 + k - 1] = stage_phase[k].second;
      outlets.push_back(product(100 + k, 0));
      zini::store_value(100 + k, 0, stage_phase[k].second == 1 ? 6 : 3, flows[k]);
    }
  }
  void varies(const std::vector<Int>& types, const std::vector<Int>& stages, Real lo = 10, Real hi = 50) {
    const Int n = Int(types.size());
    intv[2236 - 1] = n;
    const int lists[] = {2217, 2207, 2211, 2212, 2213, 2214, 2244, 2245, 2246, 2247, 2248};
    for (int k = 0; k < 11; ++k) intv[lists[k] - 1] = 3200 + 70 * k;
    for (Int j = 0; j < n; ++j) {
      intv[intv[2217 - 1] + j - 1] = 1;
      intv[intv[2207 - 1] + j - 1] = types[j];
      intv[intv[2211 - 1] + j - 1] = stages[j];
    }
    intv[2208 - 1] = 2000;
    intv[2209 - 1] = 2100;
    for (Int j = 0; j < n; ++j) {
      realv[2000 + j - 1] = lo;
      realv[2100 + j - 1] = hi;
    }
    values.assign(size_t(n), -5.0);
    steps.assign(size_t(n), -5.0);
  }
  void restore() {
    const Int n = 5, nmati = 0;
    const Int list[2] = {1, 3};
    std::vector<Real> q = {-1e6, 0, 0, 0, 1e6};
    PRFRDV(n, nc, list, l.data(), v.data(), x.data(), y.data(), t.data(), q.data(), IVec(intv.data(), kLintv),
           RVec(realv.data(), kLrealv), values.data(), steps.data(), status, outlets.data(), nmati, nullptr);
  }
};

TEST_F(Varies, RefluxAndBoilupRatiosComeFromTheRestoredEnds) {
  products({{1, 0}, {5, 0}}, {10, 12});
  varies({6, 7, 12}, {1, 5, 1});
  restore();
  EXPECT_EQ(status, 0);
  EXPECT_DOUBLE_EQ(values[0], 3.0);        // L1 30 over a liquid distillate of 10
  EXPECT_DOUBLE_EQ(values[1], 48.0 / 12.0);  // V(N)/L(N)
  EXPECT_DOUBLE_EQ(values[2], -1e6);
  EXPECT_DOUBLE_EQ(steps[0], 4.0);  // a tenth of the range 10..50
  EXPECT_EQ(intv[intv[2244 - 1] - 1], 6);
  EXPECT_EQ(intv[intv[2245 - 1] + 1 - 1], 5);
}

TEST_F(Varies, LiquidDrawsInPartsAddUpUnlessAWholeLiquidDrawFollows) {
  products({{5, 2}, {5, 3}}, {4, 6});
  varies({1}, {5});
  restore();
  EXPECT_DOUBLE_EQ(values[0], 10.0);
  products({{5, 2}, {5, 3}, {5, 0}}, {4, 6, 7});
  varies({1}, {5});
  restore();
  EXPECT_DOUBLE_EQ(values[0], 7.0);
}

TEST_F(Varies, TypesTheProfilesDoNotHoldLeaveTheirValueAndMarkTheRestartIncomplete) {
  for (Int type : {17, 4, 55, 63, 65}) {
    products({{1, 0}}, {10});
    varies({type, 6}, {1, 1});
    restore();
    EXPECT_EQ(status, -99) << type;
    EXPECT_DOUBLE_EQ(values[0], -5.0) << type;
    // A later variable that restores fine does not clear the mark.
    EXPECT_DOUBLE_EQ(values[1], 3.0) << type;
  }
}

TEST_F(Varies, CountOfActiveVariablesOutsideTheLimitsRestoresNothing) {
  products({{1, 0}}, {10});
  varies(std::vector<Int>(63, 6), std::vector<Int>(63, 1));
  restore();
  EXPECT_EQ(status, -1);
  EXPECT_DOUBLE_EQ(values[0], -5.0);
  varies(std::vector<Int>(62, 6), std::vector<Int>(62, 1));
  restore();
  EXPECT_EQ(status, 0);
  EXPECT_DOUBLE_EQ(values[61], 3.0);
}

TEST_F(Varies, MassRefluxRatioWeighsByMolecularWeights) {
  // Molecular weights 78, 86 and 92 (component i at offset + i).
  Int len = 3, handle = 0, off = 0;
  DMS_ALLOCR(&len, &handle, &off);
  for (Int i = 0; i < 3; ++i) dms::plex(off + i).r = 78.0 + 8.0 * i - (i == 2 ? 2.0 : 0.0);
  DMS_IPOFF1.i(kdx::dmsw::MW) = off - 1;
  products({{1, 0}}, {10});
  varies({28}, {1});
  // A liquid and vapour of the same composition: the mass ratio equals the molar one.
  restore();
  EXPECT_NEAR(values[0], 3.0, 1e-12);
}

}  // namespace
