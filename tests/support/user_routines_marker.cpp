// A user library whose constructor leaves a mark: loading it runs code before any of its routines
// is called, so a command that must run no code of a received input file can be shown to leave no
// mark. The mark is the file KDX_USER_LIBRARY_MARKER names, when that is set.
#include <cstdio>
#include <cstdlib>

#include "engine/dms/docall.h"

namespace {

__attribute__((constructor)) void leave_mark() {
  if (const char* path = std::getenv("KDX_USER_LIBRARY_MARKER"))
    if (std::FILE* f = std::fopen(path, "w")) {
      std::fputs("loaded\n", f);
      std::fclose(f);
    }
}

}  // namespace

extern "C" {

// A mass-transfer routine of the right argument count that the test's column never calls.
extern "C" const long long marker_mtc_nargs = 55;
void marker_mtc(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  (void)a;
}

}  // extern "C"
