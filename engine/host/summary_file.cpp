/*
 * Turns the engine's summary items into text in one pass: tokens gather in a line, which an end
 * item or the start of a record writes out. The item and record lists are shared engine state,
 * read as the report pass left them.
 */
#include "engine/host/summary_file.h"

#include <cstdio>
#include <map>
#include <string>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/report/summary.h"

namespace kdx::host {

namespace {

// The length also tells the kind: -1 a real, 0 an integer, anything else text.
std::string token(const dms::SummaryItem& it) {
  if (it.length == -1) {
    char b[32];
    std::snprintf(b, sizeof b, "%.8E", it.real);
    return b;
  }
  if (it.length == 0) return std::to_string(it.value);
  return rtrim(it.text);
}

}  // namespace

std::string summary_text(size_t first) {
  const auto& items = dms::summary_items();
  std::map<size_t, const report::SummaryRecord*> opens;
  // Of records starting at the same item, only the last keeps its heading.
  for (const auto& r : report::summary_records())
    if (r.first >= first) opens[r.first] = &r;
  const Int end = DMS_GLOBAL.i(dmsw::IMISS);
  std::string out, line;
  bool join = false;
  auto flush = [&] {
    if (!line.empty()) out += line + "\n";
    line.clear();
    join = false;
  };
  for (size_t k = first; k < items.size(); ++k) {
    if (auto o = opens.find(k); o != opens.end()) {
      flush();
      // Not flushed, so the record's first statement follows on this line.
      line = "RECORD " + o->second->key + " (list set " + std::to_string(o->second->list_set) + "):";
    }
    const dms::SummaryItem& it = items[k];
    if (it.item == end) {
      flush();
      continue;
    }
    const std::string t = token(it);
    std::string piece;
    switch (it.item) {
      case 1: piece = t.empty() ? "(" : "( " + t; break;
      case 2: piece = t.empty() ? ")" : t + " )"; break;
      case 3: piece = "(" + t + ")"; break;
      case 5: piece = "\"" + t + "\""; break;
      case 8: piece = "{u " + t + "}"; break;
      default: piece = t;
    }
    if (!line.empty() && !join) line += " ";
    line += piece;
    // The next token follows without a blank: "A=" then "5" gives "A=5".
    join = it.item == 7;
  }
  // Writes a last statement that no end item closed.
  flush();
  return out;
}

}  // namespace kdx::host
