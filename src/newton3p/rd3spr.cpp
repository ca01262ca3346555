// RD3SPR: the sparsity pattern of the three-phase Newton system.
// Inputs: the layout; NNZ and NEQN of the last dimension request (the lists' lengths).
// Outputs: irow/jcol, one pair per structural nonzero in the walk's order (rows numbered from
// KDXR_RDOFFS word 2); never written past NNZ. Status: 0; 1 when the rows or entries differ
// from the dimensions ("KOLDRAX dimensions mismatch"); kNotBuilt for rows not built yet.
// Kept state: the call counter of the history trace.
#include "core/format.h"
#include "src/newton3p/newton3p.h"
#include "src/shared/layout_trace.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"

namespace kdx::rd3 {
namespace {

struct Rd3sprState {
  Int calls = 0;
};
Rd3sprState st;

class Writer : public Sink {
 public:
  Writer(const layout_walk::Tracer& t, IVec r, IVec c, Int row0) : t_(t), r_(r), c_(c), row_(row0), row0_(row0) {}
  Int nnz = 0;
  std::string unbuilt_what;
  Int rows() const { return row_ - row0_; }
  void position(Int j) override { j_ = j; }
  void eqn(const Item&) override { ++row_; }
  bool wants_entries() const override { return true; }
  void entry(Int col) override {
    ++nnz;
    if (nnz <= r_.size() && nnz <= c_.size()) r_(nnz) = row_, c_(nnz) = col;
  }
  void trace(const char* label, int level) override { t_.show(j_, label, level, row_, nnz); }
  void unbuilt(const char* what) override {
    if (unbuilt_what.empty()) unbuilt_what = what;
  }

 private:
  const layout_walk::Tracer& t_;
  IVec r_, c_;
  Int row_, row0_, j_ = 0;
};

}  // namespace

void RD3SPR(const Layout& lay, IVec irow, IVec jcol, Int nnz, Int neqn, Int& status) {
  status = 0;
  const layout_walk::Tracer tr("RD3SPR", st.calls);
  Writer w(tr, irow.size() > nnz ? IVec(irow.data(), nnz) : irow, jcol.size() > nnz ? IVec(jcol.data(), nnz) : jcol,
           lay.shape().offs_eqn);
  lay.equations(w);
  if (!w.unbuilt_what.empty()) {
    status = not_built("RD3SPR", w.unbuilt_what);
    return;
  }
  if (w.rows() == neqn && w.nnz == nnz) return;
  status = 1;
  message(name8("RD3SPR"), 2, 1, block_level(),
          {"      KOLDRAX dimensions mismatch",
           "         RD3DIM:   NEQN =" + fmt::I(neqn, 6) + "  NNZ =" + fmt::I(nnz, 7),
           "         RD3SPR:   NEQN =" + fmt::I(w.rows(), 6) + "  NNZ =" + fmt::I(w.nnz, 7)});
}

}  // namespace kdx::rd3
