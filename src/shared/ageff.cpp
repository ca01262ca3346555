// AGEFF: carbon dioxide and hydrogen sulphide efficiencies of the stages of rated tray and packed
// sections. For every stage the acid-gas work area marks, the streams entering it (feeds,
// pumparound returns, vapour from below, liquid from above) and leaving it, the stage state and
// its section's parameters go to the efficiency library; each efficiency then moves towards the
// library's answer by at most 0.1, damped by the factor INTV word 13 chooses.
// In:  the 46 arguments (acidgas.h); the acid-gas work area (AGWORK); records KDXR_RDREA1,
//      KDXR_RDLTDR, KDXR_RDLTRB, PXDN_RDR3X4, VT_VTMODE, TPSR_RD3X1, TPSR_RDR3X1, UU_KDXC17 word 10.
// Out: the rows of carbon dioxide and hydrogen sulphide of E on the marked stages; the
//      root-mean-square change of the updated efficiencies; a trace on the history file.
// Status: none (no work area, or neither component on the column list: nothing done).
// Kept state: none. The stage-1 exchange and the bottom-liquid addition are undone on return.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/eff/eff.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/shared/acid_gas_rating.h"
#include "src/records/records.h"
#include "src/shared/acid_gas.h"
#include "src/shared/input_lists.h"
#include "src/shared/message.h"
#include "src/shared/vectors.h"
#include "core/intv_words.h"

namespace kdx {

namespace {

// What enters the stage: the totals and whether a feed brings any of it; the mole fractions go
// into the caller's work vector (vapour 1..NC, liquid NC+1..2NC).
struct Stage {
  Real* in = nullptr;
  Real vin = 0, lin = 0;
  bool fed = false;
};

}  // namespace

void AGEFF(const Int& nstg, const Int& ndec, const Int& nc, const Int& nfeed, const Int* idx, const Int* opt,
           const Int& cond, const Int& trace, const Word*, const Word*, const Real* t, const Word*, const Real* p,
           Real* l, const Real*, const Real*, const Real* v, const Real* wl, const Real*, const Real*, const Word*,
           const Real* lalt, const Real* valt, Real* x, const Real*, const Real*, const Real* y, const Int* fl,
           const Int* fv, const Real* ff, const Real* fvf, const Real* fx, const Real* fy, Real* work,
           const Real& exreal, const Real& addl, const Int& exswitch, Real* exvec, const Word& react, const Int* intv,
           const Real* realv, const Int* fconv, const Int* fnom, const Int& ldf, Real* e, Real& rms) {
  // Step 1.
  rms = 0.0;
  Int first = 0, second = 0;
  AGWORK(0, first, second);
  if (first == 0) return;
  const Int ph2s = AGCOMP("H2S", idx, nc), pco2 = AGCOMP("CO2", idx, nc);
  if (ph2s == 0 && pco2 == 0) return;
  // Stage j's words are the j-th of each half (the area's offsets locate its first words).
  const Int* kinds = &plex(first).i;
  const Int* sections = &plex(second).i;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS), floor = DMS_RGLOB.r(dmsw::FLOOR);
  // Step 2.
  const bool f = TPSR_RDR3X1.i(rdr3x1::NPA) > 0 || PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) || KDXR_RDLTDR.on(1) ||
                 (VT_VTMODE.i(words::VTCALC) >= 2 && VT_VTMODE.i(words::VTACTV) == 1);
  // Step 3: the stage whose liquid enters each stage from above.
  std::vector<Int> from(size_t(nstg) + 1);
  for (Int k = 1; k <= nstg; ++k) from[size_t(k)] = k - 1;
  const Int w6 = TPSR_RD3X1.i(rd3x1::NENTRY);
  if (f && PXDN_RDR3X4.on(rdr3x4::TOP_LOOP)) {
    if (intv[40 - 1] != 0 && w6 >= 1 && w6 <= nstg) from[size_t(w6)] = 1;
    if (intv[40 - 1] == 0 && nstg >= 2) from[2] = w6;
  }
  // Steps 4 and 5.
  const bool exchange = (((cond == 1 || cond == 4) && exswitch != 0) || on(react)) && exreal < miss;
  if (exchange) VSWAP(nc, reinterpret_cast<Word*>(x), reinterpret_cast<Word*>(exvec));
  const Real lbottom = l[nstg - 1];
  if (!KDXR_RDREA1.on(words::LNEWTN) && addl > floor && UU_KDXC17.i(10) == 0) l[nstg - 1] += addl;
  // Step 6.
  const Int dc = intv[intv::DAMPING - 1];
  const Real damp = dc == 0 ? 1.0 : dc == 1 ? 0.5 : dc == 2 ? 0.25 : 0.125;
  // Pumparound returns: flows and mole fractions at positions w5 + i.
  const Int w5 = TPSR_RD3X1.i(rd3x1::NSTGD);
  auto ilist = [&](int word, Int k) { return intv[word - 1] >= 1 ? intv[intv[word - 1] + k - 2] : 0; };
  auto X = [&](Int j) { return x + (j - 1) * nc; };
  auto Y = [&](Int j) { return y + (j - 1) * nc; };
  Real sum = 0.0;
  Int count = 0;
  Stage s;
  s.in = work;
  // Step 7.
  for (Int j = 1; j <= nstg; ++j) {
    if (kinds[j - 1] == 0 || sections[j - 1] == 0) continue;
    std::fill(s.in, s.in + 2 * nc, 0.0);
    s.vin = s.lin = 0.0;
    s.fed = false;
    auto add = [&](bool vapour, Real amount, const Real* comp) {
      Real* part = s.in + (vapour ? 0 : nc);
      for (Int i = 0; i < nc; ++i) part[i] += amount * comp[i];
    };
    // 7.2 feeds.
    for (Int k = 1; k <= nfeed; ++k) {
      const Real vf = fvf[k - 1], flow = ff[k - 1];
      const Real* xk = fx + (k - 1) * ldf;
      const Real* yk = fy + (k - 1) * ldf;
      if (fv[k - 1] == j && vf > floor && (fconv[k - 1] == 2 || fconv[k - 1] == 5 || fnom[k - 1] != 1)) {
        s.vin += flow * vf;
        add(true, flow * vf, yk);
        s.fed = true;
      }
      if (fl[k - 1] == j && std::fabs(1.0 - vf) > floor && fnom[k - 1] != nstg + 1) {
        const Real amount = flow * (1.0 - vf);
        Real z = 0;
        for (Int i = 0; i < nc; ++i) z += xk[i];
        add(false, amount, xk);
        s.lin += amount * z;
        s.fed = true;
      }
    }
    // 7.3 vapour parts of pumparound returns.
    for (Int i = 1; i <= TPSR_RDR3X1.i(rdr3x1::NPA); ++i) {
      const Int pos = w5 + i;
      const Real flow = v[pos - 1];
      if (!(flow > 0.0 && flow < miss)) continue;
      const Int vret = ilist(819, i), ret = ilist(803, i), conv = ilist(804, i);
      // A return without a convention (a thermosyphon reboiler given none) puts its vapour on its
      // stage, as the column's equations do.
      const Int to = vret >= 1 && vret <= nstg                      ? vret
                     : conv == 1                                   ? ret - 1
                     : conv == 2 || conv == input::imiss()         ? ret
                                                                   : 0;
      if (to != j) continue;
      s.vin += flow;
      add(true, flow, Y(pos));
    }
    // 7.4 vapour from below.
    if (j < nstg) {
      Real flow = f ? valt[j] : v[j];
      if (j == nstg - 1 && KDXR_RDLTRB.on(1)) flow = v[nstg + ndec + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS)];
      s.vin += flow;
      add(true, flow, Y(j + 1));
    }
    if (s.vin != 0.0)
      for (Int i = 0; i < nc; ++i) s.in[i] /= s.vin;
    // 7.5 liquid parts of pumparound returns.
    for (Int i = 1; i <= TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS); ++i) {
      const Int pos = w5 + i;
      const Real flow = l[pos - 1];
      if (!(flow > 0.0 && flow < miss) || ilist(803, i) != j) continue;
      s.lin += flow;
      add(false, flow, X(pos));
    }
    // 7.6 liquid from above.
    if (j > 1) {
      const Int src = from[size_t(j)];
      if (src >= 1) {
        const Real flow = f ? lalt[src - 1] : l[src - 1];
        if (flow > 0.0) {
          s.lin += flow;
          add(false, flow, X(src));
        }
      }
    }
    if (s.lin != 0.0)
      for (Int i = 0; i < nc; ++i) s.in[nc + i] /= s.lin;
    // 7.7 leaving streams.
    const Real lout = l[j - 1] + (!f && j < nstg ? wl[j - 1] : 0.0), vout = v[j - 1];
    // 7.8 the section's parameters and the library's answer.
    Int irec[20];
    Real rrec[30], arr1[30] = {}, arr2[30] = {};
    Word word{};
    const Int feedflag = s.fed ? 1 : 0, kind = kinds[j - 1], section = sections[j - 1];
    AGPARM(j, kind, section, intv, realv, &word, irec, rrec, arr1, arr2, feedflag, nstg);
    Real* ej = e + (j - 1) * nc;
    Real pair[2] = {ph2s ? ej[ph2s - 1] : 0.8, pco2 ? ej[pco2 - 1] : 0.2};
    const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP), one = 1;
    Int flag = 1, status = 0;
    EFF_CALC(&j, opt + 6 * (j - 1), &ncomp, &nc, idx, &t[j - 1], &p[j - 1], X(j), Y(j), &lout, &vout, s.in + nc, s.in,
             &s.lin, &s.vin, &word, irec, rrec, arr1, arr2, &one, &flag, pair, &status);
    // 7.9 carbon dioxide, then hydrogen sulphide.
    const Int pos[2] = {pco2, ph2s};
    const Real answer[2] = {pair[1], pair[0]};
    for (int c = 0; c < 2; ++c) {
      if (pos[c] == 0) continue;
      Real& old = ej[pos[c] - 1];
      const Real a = answer[c];
      sum += (a - old) * (a - old);
      ++count;
      old += damp * (std::min(std::max(a, old - 0.1), old + 0.1) - old);
    }
  }
  // Step 8.
  l[nstg - 1] = lbottom;
  if (exchange) VSWAP(nc, reinterpret_cast<Word*>(x), reinterpret_cast<Word*>(exvec));
  if (count > 0) rms = std::sqrt(sum / Real(count));
  // Step 9.
  if (trace <= 4) return;
  const Int pos[2] = {pco2, ph2s};
  const char* label[2] = {"CO2EFF", "H2SEFF"};
  for (int c = 0; c < 2; ++c) {
    if (pos[c] == 0) continue;
    history("");
    std::string line = " " + std::string(label[c]);
    for (Int j = 1; j <= nstg; ++j) {
      if (j > 1 && (j - 1) % 10 == 0) {
        history(line);
        line = fmt::X(7);
      }
      line += fmt::ES(e[(j - 1) * nc + pos[c] - 1], 13, 6);
    }
    history(line);
  }
}

}  // namespace kdx
