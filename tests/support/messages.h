// The block messages issued since the engine started, one routine and number line followed by
// the message's own lines: what a failed whole-column test prints.
#pragma once
#include <initializer_list>
#include <string>
#include <utility>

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

// Whether every error-level message issued is one of those named (routine, number): a test that
// stops a column's set-up on purpose, with input the input check now refuses first by the same
// message, runs the set-up all the same.
inline bool errors_only(std::initializer_list<std::pair<const char*, Int>> allowed) {
  for (const auto& m : dms::messages()) {
    if (m.level > 1) continue;
    bool named = false;
    for (const auto& [routine, number] : allowed) named = named || (m.routine == routine && m.number == number);
    if (!named) return false;
  }
  return true;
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
