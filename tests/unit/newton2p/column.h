// A column for the two-phase Newton system's layout: counts and switches in the shared records,
// the column lists in vectors, and calls of the services with those lists.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/numerics/records.h"
#include "engine/pxdn/records.h"
#include "engine/rt/rt.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/layout.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"

namespace kdx::test {

struct NewtonColumn {
  // What a configuration sets.
  Int nc = 3, nstg = 5, nsolid = 0, kform = 1, ktop = 1;
  bool eo = false, fw = false, tv = false, frac = false, flashes = false, dsin = false;
  std::vector<Int> code;                    // phase code per component (default 0: both phases)
  std::vector<Int> fs1, fs2, fflash, fshort, ffcode;
  std::vector<Real> fvf;
  std::vector<Int> prodstage, prodtype;
  std::vector<Int> duty, lsd, vsd, hbal, ffcount, excl, effcount;
  std::vector<Int> dstype, dsph, dsph2, dsstage, dsnstr, dsvar, dsact, dstab1, dstab2;
  std::vector<Int> hqin, hqout, hycode, hycount, hyflag, pend;
  std::vector<Real> hyreal;
  std::vector<Int> rxcnt, rxfirst, rxhandle, rxset, rxtype, saltrx, saltcomp;
  std::vector<Real> stoich;
  std::vector<Int> effflag, effn;           // ncomp x nstg
  std::vector<Int> complist;
  std::vector<Int> iv;
  std::vector<Real> rv;
  std::vector<Int> sstart;
  std::vector<Int> pendwork;                // integer work area holding the section ends

  static void clear_records() {
    dms::reset(1 << 14);
    dms::clear_messages();
    for (auto* r : {&TPSR_RD3X1, &TPSR_RDR3X1}) r->clear();
    KDXR_RDNSLD.clear(), KDXR_RDREA6.clear(), KDXR_RDRFRM.clear(), KDXR_RDQSTM.clear();
    KDXR_KDXC32.clear(), KDXR_RDR3X6.clear(), UU_STEXTR.clear(), KDXR_RDREA8.clear(), KDXR_RDREA9.clear();
    UU_KDXC12.clear(), UU_KDXC13.clear(), UU_KDXEFF.clear(), KDXR_RDIPKD.clear(), KDXR_RDEXT1.clear();
    KDXR_RDEXT2.clear(), KDXR_RDPVAR.clear(), UU_RDREA2.clear(), KDXR_RDOFFS.clear(), KDXR_KDXRC8.clear();
    UU_KDXRC1.clear(), ZMTH_KDXRC3.clear(), KDXR_RDINDX.clear(), KDXR_RDTPSR.clear(), KDXR_RDWRK2.clear();
    KDXR_RDIBAS.clear(), KDXR_RDEFFS.clear(), RXN_IBLKID.clear(), PXDN_RDR3X4.clear();
    UU_KDXRC1.i(5) = 5;
  }

  // Lists sized to the counts, with the defaults of a plain column: every stage with an energy
  // balance but the two ends, side-draw equations everywhere, one feed to the middle stage.
  void defaults() {
    const size_t s = static_cast<size_t>(nstg);
    auto fill = [&](std::vector<Int>& v, size_t n, Int x) { if (v.size() != n) v.assign(n, x); };
    fill(code, static_cast<size_t>(nc + nsolid), 0);
    if (duty.size() != s) {
      duty.assign(s, 1);
      if (nstg >= 1) duty.front() = 0;
      if (nstg >= 2) duty.back() = 0;
    }
    fill(lsd, s, 0), fill(vsd, s, 0), fill(hbal, s, 0), fill(ffcount, s, 0), fill(excl, s, 0);
    fill(effcount, s, 0), fill(hycode, s, 0), fill(hycount, s, 0), fill(hyflag, s, 0);
    if (hyreal.size() != s) hyreal.assign(s, 0.0);
    if (fs1.empty()) fs1 = {std::max(Int(1), nstg / 2 + 1)}, fs2 = fs1;
    const size_t nf = fs1.size();
    fill(fflash, nf, 0), fill(fshort, nf, 0), fill(ffcode, nf, 0);
    if (fvf.size() != nf) fvf.assign(nf, 0.0);
    if (prodstage.empty()) prodstage = {1, nstg}, prodtype = {0, 0};
    fill(complist, static_cast<size_t>(nc), 0);
    for (Int i = 0; i < nc; ++i) complist[i] = i + 1;
    fill(effflag, static_cast<size_t>(nc * nstg), 0), fill(effn, static_cast<size_t>(nc * nstg), 0);
    fill(rxset, s, 0);
    sstart.assign(s + 1, 0);
    if (iv.empty()) iv.assign(2600, DMS_GLOBAL.i(8));
    if (rv.empty()) rv.assign(2600, DMS_RGLOB.r(1));
  }

  // Counts and switches into the records.
  void publish() {
    defaults();
    TPSR_RD3X1.i(1) = nc, TPSR_RD3X1.i(2) = nstg, TPSR_RD3X1.i(6) = nstg;
    KDXR_RDNSLD.i(1) = nc + nsolid, KDXR_RDNSLD.i(2) = nsolid;
    Int nl = 0, nv = 0;
    for (Int i = 0; i < nc; ++i) nl += code[i] <= 0, nv += code[i] >= 0;
    KDXR_RDREA6.i(5) = nl, KDXR_RDREA6.i(4) = nv, KDXR_RDREA6.i(3) = ktop;
    KDXR_RDRFRM.i(1) = kform;
    if (kform >= 2) KDXR_RDRFRM.i(2) = nl + 1, KDXR_RDRFRM.i(3) = nv + 1;
    TPSR_RDR3X1.i(1) = static_cast<Int>(fs1.size()), TPSR_RDR3X1.i(9) = static_cast<Int>(prodstage.size());
    KDXR_RDQSTM.i(1) = static_cast<Int>(hqin.size()), KDXR_RDQSTM.i(2) = static_cast<Int>(hqout.size());
    KDXR_KDXC32.i(7) = static_cast<Int>(dstype.size());
    KDXR_RDR3X6.i(5) = static_cast<Int>(pend.size());
    DMS_NCOMP.i(1) = nc;
    UU_STEXTR.i(2) = eo ? 1 : 0;
    KDXR_RDREA8.set(2, true);
    KDXR_RDREA8.set(3, dsin), KDXR_RDREA8.set(6, flashes), KDXR_RDREA8.set(8, frac);
    UU_KDXC12.set(1, fw), UU_KDXEFF.set(4, tv);
    // The section ends live in the integer work area.
    if (!pend.empty()) {
      Int h = 0, off = 0, n = static_cast<Int>(pend.size());
      DMS_ALLOCI(&n, &h, &off);
      DMS_WORK.i(2) = off;
      KDXR_RDWRK2.i(55) = 1;
      for (size_t k = 0; k < pend.size(); ++k) DMS_PLEX[off + static_cast<Int>(k) - 1].i = pend[k];
    }
  }

  template <class T>
  static T* ptr(std::vector<T>& v) { return v.empty() ? nullptr : v.data(); }
  IVec intv() { return IVec(iv.data(), static_cast<Int>(iv.size())); }
  RVec realv() { return RVec(rv.data(), static_cast<Int>(rv.size())); }

  Int nvar = 0, neqn = 0, nnz = 0;
  void dim() {
    publish();
    std::vector<Word> shortw(fshort.size());
    for (size_t k = 0; k < fshort.size(); ++k) shortw[k].i = fshort[k];
    CMBDIM(nvar, neqn, nnz, ptr(stoich), ptr(rxcnt), ptr(rxfirst), ptr(rxhandle), ptr(rxset), ptr(fs1), ptr(fs2),
           ptr(fvf), ptr(fflash), shortw.empty() ? nullptr : shortw.data(), ptr(excl), ptr(prodstage),
           ptr(prodtype), ptr(rxtype), ptr(saltrx), ptr(saltcomp), ptr(duty), ptr(lsd), ptr(vsd), ptr(ffcount),
           ptr(ffcode), ptr(effcount), ptr(effflag), ptr(effn), ptr(dstype), ptr(dsph), ptr(dsstage),
           ptr(dsnstr), ptr(dstab1), ptr(dstab2), ptr(dsph2), ptr(dsvar), ptr(hqin), ptr(hqout), ptr(hbal),
           ptr(complist), ptr(code), ptr(hycode), ptr(hycount), ptr(hyflag), intv(), ptr(sstart), ptr(hyreal),
           ptr(dsact), nullptr, nullptr, nullptr, nullptr, realv());
  }

  // The lists as the layout reads them (for walking it directly).
  cmb::Lists lists() {
    cmb::Lists ls;
    const Int ns = nstg, nf = static_cast<Int>(fs1.size()), nd = static_cast<Int>(dstype.size());
    ls.rxset = cmb::view(ptr(rxset), ns);
    ls.size_reactions(ns, nc, ptr(rxcnt), ptr(rxfirst), ptr(rxhandle), ptr(rxtype), ptr(stoich), ptr(saltrx),
                      ptr(saltcomp));
    ls.fs1 = cmb::view(ptr(fs1), nf), ls.fs2 = cmb::view(ptr(fs2), nf), ls.fvf = cmb::view(ptr(fvf), nf);
    ls.fflash = cmb::view(ptr(fflash), nf), ls.fshort = cmb::view(ptr(fshort), nf), ls.ffcode = cmb::view(ptr(ffcode), nf);
    ls.excl = cmb::view(ptr(excl), ns), ls.duty = cmb::view(ptr(duty), ns), ls.lsd = cmb::view(ptr(lsd), ns);
    ls.vsd = cmb::view(ptr(vsd), ns), ls.hbal = cmb::view(ptr(hbal), ns), ls.ffcount = cmb::view(ptr(ffcount), ns);
    ls.effcount = cmb::view(ptr(effcount), ns);
    ls.effflag = cmb::view(ptr(effflag), nc * ns), ls.effn = cmb::view(ptr(effn), nc * ns);
    ls.effstage = cmb::in_list(intv(), 53, nc * ns), ls.effcomp = cmb::in_list(intv(), 54, nc * ns);
    ls.prodstage = cmb::view(ptr(prodstage), static_cast<Int>(prodstage.size()));
    ls.prodtype = cmb::view(ptr(prodtype), static_cast<Int>(prodtype.size()));
    ls.dstype = cmb::view(ptr(dstype), nd), ls.dsph = cmb::view(ptr(dsph), nd), ls.dsph2 = cmb::view(ptr(dsph2), nd);
    ls.dsstage = cmb::view(ptr(dsstage), nd), ls.dsnstr = cmb::view(ptr(dsnstr), nd);
    ls.dsvar = cmb::view(ptr(dsvar), nd), ls.dsact = cmb::view(ptr(dsact), nd);
    ls.size_design_tables(nd, ptr(dstab1), ptr(dstab2));
    ls.hqin = cmb::view(ptr(hqin), static_cast<Int>(hqin.size()));
    ls.hqout = cmb::view(ptr(hqout), static_cast<Int>(hqout.size()));
    ls.complist = cmb::view(ptr(complist), nc), ls.compcode = cmb::view(ptr(code), nc + nsolid);
    ls.hycode = cmb::view(ptr(hycode), ns), ls.hycount = cmb::view(ptr(hycount), ns);
    ls.hyflag = cmb::view(ptr(hyflag), ns), ls.hyreal = cmb::view(ptr(hyreal), ns);
    ls.pend = cmb::view(ptr(pend), static_cast<Int>(pend.size()));
    ls.intv = intv(), ls.realv = realv();
    return ls;
  }
};

// Counts every event of a walk.
struct WalkTally : cmb::Sink {
  Int vars = 0, eqns = 0, nnz = 0, rows = 0;
  void var(const cmb::Item&) override { ++vars; }
  void eqn(const cmb::Item&) override { ++eqns; }
  void block(Int r, Int n) override { rows += r, nnz += n; }
};

}  // namespace kdx::test
