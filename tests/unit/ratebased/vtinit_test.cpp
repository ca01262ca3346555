// Two pieces of the rate-based initialisation on hand-laid data: the film-form layout of the
// component phase lists and the split fractions of a position's draw streams.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/ratebased/vtinit.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "tests/support/records.h"
#include "src/records/words.h"

namespace kdx::test {
namespace {

class RateBasedInit : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 12);
    reset_records();
    c_.rmiss = DMS_RGLOB.r(dmsw::RMISS);
    c_.intv = IVec(intv_.data(), Int(intv_.size()));
    c_.iwork = iwork_.data();
  }
  void TearDown() override { reset_records(); }
  vtinit::Column c_;
  std::vector<Int> intv_ = std::vector<Int>(10, 0), iwork_ = std::vector<Int>(2000, 0);
};

// A component flagged 0 is on both lists: flags (1, 0, 0, -1) give three liquid-phase and three
// vapour-phase components, two of them in both phases; the lists follow word 9 of UU_KDXRC1.
TEST_F(RateBasedInit, FilmFormOfTheComponentPhases) {
  c_.nc = 4, c_.n = 10, c_.m = 12;
  KDXR_RDREAC.i(rdreac::COMP_PHASE) = 1;
  const Int flags[4] = {1, 0, 0, -1};
  for (int k = 0; k < 4; ++k) iwork_[size_t(k)] = flags[k];
  KDXR_RDR3X6.i(5) = 3;
  UU_KDXRC1.i(uurc1::ISCRATCH) = 1000;
  vtinit::film_form(c_);
  const Int form[14] = {0, 4, 2, 3, 4, 3, 4, 2, 0, 3, 6, 7, 11, 12};
  for (int w = 1; w <= 13; ++w) EXPECT_EQ(VTF_VTFFRM.i(w), form[w]) << w;
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::NCVAP), 3);
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::NCLIQ), 3);
  EXPECT_EQ(KDXR_RDRFRM.i(rdrfrm::NB1), 4);
  EXPECT_EQ(VTF_VTFWRK.i(vtfwrk::LCOMP), 1000);
  EXPECT_EQ(VTF_VTFWRK.i(vtfwrk::VMAP), 1020);
  EXPECT_EQ(VT_PSPIDX.i(pspidx::PTS), 1024);
  // R + 1 = 4 pressure points, M + R - N = 5 codes, twice.
  EXPECT_EQ(VT_PSPIDX.i(pspidx::PTCODE), 1028);
  EXPECT_EQ(VT_PSPIDX.i(pspidx::SECS), 1033);
  EXPECT_EQ(VT_PSPIDX.i(pspidx::SECCODE), 1037);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::ISCRATCH), 1042);
}

// The liquid streams of one position (position 1, streams 1..n): fractions of its liquid flow.
struct RbiDraws {
  std::vector<Int> ptr, dest, flag;
  std::vector<Real> frac, second;
  RbiDraws(Int n, Int drawflag) : ptr{1, n + 1}, dest(size_t(n), 0), flag{drawflag}, frac(size_t(n), 9.0),
                                  second(size_t(n), 9.0) {}
  vtinit::DrawLists lists() {
    return {IVec(ptr.data(), 2), IVec(dest.data(), Int(dest.size())), IVec(flag.data(), 1),
            RVec(frac.data(), Int(frac.size())), RVec(second.data(), Int(second.size())), 0};
  }
};

TEST_F(RateBasedInit, DrawSplitFractions) {
  c_.nc = 2, c_.n = 1, c_.m = 1, c_.nstgd = 1;
  {
    // One stream, a draw flow given: the draw's share of the flow.
    RbiDraws d(1, 1);
    vtinit::draw_split(c_, d.lists(), 1, 3.0, 10.0);
    EXPECT_DOUBLE_EQ(d.frac[0], 0.3);
    EXPECT_EQ(d.second[0], 1.0);
  }
  {
    // No draw: nothing to the product, all to the other stream.
    RbiDraws d(2, 0);
    vtinit::draw_split(c_, d.lists(), 1, 3.0, 10.0);
    EXPECT_EQ(d.frac[0], 0.0);
    EXPECT_EQ(d.frac[1], 1.0);
  }
  {
    // Three streams, 30 % drawn: the other two share the rest.
    RbiDraws d(3, 1);
    vtinit::draw_split(c_, d.lists(), 1, 3.0, 10.0);
    EXPECT_DOUBLE_EQ(d.frac[0], 0.3);
    EXPECT_DOUBLE_EQ(d.frac[1], 0.35);
    EXPECT_DOUBLE_EQ(d.frac[2], 0.35);
    Real sum = 0;
    for (Real f : d.frac) sum += f;
    EXPECT_DOUBLE_EQ(sum, 1.0);
  }
  {
    // A dry position: the draw's share is unknown and the streams share the whole flow.
    RbiDraws d(2, 1);
    vtinit::draw_split(c_, d.lists(), 1, 3.0, 0.0);
    EXPECT_DOUBLE_EQ(d.frac[0], 0.5);
    EXPECT_DOUBLE_EQ(d.frac[1], 0.5);
  }
}

}  // namespace
}  // namespace kdx::test
