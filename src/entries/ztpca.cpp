#include "src/entries/entries.h"
namespace kdx {
void ZTPCA(Int, IVec, Int, RVec) {}
}  // namespace kdx
