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
#include "engine/dms/given.h"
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

// The column's streams as AGEFF's arguments give them (stage profiles NC wide, feeds LDF wide).
struct AgeffColumn {
  Int nstg, ndec, nc, nfeed, ldf;
  const Real *l, *v, *wl, *lalt, *valt, *x, *y;
  const Int *fl, *fv;
  const Real *ff, *fvf, *fx, *fy;
  const Int *fconv, *fnom, *intv;
  bool alternate;              // flows from the alternative profiles (step 2)
  std::vector<Int> from;       // the stage whose liquid enters each stage from above (step 3)
  const Real* xs(Int j) const { return x + (j - 1) * nc; }
  const Real* ys(Int j) const { return y + (j - 1) * nc; }
  // Entry k of the INTV list whose position INTV word `word` holds (0 without the list).
  Int listed(int word, Int k) const { return intv[word - 1] >= 1 ? intv[intv[word - 1] + k - 2] : 0; }
};

// What enters the stage: the totals and whether a feed brings any of it; the mole fractions go
// into the caller's work vector (vapour 1..NC, liquid NC+1..2NC).
struct Stage {
  Real* in = nullptr;
  Real vin = 0, lin = 0;
  bool fed = false;
  void add(Int nc, bool vapour, Real amount, const Real* comp) {
    Real* part = in + (vapour ? 0 : nc);
    for (Int i = 0; i < nc; ++i) part[i] += amount * comp[i];
  }
};

// Step 3: the stage whose liquid enters each stage from above; a top loop brings the first
// stage's liquid to the entry stage, or the entry stage's to stage 2.
std::vector<Int> liquid_sources(Int nstg, const Int* intv, bool alternate) {
  std::vector<Int> from(size_t(nstg) + 1);
  for (Int k = 1; k <= nstg; ++k) from[size_t(k)] = k - 1;
  const Int w6 = TPSR_RD3X1.i(rd3x1::NENTRY);
  if (alternate && PXDN_RDR3X4.on(rdr3x4::TOP_LOOP)) {
    if (intv[40 - 1] != 0 && w6 >= 1 && w6 <= nstg) from[size_t(w6)] = 1;
    if (intv[40 - 1] == 0 && nstg >= 2) from[2] = w6;
  }
  return from;
}

// Step 6: the damping of the efficiencies' move, from INTV's damping code.
Real efficiency_damping(const Int* intv) {
  const Int dc = intv[intv::DAMPING - 1];
  return dc == 0 ? 1.0 : dc == 1 ? 0.5 : dc == 2 ? 0.25 : 0.125;
}

// Step 7.2: the vapour and liquid parts of the feeds to stage j.
void feeds_in(Stage& s, const AgeffColumn& c, Int j) {
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  for (Int k = 1; k <= c.nfeed; ++k) {
    const Real vf = c.fvf[k - 1], flow = c.ff[k - 1];
    const Real* xk = c.fx + (k - 1) * c.ldf;
    const Real* yk = c.fy + (k - 1) * c.ldf;
    if (c.fv[k - 1] == j && vf > floor && (c.fconv[k - 1] == 2 || c.fconv[k - 1] == 5 || c.fnom[k - 1] != 1)) {
      s.vin += flow * vf;
      s.add(c.nc, true, flow * vf, yk);
      s.fed = true;
    }
    if (c.fl[k - 1] == j && std::fabs(1.0 - vf) > floor && c.fnom[k - 1] != c.nstg + 1) {
      const Real amount = flow * (1.0 - vf);
      Real z = 0;
      for (Int i = 0; i < c.nc; ++i) z += xk[i];
      s.add(c.nc, false, amount, xk);
      s.lin += amount * z;
      s.fed = true;
    }
  }
}

// The stage a pumparound's vapour part (or liquid part) returns to. A return without a
// convention (a thermosyphon reboiler given none) puts its vapour on its stage, as the column's
// equations do.
Int return_stage(const AgeffColumn& c, Int i, bool vapour) {
  const Int ret = c.listed(803, i);
  if (!vapour) return ret;
  const Int vret = c.listed(819, i), conv = c.listed(804, i);
  return vret >= 1 && vret <= c.nstg                      ? vret
         : conv == 1                                     ? ret - 1
         : conv == 2 || !dms::given(conv)                ? ret
                                                         : 0;
}

// Steps 7.3 and 7.5: the vapour (or liquid) parts of the pumparound returns to stage j, counted
// when their flow is given.
void returns_in(Stage& s, const AgeffColumn& c, Int j, bool vapour) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int w5 = TPSR_RD3X1.i(rd3x1::NSTGD);
  const Int n = TPSR_RDR3X1.i(vapour ? rdr3x1::NPA : rdr3x1::PUMPAROUNDS);
  for (Int i = 1; i <= n; ++i) {
    const Int pos = w5 + i;
    const Real flow = (vapour ? c.v : c.l)[pos - 1];
    if (!(dms::positive_below_marker(flow, miss)) || return_stage(c, i, vapour) != j) continue;
    (vapour ? s.vin : s.lin) += flow;
    s.add(c.nc, vapour, flow, vapour ? c.ys(pos) : c.xs(pos));
  }
}

// Steps 7.3-7.4: the vapour parts of the pumparound returns to stage j and the vapour from below,
// then the entering vapour's mole fractions.
void vapour_in(Stage& s, const AgeffColumn& c, Int j) {
  returns_in(s, c, j, true);
  if (j < c.nstg) {
    Real flow = c.alternate ? c.valt[j] : c.v[j];
    if (j == c.nstg - 1 && KDXR_RDLTRB.on(1)) flow = c.v[c.nstg + c.ndec + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS)];
    s.vin += flow;
    s.add(c.nc, true, flow, c.ys(j + 1));
  }
  if (s.vin != 0.0)
    for (Int i = 0; i < c.nc; ++i) s.in[i] /= s.vin;
}

// Steps 7.5-7.6: the liquid parts of the pumparound returns to stage j and the liquid from above,
// then the entering liquid's mole fractions.
void liquid_in(Stage& s, const AgeffColumn& c, Int j) {
  returns_in(s, c, j, false);
  if (j > 1) {
    const Int src = c.from[size_t(j)];
    if (src >= 1) {
      const Real flow = c.alternate ? c.lalt[src - 1] : c.l[src - 1];
      if (flow > 0.0) {
        s.lin += flow;
        s.add(c.nc, false, flow, c.xs(src));
      }
    }
  }
  if (s.lin != 0.0)
    for (Int i = 0; i < c.nc; ++i) s.in[c.nc + i] /= s.lin;
}

// Steps 7.7-7.8: the stage's leaving streams and its section's parameters to the efficiency
// library, which answers the pair (hydrogen sulphide, carbon dioxide) from the stage's current
// values (0.8 and 0.2 for a component the column does not hold).
void library_answer(const Stage& s, const AgeffColumn& c, Int j, Int kind, Int section, const Int* idx,
                    const Int* opt, const Real* t, const Real* p, const Real* realv, const Real* ej, Int ph2s,
                    Int pco2, Real pair[2]) {
  const Real lout = c.l[j - 1] + (!c.alternate && j < c.nstg ? c.wl[j - 1] : 0.0), vout = c.v[j - 1];
  Int irec[20];
  Real rrec[30], arr1[30] = {}, arr2[30] = {};
  Word word{};
  const Int feedflag = s.fed ? 1 : 0;
  AGPARM(j, kind, section, c.intv, realv, &word, irec, rrec, arr1, arr2, feedflag, c.nstg);
  pair[0] = ph2s ? ej[ph2s - 1] : 0.8, pair[1] = pco2 ? ej[pco2 - 1] : 0.2;
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP), one = 1, nc = c.nc;
  Int flag = 1, status = 0;
  EFF_CALC(&j, opt + 6 * (j - 1), &ncomp, &nc, idx, &t[j - 1], &p[j - 1], c.xs(j), c.ys(j), &lout, &vout,
           s.in + nc, s.in, &s.lin, &s.vin, &word, irec, rrec, arr1, arr2, &one, &flag, pair, &status);
}

// Step 7.9: carbon dioxide, then hydrogen sulphide, each moved towards its answer by at most 0.1,
// damped; the squared changes summed and counted for the root-mean-square change.
void move_efficiencies(Real* ej, Int pco2, Int ph2s, const Real pair[2], Real damp, Real& sum, Int& count) {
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

// Step 9: the efficiencies of carbon dioxide and hydrogen sulphide on the history file, ten
// stages a line.
void trace_efficiencies(const Real* e, Int nstg, Int nc, Int pco2, Int ph2s) {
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

}  // namespace

bool acid_gas_rate_based() { return VT_VTMODE.i(words::VTCALC) >= 2 && VT_VTMODE.i(words::VTACTV) == 1; }

bool acid_gas_alternate_flows() {
  return TPSR_RDR3X1.i(rdr3x1::NPA) > 0 || PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) || KDXR_RDLTDR.on(1) ||
         acid_gas_rate_based();
}

AcidGasReading::AcidGasReading(Int nstg, Int nc, Int cond, Int exswitch, const Word& react, Real exreal, Real addl,
                               Real* x, Real* exvec, Real* l)
    : nstg_(nstg), nc_(nc), x_(x), exvec_(exvec), l_(l),
      exchange_((((cond == 1 || cond == 4) && exswitch != 0) || on(react)) && dms::given(exreal)),
      lbottom_(0.0) {
  if (exchange_) VSWAP(nc_, reinterpret_cast<Word*>(x_), reinterpret_cast<Word*>(exvec_));
  lbottom_ = l_[nstg_ - 1];
  if (!KDXR_RDREA1.on(words::LNEWTN) && addl > DMS_RGLOB.r(dmsw::FLOOR) && UU_KDXC17.i(10) == 0)
    l_[nstg_ - 1] += addl;
}

AcidGasReading::~AcidGasReading() {
  l_[nstg_ - 1] = lbottom_;
  if (exchange_) VSWAP(nc_, reinterpret_cast<Word*>(x_), reinterpret_cast<Word*>(exvec_));
}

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
  const bool alternate = acid_gas_alternate_flows();  // 2
  const AgeffColumn c{.nstg = nstg, .ndec = ndec, .nc = nc, .nfeed = nfeed, .ldf = ldf, .l = l, .v = v, .wl = wl,
                      .lalt = lalt, .valt = valt, .x = x, .y = y, .fl = fl, .fv = fv, .ff = ff, .fvf = fvf,
                      .fx = fx, .fy = fy, .fconv = fconv, .fnom = fnom, .intv = intv, .alternate = alternate,
                      .from = liquid_sources(nstg, intv, alternate)};  // 3
  // Steps 4 and 5: the stage-1 exchange and the bottom-liquid addition, undone in step 8 (when the
  // reading goes).
  const AcidGasReading reading(nstg, nc, cond, exswitch, react, exreal, addl, x, exvec, l);
  const Real damp = efficiency_damping(intv);  // 6
  // Step 7.
  Real sum = 0.0;
  Int count = 0;
  for (Int j = 1; j <= nstg; ++j) {
    if (kinds[j - 1] == 0 || sections[j - 1] == 0) continue;
    Stage s{.in = work};
    std::fill(s.in, s.in + 2 * nc, 0.0);
    feeds_in(s, c, j);
    vapour_in(s, c, j);
    liquid_in(s, c, j);
    Real* ej = e + (j - 1) * nc;
    Real pair[2];
    library_answer(s, c, j, kinds[j - 1], sections[j - 1], idx, opt, t, p, realv, ej, ph2s, pco2, pair);
    move_efficiencies(ej, pco2, ph2s, pair, damp, sum, count);
  }
  // Step 8 (the exchange and the addition are undone with the reading).
  if (count > 0) rms = std::sqrt(sum / Real(count));
  if (trace > 4) trace_efficiencies(e, nstg, nc, pco2, ph2s);  // 9
}

}  // namespace kdx
