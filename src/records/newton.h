// Records of the stage terms the Newton systems share: the subcooled reflux's slopes and the
// source of the last stage's kinetics.
#pragma once
#include "core/record.h"

#define KDX_RECORD(name, n) extern "C" __attribute__((visibility("default"))) kdx::Record<n> name;
#include "src/records/newton.def"
#undef KDX_RECORD

namespace kdx::rdhdir {  // KDXR_RDHDIR
constexpr int DHDT = 1;   // reflux liquid: dh/dT
constexpr int DHDP = 2;   // reflux liquid: dh/dP
constexpr int DHSDT = 3;  // reflux solids: dh/dT
constexpr int DHSDP = 4;  // reflux solids: dh/dP
}  // namespace kdx::rdhdir

namespace kdx::rdpwlw {     // KDXR_RDPWLW
constexpr int POWER_LAW = 1;  // the built-in power law (false: a user kinetics routine)
}  // namespace kdx::rdpwlw
