// The engine's block directory: which block pointer word stands under which identifier.
#include <map>
#include <utility>

#include "engine/dms/dms.h"

namespace kdx::dms {
namespace {
std::map<std::pair<Int, Int>, Int>& directory() {
  static std::map<std::pair<Int, Int>, Int> d;
  return d;
}
}  // namespace

void register_block(const Word id[2], Int pointer) { directory()[{id[0].i, id[1].i}] = pointer; }
void clear_blocks() { directory().clear(); }

}  // namespace kdx::dms

extern "C" void DMS_FIBLK(const kdx::Word* id2, kdx::Int* pointer) {
  auto& d = kdx::dms::directory();
  auto it = d.find({id2[0].i, id2[1].i});
  *pointer = it == d.end() ? 0 : it->second;
}
