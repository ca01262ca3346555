// RD3SLN: the three-phase Newton system answering an engine that solves the flowsheet itself. Each
// call sizes the system, lays out its work words, seeds what the residuals derive from the column
// state, and serves the requests the engine flagged (UU_STEXTR words 4 to 11) through the
// dispatcher; the results request also tests the liquids' stability, repairs the state the engine
// handed back and computes the net reversible sump flow. It solves nothing.
// Inputs: INTV, REALV; the work records locate the column arrays and the engine's areas
// (KDXR_RDWRKE). Outputs: the engine's areas, the counts (KDXR_RDEXT1 words 2, 3; UU_RDREA2 word
// 2), KDXR_RDSOLV and KDXR_RDSLV2 words 99, 100, the seeded column arrays, DU_RDREA4 words 13, 14,
// PXDN_RDR3X4 words 2, 3, KDXR_KDXRC5 word 4, REALV words 213, 214.
// Status: UU_KDXRC1 word 7: kEquationOrientedErrors with an unstable solution or a level-1
// repair, kEquationOrientedWarnings with a level-3 repair (when still 0), whether or not the block's message level prints the message; what a
// service leaves (a not-built group stops the requests).
// Kept state: none; the work words of KDXR_RDSOLV and KDXR_RDSLV2 get their entry values back.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/dms/lclist.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/llex/records.h"
#include "engine/numerics/numerics.h"
#include "engine/props/ppmon.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/newton3p/newton3p.h"
#include "src/newton3p/phase.h"
#include "src/newton3p/rd3sln.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/rvflow.h"

namespace kdx::rd3 {
namespace {

bool on(Int v) { return (v & 1) != 0; }
constexpr Int kTrue = -1;
bool has(const IVec& f, Int j) { return j >= 1 && j <= f.size() && on(f(j)); }

Int* iwork() { return reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1)); }
Real* rwork() { return reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1)); }

}  // namespace

SlnArrays sln_arrays(Int* intv, Real* realv) {
  Int* iw = iwork();
  Real* rw = rwork();
  SlnArrays a;
  a.nc = TPSR_RD3X1.i(rd3x1::NC), a.nstg = TPSR_RD3X1.i(rd3x1::NSTG), a.nd = TPSR_RD3X1.i(rd3x1::NSTGD);
  a.ni = std::max<Int>(TPSR_RD3X1.i(rd3x1::NENTRY), 0);
  a.nctot = KDXR_RDNSLD.i(words::NCTOT), a.ns = KDXR_RDNSLD.i(words::NSOLID), a.np = KDXR_RDNSLD.i(words::NGROUP),
  a.nf = TPSR_RDR3X1.i(rdr3x1::NFEED);
  a.r8 = UU_RDREA2.i(8), a.r17 = UU_RDREA2.i(17);
  const Int ni = a.ni, nc = a.nc;
  const auto ix = [](int w) { return KDXR_RDINDX.i(w); };
  a.stoich = at_list(rw, KDXR_RDREAC.i(rdreac::STOICH), nc * a.r8);
  a.inflow = at_list(rw, KDXR_RDREAC.i(rdreac::TOTAL_IN), ni);
  a.nofeed = at_list(iw, KDXR_RDWORK.i(rdwork::NOFEED), ni);
  Int fed = 0;
  for (Int j = 1; j <= a.nofeed.size(); ++j) fed += on(a.nofeed(j)) ? 0 : 1;
  a.feedcols = at_matrix(rw, KDXR_RDWORK.i(rdwork::FEED_COMP), a.nctot, fed);
  a.compin = at_matrix(rw, KDXR_RDREAC.i(rdreac::COMP_IN), a.nctot, ni);
  a.coltot = at_list(rw, KDXR_RDWORK.i(rdwork::FCOMP), a.nctot);
  a.u1 = at_list(rw, KDXR_WUDL03.i(66), ni), a.u2 = at_list(rw, KDXR_WUDL03.i(67), ni);
  a.u = at_list(rw, KDXR_RDWRK2.i(rdwrk2::U), ni), a.w = at_list(rw, KDXR_RDWRK2.i(rdwrk2::W), ni);
  const auto draws = [&](int wp, int wd, int wf, IVec& p, IVec& d, RVec& f) {
    p = at_list(iw, KDXR_RDWORK.i(wp), ni + 1);
    const Int n = p.size() ? p(ni + 1) - 1 : 0;
    d = at_list(iw, KDXR_RDWORK.i(wd), n), f = at_list(rw, KDXR_RDWORK.i(wf), n);
  };
  draws(rdwork::OUT1_START, rdwork::OUT1_TO, rdwork::OUT1_FRAC, a.dp1, a.dd1, a.f1),
      draws(rdwork::OUT2_START, rdwork::OUT2_TO, rdwork::OUT2_FRAC, a.dp2, a.dd2, a.f2),
      draws(rdwork::OUTV_START, rdwork::OUTV_TO, rdwork::OUTV_FRAC, a.dpv, a.ddv, a.fv);
  a.L1 = at_list(realv, ix(rdindx::L1), ni), a.L2 = at_list(realv, ix(rdindx::L2), ni);
  a.L = at_list(realv, ix(rdindx::L), ni), a.V = at_list(realv, ix(rdindx::V), ni);
  a.n1 = at_list(rw, KDXR_WUDL03.i(64), ni), a.n2 = at_list(rw, KDXR_WUDL03.i(65), ni);
  a.nl = at_list(rw, KDXR_WUDL03.i(wudl03::LP), ni), a.nv = at_list(rw, KDXR_WUDL03.i(wudl03::VP), ni);
  a.samt = at_list(realv, ix(42), (a.np + 1) * ni);
  a.l1 = at_matrix(rw, KDXR_WUDL03.i(57), nc, ni), a.l2 = at_matrix(rw, KDXR_WUDL03.i(58), nc, ni);
  a.lt = at_matrix(rw, KDXR_WUDL03.i(wudl03::LC), nc, ni), a.v = at_matrix(rw, KDXR_WUDL03.i(wudl03::VC), nc, ni);
  a.sflow = at_matrix(rw, KDXR_RDWRK2.i(rdwrk2::SOLID_FLOWS), a.ns, ni);
  a.x1 = at_matrix(realv, ix(rdindx::X1), nc, ni), a.x2 = at_matrix(realv, ix(rdindx::X2), nc, ni);
  a.x = at_matrix(realv, ix(rdindx::X), nc, ni), a.y = at_matrix(realv, ix(rdindx::Y), nc, ni);
  a.scomp = at_matrix(realv, ix(43), a.ns, ni);
  a.rq = at_list(rw, KDXR_RDREAC.i(rdreac::EXTENTS), a.r17);
  a.rterm = at_matrix(realv, ix(27), a.nctot, ni);
  a.split = at_list(rw, KDXR_RDREAC.i(rdreac::POWER_EXP), 2 * nc * a.r8);
  a.b1 = at_list(rw, KDXR_WUDL03.i(wudl03::BETA1), ni), a.b2 = at_list(rw, KDXR_WUDL03.i(wudl03::BETA2), ni);
  a.pl1 = at_list(intv, ix(79), ni), a.pl2 = at_list(intv, ix(80), ni), a.pv = at_list(intv, ix(81), ni);
  a.ps = at_list(intv, ix(82), ni);
  a.sw1 = at_list(iw, KDXR_RDWRK2.i(rdwrk2::EQ1), ni), a.sw2 = at_list(iw, KDXR_RDWRK2.i(rdwrk2::EQ2), ni);
  a.swl = at_list(iw, KDXR_RDWRK2.i(rdwrk2::EQLL), ni), a.efs = at_list(iw, KDXR_RDWRK2.i(rdwrk2::EFS), ni);
  a.scount = at_list(intv, ix(44), a.np);
  a.T = at_list(realv, ix(rdindx::T), ni), a.P = at_list(realv, ix(rdindx::P), ni);
  a.idx = at_list(intv, ix(rdindx::COMPS), std::max(nc, a.nctot));
  a.kops = at_list(intv, ix(rdindx::PROPREC), 6 * (ni + std::max<Int>(LLEX_RDNBOP.i(1), 0)));
  a.l2comps = at_list(iw, KDXR_WUDL03.i(71), nc);
  a.intv = intv, a.realv = realv;
  return a;
}

namespace {

// ---- the work words of KDXR_RDSOLV --------------------------------------------------------------

// Places the blocks one after another from `next`; a word whose block is not placed gets the
// start of the next one (an empty block).
struct Placer {
  Int next;
  void put(std::initializer_list<int> words, Int size, bool placed = true) {
    for (int w : words) {
      KDXR_RDSOLV.i(w) = next;
      if (placed) next += std::max<Int>(size, 0);
    }
  }
};

// Step 6 of the entry: the three-phase system's work area in the real data store, from the
// scratch offset on. Returns false when it does not fit the real work area.
bool lay_out_work(const SlnArrays& a) {
  const Int ni = a.ni, ns = a.ns, nf = a.nf, nc = DMS_NCOMP.i(dmsw::NCOMP);
  const Int c = KDXR_KDXC32.i(kdxc32::NSPEC), no = TPSR_RDR3X1.i(rdr3x1::NPROD), t3 = TPSR_RD3X1.i(3);
  const auto r2 = [](int w) { return UU_RDREA2.i(w); };
  const Int ca = KDXR_RDCALS.i(2), t70 = KDXR_RDTPSR.i(70), t71 = KDXR_RDTPSR.i(71);
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) || UU_KDXC12.on(uufw::FWON);
  const bool eff2 = UU_KDXEFF.on(2), ds = KDXR_RDREA8.on(rdrea8::SIMULT), tv = UU_KDXEFF.on(4);
  const bool pv6 = KDXR_RDPVAR.on(rdpvar::PDERIV), ff = KDXR_RDREA8.on(rdrea8::FEED_FLASH);
  Placer p{UU_KDXRC1.i(uurc1::SCRATCH)};
  p.put({1, 3, 5, 7}, nc * ni);
  p.put({71}, ns * ni);
  p.put({8, 10, 11, 12, 13, 14, 15}, nc * ni);
  p.put({16}, r2(13));
  p.put({17, 18}, r2(17));
  p.put({19}, nf);
  p.put({60, 61, 62, 63, 98, 99}, ni);
  p.put({64, 66}, r2(14));
  p.put({65, 69}, nc * ni);
  p.put({70}, ns * ni);
  p.put({54}, ni);
  if (eff2) p.put({55}, nc * ni);
  if (ds) p.put({56, 57}, c * ni), p.put({58, 59}, c);
  if (three) {
    p.put({2, 4, 6, 9}, nc * ni);
  } else {
    for (const auto& [w, to] : {std::pair<int, int>{2, 1}, {4, 3}, {6, 5}, {9, 8}}) KDXR_RDSOLV.i(w) = KDXR_RDSOLV.i(to);
  }
  const Int w125 = p.next;
  if (tv) p.put({125, 126}, t3);
  Int s = 9 + ca + 6 * nc + r2(4) + 2 * r2(15);
  if (KDXR_RDR3X6.i(15) > 0) {
    const Int nstg = a.nstg;
    s += 9 * nc + t70 * (t70 + t71 + nstg + 1);
    if (KDXR_RDTPSR.i(20) > 0 || KDXR_RDTPSR.i(21) > 0) s += 26 * t70 * nstg;
    else if (KDXR_RDTPSR.i(16) > 0 || KDXR_RDTPSR.i(17) > 0) s += 2 * t70 * nstg;
  }
  KDXR_RDSOLV.i(104) = KDXR_RDSOLV.i(105) = p.next;
  p.next += s;
  if (!tv) KDXR_RDSOLV.i(125) = KDXR_RDSOLV.i(126) = KDXR_RDSOLV.i(104);
  (void)w125;
  p.put({20}, nc * nc), p.put({21}, nc), p.put({24}, nc * nc), p.put({25}, nc), p.put({26}, nc * nc);
  p.put({27, 28}, nc), p.put({32}, nc * nc), p.put({33}, nc), p.put({34}, nc * nc), p.put({35}, nc);
  p.put({45, 46}, nc * nc), p.put({127, 48}, nc), p.put({67}, nc * r2(12)), p.put({68}, nc), p.put({49, 51}, ni);
  if (ns > 0) p.put({72}, ni);
  p.put({52}, ni);
  if (ns <= 0) KDXR_RDSOLV.i(72) = KDXR_RDSOLV.i(52);
  p.put({53}, r2(17)), p.put({107, 111}, ni);
  KDXR_RDSLV2.i(99) = p.next, p.next += nc;
  KDXR_RDSLV2.i(100) = p.next, p.next += nc;
  if (three) {
    p.put({22}, nc * nc), p.put({23}, nc), p.put({29}, nc * nc), p.put({30, 31}, nc), p.put({36}, nc * nc);
    p.put({37}, nc), p.put({38}, nc * nc), p.put({39}, nc), p.put({40}, nc * nc), p.put({41}, nc);
    p.put({42}, nc * nc), p.put({43, 44}, nc), p.put({47}, nc * nc), p.put({128}, nc), p.put({50, 109}, ni);
  }
  p.put({86}, nc * nc * nf), p.put({87, 88}, nc * nf), p.put({89}, nc * nc * nf), p.put({90, 91, 92}, nc * nf);
  p.put({93, 94}, nf), p.put({95}, nc * nf), p.put({96, 97}, nf), p.put({100, 101, 102, 103}, no);
  p.put({106}, 2 * nc * nc + 4 * nc, KDXR_RDREA8.on(rdrea8::PROPSET));
  p.put({73, 75, 76, 78, 81}, nc, pv6), p.put({82, 84, 108, 112}, ni, pv6);
  p.put({74, 77, 79}, nc, pv6 && three), p.put({83, 110}, ni, pv6 && three);
  p.put({113, 114, 115, 116}, nc, ff), p.put({117}, nc * nc, ff), p.put({118, 119}, nc, ff);
  p.put({120}, nc * nc, ff), p.put({121, 122, 123}, nc, ff);
  KDXR_RDSOLV.i(124) = p.next;
  if (!three) {
    const int from[13] = {20, 21, 26, 27, 28, 32, 33, 34, 35, 46, 127, 49, 107};
    const int to[13] = {22, 23, 29, 30, 31, 36, 37, 38, 39, 47, 128, 50, 109};
    for (int k = 0; k < 13; ++k) KDXR_RDSOLV.i(to[k]) = KDXR_RDSOLV.i(from[k]);
    if (pv6)
      for (int w : {74, 77, 79, 83, 110}) KDXR_RDSOLV.i(w) = KDXR_RDSOLV.i(113);
  }
  return p.next - 1 <= DMS_WORK.i(dmsw::RAREA_LEN);
}

}  // namespace

// ---- entry preparation ---------------------------------------------------------------------------

namespace {

// Step 4: phase-pair switches and entering-vapour flags of every item.
void phase_pairs(const SlnArrays& a) {
  Int* iw = iwork();
  const IVec kll = at_list(iw, KDXR_RDWRK2.i(rdwrk2::KLLOPT), a.ni);
  const IVec stages2 = at_list(iw, UU_KDXC15.i(2), a.nf);
  const IVec start = at_list(iw, KDXR_RDWORK.i(rdwork::INV_START), a.ni + 1);
  const IVec src = at_list(iw, KDXR_RDWORK.i(rdwork::INV_FROM), start.size() ? start(a.ni + 1) - 1 : 0);
  const bool c = KDXR_RDREA6.i(rdrea6::NCVAP) < a.nc;
  for (Int i = 1; i <= a.ni; ++i) {
    const bool l1 = has(a.pl1, i), l2 = has(a.pl2, i), v = has(a.pv, i);
    const bool k = i <= kll.size() && kll(i) != 0;
    const bool s1 = l1 && v, sl = l1 && l2 && (!v || k || c), s2 = l2 && v && !sl;
    bool ev = false;
    if (UU_KDXEFF.on(2) && i <= a.nstg && (s1 || s2)) {
      if (!has(a.nofeed, i))
        for (Int f = 1; f <= stages2.size() && !ev; ++f) ev = stages2(f) == i;
      if (i + 1 <= start.size())
        for (Int t = start(i); t < start(i + 1) && !ev; ++t) ev = has(a.pv, src(t));
    }
    if (i <= a.sw1.size()) a.sw1(i) = s1 ? kTrue : 0;
    if (i <= a.sw2.size()) a.sw2(i) = s2 ? kTrue : 0;
    if (i <= a.swl.size()) a.swl(i) = sl ? kTrue : 0;
    if (i <= a.efs.size()) a.efs(i) = ev ? kTrue : 0;
  }
}

}  // namespace

// Step 3: a free-water column's efficiencies of the first liquid serve the free water too. The
// arrays hold the column's components only (NC x NI), which may be fewer than the flowsheet's.
void copy_free_water_efficiencies(Int nc, Int ni) {
  if (!UU_KDXC12.on(uufw::FWON) || PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) || !UU_KDXEFF.on(3)) return;
  const Int from = KDXR_RDWORK.i(rdwork::E1), to = KDXR_RDWORK.i(rdwork::E2), n = nc * ni;
  if (from < 1 || to < 1 || n <= 0) return;
  Real* rw = rwork();
  DMS_RCOPY(rw + from - 1, rw + to - 1, &n);
}

// Step 7: each stoichiometric coefficient split into two parts of at least 1 whose difference it
// is (B - A = nu), for rows that take logarithms of both sides.
void split_stoichiometry(const SlnArrays& a) {
  if (a.r8 == 0 || a.split.size() < 2 * a.nc * a.r8 || a.stoich.size() < a.nc * a.r8) return;
  RVec s = a.split;
  for (Int k = 1; k <= s.size(); ++k) s(k) = 0.0;
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  for (Int r = 1; r <= a.r8; ++r)
    for (Int k = 1; k <= a.nc; ++k) {
      const Real nu = a.stoich((r - 1) * a.nc + k);
      if (std::fabs(nu) < floor) continue;
      Real& A = s((r - 1) * a.nc + k);
      Real& B = s((a.r8 + r - 1) * a.nc + k);
      if (nu < 0.0) {
        if (-nu < 1.0) A = -nu + 1.0, B = 1.0;
        else A = -nu;
      } else {
        if (nu < 1.0) B = nu + 1.0, A = 1.0;
        else B = nu;
      }
    }
}

// Steps 8 to 12: the flows, shares and component flows the rows derive from.
void seed_state(SlnArrays& a) {
  if (a.V.size() >= 1) a.V(1) = std::max(a.V(1), DU_RDREA4.r(10));
  const Int s = KDXR_RDR3X6.i(3);
  if (s >= 1 && s <= a.ni && (has(a.pl1, s) || has(a.pl2, s)) && KDXR_KDXRC8.on(kdxrc8::ZEROB)) {
    a.L(s) = KDXR_RDLMNT.r(1), a.L1(s) = a.b1(s) * a.L(s), a.L2(s) = a.b2(s) * a.L(s);
  }
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  for (Int i = 1; i <= a.ni; ++i) {
    const bool l1 = has(a.pl1, i), l2 = has(a.pl2, i), v = has(a.pv, i);
    if (l1 || l2) {
      if (a.L(i) == 0.0) {
        if (l1) a.L1(i) = floor;
        else a.L2(i) = floor;
        a.L(i) = a.L1(i) + a.L2(i);
      } else if (l1 && l2 && (!(a.L1(i) > 0.0) || !(a.L2(i) > 0.0))) {
        // A liquid the item still holds beside the other that the converged column left at no
        // flow (a decanter whose water all dissolved): its open rows read its composition from
        // its component flows, which at none would be 0/0.
        if (!(a.L1(i) > 0.0)) a.L1(i) = floor;
        if (!(a.L2(i) > 0.0)) a.L2(i) = floor;
        a.L(i) = a.L1(i) + a.L2(i);
      }
      a.b1(i) = a.L1(i) / a.L(i);
    } else {
      a.b1(i) = 0.0;
    }
    a.b2(i) = 1.0 - a.b1(i);
    for (Int k = 1; k <= a.nc; ++k) {
      a.l1(k, i) = a.l2(k, i) = a.lt(k, i) = 0.0;
      a.v(k, i) = v ? a.V(i) * a.y(k, i) : 0.0;
      if (l1 || l2) a.lt(k, i) = a.L(i) * a.x(k, i);
      if (l2) a.l2(k, i) = a.L2(i) * a.x2(k, i);
      if (l1) a.l1(k, i) = a.L1(i) * a.x1(k, i);
    }
  }
  if (a.ns > 0 && a.sflow.cols() >= a.ni && a.samt.size() >= (a.np + 1) * a.ni) {
    for (Int i = 1; i <= a.ni; ++i) {
      const Int o = (a.np + 1) * (i - 1);
      if (has(a.ps, i)) {
        Int e = 1;
        for (Int p = 1; p <= a.np; ++p)
          for (Int q = 1; q <= (p <= a.scount.size() ? a.scount(p) : 0) && e <= a.ns; ++q, ++e)
            a.sflow(e, i) = a.samt(o + p) * a.scomp(e, i);
      } else {
        for (Int p = 1; p <= a.np + 1; ++p) a.samt(o + p) = 0.0;
        for (Int e = 1; e <= a.ns; ++e) a.sflow(e, i) = 0.0;
      }
    }
  }
  const RVec ff = at_list(rwork(), KDXR_RDSOLV.i(19), a.nf);
  for (Int f = 1; f <= ff.size(); ++f) ff(f) = 1.0;
}

// ---- the repair of the results request ---------------------------------------------------------

namespace {

// 1P,G11.4, the edit of every repaired value.
std::string value11(Real v) { return fmt::G(v, 11, 4, 1); }

struct Repair {
  SlnArrays& a;
  bool level1 = false, level3 = false;
  const char* kind_name(Int i) const { return i <= a.nstg ? "stage" : i <= a.nd ? "decanter" : "pumparound"; }
  Int number(Int i) const { return i <= a.nstg ? i : i <= a.nd ? i - a.nstg : i - a.nd; }
  void say(int number, int level, std::vector<std::string> lines) {
    for (auto& l : lines) l = "      " + l;
    message(name8("RD3SLN"), level, number, block_level(), lines);
    // The state was mended whether or not the block's message level shows it: the status says so.
    (level == 1 ? level1 : level3) = true;
  }
  std::string where(Int i) const {
    const std::string n = fmt::I(number(i), 4);
    if (i <= a.nstg) return ") ON TRAY (" + n + ").";
    if (i <= a.nd) return ") FOR DECANTER (" + n + ").";
    return ") FOR PUMPAROUND (" + n + ").";
  }
  std::string disappears(Int i, const char* phase) const {
    const std::string n = fmt::I(number(i), 4);
    if (i <= a.nstg) return std::string(phase) + " DISAPPEARS ON STAGE (" + n + "). ";
    if (i <= a.nd) return std::string(phase) + " DISAPPEARS IN DECANTER (" + n + "). ";
    return std::string(phase) + " OF PUMPAROUND (" + n + ") DISAPPEARS. ";
  }
  Real enthalpy_liquid(Int i, const RMat& x, Int row) const {
    const Int n = a.nc, code = 1, lvl = UU_KDXRC1.i(uurc1::PLEVEL), ctl = UU_KDXRC1.i(10);
    Real h = 0.0, dh = 0.0;
    Int st = 0;
    if (a.kops.size() < 6 * row || a.idx.size() < n) return 0.0;
    PPMON_ENTHL(&a.T(i), &a.P(i), &x(1, i), &n, &a.idx(1), &a.kops(6 * (row - 1) + 1), &lvl, &ctl, &code, &h, &dh, &st);
    return h;
  }
  void feeds();
  void item(Int i);
  void outlets();
  void solids();
  void inflows();
  void run();
};

void Repair::feeds() {
  if (!KDXR_RDREA8.on(rdrea8::FEED_FLASH)) return;
  Real* rw = rwork();
  const RVec vf = at_list(rw, UU_KDXC15.i(3), a.nf);
  const RMat xf = at_matrix(rw, UU_KDXC15.i(7), a.nctot, a.nf), yf = at_matrix(rw, UU_KDXC15.i(8), a.nctot, a.nf);
  const RVec wf = at_list(rw, KDXR_RDWRK2.i(rdwrk2::FEED_WATER), a.nf);
  const bool fw = UU_KDXC12.on(uufw::FWON);
  const Int kw = UU_KDXC13.i(uufw::WATER), n = a.nc;
  for (Int j = 1; j <= vf.size() && j <= xf.cols() && j <= yf.cols(); ++j) {
    const Real v = std::min(1.0, std::max(0.0, vf(j)));
    vf(j) = v;
    for (Int k = 1; k <= n; ++k) xf(k, j) = std::max(xf(k, j), 0.0), yf(k, j) = std::max(yf(k, j), 0.0);
    ZMTH_NORM1(&n, &xf(1, j));
    ZMTH_NORM1(&n, &yf(1, j));
    if (fw && j <= wf.size()) {
      const Real w = std::max(0.0, wf(j));
      wf(j) = w;
      if (w > 0.0) {
        for (Int k = 1; k <= n; ++k) xf(k, j) = xf(k, j) * (1.0 - v - w) + (k == kw ? w : 0.0);
        ZMTH_NORM1(&n, &xf(1, j));
      }
    }
  }
}

void Repair::item(Int i) {
  const Int n = a.nc;
  const bool l1 = has(a.pl1, i), l2 = has(a.pl2, i), v = has(a.pv, i);
  const bool fw = UU_KDXC12.on(uufw::FWON);
  Real* rw = rwork();
  const RVec h1 = at_list(rw, KDXR_RDWORK.i(rdwork::HL1), a.ni), h2 = at_list(rw, KDXR_RDWORK.i(rdwork::HL2), a.ni);
  // 5.1 The liquid split.
  if (l1 || l2) {
    Real b = a.b1(i);
    if (l1 && b < 0.0) say(2, 3, {disappears(i, "LIQUID PHASE 1") + "FLOW IS SET TO ZERO."});
    if (l2 && b > 1.0) say(3, 3, {disappears(i, "LIQUID PHASE 2") + "FLOW IS SET TO ZERO."});
    if (b < 0.0 || b > 1.0) {
      for (Int k = 1; k <= n; ++k) a.x(k, i) = std::fabs(b * a.x1(k, i) + (1.0 - b) * a.x2(k, i));
      ZMTH_NORM1(&n, &a.x(1, i));
      for (Int k = 1; k <= n; ++k) {
        a.x1(k, i) = a.x(k, i);
        if (!fw) a.x2(k, i) = a.x(k, i);
      }
      if (l1 && i <= h1.size()) h1(i) = enthalpy_liquid(i, a.x1, i);
      if (l2 && !fw && i <= h2.size()) h2(i) = enthalpy_liquid(i, a.x2, i + LLEX_RDNBOP.i(1));
      if (!fw) {
        // The one liquid left is the one its key components say it is.
        Real key = 0.0;
        for (Int k = 1; k <= n && k <= a.l2comps.size(); ++k)
          if (on(a.l2comps(k))) key += a.x(k, i);
        b = key > std::max(0.5, UU_KDXRC7.r(33)) ? 0.0 : 1.0;
      }
    }
    b = std::min(1.0, std::max(0.0, b));
    a.b1(i) = b, a.b2(i) = 1.0 - b, a.L1(i) = b * a.L(i), a.L2(i) = (1.0 - b) * a.L(i);
  } else {
    a.L1(i) = a.L2(i) = a.L(i) = 0.0;
  }
  // 5.2, 5.3 Temperature and pressure.
  if (a.T(i) < 0.0) {
    say(4, 1, {"TEMPERATURE IS NEGATIVE (" + value11(a.T(i)) + where(i), "RESET TO ABSOLUTE VALUE."});
    a.T(i) = std::fabs(a.T(i));
  }
  if (a.P(i) < 0.0) {
    say(5, 1, {"PRESSURE IS NEGATIVE (" + value11(a.P(i)) + where(i), "RESET TO ABSOLUTE VALUE."});
    a.P(i) = std::fabs(a.P(i));
  }
  // 5.4 Mole fractions.
  Real m1 = 0.0, m2 = 0.0, mv = 0.0;
  for (Int k = 1; k <= n; ++k) {
    if (l1) m1 = std::min(m1, a.x1(k, i)), a.x1(k, i) = std::fabs(a.x1(k, i));
    if (l2) m2 = std::min(m2, a.x2(k, i)), a.x2(k, i) = std::fabs(a.x2(k, i));
    if (v) mv = std::min(mv, a.y(k, i)), a.y(k, i) = std::fabs(a.y(k, i));
  }
  if (m1 < 0.0) ZMTH_NORM1(&n, &a.x1(1, i));
  if (m2 < 0.0) ZMTH_NORM1(&n, &a.x2(1, i));
  if (mv < 0.0) ZMTH_NORM1(&n, &a.y(1, i));
  const Real tolx = KDXR_KDXRC9.r(9), tolf = KDXR_KDXRC9.r(10);
  if (tolx > std::min(m1, m2))
    say(6, 1, {"LIQUID MOLEFRACTION IS NEGATIVE (" + value11(std::min(m1, m2)) + where(i),
               "RESET TO ABSOLUTE VALUE AND RENORMALIZED."});
  if (tolx > mv)
    say(7, 1, {"VAPOR MOLEFRACTION IS NEGATIVE (" + value11(mv) + where(i), "RESET TO ABSOLUTE VALUE AND RENORMALIZED."});
  // 5.5 Flows.
  bool reset = false;
  if (l1 && a.L1(i) < 0.0) {
    if (tolf > a.L1(i)) say(8, 1, {disappears(i, "LIQUID PHASE 1"), "FLOW (" + value11(a.L1(i)) + ") IS SET TO ZERO."});
    a.L1(i) = 0.0, reset = true;
  }
  if (l2 && a.L2(i) < 0.0) {
    if (tolf > a.L2(i)) say(9, 1, {disappears(i, "LIQUID PHASE 2"), "FLOW (" + value11(a.L2(i)) + ") IS SET TO ZERO."});
    a.L2(i) = 0.0, reset = true;
  }
  if (reset) {
    a.L(i) = a.L1(i) + a.L2(i);
    // Both liquids gone: the share keeps what it was.
    if (l1 && l2 && a.L(i) > 0.0) a.b1(i) = a.L1(i) / a.L(i), a.b2(i) = 1.0 - a.b1(i);
    if (i == KDXR_RDR3X6.i(3)) {
      for (Real* r : {&KDXR_RDRMOL.r(7), &KDXR_RDRBAS.r(3), &KDXR_RDRBAS.r(4)}) *r = std::max(*r, 0.0);
      for (Real* r : {&KDXR_RDRMOL.r(3), &KDXR_RDRBAS.r(13), &KDXR_RDRBAS.r(14)}) *r = std::fabs(*r);
    }
  }
  if (v && a.V(i) < 0.0) {
    const std::string first = i <= a.nd ? "VAPOR PHASE DISAPPEARS ON STAGE (" + fmt::I(i, 4) + "). "
                                        : "VAPOR PHASE OF PUMPAROUND (" + fmt::I(i - a.nd, 4) + ") DISAPPEARS. ";
    if (tolf > a.V(i)) say(10, 1, {first, "FLOW (" + value11(a.V(i)) + ") IS SET TO ZERO."});
    a.V(i) = 0.0;
  }
  // 5.6 A pumparound return of two phases whose vapour fraction the input leaves free.
  if (i > a.nd) {
    const Int p = i - a.nd;
    const IVec nph = at_list(a.intv, KDXR_RDINDX.i(37), p);
    const RVec given = at_list(a.realv, KDXR_RDINDX.i(38), p);
    const RVec rec = at_list(rwork(), KDXR_RDWORK.i(rdwork::PA_VALUES), p * TPSR_RDR3X1.i(rdr3x1::PAREAL));
    if (nph.size() >= p && nph(p) >= 2 && given.size() >= p && !dms::given(given(p)) &&
        rec.size() >= p * TPSR_RDR3X1.i(rdr3x1::PAREAL) && TPSR_RDR3X1.i(rdr3x1::PAREAL) >= 3) {
      const Real tot = a.L(i) + a.V(i);
      rec(TPSR_RDR3X1.i(rdr3x1::PAREAL) * (p - 1) + 3) = tot > 0.0 ? a.V(i) / tot : 0.0;
    }
  }
  // 5.7 First-outlet flows; 5.8 component flows.
  const auto first = [](const IVec& dp, const RVec& f, Int j) { return j + 1 <= dp.size() && dp(j + 1) > dp(j) ? f(dp(j)) : 0.0; };
  if (i <= a.u1.size()) a.u1(i) = l1 ? a.L1(i) * first(a.dp1, a.f1, i) : 0.0;
  if (i <= a.u2.size()) a.u2(i) = l2 ? a.L2(i) * first(a.dp2, a.f2, i) : 0.0;
  if (i <= a.u.size()) a.u(i) = (i <= a.u1.size() ? a.u1(i) : 0.0) + (i <= a.u2.size() ? a.u2(i) : 0.0);
  if (i <= a.w.size()) a.w(i) = v ? a.V(i) * first(a.dpv, a.fv, i) : 0.0;
  for (Int k = 1; k <= n; ++k) {
    a.v(k, i) = v ? a.V(i) * a.y(k, i) : 0.0;
    a.l2(k, i) = l2 ? a.L2(i) * a.x2(k, i) : 0.0;
    a.l1(k, i) = l1 ? a.L1(i) * a.x1(k, i) : 0.0;
    a.lt(k, i) = a.l1(k, i) + a.l2(k, i);
  }
}

void Repair::outlets() {
  for (RVec* r : {&a.n1, &a.n2, &a.nl, &a.nv})
    for (Int j = 1; j <= r->size(); ++j) (*r)(j) = 0.0;
  const IVec map = at_list(iwork(), KDXR_WUDL03.i(63), a.nstg);
  const Int t = KDXR_RDR3X6.i(1), rs = KDXR_RDR3X6.i(2), b = KDXR_RDR3X6.i(3), bs = KDXR_RDR3X6.i(4);
  // The last stage passes its liquid on to a thermosyphon reboiler's item, after the pumparounds'.
  const Int reboiler = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP)
                           ? TPSR_RD3X1.i(rd3x1::NSTGD) + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1
                           : a.nstg + 1;
  const auto second_to = [](const IVec& dp, const IVec& dd, Int j, Int to) {
    return j + 1 <= dp.size() && dp(j + 1) - dp(j) >= 2 && dd(dp(j) + 1) == to;
  };
  for (Int j = 1; j <= a.ni; ++j) {
    const Int k = j <= a.nstg && j <= map.size() && map(j) >= 1 ? map(j) : j;
    const Int lt = k == t ? rs : k == a.nstg ? reboiler : j + 1, vt = k == b ? bs : j - 1;
    if (k >= 1 && k <= a.ni && k <= a.nl.size()) {
      if (has(a.pl1, k) && second_to(a.dp1, a.dd1, k, lt)) a.n1(k) = a.L1(k) * a.f1(a.dp1(k) + 1);
      if (has(a.pl2, k) && second_to(a.dp2, a.dd2, k, lt)) a.n2(k) = a.L2(k) * a.f2(a.dp2(k) + 1);
      a.nl(k) = a.n1(k) + a.n2(k);
    }
    if (j <= a.nv.size() && second_to(a.dpv, a.ddv, j, vt)) a.nv(j) = a.V(j) * a.fv(a.dpv(j) + 1);
  }
}

void Repair::solids() {
  if (a.ns <= 0 || a.samt.size() < (a.np + 1) * a.ni) return;
  for (Int i = 1; i <= a.ni; ++i) {
    const Int o = (a.np + 1) * (i - 1);
    if (a.samt(o + a.np + 1) > 1.0e-30) continue;
    for (Int p = 1; p <= a.np + 1; ++p) a.samt(o + p) = 0.0;
    for (Int e = 1; e <= a.ns; ++e) {
      if (a.sflow.cols() >= i) a.sflow(e, i) = 0.0;
      if (a.scomp.cols() >= i) a.scomp(e, i) = 0.0;
    }
  }
}

// Step 8: the inflow of every item and component, with the reaction terms damped where they would
// take more of a component than the column receives. The residual service leaves each item's
// generation at the handed-back state (column components, then the solids) in the reaction-term
// profile itself, not in separate blocks of the work area: that is what is damped. (Rebuilt from
// blocks nothing fills, the generation came out 0 and the results lost every reaction.)
void Repair::inflows() {
  Real c = 1.0;
  const Int nct = a.nctot;
  if (a.rterm.cols() < a.ni || a.rterm.rows() < nct || a.compin.cols() < a.ni) return;
  const std::vector<Real> made(a.rterm.data(), a.rterm.data() + nct * a.ni);
  for (;;) {
    for (Int k = 1; k <= a.ni; ++k)
      for (Int j = 1; j <= nct; ++j) a.rterm(j, k) = a.r8 > 0 ? c * made[size_t(nct * (k - 1) + j - 1)] : 0.0;
    Real total = 0.0;
    Int col = 0;
    for (Int k = 1; k <= a.ni; ++k) {
      const bool fed = !has(a.nofeed, k);
      if (fed) ++col;
      Real sum = 0.0;
      for (Int j = 1; j <= nct; ++j) {
        a.compin(j, k) = a.rterm(j, k) + (fed && col <= a.feedcols.cols() ? a.feedcols(j, col) : 0.0);
        sum += a.compin(j, k);
      }
      if (k <= a.inflow.size()) a.inflow(k) = sum;
      total += sum;
    }
    bool again = false;
    for (Int j = 1; j <= nct && j <= a.coltot.size(); ++j) {
      Real s = 0.0;
      for (Int k = 1; k <= a.ni; ++k) s += a.compin(j, k);
      a.coltot(j) = s;
      // Damping cannot help once the reactions are off: the totals then stand.
      if (!again && a.r8 > 0 && c > 0.0 && KDXR_RDREA7.r(5) > KDXR_RDREA7.r(3) && s < 0.0) again = true;
    }
    KDXR_KDXRC5.r(kdxrc5::FTOT) = total;
    if (!again) break;
    c *= 0.5;
    if (c < 1.0e-4) c = 0.0;
  }
  for (Int q = 1; q <= a.r17 && q <= a.rq.size(); ++q) a.rq(q) *= c;
}

void Repair::run() {
  feeds();
  if (KDXR_RDREA6.i(rdrea6::KTOP) == 0 && a.V.size() >= 1) a.V(1) = 0.0;
  const Int s = KDXR_RDR3X6.i(3);
  if (KDXR_KDXRC8.on(kdxrc8::ZEROB) && s >= 1 && s <= a.ni) a.L1(s) = a.L2(s) = a.L(s) = 0.0;
  if (KDXR_RDLTRB.on(1)) {
    const Int from = a.nd + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1;
    if (from >= 1 && from <= a.ni && a.nstg >= 1)
      for (Int k = 1; k <= a.nc; ++k) a.y(k, a.nstg) = a.y(k, from);
  }
  for (Int i = 1; i <= a.ni; ++i) item(i);
  if (a.ni > 0) outlets();
  solids();
  inflows();
  Int& st = UU_KDXRC1.i(uurc1::STATUS);
  if (level1) st = kEquationOrientedErrors;
  else if (level3 && st == 0) st = kEquationOrientedWarnings;
}

}  // namespace

void repair_state(SlnArrays& a) { Repair{a}.run(); }

namespace {

// One request through the dispatcher, with the engine's areas as the service hands them on.
struct Requests {
  Int* intv;
  Real* realv;
  Int* p28;
  Int* p29;
  Int print = 0;
  Int call(Int code) {
    Int* iw = iwork();
    Real* rw = rwork();
    const auto r = [&](int w) { return KDXR_RDWRKE.i(w) >= 1 ? rw + (KDXR_RDWRKE.i(w) - 1) : nullptr; };
    const auto i = [&](int w) { return KDXR_RDWRKE.i(w) >= 1 ? iw + (KDXR_RDWRKE.i(w) - 1) : nullptr; };
    const auto wd = [&](int w) { return reinterpret_cast<Word*>(r(w)); };
    Int status = 0, dummy = DMS_INITV.i(2);
    const bool sizes = code == 0;
    RD3SET(&KDXR_RDEXT1.i(3), sizes ? nullptr : r(1), sizes ? nullptr : r(3), sizes ? nullptr : r(2),
           sizes ? nullptr : r(4), sizes ? nullptr : wd(5), &KDXR_RDEXT1.i(2), sizes ? nullptr : r(6),
           sizes ? nullptr : wd(7), &UU_RDREA2.i(2), sizes ? nullptr : i(9), sizes ? nullptr : i(10), &dummy,
           sizes ? nullptr : r(11), sizes ? nullptr : i(12), sizes ? nullptr : i(13), sizes ? nullptr : r(14), intv,
           realv, iw, rw, reinterpret_cast<Word*>(&ZMTH_KDXRC3), &print, &UU_KDXRC1.i(uurc1::INNER), &KDXR_RDREA7.r(5),
           &code, &status, p28, p29);
    return status;
  }
};

// The work words hold this call's layout in the scratch region only while the call runs: a solve
// after it must not find views into space other routines use.
struct WorkWordsKept {
  Int solv[129] = {}, slv2[2] = {};
  WorkWordsKept() {
    for (int w = 1; w <= 128; ++w) solv[w] = KDXR_RDSOLV.i(w);
    slv2[0] = KDXR_RDSLV2.i(99), slv2[1] = KDXR_RDSLV2.i(100);
  }
  ~WorkWordsKept() {
    for (int w = 1; w <= 128; ++w) KDXR_RDSOLV.i(w) = solv[w];
    KDXR_RDSLV2.i(99) = slv2[0], KDXR_RDSLV2.i(100) = slv2[1];
  }
};

}  // namespace

void RD3SLN(Int* intv, Real* realv, Int* p77, Int* p78) {
  const WorkWordsKept kept_words;
  Requests rq{intv, realv, p77, p78};
  SlnArrays a = sln_arrays(intv, realv);
  // Entry preparation.
  DU_RDREA4.r(13) = UU_KDXRC7.r(32), DU_RDREA4.r(14) = UU_KDXRC7.r(36);
  copy_free_water_efficiencies(a.nc, a.ni);
  phase_pairs(a);
  if (const Int s = rq.call(0); s != 0) {
    // A group whose entries are not built cannot be served: every later request would be short.
    if (s == kNotBuilt) UU_KDXRC1.i(uurc1::STATUS) = s;
    return;
  }
  if (!lay_out_work(a)) {
    UU_KDXRC1.i(uurc1::STATUS) = kCmbalFailed;
    message(name8("RD3SLN"), 1, 11, block_level(),
            {"      THE WORK SPACE OF THE THREE-PHASE EQUATION-ORIENTED SYSTEM", "      DOES NOT FIT THE BLOCK'S REAL WORK AREA."});
    return;
  }
  split_stoichiometry(a);
  seed_state(a);
  // The requests, in the engine's order; a service that cannot answer ends the call.
  const auto want = [](int w) { return UU_STEXTR.on(w); };
  const auto serve = [&](Int code) {
    const Int s = rq.call(code);
    if (s != 0 && UU_KDXRC1.i(uurc1::STATUS) == 0) UU_KDXRC1.i(uurc1::STATUS) = s == kNotBuilt ? s : kCmbalFailed;
    return s == 0;
  };
  if (want(4) && !serve(1)) return;
  if (want(11) && !serve(11)) return;
  if (want(6) && !serve(2)) return;
  if (want(7) && !serve(3)) return;
  if ((want(8) || want(10)) && !(serve(4) && serve(5))) return;
  if (want(9) && !(serve(4) && serve(6))) return;
  if (!want(10)) return;
  // The results request.
  PXDN_RDR3X4.i(3) = kTrue, PXDN_RDR3X4.i(2) = 0;
  rq.call(9);
  if (PXDN_RDR3X4.on(2)) {
    // An unstable solution fails the block even where the message level hides the message.
    message(name8("RD3SLN"), 1, 1, block_level(),
            {"      COLUMN HAS CONVERGED TO A SOLUTION THAT VIOLATES STABILITY CHECK.",
             "      THIS MAY INDICATE CONVERGENCE TO A TRIVIAL SOLUTION.", "      DO A SM RUN TO REINITIALIZE THE COLUMN."});
    UU_KDXRC1.i(uurc1::STATUS) = kEquationOrientedErrors;
  } else if (!serve(4)) {
    return;
  }
  repair_state(a);
  RVFSLN(a.dp1, a.dp2, a.dd1, a.dd2, a.f1, a.f2, a.L1, a.L2, TPSR_RD3X1.i(rd3x1::NC), a.idx, a.x,
         RVec(realv, std::max<Int>(214, 0)));
}

}  // namespace kdx::rd3
