// The benzene-toluene splitter's overhead made a partial condenser: a liquid (DIST) and a vapour
// (VDIST) distillate on stage 1, the bottoms (BTMS) on stage 15, and the top temperature given in
// place of the distillate's vapour fraction.
#pragma once
#include <toml++/toml.h>

#include "core/types.h"

namespace kdx::test {

inline void make_partial_condenser(toml::table& t, Real t1) {
  toml::table& col = *t["COLUMN"].as_table();
  col.insert_or_assign("CONDENSER", "PARTIAL-V-L");
  toml::array products{toml::table{{"STREAM", "DIST"}, {"STAGE", 1}, {"PHASE", "L"}},
                       toml::table{{"STREAM", "VDIST"}, {"STAGE", 1}, {"PHASE", "V"}},
                       toml::table{{"STREAM", "BTMS"}, {"STAGE", 15}, {"PHASE", "L"}}};
  col.insert_or_assign("PRODUCTS", products);
  col["COL-SPECS"].as_table()->insert_or_assign("T1", t1);
}

}  // namespace kdx::test
