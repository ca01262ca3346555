// The column network of the set-up (both set-up drivers): the utility exchangers' records
// (COOLRF over the per-node property-option records, which are the exchangers' utility records),
// and, for a column whose nodes go past its stages, the pumparound tables and node values
// (RDPASU) and the stream lists by node (RDSTRD).
// Inputs: the Setup and Column views (input vectors, work areas), the counts of TPSR_RD3X1 and
// TPSR_RDR3X1, the fresh-start flag and the old stage and node counts (INTV 345, 346).
// The heat losses (INIAR3) and the composition estimates of the input (DU_INITMF) are set here
// too, for the same reason: both set-up drivers place them on the same arrays.
// The pressure segments of the Newton systems' optional pressure unknowns (INIAR4) as well.
// Outputs: the arrays at KDXR_RDCOOL 1-3, KDXR_RDHTLS 1-3, KDXR_RDWRK2 54, 55, 57 and 78 with
// KDXR_RDR3X6 5 and 15 and KDXR_RDIPKD 2, the stage duties, the composition
// profiles; the stage-to-node map (KDXR_WUDL03 63) and no-decanter flags (word 1), the array at
// KDXR_RDWRK2 5, what RDPASU and RDSTRD write. Status: none. Kept state: none.
#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/initmf.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/setup/setup.h"
#include "src/setup/steps.h"
#include "src/shared/setup_arrays.h"

namespace kdx::setup {

namespace {

// A section of the block's input vectors at the position held in word w of KDXR_RDINDX (null
// when the run placed none).
Real* rsec(const Setup& s, int w) {
  const Int at = KDXR_RDINDX.i(w);
  return at >= 1 && at <= s.realv.size() ? &s.realv(at) : nullptr;
}
Int* isec(const Setup& s, int w) {
  const Int at = KDXR_RDINDX.i(w);
  return at >= 1 && at <= s.intv.size() ? &s.intv(at) : nullptr;
}
// A list of INTV at the position INTV word w holds.
const Int* ilist(const Setup& s, Int w) {
  const Int at = s.intv(w);
  return at >= 1 && at <= s.intv.size() ? &s.intv(at) : nullptr;
}
// Arrays of the two work areas at a work-record offset (null when not laid out).
Int* iarea(const Setup& s, Int off) {
  return dms::position_given(off, s.imiss) ? reinterpret_cast<Int*>(s.area1 + (off - 1)) : nullptr;
}
Real* rarea(const Setup& s, Int off) {
  return dms::position_given(off, s.imiss) ? reinterpret_cast<Real*>(s.area2 + (off - 1)) : nullptr;
}

}  // namespace

void utility_exchangers(const Setup& s) {
  // Nothing to clear or fill when the layout gave the exchanger arrays no room.
  if (KDXR_RDCOOL.i(1) < 1 || KDXR_RDCOOL.i(2) < 1 || KDXR_RDCOOL.i(3) < 1) return;
  const Int* records = isec(s, 20);
  const Int nx = s.intv(587);
  if (records == nullptr && dms::position_given(nx, s.imiss)) return;
  COOLRF(records, s.intv, s.realv, reinterpret_cast<Real*>(s.area2), reinterpret_cast<Int*>(s.area1));
}

void heat_losses(const Setup& s) {
  Real* qloss = rarea(s, KDXR_RDHTLS.i(1));
  Real* qa = rarea(s, KDXR_RDHTLS.i(2));
  Real* qb = rarea(s, KDXR_RDHTLS.i(3));
  Real* q = rsec(s, 12);
  if (qloss == nullptr || qa == nullptr || qb == nullptr || q == nullptr) return;
  // The input states the loss for the column as a whole: no sections, no split of its own.
  INIAR3(0, nullptr, nullptr, s.nstg, q, qloss, qa, qb, nullptr, nullptr, s.realv(85), s.miss, s.miss);
  // The equation-oriented mode leaves the shares to the duties it keeps from the pass before; a
  // column the engine asked to set up again has had its duties cleared, and without the shares
  // the open solve found a column that lost no heat between its ends at status 0.
  if (UU_STEXTR.on(stextr::EO) && s.blkctl(26) == -2)
    for (Int j = 0; j < s.nstg; ++j) q[j] += qloss[j];
}

Int composition_estimates(const Setup& s, int first, int section) {
  const Int count = s.intv(first + 3);
  if (!dms::position_given(count, s.imiss)) return 0;
  Int* list = isec(s, 7);
  Real* profile = rsec(s, section);
  const Int* stages = ilist(s, first);
  const Int vat = s.intv(first + 2);
  Int ncomp = DMS_NCOMP.i(dmsw::NCOMP), ncl = s.ncc, nstg = s.nstg, word = s.intv(first + 1);
  if (list == nullptr || profile == nullptr || stages == nullptr || s.intv(first) + count - 1 > s.intv.size() ||
      vat < 1 || vat + count * ncomp - 1 > s.realv.size() || KDXR_RDINDX.i(section) + ncl * nstg - 1 > s.realv.size())
    return count;
  DU_INITMF(&nstg, &ncl, &ncomp, list, &count, stages, &word, &s.realv(vat), profile);
  return count;
}

void section_update_flags(const Setup& s) {
  if (s.intv(35) != 1) return;
  // Rated and sized tray and packed sections: counts and their flag lists.
  for (const auto& [w, flags] : {std::pair{659, 639}, std::pair{525, 516}, std::pair{613, 599}, std::pair{493, 483}}) {
    const Int n = s.intv(w), at = s.intv(flags);
    if (!dms::position_given(n, s.imiss) || at < 1 || at + n - 1 > s.intv.size()) continue;
    for (Int k = 0; k < n; ++k)
      if (dms::is_marker(s.intv(at + k), s.imiss)) s.intv(at + k) = 1;
  }
}

void pressure_segments(const Setup& s, Int nx, const Int* xoff) {
  Int* bnd = iarea(s, KDXR_RDWRK2.i(rdwrk2::PSEC_END));
  Real* dpseg = rarea(s, KDXR_RDWRK2.i(rdwrk2::PSEC_DROP));
  Real* pbnd = rarea(s, KDXR_RDWRK2.i(rdwrk2::PSEC_P));
  Int* segof = iarea(s, KDXR_RDWRK2.i(rdwrk2::PDROP_SEC));
  const Real* p = rsec(s, 9);
  if (bnd == nullptr || dpseg == nullptr || pbnd == nullptr || segof == nullptr || p == nullptr) return;
  auto count = [&](Int w) {
    const Int n = s.intv(w);
    return dms::count_given(n, s.imiss) ? n : Int{0};
  };
  // The pumparounds' extra pressures follow the stages' (and the decanters') in the profile.
  const Int* llist = isec(s, 35);
  const Int nl = llist != nullptr ? std::max<Int>(TPSR_RDR3X1.i(rdr3x1::NPA), 0) : 0;
  const Int nsec = count(1220), npl = count(70);
  // Tray rating, packing rating, tray sizing, packing sizing: count, flags, first and last stages.
  const int words[4][4] = {{21, 64, 62, 63}, {17, 68, 66, 67}, {20, 77, 75, 76}, {16, 80, 78, 79}};
  HydGroup groups[4];
  for (int g = 0; g < 4; ++g) {
    const Int n = KDXR_RDTPSR.i(words[g][0]);
    auto at = [&](int k) -> const Int* {
      const Int pos = KDXR_RDTPSR.i(words[g][k]);
      return pos >= 1 && pos + n - 1 <= s.intv.size() ? &s.intv(pos) : nullptr;
    };
    const Int* flags = at(1);
    const Int* first = at(2);
    const Int* last = at(3);
    const bool placed = n >= 1 && flags != nullptr && first != nullptr && last != nullptr;
    groups[g] = {placed ? n : 0, flags, first, last};
  }
  const Int* plist = npl > 0 ? ilist(s, 68) : nullptr;
  const Int* first = nsec > 0 ? ilist(s, 1217) : nullptr;
  const Int* last = nsec > 0 ? ilist(s, 1218) : nullptr;
  Int nseg = 0, nhyd = 0, used = KDXR_RDIPKD.i(2);
  INIAR4(s.nstg, nx, xoff, nl, llist, plist != nullptr ? npl : 0, plist, first && last ? nsec : 0, first, last,
         KDXR_RDIPKD.i(1), p, nseg, bnd, dpseg, pbnd, groups, nhyd, segof, used);
  KDXR_RDR3X6.i(5) = nseg;
  KDXR_RDR3X6.i(15) = nhyd;
  KDXR_RDIPKD.i(2) = used;
}

void network_set_up(const Setup& s, const Column& c, bool identity_map) {
  const Int nodes = TPSR_RD3X1.i(rd3x1::NENTRY);
  if (identity_map) {
    Int* map = iarea(s, KDXR_WUDL03.i(63));
    Int* flags = iarea(s, KDXR_RDWRK2.i(rdwrk2::KLLOPT));
    for (Int k = 1; map != nullptr && k <= nodes; ++k) map[k - 1] = k;
    for (Int k = 1; flags != nullptr && k <= nodes; ++k) flags[k - 1] = 0;
    // A two-phase column has no decanters: every stage's liquid stays on the column.
    Int* nodec = iarea(s, KDXR_WUDL03.i(1));
    for (Int j = 1; nodec != nullptr && j <= s.nstg; ++j) nodec[j - 1] = -1;
  }
  // Estimates for the pumparound nodes whenever the kept profiles do not already hold them.
  const bool eo_eval = UU_STEXTR.on(stextr::EO);
  const bool estimate = !eo_eval && (KDXR_KDXRC8.on(kdxrc8::NEWCOL) || s.nstg != s.intv(345) || nodes != s.intv(346));
  const Int est = estimate ? -1 : 0, duty = -1;
  auto w2 = [&](int k) { return rarea(s, KDXR_RDWORK.i(k)); };
  auto w1 = [&](int k) { return iarea(s, KDXR_RDWORK.i(k)); };
  RDPASU(rsec(s, 9), rsec(s, 8), w2(rdwork::TREF), rsec(s, 13), rsec(s, 16), rsec(s, 43), rsec(s, 10), rsec(s, 11),
         rsec(s, 42), rsec(s, 12), w2(rdwork::QIN), s.intv, s.realv, isec(s, 90), w2(rdwork::PA_VALUES),
         w1(rdwork::DUTY_GIVEN), s.nmati, est, duty);
  RDSTRD(w1(rdwork::IN1_START), w1(rdwork::IN1_FROM), w1(rdwork::IN1_ENTRY), w1(rdwork::IN2_START),
         w1(rdwork::IN2_FROM), w1(rdwork::IN2_ENTRY), w1(rdwork::INV_START), w1(rdwork::INV_FROM),
         w1(rdwork::INV_ENTRY), w1(rdwork::OUT1_START), w1(rdwork::OUT1_TO), w2(rdwork::OUT1_GIVEN),
         w1(rdwork::OUT2_START), w1(rdwork::OUT2_TO), w2(rdwork::OUT2_GIVEN), w1(rdwork::OUTV_START),
         w1(rdwork::OUTV_TO), w2(rdwork::OUTV_GIVEN), w2(rdwork::W1), w2(rdwork::W2), iarea(s, KDXR_WUDL03.i(1)),
         isec(s, 84), iarea(s, KDXR_RDIBAS.i(5)), w1(rdwork::SD1_BASIS), w1(rdwork::SD2_BASIS),
         iarea(s, KDXR_RDIBAS.i(6)), isec(s, 90), iarea(s, KDXR_WUDL03.i(63)), s.intv, s.realv,
         iarea(s, UU_KDXRC1.i(uurc1::ISCRATCH)), c.nprod, ilist(s, 269), ilist(s, 270));
}

}  // namespace kdx::setup
