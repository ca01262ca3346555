/*
 * Pads text into fixed 80-character lines and hands them to the engine's message, file and
 * terminal calls. Block messages pass from block_message(), which indents them, to message(),
 * which asks the engine first and touches the shared buffer DMS_ERROUT only when the answer is
 * nonzero.
 */
#include "src/shared/message.h"

#include <cstring>

#include "engine/dms/dms.h"
#include "engine/rt/rt.h"
#include "engine/uu/uu.h"

namespace kdx {

namespace {
void put(char (&line)[80], std::string_view text) {
  std::memset(line, ' ', 80);
  // Text past 80 characters is cut; shorter text keeps the blanks set above, so nothing of an
  // earlier message shows through.
  if (!text.empty()) std::memcpy(line, text.data(), text.size() < 80 ? text.size() : 80);
}
}  // namespace

bool message(const Name8& routine, Int level, Int number, Int levelword,
             const std::vector<std::string>& lines) {
  Int zero = 0, two = 2;
  if (DMS_IRRCHK(routine.w, &level, &number, &levelword, &DMS_GLOBAL.i(dmsw::IMISS), &zero, &zero, &two) == 0)
    return false;
  Int n = 0;
  for (const auto& l : lines) {
    if (n == 10) break;
    put(DMS_ERROUT.line[n++], l);
  }
  DMS_ERRPRT(&n);
  return true;
}

std::vector<std::string> indented_lines(std::string_view text) {
  const std::size_t width = 80 - kIndent.size();
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    // The width is 80 - 6 = 74, and the 1 counts the joining blank. A single word longer than 74
    // still gets a line of its own, which put() later cuts.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(kIndent + line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    at = end + 1;
  }
  // Empty text still yields one line, holding just the indent.
  if (!line.empty() || lines.empty()) lines.push_back(kIndent + line);
  return lines;
}

bool block_message(const char* routine, Int level, Int number, const std::vector<std::string>& text) {
  std::vector<std::string> lines;
  lines.reserve(text.size());
  for (const auto& t : text) lines.push_back(kIndent + t);
  return message(name8(routine), level, number, block_level(), lines);
}

void set_errout(int n, std::string_view text) {
  KDX_BOUNDS("message line", n, 10);
  put(DMS_ERROUT.line[n - 1], text);
}

void write_line(Int unit, std::string_view text) {
  Int len = static_cast<Int>(text.size());
  RT_WRITLN(&unit, text.data(), &len);
}

void history(std::string_view text) { write_line(DMS_GLOBAL.i(dmsw::HISTORY), text); }

void terminal(const std::vector<std::string>& lines) {
  Int n = 0;
  for (const auto& l : lines) {
    // The buffer is flushed every 20 lines: 45 lines go out as 20, 20 and 5.
    if (n == 20) {
      DMS_WRTTRM(&n);
      n = 0;
    }
    put(DMS_MAXWRT.line[n++], l);
  }
  if (n > 0) DMS_WRTTRM(&n);
}

Int block_level() { return UU_KDXRC1.i(uurc1::LEVEL); }

}  // namespace kdx
