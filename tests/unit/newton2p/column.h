// A column for the two-phase Newton system's layout: counts and switches in the shared records,
// the column lists in vectors, and calls of the services with those lists.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/numerics/records.h"
#include "engine/pxdn/records.h"
#include "engine/rt/rt.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/layout.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/records.h"

namespace kdx::test {

// Holds one test column as plain lists and drives the layout's sizing and naming services with it.
// Data take two routes: publish() writes counts and switches into the shared records, while dim()
// and nam() pass the lists by pointer. The order is clear_records(), then a configuration's set
// function, which may write records itself, then dim(), which publishes first, then nam(), which
// sizes its name lists from counts held in RDEXT1. lists() offers the same data for a direct walk,
// whose events WalkTally can count. Since the records are global, a second column that publishes
// overwrites the counts of the first.
struct NewtonColumn {
  // What a configuration sets.
  Int nc = 3, nstg = 5, nsolid = 0, kform = 1, ktop = 1;
  bool eo = false, fw = false, tv = false, frac = false, flashes = false, dsin = false;
  bool rigorous = true;                     // rigorous stage properties (else the local model)
  std::vector<Int> code;                    // phase code per component (default 0: both phases)
  // These are parallel lists with one entry per feed, and the length of fs1 sets the number of
  // feeds. A configuration that fills fs1 must fill fs2 to the same length, because defaults()
  // copies fs1 into fs2 only when fs1 is empty.
  std::vector<Int> fs1, fs2, fflash, fshort, ffcode;
  std::vector<Real> fvf;
  // The length of prodstage is the product count. The two lists are defaulted together, so a
  // configuration that sets prodstage must set prodtype as well.
  std::vector<Int> prodstage, prodtype;
  std::vector<Int> duty, lsd, vsd, hbal, ffcount, excl, effcount;
  std::vector<Int> dstype, dsph, dsph2, dsstage, dsnstr, dsvar, dsact, dstab1, dstab2;
  std::vector<Int> dsbasis;                 // design-specification bases (dsnstr: the component table)
  std::vector<Int> rfeeds, rcomps;          // feeds and components of the ratio-to-feed rows
  std::vector<Int> ucode;                   // utility exchanger of each stage (empty: none)
  std::vector<Real> dsvalue;                // design-specification targets
  std::vector<Int> dsprop;                  // property descriptions (NDS x 15)
  std::vector<Real> dsscale;                // property-specification scales (empty: missing)
  std::vector<Int> hqin, hqout, hycode, hycount, hyflag, pend;
  std::vector<Real> hyreal;
  std::vector<Int> rxcnt, rxfirst, rxhandle, rxset, rxtype, saltrx, saltcomp;
  std::vector<Real> stoich;
  // Conversion reactions: flag and fixed conversion per stage reaction, four coefficients a row.
  std::vector<Int> cvflag;
  std::vector<Real> cvfixed, cvcoef;
  // Equilibrium reactions: link table (four ln K coefficients a reaction), form code per stage
  // reaction.
  std::vector<Real> rxlink;
  std::vector<Int> rxform;
  // Kinetic reactions: per row the rate law and exponents (NC a row); per stage the hold-ups.
  std::vector<Real> kk0, ktn, kea, kt0, kexp, khv, ktv, khl, ktl;
  std::vector<Int> khkv, khkl;
  std::vector<Int> effflag, effn;           // ncomp x nstg
  std::vector<Int> complist;
  std::vector<Int> iv;
  std::vector<Real> rv;
  std::vector<Int> sstart;
  std::vector<Int> pendwork;                // integer work area holding the section ends

  // Must run before a configuration's set function, since specs() and several table entries write
  // straight into these records and a later clear would wipe their switches out.
  static void clear_records() {
    dms::reset(1 << 14);
    dms::clear_messages();
    // Every record first: a column built after other tests in one process must not find their
    // array positions (the generation areas of a reactive column, say) in words it never sets.
    reset_records();
    TPSR_RD3X1.clear();
    TPSR_RDR3X1.clear();
    KDXR_RDNSLD.clear(), KDXR_RDREA6.clear(), KDXR_RDRFRM.clear(), KDXR_RDQSTM.clear();
    KDXR_KDXC32.clear(), KDXR_RDR3X6.clear(), UU_STEXTR.clear(), KDXR_RDREA8.clear(), KDXR_RDREA9.clear();
    UU_KDXC12.clear(), UU_KDXC13.clear(), UU_KDXEFF.clear(), KDXR_RDIPKD.clear(), KDXR_RDEXT1.clear();
    KDXR_RDEXT2.clear(), KDXR_RDPVAR.clear(), UU_RDREA2.clear(), KDXR_RDOFFS.clear(), KDXR_KDXRC8.clear();
    UU_KDXRC1.clear(), ZMTH_KDXRC3.clear(), KDXR_RDINDX.clear(), KDXR_RDTPSR.clear(), KDXR_RDWRK2.clear();
    KDXR_RDIBAS.clear(), KDXR_RDEFFS.clear(), RXN_IBLKID.clear(), PXDN_RDR3X4.clear();
    // Has to follow the clearing of KDXRC1 above, which would otherwise erase the level again.
    UU_KDXRC1.i(uurc1::LEVEL) = 5;
  }

  // Lists sized to the counts, with the defaults of a plain column: every stage with an energy
  // balance but the two ends, side-draw equations everywhere, one feed to the middle stage.
  void defaults() {
    const size_t s = static_cast<size_t>(nstg);
    // Replaces a list only when its length is wrong, so a configuration's own values survive if
    // they have exactly the expected length. With nstg = 5, an lsd of five entries is kept, while
    // one of four is overwritten with five zeros and no message. Changing nstg or nc therefore
    // means changing the lists of a configuration too.
    auto fill = [&](std::vector<Int>& v, size_t n, Int x) { if (v.size() != n) v.assign(n, x); };
    fill(code, static_cast<size_t>(nc + nsolid), 0);
    // Not done through fill, because the ends differ from the interior: five stages give 0, 1, 1,
    // 1, 0. The two tests on nstg keep front() and back() off an empty list, and a single stage
    // gets just one 0.
    if (duty.size() != s) {
      duty.assign(s, 1);
      if (nstg >= 1) duty.front() = 0;
      if (nstg >= 2) duty.back() = 0;
    }
    fill(lsd, s, 0), fill(vsd, s, 0), fill(hbal, s, 0), fill(ffcount, s, 0), fill(excl, s, 0);
    fill(effcount, s, 0), fill(hycode, s, 0), fill(hycount, s, 0), fill(hyflag, s, 0);
    if (hyreal.size() != s) hyreal.assign(s, 0.0);
    // Stages count from 1, so five stages give 5 / 2 + 1 = 3. The max keeps the stage at 1 or
    // above.
    if (fs1.empty()) fs1 = {std::max(Int(1), nstg / 2 + 1)}, fs2 = fs1;
    // Taken after the feed default, so that the per-feed lists below match the final number of
    // feeds.
    const size_t nf = fs1.size();
    fill(fflash, nf, 0), fill(fshort, nf, 0), fill(ffcode, nf, 0);
    if (fvf.size() != nf) fvf.assign(nf, 0.0);
    // One product leaves at each end of the column, here stages 1 and 5.
    if (prodstage.empty()) prodstage = {1, nstg}, prodtype = {0, 0};
    fill(complist, static_cast<size_t>(nc), 0);
    // Runs on each call, so the first nc entries are always 1 to nc, whatever a configuration put
    // there.
    for (Int i = 0; i < nc; ++i) complist[i] = i + 1;
    fill(effflag, static_cast<size_t>(nc * nstg), 0), fill(effn, static_cast<size_t>(nc * nstg), 0);
    fill(rxset, s, 0);
    // Reset on each call, unlike the lists above, and one entry longer than the number of stages.
    sstart.assign(s + 1, 0);
    // Filled with the missing-value marker rather than zero, so that an entry nobody set reads as
    // absent. Entries placed beforehand are kept, because only an empty list is filled. The marker
    // comes from the global record, so that record must be set up first.
    if (iv.empty()) iv.assign(2600, DMS_GLOBAL.i(dmsw::IMISS));
    if (rv.empty()) rv.assign(2600, DMS_RGLOB.r(dmsw::RMISS));
  }

  // Counts and switches into the records.
  void publish() {
    // Comes first because the counts below are taken from list lengths: without it a plain column
    // would publish no feeds and no products instead of one and two.
    defaults();
    TPSR_RD3X1.i(rd3x1::NC) = nc, TPSR_RD3X1.i(rd3x1::NSTG) = nstg, TPSR_RD3X1.i(rd3x1::NENTRY) = nstg;
    KDXR_RDNSLD.i(words::NCTOT) = nc + nsolid, KDXR_RDNSLD.i(words::NSOLID) = nsolid;
    Int nl = 0, nv = 0;
    // Code 0 counts in both phases, a negative code only in the liquid and a positive one only in
    // the vapour. Codes 0, 0, -1 give nl = 3 and nv = 2. The loop stops at nc, so the solids that
    // follow in the list are left out.
    for (Int i = 0; i < nc; ++i) nl += code[i] <= 0, nv += code[i] >= 0;
    KDXR_RDREA6.i(rdrea6::NCLIQ) = nl, KDXR_RDREA6.i(rdrea6::NCVAP) = nv, KDXR_RDREA6.i(rdrea6::KTOP) = ktop;
    KDXR_RDRFRM.i(rdrfrm::KFORM) = kform;
    // Written only for the forms from 2 up. For the plain three-component column both become 4,
    // one past the component count of each phase.
    if (kform >= 2) KDXR_RDRFRM.i(rdrfrm::NB1) = nl + 1, KDXR_RDRFRM.i(rdrfrm::NBV) = nv + 1;
    TPSR_RDR3X1.i(rdr3x1::NFEED) = static_cast<Int>(fs1.size()), TPSR_RDR3X1.i(rdr3x1::NPROD) = static_cast<Int>(prodstage.size());
    KDXR_RDQSTM.i(words::NQIN) = static_cast<Int>(hqin.size()),
    KDXR_RDQSTM.i(words::NQOUT) = static_cast<Int>(hqout.size());
    KDXR_KDXC32.i(kdxc32::NSPEC) = static_cast<Int>(dstype.size());
    KDXR_RDR3X6.i(5) = static_cast<Int>(pend.size());
    DMS_NCOMP.i(dmsw::NCOMP) = nc;
    UU_STEXTR.i(stextr::EO) = eo ? 1 : 0;
    KDXR_RDREA8.set(rdrea8::RIGOROUS, rigorous);
    KDXR_RDREA8.set(rdrea8::SIMULT, dsin), KDXR_RDREA8.set(rdrea8::FEED_FLASH, flashes), KDXR_RDREA8.set(rdrea8::FRACTIONS, frac);
    UU_KDXC12.set(1, fw), UU_KDXEFF.set(4, tv);
    // The section ends and the ratio-to-feed rows' feeds live in the integer work area.
    KDXR_RDWRK2.i(rdwrk2::RATIO_FEEDS) = 0;
    // Both lists share one allocation, section ends first and ratio feeds directly after them.
    // With neither present nothing is allocated and IAREA is left as it was.
    if (!pend.empty() || !rfeeds.empty()) {
      const Int np = static_cast<Int>(pend.size());
      Int h = 0, off = 0, n = np + static_cast<Int>(rfeeds.size());
      DMS_ALLOCI(&n, &h, &off);
      DMS_WORK.i(dmsw::IAREA) = off;
      if (np > 0) KDXR_RDWRK2.i(rdwrk2::PSEC_END) = 1;
      // Positions in the area count from 1. With two section ends the ratio feeds start at
      // position 3.
      if (!rfeeds.empty()) KDXR_RDWRK2.i(rdwrk2::RATIO_FEEDS) = np + 1;
      // The offset is 1-based too, hence the -1: the first section end goes to DMS_PLEX[off - 1],
      // and with two of them the first ratio feed goes to DMS_PLEX[off + 1].
      for (size_t k = 0; k < pend.size(); ++k) DMS_PLEX[off + static_cast<Int>(k) - 1].i = pend[k];
      for (size_t k = 0; k < rfeeds.size(); ++k) DMS_PLEX[off + np + static_cast<Int>(k) - 1].i = rfeeds[k];
    }
  }

  template <class T>
  static T* ptr(std::vector<T>& v) { return v.empty() ? nullptr : v.data(); }
  IVec intv() { return IVec(iv.data(), static_cast<Int>(iv.size())); }
  RVec realv() { return RVec(rv.data(), static_cast<Int>(rv.size())); }

  Int nvar = 0, neqn = 0, nnz = 0;
  // Publishes on each call, so changes made to the column's fields since the last call reach the
  // records before CMBDIM reads its arguments.
  void dim() {
    publish();
    // The service takes these flags as words, so the integers are copied into a local list that
    // lives just as long as the call.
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

  // Names: ids of two packed words, lists with room for the dimensions and a marked word after.
  std::vector<Word> compids, inids, outids, effids, vnames, enames;
  std::vector<Int> lsdbas, vsdbas, effstage, effcomp;
  Int status = 0;
  // Each id takes two words: the first four characters, then the rest. "C1" fills the first word
  // and leaves the second with an empty string packed; "E1000" splits into "E100" and "0".
  static void ids(std::vector<Word>& v, const std::string& stem, Int n) {
    v.clear();
    for (Int k = 1; k <= n; ++k) {
      const std::string s = stem + std::to_string(k);
      v.push_back(pack4(s.substr(0, 4)));
      v.push_back(pack4(s.size() > 4 ? s.substr(4) : ""));
    }
  }
  // Call after dim(), which sizes the lists and publishes the counts. A negative room keeps the
  // count already in RDEXT1; zero or more overwrites it, which lets a test state the room itself.
  void nam(Int room_v = -1, Int room_e = -1) {
    // Ids are made only for an empty list, so a test can supply its own. Those from an earlier
    // call stay as well, even if the counts have changed since.
    if (compids.empty()) ids(compids, "C", nc + nsolid);
    // Heat streams are numbered on after the feeds: one feed and two heat inlets give F1, F2 and
    // F3. Outlets follow the same scheme after the products.
    if (inids.empty()) ids(inids, "F", static_cast<Int>(fs1.size() + hqin.size()));
    if (outids.empty()) ids(outids, "P", static_cast<Int>(prodstage.size() + hqout.size()));
    if (effids.empty()) ids(effids, "E", nc * nstg);
    lsdbas.resize(static_cast<size_t>(nstg), 0), vsdbas.resize(static_cast<size_t>(nstg), 0);
    effstage.resize(static_cast<size_t>(nc * nstg), 0), effcomp.resize(static_cast<size_t>(nc * nstg), 0);
    if (room_v >= 0) KDXR_RDEXT1.i(3) = room_v;
    if (room_e >= 0) KDXR_RDEXT1.i(2) = room_e;
    const Int nv = KDXR_RDEXT1.i(3), ne = KDXR_RDEXT1.i(2);
    // A name starts every eight words. The one extra name of marks lets a test see whether
    // anything was written past the room given, and keeps the list non-empty when the count is
    // zero.
    vnames.assign(static_cast<size_t>(8 * (nv + 1)), pack4("####"));
    enames.assign(static_cast<size_t>(8 * (ne + 1)), pack4("####"));
    std::vector<Word> shortw(fshort.size());
    for (size_t k = 0; k < fshort.size(); ++k) shortw[k].i = fshort[k];
    status = 0;
    CMBNAM(ptr(rxcnt), ptr(rxfirst), ptr(rxset), ptr(excl), ptr(complist), ptr(code), ptr(duty), ptr(lsdbas),
           ptr(lsd), ptr(vsdbas), ptr(vsd), ptr(fs1), ptr(fs2), ptr(fflash), shortw.empty() ? nullptr : shortw.data(),
           ptr(ffcount), ptr(ffcode), ptr(effcount), ptr(effflag), ptr(effstage), ptr(effcomp), ptr(effids),
           ptr(inids), ptr(outids), ptr(compids), ptr(dstype), ptr(dsvar), ptr(hbal), ptr(pend), ptr(hycode),
           ptr(hycount), ptr(hyflag), intv(), vnames.data(), enames.data(), ptr(hyreal), status, ptr(dsact), nullptr,
           nullptr, nullptr, nullptr, nullptr, nullptr, realv());
  }
  static std::string name_at(const std::vector<Word>& list, Int n) {
    std::string s(reinterpret_cast<const char*>(list.data() + 8 * (n - 1)), 64);
    // Drops the trailing blanks. For an all-blank name the search returns npos, and adding 1 wraps
    // to 0, which gives an empty string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  std::vector<std::string> var_names() const {
    std::vector<std::string> v;
    for (Int n = 1; n <= KDXR_RDEXT1.i(3); ++n) v.push_back(name_at(vnames, n));
    return v;
  }
  std::vector<std::string> eqn_names() const {
    std::vector<std::string> v;
    for (Int n = 1; n <= KDXR_RDEXT1.i(2); ++n) v.push_back(name_at(enames, n));
    return v;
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
    // These two are taken from the integer list at entries 53 and 54, not from the effstage and
    // effcomp members that nam() passes.
    ls.effstage = cmb::in_list(intv(), 53, nc * ns), ls.effcomp = cmb::in_list(intv(), 54, nc * ns);
    ls.prodstage = cmb::view(ptr(prodstage), static_cast<Int>(prodstage.size()));
    ls.prodtype = cmb::view(ptr(prodtype), static_cast<Int>(prodtype.size()));
    ls.dstype = cmb::view(ptr(dstype), nd), ls.dsph = cmb::view(ptr(dsph), nd), ls.dsph2 = cmb::view(ptr(dsph2), nd);
    ls.dsstage = cmb::view(ptr(dsstage), nd), ls.dsbasis = cmb::view(ptr(dsbasis), nd);
    ls.size_component_table(nd, ptr(dsnstr));
    ls.rfeeds = cmb::view(ptr(rfeeds), static_cast<Int>(rfeeds.size()));
    ls.rcomps = cmb::view(ptr(rcomps), static_cast<Int>(rcomps.size()));
    ls.dsvar = cmb::view(ptr(dsvar), nd), ls.dsact = cmb::view(ptr(dsact), nd);
    ls.size_design_tables(nd, ptr(dstab1), ptr(dstab2));
    ls.dsprop = cmb::view(ptr(dsprop), static_cast<Int>(dsprop.size()));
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
  bool nonzeros() const override { return true; }
  Int vars = 0, eqns = 0, nnz = 0, rows = 0;
  void var(const cmb::Item&) override { ++vars; }
  void eqn(const cmb::Item&) override { ++eqns; }
  void block(Int r, Int n) override { rows += r, nnz += n; }
};

// ---- configuration table -------------------------------------------------------------------

struct Config {
  std::string label;
  bool square;  // a column the Newton solve takes: as many equations as unknowns
  std::function<void(NewtonColumn&)> set;
};

// Touches only the shared records and ignores the column, so its effect lasts until the next
// clear.
inline void specs(NewtonColumn&) {
  KDXR_RDREA9.i(1) = 1, KDXR_RDR3X6.i(6) = 1;
  KDXR_RDREA9.i(3) = 1, KDXR_RDR3X6.i(8) = 1;
}

inline const std::vector<Config>& configs() {
  // The table is built once, but its functions run when called. Values such as RMISS are therefore
  // read from the records at that time, not when the table is made.
  static const std::vector<Config> table = {
    {"TotalCondenser", true, [](NewtonColumn& c) { c.ktop = 0; specs(c); }},
    {"PartialCondenser", true, [](NewtonColumn& c) { c.ktop = 1; specs(c); }},
    {"VapourDistillateSpecified", true, [](NewtonColumn& c) { c.ktop = 2; specs(c); }},
    {"ReboilerDutyGiven", true, [](NewtonColumn& c) {
       specs(c);
       // Must follow specs(), which sets this switch to 1. In its place the last stage gets an
       // energy balance through the duty list, and the column stays marked square.
       KDXR_RDREA9.i(3) = 0;
       c.duty = {0, 1, 1, 1, 1};
     }},
    {"LiquidSideDrawWithRate", true, [](NewtonColumn& c) { specs(c); c.lsd = {0, 0, 1, 0, 0}; }},
    {"PumparoundDrawAndReturn", true, [](NewtonColumn& c) {
       specs(c);
       c.lsd = {0, 0, 0, 1, 0};
       // Both feeds are listed, because defaults() adds its feed on stage 3 only when fs1 is
       // empty. The liquid drawn on stage 4 comes back as the second feed, on stage 2.
       c.fs1 = {3, 2}, c.fs2 = {3, 2};
     }},
    {"FreeWater", true,
     [](NewtonColumn& c) {
       specs(c);
       c.fw = true;
       // Set here because publish() writes only the free-water switch.
       UU_KDXC13.i(uufw::WATER) = 3;
     }},
    {"TotalFlowForm", true, [](NewtonColumn& c) { specs(c); c.kform = 2; }},
    {"VapourTemperatures", true, [](NewtonColumn& c) { specs(c); c.tv = true; }},
    {"NonVolatileComponent", true, [](NewtonColumn& c) { specs(c); c.code = {0, 0, -1}; }},
    {"Solids", true, [](NewtonColumn& c) { specs(c); c.nsolid = 2; }},
    {"EquilibriumReaction", true, [](NewtonColumn& c) {
       specs(c);
       // Set 1 applies on stage 3 alone. The coefficients below turn component 1 into component 2
       // and leave component 3 out.
       c.rxset = {0, 0, 1, 0, 0};
       c.rxcnt = {1, 0, 0, 0, 0, 0, 0};
       c.rxfirst = {1, 1, 0, 0, 0, 0, 1};
       c.rxhandle = {0};
       c.rxtype = {1};
       c.stoich = {-1.0, 1.0, 0.0};
     }},
    {"DesignSpecificationSimultaneous", true, [](NewtonColumn& c) {
       specs(c);
       c.dsin = true;
       c.dstype = {1}, c.dsph = {2}, c.dsph2 = {2}, c.dsstage = {1}, c.dsnstr = {0};
       c.dsvar = {2}, c.dsact = {1}, c.dstab1 = {0, 0}, c.dstab2 = {0, 0, 0};
     }},
    {"DesignSpecificationOnFeedFactor", true, [](NewtonColumn& c) {
       specs(c);
       c.dsin = true;
       c.dstype = {3}, c.dsph = {2}, c.dsph2 = {2}, c.dsstage = {5}, c.dsnstr = {0};
       c.dsvar = {1}, c.dsact = {1}, c.dstab1 = {0, 0}, c.dstab2 = {0, 0, 0};
       // The count sits on stage 3, where the default feed enters. The single code matches that
       // one feed; a list of another length would be replaced by zeros.
       c.ffcount = {0, 0, 1, 0, 0}, c.ffcode = {-1};
       KDXR_RDREA8.set(rdrea8::FEED_VARY, true);
     }},
    {"DesignSpecificationTypeWithoutEquation", true, [](NewtonColumn& c) {
       specs(c);
       c.dsin = true;
       // The lists are those of the first design-specification entry, with only the type changed.
       c.dstype = {12}, c.dsph = {2}, c.dsph2 = {2}, c.dsstage = {1}, c.dsnstr = {0};
       c.dsvar = {2}, c.dsact = {1}, c.dstab1 = {0, 0}, c.dstab2 = {0, 0, 0};
     }},
    {"StreamModeBase", false, [](NewtonColumn& c) { c.eo = true; specs(c); }},
    {"StreamModeFractionForm", false, [](NewtonColumn& c) { c.eo = true; c.frac = true; specs(c); }},
    {"StreamModeFeedFlashes", false, [](NewtonColumn& c) {
       c.eo = true, c.flashes = true, c.fw = true;
       // The flash lists need two entries to match the two feeds, or defaults() would reset them
       // to zero.
       c.fflash = {-1, -1}, c.fshort = {0, -1}, c.fs1 = {3, 2}, c.fs2 = {3, 2};
       UU_KDXC13.i(uufw::WATER) = 3;
     }},
    {"StreamModeColumnUnknowns", false, [](NewtonColumn& c) {
       c.eo = true;
       for (int w : {8, 9, 10, 11, 15, 16, 17, 18}) KDXR_RDREA9.i(w) = 2;
       KDXR_RDREA9.i(30) = 1;
       UU_KDXRC1.i(uurc1::SUBCOOL) = 1;
       c.pend = {2, 5};
       // The entries of -1 fall on stages 1 and 5, the same two that hqout names below.
       c.hbal = {-1, 0, 0, 0, -1};
       c.hqout = {1, 5};
       specs(c);
     }},
    // The subcooling among the unknowns, the reflux alone subcooled to a given temperature, the
    // condenser's duty leaving as a heat stream (its balance takes the subcooling duty unknown).
    {"StreamModeSubcoolingUnknowns", false, [](NewtonColumn& c) {
       c.eo = true, c.frac = true;
       KDXR_RDREA9.i(15) = 2;
       UU_KDXRC1.i(uurc1::SUBCOOL) = 1, UU_KDXRC1.i(24) = 1;
       c.hbal = {-1, 0, 0, 0, 0};
       c.hqout = {1};
       specs(c);
     }},
    {"StreamModeHydraulics", false, [](NewtonColumn& c) {
       c.eo = true;
       KDXR_RDR3X6.i(15) = 1;
       c.hycode = {0, 2, 3, 4, 5};
       c.hycount = {0, 0, 2, 1, 0};
       c.hyflag = {0, 1, 0, 0, 0};
       // The marker leaves the last stage without a value, while the other four have an explicit
       // zero.
       c.hyreal = {0, 0, 0, 0, DMS_RGLOB.r(dmsw::RMISS)};
     }},
};
  return table;
}

}  // namespace kdx::test
