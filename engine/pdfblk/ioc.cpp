// File units of the equation-oriented framework's utilities: units handed out to a model for
// its own files, from a range the engine's fixed units (history, report, terminal) never use.
#include <set>

#include "engine/pdfblk/pdfblk.h"
#include "engine/rt/rt.h"

namespace {
constexpr kdx::Int kFirstUnit = 60, kLastUnit = 99;
std::set<kdx::Int>& taken() {
  static std::set<kdx::Int> t;
  return t;
}
}  // namespace

extern "C" void QRO_GETIOC(kdx::Int* unit, kdx::Int* second) {
  *second = 0;
  *unit = 0;
  for (kdx::Int u = kFirstUnit; u <= kLastUnit; ++u)
    if (!taken().count(u) && !kdx::rt::is_open(u)) {
      taken().insert(u);
      *unit = u;
      return;
    }
}

extern "C" void QRO_FREIOC(const kdx::Int* unit) {
  kdx::rt::close(*unit);
  taken().erase(*unit);
}
