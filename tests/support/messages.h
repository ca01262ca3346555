// The block messages issued since the engine started, one routine and number line followed by
// the message's own lines: what a failed whole-column test prints.
#pragma once
#include <string>

#include "engine/dms/dms.h"
#include "engine/rt/rt.h"

namespace kdx::test {

inline std::string message_text() {
  std::string all;
  for (const auto& m : dms::messages()) {
    all += m.routine + " " + std::to_string(m.number) + "\n";
    for (const auto& l : m.lines) all += l + "\n";
  }
  return all;
}

// The history file's lines, then each message line under its routine: what a failed driver
// test prints.
inline std::string transcript() {
  std::string out;
  for (const auto& line : rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY))) out += line + "\n";
  for (const auto& m : dms::messages())
    for (const auto& line : m.lines) out += m.routine + ": " + line + "\n";
  return out;
}

}  // namespace kdx::test
