// results_csv: the stage profiles of the run's JSON document as CSV.
//   In: the document results_json wrote. Out: the CSV text. Kept state: none.
// The rows are read back from the document rather than from the block, so that the CSV holds the
// numbers the JSON does, to the last digit, wherever the document was taken.
#include "engine/host/results_csv.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/host/json_reader.h"

namespace kdx::host {
namespace {

// A CSV field: quoted when it holds a separator, a quote or a line end.
std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// A JSON number as the document printed it (a double printed with 17 digits reads back to the
// same text); a null or a missing key is an empty field.
std::string csv_number(const Json& v) {
  if (v.kind != Json::Number) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v.num);
  return buf;
}

// A column of the table: its header and where its value sits in a stage row.
struct CsvColumn {
  std::string header;
  std::vector<std::string> path;
};

}  // namespace

std::string results_csv(const std::string& json) {
  Json doc;
  if (!JsonParser(json).parse(doc) || doc["stages"].kind != Json::Array) return "";
  const std::vector<Json>& stages = doc["stages"].arr;
  bool three_phase = false, rate_based = false;
  for (const Json& s : stages) three_phase |= s.has("L1"), rate_based |= s.has("rate_based");
  std::vector<CsvColumn> columns = {{"stage", {"stage"}},  {"T [K]", {"T"}},      {"P [N/m2]", {"P"}},
                                    {"L [kmol/s]", {"L"}}, {"V [kmol/s]", {"V"}}, {"Q [W]", {"Q"}}};
  const std::vector<Json>& names = doc["components"].arr;
  auto per_component = [&](const std::string& key) {
    for (const Json& c : names) columns.push_back({key + " " + c.str + " [-]", {key, c.str}});
  };
  per_component("x");
  per_component("y");
  if (three_phase) {
    columns.push_back({"L1 [kmol/s]", {"L1"}});
    columns.push_back({"L2 [kmol/s]", {"L2"}});
    per_component("x1");
    per_component("x2");
  }
  if (rate_based) columns.push_back({"T_interface [K]", {"rate_based", "T_interface"}});
  std::string out;
  for (size_t k = 0; k < columns.size(); ++k) out += (k ? "," : "") + csv_field(columns[k].header);
  out += "\n";
  for (const Json& s : stages) {
    for (size_t k = 0; k < columns.size(); ++k) {
      const Json* v = &s;
      for (const std::string& key : columns[k].path) v = &(*v)[key];
      out += (k ? "," : "") + csv_number(*v);
    }
    out += "\n";
  }
  return out;
}

}  // namespace kdx::host
