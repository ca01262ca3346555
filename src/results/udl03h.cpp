// KDXR_UDL03H: heating and cooling curves of the column's reboiler, condenser and interstage
// heaters in the report pass. For each curve the block asks for, the stream through the exchanger
// is rebuilt from the converged profiles, its outlet state fixed by a flash at the outlet's
// pressure and vapour fraction (or taken from the thermosyphon reboiler's results), its inlet
// state by a flash backwards through the duty (or at the draw stage's temperature and pressure),
// and the whole handed to the table generation library's TGS_HCVINT.
//
// In:  the report driver's 25 arguments: INTV, REALV (profiles by location and the result words
//      of the final results), property-option records, block ID, BLKCTL, WKOFFV, work areas.
// Out: the curves (through TGS_HCVINT), history lines at block level 4 and above, messages
//      2030 and 2040, flash-failure reports. Word 7 of UU_KDXRC1 holds the last flash's outcome.
// Status: the block status and the flash-error flag (word 1 of KDXR_DL3ERR) are as on entry.
// Kept state: none; the curve stream is released before return.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/text.h"
#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/dms/lclist.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/flash/entries.h"
#include "engine/props/pputl.h"
#include "engine/streams/copy.h"
#include "engine/streams/shs.h"
#include "engine/tgs/tgs.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/koldrax.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/results/flsfail.h"
#include "src/shared/message.h"
#include "src/shared/input_lists.h"
#include "src/shared/substreams.h"
#include "core/intv_words.h"
#include "src/shared/block_status.h"

namespace kdx {

namespace {

const char* const kKeys[3] = {"REB-HCURVE      ", "COND-HCURVE     ", "IC-HTR-HCURVE   "};
// KEYHCV: the keywords as the messages' header words take them, four packed words each.
struct HcurveKeys {
  Int w[3][4];
};
const HcurveKeys& keyhcv() {
  static const HcurveKeys k = [] {
    HcurveKeys t{};
    for (int kind = 0; kind < 3; ++kind)
      for (int q = 0; q < 4; ++q) t.w[kind][q] = pack4(std::string(kKeys[kind]).substr(size_t(4 * q), 4)).i;
    return t;
  }();
  return k;
}
constexpr Int kBlock[3] = {324, 303, 905};
constexpr Int kCount[3] = {344, 323, 925};
constexpr Int kSource[3] = {6, 7, 22};

struct H {
  IVec intv;
  RVec realv;
  Int* blkctl = nullptr;
  const Int* opt = nullptr;
  const Word* blockid = nullptr;
  Int* outlets = nullptr;
  Word *wk1 = nullptr, *wk2 = nullptr, *wk3 = nullptr, *wk4 = nullptr;
  const Int* wkoffv = nullptr;
  Int n = 0, ncomp = 0, imiss = 0;
  Real missing = 0, floor = 0;
  bool draws = false;  // flows from the profiles at 839/840, with the end draws added
  Int maxit = 0, phases = 2;
  Real tol = 0;
  Int cls = 0;     // the stream class: the block's first inlet
  Substreams sub;  // the curve stream's substream table
  Int handle = 0;
  Real* sv = nullptr;
  Int g = 0, h = 0;
  Int a24 = 0, a25 = 0;

  bool pos_ok(Int w, Int len) const {
    const Int p = intv(w);
    return dms::position_given(p, imiss) && p + len - 1 <= realv.size();
  }
  Real prof(Int w, Int j) const { return pos_ok(w, j) ? realv(intv(w) + j - 1) : 0.0; }
  Real T(Int j) const { return prof(107, j); }
  Real P(Int j) const { return prof(108, j); }
  Real L(Int j) const { return prof(draws ? 839 : 109, j); }
  Real V(Int j) const { return prof(draws ? 840 : 112, j); }
  Real Q(Int j) const { return prof(113, j); }
  Real D(Int j) const { return prof(222, j); }
  Real W(Int j) const { return prof(223, j); }
  Real x(Int j, Int i) const { return prof(123, ncomp * (j - 1) + i); }
  Real y(Int j, Int i) const { return prof(126, ncomp * (j - 1) + i); }
  const Int* OPT(Int j) const { return opt + 6 * (j - 1); }
};

// One flash of the curve stream; true when it failed. Word 7 of UU_KDXRC1 takes its outcome.
bool flash(H& h, Int code, Real s1, Real s2, Real est, const Int* opt, Int phases, Int lv1, Int lv2) {
  const Int two = 2, three = 3, zero = 0;
  Int status = 0;
  DMS_PPENT();
  DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  Word* rwork = h.wk4 ? h.wk4 + (SHS_STWORK.i(25) - 1) : nullptr;
  Word* iwork = h.wk3 ? h.wk3 + (SHS_STWORK.i(30) - 1) : nullptr;
  FLSH_FLASH(h.sv, &h.sub.n, h.sub.pos, h.sub.types, opt, &code, &phases, &two, &h.maxit, &h.tol, &s1, &s2, &est, &lv1,
             &lv2, nullptr, nullptr, rwork, iwork, &status);
  DMS_PPEXT();
  const Int st0 = FLSH_FLSTAT(&zero, &status);
  if (FLSH_FLSTAT(&three, &status) == 1) UU_KDXRC1.i(uurc1::STATUS) = kMissingInput;
  else UU_KDXRC1.i(uurc1::STATUS) = (st0 == 0 || st0 == 3) ? 0 : kFeedFlashFailed;
  if (DMS_FLSCM2.i(dmsw::FLASH_FAULT) != 0) {
    KDXR_DL3ERR.i(dl3err::FLASH) = 1;
    DMS_FLSCM2.i(dmsw::FLASH_FAULT) = 0;
  }
  return st0 == 1;
}

void inlet_failed(H&) {
  results::flash_failure("UDL03H", "HCURVE INLET STREAM FLASH FAILED.  HCURVE WILL NOT BE GENERATED.", 1, 5,
                         UU_KDXRC1.i(uurc1::LEVEL));
}

// The substreams' slot values of location j, times factor x the substream flow there. Each
// substream's slots start after the slots of the substreams before it, inside the location's g
// words, so no read leaves the section.
void substream_values(H& h, Int j, Real factor) {
  if (h.h < 1 || !h.pos_ok(882, 2 * j) || !h.pos_ok(886, h.g * j)) return;
  const Real f = factor * h.prof(882, 2 * (j - 1) + 1);
  for (Int m = 1; m <= h.ncomp; ++m) h.sv[m - 1] += f * h.prof(886, (j - 1) * h.g + m);
  h.sv[h.ncomp] += f;
}

// The mixed substream of location j from its liquid a and vapour b.
void compose(H& h, Int j, Real a, Real b) {
  for (Int i = 1; i <= h.ncomp; ++i) h.sv[i - 1] = a * h.x(j, i) + b * h.y(j, i);
  h.sv[h.ncomp] = a + b;
}

struct Entries {
  Int i[20]{};
  Real r3 = 0, r8 = 0;
  Int n5 = 0, n6 = 0;
  Real* l5 = nullptr;
  Int* l6 = nullptr;
};

Entries entries(H& h, Int b, Int c) {
  Entries e;
  auto ie = [&](Int w) { return dms::position_given(h.intv(w), h.imiss) ? h.intv(h.intv(w) + c - 1) : h.imiss; };
  auto re = [&](Int w) {
    return dms::position_given(h.intv(w), h.imiss) ? h.realv(h.intv(w) + c - 1) : h.missing;
  };
  for (Int k = 0; k < 20; ++k)
    if (k != 3 && k != 5 && k != 6 && k != 8) e.i[k] = ie(b + k);
  e.r3 = re(b + 3);
  e.r8 = re(b + 8);
  for (Int k : {5, 6}) {
    const Int w = h.intv(b + k);
    if (w < 1 || dms::is_marker(w, h.imiss)) continue;
    const Int n = h.intv(w + 2 * c - 2), p = h.intv(w + 2 * c - 1);
    if (k == 5) {
      e.n5 = n;
      if (p >= 1 && p <= h.realv.size()) e.l5 = &h.realv(p);
    } else {
      e.n6 = n;
      if (p >= 1 && p <= h.intv.size()) e.l6 = &h.intv(p);
    }
  }
  return e;
}

void hand_over(H& h, const Entries& e, Int curve, Int source, Real tout, Real pout, Real vfout, Real duty, Int loc,
               Int heater) {
  static Real rdummy = 0;
  static Int idummy = 0;
  const Int two = 2, zero = 0;
  Word caller[6];
  for (int k = 0; k < 4; ++k) caller[k] = pack4("    ");
  const Name8 name = name8("UDL03H");
  caller[4] = name.w[0];
  caller[5] = name.w[1];
  Word* w100 = h.wk1 && h.wkoffv ? h.wk1 + (h.wkoffv[99] - 1) : nullptr;
  Word* w101 = h.wk2 && h.wkoffv ? h.wk2 + (h.wkoffv[100] - 1) : nullptr;
  const Real tol15 = h.realv(15);
  TGS_HCVINT(&curve, h.blockid, &e.i[1], &e.i[2], &e.r3, &e.i[4], &e.n5, e.l5 ? e.l5 : &rdummy, &e.n6,
             e.l6 ? e.l6 : &idummy, &e.i[7], &e.r8, &e.i[16], &e.i[9], &e.i[10], &e.i[19], &e.i[14], &e.i[17], &e.i[18],
             &e.i[11], &e.i[12], &e.i[13], &e.i[15], h.sv, &h.cls, &h.sub.n, h.sub.pos, h.sub.types, h.OPT(loc),
             &h.phases, &two, &h.maxit, &tol15, &h.blkctl[0], &h.blkctl[1], &tout, &pout, &vfout, &duty, &source,
             &UU_KDXRC1.i(uurc1::STATUS), w100, w101, &h.blkctl[5], h.intv.data(), h.realv.data(), h.outlets, &h.a24,
             &h.a25, &zero, &heater, &curve, caller, &zero);
}

void begin_line(H& h, Int kind, Int curve) {
  if (h.blkctl[0] < 4) return;
  char num[8];
  std::snprintf(num, sizeof num, "%5lld", static_cast<long long>(curve));
  history("");
  history(std::string(6, ' ') + "BEGIN " + std::string(kKeys[kind]).substr(0, 12) + " " + num);
}

// Reboiler (kind 0) and condenser (kind 1): one stream and one pair of states for every curve.
void end_exchanger(H& h, Int kind) {
  const Int n = h.n, count = h.intv(kCount[kind]), b = kBlock[kind];
  Int loc = kind == 0 ? n : 1;
  const Real pout = h.P(loc), pin = h.P(kind == 0 ? std::max<Int>(1, n - 1) : std::min<Int>(2, n));
  const bool sub = h.intv(40) == 0 && input::given(h.realv(95));
  Real duty = kind == 0 ? h.realv(89) : h.realv(88);
  if (kind == 1 && sub) duty = h.realv(88) + h.realv(95);
  Real tout = 0, vfout = 0;
  if (kind == 0 && input::given(h.realv(106))) {
    loc = n + h.intv(intv::DEC_COUNT) + h.intv(intv::NPA) + 1;
    // The circulation is the liquid the reboiler draws, at its stage's temperature and pressure:
    // the bottom stage's, or the first half's of a divided sump (bottom configurations 3 and 6).
    // So the curve ends at the outlet the reboiler's results give.
    const Int code = UU_KDXC17.i(kdxc17::BOTTOM), feed = (code == 3 || code == 6) && n >= 2 ? n - 1 : n;
    for (Int i = 1; i <= h.ncomp; ++i) h.sv[i - 1] = h.realv(109) * h.x(feed, i);
    h.sv[h.ncomp] = h.realv(109);
    substream_values(h, feed, 1.0);
    const Real tin = h.T(feed), pin = h.P(feed);
    const Int ph = h.intv(37) == 3 ? h.phases : 2;
    if (flash(h, 2, tin, pin, tin, h.OPT(feed), ph, UU_KDXRC1.i(uurc1::LEVEL), UU_KDXRC1.i(uurc1::PLEVEL)))
      return inlet_failed(h);
    tout = h.realv(107);
    vfout = h.realv(108);
    for (Int c = 1; c <= count; ++c) {
      TGS_PAHCVR.i(1) = c;
      const Entries e = entries(h, b, c);
      begin_line(h, kind, e.i[0]);
      hand_over(h, e, e.i[0], kSource[kind], tout, h.realv(106), vfout, duty, loc, 0);
    }
    return;
  }
  const Real a = h.L(loc), bv = h.V(loc);
  Real a2 = a, b2 = bv;
  if (h.draws && loc == 1) a2 = a + h.D(1);
  if (h.draws && loc == n) b2 = bv + h.W(n);
  for (Int i = 1; i <= h.ncomp; ++i) h.sv[i - 1] = a2 * h.x(loc, i) + b2 * h.y(loc, i);
  if (kind == 1 && h.blkctl[14] == 1 && h.draws) {
    const Real fw = h.realv(90) + h.realv(91);
    const Int wpos = h.intv(105);
    if (fw > h.floor && wpos >= 1 && h.intv(116) >= 1) {
      const Int water = h.intv(h.intv(116) + wpos - 1);
      if (water >= 1 && water <= h.ncomp) h.sv[water - 1] += fw;
      a2 += fw;
    }
  }
  const Real total = a2 + b2;
  if (total < h.floor) {
    message(name8("UDL03H"), 3, 2040, UU_KDXRC1.i(uurc1::LEVEL),
            {std::string(6, ' ') + "LIQUID AND VAPOR FLOW ARE ZERO.  HCURVE CALCULATIONS BYPASSED."});
    return;
  }
  h.sv[h.ncomp] = total;
  substream_values(h, loc, h.draws && loc == 1 && a > 0 ? (a + h.D(1)) / a : 1.0);
  if (flash(h, 3, pout, b2 / total, h.T(loc), h.OPT(loc), h.phases, h.blkctl[0], h.blkctl[1])) {
    results::flash_failure("UDL03H", "HCURVE OUTLET STREAM FLASH FAILED.  HCURVE WILL NOT BE GENERATED.", 1, 1,
                           h.blkctl[0]);
    return;
  }
  tout = DMS_STWKWK.r(stwk::T);
  const Real poutf = DMS_STWKWK.r(stwk::P);
  vfout = DMS_STWKWK.r(stwk::VF);
  if (kind == 1 && sub) tout = h.realv(94);
  const Real back = kind == 1 && sub ? -h.realv(88) : -duty;
  if (flash(h, 1, pin, back, h.T(loc), h.OPT(loc), h.phases, UU_KDXRC1.i(uurc1::LEVEL), UU_KDXRC1.i(uurc1::PLEVEL))) return inlet_failed(h);
  for (Int c = 1; c <= count; ++c) {
    TGS_PAHCVR.i(1) = c;
    const Entries e = entries(h, b, c);
    begin_line(h, kind, e.i[0]);
    hand_over(h, e, e.i[0], kSource[kind], tout, poutf, vfout, duty, loc, 0);
  }
}

// Interstage heaters: each curve its own heater, from its draw stage's state to its location's.
void heaters(H& h) {
  const Int count = h.intv(925), b = kBlock[2];
  for (Int c = 1; c <= count; ++c) {
    TGS_PAHCVR.i(1) = c;
    const Entries e = entries(h, b, c);
    const Int k = h.intv(h.intv(904) + c - 1);
    const Int t = h.n + h.intv(intv::DEC_COUNT) + k, d = h.intv(h.intv(intv::PA_DRAW_STAGES) + k - 1);
    const Real lt = h.L(t), vt = h.V(t);
    compose(h, t, lt, vt);
    substream_values(h, t, 1.0);
    // A heater without flow has no vapour fraction of its own: it is handed on as liquid.
    const Real vf = lt + vt > 0 ? vt / (lt + vt) : 0.0;
    if (flash(h, 2, h.T(d), h.P(d), h.T(d), h.OPT(t), h.phases, UU_KDXRC1.i(uurc1::LEVEL), UU_KDXRC1.i(uurc1::PLEVEL))) return inlet_failed(h);
    begin_line(h, 2, e.i[0]);
    hand_over(h, e, e.i[0], kSource[2], h.T(t), h.P(t), vf, h.Q(t), t, k);
  }
}

bool works(const H& h, Int s0) {
  if (h.intv(323) == 0 && h.intv(344) == 0 && h.intv(925) == 0) return false;
  return s0 == 0 || s0 == -9 || (s0 <= -24 && s0 != -28);
}

void settings(H& h) {
  const Int ialg = h.intv(intv::IALG);
  const bool three = ialg == 3 || ialg == 5 || ialg == 7;
  h.phases = (three && !KDXR_RDELEC.on(1) && h.blkctl[14] == 0) ? 3 : 10 * h.blkctl[14] + 2;
  const Real r15 = h.realv(15);
  h.tol = 0.1 * (input::given(r15) ? r15 : PPUTL_FLASHD.r(1));
  h.maxit = h.intv(intv::MAXFL);
  if (dms::is_marker(h.maxit, h.imiss)) FLSH_FLASHMAXIT(&DMS_GLOBAL.i(dmsw::IMISS), &h.maxit);
  // Profile choice: flows with their draws from the profiles at 839/840 for a plain column.
  const Int* o1 = h.OPT(1);
  const bool chem = (o1[2] != 0 && o1[3] != 0) || h.intv(367) != 0;
  bool ts = false;
  for (Int w = 96; w <= 103; ++w) ts = ts || input::given(h.realv(w));
  const bool w8687 = input::given(h.realv(86)) || input::given(h.realv(87));
  bool prod = false;
  if (h.intv(intv::PRODUCT_STAGES) >= 1 && h.intv(intv::PRODUCT_PHASES) >= 1)
    for (Int k = 1; k <= h.intv(intv::PRODUCT_COUNT); ++k) {
      const Int st = h.intv(h.intv(intv::PRODUCT_STAGES) + k - 1), ty = h.intv(h.intv(intv::PRODUCT_PHASES) + k - 1);
      const bool t4 = three ? (ty == 4 || ty >= 6) : ty == 4;
      if (ty > 3 && ((ty == 5 && st != 1) || (st != h.n && t4))) prod = true;
    }
  const bool simul = ialg >= 6 || h.intv(intv::IILM) == 3 || chem;
  const bool plain = !(h.intv(intv::NPA) >= 1 || three || prod || VT_VTMODE.i(words::VTCALC) >= 2 || (simul && (ts || (w8687 && chem))));
  h.draws = plain && h.pos_ok(839, h.n) && h.pos_ok(840, h.n);
  for (Int w : {109, 112})
    if (!h.draws && !h.pos_ok(w, h.n)) h.draws = h.pos_ok(839, h.n) && h.pos_ok(840, h.n);
  h.g = h.ncomp;
  h.h = dms::position_given(h.intv(889), h.imiss) ? std::max<Int>(0, h.intv(h.intv(889))) : 0;
}

}  // namespace

}  // namespace kdx

using kdx::Int;
using kdx::Real;
using kdx::Word;

KDX_API void KDXR_UDL03H(Int*, Int* inlets, Int*, Int* outlets, Int*, Int*, Int* lintv, Int* intv, Int* lrealv,
                         Real* realv, Word*, Int* opt, Word*, Word* blockid, Word*, Int* blkctl, Word*, Int* wkoffv,
                         Int*, Word* wk1, Word* wk2, Word* wk3, Word* wk4, Int* a24, Int* a25) {
  const Int s0 = blkctl[4], e0 = KDXR_DL3ERR.i(kdx::dl3err::FLASH);
  kdx::H h;
  h.intv = kdx::IVec(intv, *lintv);
  h.realv = kdx::RVec(realv, *lrealv);
  h.blkctl = blkctl;
  h.opt = opt;
  h.blockid = blockid;
  h.outlets = outlets;
  h.cls = inlets ? inlets[0] : 0;
  h.wk1 = wk1;
  h.wk2 = wk2;
  h.wk3 = wk3;
  h.wk4 = wk4;
  h.wkoffv = wkoffv;
  h.n = h.intv(kdx::intv::NSTG);
  h.ncomp = DMS_NCOMP.i(kdx::dmsw::NCOMP);
  h.imiss = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  h.missing = DMS_RGLOB.r(kdx::dmsw::RMISS);
  h.floor = DMS_RGLOB.r(kdx::dmsw::FLOOR);
  h.a24 = a24 ? *a24 : 0;
  h.a25 = a25 ? *a25 : 0;
  const bool work = kdx::works(h, s0);
  if (work) {
    if (blkctl[0] >= 4) {
      kdx::history("");
      kdx::history(std::string(6, ' ') + "BEGIN HCURVE CALCULATIONS FOR BLOCK " + unpack4(blockid[0]) +
                   unpack4(blockid[1]));
    }
    kdx::settings(h);
    SHS_SDUMMY(&h.handle);
    const Int off = SHS_LOCATS(&h.handle);
    h.sv = off >= 1 ? &DMS_PLEX[off - 1].r : nullptr;
    h.sub = kdx::substream_table(h.cls);
    if (s0 == -30)
      message(kdx::name8("UDL03H"), 3, 2030, UU_KDXRC1.i(kdx::uurc1::LEVEL),
              {std::string(6, ' ') + "COLUMN CALCULATIONS INVOLVE REACTIONS OR EFFICIENCY SPECIFICATIONS.",
               std::string(6, ' ') + "HCURVE RESULTS MAY NOT BE CONSISTENT WITH COLUMN RESULTS IF A STAGE",
               std::string(6, ' ') + "INVOLVED IN HCURVE HAS REACTION OR EFFICIENCY SPECIFICATIONS."});
    for (Int kind = 0; kind < 3 && h.sv; ++kind) {
      if (h.intv(kdx::kCount[kind]) == 0) continue;
      const Int four = 4;
      DMS_COPY(kdx::keyhcv().w[kind], &DMS_ERRTWO.i(23), &four);
      SHS_SMISS(&h.cls, &off);
      if (kind < 2)
        kdx::end_exchanger(h, kind);
      else
        kdx::heaters(h);
    }
    if (h.handle != 0) DMS_ATFREE(&h.handle);
    if (blkctl[0] >= 4)
      kdx::history(std::string(6, ' ') + "END HCURVE CALCULATIONS FOR BLOCK " + unpack4(blockid[0]) +
                   unpack4(blockid[1]));
  }
  DMS_ERRTWO.i(23) = 0;
  blkctl[4] = s0;
  KDXR_DL3ERR.i(kdx::dl3err::FLASH) = e0;
}
