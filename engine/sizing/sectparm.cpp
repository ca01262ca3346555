// VT_PACKPARM, VT_PACKPAR2, VT_TRAYPARM, VT_TRAYPAR2 and the twins of the second parts: the
// parameters of one rated section, read from the INTERNALS lists of the block's input vectors
// and completed from the packing databank, the library's default correlations and the tray
// layout rules below.
//
// Tray layout (Coulson & Richardson, Chemical Engineering vol. 6, section 11.13, with the
// downcomer top widths of this library's cap count, trays.cpp): segmental side downcomers of top
// width w = f D (f 0.1565 on one pass, 0.11 on two, 0.098 on three and four), straight inner
// downcomers as bands across the column (0.094 D centre, 0.085 D off-centre; 0.08 D centre on
// four passes); bubbling area the cross-section less the downcomer tops; the weir of a pass the
// chord of the side segment; the flow path of a pass the diameter less the downcomer widths,
// shared by the passes.
//
// Defaults where the input is silent (docs/engine.md): tray spacing 0.6096 m (24 in), weir
// height 0.05 m, hole diameter 12.7 mm, fractional hole area 0.10, hole pitch from the hole
// area on a triangular layout, downcomer clearance 12.7 mm under the weir (at least 25.4 mm).
#include <algorithm>
#include <cmath>

#include "core/dual.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/sizing/raschig.h"
#include "engine/sizing/tpsr.h"
#include "engine/sizing/vt.h"

namespace {

using kdx::Int;
using kdx::Real;
using kdx::Word;

constexpr Real kPi = 3.14159265358979323846;

Int imiss() { return DMS_GLOBAL.i(kdx::dmsw::IMISS); }
Real rmiss() { return DMS_RGLOB.r(kdx::dmsw::RMISS); }
using kdx::dms::given;

struct Section {
  const Int* intv;
  const Real* realv;
  Int entry = 0;  // place in the INTERNALS lists, 0 when the sentence does not exist
  Int ival(int word) const {
    const Int at = intv[word - 1];
    return at >= 1 && entry >= 1 ? intv[at + entry - 2] : imiss();
  }
  Real rval(int word) const {
    const Int at = intv[word - 1];
    return at >= 1 && entry >= 1 ? realv[at + entry - 2] : rmiss();
  }
  // A given positive value, else the default.
  Real rval_or(int word, Real dflt) const {
    const Real v = rval(word);
    return given(v) && v > 0.0 ? v : dflt;
  }
};

// The k-th rating sentence of the kind (packed when `packed`): its count word and the list of
// its numbers.
Section locate(bool packed, Int k, const Int* intv, const Real* realv) {
  Section s{intv, realv};
  const Int count = intv[(packed ? 525 : 659) - 1], list = intv[(packed ? 494 : 614) - 1];
  if (k >= 1 && k <= count && list >= 1) s.entry = intv[list + k - 2];
  return s;
}

void zero(std::initializer_list<Word*> words) {
  for (Word* w : words) w->i = 0;
}

// Given holdup of one phase: the volume, else the mass, else the moles (basis 1, 2, 3).
void given_holdup(const Section& s, int vol, int mass, int mole, Real& value, Int& basis) {
  value = rmiss();
  basis = 1;
  const int words[3] = {vol, mass, mole};
  for (int b = 0; b < 3; ++b) {
    const Real v = s.rval(words[b]);
    if (given(v)) {
      value = v;
      basis = b + 1;
      return;
    }
  }
}

// Critical surface tension of the packing material (N/m), Onda, Takeuchi & Okumoto, J. Chem.
// Eng. Japan 1 (1968) 56, Table 1: ceramic 0.061, steel 0.075. The databank's Raschig rings are
// ceramic; its Pall rings and sheet packings are steel.
Real critical_surface_tension(Int type) { return type == 1 || type == 16 ? 0.061 : 0.075; }

// Structured packings of the databank: surface enhancement factor FSE and the divisor of the
// BRF-92 liquid coefficient, Rocha, Bravo & Fair, Ind. Eng. Chem. Res. 35 (1996) 1660 (Table 1:
// FSE 0.350 for Mellapak 250Y, the 250 m2/m3 sheet with 45-degree corrugations; CE = 0.9, the
// divisor 1/CE).
constexpr Real kFse250 = 0.350, kBrfDivisor = 1.0 / 0.9;

// ---- Tray layout, on the scalar type of the diameter ----------------------------------------------

Real side_fraction(Int np) { return np == 1 ? 0.1565 : (np == 2 ? 0.11 : 0.098); }
// Width fraction of the inner downcomer band of panel p (1-based p > 1), 0 when panel p has none.
Real band_fraction(Int np, Int p) {
  if (np == 2 && p == 2) return 0.094;
  if (np == 3 && (p == 2 || p == 3)) return 0.085;
  if (np == 4) return p == 3 ? 0.08 : (p == 2 || p == 4 ? 0.085 : 0.0);
  return 0.0;
}
// Area of the circular segment of height f D of a circle of unit diameter.
Real unit_segment(Real f) {
  const Real r = 0.5, h = std::clamp(f, 0.0, 1.0);
  return r * r * std::acos((r - h) / r) - (r - h) * std::sqrt(std::max(0.0, 2.0 * r * h - h * h));
}

template <class S>
struct TrayLayout {
  S acol, aact, g5, g6, wlen;
  S tops[4], weirs[4], paths[4];
};

template <class S>
TrayLayout<S> tray_layout(const S& d, Int np) {
  using kdx::ad::val;
  TrayLayout<S> t;
  if (!(val(d) > 0.0)) {
    for (S* v : {&t.acol, &t.aact, &t.g5, &t.g6, &t.wlen}) *v = S(0.0);
    for (int p = 0; p < 4; ++p) t.tops[p] = t.weirs[p] = t.paths[p] = S(0.0);
    return t;
  }
  const Real fs = side_fraction(np);
  Real fband = 0.0;
  for (Int p = 2; p <= np; ++p) fband += band_fraction(np, p);
  const S d2 = d * d;
  t.acol = 0.25 * kPi * d2;
  t.aact = (0.25 * kPi - 2.0 * unit_segment(fs) - fband) * d2;
  t.g5 = 0.5 * (t.acol - t.aact);
  t.wlen = 2.0 * std::sqrt(fs * (1.0 - fs)) * d;
  t.g6 = (1.0 - 2.0 * fs - fband) / static_cast<Real>(np) * d;
  for (Int p = 1; p <= 4; ++p) {
    const bool used = p <= np;
    t.tops[p - 1] = used ? (p == 1 ? fs : band_fraction(np, p)) * d : S(0.0);
    t.weirs[p - 1] = used ? t.wlen : S(0.0);
    t.paths[p - 1] = used ? t.g6 : S(0.0);
  }
  return t;
}

Int passes(Int np) { return np >= 1 && np <= 4 ? np : 1; }

}  // namespace

extern "C" void VT_PACKPARM(KDX_PACKPARM_PARAMS) {
  (void)sectype, (void)id2, (void)id3, (void)o43, (void)o44, (void)o50, (void)o52, (void)gp11, (void)gp13;
  zero({x1, x20, x2, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14, x15, x16, x17, x18, x19, x21});
  *x3 = 0.0, *g1 = 0.0;
  const Section s = locate(true, *sect, intv, realv);
  *mt = *ht = *ia = *hc = *gckey = imiss();
  *hseg = *diam = *pkarea = *eps = *dnom = *sigc = 0.0;
  std::fill(pkdata, pkdata + 20, 0.0);
  *hvgiven = *hlgiven = *pv = *pl = rmiss();
  *hvbasis = *hlbasis = 1;
  *first = *last = 0;
  *ptype = *pcode2 = *pcode4 = imiss();
  *pcode3 = 0;
  if (s.entry < 1) return;
  *first = s.ival(2267), *last = s.ival(2268);
  *ptype = s.ival(2359), *pcode2 = s.ival(2360), *pcode4 = s.ival(2362);
  // The packing's material (1 plastic): it picks the databank's data and Tsai's wetting factor.
  if (given(s.ival(2361))) *pcode3 = s.ival(2361);
  // Packed height of one stage: the section's packed height over its stages, else the HETP.
  const Int nst = given(*first) && given(*last) ? *last - *first + 1 : 0;
  const Real ht_sect = s.rval(2366);
  if (given(ht_sect) && ht_sect > 0.0 && nst >= 1)
    *hseg = ht_sect / static_cast<Real>(nst);
  else
    *hseg = s.rval_or(2367, 0.0);
  *diam = s.rval_or(2276, 0.0);
  // Packing data: the input's values, the databank's for the rest.
  Real area = s.rval(2364), voidf = s.rval(2365), c1 = s.rval(2376), c2 = s.rval(2377), c3 = s.rval(2378);
  Real psize = s.rval(2386), cl = s.rval(2384), cv = s.rval(2385);
  Real w[8] = {rmiss(), rmiss(), rmiss(), rmiss(), rmiss(), rmiss(), rmiss(), rmiss()};
  const Int material = s.ival(2361);
  const Real value = rmiss();
  TPSR_RETRPF(ptype, pcode2, &material, pcode4, &value, &area, &voidf, &c1, &c2, &c3, &w[0], &psize, &w[1], &w[2],
              &w[3], &w[4], &w[5], &cl, &cv, nullptr, &w[6]);
  Real record[11];
  std::fill(record, record + 11, rmiss());
  record[5] = s.rval(2388), record[6] = s.rval(2389), record[7] = s.rval(2390);
  VT_RTRSPP(ptype, pcode2, &material, pcode4, &w[0], record, &w[7]);
  auto or0 = [](Real v) { return given(v) ? v : 0.0; };
  *pkarea = or0(area), *eps = or0(voidf), *dnom = or0(psize);
  pkdata[0] = or0(c1), pkdata[1] = or0(c2), pkdata[2] = or0(c3), pkdata[3] = or0(cl), pkdata[4] = or0(cv);
  pkdata[5] = or0(record[5]), pkdata[6] = or0(record[6]), pkdata[7] = or0(record[7]), pkdata[10] = or0(record[10]);
  if (given(*ptype) && *ptype >= 100) pkdata[8] = kFse250, pkdata[9] = kBrfDivisor;
  // Words 12-14: Billet and Schultes' CS, CFl and Ch: the input's three (CS, CFL, CH) when it
  // gives them all, else the databank's where it has them (0 otherwise, which the Raschig forms
  // refuse).
  TPSR_BSCONST(ptype, pcode4, &pkdata[11], &pkdata[12], &pkdata[13]);
  if (const Real cs = s.rval(2391), cfl = s.rval(2392), ch = s.rval(2393);
      given(cs) && given(cfl) && given(ch) && cs > 0.0 && cfl > 0.0 && ch > 0.0)
    pkdata[11] = cs, pkdata[12] = cfl, pkdata[13] = ch;
  *sigc = critical_surface_tension(*ptype);
  given_holdup(s, 2336, 2334, 2332, *hvgiven, *hvbasis);
  given_holdup(s, 2337, 2335, 2333, *hlgiven, *hlbasis);
  *pv = s.rval(2382), *pl = s.rval(2383);
  // Correlation codes: the input's, else the packing's defaults.
  *mt = s.ival(2406), *ht = s.ival(2328), *ia = s.ival(2407), *hc = s.ival(2408);
  VT_PKCORRDEF(ptype, pcode2, mt, ht, ia, hc);
  // The input names the modified Tsai area 4 (MODIFIED-TSAI); the area correlations hold it as
  // 6, their 4 being the Raschig library's own area, which this engine cannot form.
  if (*ia == 4) *ia = 6;
  *gckey = s.ival(2409);
}

extern "C" void VT_PACKPAR2(const Int*, const Int*, const Int*, const Int*, const Int*, const Int*, Real*, Real* diam,
                            Real*, Word*, Real*, Real*, Real*, Real*, Real*, const Int*, Real* acol, Int*, Int*, Int*,
                            Int*, Word*, Word*) {
  *acol = *diam > 0.0 ? 0.25 * kPi * *diam * *diam : 0.0;
}

// The tray type of the k-th TRAY-RATE sentence (1 bubble caps, 2 sieve, 3 to 5 valves, 10
// custom), which the translation forms from the INTERNALS code (a valve named by its valve type
// there, codes 11 to 24, becomes its valve tray type): the default correlations and the
// correlations' tray-type rules go by it, as the input check does.
namespace {
Int rating_tray_type(Int k, const Int* intv, Int internals_code) {
  const Int count = intv[659 - 1], list = intv[617 - 1];
  if (given(count) && given(list) && k >= 1 && k <= count && list >= 1 && given(intv[list + k - 2]))
    return intv[list + k - 2];
  return internals_code;
}
}  // namespace

extern "C" void VT_TRAYPARM(KDX_TRAYPARM_PARAMS) {
  (void)sectype, (void)id2, (void)id3, (void)o38, (void)o39, (void)o45, (void)o47, (void)gp11, (void)gp13;
  zero(
      {x1, x20, x6, x22, x23, x9, x10, x11, x12, x13, x14, x15, x16, x17, x18, x19, x21, x26, x27, x28, x29, x30, x31});
  *x24 = 0.0;
  const Section s = locate(false, *sect, intv, realv);
  *mt = *ht = *ia = *hc = *gckey = *g2 = imiss();
  *npass = 1;
  *g1 = *diam = *g3 = *pitch = *fhole = *g4 = *x25 = *dctime = 0.0;
  *kf = 1.0;
  std::fill(tops, tops + 4, 0.0), std::fill(weirs, weirs + 4, 0.0), std::fill(paths, paths + 4, 0.0);
  *hvgiven = *hlgiven = rmiss();
  *hvbasis = *hlbasis = 1;
  *first = *last = 0;
  if (s.entry < 1) return;
  *first = s.ival(2267), *last = s.ival(2268);
  *g2 = rating_tray_type(*sect, intv, s.ival(2273));
  const Int np = s.ival(2275);
  *npass = given(np) ? passes(np) : 1;
  *diam = s.rval_or(2276, 0.0);
  *g3 = s.rval_or(2412, 0.6096);
  *g1 = s.rval_or(2298, 0.0127);
  *fhole = s.rval(2299);
  if (!(given(*fhole) && *fhole > 0.0 && *fhole < 1.0)) *fhole = 0.10;
  *pitch = s.rval(2347);
  if (!(given(*pitch) && *pitch > 0.0)) TPSR_HOLEPITCHDEF(g1, fhole, pitch);
  *x25 = s.rval_or(2317, 0.05);  // weir height, for the second part
  Real clear[4] = {s.rval(2318), rmiss(), rmiss(), rmiss()}, weir[4] = {*x25, *x25, *x25, *x25};
  const Int one = 1;
  TPSR_DC_CLEARANCE_DEF(&one, clear, weir);
  *g4 = clear[0];
  given_holdup(s, 2336, 2334, 2332, *hvgiven, *hvbasis);
  given_holdup(s, 2337, 2335, 2333, *hlgiven, *hlbasis);
  *mt = s.ival(2327), *ht = s.ival(2328), *ia = s.ival(2329), *hc = s.ival(2330);
  VT_TRCORRDEF(g2, mt, ht, ia, hc);
  *gckey = s.ival(2355);
}

extern "C" void VT_TRAYPAR2(KDX_TRAYPAR2_PARAMS) {
  (void)g2, (void)x24, (void)x23, (void)g4, (void)mt, (void)ht, (void)ia, (void)hc, (void)x9, (void)x13, (void)x26,
      (void)x27, (void)x28, (void)x29, (void)x30, (void)x31;
  const auto t = tray_layout<Real>(*diam, passes(*npass));
  *acol = t.acol, *aact = t.aact, *g5 = t.g5, *g6 = t.g6, *wlen = t.wlen, *hweir = *x25;
  for (int p = 0; p < 4; ++p) tops[p] = t.tops[p], weirs[p] = t.weirs[p], paths[p] = t.paths[p];
}

namespace ad = kdx::ad;

extern "C" void G_VT_PACKPAR2(Int& g_p_, Int&, Int&, Int&, Int&, Int&, Int&, Real&, Real& diam, Real* g_diam, Int&,
                              Real&, Word&, Real&, Real*, Int&, Real&, Real*, Real&, Real&, Int&, Real& acol,
                              Real* g_acol, Int&, Int&, Int&, Int&, Int&, Word&, Word&) {
  ad::DualScope scope(g_p_);
  const ad::Dual d = ad::seed(diam, g_diam);
  ad::store(diam > 0.0 ? 0.25 * kPi * d * d : ad::Dual(0.0), acol, g_acol);
}

extern "C" void G_VT_TRAYPAR2(Int& g_p_, Int&, Int& npass, Real& diam, Real* g_diam, Int&, Real* tops, Real* g_tops,
                              Int& ldg_tops, Real* weirs, Real* g_weirs, Int& ldg_weirs, Real* paths, Real* g_paths,
                              Int& ldg_paths, Real&, Real*, Int&, Word&, Real&, Int&, Int&, Int&, Int&, Real& acol,
                              Real* g_acol, Int&, Real& aact, Real* g_aact, Int&, Real& g5, Real* g_g5, Int&, Real& g6,
                              Real* g_g6, Int&, Real& x25, Real& wlen, Real* g_wlen, Int&, Real& hweir, Word&, Word&,
                              Word&, Word&, Word&, Word&, Word&, Word&) {
  ad::DualScope scope(g_p_);
  const auto t = tray_layout<ad::Dual>(ad::seed(diam, g_diam), passes(npass));
  ad::store(t.acol, acol, g_acol), ad::store(t.aact, aact, g_aact), ad::store(t.g5, g5, g_g5);
  ad::store(t.g6, g6, g_g6), ad::store(t.wlen, wlen, g_wlen);
  hweir = x25;
  for (int p = 0; p < 4; ++p) {
    ad::store(t.tops[p], tops[p], g_tops + p * ldg_tops);
    ad::store(t.weirs[p], weirs[p], g_weirs + p * ldg_weirs);
    ad::store(t.paths[p], paths[p], g_paths + p * ldg_paths);
  }
}
