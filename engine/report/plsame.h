// Plot grouping of a property table: which of its columns share one plot.
#pragma once
#include "core/types.h"

extern "C" {
// The table of n property sets (pointer words `sets`), ncol value columns (every property of every
// set, in order): columns of one report quantity share a plot (so one scale and unit), columns
// of unitless properties only with the same property. plot_of(j) the plot of column j (plots
// numbered 1, 2, ... in the order of their first column), curve_of(j) its curve on that plot
// (1, 2, ...), count(k) the curves of plot k (k up to the number of plots; the rest 0; the plots
// do not read it). A column past the sets' properties has a plot of its own. The kind word (1:
// the stage plots) is not read.
void ZREP_PLSAME(const kdx::Int* n, const kdx::Int* sets, const kdx::Int* kind, const kdx::Int* ncol,
                 kdx::Int* plot_of, kdx::Int* curve_of, kdx::Int* count);
}
