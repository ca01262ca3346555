// The end of every rate-based solve: the solved profiles become the arrays the rest of the run
// reads (normalised compositions, draw flows, component flows, the flows each position passes
// on, the liquid composition of the equilibrium results), the correlation resets of the last
// evaluation are warned of, and the scaling words are kept with the block (VTSLNH).
//
// In:     the driver's arrays (VtDriverArgs); the routing lists of KDXR_RDWORK 39-41, 47-49; the
//         stage map (KDXR_WUDL03 63); rdr3x6::TOP, REFLUX_TO, BOTTOM, BOTTOM_VAP_TO; VT_VTIDX1 positions; VT_CORERR.
// Out:    see each routine; REALV at INTV 1466/1467 and rdindx::X1; KDXR_RDWRK2 37, 38, 70;
//         KDXR_WUDL03 16, 57, 61, 62, 64, 66; the data-store arrays at vtidx1::DRAW_L,
//         DRAW_V; vtprnt::HSTEPS_LAST, REUSE and its copy in INTV.
// Status: none: the warnings are level-2 messages; the statuses they imply are the solve's.
// Kept:   the scaling save area and the state section in INTV and REALV, with the block.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/lclist.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/numerics/numerics.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/ratebased/ratebased.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "src/shared/store.h"
#include "src/shared/store_copy.h"

namespace kdx {
namespace {


// A routing list by position: pointers (ns + 1), targets and fractions; entry ptr(k) is the
// product's share, the entries after it the shares sent to other positions.
struct Routing {
  IVec ptr, to;
  RVec frac;
  Int count(Int k) const { return ptr(k + 1) - ptr(k); }
  Real product(Int k) const { return count(k) > 0 ? frac(ptr(k)) : 0.0; }
  // The share sent to position `n` when the first receiver is n (0 otherwise).
  bool first_receiver(Int k, Int n, Real& f) const {
    if (count(k) < 2 || to(ptr(k) + 1) != n) return false;
    f = frac(ptr(k) + 1);
    return true;
  }
};

// Every count the steps need.
struct Counts {
  Int nc, ns, nstg, nstgd, nctot;
};

// Step 1: compositions summing to 1; a reboiler carried as the bottom record hands its vapour to
// the last stage.
void normalise(const Counts& n, RMat x, RMat y) {
  for (Int s = 1; s <= n.ns; ++s) {
    ZMTH_NORM1(&n.nc, &x(1, s));
    ZMTH_NORM1(&n.nc, &y(1, s));
  }
  const Int b = n.nstgd + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1;
  if (KDXR_RDLTRB.on(1) && b >= 1 && b <= n.ns)
    for (Int i = 1; i <= n.nc; ++i) y(i, n.nstg) = y(i, b);
}

// An equilibrium position (condenser, reboiler, a stage outside the rate-based sections) has one
// temperature, its liquid's: its vapour temperature is no unknown of the system and still holds
// the start's value, which the results would report as the vapour product's.
void equilibrium_temperatures(const Counts& n, const VtArrays& at, VtDriverArgs& d) {
  const IVec rate = at.in(VT_VTIDX1.i(vtidx1::RB_STAGE), n.ns);
  if (!d.tl || !d.tv || !rate.size()) return;
  for (Int s = 1; s <= n.nstg; ++s)  // the vapour temperatures run over the stages
    if ((rate(s) & 1) == 0) d.tv[s - 1] = d.tl[s - 1];
}

// Step 2: pumparound vapour fractions not given, draw flows and component flows by position.
void draws_and_component_flows(const Counts& n, const VtArrays& at, RVec l, RVec v, RMat x, RMat y, const Routing& lr,
                               const Routing& vr) {
  const auto ix = [](int w) { return KDXR_RDINDX.i(w); };
  const Int extra = n.ns - n.nstgd, nreal = TPSR_RDR3X1.i(rdr3x1::PAREAL);
  const IVec code = at.in(ix(37), extra);
  const RVec given = at.rv(ix(38), extra);
  const RVec pa = at.rwk(KDXR_RDWORK.i(rdwork::PA_VALUES), extra * nreal);
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (Int i = 1; i <= extra && code.size() && given.size() && pa.size() && nreal >= 2; ++i) {
    if (code(i) < 2 || dms::below_marker(given(i), miss)) continue;
    const Int s = n.nstgd + i;
    pa((i - 1) * nreal + 2) = l(s) + v(s) > 0.0 ? v(s) / (l(s) + v(s)) : 0.5;
  }
  const RVec ld = at.rwk(KDXR_RDWRK2.i(rdwrk2::U), n.ns), ld1 = at.rwk(KDXR_WUDL03.i(66), n.ns);
  const RVec vd = at.rwk(KDXR_RDWRK2.i(rdwrk2::W), n.ns);
  const RVec lsave = at.rv(at.d.intv[1466 - 1], n.ns), vsave = at.rv(at.d.intv[1467 - 1], n.ns);
  const RVec xl = at.rwk(KDXR_WUDL03.i(57), n.nc * n.ns), yv = at.rwk(KDXR_WUDL03.i(wudl03::VC), n.nc * n.ns);
  for (Int s = 1; s <= n.ns; ++s) {
    const Real dl = l(s) * lr.product(s), dv = v(s) * vr.product(s);
    for (const RVec& a : {ld, ld1, lsave})
      if (a.size()) a(s) = dl;
    for (const RVec& a : {vd, vsave})
      if (a.size()) a(s) = dv;
    for (Int i = 1; i <= n.nc; ++i) {
      if (xl.size()) xl((s - 1) * n.nc + i) = x(i, s) * l(s);
      if (yv.size()) yv((s - 1) * n.nc + i) = y(i, s) * v(s);
    }
  }
}

// Step 3: the flows each position passes on to the next one (draws excluded), as the results of
// a column solved as a network read them. The vapour of a stage rises to the stage above it
// (the bottom's to the position of word 4 of KDXR_RDR3X6).
void routed_flows(const Counts& n, const VtArrays& at, RVec l, RVec v, const Routing& lr, const Routing& vr) {
  const RVec ln = at.rwk(KDXR_WUDL03.i(wudl03::LP), n.ns), l1n = at.rwk(KDXR_WUDL03.i(64), n.ns);
  const RVec vn = at.rwk(KDXR_WUDL03.i(wudl03::VP), n.ns);
  const IVec map = at.iwk(KDXR_WUDL03.i(63), n.nstg);
  const IVec la = at.in(VT_VTIDX1.i(vtidx1::LIQ_ON), n.ns);
  for (const RVec& a : {ln, l1n, vn})
    for (Int k = 1; k <= a.size(); ++k) a(k) = 0.0;
  const Int code = UU_KDXC17.i(kdxc17::BOTTOM);
  for (Int p = 1; p <= n.ns; ++p) {
    const Int o = p <= n.nstg && map.size() ? map(p) : p;
    if (o < 1 || o > n.ns) continue;
    const Int below = o == KDXR_RDR3X6.i(1) ? KDXR_RDR3X6.i(2)
                      : (code == 3 || code == 6) && p == n.nstg ? p - 1
                                                                 : p + 1;
    Real f = 0.0;
    if (la.size() && (la(o) & 1) != 0 && lr.first_receiver(o, below, f)) {
      if (ln.size()) ln(o) = l(o) * f;
      if (l1n.size()) l1n(o) = l(o) * f;
    }
    const Int above = p == KDXR_RDR3X6.i(3) ? KDXR_RDR3X6.i(4) : p - 1;
    if (vn.size() && vr.first_receiver(p, above, f)) vn(p) = v(p) * f;
  }
}

// Step 4, first part: the results' copies, component production and the state words.
void copies(const Counts& n, const VtArrays& at, RMat x, const Routing& lr, const Routing& vr, bool unsolvable) {
  const RVec x1 = at.rv(KDXR_RDINDX.i(rdindx::X1), n.nc * n.ns);
  if (x1.size()) {
    const Int count = n.nc * n.ns;
    DMS_RCOPY(x.data(), x1.data(), &count);
  }
  if (!unsolvable) {
    const Int nr = UU_RDREA2.i(8);
    const RVec prod = at.rwk(KDXR_RDWRK2.i(rdwrk2::PRODUCTION), n.nctot * n.ns);
    const RVec r1 = at.rv(VT_VTIDX1.i(vtidx1::RXN_L), n.nc * n.ns), r2 = at.rv(VT_VTIDX1.i(vtidx1::RXN_V), n.nc * n.ns);
    for (Int k = 1; k <= prod.size(); ++k) prod(k) = 0.0;
    if (nr > 0 && prod.size() && r1.size() && r2.size())
      for (Int s = 1; s <= n.ns; ++s)
        for (Int i = 1; i <= n.nc; ++i) prod((s - 1) * n.nctot + i) = r1((s - 1) * n.nc + i) + r2((s - 1) * n.nc + i);
    // The block's generation profile is the rate-based column's now, not the equilibrium start's:
    // the results, the report and the end-of-run balances read it.
    const RVec gen = at.rv(KDXR_RDINDX.i(rdindx::GENERATION), n.nctot * n.ns);
    if (nr > 0 && prod.size() && gen.size())
      for (Int k = 1; k <= gen.size(); ++k) gen(k) = prod(k);
  }
  // The draw fractions kept for the next run live in the data store, where the initialisation
  // takes them back from (not in the real work area at that offset).
  copy_to_store(lr.frac, VT_VTIDX1.i(vtidx1::DRAW_L));
  copy_to_store(vr.frac, VT_VTIDX1.i(vtidx1::DRAW_V));
  VTF_VTPRNT.i(vtprnt::HSTEPS_LAST) = VT_VTGPAR.i(vtgpar::NHOMOTOPY);
  vtslv_keep_state(IVec(at.d.intv, at.d.lintv), !unsolvable);
}

Routing routing(const VtArrays& at, Int ns, int ptr, int to, int frac) {
  Routing r;
  r.ptr = at.iwk(KDXR_RDWORK.i(ptr), ns + 1);
  const Int m = routed_count(r.ptr);
  r.to = at.iwk(KDXR_RDWORK.i(to), m), r.frac = at.rwk(KDXR_RDWORK.i(frac), m);
  return r;
}

// The correlation resets: first line by the word's family, the rest by the word.
struct ResetText {
  int word, number;
  const char* holdup;  // the hold-up correlation's name (words 14-24)
  std::vector<const char*> lines;
};
const ResetText kResets[] = {
    {1, 2601, nullptr, {"AICHE-58. THE VAPOR DENSITY IS GREATER THAN 90% OF THE LIQUID DENSITY.",
                        "THE VAPOR DENSITY IS RESET TO 90% OF THE LIQUID DENSITY."}},
    {2, 2602, nullptr, {"AICHE-58. ALPHA IS GREATER THAN 1 AND IS RESET TO 0.99."}},
    {3, 2603, nullptr, {"AICHE-58. ALPHA IS CLOSE TO ZERO AND IS RESET TO 0.01."}},
    {4, 2604, nullptr, {"HUGHMARK-71. THE TERM -44+22.3L+155F IN THE ORIGINAL CORRELATION ",
                        "IS CLOSE TO ZERO AND IS RESET TO 4.4."}},
    {5, 2605, nullptr, {"CHAN-FAIR-84. THE VAPOR DENSITY IS GREATER THAN 90% OF THE LIQUID ",
                        "DENSITY AND IS RESET TO 90% OF THE LIQUID DENSITY."}},
    {6, 2606, nullptr, {"CHAN-FAIR-84. ALPHA IS GREATER THAN 1 AND IS RESET TO 0.99."}},
    {7, 2607, nullptr, {"CHAN-FAIR-84. ALPHA IS CLOSE TO ZERO AND IS RESET TO 0.01."}},
    {8, 2701, nullptr, {"BRF-92. THE LIQUID HOLDUP CALCULATION FAILED TO CONVERGE.",
                        "THE LIQUID HOLDUP IS RESET TO 75% OF THE FREE VOLUME."}},
    {9, 2702, nullptr, {"CHAN-FAIR-84. THE SUPERFICIAL VAPOER VELOCITY EXCEEDED THE FLOODING ",
                        "VELOCITY. THE FLOODING VELOCITY IS RESET TO 1.07 OF THE SUPERFICIAL",
                        "VAPOR VELOCITY. THE COLUMN DIAMETER MIGHT BE TOO SMALL."}},
    {10, 2703, nullptr, {"CHAN-FAIR-84. ALPHA IS GREATER THAN 1 AND IS RESET TO 0.99."}},
    {11, 2704, nullptr, {"CHAN-FAIR-84. ALPHA IS CLOSE TO ZERO AND IS RESET TO 0.01."}},
    {12, 2705, nullptr, {"ZUIDERWEG-82. THE CALCULATED MASS TRANSFER COEFFICIENT IS CLOSE TO ",
                         "ZERO AND IS RESET TO 0.013/RHOG."}},
    {14, 2801, "STICHLMAIR89.", {"THE CALCULATED FRICTION FACTOR IS CLOSE TO ZERO AND IS RESET TO 10.",
                                 "PLEASE CHECK THE STICHLMAIR CONSTANTS C1, C2 AND C3 THAT YOU ENTERED."}},
    {15, 2802, "STICHLMAIR89.", {"THE CALCULATED LIQUID HOLDUP IS INFEASIBLE, AND IS RESET TO 75% OF ",
                                 "THE FREE VOLUME. THE COLUMN DIAMETER MIGHT BE TOO SMALL."}},
    {16, 2803, "STICHLMAIR89.", {"THE PRESSURE DROP CALCULATION FAILED TO CONVERGE. THE CALCULATED ",
                                 "HOLDUP MIGHT BE WRONG. THE COLUMN DIAMETER MIGHT BE TOO SMALL."}},
    {17, 2804, "BRF-92.", {"THE PRESSURE DROP CALCULATION FAILED TO CONVERGE. THE LIQUID HOLDUP IS ",
                           "RESET TO 75% OF THE FREE VOLUME. THE COLUMN DIAMETER MIGHT BE TOO SMALL."}},
    {18, 2805, "BRF-92.", {"THE CALCULATED LIQUID HOLDUP IS INFEASIBLE, AND IS RESET TO 75% OF THE ",
                           "FREE VOLUME. THE COLUMN DIAMETER MIGHT BE TOO SMALL."}},
    {19, 2806, "BILLET-93.", {"THE CALCULATED LIQUID HOLDUP IS INFEASIBLE, AND IS RESET TO 75% OF THE ",
                              "FREE VOLUME. THE COLUMN DIAMETER MIGHT BE TOO SMALL."}},
    {20, 2807, "RASCHIG.", {"THE CALCULATED LIQUID HOLDUP IS INFEASIBLE, AND IS RESET TO 75% OF THE ",
                            "FREE VOLUME. THE COLUMN DIAMETER MIGHT BE TOO SMALL."}},
    {21, 2808, "BENNETT-83.", {"ALPHA IS GREATER THAN 1 AND IS RESET TO 0.99."}},
    {22, 2809, "BENNETT-83.", {"ALPHA IS CLOSE TO ZERO AND IS RESET TO 0.01."}},
    {23, 2810, "STICHLMAIR78.", {"THE CALCULATED F-FACTOR IS INFEASIBLE AND IS RESET TO 90% OF THE ",
                                 "MAXIMUM F-FACTOR. THE COLUMN DIAMETER MIGHT BE TOO SMALL."}},
    {24, 2811, "STICHLMAIR78.", {"ALPHA IS CLOSE TO ZERO AND IS RESET TO 0.01. THE COLUMN DIAMETER ",
                                 "MIGHT BE TOO SMALL."}},
    {25, 5900, nullptr, {"THE CALCULATED DIFFUSIVITY IS NEGATIVE."}},
    {26, 6000, nullptr, {"THE CALCULATED THERMAL CONDUCTIVITY IS NEGATIVE."}},
    {corerr::TU_FLOOR, 2706, nullptr,
     {"AICHE-58 OR TRAY CODE 91/92. THE F-FACTOR TERM DROVE A ",
      "TRANSFER-UNIT BRACKET TO ZERO OR BELOW; IT IS RESET TO 10% OF ITS ",
      "LOAD-INDEPENDENT PART. THE COLUMN DIAMETER MIGHT BE TOO SMALL."}},
};

}  // namespace

void vtslv_results(VtDriverArgs& d, bool unsolvable) {
  const Counts n{TPSR_RD3X1.i(rd3x1::NC), TPSR_RD3X1.i(rd3x1::NENTRY), TPSR_RD3X1.i(rd3x1::NSTG),
                 TPSR_RD3X1.i(rd3x1::NSTGD), KDXR_RDNSLD.i(words::NCTOT)};
  if (n.nc < 1 || n.ns < 1 || !d.x || !d.y || !d.lflow || !d.vflow) return;
  const VtArrays at{d};
  const RMat x(d.x, n.nc, n.ns), y(d.y, n.nc, n.ns);
  const RVec l(d.lflow, n.ns), v(d.vflow, n.ns);
  const Routing lr = routing(at, n.ns, rdwork::OUT1_START, rdwork::OUT1_TO, rdwork::OUT1_FRAC),
                vr = routing(at, n.ns, rdwork::OUTV_START, rdwork::OUTV_TO, rdwork::OUTV_FRAC);
  normalise(n, x, y);
  equilibrium_temperatures(n, at, d);
  if (lr.ptr.size() && vr.ptr.size()) {
    draws_and_component_flows(n, at, l, v, x, y, lr, vr);
    routed_flows(n, at, l, v, lr, vr);
  }
  copies(n, at, x, lr, vr, unsolvable);
}

void vtslv_keep_state(IVec intv, bool reusable) {
  VTF_VTPRNT.i(vtprnt::REUSE) = reusable ? 2 : 1;
  const Int at = VT_VTIDX1.i(vtidx1::STATE);
  const Int words = 16;
  if (at >= 1 && at + 15 <= intv.size()) DMS_COPY(&VTF_VTPRNT.data()->i, &intv(at), &words);
}

void vtslv_clear_resets() {
  for (int w = 1; w <= 24; ++w) VT_CORERR.i(w) = 0;
  VT_CORERR.i(corerr::TU_FLOOR) = 0;
}

void vtslv_reset_warnings(bool eo) {
  for (const ResetText& r : kResets) {
    if (VT_CORERR.i(r.word) >= 0) continue;
    // The equation-oriented pass numbers the two negative-property warnings as its own.
    const Int number = eo && r.word >= 25 && r.word <= 26 ? r.number - 200 : r.number;
    std::vector<std::string> lines;
    if (r.word <= 7) lines.push_back(kIndent + "VARIABLE RESET ENCOUNTERED IN LIQUID MASS TRANSFER CORRELATION");
    else if (r.word <= 12) lines.push_back(kIndent + "VARIABLE RESET ENCOUNTERED IN VAPOR MASS TRANSFER CORRELATION");
    else if (r.holdup) lines.push_back(kIndent + "VARIABLE RESET ENCOUNTERED IN HOLDUP CORRELATION " + r.holdup);
    else if (r.word == corerr::TU_FLOOR)
      lines.push_back(kIndent + "VARIABLE RESET ENCOUNTERED IN TRAY MASS TRANSFER CORRELATION");
    for (const char* t : r.lines) lines.push_back(kIndent + t);
    message(name8(eo ? "RD3SLN" : "VTRD3SLV"), 2, number, block_level(), lines);
  }
}

void VTSLNH(Int mode, IVec intv, RVec realv) {
  const auto place = [](Int pos, Int n, Int len) { return pos >= 1 && pos + n - 1 <= len; };
  const bool save = mode == 1;
  // One word between the block's vectors and its record, in the direction of the mode.
  const auto keep = [save](auto& block, auto& record) { save ? void(block = record) : void(record = block); };
  const Int p = VT_VTIDX1.i(vtidx1::SCALING_SAVE), r = VT_VTIDX1.i(vtidx1::SOLVER_SAVE), q = VT_VTIDX1.i(vtidx1::STATE);
  static constexpr int kRea4[8] = {5, 15, 3, 4, 18, 6, 16, 17};
  if (place(p, 17, realv.size())) {
    for (int k = 1; k <= 9; ++k) keep(realv(p + k - 1), VTF_VTSCAL.r(k));
    for (int k = 0; k < 8; ++k) keep(realv(p + 9 + k), DU_RDREA4.r(kRea4[k]));
  }
  if (place(r, 3, realv.size())) {
    keep(realv(r), DU_RDREA4.r(13));
    keep(realv(r + 1), DU_RDREA4.r(14));
    keep(realv(r + 2), VT_PSPIDX.r(pspidx::PBOT));
  }
  if (place(q, 18, intv.size())) {
    keep(intv(q + 16), VT_VTGPAR.i(vtgpar::XTRANS));
    keep(intv(q + 17), VT_VTGPAR.i(vtgpar::YTRANS));
  }
}

void vtslv_reaction_lists(VtDriverArgs& d) {
  const VtArrays at{d};
  const Int ns = TPSR_RD3X1.i(rd3x1::NENTRY);
  const IVec a = at.in(VT_VTIDX1.i(vtidx1::HOLD_L_BASIS), ns), b = at.in(VT_VTIDX1.i(vtidx1::HOLD_V_BASIS), ns);
  const IVec sa = at.iwk(KDXR_RDREAC.i(rdreac::HBASL), ns), sb = at.iwk(KDXR_RDREAC.i(rdreac::HBASV), ns);
  if (a.size() && sa.size())
    for (Int k = 1; k <= ns; ++k) a(k) = sa(k);
  if (b.size() && sb.size())
    for (Int k = 1; k <= ns; ++k) b(k) = sb(k);
}

}  // namespace kdx
