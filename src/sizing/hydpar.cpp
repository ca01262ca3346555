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
  return mix_present(two, a, dms::below_marker(a, c.miss), b, dms::below_marker(b, c.miss), c.miss);
}
Real surface_tension(HydparCtx& c, const TwoLiquids& two, Real t, const Real* y) {
  std::array<Int, kPropWords> rec2 = two.rec2;
  const Real a = std::max(c.sigma_with(t, two.p, two.x1, y, two.rec1), kSigmaFloor);
  const Real b = std::max(c.sigma_with(t, two.p, two.x2, two.y2, rec2.data()), kSigmaFloor);
  return two.mix(a, b);
}

Real inverse(Real v, Real miss) { return v > 0.0 ? 1.0 / v : miss; }

// A liquid side draw the input leaves at the missing marker draws nothing.
Real side_draw(const Real* ld, Int j, Real miss) {
  return (ld != nullptr && dms::below_marker(ld[j - 1], miss)) ? ld[j - 1] : 0.0;
}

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

namespace {

// The stage lists HYDPAR reads. They run on past the last stage into the slots of decanters,
// returns and the bottom circulation.
struct StageLists {
  Int nstg, ndec, ncc;
  Real *t, *tv, *p, *l, *l1, *l2, *v, *ld, *d1, *d2, *la, *va, *x, *x1, *x2, *y, *fl1;
};

// The material feeds that take part (nf of them) and their lists.
struct FeedLists {
  Int nf, nctot;
  Int *fsl, *fsv, *fcode, *fstg;
  Real *ff, *fvf, *fhl, *fhv, *fxl, *fyv, *ftemp, *fpres, *fsl2, *fsv2;
};

// The bottom circulation's return: temperature, pressure, vapour fraction, flow and its phases.
struct Circulation {
  Real tb, pb, vfb, fb;
  const Real *yb, *xb;
};

// The stage results under the words of KDXR_RDTPSR, and the flows and compositions of the streams
// to each stage.
struct StageResults {
  Real *w1, *w3, *w5, *w6, *w7, *w8, *w9, *w10, *w11, *w12, *w13, *w14, *w15, *w22, *w23, *w24, *w25, *w26,
      *w33, *w34, *w35, *w36, *w37, *w38, *w39, *w40, *w41, *w42, *w43, *w44, *w45;
  Real *tlt, *hvt, *hlt, *svt, *slt;
  Real *flt, *zl, *zv;
};

// The feed results under the words of KDXR_RDTPSR.
struct FeedResults {
  Real *w46, *w47, *w48, *w49, *w50, *w51, *w52, *w53, *w54, *w55, *w56, *w57, *w58, *w59, *w60;
};

// What the call decides once for every stage (step 2).
struct ColumnCase {
  Int ialg, fwater, propkey, hopt, maxit;
  Real tol, tsub, t1;
  Real* stream;
  Int* intv;
  Real* realv;
  Int nvr = 0, npa = 0;
  bool rate_based = false, alt = false, newton = false, ownp = false, idlg = false;
  // The bottom circulation returns to the column, and where its vapour goes.
  bool bc = false;
  Int bc_vapour_stage = 0;
  bool divided_sump = false, bottoms_at_outlet = false, reboiler_entry = false;
  // (s1, s2) sends stage s1's liquid to s2 on the alternate flows.
  Int s1 = 1, s2 = 2;
  Int w5pos = 0, top_slot = 0;
  bool three = false, fw = false;
  std::vector<Real> x1_own, water_x, idlg_work;
  std::array<Int, kPropWords> water_rec{};
  // The top stage's whole liquid with free water, and the water's molar share of it.
  Real qt = 0.0, fwshare = 0.0;
};

// The streams to and from stage j as the steps build them.
struct StageStreams {
  explicit StageStreams(Int ncc) : mv(ncc), ml(ncc) {}
  Mix mv, ml;
  Real tl = 0.0, pvt = 0.0, plt = 0.0, tvt = 0.0, tltj = 0.0;
  bool nov = false, nol = false;
  Real mwvt = 0.0, mwlt = 0.0;
  Real *zvj = nullptr, *zlj = nullptr;
  std::optional<TwoLiquids> two;
  Real mwl = 0.0, mwv = 0.0, mwlf = 0.0, lj = 0.0, vl = 0.0, rhol = 0.0;
  Real rhov = 0.0, qv = 0.0, vvf = 0.0, mvj = 0.0, mlj = 0.0, mvf = 0.0;
};

// Entry k of a side-return list; a list the block does not hold names no stage.
Int return_entry(const Int* intv, int w, Int k) { return intv[w - 1] >= 1 ? intv[intv[w - 1] + k - 2] : Int(0); }
Real return_value(const Int* intv, const Real* realv, int w, Int k, Real miss) {
  return intv[w - 1] >= 1 && realv != nullptr ? realv[intv[w - 1] + k - 2] : miss;
}

// The absorber form keeps the feeds' enthalpies without their ideal-gas part (outside the Newton
// inside loop and equation-oriented use); the streams to a stage take it back.
Real feed_enthalpy(HydparCtx& c, ColumnCase& k, Real h, const Real* z) {
  if (k.idlg) HIDLG(-1, c.ncc, c.ids, UU_KDXRC1.i(uurc1::PLEVEL), z, h, nullptr, k.idlg_work.data());
  return h;
}

// The first liquid's molar share of a three-phase stage's liquid; without the solve's split, the
// two liquids' flows.
Real first_share(const StageLists& s, Int j) {
  if (s.fl1 != nullptr && s.fl1[j - 1] >= 0.0 && s.fl1[j - 1] <= 1.0) return s.fl1[j - 1];
  const Real a = s.l1 != nullptr && dms::given(s.l1[j - 1]) ? s.l1[j - 1] : 0.0;
  const Real b = s.l2 != nullptr && dms::given(s.l2[j - 1]) ? s.l2[j - 1] : 0.0;
  return a + b > 0.0 ? a / (a + b) : 1.0;
}

// Adds flow q of a liquid or a vapour at (t, p) with composition z, its properties on stage s's
// record, to the stream m; mixes: the part comes from elsewhere than the neighbouring stage, so
// the stream's temperature is found by a flash.
void take(HydparCtx& c, Mix& m, bool liquid, Real q, Real t, Real p, const Real* z, Int s, bool mixes) {
  Real h = 0.0, s2 = 0.0;
  c.thermo(liquid, t, p, z, s, h, s2);
  if (mixes) m.mixed = true;
  m.add(q, z, c.ncc, h, s2);
}

// Step 2: what the column's kind, its loops and its free water decide for every stage.
ColumnCase column_case(const HydparCtx& c, const StageLists& s, const Circulation& bcr, const Int* intv, Int ialg,
                       Int fwater, Int iw, Real fw1, Real fw2) {
  using dms::given;
  const Int nstg = s.nstg, ncc = s.ncc;
  const Real miss = c.miss, floor = c.floor;
  ColumnCase k{};
  k.ialg = ialg;
  k.fwater = fwater;
  k.nvr = TPSR_RDR3X1.i(rdr3x1::NPA);
  k.npa = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS);
  k.rate_based = VT_VTMODE.i(words::VTCALC) >= 2 && VT_VTMODE.i(words::VTACTV) == 1;
  k.alt = k.rate_based || k.nvr > 0 || on(PXDN_RDR3X4.i(rdr3x4::THREE_PHASE)) || on(KDXR_RDLTDR.i(1));
  k.newton = on(KDXR_RDREA1.i(words::LNEWTN));
  k.idlg = UU_KDXRC2.i(uurc2::IABS) > 0 && UU_KDXRC2.i(uurc2::IILM) != 3 && c.rec(1)[2] == 0 &&
           !on(UU_STEXTR.i(1)) && !k.alt;
  k.idlg_work.resize(static_cast<size_t>(ncc));
  // The bottom circulation (thermosyphon reboiler) returns to the column: its liquid to the last
  // stage, its vapour to the next-to-last stage (INTV 386 = 1) or to the last one, where the solved
  // column's bottom vapour rises from (2, and when the input leaves the word missing).
  k.bc = bcr.fb > floor && given(bcr.fb) && (on(PXDN_RDR3X4.i(rdr3x4::THREE_PHASE)) ? 1 : 0) + k.npa == k.nvr;
  k.bc_vapour_stage = intv[386 - 1] == 1 ? nstg - 1 : nstg;
  const Int bottom_code = UU_KDXC17.i(kdxc17::BOTTOM);
  k.divided_sump = (bottom_code == 3 || bottom_code == 6) && nstg >= 3;
  k.bottoms_at_outlet = bottom_code == 2 || bottom_code == 5;
  k.reboiler_entry = !k.bc && on(PXDN_RDR3X4.i(rdr3x4::BOTTOM_LOOP)) && k.nvr > k.npa;
  // The stages whose liquid the alternate flows pass on out of order: a three-phase column's
  // decanter stage W6 and stage 2, or stage 1 and W6.
  if (on(PXDN_RDR3X4.i(rdr3x4::THREE_PHASE))) {
    const Int w6 = TPSR_RD3X1.i(rd3x1::NENTRY);
    if (intv[40 - 1] == 0) k.s1 = w6;
    else k.s2 = w6;
  }
  k.w5pos = TPSR_RD3X1.i(rd3x1::NSTGD);
  // The two liquids of a three-phase column; in a two-phase column the free water of the top
  // stage is the second liquid, pure water under the record's free-water method (word 5).
  k.three = on(PXDN_RDR3X4.i(rdr3x4::THREE_PHASE)) && s.x1 != nullptr && s.x2 != nullptr;
  k.top_slot = on(PXDN_RDR3X4.i(rdr3x4::TOP_LOOP))
                   ? k.w5pos + k.npa + (on(PXDN_RDR3X4.i(rdr3x4::BOTTOM_LOOP)) ? 2 : 1)
                   : 0;
  const Int iwc = UU_KDXC13.i(uufw::WATER);
  // Every two-phase method that decants free water at the top stage (NEWTON too) has it beside
  // that stage's liquid.
  const bool decants = ialg == kdx::intv::STANDARD || ialg == kdx::intv::SUM_RATES || ialg == kdx::intv::NEWTON;
  k.fw = !k.three && fwater != 0 && decants && iw != 0 && iwc >= 1 && iwc <= ncc;
  k.water_x.assign(static_cast<size_t>(ncc), 0.0);
  if (k.fw) {
    k.water_x[iwc - 1] = 1.0;
    std::copy_n(c.rec(1), kPropWords, k.water_rec.begin());
    k.water_rec[0] = k.water_rec[4];
    k.water_rec[5] = 3;
    // The top stage's whole liquid: its liquid and side draw and the free water's reflux and
    // product.
    const Real water = (given(fw1) ? fw1 : 0.0) + (given(fw2) ? fw2 : 0.0);
    k.qt = water + s.l[0] + side_draw(s.ld, 1, miss);
    k.fwshare = k.qt > 0.0 ? water / k.qt : 0.0;
  }
  return k;
}

// Step 4: the feeds' vapour and liquid parts onto stage j.
void feeds_to_stage(HydparCtx& c, ColumnCase& k, const StageLists& s, const FeedLists& f, Int j, StageStreams& st) {
  using dms::given;
  const Int ncc = s.ncc, nctot = f.nctot;
  for (Int n = 1; n <= f.nf; ++n) {
    const Real* yf = f.fyv + (n - 1) * nctot;
    const Real* xf = f.fxl + (n - 1) * nctot;
    const bool top_liquid_only = f.fstg[n - 1] == 1 && f.fcode[n - 1] != 2 && f.fcode[n - 1] != 5;
    if (f.fsv[n - 1] == j && f.fvf[n - 1] > c.floor && !top_liquid_only) {
      const Real q = f.fvf[n - 1] * f.ff[n - 1];
      st.mv.mixed = true;
      st.mv.add(q, yf, ncc, feed_enthalpy(c, k, f.fhv[n - 1], yf), f.fsv2 ? f.fsv2[n - 1] : 0.0);
    }
    if (f.fsl[n - 1] == j && std::abs(1.0 - f.fvf[n - 1]) > c.floor && f.fstg[n - 1] != s.nstg + 1) {
      const Real q = (1.0 - f.fvf[n - 1]) * f.ff[n - 1];
      // The split-off components' enthalpy at the feed's own temperature: the list the input may
      // give, else the temperature the feed's parts were evaluated at.
      const Real given_t = return_value(k.intv, k.realv, 1336, n, c.miss);
      const Real fte = given(given_t) ? given_t : f.ftemp ? f.ftemp[n - 1] : s.t[j - 1];
      Real* area = KDXR_RDINDX.i(46) >= 1 && k.realv != nullptr ? k.realv + KDXR_RDINDX.i(46) - 1 : nullptr;
      Real hc = 0.0;
      const Real qc = column_liquid_part(c, xf, q, feed_enthalpy(c, k, f.fhl[n - 1], xf), fte, s.p[j - 1], c.rec(j),
                                         area, k.propkey, k.hopt, hc);
      st.ml.mixed = true;
      st.ml.flow += qc;
      for (Int i = 0; i < ncc; ++i) st.ml.z[i] += q * xf[i];
      st.ml.h += hc * qc;
      st.ml.s2 += q * (f.fsl2 ? f.fsl2[n - 1] : 0.0);
    }
  }
}

// Step 5: the vapour to stage j: side returns, the bottom circulation's, then the stage below.
void vapour_to_stage(HydparCtx& c, const ColumnCase& k, const StageLists& s, const Circulation& bcr, Int j,
                     StageStreams& st) {
  using dms::given;
  const Int nstg = s.nstg, ncc = s.ncc;
  for (Int r = 1; r <= k.nvr; ++r) {
    const Int slot = k.w5pos + r;
    const Real q = s.v[slot - 1];
    // A vapour-return stage, when given, is where the vapour goes in place of the convention's
    // stage (a divided sump's reboiler vapour rises past both halves), never as well. A return
    // without a convention (a thermosyphon reboiler given none) puts its vapour on its stage, as
    // the column's equations do.
    const Int vstage = return_entry(k.intv, 819, r), conv = return_entry(k.intv, 804, r);
    const bool onto = conv == 2 || !dms::given(conv);
    const Int rstage = return_entry(k.intv, 803, r);
    const bool here =
        vstage >= 1 && vstage <= nstg ? vstage == j : (conv == 1 && rstage == j + 1) || (onto && rstage == j);
    // A reboiler whose return the bottom circulation already brings is not counted twice.
    if (!(q > 0.0) || !given(q) || !here || (k.bc && r == k.npa + 1 && on(PXDN_RDR3X4.i(rdr3x4::BOTTOM_LOOP))))
      continue;
    take(c, st.mv, false, q, s.t[slot - 1], s.p[slot - 1], s.y + (slot - 1) * ncc, slot, true);
  }
  if (k.bc && given(bcr.vfb) && bcr.vfb != 0.0 && bcr.yb != nullptr && j == k.bc_vapour_stage) {
    const Real q = bcr.vfb * bcr.fb;
    take(c, st.mv, false, q, bcr.tb, bcr.pb, bcr.yb, nstg, true);
  }
  // The two halves of a divided sump lie side by side: the cold half takes no vapour from the hot
  // one, and both send theirs to the stage above the sump.
  if (j < nstg && !(k.divided_sump && j == nstg - 1)) {
    // The vapour of the bottom circulation's slot rises to the next-to-last stage in its place.
    const Real q = (j == nstg - 1 && on(KDXR_RDLTRB.i(1))) ? s.v[nstg + s.ndec + k.npa] : k.alt ? s.va[j] : s.v[j];
    take(c, st.mv, false, q, s.tv[j], s.p[j], s.y + j * ncc, j + 1, false);
    st.tvt = s.tv[j];
    st.pvt = s.p[j];
  }
  if (k.divided_sump && j == nstg - 2) {
    const Real q = k.alt ? s.va[nstg - 1] : s.v[nstg - 1];
    take(c, st.mv, false, q, s.tv[nstg - 1], s.p[nstg - 1], s.y + (nstg - 1) * ncc, nstg, true);
  }
}

// Step 6: the vapour to stage j as one stream: composition, enthalpy and, when it mixes streams,
// the temperature its flash finds.
void vapour_to_result(HydparCtx& c, const ColumnCase& k, const StageLists& s, const StageResults& out, Int j,
                      StageStreams& st) {
  using dms::given;
  const Int ncc = s.ncc;
  st.nov = !(st.mv.flow > 0.0);
  st.mwvt = c.miss;
  st.zvj = out.zv + (j - 1) * ncc;
  if (st.nov) {
    st.tvt = s.tv[j - 1];
    put(out.hvt, j, c.miss);
    put(out.svt, j, c.miss);
  } else {
    for (Int i = 0; i < ncc; ++i) st.zvj[i] = st.mv.z[i] / st.mv.flow;
    st.mwvt = c.mw(st.zvj);
    put(out.hvt, j, st.mv.h / st.mv.flow);
    put(out.svt, j, st.mv.s2 / st.mv.flow);
    if (st.mv.mixed) {
      if (k.ownp || !given(st.pvt)) st.pvt = s.p[j - 1];
      Mix m = st.mv;
      m.z.assign(st.zvj, st.zvj + ncc);
      m.flow = st.mv.flow;
      st.tvt = mixture_temperature(c, k.stream, m, st.mwvt, st.pvt, true, s.tv[j - 1], j, k.maxit, k.tol);
    }
  }
  if (!given(st.pvt)) st.pvt = s.p[j - 1];
  put(out.w1, j, st.tvt);
  put(out.w3, j, st.mv.flow);
  out.flt[j - 1] = 0.0;
}

// Step 7, the decanters' returns of a three-phase column onto stage j, to the stages the input
// names. Returns whether any decanter returns a liquid here.
bool decanter_returns(HydparCtx& c, const ColumnCase& k, const StageLists& s, Int j, StageStreams& st) {
  using dms::given;
  const Int nstg = s.nstg, ncc = s.ncc;
  bool returned = false;
  for (Int d = 1; d <= s.ndec; ++d)
    for (const DecanterLiquid& dl : {DecanterLiquid{858, 856, 857, s.d1, s.l1, s.x1, 0},
                                     DecanterLiquid{862, 860, 861, s.d2, s.l2, s.x2, LLEX_RDNBOP.i(1)}}) {
      const Int sd = return_entry(k.intv, 50, d), slot = nstg + d;
      if (sd < 1 || sd > nstg) continue;
      Real g = 0.0;
      for (Int e = 1; e <= std::max<Int>(k.intv[dl.count - 1], 0); ++e) {
        const Real fr = return_value(k.intv, k.realv, dl.fractions, (e - 1) * nstg + sd, c.miss);
        if (return_entry(k.intv, dl.stages, e) == j && given(fr)) {
          g = fr;
          break;
        }
      }
      if (g <= 0.0 && sd == j - 1) g = 1.0;
      if (!(g > 0.0) || dl.l == nullptr || dl.x == nullptr) continue;
      st.ml.mixed = true;
      returned = true;
      st.tltj = s.t[slot - 1];
      st.plt = s.p[slot - 1];
      // The draw lists hold the stages only: the decanter stage's draw is the decanter's.
      const Real drawn = dl.d != nullptr && given(dl.d[sd - 1]) && dl.d[sd - 1] > 0.0 ? dl.d[sd - 1] : 0.0;
      const Real q = g * (dl.l[sd - 1] - drawn);
      if (!(q > 0.0)) continue;
      const Real* xs = dl.x + (slot - 1) * ncc;
      Real h = 0.0, s2l = 0.0;
      c.thermo_with(true, s.t[slot - 1], s.p[slot - 1], xs, c.rec(slot + dl.record_shift), h, s2l);
      st.ml.add(q, xs, ncc, h, s2l);
    }
  return returned;
}

// Step 7: the liquid to stage j: side returns, the bottom circulation's, the decanters', then the
// stage above. A thermosyphon reboiler the column solves as a side return (the entry after the
// user's pumparounds, ahead of the subcooled reflux's) returns its liquid too; when the bottoms
// leave with that liquid only the rest comes back.
void liquid_to_stage(HydparCtx& c, const ColumnCase& k, const StageLists& s, const Circulation& bcr, Int j,
                     StageStreams& st) {
  using dms::given;
  const Int nstg = s.nstg, ncc = s.ncc;
  const Real miss = c.miss;
  for (Int r = 1; r <= k.npa + (k.reboiler_entry ? 1 : 0); ++r) {
    const Int slot = k.w5pos + r;
    Real q = s.l[slot - 1];
    if (r > k.npa && k.bottoms_at_outlet) q -= side_draw(s.ld, nstg, miss);
    if (!(q > 0.0) || !given(q) || return_entry(k.intv, 803, r) != j) continue;
    take(c, st.ml, true, q, s.t[slot - 1], s.p[slot - 1], s.x + (slot - 1) * ncc, slot, true);
  }
  if (j == nstg && k.bc && given(bcr.vfb) && bcr.vfb != 1.0 && bcr.xb != nullptr) {
    const Real q = (1.0 - bcr.vfb) * bcr.fb - (k.bottoms_at_outlet ? side_draw(s.ld, nstg, miss) : 0.0);
    take(c, st.ml, true, q, bcr.tb, bcr.pb, bcr.xb, nstg, true);
  }
  if (j >= 2) {
    st.tltj = s.t[j - 2];
    st.plt = s.p[j - 2];
    const bool returned = k.three && decanter_returns(c, k, s, j, st);
    // The liquid from the stage above.
    Int i = j - 1;
    Real q = s.l[j - 2];
    if (k.three && !k.newton) {
      q = returned ? 0.0 : s.l[j - 2] - side_draw(s.ld, j - 1, miss);
    } else if (k.alt) {
      i = j == k.s2 ? k.s1 : j - 1;
      q = s.la[i - 1];
    }
    if (q > 0.0) {
      take(c, st.ml, true, q, s.t[i - 1], s.p[i - 1], s.x + (i - 1) * ncc, i, false);
    }
  }
  // The hot half of a divided sump sends what the bottoms leave of its liquid back over the
  // baffle into the cold half.
  if (k.divided_sump && !k.bc && j == nstg - 1) {
    const Real q = s.l[nstg - 1] - side_draw(s.ld, nstg, miss);
    if (q > 0.0 && given(q)) {
      take(c, st.ml, true, q, s.t[nstg - 1], s.p[nstg - 1], s.x + (nstg - 1) * ncc, nstg, true);
    }
  }
}

// Step 8: the liquid to stage j as one stream.
void liquid_to_result(HydparCtx& c, const ColumnCase& k, const StageLists& s, const StageResults& out, Int j,
                      StageStreams& st) {
  using dms::given;
  const Int ncc = s.ncc;
  st.nol = !(st.ml.flow > 0.0);
  st.mwlt = c.miss;
  st.zlj = out.zl + (j - 1) * ncc;
  out.flt[j - 1] = st.ml.flow;
  if (st.nol) {
    st.tltj = s.t[j - 1];
    put(out.hlt, j, c.miss);
    put(out.slt, j, c.miss);
  } else {
    for (Int i = 0; i < ncc; ++i) st.zlj[i] = st.ml.z[i] / st.ml.flow;
    st.mwlt = c.mw(st.zlj);
    put(out.hlt, j, st.ml.h / st.ml.flow);
    put(out.slt, j, st.ml.s2 / st.ml.flow);
    if (st.ml.mixed && st.ml.flow > c.floor && st.mwlt > c.floor) {
      const Real pm = (k.ownp || !given(st.plt)) ? s.p[j - 1] : st.plt;
      Mix m = st.ml;
      m.z.assign(st.zlj, st.zlj + ncc);
      st.tltj = mixture_temperature(c, k.stream, m, st.mwlt, pm, false, s.t[j - 1], j, k.maxit, k.tol);
    }
  }
  if (!given(st.plt)) st.plt = s.p[j - 1];
  put(out.tlt, j, st.tltj);
}

// Step 9: the molecular weights of the four streams.
void molecular_weights(HydparCtx& c, const StageLists& s, const StageResults& out, Int j, StageStreams& st) {
  st.mwl = c.mw(s.x + (j - 1) * s.ncc);
  st.mwv = c.mw(s.y + (j - 1) * s.ncc);
  put(out.w22, j, st.mwl);
  put(out.w23, j, st.mwv);
  put(out.w39, j, st.mwlt);
  put(out.w40, j, st.mwvt);
}

// Step 10, the top stage's liquid at its own temperature (a subcooled reflux aside), with the
// stage's own compositions, into REALV words 283-289.
void top_stage_liquid(HydparCtx& c, const ColumnCase& k, const StageLists& s, const LiquidVolumes& lv,
                      StageStreams& st) {
  const Real miss = c.miss, t1 = k.t1;
  Real* realv = k.realv;
  const Real* yj = s.y;
  realv[282] = t1;
  std::optional<TwoLiquids> two1 = st.two;
  LiquidVolumes at1 = lv;
  Real vt = st.vl;
  if (st.tl != t1) {
    if (k.three) two1 = three_phase_liquids(c, first_share(s, 1), s.p[0], s.x1, s.x2, yj, 1, k.fwater != 0);
    else if (two1) two1 = free_water_liquids(c, 1.0 - k.fwshare, s.p[0], k.x1_own.data(), k.water_x.data(), k.water_rec);
    if (two1) {
      at1 = liquid_volumes(c, *two1, t1);
      vt = at1.mixed;
    } else {
      vt = c.voll(t1, s.p[0], k.x1_own.data(), 1);
    }
  }
  realv[283] = inverse(vt, miss);
  realv[284] = vt > 0.0 ? st.mwlf / vt : miss;
  if (two1) {
    realv[285] = inverse(at1.v1, miss);
    realv[286] = inverse(at1.v2, miss);
    realv[287] = at1.v1 > 0.0 ? c.mw(two1->x1) / at1.v1 : miss;
    realv[288] = at1.v2 > 0.0 ? c.mw(two1->x2) / at1.v2 : miss;
  }
}

// Step 10: the liquid from stage j, its volume and density; with two liquids (three phases, or the
// free water beside the top stage's liquid) their volumes mix ideally.
void liquid_from_stage(HydparCtx& c, const ColumnCase& k, const StageLists& s, const StageResults& out, Int j,
                       StageStreams& st) {
  using dms::given;
  const Int nstg = s.nstg;
  const Real miss = c.miss;
  const Real* xj = s.x + (j - 1) * s.ncc;
  const Real* yj = s.y + (j - 1) * s.ncc;
  st.lj = (k.alt || j == nstg) ? s.l[j - 1] : (k.fw && j == 1) ? k.qt : s.l[j - 1] + side_draw(s.ld, j, miss);
  if (k.three) {
    const Int slot = (j == 1 && k.top_slot > 0) ? k.top_slot : j;
    st.two = three_phase_liquids(c, first_share(s, j), given(s.p[slot - 1]) ? s.p[slot - 1] : s.p[j - 1], s.x1,
                                 s.x2, yj, slot, k.fwater != 0);
  } else if (k.fw && j == 1) {
    st.two = free_water_liquids(c, 1.0 - k.fwshare, s.p[0], xj, k.water_x.data(), k.water_rec);
  }
  // The molecular weight of the liquid leaving: with free water the mixture's (w22 keeps the stage
  // liquid's own).
  st.mwlf = (st.two && !k.three) ? st.two->mix(st.mwl, c.mw(k.water_x.data())) : st.mwl;
  st.vl = 0.0;
  st.rhol = miss;
  if (c.full) {
    LiquidVolumes lv;
    if (st.two) {
      lv = liquid_volumes(c, *st.two, st.tl);
      st.vl = lv.mixed;
      put(out.w24, j, inverse(lv.v1, miss));
      put(out.w25, j, inverse(lv.v2, miss));
    } else {
      st.vl = c.voll(st.tl, s.p[j - 1], xj, j);
    }
    st.rhol = st.vl > 0.0 ? st.mwlf / st.vl : miss;
    if (j == 1 && k.realv != nullptr) top_stage_liquid(c, k, s, lv, st);
  } else {
    if (st.two) {
      put(out.w24, j, miss);
      put(out.w25, j, miss);
    }
    if (j == 1 && k.realv != nullptr) {
      k.realv[282] = k.t1;
      std::fill(k.realv + 283, k.realv + 289, miss);
    }
  }
  put(out.w9, j, st.rhol);
}

// Step 11: densities, mass flows and volume flows of the four streams.
void densities_and_flows(HydparCtx& c, const StageLists& s, const StageResults& out, Int j, StageStreams& st) {
  const Real miss = c.miss;
  const Real* yj = s.y + (j - 1) * s.ncc;
  st.rhov = miss;
  st.qv = st.vvf = 0.0;
  if (c.full) {
    const Real vlt = st.nol ? 0.0 : c.voll(st.tltj, st.plt, st.zlj, j);
    put(out.w41, j, (st.nol || !(vlt > 0.0)) ? miss : st.mwlt / vlt);
    st.vvf = c.volv(s.tv[j - 1], s.p[j - 1], yj, j);
    put(out.w26, j, st.vvf > 0.0 ? 1.0 / st.vvf : miss);
    put(out.w42, j, st.vvf > 0.0 ? st.mwv / st.vvf : miss);
    Real vvt = 0.0;
    if (!st.nov) {
      vvt = c.volv(st.tvt, st.pvt, st.zvj, j);
      st.rhov = vvt > 0.0 ? st.mwvt / vvt : miss;
    }
    put(out.w10, j, st.rhov);
    put(out.w36, j, s.v[j - 1] * st.vvf);
    st.qv = st.nov ? 0.0 : vvt * st.mv.flow;
    put(out.w8, j, st.qv);
    put(out.w7, j, st.vl * st.lj);
    put(out.w38, j, st.nol ? 0.0 : vlt * st.ml.flow);
  } else {
    for (Real* w : {out.w41, out.w42, out.w26, out.w10, out.w7, out.w8, out.w36, out.w38}) put(w, j, miss);
  }
  st.mvj = st.nov ? 0.0 : st.mwvt * st.mv.flow;
  st.mlj = st.mwlf * st.lj;
  st.mvf = st.mwv * s.v[j - 1];
  put(out.w6, j, st.mvj);
  put(out.w35, j, st.mvf);
  put(out.w5, j, st.mlj);
  put(out.w37, j, st.nol ? 0.0 : st.mwlt * st.ml.flow);
}

// Step 12: transport properties and the hydraulic parameters (flow parameter, QR, reduced F-factor
// and Marangoni index).
void transport_and_hydraulics(HydparCtx& c, const ColumnCase& k, const StageLists& s, const StageResults& out, Int j,
                              StageStreams& st) {
  using dms::given;
  const Real miss = c.miss;
  if (!c.props) {
    for (Real* w : {out.w11, out.w12, out.w13, out.w14, out.w15, out.w33, out.w34, out.w43, out.w44, out.w45})
      put(w, j, miss);
    return;
  }
  const Int ncc = s.ncc;
  const Real* xj = s.x + (j - 1) * ncc;
  const Real* yj = s.y + (j - 1) * ncc;
  const Real pj = s.p[j - 1];
  put(out.w11, j, st.two ? liquid_viscosity(c, *st.two, st.tl) : c.viscl(st.tl, pj, xj, j));
  put(out.w43, j, st.nol ? miss : c.viscl(st.tltj, st.plt, st.zlj, j));
  put(out.w12, j, st.nov ? miss : c.viscv(st.tvt, st.pvt, st.zvj, j));
  put(out.w44, j, c.viscv(s.tv[j - 1], pj, yj, j));
  const Real sig =
      st.two ? surface_tension(c, *st.two, st.tl, yj) : std::max(c.sigma(st.tl, pj, xj, yj, j), kSigmaFloor);
  put(out.w13, j, sig);
  const Real sigto = st.nol ? miss : c.sigma(st.tltj, st.plt, st.zlj, s.y + (std::max<Int>(j - 1, 1) - 1) * ncc, j);
  put(out.w45, j, sigto);
  const Real rhovf = st.vvf > 0.0 ? st.mwv / st.vvf : miss;
  Real flvj = miss;
  if (k.rate_based && st.mvf > c.floor && given(rhovf) && given(st.rhol))
    flvj = (st.mlj / st.mvf) * std::sqrt(rhovf / st.rhol);
  else if (!st.nov && given(st.rhov) && given(st.rhol) && st.mvj > 0.0)
    flvj = std::sqrt(st.rhov / st.rhol) * (st.mlj / st.mvj);
  put(out.w14, j, flvj);
  Real qr = miss;
  if (given(st.rhol) && given(st.rhov) && st.rhol > st.rhov)
    qr = std::sqrt(st.rhov / (st.rhol - st.rhov)) * st.qv;
  else if (st.nov)
    qr = 0.0;
  else
    TPSR_TPERR.i(tperr::HYDRAULICS) = -1;
  put(out.w15, j, qr);
  put(out.w33, j, (j == 1 || st.nol) ? miss : sig - std::max(given(sigto) ? sigto : kSigmaFloor, kSigmaFloor));
  put(out.w34, j, st.nov ? 0.0 : (given(st.rhov) ? std::sqrt(st.rhov) * st.qv : miss));
}

// Steps 3 to 12 for stage j.
void stage_hydraulics(HydparCtx& c, ColumnCase& k, const StageLists& s, const FeedLists& f, const Circulation& bcr,
                      const StageResults& out, Int j) {
  using dms::given;
  // Step 3: stage start.
  StageStreams st(s.ncc);
  st.tl = (j == 1 && given(k.tsub)) ? k.tsub : s.t[j - 1];
  st.pvt = st.plt = c.miss;
  st.tvt = s.tv[j - 1];
  st.tltj = s.t[j - 1];
  feeds_to_stage(c, k, s, f, j, st);
  vapour_to_stage(c, k, s, bcr, j, st);
  vapour_to_result(c, k, s, out, j, st);
  liquid_to_stage(c, k, s, bcr, j, st);
  liquid_to_result(c, k, s, out, j, st);
  molecular_weights(c, s, out, j, st);
  liquid_from_stage(c, k, s, out, j, st);
  densities_and_flows(c, s, out, j, st);
  transport_and_hydraulics(c, k, s, out, j, st);
}

// Step 14: the feeds' vapour and liquid parts, at the feed's own temperature and pressure.
void feed_parts(HydparCtx& c, const StageLists& s, const FeedLists& f, const FeedResults& out) {
  using dms::given;
  const Int nstg = s.nstg, nctot = f.nctot;
  const Real miss = c.miss;
  for (Int n = 1; n <= f.nf; ++n) {
    const Int st = f.fstg[n - 1] == nstg + 1 ? nstg : std::clamp<Int>(f.fstg[n - 1], 1, nstg);
    if (f.ftemp == nullptr || f.fpres == nullptr || f.ftemp[n - 1] == 0.0 || f.fpres[n - 1] == 0.0) continue;
    if (out.w59 && out.w59[n - 1] == 0.0) out.w59[n - 1] = f.ftemp[n - 1];
    if (out.w60 && out.w60[n - 1] == 0.0) out.w60[n - 1] = f.fpres[n - 1];
    const Real tf = out.w59 ? out.w59[n - 1] : f.ftemp[n - 1], pf = out.w60 ? out.w60[n - 1] : f.fpres[n - 1];
    if (f.fvf[n - 1] > c.floor) {
      const Real* yf = f.fyv + (n - 1) * nctot;
      const Real mw = c.mw(yf), q = f.fvf[n - 1] * f.ff[n - 1];
      put(out.w53, n, mw);
      put(out.w46, n, q);
      put(out.w47, n, mw * q);
      if (c.props) {
        const Real vv = c.volv(tf, pf, yf, st);
        const Real rho = vv > 0.0 ? mw / vv : miss;
        put(out.w55, n, rho);
        put(out.w48, n, given(rho) ? mw * q / rho : miss);
        put(out.w57, n, c.viscv(tf, pf, yf, st));
      } else {
        for (Real* w : {out.w55, out.w48, out.w57}) put(w, n, miss);
      }
    }
    if (std::abs(1.0 - f.fvf[n - 1]) > c.floor) {
      const Real* xf = f.fxl + (n - 1) * nctot;
      const Real mw = c.mw(xf), q = (1.0 - f.fvf[n - 1]) * f.ff[n - 1];
      put(out.w52, n, mw);
      put(out.w49, n, q);
      put(out.w50, n, mw * q);
      if (c.props) {
        const Real vv = c.voll(tf, pf, xf, st);
        const Real rho = vv > 0.0 ? mw / vv : miss;
        put(out.w54, n, rho);
        put(out.w51, n, given(rho) ? mw * q / rho : miss);
        put(out.w56, n, c.viscl(tf, pf, xf, st));
        put(out.w58, n, std::max(c.sigma(tf, pf, xf, s.y + (st - 1) * s.ncc, st), kSigmaFloor));
      } else {
        for (Real* w : {out.w54, out.w51, out.w56, out.w58}) put(w, n, miss);
      }
    }
  }
}

}  // namespace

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
  const Real floor = c.floor;
  using dms::given;

  // Step 1: entry.
  TPSR_TPERR.i(tperr::HYDRAULICS) = 0;
  for (Real* w : {w46, w47, w48, w49, w50, w51, w52, w53, w54, w55, w56, w57, w58, w59, w60})
    if (w != nullptr) std::fill(w, w + nfeed, 0.0);
  if (realv != nullptr) std::fill(realv + 282, realv + 289, 0.0);
  c.full = !(w30 != nullptr && w30[0] == kNoHydraulics);
  c.props = c.full && on(KDXR_KDXRC8.i(kdxrc8::SIZING));

  // Step 2: the column's case. Feeds whose lists the caller could not locate take no part.
  const Int nf = (!fsl || !fsv || !ff || !fvf || !fhl || !fhv || !fxl || !fyv || !fcode || !fstg) ? 0 : nfeed;
  // Scratch for the data-store lists the caller may not have located.
  std::vector<Real> flt_local(static_cast<size_t>(nstg)), zl_local(static_cast<size_t>(nstg * ncc)),
      zv_local(static_cast<size_t>(nstg * ncc));
  // A column without a vapour-temperature profile of its own (the rate-based profiles are not laid
  // out) has its vapour at the stage temperature.
  const StageLists s{nstg, ndec, ncc, t, tv ? tv : t, p, l, l1, l2, v, ld, d1, d2, la, va, x, x1, x2, y, fl1};
  const FeedLists f{nf, nctot, fsl, fsv, fcode, fstg, ff, fvf, fhl, fhv, fxl, fyv, ftemp, fpres, fsl2, fsv2};
  const Circulation bcr{tb, pb, vfb, fb, yb, xb};
  const StageResults out{w1,  w3,  w5,  w6,  w7,  w8,  w9,  w10, w11, w12, w13,  w14, w15, w22, w23, w24,
                         w25, w26, w33, w34, w35, w36, w37, w38, w39, w40, w41,  w42, w43, w44, w45, tlt,
                         hvt, hlt, svt, slt, w30 ? w30 : flt_local.data(), w29 ? w29 : zl_local.data(),
                         w4 ? w4 : zv_local.data()};
  const FeedResults fout{w46, w47, w48, w49, w50, w51, w52, w53, w54, w55, w56, w57, w58, w59, w60};
  // The bottom circulation's flow joins the last stage's liquid only when there is one (without it
  // the flow word holds the missing marker).
  const Real lnstg = l[nstg - 1];
  if (!on(KDXR_RDREA1.i(words::LNEWTN)) && dms::above_floor_below_marker(fb, floor, c.miss) && UU_KDXC17.i(10) == 0) l[nstg - 1] += fb;
  ColumnCase k = column_case(c, s, bcr, intv, ialg, fwater, iw, fw1, fw2);
  k.propkey = propkey;
  k.hopt = hopt;
  k.maxit = maxit;
  k.tol = tol;
  k.tsub = tsub;
  k.t1 = t[0];
  k.stream = stream;
  k.intv = intv;
  k.realv = realv;
  k.ownp = intv[929 - 1] == 1;
  k.x1_own = x != nullptr ? std::vector<Real>(x, x + ncc) : std::vector<Real>(static_cast<size_t>(ncc));
  // A subcooled reflux that sheds free water or reacts leaves the top stage with a composition of
  // its own: stage 1's liquid is that reflux for the rest of the call. The stage's own liquid is
  // kept for the top-stage densities at the stage temperature. Only the SUM-RATES and rate-based
  // solves keep that reflux up to date (the others refuse free water under a subcooled reflux, and
  // their reflux is the stage's liquid; the section would hold the start's), and a section no solve
  // filled (no fractions summing to one) holds no reflux.
  const bool kept = ialg == 4 || k.rate_based;
  const bool swap = given(tsub) && kept && ((fwater != 0 && ialg == 4) || on(lreact)) &&
                    holds_composition(xa, ncc) && x != nullptr;
  if (swap) VSWAP(ncc, reinterpret_cast<Word*>(xa), reinterpret_cast<Word*>(x));

  for (Int j = 1; j <= nstg; ++j) stage_hydraulics(c, k, s, f, bcr, out, j);
  feed_parts(c, s, f, fout);

  // Step 15: exit.
  l[nstg - 1] = lnstg;
  if (swap) VSWAP(ncc, reinterpret_cast<Word*>(xa), reinterpret_cast<Word*>(x));
}

}  // namespace kdx
