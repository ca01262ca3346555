// Records of the property stub library.
#pragma once
#include "core/record.h"

extern "C" {
#define KDX_RECORD(name, n) extern kdx::Record<n> name;
#include "engine/ppstub/records.def"
#undef KDX_RECORD

// The two chemistry-link counts: the words of a reaction's link column (both kLinks).
void PPSTUB_CHMINF_NLNK(kdx::Int* a, kdx::Int* b);

// ln K of nr chemistry reactions at temperature t into lnk(1..nr). With link columns (kLinks
// words a reaction: ln K = A + B/T + C ln T + D T), from them, or where A is the missing marker
// from the components' ideal-gas Gibbs energies at t and 1 atm (nu: n rows a reaction, comp the
// engine component numbers). Without link columns (null), ln K is the reaction's data value
// (0 when none is given), the same at every temperature: the salt entries of a chemistry carry
// no temperature law on this engine. The other arguments are the caller's context, not read.
void PPSTUB_KRXN2(const kdx::Real* t, const kdx::Int* nr, const kdx::Int* ne, const kdx::Int* ns,
                  const kdx::Real* nu, const kdx::Real* data, const kdx::Int* codes, const kdx::Int* n,
                  const kdx::Int* comp, const kdx::Real* a10, const kdx::Int* extra, const kdx::Int* salts,
                  kdx::Real* work, const kdx::Int* stagerec, const kdx::Int* elec, const kdx::Int* level,
                  const kdx::Int* one, const kdx::Real* link, kdx::Real* lnk, const kdx::Real* pref,
                  kdx::Real* scratch, const kdx::Real* zeros, const kdx::Int* mode);
}

namespace kdx::ppstub {
// A reaction's link column: the four coefficients of its ln K.
constexpr Int kLinks = 4;
}
