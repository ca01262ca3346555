// Table generation library: heating and cooling curves of a block's exchangers. A curve is a
// sequence of flashes of one stream from its inlet state, at duties spread evenly from 0 to the
// exchanger's duty and pressures spread evenly from the inlet's to the outlet's; each point keeps
// its duty, temperature, pressure and vapour fraction. Curves are kept in memory, in the order
// they were made, for the report and for tests (docs/engine.md, "Table generation library").
#pragma once
#include <string>
#include <vector>

#include "core/record.h"

extern "C" {
#define KDX_RECORD(name, n) extern kdx::Record<n> name;
#include "engine/tgs/records.def"
#undef KDX_RECORD

// One heating or cooling curve, 54 arguments (all by address):
//  1 curve number; 2 block ID (two packed words); 3 points option: the number of intervals
//  (2 to 200; anything else gives 10); 4 to 23 further options of the curve (kept, not read);
//  24 the stream vector at the exchanger's inlet state (DMS_NCOMP word 1 components); 25 stream
//  class; 26 to 28 substream count and lists; 29 property-option record; 30 valid-phases code;
//  31 not read; 32 iteration limit; 33 flash tolerance (a value at or above the real missing
//  marker takes the library default); 34, 35 message levels; 36 to 38 outlet temperature,
//  pressure and vapour fraction; 39 duty (J/s, positive heating); 40 source code (6 reboiler,
//  7 condenser, 22 interstage heater); 41 the caller's last flash outcome; 42 to 50 not read;
//  51 heater number; 52 curve number (as 1); 53 the caller's name (six packed words); 54 not read.
// The stream vector is left as it came.
void TGS_HCVINT(const kdx::Int* curve, const kdx::Word* blockid, const kdx::Int* npoints, const kdx::Int* o4,
                const kdx::Real* o5, const kdx::Int* o6, const kdx::Int* n7, const kdx::Real* list8,
                const kdx::Int* n9, const kdx::Int* list10, const kdx::Int* o11, const kdx::Real* o12,
                const kdx::Int* o13, const kdx::Int* o14, const kdx::Int* o15, const kdx::Int* o16,
                const kdx::Int* o17, const kdx::Int* o18, const kdx::Int* o19, const kdx::Int* o20,
                const kdx::Int* o21, const kdx::Int* o22, const kdx::Int* o23, kdx::Real* stream,
                const kdx::Int* sclass, const kdx::Int* nsub, const kdx::Int* subpos, const kdx::Int* subtype,
                const kdx::Int* propopt, const kdx::Int* phases, const kdx::Int* a31, const kdx::Int* maxit,
                const kdx::Real* tol, const kdx::Int* level1, const kdx::Int* level2, const kdx::Real* tout,
                const kdx::Real* pout, const kdx::Real* vfout, const kdx::Real* duty, const kdx::Int* source,
                const kdx::Int* last, kdx::Word* wk1, kdx::Word* wk2, const kdx::Int* results, kdx::Int* intv,
                kdx::Real* realv, const kdx::Int* outlets, const kdx::Int* a48, const kdx::Int* a49,
                const kdx::Int* a50, const kdx::Int* heater, const kdx::Int* curve2, const kdx::Word* caller,
                const kdx::Int* a54);
}

namespace kdx::tgs {

struct Point {
  Real duty = 0, t = 0, p = 0, vf = 0;
  // The stream's shares in the first and the second liquid (vf + l1 + l2 = 1 at a converged
  // point); the second liquid is the curve's free water when it has one.
  Real l1 = 0, l2 = 0;
  Int status = 0;  // the flash's code (0 converged)
};

struct Curve {
  std::string block;  // the block ID, blanks trimmed
  Int number = 0, index = 0, source = 0, heater = 0;
  bool free_water = false;  // the second liquid is free water (the flash's phase code 1x)
  Real duty = 0;
  std::vector<Point> points;
};

// Every curve made since the last clear, in order.
const std::vector<Curve>& curves();
void clear_curves();
// Writes a curve to the report file as a table (the curve service does so in the report pass).
void print(const Curve& c);

}  // namespace kdx::tgs

extern "C" {
// Arranges two composition vectors so that entry i belongs to the i-th component of the list
// (direction 0) and back (direction 1). Arguments: 1, the list's count, NCOMP, the list, a work
// area, the two vectors, the direction. This engine keeps the thermosyphon compositions in list
// order already, so both directions leave the vectors as they are.
void TGS_EXPACK(const kdx::Int* one, const kdx::Int* n, const kdx::Int* ncomp, const kdx::Int* idx, kdx::Word* work,
                kdx::Real* a, kdx::Real* b, const kdx::Int* direction);
}

extern "C" {
// Column descriptors of a table of property sets (UPP_UPPNPT gives its N columns: every property
// of every set, in order). Arguments: n, the sets' pointer words, then eight integer lists of N,
// N, 4N, 2N, N, N, N and N words: the set of each column (1..n); its property (engine/upp); its
// unit entry (quantity code, phase digit, property, 0); its property name (two packed words);
// its phase type (the phase digit: 1 vapour, 2 liquid, 5 the whole fluid); its unit code (the
// report quantity code); its property code as the set keeps it; its place in its set. Then three
// real lists of N words, set to the real missing marker (this engine keeps no real data per
// column).
void TGS_UPPLOD(const kdx::Int* n, const kdx::Int* sets, kdx::Int* set_of, kdx::Int* property, kdx::Int* unit,
                kdx::Int* name, kdx::Int* phase, kdx::Int* code, kdx::Int* pcode, kdx::Int* place, kdx::Real* r1,
                kdx::Real* r2, kdx::Real* r3);

// Headings of a table of property sets. Arguments: three option words (not read), the report
// label buffer (two words, left holding the last column's unit label), a fifth option word (not
// read), N, the row length N + 1, the eight column lists of TGS_UPPLOD, n, the sets' pointer
// words, the heading area of 12 (N + 1) words and two lists of 2N + 2 and N + 1 words. Column c
// (0 the stage, 1..N the values) has words 12c + 1 .. 12c + 12 of the heading area: three lines
// of 16 characters (four packed words each), the property name, the phase (VAPOR, LIQUID,
// TOTAL) and the report unit label. The first list gets the set and the place in the set of each
// column (0 and 0 for the stage), the second each column's unit code (0 for the stage).
void TGS_TGHEAD(const kdx::Int* o1, const kdx::Int* o2, const kdx::Int* o3, kdx::Word* label, const kdx::Int* o5,
                const kdx::Int* ncol, const kdx::Int* rowlen, const kdx::Int* set_of, const kdx::Int* property,
                const kdx::Int* unit, const kdx::Int* name, const kdx::Int* phase, const kdx::Int* code,
                const kdx::Int* pcode, const kdx::Int* place, const kdx::Int* n, const kdx::Int* sets,
                kdx::Word* heading, kdx::Int* list1, kdx::Int* list2);
}
