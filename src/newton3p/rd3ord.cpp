// RD3ORD: the row-block vector handed to the solver: u(k) = k, made negative at the last row of
// every item's block and at the last row of all. Inputs: the layout. Output: u(1..NEQN); rows
// past its length are not written. No status, no kept state.
#include <cstdlib>

#include "src/newton3p/newton3p.h"

namespace kdx::rd3 {
namespace {

class Marks : public Sink {
 public:
  explicit Marks(IVec u) : u_(u) {}
  void position(Int j) override {
    if (j > 1) mark();
  }
  void eqn(const Item&) override { ++r_; }
  void mark() {
    if (r_ >= 1 && r_ <= u_.size()) u_(r_) = -std::abs(u_(r_));
  }

 private:
  IVec u_;
  Int r_ = 0;
};

}  // namespace

void RD3ORD(const Layout& lay, IVec u) {
  for (Int k = 1; k <= u.size(); ++k) u(k) = k;
  Marks m(u);
  lay.equations(m);
  if (u.size() >= 1) u(u.size()) = -std::abs(u(u.size()));
}

}  // namespace kdx::rd3
