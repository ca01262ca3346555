// CMBXTV: the unknown vector of the two-phase Newton system back into the column state.
// Inputs: x; the column arrays the dispatcher locates, INTV, REALV and the work areas; the scales,
// floors and switches of the shared records. Outputs: every column variable an unknown stands for
// and what follows from it (phase totals and fractions, solids totals and fractions, utility
// duties, the stage feed totals and slots after a feed-factor change, the interpolated
// efficiencies, the top-temperature switch); outside equation-oriented mode the floors, the
// temperature step limit and the fixed draw factors, written back into x as well. Status: 1 with
// a message when the count differs from the dimensions (nothing is read then); in
// equation-oriented mode the streams, the feed split and the stage feed totals and slots, and the
// not-built status for solids. Kept state: none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/du/du.h"
#include "engine/uu/uu.h"
#include "src/newton2p/newton2p.h"
#include "src/newton2p/hydpack.h"
#include "src/newton2p/stagepack.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/column_state.h"
#include "src/shared/hldvar.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/property_scales.h"

namespace kdx {
namespace {

using cmb::view;

}  // namespace

void CMBXTV(Int*, Int* rdreac_10, Int* rdreac_11, Int* rdreac_12, Int*, Real* rdibas_7, Real* rdwork_86, Int*,
            Real* rdibas_8, Real* wudl03_52, Int*, Real* rdslv2_23, Real* rdwork_4, Real* rdwork_5, Real* rdwork_1,
            Real* rdwork_3, Int* kdxc15_1, Int* kdxc15_2, Real* kdxc15_3, Real*, Real* kdxc15_7, Real* kdxc15_8, Real*,
            Real*, Real*, Real*, Real* kdxc15_5, Real* kdxc15_6, Real*, Real*, Real* rdwrk2_56, Real*, Real*,
            Int* rdwork_87, Word* rdindx_110, Int* rdwork_6, Real* rdwork_2, Real*, Real*, Real*, Real*, Real*, Real*,
            Real* rdindx_12, Int* rdindx_7, Real* rdindx_13, Real* rdindx_16, Real* rdindx_43, Real* wudl03_15,
            Real* wudl03_16, Real* rdwrk2_14, Real* rdslv2_29, Real* rdslv2_30, Real* rdindx_10, Real* rdindx_11,
            Real* rdindx_42, Real* rdslv2_27, Real* rdslv2_28, Real* rdindx_8, Real* rdindx_91, Real* rdindx_9,
            Real* rdwrk2_54, Real* rdwrk2_57, Real* rdreac_29, Int* rdreac_30, Int* rdindx_48, Int* rdindx_49,
            Int* rdindx_50, Int* rdreac_31, Int* rdreac_32, Int* rdindx_51, Int* rdindx_52, Int* rdindx_53,
            Int* rdindx_86, Int* rdindx_54, Real* rdwork_53, Int* rdindx_1, Real* rdindx_2, Int* rdindx_55,
            Real* rdindx_85, Int* rdindx_44, Int*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int* rdwrk2_80, Int* rdtpsr_72,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real* rdindx_101, Real*, Real*,
            Int* rdwrk2_79, Real*, IVec intv, RVec realv, Int* iwork, Real* rwork, Real* x, Real* rdwork_101,
            Real* rdhtls_1, Int& status, Int* rdindx_109, Real* rdreac_21, Real* rdreac_22, Real* rdreac_24,
            Real* rdreac_25) {
  const cmb::Shape sh = cmb::Shape::read();
  const Int ns = std::max(sh.nstg, Int(0)), nc = sh.nc, nf = sh.nfeed;

  // Entry.
  KDXR_RDT1SP.set(1, false);
  cmb::ListArgs la;
  la.rxcnt = rdreac_10, la.rxfirst = rdreac_11, la.rxset = rdreac_12, la.compcode = rdreac_30;
  la.complist = rdindx_7, la.duty = rdindx_48, la.lsd = rdindx_49, la.vsd = rdindx_50;
  // The stages whose duty leaves as a heat stream (read in stream mode only).
  if (KDXR_RDWORK.i(rdwork::HEAT_BAL) >= 1 && iwork) la.hbal = iwork + (KDXR_RDWORK.i(rdwork::HEAT_BAL) - 1);
  la.ffcount = rdreac_31, la.ffcode = rdreac_32, la.fs1 = kdxc15_1, la.fs2 = kdxc15_2, la.fflash = rdwork_87;
  la.fshort = rdindx_110, la.effcount = rdindx_51, la.effflag = rdindx_52, la.dstype = rdindx_1;
  la.dsvar = rdindx_55, la.dsact = rdindx_109, la.hycode = rdwrk2_80, la.hycount = rdtpsr_72;
  la.hyflag = rdwrk2_79, la.hyreal = rdindx_101;
  const cmb::Lists ls = cmb::unknown_lists(sh, la, intv, realv);
  const cmb::Layout lay(sh, ls);

  cmb::StreamState ss;
  if (sh.eo) {
    ss = cmb::stream_state(sh, intv);
    if (sh.nsolid > 0 || !cmb::streams_complete(sh, ss)) {
      status = not_built("CMBXTV", "EQUATION-ORIENTED SOLIDS");
      return;
    }
  }

  // Count check, before anything is read: x holds the dimensions' count.
  const Int nvar = KDXR_RDEXT1.i(3);
  if (!cmb::counts_agree("CMBXTV", lay, intv, realv, status)) return;
  if (ns < 1) return;
  // The streams come first; they clear the stage feed totals the feeds then fill again.
  if (sh.eo) cmb::unpack_streams(lay, sh, ss, view(x, nvar));

  cmb::StageState s;
  s.T = view(rdindx_8, ns), s.TV = view(rdindx_91, ns), s.P = view(rdindx_9, ns);
  s.Lt = view(rdindx_10, ns), s.Vt = view(rdindx_11, ns), s.Ls = view(rdslv2_29, ns), s.Vs = view(rdslv2_30, ns);
  s.fL = view(rdwork_86, ns), s.fV = view(wudl03_52, ns);
  s.ffac = view(rdslv2_23, nf), s.ext = view(rdreac_29, cmb::extent_count(ls, ns));
  s.x = RMat(rdindx_13, nc, ns), s.y = RMat(rdindx_16, nc, ns);
  s.l = RMat(wudl03_15, nc, ns), s.v = RMat(wudl03_16, nc, ns);
  if (rdwrk2_14 && sh.nsolid > 0) s.s = RMat(rdwrk2_14, sh.nsolid, ns);
  if (rdwork_53) s.E = RMat(rdwork_53, nc, ns);
  // The solids total and, for a caller without them, the phase sums are scratch here.
  std::vector<Real> stotal(static_cast<size_t>(ns), 0.0), ls0(stotal), vs0(stotal);
  s.S = view(stotal.data(), ns);
  if (!rdslv2_29) s.Ls = view(ls0.data(), ns);
  if (!rdslv2_30) s.Vs = view(vs0.data(), ns);
  const std::vector<Real> ffac0(s.ffac.size() ? s.ffac.data() : nullptr, s.ffac.size() ? s.ffac.data() + nf : nullptr);

  // Stage block.
  cmb::unpack_stages(lay, sh, ls, s, view(x, nvar));
  colstate::solids(ns, sh.nsolid, s.s, rdindx_42, rdindx_43, rdindx_44);
  cmb::ColumnState cs;
  cs.Q = view(rdindx_12, ns), cs.loss = view(rdhtls_1, ns), cs.lsdv = view(rdibas_7, ns);
  cs.vsdv = view(rdibas_8, ns), cs.ltot = view(rdslv2_27, ns), cs.vtot = view(rdslv2_28, ns);
  cs.secp = view(rdwrk2_57, sh.nsec + 1), cs.secdp = view(rdwrk2_54, sh.nsec), cs.fdp = view(rdwrk2_56, nf);
  cs.F = view(rdwork_4, nf);
  if (rdwork_5 && nf > 0) cs.z = RMat(rdwork_5, sh.nctot, nf);
  cs.dsval = view(rdindx_2, sh.ndspec), cs.dstype = view(rdindx_1, sh.ndspec);
  cs.dsscale = property_scales(view(rdindx_85, sh.ndspec), cs.dsval);
  cs.complist = view(rdindx_7, sh.nctot);
  cmb::unpack_column(lay, sh, ls, s, cs, view(x, nvar));
  if (lay.hydraulics()) {
    cmb::HydArrays h = cmb::hydraulic_arrays(sh, realv);
    cmb::unpack_hydraulics(lay, sh, ls, s, intv, realv, h, view(x, nvar));
  }
  // The hold-ups (and residence times) of the kinetic stages, after every other unknown.
  if (sh.eo && rdreac_21 && rdreac_22 && rdreac_24 && rdreac_25) {
    Int ix = KDXR_RDEXT2.i(31) - 1;
    HLDXTV(ix, x, intv, rdreac_21, rdreac_22, rdreac_24, rdreac_25, realv);
  }
  if (const Int st = colstate::utility_duties("CMBXTV", ns, s.T, view(rdindx_12, ns), intv, realv, iwork, rwork);
      st != 0) {
    status = st;
    return;
  }

  // Feed factors that changed move their feeds' flows.
  if (nf >= 1 && s.ffac.size()) {
    colstate::FeedArrays fa;
    fa.ftot = view(rdwork_1, ns), fa.hfeed = view(rdwork_2, ns), fa.fb = view(rdwork_101, nf);
    fa.vf = view(kdxc15_3, nf), fa.hl = view(kdxc15_5, nf), fa.hv = view(kdxc15_6, nf);
    fa.sl = view(kdxc15_1, nf), fa.sv = view(kdxc15_2, nf), fa.noslot = view(rdwork_6, ns);
    Int rows = 0;
    for (Int j = 1; j <= ns && fa.noslot.size(); ++j) rows += (fa.noslot(j) & 1) == 0;
    if (rdwork_3 && rows > 0) fa.slots = RMat(rdwork_3, sh.nctot, rows);
    if (kdxc15_7) fa.xf = RMat(kdxc15_7, sh.nctot, nf);
    if (kdxc15_8) fa.yf = RMat(kdxc15_8, sh.nctot, nf);
    for (Int k = 1; k <= nf; ++k)
      if (s.ffac(k) != ffac0[static_cast<size_t>(k - 1)])
        colstate::feed_factor_change(sh.nstg, sh.nctot, fa, k, (s.ffac(k) - ffac0[static_cast<size_t>(k - 1)]) * fa.fb(k));
  }

  // The feeds split again at the new state and brought onto their stages.
  if (sh.eo) cmb::distribute_feeds(sh, ss, s.P);

  // Top temperature reached by a distillate wholly liquid or wholly vapour.
  if (cmb::variable(7) && KDXR_RDREA9.i(18) >= 1) {
    const Int b = KDXR_RDIBAS.i(9);
    const Real v = b == 0 ? KDXR_KDXRC4.r(kdxrc4::RDV) : b == 1 ? KDXR_RDRBAS.r(9) : KDXR_RDRBAS.r(10);
    const Real t1 = KDXR_KDXRC4.r(10);
    if ((std::fabs(v) < 1.0e-8 && s.T(1) >= t1) || (std::fabs(1.0 - v) < 1.0e-8 && s.T(1) <= t1))
      KDXR_RDT1SP.set(1, true);
  }

  // Efficiencies that follow an anchor.
  if (KDXR_RDREA8.on(rdrea8::EFF_VARY) && s.E.rows() > 0) {
    const Int ncs = sh.ncomp * ns;
    colstate::interpolate_efficiencies(sh.nstg, sh.nc, sh.ncomp, s.E, view(rdindx_52, ncs), view(rdindx_53, ncs), view(rdindx_54, ncs),
                             view(rdindx_86, ncs), view(rdindx_7, nc));
  }
}

}  // namespace kdx
