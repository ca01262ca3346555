// The work-space layout of a column: where each array that a WKOFFV word locates lives, in which
// work area, and how long it is, from the column's counts. The host lays the arrays out before
// every calculation pass, so the model finds each one through its work-record word.
#pragma once
#include <span>
#include <vector>

#include "core/types.h"
#include "engine/host/block.h"

namespace kdx::host {

// The column's counts that size its arrays.
struct Counts {
  Int nstg = 0;   // stages
  Int nc = 0;     // column components
  Int nctot = 0;  // column components and solids
  Int ndec = 0;   // decanters
  Int npa = 0;    // pumparounds
  Int nin = 0, nout = 0;    // material inlets and outlets
  Int nqin = 0, nqout = 0;  // heat inlets and outlets
  Int nrxent = 0;           // reaction entries the block names
  // The open system's unknowns, equations and Jacobian entries as the block last reported them
  // (INTV 1101-1103; 0 before it has): the Newton vectors are never laid out smaller.
  Int eo_vars = 0, eo_eqns = 0, eo_nnz = 0;
  // Interior points of the divided films of the rate-based sections, summed over their stages
  // (each section's liquid and vapour NLPOINTS and NVPOINTS times its stage count).
  Int film_points = 0;
};
Counts counts_of(const Block& b);

// The outside loop's Broyden update keeps a square matrix over the variables it selects; it is
// sized for at most this many, and the selection (INTV 20) is held to it.
constexpr Int kBroydenMost = 400;

// What one array is sized by.
enum class Shape {
  Grid,         // a row of component values (and a few more) for every stage, node, feed or product
  Outer,        // a vector of the outside loop's unknowns
  Jacobian,     // the inside loop's square matrix
  Broyden,      // the outside loop's square update matrix over its selected variables (at most 400)
  Pair,         // two words for every component and node
  Pairs,        // a value for every pair of components (at least a grid)
  PaRecord,     // one record of values for every pumparound (with the two items the run appends)
  StageTable,   // six-word records, two for every node
  SetClass,     // seven class words for every reaction set
  NewtonVars,   // a vector of the Newton system's variables
  NewtonNnz,    // a list of the Newton Jacobian's non-zeros
  NewtonNames,  // the names of the Newton unknowns or equations, eight words each
  SolverWork,   // the sparse solver's work, followed at once by the next array
  FreeInt,      // the free integer space the utility library carves from
  FreeReal,     // the free real space (the model's scratch region)
};
Int shape_size(Shape s, const Counts& c);

// Work area of an array: 1 the integer area, 2 the real area, 0 both (an array whose readers are
// not all known keeps the same words free in both areas, so that it overlaps nothing in either).
struct Slot {
  int word;  // WKOFFV word
  int area;
  Shape shape;
};
std::span<const Slot> layout_table();

struct Layout {
  std::vector<Int> offset;  // by WKOFFV word (1-based; 0: no array)
  std::vector<Int> length;  // by WKOFFV word
  Int area_length[3] = {0, 0, 0};  // [1] integer area, [2] real area
};
Layout plan_layout(const Counts& c);

// The words of the data store the column's two work areas take (integer and real), from its
// counts as the layout sizes them: a column runs when the store, which may grow to the machine's
// memory, holds these beside the block's vectors.
Int work_space_words(const Block& b);

// The REALV stage-profile sections (INTV word of the position, values per item); a composition
// section holds the column's components for every item, component index fastest.
struct ProfileSection {
  int word;
  bool per_component;
};
std::span<const ProfileSection> profile_sections();

// Lays the column out: appends every stage-profile section that has no position yet to REALV
// (missing values) and writes its position, sizes the integer and real work areas (DMS_WORK
// words 1 to 3) and writes the block's WKOFFV (only these for a block whose vectors are laid out,
// Block::vectors_laid_out). False when the data store cannot hold the areas.
bool lay_out(Block& b);

// Whether the data store has room for the work areas lay_out would size for the block now (the
// same plan, taken and handed back): the input check refuses a column the run could not lay out.
bool work_areas_fit(const Block& b);

}  // namespace kdx::host
