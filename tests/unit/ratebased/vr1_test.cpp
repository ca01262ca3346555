// The variable records of the rate-based system: a specification given in one of its bases is
// the one record the host holds fixed, side-draw flows below the top stage are given, and a
// record count out of step with the unknowns fails with both counts.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/ratebased/structure/structure.h"
#include "src/records/records.h"
#include "tests/support/messages.h"
#include "tests/support/records.h"
#include "tests/unit/ratebased/column_rb.h"

namespace kdx::test {
namespace {

class Vr1Records : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 12);
    dms::clear_messages();
    reset_records();
    UU_KDXRC1.i(uurc1::LEVEL) = 5;
  }
  void TearDown() override { reset_records(); }
  struct Out {
    std::vector<Int> kind, type;
    std::vector<Real> scale;
    std::vector<vt::Item> items;
    Int status = 0;
  };
  static Out records(const ColumnRB& col, const std::vector<Real>& realv, Int nvar_given = -1) {
    const vt::Layout lay(col.sh, col.ls);
    struct Items : vt::Sink {
      std::vector<vt::Item> v;
      void var(const vt::Item& e) override { v.push_back(e); }
    } it;
    lay.variables(it);
    const Int nvar = nvar_given >= 0 ? nvar_given : Int(it.v.size());
    Out o;
    o.kind.assign(size_t(nvar), -1), o.type.assign(size_t(nvar), -1), o.scale.assign(size_t(nvar), -1);
    o.items = it.v;
    vt::VrScales sc;
    sc.F = 10, sc.T = 100, sc.P = 1.0e5;
    vt::VTF_RD3VR1(lay, sc, realv.data(), nvar, IVec(o.kind.data(), nvar), IVec(o.type.data(), nvar),
                   RVec(o.scale.data(), nvar), o.status);
    return o;
  }
};

// A distillate specification as three records in the bases mole, mass and volume (types 11, 10,
// 12); given in mass basis, the second record is the fixed one. Given in no basis, all stay free.
TEST_F(Vr1Records, GivenSpecificationIsFixedInItsBasis) {
  ColumnRB col;
  col.rea9[1] = 2;
  col.r3x6[6] = 3;
  col.rea9[25] = 0, col.rea9[26] = 1, col.rea9[27] = 2;
  col.build();
  col.sh.ibas[1] = 1;
  std::vector<Real> realv(200, 1.0e35);
  realv[76 - 1] = 12.0;
  for (bool given : {true, false}) {
    if (!given) realv[76 - 1] = 1.0e35;
    const Out o = records(col, realv);
    ASSERT_EQ(o.status, 0) << message_text();
    std::vector<size_t> at;
    for (size_t k = 0; k < o.items.size(); ++k)
      if (o.items[k].kind == vt::K::SPEC) at.push_back(k);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(o.type[at[0]], 11);
    EXPECT_EQ(o.type[at[1]], 10);
    EXPECT_EQ(o.type[at[2]], 12);
    EXPECT_EQ(o.kind[at[0]], 2);
    EXPECT_EQ(o.kind[at[1]], given ? 3 : 2);
    EXPECT_EQ(o.kind[at[2]], 2);
    EXPECT_EQ(o.scale[at[0]], 10.0);
  }
}

// A side-draw flow on stage 1 is free (the top stage's product), below it given; temperatures
// carry the temperature scale, the interfacial area its own.
TEST_F(Vr1Records, SideDrawsAndScales) {
  ColumnRB col;
  col.build();
  col.ls.seg[0].dl = -1, col.ls.seg[3].dl = -1;
  const Out o = records(col, std::vector<Real>(200, 1.0e35));
  ASSERT_EQ(o.status, 0) << message_text();
  int draws = 0;
  for (size_t k = 0; k < o.items.size(); ++k) {
    const vt::Item& e = o.items[k];
    if (e.kind == vt::K::LIQ_SDFLOW) {
      ++draws;
      EXPECT_EQ(o.kind[k], e.j == 1 ? 2 : 3) << e.j;
      EXPECT_EQ(o.type[k], 11);
    }
    if (e.kind == vt::K::TEMP) {
      EXPECT_EQ(o.scale[k], 100.0);
    }
    if (e.kind == vt::K::AREAIF) {
      EXPECT_EQ(o.type[k], 1);
    }
  }
  EXPECT_EQ(draws, 2);
  EXPECT_EQ(vt::VTVRKD(0), 11);
  EXPECT_EQ(vt::VTVRKD(1), 10);
  EXPECT_EQ(vt::VTVRKD(2), 12);
  EXPECT_EQ(vt::VTVRKD(7), 12);
}

// One record more counted than the dimensions gave: status 1, both counts in the message, and
// nothing written past NVAR.
TEST_F(Vr1Records, CountMismatchNamesBothCounts) {
  ColumnRB col;
  col.build();
  const vt::Layout lay(col.sh, col.ls);
  Int nvar = 0, neqn = 0, nnz = 0;
  ASSERT_EQ(vt::VTF_RD3DIM(lay, nvar, neqn, nnz), 0);
  const Out o = records(col, std::vector<Real>(200, 1.0e35), nvar - 1);
  EXPECT_EQ(o.status, 1);
  const std::string text = message_text();
  EXPECT_NE(text.find("Vantrel dimensions mismatch"), std::string::npos) << text;
  EXPECT_NE(text.find("VTF_RD3VR1:   NVAR =" + std::string(6 - std::to_string(nvar).size(), ' ') + std::to_string(nvar)),
            std::string::npos)
      << text;
  EXPECT_EQ(o.kind.size(), size_t(nvar - 1));
}

}  // namespace
}  // namespace kdx::test
