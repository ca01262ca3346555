// UDL03A, end checks: the supply of the column ends against zero end duties, the component data
// that the specification bases need, and the draw flags and withdrawal factors of the end stages.
// Inputs: the pumparound lists (INTV 802, 803, 815, 816), the duties Q1 and QN, the basis words
// of KDXR_RDIBAS and the per-stage basis arrays, the molecular weights and standard volumes, the
// VARY types (INTV 2207). Outputs: the draw flags (RDWRK2 35, 36), the withdrawal factors (RDWORK
// 86, WUDL03 52) and the draw ratio of stage 1 (RDWORK 87). Status: kInconsistentInput in word 7 of UU_KDXRC1.
// Kept state: none.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/setup/steps.h"
#include "src/shared/chkslt.h"
#include "src/shared/message.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "src/records/words.h"
#include "core/intv_words.h"
#include "src/shared/block_status.h"

namespace kdx::setup {

namespace {

// Only records the failure and reports it: control returns to the caller, so one check routine can
// raise several messages in a run. The routine name is a parameter because end_duty_checks reports
// under the name in c.routine.
void fail(Int number, const std::vector<std::string>& text, const char* routine = "UDL03A") {
  UU_KDXRC1.i(uurc1::STATUS) = kInconsistentInput;  // the stop does not depend on the message level
  block_message(routine, 1, number, text);
}

}  // namespace

// Returns true when a check failed, the opposite sense of end_flows. The flags in e are only ever
// raised here, so supply the caller has already found at either end still counts.
bool end_duty_checks(const Column& c, EndSupply& e) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS), eps = DMS_RGLOB.r(dmsw::FLOOR);
  const Int im = DMS_GLOBAL.i(dmsw::IMISS), npa = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS), n = c.nstg;
  // Step 1: pumparound returns.
  for (Int q = 1; q <= npa; ++q) {
    Real duty = c.realv(c.intv(intv::PA_DUTY) + q - 1);
    const Int heat = c.intv(c.intv(intv::PA_HEAT_STREAMS) + q - 1);
    // A duty without a value is taken from its heat stream, whose number is a 1-based index into
    // c.inlets. If the stream has no location, the duty keeps the missing marker.
    if (!dms::below_marker(duty, miss) && dms::not_marker(heat, im) && c.inlets && heat >= 1) {
      Int handle = c.inlets[heat - 1];
      const Int loc = SHS_LOCATS(&handle);
      if (loc > 0) duty = plex(loc).r;
    }
    const Int from = c.intv(c.intv(intv::PA_DRAW_STAGES) + q - 1), to = c.intv(c.intv(intv::PA_RETURN_STAGES) + q - 1);
    // A return from another stage counts as liquid supply whatever its duty; a loop drawn from and
    // returned to stage 1 counts only when it is cooled (duty below 0).
    if (to == 1 && (from != 1 || duty < 0.0)) e.top_liquid = true;
    // Mirror case for stage n: with n = 20, a loop from 20 to 20 needs a positive duty, while one
    // from 18 to 20 counts at any duty. The marker test keeps a missing duty from passing as
    // heating.
    if (to == n && (from != n || (dms::positive_below_marker(duty, miss)))) e.bottom_vapour = true;
  }
  // Step 2; the three-phase set-up keeps its end duties in its own record.
  bool failed = false;
  const Real q1 = c.three ? KDXR_RD3X2.r(11) : KDXR_KDXRC4.r(kdxrc4::Q1);
  const Real qn = c.three ? KDXR_RD3X2.r(12) : KDXR_KDXRC4.r(kdxrc4::QN);
  // The two ends are tested independently, so a column lacking supply at both gets both messages.
  // Zero means smaller in size than the floor eps.
  if (std::abs(q1) < eps && !e.top_liquid) {
    failed = true;
    fail(c.three ? 7600 : 7640,
         {"A LIQUID FEED/PUMPAROUND TO THE TOP STAGE IS REQUIRED WHEN",
          "\"Q1=0\" IS SPECIFIED IN \"COL-SPECS\"; REQUIRED FEED/PUMPAROUND", "HAS ZERO FLOW."},
         c.routine);
  }
  if (std::abs(qn) < eps && !e.bottom_vapour) {
    failed = true;
    fail(c.three ? 7620 : 7660,
         {"A VAPOR FEED/PUMPAROUND TO THE BOTTOM STAGE IS REQUIRED WHEN",
          "\"QN=0\" IS SPECIFIED IN \"COL-SPECS\"; REQUIRED FEED/PUMPAROUND", "HAS ZERO FLOW."},
         c.routine);
  }
  return failed;
}

// First collects which bases the specifications use, then demands the component data for those
// bases only. A failure shows only in the status word, as nothing is returned.
void basis_checks(const Column& c) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int n = c.nstg;
  bool mass = false, volume = false;
  auto note = [&](Int code) {
    // A total-draw mark (+10) is no basis: the basis is the code modulo 10.
    mass = mass || code % 10 == 1;
    // Example: code 12 gives 12 % 10 = 2, a volume basis with the draw mark; code 10 gives 0 and
    // raises neither flag.
    volume = volume || code % 10 == 2;
  };
  // Words 5 and 6 are left out because they hold the positions of the per-stage basis arrays,
  // which are read next.
  for (int w : {1, 2, 3, 4, 9, 10, 11}) note(KDXR_RDIBAS.i(w));
  IVec lb = c.iarr(KDXR_RDIBAS.i(5), n), vb = c.iarr(KDXR_RDIBAS.i(6), n);
  for (Int j = 1; j <= n; ++j) {
    note(lb(j));
    note(vb(j));
  }
  const Int ncol = KDXR_RDNSLD.i(words::NCTOT);
  // The list maps the column's k-th component to its place in the component data, so a missing
  // value matters only for components the column uses.
  IVec list = c.intv.sub(KDXR_RDINDX.i(rdindx::COMPS), ncol);
  auto missing = [&](Int offset) {
    for (Int k = 1; k <= ncol; ++k)
      if (!dms::below_marker(plex(offset + list(k)).r, miss)) return true;
    return false;
  };
  if (volume && missing(DMS_IPOFF1.i(dmsw::VLSTD)))
    fail(7720, {"COL-SPEC IN STDVOL-BASIS AND COMPONENT MOLAR STANDARD VOLUME(S) MISSING."});
  if (mass && missing(DMS_IPOFF1.i(dmsw::MW)))
    fail(7740, {"COL-SPEC IN MASS-BASIS AND COMPONENT MOLECULAR WEIGHT(S) MISSING."});
}

// Sets the flags of stage 1 and the liquid flag of stage n; the vapour flag of stage n is left as
// it stands. withdrawal_factors reads the vapour flag of stage 1, so this has to run before it.
void draw_flags(const Column& c) {
  const Int n = c.nstg, nv = KDXR_KDXC32.i(kdxc32::NVARY);
  bool vary[3] = {false, false, false};  // RDV, D, B varied
  for (Int k = 1; k <= nv; ++k) {
    // INTV 2207 holds the position of the VARY type list, not a type itself, hence the double
    // lookup.
    const Int t = c.intv(c.intv(2207) + k - 1);
    if (t == 5) vary[0] = true;
    if (t == 10) vary[1] = true;
    if (t == 11) vary[2] = true;
  }
  IVec lflag = c.iarr(KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG), n), vflag = c.iarr(KDXR_RDWRK2.i(rdwrk2::VDRAW_FLAG), n);
  const Real rdv = KDXR_KDXRC4.r(kdxrc4::RDV), d = KDXR_KDXRC4.r(kdxrc4::D), b = KDXR_KDXRC4.r(kdxrc4::B);
  set_flag(lflag(n), b != 0.0 || vary[2]);
  // Tested before the varied RDV: with no distillate and none to come from a VARY, there is
  // nothing to split, so both flags are cleared even if RDV varies.
  if (d == 0.0 && !vary[1]) {
    lflag(1) = 0;
    vflag(1) = 0;
  } else if (vary[0]) {
    // A varied RDV can move the split to either phase, so both draws are flagged whatever its
    // present value.
    lflag(1) = -1;
    vflag(1) = -1;
  } else {
    // RDV is the vapour share of the distillate: 0 flags liquid only, 1 vapour only, and 0.3 both.
    set_flag(lflag(1), rdv != 1.0);
    set_flag(vflag(1), rdv != 0.0);
  }
}

// Writes the specified end flows into the stage profiles and closes the balance of one end stage.
// Returns true to go on, also when it has nothing to do, and false after a failed balance.
bool end_flows(const Column& c) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS), e = DMS_RGLOB.r(dmsw::FLOOR);
  const bool eo_eval = UU_STEXTR.on(stextr::EO);
  // These cases return before any profile is touched, so the existing flows stay in force.
  if (eo_eval || (UU_KDXRC2.i(uurc2::IALG) == 4 && !KDXR_KDXRC8.on(kdxrc8::NEWCOL))) return true;
  const Int n = c.nstg, ns = KDXR_RDNSLD.i(words::NSOLID), ld = KDXR_RDNSLD.i(words::NGROUPD), ncc = c.ncc;
  // Also the column length of the feed composition table used below, so it must not fall under the
  // ncc components of the column.
  const Int nctot = std::max(KDXR_RDNSLD.i(words::NCTOT), ncc);
  RVec l = c.realv.sub(KDXR_RDINDX.i(rdindx::L), n), v = c.realv.sub(KDXR_RDINDX.i(rdindx::V), n);
  RVec u = c.rarr(KDXR_RDWRK2.i(rdwrk2::U), n), w = c.rarr(KDXR_RDWRK2.i(rdwrk2::W), n),
       f = c.rarr(KDXR_RDWORK.i(rdwork::FTOT), n);
  IVec nofeed = c.iarr(KDXR_RDWORK.i(rdwork::NOFEED), n);
  // The solids total of stage j, and the solid-component flows of stage j's feed.
  auto solids = [&](Int j) { return ns > 0 ? c.realv(KDXR_RDINDX.i(42) + j * ld - 1) : 0.0; };
  auto feed_solids = [&](Int j) {
    if (ns <= 0 || on(nofeed(j))) return 0.0;
    Int col = 0;
    // The feed table has a column only for stages with a feed, so the column number is the count
    // of such stages up to j. With feeds on stages 3 and 7, stage 7 uses column 2. The early
    // return above is needed because a stage without feed would pick up an earlier feed's column.
    for (Int k = 1; k <= j; ++k)
      if (!on(nofeed(k))) ++col;
    RVec cf = c.rarr(KDXR_RDWORK.i(rdwork::FEED_COMP) + (col - 1) * nctot, nctot);
    Real s = 0.0;
    // Components after the first ncc are the solids.
    for (Int i = ncc + 1; i <= nctot; ++i) s += cf(i);
    return s;
  };
  const Real rdv = KDXR_KDXRC4.r(kdxrc4::RDV), l1 = KDXR_KDXRC4.r(kdxrc4::L1), vn = KDXR_KDXRC4.r(kdxrc4::VN);
  const Real d = KDXR_KDXRC4.r(kdxrc4::D), b = KDXR_KDXRC4.r(kdxrc4::B);
  if (dms::below_marker(l1, miss)) l(1) = ns > 0 ? std::abs(l1 - solids(1)) : l1;
  if (dms::below_marker(vn, miss)) v(n) = vn;
  const Int type = UU_KDXRC1.i(uurc1::CLASS);
  // The balances write to stage 2 or stage n - 1, so they need at least two stages.
  if ((type == 1 || type == 2) && n >= 2) {
    Real r = 0.0;
    if (type == 1) {
      // Balance around stage 1 for the vapour rising from stage 2: L1 = 50, D = 30 and a feed of
      // 10 give 70.
      r = l1 + d - f(1);
      if (ns > 0 && !on(nofeed(1))) r = std::abs(r + feed_solids(1));
      v(2) = r;
    } else {
      // Balance around stage n for the liquid coming down from stage n - 1: no vapour draw, VN =
      // 80, no feed and B = 20 give 100.
      r = w(n) + vn - f(n) + b;
      if (ns > 0) r = std::abs(r - solids(n - 1) + feed_solids(n));
      l(n - 1) = r;
    }
    // The flow has already been stored in the profile at this point, so after a false return the
    // profile holds the rejected value.
    if (r < e) {
      UU_KDXRC1.i(uurc1::STATUS) = kInconsistentSetup;
      block_message("UDL03A", 1, 7820,
                    {"COLUMN SPECS RESULT IN NEG. OR ZERO", "INTERNAL FLOW TO TOP OR BOTTOM STAGE."});
      return false;
    }
  }
  if (dms::below_marker(b, miss)) {
    l(n) = ns > 0 ? std::abs(b - solids(n)) : b;
    // The bottoms are the whole liquid leaving stage n, so draw and flow are equal; this is why
    // withdrawal_factors can use a fixed 2 there.
    u(n) = l(n);
  }
  if (rdv == 0.0) v(1) = 0.0;
  if (dms::below_marker(d, miss)) {
    // D = 100 with RDV = 0.2 gives a liquid draw of 80 and a vapour draw of 20. All vapour leaving
    // stage 1 is distillate, so v(1) equals w(1).
    u(1) = (1.0 - rdv) * d;
    w(1) = rdv * d;
    v(1) = w(1);
  }
  return true;
}

// A factor is 1 + draw / flow of the phase leaving the stage. Stage n relies on the vapour flow
// that end_flows stores from VN, so that step comes first.
void withdrawal_factors(const Column& c) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS), eps = DMS_RGLOB.r(dmsw::FLOOR);
  const Int n = c.nstg;
  IVec vflag = c.iarr(KDXR_RDWRK2.i(rdwrk2::VDRAW_FLAG), n);
  const Real rdv = KDXR_KDXRC4.r(kdxrc4::RDV);
  RVec lfac = c.rarr(KDXR_RDWORK.i(rdwork::RL), n), vfac = c.rarr(KDXR_WUDL03.i(wudl03::PV), n);
  lfac(n) = 2.0;
  const Real rr = KDXR_KDXRC4.r(kdxrc4::RR);
  // The draw to reflux ratio is (1 - RDV) * D / (RR * D), so D cancels: RDV = 0.2 and RR = 2 give
  // 1.4. A missing or near-zero RR would spoil the division, and the factor then keeps its earlier
  // value.
  if (dms::below_marker(rr, miss) && std::abs(rr) > eps) lfac(1) = 1.0 + (1.0 - rdv) / rr;
  vfac(1) = on(vflag(1)) ? 2.0 : 1.0;
  if (rdv == 0.0 && KDXR_RDWORK.i(rdwork::LFDSPL) >= 1) c.rarr(KDXR_RDWORK.i(rdwork::LFDSPL), 1)(1) = 0.0;
  const Real vn = KDXR_KDXRC4.r(kdxrc4::VN);
  RVec v = c.realv.sub(KDXR_RDINDX.i(rdindx::V), n), w = c.rarr(KDXR_RDWRK2.i(rdwrk2::W), n);
  if (dms::below_marker(vn, miss) && on(vflag(n)) && std::abs(v(n)) > eps) vfac(n) = 1.0 + w(n) / v(n);
}

// Fills only entries still at the marker, so flows set earlier survive. The guess is a tenth of
// the total feed, and nodes past the stages are covered too.
void flow_defaults(const Column& c) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int nodes = std::max(c.nstg, TPSR_RD3X1.i(rd3x1::NENTRY));
  RVec l = c.realv.sub(KDXR_RDINDX.i(rdindx::L), nodes), v = c.realv.sub(KDXR_RDINDX.i(rdindx::V), nodes);
  const Real guess = 0.1 * KDXR_KDXRC5.r(kdxrc5::FTOT);
  for (Int j = 1; j <= nodes; ++j) {
    if (dms::is_marker(l(j), miss)) l(j) = guess;
    if (dms::is_marker(v(j), miss)) v(j) = guess;
  }
}

// A zero bottoms specification becomes a small positive bottoms flow.
void zero_bottoms(const Column& c, const SpecState& spec) {
  if (!KDXR_KDXRC8.on(kdxrc8::ZEROB)) return;
  // Without LNEWTN the substitute lies 10 percent above the flow floor, so it is not itself at the
  // floor.
  const Real b = KDXR_RDREA1.on(words::LNEWTN) ? KDXR_RDLMNT.r(1) : 1.1 * KDXR_KDXRC5.r(kdxrc5::LFLOOR);
  if (spec.bf) {
    KDXR_KDXRC4.r(kdxrc4::BF) = b;
    KDXR_RDRMOL.r(12) = b;
    KDXR_KDXRC4.r(kdxrc4::B) = b * KDXR_KDXRC5.r(9);
  } else {
    KDXR_KDXRC4.r(kdxrc4::B) = b;
    // The substitute also replaces the specification in the word of its own basis, so that the
    // stored input and B agree.
    const Int basis = KDXR_RDIBAS.i(2);
    if (basis == 0) KDXR_RDRMOL.r(7) = b;
    if (basis == 1) KDXR_RDRBAS.r(3) = b;
    if (basis == 2) KDXR_RDRBAS.r(4) = b;
  }
  c.realv.sub(KDXR_RDINDX.i(rdindx::L), c.nstg)(c.nstg) = b;
  c.rarr(KDXR_RDWRK2.i(rdwrk2::U), c.nstg)(c.nstg) = b;
}

// The K-value word (INTV 11) when the input leaves it open: 1 for electrolytes or a
// hydrogen-rich feed, 2 otherwise.
void kvalue_word(const Column& c) {
  // A word given in the input is kept; the choice below is made only for an open one.
  if (dms::given(UU_KDXRC2.i(10))) return;
  bool one = KDXR_RDELEC.on(1) && !KDXR_RDELEC.on(2);
  if (!one) {
    const Real rdv = KDXR_KDXRC4.r(kdxrc4::RDV), d = KDXR_KDXRC4.r(kdxrc4::D);
    const Int pair = UU_KDXRC1.i(uurc1::PAIR);
    // Reference flow for the hydrogen test: half the feed, unless the vapour distillate or, for
    // certain specification pairs, the whole distillate can serve. With D = 100 and RDV = 0.5 it
    // is 50, so an H2 feed above 1.0 selects word 1.
    Real ref = 0.5 * KDXR_KDXRC5.r(kdxrc5::FTOT);
    if (rdv > DMS_RGLOB.r(dmsw::FLOOR))
      ref = rdv * d;
    else if (pair < 14 || pair == 19)
      ref = d;
    RVec f = c.rarr(KDXR_RDWORK.i(rdwork::FCOMP), c.ncc);
    IVec list = c.intv.sub(KDXR_RDINDX.i(rdindx::COMPS), c.ncc);
    for (Int i = 1; i <= c.ncc && !one; ++i)
      one = rtrim(salt_name(list(i))) == "H2" && f(i) > 0.02 * ref;
  }
  c.intv(11) = one ? 1 : 2;
  UU_KDXRC2.i(10) = c.intv(11);
}

// The deferred block status and the mole copies of end duties taken from heat streams.
void settle(const SpecState& spec, const FeedState& fs) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  // A status deferred earlier is never replaced. The chain sets the precedence: a packing
  // adjustment, flagged by efficiencies, outranks a negative flash status.
  if (UU_KDXRC1.i(uurc1::DEFERRED) == 0) {
    if (fs.flash_status == 59)
      UU_KDXRC1.i(uurc1::DEFERRED) = kFeedFlashUnconverged;
    else if (fs.low_pressure)
      UU_KDXRC1.i(uurc1::DEFERRED) = kFeedPressureLow;
    else if (fs.packing_efficiency)
      UU_KDXRC1.i(uurc1::DEFERRED) = kPackingEfficiencyIgnored;
    else if (fs.flash_status < 0)
      UU_KDXRC1.i(uurc1::DEFERRED) = fs.flash_status;
  }
  if (spec.top_heat && !dms::below_marker(KDXR_RDRMOL.r(8), miss)) KDXR_RDRMOL.r(8) = -100000.0;
  if (spec.bottom_heat && !dms::below_marker(KDXR_RDRMOL.r(9), miss)) KDXR_RDRMOL.r(9) = 100000.0;
}

}  // namespace kdx::setup
