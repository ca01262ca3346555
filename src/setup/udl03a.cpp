// UDL03A: set-up of a two-phase column. Validates the options, the pressure profile and the
// column specifications, fills the specification and set-up records, writes the COL-SPECS table
// to the history file, and hands the column on to the feed pass and the initial profiles.
// Inputs: the dimension words, the counts of the run driver and KDXR_KDXC32, the block's input
// vectors, block ID, property options and control record, and the work areas through which the
// work records locate the column arrays. Outputs: the records of the set-up (KDXR_KDXRC4/5/8,
// KDXR_RDIBAS, KDXR_RDRBAS, KDXR_RDRMOL, KDXR_KDXDP, KDXR_RDIPKD, UU_KDXRC1/2/7, ZMTH_KDXRC3,
// UU_KDXC11-13), the stage pressures and duties. Status: word 7 of UU_KDXRC1 (0, kMissingInput, kInconsistentInput,
// kInconsistentSetup, or not built); lfill 1 unless the outlets must not be filled. Kept state: none.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/text.h"
#include "engine/dms/components.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/store.h"
#include "engine/numerics/records.h"
#include "engine/ppstub/records.h"
#include "engine/props/ppbase.h"
#include "engine/props/pputl.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/insideout/simple.h"
#include "src/profiles/profiles.h"
#include "src/shared/setup_arrays.h"
#include "src/shared/stage_streams.h"
#include "src/records/records.h"
#include "src/setup/setup.h"
#include "src/setup/steps.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "engine/dms/words.h"
#include "src/records/words.h"
#include "src/shared/input_lists.h"
#include "core/intv_words.h"

namespace kdx {

using setup::Setup;

namespace setup {
Int& Setup::status() const { return UU_KDXRC1.i(uurc1::STATUS); }
RVec Setup::section(Int w, Int n) const { return realv.sub(KDXR_RDINDX.i(w), n); }

void simple_model_option(Setup& s, Real& qn, Int algflag, Int ialg) {
  const Int n = s.nstg, nc = s.ncc, nv = std::max<Int>(KDXR_KDXC32.i(kdxc32::NVARY), 0);
  const Int profile = s.intv(425) == 0 || KDXR_KDXRC8.on(kdxrc8::NEWCOL) ? 1 : 0;
  std::vector<Real> none(static_cast<size_t>(nc), 0.0), none2(none);
  auto ref = [&](int w, std::vector<Real>& fallback) {
    const Int at = UU_KDXC17.i(w);
    return at >= 1 ? s.realv.sub(at, nc) : RVec(fallback.data(), nc);
  };
  std::vector<Int> noint(1, 0);
  IVec types = nv > 0 ? s.intv.sub(s.intv(2207), nv) : IVec(noint.data(), 0);
  IVec active = nv > 0 ? s.intv.sub(KDXR_RDINDX.i(108), nv) : IVec(noint.data(), 0);
  SKMOPT(profile, nc, n, 0, s.realv, s.section(9, n)(n), s.section(8, n)(n),
         RMat(s.realv.sub(KDXR_RDINDX.i(rdindx::X), nc * n).data(), nc, n),
         RMat(s.realv.sub(KDXR_RDINDX.i(rdindx::Y), nc * n).data(), nc, n), ref(3, none), ref(4, none2),
         UU_KDXRC1.i(uurc1::VECLEN), qn, algflag, nv, types, ialg, active);
}
// The identifiers the names of the equation-oriented system read: each inlet's (feeds, then inlet
// heat streams) from the end of its stream vector, as the products' are taken, and each column
// component's (solids after the column components), two words of four characters each.
void eo_names(const Setup& s, const setup::Column& c) {
  const Int nin = s.nmati + s.nqin;
  if (KDXR_RDWORK.i(rdwork::INLET_IDS) >= 1 && nin > 0 && s.inlets != nullptr) {
    WVec ids(c.area1 + KDXR_RDWORK.i(rdwork::INLET_IDS) - 1, 2 * nin);
    for (Int k = 1; k <= nin; ++k) {
      Int handle = s.inlets[k - 1];
      const Int loc = handle != 0 ? SHS_LOCATS(&handle) : 0, len = handle != 0 ? DMS_LENTHR(&handle) : 0;
      // A vector as short as the stream's own words carries no identifier.
      const Int own = k <= s.nmati ? DMS_NCOMP.i(dmsw::NCOMP) + 9 : 3;
      if (loc > 0 && len >= own + 2) ids(2 * k - 1) = plex(loc + len - 2), ids(2 * k) = plex(loc + len - 1);
    }
  }
  // The outlet heat streams' after the products' (a heat stream's vector is three words).
  const Int nqout = KDXR_RDQSTM.i(words::NQOUT);
  if (KDXR_RDWORK.i(rdwork::PROD_IDS) >= 1 && nqout > 0 && s.outlets != nullptr) {
    WVec ids(c.area1 + KDXR_RDWORK.i(rdwork::PROD_IDS) - 1, 2 * (c.nprod + nqout));
    for (Int j = 1; j <= nqout; ++j) {
      Int handle = s.outlets[c.nprod + j - 1];
      const Int loc = handle != 0 ? SHS_LOCATS(&handle) : 0, len = handle != 0 ? DMS_LENTHR(&handle) : 0;
      const Int k = c.nprod + j;
      if (loc > 0 && len >= 5) ids(2 * k - 1) = plex(loc + len - 2), ids(2 * k) = plex(loc + len - 1);
    }
  }
  const Int nctot = std::max(KDXR_RDNSLD.i(words::NCTOT), s.ncc);
  if (KDXR_RDWORK.i(rdwork::COMP_IDS) >= 1 && nctot > 0) {
    WVec ids(c.area1 + KDXR_RDWORK.i(rdwork::COMP_IDS) - 1, 2 * nctot);
    const IVec comps = s.intv.sub(KDXR_RDINDX.i(rdindx::COMPS), nctot);
    for (Int i = 1; i <= nctot; ++i) {
      const std::string id = component_id(comps(i)) + std::string(8, ' ');
      ids(2 * i - 1) = pack4(id.substr(0, 4)), ids(2 * i) = pack4(id.substr(4, 4));
    }
  }
}

bool column_specs_accepted(Setup& s) {
  std::vector<Real> none(static_cast<size_t>(s.nstg), 0.0);
  RVec l = s.section(10, s.nstg), v = s.section(11, s.nstg);
  RVec u(none.data(), s.nstg);
  if (s.intv(intv::U_PROFILE) >= 1 && s.intv(intv::U_PROFILE) + s.nstg - 1 <= s.realv.size()) u = s.realv.sub(s.intv(intv::U_PROFILE), s.nstg);
  const Int fresh = KDXR_KDXRC8.i(kdxrc8::NEWCOL);
  Int st = 0;
  COLSPC(s.nstg, s.intv.size(), s.realv.size(), fresh, s.intv, s.realv, l, v, u, RVec(), UU_KDXRC1.i(uurc1::LEVEL), st);
  if (st < 0) s.status() = st;
  return st >= 0;
}

}  // namespace setup

namespace {

constexpr BlockMessages issue{"UDL03A"};

// Longest (count, position) list of the pair section at INTV word w over n entries.
Int longest_pair_list(const setup::Setup& s, Int w, Int n) {
  Int most = 0;
  const Int at = s.intv(w);
  if (at < 1 || dms::is_marker(at, s.imiss)) return 0;
  for (Int k = 1; k <= n; ++k) {
    const Int cnt = s.intv(at + 2 * (k - 1));
    if (dms::not_marker(cnt, s.imiss)) most = std::max(most, cnt);
  }
  return most;
}

}  // namespace

namespace setup {

// Step 2.
void efficiency_options(Setup& s) {
  bool any = false;
  for (int w : {1, 4, 7, 37, 41}) any = any || KDXR_RDEFFS.i(w) > 0;
  // A three-phase column may give its efficiencies liquid by liquid alone: they are in force as
  // well (counted only with the column's, the solve would ignore them and the end check not).
  if (PXDN_RDR3X4.on(rdr3x4::THREE_PHASE))
    for (int w : {12, 15, 18, 23, 26, 29, 45, 49, 53, 57}) any = any || KDXR_RDEFFS.i(w) > 0;
  for (int w : {1, 2, 4}) UU_KDXEFF.set(w, false);
  UU_KDXEFF.set(3, false);
  if (any) {
    const Int code = s.intv(23);
    if (code == 0) UU_KDXEFF.set(1, true);
    if (code == 1) UU_KDXEFF.set(2, true);
    if (code == 2) {
      UU_KDXEFF.set(2, true);
      UU_KDXEFF.set(4, true);
      KDXR_RDINDX.i(rdindx::TV) = s.intv(1459);
    }
  }
  bool zero_b = false;
  for (int w : {57, 78, 79, 65}) zero_b = zero_b || s.realv(w) < s.eps;
  KDXR_KDXRC8.set(kdxrc8::ZEROB, zero_b);
}

// The heaters of the input (INTV 1001 entries, stages at 988, duties in REALV at 989) give their
// stages' duties after the inlet heat streams: in equation-oriented evaluation they mark the
// stage's duty as given (KDXR_RDWORK 96) unless a heat stream feeds that middle stage.
// A re-initialised column (its stage duties cleared) takes the given duties back as well.
static void stage_heaters(Setup& s, RVec q, bool cleared) {
  const Int n = s.intv(1001);
  if (!dms::position_given(n, s.imiss) || s.intv(988) < 1 || s.intv(989) < 1) return;
  const bool eo_eval = UU_STEXTR.on(stextr::EO);
  IVec given = eo_eval && KDXR_RDWORK.i(rdwork::DUTY_GIVEN) >= 1
                   ? ivec(s.area1 + KDXR_RDWORK.i(rdwork::DUTY_GIVEN) - 1, s.nstg)
                   : IVec();
  for (Int k = 1; k <= n; ++k) {
    const Int stage = s.intv(s.intv(988) + k - 1);
    const Real duty = s.realv(s.intv(989) + k - 1);
    if (stage < 1 || stage > s.nstg || !input::given(duty)) continue;
    if (!eo_eval || cleared) q(stage) = duty;
    if (eo_eval && given.size() > 0) given(stage) = -1;
  }
  if (given.size() == 0) return;
  for (Int j = 1; j <= s.nqin; ++j) {
    const Int stage = s.intv(s.intv(intv::FEED_STAGES) + s.nmati + j - 1);
    if (stage > 1 && stage < s.nstg) given(stage) = 0;
  }
}

// Step 3: stage duties, inlet heat streams, control words and diagnostic levels.
void control_words(Setup& s) {
  const bool eo_eval = UU_STEXTR.on(stextr::EO);
  RVec q = s.section(12, s.nstg);
  // The equation-oriented mode keeps the duties the engine's unknowns last held, unless the
  // engine asks for the column to be set up again; a cleared column then takes the duties of its
  // heat streams and heaters anew, or a re-initialised open system would solve a column without
  // them.
  const bool cleared = !eo_eval || s.blkctl(26) == -2;
  if (cleared)
    for (Int j = 1; j <= s.nstg; ++j) q(j) = 0.0;
  const Int nfeed = s.nmati;
  s.spec.top_heat = s.spec.bottom_heat = false;
  for (Int j = 1; j <= s.nqin; ++j) {
    const Int stage = s.intv(s.intv(intv::FEED_STAGES) + nfeed + j - 1);
    if (KDXR_RDWORK.i(rdwork::QIN_STAGE) >= 1) ivec(s.area1 + KDXR_RDWORK.i(rdwork::QIN_STAGE) - 1, s.nqin)(j) = stage;
    if (stage < 1 || stage > s.nstg) continue;
    if (stage == 1) s.spec.top_heat = true;
    if (stage == s.nstg) s.spec.bottom_heat = true;
    const Int loc = SHS_LOCATS(&s.inlets[nfeed + j - 1]);
    if (cleared && loc > 0) q(stage) += plex(loc).r;
    if (eo_eval && stage != 1 && stage != s.nstg && KDXR_RDWORK.i(rdwork::HEAT_BAL) >= 1)
      ivec(s.area1 + KDXR_RDWORK.i(rdwork::HEAT_BAL) - 1, s.nstg)(stage) = -1;
  }
  stage_heaters(s, q, cleared);
  for (int w = 1; w <= 38; ++w) UU_KDXRC2.i(w) = s.intv(w + 1);
  UU_KDXRC2.i(12) = s.intv(926);
  // No extra middle-loop iterations unless asked for (EXTRA-ML).
  UU_KDXRC2.i(39) = dms::given(s.intv(940)) ? s.intv(940) : 3;
  UU_KDXRC2.i(40) = s.intv(939);
  const Int ialg = UU_KDXRC2.i(uurc2::IALG);
  KDXR_KDXRC8.set(kdxrc8::NOCONT, ialg == 1 || ialg == 4);
  bool rating = s.intv(35) == 1;
  bool sections = false;
  for (int w : {16, 17, 20, 21}) sections = sections || KDXR_RDTPSR.i(w) > 0;
  if (KDXR_KDXRC8.on(kdxrc8::NOCONT))
    UU_KDXRC1.i(uurc1::VECLEN) = s.nstg * (s.ncc + 3);
  else
    UU_KDXRC1.i(uurc1::VECLEN) = s.nstg * (2 * s.ncc + 1) + (rating && sections ? s.nstg : 0);
  for (int w = 1; w <= 50; ++w) UU_KDXRC7.r(w) = s.realv(w);
  if (!dms::below_marker(UU_KDXRC7.r(15), s.miss)) UU_KDXRC7.r(15) = PPUTL_FLASHD.r(1);
  const Int level = UU_KDXRC1.i(uurc1::LEVEL);
  // The three-phase set-up lets word 37 follow word 15 when its own input word is missing.
  const bool follow15 = s.three && dms::is_marker(s.intv(190), s.imiss);
  for (int w = 1; w <= 38; ++w) {
    const Int v = s.intv(153 + w);
    ZMTH_KDXRC3.i(w) = dms::is_marker(v, s.imiss) ? level : v;
  }
  if (follow15) ZMTH_KDXRC3.i(37) = ZMTH_KDXRC3.i(15);
  ZMTH_KDXRC3.i(39) = dms::is_marker(s.intv(192), s.imiss) ? level : s.intv(192);
  const Int floor = dms::is_marker(s.blkctl(18), s.imiss) ? DMS_GLOBAL.i(46) : s.blkctl(18);
  ZMTH_KDXRC3.i(23) = std::max(ZMTH_KDXRC3.i(23), floor);
  s.history = ZMTH_KDXRC3.i(s.three ? 21 : 16) >= 5 && (!UU_STEXTR.on(stextr::EO) || UU_STEXTR.on(6));
  if (s.three) return;  // its free-water words are the second-liquid step's
  for (int w = 1; w <= 3; ++w) UU_KDXC12.i(w) = 0;
  UU_KDXC13.i(uufw::WATER) = 0;
  UU_KDXC13.i(uufw::WATERID) = 0;
  UU_KDXC11.r(uufw::FWR) = 0.0;
  UU_KDXC11.r(uufw::FWP) = 0.0;
}

// Step 5.
void subcooled_reflux(Setup& s) {
  KDXR_KDXRC5.r(kdxrc5::TSUB) = s.realv(87);
  KDXR_KDXRC5.r(kdxrc5::DTSUB) = s.realv(86);
  UU_KDXRC1.i(24) = s.intv(40);
  const bool t = input::given(s.realv(87)), dt = input::given(s.realv(86));
  Int mode = 0;
  if (!t && !dt) {
    s.realv(94) = s.miss;
    s.realv(95) = s.miss;
  } else if (!dt) {
    mode = 1;
  } else {
    mode = 2;
    if (t)
      block_message(s.routine, 3, s.three ? 7050 : 7040,
                    {"FOR SKW=SC-REFLUX, BOTH TRFLX AND DTRFLX SPECIFIED.", "TRFLX IGNORED."});
  }
  UU_KDXRC1.i(uurc1::SUBCOOL) = mode;
  // Only the SUM-RATES balances decant the free water at the subcooled temperature and carry the
  // subcooled reflux with it; the other two-phase drivers would take the reflux's enthalpy and the
  // water it can hold from a condenser liquid they never form (a "subcooled" reflux hotter than
  // the condenser, no water decanted), so such a column is refused rather than solved wrong.
  if (mode != 0 && !s.three && UU_KDXC12.on(uufw::FWON) &&
      (UU_KDXRC2.i(uurc2::IALG) != 4 || KDXR_RDREA1.on(words::LNEWTN))) {
    s.status() = kInconsistentSetup;
    block_message(s.routine, 1, 7030,
          {"SUBCOOLED REFLUX WITH FREE WATER IS CALCULATED ONLY BY", "ALGORITHM=SUM-RATES."});
    return;
  }
  // The SUM-RATES balances decant the water at the subcooled temperature from the whole condenser
  // liquid and subcool the decanted water with it: the liquid distillate leaves as cold as the
  // reflux whatever the scope the input gives, and the results must say so.
  if (mode != 0 && !s.three && UU_KDXC12.on(uufw::FWON)) UU_KDXRC1.i(24) = 0;
  if (mode != 0 && KDXR_KDXRC8.on(kdxrc8::NOCONT) && !s.three)
    UU_KDXRC1.i(uurc1::VECLEN) += UU_KDXC12.on(uufw::FWON) ? 3 : 1;
}

// Step 6: the pressure profile from the column input, kept from run to run in equation-oriented
// evaluation when the input has not changed.
void pressure_profile(Setup& s) {
  const Int npairs = s.intv(intv::PRES_COUNT);
  if (!dms::position_given(npairs, s.imiss)) {
    s.status() = kMissingInput;
    block_message(s.routine, 1, 7060, {"SKW=P-SPEC IS REQUIRED."});
    return;
  }
  RVec p = s.section(9, s.nstg);
  const bool keep = UU_STEXTR.on(stextr::EO);
  const Int saved = s.intv(724), input = s.intv(1682);
  const bool can_keep = keep && saved >= 1 && saved + s.nstg - 1 <= s.realv.size() && input >= 1 &&
                        input + s.nstg - 1 <= s.realv.size();
  if (can_keep)
    for (Int j = 1; j <= s.nstg; ++j) s.realv(saved + j - 1) = p(j);
  KDXR_KDXDP.r(3) = s.realv(62);
  KDXR_KDXDP.r(4) = s.realv(63);
  KDXR_KDXDP.r(2) = s.realv(84);
  // The first stage of the linear profile (1, or 2 where stage 2 has its own pressure) exists only
  // where a drop extends the profile from it; a profile given by its stages alone has none (0),
  // and the open system's pressure sections then end at the stages given, as its profile does.
  Int start = 0;
  stage_pressures(s.intv, s.realv, s.nstg, p, start);
  KDXR_RDIPKD.i(1) = start;
  Int st = 0;
  CHECKP(s.nstg, p.data(), UU_KDXRC1.i(uurc1::LEVEL), st);
  if (st < 0) {
    s.status() = kMissingInput;
    return;
  }
  bool unchanged = can_keep;
  for (Int j = 1; unchanged && j <= s.nstg; ++j) unchanged = std::abs(p(j) - s.realv(input + j - 1)) <= s.eps;
  if (can_keep || (input >= 1 && input + s.nstg - 1 <= s.realv.size()))
    for (Int j = 1; j <= s.nstg; ++j) s.realv(input + j - 1) = p(j);
  if (unchanged)
    for (Int j = 1; j <= s.nstg; ++j) p(j) = s.realv(saved + j - 1);
  KDXR_KDXDP.r(1) = p(1);
  if (KDXR_RDIPKD.i(1) == 2 && s.nstg >= 2) {
    KDXR_KDXDP.r(2) = p(2) - p(1);
    s.realv(84) = p(2) - p(1);
  }
}

// The column as the feed, product and check steps see it.
setup::Column column(const Setup& s, Int nprod) {
  setup::Column c;
  c.nstg = s.nstg;
  c.ncc = s.ncc;
  c.nfeed = s.nmati;
  c.nprod = nprod;
  c.intv = s.intv;
  c.realv = s.realv;
  c.inlets = s.inlets;
  c.outlets = s.outlets;
  c.propopt = s.propopt.data();
  c.blockid = s.blockid;
  c.area1 = s.area1;
  c.area2 = s.area2;
  c.routine = s.routine;
  c.three = s.three;
  return c;
}

// Step 15: chemistry, reactions and the work-space check.
void chemistry(Setup& s, Int lintv, Int lrealv) {
  RxinitArgs a;
  a.complist = s.intv.sub(KDXR_RDINDX.i(rdindx::COMPS), s.ncc).data();
  a.propopt = s.propopt.data();
  if (KDXR_RDINDX.i(rdindx::PROPREC) >= 1) a.nodeopt = &s.intv(KDXR_RDINDX.i(rdindx::PROPREC));
  a.lintv = &lintv;
  a.intv = s.intv;
  a.lrealv = &lrealv;
  a.realv = s.realv;
  rxinit_arrays(a, s.area1, s.area2);
  a.vlength = &UU_KDXRC1.i(uurc1::VECLEN);
  a.fresh = &KDXR_KDXRC8.i(kdxrc8::NEWCOL);
  // The chemistry-link counts, as the prologue asked them: without them a chemistry's rows would
  // lose their ln K laws to the property method's constants.
  PPSTUB_CHMINF_NLNK(&a.nkr, &a.nks);
  a.nkc = std::max(a.nkr, a.nks);
  Int changed = 0;
  a.changed = &changed;
  RXINIT(a);
  // A column calculated again starts its stages' equilibrium extents where the last run left them.
  if (s.status() >= 0 && !KDXR_KDXRC8.on(kdxrc8::NEWCOL) && s.realv.size() > 0)
    stage_extents(1, s.realv.data(), s.realv.size(), reinterpret_cast<const Int*>(s.area1),
                  reinterpret_cast<Real*>(s.area2));
}

// Step 16, after a failed end-duty check: the products get first estimates instead of the run
// driver's simple split.
void product_estimates(const Setup& s, const setup::Column& c, Int& lfill, Int mode) {
  lfill = 0;
  const Int np = c.nprod, n = s.nstg, nc = s.ncc, zero = 0;
  std::vector<Int> stagerec(static_cast<size_t>(3 * std::max(n, np) + 3), 0), bases(stagerec.size(), 0);
  std::vector<Real> xl(static_cast<size_t>(nc), 0.0), yv(xl);
  RVec h = c.rarr(KDXR_RDWORK.i(rdwork::HFEED), n);
  Real hfeed = 0.0;
  for (Int j = 1; j <= n; ++j) hfeed += h(j);
  const Int tgiven = KDXR_KDXRC8.i(kdxrc8::TGIVEN);
  const Int st = s.status();
  STMFLS(nc, n, np, zero, zero, s.intv.sub(KDXR_RDINDX.i(rdindx::COMPS), nc).data(), s.intv, s.realv,
         c.rarr(KDXR_RDWORK.i(rdwork::FCOMP), nc).data(), s.section(8, n).data(), s.section(9, n).data(), s.outlets,
         s.propopt.data(), stagerec.data(), bases.data(), s.section(12, n).data(), KDXR_KDXRC5.r(kdxrc5::FTOT), hfeed,
         KDXR_KDXRC4.r(kdxrc4::D), KDXR_KDXRC4.r(kdxrc4::B), KDXR_RDRBAS.r(1), KDXR_RDRBAS.r(3), KDXR_RDRBAS.r(2), KDXR_RDRBAS.r(4),
         zero, zero, KDXR_KDXRC4.r(kdxrc4::RDV), KDXR_RDRBAS.r(9), KDXR_RDRBAS.r(10), &UU_KDXC12.i(uufw::FWON), tgiven, xl.data(),
         yv.data(), mode);
  s.status() = st;  // the end-duty check's status stands
}

// The homes of what the validation resolves: the work arrays the design-specification loop
// reads (KDXR_RDWORK 61, 62, 65 to 70, 72) and the INTV/REALV sections of the basis codes, the
// first and last stages and the current values of the manipulated variables.
void design_args(const Setup& s, const setup::Column& c, Udl03dArgs& a) {
  a.nstg = s.nstg;
  a.ncc = s.ncc;
  a.nfeed = s.nmati;
  a.nheat = s.nqin;
  a.nprod = c.nprod;
  a.nvary = std::max<Int>(KDXR_KDXC32.i(kdxc32::NVARY), 0);
  a.nspec = std::max<Int>(KDXR_KDXC32.i(kdxc32::NSPEC), 0);
  a.lintv = s.intv.size();
  a.lrealv = s.realv.size();
  a.intv = s.intv;
  a.realv = s.realv;
  a.area1 = s.area1;
  a.area2 = s.area2;
  if (s.nmati > 0) a.feedflow = c.rarr(KDXR_RDWORK.i(rdwork::FEEDF), s.nmati).data();
  a.comps = s.intv.sub(KDXR_RDINDX.i(rdindx::COMPS), s.ncc).data();
  // The efficiency table the set-up expanded, which a Murphree variable's segment is checked on.
  if (KDXR_RDWORK.i(rdwork::E1) >= 1) a.efficiency = c.rarr(KDXR_RDWORK.i(rdwork::E1), s.ncc * s.nstg).data();
  a.top_heat = s.spec.top_heat;
  a.bottom_heat = s.spec.bottom_heat;
  // A heat stream that became an end duty may have its flow varied there.
  a.top_vary = s.spec.tq;
  a.bottom_vary = s.spec.bq;
  const Int nref = s.intv(1001);
  if (dms::not_marker(nref, s.imiss) && nref > 0) {
    a.nrefused = nref;
    a.refused = s.ilist(988, nref).data();
  }
  const Int nv = a.nvary, ns = a.nspec;
  auto iw = [&](int word, Int n) -> Int* {
    return KDXR_RDWORK.i(word) >= 1 && n > 0 ? c.iarr(KDXR_RDWORK.i(word), n).data() : nullptr;
  };
  auto rw = [&](int word, Int n) -> Real* {
    return KDXR_RDWORK.i(word) >= 1 && n > 0 ? c.rarr(KDXR_RDWORK.i(word), n).data() : nullptr;
  };
  auto isec = [&](Int w, Int n) -> Int* {
    const Int at = s.intv(w);
    return n > 0 && dms::position_given(at, s.imiss) ? s.intv.sub(at, n).data() : nullptr;
  };
  a.sdim = std::max<Int>(1, longest_pair_list(s, 2186, ns));
  a.kdim = std::max({a.ncc, s.nmati, longest_pair_list(s, 2187, ns), longest_pair_list(s, 2185, ns)});
  a.location = iw(rdwork::VARY_LOC, nv);
  a.effcomps = iw(rdwork::VARY_COMPS, a.ncc * nv);
  a.step = rw(rdwork::VARY_MAXSTEP, nv);
  a.stage = iw(rdwork::DSSTAG, ns);
  a.speccomps = iw(rdwork::DSCOMP, ns * (1 + a.ncc));
  a.streams = iw(rdwork::DSPROD, ns * 2 * (1 + a.sdim));
  a.base = iw(rdwork::DSBREF, ns * 3 * (1 + a.kdim));
  a.props = iw(rdwork::DSPROP, ns * 16);
  a.tolerance = rw(rdwork::SPEC_SCALE, ns);
  a.basis = isec(2181, ns);
  a.first = isec(2213, nv);
  a.last = isec(2214, nv);
  const Int vat = s.intv(2241);
  if (nv > 0 && dms::position_given(vat, s.imiss)) a.varyvalue = s.realv.sub(vat, nv).data();
}

// The block's dummy stream, which the thermosyphon reboiler fills with its flash feed: a fresh
// one for every set-up, since the data store may have been renewed since the last; its third
// word the free-water option once step 4 has settled it.
void dummy_stream() {
  Int dummy = 0;
  SHS_SDUMMY(&dummy);
  KDXR_RDSDUM.i(2) = dummy;
  KDXR_RDSDUM.i(1) = SHS_LOCATS(&dummy);
  KDXR_RDSDUM.i(3) = UU_KDXC12.on(uufw::FWON) ? 1 : 0;
}

}  // namespace setup

namespace {

// Step 1.
void entry(Int& lfill) {
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  lfill = 1;
  for (int w : {1, 2}) {
    KDXR_RDOFFS.i(w) = 0;
    KDXR_RDIPKD.i(w) = 0;
    KDXR_RDSUMR.i(w) = 0;
  }
  KDXR_KDXRC8.i(kdxrc8::LGIVEN) = 0;
  KDXR_KDXRC8.i(8) = 0;
  KDXR_RDREA8.i(rdrea8::FEED_TOTALS) = 0;
  KDXR_RDR3X6.i(12) = 0;
  KDXR_RDR3X6.i(13) = 0;
  PPBASE_TABENT.i(1) = 0;
  KDXR_KDXRC8.r(kdxrc8::TCOMP) = DMS_RGLOB.r(dmsw::RMISS);
}


// Step 4: free water against the absorber and NONIDEAL options.
void free_water(Setup& s) {
  if (DMS_NCOMP.i(dmsw::WATER) <= 0) return;
  IVec list = s.intv.sub(KDXR_RDINDX.i(rdindx::COMPS), s.ncc);
  Int fw = 0;
  UU_KDXC13.i(uufw::WATERID) = PPUTL_IDXWAT(list.data(), &s.ncc, &fw);
  UU_KDXC13.i(uufw::WATER) = PPUTL_IDXH2O(list.data(), &s.ncc);
  const Int water = UU_KDXC13.i(uufw::WATER);
  if (water == 0) return;
  UU_KDXC12.set(3, s.propopt(6) < 3);
  const Int ialg = UU_KDXRC2.i(uurc2::IALG);
  const bool fresh = KDXR_KDXRC8.on(kdxrc8::NEWCOL);
  const bool option = s.blkctl(15) != 0;
  if (s.intv(intv::IABS) == 1 && option) {
    if (fresh)
      issue(3, 7015,
            {"ABSORBER OPTION IS NOT ALLOWED WITH FREE-WATER CALCULATIONS.",
             "CALCULATIONS WILL BE PERFORMED WITHOUT CONSIDERING FREE WATER ON",
             "THE TOP STAGE.  IF FREE WATER CALCULATIONS ARE DESIRED, PLEASE", "USE THE SUM-RATES ALGORITHM."});
    return;
  }
  // The switch and the water index are what the free-water steps read; no array of the work
  // space holds a per-component free-water mark, so none is written (the array at RDWORK 62 is
  // the manipulated variables' component lists).
  UU_KDXC12.set(uufw::FWON, option);
  if (option && (ialg == 1 || ialg == 4)) UU_KDXRC1.i(uurc1::VECLEN) += 2;
  UU_KDXC12.set(2, option);
  const bool eo = UU_STEXTR.on(1);
  if (!fresh || eo || (ialg == 4 && option && s.intv(104) == 1)) {
    UU_KDXC11.r(uufw::FWR) = s.realv(90);
    UU_KDXC11.r(uufw::FWP) = s.realv(91);
    const bool some = s.realv(90) > s.eps || s.realv(91) > s.eps;
    if (some) UU_KDXC12.set(2, true);
    if (eo && !some) UU_KDXC12.set(2, false);
  }
  if (ialg == 2 && option) {
    s.status() = kInconsistentSetup;
    issue(1, 7020, {"NONIDEAL ALGORITHM OPTION NOT ALLOWED", "WHEN FREE WATER OPTION USED."});
  }
}

// Step 7: estimate profiles given as (stage, value) pairs, spread on a fresh start.
void estimate_profiles(Setup& s) {
  const bool fresh = KDXR_KDXRC8.on(kdxrc8::NEWCOL), restored = KDXR_KDXDBS.on(1);
  const Int nt = s.intv(47);
  KDXR_KDXRC8.set(kdxrc8::TGIVEN, nt != 0 && dms::not_marker(nt, s.imiss));
  auto spread = [&](int first, Int count, RVec target) {
    if (!dms::position_given(count, s.imiss)) return false;
    IVec st = s.ilist(first, count);
    RVec val = s.rlist(first + 1, count);
    UU_ATPROF(&count, st.data(), val.data(), &s.nstg, target.data());
    return true;
  };
  if (fresh) {
    spread(45, nt, s.section(8, s.nstg));
    if (spread(965, s.intv(967), s.section(10, s.nstg))) KDXR_KDXRC8.set(kdxrc8::LGIVEN, true);
    if (spread(262, s.intv(264), s.section(11, s.nstg))) KDXR_RDSUMR.set(1, true);
    if (spread(265, s.intv(267), s.section(11, s.nstg))) KDXR_RDSUMR.set(2, true);
    if (restored) {
      KDXR_KDXRC8.set(kdxrc8::TGIVEN, true);
      KDXR_KDXRC8.set(kdxrc8::LGIVEN, true);
      KDXR_RDSUMR.set(1, true);
    }
  }
  for (int w = 13; w <= 15; ++w) UU_KDXC11.r(w) = s.realv(110 + w);
}

// Step 16: the composition estimates of the input, on a fresh start that restored no profiles.
// Their counts tell the initial profiles whether the compositions are known; a column started
// otherwise must not see the counts of an earlier block.
void composition_estimates(const Setup& s) {
  if (!KDXR_KDXRC8.on(kdxrc8::NEWCOL)) return;
  const bool read = !KDXR_KDXDBS.on(1);
  UU_KDXRC1.i(uurc1::CONTOPT) = read ? setup::composition_estimates(s, 128, 13) : 0;
  UU_KDXRC1.i(23) = read ? setup::composition_estimates(s, 140, 16) : 0;
}

// Step 8: the column specifications; step 9 their degrees of freedom; step 10 the table.
void column_specs(Setup& s) {
  if (!setup::column_specs_accepted(s)) return;
  // The duty list runs on past the stages: a thermosyphon reboiler's duty sits after the
  // pumparounds' entries, and a bottom heat stream of no duty takes it over.
  const Int qlen = s.nstg + std::max<Int>(TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS), 0) + 1;
  setup::column_spec_pairs(s.spec, s.intv, s.realv, s.section(12, qlen), s.nstg);
  if (s.status() < 0) return;
  setup::spec_table(s.spec, s.blockid);
}

// Step 11.
void absorber_option(Setup& s) {
  if (!(UU_KDXRC1.i(uurc1::CLASS) == 8 && UU_KDXRC2.i(uurc2::IALG) == 1)) {
    // The absorber form asked for where it does not apply: the column is solved in the
    // ordinary form, and the user is told so rather than left to believe the option held.
    if (UU_KDXRC2.i(uurc2::IABS) == 1 && KDXR_KDXRC8.on(kdxrc8::NEWCOL))
      issue(3, 7016,
            {"ABSORBER=YES APPLIES ONLY TO ALGORITHM STANDARD ON A COLUMN WITH",
             "NEITHER CONDENSER NOR REBOILER (BOTH END DUTIES GIVEN). THE",
             "COLUMN IS SOLVED WITHOUT THE ABSORBER FORM."});
    UU_KDXRC2.i(uurc2::IABS) = 0;
  }
  KDXR_KDXRC5.r(kdxrc5::FTOT) = 0.0;
  const bool absorber = UU_KDXRC2.i(uurc2::IABS) == 1 && PPBASE_IREFGL.i(5) == 0 && s.propopt(3) == 0 &&
                        UU_KDXRC2.i(uurc2::IILM) != 3 && TPSR_RDR3X1.i(rdr3x1::NPA) == 0 && !KDXR_RDLTDR.on(1) &&
                        !UU_STEXTR.on(1);
  KDXR_KDXRC8.set(kdxrc8::IGBASE, absorber);
}

// Step 16 (4.108 step 3): the free-water draw follows the water the feeds bring.
void free_water_feed(const setup::Column& c) {
  if (!UU_KDXC12.on(uufw::FWON) || UU_KDXC13.i(uufw::WATER) < 1) return;
  const Real water = c.rarr(KDXR_RDWORK.i(rdwork::FCOMP), UU_KDXC13.i(uufw::WATER))(UU_KDXC13.i(uufw::WATER));
  bool set = false;
  if (KDXR_KDXRC8.on(kdxrc8::NEWCOL)) {
    UU_KDXC11.r(uufw::FWP) = 0.9 * water;
    set = true;
  } else if (UU_KDXC11.r(uufw::FWP) > water) {
    UU_KDXC11.r(uufw::FWP) = 0.9 * water;
    set = true;
  }
  if (!set) return;
  // A free-water reflux ratio not given returns all the decanted water to stage 2.
  if (dms::given(UU_KDXC11.r(7))) {
    UU_KDXC11.r(uufw::FWR) = UU_KDXC11.r(uufw::FWP) * UU_KDXC11.r(7);
  } else {
    UU_KDXC11.r(uufw::FWR) = UU_KDXC11.r(uufw::FWP);
    UU_KDXC11.r(uufw::FWP) = 0.0;
  }
}

// Step 19 in equation-oriented evaluation: which end duties are variables.
void eo_end_flags(Setup& s, const setup::Column& c, const setup::Products& p) {
  if (KDXR_RDWORK.i(rdwork::HEAT_BAL) < 1 || KDXR_RDWORK.i(rdwork::DUTY_GIVEN) < 1) return;
  const Int n = s.nstg;
  IVec first = c.iarr(KDXR_RDWORK.i(rdwork::HEAT_BAL), n), second = c.iarr(KDXR_RDWORK.i(rdwork::DUTY_GIVEN), n);
  const bool tq = s.spec.tq, bq = s.spec.bq;
  set_flag(first(1), tq || p.b);
  set_flag(second(1), !tq || p.b);
  set_flag(first(n), bq || p.d);
  const bool bottom = !bq || p.d;
  set_flag(second(n), bottom && !(PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) && KDXR_RDLTRB.on(2)));
}

// Step 17: mass and volume values into moles, the overhead checks and the pair.
bool flow_setup(Setup& s, const setup::Column& c, const setup::Products& products) {
  Int nc = s.ncc, n = s.nstg, ns = KDXR_RDNSLD.i(words::NSOLID);
  const Int nctot = std::max(KDXR_RDNSLD.i(words::NCTOT), nc);
  Int* idx = s.intv.sub(KDXR_RDINDX.i(rdindx::COMPS), nctot).data();
  Int* lcode = c.iarr(KDXR_RDIBAS.i(5), n).data();
  Int* vcode = c.iarr(KDXR_RDIBAS.i(6), n).data();
  Int* ldraw = c.iarr(KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG), n).data();
  Int* vdraw = c.iarr(KDXR_RDWRK2.i(rdwrk2::VDRAW_FLAG), n).data();
  Real* lrate = c.rarr(KDXR_RDWRK2.i(rdwrk2::U), n).data();
  Real* vrate = c.rarr(KDXR_RDWRK2.i(rdwrk2::W), n).data();
  Real* lval = c.rarr(KDXR_RDIBAS.i(7), n).data();
  Real* vval = c.rarr(KDXR_RDIBAS.i(8), n).data();
  if (KDXR_KDXRC8.on(kdxrc8::NEWCOL)) {
    std::vector<Real> pool(static_cast<size_t>(nctot)), keys(static_cast<size_t>(nc));
    std::vector<Int> cwork(static_cast<size_t>(nc)), order(static_cast<size_t>(nc));
    Int st = 0;
    INIPRO(nc, n, KDXR_RDIBAS.i(1), KDXR_RDIBAS.i(2), KDXR_RDIBAS.i(3), KDXR_RDIBAS.i(4), KDXR_KDXRC4.r(kdxrc4::D),
           KDXR_RDRBAS.r(1), KDXR_RDRBAS.r(2), KDXR_KDXRC4.r(kdxrc4::B), KDXR_RDRBAS.r(3), KDXR_RDRBAS.r(4), KDXR_KDXRC4.r(kdxrc4::L1),
           KDXR_RDRBAS.r(5), KDXR_RDRBAS.r(6), KDXR_KDXRC4.r(kdxrc4::VN), KDXR_RDRBAS.r(7), KDXR_RDRBAS.r(8), lcode, lrate,
           lval, vcode, vrate, vval, c.rarr(KDXR_RDWORK.i(rdwork::FCOMP), nctot).data(), idx, nullptr, pool.data(),
           keys.data(), cwork.data(), ldraw, vdraw, order.data(), ns, st);
    if (st != 0) {
      s.status() = kInconsistentSetup;
      issue(1, 7800, {"COLUMN NOT IN MASS BALANCE.", "CHECK FEEDS, PRODUCTS, AND COL-SPECS SKWS."});
      return false;
    }
  } else {
    Int ld = KDXR_RDNSLD.i(words::NGROUPD);
    Real* solids = ns > 0 ? &s.realv(KDXR_RDINDX.i(42)) : nullptr;
    Real* solidx = ns > 0 ? &s.realv(KDXR_RDINDX.i(43)) : nullptr;
    INIBAS(nc, n, idx, KDXR_KDXRC4.r(kdxrc4::RDV), ldraw, vdraw, s.section(10, n).data(), s.section(11, n).data(), lval,
           vval, lcode, vcode, s.realv.sub(KDXR_RDINDX.i(rdindx::X), nc * n).data(),
           s.realv.sub(KDXR_RDINDX.i(rdindx::Y), nc * n).data(), lrate, vrate, ns, ld, solids, solidx);
  }
  setup::overhead_checks(c, products);
  if (s.status() < 0) return false;
  setup::complete_pair();
  return true;
}

// Step 17, the initial profiles; false when the set-up ends.
bool initial_profiles(Setup& s, const setup::Column& c, const setup::FeedState& fs) {
  const Int n = s.nstg, nc = s.ncc;
  std::vector<Real> tcopy(static_cast<size_t>(n)), twork(tcopy), xo(static_cast<size_t>(nc)), yo(xo), z(xo);
  std::vector<Int> order(static_cast<size_t>(nc));
  InitrfArgs a;
  a.nstg = n;
  a.nc = nc;
  a.nsolid = KDXR_RDNSLD.i(words::NSOLID);
  a.nctot = std::max(KDXR_RDNSLD.i(words::NCTOT), nc);
  a.nrx1 = KDXR_RDNSLD.i(words::NGROUPD);
  a.nfeed = s.nmati;
  const int rd2[6] = {3, 4, 5, 6, 8, 9};
  for (int k = 0; k < 6; ++k) a.rdrea2[k] = UU_RDREA2.i(rd2[k]);
  a.propopt = s.propopt.data();
  a.complist = s.intv.sub(KDXR_RDINDX.i(rdindx::COMPS), nc).data();
  // The reaction arrays the start reads: counts by section, section of each stage, coefficients.
  if (const Int nsets = UU_RDREA2.i(3), nrow = UU_RDREA2.i(8); nsets > 0 && nrow > 0) {
    a.rx[14 - 14] = reinterpret_cast<Word*>(c.iarr(KDXR_RDREAC.i(rdreac::SET_COUNTS), 7 * nsets).data());
    a.rx[17 - 14] = reinterpret_cast<Word*>(c.iarr(KDXR_RDREAC.i(rdreac::STAGE_SET), n).data());
    a.rx[23 - 14] = reinterpret_cast<Word*>(c.rarr(KDXR_RDREAC.i(rdreac::STOICH), nc * nrow).data());
  }
  if (s.nmati > 0) {
    a.fst = c.iarr(UU_KDXC15.i(1), s.nmati).data();
    a.fvst = c.iarr(UU_KDXC15.i(2), s.nmati).data();
    a.fvf = c.rarr(UU_KDXC15.i(3), s.nmati).data();
  }
  a.f = c.rarr(KDXR_RDWORK.i(rdwork::FCOMP), nc).data();
  a.q = s.section(12, n).data();
  a.p = s.section(9, n).data();
  a.t = s.section(8, n).data();
  // The vapour temperatures of thermal Murphree trays start from the stage temperatures.
  const bool tv = UU_KDXEFF.on(4) && KDXR_RDINDX.i(rdindx::TV) >= 1 && KDXR_RDINDX.i(rdindx::TV) + n - 1 <= s.realv.size();
  a.tcopy = tv ? s.section(91, n).data() : tcopy.data();
  a.order = order.data();
  a.h = c.rarr(KDXR_RDWORK.i(rdwork::HFEED), n).data();
  a.w = c.rarr(KDXR_RDWORK.i(rdwork::WDEP), nc).data();
  // The working temperatures stay in the store: the three-phase Newton path takes them as the
  // reference temperatures of its local K and enthalpy models, and 1/Tref of a zero is infinite.
  a.twork = KDXR_RDWORK.i(rdwork::TREF) >= 1 ? c.rarr(KDXR_RDWORK.i(rdwork::TREF), n).data() : twork.data();
  a.x = s.realv.sub(KDXR_RDINDX.i(rdindx::X), nc * n).data();
  a.y = s.realv.sub(KDXR_RDINDX.i(rdindx::Y), nc * n).data();
  a.xo = xo.data();
  a.yo = yo.data();
  a.z = z.data();
  a.l = s.section(10, n).data();
  a.v = s.section(11, n).data();
  a.ldraw = c.iarr(KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG), n).data();
  a.vdraw = c.iarr(KDXR_RDWRK2.i(rdwrk2::VDRAW_FLAG), n).data();
  a.lrate = c.rarr(KDXR_RDWRK2.i(rdwrk2::U), n).data();
  a.vrate = c.rarr(KDXR_RDWRK2.i(rdwrk2::W), n).data();
  if (KDXR_RDINDX.i(rdindx::XA) >= 1) a.top = &s.realv(KDXR_RDINDX.i(rdindx::XA));
  a.tfeed1 = fs.tfeed1;
  a.tfeedn = fs.tfeedn;
  a.realv = s.realv;
  // Stage sources and solids, and the arrays handed on to the estimates of the starts.
  const Int nodes = std::max(n, TPSR_RD3X1.i(rd3x1::NENTRY)), nctot = a.nctot, ns = a.nsolid;
  auto rwork = [&](Int offset, Int len) { return offset >= 1 && len > 0 ? c.rarr(offset, len).data() : nullptr; };
  auto iwork = [&](Int offset, Int len) { return offset >= 1 && len > 0 ? c.iarr(offset, len).data() : nullptr; };
  auto rsection = [&](Int w, Int len) {
    const Int at = KDXR_RDINDX.i(w);
    return at >= 1 && len > 0 && at + len - 1 <= s.realv.size() ? &s.realv(at) : nullptr;
  };
  a.ncols = std::max<Int>(KDXR_KDXC32.i(4), 0);
  a.feedcols = rwork(KDXR_RDWORK.i(rdwork::FEED_COMP), nctot * a.ncols);
  a.nofeed = iwork(KDXR_RDWORK.i(rdwork::NOFEED), nodes);
  if (ns > 0) {
    a.solids = rsection(42, KDXR_RDNSLD.i(words::NGROUPD) * n);
    a.sfeed = rsection(43, nctot * n);
    a.srun = rwork(KDXR_RDWRK2.i(rdwrk2::SOLID_FLOWS), n);
    if (KDXR_RDINDX.i(44) >= 1) a.sgroups = &s.intv(KDXR_RDINDX.i(44));
  }
  a.prod = rsection(27, nctot * nodes);
  // The stage sources and their totals, which the CHEMICAL and AZEOTROPIC starts and a later
  // Newton re-initialisation read, and the starts' own work space on the scratch region.
  a.ntot = rwork(KDXR_RDREAC.i(rdreac::TOTAL_IN), nodes);
  a.source = rwork(KDXR_RDREAC.i(rdreac::COMP_IN), nctot * nodes);
  if (insideout::Scratch(DMS_PLEX).fits(9 * nc + n)) a.work = insideout::scratch_top(9 * nc + n);
  if (KDXR_RDINDX.i(rdindx::PROPREC) >= 1) a.stageopt = &s.intv(KDXR_RDINDX.i(rdindx::PROPREC));
  if (s.nmati > 0) {
    a.ff = rwork(KDXR_RDWORK.i(rdwork::FEEDF), s.nmati);
    a.fz = rwork(KDXR_RDWORK.i(rdwork::ZFEED), nctot * s.nmati);
  }
  a.kprof = rwork(KDXR_WUDL03.i(wudl03::ALPHA), nc * n);
  a.lcode = iwork(KDXR_RDIBAS.i(5), n);
  a.lbrate = rwork(KDXR_RDIBAS.i(7), n);
  a.uw = rwork(KDXR_RDWORK.i(rdwork::RL), n);
  a.vcode = iwork(KDXR_RDIBAS.i(6), n);
  a.vbrate = rwork(KDXR_RDIBAS.i(8), n);
  a.ww = rwork(KDXR_WUDL03.i(wudl03::PV), n);
  a.lflow = rwork(KDXR_WUDL03.i(wudl03::LC), nc * n);
  a.vflow = rwork(KDXR_WUDL03.i(wudl03::VC), nc * n);
  a.eff = rwork(KDXR_RDWORK.i(rdwork::EFF), nc * n);
  a.cls = iwork(KDXR_RDREAC.i(rdreac::COMP_PHASE), nc);
  // The reaction rows and hold-ups of the reactive composite flash and the start extents.
  if (const Int nsets = UU_RDREA2.i(3), nrow = UU_RDREA2.i(8); nsets > 0 && nrow > 0) {
    Int nl1 = 0, nl2 = 0;
    PPSTUB_CHMINF_NLNK(&nl1, &nl2);
    const Int* counts = iwork(KDXR_RDREAC.i(rdreac::SET_COUNTS), 7 * nsets);
    const Int* nodeset = iwork(KDXR_RDREAC.i(rdreac::STAGE_SET), n);
    Int next = 0;
    for (Int j = 1; j <= n && counts != nullptr && nodeset != nullptr; ++j)
      if (const Int r = nodeset[j - 1]; r > 0) next += counts[7 * (r - 1)] + counts[7 * (r - 1) + 1];
    a.rx[15 - 14] = reinterpret_cast<Word*>(iwork(KDXR_RDREAC.i(rdreac::SET_FIRST), 7 * nsets));
    a.rx[18 - 14] = reinterpret_cast<Word*>(iwork(KDXR_RDREAC.i(rdreac::RX_TYPE), nrow));
    a.rx[21 - 14] = reinterpret_cast<Word*>(rwork(KDXR_RDREAC.i(rdreac::EXTENTS), next));
    for (int k = 0; k < 6; ++k) {
      const Int off = KDXR_RDREAC.i(rdreac::HBASV + k);
      a.rx[34 - 14 + k] = reinterpret_cast<Word*>(k == 0 || k == 3 ? static_cast<void*>(iwork(off, nodes))
                                                                    : static_cast<void*>(rwork(off, nodes)));
    }
    a.rxlink = rwork(KDXR_RDREAC.i(rdreac::KEQ_COEF), std::max(nl1, nl2) * nrow);
    a.convkey = iwork(KDXR_RDWRK2.i(rdwrk2::CONV_KEY), nrow);
    a.convcoef = rwork(KDXR_RDWRK2.i(rdwrk2::CONV_COEF), 4 * nrow);
  }
  INITRF(a);
  const Int st = s.status();
  if (st >= -65 && st <= -62) return false;  // a bypass found by the feed tests
  if (st == kNotBuilt) return false;          // a routine still to come stops the run as it is
  if (st != 0) {
    const std::string tail = UU_KDXRC2.i(uurc2::IABS) == 1 ? " TEMP, MOLE FRAC AND FLOW (OR FLOW RATIO) ESTIMATES "
                                                           : " T-EST AND OPTIONALLY BOTH X-EST AND Y-EST.";
    setup::flash_message(
        "COMPOSITE FEED FLASH FAILED TO CONVERGE; COLUMN CALCULATIONS CONTINUE.  IF CALCULATIONS FAIL, SUPPLY" + tail, 4,
        48);
    if (st == -91) {
      s.status() = kFeedFlashFailed;
      return false;
    }
    s.status() = 0;
  }
  UU_KDXRC1.i(uurc1::SCRATCH) -= 3 * nctot;
  UU_KDXRC1.i(uurc1::ISCRATCH) -= n;
  return true;
}

// Step 18: the simple K-model option and the overall mass balance.
bool model_and_balance(Setup& s, const setup::Column& c) {
  simple_model_option(s, KDXR_KDXRC4.r(kdxrc4::QN), KDXR_KDXRC8.i(kdxrc8::NOCONT), UU_KDXRC2.i(uurc2::IALG));
  setup::mass_balance(c);
  return s.status() >= 0;
}

// Step 19: the ends of the column, its scales, and the column-wide words the solve reads.
bool column_ends(Setup& s, const setup::Column& c, const setup::FeedState& /*fs*/, const setup::Products& products) {
  const Int n = s.nstg, nc = s.ncc, nv = std::max<Int>(KDXR_KDXC32.i(kdxc32::NVARY), 0);
  const Real miss = s.miss, e = s.eps;
  setup::draw_flags(c);
  std::vector<Int> noint(1, 0);
  IVec types = nv > 0 ? s.intv.sub(s.intv(2207), nv) : IVec(noint.data(), 0);
  IVec active = nv > 0 ? s.intv.sub(KDXR_RDINDX.i(108), nv) : IVec(noint.data(), 0);
  ILVCNT(n, 0, c.iarr(KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG), n), c.iarr(KDXR_RDWRK2.i(rdwrk2::VDRAW_FLAG), n),
         c.iarr(KDXR_RDIBAS.i(5), n), c.iarr(KDXR_RDIBAS.i(6), n), nv, types, active);
  RVec q = s.section(12, n), t = s.section(8, n);
  if (!UU_STEXTR.on(stextr::EO)) {
    if (dms::below_marker(KDXR_KDXRC4.r(kdxrc4::Q1), miss)) q(1) = KDXR_KDXRC4.r(kdxrc4::Q1);
    if (dms::below_marker(KDXR_KDXRC4.r(kdxrc4::QN), miss)) q(n) = KDXR_KDXRC4.r(kdxrc4::QN);
    if (dms::below_marker(KDXR_KDXRC4.r(10), miss)) t(1) = KDXR_KDXRC4.r(10);
  }
  if (!setup::end_flows(c)) return false;
  setup::withdrawal_factors(c);
  setup::flow_defaults(c);
  for (int w = 1; w <= 6; ++w) KDXR_KDXC14.r(w) = KDXR_KDXRC5.r(w % 2 == 1 ? 7 : 6);
  setup::zero_bottoms(c, s.spec);
  setup::kvalue_word(c);
  setup::utility_exchangers(s);
  setup::heat_losses(s);
  // Heat brought into the column: the feeds' enthalpy flows and the side duties.
  RVec h = c.rarr(KDXR_RDWORK.i(rdwork::HFEED), n);
  Real heat = 0.0;
  for (Int j = 1; j <= n; ++j) heat += h(j);
  for (Int j = 2; j < n; ++j) heat += q(j);
  KDXR_KDXRC5.r(kdxrc5::HTOT) = heat;
  KDXR_RDLTRB.set(1, false);
  if (TPSR_RDR3X1.i(rdr3x1::NPA) > 0 || KDXR_RDLTDR.on(1) || VT_VTMODE.i(words::VTACTV) == 1) setup::network_set_up(s, c, true);
  (void)nc;
  (void)e;
  if (UU_STEXTR.on(stextr::EO)) eo_end_flags(s, c, products);
  return true;
}

// Step 19, last: the pressure segments of the Newton systems, which only the equation-oriented
// and the rate-based solves take as unknowns; the rate-based pass keeps the hydraulic count.
void pressure_segments(const Setup& s) {
  const bool eo = UU_STEXTR.on(stextr::EO), rate_based = VT_VTMODE.i(words::VTCALC) >= 2;
  if (!eo && !rate_based) return;
  if (eo && !rate_based) setup::section_update_flags(s);
  setup::pressure_segments(s, 0, nullptr);
  if (rate_based && VT_VTMODE.i(words::VTACTV) == 0) {
    VTF_VTPRNT.i(vtprnt::HYD_POS) = KDXR_RDR3X6.i(15);
    if (!eo) KDXR_RDR3X6.i(15) = 0;
  }
}

// Step 19: the design specifications and manipulated variables, validated into the arrays of
// the design-specification loop.
void design_specs(Setup& s, const setup::Column& c, const setup::Products& p) {
  Udl03dArgs a;
  setup::design_args(s, c, a);
  a.liquid_overhead = p.liquid_overhead;
  a.vapour_overhead = p.vapour_overhead;
  UDL03D(a);
}

}  // namespace

void UDL03A(Int& nstg, Int& ncc, Int& nmati, Int& nqin, Int& nmato, Int& /*c4*/, Int& /*c6*/, Int& /*c7*/,
            Int& lintv, Int& lrealv, Int* intv, Real* realv, Word* blockid, Int* propopt, Int* blkctl,
            Int* inlets, Int* outlets, Word* wkarea1, Word* wkarea2, Int& lfill) {
  Setup s{nstg, ncc, nmati, nqin, IVec(intv, lintv), IVec(blkctl, 30), IVec(propopt, 20), RVec(realv, lrealv),
          blockid, inlets, outlets, wkarea1, wkarea2, DMS_RGLOB.r(dmsw::RMISS), DMS_RGLOB.r(dmsw::FLOOR), DMS_GLOBAL.i(dmsw::IMISS), false,
          setup::SpecState{}};
  entry(lfill);
  efficiency_options(s);
  control_words(s);
  free_water(s);
  setup::dummy_stream();
  if (s.status() < 0) return;
  subcooled_reflux(s);
  pressure_profile(s);
  if (s.status() < 0) return;
  estimate_profiles(s);
  column_specs(s);
  if (s.status() < 0) return;
  absorber_option(s);
  const setup::Column c = column(s, nmato);
  setup::eo_names(s, c);
  setup::EndSupply supply;
  setup::FeedState feeds;
  setup::feed_pass(c, s.history, supply, feeds);
  chemistry(s, lintv, lrealv);
  if (s.status() < 0) return;
  setup::feed_rates(c, s.spec, feeds);
  if (s.status() < 0) return;
  if (setup::end_duty_checks(c, supply)) {
    const Real e = DMS_RGLOB.r(dmsw::FLOOR);
    product_estimates(s, c, lfill, UU_KDXRC1.i(uurc1::CLASS) == 8 && std::abs(KDXR_KDXRC4.r(kdxrc4::RDV) - 1.0) < e ? 1 : 0);
    return;
  }
  free_water_feed(c);
  composition_estimates(s);
  setup::efficiencies(c, feeds);
  setup::Products products;
  setup::product_pass(c, products);
  if (s.status() < 0) return;
  setup::basis_checks(c);
  if (s.status() < 0) return;
  if (!flow_setup(s, c, products)) return;
  if (!initial_profiles(s, c, feeds)) return;
  if (!model_and_balance(s, c)) return;
  if (!column_ends(s, c, feeds, products)) return;
  design_specs(s, c, products);
  KDXR_RDR3X6.i(15) = 0;
  if (s.status() < 0) return;
  pressure_segments(s);
  setup::settle(s.spec, feeds);
}

}  // namespace kdx
