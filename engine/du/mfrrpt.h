// The subcooled-reflux record of the distillation utility library, filled by the report pass
// for the profile writer.
#pragma once
#include "core/record.h"

extern "C" {
// Word 1 the subcooled temperature, 2 the subcooling duty, 3 the subcooled liquid's molar
// enthalpy, 4 the reflux flow, 5 the subcooling scope (INTV word 40: 0 the distillate with the
// reflux, else the reflux alone). The stage properties of the report leave words 1 and 3 in SI
// for the balances; each profile set's writing puts words 1 to 4 in report units.
extern kdx::Record<5> DU_MFRRPT;
}
