// UDL03K: simultaneous-correction driver of the two-phase Newton path. Every stage unknown of the
// column is corrected at once by the Newton solve CMBCLR wraps. With ALGORITHM=NEWTON (rigorous
// mode) the system is solved with rigorous properties: initialisation passes, one outside
// iteration whose design-specification loop wraps the solves, a final tight solve.
//
// In:  the 87 arguments of the run driver's call (stage arrays, lists, INTV/REALV, the integer
//      and real work areas); the Newton system's arrays are reached through the work records.
// Out: the converged (or last) column state; side draws recomputed from the draw factors; the
//      iteration history.
// Status: word 7 of UU_KDXRC1: 0, the solver's own code, kColumnDriesUp, kManipulatedOutOfBounds,
//      kComponentBalanceFailed, kSubcoolingAboveBubble, kCondenserSubcooled,
//      kCondenserSuperheated, kDesignSpecOptimum, kDesignSpecTolerance, kCondenserSubcooledWarning,
//      kCondenserSuperheatedWarning, kNotConverged, or kNotBuilt for what this driver cannot run
//      yet (see end_of_run).
// Kept state: none between calls; the loops' state lives in one Driver for the call. The
//      thermosyphon code of UU_KDXC17 word 1, which the driver clears for its run, is put back.
#include "src/insideout/driver_calls.h"
#include "src/insideout/simple.h"
#include "src/newton2p/udl03k_driver.h"
#include "src/shared/not_built.h"
#include "src/shared/property_scales.h"
#include "src/shared/work_areas.h"
#include "engine/dms/given.h"

namespace kdx {
namespace udl03k {

// The run's steps in order: entry, the system's basis, the initialisation passes, the outside
// iterations, the end of the run.
static void run(Driver& d) {
  entry(d);
  basis_state(d);
  initialisation(d);
  if (!d.failed()) {
    // The Broyden selection's scratch lives for the whole run (model mode).
    insideout::Scratch sc(DMS_PLEX);
    const Int n = UU_KDXRC1.i(uurc1::VECLEN);
    if (!d.rigorous && n > 0 && sc.fits(4 * n + 16)) {
      d.oabs = sc.take(n), d.owork = sc.take(2 * n);
      d.oflags = IVec(reinterpret_cast<Int*>(sc.take_words(n)), n);
    }
    start_of_iterations(d);
    if (!d.failed())
      while (outside_iteration(d)) {
      }
  }
  end_of_run(d);
  SPLFRE();
}

// The driver's call bound to one Driver: the solve (UDL03K) or the equation-oriented pass (UDL03N).
static void newton_entry(bool eo, Int& nstg, Int& nc, Int& nmati, Int&, Int& nvary, Int& nspec, Word* arg4,
                         Word* blockid, Int* i20, Real* q, Real* wv, Real* wl, Int* wrk235, Int* wrk236, Real* p,
                         Real* t, Real* tv, Real* l, Real* v, Real*, Int* work6, Real* f, Real* uf, Real* rl, Real* rv,
                         Real*, Real* work7, Int* idx, Real* z, Real*, Int*, Real* x, Real* y, Real*, Real* work4,
                         Real* work5, Real* work3, Real*, Real*, Int* vrtype, Real* vrupper, Real* vrlower,
                         Real* work65, Int*, Real* vrvalue, Int* i1, Real* r2, Real* r3, Real* r4, Real* work72,
                         Int* i6, Int* i5, Int* work66, Int* work67, Int* work68, Int* work69, Int* work70,
                         Real* work71, Int&, Real*, Int*, Int*, Real* eff, Real* r33, Real*, Int* i19, Real*, Real*,
                         Int*, Int*, Int*, Real*, Real*, Int*, Real*, Real*, Int*, Real*, Real*, Int& lintv, Int* intv,
                         Int& lrealv, Real* realv, Word*, Int*, Word* iplex, Word* rplex) {
  Driver d;
  d.n = nstg, d.nc = nc, d.nv = nvary, d.nmati = nmati, d.lintv = lintv, d.lrealv = lrealv;
  d.rigorous = UU_KDXRC2.i(uurc2::IALG) == 6;
  d.intv = intv, d.realv = realv;
  d.iwork = reinterpret_cast<Int*>(iplex), d.rwork = reinterpret_cast<Real*>(rplex);
  d.kin1 = arg4, d.kin2 = blockid;
  auto vec = [](Real* a, Int len) { return (a != nullptr && len > 0) ? RVec(a, len) : RVec(); };
  d.q = vec(q, nstg), d.wv = vec(wv, nstg), d.wl = vec(wl, nstg), d.p = vec(p, nstg), d.t = vec(t, nstg);
  d.l = vec(l, nstg), d.v = vec(v, nstg), d.rl = vec(rl, nstg), d.rv = vec(rv, nstg), d.z = vec(z, nc);
  d.ids = (idx != nullptr && nc > 0) ? IVec(idx, nc) : IVec();
  d.upper = vec(vrupper, nvary), d.lower = vec(vrlower, nvary), d.value = vec(vrvalue, nvary);
  d.eff = vec(eff, nc * nstg);
  d.feedflows = work4;
  d.tv = vec(tv, nstg), d.tref = vec(work7, nstg);
  d.f = f, d.feed = work3, d.hf = uf, d.nofeed = work6, d.ldraw = wrk236, d.vdraw = wrk235;
  d.opt = (i20 != nullptr) ? IVec(i20, 6 * (nstg + 1)) : IVec();
  if (x != nullptr && y != nullptr) d.x = RMat(x, nc, nstg), d.y = RMat(y, nc, nstg);
  const IVec iv = (intv != nullptr && lintv > 0) ? IVec(intv, lintv) : IVec();
  d.nva = insideout::active_entries(iv, 2217, 2236);
  d.nda = insideout::active_entries(iv, 2192, 2205);
  auto& ds = d.ds;
  ds.ns = nspec;
  ds.type = i1, ds.value = r2, ds.scale = r3, ds.weight = r4, ds.basis = i6, ds.phase = i5;
  ds.stage = work66, ds.comp = work67, ds.prod = work68, ds.bref = work69, ds.prop = work70, ds.fval = work71;
  ds.calc = r33, ds.bphs = i19, ds.feedf = work4, ds.zfeed = work5;
  ds.vrtype = vrtype, ds.dxmax = work65, ds.dfp = work72;
  ds.vactive = insideout::intv_list(iv, 2217, 2236);
  ds.sactive = insideout::intv_list(iv, 2192, 2205);
  // Without a tolerance of its own the end check holds the specifications to the design loop's.
  ds.tol = (realv != nullptr && lrealv >= 133 && dms::given(realv[133 - 1])) ? realv[133 - 1]
                                                                             : design_tolerance(UU_KDXRC7.r(1));
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  if (d.t.size() == 0 || d.l.size() == 0 || d.v.size() == 0 || d.ids.size() == 0 || d.tref.size() == 0 ||
      d.opt.size() == 0 || d.x.rows() == 0 || d.iwork == nullptr ||
      d.rwork == nullptr || intv == nullptr || realv == nullptr) {
    UU_KDXRC1.i(uurc1::STATUS) = not_built(eo ? "UDL03N" : "UDL03K", "STAGE ARRAYS OF THE NEWTON DRIVER");
    return;
  }
  // Each solve takes the property specifications' missing scales afresh from its own targets.
  start_property_scales();
  DMS_PPENT();
  if (eo)
    eo_pass(d);
  else
    run(d);
  DMS_PPEXT();
}

}  // namespace udl03k

void UDL03K(Int& nstg, Int& nc, Int& nmati, Int& a4, Int& nvary, Int& nspec, Word* arg4, Word* blockid, Int* i20,
            Real* q, Real* wv, Real* wl, Int* wrk235, Int* wrk236, Real* p, Real* t, Real* tv, Real* l, Real* v,
            Real* a20, Int* work6, Real* f, Real* uf, Real* rl, Real* rv, Real* a26, Real* work7, Int* idx,
            Real* z, Real* a30, Int* a31, Real* x, Real* y, Real* a34, Real* work4, Real* work5, Real* work3,
            Real* a38, Real* a39, Int* vrtype, Real* vrupper, Real* vrlower, Real* work65, Int* a44,
            Real* vrvalue, Int* i1, Real* r2, Real* r3, Real* r4, Real* work72, Int* i6, Int* i5, Int* work66,
            Int* work67, Int* work68, Int* work69, Int* work70, Real* work71, Int& a59, Real* a60, Int* a61,
            Int* a62, Real* eff, Real* r33, Real* a65, Int* i19, Real* a67, Real* a68, Int* a69, Int* a70,
            Int* a71, Real* a72, Real* a73, Int* a74, Real* a75, Real* a76, Int* a77, Real* a78, Real* a79,
            Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* a84, Int* a85, Word* iplex, Word* rplex) {
  udl03k::newton_entry(false, nstg, nc, nmati, a4, nvary, nspec, arg4, blockid, i20, q, wv, wl, wrk235, wrk236, p, t, tv, l, v,
               a20, work6, f, uf, rl, rv, a26, work7, idx, z, a30, a31, x, y, a34, work4, work5, work3, a38, a39,
               vrtype, vrupper, vrlower, work65, a44, vrvalue, i1, r2, r3, r4, work72, i6, i5, work66, work67,
               work68, work69, work70, work71, a59, a60, a61, a62, eff, r33, a65, i19, a67, a68, a69, a70, a71,
               a72, a73, a74, a75, a76, a77, a78, a79, lintv, intv, lrealv, realv, a84, a85, iplex, rplex);
}

void UDL03N(Int& nstg, Int& nc, Int& nmati, Int& a4, Int& nvary, Int& nspec, Word* arg4, Word* blockid, Int* i20,
            Real* q, Real* wv, Real* wl, Int* wrk235, Int* wrk236, Real* p, Real* t, Real* tv, Real* l, Real* v,
            Real* a20, Int* work6, Real* f, Real* uf, Real* rl, Real* rv, Real* a26, Real* work7, Int* idx,
            Real* z, Real* a30, Int* a31, Real* x, Real* y, Real* a34, Real* work4, Real* work5, Real* work3,
            Real* a38, Real* a39, Int* vrtype, Real* vrupper, Real* vrlower, Real* work65, Int* a44,
            Real* vrvalue, Int* i1, Real* r2, Real* r3, Real* r4, Real* work72, Int* i6, Int* i5, Int* work66,
            Int* work67, Int* work68, Int* work69, Int* work70, Real* work71, Int& a59, Real* a60, Int* a61,
            Int* a62, Real* eff, Real* r33, Real* a65, Int* i19, Real* a67, Real* a68, Int* a69, Int* a70,
            Int* a71, Real* a72, Real* a73, Int* a74, Real* a75, Real* a76, Int* a77, Real* a78, Real* a79,
            Int& lintv, Int* intv, Int& lrealv, Real* realv, Word* a84, Int* a85, Word* iplex, Word* rplex) {
  udl03k::newton_entry(true, nstg, nc, nmati, a4, nvary, nspec, arg4, blockid, i20, q, wv, wl, wrk235, wrk236, p, t, tv, l, v,
               a20, work6, f, uf, rl, rv, a26, work7, idx, z, a30, a31, x, y, a34, work4, work5, work3, a38, a39,
               vrtype, vrupper, vrlower, work65, a44, vrvalue, i1, r2, r3, r4, work72, i6, i5, work66, work67,
               work68, work69, work70, work71, a59, a60, a61, a62, eff, r33, a65, i19, a67, a68, a69, a70, a71,
               a72, a73, a74, a75, a76, a77, a78, a79, lintv, intv, lrealv, realv, a84, a85, iplex, rplex);
}

}  // namespace kdx
