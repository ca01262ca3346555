// Loading user routines from the shared libraries the input names.
#include "engine/host/user_routines.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace kdx::host {

void* load_user_routine(const std::string& library, const std::string& symbol, int nargs, const std::string& folder,
                        std::string& problem) {
  namespace fs = std::filesystem;
  fs::path path(library);
  if (path.is_relative()) path = fs::path(folder.empty() ? "." : folder) / path;
  std::error_code ec;
  // dlopen would search the system's library path for a bare name; the input means its own file.
  if (!fs::is_regular_file(path, ec)) {
    problem = "library " + path.string() + " not found";
    return nullptr;
  }
  void* lib = dlopen(fs::absolute(path, ec).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    problem = "library " + path.string() + " cannot be loaded: " + (why ? why : "unknown reason");
    return nullptr;
  }
  dlerror();
  void* routine = dlsym(lib, symbol.c_str());
  if (!routine) {
    problem = "library " + path.string() + " has no routine " + symbol;
    return nullptr;
  }
  // A routine has no type the loader can read, so the library states how many references it
  // takes: a routine written for another kind would read past its list or write into inputs.
  const auto* declared = static_cast<const long long*>(dlsym(lib, (symbol + "_nargs").c_str()));
  if (!declared) {
    problem = "library " + path.string() + " does not declare the argument count of " + symbol + " (" + symbol +
              "_nargs; a routine of this kind takes " + std::to_string(nargs) + ")";
    return nullptr;
  }
  if (*declared != nargs) {
    problem = "routine " + symbol + " is declared with " + std::to_string(*declared) +
              " arguments; a routine of this kind takes " + std::to_string(nargs);
    return nullptr;
  }
  return routine;
}

}  // namespace kdx::host
