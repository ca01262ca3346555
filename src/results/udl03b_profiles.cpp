// UDL03B, profile steps: draw and flow profiles per stage, the chemistry sums, the component
// profiles over the simulation's full component list, the efficiencies and the mass fractions.
//
// In:  the context of udl03b_ctx.h. Out: REALV sections at INTV 222, 223, 109, 112, 2155, 2158,
//      2159, 2162, 73, 384, 1043-1046, 1083, 1477, 1480. Status: none. Kept state: none.
#include <algorithm>

#include "core/intv_words.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "engine/dms/given.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/results/udl03b_ctx.h"
#include "src/results/results.h"
#include "src/shared/weights.h"

namespace kdx::udl03b {

namespace {

// A column solved as a network: its flow profiles are the flows each stage passes on, the top's
// reflux and the bottom's draw at the ends; the flows leaving the stage whole go to Lc and Vc.
void network_flow_profiles(Ctx& c) {
  const Int n = c.nstg, len = std::max(n, TPSR_RD3X1.i(rd3x1::NENTRY));
  for (Int w : {839, 840, 2155, 2158, 2159, 2162})
    if (!c.has_sec(w, w == 839 || w == 840 ? len : n)) return;
  const bool whole = VT_VTMODE.i(words::VTCALC) >= 2;
  for (Int j = 1; j <= n; ++j) {
    const Real lt = j == 1 ? c.L1N(c.cp) : j == n ? c.U(n) : c.L1N(j);
    const Real lc = j == n || whole ? c.L(j) : c.L1(j);
    const Real vt = j == 1 ? c.W(1) : c.VN(j), vc = j == 1 ? c.W(1) : c.V(j);
    c.sec(839, j) = c.sec(2155, j) = lt;
    c.sec(2159, j) = lc;
    c.sec(840, j) = c.sec(2158, j) = vt;
    c.sec(2162, j) = vc;
  }
}

}  // namespace

void draw_and_flow_profiles(Ctx& c) {
  const Int n = c.nstg;
  // The ends' draws where the network takes them: the bottoms at the bottom position (the
  // reboiler's outlet when the bottom stage's product leaves from there).
  if (c.has_sec(222, n))
    for (Int j = 1; j <= n; ++j) c.sec(222, j) = j == 1 ? c.top_draw() : j == n ? c.U(c.bottom_pos()) : c.U(j);
  if (c.has_sec(223, n))
    for (Int j = 1; j <= n; ++j) c.sec(223, j) = j == n ? c.W(c.bottom_pos()) : c.W(j);
  if (c.remap) return network_flow_profiles(c);
  const Int words[6] = {109, 112, 2155, 2158, 2159, 2162};
  for (Int w : words)
    if (!c.has_sec(w, n)) return;
  // A one-stage column has only its bottom row, whose vapour is V(1).
  for (Int j = n == 1 ? n : 1; j <= n; ++j) {
    Real lt = c.L(j) + c.U(j), vt = c.V(j) + c.W(j);
    if (j == 1 && n > 1) vt = c.V(1);
    if (j == n) lt = c.L(n);
    if (n == 1) vt = c.V(1);
    Real lc = lt;
    const Int ts = UU_KDXC17.i(kdxc17::THERMO);
    if (j == n && dms::position_given(ts, c.imiss)) lc = c.L(n) + c.realv(109);
    c.sec(109, j) = lt;
    c.sec(112, j) = vt;
    c.sec(2155, j) = c.L(j);
    c.sec(2158, j) = c.V(j);
    c.sec(2159, j) = lc;
    c.sec(2162, j) = vt;
  }
  if (c.fw && UU_KDXC12.on(2)) {
    c.sec(109, 1) = c.sec(2159, 1) = c.realv(125);
    c.sec(2155, 1) = c.realv(123);
  }
}

// Each pumparound's flow, vapour fraction, temperature, pressure, duty and mass flow, from its
// position's profiles.
void pumparound_results(Ctx& c) {
  const Int npa = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS);
  if (npa < 1) return;
  for (Int w : {107, 108, 109, 112, 113})
    if (!c.has_sec(w, c.nstg + npa)) return;
  for (Int w : {1032, 1034, 1035, 1036, 1037, 1038, 1039})
    if (!c.has_sec(w, npa)) return;
  const Int zero = 0, mode = 0;
  RDL12R(npa, zero, zero, c.intv, c.realv, mode, &c.nc, c.idx);
}

// Section 73 (component flows per stage over all substreams) starts empty; with a chemistry the
// per-stage results of section 358 fill it and their sums over the stages go to section 384,
// which starts empty too: a column calculated again must not add its generation twice.
void chemistry_results(Ctx& c) {
  const Int n = c.nstg, width = c.ncomp;
  if (c.has_sec(intv::GENERATION_BY_STAGE, n * width))
    for (Int k = 1; k <= n * width; ++k) c.sec(intv::GENERATION_BY_STAGE, k) = 0.0;
  if (c.intv(424) == 0) return;
  const Int row = KDXR_RDNSLD.i(words::NCTOT) > 0 ? KDXR_RDNSLD.i(words::NCTOT) : c.nc;
  if (!c.has_sec(intv::GENERATION, n * row) || !c.has_sec(intv::GENERATION_TOTAL, c.ncomp)) return;
  for (Int g = 1; g <= c.ncomp; ++g) c.sec(intv::GENERATION_TOTAL, g) = 0.0;
  // A row's column components and, with solids, those the one substream lists behind them.
  const Int used = c.nc + (KDXR_RDNSLD.i(words::NSOLID) > 0 ? c.list(889, 1) - KDXR_RDNSLD.i(5) : 0);
  for (Int j = 1; j <= n; ++j)
    for (Int i = 1; i <= std::min(used, row); ++i) {
      const Real v = c.sec(intv::GENERATION, (j - 1) * row + i);
      const Int g = i <= c.nc ? c.idx[i - 1] : c.list(116, i);
      c.sec(intv::GENERATION_TOTAL, g) += v;
      if (c.has_sec(intv::GENERATION_BY_STAGE, n * width)) c.sec(intv::GENERATION_BY_STAGE, (j - 1) * width + g) = v;
    }
}

void mass_fractions(const Ctx& c, const Real* comp, Real* out) {
  std::fill(out, out + c.ncomp, 0.0);
  Real total = 0;
  for (Int i = 0; i < c.nc; ++i) total += comp[i] * CMPMW(c.idx[i]);
  if (total <= 0) return;
  for (Int i = 0; i < c.nc; ++i) out[c.idx[i] - 1] = comp[i] * CMPMW(c.idx[i]) / total;
}

void component_profiles(Ctx& c) {
  const Int n = c.nstg, nc = c.nc, ncomp = c.ncomp;
  const Int len = n * nc, full = n * ncomp;
  bool all = true;
  for (Int w : {123, 124, 125, 126}) all = all && c.has_sec(w, len);
  for (Int w : {1043, 1044, 1045, 1046}) all = all && c.has_sec(w, full);
  if (all) {
    auto at = [&](Int w) { return reinterpret_cast<Word*>(&c.sec(w, 1)); };
    COPYIX(n, ncomp, nc, c.idx, at(123), at(124), at(125), at(126), at(1043), at(1044), at(1045), at(1046));
  }
  const Int effw = c.intv(1081);
  if (c.eff && effw >= 1 && c.has_sec(1083, n * effw)) {
    for (Int k = 1; k <= n * effw; ++k) c.sec(1083, k) = c.missing;
    for (Int j = 1; j <= n; ++j)
      for (Int i = 1; i <= nc; ++i)
        if (c.idx[i - 1] <= effw) c.sec(1083, (j - 1) * effw + c.idx[i - 1]) = c.eff[(j - 1) * nc + i - 1];
  }
  for (Int j = 1; j <= n; ++j) {
    if (c.has_sec(1477, full)) mass_fractions(c, c.X(j), &c.sec(1477, (j - 1) * ncomp + 1));
    if (c.has_sec(1480, full)) mass_fractions(c, c.Y(j), &c.sec(1480, (j - 1) * ncomp + 1));
  }
}

}  // namespace kdx::udl03b
