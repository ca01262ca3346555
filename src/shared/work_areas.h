// Data-store work areas kept between calls: self-describing areas by handle and the split work area.
#pragma once
#include "core/types.h"

namespace kdx {

// Keeps a self-describing data-store area of n + 1 words (the last holds n + 1) by handle;
// changed is set true when the area was created, resized or lost its length word.
void WKLENI(Int n, Int& handle, Int& loc, Int& changed);
void WKLENR(Int n, Int& handle, Int& loc, Int& changed);

// ---- Split work area ------------------------------------------------------------------------

void SPLRST(Int k);
void SPLALC(Int n);
// iplex: the integer words that the reaction-set offsets of KDXR_RDREAC index.
void SPLUSE(const Int* iplex, Int r, Int n, const Real* x);
void SPLFRE();

// ---- Draw fractions kept between runs -------------------------------------------------------

// The three retained real areas of the draw fractions (liquid 1, liquid 2, vapour: the lists at
// rdwork::OUT1_START/OUT1_FRAC, OUT2_*, OUTV_*), by the INTV pointer words 7, 8 and 9 after the position
// VT_VTIDX1 word 58 holds; their offsets go to VT_VTIDX1 words 65 to 67. The liquid-2 area is
// kept only on a three-phase column. `changed` is set when an area kept was created, resized, had
// a wrong stamp or could not be placed. The caller brackets the call (and its copies) with
// DMS_SIMBEAD.
struct DrawAreas {
  Int loc[3] = {0, 0, 0};
  Int n[3] = {0, 0, 0};
  bool changed = false;
  // The fractions of list k (0 to 2) and the area they are kept in; null when not kept.
  Real* fractions(int k) const;
  Real* area(int k) const;
};
DrawAreas keep_draw_areas(Int* intv, Int lintv, Int nitem, bool three);

}  // namespace kdx
