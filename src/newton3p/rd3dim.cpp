// RD3DIM: dimensions of the three-phase Newton system, always the first request of a pass.
// Inputs: the layout (counts, switches, column lists). Outputs: NVAR, NEQN, NNZ (the entries the
// pattern writes, counted by the very walk that writes them); KDXR_RDEXT1 words 3 to 6 and 10,
// the group starts of KDXR_RDEXT2, the flags of KDXR_RDPVAR, KDXR_RDREA8 word 5, KDXR_RDREA9
// word 31, start(1..NITEM+1) and NTAIL(1..NITEM), and the first unknown of each pumparound record
// and each decanter, when the caller passes them.
// KDXR_RVFLOW words 2 to 16 (the reversible sump flow as the walk places it).
// Status: 0; 1 (with its message) when a sump stage's liquid cannot carry the reversible flow;
// kNotBuilt (with its message) when the walk meets rows whose entries are not built.
// Kept state: the call counter of the history trace.
#include <algorithm>

#include "src/newton3p/newton3p.h"
#include "src/shared/layout_trace.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "src/shared/rvflow.h"
#include "src/shared/not_built.h"

namespace kdx::rd3 {
namespace {

struct DimCalls {
  Int calls = 0;
};
DimCalls st;

class Dims : public Sink {
 public:
  explicit Dims(const layout_walk::Tracer& t) : t_(t) {}
  Counts c;
  void var(const Item&) override { ++c.nvar; }
  void position(Int j) override { j_ = j; }
  void eqn(const Item&) override { ++c.neqn; }
  bool wants_entries() const override { return true; }
  void entry(Int) override { ++c.nnz; }
  void trace(const char* label, int level) override { t_.show(j_, label, level, c.neqn, c.nnz); }
  void unbuilt(const char* what) override {
    if (c.unbuilt.empty()) c.unbuilt = what;
  }

 private:
  const layout_walk::Tracer& t_;
  Int j_ = 0;
};

}  // namespace

Int RD3DIM(const Layout& lay, Int& nvar, Int& neqn, Int& nnz, IVec start, IVec ntail, IVec pafirst, IVec decfirst) {
  const Shape& sh = lay.shape();
  const Positions& p = lay.positions();
  const layout_walk::Tracer tr("RD3DIM", st.calls);
  Dims d(tr);
  lay.variables(d);
  lay.equations(d);
  nvar = p.nvar, neqn = d.c.neqn, nnz = d.c.nnz;

  // Stream-unknown counts of the stream-variable mode.
  const Int nsv = sh.sf ? sh.nc + 5 : sh.nctot + 3;
  Int nflash = 0;
  if (sh.sv && sh.ff)
    for (Int f = 1; f <= sh.nin; ++f)
      if (f <= lay.lists().fl.size() && (lay.lists().fl(f) & 1) != 0)
        nflash += 2 * ((f <= lay.lists().sg.size() && (lay.lists().sg(f) & 1) != 0) ? 1 : sh.nc) + 5 + (sh.fw ? 1 : 0);
  KDXR_RDEXT1.i(4) = sh.sv ? sh.nin * nsv + sh.nqin : 0;
  KDXR_RDEXT1.i(5) = sh.sv ? sh.nout * nsv + sh.nqout : 0;
  KDXR_RDEXT1.i(10) = nflash;
  KDXR_RDEXT1.i(6) = KDXR_RDEXT1.i(4) + KDXR_RDEXT1.i(5) + nflash;
  KDXR_RDEXT1.i(3) = nvar;
  for (int w = 1; w <= 31; ++w) KDXR_RDEXT2.i(w) = p.grp[w];
  for (int w = 1; w <= 7; ++w) set_flag(KDXR_RDPVAR(w), sh.pv[w]);
  set_flag(KDXR_RDREA8(rdrea8::EFF_VARY), p.some_eff);
  KDXR_RDREA9.i(31) = p.tcond_item;
  for (Int j = 1; j <= std::min<Int>(sh.nitem + 1, start.size()); ++j) start(j) = p.start[size_t(j)];
  for (Int j = 1; j <= std::min<Int>(sh.nitem, ntail.size()); ++j) ntail(j) = lay.ntail(j);
  // Where each pumparound record's and each decanter's own unknowns begin (0: it has none), for
  // the services that find them through the work store.
  for (Int k = 1; k <= std::min<Int>(sh.npa, pafirst.size()); ++k) pafirst(k) = p.pafirst[size_t(k)];
  for (Int d = 1; d <= std::min<Int>(sh.ndec, decfirst.size()); ++d) decfirst(d) = p.decfirst[size_t(d)];
  rvflow::rvf_store(p.rvf);
  if (p.rvf_status != 0) {
    message(name8("RD3DIM"), 2, 1, block_level(),
            {"KOLDRAX divided sump: " + std::string(rvflow::rvf_failure(p.rvf_status)) + ";",
             "the flow between the two sumps cannot be balanced. Give each sump liquid a draw",
             "to the other sump, or choose another bottom configuration."});
    return 1;
  }
  if (!d.c.unbuilt.empty()) return not_built("RD3DIM", d.c.unbuilt);
  return 0;
}

}  // namespace kdx::rd3
