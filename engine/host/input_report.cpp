// The input file's [REPORT] table: the block's report options, kept for every report pass.
#include "engine/host/input_builder.h"

#include <algorithm>

namespace kdx::host::translation {

constexpr int kSplitTable = 11;  // the report-option word of the split-fraction table

bool Builder::report_table() {
  const toml::node* n = in.get("REPORT");
  if (!n) return true;
  const toml::table* tab = n->as_table();
  if (!tab) return fail("REPORT", "expected a table");
  for (const auto& [k, v] : *tab) {
    const std::string path = "REPORT." + std::string(k.str());
    const Key* key = row(path);
    if (!key || !key->rptopt_word) return fail(path, "unknown key");
    Int code = 0;
    if (!keyword(v, path, *key, code)) return false;
    b.report_options.emplace_back(key->rptopt_word, code);
    // The split fractions the table shows are kept in the block's input, one a component and
    // material outlet (the heat outlets come last).
    if (key->rptopt_word == kSplitTable && code == 1 && b.intv[844 - 1] == DMS_GLOBAL.i(dmsw::IMISS))
      append_rlist(844, b.ncomp * std::max<Int>(1, Int(b.outlets.size()) - b.nqout));
  }
  return true;
}

}  // namespace kdx::host::translation
