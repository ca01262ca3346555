/*
 * Turns base K-values back into stage temperatures, obtains ideal-gas enthalpies and lends out
 * blocks of the data store's scratch region. Enthalpy requests go to a replaceable source first
 * and to the property library when none is set. Scratch and scratch_top share one position word in
 * UU_KDXRC1, so nested Scratch objects must end in reverse order of creation.
 */
#include "src/insideout/simple.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <string>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/props/ppbase.h"
#include "engine/props/pputl.h"
#include "engine/rxn/rxn.h"
#include "engine/uu/uu.h"
#include "core/format.h"
#include "src/shared/message.h"


namespace kdx::insideout {

Real base_k_temperature(Real lnkb, Real a, Real b, Real tstar) {
  const Real t2 = 2.0 * tstar, past = lnkb - std::min(82.893, a - b / t2);
  // Tangent at 2 T*, rewritten to start from T*, hence b/(4 T*) rather than b/(2 T*). With T* =
  // 300, a = 0, b = -6000 the branches meet at ln kb = 10, T = 600; at 11 the tangent gives 660,
  // the hyperbola about 667.
  if (past * b <= 0.0) return tstar + (lnkb - a + 0.5 * b / t2) / (-b / (t2 * t2));
  const Real den = 1.0 / tstar + (lnkb - a) / b;
  return den > 0.0 ? 1.0 / den : std::numeric_limits<Real>::infinity();
}

bool simple_temperature(Real kb, Real a, Real b, Real tstar, Real tprev, bool cap_prev, Real& t) {
  if (b == 0.0 || !(tstar > 0.0) || !(kb > 0.0) || !std::isfinite(kb)) return false;
  const Real lnkb = std::log(kb);
  const Real e = std::exp(std::min(82.893, a - b / (2.0 * tstar)));
  Real tn;
  if (kb < e) {
    const Real den = 1.0 / tstar + (lnkb - a) / b;
    // Past the pole of the hyperbola the model has no temperature; the upper bound takes over.
    tn = den > 0.0 ? 1.0 / den : DMS_RGLOB.r(dmsw::TUPPER);
  } else {
    tn = tstar + (lnkb - a + b / (4.0 * tstar)) / (-b / (4.0 * tstar * tstar));
  }
  if (cap_prev) tn = std::min(tn, tprev + 250.0);
  // The bounds follow the step cap, so TLOWER wins even where tprev + 250 lies below it.
  tn = std::min(tn, DMS_RGLOB.r(dmsw::TUPPER));
  tn = std::max(tn, DMS_RGLOB.r(dmsw::TLOWER));
  // A NaN passes through min and max unchanged and is caught here, before t is written.
  if (!std::isfinite(tn)) return false;
  t = tn;
  return true;
}

namespace {
IdealGasSource g_source = nullptr;

void from_library(Real t, Int ncomp, const Int* ids, const Real* x, Real* h) {
  Int opt1 = UU_KDXRC1.i(uurc1::PLEVEL), opt2 = UU_KDXRC1.i(10), one = 1, zero = 0, status = 0;
  Word w[12] = {};
  Real hmix = 0;
  PPBASE_IDLGAS(&t, x, &ncomp, ids, &opt1, &opt2, &one, &w[0], &w[1], &zero, &w[2], &w[3], h, &w[4], &w[5],
                &w[6], &w[7], &w[8], &hmix, &w[9], &w[10], &w[11], &w[0], &w[1], &status);
}
}  // namespace

IdealGasSource set_ideal_gas_source(IdealGasSource src) {
  IdealGasSource old = g_source;
  g_source = src;
  return old;
}

void ideal_gas(Real t, Int ncomp, const Int* ids, const Real* x, Real* h) {
  if (ncomp <= 0 || ideal_gas_from_test(t, ncomp, ids, h)) return;
  from_library(t, ncomp, ids, x, h);
}

bool ideal_gas_from_test(Real t, Int ncomp, const Int* ids, Real* h) {
  if (!g_source) return false;
  if (ncomp > 0) g_source(t, ncomp, ids, h);
  return true;
}

void electrolyte_basis(Int ncomp, const Int* ids, Real* h) {
  if (ncomp > 0) RXN_HIGADJ(&ncomp, ids, h, h);
}

Scratch::Scratch(Word* dstore) : store_(dstore), saved_(UU_KDXRC1.i(uurc1::SCRATCH)) {}
Scratch::~Scratch() { UU_KDXRC1.i(uurc1::SCRATCH) = saved_; }

bool Scratch::fits(Int n) const {
  const Int pos = std::max<Int>(UU_KDXRC1.i(uurc1::SCRATCH), 1);
  const Int base = DMS_WORK.i(dmsw::RAREA);
  // Without a stated length, the store-wide high-water mark is turned into a count from the
  // region's first word.
  const Int limit =
      DMS_WORK.i(dmsw::RAREA_LEN) > 0 ? DMS_WORK.i(dmsw::RAREA_LEN) : DMS_DMS.i(dmsw::STORE_USED) - base + 1;
  // The block covers words pos to pos + n - 1: from 5, ten words need a limit of at least 14.
  return base > 0 && n >= 0 && pos + n - 1 <= limit;
}

Word* Scratch::take_words(Int n) {
  Int pos = UU_KDXRC1.i(uurc1::SCRATCH);
  if (pos < 1) pos = 1;
  // Region start and position both count from 1, hence the 2: start 101 with position 1 is
  // store_[100].
  Word* w = store_ + (DMS_WORK.i(dmsw::RAREA) + pos - 2);
  std::memset(static_cast<void*>(w), 0, sizeof(Word) * static_cast<size_t>(n > 0 ? n : 0));
  UU_KDXRC1.i(uurc1::SCRATCH) = pos + n;
  return w;
}

RVec Scratch::take(Int n) { return rvec(take_words(n), n); }

// The words are neither reserved nor cleared; the next take starts at this same position.
Real* scratch_top(Int n) {
  (void)n;
  Int pos = UU_KDXRC1.i(uurc1::SCRATCH);
  if (pos < 1) pos = 1;
  return reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) + pos - 2));
}

Real corrector_tolerance() {
  const Real t = UU_KDXRC7.r(8);
  // Zero, negative, NaN and looser settings all fall back to 1e-5, while 1e-7 is kept.
  return t > 0.0 && t < 1e-5 ? t : 1e-5;
}

void vprint(std::string_view routine, RVec v, Int n, std::string_view label) {
  history(" " + std::string(routine) + "  " + std::string(label));
  std::string line;
  for (Int k = 1; k <= n; ++k) {
    line += fmt::ES(v(k), 13, 5);
    if (k % 6 == 0 || k == n) {
      history(" " + line);
      line.clear();
    }
  }
}

void mprint(std::string_view routine, std::string_view label, const Real* m, Int rows, Int cols) {
  history(" " + std::string(routine) + "  " + std::string(label));
  for (Int j = 1; j <= cols; ++j) {
    std::string line = fmt::I(j, 4);
    for (Int i = 1; i <= rows; ++i) {
      line += fmt::ES(m[(j - 1) * rows + (i - 1)], 13, 5);
      // A full last line is left to the write after the loop, so 12 rows give two lines and no
      // blank third.
      if (i % 6 == 0 && i < rows) {
        history(" " + line);
        line = "    ";
      }
    }
    history(" " + line);
  }
}

void cprint(std::string_view routine, std::string_view label, RMat m) {
  mprint(routine, label, m.data(), m.rows(), m.cols());
}

}  // namespace kdx::insideout
