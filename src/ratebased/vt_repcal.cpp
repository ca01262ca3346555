// VT_REPCAL: what the rate-based report and its summary records print but the solve does not
// produce: bubble and dew points of the stage phases, interface mole and mass fractions, K-values
// and Murphree vapour efficiencies, component and stage efficiencies of rate-based trays, HETP of
// rate-based packings and the dimensionless numbers of the transfer correlations.
//
// In:     the converged rate-based profiles (VT_VTIDX1), stage pressures and property options,
//         the tray and packing input sections of INTV and REALV, the report options 26 and 27.
// Out:    the result arrays of VT_VTIDXR (bubble and dew points in report units, the rest in SI)
//         and its words 36 to 43.
// Status: word 7 of UU_KDXRC1 holds the status of the last bubble- or dew-point flash (0, -1
//         failed, -2 property failure); each failed flash is reported and the others still run.
// Kept:   none.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/components.h"
#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/flash/entries.h"
#include "engine/props/ppmon.h"
#include "engine/pxdn/records.h"
#include "engine/report/report.h"
#include "engine/sizing/vt.h"
#include "engine/streams/copy.h"
#include "engine/streams/shs.h"
#include "engine/chemrec/chemrec.h"
#include "engine/uu/uu.h"
#include "src/ratebased/correlations/properties.h"
#include "src/ratebased/vtreport.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/input_lists.h"
#include "src/shared/store.h"
#include "src/shared/substreams.h"

namespace kdx {

namespace {

using rbrep::Arrays;

struct Call {
  Arrays& a;
  Int* intv;
  Int* blkctl;
  Int* rptopt;
  Int* clist;
  Int* stcond;
  Int maxit = 0, msglevel = 0;
  Real tol = 0;
  Int fcode = 2;
  const Int* outlets = nullptr;
  Substreams sub;  // the flash stream's substream table
};

Real at(const RVec& v, Int j, Real dflt) { return v.size() >= j && j >= 1 ? v(j) : dflt; }
Real pressure(const Arrays& a, Int j) {
  const Int pos = KDXR_RDINDX.i(rdindx::P);
  return pos >= 1 && j >= 1 && pos + j - 1 <= a.lrealv ? a.realv[pos + j - 2] : a.rmiss;
}

// Step 1: the flash settings.
void step1_settings(Call& c) {
  Int maxit = c.a.iv(6);
  if (maxit == c.a.imiss) FLSH_FLASHMAXIT(&c.a.imiss, &maxit);
  c.maxit = maxit;
  c.tol = c.a.lrealv >= 15 ? c.a.realv[15 - 1] : 0.0;
  const Int l = UU_KDXRC1.i(uurc1::LEVEL);
  c.msglevel = std::min(std::max<Int>(l - 2, 3), l);
  c.fcode = 10 * c.blkctl[15 - 1] + 2;
}

// Step 2: the interface fractions, on the mole and on the mass basis.
void step2_interface(const Call& c) {
  const Arrays& a = c.a;
  const RMat xi = a.comps(vtidx1::XINTF), yi = a.comps(vtidx1::YINTF);
  const RMat x11 = a.res(vtidxr::XI, a.nc, a.nstg), x12 = a.res(vtidxr::YI, a.nc, a.nstg),
             x13 = a.res(vtidxr::XI_MASS, a.nc, a.nstg), x14 = a.res(vtidxr::YI_MASS, a.nc, a.nstg);
  if (xi.cols() < a.nstg || yi.cols() < a.nstg || x14.cols() < a.nstg) return;
  for (Int j = 1; j <= a.nstg; ++j) {
    for (Int i = 1; i <= a.nc; ++i) x11(i, j) = xi(i, j), x12(i, j) = yi(i, j);
    SHS_MASFRC(&x11(1, j), c.clist, &c.a.nc, &x13(1, j));
    SHS_MASFRC(&x12(1, j), c.clist, &c.a.nc, &x14(1, j));
  }
}

// Step 3: one bubble-point (bubble) or dew-point flash of stage j's bulk phase; the temperature
// it finds, in report units, into out(j).
void step3_flash(Call& c, Int j, bool bubble, Real* stream, RVec out) {
  Arrays& a = c.a;
  const RMat z = a.comps(bubble ? vtidx1::X : vtidx1::Y);
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  std::fill(stream, stream + ncomp + 9, 0.0);
  SHS_CUNPK(&z(1, j), &a.nc, c.clist, stream);
  stream[ncomp] = 1.0;
  for (Int k = 1; k <= 8; ++k) stream[ncomp + k] = a.rmiss;
  Real est = at(a.stage(bubble ? vtidx1::TL : vtidx1::TV), j, a.rmiss), p = pressure(a, j), vf = bubble ? 0.0 : 1.0;
  Int code = c.fcode;
  if (KDXR_RDELEC.i(1) == 0 && PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) && c.blkctl[15 - 1] == 0) code = 3;
  const Int three = 3, zero = 0, side = bubble ? 2 : 1;
  Int rc = 0, st = 0;
  DMS_PPENT();
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) {
      if (st == 0 || !input::given(est)) break;
      est = a.rmiss;
      DMS_PPITER();
    }
    Real test = est;
    FLSH_FLASH(stream, &c.sub.n, c.sub.pos, c.sub.types, c.stcond + 6 * (j - 1), &three, &code, &side, &c.maxit, &c.tol,
               &p, &vf, &test, &c.msglevel, &UU_KDXRC1.i(uurc1::PLEVEL), &zero, &zero, nullptr, nullptr, &rc);
    const Int k3 = 3, k0 = 0;
    const Int s0 = FLSH_FLSTAT(&k0, &rc);
    st = FLSH_FLSTAT(&k3, &rc) == 1 ? -2 : (s0 != 0 && s0 != 3) ? -1 : 0;
    UU_KDXRC1.i(uurc1::STATUS) = st;
  }
  Real t = DMS_STWKWK.r(stwk::T), conv = t;
  Word label[2]{}, text[5]{};
  const Int ten = 10, twenty2 = 22;
  ZREP_RCONV1(&twenty2, &t, &conv, label, &ten, &zero, text);
  out(j) = conv;
  if (st != 0) {
    const std::string m = bubble ? "BUBBLE POINT CALCULATIONS FAILED TO CONVERGE."
                                 : "DEW POINT CALCULATIONS FAILED TO CONVERGE.";
    std::vector<Word> msg(1 + (m.size() + 3) / 4);
    msg[0].i = static_cast<Int>(m.size());
    for (size_t k = 0; k < m.size(); k += 4) msg[1 + k / 4] = pack4(m.substr(k, 4));
    FLSH_FLSMSG(&zero, msg.data(), DMS_INITV.data());
    const Name8 name = name8("VT_REPCAL");
    FLSH_FLSERR(name.w, &three, &j, &UU_KDXRC1.i(uurc1::LEVEL));
  }
  DMS_PPEXT();
}

void step3_bubble_dew(Call& c) {
  Arrays& a = c.a;
  const Int sets = a.iv(251), at249 = a.iv(249);
  if (sets == 0 || dms::is_marker(sets, a.imiss) || at249 < 1 || a.iv(at249) == 0 || dms::is_marker(a.iv(at249), a.imiss)) return;
  const RVec bp = a.res(vtidxr::TBUBBLE, a.nstg), dp = a.res(vtidxr::TDEW, a.nstg);
  if (bp.size() == 0 || dp.size() == 0 || a.comps(vtidx1::X).cols() < a.nstg || a.comps(vtidx1::Y).cols() < a.nstg)
    return;
  // The flash stream: a dummy stream of the class of the block's first outlet, holding its values.
  Int first = c.outlets ? c.outlets[0] : 0, dummy = 0;
  const Int from = first != 0 ? SHS_LOCATS(&first) : 0;
  SHS_SDUMMY(&dummy);
  const Int to = SHS_LOCATS(&dummy);
  SHS_JQSCPY(&first, &from, &to);
  c.sub = substream_table(first);
  Real* stream = &plex(to).r;
  for (Int j = 1; j <= a.nstg; ++j) step3_flash(c, j, true, stream, bp);
  for (Int j = 1; j <= a.nstg; ++j) step3_flash(c, j, false, stream, dp);
  // The stream lives for these flashes only: a report pass per run would otherwise leave one more.
  if (dummy != 0) DMS_ATFREE(&dummy);
}

// Step 4: Murphree vapour efficiencies from the bulk compositions of neighbouring stages and the
// K-values at the stage's liquid temperature.
void step4_murphree(Call& c) {
  Arrays& a = c.a;
  VT_VTIDXR.i(vtidxr::WANT_MURPHREE) = a.iv(1927);
  if (a.iv(1927) == 0) return;
  // 4.1: the components of the table.
  const Int nlist = a.iv(1930);
  const IVec out = a.ires(vtidxr::MURPHREE_COMPS, std::max<Int>(a.nc, std::max<Int>(nlist, 1)));
  Int n = 0;
  if (nlist == 0 || dms::is_marker(nlist, a.imiss)) {
    for (Int k = 1; k <= a.nc && out.size() >= k; ++k) out(++n) = c.clist[k - 1];
  } else {
    for (Int k = 1; k <= nlist; ++k) {
      const Int id = a.list(1931, k), one = 1;
      if (dms::is_marker(id, a.imiss) || out.size() <= n) continue;
      if (DMS_KIDVEC(&id, c.clist, &one, &one, &one, &one, &a.nc) > 0) out(++n) = id;
    }
  }
  VT_VTIDXR.i(vtidxr::NMURPHREE) = n;
  VT_VTIDXR.i(vtidxr::MURPHREE_IN) = a.iv(1931);
  // 4.2-4.4.
  const RMat x = a.comps(vtidx1::X), y = a.comps(vtidx1::Y), k = a.res(vtidxr::K_TL, a.nc, a.nstg),
             e = a.res(vtidxr::MURPHREE, a.nc, a.nstg);
  const RVec t = a.stage(vtidx1::TL);
  if (x.cols() < a.nstg || y.cols() < a.nstg || k.cols() < a.nstg || e.cols() < a.nstg || t.size() < a.nstg) return;
  const Int lev = std::max<Int>(UU_KDXRC1.i(uurc1::PLEVEL), 0), one = 1;
  for (Int j = 1; j <= a.nstg; ++j) {
    Real tj = t(j), pj = pressure(a, j);
    Int st = 0;
    PPMON_KVL(&tj, &pj, &x(1, j), &y(1, j), &a.nc, c.clist, c.stcond + 6 * (j - 1), &lev, &one, &k(1, j), nullptr,
              &st);
  }
  for (Int j = 1; j <= a.nstg; ++j)
    for (Int i = 1; i <= a.nc; ++i) e(i, j) = a.rmiss;
  for (Int j = 1; j < a.nstg; ++j) {
    if (!a.rate_based(j)) continue;
    for (Int i = 1; i <= a.nc; ++i) {
      const Real d = k(i, j) * x(i, j) - y(i, j + 1);
      if (std::fabs(d) >= a.floor) e(i, j) = (y(i, j) - y(i, j + 1)) / d;
    }
  }
}

// The column position of the k-th component of the efficiency and HETP list (0: not on the
// column list).
Int listed_component(const Call& c, Int k) {
  if (VT_VTIDXR.i(vtidxr::EFF_COMPS) < 1) return k;
  const Int id = c.a.iv(VT_VTIDXR.i(vtidxr::EFF_COMPS) + k - 1), one = 1;
  return id == c.a.imiss ? 0 : DMS_KIDVEC(&id, c.clist, &one, &one, &one, &one, &c.a.nc);
}

// Entry m of a rate-based section list (INTV position word `list`, length word `count`) that
// names section number `id` with its flag (list word `flags`) set; 0 when none does.
Int rate_based_entry(const Arrays& a, Int id, Int list, Int count, Int flags) {
  const Int n = a.iv(count);
  for (Int m = 1; dms::not_marker(n, a.imiss) && m <= n; ++m)
    if (a.list(list, m) == id) return a.list(flags, m) != 0 && dms::not_marker(a.list(flags, m), a.imiss) ? m : 0;
  return 0;
}

// The transfer resistance of a component on stage j over the vapour flow: (1/kV + m/kL) V with
// the stage's liquid- and vapour-side capacities (kmol/s); 0 when a capacity is not usable.
Real resistance(const Arrays& a, Int j, Real slope) {
  const Real kl = at(a.stage(vtidx1::CAP_L), j, 0.0), kv = at(a.stage(vtidx1::CAP_V), j, 0.0);
  const Real v = at(a.stage(vtidx1::VFLOW), j, 0.0);
  if (!(kl >= a.floor && kv >= a.floor && input::given(kl) && input::given(kv))) return 0.0;
  return (1.0 / kv + slope / kl) * v;
}

// Step 5: component and stage efficiencies of the rate-based tray stages.
void step5_tray_efficiencies(Call& c) {
  Arrays& a = c.a;
  VT_VTIDXR.i(vtidxr::WANT_EFF) = a.iv(1928);
  VT_VTIDXR.i(vtidxr::NEFF_COMPS) = dms::is_marker(a.iv(1932), a.imiss) ? 0 : a.iv(1932);
  VT_VTIDXR.i(vtidxr::EFF_COMPS) = dms::is_marker(a.iv(1933), a.imiss) ? 0 : a.iv(1933);
  if (a.iv(1928) == 0) return;
  if (VT_VTIDXR.i(vtidxr::NEFF_COMPS) == 0) VT_VTIDXR.i(vtidxr::NEFF_COMPS) = a.nc;
  const RMat ntu = a.res(vtidxr::NTU_V, a.nc, a.nstg), kv = a.comps(vtidx1::KVL);
  const RVec eff = a.res(vtidxr::STAGE_EFF, a.nstg);
  if (ntu.cols() < a.nstg || eff.size() < a.nstg || kv.cols() < a.nstg) return;
  for (Int j = 1; j <= a.nstg; ++j) {
    eff(j) = a.rmiss;
    for (Int i = 1; i <= a.nc; ++i) ntu(i, j) = a.rmiss;
  }
  bool met = false;
  const Int nsec = a.iv(659);
  for (Int s = 1; dms::not_marker(nsec, a.imiss) && s <= nsec; ++s) {
    const Int id = a.list(614, s), first = a.list(615, s), last = a.list(616, s);
    if (rate_based_entry(a, id, 1746, 1800, 1747) == 0 || dms::is_marker(first, a.imiss)) continue;
    const Int to = dms::is_marker(last, a.imiss) ? first : last;
    for (Int j = std::max<Int>(first, 1); j <= std::min(to, a.nstg); ++j) {
      if (!a.rate_based(j)) continue;
      met = true;
      Int n = 0;
      Real p = 1.0;
      for (Int k = 1; k <= VT_VTIDXR.i(vtidxr::NEFF_COMPS); ++k) {
        const Int i = listed_component(c, k);
        if (i < 1 || i > a.nc) continue;
        const Real r = resistance(a, j, kv(i, j));
        if (std::fabs(r) < a.floor) continue;
        ++n;
        ntu(i, j) = 1.0 / r;
        p *= 1.0 - std::exp(-ntu(i, j));
      }
      if (p != 1.0 && n > 0) eff(j) = std::pow(p, 1.0 / Real(n));
    }
  }
  if (!met) VT_VTIDXR.i(vtidxr::WANT_EFF) = 0;
}

// Step 6.3: the HETP of rate-based stage j of a packed section ending at stage last, of
// height h per stage.
Real step6_stage_hetp(const Call& c, Int j, Int last, Real h) {
  const Arrays& a = c.a;
  const RMat kv = a.comps(vtidx1::KVL), xi = a.comps(vtidx1::XINTF), yi = a.comps(vtidx1::YINTF),
             ntu = a.res(vtidxr::NTU_V, a.nc, a.nstg);
  Real sum = 0.0, f = 1.0;
  Int n = 0;
  for (Int k = 1; k <= VT_VTIDXR.i(vtidxr::NEFF_COMPS); ++k) {
    const Int i = listed_component(c, k);
    if (i < 1 || i > a.nc || resistance(a, j, 0.0) == 0.0) continue;
    Real slope = kv(i, j);
    // A binary's HETP corrects the transfer units for the operating line against the equilibrium
    // line's slope over the stage (the slope taken between neighbouring interface states).
    if (a.nc == 2 && last >= 2 && k == 1) {
      const Int lo = j == last ? last - 1 : j, hi = j == last ? last : j + 1;
      const Real dx = xi(1, hi) - xi(1, lo), dy = yi(1, hi) - yi(1, lo);
      if (std::fabs(dx) >= 1e-6 && dy / dx >= a.floor) {
        const Real m = dy / dx;
        const Real lam = at(a.stage(vtidx1::VFLOW), j, 0.0) * m / at(a.stage(vtidx1::LFLOW), j, 1.0);
        f = std::fabs(lam - 1.0) >= a.floor ? std::log(lam) / (lam - 1.0) : 1.0;
        slope = m;
      }
    }
    const Real r = resistance(a, j, slope);
    if (r < a.floor) continue;
    ++n;
    ntu(i, j) = 1.0 / r;
    sum += ntu(i, j);
  }
  return sum != 0.0 ? h / (sum / Real(n)) * f : a.rmiss;
}

// Step 6: the HETP of the rate-based packed stages.
void step6_hetp(Call& c) {
  Arrays& a = c.a;
  VT_VTIDXR.i(vtidxr::HAS_HETP) = 0;
  if (VT_VTIDXR.i(vtidxr::NEFF_COMPS) == 0) VT_VTIDXR.i(vtidxr::NEFF_COMPS) = a.nc;
  const RMat ntu = a.res(vtidxr::NTU_V, a.nc, a.nstg), kv = a.comps(vtidx1::KVL);
  const RVec hetp = a.res(vtidxr::HETP, a.nstg);
  if (ntu.cols() < a.nstg || hetp.size() < a.nstg || kv.cols() < a.nstg || a.comps(vtidx1::XINTF).cols() < a.nstg ||
      a.comps(vtidx1::YINTF).cols() < a.nstg)
    return;
  for (Int j = 1; j <= a.nstg; ++j) {
    hetp(j) = a.rmiss;
    for (Int i = 1; i <= a.nc; ++i) ntu(i, j) = a.rmiss;
  }
  const Int nsec = a.iv(525);
  for (Int s = 1; dms::not_marker(nsec, a.imiss) && s <= nsec; ++s) {
    const Int id = a.list(494, s), first = a.list(495, s), last0 = a.list(496, s);
    if (rate_based_entry(a, id, 1684, 1745, 1685) == 0 || dms::is_marker(first, a.imiss)) continue;
    const Int last = dms::is_marker(last0, a.imiss) ? first : last0;
    Real h = a.rlist(507, s);
    if (!input::given(h)) h = a.rlist(506, s) / Real(std::max<Int>(last - first + 1, 1));
    for (Int j = std::max<Int>(first, 1); j <= std::min(last, a.nstg); ++j) {
      if (!a.rate_based(j)) continue;
      VT_VTIDXR.i(vtidxr::HAS_HETP) = 1;
      hetp(j) = step6_stage_hetp(c, j, last, h);
    }
  }
}

}  // namespace

void VT_REPCAL(Int&, Int* outlets, Int& lintv, Int* intv, Int& lrealv, Real* realv, Word*, Int* blkctl, Word*,
               Int* rptopt, Int& nc, Int& nstg, Int* clist, Int* stcond, Word* wk1, Word* wk2, Word*, Word*) {
  if (intv == nullptr || realv == nullptr || clist == nullptr || stcond == nullptr || blkctl == nullptr ||
      nc < 1 || nstg < 1)
    return;
  Arrays a(nstg, nc, lintv, intv, lrealv, realv, wk1, wk2);
  Call c{a, intv, blkctl, rptopt, clist, stcond, 0, 0, 0.0, 2, outlets, Substreams{}};
  step1_settings(c);
  step2_interface(c);
  step3_bubble_dew(c);
  step4_murphree(c);
  step5_tray_efficiencies(c);
  step6_hetp(c);
  VT_VTIDXR.i(vtidxr::NTABLES) = VT_VTIDXR.i(vtidxr::WANT_MURPHREE) + VT_VTIDXR.i(vtidxr::WANT_EFF);
  rbrep::dimensionless_numbers(a, rptopt);
}

}  // namespace kdx
