// The results hierarchy of a block as text: a walk of its record tree.
#include "engine/host/hierarchy_file.h"

#include <cstdio>
#include <set>
#include <sstream>

#include "engine/hier/hier.h"

namespace kdx::host {
namespace {

std::string value_text(const hier::Value& v) {
  if (const Int* i = std::get_if<Int>(&v)) return std::to_string(*i);
  if (const Real* r = std::get_if<Real>(&v)) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", *r);
    return buf;
  }
  return "\"" + std::get<std::string>(v) + "\"";
}

// A record seen twice (a field and an array may hold one record) is named, not walked again.
void walk(Int handle, int depth, std::set<Int>& seen, std::ostringstream& out) {
  const std::string pad(size_t(2 * depth), ' ');
  const hier::Record* r = hier::record(handle);
  if (r == nullptr) return;
  if (!seen.insert(handle).second) {
    out << pad << "record " << r->type << " (shown above)\n";
    return;
  }
  out << pad << "record " << r->type << "\n";
  for (const auto& [key, v] : r->values) out << pad << "  " << key << " = " << value_text(v) << "\n";
  for (const auto& [key, rec] : r->fields) {
    out << pad << "  " << key << ":\n";
    walk(rec, depth + 2, seen, out);
  }
  for (const auto& [key, elements] : r->arrays)
    for (const hier::Element& e : elements) {
      out << pad << "  " << key << "[" << (e.name.empty() ? std::to_string(e.id) : "\"" + e.name + "\"") << "]:\n";
      walk(e.record, depth + 2, seen, out);
    }
}

}  // namespace

std::string hierarchy_text(Int pointer) {
  const Int block = hier::block_record(pointer);
  if (block == 0) return "";
  std::ostringstream out;
  std::set<Int> seen;
  walk(block, 0, seen, out);
  return out.str();
}

}  // namespace kdx::host
