// HYDPAR: the stage hydraulics the sizing and rating library reads. For every stage the four
// streams that meet on it (liquid and vapour from it, liquid and vapour to it) with their flows and
// properties, the flow parameter, QR, the reduced F-factor and the Marangoni index; for every feed
// its liquid and vapour parts.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/dms/words.h"
#include "engine/flash/entries.h"
#include "engine/flash/records.h"
#include "engine/llex/records.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/ppstub/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/sizing/words.h"
#include "engine/streams/caupdt.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/input_lists.h"
#include "src/shared/simple_flash.h"
#include "src/shared/vectors.h"
#include "src/sizing/sizing.h"

namespace kdx {
namespace {

constexpr int kPropWords = 6;
constexpr Real kSigmaFloor = 1e-6;
constexpr Real kNoHydraulics = -1e35;  // first liquid-to flow on entry: densities and properties not wanted

// A vector of n mole fractions summing to one: what a filled reflux section holds.
bool holds_composition(const Real* z, Int n) {
  if (z == nullptr || n < 1) return false;
  Real sum = 0.0;
  for (Int i = 0; i < n; ++i) {
    if (!(z[i] >= 0.0 && z[i] <= 1.0)) return false;
    sum += z[i];
  }
  return std::abs(sum - 1.0) < 1e-6;
}

struct HydparCtx {
  Int nstg, ncc, nctot, nfeed, level, hopt;
  const Int* ids;
  Int* pr;
  Real miss, floor;
  bool full, props;
  std::vector<Int> idx;
  std::vector<Real> xr, yr, phi;

  Int* rec(Int s) const { return pr + kPropWords * (s - 1); }
  // The composition reduced to its positive entries, as every property call takes it.
  Int reduce(const Real* x) {
    Int n = 0;
    CMPCT1(ncc, ids, x, n, idx.data(), xr.data());
    return n;
  }
  Real mw(const Real* x) const { return PPUTL_AVEMW(&ncc, ids, x); }
  Real voll(Real t, Real p, const Real* x, Int s) { return voll_with(t, p, x, rec(s)); }
  Real viscl(Real t, Real p, const Real* x, Int s) { return viscl_with(t, p, x, rec(s)); }
  Real sigma(Real t, Real p, const Real* x, const Real* y, Int s) { return sigma_with(t, p, x, y, rec(s)); }
  Real voll_with(Real t, Real p, const Real* x, Int* r) {
    Int n = reduce(x), one = 1, st = 0;
    Real v = 0.0, dv = 0.0;
    if (n > 0) PPMON_VOLL(&t, &p, xr.data(), &n, idx.data(), r, &level, &one, &v, &dv, &st);
    return v;
  }
  Real volv(Real t, Real p, const Real* y, Int s) {
    Int n = reduce(y), one = 1, st = 0;
    Real v = 0.0, dv = 0.0;
    if (n > 0) PPMON_VOLV(&t, &p, xr.data(), &n, idx.data(), rec(s), &level, &one, &v, &dv, &st);
    return v;
  }
  Real viscl_with(Real t, Real p, const Real* x, Int* r) {
    Int n = reduce(x), st = 0;
    Real v = miss;
    if (n > 0) PPMON_VISCL(&t, &p, xr.data(), &n, idx.data(), r, &level, &v, &st);
    return v;
  }
  Real viscv(Real t, Real p, const Real* y, Int s) {
    Int n = reduce(y), st = 0;
    Real v = miss;
    if (n > 0) PPMON_VISCV(&t, &p, xr.data(), &n, idx.data(), rec(s), &level, &v, &st);
    return v;
  }
  Real sigma_with(Real t, Real p, const Real* x, const Real* y, Int* r) {
    Int n = 0, st = 0;
    CMPCT2(ncc, ids, x, y, n, idx.data(), xr.data(), yr.data());
    Real v = 0.0;
    PPSTUB_SRFAPC.i(1) = 1;
    if (n > 0) PPMON_SRFTNY(&t, &p, xr.data(), yr.data(), &n, idx.data(), r, &level, &v, &st);
    return v;
  }
  // Molar enthalpy and second property of a liquid or a vapour.
  void thermo(bool liquid, Real t, Real p, const Real* x, Int s, Real& h, Real& s2) {
    thermo_with(liquid, t, p, x, rec(s), h, s2);
  }
  void thermo_with(bool liquid, Real t, Real p, const Real* x, Int* r, Real& h, Real& s2) {
    Int n = reduce(x), zero = 0, one = 1, st = 0;
    Real g = 0.0, v = 0.0, dh = 0.0, ds = 0.0, dg = 0.0, dv = 0.0;
    h = s2 = 0.0;
    if (n == 0) return;
    std::vector<Real> dphi(static_cast<size_t>(n));
    if (liquid)
      PPMON_LMTHMY(&t, &p, xr.data(), xr.data(), &n, idx.data(), r, &level, &hopt, &zero, &one, &one, &zero,
                   &zero, phi.data(), &h, &s2, &g, &v, dphi.data(), &dh, &ds, &dg, &dv, &st);
    else
      PPMON_VMTHRM(&t, &p, xr.data(), &n, idx.data(), r, &level, &hopt, &zero, &one, &one, &zero, &zero,
                   phi.data(), &h, &s2, &g, &v, dphi.data(), &dh, &ds, &dg, &dv, &st);
  }
};

// One liquid of the decanters' returns: its return count, stage and fraction lists (INTV words),
// its draws, flows and compositions, and the shift from a slot's record to the liquid's.
struct DecanterLiquid {
  int count, stages, fractions;
  const Real* d;
  const Real* l;
  const Real* x;
  Int record_shift;
};

// A stream assembled on a stage from its sources: flow, composition, enthalpy and second property.
struct Mix {
  Real flow = 0.0, h = 0.0, s2 = 0.0;
  std::vector<Real> z;
  bool mixed = false;
  explicit Mix(Int ncc) : z(static_cast<size_t>(ncc), 0.0) {}
  void add(Real q, const Real* x, Int ncc, Real hq, Real sq) {
    flow += q;
    for (Int i = 0; i < ncc; ++i) z[i] += q * x[i];
    h += q * hq;
    s2 += q * sq;
  }
};

// Step 13: the temperature of a mixed stream at pressure p and its mean enthalpy; fallback when
// the flash fails.
Real mixture_temperature(HydparCtx& c, Real* stream, const Mix& m, Real mw, Real p, bool vapour, Real start, Int s,
                         Int maxit, Real tol) {
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  for (Int k = 0; k < ncomp; ++k) stream[k] = 0.0;
  for (Int i = 0; i < c.ncc; ++i) stream[c.ids[i] - 1] = m.z[i];
  stream[ncomp] = 1.0;
  stream[ncomp + 1] = start;
  stream[ncomp + 2] = p;
  stream[ncomp + 3] = (m.h / m.flow) / mw;
  stream[ncomp + 4] = vapour ? 1.0 : 0.0;
  stream[ncomp + 5] = vapour ? 0.0 : 1.0;
  stream[ncomp + 6] = stream[ncomp + 7] = c.miss;
  stream[ncomp + 8] = mw;
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  const Int one = 1, kind = 1, phase = 1, single = vapour ? 1 : 2, zero = 0, minus1 = -1;
  const Real spec2 = 0.0;
  Real test = start;
  Int status = 0;
  Word* rwork = DMS_PLEX + (DMS_STWKWK.i(stwk::RAREA) + SHS_STWORK.i(flash::stwork::REALWORK) - 2);
  Word* iwork = DMS_PLEX + (DMS_STWKWK.i(stwk::IAREA) + SHS_STWORK.i(flash::stwork::INTWORK) - 2);
  FLSH_FLASH(stream, &one, &one, &one, c.rec(s), &kind, &phase, &single, &maxit, &tol, &p, &spec2, &test, &c.level,
             &UU_KDXRC1.i(uurc1::PLEVEL), &zero, &minus1, rwork, iwork, &status);
  if (DMS_FLSCM2.i(dmsw::FLASH_FAULT) != 0) KDXR_DL3ERR.i(dl3err::FLASH) = 1;
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  // A feed mix with component attributes gets them brought up to date for the mixed stream.
  if (KDXR_RDPOLY.i(2) != 0) {
    Int poly = KDXR_RDPOLY.i(1);
    SHS_CAUPDT(DMS_PLEX, &one, &poly, &one);
  }
  const Int zero2 = 0;
  if (FLSH_FLSTAT(&zero2, &status) == 1 || !std::isfinite(test)) return start;
  return test;
}

// The liquid leaving a stage when it is two liquids: the two liquids of a three-phase stage, or
// the top stage's liquid with the free water beside it (the second liquid pure water under the
// record's free-water method). Each liquid is evaluated with its own composition and record and
// the stage's values are their mixture by the first liquid's molar share.
struct TwoLiquids {
  Real share1 = 1.0;
  Real p = 0.0;
  const Real* x1 = nullptr;
  const Real* x2 = nullptr;
  Int* rec1 = nullptr;
  std::array<Int, kPropWords> rec2{};
  // The second liquid's surface tension is taken against this second composition.
  const Real* y2 = nullptr;
  Real mix(Real a, Real b) const { return share1 * a + (1.0 - share1) * b; }
};

// Slot s of a three-phase column: the second liquid's record takes the free-water record (its
// word 5) when the second liquid is the free water alone.
TwoLiquids three_phase_liquids(HydparCtx& c, Real share1, Real p, const Real* x1, const Real* x2, const Real* y, Int s,
                               bool fwater) {
  TwoLiquids r;
  r.share1 = share1;
  r.p = p;
  r.x1 = x1 + (s - 1) * c.ncc;
  r.x2 = x2 + (s - 1) * c.ncc;
  r.rec1 = c.rec(s);
  std::copy_n(c.rec(s + LLEX_RDNBOP.i(1)), kPropWords, r.rec2.begin());
  const Int iwc = UU_KDXC13.i(uufw::WATER);
  if (fwater && iwc >= 1 && iwc <= c.ncc && std::abs(r.x2[iwc - 1] - 1.0) < c.floor) r.rec2[0] = r.rec2[4];
  r.y2 = y;
  return r;
}

// The top stage's liquid of a two-phase column with the free water beside it, share1 the
// liquid's molar share of the two.
TwoLiquids free_water_liquids(HydparCtx& c, Real share1, Real p, const Real* x, const Real* water,
                              const std::array<Int, kPropWords>& water_rec) {
  TwoLiquids r;
  r.share1 = share1;
  r.p = p;
  r.x1 = x;
  r.x2 = water;
  r.rec1 = c.rec(1);
  r.rec2 = water_rec;
  r.y2 = water;
  return r;
}

struct LiquidVolumes {
  Real v1 = 0.0, v2 = 0.0, mixed = 0.0;
};
// A liquid the property library cannot evaluate (no composition) leaves the other to stand for
// the stage.
Real mix_present(const TwoLiquids& two, Real a, bool a_ok, Real b, bool b_ok, Real miss) {
  if (a_ok && b_ok) return two.mix(a, b);
  if (a_ok) return a;
  if (b_ok) return b;
  return miss;
}
LiquidVolumes liquid_volumes(HydparCtx& c, const TwoLiquids& two, Real t) {
  LiquidVolumes r;
  r.v1 = c.voll_with(t, two.p, two.x1, two.rec1);
  std::array<Int, kPropWords> rec2 = two.rec2;
  r.v2 = c.voll_with(t, two.p, two.x2, rec2.data());
  r.mixed = mix_present(two, r.v1, r.v1 > 0.0, r.v2, r.v2 > 0.0, 0.0);
  return r;
}
// Step 12's liquid viscosity and surface tension of two liquids, each tension floored first.
Real liquid_viscosity(HydparCtx& c, const TwoLiquids& two, Real t) {
  std::array<Int, kPropWords> rec2 = two.rec2;
  const Real a = c.viscl_with(t, two.p, two.x1, two.rec1), b = c.viscl_with(t, two.p, two.x2, rec2.data());
  return mix_present(two, a, a < c.miss, b, b < c.miss, c.miss);
}
Real surface_tension(HydparCtx& c, const TwoLiquids& two, Real t, const Real* y) {
  std::array<Int, kPropWords> rec2 = two.rec2;
  const Real a = std::max(c.sigma_with(t, two.p, two.x1, y, two.rec1), kSigmaFloor);
  const Real b = std::max(c.sigma_with(t, two.p, two.x2, two.y2, rec2.data()), kSigmaFloor);
  return two.mix(a, b);
}

Real inverse(Real v, Real miss) { return v > 0.0 ? 1.0 / v : miss; }

// A liquid side draw the input leaves at the missing marker draws nothing.
Real side_draw(const Real* ld, Int j, Real miss) { return (ld != nullptr && ld[j - 1] < miss) ? ld[j - 1] : 0.0; }

void put(Real* v, Int j, Real x) {
  if (v != nullptr) v[j - 1] = x;
}

// Step 4, a feed's liquid part: the components outside the column list leave the part with their
// flow and their own enthalpy (at the feed's temperature and the stage's pressure), so the
// column-list part keeps the enthalpy it brings. Returns the column-list flow; hc its molar
// enthalpy.
Real column_liquid_part(const HydparCtx& c, const Real* xf, Real q, Real h, Real tfeed, Real pstage, Int* record,
                        Real* area, Int& key, Int& hctl, Real& hc) {
  hc = h;
  if (c.ncc >= c.nctot) return q;
  FeedLiquidGroups g = feed_liquid_groups(c.ncc, c.nctot, c.ids, DMS_NCOMP.i(dmsw::NCOMP), c.floor, xf, q);
  Real hb = 0.0, ha = 0.0;
  if (!g.idb.empty() || !g.ida.empty()) {
    Int nb = static_cast<Int>(g.idb.size()), na = static_cast<Int>(g.ida.size()), st = 0;
    PPMON_ENTHMS(&tfeed, &pstage, &nb, g.idb.data(), g.xb.data(), &g.qb, &hb, &na, g.ida.data(), g.xa.data(), &g.qa,
                 &ha, area, record, &key, &hctl, &st);
  }
  if (g.qc > 0.0) hc = (q * h - g.qb * hb - g.qa * ha) / g.qc;
  return g.qc;
}

}  // namespace

FeedLiquidGroups feed_liquid_groups(Int ncc, Int nctot, const Int* ids, Int ncomp, Real floor, const Real* xf, Real q) {
  FeedLiquidGroups g;
  Real s = 0.0, sb = 0.0, sa = 0.0;
  for (Int i = 0; i < ncc; ++i) s += xf[i];
  for (Int i = ncc; i < nctot; ++i) {
    if (xf[i] < floor) continue;
    if (ids[i] > ncomp) {
      g.ida.push_back(ids[i] - ncomp);
      g.xa.push_back(xf[i]);
      sa += xf[i];
    } else {
      g.idb.push_back(ids[i]);
      g.xb.push_back(xf[i]);
      sb += xf[i];
    }
  }
  g.qc = s * q;
  g.qb = sb * q;
  g.qa = sa > 0.0 ? q - g.qc - g.qb : 0.0;
  for (Real& v : g.xb) v /= sb;
  for (Real& v : g.xa) v /= sa;
  return g;
}

void HYDPAR(Int& nstg, Int& ndec, Int& ncc, Int& nfeed, Int* ids, Int* pr, Int& ialg, Int& flevel, Int& propkey,
            Int& hopt, Real* t, Real* tv, Real* p, Real* l, Real* l1, Real* l2, Real* v, Real* ld,
            Real* d1, Real* d2, Real* /*a21*/, Real* la, Real* va, Real* x, Real* x1, Real* x2,
            Real* y, Int* fsl, Int* fsv, Real* ff, Real* fvf, Real* fhl, Real* fhv, Real* fxl, Real* fyv, Real* w1,
            Real* w3, Real* w4, Real* w5, Real* w6, Real* w7, Real* w8, Real* w9, Real* w10, Real* w11, Real* w12,
            Real* w13, Real* w14, Real* w15, Real* stream, Real& tsub, Real& pb, Real& tb, Real& vfb,
            Real& fb, Real* yb, Int& fwater, Int& iw, Real& fw1, Real& fw2, Int& maxit,
            Real& tol, Real* xa, Word* /*a64*/, Int& lreact, Int* intv, Real* realv, Real* fl1,
            Real* w22, Real* w40, Real* w24, Real* w25, Real* w26, Int* fcode, Int* fstg, Real* w29,
            Real* w30, Real* tlt, Real* xb, Real* w33, Real* w34, Word* /*a82*/, Real* hvt, Real* hlt,
            Real* ftemp, Real* fpres, Real* svt, Real* slt, Real* w37, Real* w35, Real* w38, Real* w36, Real* w41,
            Real* w42, Real* w43, Real* w44, Real* w45, Real* w39, Real* w23, Real* w46, Real* w47, Real* w48,
            Real* w49, Real* w50, Real* w51, Real* w53, Real* w52, Real* w55, Real* w54, Real* w57, Real* w56,
            Real* w58, Real* w59, Real* w60, Real* fsl2, Real* fsv2, Int& nctot) {
  HydparCtx c{nstg,           ncc,  nctot, nfeed, flevel, hopt, ids, pr, DMS_RGLOB.r(dmsw::RMISS),
              DMS_RGLOB.r(dmsw::FLOOR), true, true,  {},    {},     {},   {}};
  c.idx.resize(static_cast<size_t>(std::max<Int>(nctot, ncc)));
  c.xr.resize(c.idx.size());
  c.yr.resize(c.idx.size());
  c.phi.resize(c.idx.size());
  const Real miss = c.miss, floor = c.floor;
  // Feeds whose lists the caller could not locate take no part.
  const Int nf = (!fsl || !fsv || !ff || !fvf || !fhl || !fhv || !fxl || !fyv || !fcode || !fstg) ? 0 : nfeed;
  using dms::given;

  // Step 1: entry.
  TPSR_TPERR.i(tperr::HYDRAULICS) = 0;
  for (Real* w : {w46, w47, w48, w49, w50, w51, w52, w53, w54, w55, w56, w57, w58, w59, w60})
    if (w != nullptr) std::fill(w, w + nfeed, 0.0);
  if (realv != nullptr) std::fill(realv + 282, realv + 289, 0.0);
  const Real t1 = t[0];
  c.full = !(w30 != nullptr && w30[0] == kNoHydraulics);
  c.props = c.full && on(KDXR_KDXRC8.i(kdxrc8::SIZING));
  const Int nvr = TPSR_RDR3X1.i(rdr3x1::NPA), npa = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS);
  const bool rate_based = VT_VTMODE.i(words::VTCALC) >= 2 && VT_VTMODE.i(words::VTACTV) == 1;
  const bool alt = rate_based || nvr > 0 || on(PXDN_RDR3X4.i(rdr3x4::THREE_PHASE)) || on(KDXR_RDLTDR.i(1));
  const bool newton = on(KDXR_RDREA1.i(words::LNEWTN));
  const Real lnstg = l[nstg - 1];
  // The bottom circulation's flow joins the last stage's liquid only when there is one (without
  // it the flow word holds the missing marker).
  if (!newton && fb > floor && fb < miss && UU_KDXC17.i(10) == 0) l[nstg - 1] += fb;
  // A subcooled reflux that sheds free water or reacts leaves the top stage with a composition of
  // its own: stage 1's liquid is that reflux for the rest of the call. The stage's own liquid is
  // kept for the top-stage densities at the stage temperature. Only the SUM-RATES and rate-based
  // solves keep that reflux up to date (the others refuse free water under a subcooled reflux,
  // and their reflux is the stage's liquid; the section would hold the start's), and a section
  // no solve filled (no fractions summing to one) holds no reflux.
  const bool kept = ialg == 4 || rate_based;
  const bool swap = given(tsub) && kept && ((fwater != 0 && ialg == 4) || on(lreact)) &&
                    holds_composition(xa, ncc) && x != nullptr;
  const std::vector<Real> x1_own = x != nullptr ? std::vector<Real>(x, x + ncc) : std::vector<Real>(static_cast<size_t>(ncc));
  if (swap) VSWAP(ncc, reinterpret_cast<Word*>(xa), reinterpret_cast<Word*>(x));
  const bool ownp = intv[929 - 1] == 1;
  // The absorber form keeps the feeds' enthalpies without their ideal-gas part (outside the
  // Newton inside loop and equation-oriented use); the streams to a stage take it back.
  const bool idlg =
      UU_KDXRC2.i(uurc2::IABS) > 0 && UU_KDXRC2.i(uurc2::IILM) != 3 && c.rec(1)[2] == 0 && !on(UU_STEXTR.i(1)) && !alt;
  std::vector<Real> idlg_work(static_cast<size_t>(ncc));
  auto feed_enthalpy = [&](Real h, const Real* z) {
    if (idlg) HIDLG(-1, ncc, ids, UU_KDXRC1.i(uurc1::PLEVEL), z, h, nullptr, idlg_work.data());
    return h;
  };
  // The bottom circulation (thermosyphon reboiler) returns to the column: its liquid to the last
  // stage, its vapour to the next-to-last stage (INTV 386 = 1) or to the last one, where the solved
  // column's bottom vapour rises from (2, and when the input leaves the word missing).
  const bool bc = fb > floor && given(fb) && (on(PXDN_RDR3X4.i(rdr3x4::THREE_PHASE)) ? 1 : 0) + npa == nvr;
  const Int bc_vapour_stage = intv[386 - 1] == 1 ? nstg - 1 : nstg;
  const Int bottom_code = UU_KDXC17.i(kdxc17::BOTTOM);
  const bool divided_sump = (bottom_code == 3 || bottom_code == 6) && nstg >= 3;
  const bool bottoms_at_outlet = bottom_code == 2 || bottom_code == 5;
  const bool reboiler_entry = !bc && on(PXDN_RDR3X4.i(rdr3x4::BOTTOM_LOOP)) && nvr > npa;
  // The stages whose liquid the alternate flows pass on out of order: (S1, S2) sends stage S1's
  // liquid to S2 (a three-phase column's decanter stage W6 and stage 2, or stage 1 and W6).
  Int s1 = 1, s2 = 2;
  if (on(PXDN_RDR3X4.i(rdr3x4::THREE_PHASE))) {
    const Int w6 = TPSR_RD3X1.i(rd3x1::NENTRY);
    if (intv[40 - 1] == 0) s1 = w6;
    else s2 = w6;
  }
  const Int w5pos = TPSR_RD3X1.i(rd3x1::NSTGD);
  // The two liquids of a three-phase column; in a two-phase column the free water of the top
  // stage is the second liquid, pure water under the record's free-water method (word 5).
  const bool three = on(PXDN_RDR3X4.i(rdr3x4::THREE_PHASE)) && x1 != nullptr && x2 != nullptr;
  const Int top_slot = on(PXDN_RDR3X4.i(rdr3x4::TOP_LOOP))
                           ? w5pos + npa + (on(PXDN_RDR3X4.i(rdr3x4::BOTTOM_LOOP)) ? 2 : 1)
                           : 0;
  const Int iwc = UU_KDXC13.i(uufw::WATER);
  // Every two-phase method that decants free water at the top stage (NEWTON too) has it beside
  // that stage's liquid.
  const bool decants = ialg == kdx::intv::STANDARD || ialg == kdx::intv::SUM_RATES || ialg == kdx::intv::NEWTON;
  const bool fw = !three && fwater != 0 && decants && iw != 0 && iwc >= 1 && iwc <= ncc;
  std::vector<Real> water_x(static_cast<size_t>(ncc), 0.0);
  std::array<Int, kPropWords> water_rec{};
  if (fw) {
    water_x[iwc - 1] = 1.0;
    std::copy_n(c.rec(1), kPropWords, water_rec.begin());
    water_rec[0] = water_rec[4];
    water_rec[5] = 3;
  }
  // The top stage's whole liquid with free water: its liquid and side draw and the free water's
  // reflux and product; fwshare the water's molar share of it.
  Real qt = 0.0, fwshare = 0.0;
  if (fw) {
    const Real water = (given(fw1) ? fw1 : 0.0) + (given(fw2) ? fw2 : 0.0);
    qt = water + l[0] + side_draw(ld, 1, miss);
    fwshare = qt > 0.0 ? water / qt : 0.0;
  }
  // The first liquid's molar share of a three-phase stage's liquid; without the solve's split,
  // the two liquids' flows.
  auto first_share = [&](Int j) {
    if (fl1 != nullptr && fl1[j - 1] >= 0.0 && fl1[j - 1] <= 1.0) return fl1[j - 1];
    const Real a = l1 != nullptr && given(l1[j - 1]) ? l1[j - 1] : 0.0;
    const Real b = l2 != nullptr && given(l2[j - 1]) ? l2[j - 1] : 0.0;
    return a + b > 0.0 ? a / (a + b) : 1.0;
  };
  // Scratch for the data-store lists the caller may not have located.
  std::vector<Real> flt_local(static_cast<size_t>(nstg)), zl_local(static_cast<size_t>(nstg * ncc)),
      zv_local(static_cast<size_t>(nstg * ncc));
  Real* flt = w30 ? w30 : flt_local.data();
  Real* zl = w29 ? w29 : zl_local.data();
  Real* zv = w4 ? w4 : zv_local.data();
  // A column without a vapour-temperature profile of its own (the rate-based profiles are not
  // laid out) has its vapour at the stage temperature.
  if (tv == nullptr) tv = t;
  // Entry k of a side-return list; a list the block does not hold names no stage.
  auto ret = [&](int w, Int k) { return intv[w - 1] >= 1 ? intv[intv[w - 1] + k - 2] : Int(0); };
  auto rentry = [&](int w, Int k) { return intv[w - 1] >= 1 && realv != nullptr ? realv[intv[w - 1] + k - 2] : miss; };


  for (Int j = 1; j <= nstg; ++j) {
    // Step 3: stage start.
    const Real tl = (j == 1 && given(tsub)) ? tsub : t[j - 1];
    Real pvt = miss, plt = miss;
    Mix mv(ncc), ml(ncc);
    Real tvt = tv[j - 1], tltj = t[j - 1];
    // Step 4: feeds.
    for (Int f = 1; f <= nf; ++f) {
      const Real* yf = fyv + (f - 1) * nctot;
      const Real* xf = fxl + (f - 1) * nctot;
      const bool top_liquid_only = fstg[f - 1] == 1 && fcode[f - 1] != 2 && fcode[f - 1] != 5;
      if (fsv[f - 1] == j && fvf[f - 1] > floor && !top_liquid_only) {
        const Real q = fvf[f - 1] * ff[f - 1];
        mv.mixed = true;
        mv.add(q, yf, ncc, feed_enthalpy(fhv[f - 1], yf), fsv2 ? fsv2[f - 1] : 0.0);
      }
      if (fsl[f - 1] == j && std::abs(1.0 - fvf[f - 1]) > floor && fstg[f - 1] != nstg + 1) {
        const Real q = (1.0 - fvf[f - 1]) * ff[f - 1];
        // The split-off components' enthalpy at the feed's own temperature: the list the input
        // may give, else the temperature the feed's parts were evaluated at.
        const Real fte = given(rentry(1336, f)) ? rentry(1336, f) : ftemp ? ftemp[f - 1] : t[j - 1];
        Real* area = KDXR_RDINDX.i(46) >= 1 && realv != nullptr ? realv + KDXR_RDINDX.i(46) - 1 : nullptr;
        Real hc = 0.0;
        const Real qc = column_liquid_part(c, xf, q, feed_enthalpy(fhl[f - 1], xf), fte, p[j - 1], c.rec(j), area,
                                           propkey, hopt, hc);
        ml.mixed = true;
        ml.flow += qc;
        for (Int i = 0; i < ncc; ++i) ml.z[i] += q * xf[i];
        ml.h += hc * qc;
        ml.s2 += q * (fsl2 ? fsl2[f - 1] : 0.0);
      }
    }
    // Step 5: vapour to the stage: side returns, then the stage below.
    for (Int k = 1; k <= nvr; ++k) {
      const Int s = w5pos + k;
      const Real q = v[s - 1];
      // A vapour-return stage, when given, is where the vapour goes in place of the convention's
      // stage (a divided sump's reboiler vapour rises past both halves), never as well. A return
      // without a convention (a thermosyphon reboiler given none) puts its vapour on its stage, as
      // the column's equations do.
      const Int vstage = ret(819, k), conv = ret(804, k);
      const bool onto = conv == 2 || conv == input::imiss();
      const bool here = vstage >= 1 && vstage <= nstg ? vstage == j
                                                      : (conv == 1 && ret(803, k) == j + 1) || (onto && ret(803, k) == j);
      // A reboiler whose return the bottom circulation already brings is not counted twice.
      if (!(q > 0.0) || !given(q) || !here || (bc && k == npa + 1 && on(PXDN_RDR3X4.i(rdr3x4::BOTTOM_LOOP)))) continue;
      Real h = 0.0, s2 = 0.0;
      c.thermo(false, t[s - 1], p[s - 1], y + (s - 1) * ncc, s, h, s2);
      mv.mixed = true;
      mv.add(q, y + (s - 1) * ncc, ncc, h, s2);
    }
    if (bc && given(vfb) && vfb != 0.0 && yb != nullptr && j == bc_vapour_stage) {
      const Real q = vfb * fb;
      Real h = 0.0, s2v = 0.0;
      c.thermo(false, tb, pb, yb, nstg, h, s2v);
      mv.mixed = true;
      mv.add(q, yb, ncc, h, s2v);
    }
    // The two halves of a divided sump lie side by side: the cold half takes no vapour from the
    // hot one, and both send theirs to the stage above the sump.
    if (j < nstg && !(divided_sump && j == nstg - 1)) {
      // The vapour of the bottom circulation's slot rises to the next-to-last stage in its place.
      const Real q = (j == nstg - 1 && on(KDXR_RDLTRB.i(1))) ? v[nstg + ndec + npa] : alt ? va[j] : v[j];
      Real h = 0.0, s2v = 0.0;
      c.thermo(false, tv[j], p[j], y + j * ncc, j + 1, h, s2v);
      mv.add(q, y + j * ncc, ncc, h, s2v);
      tvt = tv[j];
      pvt = p[j];
    }
    if (divided_sump && j == nstg - 2) {
      const Real q = alt ? va[nstg - 1] : v[nstg - 1];
      Real h = 0.0, s2v = 0.0;
      c.thermo(false, tv[nstg - 1], p[nstg - 1], y + (nstg - 1) * ncc, nstg, h, s2v);
      mv.mixed = true;
      mv.add(q, y + (nstg - 1) * ncc, ncc, h, s2v);
    }
    // Step 6: vapour-to result.
    const bool nov = !(mv.flow > 0.0);
    Real mwvt = miss;
    Real* zvj = zv + (j - 1) * ncc;
    if (nov) {
      tvt = tv[j - 1];
      put(hvt, j, miss);
      put(svt, j, miss);
    } else {
      for (Int i = 0; i < ncc; ++i) zvj[i] = mv.z[i] / mv.flow;
      mwvt = c.mw(zvj);
      put(hvt, j, mv.h / mv.flow);
      put(svt, j, mv.s2 / mv.flow);
      if (mv.mixed) {
        if (ownp || !given(pvt)) pvt = p[j - 1];
        Mix m = mv;
        m.z.assign(zvj, zvj + ncc);
        m.flow = mv.flow;
        tvt = mixture_temperature(c, stream, m, mwvt, pvt, true, tv[j - 1], j, maxit, tol);
      }
    }
    if (!given(pvt)) pvt = p[j - 1];
    put(w1, j, tvt);
    put(w3, j, mv.flow);
    flt[j - 1] = 0.0;
    // Step 7: liquid to the stage: side returns, then the stage above. A thermosyphon reboiler
    // the column solves as a side return (the entry after the user's pumparounds, ahead of the
    // subcooled reflux's) returns its liquid too; when the bottoms leave with that liquid only
    // the rest comes back.
    for (Int k = 1; k <= npa + (reboiler_entry ? 1 : 0); ++k) {
      const Int s = w5pos + k;
      Real q = l[s - 1];
      if (k > npa && bottoms_at_outlet) q -= side_draw(ld, nstg, miss);
      if (!(q > 0.0) || !given(q) || ret(803, k) != j) continue;
      Real h = 0.0, s2 = 0.0;
      c.thermo(true, t[s - 1], p[s - 1], x + (s - 1) * ncc, s, h, s2);
      ml.mixed = true;
      ml.add(q, x + (s - 1) * ncc, ncc, h, s2);
    }
    if (j == nstg && bc && given(vfb) && vfb != 1.0 && xb != nullptr) {
      const Real q = (1.0 - vfb) * fb - (bottoms_at_outlet ? side_draw(ld, nstg, miss) : 0.0);
      Real h = 0.0, s2l = 0.0;
      c.thermo(true, tb, pb, xb, nstg, h, s2l);
      ml.mixed = true;
      ml.add(q, xb, ncc, h, s2l);
    }
    if (j >= 2) {
      tltj = t[j - 2];
      plt = p[j - 2];
      // A three-phase column's decanters return their liquids to the stages the input names.
      bool returned = false;
      if (three)
        for (Int d = 1; d <= ndec; ++d)
          for (const DecanterLiquid& dl : {DecanterLiquid{858, 856, 857, d1, l1, x1, 0},
                                           DecanterLiquid{862, 860, 861, d2, l2, x2, LLEX_RDNBOP.i(1)}}) {
            const Int sd = ret(50, d), s = nstg + d;
            if (sd < 1 || sd > nstg) continue;
            Real g = 0.0;
            for (Int e = 1; e <= std::max<Int>(intv[dl.count - 1], 0); ++e) {
              const Real fr = rentry(dl.fractions, (e - 1) * nstg + sd);
              if (ret(dl.stages, e) == j && given(fr)) {
                g = fr;
                break;
              }
            }
            if (g <= 0.0 && sd == j - 1) g = 1.0;
            if (!(g > 0.0) || dl.l == nullptr || dl.x == nullptr) continue;
            ml.mixed = true;
            returned = true;
            tltj = t[s - 1];
            plt = p[s - 1];
            // The draw lists hold the stages only: the decanter stage's draw is the decanter's.
            const Real drawn = dl.d != nullptr && given(dl.d[sd - 1]) && dl.d[sd - 1] > 0.0 ? dl.d[sd - 1] : 0.0;
            const Real q = g * (dl.l[sd - 1] - drawn);
            if (!(q > 0.0)) continue;
            const Real* xs = dl.x + (s - 1) * ncc;
            Real h = 0.0, s2l = 0.0;
            c.thermo_with(true, t[s - 1], p[s - 1], xs, c.rec(s + dl.record_shift), h, s2l);
            ml.add(q, xs, ncc, h, s2l);
          }
      // The liquid from the stage above.
      Int i = j - 1;
      Real q = l[j - 2];
      if (three && !newton) {
        q = returned ? 0.0 : l[j - 2] - side_draw(ld, j - 1, miss);
      } else if (alt) {
        i = j == s2 ? s1 : j - 1;
        q = la[i - 1];
      }
      if (q > 0.0) {
        Real h = 0.0, s2l = 0.0;
        c.thermo(true, t[i - 1], p[i - 1], x + (i - 1) * ncc, i, h, s2l);
        ml.add(q, x + (i - 1) * ncc, ncc, h, s2l);
      }
    }
    // The hot half of a divided sump sends what the bottoms leave of its liquid back over the
    // baffle into the cold half.
    if (divided_sump && !bc && j == nstg - 1) {
      const Real q = l[nstg - 1] - side_draw(ld, nstg, miss);
      if (q > 0.0 && given(q)) {
        Real h = 0.0, s2l = 0.0;
        c.thermo(true, t[nstg - 1], p[nstg - 1], x + (nstg - 1) * ncc, nstg, h, s2l);
        ml.mixed = true;
        ml.add(q, x + (nstg - 1) * ncc, ncc, h, s2l);
      }
    }
    // Step 8: liquid-to result.
    const bool nol = !(ml.flow > 0.0);
    Real mwlt = miss;
    Real* zlj = zl + (j - 1) * ncc;
    flt[j - 1] = ml.flow;
    if (nol) {
      tltj = t[j - 1];
      put(hlt, j, miss);
      put(slt, j, miss);
    } else {
      Real sum = 0.0;
      for (Int i = 0; i < ncc; ++i) sum += ml.z[i];
      for (Int i = 0; i < ncc; ++i) zlj[i] = ml.z[i] / ml.flow;
      mwlt = c.mw(zlj);
      put(hlt, j, ml.h / ml.flow);
      put(slt, j, ml.s2 / ml.flow);
      if (ml.mixed && ml.flow > floor && mwlt > floor) {
        const Real pm = (ownp || !given(plt)) ? p[j - 1] : plt;
        Mix m = ml;
        m.z.assign(zlj, zlj + ncc);
        tltj = mixture_temperature(c, stream, m, mwlt, pm, false, t[j - 1], j, maxit, tol);
      }
    }
    if (!given(plt)) plt = p[j - 1];
    put(tlt, j, tltj);
    // Step 9: molecular weights.
    const Real* xj = x + (j - 1) * ncc;
    const Real* yj = y + (j - 1) * ncc;
    const Real mwl = c.mw(xj), mwv = c.mw(yj);
    put(w22, j, mwl);
    put(w23, j, mwv);
    put(w39, j, mwlt);
    put(w40, j, mwvt);
    // Step 10: the liquid from the stage; with two liquids (three phases, or the free water beside
    // the top stage's liquid) their volumes mix ideally.
    const Real lj = (alt || j == nstg) ? l[j - 1] : (fw && j == 1) ? qt : l[j - 1] + side_draw(ld, j, miss);
    std::optional<TwoLiquids> two;
    if (three) {
      const Int s = (j == 1 && top_slot > 0) ? top_slot : j;
      two = three_phase_liquids(c, first_share(j), given(p[s - 1]) ? p[s - 1] : p[j - 1], x1, x2, yj, s,
                                fwater != 0);
    } else if (fw && j == 1) {
      two = free_water_liquids(c, 1.0 - fwshare, p[0], xj, water_x.data(), water_rec);
    }
    // The molecular weight of the liquid leaving: with free water the mixture's (w22 keeps the
    // stage liquid's own).
    const Real mwlf = (two && !three) ? two->mix(mwl, c.mw(water_x.data())) : mwl;
    Real vl = 0.0, rhol = miss;
    if (c.full) {
      LiquidVolumes lv;
      if (two) {
        lv = liquid_volumes(c, *two, tl);
        vl = lv.mixed;
        put(w24, j, inverse(lv.v1, miss));
        put(w25, j, inverse(lv.v2, miss));
      } else {
        vl = c.voll(tl, p[j - 1], xj, j);
      }
      rhol = vl > 0.0 ? mwlf / vl : miss;
      if (j == 1 && realv != nullptr) {
        // The top stage's liquid at its own temperature (a subcooled reflux aside), with the
        // stage's own compositions.
        realv[282] = t1;
        std::optional<TwoLiquids> two1 = two;
        LiquidVolumes at1 = lv;
        Real vt = vl;
        if (tl != t1) {
          if (three) two1 = three_phase_liquids(c, first_share(1), p[0], x1, x2, yj, 1, fwater != 0);
          else if (two1) two1 = free_water_liquids(c, 1.0 - fwshare, p[0], x1_own.data(), water_x.data(), water_rec);
          if (two1) {
            at1 = liquid_volumes(c, *two1, t1);
            vt = at1.mixed;
          } else {
            vt = c.voll(t1, p[0], x1_own.data(), 1);
          }
        }
        realv[283] = inverse(vt, miss);
        realv[284] = vt > 0.0 ? mwlf / vt : miss;
        if (two1) {
          realv[285] = inverse(at1.v1, miss);
          realv[286] = inverse(at1.v2, miss);
          realv[287] = at1.v1 > 0.0 ? c.mw(two1->x1) / at1.v1 : miss;
          realv[288] = at1.v2 > 0.0 ? c.mw(two1->x2) / at1.v2 : miss;
        }
      }
    } else {
      if (two) {
        put(w24, j, miss);
        put(w25, j, miss);
      }
      if (j == 1 && realv != nullptr) {
        realv[282] = t1;
        std::fill(realv + 283, realv + 289, miss);
      }
    }
    put(w9, j, rhol);
    // Step 11: densities, flows and volume flows.
    Real rhov = miss, qv = 0.0, vvt = 0.0, vvf = 0.0;
    if (c.full) {
      const Real vlt = nol ? 0.0 : c.voll(tltj, plt, zlj, j);
      put(w41, j, (nol || !(vlt > 0.0)) ? miss : mwlt / vlt);
      vvf = c.volv(tv[j - 1], p[j - 1], yj, j);
      put(w26, j, vvf > 0.0 ? 1.0 / vvf : miss);
      put(w42, j, vvf > 0.0 ? mwv / vvf : miss);
      if (!nov) {
        vvt = c.volv(tvt, pvt, zvj, j);
        rhov = vvt > 0.0 ? mwvt / vvt : miss;
      }
      put(w10, j, rhov);
      put(w36, j, v[j - 1] * vvf);
      qv = nov ? 0.0 : vvt * mv.flow;
      put(w8, j, qv);
      put(w7, j, vl * lj);
      put(w38, j, nol ? 0.0 : vlt * ml.flow);
    } else {
      for (Real* w : {w41, w42, w26, w10, w7, w8, w36, w38}) put(w, j, miss);
    }
    const Real mvj = nov ? 0.0 : mwvt * mv.flow, mlj = mwlf * lj, mvf = mwv * v[j - 1];
    put(w6, j, mvj);
    put(w35, j, mvf);
    put(w5, j, mlj);
    put(w37, j, nol ? 0.0 : mwlt * ml.flow);
    // Step 12: transport properties and hydraulic parameters.
    if (!c.props) {
      for (Real* w : {w11, w12, w13, w14, w15, w33, w34, w43, w44, w45}) put(w, j, miss);
      continue;
    }
    put(w11, j, two ? liquid_viscosity(c, *two, tl) : c.viscl(tl, p[j - 1], xj, j));
    put(w43, j, nol ? miss : c.viscl(tltj, plt, zlj, j));
    put(w12, j, nov ? miss : c.viscv(tvt, pvt, zvj, j));
    put(w44, j, c.viscv(tv[j - 1], p[j - 1], yj, j));
    const Real sig =
        two ? surface_tension(c, *two, tl, yj) : std::max(c.sigma(tl, p[j - 1], xj, yj, j), kSigmaFloor);
    put(w13, j, sig);
    const Real sigto = nol ? miss : c.sigma(tltj, plt, zlj, y + (std::max<Int>(j - 1, 1) - 1) * ncc, j);
    put(w45, j, sigto);
    const Real rhovf = vvf > 0.0 ? mwv / vvf : miss;
    Real flvj = miss;
    if (rate_based && mvf > floor && given(rhovf) && given(rhol))
      flvj = (mlj / mvf) * std::sqrt(rhovf / rhol);
    else if (!nov && given(rhov) && given(rhol) && mvj > 0.0)
      flvj = std::sqrt(rhov / rhol) * (mlj / mvj);
    put(w14, j, flvj);
    Real qr = miss;
    if (given(rhol) && given(rhov) && rhol > rhov)
      qr = std::sqrt(rhov / (rhol - rhov)) * qv;
    else if (nov)
      qr = 0.0;
    else
      TPSR_TPERR.i(tperr::HYDRAULICS) = -1;
    put(w15, j, qr);
    put(w33, j, (j == 1 || nol) ? miss : sig - std::max(given(sigto) ? sigto : kSigmaFloor, kSigmaFloor));
    put(w34, j, nov ? 0.0 : (given(rhov) ? std::sqrt(rhov) * qv : miss));
  }

  // Step 14: feed parts.
  for (Int f = 1; f <= nf; ++f) {
    const Int s = fstg[f - 1] == nstg + 1 ? nstg : std::clamp<Int>(fstg[f - 1], 1, nstg);
    if (ftemp == nullptr || fpres == nullptr || ftemp[f - 1] == 0.0 || fpres[f - 1] == 0.0) continue;
    auto at = [&](Real* w) { return w ? w[f - 1] : 0.0; };
    if (w59 && w59[f - 1] == 0.0) w59[f - 1] = ftemp[f - 1];
    if (w60 && w60[f - 1] == 0.0) w60[f - 1] = fpres[f - 1];
    const Real tf = w59 ? w59[f - 1] : ftemp[f - 1], pf = w60 ? w60[f - 1] : fpres[f - 1];
    (void)at;
    if (fvf[f - 1] > floor) {
      const Real* yf = fyv + (f - 1) * nctot;
      const Real mw = c.mw(yf), q = fvf[f - 1] * ff[f - 1];
      put(w53, f, mw);
      put(w46, f, q);
      put(w47, f, mw * q);
      if (c.props) {
        const Real vv = c.volv(tf, pf, yf, s);
        const Real rho = vv > 0.0 ? mw / vv : miss;
        put(w55, f, rho);
        put(w48, f, given(rho) ? mw * q / rho : miss);
        put(w57, f, c.viscv(tf, pf, yf, s));
      } else {
        for (Real* w : {w55, w48, w57}) put(w, f, miss);
      }
    }
    if (std::abs(1.0 - fvf[f - 1]) > floor) {
      const Real* xf = fxl + (f - 1) * nctot;
      const Real mw = c.mw(xf), q = (1.0 - fvf[f - 1]) * ff[f - 1];
      put(w52, f, mw);
      put(w49, f, q);
      put(w50, f, mw * q);
      if (c.props) {
        const Real vv = c.voll(tf, pf, xf, s);
        const Real rho = vv > 0.0 ? mw / vv : miss;
        put(w54, f, rho);
        put(w51, f, given(rho) ? mw * q / rho : miss);
        put(w56, f, c.viscl(tf, pf, xf, s));
        put(w58, f, std::max(c.sigma(tf, pf, xf, y + (s - 1) * ncc, s), kSigmaFloor));
      } else {
        for (Real* w : {w54, w51, w56, w58}) put(w, f, miss);
      }
    }
  }
  // Step 15: exit.
  l[nstg - 1] = lnstg;
  if (swap) VSWAP(ncc, reinterpret_cast<Word*>(xa), reinterpret_cast<Word*>(x));
  (void)ndec;
}

}  // namespace kdx
