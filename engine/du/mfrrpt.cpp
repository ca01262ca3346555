// DU_MFRRPT: the subcooled-reflux record.
#include "engine/du/mfrrpt.h"

extern "C" {
kdx::Record<5> DU_MFRRPT;
}
