// The stage profiles of a run as CSV (`koldrax run --csv`), for plots and spreadsheets.
#pragma once
#include <string>

namespace kdx::host {

// One row a stage, top to bottom, from the `stages` of the run's JSON document (results_json):
// stage, T, P, L, V, Q, each component's x and y; a three-phase column's L1, L2, x1 and x2; a
// rate-based column's interface temperature. The header names each column with its SI unit; a
// value the JSON leaves null is an empty field. Empty when `json` is not such a document.
std::string results_csv(const std::string& json);

}  // namespace kdx::host
