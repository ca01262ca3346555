// UDL03K, its entry: the run's settings, limits and tolerances from the block's input, the
// Newton system's basis (which column quantities it holds fixed), the chemistry scale and the
// reference scales of the unknowns the driver owns; the history's heading of the iterations.
// In:  the Driver of the call (counts, arrays, the block's INTV/REALV) and the shared records.
// Out: the Driver's limits, tolerances and modes; the driver's words of the shared records.
// Status: word 7 of UU_KDXRC1 cleared for the run.
// Kept: none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/du/records.h"
#include "engine/numerics/records.h"
#include "src/insideout/driver_calls.h"
#include "src/newton2p/freewater.h"
#include "src/newton2p/udl03k_driver.h"
#include "src/profiles/profiles.h"
#include "src/reactions/reactions.h"
#include "src/records/words.h"
#include "src/shared/acid_gas.h"
#include "src/shared/message.h"
#include "src/shared/setup_arrays.h"
#include "src/shared/work_areas.h"

namespace kdx::udl03k {

using fmt::X;

void history_header(const Driver& d) {
  if (ZMTH_KDXRC3.i(15) < 4) return;
  history("");
  history(X(6) + " Convergence iterations:");
  history(d.rigorous ? X(11) + "Iter     Err/Tol" : X(9) + "OL   ML   IL     Err/Tol");
}

// The local model form the refit and the residuals read.
static Int form_code(const Driver& d) {
  const bool chem = UU_RDREA2.i(17) != 0, elec = bit(KDXR_RDELEC(1)), log = bit(KDXR_KDXRC8(kdxrc8::NOCONT));
  if (d.rigorous) return elec ? 2 : !chem ? 3 : log ? 3 : 4;
  if (log) return bit(KDXR_RDREA1(5)) ? 2 : 1;
  return (bit(KDXR_RDREA1(5)) && elec) ? 2 : chem ? 4 : 3;
}

void entry(Driver& d) {
  // 1.-2.
  d.dl3err_entry = KDXR_DL3ERR.r(dl3err::FLASH);
  d.rbstart = VT_VTMODE.i(words::VTCALC) >= 2;
  d.relaxed = bit(UU_DYNEXT(6));
  KDXR_KDXC14.r(kdxc14::FACTOR) = 0.8;
  // 3.-4.
  KDXR_RDREA5.i(1) = form_code(d);
  const bool cold = bit(KDXR_KDXRC8(kdxrc8::NEWCOL));
  d.max_init = UU_KDXRC2.i(uurc2::ABS_PASSES);
  d.model_passes = cold && !(bit(KDXR_KDXRC8(kdxrc8::XYGIVEN)) && bit(KDXR_KDXRC8(kdxrc8::TGIVEN))) &&
                   UU_KDXRC2.i(uurc2::IINIT) != 4;
  if (d.rigorous && !d.model_passes) d.max_init = 1;
  d.max_init = std::max<Int>(d.max_init, 1);
  // 5. Resets; the thermosyphon code is kept for the end.
  d.kdxc17 = UU_KDXC17.i(kdxc17::THERMO);
  d.status() = 0;
  UU_RDXTRU.i(1) = 0, UU_KDXC17.i(kdxc17::THERMO) = 0, KDXR_RDRINI.i(1) = 0;
  for (int w : {rdrea6::EXIT, rdrea6::SPLINED, rdrea6::TINY, rdrea6::FINAL}) KDXR_RDREA6.i(w) = 0;
  KDXR_RDREA8.i(rdrea8::RIGOROUS) = 0, KDXR_RDREA8.i(rdrea8::SIMULT) = 0, KDXR_RDREA7.r(1) = 0.0;
  KDXR_RDREA6.i(rdrea6::XFORM) = 1;
  d.stextr2 = UU_STEXTR.i(stextr::EO);
  UU_STEXTR.i(stextr::EO) = 0;
  KDXR_RDREA6.i(rdrea6::SIMULT_WAIT) = (UU_KDXRC2.i(uurc2::IDSM) == 2 && d.nda > 0 && d.nva > 0) ? -1 : 0;
  // 6. Limits.
  const Int itmax = std::max<Int>(UU_KDXRC2.i(uurc2::MAXOL), 1);
  d.outside_limit = d.rigorous ? 1 : itmax;
  d.pressure_limit = d.rigorous ? itmax : 1;
  const Int w15 = UU_KDXRC2.i(15);
  d.ds_cap = w15 > 0 ? std::min<Int>(5 * w15, 50) : 50;
  // 7. Tolerances and the outer step.
  const auto& c7 = UU_KDXRC7;
  d.tol = c7.r(1);
  KDXR_RDREA7.r(2) = 10.0 * d.tol;
  KDXR_RDREA7.r(6) = c7.r(2);
  KDXR_RDREA7.r(3) = cold ? c7.r(3) : c7.r(2);
  d.dstol = c7.r(4);
  if (!d.rigorous && UU_KDXRC2.i(uurc2::IDSM) == 2 && d.nda > 0 && d.nva > 0) d.dstol *= 0.1;
  d.phi = c7.r(10);
  if (d.nva > 0 && (d.dstol == 0.0 || !cold)) KDXR_RDREA7.r(3) = KDXR_RDREA7.r(6), d.phi = 0.5;
  // 8.-10.
  SPLALC(d.nc);
  KDXR_RDPUPD.i(1) = (UU_KDXRC2.i(34) == 1 &&
                      (KDXR_RDTPSR.i(16) > 0 || KDXR_RDTPSR.i(17) > 0 || KDXR_RDTPSR.i(20) > 0 || KDXR_RDTPSR.i(21) > 0)) ? -1 : 0;
  d.pressure_loop = bit(KDXR_RDPUPD(1));
  d.pl_converged = !d.pressure_loop;
  d.acid = GETFLG();
  d.rglob14 = DMS_RGLOB.r(dmsw::TLOWER);
  if (d.z.size() >= d.nc) CPPAVG(d.nc, &d.ids(1), &d.z(1));
  // 11. Water-fraction flag.
  if (bit(KDXR_RDLOLI(2)) && UU_KDXC13.i(uufw::WATER) >= 1 && UU_KDXC13.i(uufw::WATER) <= d.nc && d.z.size() >= d.nc) {
    Real sum = 0.0;
    for (Int i = 1; i <= d.nc; ++i) sum += d.z(i);
    const bool water = sum > 0.0 && d.z(UU_KDXC13.i(uufw::WATER)) / sum >= KDXR_RDLOLI.r(1);
    KDXR_RDLOLI.i(3) = water ? -1 : 0;
  }
}

// The Newton system's basis: which column quantities it holds fixed and which it frees. A feed
// whose flow is a manipulated variable frees its flow factor: the specification it serves is a row
// of the system, so the factor must be one of its unknowns. A distillate or bottoms given as a
// share of the feeds then keeps its own row: the rate the set-up derived from it would hold the
// share of the feed the run began with.
void basis_state(Driver& d) {
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP), nspec = KDXR_KDXC32.i(kdxc32::NSPEC), nvary = KDXR_KDXC32.i(kdxc32::NVARY), nofeed = 0;
  auto sec = [&](int w) -> Int* { return KDXR_RDINDX.i(w) >= 1 ? d.intv + (KDXR_RDINDX.i(w) - 1) : nullptr; };
  auto rsec = [&](int w) -> Real* { return KDXR_RDINDX.i(w) >= 1 ? d.realv + (KDXR_RDINDX.i(w) - 1) : nullptr; };
  auto iw = [&](Int pos) -> Int* { return pos >= 1 ? d.iwork + (pos - 1) : nullptr; };
  auto rw = [&](Int pos) -> Real* { return pos >= 1 ? d.rwork + (pos - 1) : nullptr; };
  RDBSST(ncomp, d.n, TPSR_RDR3X1.i(rdr3x1::NFEED), iw(UU_KDXC15.i(1)), iw(UU_KDXC15.i(2)), sec(7), rsec(12),
         rw(KDXR_RDIBAS.i(7)), rw(KDXR_RDIBAS.i(8)), nspec, sec(1), rsec(2), sec(55), nvary, sec(29),
         iw(KDXR_RDWORK.i(rdwork::VARY_LOC)), sec(30), sec(31), iw(KDXR_RDWORK.i(rdwork::VARY_COMPS)), sec(48), sec(49),
         sec(50), iw(KDXR_RDREAC.i(rdreac::FF_CODES)), sec(52), sec(53), sec(86), sec(54),
         iw(KDXR_RDREAC.i(rdreac::FF_COUNTS)), sec(51), nofeed, sec(108), sec(109));
  if (KDXR_RDREA8.on(rdrea8::FEED_VARY)) feed_ratio_rows();
}

// The chemistry scale: the largest ln K of the stages' equilibrium reactions (brought to the
// current temperatures first), at least 1.
Real chemistry_scale(const Driver& d) {
  Real scale = 1.0;
  const Int ninst = UU_RDREA2.i(17), nrow = UU_RDREA2.i(8), nc = TPSR_RD3X1.i(rd3x1::NC);
  auto iw = [&](const auto& rec, int w) -> Int* { return rec.i(w) >= 1 ? d.iwork + (rec.i(w) - 1) : nullptr; };
  auto rw = [&](const auto& rec, int w) -> Real* { return rec.i(w) >= 1 ? d.rwork + (rec.i(w) - 1) : nullptr; };
  Int* counts = iw(KDXR_RDREAC, rdreac::SET_COUNTS);
  Int* starts = iw(KDXR_RDREAC, rdreac::SET_FIRST);
  Int* set = iw(KDXR_RDREAC, rdreac::STAGE_SET);
  Int* codes = iw(KDXR_RDREAC, rdreac::RX_TYPE);
  Real* nu = rw(KDXR_RDREAC, rdreac::STOICH);
  Real* lnk = rw(KDXR_RDREAC, rdreac::CHEM_EQ);
  Real* temps = KDXR_RDINDX.i(rdindx::T) >= 1 ? d.realv + (KDXR_RDINDX.i(rdindx::T) - 1) : nullptr;
  Int* comps = KDXR_RDINDX.i(rdindx::COMPS) >= 1 ? d.intv + (KDXR_RDINDX.i(rdindx::COMPS) - 1) : nullptr;
  if (ninst <= 0 || nrow <= 0 || !counts || !starts || !set || !codes || !nu || !lnk || !temps || !comps) return scale;
  std::vector<Real> work(size_t(4 * nc + 8), 0.0);
  std::vector<Int> iwk(size_t(4 * nc + 8), 0);
  const Int zero = 0;
  RDCHMK(d.n, nc, nullptr, nullptr, nrow, zero, counts, starts, set, codes, iw(KDXR_RDWRK2, rdwrk2::RX_SOLID), zero,
         lnk, rw(KDXR_RDREAC, rdreac::KEQ_COEF), nu, nullptr, temps, nullptr, comps, work.data(), iwk.data(),
         UU_KDXRC1.i(uurc1::LEVEL), nullptr);
  for (Int k = 0; k < ninst; ++k) scale = std::max(scale, std::fabs(lnk[k]));
  return scale;
}

// Reference scales of the Newton unknowns that the driver owns.
void reference_scales(const Driver& d) {
  Real h = 0.0;
  if (KDXR_WUDL03.i(wudl03::HLA) >= 1)
    for (Int j = 0; j < d.n; ++j) h = std::max(h, std::fabs(d.rwork[KDXR_WUDL03.i(wudl03::HLA) - 1 + j]));
  DU_RDREA4.r(4) = std::max(1.0e5, h);
  Real cp = 1.0;
  if (KDXR_RDCOOL.i(1) >= 1 && KDXR_RDCOOL.i(3) >= 1)
    for (Int j = 0; j < d.n; ++j)
      if (const Int k = d.iwork[KDXR_RDCOOL.i(1) - 1 + j]; k > 0)
        cp = std::max(cp, std::fabs(d.rwork[KDXR_RDCOOL.i(3) - 1 + k - 1]));
  DU_RDREA4.r(9) = cp;
  // Scales of the reaction volume models in the outer vector: the vapour line's intercepts and
  // the logarithms of the liquid volumes, at least 1.
  Real s7 = 1.0, s8 = 1.0;
  if (KDXR_RDREA1.on(rdrea1::VAPVOL) && KDXR_RDREAC.i(rdreac::AVV) >= 1)
    for (Int j = 0; j < d.n; ++j) s7 = std::max(s7, std::fabs(d.rwork[KDXR_RDREAC.i(rdreac::AVV) - 1 + j]));
  if (KDXR_RDREA1.on(rdrea1::LIQVOL) && KDXR_RDREAC.i(rdreac::LIQ_VOL) >= 1)
    for (Int j = 0; j < d.n; ++j)
      if (const Real v = d.rwork[KDXR_RDREAC.i(rdreac::LIQ_VOL) - 1 + j]; v > 0.0)
        s8 = std::max(s8, std::fabs(std::log(v)));
  DU_RDREA4.r(7) = s7, DU_RDREA4.r(8) = s8;
  DU_RDREA4.r(2) = chemistry_scale(d);
}

}  // namespace kdx::udl03k
