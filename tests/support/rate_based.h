// The rate-based example as the whole-column tests run it.
#pragma once
#include <filesystem>
#include <vector>

#include <toml++/toml.h>

#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/host_run.h"

namespace kdx::test {

// The packed benzene-toluene example solved to a scaled error of 1e-10, on the difference
// Jacobian when asked.
inline toml::table rate_based_example(const std::filesystem::path& source, bool numeric) {
  toml::table t = toml::parse_file((source / "examples/benzene-toluene-rate-based.toml").string());
  toml::table& col = *t["COLUMN"].as_table();
  if (numeric) col.insert_or_assign("RB-JACOBIAN", "NUMERIC");
  col.insert_or_assign("RB-TOL", 1e-10);
  return t;
}

// The same column with a distillate of 95 mol % benzene met by the reflux ratio, free from 1 to 10.
inline toml::table rate_based_purity_example(const std::filesystem::path& source, bool numeric) {
  toml::table t = rate_based_example(source, numeric);
  toml::table spec, vary;
  spec.insert_or_assign("TYPE", "MOLE-FRAC");
  spec.insert_or_assign("VALUE", 0.95);
  spec.insert_or_assign("COMPS", toml::array{"BENZENE"});
  spec.insert_or_assign("STREAMS", toml::array{"DIST"});
  vary.insert_or_assign("TYPE", "MOLE-RR");
  vary.insert_or_assign("LB", 1.0);
  vary.insert_or_assign("UB", 10.0);
  t["COLUMN"].as_table()->insert_or_assign("SPEC", toml::array{spec});
  t["COLUMN"].as_table()->insert_or_assign("VARY", toml::array{vary});
  return t;
}

// The rate-based profiles of a run by their VT_VTIDX1 words: per stage the temperatures, flows,
// heat flux and transfer quantities, per component and stage the compositions and fluxes, and
// the condenser and reboiler duties in MW.
inline std::vector<Real> rate_based_profiles(const HostRun& r) {
  const Int n = r.nstg(), nc = r.b.ncomp;
  std::vector<Real> v;
  for (int w : {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 15})
    for (Int j = 1; j <= n; ++j) v.push_back(r.b.realv[size_t(VT_VTIDX1.i(w) + j - 2)]);
  for (int w : {18, 19, 20, 21, 26})
    for (Int k = 1; k <= n * nc; ++k) v.push_back(r.b.realv[size_t(VT_VTIDX1.i(w) + k - 2)]);
  for (Int j : {Int(1), n}) v.push_back(r.b.realv[size_t(KDXR_RDINDX.i(rdindx::Q) + j - 2)] * 1e-6);
  return v;
}

}  // namespace kdx::test
