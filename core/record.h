// Fixed-size shared records with 1-based word access.
#pragma once
#include "core/types.h"

namespace kdx {

// Word k sits at w[k - 1], so Record<5> takes k from 1 to 5, tested only when KDX_CHECKED is set.
template <int N>
struct Record {
  static constexpr int size = N;
  Word w[N];

  Word& operator()(int k) { KDX_BOUNDS("record word", k, N); return w[k - 1]; }
  const Word& operator()(int k) const { KDX_BOUNDS("record word", k, N); return w[k - 1]; }
  Int& i(int k) { return (*this)(k).i; }
  Int i(int k) const { return (*this)(k).i; }
  Real& r(int k) { return (*this)(k).r; }
  Real r(int k) const { return (*this)(k).r; }
  bool on(int k) const { return kdx::on((*this)(k)); }
  void set(int k, bool b) { set_flag((*this)(k), b); }
  Word* data() { return w; }
  const Word* data() const { return w; }
  // Zero bits read as integer 0, real 0.0 and false alike, so one integer store clears a word for
  // every reading.
  void clear() { for (auto& x : w) x.i = 0; }
};

}  // namespace kdx
