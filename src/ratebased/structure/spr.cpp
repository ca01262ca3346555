// VTF_RD3SPR: the Jacobian pattern of the rate-based Newton system, one (row, column) pair per
// structural nonzero in row order, the order in which the Jacobian writes its values; Scales::read,
// the scales and limits of the packed unknowns from their records.
//
// In:     the layout; NEQN and NNZ of the dimension request.
// Out:    IROW, JCOL (never past NNZ), through UU_NEXTNZ and UU_VNEXTNZ.
// Status: 1 with the three-line count message when rows or entries differ from NEQN/NNZ; the
//         not-built status when rows of the walk have no entries yet.
// Kept:   the call counter of the history trace.
#include <algorithm>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/uu/nextnz.h"
#include "src/shared/layout_trace.h"
#include "src/ratebased/structure/structure.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"

namespace kdx::vt {
namespace {

struct Kept {
  Int calls = 0;
};
Kept kept;

class Pattern : public Sink {
 public:
  Pattern(const layout_walk::Tracer& t, Int nnz, IVec irow, IVec jcol, Int row0)
      : t_(t), nnz_(nnz), irow_(irow), jcol_(jcol), row_(row0) {}
  void position(Int j) override { j_ = j; }
  void eqn(const Item&) override { ++row_, ++rows; }
  bool wants_entries() const override { return true; }
  // Registered through the utility library; past the room of the lists only counted, for the
  // mismatch message.
  void entry(Int c) override {
    if (n < room())
      UU_NEXTNZ(&n, irow_.data(), jcol_.data(), &row_, &c);
    else
      ++n;
  }
  void run(Int first, Int cnt) override {
    if (n + cnt <= room())
      UU_VNEXTNZ(&n, irow_.data(), jcol_.data(), &row_, &first, &cnt);
    else
      n += cnt;
  }
  void trace(const char* label, int level) override { t_.show(j_, label, level, row_, n); }
  void unbuilt(const char* what) override {
    if (missing.empty()) missing = what;
  }
  Int n = 0, rows = 0;
  std::string missing;

 private:
  Int room() const { return std::min({nnz_, irow_.size(), jcol_.size()}); }
  const layout_walk::Tracer& t_;
  Int nnz_;
  IVec irow_, jcol_;
  Int row_, j_ = 0;
};

}  // namespace

void VTF_RD3SPR(const Layout& lay, Int nnz, IVec irow, IVec jcol, Int neqn, Int& status) {
  const layout_walk::Tracer tr("VTF_RD3SPR", kept.calls);
  Pattern p(tr, nnz, irow, jcol, lay.shape().offs_eqn);
  lay.equations(p);
  if (p.rows != neqn || p.n != nnz) {
    status = 1;
    message(name8("VTRD3SPR"), 2, 1, block_level(),
            {"      Vantrel dimensions mismatch",
             "         VTF_RD3DIM:   NEQN =" + fmt::I(neqn, 6) + "  NNZ =" + fmt::I(nnz, 7),
             "         VTF_RD3SPR:   NEQN =" + fmt::I(p.rows, 6) + "  NNZ =" + fmt::I(p.n, 7)});
    return;
  }
  if (!p.missing.empty()) status = not_built("VTF_RD3SPR", p.missing);
}

Scales Scales::read() {
  Scales s;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  // A scale that is 0 or not given would divide by zero: such a scale is 1.
  const auto usable = [&](Real v) { return dms::positive_below_marker(v, miss) ? v : 1.0; };
  s.F = usable(DU_RDREA4.r(3)), s.H = usable(DU_RDREA4.r(4)), s.RT = usable(DU_RDREA4.r(5));
  s.DT = usable(DU_RDREA4.r(13)), s.P = usable(DU_RDREA4.r(15)), s.MV = usable(DU_RDREA4.r(18));
  s.RR = DU_RDREA4.r(16) > 0 ? DU_RDREA4.r(16) : miss;
  s.BR = DU_RDREA4.r(17) > 0 ? DU_RDREA4.r(17) : miss;
  for (int k = 1; k <= 9; ++k) s.S[k] = usable(VTF_VTSCAL.r(k));
  s.tmax = DMS_RGLOB.r(dmsw::TUPPER) > 0 ? DMS_RGLOB.r(dmsw::TUPPER) : 5000.0;
  s.tmin = DMS_RGLOB.r(dmsw::TLOWER) > 0 ? DMS_RGLOB.r(dmsw::TLOWER) : 10.0;
  s.ex = 1000 * usable(KDXR_KDXRC5.r(kdxrc5::FTOT)), s.kx = 1.0e6 * usable(KDXR_KDXRC5.r(kdxrc5::FTOT));
  s.tl = int(VT_VTGPAR.i(vtgpar::XTRANS)), s.tv = int(VT_VTGPAR.i(vtgpar::YTRANS));
  s.floor_l = VTF_VTPRNT.i(vtprnt::LFILM_RX) > 0, s.floor_v = VTF_VTPRNT.i(vtprnt::VFILM_RX) > 0;
  return s;
}

}  // namespace kdx::vt
