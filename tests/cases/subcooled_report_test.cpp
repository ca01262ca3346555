// A column whose reflux (and, by its option, distillate) leaves the condenser subcooled: the heat
// the condenser takes for the subcooling, the product streams and the report's audit of the
// final column agree with each other. The audit recomputes every stage balance from the stored
// profiles, so a subcooling duty that counts a liquid the column did not subcool shows there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/rt/rt.h"
#include "engine/streams/shs.h"
#include "tests/support/messages.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kSubcooledReportSource = KDX_SOURCE_DIR;

struct SubcooledCase {
  const char* label;
  const char* algorithm;
  int option;  // SC-REFLUX OPTION; -1 not given
  bool bottom = false;  // one profile set of every stage, numbered from the bottom
};

class SubcooledReport : public ::testing::TestWithParam<SubcooledCase> {
 protected:
  kdx::host::Block b;
  kdx::host::Translation t;

  // The benzene-toluene example, reflux subcooled by 10 K, solved to an outside-loop tolerance of
  // 1e-8.
  bool solve(const SubcooledCase& c) {
    auto table = toml::parse_file((kSubcooledReportSource / "examples/benzene-toluene.toml").string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", c.algorithm);
    toml::table sc;
    sc.insert_or_assign("DEGSUB", "10 K");
    if (c.option >= 0) sc.insert_or_assign("OPTION", c.option);
    col.insert_or_assign("SC-REFLUX", sc);
    if (c.bottom)
      col.insert_or_assign("PROFILES", toml::array{toml::table{{"STAGES", "ALL"}, {"NUMBERING", "BOTTOM"}}});
    kdx::host::start_engine("", "", false);
    kdx::host::InputError err;
    if (!kdx::host::translate(table, b, t, err) || !kdx::host::prepare_feeds(b, t, err)) {
      ADD_FAILURE() << err.key << ": " << err.problem;
      return false;
    }
    if (kdx::host::check(b) != 0) return false;
    b.realv[0] = 1e-8;
    kdx::host::calculate(b);
    return b.blkctl[4] == 0;
  }
  std::vector<std::string> report() {
    const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
    kdx::host::report(b);
    const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
    return std::vector<std::string>(all.begin() + static_cast<long>(from), all.end());
  }
  Real rv(int w) const { return b.realv[static_cast<size_t>(w - 1)]; }
  Real profile(int w, Int j) const { return b.realv[static_cast<size_t>(b.intv[static_cast<size_t>(w - 1)] + j - 2)]; }
  // Word k after the component flows of a stream vector: 1 total flow, 2 T, 4 mass enthalpy, 9 MW.
  Real stream(Int handle, int k) const { return kdx::dms::plex(SHS_LOCATS(&handle) + b.ncomp + k - 1).r; }
  Real enthalpy_flow(Int handle) const { return stream(handle, 1) * stream(handle, 4) * stream(handle, 9); }
};

TEST_P(SubcooledReport, DutiesProductsAndAuditAgree) {
  const SubcooledCase c = GetParam();
  ASSERT_TRUE(solve(c)) << kdx::test::message_text();
  const Int n = b.intv[kdx::intv::NSTG - 1];
  const Real t1 = profile(107, 1), tsub = rv(94);
  EXPECT_NEAR(tsub, t1 - 10.0, 1e-6);

  // The distillate leaves subcooled only when the option subcools it with the reflux.
  const Int dist = b.outlets[0];
  EXPECT_NEAR(stream(dist, 2), c.option == 0 ? tsub : t1, 1e-6);

  // Whole column: feeds' enthalpy and every duty, the subcooling's included, give the products'.
  const size_t nfeed = b.inlets.size() - size_t(b.nqin), nprod = b.outlets.size() - size_t(b.nqout);
  Real hin = 0, hout = 0;
  for (size_t k = 0; k < nfeed; ++k) hin += enthalpy_flow(b.inlets[k]);
  for (size_t k = 0; k < nprod; ++k) hout += enthalpy_flow(b.outlets[k]);
  const Real qc = rv(88), qsub = rv(95), qr = rv(89);
  ASSERT_LT(qsub, 0.0);
  EXPECT_NEAR(hin + qc + qsub + qr, hout, 1e-7 * std::fabs(qr));

  // The subcooling duty is the reflux's (and the subcooled distillate's) heat capacity times the
  // 10 K: liquid benzene and toluene hold about 140 to 160 kJ/kmol-K there.
  const Real reflux = profile(839, 1), d = stream(dist, 1);
  const Real cooled = reflux + (c.option == 0 ? d : 0.0);
  EXPECT_GT(-qsub, cooled * 10.0 * 1.2e5);
  EXPECT_LT(-qsub, cooled * 10.0 * 2.0e5);

  // The profiles' subcooled-reflux row (SI units), numbered as the top stage: the subcooled
  // temperature, the duty and the reflux, and a liquid enthalpy below the top stage's by the duty
  // over the liquid cooled.
  const std::vector<std::string> lines = report();
  const auto title = std::find(lines.begin(), lines.end(), std::string(16, ' ') + "**** SUBCOOLED REFLUX ****");
  ASSERT_NE(title, lines.end());
  const std::string& row = *(title + 6);
  const auto cell = [](const std::string& l, int k) { return std::stod(l.substr(size_t(7 + 14 * k), 14)); };
  const Int top = c.bottom ? n : 1;
  EXPECT_EQ(std::stoll(row.substr(0, 7)), top);
  EXPECT_NEAR(cell(row, 0), tsub, 1e-4 * tsub);
  EXPECT_NEAR(cell(row, 1), qsub, 1e-4 * std::fabs(qsub));
  EXPECT_NEAR(cell(row, 3), reflux, 1e-4 * reflux);
  auto header = std::find_if(std::make_reverse_iterator(title), lines.rend(),
                             [](const std::string& l) { return l.rfind("  STAGE   TEMPERATURE", 0) == 0; });
  ASSERT_NE(header, lines.rend());
  const auto first_at = std::find_if(header.base() + 3, title, [&](const std::string& l) {
    return l.size() > 7 && std::stoll(l.substr(0, 7)) == top;
  });
  ASSERT_NE(first_at, title);
  const std::string& first = *first_at;
  EXPECT_NEAR((cell(row, 2) - cell(first, 2)) * cooled, qsub, 1e-3 * std::fabs(qsub));

  // The audit of the final column: every stage balance closes to the outside-loop tolerance.
  int audited = 0;
  for (const auto& l : lines)
    for (const char* what : {"DEW POINT", "BUBBLE POINT", "COMPONENT MASS BALANCE", "ENERGY BALANCE"})
      if (l.rfind(std::string("    ") + what, 0) == 0) {
        ++audited;
        EXPECT_LT(std::stod(l.substr(36, 11)), 1e-7) << l;
      }
  EXPECT_EQ(audited, 4);
  EXPECT_GT(n, 2);
}

INSTANTIATE_TEST_SUITE_P(Columns, SubcooledReport,
                         ::testing::Values(SubcooledCase{"StandardRefluxOnlyByDefault", "STANDARD", -1},
                                           SubcooledCase{"StandardDistillateToo", "STANDARD", 0},
                                           SubcooledCase{"StandardRefluxOnly", "STANDARD", 1},
                                           SubcooledCase{"NewtonRefluxOnlyByDefault", "NEWTON", -1},
                                           SubcooledCase{"NewtonDistillateToo", "NEWTON", 0},
                                           SubcooledCase{"NewtonRefluxOnly", "NEWTON", 1},
                                           SubcooledCase{"StandardNumberedFromTheBottom", "STANDARD", 0, true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
