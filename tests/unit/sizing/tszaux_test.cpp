// Sizing record into the report's variables: given words move, missing ones leave the variable.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/dms/dms.h"
#include "src/sizing/tszaux.h"

using kdx::Int;
using kdx::Real;

namespace {

std::array<Real, 25> run(const std::vector<Int>& k, const std::vector<Real>& r, Int& i1) {
  std::array<Real, 25> o;
  o.fill(-7.0);
  kdx::TSZAUX(k.data(), r.data(), nullptr, i1, o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8], o[9], o[10],
              o[11], o[12], o[13], o[14], o[15], o[16], o[17], o[18], o[19], o[20], o[21], o[22], o[23], o[24]);
  return o;
}

TEST(SizingRecordCopy, GivenWordsMoveAndMissingOnesLeaveTheVariables) {
  kdx::dms::reset();
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  std::vector<Int> k(5, 0);
  k[2] = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  std::vector<Real> r(21, miss);
  Int i1 = 11;
  auto o = run(k, r, i1);
  EXPECT_EQ(i1, 11);
  for (Real v : o) EXPECT_EQ(v, -7.0);

  k[2] = 4;
  r[1] = 0.5;   // word 2: outputs 1 to 4
  r[2] = 1.25;  // word 3: outputs 5 to 7
  r[3] = 3.0;   // word 4: output 8
  r[20] = 9.0;  // word 21: output 25
  r[10] = 0.2 * miss;  // at or above a tenth of the marker counts as missing
  o = run(k, r, i1);
  EXPECT_EQ(i1, 4);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(o[j], 0.5);
  for (int j = 4; j < 7; ++j) EXPECT_EQ(o[j], 1.25);
  EXPECT_EQ(o[7], 3.0);
  EXPECT_EQ(o[24], 9.0);
  EXPECT_EQ(o[14], -7.0);  // word 11
  EXPECT_EQ(o[8], -7.0);
}

}  // namespace
