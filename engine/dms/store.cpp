// The data store and its work-space allocator.
//
// The store is one reserved address range: it grows by using more of the range, never by
// moving, so an address taken from it (the work areas handed to the run entry) stays valid.
// Areas are placed first-fit; a resize that cannot grow in place moves the area and keeps
// its contents, and the caller reads the new offset back.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"

extern "C" {
#define KDX_RECORD(name, n) kdx::Record<n> name;
#include "engine/dms/records.def"
#undef KDX_RECORD
kdx::Word* DMS_PLEX = nullptr;
}

namespace kdx::dms {
namespace {

struct Area {
  Int offset = 0;
  Int length = 0;
};

struct Store {
  Int capacity = 0;
  Int used = 0;  // high-water mark
  std::map<Int, Area> by_handle;
  std::map<Int, Int> by_offset;  // offset -> length, for first-fit
  Int next_handle = 100;         // small pointer words belong to the engine's own blocks
  std::map<Int, Int> fixed;      // engine pointer words (the global block) -> offset
};

Store& store() {
  static Store s;
  return s;
}

// The high-water mark is also published in DMS_DMS, so that the model's own checked access to
// the store knows its end without calling into the engine.
void set_used(Int used) {
  store().used = used;
  DMS_DMS.i(dmsw::STORE_USED) = used;
}

// First word of a free run of n words, or 0.
Int find_gap(Int n) {
  Store& s = store();
  Int pos = 1;
  for (auto& [off, len] : s.by_offset) {
    if (off - pos >= n) return pos;
    pos = off + len;
  }
  if (pos + n - 1 <= s.capacity) return pos;
  return 0;
}

// Words past the high-water mark were never handed out since the store was mapped or reset, so
// they are still zero: only the part of a new area below the mark needs clearing. A large area
// the run never touches then costs nothing.
void zero(Int from, Int n) {
  const Int upto = std::min(from + n - 1, store().used);
  if (upto >= from) std::memset(DMS_PLEX + (from - 1), 0, sizeof(Word) * (upto - from + 1));
}

Int place(Int n, Int& handle, Int& offset) {
  Store& s = store();
  if (n < 0 || DMS_PLEX == nullptr) { handle = 0; offset = 0; return -1; }
  Int len = n > 0 ? n : 1;  // an empty area still gets a distinct offset
  Int off = find_gap(len);
  if (off == 0) { handle = 0; offset = 0; return -1; }
  s.by_offset[off] = len;
  handle = s.next_handle++;
  s.by_handle[handle] = Area{off, len};
  zero(off, len);
  if (off + len - 1 > s.used) set_used(off + len - 1);
  offset = off;
  return 0;
}

Int resize(Int& handle, Int n, Int& offset) {
  Store& s = store();
  auto it = s.by_handle.find(handle);
  if (it == s.by_handle.end()) return place(n, handle, offset);
  Area a = it->second;
  Int len = n > 0 ? n : 1;
  if (len <= a.length) {
    s.by_offset[a.offset] = len;
    it->second.length = len;
    offset = a.offset;
    return 0;
  }
  // Grow in place when the words after the area are free.
  auto next = s.by_offset.upper_bound(a.offset);
  Int limit = next == s.by_offset.end() ? s.capacity + 1 : next->first;
  if (a.offset + len <= limit) {
    zero(a.offset + a.length, len - a.length);
    s.by_offset[a.offset] = len;
    it->second.length = len;
    if (a.offset + len - 1 > s.used) set_used(a.offset + len - 1);
    offset = a.offset;
    return 0;
  }
  Int h2 = 0, off2 = 0;
  if (place(len, h2, off2) != 0) { offset = a.offset; return -1; }
  std::memcpy(DMS_PLEX + (off2 - 1), DMS_PLEX + (a.offset - 1), sizeof(Word) * a.length);
  s.by_offset.erase(a.offset);
  Area moved = s.by_handle[h2];
  s.by_handle.erase(h2);
  s.by_handle[handle] = moved;
  offset = off2;
  return 0;
}

// The words up to the high-water mark back to zero. A large run hands its pages back to the
// system instead of writing them: a private anonymous mapping reads as zeros after that, and the
// next column touches only the pages it uses (writing some 200 MB of zeros took most of a second).
void clear_used(Int used) {
  const size_t bytes = sizeof(Word) * size_t(used);
  const long page = sysconf(_SC_PAGESIZE);
  const size_t whole = page > 0 ? bytes / size_t(page) * size_t(page) : 0;
  if (whole >= (size_t(1) << 20) && madvise(DMS_PLEX, whole, MADV_DONTNEED) == 0) {
    std::memset(reinterpret_cast<char*>(DMS_PLEX) + whole, 0, bytes - whole);
    return;
  }
  std::memset(DMS_PLEX, 0, bytes);
}

// The words the machine's memory holds, and never fewer than the store's old fixed size: the
// range is only reserved, so a column pays for the pages it touches, and any column whose arrays
// fit in memory fits in the store. Half the address space at most (a 32-bit process).
Int memory_words() {
  constexpr Int kLeast = Int(1) << 26;
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  const double bytes = pages > 0 && page > 0 ? double(pages) * double(page) : 0.0;
  const double most = double(std::numeric_limits<size_t>::max() / 2);
  return std::max(kLeast, Int(std::min(bytes, most) / double(sizeof(Word))));
}

Word* map_words(Int words) {
  void* p = mmap(nullptr, sizeof(Word) * size_t(words), PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<Word*>(p);
}

}  // namespace

void reset_store(Int capacity_words) {
  Store& s = store();
  const bool as_memory = capacity_words <= 0;
  if (as_memory) capacity_words = memory_words();
  if (DMS_PLEX == nullptr || capacity_words != s.capacity) {
    if (DMS_PLEX) munmap(DMS_PLEX, sizeof(Word) * size_t(s.capacity));
    DMS_PLEX = map_words(capacity_words);
    // A system that commits what it maps (strict overcommit) may refuse the whole memory: the
    // largest range it grants then bounds the store.
    while (DMS_PLEX == nullptr && as_memory && capacity_words > (Int(1) << 20))
      DMS_PLEX = map_words(capacity_words /= 2);
    s.capacity = DMS_PLEX ? capacity_words : 0;
  } else if (s.used > 0) {
    clear_used(s.used);
  }
  set_used(0);
  s.by_handle.clear();
  s.by_offset.clear();
  s.fixed.clear();
  s.next_handle = 100;
}

Int allocate_fixed(Int pointer, Int n) {
  Int h = 0, off = 0;
  if (place(n, h, off) != 0) return 0;
  store().fixed[pointer] = off;
  return off;
}

Word& plex(Int k) {
  KDX_BOUNDS("data-store word", k, store().used);
  return DMS_PLEX[k - 1];
}


Int store_used() { return store().used; }
Int store_capacity() { return store().capacity; }

Int locate(Int pointer) {
  Store& s = store();
  if (auto f = s.fixed.find(pointer); f != s.fixed.end()) return f->second;
  auto it = s.by_handle.find(pointer);
  return it == s.by_handle.end() ? 0 : it->second.offset;
}

void set_external_solver(bool on) {
  const Int global = locate(kGlobalPointer);
  if (global == 0) return;
  Int options = plex(global + 199 - 1).i, flag = 0, off = 0;
  if (options == 0 || locate(options) == 0) {
    if (place(65, options, off) != 0) return;
    plex(global + 199 - 1).i = options;
  }
  const Int at = locate(options);
  flag = plex(at + 65 - 1).i;
  if (flag == 0 || locate(flag) == 0) {
    if (place(1, flag, off) != 0) return;
    plex(locate(options) + 65 - 1).i = flag;
  }
  plex(locate(flag)).i = on ? 1 : 0;
}

bool external_solver() {
  const Int global = locate(kGlobalPointer);
  if (global == 0) return false;
  const Int options = plex(global + 199 - 1).i;
  if (options == 0 || locate(options) == 0) return false;
  const Int flag = plex(locate(options) + 65 - 1).i;
  return flag != 0 && locate(flag) != 0 && plex(locate(flag)).i != 0;
}

Int length_of(Int handle) {
  auto it = store().by_handle.find(handle);
  return it == store().by_handle.end() ? 0 : it->second.length;
}

// Whether areas of these lengths could be placed one after another now, asked without placing
// them: a trial placement would raise the high-water mark over words nobody writes, and every
// later area laid there would be cleared word by word (a 200 x 20 column's work areas: some
// 250 M instructions of zeros).
bool room_for(std::initializer_list<Int> lengths) {
  Store& s = store();
  if (DMS_PLEX == nullptr) return false;
  std::vector<Int> taken;
  bool fits = true;
  for (Int n : lengths) {
    if (n < 0) { fits = false; break; }
    const Int len = n > 0 ? n : 1;
    const Int off = find_gap(len);
    if (off == 0) { fits = false; break; }
    s.by_offset[off] = len;
    taken.push_back(off);
  }
  for (Int off : taken) s.by_offset.erase(off);
  return fits;
}

void free_area(Int handle) {
  Store& s = store();
  auto it = s.by_handle.find(handle);
  if (it == s.by_handle.end()) return;
  s.by_offset.erase(it->second.offset);
  s.by_handle.erase(it);
}

}  // namespace kdx::dms

using kdx::Int;

extern "C" {

Int DMS_ALLOCI(const Int* length, Int* handle, Int* offset) { return kdx::dms::place(*length, *handle, *offset); }
Int DMS_ALLOCR(const Int* length, Int* handle, Int* offset) { return kdx::dms::place(*length, *handle, *offset); }
Int DMS_ALLOCM(const Int* length, Int* handle, Int* offset) { return kdx::dms::place(*length, *handle, *offset); }
Int DMS_RALOCI(Int* handle, const Int* length, Int* offset) { return kdx::dms::resize(*handle, *length, *offset); }
Int DMS_RALOCR(Int* handle, const Int* length, Int* offset) { return kdx::dms::resize(*handle, *length, *offset); }
Int DMS_LENTHI(const Int* handle) { return kdx::dms::length_of(*handle); }
Int DMS_LENTHR(const Int* handle) { return kdx::dms::length_of(*handle); }
void DMS_ATFREE(Int* handle) { kdx::dms::free_area(*handle); }
Int DMS_LOCATI(const Int* pointer) { return kdx::dms::locate(*pointer); }
Int DMS_LOCATR(const Int* pointer) { return kdx::dms::locate(*pointer); }

// A block record keeps the offsets of its integer record, real input and third record in its
// words 1 to 3 (the host writes them when it builds the block).
void DMS_LOCATM(const Int* pointer, Int* a, Int* b, Int* c) {
  Int off = kdx::dms::locate(*pointer);
  if (off == 0) { *a = *b = *c = 0; return; }
  *a = DMS_PLEX[off - 1].i;
  *b = DMS_PLEX[off].i;
  *c = DMS_PLEX[off + 1].i;
}

}
