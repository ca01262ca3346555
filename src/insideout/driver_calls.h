// Calls the inside-out and SUM-RATES drivers make alike: the rigorous refits of the simple models,
// the conversion of the specifications given on a mass or volume basis, and a message text. The refits take the
// driver's state, which names its arrays alike in both drivers (ids, opt, mw, the stage arrays,
// the model arrays of the work area and the driver's scratch vectors).
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/props/pputl.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/designspec/designspec.h"
#include "src/insideout/outerloop.h"
#include "src/insideout/thermosyphon.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"

namespace kdx::insideout {

// The utility exchangers as the drivers hand them to the refits and the energy balances: each
// stage's exchanger (0 none; +k its heat capacity follows the refits, -k it was given) and, by
// exchanger, the input lists (component, phase, pressure, inlet temperature, UA, the mole heat
// capacity the set-up converted or the refits keep) with the set-up's option records, mole flows
// and inlet enthalpies. A column without exchangers gets the zero stage list `none` and the
// scratch `spare` for the rest, which no balance then reads.
struct Coolants {
  IVec stage, comp, opt, phase;
  RVec pres, tin, ua, cp, flow, hin;
};
inline Coolants utility_exchangers(IVec intv, RVec realv, Word* iplex, Word* rplex, Int n, IVec none, RVec spare) {
  Coolants c{none, none, none, none, spare, spare, spare, spare, spare, spare};
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const Int m = intv.size() >= 587 ? intv(587) : 0;
  const Int st = KDXR_RDCOOL.i(1), op = KDXR_RDCOOL.i(2), fl = KDXR_RDCOOL.i(3), hi = KDXR_RDCOOL.i(4);
  if (!dms::position_given(m, imiss) || st < 1 || op < 1 || fl < 1 || hi < 1 || !iplex || !rplex) return c;
  // An input list the layout did not place leaves the exchangers unread: the zero stage list.
  auto ilist = [&](int w, IVec& out) {
    const Int at = KDXR_RDINDX.i(w);
    if (at < 1 || at + m - 1 > intv.size()) return false;
    out = IVec(&intv(at), m);
    return true;
  };
  auto rlist = [&](int w, RVec& out) {
    const Int at = KDXR_RDINDX.i(w);
    if (at < 1 || at + m - 1 > realv.size()) return false;
    out = RVec(&realv(at), m);
    return true;
  };
  Coolants k = c;
  if (!ilist(21, k.comp) || !rlist(22, k.pres) || !rlist(23, k.tin) || !ilist(24, k.phase) || !rlist(25, k.ua) ||
      !rlist(26, k.cp))
    return c;
  k.stage = IVec(reinterpret_cast<Int*>(iplex + (st - 1)), n);
  k.opt = IVec(reinterpret_cast<Int*>(iplex + (op - 1)), 6 * m);
  k.flow = RVec(reinterpret_cast<Real*>(rplex + (fl - 1)), m);
  k.hin = RVec(reinterpret_cast<Real*>(rplex + (hi - 1)), m);
  return k;
}

// Elapsed run time in seconds, as the engine's clock gives it.
inline Real elapsed_seconds() {
  const Int code = 1;
  Real now = 0, total = 0;
  DMS_TIMINT(&code, &now, &total);
  return total;
}

// The engine's stop request: answers true when it is set, after naming the stopped block to the
// engine (words 3 and 4 of DMS_MAXWRK).
inline bool engine_stop_requested(const Word* blockid) {
  if (DMS_IAPCBR(&DMS_INITV.i(2)) != 1) return false;
  if (blockid) {
    DMS_MAXWRK(3) = blockid[0];
    DMS_MAXWRK(4) = blockid[1];
  }
  return true;
}

// The run's status word and the arrays a driver keeps in the work areas, located by the words of
// KDXR_WUDL03 (an unplaced array's word is below 1).
struct WorkAreas {
  Word* iplex = nullptr;
  Word* rplex = nullptr;

  Real* wr(int word) const { return reinterpret_cast<Real*>(rplex + (KDXR_WUDL03.i(word) - 1)); }
  Int* wi(int word) const { return reinterpret_cast<Int*>(iplex + (KDXR_WUDL03.i(word) - 1)); }
  bool has(int word) const { return KDXR_WUDL03.i(word) >= 1; }
  Int& status() const { return UU_KDXRC1.i(uurc1::STATUS); }
  bool failed() const { return status() < 0; }
};

// The engine's stop request ends the run where it stands (-9998); the engine learns which block
// stopped.
template <class Driver>
bool stop_requested(Driver& d) {
  if (!engine_stop_requested(d.blockid)) return false;
  d.status() = kNotBuilt;
  return true;
}

// Each feed's weight in the basis of D:F and B:F (what a mole of it adds to their feed total:
// the set-up's, which counts only the listed feeds and components; without it 1 on a mole basis,
// else its mean molecular weight or standard liquid volume), and its flow as the design loop
// starts from it.
template <class Design>
void feed_weights(Design& s, Int nc, IVec ids, const Real* set_up) {
  const Int code = KDXR_RDIBAS.i(12), nctot = KDXR_RDNSLD.i(words::NCTOT) > 0 ? KDXR_RDNSLD.i(words::NCTOT) : nc;
  for (Int k = 1; k <= s.nfeed; ++k) {
    Int ncc = nc;
    const Real* z = s.zfeed + (k - 1) * nctot;
    if (set_up)
      s.fweight(k) = set_up[k - 1];
    else
      s.fweight(k) = code == 0 ? 1.0 : code == 2 ? PPUTL_AVEVL(&ncc, &ids(1), z) : PPUTL_AVEMW(&ncc, &ids(1), z);
    s.feedg(k) = s.feedf[k - 1];
  }
}

// Whether the set-up placed the feed arrays a feed-flow variable reads (the words of UU_KDXC15)
// and the call gave the feeds' flows and compositions.
template <class Design>
bool feed_data_placed(const Design& s) {
  const auto& f15 = UU_KDXC15;
  return f15.i(1) >= 1 && f15.i(2) >= 1 && f15.i(3) >= 1 && f15.i(5) >= 1 && f15.i(6) >= 1 && f15.i(7) >= 1 &&
         f15.i(8) >= 1 && s.feedf && s.zfeed;
}

// The feed data of the feed-flow variables from the set-up's arrays, with each feed's weight;
// without them the driver's scratch lists stand in, which no variable then reads.
template <class Design>
void bind_feed_data(Design& s, bool placed, const WorkAreas& wa, Int nc, IVec ids) {
  if (!placed) {
    s.lstage = s.vstage = &s.pv(1);
    s.vfrac = s.hl = s.hv = s.xf = s.yf = &s.qloss(1);
    return;
  }
  const auto& f15 = UU_KDXC15;
  auto reals = [&](Int off) { return reinterpret_cast<const Real*>(wa.rplex + (off - 1)); };
  s.lstage = reinterpret_cast<const Int*>(wa.iplex + (f15.i(1) - 1));
  s.vstage = reinterpret_cast<const Int*>(wa.iplex + (f15.i(2) - 1));
  s.vfrac = reals(f15.i(3)), s.hl = reals(f15.i(5)), s.hv = reals(f15.i(6));
  s.xf = reals(f15.i(7)), s.yf = reals(f15.i(8));
  feed_weights(s, nc, ids, f15.i(4) >= 1 ? reals(f15.i(4)) : nullptr);
}

// A list of INTV entries whose position and length are held in INTV words: null when either word
// is unset (or lies past INTV) or the list would run past INTV.
inline const Int* intv_list(IVec intv, Int posword, Int lenword) {
  if (posword < 1 || lenword < 1 || posword > intv.size() || lenword > intv.size()) return nullptr;
  const Int at = intv(posword), len = intv(lenword);
  return at >= 1 && len >= 1 && at + len - 1 <= intv.size() ? &intv(at) : nullptr;
}

// The entries equal to 1 (active) of such a flag list; 0 for an absent list.
inline Int active_entries(IVec intv, Int posword, Int lenword) {
  const Int* list = intv_list(intv, posword, lenword);
  if (list == nullptr) return 0;
  Int c = 0;
  for (Int i = 0; i < intv(lenword); ++i) c += list[i] == 1 ? 1 : 0;
  return c;
}

// The feeds as the refit mixes their vapour into the vapour entering a Murphree stage: the stage
// their vapour part enters, vapour fraction, vapour composition and flow of each material feed
// (the set-up's feed arrays); the driver's dummies stand in for arrays the set-up did not place.
struct FeedVapour {
  IVec stage;
  RVec vf, y, flow;
};
template <class Driver>
FeedVapour feed_vapour(const Driver& d) {
  const Int nf = TPSR_RDR3X1.i(rdr3x1::NFEED), w2 = UU_KDXC15.i(2), w3 = UU_KDXC15.i(3), w8 = UU_KDXC15.i(8);
  const Int w4 = KDXR_RDWORK.i(rdwork::FEEDF);
  // With solids the set-up's compositions carry more rows than the refit reads a feed.
  const bool rows = std::max(KDXR_RDNSLD.i(words::NCTOT), d.nc) == d.nc;
  if (nf < 1 || w2 < 1 || w3 < 1 || w8 < 1 || w4 < 1 || !rows || !d.iplex || !d.rplex)
    return {d.izero, d.coolr, d.dnc, d.coolr};
  auto reals = [&](Int w, Int n) { return RVec(reinterpret_cast<Real*>(d.rplex + (w - 1)), n); };
  return {IVec(reinterpret_cast<Int*>(d.iplex + (w2 - 1)), nf), reals(w3, nf), reals(w8, d.nc * nf), reals(w4, nf)};
}

// The design specifications' function values, calculated values and error m at the driver's
// current column; the driver's Design record names the specification lists alike in every driver.
template <class Driver>
void evaluate_design_specs(Driver& d, Real& m) {
  auto& s = d.ds;
  const Int zero = 0, one = 1;
  DSFUNC(s.ns, d.nc, zero, d.n, &d.ids(1), s.feedf, s.zfeed, &d.l(1), &d.v(1), &d.x(1, 1), &d.y(1, 1), &d.wl(1),
         &d.wv(1), &d.t(1), &d.p(1), &d.opt(1), s.type, s.value, s.scale, s.weight, s.phase, s.basis, s.stage,
         s.comp, s.prod, s.bref, s.prop, s.fval, m, &d.q(1), s.calc, s.bphs, zero, one, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, s.sactive);
}

// The sections the refit fits the reboiler outlet in: the outlet's own phases, weights and
// volatilities where the driver solves the reboiler with the column, scratch otherwise.
struct OutletSections {
  RVec xr, yr, wr, alphar;
};
template <class Driver>
OutletSections outlet_sections(Driver& d) {
  if constexpr (requires { d.reb_alpha; }) {
    if (d.reb_alpha.size() > 0) return {RVec(d.xreb, d.nc), RVec(d.yreb, d.nc), d.reb_w, d.reb_alpha};
  }
  return {d.dnc, d.dnc2, d.dnc3, d.dnc3};
}

// A reboiler given its circulation together with a second specification is solved with the
// column: the driver keeps the outlet's fitted volatilities and weights, the column components'
// departure weights (those the refit divided the outlet's enthalpy lines by) and the duty
// routine's work sections in a store of its own (the shared scratch would let alpha and the
// weights overwrite each other). The outlet starts as the bottom
// stage's phases at the bottom temperature unless an outlet temperature is given.
template <class Driver>
void bind_paired_outlet(Driver& d, Real* xreb, Real* yreb) {
  const Int code = UU_KDXC17.i(kdxc17::THERMO), nc = d.nc, n = d.n;
  if (!(code >= 5 && code < -DMS_GLOBAL.i(dmsw::IMISS) && xreb && yreb)) return;
  d.xreb = xreb, d.yreb = yreb;
  d.reb_store.assign(static_cast<size_t>(6 * nc), 0.0);
  d.reb_alpha = RVec(d.reb_store.data(), nc), d.reb_w = RVec(d.reb_store.data() + nc, nc);
  d.reb_mw = RVec(d.reb_store.data() + 2 * nc, nc), d.reb_work = RVec(d.reb_store.data() + 3 * nc, 3 * nc);
  for (Int i = 1; i <= nc; ++i) {
    d.reb_mw(i) = d.mw(d.ids(i));
    xreb[i - 1] = d.x(i, n), yreb[i - 1] = d.y(i, n);
  }
  Real& tout = UU_KDXC16.r(kdxc16::TOUT);
  if (!(dms::given_positive(tout))) tout = d.t(n);
}

// The reboiler duty from the simple models at the current bottom liquid, into the duty
// specification and the bottom stage's duty (nothing without a paired reboiler).
template <class Driver>
void paired_reboiler_duty(Driver& d) {
  if (d.reb_alpha.size() == 0) return;
  const Int nc = d.nc;
  TSIMKB(d.n, nc, &d.ids(1), &d.x(1, d.n), d.xreb, d.yreb, &d.reb_alpha(1), &d.reb_mw(1), &d.a(1), &d.b(1), &d.kb(1),
         &d.hla(1), &d.hlb(1), d.tref(d.n), d.tau, KDXR_KDXRC4.r(kdxrc4::QN), d.q(d.n), &d.reb_work(1),
         &d.reb_work(nc + 1), &d.reb_work(2 * nc + 1));
}

// The condenser liquid the refit forms a subcooled reflux's enthalpy and water from when free
// water is decanted: the driver's own where it keeps one (SUM-RATES), scratch otherwise.
template <class Driver>
RVec condenser_liquid(Driver& d) {
  if constexpr (requires { d.x1alt; }) {
    if (d.x1alt.size() > 0) return d.x1alt;
  }
  return d.dnc2;
}

// The refit of the initialisation passes and of the preparation of the outside loop.
template <class Driver>
void refit_initial_models(Driver& d, Int hfit) {
  Word* eff = &UU_KDXEFF(1);
  const FeedVapour fv = feed_vapour(d);
  const OutletSections o = outlet_sections(d);
  OLVAR1(d.ids, d.opt, d.mw, d.p, d.t, d.tv, d.tref, d.x, d.y, d.dnc, d.phv, d.dmat, d.alpha, d.dmat, d.alphag,
         d.dmat, d.hla, d.hlb, d.hva, d.hvb, d.hla, d.hlb, d.kb, d.a, d.b, d.kbv, d.av, d.bv, d.weight, d.cgam,
         d.dgam, d.xgam, d.ginv, d.dstage, d.dstage2, d.dstage3, eff, d.fit38, hfit, d.lgsrc, o.xr, o.yr, o.wr,
         o.alphar, d.settled, condenser_liquid(d), d.cool.stage, d.cool.comp, d.cool.opt, d.cool.pres, d.cool.tin,
         d.cool.phase, d.cool.cp, d.cool.ua, d.cool.flow, d.cool.hin, fv.stage, fv.vf, fv.y, fv.flow, d.v, d.dstage,
         d.izero, d.izero, d.izero, DMS_PLEX);
}

// The refit inside the outside loop; answers the change measure.
template <class Driver>
Real refit_models(Driver& d) {
  Word* eff = &UU_KDXEFF(1);
  const FeedVapour fv = feed_vapour(d);
  Real change = 0.0;
  const OutletSections o = outlet_sections(d);
  OLVAR2(d.ids, d.opt, d.settled, d.mw, d.p, d.t, d.tv, d.tref, d.x, d.y, d.dnc, d.weight, d.kb, d.kbv, d.phv,
         d.dmat, d.alpha, d.dmat, d.hla, d.hlb, d.hva, d.hvb, d.hla, d.hlb, d.a, d.b, d.av, d.bv, d.cgam, d.dgam,
         d.xgam, d.ginv, d.dstage, d.dstage2, d.dstage3, eff, d.fit38, d.lgsrc, o.xr, o.yr, o.wr, o.alphar, change,
         d.change, condenser_liquid(d), d.cool.stage, d.cool.comp, d.cool.opt, d.cool.pres, d.cool.tin, d.cool.phase,
         d.cool.cp, d.cool.ua, d.cool.flow, d.cool.hin, fv.stage, fv.vf, fv.y, fv.flow, d.v, d.dstage, d.izero,
         d.izero, d.izero, DMS_PLEX);
  return change;
}

// Mole values of the column and draw specifications given on a mass or volume basis, from the
// current compositions (draw basis codes, mole rates and given rates per stage).
inline void convert_bases(Int nc, Int n, IVec ids, RMat x, RMat y, IVec lcode, RVec wl, RVec lgiven, IVec vcode,
                          RVec wv, RVec vgiven, IVec ldraw, IVec vdraw) {
  auto& bas = KDXR_RDIBAS;
  auto& rb = KDXR_RDRBAS;
  auto& sp = KDXR_KDXRC4;
  BASCNV(nc, n, bas.i(1), bas.i(2), sp.r(kdxrc4::D), rb.r(1), rb.r(2), sp.r(kdxrc4::B), rb.r(3), rb.r(4),
         sp.r(kdxrc4::RDV), ids, x, y, bas.i(3), sp.r(kdxrc4::L1), rb.r(5), rb.r(6), bas.i(4), sp.r(kdxrc4::VN),
         rb.r(7), rb.r(8), lcode, wl, lgiven, vcode, wv, vgiven, ldraw, vdraw, bas.i(9), bas.i(10), bas.i(11), rb.r(9),
         rb.r(10), sp.r(kdxrc4::RR), rb.r(11), rb.r(12), sp.r(kdxrc4::BR), rb.r(13), rb.r(14));
}

// The end-of-run message of a subcooled reflux temperature above the top stage's.
inline std::vector<std::string> subcooled_reflux_lines(Real tsc, Real t1) {
  return {"      SPECIFIED SUBCOOLED TEMPERATURE IN \"SC-REFLUX\" STATEMENT ",
          "      (" + fmt::G(tsc, 12, 5) + ") IS GREATER THAN SATURATION TEMPERATURE FOR ",
          "      STAGE 1 (" + fmt::G(t1, 12, 5) + "); FINAL RESULTS ASSUME REFLUX IS LIQUID ",
          "      AT SPECIFIED CONDITION."};
}

}  // namespace kdx::insideout
