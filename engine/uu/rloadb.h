// Heat-load descriptions of a column's outlet heat streams: the unit-operation utility library
// keeps, per heat stream, the state of the stage whose duty it carries, so that the flowsheet can
// describe the heat the stream delivers (its heat-load points, when the stream asks for them).
#pragma once
#include <vector>

#include "core/types.h"

extern "C" {
// The number of heat-load points an outlet heat stream asks for. Streams in this engine ask for
// none: 0.
kdx::Int UU_NPLODS(const kdx::Int* stream);
// The heat-load description of outlet heat stream `stream` from the stage profiles (T, P, X, Y,
// L, V, U, W by stage, NC components through the index list), the eight heat-load options
// (two integers, a real, an integer, three reals, a real), the stream's stage, its option record
// and whether it asks for points. The description keeps the stage's temperature and pressure,
// the stream's duty (word 1 of its vector at `offset`) and the options; the remaining arguments
// (the block's records and work areas) are not read.
void UU_RLOADB(const kdx::Real* t, const kdx::Real* p, const kdx::Real* x, const kdx::Real* y, const kdx::Real* l,
               const kdx::Real* v, const kdx::Real* u, const kdx::Real* w, const kdx::Int* nc, const kdx::Int* idx,
               const kdx::Int* opt1, const kdx::Int* opt2, const kdx::Real* opt3, const kdx::Int* opt4,
               const kdx::Real* opt5, const kdx::Real* opt6, const kdx::Real* opt7, const kdx::Real* opt8,
               const kdx::Int* stream, const kdx::Word* arg2, const kdx::Int* blkctl, const kdx::Int* nstg,
               const kdx::Int* offset, const kdx::Int* stage, const kdx::Int* propopt, const kdx::Int* maxfl,
               const kdx::Real* tol, const kdx::Int* c32, const kdx::Real* a3, const kdx::Real* a2,
               const kdx::Real* a6, kdx::Real* work, const kdx::Int* points, const kdx::Int* phases);
// The stage duties (NSTG, then the pumparounds'), the subcooling duty and the stage temperatures
// of a block whose utilities take its duties (INTV word 964 positive), with its outlet list. This
// engine's column input names no utilities; the hand-over is kept as it came.
void UU_RFACLD(const kdx::Int* intv, const kdx::Int* outlets, const kdx::Int* nstg, const kdx::Real* q,
               const kdx::Real* qsub, const kdx::Real* t, const kdx::Int* blkctl, const kdx::Word* arg2,
               kdx::Real* rwork, kdx::Int* iwork);
}

namespace kdx::uu {
struct HeatLoad {
  Int stage = 0, phases = 0, points = 0;
  Real t = 0, p = 0, duty = 0;
  Int opt1 = 0, opt2 = 0, opt4 = 0;
  Real opt3 = 0, opt5 = 0, opt6 = 0, opt7 = 0, opt8 = 0;
};
// The description kept for an outlet heat stream (nullptr when none was built).
const HeatLoad* heat_load(Int stream);
// The last duty hand-over: the NSTG stage duties, the subcooling duty, the stage temperatures.
struct DutyHandover {
  Int calls = 0;
  std::vector<Real> q, t;
  Real qsub = 0;
};
const DutyHandover& duty_handover();
void clear_heat_loads();
}  // namespace kdx::uu
