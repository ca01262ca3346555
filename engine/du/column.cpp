#include "engine/du/column.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/rt/rt.h"
#include "engine/rxn/rxn.h"
#include "engine/streams/shs.h"
#include "core/format.h"
#include "core/text.h"

using kdx::Int;
using kdx::Real;

extern "C" {

void DU_CCPKRF2(const Int* nmati, const Int* inlets, Int* intv, const Int* listpos, const Int*, Int* ncol,
                Int* nctot, Int* nsolid, Int* w5, Int* const*) {
  Int ncomp = DMS_NCOMP.i(1);
  // Components the column's reaction blocks use or make belong to the column as well.
  std::vector<bool> reacting(static_cast<size_t>(ncomp) + 1, false);
  const Int entries = intv[367 - 1], miss = DMS_GLOBAL.i(8);
  for (Int k = 1; entries != miss && k <= entries; ++k) {
    Int id = intv[intv[366 - 1] + k - 2];
    const Int b = id > 0 ? DMS_LOCATI(&id) : 0;
    if (b <= 0) continue;
    const Int nr = kdx::dms::plex(kdx::rxn::count_block(b) + kdx::rxn::kNreac).i;
    const Int rc = kdx::dms::plex(b + 3).i, nb = kdx::dms::plex(b + kdx::rxn::kPhaseBlocks).i;
    for (Int r = 1; r <= nr; ++r)
      for (Int q = 0; q < nb * rc; ++q) {
        const Int c = q % rc + 1;
        if (c <= ncomp && std::fabs(kdx::dms::plex(kdx::rxn::reaction_word(b, r) + kdx::rxn::kReactionWords + q).r) > DMS_RGLOB.r(2))
          reacting[static_cast<size_t>(c)] = true;
      }
  }
  Int n = 0;
  for (Int c = 1; c <= ncomp; ++c) {
    Real total = 0.0;
    for (Int s = 0; s < *nmati; ++s) {
      Int off = SHS_LOCATS(&inlets[s]);
      if (off == 0) continue;
      Real f = DMS_PLEX[off + c - 2].r;
      if (f < DMS_RGLOB.r(1)) total += f;
    }
    if (total > DMS_RGLOB.r(2) || reacting[static_cast<size_t>(c)]) intv[*listpos + n++ - 1] = c;
  }
  *ncol = n;
  *nctot = n;
  *nsolid = 0;
  *w5 = 0;
}

void DU_KOLSLD(const Int*, const Int*, const Int*, const Int*, kdx::Word*) {}

void DU_SPPSET(const Int*, kdx::Word*) {}

void DU_VPRINT(const kdx::Word* name, const Real* v, const Int* nstg, const Int* code) {
  Int unit = DMS_GLOBAL.i(5);
  kdx::rt::write(unit, " " + kdx::unpack_words(name, 2) + " PROFILE " + kdx::fmt::I(*code, 4));
  for (Int j = 1; j <= *nstg; ++j) kdx::rt::write(unit, kdx::fmt::I(j, 6) + kdx::fmt::G(v[j - 1], 15, 6));
}

void DU_CPRINT(const kdx::Word* name, const char* label, const Real* m, const Int* ncomp, const Int* nstg,
               const Int* list) {
  Int unit = DMS_GLOBAL.i(5);
  kdx::rt::write(unit, " " + kdx::unpack_words(name, 2) + " PROFILE " + label);
  for (Int j = 1; j <= *nstg; ++j) {
    std::string line = kdx::fmt::I(j, 6);
    for (Int i = 1; i <= *ncomp; ++i) line += kdx::fmt::I(list[i - 1], 4) + kdx::fmt::G(m[(j - 1) * *ncomp + i - 1], 15, 6);
    kdx::rt::write(unit, line);
  }
}

void DU_APRINT(const kdx::Word* name, const Real* m, const Int* nrow, const Int* ncol, const Int* code) {
  Int unit = DMS_GLOBAL.i(5);
  kdx::rt::write(unit, " " + kdx::unpack_words(name, 2) + " MATRIX " + kdx::fmt::I(*code, 4));
  for (Int r = 1; r <= *nrow; ++r) {
    std::string line = kdx::fmt::I(r, 6);
    for (Int c = 1; c <= *ncol; ++c) line += kdx::fmt::G(m[(c - 1) * *nrow + r - 1], 15, 6);
    kdx::rt::write(unit, line);
  }
}

}  // extern "C"
