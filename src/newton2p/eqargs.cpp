// The arrays of the equation services located through the work and input-position records, as
// the request dispatcher hands the services their bases: the lists the equation walk reads, the
// column state and stage properties, and the local model's parameters.
//
// Inputs: the shape, INTV and REALV, the integer and real work areas (1-based positions held in
// the record words). Outputs: views over those arrays (nothing is copied but the solids totals,
// which the profile holds strided). Status: false when an array the rows need has no position.
// Kept state: none.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/ppmon.h"
#include "engine/ppstub/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/newton2p/stagepack.h"
#include "src/newton2p/volumes.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/not_built.h"
#include "src/shared/property_scales.h"
#include "engine/dms/words.h"

namespace kdx::cmb {
namespace {

template <class T>
Vec1<T> at(T* base, Int pos, Int n) {
  return (base != nullptr && pos >= 1 && n > 0) ? Vec1<T>(base + (pos - 1), n) : Vec1<T>();
}
RVec rin(RVec realv, int w, Int n) {
  const Int p = KDXR_RDINDX.i(w);
  return (p >= 1 && n > 0 && p + n - 1 <= realv.size()) ? realv.sub(p, n) : RVec();
}
RMat mat(RVec v, Int rows, Int cols) {
  return v.size() >= rows * cols && rows > 0 ? RMat(v.data(), rows, cols) : RMat();
}

// The solids' enthalpy of every stage, each solid pure at the stage temperature (the crystal's
// heat of formation and heat capacity from the property monitor): hS is the mean over the stage's
// solid flows (their first solid's where the stage has none, as the flows' entries read it), with
// its temperature slope.
Int solid_enthalpies(const Shape& sh, IVec intv, EqState& st, StageDerivs* d) {
  if (sh.nsolid < 1 || st.hS.size() < sh.nstg) return 0;
  const IVec all = in_list(intv, 7, sh.nctot);
  if (all.size() < sh.nctot) return not_built("CMBALF", "NEWTON SOLIDS LIST");
  const Int one = 1, code = 3, level = UU_KDXRC1.i(uurc1::PLEVEL), ctrl = 0;
  const Real pure = 1.0;
  for (Int j = 1; j <= sh.nstg; ++j) {
    const Int* o = st.popt.size() >= 6 * j ? &st.popt(6 * (j - 1) + 1) : nullptr;
    Real sum = 0, h = 0, dh = 0;
    for (Int k = 1; k <= sh.nsolid; ++k) {
      Real hk = 0, dhk = 0;
      Int status = 0;
      PPMON_ENTHS(&st.T(j), &st.P(j), &pure, &one, &all(sh.nc + k), o, &level, &ctrl, &code, &hk, &dhk, &status);
      if (status != 0) return status < 0 ? status : -status;
      const Real w = st.s.rows() >= k ? std::max(st.s(k, j), 0.0) : 0.0;
      if (k == 1) h = hk, dh = dhk;
      if (w > 0) {
        if (sum == 0) h = dh = 0;
        h += w * hk, dh += w * dhk, sum += w;
      }
    }
    st.hS(j) = sum > 0 ? h / sum : h;
    if (d) d->dhSdT[size_t(j - 1)] = sum > 0 ? dh / sum : dh;
  }
  return 0;
}

}  // namespace

Real* feed_fractions(Real* rwork) {
  const Int at = UU_KDXC15.i(3);
  return (rwork != nullptr && at >= 1) ? rwork + (at - 1) : nullptr;
}

Lists equation_lists(const Shape& sh, IVec intv, RVec realv, Int* iwork, Real* fvf) {
  const Int ns = sh.nstg, nf = sh.nfeed, nd = sh.ndspec;
  ListArgs a;
  auto iw = [&](const auto& rec, int w, Int n) { return at(iwork, rec.i(w), n).data(); };
  a.rxset = iw(KDXR_RDREAC, rdreac::STAGE_SET, ns);
  Int nrec = 0;
  for (Int j = 0; a.rxset && j < ns; ++j) nrec = std::max(nrec, a.rxset[j]);
  a.rxcnt = iw(KDXR_RDREAC, rdreac::SET_COUNTS, 7 * nrec), a.rxfirst = iw(KDXR_RDREAC, rdreac::SET_FIRST, 7 * nrec);
  a.compcode = iw(KDXR_RDREAC, rdreac::COMP_PHASE, sh.nctot), a.complist = in_list(intv, 7, sh.nc).data();
  a.duty = in_list(intv, 48, ns).data(), a.lsd = in_list(intv, 49, ns).data(), a.vsd = in_list(intv, 50, ns).data();
  a.hbal = iw(KDXR_RDWORK, rdwork::HEAT_BAL, ns), a.ffcount = iw(KDXR_RDREAC, rdreac::FF_COUNTS, ns),
  a.ffcode = iw(KDXR_RDREAC, rdreac::FF_CODES, nf);
  a.fs1 = iw(UU_KDXC15, 1, nf), a.fs2 = iw(UU_KDXC15, 2, nf), a.fflash = iw(KDXR_RDWORK, rdwork::LFDSPL, nf);
  const RVec fshort = rin(realv, 110, nf);
  a.fshort = fshort.size() ? reinterpret_cast<Word*>(fshort.data()) : nullptr;
  a.effcount = in_list(intv, 51, ns).data(), a.effflag = in_list(intv, 52, sh.ncomp * ns).data();
  a.dstype = in_list(intv, 1, nd).data(), a.dsvar = in_list(intv, 55, nd).data(),
  a.dsact = in_list(intv, 109, nd).data();
  a.hycode = iw(KDXR_RDWRK2, rdwrk2::HY_KIND, ns), a.hycount = iw(KDXR_RDTPSR, 72, ns),
  a.hyflag = iw(KDXR_RDWRK2, rdwrk2::HY_VFLAG, ns);
  const RVec hyreal = rin(realv, 101, ns);
  a.hyreal = hyreal.size() ? hyreal.data() : nullptr;
  Lists ls = unknown_lists(sh, a, intv, realv);
  // The reaction rows the stage balances read: set handles, basis codes, coefficients (in the real
  // work area, DMS_WORK word 1), the salts' and the conversion reactions' components.
  if (nrec > 0) {
    Real* rwork = DMS_WORK.i(dmsw::RAREA) >= 1 ? &DMS_PLEX[DMS_WORK.i(dmsw::RAREA) - 1].r : nullptr;
    auto ip = [&](const auto& rec, int w) { return at(iwork, rec.i(w), 1).data(); };
    ls.size_reactions(ns, sh.nc, a.rxcnt, a.rxfirst, ip(KDXR_RDREAC, rdreac::IPTR), ip(KDXR_RDREAC, rdreac::RX_TYPE),
                      at(rwork, KDXR_RDREAC.i(rdreac::STOICH), 1).data(), ip(KDXR_RDWRK2, rdwrk2::RX_SOLID),
                      ip(KDXR_RDWRK2, rdwrk2::CONV_KEY));
  }
  ls.excl = at(iwork, KDXR_RDWORK.i(rdwork::NOFEED), ns);
  ls.effn = in_list(intv, 86, sh.ncomp * ns);
  ls.fvf = view(fvf, nf);
  // The design specifications' descriptions and the ratio-to-feed lists.
  ls.dsph = in_list(intv, 5, nd), ls.dsbasis = in_list(intv, 6, nd), ls.dsph2 = in_list(intv, 19, nd);
  ls.dsstage = at(iwork, KDXR_RDWORK.i(rdwork::DSSTAG), nd);
  auto first = [&](int w) { return at(iwork, KDXR_RDWORK.i(w), nd).data(); };
  ls.size_component_table(nd, first(rdwork::DSCOMP));
  ls.size_design_tables(nd, first(rdwork::DSPROD), first(rdwork::DSBREF));
  ls.dsprop = at(iwork, KDXR_RDWORK.i(rdwork::DSPROP), 15 * nd);
  // The streams of equation-oriented mode: products' stages and kinds, heat streams' stages.
  ls.prodstage = at(iwork, KDXR_RDWORK.i(rdwork::PROD_STAGE), sh.nprod),
  ls.prodtype = at(iwork, KDXR_RDWORK.i(rdwork::PROD_KIND), sh.nprod);
  ls.hqin = at(iwork, KDXR_RDWORK.i(rdwork::QIN_STAGE), sh.nqin),
  ls.hqout = at(iwork, KDXR_RDWORK.i(rdwork::QOUT_STAGE), sh.nqout);
  ls.rfeeds = at(iwork, KDXR_RDWRK2.i(rdwrk2::RATIO_FEEDS), KDXR_RDR3X6.i(12));
  ls.rcomps = at(iwork, KDXR_RDWRK2.i(rdwrk2::RATIO_COMPS), KDXR_RDR3X6.i(13));
  // The solids follow the column components on the component list.
  if (const IVec all = in_list(intv, 7, sh.nctot); sh.nsolid > 0 && all.size() >= sh.nc + sh.nsolid)
    ls.solids = all.sub(sh.nc + 1, sh.nsolid);
  return ls;
}

bool equation_state(const Shape& sh, RVec realv, Int* iwork, Real* rwork, Real* x, EqState& st,
                    std::vector<Real>& solids) {
  const Int ns = sh.nstg, nc = sh.nc, nctot = sh.nctot;
  auto rw = [&](const auto& rec, int w, Int n) { return at(rwork, rec.i(w), n); };
  st.T = rin(realv, 8, ns), st.TV = rin(realv, 91, ns), st.P = rin(realv, 9, ns);
  st.Lt = rin(realv, 10, ns), st.Vt = rin(realv, 11, ns), st.Q = rin(realv, 12, ns);
  st.x = mat(rin(realv, 13, nc * ns), nc, ns), st.y = mat(rin(realv, 16, nc * ns), nc, ns);
  st.Ls = rw(KDXR_RDSLV2, 29, ns), st.Vs = rw(KDXR_RDSLV2, 30, ns);
  st.fL = rw(KDXR_RDWORK, rdwork::RL, ns), st.fV = rw(KDXR_WUDL03, wudl03::PV, ns),
  st.Hf = rw(KDXR_RDWORK, rdwork::HFEED, ns);
  st.l = mat(rw(KDXR_WUDL03, wudl03::LC, nc * ns), nc, ns), st.v = mat(rw(KDXR_WUDL03, wudl03::VC, nc * ns), nc, ns);
  st.K = mat(rw(KDXR_WUDL03, wudl03::ALPHAG, nc * ns), nc, ns), st.KV = mat(rw(KDXR_WUDL03, 94, nc * ns), nc, ns);
  st.hL = rw(KDXR_RDSLV2, 4, ns), st.hV = rw(KDXR_RDSLV2, 7, ns), st.hS = rw(KDXR_RDSLV2, 10, ns);
  Int feeds = 0;
  const IVec excl = at(iwork, KDXR_RDWORK.i(rdwork::NOFEED), ns);
  for (Int j = 1; j <= excl.size(); ++j) feeds += (excl(j) & 1) ? 0 : 1;
  st.Ff = mat(rw(KDXR_RDWORK, rdwork::FEED_COMP, nctot * std::max<Int>(feeds, 1)), nctot, std::max<Int>(feeds, 1));
  st.lrate = rw(KDXR_RDIBAS, 7, ns), st.vrate = rw(KDXR_RDIBAS, 8, ns);
  st.lbasis = at(iwork, KDXR_RDIBAS.i(5), ns), st.vbasis = at(iwork, KDXR_RDIBAS.i(6), ns);
  st.code = at(iwork, KDXR_RDREAC.i(rdreac::COMP_PHASE), nc);
  if (sh.nsolid > 0) st.s = mat(rw(KDXR_RDWRK2, rdwrk2::SOLID_FLOWS, sh.nsolid * ns), sh.nsolid, ns);
  // The stage's solids total is the last entry of its row of the solids profile.
  solids.assign(static_cast<size_t>(std::max<Int>(ns, 1)), 0.0);
  const Int w = KDXR_RDNSLD.i(words::NGROUPD);
  if (const RVec prof = rin(realv, 42, w * ns); sh.nsolid > 0 && w >= 1 && prof.size())
    for (Int j = 1; j <= ns; ++j) solids[static_cast<size_t>(j - 1)] = prof(w * (j - 1) + w);
  st.S = RVec(solids.data(), ns);
  st.X = x ? RVec(x, KDXR_RDEXT1.i(3)) : RVec();
  // The equilibrium reactions' data: link table, exponents, form codes and ln K.
  if (const Int nrow = UU_RDREA2.i(8), ninst = UU_RDREA2.i(17); nrow > 0 && ninst > 0) {
    st.rxlink = rw(KDXR_RDREAC, rdreac::KEQ_COEF, ppstub::kLinks * nrow),
    st.rxexp = rw(KDXR_RDREAC, rdreac::POWER_EXP, 2 * nc * nrow);
    st.rxlnk = rw(KDXR_RDREAC, rdreac::CHEM_EQ, ninst), st.rxform = at(iwork, KDXR_RDWORK.i(rdwork::RX_STATUS), ninst);
  }
  // The stages' activity and fugacity coefficients, for reactions whose concentrations read them.
  if (UU_RDREA2.i(8) > 0) {
    st.gam = mat(rw(KDXR_RDSLV2, 2, nc * ns), nc, ns), st.phiL = mat(rw(KDXR_RDSLV2, 1, nc * ns), nc, ns);
    st.phiV = mat(rw(KDXR_RDREAC, rdreac::PHV, nc * ns), nc, ns);
  }
  // The stage volumes of the reaction rows and the local model's vapour volume line.
  st.Vm = rw(KDXR_RDSLV2, 12, ns), st.Vl = rw(KDXR_RDREAC, rdreac::LIQ_VOL, ns);
  st.vav = rw(KDXR_RDREAC, rdreac::AVV, ns), st.vbv = rw(KDXR_RDREAC, rdreac::BVV, ns);
  st.F = rw(KDXR_RDWORK, rdwork::FEEDF, sh.nfeed), st.phi = rw(KDXR_RDSLV2, 23, sh.nfeed);
  st.z = mat(rw(KDXR_RDWORK, rdwork::ZFEED, nctot * sh.nfeed), nctot, sh.nfeed);
  st.FB = rw(KDXR_RDWORK, rdwork::FEED_FB, sh.nfeed);
  st.yf = mat(rw(UU_KDXC15, 8, nctot * sh.nfeed), nctot, sh.nfeed);
  st.xf = mat(rw(UU_KDXC15, 7, nctot * sh.nfeed), nctot, sh.nfeed);
  st.hlf = rw(UU_KDXC15, 5, sh.nfeed), st.hvf = rw(UU_KDXC15, 6, sh.nfeed);
  st.dst = rin(realv, 2, sh.ndspec);
  // Property specifications: scales, and the values stored for the Jacobian (first values, then
  // the second ones; the two values of each specification likewise).
  if (const Int nd = sh.ndspec; nd > 0) {
    st.dsscale = property_scales(rin(realv, 85, nd), st.dst);
    const RVec v = rw(KDXR_RDSLV2, 25, 2 * ns * nd), p = rw(KDXR_RDSLV2, 26, 2 * nd);
    if (v.size()) st.dsv1 = RMat(v.data(), ns, nd), st.dsv2 = RMat(v.data() + ns * nd, ns, nd);
    if (p.size()) st.dspv1 = p.sub(1, nd), st.dspv2 = p.sub(nd + 1, nd);
  }
  st.E = mat(rw(KDXR_RDWORK, rdwork::E1, nc * ns), nc, ns);
  // The utility exchangers, numbered by the stage list.
  st.ucode = at(iwork, KDXR_RDCOOL.i(1), ns);
  Int nu = 0;
  for (Int j = 1; j <= st.ucode.size(); ++j) nu = std::max(nu, std::abs(st.ucode(j)));
  if (nu > 0) {
    st.ufu = rw(KDXR_RDCOOL, 3, nu), st.uhin = rw(KDXR_RDCOOL, 4, nu), st.uopt = at(iwork, KDXR_RDCOOL.i(2), 6 * nu);
    st.uua = rin(realv, 25, nu), st.ucu = rin(realv, 26, nu), st.utin = rin(realv, 23, nu), st.up = rin(realv, 22, nu);
  }
  // Conversion reactions: rows of the column's reaction sets, entries of the stages.
  if (const Int rows = UU_RDREA2.i(8), entries = UU_RDREA2.i(14); rows > 0 && entries > 0) {
    st.cvflag = at(iwork, KDXR_RDWRK2.i(rdwrk2::CONV_FLAG), entries);
    st.cvfixed = rw(KDXR_RDWRK2, rdwrk2::CONV_FIXED, entries), st.cvcoef = rw(KDXR_RDWRK2, rdwrk2::CONV_COEF, 4 * rows);
    st.cvext = rw(KDXR_RDSLV2, 31, entries), st.cvconv = rw(KDXR_RDSLV2, 32, entries);
  }
  // What the conversion and equilibrium reactions produce on each stage, for the results.
  if (UU_RDREA2.i(8) > 0 && (UU_RDREA2.i(14) > 0 || UU_RDREA2.i(17) > 0))
    st.G3 = mat(rw(KDXR_RDSLV2, 33, nc * ns), nc, ns);
  if (sh.nsolid > 0 && UU_RDREA2.i(16) > 0) st.Gs = mat(rw(KDXR_RDSLV2, 35, sh.nsolid * ns), sh.nsolid, ns);
  // Kinetic reactions: rows of rate data, hold-ups of the stages.
  if (const Int rows = UU_RDREA2.i(8), entries = UU_RDREA2.i(13); rows > 0 && entries > 0) {
    st.kk0 = rw(KDXR_RDREAC, rdreac::RATE_K0, rows), st.ktn = rw(KDXR_RDREAC, rdreac::RATE_NEXP, rows),
    st.kea = rw(KDXR_RDREAC, rdreac::RATE_EACT, rows);
    st.kexp = rw(KDXR_RDREAC, rdreac::RATE_EXP, nc * rows), st.kt0 = rw(KDXR_RDWRK2, rdwrk2::TRX, rows);
    st.khkv = at(iwork, KDXR_RDREAC.i(rdreac::HBASV), ns), st.khv = rw(KDXR_RDREAC, rdreac::HUPV, ns),
    st.ktv = rw(KDXR_RDREAC, rdreac::TAUV, ns);
    st.khkl = at(iwork, KDXR_RDREAC.i(rdreac::HBASL), ns), st.khl = rw(KDXR_RDREAC, rdreac::HUPL, ns),
    st.ktl = rw(KDXR_RDREAC, rdreac::TAUL, ns);
    st.krate = rw(KDXR_RDSLV2, 18, entries);
    st.G2 = mat(rw(KDXR_RDSLV2, 17, nc * ns), nc, ns);
  }
  // The rows read every one of these on every stage.
  const bool ok = st.T.size() && st.P.size() && st.Lt.size() && st.Vt.size() && st.Q.size() && st.x.rows() &&
                  st.y.rows() && st.Ls.size() && st.Vs.size() && st.fL.size() && st.fV.size() && st.Hf.size() &&
                  st.l.rows() && st.v.rows() && st.K.rows() && st.hL.size() && st.hV.size() && st.Ff.rows();
  return ok || ns < 1;
}

bool local_model(const Shape& sh, Real* rwork, LocalModel& lm) {
  const Int ns = sh.nstg, nc = sh.nc;
  auto rw = [&](const auto& rec, int w, Int n) { return at(rwork, rec.i(w), n); };
  lm.A = rw(KDXR_WUDL03, wudl03::A, ns), lm.B = rw(KDXR_WUDL03, wudl03::B, ns), lm.Kb = rw(KDXR_WUDL03, wudl03::KB, ns);
  lm.AV = rw(KDXR_WUDL03, 91, ns), lm.BV = rw(KDXR_WUDL03, 92, ns), lm.KbV = rw(KDXR_WUDL03, 93, ns);
  lm.aL = rw(KDXR_WUDL03, wudl03::HLA, ns), lm.bL = rw(KDXR_WUDL03, wudl03::HLB, ns),
  lm.aV = rw(KDXR_WUDL03, wudl03::HVA, ns);
  lm.bV = rw(KDXR_WUDL03, wudl03::HVB, ns), lm.Tref = rw(KDXR_RDWORK, rdwork::TREF, ns),
  lm.w = rw(KDXR_RDWORK, rdwork::WDEP, nc);
  lm.alpha = mat(rw(KDXR_WUDL03, wudl03::ALPHA, nc * ns), nc, ns),
  lm.alphaV = mat(rw(KDXR_WUDL03, 90, nc * ns), nc, ns);
  lm.ga = mat(rw(KDXR_WUDL03, wudl03::CGAM, nc * ns), nc, ns),
  lm.gc = mat(rw(KDXR_WUDL03, wudl03::DGAM, nc * ns), nc, ns);
  lm.gb = mat(rw(KDXR_WUDL03, wudl03::XGAM, nc * ns), nc, ns);
  lm.gamma = mat(rw(KDXR_RDSLV2, 2, nc * ns), nc, ns), lm.gammaV = mat(rw(KDXR_RDSLV2, 97, nc * ns), nc, ns);
  lm.code = KDXR_RDREA5.i(1);
  const bool ok = lm.A.size() && lm.B.size() && lm.Kb.size() && lm.aL.size() && lm.bL.size() && lm.aV.size() &&
                  lm.bV.size() && lm.Tref.size() && lm.w.size() && lm.alpha.rows() && lm.ga.rows() && lm.gc.rows() &&
                  lm.gb.rows() && lm.gamma.rows();
  const bool tv = !sh.tv || (lm.AV.size() && lm.BV.size() && lm.KbV.size() && lm.alphaV.rows() && lm.gammaV.rows());
  return (ok && tv) || ns < 1;
}

Int evaluate_stages(const char* routine, const Shape& sh, IVec intv, RVec realv, Int* iwork, Real* rwork, Real* x,
                    EqState& st, std::vector<Real>& solids, StageDerivs* d) {
  if (!equation_state(sh, realv, iwork, rwork, x, st, solids)) return not_built(routine, "NEWTON COLUMN ARRAYS");
  const IVec ids = in_list(intv, 7, sh.nc);
  st.ucomp = in_list(intv, 21, st.ucu.size()), st.uphase = in_list(intv, 24, st.ucu.size());
  st.popt = in_list(intv, 20, 6 * sh.nstg);
  // Equilibrium reactions, and rate reactions on activities, may read activities and fugacities
  // of the stages.
  const bool activities = UU_RDREA2.i(17) > 0 || KDXR_RDREA1.on(5) || KDXR_RDREA1.on(6) || KDXR_RDREA1.on(7) ||
                          KDXR_RDREA1.on(8);
  if (KDXR_RDREA8.on(rdrea8::RIGOROUS)) {
    const IVec opt = in_list(intv, 20, 6 * sh.nstg);
    Int s = stage_properties(sh, opt, ids, st, d);
    if (s == 0) s = solid_enthalpies(sh, intv, st, d);
    if (s == 0 && activities) s = activity_properties(sh, opt, ids, nullptr, st, d);
    return s == 0 ? volume_properties(sh, opt, ids, nullptr, st, d) : s;
  }
  LocalModel lm;
  if (!local_model(sh, rwork, lm)) return not_built(routine, "NEWTON LOCAL MODEL ARRAYS");
  Int s = local_properties(sh, ids, lm, st, d);
  if (s == 0) s = solid_enthalpies(sh, intv, st, d);
  if (s == 0 && activities) s = activity_properties(sh, IVec(), ids, &lm, st, d);
  return s == 0 ? volume_properties(sh, IVec(), ids, &lm, st, d) : s;
}

}  // namespace kdx::cmb
