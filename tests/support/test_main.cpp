// The test binaries' entry point. Under ctest a binary runs in a few shards (KDX_TEST_SHARDS,
// KDX_TEST_SHARD_INDEX), and a shard takes whole source files: a column that a file converges once
// for all its tests (a suite fixture, a function-local static) is then converged in one shard, where
// GoogleTest's own sharding deals out single tests and every shard that draws one converges it again.
// The files are dealt by their test counts, the most first, each to the shard with the fewest tests
// so far; the shard's share is added to the filter given as tests to leave out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

long shard_env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return -1;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return *end == '\0' ? n : -1;
}

// Each test's full name, by the source file that defines it.
std::map<std::string, std::vector<std::string>> tests_by_file() {
  std::map<std::string, std::vector<std::string>> files;
  const testing::UnitTest& all = *testing::UnitTest::GetInstance();
  for (int s = 0; s < all.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *all.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const testing::TestInfo& test = *suite.GetTestInfo(t);
      files[test.file()].push_back(std::string(suite.name()) + "." + test.name());
    }
  }
  return files;
}

// Leaves in the filter only the tests of this shard's files.
void keep_this_shards_files(long shards, long index) {
  const auto files = tests_by_file();
  std::vector<const std::pair<const std::string, std::vector<std::string>>*> order;
  for (const auto& f : files) order.push_back(&f);
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->second.size() > b->second.size(); });
  std::vector<size_t> load(size_t(shards), 0);
  std::string others;
  for (const auto* f : order) {
    const size_t to = size_t(std::min_element(load.begin(), load.end()) - load.begin());
    load[to] += f->second.size();
    if (long(to) == index) continue;
    for (const std::string& name : f->second) others += ":" + name;
  }
  if (others.empty()) return;
  std::string filter = GTEST_FLAG_GET(filter);
  filter += filter.find('-') == std::string::npos ? "-" + others.substr(1) : others;
  GTEST_FLAG_SET(filter, filter);
}

// Each process writes below a temp folder of its own, which the tests find as TEST_TMPDIR: the
// tests name their files plainly, and two processes at once (the shards of a binary, or another
// checkout's run in /tmp) would otherwise write into each other's files, a library another one has
// loaded among them. Empty when the folder cannot be made (the shared one is used then).
std::filesystem::path own_temp_folder() {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(testing::TempDir()) / ("kdx-" + std::to_string(getpid()));
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!fs::create_directories(dir, ec) || setenv("TEST_TMPDIR", (dir.string() + "/").c_str(), 1) != 0) return {};
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const long shards = shard_env("KDX_TEST_SHARDS"), index = shard_env("KDX_TEST_SHARD_INDEX");
  if (shards > 1) {
    if (index < 0 || index >= shards) {
      std::fprintf(stderr, "KDX_TEST_SHARD_INDEX must be 0 to %ld\n", shards - 1);
      return 1;
    }
    keep_this_shards_files(shards, index);
  }
  const std::filesystem::path temp = own_temp_folder();
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  if (!temp.empty()) std::filesystem::remove_all(temp, ec);
  return rc;
}
