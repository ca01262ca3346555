// Services shared by the inner-loop routines: the simple K-value model's temperature inversion,
// the ideal-gas enthalpies of the simple enthalpy model, scratch blocks of the data store and
// the vector and matrix dumps of the traces.
#pragma once
#include <string_view>
#include "core/views.h"

namespace kdx::insideout {

// Temperature at which the base K-value model of a stage gives kb: the hyperbolic form up to
// T = 2 T*, its tangent beyond (the branch taken as for a base K that rises with temperature:
// the inside-out loops of STANDARD and NONIDEAL are measured so); then at most tprev + 250 (when cap_prev) and within the
// temperature bounds of DMS_RGLOB (words 13, 14). Returns false, leaving t unchanged, when the
// model cannot be inverted: no temperature slope (b = 0), a non-positive reference temperature
// or a base K-value that is not positive and finite.
bool simple_temperature(Real kb, Real a, Real b, Real tstar, Real tprev, bool cap_prev, Real& t);

// The same model's temperature for ln kb without caps or bounds (b != 0, tstar > 0): the tangent
// branch where ln kb lies past the model's value at 2 T* in the direction the model moves with
// temperature (up for b < 0, down for b > 0: a base K that falls with temperature, as a stage full
// of a supercritical gas has), the hyperbola otherwise. Infinite past the hyperbola's pole.
Real base_k_temperature(Real lnkb, Real a, Real b, Real tstar);

// Ideal-gas enthalpies h(i) of the ncomp components at temperature t (J/kmol, per unit of the
// engine's molar flow). They come from the property base library; tests may supply their own.
using IdealGasSource = void (*)(Real t, Int ncomp, const Int* ids, Real* h);
IdealGasSource set_ideal_gas_source(IdealGasSource src);  // nullptr: the property library
void ideal_gas(Real t, Int ncomp, const Int* ids, const Real* x, Real* h);
// The tests' source alone: false, h untouched, when none is set (the caller then asks the
// engine's routine it names).
bool ideal_gas_from_test(Real t, Int ncomp, const Int* ids, Real* h);
// On the Newton path with electrolytes the reaction library brings them to its own enthalpy
// basis in place (RXN_HIGADJ).
void electrolyte_basis(Int ncomp, const Int* ids, Real* h);

// Scratch of the data store: position word 8 of UU_KDXRC1, counted from word 1 of DMS_WORK.
// A Scratch takes blocks above the position, raises it by their total and puts it back when it
// goes out of scope, so that every return path restores it.
class Scratch {
 public:
  explicit Scratch(Word* dstore);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  // Whether n more words fit in the region: its length is word 3 of DMS_WORK when the engine
  // gives it, else the data store's high-water mark bounds it. Take only what fits.
  bool fits(Int n) const;
  RVec take(Int n);      // n reals, zeroed
  Word* take_words(Int n);

 private:
  Word* store_;
  Int saved_;
};
// The n words just above the scratch position, without raising it (for routines that call
// nothing that allocates).
Real* scratch_top(Int n);

// How closely the stripping-factor corrector makes every stage's vapour meet its target. The
// continuation that follows keeps the component balances of its start, so what the corrector
// leaves open reaches the answer: it closes to the continuation's own corrector tolerance
// (UU_KDXRC7 word 8), never looser than 1e-5.
Real corrector_tolerance();

// Trace dumps on the history file.
void vprint(std::string_view routine, RVec v, Int n, std::string_view label);
void cprint(std::string_view routine, std::string_view label, RMat m);
void mprint(std::string_view routine, std::string_view label, const Real* m, Int rows, Int cols);

}  // namespace kdx::insideout
