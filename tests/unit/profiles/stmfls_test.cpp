// Product-stream estimates of a column that will not be solved: the products share the composite
// feed by their rates (mode 0) or by the phases of its flash (mode 1), and every component that
// enters leaves in them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/entries.h"
#include "engine/props/pputl.h"
#include "engine/props/thermo.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "tests/support/records.h"
#include "tests/unit/profiles/flash_store.h"

using namespace kdx;

namespace {

constexpr Real StmflsM = dms::kRealMissing;

struct Products {
  static constexpr Int n = 10, nc = 2;
  std::vector<Int> intv, ids{1, 2}, refs, stagerec, bases;
  std::vector<Real> realv, feed{60.0, 40.0}, t, p, q, xl{0, 0}, yv{0, 0};
  Int propopt[6] = {};
  // stages and phase types of the products; rates by REALV position lists at 10, 20, 30.
  Products(const std::vector<Int>& stages, const std::vector<Int>& types)
      : intv(1100, 0), stagerec(size_t(3 * n), 0), bases(stages.size()), realv(100, StmflsM), t(size_t(n), 365.0),
        p(size_t(n), 101325.0), q(size_t(n), 0.0) {
    intv[268] = 1010;
    intv[269] = 1020;
    intv[270] = 10;
    intv[271] = 20;
    intv[272] = 30;
    intv[1002] = 1030;
    for (size_t j = 0; j < stages.size(); ++j) {
      intv[1009 + j] = stages[j];
      intv[1019 + j] = types[j];
      intv[1029 + j] = dms::kIntMissing;
      refs.push_back(shs::new_material_stream(DMS_NCOMP.i(kdx::dmsw::NCOMP)));
    }
  }
  void run(Int mode, Real dmol, Real bmol, Real rdv, bool tgiven) {
    const Int np = Int(refs.size()), zero = 0, tg = tgiven ? -1 : 0;
    STMFLS(nc, n, np, zero, zero, ids.data(), IVec(intv.data(), Int(intv.size())),
           RVec(realv.data(), Int(realv.size())), feed.data(), t.data(), p.data(), refs.data(), propopt,
           stagerec.data(), bases.data(), q.data(), 100.0, 0.0, dmol, bmol, StmflsM, StmflsM, StmflsM, StmflsM, zero, zero, rdv, StmflsM, StmflsM,
           nullptr, tg, xl.data(), yv.data(), mode);
  }
  Real word(size_t j, Int w) const { return dms::plex(bases[j] + w).r; }
};

class Stmfls : public proftest::IdealMixture {
 protected:
  void SetUp() override {
    start({"benzene", "toluene"});
    uu::clear_flash_options();
  }
};

}  // namespace

// No distillate or bottoms rate: after a side product given by its standard volume alone, the
// top and bottom share the rest half and half, every product at the feed's composition.
TEST_F(Stmfls, SplitByRatesClosesTheBalance) {
  Products c({1, 5, 10}, {0, 0, 0});
  c.realv[30 + 1 - 1] = 0.5;  // product 2: volume rate, m3/s
  c.run(0, StmflsM, StmflsM, 0.0, false);
  const Real vs = PPUTL_AVEVL(&c.nc, c.ids.data(), c.feed.data());
  const Real side = 0.5 / vs;
  EXPECT_NEAR(c.word(1, 3), side, 1e-12);
  EXPECT_NEAR(c.word(0, 3), 0.5 * (100.0 - side), 1e-12);
  EXPECT_NEAR(c.word(2, 3), 0.5 * (100.0 - side), 1e-12);
  for (Int i = 1; i <= 2; ++i) {
    Real out = 0;
    for (size_t j = 0; j < 3; ++j) {
      out += c.word(j, i);
      EXPECT_NEAR(c.word(j, i) / c.word(j, 3), c.feed[size_t(i - 1)] / 100.0, 1e-12);
    }
    EXPECT_NEAR(out, c.feed[size_t(i - 1)], 1e-10);
  }
  EXPECT_EQ(c.word(1, 5), 101325.0);
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::PAIR), 1);
  for (Int r : c.refs) {
    const auto* o = uu::flash_options(r);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->code, 2);
    EXPECT_EQ(o->word2, 1);
  }
}

// Mode 1 at a temperature between the feed's bubble and dew points: the vapour distillate takes
// the flash's vapour, the bottoms its liquid, and the two close every component balance.
TEST_F(Stmfls, FlashSplitGivesVapourAndLiquidProducts) {
  Products c({1, 10}, {1, 0});
  c.run(1, StmflsM, StmflsM, 1.0, true);
  const Real vf = DMS_STWKWK.r(kdx::stwk::VF);
  ASSERT_GT(vf, 0.0);
  ASSERT_LT(vf, 1.0);
  EXPECT_NEAR(c.word(0, 3), 100.0 * vf, 1e-9);
  EXPECT_NEAR(c.word(1, 3), 100.0 * (1.0 - vf), 1e-9);
  for (Int i = 1; i <= 2; ++i) EXPECT_NEAR(c.word(0, i) + c.word(1, i), c.feed[size_t(i - 1)], 1e-8);
  EXPECT_GT(c.word(0, 1) / c.word(0, 3), 0.6);  // the vapour is richer in benzene
  EXPECT_EQ(c.word(0, 7), 1.0);  // vapour and liquid fractions of the products
  EXPECT_EQ(c.word(0, 8), 0.0);
  EXPECT_EQ(c.word(1, 7), 0.0);
  EXPECT_NEAR(c.word(0, 4), 365.0, 1e-9);
}

// A product reference the stream library does not know has no vector: it gets base 0 and no
// estimate in either mode, nothing is written in its place, and the other products are filled
// as before.
TEST_F(Stmfls, UnlocatableProductIsPassedOver) {
  for (Int mode : {0, 1}) {
    Products c({1, 10}, {mode == 1 ? 1 : 0, 0});
    c.refs[0] = 0;
    std::vector<Real> before;
    for (Int w = 1; w <= 40; ++w) before.push_back(dms::plex(w).r);
    c.run(mode, StmflsM, StmflsM, 1.0, true);
    EXPECT_EQ(c.bases[0], 0) << mode;
    for (Int w = 1; w <= 40; ++w) EXPECT_EQ(dms::plex(w).r, before[size_t(w - 1)]) << "word " << w;
    EXPECT_GT(c.word(1, 3), 0.0) << mode;
    EXPECT_LE(c.word(1, 3), 100.0 + 1e-9) << mode;
    EXPECT_EQ(uu::flash_options(0), nullptr);
  }
}
