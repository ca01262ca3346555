// Loading user routines from the shared libraries the input names.
#include "engine/host/user_routines.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <system_error>

#include "engine/host/elf_symbols.h"

namespace kdx::host {

bool verify_user_routine(const std::string& library, const std::string& symbol, int nargs, const std::string& folder,
                         std::string& path, std::string& problem) {
  namespace fs = std::filesystem;
  fs::path p(library);
  if (p.is_relative()) p = fs::path(folder.empty() ? "." : folder) / p;
  path = p.string();
  std::error_code ec;
  // dlopen would search the system's library path for a bare name; the input means its own file.
  if (!fs::is_regular_file(p, ec)) {
    problem = "library " + path + " not found";
    return false;
  }
  // The file's own table, read without loading it: loading runs the library's constructors.
  std::map<std::string, LibrarySymbol> symbols;
  std::string why;
  if (!read_library_symbols(path, symbols, why)) {
    problem = "library " + path + " " + why;
    return false;
  }
  const auto routine = symbols.find(symbol);
  if (routine == symbols.end()) {
    problem = "library " + path + " has no routine " + symbol;
    return false;
  }
  if (!routine->second.function) {
    problem = "library " + path + ": " + symbol + " is data, not a routine";
    return false;
  }
  // A routine has no type the loader can read, so the library states how many references it
  // takes: a routine written for another kind would read past its list or write into inputs.
  const auto declared = symbols.find(symbol + "_nargs");
  if (declared == symbols.end() || declared->second.function || !declared->second.has_value) {
    problem = "library " + path + " does not declare the argument count of " + symbol + " (" + symbol +
              "_nargs, a 64-bit integer; a routine of this kind takes " + std::to_string(nargs) + ")";
    return false;
  }
  if (declared->second.value != nargs) {
    problem = "routine " + symbol + " is declared with " + std::to_string(declared->second.value) +
              " arguments; a routine of this kind takes " + std::to_string(nargs);
    return false;
  }
  return true;
}

void* load_user_routine(const std::string& library, const std::string& symbol, int nargs, const std::string& folder,
                        std::string& problem) {
  std::string path;
  if (!verify_user_routine(library, symbol, nargs, folder, path, problem)) return nullptr;
  std::error_code ec;
  void* lib = dlopen(std::filesystem::absolute(path, ec).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    problem = "library " + path + " cannot be loaded: " + (why ? why : "unknown reason");
    return nullptr;
  }
  dlerror();
  void* routine = dlsym(lib, symbol.c_str());
  if (!routine) {
    problem = "library " + path + " has no routine " + symbol;
    return nullptr;
  }
  return routine;
}

}  // namespace kdx::host
