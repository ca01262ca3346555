// UDL3ZV: the volumetric data of the column's equipment (condenser, reflux pump, reboiler,
// reboiler pump, accumulator, interstage heaters, decanters) appended to the engine's equipment
// data array from the converged profiles.
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/llex/records.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "src/shared/input_lists.h"
#include "src/shared/message.h"
#include "src/sizing/sizing.h"
#include "core/intv_words.h"

namespace kdx {
namespace {

// Builds the equipment records of a column from its stage profiles and writes them to the caller's
// array. UDL3ZV loads the shared profiles and settings into one Equipment, then passes it to a
// routine per kind of item. Molar volumes come from the property monitor, and flows and densities
// are derived from them. The condenser, reboiler, their pumps and the accumulator have fixed
// places after the incoming count, while heaters and decanters are appended behind them, so the
// running count must already stand past the fixed block when those two run.
struct Equipment {
  const Real *t, *p, *l, *l1, *l2, *v, *x, *x1, *x2, *y, *q, *ld, *d1, *d2;
  IVec intv;
  RVec realv;
  Int nstg, ncc;
  Int* ids;
  RVec out;
  Int used;
  Int* pr;
  Int level, key, nphase, fwm, wpos, k2;
  Real rmiss = DMS_RGLOB.r(dmsw::RMISS);

  Real T(Int k) const { return t[k - 1]; }
  Real P(Int k) const { return p[k - 1]; }
  Real L(Int k) const { return l[k - 1]; }
  Real L1(Int k) const { return l1[k - 1]; }
  Real L2(Int k) const { return l2[k - 1]; }
  // Compositions lie stage by stage, ncc values each: with ncc = 5, stage 3 starts at offset 10.
  const Real* X(const Real* c, Int k) const { return c + (k - 1) * ncc; }
  // Each stage record is six words long. Records for the second liquid use the same layout, k2
  // stages further on.
  const Int* PR(Int k) const { return pr + 6 * (k - 1); }

  Real voll(Int k, const Real* comp, const Int* rec) const {
    Real vm = 0.0, dv = 0.0;
    Int code = 1, st = 0, n = ncc;
    PPMON_VOLL(&t[k - 1], &p[k - 1], comp, &n, ids, rec, &level, &code, &vm, &dv, &st);
    return vm;
  }
  Real volv(Int k) const {
    Real vm = 0.0, dv = 0.0;
    Int code = 1, st = 0, n = ncc;
    PPMON_VOLV(&t[k - 1], &p[k - 1], X(y, k), &n, ids, PR(k), &level, &code, &vm, &dv, &st);
    return vm;
  }
  // Pure water at stage k, with the record read from the stage record's fifth word.
  Real water(Int k) const {
    const Real one = 1.0;
    Real vm = 0.0, dv = 0.0;
    Int code = 1, st = 0, n = 1;
    // A water position outside 1..ncc gives component id 0 instead of reading beyond ids.
    const Int id = (wpos >= 1 && wpos <= ncc) ? ids[wpos - 1] : 0;
    PPMON_VOLL(&t[k - 1], &p[k - 1], &one, &n, &id, PR(k) + 4, &level, &code, &vm, &dv, &st);
    return vm;
  }
  Real mw(const Real* comp, Int k) const {
    Int n = ncc;
    return PPUTL_AVEMW(&n, ids, X(comp, k));
  }
  // The second liquid's molar volume at stage k: its own, or pure water's in free-water mode.
  Real second_liquid(Int k) const { return fwm == 1 ? water(k) : voll(k, X(x2, k), PR(k + k2)); }
  // A ratio whose divisor is zero (no flow, no volume) has no value.
  Real ratio(Real a, Real b) const { return b != 0.0 ? a / b : rmiss; }
};

// A record of the array at positions from `at` on; the trace follows it at message level 5.
// One that would pass the end of the array is not written, and answers false.
bool put_equipment(Equipment& e, Int at, const std::vector<Real>& rec, const char* banner) {
  // Positions are 1-based and the last one is inclusive: an 8-word record at 33 needs an array of
  // at least 40. The test comes before the first write, so a refused record leaves the array
  // untouched.
  if (at < 1 || at + static_cast<Int>(rec.size()) - 1 > e.out.size()) return false;
  for (size_t k = 0; k < rec.size(); ++k) e.out(at + static_cast<Int>(k)) = rec[k];
  if (e.level >= 5) {
    history(std::string(6, ' ') + banner);
    std::string line(6, ' ');
    for (Real w : rec) line += fmt::G(w, 12, 5);
    history(line);
  }
  return true;
}

// The liquid to the reflux pump: its molar volume VM and its volume flow F.
void reflux_liquid(const Equipment& e, Real& vm, Real& f) {
  if (e.nphase == 3) {
    const Real v1 = e.voll(1, e.X(e.x1, 1), e.PR(1)), v2 = e.second_liquid(1);
    // In three-phase mode L, L1 and L2 still contain the side draws, so these come off first. Net
    // flows of 6 and 4 with molar volumes 2 and 1 give vm = 16/10 = 1.6 and f = 16.
    const Real net = e.L(1) - e.ld[0];
    vm = e.ratio((e.L1(1) - e.d1[0]) * v1 + (e.L2(1) - e.d2[0]) * v2, net);
    f = dms::not_marker(vm, e.rmiss) ? vm * net : e.rmiss;
    return;
  }
  vm = e.voll(1, e.X(e.x, 1), e.PR(1));
  f = vm * e.L(1);
  const Real w = e.realv(90);
  if (e.fwm == 1 && !(w == 0.0)) {
    const Real vw = e.water(1);
    // Word 90 is a water flow on top of L. The mean must be formed while vm is still the organic
    // liquid's volume: L = 10, vm = 2, w = 5, vw = 1 give 25/15, and f goes from 20 to 25.
    vm = e.ratio(vm * e.L(1) + vw * w, e.L(1) + w);
    f += vw * w;
  }
}

void condenser(Equipment& e, Int b0) {
  put_equipment(e, b0 + 1, {0.0, 1.0, e.T(2), e.T(1), e.P(1), e.q[0]}, "** CONDENSER **");
  Real vm = 0.0, f = 0.0;
  reflux_liquid(e, vm, f);
  put_equipment(e, b0 + 7, {0.0, 1.0, e.P(1), e.P(2), f, dms::not_marker(vm, e.rmiss) ? e.ratio(e.mw(e.x, 1), vm) : e.rmiss},
                "** CONDENSER REFLUX PUMP **");
}

void reboiler(Equipment& e, Int b0) {
  const Int n = e.nstg;
  // Despite its name, this value serves as a pressure: it fills the pressure place of the reboiler
  // record and is the pump's second pressure. Whether it is given also selects the liquid pumped,
  // from stage n if so, otherwise from stage n - 1.
  const Real circ = e.realv(106);
  const bool given = dms::not_marker(circ, e.rmiss);
  if (!given)
    put_equipment(e, b0 + 13, {0.0, -Real(n), e.T(n - 1), e.T(n), e.P(n), e.q[n - 1]}, "** REBOILER **");
  else
    put_equipment(e, b0 + 13, {0.0, -Real(n), e.T(n), e.realv(107), circ, e.q[n - 1]}, "** REBOILER **");
  Real vm = 0.0, f = 0.0, pa = 0.0, pb = 0.0, mw = 0.0;
  if (!given) {
    const Int s = n - 1;
    pa = e.P(n - 1), pb = e.P(n);
    if (e.nphase == 3) {
      const Real v1 = e.voll(s, e.X(e.x1, s), e.PR(s)), v2 = e.second_liquid(s);
      const Real net = e.L(s) - e.ld[s - 1];
      vm = e.ratio((e.L1(s) - e.d1[s - 1]) * v1 + (e.L2(s) - e.d2[s - 1]) * v2, net);
      f = dms::not_marker(vm, e.rmiss) ? vm * net : e.rmiss;
    } else {
      vm = e.voll(s, e.X(e.x, s), e.PR(s));
      f = vm * e.L(s);
    }
    mw = e.mw(e.x, s);
  } else {
    pa = e.P(n), pb = circ;
    if (e.nphase == 3) {
      const Real v1 = e.voll(n, e.X(e.x1, n), e.PR(n)), v2 = e.second_liquid(n);
      vm = e.ratio(v1 * e.L1(n) + v2 * e.L2(n), e.L(n));
    } else {
      vm = e.voll(n, e.X(e.x, n), e.PR(n));
    }
    // The molar flow here is word 109, not the stage's liquid flow; vm only converts it to volume.
    f = dms::not_marker(vm, e.rmiss) ? e.realv(109) * vm : e.rmiss;
    mw = e.mw(e.x, n);
  }
  put_equipment(e, b0 + 19, {0.0, -Real(n), pa, pb, f, dms::not_marker(vm, e.rmiss) ? e.ratio(mw, vm) : e.rmiss},
                "** REBOILER PUMP **");
}

void accumulator(Equipment& e, Int b0) {
  const Real vv = e.volv(1);
  Real vm = 0.0, f = 0.0;
  if (e.nphase == 3) {
    const Real v1 = e.voll(1, e.X(e.x1, 1), e.PR(1)), v2 = e.second_liquid(1);
    vm = e.ratio(v1 * e.L1(1) + v2 * e.L2(1), e.L(1));
    f = dms::not_marker(vm, e.rmiss) ? e.L(1) * vm : e.rmiss;
  } else {
    vm = e.voll(1, e.X(e.x, 1), e.PR(1));
    // In two-phase mode L excludes the draw, so it is added back to get all the liquid held; the
    // three-phase branch uses L alone because the draw is already in it.
    f = (e.L(1) + e.ld[0]) * vm;
    const Real w90 = e.realv(90), w91 = e.realv(91);
    if (e.fwm != 0 && (!(w90 == 0.0) || !(w91 == 0.0))) {
      const Real w = w90 + w91, vw = e.water(1);
      // Both water words count here, whereas the reflux pump takes word 90 only. As there, vm on
      // the right is still the value without water.
      vm = e.ratio((e.ld[0] + e.L(1)) * vm + vw * w, e.ld[0] + w + e.L(1));
      f += vw * w;
    }
  }
  put_equipment(e, b0 + 25,
                {0.0, 1.0, e.P(1), vv * e.v[0], f, e.ratio(e.mw(e.y, 1), vv),
                 dms::not_marker(vm, e.rmiss) ? e.ratio(e.mw(e.x, 1), vm) : e.rmiss, e.T(1)},
                "** ACUMULATOR **");
}

void heaters(Equipment& e) {
  // The end stages are left out, which also keeps the i - 1 and i + 1 temperature reads inside the
  // profile.
  for (Int i = 2; i <= e.nstg - 1; ++i) {
    const Real q = e.q[i - 1];
    if (q == 0.0) continue;
    const std::vector<Real> rec{0.0, Real(i), e.P(i), e.P(i), q < 0.0 ? e.T(i + 1) : e.T(i - 1), e.T(i), e.rmiss,
                                e.rmiss, q};
    // The count moves only when the record was written, so there are no gaps. With 32 words used
    // of 40, a 9-word heater is refused but an 8-word decanter still fits.
    if (put_equipment(e, e.used + 1, rec, "** INTERSTAGED HEATERS **")) e.used += 9;
  }
}

void decanters(Equipment& e) {
  const Int nd = e.intv(intv::DEC_COUNT);
  if (nd < 1 || !dms::given(nd)) return;
  for (Int d = 1; d <= nd; ++d) {
    // DEC_STAGES holds a position within intv, not a stage: if it holds 40, decanter 2 reads its
    // stage from word 41.
    const Int m = e.intv(e.intv(intv::DEC_STAGES) + d - 1);
    if (m < 1 || m > e.nstg) continue;
    // b1 is the first liquid's share of the total, 3 of 4 giving 0.75; a stage without liquid
    // counts as all first liquid, which avoids dividing by zero.
    const Real zero = 0.0, one = 1.0, b1 = e.L(m) != 0.0 ? e.L1(m) / e.L(m) : 1.0;
    Real vd = 0.0;
    Int st = 0, n = e.ncc;
    PPMON_VOLC(&e.t[m - 1], &e.p[m - 1], &zero, &one, &b1, &zero, &n, e.X(e.y, m), e.X(e.x, m), &st, e.X(e.x1, m),
               e.X(e.x2, m), e.ids, e.PR(m), &e.level, &vd);
    const std::vector<Real> rec{0.0, Real(m), e.P(m), 0.0, vd, e.rmiss, e.ratio(e.L(m) * e.mw(e.x, m), vd), e.T(m)};
    if (put_equipment(e, e.used + 1, rec, "** DECANTERS **")) e.used += 8;
  }
}

}  // namespace

void UDL3ZV(Real* t, Real* p, Real* l, Real* l1, Real* l2, Real* v, Real* x, Real* x1, Real* x2, Real* y, Real* q,
            bool& condenser_on, bool& reboiler_on, IVec intv, RVec realv, Int& nstg, Int& ncc, Int* ids, RVec equip,
            Int& used, Int* pr, Int& level, Int& key, Real* ld, Int& nphase, Real* d1, Real* d2, Int& fwm,
            Word* kdxc13) {
  // These shared property words are set before any volume call below, and word 2 follows the
  // free-water mode.
  PPMON_UPPFWT.i(1) = 0;
  PPMON_UPPFWT.set(2, fwm == 1);
  PPMON_UPPCK.i(24) = 0;
  // The values are matched to the members by position, so the order here must follow the struct's
  // declaration.
  Equipment e{t,    p,     l,     l1,   l2,  v,   x,     x1,   x2,   y,      q,      ld,  d1,
              d2,   intv,  realv, nstg, ncc, ids, equip, used, pr,   level,  key,    nphase, fwm,
              kdxc13 ? kdxc13[0].i : 0, LLEX_RDNBOP.i(1)};
  // The fixed block is 6 + 6 + 6 + 6 + 8 = 32 words. With used = 100 the accumulator takes 125 to
  // 132 and the first heater starts at 133. If the block does not fit, nothing is written and used
  // stays as it came.
  const Int b0 = used;
  // The first five records hold their places whether or not the items exist.
  if (b0 + 32 > equip.size()) return;
  e.used = b0 + 32;
  // Two stages are needed because the condenser and its pump read stage 2 and the reboiler reads
  // stage n - 1; the accumulator needs stage 1 alone.
  if (condenser_on && nstg >= 2) condenser(e, b0);
  if (reboiler_on && nstg >= 2) reboiler(e, b0);
  if (condenser_on && nstg >= 1) accumulator(e, b0);
  heaters(e);
  decanters(e);
  used = e.used;
}

}  // namespace kdx
