// UDL03Y: set-up of a column with a vapour and two liquid phases. Runs the two-phase set-up's
// steps where they are the same (options, pressure profile, feed pass, end-duty checks,
// chemistry, design specifications) with its own name and message numbers, and its own steps
// where a second liquid changes them: the second-liquid definition, the column-specification
// table, the product pass, the three-phase initial profiles, decanters, stage types and the
// inside-loop dimensions.
// Inputs: as UDL03A (dimension words, counts, input vectors, block ID, property options, control
// record, stream lists, work areas). Outputs: the three-phase records (KDXR_RD3X2, TPSR_RD3X1,
// KDXR_RD3X4 4, KDXR_RDAZEO 1), the set-up records, the stage profiles and work arrays.
// Status: word 7 of UU_KDXRC1 (0, kMissingInput, kInconsistentInput, kInconsistentSetup, -62..-65, RXINIT's, or not
// built); lfill 1 unless the product streams were estimated here. Kept state: none (the estimate flags live in the
// records).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/du/du.h"
#include "engine/numerics/records.h"
#include "engine/props/pputl.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/setup/setup.h"
#include "src/setup/steps.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/kllrf.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "src/records/words.h"
#include "src/shared/input_lists.h"
#include "core/intv_words.h"

namespace kdx {

using setup::Setup;

namespace {

constexpr BlockMessages udl03y_issue{"UDL03Y"};

// Arrays of the two work areas; empty views when the layout has not placed them.
IVec iwork(const Setup& s, Int offset, Int n) {
  return offset >= 1 && n > 0 ? ivec(s.area1 + offset - 1, n) : IVec();
}
RVec rwork(const Setup& s, Int offset, Int n) {
  return offset >= 1 && n > 0 ? rvec(s.area2 + offset - 1, n) : RVec();
}

// What the steps hand on to one another.
struct State {
  setup::ThreeSpec spec;
  setup::EndSupply supply;
  setup::FeedState feeds;
  setup::ThreeProducts products;
  Real tfeed = 0;  // flow-weighted mean feed temperature
  bool xest = false, x1est = false, x2est = false, yest = false, lest = false, vest = false, vlest = false;
};

Int nodes_of(const Setup& s) { return std::max(TPSR_RD3X1.i(rd3x1::NENTRY), s.nstg + TPSR_RD3X1.i(rd3x1::NDEC)); }

// Step 1.
void entry(Setup& s, Int& lfill) {
  KDXR_RD3X2.r(14) = 0.1;
  lfill = 1;
  UU_KDXRC1.i(10) = 1;
  UU_KDXRC1.i(uurc1::SUBCOOL) = 0;
  UU_KDXRC1.i(24) = 0;
  TPSR_RD3X1.i(rd3x1::NC) = s.ncc;
  TPSR_RD3X1.i(11) = s.intv(235);
  KDXR_RDAZEO.i(1) = s.nstg;
  for (int w : {1, 2}) {
    KDXR_RDOFFS.i(w) = 0;
    KDXR_RDIPKD.i(w) = 0;
  }
  KDXR_RDREA8.i(rdrea8::FEED_TOTALS) = 0;
  KDXR_RDR3X6.i(12) = 0;
  KDXR_RDR3X6.i(13) = 0;
  setup::efficiency_options(s);
  IVec nodec = iwork(s, KDXR_WUDL03.i(1), s.nstg);
  for (Int j = 1; j <= nodec.size(); ++j) nodec(j) = -1;
  IVec key = iwork(s, KDXR_WUDL03.i(71), s.ncc);
  for (Int i = 1; i <= key.size(); ++i) key(i) = 0;
}

// Step 2 addition: a utility exchanger on an end stage counts as its heat stream.
void utility_ends(Setup& s) {
  const Int nu = s.intv(587);
  if (!dms::position_given(nu, s.imiss)) return;
  for (Int k = 1; k <= nu; ++k) {
    const Int st = s.intv(s.intv(562) + k - 1);
    if (st == 1) s.spec.top_heat = true;
    if (st == s.nstg) s.spec.bottom_heat = true;
  }
}

// Step 3: the second liquid is defined by free water or by its key components.
void second_liquid(Setup& s) {
  for (int w = 1; w <= 4; ++w) UU_KDXC12.i(w) = 0;
  UU_KDXC13.i(uufw::WATER) = 0;
  UU_KDXC13.i(uufw::WATERID) = 0;
  const Int code = s.blkctl(15);
  if (DMS_NCOMP.i(dmsw::WATER) > 0) {
    IVec list = s.intv.sub(KDXR_RDINDX.i(rdindx::COMPS), s.ncc);
    Int fw = 0;
    UU_KDXC13.i(uufw::WATERID) = PPUTL_IDXWAT(list.data(), &s.ncc, &fw);
    UU_KDXC13.i(uufw::WATER) = PPUTL_IDXH2O(list.data(), &s.ncc);
    if (UU_KDXC13.i(uufw::WATER) != 0) {
      UU_KDXC12.set(3, s.propopt(6) <= 2);
      UU_KDXC12.set(uufw::FWON, code == 1);
      UU_KDXC12.set(2, code == 1);
      UU_KDXC12.set(4, code == 2);
    }
  }
  const Int nkeys = s.intv(48);
  if (UU_KDXC12.on(uufw::FWON) || UU_KDXC12.on(4) || (dms::not_marker(nkeys, s.imiss) && nkeys > 0)) return;
  s.status() = kMissingInput;
  if (code != 0)
    udl03y_issue(1, 7040,
                 {"LIQUID PHASE 2 IS NOT DEFINED BECAUSE WATER IS NOT PRESENT IN ",
                  "THE FEED STREAM(S).  PLEASE CHECK \"FREE-WATER\" AND \"L2-COMPS\" ", "SPECIFICATIONS."});
  else
    udl03y_issue(1, 7020, {"SKW=L2-COMPS IS REQUIRED."});
}

// Step 6: temperature estimates.
void temperature_estimates(Setup& s) {
  const bool fresh = KDXR_KDXRC8.on(kdxrc8::NEWCOL), restored = KDXR_KDXDBS.on(1);
  RVec t = s.section(8, s.nstg);
  const Int direct = s.intv(235), nt = s.intv(47);
  const bool pairs = nt != 0 && dms::not_marker(nt, s.imiss);
  // The second value of a stage is a held vapour-to-liquid ratio the balances honour; a stage
  // that names none must read as missing, not as a ratio of zero (no vapour at all).
  RVec second = rwork(s, KDXR_WUDL03.i(wudl03::RVL), s.nstg);
  for (Int j = 1; j <= second.size(); ++j) second(j) = s.miss;
  if (direct == 0 || dms::is_marker(direct, s.imiss)) {
    UU_KDXRC1.i(25) = pairs ? nt : 0;
    KDXR_KDXRC8.set(5, pairs);
    if (fresh && pairs) {
      IVec st = s.ilist(45, nt);
      RVec val = s.rlist(46, nt);
      UU_ATPROF(&nt, st.data(), val.data(), &s.nstg, t.data());
    }
    return;
  }
  KDXR_KDXRC8.set(5, true);
  for (Int k = 1; k <= direct; ++k) {
    const Int st = s.intv(s.intv(232) + k - 1);
    if (st < 1 || st > s.nstg) continue;
    t(st) = s.realv(s.intv(233) + k - 1);
    if (second.size() > 0) second(st) = s.realv(s.intv(234) + k - 1);
  }
  if (!fresh || restored) return;
  if (pairs && nt > 0) {
    UU_KDXRC1.i(25) = nt;
    for (Int k = 1; k <= nt; ++k) {
      const Int st = s.intv(s.intv(45) + k - 1);
      if (st >= 1 && st <= s.nstg && !dms::below_marker(t(st), s.miss)) t(st) = s.realv(s.intv(46) + k - 1);
    }
  }
  const Int one = 1;
  DU_MFPROF(&one, &s.nstg, t.data(), &s.miss);
}

// A decanter has no vapour and no ratio to hold: its slot reads as missing too, once the
// specification table has counted the decanters.
void unheld_decanters(Setup& s) {
  const Int ndec = std::max<Int>(TPSR_RD3X1.i(rd3x1::NDEC), 0);
  RVec slots = rwork(s, KDXR_WUDL03.i(wudl03::RVL), s.nstg + ndec);
  for (Int j = s.nstg + 1; j <= slots.size(); ++j) slots(j) = s.miss;
}

// Step 8.
bool udl03y_column_specs(Setup& s) {
  setup::column_specs_accepted(s);
  return s.status() >= 0;
}

// Step 15: feeds with flow, their component rows, the scale words and the mean feed temperature.
void feed_scales(Setup& s, const setup::Column& c, State& st) {
  const Int nctot = std::max(KDXR_RDNSLD.i(words::NCTOT), s.ncc);
  const Int entries = TPSR_RD3X1.i(rd3x1::NENTRY);
  RVec flow = rwork(s, KDXR_RDWORK.i(rdwork::FTOT), entries);
  Int count = 0;
  for (Int k = 1; k <= flow.size(); ++k) count += flow(k) != 0.0 ? 1 : 0;
  TPSR_RD3X1.i(10) = count;
  KDXR_KDXC32.i(4) = count;
  KDXR_RD3X2.r(15) = KDXR_KDXRC5.r(kdxrc5::FTOT);
  KDXR_RD3X2.r(18) = KDXR_RD3X2.r(19) = KDXR_RD3X2.r(15) * UU_KDXRC7.r(27);
  KDXR_RDLMNT.r(1) = 0.01 * KDXR_RD3X2.r(18);
  // Mean feed temperature, weighted by flow.
  Real sum = 0.0;
  RVec flows = rwork(s, KDXR_RDWORK.i(rdwork::FEEDF), s.nmati);
  for (Int k = 1; k <= s.nmati; ++k) {
    Int handle = s.inlets ? s.inlets[k - 1] : 0;
    const Int loc = handle != 0 ? SHS_LOCATS(&handle) : 0;
    if (loc <= 0 || flows.size() == 0) continue;
    sum += flows(k) * plex(loc + DMS_NCOMP.i(dmsw::NCOMP) + 1).r;
  }
  st.tfeed = KDXR_RD3X2.r(15) > 0.0 ? sum / KDXR_RD3X2.r(15) : 0.0;
  KDXR_RDRMOL.r(8) = KDXR_RD3X2.r(11);
  KDXR_RDRMOL.r(9) = KDXR_RD3X2.r(12);
  if (!UU_STEXTR.on(stextr::EO)) {
    RVec q = s.section(12, s.nstg);
    if (dms::below_marker(KDXR_RD3X2.r(11), s.miss)) q(1) = KDXR_RD3X2.r(11);
    if (dms::below_marker(KDXR_RD3X2.r(12), s.miss)) q(s.nstg) = KDXR_RD3X2.r(12);
  }
  (void)c;
  (void)nctot;
}

// Step 16: stages where a second liquid may form.
void stage_marks(Setup& s) {
  IVec mark = iwork(s, KDXR_RDWORK.i(rdwork::LLTEST), nodes_of(s));
  if (mark.size() == 0) return;
  const Int nr = s.intv(220);
  if (dms::not_marker(nr, s.imiss) && nr > 0) {
    for (Int k = 1; k <= nr; ++k) {
      const Int a = s.intv(s.intv(216) + k - 1);
      Int b = s.intv(s.intv(217) + k - 1);
      if (dms::is_marker(b, s.imiss)) b = a;
      for (Int j = std::max<Int>(a, 1); j <= std::min(b, s.nstg); ++j) mark(j) = -1;
    }
  } else if (s.blkctl(15) == 2) {
    mark(1) = -1;
  } else if (s.blkctl(15) == 1) {
    // Free water with no stages named: free water may form on any stage. Testing none would leave
    // every liquid, the condenser's too, holding water past saturation with no free water at all.
    for (Int j = 1; j <= s.nstg; ++j) mark(j) = -1;
  }
}

// Step 17: chemistry, then the estimate profiles of the input on a fresh start.
bool estimates(Setup& s, State& st, Int lintv, Int lrealv) {
  setup::chemistry(s, lintv, lrealv);
  if (s.status() < 0) return false;
  const bool fresh = KDXR_KDXRC8.on(kdxrc8::NEWCOL), restored = KDXR_KDXDBS.on(1);
  if (!fresh) return true;
  if (restored) {
    for (int w : {5, 6, 7}) KDXR_KDXRC8.set(w, true);
    st.xest = st.x1est = st.x2est = st.yest = st.lest = st.vest = true;
    return true;
  }
  st.x1est = setup::composition_estimates(s, 132, 14) != 0;
  st.x2est = setup::composition_estimates(s, 136, 15) != 0;
  UU_KDXRC1.i(23) = setup::composition_estimates(s, 140, 16);
  st.yest = UU_KDXRC1.i(23) != 0;
  UU_KDXRC1.i(uurc1::CONTOPT) = setup::composition_estimates(s, 128, 13);
  st.xest = UU_KDXRC1.i(uurc1::CONTOPT) != 0;
  auto spread = [&](int first, Int n, RVec target) {
    if (!dms::position_given(n, s.imiss)) return false;
    IVec stg = s.ilist(first, n);
    RVec val = s.rlist(first + 1, n);
    UU_ATPROF(&n, stg.data(), val.data(), &s.nstg, target.data());
    return true;
  };
  st.lest = spread(965, s.intv(967), s.section(10, s.nstg));
  KDXR_KDXRC8.set(6, st.lest);
  st.vest = spread(262, s.intv(264), s.section(11, s.nstg));
  st.vlest = spread(265, s.intv(267), s.section(11, s.nstg));
  KDXR_KDXRC8.set(7, st.yest && (st.xest || (st.x1est && st.x2est)));
  return true;
}

// Step 20: the three-phase initial profiles.
bool initial_profiles(Setup& s, const setup::Column& c, State& st) {
  const Int n = s.nstg, nc = s.ncc;
  const Int nctot = std::max(KDXR_RDNSLD.i(words::NCTOT), nc);
  std::vector<Real> z(static_cast<size_t>(nc)), xo(z), yo(z), s1(z), s2(z), tw(static_cast<size_t>(n));
  std::vector<Real> b1(static_cast<size_t>(n), 0.0), b2(b1);
  Real tcomp = st.tfeed;
  Init3xArgs a;
  a.nstg = n;
  a.nc = nc;
  a.nsolid = KDXR_RDNSLD.i(words::NSOLID);
  a.nctot = nctot;
  a.nfeed = s.nmati;
  a.complist = s.intv.sub(KDXR_RDINDX.i(rdindx::COMPS), nctot).data();
  a.propopt = s.propopt.data();
  a.intv = s.intv;
  a.realv = s.realv;
  a.fh = c.rarr(KDXR_RDWORK.i(rdwork::HFEED), n).data();
  a.q = s.section(12, n).data();
  a.t = s.section(8, n).data();
  RVec twork = rwork(s, KDXR_RDWORK.i(rdwork::TREF), n);
  a.tw = twork.size() > 0 ? twork.data() : tw.data();
  a.p = s.section(9, n).data();
  if (KDXR_RDINDX.i(rdindx::TV) >= 1 && KDXR_RDINDX.i(rdindx::TV) + n - 1 <= s.realv.size()) a.t2 = &s.realv(KDXR_RDINDX.i(rdindx::TV));
  RVec cols = rwork(s, KDXR_RDWORK.i(rdwork::FEED_COMP), nctot * std::max<Int>(KDXR_KDXC32.i(4), 0));
  a.feedcols = cols.size() > 0 ? cols.data() : nullptr;
  const Int nodes = std::max<Int>(TPSR_RD3X1.i(rd3x1::NENTRY), n);
  RVec ntot = rwork(s, KDXR_RDREAC.i(rdreac::TOTAL_IN), nodes),
       source = rwork(s, KDXR_RDREAC.i(rdreac::COMP_IN), nctot * nodes);
  a.ntot = ntot.size() > 0 ? ntot.data() : nullptr;
  a.source = source.size() > 0 ? source.data() : nullptr;
  a.f = c.rarr(KDXR_RDWORK.i(rdwork::FCOMP), nctot).data();
  IVec nofeed = iwork(s, KDXR_RDWORK.i(rdwork::NOFEED), n);
  a.nofeed = nofeed.size() > 0 ? nofeed.data() : nullptr;
  RVec rb1 = rwork(s, KDXR_WUDL03.i(wudl03::BETA1), n), rb2 = rwork(s, KDXR_WUDL03.i(wudl03::BETA2), n);
  a.b1 = rb1.size() > 0 ? rb1.data() : b1.data();
  a.b2 = rb2.size() > 0 ? rb2.data() : b2.data();
  a.x = s.realv.sub(KDXR_RDINDX.i(rdindx::X), nc * n).data();
  a.x1 = s.realv.sub(KDXR_RDINDX.i(rdindx::X1), nc * n).data();
  a.x2 = s.realv.sub(KDXR_RDINDX.i(rdindx::X2), nc * n).data();
  a.y = s.realv.sub(KDXR_RDINDX.i(rdindx::Y), nc * n).data();
  a.l = s.section(10, n).data();
  a.v = s.section(11, n).data();
  if (a.nsolid > 0) {
    const Int at42 = KDXR_RDINDX.i(42), at43 = KDXR_RDINDX.i(43);
    a.erows = TPSR_RD3X1.i(rd3x1::NENTRY);
    if (at42 >= 1) a.e = &s.realv(at42);
    if (at43 >= 1) a.c = &s.realv(at43);
    RVec w = rwork(s, KDXR_RDWRK2.i(rdwrk2::SOLID_FLOWS), a.nsolid * n);
    a.wrow = w.size() > 0 ? w.data() : nullptr;
    RVec k = rwork(s, KDXR_RDWRK2.i(rdwrk2::RX_SOLID), UU_RDREA2.i(8));
    a.rxkeys = k.size() > 0 ? reinterpret_cast<const Int*>(k.data()) : nullptr;
  } else if (KDXR_RDINDX.i(42) >= 1) {
    a.erows = std::min<Int>(TPSR_RD3X1.i(rd3x1::NENTRY),
                            (s.realv.size() - KDXR_RDINDX.i(42) + 1) / std::max<Int>(1, KDXR_RDNSLD.i(words::NGROUPD)));
    a.e = &s.realv(KDXR_RDINDX.i(42));
  }
  a.z = z.data();
  a.xo = xo.data();
  a.yo = yo.data();
  a.s1 = s1.data();
  a.s2 = s2.data();
  a.tcomp = &tcomp;
  a.w = c.rarr(KDXR_RDWORK.i(rdwork::WDEP), nc).data();
  std::vector<Int> keys(static_cast<size_t>(nc), 0);
  IVec key = iwork(s, KDXR_WUDL03.i(71), nc);
  a.key = key.size() > 0 ? key.data() : keys.data();
  a.test = KDXR_KDXRC8.on(kdxrc8::TGIVEN);
  a.xest = st.xest;
  a.x1est = st.x1est;
  a.x2est = st.x2est;
  a.yest = st.yest;
  a.lest = KDXR_KDXRC8.on(kdxrc8::LGIVEN);
  a.vest = st.vest;
  a.vlest = st.vlest;
  a.fresh = KDXR_KDXRC8.on(kdxrc8::NEWCOL);
  a.ftot = KDXR_RD3X2.r(15);
  a.spec = KDXR_RD3X2.r(21);
  a.kind = TPSR_RD3X1.i(16);
  a.basis = TPSR_RD3X1.i(18);
  DMS_PPENT();
  INIT3X(a);
  DMS_PPEXT();
  const Int status = s.status();
  if (status >= -65 && status <= -62) return false;
  if (status == kNotBuilt) return false;
  if (status < 0) {
    setup::flash_message(
        "COMPOSITE FEED FLASH FAILED TO CONVERGE; COLUMN CALCULATIONS CONTINUE.  IF CALCULATIONS FAIL, SUPPLY "
        "T-EST AND OPTIONALLY BOTH X-EST AND Y-EST.",
        4, 13, "UDL03Y");
    s.status() = 0;
  }
  return true;
}

// Step 21: the second liquid's key components against the feed; electrolytes.
bool key_checks(Setup& s) {
  IVec key = iwork(s, KDXR_WUDL03.i(71), s.ncc);
  if (key.size() == 0) return true;
  Int set = 0;
  for (Int i = 1; i <= s.ncc; ++i) set += on(key(i)) ? 1 : 0;
  if (set == s.ncc) {
    s.status() = kMissingInput;
    udl03y_issue(
        1, 7700,
        {"LIQUID PHASE I IS NOT DEFINED BECAUSE ALL COMPONENTS HAVE BEEN ", "ENTERED IN THE \"L2-COMPS\" STATEMENT."});
    return false;
  }
  if (set == 0) {
    s.status() = kMissingInput;
    udl03y_issue(1, 7720,
                 {"LIQUID PHASE II IS NOT DEFINED BECAUSE ALL COMPONENTS ENTERED ",
                  "IN THE \"L2-COMPS\" STATEMENT ARE NOT PRESENT IN THE FEED STREAM(S)."});
    return false;
  }
  const Int w = UU_KDXC13.i(uufw::WATER);
  if (UU_KDXRC1.i(28) == 1 && w >= 1 && (!UU_STEXTR.on(stextr::EO) || UU_STEXTR.on(10)) && on(key(w))) {
    udl03y_issue(2, 6,
                 {"AQUEOUS PHASE SHOULD BE THE 1ST LIQUID PHASE FOR 3-PHASE ELECTROLYTE",
                  "COLUMN WITH COMPUTED EQUILIBRIUM REACTION CONSTANT(S)."});
    UU_KDXRC1.i(uurc1::DEFERRED) = kAqueousNotFirst;
  }
  return true;
}

// Step 22: the simple K-model option.
void simple_model(Setup& s) {
  // The reboiler duty a continued run's thermosyphon model keeps is written into QN itself; the
  // algorithm flag is clear, as the three-phase inside loop has no simple-model unknowns.
  simple_model_option(s, KDXR_RD3X2.r(12), 0, s.intv(intv::IALG));
}

// Step 23 (decanters): the decanter stages, their return fractions, temperatures and
// pseudo-stages. The stage-1 code of the stage types (0 both fractions, 2 only the first, 1 only
// the second) comes back in c1 when a decanter sits on stage 1. False when the set-up ends.
bool decanters(Setup& s, Int& c1) {
  const Int ndec = TPSR_RD3X1.i(rd3x1::NDEC), n = s.nstg, nc = s.ncc;
  // A stage passes all of both liquids on unless a return fraction or a draw says otherwise, and
  // the bottom stage none (its liquid is the bottoms): the balances read these fractions on every
  // stage, not only on the decanters', and the bottoms' two liquids follow from them.
  RVec r1 = rwork(s, KDXR_WUDL03.i(wudl03::PL1), n), r2 = rwork(s, KDXR_WUDL03.i(wudl03::PL2), n);
  for (RVec r : {r1, r2})
    for (Int j = 1; j <= r.size(); ++j) r(j) = j < n ? 1.0 : 0.0;
  if (ndec <= 0) return true;
  const bool pathn = KDXR_RDREA1.on(words::LNEWTN) || UU_STEXTR.on(stextr::EO);
  IVec nodec = iwork(s, KDXR_WUDL03.i(1), n), mark = iwork(s, KDXR_RDWORK.i(rdwork::LLTEST), n + ndec);
  IVec tcode = iwork(s, KDXR_WUDL03.i(wudl03::DTOPT), ndec);
  RVec tval = rwork(s, KDXR_WUDL03.i(wudl03::DTDIFF), ndec);
  const Int rows = n + ndec;
  RVec t = s.section(8, rows), p = s.section(9, rows), x = s.realv.sub(KDXR_RDINDX.i(rdindx::X), nc * rows);
  for (Int k = 1; k <= ndec; ++k) {
    const Int st = s.intv(s.intv(intv::DEC_STAGES) + k - 1), d = n + k;
    if (st < 1 || st > n) continue;
    if (nodec.size() > 0) nodec(st) = 0;
    if (mark.size() > 0) mark(d) = -1;
    const Real f1 = s.realv(s.intv(intv::DEC_L1_SPEC) + k - 1), f2 = s.realv(s.intv(intv::DEC_L2_SPEC) + k - 1);
    const bool g1 = input::given(f1), g2 = input::given(f2);
    if (st == 1) {
      if (!g1 && !g2) {
        // A top decanter without either return fraction has no specification to solve with:
        // the set-up stops whether or not the message level lets the text through.
        s.status() = kInconsistentInput;
        udl03y_issue(2, 7740, {"L1 AND/OR L2 RETURN FRACTIONS FOR STAGE 1 DECANTERMUST BE SPECIFIED."});
        return false;
      } else if (g1 && g2) {
        if (TPSR_RD3X1.i(22) < 1) {
          TPSR_RD3X1.i(9) = 9;
          KDXR_RD3X2.r(13) = f1;
          TPSR_RD3X1.i(12) = 10;
          KDXR_RD3X2.r(17) = f2;
        } else {
          TPSR_RD3X1.i(12) = 9;
          KDXR_RD3X2.r(17) = f1;
          TPSR_RD3X1.i(22) = 10;
          KDXR_RD3X2.r(29) = f2;
        }
        c1 = 0;
      } else if (g1) {
        TPSR_RD3X1.i(12) = 9;
        KDXR_RD3X2.r(17) = f1;
        c1 = 2;
      } else {
        TPSR_RD3X1.i(12) = 10;
        KDXR_RD3X2.r(17) = f2;
        c1 = 1;
      }
    }
    if (g1 && r1.size() > 0) r1(st) = f1;
    if (g2 && r2.size() > 0) r2(st) = f2;
    const Real td = s.realv(s.intv(54) + k - 1);
    if (input::given(td)) {
      if (tcode.size() > 0) tcode(k) = 1;
      if (tval.size() > 0) tval(k) = pathn ? td : 0.0;
      t(d) = td;
    } else {
      // Without a subcooling the decanter works at its stage's temperature: a difference of 0,
      // not the missing marker, which the balances would subtract from the stage's.
      const Real sub = s.realv(s.intv(58) + k - 1);
      if (tcode.size() > 0) tcode(k) = 2;
      if (tval.size() > 0) tval(k) = input::given(sub) ? sub : 0.0;
      t(d) = input::given(sub) ? t(st) - sub : t(st);
    }
    for (Int i = 1; i <= nc; ++i) x((d - 1) * nc + i) = x((st - 1) * nc + i);
    p(d) = p(st);
    if (pathn) {
      RVec l = s.section(10, rows);
      l(d) = l(st);
      RVec tw = rwork(s, KDXR_RDWORK.i(rdwork::TREF), rows);
      if (tw.size() > 0) tw(d) = tw(st);
    }
  }
  return true;
}

// Step 23 (stage types, inside-loop dimensions, flow floors).
void stage_types(Setup& s, Int c1) {
  const Int n = s.nstg, nc = s.ncc;
  const Real e = s.eps, rdv = KDXR_RD3X2.r(1);
  IVec type = iwork(s, KDXR_WUDL03.i(wudl03::KIND), n), ldraw = iwork(s, KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG), n),
       vdraw = iwork(s, KDXR_RDWRK2.i(rdwrk2::VDRAW_FLAG), n), nodec = iwork(s, KDXR_WUDL03.i(1), n);
  auto has_decanter = [&](Int j) { return nodec.size() > 0 && !on(nodec(j)); };
  if (type.size() > 0) type(1) = c1;
  Int count = c1 >= 1 ? 1 : 0;
  for (Int j = 2; j <= UU_KDXRC1.i(uurc1::NSTGM1) && j <= n - 1; ++j) {
    if (ldraw.size() > 0 && ldraw(j) != 0 && !has_decanter(j)) {
      if (type.size() > 0) type(j) = 3;
      ++count;
    }
  }
  UU_KDXRC1.i(27) = count;
  bool rating = s.intv(35) == 1, sections = false;
  for (int w : {16, 17, 20, 21}) sections = sections || KDXR_RDTPSR.i(w) > 0;
  UU_KDXRC1.i(uurc1::VECLEN) = (nc + 1) * TPSR_RD3X1.i(rd3x1::NSTGD) + nc * n + (UU_KDXEFF.on(4) ? n : 0) + (rating && sections ? n : 0);
  Int unknowns = n + count;
  for (int w : {17, 20, 21}) unknowns += TPSR_RD3X1.i(w) >= 2 ? 1 : 0;
  for (Int j = 2; j <= n; ++j) unknowns += vdraw.size() > 0 && vdraw(j) >= 1 ? 1 : 0;
  bool side_decanter = false;
  for (Int j = 2; j <= n - 1; ++j) side_decanter = side_decanter || (ldraw.size() > 0 && ldraw(j) != 0 && has_decanter(j));
  const bool extra = rdv > e && (TPSR_RD3X1.i(18) >= 2 || TPSR_RD3X1.i(16) == 3 || TPSR_RD3X1.i(16) == 4 || side_decanter);
  if (extra) ++unknowns;
  TPSR_RD3X1.set(15, extra);
  UU_KDXRC1.i(uurc1::NUNK) = unknowns;
  // Flow floors.
  RVec lf = rwork(s, KDXR_WUDL03.i(wudl03::LMIN), n), vf = rwork(s, KDXR_WUDL03.i(wudl03::VMIN), n);
  if (lf.size() == 0 || vf.size() == 0) return;
  const Real f = 0.1 * KDXR_RD3X2.r(15);
  RVec l = s.section(10, n), v = s.section(11, n);
  const bool fresh = KDXR_KDXRC8.on(kdxrc8::NEWCOL);
  for (Int j = 1; j <= n; ++j) {
    lf(j) = fresh ? f : std::min(f, 0.1 * l(j));
    vf(j) = fresh ? f : std::min(f, 0.1 * v(j));
  }
  if (rdv < e) vf(1) = 0.0;
}

// Step 24: the closing words; on the Newton, equation-oriented and rate-based paths the column
// network and the utility exchangers.
bool closing(Setup& s, const setup::Column& c, const State& st) {
  KDXR_KDXRC5.r(kdxrc5::FTOT) = KDXR_RD3X2.r(15);
  KDXR_KDXRC5.r(kdxrc5::LFLOOR) = KDXR_RD3X2.r(18);
  KDXR_KDXRC5.r(kdxrc5::VFLOOR) = KDXR_RD3X2.r(19);
  KDXR_KDXRC5.r(9) = KDXR_RD3X2.r(28);
  KDXR_RDLTRB.set(1, false);
  const bool pathn = KDXR_RDREA1.on(words::LNEWTN) || UU_STEXTR.on(stextr::EO);
  if (pathn || VT_VTMODE.i(words::VTCALC) >= 2) {
    setup::network_set_up(s, c, false);
    setup::utility_exchangers(s);
  }
  setup::heat_losses(s);
  if (KDXR_KDXRC8.on(kdxrc8::ZEROB)) {
    const Real beta = pathn ? KDXR_RDLMNT.r(1) : 1.1 * KDXR_RD3X2.r(18);
    if (st.spec.bf) {
      KDXR_RD3X2.r(27) = beta;
      KDXR_RDRMOL.r(12) = beta;
      const Real b = beta * KDXR_RD3X2.r(28);
      KDXR_RD3X2.r(10) = KDXR_RD3X2.r(21) = KDXR_RDRMOL.r(7) = b;
    } else {
      KDXR_RD3X2.r(10) = beta;
      KDXR_RDRMOL.r(7) = beta;
      const Int code = KDXR_RDIBAS.i(2);
      if (code == 1) KDXR_RDRBAS.r(3) = beta;
      else if (code != 0) KDXR_RDRBAS.r(4) = beta;
      if (TPSR_RD3X1.i(16) == 1) KDXR_RD3X2.r(21) = beta;
    }
    s.section(10, s.nstg)(s.nstg) = beta;
    RVec lrate = rwork(s, KDXR_RDWRK2.i(rdwrk2::U), s.nstg);
    if (lrate.size() > 0) lrate(s.nstg) = beta;
  }
  return true;
}

// Step 24 (end): the liquid-liquid K-value expressions and the design specifications.
void design_specs(Setup& s, const setup::Column& c) {
  if (KDXR_RDINDX.i(rdindx::PROPREC) >= 1) {
    IVec i5 = iwork(s, KDXR_RDWRK2.i(rdwrk2::KLLOPT), 1), i6 = iwork(s, KDXR_RDWRK2.i(rdwrk2::KLL_BASIS), 1);
    RVec r7 = rwork(s, KDXR_RDWRK2.i(rdwrk2::KLLCOF), 1);
    KLLRF(s.intv.data(), s.realv.data(), &s.intv(KDXR_RDINDX.i(rdindx::PROPREC)), &s.intv(KDXR_RDINDX.i(rdindx::COMPS)), i5.data(),
          i6.data(), r7.data(), nullptr, nullptr);
  }
  Udl03dArgs a;
  setup::design_args(s, c, a);
  UDL03V(a);
}

// Step 25: the end of every path.
void end_step(Setup& s, const State& st) {
  KDXR_RDR3X6.i(15) = 0;
  if (UU_STEXTR.on(stextr::EO)) {
    const Int n = s.nstg;
    IVec f95 = iwork(s, KDXR_RDWORK.i(rdwork::HEAT_BAL), n), f96 = iwork(s, KDXR_RDWORK.i(rdwork::DUTY_GIVEN), n);
    if (f95.size() > 0 && f96.size() > 0) {
      const bool a = s.spec.tq, c = s.spec.bq, b = st.products.b, d = st.products.d;
      set_flag(f95(1), a || b);
      set_flag(f95(n), c || d);
      set_flag(f96(1), !a || b);
      const bool bottom = !c || d;
      set_flag(f96(n), bottom && !(PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) && bottom && KDXR_RDLTRB.on(2)));
    }
  }
  // Every path ends with the pressure segments; the decanters' own pressures follow the stages'.
  if (UU_STEXTR.on(stextr::EO)) setup::section_update_flags(s);
  const Int ndec = std::max<Int>(TPSR_RD3X1.i(rd3x1::NDEC), 0);
  IVec nodec = ndec > 0 ? iwork(s, KDXR_WUDL03.i(1), s.nstg) : IVec();
  setup::pressure_segments(s, nodec.size() > 0 ? ndec : 0, nodec.size() > 0 ? nodec.data() : nullptr);
  if (s.status() >= 0) setup::settle(s.spec, st.feeds);
}

}  // namespace

void UDL03Y(Int& nstg, Int& ncc, Int& nmati, Int& nqin, Int& nmato, Int& /*c4*/, Int& /*c6*/, Int& /*c7*/,
            Int& lintv, Int& lrealv, Int* intv, Real* realv, Word* blockid, Int* propopt, Int* blkctl,
            Int* inlets, Int* outlets, Word* wkarea1, Word* wkarea2, Int& lfill) {
  Setup s{nstg, ncc, nmati, nqin, IVec(intv, lintv), IVec(blkctl, 30), IVec(propopt, 20), RVec(realv, lrealv),
          blockid, inlets, outlets, wkarea1, wkarea2, DMS_RGLOB.r(dmsw::RMISS), DMS_RGLOB.r(dmsw::FLOOR), DMS_GLOBAL.i(dmsw::IMISS), false,
          setup::SpecState{}, "UDL03Y", true};
  State st;
  auto run = [&]() {
    entry(s, lfill);
    setup::control_words(s);
    utility_ends(s);
    second_liquid(s);
    setup::dummy_stream();
    if (s.status() < 0) return;
    setup::subcooled_reflux(s);
    setup::pressure_profile(s);
    if (s.status() < 0) return;
    temperature_estimates(s);
    TPSR_RD3X1.set(7, KDXR_KDXRC8.on(kdxrc8::ZEROB));
    if (!udl03y_column_specs(s)) return;
    setup::three_phase_specs(s, st.spec);
    if (s.status() < 0) return;
    unheld_decanters(s);
    const setup::Column c = setup::column(s, nmato);
    setup::feed_pass(c, s.history, st.supply, st.feeds);
    KDXR_RD3X2.r(15) = KDXR_KDXRC5.r(kdxrc5::FTOT);
    KDXR_RD3X2.r(28) = KDXR_KDXRC5.r(9);
    setup::three_phase_ratios(s, st.spec);
    if (s.status() < 0) return;
    const bool dry_end = setup::end_duty_checks(c, st.supply);
    feed_scales(s, c, st);
    if (dry_end) {
      const bool both = dms::below_marker(KDXR_RD3X2.r(11), s.miss) && dms::below_marker(KDXR_RD3X2.r(12), s.miss);
      setup::product_estimates(s, c, lfill, both && std::abs(KDXR_RD3X2.r(1) - 1.0) < s.eps ? 1 : 0);
      return;
    }
    stage_marks(s);
    if (!estimates(s, st, lintv, lrealv)) return;
    setup::efficiencies(c, st.feeds);
    setup::three_phase_products(c, st.products);
    if (s.status() < 0) return;
    setup::eo_names(s, c);
    if (!initial_profiles(s, c, st)) return;
    if (!key_checks(s)) return;
    simple_model(s);
    Int c1 = std::abs(KDXR_RD3X2.r(2)) >= s.eps ? 3 : 0;
    if (!decanters(s, c1)) return;
    stage_types(s, c1);
    if (!closing(s, c, st)) return;
    design_specs(s, c);
  };
  run();
  end_step(s, st);
}

}  // namespace kdx
