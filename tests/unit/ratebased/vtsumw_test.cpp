// The rate-based summary records of a small hand-made column (three stages, two components,
// reactions): each holdup record takes its property and unit from the basis of its own phase
// (liquid and liquid film from the liquid's basis list, vapour and vapour film from the
// vapour's), a profile without a positive value gives no record, and the selection words leave
// their groups out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/report/report.h"
#include "engine/report/summary.h"
#include "src/ratebased/vtreport.h"
#include "src/records/records.h"
#include "tests/support/records.h"

namespace kdx {
namespace {

constexpr Int kVtsNstg = 3, kVtsNc = 2;

struct VtsumwColumn {
  std::vector<Int> intv = std::vector<Int>(3000, 0);
  std::vector<Real> realv = std::vector<Real>(size_t(90 * kVtsNstg * kVtsNc + 10), 0.0);
  std::vector<Int> clist{1, 2}, stcond = std::vector<Int>(6 * kVtsNstg, 0), sel = std::vector<Int>(32, 0);
  Real& s(int w, Int j) { return realv[size_t(VT_VTIDX1.i(w) + j - 2)]; }
  Int& flag(int w, Int j) { return intv[size_t(VT_VTIDX1.i(w) + j - 2)]; }
};

// Every profile of VT_VTIDX1 gets a block of its own in REALV, every stage list one in INTV; the
// rate-based stages are 2 and 3; the liquid's holdups are on the mass basis, the vapour's molar.
void vtsumw_column(VtsumwColumn& c) {
  test::reset_records();
  dms::reset(1 << 14);
  DMS_RGLOB.r(dmsw::RMISS) = dms::kRealMissing;
  DMS_GLOBAL.i(dmsw::IMISS) = dms::kIntMissing;
  report::reset(60, report::UnitSet::SI);
  report::clear_summaries();
  DMS_SUMGLB.i(3) = DMS_SUMGLB.i(4) = 1;
  for (int w = 1; w <= 89; ++w) VT_VTIDX1.i(w) = 1 + (w - 1) * kVtsNstg * kVtsNc;
  for (int w : {35, 36, 37, 42, 43, 44, 45, 48}) VT_VTIDX1.i(w) = 2000 + 10 * w;
  c.intv[251 - 1] = 0;
  for (Int j = 1; j <= kVtsNstg; ++j) {
    c.flag(37, j) = j >= 2 ? 1 : 0;
    c.flag(35, j) = 2;
    c.flag(36, j) = 3;
    c.flag(42, j) = c.flag(43, j) = 1;
  }
  // Diffusivities need the property system: their groups are left out.
  c.sel[20 - 1] = c.sel[22 - 1] = c.sel[27 - 1] = 1;
}

// The records under `key`: each one's unit items, in order.
std::vector<std::vector<Int>> vtsumw_units(const std::string& key) {
  std::vector<std::vector<Int>> out;
  const auto& items = dms::summary_items();
  for (const auto& r : report::summary_records()) {
    if (r.key != key) continue;
    std::vector<Int> u;
    for (size_t k = r.first; k < items.size() && !(items[k].item == 2 && items[k].text == " "); ++k)
      if (items[k].item == 8) u.push_back(items[k].value);
    out.push_back(u);
  }
  return out;
}

void vtsumw_run(VtsumwColumn& c, Int rxn) {
  Int blk = 1, lintv = Int(c.intv.size()), lrealv = Int(c.realv.size()), nstg = kVtsNstg, nc = kVtsNc, zero = 0;
  VTSUMW(&blk, lintv, c.intv.data(), lrealv, c.realv.data(), nstg, zero, nullptr, nullptr, nullptr, nullptr,
         c.sel.data(), c.clist.data(), c.stcond.data(), nullptr, nullptr, nullptr, nullptr, nc, rxn);
}

TEST(VtsumwRecords, HoldupRecordsTakeTheBasisOfTheirOwnPhase) {
  VtsumwColumn c;
  vtsumw_column(c);
  c.s(32, 2) = 0.01;  // vapour holdup, molar basis: unit type 51
  c.s(33, 3) = 5.0;   // liquid film holdup, mass basis: unit type 18
  vtsumw_run(c, 1);
  const auto h = vtsumw_units("VT_HLDP");
  ASSERT_EQ(h.size(), 2u);  // no liquid and no vapour-film record: nothing positive there
  EXPECT_EQ(h[0], std::vector<Int>(kVtsNstg, 51));
  EXPECT_EQ(h[1], std::vector<Int>(kVtsNstg, 18));
  EXPECT_EQ(vtsumw_units("VNTL_RXN").size(), 1u);
}

TEST(VtsumwRecords, SelectionWordsAndReactionsDecideTheGroups) {
  VtsumwColumn c;
  vtsumw_column(c);
  c.s(32, 2) = 0.01;
  c.sel[17 - 1] = c.sel[23 - 1] = 1;
  vtsumw_run(c, 0);
  const auto count = [](const char* k) {
    size_t n = 0;
    for (const auto& r : report::summary_records()) n += r.key == k;
    return n;
  };
  EXPECT_EQ(count("RTYPE"), 1u);
  EXPECT_EQ(count("VNTL_PRO"), 3u);
  EXPECT_EQ(count("MASS_RAT"), 1u);
  EXPECT_EQ(count("INT_AREA"), 3u);
  EXPECT_EQ(count("HCOF"), 2u);
  EXPECT_EQ(count("VNTL_DMN"), 5u);
  // Word 17 takes the interface compositions and K-values, 23 the heat rates, 20 the
  // diffusivities; without reactions neither reaction rates nor holdups go.
  for (const char* k : {"VNTL_PR2", "TR_I_B_K", "HEAT", "D_LCOEF", "VNTL_RXN", "REAC_LRA", "RXN_BULK", "VT_HLDP"})
    EXPECT_EQ(count(k), 0u) << k;
}

}  // namespace
}  // namespace kdx
