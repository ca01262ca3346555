// Property set-up of the rate-based model's transport properties for a block's streams.
#pragma once
#include "core/types.h"

extern "C" {
// Prepares the transport-property parameters of the block's inlet and outlet streams. This
// engine evaluates transport properties on demand from the component data, so nothing needs
// preparing ahead: the call only checks its counts.
void PPPETP_ASPROP(const kdx::Int* nin, const kdx::Int* nout, const kdx::Int* nqin, const kdx::Int* nqout,
                   const kdx::Int* inlets, const kdx::Int* outlets, kdx::Word* iwork, kdx::Word* rwork,
                   const kdx::Int* runmode);
}
