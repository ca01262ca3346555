// CMBXTV: the unknown vector of the two-phase Newton system back into the column state.
// Inputs: x; the column arrays the dispatcher locates, INTV, REALV and the work areas; the scales,
// floors and switches of the shared records. Outputs: every column variable an unknown stands for
// and what follows from it (phase totals and fractions, solids totals and fractions, utility
// duties, the stage feed totals and slots after a feed-factor change, the interpolated
// efficiencies, the top-temperature switch); outside equation-oriented mode the floors, the
// temperature step limit and the fixed draw factors, written back into x as well. Status: 1 with
// a message when the count differs from the dimensions (nothing is read then); the not-built
// status for the stream and column-level unknowns of equation-oriented mode. Kept state: none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/du/du.h"
#include "engine/uu/uu.h"
#include "src/newton2p/newton2p.h"
#include "src/newton2p/stagepack.h"
#include "src/records/records.h"
#include "src/shared/hldvar.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"

namespace kdx {
namespace {

using cmb::view;

// Solids of a stage: the substreams' flows and the fractions within them from the component
// flows, the total in the last entry of the stage's row of the solids profile.
void solids(const cmb::Shape& sh, RMat s, Real* prof, Real* frac, const Int* counts) {
  const Int w = KDXR_RDNSLD.i(4), g = KDXR_RDNSLD.i(3);
  if (sh.nsolid < 1 || prof == nullptr || w < 1) return;
  // Without substream counts the solids are one substream.
  const bool split = g >= 1 && counts != nullptr;
  const Int groups = split ? std::min(g, w) : 1;
  for (Int j = 1; j <= sh.nstg; ++j) {
    Real* row = prof + (j - 1) * w;
    Real total = 0.0;
    Int k = 0;
    for (Int m = 1; m <= groups; ++m) {
      const Int n = split ? std::clamp(counts[m - 1], Int(0), sh.nsolid - k) : sh.nsolid;
      Real sum = 0.0;
      for (Int e = 1; e <= n; ++e) sum += s(k + e, j);
      if (m < w) row[m - 1] = sum;
      for (Int e = 1; e <= n && frac != nullptr; ++e)
        frac[(j - 1) * sh.nsolid + k + e - 1] = sum > 0.0 ? s(k + e, j) / sum : 0.0;
      total += sum;
      k += n;
    }
    row[w - 1] = total;
  }
}

// Duty of a stage cooled or heated by a utility: an exchanger on the mean of the utility's inlet
// and outlet temperatures.
void utility_duties(Int ns, RVec t, RVec q, IVec intv, RVec realv, const Int* iwork, Real* rwork) {
  const Int at = KDXR_RDCOOL.i(1);
  if (at < 1 || iwork == nullptr || rwork == nullptr || q.size() == 0) return;
  const Int ptu = KDXR_RDINDX.i(23), pua = KDXR_RDINDX.i(25), pcu = KDXR_RDINDX.i(26);
  const Int pfu = KDXR_RDCOOL.i(3);
  if (ptu < 1 || pua < 1 || pcu < 1 || pfu < 1) return;
  for (Int j = 1; j <= ns; ++j) {
    const Int code = iwork[at + j - 2], c = std::abs(code);
    if (c == 0) continue;
    Real& cu = realv(pcu + c - 1);
    const Real fu = rwork[pfu + c - 2], ua = realv(pua + c - 1), tu = realv(ptu + c - 1);
    // The rigorous form brings the utility's heat capacity to the stage temperature first.
    const Int pcomp = KDXR_RDINDX.i(21), pp = KDXR_RDINDX.i(22), pph = KDXR_RDINDX.i(24), popt = KDXR_RDCOOL.i(2);
    if (code >= 1 && KDXR_RDREA8.on(2) && pcomp >= 1 && pp >= 1 && pph >= 1 && popt >= 1) {
      const Int pin = KDXR_RDCOOL.i(4);
      DU_KOLCPA(&j, &t(j), &intv(pcomp + c - 1), &iwork[popt + 6 * (c - 1) - 1], &realv(pp + c - 1), &tu,
                &intv(pph + c - 1), &cu, &ua, &fu, pin >= 1 ? &rwork[pin + c - 2] : nullptr);
    }
    q(j) = (std::fabs(fu) <= 1.0e-10 || cu == 0.0) ? 0.0 : ua * (tu - t(j)) / (0.5 * ua / (fu * cu) + 1.0);
  }
}

// A changed feed flow factor moves the change of the feed's flow onto its stages' feed totals
// and feed slots, split by the feed's vapour fraction.
struct FeedArrays {
  RVec ftot, hfeed, fb, vf, hl, hv;
  RMat slots, xf, yf;
  IVec sl, sv, noslot;
};
void feed_factor_change(const cmb::Shape& sh, const FeedArrays& fa, Int k, Real d) {
  const Real vf0 = fa.vf(k), vf = std::clamp(vf0, 0.0, 1.0);
  const Real dl = d * (1.0 - vf), dv = d * vf;
  const Int sl = fa.sl(k), sv = fa.sv(k);
  if (sl >= 1) fa.ftot(sl) += dl, fa.hfeed(sl) += dl * fa.hl(k);
  if (sv != 0 && vf0 > 0.0 && sv >= 1) fa.ftot(sv) += dv, fa.hfeed(sv) += dv * fa.hv(k);
  Int row = 0;
  for (Int s = 1; s <= sh.nstg; ++s) {
    if ((fa.noslot(s) & 1) != 0) continue;
    ++row;
    for (Int i = 1; i <= sh.nctot; ++i) {
      if (s == sl) fa.slots(i, row) += dl * fa.xf(i, k);
      if (s == sv) fa.slots(i, row) += dv * fa.yf(i, k);
    }
  }
}

// Efficiencies that follow an anchor stage and component, linear over a span of stages. An
// anchor or span outside the column leaves the efficiency as it is.
void interpolate_efficiencies(const cmb::Shape& sh, RMat e, IVec code, IVec stage, IVec comp, IVec span,
                              IVec complist) {
  const Int ns = sh.nstg, nc = sh.nc, ncomp = sh.ncomp;
  for (Int s = 1; s <= ns; ++s)
    for (Int i = 1; i <= nc; ++i) {
      const Int c = complist(i), at = (s - 1) * ncomp + c;
      if (c < 1 || c > ncomp || !(code(at) == -1 || code(at) == 2)) continue;
      const Int a = stage(at), cp = comp(at), n = span.size() ? span(at) : 0;
      Int p = 0;
      for (Int m = 1; m <= nc; ++m)
        if (complist(m) == cp) p = m;
      if (p == 0 || a < 1 || a > ns) continue;
      if (n >= 1 && a + n > ns) continue;
      e(i, s) = n >= 1 ? e(p, a) + (e(p, a + n) - e(p, a)) * Real(s - a) / Real(n) : e(p, a);
    }
}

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
            Real* rdhtls_1, Int& status, Int* rdindx_109, Real*, Real*, Real*, Real*) {
  const cmb::Shape sh = cmb::Shape::read();
  const Int ns = std::max(sh.nstg, Int(0)), nc = sh.nc, nf = sh.nfeed;

  // Entry.
  KDXR_RDT1SP.set(1, false);
  cmb::ListArgs la;
  la.rxcnt = rdreac_10, la.rxfirst = rdreac_11, la.rxset = rdreac_12, la.compcode = rdreac_30;
  la.complist = rdindx_7, la.duty = rdindx_48, la.lsd = rdindx_49, la.vsd = rdindx_50;
  la.ffcount = rdreac_31, la.ffcode = rdreac_32, la.fs1 = kdxc15_1, la.fs2 = kdxc15_2, la.fflash = rdwork_87;
  la.fshort = rdindx_110, la.effcount = rdindx_51, la.effflag = rdindx_52, la.dstype = rdindx_1;
  la.dsvar = rdindx_55, la.dsact = rdindx_109, la.hycode = rdwrk2_80, la.hycount = rdtpsr_72;
  la.hyflag = rdwrk2_79, la.hyreal = rdindx_101;
  const cmb::Lists ls = cmb::unknown_lists(sh, la, intv, realv);
  const cmb::Layout lay(sh, ls);

  if (sh.eo) {
    status = not_built("CMBXTV", "EQUATION-ORIENTED STREAM UNKNOWNS");
    return;
  }

  // Count check, before anything is read: x holds the dimensions' count.
  const Int nvar = KDXR_RDEXT1.i(3);
  if (!cmb::counts_agree("CMBXTV", lay, intv, realv, status)) return;
  if (ns < 1) return;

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
  solids(sh, s.s, rdindx_42, rdindx_43, rdindx_44);
  cmb::ColumnState cs;
  cs.Q = view(rdindx_12, ns), cs.loss = view(rdhtls_1, ns), cs.lsdv = view(rdibas_7, ns);
  cs.vsdv = view(rdibas_8, ns), cs.ltot = view(rdslv2_27, ns), cs.vtot = view(rdslv2_28, ns);
  cs.secp = view(rdwrk2_57, sh.nsec + 1), cs.secdp = view(rdwrk2_54, sh.nsec), cs.fdp = view(rdwrk2_56, nf);
  cs.F = view(rdwork_4, nf);
  if (rdwork_5 && nf > 0) cs.z = RMat(rdwork_5, sh.nctot, nf);
  cs.dsval = view(rdindx_2, sh.ndspec), cs.dsscale = view(rdindx_85, sh.ndspec), cs.dstype = view(rdindx_1, sh.ndspec);
  cs.complist = view(rdindx_7, sh.nctot);
  cmb::unpack_column(lay, sh, ls, s, cs, view(x, nvar));
  utility_duties(ns, s.T, view(rdindx_12, ns), intv, realv, iwork, rwork);

  // Feed factors that changed move their feeds' flows.
  if (nf >= 1 && s.ffac.size()) {
    FeedArrays fa;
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
        feed_factor_change(sh, fa, k, (s.ffac(k) - ffac0[static_cast<size_t>(k - 1)]) * fa.fb(k));
  }

  // Top temperature reached by a distillate wholly liquid or wholly vapour.
  if (cmb::variable(7) && KDXR_RDREA9.i(18) >= 1) {
    const Int b = KDXR_RDIBAS.i(9);
    const Real v = b == 0 ? KDXR_KDXRC4.r(kdxrc4::RDV) : b == 1 ? KDXR_RDRBAS.r(9) : KDXR_RDRBAS.r(10);
    const Real t1 = KDXR_KDXRC4.r(10);
    if ((std::fabs(v) < 1.0e-8 && s.T(1) >= t1) || (std::fabs(1.0 - v) < 1.0e-8 && s.T(1) <= t1))
      KDXR_RDT1SP.set(1, true);
  }

  // Efficiencies that follow an anchor.
  if (KDXR_RDREA8.on(5) && s.E.rows() > 0) {
    const Int ncs = sh.ncomp * ns;
    interpolate_efficiencies(sh, s.E, view(rdindx_52, ncs), view(rdindx_53, ncs), view(rdindx_54, ncs),
                             view(rdindx_86, ncs), view(rdindx_7, nc));
  }
}

}  // namespace kdx
