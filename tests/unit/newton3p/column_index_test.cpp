// The Newton system's column index against an ordered map of the same keys (the last column of a
// key given twice standing): dense runs (a component's flows), runs with gaps and second keys, keys
// out of the walk's order, and keys that were never laid out; and a row's gradient table against
// an ordered map.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "src/newton3p/rows.h"

namespace {

using ColumnIndexKey = kdx::rd3::ColumnIndex::Key;

std::vector<ColumnIndexKey> column_index_keys(std::mt19937& rng) {
  std::vector<ColumnIndexKey> keys;
  kdx::Int col = 100;
  for (kdx::Int j = 0; j <= 12; ++j) {
    for (kdx::Int a = 1; a <= 6; ++a) keys.push_back({5, j, a, 0, ++col});  // flows: dense in a
    keys.push_back({6, j, 0, 0, ++col});                                    // a total
    if (j % 3 == 0)
      for (kdx::Int a : {2, 5, 9}) keys.push_back({7, j, a, 0, ++col});  // a gapped run
  }
  for (kdx::Int b = 1; b <= 4; ++b) keys.push_back({40, 3, 1, b, ++col});  // second keys
  keys.push_back({40, 3, 2, 1, ++col});
  keys.push_back({5, 4, 3, 0, ++col});    // a key again
  keys.push_back({41, -2, 0, 0, ++col});  // below the items
  // Some runs out of order: the walk's order is not assumed.
  std::shuffle(keys.begin() + 20, keys.begin() + 40, rng);
  return keys;
}

}  // namespace

TEST(ColumnIndex, FindsWhatAnOrderedMapOfTheKeysFinds) {
  std::mt19937 rng(7);
  const std::vector<ColumnIndexKey> keys = column_index_keys(rng);
  std::map<std::tuple<int, kdx::Int, kdx::Int, kdx::Int>, kdx::Int> expect;
  for (const ColumnIndexKey& k : keys) expect[{k.kind, k.j, k.a, k.b}] = k.col;
  kdx::rd3::ColumnIndex index;
  index.build(keys);
  int found = 0;
  for (int kind : {0, 5, 6, 7, 8, 40, 41, 99})
    for (kdx::Int j = -3; j <= 14; ++j)
      for (kdx::Int a = -1; a <= 10; ++a)
        for (kdx::Int b = 0; b <= 5; ++b) {
          const auto f = expect.find({kind, j, a, b});
          const kdx::Int want = f == expect.end() ? 0 : f->second;
          ASSERT_EQ(index.find(kind, j, a, b), want) << kind << " " << j << " " << a << " " << b;
          found += want != 0;
        }
  EXPECT_EQ(found, int(expect.size()));
  EXPECT_EQ(index.find(-1, 0, 0, 0), 0);
  kdx::rd3::ColumnIndex empty;
  empty.build({});
  EXPECT_EQ(empty.find(5, 1, 1, 0), 0);
}

// A row's gradient table against an ordered map fed the same additions: sums, reads of columns
// never touched, scaling, the sorted copy, and clearing between rows (a column of one row leaves
// nothing in the next), on columns beyond the table's first size too.
TEST(RowGradient, SumsReadsScalesAndClearsAsAnOrderedMap) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<kdx::Int> column(1, 400);
  std::uniform_real_distribution<kdx::Real> value(-2.0, 2.0);
  kdx::rd3::RowGradient g;
  g.reserve(100);
  for (int row = 0; row < 20; ++row) {
    std::map<kdx::Int, kdx::Real> expect;
    for (int k = 0; k < 30; ++k) {
      const kdx::Int c = column(rng) / (row % 2 ? 1 : 8) + 1;
      const kdx::Real w = value(rng);
      g[c] += w;
      expect[c] += w;
    }
    const kdx::Real by = 0.5 + row;
    if (row % 3 == 0) {
      g.divide(by);
      for (auto& [c, v] : expect) v /= by;
    } else if (row % 3 == 1) {
      g.multiply(by);
      for (auto& [c, v] : expect) v *= by;
    }
    for (kdx::Int c = 0; c <= 420; ++c) {
      const auto e = expect.find(c);
      ASSERT_EQ(g.at(c), e == expect.end() ? 0.0 : e->second) << "row " << row << " column " << c;
    }
    EXPECT_EQ(g.sorted(), expect);
    EXPECT_EQ(g.touched().size(), expect.size());
    g.clear();
    EXPECT_TRUE(g.touched().empty());
  }
  kdx::rd3::RowGradient other;
  other[3] = 1.5;
  g[7] = 2.0;
  g.swap(other);
  EXPECT_EQ(g.sorted(), (std::map<kdx::Int, kdx::Real>{{3, 1.5}}));
  EXPECT_EQ(other.sorted(), (std::map<kdx::Int, kdx::Real>{{7, 2.0}}));
  EXPECT_EQ(g.at(-1), 0.0);
}
