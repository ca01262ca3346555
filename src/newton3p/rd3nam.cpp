// RD3NAM: names of the variables and equations of the three-phase Newton system.
// Inputs: the layout; NVAR and NEQN of the dimension request (the lists' lengths). Outputs: the
// two name lists, 8 words (64 packed characters) a name, in the walk's order; the hold-up names
// follow the variables. Status: 1 when a count differs from the dimensions ("KOLDRAX dimensions
// mismatch") or when two names coincide (the host takes names as identifiers); otherwise left
// as it was. No name is written past NVAR or NEQN. Kept state: none.
#include <cstring>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "src/newton3p/names.h"
#include "src/newton3p/newton3p.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/hldvar.h"
#include "src/shared/id_text.h"
#include "src/shared/message.h"
#include "src/shared/name_list.h"

namespace kdx::rd3 {

void RD3NAM(const Layout& lay, Word* varnames, Word* eqnnames, Int nvar, Int neqn, Int& status) {
  const Namer nm(lay);
  NameWriter<Sink, Item, Namer> w(nm, varnames, nvar, eqnnames, neqn);
  lay.variables(w);
  Int nv = w.nv;
  const Lists& ls = lay.lists();
  if (lay.positions().nhold > 0) {
    // The hold-up routines name their own unknowns after the others, while the list has room.
    if (nv + lay.positions().nhold <= nvar && varnames) {
      const std::string pre = rtrim(id_text(&RXN_IBLKID(1), 3)) + ".BLK.";
      char buf[80];
      std::memset(buf, ' ', sizeof buf);
      std::memcpy(buf, pre.data(), pre.size() < 80 ? pre.size() : 80);
      // Each name carries its hold-up's basis: the vapour and liquid basis codes per stage.
      const Int* iwork = reinterpret_cast<const Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1));
      const auto codes = [&](Int at) { return at >= 1 ? iwork + at - 1 : nullptr; };
      HLDNAM(buf, 80, nv, varnames, ls.intv, codes(KDXR_RDREAC.i(rdreac::HBASV)), nullptr, nullptr,
             codes(KDXR_RDREAC.i(rdreac::HBASL)), nullptr, nullptr, ls.realv);
    } else {
      nv += lay.positions().nhold;
    }
  }
  lay.equations(w);
  if (!names_match_dimensions("RD3NAM", "KOLDRAX", "RD3DIM", "RD3NAM", nvar, neqn, nv, w.ne, status)) return;
  names_unique("RD3NAM", varnames, nvar, eqnnames, neqn, status);
}

}  // namespace kdx::rd3
