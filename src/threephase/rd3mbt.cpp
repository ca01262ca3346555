// RD3MBT: unit duties, specification values, side draws and pumparound results after a
// three-phase Newton solve, from the units' phase flows, enthalpies and split fractions.
// In:  the pass (1 duties; 2 also the specification values, side draws and pumparounds; 3 also
//      the saved fractions and the last unit's hand-over); the network's lists and the units' state.
// Out: QUNIT of the units whose duty is a result; KDXR_RDRMOL words 2-9, 11, 12; KDXR_RDRBAS words
//      1-8, 11-14; the side-draw values and ratios and pumparound results that are results; in
//      pass 3 the saved fractions, UU_KDXC10 words 1, 5 and UU_KDXC11 words 5, 6, 13-15.
// Status: none. A ratio whose divisor is 0 keeps its last value (a dry draw is an ordinary state).
// Kept state: none.
#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/records.h"
#include "src/shared/weights.h"
#include "src/threephase/threephase.h"

namespace kdx {
namespace {

struct Net {
  const Rd3mbtArgs& a;
  Int nc, nstg, nsd, nunit, nsolid, srows;
  bool three;
  // Position q of a phase's split list, when it belongs to unit u; else 0 (the share is then 0).
  static Int at(const IVec& kx, Int u, Int q) { return q >= kx(u) && q < kx(u + 1) ? q : 0; }
  static Real share(const RVec& f, Int q) { return q > 0 ? f(q) : 0.0; }
  // The product fraction of a phase of unit u (0 when its list is empty).
  Real prod1(Int u) const { return share(a.fsl1, at(a.kxl1, u, a.kxl1(u))); }
  Real prod2(Int u) const { return share(a.fsl2, at(a.kxl2, u, a.kxl2(u))); }
  Real prodv(Int u) const { return share(a.fsv, at(a.kxv, u, a.kxv(u))); }
  // A phase flow of unit u in basis k: mole, mass or standard liquid volume.
  Real flow(Int k, Real mole, const RMat& c, Int u) const {
    if (k == 0) return mole;
    const Int* idx = a.idxcmp.data();
    return k == 1 ? RDMWSM(nc, idx, &c(1, u)) : RDVLSM(nc, idx, &c(1, u));
  }
  Real L1(Int u, Int k) const { return flow(k, a.fl1(u), a.cl1, u); }
  Real L2(Int u, Int k) const { return flow(k, a.fl2(u), a.cl2, u); }
  Real V(Int u, Int k) const { return flow(k, a.fv(u), a.cv, u); }
  Real S(Int u, Int k) const {
    if (k == 0) return a.fsol(srows, u);
    const Int* idx = a.idxcmp.data() + nc;
    return k == 1 ? RDMWSM(nsolid, idx, &a.csol(1, u)) : RDVLSM(nsolid, idx, &a.csol(1, u));
  }
  // The solids that go with a use whose liquid-1 and liquid-2 fractions are f1, f2.
  Real solids(Int u, Int k, Real f1, Real f2) const {
    if (!on(a.lsol(u))) return 0.0;
    if (!on(a.lsolsp(u))) return S(u, k);
    return (on(a.lsoll1(u)) ? f1 : f2) * S(u, k);
  }
};

// Step 1: the duty of every unit whose duty is not imposed, from its energy balance.
void duties(const Net& n) {
  const Rd3mbtArgs& a = n.a;
  const Int reboiler = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) ? n.nsd + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1 : n.nstg;
  for (Int u = 1; u <= n.nunit; ++u) {
    if (a.kqspec(u) >= 1) continue;
    Real q = -a.hfunit(u);
    if (on(a.ll1(u))) q += a.fl1(u) * a.hl1(u);
    if (on(a.ll2(u))) q += a.fl2(u) * a.hl2(u);
    if (on(a.lv(u))) q += a.fv(u) * a.hv(u);
    if (on(a.lsol(u))) q += a.fsol(n.srows, u) * a.hs(u);
    for (Int e = a.kpl1(u); e < a.kpl1(u + 1); ++e) {
      const Int s = a.ksl1(e);
      const Real f = a.fsl1(a.kfl1(e));
      if (on(a.ll1(s))) q -= f * a.fl1(s) * a.hl1(s);
      if (on(a.lsol(s)) && on(a.lsoll1(s)) && on(a.lsolsp(s))) q -= f * a.fsol(n.srows, s) * a.hs(s);
    }
    for (Int e = a.kpl2(u); e < a.kpl2(u + 1); ++e) {
      const Int s = a.ksl2(e);
      const Real f = a.fsl2(a.kfl2(e));
      if (on(a.ll2(s))) q -= f * a.fl2(s) * a.hl2(s);
      if (on(a.lsol(s)) && !on(a.lsoll1(s)) && on(a.lsolsp(s))) q -= f * a.fsol(n.srows, s) * a.hs(s);
    }
    // A vapour inflow counts whatever the source's flag: an absent vapour carries no flow.
    for (Int e = a.kpv(u); e < a.kpv(u + 1); ++e) q -= a.fsv(a.kfv(e)) * a.fv(a.ksv(e)) * a.hv(a.ksv(e));
    a.qunit(u) = q;
    if (a.kqspec(u) < 0) {
      if (u == 1) KDXR_RDRMOL.r(8) = q;
      if (u == reboiler) KDXR_RDRMOL.r(9) = q;
    }
  }
}

// The word a specification value goes to in its basis: mole, mass, standard volume.
Real& spec_word(Int basis, int mole, int mass, int volume) {
  return basis == 0 ? KDXR_RDRMOL.r(mole) : basis == 1 ? KDXR_RDRBAS.r(mass) : KDXR_RDRBAS.r(volume);
}

Real distillate(const Net& n, Int k) {
  const Rd3mbtArgs& a = n.a;
  const Int u = KDXR_RDR3X6.i(1);
  Real d = n.prodv(1) * n.V(1, k);
  if (on(a.ll1(u))) d += n.prod1(u) * n.L1(u, k);
  if (n.three && on(a.ll2(u))) d += n.prod2(u) * n.L2(u, k);
  return d + n.solids(u, k, n.prod1(u), n.prod2(u));
}

Real bottoms(const Net& n, Int k) {
  const Rd3mbtArgs& a = n.a;
  const Int u = KDXR_RDR3X6.i(3);
  Real b = 0.0;
  if (on(a.ll1(u))) b += n.prod1(u) * n.L1(u, k);
  if (on(a.ll2(u))) b += n.prod2(u) * n.L2(u, k);
  return b + n.solids(u, k, n.prod1(u), n.prod2(u));
}

// The reflux: the distillate unit's liquid sent to the reflux unit (the entry after its
// product). `ratio`: the reflux of the reflux ratio, whose solids count only when their carrier
// goes to the reflux unit and never when they are not split.
Real reflux(const Net& n, Int k, bool ratio) {
  const Rd3mbtArgs& a = n.a;
  const Int u = KDXR_RDR3X6.i(1), r = KDXR_RDR3X6.i(2);
  const Int q1 = Net::at(a.kxl1, u, a.kxl1(u) + 1), q2 = Net::at(a.kxl2, u, a.kxl2(u) + 1);
  const bool to1 = q1 > 0 && a.kdl1(q1) == r, to2 = q2 > 0 && a.kdl2(q2) == r;
  Real l = 0.0;
  if (on(a.ll1(u)) && to1) l += a.fsl1(q1) * n.L1(u, k);
  if (n.three && on(a.ll2(u)) && to2) l += a.fsl2(q2) * n.L2(u, k);
  if (!ratio) return l + n.solids(u, k, Net::share(a.fsl1, q1), Net::share(a.fsl2, q2));
  if (!on(a.lsol(u)) || !on(a.lsolsp(u))) return l;
  const bool carried = on(a.lsoll1(u)) ? on(a.ll1(u)) && to1 : on(a.ll2(u)) && to2;
  return carried ? l + n.solids(u, k, Net::share(a.fsl1, q1), Net::share(a.fsl2, q2)) : l;
}

// The distillate of the reflux ratio: solids only when their carrier goes to the reflux unit,
// whole when they are not split.
Real ratio_distillate(const Net& n, Int k) {
  const Rd3mbtArgs& a = n.a;
  const Int u = KDXR_RDR3X6.i(1);
  if (!on(a.lsol(u))) return distillate(n, k);
  const Real full = distillate(n, k), with = n.solids(u, k, n.prod1(u), n.prod2(u));
  if (!on(a.lsolsp(u))) return full;
  const Int r = KDXR_RDR3X6.i(2);
  const Int q1 = Net::at(a.kxl1, u, a.kxl1(u) + 1), q2 = Net::at(a.kxl2, u, a.kxl2(u) + 1);
  const bool carried = on(a.lsoll1(u)) ? on(a.ll1(u)) && q1 > 0 && a.kdl1(q1) == r
                                       : on(a.ll2(u)) && q2 > 0 && a.kdl2(q2) == r;
  return carried ? full : full - with;
}

Real boilup(const Net& n, Int k) {
  const Rd3mbtArgs& a = n.a;
  const Int code = UU_KDXC17.i(kdxc17::BOTTOM), u = n.nstg - ((code == 3 || code == 6) ? 2 : 1);
  Real vb = 0.0;
  for (Int e = a.kpv(u); e < a.kpv(u + 1); ++e) vb += a.fsv(a.kfv(e)) * n.V(a.ksv(e), k);
  return vb;
}

// Step 2: the column specifications that are results.
void specifications(const Net& n) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS), ftot = KDXR_KDXRC5.r(9);
  const auto wanted = [](int w) { return KDXR_RDREA9.i(w) < 0; };
  if (wanted(1)) {
    const Int k = KDXR_RDIBAS.i(1);
    const Real d = distillate(n, k);
    spec_word(k, 6, 1, 2) = d;
    if (dms::below_marker(KDXR_RDRMOL.r(11), miss) && ftot != 0.0) KDXR_RDRMOL.r(11) = d / ftot;
  }
  if (wanted(2)) {
    const Int k = KDXR_RDIBAS.i(2);
    const Real b = bottoms(n, k);
    spec_word(k, 7, 3, 4) = b;
    if (dms::below_marker(KDXR_RDRMOL.r(12), miss) && ftot != 0.0) KDXR_RDRMOL.r(12) = b / ftot;
  }
  if (wanted(3)) {
    const Int k = KDXR_RDIBAS.i(10);
    spec_word(k, 2, 11, 12) = reflux(n, k, true) / std::max(ratio_distillate(n, k), 1.0e-30);
  }
  if (wanted(4)) {
    const Int k = KDXR_RDIBAS.i(3);
    spec_word(k, 4, 5, 6) = reflux(n, k, false);
  }
  if (wanted(5)) {
    const Int k = KDXR_RDIBAS.i(11);
    const Real b = bottoms(n, k);
    if (b != 0.0) spec_word(k, 3, 13, 14) = boilup(n, k) / b;
  }
  if (wanted(6)) {
    const Int k = KDXR_RDIBAS.i(4);
    spec_word(k, 5, 7, 8) = boilup(n, k);
  }
}

// Step 3: side draws whose values are results.
void side_draws(const Net& n) {
  const Rd3mbtArgs& a = n.a;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (Int u = 1; u <= n.nunit; ++u) {
    const Real f1 = n.prod1(u), f2 = n.prod2(u);
    const bool l1 = on(a.ll1(u)), l2 = on(a.ll2(u)), solid1 = on(a.lsol(u)) && on(a.lsoll1(u));
    const bool solid2 = on(a.lsol(u)) && !on(a.lsoll1(u));
    if (l1 && a.ksdl1(u) < -2) {
      const Int k = a.ibsl1(u);
      a.wsdl1(u) = f1 * n.L1(u, k) + (solid1 ? n.solids(u, k, f1, 0.0) : 0.0);
    }
    if (l2 && a.ksdl2(u) < -2) {
      const Int k = a.ibsl2(u);
      a.wsdl2(u) = f2 * n.L2(u, k) + (solid2 ? n.solids(u, k, 0.0, f2) : 0.0);
    }
    if ((l1 || l2) && a.ksdlt(u) < -2) {
      const Int k = a.ibslt(u);
      Real w = n.solids(u, k, f1, f2);
      if (l1) w += f1 * n.L1(u, k);
      if (l2) w += f2 * n.L2(u, k);
      a.wsdlt(u) = w;
      if (dms::below_marker(a.sdrlt(u), miss) && a.dsdlt(u) != 0.0) a.sdrlt(u) = w / a.dsdlt(u);
    }
    if (on(a.lv(u)) && a.ksdv(u) < -2) {
      const Real w = n.prodv(u) * n.V(u, a.ibsv(u));
      a.wsdv(u) = w;
      if (dms::below_marker(a.sdrv(u), miss) && a.dsdv(u) != 0.0) a.sdrv(u) = w / a.dsdv(u);
    }
  }
}

// Step 4: pumparound results.
void pumparounds(const Net& n) {
  const Rd3mbtArgs& a = n.a;
  const Int npa = TPSR_RDR3X1.i(rdr3x1::NPA), nres = TPSR_RDR3X1.i(rdr3x1::PAREAL), nspc = TPSR_RDR3X1.i(rdr3x1::PAWORDS);
  for (Int p = 1; p <= npa; ++p) {
    const Int m = n.nsd + p;
    const auto spc = [&](Int w) { return a.kpaspc((p - 1) * nspc + w); };
    Real* res = &a.rpares((p - 1) * nres + 1);
    if (a.kqspec(m) < 0) res[1] = a.qunit(m);
    if (spc(3) < 0) {
      const Int k = spc(2);
      const Int q1 = Net::at(a.kxl1, m, a.kxl1(m) + 1), q2 = Net::at(a.kxl2, m, a.kxl2(m) + 1);
      const Int qv = Net::at(a.kxv, m, a.kxv(m) + 1);
      // The thermosyphon reboiler's record (after the pumparounds') circulates the whole of its
      // outlet, the bottoms too where they leave with its liquid (bottom configurations 2 and 5):
      // its flow is what enters it, not what it returns alone.
      const bool reboiler = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) && p == TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1;
      const Real d1 = reboiler ? n.prod1(m) : 0.0, d2 = reboiler ? n.prod2(m) : 0.0, dv = reboiler ? n.prodv(m) : 0.0;
      Real f = 0.0;
      if (on(a.ll1(m))) f += (Net::share(a.fsl1, q1) + d1) * n.L1(m, k);
      if (on(a.ll2(m))) f += (Net::share(a.fsl2, q2) + d2) * n.L2(m, k);
      if (on(a.lv(m))) f += (Net::share(a.fsv, qv) + dv) * n.V(m, k);
      if (on(a.lsol(m))) f += (on(a.lsoll1(m)) ? Net::share(a.fsl1, q1) : Net::share(a.fsl2, q2)) * n.S(m, k);
      res[0] = f;
    }
    if (a.kpaknd(p) >= 2 && spc(4) < 0 && a.fv(m) + a.flq(m) != 0.0) res[2] = a.fv(m) / (a.fv(m) + a.flq(m));
    if (spc(5) < 0) res[3] = a.tunit(m);
    // The temperature change has its own word, after the temperature's: the rows and the
    // manipulated variables read it there.
    if (spc(6) < 0 && nres >= 5) res[4] = a.tunit(m) - a.tunit(a.kpadrw(p));
  }
}

// Step 5: the saved fractions and the hand-over of the last unit and the free water.
void final_pass(const Net& n) {
  const Rd3mbtArgs& a = n.a;
  for (Int u = 1; u <= n.nunit; ++u) {
    if (on(a.ll1(u)))
      for (Int q = a.kxl1(u); q < a.kxl1(u + 1); ++q) a.fsl1s(q) = a.fsl1(q);
    if (on(a.ll2(u)))
      for (Int q = a.kxl2(u); q < a.kxl2(u + 1); ++q) a.fsl2s(q) = a.fsl2(q);
    if (on(a.lv(u)))
      for (Int q = a.kxv(u); q < a.kxv(u + 1); ++q) a.fsvs(q) = a.fsv(q);
  }
  const bool fw = !n.three && UU_KDXC12.on(uufw::FWON);
  if (UU_KDXRC1.i(uurc1::SUBCOOL) > 0) {
    const Int last = n.nunit;
    UU_KDXC10.r(uufw::TSUB) = a.tunit(last);
    UU_KDXC10.r(uufw::QSUB) = a.qunit(last);
    for (Int i = 1; i <= n.nc; ++i) a.xlast(i) = fw ? a.xl1u(i, last) : a.xlu(i, last);
  }
  if (fw) {
    const Int u = KDXR_RDR3X6.i(1);
    const Real water = n.prod2(u) * a.fl2(u);
    UU_KDXC11.r(uufw::FWP) = water;
    UU_KDXC11.r(uufw::FWR) = a.fl2(u) - water;
    UU_KDXC11.r(13) = a.fl1(u);
    UU_KDXC11.r(14) = a.fl2(1);
    UU_KDXC11.r(15) = a.fl1(1);
  }
}

}  // namespace

void RD3MBT(const Rd3mbtArgs& a) {
  const Net n{a,
              TPSR_RD3X1.i(rd3x1::NC),
              TPSR_RD3X1.i(rd3x1::NSTG),
              TPSR_RD3X1.i(rd3x1::NSTGD),
              TPSR_RD3X1.i(rd3x1::NENTRY),
              KDXR_RDNSLD.i(words::NSOLID),
              std::max<Int>(KDXR_RDNSLD.i(words::NGROUPD), 1),
              PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)};
  duties(n);
  if (a.pass <= 1) return;
  specifications(n);
  side_draws(n);
  pumparounds(n);
  if (a.pass >= 3) final_pass(n);
}

}  // namespace kdx
