// A bare block for the set-up's routines: input vectors preset to the missing markers and the
// records the set-up reads and writes cleared.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/numerics/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"

namespace kdx::test {

struct SetupBlock : ::testing::Test {
  std::vector<Int> iv;
  std::vector<Real> rv;
  Real M = 0, e = 0;
  Int IM = 0;

  void SetUp() override {
    dms::reset(1 << 14);
    dms::clear_messages();
    KDXR_KDXRC4.clear();
    KDXR_KDXRC5.clear();
    KDXR_KDXRC8.clear();
    KDXR_RDRMOL.clear();
    KDXR_RDIBAS.clear();
    KDXR_RDRBAS.clear();
    KDXR_RDCALS.clear();
    KDXR_RDREA1.clear();
    KDXR_RDNSLD.clear();
    UU_KDXRC1.clear();
    UU_KDXRC2.clear();
    UU_KDXC11.clear();
    UU_KDXC12.clear();
    UU_KDXC16.clear();
    UU_KDXC17.clear();
    UU_STEXTR.clear();
    VT_VTMODE.clear();
    PXDN_RDR3X4.clear();
    TPSR_RDR3X1.clear();
    ZMTH_KDXRC3.clear();
    M = DMS_RGLOB.r(dmsw::RMISS);
    e = DMS_RGLOB.r(dmsw::FLOOR);
    IM = DMS_GLOBAL.i(dmsw::IMISS);
    iv.assign(2500, IM);
    rv.assign(2500, M);
    UU_KDXRC1.i(uurc1::LEVEL) = 5;  // every message written
  }
  IVec intv() { return IVec(iv.data(), static_cast<Int>(iv.size())); }
  RVec realv() { return RVec(rv.data(), static_cast<Int>(rv.size())); }

  // Messages of one routine as "number/level".
  static std::vector<std::string> issued(const std::string& routine = "") {
    std::vector<std::string> out;
    for (const auto& m : dms::messages())
      if (routine.empty() || m.routine == routine) out.push_back(std::to_string(m.number) + "/" + std::to_string(m.level));
    return out;
  }
};

}  // namespace kdx::test
