// Extra hold-up and residence-time unknowns: for a table of column inputs the count, the stage
// positions, the names, the packed values and the attributes must describe the same unknowns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/shared/hldvar.h"
#include "tests/support/vectors.h"

using kdx::Int;
using kdx::Real;

namespace {

struct Entry {
  Int s1, s2;
  Real v, l;  // given values; 1e35 for not given
};

// Input vectors with empty hold-up and residence-time tables, plus the per-position value and
// basis arrays the HLD routines take. Add entries with holdup and restime first, then call dim,
// which supplies the first that cnt needs.
class Holdups : public kdx::test::InputVectors {
 public:
  static constexpr Int kLen = 1200;
  Holdups(Int positions, bool request, bool second = false) : InputVectors(kLen) {
    I(376) = 0;
    I(381) = 0;
    // The lists lie 20 words apart, from 500 for hold-ups and from 700 for residence times, so a
    // table of more than 20 entries would run into the next list.
    for (int w = 368; w <= 375; ++w) I(w) = 500 + 20 * (w - 368);
    for (int w = 377; w <= 380; ++w) I(w) = 700 + 20 * (w - 377);
    TPSR_RD3X1.i(kdx::rd3x1::NENTRY) = positions;
    UU_STEXTR.i(kdx::stextr::EO) = request ? 1 : 0;
    PXDN_RDR3X4.i(kdx::rdr3x4::TOP_LOOP) = second ? -1 : 0;
    vbas.assign(positions, 3);
    lbas.assign(positions, 3);
    vhold.assign(positions, 0.0);
    lhold.assign(positions, 0.0);
    vres.assign(positions, 0.0);
    lres.assign(positions, 0.0);
  }
  // A HOLD-UP entry with its values on the given basis list (0, 1 or 2).
  void holdup(Entry e, int basis = 0) {
    // The count word is raised before the writes, so k is the 1-based entry. The value lists come
    // in pairs from word 370, vapour then liquid, so basis 2 uses words 374 and 375.
    Int k = ++I(376);
    I(I(368) + k - 1) = e.s1;
    I(I(369) + k - 1) = e.s2;
    R(I(370 + 2 * basis) + k - 1) = e.v;
    R(I(371 + 2 * basis) + k - 1) = e.l;
  }
  void restime(Entry e) {
    Int k = ++I(381);
    I(I(377) + k - 1) = e.s1;
    I(I(378) + k - 1) = e.s2;
    R(I(379) + k - 1) = e.v;
    R(I(380) + k - 1) = e.l;
  }
  Int dim(Int n, Int& first) {
    // HLDDIM raises n by the number of unknowns and sets first to the old n plus one: from 40 with
    // three unknowns, n becomes 43 and first 41.
    kdx::HLDDIM(n, first, iv(), nullptr, nullptr, nullptr, nullptr, rv());
    return n;
  }
  std::pair<Int, Int> cnt(Int stage, Int first, Int nv = 1, Int nl = 1) {
    // Start from -9, which is no valid position, so that an output HLDCNT fails to set cannot pass
    // for the expected 0.
    Int pv = -9, pl = -9;
    kdx::HLDCNT(stage, first, iv(), nullptr, nullptr, nullptr, nullptr, nv, nl, pv, pl, rv());
    return {pv, pl};
  }
  std::vector<std::string> names(const std::string& prefix = "") {
    std::vector<kdx::Word> w(8 * 20);
    Int count = 0;
    kdx::HLDNAM(prefix.data(), static_cast<Int>(prefix.size()), count, w.data(), iv(), vbas.data(), nullptr, nullptr,
                lbas.data(), nullptr, nullptr, rv());
    std::vector<std::string> out;
    for (Int k = 0; k < count; ++k) {
      // A name takes eight words, read here as 64 characters padded with blanks; the padding is
      // stripped so that names compare with plain strings.
      std::string s(reinterpret_cast<const char*>(&w[8 * k]), 64);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      out.push_back(s);
    }
    return out;
  }

  std::vector<Int> vbas, lbas;
  std::vector<Real> vhold, lhold, vres, lres;
};

constexpr Real kHldvarMiss = 1e35;

// Takes each table through all the routines, which have to find the same unknowns in the same
// order: hold-ups before residence times, and vapour before liquid within an entry. If one counted
// differently, the packed values would no longer line up with their names and attributes.
TEST(HoldupUnknowns, CountsPositionsNamesAndPackingAgreeForEachColumn) {
  struct Case {
    const char* what;
    std::vector<Entry> hold, res;
    bool request;
    Int count;
    std::vector<std::string> names;
  };
  // Each row gives hold-up entries, residence-time entries, the request switch, then the expected
  // count and names. A missing last stage stands for the first, so an entry at 3 becomes 3_3.
  const std::vector<Case> cases = {
      {"not requested", {{3, 5, kHldvarMiss, 2.0}}, {{1, 2, 5.0, 5.0}}, false, 0, {}},
      {"liquid hold-up only", {{3, 5, kHldvarMiss, 2.0}}, {}, true, 1, {"MOLE_LHLDP_3_5"}},
      {"both phases", {{2, 7, 1.0, 2.0}}, {}, true, 2, {"MOLE_VHLDP_2_7", "MOLE_LHLDP_2_7"}},
      {"missing last stage", {{3, kdx::dms::kIntMissing, 1.0, kHldvarMiss}}, {}, true, 1, {"MOLE_VHLDP_3_3"}},
      {"residence times after hold-ups",
       {{4, 4, kHldvarMiss, 1.0}},
       {{2, 7, 5.0, 6.0}},
       true,
       3,
       {"MOLE_LHLDP_4_4", "_VAP_RESTIME_2_7", "_LIQ_RESTIME_2_7"}},
      {"nothing given", {{2, 3, kHldvarMiss, kHldvarMiss}}, {{2, 3, kHldvarMiss, kHldvarMiss}}, true, 0, {}},
  };
  for (const Case& c : cases) {
    kdx::dms::reset();
    Holdups h(10, c.request);
    for (auto e : c.hold) h.holdup(e);
    for (auto e : c.res) h.restime(e);
    Int first = 0;
    EXPECT_EQ(h.dim(40, first), 40 + c.count) << c.what;
    EXPECT_EQ(first, 41) << c.what;
    EXPECT_EQ(h.names(), c.names) << c.what;
    std::vector<Real> x(20), lo(20), hi(20), sc(20);
    Int n = 0;
    kdx::HLDVTX(n, h.iv(), h.vhold.data(), h.vres.data(), h.lhold.data(), h.lres.data(), x.data(), lo.data(),
                hi.data(), sc.data(), h.rv());
    EXPECT_EQ(n, c.count) << c.what;
    std::vector<Int> kind(20), q(20);
    std::vector<Real> f(20);
    n = 0;
    kdx::HLDVR1(n, h.iv(), h.vbas.data(), nullptr, nullptr, h.lbas.data(), nullptr, nullptr, kind.data(), q.data(),
                f.data(), h.rv());
    EXPECT_EQ(n, c.count) << c.what;
    n = 0;
    kdx::HLDXTV(n, x.data(), h.iv(), h.vhold.data(), h.vres.data(), h.lhold.data(), h.lres.data(), h.rv());
    EXPECT_EQ(n, c.count) << c.what;
  }
}

// The hold-up on stages 3 to 5 gives liquid only, hence one unknown, at 41. A zero nl hides it
// even for stage 4, and stage 6 lies outside the section.
TEST(HoldupUnknowns, StagePositionsInsideAndOutsideTheSection) {
  Holdups h(10, true);
  h.holdup({3, 5, kHldvarMiss, 2.0});
  Int first = 0;
  h.dim(40, first);
  EXPECT_EQ(h.cnt(4, first, 0, 1), (std::pair<Int, Int>{0, 41}));
  EXPECT_EQ(h.cnt(6, first), (std::pair<Int, Int>{0, 0}));
  EXPECT_EQ(h.cnt(4, first, 0, 0), (std::pair<Int, Int>{0, 0}));
  // a later entry holding the same stage wins
  h.restime({4, 4, 1.0, 3.0});
  h.dim(40, first);
  EXPECT_EQ(h.cnt(4, first), (std::pair<Int, Int>{42, 43}));
  EXPECT_EQ(h.cnt(3, first), (std::pair<Int, Int>{0, 41}));
}

TEST(HoldupUnknowns, CountsWithoutTheirListsGiveNoUnknowns) {
  Holdups h(10, true);
  h.I(376) = 2;
  // The count claims two entries but the list positions hold the missing marker, so n must stay at
  // 5 and no entry may be read through that marker.
  for (int w = 368; w <= 375; ++w) h.I(w) = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  Int first = 0;
  EXPECT_EQ(h.dim(5, first), 5);
}

TEST(HoldupUnknowns, SwitchClearStillSetsFirst) {
  Holdups h(10, false);
  h.holdup({3, 5, 1.0, 2.0});
  Int first = 0;
  EXPECT_EQ(h.dim(12, first), 12);
  EXPECT_EQ(first, 13);
  EXPECT_EQ(h.cnt(4, first), (std::pair<Int, Int>{0, 0}));
}

TEST(HoldupUnknowns, BasisTagsAndQuantityCodes) {
  // basis code, name tag (after packing), quantity code
  struct Case { Int code; const char* tag; Int q; };
  for (const Case& c : {Case{1, "VOL_VHLDP_2_2", 27}, Case{2, "MASS_VHLDP_2_2", 18}, Case{3, "MOLE_VHLDP_2_2", 51}}) {
    Holdups h(6, true);
    // Basis codes run from 1 and the helper's basis from 0, so code 2 places the value through
    // word 372; vbas below is set to the same code.
    h.holdup({2, 2, 1.0, kHldvarMiss}, static_cast<int>(c.code) - 1);
    h.vbas.assign(6, c.code);
    EXPECT_EQ(h.names("B1.").at(0), std::string("B1.") + c.tag);
    std::vector<Int> kind(4), q(4);
    std::vector<Real> f(4);
    Int n = 0;
    kdx::HLDVR1(n, h.iv(), h.vbas.data(), nullptr, nullptr, h.lbas.data(), nullptr, nullptr, kind.data(), q.data(),
                f.data(), h.rv());
    EXPECT_EQ(q[0], c.q);
    EXPECT_EQ(kind[0], 3);
    EXPECT_EQ(f[0], 1.0);
  }
  Holdups h(6, true);
  h.restime({2, 3, 1.0, kHldvarMiss});
  std::vector<Int> kind(4), q(4);
  std::vector<Real> f(4);
  Int n = 0;
  kdx::HLDVR1(n, h.iv(), h.vbas.data(), nullptr, nullptr, h.lbas.data(), nullptr, nullptr, kind.data(), q.data(),
              f.data(), h.rv());
  EXPECT_EQ(q[0], 24);
}

TEST(HoldupUnknowns, PackingBoundsAndScales) {
  struct Case { Real v, x, lo, hi, scl; };
  // The magnitude m of the stored value is packed, with bounds m/1000 and 1000 m and scale m/10,
  // each with a floor. For -250 this gives 250, 0.25, 250000 and 25; for 0.5 the upper bound would
  // be 500 and the scale 0.05, so the floors 1000 and 0.1 apply.
  for (const Case& c : {Case{0.0, 0.0, 1e-30, 1000.0, 0.1}, Case{-250.0, 250.0, 0.25, 250000.0, 25.0},
                        Case{0.5, 0.5, 0.0005, 1000.0, 0.1}}) {
    Holdups h(6, true);
    h.holdup({2, 4, kHldvarMiss, 1.0});
    // Stage 2, the first of the section, supplies the packed value; the 1.0 in the entry only
    // marks the liquid as given.
    h.lhold[1] = c.v;
    std::vector<Real> x(3), lo(3), hi(3), sc(3);
    Int n = 0;
    kdx::HLDVTX(n, h.iv(), h.vhold.data(), h.vres.data(), h.lhold.data(), h.lres.data(), x.data(), lo.data(),
                hi.data(), sc.data(), h.rv());
    EXPECT_DOUBLE_EQ(x[0], c.x);
    EXPECT_DOUBLE_EQ(lo[0], c.lo);
    EXPECT_DOUBLE_EQ(hi[0], c.hi);
    EXPECT_DOUBLE_EQ(sc[0], c.scl);
  }
}

TEST(HoldupUnknowns, UnpackingFillsTheSectionAndKeepsTinyValuesOffZero) {
  struct Case { Real x, stored; };
  // A magnitude below 1e-20 is raised to 1e-20 with its sign kept, so -1e-25 becomes -1e-20, and
  // zero becomes positive.
  for (const Case& c : {Case{0.0, 1e-20}, Case{-1e-25, -1e-20}, Case{3.5, 3.5}}) {
    Holdups h(8, true);
    h.holdup({3, 5, c.x, kHldvarMiss});
    std::vector<Real> x{c.x};
    Int n = 0;
    kdx::HLDXTV(n, x.data(), h.iv(), h.vhold.data(), h.vres.data(), h.lhold.data(), h.lres.data(), h.rv());
    EXPECT_EQ(h.vhold, (std::vector<Real>{0, 0, c.stored, c.stored, c.stored, 0, 0, 0})) << c.x;
  }
}

TEST(HoldupUnknowns, FirstStageLiquidLivesAtTheLastPositionWithTheSecondSwitch) {
  Holdups h(8, true, true);
  h.holdup({1, 3, kHldvarMiss, 1.0});
  h.lhold[7] = 4.0;  // position 8 holds stage 1's liquid
  h.lhold[0] = 9.0;
  std::vector<Real> x(1), lo(1), hi(1), sc(1);
  Int n = 0;
  kdx::HLDVTX(n, h.iv(), h.vhold.data(), h.vres.data(), h.lhold.data(), h.lres.data(), x.data(), lo.data(), hi.data(),
              sc.data(), h.rv());
  EXPECT_EQ(x[0], 4.0);
  x[0] = 6.0;
  n = 0;
  kdx::HLDXTV(n, x.data(), h.iv(), h.vhold.data(), h.vres.data(), h.lhold.data(), h.lres.data(), h.rv());
  // Stage 1 goes to position 8 and stages 2 and 3 to their own positions, while the 9.0 at
  // position 1 is neither packed nor overwritten.
  EXPECT_EQ(h.lhold, (std::vector<Real>{9.0, 6.0, 6.0, 0, 0, 0, 0, 6.0}));
  Int first = 0;
  h.dim(0, first);
  EXPECT_EQ(h.cnt(8, first, 0, 1), (std::pair<Int, Int>{0, 1}));  // last position counts as stage 1
}

TEST(HoldupUnknowns, StagesBeyondTheColumnAreNeitherReadNorWritten) {
  Holdups h(5, true);
  h.holdup({4, 9, 2.0, kHldvarMiss});  // user stages past the 5 positions
  // An entry wholly past the column still counts as an unknown and takes its place in x, here the
  // 8.0, though there is no stage to store it in.
  h.holdup({7, 8, 1.0, kHldvarMiss});
  std::vector<Real> x{7.0, 8.0}, lo(2), hi(2), sc(2);
  Int n = 0;
  kdx::HLDXTV(n, x.data(), h.iv(), h.vhold.data(), h.vres.data(), h.lhold.data(), h.lres.data(), h.rv());
  EXPECT_EQ(h.vhold, (std::vector<Real>{0, 0, 0, 7.0, 7.0}));
  n = 0;
  std::vector<Real> y(2);
  kdx::HLDVTX(n, h.iv(), h.vhold.data(), h.vres.data(), h.lhold.data(), h.lres.data(), y.data(), lo.data(), hi.data(),
              sc.data(), h.rv());
  EXPECT_EQ(y[0], 7.0);
  EXPECT_EQ(y[1], 0.0);  // stage 7 does not exist: nothing read
  EXPECT_EQ(h.names().at(1), "_VHLDP_7_8");
  // a first stage far below the column writes nothing below stage 1
  Holdups g(5, true);
  // Only stages 1 and 2 of this section exist; without a cut at stage 1 the writes would start far
  // before the vector's first element.
  g.holdup({-2000000000, 2, 4.0, kHldvarMiss});
  std::vector<Real> z{4.0};
  n = 0;
  kdx::HLDXTV(n, z.data(), g.iv(), g.vhold.data(), g.vres.data(), g.lhold.data(), g.lres.data(), g.rv());
  EXPECT_EQ(g.vhold, (std::vector<Real>{4.0, 4.0, 0, 0, 0}));  // no basis for a stage that does not exist
}

}  // namespace
