// COOLRF: the utility exchangers of the column: each exchanger's six-word record from its
// utility's record and the block's overrides, its coolant heat capacity and flow in mole basis,
// and the mark of the exchangers that carry a heat capacity.
// Inputs: the utility table (six words a record), INTV 562-569, 587, REALV lists 573-584, the
// molecular weights and standard volumes (DMS_IPOFF1 306, 457). Outputs: the arrays at words
// 1-3 of KDXR_RDCOOL, REALV list 584. Status: none (one warning, 1010). Kept state: none.
#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/setup/setup.h"
#include "src/shared/message.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"

namespace kdx {

namespace {
constexpr Real kWaterWeight = 18.0153;   // kg/kmol
constexpr Real kWaterVolume = 0.01805;   // m3/kmol
}  // namespace

void COOLRF(const Int* utilities, IVec intv, RVec realv, Real* rplex, Int* iplex) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  // Step 1.
  Int* flags = iplex + KDXR_RDCOOL.i(1) - 1;
  for (Int k = 0; k < TPSR_RD3X1.i(rd3x1::NENTRY); ++k) flags[k] = 0;
  const Int nx = intv(587);
  if (!dms::position_given(nx, imiss)) return;
  auto ientry = [&](Int w, Int k) { return intv(intv(w) + k - 1); };
  auto rentry = [&](Int w, Int k) -> Real& { return realv(intv(w) + k - 1); };
  Int* records = iplex + KDXR_RDCOOL.i(2) - 1;
  Real* flow = rplex + KDXR_RDCOOL.i(3) - 1;
  // Step 2.
  for (Int k = 1; k <= nx; ++k) {
    const Int v = ientry(562, k);
    for (int w = 0; w < 6; ++w) records[6 * (k - 1) + w] = utilities[6 * (v - 1) + w];
  }
  bool warn = false;
  for (Int k = 1; k <= nx; ++k) {
    const Int v = ientry(562, k), medium = ientry(563, k);
    const bool has_medium = dms::not_marker(medium, imiss);
    auto weight = [&] { return has_medium ? plex(DMS_IPOFF1.i(dmsw::MW) + medium).r : kWaterWeight; };
    auto volume = [&] { return has_medium ? plex(DMS_IPOFF1.i(dmsw::VLSTD) + medium).r : kWaterVolume; };
    // Step 3.1.
    for (int w = 0; w < 6; ++w)
      if (dms::not_marker(ientry(564 + w, k), imiss)) records[6 * (k - 1) + w] = ientry(564 + w, k);
    // Step 3.2: heat capacity.
    Int nweight = 0, nvolume = 0;
    if (dms::below_marker(rentry(573, k), miss)) {
      rentry(584, k) = rentry(573, k);
      flags[v - 1] = -k;
    } else if (dms::below_marker(rentry(582, k), miss)) {
      rentry(584, k) = rentry(582, k) * weight();
      if (!has_medium) nweight = 1;
      flags[v - 1] = -k;
    } else if (dms::below_marker(rentry(583, k), miss)) {
      rentry(584, k) = rentry(583, k) * volume();
      if (!has_medium) nvolume = 1;
      flags[v - 1] = -k;
    } else {
      flags[v - 1] = k;
    }
    // Step 3.3: coolant flow.
    if (dms::below_marker(rentry(575, k), miss)) {
      flow[k - 1] = rentry(575, k);
    } else if (dms::below_marker(rentry(576, k), miss)) {
      flow[k - 1] = rentry(576, k) / weight();
      if (!has_medium) ++nweight;
    } else if (dms::below_marker(rentry(577, k), miss)) {
      flow[k - 1] = rentry(577, k) / volume();
      if (!has_medium) ++nvolume;
    }
    // Step 3.4: one conversion with water's data and one without does not cancel out.
    if (nweight == 1 || nvolume == 1) warn = true;
  }
  if (warn)
    block_message("COOLRF", 3, 1010,
                  {"FLOWRATE AND CP ARE SPECIFIED IN DIFFERENT FLOW BASIS IN UTILITY",
                   "EXCHANGER WITHOUT MEDIUM ID. WATER PROPERTIES ARE ASSUMED FOR", "BASIS CONVERSION."});
}

}  // namespace kdx
