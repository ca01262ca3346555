// VTUARG: where the user correlation routines' parameters lie; VTUMTC, VTUHTC, VTUARE, VTUHLD:
// the calls of the user's mass-transfer, heat-transfer, interfacial-area and holdup routines
// (correlation codes of 100 and more), found in the block's dynamic-link table and called
// through DMS_DOCALL with exactly 80 references: the user arguments in the kind's order (the
// correlation number, code - 100, in the code's place), the four parameter references, then
// the dummy word 2 of DMS_INITV up to the 80th.
//
// In:     the user arguments as references in the routine's order; INTV, REALV; the evaluation
//         mode and the reference slot of the correlation.
// Out:    the routine's results in the result arguments.
// Status: none of its own. The results are NaN before the call, so that a slot without a
//         routine, or a routine that leaves a result unwritten, fails the stage instead of
//         passing a stale number on. The first-order evaluation modes (2 and more) are not
//         available: they give NaN, message 2901 and a count in VT_CORERR word 27.
// Kept:   none between calls.
#include <cmath>
#include <limits>
#include <string>

#include "core/format.h"
#include "engine/dms/docall.h"
#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/flash/records.h"
#include "src/ratebased/correlations/guard.h"
#include "src/ratebased/correlations/vtuser.h"
#include "src/records/records.h"
#include "src/shared/store.h"

namespace kdx {
namespace {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

struct KindLayout {
  const char* routine;
  int nuser;         // user arguments before the parameters
  int code;          // position of the correlation code
  int outs[3];       // positions of the results (0: none)
  bool real_out[3];  // a real result (else an integer word)
};
// Mass transfer, heat transfer, interfacial area, holdup.
constexpr KindLayout kLayouts[4] = {{"VTUMTC", 51, 24, {21, 22, 0}, {true, true, false}},
                                    {"VTUHTC", 30, 22, {18, 19, 20}, {true, true, true}},
                                    {"VTUARE", 48, 22, {20, 0, 0}, {true, false, false}},
                                    {"VTUHLD", 43, 15, {11, 12, 13}, {true, true, true}}};

// INTV groups of eight words of the four kinds: the counts at b and b + 1, the positions at
// b + 5 and b + 7.
constexpr int kGroupBase[4] = {1824, 1832, 1840, 1848};

bool fail_results(const KindLayout& k, void* const* user, const std::string& why) {
  corr::fail(k.routine, why);
  for (int r = 0; r < 3; ++r)
    if (k.outs[r] != 0) *static_cast<Real*>(user[k.outs[r] - 1]) = kNaN;
  return false;
}

// The user routine of the kind with the references in order; the results NaN first.
void call_user(int kind, void* const* user, Int* intv, Real* realv, Int mode, const Real* deriv) {
  const KindLayout& k = kLayouts[kind];
  if (mode >= 2 && deriv[0] != DMS_RGLOB.r(dmsw::RMISS)) {
    fail_results(k, user, "FIRST-ORDER EVALUATION OF A USER CORRELATION IS NOT AVAILABLE.");
    return;
  }
  const Int table = FLSH_DYNLNK.i(1);
  if (table <= 0) {
    fail_results(k, user,
                 "THE BLOCK HAS NO TABLE OF USER ROUTINES; USER CORRELATION CODE " +
                     fmt::I(*static_cast<Int*>(user[k.code - 1]), 0) + " CANNOT BE EVALUATED.");
    return;
  }
  const Word entry = plex(table + VT_USRARG.i(usrarg::SLOT + kind));
  Int number = *static_cast<Int*>(user[k.code - 1]) - 100;
  void* a[80];
  for (int i = 0; i < k.nuser; ++i) a[i] = user[i];
  a[k.code - 1] = &number;
  for (int r = 0; r < 3; ++r)
    if (k.outs[r] != 0 && k.real_out[r]) *static_cast<Real*>(a[k.outs[r] - 1]) = kNaN;
  // The parameters in place; a position the input never set refers to the dummy word.
  void* dummy = &DMS_INITV.i(2);
  const int g = usrarg::GROUP + 4 * kind;
  const Int ipos = VT_USRARG.i(g + usrarg::IPOS), rpos = VT_USRARG.i(g + usrarg::RPOS);
  a[k.nuser] = &VT_USRARG.i(g + usrarg::NINT);
  a[k.nuser + 1] = ipos >= 1 ? static_cast<void*>(&intv[ipos - 1]) : dummy;
  a[k.nuser + 2] = &VT_USRARG.i(g + usrarg::NREAL);
  a[k.nuser + 3] = rpos >= 1 ? static_cast<void*>(&realv[rpos - 1]) : dummy;
  for (int i = k.nuser + 4; i < 80; ++i) a[i] = dummy;
  DMS_DOCALL(&entry, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14],
             a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22], a[23], a[24], a[25], a[26], a[27], a[28], a[29],
             a[30], a[31], a[32], a[33], a[34], a[35], a[36], a[37], a[38], a[39], a[40], a[41], a[42], a[43], a[44],
             a[45], a[46], a[47], a[48], a[49], a[50], a[51], a[52], a[53], a[54], a[55], a[56], a[57], a[58], a[59],
             a[60], a[61], a[62], a[63], a[64], a[65], a[66], a[67], a[68], a[69], a[70], a[71], a[72], a[73], a[74],
             a[75], a[76], a[77], a[78], a[79]);
  for (int r = 0; r < 3; ++r)
    if (k.outs[r] != 0 && k.real_out[r] && std::isnan(*static_cast<Real*>(a[k.outs[r] - 1]))) {
      fail_results(k, user,
                   "USER CORRELATION " + fmt::I(number, 0) + " GAVE NO RESULT (NO ROUTINE IN ITS SLOT, " +
                       "OR A RESULT LEFT UNSET).");
      return;
    }
  if (mode >= 2) fail_results(k, user, "FIRST-ORDER EVALUATION OF A USER CORRELATION IS NOT AVAILABLE.");
}

}  // namespace

void VTUARG(Int* intv) {
  for (int k = 0; k < 4; ++k) {
    VT_USRARG.i(usrarg::SLOT + k) = 10 + k;
    const int b = kGroupBase[k], g = usrarg::GROUP + 4 * k;
    VT_USRARG.i(g + usrarg::NINT) = intv[b - 1];
    VT_USRARG.i(g + usrarg::IPOS) = intv[b + 5 - 1];
    VT_USRARG.i(g + usrarg::NREAL) = intv[b + 1 - 1];
    VT_USRARG.i(g + usrarg::RPOS) = intv[b + 7 - 1];
  }
}

void VTUMTC(void* const* user, Int* intv, Real* realv, Int& mode, Int&, Real&, Real*, Real* deriv, Int*, Real*) {
  call_user(0, user, intv, realv, mode, deriv);
}
void VTUHTC(void* const* user, Int* intv, Real* realv, Int& mode, Real&, Real*, Real* deriv, Int*, Real*) {
  call_user(1, user, intv, realv, mode, deriv);
}
void VTUARE(void* const* user, Int* intv, Real* realv, Int& mode, Int&, Real&, Real*, Real* deriv, Int*, Real*) {
  call_user(2, user, intv, realv, mode, deriv);
}
void VTUHLD(void* const* user, Int* intv, Real* realv, Int& mode, Int&, Real*, Real*, Real* deriv) {
  call_user(3, user, intv, realv, mode, deriv);
}

}  // namespace kdx
