// Unknowns grouped for a Jacobian check by differences: the columns of a sparse pattern coloured
// greedily (first fit, in the order given) so that no two columns of a group share a row. Stepping
// a group's unknowns together then moves each row with one of them alone: a few residual
// evaluations a stage instead of two an unknown, every entry still compared with its own
// difference. A row that moves with an unknown it has no entry for shows as a wrong entry of the
// group's other unknown on that row, or as a moved row no unknown of the group reaches.
#pragma once
#include <cstddef>
#include <vector>

#include "core/types.h"

namespace kdx::test {

// `columns` the unknowns to group (any numbering); `rows_of(c)` the rows, 1 to `nrows`, on which
// column c has an entry.
template <class RowsOf>
std::vector<std::vector<Int>> columns_sharing_no_row(const std::vector<Int>& columns, Int nrows, RowsOf rows_of) {
  std::vector<std::vector<Int>> groups;
  std::vector<std::vector<char>> taken;  // the rows each group's columns reach
  for (const Int c : columns) {
    const auto rows = rows_of(c);
    size_t g = 0;
    for (; g < groups.size(); ++g) {
      bool free = true;
      for (const Int r : rows) free = free && taken[g][size_t(r - 1)] == 0;
      if (free) break;
    }
    if (g == groups.size()) groups.emplace_back(), taken.emplace_back(size_t(nrows), char(0));
    groups[g].push_back(c);
    for (const Int r : rows) taken[g][size_t(r - 1)] = 1;
  }
  return groups;
}

}  // namespace kdx::test
