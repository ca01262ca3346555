// PRPTBL: the block's coolant specifications as results-summary records, one "COOL_INP" record
// an entry (stage, component, the located identifier, phase, inlet temperature, pressure, molar
// flow, the quantity of INTV 584 and the heat-transfer coefficient), after one property set.
//   In: NCOOL; the stage property-option table; the coolant lists of INTV 562-564, 572 and REALV
//   570, 571, 574-577, 584. Out: summary items and records; DMS_SUMGLB words 2 to 4.
//   Status: none (missing identifiers are written "MISSING"). Kept state: none.
#include <string>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/report/report.h"
#include "src/results/sumitems.h"
#include "src/shared/store.h"
#include "src/sizing/sizing.h"

namespace kdx {

namespace {

// A coolant without a component is water.
constexpr Real kCoolWaterMw = 18.0153, kCoolWaterVolume = 0.01805;

std::string cool_component(Int c, Int imiss) {
  const Int w = DMS_IPOFF4.i(2);
  if (dms::is_marker(c, imiss) || w <= 0 || c < 1) return "MISSING ";
  return unpack_words(&plex(w + 2 * c - 1), 2);
}

std::string cool_located(Int pointer, Int imiss) {
  if (dms::is_marker(pointer, imiss)) return "MISSING ";
  const Int at = DMS_LOCATI(&pointer);
  return at > 0 ? unpack_words(&plex(at), 2) : std::string("MISSING ");
}

}  // namespace

void PRPTBL(Int* blkptr, Int& ncool, Int& /*nstg*/, const Int* table, const Int* stage, const Int* comp,
            const Int* pointer, const Int* phase, const Real* tin, const Real* pres, const Real* mole,
            const Real* mass, const Real* stdvol, const Real* q584, const Real* u) {
  results::SummaryOut o;
  o.imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  const Int b = DMS_LOCATI(&DMS_SUMGLB.i(1));
  auto unit = [&](Int q) { return b > 0 ? plex(b + q - 1).i : q; };
  const Int u22 = unit(22), u20 = unit(20), u11 = unit(11), u15 = unit(15), u50 = unit(50);
  o.end();
  o.text(0, "IDSET");
  o.text(7, "ID_");
  const Int props = DMS_SUMGLB.i(3)++;
  o.integer(0, props);
  o.text(3, "PROPERTIES");
  o.integer(1, 313);
  o.text(0, "*1");
  for (Int code : {339, 742, 133}) {
    o.integer(0, code);
    o.text(0, "*6");
  }
  const Int reals[5][2] = {{143, 22}, {144, 20}, {606, 11}, {1006, 15}, {177, 50}};
  for (const auto& r : reals) {
    o.integer(0, r[0]);
    o.text(0, "*2");
    o.integer(8, r[1]);
  }
  o.text(2, " ");
  o.end();
  for (Int i = 0; i < ncool; ++i) {
    o.text(0, "IDSET");
    o.text(7, "ID_");
    const Int point = DMS_SUMGLB.i(3)++;
    o.integer(0, point);
    o.text(3, "NPOINTS");
    o.integer(3, i + 1);
    o.end();
    o.spaced_list_set(props, point);
    o.open(blkptr, "COOL_INP");
    const Int n = stage[i], c = comp[i];
    o.integer(1, n);
    o.text(5, cool_component(c, o.imiss));
    const Int own = pointer[i];
    const Int located = dms::not_marker(own, o.imiss) ? own : (table != nullptr && n >= 1 ? table[6 * (n - 1)] : o.imiss);
    o.text(5, cool_located(located, o.imiss));
    o.text(5, phase[i] == 1 ? "VAPOR   " : "LIQUID  ");
    o.real(0, results::summary_value(22, tin[i]));
    o.integer(8, u22);
    o.real(0, dms::below_marker(pres[i], rmiss) ? results::summary_value(20, pres[i]) : pres[i]);
    o.integer(8, u20);
    // The molar flow from whichever flow was given, a coolant without a component being water.
    const bool own_data = dms::position_given(c, o.imiss);
    const Int mw_at = DMS_IPOFF1.i(dmsw::MW), vl_at = DMS_IPOFF1.i(dmsw::VLSTD);
    const Real mw = own_data && mw_at > 0 ? plex(mw_at + c).r : kCoolWaterMw;
    const Real vl = own_data && vl_at > 0 ? plex(vl_at + c).r : kCoolWaterVolume;
    Real f = rmiss;
    if (dms::below_marker(mole[i], rmiss))
      f = mole[i];
    else if (dms::below_marker(mass[i], rmiss) && mw > 0.0)
      f = mass[i] / mw;
    else if (dms::below_marker(stdvol[i], rmiss) && vl > 0.0)
      f = stdvol[i] / vl;
    o.real(0, dms::below_marker(f, rmiss) ? results::summary_value(11, f) : f);
    o.integer(8, u11);
    o.real(0, results::summary_value(15, q584[i]));
    o.integer(8, u15);
    o.real(0, results::summary_value(50, u[i]));
    o.integer(8, u50);
    o.text(2, " ");
    o.end();
  }
}

}  // namespace kdx
