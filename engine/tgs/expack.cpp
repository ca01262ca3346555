// TGS_EXPACK: composition vectors in list order and back; this engine's are kept in list order.
#include "engine/tgs/tgs.h"

extern "C" void TGS_EXPACK(const kdx::Int*, const kdx::Int*, const kdx::Int*, const kdx::Int*, kdx::Word*, kdx::Real*,
                           kdx::Real*, const kdx::Int*) {}
