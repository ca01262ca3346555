/*
 * Defines the storage of the control records listed in records.def and holds the last end-of-block
 * message. UU_STAT01, UU_EOERR and set_block_error each replace that message whole, so nothing of
 * an earlier block's text remains. Readers get it through last_block_message and tell a warning by
 * a negative entry.
 */
#include "engine/uu/uu.h"

#include "engine/dms/dms.h"
#include "engine/rt/rt.h"
#include "core/format.h"
#include "core/text.h"

extern "C" {
#define KDX_RECORD(name, n) kdx::Record<n> name;
#include "engine/uu/records.def"
#undef KDX_RECORD
}

namespace kdx::uu {
namespace {
BlockMessage& last() {
  static BlockMessage m;
  return m;
}
void print(const std::string& line) {
  rt::write(DMS_GLOBAL.i(dmsw::HISTORY), line);
  rt::write(dms::kTerminalUnit, line);
}
}  // namespace

const BlockMessage& last_block_message() { return last(); }

// Entry 1 is no code-map entry here: its positive sign makes status_lines report errors even after
// a warning.
void set_block_error(Int code, const std::string& text) {
  BlockMessage& m = last();
  m = BlockMessage{};
  m.code = code;
  m.entry = 1;
  m.text = text;
}

void reset() {
#define KDX_RECORD(name, n) name.clear();
#include "engine/uu/records.def"
#undef KDX_RECORD
  last() = BlockMessage{};
}

}  // namespace kdx::uu

using kdx::Int;

extern "C" void UU_STAT01(const Int* m, const kdx::Word* statxt, const Int* stamap, const Int* nmap,
                          Int*, Int*, Int* a3) {
  auto& msg = kdx::uu::last();
  msg = kdx::uu::BlockMessage{};
  msg.code = *m;
  *a3 = 0;
  // Status -3 reads stamap[2]; an entry of -7 there is a warning with the text of slot 7, which
  // starts at statxt + 102. A status of 0 or above, or past the table, leaves just the code
  // recorded.
  Int k = -*m;
  if (k < 1 || k > *nmap) return;
  Int entry = stamap[k - 1];
  Int slot = entry < 0 ? -entry : entry;
  if (slot < 1 || slot > 65) return;
  const kdx::Word* s = statxt + (slot - 1) * 17;
  Int count = s[0].i;
  if (count <= 0) return;
  msg.entry = entry;
  // The cap of 16 keeps the read inside the slot, whose next word is the following slot's count.
  msg.text = kdx::rtrim(kdx::unpack_words(s + 1, static_cast<int>(count > 16 ? 16 : count)));
  *a3 = entry < 0 ? 2 : 1;
  // The code here is the status as folded onto the table, not always the block's own (-100 comes
  // as -20): the host writes the block's status itself after the run.
  kdx::uu::print(std::string(" BLOCK STATUS ") + (entry < 0 ? "WARNING" : "ERROR") + ": " + msg.text);
}

extern "C" void UU_EOERR(const Int* code, Int*, Int* a3, Int*) {
  auto& msg = kdx::uu::last();
  msg = kdx::uu::BlockMessage{};
  msg.code = *code;
  msg.eo = true;
  msg.text = "EQUATION-ORIENTED ERROR " + kdx::fmt::I(*code, 0);
  *a3 = 1;
  kdx::uu::print(" " + msg.text);
}

extern "C" void UU_KOLDRAX_OPTIONS(Int*, Int*, Int*, kdx::Real*, kdx::Real*, kdx::Real*) {}
