// Extra hold-up and residence-time unknowns of the Newton systems (equation-oriented form):
// one walk over the HOLD-UP and RES-TIME entries shared by the six services.
#pragma once
#include "core/types.h"
#include "core/views.h"

#include <vector>

namespace kdx {

// Arguments marked `unused` keep the calling sequence and are not read.
using Unused = const void*;

// One extra unknown: a vapour or liquid hold-up or residence time given for stages s1..s2.
struct HoldupUnknown {
  bool vapour;
  bool holdup;  // else residence time
  Int s1, s2;
  // The stage whose value packing takes (a liquid's first stage may be the extended last one).
  Int stage() const;
};
// The extra unknowns in their order (none outside the equation-oriented form).
std::vector<HoldupUnknown> holdup_unknowns(IVec intv, RVec realv);
// Packing's bounds and step scale of an extra unknown of value x.
void holdup_bounds(Real x, Real& lo, Real& hi, Real& scale);
// Unpacking: value v (kept away from zero) into every stage of the unknown's range in its array
// (the hold-up or residence-time array of its phase).
void holdup_store(const HoldupUnknown& u, Real v, Real* array);

void HLDDIM(Int& n, Int& first, IVec intv, Unused, Unused, Unused, Unused, RVec realv);
void HLDCNT(Int stage, Int first, IVec intv, Unused, Unused, Unused, Unused, Int nv, Int nl, Int& posv, Int& posl,
            RVec realv);
// names: eight 8-byte words per name; name COUNT is written after COUNT is advanced.
void HLDNAM(const char* prefix, Int prefix_len, Int& count, Word* names, IVec intv, const Int* vbas, Unused, Unused,
            const Int* lbas, Unused, Unused, RVec realv);
void HLDVTX(Int& n, IVec intv, const Real* vhold, const Real* vres, const Real* lhold, const Real* lres, Real* x,
            Real* xlo, Real* xhi, Real* xscl, RVec realv);
void HLDXTV(Int& n, const Real* x, IVec intv, Real* vhold, Real* vres, Real* lhold, Real* lres, RVec realv);
void HLDVR1(Int& n, IVec intv, const Int* vbas, Unused, Unused, const Int* lbas, Unused, Unused, Int* kind,
            Int* qtype, Real* factor, RVec realv);

}  // namespace kdx
