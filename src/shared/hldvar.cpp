// Extra hold-up and residence-time unknowns: the six services walk the same entries in the same
// order with the same tests, so that counts, positions, names and values always agree.
#include "src/shared/hldvar.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/strutil/strutil.h"
#include "engine/uu/uu.h"
#include "core/format.h"
#include "src/shared/name_list.h"

namespace kdx {
namespace {

using Unknown = HoldupUnknown;

// Adds unknowns to a larger solution vector for stage sections with a given hold-up or residence
// time, each service doing nothing more than set its outputs to their defaults unless one option
// bit is on. walk() rebuilds the list from the input on every call, so an unknown's place in that
// list is its offset from the first position HLDDIM reports. HLDVTX packs a section's value with
// its bounds, and HLDXTV spreads the solved value back over the section's stages. Both advance the
// caller's counter, which must arrive holding the number of unknowns already placed.
bool requested() { return (UU_STEXTR.i(stextr::EO) & 1) != 0; }
bool second_switch() { return PXDN_RDR3X4.on(rdr3x4::TOP_LOOP); }
// Last position of the extended stage numbering: the stage arrays' length.
Int last_position() { return TPSR_RD3X1.i(rd3x1::NENTRY); }
// With the second switch on, stage 1's liquid lives at the last extended position, so liquid
// arrays must be indexed through this; vapour positions are not remapped.
Int lpos(Int s) { return (s == 1 && second_switch()) ? last_position() : s; }

// The extra unknowns in their order.
std::vector<Unknown> walk(IVec intv, RVec realv) {
  std::vector<Unknown> u;
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  // A list without a position reads as not given.
  auto il = [&](int w, Int k) { return intv(w) >= 1 ? intv(intv(w) + k - 1) : imiss; };
  auto rl = [&](int w, Int k) { return intv(w) >= 1 ? realv(intv(w) + k - 1) : rmiss; };
  // A section without a second stage covers its first stage alone.
  auto s2of = [&](Int s1, Int s2) { return dms::is_marker(s2, imiss) ? s1 : s2; };
  for (Int j = 1; j <= intv(376); ++j) {
    const Int s1 = il(368, j), s2 = s2of(s1, il(369, j));
    // However many of the three words are given, a phase gets one unknown. The push order, vapour
    // before liquid and hold-ups before residence times, fixes every position in the vector.
    if (dms::not_marker(rl(370, j), rmiss) || dms::not_marker(rl(372, j), rmiss) || dms::not_marker(rl(374, j), rmiss)) u.push_back({true, true, s1, s2});
    if (dms::not_marker(rl(371, j), rmiss) || dms::not_marker(rl(373, j), rmiss) || dms::not_marker(rl(375, j), rmiss)) u.push_back({false, true, s1, s2});
  }
  for (Int m = 1; m <= intv(381); ++m) {
    const Int s1 = il(377, m), s2 = s2of(s1, il(378, m));
    if (dms::below_marker(rl(379, m), rmiss)) u.push_back({true, false, s1, s2});
    if (dms::below_marker(rl(380, m), rmiss)) u.push_back({false, false, s1, s2});
  }
  return u;
}

// A stage the input names outside the stage arrays is neither read nor written.
bool inside(Int pos) { return pos >= 1 && pos <= last_position(); }

// Without basis codes a hold-up's name carries a blank tag.
Int code_at(const Int* bas, Int pos) { return bas != nullptr && inside(pos) ? bas[pos - 1] : 0; }

const char* tag(Int code) {
  switch (code) {
    case 1: return "VOL ";
    case 2: return "MASS";
    case 3: return "MOLE";
    default: return "    ";
  }
}

}  // namespace

Int HoldupUnknown::stage() const { return vapour ? s1 : lpos(s1); }

std::vector<HoldupUnknown> holdup_unknowns(IVec intv, RVec realv) {
  return requested() ? walk(intv, realv) : std::vector<HoldupUnknown>{};
}

void holdup_bounds(Real x, Real& lo, Real& hi, Real& scale) {
  // The lower bound stays above zero, and values below 1 are bounded and scaled as if they were 1.
  // For x = 50 this gives 0.05, 50000 and 5; for x = 0 it gives 1e-30, 1000 and 0.1.
  lo = std::max(0.001 * x, 1.0e-30);
  hi = 1000.0 * std::max(x, 1.0);
  scale = 0.1 * std::max(x, 1.0);
}

void holdup_store(const HoldupUnknown& u, Real v, Real* arr) {
  // Keeps the stored magnitude at 1e-20 or more with the sign preserved; an exact zero becomes
  // positive.
  if (std::fabs(v) <= 1.0e-20) v = v < 0.0 ? -1.0e-20 : 1.0e-20;
  // Only the part of the section inside the stage arrays is written.
  const Int hi = std::min(u.s2, last_position());
  if (u.vapour) {
    for (Int s = std::max(u.s1, Int(1)); s <= hi; ++s) arr[s - 1] = v;
  } else {
    // The first stage is written apart because its liquid may sit elsewhere: with the second
    // switch on, section 1 to 3 writes the last position, then 2 and 3, and leaves position 1
    // alone.
    if (inside(lpos(u.s1))) arr[lpos(u.s1) - 1] = v;
    for (Int s = std::max(u.s1 + 1, Int(1)); s <= hi; ++s) arr[s - 1] = v;
  }
}

void HLDDIM(Int& n, Int& first, IVec intv, Unused, Unused, Unused, Unused, RVec realv) {
  // Set before the option test, so the caller has a defined start even when no unknowns are added.
  first = n + 1;
  if (!requested()) return;
  n += static_cast<Int>(walk(intv, realv).size());
}

void HLDCNT(Int stage, Int first, IVec intv, Unused, Unused, Unused, Unused, Int nv, Int nl, Int& posv, Int& posl,
            RVec realv) {
  posv = posl = 0;
  if (!requested() || nv + nl <= 0) return;
  // Undoes the remapping of lpos: the last position is matched against sections as stage 1, for
  // the liquid only.
  const Int l = (stage == last_position() && second_switch()) ? 1 : stage;
  Int c = 0;
  for (const Unknown& u : walk(intv, realv)) {
    // There is no early exit, so where sections overlap the last match wins. The counter also
    // advances over unknowns of the other phase and other stages: with first = 40, a match on the
    // third unknown gives 42, and 0 means none.
    if (u.vapour && nv > 0 && u.s1 <= stage && stage <= u.s2) posv = first + c;
    if (!u.vapour && nl > 0 && u.s1 <= l && l <= u.s2) posl = first + c;
    ++c;
  }
}

void HLDNAM(const char* prefix, Int prefix_len, Int& count, Word* names, IVec intv, const Int* vbas, Unused, Unused,
            const Int* lbas, Unused, Unused, RVec realv) {
  if (!requested()) return;
  Int l = DMS_STRLEN(prefix, &prefix_len);
  if (l < 0) l = 0;
  const std::string pre(prefix, static_cast<size_t>(l));
  for (const Unknown& u : walk(intv, realv)) {
    const std::string range = fmt::I(u.s1, 3) + "_" + fmt::I(u.s2, 3);
    std::string text;
    if (u.holdup)
      text = pre + (u.vapour ? std::string(tag(code_at(vbas, u.s1))) + "_VHLDP_"
                             : std::string(tag(code_at(lbas, lpos(u.s1)))) + "_LHLDP_") + range;
    else
      text = pre + (u.vapour ? "_VAP_RESTIME_" : "_LIQ_RESTIME_") + range;
    store_name(names, ++count, text);
  }
}

void HLDVTX(Int& n, IVec intv, const Real* vhold, const Real* vres, const Real* lhold, const Real* lres, Real* x,
            Real* xlo, Real* xhi, Real* xscl, RVec realv) {
  if (!requested()) return;
  for (const Unknown& u : walk(intv, realv)) {
    const Int pos = u.stage();
    const Real* arr = u.holdup ? (u.vapour ? vhold : lhold) : (u.vapour ? vres : lres);
    // The section is represented by its first stage's value; a position outside the arrays yields
    // 0, which still takes a slot so that later unknowns keep their places.
    const Real v = inside(pos) ? std::fabs(arr[pos - 1]) : 0.0;
    ++n;
    x[n - 1] = v;
    holdup_bounds(v, xlo[n - 1], xhi[n - 1], xscl[n - 1]);
  }
}

void HLDXTV(Int& n, const Real* x, IVec intv, Real* vhold, Real* vres, Real* lhold, Real* lres, RVec realv) {
  if (!requested()) return;
  for (const Unknown& u : walk(intv, realv)) {
    ++n;
    // The array choice must mirror HLDVTX, or a solved value would land in another quantity's
    // array.
    holdup_store(u, x[n - 1], u.holdup ? (u.vapour ? vhold : lhold) : (u.vapour ? vres : lres));
  }
}

void HLDVR1(Int& n, IVec intv, const Int* vbas, Unused, Unused, const Int* lbas, Unused, Unused, Int* kind,
            Int* qtype, Real* factor, RVec realv) {
  if (!requested()) return;
  for (const Unknown& u : walk(intv, realv)) {
    ++n;
    kind[n - 1] = 3;
    factor[n - 1] = 1.0;
    if (!u.holdup) {
      qtype[n - 1] = 24;
      continue;
    }
    const Int code = u.vapour ? code_at(vbas, u.s1) : code_at(lbas, lpos(u.s1));
    // The basis code is read at the same position as for the name; a hold-up without a known code
    // gets type 0.
    qtype[n - 1] = code == 1 ? 27 : code == 2 ? 18 : code == 3 ? 51 : 0;
  }
}

}  // namespace kdx
