#include "src/driver/driver.h"
#include "src/report/report.h"

namespace kdx {

void UDL03R(const ReportArgs&) { not_built("UDL03R", "THE BLOCK REPORT"); }

}  // namespace kdx
