// Chemistry queries of the property stub library. This engine carries no electrolyte
// chemistry yet, so every block has no chemistry links.
#include "engine/ppstub/records.h"

extern "C" void PPSTUB_CHMINF_NLNK(kdx::Int* a, kdx::Int* b) {
  *a = 0;
  *b = 0;
}
