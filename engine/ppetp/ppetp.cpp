/*
 * The one entry does nothing: its arguments are neither read nor written.
 */
#include "engine/ppetp/ppetp.h"

extern "C" void PPPETP_ASPROP(const kdx::Int*, const kdx::Int*, const kdx::Int*, const kdx::Int*, const kdx::Int*,
                              const kdx::Int*, kdx::Word*, kdx::Word*, const kdx::Int*) {}
