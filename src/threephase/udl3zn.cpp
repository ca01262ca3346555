// UDL3ZN: the equation-oriented pass of the three-phase Newton column. It prepares the column for
// the engine's requests (local models, reference values, coolant duties, draw fractions), hands the
// requests to the system's equation-oriented service, and completes the results when the engine
// asks for them.
// In:  the run driver's arguments; the engine's request flags (UU_STEXTR words 3, 6, 10).
// Out: DU_RDREA4 reference values, stage coolant duties, draw fractions (kept between calls in
//      three retained areas), the results of the results request.
// Status: UU_KDXRC1 word 7: cleared at entry; kManipulatedOutOfBounds when a simultaneous manipulated variable ends at
//      or beyond a bound; what the sub-solve or a step this pass cannot run yet (named) leaves.
// Kept state: the retained draw-fraction areas (their handles in INTV).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/components.h"
#include "engine/dms/given.h"
#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/dms/lclist.h"
#include "engine/dms/words.h"
#include "engine/du/du.h"
#include "engine/du/records.h"
#include "engine/numerics/numerics.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/newton3p/newton3p.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/work_areas.h"
#include "src/threephase/threephase.h"
#include "src/threephase/udl3zr.h"

namespace kdx {
namespace udl3zr {

void reference_values(const Reference& r) {
  const auto missing = [&](int w) { return !dms::below_marker(DU_RDREA4.r(w), r.rmiss); };
  const auto here = [](const IVec& f, Int m) { return m <= f.size() && (f(m) & 1) != 0; };
  const auto largest = [&](Real start, const RVec& a1, const RVec& a2, const RVec& av) {
    Real v = start;
    for (Int m = 1; m <= r.nit; ++m) {
      if (here(r.pl1, m) && m <= a1.size()) v = std::max(v, std::fabs(a1(m)));
      if (here(r.pl2, m) && m <= a2.size()) v = std::max(v, std::fabs(a2(m)));
      if (here(r.pv, m) && m <= av.size()) v = std::max(v, std::fabs(av(m)));
    }
    return v;
  };
  if (missing(4)) DU_RDREA4.r(4) = largest(1.0e5, r.h1, r.h2, r.hv);
  if (missing(3)) {
    Real f = 0.0;
    for (Int m = 1; m <= r.nit; ++m) {
      if (m <= r.L.size()) f = std::max(f, r.L(m));
      if (m <= r.V.size()) f = std::max(f, r.V(m));
    }
    DU_RDREA4.r(3) = f;
  }
  if (missing(5)) DU_RDREA4.r(5) = 0.001;
  if (missing(15) && r.nstg >= 1 && r.p.size() >= r.nstg) DU_RDREA4.r(15) = std::max(r.p(1), r.p(r.nstg));
  if (missing(10)) DU_RDREA4.r(10) = 0.1 * r.vfloor;
  if (missing(18) && r.extra) DU_RDREA4.r(18) = largest(0.0, r.e1, r.e2, r.ev);
  for (const auto& [w, v] : {std::pair<int, Real>{19, 1000.0}, {20, 0.01}, {21, 0.01}, {22, 0.1}})
    if (missing(w)) DU_RDREA4.r(w) = v;
}

void free_water_top(RMat xt, RMat x1, RVec L, Int w, Real fw) {
  const Int nc = xt.rows();
  if (fw <= 0.0 || nc < 1 || w < 1 || w > nc || xt(w, 1) != x1(w, 1)) return;
  const Real b = L(1) / (fw + L(1));
  for (Int i = 1; i <= nc; ++i) xt(i, 1) = i == w ? 1.0 - b + b * x1(w, 1) : b * x1(i, 1);
}

}  // namespace udl3zr

namespace {

Int& status() { return UU_KDXRC1.i(uurc1::STATUS); }
bool failed() { return status() != 0; }
Name8 me() { return name8("UDL3ZN"); }

// Flags equal to 1 among the entries of an INTV list: count in INTV word count_word, position in
// INTV word at_word.
Int simultaneous(const Int* intv, Int lintv, Int count_word, Int at_word) {
  if (lintv < std::max(count_word, at_word)) return 0;
  const Int n = intv[count_word - 1], pos = intv[at_word - 1];
  Int c = 0;
  for (Int i = 1; pos >= 1 && i <= n && pos + i - 1 <= lintv; ++i) c += intv[pos + i - 2] == 1 ? 1 : 0;
  return c;
}

Real* rwork() { return reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1)); }
Int* iwork() { return reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1)); }
RVec rw(Int off, Int n) { return off >= 1 && n > 0 ? RVec(rwork() + off - 1, n) : RVec(); }
IVec iw(Int off, Int n) { return off >= 1 && n > 0 ? IVec(iwork() + off - 1, n) : IVec(); }

struct Pass {
  Int* intv;
  Int lintv;
  Real* realv;
  Int lrealv;
  Real *t, *p, *v, *l;
  udl3zr::Calls& calls;
  Int nc, nstg, nit;
  RVec in(int w, Int n) const {
    const Int at = KDXR_RDINDX.i(w);
    return at >= 1 && n > 0 && at + n - 1 <= lrealv ? RVec(realv + at - 1, n) : RVec();
  }
};

// Step 2.4: a stage's coolant takes heat by its UA and its flow's heat capacity (the capacity the
// records keep: the coolant's component and options for a fresh one are not placed on this path).
void coolant_duties(Pass& s) {
  const IVec cool = iw(KDXR_RDCOOL.i(1), s.nstg);
  const RVec q = s.in(12, s.nit);
  for (Int k = 1; k <= cool.size() && k <= q.size(); ++k) {
    const Int j = cool(k), a = std::abs(j);
    if (j == 0) continue;
    const RVec ua = s.in(25, a), tc = s.in(23, a), f = s.in(26, a), cp = rw(KDXR_RDCOOL.i(3), a);
    if (ua.size() < a || tc.size() < a || f.size() < a || cp.size() < a) continue;
    const Real fc = cp(a) * f(a);
    // No coolant flow carries no heat.
    q(k) = fc > 0.0 ? ua(a) * (tc(a) - s.t[k - 1]) / (1.0 + 0.5 * ua(a) / fc) : 0.0;
    if (k == 1) KDXR_RD3X2.r(11) = q(k), KDXR_RDRMOL.r(8) = q(k);
    if (k == s.nstg) KDXR_RD3X2.r(12) = q(k), KDXR_RDRMOL.r(9) = q(k);
  }
}

// Step 2.5: the draw fractions come from the energy-balance start once per layout of the draw
// lists; while the retained areas still match, the previous fractions come back.
void draw_fractions(Pass& s) {
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  const Int one = 1, zero = 0;
  DMS_SIMBEAD(&one);
  const DrawAreas d = keep_draw_areas(s.intv, s.lintv, s.nit, three);
  DMS_SIMBEAD(&zero);
  if (d.changed) {
    const Int save = 1, restore = 2;
    static Real areas[6][64];
    ZMTH_NSLSAV(&save, areas[0], areas[1], areas[2], areas[3], areas[4], areas[5]);
    udl3zr::column_eb3slv(s.intv, s.realv, true);
    ZMTH_NSLSAV(&restore, areas[0], areas[1], areas[2], areas[3], areas[4], areas[5]);
  }
  for (int k = 0; k < 3; ++k) {
    Real *f = d.fractions(k), *area = d.area(k);
    if (!f || !area) continue;
    if (d.changed) DMS_RCOPY(f, area, &d.n[k]);
    else DMS_RCOPY(area, f, &d.n[k]);
  }
  if (!d.changed && three && KDXR_RDREA8.on(rdrea8::KEEP_PHASES)) udl3zr::column_phsapp(s.intv, s.realv);
}

// The items' presence flags and liquid shares, put back on leaving in the residual, Jacobian and
// results requests: the engine's vector holds the phases the system was described with.
struct PhasesKept {
  std::vector<Int> flags;
  std::vector<Real> shares;
  IVec f[3];
  RVec b[2];
  bool on = false;
  explicit PhasesKept(Pass& s) : on(UU_STEXTR.on(8) || UU_STEXTR.on(9) || UU_STEXTR.on(10)) {
    if (!on) return;
    for (int k = 0; k < 3; ++k) {
      const Int at = KDXR_RDINDX.i(79 + k);
      if (at >= 1 && at + s.nit - 1 <= s.lintv) f[k] = IVec(s.intv + at - 1, s.nit);
      for (Int j = 1; j <= f[k].size(); ++j) flags.push_back(f[k](j));
    }
    b[0] = rw(KDXR_WUDL03.i(wudl03::BETA1), s.nit), b[1] = rw(KDXR_WUDL03.i(wudl03::BETA2), s.nit);
    for (const RVec& v : b)
      for (Int j = 1; j <= v.size(); ++j) shares.push_back(v(j));
  }
  ~PhasesKept() {
    if (!on) return;
    size_t q = 0;
    for (const IVec& v : f)
      for (Int j = 1; j <= v.size(); ++j) v(j) = flags[q++];
    q = 0;
    for (const RVec& v : b)
      for (Int j = 1; j <= v.size(); ++j) v(j) = shares[q++];
  }
};

void prepare(Pass& s) {
  // Free water with one liquid: the top stage's liquid carries the water drawn off as well.
  const Int w = UU_KDXC13.i(uufw::WATER);
  if (!PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) && UU_KDXC12.on(uufw::FWON) && s.nc > 0 && s.nit > 0) {
    const Int xt = KDXR_RDINDX.i(rdindx::X), x1 = KDXR_RDINDX.i(rdindx::X1);
    if (xt >= 1 && x1 >= 1)
      udl3zr::free_water_top(RMat(s.realv + xt - 1, s.nc, 1), RMat(s.realv + x1 - 1, s.nc, 1), RVec(s.l, 1), w,
                             UU_KDXC11.r(uufw::FWR) + UU_KDXC11.r(uufw::FWP));
  }
  DMS_PPITER();
  {
    // The handed-back unknowns belong to the phases the engine solved with: the refit's fresh
    // phase decision, which the results request keeps from changing them, must not start from
    // none.
    const PhasesKept kept(s);
    s.calls.rd3var(true);
  }
  if (failed()) return;
  // The chemistry's reference value, when not given: the largest |ln K| of its equilibrium data at
  // the column's state, at least 1.
  if (UU_RDREA2.i(17) != 0 && !dms::given(DU_RDREA4.r(2))) {
    s.calls.chemistry();
    if (failed()) return;
  }
  udl3zr::Reference r;
  r.nit = s.nit, r.nstg = s.nstg;
  const auto flag = [&](int w) {
    const Int at = KDXR_RDINDX.i(w);
    return at >= 1 && at + s.nit - 1 <= s.lintv ? IVec(s.intv + at - 1, s.nit) : IVec();
  };
  r.pl1 = flag(79), r.pl2 = flag(80), r.pv = flag(81);
  r.h1 = rw(KDXR_RDWORK.i(rdwork::HL1), s.nit), r.h2 = rw(KDXR_RDWORK.i(rdwork::HL2), s.nit),
  r.hv = rw(KDXR_RDWORK.i(rdwork::HV), s.nit);
  r.L = RVec(s.l, s.nit), r.V = RVec(s.v, s.nit), r.p = RVec(s.p, s.nstg);
  r.extra = KDXR_RDREA8.on(rdrea8::FRACTIONS);
  r.e1 = rw(KDXR_RDWORK.i(rdwork::VL1), s.nit), r.e2 = rw(KDXR_RDWORK.i(rdwork::VL2), s.nit),
  r.ev = rw(KDXR_RDWORK.i(rdwork::VV), s.nit);
  r.vfloor = KDXR_KDXRC5.r(kdxrc5::VFLOOR), r.rmiss = DMS_RGLOB.r(dmsw::RMISS);
  udl3zr::reference_values(r);
  coolant_duties(s);
  draw_fractions(s);
}

// A preparation that failed on a column whose open form is not built: that form is the reason to
// give, since no start could let the requests be answered.
void open_form_missing(Int* intv, Real* realv) {
  Int nvar = 0, neqn = 0, nnz = 0, dummy = 0, code = 0, st = 0, print = 0;
  Real err = 0.0;
  RD3SET(&nvar, nullptr, nullptr, nullptr, nullptr, nullptr, &neqn, nullptr, nullptr, &nnz, nullptr, nullptr, &dummy,
         nullptr, nullptr, nullptr, nullptr, intv, realv, nullptr, nullptr, nullptr, &print, &dummy, &err, &code, &st,
         nullptr, nullptr);
  if (st == kNotBuilt) status() = kNotBuilt;
}

// How the specifications enter the open system and the efficiency input arranged for its rows,
// with the three-phase node network (mode 1 before the requests, mode 2 after the results).
void open_bases(Pass& s, Int mode) {
  Word ncc{};
  ncc.i = s.nc;
  const Int at = KDXR_RDINDX.i(rdindx::COMPS);
  Word* ids = at >= 1 && at <= s.lintv ? reinterpret_cast<Word*>(s.intv + at - 1) : nullptr;
  eo_bases_call(eo_bases_args(s.nstg, s.intv, s.realv, iwork(), rwork(), &ncc, ids, mode, true), s.intv);
}

// A distillate or bottoms given as a share of the feeds keeps that share as its row in the open
// system: the flowsheet may move the feeds, and the rate the set-up derived from them would stay.
// For the requests only: the start's sub-solves and the results read the column's specifications
// as the set-up left them.
class FeedRatioRows {
 public:
  FeedRatioRows() : d_(KDXR_RDREA9.i(1)), b_(KDXR_RDREA9.i(2)), df_(KDXR_RDREA9.i(28)), bf_(KDXR_RDREA9.i(29)),
                    rows_(KDXR_RDR3X6.i(14)) {
    feed_ratio_rows();
  }
  ~FeedRatioRows() {
    KDXR_RDREA9.i(1) = d_, KDXR_RDREA9.i(2) = b_, KDXR_RDREA9.i(28) = df_, KDXR_RDREA9.i(29) = bf_;
    KDXR_RDR3X6.i(14) = rows_;
  }
  FeedRatioRows(const FeedRatioRows&) = delete;
  FeedRatioRows& operator=(const FeedRatioRows&) = delete;

 private:
  Int d_, b_, df_, bf_, rows_;
};

void results(Pass& s, Int A, Int D) {
  s.calls.rd3mbt(3);
  // A column specification the flowsheet made an unknown (state 2 in INTV 1144-1149: D, B, RR, L1,
  // BR, VN) holds the value the engine solved: the block's specification words take it, as the
  // two-phase pass's do. The write-back reads the mole values from KDXR_KDXRC4, where this pass
  // keeps them in KDXR_RDRMOL (the same word of each); the mass and volume records are shared.
  constexpr int kMole[6] = {6, 7, 2, 4, 3, 5};
  for (int w = 0; w < 6; ++w)
    if (1144 + w <= s.lintv && s.intv[1144 + w - 1] == 2) KDXR_KDXRC4.r(kMole[w]) = KDXR_RDRMOL.r(kMole[w]);
  // The manipulated variables read back from the column the engine solved.
  if (A > 0 || D > 0) s.calls.vary_read_back();
  if (PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP)) s.calls.rd3sum();
  s.calls.store_extents();
  s.calls.fold();
  // The design specifications' functions at that column, for the results and the report.
  if (D > 0 && !failed()) {
    Real error = 0.0;
    if (!s.calls.design_functions(error))
      status() = not_built("DSFUN3", "DESIGN SPECIFICATIONS OF THE 3P EQUATION-ORIENTED PASS (THEIR ARRAYS)");
  }
  if (A > 0) {
    udl3zr::VaryEnd ve;
    const Int n = s.intv[2236 - 1], pos = s.intv[2217 - 1];
    if (pos >= 1 && pos + n - 1 <= s.lintv) ve.active = IVec(s.intv + pos - 1, n);
    ve.value = s.in(64, n), ve.lower = s.in(62, n), ve.upper = s.in(63, n);
    ve.simult = KDXR_RDREA8.on(rdrea8::SIMULT);
    ve.level = ZMTH_KDXRC3.i(15);
    ve.rmiss = DMS_RGLOB.r(dmsw::RMISS);
    ve.routine = "UDL3ZN", ve.short_history = true;
    Int st = status();
    udl3zr::vary_end(ve, st);
    status() = st;
  }
  open_bases(s, 2);
  const RVec q = s.in(12, s.nstg);
  if (q.size() == s.nstg && s.nstg >= 1 && q(s.nstg) < 0.0 && VT_VTMODE.i(words::VTCALC) == 0)
    message(me(), 4, 7, block_level(), {"      CALCULATED REBOILER DUTY IS NEGATIVE."});
}

}  // namespace

void UDL3ZN(Word*, Int&, Int&, Real* t, Real*, Real* p, Real* v, Real*, Real*, Real* l, Real*, Real*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Int*, Int*, Real*, Int*, Int*, Int*, Int*,
            Int*, Int*, Int*, Int*, Real*, Real*, Real*, Word*, Word*, Real*, Real*, Real*, Real*, Int*, Real*, Real*,
            Real*, Real*, Real*, Real*, Real*, Real*, Int*, Int*, Int*, Int& lintv, Int* intv, Int& lrealv, Real* realv,
            Word*, Int*, Word* iplex, Word* rplex, Word*, Word*) {
  // 1. Prologue.
  DMS_PPENT();
  KDXR_RDREA5.i(1) = KDXR_RDREA5.i(2) = 1;
  UU_RDXTRU.i(1) = 0;
  UU_KDXRC1.i(uurc1::OUTER) = -1;
  KDXR_RDREA6.i(rdrea6::XFORM) = 0;
  for (int w = 1; w <= 3; ++w) KDXR_RDR3X2.i(w) = 0;
  status() = 0;
  const Int A = simultaneous(intv, lintv, 2236, 2217), D = simultaneous(intv, lintv, 2205, 2192);
  KDXR_RDREA8.set(rdrea8::SIMULT, A > 0 || D > 0);
  KDXR_RDREA8.set(rdrea8::RIGOROUS, true);
  KDXR_RDREA8.i(rdrea8::FEED_VARY) = 0;
  PXDN_RDR3X4.i(3) = -1, PXDN_RDR3X4.i(2) = 0;
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  TPSR_RD3X1.i(3) = nstg * nc;
  if (UU_KDXC12.on(uufw::FWON)) KDXR_RDR3X2.i(4) = 1, KDXR_RDRFRM.i(rdrfrm::NB2) = 1;
  SPLALC(nc);
  const Real rglob14 = DMS_RGLOB.r(dmsw::TLOWER);
  if (const Int s9 = KDXR_RDREA9.i(7); (s9 == -1 || s9 == 2) && lrealv >= 212) {
    const Int b = KDXR_RDIBAS.i(9);
    if (b == 0) KDXR_RDRMOL.r(1) = realv[209];
    if (b == 1) KDXR_RDRBAS.r(9) = realv[210];
    if (b == 2) KDXR_RDRBAS.r(10) = realv[211];
  }
  const auto calls = udl3zr::column_calls(intv, realv, lrealv, t, l, v, lintv, iplex, rplex);
  Pass s{intv, lintv, realv, lrealv, t, p, v, l, *calls, nc, nstg, TPSR_RD3X1.i(rd3x1::NENTRY)};
  // 2. Preparation for the engine's requests.
  if (UU_STEXTR.on(3) || UU_STEXTR.on(6)) prepare(s);
  // 3. The requests, unless the preparation failed: a state it could not prepare is no column.
  const bool prepared = !failed();
  open_bases(s, 1);
  {
    const FeedRatioRows shares;
    if (prepared) rd3::RD3SLN(intv, realv, nullptr, nullptr);
    else open_form_missing(intv, realv);
  }
  // 4. Results, from a column whose requests were answered (a repair reported, -36 or -37, still
  //    leaves a state): results of an unanswered one would replace given duties and specifications
  //    by the balances of an unsolved state.
  const bool answered = prepared && (status() == 0 || status() == kEquationOrientedErrors || status() == kEquationOrientedWarnings);
  if (UU_STEXTR.on(10) && answered) results(s, A, D);
  // 5. Epilogue.
  DMS_PPEXT();
  DMS_RGLOB.r(dmsw::TLOWER) = rglob14;
  SPLFRE();
}

}  // namespace kdx
