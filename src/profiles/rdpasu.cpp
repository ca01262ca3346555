// RDPASU: the pumparound tables (which specifications each pumparound has, and their values)
// and the pumparound nodes' pressure, temperature and duty; on request their starting
// compositions and flows from the draw stages. Also where the bottom pumparound's duty comes
// from (words 2 and 3 of KDXR_RDLTRB).
//
// In:  the pumparound input lists of INTV/REALV located by KDXR_RDINDX, the node profiles, the
//      inlet heat-stream duties, NFEED, the estimate and duty flags (logicals); counts from
//      TPSR_RD3X1, TPSR_RDR3X1, KDXR_RDNSLD; the appended pumparounds from PXDN_RDR3X4 4 and 5.
// Out: the code table (7 words a row) and the value table (5 reals a row); node pressure,
//      temperature and working temperature; with the duty flag the node duties and duty-given
//      flags; with the estimate flag the node compositions, solids and flows; the subcooled-reflux
//      pumparound's return temperature and temperature change in REALV; KDXR_RDLTRB 2 and 3.
// Status: none. Kept state: none.
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/shared/input_lists.h"

namespace kdx {

namespace {

// Input lists of the pumparounds, by their KDXR_RDINDX words.
constexpr int kDrawStage = 35, kDrawPhase = 47, kDrawKind = 41, kReturnCode = 37, kReturnPhase = 67, kHeat = 73;
constexpr int kPressure = 68, kFlow0 = 69, kDuty = 72, kVapFrac = 38, kReturnT = 39, kDeltaT = 40;
// REALV words of the subcooled reflux.
constexpr int kTrflx = 87, kDtrflx = 86;

struct Ctx {
  IVec intv;
  RVec realv;
  Int nc, nsolid, sblen, crow, vrow, imiss;
  Real missing;
  Int in(int word, Int p) const { return intv(KDXR_RDINDX.i(word) + p - 1); }
  Real& rin(int word, Int p) const { return realv(KDXR_RDINDX.i(word) + p - 1); }
};

void copy(Real* a, Int to, Int from, Int width) {
  if (a == nullptr || width <= 0) return;
  for (Int k = 0; k < width; ++k) a[(to - 1) * width + k] = a[(from - 1) * width + k];
}

}  // namespace

void RDPASU(Real* p, Real* t, Real* tw, Real* x, Real* y, Real* solids, Real* l, Real* v, Real* sblock, Real* q,
            const Real* heatq, IVec intv, RVec realv, Int* pacodes, Real* pavalues, Int* qgiven, const Int& nfeed,
            const Int& estimate, const Int& dutyflag) {
  const Int npa = TPSR_RDR3X1.i(rdr3x1::NPA);
  if (npa <= 0 || pacodes == nullptr || pavalues == nullptr || p == nullptr || t == nullptr) return;
  Ctx c{intv,
        realv,
        TPSR_RD3X1.i(rd3x1::NC),
        KDXR_RDNSLD.i(words::NSOLID),
        KDXR_RDNSLD.i(words::NGROUPD),
        std::max<Int>(TPSR_RDR3X1.i(rdr3x1::PAWORDS), 7),
        std::max<Int>(TPSR_RDR3X1.i(rdr3x1::PAREAL), 5),
        DMS_GLOBAL.i(dmsw::IMISS),
        DMS_RGLOB.r(dmsw::RMISS)};
  const bool est = (estimate & 1) != 0, duties = (dutyflag & 1) != 0;
  const Int nstg = TPSR_RD3X1.i(rd3x1::NSTG), p0 = TPSR_RD3X1.i(rd3x1::NSTGD), nin = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS);
  const bool bottom = (PXDN_RDR3X4.i(rdr3x4::BOTTOM_LOOP) & 1) != 0,
             subcooled = (PXDN_RDR3X4.i(rdr3x4::TOP_LOOP) & 1) != 0;
  const Int pbottom = nin + 1, psub = bottom ? nin + 2 : nin + 1;
  Int cbottom = 0;

  for (Int pa = 1; pa <= npa; ++pa) {
    Int* code = pacodes + (pa - 1) * c.crow;
    Real* val = pavalues + (pa - 1) * c.vrow;
    const Int n = p0 + pa, s = c.in(kDrawStage, pa), kind = c.in(kDrawKind, pa), ret = c.in(kReturnCode, pa);
    const Int heat = c.in(kHeat, pa);
    Int count = 0;
    // Step 1.
    code[6] = 0;
    code[0] = dms::is_marker(c.in(kReturnPhase, pa), c.imiss) ? c.in(kDrawPhase, pa) : c.in(kReturnPhase, pa);
    // Step 2.
    p[n - 1] = input::given(c.rin(kPressure, pa)) ? c.rin(kPressure, pa) : p[s - 1];
    // Step 3: a total draw has no flow of its own.
    code[1] = c.imiss;
    code[2] = 0;
    val[0] = c.missing;
    if (kind != 0)
      for (int b = 0; b <= 2; ++b)
        if (input::given(c.rin(kFlow0 + b, pa))) {
          code[1] = b;
          code[2] = 1;
          val[0] = c.rin(kFlow0 + b, pa);
          count = 1;
          break;
        }
    // Step 4.
    const Real duty = c.rin(kDuty, pa);
    if (input::given(duty)) {
      ++count;
      if (duties && qgiven != nullptr) qgiven[n - 1] = -1;
    }
    // Step 5.
    const Real vf = c.rin(kVapFrac, pa);
    if (ret >= 2 && input::given(vf)) {
      val[2] = std::min(0.999, std::max(0.001, vf));
      code[3] = 1;
      ++count;
    } else {
      val[2] = vf;
      code[3] = 0;
    }
    // Step 6: the subcooled reflux mirrors its own specifications.
    if (subcooled && pa == psub) {
      c.rin(kReturnT, pa) = realv(kTrflx);
      c.rin(kDeltaT, pa) = input::given(realv(kDtrflx)) ? -realv(kDtrflx) : c.missing;
    }
    // Steps 7-9.
    const Real tret = c.rin(kReturnT, pa), dt = c.rin(kDeltaT, pa);
    val[4] = dt;
    val[3] = tret;
    if (input::given(tret)) {
      code[4] = 1;
      t[n - 1] = tret;
      ++count;
    } else {
      code[4] = 0;
      const Real guess = t[s - 1] + (input::given(dt) ? dt : 0.0);
      if (est) t[n - 1] = guess;
      else if (!UU_STEXTR.on(stextr::EO) && subcooled && UU_KDXC12.on(uufw::FWON) && std::fabs(guess - t[n - 1]) > 50.0)
        t[n - 1] = guess;
    }
    if (tw != nullptr) tw[n - 1] = t[n - 1];
    code[5] = input::given(dt) ? 1 : 0;
    if (input::given(dt)) ++count;
    // Step 10: the duty input, or the attached heat stream's duty.
    if ((kind == 0 && count >= 1) || (kind != 0 && count >= 2) || dms::is_marker(heat, c.imiss)) {
      val[1] = duty;
      if (duties && input::given(duty) && q != nullptr) q[n - 1] = duty;
    } else {
      val[1] = heatq != nullptr ? heatq[heat - nfeed - 1] : c.missing;
      if (duties && qgiven != nullptr) qgiven[n - 1] = 0;
      if (duties && input::given(val[1]) && q != nullptr) q[n - 1] = val[1];
    }
    // Step 11.
    if (bottom && pa == pbottom) cbottom = count;
    // Step 12: the node starts from the phase drawn at its stage.
    if (!est) continue;
    const bool vap = c.in(kDrawPhase, pa) == 1;
    Real* comp = vap ? y : x;
    Real* flow = vap ? v : l;
    auto solids_from_stage = [&] {
      if (c.nsolid <= 0) return;
      copy(solids, n, s, c.nsolid);
      if (c.sblen > 0) copy(sblock, n, s, c.sblen);
    };
    if (ret >= 2) {
      copy(x, n, s, c.nc);
      copy(y, n, s, c.nc);
      copy(l, n, s, 1);
      copy(v, n, s, 1);
      solids_from_stage();
    } else if (ret == 1 && code[0] == 1) {
      for (Int i = 0; i < c.nc && comp && y; ++i) y[(n - 1) * c.nc + i] = comp[(s - 1) * c.nc + i];
      if (flow && v) v[n - 1] = flow[s - 1];
    } else if (ret == 1) {
      for (Int i = 0; i < c.nc && comp && x; ++i) x[(n - 1) * c.nc + i] = comp[(s - 1) * c.nc + i];
      if (flow && l) l[n - 1] = flow[s - 1];
      solids_from_stage();
    }
  }

  // End step: the bottom pumparound takes over the last stage's duty.
  if (!bottom || pbottom > npa) {
    KDXR_RDLTRB.set(3, false);
    return;
  }
  const Int node = p0 + pbottom;
  Real& d = pavalues[(pbottom - 1) * c.vrow + 1];
  const Real qspec = KDXR_RDRMOL.r(9);
  KDXR_RDLTRB.set(2, cbottom >= 2 && !input::given(d) && input::given(qspec));
  KDXR_RDLTRB.set(3, cbottom <= 1 && !input::given(d) && input::given(qspec));
  if (!duties || q == nullptr) return;
  if (KDXR_RDLTRB.on(3)) {
    d = qspec;
    q[node - 1] = qspec;
  } else if (q[nstg - 1] != 0.0) {
    q[node - 1] = q[nstg - 1];
  }
  q[nstg - 1] = 0.0;
  if (est && v != nullptr) v[node - 1] *= 0.5;
}

}  // namespace kdx
