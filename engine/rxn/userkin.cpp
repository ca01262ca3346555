// User kinetics: the registry of routines by name and the entries that run the routine a reaction
// paragraph names.
#include "engine/rxn/userkin.h"

#include <map>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/rxn/rxn.h"

namespace kdx::rxn {
namespace {

// The map is built on the first call, so a routine can be registered even while other files'
// statics are still being initialised. There is no lock around it.
std::map<std::string, UserKinetics>& registry() {
  static std::map<std::string, UserKinetics> r;
  return r;
}

// Appends eight blanks and cuts to eight, so "ABC" becomes "ABC" plus five blanks. Longer names
// that share their first eight characters share one key.
std::string padded(const std::string& name) { return (name + "        ").substr(0, 8); }

}  // namespace

void register_user_kinetics(const std::string& name, UserKinetics f) { registry()[padded(name)] = f; }
UserKinetics find_user_kinetics(const std::string& name) {
  const auto it = registry().find(padded(name));
  return it == registry().end() ? nullptr : it->second;
}
void clear_user_kinetics() { registry().clear(); }

namespace {

void run_user_kinetics(const Int* handle, const Int* stage, const Int* nc, const Real* tl, const Real* tv,
                       const Real* p, const Real* fracs, const Real* ftot, const Real* x, const Real* y,
                       const Int* comps, const Real* holdups, Real* gen, Real* rates, Int* status) {
  *status = -1;
  const Int b = DMS_LOCATI(handle);
  if (b <= 0) return;
  // The word at b + 4 is an offset from b itself: with b = 100 and 20 stored there, the name
  // starts at 120 + kUserKinetics.
  const Int names = b + dms::plex(b + 4).i + kUserKinetics;
  // This key does not pass through padded(), so it matches only if the two words unpack to the
  // same eight characters, trailing blanks included.
  const auto it = registry().find(unpack_words(&dms::plex(names), 2));
  // A null routine can be registered, so it is treated here like a missing name.
  if (it == registry().end() || !it->second) return;
  KineticsState s;
  s.stage = *stage, s.nc = *nc, s.nr = dms::plex(count_block(b) + kNreac).i;
  // The second-liquid fraction, fracs[2], is not handed on, so vfrac and lfrac need not sum to
  // one.
  s.tl = *tl, s.tv = *tv, s.p = *p, s.vfrac = fracs[0], s.lfrac = fracs[1], s.ftot = *ftot;
  // x, y and comps still point at the caller's arrays, not at copies.
  s.hv = holdups[0], s.hl = holdups[1], s.x = x, s.y = y, s.comps = comps;
  // The routine returns nothing, so status 0 means only that it ran.
  it->second(s, gen, rates);
  *status = 0;
}

}  // namespace
}  // namespace kdx::rxn

using kdx::Int;
using kdx::Real;

// The two unnamed arguments are x1 and x2; the routine sees only x.
void RXN_RXNUSR(const Int* handle, const Int* stage, const Int* nc, const Real* tl, const Real* tv, const Real* p,
                const Real* fracs, const Real* ftot, const Real* x, const Real*, const Real*, const Real* y,
                const Int* comps, const Real* holdups, Real* gen, Real* rates, Int* status) {
  kdx::rxn::run_user_kinetics(handle, stage, nc, tl, tv, p, fracs, ftot, x, y, comps, holdups, gen, rates, status);
}

void RXN_URXDST(const Int* handle, const Int* stage, const Int* nc, const Real* tl, const Real* tv, const Real* p,
                const Real* fracs, const Real* ftot, const Real* x, const Real*, const Real*, const Real* y,
                const Int* comps, const Real* holdups, Real* gen, Real* rates, Int* status) {
  kdx::rxn::run_user_kinetics(handle, stage, nc, tl, tv, p, fracs, ftot, x, y, comps, holdups, gen, rates, status);
}
