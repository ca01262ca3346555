#include "engine/dms/initv.h"

extern "C" {
kdx::Record<4> DMS_INITV;
}
