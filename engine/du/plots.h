// Profile plots of the distillation utility library: printer plots of stage profiles, the stages
// down the page and the values across, one letter a curve.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"

extern "C" {
// The plots of a profile set's property table: nprint rows of rowlen words (the printed stage
// number, then one value a column, in report units), plot_of and curve_of from ZREP_PLSAME.
// Each plot's legend names its columns' properties and phases, from the property sets of profile
// set `set` (INTV word 236). The printed-stage list, NSTG, the direction and the last word are
// not read: the rows carry their stage numbers.
void DU_TRPLOT(const kdx::Int* nprint, const kdx::Int* stages, const kdx::Real* values, const kdx::Int* plot_of,
               const kdx::Int* rowlen, const kdx::Int* intv, const kdx::Int* lintv, const kdx::Int* set,
               const kdx::Int* curve_of, const kdx::Int* nstg, const kdx::Int* direction, const kdx::Int* one);
// The full-column plots, every stage from the top: temperature, pressure, the liquid and vapour
// flows (with the first and second liquid's when l1 and l2 are given), and the liquid (x, x1, x2
// when given) and vapour mole fractions, one curve a component of idx. Values in report units,
// but for l1 and l2: the stored first and second liquid flows (INTV words 110 and 111), whose
// shares split each stage's reported liquid l into the two curves, so that they add up to it in
// the flow form and the units l is reported in. labels the profile writer's unit-label slots (1
// temperature, 2 pressure, 6 liquid flow). The
// three further component arrays, INTV, the kind word, the block pointer and the last word are
// not read.
void DU_RDPLOT(const kdx::Int* nstg, const kdx::Int* ncl, const kdx::Int* ialg, const kdx::Real* t,
               const kdx::Real* p, const kdx::Real* l, const kdx::Real* l1, const kdx::Real* l2, const kdx::Real* v,
               const kdx::Real* x, const kdx::Real* x1, const kdx::Real* x2, const kdx::Real* y, const kdx::Real* k1,
               const kdx::Real* k2, const kdx::Real* k3, const kdx::Int* intv, const kdx::Int* lintv,
               const kdx::Int* idx, const kdx::Word* labels, const kdx::Int* one, const kdx::Int* blkptr,
               const kdx::Int* zero);
}

namespace kdx::du {

struct PlotCurve {
  std::string legend;
  std::vector<Real> values;  // one a row; the real missing marker leaves the row's point out
};
// One printer plot under `title`: a row a stage (stages[k] printed beside row k), the curves'
// values across a scale from their smallest to their largest value, curve c drawn with the c-th
// letter (an asterisk where two curves meet). The lines of the plot, as written.
std::vector<std::string> plot_lines(const std::string& title, const std::string& unit, Int nrow, const Int* stages,
                                    const std::vector<PlotCurve>& curves);

}  // namespace kdx::du
