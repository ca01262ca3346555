// CMBLR2: the two-phase Newton system as a service of an engine that solves the flowsheet itself.
// Inputs: the column arrays CMBCLN locates (in the order of the argument list), the engine's request words in
// UU_STEXTR (4 names, 11 attributes, 6 unknowns out, 7 pattern, 8 residuals, 9 Jacobian, 10 final
// unknowns in). Outputs: the answers in the solver vectors; KDXR_RDSLV2 (this service's layout of
// the work space); with word 10 the repaired column state and the values that follow from it
// (reaction totals, specification values, duties, side draws, subcooling). Status: word 7 of
// UU_KDXRC1 kEquationOrientedErrors when a repair is reported, or the failure status of a request the system could
// not answer (when none is set yet). Kept
// state: none (the end stages' draw factors are put back before it returns).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/numerics/numerics.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/newton2p/layout.h"
#include "src/newton2p/newton2p.h"
#include "src/newton2p/profiles.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"

namespace kdx {
namespace {

bool bit(const Word& w) { return (w.i & 1) != 0; }

// The work space from word 8 of UU_KDXRC1 on, each sub-array after the one before.
void layout_work_space() {
  Record<100>& w = KDXR_RDSLV2;
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), ns = TPSR_RD3X1.i(rd3x1::NSTG), ncns = TPSR_RD3X1.i(3), nsol = KDXR_RDNSLD.i(words::NSOLID);
  const Int nds = KDXR_KDXC32.i(kdxc32::NSPEC), nf = TPSR_RDR3X1.i(rdr3x1::NFEED), ncomp = DMS_NCOMP.i(dmsw::NCOMP), ncals = KDXR_RDCALS.i(2);
  const Int r4 = UU_RDREA2.i(4), r12 = UU_RDREA2.i(12), r13 = UU_RDREA2.i(13), r14 = UU_RDREA2.i(14);
  const Int r15 = UU_RDREA2.i(15), r17 = UU_RDREA2.i(17);
  const bool eff = bit(UU_KDXEFF(4));
  auto set = [&](int k, Int v) { w.i(k) = v; };
  set(1, UU_KDXRC1.i(uurc1::SCRATCH));
  for (int k = 1; k <= 3; ++k) set(1 + k, w.i(1) + k * ncns);
  set(5, w.i(4) + ns), set(6, w.i(5) + nc), set(7, w.i(6) + ncns), set(8, w.i(7) + ns), set(9, w.i(8) + nc);
  set(10, w.i(9) + ns * nsol), set(11, nsol >= 1 ? w.i(10) + ns : w.i(10));
  set(12, nsol >= 1 ? w.i(11) + nsol : w.i(10)), set(13, w.i(12) + ns);
  for (int k = 1; k <= 4; ++k) set(13 + k, w.i(13) + k * ncns);
  set(18, w.i(13) + 5 * ncns);
  set(19, w.i(18) + r13), set(20, w.i(18) + r13 + 1), set(21, w.i(18) + r13 + 2);
  set(22, w.i(21) + r17), set(23, w.i(21) + 2 * r17), set(24, w.i(23) + nf), set(25, w.i(24) + ns);
  set(26, w.i(25) + 2 * ns * nds), set(27, w.i(26) + 2 * nds);
  for (int k = 1; k <= 4; ++k) set(27 + k, w.i(27) + k * ns);
  set(32, w.i(31) + r14), set(33, w.i(31) + 2 * r14), set(34, w.i(33) + ncns), set(35, w.i(33) + 2 * ncns);
  set(96, w.i(35) + ns * nsol), set(97, eff ? w.i(96) + ncns : w.i(96));
  Int h = 0;
  if (KDXR_RDR3X6.i(15) >= 1) {
    const Int t16 = KDXR_RDTPSR.i(16), t17 = KDXR_RDTPSR.i(17), t20 = KDXR_RDTPSR.i(20), t21 = KDXR_RDTPSR.i(21);
    const Int t70 = KDXR_RDTPSR.i(70), t71 = KDXR_RDTPSR.i(71);
    h = 9 * nc + t70 * (ns + t71 + t70 + 1) +
        ((t21 > 0 || t20 > 0) ? 27 * ns * t70 : (t17 > 0 || t16 > 0) ? 2 * ns * t70 : 0);
  }
  const Int q = eff ? w.i(96) + 2 * ncns : w.i(96);
  set(37, q + 9 * ncomp + r4 + ncals + 2 * r15 + 9 + h);
  const Int steps[] = {nc * nc, nc, nc * nc, nc, nc * nc, nc, nc};
  for (int k = 0; k < 7; ++k) set(38 + k, w.i(37 + k) + steps[k]);
  set(45, w.i(44) + nc * nc), set(46, w.i(45) + nc * nc), set(47, w.i(46) + nc), set(48, w.i(47) + nc);
  set(49, w.i(48) + nc * nc), set(98, w.i(49) + nc * nc), set(50, w.i(98) + nc), set(51, w.i(98) + 2 * nc);
  set(52, w.i(51) + nc * r12), set(53, w.i(52) + nc), set(54, w.i(53) + r17);
  {
    const int words[] = {55, 56, 57, 92, 94, 99};
    for (int k = 0; k < 6; ++k) set(words[k], w.i(54) + (k + 1) * ns);
  }
  set(100, w.i(99) + nc), set(58, w.i(100) + nc), set(59, w.i(58) + nf * nc * nc);
  set(60, w.i(59) + nc * nf), set(61, w.i(59) + 2 * nc * nf), set(62, w.i(61) + nf * nc * nc);
  for (int k = 1; k <= 3; ++k) set(62 + k, w.i(62) + k * nc * nf);
  set(66, w.i(65) + nf), set(67, w.i(65) + 2 * nf), set(68, w.i(67) + nc * nf), set(69, w.i(68) + nf);
  set(91, w.i(69) + nf);
  const Int m2 = bit(KDXR_RDREA8(rdrea8::PROPSET)) ? w.i(91) + nc * (2 * nc + 5) : w.i(91);
  Int m3 = m2;
  if (bit(KDXR_RDPVAR(rdpvar::PDERIV))) {
    set(70, m2);
    for (int k = 71; k <= 75; ++k) set(k, w.i(k - 1) + nc);
    set(76, w.i(75) + ns), set(77, w.i(76) + ns), set(93, w.i(77) + ns), set(95, w.i(93) + ns);
    m3 = w.i(95) + ns;
  } else {
    for (int k : {70, 71, 72, 73, 74, 75, 76, 77, 93, 95}) set(k, m2);
  }
  set(78, m3);
  Int m4 = m3;
  if (bit(KDXR_RDREA8(rdrea8::FEED_FLASH))) {
    const Int add[] = {nc, nc, nc, nc, nc * nc, nc, nc, nc * nc, nc, nc, nc};
    set(79, m3 + nc);
    for (int k = 80; k <= 89; ++k) set(k, w.i(k - 1) + add[k - 80]);
    m4 = w.i(89) + nc;
  } else {
    for (int k = 79; k <= 89; ++k) set(k, m3);
  }
  set(36, m4);
}

// The engine's requests, through the dispatcher on the solver vectors.
struct Requests {
  Real *x, *lo, *hi, *sc, *f, *jac, *xfac;
  Word *vnames, *enames, *kin1, *kin2;
  Int *rows, *cols, *xkind, *xtype, *intv, *iwork;
  Real *realv, *rwork;
  void operator()(Int code) {
    Int status = 0, s13 = 0;
    Word w23{}, w25{}, iter{};
    iter.i = UU_KDXRC1.i(uurc1::INNER);
    CMBSET(KDXR_RDEXT1(3).i, x, lo, hi, sc, vnames, KDXR_RDEXT1(2).i, f, enames, UU_RDREA2(2).i, rows, cols, &s13,
           jac, xkind, xtype, xfac, intv, realv, iwork, rwork, &ZMTH_KDXRC3(1), &w23, &iter, &w25, code, status, kin1,
           kin2);
    // A request the system could not answer (a service not built yet) has left the engine
    // vectors unfilled: the block must not report them as an answer.
    if (status < 0 && UU_KDXRC1.i(uurc1::STATUS) == 0) UU_KDXRC1.i(uurc1::STATUS) = status;
  }
};

// One repair reported: under the routine's name at level 1, with the block's status set when the
// message goes out.
void cmblr2_report(Int number, Int stage, const char* what, const char* then) {
  std::vector<std::string> lines{"      " + std::string(what) + fmt::I(stage, 4) + ")."};
  if (then[0] == '\0')
    lines[0] = "      " + std::string(what) + fmt::I(stage, 4) + "). FLOW IS SET TO ZERO.";
  else
    lines.push_back("      " + std::string(then));
  if (message(name8("CMBLR2"), 1, number, UU_KDXRC1.i(uurc1::LEVEL), lines)) UU_KDXRC1.i(uurc1::STATUS) = kEquationOrientedErrors;
}

// 9.2: a stage's temperature, pressure, fractions and flows made physical again.
void repair_stages(const cmb::Profiles& p, RVec pres) {
  const Real threshold = KDXR_KDXRC9.r(9);
  for (Int j = 1; j <= p.ns; ++j) {
    if (p.t(j) < 0.0)
      p.t(j) = std::fabs(p.t(j)),
      cmblr2_report(1001, j, "TEMPERATURE IS NEGATIVE ON TRAY (", "RESET TO ABSOLUTE VALUE.");
    if (pres.size() >= j && pres(j) < 0.0)
      pres(j) = std::fabs(pres(j)),
      cmblr2_report(1002, j, "PRESSURE IS NEGATIVE ON TRAY (", "RESET TO ABSOLUTE VALUE.");
    bool xneg = false, yneg = false, xlow = false, ylow = false;
    for (Int i = 1; i <= p.nc; ++i) {
      if (p.x(i, j) < 0.0) xneg = true, xlow = xlow || p.x(i, j) < threshold, p.x(i, j) = std::fabs(p.x(i, j));
      if (p.y(i, j) < 0.0) yneg = true, ylow = ylow || p.y(i, j) < threshold, p.y(i, j) = std::fabs(p.y(i, j));
    }
    Int n = p.nc;
    if (xneg) ZMTH_NORM1(&n, &p.x(1, j));
    if (yneg) ZMTH_NORM1(&n, &p.y(1, j));
    if (xlow)
      cmblr2_report(1003, j, "LIQUID MOLEFRACTION IS NEGATIVE ON TRAY (", "RESET TO ABSOLUTE VALUE AND RENORMALIZED.");
    if (ylow)
      cmblr2_report(1004, j, "VAPOR MOLEFRACTION IS NEGATIVE ON TRAY (", "RESET TO ABSOLUTE VALUE AND RENORMALIZED.");
    const bool lneg = p.lt(j) < 0.0, vneg = p.vt(j) < 0.0;
    if (lneg) p.lt(j) = 0.0, cmblr2_report(1005, j, "LIQUID PHASE DISAPPEARS ON STAGE (", "");
    if (vneg) p.vt(j) = 0.0, cmblr2_report(1006, j, "VAPOR PHASE DISAPPEARS ON STAGE (", "");
    if (xneg || lneg)
      for (Int i = 1; i <= p.nc; ++i) p.l(i, j) = p.x(i, j) * p.lt(j);
    if (yneg || vneg)
      for (Int i = 1; i <= p.nc; ++i) p.v(i, j) = p.y(i, j) * p.vt(j);
  }
}

// 9.3: the feeds' flash results clipped and normalised.
void repair_feeds(Real* rwork) {
  if (!bit(KDXR_RDREA8(rdrea8::FEED_FLASH))) return;
  const Int nf = TPSR_RDR3X1.i(rdr3x1::NFEED), nc = TPSR_RD3X1.i(rd3x1::NC), nct = KDXR_RDNSLD.i(words::NCTOT);
  auto at = [&](Int pos, Int k) -> Real* { return pos >= 1 ? rwork + (pos - 1) + (k - 1) : nullptr; };
  for (Int k = 1; k <= nf; ++k) {
    Real* vf = at(UU_KDXC15.i(3), k);
    if (vf) *vf = std::clamp(*vf, 0.0, 1.0);
    Real* z1 = at(UU_KDXC15.i(7), (k - 1) * nct + 1);
    Real* z2 = at(UU_KDXC15.i(8), (k - 1) * nct + 1);
    Int n = nc;
    for (Real* z : {z1, z2}) {
      if (!z) continue;
      for (Int i = 0; i < nc; ++i) z[i] = std::max(z[i], 0.0);
      ZMTH_NORM1(&n, z);
    }
    if (!bit(UU_KDXC12(uufw::FWON)) || !z1) continue;
    Real* wf = at(KDXR_RDWRK2.i(rdwrk2::FEED_WATER), k);
    if (!wf) continue;
    *wf = std::max(*wf, 0.0);
    const Int iw = UU_KDXC13.i(uufw::WATER);
    if (*wf > 0.0 && iw >= 1 && iw <= nc) {
      const Real f = 1.0 - (vf ? *vf : 0.0) - *wf;
      for (Int i = 0; i < nc; ++i) z1[i] *= f;
      z1[iw - 1] += *wf;
      ZMTH_NORM1(&n, z1);
    }
  }
}

// 9.4: reaction totals of the stages and of the column.
void reaction_totals(Int ns, Int nc, Real* rxval, const Real* rwork, const Int* excl, const Real* adds,
                     Real* stot, Real* stotc, Real* coltot) {
  const Int nct = KDXR_RDNSLD.i(words::NCTOT), nsol = KDXR_RDNSLD.i(words::NSOLID);
  if (rxval == nullptr) return;
  std::fill(rxval, rxval + ns * nct, 0.0);
  if (UU_RDREA2.i(8) >= 1) {
    auto sub = [&](int w, Int j, Int i, Int rows) {
      const Int at = KDXR_RDSLV2.i(w);
      return at >= 1 ? rwork[at - 1 + (j - 1) * rows + (i - 1)] : 0.0;
    };
    for (Int j = 1; j <= ns; ++j) {
      for (Int i = 1; i <= nc; ++i) rxval[(j - 1) * nct + i - 1] += sub(34, j, i, nc) + sub(17, j, i, nc) + sub(33, j, i, nc);
      for (Int k = 1; k <= nsol; ++k) rxval[(j - 1) * nct + nc + k - 1] += sub(35, j, k, nsol);
    }
  }
  Real sum = 0.0;
  Int block = 0;
  if (coltot) std::fill(coltot, coltot + nct, 0.0);
  for (Int j = 1; j <= ns; ++j) {
    const bool add = excl != nullptr && (excl[j - 1] & 1) == 0 && adds != nullptr;
    Real st = 0.0;
    for (Int i = 1; i <= nct; ++i) {
      Real v = rxval[(j - 1) * nct + i - 1];
      if (add && i <= nc) v += adds[block * nc + i - 1];
      if (stotc) stotc[(j - 1) * nct + i - 1] = v;
      if (coltot) coltot[i - 1] += v;
      st += v;
    }
    if (add) ++block;
    if (stot) stot[j - 1] = st;
    sum += st;
  }
  KDXR_KDXRC5.r(kdxrc5::FTOT) = ns == 0 ? 0.0 : sum;
}

// 9.6: the duties of the stages whose duty is an unknown, from the flows and the phase enthalpies
// the residuals left.
void stage_duties(const cmb::Profiles& p, const cmb::Results& b, const Int* dflag) {
  if (dflag == nullptr || b.q.size() == 0 || b.hl.size() == 0 || b.hv.size() == 0) return;
  const Int ns = p.ns;
  auto sol = [&](Int j) { return p.sprof.rows() ? p.sprof(p.sprof.rows(), j) : 0.0; };
  const bool held = cmb::water_held(cmb::Shape::read());
  for (Int j = 1; j <= ns; ++j) {
    if (dflag[j - 1] >= 0) continue;
    // (stage 1's liquid holds the held water, which leaves with the free water)
    const Real e = j == 1 && held ? cmb::held_water() : 0.0;
    const Real liquid = e != 0.0 ? (p.lt(1) + e) * b.hl(1) - e * DU_RDREA4.r(12) : b.hl(j) * p.lt(j);
    Real q = p.fv(j) * b.hv(j) * p.vt(j) - (b.hfeed.size() ? b.hfeed(j) : 0.0) + liquid * p.fl(j);
    if (j > 1) q -= p.lt(j - 1) * b.hl(j - 1);
    if (j < ns) q -= p.vt(j + 1) * b.hv(j + 1);
    if (j == 1 && bit(UU_KDXC12(uufw::FWON))) q += (UU_KDXC11.r(uufw::FWP) + UU_KDXC11.r(uufw::FWR)) * DU_RDREA4.r(12);
    if (p.nsol >= 1 && b.hs.size()) {
      q += sol(j) * b.hs(j) * p.fl(j);
      if (j > 1) q -= sol(j - 1) * b.hs(j - 1);
    }
    b.q(j) = q;
    if (j == 1) KDXR_KDXRC4.r(kdxrc4::Q1) = q;
    if (j == ns) KDXR_KDXRC4.r(kdxrc4::QN) = q;
  }
}

// 9.7: a side draw given in another unit is kept in that unit as well.
void draw_units(const cmb::Results& b, Real* rwork) {
  const Int ns = b.lsdval.size();
  const Real missing = DMS_RGLOB.r(dmsw::RMISS);
  auto scale = [&](const IVec& flag, RVec val, int num, int den, Int last) {
    const Int pn = KDXR_RDWRK2.i(num), pd = KDXR_RDWRK2.i(den);
    if (pn < 1 || pd < 1 || val.size() == 0 || flag.size() == 0) return;
    for (Int j = 2; j <= last; ++j)
      if (flag(j) < 0 && dms::below_marker(rwork[pn + j - 2], missing) && rwork[pd + j - 2] != 0.0)
        rwork[pn + j - 2] = val(j) / rwork[pd + j - 2];
  };
  scale(b.lsd, b.lsdval, rdwrk2::LFRAC, rdwrk2::LFRAC_BASIS, ns - 1);
  scale(b.vsd, b.vsdval, rdwrk2::VFRAC, rdwrk2::VFRAC_BASIS, ns);
}

// 9.8: beside held water the column is left as the closed columns leave it: the stage's liquid
// composition (the reflux's with the held water), the reflux's own in its section (INTV 557),
// and the condenser's split at its temperature: the reflux, the water decanted there and the
// liquid that holds the rest (UU_KDXC11 words 13 to 15), which the results read.
void held_water_results(const cmb::Profiles& p, const Int* intv, Real* realv) {
  const Real e = cmb::held_water();
  const Int iw = UU_KDXC13.i(uufw::WATER);
  if (!(e != 0.0) || !cmb::water_held(cmb::Shape::read()) || !UU_KDXC12.on(2) || iw < 1 || iw > p.nc ||
      !(p.lt(1) > 0.0))
    return;
  if (const Int at = intv ? intv[intv::SUBCOOLED_X - 1] : 0; at >= 1 && realv)
    for (Int i = 1; i <= p.nc; ++i) realv[at + i - 2] = p.x(i, 1);
  const Real decanted = UU_KDXC11.r(uufw::FWP) + UU_KDXC11.r(uufw::FWR);
  UU_KDXC11.r(13) = p.lt(1);
  UU_KDXC11.r(14) = decanted - p.fl(1) * e;
  UU_KDXC11.r(15) = p.fl(1) * (p.lt(1) + e);
  for (Int i = 1; i <= p.nc; ++i) p.x(i, 1) = (p.l(i, 1) + (i == iw ? e : 0.0)) / (p.lt(1) + e);
}

}  // namespace

void CMBLR2(Real* stoich, Real* stot, Real* adds, Real* stotc, Real* coltot, Int* excl, Real* hfeed, Real* q,
            Int* complist, Real* lt, Real* vt, Real* sprof, Int* lsdbas, Real* lsdval, Real* fl, Int* vsdbas,
            Real* vsdval, Real* fv, Real* l, Real* v, Real* s, Real* x, Real* y, Real* xs, Real* t, Real*, Real* pres,
            Real*, Real* rxval, Real*, Real* powexp, Int*, Int* duty, Int* lsd, Int* vsd, Int*, Int* subcnt, Real* xv,
            Real* xlo, Real* xhi, Real* xsc, Word* vnames, Real* f, Word* enames, Int* irow, Int* jcol, Real* jac,
            Int* xkind, Int* xtype, Real* xfac, Int* intv, Real* realv, Int* iwork, Real* rwork, Word* kin1,
            Word* kin2) {
  using cmb::view;
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), ns = TPSR_RD3X1.i(rd3x1::NSTG), nsol = KDXR_RDNSLD.i(words::NSOLID);
  cmb::Profiles p;
  p.nc = nc, p.ns = ns, p.nsol = nsol;
  p.lt = view(lt, ns), p.vt = view(vt, ns), p.t = view(t, ns), p.fl = view(fl, ns), p.fv = view(fv, ns);
  p.x = RMat(x, nc, ns), p.y = RMat(y, nc, ns), p.l = RMat(l, nc, ns), p.v = RMat(v, nc, ns);
  if (nsol > 0 && s) p.s = RMat(s, nsol, ns);
  if (nsol > 0 && xs) p.xs = RMat(xs, nsol, ns);
  if (nsol > 0 && sprof && KDXR_RDNSLD.i(words::NGROUPD) >= 1) p.sprof = RMat(sprof, KDXR_RDNSLD.i(words::NGROUPD), ns);
  p.subcnt = view(subcnt, KDXR_RDNSLD.i(words::NGROUP));

  // 1. Entry: the end stages' outer draw factors are 1 while the requests run.
  const Real rv1 = p.fv(1), rln = p.fl(ns);
  p.fv(1) = 1.0, p.fl(ns) = 1.0;
  DU_RDREA4.r(13) = UU_KDXRC7.r(32), DU_RDREA4.r(14) = UU_KDXRC7.r(36);
  // 2., 3. The work space and the rate exponents.
  layout_work_space();
  cmb::exponents(stoich, powexp);
  // 4., 5. A total condenser's vapour held at the reference flow; component flows.
  if (KDXR_RDREA6.i(rdrea6::KTOP) == 0) p.vt(1) = DU_RDREA4.r(10);
  for (Int j = 1; j <= ns; ++j)
    for (Int i = 1; i <= nc; ++i) p.l(i, j) = p.x(i, j) * p.lt(j), p.v(i, j) = p.y(i, j) * p.vt(j);
  if (nsol >= 1 && p.s.rows() && p.xs.rows() && p.sprof.rows() && p.subcnt.size())
    for (Int j = 1; j <= ns; ++j) {
      Int k = 0;
      for (Int g = 1; g <= KDXR_RDNSLD.i(words::NGROUP) && g <= p.subcnt.size(); ++g)
        for (Int e = 1; e <= p.subcnt(g) && k < nsol; ++e) ++k, p.s(k, j) = p.xs(k, j) * p.sprof(g, j);
    }
  // 6. The feed factors the residuals read.
  for (Int k = 1; k <= TPSR_RDR3X1.i(rdr3x1::NFEED) && KDXR_RDSLV2.i(23) >= 1; ++k) rwork[KDXR_RDSLV2.i(23) + k - 2] = 1.0;

  // 7. The requests, in the engine's order; one residual evaluation serves words 8 and 10.
  Requests ask{xv, xlo, xhi, xsc, f, jac, xfac, vnames, enames, kin1, kin2, irow, jcol, xkind, xtype, intv, iwork,
               realv, rwork};
  const bool final_in = bit(UU_STEXTR(10));
  if (bit(UU_STEXTR(4))) ask(1);
  if (bit(UU_STEXTR(11))) ask(8);
  if (bit(UU_STEXTR(6))) ask(2);
  if (bit(UU_STEXTR(7))) ask(3);
  if (bit(UU_STEXTR(8)) || final_in) ask(4), ask(5);
  if (bit(UU_STEXTR(9))) ask(4), ask(6);

  // 9. The final state repaired, and what follows from it written back.
  if (final_in) {
    if (KDXR_RDREA6.i(rdrea6::KTOP) == 0) p.vt(1) = 0.0;
    if (bit(KDXR_KDXRC8(kdxrc8::ZEROB))) p.lt(ns) = 0.0;
    repair_stages(p, view(pres, ns));
    repair_feeds(rwork);
    reaction_totals(ns, nc, rxval, rwork, excl, adds, stot, stotc, coltot);
    cmb::Results b;
    auto line = [&](int w) {
      const Int at = KDXR_RDSLV2.i(w);
      return at >= 1 ? RVec(rwork + (at - 1), ns) : RVec();
    };
    b.hl = line(4), b.hv = line(7);
    if (nsol > 0) b.hs = line(10);
    b.q = view(q, ns), b.hfeed = view(hfeed, ns), b.lsdval = view(lsdval, ns), b.vsdval = view(vsdval, ns);
    b.lsd = view(lsd, ns), b.vsd = view(vsd, ns), b.lsdbas = view(lsdbas, ns), b.vsdbas = view(vsdbas, ns);
    b.complist = view(complist, nc + nsol);
    cmb::specification_values(p, b);
    stage_duties(p, b, duty);
    cmb::side_draw_values(p, b);
    draw_units(b, rwork);
    if (UU_KDXRC1.i(uurc1::SUBCOOL) >= 1 && b.hl.size()) {
      Real qsub = (UU_KDXC10.r(6) - b.hl(1)) * p.lt(1);
      // Held water: the stage's liquid is the reflux's with it, and it leaves with the free water.
      if (const Real e = cmb::held_water(); e != 0.0 && cmb::water_held(cmb::Shape::read()))
        qsub = UU_KDXC10.r(6) * p.lt(1) - ((p.lt(1) + e) * b.hl(1) - e * DU_RDREA4.r(12));
      // Beside free water the duty is the whole condenser's subcooling, as the closed columns
      // leave it: the distillate's with the reflux's and the decanted water's.
      if (bit(UU_KDXC12(uufw::FWON))) {
        if (UU_KDXRC1.i(24) == 0) qsub *= p.fl(1);
        qsub += (UU_KDXC11.r(uufw::FWP) + UU_KDXC11.r(uufw::FWR)) * (cmb::subcooled_water_enthalpy() - DU_RDREA4.r(12));
      }
      UU_KDXC10.r(uufw::QSUB) = qsub;
      UU_KDXC10.r(uufw::TSUB) = UU_KDXRC1.i(uurc1::SUBCOOL) == 1 ? KDXR_KDXRC5.r(kdxrc5::TSUB) : p.t(1) - KDXR_KDXRC5.r(kdxrc5::DTSUB);
      held_water_results(p, intv, realv);
    }
  }
  // 10. The end stages' draw factors back.
  p.fv(1) = rv1, p.fl(ns) = rln;
}

}  // namespace kdx
