/*
 * Counts report-hook calls in one shared record and, separately, builds display names for block
 * variables. The STUTRQ, SETUP, RPRT and SMRY hooks write the record, some also keeping a status
 * or stage word. Readers get it through last_handover, and reset clears it.
 */
#include "engine/utl/utl.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/text.h"

namespace kdx::utl {
namespace {
Handover& h() {
  static Handover x;
  return x;
}
}  // namespace
// Refers to the live record, so later hook calls and reset show through it.
const Handover& last_handover() { return h(); }
void reset() { h() = Handover{}; }
}  // namespace kdx::utl

extern "C" void UTL_KDXR_STUTRQ(const kdx::Int*, const kdx::Int*, kdx::Int*, const kdx::Int*, kdx::Real*,
                                kdx::Word*, kdx::Int* blkctl, kdx::Int*) {
  auto& x = kdx::utl::h();
  x.calls++;
  x.status = blkctl[4];
}

extern "C" void UTL_KDXR_SETUP(kdx::Word*, const kdx::Int*, kdx::Int*) { kdx::utl::h().setups++; }

extern "C" void UTL_KDXR_RPRT(const kdx::Int*, const kdx::Int* lintv, const kdx::Int* intv, const kdx::Int*,
                              const kdx::Real*) {
  auto& x = kdx::utl::h();
  x.reports++;
  // An absent or empty intv stores 0, replacing what an earlier report or summary left.
  x.stages = intv && lintv && *lintv >= 1 ? intv[0] : 0;
}

extern "C" void UTL_KDXR_SMRY(const kdx::Int*, const kdx::Int* lintv, const kdx::Int* intv, const kdx::Int*,
                              const kdx::Real*) {
  auto& x = kdx::utl::h();
  x.summaries++;
  x.stages = intv && lintv && *lintv >= 1 ? intv[0] : 0;
}

// Block "B1 ", variable "TEMP" and id "3" give "B1.UTL.TEMP_3", blank-padded to name_len or cut
// there, with no terminating null.
extern "C" void UTL_BLOCKEON(const kdx::Int*, const kdx::Int*, const kdx::Word*, const kdx::Word* variable,
                             const kdx::Word* id1, const kdx::Word*, kdx::Word*, char* name, const char* block_name,
                             kdx::Real*, kdx::Word*, const kdx::Int* name_len, const kdx::Int* block_len) {
  const size_t cap = static_cast<size_t>(std::max<kdx::Int>(*name_len, 0));
  const std::string bn(block_name, static_cast<size_t>(std::max<kdx::Int>(*block_len, 0)));
  // Without a blank, find returns npos and the minimum keeps at most eight characters.
  std::string out = bn.substr(0, std::min(bn.find(' '), size_t{8}));
  out += ".UTL." + kdx::rtrim(kdx::unpack_words(variable, 3));
  const std::string id = kdx::rtrim(kdx::unpack_words(id1, 2));
  if (id.find_first_not_of(' ') != std::string::npos) out += "_" + id.substr(id.find_first_not_of(' '));
  std::memset(name, ' ', cap);
  std::memcpy(name, out.data(), std::min(out.size(), cap));
}
