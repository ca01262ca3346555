// UMOD_ZUDL3U: no user initialisation on this engine.
#include "engine/umod/umod.h"

extern "C" void UMOD_ZUDL3U(kdx::Real*, kdx::Int*) {}
