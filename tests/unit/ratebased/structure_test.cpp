// The rate-based Newton system's structure: one walk gives the dimensions, the block index, the
// names, the pattern and the packing; they must agree entry by entry and position by position,
// and the counts must be those of the column's physics (a position balances its unknowns).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "src/ratebased/structure/structure.h"
#include "tests/support/records.h"
#include "tests/unit/ratebased/column_rb.h"

namespace kdx::test {
namespace {

using vt::Item;
using vt::K;

// Records every unknown and row of a walk with its position and its entries.
struct Recorder : vt::Sink {
  std::vector<Item> vars, rows;
  std::vector<std::vector<Int>> entries;
  std::vector<Int> var_seg, row_seg;
  Int j = 0;
  void seg(Int s) override { j = s; }
  void var(const Item& e) override { vars.push_back(e), var_seg.push_back(j); }
  void eqn(const Item& e) override { rows.push_back(e), row_seg.push_back(j), entries.emplace_back(); }
  bool wants_entries() const override { return true; }
  void entry(Int c) override { entries.back().push_back(c); }
};

Recorder record(const vt::Layout& lay) {
  Recorder r;
  lay.variables(r);
  lay.equations(r);
  return r;
}

// Unknowns and rows of position j.
std::pair<Int, Int> per_seg(const Recorder& r, Int j) {
  return {Int(std::count(r.var_seg.begin(), r.var_seg.end(), j)), Int(std::count(r.row_seg.begin(), r.row_seg.end(), j))};
}

class Structure : public ::testing::Test {
 protected:
  void SetUp() override { reset_records(); }
};

// The positions of the hand examples: an equilibrium position of two components in both phases,
// and a transfer position of three with single-region films (sections without internals).
TEST_F(Structure, HandCountsOfOnePosition) {
  ColumnRB eq;
  eq.nc = 2, eq.transfer = false, eq.sec_type = 0;
  eq.build();
  const vt::Layout a(eq.sh, eq.ls);
  const Recorder ra = record(a);
  // LMFRC 2, TLIQ, VMFRC 2, TVAP, TEMP and one draw of each phase; CMBAL 2, PHSEQBL 2, SUMX, SUMY,
  // ENERGBL and the two draw sums.
  EXPECT_EQ(per_seg(ra, 3), std::make_pair(Int(9), Int(9)));

  ColumnRB mt;
  mt.sec_type = 0;
  mt.build();
  const vt::Layout b(mt.sh, mt.ls);
  const Recorder rb = record(b);
  EXPECT_EQ(per_seg(rb, 3), std::make_pair(Int(28), Int(28)));
  const vt::BlockIndex ix = vt::VTIXIN(b);
  const Int base = b.positions().base[3];
  EXPECT_EQ(vt::VTIXOF(ix, 3, 1), base);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 2), base + 4);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 3), base + 8);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 4), base + 8);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 5), base + 24);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 6), base + 24);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 7), base + 24);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 8), base + 25);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 9), base + 26);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 10), base + 27);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 12), b.positions().base[4]);

  // A discretised liquid film of two points: FLUXLB (3) and one interior point (7) more; twelve
  // liquid-film rows instead of three, and one interior summation.
  ColumnRB d3;
  d3.lfc = 3, d3.lfp = 2, d3.sec_type = 0;
  d3.build();
  const vt::Layout c(d3.sh, d3.ls);
  const Recorder rc = record(c);
  EXPECT_EQ(per_seg(rc, 3), std::make_pair(Int(38), Int(38)));
  Int film = 0, sums = 0;
  for (size_t r = 0; r < rc.rows.size(); ++r) {
    if (rc.row_seg[r] != 3) continue;
    const K k = rc.rows[r].kind;
    film += (k == K::LIQ_FLUX || k == K::LIQ_HFLUX || k == K::LIQ_FLUX_DIFF) ? 1 : 0;
    sums += k == K::LF_SUMX ? 1 : 0;
  }
  EXPECT_EQ(film, 12);
  EXPECT_EQ(sums, 1);
}

}  // namespace
}  // namespace kdx::test
