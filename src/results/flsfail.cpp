// flash_failure: one failed flash of the results routines, staged and issued by the flash library.
// In: routine name, text, level, number, level word. Out: the message. Status: none. Kept state: none.
#include "src/results/flsfail.h"

#include <vector>

#include "core/text.h"
#include "engine/flash/entries.h"

namespace kdx::results {

void flash_failure(const char* routine, const std::string& text, Int level, Int number, Int& levelword) {
  std::vector<Word> msg(1 + (text.size() + 3) / 4);
  msg[0].i = static_cast<Int>(text.size());
  for (size_t k = 0; k < text.size(); k += 4) msg[1 + k / 4] = pack4(text.substr(k, 4));
  const Int mode = 0;
  std::vector<Word> work(msg.size());
  FLSH_FLSMSG(&mode, msg.data(), work.data());
  const Name8 name = name8(routine);
  FLSH_FLSERR(name.w, &level, &number, &levelword);
}

}  // namespace kdx::results
