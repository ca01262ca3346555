// MA28-style sparse interface on KLU: analyse and factorise, refactorise with the kept pivot
// order, solve; and the reset of the kept factorisations at the end of a block run.
//
// The factorisations live in the library; the caller's pivot-sequence array (ikeep) carries
// the handle: word 1 a tag, word 2 the slot, word 3 n. a, irn and icn are read, not rewritten.
#include <memory>
#include <vector>

#include "engine/numerics/numerics.h"
#include "engine/numerics/sparse_lu.h"

using kdx::Int;
using kdx::Real;
using kdx::numerics::LuStatus;
using kdx::numerics::SparseLu;

namespace {

constexpr Int kTag = 0x4d413238;  // marks an ikeep array that holds a handle

struct Ma28State {
  std::vector<std::unique_ptr<SparseLu>> slots;
  void reset() { slots.clear(); }
};
Ma28State g_ma28;

SparseLu* find(const Int* ikeep, Int n) {
  if (ikeep[0] != kTag) return nullptr;
  const Int slot = ikeep[1];
  if (slot < 1 || slot > static_cast<Int>(g_ma28.slots.size())) return nullptr;
  SparseLu* lu = g_ma28.slots[slot - 1].get();
  if (!lu || lu->n() != n || ikeep[2] != n) return nullptr;
  return lu;
}

Int code(LuStatus s) {
  switch (s) {
    case LuStatus::ok: return 0;
    case LuStatus::structurally_singular: return -1;
    case LuStatus::numerically_singular: return -2;
    case LuStatus::unstable: return -2;
    case LuStatus::bad_size: return -11;
    case LuStatus::bad_index: return -12;
    case LuStatus::out_of_memory: return -13;
    case LuStatus::not_analysed: return -14;
    case LuStatus::pattern_mismatch: return -15;
  }
  return -99;
}

// Room the factors would take in the caller's value array (diagonal counted once).
Int factor_room(const SparseLu& lu) { return lu.factor_entries() - lu.n(); }

}  // namespace

extern "C" void ZMTH_MA28AD(const Int* n, const Int* nz, Real* a, const Int* licn, Int* irn, const Int* lirn,
                            Int* icn, const Real* u, Int* ikeep, Int* /*iw*/, Real* /*w*/, Int* iflag) {
  *iflag = 0;
  if (*n < 1) { *iflag = -10; return; }
  if (*nz < 1) { *iflag = -11; return; }
  if (*lirn < *nz) { *iflag = -3; return; }
  if (*licn < *nz) { *iflag = -4; return; }
  // A handle from an earlier analysis is reused whatever its size, so a re-analysis does not
  // pile up factorisations.
  SparseLu* lu = nullptr;
  if (ikeep[0] == kTag && ikeep[1] >= 1 && ikeep[1] <= static_cast<Int>(g_ma28.slots.size()))
    lu = g_ma28.slots[ikeep[1] - 1].get();
  if (!lu) {
    g_ma28.slots.push_back(std::make_unique<SparseLu>());
    lu = g_ma28.slots.back().get();
    ikeep[0] = kTag;
    ikeep[1] = static_cast<Int>(g_ma28.slots.size());
  }
  ikeep[2] = *n;
  const LuStatus s = lu->analyse_factor(*n, *nz, irn, icn, a, *u);
  *iflag = code(s);
  if (s == LuStatus::ok && factor_room(*lu) > *licn) *iflag = -4;
  if (*iflag != 0) ikeep[2] = 0;  // nothing usable to refactorise or solve with
}

extern "C" void ZMTH_MA28BD(const Int* n, const Int* nz, Real* a, const Int* /*licn*/, const Int* ivect,
                            const Int* jvect, const Int* /*icn*/, Int* ikeep, Int* /*iw*/, Real* /*w*/, Int* iflag) {
  SparseLu* lu = find(ikeep, *n);
  if (!lu || !lu->factored()) { *iflag = -14; return; }
  *iflag = code(lu->refactor(*nz, ivect, jvect, a));
}

extern "C" void ZMTH_MA28CD(const Int* n, const Real* /*a*/, const Int* /*licn*/, const Int* /*icn*/,
                            const Int* ikeep, Real* rhs, Real* /*w*/, const Int* mtype) {
  SparseLu* lu = find(ikeep, *n);
  if (!lu || !lu->factored()) return;  // no factors: the right-hand side is left as it is
  lu->solve(rhs, *mtype != 1);
}

extern "C" void ZMTH_MA28BK() { g_ma28.reset(); }
extern "C" void ZMTH_MA30BK() { g_ma28.reset(); }
