// Every unit test must leave the property library's global settings as it found them: a test
// that changes the gas constant or the reference pressure and does not put it back breaks later
// tests in the same process, and which tests share a process changes with the shard count. This
// listener fails the leaking test itself, by name, and puts the settings back for the next one.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "engine/props/pputl.h"

namespace {

template <int N>
void globals_guard_check(const char* name, kdx::Record<N>& now, const kdx::Record<N>& before) {
  if (std::memcmp(now.data(), before.data(), sizeof(now.w)) == 0) return;
  std::ostringstream words;
  for (int k = 1; k <= N; ++k)
    if (std::memcmp(&now(k), &before(k), sizeof(now(k))) != 0) words << ' ' << k;
  ADD_FAILURE() << "the test left " << name << " changed (words" << words.str() << "): put it back";
  now = before;
}

class GlobalsGuard : public ::testing::EmptyTestEventListener {
  kdx::Record<20> ppglob_{};
  kdx::Record<4> flashd_{};
  void OnTestStart(const ::testing::TestInfo&) override {
    ppglob_ = PPUTL_PPGLOB;
    flashd_ = PPUTL_FLASHD;
  }
  // A failure raised here still counts against the test that just ended.
  void OnTestEnd(const ::testing::TestInfo&) override {
    globals_guard_check("PPUTL_PPGLOB", PPUTL_PPGLOB, ppglob_);
    globals_guard_check("PPUTL_FLASHD", PPUTL_FLASHD, flashd_);
  }
};

const bool kGlobalsGuardRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new GlobalsGuard);
  return true;
}();

}  // namespace
