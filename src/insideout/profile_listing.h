// The profile tables the equilibrium drivers write to the history at trace level 6 and above,
// before their first pass and after their last.
#pragma once
#include <string>

#include "core/views.h"

namespace kdx::insideout {

// One listing: the stage feed totals, draws and duties, then each stage's state with the
// molar enthalpies of its liquid and vapour at that state; at trace level 7 and above the
// compositions as well. tv holds the vapour temperatures of thermal-Murphree trays (empty:
// none). spaced puts the blank records around the table headings that the inside-out and
// Newton drivers write; the nonideal driver writes its tables without them.
struct ProfileTables {
  std::string routine, title;
  Int n = 0;
  RVec f, uf, wl, wv, q, t, tv, p, l, v;
  RMat x, y;
  const Int* ids = nullptr;
  const Int* opt = nullptr;  // six property-option words a stage
  bool spaced = true;
};
void list_profiles(const ProfileTables& pt);

}  // namespace kdx::insideout
