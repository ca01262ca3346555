// Hold-ups of the rate-controlled reactions' stages in the rigorous rate-based mode: stages the
// hold-up input left empty take the rated section's own hold-up input, a share of the section's
// volume, or a tenth of a hold-up given on another stage; stages that have one keep it.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/rxn/rxn.h"
#include "engine/sizing/records.h"
#include "src/profiles/profiles.h"
#include "tests/support/records.h"

using namespace kdx;

namespace {

constexpr Real kM = dms::kRealMissing;
constexpr Real kQuarterPi = 0.7853981625;

struct Holdups : ::testing::Test {
  static constexpr Int kStages = 6;
  std::vector<Int> iv;
  std::vector<Real> rv;
  Int inext = 3001, rnext = 3001;
  std::vector<Int> lk, vk;
  std::vector<Real> lv, lt, vv, vt;

  void SetUp() override {
    dms::reset(1 << 16);
    kdx::test::reset_records();
    TPSR_RD3X1.i(rd3x1::NSTG) = kStages;
    iv.assign(4000, DMS_GLOBAL.i(kdx::dmsw::IMISS));
    rv.assign(4000, kM);
    for (int w : {367, 525, 659, 1745, 1800}) iv[size_t(w - 1)] = 0;
    lk.assign(kStages, 1), vk.assign(kStages, 1);
    lv.assign(kStages, 0.0), vv.assign(kStages, 0.0);
    lt.assign(kStages, kM), vt.assign(kStages, kM);
  }
  void TearDown() override { dms::reset(); }

  void ilist(int w, const std::vector<Int>& v) {
    iv[size_t(w - 1)] = inext;
    for (Int x : v) iv[size_t(inext++ - 1)] = x;
  }
  void rlist(int w, const std::vector<Real>& v) {
    iv[size_t(w - 1)] = rnext;
    for (Real x : v) rv[size_t(rnext++ - 1)] = x;
  }
  // A reaction paragraph with rate-controlled reactions of the given phases (1 vapour, 2 liquid)
  // on stages lo..hi.
  void reactions(const std::vector<std::vector<Int>>& entries) {
    std::vector<Int> ids, lo, hi;
    for (const auto& e : entries) {
      rxn::Paragraph p;
      for (size_t k = 2; k < e.size(); ++k) {
        rxn::Reaction r;
        r.type = 2, r.phase = e[k];
        r.coef = {-1.0, 1.0};
        p.reactions.push_back(r);
      }
      ids.push_back(rxn::store(p, 2));
      lo.push_back(e[0]), hi.push_back(e[1]);
    }
    iv[367 - 1] = Int(entries.size());
    ilist(366, ids), ilist(364, lo), ilist(365, hi);
  }
  void run() {
    RXSTGC(nullptr, IVec(iv.data(), Int(iv.size())), nullptr, RVec(rv.data(), Int(rv.size())), lk.data(), lv.data(),
           lt.data(), vk.data(), vv.data(), vt.data());
  }
  // One section of the first kind (count 525) over stages lo..hi with its hold-up entry: vapour
  // and liquid measures and percents.
  void tray(Int lo, Int hi, Real f, Real height, Real spacing, Real d, const std::vector<Real>& vap,
            const std::vector<Real>& liq) {
    iv[525 - 1] = 1;
    ilist(494, {7}), ilist(495, {lo}), ilist(496, {hi});
    rlist(503, {f}), rlist(506, {height}), rlist(507, {spacing}), rlist(509, {d});
    iv[1745 - 1] = 1;
    ilist(1684, {7}), ilist(1685, {1});
    const int vw[4] = {1695, 1697, 1699, 1701}, lw[4] = {1696, 1698, 1700, 1702};
    for (int k = 0; k < 4; ++k) rlist(vw[k], {vap[size_t(k)]}), rlist(lw[k], {liq[size_t(k)]});
  }
};

// A liquid reaction on stages 2-4 of a tray section: the liquid there takes a tenth of the volume
// per tray (the fraction 1.5 read as 0.9), the vapour and the stages outside stay as they are.
TEST_F(Holdups, LiquidOfATraySectionTakesATenthOfItsVolume) {
  reactions({{2, 4, 2}});
  tray(1, 6, 1.5, kM, 0.6, 1.2, {kM, kM, kM, kM}, {kM, kM, kM, kM});
  run();
  const Real y = 0.9 * kQuarterPi * 1.44 * 0.6;
  for (Int j = 1; j <= kStages; ++j) {
    const bool r = j >= 2 && j <= 4;
    EXPECT_DOUBLE_EQ(lv[size_t(j - 1)], r ? 0.1 * y : 0.0) << j;
    EXPECT_EQ(lk[size_t(j - 1)], 1) << j;
    EXPECT_EQ(vv[size_t(j - 1)], 0.0) << j;
  }
}

// The section's height shared by its trays replaces the spacing; the percent of the volume, and
// then a measure of the section's own, come before it; stage 3's own hold-up stands.
TEST_F(Holdups, SectionInputComesFirstAndAGivenHoldupStands) {
  reactions({{1, 6, 1, 2}});  // both phases react: vapour and liquid both need hold-ups
  tray(2, 5, 0.5, 2.0, 0.6, 1.0, {kM, kM, kM, 40.0}, {kM, 0.3, kM, 20.0});
  lv[2] = 5.0, lk[2] = 3;
  run();
  const Real y = 0.5 * kQuarterPi * 1.0 * (2.0 / 4.0);
  for (Int j = 2; j <= 5; ++j) {
    EXPECT_DOUBLE_EQ(vv[size_t(j - 1)], 0.4 * y) << j;  // 40 % of the tray's volume, kind kept
    EXPECT_EQ(vk[size_t(j - 1)], 1);
    if (j == 3) {
      EXPECT_EQ(lv[2], 5.0);
      EXPECT_EQ(lk[2], 3);
    } else {
      EXPECT_EQ(lv[size_t(j - 1)], 0.3) << j;  // the second measure, with its kind
      EXPECT_EQ(lk[size_t(j - 1)], 2) << j;
    }
  }
  // Stages 1 and 6 lie outside the section: nothing to take there.
  EXPECT_EQ(lv[0], 0.0);
  EXPECT_EQ(vv[5], 0.0);
}

// Without section input a stage takes a tenth of the hold-up given on another reactive stage, in
// that stage's kind; a residence time given as the reference gives a tenth of it as time.
TEST_F(Holdups, ATenthOfTheReferenceStage) {
  reactions({{1, 6, 1, 2}});
  tray(1, 6, 0.9, kM, 0.5, 1.0, {kM, kM, kM, kM}, {kM, kM, kM, kM});
  lv[4] = 8.0, lk[4] = 2;
  vt[1] = 30.0, vk[1] = 3;
  run();
  for (Int j = 1; j <= kStages; ++j) {
    if (j != 5) {
      EXPECT_DOUBLE_EQ(lv[size_t(j - 1)], 0.8) << j;
      EXPECT_EQ(lk[size_t(j - 1)], 2) << j;
    }
    if (j != 2) {
      EXPECT_DOUBLE_EQ(vt[size_t(j - 1)], 3.0) << j;
      EXPECT_EQ(vk[size_t(j - 1)], 3) << j;
      EXPECT_EQ(vv[size_t(j - 1)], 0.0) << j;
    }
  }
}

// A packed section shares its volume between the liquid (its length over the height, a length of
// 0.2 m read as 0.0508 m) and the vapour (the rest); a vapour-only entry covered by a later
// liquid-only entry leaves the stage a liquid stage.
TEST_F(Holdups, PackedSectionSharesItsVolume) {
  reactions({{1, 3, 1}, {1, 4, 2}});
  iv[659 - 1] = 1;
  ilist(614, {4}), ilist(615, {1}), ilist(616, {4});
  rlist(619, {3.0}), rlist(620, {0.8}), rlist(623, {0.2});
  iv[1800 - 1] = 1;
  ilist(1746, {4}), ilist(1747, {1});
  for (int w : {1757, 1758, 1759, 1760, 1761, 1762}) rlist(w, {kM});
  run();
  const Real r = kQuarterPi * 0.64 * 3.0;
  for (Int j = 1; j <= 4; ++j) {
    EXPECT_DOUBLE_EQ(lv[size_t(j - 1)], 0.0508 / 3.0 * r) << j;
    EXPECT_EQ(vv[size_t(j - 1)], 0.0) << j;  // no stage carries a vapour reaction any more
  }
}

// An inactive hold-up entry, or no reaction entries at all, changes nothing.
TEST_F(Holdups, NothingWithoutAnActiveEntryOrReactions) {
  reactions({{1, 6, 2}});
  tray(1, 6, 0.9, kM, 0.5, 1.0, {kM, kM, kM, kM}, {kM, kM, kM, kM});
  iv[size_t(iv[1685 - 1] - 1)] = 0;
  run();
  for (Real v : lv) EXPECT_EQ(v, 0.0);
  iv[size_t(iv[1685 - 1] - 1)] = 1;
  iv[367 - 1] = 0;
  run();
  for (Real v : lv) EXPECT_EQ(v, 0.0);
}

}  // namespace
