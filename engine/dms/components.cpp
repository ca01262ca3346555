/*
 * Keeps one process-wide map from component number to upper-cased formula, which the setter fills
 * and DMS_KFORMC searches; DMS_KIDVEC works only on the list its caller passes.
 */
#include "engine/dms/components.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace kdx::dms {
namespace {
std::map<Int, std::string>& formulas() {
  static std::map<Int, std::string> f;
  return f;
}
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

void set_component_formula(Int component, const std::string& formula) { formulas()[component] = upper(formula); }
void clear_component_formulas() { formulas().clear(); }

}  // namespace kdx::dms

extern "C" {

kdx::Int DMS_KFORMC(const char* formula, const kdx::Int* length) {
  std::string f = kdx::dms::upper(std::string(formula, static_cast<size_t>(*length)));
  // The map runs in ascending component number, so when two components share a formula the lowest
  // number is returned.
  for (const auto& [comp, form] : kdx::dms::formulas())
    if (form == f) return comp;
  return 0;
}

kdx::Int DMS_KIDVEC(const kdx::Int* id, const kdx::Int* list, const kdx::Int*, const kdx::Int*, const kdx::Int*,
                    const kdx::Int*, const kdx::Int* n) {
  // An id of 0 is reported absent even if the list itself contains zeros.
  if (*id == 0) return 0;
  for (kdx::Int k = 0; k < *n; ++k)
    if (list[k] == *id) return k + 1;
  return 0;
}

void DMS_SIMBEAD(const kdx::Int*) {}

}  // extern "C"
