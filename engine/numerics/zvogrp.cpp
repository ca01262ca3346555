// Column grouping for finite-difference Jacobians: columns that share no equation can be
// perturbed together. Greedy colouring, columns taken by decreasing entry count.
//
// ZVOGRP(neqn, nvar, nnz, rows, cols, group, ngroup, maxrow, status, iwork, colptr, iwork2,
// worklen): the pattern is put in column order in place (rows permuted, stably within each
// column; the caller rewrites its column list from colptr); colptr(j) .. colptr(j+1) - 1 are
// the entries of column j (1-based, nvar + 1 words); group(j) is the group of column j
// (numbered from 1); ngroup the number of groups; maxrow the largest number of entries in one
// equation (no grouping can use fewer groups); status 0, or -1 for an index outside the
// system or counts below 1 (nothing is changed then). iwork, iwork2 and worklen are not used.
#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/numerics/numerics.h"

using kdx::Int;

extern "C" void ZVOGRP(const Int* neqnp, const Int* nvarp, const Int* nnzp, Int* rows, const Int* cols, Int* group,
                       Int* ngroup, Int* maxrow, Int* status, Int* /*iwork*/, Int* colptr, Int* /*iwork2*/,
                       const Int* /*worklen*/) {
  const Int m = *neqnp, n = *nvarp, nz = *nnzp;
  *status = 0;
  *ngroup = 0;
  *maxrow = 0;
  if (m < 1 || n < 1 || nz < 0) { *status = -1; return; }
  for (Int k = 0; k < nz; ++k)
    if (rows[k] < 1 || rows[k] > m || cols[k] < 1 || cols[k] > n) { *status = -1; return; }

  // Column order of the pattern (stable), and the column pointers.
  std::vector<Int> order(nz);
  std::iota(order.begin(), order.end(), Int{0});
  std::stable_sort(order.begin(), order.end(), [&](Int a, Int b) { return cols[a] < cols[b]; });
  std::vector<Int> r(nz);
  for (Int k = 0; k < nz; ++k) r[k] = rows[order[k]];
  std::copy(r.begin(), r.end(), rows);
  std::vector<Int> count(n, 0), rowcount(m, 0);
  for (Int k = 0; k < nz; ++k) {
    ++count[cols[k] - 1];
    ++rowcount[r[k] - 1];
  }
  colptr[0] = 1;
  for (Int j = 0; j < n; ++j) colptr[j + 1] = colptr[j] + count[j];
  *maxrow = *std::max_element(rowcount.begin(), rowcount.end());

  // Greedy: each column gets the smallest group none of whose columns touches its equations.
  std::vector<Int> by_size(n);
  std::iota(by_size.begin(), by_size.end(), Int{0});
  std::stable_sort(by_size.begin(), by_size.end(), [&](Int a, Int b) { return count[a] > count[b]; });
  std::vector<Int> mark;  // mark[g] = last column that found group g blocked
  std::vector<std::vector<Int>> row_groups(m);
  for (Int j : by_size) {
    for (Int k = colptr[j] - 1; k < colptr[j + 1] - 1; ++k)
      for (Int g : row_groups[rows[k] - 1]) mark[g - 1] = j + 1;
    Int g = 1;
    while (g <= static_cast<Int>(mark.size()) && mark[g - 1] == j + 1) ++g;
    if (g > static_cast<Int>(mark.size())) mark.push_back(0);
    group[j] = g;
    for (Int k = colptr[j] - 1; k < colptr[j + 1] - 1; ++k) row_groups[rows[k] - 1].push_back(g);
  }
  *ngroup = static_cast<Int>(mark.size());
}
