// A material stream of the data store as a test reads it after a run: component mole flows,
// total flow (kmol/s) and enthalpy flow (J/s: total x mass enthalpy x molecular weight).
#pragma once
#include <vector>

#include "engine/dms/dms.h"
#include "engine/streams/shs.h"

namespace kdx::test {

struct StreamFlow {
  std::vector<Real> comp;
  Real total = 0, enthalpy = 0;
};

inline StreamFlow read_stream(Int handle, Int nc) {
  const Int off = SHS_LOCATS(&handle);
  StreamFlow f;
  for (Int i = 1; i <= nc; ++i) f.comp.push_back(dms::plex(off + i - 1).r);
  f.total = dms::plex(off + nc).r;
  f.enthalpy = f.total * dms::plex(off + nc + 3).r * dms::plex(off + nc + 8).r;
  return f;
}

}  // namespace kdx::test
