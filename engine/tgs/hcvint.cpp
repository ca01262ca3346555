// TGS_HCVINT: one heating or cooling curve. The inlet state is flashed again at duties spread
// evenly from 0 to the exchanger's duty, with the pressure moving evenly from the inlet's to the
// outlet's, so the last point is the exchanger's outlet as the enthalpy balance gives it. Every
// point splits the stream over its phases: vapour, first liquid and second liquid (the free
// water of a column that decants it).
//
// In:  the 54 arguments of tgs.h. Out: a Curve kept in memory (tgs::curves()).
// Status: none; a point whose flash fails keeps its code in the point and the curve goes on.
// Kept state: the curves made since the last clear_curves().
#include <algorithm>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "engine/props/pputl.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "engine/tgs/tgs.h"
#include "engine/dms/words.h"

namespace kdx::tgs {

namespace {
struct Store {
  std::vector<Curve> curves;
};
Store& store() {
  static Store s;
  return s;
}
}  // namespace

const std::vector<Curve>& curves() { return store().curves; }

// The curve as a table of the block report: duty, pressure, temperature and vapour fraction of
// every point in report units; a point whose flash failed shows its code.
void print(const Curve& c) {
  const char* kind = c.source == 6 ? "REB-HCURVE" : c.source == 7 ? "COND-HCURVE" : "IC-HTR-HCURVE";
  const Int lines = static_cast<Int>(c.points.size()) + 6, zero = 0, three = 3;
  ZREP_RPTHDR(&lines, &zero, &three, &DMS_RPTGLB.i(2));
  const Int unit = DMS_FLES.i(kdx::dmsw::REPORT_UNIT);
  std::string title = std::string("   ****   ") + kind;
  if (c.source == 22) title += " " + fmt::I(c.heater, 0);
  rt::write(unit, "");
  rt::write(unit, title + "   ****");
  rt::write(unit, "");
  auto col = [](const std::string& s) { return fmt::A("", std::max<int>(0, 16 - static_cast<int>(s.size()))) + s; };
  rt::write(unit, "   " + col("DUTY") + col("PRESSURE") + col("TEMPERATURE") + col("VAPOR FRAC") + col("1ST LIQ FRAC") +
                     col(c.free_water ? "FREE WATER FRAC" : "2ND LIQ FRAC") + col("STATUS"));
  rt::write(unit, "   " + col(report::label(13)) + col(report::label(20)) + col(report::label(22)));
  rt::write(unit, "");
  for (const Point& pt : c.points) {
    auto v = [&](Int code, Real si) { return " " + fmt::G(report::from_si(code, si).value, 15, 6); };
    rt::write(unit, "   " + v(13, pt.duty) + v(20, pt.p) + v(22, pt.t) + v(0, pt.vf) + v(0, pt.l1) + v(0, pt.l2) +
                        fmt::I(pt.status, 16));
  }
}
void clear_curves() { store().curves.clear(); }

}  // namespace kdx::tgs

using kdx::Int;
using kdx::Real;
using kdx::Word;

extern "C" void TGS_HCVINT(const Int* curve, const Word* blockid, const Int* npoints, const Int*, const Real*,
                           const Int*, const Int*, const Real*, const Int*, const Int*, const Int*, const Real*,
                           const Int*, const Int*, const Int*, const Int*, const Int*, const Int*, const Int*,
                           const Int*, const Int*, const Int*, const Int*, Real* stream, const Int*,
                           const Int* nsub, const Int* subpos, const Int* subtype, const Int* propopt,
                           const Int* phases, const Int*, const Int* maxit, const Real* tol, const Int* level1,
                           const Int* level2, const Real*, const Real* pout, const Real*, const Real* duty,
                           const Int* source, const Int*, Word*, Word*, const Int*, Int*, Real*, const Int*,
                           const Int*, const Int*, const Int*, const Int* heater, const Int*, const Word*,
                           const Int*) {
  const Int ncomp = DMS_NCOMP.i(kdx::dmsw::NCOMP), len = ncomp + 9;
  const Int m = (*npoints >= 2 && *npoints <= 200) ? *npoints : 10;
  const Real ftol = *tol < DMS_RGLOB.r(kdx::dmsw::RMISS) && *tol > 0 ? *tol : PPUTL_FLASHD.r(1);
  kdx::tgs::Curve c;
  c.block = kdx::rtrim(kdx::unpack4(blockid[0]) + kdx::unpack4(blockid[1]));
  c.number = *curve;
  c.index = TGS_PAHCVR.i(1);
  c.source = *source;
  c.heater = *heater;
  c.duty = *duty;
  c.free_water = (*phases / 10) % 10 == 1;
  const Real pin = stream[ncomp + 2];
  Word* rwork = DMS_PLEX + (DMS_STWKWK.i(kdx::stwk::RAREA) - 1);
  Word* iwork = DMS_PLEX + (DMS_STWKWK.i(kdx::stwk::IAREA) - 1);
  const Int kind = 1, one = 0;
  for (Int k = 0; k <= m; ++k) {
    const Real f = static_cast<Real>(k) / static_cast<Real>(m);
    std::vector<Real> v(stream, stream + len);
    Real p = pin + f * (*pout - pin), q = f * *duty, test = stream[ncomp + 1];
    Int status = 0;
    FLSH_FLASH(v.data(), nsub, subpos, subtype, propopt, &kind, phases, &one, maxit, &ftol, &p, &q, &test, level1,
               level2, nullptr, nullptr, rwork, iwork, &status);
    kdx::tgs::Point pt;
    pt.duty = q;
    pt.t = v[static_cast<size_t>(ncomp + 1)];
    pt.p = p;
    pt.vf = v[static_cast<size_t>(ncomp + 4)];
    // The liquid's split between its two phases, as the flash leaves it.
    const Real liquid = v[static_cast<size_t>(ncomp + 5)], first = DMS_STWKWK.r(kdx::stwk::L1FRAC);
    if (liquid > 0.0 && first >= 0.0 && first <= 1.0) {
      pt.l1 = liquid * first;
      pt.l2 = liquid * (1.0 - first);
    }
    pt.status = status;
    c.points.push_back(pt);
  }
  if (DMS_RPTGLB.i(kdx::dmsw::REPORT_PASS) != 0) kdx::tgs::print(c);
  kdx::tgs::store().curves.push_back(std::move(c));
}
