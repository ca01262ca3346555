// The rate-based arrays of one report pass: the solve's profiles in REALV and the report's result
// arrays in the work areas, as bounds-checked views; the heat-transfer products and the binary
// diffusivities of a stage, which the summary records and the report both print.
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "src/ratebased/correlations/properties.h"
#include "src/ratebased/vtreport.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/input_lists.h"

namespace kdx::rbrep {

// Turns positions held in the index records into views of the profile and result arrays, which
// stay the caller's storage. Each lookup reads its position anew and counts from 1, and one that
// fails its checks gives an empty view, a missing value or zero instead of an element. The heat
// and diffusivity routines build on these views and compare a view's length with the stage number
// before reading from it. The constructor copies the missing-value markers from the global
// records, so those must be set before an object is made.
Arrays::Arrays(Int nstg_, Int nc_, Int lintv_, Int* intv_, Int lrealv_, Real* realv_, Word* iwork_, Word* rwork_)
    : nstg(nstg_), nc(nc_), lintv(lintv_), lrealv(lrealv_), intv(intv_), realv(realv_), iwork(iwork_), rwork(rwork_) {
  rmiss = DMS_RGLOB.r(dmsw::RMISS);
  floor = DMS_RGLOB.r(dmsw::FLOOR);
  imiss = DMS_GLOBAL.i(dmsw::IMISS);
}

// Both the start and k count from 1, hence the offset of two: a list starting at 11 has its third
// entry in intv[12].
Int Arrays::list(Int w, Int k) const {
  const Int at = iv(w);
  return at >= 1 && k >= 1 && at + k - 1 <= lintv ? intv[at + k - 2] : imiss;
}
Real Arrays::rlist(Int w, Int k) const {
  const Int at = iv(w);
  return at >= 1 && k >= 1 && at + k - 1 <= lrealv ? realv[at + k - 2] : rmiss;
}

RVec Arrays::stage(int w) const {
  const Int at = VT_VTIDX1.i(w);
  if (at < 1 || nstg < 1 || at + nstg - 1 > lrealv) return RVec();
  return RVec(realv + (at - 1), nstg);
}
RMat Arrays::comps(int w) const {
  const Int at = VT_VTIDX1.i(w);
  // The block holds nc values for each stage in turn: 3 components on 20 stages from position 101
  // need lrealv to be at least 160.
  if (at < 1 || nstg < 1 || nc < 1 || at + nc * nstg - 1 > lrealv) return RMat();
  return RMat(realv + (at - 1), nc, nstg);
}
RVec Arrays::res(int w, Int n) const {
  const Int at = VT_VTIDXR.i(w), len = DMS_WORK.i(dmsw::RAREA_LEN);
  // The upper bound is tested only when the area's recorded length is positive; a zero length
  // leaves just the checks on start, count and pointer.
  if (at < 1 || n < 1 || rwork == nullptr || (len > 0 && at + n - 1 > len)) return RVec();
  return rvec(rwork + (at - 1), n);
}
RMat Arrays::res(int w, Int rows, Int cols) const {
  const RVec v = res(w, rows * cols);
  return v.size() ? RMat(v.data(), rows, cols) : RMat();
}
IVec Arrays::ires(int w, Int n) const {
  const Int at = VT_VTIDXR.i(w);
  if (at < 1 || n < 1 || iwork == nullptr) return IVec();
  return ivec(iwork + (at - 1), n);
}
bool Arrays::rate_based(Int j) const {
  const Int at = VT_VTIDX1.i(vtidx1::RB_STAGE);
  return at >= 1 && at + j - 1 <= lintv && j >= 1 && j <= nstg && intv[at + j - 2] != 0;
}
Int Arrays::film_code(bool liquid, Int j) const {
  const Int at = VT_VTIDX1.i(liquid ? vtidx1::LFILM_MODEL : vtidx1::VFILM_MODEL);
  return at >= 1 && j >= 1 && at + j - 1 <= lintv ? intv[at + j - 2] : 0;
}
Real Arrays::bulk_rate(bool liquid, Int i, Int j) const {
  const RMat side = comps(liquid ? vtidx1::FLUXLB : vtidx1::FLUXVB), n = comps(vtidx1::FLUX);
  // Codes 0 and 1 take the shared FLUX profile for either phase; from 2 on the phase's own bulk
  // profile is used, if it is present.
  if (film_code(liquid, j) >= 2 && side.cols() >= j) return side(i, j);
  return n.cols() >= j ? n(i, j) : rmiss;
}

Heat heat(const Arrays& a, Int j) {
  Heat h;
  const auto s = [&](int w) {
    const RVec v = a.stage(w);
    return v.size() >= j ? v(j) : a.rmiss;
  };
  const Real f = s(vtidx1::AREA_FACTOR), area = s(vtidx1::AREA);
  // This product already contains the area. With pl 200, factor 1.5 and a 4 degree difference the
  // conducted heat is 1200; over an area of 10 the coefficient is 30.
  const Real pl = s(vtidx1::HL_PRE) * std::pow(s(vtidx1::CAP_L), s(vtidx1::HL_EXP1)) *
                  std::pow(s(vtidx1::BASE_L), s(vtidx1::HL_EXP2));
  const Real pv = s(vtidx1::HV_PRE) * std::pow(s(vtidx1::CAP_V), s(vtidx1::HV_EXP1)) *
                  std::pow(s(vtidx1::BASE_V), s(vtidx1::HV_EXP2));
  h.cond_l = pl * f * (s(vtidx1::TI) - s(vtidx1::TL));
  h.cond_v = pv * f * (s(vtidx1::TV) - s(vtidx1::TI));
  const bool area_ok = area > 0.0 && input::given(area);
  h.h_l = area_ok ? pl / area * f : a.rmiss;
  h.h_v = area_ok ? pv / area * f : a.rmiss;
  return h;
}

void diffusivities(const Arrays& a, Int* stcond, Int* clist, bool liquid, Int j, Real* d) {
  const auto at = [&](const RVec& v) { return v.size() >= j ? v(j) : a.rmiss; };
  const RMat xa = a.comps(liquid ? vtidx1::XAVG : vtidx1::YAVG), xb = a.comps(liquid ? vtidx1::X : vtidx1::Y);
  Real tj = at(a.stage(liquid ? vtidx1::TL_AVG : vtidx1::TV_AVG)), pj = at(a.stage(vtidx1::P_AVG));
  // The averaged state is taken whole or not at all: one missing fraction sends temperature,
  // pressure and composition back to bulk values together, so the two states never mix.
  bool averaged = input::given(tj) && input::given(pj) && xa.cols() >= j;
  for (Int i = 1; averaged && i <= a.nc; ++i) averaged = input::given(xa(i, j));
  // A flow model without averaging keeps no averaged state: the stage's bulk state stands for it.
  if (!averaged) {
    tj = at(a.stage(liquid ? vtidx1::TL : vtidx1::TV));
    const Int pos = KDXR_RDINDX.i(rdindx::P);
    pj = pos >= 1 && pos + j - 1 <= a.lrealv ? a.realv[pos + j - 2] : a.rmiss;
  }
  const RMat& x = averaged ? xa : xb;
  Int kopt = 1, phase = liquid ? 2 : 1, ldp = 0, nc = a.nc, stage = j, ierr = 0;
  Real rel = 1e-6;
  std::vector<Int> skip(static_cast<size_t>(nc), 0);
  std::vector<Real> xj(static_cast<size_t>(nc), 0.0), dd(static_cast<size_t>(nc * nc * (nc + 2)), 0.0),
      dw(static_cast<size_t>(nc * nc), 0.0);
  for (Int i = 1; i <= nc && x.cols() >= j; ++i) xj[static_cast<size_t>(i - 1)] = x(i, j);
  // Each stage owns six words of stcond, so stage 3 starts at offset 12.
  VTDIFF(kopt, phase, ldp, stcond + 6 * (j - 1), tj, pj, nc, clist, skip.data(), xj.data(), stage, d, dd.data(),
         dw.data(), rel, ierr);
}

}  // namespace kdx::rbrep
