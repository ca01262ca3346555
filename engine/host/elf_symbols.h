// The dynamic symbol table of a shared library, read from its file without loading it: what a
// check of the input may learn about the user routines it names without running any of their
// code (a library's constructors run as soon as it is loaded).
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace kdx::host {

struct LibrarySymbol {
  bool function = false;  // a routine (code), else data
  std::uint64_t size = 0;
  // The data's first eight bytes as the file holds them (zero for data the loader zero-fills);
  // read only for data eight bytes long.
  bool has_value = false;
  std::int64_t value = 0;
};

// The symbols a 64-bit shared library of this machine defines for others to use, by name. False
// with the reason in `problem` (a phrase: "is not a shared library ...") when the file is no such
// library or its table does not read whole.
bool read_library_symbols(const std::string& path, std::map<std::string, LibrarySymbol>& symbols, std::string& problem);

}  // namespace kdx::host
