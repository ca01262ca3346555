// Stream handling library: stream vectors in the data store.
//
// A material stream vector of NCOMP components holds, word by word:
//   1..NCOMP   component mole flows, kmol/s
//   NCOMP+1    total mole flow, kmol/s
//   NCOMP+2    temperature, K
//   NCOMP+3    pressure, N/m2
//   NCOMP+4    mass enthalpy, J/kg
//   NCOMP+5    vapour fraction (molar)
//   NCOMP+6    liquid fraction (molar)
//   NCOMP+7    mass entropy, J/kg-K
//   NCOMP+8    mass density, kg/m3
//   NCOMP+9    molecular weight, kg/kmol
// A heat stream holds its duty (J/s) in word 1 and its start and end temperatures in 2 and 3.
#pragma once
#include <vector>

#include "core/types.h"

namespace kdx::shs {

enum Slot : int { TOTAL = 1, TEMP = 2, PRES = 3, HMASS = 4, VFRAC = 5, LFRAC = 6, SMASS = 7, RHO = 8, MW = 9 };
constexpr int kExtraWords = 9;
inline Int stream_length(Int ncomp) { return ncomp + kExtraWords; }
inline Int word(Int ncomp, Slot s) { return ncomp + s; }

// A new material or heat stream in the data store; returns its pointer word.
Int new_material_stream(Int ncomp);
Int new_heat_stream();

}  // namespace kdx::shs

namespace kdx::shs {
// True when the stream is a heat stream (a vector of three words).
bool is_heat(Int stream);
// True when SHS_PSEUDO marked the stream since the last clear_pseudo_marks.
bool is_pseudo(Int stream);
void clear_pseudo_marks();
// Number of words of the stream's vector.
Int length(Int stream);
}  // namespace kdx::shs

extern "C" {
// Offset in DMS_PLEX of the first word of a stream's vector.
kdx::Int SHS_LOCATS(const kdx::Int* stream);
// Number of phase vectors of a material stream: streams of this engine hold one mixed vector.
kdx::Int SHS_NPHASE(const kdx::Int* stream);
// Offset of phase vector k from the start of a stream of the given class (0 for the one vector).
kdx::Int SHS_LPHASE(const kdx::Int* stream_class, const kdx::Int* k);
// Phase type of phase vector k: 1 mixed (the one vector of this engine's streams), 3 solid.
kdx::Int SHS_IPTYPE(const kdx::Int* stream, const kdx::Int* k);
// Sets every word of the n streams of the list to the real missing marker.
void SHS_SMISSO(const kdx::Int* n, const kdx::Int* list);
// Mixes the n material streams of the list into the stream mix: component flows and total flow
// added, enthalpy flow conserved (mass enthalpy of the mix from the sum of the flows' enthalpy),
// pressure the lowest of the inlets, temperature and phase words left missing for a flash.
void SHS_SMIX(const kdx::Int* n, const kdx::Int* list, const kdx::Int* mix);
// Copies the whole vector of stream from into stream to.
void SHS_SSCOPY(const kdx::Int* from, const kdx::Int* to);
// A scratch material stream: *stream 0 gets a new one; its words are set to missing.
void SHS_SDUMMY(kdx::Int* stream);
// Stores the molecular weight of a stream from its component flows.
void SHS_SAVEMW(const kdx::Int* stream);
// Marks an outlet a pseudo stream: a copy of a stream inside its block, which takes nothing from
// the block, so the block's balances leave it out. The mark sits beside the stream (its vector
// has no word to spare).
void SHS_PSEUDO(const kdx::Int* stream);
// Enthalpy flow (J/s) of the stream vector at `vec` (its one mixed vector; the substream
// description is not needed): total flow x mass enthalpy x molecular weight, 0 while the
// enthalpy is not known.
void SHS_TOTENT(const kdx::Real* vec, const kdx::Int* nsub, const kdx::Int* pos, const kdx::Int* types, kdx::Real* q);
// Mass (standard-liquid-volume) fractions of the mole fractions x over the component list idx of
// n components; all zero when no component has a weight (volume).
void SHS_MASFRC(const kdx::Real* x, const kdx::Int* idx, const kdx::Int* n, kdx::Real* result);
void SHS_SLVFRC(const kdx::Real* x, const kdx::Int* idx, const kdx::Int* n, kdx::Real* result);
}

extern "C" {
// Places the streams' reference-state values again; the streams of this engine hold none.
void SHS_STRPLC(const kdx::Int* nin, const kdx::Int* nqin, const kdx::Int* inlets, const kdx::Int* nout,
                const kdx::Int* nqout, const kdx::Int* outlets);
}

namespace kdx::shs {
// Outlets of a block that leave one stage in equilibrium with each other, as the block's input
// check declared them: code 1 a single outlet, 7 a group; the number of liquid phases, the
// free-water flag, and the phase code and stream of each member.
struct EquilibriumGroup {
  Int code = 0, liquids = 0, free_water = 0;
  std::vector<Int> phases, streams;
};
const std::vector<EquilibriumGroup>& equilibrium_groups();
void clear_equilibrium_groups();
// The equilibrium point of an outlet as ZSTR_PEQPT4 stored it, and its non-equilibrium code
// (ZSTR_PEQNEQ; 0 when none). Properties are molar, in the order vapour, overall liquid, first
// liquid, second liquid. nullptr for an outlet with neither.
struct EquilibriumPoint {
  Real t = 0, p = 0, vf = 0, lf = 0;
  std::vector<Real> z, x, x1, x2, y;
  Real h[4]{}, s[4]{}, v[4]{}, mw[4]{};
  Int noneq = 0;
};
const EquilibriumPoint* equilibrium_point(Int stream);
void clear_equilibrium_points();
}  // namespace kdx::shs

extern "C" {
// Declares one outlet group (code 7: count members, phases and streams tables) or a single
// outlet (code 1: phases not read, count 1). result is 0.
void ZSTR_PEQST1(const kdx::Int* code, const kdx::Int* liquids, const kdx::Int* phases, const kdx::Int* free_water,
                 kdx::Int* result, const kdx::Int* count, const kdx::Int* streams);
// Marks outlet `stream` as leaving off equilibrium with `code` (1 efficiency or rate-based, 10
// chemistry not matched, 11 both); the first and third arguments are not read.
void ZSTR_PEQNEQ(const kdx::Int* mode, const kdx::Int* stream, const kdx::Int* unused, const kdx::Int* code);
// Stores the equilibrium point of outlet `stream`: T, P, vapour fraction, first-liquid share of
// the liquid, two scale words (not read), NC and the index list, a flag and a spare word (not
// read), the overall, liquid, first-liquid, second-liquid and vapour compositions (NC each), a
// word holding the missing marker (not read), then four-entry groups of molar enthalpies,
// entropies, volumes and molecular weights (vapour, liquid, first liquid, second liquid).
void ZSTR_PEQPT4(const kdx::Int* stream, const kdx::Real* t, const kdx::Real* p, const kdx::Real* vf,
                 const kdx::Real* lf, const kdx::Real* scale1, const kdx::Real* scale2, const kdx::Int* nc,
                 const kdx::Int* idx, const kdx::Int* flag, kdx::Real* spare, const kdx::Real* z, const kdx::Real* x,
                 const kdx::Real* x1, const kdx::Real* x2, const kdx::Real* y, const kdx::Real* missing,
                 const kdx::Real* h, const kdx::Real* s, const kdx::Real* v, const kdx::Real* mw);
}
