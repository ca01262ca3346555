// Property sets of one phase through the property monitor, as the K-value, enthalpy and volume
// routines of the three-phase Newton system ask for them (kvalues.h).
//
// In:     the phase's state, its component list and option set; the property names.
// Out:    the values in cpwork; offs, each block's first position there.
// Status: the monitor's status (negative: failed).
// Kept:   none.
#include <cstring>

#include "engine/props/ppmon.h"
#include "engine/uu/uu.h"
#include "src/newton3p/kvalues.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx::rd3 {

Int property_sets(const std::vector<const char*>& names, char phase, Real t, Real p, const Real* x, Int n,
                  const Int* idx, const Int* opt, RVec cpwork, Int length, Int* offs) {
  char buf[3 * 32], qual[32];
  std::memset(buf, ' ', sizeof buf), std::memset(qual, ' ', sizeof qual);
  Int count = 0;
  for (const char* name : names) std::memcpy(buf + 32 * count++, name, std::strlen(name));
  qual[0] = phase;
  const Int one = 1, lvl = UU_KDXRC1.i(uurc1::PLEVEL), len = 32;
  Int st = 0;
  PPMON_CALPRP(&t, &p, x, &one, &n, idx, opt, &lvl, &one, buf, &count, qual, &one, cpwork.data(), &length, offs, &st,
               &len, &len);
  return st;
}

Int molar_slopes(const char* base, char phase, bool water, Real t, Real p, const Real* x, Int n, const Int* idx,
                 const Int* opt, const Int* fwopt, Real value, RVec comp, Real& dt, Real& dp, RVec cpwork) {
  const bool pv = (KDXR_RDPVAR.i(rdpvar::PDERIV) & 1) != 0;
  char dn[16], dT[16], dP[16];
  std::strcpy(dn, base), std::strcat(dn, ".DN");
  std::strcpy(dT, base), std::strcat(dT, ".DT");
  std::strcpy(dP, base), std::strcat(dP, ".DP");
  Int offs[3] = {}, st = 0;
  if (water) {
    const Real unit = 1.0;
    st = pv ? property_sets({dT, dP}, phase, t, p, &unit, 1, &UU_KDXC13.i(uufw::WATERID), fwopt, cpwork, 2, offs)
            : property_sets({dT}, phase, t, p, &unit, 1, &UU_KDXC13.i(uufw::WATERID), fwopt, cpwork, 1, offs);
    if (st < 0) return st;
    const Int w = UU_KDXC13.i(uufw::WATER);
    for (Int i = 1; i <= n; ++i) comp(i) = i == w ? value : 0.0;
    dt = cpwork(offs[0]);
    if (pv) dp = cpwork(offs[1]);
    return st;
  }
  st = pv ? property_sets({dn, dT, dP}, phase, t, p, x, n, idx, opt, cpwork, n + 2, offs)
          : property_sets({dn, dT}, phase, t, p, x, n, idx, opt, cpwork, n + 1, offs);
  if (st < 0) return st;
  for (Int i = 1; i <= n; ++i) comp(i) = cpwork(offs[0] + i - 1) + value;
  dt = cpwork(offs[1]);
  if (pv) dp = cpwork(offs[2]);
  return st;
}

}  // namespace kdx::rd3
