// VTF_RD3MAN: the close of a rate-based calculation. The solved profiles become the quantities
// the user specified or let vary: the duties of the positions whose duty is a result (from their
// energy balances), the column quantities the system solved as manipulated variables, the
// pumparound results, and the final value of every manipulated variable, tested against its
// bounds.
//
// In:     the located arrays (ManArrays); rd3x1::NC, NSTG, NSTGD, NENTRY; rdr3x1::NFEED, NPA, PAREAL,
//         PAWORDS, PUMPAROUNDS; rdr3x6::TOP, REFLUX_TO, BOTTOM and KDXR_RDR3X6 words 12, 13;
//         KDXR_RDREA9 1-6; KDXR_RDIBAS 1-4, 10, 11; KDXR_KDXRC5 word 9; rdltrb::BOTTOM_ITEM;
//         rdr3x4::BOTTOM_LOOP; kdxc17::BOTTOM; uurc1::SUBCOOL.
// Out:    the feed-enthalpy and duty profiles, KDXR_RDRMOL 2-9, 11, 12, KDXR_RDRBAS 1-8, 11-14,
//         the pumparound records, the copies of the draw fractions, uufw::TSUB and QSUB, the final
//         values.
// Status: word 7 of UU_KDXRC1 := kManipulatedOutOfBoundsWarning when an active manipulated variable lies outside its
//         bounds, unless it already holds a failure. The driver calls this only after a solve that ended
//         well: a failed solve's profiles are not a column, and its status stands.
// Kept:   none. A ratio whose divisor is 0 keeps its last value (a dry draw is no error).
#include <algorithm>
#include <string>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/numerics/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/ratebased/ratebased.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "src/shared/weights.h"
#include "src/shared/block_status.h"

namespace kdx {
namespace {

constexpr Real kRatioFloor = 1.0e-30;

// Entry k of an array the column may not have (heat losses, interfacial heat): 0 without it.
Real opt(const RVec& v, Int k) { return k >= 1 && k <= v.size() ? v(k) : 0.0; }

struct Column {
  const ManArrays& a;
  Int nc, n, s, np, nf, npa, nreal, nint;
  Int w1, w2, w3;   // distillate, reflux and bottoms positions
  Int r;            // the reboiler's position
  Int nb;           // the position whose second vapour stream is the boil-up
  Real f;           // the small floor

  static Int first(const IVec& ptr, Int k) { return ptr(k) < ptr(k + 1) ? ptr(k) : 0; }
  static Int second(const IVec& ptr, Int k) { return ptr(k) + 1 < ptr(k + 1) ? ptr(k) + 1 : 0; }
  static Real frac(const RVec& f, Int e) { return e > 0 ? f(e) : 0.0; }
  Real a1(Int k) const { return frac(a.lfrac, first(a.lptr, k)); }
  Real a2(Int k) const { return frac(a.lfrac, second(a.lptr, k)); }
  Real b1(Int k) const { return frac(a.vfrac, first(a.vptr, k)); }
  Real b2(Int k) const { return frac(a.vfrac, second(a.vptr, k)); }
  // Whether position k's second liquid stream goes to position `to`.
  bool second_to(Int k, Int to) const {
    const Int e = second(a.lptr, k);
    return e > 0 && a.ldest(e) == to;
  }
  // Mass (basis 1) or standard-volume (other) sum over the column list of an nc-column.
  Real sum(Int basis, const RMat& m, Int k) const {
    const Int* idx = a.comps.data();
    return basis == 1 ? RDMWSM(nc, idx, &m(1, k)) : RDVLSM(nc, idx, &m(1, k));
  }
  // Liquid and vapour flows of position k in a basis: 0 mole, 1 mass, other standard volume.
  Real lflow(Int basis, Int k) const { return basis == 0 ? a.l(k) : sum(basis, a.xl, k); }
  Real vflow(Int basis, Int k) const { return basis == 0 ? a.v(k) : sum(basis, a.yv, k); }

  Real distillate(Int b) const { return a1(w1) * lflow(b, w1) + b1(1) * vflow(b, 1); }
  Real bottoms(Int b) const { return a1(w3) * lflow(b, w3); }
  // The reflux of the column quantities: none when the second stream goes elsewhere.
  Real reflux(Int b) const { return second_to(w1, w2) ? a2(w1) * lflow(b, w1) : 0.0; }
  // The vapour entering the bottom section: over the vapour inflows of the stage above it.
  Real vapour_in(Int b) const {
    const Int code = UU_KDXC17.i(kdxc17::BOTTOM);
    const Int c = code == 3 || code == 6 ? n - 2 : n - 1;
    Real vb = 0.0;
    if (c < 1) return vb;
    for (Int e = a.viptr(c); e < a.viptr(c + 1); ++e) vb += a.vfrac(a.vient(e)) * vflow(b, a.visrc(e));
    return vb;
  }
  // The sum over the feed-ratio lists of F z, weighted by the basis.
  Real feed_sum(Int b) const {
    Real t = 0.0;
    for (Int jf = 1; jf <= a.ratio_feeds.size(); ++jf) {
      const Int j = a.ratio_feeds(jf);
      for (Int ic = 1; ic <= a.ratio_comps.size(); ++ic) {
        const Int i = a.ratio_comps(ic);
        const Real w = b == 0 ? 1.0 : b == 1 ? CMPMW(a.comps(i)) : CMPVLS(a.comps(i));
        t += a.feedflow(j) * a.feedz(i, j) * w;
      }
    }
    return t;
  }
  bool position(Int k) const { return k >= 1 && k <= np; }
  bool rate_stage(Int k) const { return position(k) && k <= a.rateflag.size() && (a.rateflag(k) & 1) != 0; }
};

// Step 1: the feed enthalpy entering each position; the vapour part of a feed to a rate-based
// stage enters its vapour film, not the liquid whose balance gives the duty.
void feed_enthalpy(const Column& c) {
  const ManArrays& a = c.a;
  for (Int k = 1; k <= c.np; ++k) a.efeed(k) = 0.0;
  for (Int i = 1; i <= c.nf; ++i) {
    const Real v = std::clamp(a.feedvf(i), 0.0, 1.0), f = a.feedflow(i);
    const Int d = a.feed1(i), e = a.feed2(i);
    if (c.position(d)) a.efeed(d) += (1.0 - v) * a.hfl(i) * f;
    if (c.position(e) && !c.rate_stage(e)) a.efeed(e) += v * a.hfv(i) * f;
  }
}

// Step 2: the duty of every position whose duty is not imposed, from its energy balance.
void duties(const Column& c) {
  const ManArrays& a = c.a;
  for (Int k = 1; k <= c.np; ++k) {
    if (a.dutyflag(k) > 0) continue;
    Real q = a.l(k) * a.hl(k) - a.efeed(k);
    for (Int e = a.liptr(k); e < a.liptr(k + 1); ++e) q -= a.lfrac(a.lient(e)) * a.l(a.lisrc(e)) * a.hl(a.lisrc(e));
    if (c.rate_stage(k)) {
      q -= opt(a.w, k);
      if (k <= c.n) q -= opt(a.u1, k);
    } else {
      q += a.v(k) * a.hv(k);
      if (k <= c.n) q -= opt(a.u1, k) + opt(a.u2, k);
      for (Int e = a.viptr(k); e < a.viptr(k + 1); ++e)
        q -= a.vfrac(a.vient(e)) * a.v(a.visrc(e)) * a.hv(a.visrc(e));
    }
    a.q(k) = q;
    if (a.dutyflag(k) < 0) {
      if (k == 1) KDXR_RDRMOL.r(8) = q;
      if (k == c.r) KDXR_RDRMOL.r(9) = q;
    }
  }
}

// The word a column quantity goes to in its basis: mole, mass, standard volume.
Real& quantity(Int basis, int mole, int mass, int volume) {
  return basis == 0 ? KDXR_RDRMOL.r(mole) : basis == 1 ? KDXR_RDRBAS.r(mass) : KDXR_RDRBAS.r(volume);
}

// Step 3: the column quantities the system solved as manipulated variables.
void column_quantities(const Column& c) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS), ftot = KDXR_KDXRC5.r(9);
  const auto manipulated = [](int w) { return KDXR_RDREA9.i(w) < 0; };
  if (manipulated(1)) {
    const Int b = KDXR_RDIBAS.i(1);
    const Real d = c.distillate(b);
    quantity(b, 6, 1, 2) = d;
    if (dms::below_marker(KDXR_RDRMOL.r(11), miss) && ftot != 0.0) KDXR_RDRMOL.r(11) = d / ftot;
  }
  if (manipulated(2)) {
    const Int b = KDXR_RDIBAS.i(2);
    const Real bt = c.bottoms(b);
    quantity(b, 7, 3, 4) = bt;
    if (dms::below_marker(KDXR_RDRMOL.r(12), miss) && ftot != 0.0) KDXR_RDRMOL.r(12) = bt / ftot;
  }
  if (manipulated(3)) {
    const Int b = KDXR_RDIBAS.i(10);
    quantity(b, 2, 11, 12) = c.reflux(b) / std::max(kRatioFloor, c.distillate(b));
  }
  if (manipulated(4)) {
    const Int b = KDXR_RDIBAS.i(3);
    quantity(b, 4, 5, 6) = c.reflux(b);
  }
  if (manipulated(5)) {
    const Int b = KDXR_RDIBAS.i(11);
    if (const Real bt = c.bottoms(b); bt != 0.0) quantity(b, 3, 13, 14) = c.vapour_in(b) / bt;
  }
  if (manipulated(6)) {
    const Int b = KDXR_RDIBAS.i(4);
    quantity(b, 5, 7, 8) = c.vapour_in(b);
  }
}

// Step 4: the results of the pumparounds whose values the system solved for.
void pumparounds(const Column& c) {
  const ManArrays& a = c.a;
  for (Int j = 1; j <= c.npa; ++j) {
    const Int k = c.s + j;
    if (!c.position(k)) break;
    Real* J = &a.pareal((j - 1) * c.nreal + 1);
    const auto I = [&](Int w) { return a.paint((j - 1) * c.nint + w); };
    if (a.dutyflag(k) < 0) J[1] = a.q(k);
    if (I(3) < 0) {
      const Int b = I(2);
      J[0] = c.a2(k) * c.lflow(b, k) + c.b2(k) * c.vflow(b, k);
    }
    if (a.pacode(j) > 1 && I(4) < 0 && a.l(k) + a.v(k) > 0.0) J[2] = a.v(k) / (a.l(k) + a.v(k));
    if (I(5) < 0) J[3] = a.tl(k);
    if (I(6) < 0) J[3] = a.tl(k) - a.tl(a.paref(j));
  }
}

// Step 5: the draw fractions kept, and the last position handed over.
void copies(const Column& c) {
  const ManArrays& a = c.a;
  for (Int e = 1; e < a.lptr(c.np + 1); ++e) a.lfrac2(e) = a.lfrac(e);
  for (Int e = 1; e < a.vptr(c.np + 1); ++e) a.vfrac2(e) = a.vfrac(e);
  if (UU_KDXRC1.i(uurc1::SUBCOOL) > 0 && a.xlast.size() >= c.nc) {
    UU_KDXC10.r(uufw::TSUB) = a.tl(c.np);
    UU_KDXC10.r(uufw::QSUB) = a.q(c.np);
    for (Int i = 1; i <= c.nc; ++i) a.xlast(i) = a.x(i, c.np);
  }
}

// Step 6: the final value of manipulated variable i; false when its type computes nothing.
bool final_value(const Column& c, Int i, Real& out) {
  const ManArrays& a = c.a;
  const Int t = a.type(i), g = a.target(i);
  const Int pp = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1;  // the reboiler's pumparound record
  const auto mw = [&](const RMat& m, Int k) { return RDMWSM(c.nc, a.comps.data(), &m(1, k)); };
  const auto vl = [&](const RMat& m, Int k) { return RDVLSM(c.nc, a.comps.data(), &m(1, k)); };
  const auto record = [&](Int j, Int w) -> bool {
    if (j < 1 || j > c.npa) return false;
    out = a.pareal((j - 1) * c.nreal + w);
    return true;
  };
  const bool at = c.position(g);
  const Int basis = (t >= 27 && t <= 33) || t == 64 || t == 66 ? 1 : (t >= 34 && t <= 40) || t == 65 || t == 67 ? 2 : 0;
  switch (t) {
    case 1: case 41: if (!at) return false; out = a.ld(g); return true;
    case 2: case 42: if (!at) return false; out = a.vd(g); return true;
    case 43: if (!at) return false; out = a.ld(g) * mw(a.x, g); return true;
    case 44: if (!at) return false; out = a.vd(g) * mw(a.y, g); return true;
    case 45: if (!at) return false; out = a.ld(g) * vl(a.x, g); return true;
    case 46: if (!at) return false; out = a.vd(g) * vl(a.y, g); return true;
    case 3: if (!at) return false; out = a.q(g); return true;
    case 4:
      if (!at) return false;
      out = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) && g == c.n && c.position(c.r) ? a.q(c.r) : a.q(g);
      return true;
    case 5: case 20: case 27: case 34:
      out = c.b1(1) * c.vflow(basis, 1) / std::max(c.f, c.distillate(basis));
      return true;
    case 6: case 21: case 28: case 35:  // the reflux stream whatever its destination
      out = c.a2(c.w1) * c.lflow(basis, c.w1) / std::max(c.f, c.distillate(basis));
      return true;
    case 7: case 22: case 29: case 36:
      out = c.b2(c.nb) * c.vflow(basis, c.nb) / std::max(c.f, c.bottoms(basis));
      return true;
    case 8: case 23: case 30: case 37: out = c.a2(c.w1) * c.lflow(basis, c.w1); return true;
    case 9: case 24: case 31: case 38: out = c.b2(c.nb) * c.vflow(basis, c.nb); return true;
    case 10: case 25: case 32: case 39: out = c.distillate(basis); return true;
    case 11: case 26: case 33: case 40: out = c.bottoms(basis); return true;
    case 12: out = a.q(1); return true;
    case 13: if (!c.position(c.r)) return false; out = a.q(c.r); return true;
    case 14: out = a.tl(1); return true;
    case 15: case 64: case 65: out = c.distillate(basis) / std::max(c.f, c.feed_sum(basis)); return true;
    case 16: case 66: case 67: out = c.bottoms(basis) / std::max(c.f, c.feed_sum(basis)); return true;
    case 17: if (g < 1 || g > c.nf) return false; out = a.feedflow(g); return true;
    case 47: return record(pp, 4);
    case 48: return record(pp, 5);
    case 49: return record(pp, 3);
    case 50: case 51: case 52: return record(pp, 1);
    case 56: case 57: case 58: return record(g, 1);
    case 59: return record(g, 2);
    case 60: return record(g, 4);
    case 61: return record(g, 5);
    case 62: return record(g, 3);
    default: return false;  // 18, 19, 53-55, 63: the entry stays as it was
  }
}

std::string vary_line(Int i, Real value, Real lo, Real up) {
  return kIndent + fmt::I(i, 4) + std::string(8, ' ') + fmt::G(value, 12, 5) + "   " + fmt::G(lo, 12, 5) + "   " +
         fmt::G(up, 12, 5);
}

// Steps 6 to 8: final values, bounds, and the warning with its table.
void final_values(const Column& c) {
  const ManArrays& a = c.a;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int m = a.type.size();
  Int outside = 0;
  for (Int i = 1; i <= m; ++i) {
    const Int t = a.type(i);
    if (t < 1 || t > 67) continue;
    Real value = opt(a.final, i);
    if (final_value(c, i, value) && i <= a.final.size()) a.final(i) = value;
    if (i > a.active.size() || a.active(i) != 1) continue;
    const Real lo = i <= a.lower.size() ? a.lower(i) : miss, up = i <= a.upper.size() ? a.upper(i) : miss;
    if ((dms::below_marker(lo, miss) && value < lo) || (dms::below_marker(up, miss) && value > up)) ++outside;
  }
  if (outside == 0) return;
  // A failure already standing is the run's answer; the bounds add their warning only.
  if (UU_KDXRC1.i(uurc1::STATUS) == 0) UU_KDXRC1.i(uurc1::STATUS) = kManipulatedOutOfBoundsWarning;
  const Name8 name = name8("VTF_RD3MAN");
  Int level = 3, number = 5, lw = block_level(), zero = 0, two = 2;
  if (DMS_IRRCHK(name.w, &level, &number, &lw, &DMS_GLOBAL.i(dmsw::IMISS), &zero, &zero, &two) == 0) return;
  set_errout(1, kIndent + "DESIGN SPEC IS NOT SATISFIED BECAUSE ONE OR MORE MANIPULATED");
  set_errout(2, kIndent + "VARIABLE VIOLATED ITS BOUND.");
  if (ZMTH_KDXRC3.i(15) >= 4) {
    history("");
    history(kIndent + "RESULTS FOR MANIPULATED VARIABLES:");
    history(kIndent + "VARIABLE     FINAL VALUE    LOWER BOUND    UPPER BOUND");
    for (Int i = 1; i <= m; ++i)
      history(vary_line(i, opt(a.final, i), i <= a.lower.size() ? a.lower(i) : miss,
                        i <= a.upper.size() ? a.upper(i) : miss));
  }
  Int lines = 2;
  DMS_ERRPRT(&lines);
}


}  // namespace

void vtf_rd3man(const ManArrays& a) {
  Column c{a,
           TPSR_RD3X1.i(rd3x1::NC),
           TPSR_RD3X1.i(rd3x1::NSTG),
           TPSR_RD3X1.i(rd3x1::NSTGD),
           TPSR_RD3X1.i(rd3x1::NENTRY),
           TPSR_RDR3X1.i(rdr3x1::NFEED),
           TPSR_RDR3X1.i(rdr3x1::NPA),
           TPSR_RDR3X1.i(rdr3x1::PAREAL),
           TPSR_RDR3X1.i(rdr3x1::PAWORDS),
           KDXR_RDR3X6.i(1),
           KDXR_RDR3X6.i(2),
           KDXR_RDR3X6.i(3),
           0,
           0,
           DMS_RGLOB.r(dmsw::FLOOR)};
  const Int bottom = TPSR_RD3X1.i(rd3x1::NSTGD) + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1;
  c.r = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) ? bottom : c.n;
  c.nb = KDXR_RDLTRB.on(1) ? bottom : c.n;
  feed_enthalpy(c);
  duties(c);
  column_quantities(c);
  pumparounds(c);
  copies(c);
  final_values(c);
}

void VTF_RD3MAN(VtDriverArgs& d) {
  // The profiles of a failed solve are its last iterate, not a column: nothing is worked out
  // from them, and the failure stays the status of the pass.
  if (UU_KDXRC1.i(uurc1::STATUS) != 0) return;
  const VtArrays at{d};
  const auto ix = [](int w) { return KDXR_RDINDX.i(w); };
  const auto vt = [](int w) { return VT_VTIDX1.i(w); };
  const auto wk = [](int w) { return KDXR_RDWORK.i(w); };
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), np = TPSR_RD3X1.i(rd3x1::NENTRY), m = KDXR_KDXC32.i(kdxc32::NVARY);
  const Int nf = TPSR_RDR3X1.i(rdr3x1::NFEED), nctot = KDXR_RDNSLD.i(words::NCTOT), nrec = TPSR_RDR3X1.i(rdr3x1::NPA);
  ManArrays a;
  a.comps = at.in(ix(rdindx::COMPS), nc);
  a.ld = at.rwk(KDXR_RDWRK2.i(rdwrk2::U), np), a.vd = at.rwk(KDXR_RDWRK2.i(rdwrk2::W), np);
  a.l = VtArrays::view(d.lflow, np), a.v = VtArrays::view(d.vflow, np);
  a.q = VtArrays::view(d.q, np);
  a.dutyflag = at.in(ix(48), np);
  a.hl = at.rwk(wk(rdwork::HL1), np), a.hv = at.rwk(wk(rdwork::HV), np), a.tl = VtArrays::view(d.tl, np);
  a.final = at.rv(ix(64), m);
  a.type = at.in(ix(29), m), a.target = at.iwk(wk(rdwork::VARY_LOC), m);
  a.feedflow = at.rwk(wk(rdwork::FEEDF), nf), a.feedvf = at.rwk(UU_KDXC15.i(3), nf);
  a.feed1 = at.iwk(UU_KDXC15.i(1), nf), a.feed2 = at.iwk(UU_KDXC15.i(2), nf);
  a.feedz = at.rmat(at.rwk(wk(rdwork::ZFEED), nctot * nf), nctot);
  a.efeed = at.rwk(wk(rdwork::HFEED), np);
  a.hfl = at.rwk(UU_KDXC15.i(5), nf), a.hfv = at.rwk(UU_KDXC15.i(6), nf);
  a.ratio_feeds = at.iwk(KDXR_RDWRK2.i(rdwrk2::RATIO_FEEDS), KDXR_RDR3X6.i(12));
  a.ratio_comps = at.iwk(KDXR_RDWRK2.i(rdwrk2::RATIO_COMPS), KDXR_RDR3X6.i(13));
  a.lptr = at.iwk(wk(rdwork::OUT1_START), np + 1), a.vptr = at.iwk(wk(rdwork::OUTV_START), np + 1);
  const Int nld = routed_count(a.lptr), nvd = routed_count(a.vptr);
  a.ldest = at.iwk(wk(rdwork::OUT1_TO), nld), a.lfrac = at.rwk(wk(rdwork::OUT1_FRAC), nld);
  a.liptr = at.iwk(wk(rdwork::IN1_START), np + 1), a.viptr = at.iwk(wk(rdwork::INV_START), np + 1);
  const Int nli = routed_count(a.liptr), nvi = routed_count(a.viptr);
  a.lisrc = at.iwk(wk(rdwork::IN1_FROM), nli), a.lient = at.iwk(wk(rdwork::IN1_ENTRY), nli);
  a.vfrac = at.rwk(wk(rdwork::OUTV_FRAC), nvd);
  a.visrc = at.iwk(wk(rdwork::INV_FROM), nvi), a.vient = at.iwk(wk(rdwork::INV_ENTRY), nvi);
  a.pareal = at.rwk(wk(rdwork::PA_VALUES), nrec * TPSR_RDR3X1.i(rdr3x1::PAREAL));
  a.paint = at.in(ix(90), nrec * TPSR_RDR3X1.i(rdr3x1::PAWORDS));
  a.pacode = at.in(ix(37), nrec), a.paref = at.in(ix(35), nrec);
  a.upper = at.rv(ix(63), m), a.lower = at.rv(ix(62), m);
  a.x = RMat(d.x, nc, np), a.y = RMat(d.y, nc, np);
  a.xl = at.rmat(at.rwk(KDXR_WUDL03.i(57), nc * np), nc),
  a.yv = at.rmat(at.rwk(KDXR_WUDL03.i(wudl03::VC), nc * np), nc);
  a.lfrac2 = at.rwk(wk(rdwork::OUT1_GIVEN), nld), a.vfrac2 = at.rwk(wk(rdwork::OUTV_GIVEN), nvd);
  a.xlast = at.rv(ix(rdindx::XA), nc);
  a.rateflag = at.in(vt(37), np);
  a.u1 = at.rwk(KDXR_RDHTLS.i(2), TPSR_RD3X1.i(rd3x1::NSTG)), a.u2 = at.rwk(KDXR_RDHTLS.i(3), TPSR_RD3X1.i(rd3x1::NSTG));
  a.w = at.rv(vt(7), np);
  a.active = at.in(ix(108), m);
  vtf_rd3man(a);
}

}  // namespace kdx
