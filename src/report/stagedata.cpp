// stage_data: the flows that enter and leave each stage from outside, which the stored profiles
// do not hold: feeds split into the vapour and liquid that enter the column (flashed as the set-up
// flashed them where the split is not known), products, pumparound draws and returns, stage
// duties, and per-feed results.
//   In: the pass (inlet and outlet streams, INTV feed, product and pumparound lists, REALV
//   profiles).
//   Out: the pass's stage arrays (RFEED*, RPROD*, RDUTY, RFDSTG, RFDCMP, RFDHLS, FD*, the
//   pumparounds' shares); the feed-flash message of a failed flash; stage 1's stored liquid read
//   as its hydrocarbon liquid under free water with a thermosyphon reboiler (LFWSUB, put back by
//   the end of the pass). Status: none (a failed flash is reported and the feed enters its stage
//   as given). Kept state: none.
#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "src/shared/substreams.h"
#include "src/shared/chmloc.h"
#include "src/shared/store.h"
#include "engine/flash/entries.h"
#include "engine/flash/records.h"
#include "engine/props/pputl.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "engine/pxdn/records.h"
#include "src/report/pass.h"
#include "src/shared/chmloc.h"
#include "src/sizing/sizing.h"
#include "src/shared/feed_split.h"
#include "src/shared/input_lists.h"

namespace kdx::report {

namespace {

constexpr const char* kAboveStageFailure =
    "FEED FLASH CALCULATIONS FAILED TO CONVERGE; FEED PROFILE IN REPORT MAY BE WRONG.";
constexpr const char* kOnStageFailure =
    "FEED FLASH FAILURE FOR AN \"ON-STAGE\" FEED. FEED IS FED \"ON-STAGE\" WITHOUT FLASHING AT STAGE PRESSURE.   ";

// Step 1-2: the arrays, zero, and the stored duty of every stage.
bool carve(Pass& p) {
  Scratch& s = p.scratch;
  const Int n = p.nstg, nc = p.ncl, nf = std::max<Int>(p.nfeed, 1);
  p.rfeedv = s.reals(n), p.rfeedl = s.reals(n), p.rfeedu = s.reals(n), p.rfeedh = s.reals(n);
  p.rduty = s.reals(n), p.rprodv = s.reals(n), p.rprodl = s.reals(n), p.rprodl1 = s.reals(n);
  p.rprodl2 = s.reals(n), p.rprods = s.reals(n), p.rfdhls = s.reals(n);
  p.rfeedc = s.matrix(nc, n), p.rfdcmp = s.matrix(nc, n);
  p.rfdstg = s.ints(n);
  p.fdtemp = s.reals(nf), p.fdpres = s.reals(nf), p.fdflow = s.reals(nf), p.fdvfrc = s.reals(nf);
  p.fdhl = s.reals(nf), p.fdhv = s.reals(nf);
  p.fdstgl = s.ints(nf), p.fdstgv = s.ints(nf);
  p.fdx = s.matrix(nc, nf), p.fdy = s.matrix(nc, nf);
  if (s.exceeded()) return false;
  const RVec q = p.profile(113, n);
  for (Int j = 1; j <= n; ++j) p.rduty(j) = q.size() > 0 ? q(j) : 0.0;
  return true;
}

// The result summary's record of the flash just made for feed k.
void record_flash(Pass& p, Int k) {
  const size_t nf = static_cast<size_t>(std::max<Int>(p.nfeed, 1)), nc = static_cast<size_t>(std::max<Int>(p.ncl, 1));
  if (p.sm_fed.size() != nf) {
    p.sm_flashes = 0;
    p.sm_fed.assign(nf, 0);
    for (auto* v : {&p.sm_vf, &p.sm_t, &p.sm_l1}) v->assign(nf, 0.0);
    for (auto* v : {&p.sm_x, &p.sm_x1, &p.sm_x2, &p.sm_y}) v->assign(nf * nc, 0.0);
  }
  if (p.sm_flashes >= static_cast<Int>(nf)) return;
  ++p.sm_flashes;
  Int nstg = p.nstg, ncl = p.ncl, zero = 0, nfeed = static_cast<Int>(nf), nin = p.nin, selector = 0;
  Int fw = p.free_water ? -1 : 0;
  Real* rarea = &plex(DMS_STWKWK.i(stwk::RAREA)).r;
  Int* iarea = &plex(DMS_STWKWK.i(stwk::IAREA)).i;
  UDL3SM(p.blkptr, nstg, ncl, zero, zero, p.intv, p.lintv, p.realv, p.lrealv, &PXDN_RDR3X4.w[0], p.idxcl_arg,
         nullptr, p.sm_vf.data(), p.sm_t.data(), p.sm_l1.data(), p.sm_x.data(), p.sm_x1.data(), p.sm_x2.data(),
         p.sm_y.data(), p.inlets, nin, p.sm_flashes, nfeed, k, p.sm_fed.data(), rarea, iarea, selector, fw, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr);
}

struct Feed {
  Int kc = 0, js = 0, jv = 0;
  Real f = 0, vf = 0, mw = 0, h = 0;
  Real v = 0, l = 0;
};

bool placed(Pass& p, Int k, Feed& fd);

// An above-stage feed at its bubble or dew point: all liquid, or all vapour for the stage above.
bool one_phase(Pass& p, const Real* sv, Int k, Feed& fd) {
  const bool vapour = fd.vf >= 0.5;
  p.fdvfrc(k) = vapour ? 1.0 : 0.0;
  p.fdtemp(k) = sv[p.ncomp + shs::TEMP - 1];
  p.fdpres(k) = sv[p.ncomp + shs::PRES - 1];
  for (Int i = 1; i <= p.ncl; ++i) {
    const Real z = fd.f > 0.0 ? sv[p.idxcl(i) - 1] / fd.f : 0.0;
    p.fdx(i, k) = vapour ? 0.0 : z;
    p.fdy(i, k) = vapour ? z : 0.0;
  }
  p.fdhv(k) = vapour ? fd.h : 0.0;
  p.fdhl(k) = vapour ? 0.0 : fd.h;
  return placed(p, k, fd);
}

// Flash of the feed's copy at its own temperature and pressure (in a three-phase column at its
// pressure and own enthalpy, with two liquids): the split the column was set up and solved with
// (a flash at the stage pressure would place different parts from the ones the stage balances
// hold). False when it failed.
bool flash(Pass& p, const Real* sv, Int len, Int k, Feed& fd) {
  const Int js = fd.js;
  std::vector<Real> copy(sv, sv + len);
  const Int kind = p.three_phase ? 1 : 2, one = 0;
  // The substream table of the pass's streams: those of the first outlet's class.
  const Substreams sub = substream_table(p.nout > 0 && p.outlets ? p.outlets[0] : 0);
  const Int lv = UU_KDXRC1.i(uurc1::LEVEL), level = std::min(lv, std::max<Int>(lv - 2, 3));
  const Int w15 = p.blkctl[14];
  const Int phase = p.three_phase && w15 == 0 ? 3 : 10 * w15 + 2;
  Int maxit = p.iv(6);
  if (!input::given(maxit) || maxit <= 0) FLSH_FLASHMAXIT(&p.imiss, &maxit);
  Real test = p.fdtemp(k);
  Int st = 0;
  const Int* opt = p.opt ? p.opt + 6 * (js - 1) : p.propopt;
  DMS_PPENT();
  const Real own_t = sv[p.ncomp + shs::TEMP - 1], own_p = sv[p.ncomp + shs::PRES - 1];
  Real spec1 = p.three_phase ? own_p : own_t, spec2 = p.three_phase ? 0.0 : own_p;
  if (p.three_phase) test = own_t;
  FLSH_FLASH(copy.data(), &sub.n, sub.pos, sub.types, opt, &kind, &phase, &one, &maxit, &p.flash_tol, &spec1, &spec2,
             &test, &level, &level, nullptr, nullptr, nullptr, nullptr, &st);
  DMS_PPEXT();
  const Int three = 3, zero = 0;
  const bool failed = FLSH_FLSTAT(&three, &st) == 1 || !(FLSH_FLSTAT(&zero, &st) == 0 || FLSH_FLSTAT(&zero, &st) == 3);
  if (failed && p.audit) return false;
  if (failed) {
    // The section's lines are asked for when it has something to say: a reservation that is never
    // written would leave a page holding nothing but its header.
    if (!p.feed_failure_lines) section(9);
    p.feed_failure_lines = true;
    const std::string text = fd.kc == 1 ? kAboveStageFailure : kOnStageFailure;
    std::vector<Word> msg(1 + (text.size() + 3) / 4);
    msg[0].i = static_cast<Int>(text.size());
    for (size_t c = 0; c < text.size(); c += 4) msg[1 + c / 4] = pack4(text.substr(c, 4));
    const Int mode = 1, lev = 3, number = 1;
    std::vector<Word> work(msg.size());
    FLSH_FLSMSG(&mode, msg.data(), work.data());
    const Name8 name = name8("UDL03R");
    FLSH_FLSERR(name.w, &lev, &number, &UU_KDXRC1.i(uurc1::LEVEL));
    return false;
  }
  const Int nc = p.ncomp;
  p.fdvfrc(k) = std::clamp(copy[static_cast<size_t>(nc + shs::VFRAC - 1)], 0.0, 1.0);
  p.fdtemp(k) = copy[static_cast<size_t>(nc + shs::TEMP - 1)];
  p.fdpres(k) = copy[static_cast<size_t>(nc + shs::PRES - 1)];
  // Phase compositions onto the column list, from the flash's own component list.
  const Int rarea = DMS_STWKWK.i(stwk::RAREA), iarea = DMS_STWKWK.i(stwk::IAREA), nf = DMS_STWKWK.i(stwk::NLIST);
  const Int pc = SHS_STWORK.i(flash::stwork::COMPS);
  const Int pl = SHS_STWORK.i(flash::stwork::LIQUID), pv = SHS_STWORK.i(flash::stwork::VAPOUR);
  for (Int m = 1; m <= nf; ++m) {
    const Int comp = plex(iarea + pc + m - 2).i;
    for (Int i = 1; i <= p.ncl; ++i)
      if (p.idxcl(i) == comp) {
        p.fdx(i, k) = plex(rarea + pl + m - 2).r;
        p.fdy(i, k) = plex(rarea + pv + m - 2).r;
      }
  }
  record_flash(p, k);
  const Real hv = SHS_STWORK.r(flash::stwork::HVAP), hl = SHS_STWORK.r(flash::stwork::HLIQ);
  p.fdhv(k) = dms::below_marker(hv, p.rmiss) ? hv : 0.0;
  p.fdhl(k) = dms::below_marker(hl, p.rmiss) ? hl : 0.0;
  return placed(p, k, fd);
}

// The flashed (or one-phase) feed's parts onto their stages.
bool placed(Pass& p, Int k, Feed& fd) {
  fd.v = fd.f * p.fdvfrc(k);
  fd.l = fd.f - fd.v;
  p.fdstgl(k) = fd.js;
  p.fdstgv(k) = fd.jv;
  p.rfeedv(fd.jv) += fd.v;
  p.rfeedl(fd.js) += fd.l;
  p.rfeedh(fd.jv) += fd.v * p.fdhv(k);
  p.rfeedh(fd.js) += fd.l * p.fdhl(k);
  return true;
}

// A feed entering its stage as given: vapour when the stage data needs its phases and it holds
// vapour, else liquid.
void unflashed(Pass& p, const Real* sv, Int k, Feed& fd) {
  p.rfeedu(fd.js) += fd.f;
  p.rfeedh(fd.js) += fd.f * fd.h;
  // A feed entered as one phase (on-stage vapour, on-stage liquid) was solved as that phase
  // whatever its stream's vapour fraction: the Murphree audit must read the vapour it was given.
  const bool given_vapour = fd.kc == 5 || (fd.kc != 6 && dms::above_floor_below_marker(fd.vf, p.floor, p.rmiss));
  const bool vapour = (p.hydraulics || p.leffmu || DMS_RPTGLB.i(12) == 2) && given_vapour;
  for (Int i = 1; i <= p.ncl; ++i) {
    const Real z = sv[p.idxcl(i) - 1] / fd.f;
    p.fdx(i, k) = vapour ? 0.0 : z;
    p.fdy(i, k) = vapour ? z : 0.0;
  }
  p.fdvfrc(k) = vapour ? 1.0 : 0.0;
  p.fdhv(k) = vapour ? fd.h : 0.0;
  p.fdhl(k) = vapour ? 0.0 : fd.h;
  p.fdstgv(k) = vapour ? fd.js : 0;
  p.fdstgl(k) = fd.js;
  fd.v = vapour ? fd.f : 0.0;
  fd.l = fd.f - fd.v;
}

// Step 3: each material feed onto its stages.
void feeds(Pass& p) {
  const Int n = p.nstg;
  for (Int k = 1; k <= p.nfeed; ++k) {
    Feed fd;
    const Int nsf = p.list(42, k);
    fd.kc = p.list(43, k);
    if (!input::given(nsf) || nsf < 1) continue;
    const Int ja = fd.kc == 1 ? nsf - 1 : nsf;
    fd.js = std::min(nsf, n);
    fd.jv = std::max<Int>(ja, 1);
    const Int off = SHS_LOCATS(&p.inlets[k - 1]);
    if (off == 0) continue;
    const Int len = shs::stream_length(p.ncomp);
    // The feed as the column took it: under a true-species chemistry its salts dissolved.
    std::vector<Real> copy(&plex(off).r, &plex(off).r + len);
    Int chem = 0;
    if (p.propopt) CHMLOC(copy.data(), p.propopt, 0, chem);
    const Real* sv = copy.data();
    const Real moles = sv[p.ncomp] > 0.0 && plex(off + p.ncomp).r > 0.0 ? plex(off + p.ncomp).r / sv[p.ncomp] : 1.0;
    for (Int i = 1; i <= p.ncl; ++i) fd.f += sv[p.idxcl(i) - 1];
    if (fd.f < p.floor) {
      p.fdstgl(k) = p.fdstgv(k) = fd.js;
      continue;
    }
    p.fdtemp(k) = sv[p.ncomp + shs::TEMP - 1];
    p.fdpres(k) = sv[p.ncomp + shs::PRES - 1];
    p.fdflow(k) = fd.f;
    fd.vf = sv[p.ncomp + shs::VFRAC - 1];
    fd.mw = sv[p.ncomp + shs::MW - 1];
    fd.h = sv[p.ncomp + shs::HMASS - 1] * fd.mw * moles;
    // The stage pressures the column was solved at, as the set-up compared the feed with them.
    const RVec pres = p.profile(108, n);
    const Real ps = pres.size() > 0 ? pres(fd.js) : p.fdpres(k);
    // The set-up's decision, with the report's own pages that show a feed's phases; an
    // above-stage feed at its bubble or dew point is flashed only where the solve had it flashed:
    // for the hydraulics or for Murphree stages, which read the vapour it sends up.
    FeedSplitCase q;
    q.code = fd.kc, q.flow = fd.f, q.vf = fd.vf, q.pfeed = p.fdpres(k), q.pstage = ps;
    q.floor = p.floor, q.miss = p.rmiss;
    q.phases_needed = p.hydraulics || p.leffmu || DMS_RPTGLB.i(12) == 2;
    q.boundary_phases_needed = p.hydraulics || p.leffmu;
    const FeedSplit split = feed_split(q);
    bool flashed = false;
    if (split == FeedSplit::flash) flashed = flash(p, sv, len, k, fd);
    if (split == FeedSplit::one_phase) flashed = one_phase(p, sv, k, fd);
    if (!flashed) {
      if (fd.kc == 4) {
        // A decanter feed adds to what other feeds already brought to the stage.
        p.fdstgl(k) = fd.js;
        p.rfeedl(fd.js) += fd.f;
        continue;
      }
      unflashed(p, sv, k, fd);
    }
    for (Int i = 1; i <= p.ncl; ++i) {
      p.rfeedc(i, fd.jv) += fd.v * p.fdy(i, k);
      p.rfeedc(i, fd.js) += fd.l * p.fdx(i, k);
    }
  }
}

// Step 4: the compact lists of the stages that receive a feed.
void feed_stages(Pass& p) {
  p.nfdstg = 0;
  for (Int j = 1; j <= p.nstg; ++j) {
    const bool fed = p.rfeedv(j) != 0 || p.rfeedl(j) != 0 || p.rfeedu(j) != 0;
    p.rfdstg(j) = fed ? 1 : 0;
    if (!fed) continue;
    ++p.nfdstg;
    for (Int i = 1; i <= p.ncl; ++i) p.rfdcmp(i, p.nfdstg) = p.rfeedc(i, j);
    p.rfdhls(p.nfdstg) = p.rfeedh(j);
  }
}

// Step 6: products onto the stages they leave.
void products(Pass& p) {
  for (Int k = 1; k <= p.nprod; ++k) {
    const Int st = p.list(269, k);
    if (!input::given(st) || st < 1) continue;
    const Int ph = p.list(270, k), jp = std::min(st, p.nstg);
    const Int off = SHS_LOCATS(&p.outlets[k - 1]);
    if (off == 0) continue;
    const Real* sv = &plex(off).r;
    Real f = 0;
    for (Int i = 1; i <= p.ncl; ++i) {
      const Real c = sv[p.idxcl(i) - 1];
      if (dms::below_marker(c, p.rmiss)) f += c;
    }
    if (ph == 1)
      p.rprodv(jp) += f;
    else
      p.rprodl(jp) += f;
    // The stream's total beyond its column components is the solids it carries.
    if (p.nsolid > 0 && dms::below_marker(sv[p.ncomp], p.rmiss)) p.rprods(jp) += std::max(sv[p.ncomp] - f, 0.0);
    if (!p.three_phase) continue;
    if (ph == 2) p.rprodl1(jp) += f;
    if (ph == 3) p.rprodl2(jp) += f;
    if (ph == 0) {
      const RVec d1 = p.profile(224, p.nstg), d2 = p.profile(225, p.nstg);
      if (p.free_water && jp == 1 && f == p.rv(91)) {
        p.rprodl2(jp) += f;
      } else {
        if (d1.size() > 0 && dms::below_marker(d1(jp), p.rmiss)) p.rprodl1(jp) += d1(jp);
        if (d2.size() > 0 && dms::below_marker(d2(jp), p.rmiss)) p.rprodl2(jp) += d2(jp);
      }
    }
  }
}

// Step 7: a thermosyphon reboiler's column with free water keeps the water decanted at the
// condenser in stage 1's stored liquid; the pass reads stage 1 as its hydrocarbon liquid, the
// reflux as that liquid less the distillate (put back at the end of the pass). The end-of-run
// audit reads the stage as it was solved.
void free_water_stage1(Pass& p) {
  if (p.audit || p.thermosyphon <= 0 || p.three_phase || !p.free_water || TPSR_RDR3X1.i(rdr3x1::NPA) > 0 ||
      KDXR_RDLTDR.on(1) || p.rb_results)
    return;
  Int nc = p.ncl;
  const Int water = PPUTL_IDXWAT(p.idxcl.data(), &nc, nullptr);
  Int iw = 0;
  for (Int i = 1; i <= nc; ++i)
    if (p.idxcl(i) == water) iw = i;
  RMat x = p.comps(123, 1);
  const RMat x1 = p.comps(124, 1);
  RVec l = p.profile(109, 1), reflux = p.profile(839, 1);
  const RVec l1 = p.profile(110, 1), draw = p.profile(222, 1);
  if (iw == 0 || x.cols() < 1 || x1.cols() < 1 || l.size() < 1 || reflux.size() < 1 || l1.size() < 1 ||
      draw.size() < 1 || !input::given(l1(1)) || !input::given(draw(1)) || x(iw, 1) == x1(iw, 1))
    return;
  p.lfwsub = true;
  p.fw_saved_x.assign(&x(1, 1), &x(1, 1) + nc);
  std::copy(&x1(1, 1), &x1(1, 1) + nc, &x(1, 1));
  p.fw_saved_l = l(1), p.fw_saved_reflux = reflux(1);
  l(1) = l1(1);
  reflux(1) = l1(1) - draw(1);
}

// Step 9: what each pumparound draws leaves its draw stage as a product of it, and comes back as
// feed: its liquid to the return stage with its duty, its vapour to the stage the return's
// convention sends vapour to. The flows are the pumparound's own profile rows (after the stages
// and decanters).
void pumparounds(Pass& p) {
  const Int n = p.nstg, nc = p.ncl, rows = p.rows();
  if (p.npa < 1 || p.nstg + p.nd + p.npa > rows) return;
  const RVec l = p.profile(109, rows), v = p.profile(112, rows), q = p.profile(113, rows);
  const RMat x = p.comps(123, rows), y = p.comps(126, rows);
  if (l.size() < rows || v.size() < rows || x.cols() < rows || y.cols() < rows) return;
  const Int w = KDXR_RDNSLD.i(words::NGROUPD);
  const RMat solids = p.nsolid > 0 && w >= 1 ? p.profile(882, w, rows) : RMat{};
  const Int* idx = p.idxcl.data();
  const size_t ns = static_cast<size_t>(n);
  for (auto* a : {&p.pa_liquid, &p.pa_liquid_mass, &p.pa_liquid_volume, &p.pa_return_mass, &p.pa_return_volume})
    a->assign(ns, 0.0);
  auto on = [&](Int s) { return s >= 1 && s <= n; };
  for (Int k = 1; k <= p.npa; ++k) {
    const Int r = n + p.nd + k;
    const Real lp = input::given(l(r)) ? l(r) : 0.0, vp = input::given(v(r)) ? v(r) : 0.0;
    const Real mwl = PPUTL_AVEMW(&nc, idx, &x(1, r)), vll = PPUTL_AVEVL(&nc, idx, &x(1, r));
    const Real mwv = PPUTL_AVEMW(&nc, idx, &y(1, r)), vlv = PPUTL_AVEVL(&nc, idx, &y(1, r));
    if (const Int d = p.list(802, k); on(d)) {
      if (p.list(805, k) == 1) {
        p.rprodv(d) += lp + vp;
      } else {
        p.rprodl(d) += lp + vp;
        p.pa_liquid[size_t(d - 1)] += lp + vp;
        p.pa_liquid_mass[size_t(d - 1)] += lp * mwl + vp * mwv;
        p.pa_liquid_volume[size_t(d - 1)] += lp * vll + vp * vlv;
        if (solids.cols() >= rows && input::given(solids(w, r))) p.rprods(d) += solids(w, r);
      }
    }
    const Int signed_return = p.list(803, k);
    if (!input::given(signed_return)) continue;
    if (const Int jr = std::abs(signed_return); on(jr)) {
      p.rfeedl(jr) += lp;
      p.pa_return_mass[size_t(jr - 1)] += lp * mwl;
      p.pa_return_volume[size_t(jr - 1)] += lp * vll;
      if (q.size() >= rows && input::given(q(r))) p.rduty(jr) += q(r);
    }
    const Int given = p.list(819, k), rv = input::given(given) ? given : signed_return;
    // An above-stage return's vapour rises to the stage above (the top stage's stays on it).
    const Int js = rv > 0 ? (p.list(804, k) == 1 ? std::max<Int>(rv - 1, 1) : rv) : -rv - 1;
    if (!on(js)) continue;
    p.rfeedv(js) += vp;
    p.pa_return_mass[size_t(js - 1)] += vp * mwv;
    p.pa_return_volume[size_t(js - 1)] += vp * vlv;
  }
}

}  // namespace

void stage_data(Pass& p) {
  if (p.nstg < 1 || p.ncl < 1 || !carve(p)) return;
  feeds(p);
  feed_stages(p);
  products(p);
  free_water_stage1(p);
  // The end-of-run audit follows each pumparound itself (its draw, return and duty).
  if (!p.audit) pumparounds(p);
  p.stage_data = true;
}

}  // namespace kdx::report
