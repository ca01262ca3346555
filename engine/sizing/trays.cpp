// Tray geometry of a rated section for the cap count: downcomers per panel, bubbling areas and
// the caps a panel holds. Circular column, segmental side downcomers, straight inner downcomers.
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/sizing/hydraulics.h"
#include "engine/sizing/tpsr.h"

using kdx::Int;
using kdx::Real;
using kdx::tpsr::kPanelWords;

namespace {

constexpr Real kPi = 3.14159265358979323846;
enum Kind { SIDE = 0, CENTRE = 1, OFF = 2 };

using kdx::dms::given;
Int passes(const Int* npass) { return (npass != nullptr && *npass >= 1 && *npass <= 4) ? *npass : 1; }

// Which downcomer feeds panel p (0-based) of an np-pass tray.
Kind feeder(Int np, Int p) {
  if (p == 0) return SIDE;
  if (np == 2) return CENTRE;
  if (np == 4 && p == 2) return CENTRE;
  return OFF;
}

Real default_top(Int np, Kind k) {
  if (k == SIDE) return np == 1 ? 0.1565 : (np == 2 ? 0.11 : 0.098);
  if (k == CENTRE) return np == 2 ? 0.094 : 0.08;
  return 0.085;
}

// Area of the circular segment of height h cut from a circle of diameter d.
Real segment(Real d, Real h) {
  const Real r = 0.5 * d;
  h = std::clamp(h, 0.0, d);
  return r * r * std::acos((r - h) / r) - (r - h) * std::sqrt(std::max(0.0, 2.0 * r * h - h * h));
}

Real* panel(Real* panels, Int p) { return panels + p * kPanelWords; }

}  // namespace

extern "C" void TPSR_SETDOWNCOMERARRAYS(const Int* /*section*/, const Int* npass, const Real* clearance,
                                        const Real* top, const Real* bottom, const Real* height, const Real* weir,
                                        const Real* /*wall*/, const Int* /*dcedge*/, const Int* ncaps,
                                        const Int* nrows, const Int* /*nvalves*/, const Int* intv,
                                        const Real* /*realv*/, Real* panels) {
  const Int np = passes(npass);
  const Real missing = DMS_RGLOB.r(kdx::dmsw::RMISS);
  for (Int p = 0; p < 4; ++p) {
    Real* w = panel(panels, p);
    std::fill(w, w + kPanelWords, missing);
    if (p >= np) continue;
    const Kind k = feeder(np, p);
    w[0] = weir[p];
    w[1] = clearance[k];
    w[2] = top[k];
    w[3] = bottom[k];
    w[4] = height[k];
    auto count = [&](const Int* desc) -> Real {
      if (desc == nullptr || p >= desc[0] || desc[1] < 1) return 0.0;
      const Int v = intv[desc[1] + p - 1];
      return v > 0 ? static_cast<Real>(v) : 0.0;
    };
    w[5] = count(ncaps);
    w[6] = count(nrows);
  }
}

extern "C" void TPSR_TRAYDIMENSION_DEF(const Int* /*traytype*/, const Int* npass, const Real* diam,
                                       const Real* capdiam, Real* panels) {
  const Int np = passes(npass);
  const Real d = *diam;
  if (!given(d) || d <= 0.0) return;
  // Downcomer tops taken out of the cross-section: two side segments and every inner downcomer
  // as a straight band across the column.
  Real ts = given(panel(panels, 0)[2]) ? panel(panels, 0)[2] : default_top(np, SIDE) * d;
  Real taken = 2.0 * segment(d, ts);
  Int centre = (np == 2 || np == 4) ? 1 : 0, off = np >= 3 ? 2 : 0;
  for (Int p = 1; p < np; ++p) {
    const Kind k = feeder(np, p);
    const Real t = given(panel(panels, p)[2]) ? panel(panels, p)[2] : default_top(np, k) * d;
    if (k == CENTRE && centre-- > 0) taken += t * d;
    if (k == OFF && off-- > 0) taken += t * d;
  }
  const Real bubbling = std::max(0.0, 0.95 * (0.25 * kPi * d * d) - taken) / static_cast<Real>(np);
  // 4 in caps above 4 ft across, 3 in below: the caps the tray rating report shows for a section
  // that gives none, so that the caps counted here are the ones printed.
  const Real cap =
      (capdiam != nullptr && given(*capdiam) && *capdiam > 0.0) ? *capdiam : kdx::tpsr::default_cap_diameter(d);
  for (Int p = 0; p < np; ++p) {
    Real* w = panel(panels, p);
    w[7] = bubbling;
    w[8] = cap;
    w[9] = std::max(0.0, (d - 2.0 * ts) / static_cast<Real>(np));
  }
}

extern "C" void TPSR_NUMBEROFCAPS(const Int* npass, const Real* /*diam*/, const Real* panels,
                                  const Real* /*spacing*/, const Real* /*capdiam*/, const Real* pitch,
                                  const Real* /*wall*/, Int* caps) {
  const Int np = passes(npass);
  for (Int p = 0; p < 4; ++p) caps[p] = 0;
  for (Int p = 0; p < np; ++p) {
    const Real* w = panels + p * kPanelWords;
    if (w[5] > 0.0) {
      caps[p] = static_cast<Int>(w[5]);
      continue;
    }
    if (!given(w[7]) || !given(w[8])) continue;
    const Real t = (pitch != nullptr && given(*pitch) && *pitch > 0.0) ? *pitch : 1.4 * w[8];
    caps[p] = static_cast<Int>(kdx::sizing::caps_on_pitch(w[7], t));
  }
}

namespace {
// Positions an np-pass tray uses: side; centre on two and four passes; off-centre on three and
// four; the second off-centre on four.
bool used(Int np, Int k) {
  switch (k) {
    case 0: return true;
    case 1: return np >= 2;
    case 2: return np >= 3;
    default: return np == 4;
  }
}
Kind kind_of(Int np, Int k) { return k == 0 ? SIDE : (k == 1 && np != 3 ? CENTRE : OFF); }
}  // namespace

extern "C" void TPSR_DC_CLEARANCE_DEF(const Int* npass, Real* clearance, const Real* weir) {
  const Int np = passes(npass);
  for (Int k = 0; k < 4; ++k)
    if (used(np, k) && !given(clearance[k]) && given(weir[k]))
      clearance[k] = std::max(weir[k] - 0.0127, 0.0254);
}

extern "C" void TPSR_TOPDCWIDTH_DEF(const Int* npass, Real* top, const Real* diam) {
  const Int np = passes(npass);
  if (diam == nullptr || !given(*diam) || *diam <= 0.0) return;
  for (Int k = 0; k < 4; ++k)
    if (used(np, k) && !given(top[k])) top[k] = default_top(np, kind_of(np, k)) * *diam;
}

extern "C" void TPSR_BOTTOMDCWIDTH_DEF(const Int* npass, Real* bottom, const Real* top) {
  const Int np = passes(npass);
  for (Int k = 0; k < 4; ++k)
    if (used(np, k) && !given(bottom[k]) && given(top[k])) bottom[k] = top[k];
}
