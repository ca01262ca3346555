// Property utility library: averages over a component list, water lookups and globals.
#pragma once
#include "core/record.h"

extern "C" {

// Word 1 the reference pressure of fugacity-based concentrations (N/m2), word 2 the reference
// temperature of enthalpies (K), word 3 the gas constant (J/kmol-K).
extern kdx::Record<20> PPUTL_PPGLOB;

// Word 1 the default flash tolerance.
extern kdx::Record<4> PPUTL_FLASHD;

// Average molecular weight (kg/kmol) and average standard liquid molar volume (m3/kmol) of
// composition X over the list IDX, from the data-store vectors at words 306 and 457 of
// DMS_IPOFF1: sum x*value / sum x, 0 for an empty sum.
kdx::Real PPUTL_AVEMW(const kdx::Int* n, const kdx::Int* idx, const kdx::Real* x);
kdx::Real PPUTL_AVEVL(const kdx::Int* n, const kdx::Int* idx, const kdx::Real* x);
// 1 when every component of the list IDX of N components has a standard liquid volume (a
// standard-volume basis can be formed), else 0.
kdx::Int PPUTL_HASVL(const kdx::Int* n, const kdx::Int* idx);

// The engine component number of the free-water component (water) when it is on the list IDX
// of N components, else 0. The third argument (the free-water record) is not read.
kdx::Int PPUTL_IDXWAT(const kdx::Int* idx, const kdx::Int* n, const kdx::Int* fwrec);
// The position (1-based) of water on the list IDX of N components, else 0.
kdx::Int PPUTL_IDXH2O(const kdx::Int* idx, const kdx::Int* n);
// The position (1-based) of KEY among COUNT entries of LIST taken every STRIDE words, else 0.
kdx::Int PPUTL_KIVEC(const kdx::Int* key, const kdx::Int* list, const kdx::Int* stride, const kdx::Int* count);
// Answer (returned) 1 when every component of the list IDX of N components present in Z (a
// positive entry) is above its critical temperature at T (K), so the mixture can form no liquid;
// 0 otherwise, and for an empty mixture.
kdx::Int PPUTL_ALLSUP(const kdx::Int* n, const kdx::Int* idx, const kdx::Real* z, const kdx::Real* t);
// Pseudo-critical temperature (K) of composition Z over the list IDX of N components: the
// mole-fraction mean of the critical temperatures (Kay's rule) over the components present;
// 0 when one of them has no critical temperature, and for an empty mixture.
kdx::Real PPUTL_AVETC(const kdx::Int* n, const kdx::Int* idx, const kdx::Real* z);
// Answer (returned) 1 when phase PHASE (1 vapour, 2 liquid) of composition X over the list IDX of
// N components has a root of its own at T (K), P (N/m2) under the method of the option record
// OPT: always for the methods without an equation of state; for one, when the cubic has two
// roots or its one root lies on the phase's side of the pseudo-critical volume. 0 when it has
// none (a liquid composition above its dew point or past its critical point), and -1 when the
// state cannot be evaluated.
kdx::Int PPUTL_OWNRT(const kdx::Int* n, const kdx::Int* idx, const kdx::Real* x, const kdx::Real* t,
                     const kdx::Real* p, const kdx::Int* phase, const kdx::Int* opt);
// Answer (returned) 1 when the option record selects an electrolyte method with its own liquid
// limits, else 0. None of this engine's methods does.
kdx::Int PPUTL_CHKOLI(const kdx::Int* propopt);
// Answer 1 when the option record's method carries a brine instance, else 0. This engine has
// no brine methods.
kdx::Int PPUTL_CHKBREINST(const kdx::Int* propopt);
// The property options of a block in the report file (three lines, one more for each of words 2
// and 3 of the option record when non-zero); the free-water option word is not read.
void PPUTL_WRTOPS(const kdx::Int* propopt, const kdx::Int* freewater);
}

#include <string>
#include <vector>

namespace kdx::props {
// The lines PPUTL_WRTOPS writes.
std::vector<std::string> option_lines(const kdx::Int* propopt);
}
