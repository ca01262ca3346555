// RD3VTX / RD3XTV: the unknowns from the column state into x (with bounds and step scales) and
// back, one value per unknown of the walk, through the column's Values.
// Inputs: the layout, the Values, NVAR of the dimension request. Outputs: x, upper, lower, step
// (packing; clipped into the bounds when the Values ask) or the column state (unpacking). Status:
// 1 when the walk's count differs from NVAR ("KOLDRAX dimensions mismatch"); nothing past NVAR is
// read or written either way; 3 from the Values' transform check; not built for a group the
// Values cannot stand for.
// Kept state: none.
#include <algorithm>

#include "core/format.h"
#include "src/newton3p/newton3p.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"

namespace kdx::rd3 {
namespace {

class Pack : public Sink {
 public:
  Pack(Values& v, RVec x, RVec u, RVec l, RVec s, Int n) : v_(v), x_(x), u_(u), l_(l), s_(s), n_(n) {}
  Int k = 0;
  void var(const Item& it) override {
    if (++k > n_) return;
    Real x = 0, u = 0, l = 0, s = 0;
    v_.get(it, x, u, l, s);
    x_(k) = x, u_(k) = u, l_(k) = l, s_(k) = s;
  }

 private:
  Values& v_;
  RVec x_, u_, l_, s_;
  Int n_;
};

class Unpack : public Sink {
 public:
  Unpack(Values& v, RVec x, Int n) : v_(v), x_(x), n_(n) {}
  Int k = 0;
  void position(Int j) override { v_.item(j); }
  void var(const Item& it) override {
    if (++k <= n_) v_.set(it, x_(k));
  }

 private:
  Values& v_;
  RVec x_;
  Int n_;
};

void mismatch(const char* routine, Int nvar, Int k, Int& status) {
  status = 1;
  message(name8(routine), 2, 1, block_level(),
          {"      KOLDRAX dimensions mismatch", "         RD3DIM:   NVAR =" + fmt::I(nvar, 6),
           std::string("         ") + routine + ":   NVAR =" + fmt::I(k, 6)});
}

}  // namespace

void RD3VTX(const Layout& lay, Values& v, RVec x, RVec upper, RVec lower, RVec step, Int nvar, Int& status) {
  status = 0;
  v.begin_pack();
  Pack p(v, x, upper, lower, step, nvar);
  lay.variables(p);
  if (const char* what = v.unbuilt()) {
    status = not_built("RD3VTX", what);
    return;
  }
  const Int nhold = lay.positions().nhold;
  Int k = p.k;
  if (nhold > 0 && k + nhold <= nvar) {
    v.pack_holdups(nhold, k, x, upper, lower, step);
    if (const char* what = v.unbuilt()) {
      status = not_built("RD3VTX", what);
      return;
    }
  } else {
    k += nhold;
  }
  if (v.clip())
    for (Int i = 1; i <= std::min(nvar, p.k); ++i) x(i) = std::max(lower(i), std::min(upper(i), x(i)));
  if (k != nvar) mismatch("RD3VTX", nvar, k, status);
}

void RD3XTV(const Layout& lay, Values& v, RVec x, Int nvar, Int& status) {
  status = 0;
  v.begin_unpack(x);
  Unpack u(v, x, nvar);
  lay.variables(u);
  const Int nhold = lay.positions().nhold;
  Int k = u.k;
  if (nhold > 0 && k + nhold <= nvar && !v.unbuilt()) v.unpack_holdups(nhold, k, x);
  else k += nhold;
  if (const char* what = v.unbuilt()) {
    status = not_built("RD3XTV", what);
    return;
  }
  // The transform check comes before the count check: a mismatch is never hidden by status 3.
  status = v.end_unpack();
  if (const char* what = v.unbuilt()) {
    status = not_built("RD3XTV", what);
    return;
  }
  if (k != nvar) mismatch("RD3XTV", nvar, k, status);
}

}  // namespace kdx::rd3
