// Basic words of the column model: 8-byte integers, reals and the union of the two.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace kdx {

using Int = std::int64_t;
using Real = double;

// One 8-byte word of a shared record or of the data store, read as an integer or a real.
union Word {
  Int i;
  Real r;
};
static_assert(sizeof(Word) == 8);

// Logical words hold -1 (true) or 0 (false); only bit 0 is tested, as every reader of the
// records does, so a stray positive odd value still reads as true.
inline bool on(const Word& w) { return (w.i & 1) != 0; }
inline bool on(Int v) { return (v & 1) != 0; }
inline void set_flag(Word& w, bool b) { w.i = b ? -1 : 0; }
inline void set_flag(Int& v, bool b) { v = b ? -1 : 0; }

// Thrown by the checked views on a word number outside the view: a programming error that
// must fail a test, never silently touch a neighbouring array.
class BoundsError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

[[noreturn]] void bounds_fail(const char* what, Int k, Int n);

}  // namespace kdx

#if defined(KDX_CHECKED) && KDX_CHECKED
#define KDX_BOUNDS(what, k, n) \
  do { if ((k) < 1 || (k) > (n)) ::kdx::bounds_fail((what), (k), (n)); } while (0)
#else
#define KDX_BOUNDS(what, k, n) do { } while (0)
#endif

// Entries and records the model exports by name; everything else stays hidden.
#define KDX_API extern "C" __attribute__((visibility("default")))
