// Engine services the input check calls that an engine may or may not provide. They are
// declared weak: an engine without the service leaves the address null, and the caller then
// takes the answer the engine gives for a block without that feature (no option to set, no
// bound to raise, a single conventional substream, no oil or brine component).
#pragma once
#include "core/types.h"

extern "C" {
__attribute__((weak)) void UU_KOLDRAX_OPTIONS(kdx::Int* w2, kdx::Int* w4, kdx::Int* w13, kdx::Real* realv,
                                              kdx::Real* r27, kdx::Real* r32);
__attribute__((weak)) void DMS_BNDOPT(const kdx::Int* code);
__attribute__((weak)) void IVAB_ALGMAP(kdx::Word* block, kdx::Int* intv, const kdx::Int* two);
__attribute__((weak)) kdx::Int PPUTL_CHKOLI(const kdx::Int* propopt);
__attribute__((weak)) kdx::Int PPUTL_CHKBREINST(const kdx::Int* propopt);
__attribute__((weak)) kdx::Int SHS_NPHASE(const kdx::Int* stream);
__attribute__((weak)) void UMOD_ZUDL3U(kdx::Real* realv, kdx::Int* iinit);
}
