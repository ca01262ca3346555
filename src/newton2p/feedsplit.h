// The liquid-vapour-free-water split of a feed flashed inside the equation-oriented feed rows.
#pragma once
#include <vector>

#include "core/types.h"

namespace kdx {

// RDVFRC: whether the vapour fraction v and free-water fraction wf the Newton unknowns hold are
// free (flag 1.0) or pinned to a bound (flag 0.0), from one Newton step of the Rachford-Rice
// function with K = phil / phiv and free water holding part of the water (fw bit 0; water at
// position w). vout, wout: the fractions the feed rows use; lout = 1 - wout - vout, also returned.
// z(w) is lowered during the call and put back.
Real RDVFRC(const Int& n, const Word& fw, const Int& w, Real* z, const Real* phil, const Real* phiv, const Real& phiw,
            const Real& v, const Real& wf, Real& vout, Real& wout, Real& lout, Real& vflag, Real& wflag);

// PRPLVD: fugacity coefficients and molar enthalpies of a liquid (component flows fl) and a vapour
// (fv) at t and p, and of pure free water when fw bit 0 is set (the liquid's water entry then
// holds water's coefficient in the hydrocarbon liquid); wonly bit 0: the liquid is free water
// alone. code 1 values, 3 values with their temperature, flow and pressure derivatives, 2 the
// flow and pressure derivatives of values already in hand. Derivative matrices are n x n by
// columns (column k: d/d flow k). work holds n (n + 2) + 1 words. x, y receive the fractions.
void PRPLVD(const Int& n, const Real& t, const Real& p, Real* fl, Real* fv, Real* x, Real* y, const Int* ids, Int* opt,
            Real* phil, Real* phiv, Real& phiw, Real& hl, Real& hv, Real& hw, Real* dphildn, Real* dphildt,
            Real* dphildp, Real* dphivdn, Real* dphivdt, Real* dphivdp, Real& dphiwdt, Real& dphiwdp, Real* dhldn,
            Real& dhldt, Real& dhldp, Real* dhvdn, Real& dhvdt, Real& dhvdp, Real& dhwdt, Real& dhwdp, Real* work,
            const Word& fw, const Word& wonly, const Int& level, const Int& code, const Real& pert);

}  // namespace kdx

namespace kdx {

// Where an open feed's flash unknowns start: the column's own split of the feed (its vapour
// fraction and part compositions, the liquid part lumping any free water, the parts' molar
// enthalpies), brought onto the open system's flash rows. In: nc, the water's position iw (free
// water on when fw), the component list and the feed stage's option record, the flash pressure
// p, the stream's temperature t as the start, the feed's molar enthalpy hf, and the split.
// Out: t the flash temperature at which the parts carry hf, x the hydrocarbon liquid, y, vf
// (beyond 0 or 1 by the feed's distance from that phase boundary), wf the free water's share of
// the feed (without free water: the hydrocarbon liquid's distance from saturation, negative),
// hl the lumped liquid's enthalpy, hv, and the fractions' sums sx, sy.
struct OpenFeedStart {
  Int nc = 0, iw = 0;
  bool fw = false;
  // The feed is water alone: its liquid is pure water under the free-water property method.
  bool wonly = false;
  const Int* ids = nullptr;
  Int opt[6] = {0, 0, 0, 0, 0, 0};
  Real p = 0.0, t = 0.0, hf = 0.0;
  std::vector<Real> x, y;
  Real vf = 0.0, wf = 0.0, hl = 0.0, hv = 0.0, sx = 1.0, sy = 1.0;
};
void open_feed_start(OpenFeedStart& s);

}  // namespace kdx
