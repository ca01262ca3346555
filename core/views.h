// 1-based views over input vectors, work areas and stage arrays. They own nothing.
#pragma once
#include "core/types.h"

namespace kdx {

template <class T>
class Vec1 {
 public:
  Vec1() = default;
  Vec1(T* p, Int n) : p_(p), n_(n) {}
  T& operator()(Int k) const { KDX_BOUNDS("vector element", k, n_); return p_[k - 1]; }
  Int size() const { return n_; }
  T* data() const { return p_; }
  // The list of n entries that starts at entry k (a position word of INTV or a work-record offset).
  Vec1 sub(Int k, Int n) const {
    if (n > 0) { KDX_BOUNDS("sub-vector start", k, n_); KDX_BOUNDS("sub-vector end", k + n - 1, n_); }
    return Vec1(p_ + (k - 1), n);
  }
  T* begin() const { return p_; }
  T* end() const { return p_ + n_; }

 private:
  T* p_ = nullptr;
  Int n_ = 0;
};

template <class T>
class Mat1 {
 public:
  Mat1() = default;
  Mat1(T* p, Int rows, Int cols) : p_(p), m_(rows), n_(cols) {}
  // Column-major, as the stage-by-component arrays of the data store are laid out.
  T& operator()(Int i, Int j) const {
    KDX_BOUNDS("matrix row", i, m_);
    KDX_BOUNDS("matrix column", j, n_);
    return p_[(j - 1) * m_ + (i - 1)];
  }
  Int rows() const { return m_; }
  Int cols() const { return n_; }
  T* data() const { return p_; }
  Vec1<T> col(Int j) const { KDX_BOUNDS("matrix column", j, n_); return Vec1<T>(p_ + (j - 1) * m_, m_); }

 private:
  T* p_ = nullptr;
  Int m_ = 0, n_ = 0;
};

using IVec = Vec1<Int>;
using RVec = Vec1<Real>;
using IMat = Mat1<Int>;
using RMat = Mat1<Real>;
using WVec = Vec1<Word>;

// Views over data-store words read as integers or reals.
inline IVec ivec(Word* w, Int n) { return IVec(reinterpret_cast<Int*>(w), n); }
inline RVec rvec(Word* w, Int n) { return RVec(reinterpret_cast<Real*>(w), n); }

}  // namespace kdx
