// Index-map scatter of stage arrays.
#include <gtest/gtest.h>

#include <vector>

#include "src/results/results.h"

using namespace kdx;

namespace {

// Checks COPYIX, which copies rows of words from four sources to four destinations and sends each
// source column to the 1-based destination column its map entry names. Unmapped words become zero
// in the first destination and keep their old value in the others.
std::vector<Word> copyix_words(std::vector<Int> v) {
  std::vector<Word> w(v.size());
  for (size_t k = 0; k < v.size(); ++k) w[k].i = v[k];
  return w;
}

TEST(Copyix, ScattersRowsThroughTheMap) {
  // Column 1 goes to word 4 and column 2 to word 1, so 11, 12 lands as 12, _, _, 11.
  const Int map[] = {4, 1};
  auto s = copyix_words({11, 12, 21, 22});  // two rows of two items
  std::vector<Word> d1 = copyix_words(std::vector<Int>(8, 9)), d2 = d1, d3 = d1, d4 = d1;
  COPYIX(2, 4, 2, map, s.data(), s.data(), s.data(), s.data(), d1.data(), d2.data(), d3.data(), d4.data());
  const std::vector<Int> first = {12, 0, 0, 11, 22, 0, 0, 21}, other = {12, 9, 9, 11, 22, 9, 9, 21};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(d1[k].i, first[k]) << k;
    EXPECT_EQ(d4[k].i, other[k]) << k;
  }
}

TEST(Copyix, NoRowsChangeNothingAndTheLaterColumnWins) {
  const Int same[] = {2, 2};
  auto s = copyix_words({5, 6});
  std::vector<Word> d = copyix_words({7, 7});
  COPYIX(0, 2, 2, same, s.data(), s.data(), s.data(), s.data(), d.data(), d.data(), d.data(), d.data());
  EXPECT_EQ(d[0].i, 7);
  std::vector<Word> a = copyix_words({7, 7}), b = a;
  // b stands for the last three destinations at once, so its 7 survives only if none of them
  // clears unmapped words.
  COPYIX(1, 2, 2, same, s.data(), s.data(), s.data(), s.data(), a.data(), b.data(), b.data(), b.data());
  EXPECT_EQ(a[1].i, 6);
  EXPECT_EQ(b[0].i, 7);
}

TEST(Copyix, EntriesOutsideTheRowAreSkipped) {
  // Both 0 and 3 miss a row of two, so only the last column lands, in word 2.
  const Int map[] = {0, 3, 2};
  auto s = copyix_words({1, 2, 3});
  // A two-item row with room behind it.
  std::vector<Word> buf = copyix_words({8, 8, -5, -5});
  COPYIX(1, 2, 3, map, s.data(), s.data(), s.data(), s.data(), buf.data(), buf.data(), buf.data(), buf.data());
  EXPECT_EQ(buf[1].i, 3);
  EXPECT_EQ(buf[2].i, -5);  // the word after the row is not written
}

}  // namespace
