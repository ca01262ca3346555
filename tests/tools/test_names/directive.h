// A header whose directive reaches every file that includes it.
#pragma once
#include "shared.h"

namespace kdx {
using namespace test;
}  // namespace kdx
