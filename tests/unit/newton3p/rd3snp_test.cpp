// The specification state of the three-phase Newton system: the preparation fixes what the input
// gives (column specifications, condenser and reboiler duties, intermediate stage duties,
// pumparound duties and flows, the vapour-distillate mode), a snapshot taken and restored around
// the energy-balance sub-solve gives every flag back, and manipulated variables of the pumparound
// kinds write only into a record one of them addressed.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/threephase/threephase.h"
#include "tests/support/records.h"

namespace kdx::test {
namespace {

constexpr Real kSnpMiss = 1.0e35;

// Five stages, no decanter, one pumparound (item 6) from stage 3 with its duty given, the reboiler
// carried as a second pumparound record; a distillate rate and a mass reflux ratio given;
// condenser and reboiler duties given.
struct Snap {
  Int n = 6, nstg = 5, nds = 2, nvary = 3;
  std::vector<Int> st1{1, 2, 3, 5, 6, 7, 8}, st2{1, 1, 1, 1, 1, 1, 1}, stv{1, 2, 4, 6, 8, 10, 10};
  std::vector<Real> fr1{1.0, 0.5, 0.5, 1.0, 0.4, 0.3, 0.3}, sp1{kSnpMiss, 0.5, kSnpMiss, kSnpMiss, kSnpMiss, 0.3, kSnpMiss};
  std::vector<Real> frv{1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0}, spv{kSnpMiss, 0.0, kSnpMiss, 0.0, kSnpMiss, 0.0, kSnpMiss, 0.0, kSnpMiss};
  std::vector<Real> none{0.0};
  std::vector<Int> fs{3}, fs2{0};
  std::vector<Real> q{-1.0e6, 0, 0, 0, 1.2e6, -2.0e5}, sd1, sd2, sdl, sdv;
  std::vector<Int> dstype{9, 5}, dsnewton{0, 0}, dspc{0, 0}, dsstage{0, 2}, dsl1{0, 0}, dsl2{0, 0}, dsl3{0, 0}, pc2{0, 0};
  std::vector<Real> dstarget{48.0, 355.0};
  std::vector<Int> mvtype{61, 47, 60}, mvitem{1, 1, 1}, mvfirst{0, 0, 0}, mvlast{0, 0, 0}, mvcomps{0, 0, 0, 0, 0, 0};
  std::vector<Int> duty, f1, f2, fl, fv, ffl{0}, c1, c1o, c1x, c1c, c2, c2o, c2x, c2c, fcount, n1, n2;
  std::vector<Int> nodec{1, 1, 1, 1, 1}, decmode{0}, idx{1, 2}, map{1, 2, 3, 4, 5}, req1, req2;
  std::vector<Real> decval{0.0};
  std::vector<Int> padraw{3}, patype{1};
  std::vector<Int> parec{0, 0, -1, 0, 2, 0, 0, 0, 0, 0, 0, 0};  // pumparound 1, then the reboiler's record
  std::vector<Real> pareal{30.0, -2.0e5, kSnpMiss, kSnpMiss, kSnpMiss, kSnpMiss, 0, 0, 0, 0, 0, 0};
  std::vector<Int> ostage{1, 5}, ocode{2, 2}, mvact{0, 0, 0}, dsact{1, 1};
  Int a67 = 0, a68 = 0, a69 = 0;

  Snap() {
    for (auto* v : {&duty, &f1, &f2, &fl, &fv, &fcount, &n1, &n2, &req1, &req2}) v->assign(size_t(n), 7);
    for (auto* v : {&sd1, &sd2, &sdl, &sdv}) v->assign(size_t(n), kSnpMiss);
    for (auto* v : {&c1, &c1o, &c1x, &c1c, &c2, &c2o, &c2x, &c2c}) v->assign(size_t(n * 2), 5);
    reset_records();
    dms::reset(1 << 12);
    DMS_NCOMP.i(dmsw::NCOMP) = 2;
    TPSR_RD3X1.i(rd3x1::NC) = 2, TPSR_RD3X1.i(rd3x1::NSTG) = nstg, TPSR_RD3X1.i(rd3x1::NDEC) = 0;
    TPSR_RD3X1.i(rd3x1::NSTGD) = nstg, TPSR_RD3X1.i(rd3x1::NENTRY) = n;
    TPSR_RDR3X1.i(rdr3x1::NFEED) = 1, TPSR_RDR3X1.i(rdr3x1::NPA) = 1, TPSR_RDR3X1.i(rdr3x1::PAREAL) = 6, TPSR_RDR3X1.i(rdr3x1::PAWORDS) = 6;
    TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) = 1, TPSR_RDR3X1.i(rdr3x1::NPROD) = 2;
    KDXR_KDXC32.i(kdxc32::NSPEC) = nds, KDXR_KDXC32.i(kdxc32::NVARY) = nvary;
    KDXR_RDR3X6.i(3) = nstg;
    UU_KDXRC1.i(uurc1::NSTGM1) = nstg - 1;
    for (int w = 1; w <= 14; ++w) KDXR_RDRMOL.r(w) = kSnpMiss;
    for (int w = 1; w <= 18; ++w) KDXR_RDRBAS.r(w) = kSnpMiss;
    KDXR_RDRMOL.r(6) = 50.0, KDXR_RDRBAS.r(11) = 2.4;  // D, mass reflux ratio
    KDXR_RDRMOL.r(8) = -1.0e6, KDXR_RDRMOL.r(9) = 1.2e6;  // Q1, QN
    KDXR_RDRMOL.r(1) = 0.0;                               // no vapour distillate
    PXDN_RDR3X4.i(rdr3x4::BOTTOM_LOOP) = -1;                                // the reboiler carried as pumparound P + 1
  }
  void call(Int prepare, Int reset, Int snapshot) {
    RD3SNP(st1.data(), fr1.data(), sp1.data(), st2.data(), none.data(), none.data(), stv.data(), frv.data(),
           spv.data(), fs.data(), fs2.data(), q.data(), sd1.data(), sd2.data(), sdl.data(), sdv.data(), dstype.data(),
           dstarget.data(), dsnewton.data(), dspc.data(), dsstage.data(), dsl1.data(), dsl2.data(), dsl3.data(),
           pc2.data(), mvtype.data(), mvitem.data(), mvfirst.data(), mvlast.data(), mvcomps.data(), duty.data(),
           f1.data(), f2.data(), fl.data(), fv.data(), ffl.data(), c1.data(), c1o.data(), c1x.data(), c1c.data(),
           c2.data(), c2o.data(), c2x.data(), c2c.data(), fcount.data(), n1.data(), n2.data(), nodec.data(),
           decmode.data(), decval.data(), idx.data(), map.data(), req1.data(), req2.data(), padraw.data(),
           patype.data(), parec.data(), pareal.data(), ostage.data(), ocode.data(), nullptr, nullptr, nullptr, nullptr,
           nullptr, nullptr, a67, a68, a69, prepare, reset, snapshot, mvact.data(), dsact.data());
  }
};

TEST(Rd3Snp, ThePreparationFixesWhatTheInputGives) {
  Snap s;
  s.call(-1, -1, 0);
  EXPECT_EQ(KDXR_RDREA9.i(1), 1);  // D given
  EXPECT_EQ(KDXR_RDREA9.i(3), 1);  // RR given in the mass basis
  for (int w : {2, 4, 5, 6, 18}) EXPECT_EQ(KDXR_RDREA9.i(w), 0) << w;
  // Condenser and reboiler duties given, intermediate stages fixed, the pumparound's duty given.
  for (Int j = 1; j <= s.n; ++j) EXPECT_EQ(s.duty[size_t(j - 1)], 1) << "item " << j;
  // The pumparound's flow flag -1 becomes a row; the liquid-1 and liquid-2 draw flows start free.
  EXPECT_EQ(s.parec[2], 1);
  EXPECT_EQ(s.f1[2], -2);
  // A liquid draw given as a fraction is free as a flow; the bottom stage's liquid flow too.
  EXPECT_EQ(s.fl[1], -2);
  EXPECT_EQ(s.fl[4], -2);
  EXPECT_EQ(s.fv[0], -2);
  // No vapour distillate given: mode 0.
  EXPECT_EQ(KDXR_RDREA6.i(rdrea6::KTOP), 0);
  EXPECT_EQ(KDXR_RDSSAV.i(1), 1);
  EXPECT_EQ(KDXR_RDSSAV.i(8), 1);
}

// A snapshot taken before the sub-solve and restored after it gives back every flag and
// specification word, whatever the sub-solve's own preparation did to them.
TEST(Rd3Snp, ASnapshotRestoresEveryFlag) {
  Snap s;
  s.call(-1, -1, 0);
  const std::vector<Int> duty = s.duty, fl = s.fl, fv = s.fv;
  const Int d = KDXR_RDREA9.i(1), rr = KDXR_RDREA9.i(3), pa = s.parec[2];
  s.call(-1, 0, -1);  // take
  EXPECT_EQ(KDXR_RDREA9.i(1), 1);  // the energy sub-solve's own view: given specifications again
  s.duty.assign(s.duty.size(), 9), s.fl.assign(s.fl.size(), 9), s.parec[2] = 9;
  KDXR_RDREA9.i(1) = 0, KDXR_RDREA9.i(3) = 0;
  s.call(0, 0, -1);  // restore
  EXPECT_EQ(s.duty, duty);
  EXPECT_EQ(s.fl, fl);
  EXPECT_EQ(s.fv, fv);
  EXPECT_EQ(s.parec[2], pa);
  EXPECT_EQ(KDXR_RDREA9.i(1), d);
  EXPECT_EQ(KDXR_RDREA9.i(3), rr);
}

// Manipulated variables of kinds 60-62 address their own pumparound's record, as a flow variable
// does; one without a pumparound of its own, the record a kind 47-52 named, and no other.
TEST(Rd3Snp, PumparoundVariablesWriteOnlyIntoTheirRecord) {
  Snap s;
  s.mvact = {1, 0, 0};  // kind 61 alone, on pumparound 1: its temperature change is freed
  s.a69 = -1;
  const std::vector<Int> before = s.parec;
  s.call(-1, -1, 0);
  std::vector<Int> expect = before;
  expect[2] = 1;   // the flow flag the preparation turns into a row
  expect[5] = -2;  // the temperature change
  EXPECT_EQ(s.parec, expect);
  // Kind 47 names the reboiler's record (P + 1) and frees its temperature; kind 60 without a
  // pumparound of its own then its temperature again, kind 61 on pumparound 1 that one's change.
  s.parec = before;
  s.mvact = {1, 1, 1};
  s.mvtype = {47, 61, 60};
  s.mvitem = {1, 1, 0};
  s.call(-1, -1, 0);
  EXPECT_EQ(s.parec[6 + 4], -2);
  EXPECT_EQ(s.parec[6 + 5], 0);   // the reboiler's change untouched
  EXPECT_EQ(s.parec[5], -2);      // pumparound 1's change
  EXPECT_EQ(s.parec[4], 2);       // and its temperature untouched
  // The design specification of kind 9 (a mole distillate rate) sets its row and value.
  EXPECT_EQ(KDXR_RDREA9.i(1), 1);
  EXPECT_EQ(KDXR_RDRMOL.r(6), 48.0);
  EXPECT_EQ(s.dsnewton[0], 1);
}

// An electrolyte column of two liquids holds its brine as liquid 2 on every item only when water
// (component 1) is a key component of liquid 2; beside another second liquid nothing is required
// of liquid 2, so the phase test leaves a single brine as liquid 1. Free water requires neither.
TEST(Rd3Snp, AnElectrolyteColumnKeepsItsBrineAsLiquid2OnlyWhenWaterIsItsKey) {
  struct Case {
    const char* what;
    std::vector<Int> keys;
    bool free_water;
    Int req2;
  };
  for (const Case& c : {Case{"water the key", {-1, 0}, false, -1}, Case{"the other component the key", {0, -1}, false, 0},
                        Case{"free water", {-1, 0}, true, 0}}) {
    SCOPED_TRACE(c.what);
    Snap s;
    Int len = 4, handle = 0, off = 0;
    DMS_ALLOCR(&len, &handle, &off);
    DMS_WORK.i(dmsw::IAREA) = off;
    Int* iw = reinterpret_cast<Int*>(DMS_PLEX + (off - 1));
    iw[0] = c.keys[0], iw[1] = c.keys[1];
    KDXR_WUDL03.i(71) = 1;
    UU_KDXC13.i(uufw::WATER) = 1;
    KDXR_RDELEC.set(1, true), PXDN_RDR3X4.set(rdr3x4::THREE_PHASE, true), UU_KDXC12.set(uufw::FWON, c.free_water);
    s.call(-1, -1, 0);
    for (Int j = 1; j <= s.n; ++j) EXPECT_EQ(s.req2[size_t(j - 1)], c.req2) << "item " << j;
  }
}

}  // namespace
}  // namespace kdx::test
