// EFFAPL: the outer-loop vector of the Newton path in model mode. One map between the parameters
// of the simple K-value and enthalpy models (with the reaction, activity, subcooling, free-water
// and coolant parameters the column has) and the vector x the outer update steps.
// Inputs: the parameter arrays (contract order), x, the mode words (unpack, difference; pack when
// both are false), the scales of DU_RDREA4 (4 enthalpy, 7 and 8 reactions, 9 coolant) and
// KDXR_KDXRC6 word 6 (activity parameters). Outputs: pack: x; unpack: the parameters; difference:
// d = (parameters packed) - x and the outside-loop error ||d|| / sqrt(n). Status: none. Kept
// state: none.
#include <cmath>

#include "engine/du/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {
namespace {

bool bit(Int w) { return (w & 1) != 0; }

// The exponent is capped so that no unpacked parameter overflows.
Real capped_exp(Real u) { return std::exp(std::fmin(u, 80.0)); }

enum class Form { Linear, Volatility, Logarithm };

struct Walk {
  bool unpack = false, diff = false;
  Real* x = nullptr;
  Real* d = nullptr;
  Int n = 0, k = 0;
  Real sum = 0.0;
  // One entry: its parameter, the form and the scale that map it onto x.
  void entry(Real& v, Form f, Real s = 1.0) {
    if (++k > n) return;
    Real& u = x[k - 1];
    Real packed = 0.0;
    switch (f) {
      case Form::Linear: packed = v / s; break;
      case Form::Volatility: packed = v > 0.0 ? std::log(v) : 0.0; break;
      case Form::Logarithm: packed = v > 0.0 ? std::log(v) / s : 0.0; break;
    }
    if (diff) {
      const Real e = (f == Form::Volatility && !(v > 0.0)) ? 0.0 : packed - u;
      d[k - 1] = e;
      sum += e * e;
    } else if (unpack) {
      switch (f) {
        case Form::Linear: v = u * s; break;
        case Form::Volatility:
          if (v > 0.0) v = capped_exp(u);
          break;
        case Form::Logarithm: v = capped_exp(u * s); break;
      }
    } else {
      u = packed;
    }
  }
};

}  // namespace

void EFFAPL(Int& nstg, Int& ncns, Int& n, Int&, Int& unpack, Int& diff, Real* x, Real* d, Real* alpha, Real* hl,
            Real* hv, Real* lnkb, Real* r5, Real* r7, Real* gpar, Real* r4, Real* lnkbv, Int* cool, Real* cp,
            Real& err) {
  Walk w;
  w.unpack = bit(unpack), w.diff = bit(diff), w.x = x, w.d = d, w.n = n;
  if (x == nullptr || (w.diff && d == nullptr)) return;
  const Real sh = DU_RDREA4.r(4), s7 = DU_RDREA4.r(7), s8 = DU_RDREA4.r(8), s9 = DU_RDREA4.r(9);
  const bool veff = bit(UU_KDXEFF.i(4)), kin = bit(KDXR_RDREA1.i(rdrea1::VAPVOL)), equ = bit(KDXR_RDREA1.i(rdrea1::LIQVOL));
  // 1. Relative volatilities.
  for (Int k = 0; k < ncns; ++k) w.entry(alpha[k], Form::Volatility);
  // 2. The stage models.
  for (Int j = 0; j < nstg; ++j) {
    w.entry(hl[j], Form::Linear, sh);
    w.entry(hv[j], Form::Linear, sh);
    w.entry(lnkb[j], Form::Linear);
    if (veff) w.entry(lnkbv[j], Form::Linear);
    if (kin) w.entry(r5[j], Form::Linear, s7);
    if (equ) w.entry(r7[j], Form::Logarithm, s8);
  }
  // 3.-4. Local activity parameters and the reaction array.
  if (bit(KDXR_RDREA1.i(5)))
    for (Int k = 0; k < ncns; ++k) w.entry(gpar[k], Form::Linear, KDXR_KDXRC6.r(6));
  if (bit(KDXR_RDREA1.i(7)))
    for (Int k = 0; k < ncns; ++k) w.entry(r4[k], Form::Linear);
  // 5.-6. Subcooled reflux and free water.
  if (UU_KDXRC1.i(uurc1::SUBCOOL) != 0) w.entry(UU_KDXC10.r(uufw::CSUB), Form::Linear, sh);
  if (bit(UU_KDXC12.i(uufw::FWON))) {
    w.entry(UU_KDXC11.r(uufw::CW), Form::Linear, sh);
    w.entry(UU_KDXC11.r(1), Form::Linear);
  }
  // 7. Coolant heat capacities, one entry per stage with a coolant of its own.
  for (Int j = 0; j < nstg && cool != nullptr; ++j)
    if (const Int k = cool[j]; k > 0) w.entry(cp[k - 1], Form::Linear, s9);
  if (w.diff) err = n > 0 ? std::sqrt(w.sum) / std::sqrt(static_cast<Real>(n)) : 0.0;
}

bool effapl_stored(Int nstg, Int nc, Real* rwork, Int* iwork, bool unpack, bool diff) {
  for (int w : {2, 4, 6, 17, 18, 22, 23, 24, 25})
    if (KDXR_WUDL03.i(w) < 1) return false;
  if (bit(UU_KDXEFF.i(4)) && KDXR_WUDL03.i(91) < 1) return false;
  if (UU_KDXRC1.i(uurc1::VECLEN) < 1 || rwork == nullptr) return false;
  Int n = nstg, ncns = nc * nstg, len = UU_KDXRC1.i(uurc1::VECLEN), mode = 0;
  Int up = unpack ? -1 : 0, df = diff ? -1 : 0;
  const auto at = [&](int w) { return rwork + (KDXR_WUDL03.i(w) - 1); };
  const auto reac = [&](int w) { return KDXR_RDREAC.i(w) >= 1 ? rwork + (KDXR_RDREAC.i(w) - 1) : at(wudl03::DO); };
  Int* cool = KDXR_RDCOOL.i(1) >= 1 && iwork != nullptr ? iwork + (KDXR_RDCOOL.i(1) - 1) : nullptr;
  Real* cp = KDXR_RDCOOL.i(3) >= 1 ? rwork + (KDXR_RDCOOL.i(3) - 1) : nullptr;
  if (cp == nullptr) cool = nullptr;
  EFFAPL(n, ncns, len, mode, up, df, at(wudl03::XO), at(wudl03::DO), at(wudl03::ALPHA), at(wudl03::HLA),
         at(wudl03::HVA), at(wudl03::A), reac(rdreac::AVV), reac(rdreac::LIQ_VOL), at(wudl03::CGAM), reac(rdreac::PHV),
         KDXR_WUDL03.i(91) >= 1 ? at(91) : at(wudl03::DO), cool, cp, KDXR_RDREA7.r(1));
  return true;
}

}  // namespace kdx
