// CMBVTX: the column state into the unknown vector of the two-phase Newton system.
// Inputs: the column arrays the dispatcher locates (stage profiles, component and draw flows,
// reaction extents, efficiencies, feed factors, the column lists), INTV and REALV; the scales of
// DU_RDREA4 and the switches of the shared records. Outputs: x, xlb, xub, xsc for every unknown
// in the layout's order; the floored stage flows and the zeroed vapour flows of components held
// out of the vapour, written back; KDXR_KDXRC5 word 12 under subcooling; in equation-oriented
// mode also the stream unknowns, with the products' states and the outlet heat duties stored.
// Status: 1 with a message when the count differs from the dimensions; the not-built status for
// solids in equation-oriented mode. Kept state: the subcooled reflux temperature.
#include <algorithm>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/du/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/newton2p.h"
#include "src/newton2p/hydpack.h"
#include "src/newton2p/stagepack.h"
#include "src/records/records.h"
#include "src/shared/hldvar.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/property_scales.h"

namespace kdx {
namespace {

struct State {
  Real tsub = 0.0;  // subcooled reflux temperature, read again by the stream unknowns
};
State st;

// Subcooled reflux temperature and the subcooling duty of everything the condenser subcools
// (the reflux alone, or reflux and distillate: the reflux's duty times the draw factor). The
// duty stays in watts, as the unpacking and the heat-balance and subcooling rows read it; only
// its unknown is scaled.
void subcooling(RVec t, RVec fl) {
  const Int opt = UU_KDXRC1.i(uurc1::SUBCOOL);
  if (opt == 0) return;
  st.tsub = opt == 1 ? KDXR_KDXRC5.r(kdxrc5::TSUB) : t(1) - KDXR_KDXRC5.r(kdxrc5::DTSUB);
  // Subcooling among the open system's unknowns: both its temperature and its degrees are read
  // from them, so both start as packed (the one not given holds no value yet).
  if (cmb::variable(15)) KDXR_KDXRC5.r(kdxrc5::TSUB) = st.tsub, KDXR_KDXRC5.r(kdxrc5::DTSUB) = t(1) - st.tsub;
  const Real q = UU_KDXC10.r(uufw::QSUB);
  // (beside free water the stored duty is already the whole condenser's)
  KDXR_KDXRC5.r(12) = UU_KDXRC1.i(24) != 0 || UU_KDXC12.on(uufw::FWON) ? q : q * fl(1);
}

}  // namespace

void CMBVTX(Int* rdreac_10, Int* rdreac_11, Int* rdreac_12, Int*, Real* rdibas_7, Real* rdwork_86, Int*, Real* rdibas_8,
            Real* wudl03_52, Real* rdslv2_23, Real* rdwork_4, Real* rdwork_5, Int* kdxc15_1, Int* kdxc15_2, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int* rdwork_87, Word* rdindx_110,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real* rdwrk2_56, Int*, Real*, Real*, Int*, Int*, Real*,
            Real*, Real*, Real*, Int*, Real* rdindx_12, Int* rdindx_7, Real* rdindx_13, Real* rdindx_16, Real*,
            Real* wudl03_15, Real* wudl03_16, Real* rdwrk2_14, Real* rdindx_10, Real* rdindx_11, Real* rdindx_42, Real*,
            Real*, Real* rdindx_8, Real* rdindx_91, Real* rdindx_9, Real* rdwrk2_54, Real* rdwrk2_57, Real* rdreac_29,
            Int* rdreac_30, Int* rdindx_48, Int* rdindx_49, Int* rdindx_50, Int* rdreac_31, Int* rdreac_32,
            Int* rdindx_51, Int* rdindx_52, Int*, Int*, Real* rdwork_53, Int* rdindx_1, Real* rdindx_2, Int* rdindx_55,
            Real* rdindx_85, Real*, Real*, Int*, Int*, Int* rdwork_95, Int*, Int*, Real*, Int* rdwrk2_73,
            Int* rdwrk2_74, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Int* rdwrk2_80, Int* rdtpsr_72, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real* rdindx_101, Real*, Real*, Int*, Int*, Int* rdwrk2_79, Word*, IVec intv,
            Word*, RVec realv, Real* x, Real* xlb, Real* xub, Real* xsc, Real* rdhtls_1, Int& status, Int* rdindx_109,
            Real* rdreac_21, Real* rdreac_22, Real* rdreac_24, Real* rdreac_25) {
  using cmb::view;
  const cmb::Shape sh = cmb::Shape::read();
  const Int ns = std::max(sh.nstg, Int(0)), nc = sh.nc;

  // Entry: the lists the walk reads and the stage state as views.
  cmb::ListArgs la;
  la.rxcnt = rdreac_10, la.rxfirst = rdreac_11, la.rxset = rdreac_12, la.compcode = rdreac_30;
  la.complist = rdindx_7, la.duty = rdindx_48, la.lsd = rdindx_49, la.vsd = rdindx_50, la.hbal = rdwork_95;
  la.ffcount = rdreac_31, la.ffcode = rdreac_32, la.fs1 = kdxc15_1, la.fs2 = kdxc15_2, la.fflash = rdwork_87;
  la.fshort = rdindx_110, la.effcount = rdindx_51, la.effflag = rdindx_52, la.dstype = rdindx_1;
  la.dsvar = rdindx_55, la.dsact = rdindx_109, la.hycode = rdwrk2_80, la.hycount = rdtpsr_72;
  la.hyflag = rdwrk2_79, la.hyreal = rdindx_101;
  const cmb::Lists ls = cmb::unknown_lists(sh, la, intv, realv);
  const cmb::Layout lay(sh, ls);

  cmb::StageState s;
  s.T = view(rdindx_8, ns), s.TV = view(rdindx_91, ns), s.P = view(rdindx_9, ns);
  s.Lt = view(rdindx_10, ns), s.Vt = view(rdindx_11, ns);
  s.fL = view(rdwork_86, ns), s.fV = view(wudl03_52, ns);
  s.ffac = view(rdslv2_23, sh.nfeed), s.ext = view(rdreac_29, cmb::extent_count(ls, ns));
  s.x = RMat(rdindx_13, nc, ns), s.y = RMat(rdindx_16, nc, ns);
  s.l = RMat(wudl03_15, nc, ns), s.v = RMat(wudl03_16, nc, ns);
  if (rdwrk2_14 && sh.nsolid > 0) s.s = RMat(rdwrk2_14, sh.nsolid, ns);
  if (rdwork_53) s.E = RMat(rdwork_53, nc, ns);
  // The stage's solids total is the last entry of its row of the solids profile.
  const Int w = KDXR_RDNSLD.i(words::NGROUPD);
  std::vector<Real> solids(static_cast<size_t>(ns), 0.0);
  if (sh.nsolid > 0 && rdindx_42 && w >= 1)
    for (Int j = 1; j <= ns; ++j) solids[static_cast<size_t>(j - 1)] = rdindx_42[(j - 1) * w + w - 1];
  s.S = view(solids.data(), ns);

  subcooling(s.T, s.fL);

  // The streams of equation-oriented mode: solids are not packed yet, and a column that has them
  // fails here rather than pack a partial system.
  cmb::StreamState ss;
  Real flb = 0.0;
  if (sh.eo) {
    ss = cmb::stream_state(sh, intv);
    ss.Q = view(rdindx_12, ns), ss.loss = view(rdhtls_1, ns);
    if (sh.nsolid > 0 || !cmb::streams_complete(sh, ss)) {
      status = not_built("CMBVTX", "EQUATION-ORIENTED SOLIDS");
      return;
    }
    flb = cmb::feed_flow_bound(sh, ss);
  }

  // Count check, before anything is written: the vectors hold the dimensions' count.
  const Int nvar = KDXR_RDEXT1.i(3);
  if (!cmb::counts_agree("CMBVTX", lay, intv, realv, status)) return;

  // Streams, stage block (each walk keeps the positions of every other unknown), then the
  // column-level unknowns and the hold-ups.
  const cmb::Vectors out{view(x, nvar), view(xlb, nvar), view(xub, nvar), view(xsc, nvar)};
  if (sh.eo) cmb::pack_streams(lay, sh, s, ss, out, st.tsub);
  Int k = 0;
  if (ns >= 1) k = cmb::pack_stages(lay, sh, ls, s, out, flb);
  cmb::ColumnState cs;
  cs.Q = view(rdindx_12, ns), cs.loss = view(rdhtls_1, ns), cs.lsdv = view(rdibas_7, ns);
  cs.vsdv = view(rdibas_8, ns), cs.secp = view(rdwrk2_57, sh.nsec + 1), cs.secdp = view(rdwrk2_54, sh.nsec);
  cs.fdp = view(rdwrk2_56, sh.nfeed), cs.F = view(rdwork_4, sh.nfeed);
  if (rdwork_5 && sh.nfeed > 0) cs.z = RMat(rdwork_5, sh.nctot, sh.nfeed);
  cs.dsval = view(rdindx_2, sh.ndspec), cs.dstype = view(rdindx_1, sh.ndspec);
  cs.dsscale = property_scales(view(rdindx_85, sh.ndspec), cs.dsval);
  cs.complist = view(rdindx_7, sh.nctot);
  cs.rfeeds = view(rdwrk2_73, KDXR_RDR3X6.i(12)), cs.rcomps = view(rdwrk2_74, KDXR_RDR3X6.i(13));
  cs.tsub = st.tsub;
  cmb::pack_column(lay, sh, ls, s, cs, out);
  if (lay.hydraulics()) {
    cmb::HydArrays h = cmb::hydraulic_arrays(sh, realv);
    if (!h.complete) {
      status = not_built("CMBVTX", "EQUATION-ORIENTED HYDRAULIC ARRAYS");
      return;
    }
    cmb::prepare_hydraulics(sh, ls, s, &ss, intv, realv, h);
    cmb::pack_hydraulics(lay, sh, intv, realv, h, out);
  }
  HLDVTX(k, intv, rdreac_21, rdreac_22, rdreac_24, rdreac_25, x, xlb, xub, xsc, realv);
}

}  // namespace kdx
