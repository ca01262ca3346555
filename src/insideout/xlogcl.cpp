// XLOGCL: the outer-loop vector of the logarithmic form, in pack, unpack or difference mode.
//
// Inputs: NSTG, NSTG x NC, NC, the vector length (not read), the three mode words, the model
// arrays ALPHA (NC x NSTG), HL, HV, A per stage and the thermosyphon outlet volatilities; the
// subcooled-reflux (UU_KDXC10 word 2), free-water (UU_KDXC11 words 3, 1, 11, 9) and outlet
// (UU_KDXC16 words 10, 12, 8) words in force are read and written in place.
// Outputs: pack x from the models; difference d = (models in x's form) - x; unpack the models from
// x, the logarithms of blocks 1 and 2 capped at ln 1e30 (x takes the cap too).
// Status: none. Kept state: none.
#include <algorithm>
#include <cmath>

#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/insideout/outerloop.h"

namespace kdx {

namespace {

constexpr Real kLnCap = 69.07755279;   // ln 1e30: exp stays finite

enum class Mode { None, Pack, Unpack, Diff };

// One unscaled entry: a record word or a model value, at position p.
void plain(Mode mode, RVec x, RVec d, Int& p, Real& v) {
  switch (mode) {
    case Mode::Pack: x(p) = v; break;
    case Mode::Unpack: v = x(p); break;
    case Mode::Diff: d(p) = v - x(p); break;
    case Mode::None: break;
  }
  ++p;
}

// A logarithmic entry of a positive value; values at or below 0 stay as they are and give 0.
void logarithm(Mode mode, RVec x, RVec d, Int& p, Real& v, bool capped) {
  if (v > 0) {
    switch (mode) {
      case Mode::Pack: x(p) = std::log(v); break;
      case Mode::Unpack: {
        const Real t = capped ? std::min(x(p), kLnCap) : x(p);
        v = std::exp(t);
        if (capped && t == kLnCap) x(p) = t;
        break;
      }
      case Mode::Diff: d(p) = std::log(v) - x(p); break;
      case Mode::None: break;
    }
  } else {
    if (mode == Mode::Pack) x(p) = 0.0;
    if (mode == Mode::Diff) d(p) = 0.0;
  }
  ++p;
}

// ln Kb of a stage: capped on unpack, x following the cap.
void lnkb(Mode mode, RVec x, RVec d, Int& p, Real& v) {
  if (mode == Mode::Unpack) {
    v = std::min(x(p), kLnCap);
    x(p) = v;
    ++p;
    return;
  }
  plain(mode, x, d, p, v);
}

}  // namespace

void XLOGCL(const Int& nstg, const Int& nsc, const Int& nc, const Int& /*m*/, const Int& pack, const Int& unpack,
            const Int& diff, RVec x, RVec d, RMat alpha, RVec hl, RVec hv, RVec a, RVec alphar) {
  const Mode mode = on(pack) ? Mode::Pack : on(unpack) ? Mode::Unpack : on(diff) ? Mode::Diff : Mode::None;
  if (mode == Mode::None) return;
  Int p = 1;
  // Block 1: the relative volatilities of every stage.
  Real* al = alpha.data();
  for (Int k = 0; k < nsc; ++k) logarithm(mode, x, d, p, al[k], true);
  // Block 2: enthalpy intercepts and ln Kb per stage.
  for (Int j = 1; j <= nstg; ++j) {
    plain(mode, x, d, p, hl(j));
    plain(mode, x, d, p, hv(j));
    lnkb(mode, x, d, p, a(j));
  }
  // Block 3: the subcooled-reflux intercept, scaled to the size of the other entries.
  if (UU_KDXRC1.i(uurc1::SUBCOOL) != 0) {
    switch (mode) {
      case Mode::Pack: x(p) = 1e-8 * UU_KDXC10.r(uufw::CSUB); break;
      case Mode::Unpack: UU_KDXC10.r(uufw::CSUB) = 1e8 * x(p); break;
      case Mode::Diff: d(p) = 1e-8 * UU_KDXC10.r(uufw::CSUB) - x(p); break;
      case Mode::None: break;
    }
    ++p;
  }
  // Blocks 4 and 4a: the free-water lines.
  if (UU_KDXC12.on(uufw::FWON)) {
    plain(mode, x, d, p, UU_KDXC11.r(uufw::CW));
    plain(mode, x, d, p, UU_KDXC11.r(1));
    if (UU_KDXRC1.i(uurc1::SUBCOOL) != 0) {
      plain(mode, x, d, p, UU_KDXC11.r(11));
      plain(mode, x, d, p, UU_KDXC11.r(9));
    }
  }
  // Block 5: the thermosyphon outlet models, solved with the column.
  if (UU_KDXC17.i(kdxc17::THERMO) >= 5) {
    for (Int i = 1; i <= nc; ++i) logarithm(mode, x, d, p, alphar(i), false);
    plain(mode, x, d, p, UU_KDXC16.r(kdxc16::HLA));
    plain(mode, x, d, p, UU_KDXC16.r(kdxc16::HVA));
    plain(mode, x, d, p, UU_KDXC16.r(kdxc16::A));
  }
}

}  // namespace kdx
