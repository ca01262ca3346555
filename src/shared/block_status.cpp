/*
 * Turns a block status code into its name through a switch whose cases are generated from the list
 * in block_status.h.
 */
#include "src/shared/block_status.h"

namespace kdx {

// The views returned for known codes refer to string literals, so they stay valid for the whole
// run and the caller frees nothing.
std::string_view block_status_name(Int status) {
  switch (status) {
    case 0:
      return "0";
// Makes one case per list entry, with #name turning the constant's identifier into text: the entry
// for -5 becomes a case returning "kZeroFeed". Renaming a constant therefore also changes the text
// returned here.
#define KDX_BLOCK_STATUS_CASE(name, code) \
  case code:                              \
    return #name;
    // Two entries with the same code would give two equal case labels, which the compiler rejects,
    // so each code can have one name only. The 0 case is written by hand above because the list
    // has no entry for it.
    KDX_BLOCK_STATUSES(KDX_BLOCK_STATUS_CASE)
#undef KDX_BLOCK_STATUS_CASE
    default:
      // The empty view has a null data pointer, so a caller should test empty() or use the length
      // rather than treat data() as a C string.
      return {};
  }
}

}  // namespace kdx
