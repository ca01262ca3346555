// UMOD_KOLVEL: no user velocity routine on this engine.
#include "engine/umod/kolvel.h"

extern "C" void UMOD_KOLVEL(const kdx::Int*, const kdx::Real*, const kdx::Real*, kdx::Real*, kdx::Real*) {}
