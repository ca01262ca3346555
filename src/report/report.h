// Report pass.
#pragma once
#include "core/types.h"

namespace kdx {

// The block's report in the report pass; no status. The argument list is that of the run
// driver's call, gathered by the driver.
struct ReportArgs;
void UDL03R(const ReportArgs& args);

}  // namespace kdx
