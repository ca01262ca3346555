// VTINIT: everything the rate-based equation system needs before a solve: the split of the
// components into liquid-phase and vapour-phase lists, the layout of the rate-based work words,
// the column sections, the retained arrays, and the starting profiles: on a fresh start the bulk
// of every position from the converged equilibrium column, its interface at the bulk state and
// its interface transfer rates from the liquid-side balance of that column, so that the first
// residuals of the rate-based system are those of the equilibrium solution.
//
// In:     the driver's arrays (VtDriverArgs); the rate-based records VT_VTGPAR, VT_VTIDX1,
//         VTF_VTPRNT; the column's counts, stream lists and draw lists of the work records.
// Out:    VTF_VTFFRM, VT_PSPIDX, VTF_VTFWRK words 16-21 and the lists they locate, VT_COLSEC,
//         the per-position flags and film lists, the retained arrays, the rate-based profiles,
//         VTF_VTSCAL, the end words of step 16.
// Status: word 7 of UU_KDXRC1 only when this build cannot make the start the column asks for
//         (named, with the not-built status), or kThermosyphonFailed when a thermosyphon reboiler cannot meet
//         its specification at the converged equilibrium column; otherwise none.
// Kept:   word 8 of UU_KDXRC1 gets its entry value back; word 9 stays advanced past the lists
//         (the solve driver restores it).
#include "src/ratebased/vtinit.h"

#include <algorithm>
#include <vector>

#include "engine/dms/components.h"
#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/props/ppmon.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/ratebased/correlations/properties.h"
#include "src/ratebased/correlations/vtuser.h"
#include "src/shared/reboiler.h"
#include "core/realv_words.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/input_lists.h"
#include "src/shared/not_built.h"
#include "src/shared/simple_flash.h"
#include "src/shared/store.h"
#include "src/shared/store_copy.h"
#include "src/shared/work_areas.h"

namespace kdx {
namespace vtinit {

Real& Column::p(int w, Int i) const { return realv(VT_VTIDX1.i(w) + i - 1); }
Real& Column::c(int w, Int i, Int k) const { return realv(VT_VTIDX1.i(w) + (i - 1) * nc + k - 1); }
RVec Column::row(int w, Int i) const { return realv.sub(VT_VTIDX1.i(w) + (i - 1) * nc, nc); }
Int& Column::f(int w, Int i) const { return intv(VT_VTIDX1.i(w) + i - 1); }
IVec Column::iw(Int off, Int k) const { return iwork && off >= 1 && k > 0 ? IVec(iwork + off - 1, k) : IVec(); }
RVec Column::rw(Int off, Int k) const { return rwork && off >= 1 && k > 0 ? RVec(rwork + off - 1, k) : RVec(); }
IVec Column::ilist(Int word, Int k) const { return k > 0 ? intv.sub(intv(word), k) : IVec(); }
RVec Column::rlist(Int word, Int k) const { return k > 0 ? realv.sub(intv(word), k) : RVec(); }
RVec Column::eq(int w, Int k) const { return realv.sub(KDXR_RDINDX.i(w), k); }
Real& Column::pres(Int i) const { return realv(KDXR_RDINDX.i(rdindx::P) + i - 1); }
Real& Column::duty(Int i) const { return realv(KDXR_RDINDX.i(rdindx::Q) + i - 1); }
const Int* Column::propopt(Int i) const { return &intv(KDXR_RDINDX.i(rdindx::PROPREC) + 6 * (i - 1)); }
const Int* Column::comps() const { return &intv(KDXR_RDINDX.i(rdindx::COMPS)); }

}  // namespace vtinit

namespace {

using vtinit::Column;
constexpr Int kTrue = -1;

// A thermosyphon reboiler's bottom position and a condenser record after the stages.
bool tsr() { return PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP); }
bool cond_record() { return PXDN_RDR3X4.on(rdr3x4::TOP_LOOP); }

// Step 3.
void step3_mode(const Column& c) {
  Int flag = c.eo ? kTrue : 0;
  if (!c.eo && VT_VTMODE.on(words::VTHYDR)) {
    const IVec w87 = c.iw(KDXR_RDWORK.i(rdwork::LFDSPL), c.nfeed);
    for (Int k = 1; k <= w87.size(); ++k)
      if (w87(k) != 0) flag = kTrue;
  }
  VT_VTMODE.i(vtmode::INLETS) = flag;
}

}  // namespace

// Step 6: the film-form layout and the offsets of the component lists and pressure lists.
void vtinit::film_form(const Column& c) {
  const IVec phase = c.iw(KDXR_RDREAC.i(rdreac::COMP_PHASE), c.nc);
  Int nl = 0, nv = 0;
  for (Int k = 1; k <= c.nc; ++k) {
    const Int v = phase.size() ? phase(k) : 0;
    nl += v <= 0 ? 1 : 0;
    nv += v >= 0 ? 1 : 0;
  }
  const Int nc = c.nc, nb = nl + nv - nc;
  const Int form[14] = {0, nc, nb, nl, nl + 1, nv, nv + 1, 2, 0, nl, nl + nv, nl + nv + 1, nc + nl + nv + 1,
                        nc + nl + nv + 2};
  for (int w = 1; w <= 13; ++w) VTF_VTFFRM.i(w) = form[w];
  KDXR_RDREA6.i(rdrea6::NCVAP) = nv, KDXR_RDREA6.i(rdrea6::NCLIQ) = nl;
  KDXR_RDRFRM.i(rdrfrm::KFORM) = 2, KDXR_RDRFRM.i(rdrfrm::NB1) = nl + 1, KDXR_RDRFRM.i(rdrfrm::NBV) = nv + 1;
  const Int f = UU_KDXRC1.i(uurc1::ISCRATCH);
  for (int k = 0; k < 6; ++k) VTF_VTFWRK.i(vtfwrk::LCOMP + k) = f + k * nc;
  const Int r = KDXR_RDR3X6.i(5), extra = c.m + r - c.n;
  const Int p3 = f + 6 * nc, p4 = p3 + r + 1, p5 = p4 + extra, p6 = p5 + r + 1;
  VT_PSPIDX.i(pspidx::PTS) = p3, VT_PSPIDX.i(pspidx::PTCODE) = p4;
  VT_PSPIDX.i(pspidx::SECS) = p5, VT_PSPIDX.i(pspidx::SECCODE) = p6;
  UU_KDXRC1.i(uurc1::ISCRATCH) = p6 + extra;
}

namespace {

// Step 7: liquid and vapour component lists (identities, list positions, maps).
void step7_lists(const Column& c) {
  IVec phase = c.iw(KDXR_RDREAC.i(rdreac::COMP_PHASE), c.nc);
  std::vector<Int> zero(static_cast<size_t>(c.nc), 0);
  Int* flags = phase.size() ? phase.data() : zero.data();
  Int nc = c.nc, ns = 0;
  Int* ids = const_cast<Int*>(c.comps());
  auto at = [&](int w) { return c.iwork + VTF_VTFWRK.i(w) - 1; };
  VTPSL1(flags, nc, ids, ns, at(vtfwrk::LCOMP));
  VTPSL3(flags, nc, ids, ns, at(17));
  VTPSL2(flags, nc, ids, ns, at(vtfwrk::LMAP));
  VTPSL5(flags, nc, ids, ns, at(vtfwrk::VCOMP));
  VTPSL7(flags, nc, ids, ns, at(19));
  VTPSL6(flags, nc, ids, ns, at(vtfwrk::VMAP));
}

// Step 8: a feed without a liquid-part stage enters whole at its vapour-part stage; the stages
// that receive feeds take part in the mixing.
void step8_feeds(const Column& c) {
  const IVec f1 = c.iw(UU_KDXC15.i(1), c.nfeed), f2 = c.iw(UU_KDXC15.i(2), c.nfeed);
  const IVec skip = c.iw(KDXR_RDWORK.i(rdwork::NOFEED), c.m);
  for (Int k = 1; k <= f1.size(); ++k) {
    if (f1(k) == 0) f1(k) = f2(k);
    for (Int s : {f1(k), f2(k)})
      if (s >= 1 && s <= skip.size()) skip(s) = 0;
  }
}

// Step 9.
CsinSizes step9_sections(Column& c) {
  const Int npr = std::max<Int>(c.m - c.nstgd, 0);
  CsinArrays a;
  a.pacode = c.ilist(0, 0);
  if (npr > 0 && KDXR_RDINDX.i(37) >= 1) a.pacode = c.intv.sub(KDXR_RDINDX.i(37), npr);
  if (npr > 0 && KDXR_RDINDX.i(90) >= 1) a.parec = c.intv.sub(KDXR_RDINDX.i(90), npr * TPSR_RDR3X1.i(rdr3x1::PAWORDS));
  a.hyd = c.iw(VT_VTIDX1.i(vtidx1::HYD_SECTION), c.m), a.rb = c.iw(VT_VTIDX1.i(vtidx1::RB_SECTION), c.m);
  auto lst = [&](int w) { return c.intv.sub(VT_VTIDX1.i(w), c.m); };
  a.f37 = lst(vtidx1::RB_STAGE), a.f38 = lst(vtidx1::LIQ_ON), a.f39 = lst(vtidx1::LIQ_SPECIAL),
  a.f40 = lst(vtidx1::VAP_ON), a.f41 = lst(vtidx1::VAP_SPECIAL);
  a.lfc = lst(vtidx1::LFILM_MODEL), a.vfc = lst(vtidx1::VFILM_MODEL), a.lpts = lst(vtidx1::LFILM_POINTS),
  a.vpts = lst(vtidx1::VFILM_POINTS);
  a.intv = c.intv, a.realv = c.realv;
  a.htype = c.iw(KDXR_RDWRK2.i(rdwrk2::HY_KIND), c.m);
  const Int nsec = std::max<Int>(1, c.intv(525) + c.intv(659));
  a.scratch = c.iw(UU_KDXRC1.i(uurc1::ISCRATCH), std::max<Int>(nsec, 1));
  a.skip = c.iw(KDXR_RDWORK.i(rdwork::NOFEED), c.m);
  a.liqfeed = c.iw(UU_KDXC15.i(1), c.nfeed), a.vapfeed = c.iw(UU_KDXC15.i(2), c.nfeed);
  a.liqptr = c.iw(KDXR_RDWORK.i(rdwork::IN1_START), c.m + 1),
  a.vapptr = c.iw(KDXR_RDWORK.i(rdwork::INV_START), c.m + 1);
  a.iwork = c.iwork;
  return VTCSIN(a);
}

// Draw streams of a pointer list (m + 1 entries).
Int draws(const IVec& ptr) { return ptr.size() ? ptr(ptr.size()) - 1 : 0; }

// Step 10: the retained arrays, by their pointer words after VT_VTIDX1 word 58.
void step10_retained(Column& c, const CsinSizes& z) {
  const Int base = VT_VTIDX1.i(vtidx1::RETAINED), ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  const Int nld = draws(c.iw(KDXR_RDWORK.i(rdwork::OUT1_START), c.m + 1)),
            nvd = draws(c.iw(KDXR_RDWORK.i(rdwork::OUTV_START), c.m + 1));
  const Int len[10] = {0, z.rx, z.filmrx, z.extra, z.extra * ncomp, z.extra * ncomp, z.elec, nld, 0, nvd};
  const Int one = 1, zero = 0;
  c.changed = false;
  DMS_SIMBEAD(&one);
  for (int k = 1; k <= 9; ++k) {
    if (k == 8) continue;
    Int loc = 0, ch = 0;
    WKLENR(len[k], c.intv(base + k), loc, ch);
    VT_VTIDX1.i(vtidx1::RETAINED + k) = loc;
    c.changed = c.changed || ch != 0;
  }
  DMS_SIMBEAD(&zero);
}

// The thermosyphon reboiler's position: the record after the real pumparounds.
Int tsr_position(const Column& c) { return c.nstgd + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1; }

// Step 11: the condenser and reboiler records' compositions that do not sum to 1 within 0.01
// take those of the stage they belong to (stage 1, stage N).
void repair_records(Column& c) {
  Int n = c.nc;
  if (cond_record())
    VTVSUM(n, &c.c(vtidx1::X, c.m, 1), &c.c(vtidx1::X, 1, 1)),
        VTVSUM(n, &c.c(vtidx1::Y, c.m, 1), &c.c(vtidx1::Y, 1, 1));
  if (const Int b = tsr_position(c); tsr() && b <= c.m)
    VTVSUM(n, &c.c(vtidx1::X, b, 1), &c.c(vtidx1::X, c.n, 1)),
        VTVSUM(n, &c.c(vtidx1::Y, b, 1), &c.c(vtidx1::Y, c.n, 1));
}

// The outlet vapour fraction a reboiler given a temperature its start cannot reach starts from.
constexpr Real kTsrStartVapourFraction = 0.25;

// Kept between VTINIT and the end of the pass: the reboiler was started so (reset at every
// VTINIT).
struct VtinitKept {
  bool held_outlet = false;
};
VtinitKept& vtinit_kept() {
  static VtinitKept k;
  return k;
}

// Step 11, fresh start, thermosyphon reboiler: the reboiler evaluated at the converged bottom
// stage with the whole bottom duty gives the bottom position its outlet: the circulation split
// into its two phases at the outlet temperature and compositions. The bottom stage's liquid then
// carries the circulation besides the bottoms. A reboiler that cannot meet its specification at
// the converged column leaves its status (-21): there is no start to give the film model.
bool start_thermosyphon(Column& c, const VtDriverArgs& a, const RVec& dl, const RVec& dv) {
  const Int b = tsr_position(c), n = c.n;
  if (b < 1 || b > c.m) return true;
  const Real qn = c.duty(n);
  c.duty(n) += c.duty(b);
  const Int xpos = UU_KDXC17.i(kdxc17::XPOS), ypos = UU_KDXC17.i(kdxc17::YPOS);
  const bool sections = xpos >= 1 && xpos + c.nc - 1 <= c.realv.size() && ypos >= 1 &&
                        ypos + c.nc - 1 <= c.realv.size();
  std::vector<Real> xout(size_t(c.nc), 0.0), yout(size_t(c.nc), 0.0);
  const Int before = UU_KDXRC1.i(uurc1::STATUS), k = c.nstgd - n;
  // The reboiler is evaluated as a sequential driver would: with the rate-based pass active it
  // would be left to the system.
  const auto evaluate = [&](Int mode) {
    VT_VTMODE.i(words::VTACTV) = 0;
    TREBPR(n, c.nc, c.comps(), c.propopt(1), nullptr, c.realv.data(), &c.p(vtidx1::TL, 1), &c.pres(1),
           &c.c(vtidx1::X, 1, 1), &c.duty(1), sections ? &c.realv(xpos) : xout.data(),
           sections ? &c.realv(ypos) : yout.data(), nullptr, nullptr, a.blkctl, nullptr, nullptr, k, mode,
           UU_KDXRC7.r(15));
    VT_VTMODE.i(words::VTACTV) = 1;
  };
  // An outlet temperature at or below the equilibrium column's bottom (a film column separates
  // less, so its bottom boils colder than the equilibrium one it starts from) has no outlet at
  // that column: the reboiler starts at the vapour fraction a temperature alone starts from on the
  // Newton path, and the system, which holds the given temperature, moves the outlet there.
  const Int code = UU_KDXC17.i(kdxc17::THERMO);
  const Real given_t = UU_KDXC16.r(kdxc16::TOUT);
  const bool held = code == 2 && !(given_t > c.p(vtidx1::TL, n));
  if (held) UU_KDXC17.i(kdxc17::THERMO) = 4, UU_KDXC16.r(kdxc16::VF) = kTsrStartVapourFraction;
  evaluate(held ? 1 : 2);
  const Real t_out = UU_KDXC16.r(kdxc16::TOUT);
  if (held) UU_KDXC17.i(kdxc17::THERMO) = code, UU_KDXC16.r(kdxc16::TOUT) = given_t;
  vtinit_kept().held_outlet = held;
  c.duty(n) = qn;
  // A bypassed reboiler circulates nothing.
  if (UU_KDXRC1.i(uurc1::STATUS) != before && UU_KDXRC1.i(uurc1::STATUS) < 0) return c.L(b) = c.V(b) = 0.0, false;
  const Real f = UU_KDXC16.r(kdxc16::FLOW), vf = UU_KDXC16.r(kdxc16::VF);
  c.V(b) = vf * f, c.L(b) = f - vf * f;
  c.p(vtidx1::TL, b) = t_out;
  c.pres(b) = c.realv(realv::TS_P);
  for (Int i = 1; i <= c.nc; ++i) {
    c.c(vtidx1::X, b, i) = sections ? c.realv(xpos + i - 1) : xout[size_t(i - 1)];
    c.c(vtidx1::Y, b, i) = sections ? c.realv(ypos + i - 1) : yout[size_t(i - 1)];
  }
  c.L(n) += f;
  if (dl.size()) dl(b) = 0.0;
  if (dv.size()) dv(b) = 0.0;
  return true;
}

// Step 11, fresh start: the rate-based flows from the equilibrium column, the side draws added
// back into the flows leaving each position.
bool step11_fresh(Column& c, const VtDriverArgs& a) {
  const RVec le = c.eq(rdindx::L, c.m), ve = c.eq(rdindx::V, c.m);
  for (Int i = 1; i <= c.m; ++i) c.L(i) = le(i), c.V(i) = ve(i);
  if (KDXR_RDREA1.on(words::LNEW3P)) return repair_records(c), true;
  const RVec dl = c.rw(KDXR_RDWRK2.i(rdwrk2::U), c.m), dv = c.rw(KDXR_RDWRK2.i(rdwrk2::W), c.m);
  Int last = c.m;
  if (cond_record()) {
    // The condenser record holds the reflux drum: stage 1's liquid with its distillate.
    const Int m = c.m;
    if (UU_KDXRC1.i(24) == 0 && dl.size()) {
      c.L(1) += dl(1);
      dl(m) = dl(1), dl(1) = 0.0;
    }
    c.L(m) = c.L(1), c.V(m) = 0.0;
    if (dv.size()) dv(m) = 0.0;
    const Real t94 = c.realv(94);
    c.p(vtidx1::TL, m) = input::given(t94) ? t94 : UU_KDXC10.r(uufw::TSUB);
    c.pres(m) = c.pres(1);
    for (Int k = 1; k <= c.nc; ++k)
      c.c(vtidx1::X, m, k) = c.c(vtidx1::X, 1, k), c.c(vtidx1::Y, m, k) = c.c(vtidx1::Y, 1, k);
    --last;
  }
  if (tsr()) {
    if (!start_thermosyphon(c, a, dl, dv)) return false;
    last = std::min(last, tsr_position(c) - 1);
  }
  for (Int i = 1; i <= last; ++i) {
    if (dl.size() && i != c.n) c.L(i) += dl(i);
    if (dv.size() && i != 1) c.V(i) += dv(i);
  }
  repair_records(c);
  return true;
}

// Step 11, stored profiles after the three-phase Newton path: the reflux and boil-up the
// specifications fix, the liquid draw of the bottom stage as it was saved.
void step11_stored_3p(Column& c) {
  const RVec dl = c.rw(KDXR_RDWRK2.i(rdwrk2::U), c.m), dv = c.rw(KDXR_RDWRK2.i(rdwrk2::W), c.m);
  if (!dl.size()) return;
  const Real r = KDXR_KDXRC4.r(kdxrc4::L1), s = KDXR_KDXRC4.r(kdxrc4::VN);
  const Real d1 = dl(1);
  const Int m = c.m;
  if (cond_record()) {
    if (UU_KDXRC1.i(24) == 0) dl(m) = d1, dl(1) = 0.0;
    else dl(m) = 0.0;
    if (input::given(r)) c.L(m) = dl(m) + c.L(1), c.L(1) = dl(1) + c.L(m);
  } else if (input::given(r)) {
    c.L(1) = r + d1;
  }
  const RVec saved = c.rlist(1466, c.m);
  if (saved.size()) dl(c.n) = saved(c.n);
  if (!tsr()) {
    if (input::given(s) && dv.size()) c.V(c.n) += dv(c.n);
    return;
  }
  // The bottom stage's liquid feeds the reboiler's circulation as the bottom configuration routes it.
  const Int b = tsr_position(c);
  if (b > c.m) return;
  switch (UU_KDXC17.i(kdxc17::BOTTOM)) {
    case 1: case 4: c.L(c.n) = c.L(b) + c.V(b) + dl(c.n); break;
    case 2: case 5: c.L(c.n) = c.L(b) + c.V(b); break;
    case 3: case 6: c.L(c.n) = std::max(c.L(c.n), c.L(b)); break;
    default: break;
  }
}

// Step 11, any start: a reboiler record without its own duty takes the bottom stage's.
void step11_reboiler_duty(const Column& c) {
  const Int b = tsr_position(c);
  if (!tsr() || b > c.m) return;
  if (c.duty(b) == 0.0 && c.duty(c.n) != 0.0) c.duty(b) = c.duty(c.n), c.duty(c.n) = 0.0;
}

// Step 12: the absorber's inside loop kept the feed enthalpies less the ideal gas's; the film
// balances need them whole again.
void step12_feed_enthalpies(const Column& c) {
  if (!KDXR_KDXRC8.on(kdxrc8::IGBASE)) return;
  const RVec hl = c.rw(UU_KDXC15.i(5), c.nfeed), hv = c.rw(UU_KDXC15.i(6), c.nfeed);
  const RVec x = c.rw(UU_KDXC15.i(7), c.nfeed * c.nc), y = c.rw(UU_KDXC15.i(8), c.nfeed * c.nc);
  std::vector<Real> work(static_cast<size_t>(c.nc));
  Real d = 0.0;
  for (Int k = 1; k <= hl.size() && x.size() && y.size(); ++k) {
    HIDLG(-1, c.nc, c.comps(), UU_KDXRC1.i(uurc1::PLEVEL), &y((k - 1) * c.nc + 1), hv(k), &d, work.data());
    HIDLG(-1, c.nc, c.comps(), UU_KDXRC1.i(uurc1::PLEVEL), &x((k - 1) * c.nc + 1), hl(k), &d, work.data());
  }
  KDXR_KDXRC8.i(kdxrc8::IGBASE) = 0;
}

// Step 13b: the liquid and vapour draw flows of position i from the saved and equilibrium draws
// (false: the position keeps its split fractions).
bool step13b_draws(const Column& c, Int i, bool stored, Real& dlv, Real& dvv) {
  const RVec dl = c.rw(KDXR_RDWRK2.i(rdwrk2::U), c.m), dv = c.rw(KDXR_RDWRK2.i(rdwrk2::W), c.m);
  const RVec sl = c.rlist(1466, c.m), sv = c.rlist(1467, c.m);
  const bool same = c.m == c.intv(346) && c.n == c.intv(345);
  const bool x = KDXR_KDXRC8.on(kdxrc8::NEWCOL);
  const bool w26 = VT_VTGPAR.i(vtgpar::EQ_START) == 1;
  enum { EQ, SAVED, SAVED_EQ, SKIP } how = SAVED_EQ;
  if (w26) {
    if (stored) how = (!same && !x) ? SAVED : SAVED_EQ;
    else how = (same && !x) ? SAVED_EQ : EQ;
  } else {
    if (!stored) return false;
    how = (same || x) ? SAVED_EQ : SAVED;
  }
  auto pick = [&](const RVec& eq, const RVec& sv_) {
    const Real e = eq.size() ? eq(i) : 0.0, s = sv_.size() ? sv_(i) : c.rmiss;
    if (how == EQ) return e;
    if (how == SAVED) return s;
    return input::given(s) ? s : e;
  };
  dlv = pick(dl, sl), dvv = pick(dv, sv);
  return true;
}

}  // namespace

// Steps 13c-13f for one phase of position i.
void vtinit::draw_split(const Column& c, const DrawLists& d, Int i, Real draw, Real flow) {
  if (!d.ptr.size()) return;
  const Int f = d.ptr(i), l = d.ptr(i + 1) - 1;
  if (f > l) return;
  const Real u = c.rmiss;
  for (Int s = f; s <= l; ++s) d.frac(s) = -1.0;
  if (d.flag.size() && d.flag(i) == 0) {
    d.frac(f) = 0.0, d.second(f) = 0.0;
    if (l - f == 1) d.frac(l) = 1.0, d.second(l) = 1.0;
    else
      for (Int s = f + 1; s <= l; ++s) d.second(s) = u;
  } else {
    if (flow != 0.0) d.frac(f) = draw / flow;
    for (Int s = f; s <= l; ++s) d.second(s) = f == l ? 1.0 : u;
  }
  // 13d: a pumparound drawn here takes its own flow.
  const Int npa = c.m - c.nstgd;
  for (Int j = 1; j <= npa && KDXR_RDINDX.i(35) >= 1 && KDXR_RDINDX.i(47) >= 1; ++j) {
    const Int from = c.intv(KDXR_RDINDX.i(35) + j - 1), code = c.intv(KDXR_RDINDX.i(47) + j - 1);
    if (from != i || (code == 1) != (d.pacode_one == 1)) continue;
    const Int pos = c.nstgd + j;
    for (Int s = f + 1; s <= l; ++s) {
      if (d.dest(s) != pos) continue;
      if (d.second(s) >= u && flow != 0.0) d.frac(s) = (c.L(pos) + c.V(pos)) / flow;
      break;
    }
  }
  // 13e: what is left is shared by the streams still unknown.
  Real known = 0.0;
  Int unknown = 0;
  for (Int s = f; s <= l; ++s)
    if (d.frac(s) == -1.0) ++unknown;
    else known += d.frac(s);
  const Real share = unknown ? std::max(1.0 - known, 0.0) / Real(unknown) : 0.0;
  for (Int s = f; s <= l; ++s)
    if (d.frac(s) == -1.0) d.frac(s) = share;
}

namespace {

using vtinit::DrawLists;

// Step 13: heat losses out of the stage duties, then the split fractions of the draw streams.
void step13_draws(Column& c, bool stored) {
  const RVec ha = c.rw(KDXR_RDHTLS.i(2), c.n), hb = c.rw(KDXR_RDHTLS.i(3), c.n);
  DrawLists ld{c.iw(KDXR_RDWORK.i(rdwork::OUT1_START), c.m + 1), {}, {}, {}, {}, 0};
  DrawLists vd{c.iw(KDXR_RDWORK.i(rdwork::OUTV_START), c.m + 1), {}, {}, {}, {}, 1};
  const Int nld = draws(ld.ptr), nvd = draws(vd.ptr);
  ld.dest = c.iw(KDXR_RDWORK.i(rdwork::OUT1_TO), nld), ld.frac = c.rw(KDXR_RDWORK.i(rdwork::OUT1_FRAC), nld),
  ld.second = c.rw(KDXR_RDWORK.i(rdwork::OUT1_GIVEN), nld);
  vd.dest = c.iw(KDXR_RDWORK.i(rdwork::OUTV_TO), nvd), vd.frac = c.rw(KDXR_RDWORK.i(rdwork::OUTV_FRAC), nvd),
  vd.second = c.rw(KDXR_RDWORK.i(rdwork::OUTV_GIVEN), nvd);
  if (KDXR_RDINDX.i(49) >= 1) ld.flag = c.intv.sub(KDXR_RDINDX.i(49), c.m);
  if (KDXR_RDINDX.i(50) >= 1) vd.flag = c.intv.sub(KDXR_RDINDX.i(50), c.m);
  if (!(KDXR_RDREA1.on(words::LNEW3P) && KDXR_KDXRC8.on(kdxrc8::NEWCOL))) {
    for (Int s = 1; s <= ld.frac.size(); ++s) ld.frac(s) = 1.0;
    for (Int s = 1; s <= vd.frac.size(); ++s) vd.frac(s) = 1.0;
  }
  for (Int i = 1; i <= c.m; ++i) {
    if (i <= c.n && ha.size() && hb.size()) c.duty(i) -= ha(i) + hb(i);
    Real dl = 0, dv = 0;
    if (!step13b_draws(c, i, stored, dl, dv)) continue;
    if (ld.frac.size()) vtinit::draw_split(c, ld, i, dl, c.L(i));
    if (vd.frac.size()) vtinit::draw_split(c, vd, i, dv, c.V(i));
  }
}

// Step 14b: a composition that does not sum to 1 within 0.1 takes its neighbour's.
void repair(Column& c, int w, Int i) {
  Real s = 0.0;
  for (Int k = 1; k <= c.nc; ++k) s += c.c(w, i, k);
  if (std::abs(s - 1.0) <= 0.1) return;
  Int from = i == 1 ? 2 : i - 1;
  if (i > c.n && KDXR_RDINDX.i(35) >= 1 && i > c.nstgd) from = c.intv(KDXR_RDINDX.i(35) + i - c.nstgd - 1);
  if (from < 1 || from > c.m) return;
  for (Int k = 1; k <= c.nc; ++k) c.c(w, i, k) = c.c(w, from, k);
}

// Step 14, fresh start: temperatures, compositions, the interface at the bulk state, the vapour
// fractions of the special positions, and the liquid-side balance of every position as its
// starting interface transfer rates.
void step14_fresh(Column& c) {
  const RVec ha = c.rw(KDXR_RDHTLS.i(2), c.n);
  const Int bottom = UU_KDXC17.i(kdxc17::BOTTOM);
  const RVec vf = KDXR_RDINDX.i(106) >= 1 ? c.realv.sub(KDXR_RDINDX.i(106), c.m) : RVec();
  for (Int i = 1; i <= c.m; ++i) {
    c.p(vtidx1::TV, i) = c.p(vtidx1::TL, i);
    c.p(vtidx1::TI, i) = 0.2 * c.p(vtidx1::TL, i) + 0.8 * c.p(vtidx1::TV, i);
    repair(c, 20, i);
    repair(c, 21, i);
    c.p(vtidx1::QI, i) = -c.duty(i) - (i <= c.n && ha.size() ? ha(i) : 0.0);
    for (Int k = 1; k <= c.nc; ++k) {
      c.c(vtidx1::XINTF, i, k) = c.c(vtidx1::X, i, k), c.c(vtidx1::YINTF, i, k) = c.c(vtidx1::Y, i, k);
      c.c(vtidx1::FLUX, i, k) = 0.0;
    }
    const bool both = c.on(38, i) && c.on(40, i);
    bool special = (i == c.n - 1 && (bottom == 3 || bottom == 6)) || (i == c.n && bottom > 0);
    if (i > c.nstgd && KDXR_RDINDX.i(90) >= 1) {
      const Int j = i - c.nstgd;
      special = special || c.intv(KDXR_RDINDX.i(90) + TPSR_RDR3X1.i(rdr3x1::PAWORDS) * (j - 1) + 3) <= 0;
    }
    if (!vf.size()) continue;
    if (both && special) vf(i) = c.L(i) + c.V(i) > 0.0 ? c.V(i) / (c.L(i) + c.V(i)) : 0.5;
    else vf(i) = c.rmiss;
  }
  // 14d: what the liquid of each position carries out, less what its sources and feeds bring in.
  const IVec ptr = c.iw(KDXR_RDWORK.i(rdwork::OUT1_START), c.m + 1);
  const Int nld = draws(ptr);
  const IVec dest = c.iw(KDXR_RDWORK.i(rdwork::OUT1_TO), nld);
  const RVec frac = c.rw(KDXR_RDWORK.i(rdwork::OUT1_FRAC), nld);
  Int level = UU_KDXRC1.i(uurc1::PLEVEL), ctrl = 0, code = 1, st = 0, nc = c.nc;
  for (Int i = 1; i <= c.m; ++i) {
    Real t = c.p(vtidx1::TL, i), pr = c.pres(i), h = 0, dh = 0;
    PPMON_ENTHL(&t, &pr, &c.c(vtidx1::X, i, 1), &nc, c.comps(), c.propopt(std::min(i, c.n)), &level, &ctrl, &code, &h,
                &dh, &st);
    const Real l = c.L(i);
    c.p(vtidx1::QI, i) += h * l;
    for (Int k = 1; k <= c.nc; ++k) c.c(vtidx1::FLUX, i, k) += l * c.c(vtidx1::X, i, k);
    if (!ptr.size()) continue;
    for (Int s = ptr(i); s <= ptr(i + 1) - 1; ++s) {
      const Int d = dest(s);
      if (d < 1) continue;
      c.p(vtidx1::QI, d) -= h * l * frac(s);
      for (Int k = 1; k <= c.nc; ++k) c.c(vtidx1::FLUX, d, k) -= l * frac(s) * c.c(vtidx1::X, i, k);
    }
  }
  const IVec fstage = c.iw(UU_KDXC15.i(1), c.nfeed);
  const RVec fflow = c.rw(KDXR_RDWORK.i(rdwork::FEEDF), c.nfeed), fvf = c.rw(UU_KDXC15.i(3), c.nfeed);
  const RVec fhl = c.rw(UU_KDXC15.i(5), c.nfeed), fx = c.rw(UU_KDXC15.i(7), c.nfeed * c.nc);
  for (Int k = 1; k <= fstage.size(); ++k) {
    const Int s = fstage(k);
    if (s < 1 || s > c.m || !fflow.size()) continue;
    const Real liq = fflow(k) * (1.0 - fvf(k));
    c.p(vtidx1::QI, s) -= fhl(k) * liq;
    for (Int j = 1; j <= c.nc; ++j) c.c(vtidx1::FLUX, s, j) -= liq * fx((k - 1) * c.nc + j);
  }
}

// Step 16.
void step16_end(const Column& c, Int scratch) {
  KDXR_RDREA8.i(rdrea8::RIGOROUS) = kTrue, KDXR_RDREA8.i(rdrea8::SIMULT) = kTrue;
  KDXR_RDREA9.i(8) = 0, KDXR_RDREA9.i(9) = 0;
  if (KDXR_RDR3X6.i(15) > 0 || VTF_VTPRNT.i(vtprnt::PDROP) > 0) KDXR_RDREA9.i(16) = 2;
  KDXR_RDREA6.i(rdrea6::XFORM) = 0;
  VT_PSPIDX.r(pspidx::PBOT) = c.pres(c.n);
  UU_KDXRC1.i(uurc1::SCRATCH) = scratch;
  if (!c.eo) {
    DU_RDREA4.r(5) = 0.01;
    DU_RDREA4.r(15) = std::max(c.pres(1), c.pres(c.n));
    DU_RDREA4.r(18) = 1.0;
  }
}

}  // namespace

bool vt_outlet_started_below_its_temperature() { return vtinit_kept().held_outlet; }

void VTINIT(VtDriverArgs& a) {
  vtinit_kept() = VtinitKept{};
  Column c;
  c.nc = TPSR_RD3X1.i(rd3x1::NC), c.n = TPSR_RD3X1.i(rd3x1::NSTG), c.m = TPSR_RD3X1.i(rd3x1::NENTRY);
  c.nstgd = TPSR_RD3X1.i(rd3x1::NSTGD), c.nfeed = TPSR_RDR3X1.i(rdr3x1::NFEED);
  c.intv = IVec(a.intv, a.lintv), c.realv = RVec(a.realv, a.lrealv);
  c.iwork = reinterpret_cast<Int*>(a.iplex), c.rwork = reinterpret_cast<Real*>(a.rplex);
  c.rmiss = DMS_RGLOB.r(dmsw::RMISS);
  c.eo = (UU_STEXTR.i(stextr::EO) & 1) != 0;
  c.lnew3p = KDXR_RDREA1.on(words::LNEW3P);
  const Int scratch = UU_KDXRC1.i(uurc1::SCRATCH);
  // Steps 1-5.
  VTUARG(a.intv);
  UU_RDXTRU.i(1) = 0;
  step3_mode(c);
  if (c.eo) VT_VTGPAR.i(vtgpar::RESTART) = 2;
  // Steps 6-10.
  vtinit::film_form(c);
  step7_lists(c);
  step8_feeds(c);
  const CsinSizes z = step9_sections(c);
  step10_retained(c, z);
  // Step 11.
  const bool stored = VT_VTGPAR.i(vtgpar::RESTART) == 2;
  if (!stored) {
    if (!step11_fresh(c, a)) {
      UU_KDXRC1.i(uurc1::SCRATCH) = scratch;
      return;
    }
  } else if (c.lnew3p && !KDXR_KDXRC8.on(kdxrc8::NEWCOL)) {
    step11_stored_3p(c);
  }
  step11_reboiler_duty(c);
  step12_feed_enthalpies(c);
  // Steps 13-14.
  step13_draws(c, stored);
  if (stored) {
    if (!KDXR_RDREA6.on(rdrea6::NQ_PASS)) {
      const IVec lp = c.iw(KDXR_RDWORK.i(rdwork::OUT1_START), c.m + 1),
                 vp = c.iw(KDXR_RDWORK.i(rdwork::OUTV_START), c.m + 1);
      const RVec lf = c.rw(KDXR_RDWORK.i(rdwork::OUT1_FRAC), draws(lp)),
                 vf = c.rw(KDXR_RDWORK.i(rdwork::OUTV_FRAC), draws(vp));
      copy_from_store(VT_VTIDX1.i(vtidx1::DRAW_L), lf);
      copy_from_store(VT_VTIDX1.i(vtidx1::DRAW_V), vf);
    }
  } else {
    step14_fresh(c);
  }
  // Step 15.
  vtinit::evaluate_positions(c, a);
  // Step 16.
  step16_end(c, scratch);
  if (!c.failure.empty()) UU_KDXRC1.i(uurc1::STATUS) = not_built("VTINIT", c.failure.c_str());
}

}  // namespace kdx
