// Whole columns from the example files, solved by the inside-out method and, for the splitter, the
// light hydrocarbons and the hundred-stage splitter, by the simultaneous-correction method (NEWTON)
// as well, and the ethanol-water column with NRTL, whose file asks for NEWTON: the run ends with
// the converged column, every component and the energy close over feeds, products and the two end
// duties, and for the ideal benzene-toluene splitter every stage sits on its bubble point by
// Raoult's law with the operating lines of the two column sections holding between stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/props/thermo.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "tests/support/messages.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kColumnSolveSource = KDX_SOURCE_DIR;

struct ColumnSolveCase {
  std::string label;
  std::string file;  // from the source folder
  bool raoult;     // ideal liquid and vapour: K = psat / P
  bool duties;     // a condenser and a reboiler (otherwise no stage exchanges heat)
  Real tol = 0.0;  // outside-loop tolerance put in place of the file's (0: the file's own)
  std::string algorithm = "";  // put in place of the file's ALGORITHM (empty: the file's own)
};

// Stage profiles of a two-phase column solved by the inside-out method, by the INTV word that
// holds the position of their REALV section: temperature, pressure, liquid and vapour leaving
// the stage, duty.
constexpr int kColumnSolveT = 107, kColumnSolveP = 108, kL = 839, kV = 840, kColumnSolveQ = 113;

// One material stream as the run left it.
struct Flow {
  std::vector<Real> comp;
  Real total = 0, enthalpy = 0;  // kmol/s, J/s
};

// A column solved once a process for every check of its case, with what the checks read of the
// engine taken straight after its run: the next run resets the data store, the messages and the
// property system.
struct ColumnSolveRun {
  bool solved = false;  // the input translated and passed its check, and the column was calculated
  kdx::host::Block b;
  std::map<Int, Flow> flows;  // every inlet and outlet, by handle
  std::vector<kdx::dms::Message> said;
  std::string text;  // the messages as a failed check prints them
  kdx::props::Mixture mix;
};

void column_solve(const ColumnSolveCase& c, ColumnSolveRun& s) {
  auto table = toml::parse_file((kColumnSolveSource / c.file).string());
  if (!c.algorithm.empty()) table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", c.algorithm);
  kdx::host::start_engine("", "", false);
  kdx::host::InputError err;
  kdx::host::Translation t;
  ASSERT_TRUE(kdx::host::translate(table, s.b, t, err) && kdx::host::prepare_feeds(s.b, t, err))
      << err.key << ": " << err.problem;
  ASSERT_EQ(kdx::host::check(s.b), 0);
  if (c.tol > 0.0) s.b.realv[0] = c.tol;
  kdx::host::calculate(s.b);
  const Int nc = s.b.ncomp;
  for (const std::vector<Int>* list : {&s.b.inlets, &s.b.outlets})
    for (Int handle : *list) {
      const Int off = SHS_LOCATS(&handle);
      Flow& f = s.flows[handle];
      for (Int i = 1; i <= nc; ++i) f.comp.push_back(kdx::dms::plex(off + i - 1).r);
      f.total = kdx::dms::plex(off + nc).r;
      f.enthalpy = f.total * kdx::dms::plex(off + nc + 3).r * kdx::dms::plex(off + nc + 8).r;
    }
  s.said = kdx::dms::messages();
  s.text = kdx::test::message_text();
  s.mix = kdx::props::current();
  s.solved = true;
}

const ColumnSolveRun& column_solve_run(const ColumnSolveCase& c) {
  static std::map<std::string, std::unique_ptr<ColumnSolveRun>> runs;
  auto& s = runs[c.label];
  if (!s) {
    s = std::make_unique<ColumnSolveRun>();
    column_solve(c, *s);
  }
  return *s;
}

class ColumnSolve : public ::testing::TestWithParam<ColumnSolveCase> {
 protected:
  const ColumnSolveRun& run = column_solve_run(GetParam());
  const kdx::host::Block& b = run.b;
  Int n = 0, nc = 0;

  void SetUp() override {
    ASSERT_TRUE(run.solved);
    n = I(kdx::intv::NSTG);
    nc = b.ncomp;
  }
  Int I(int w) const { return b.intv[w - 1]; }
  // Entry j of the REALV stage section whose position INTV word w holds.
  Real section(int w, Int j) const { return b.realv[I(w) + j - 2]; }
  Real x(Int i, Int j) const { return b.realv[I(123) + (j - 1) * nc + i - 2]; }
  Real y(Int i, Int j) const { return b.realv[I(126) + (j - 1) * nc + i - 2]; }
  std::vector<Flow> streams(const std::vector<Int>& list, size_t count) const {
    std::vector<Flow> out;
    for (size_t k = 0; k < count; ++k) out.push_back(run.flows.at(list[k]));
    return out;
  }
  const std::string& messages() const { return run.text; }
};

// The solve itself ends without a fault: the block status of the column's calculation is 0
// (or a later capability's not-built mark), and no message of the inside-out driver says the
// column did not converge.
TEST_P(ColumnSolve, Converges) {
  for (const auto& m : run.said) EXPECT_NE(m.routine, "UDL03") << messages();
  EXPECT_TRUE(b.blkctl[4] == 0 || b.blkctl[4] == -9998) << b.blkctl[4] << "\n" << messages();
}

// A file without MAXOL gets the input language's outside-loop limit; one with it keeps its own.
TEST_P(ColumnSolve, OutsideLoopLimitDefaultsWhenNotGiven) {
  const bool given = GetParam().file == "examples/light-hydrocarbons.toml";
  EXPECT_EQ(I(kdx::intv::MAXOL), given ? 30 : 25);
}

// Feeds in = products out for every component, and the heat the condenser takes and the
// reboiler gives closes the enthalpy of feeds and products; a column without them is adiabatic.
TEST_P(ColumnSolve, ComponentAndEnergyBalancesClose) {
  const size_t nfeed = b.inlets.size() - size_t(b.nqin), nprod = b.outlets.size() - size_t(b.nqout);
  const auto feeds = streams(b.inlets, nfeed), products = streams(b.outlets, nprod);
  Real ftot = 0, hin = 0, hout = 0;
  for (const auto& f : feeds) ftot += f.total, hin += f.enthalpy;
  for (const auto& p : products) hout += p.enthalpy;
  for (Int i = 1; i <= nc; ++i) {
    Real in = 0, out = 0;
    for (const auto& f : feeds) in += f.comp[size_t(i - 1)];
    for (const auto& p : products) out += p.comp[size_t(i - 1)];
    EXPECT_NEAR(out, in, 1e-7 * ftot) << "component " << i;
  }
  Real q = 0;
  for (Int j = 1; j <= n; ++j) q += section(kColumnSolveQ, j);
  const Real qc = section(kColumnSolveQ, 1), qr = section(kColumnSolveQ, n);
  Real scale = std::max(std::fabs(hin), std::fabs(hout));
  if (GetParam().duties) {
    EXPECT_LT(qc, 0.0);
    EXPECT_GT(qr, 0.0);
    scale = std::max(std::fabs(qc), std::fabs(qr));
  } else {
    for (Int j = 1; j <= n; ++j) EXPECT_EQ(section(kColumnSolveQ, j), 0.0) << "stage " << j;
  }
  EXPECT_NEAR(hin + q, hout, 1e-5 * scale);
}

// Raoult's law on every stage (the temperature is the bubble point of the stage liquid at the
// stage pressure, the vapour in equilibrium with it) and the operating lines: above the feed,
// the vapour rising into stage j carries the liquid leaving it plus the distillate; from the
// feed stage down, the liquid leaving stage j carries the vapour rising into it plus the bottoms.
// Checked to 1e-6 on a column converged to an outside-loop tolerance of 1e-8: the file's own
// 1e-4 promises the equilibrium only to about that.
TEST_P(ColumnSolve, StagesLieOnTheEquilibriumAndOperatingLines) {
  if (!GetParam().raoult) GTEST_SKIP() << "not an ideal mixture checked to a tight tolerance";
  const auto& mix = run.mix;
  for (Int j = 1; j <= n; ++j) {
    const Real T = section(kColumnSolveT, j), P = section(kColumnSolveP, j);
    Real sum = 0;
    for (Int i = 1; i <= nc; ++i) {
      const Real k = mix.psat(int(i - 1), T) / P;
      sum += k * x(i, j);
      if (j > 1) {
        EXPECT_NEAR(y(i, j), k * x(i, j), 1e-6) << "stage " << j << " component " << i;
      }
    }
    EXPECT_NEAR(sum, 1.0, 1e-6) << "stage " << j;
  }
  const auto products = streams(b.outlets, b.outlets.size() - size_t(b.nqout));
  const Flow& d = products[0];
  const Flow& bt = products[1];
  const Int feed = b.intv[I(42) - 1];
  for (Int j = 1; j < n; ++j) {
    const Real L = section(kL, j), V = section(kV, j + 1);
    for (Int i = 1; i <= nc; ++i) {
      const Real up = V * y(i, j + 1), down = L * x(i, j);
      if (j < feed) {
        EXPECT_NEAR(up, down + d.comp[size_t(i - 1)], 1e-7 * d.total) << "stage " << j;
      } else {
        EXPECT_NEAR(down, up + bt.comp[size_t(i - 1)], 1e-7 * bt.total) << "stage " << j;
      }
    }
  }
  // Distillate and bottoms leave at the top and bottom stage liquid compositions.
  for (Int i = 1; i <= nc; ++i) {
    EXPECT_NEAR(d.comp[size_t(i - 1)] / d.total, x(i, 1), 1e-8);
    EXPECT_NEAR(bt.comp[size_t(i - 1)] / bt.total, x(i, n), 1e-8);
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ColumnSolve,
                         ::testing::Values(ColumnSolveCase{"BenzeneToluene", "examples/benzene-toluene.toml", false, true},
                                           ColumnSolveCase{"BenzeneTolueneTight", "examples/benzene-toluene.toml", true, true, 1e-8},
                                           ColumnSolveCase{"LightHydrocarbons", "examples/light-hydrocarbons.toml", false, true},
                                           ColumnSolveCase{"Absorber", "examples/absorber.toml", false, false},
                                           ColumnSolveCase{"BenzeneTolueneNewton", "examples/benzene-toluene.toml", true, true, 0.0,
                                                "NEWTON"},
                                           ColumnSolveCase{"LightHydrocarbonsNewton", "examples/light-hydrocarbons.toml", false, true,
                                                0.0, "NEWTON"},
                                           ColumnSolveCase{"EthanolWaterNewton", "examples/ethanol-water.toml", false, true},
                                           // Twenty components over fifty stages: its inside loops
                                           // converge only while each starts without a quasi-Newton
                                           // update across the refit.
                                           ColumnSolveCase{"WideBoilingSplitter", "tests/cases/columns/wide-boiling-splitter.toml",
                                                false, true},
                                           // A hundred stages of the same twenty components: the
                                           // inside loop steps the stripping factors relative to the
                                           // base factor that the component balance solves for.
                                           ColumnSolveCase{"HundredStageSplitter", "tests/cases/columns/long-splitter.toml",
                                                false, true},
                                           // NEWTON from its own start: the solves that stop on
                                           // their bounds are re-initialised with the stages'
                                           // K-values, which move the fronts into place.
                                           ColumnSolveCase{"HundredStageSplitterNewton",
                                                "tests/cases/columns/long-splitter.toml", false, true, 0.0, "NEWTON"},
                                           ColumnSolveCase{"BenzeneTolueneSumRatesTight", "examples/benzene-toluene-sumrates.toml",
                                                true, true, 1e-8},
                                           // The middle loop finds the reflux (and distillate) of
                                           // product-purity targets.
                                           ColumnSolveCase{"DistillatePurityTight", "examples/benzene-toluene-purity.toml",
                                                true, true, 1e-8},
                                           ColumnSolveCase{"TwoPurities", "examples/benzene-toluene-purities.toml", false, true},
                                           // Murphree trays: off the equilibrium line (their own
                                           // relation is checked with the efficiency columns).
                                           ColumnSolveCase{"TrayEfficiencies", "examples/benzene-toluene-efficiency.toml", false,
                                                true},
                                           // The oil rate found by SUM-RATES: the results scale the
                                           // oil's stream to it, so the balances close over the inlets.
                                           ColumnSolveCase{"AbsorberRecoverySumRates",
                                                "examples/absorber-recovery-sumrates.toml", false, false}),
                         [](const auto& info) { return info.param.label; });

}  // namespace
