// User property parameter library: property sets, each a list of properties with the phase each
// is taken in, kept as blocks of the data store, and their evaluation at a stream state.
#pragma once
#include <string_view>
#include <vector>

#include "core/types.h"

namespace kdx::upp {

// Properties a set can hold (the number stored in the property's block).
enum Property : int {
  TEMP = 1,   // K
  PRES,       // N/m2
  VFRAC,      // molar vapour fraction of the state
  MW,         // kg/kmol of the composition
  MOLEFLOW,   // kmol/s
  MASSFLOW,   // kg/s
  TBUBBLE,    // K, bubble point of the composition at the state's pressure
  TDEW,       // K, dew point
  RHOMX,      // kg/m3 of the phase (or of the mixture of both phases)
  HMX,        // J/kg of the phase (or of the mixture)
};

// Phase digit of a property: vapour, liquid or the whole mixture.
enum PhaseDigit : int { VAPOUR = 1, LIQUID = 2, TOTAL = 5 };

struct Entry {
  int property = 0;
  int phase = TOTAL;
};

// Property by name ("TBUBBLE"), 0 when there is none of that name.
int property_named(std::string_view name);
const char* property_name(int property);
// Report quantity code of a property's values (22 temperature, 20 pressure, 11 mole flow, 10 mass
// flow, 38 mass density, 40 mass enthalpy, 0 a number).
Int quantity_code(int property);

// A located set's properties in order: (phase digit, property) of each; empty when the pointer
// word names no set.
std::vector<Entry> entries_of(Int set);

// Lays out a property set in the data store; its pointer word (for DMS_LOCATI), 0 when the store
// is full. Block of the set: word 4 the number of properties, word 7 the pointer word of a block
// holding the report quantity code of the first property, word 15 the pointer word of a block
// holding the offset of that property's descriptor (quantity code, phase digit, property, 0),
// from word 24 the pointer words of the properties' blocks. Block of a property: word 1 its code (the phase digit in the tens), word
// 2 its property number.
Int define(const std::vector<Entry>& entries);

}  // namespace kdx::upp

extern "C" {

// Dimensions of the table of n property sets: N the number of value columns (every property of
// every set, in order) and four counts the library reads back in UPP_UPACKI: the number of sets,
// N again, and two words this engine sets to 0. A pointer word that names no set adds nothing.
void UPP_UPPNPT(const kdx::Int* n, const kdx::Int* sets, kdx::Int* ncol, kdx::Int* c1, kdx::Int* c2,
                kdx::Int* c3, kdx::Int* c4);

// One value of a property-set column from SI into report units: the column's quantity code and
// four-word unit entry (TGS_UPPLOD), the value, the converted value, the unit label (two words),
// the format word and the sixth word (not read), a second label buffer (the label again). The
// real missing marker passes unchanged.
void UPP_UPPCON(const kdx::Int* code, const kdx::Int* unit, const kdx::Real* value, kdx::Real* converted,
                kdx::Word* label, const kdx::Int* format, const kdx::Int* sixth, kdx::Word* label2);

// Evaluation of the properties of n property sets at a state, 43 arguments; the values are in
// argument 40, one per column (argument 10 columns: the sets' properties in order, as UPP_UPPNPT
// counts them; a design-spec evaluation asks for one, the first property of its set). Read: 2 and
// 3 the count and pointer words of the sets; 11, 12 T and P; 13, 14 vapour and liquid
// fraction; 17 the stream vector (its total flow behind the DMS_NCOMP components); 22 the
// property options of the state; 30, 31 the component count and list; 32 the state's
// composition, 33 its liquid and 36 its vapour composition (read only when the state has both
// phases). A set that cannot be located, an
// unknown property or a failed property call gives the real missing marker in its columns.
// A material with crystals (a liquid drawn with the solids it carries): its composition (32)
// lists the solid components too, the flow is the whole material's, and the solid fraction is
// read from the composition (argument 16 is not read). The properties of the whole (phase digit
// 5) count the crystals: flows, molar weight, density (the fluid's and the crystals' volumes),
// enthalpy (the crystals' pure enthalpies), the vapour fraction of the whole; bubble and dew
// points are the fluid's. A phase's properties are the fluid phase's alone, its flow the phase's
// share of the fluid.
void UPP_UPACKI(const kdx::Int* a1, const kdx::Int* a2, const kdx::Int* set, const kdx::Int* flag_a,
                const kdx::Int* flag_b, const kdx::Int* a6, const kdx::Int* a7, kdx::Int* a8, const kdx::Int* a9,
                const kdx::Int* a10, const kdx::Real* t, const kdx::Real* p, const kdx::Real* vf,
                const kdx::Real* lf, const kdx::Real* l1frac, const kdx::Real* sfrac, const kdx::Real* stream,
                const kdx::Int* a18, const kdx::Int* nsub, const kdx::Int* subtypes, const kdx::Int* sublocs,
                const kdx::Int* propopt, const kdx::Int* a23, const kdx::Int* option, kdx::Int* a25,
                const kdx::Int* imiss, const kdx::Real* rmiss, const kdx::Int* level, const kdx::Int* a29,
                const kdx::Int* nc, const kdx::Int* idx, const kdx::Real* z, const kdx::Real* x,
                const kdx::Real* x1, const kdx::Real* x2, const kdx::Real* y, const kdx::Real* xs,
                const kdx::Real* a38, const kdx::Int* a39, kdx::Real* result, kdx::Real* a41, kdx::Real* a42,
                kdx::Word* kdxcpp);
}

extern "C" {
// Property-set values of a liquid at T, P for a list of requests, 30 arguments: T, P, four
// option words, NC, the component list, a word, the liquid mole fractions six times (the fifth
// and sixth copies not read), the real missing marker, the property option set, two words of the
// caller, the request lists (property codes, component numbers, request numbers), the request
// count, two words, the results (one per request) and four words. Codes: 6 the ratio of the
// liquid's apparent to its true flow, 2 the apparent mole fraction of the component (a
// simulation component number); this engine's chemistry-free liquids make them 1 and the mole
// fraction itself. Other codes give the real missing marker.
void UPP_PPAPP(const kdx::Real* t, const kdx::Real* p, const kdx::Int* a3, const kdx::Int* a4, const kdx::Int* a5,
               const kdx::Int* a6, const kdx::Int* nc, const kdx::Int* idx, const kdx::Int* a9, const kdx::Real* x,
               const kdx::Real* x11, const kdx::Real* x12, const kdx::Real* x13, const kdx::Real* x14,
               const kdx::Real* x15, const kdx::Real* rmiss, const kdx::Int* opt, const kdx::Word* w1,
               const kdx::Word* w2, const kdx::Int* codes, const kdx::Int* comps, const kdx::Int* numbers,
               const kdx::Int* nreq, const kdx::Int* a24, const kdx::Int* a25, kdx::Real* results,
               const kdx::Int* a27, const kdx::Int* a28, const kdx::Int* a29, const kdx::Int* a30);
}
