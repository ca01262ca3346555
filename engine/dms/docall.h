// User routines of a block: the host registers each routine it loads and stores the entry it
// gets in the block's dynamic-link table (the data-store words after the one that word 1 of
// FLSH_DYNLNK names); DMS_DOCALL calls the routine an entry word names with exactly 80
// arguments, every one a reference.
#pragma once
#include "core/types.h"

// A user routine's parameter list, and its references as an array initialiser, for the hosts
// and tests that write one.
#define KDX_USER_PARAMS                                                                                             \
  void *a1, void *a2, void *a3, void *a4, void *a5, void *a6, void *a7, void *a8, void *a9, void *a10, void *a11,   \
      void *a12, void *a13, void *a14, void *a15, void *a16, void *a17, void *a18, void *a19, void *a20, void *a21, \
      void *a22, void *a23, void *a24, void *a25, void *a26, void *a27, void *a28, void *a29, void *a30, void *a31, \
      void *a32, void *a33, void *a34, void *a35, void *a36, void *a37, void *a38, void *a39, void *a40, void *a41, \
      void *a42, void *a43, void *a44, void *a45, void *a46, void *a47, void *a48, void *a49, void *a50, void *a51, \
      void *a52, void *a53, void *a54, void *a55, void *a56, void *a57, void *a58, void *a59, void *a60, void *a61, \
      void *a62, void *a63, void *a64, void *a65, void *a66, void *a67, void *a68, void *a69, void *a70, void *a71, \
      void *a72, void *a73, void *a74, void *a75, void *a76, void *a77, void *a78, void *a79, void *a80
#define KDX_USER_ARGS                                                                                                 \
  a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24, a25, \
      a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36, a37, a38, a39, a40, a41, a42, a43, a44, a45, a46, a47,   \
      a48, a49, a50, a51, a52, a53, a54, a55, a56, a57, a58, a59, a60, a61, a62, a63, a64, a65, a66, a67, a68, a69,   \
      a70, a71, a72, a73, a74, a75, a76, a77, a78, a79, a80

extern "C" {
// A user routine: 80 references, no result.
typedef void (*KdxUserRoutine)(KDX_USER_PARAMS);

// Calls the routine of the entry in *entry. An entry that names no routine calls nothing: the
// caller's results stay as it set them before the call.
void DMS_DOCALL(const kdx::Word* entry, KDX_USER_PARAMS);
}

namespace kdx::dms {
// DMS_DOCALL with the 80 references of a list.
inline void docall_list(const Word* entry, void* const* a) {
  DMS_DOCALL(entry, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14],
             a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22], a[23], a[24], a[25], a[26], a[27], a[28],
             a[29], a[30], a[31], a[32], a[33], a[34], a[35], a[36], a[37], a[38], a[39], a[40], a[41], a[42],
             a[43], a[44], a[45], a[46], a[47], a[48], a[49], a[50], a[51], a[52], a[53], a[54], a[55], a[56],
             a[57], a[58], a[59], a[60], a[61], a[62], a[63], a[64], a[65], a[66], a[67], a[68], a[69], a[70],
             a[71], a[72], a[73], a[74], a[75], a[76], a[77], a[78], a[79]);
}
// Registers a routine; the entry to store in a dynamic-link slot (1, 2, ...).
Int register_user_routine(KdxUserRoutine routine);
// Forgets every registered routine (reset does it too).
void clear_user_routines();
}  // namespace kdx::dms
