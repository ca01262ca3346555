// LOG3X: the inner-loop vector of the three-phase inside-out method: logarithms of the base and
// stage stripping factors, the top-product variable, the column fractions, the stage liquid
// fractions and the extra draw values. Pack builds the vector, unpack writes it back into the column
// within the limits that keep it physical, residual measures one iteration's change.
//
// In:     pack/unpack/residual flags (lowest bit; first found set acts); the column values;
//         TPSR_RD3X1 words 15, 17, 20, 21; rd3x2::RDV, FTOT, VMIN, FREST; uurc7::MINFLOW;
//         dmsw::FLOOR; uurc1::NUNK (the vector length the set-up counted).
// Out:    pack: x; unpack: the column values, rd3x2::RDV, LDV, RR, SPEC2, BR, clamped entries of x;
//         residual: d (column value minus x) and the root-mean-square error.
// Status: none: the unpack limits are the only protection.
// Kept:   none.
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/threephase/threephase.h"
#include "src/threephase/vector_read.h"

namespace kdx {

namespace {

// The column values the vector stands for.
struct Inner {
  Real& kb;
  RVec sf;
  Real& v;
  IVec kind;
  RVec f1, f2;
  IVec xflag;
  RVec xval;
};

Real top_scale() { return KDXR_RD3X2.r(15); }

// The top-product variable is held at its lower bound before it is read, so that pack and
// residual see the same value.
void raise_top(Inner& c) { c.v = std::max(c.v, KDXR_RD3X2.r(19)); }

// Pack and residual read the same values: pack stores them, residual their difference.
struct Read : VectorRead {
  void base(Inner& c) { put(std::log(c.kb)); }
  void stage(Inner& c, Int j) { put(std::log(c.sf(j))); }
  void top(Inner& c) {
    raise_top(c);
    put(std::log(c.v / top_scale()));
  }
  void word(Int w) { put(KDXR_RD3X2.r(w)); }
  void fraction(Inner& c, Int j) { put(c.kind(j) == 2 ? c.f2(j) : c.f1(j)); }
  void extra(Inner& c, Int j) { put(std::log(c.xval(j))); }
};

// Unpack: each kind of entry has its own limit.
struct Write {
  RVec x;
  Real b;      // |ln r|: the clamp of the logarithmic entries
  Real r;      // margin of the distillate fraction
  Real shift;  // ln of the top scale when the distillate fraction is in use
  Int pos = 0;
  void base(Inner& c) { c.kb = std::exp(std::clamp(x(++pos), -b - shift, b - shift)); }
  void stage(Inner& c, Int j) {
    const Real v = x(++pos);
    c.sf(j) = std::exp(std::copysign(std::min(std::abs(v), b), v));
  }
  void top(Inner& c) {
    Real& e = x(++pos);
    const Real lo = KDXR_RD3X2.r(19), hi = KDXR_RD3X2.r(20);
    const Real v = std::exp(std::min(e, b)) * top_scale();
    c.v = std::clamp(v, lo, hi);
    if (c.v != v || c.v == lo || c.v == hi || e >= b) e = std::log(c.v / top_scale());
  }
  void word(Int w) {
    const Real v = x(++pos);
    if (w == 1) {
      KDXR_RD3X2.r(1) = std::clamp(v, r, 1.0 - r);
      KDXR_RD3X2.r(2) = 1.0 - KDXR_RD3X2.r(1);
    } else {
      KDXR_RD3X2.r(w) = v;
      KDXR_RD3X2.r(13) = v;
    }
  }
  void fraction(Inner& c, Int j) {
    Real& e = x(++pos);
    e = std::clamp(e, 0.0, 1.0);
    const Int code = c.kind(j);
    if (code == 2 || code == 3) c.f2(j) = e;
    if (code != 2) c.f1(j) = e;
  }
  void extra(Inner& c, Int j) { c.xval(j) = std::exp(x(++pos)); }
};

// The one walk over the layout that pack, unpack, residual and the length count share.
template <class Action>
void walk(Inner& c, Action& act) {
  const Int n = TPSR_RD3X1.i(rd3x1::NSTG);
  act.base(c);
  for (Int j = 2; j <= n; ++j) act.stage(c, j);
  if (TPSR_RD3X1.on(15)) act.top(c);
  if (TPSR_RD3X1.i(17) > 1) act.word(1);
  if (TPSR_RD3X1.i(20) > 1) act.word(3);
  if (TPSR_RD3X1.i(21) > 1) act.word(25);
  for (Int j = 1; j <= n; ++j)
    if (c.kind(j) != 0) act.fraction(c, j);
  for (Int j = 2; j <= n; ++j)
    if (c.xflag(j) != 0) act.extra(c, j);
}

struct Count {
  Int pos = 0;
  void base(Inner&) { ++pos; }
  void stage(Inner&, Int) { ++pos; }
  void top(Inner&) { ++pos; }
  void word(Int) { ++pos; }
  void fraction(Inner&, Int) { ++pos; }
  void extra(Inner&, Int) { ++pos; }
};

}  // namespace

Int log3x_length(IVec kind, IVec xflag) {
  Real kb = 1.0, v = 1.0;
  Inner c{kb, RVec(), v, kind, RVec(), RVec(), xflag, RVec()};
  Count n;
  walk(c, n);
  return n.pos;
}

void LOG3X(const Int& pack, const Int& unpack, const Int& residual, Real& kb, RVec sf, RVec x, RVec d, Real& error,
           Real& v, IVec kind, RVec f1, RVec f2, IVec xflag, RVec xval) {
  Inner c{kb, sf, v, kind, f1, f2, xflag, xval};
  if (on(pack)) {
    Read act{{x, d, false}};
    walk(c, act);
  } else if (on(unpack)) {
    const Real r = UU_KDXRC7.r(27);
    const Real shift = KDXR_RD3X2.r(1) > DMS_RGLOB.r(dmsw::FLOOR) ? std::log(top_scale()) : 0.0;
    Write act{x, std::abs(std::log(r)), r, shift};
    walk(c, act);
  } else if (on(residual)) {
    Read act{{x, d, true}};
    walk(c, act);
    const Int n = UU_KDXRC1.i(uurc1::NUNK);
    error = n > 0 ? std::sqrt(act.sum / n) : 0.0;
  }
}

}  // namespace kdx
