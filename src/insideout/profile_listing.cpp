// list_profiles: the initial and final profile tables of the equilibrium drivers' history.
//   In: the stage profiles and property options of the listing, ZMTH_KDXRC3 15 (trace level),
//   UU_KDXRC1 6 (property level). Out: history records only. Status: none. Kept state: none.
#include "src/insideout/profile_listing.h"

#include "core/format.h"
#include "engine/numerics/records.h"
#include "engine/props/ppmon.h"
#include "engine/uu/uu.h"
#include "src/insideout/simple.h"
#include "src/records/records.h"
#include "src/shared/message.h"

namespace kdx::insideout {

using fmt::G;
using fmt::I;
using fmt::X;

void list_profiles(const ProfileTables& pt) {
  const Int trace = ZMTH_KDXRC3.i(15);
  if (trace < 6 || pt.n < 1) return;
  const bool thermal = pt.tv.size() >= pt.n;
  auto heading = [&](const std::string& text) {
    if (pt.spaced) history(""), history("");
    history(text);
    if (pt.spaced) history("");
  };
  history("");
  history("");
  history(X(6) + pt.title);
  heading(X(6) + "  N" + X(6) + "F" + X(12) + "UF" + X(11) + "WL" + X(11) + "WV" + X(11) + "Q");
  for (Int j = 1; j <= pt.n; ++j)
    history(X(6) + I(j, 3) + G(pt.f(j), 13, 5) + G(pt.uf(j), 13, 5) + G(pt.wl(j), 13, 5) + G(pt.wv(j), 13, 5) +
            G(pt.q(j), 13, 5));
  if (thermal)
    heading(X(6) + "  N" + X(6) + "T" + X(10) + "TV" + X(9) + "P" + X(12) + "L" + X(12) + "V" + X(12) + "HL" + X(11) +
            "HV");
  else
    heading(X(6) + "  N" + X(6) + "T" + X(12) + "P" + X(12) + "L" + X(12) + "V" + X(12) + "HL" + X(11) + "HV");
  Int nc = pt.x.rows(), level = UU_KDXRC1.i(uurc1::PLEVEL), ctrl = 0, code = 1;
  for (Int j = 1; j <= pt.n; ++j) {
    Real hl = 0.0, hv = 0.0, dh = 0.0;
    Int st = 0;
    const Int* opt = pt.opt + 6 * (j - 1);
    PPMON_ENTHL(&pt.t(j), &pt.p(j), &pt.x(1, j), &nc, pt.ids, opt, &level, &ctrl, &code, &hl, &dh, &st);
    // A thermal-Murphree tray's vapour leaves at its own temperature.
    const Real& tv = thermal ? pt.tv(j) : pt.t(j);
    PPMON_ENTHV(&tv, &pt.p(j), &pt.y(1, j), &nc, pt.ids, opt, &level, &ctrl, &code, &hv, &dh, &st);
    const std::string temps = thermal ? G(pt.t(j), 11, 5) + G(pt.tv(j), 11, 5) : G(pt.t(j), 13, 5);
    history(X(6) + I(j, 3) + temps + G(pt.p(j), 13, 5) + G(pt.l(j), 13, 5) + G(pt.v(j), 13, 5) + G(hl, 13, 5) +
            G(hv, 13, 5));
  }
  if (trace >= 7) {
    cprint(pt.routine, "X", pt.x);
    cprint(pt.routine, "Y", pt.y);
  }
}

}  // namespace kdx::insideout
