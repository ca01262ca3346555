// VTCSIN: the positions of a rate-based column classified for the equation system: which stages
// transfer mass and heat across films, which phases each position has, the film model and the
// film points of each phase, and the sizes of the reaction and film work arrays.
//
// In:     the section table input (INTV, REALV), TPSR_RD3X1, TPSR_RDR3X1, KDXR_RDR3X6 words 1
//         and 3, KDXR_RDREA6 word 3 (solve mode), KDXR_KDXRC8 word 4, KDXR_RDLTRB word 1,
//         KDXR_RDELEC word 1, the reaction sets of KDXR_RDREAC.
// Out:    VT_COLSEC and the per-position arrays of CsinArrays; VTF_VTPRNT words 1-13;
//         KDXR_RDR3X6 word 15 (positions with a hydraulic section).
// Status: none.
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/sizing/records.h"
#include "src/ratebased/ratebased.h"
#include "src/ratebased/structure/layout.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {

namespace {

constexpr Int kTrue = -1;

// Step 2: a top or bottom stage the input keeps out of the rate-based model.
bool stage_allowed(const CsinArrays& a, Int q, Int n) {
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  auto open = [&](Int w) { return a.intv.size() < w || a.intv(w) == 0 || dms::is_marker(a.intv(w), imiss); };
  if (q == 1 && !open(1260)) return false;
  if (q == n && !open(1261)) return false;
  return true;
}

// Step 4: film models and film points of position q, and the counters of the optional blocks.
void step4_position(CsinArrays& a, Int q, Int n) {
  a.f37(q) = a.rb(q) != 0 && q <= n && stage_allowed(a, q, n) ? kTrue : 0;
  const SectionLook s = VTCSLK(a.hyd(q), a.rb(q), q);
  a.htype(q) = s.htype;
  Int lfc = s.lfc, vfc = s.vfc;
  // A position that does not transfer runs as fully mixed.
  bool m1 = false, m2 = false, m3 = false;
  vt::VTFLMD(on(a.f37(q)) ? s.flow : 1, m1, m2, m3);
  bool st1 = false, st2 = false;
  VTSTFL(q, a.skip, a.f37, a.liqfeed, a.vapfeed, a.liqptr, a.vapptr, st1, st2);
  // A reaction film without reactions on its side is a plain film; a discretised film without
  // interior points is one region.
  if (lfc >= 2 || vfc >= 2) {
    const ReactionLook r = VTLOCB(q, a.iwork);
    if (lfc >= 2 && r.liq + r.kl == 0) lfc = 1;
    if (lfc > 2 && s.lpts < 1) lfc = 2;
    if (vfc >= 2 && r.vap + r.kv == 0) vfc = 1;
    if (vfc > 2 && s.vpts < 1) vfc = 2;
  }
  a.lfc(q) = lfc, a.vfc(q) = vfc;
  auto points = [](Int code, Int pts) { return code < 2 ? Int(0) : code == 2 ? Int(1) : pts + 1; };
  a.lpts(q) = points(lfc, s.lpts), a.vpts(q) = points(vfc, s.vpts);
  if (on(a.f37(q))) {
    auto& p = VTF_VTPRNT;
    if (m1) ++p.i(2), p.i(1) += st1 ? 1 : 0;
    if (m2) ++p.i(4), p.i(3) += st2 ? 1 : 0;
    if (m3) ++p.i(5);
    if (lfc >= 2) ++p.i(6);
    if (vfc >= 2) ++p.i(7);
  }
  if (s.htype > 1) ++KDXR_RDR3X6.i(15);
}

// Step 5: the phases of position i. Pumparound positions carry the returned liquid, or a vapour
// when their record says so; the top stage of a liquid-distillate column and the reboiled bottom
// stage have no vapour of their own in the film model.
void step5_phases(CsinArrays& a, Int i, Int n) {
  Int av = kTrue, r = kTrue;
  bool b = true;
  const Int nstgd = TPSR_RD3X1.i(rd3x1::NSTGD);
  if (i > n) {
    const Int j = i - nstgd;
    a.f41(i) = 0;
    if (i <= nstgd || i == KDXR_RDR3X6.i(1)) {
      a.f40(i) = 0, r = 0;
    } else if (a.pacode(j) >= 2) {
      a.f40(i) = kTrue;
    } else if (a.parec(TPSR_RDR3X1.i(rdr3x1::PAWORDS) * (j - 1) + 1) == 1) {
      a.f40(i) = kTrue, b = false, av = 0;
    } else {
      a.f40(i) = 0, r = 0;
    }
  } else if (i == n && on(KDXR_RDLTRB.i(1))) {
    a.f40(i) = 0, a.f41(i) = 0, r = 0;
  } else {
    a.f41(i) = 0, a.f40(i) = kTrue;
  }
  if (i == 1 && KDXR_RDREA6.i(rdrea6::KTOP) == 0) a.f40(i) = 0, a.f41(i) = kTrue, r = 0;
  if (i == KDXR_RDR3X6.i(3) && on(KDXR_KDXRC8.i(kdxrc8::ZEROB))) {
    a.f38(i) = 0, a.f39(i) = kTrue, b = false;
  } else {
    a.f38(i) = av, a.f39(i) = 0;
  }
  if (r == kTrue) {
    a.f41(i) = 0;
    if (i > n || !b) a.f37(i) = 0;
  } else {
    a.f37(i) = 0;
  }
}

// Step 6: sizes of the reaction and film work arrays.
CsinSizes step6_sizes(const CsinArrays& a, Int m) {
  CsinSizes z;
  const bool elec = on(KDXR_RDELEC.i(1));
  for (Int u = 1; u <= m; ++u) {
    const ReactionLook r = VTLOCB(u, a.iwork);
    z.rx += r.neq + r.nk;
    const Int lrx = r.liq + r.kl, vrx = r.vap + r.kv;
    if (on(a.f37(u))) {
      if (a.lfc(u) > 2) z.extra += a.lpts(u) - 1;
      if (a.vfc(u) > 2) z.extra += a.vpts(u) - 1;
      z.filmrx += a.lpts(u) * lrx + a.vpts(u) * vrx;
      if (elec && a.lfc(u) > 0) z.elec += std::max<Int>(a.lpts(u), 1);
    }
    if (on(a.f38(u))) VTF_VTPRNT.i(vtprnt::LFILM_RX) += lrx;
    if (on(a.f40(u))) VTF_VTPRNT.i(vtprnt::VFILM_RX) += vrx;
  }
  return z;
}

}  // namespace

CsinSizes VTCSIN(CsinArrays& a) {
  Int m = TPSR_RD3X1.i(rd3x1::NENTRY);
  const Int n = TPSR_RD3X1.i(rd3x1::NSTG);
  // Step 1.
  VTCSST(m, a.hyd, a.rb, a.intv, a.realv, a.scratch);
  // Step 3.
  for (int w = 1; w <= 7; ++w) VTF_VTPRNT.i(w) = 0;
  VTF_VTPRNT.i(vtprnt::LFILM_RX) = VTF_VTPRNT.i(vtprnt::VFILM_RX) = 0;
  KDXR_RDR3X6.i(15) = 0;
  // Steps 4-6.
  for (Int q = 1; q <= m; ++q) step4_position(a, q, n);
  for (Int i = 1; i <= m; ++i) step5_phases(a, i, n);
  const CsinSizes z = step6_sizes(a, m);
  // Step 7.
  VTF_VTPRNT.i(vtprnt::FILM_POINTS) = z.extra, VTF_VTPRNT.i(vtprnt::RX_STORE) = z.rx, VTF_VTPRNT.i(vtprnt::FILM_RX) = z.filmrx, VTF_VTPRNT.i(vtprnt::ELEC) = z.elec;
  return z;
}

}  // namespace kdx
