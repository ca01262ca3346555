// PRPCHM (see prpchm.h). The stage's chemistry block B (ZMTH_PPSCLR word 61) holds the saved
// value of species m at B + m - 1 and its log mole fraction at B + NCOMP + m - 1; the species list
// Q (word 62) gives their component numbers; word 58 holds R, species moles per apparent liquid
// mole. The loop's layout and base R live in KDXR_KOLIXT and KDXR_KOLRXT.
#include "src/newton2p/prpchm.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/numerics/records.h"
#include "engine/ppstub/records.h"
#include "engine/props/chemstate.h"
#include "engine/props/kept.h"
#include "engine/props/ppmon.h"
#include "engine/uu/uu.h"
#include "src/records/electrolyte.h"
#include "src/records/records.h"
#include "src/shared/store.h"

namespace kdx {
namespace {

// A fraction of exactly zero has no logarithm; the saved state holds this instead.
constexpr Real kLogZero = -120.0;

struct Loop {
  Int n = 0, ncomp = 0, b = 0, q = 0;
  RVec rw;
  IVec iw;
  Int species(Int m) const { return plex(q + m - 1).i; }
  Real& value(Int m) const { return plex(b + m - 1).r; }
  Real& lnx(Int m) const { return plex(b + ncomp + m - 1).r; }
};

// Step 1: the layout, the base R and the base state kept in the work areas.
void first_call(const Loop& s, Int* rec) {
  const Int n = s.n;
  for (int w = 3; w <= 5; ++w) KDXR_KOLIXT.i(w) = (w - 3) * n;
  for (int w = 6; w <= 9; ++w) KDXR_KOLIXT.i(w) = (w - 6) * n;
  KDXR_KOLRXT.r(1) = ZMTH_PPSCLR.r(58);
  for (Int m = 1; m <= n; ++m) {
    s.rw(m) = s.value(m);
    s.rw(n + m) = s.lnx(m);
    s.rw(2 * n + m) = std::exp(s.rw(n + m));
  }
  Int nn = n;
  PPUTL_FINSUP(rec, &nn, n > 0 ? &plex(s.q).i : nullptr, n > 0 ? &s.rw(2 * n + 1) : nullptr, &KDXR_KOLIXT.i(1),
               &KDXR_KOLIXT.i(2), n > 0 ? &s.iw(1) : nullptr, n > 0 ? &s.iw(n + 1) : nullptr);
  PPUTL_PPCHEM(rec, &s.iw(2 * n + 1));
}

// Step 2: the base state back.
void restore(const Loop& s) {
  PPSTUB_IXTSAV.i(1) = 0;
  for (Int m = 1; m <= s.n; ++m) {
    s.value(m) = s.rw(m);
    s.lnx(m) = s.rw(s.n + m);
  }
  ZMTH_PPSCLR.r(58) = KDXR_KOLRXT.r(1);
  // Nothing in the model sets this handle: freeing it releases nothing.
  static Int handle = 0;
  DMS_ATFREE(&handle);
}

// Step 3: the state of the perturbed liquid and its species values.
void perturb(const Loop& s, Real t, Real p, Int* rec, Int c, Real l, Real d) {
  const Int n = s.n;
  const Real r0 = KDXR_KOLRXT.r(1);
  // a. Species fractions shrink by A; R follows the added moles.
  const Real a = r0 * l / (d + r0 * l);
  ZMTH_PPSCLR.r(58) = (d + r0 * l) / (l + d);
  // b. The evaluation asks for the liquid alone.
  const Int saved6 = rec[5];
  rec[3] = 1, rec[5] = 3;
  // c.
  for (Int m = 1; m <= n; ++m) {
    const Real e = std::exp(s.rw(n + m));
    const Real f = s.species(m) == c ? 1.0 - a * (1.0 - e) : a * e;
    s.rw(2 * n + m) = f;
    s.lnx(m) = f == 0.0 ? kLogZero : std::log(f);
  }
  // d. The state must be solved again unless the perturbed component is an ion of the list or
  // takes no part in the chemistry.
  const Int c2 = KDXR_KOLIXT.i(2);
  bool ion = false;
  for (Int k = 1; k <= c2; ++k) ion = ion || s.species(s.iw(n + k)) == c;
  PPSTUB_IXTSAV.i(1) = ion ? 0 : (c >= 1 && c <= s.ncomp && s.iw(2 * n + c) != 1 ? 1 : 0);
  // e.
  std::vector<Real> dphidt(size_t(n) + 1, 0.0);
  Int nn = n, level = UU_KDXRC1.i(uurc1::LEVEL), code = 1, status = 0;
  Real tt = t, pp = p;
  PPMON_FUGL(&tt, &pp, n > 0 ? &s.rw(2 * n + 1) : nullptr, &nn, n > 0 ? &plex(s.q).i : nullptr, rec, &level,
             &code, n > 0 ? &s.rw(3 * n + 1) : nullptr, dphidt.data(), &status);
  // f.
  rec[3] = 0, rec[5] = saved6;
  // g, h.
  for (Int m = 1; m <= n; ++m) {
    const Int item = 24;
    s.value(m) = DMS_GTPRPS(&item, &m);
  }
  if (c2 > 0) {
    Real flag = 0.0;
    DMS_GETGAMUSBASIS(&flag);
    const Int item = flag == 1.0 ? 29 : 280;
    for (Int k = 1; k <= c2; ++k) {
      const Int pos = s.iw(n + k);
      s.value(pos) = DMS_GTPRPS(&item, &pos);
    }
  }
}

}  // namespace

void PRPCHM(const Real& t, const Real& p, Int* rec, const Int& c, const Real& l, const Real& d, const Int& first,
            const Int& mode, Real* rw, Int* iw) {
  if (!UU_STEXTR.on(stextr::EO) || !KDXR_RDELEC.on(3)) return;
  Loop s;
  s.n = std::max<Int>(PPSTUB_IXTSAV.i(2), 0);
  s.ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  s.b = ZMTH_PPSCLR.i(61);
  s.q = ZMTH_PPSCLR.i(62);
  s.rw = RVec(rw, 4 * s.n);
  s.iw = IVec(iw, 2 * s.n + s.ncomp);
  if (first != 0) first_call(s, rec);
  if (mode != 0) {
    restore(s);
    return;
  }
  perturb(s, t, p, rec, c, l, d);
}

StageChemistryWords::StageChemistryWords(Int j, bool derivs)
    : w61_(ZMTH_PPSCLR.i(61)), w62_(ZMTH_PPSCLR.i(62)) {
  ZMTH_PPSCLR.i(62) = UU_RDXTRU.i(2);
  ZMTH_PPSCLR.i(61) = DMS_NCOMP.i(dmsw::NCOMP) * 3 * (j - 1) + UU_RDXTRU.i(3);
  ZMTH_PPSCLR.i(60) = derivs ? 3 : 1;
  PPMON_IGSAVE.i(2) = 1;
}

StageChemistryWords::~StageChemistryWords() {
  ZMTH_PPSCLR.i(60) = 0;
  ZMTH_PPSCLR.i(61) = w61_, ZMTH_PPSCLR.i(62) = w62_;
  PPMON_IGSAVE.i(2) = 0;
}

ChemistryLoop::ChemistryLoop(Real t, Real p, const Int* rec) : t_(t), p_(p) {
  if (rec) std::copy(rec, rec + 6, rec_);
  const Int n = std::max<Int>(PPSTUB_IXTSAV.i(2), 0);
  rw_.assign(size_t(std::max<Int>(4 * n, 1)), 0.0);
  iw_.assign(size_t(std::max<Int>(2 * n + DMS_NCOMP.i(dmsw::NCOMP), 1)), 0);
}

void ChemistryLoop::perturb(Int c, Real l, Real d) {
  l_ = l, d_ = d;
  const Int mode = 0;
  PRPCHM(t_, p_, rec_, c, l, d, first_, mode, rw_.data(), iw_.data());
  first_ = 0;
}

ChemistryLoop::~ChemistryLoop() {
  const Int none = 0, restore = -1;
  PRPCHM(t_, p_, rec_, none, l_, d_, first_, restore, rw_.data(), iw_.data());
}

}  // namespace kdx
