// The input-key table: rows made from sentence names keep their full text, and no two rows
// claim one key (the first would silently win the lookup).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/intv_words.h"
#include "core/realv_words.h"
#include "engine/host/input.h"

using kdx::host::input_keys;
using kdx::host::Key;

namespace {

const Key* find(const std::string& path) {
  for (const auto& k : input_keys())
    if (k.path == path) return &k;
  return nullptr;
}

TEST(InputKeys, EveryPathIsGivenOnce) {
  std::set<std::string> seen;
  for (const auto& k : input_keys()) {
    EXPECT_FALSE(k.path.empty());
    EXPECT_TRUE(seen.insert(k.path).second) << k.path;
  }
}

TEST(InputKeys, SentenceRowsKeepTheirNamesAndWords) {
  // Rows built from the efficiency sentences and the three specification bases, first and last.
  const Key* first = find("COLUMN.STAGE-EFF[].STAGE");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->intv_word, 256);
  EXPECT_TRUE(first->list);
  const Key* last = find("COLUMN.SEG-L2-COMP-EFF[].STAGE2");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->intv_word, 1251);
  const Key* eff = find("COLUMN.SEG-L2-COMP-EFF[].EFF");
  ASSERT_NE(eff, nullptr);
  EXPECT_TRUE(eff->real_list);
  EXPECT_EQ(eff->intv_word, 1252);
  const Key* rr = find("COLUMN.COL-SPECS.RR");
  ASSERT_NE(rr, nullptr);
  EXPECT_EQ(rr->realv_word, kdx::realv::RR);
  const Key* bf = find("COLUMN.COL-SPECS.STDVOL-B:F");
  ASSERT_NE(bf, nullptr);
  EXPECT_EQ(bf->realv_word, 83);
  EXPECT_EQ(bf->intv_word, 0);
  // A row written with only some fields keeps the defaults for the rest.
  const Key* nstage = find("COLUMN.NSTAGE");
  ASSERT_NE(nstage, nullptr);
  EXPECT_EQ(nstage->intv_word, kdx::intv::NSTG);
  EXPECT_EQ(nstage->realv_word, 0);
  EXPECT_FALSE(nstage->list);
  EXPECT_TRUE(nstage->words.empty());
  EXPECT_EQ(nstage->blkctl_word, 0);
}

}  // namespace
