// The rate-based example as the whole-column tests run it.
#pragma once
#include <filesystem>

#include <toml++/toml.h>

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

}  // namespace kdx::test
