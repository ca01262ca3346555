// VTUARG: where the user correlation routines' parameters lie; VTUMTC, VTUHTC, VTUARE, VTUHLD:
// the calls of the user's mass-transfer, heat-transfer, interfacial-area and holdup routines
// (correlation codes of 100 and more), found in the block's dynamic-link table and called
// through DMS_DOCALL with exactly 80 references: the user arguments in the kind's order (the
// correlation number, code - 100, in the code's place), the four parameter references, then
// the dummy word 2 of DMS_INITV up to the 80th.
//
// A user routine gives values only. In evaluation mode 2 and more its results are a first-order
// model about a reference point, built once (base call, two composition trials, one difference
// quotient per variable) and kept in the caller's reference slot until the caller marks its
// first derivative word missing; the twins differentiate that model.
//
// In:     the user arguments as references in the routine's order; INTV, REALV; the evaluation
//         mode and the reference slot of the correlation.
// Out:    the routine's results in the result arguments (mode 2 and more: the expanded ones
//         from the model; the exponents as the base call left them).
// Status: none of its own. The results are NaN before every call, so that a slot without a
//         routine, or a routine that leaves a result unwritten (at the base point or at a
//         perturbed one), fails the stage with message 2901 and a count in VT_CORERR word 27
//         instead of passing a stale number on.
// Kept:   none between calls; the reference lives in the caller's arrays.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/docall.h"
#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/dms/given.h"
#include "engine/flash/records.h"
#include "src/ratebased/correlations/guard.h"
#include "src/ratebased/correlations/vtuser.h"
#include "src/records/records.h"
#include "src/shared/store.h"

namespace kdx {
namespace {

constexpr Real kVtuserNaN = std::numeric_limits<Real>::quiet_NaN();

struct KindLayout {
  const char* routine;
  int nuser;         // user arguments before the parameters
  int code;          // position of the correlation code
  int section;       // position of the section kind (1 packed)
  int outs[3];       // positions of the results (0: none)
  bool real_out[3];  // a real result (else an integer word)
  int nexpand;       // results 1 .. nexpand follow the first-order model; the rest are kept
};
// Mass transfer, heat transfer, interfacial area, holdup.
constexpr KindLayout kLayouts[4] = {{"VTUMTC", 51, 24, 23, {21, 22, 0}, {true, true, false}, 1},
                                    {"VTUHTC", 30, 22, 21, {18, 19, 20}, {true, true, true}, 1},
                                    {"VTUARE", 48, 22, 21, {20, 0, 0}, {true, false, false}, 1},
                                    {"VTUHLD", 43, 15, 14, {11, 12, 13}, {true, true, true}, 3}};

// INTV groups of eight words of the four kinds: the counts at b and b + 1, the positions at
// b + 5 and b + 7.
constexpr int kGroupBase[4] = {1824, 1832, 1840, 1848};

// User argument positions of the liquid and vapour mole fractions.
constexpr int kArgX = 6, kArgY = 8;

Real& real_at(void* const* a, int pos, Int index = 0) { return static_cast<Real*>(a[pos - 1])[index]; }

bool fail_results(const KindLayout& k, void* const* user, const std::string& why) {
  corr::fail(k.routine, why);
  for (int r = 0; r < 3; ++r)
    if (k.outs[r] != 0) real_at(user, k.outs[r]) = kVtuserNaN;
  return false;
}

void docall(const Word& entry, void** a) {
  DMS_DOCALL(&entry, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14],
             a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22], a[23], a[24], a[25], a[26], a[27], a[28], a[29],
             a[30], a[31], a[32], a[33], a[34], a[35], a[36], a[37], a[38], a[39], a[40], a[41], a[42], a[43], a[44],
             a[45], a[46], a[47], a[48], a[49], a[50], a[51], a[52], a[53], a[54], a[55], a[56], a[57], a[58], a[59],
             a[60], a[61], a[62], a[63], a[64], a[65], a[66], a[67], a[68], a[69], a[70], a[71], a[72], a[73], a[74],
             a[75], a[76], a[77], a[78], a[79]);
}

// One call of the user routine with its expanded results redirected to `outs`, NaN first;
// false when it leaves one of them unset.
bool call_into(const KindLayout& k, const Word& entry, void** a, Real* outs) {
  void* saved[3];
  for (int q = 0; q < k.nexpand; ++q) saved[q] = a[k.outs[q] - 1], outs[q] = kVtuserNaN, a[k.outs[q] - 1] = &outs[q];
  docall(entry, a);
  bool ok = true;
  for (int q = 0; q < k.nexpand; ++q) a[k.outs[q] - 1] = saved[q], ok = ok && !std::isnan(outs[q]);
  return ok;
}

// A model variable's value at the current arguments.
Real model_value(void* const* a, const UserModelEntry& e) { return real_at(a, e.arg, e.index); }

// How many leading entries of the model get a difference quotient: the geometry entries only
// when the diameter is a stage variable; the heat-transfer kind always all.
size_t formed_entries(int kind, bool dgiven, Int nc, size_t m) {
  if (dgiven || kind == kUserHeat) return m;
  if (kind == kUserHoldup) return 9;
  return size_t(2 * nc + (kind == kUserMass ? 13 : 12));
}

// The reference at the base point just evaluated: state, composition trials, difference
// quotients; every argument holds its entry value again on return. False (a result left unset
// by a perturbed call) fails the stage.
bool build_reference(int kind, const Word& entry, void** a, bool dgiven, const Real* uref, Real* ustate, Real* deriv,
                     const Int* flags, Real* work) {
  const KindLayout& k = kLayouts[kind];
  const Int sect = *static_cast<Int*>(a[k.section - 1]);
  const Int nc = kind == kUserHoldup ? 0 : *static_cast<Int*>(a[1]);
  const std::vector<UserModelEntry> model = user_model(kind, sect, nc);
  const size_t m = model.size();
  for (size_t e = 0; e < m; ++e) ustate[e] = model_value(a, model[e]);
  for (int q = 0; q < k.nexpand; ++q)
    for (size_t e = 0; e < m; ++e) deriv[size_t(q) * m + e] = 0.0;
  // Kept results (exponents) as the base call left them, whatever the perturbed calls write.
  Real kept[3] = {};
  for (int r = k.nexpand; r < 3; ++r)
    if (k.outs[r] != 0) kept[r] = real_at(a, k.outs[r]);
  Real scratch[3];
  bool ok = true;
  // A phase whose composition does not move the result under distinct scalings of every mole
  // fraction gets no composition derivatives: two calls instead of NC per phase.
  bool moves[2] = {false, false};
  if (kind != kUserHoldup) {
    const Real dstep = nc > 1 ? 0.19999999999999996 / (Real(nc) - 0.5) : 0.0;
    for (int ph = 0; ph < 2 && ok; ++ph) {
      const int pos = ph == 0 ? kArgX : kArgY;
      Real* z = static_cast<Real*>(a[pos - 1]);
      for (Int i = 0; i < nc; ++i) work[i] = (0.9 + Real(i) * dstep) * z[i];
      a[pos - 1] = work;
      ok = call_into(k, entry, a, scratch);
      a[pos - 1] = z;
      moves[ph] = std::fabs(scratch[0] - uref[0]) > 1e-12 * uref[0];
    }
  }
  // A mole fraction of 0 takes the floor as its step; any other variable of exactly 0 has no
  // relative step and keeps a zero derivative.
  const Real zfloor = DMS_RGLOB.r(5) > 0.0 ? DMS_RGLOB.r(5) : 1e-8;
  const size_t nform = formed_entries(kind, dgiven, nc, m);
  for (size_t e = 0; e < nform && ok; ++e) {
    const UserModelEntry& me = model[e];
    Real h = std::fabs(ustate[e]) * 1e-6;
    if (me.fraction != 0) {
      // Each phase's fractions only for components present in that phase.
      const bool liquid = me.fraction == 1;
      const Int f = flags[me.index];
      if (!moves[liquid ? 0 : 1] || (liquid ? f > 0 : f < 0)) continue;
      h = std::max(h, zfloor);
    }
    if (!(h > 0.0) || !std::isfinite(h)) continue;
    Real& var = real_at(a, me.arg, me.index);
    const Real v = ustate[e];
    var = v + h;
    ok = call_into(k, entry, a, scratch);
    var = v;
    for (int q = 0; q < k.nexpand; ++q) deriv[size_t(q) * m + e] = (scratch[q] - uref[q]) / h;
  }
  for (int r = k.nexpand; r < 3; ++r)
    if (k.outs[r] != 0) real_at(a, k.outs[r]) = kept[r];
  return ok;
}

// The expanded results from the reference: value = reference + sum of derivative x (variable -
// reference state), over every entry of the model (unformed entries weigh 0).
void expand(int kind, void* const* user, const Real* uref, const Real* ustate, const Real* deriv) {
  const KindLayout& k = kLayouts[kind];
  const Int sect = *static_cast<Int*>(user[k.section - 1]);
  const Int nc = kind == kUserHoldup ? 0 : *static_cast<Int*>(user[1]);
  const std::vector<UserModelEntry> model = user_model(kind, sect, nc);
  const size_t m = model.size();
  for (int q = 0; q < k.nexpand; ++q) {
    Real f = uref[q];
    for (size_t e = 0; e < m; ++e) f += deriv[size_t(q) * m + e] * (model_value(user, model[e]) - ustate[e]);
    real_at(user, k.outs[q]) = f;
  }
}

// The user routine of the kind with the references in order; the results NaN first.
void call_user(int kind, void* const* user, Int* intv, Real* realv, Int mode, bool dgiven, Real* uref, Real* ustate,
               Real* deriv, const Int* flags, Real* work) {
  const KindLayout& k = kLayouts[kind];
  const bool first_order = mode >= 2;
  if (first_order && dms::not_marker(deriv[0], DMS_RGLOB.r(dmsw::RMISS))) {
    expand(kind, user, uref, ustate, deriv);
    return;
  }
  // VTCMTC, VTCHTC, VTCARE and VTCHLD, the marshallers of the four kinds, begin here.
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
    if (k.outs[r] != 0 && k.real_out[r]) real_at(a, k.outs[r]) = kVtuserNaN;
  // The parameters in place; a position the input never set refers to the dummy word.
  void* dummy = &DMS_INITV.i(2);
  const int g = usrarg::GROUP + 4 * kind;
  const Int ipos = VT_USRARG.i(g + usrarg::IPOS), rpos = VT_USRARG.i(g + usrarg::RPOS);
  a[k.nuser] = &VT_USRARG.i(g + usrarg::NINT);
  a[k.nuser + 1] = ipos >= 1 ? static_cast<void*>(&intv[ipos - 1]) : dummy;
  a[k.nuser + 2] = &VT_USRARG.i(g + usrarg::NREAL);
  a[k.nuser + 3] = rpos >= 1 ? static_cast<void*>(&realv[rpos - 1]) : dummy;
  for (int i = k.nuser + 4; i < 80; ++i) a[i] = dummy;
  docall(entry, a);
  for (int r = 0; r < 3; ++r)
    if (k.outs[r] != 0 && k.real_out[r] && std::isnan(real_at(a, k.outs[r]))) {
      fail_results(k, user,
                   "USER CORRELATION " + fmt::I(number, 0) + " GAVE NO RESULT (NO ROUTINE IN ITS SLOT, " +
                       "OR A RESULT LEFT UNSET).");
      return;
    }
  if (!first_order) return;
  for (int q = 0; q < k.nexpand; ++q) uref[q] = real_at(a, k.outs[q]);
  if (!build_reference(kind, entry, a, dgiven, uref, ustate, deriv, flags, work)) {
    deriv[0] = DMS_RGLOB.r(dmsw::RMISS);  // no half-built reference survives
    fail_results(k, user,
                 "USER CORRELATION " + fmt::I(number, 0) +
                     " GAVE NO RESULT AT A PERTURBED POINT; NO DERIVATIVES FOR THE ANALYTIC JACOBIAN.");
    return;
  }
  expand(kind, user, uref, ustate, deriv);
}

// Model tails after the composition head, by kind: common part, then packed or tray geometry.
struct Tail {
  std::vector<int> common, packed, trays;
};
const Tail& tail(int kind) {
  static const Tail t[4] = {
      {{9, 7, 13, 14, 15, 16, 17, 18, 19, 20, 25, 26}, {27}, {40, 41, 42, 44}},
      {{9, 7, 14, 15, 16, 17, 13, 23}, {}, {}},
      {{9, 7, 13, 14, 15, 16, 17, 18, 19, 23, 24}, {25}, {38, 39, 40, 42}},
      {{3, 2, 4, 5, 6, 7, 9, 10, 8, 16, 17}, {18}, {33, 34, 35, 37}}};
  return t[kind];
}

}  // namespace

std::vector<UserModelEntry> user_model(int kind, Int sect, Int nc) {
  std::vector<UserModelEntry> m;
  if (kind != kUserHoldup) {
    for (Int i = 0; i < nc; ++i) m.push_back({kArgX, 1, i});
    m.push_back({11, 0, 0});  // liquid temperature
    m.push_back({10, 0, 0});  // pressure
    for (Int i = 0; i < nc; ++i) m.push_back({kArgY, 2, i});
    m.push_back({12, 0, 0});  // vapour temperature
  }
  const Tail& t = tail(kind);
  for (int a : t.common) m.push_back({a, 0, 0});
  for (int a : (sect == 1 ? t.packed : t.trays)) m.push_back({a, 0, 0});
  return m;
}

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

void VTUMTC(void* const* user, Int* intv, Real* realv, Int& mode, Int& dgiven, Real& uref, Real* ustate, Real* deriv,
            Int* flags, Real* work) {
  call_user(kUserMass, user, intv, realv, mode, dgiven != 0, &uref, ustate, deriv, flags, work);
}
void VTUHTC(void* const* user, Int* intv, Real* realv, Int& mode, Real& uref, Real* ustate, Real* deriv, Int* flags,
            Real* work) {
  call_user(kUserHeat, user, intv, realv, mode, true, &uref, ustate, deriv, flags, work);
}
void VTUARE(void* const* user, Int* intv, Real* realv, Int& mode, Int& dgiven, Real& uref, Real* ustate, Real* deriv,
            Int* flags, Real* work) {
  call_user(kUserArea, user, intv, realv, mode, dgiven != 0, &uref, ustate, deriv, flags, work);
}
void VTUHLD(void* const* user, Int* intv, Real* realv, Int& mode, Int& dgiven, Real* uref, Real* ustate, Real* deriv) {
  call_user(kUserHoldup, user, intv, realv, mode, dgiven != 0, uref, ustate, deriv, nullptr, nullptr);
}

}  // namespace kdx
