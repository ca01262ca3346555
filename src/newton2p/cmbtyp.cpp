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
Real missing() { return DMS_RGLOB.r(dmsw::RMISS); }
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

// Part A: kinds.
void kinds(CmbtypOut& o, const Int* sstart, const Int* duty, const Int* lsd, const Int* vsd, const Int* ffc,
           const Int* effn, const Int* dstype, const Int* dsvar, const Int* vrtype, const Int* vrstage,
           const Int* efftarget, const Int* hycode, const Int* hyentry, const IVec& intv, const Int* w96) {
  const Int ns = TPSR_RD3X1.i(rd3x1::NSTG), nc = TPSR_RD3X1.i(rd3x1::NC), nct = KDXR_RDNSLD.i(words::NCTOT);
  const Int nf = TPSR_RDR3X1.i(rdr3x1::NFEED), nqi = KDXR_RDQSTM.i(words::NQIN), w5 = KDXR_RDR3X6.i(5);
  const Int last = sstart[ns] - 1;
  // A1-A4.
  for (Int p = 1; p <= last; ++p) o.k(p, 0);
  // The port unknowns exist in the stream mode alone; outside it these positions are the first
  // stage's and stay stage unknowns.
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
  // A5.
  if (KDXR_RDREA9.i(7) == 2) o.k(sstart[1] - 1, 3);
  // A6. The column specification pair.
  const Int pr = UU_KDXRC1.i(uurc1::PAIR);
  auto in = [&](std::initializer_list<Int> l) { return std::find(l.begin(), l.end(), pr) != l.end(); };
  auto set = [&](int w) { return flag(KDXR_RDREA9.i(w)); };
  const bool energy1 = duty != nullptr && flag(duty[0]), energyn = duty != nullptr && flag(duty[ns - 1]);
  if (pr <= 6) {
    if (set(28)) mark_block(o, 23, 14, 12, 3);
    else if (set(1)) mark_block(o, 1, 6, 1, 3);
  }
  if (pr >= 7 && pr <= 12) {
    if (set(29)) mark_block(o, 24, 14, 12, 3);
    else if (set(2)) mark_block(o, 2, 7, 2, 3);
  }
  if (in({1, 7, 13, 14, 15, 16, 17}) && set(3)) mark_block(o, 3, 8, 10, 3);
  if (in({2, 8, 13, 18}) && set(4)) mark_block(o, 4, 9, 3, 3);
  if (in({3, 9, 14, 18, 19, 20, 21}) && set(5)) mark_block(o, 5, 10, 11, 3);
  if (in({4, 10, 15, 19}) && set(6)) mark_block(o, 6, 11, 4, 3);
  if (in({5, 11, 16, 20, 22}) && w96 != nullptr && bit(w96[0]) && energy1) o.k(E(12), 3);
  if (in({6, 12, 17, 21, 22}) && w96 != nullptr && bit(w96[0]) && energyn) o.k(duty_position(duty, ns), 3);
  // A7-A10.
  if (set(10)) o.k(E(13), 3);
  if (set(11)) o.k(E(14), 3);
  if (set(12) || set(13)) o.k(E(15), 3);
  if (set(16)) {
    if (!bit(KDXR_RDIPKD.i(2))) {
      o.k(E(22), 3);
      for (Int m = 0; m < w5; ++m) o.k(E(15) + m, 3);
    } else {
      for (Int m = 0; m <= w5; ++m) o.k(E(22) + m, 3);
    }
  }
  if (set(15)) o.k(UU_KDXRC1.i(uurc1::SUBCOOL) == 1 ? E(17) : E(17) + 1, 3);
  if (set(18) && KDXR_KDXRC4.r(10) < missing()) o.k(E(18), 3);
  // A11-A12. Duties and side draws the user gives.
  if (ns > 2)
    for (Int s = 2; s <= UU_KDXRC1.i(uurc1::NSTGM1); ++s)
      if (duty != nullptr && flag(duty[s - 1]) && w96 != nullptr && bit(w96[s - 1])) o.k(duty_position(duty, s), 3);
  if (ns >= 2)
    for (Int s = 2; s <= ns; ++s) {
      if (lsd != nullptr && flag(lsd[s - 1])) o.k(draw_position(lsd, s, 10), 3);
      if (vsd != nullptr && flag(vsd[s - 1])) o.k(draw_position(vsd, s, 11), 3);
    }
  // A13. Design specifications in the system.
  if (bit(KDXR_RDREA8.i(rdrea8::SIMULT)) && dstype != nullptr) {
    const Int at = intv(2192);
    Int next = E(16);
    for (Int i = 1; i <= KDXR_KDXC32.i(kdxc32::NSPEC); ++i) {
      if (at < 1 || intv(at + i - 1) != 1) continue;
      const Int t = dstype[i - 1];
      if (dsvar != nullptr && design_unknown(t, dsvar[i - 1])) o.k(next++, 3);
      if (t < 9 || t > 47) continue;
      auto any = [&](std::initializer_list<Int> l) { return std::find(l.begin(), l.end(), t) != l.end(); };
      if (any({10, 31, 37, 43})) { if (set(2)) mark_block(o, 2, 7, 2, 3); }
      else if (any({11, 32, 38, 44})) { if (set(4)) mark_block(o, 4, 9, 3, 3); }
      else if (any({12, 33, 39, 45})) { if (set(6)) mark_block(o, 6, 11, 4, 3); }
      else if (any({13, 34, 40, 46})) { if (set(3)) mark_block(o, 3, 8, 10, 3); }
      else if (any({14, 35, 41, 47})) { if (set(5)) mark_block(o, 5, 10, 11, 3); }
      else if (t == 15) { if (energy1) o.k(E(12), 3); }
      else if (t == 16) { if (energyn) o.k(duty_position(duty, ns), 3); }
      else if (t >= 17 && t <= 29) { }
      else if (set(1)) mark_block(o, 1, 6, 1, 3);
    }
  }
  // A14. Manipulated variables.
  const Int vat = intv(2217);
  for (Int i = 1; i <= KDXR_KDXC32.i(kdxc32::NVARY) && vrtype != nullptr; ++i) {
    if (vat < 1 || intv(vat + i - 1) != 1) continue;
    Int u = vrtype[i - 1];
    if (u == 64 || u == 65) u = 15;
    if (u == 66 || u == 67) u = 16;
    const Int s = vrstage != nullptr ? vrstage[i - 1] : 0;
    auto any = [&](std::initializer_list<Int> l) { return std::find(l.begin(), l.end(), u) != l.end(); };
    if (u < 1 || u > 53) continue;
    if (any({1, 41, 43, 45})) { if (s >= 2 && s <= ns && lsd && flag(lsd[s - 1])) o.k(draw_position(lsd, s, 10), 2); }
    else if (any({2, 42, 44, 46})) { if (s >= 2 && s <= ns && vsd && flag(vsd[s - 1])) o.k(draw_position(vsd, s, 11), 2); }
    else if (any({3, 4})) { if (s >= 1 && s <= ns && duty && flag(duty[s - 1])) o.k(duty_position(duty, s), 2); }
    else if (any({6, 21, 28, 35})) { if (set(3)) mark_block(o, 3, 8, 10, 2); }
    else if (any({7, 22, 29, 36})) { if (set(5)) mark_block(o, 5, 10, 11, 2); }
    else if (any({8, 23, 30, 37})) { if (set(4)) mark_block(o, 4, 9, 3, 2); }
    else if (any({9, 24, 31, 38})) { if (set(6)) mark_block(o, 6, 11, 4, 2); }
    else if (any({10, 15, 25, 32, 39})) {
      if (set(28)) mark_block(o, 23, 14, 12, 2);
      else if (set(1)) mark_block(o, 1, 6, 1, 2);
    } else if (any({11, 16, 26, 33, 40})) {
      if (set(29)) mark_block(o, 24, 14, 12, 2);
      else if (set(2)) mark_block(o, 2, 7, 2, 2);
    } else if (u == 12) { if (energy1) o.k(E(12), 2); }
    else if (u == 13) { if (energyn) o.k(duty_position(duty, ns), 2); }
    else if (u == 14) { if (set(18)) o.k(E(18), 2); }
    else if (u == 17) { if (s >= 1) o.k((s - 1) * (nc + 5) + 1, 0); }
    else if (u == 53) {
      const Int st = efftarget != nullptr ? efftarget[i - 1] : 0;
      if (st >= 1 && st <= ns && effn != nullptr && effn[st - 1] > 0) o.k(efficiency_start(sstart, ffc, effn, st), 2);
    }
  }
  // A15. Sizing and hydraulics.
  if (KDXR_RDR3X6.i(15) > 0) {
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
}

// The scale of a ratio block: cached in DU_RDREA4, else from stage 1 (top) or stage N (bottom).
Real ratio_scale(bool top, const Int* ids, const Real* x, const Real* y, const Real* lt, const Real* vt,
                 const Real* fl) {
  Real& cache = DU_RDREA4.r(top ? 16 : 17);
  if (cache < missing()) return cache;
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

}  // namespace

void CMBTYP(Int& nvar, Int* rxcnt, Int*, Int* rxset, Int* fs1, Int* fs2, Int* excl, Int* complist, Real* fl, Real*,
            Real* x, Real* y, Real* lt, Real* vt, Int* dstype, Int* dsbasis, Int* vrtype, Int* vrstage, Int* efftarget,
            Int* duty, Int* lsdbas, Int* lsd, Int* vsdbas, Int* vsd, Int* ffc, Int* ffcode, Int* effn, Int* effflag,
            Int* effstage, Int* effcomp, Int* dsvar, Real* dsvalue, Real* dsscale, Int* sstart, Int* w96,
            Int* fflash, Word* fshort, Int* hycode, Int* hycount, Int* hyflag, Int* hyentry, IVec intv, Int* xkind,
            Int* xtype, Real* xfac, Real* hyreal, Int* hold20, Real*, Real*, Int* hold23, Real*, Real*, RVec realv) {
  const Int ns = TPSR_RD3X1.i(rd3x1::NSTG), nc = TPSR_RD3X1.i(rd3x1::NC), nct = KDXR_RDNSLD.i(words::NCTOT), nsol = KDXR_RDNSLD.i(words::NSOLID);
  const Int nf = TPSR_RDR3X1.i(rdr3x1::NFEED), np = TPSR_RDR3X1.i(rdr3x1::NPROD), nqi = KDXR_RDQSTM.i(words::NQIN),
            nqo = KDXR_RDQSTM.i(words::NQOUT);
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP), w5 = KDXR_RDR3X6.i(5);
  if (sstart == nullptr || xkind == nullptr || xtype == nullptr || xfac == nullptr || nvar < 1) return;
  const Real sf = DU_RDREA4.r(3), sh = DU_RDREA4.r(4), st = 1.0 / DU_RDREA4.r(5), sp = DU_RDREA4.r(15);
  const Real sv = DU_RDREA4.r(18);
  const bool eo = bit(UU_STEXTR.i(stextr::EO)), frac = bit(KDXR_RDREA8.i(rdrea8::FRACTIONS)), fw = bit(UU_KDXC12.i(uufw::FWON));
  auto w9 = [](int w) { return KDXR_RDREA9.i(w); };
  auto set = [&](int w) { return flag(w9(w)); };
  CmbtypOut o;
  o.nvar = nvar, o.kind = xkind, o.type = xtype, o.fac = xfac;

  kinds(o, sstart, duty, lsd, vsd, ffc, effn, dstype, dsvar, vrtype, vrstage, efftarget, hycode, hyentry, intv, w96);

  // B1. Ports of the streams.
  auto stream = [&] {
    if (frac) {
      o.put(1, 11, sf), o.put(1, 22, st), o.put(1, 20, sp), o.put(1, 39, sh), o.put(1, 43, sv), o.put(nc, 85, 1.0);
    } else {
      o.put(nct + 1, 11, sf), o.put(1, 39, sh), o.put(1, 20, sp);
    }
  };
  if (eo) {
    for (Int k = 0; k < nf; ++k) stream();
    o.put(nqi, 13, sf * sh);
    for (Int k = 0; k < np; ++k) stream();
    o.put(nqo, 13, sf * sh);
    if (bit(KDXR_RDREA8.i(rdrea8::FEED_FLASH)))
      for (Int k = 1; k <= nf; ++k) {
        if (fflash == nullptr || !bit(fflash[k - 1])) continue;
        Int m = (fshort != nullptr && bit(fshort[k - 1].i)) ? 3 : 2 * nc + 1;
        if (fw) ++m;
        o.put(m, 44, 1.0), o.put(2, 39, sh), o.put(1, 22, st), o.put(1, 20, sp);
      }
  }
  // B2. The stage blocks.
  for (Int s = 1; s <= ns; ++s) {
    o.pos = sstart[s - 1] - 1;
    o.put(KDXR_RDRFRM.i(rdrfrm::NB1), 11, 1.0);
    if (s == 1 && fw) o.put(1, 11, 1.0);
    o.put(KDXR_RDRFRM.i(rdrfrm::NBV), 11, 1.0);
    o.put(nsol, 11, 1.0);
    if (rxset != nullptr && rxcnt != nullptr && rxset[s - 1] > 0) {
      const Int r = rxset[s - 1];
      o.put(rxcnt[7 * (r - 1)] + rxcnt[7 * (r - 1) + 1], 44, 1.0);
    }
    o.put(1, 22, st);
    if (bit(UU_KDXEFF.i(4))) o.put(1, 22, st);
    if (set(16)) o.put(1, 20, sp);
    if (s < ns) o.put(1, 44, 1.0);
    if (s > 1) o.put(1, 44, 1.0);
    if (effn != nullptr && effn[s - 1] > 0 && complist != nullptr)
      for (Int i = 1; i <= nc; ++i) {
        const Int c = complist[i - 1], at = (s - 1) * ncomp + c - 1;
        if (c >= 1 && effflag && effstage && effcomp && effflag[at] != 0 && effstage[at] == s && effcomp[at] == c)
          o.put(1, 44, 1.0);
      }
    if (bit(KDXR_RDREA8.i(rdrea8::FEED_VARY)) && excl != nullptr && !bit(excl[s - 1]))
      for (Int k = 1; k <= nf; ++k) {
        const Int stage = (fs1 != nullptr && fs1[k - 1] != 0) ? fs1[k - 1] : (fs2 != nullptr ? fs2[k - 1] : 0);
        if (ffcode != nullptr && ffcode[k - 1] != 0 && stage == s) o.put(1, 44, 1.0);
      }
    if (s == 1 && flag(w9(7))) o.put(1, 44, 1.0);
  }
  o.pos = sstart[ns] - 1;
  // B3. The column-level unknowns.
  if (eo) {
    if (set(8)) o.put(ns, 11, sf);
    if (set(9)) o.put(ns, 11, sf);
    for (Int s = 1; s <= ns; ++s)
      if (lsd != nullptr && flag(lsd[s - 1])) o.put(1, basis_type(lsdbas ? lsdbas[s - 1] : 0), sf);
    for (Int s = 1; s <= ns; ++s)
      if (vsd != nullptr && flag(vsd[s - 1])) o.put(1, basis_type(vsdbas ? vsdbas[s - 1] : 0), sf);
    for (Int s = 1; s <= ns; ++s)
      if (duty != nullptr && flag(duty[s - 1])) o.put(1, 13, sf * sh);
    auto flows = [&](int cw, int bw) {
      const Int n = count(cw);
      for (Int i = 1; i <= n; ++i) o.put(1, basis_type(n == 1 ? KDXR_RDIBAS.i(bw) : w9(24 + i)), sf);
    };
    if (set(1)) flows(6, 1);
    if (set(2)) flows(7, 2);
    if (set(3)) o.put(count(8), 44, ratio_scale(true, complist, x, y, lt, vt, fl));
    if (set(4)) o.put(count(9), basis_type(KDXR_RDIBAS.i(3)), sf);
    if (set(5)) o.put(count(10), 44, ratio_scale(false, complist, x, y, lt, vt, fl));
    if (set(6)) o.put(count(11), basis_type(KDXR_RDIBAS.i(4)), sf);
    if (set(28)) o.put(count(14), 44, 1.0);
    if (set(29)) o.put(count(14), 44, 1.0);
    if (set(18)) o.put(1, 22, st);
    if (set(10)) o.put(1, 20, sp);
    // One unknown holds the drop below stage 2, whichever of words 12 and 13 names it.
    if (set(11)) o.put(1, 75, sp);
    if (set(12) || set(13)) o.put(1, 75, sp);
    if (set(16)) o.put(w5 + 1, 20, sp), o.put(w5, 75, sp);
    if (set(15)) {
      o.put(1, 22, st), o.put(1, 31, st);
      if (UU_KDXRC1.i(uurc1::SUBCOOL) >= 1) o.put(1, 13, sf * sh);
    }
    if (w9(30) != 0) o.put(1, 13, sf * sh);
    if (set(17)) o.put(nf, 75, sp);
    if (bit(KDXR_RDREA8.i(rdrea8::SIMULT)) && dstype != nullptr) {
      const Int at = intv(2192), nspec = KDXR_KDXC32.i(kdxc32::NSPEC);
      const auto vec = [nspec](Real* p) { return p != nullptr && nspec > 0 ? RVec(p, nspec) : RVec(); };
      const RVec working_scales = property_scales(vec(dsscale), vec(dsvalue));
      for (Int i = 1; i <= nspec; ++i) {
        if (at < 1 || intv(at + i - 1) != 1) continue;
        const Int t = dstype[i - 1], v = dsvar != nullptr ? dsvar[i - 1] : 0;
        if (!design_unknown(t, v)) continue;
        if (t == 1 || t == 18 || t == 19 || t == 26) o.put(1, 85, 1.0);
        else if (t == 3 || t == 22 || t == 23 || t == 28) o.put(1, 9 + (dsbasis ? dsbasis[i - 1] : 0), sf);
        else if (t == 5) o.put(1, 22, st);
        else if (t >= 6 && t <= 8) {
          o.put(1, 0, working_scales.size() >= i ? working_scales(i) : 1.0);
        } else {
          o.put(1, 44, 1.0);
        }
      }
    }
  }
  // B4. Sizing and hydraulics.
  if (KDXR_RDR3X6.i(15) > 0) {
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
        if (hyreal != nullptr && hyreal[s - 1] < missing()) o.put(1, 51, 1.0);
        o.put(1, 44, 1.0);
      }
      if (c == 6) o.put(1, 44, 1.0);
    }
  }
  // B5. The hold-up unknowns.
  HLDVR1(o.pos, intv, hold20, nullptr, nullptr, hold23, nullptr, nullptr, xkind, xtype, xfac, realv);
}

}  // namespace kdx
