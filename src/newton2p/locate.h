// Where the column arrays of the Newton wrappers lie: an integer (I) or real (R) work-area array,
// an INTV (N) or REALV (V) section, at the position held in a word of a work or input-position
// record. The wrappers that hand the located arrays to the solve and to the equation-oriented
// service share one table form.
#pragma once
#include "core/types.h"

namespace kdx::cmb {

enum Src : char { I, R, N, V };
enum Rec : char { RDREAC, RDIBAS, RDWORK, WUDL03, KDXC15, RDWRK2, RDINDX, RDWRKE };
struct Arg {
  Src src;
  Rec rec;
  int word;
};

// The n arrays of the table into a[1..n] (null where the record holds no position).
void locate(const Arg* table, int n, Word** a, Int* intv, Real* realv, Int* iwork, Real* rwork);

// Request 0 of the dispatcher: the dimensions of the system (UU_RDREA2 words 1 and 2 receive NVAR
// and NNZ); its status is for the services that follow to show.
void dimensions(Int* intv, Real* realv, Int* iwork, Real* rwork, Word* kin1, Word* kin2);

inline Int* ip(Word* w) { return reinterpret_cast<Int*>(w); }
inline Real* rp(Word* w) { return reinterpret_cast<Real*>(w); }

}  // namespace kdx::cmb
