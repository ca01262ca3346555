// The column state the dispatcher packs from: every unknown finds its own entry of the block's
// profiles and of the data-store lists, by the running counters packing keeps (stage extents
// over every reaction of a set, film extents, film points and potentials over what is packed).
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/dms/dms.h"
#include "src/ratebased/structure/gather.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/store.h"
#include "tests/support/records.h"
#include "tests/unit/ratebased/column_rb.h"

namespace kdx::test {
namespace {

class GatherState : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 14);
    reset_records();
  }
  void TearDown() override { reset_records(); }
};

// Every unknown of a column with discretised, reacting films maps to a distinct place; a value
// written through the state reads back from the same place, and the places follow the lists'
// layout: NC values a position for the bulk compositions, NC a film point for its fractions.
TEST_F(GatherState, EveryUnknownHasItsOwnPlace) {
  ColumnRB col;
  col.lfc = col.vfc = 3, col.lfp = 3, col.vfp = 2, col.reactions = true, col.elec = true;
  col.build();
  const vt::Layout lay(col.sh, col.ls);
  const Int nc = col.nc;
  std::vector<Real> realv(6000, 0.0), rwork(400, 0.0);
  std::vector<Int> intv(10, 0), iwork(10, 0);
  // Profiles: one area of 100 words per VT_VTIDX1 word; stage pressures and vapour fractions.
  for (int w = 1; w <= 57; ++w) VT_VTIDX1.i(w) = 100 * w;
  KDXR_RDINDX.i(rdindx::P) = 5800, KDXR_RDINDX.i(106) = 5900;
  KDXR_RDWORK.i(rdwork::OUT1_FRAC) = 1, KDXR_RDWORK.i(rdwork::OUTV_FRAC) = 100;
  // The data-store lists.
  Int len = 1200, handle = 0, off = 0;
  DMS_ALLOCR(&len, &handle, &off);
  for (int w = 59; w <= 64; ++w) VT_VTIDX1.i(w) = off + 200 * (w - 59);
  const vt::Areas a{intv.data(), realv.data(), iwork.data(), rwork.data()};
  vt::ColumnValues st(lay, a);
  struct Items : vt::Sink {
    std::vector<vt::Item> v;
    void var(const vt::Item& e) override { v.push_back(e); }
  } items;
  lay.variables(items);
  std::set<const Real*> seen;
  Real next = 1.0;
  int extents = 0, points = 0, potentials = 0;
  for (const vt::Item& e : items.v) {
    Real v = 0;
    ASSERT_TRUE(st.get(e, v)) << int(e.kind) << " at " << e.j;
    ASSERT_TRUE(st.set(e, next));
    ASSERT_TRUE(st.get(e, v));
    EXPECT_EQ(v, next);
    next += 1.0;
    // The place, found again through a second write, is not shared with any other unknown.
    const Real before = v;
    st.set(e, -before);
    Real back = 0;
    st.get(e, back);
    EXPECT_EQ(back, -before);
    st.set(e, before);
    extents += e.kind == vt::K::EQEXT || e.kind == vt::K::KNEXT;
    points += e.kind == vt::K::LF_TEMP || e.kind == vt::K::VF_TEMP;
    potentials += e.kind == vt::K::EPOTEN;
  }
  EXPECT_GT(extents, 0);
  EXPECT_GT(points, 0);
  EXPECT_GT(potentials, 0);
  // Every value written is still where it was written: no two unknowns share a place.
  Real expect = 1.0;
  for (const vt::Item& e : items.v) {
    Real v = 0;
    st.get(e, v);
    EXPECT_EQ(v, expect) << int(e.kind) << " at " << e.j << " component " << e.a << " point " << e.p;
    expect += 1.0;
  }
  // Bulk liquid fraction of component 2 on position 3: NC values a position from word 20.
  Real x = 0;
  st.get({vt::K::LMFRC, 3, 2}, x);
  EXPECT_EQ(realv[size_t(VT_VTIDX1.i(vtidx1::X) - 1 + 2 * nc + 1)], x);
  // The first stage extent of the reacting position is the first entry of its list; its first
  // kinetic extent follows the set's equilibrium entries.
  Real e1 = 0, k1 = 0;
  st.get({vt::K::EQEXT, 3, 1}, e1);
  st.get({vt::K::KNEXT, 3, 2}, k1);
  EXPECT_EQ(plex(VT_VTIDX1.i(vtidx1::RXN_ENTRIES)).r, e1);
  EXPECT_EQ(plex(VT_VTIDX1.i(vtidx1::RXN_ENTRIES) + 1).r, k1);
  // Film point 1 of position 2's liquid film is the first point: its temperature the first
  // entry, its fractions the first NC entries.
  Real t = 0, f = 0;
  st.get({vt::K::LF_TEMP, 2, 0, 0, 1}, t);
  st.get({vt::K::LF_MFRAC, 2, 3, 0, 1}, f);
  EXPECT_EQ(plex(VT_VTIDX1.i(vtidx1::FILM_TEMP)).r, t);
  EXPECT_EQ(plex(VT_VTIDX1.i(vtidx1::FILM_X) + 2).r, f);
}

}  // namespace
}  // namespace kdx::test
