// One lean-oil absorber of light hydrocarbons with Peng-Robinson properties, solved three ways
// from the same input file: the absorber form of the inside-out method, SUM-RATES, and the
// standard inside-out method. Each is converged to a tight outside-loop tolerance (1e-8, the
// standard method 1e-7); the three answers (stage temperatures, the lean gas and the rich oil
// component by component) are the same column to that tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/rt/rt.h"
#include "engine/streams/shs.h"
#include "tests/support/host_run.h"
#include "tests/support/messages.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kAbsorberMethodsSource = KDX_SOURCE_DIR;
constexpr int kT = 107;  // INTV word of the temperature profile's REALV position

struct Answer {
  Int status = 1;
  std::vector<Real> t, lean, rich;  // stage temperatures; product component flows, kmol/s
  std::string messages;
};

// The file's absorber with the algorithm and the absorber option given, to the outside-loop
// tolerance given (and as many outside iterations as that takes).
Answer solve(const std::string& algorithm, bool absorber, double tol) {
  toml::table table = toml::parse_file((kAbsorberMethodsSource / "examples/absorber.toml").string());
  auto& col = *table["COLUMN"].as_table();
  col.insert_or_assign("ALGORITHM", algorithm);
  col.insert_or_assign("ABSORBER", absorber ? "YES" : "NO");
  col.insert_or_assign("TOL-OL", tol);
  col.insert_or_assign("MAXOL", 100);
  kdx::test::HostRun r;
  kdx::test::run_column(table, r);
  Answer a;
  if (r.status == -1 || r.status == -2) {
    a.messages = r.messages;
    return a;
  }
  const kdx::host::Block& b = r.b;
  a.status = r.status;
  const Int n = r.nstg(), nc = b.ncomp;
  for (Int j = 1; j <= n; ++j) a.t.push_back(r.stage(kT, j));
  auto comps = [&](Int handle) {
    const Int off = SHS_LOCATS(&handle);
    std::vector<Real> c;
    for (Int i = 1; i <= nc; ++i) c.push_back(kdx::dms::plex(off + i - 1).r);
    return c;
  };
  a.lean = comps(b.outlets[0]);
  a.rich = comps(b.outlets[1]);
  a.messages = kdx::test::message_text();
  return a;
}

void expect_same(const Answer& a, const Answer& ref, const char* what) {
  ASSERT_EQ(a.t.size(), ref.t.size());
  for (size_t j = 0; j < a.t.size(); ++j) EXPECT_NEAR(a.t[j], ref.t[j], 1e-3) << what << " stage " << j + 1;
  Real total = 0;
  for (Real f : ref.lean) total += f;
  for (Real f : ref.rich) total += f;
  for (size_t i = 0; i < ref.lean.size(); ++i) {
    EXPECT_NEAR(a.lean[i], ref.lean[i], 1e-6 * total) << what << " lean gas, component " << i + 1;
    EXPECT_NEAR(a.rich[i], ref.rich[i], 1e-6 * total) << what << " rich oil, component " << i + 1;
  }
}

struct Method {
  const char* label;
  const char* algorithm;
  double tol;
};

class AbsorberMethods : public ::testing::TestWithParam<Method> {};

TEST_P(AbsorberMethods, AgreesWithTheAbsorberForm) {
  const Answer form = solve("STANDARD", true, 1e-8);
  ASSERT_EQ(form.status, 0) << form.messages;
  const Answer other = solve(GetParam().algorithm, false, GetParam().tol);
  ASSERT_EQ(other.status, 0) << other.messages;
  expect_same(other, form, GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Light, AbsorberMethods,
                         // The standard method's outside loop slows near 1e-8 on this
                         // wide-boiling column: it is held to 1e-7.
                         ::testing::Values(Method{"SumRates", "SUM-RATES", 1e-8}, Method{"Standard", "STANDARD", 1e-7}),
                         [](const auto& info) { return std::string(info.param.label); });

// The report's absorber-option line of the column just run ("" when it prints none).
std::string absorber_line(kdx::test::HostRun& r) {
  const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
  kdx::host::report(r.b);
  const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
  for (size_t k = from; k < all.size(); ++k)
    if (all[k].find("ABSORBER OPTION") != std::string::npos) return all[k];
  return "";
}

// The absorber form applies to STANDARD alone. Asked for under NONIDEAL, the column is solved in
// the ordinary form (the same stage temperatures as without the option), the set-up says so, and
// the report does not claim the option; under STANDARD the report shows it in force.
TEST(AbsorberOption, OutsideStandardIsSaidAndNotClaimed) {
  auto run = [](const char* file, const char* algorithm, const char* absorber, kdx::test::HostRun& r) {
    toml::table table = toml::parse_file((kAbsorberMethodsSource / file).string());
    auto& col = *table["COLUMN"].as_table();
    col.insert_or_assign("ALGORITHM", algorithm);
    col.insert_or_assign("ABSORBER", absorber);
    kdx::test::run_column(table, r);
  };
  kdx::test::HostRun with, without, standard;
  run("examples/benzene-toluene.toml", "NONIDEAL", "YES", with);
  ASSERT_EQ(with.status, 0) << with.messages;
  EXPECT_NE(with.messages.find("ABSORBER=YES APPLIES ONLY TO ALGORITHM STANDARD"), std::string::npos) << with.messages;
  const std::string line = absorber_line(with);
  EXPECT_NE(line.find(" NO"), std::string::npos) << line;
  EXPECT_EQ(line.find("YES"), std::string::npos) << line;
  std::vector<Real> t;
  for (Int j = 1; j <= with.nstg(); ++j) t.push_back(with.stage(kT, j));
  run("examples/benzene-toluene.toml", "NONIDEAL", "NO", without);
  ASSERT_EQ(without.status, 0) << without.messages;
  EXPECT_EQ(without.messages.find("ABSORBER=YES"), std::string::npos);
  for (Int j = 1; j <= without.nstg(); ++j) EXPECT_NEAR(t[size_t(j - 1)], without.stage(kT, j), 1e-9) << "stage " << j;
  run("examples/absorber.toml", "STANDARD", "YES", standard);
  ASSERT_EQ(standard.status, 0) << standard.messages;
  EXPECT_EQ(standard.messages.find("ABSORBER=YES"), std::string::npos);
  EXPECT_NE(absorber_line(standard).find("YES"), std::string::npos);
}

}  // namespace
