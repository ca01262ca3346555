// UDL03A, feed stretch: every feed placed on its stages (flashed at its own conditions where the
// column needs its phases), the feed totals and scales, the feed-pressure check, the D:F/B:F
// sums and component list, the feed summary, and D:F/B:F turned into distillate and bottoms rates.
// Inputs: the inlet streams, intv::FEED_STAGES and FEED_CONVENTIONS, 76 (reported
// low-pressure marks), 211-214 (D:F/B:F components and feeds), the stage pressures, the column
// component list. Outputs: per feed the stages of its parts, vapour fraction, part enthalpies and
// compositions (UU_KDXC15 1-3, 5-8), its weight in the D:F/B:F basis (UU_KDXC15 4), flows and
// mole fractions (RDWORK 4, 5, 101); per stage the feed totals, enthalpy flows, component feeds
// and no-feed flags (RDWORK 1, 2, 3, 6); the composite feed (RDWORK 91); the number of fed
// stages (KDXR_KDXC32 4); kdxrc5::FTOT, LFLOOR, VFLOOR, LSTEPLO, LSTEPUP and KDXR_KDXRC5 words 9,
// 13-15, KDXR_RDLMNT 1, DU_RDREA4 1, KDXR_RDR3X6 12, 13; D, B and their basis copies.
// Status: kInconsistentInput in word 7 of UU_KDXRC1 (7620). Kept state: none.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/store.h"
#include "engine/du/records.h"
#include "engine/flash/entries.h"
#include "engine/flash/records.h"
#include "engine/props/pputl.h"
#include "engine/sizing/records.h"
#include "engine/streams/copy.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/setup/steps.h"
#include "src/shared/chkslt.h"
#include "src/shared/chmloc.h"
#include "src/shared/feed_split.h"
#include "src/shared/message.h"
#include "src/shared/simple_flash.h"
#include "src/shared/stage_streams.h"
#include "src/shared/weights.h"
#include "engine/dms/words.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"

namespace kdx::setup {

namespace {

using fmt::A;
using fmt::ES;
using fmt::G;
using fmt::I;
using fmt::X;

constexpr BlockMessages issue{"UDL03A"};

// One feed as the pass sees it.
struct Feed {
  Int stage = 0, code = 0;
  Int lstage = 0, vstage = 0;
  Real flow = 0, t = 0, p = 0, vf = 0, hl = 0, hv = 0;
  std::vector<Real> z, x, y;  // NCTOT mole fractions
  bool split = false;         // flashed into a liquid and a vapour part
};

// What the column lists and counts are.
struct Lists {
  Int ncomp = 0, ncc = 0, nctot = 0;
  IVec comps;  // NCTOT simulation component numbers
};

bool hydraulics(const Column& c) {
  if (c.intv(intv::IHYD) == 1) return true;
  for (int w : {493, 525, 613, 659})
    if (dms::given_position(c.intv(w))) return true;
  return false;
}

// Whether the feed must be split by a flash at its own conditions: the stage models that see a
// feed's phases (rate-based stages, stage extras, efficiencies, hydraulics) need them; an
// equilibrium stage mixes the feed whole.
bool flashed(const Column& c, const Feed& f, Real pstage) {
  FeedSplitCase q;
  q.code = f.code, q.flow = f.flow, q.vf = f.vf, q.pfeed = f.p, q.pstage = pstage;
  q.floor = DMS_RGLOB.r(dmsw::FLOOR), q.miss = DMS_RGLOB.r(dmsw::RMISS);
  q.always = (VT_VTMODE.i(words::VTCALC) >= 2 && f.code < 5) || (UU_STEXTR.on(1) && f.code == 2);
  q.phases_needed = q.boundary_phases_needed = UU_KDXEFF.on(2) || hydraulics(c);
  return feed_split(q) == FeedSplit::flash;
}

// Phases a three-phase column's feed flash may find: two liquids beside the vapour, unless the
// electrolyte chemistry keeps one liquid or the free-water forms take the water apart.
Int three_phase_code(const Feed&) {
  if (UU_KDXC12.on(uufw::FWON)) return 12;
  if (UU_KDXC12.on(4)) return 22;
  if (KDXR_RDELEC.on(1)) return KDXR_RDLOLI.on(2) ? 3 : 2;
  return 3;
}

// The flash's phase compositions onto the column list.
void phases(const Lists& ls, Feed& f) {
  const Int rarea = DMS_STWKWK.i(stwk::RAREA), iarea = DMS_STWKWK.i(stwk::IAREA);
  const Int n = DMS_STWKWK.i(stwk::NLIST);
  const Int pc = SHS_STWORK.i(flash::stwork::COMPS);
  const Int pl = SHS_STWORK.i(flash::stwork::LIQUID), pv = SHS_STWORK.i(flash::stwork::VAPOUR);
  std::fill(f.x.begin(), f.x.end(), 0.0);
  std::fill(f.y.begin(), f.y.end(), 0.0);
  for (Int k = 1; k <= n; ++k) {
    const Int comp = plex(iarea + pc + k - 2).i;
    for (Int i = 1; i <= ls.nctot; ++i)
      if (ls.comps(i) == comp) {
        f.x[i - 1] = plex(rarea + pl + k - 2).r;
        f.y[i - 1] = plex(rarea + pv + k - 2).r;
      }
  }
}

void flash_failure(const Feed& f, const std::string& id, Int st, FeedState& fs) {
  std::string text;
  Int level = st;
  if (f.code == 2 || f.code == 3) {  // "ON-STAGE"
    text = "FEED    " + id + " FLASH FAILURE FOR AN \"ON-STAGE\" FEED. HYDRAULIC  OR MURPHREE EFF CALCS WILL BE AFFECTED.";
    level = 3;
    if (fs.flash_status == 0) fs.flash_status = -33;
  } else {
    text = "FEED    " + id + " FLASH FAILED TO CONVERGE;  INCREASE FLASH-MAXIT OR USE FEED CONVENTION=" +
           (VT_VTMODE.i(words::VTCALC) >= 2 ? "\"ON-STAGE-VAP\" OR \"ON-STAGE-LIQ\" AS A WORKAROUND." : "\"ON-STAGE\" AS A WORKAROUND.");
    if (st < 3 && fs.flash_status == 0) fs.flash_status = 59;
  }
  flash_message(text, level, 47);
}

}  // namespace

void flash_message(const std::string& text, Int level, Int number, const char* routine) {
  std::vector<Word> msg(1 + (text.size() + 3) / 4);
  msg[0].i = static_cast<Int>(text.size());
  for (size_t k = 0; k < text.size(); k += 4) msg[1 + k / 4] = pack4(text.substr(k, 4));
  const Int mode = 1;
  std::vector<Word> work(msg.size());
  FLSH_FLSMSG(&mode, msg.data(), work.data());
  const Name8 name = name8(routine);
  FLSH_FLSERR(name.w, &level, &number, &UU_KDXRC1.i(uurc1::LEVEL));
}

namespace {

// Flash of the feed on a copy of its stream: at its own temperature and pressure; in a
// three-phase column, with two liquids, at its pressure and its own enthalpy (duty 0), since a
// stream the engine flashed for one liquid and re-flashed with two at the same temperature would
// bring the column another enthalpy than the stream carries.
// The REALV section at the position INTV word w holds (n values a feed), or none.
RVec feed_flash_section(const Column& c, int w, Int n) {
  if (w > c.intv.size() || n < 1) return RVec();
  const Int at = c.intv(w), nf = c.nfeed;
  if (at < 1 || !dms::given(at) || at + nf * n - 1 > c.realv.size()) return RVec();
  return c.realv.sub(at, nf * n);
}

// The feed's last flash, kept in the block (INTV 1327 vapour fraction, 1328 temperature, 1329
// and 1330 the liquid and vapour mole fractions over the whole component list): handed to the
// flash library as its start (mode 0), replaced by this flash's results (mode 1).
void feed_flash_memory(const Column& c, const Lists& ls, Int k, Feed& f, Real& start_t, int mode) {
  const RVec vf = feed_flash_section(c, intv::FEED_FLASH_VF, 1), t = feed_flash_section(c, intv::FEED_FLASH_T, 1);
  const RVec x = feed_flash_section(c, intv::FEED_FLASH_X, ls.ncomp);
  const RVec y = feed_flash_section(c, intv::FEED_FLASH_Y, ls.ncomp);
  if (vf.size() == 0 || t.size() == 0 || x.size() == 0 || y.size() == 0) return;
  const Int n = ls.ncomp, base = (k - 1) * n;
  if (mode == 0) {
    if (!dms::given(vf(k))) return;
    if (dms::given(t(k)) && t(k) > 0.0) start_t = t(k);
    FLSH_FLSTART(&n, &x(base + 1), &y(base + 1), &vf(k));
    return;
  }
  vf(k) = f.vf, t(k) = f.t;
  for (Int i = 1; i <= n; ++i) x(base + i) = y(base + i) = 0.0;
  for (Int i = 1; i <= ls.nctot; ++i) {
    const Int comp = ls.comps(i);
    if (comp >= 1 && comp <= n) x(base + comp) = f.x[size_t(i - 1)], y(base + comp) = f.y[size_t(i - 1)];
  }
}

void flash(const Column& c, const Lists& ls, const Real* sv, Int len, const std::string& id, Int k, Feed& f,
           FeedState& fs, Int& chem) {
  std::vector<Real> copy(sv, sv + len);
  // A true-species chemistry flashes the feed with its location word taken out, put back after.
  if (c.propopt) CHMLOC(copy.data(), c.propopt, 1, chem);
  const Int nsub = 1, pos = 1, type = 1, kind = c.three ? 1 : 2, one = 0, level = UU_KDXRC1.i(uurc1::LEVEL);
  const Int phase = c.three ? three_phase_code(f) : UU_KDXC12.on(uufw::FWON) ? 12 : 2;
  const Int maxit = UU_KDXRC2.i(uurc2::MAXFL);
  const Real tol = UU_KDXRC7.r(15);
  Real spec1 = c.three ? f.p : f.t, spec2 = c.three ? 0.0 : f.p;
  Real test = c.three ? f.t : DMS_RGLOB.r(dmsw::RMISS);
  // A temperature-pressure flash keeps its temperature: only a duty flash starts from the last one's.
  Real start_t = test;
  feed_flash_memory(c, ls, k, f, start_t, 0);
  if (c.three) test = start_t;
  Int st = 0;
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  DMS_PPENT();
  FLSH_FLASH(copy.data(), &nsub, &pos, &type, c.propopt, &kind, &phase, &one, &maxit, &tol, &spec1, &spec2, &test,
             &level, &level, nullptr, nullptr, nullptr, nullptr, &st);
  DMS_PPEXT();
  if (c.propopt) CHMLOC(copy.data(), c.propopt, 2, chem);
  if (DMS_FLSCM2.i(dmsw::FLASH_FAULT) != 0) {
    KDXR_DL3ERR.i(dl3err::FLASH) = 1;
    DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  }
  const Int k0 = 0;
  const Int answer = FLSH_FLSTAT(&k0, &st);
  if (answer != 0 && answer != 3) flash_failure(f, id, st, fs);
  f.vf = std::clamp(copy[static_cast<size_t>(ls.ncomp) + 4], 0.0, 1.0);
  if (c.three && (answer == 0 || answer == 3)) f.t = copy[static_cast<size_t>(ls.ncomp) + 1];
  f.hv = SHS_STWORK.r(flash::stwork::HVAP);
  f.hl = SHS_STWORK.r(flash::stwork::HLIQ);
  phases(ls, f);
  f.split = true;
  if (answer == 0 || answer == 3) feed_flash_memory(c, ls, k, f, start_t, 1);
}

void summary_value(const std::string& label, const Feed& f, Real l, Real v, Real t) {
  if (f.split)
    history(X(8) + A(label, 17) + ES(l, 16, 8) + ES(v, 16, 8) + ES(t, 16, 8));
  else
    history(X(8) + A(label, 17) + ES(t, 16, 8));
}

void summary(Int k, const Lists& ls, const Feed& f) {
  if (f.split) {
    history(X(8) + "FEED " + I(k, 3) + X(9) + "      LIQUID   " + "        VAPOR   " + "        TOTAL   ");
    history(X(8) + A("STAGE", 17) + X(8) + I(f.lstage, 3) + X(12) + I(f.vstage, 3));
  } else {
    history(X(8) + "FEED " + I(k, 3) + X(9) + "      TOTAL    ");
    history(X(8) + A("STAGE", 17) + X(8) + I(f.stage, 3));
  }
  summary_value("PRESSURE", f, f.p, f.p, f.p);
  summary_value("TEMPERATURE", f, f.t, f.t, f.t);
  const Real h = (1.0 - f.vf) * f.hl + f.vf * f.hv;
  summary_value("ENTHALPY", f, f.hl, f.hv, h);
  summary_value("FLOW RATE", f, (1.0 - f.vf) * f.flow, f.vf * f.flow, f.flow);
  for (Int i = 1; i <= ls.ncc; ++i) {
    const Int comp = ls.comps(i);
    const std::string cid = rtrim(salt_name(comp));
    summary_value("MOL-FRAC " + cid, f, f.x[i - 1], f.y[i - 1], f.z[i - 1]);
  }
  history("");
  history("");
}

}  // namespace

namespace {

// In equation-oriented evaluation the feed is a stream of the system: its temperature, pressure,
// molar enthalpy and molar volume as the stream holds them, and whether the column flashes it at
// its stage (the stream's unknowns then reach the stage through that flash).
void eo_feed_state(const Column& c, const Lists& ls, Int k, const Real* sv, bool split, const Feed& f) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Real mw = sv[ls.ncomp + 8], hm = sv[ls.ncomp + 3], rho = sv[ls.ncomp + 7];
  auto put = [&](Int pos, Real v) {
    if (pos >= 1) c.rarr(pos, k)(k) = v;
  };
  put(KDXR_RDWRK2.i(rdwrk2::FEED_T), f.t);
  put(KDXR_RDWORK.i(rdwork::FEED_P), f.p);
  put(KDXR_RDWORK.i(rdwork::FEED_H), dms::below_marker(hm, miss) && dms::below_marker(mw, miss) ? hm * mw : 0.0);
  put(KDXR_RDWRK2.i(rdwrk2::FEED_VOL),
      dms::below_marker(mw, miss) && dms::positive_below_marker(rho, miss) ? mw / rho : 0.0);
  // A feed whose split is part of the system starts its flash at its own temperature and pressure.
  put(KDXR_RDWRK2.i(rdwrk2::FEED_TFLASH), f.t);
  put(KDXR_RDWRK2.i(rdwrk2::FEED_PFLASH), f.p);
  if (KDXR_RDWORK.i(rdwork::LFDSPL) >= 1) c.iarr(KDXR_RDWORK.i(rdwork::LFDSPL), k)(k) = split ? -1 : 0;
}

// Equation-oriented evaluation keeps a feed that brings no flow in its equations with a trace of
// 1E-13: filled from its own pseudo-stream data when it has such, else a copy of the first other
// feed with flow, its component flows scaled to the trace. copy is the set-up's copy of feed k,
// at data-store offset `to` (0 when it is not in the store).
void trace_feed(const Column& c, const Lists& ls, Int k, Int handle, Real* copy, Int to, Real floor) {
  constexpr Real kTrace = 1e-13;
  const Int vlen = shs::stream_length(ls.ncomp);
  auto flow = [&](const Real* v) {
    Real sum = 0.0;
    for (Int i = 1; i <= ls.nctot; ++i) sum += v[ls.comps(i) - 1];
    return sum;
  };
  if (flow(copy) >= floor) return;
  std::vector<Real> filled(copy, copy + vlen);
  Int st = 1;
  PSDSTR(handle, kTrace, filled.data(), st);
  if (st == 0) {
    std::copy(filled.begin(), filled.end(), copy);
    return;
  }
  for (Int m = 1; m <= c.nfeed && c.inlets; ++m) {
    Int other = c.inlets[m - 1];
    const Int at = m != k && other != 0 ? SHS_LOCATS(&other) : 0;
    if (at < 1) continue;
    const Real total = flow(&plex(at).r);
    if (!(total >= floor)) continue;
    if (to >= 1)
      SHS_JQSCPY(&other, &at, &to);
    else
      std::copy(&plex(at).r, &plex(at).r + vlen, copy);
    for (Int i = 0; i < ls.ncomp; ++i) copy[i] *= kTrace / total;
    copy[ls.ncomp] = kTrace;
    return;
  }
}

// The per-stage and per-feed lists the pass fills.
struct PassLists {
  RVec fj, hj;      // per node: feed total and enthalpy flow
  IVec nofeed;      // per node: -1 while no feed part arrives
  RVec composite;   // the composite feed's component flows
  IVec ls1, ls2;    // per feed: stages of its liquid and vapour parts
  RVec vfs, hls, hvs, xs, ys, flows, zs, fb;
  RVec weights;     // per feed: its weight in the D:F/B:F basis
  std::vector<std::vector<Real>> stagefeed;  // per stage: component feeds
};

// The components and feeds the D:F/B:F ratios count.
struct RatioBasis {
  std::vector<Int> comps;   // positions on the column list
  std::vector<bool> feeds;
  Int basis = 0;            // 0 moles, 1 mass, 2 volume
};

// The stage sums start empty.
PassLists empty_lists(const Column& c, const Lists& ls, Int nodes, FeedState& fs) {
  const Int n = c.nstg;
  PassLists p;
  p.fj = c.rarr(KDXR_RDWORK.i(rdwork::FTOT), nodes);
  p.hj = c.rarr(KDXR_RDWORK.i(rdwork::HFEED), nodes);
  p.nofeed = c.iarr(KDXR_RDWORK.i(rdwork::NOFEED), nodes);
  p.composite = c.rarr(KDXR_RDWORK.i(rdwork::FCOMP), ls.nctot);
  for (Int j = 1; j <= nodes; ++j) {
    p.fj(j) = 0.0;
    p.hj(j) = 0.0;
    p.nofeed(j) = -1;
  }
  for (Int i = 1; i <= ls.nctot; ++i) p.composite(i) = 0.0;
  for (int w : {4, 9, 13, 14, 15}) KDXR_KDXRC5.r(w) = 0.0;
  fs.dfmole = 0.0;
  // No feed at an end leaves its bound open: the missing marker, negated for the top's lower bound.
  fs.tfeed1 = -DMS_RGLOB.r(dmsw::RMISS), fs.tfeedn = DMS_RGLOB.r(dmsw::RMISS);
  p.ls1 = c.iarr(UU_KDXC15.i(1), c.nfeed);
  p.ls2 = c.iarr(UU_KDXC15.i(2), c.nfeed);
  p.vfs = c.rarr(UU_KDXC15.i(3), c.nfeed);
  p.hls = c.rarr(UU_KDXC15.i(5), c.nfeed);
  p.hvs = c.rarr(UU_KDXC15.i(6), c.nfeed);
  p.xs = c.rarr(UU_KDXC15.i(7), ls.nctot * c.nfeed);
  p.ys = c.rarr(UU_KDXC15.i(8), ls.nctot * c.nfeed);
  p.flows = c.rarr(KDXR_RDWORK.i(rdwork::FEEDF), c.nfeed);
  p.zs = c.rarr(KDXR_RDWORK.i(rdwork::ZFEED), ls.nctot * c.nfeed);
  p.fb = c.rarr(KDXR_RDWORK.i(rdwork::FEED_FB), c.nfeed);
  // Each feed's weight in the D:F/B:F basis: what one mole of it adds to the ratios' feed total.
  p.weights = UU_KDXC15.i(4) >= 1 ? c.rarr(UU_KDXC15.i(4), c.nfeed) : RVec();
  for (Int k = 1; k <= p.weights.size(); ++k) p.weights(k) = 0.0;
  p.stagefeed.assign(static_cast<size_t>(n), std::vector<Real>(static_cast<size_t>(ls.nctot), 0.0));
  return p;
}

// The D:F/B:F lists: components off the column list are reported and left out. The rows that
// hold a distillate or bottoms as a share of the feeds read which feeds and which column
// components that share counts.
RatioBasis ratio_basis(const Column& c, const Lists& ls) {
  const Int im = DMS_GLOBAL.i(dmsw::IMISS);
  RatioBasis r;
  r.basis = KDXR_RDIBAS.i(12);
  const Int ndfc = c.intv(211);
  if (dms::position_given(ndfc, im)) {
    for (Int k = 1; k <= ndfc; ++k) {
      const Int comp = c.intv(c.intv(212) + k - 1);
      Int at = 0;
      for (Int i = 1; i <= ls.nctot && at == 0; ++i)
        if (ls.comps(i) == comp) at = i;
      if (at == 0)
        block_message(c.routine, 5, 7201, {"COMPONENT SPECIFIED HAS ZERO FLOW IN BLOCK.",
                        "SKW=DB:F-PARAMS  CID=" + rtrim(salt_name(comp))});
      else
        r.comps.push_back(at);
    }
  } else {
    for (Int i = 1; i <= ls.nctot; ++i) r.comps.push_back(i);
  }
  r.feeds.assign(static_cast<size_t>(c.nfeed), true);
  const Int ndff = c.intv(213);
  if (dms::position_given(ndff, im)) {
    std::fill(r.feeds.begin(), r.feeds.end(), false);
    for (Int k = 1; k <= ndff; ++k) {
      const Int f = c.intv(c.intv(214) + k - 1);
      if (f >= 1 && f <= c.nfeed) r.feeds[static_cast<size_t>(f - 1)] = true;
    }
  }
  KDXR_RDR3X6.i(12) = std::count(r.feeds.begin(), r.feeds.end(), true);
  KDXR_RDR3X6.i(13) = static_cast<Int>(r.comps.size());
  if (KDXR_RDWRK2.i(rdwrk2::RATIO_FEEDS) >= 1 && KDXR_RDWRK2.i(rdwrk2::RATIO_COMPS) >= 1 && KDXR_RDR3X6.i(12) > 0 &&
      KDXR_RDR3X6.i(13) > 0) {
    IVec lf = c.iarr(KDXR_RDWRK2.i(rdwrk2::RATIO_FEEDS), KDXR_RDR3X6.i(12)),
         lc = c.iarr(KDXR_RDWRK2.i(rdwrk2::RATIO_COMPS), KDXR_RDR3X6.i(13));
    Int a = 0;
    for (Int k = 1; k <= c.nfeed; ++k)
      if (r.feeds[static_cast<size_t>(k - 1)]) lf(++a) = k;
    for (Int q = 1; q <= lc.size(); ++q) lc(q) = r.comps[static_cast<size_t>(q - 1)];
  }
  return r;
}

// Steps 1 to 4 for feed k: the stream, its identifier and conditions, split by a flash or entered
// whole on its stage. Returns false when the feed has no stream.
bool read_feed(const Column& c, const Lists& ls, Int k, const RVec& psplit, FeedState& fs, Feed& f, std::string& id,
               Real floor) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS), e0 = DMS_RGLOB.r(dmsw::FLOOR);
  const Int im = DMS_GLOBAL.i(dmsw::IMISS), n = c.nstg;
  const bool eo_eval = UU_STEXTR.on(stextr::EO);
  f.z.assign(static_cast<size_t>(ls.nctot), 0.0);
  f.x = f.z;
  f.y = f.z;
  // Step 1: the stream and its identifier.
  Int handle = c.inlets ? c.inlets[k - 1] : 0;
  const Int loc = handle != 0 ? SHS_LOCATS(&handle) : 0;
  if (loc <= 0) return false;
  const Int len = DMS_LENTHR(&handle), vlen = shs::stream_length(ls.ncomp);
  // The set-up's copy of the feed, in the block's dummy stream: under a true-species chemistry its
  // salts dissolved into their ions, as the column takes them.
  Int to = KDXR_RDSDUM.i(1);
  std::vector<Real> own;
  Real* dummy = nullptr;
  if (to >= 1) {
    SHS_JQSCPY(&handle, &loc, &to);
    dummy = &plex(to).r;
  } else {
    own.assign(&plex(loc).r, &plex(loc).r + vlen);
    dummy = own.data();
  }
  if (eo_eval) trace_feed(c, ls, k, handle, dummy, to, floor);
  Int chem = 0;
  if (c.propopt) CHMLOC(dummy, c.propopt, 0, chem);
  const Real* sv = dummy;
  id = "        ";
  if (len >= ls.ncomp + 11) id = unpack_words(&plex(loc + len - 2), 2);
  f.stage = std::clamp<Int>(c.intv(c.intv(intv::FEED_STAGES) + k - 1), 1, n);
  f.code = dms::not_marker(c.intv(intv::FEED_CONVENTIONS), im) ? c.intv(c.intv(intv::FEED_CONVENTIONS) + k - 1) : 0;
  for (Int i = 1; i <= ls.nctot; ++i) f.flow += sv[ls.comps(i) - 1];
  if (f.flow > 0.0)
    for (Int i = 1; i <= ls.nctot; ++i) f.z[static_cast<size_t>(i - 1)] = sv[ls.comps(i) - 1] / f.flow;
  f.t = sv[ls.ncomp + 1];
  f.p = sv[ls.ncomp + 2];
  f.vf = sv[ls.ncomp + 4];
  const Real pj = psplit(f.stage);
  // An on-stage vapour whose components are all above their critical temperatures can form no
  // liquid: it is a vapour feed, and brings no liquid to its stage.
  if (f.code == 2 && dms::below_marker(f.vf, miss) && f.vf >= 1.0 - e0 && PPUTL_ALLSUP(&ls.nctot, ls.comps.data(), f.z.data(), &f.t) == 1)
    f.code = 5;

  // Steps 3 and 4: split by a flash, or entered whole on its stage.
  const bool split_by_flash = flashed(c, f, pj);
  if (eo_eval) eo_feed_state(c, ls, k, sv, split_by_flash, f);
  if (split_by_flash) {
    flash(c, ls, sv, vlen, id, k, f, fs, chem);
  } else {
    const Real mw = sv[ls.ncomp + 8], hm = sv[ls.ncomp + 3];
    // Per mole of the copy: its dissolved salts made more moles of the same mass.
    const Real moles = sv[ls.ncomp] > 0.0 && plex(loc + ls.ncomp).r > 0.0 ? plex(loc + ls.ncomp).r / sv[ls.ncomp] : 1.0;
    const Real h = dms::below_marker(hm, miss) && dms::below_marker(mw, miss) ? hm * mw * moles : 0.0;
    f.hl = f.hv = h;
    f.vf = f.code == 5 ? 1.0 : f.code == 6 ? 0.0 : (dms::below_marker(f.vf, miss) ? std::clamp(f.vf, 0.0, 1.0) : 0.0);
    f.x = f.z;
    f.y = f.z;
    // An above-stage feed at its dew point is split without a flash (one that would only be
    // ill-conditioned there): all vapour, for the stage above. At its bubble point it is all
    // liquid, entered whole on its stage.
    if (f.code == 1 && f.flow >= floor && f.vf >= 1.0 - DMS_RGLOB.r(dmsw::FLOOR)) {
      f.vf = 1.0;
      f.split = true;
    }
  }
  // The absorber inside loop works with enthalpies less the ideal gas's.
  if (KDXR_KDXRC8.on(kdxrc8::IGBASE)) {
    Real d = 0.0;
    std::vector<Real> work(static_cast<size_t>(ls.ncc));  // per-component ideal-gas enthalpies
    if (f.vf > 0.0) HIDLG(1, ls.ncc, ls.comps.data(), UU_KDXRC1.i(uurc1::PLEVEL), f.y.data(), f.hv, &d, work.data());
    if (f.vf < 1.0) HIDLG(1, ls.ncc, ls.comps.data(), UU_KDXRC1.i(uurc1::PLEVEL), f.x.data(), f.hl, &d, work.data());
  }
  return true;
}

// Feed k's parts onto their stages: the stage sums, the wet ends, the per-feed lists, the feed
// total and the end feeds' temperatures.
void enter_feed(const Column& c, const Lists& ls, Int k, Feed& f, Real floor, PassLists& p, EndSupply& e,
                FeedState& fs) {
  const Int n = c.nstg;
  f.lstage = f.stage;
  // An above-stage feed's vapour enters the stage above the one named (below the bottom stage,
  // NSTG + 1, that is the bottom stage itself).
  const Int named = c.intv(c.intv(intv::FEED_STAGES) + k - 1);
  const bool vapour = f.vf * f.flow > floor;
  f.vstage = f.split && f.code == 1 && f.flow >= floor && vapour ? std::clamp<Int>(named - 1, 1, n) : f.stage;
  const Real lpart = (1.0 - f.vf) * f.flow, vpart = f.vf * f.flow;
  p.fj(f.lstage) += lpart;
  p.hj(f.lstage) += lpart * f.hl;
  p.fj(f.vstage) += vpart;
  p.hj(f.vstage) += vpart * f.hv;
  p.nofeed(f.lstage) = 0;
  p.nofeed(f.vstage) = 0;
  for (Int i = 1; i <= ls.nctot; ++i) {
    const size_t a = static_cast<size_t>(i - 1);
    p.stagefeed[static_cast<size_t>(f.lstage - 1)][a] += lpart * f.x[a];
    p.stagefeed[static_cast<size_t>(f.vstage - 1)][a] += vpart * f.y[a];
    p.composite(i) += f.flow * f.z[a];
  }
  // The ends are wet only where a part with flow arrives.
  if (f.split) {
    if (f.lstage == 1 && lpart > floor) e.top_liquid = true;
    if (f.vstage == n && vpart > floor) e.bottom_vapour = true;
  } else if (f.flow > floor) {
    if (f.stage == 1 && f.code != 5) e.top_liquid = true;
    if (f.stage == n && f.code != 6) e.bottom_vapour = true;
  }
  p.ls1(k) = f.lstage;
  p.ls2(k) = f.vstage;
  p.vfs(k) = f.vf;
  p.hls(k) = f.hl;
  p.hvs(k) = f.hv;
  p.flows(k) = f.flow;
  p.fb(k) = f.flow;
  for (Int i = 1; i <= ls.nctot; ++i) {
    const size_t a = static_cast<size_t>(i - 1);
    p.xs((k - 1) * ls.nctot + i) = f.x[a];
    p.ys((k - 1) * ls.nctot + i) = f.y[a];
    p.zs((k - 1) * ls.nctot + i) = f.z[a];
  }
  KDXR_KDXRC5.r(kdxrc5::FTOT) += f.flow;
  if (f.lstage == 1 || f.vstage == 1) fs.tfeed1 = fs.tfeed1 > 0.0 ? std::min(fs.tfeed1, f.t) : f.t;
  if (f.lstage == n || f.vstage == n)
    fs.tfeedn = dms::given(fs.tfeedn) ? std::max(fs.tfeedn, f.t) : f.t;
}

// Step 5: a feed below its stage pressure, reported once for the block's input.
void low_pressure_check(const Column& c, Int k, const Feed& f, Real pj, const std::string& id, FeedState& fs) {
  if (!(pj > 0.0 && f.p / pj < 0.99)) return;
  const Int im = DMS_GLOBAL.i(dmsw::IMISS);
  fs.low_pressure = true;
  const Int pos = c.intv(76);
  const bool markable = dms::position_given(pos, im) && pos + k - 1 <= c.intv.size();
  if (!UU_STEXTR.on(1) && (!markable || c.intv(pos + k - 1) == 0)) {
    block_message(c.routine, 3, c.three ? 7250 : 7260,
                  {"FEED PRESSURE " + G(f.p, 12, 5) + " (N/SQM) OF STREAM " + id,
                   "IS LOWER THAN STAGE " + I(f.lstage, 3) + " PRESSURE " + G(pj, 12, 5) + " (N/SQM)."});
    if (markable) c.intv(pos + k - 1) = 1;
  }
}

// Step 6: feed k's part of the D:F/B:F sums.
void ratio_sums(const Lists& ls, const RatioBasis& r, Int k, const Feed& f, PassLists& p, FeedState& fs) {
  if (!r.feeds[static_cast<size_t>(k - 1)]) return;
  std::vector<Int> idx;
  std::vector<Real> fl;
  Real mole = 0.0;
  for (Int at : r.comps) {
    idx.push_back(ls.comps(at));
    fl.push_back(f.flow * f.z[static_cast<size_t>(at - 1)]);
    mole += fl.back();
  }
  const Int m = static_cast<Int>(idx.size());
  Real inbasis = mole;
  if (r.basis == 1) inbasis = RDMWSM(m, idx.data(), fl.data());
  if (r.basis == 2) inbasis = RDVLSM(m, idx.data(), fl.data());
  KDXR_KDXRC5.r(9) += inbasis;
  // The readers of a varied feed move the total by weight x change of flow.
  if (p.weights.size() >= k && f.flow > 0.0) p.weights(k) = inbasis / f.flow;
  if (r.basis != 0) fs.dfmole += mole;
  KDXR_KDXRC5.r(13) += f.flow;
  KDXR_KDXRC5.r(14) += f.flow * PPUTL_AVEMW(&ls.nctot, ls.comps.data(), f.z.data());
  KDXR_KDXRC5.r(15) += f.flow * PPUTL_AVEVL(&ls.nctot, ls.comps.data(), f.z.data());
}

// The component feeds of the stages that take a feed, in stage order; their number is the column
// count of the feed matrix every balance of the inside loop walks.
void feed_matrix(const Column& c, const Lists& ls, const PassLists& p) {
  const Int n = c.nstg;
  Int ncols = 0;
  for (Int j = 1; j <= n; ++j) ncols += on(p.nofeed(j)) ? 0 : 1;
  KDXR_KDXC32.i(4) = ncols;
  RVec cf = c.rarr(KDXR_RDWORK.i(rdwork::FEED_COMP), ls.nctot * ncols);
  Int col = 0;
  for (Int j = 1; j <= n; ++j) {
    if (on(p.nofeed(j))) continue;
    ++col;
    for (Int i = 1; i <= ls.nctot; ++i)
      cf((col - 1) * ls.nctot + i) = p.stagefeed[static_cast<size_t>(j - 1)][static_cast<size_t>(i - 1)];
  }
}

// The feed totals and the flow floors and step bounds scaled from them.
void totals_and_scales(const Column& c, const Lists& ls, const PassLists& p) {
  const Real ftot = KDXR_KDXRC5.r(kdxrc5::FTOT), s = UU_KDXRC7.r(27);
  KDXR_KDXRC5.r(kdxrc5::LFLOOR) = ftot * s;
  KDXR_KDXRC5.r(kdxrc5::VFLOOR) = ftot * s;
  KDXR_KDXRC5.r(kdxrc5::LSTEPLO) = 1000.0 * ftot;
  KDXR_KDXRC5.r(kdxrc5::LSTEPUP) = s != 0.0 ? ftot / s : ftot;
  KDXR_RDLMNT.r(1) = 0.01 * KDXR_KDXRC5.r(kdxrc5::LFLOOR);
  Real mass = 0.0;
  for (Int i = 1; i <= ls.nctot; ++i) mass += CMPMW(ls.comps(i)) * p.composite(i);
  DU_RDREA4.r(1) = mass;
  UU_KDXRC1.i(uurc1::SCRATCH) -= c.nstg * ls.nctot;
}

}  // namespace

void feed_pass(const Column& c, bool print, EndSupply& e, FeedState& fs) {
  const Int n = c.nstg, nodes = std::max(n, TPSR_RD3X1.i(rd3x1::NENTRY));
  Lists ls;
  ls.ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  ls.ncc = c.ncc;
  ls.nctot = std::max(KDXR_RDNSLD.i(words::NCTOT), c.ncc);
  ls.comps = c.intv.sub(KDXR_RDINDX.i(rdindx::COMPS), ls.nctot);
  const bool eo_eval = UU_STEXTR.on(stextr::EO);
  const Real floor = eo_eval ? 1e-30 : DMS_RGLOB.r(dmsw::FLOOR);
  RVec pstage = c.realv.sub(KDXR_RDINDX.i(rdindx::P), n);
  // Whether a feed is split by a flash is part of the column's structure: in equation-oriented
  // evaluation the stage pressures are the state the engine last handed in (kept from call to
  // call), so the split is decided on the input's profile (INTV 1682), as the column's own run
  // decides it, and the open system keeps one shape from call to call.
  const Int pin = c.intv(1682);
  const RVec psplit = eo_eval && pin >= 1 && pin + n - 1 <= c.realv.size() ? c.realv.sub(pin, n) : pstage;

  PassLists p = empty_lists(c, ls, nodes, fs);
  const RatioBasis r = ratio_basis(c, ls);
  if (print) {
    for (int k = 0; k < 4; ++k) history("");
    history(kIndent + "**** FEED SUMMARY FOR " + unpack_words(c.blockid, 2) + " ****");
    history("");
    history("");
  }
  std::vector<Feed> feeds(static_cast<size_t>(c.nfeed));
  for (Int k = 1; k <= c.nfeed; ++k) {
    Feed& f = feeds[static_cast<size_t>(k - 1)];
    std::string id;
    if (!read_feed(c, ls, k, psplit, fs, f, id, floor)) continue;
    enter_feed(c, ls, k, f, floor, p, e, fs);
    low_pressure_check(c, k, f, psplit(f.stage), id, fs);
    ratio_sums(ls, r, k, f, p, fs);
    if (print) summary(k, ls, f);
  }
  feed_matrix(c, ls, p);
  totals_and_scales(c, ls, p);
}

void feed_rates(const Column& c, const SpecState& s, const FeedState& fs) {
  const Real e = DMS_RGLOB.r(dmsw::FLOOR);
  if (!s.df && !s.bf) return;
  const Real total = KDXR_KDXRC5.r(9);
  if (!(total > e)) {
    UU_KDXRC1.i(uurc1::STATUS) = kInconsistentInput;
    issue(1, 7620, {"SPECIFIED D:F OR B:F RESULTS IN DRY STAGE", " BECAUSE FLOW RATES FOR FEEDS OR SPECIFIED",
                    "FEED COMPONENTS ARE ZERO."});
    return;
  }
  const Int basis = KDXR_RDIBAS.i(12);
  const bool fresh = KDXR_KDXRC8.on(kdxrc8::NEWCOL);
  // The ratio's word in KDXR_KDXRC4, its mole-rate copy, its mass and volume words, the rate
  // word, the ratio copy and the REALV word of the ratio the last run ended with.
  auto apply = [&](int ratio, int mole, int massw, int volw, int rate, int copy, int kept) {
    const Real r = KDXR_KDXRC4.r(ratio);
    const Real value = r * total;
    Real molar = value;
    if (basis == 0) {
      KDXR_RDRMOL.r(mole) = value;
    } else {
      KDXR_RDRBAS.r(basis == 1 ? massw : volw) = value;
      molar = r * fs.dfmole;
      const Real last = c.realv(kept);
      if (!fresh && last > 0.0 && last < 1.0) molar = fs.dfmole * last;
    }
    KDXR_KDXRC4.r(rate) = molar;
    KDXR_RDRMOL.r(copy) = r;
  };
  if (s.df) apply(11, 6, 1, 2, 6, 11, 268);
  if (s.bf) apply(12, 7, 3, 4, 7, 12, 269);
}

}  // namespace kdx::setup
