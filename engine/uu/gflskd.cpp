// UU_GFLSKD: the flash options of an outlet material stream, kept for the stream's later flash
// (this engine keeps them in memory; tests read them back). The stage record of three words
// receives the phase-code word, the flash code and the iteration limit.
#include <map>

#include "engine/uu/uu.h"

namespace {
std::map<kdx::Int, kdx::uu::FlashOptions>& table() {
  static std::map<kdx::Int, kdx::uu::FlashOptions> t;
  return t;
}
}  // namespace

namespace kdx::uu {
const FlashOptions* flash_options(Int stream) {
  auto it = table().find(stream);
  return it == table().end() ? nullptr : &it->second;
}
void clear_flash_options() { table().clear(); }
}  // namespace kdx::uu

extern "C" void UU_GFLSKD(const kdx::Int* stream, const kdx::Int* word2, const kdx::Int* code, const kdx::Int* maxit,
                          const kdx::Real* tol, kdx::Int* record) {
  if (stream == nullptr) return;
  kdx::uu::FlashOptions o;
  o.word2 = word2 ? *word2 : 0;
  o.code = code ? *code : 0;
  o.maxit = maxit ? *maxit : 0;
  o.tol = tol ? *tol : 0.0;
  table()[*stream] = o;
  if (record != nullptr) {
    record[0] = o.word2;
    record[1] = o.code;
    record[2] = o.maxit;
  }
}
