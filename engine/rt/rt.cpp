/*
 * Routes numbered-unit text records to standard output, standard error, a file or a list of lines
 * in memory, through one table shared by the process. Opening a unit replaces whatever its number
 * held; writing to or reading from a number not in the table does nothing. A file opened for
 * reading is loaded whole into the unit's lines, and a cursor then hands them out one by one. The
 * extern "C" entries at the end adapt this to fixed-length character fields.
 */
#include "engine/rt/rt.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

namespace kdx::rt {
namespace {

struct Unit {
  std::unique_ptr<std::ofstream> file;
  bool to_stdout = false;
  bool to_stderr = false;
  std::vector<std::string> lines;
  bool reading = false;
  size_t next = 0;  // next record to read
};

std::map<Int, Unit>& units() {
  static std::map<Int, Unit> u;
  return u;
}

}  // namespace

bool read_line(Int unit, std::string& line) {
  auto it = units().find(unit);
  if (it == units().end() || !it->second.reading || it->second.next >= it->second.lines.size()) return false;
  line = it->second.lines[it->second.next++];
  return true;
}

void write(Int unit, std::string_view line) {
  auto it = units().find(unit);
  if (it == units().end()) return;
  if (it->second.to_stdout)
    std::cout << line << '\n';
  else if (it->second.to_stderr)
    std::cerr << line << '\n';
  else if (it->second.file)
    *it->second.file << line << '\n';
  else
    it->second.lines.emplace_back(line);
}

bool open_file(Int unit, const std::string& path) {
  auto f = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
  // On failure the table is not touched, so a unit already open under this number stays as it was.
  if (!*f) return false;
  Unit u;
  u.file = std::move(f);
  units()[unit] = std::move(u);
  return true;
}

void open_buffer(Int unit) { units()[unit] = Unit{}; }

bool open_read(Int unit, const std::string& path) {
  constexpr std::uintmax_t kMaxBytes = 1 << 20;
  std::error_code ec;
  // A file of exactly 1048576 bytes is still accepted. The error code is tested last because the
  // size query may fail after the type check has passed.
  if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > kMaxBytes || ec)
    return false;
  std::ifstream in(path);
  if (!in) return false;
  Unit u;
  u.reading = true;
  for (std::string line; std::getline(in, line);) {
    // Drops the carriage return that CRLF files leave, since getline removes only the line feed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    u.lines.push_back(line);
  }
  units()[unit] = std::move(u);
  return true;
}
void open_stdout(Int unit) {
  Unit u;
  u.to_stdout = true;
  units()[unit] = std::move(u);
}
void open_stderr(Int unit) {
  Unit u;
  u.to_stderr = true;
  units()[unit] = std::move(u);
}
void close(Int unit) { units().erase(unit); }
bool close_file(Int unit) {
  auto it = units().find(unit);
  if (it == units().end() || !it->second.file) return false;
  std::ofstream& f = *it->second.file;
  // Closing flushes what is still buffered, so the state is tested after it; a failure from an
  // earlier write is still set then. The result must be taken before the erase, which destroys the
  // stream.
  f.close();
  const bool ok = !f.fail();
  units().erase(it);
  return ok;
}
void close_all() { units().clear(); }
bool is_open(Int unit) { return units().count(unit) != 0; }

const std::vector<std::string>& buffer(Int unit) {
  static const std::vector<std::string> none;
  // The reference points into the unit's own entry, so it must not be used after that unit is
  // closed.
  auto it = units().find(unit);
  return it == units().end() ? none : it->second.lines;
}

}  // namespace kdx::rt

extern "C" void RT_WRITLN(const kdx::Int* unit, const char* text, const kdx::Int* len) {
  kdx::rt::write(*unit, std::string_view(text, static_cast<size_t>(*len > 0 ? *len : 0)));
}

extern "C" void RT_READLN(const kdx::Int* unit, char* text, const kdx::Int* len, kdx::Int* status) {
  const size_t n = static_cast<size_t>(*len > 0 ? *len : 0);
  // Blanks go in first, so the field is blank at the end of the file too. With a length of 5, "AB"
  // arrives followed by three blanks and "ABCDEFG" as "ABCDE".
  std::fill(text, text + n, ' ');
  std::string line;
  if (!kdx::rt::read_line(*unit, line)) {
    *status = -1;
    return;
  }
  std::copy_n(line.data(), std::min(n, line.size()), text);
  *status = 0;
}
