// VTF_RD3DIM: dimensions of the rate-based Newton system, the first request of every pass; the
// block index (VTIXIN/VTIXOF) and the order vector (VTMARK) over the positions it fixes.
//
// In:     the layout (counts, switches, column lists).
// Out:    NVAR, NEQN, NNZ (the entries the pattern writes, counted by the very walk that writes
//         them); KDXR_RDEXT1 words 3-6 and 10, KDXR_RDEXT2, KDXR_RDPVAR, KDXR_RDREA9 word 31,
//         KDXR_RVFLOW words 2-16.
// Status: 0; 1 (with its message) when a sump liquid of a divided sump has no draw to the other
//         sump, so the reversible flow cannot be balanced; the not-built status (with its
//         message) when the walk meets rows whose entries are not built yet.
// Kept:   the call counter of the history trace.
#include <algorithm>

#include "src/shared/layout_trace.h"
#include "src/ratebased/structure/structure.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"

namespace kdx::vt {
namespace {

struct Kept {
  Int calls = 0;
};
Kept kept;

class Dims : public Sink {
 public:
  explicit Dims(const layout_walk::Tracer* t) : t_(t) {}
  Counts c;
  void position(Int j) override {
    j_ = j;
    if (Int(c.eqstart.size()) < j) c.eqstart.resize(size_t(j), 0);
    c.eqstart[size_t(j - 1)] = c.neqn + 1;
  }
  void var(const Item&) override { ++c.nvar; }
  void eqn(const Item&) override { ++c.neqn; }
  bool wants_entries() const override { return true; }
  void entry(Int) override { ++c.nnz; }
  void trace(const char* label, int level) override {
    if (t_) t_->show(j_, label, level, c.neqn, c.nnz);
  }
  void unbuilt(const char* what) override {
    if (c.unbuilt.empty()) c.unbuilt = what;
  }

 private:
  const layout_walk::Tracer* t_;
  Int j_ = 0;
};

Counts walk(const Layout& lay, const layout_walk::Tracer* t) {
  Dims d(t);
  lay.variables(d);
  d.c.eqstart.clear();
  lay.equations(d);
  d.c.nvar = lay.positions().nvar;
  return d.c;
}

}  // namespace

Counts count(const Layout& lay) { return walk(lay, nullptr); }

Int VTF_RD3DIM(const Layout& lay, Int& nvar, Int& neqn, Int& nnz, bool records) {
  const layout_walk::Tracer tr("VTF_RD3DIM", kept.calls);
  const Counts c = walk(lay, &tr);
  nvar = c.nvar, neqn = c.neqn, nnz = c.nnz;
  if (records) {
    const Shape& sh = lay.shape();
    const Positions& p = lay.positions();
    const Int nsv = sh.forma ? sh.nc + 5 : sh.nctot + 3;
    Int nflash = 0;
    if (sh.inlets && sh.ffo)
      for (Int s = 1; s <= sh.nin; ++s)
        if (lay.lists().infl.at(size_t(s - 1)) != 0)
          nflash += lay.lists().insg.at(size_t(s - 1)) != 0 ? 7 : 2 * sh.nc + 5;
    KDXR_RDEXT1.i(4) = sh.sv ? sh.nin * nsv + sh.nqin : 0;
    KDXR_RDEXT1.i(5) = sh.sv ? sh.nout * nsv + sh.nqout : 0;
    KDXR_RDEXT1.i(10) = nflash;
    KDXR_RDEXT1.i(6) = KDXR_RDEXT1.i(4) + KDXR_RDEXT1.i(5) + nflash;
    KDXR_RDEXT1.i(3) = nvar;
    for (int w = 1; w <= 31; ++w) KDXR_RDEXT2.i(w) = p.grp[w];
    for (int w = 1; w <= 7; ++w) KDXR_RDPVAR.i(w) = sh.pvar(w) ? -1 : 0;
    KDXR_RDREA9.i(31) = p.tcond;
    rvflow::rvf_store(p.sump);
  }
  if (const Int st = lay.positions().sump_status; st != 0) {
    message(name8("VTRD3DIM"), 2, 1, block_level(),
            {"KOLDRAX divided sump: " + std::string(rvflow::rvf_failure(st)) + ";",
             "the flow between the two sumps cannot be balanced. Give each sump liquid a draw",
             "to the other sump, or choose another bottom configuration."});
    return 1;
  }
  if (!c.unbuilt.empty()) return not_built("VTF_RD3DIM", c.unbuilt);
  return 0;
}

BlockIndex VTIXIN(const Layout& lay) {
  const Positions& p = lay.positions();
  const Shape& sh = lay.shape();
  BlockIndex r;
  r.seg = &lay.lists().seg;
  r.base = &p.base;
  r.lsd = &lay.lists().lsd;
  r.vsd = &lay.lists().vsd;
  for (Int j = 1; j <= sh.nseg(); ++j) {
    const Block& b = p.blk[size_t(j)];
    r.k3.push_back(b.k3), r.k4.push_back(b.k4), r.k5.push_back(b.k5), r.k6.push_back(b.k6), r.k8.push_back(b.k8);
  }
  r.ratio = sh.rea9[7];
  r.pvar = sh.pv5_prev ? -1 : 0;
  r.nc = sh.nc, r.nl1 = lay.nl() + 1, r.nv1 = lay.nv() + 1, r.n0 = lay.n0();
  return r;
}

Int VTIXOF(const BlockIndex& r, Int j, Int k) {
  const Seg& s = r.seg->at(size_t(j - 1));
  const Int base = r.base->at(size_t(j));
  if (k <= 1) return base;
  if (k == 2) return base + (s.f0 ? r.nl1 : s.f1 ? r.n0 : 0);
  if (k >= 3 && k <= 6) return (k == 3 ? r.k3 : k == 4 ? r.k4 : k == 5 ? r.k5 : r.k6).at(size_t(j - 1));
  if (k == 7) return r.k8.at(size_t(j - 1)) - (s.f4 ? 1 : 0);
  if (k == 8) return r.k8.at(size_t(j - 1));
  Int v = r.base->at(size_t(j + 1));
  if (j == 1 && (r.ratio == -1 || r.ratio == 2)) --v;
  if (k >= 12) return v;
  v -= s.ffac;
  if (k == 11) return v;
  if (s.f2) v -= r.vsd->at(size_t(j)) - r.vsd->at(size_t(j - 1));
  if (k == 10) return v;
  if (s.f0) v -= r.lsd->at(size_t(j)) - r.lsd->at(size_t(j - 1));
  return v;
}

void VTMARK(Int neqn, const std::vector<Int>& start, IVec iorder) {
  for (Int i = 1; i <= neqn; ++i) iorder(i) = i;
  for (size_t k = 0; k + 1 < start.size(); ++k) {
    const Int v = start[k + 1] - 1;
    if (v >= 1 && v <= neqn - 1) iorder(v) = -iorder(v);
  }
  if (neqn >= 1) iorder(neqn) = -std::abs(iorder(neqn));
}

}  // namespace kdx::vt
