// The equipment records' places and the array's end: what UDL3ZV does without a property call
// (no condenser, no reboiler, no interstage duty, no decanter).
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/llex/records.h"
#include "src/sizing/sizing.h"

using namespace kdx;

namespace {

struct Udl3zvColumn {
  Int nstg = 4, ncc = 2;
  std::vector<Real> prof = std::vector<Real>(8, 1.0), comp = std::vector<Real>(8, 0.5), q = std::vector<Real>(4, 0.0);
  std::vector<Int> intv = std::vector<Int>(100, 0);
  std::vector<Real> realv = std::vector<Real>(200, 0.0);
  std::vector<Int> ids{1, 2}, pr = std::vector<Int>(60, 0);
  // Runs UDL3ZV on an array of n words holding `used` words already; answers the new length.
  Int run(std::vector<Real>& equip, Int used) {
    bool cond = false, reb = false;
    Int level = 0, key = 0, nphase = 1, fwm = 0;
    Word c13[4]{};
    Real* p = prof.data();
    UDL3ZV(p, p, p, p, p, p, comp.data(), comp.data(), comp.data(), comp.data(), q.data(), cond, reb,
           IVec(intv.data(), Int(intv.size())), RVec(realv.data(), Int(realv.size())), nstg, ncc, ids.data(),
           RVec(equip.data(), Int(equip.size())), used, pr.data(), level, key, p, nphase, p, p, fwm, c13);
    return used;
  }
};

TEST(Udl3zv, FixedRecordsHoldTheirPlacesAndTheArrayEndIsKept) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  Udl3zvColumn c;
  // Items that do not exist leave their words alone; the length grows by the 32 fixed words.
  std::vector<Real> equip(100, miss);
  EXPECT_EQ(c.run(equip, 30), 62);
  for (Real w : equip) EXPECT_EQ(w, miss);
  // An array without room for the fixed records keeps its length.
  std::vector<Real> small(40, miss);
  EXPECT_EQ(c.run(small, 30), 30);
}

}  // namespace
