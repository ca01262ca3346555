// PPUTL_WRTOPS: the property options of a block in the report file: the option set's method and
// what it models (with the chemistry that speciates its liquid), then the Henry-component and
// chemistry sets when the record names them.
//
// In:     the property-option record (word 1 the option set, 0 the block's mixture; words 2 and
//         3 the Henry-component and chemistry sets), the free-water option (not read here).
// Out:    three lines on the report unit, one more for each set named; the caller has asked for
//         them.
// Status: none. Kept: none.
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/chminf.h"
#include "engine/props/electrolyte.h"
#include "engine/props/pputl.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"

namespace kdx::props {

std::vector<std::string> option_lines(const Int* propopt) {
  const Mixture* m = propopt && propopt[0] > 0 ? option_set(propopt[0]) : nullptr;
  if (!m && has_current()) m = &current();
  const std::string name = m ? m->method_name() : std::string();
  std::string what = "NO PROPERTY METHOD";
  if (m) switch (m->method()) {
      case Method::Ideal: what = "IDEAL LIQUID (RAOULT'S LAW), IDEAL GAS"; break;
      case Method::PengRobinson: what = "PENG-ROBINSON EQUATION OF STATE, BOTH PHASES"; break;
      case Method::RkSoave: what = "REDLICH-KWONG-SOAVE EQUATION OF STATE, BOTH PHASES"; break;
      case Method::Nrtl: what = "NRTL LIQUID ACTIVITY COEFFICIENTS, IDEAL GAS"; break;
      case Method::Wilson: what = "WILSON LIQUID ACTIVITY COEFFICIENTS, IDEAL GAS"; break;
      case Method::Uniquac: what = "UNIQUAC LIQUID ACTIVITY COEFFICIENTS, IDEAL GAS"; break;
    }
  // A liquid speciated by a chemistry is not the method's alone: say so on the method's line, so
  // that the section keeps the lines its caller asked for.
  if (const Chemistry* c = m ? chemistry_of(*m) : nullptr) what += "; LIQUID SPECIATED BY " + c->name;
  std::vector<std::string> out{"", "   PROPERTY OPTION SET:    " + name, "      " + what};
  if (propopt && propopt[1] != 0) out.push_back("   HENRY-COMPS SET:        " + fmt::I(propopt[1], 0));
  // The column's chemistry by its ID (its number is a data-store pointer word, no name of it).
  if (propopt && propopt[2] != 0) {
    const std::string id = flash::chemistry_name(propopt[2]);
    out.push_back("   CHEMISTRY SET:          " + (id.empty() ? fmt::I(propopt[2], 0) : id));
  }
  return out;
}

}  // namespace kdx::props

extern "C" void PPUTL_WRTOPS(const kdx::Int* propopt, const kdx::Int*) {
  for (const auto& l : kdx::props::option_lines(propopt)) kdx::rt::write(DMS_FLES.i(kdx::dmsw::REPORT_UNIT), l);
}
