// VTIPRT: the progress print of the rate-based solves (request 8 of VTF_RD3SET): the iteration
// line on the terminal and the history file, and the dump of the rate-based profiles when the
// print mode asks for it (8 and above, or -1 / -2 for the initial, homotopy and final profiles).
//
// In:     the print mode, the iteration count and scaled error, the routing lists and the
//         located rate-based arrays (argument order of the dispatcher); vtgpar::TOL;
//         ZMTH_KDXRC3 23; vtprnt::XTO to FILM_RX and ELEC (optional blocks and their lengths);
//         vtidx1::HOLD_L, HOLD_LF, HOLD_VF; KDXR_RVFLOW 1-4.
// Out:    history and terminal lines; REALV words 213 and 214 (the net sump flow, RVFSLN).
// Status: none. Kept: nothing.
#include <string>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/du/column.h"
#include "engine/numerics/records.h"
#include "engine/sizing/records.h"
#include "src/ratebased/ratebased.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "src/shared/rvflow.h"

namespace kdx {
namespace {

const std::string kVtiprtName = "RD3SLV  ";

struct Dumper {
  Int nc, nstg, ns;
  const Int* clist;
  void vec(const Real* v, Int n, Int code) const {
    if (v == nullptr || n < 0) return;
    const Name8 nm = name8("RD3SLV");
    DU_VPRINT(nm.w, v, &n, &code);
  }
  void mat(const char* label, const Real* m, Int cols) const {
    if (m == nullptr || clist == nullptr || nc < 1 || cols < 0) return;
    const Name8 nm = name8("RD3SLV");
    Int rows = nc;
    DU_CPRINT(nm.w, label, m, &rows, &cols, clist);
  }
};

// A REALV array at the position held in a VT_VTIDX1 word, or null when it is not placed.
const Real* vtiprt_at(const Real* realv, int word) {
  const Int pos = VT_VTIDX1.i(word);
  return realv != nullptr && dms::given_position(pos) ? realv + pos - 1 : nullptr;
}

// Step 3: the net reversible sump flow, recomputed, when the bottom has one.
void vtiprt_sump(const Dumper& d, Int* lptr, Real* lfrac, Real* lflow, Real* x, Int* ldest, Real* realv) {
  if (lptr != nullptr && lfrac != nullptr && lflow != nullptr && x != nullptr && realv != nullptr) {
    const IVec ptr(lptr, d.ns + 1);
    const Int nd = routed_count(ptr);
    const IVec dest = nd > 0 && ldest != nullptr ? IVec(ldest, nd) : IVec();
    const RVec frac = nd > 0 ? RVec(lfrac, nd) : RVec();
    const RVec l(lflow, d.ns);
    RVFSLN(ptr, ptr, dest, dest, frac, frac, l, l, d.nc, d.clist ? IVec(const_cast<Int*>(d.clist), d.nc) : IVec(),
           RMat(x, d.nc, d.ns), RVec(realv, 214));
  }
  if (KDXR_RVFLOW.i(2) != 0) {
    history("");
    history(" " + kVtiprtName + "SUMP FLOW (from" + fmt::I(KDXR_RVFLOW.i(3), 4) + " to" + fmt::I(KDXR_RVFLOW.i(4), 4) +
            ") =" + fmt::G(KDXR_RVFLOW.r(1), 14, 6, 1));
  } else if (realv != nullptr && dms::not_marker(realv[213 - 1], DMS_RGLOB.r(dmsw::RMISS))) {
    history("");
    history(" " + kVtiprtName + "COLD SUMP TO HOT SUMP FLOW =" + fmt::G(realv[213 - 1], 14, 6, 1) + " (<0 for HOT TO COLD)");
  }
}

}  // namespace

void VTIPRT(Int& mode, Int&, Int& iter, Real& err, Int* lptr, Real* lfrac, Int* vptr, Real* vfrac, Real* lflow,
            Real* vflow, Real* x, Real* y, Real* xi, Real* yi, Real* tl, Real* tv, Real* ti, Real* flux, Real* qi,
            Real* area, Real* prekl, Real* prehl, Real* prekv, Real* prehv, Real* xto_flow, Real* xto, Real* xto_temp,
            Real* yto_flow, Real* yto, Real* yto_temp, Real* lflow_avg, Real* xavg, Real* tdl, Real* vflow_avg,
            Real* yavg, Real* tdv, Real* pd, Real* hl, Real* hv, Real* kvl, Real* fluxlb, Real* fluxvb, Real* film_temp,
            Real* film_x, Real* film_flux, Real* rxn_entries, Real* film_rxn, Real* film_potential, Int* clist,
            Int* ldest, Real* realv) {
  const Int m = mode;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  // Step 1: the iteration line.
  if (dms::not_marker(err, miss) && m > 0) {
    const Real tol = VT_VTGPAR.r(vtgpar::TOL);
    const Real ratio = tol != 0.0 ? err / tol : err;
    const std::string shortline = fmt::X(10) + fmt::I(iter, 5) + fmt::X(3) + fmt::G(ratio, 13, 5);
    if (ZMTH_KDXRC3.i(23) >= 4) terminal({shortline});
    if (m == 4) history(shortline);
    if (m > 4) history(fmt::X(10) + "Vantrel Iter: " + fmt::I(iter, 5) + "   Err/Tol = " + fmt::G(ratio, 13, 5));
  }
  if (m >= 0 && m < 8) return;
  // Step 2: the profile dump.
  const Dumper d{TPSR_RD3X1.i(rd3x1::NC), TPSR_RD3X1.i(rd3x1::NSTG), TPSR_RD3X1.i(rd3x1::NENTRY), clist};
  const Int ns = d.ns, nstg = d.nstg;
  d.vec(tl, ns, 113), d.vec(tv, nstg, 111), d.vec(ti, nstg, 114);
  d.vec(lflow, ns, 3), d.vec(vflow, ns, 4);
  vtiprt_sump(d, lptr, lfrac, lflow, x, ldest, realv);
  d.vec(hl, ns, 103), d.vec(hv, ns, 106);
  d.mat("XI", x, ns), d.mat("XINTF", xi, ns), d.mat("YI", y, ns), d.mat("YINTF", yi, ns), d.mat("KVL", kvl, ns);
  if (lptr != nullptr) d.vec(lfrac, lptr[ns] - 1, 17);
  if (vptr != nullptr) d.vec(vfrac, vptr[ns] - 1, 18);
  d.mat("FLUX", flux, nstg);
  d.vec(qi, ns, 115);
  d.vec(prekl, nstg, 116), d.vec(prehl, nstg, 117), d.vec(prekv, nstg, 118), d.vec(prehv, nstg, 119);
  d.vec(area, nstg, 120);
  // The optional blocks, each switched by its own word.
  const auto on = [](int w) { return VTF_VTPRNT.i(w) > 0; };
  if (on(vtprnt::XTO)) d.vec(xto_flow, nstg, 121), d.vec(xto_temp, nstg, 122), d.mat("XTO", xto, nstg);
  if (on(vtprnt::XAVG)) d.vec(lflow_avg, nstg, 125), d.vec(tdl, nstg, 126), d.mat("XAVG", xavg, nstg);
  if (on(vtprnt::YTO)) d.vec(yto_flow, nstg, 123), d.vec(yto_temp, nstg, 124), d.mat("YTO", yto, nstg);
  if (on(vtprnt::YAVG)) d.vec(vflow_avg, nstg, 127), d.vec(tdv, nstg, 128), d.mat("YAVG", yavg, nstg);
  if (on(vtprnt::PDROP)) d.vec(pd, nstg, 129);
  if (on(vtprnt::LFLUX)) d.mat("FLUXLB", fluxlb, nstg), d.vec(vtiprt_at(realv, 33), nstg, 134);
  if (on(vtprnt::VFLUX)) d.mat("FLUXVB", fluxvb, nstg), d.vec(vtiprt_at(realv, 34), nstg, 135);
  if (on(vtprnt::FILM_POINTS)) {
    const Int n8 = VTF_VTPRNT.i(vtprnt::FILM_POINTS);
    d.vec(film_temp, n8, 130), d.mat("XYFM", film_x, n8), d.mat("FLUXFM", film_flux, n8);
  }
  if (on(vtprnt::RX_STORE))
    d.vec(rxn_entries, VTF_VTPRNT.i(vtprnt::RX_STORE), 131), d.vec(vtiprt_at(realv, 31), nstg, 65);
  if (on(vtprnt::FILM_RX)) d.vec(film_rxn, VTF_VTPRNT.i(vtprnt::FILM_RX), 132);
  if (on(vtprnt::ELEC)) d.vec(film_potential, VTF_VTPRNT.i(vtprnt::ELEC), 133);
}

}  // namespace kdx
