// The input file's [REPORT] table: the block's report options, kept for every report pass.
#include "engine/host/input_builder.h"

namespace kdx::host::translation {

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
  }
  return true;
}

}  // namespace kdx::host::translation
