// The page of a generalized packing correlation: the groups its generalized kinds need and only
// their formulas; no page without rate-based packed sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "src/sizing/gencorr.h"

namespace kdx {
namespace {

// INTV/REALV with one rate-based packed section using generalized correlation 4 for its
// interfacial area only; lists laid out after word 2100.
struct GcPackBlock {
  bool markers = [] {
    DMS_RGLOB.r(dmsw::RMISS) = dms::kRealMissing;
    DMS_GLOBAL.i(dmsw::IMISS) = dms::kIntMissing;
    DMS_FLES.i(dmsw::REPORT_UNIT) = dms::kReportUnit;
    ZREP_RPT.i(report::RPT_PAGE_LENGTH) = 60;
    ZREP_RPT.i(report::RPT_LINES_USED) = 0;
    rt::open_buffer(dms::kReportUnit);
    return true;
  }();
  std::vector<Int> intv = std::vector<Int>(2100, 0);
  std::vector<Real> realv = std::vector<Real>(2100, 0.0);
  void val(int w, Int v, Real r = 0.0) {
    intv[w - 1] = static_cast<Int>(intv.size()) + 1;
    intv.push_back(v);
    realv.resize(intv.size(), r);
    realv.back() = r;
  }
  GcPackBlock() {
    intv[1745 - 1] = 1;
    val(1725, 4), val(1690, 3), val(1691, 1), val(1692, 99), val(1693, 1);
    intv[2028 - 1] = 1;
    val(1978, 4);
    val(1979, 2);
    // Interfacial area: 0.9 Re_V^0.2 Re_L^0 We^0.15 Fr^-0.05 eps^0 (1-eps)^0.4.
    const Real c[30] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.9, 0.2,
                        0.0, 0.15, -0.05, 0.0, 0.4, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    for (int k = 1; k <= 30; ++k) val(1979 + k, 0, c[k - 1]);
  }
  std::vector<std::string> report() {
    const size_t from = rt::buffer(dms::kReportUnit).size();
    packing_correlation_summary(intv.data(), static_cast<Int>(intv.size()), realv.data());
    const auto& all = rt::buffer(dms::kReportUnit);
    return {all.begin() + static_cast<long>(from), all.end()};
  }
};

std::string gc_pack_line(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return l;
  return "";
}

TEST(PackingCorrelationPage, AreaAloneShowsItsGroupsAndItsFormula) {
  GcPackBlock b;
  const auto lines = b.report();
  ASSERT_FALSE(gc_pack_line(lines, "GENERALIZED CORRELATIONS").empty());
  for (const char* shown : {"VAPOR REYNOLDS NUMBER", "LIQUID WEBBER NUMBER", "LIQUID FROUDE NUMBER", "    AI ",
                            "    AP ", "    D ", "    EPS ", "    G ", "    MUL ", "    RHOV ", "    SIGMA ", "    UV "})
    EXPECT_FALSE(gc_pack_line(lines, shown).empty()) << shown;
  for (const char* absent : {"SHERWOOD", "SCHMIDT", "NUSSELT", "MASS TRANSFER", "HEAT TRANSFER", "    KL "})
    EXPECT_TRUE(gc_pack_line(lines, absent).empty()) << absent;
  EXPECT_EQ(gc_pack_line(lines, "LIQUID WEBBER NUMBER").substr(36), "WEL = RHOL*UL**2*D/SIGMA");
  EXPECT_NE(gc_pack_line(lines, "CHARACTERISTIC LENGTH  ").find("EQVL-DIAM"), std::string::npos);
  EXPECT_NE(gc_pack_line(lines, "AI/AP =").find("0.90000"), std::string::npos);
  // Four factors: the zero exponents of Re_L and eps are left out, Fr's negative one bracketed.
  int factors = 0;
  for (const auto& l : lines) factors += l.rfind(std::string(36, ' ') + "* ", 0) == 0;
  EXPECT_EQ(factors, 4);
  EXPECT_NE(gc_pack_line(lines, "* FRL**(").find(")"), std::string::npos);
  EXPECT_FALSE(gc_pack_line(lines, "* (1-EPS)**").empty());
}

TEST(PackingCorrelationPage, NoRateBasedSectionsNoPage) {
  GcPackBlock b;
  b.intv[1745 - 1] = 0;
  EXPECT_TRUE(b.report().empty());
}

}  // namespace
}  // namespace kdx
