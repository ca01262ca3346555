// The integer-vector and square-matrix history prints read back to what was printed, the
// component ideal-gas enthalpies against published values for water, and the four-character
// words of an identifier back into text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/du/iprint.h"
#include "engine/ppstub/records.h"
#include "engine/props/kept.h"
#include "engine/props/ppbase.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"
#include "engine/strutil/i42str.h"
#include "tests/support/props_reset.h"

using namespace kdx;

namespace {

struct DuPrints : ::testing::Test {
  void SetUp() override {
    dms::reset(1 << 16);
    rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
  }
  void TearDown() override {
    rt::close(DMS_GLOBAL.i(dmsw::HISTORY));
    dms::reset();
  }
  static std::vector<std::string> lines() { return rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY)); }
};

// Each entry comes back at its position, the routine's name and the label code in the heading;
// an empty list prints its heading alone.
TEST_F(DuPrints, IntegerVectorReadsBackEntryByEntry) {
  const struct {
    std::vector<Int> v;
    Int code;
  } cases[] = {{{7, -3, 120000, 0}, 13}, {{}, 61}};
  for (const auto& c : cases) {
    rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
    const Name8 nm = name8("CMBLR1");
    const Int n = static_cast<Int>(c.v.size());
    DU_IPRINT(&nm.w[0], c.v.data(), &n, &c.code);
    const auto out = lines();
    ASSERT_EQ(out.size(), c.v.size() + 1);
    std::istringstream head(out[0]);
    std::string name, word;
    Int code = 0;
    head >> name >> word >> code;
    EXPECT_EQ(name, "CMBLR1");
    EXPECT_EQ(code, c.code);
    for (size_t k = 0; k < c.v.size(); ++k) {
      std::istringstream in(out[k + 1]);
      Int pos = 0, val = 0;
      in >> pos >> val;
      EXPECT_EQ(pos, static_cast<Int>(k + 1));
      EXPECT_EQ(val, c.v[k]);
    }
  }
}

// A square matrix of order 8 (column-major): one line group per column, its number first, six
// entries to a line; the values read back column by column to print precision.
TEST_F(DuPrints, SquareMatrixReadsBackColumnByColumn) {
  const Int n = 8;
  std::vector<Real> a(static_cast<size_t>(n * n));
  for (Int j = 0; j < n; ++j)
    for (Int i = 0; i < n; ++i) a[static_cast<size_t>(j * n + i)] = (i + 1) * 10.0 + (j + 1) - 0.25 * (i == j);
  const Name8 nm = name8("JACOBQ");
  DU_ASFPRT(&nm.w[0], a.data(), &n);
  const auto out = lines();
  ASSERT_EQ(out.size(), static_cast<size_t>(1 + 2 * n));  // heading, then 6 + 2 entries a column
  EXPECT_NE(out[0].find("JACOBQ"), std::string::npos);
  for (Int j = 0; j < n; ++j) {
    std::istringstream in(out[static_cast<size_t>(1 + 2 * j)] + " " + out[static_cast<size_t>(2 + 2 * j)]);
    Int col = 0;
    in >> col;
    EXPECT_EQ(col, j + 1);
    for (Int i = 0; i < n; ++i) {
      Real v = 0;
      in >> v;
      EXPECT_NEAR(v, a[static_cast<size_t>(j * n + i)], 1e-3) << "row " << i + 1 << " column " << j + 1;
    }
  }
}

struct IdlgmfEnthalpy : ::testing::Test {
  void SetUp() override {
    dms::reset(1 << 16);
    std::string err;
    ASSERT_EQ(props::load({"water", "methanol"}, "NRTL", m, err), props::kOk) << err;
    ASSERT_EQ(props::publish(m), props::kOk);
  }
  void TearDown() override {
    test::forget_properties();
  }
  std::vector<Real> h(Real t) {
    const Int n = 2, idx[2] = {1, 2}, kw1 = 0, kw2 = 0, flag = 0;
    std::vector<Real> out(2, 0.0), work(4, 0.0);
    DU_IDLGMF(&t, &n, idx, &kw1, &kw2, work.data(), &flag, out.data());
    return out;
  }
  props::Mixture m;
};

// Water vapour (ideal gas): heat of formation -241.83 MJ/kmol at 298.15 K and Cp 33.6 kJ/kmol-K
// there (NIST); methanol vapour -200.9 MJ/kmol and 44.1 kJ/kmol-K.
TEST_F(IdlgmfEnthalpy, FormationEnthalpyAndHeatCapacityOfWaterAndMethanol) {
  const std::vector<Real> h0 = h(298.15), lo = h(297.15), hi = h(299.15);
  EXPECT_NEAR(h0[0], -2.4183e8, 0.005 * 2.4183e8);
  EXPECT_NEAR(h0[1], -2.009e8, 0.01 * 2.009e8);
  EXPECT_NEAR((hi[0] - lo[0]) / 2.0, 33.6e3, 0.03 * 33.6e3);
  EXPECT_NEAR((hi[1] - lo[1]) / 2.0, 44.1e3, 0.05 * 44.1e3);
}

// The identifier's words, four characters each, in order; cut at the text's length and blank
// beyond the words.
TEST(IuI42str, FourCharacterWordsInOrderCutOrPadded) {
  const Word w[3] = {pack4("FEED"), pack4("1"), pack4("AB")};
  const struct {
    Int n, len;
    std::string text;
  } cases[] = {{3, 12, "FEED1   AB  "}, {2, 8, "FEED1   "}, {3, 6, "FEED1 "}, {1, 8, "FEED    "}, {0, 3, "   "}};
  for (const auto& c : cases) {
    std::string out(static_cast<size_t>(c.len), '#');
    IU_I42STR(w, &c.n, out.data(), &c.len);
    EXPECT_EQ(out, c.text) << c.n << " words into " << c.len;
  }
}

}  // namespace
