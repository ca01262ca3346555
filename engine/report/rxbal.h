// The block's mass and energy balance of the report library (ZREP_RXBAL) and the end of the
// block's message buffer (ZREP_MBUFS).
#pragma once
#include <string>
#include <vector>

#include "core/types.h"

extern "C" {
// The balance of the block over its material streams and the heat its stages took: mode bit 1
// prints the totals (mole, mass, enthalpy: in, out, generation, relative difference), bit 2 the
// component table as well; mode -1 writes the nine totals as real items of the open summary
// record (mole, mass, enthalpy: in, out, relative difference) and its end item. Arguments: NIN,
// inlets, NOUT, outlets, four scratch vectors (not read), mode, 3, chemistry flag, component
// generation (NCOMP values, read with the flag), a scratch vector, 1, 1, block pointer.
void ZREP_RXBAL(const kdx::Int* nin, const kdx::Int* inlets, const kdx::Int* nout, const kdx::Int* outlets,
                kdx::Real* s1, kdx::Real* s2, kdx::Real* s3, kdx::Real* s4, const kdx::Int* mode,
                const kdx::Int* three, const kdx::Int* chem, const kdx::Real* gen, kdx::Real* s5,
                const kdx::Int* one1, const kdx::Int* one2, const kdx::Int* blkptr);
// The block's buffered messages (the block-record area from word 36): this engine issues them
// as they come, so nothing is left.
void ZREP_MBUFS(const kdx::Word* area);
}

namespace kdx::report {

// The balance ZREP_RXBAL prints, in SI: per component (engine order) and in total; enthalpy in
// counts the feeds and the heat the stages took, out the products and the heat they gave.
struct Balance {
  std::vector<Real> in, out, gen;
  Real mole_in = 0, mole_out = 0, mole_gen = 0, mass_in = 0, mass_out = 0, h_in = 0, h_out = 0;
};
Balance balance(Int nin, const Int* inlets, Int nout, const Int* outlets, bool chemistry, const Real* gen,
                Int blkptr);
// Component i's ID from the engine's component table (its number when there is none).
std::string component_id(Int i);
// Whether a value is a number, not the missing marker (nor past it).
bool known(Real v);
// (out - in - generation) over the larger of |in| and |out|; missing when one of them is.
Real relative_difference(Real in, Real out, Real gen);

}  // namespace kdx::report
