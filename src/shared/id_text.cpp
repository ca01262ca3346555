/*
 * Locates the stream's data area through the engine and unpacks its last two words, skipping the
 * read when none is found.
 */
#include "src/shared/id_text.h"

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/streams/shs.h"
#include "src/shared/store.h"

namespace kdx {

std::string stream_id(Int stream) {
  Int off = SHS_LOCATS(&stream);
  Int len = DMS_LENTHR(&stream);
  if (off == 0 || len < 2) return fmt::A("", 8);
  return unpack_words(&plex(off + len - 2), 2);
}

}  // namespace kdx
