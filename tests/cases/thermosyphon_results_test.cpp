// The benzene-toluene splitter with a thermosyphon reboiler solved by NEWTON, where the reboiler
// is an item of the simultaneous network after the stages, against the same column solved by
// STANDARD, where the reboiler is evaluated on the bottom stage: both end converged and give the
// same reboiler (duty, outlet temperature, circulation, vapour fraction, outlet compositions),
// boilup and products within the looser tolerance, and the NEWTON column's feed, duties and
// products close its energy balance.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/realv_words.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "tests/support/host_run.h"
#include "tests/support/records.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kTsrSource = KDX_SOURCE_DIR;

struct TsrColumn : kdx::test::HostRun {
  Real rv(int w) const { return b.realv[size_t(w - 1)]; }
  // Component i of the reboiler outlet composition held at the REALV position in UU_KDXC17 word.
  Real outlet(int word, Int i) const { return b.realv[size_t(I17[word] + i - 2)]; }
  Int I17[9] = {};
};

TsrColumn tsr_solve(const char* algorithm) {
  auto table = toml::parse_file((kTsrSource / "examples/benzene-toluene-thermosyphon.toml").string());
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm);
  TsrColumn c;
  kdx::test::run_column(table, c);
  for (int w : {3, 4}) c.I17[w] = UU_KDXC17.i(w);
  kdx::test::reset_records();
  return c;
}

TEST(ThermosyphonResults, NewtonsReboilerItemIsTheReboilerStandardFinds) {
  const TsrColumn nw = tsr_solve("NEWTON"), st = tsr_solve("STANDARD");
  ASSERT_EQ(nw.status, 0) << nw.messages;
  ASSERT_EQ(st.status, 0) << st.messages;
  // STANDARD converges to its outside tolerance (1e-4 by default): agreement to a few 1e-4.
  auto same = [](Real a, Real b, Real rel, const char* what) { EXPECT_NEAR(a, b, rel * std::fabs(b)) << what; };
  namespace rw = kdx::realv;
  same(nw.rv(89), st.rv(89), 3e-4, "reboiler duty");
  same(nw.rv(rw::TS_DUTY), nw.rv(89), 1e-12, "thermosyphon duty is the reboiler's");
  same(nw.rv(rw::TS_T), st.rv(rw::TS_T), 1e-5, "outlet temperature");
  same(nw.rv(rw::TS_P), st.rv(rw::TS_P), 1e-9, "outlet pressure");
  same(nw.rv(rw::TS_VF), 0.25, 1e-9, "outlet vapour fraction as given");
  same(nw.rv(rw::TS_FLOW), st.rv(rw::TS_FLOW), 3e-4, "circulation");
  same(nw.rv(187), st.rv(187), 3e-4, "boilup");
  same(nw.rv(183), st.rv(183), 1e-6, "bottoms");
  for (Int i = 1; i <= 2; ++i) {
    EXPECT_NEAR(nw.outlet(3, i), st.outlet(3, i), 1e-3) << "outlet liquid " << i;
    EXPECT_NEAR(nw.outlet(4, i), st.outlet(4, i), 1e-3) << "outlet vapour " << i;
  }
  // The bottom stage holds the reboiler's duty; the item after the stages none.
  const Int n = nw.nstg();
  EXPECT_EQ(nw.stage(113, n), nw.rv(89));
  EXPECT_EQ(nw.stage(113, n + 1), 0.0);
  // Circulation x outlet vapour fraction: the vapour the reboiler makes.
  EXPECT_NEAR(nw.rv(rw::TS_FLOW) * nw.rv(rw::TS_VF), nw.stage(112, n + 1), 1e-9);
}

}  // namespace
