// UDL03W: results of a converged three-phase column (two liquid phases on any stage, decanters,
// free water). The twin of UDL03B: it fills the outlet material streams, each liquid a mixture of
// the first and the second liquid evaluated with its own composition and option record, and the
// heat outlets (a decanter's duty with its stage); writes the block's result words and result
// profiles into INTV and REALV; completes every liquid composition of every position; flashes
// products that leave off equilibrium; hands the outlets' flash options to the engine.
//
// In:  the converged profiles by position (stages 1..NSTG, decanters NSTG+1..NSTG+NDEC, then the
//      pumparounds and the reboiler position), the stage duties (REALV section at INTV 113), the
//      outlet and inlet lists and offsets, the column's records.
// Out: outlet streams; INTV/REALV result words and sections; X, X1, X2, L1N, L2N completed in
//      place; TPSR_RD3X1 words 4 and 5; BLKCTL word 6; UU_KDXC16 word 5 (reboiler duty).
// Status: word 7 of UU_KDXRC1: kProductFlashFailed after a failed product flash; kThermosyphonFailed when the
//      thermosyphon reboiler cannot meet its specification; kNotBuilt (with its message) for a column whose results
//      need a capability not built yet (see `unsupported`); a column left with that status by
//      its solve is not touched. Kept state: none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/ivab/ivab.h"
#include "engine/llex/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/smult.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/shared/reboiler.h"
#include "src/records/records.h"
#include "src/results/results.h"
#include "src/results/udl03w_ctx.h"
#include "src/shared/not_built.h"
#include "core/intv_words.h"

namespace kdx {

namespace udl03w {

Int Ctx::decanter_of(Int j) const {
  if (ndec <= 0 || !has_list(50)) return 0;
  for (Int d = 1; d <= ndec; ++d)
    if (list(50, d) == j) return d;
  return 0;
}

bool Ctx::off_equilibrium(Int q) const {
  if (q < 1 || q > nstg) return false;
  for (const Real* e : {e1, e2}) {
    if (!e) continue;
    for (Int i = 1; i <= nc; ++i)
      if (std::abs(e[(q - 1) * nc + i - 1] - 1.0) > 0.001) return true;
  }
  return false;
}

namespace {

// Columns whose results need what is not built yet: a message naming it, and the not-built
// status, rather than results that leave part of the column out.
bool unsupported(const Ctx& c) {
  // A results-only pass (run mode 2, the pass that generates NQ curves) ends on the column it
  // converged last, the block's own column again: its results are computed as in a first pass.
  const char* what = nullptr;
  if (c.nsub > 1 || KDXR_RDNSLD.i(5) != 0) what = "SOLIDS AND SALTS IN THREE-PHASE RESULTS";
  else if (KDXR_RDPOLY.i(2) != 0) what = "PSEUDO-COMPONENT SPLIT OF THREE-PHASE PRODUCTS";
  if (!what) return false;
  UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03W", what);
  return true;
}

Int given_or_zero(Int v, Int imiss) { return dms::count_given(v, imiss) ? v : 0; }

// Dimension words and the flags every later step reads: decanters and positions, the Newton
// path's result positions, the condenser-position rule, the thermosyphon and bottom codes.
void start(Ctx& c) {
  c.ndec = given_or_zero(c.intv(intv::DEC_COUNT), c.imiss);
  TPSR_RD3X1.i(rd3x1::NDEC) = c.ndec;
  TPSR_RD3X1.i(rd3x1::NSTGD) = c.nstg + c.ndec;
  c.intv(346) = TPSR_RD3X1.i(rd3x1::NENTRY);
  c.intv(345) = c.nstg;
  c.npa = std::max<Int>(0, TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS));
  c.pr = c.nstg + c.ndec + c.npa + 1;
  c.newton = KDXR_RDREA1.on(words::LNEWTN) || (UU_STEXTR.i(stextr::EO) & 1) != 0;
  c.pf = 1;
  c.pl = c.nstg;
  if (c.newton && KDXR_RDR3X6.i(1) >= 1 && KDXR_RDR3X6.i(3) >= 1) {
    c.pf = KDXR_RDR3X6.i(1);
    c.pl = KDXR_RDR3X6.i(3);
  }
  c.condrule = (PXDN_RDR3X4.i(rdr3x4::TOP_LOOP) & 1) != 0;
  const Int ts = UU_KDXC17.i(kdxc17::THERMO);
  // The integer missing marker is negative: a code is given when it is one of the codes.
  c.thermo = dms::position_given(ts, c.imiss);
  c.bottom = UU_KDXC17.i(kdxc17::BOTTOM);
  c.rebstore = udl03b::reboiler_store(c, c.pr);
  c.bank2 = 6 * std::max<Int>(0, LLEX_RDNBOP.i(1));
  c.wpmode = c.blkctl[14];
  c.nb = (c.bottom == 3 || c.bottom == 6 || c.bottom <= 0) ? std::max<Int>(1, c.nstg - 1) : c.nstg;
}

}  // namespace

// Counts, list copies, the manipulated variables' result lists and the chemistry words.
void counts_and_lists(Ctx& c) {
  IVec iv = c.intv;
  udl03b::report_counts(c);
  iv(425) = UU_KDXC17.i(kdxc17::THERMO);
  iv(426) = 3;
  iv(427) = iv(1001);
  iv(428) = c.npa;
  udl03b::list_copies(c);
  const Int nv = dms::is_marker(iv(2236), c.imiss) ? 0 : iv(2236);
  for (Int i = 1; i <= nv && c.has_list(2217); ++i) {
    if (c.list(2217, i) != 1) continue;
    if (c.has_list(2244)) iv(iv(2244) + i - 1) = c.list(2207, i);
    if (c.has_list(2245) && c.vrlist) iv(iv(2245) + i - 1) = c.vrlist[i - 1];
    if (c.has_list(2246) && c.has_list(2212)) iv(iv(2246) + i - 1) = c.list(2212, i);
  }
  udl03b::chemistry_words(c);
}

// A feed-flow variable's final value scales its feed: the feed's total becomes value x factor.
void feed_flow_values(Ctx& c) {
  const Int nv = dms::is_marker(c.intv(2236), c.imiss) ? 0 : c.intv(2236);
  for (Int i = 1; i <= nv && c.has_list(2217) && c.has_list(2207); ++i) {
    if (c.list(2217, i) != 1 || c.list(2207, i) != 17 || !c.has_list(2212) || !c.has_list(2241)) continue;
    const Int n = c.list(2212, i);
    if (!dms::position_given(n, c.imiss) || n > c.nmatin || !c.inlets || !c.feed_factors) continue;
    const Int off = SHS_LOCATS(&c.inlets[n - 1]);
    if (off < 1) continue;
    Real* sv = &DMS_PLEX[off - 1].r;
    const Real fn = sv[c.ncomp];
    if (fn <= c.floor) continue;
    const Real scale = c.sec(2241, i) * c.feed_factors[n - 1] / fn;
    // This engine's streams have no connected copies to carry the scaled values on to.
    UU_SMULT(&c.inlets[n - 1], &scale);
  }
}

}  // namespace udl03w

void UDL03W(Int* blkctl, Word* arg2, Int& lrealv, Real* realv, Int& lintv, Int* intv, Int* outlet_table, Int& nout,
            Int& nqout, Int* two, Real* u, Real* u1, Real* u2, Real* t, Real* tv, Real* p, Int* idx, Real* x,
            Real* x1, Real* x2, Real* y, Real*, Real* w, Int& nstg, Int& nc, Int*, Int* opt, Word*, Real* l, Real* l1,
            Real* l2, Real* v, Real*, Real* l1n, Real* l2n, Real* ln, Real* vn, Real*, Int& nin, Int& nqin, Real* qin,
            Int*, Int&, Int* outlets, Real* e1, Real* e2, Real* f1, Real* f2, Int* nx, Int* inlets, Int*,
            Int* keys2, Int* vrlist, Int*, Int*, Word*, Int* sl, Int* sl1, Int* xp, Word* wkarea1, Word* wkarea2,
            Word*, Word*, Int&,
            Real*, Int*, Real* feed_factors, Word* ncomp, Real* xmass, Real* x1mass, Real* x2mass, Real* ymass, Int*) {
  udl03w::Ctx c;
  c.nstg = nstg;
  c.nc = nc;
  c.ncomp = ncomp ? ncomp[0].i : nc;
  udl03b::gather(c, blkctl, lrealv, realv, lintv, intv, outlet_table, nout, nqout);
  c.nin = nin;
  c.nqin = nqin;
  c.nmatin = nin - nqin;
  c.two = two;
  c.u = u;
  c.u1 = u1;
  c.u2 = u2;
  c.t = t;
  c.tv = tv;
  c.p = p;
  c.idx = idx;
  c.x = x;
  c.x1 = x1;
  c.x2 = x2;
  c.y = y;
  c.w = w;
  c.opt = opt;
  c.l = l;
  c.l1 = l1;
  c.l2 = l2;
  c.v = v;
  c.ln = ln;
  c.l1n = l1n;
  c.l2n = l2n;
  c.vn = vn;
  c.qin = qin;
  c.outlets = outlets;
  c.e1 = e1;
  c.e2 = e2;
  c.f1 = f1;
  c.f2 = f2;
  c.nx = nx;
  c.xp = xp;
  c.sl = sl;
  c.sl1 = sl1;
  c.inlets = inlets;
  c.key2 = reinterpret_cast<const Word*>(keys2);
  c.vrlist = vrlist;
  c.rarea = wkarea2;
  c.iarea = wkarea1;
  c.feed_factors = feed_factors;
  c.massfr[0] = xmass;
  c.massfr[1] = x1mass;
  c.massfr[2] = x2mass;
  c.massfr[3] = ymass;
  // A column whose solve is not built yet holds its start, not a solution: nothing to report.
  if (UU_KDXRC1.i(uurc1::STATUS) == kNotBuilt) return;
  if (udl03w::unsupported(c)) return;
  DMS_PPENT();
  udl03w::start(c);
  udl03w::counts_and_lists(c);
  // The thermosyphon reboiler, with the second liquid's keys and the decanters.
  if (c.thermo) udl03b::reboiler_outlet(c, arg2, c.key2, c.ndec);
  udl03w::feed_flow_values(c);
  udl03w::draw_profiles(c);
  udl03w::split_profiles(c);
  udl03w::flow_profiles(c);
  udl03w::single_liquid_fill(c);
  udl03w::column_results(c);
  udl03w::material_outlets(c);
  udl03w::heat_outlets(c);
  DMS_PPEXT();
  udl03w::product_flashes(c);
  udl03b::inlet_heat_values(c);
  udl03w::block_control(c);
  udl03w::flash_options(c);
  udl03w::equilibrium_points(c);
  udl03w::closing_profiles(c);
}

}  // namespace kdx
