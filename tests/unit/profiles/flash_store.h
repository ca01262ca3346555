// The common start of the initial-profile tests that flash: a fresh data store with the two
// flash result areas, cleared records, and the flash settings the routines read (message level
// 4, 50 iterations, tolerance 1e-6).
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/entries.h"
#include "engine/props/thermo.h"
#include "engine/uu/uu.h"
#include "tests/support/records.h"

namespace kdx::proftest {

inline void flash_store(Int ncomp, Int capacity = Int(1) << 22) {
  dms::reset(capacity);
  kdx::test::reset_records();
  flash::reset_entries();
  DMS_NCOMP.i(dmsw::NCOMP) = ncomp;
  Int len = 4096, h = 0, off = 0;
  DMS_ALLOCR(&len, &h, &off);
  DMS_STWKWK.i(stwk::RAREA) = off;
  DMS_ALLOCR(&len, &h, &off);
  DMS_STWKWK.i(stwk::IAREA) = off;
  UU_KDXRC1.i(uurc1::LEVEL) = 4;
  UU_KDXRC2.i(uurc2::MAXFL) = 50;
  UU_KDXRC7.r(15) = 1e-6;
}

// The same with an ideal (Raoult) mixture of databank components made current.
class IdealMixture : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& names) {
    std::string err;
    ASSERT_EQ(props::load(names, "IDEAL", mix_, err), props::kOk) << err;
    flash_store(mix_.nc());
    ASSERT_EQ(props::publish(mix_), props::kOk);
  }
  void TearDown() override {
    props::clear_current();
    dms::reset();
  }
  props::Mixture mix_;
};

}  // namespace kdx::proftest
