// The liquid-vapour-free-water split of a feed flashed inside the equation-oriented feed rows.
#pragma once
#include "core/types.h"

namespace kdx {

// RDVFRC: whether the vapour fraction v and free-water fraction wf the Newton unknowns hold are
// free (flag 1.0) or pinned to a bound (flag 0.0), from one Newton step of the Rachford-Rice
// function with K = phil / phiv and free water holding part of the water (fw bit 0; water at
// position w). vout, wout: the fractions the feed rows use; lout = 1 - wout - vout, also returned.
// z(w) is lowered during the call and put back.
Real RDVFRC(const Int& n, const Word& fw, const Int& w, Real* z, const Real* phil, const Real* phiv, const Real& phiw,
            const Real& v, const Real& wf, Real& vout, Real& wout, Real& lout, Real& vflag, Real& wflag);

}  // namespace kdx
