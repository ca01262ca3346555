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

// Bounded scalar root finder by reverse communication. params: lower and upper bound of x,
// tolerance on x, tolerance on |f|, first step length, (unused). state 1 starts with f at x;
// a positive state asks for f at the new x; 0 done (x the point last evaluated), -1 no sign
// change over the interval, -2 non-finite residual. One search at a time.
void ZMTH_ROOTFM(kdx::Int* state, kdx::Real* x, const kdx::Real* f, kdx::Real* params);

// One-dimensional minimisation by reverse communication (see docs/numerics.md): mode 0 starts
// at x with f; 1, 2, 3 ask for f at x; 0 ends with x the best point; negative: failure.
void ZMTH_SEARCH(kdx::Int* mode, kdx::Real* x, const kdx::Real* f, const kdx::Real* tx,
                 const kdx::Real* tf, const kdx::Real* a, const kdx::Real* b, kdx::Real* work);

// Euclidean norm of v(1), v(1+stride), ... (stride 0 or 1: contiguous), overflow-safe.
kdx::Real ZMTH_JQ2NRM(const kdx::Int* n, const kdx::Int* stride, const kdx::Real* v);
// result := sum x(i)·w(i) (mean molecular weight from mole fractions and weights).
void ZMTH_WTAVG(const kdx::Int* n, const kdx::Real* x, const kdx::Real* w, kdx::Real* result);

// Natural cubic spline through k points (ordinates first, then strictly increasing abscissae);
// m (k words) receives the knot second derivatives.
void ZMTH_SPLINE(const kdx::Int* k, const kdx::Real* y, const kdx::Real* x, kdx::Real* m,
                 const kdx::Int* option);
// value := the spline at t; hint: the caller's interval word (0 at first).
void ZMTH_SPLFN2(const kdx::Int* k, const kdx::Real* t, const kdx::Real* x, const kdx::Real* y,
                 const kdx::Real* m, kdx::Real* value, kdx::Int* hint);

// Bounded Wegstein step on x = g(x) with d = g(x) - x (see docs/numerics.md).
void ZMTH_BNDWG1(const kdx::Int* iter, const kdx::Int* first, const kdx::Int* n, kdx::Real* x,
                 kdx::Real* xold, kdx::Real* d, kdx::Real* dold, kdx::Real* err, kdx::Int* accept,
                 const kdx::Real* factor, const kdx::Real* qbound);

// In-place inverse of a (lda x n) by Gauss-Jordan with partial pivoting; ipiv n integers and
// work n reals of scratch. ierr 0, or the column (1-based) without a usable pivot.
void ZMTH_MB01CD(kdx::Real* a, const kdx::Int* n, const kdx::Int* lda, kdx::Int* ipiv, kdx::Real* work,
                 kdx::Int* ierr);

// ---- sparse linear algebra (see docs/numerics.md for the codes) ----------------------------

// Analyse the pattern of the nz coordinate entries (a, irn, icn; duplicates summed, explicit
// zeros kept as structure) and factorise with pivot threshold u. ikeep (at least 3 words, the
// pivot sequence kept between calls) receives the handle of the factorisation.
void ZMTH_MA28AD(const kdx::Int* n, const kdx::Int* nz, kdx::Real* a, const kdx::Int* licn, kdx::Int* irn,
                 const kdx::Int* lirn, kdx::Int* icn, const kdx::Real* u, kdx::Int* ikeep, kdx::Int* iw,
                 kdx::Real* w, kdx::Int* iflag);
// New values (a at ivect, jvect) on the analysed pattern with the kept pivot order.
void ZMTH_MA28BD(const kdx::Int* n, const kdx::Int* nz, kdx::Real* a, const kdx::Int* licn,
                 const kdx::Int* ivect, const kdx::Int* jvect, const kdx::Int* icn, kdx::Int* ikeep,
                 kdx::Int* iw, kdx::Real* w, kdx::Int* iflag);
// Solve with the kept factors: mtype 1 A x = b, otherwise A^T x = b; rhs receives x.
void ZMTH_MA28CD(const kdx::Int* n, const kdx::Real* a, const kdx::Int* licn, const kdx::Int* icn,
                 const kdx::Int* ikeep, kdx::Real* rhs, kdx::Real* w, const kdx::Int* mtype);
// Reset of the kept factorisations at the end of a block run.
void ZMTH_MA28BK();
void ZMTH_MA30BK();

// Newton-step solve in the work area SW (integer and real views of the same words), options
// from ZMTH_SPOPT1/ZMTH_SPOPT2.
void ZMTH_CONTRL(kdx::Int* swi, kdx::Real* swr, const kdx::Int* len, const kdx::Int* nvar,
                 const kdx::Int* nnz, kdx::Int* ierr);

// ---- nonlinear systems ------------------------------------------------------------------------

// Damped Newton by reverse communication (see docs/numerics.md for every argument and code).
// request (55): 1 starts a solve; on return 2..5 ask for the residuals f at x (x may be
// rewritten by the caller while it evaluates), 6 for the Jacobian at x (whose residuals were
// the last evaluated), 0 converged, -1 iteration limit, -2 diverging / no progress, -3 unknowns
// stay on their bounds, -4 bad Jacobian structure, -5 numerically singular Jacobian, -6 lack of
// storage, -7 structurally singular Jacobian.
#define KDX_NSOLVE_ARGS                                                                              \
  const kdx::Int *n, const kdx::Int *nnz, const kdx::Int *o3, const kdx::Int *o4, const kdx::Int *o5, \
      kdx::Real *x, kdx::Real *upper, kdx::Real *lower, kdx::Real *maxstep, kdx::Real *v10,           \
      kdx::Real *f, const kdx::Int *rows, const kdx::Int *cols, kdx::Real *jac, const kdx::Int *order, \
      kdx::Int *i16, kdx::Int *i17, kdx::Int *i18, kdx::Int *i19, kdx::Int *i20, kdx::Real *r21,       \
      kdx::Real *r22, kdx::Real *r23, kdx::Real *w24, kdx::Real *w25, kdx::Real *w26, kdx::Real *w27,  \
      kdx::Real *w28, const kdx::Real *tol, const kdx::Real *divergence, const kdx::Real *tol2,       \
      const kdx::Real *radius_factor, kdx::Real *err, kdx::Real *r34, const kdx::Real *rglob,         \
      const kdx::Int *worklen, const kdx::Int *maxit, const kdx::Int *maxtrials,                      \
      const kdx::Int *bound_limit, kdx::Int *iter, kdx::Int *i41, const kdx::Int *mode, kdx::Int *i43, \
      kdx::Int *reuse, kdx::Int *i45, kdx::Int *i46, const kdx::Int *print, const kdx::Int *storage,  \
      const kdx::Int *scaling, kdx::Int *i50, kdx::Int *i51, const kdx::Int *imiss,                   \
      const kdx::Int *unit, const kdx::Int *imiss2, kdx::Int *request
void ZMTH_NSOLVE(KDX_NSOLVE_ARGS);
// The same with the caller's equation scale factors in argument 22 (used when scaling is 3)
// and three more: a copy of the integer missing marker, a word not read, and an information
// block of at least 7 integers (iterations, residual and Jacobian evaluations, factorisations,
// line-search and dogleg trials, final code).
void ZMTH_NSOLVE2(KDX_NSOLVE_ARGS, const kdx::Int* imiss3, const kdx::Int* w57, kdx::Int* info);
// code 1 puts the solve in progress aside (keyed by the first area), code 2 brings it back.
void ZMTH_NSLSAV(const kdx::Int* code, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6);

// ---- dogleg with a sparse Jacobian, quadratic program, continuation, column grouping --------

// Dogleg step by reverse communication with the Jacobian as coordinate lists: modes as
// ZMTH_DOGLG1 (1 first trial, 2 judge the trial whose residuals f now hold, 3 next trial); the
// step is left in s; accept 0 keeps the trial, 1 rejects it (x put back to the base).
void ZMTH_DOGLG2(const kdx::Int* n, const kdx::Int* nnz, kdx::Real* x, const kdx::Real* p, kdx::Real* s,
                 const kdx::Real* f, const kdx::Int* rows, const kdx::Int* cols, const kdx::Real* jac,
                 kdx::Real* work, kdx::Real* radius, kdx::Int* counter, const kdx::Int* mode, kdx::Int* accept);

// Minimiser d of 1/2 d'Hd - g'd with lo <= d <= hi, H (ldh x n) symmetric positive
// semidefinite, possibly singular. nfree: the variables not held at a bound. res 0; -1 the
// objective is unbounded below; -2 iteration limit. work1, work2 are not used.
void ZMTH_QUADPR(const kdx::Int* n, const kdx::Real* h, const kdx::Int* ldh, const kdx::Real* g,
                 const kdx::Real* lo, const kdx::Real* hi, kdx::Real* d, kdx::Int* res, kdx::Real* work1,
                 kdx::Int* nfree, kdx::Real* work2);

// Arc-length continuation of the Newton homotopy, held inside the bounds of x (see docs/numerics.md).
void FCONT_SETPARAM(const char* name, const kdx::Int* kind, const kdx::Int* ival, const kdx::Real* rval,
                    kdx::Int* ipar, kdx::Real* rpar, kdx::Int* status, const kdx::Int* len);
void FCONT_GETINFO(const kdx::Int* k1, const kdx::Int* k2, const char* name, kdx::Int* w4, kdx::Int* value,
                   kdx::Int* status, const kdx::Int* len);
void FCONT_SOLVE(kdx::Int* req, const kdx::Int* c2, const kdx::Int* c3, const kdx::Int* c4, kdx::Int* result,
                 const kdx::Int* n, kdx::Real* x, kdx::Real* lam, const kdx::Real* f, const kdx::Int* nnz,
                 const kdx::Int* rows, const kdx::Int* cols, const kdx::Int* n13, const kdx::Real* jac,
                 const kdx::Int* attr, const kdx::Int* ipar, const kdx::Real* rpar, kdx::Int* blk18,
                 kdx::Real* blk19, const kdx::Real* lower, const kdx::Real* upper, kdx::Real* w22,
                 kdx::Real* w23, kdx::Real* r24, kdx::Real* r25, kdx::Real* r26, kdx::Real* r27,
                 kdx::Real* r28, kdx::Real* r29, kdx::Real* r30, kdx::Int* iview, const kdx::Int* worklen,
                 kdx::Real* work);

// Greedy column colouring of a Jacobian pattern for finite differences (see docs/numerics.md).
void ZVOGRP(const kdx::Int* neqn, const kdx::Int* nvar, const kdx::Int* nnz, kdx::Int* rows,
            const kdx::Int* cols, kdx::Int* group, kdx::Int* ngroup, kdx::Int* maxrow, kdx::Int* status,
            kdx::Int* iwork, kdx::Int* colptr, kdx::Int* iwork2, const kdx::Int* worklen);
}

namespace kdx::numerics {
// Forget the state kept between calls (for tests).
void reset_doglg1();
void reset_rootfm();
void reset_contrl();
void reset_nsolve();
void reset_doglg2();
void reset_fcont();
}
