// The column input file read from disk into a TOML table, refusing what cannot be parsed safely.
#pragma once
#include <string>

#include <toml++/toml.h>

namespace kdx::host {

// Deepest nesting the host reads: a column file nests a handful of levels; far deeper nesting
// would exhaust the parser's stack.
constexpr int kMaxInputNesting = 64;
// Largest input file the host reads: column files are a few kilobytes.
constexpr long long kMaxInputBytes = 4LL << 20;

// Reads and parses the file at `path`. On refusal answers false with `problem` the one line to
// print after "koldrax: ", starting with the path.
bool read_input_file(const std::string& path, toml::table& out, std::string& problem);

// Deepest nesting of tables, lists and dotted keys in a TOML text, and the line where it is
// first reached (1-based).
struct Nesting {
  int deepest = 0;
  int line = 0;
};
Nesting toml_nesting(const std::string& text);

// The first line of a TOML text holding what the parser mishandles instead of refusing: a byte
// outside ASCII beyond strings and comments, or a table header whose name opens with a bracket
// or is empty ("[[[a]]]", "[]"). 0 when there is none; `what` says which.
int toml_unsafe_line(const std::string& text, std::string& what);

}  // namespace kdx::host
