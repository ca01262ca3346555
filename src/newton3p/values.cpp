// The column state behind the three-phase Newton unknowns (values.h).
// Inputs: the layout, the column state's views, the scales and switches. Outputs: per unknown its
// value, bounds and step scale (packing; the per-item flow thresholds, the vapour flows of
// components kept out of the vapour); the column state from x (unpacking), with the floors of
// vanishing phases written back into x outside equation-oriented mode. Status of unpacking: 3
// when a flow transform in use no longer suits the column. Kept state: the positions of the
// current item's entries while unpacking.
#include "src/newton3p/values.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/llex/records.h"
#include "engine/ppstub/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/newton3p/rows.h"
#include "src/shared/keywords.h"

namespace kdx::rd3 {
namespace {

// A phase whose component flows sum to no more than this in magnitude counts as empty:
// finish_liquid and finish_vapour then rebuild it from its floor instead of dividing by the sum.
// It is also the lower bound of the second liquid's component flows when that liquid is free
// water.
constexpr Real kTiny = 1.0e-35;

// Positions are 1-based, so position 1 is the base itself. A null base, a position below 1 or a
// length of zero gives an empty view, which is why later code asks for a view's size before it
// uses an optional array.
RVec rv_at(Real* base, Int pos, Int n) { return (base && pos >= 1 && n > 0) ? RVec(base + (pos - 1), n) : RVec(); }
IVec iv_at(Int* base, Int pos, Int n) { return (base && pos >= 1 && n > 0) ? IVec(base + (pos - 1), n) : IVec(); }
RMat rm_at(Real* base, Int pos, Int r, Int c) {
  return (base && pos >= 1 && r > 0 && c > 0) ? RMat(base + (pos - 1), r, c) : RMat();
}
// Only the lowest bit counts, so -1 and 1 are on while 0 and 2 are off. A test against zero would
// read 2 differently.
bool on(Int w) { return (w & 1) != 0; }

}  // namespace

// The numbers are copied out of the global records here, so a later change of a record is not seen
// until the settings are read again.
Settings Settings::read(const Shape& sh, RVec realv) {
  Settings s;
  s.f0 = DU_RDREA4.r(3), s.h0 = DU_RDREA4.r(4), s.t0 = DU_RDREA4.r(5), s.p0 = DU_RDREA4.r(15);
  s.v1floor = DU_RDREA4.r(10), s.tstep = DU_RDREA4.r(13);
  s.tmax = DMS_RGLOB.r(dmsw::TUPPER), s.tmin = DMS_RGLOB.r(dmsw::TLOWER), s.rmiss = DMS_RGLOB.r(dmsw::RMISS);
  s.extscale = KDXR_KDXRC5.r(kdxrc5::FTOT), s.share = KDXR_KDXRC5.r(kdxrc5::LFLOOR),
  s.vfloor = KDXR_KDXRC5.r(kdxrc5::VFLOOR);
  s.bottom = KDXR_RDLMNT.r(1);
  // A shorter array leaves the factor at zero, and the flow thresholds that begin_pack derives
  // from it then become zero too.
  s.thrfac = realv.size() >= 157 ? realv(157) : 0.0;
  // Indexed from 1 as the phases are: first liquid, second liquid, vapour. Code 0 leaves a flow as
  // it is, 1 takes its square root and any other code its logarithm (see put).
  for (int w = 1; w <= 3; ++w) s.tr[w] = KDXR_RDR3X2.i(w);
  s.eo = sh.sv;
  s.tiny = UU_RDREA2.i(17) != 0;
  return s;
}

namespace {

// The items' property models and data, where the set-up placed them.
void locate_thermo(const Shape& sh, Int* intv, Int* iw, Real* rw, Thermo& th) {
  const Int n = sh.nitem, nc = sh.nc;
  const auto rv = [&](Int pos) { return rv_at(rw, pos, n); };
  const auto rm = [&](Int pos) { return rm_at(rw, pos, nc, n); };
  th.rig = KDXR_RDREA8.on(rdrea8::RIGOROUS);
  th.kop2 = LLEX_RDNBOP.i(1);
  th.idx = iv_at(intv, KDXR_RDINDX.i(rdindx::COMPS), sh.nctot);
  // Six words an item, followed by the extra records that kop2 counts. A negative count is taken
  // as none, so the view never gets shorter than the items need.
  th.kops = iv_at(intv, KDXR_RDINDX.i(rdindx::PROPREC), 6 * (n + std::max<Int>(th.kop2, 0)));
  th.tref = rv(KDXR_RDWORK.i(rdwork::TREF));
  th.alfa1 = rm(KDXR_WUDL03.i(wudl03::ALPHA1)), th.alfa2 = rm(KDXR_WUDL03.i(wudl03::ALPHA2)),
  th.alfa3 = rm(KDXR_RDWORK.i(rdwork::ALPHAL));
  th.gle1 = rm(KDXR_RDWORK.i(rdwork::CGAM1)), th.glc1 = rm(KDXR_RDWORK.i(rdwork::DGAM1)),
  th.gld1 = rm(KDXR_RDWORK.i(rdwork::EGAM1));
  th.gle2 = rm(KDXR_RDWORK.i(rdwork::CGAM2)), th.glc2 = rm(KDXR_RDWORK.i(rdwork::DGAM2)),
  th.gld2 = rm(KDXR_RDWORK.i(rdwork::EGAM2));
  th.akb1 = rv(KDXR_WUDL03.i(wudl03::A)), th.bkb1 = rv(KDXR_WUDL03.i(wudl03::B)),
  th.skb1 = rv(KDXR_WUDL03.i(wudl03::KB));
  th.akb2 = rv(KDXR_RDWRK2.i(rdwrk2::AKB2)), th.bkb2 = rv(KDXR_RDWRK2.i(rdwrk2::BKB2)),
  th.skb2 = rv(KDXR_RDWRK2.i(rdwrk2::SKB2));
  th.akb3 = rv(KDXR_RDWRK2.i(rdwrk2::AKB3)), th.bkb3 = rv(KDXR_RDWRK2.i(rdwrk2::BKB3)),
  th.skb3 = rv(KDXR_RDWRK2.i(rdwrk2::SKB3));
  th.alfav = rm(KDXR_WUDL03.i(90));
  th.akbv = rv(KDXR_WUDL03.i(91)), th.bkbv = rv(KDXR_WUDL03.i(92)), th.skbv = rv(KDXR_WUDL03.i(93));
  th.kllopt = iv_at(iw, KDXR_RDWRK2.i(rdwrk2::KLLOPT), n);
  // The expression arrays must reach the highest set number that an item refers to, so the stored
  // count is raised by the items' options, which have to be located first. A count of 2 with an
  // item on option 4 gives 4 sets and 16 coefficients per component.
  Int nexpr = std::max<Int>(KDXR_KDXKLL.i(1), 0);
  for (Int j = 1; j <= th.kllopt.size(); ++j) nexpr = std::max(nexpr, th.kllopt(j));
  th.kllbasis = iv_at(iw, KDXR_RDWRK2.i(rdwrk2::KLL_BASIS), nexpr);
  th.kllcof = rv_at(rw, KDXR_RDWRK2.i(rdwrk2::KLLCOF), 4 * nc * nexpr);
  th.kind = iv_at(iw, KDXR_RDREAC.i(rdreac::KIND), nc);
  th.al1 = rv(KDXR_WUDL03.i(wudl03::CL1)), th.bl1 = rv(KDXR_WUDL03.i(wudl03::DL1)),
  th.al2 = rv(KDXR_WUDL03.i(wudl03::CL2));
  th.bl2 = rv(KDXR_WUDL03.i(wudl03::DL2)), th.av = rv(KDXR_WUDL03.i(wudl03::HVA)),
  th.bv = rv(KDXR_WUDL03.i(wudl03::HVB));
  th.wdep = rv_at(rw, KDXR_RDWORK.i(rdwork::WDEP), nc);
  th.kvl1 = rm(KDXR_RDWORK.i(rdwork::K1)), th.kvl2 = rm(KDXR_RDWORK.i(rdwork::K2)),
  th.kll = rm(KDXR_RDWORK.i(rdwork::KLL));
  // Without the switch these views stay empty, so a reader must test their size first.
  if (KDXR_RDREA1.on(rdrea1::LIQVOL)) th.vl1 = rv(KDXR_RDWORK.i(rdwork::VL1)), th.vl2 = rv(KDXR_RDWORK.i(rdwork::VL2));
  if (KDXR_RDREA1.on(rdrea1::VAPVOL)) th.avv = rv(KDXR_RDREAC.i(rdreac::AVV)), th.bvv = rv(KDXR_RDREAC.i(rdreac::BVV));
  th.phv = rm(KDXR_RDREAC.i(rdreac::PHV));
}

// The block's streams and pressures of the stream-variable form.
void locate_streams(const Shape& sh, Int* intv, Real* realv, Int* iw, Real* rw, Streams& s) {
  const Int nf = sh.nin, np = sh.nout, n = sh.nitem;
  s.fh = rv_at(rw, KDXR_RDWORK.i(rdwork::FEED_H), nf), s.fp = rv_at(rw, KDXR_RDWORK.i(rdwork::FEED_P), nf);
  s.ft = rv_at(rw, KDXR_RDWRK2.i(rdwrk2::FEED_T), nf), s.fv = rv_at(rw, KDXR_RDWRK2.i(rdwrk2::FEED_VOL), nf);
  s.qin = rv_at(rw, KDXR_RDWORK.i(rdwork::QIN), sh.nqin), s.qout = rv_at(rw, KDXR_RDWORK.i(rdwork::QOUT), sh.nqout);
  s.pc = rm_at(rw, KDXR_RDWORK.i(rdwork::PROD_COMP), sh.nctot, np);
  s.pf = rv_at(rw, KDXR_RDWORK.i(rdwork::PROD_FLOW), np), s.ph = rv_at(rw, KDXR_RDWORK.i(rdwork::PROD_H), np);
  s.pp = rv_at(rw, KDXR_RDWORK.i(rdwork::PROD_P), np), s.pt = rv_at(rw, KDXR_RDWRK2.i(rdwrk2::PROD_T), np);
  s.pv = rv_at(rw, KDXR_RDWRK2.i(rdwrk2::PROD_VOL), np);
  s.phi1 = rv_at(rw, KDXR_RDSOLV.i(100), np), s.phi2 = rv_at(rw, KDXR_RDSOLV.i(101), np);
  s.phiv = rv_at(rw, KDXR_RDSOLV.i(102), np), s.phis = rv_at(rw, KDXR_RDSOLV.i(103), np);
  s.pspec = rv_at(rw, KDXR_RDWRK2.i(rdwrk2::PSEC_P), sh.nsec + 1);
  // One drop for each section and one for each item past the stages: 3 sections, 20 stages and 22
  // items make 5 entries.
  s.pdrop = rv_at(rw, KDXR_RDWRK2.i(rdwrk2::PSEC_DROP), sh.nsec + n - sh.nstg);
  s.fdrop = rv_at(rw, KDXR_RDWRK2.i(rdwrk2::FEED_DROP), nf);
  s.itemcode = iv_at(iw, KDXR_WUDL03.i(63), n);
  s.papres = rv_at(realv, KDXR_RDINDX.i(68), n - sh.nsd);
  s.pastage = iv_at(intv, KDXR_RDINDX.i(35), n - sh.nsd);
  s.fflash = iv_at(iw, KDXR_RDWORK.i(rdwork::LFDSPL), nf);
  s.s44 = iv_at(intv, KDXR_RDINDX.i(44), std::max<Int>(sh.nsolid, 1));
  s.s45 = iv_at(intv, KDXR_RDINDX.i(45), std::max<Int>(sh.nsolid, 1));
  s.sid = iv_at(iw, KDXR_RDWORK.i(rdwork::INLET_IDS), 2 * nf);
  s.work105 = rv_at(rw, KDXR_RDSOLV.i(105), 2 * sh.nctot);
  s.fvf = rv_at(rw, KDXR_RDWRK2.i(rdwrk2::FEED_TFLASH), nf);
  s.fwf = rv_at(rw, KDXR_RDWRK2.i(rdwrk2::FEED_WATER), nf);
}

}  // namespace

// Nothing is computed about the column here: the views point into the work areas at the positions
// the records hold now. Writing through them changes the column state itself, and they go stale
// once an area is moved or laid out again, so the state must then be located anew.
State locate(const Shape& sh, const Lists& ls, Int* intv, Real* realv) {
  State st;
  // The area offsets are 1-based and count in the units of DMS_PLEX, so one is taken off before
  // the pointer is cast to the area's own type.
  Int* iw = reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1));
  Real* rw = reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1));
  st.iwork = iw, st.rwork = rw;
  const Int n = sh.nitem, nc = sh.nc, nf = sh.nin;
  const auto rx = [&](int w, Int len) { return rv_at(realv, KDXR_RDINDX.i(w), len); };
  const auto rxm = [&](int w) { return rm_at(realv, KDXR_RDINDX.i(w), nc, n); };
  st.T = rx(rdindx::T, n), st.TV = rx(rdindx::TV, n), st.P = rx(rdindx::P, n);
  st.L = rx(rdindx::L, n), st.V = rx(rdindx::V, n);
  st.L1 = rx(rdindx::L1, n), st.L2 = rx(rdindx::L2, n), st.Q = rx(rdindx::Q, n), st.thr = rx(105, n);
  st.x1 = rxm(rdindx::X1), st.x2 = rxm(rdindx::X2), st.y = rxm(rdindx::Y), st.xt = rxm(rdindx::X);
  st.l1 = rm_at(rw, KDXR_WUDL03.i(57), nc, n), st.l2 = rm_at(rw, KDXR_WUDL03.i(58), nc, n);
  st.v = rm_at(rw, KDXR_WUDL03.i(wudl03::VC), nc, n), st.lt = rm_at(rw, KDXR_WUDL03.i(wudl03::LC), nc, n);
  st.s = rm_at(rw, KDXR_RDWRK2.i(rdwrk2::SOLID_FLOWS), sh.nsolid, n);
  st.sh1 = rv_at(rw, KDXR_WUDL03.i(wudl03::BETA1), n), st.sh2 = rv_at(rw, KDXR_WUDL03.i(wudl03::BETA2), n);
  st.t1 = rv_at(rw, KDXR_RDSOLV.i(60), n), st.t2 = rv_at(rw, KDXR_RDSOLV.i(61), n);
  st.tl = rv_at(rw, KDXR_RDSOLV.i(62), n), st.tv = rv_at(rw, KDXR_RDSOLV.i(63), n);
  st.van1 = iv_at(iw, KDXR_RDWRK2.i(rdwrk2::VANISHED_L1), n),
  st.van2 = iv_at(iw, KDXR_RDWRK2.i(rdwrk2::VANISHED_L2), n);
  st.vanv = iv_at(iw, KDXR_RDWRK2.i(rdwrk2::VANISHED_V), n);
  // These three are bare pointers without a length. They are set only when the array exists, so a
  // user has to test for null and work out the index range alone.
  if (realv && KDXR_RDINDX.i(42) >= 1) st.sprof = realv + (KDXR_RDINDX.i(42) - 1);
  if (realv && KDXR_RDINDX.i(43) >= 1) st.sfrac = realv + (KDXR_RDINDX.i(43) - 1);
  if (intv && KDXR_RDINDX.i(44) >= 1) st.scount = intv + (KDXR_RDINDX.i(44) - 1);
  // The number of extents is the sum, over the items, of the first two counts in the seven-word
  // record of the item's reaction set. The constructor of ColumnValues walks the items by the same
  // rule to place them, so the two must change together.
  Int next = 0;
  for (Int j = 1; j <= n; ++j)
    if (const Int r = (j <= ls.rxset.size()) ? ls.rxset(j) : 0; r > 0 && 7 * r <= ls.rxa.size())
      next += ls.rxa(7 * (r - 1) + 1) + ls.rxa(7 * (r - 1) + 2);
  st.ext = rv_at(rw, KDXR_RDREAC.i(rdreac::EXTENTS), next);
  // This is the highest set number in use, not the count of different sets: items on sets 1 and 4
  // alone still give 4, because the pointers are indexed by set number.
  Int nsets = 0, nrx = 0;
  for (Int j = 1; j <= ls.rxset.size(); ++j) nsets = std::max(nsets, ls.rxset(j));
  for (Int r = 1; r <= nsets && 7 * r <= ls.rxa.size(); ++r) {
    const Int o = 7 * (r - 1);
    // The last reaction position a set reaches is its first position plus its four counts less
    // one. A set starting at 5 with counts 1, 2, 0 and 1 ends at 8, and the rate arrays must cover
    // the largest such end.
    nrx = std::max(nrx, ls.rxb(o + 3) + ls.rxa(o + 3) + ls.rxa(o + 4) + ls.rxa(o + 5) + ls.rxa(o + 6) - 1);
  }
  st.rk = rv_at(rw, KDXR_RDREAC.i(rdreac::RATE_K0), nrx), st.rn = rv_at(rw, KDXR_RDREAC.i(rdreac::RATE_NEXP), nrx);
  st.re = rv_at(rw, KDXR_RDREAC.i(rdreac::RATE_EACT), nrx),
  st.rexp = rv_at(rw, KDXR_RDREAC.i(rdreac::RATE_EXP), nc * nrx);
  st.trx = rv_at(rw, KDXR_RDWRK2.i(rdwrk2::TRX), nrx);
  st.hupv = rv_at(rw, KDXR_RDREAC.i(rdreac::HUPV), n), st.tauv = rv_at(rw, KDXR_RDREAC.i(rdreac::TAUV), n);
  st.hupl = rv_at(rw, KDXR_RDREAC.i(rdreac::HUPL), n), st.taul = rv_at(rw, KDXR_RDREAC.i(rdreac::TAUL), n);
  st.rxptr = iv_at(iw, KDXR_RDREAC.i(rdreac::IPTR), nsets);
  if (nsets > 0) st.gen = rm_at(realv, KDXR_RDINDX.i(rdindx::GENERATION), sh.nctot, n);
  if (const Int nrow = UU_RDREA2.i(8), entries = UU_RDREA2.i(14); nrow > 0 && entries > 0) {
    st.cvflag = iv_at(iw, KDXR_RDWRK2.i(rdwrk2::CONV_FLAG), entries),
    st.cvfixed = rv_at(rw, KDXR_RDWRK2.i(rdwrk2::CONV_FIXED), entries);
    st.cvcoef = rv_at(rw, KDXR_RDWRK2.i(rdwrk2::CONV_COEF), 4 * nrow);
  }
  if (const Int nrow = UU_RDREA2.i(8), ninst = UU_RDREA2.i(17); nrow > 0 && ninst > 0) {
    st.rxlink = rv_at(rw, KDXR_RDREAC.i(rdreac::KEQ_COEF), ppstub::kLinks * nrow),
    st.rxexp = rv_at(rw, KDXR_RDREAC.i(rdreac::POWER_EXP), 2 * nc * nrow);
    st.rxlnk = rv_at(rw, KDXR_RDREAC.i(rdreac::CHEM_EQ), ninst),
    st.rxform = iv_at(iw, KDXR_RDWORK.i(rdwork::RX_STATUS), ninst);
  }
  st.f1 = rv_at(rw, KDXR_RDWORK.i(rdwork::OUT1_FRAC), ls.dd1.size()),
  st.f2 = rv_at(rw, KDXR_RDWORK.i(rdwork::OUT2_FRAC), ls.dd2.size());
  st.fv = rv_at(rw, KDXR_RDWORK.i(rdwork::OUTV_FRAC), ls.ddv.size());
  st.e1 = rm_at(rw, KDXR_RDWORK.i(rdwork::E1), nc, n), st.e2 = rm_at(rw, KDXR_RDWORK.i(rdwork::E2), nc, n);
  st.ffv = rv_at(rw, KDXR_RDSOLV.i(19), nf);
  // Heat losses exist for stages only, so every reader must check that the item is a stage before
  // using one.
  st.loss = rv_at(rw, KDXR_RDHTLS.i(1), sh.nstg);
  st.lflow = rv_at(rw, KDXR_RDSOLV.i(98), sh.nstg), st.vflow = rv_at(rw, KDXR_RDSOLV.i(99), sh.nstg);
  st.sd1 = rv_at(rw, KDXR_RDWORK.i(rdwork::SD1_FLOW), n), st.sd2 = rv_at(rw, KDXR_RDWORK.i(rdwork::SD2_FLOW), n);
  st.sdl = rv_at(rw, KDXR_RDIBAS.i(7), n), st.sdv = rv_at(rw, KDXR_RDIBAS.i(8), n);
  st.u1 = rv_at(rw, KDXR_WUDL03.i(66), n), st.u2 = rv_at(rw, KDXR_WUDL03.i(67), n);
  st.u = rv_at(rw, KDXR_RDWRK2.i(rdwrk2::U), n), st.w = rv_at(rw, KDXR_RDWRK2.i(rdwrk2::W), n);
  st.n1 = rv_at(rw, KDXR_WUDL03.i(64), n), st.n2 = rv_at(rw, KDXR_WUDL03.i(65), n);
  st.nl = rv_at(rw, KDXR_WUDL03.i(wudl03::LP), n), st.nv = rv_at(rw, KDXR_WUDL03.i(wudl03::VP), n);
  st.carrier = iv_at(iw, KDXR_WUDL03.i(63), sh.nstg);
  st.fdtot = rv_at(rw, KDXR_RDWORK.i(rdwork::FEEDF), nf),
  st.fdz = rm_at(rw, KDXR_RDWORK.i(rdwork::ZFEED), sh.nctot, nf);
  st.decval = rv_at(rw, KDXR_WUDL03.i(wudl03::DTDIFF), sh.ndec);
  st.pareal = rv_at(rw, KDXR_RDWORK.i(rdwork::PA_VALUES), sh.npa * sh.npareal);
  st.rw1 = rv_at(rw, KDXR_RDWORK.i(rdwork::W1), ls.dd1.size()),
  st.rw2 = rv_at(rw, KDXR_RDWORK.i(rdwork::W2), ls.dd2.size());
  st.g1 = rv_at(rw, KDXR_RDWORK.i(rdwork::OUT1_GIVEN), ls.dd1.size()),
  st.g2 = rv_at(rw, KDXR_RDWORK.i(rdwork::OUT2_GIVEN), ls.dd2.size());
  // The targets are located first because the scales are worked out with them.
  st.dstarget = rx(2, sh.ndspec), st.dsscale = property_scales(rx(85, sh.ndspec), st.dstarget);
  st.dsbasis = iv_at(intv, KDXR_RDINDX.i(rdindx::SPEC_BASIS), sh.ndspec);
  st.b1 = iv_at(iw, KDXR_RDWORK.i(rdwork::SD1_BASIS), n), st.b2 = iv_at(iw, KDXR_RDWORK.i(rdwork::SD2_BASIS), n);
  st.bp = iv_at(iw, KDXR_RDIBAS.i(5), n), st.bv = iv_at(iw, KDXR_RDIBAS.i(6), n);
  colstate::FeedArrays& fa = st.feeds;
  fa.ftot = rv_at(rw, KDXR_RDWORK.i(rdwork::FTOT), n), fa.hfeed = rv_at(rw, KDXR_RDWORK.i(rdwork::HFEED), n);
  fa.fb = rv_at(rw, KDXR_RDWORK.i(rdwork::FEED_FB), nf);
  fa.vf = rv_at(rw, UU_KDXC15.i(3), nf), fa.hl = rv_at(rw, UU_KDXC15.i(5), nf), fa.hv = rv_at(rw, UU_KDXC15.i(6), nf);
  fa.sl = iv_at(iw, UU_KDXC15.i(1), nf), fa.sv = iv_at(iw, UU_KDXC15.i(2), nf),
  fa.noslot = iv_at(iw, KDXR_RDWORK.i(rdwork::NOFEED), n);
  // Feed compositions are stored only for items whose flag is off, one column each, so the flags
  // must be located before the matrix can be sized. With 10 items and 7 flags on it has 3 columns.
  Int rows = 0;
  for (Int j = 1; j <= fa.noslot.size(); ++j) rows += on(fa.noslot(j)) ? 0 : 1;
  fa.slots = rm_at(rw, KDXR_RDWORK.i(rdwork::FEED_COMP), sh.nctot, rows);
  fa.xf = rm_at(rw, UU_KDXC15.i(7), sh.nctot, nf), fa.yf = rm_at(rw, UU_KDXC15.i(8), sh.nctot, nf);
  st.intv = ls.intv, st.realv = ls.realv;
  locate_thermo(sh, intv, iw, rw, st.th);
  // The stream views are filled for the stream-variable form alone and stay empty otherwise.
  if (sh.sv) locate_streams(sh, intv, realv, iw, rw, st.str);
  st.hm1 = rv_at(rw, KDXR_RDWORK.i(rdwork::HL1), n), st.hm2 = rv_at(rw, KDXR_RDWORK.i(rdwork::HL2), n);
  st.hmv = rv_at(rw, KDXR_RDWORK.i(rdwork::HV), n);
  return st;
}

ColumnValues::ColumnValues(const Layout& lay, const State& st, const Settings& se)
    : lay_(lay), sh_(lay.shape()), ls_(lay.lists()), st_(st), se_(se) {
  // Extents are laid out item after item over every reaction of the item's set, packed or not.
  extfirst_.assign(size_t(sh_.nitem) + 2, 1);
  // The entry at index j is where item j's extents begin; an item without reactions gets the
  // position of the next one's. Items with 3, 0 and 2 extents begin at 1, 4 and 4. Entry 0 is not
  // used, since items count from 1.
  Int next = 1;
  for (Int j = 1; j <= sh_.nitem; ++j) {
    extfirst_[size_t(j)] = next;
    if (const Int r = lay_.code(ls_.rxset, j); r > 0 && 7 * r <= ls_.rxa.size())
      next += ls_.rxa(7 * (r - 1) + 1) + ls_.rxa(7 * (r - 1) + 2);
  }
  // A state that is not laid out cannot stand for the unknowns.
  const Int n = sh_.nitem;
  // The views tested here are indexed by item and component later on without a look at their size.
  // Others, such as the totals t1, t2 and tl, are optional and tested where they are written.
  bool laid = true;
  for (const RVec* v : {&st_.T, &st_.P, &st_.L, &st_.V, &st_.L1, &st_.L2, &st_.sh1, &st_.sh2})
    laid = laid && v->size() >= n;
  for (const RMat* m : {&st_.x1, &st_.x2, &st_.y, &st_.xt, &st_.l1, &st_.l2, &st_.v})
    laid = laid && m->cols() >= n && m->rows() >= sh_.nc;
  if (n >= 1 && !laid)
    mark("the three-phase column state (its work arrays are not laid out)");
}

// Lower bound of a liquid's flow on item j, from its share of the liquid before this call.
Real ColumnValues::lo_liquid(Int j, Real share) const {
  // The flow is kept from falling below 1.0e-5 so that the bound stays positive on an item with no
  // liquid, where a logarithm of it may be taken.
  const Real lf = std::max(1.0e-5, st_.L(j));
  // Outside equation-oriented mode the bound follows the liquid's own former share and must agree
  // with the floors in finish_item, or unpacking would lift a value that packing allowed. Items
  // past the stages, and liquids that had no share, get a fixed tiny bound instead.
  Real lo = se_.eo ? 1.0e-30 * lf
                   : (j > sh_.nstg ? 1.0e-20 : (share > 0.0 ? std::max(se_.share * share, 1.0e-33) : 1.0e-20));
  // This comes last so that it also replaces the equation-oriented bound on that one item.
  if (j == sh_.s3 && sh_.special && share > 0.0) lo = std::max(se_.bottom * share, 1.0e-33);
  return lo;
}
Real ColumnValues::loV(Int j) const {
  // The top item's own floor is tested first and so holds in both modes. The order of cases
  // matches the floor in finish_vapour.
  if (j == 1 && sh_.cc != 1) return se_.v1floor;
  if (se_.eo) return 1.0e-30 * std::max(1.0e-5, st_.V(j));
  return j > sh_.nstg ? 1.0e-20 : se_.vfloor;
}

// A flow entry: its transform code, untransformed box, and the logarithm's lower bound.
ColumnValues::Box ColumnValues::flow_box(const Item& it) const {
  const Int j = it.j;
  const Real L = st_.L(j), V = st_.V(j), lf = std::max(1.0e-5, L), vf = std::max(1.0e-5, V);
  // Steps are scaled by half the phase flow in equation-oriented mode; otherwise the missing-value
  // marker says that no step scale is given.
  const Real sl = se_.eo ? 0.5 * lf : se_.rmiss, sv = se_.eo ? 0.5 * vf : se_.rmiss;
  // The lower bound of a component flow is used as it stands only for untransformed flows. A
  // square root gets a symmetric box in put, and a logarithm takes a bound of its own from get,
  // because this one may be zero.
  const Real cl = se_.tiny ? 1.0e-30 * lf : 0.0, cv = se_.tiny ? 1.0e-30 * vf : 0.0;
  switch (it.kind) {
    case K::CLQ1: return {st_.l1(it.a, j), 1000.0 * L, cl, sl};
    case K::CLQ2: return {st_.l2(it.a, j), 1000.0 * L, sh_.fw ? kTiny : cl, sl};
    case K::CVAP: return {st_.v(it.a, j), 1000.0 * V, cv, sv};
    case K::TLQ1: return {st_.L1(j), 1000.0 * L, lo_liquid(j, st_.sh1(j)), sl};
    case K::TLQ2: return {st_.L2(j), 1000.0 * L, lo_liquid(j, st_.sh2(j)), sl};
    default: return {V, 1000.0 * V, loV(j), sv};  // TVAP
  }
}

// Value, upper bound and step scale go through the same transform as the flow. With code 1 a flow
// of 4 under a bound of 4000 packs as 2 between -63.2 and 63.2: the root may take either sign,
// since to_flow squares it again.
void ColumnValues::put(Int code, const Box& b, Real lflog, Real& x, Real& u, Real& l, Real& s) const {
  if (code == 0) {
    x = b.v, u = b.u, l = b.l, s = b.s;
  } else if (code == 1) {
    // A negative flow has no root: it packs at zero rather than as NaN.
    x = std::sqrt(std::max(b.v, 0.0)), u = std::sqrt(b.u), l = -u, s = std::sqrt(b.s);
  } else {
    // Nor a logarithm: a flow at or below the lower bound packs at the bound.
    x = std::log(std::max(b.v, lflog)), u = std::log(b.u), l = std::log(lflog), s = std::log(b.s);
  }
  // Set after the branches, because a root or logarithm of the marker would no longer be
  // recognised as the marker.
  if (!se_.eo) s = se_.rmiss;
}

// The inverse of put. Under code 1 the sign of x is lost, so -0.2 and 0.2 both give a flow of
// 0.04.
Real ColumnValues::to_flow(Int code, Real x) const { return code == 0 ? x : code == 1 ? x * x : std::exp(x); }

// Used when unpacking replaces a flow by its floor and x has to say the same. The root keeps the
// sign of the value it replaces, so the unknown does not jump across zero: a flow of 0.01 over an
// old -0.2 becomes -0.1, not 0.1.
Real ColumnValues::back(Int code, Real f, Real old) const {
  if (code == 0) return f;
  if (code == 1) return old < 0.0 ? -std::sqrt(f) : std::sqrt(f);
  return std::log(f);
}

// The k-th efficiency entry of item j: the column component whose own value it is (0: none).
Int ColumnValues::eff_component(const IVec& code, const IVec& own, const IVec& comp, Int j, Int k) const {
  // The code tables run item by item over all ncomp components while the column may carry fewer,
  // so complist translates: with ncomp 10, item 3 and component 4 the entry is 24. Entries are
  // counted in column order, and get and set both rely on that same count.
  Int seen = 0;
  for (Int c = 1; c <= sh_.nc && c <= ls_.complist.size(); ++c) {
    const Int g = ls_.complist(c), at = (j - 1) * sh_.ncomp + g;
    if (g < 1 || g > sh_.ncomp || at > code.size() || at > own.size() || at > comp.size()) continue;
    // Codes -1 and 2 mark an efficiency that varies, and the owner test keeps the entry to the one
    // item that holds the unknown. Other items with these codes get their values at the end of
    // unpacking.
    const Int f = code(at);
    if ((f == -1 || f == 2) && own(at) == j && comp(at) == g && ++seen == k) return c;
  }
  return 0;
}

// The k-th feed whose flow factor is an unknown of item j (0: none).
Int ColumnValues::feed_of(Int j, Int k) const {
  // A negative flow-factor code marks a varying feed. Feeds are counted in their own order: if
  // feeds 2 and 5 belong to item j, k = 2 gives feed 5.
  Int seen = 0;
  for (Int f = 1; f <= sh_.nin && f <= ls_.ffac.size() && f <= ls_.dest1.size() && f <= ls_.dest2.size(); ++f)
    if (ls_.ffac(f) < 0 && lay_.holder(f) == j && ++seen == k) return f;
  return 0;
}

// Any kind other than the three liquid ones falls through to the vapour draws, so this must be
// called with a side-draw kind only.
RVec ColumnValues::side(K k) const {
  return k == K::LIQ1_SDFLW ? st_.sd1 : k == K::LIQ2_SDFLW ? st_.sd2 : k == K::LIQ_SDFLOW ? st_.sdl : st_.sdv;
}

// The basis word picks which record holds the fraction. A reference is returned so that get reads,
// and set writes, the very same place.
Real& ColumnValues::rdv() const {
  const Int b = KDXR_RDIBAS.i(9);
  return b == 0 ? KDXR_RDRMOL.r(1) : b == 1 ? KDXR_RDRBAS.r(9) : KDXR_RDRBAS.r(10);
}

// The fractions of all items lie in one list per phase, and the pointer of item j gives its first
// entry: with a pointer of 7, draw 2 is entry 8. No range is checked here, so k must lie within
// the item's own draws.
Real& ColumnValues::draw(Int phase, Int j, Int k) const {
  const IVec& p = phase == 1 ? ls_.dp1 : phase == 2 ? ls_.dp2 : ls_.dpv;
  const RVec& f = phase == 1 ? st_.f1 : phase == 2 ? st_.f2 : st_.fv;
  return f(p(j) + k - 1);
}

// Must run before the first get of a packing, because it changes state that get then reads, such
// as the vapour flows it sets to zero.
void ColumnValues::begin_pack() {
  const Int n = sh_.nitem;
  if (se_.eo && sh_.sv) streams_before_pack();
  if (sh_.hyd && sh_.sv) hyd_prepare();
  // Per-item flow thresholds, read by unpacking.
  const Int bcode = UU_KDXC17.i(kdxc17::BOTTOM);
  for (Int j = 1; j <= n && st_.thr.size() >= n; ++j) {
    // The marker means that the item has no threshold; finish_liquid tests for it. It stays on
    // items that do not hold at least two phases.
    st_.thr(j) = se_.rmiss;
    const bool l1 = lay_.L1(j), l2 = lay_.L2(j), v = lay_.V(j);
    if (!(((l1 || l2) && v) || (l1 && l2))) continue;
    // The threshold follows the larger of the item's two flows: with a factor of 0.01, a vapour of
    // 100 and a liquid of 80 it is 0.4.
    const Real t = 0.4 * se_.thrfac * std::max(st_.V(j), st_.L(j));
    // The fourth word of the record belonging to an item past the decanters. Without such a record
    // it reads as 1, so only a stored value of zero or less chooses the first branch below.
    const Int p = j - sh_.nsd, w4 = (p >= 1 && sh_.npawords >= 4 && p * sh_.npawords <= ls_.parec.size())
                                        ? ls_.parec(sh_.npawords * (p - 1) + 4) : 1;
    if ((j == sh_.nstg - 1 && (bcode == 3 || bcode == 6)) || (j == sh_.nstg && bcode > 0) || (p >= 1 && w4 <= 0))
      st_.thr(j) = t;
    else if (l1 && l2)
      st_.thr(j) = (j == 1 && sh_.cc == 0) ? 0.1 * std::min(0.4 * se_.v1floor, t) : t;
  }
  // Components without a vapour unknown that the properties keep out of the vapour carry none.
  for (Int i = 1; i <= sh_.nc && i <= ls_.cls.size(); ++i) {
    if (ls_.cls(i) >= 0) continue;
    if (!colstate::held_out_of_vapour(i <= ls_.complist.size() ? ls_.complist(i) : i)) continue;
    // finish_vapour sums the flows of all components, unknown or not, so a stale flow left here
    // would enter the vapour's total and fractions at every later unpacking.
    for (Int j = 1; j <= n; ++j)
      if (lay_.V(j) && st_.v.cols() >= j) st_.v(i, j) = 0.0;
  }
}

// Gives one unknown's value x, upper bound u, lower bound l and step scale s, all in the scaled or
// transformed units that set expects back. The four are zeroed first, so a state that is not laid
// out yields zeros rather than leftovers.
void ColumnValues::get(const Item& it, Real& x, Real& u, Real& l, Real& s) const {
  const Int j = it.j;
  const Real miss = se_.rmiss;
  x = u = l = s = 0.0;
  if (unbuilt_) return;
  switch (it.kind) {
    case K::CLQ1: case K::CLQ2: case K::CVAP: case K::TLQ1: case K::TLQ2: case K::TVAP: {
      // The phase's total shares the transform code of its components, so one phase number serves
      // both.
      const int ph = (it.kind == K::CLQ1 || it.kind == K::TLQ1) ? 1 : (it.kind == K::CLQ2 || it.kind == K::TLQ2) ? 2 : 3;
      const Box b = flow_box(it);
      const bool comp = it.kind == K::CLQ1 || it.kind == K::CLQ2 || it.kind == K::CVAP;
      // A component flow needs a positive bound here whatever its box says, since the box may
      // begin at zero, which has no logarithm. A phase total already has a positive bound.
      const Real lflog = comp ? 1.0e-30 * std::max(1.0e-5, ph == 3 ? st_.V(j) : st_.L(j)) : b.l;
      put(se_.tr[ph], b, lflog, x, u, l, s);
      return;
    }
    case K::CSLD: {
      const Int w = KDXR_RDNSLD.i(words::NGROUPD);
      // Each item has w entries and the last of them is wanted: with w = 4, item 3 reads offset 11
      // from the start of the array. Without a profile the flow counts as zero and the box below
      // still spans 1000 either way.
      const Real S = (st_.sprof && w >= 1) ? st_.sprof[(j - 1) * w + w - 1] : 0.0;
      // A salt's solid may go negative in a solve: the saturation test after it then takes the
      // salt out rather than a bound pinning the solid at zero against its solubility.
      x = st_.s(it.a, j), u = 1000.0 * std::max(1.0, S), l = -u;
      s = se_.eo ? 0.5 * std::max(1.0e-5, S) : miss;
      return;
    }
    case K::REXT: {
      // The entry number counts through the reactions of all sets, so the set's first number is
      // taken off: an item whose extents begin at 4, with a set that starts at reaction 10, keeps
      // reaction 11 at 5. set must find the same place.
      const Int r = lay_.code(ls_.rxset, j), first = ls_.rxb(7 * (r - 1) + 1);
      const Real e = 1000.0 * se_.extscale;
      x = st_.ext(extfirst_[size_t(j)] + it.a - first), u = e, l = -e, s = se_.eo ? 0.02 * e : miss;
      return;
    }
    case K::TEMP: case K::TEMPV: {
      const Real T = it.kind == K::TEMP ? st_.T(j) : st_.TV(j);
      // The temperature is brought within the allowed range before scaling, so x cannot start
      // outside its box. With t0 = 1, 300 and an upper limit of 400 the upper bound is 400, not
      // 450.
      x = std::max(se_.tmin, std::min(se_.tmax, T)) * se_.t0;
      u = std::min(1.5 * x, se_.tmax * se_.t0), l = std::max(0.5 * x, se_.tmin * se_.t0), s = se_.tstep * se_.t0;
      // A pumparound whose flow or temperature a manipulated variable moves: its return
      // temperature follows from its duty over its flow, a hyperbola the Newton step overshoots by
      // tens of kelvin; held to the stages' step limit, that one unknown would shorten every step
      // of the solve to a crawl. Its box still bounds it.
      if (it.kind == K::TEMP && pa_value_moved(j)) s = miss;
      return;
    }
    case K::PRES: {
      const Real p = st_.P(j);
      // The lower bound is one percent of the pressure, held between 1 and 100 in unscaled units:
      // a pressure of 100000 gives 100 and one of 50 gives 1. It is divided by P0 only afterwards.
      x = p / se_.p0, u = 1000.0 * std::fabs(x), l = std::max(1.0, std::min(0.01 * p, 100.0)) / se_.p0;
      s = 0.1 * p / se_.p0;
      return;
    }
    case K::LSD1: case K::LSD2: case K::VSDR: {
      const Int ph = it.kind == K::LSD1 ? 1 : it.kind == K::LSD2 ? 2 : 3;
      x = draw(ph, j, it.a), u = 1.0, l = 0.0, s = se_.eo ? 0.1 : miss;
      return;
    }
    case K::EFF1: case K::EFF2: {
      const bool one = it.kind == K::EFF1;
      const Int c = one ? eff_component(ls_.e1code, ls_.e1own, ls_.e1comp, j, it.a)
                        : eff_component(ls_.e2code, ls_.e2own, ls_.e2comp, j, it.a);
      const Real v = c ? (one ? st_.e1(c, j) : st_.e2(c, j)) : 0.0;
      // The box is relative to the value: 0.8 may move between 0.0008 and 800. An entry that names
      // no component packs as zero with an empty box.
      x = v, u = 1000.0 * v, l = 0.001 * v, s = se_.eo ? 0.1 * v : miss;
      return;
    }
    case K::FFAC: {
      const Int f = feed_of(j, it.a);
      const Real v = f ? st_.ffv(f) : 0.0;
      x = v, u = 1000.0 * v, l = 0.001 * v, s = se_.eo ? 0.1 * v : miss;
      return;
    }
    case K::RDV:
      x = rdv(), u = 1.0, l = 0.0, s = se_.eo ? 0.1 : miss;
      return;
    // Column-wide flows: stage flows and side draws, scaled by F0.
    case K::LIQ_FLOW: case K::VAP_FLOW: case K::LIQ1_SDFLW: case K::LIQ2_SDFLW: case K::LIQ_SDFLOW: case K::VAP_SDFLOW: {
      const RVec from = it.kind == K::LIQ_FLOW ? st_.L : it.kind == K::VAP_FLOW ? st_.V : side(it.kind);
      if (from.size() < j) return mark("the side-draw flows of the three-phase column state");
      // The box is built on at least 1.0e-5, so a flow of zero still has room to grow.
      const Real y = from(j) / se_.f0, m = std::max(y, 1.0e-5);
      x = y, u = 1000.0 * m, l = 0.0, s = 0.5 * m;
      return;
    }
    case K::NETLF: {
      // The two sumps' draws to each other as they stand: their difference is the net flow.
      const rvflow::Words& w = lay_.positions().rvf;
      const Real ha = rvflow::rvf_balance(w, 1, st_.L1, st_.L2, st_.f1, st_.f2, 0.0).r;
      const Real hb = rvflow::rvf_balance(w, 2, st_.L1, st_.L2, st_.f1, st_.f2, 0.0).r;
      const Real m = std::max({0.01, ha, hb});
      // The net flow may run either way, so the box is symmetric and sized by the larger draw:
      // draws of 3 and 1 give 2, within 3000 on both sides, and a step of 1.5.
      x = ha - hb, u = 1000.0 * m, l = -1000.0 * m, s = 0.5 * m;
      // Packing writes here as well: the record must hold the same net flow as the unknown.
      KDXR_RVFLOW.r(rvflow::F) = x;
      return;
    }
    case K::DUTY: {
      // The unknown is the duty without the stage's heat loss, which set adds back. Both must
      // treat the loss alike or it would build up with each pass.
      const Real y = (st_.Q(j) - (j <= sh_.nstg && st_.loss.size() >= j ? st_.loss(j) : 0.0)) / (se_.f0 * se_.h0);
      // A zero duty still gets a box from -1 to 1, and a scaled duty of 2 one from -2000 to 2000.
      const Real m = 1000.0 * std::max(0.001, std::fabs(y));
      x = y, u = m, l = -m, s = 0.1;
      return;
    }
    default:
      // Each helper returns true when the kind is its own, so the chain stops at the first that
      // knows it. A kind that none of them knows is marked.
      if (get_stream(it, x, u, l, s) || get_spec(it, x, u, l, s) || get_hyd(it, x, u, l, s)) return;
      mark("an unknown the column state does not describe");
      return;
  }
}

// Starts an unpacking. The calls then go item(j), set for each unknown of that item in the order
// of x, and end_unpack at the close. x is kept as a view because finishing an item may write
// floors and normalised draw fractions back into it.
void ColumnValues::begin_unpack(RVec x) {
  x_ = x, k_ = 0, cur_ = 0, fflow_ = 0.0;
  if (sh_.hyd && sh_.sv) hyd_ = cmb::hydraulic_arrays(sh_.nstg, sh_.nc, ls_.realv);
  // Cleared on every pass, so the flag can only come from a top vapour fraction met in this x.
  KDXR_RDT1SP.i(1) = 0;
  ffold_.assign(size_t(std::max<Int>(sh_.nin, 0)), 0.0);
  // The old factors are kept because set overwrites them, and end_unpack needs the change to shift
  // the feeds' flows.
  for (Int f = 1; f <= st_.ffv.size(); ++f) ffold_[size_t(f - 1)] = st_.ffv(f);
}

void ColumnValues::set(const Item& it, Real x) {
  // Counted before anything can return, since the positions kept in tk_ index x_ directly. A call
  // left out would shift every later position.
  ++k_;
  if (unbuilt_) return;
  const Int j = it.j;
  switch (it.kind) {
    // Component flows are converted at once. Their positions are kept so that finish_liquid or
    // finish_vapour can put a floor back into x if the phase turns out to be empty.
    case K::CLQ1: st_.l1(it.a, j) = to_flow(se_.tr[1], x), tk_.c1[size_t(it.a - 1)] = k_; return;
    case K::CLQ2: st_.l2(it.a, j) = to_flow(se_.tr[2], x), tk_.c2[size_t(it.a - 1)] = k_; return;
    case K::CVAP: st_.v(it.a, j) = to_flow(se_.tr[3], x), tk_.cv[size_t(it.a - 1)] = k_; return;
    // Only the position of a total is noted: its floor is applied when the item is finished.
    case K::TLQ1: tk_.t1 = k_; return;
    case K::TLQ2: tk_.t2 = k_; return;
    case K::TVAP: tk_.tv = k_; return;
    case K::CSLD: st_.s(it.a, j) = x; return;
    case K::REXT: {
      const Int first = ls_.rxb(7 * (lay_.code(ls_.rxset, j) - 1) + 1);
      const Int at = extfirst_[size_t(j)] + it.a - first;
      st_.ext(at) = x;
      // Remembered so that finish_extents can tell the extents taken this time from those to be
      // zeroed.
      tk_.rx.push_back(at);
      return;
    }
    case K::TEMP:
      st_.T(j) = x / se_.t0;
      // Past the stages there is a single temperature, so the vapour's copy must follow it.
      if (sh_.tv && j > sh_.nstg && st_.TV.size() >= j) st_.TV(j) = st_.T(j);
      return;
    case K::TEMPV: st_.TV(j) = x / se_.t0; return;
    case K::PRES: st_.P(j) = x * se_.p0; return;
    // Draw fractions wait for finish_draws, because a free one depends on all the others of its
    // list.
    case K::LSD1: tk_.d1.push_back(k_); return;
    case K::LSD2: tk_.d2.push_back(k_); return;
    case K::VSDR: tk_.dv.push_back(k_); return;
    case K::EFF1: case K::EFF2: {
      const bool one = it.kind == K::EFF1;
      const Int c = one ? eff_component(ls_.e1code, ls_.e1own, ls_.e1comp, j, it.a)
                        : eff_component(ls_.e2code, ls_.e2own, ls_.e2comp, j, it.a);
      if (c == 0) return;
      (one ? st_.e1 : st_.e2)(c, j) = x;
      // The second liquid's efficiency that follows the first's (one set for both liquids, or one
      // variable of both).
      if (one && (UU_KDXC12.on(uufw::FWON) || PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)) && st_.e2.cols() >= j &&
          second_follows_first(sh_, ls_, (j - 1) * sh_.ncomp + ls_.complist(c)))
        st_.e2(c, j) = x;
      return;
    }
    case K::FFAC:
      if (const Int f = feed_of(j, it.a)) st_.ffv(f) = x;
      return;
    case K::NETLF: KDXR_RVFLOW.r(rvflow::F) = x; return;
    // Stored apart from the item's own liquid flow, which finish_item rebuilds from the phases.
    case K::LIQ_FLOW: if (st_.lflow.size() >= j) st_.lflow(j) = x * se_.f0; return;
    case K::VAP_FLOW: if (st_.vflow.size() >= j) st_.vflow(j) = x * se_.f0; return;
    case K::LIQ1_SDFLW: case K::LIQ2_SDFLW: case K::LIQ_SDFLOW: case K::VAP_SDFLOW:
      if (RVec to = side(it.kind); to.size() >= j) to(j) = x * se_.f0;
      return;
    case K::DUTY:
      st_.Q(j) = x * se_.f0 * se_.h0 + (j <= sh_.nstg && st_.loss.size() >= j ? st_.loss(j) : 0.0);
      return;
    case K::RDV: {
      rdv() = x;
      if (KDXR_RDREA9.i(18) >= 1) {
        const Real t1 = st_.T(1), tsp = KDXR_RDRMOL.r(10);
        // The flag is set when the fraction sits at 0 with the top item at or above the specified
        // temperature, or at 1 with it at or below. A fraction of 0 at 350 against 340 sets it;
        // 0.5 does not. T(1) is read as it stands at this moment, so it is the new temperature
        // only if that unknown came earlier in x.
        KDXR_RDT1SP.i(1) = ((std::fabs(x) < 1.0e-8 && t1 >= tsp) || (std::fabs(1.0 - x) < 1.0e-8 && tsp >= t1)) ? 1 : 0;
      }
      return;
    }
    default:
      if (set_stream(it, x) || set_spec(it, x) || set_hyd(it, x)) return;
      mark("an unknown the column state does not describe");
      return;
  }
}

// Opening an item finishes the one before it, so all of an item's unknowns must be set before the
// next call. A number past the last item finishes it and opens none. The position lists are sized
// here, and set writes into them without a check.
void ColumnValues::item(Int j) {
  if (unbuilt_) return;
  if (cur_ >= 1) finish_item(cur_);
  cur_ = j <= sh_.nitem ? j : 0;
  if (cur_ == 0) return;
  const size_t nc = size_t(sh_.nc);
  tk_ = Taken{};
  tk_.c1.assign(nc, 0), tk_.c2.assign(nc, 0), tk_.cv.assign(nc, 0);
}

// Liquid `phase` of item j from the component flows just taken: total, fractions, floor.
void ColumnValues::finish_liquid(Int j, int phase, Real floor, Real& total) {
  const RMat& f = phase == 1 ? st_.l1 : st_.l2;
  const RMat& x = phase == 1 ? st_.x1 : st_.x2;
  const std::vector<Int>& pos = phase == 1 ? tk_.c1 : tk_.c2;
  RVec prof = phase == 1 ? st_.L1 : st_.L2;
  const Int code = se_.tr[phase], tpos = phase == 1 ? tk_.t1 : tk_.t2;
  // A phase counts as vanished at a sum of zero or less, or in equation-oriented mode already at
  // 1.0e-13 of F0.
  const Real eps = se_.eo ? 1.0e-13 : 0.0;
  Real sum = 0.0;
  // The sum takes in components without an unknown, whose flows stay as the state has them.
  for (Int i = 1; i <= sh_.nc; ++i) sum += f(i, j);
  IVec van = phase == 1 ? st_.van1 : st_.van2;
  // True when the item has no threshold from begin_pack.
  const bool nothr = st_.thr.size() < j || !dms::below_marker(st_.thr(j), se_.rmiss);
  // An item with a threshold is not marked as vanished here, however small the flow. For the
  // second liquid the mark is then left alone, which is why finish_item clears it beforehand.
  if (van.size() >= j && (phase == 1 || nothr)) van(j) = (nothr && sum / se_.f0 <= eps) ? -1 : 0;
  if (std::fabs(sum) > kTiny) {
    total = sum;
    for (Int i = 1; i <= sh_.nc; ++i) x(i, j) = f(i, j) / sum;
  } else {
    // A vanishing phase keeps its composition at its floor.
    total = floor;
    for (Int i = 1; i <= sh_.nc; ++i) {
      // The fractions are the ones from before this unpacking. With a floor of 1.0e-6 and
      // fractions of 0.3 and 0.7 the flows become 3.0e-7 and 7.0e-7, so the next pass has a
      // composition to divide by.
      f(i, j) = floor * x(i, j);
      if (!se_.eo && pos[size_t(i - 1)] > 0) x_(pos[size_t(i - 1)]) = back(code, f(i, j), x_(pos[size_t(i - 1)]));
    }
  }
  if (tpos > 0) {
    // A total that is an unknown of its own is taken from x and need not equal the sum of the
    // components during a solve. The fractions above come from the sum, so they add up to one in
    // either case.
    prof(j) = to_flow(code, x_(tpos));
    if (!se_.eo && prof(j) < floor) prof(j) = floor, x_(tpos) = back(code, floor, x_(tpos));
  } else {
    prof(j) = total;
  }
}

// Works as finish_liquid does, without thresholds. The component sum goes to tv and the total,
// which may be a separate unknown, to V.
void ColumnValues::finish_vapour(Int j) {
  const Int code = se_.tr[3];
  const Real eps = se_.eo ? 1.0e-13 : 0.0;
  const Real floor = (j == 1 && sh_.cc != 1) ? se_.v1floor : j > sh_.nstg ? 1.0e-20 : se_.vfloor;
  Real sum = 0.0;
  for (Int i = 1; i <= sh_.nc; ++i) sum += st_.v(i, j);
  // Items up to the last decanter are not marked as vanished here; finish_item has cleared their
  // mark already.
  if (j > sh_.nsd && st_.vanv.size() >= j) st_.vanv(j) = sum / se_.f0 <= eps ? -1 : 0;
  Real total = sum;
  if (std::fabs(sum) <= kTiny) {
    total = floor;
    for (Int i = 1; i <= sh_.nc; ++i) {
      st_.v(i, j) = floor * st_.y(i, j);
      if (!se_.eo && tk_.cv[size_t(i - 1)] > 0) x_(tk_.cv[size_t(i - 1)]) = back(code, st_.v(i, j), x_(tk_.cv[size_t(i - 1)]));
    }
  } else {
    for (Int i = 1; i <= sh_.nc; ++i) st_.y(i, j) = st_.v(i, j) / sum;
  }
  if (st_.tv.size() >= j) st_.tv(j) = total;
  if (tk_.tv > 0) {
    st_.V(j) = to_flow(code, x_(tk_.tv));
    if (!se_.eo && st_.V(j) < floor) st_.V(j) = floor, x_(tk_.tv) = back(code, floor, x_(tk_.tv));
  } else {
    st_.V(j) = total;
  }
}

// Draw fractions of one phase of item j: as taken in equation-oriented form; otherwise the fixed
// entries (rules of the top item and given fractions) take their values and the free ones share
// what is left in proportion to their unknowns.
void ColumnValues::finish_draws(Int j, int phase) {
  const std::vector<Int>& pos = phase == 1 ? tk_.d1 : phase == 2 ? tk_.d2 : tk_.dv;
  const Int n = Int(pos.size());
  // With no draw unknown the stored fractions stay as they are.
  if (n == 0) return;
  const RVec& g = phase == 1 ? ls_.df1 : phase == 2 ? ls_.df2 : ls_.dfv;
  const IVec& d = phase == 1 ? ls_.dd1 : phase == 2 ? ls_.dd2 : ls_.ddv;
  const IVec& p = phase == 1 ? ls_.dp1 : phase == 2 ? ls_.dp2 : ls_.dpv;
  const Int a = p(j);
  const auto F = [&](Int k) -> Real& { return draw(phase, j, k); };
  if (se_.eo) {
    for (Int k = 1; k <= n; ++k) F(k) = x_(pos[size_t(k - 1)]);
    return;
  }
  const Real miss = se_.rmiss;
  const auto given = [&](Int at) { return at >= 1 && at <= g.size() && dms::within_markers(g(at), miss); };
  // The marker now means "still free". The rules and given values below replace it, and what keeps
  // it to the end is shared out.
  for (Int k = 1; k <= n; ++k) F(k) = miss;
  // For the single liquids a negative code means free and zero means that nothing is drawn; zero
  // in the combined liquid's or the vapour's code says the same for that phase.
  const Int c1 = lay_.code(ls_.c1, j), c2 = lay_.code(ls_.c2, j), ct = lay_.code(ls_.ct, j), cv = lay_.code(ls_.cv, j);
  const bool top = j == sh_.s1;
  const Int rb = KDXR_RDIBAS.i(10);
  const bool rset = rb == 0 || rb == 1 || rb == 2;
  const Real R = rb == 0 ? KDXR_RDRMOL.r(2) : rb == 1 ? KDXR_RDRBAS.r(11) : KDXR_RDRBAS.r(12);
  // The ratio rule holds only for a list of two draws whose second goes to the destination in
  // sh_.dest, with a known basis. The first draw's fraction is then 1/(R+1): R = 3 leaves 0.25 for
  // it and 0.75 for the other.
  const bool reflux = sh_.cc == 0 && sh_.rea9[3] >= 1 && n == 2 && d(a + 1) == sh_.dest && rset;
  const auto first_given_other = [&](const IVec& op, const RVec& og) {
    return j + 1 <= op.size() && op(j) < op(j + 1) && op(j) <= og.size() && dms::within_markers(og(op(j)), miss);
  };
  const bool both_free = c1 < 0 && c2 < 0 && ct == 0;
  const bool fwopen = !(PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) || !UU_KDXC12.on(uufw::FWON));
  if (phase == 1) {
    if (top) {
      if (sh_.cc == 1) {
        F(1) = 0.0;
      } else if (reflux) {
        // The first liquid takes the ratio when it is the only one, when both liquids are free and
        // neither has a given first fraction, or when the second is free water. Otherwise the
        // ratio does not fix this one liquid's split.
        const bool alone = !lay_.L2(j) || (both_free && !given(a) && !first_given_other(ls_.dp2, ls_.df2)) || fwopen;
        if (alone) F(1) = 1.0 / (R + 1.0);
      }
    } else if (c1 == 0 || ct == 0) {
      F(1) = 0.0;
    }
  } else if (phase == 2) {
    if (top) {
      if (sh_.cc == 1) {
        if (PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) || !UU_KDXC12.on(uufw::FWON)) F(1) = 0.0;
      } else if (reflux) {
        // The same rule seen from the second liquid, without the free-water case.
        if (!lay_.L1(j) || (both_free && !given(a) && !first_given_other(ls_.dp1, ls_.df1))) F(1) = 1.0 / (R + 1.0);
      }
    } else if (c2 == 0 || ct == 0) {
      F(1) = 0.0;
    }
  } else if (cv == 0) {
    F(1) = 0.0;
  }
  // Given fractions come after the rules and so override them.
  for (Int k = 1; k <= n; ++k)
    if (given(a + k - 1)) F(k) = g(a + k - 1);
  Real sg = 0.0, sx = 0.0;
  Int m = 0;
  for (Int k = 1; k <= n; ++k) {
    Real& xk = x_(pos[size_t(k - 1)]);
    // A fixed fraction is written back into x too, so that the unknown agrees with the state from
    // here on.
    if (dms::below_marker(F(k), miss)) xk = F(k), sg += F(k);
    else ++m, sx += xk;
  }
  // When every draw is fixed there is nothing to share, and the fractions are not rescaled to one.
  if (m == 0) return;
  const Real r = 1.0 - sg;
  for (Int k = 1; k <= n; ++k) {
    if (!dms::marker_or_above(F(k), miss)) continue;
    Real& xk = x_(pos[size_t(k - 1)]);
    // With the first of three draws fixed at 0.25 and free unknowns of 0.2 and 0.4, the remaining
    // 0.75 splits into 0.25 and 0.5. If the free unknowns sum to zero or less it is split evenly,
    // 0.375 each.
    F(k) = sx > 0.0 ? xk * r / sx : r / Real(m);
    xk = F(k);
  }
}

// Extents of the item's reactions that were not unknowns this time are zero.
void ColumnValues::finish_extents(Int j) {
  const Int r = lay_.code(ls_.rxset, j);
  if (r <= 0 || 7 * r > ls_.rxa.size()) return;
  // The count and first position must follow the constructor's layout, or the extents of a
  // neighbouring item would be cleared.
  const Int n = ls_.rxa(7 * (r - 1) + 1) + ls_.rxa(7 * (r - 1) + 2), f = extfirst_[size_t(j)];
  for (Int at = f; at < f + n && at <= st_.ext.size(); ++at)
    if (std::find(tk_.rx.begin(), tk_.rx.end(), at) == tk_.rx.end()) st_.ext(at) = 0.0;
}

void ColumnValues::finish_item(Int j) {
  // Floors of the phase totals from the shares before this unpacking.
  const Real f = (j == sh_.s3 && sh_.special) ? se_.bottom : se_.share;
  const bool stage = j <= sh_.nstg;
  // The old share has to be read here, since it is overwritten further down. A factor of 1.0e-8
  // and a share of 0.4 give a floor of 4.0e-9; a liquid without a share, or an item past the
  // stages, gets 1.0e-20.
  const Real fl1 = stage && st_.sh1(j) > 0.0 ? std::max(f * st_.sh1(j), 1.0e-33) : 1.0e-20;
  const Real fl2 = stage && st_.sh2(j) > 0.0 ? std::max(f * st_.sh2(j), 1.0e-33) : 1.0e-20;
  Real t1 = 0.0, t2 = 0.0;
  if (st_.van2.size() >= j) st_.van2(j) = 0;
  if (st_.vanv.size() >= j) st_.vanv(j) = 0;
  const bool l1 = lay_.L1(j), l2 = lay_.L2(j);
  if (l1) {
    finish_liquid(j, 1, fl1, t1);
  } else {
    if (st_.van1.size() >= j) st_.van1(j) = 0;
  }
  if (l2) {
    if (sh_.fw) {
      const Int w = sh_.kw;
      // Free water takes its total straight from the water flow: neither a floor nor a separate
      // total applies.
      t2 = st_.l2(w, j);
      // Free water carries water alone; a stale hydrocarbon flow here would enter the balances.
      for (Int i = 1; i <= sh_.nc; ++i) {
        st_.x2(i, j) = i == w ? 1.0 : 0.0;
        if (i != w) st_.l2(i, j) = 0.0;
      }
      st_.L2(j) = t2;
    } else {
      finish_liquid(j, 2, fl2, t2);
    }
  }
  // An absent liquid has no flow; its fractions follow the liquid that is there.
  if (!l1) st_.L1(j) = 0.0;
  if (!l2) st_.L2(j) = 0.0;
  if (!l1 && l2)
    for (Int i = 1; i <= sh_.nc; ++i) st_.x1(i, j) = st_.x2(i, j);
  if (l1 && !l2)
    for (Int i = 1; i <= sh_.nc; ++i) st_.x2(i, j) = st_.x1(i, j);
  if (st_.t1.size() >= j) st_.t1(j) = t1;
  if (st_.t2.size() >= j) st_.t2(j) = t2;
  if (l1 || l2) {
    // Two liquid totals are kept. This one sums the component flows and serves the fractions and
    // shares, while L adds up the phase totals, which may be unknowns of their own.
    const Real lt = t1 + t2;
    st_.L(j) = (l1 ? st_.L1(j) : 0.0) + (l2 ? st_.L2(j) : 0.0);
    if (st_.tl.size() >= j) st_.tl(j) = lt;
    for (Int i = 1; i <= sh_.nc; ++i) {
      const Real c = (l1 ? st_.l1(i, j) : 0.0) + (l2 ? st_.l2(i, j) : 0.0);
      if (st_.lt.cols() >= j) st_.lt(i, j) = c;
      st_.xt(i, j) = lt != 0.0 ? c / lt : 0.0;
    }
    // The second share is taken as the remainder so that the two add up to one: liquids of 3 and 1
    // give 0.75 and 0.25. The next packing's bounds and the next unpacking's floors are built on
    // these shares.
    if (st_.sh1.size() >= j) st_.sh1(j) = lt != 0.0 ? t1 / lt : 0.0, st_.sh2(j) = 1.0 - st_.sh1(j);
  } else {
    st_.L(j) = 0.0;
    if (st_.tl.size() >= j) st_.tl(j) = 0.0;
    // With no liquid at all the combined fractions are cleared, but x1 and x2 keep their last
    // composition.
    for (Int i = 1; i <= sh_.nc; ++i) {
      if (st_.lt.cols() >= j) st_.lt(i, j) = 0.0;
      st_.xt(i, j) = 0.0;
    }
    if (st_.sh1.size() >= j) st_.sh1(j) = 0.0, st_.sh2(j) = 0.0;
  }
  if (lay_.V(j)) {
    finish_vapour(j);
  } else {
    st_.V(j) = 0.0;
    if (st_.tv.size() >= j) st_.tv(j) = 0.0;
    // Unlike an absent liquid, an absent vapour loses its fractions as well as its flows.
    for (Int i = 1; i <= sh_.nc; ++i) st_.v(i, j) = 0.0, st_.y(i, j) = 0.0;
  }
  if (!lay_.S(j))
    for (Int m = 1; m <= sh_.nsolid && st_.s.cols() >= j; ++m) st_.s(m, j) = 0.0;
  finish_extents(j);
  if (l1) finish_draws(j, 1);
  if (l2) finish_draws(j, 2);
  if (lay_.V(j)) finish_draws(j, 3);
}

Int ColumnValues::end_unpack() {
  if (unbuilt_) return 0;
  // The last item may still be open, and the steps below need the phases, temperatures and duties
  // of all items in place.
  if (cur_ >= 1) finish_item(cur_), cur_ = 0;
  const Int n = sh_.nitem;
  // Runs over all items at once, after each has its solid flows.
  if (sh_.nsolid >= 1) colstate::solids(n, sh_.nsolid, st_.s, st_.sprof, st_.sfrac, st_.scount);
  // Exchangers sit on stages alone (the coolant list has a word a stage).
  if (const Int st = colstate::utility_duties("RD3XTV", std::min(n, sh_.nstg), st_.T, st_.Q, st_.intv, st_.realv,
                                              st_.iwork, st_.rwork);
      st != 0)
    return st;
  // Reached only when the utility duties succeeded: a nonzero status from them ends the unpacking
  // early, and the steps from here on are left out.
  if (se_.eo && sh_.sv) streams_after_unpack();
  // Feed-flow factors that changed move their feeds' flows onto the stages.
  for (Int f = 1; f <= st_.ffv.size() && f <= st_.feeds.fb.size(); ++f)
    if (const Real d = st_.ffv(f) - ffold_[size_t(f - 1)]; d != 0.0)
      colstate::feed_factor_change(sh_.nstg, sh_.nctot, st_.feeds, f, d * st_.feeds.fb(f));
  if (KDXR_RDREA8.on(rdrea8::EFF_VARY)) {
    colstate::interpolate_efficiencies(n, sh_.nc, sh_.ncomp, st_.e1, ls_.e1code, ls_.e1own, ls_.e1comp, ls_.e1off,
                                       ls_.complist);
    colstate::interpolate_efficiencies(n, sh_.nc, sh_.ncomp, st_.e2, ls_.e2code, ls_.e2own, ls_.e2comp, ls_.e2off,
                                       ls_.complist);
    // The second liquid's efficiencies that follow the first's take its values over the whole
    // range, not on the owning item alone.
    if ((UU_KDXC12.on(uufw::FWON) || PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)) && st_.e2.cols() >= n && st_.e1.cols() >= n)
      for (Int s = 1; s <= n; ++s)
        for (Int i = 1; i <= sh_.nc && i <= ls_.complist.size(); ++i) {
          // Only efficiencies that vary are copied over, and only those that follow the first
          // liquid's. The copy has to come after both interpolations, or the second would
          // overwrite it.
          const Int at = (s - 1) * sh_.ncomp + ls_.complist(i);
          if (at <= ls_.e1code.size() && (ls_.e1code(at) == -1 || ls_.e1code(at) == 2) &&
              second_follows_first(sh_, ls_, at))
            st_.e2(i, s) = st_.e1(i, s);
        }
  }
  // The choice of transforms is not questioned in equation-oriented mode.
  return se_.eo ? 0 : transform_check();
}

// Whether the flow transforms in use still suit the column (simultaneous-modular form): 3 when
// the smallest or largest phase fraction calls for another code.
Int ColumnValues::transform_check() const {
  const Real miss = se_.rmiss;
  // No check is made when that record holds a value instead of the marker, or until one measure
  // falls below a tenth of the other, the other counting as 1 at most: against 5 it must be under
  // 0.1, against 0.2 under 0.02.
  if (dms::not_marker(UU_KDXRC2.r(30), miss) || !(KDXR_RDREA7.r(5) < 0.1 * std::min(KDXR_RDREA7.r(4), 1.0))) return 0;
  const Int c = UU_KDXRC1.i(uurc1::OUTER), w = UU_RDREA2.i(17), ini = KDXR_RDRINI.i(1);
  Real pmin = 0.0, xmin = 1.0e-10;
  if (c <= 10) xmin = (w != 0 || (c == 0 && ini >= 3)) ? 1.0e-20 : 1.0e-10;
  else pmin = w != 0 ? 0.05 : 0.1, xmin = w != 0 ? 1.0e-20 : 1.0e-10;
  // Index 0 is unused. A phase present on no item keeps the marker as its smallest fraction and is
  // passed over below.
  Real smin[4] = {0, miss, miss, miss}, xlo[4] = {0, miss, miss, miss}, xhi[4] = {0, 0.1, 0.1, 0.1};
  for (Int j = 1; j <= sh_.nitem; ++j) {
    if (lay_.L1(j)) {
      smin[1] = std::min(smin[1], st_.sh1(j));
      for (Int i = 1; i <= sh_.nc; ++i)
        if (ls_.cls(i) < 1) xlo[1] = std::min(xlo[1], st_.x1(i, j)), xhi[1] = std::max(xhi[1], st_.x1(i, j));
    }
    if (lay_.L2(j)) {
      smin[2] = std::min(smin[2], st_.sh2(j));
      // With free water only the water fraction counts, because the others are exactly zero and
      // would always call for code 0.
      for (Int i = 1; i <= sh_.nc; ++i)
        if (ls_.cls(i) < 1 && (!sh_.fw || i == sh_.kw))
          xlo[2] = std::min(xlo[2], st_.x2(i, j)), xhi[2] = std::max(xhi[2], st_.x2(i, j));
    }
    // Components of negative class have no vapour unknown; their zero fractions would pull the
    // minimum down and force code 0.
    if (lay_.V(j))
      for (Int i = 1; i <= sh_.nc; ++i)
        if (ls_.cls(i) >= 0) xlo[3] = std::min(xlo[3], st_.y(i, j)), xhi[3] = std::max(xhi[3], st_.y(i, j));
  }
  for (int ph = 1; ph <= 3; ++ph) {
    // A phase on plain flows is left as it is, so the check can move a phase between root and
    // logarithm or back to plain flows, but not away from them.
    if (!dms::below_marker(xlo[ph], miss) || se_.tr[ph] < 1) continue;
    // The later tests win. With w nonzero and neither liquid share too small, a smallest fraction
    // of 1.0e-12 calls for the logarithm, yet a largest fraction of 0.99995 turns that into plain
    // flows. A phase packed with roots gives status 3 either way.
    Int want = 1;
    if (w != 0 && xlo[ph] >= xmin && xlo[ph] < 1.0e-8) want = 2;
    if ((ph != 3 && smin[ph] < pmin) || xlo[ph] < xmin || xhi[ph] > 0.9999) want = 0;
    if (want != se_.tr[ph]) return 3;
  }
  return 0;
}

}  // namespace kdx::rd3

namespace kdx::rd3 {

Real reference_ratio(const Layout& lay, const State& st, const Settings& se, int r) {
  // The scale is worked out once and kept in the record, slot 16 for quantity 3 and slot 17 for
  // the other. It must not change between packing and unpacking, since get_spec divides by it and
  // set_spec multiplies by it.
  Real& g = DU_RDREA4.r(r == 3 ? 16 : 17);
  if (!dms::below_marker(g, se.rmiss)) {
    Rows rows(lay, st, se, RVec(), false);
    const Real have = rows.column_quantity(r, 0);
    // A ratio of zero or less cannot serve as a scale, so 1 takes its place.
    g = have > 0.0 ? have : 1.0;
  }
  return g;
}

Real ColumnValues::ratio_scale(int r) const { return reference_ratio(lay_, st_, se_, r); }

// True when one of words 3 to 6 in the pumparound's record is -2, the code of a value that a
// manipulated variable moves. get then lifts the step limit on its temperature. Items that are no
// pumparound give false.
bool ColumnValues::pa_value_moved(Int j) const {
  const Int p = j - sh_.nsd;
  if (p < 1 || p > sh_.npa || sh_.npawords < 6 || p * sh_.npawords > ls_.parec.size()) return false;
  for (Int w = 3; w <= 6; ++w)
    if (ls_.parec(sh_.npawords * (p - 1) + w) == -2) return true;
  return false;
}

Real ColumnValues::pa_value(Int p, Int w) const {
  // Values lie pumparound after pumparound: with 5 each, value 3 of the second is entry 8. An
  // entry outside the array reads as zero.
  const Int at = sh_.npareal * (p - 1) + w;
  return at >= 1 && at <= st_.pareal.size() ? st_.pareal(at) : 0.0;
}

// Handles the specification unknowns. False means the kind belongs elsewhere, so get tries its
// next helper; a known kind whose arrays are lacking is marked and still returns true.
bool ColumnValues::get_spec(const Item& it, Real& x, Real& u, Real& l, Real& s) const {
  const auto flow_box = [&](Real y, Real step) {
    const Real m = std::max(y, 1.0e-5);
    x = y, l = 0.0, u = 1000.0 * m, s = step * m;
  };
  switch (it.kind) {
    case K::SPEC: {
      const int r = int(it.a);
      const ColumnSpec& g = kColumnSpec[r];
      const Int basis = spec_basis(sh_, r, it.b);
      // Rows is built on an empty x, for evaluating quantities from the present state alone.
      Rows rows(lay_, st_, se_, RVec(), false);
      const Real have = rows.column_quantity(r, basis);
      if (!rows.unbuilt.empty()) return mark("the column specifications of the three-phase column state"), true;
      // The column's value goes into the record; the entry takes the specified value when the
      // user's target gives one on the same basis.
      spec_value(r, basis) = have;
      // Quantities 7 and 8 each have a companion, 1 and 2, that is recorded on the same basis.
      if (r == 7 || r == 8) {
        spec_value(r == 7 ? 1 : 2, basis) = rows.column_quantity(r == 7 ? 1 : 2, basis);
        if (basis == KDXR_RDIBAS.i(12)) KDXR_RDRMOL.r(r == 7 ? 11 : 12) = have;
      }
      // The present value stands unless both input lists are there to be searched for a target.
      Real v = have;
      if (ls_.intv.size() > 0 && ls_.realv.size() > 0) {
        Real values[17];
        Int bases[17];
        CSPTAB(ls_.intv, ls_.realv, values, bases);
        SPCTYP(g.key, have, basis, values, bases, v);
      }
      if (r == 3 || r == 5) {
        // Ratios are scaled by their reference: a ratio of 6 against 3 packs as 2, between 0.2 and
        // 2000. Flows below are scaled by F0, and quantities from 7 on are not scaled.
        const Real y = v / ratio_scale(r), m = std::max(y, 1.0e-5);
        x = y, l = 0.1 * y, u = 1000.0 * m, s = 0.1 * m;
      } else {
        flow_box(r >= 7 ? v : v / se_.f0, 0.5);
      }
      return true;
    }
    case K::PCOND_TEMP: {
      Real v = KDXR_RDRMOL.r(10);
      if (ls_.intv.size() > 0 && ls_.realv.size() > 0) {
        Real values[17];
        Int bases[17];
        CSPTAB(ls_.intv, ls_.realv, values, bases);
        SPCTYP("T1", v, 0, values, bases, v);
      }
      x = v * se_.t0, l = 0.5 * x, u = 1.5 * x, s = se_.tstep * se_.t0;
      return true;
    }
    case K::PA: {
      const Int p = it.a, w = it.b;
      if (st_.pareal.size() < sh_.npareal * p || sh_.npareal < 5)
        return mark("the pumparound specification values of the three-phase column state"), true;
      // The word number is not the value's index: words 3, 4, 5 and 6 use values 1, 3, 4 and 5.
      // set_spec has to keep the same mapping.
      switch (w) {
        case 3: {
          const Real y = pa_value(p, 1) / se_.f0;
          x = y, l = 1.0e-20, u = 1000.0 * std::max(y, 1.0e-5), s = 0.5 * y;
          return true;
        }
        case 4: x = pa_value(p, 3), l = 1.0e-8, u = 0.99999999, s = 0.2; return true;
        case 5: x = pa_value(p, 4) * se_.t0, l = 0.5 * x, u = 1.5 * x, s = se_.tstep * se_.t0; return true;
        default: {
          x = pa_value(p, 5) * se_.t0;
          // This value may be negative, so its box is symmetric and never narrower than 100 either
          // way.
          const Real m = 100.0 * std::max(1.0, std::fabs(x));
          l = -m, u = m, s = se_.tstep * se_.t0;
          return true;
        }
      }
    }
    case K::DEC_RFRC: {
      // The part of the decanter's liquid returned: its draw fractions after the first.
      const int ph = int(it.b);
      const Int n = ph == 1 ? lay_.nd1(it.j) : lay_.nd2(it.j);
      x = 0.0;
      // Draws of 0.4, 0.35 and 0.25 give a returned part of 0.6.
      for (Int e = 2; e <= n; ++e) x += draw(ph, it.j, e);
      l = 0.0, u = 1.0, s = 1.0;
      return true;
    }
    case K::DSVAR: {
      const Int k = it.a, t = lay_.code(ls_.dstype, k);
      if (st_.dstarget.size() < k || st_.dsscale.size() < k)
        return mark("the design specifications of the three-phase column state"), true;
      const Real v = st_.dstarget(k);
      // The type decides the scale: these four are flows over F0, type 5 is a temperature, 6 to 8
      // are properties with a scale of their own, and the rest go unscaled. set_spec must sort the
      // types in the same way.
      if (t == 3 || t == 22 || t == 23 || t == 28) {
        x = v / se_.f0, l = 0.0, u = 1000.0 * std::fabs(x), s = 0.1 * x;
      } else if (t == 5) {
        x = v * se_.t0, l = 0.5 * x, u = 1.5 * x, s = se_.tstep * se_.t0;
      } else if (t >= 6 && t <= 8) {
        // A property target may be negative or zero (an enthalpy, a difference): its box keeps
        // its sign and leaves a zero target room both ways.
        const Real c = property_scale(st_.dsscale(k), v, se_.rmiss), m = std::max(std::fabs(v / c), 1.0);
        // A scaled target of -2 may move from -2000 to 0 and one of 0 from -1000 to 1000, with
        // steps of 0.2 and 0.1.
        x = v / c, l = x > 0.0 ? 0.0 : -1000.0 * m, u = x < 0.0 ? 0.0 : 1000.0 * m, s = 0.1 * m;
      } else {
        x = v, l = 0.0, u = 1000.0 * std::fabs(v), s = 0.1 * v;
      }
      return true;
    }
    default:
      return false;
  }
}

// Undoes get_spec kind by kind with the same scales, and likewise returns false for a kind that is
// not its own.
bool ColumnValues::set_spec(const Item& it, Real x) {
  switch (it.kind) {
    case K::SPEC: {
      const int r = int(it.a);
      const Int basis = spec_basis(sh_, r, it.b);
      const Real v = (r == 3 || r == 5) ? x * ratio_scale(r) : r >= 7 ? x : x * se_.f0;
      spec_value(r, basis) = v;
      // The value is kept in a second place when it is on the record's own basis, just as packing
      // does, so both copies stay equal.
      if ((r == 7 || r == 8) && basis == KDXR_RDIBAS.i(12)) KDXR_RDRMOL.r(r == 7 ? 11 : 12) = v;
      return true;
    }
    case K::PCOND_TEMP: KDXR_RDRMOL.r(10) = x / se_.t0; return true;
    case K::PA: {
      const Int p = it.a, w = it.b, at = sh_.npareal * (p - 1);
      // Nothing is stored when the values are lacking, but the kind still counts as handled.
      if (st_.pareal.size() < sh_.npareal * p || sh_.npareal < 5) return true;
      if (w == 3) st_.pareal(at + 1) = x * se_.f0;
      else if (w == 4) st_.pareal(at + 3) = x;
      else st_.pareal(at + w - 1) = x / se_.t0;
      return true;
    }
    case K::DEC_RFRC: {
      // The given fractions of the decanter's list: the first keeps what is not returned, the
      // later ones share the return by their weights (numbered from the decanters' first entry).
      // The draw fractions are unknowns of their own, held to these by the draw rows.
      const int ph = int(it.b);
      const Int j = it.j, n = ph == 1 ? lay_.nd1(j) : lay_.nd2(j);
      const RVec& wt = ph == 1 ? st_.rw1 : st_.rw2;
      RVec g = ph == 1 ? st_.g1 : st_.g2;
      const IVec& dp = ph == 1 ? ls_.dp1 : ls_.dp2;
      // Weights are numbered from the first decanter's first draw, whereas the fractions are
      // numbered over the whole list, hence the offset.
      const Int a = dp(j), base = dp(sh_.nstg + 1) - 1;
      if (g.size() < a + n - 1) return true;
      g(a) = 1.0 - x;
      // A return of 0.6 with weights of 0.5 and 0.5 gives 0.4, 0.3 and 0.3. A draw without a
      // weight gets nothing.
      for (Int e = a + 1; e < a + n; ++e) g(e) = e - base <= wt.size() ? x * wt(e - base) : 0.0;
      return true;
    }
    case K::DSVAR: {
      const Int k = it.a, t = lay_.code(ls_.dstype, k);
      if (st_.dstarget.size() < k || st_.dsscale.size() < k) return true;
      Real& v = st_.dstarget(k);
      if (t == 3 || t == 22 || t == 23 || t == 28) {
        v = x * se_.f0;
      } else if (t == 5) {
        v = x / se_.t0;
      } else if (t >= 6 && t <= 8) {
        // The scale is worked out from the target as it stood before this assignment, so v must
        // not be overwritten first.
        v = x * property_scale(st_.dsscale(k), v, se_.rmiss);
      } else {
        v = x;
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace kdx::rd3
