// CMBTYP: the attributes of every unknown of the two-phase Newton system for an engine that solves
// the flowsheet itself: a kind code (0 stage unknown, 1 port or efficiency unknown, 2 free
// column-level unknown, 3 column-level unknown the user fixes), a quantity-type code and the
// factor that turns the unknown into its quantity in the model's units.
// Inputs: the column lists of the dispatcher's request 8 (contract order), the stage starts and
// the column-level group positions (KDXR_RDEXT2) the dimensions left, the reference scales of
// DU_RDREA4. Outputs: xkind, xtype, xfac (NVAR entries); the cached ratio scales (DU_RDREA4 words
// 16 and 17) with the ratio in its basis; scales of design-specification unknowns of types 6 to 8
// that held the missing marker. Status: none. Kept state: none (the running position is local).
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/props/pputl.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/layout.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "src/shared/hldvar.h"
#include "src/shared/property_scales.h"
#include "src/records/words.h"

namespace kdx {
namespace {

bool bit(Int w) { return (w & 1) != 0; }
bool flag(Int w) { return w == -1 || w == 2; }  // a switch of KDXR_RDREA9 that makes an unknown
// A design specification holds an unknown when its type has an equation of its own and its code
// makes one.
bool design_unknown(Int type, Int code) { return type >= 1 && type <= 29 && !(type >= 9 && type <= 17) && flag(code); }
Int basis_type(Int b) { return b == 0 ? 11 : b == 1 ? 10 : 12; }

struct CmbtypOut {
  Int nvar = 0;
  Int* kind = nullptr;
  Int* type = nullptr;
  Real* fac = nullptr;
  Int pos = 0;  // the running position of part B
  void k(Int at, Int code) const {
    if (at >= 1 && at <= nvar) kind[at - 1] = code;
  }
  Int kget(Int at) const { return (at >= 1 && at <= nvar) ? kind[at - 1] : 0; }
  void put(Int n, Int t, Real f) {
    for (Int m = 0; m < n; ++m) {
      ++pos;
      if (pos >= 1 && pos <= nvar) type[pos - 1] = t, fac[pos - 1] = f;
    }
  }
};

Int E(int w) { return KDXR_RDEXT2.i(w); }
Int count(int w) { return KDXR_RDR3X6.i(w); }

// A column-specification block: its unknown at B, or at B + basis when it holds several.
void mark_block(const CmbtypOut& o, int e, int cword, int bword, Int code) {
  const Int c = count(cword);
  o.k(c == 1 ? E(e) : E(e) + KDXR_RDIBAS.i(bword), code);
}

// The stage's duty unknown: the energy code of the stages before it counted from E12.
Int duty_position(const Int* duty, Int s) {
  Int at = E(12) - 1;
  for (Int j = 1; j <= s; ++j)
    if (duty != nullptr && flag(duty[j - 1])) ++at;
  return at;
}

Int draw_position(const Int* code, Int s, int e) {
  Int at = E(e) - 1;
  for (Int j = 1; j <= s; ++j)
    if (code != nullptr && flag(code[j - 1])) ++at;
  return at;
}

// The first efficiency unknown of stage s (its count e in the list at KDXR_RDINDX word 51).
Int efficiency_start(const Int* sstart, const Int* ffc, const Int* effn, Int s) {
  const Int e = effn != nullptr ? effn[s - 1] : 0;
  Int at = sstart[s] - (ffc != nullptr ? ffc[s - 1] : 0) - e;
  if (s == 1 && flag(KDXR_RDREA9.i(7))) --at;
  return at;
}

// A switch of KDXR_RDREA9 that makes an unknown.
bool cmbtyp_on(int w) { return flag(KDXR_RDREA9.i(w)); }
bool cmbtyp_one_of(Int v, std::initializer_list<Int> l) { return std::find(l.begin(), l.end(), v) != l.end(); }
// Stage s's energy code makes a duty unknown.
bool energy_unknown(const Int* duty, Int s) { return duty != nullptr && flag(duty[s - 1]); }

// Kinds A1-A4: stage unknowns, then the port and efficiency unknowns, then the free column-level
// ones. The port unknowns exist in the stream mode alone; outside it these positions are the first
// stage's and stay stage unknowns.
void default_kinds(CmbtypOut& o, const Int* sstart, const Int* ffc, const Int* effn) {
  const Int ns = TPSR_RD3X1.i(rd3x1::NSTG), nc = TPSR_RD3X1.i(rd3x1::NC), nct = KDXR_RDNSLD.i(words::NCTOT);
  const Int nf = TPSR_RDR3X1.i(rdr3x1::NFEED), nqi = KDXR_RDQSTM.i(words::NQIN);
  const Int last = sstart[ns] - 1;
  for (Int p = 1; p <= last; ++p) o.k(p, 0);
  const Int per = bit(KDXR_RDREA8.i(rdrea8::FRACTIONS)) ? nc + 5 : nct + 3;
  if (bit(UU_STEXTR.i(stextr::EO)))
    for (Int p = 1; p <= nqi + nf * per; ++p) o.k(p, 1);
  for (Int s = 1; s <= ns; ++s) {
    const Int e = effn != nullptr ? effn[s - 1] : 0;
    if (e <= 0) continue;
    const Int at = efficiency_start(sstart, ffc, effn, s);
    for (Int m = 0; m < e; ++m) o.k(at + m, 1);
  }
  for (Int p = last + 1; p <= o.nvar; ++p) o.k(p, 2);
}

// Kinds A5-A6: the distillate vapour fraction and the column specification pair the user fixes.
void specification_pair_kinds(CmbtypOut& o, const Int* sstart, const Int* duty, const Int* w96) {
  const Int ns = TPSR_RD3X1.i(rd3x1::NSTG);
  if (KDXR_RDREA9.i(7) == 2) o.k(sstart[1] - 1, 3);
  const Int pr = UU_KDXRC1.i(uurc1::PAIR);
  const bool energy1 = energy_unknown(duty, 1), energyn = energy_unknown(duty, ns);
  if (pr <= 6) {
    if (cmbtyp_on(28)) mark_block(o, 23, 14, 12, 3);
    else if (cmbtyp_on(1)) mark_block(o, 1, 6, 1, 3);
  }
  if (pr >= 7 && pr <= 12) {
    if (cmbtyp_on(29)) mark_block(o, 24, 14, 12, 3);
    else if (cmbtyp_on(2)) mark_block(o, 2, 7, 2, 3);
  }
  if (cmbtyp_one_of(pr, {1, 7, 13, 14, 15, 16, 17}) && cmbtyp_on(3)) mark_block(o, 3, 8, 10, 3);
  if (cmbtyp_one_of(pr, {2, 8, 13, 18}) && cmbtyp_on(4)) mark_block(o, 4, 9, 3, 3);
  if (cmbtyp_one_of(pr, {3, 9, 14, 18, 19, 20, 21}) && cmbtyp_on(5)) mark_block(o, 5, 10, 11, 3);
  if (cmbtyp_one_of(pr, {4, 10, 15, 19}) && cmbtyp_on(6)) mark_block(o, 6, 11, 4, 3);
  if (cmbtyp_one_of(pr, {5, 11, 16, 20, 22}) && w96 != nullptr && bit(w96[0]) && energy1) o.k(E(12), 3);
  if (cmbtyp_one_of(pr, {6, 12, 17, 21, 22}) && w96 != nullptr && bit(w96[0]) && energyn)
    o.k(duty_position(duty, ns), 3);
}

// Kinds A7-A12: the pressures, subcooling and column-level quantities the user fixes, and the
// duties and side draws the user gives.
void fixed_quantity_kinds(CmbtypOut& o, const Int* duty, const Int* lsd, const Int* vsd, const Int* w96) {
  const Int ns = TPSR_RD3X1.i(rd3x1::NSTG), w5 = KDXR_RDR3X6.i(5);
  if (cmbtyp_on(10)) o.k(E(13), 3);
  if (cmbtyp_on(11)) o.k(E(14), 3);
  if (cmbtyp_on(12) || cmbtyp_on(13)) o.k(E(15), 3);
  if (cmbtyp_on(16)) {
    if (!bit(KDXR_RDIPKD.i(2))) {
      o.k(E(22), 3);
      for (Int m = 0; m < w5; ++m) o.k(E(15) + m, 3);
    } else {
      for (Int m = 0; m <= w5; ++m) o.k(E(22) + m, 3);
    }
  }
  if (cmbtyp_on(15)) o.k(UU_KDXRC1.i(uurc1::SUBCOOL) == 1 ? E(17) : E(17) + 1, 3);
  if (cmbtyp_on(18) && dms::given(KDXR_KDXRC4.r(10))) o.k(E(18), 3);
  if (ns > 2)
    for (Int s = 2; s <= UU_KDXRC1.i(uurc1::NSTGM1); ++s)
      if (energy_unknown(duty, s) && w96 != nullptr && bit(w96[s - 1])) o.k(duty_position(duty, s), 3);
  if (ns >= 2)
    for (Int s = 2; s <= ns; ++s) {
      if (lsd != nullptr && flag(lsd[s - 1])) o.k(draw_position(lsd, s, 10), 3);
      if (vsd != nullptr && flag(vsd[s - 1])) o.k(draw_position(vsd, s, 11), 3);
    }
}

// Kinds A13: the design specifications in the system fix their own unknown and the column
// quantity their type names.
void design_spec_kinds(CmbtypOut& o, const Int* duty, const Int* dstype, const Int* dsvar, const IVec& intv) {
  if (!bit(KDXR_RDREA8.i(rdrea8::SIMULT)) || dstype == nullptr) return;
  const Int ns = TPSR_RD3X1.i(rd3x1::NSTG);
  const Int at = intv(2192);
  Int next = E(16);
  for (Int i = 1; i <= KDXR_KDXC32.i(kdxc32::NSPEC); ++i) {
    if (at < 1 || intv(at + i - 1) != 1) continue;
    const Int t = dstype[i - 1];
    if (dsvar != nullptr && design_unknown(t, dsvar[i - 1])) o.k(next++, 3);
    if (t < 9 || t > 47) continue;
    if (cmbtyp_one_of(t, {10, 31, 37, 43})) { if (cmbtyp_on(2)) mark_block(o, 2, 7, 2, 3); }
    else if (cmbtyp_one_of(t, {11, 32, 38, 44})) { if (cmbtyp_on(4)) mark_block(o, 4, 9, 3, 3); }
    else if (cmbtyp_one_of(t, {12, 33, 39, 45})) { if (cmbtyp_on(6)) mark_block(o, 6, 11, 4, 3); }
    else if (cmbtyp_one_of(t, {13, 34, 40, 46})) { if (cmbtyp_on(3)) mark_block(o, 3, 8, 10, 3); }
    else if (cmbtyp_one_of(t, {14, 35, 41, 47})) { if (cmbtyp_on(5)) mark_block(o, 5, 10, 11, 3); }
    else if (t == 15) { if (energy_unknown(duty, 1)) o.k(E(12), 3); }
    else if (t == 16) { if (energy_unknown(duty, ns)) o.k(duty_position(duty, ns), 3); }
    else if (t >= 17 && t <= 29) { }
    else if (cmbtyp_on(1)) mark_block(o, 1, 6, 1, 3);
  }
}

// Kinds A14: the unknown a manipulated variable varies is free again (a stage temperature a
// stage unknown).
void manipulated_kinds(CmbtypOut& o, const Int* sstart, const Int* duty, const Int* lsd, const Int* vsd,
                       const Int* ffc, const Int* effn, const Int* vrtype, const Int* vrstage, const Int* efftarget,
                       const IVec& intv) {
  const Int ns = TPSR_RD3X1.i(rd3x1::NSTG), nc = TPSR_RD3X1.i(rd3x1::NC);
  const bool energy1 = energy_unknown(duty, 1), energyn = energy_unknown(duty, ns);
  const Int vat = intv(2217);
  for (Int i = 1; i <= KDXR_KDXC32.i(kdxc32::NVARY) && vrtype != nullptr; ++i) {
    if (vat < 1 || intv(vat + i - 1) != 1) continue;
    Int u = vrtype[i - 1];
    if (u == 64 || u == 65) u = 15;
    if (u == 66 || u == 67) u = 16;
    const Int s = vrstage != nullptr ? vrstage[i - 1] : 0;
    if (u < 1 || u > 53) continue;
    if (cmbtyp_one_of(u, {1, 41, 43, 45})) {
      if (s >= 2 && s <= ns && lsd && flag(lsd[s - 1])) o.k(draw_position(lsd, s, 10), 2);
    } else if (cmbtyp_one_of(u, {2, 42, 44, 46})) {
      if (s >= 2 && s <= ns && vsd && flag(vsd[s - 1])) o.k(draw_position(vsd, s, 11), 2);
    } else if (cmbtyp_one_of(u, {3, 4})) {
      if (s >= 1 && s <= ns && duty && flag(duty[s - 1])) o.k(duty_position(duty, s), 2);
    }
    else if (cmbtyp_one_of(u, {6, 21, 28, 35})) { if (cmbtyp_on(3)) mark_block(o, 3, 8, 10, 2); }
    else if (cmbtyp_one_of(u, {7, 22, 29, 36})) { if (cmbtyp_on(5)) mark_block(o, 5, 10, 11, 2); }
    else if (cmbtyp_one_of(u, {8, 23, 30, 37})) { if (cmbtyp_on(4)) mark_block(o, 4, 9, 3, 2); }
    else if (cmbtyp_one_of(u, {9, 24, 31, 38})) { if (cmbtyp_on(6)) mark_block(o, 6, 11, 4, 2); }
    else if (cmbtyp_one_of(u, {10, 15, 25, 32, 39})) {
      if (cmbtyp_on(28)) mark_block(o, 23, 14, 12, 2);
      else if (cmbtyp_on(1)) mark_block(o, 1, 6, 1, 2);
    } else if (cmbtyp_one_of(u, {11, 16, 26, 33, 40})) {
      if (cmbtyp_on(29)) mark_block(o, 24, 14, 12, 2);
      else if (cmbtyp_on(2)) mark_block(o, 2, 7, 2, 2);
    } else if (u == 12) { if (energy1) o.k(E(12), 2); }
    else if (u == 13) { if (energyn) o.k(duty_position(duty, ns), 2); }
    else if (u == 14) { if (cmbtyp_on(18)) o.k(E(18), 2); }
    else if (u == 17) { if (s >= 1) o.k((s - 1) * (nc + 5) + 1, 0); }
    else if (u == 53) {
      const Int st = efftarget != nullptr ? efftarget[i - 1] : 0;
      if (st >= 1 && st <= ns && effn != nullptr && effn[st - 1] > 0) o.k(efficiency_start(sstart, ffc, effn, st), 2);
    }
  }
}

// Kinds A15: the sizing and hydraulic unknowns, as the sizing mode fixes or frees them.
void sizing_kinds(CmbtypOut& o, const Int* hycode, const Int* hyentry, const IVec& intv) {
  if (KDXR_RDR3X6.i(15) <= 0) return;
  const Int ns = TPSR_RD3X1.i(rd3x1::NSTG), w5 = KDXR_RDR3X6.i(5);
  const Int kk = bit(KDXR_RDIPKD.i(2)) ? 1 : 2;
  for (Int s = 1; s <= ns && hycode != nullptr && hyentry != nullptr; ++s)
    if (hycode[s - 1] > 1 && hyentry[s - 1] > 0) o.k(E(15) + hyentry[s - 1] - 1, kk);
  const bool bset = bit(KDXR_RDIPKD.i(2));
  const Int w36 = intv(36);
  if (!bset && w36 == 2) {
    o.k(E(22), 2), o.k(E(22) + w5, 3);
  } else if (bset) {
    bool on = false;
    if (w36 == 2) {
      for (Int i = w5; i >= 1; --i) {
        on = on || o.kget(E(15) + i - 1) == 1;
        if (on) o.k(E(22) + i - 1, 2), o.k(E(15) + i - 1, o.kget(E(15) + i - 1) + 1);
      }
    } else {
      for (Int i = 1; i <= w5; ++i) {
        on = on || o.kget(E(15) + i - 1) == 1;
        if (on) o.k(E(22) + i, 0), o.k(E(15) + i - 1, o.kget(E(15) + i - 1) + 1);
      }
    }
  }
  const struct { int cword, lword, start, per; } groups[] = {{17, 68, 26, 3}, {21, 64, 25, 7}, {16, 80, 29, 4},
                                                             {20, 77, 28, 3}};
  for (const auto& g : groups) {
    const Int n = KDXR_RDTPSR.i(g.cword), at = KDXR_RDTPSR.i(g.lword);
    Int p = E(g.start);
    for (Int i = 1; i <= n; ++i) {
      if (at < 1 || intv(at + i - 1) != 1) continue;
      for (Int m = 0; m < g.per; ++m) o.k(p++, 3);
    }
  }
}

// The scale of a ratio block: cached in DU_RDREA4, else from stage 1 (top) or stage N (bottom).
Real ratio_scale(bool top, const Int* ids, const Real* x, const Real* y, const Real* lt, const Real* vt,
                 const Real* fl) {
  Real& cache = DU_RDREA4.r(top ? 16 : 17);
  if (dms::given(cache)) return cache;
  const Int ns = TPSR_RD3X1.i(rd3x1::NSTG), nc = TPSR_RD3X1.i(rd3x1::NC), j = top ? 1 : ns;
  const Int b = KDXR_RDIBAS.i(top ? 10 : 11);
  const Real L = lt[j - 1], V = vt[j - 1], f = top ? fl[0] : 1.0;
  Real ml = 1.0, mv = 1.0;
  if (b != 0) {
    Int n = nc;
    const Int row = top ? 0 : (ns - 1) * DMS_NCOMP.i(dmsw::NCOMP);
    ml = b == 1 ? PPUTL_AVEMW(&n, ids, x + row) : PPUTL_AVEVL(&n, ids, x + row);
    mv = b == 1 ? PPUTL_AVEMW(&n, ids, y + row) : PPUTL_AVEVL(&n, ids, y + row);
  }
  Real r = 0.0;
  if (top) {
    const Real den = mv * V + (f - 1.0) * ml * L;
    r = den != 0.0 ? ml * L / den : 0.0;
    (b == 0 ? KDXR_KDXRC4.r(kdxrc4::RR) : KDXR_RDRBAS.r(b == 1 ? 11 : 12)) = r;
  } else {
    r = L != 0.0 ? mv * V / (ml * L) : 0.0;
    (b == 0 ? KDXR_KDXRC4.r(kdxrc4::BR) : KDXR_RDRBAS.r(b == 1 ? 13 : 14)) = r;
  }
  cache = std::max(r, 0.01);
  return cache;
}

// The reference scales of DU_RDREA4 the factors are made of: flow, enthalpy, temperature (its
// inverse), pressure and volume.
struct CmbtypScales {
  Real sf, sh, st, sp, sv;
};
CmbtypScales cmbtyp_scales() {
  return {DU_RDREA4.r(3), DU_RDREA4.r(4), 1.0 / DU_RDREA4.r(5), DU_RDREA4.r(15), DU_RDREA4.r(18)};
}

// One stream's port unknowns: its flow (per component, or total and fractions), temperature,
// pressure and enthalpy.
void stream_port(CmbtypOut& o, const CmbtypScales& k) {
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), nct = KDXR_RDNSLD.i(words::NCTOT);
  if (bit(KDXR_RDREA8.i(rdrea8::FRACTIONS))) {
    o.put(1, 11, k.sf), o.put(1, 22, k.st), o.put(1, 20, k.sp), o.put(1, 39, k.sh), o.put(1, 43, k.sv),
        o.put(nc, 85, 1.0);
  } else {
    o.put(nct + 1, 11, k.sf), o.put(1, 39, k.sh), o.put(1, 20, k.sp);
  }
}

// B1 (equation-oriented mode): the ports of the feeds, the inlet heat streams, the products, the
// outlet heat streams and the feed flashes.
void port_attributes(CmbtypOut& o, const CmbtypScales& k, const Int* fflash, const Word* fshort) {
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), nf = TPSR_RDR3X1.i(rdr3x1::NFEED), np = TPSR_RDR3X1.i(rdr3x1::NPROD);
  const Int nqi = KDXR_RDQSTM.i(words::NQIN), nqo = KDXR_RDQSTM.i(words::NQOUT);
  const bool fw = bit(UU_KDXC12.i(uufw::FWON));
  for (Int m = 0; m < nf; ++m) stream_port(o, k);
  o.put(nqi, 13, k.sf * k.sh);
  for (Int m = 0; m < np; ++m) stream_port(o, k);
  o.put(nqo, 13, k.sf * k.sh);
  if (bit(KDXR_RDREA8.i(rdrea8::FEED_FLASH)))
    for (Int f = 1; f <= nf; ++f) {
      if (fflash == nullptr || !bit(fflash[f - 1])) continue;
      Int m = (fshort != nullptr && bit(fshort[f - 1].i)) ? 3 : 2 * nc + 1;
      if (fw) ++m;
      o.put(m, 44, 1.0), o.put(2, 39, k.sh), o.put(1, 22, k.st), o.put(1, 20, k.sp);
    }
}

// The stage lists B2 reads.
struct CmbtypStageLists {
  const Int *rxcnt, *rxset, *fs1, *fs2, *excl, *complist, *ffcode, *effn, *effflag, *effstage, *effcomp;
};

// B2: each stage's block from its start: flows, solids, reaction extents, temperatures, pressure,
// the draw factors, efficiencies and varied feed fractions.
void stage_attributes(CmbtypOut& o, const CmbtypScales& k, const Int* sstart, const CmbtypStageLists& a) {
  const Int ns = TPSR_RD3X1.i(rd3x1::NSTG), nc = TPSR_RD3X1.i(rd3x1::NC), nsol = KDXR_RDNSLD.i(words::NSOLID);
  const Int nf = TPSR_RDR3X1.i(rdr3x1::NFEED), ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  const bool fw = bit(UU_KDXC12.i(uufw::FWON));
  for (Int s = 1; s <= ns; ++s) {
    o.pos = sstart[s - 1] - 1;
    o.put(KDXR_RDRFRM.i(rdrfrm::NB1), 11, 1.0);
    if (s == 1 && fw) o.put(1, 11, 1.0);
    o.put(KDXR_RDRFRM.i(rdrfrm::NBV), 11, 1.0);
    o.put(nsol, 11, 1.0);
    if (a.rxset != nullptr && a.rxcnt != nullptr && a.rxset[s - 1] > 0) {
      const Int r = a.rxset[s - 1];
      o.put(a.rxcnt[7 * (r - 1)] + a.rxcnt[7 * (r - 1) + 1], 44, 1.0);
    }
    o.put(1, 22, k.st);
    if (bit(UU_KDXEFF.i(4))) o.put(1, 22, k.st);
    if (cmbtyp_on(16)) o.put(1, 20, k.sp);
    if (s < ns) o.put(1, 44, 1.0);
    if (s > 1) o.put(1, 44, 1.0);
    if (a.effn != nullptr && a.effn[s - 1] > 0 && a.complist != nullptr)
      for (Int i = 1; i <= nc; ++i) {
        const Int c = a.complist[i - 1], at = (s - 1) * ncomp + c - 1;
        if (c >= 1 && a.effflag && a.effstage && a.effcomp && a.effflag[at] != 0 && a.effstage[at] == s &&
            a.effcomp[at] == c)
          o.put(1, 44, 1.0);
      }
    if (bit(KDXR_RDREA8.i(rdrea8::FEED_VARY)) && a.excl != nullptr && !bit(a.excl[s - 1]))
      for (Int f = 1; f <= nf; ++f) {
        const Int stage = (a.fs1 != nullptr && a.fs1[f - 1] != 0) ? a.fs1[f - 1] : (a.fs2 != nullptr ? a.fs2[f - 1] : 0);
        if (a.ffcode != nullptr && a.ffcode[f - 1] != 0 && stage == s) o.put(1, 44, 1.0);
      }
    if (s == 1 && flag(KDXR_RDREA9.i(7))) o.put(1, 44, 1.0);
  }
  o.pos = sstart[ns] - 1;
}

// The arrays B3 reads: draws, duties, the end stages' profiles (for the ratio scales) and the
// design specifications.
struct CmbtypColumnLists {
  const Int *lsd, *lsdbas, *vsd, *vsdbas, *duty, *complist;
  const Real *x, *y, *lt, *vt, *fl;
  const Int *dstype, *dsbasis, *dsvar;
  Real *dsvalue, *dsscale;
};

// B3, the design specifications' unknowns: a purity or recovery is a fraction, a flow takes its
// basis, a temperature its scale, a property the working scale of its specification.
void design_spec_attributes(CmbtypOut& o, const CmbtypScales& k, const CmbtypColumnLists& a, const IVec& intv) {
  if (!bit(KDXR_RDREA8.i(rdrea8::SIMULT)) || a.dstype == nullptr) return;
  const Int at = intv(2192), nspec = KDXR_KDXC32.i(kdxc32::NSPEC);
  const auto vec = [nspec](Real* p) { return p != nullptr && nspec > 0 ? RVec(p, nspec) : RVec(); };
  const RVec working_scales = property_scales(vec(a.dsscale), vec(a.dsvalue));
  for (Int i = 1; i <= nspec; ++i) {
    if (at < 1 || intv(at + i - 1) != 1) continue;
    const Int t = a.dstype[i - 1], v = a.dsvar != nullptr ? a.dsvar[i - 1] : 0;
    if (!design_unknown(t, v)) continue;
    if (t == 1 || t == 18 || t == 19 || t == 26) o.put(1, 85, 1.0);
    else if (t == 3 || t == 22 || t == 23 || t == 28) o.put(1, 9 + (a.dsbasis ? a.dsbasis[i - 1] : 0), k.sf);
    else if (t == 5) o.put(1, 22, k.st);
    else if (t >= 6 && t <= 8) {
      o.put(1, 0, working_scales.size() >= i ? working_scales(i) : 1.0);
    } else {
      o.put(1, 44, 1.0);
    }
  }
}

// B3 (equation-oriented mode): the column-level unknowns, in the order of their groups.
void column_attributes(CmbtypOut& o, const CmbtypScales& k, const CmbtypColumnLists& a, const IVec& intv) {
  const Int ns = TPSR_RD3X1.i(rd3x1::NSTG), nf = TPSR_RDR3X1.i(rdr3x1::NFEED), w5 = KDXR_RDR3X6.i(5);
  const Real sf = k.sf, sh = k.sh, st = k.st, sp = k.sp;
  if (cmbtyp_on(8)) o.put(ns, 11, sf);
  if (cmbtyp_on(9)) o.put(ns, 11, sf);
  for (Int s = 1; s <= ns; ++s)
    if (a.lsd != nullptr && flag(a.lsd[s - 1])) o.put(1, basis_type(a.lsdbas ? a.lsdbas[s - 1] : 0), sf);
  for (Int s = 1; s <= ns; ++s)
    if (a.vsd != nullptr && flag(a.vsd[s - 1])) o.put(1, basis_type(a.vsdbas ? a.vsdbas[s - 1] : 0), sf);
  for (Int s = 1; s <= ns; ++s)
    if (a.duty != nullptr && flag(a.duty[s - 1])) o.put(1, 13, sf * sh);
  auto flows = [&](int cw, int bw) {
    const Int n = count(cw);
    for (Int i = 1; i <= n; ++i) o.put(1, basis_type(n == 1 ? KDXR_RDIBAS.i(bw) : KDXR_RDREA9.i(24 + i)), sf);
  };
  if (cmbtyp_on(1)) flows(6, 1);
  if (cmbtyp_on(2)) flows(7, 2);
  if (cmbtyp_on(3)) o.put(count(8), 44, ratio_scale(true, a.complist, a.x, a.y, a.lt, a.vt, a.fl));
  if (cmbtyp_on(4)) o.put(count(9), basis_type(KDXR_RDIBAS.i(3)), sf);
  if (cmbtyp_on(5)) o.put(count(10), 44, ratio_scale(false, a.complist, a.x, a.y, a.lt, a.vt, a.fl));
  if (cmbtyp_on(6)) o.put(count(11), basis_type(KDXR_RDIBAS.i(4)), sf);
  if (cmbtyp_on(28)) o.put(count(14), 44, 1.0);
  if (cmbtyp_on(29)) o.put(count(14), 44, 1.0);
  if (cmbtyp_on(18)) o.put(1, 22, st);
  if (cmbtyp_on(10)) o.put(1, 20, sp);
  // One unknown holds the drop below stage 2, whichever of words 12 and 13 names it.
  if (cmbtyp_on(11)) o.put(1, 75, sp);
  if (cmbtyp_on(12) || cmbtyp_on(13)) o.put(1, 75, sp);
  if (cmbtyp_on(16)) o.put(w5 + 1, 20, sp), o.put(w5, 75, sp);
  if (cmbtyp_on(15)) {
    o.put(1, 22, st), o.put(1, 31, st);
    if (UU_KDXRC1.i(uurc1::SUBCOOL) >= 1) o.put(1, 13, sf * sh);
  }
  if (KDXR_RDREA9.i(30) != 0) o.put(1, 13, sf * sh);
  if (cmbtyp_on(17)) o.put(nf, 75, sp);
  design_spec_attributes(o, k, a, intv);
}

// B4 (both modes): the sizing groups' unknowns, then each hydraulic stage's.
void sizing_attributes(CmbtypOut& o, const CmbtypScales& k, const Int* hycode, const Int* hycount, const Int* hyflag,
                       const Real* hyreal, const IVec& intv) {
  if (KDXR_RDR3X6.i(15) <= 0) return;
  const Int ns = TPSR_RD3X1.i(rd3x1::NSTG);
  const Real sf = k.sf, sh = k.sh, st = k.st, sp = k.sp;
  const Real s19 = DU_RDREA4.r(19), s20 = DU_RDREA4.r(20), s21 = DU_RDREA4.r(21), s22 = DU_RDREA4.r(22);
  const struct { int cword, lword; } groups[] = {{17, 68}, {21, 64}, {16, 80}, {20, 77}};
  for (int g = 0; g < 4; ++g) {
    const Int n = KDXR_RDTPSR.i(groups[g].cword), at = KDXR_RDTPSR.i(groups[g].lword);
    for (Int i = 1; i <= n; ++i) {
      if (at < 1 || intv(at + i - 1) != 1) continue;
      if (g == 0) o.put(1, 17, 1.0), o.put(1, 44, 1.0), o.put(1, 17, 1.0);
      if (g == 1)
        o.put(1, 17, 1.0), o.put(2, 44, 1.0), o.put(1, 17, 1.0), o.put(1, 78, 1.0), o.put(2, 44, 1.0);
      if (g == 2) o.put(3, 44, 1.0), o.put(1, 17, 1.0);
      if (g == 3) o.put(3, 44, 1.0);
    }
  }
  for (Int s = 1; s <= ns && hycode != nullptr; ++s) {
    const Int c = hycode[s - 1];
    if (c <= 1) continue;
    if (hyflag != nullptr && hyflag[s - 1] != 0) o.put(KDXR_RDREA6.i(rdrea6::NCVAP), 11, sf);
    o.put(1, 10, sf), o.put(1, 12, sf), o.put(1, 22, st), o.put(1, 20, sp), o.put(1, 39, sh), o.put(1, 44, 1.0);
    o.put(1, 3, s19), o.put(1, 26, s20), o.put(1, 10, sf), o.put(1, 12, sf), o.put(1, 44, 1.0);
    o.put(1, 3, s19), o.put(1, 26, s20), o.put(1, 21, s21), o.put(2, 44, 1.0), o.put(1, 75, sp);
    if (c == 4) o.put(1, 75, sp), o.put(1, 17, s22);
    if ((c == 3 || c == 4) && hycount != nullptr)
      for (Int m = 0; m < hycount[s - 1]; ++m)
        o.put(1, 44, 1.0), o.put(1, 75, sp), o.put(2, 17, 1.0), o.put(1, 25, 1.0), o.put(1, 44, 1.0);
    if (c == 2 || c == 5) {
      // The held liquid is in kmol: the unit table's mole hold-up (27 is its volume).
      if (hyreal != nullptr && dms::given(hyreal[s - 1])) o.put(1, 51, 1.0);
      o.put(1, 44, 1.0);
    }
    if (c == 6) o.put(1, 44, 1.0);
  }
}

}  // namespace

void CMBTYP(Int& nvar, Int* rxcnt, Int*, Int* rxset, Int* fs1, Int* fs2, Int* excl, Int* complist, Real* fl, Real*,
            Real* x, Real* y, Real* lt, Real* vt, Int* dstype, Int* dsbasis, Int* vrtype, Int* vrstage, Int* efftarget,
            Int* duty, Int* lsdbas, Int* lsd, Int* vsdbas, Int* vsd, Int* ffc, Int* ffcode, Int* effn, Int* effflag,
            Int* effstage, Int* effcomp, Int* dsvar, Real* dsvalue, Real* dsscale, Int* sstart, Int* w96,
            Int* fflash, Word* fshort, Int* hycode, Int* hycount, Int* hyflag, Int* hyentry, IVec intv, Int* xkind,
            Int* xtype, Real* xfac, Real* hyreal, Int* hold20, Real*, Real*, Int* hold23, Real*, Real*, RVec realv) {
  if (sstart == nullptr || xkind == nullptr || xtype == nullptr || xfac == nullptr || nvar < 1) return;
  CmbtypOut o;
  o.nvar = nvar, o.kind = xkind, o.type = xtype, o.fac = xfac;
  // The kinds (A1-A15).
  default_kinds(o, sstart, ffc, effn);
  specification_pair_kinds(o, sstart, duty, w96);
  fixed_quantity_kinds(o, duty, lsd, vsd, w96);
  design_spec_kinds(o, duty, dstype, dsvar, intv);
  manipulated_kinds(o, sstart, duty, lsd, vsd, ffc, effn, vrtype, vrstage, efftarget, intv);
  sizing_kinds(o, hycode, hyentry, intv);
  // The types and factors, position by position (B1-B5).
  const CmbtypScales k = cmbtyp_scales();
  const bool eo = bit(UU_STEXTR.i(stextr::EO));
  if (eo) port_attributes(o, k, fflash, fshort);
  stage_attributes(o, k, sstart,
                   {.rxcnt = rxcnt, .rxset = rxset, .fs1 = fs1, .fs2 = fs2, .excl = excl, .complist = complist,
                    .ffcode = ffcode, .effn = effn, .effflag = effflag, .effstage = effstage, .effcomp = effcomp});
  if (eo)
    column_attributes(o, k,
                      {.lsd = lsd, .lsdbas = lsdbas, .vsd = vsd, .vsdbas = vsdbas, .duty = duty, .complist = complist,
                       .x = x, .y = y, .lt = lt, .vt = vt, .fl = fl, .dstype = dstype, .dsbasis = dsbasis,
                       .dsvar = dsvar, .dsvalue = dsvalue, .dsscale = dsscale},
                      intv);
  sizing_attributes(o, k, hycode, hycount, hyflag, hyreal, intv);
  // B5. The hold-up unknowns.
  HLDVR1(o.pos, intv, hold20, nullptr, nullptr, hold23, nullptr, nullptr, xkind, xtype, xfac, realv);
}

}  // namespace kdx
