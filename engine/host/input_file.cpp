// read_input_file: the column input file from disk into a TOML table.
//
// In:     the file's path.
// Out:    the parsed table; on refusal one line "PATH: what is wrong" (with the line and column
//         of a parse error).
// Status: true when parsed. Refused: anything but a regular file (a directory or a device reads
//         as an empty file otherwise), a file past kMaxInputBytes, nesting past
//         kMaxInputNesting (the parser recurses once a level), text the parser mishandles
//         (toml_unsafe_line) and TOML errors.
// Kept:   none.
#include "engine/host/input_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace kdx::host {
namespace {

// Skips a string starting at s[i] (a quote); answers the index past its closing quote and
// counts the lines it spans.
size_t skip_string(const std::string& s, size_t i, int& line) {
  const char q = s[i];
  const bool triple = s.compare(i, 3, std::string(3, q)) == 0;
  i += triple ? 3 : 1;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\\' && q == '"') {
      i += 2;
      continue;
    }
    if (c == '\n') {
      ++line;
      if (!triple) return i;  // an unclosed string: the parser reports it
    }
    if (c == q && (!triple || s.compare(i, 3, std::string(3, q)) == 0)) return i + (triple ? 3 : 1);
    ++i;
  }
  return i;
}

// The characters of a TOML text that carry structure: blanks, comments and quoted text are
// stepped over; line ends are reported, since both scanners below reset at them.
struct Cursor {
  enum Kind { kEnd, kNewline, kChar };
  const std::string& s;
  size_t i = 0;
  int line = 1;
  bool line_start = true;
  bool first = false;  // the character answered is the first on its line
  char c = 0;

  Kind next() {
    while (i < s.size()) {
      c = s[i];
      if (c == '\n') {
        ++line, ++i;
        line_start = true;
        return kNewline;
      }
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
        continue;
      }
      first = line_start;
      line_start = false;
      if (c == '#') {
        while (i < s.size() && s[i] != '\n') ++i;
        continue;
      }
      if (c == '"' || c == '\'') {
        i = skip_string(s, i, line);
        continue;
      }
      return kChar;
    }
    return kEnd;
  }
};

}  // namespace

// Depth counts one level per dotted key part, table-header part, list and inline table: the
// levels the parsed document will have.
Nesting toml_nesting(const std::string& s) {
  struct Open {
    char kind;
    int base, depth;
  };
  std::vector<Open> open;
  Nesting n;
  int header = 0, base = 0, parts = 1, depth = 0;
  bool key = true;
  Cursor at{s};
  auto reach = [&](int d) {
    if (d > n.deepest) n = {d, at.line};
  };
  for (Cursor::Kind k; (k = at.next()) != Cursor::kEnd;) {
    if (k == Cursor::kNewline) {
      if (open.empty()) {
        key = true;
        parts = 1;
        base = header;
      }
      continue;
    }
    const char c = at.c;
    size_t& i = at.i;
    if (c == '[' && at.first && open.empty()) {  // a table header: [a.b] or [[a.b]]
      header = s.compare(i, 2, "[[") == 0 ? 2 : 1;
      for (i += header; i < s.size() && s[i] != ']' && s[i] != '\n';) {
        if (s[i] == '"' || s[i] == '\'') {
          i = skip_string(s, i, at.line);
          continue;
        }
        if (s[i] == '.') ++header;
        ++i;
      }
      reach(header);
      base = header;
      continue;
    }
    if (key) {
      if (c == '.') reach(base + ++parts);
      if (c == '=') {
        depth = base + parts;
        reach(depth);
        key = false;
      }
      if (c == '}' && !open.empty()) {  // an empty inline table
        base = open.back().base;
        depth = open.back().depth;
        open.pop_back();
        key = false;
      }
      ++i;
      continue;
    }
    if (c == '[' || c == '{') {
      open.push_back({c, base, depth});
      ++depth;
      reach(depth);
      if (c == '{') {
        base = depth - 1;
        key = true;
        parts = 1;
      }
    } else if ((c == ']' || c == '}') && !open.empty()) {
      base = open.back().base;
      depth = open.back().depth;
      open.pop_back();
    } else if (c == ',' && !open.empty() && open.back().kind == '{') {
      key = true;
      parts = 1;
    }
    ++i;
  }
  return n;
}

int toml_unsafe_line(const std::string& s, std::string& what) {
  int open = 0;  // lists and inline tables open in values
  bool header = false;
  Cursor at{s};
  for (Cursor::Kind k; (k = at.next()) != Cursor::kEnd;) {
    if (k == Cursor::kNewline) {
      header = false;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(at.c);
    const size_t i = at.i;
    if (c >= 0x80) {
      what = "a character outside ASCII where only keys, numbers and punctuation may stand (put text in quotes)";
      return at.line;
    }
    if (c == '[' && at.first && open == 0) {
      size_t j = i + (s.compare(i, 2, "[[") == 0 ? 2 : 1);
      while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
      if (j >= s.size() || s[j] == '[' || s[j] == ']' || s[j] == '\n' || s[j] == '\r') {
        what = "a table header without a name";
        return at.line;
      }
      header = true;
    } else if (!header && (c == '[' || c == '{')) {
      ++open;
    } else if (!header && (c == ']' || c == '}') && open > 0) {
      --open;
    }
    ++at.i;
  }
  return 0;
}

bool read_input_file(const std::string& path, toml::table& out, std::string& problem) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  // A path that leads nowhere sets the error code too: it is still "no such file".
  if (st.type() == fs::file_type::not_found) {
    problem = path + ": no such file";
    return false;
  }
  if (ec || !fs::exists(st)) {
    problem = path + ": cannot read the input file" + (ec ? " (" + ec.message() + ")" : std::string());
    return false;
  }
  if (!fs::is_regular_file(st)) {
    problem = path + ": not a readable file (" + (fs::is_directory(st) ? "a directory" : "a device or pipe") + ")";
    return false;
  }
  const auto size = fs::file_size(path, ec);
  if (ec) {
    problem = path + ": cannot read the input file";
    return false;
  }
  // An empty file reads as a failed stream: it is said empty, not unreadable.
  if (size == 0) {
    problem = path + ": the input file is empty";
    return false;
  }
  if (static_cast<long long>(size) > kMaxInputBytes) {
    problem = path + ": the input file is larger than " + std::to_string(kMaxInputBytes >> 20) + " MB";
    return false;
  }
  std::ifstream f(path, std::ios::binary);
  std::ostringstream text;
  if (!f || !(text << f.rdbuf())) {
    problem = path + ": cannot read the input file";
    return false;
  }
  const std::string doc = text.str();
  if (const Nesting n = toml_nesting(doc); n.deepest > kMaxInputNesting) {
    problem = path + ":" + std::to_string(n.line) + ": tables, lists or keys nested deeper than " +
              std::to_string(kMaxInputNesting) + " levels";
    return false;
  }
  std::string what;
  if (const int line = toml_unsafe_line(doc, what); line > 0) {
    problem = path + ":" + std::to_string(line) + ": " + what;
    return false;
  }
  try {
    out = toml::parse(doc, path);
  } catch (const toml::parse_error& e) {
    problem = path + ":" + std::to_string(e.source().begin.line) + ":" + std::to_string(e.source().begin.column) +
              ": " + std::string(e.description());
    return false;
  }
  return true;
}

}  // namespace kdx::host
