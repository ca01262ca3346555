// Sparse LU on SuiteSparse KLU with coordinate input, kept pivot order and distinct outcomes.
// Internal to the numerical library; the MA28-style entries, ZMTH_CONTRL and the Newton solvers
// are built on it.
#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/types.h"

namespace kdx::numerics {

enum class LuStatus {
  ok,
  bad_size,               // n or the entry count not positive
  bad_index,              // a row or column index outside 1..n
  structurally_singular,  // no transversal: singular whatever the values
  numerically_singular,   // full structural rank, but a pivot vanished
  out_of_memory,
  not_analysed,           // a refactorisation without an analysis to reuse
  pattern_mismatch,       // an entry outside the analysed pattern
  unstable,               // the kept pivot order gives a useless factorisation for these values
};

class SparseLu {
 public:
  SparseLu();
  ~SparseLu();
  SparseLu(const SparseLu&) = delete;
  SparseLu& operator=(const SparseLu&) = delete;

  // Analyse the pattern of the coordinate list (1-based; duplicates summed, explicit zeros kept
  // as structure) and factorise with partial-pivoting threshold tol in (0, 1]. The list the last
  // analysis was made for keeps its ordering; the factorisation is always fresh.
  LuStatus analyse_factor(Int n, Int nz, const Int* rows, const Int* cols, const Real* vals, Real tol);
  // New values on the analysed pattern, same pivot order. The list may differ in order or
  // length from the analysed one but every entry must lie in the analysed pattern.
  LuStatus refactor(Int nz, const Int* rows, const Int* cols, const Real* vals);
  // b := A^-1 b (or A^-T b).
  LuStatus solve(Real* b, bool transpose = false);

  // A factorisation judged numerically singular is made again with rows and columns equilibrated
  // (powers of two, so the scaling itself rounds nothing), whose pivots and singularity test see
  // the matrix as its structure, not its units, makes it; the answers stay those of the unscaled
  // system. Still judged singular under a threshold below 0.1, it is factorised under 0.1 and kept
  // when those factors are stable and their condition estimate shows the matrix regular; else
  // once more with full partial pivoting, whose verdict stands. A matrix that factorises as it
  // stands is left as it is.
  void set_equilibrate(bool on) { equilibrate_ = on; }
  // Every factorisation equilibrated, not only one judged singular: for a system whose rows mix
  // entries tens of orders apart (a trace's equilibrium row, its K-value 1e26, beside the
  // balances its flow enters), where max-row scaling alone lets a balance row take that flow's
  // pivot and the small row's digits drown in the fill. Implies set_equilibrate(true).
  void set_equilibrate_always(bool on) { always_ = on; equilibrate_ = equilibrate_ || on; }

  bool factored() const { return numeric_ != nullptr; }
  Int n() const { return n_; }
  Int factor_entries() const;  // nonzeros of L + U (+ off-diagonal blocks)
  Real rcond() const { return rcond_; }
  Real threshold() const { return threshold_; }  // the pivoting threshold of the kept factors
  void clear();

 private:
  struct Klu;
  std::unique_ptr<Klu> klu_;
  void* symbolic_ = nullptr;
  void* numeric_ = nullptr;
  Int n_ = 0;
  std::vector<Int> ap_, ai_;
  std::vector<Real> ax_;
  std::unordered_map<Int, Int> where_;  // row*(n+1)+col -> position in ai_/ax_, once a list in another order comes
  std::vector<Int> last_rows_, last_cols_, last_pos_;
  Real rcond_ = 0.0;
  Real threshold_ = 0.0;
  bool full_rank_ = false;  // the analysed pattern has a transversal
  bool equilibrate_ = false;
  bool always_ = false;
  bool scaled_ = false;                // the factors hold diag(rscale) A diag(cscale)
  std::vector<Real> rscale_, cscale_;

  bool same_pattern(Int n, Int nz, const Int* rows, const Int* cols) const;
  LuStatus scatter(Int nz, const Int* rows, const Int* cols, const Real* vals);
  LuStatus factor(Real tol);  // a fresh factorisation on the kept analysis
  LuStatus judge_factor();
  bool stable_and_regular();  // the factors' growth is bounded and their condition estimate sound
  void equilibrate();
};

// The positions 0..nz-1 of a coordinate list (1-based indices within 1..n) in column-major
// order, rows ascending within a column, equal entries in list order.
std::vector<Int> column_major_order(Int n, Int nz, const Int* rows, const Int* cols);

// Text of a status, for traces and test messages.
const char* lu_status_text(LuStatus s);

}  // namespace kdx::numerics
