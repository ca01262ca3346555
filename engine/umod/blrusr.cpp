// UMOD_BLRUSR: the user report routine of a block. This engine has no user models, so a block
// gets no user report lines.
#include "engine/umod/umod.h"

extern "C" void UMOD_BLRUSR(const kdx::Int*, const kdx::Int*, const kdx::Int*, const kdx::Int*, const kdx::Int*,
                            const kdx::Word*, const kdx::Word*, const kdx::Int*, const kdx::Word*) {}
