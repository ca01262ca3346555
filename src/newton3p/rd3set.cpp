// RD3SET: the request dispatcher of the three-phase Newton system.
// Inputs: P1..P29 (P26 the request, P18..P21 the four bases INTV, REALV and the data store's
// integer and real views); the work records locate every column array at the moment of the call.
// Outputs: what the service of the request writes. Status (P27): 0 on entry; then the service's.
// A code outside 0..11 returns at once. Kept state: the installed equations and column values
// (without them, packing, unpacking, residuals and Jacobian use the column state the records
// locate).
#include <algorithm>
#include <cstdlib>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton3p/newton3p.h"
#include "src/newton3p/phase.h"
#include "src/newton3p/rows.h"
#include "src/newton3p/values.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/nwtidx.h"

namespace kdx {
namespace rd3 {
namespace {

struct Rd3setState {
  Equations* eq = nullptr;
  Values* values = nullptr;
};
Rd3setState st;

// INTV and REALV come as bare addresses and carry lists past their fixed words.
constexpr Int kOpen = Int(1) << 24;

struct Bases {
  Int* intv;
  Real* realv;
  Int* iwork;
  Real* rwork;
};

IVec at(Int* base, Int pos, Int n) { return (base && pos >= 1 && n > 0) ? IVec(base + (pos - 1), n) : IVec(); }
RVec at(Real* base, Int pos, Int n) { return (base && pos >= 1 && n > 0) ? RVec(base + (pos - 1), n) : RVec(); }
const Word* words(Int* base, Int pos) { return (base && pos >= 1) ? reinterpret_cast<const Word*>(base + (pos - 1)) : nullptr; }

}  // namespace

void install_equations(Equations* e) { st.eq = e; }
Equations* installed_equations() { return st.eq; }
void install_values(Values* v) { st.values = v; }
Values* installed_values() { return st.values; }

// Each outlet's item, kind and draw-list entries, from the outlet index the outlet rows use.
void outlet_index(const Shape& sh, const Bases& b, Lists& ls) {
  const auto at = [](const IVec& v) { return v.size() > 0 ? v.data() : nullptr; };
  if (!b.iwork || !at(ls.l1) || !at(ls.dp1) || !at(ls.dd1)) return;
  // A column without a second liquid's lists reads its first's: the outlet index looks at them only
  // for an outlet that takes liquid 2, which such a column has none of.
  const IVec l2 = ls.l2.size() > 0 ? ls.l2 : ls.l1, dp2 = ls.dp2.size() > 0 ? ls.dp2 : ls.dp1;
  const IVec dd2 = ls.dd2.size() > 0 ? ls.dd2 : ls.dd1;
  const IVec v = ls.v.size() > 0 ? ls.v : ls.l1, dpv = ls.dpv.size() > 0 ? ls.dpv : ls.dp1;
  const IVec ddv = ls.ddv.size() > 0 ? ls.ddv : ls.dd1;
  for (Int k = 1; k <= sh.nout; ++k) {
    Int st = 0, kind = 0, pseudo = 0, partner = 0, above = 0, o1 = 0, o2 = 0, ov = 0, source = 0;
    NWTIDX(k, at(ls.l1), at(ls.dp1), at(ls.dd1), at(l2), at(dp2), at(dd2), at(v), at(dpv), at(ddv), b.iwork,
           ls.intv, st, kind, pseudo, partner, above, o1, o2, ov, source);
    // A stage whose liquid no decanter takes holds it itself (the liquid-item map leaves it unset).
    if (st < 1) st = source;
    ls.ostage.push_back(st), ls.okind.push_back(kind), ls.oo1.push_back(o1), ls.oo2.push_back(o2);
    ls.oov.push_back(ov);
  }
}

Lists gather(const Shape& sh, Int* intv, Real* realv) {
  const Bases b{intv, realv, reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1)),
                reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1))};
  const Int ni = std::max<Int>(sh.nitem, 0), ns = std::max<Int>(sh.nstg, 0);
  const auto iw = [&](Word& w, Int n) { return at(b.iwork, w.i, n); };
  const auto rw = [&](Word& w, Int n) { return at(b.rwork, w.i, n); };
  const auto in = [&](int w, Int n) { return at(b.intv, KDXR_RDINDX.i(w), n); };
  const auto rv = [&](int w, Int n) { return at(b.realv, KDXR_RDINDX.i(w), n); };
  Lists ls;
  ls.l1 = in(79, ni), ls.l2 = in(80, ni), ls.v = in(81, ni), ls.s = in(82, ni), ls.sl1 = in(83, ni), ls.sd = in(84, ni);
  ls.eq1 = iw(KDXR_RDWRK2(rdwrk2::EQ1), ni), ls.eq2 = iw(KDXR_RDWRK2(rdwrk2::EQ2), ni),
  ls.eqll = iw(KDXR_RDWRK2(rdwrk2::EQLL), ni);
  ls.efs = iw(KDXR_RDWRK2(rdwrk2::EFS), ni);
  ls.dc = in(48, ni), ls.c1 = in(56, ni), ls.c2 = in(57, ni), ls.ct = in(49, ni), ls.cv = in(50, ni);
  ls.nef1 = in(51, ni), ls.nef2 = in(58, ni), ls.nff = iw(KDXR_RDREAC(rdreac::FF_COUNTS), ni);
  // Reaction sets belong to the stages and decanters: the chemistry's instances (forms, ln K) are
  // counted over them alone, so a pumparound item that showed its draw stage's set would take
  // extents and rows the instances do not have.
  ls.rxset = iw(KDXR_RDREAC(rdreac::STAGE_SET), std::min<Int>(ni, std::max<Int>(sh.nsd, 0)));
  ls.noin = iw(KDXR_RDWORK(rdwork::NOFEED), ni), ls.hbal = iw(KDXR_RDWORK(rdwork::HEAT_BAL), ni);
  ls.bas1 = iw(KDXR_RDWORK(rdwork::SD1_BASIS), ns), ls.basl = iw(KDXR_RDIBAS(5), ns), ls.basv = iw(KDXR_RDIBAS(6), ns);
  // Draw and inflow lists: pointers over NITEM + 1, entries up to the last pointer.
  const auto lists = [&](int wp, int wd, IVec& p, IVec& d, int wf, RVec* f, IVec* e) {
    p = iw(KDXR_RDWORK(wp), ni + 1);
    const Int n = p.size() ? p(ni + 1) - 1 : 0;
    d = iw(KDXR_RDWORK(wd), n);
    if (f) *f = rw(KDXR_RDWORK(wf), n);
    if (e) *e = iw(KDXR_RDWORK(wf), n);
  };
  lists(rdwork::OUT1_START, rdwork::OUT1_TO, ls.dp1, ls.dd1, rdwork::OUT1_GIVEN, &ls.df1, nullptr);
  lists(rdwork::OUT2_START, rdwork::OUT2_TO, ls.dp2, ls.dd2, rdwork::OUT2_GIVEN, &ls.df2, nullptr);
  lists(rdwork::OUTV_START, rdwork::OUTV_TO, ls.dpv, ls.ddv, rdwork::OUTV_GIVEN, &ls.dfv, nullptr);
  lists(rdwork::IN1_START, rdwork::IN1_FROM, ls.ip1, ls.is1, rdwork::IN1_ENTRY, nullptr, &ls.ie1);
  lists(rdwork::IN2_START, rdwork::IN2_FROM, ls.ip2, ls.is2, rdwork::IN2_ENTRY, nullptr, &ls.ie2);
  lists(rdwork::INV_START, rdwork::INV_FROM, ls.ipv, ls.isv, rdwork::INV_ENTRY, nullptr, &ls.iev);
  ls.cls = iw(KDXR_RDREAC(rdreac::COMP_PHASE), sh.nctot);
  // Reactions: the sets the items name, their reactions and participants.
  Int nsets = 0;
  for (Int j = 1; j <= ls.rxset.size(); ++j) nsets = std::max(nsets, ls.rxset(j));
  ls.rxa = iw(KDXR_RDREAC(rdreac::SET_COUNTS), 7 * nsets), ls.rxb = iw(KDXR_RDREAC(rdreac::SET_FIRST), 7 * nsets);
  ls.rxptr = iw(KDXR_RDREAC(rdreac::IPTR), nsets);
  Int nrx = 0, npart = 0;
  for (Int r = 1; r <= nsets && ls.rxa.size(); ++r) {
    const Int o = 7 * (r - 1);
    nrx = std::max({nrx, ls.rxb(o + 1) + ls.rxa(o + 1) + ls.rxa(o + 2) - 1, ls.rxb(o + 2) + ls.rxa(o + 2) - 1,
                    ls.rxb(o + 3) + ls.rxa(o + 3) + ls.rxa(o + 4) + ls.rxa(o + 5) + ls.rxa(o + 6) - 1,
                    ls.rxb(o + 7) + ls.rxa(o + 7) - 1});
    npart = std::max(npart, ls.rxb(o + 7) + ls.rxa(o + 7) - 1);
  }
  ls.rxtype = iw(KDXR_RDREAC(rdreac::RX_TYPE), nrx), ls.rxsolid = iw(KDXR_RDWRK2(rdwrk2::RX_SOLID), nrx);
  ls.stoich = rw(KDXR_RDREAC(rdreac::STOICH), sh.nc * nrx), ls.rxpart = iw(KDXR_RDWRK2(rdwrk2::CONV_KEY), npart);
  // Inlets.
  ls.dest1 = iw(UU_KDXC15(1), sh.nin), ls.dest2 = iw(UU_KDXC15(2), sh.nin), ls.inval = rw(UU_KDXC15(3), sh.nin);
  ls.fl = iw(KDXR_RDWORK(rdwork::LFDSPL), sh.nin), ls.ffac = iw(KDXR_RDREAC(rdreac::FF_CODES), sh.nin);
  ls.sg = at(reinterpret_cast<Int*>(b.realv), KDXR_RDINDX.i(110), sh.nin);
  // Efficiency tables.
  const Int ncs = sh.ncomp * ni;
  ls.complist = in(rdindx::COMPS, sh.nc);
  ls.e1code = in(52, ncs), ls.e1own = in(53, ncs), ls.e1off = in(86, ncs), ls.e1comp = in(54, ncs);
  ls.e2code = in(59, ncs), ls.e2own = in(60, ncs), ls.e2off = in(87, ncs), ls.e2comp = in(61, ncs);
  // Pumparounds, decanters, specifications.
  ls.padraw = in(35, sh.npa), ls.pakind = in(37, sh.npa), ls.parec = in(90, sh.npa * sh.npawords);
  ls.deccode = iw(KDXR_RDWORK(rdwork::DECANTER), sh.ndec), ls.nodec = iw(KDXR_WUDL03(1), ns);
  const Int nd = sh.ndspec;
  ls.dstype = in(1, nd), ls.dscode = in(55, nd), ls.dsact = in(109, nd), ls.dspc = in(5, nd), ls.dspc2 = in(19, nd);
  ls.dsref = iw(KDXR_RDWORK(rdwork::DSSTAG), nd), ls.dsprop = iw(KDXR_RDWORK(rdwork::DSPROP), 15 * nd);
  // The design tables have NDS rows; the largest count sets how many columns are read.
  const auto widest = [&](const IVec& t, Int col) {
    Int w = 0;
    for (Int a = 1; a <= nd && (col - 1) * nd + a <= t.size(); ++a)
      if (const Int v = t((col - 1) * nd + a); dms::given(v)) w = std::max(w, std::abs(v));
    return w;
  };
  ls.dscomps = iw(KDXR_RDWORK(rdwork::DSCOMP), nd);
  ls.dscomps = iw(KDXR_RDWORK(rdwork::DSCOMP), nd * (widest(ls.dscomps, 1) + 1));
  ls.dsl1 = iw(KDXR_RDWORK(rdwork::DSPROD), nd);
  ls.dsl1 = iw(KDXR_RDWORK(rdwork::DSPROD), nd * (2 * widest(ls.dsl1, 1) + 2));
  ls.dsl2 = iw(KDXR_RDWORK(rdwork::DSBREF), 3 * nd);
  ls.dsl2 = iw(KDXR_RDWORK(rdwork::DSBREF), nd * (3 * std::max(widest(ls.dsl2, 1), widest(ls.dsl2, 3)) + 3));
  ls.mvtype = in(29, sh.nvary), ls.mvidx = iw(KDXR_RDWORK(rdwork::VARY_LOC), sh.nvary), ls.mvact = in(108, sh.nvary);
  // The liquid item of every stage (design specifications name stages), and of every vary index.
  Int nmap = ns;
  for (Int k = 1; k <= ls.mvidx.size(); ++k) nmap = std::max(nmap, ls.mvidx(k));
  ls.stagemap = iw(KDXR_WUDL03(63), nmap);
  ls.hqin = iw(KDXR_RDWORK(rdwork::QIN_STAGE), sh.nqin), ls.hqout = iw(KDXR_RDWORK(rdwork::QOUT_STAGE), sh.nqout);
  ls.pend = iw(KDXR_RDWRK2(rdwrk2::PSEC_END), sh.nsec);
  ls.rfeeds = iw(KDXR_RDWRK2(rdwrk2::RATIO_FEEDS), sh.r3x6[12]),
  ls.rcomps = iw(KDXR_RDWRK2(rdwrk2::RATIO_COMPS), sh.r3x6[13]);
  ls.hykind = iw(KDXR_RDWRK2(rdwrk2::HY_KIND), ns), ls.hyvflag = iw(KDXR_RDWRK2(rdwrk2::HY_VFLAG), ns),
  ls.hypanel = iw(KDXR_RDTPSR(72), ns);
  ls.hyreal = rv(101, ns);
  ls.hyseg = iw(KDXR_RDWRK2(rdwrk2::PDROP_SEC), ns), ls.hysec = iw(KDXR_RDTPSR(73), ns);
  ls.intv = b.intv ? IVec(b.intv, kOpen) : IVec();
  ls.realv = b.realv ? RVec(b.realv, kOpen) : RVec();
  outlet_index(sh, b, ls);
  ls.inids = words(b.iwork, KDXR_RDWORK.i(rdwork::INLET_IDS)),
  ls.compids = words(b.iwork, KDXR_RDWORK.i(rdwork::COMP_IDS));
  ls.outids = words(b.iwork, KDXR_RDWORK.i(rdwork::PROD_IDS));
  ls.eff1ids = words(b.iwork, KDXR_RDWORK.i(rdwork::EFF12_IDS)),
  ls.eff2ids = words(b.iwork, KDXR_RDWORK.i(rdwork::EFF3_IDS));
  ls.rmiss = DMS_RGLOB.r(dmsw::RMISS), ls.rsmall = DMS_RGLOB.r(dmsw::FLOOR), ls.imiss = DMS_GLOBAL.i(dmsw::IMISS);
  return ls;
}

}  // namespace rd3

void RD3SET(Int* nvar, Real* x, Real* upper, Real* lower, Real* step, Word* varnames, Int* neqn, Real* f,
            Word* eqnnames, Int* nnz, Int* irow, Int* jcol, Int* order, Real* jac, void* p15, void* p16, void* p17,
            Int* intv, Real* realv, Int*, Real*, Word*, Int* it0, Int* it, Real* err, Int* request, Int* status, void*,
            void*) {
  *status = 0;
  const Int code = *request;
  if (code < 0 || code > 11) return;
  const rd3::Shape sh = rd3::Shape::read();
  const rd3::Lists ls = gather(sh, intv, realv);
  const rd3::Layout lay(sh, ls);
  const auto iv = [](Int* p, Int n) { return (p && n > 0) ? IVec(p, n) : IVec(); };
  const auto rv = [](Real* p, Int n) { return (p && n > 0) ? RVec(p, n) : RVec(); };
  Int* iwork = reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1));
  Real* rwork = reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1));
  const auto wi = [&](Word& w, Int n) { return (w.i >= 1 && n > 0) ? IVec(iwork + (w.i - 1), n) : IVec(); };
  switch (code) {
    case 0:
      *status = rd3::RD3DIM(lay, *nvar, *neqn, *nnz, wi(KDXR_RDREAC(rdreac::IPOSTG), sh.nitem + 1),
                            wi(KDXR_RDWRK2(rdwrk2::NTAIL), sh.nitem), wi(KDXR_RDWORK(rdwork::PA_POS), sh.npa),
                            wi(KDXR_RDWRK2(rdwrk2::DEC_FIRST), sh.ndec));
      break;
    case 1: rd3::RD3NAM(lay, varnames, eqnnames, *nvar, *neqn, *status); break;
    case 2: {
      rd3::ColumnValues own(lay, rd3::locate(sh, ls, intv, realv), rd3::Settings::read(sh, ls.realv));
      rd3::Values& v = rd3::st.values ? *rd3::st.values : own;
      rd3::RD3VTX(lay, v, rv(x, *nvar), rv(upper, *nvar), rv(lower, *nvar), rv(step, *nvar), *nvar, *status);
      break;
    }
    case 3: rd3::RD3SPR(lay, iv(irow, *nnz), iv(jcol, *nnz), *nnz, *neqn, *status); break;
    case 4: {
      rd3::ColumnValues own(lay, rd3::locate(sh, ls, intv, realv), rd3::Settings::read(sh, ls.realv));
      rd3::RD3XTV(lay, rd3::st.values ? *rd3::st.values : own, rv(x, *nvar), *nvar, *status);
      break;
    }
    case 5: {
      rd3::ColumnEquations own(rd3::locate(sh, ls, intv, realv), rd3::Settings::read(sh, ls.realv));
      *status = (rd3::st.eq ? *rd3::st.eq : own).residuals(lay, rv(x, *nvar), rv(f, *neqn));
      break;
    }
    case 6: {
      rd3::ColumnEquations own(rd3::locate(sh, ls, intv, realv), rd3::Settings::read(sh, ls.realv));
      *status = (rd3::st.eq ? *rd3::st.eq : own).jacobian(lay, rv(x, *nvar), rv(jac, *nnz));
      break;
    }
    case 7: rd3::RD3ORD(lay, iv(order, *neqn)); break;
    case 10: {
      const IVec a = wi(KDXR_RDWRK2(rdwrk2::GROUP_A), 4), b = wi(KDXR_RDWRK2(rdwrk2::GROUP_B), 10),
                 c = wi(KDXR_RDWRK2(rdwrk2::GROUP_C), 13);
      const RVec d =
          KDXR_RDWRK2.i(rdwrk2::GROUP_D) >= 1 ? RVec(rwork + (KDXR_RDWRK2.i(rdwrk2::GROUP_D) - 1), 13) : RVec();
      rd3::RD3SCL(lay, wi(KDXR_RDWRK2(rdwrk2::ROW_GROUPS), *neqn), wi(KDXR_RDWRK2(rdwrk2::VAR_GROUPS), *nvar), a, b, c,
                  d);
      break;
    }
    case 8: rd3::RD3WRT(rd3::wrt_args(intv, realv, *it0, *it, *err)); break;
    case 9: {
      rd3::Pha a = rd3::pha_args(intv, realv);
      rd3::RD3PHA(a);
      *status = a.status;
      break;
    }
    case 11: {
      const rd3::State state = locate(sh, ls, intv, realv);
      rd3::RD3VCL(lay, state, rd3::Settings::read(sh, ls.realv), iv(static_cast<Int*>(p15), *nvar),
                  iv(static_cast<Int*>(p16), *nvar), rv(static_cast<Real*>(p17), *nvar), *nvar);
      break;
    }
    default: break;
  }
}

}  // namespace kdx
