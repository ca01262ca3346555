// SMPPRT: the column profiles of a three-phase driver on the history file, the initial ones at the
// driver's start and the final ones at its end: feeds, draws and duties, then temperatures,
// pressures and flows (with the vapour temperature and the first liquid's fraction where the
// column has them), the cold-to-hot sump flow, and at a higher level the compositions.
//
// In:     the 21 arguments of the contract; ZMTH_KDXRC3 15 (level), UU_KDXEFF 4, PXDN_RDR3X4 1,
//         REALV 213, DMS_RGLOB 1.
// Out:    history lines only.
// Status: none.
// Kept:   none.
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/column.h"
#include "engine/numerics/records.h"
#include "engine/pxdn/records.h"
#include "engine/uu/uu.h"
#include "src/shared/message.h"
#include "src/threephase/threephase.h"

namespace kdx {

namespace {

std::string row(Int i) { return fmt::X(6) + fmt::I(i, 3); }

}  // namespace

void SMPPRT(const Int& final, const Word* name, const Int& nc, const Int& n, const Int* list, RVec f, RVec uf, RVec wl,
            RVec wv, RVec q, RVec t, RVec tv, RVec p, RVec l, RVec v, RVec beta, RMat x, RMat x1, RMat x2, RMat y,
            const Real* realv) {
  const Int level = ZMTH_KDXRC3.i(15);
  if (level < 6) return;
  const std::string who = name8_text(Name8{{name[0], name[1]}});
  const std::string title = who.substr(0, 4) + who.substr(4, 2);
  history("");
  history("");
  history(fmt::X(6) + title + (on(final) ? " - FINAL PROFILES" : " - INITIAL PROFILES"));
  history("");
  history("");
  history(fmt::X(8) + "N" + fmt::X(6) + "F" + fmt::X(12) + "UF" + fmt::X(11) + "WL" + fmt::X(11) + "WV" + fmt::X(11) +
          "Q");
  history("");
  for (Int i = 1; i <= n; ++i)
    history(row(i) + fmt::E(f(i), 13, 5) + fmt::E(uf(i), 13, 5) + fmt::E(wl(i), 13, 5) + fmt::E(wv(i), 13, 5) +
            fmt::E(q(i), 13, 5));
  const bool second_t = UU_KDXEFF.on(4), three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  history("");
  history("");
  history(fmt::X(8) + "N" + fmt::X(6) + "T" + (second_t ? fmt::X(8) + "TV" : std::string()) + fmt::X(12) + "P" +
          fmt::X(12) + "L" + fmt::X(12) + "V" + (three ? fmt::X(10) + "BETA" : std::string()));
  history("");
  for (Int i = 1; i <= n; ++i) {
    std::string line = row(i);
    line += second_t ? fmt::E(t(i), 11, 5) + fmt::E(tv(i), 11, 5) : fmt::E(t(i), 13, 5);
    line += fmt::E(p(i), 13, 5) + fmt::E(l(i), 13, 5) + fmt::E(v(i), 13, 5);
    if (three) line += fmt::E(beta(i), 13, 5);
    history(line);
  }
  if (on(final) && realv && dms::not_marker(realv[213 - 1], DMS_RGLOB.r(dmsw::RMISS))) {
    history("");
    history(fmt::X(7) + "COLD SUMP TO HOT SUMP FLOW =" + fmt::ES(realv[213 - 1], 14, 6) + " (<0 for HOT TO COLD)");
  }
  if (level < 7) return;
  Int m = nc, k = n;
  DU_CPRINT(name, "X", x.data(), &m, &k, list);
  if (three) {
    DU_CPRINT(name, "X1", x1.data(), &m, &k, list);
    DU_CPRINT(name, "X2", x2.data(), &m, &k, list);
  }
  DU_CPRINT(name, "Y", y.data(), &m, &k, list);
}

}  // namespace kdx
