// The block messages issued since the engine started, one routine and number line followed by
// the message's own lines: what a failed whole-column test prints.
#pragma once
#include <string>

#include "engine/dms/dms.h"

namespace kdx::test {

inline std::string message_text() {
  std::string all;
  for (const auto& m : dms::messages()) {
    all += m.routine + " " + std::to_string(m.number) + "\n";
    for (const auto& l : m.lines) all += l + "\n";
  }
  return all;
}

}  // namespace kdx::test
