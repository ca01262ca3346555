// UDL03B: results of a converged two-phase column. Fills the outlet material streams (flows,
// temperature, pressure, enthalpy, phase fractions, entropy, density, molecular weight) and the
// heat outlets (duties), writes the block's result words and result profiles into INTV and REALV,
// flashes products where efficiencies make them leave off equilibrium, and hands the flash options
// of the outlets to the engine.
//
// In:  the converged profiles (T, TV, P, X, Y, L, V, U, W by position), the stage duties (REALV
//      section at INTV 113), the outlet and inlet lists and offsets, the column's records.
// Out: outlet streams, INTV/REALV result words and sections, BLKCTL word 6 (1 -> 2).
// Status: word 7 of UU_KDXRC1: kProductFlashFailed after a failed product flash; kThermosyphonFailed when the
//      thermosyphon reboiler cannot meet its specification; kNotBuilt (with its message) for a
//      column whose results need a capability not built yet (see `unsupported`). Kept state: none.
#include "engine/dms/words.h"
#include "engine/uu/words.h"
#include "src/results/results.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/dms/dms.h"
#include "engine/du/splfrc.h"
#include "engine/ivab/ivab.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/rloadb.h"
#include "engine/uu/uu.h"
#include "src/shared/reboiler.h"
#include "src/results/rd3sum.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/results/udl03b_ctx.h"
#include "src/shared/chkslt.h"
#include "src/shared/not_built.h"
#include "src/shared/vectors.h"
#include "src/shared/weights.h"
#include "src/shared/input_lists.h"
#include "core/intv_words.h"

namespace kdx {

namespace udl03b {

// The per-stage losses are an array of the real work area, as every array a work record locates.
Real Ctx::heat_loss(Int j) const {
  const Int off = KDXR_RDHTLS.i(1);
  return off >= 1 && rarea != nullptr ? rarea[off + j - 2].r : 0.0;
}

Real Ctx::mw(const Real* comp) const { return PPUTL_AVEMW(&nc, idx, comp); }
Real Ctx::vl(const Real* comp) const { return PPUTL_AVEVL(&nc, idx, comp); }

Real* Ctx::outlet(Int k) const {
  const Int off = outtab ? outtab[(k - 1) * nsub] : 0;
  return off >= 1 ? &DMS_PLEX[off - 1].r : nullptr;
}

Real* Ctx::heat_outlet(Int k) const {
  const Int off = outtab ? outtab[(nsub - 1) * nmat + k - 1] : 0;
  return off >= 1 ? &DMS_PLEX[off - 1].r : nullptr;
}

const Real* Ctx::reboiler_comp(int word) const {
  const Int at = UU_KDXC17.i(word);
  return at >= 1 && at + nc - 1 <= realv.size() ? &realv(at) : nullptr;
}

bool Ctx::reboiler_phases(const Real*& xl, const Real*& xl1, const Real*& xl2, const Real*& yv) const {
  const Real *a = reboiler_comp(kdxc17::XPOS), *a1 = reboiler_comp(7), *a2 = reboiler_comp(8),
             *b = reboiler_comp(kdxc17::YPOS);
  if (!a || !a1 || !a2 || !b) return false;
  xl = a, xl1 = a1, xl2 = a2, yv = b;
  return true;
}

bool Ctx::efficiency_differs(Int j) const {
  if (!eff || j < 1 || j > nstg) return false;
  for (Int i = 1; i <= nc; ++i)
    if (std::abs(eff[(j - 1) * nc + i - 1] - 1.0) > 0.001) return true;
  return false;
}

namespace {

PhaseProps phase(bool vap, const Ctx& c, Real t, Real p, const Real* comp, Int* opt) {
  PhaseProps r;
  const Int one = 1, none = 0;
  Real phi = 0, g = 0, dphi = 0, dh = 0, ds = 0, dg = 0, dv = 0;
  (void)c;
  if (vap)
    PPMON_VMTHRM(&t, &p, comp, &c.nc, c.idx, opt, &UU_KDXRC1.i(uurc1::PLEVEL), &UU_KDXRC1.i(10), &none, &one, &one, &none, &one,
                 &phi, &r.h, &r.s, &g, &r.vm, &dphi, &dh, &ds, &dg, &dv, &r.status);
  else
    PPMON_LMTHMY(&t, &p, comp, comp, &c.nc, c.idx, opt, &UU_KDXRC1.i(uurc1::PLEVEL), &UU_KDXRC1.i(10), &none, &one, &one, &none,
                 &one, &phi, &r.h, &r.s, &g, &r.vm, &dphi, &dh, &ds, &dg, &dv, &r.status);
  return r;
}

}  // namespace

PhaseProps liquid(const Ctx& c, Real t, Real p, const Real* comp, Int* opt) { return phase(false, c, t, p, comp, opt); }
PhaseProps vapour(const Ctx& c, Real t, Real p, const Real* comp, Int* opt) { return phase(true, c, t, p, comp, opt); }

namespace {

// Columns whose results need what is not built yet: a message naming it, and the not-built
// status, rather than results that leave part of the column out.
bool unsupported(const Ctx& c) {
  // A results-only pass (run mode 2, the pass that generates NQ curves) computes the results
  // afresh from the profiles it converged, which are the earlier pass's column again: the results
  // it keeps are those results, within the column's tolerance.
  const char* what = nullptr;
  if (c.nsub > 1 || KDXR_RDNSLD.i(5) != 0) what = "SOLIDS AND SALTS IN TWO-PHASE RESULTS";
  // The thermosyphon circulation and the subcooled reflux, each a pumparound entry behind the
  // user's, and total draw-offs are read where the network leaves them: the reflux and distillate
  // at the condenser position, the subcooling duty as the solve formed it, the bottoms where the
  // bottom configuration sends them. Where the flows and duties sit with any further entry is not
  // read yet: such a column's results would miss them.
  else if (TPSR_RDR3X1.i(rdr3x1::NPA) > TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) +
                                           (PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) ? 1 : 0) +
                                           (PXDN_RDR3X4.on(rdr3x4::TOP_LOOP) ? 1 : 0))
    what = "RESULTS OF A COLUMN WITH NETWORK ENTRIES BEYOND ITS PUMPAROUNDS";
  else if (c.remap && (!c.u1 || !c.l1n || !c.vn || c.cp < 1 || c.cp > c.npos || c.rb < 1 || c.rb > c.npos))
    what = "RESULTS OF A COLUMN WITHOUT ITS NETWORK FLOWS";
  if (!what) return false;
  UU_KDXRC1.i(uurc1::STATUS) = not_built("UDL03B", what);
  return true;
}

// A reboiler solved as an item of the network after the stages holds the reboiler's state and
// duty until they are handed to the bottom stage; the results, the thermosyphon's outlet and the
// report read them there, as on every other column. Handed over once: the item's duty is 0 after.
void reboiler_item(Ctx& c) {
  const Int b = c.reboiler_pos();
  if (!c.remap || !PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) || b > c.npos || !c.has_sec(113, b) || c.sec(113, b) == 0.0)
    return;
  auto run = [&](int word) { return const_cast<Real*>(c.reboiler_comp(word)); };
  const Int off = KDXR_WUDL03.i(wudl03::BETA1);
  const Real* beta = off >= 1 && c.rarea ? &c.rarea[off - 1].r : nullptr;
  RD3SUM(c.x, c.x1, c.x2, c.y, c.l, c.v, beta, c.t, c.p, &c.sec(113, 1), run(7), run(8), run(3), run(4));
}

}  // namespace

void gather(Ctx& c, Int* blkctl, Int lrealv, Real* realv, Int lintv, Int* intv, const Int* outtab, Int nout,
            Int nqout) {
  c.blkctl = blkctl;
  c.realv = RVec(realv, lrealv);
  c.intv = IVec(intv, lintv);
  c.outtab = outtab;
  c.nout = nout;
  c.nqout = nqout;
  c.nmat = nout - nqout;
  c.missing = DMS_RGLOB.r(dmsw::RMISS);
  c.floor = DMS_RGLOB.r(dmsw::FLOOR);
  c.imiss = DMS_GLOBAL.i(dmsw::IMISS);
  c.mode = DMS_GLOBAL.i(dmsw::RUN_MODE);
  c.nsub = std::max<Int>(1, KDXR_RDCALS.i(2));
  c.npos = std::max(c.nstg, TPSR_RD3X1.i(rd3x1::NENTRY));
  c.fw = UU_KDXC12.on(uufw::FWON);
  c.subcool = UU_KDXRC1.i(uurc1::SUBCOOL) >= 1;
  const Int bc = UU_KDXC17.i(kdxc17::BOTTOM);
  c.bottom = bc;
  c.nb = (bc == 3 || bc == 6 || bc <= 0) ? std::max<Int>(1, c.nstg - 1) : c.nstg;
  c.remap = TPSR_RDR3X1.i(rdr3x1::NPA) > 0 || KDXR_RDLTDR.on(1) ||
            (VT_VTMODE.i(words::VTCALC) >= 2 && UU_KDXRC1.i(uurc1::STATUS) != kVantrelSolids) || bc >= 2;
  c.cp = c.remap ? KDXR_RDR3X6.i(1) : 1;
  c.rb = c.remap ? KDXR_RDR3X6.i(3) : c.nstg;
}

bool reboiler_store(const Ctx& c, Int pr) {
  if ((PXDN_RDR3X4.i(rdr3x4::BOTTOM_LOOP) & 1) == 0) return false;
  const Int w47 = KDXR_RDWORK.i(rdwork::OUTV_START), w48 = KDXR_RDWORK.i(rdwork::OUTV_TO);
  if (c.iarea && w47 >= 1 && w48 >= 1) {
    const Int m = c.iarea[pr + w47 - 2].i;
    if (m >= 1 && c.iarea[m + w48 - 1].i == c.nstg) return false;
  }
  return true;
}

Int Ctx::reboiler_pos() const { return TPSR_RD3X1.i(rd3x1::NSTGD) + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1; }

namespace {

}  // namespace

// Stage 1 of a free-water column holds two liquids: the hydrocarbon liquid X(1) and the
// decanted water.
void free_water_phases(Ctx& c) {
  const Int iw = UU_KDXC13.i(uufw::WATER);
  if (!c.fw || c.remap || iw < 1 || iw > c.nc || !c.x1 || !c.x2) return;
  for (Int i = 1; i <= c.nc; ++i) {
    c.x1[i - 1] = c.X(1)[i - 1];
    c.x2[i - 1] = i == iw ? 1.0 : 0.0;
  }
}

PhaseProps pure_water(Real t, Real p, Int* opt, Real& mw) {
  const Int id = UU_KDXC13.i(uufw::WATERID);
  const Real comp = 1.0;
  Ctx water;
  water.nc = 1;
  water.idx = &id;
  mw = water.mw(&comp);
  const Int saved = opt[0];
  opt[0] = opt[4];
  const PhaseProps r = liquid(water, t, p, &comp, opt);
  opt[0] = saved;
  return r;
}

// With the water decanted and no free-water product named, the decanted water leaves with the
// stage-1 liquid product: added to it, so that the column's water balance closes.
void free_water_correction(Ctx& c) {
  if (!c.fw || !UU_KDXC12.on(2)) return;
  const Real fw = UU_KDXC11.r(uufw::FWP);
  const Int iw = UU_KDXC13.i(uufw::WATER);
  if (!(fw > c.floor) || iw < 1 || iw > c.nc) return;
  Int target = 0;
  for (Int k = 1; k <= c.nmat; ++k) {
    if (c.list(269, k) != 1) continue;
    if (c.list(270, k) == 3) return;
    if (c.list(270, k) == 0 && target == 0) target = k;
  }
  Real* sv = target ? c.outlet(target) : nullptr;
  if (!sv) return;
  const Int nk = c.ncomp;
  const Real f = sv[nk], f2 = f + fw, mw = sv[nk + shs::MW - 1];
  Real mww = 0;
  const PhaseProps w = pure_water(sv[nk + shs::TEMP - 1], sv[nk + shs::PRES - 1], c.OPT(1), mww);
  const Real mw2 = (f * mw + fw * mww) / f2;
  sv[c.idx[iw - 1] - 1] += fw;
  sv[nk] = f2;
  sv[nk + shs::HMASS - 1] = (f * mw * sv[nk + shs::HMASS - 1] + fw * w.h) / (f2 * mw2);
  sv[nk + shs::MW - 1] = mw2;
  // The outlet loop gives every product its entropy and density in every pass, so they take the
  // water too: the liquid's own density beside the mixture's weight would be neither stream's.
  sv[nk + shs::SMASS - 1] = (f * mw * sv[nk + shs::SMASS - 1] + fw * w.s) / (f2 * mw2);
  const Real rho = sv[nk + shs::RHO - 1];
  if (rho > 0 && input::given(rho) && w.vm > 0) sv[nk + shs::RHO - 1] = f2 * mw2 / (f * mw / rho + fw * w.vm);
}

// How the outlets split each component, kept in the block's input: a later calculation of the
// block that fails hands the flowsheet outlets split the same way.
void split_fractions(const Ctx& c) {
  const Int n = DMS_NCOMP.i(dmsw::NCOMP);
  if (c.nmat < 1 || !c.outtab || !c.has_sec(844, n * c.nmat) || !c.has_list(269)) return;
  DU_SPLFRC(&DMS_NCOMP.i(dmsw::NCOMP), &c.nc, &c.nmat, &c.nout, c.idx, &c.nsub, c.outtab, &c.intv(c.intv(intv::PRODUCT_STAGES)),
            &c.sec(844, 1));
}

// A subcooled reflux with free water decanted from it leaves the condenser as the liquid the
// solve kept beside the stage's (the stage's own liquid, at the stage's temperature, holds the
// water that the subcooling then decants): the products and the reflux are built from it, and
// the stage keeps its own liquid afterwards. Only the SUM-RATES solve keeps such a liquid; a
// section that holds no composition is not taken. Answers whether the two were exchanged.
bool swap_top_liquid(Ctx& c) {
  const bool treated = c.mode == 2 ? c.fw && input::given(c.realv(95)) : c.subcool && c.fw && UU_KDXC12.on(2);
  if (!treated || !c.xalt || c.remap || c.nc < 1) return false;
  Real sum = 0.0;
  for (Int i = 0; i < c.nc; ++i) {
    if (!(c.xalt[i] >= 0.0 && c.xalt[i] <= 1.0)) return false;
    sum += c.xalt[i];
  }
  if (std::abs(sum - 1.0) > 1e-6) return false;
  VSWAP(c.nc, reinterpret_cast<Word*>(c.xalt), reinterpret_cast<Word*>(c.x));
  return true;
}

void report_counts(Ctx& c) {
  IVec iv = c.intv;
  iv(413) = c.nstg;
  iv(414) = iv(2236);
  iv(415) = c.nmatin;
  iv(416) = c.nqin;
  iv(417) = c.nmat;
  iv(418) = c.nqout;
}

void list_copies(Ctx& c) {
  IVec iv = c.intv;
  auto copy = [&](Int from, Int to, Int n) {
    if (!c.has_list(from) || !c.has_list(to)) return;
    for (Int k = 1; k <= n; ++k) iv(iv(to) + k - 1) = c.list(from, k);
  };
  copy(42, 450, c.nin);
  copy(269, 453, c.nmat);
  copy(270, 454, c.nmat);
  // The old layout's heater stages: the stage list (the duties at 989 are a REALV list).
  copy(988, 1255, iv(1001));
}

// The chemistry count and its three lists: the block's own, or the property options' links.
void chemistry_words(Ctx& c) {
  IVec iv = c.intv;
  const int rea2[5] = {4, 5, 6, 8, 10};
  for (int k = 0; k < 5; ++k) iv(419 + k) = UU_RDREA2.i(rea2[k]);
  Int nchem = iv(367);
  std::vector<Int> l1(static_cast<size_t>(c.nstg) + 1), l2(l1), l3(l1);
  if (nchem == 0) IVAB_KDXCHM(iv.data(), c.opt, &nchem, l1.data(), l2.data(), l3.data());
  iv(424) = nchem;
  if (nchem > 0 && c.has_list(442) && c.has_list(443) && c.has_list(444)) {
    const bool own = iv(367) >= 1;
    for (Int k = 1; k <= std::min<Int>(nchem, c.nstg); ++k) {
      iv(iv(442) + k - 1) = own ? c.list(364, k) : l1[static_cast<size_t>(k - 1)];
      iv(iv(443) + k - 1) = own ? c.list(365, k) : l2[static_cast<size_t>(k - 1)];
      iv(iv(444) + k - 1) = own ? c.list(366, k) : l3[static_cast<size_t>(k - 1)];
    }
  }
}

// Counts, list copies and the chemistry words the report and the summary read.
void start(Ctx& c) {
  IVec iv = c.intv;
  const Int n6 = TPSR_RD3X1.i(rd3x1::NENTRY) > 0 ? TPSR_RD3X1.i(rd3x1::NENTRY) : c.nstg;
  const Int nd = std::min(n6, c.npos);
  if (c.has_sec(1466, nd) && c.u)
    for (Int j = 1; j <= nd; ++j) c.sec(1466, j) = c.U(j);
  if (c.has_sec(1467, nd) && c.w)
    for (Int j = 1; j <= nd; ++j) c.sec(1467, j) = c.W(j);
  iv(345) = c.nstg;
  iv(346) = TPSR_RD3X1.i(rd3x1::NENTRY);
  report_counts(c);
  chemistry_words(c);
  iv(425) = UU_KDXC17.i(kdxc17::THERMO);
  iv(426) = iv(4);
  iv(427) = iv(1001);
  iv(428) = TPSR_RDR3X1.i(rdr3x1::NPA);
  list_copies(c);
  mv_lists(c);
}

void reboiler_outlet(Ctx& c, const Word* arg2, const Word* key2, Int ndec) {
  if (!c.has_sec(113, c.nstg)) return;
  auto section = [&](int word) { return const_cast<Real*>(c.reboiler_comp(word)); };
  const Int mode = 2;
  const Real tol = UU_KDXRC7.r(15);
  TREBPR(c.nstg, c.nc, c.idx, c.opt, nullptr, c.realv.data(), c.t, c.p, c.x, &c.sec(113, 1), section(kdxc17::XPOS),
         section(kdxc17::YPOS), section(7), section(8), c.blkctl, arg2, key2, ndec, mode, tol);
}

bool volume_basis_known(const Ctx& c, bool need_given) {
  for (Int w = 67; w <= 83; w += 2)
    if (input::given(c.realv(w))) return true;
  for (Int i = 1; i <= c.nc; ++i)
    if (CMPVLS(c.idx[i - 1]) <= 0.0) return false;
  if (!need_given) return true;
  const Int off = DMS_IPOFF1.i(361);
  if (off < 1) return false;
  for (Int i = 1; i <= c.nc; ++i)
    if (input::given(DMS_PLEX[off + c.idx[i - 1] - 1].r)) return true;
  return false;
}

void ratio_feed_totals(const Ctx& c) {
  const Int nf = KDXR_RDR3X6.i(12), nct = KDXR_RDNSLD.i(words::NCTOT);
  const Int at_list = KDXR_RDWRK2.i(rdwrk2::RATIO_FEEDS), at_flow = KDXR_RDWORK.i(rdwork::FEEDF),
            at_z = KDXR_RDWORK.i(rdwork::ZFEED);
  if (nf < 1 || nct < 1 || !c.rarea || !c.iarea || !c.idx || at_list < 1 || at_flow < 1 || at_z < 1) return;
  const Int* list = reinterpret_cast<const Int*>(c.iarea + (at_list - 1));
  const Real* flow = reinterpret_cast<const Real*>(c.rarea + (at_flow - 1));
  const Real* z = reinterpret_cast<const Real*>(c.rarea + (at_z - 1));
  Real mole = 0.0, mass = 0.0, vol = 0.0;
  for (Int k = 1; k <= nf; ++k) {
    const Int f = list[k - 1];
    if (f < 1 || f > c.nmatin) continue;
    const Real* zf = z + (f - 1) * nct;
    mole += flow[f - 1];
    mass += flow[f - 1] * PPUTL_AVEMW(&nct, c.idx, zf);
    vol += flow[f - 1] * PPUTL_AVEVL(&nct, c.idx, zf);
  }
  KDXR_KDXRC5.r(13) = mole, KDXR_KDXRC5.r(14) = mass, KDXR_KDXRC5.r(15) = vol;
}

void basis_words(const Ctx& c, const Basis& q, Int w, Int f, Real feed, bool ratios_only_when_fed) {
  RVec r = c.realv;
  const Real m = c.missing;
  r(w) = q.d;
  r(w + 1) = q.b;
  r(w + 2) = q.d > 0 ? q.r / q.d : m;
  r(w + 3) = q.r;
  r(w + 4) = q.b > 0 ? q.vb / q.b : m;
  r(w + 5) = q.vb;
  r(w + 6) = c.fw ? q.fw : m;
  if (feed > c.floor) {
    r(f) = q.d / feed;
    r(f + 1) = q.b / feed;
  } else if (!ratios_only_when_fed) {
    r(f) = r(f + 1) = m;
  }
}

void basis_results(Ctx& c, const Basis& mol, const Basis& mass, const Basis& vol, bool vol_known) {
  RVec r = c.realv;
  const Real m = c.missing;
  r(210) = mol.d > 0 ? mol.d_vap / mol.d : m;
  r(211) = mass.d > 0 ? mass.d_vap / mass.d : m;
  r(212) = m;
  if (std::abs(r(58)) > c.floor) r(93) = mol.d > 0 ? mol.r / mol.d : m;
  if (std::abs(r(59)) > c.floor) r(92) = mol.b > 0 ? mol.vb / mol.b : m;
  ratio_feed_totals(c);
  basis_words(c, mol, 182, 268, KDXR_KDXRC5.r(13), false);
  basis_words(c, mass, 189, 270, KDXR_KDXRC5.r(14), false);
  for (Int w = 196; w <= 202; ++w) r(w) = m;
  r(272) = r(273) = m;
  if (vol_known) {
    basis_words(c, vol, 196, 272, KDXR_KDXRC5.r(15), true);
    r(212) = vol.d > 0 ? vol.d_vap / vol.d : m;
  }
  c.intv(1314) = mol.d <= c.floor && !input::given(r(52)) && !input::given(r(68)) && !input::given(r(69)) ? 1 : 0;
  c.intv(1315) = mol.b <= c.floor && !input::given(r(53)) && !input::given(r(70)) && !input::given(r(71)) ? 1 : 0;
}

namespace {

// Subcooling duty of the reflux: the distillate's (and its solids') enthalpy change from the top
// stage's temperature down to the subcooled one, when the distillate leaves subcooled: its
// scope word 0, the same test that gives the distillate the subcooled temperature. A scope not
// given subcools the reflux alone, so its distillate leaves at the top stage's temperature and
// takes no share of the condenser's subcooling duty.
void subcooling_duty(const Ctx& c) {
  if (UU_KDXRC1.i(24) != 0 || c.fw || c.remap) return;
  const Real tsub = UU_KDXC10.r(uufw::TSUB);
  const PhaseProps hs = liquid(c, tsub, c.P(1), c.X(1), c.OPT(1));
  const PhaseProps h1 = liquid(c, c.T(1), c.P(1), c.X(1), c.OPT(1));
  UU_KDXC10.r(uufw::QSUB) += (hs.h - h1.h) * c.U(1);
  // The distillate's crystals are cooled with it. A crystal whose enthalpy fails leaves its
  // share out here: the distillate's own call fails the same way and fails the results.
  const Int ns = KDXR_RDNSLD.i(words::NSOLID);
  const Real drawn = solids_total(c, 1) * top_solids_share(c, true);
  if (!(drawn > c.floor) || !c.has_sec(886, ns)) return;
  Real dh = 0.0;
  for (Int k = 1; k <= ns; ++k) {
    const Int id = c.list(116, c.nc + k);
    Real hsub = 0, htop = 0;
    if (crystal_enthalpy(id, tsub, c.P(1), c.OPT(1), hsub) != 0 || crystal_enthalpy(id, c.T(1), c.P(1), c.OPT(1), htop) != 0)
      return;
    dh += c.sec(886, k) * (hsub - htop);
  }
  UU_KDXC10.r(uufw::QSUB) += drawn * dh;
}

}  // namespace

// The condenser, reboiler, distillate, reflux, boilup and pressure words.
void column_results(Ctx& c) {
  RVec r = c.realv;
  const Int n = c.nstg;
  const Real m = c.missing;
  r(88) = c.Q(1) - c.heat_loss(1);
  r(89) = c.Q(n) - c.heat_loss(n);
  r(90) = UU_KDXC11.r(uufw::FWR);
  r(91) = UU_KDXC11.r(uufw::FWP);
  const Real fwdraw = UU_KDXC11.r(uufw::FWP);
  const Int water = UU_KDXC13.i(uufw::WATERID);
  // Mole basis, then each part weighted with the molecular weight (standard volume) of its phase.
  // The bottoms leave at the bottom position; the boilup is what the bottom stage passes up,
  // with a reversed bottom also what the stage above it passes up.
  const Int rb = c.bottom_pos();
  const bool reversed = c.remap && (c.bottom == 3 || c.bottom == 6) && n >= 2;
  const Real vb1 = c.remap ? c.VN(n) : c.V(n), vb2 = reversed ? c.VN(n - 1) : 0.0;
  // A thermosyphon outlet whose vapour does not return to the bottom stage boils up on its own.
  const Int yreb = UU_KDXC17.i(kdxc17::YPOS);
  const bool store = c.rebstore && yreb >= 1 && yreb + c.nc - 1 <= c.realv.size();
  const Real vb3 = store ? r(109) * r(108) : 0.0;
  // The distillate, the reflux and the bottoms take their liquids' crystals, each part weighted
  // on the other bases with the weight of its crystals.
  const Int top = top_solids_position(c);
  const Real st = solids_total(c, top), sd = st * top_solids_share(c, true), sr = st * top_solids_share(c, false);
  const Real sb = bottom_solids(c);
  const Basis mol{c.V(1) + c.top_draw() + sd, c.U(rb) + sb, c.reflux() + sr, vb1 + vb2 + vb3, fwdraw, c.V(1)};
  auto weighted = [&](Real (Ctx::*avg)(const Real*) const, Real wwater, Int basis) {
    const Real ay1 = (c.*avg)(c.Y(1)), ax1 = (c.*avg)(c.top_liquid());
    const Real boil = vb1 * (c.*avg)(c.Y(n)) + (reversed ? vb2 * (c.*avg)(c.Y(n - 1)) : 0.0) +
                      (store ? vb3 * (c.*avg)(&c.realv(yreb)) : 0.0);
    const Real wt = sd + sr > 0.0 ? solids_weight(c, top, basis) : 0.0;
    const Real wb = sb > 0.0 ? solids_weight(c, n, basis) : 0.0;
    return Basis{c.V(1) * ay1 + c.top_draw() * ax1 + sd * wt, c.U(rb) * (c.*avg)(c.X(rb)) + sb * wb,
                 c.reflux() * ax1 + sr * wt, boil, fwdraw * wwater, c.V(1) * ay1};
  };
  const Basis mass = weighted(&Ctx::mw, water >= 1 ? CMPMW(water) : 0.0, 1);
  const bool vol_known = volume_basis_known(c, c.sizreq && c.sizreq[12] != 0);
  const Basis vol = weighted(&Ctx::vl, water >= 1 ? CMPVLS(water) : 0.0, 2);
  c.intv(104) = c.fw ? 1 : 0;
  c.intv(105) = UU_KDXC13.i(uufw::WATER);
  r(123) = c.reflux();
  r(124) = UU_KDXC11.r(uufw::FWR) + UU_KDXC11.r(uufw::FWP);
  r(125) = r(126) = c.remap ? c.L1(1) : c.L(1) + c.U(1);
  if (c.fw && UU_KDXC12.on(2) && c.subcool && !c.remap) {
    // The split the solve made at the stage's temperature: the reflux before it, the water
    // decanted there and the liquid that holds the rest.
    r(123) = UU_KDXC11.r(13);
    r(124) = UU_KDXC11.r(14);
    r(125) = UU_KDXC11.r(15);
    r(126) = c.U(1) + UU_KDXC11.r(13);
  }
  basis_results(c, mol, mass, vol, vol_known);
  r(203) = c.fw && fwdraw > 0 ? UU_KDXC11.r(uufw::FWR) / fwdraw : m;
  pressure_words(c);
  if (c.subcool) {
    r(94) = UU_KDXC10.r(uufw::TSUB);
    subcooling_duty(c);
    r(95) = UU_KDXC10.r(uufw::QSUB);
  }
}

// Top pressures and the pressure drops. A column too short for the drop's stage count has no
// drop per stage (missing), and only the stages it has are read.
void pressure_words(Ctx& c) {
  RVec r = c.realv;
  const Int n = c.nstg;
  const Real m = c.missing;
  r(204) = c.P(1);
  r(205) = n >= 2 ? c.P(2) : m;
  const bool from_top = KDXR_RDIPKD.i(1) == 1;
  const Real drop = from_top ? c.P(n) - c.P(1) : c.P(n) - c.P(std::min<Int>(2, n));
  const Int gaps = from_top ? n - 1 : n - 2;
  r(206) = input::given(r(62)) && gaps >= 1 ? drop / static_cast<Real>(gaps) : m;
  r(207) = input::given(r(63)) ? drop : m;
  if (input::given(r(84))) r(208) = n >= 2 ? c.P(2) - c.P(1) : 0.0;
  if (input::given(r(85))) r(209) = -static_cast<Real>(n) * c.heat_loss(1);
}

// The salt check after the product flashes: with the run's salt-check mode (2 solubility
// index, 3 flash) the stage liquids are tested against the salts of their chemistry; salts that
// may form leave -1 in the mode word, which ends a clean run with -58.
void salt_check(const Ctx& c) {
  const Int mode = KDXR_DL3ERR.i(dl3err::SALT);
  if (mode != 2 && mode != 3) return;
  const Real limit = c.realv(246);
  Int result = 0;
  const Int nc = c.nc;
  CHKSLT(c.nstg, c.t, c.p, c.x, c.y, c.idx, nc, c.opt, UU_KDXRC1.i(uurc1::LEVEL), UU_KDXRC1.i(uurc1::PLEVEL), limit,
         mode, UU_KDXRC2.i(uurc2::MAXFL), UU_KDXRC7.i(15), result);
  if (result != 0) KDXR_DL3ERR.i(dl3err::SALT) = -1;
}

}  // namespace udl03b

void UDL03B(Int* blkctl, Word* arg2, Int& lrealv, Real* realv, Int& lintv, Int* intv, Int* outlet_table, Int& nout,
            Int& nqout, Real* t, Real* tv, Real* p, Int* idx, Real* x, Real* x1, Real* x2, Real* y, Real*, Real* u,
            Real* u1, Real*, Real* w, Int& nstg, Word* nc, Int*, Int* opt, Real* l, Real* l1, Real*, Real* v, Real*,
            Real*, Real* l1n, Real*, Real* vn, Real*, Int& nin, Int& nqin, Real* qin, Int*, Int&, Int* outlets, Real* eff,
            Int* inlets, Int*, Real* feed_totals, Int* vrncomp, Int* vrcomp, Real* xalt, Int*, Int*, Word*, Word* wkarea1, Word* wkarea2,
            Word*, Word*, Int* sizreq, Word*, Int&, Real*, Int*, Real* feed_factors, Word* ncomp, Real*, Real*, Int*) {
  udl03b::Ctx c;
  c.nstg = nstg;
  c.nc = nc ? nc[0].i : 0;
  c.ncomp = ncomp ? ncomp[0].i : c.nc;
  udl03b::gather(c, blkctl, lrealv, realv, lintv, intv, outlet_table, nout, nqout);
  c.nin = nin;
  c.nqin = nqin;
  c.nmatin = nin - nqin;
  c.t = t;
  c.tv = tv;
  c.p = p;
  c.idx = idx;
  c.x = x;
  c.x1 = x1;
  c.x2 = x2;
  c.y = y;
  c.u = u;
  c.u1 = u1;
  c.w = w;
  c.opt = opt;
  c.l = l;
  c.l1 = l1;
  c.l1n = l1n;
  c.vn = vn;
  c.v = v;
  c.qin = qin;
  c.inlets = inlets;
  c.eff = eff;
  c.sizreq = sizreq;
  c.feed_totals = feed_totals;
  c.feed_factors = feed_factors;
  c.vrncomp = vrncomp;
  c.vrcomp = vrcomp;
  c.outlets = outlets;
  c.rarea = wkarea2;
  c.iarea = wkarea1;
  c.xalt = xalt;
  c.rebstore = udl03b::reboiler_store(c, c.reboiler_pos());
  // A column whose solve is not built yet holds its start, not a solution: nothing to report.
  if (UU_KDXRC1.i(uurc1::STATUS) == kNotBuilt) return;
  if (udl03b::unsupported(c)) return;
  udl03b::reboiler_item(c);
  const bool swapped = udl03b::swap_top_liquid(c);
  DMS_PPENT();
  udl03b::start(c);
  udl03b::reboiler_outlet(c, arg2, nullptr, 0);
  udl03b::mv_final_values(c);
  udl03b::free_water_phases(c);
  udl03b::column_results(c);
  udl03b::heat_outlets(c);
  udl03b::material_outlets(c);
  DMS_PPEXT();
  udl03b::product_flashes(c);
  udl03b::salt_check(c);
  udl03b::inlet_heat_values(c);
  udl03b::draw_and_flow_profiles(c);
  flash_options(c);
  // A results-only pass hands the engine nothing new about the outlets' states.
  if (c.mode != 2) udl03b::equilibrium_points(c);
  udl03b::free_water_correction(c);
  udl03b::chemistry_results(c);
  udl03b::split_fractions(c);
  c.intv(1318) = 1;
  if (c.intv(964) > 0 && c.outlets && c.has_sec(113, c.nstg))
    UU_RFACLD(c.intv.data(), c.outlets, &c.nstg, &c.sec(113, 1), &UU_KDXC10.r(uufw::QSUB), c.t, c.blkctl, nullptr,
              nullptr, nullptr);
  udl03b::pumparound_results(c);
  udl03b::component_profiles(c);
  if (swapped) swap_top_liquid(c);
}

}  // namespace kdx
