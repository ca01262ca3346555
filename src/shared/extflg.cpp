// Thermosyphon reboiler and subcooled reflux as column options: the bottom configuration code
// and two entries appended behind the user's pumparounds, so that every later routine treats the
// reboiler circulation and the subcooled reflux as ordinary pumparounds.
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/uu/uu.h"
#include "src/shared/option_flags.h"
#include "core/intv_words.h"
#include "src/shared/input_lists.h"
#include "engine/uu/words.h"

namespace kdx {

using input::given;

void EXTFLG(IVec intv, RVec realv, Int) {
  const Int miss = input::imiss();
  // Step 1.
  bool b = false;
  for (Int k = 96; k <= 103; ++k) b = b || given(realv(k));
  bool t = given(realv(86)) || given(realv(87));
  Int ialg = intv(intv::IALG);
  bool p3 = ialg == intv::THREE_PHASE || ialg == intv::THREE_P_NONIDEAL || ialg == intv::THREE_P_NEWTON;
  // Step 2: bottom configuration code.
  Int code = 0;
  if (b) code = dms::is_marker(intv(1263), miss) ? 1 : intv(1263);
  UU_KDXC17.i(kdxc17::BOTTOM) = code;
  if (!b && !t) return;
  const Int nstg = intv(intv::NSTG), npa = intv(intv::NPA);
  auto ilist = [&](Int posword, Int entry) -> Int& { return input::ilist(intv, posword, entry)(entry); };
  auto rlist = [&](Int posword, Int entry) -> Real& { return input::rlist(intv, realv, posword, entry)(entry); };
  Int e = npa + 1;
  // Step 4: the thermosyphon reboiler entry.
  if (b) {
    bool side = code == 3 || code == 6;
    ilist(802, e) = side ? nstg - 1 : nstg;
    ilist(803, e) = nstg;
    ilist(819, e) = side && intv(386) == 1 ? nstg - 2 : miss;
    ilist(804, e) = intv(386);
    ilist(805, e) = 0;
    ilist(806, e) = p3 ? 3 : 2;
    const int from[8][2] = {{808, 96}, {809, 100}, {810, 101}, {811, 102},
                            {812, 99}, {813, 97},  {814, 98},  {815, 103}};
    for (const auto& f : from) rlist(f[0], e) = realv(f[1]);
    ++e;
  }
  // Step 5: the subcooled-reflux entry.
  if (t) {
    ilist(802, e) = 1;
    ilist(803, e) = 2;
    ilist(804, e) = 2;
    ilist(805, e) = 0;
    ilist(806, e) = 1;
    ilist(818, e) = 0;
    rlist(813, e) = realv(87);
    rlist(814, e) = given(realv(86)) ? -realv(86) : input::rmiss();
  }
}

}  // namespace kdx
