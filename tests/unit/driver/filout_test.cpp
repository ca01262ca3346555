#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/rt/rt.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/driver/filout.h"
#include "src/shared/block_status.h"

using namespace kdx;

namespace {

// An outlet as the host makes it: the vector, then its ID in two words.
Int host_outlet(Int nc, const std::string& id) {
  Int len = shs::stream_length(nc) + 2, h = 0, off = 0;
  DMS_ALLOCR(&len, &h, &off);
  dms::plex(off + len - 2) = pack4(id.substr(0, 4));
  dms::plex(off + len - 1) = pack4(id.substr(4, 4));
  return h;
}

// Previous split fractions: every component's fractions over the outlets add to one, so the
// filled outlets carry exactly the feed; at a message level of 6 each outlet's flash is named.
TEST(OutletFilling, SplitFractionsConserveEachComponent) {
  dms::reset(1 << 14);
  uu::reset();
  UU_KDXRC1.i(kdx::uurc1::LEVEL) = 6;
  rt::open_buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY));
  DMS_NCOMP.i(kdx::dmsw::NCOMP) = 3;
  const Int nc = 3, nstg = 8;
  Int feed1 = shs::new_material_stream(nc), feed2 = shs::new_material_stream(nc);
  Int top = host_outlet(nc, "DIST    "), side = host_outlet(nc, "SIDE    "), bot = host_outlet(nc, "BOTT    ");
  auto v = [](Int s) { return &dms::plex(SHS_LOCATS(&s)).r; };
  const Real f1[] = {1.0, 2.0, 0.5}, f2[] = {0.5, 0.0, 1.5};
  for (int i = 0; i < 3; ++i) {
    v(feed1)[i] = f1[i];
    v(feed2)[i] = f2[i];
  }
  v(feed1)[3] = 3.5;
  v(feed2)[3] = 2.0;
  std::vector<Int> intv(2000, DMS_GLOBAL.i(kdx::dmsw::IMISS));
  intv[1318 - 1] = 1;
  std::vector<Real> realv(100, DMS_RGLOB.r(kdx::dmsw::RMISS));
  std::vector<Int> blkctl(30, 0);
  blkctl[4] = -13;
  // Outlet after outlet, one fraction per component.
  const Real split[] = {0.7, 0.2, 0.1, 0.1, 0.3, 0.0, 0.2, 0.5, 0.9};
  const Int stages[] = {1, 4, nstg}, phases[] = {1, 0, 0};
  std::vector<Real> p(nstg);
  for (int j = 0; j < nstg; ++j) p[j] = 1e5 + 1e3 * j;
  const Int outlets[] = {top, side, bot}, inlets[] = {feed1, feed2};
  std::vector<Int> propopt(20, 0);
  FILOUT(DMS_NCOMP.data(), nstg, 3, outlets, 3, 2, inlets, 2, 2000, IVec(intv.data(), 2000), 100,
         RVec(realv.data(), 100), nullptr, IVec(blkctl.data(), 30), p.data(), propopt.data(), nullptr, nullptr, split,
         0, 0, 1, -13, stages, phases);
  for (int i = 0; i < 3; ++i) {
    Real out = v(top)[i] + v(side)[i] + v(bot)[i];
    EXPECT_NEAR(out, f1[i] + f2[i], 1e-12) << i;
  }
  EXPECT_NEAR(v(top)[0], 0.7 * 1.5, 1e-12);
  EXPECT_DOUBLE_EQ(v(side)[3], 0.1 * 1.5 + 0.3 * 2.0);
  EXPECT_DOUBLE_EQ(v(side)[nc + shs::PRES - 1], p[3]);
  EXPECT_EQ(blkctl[4], kLiquidSplitFailed);  // the block status stays
  const std::vector<std::string>& h = rt::buffer(DMS_GLOBAL.i(kdx::dmsw::HISTORY));
  for (const std::string line :
       {"      --FLASH OUTLET STREAM DIST     (DEW POINT):", "      --FLASH OUTLET STREAM SIDE     (BUBBLE POINT):",
        "      --FLASH OUTLET STREAM BOTT     (BUBBLE POINT):"})
    EXPECT_NE(std::find(h.begin(), h.end(), line), h.end()) << line;
  rt::close(DMS_GLOBAL.i(kdx::dmsw::HISTORY));
  uu::reset();
}

TEST(OutletFilling, MissingFractionAndEmptyOutlet) {
  dms::reset(1 << 14);
  DMS_NCOMP.i(kdx::dmsw::NCOMP) = 2;
  Int feed = shs::new_material_stream(2), a = shs::new_material_stream(2), b = shs::new_material_stream(2);
  auto v = [](Int s) { return &dms::plex(SHS_LOCATS(&s)).r; };
  v(feed)[0] = 1.0;
  v(feed)[1] = 1.0;
  v(feed)[2] = 2.0;
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  std::vector<Int> intv(2000, DMS_GLOBAL.i(kdx::dmsw::IMISS));
  intv[1318 - 1] = 1;
  std::vector<Real> realv(100, miss);
  std::vector<Int> blkctl(30, 0);
  const Real split[] = {1.0, miss, 0.0, 0.0};
  const Int stages[] = {1, 3}, phases[] = {1, 0};
  const Real p[] = {1e5, 1e5, 1e5};
  const Int outlets[] = {a, b}, inlets[] = {feed};
  std::vector<Int> propopt(20, 0);
  FILOUT(DMS_NCOMP.data(), 3, 2, outlets, 2, 1, inlets, 1, 2000, IVec(intv.data(), 2000), 100,
         RVec(realv.data(), 100), nullptr, IVec(blkctl.data(), 30), p, propopt.data(), nullptr, nullptr, split, 0, 0,
         1, 0, stages, phases);
  EXPECT_EQ(v(a)[0], 1.0);
  EXPECT_EQ(v(a)[1], 0.0);   // a missing fraction gives no flow
  EXPECT_EQ(v(a)[2], 1.0);
  EXPECT_EQ(v(b)[2], 0.0);   // below the floor: the flows are not completed
  EXPECT_EQ(v(b)[2 + shs::TEMP - 1], miss);
}

}  // namespace

#include "engine/flash/thermo.h"
#include "src/records/records.h"
#include "tests/unit/engine/flash/model.h"

namespace {

using namespace kdx::flash::fixture;

// The composite-flash split with a Raoult's-law mixture: the feed's liquid goes to the bottoms,
// its vapour is flashed again at the top into vapour and liquid distillate; no mole is lost.
TEST(OutletFilling, CompositeFlashSplitConservesEachComponent) {
  dms::reset(1 << 16);
  Model m({hexane(), benzene(), toluene()});
  DMS_NCOMP.i(kdx::dmsw::NCOMP) = 3;
  Int len = 4096, h = 0, off = 0;
  DMS_ALLOCR(&len, &h, &off);
  DMS_STWKWK.i(kdx::stwk::RAREA) = off;
  DMS_ALLOCR(&len, &h, &off);
  DMS_STWKWK.i(kdx::stwk::IAREA) = off;
  kdx::flash::set_thermo_override(&m);
  const Int nc = 3, nstg = 6;
  Int feed = shs::new_material_stream(nc);
  Int vd = shs::new_material_stream(nc), ld = shs::new_material_stream(nc), bot = shs::new_material_stream(nc);
  auto v = [](Int s) { return &dms::plex(SHS_LOCATS(&s)).r; };
  const Real f[] = {1.0, 1.0, 1.0};
  for (int i = 0; i < 3; ++i) v(feed)[i] = f[i];
  v(feed)[3] = 3.0;
  v(feed)[3 + shs::PRES - 1] = 101325.0;
  std::vector<Int> intv(2000, DMS_GLOBAL.i(kdx::dmsw::IMISS));
  intv[1318 - 1] = 0;
  std::vector<Real> realv(200, DMS_RGLOB.r(kdx::dmsw::RMISS));
  realv[145 - 1] = 358.0;  // between the bubble and dew points of the equimolar feed
  std::vector<Int> blkctl(30, 0);
  KDXR_KDXRC4.r(10) = DMS_RGLOB.r(kdx::dmsw::RMISS);
  KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = 0.5;
  KDXR_RDIBAS.i(9) = 0;
  const Real p[] = {101325.0, 101325.0, 101325.0, 101325.0, 101325.0, 101325.0};
  const Int stages[] = {1, 1, nstg}, phases[] = {1, 0, 0};
  const Int outlets[] = {vd, ld, bot}, inlets[] = {feed};
  std::vector<Int> propopt(20, 0);
  const Real none = 0.0;
  FILOUT(DMS_NCOMP.data(), nstg, 3, outlets, 3, 1, inlets, 1, 2000, IVec(intv.data(), 2000), 200,
         RVec(realv.data(), 200), nullptr, IVec(blkctl.data(), 30), p, propopt.data(), nullptr, nullptr, &none, 0, 0,
         1, -13, stages, phases);
  kdx::flash::set_thermo_override(nullptr);
  Real tb = v(bot)[nc + shs::TEMP - 1];
  EXPECT_NEAR(tb, 358.0, 1e-6);
  Real total_vap = v(vd)[nc], total_liq = v(ld)[nc], total_bot = v(bot)[nc];
  EXPECT_GT(total_vap, 0.0);
  EXPECT_GT(total_liq, 0.0);
  EXPECT_GT(total_bot, 0.0);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(v(vd)[i] + v(ld)[i] + v(bot)[i], f[i], 1e-9) << i;
  // The distillate split at half vapour, half liquid.
  EXPECT_NEAR(total_vap, total_liq, 1e-6 * (total_vap + total_liq));
  // The lightest component is enriched in the vapour distillate.
  EXPECT_GT(v(vd)[0] / total_vap, v(bot)[0] / total_bot);
}

}  // namespace
