// Numerical library: scalar root finders, fixed-point and quasi-Newton steps, dense and sparse
// linear algebra, Newton solvers and continuation. Every entry takes pointers, as the model
// calls it; integers are 8-byte words. The protocols are described in docs/numerics.md.
#pragma once
#include "engine/numerics/records.h"

extern "C" {

// ---- scalar and small problems -----------------------------------------------------------

// Scalar root finder by reverse communication on x -> y(x). The caller evaluates y at x and
// calls again; count is advanced on every call, a returned count <= 0 means the finder
// restarted (no usable model). Setting count to 0 restarts it. b, c: the model x = a + b*y +
// c*y*y; |(2*c*y + b)*y| estimates the distance to the root. w1..w11 are state words the caller
// keeps; step is the length of the first probing step.
void ZMTH_FCON(kdx::Int* count, kdx::Real* x, const kdx::Real* y, kdx::Real* b, kdx::Real* c,
               kdx::Real* w1, kdx::Real* w2, kdx::Real* w3, kdx::Real* w4, kdx::Real* w5,
               kdx::Real* w6, kdx::Real* w7, kdx::Real* w8, kdx::Real* w9, kdx::Real* w10,
               kdx::Real* w11, kdx::Real* step);

// Scales v(1..n) to unit sum in place and returns the sum before scaling. A sum that is not
// positive and finite gives every entry 1/n.
kdx::Real ZMTH_NORM1(const kdx::Int* n, kdx::Real* v);

// Tridiagonal solve. coef holds 3n-2 reals: n-1 sub-diagonal entries (word j: row j+1), n
// diagonal entries, n-1 super-diagonal entries (word j: row j); rhs (n) receives the solution.
void ZMTH_TRIDIA(const kdx::Int* n, const kdx::Real* coef, kdx::Real* rhs);

// Dense solve A x = b with partial pivoting: a (lda x n, column-major) is overwritten by its LU
// factors, b by x, ipvt (n 8-byte words, integer or real work) by the pivot rows.
void ZMTH_LINEQ(kdx::Real* a, const kdx::Int* n, const kdx::Int* lda, kdx::Real* b, void* ipvt);
// Re-solve with the factors and pivots a previous ZMTH_LINEQ left.
void ZMTH_LINEQ1(kdx::Real* a, const kdx::Int* n, const kdx::Int* lda, kdx::Real* b, void* ipvt);

// Dogleg trust-region step by reverse communication (dense). mode 1: first trial s of an
// iteration from the Newton step p, the residual r and the Jacobian jac; mode 2: r holds the
// residual at x (= base + s), answer 0 accepts, 1 rejects (x is then put back to the base and
// the radius shrunk); mode 3: next trial from the base. counter: trials of this iteration.
void ZMTH_DOGLG1(const kdx::Int* n, const kdx::Int* nn, kdx::Real* x, const kdx::Real* p,
                 kdx::Real* s, const kdx::Real* r, const kdx::Real* jac, const kdx::Real* jcopy,
                 kdx::Real* radius, kdx::Int* counter, const kdx::Int* mode, kdx::Int* answer);

// ---- sparse factorisation reset at the end of a block run ----------------------------------
void ZMTH_MA28BK();
void ZMTH_MA30BK();
}

namespace kdx::numerics {
// Forget the state kept between calls (for tests).
void reset_doglg1();
}
