// CMBDIM: shape of the two-phase Newton system.
// Inputs: the column lists (reaction sets, feeds, products, stage codes, efficiency and
// design-specification tables, heat streams, hydraulic codes), INTV and REALV, and the switches of
// the shared records. Outputs: NVAR, NEQN, NNZ; the stage starts; KDXR_RDEXT1 words 2-6 and 10,
// KDXR_RDEXT2 (first position of each column-level group), KDXR_RDPVAR, UU_RDREA2 words 1-2,
// KDXR_RDREA8 word 5. No status. Kept state: the call count for the history trace.
#include <algorithm>
#include <string>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/numerics/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/layout.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/hldvar.h"
#include "src/shared/message.h"

namespace kdx {
namespace {

struct State {
  Int ncalls = 0;
};
State st;

Int trace_level() { return ZMTH_KDXRC3.i(39); }

// Positions of the unknowns: stage starts, group words, hold-ups.
struct Positions : cmb::Sink {
  Int pos = 0, off = 0;
  IVec sstart;
  IVec intv;
  RVec realv;
  void var(const cmb::Item&) override { ++pos; }
  void stage(Int j) override {
    if (j <= sstart.size()) sstart(j) = pos + 1;
    if (j == sstart.size()) pos -= off;  // column-level positions are counted without the offset
  }
  void group(int w) override { KDXR_RDEXT2.i(w) = pos + 1; }
  void holdups() override { HLDDIM(pos, KDXR_RDEXT2.i(31), intv, nullptr, nullptr, nullptr, nullptr, realv); }
};

// Equation and nonzero counts with the history trace.
struct Totals : cmb::Sink {
  bool nonzeros() const override { return true; }
  Int neqn = 0, nnz = 0, stg = 0, level = 0;
  void block(Int, Int n) override { nnz += n; }
  void eqn(const cmb::Item&) override { ++neqn; }
  void trace(const char* label, int lev) override {
    if (label == nullptr) {
      ++stg;
      if (level >= 1) history(" BEFORE STAGE" + fmt::I(stg, 4) + " NEQN =" + fmt::I(neqn, 6) + " NNZ =" + fmt::I(nnz, 8));
      return;
    }
    if (level >= lev) history(std::string(" ") + label + " NEQN =" + fmt::I(neqn, 6) + " NNZ =" + fmt::I(nnz, 8));
  }
};

// Stream unknowns of equation-oriented stream mode into KDXR_RDEXT1.
void stream_counts(const cmb::Shape& sh, const cmb::Lists& ls, const cmb::Layout& lay) {
  KDXR_RDEXT1.i(4) = sh.nqin + sh.nfeed * sh.nsv;
  KDXR_RDEXT1.i(5) = sh.nprod * sh.nsv + sh.nqout;
  Int nfl = 0;
  if (sh.flashes)
    for (Int f = 1; f <= sh.nfeed; ++f) {
      if ((ls.fflash(f) & 1) == 0) continue;
      Int np = 0;
      for (Int i = 1; i <= sh.nc; ++i) np += lay.flash_part(f, i);
      nfl += 2 * np + 5 + (sh.fw ? 1 : 0);
    }
  KDXR_RDEXT1.i(10) = nfl;
  KDXR_RDEXT1.i(6) = KDXR_RDEXT1.i(4) + KDXR_RDEXT1.i(5) + nfl;
}

void pressure_flags(const cmb::Shape& sh) {
  for (int w = 1; w <= 7; ++w) KDXR_RDPVAR.set(w, sh.pv[w]);
}

}  // namespace

void CMBDIM(Int& nvar, Int& neqn, Int& nnz, Real* stoich, Int* rxcnt, Int* rxfirst, Int* rxhandle, Int* rxset,
            Int* fs1, Int* fs2, Real* fvf, Int* fflash, Word* fshort, Int* excl, Int* prodstage, Int* prodtype,
            Int* rxtype, Int* saltrx, Int* saltcomp, Int* duty, Int* lsd, Int* vsd, Int* ffcount, Int* ffcode,
            Int* effcount, Int* effflag, Int* effn, Int* dstype, Int* dsph, Int* dsstage, Int* dsnstr,
            Int* dstab1, Int* dstab2, Int* dsph2, Int* dsvar, Int* hqin, Int* hqout, Int* hbal, Int* complist,
            Int* compcode, Int* hycode, Int* hycount, Int* hyflag, IVec intv, Int* sstart, Real* hyreal,
            Int* dsact, Real*, Real*, Real*, Real*, RVec realv) {
  // 1. Entry.
  ++st.ncalls;
  if (trace_level() >= 1) history(" CMBDIM START, NCALLS =" + fmt::I(st.ncalls, 12));
  const cmb::Shape sh = cmb::Shape::read();
  const Int ns = std::max(sh.nstg, Int(0)), nf = sh.nfeed, nd = sh.ndspec, ncs = sh.ncomp * ns;
  cmb::Lists ls;
  ls.rxset = cmb::view(rxset, ns);
  ls.size_reactions(ns, sh.nc, rxcnt, rxfirst, rxhandle, rxtype, stoich, saltrx, saltcomp);
  ls.fs1 = cmb::view(fs1, nf), ls.fs2 = cmb::view(fs2, nf), ls.fvf = cmb::view(fvf, nf);
  ls.fflash = cmb::view(fflash, nf);
  ls.fshort = fshort ? ivec(fshort, nf) : IVec();
  ls.excl = cmb::view(excl, ns);
  ls.prodstage = cmb::view(prodstage, sh.nprod), ls.prodtype = cmb::view(prodtype, sh.nprod);
  ls.duty = cmb::view(duty, ns), ls.lsd = cmb::view(lsd, ns), ls.vsd = cmb::view(vsd, ns);
  ls.ffcount = cmb::view(ffcount, ns), ls.ffcode = cmb::view(ffcode, nf);
  ls.effcount = cmb::view(effcount, ns), ls.effflag = cmb::view(effflag, ncs), ls.effn = cmb::view(effn, ncs);
  ls.effstage = cmb::in_list(intv, 53, ncs), ls.effcomp = cmb::in_list(intv, 54, ncs);
  ls.dstype = cmb::view(dstype, nd), ls.dsph = cmb::view(dsph, nd), ls.dsph2 = cmb::view(dsph2, nd);
  ls.dsstage = cmb::view(dsstage, nd), ls.dsnstr = cmb::view(dsnstr, nd);
  ls.dsvar = cmb::view(dsvar, nd), ls.dsact = cmb::view(dsact, nd);
  ls.size_design_tables(nd, dstab1, dstab2);
  ls.hqin = cmb::view(hqin, sh.nqin), ls.hqout = cmb::view(hqout, sh.nqout), ls.hbal = cmb::view(hbal, ns);
  ls.complist = cmb::view(complist, sh.nc), ls.compcode = cmb::view(compcode, std::max(sh.nc, sh.nctot));
  ls.hycode = cmb::view(hycode, ns), ls.hycount = cmb::view(hycount, ns), ls.hyflag = cmb::view(hyflag, ns);
  ls.hyreal = cmb::view(hyreal, ns);
  ls.pend = cmb::work_list(KDXR_RDWRK2.i(rdwrk2::PSEC_END), sh.nsec);
  // The ratio-to-feed rows' feeds: a varied one among them adds its factor to their entries.
  ls.rfeeds = cmb::work_list(KDXR_RDWRK2.i(rdwrk2::RATIO_FEEDS), KDXR_RDR3X6.i(12));
  ls.intv = intv, ls.realv = realv;
  const cmb::Layout lay(sh, ls);

  // 2. Stream unknowns.
  if (sh.eo) stream_counts(sh, ls, lay);

  // 3.-6. Stage blocks, column-level groups, hydraulic groups and hold-ups.
  KDXR_RDREA8.set(rdrea8::EFF_VARY, false);
  for (Int j = 1; j <= ns; ++j)
    if (ls.effcount.size() >= j && ls.effcount(j) > 0) KDXR_RDREA8.set(rdrea8::EFF_VARY, true);
  Positions at;
  at.off = KDXR_RDOFFS.i(1);
  at.pos = at.off;  // the stream unknowns of stream mode come first in the walk
  at.sstart = cmb::view(sstart, ns + 1);
  at.intv = intv, at.realv = realv;
  lay.variables(at);
  // The section-drop group's word points past the section-end pressures.
  KDXR_RDEXT2.i(15) = KDXR_RDEXT2.i(22) + (cmb::variable(16) ? sh.nsec + 1 : 0);
  nvar = at.pos;
  UU_RDREA2.i(1) = nvar;
  KDXR_RDEXT1.i(3) = nvar;

  // 7. Pressure flags.
  pressure_flags(sh);

  // 8. Equation blocks and their nonzeros.
  Totals tot;
  tot.level = trace_level();
  lay.equations(tot);
  neqn = tot.neqn;
  nnz = tot.nnz;
  KDXR_RDEXT1.i(2) = neqn;
  UU_RDREA2.i(2) = nnz;
  if (tot.level >= 1) history(" Exit CMBDIM NEQN =" + fmt::I(neqn, 6) + " NNZ =" + fmt::I(nnz, 8));
}

}  // namespace kdx
