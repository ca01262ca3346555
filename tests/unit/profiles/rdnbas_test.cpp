// Specification bases and stage flags of the equation-oriented pass.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "tests/support/weights.h"
#include "src/records/words.h"

using namespace kdx;

namespace {

constexpr Int kRdnbasStages = 6;

// A six-stage two-phase column: nodes are the stages, one decanter (node 7) and, when asked, the
// pumparounds after it.
struct Pass {
  Real miss = 0.0;
  RdnbasArgs a;
  std::vector<Int> feedvary = std::vector<Int>(10, 4), feedstate = std::vector<Int>(2, -1);
  std::vector<Int> spectype, specactive, owneq;
  std::vector<Int> varytype, varyloc, varyactive;
  std::vector<Int> duty = std::vector<Int>(10, 1), log1 = std::vector<Int>(10, 0), log2 = log1;
  std::vector<Int> stagemap{1, 2, 3, 4, 5, 6};
  std::vector<Int> pacodes = std::vector<Int>(3 * 8, 0);
  std::vector<Int> fvst{3, 5};
  std::vector<Real> fvf{0.0, 0.0};
  std::vector<Int> flog{0, 0};
  std::vector<Int> codes = std::vector<Int>(kRdnbasStages, 9), vflags = codes, secnum = codes;
  std::vector<Real> secval = std::vector<Real>(kRdnbasStages, 0.0);
  std::vector<Int> paret_stage, paloc, paphase, paret;
  // Outgoing liquid lists: stage k -> product entry then k + 1; decanter node 7 -> product, 1.
  std::vector<Int> lstart{1, 3, 5, 7, 9, 11, 12, 14}, lnode{0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0, 1};
  std::vector<Real> lfrac = std::vector<Real>(13, 1.0);
  std::vector<Int> deccode{1};
  // Section lists: first list (active, first, last, type), value; second list.
  std::vector<Int> s1act, s1first, s1last, s1type, s2act, s2first, s2last;
  std::vector<Real> s1value;

  Pass() {
    dms::reset(1 << 12);
    KDXR_RDREA9.clear();
    KDXR_RDREA8.clear();
    KDXR_RDIBAS.clear();
    KDXR_RDR3X6.clear();
    KDXR_RDREA6.clear();
    KDXR_RDREA1.clear();
    KDXR_RDRMOL.clear();
    KDXR_RDRBAS.clear();
    KDXR_RDTPSR.clear();
    TPSR_RD3X1.clear();
    TPSR_RDR3X1.clear();
    PXDN_RDR3X4.clear();
    UU_KDXEFF.clear();
    UU_KDXC17.clear();
    miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
    for (int w : {13, 14}) KDXR_RDRMOL.r(w) = miss;
    for (int w : {15, 16, 17, 18}) KDXR_RDRBAS.r(w) = miss;
    for (int w = 6; w <= 14; ++w) KDXR_RDR3X6.i(w) = 1;
    TPSR_RD3X1.i(kdx::rd3x1::NSTG) = kRdnbasStages;
    TPSR_RD3X1.i(kdx::rd3x1::NDEC) = 1;
    TPSR_RD3X1.i(kdx::rd3x1::NSTGD) = kRdnbasStages + 1;
    TPSR_RD3X1.i(kdx::rd3x1::NENTRY) = kRdnbasStages + 1;
    TPSR_RDR3X1.i(rdr3x1::PAWORDS) = 8;
    test::set_weights({78.1, 92.1, 106.2}, {0.089, 0.106, 0.123});
  }
  void pumparounds(Int npa, Int input) {
    TPSR_RDR3X1.i(kdx::rdr3x1::NPA) = npa;
    TPSR_RDR3X1.i(kdx::rdr3x1::PUMPAROUNDS) = input;
    TPSR_RD3X1.i(kdx::rd3x1::NENTRY) = kRdnbasStages + 1 + npa;
  }
  void run(Int mode = 1) {
    a.nstg = kRdnbasStages;
    a.nf = static_cast<Int>(fvst.size());
    a.feedvary = feedvary.data();
    a.feedstate = feedstate.data();
    a.nspec = static_cast<Int>(spectype.size());
    a.spectype = spectype.data();
    a.specactive = specactive.data();
    a.owneq = owneq.data();
    a.nvary = static_cast<Int>(varytype.size());
    a.varytype = varytype.data();
    a.varyloc = varyloc.data();
    a.varyactive = varyactive.data();
    a.dutystate = duty.data();
    a.nodelog1 = log1.data();
    a.nodelog2 = log2.data();
    a.stagemap = stagemap.data();
    a.pacodes = pacodes.data();
    a.fvst = fvst.data();
    a.fvf = fvf.data();
    a.flog = flog.data();
    a.codes = codes.data();
    a.vflags = vflags.data();
    a.secnum = secnum.data();
    a.secval = secval.data();
    a.outl_start = lstart.data();
    a.outl_node = lnode.data();
    a.outl_frac = lfrac.data();
    a.deccode = deccode.data();
    a.pa_stage = paret_stage.data();
    a.pa_loc = paloc.data();
    a.pa_phase = paphase.data();
    a.pa_ret = paret.data();
    a.l1[0] = s1act.data();
    a.l1[1] = s1first.data();
    a.l1[2] = s1last.data();
    a.l1[3] = s1type.data();
    a.l1value = s1value.data();
    a.l2[0] = s2act.data();
    a.l2[1] = s2first.data();
    a.l2[2] = s2last.data();
    KDXR_RDTPSR.i(21) = static_cast<Int>(s1act.size());
    KDXR_RDTPSR.i(17) = static_cast<Int>(s2act.size());
    a.mode = mode;
    RDNBAS(a);
  }
  void spec(Int type, Int active = 1) {
    spectype.push_back(type);
    specactive.push_back(active);
    owneq.push_back(1);
  }
  void vary(Int type, Int loc) {
    varytype.push_back(type);
    varyloc.push_back(loc);
    varyactive.push_back(1);
  }
};

}  // namespace

TEST(Rdnbas, DesignSpecificationsGiveTheirBasisInOrder) {
  Pass p;
  p.spec(30);     // distillate, mole
  p.spec(42);     // distillate, standard volume: the later one holds
  p.spec(20);     // keeps its own equation
  p.spec(9, 0);   // inactive
  p.spec(40);     // reflux ratio, mass
  p.spec(16);     // reboiler duty
  p.run();
  EXPECT_EQ(KDXR_RDIBAS.i(1), 2);
  EXPECT_EQ(KDXR_RDIBAS.i(10), 1);
  EXPECT_EQ(p.owneq, (std::vector<Int>{0, 0, 1, 1, 0, 0}));
  EXPECT_EQ(p.feedvary, (std::vector<Int>{0, 0, 0, 0, 0, 0, 0, 4, 4, 4}));  // seven nodes
  EXPECT_EQ(p.feedstate, (std::vector<Int>{0, 0}));
}

TEST(Rdnbas, FlagFileStatesGetTheVariableBasisCode) {
  for (bool all_volumes : {true, false}) {
    Pass p;
    if (!all_volumes) test::set_weights({78.1, 92.1, 106.2}, {0.089, p.miss, 0.123});
    KDXR_RDREA8.set(rdrea8::BASIS_VARY, true);
    KDXR_RDREA9.i(1) = 2;
    KDXR_RDREA9.i(3) = 2;
    KDXR_RDREA9.i(2) = 1;
    p.run();
    const Int c = all_volumes ? 3 : 2;
    EXPECT_EQ(KDXR_RDR3X6.i(6), c);
    EXPECT_EQ(KDXR_RDR3X6.i(8), c);
    EXPECT_EQ(KDXR_RDR3X6.i(7), 1);
    for (int w : {9, 10, 11}) EXPECT_EQ(KDXR_RDR3X6.i(w), 1) << w;
  }
  // A standard-volume specification basis gives 3 whatever the components hold.
  Pass p;
  test::set_weights({78.1, 92.1, 106.2}, {0.089, p.miss, 0.123});
  KDXR_RDREA8.set(rdrea8::BASIS_VARY, true);
  KDXR_RDIBAS.i(4) = 2;
  KDXR_RDREA9.i(6) = 2;
  p.run();
  EXPECT_EQ(KDXR_RDR3X6.i(11), 3);
}

TEST(Rdnbas, CondenserAndTopTemperatureStatesComeFromTheFlagFile) {
  Pass p;
  KDXR_RDREA6.i(rdrea6::KTOP) = 2;
  KDXR_RDREA9.i(18) = 1;
  KDXR_RDREA9.i(3) = 1;
  KDXR_RDREA9.i(5) = 1;
  KDXR_RDREA8.set(rdrea8::DROP_RR, true);
  KDXR_RDREA8.set(rdrea8::DROP_BR, true);
  p.run();
  EXPECT_EQ(KDXR_RDREA9.i(7), 2);
  EXPECT_EQ(KDXR_RDREA9.i(18), 2);
  EXPECT_EQ(KDXR_RDREA9.i(3), 0);
  EXPECT_EQ(KDXR_RDREA9.i(5), 0);
  Pass q;
  KDXR_RDREA6.i(rdrea6::KTOP) = 2;
  KDXR_RDREA9.i(7) = -1;  // fraction manipulated: stays a true logical
  q.run();
  EXPECT_EQ(KDXR_RDREA9.i(7), -1);
}

TEST(Rdnbas, BottomsRatioWinsWhenBothFeedRatiosAreGiven) {
  Pass p;
  KDXR_RDRMOL.r(13) = 0.4;
  KDXR_RDRBAS.r(16) = 0.6;
  KDXR_RDREA9.i(1) = 1;
  KDXR_RDREA9.i(2) = 2;
  KDXR_RDIBAS.i(1) = 0;
  KDXR_RDIBAS.i(2) = 1;
  KDXR_RDR3X6.i(6) = 2;
  KDXR_RDR3X6.i(7) = 3;
  p.run();
  EXPECT_EQ(KDXR_RDREA9.i(28), 1);
  EXPECT_EQ(KDXR_RDREA9.i(29), 2);
  EXPECT_EQ(KDXR_RDIBAS.i(12), 1);
  EXPECT_EQ(KDXR_RDR3X6.i(14), 3);
}

TEST(Rdnbas, EfficiencyStagesAndBottomArrangement) {
  Pass p;
  UU_KDXEFF.i(2) = -1;
  p.run();
  EXPECT_EQ(p.codes, (std::vector<Int>{1, 1, 1, 1, 1, 0}));
  EXPECT_EQ(p.vflags, std::vector<Int>(kRdnbasStages, 0));
  EXPECT_EQ(p.secnum, std::vector<Int>(kRdnbasStages, 0));
  UU_KDXC17.i(kdx::kdxc17::BOTTOM) = 2;
  p.run();
  EXPECT_EQ(p.vflags, (std::vector<Int>{0, 0, 0, 0, 1, 0}));
  UU_KDXC17.i(kdx::kdxc17::BOTTOM) = 3;
  p.run();
  EXPECT_EQ(p.vflags, (std::vector<Int>{0, 0, 0, 1, 0, 0}));
}

TEST(Rdnbas, VapourFromFeedsAndPumparoundReturnsIsFlagged) {
  Pass p;
  UU_KDXEFF.i(2) = -1;
  p.fvf = {0.3, 0.0};  // feed 1 brings vapour to stage 3
  p.flog = {0, -1};    // feed 2 marked as vapour to stage 5
  p.paret_stage = {3, 2, 4};
  p.paloc = {1, 2, 2};
  p.paphase = {1, 2, 2};  // the third is a liquid draw with a liquid return
  p.paret = {1, 2, 1};
  p.pumparounds(3, 3);
  p.run();
  // pumparound 1 returns above stage 3 (to stage 2's vapour), pumparound 2 to stage 2 itself
  EXPECT_EQ(p.vflags, (std::vector<Int>{0, 1, 1, 0, 1, 0}));
  EXPECT_EQ(p.codes, (std::vector<Int>{1, 1, 1, 1, 1, 0}));
}

TEST(Rdnbas, WithoutEfficienciesOrSectionsNoStageHasAModel) {
  Pass p;
  p.fvf = {0.3, 0.3};
  UU_KDXC17.i(kdx::kdxc17::BOTTOM) = 2;
  p.run();
  EXPECT_EQ(p.codes, std::vector<Int>(kRdnbasStages, 0));
  EXPECT_EQ(p.vflags, std::vector<Int>(kRdnbasStages, 0));
}

TEST(Rdnbas, LaterSectionsOverwriteEarlierOnSharedStages) {
  Pass p;
  KDXR_RDR3X6.i(15) = 2;
  p.secval = {0.0, 0.7, 0.7, 0.7, 0.0, 0.0};
  p.s1act = {1, 1, 0};
  p.s1first = {1, 4, 1};
  p.s1last = {3, 5, 6};
  p.s1type = {5, 1, 5};
  p.s1value = {0.55, 0.65, 0.9};
  p.s2act = {1, 1};
  p.s2first = {3, 6};
  p.s2last = {3, 5};  // empty range
  p.fvf = {0.3, 0.0};
  p.run();
  EXPECT_EQ(p.codes, (std::vector<Int>{3, 3, 2, 4, 4, 0}));
  EXPECT_EQ(p.secnum, (std::vector<Int>{1, 1, 1, 2, 2, 0}));
  EXPECT_EQ(p.secval, (std::vector<Real>{0.0, 0.55, 0.55, 0.65, 0.0, 0.0}));
  EXPECT_EQ(p.vflags, (std::vector<Int>{0, 0, 1, 0, 0, 0}));
}

TEST(Rdnbas, PumparoundAndDecanterStatesFollowTheOption) {
  for (Int option : {0, 1}) {
    Pass p;
    p.pumparounds(2, 1);  // one input pumparound and the bottom one
    PXDN_RDR3X4.i(kdx::rdr3x4::BOTTOM_LOOP) = 1;
    PXDN_RDR3X4.i(kdx::rdr3x4::TOP_LOOP) = 1;  // names pumparound 3 behind the bottom one: no such row, nothing marked
    KDXR_RDREA9.i(30) = option;
    KDXR_RDREA9.i(15) = 2;
    for (Int w = 3; w <= 6; ++w) p.pacodes[w - 1] = p.pacodes[8 + w - 1] = 1;
    p.duty[kRdnbasStages - 1] = 2;
    p.log2[kRdnbasStages - 1] = -1;
    p.run();
    const Int bottom = kRdnbasStages + 1 + 1 + 1;  // stages, decanter, input pumparound, bottom pumparound
    EXPECT_EQ(p.duty[kRdnbasStages - 1], 1) << option;
    EXPECT_EQ(p.duty[bottom - 1], 2) << option;
    EXPECT_EQ(p.log2[kRdnbasStages - 1], 0) << option;
    EXPECT_TRUE(on(p.log2[bottom - 1])) << option;
    EXPECT_EQ(p.pacodes[2], option ? 2 : 1) << option;
    EXPECT_EQ(p.duty[kRdnbasStages], option ? 2 : 1) << option;  // decanter with code 1
  }
}

TEST(Rdnbas, SubcooledRefluxPumparoundGetsItsTemperatureWordsFromTheFlagFile) {
  Pass p;
  p.pumparounds(2, 1);
  PXDN_RDR3X4.i(kdx::rdr3x4::TOP_LOOP) = 1;  // no bottom pumparound: the subcooled one is number 2
  KDXR_RDREA9.i(15) = 2;
  for (Int w = 3; w <= 6; ++w) p.pacodes[8 + w - 1] = 1;
  p.pacodes[8 + 6 - 1] = 0;
  p.run();
  EXPECT_EQ(std::vector<Int>(p.pacodes.begin() + 8, p.pacodes.begin() + 16),
            (std::vector<Int>{0, 0, 1, 1, 2, 0, 0, 0}));
}

TEST(Rdnbas, DecanterReturnVaryFreesTheStageLiquidFractions) {
  Pass p;
  p.vary(18, 2);
  p.varyactive.push_back(0);
  p.varytype.push_back(18);
  p.varyloc.push_back(4);
  p.run();
  for (Int e = 3; e <= 4; ++e) EXPECT_EQ(p.lfrac[e - 1], -p.miss) << e;
  for (Int e : {1, 2, 5, 6, 7, 8}) EXPECT_EQ(p.lfrac[e - 1], 1.0) << e;
}

TEST(Rdnbas, ModeTwoLeavesWhatModeOneSet) {
  Pass p;
  UU_KDXEFF.i(2) = -1;
  p.spec(36);
  p.fvf = {0.3, 0.0};
  p.run(1);
  const auto codes = p.codes, flags = p.vflags, own = p.owneq;
  const Int basis = KDXR_RDIBAS.i(1);
  p.feedvary.assign(10, 5);
  p.spec(9);
  p.run(2);
  EXPECT_EQ(p.codes, codes);
  EXPECT_EQ(p.vflags, flags);
  EXPECT_EQ(p.owneq[0], own[0]);
  EXPECT_EQ(p.owneq[1], 1);
  EXPECT_EQ(KDXR_RDIBAS.i(1), basis);
  EXPECT_EQ(p.feedvary, std::vector<Int>(10, 5));
}

// On the three-phase path an end specification holds only where its stream really runs.
TEST(Rdnbas, ThreePhaseEndSpecificationsNeedTheirStreams) {
  Pass p;
  KDXR_RDREA1.i(kdx::words::LNEW3P) = 1;
  KDXR_RDR3X6.i(1) = 1;  // top node
  KDXR_RDR3X6.i(2) = 3;  // receiver of the top liquid: not stage 2 as the lists say
  KDXR_RDR3X6.i(3) = kRdnbasStages;
  KDXR_RDR3X6.i(4) = kRdnbasStages - 1;
  KDXR_RDREA9.i(3) = 1;
  KDXR_RDREA9.i(5) = 1;
  KDXR_RDREA9.i(6) = 1;
  std::vector<Int> uses(10, -1), vstart{1, 2, 3, 4, 5, 6, 8, 8}, vnode{0, 0, 0, 0, 0, 0, 4};
  p.a.uses1 = uses.data();
  p.a.outv_start = vstart.data();
  p.a.outv_node = vnode.data();
  p.lstart = {1, 3, 5, 7, 9, 11, 13, 14};
  p.lnode = {0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 3, 0};  // bottom stage returns all its liquid to 3
  p.lfrac.assign(13, 1.0);
  p.run();
  EXPECT_EQ(KDXR_RDREA9.i(3), 0);  // top liquid does not reach the named receiver
  EXPECT_EQ(KDXR_RDREA9.i(5), 0);  // bottom liquid totally returned, and vapour to the wrong node
  EXPECT_EQ(KDXR_RDREA9.i(6), 0);
}

namespace {

// The first efficiency group is arranged into its tables: a stage list with anchors on stages 2
// and 4 of a column of two components whose efficiencies are unknowns (mode 2) gives every stage
// its anchor, the stages between the anchors their interval, and each anchor one unknown; mode 2
// copies the column's efficiencies back into the list.
TEST(Rdnbas, EfficiencyGroupIsArrangedForTheEfficiencyEquations) {
  Pass p;
  DMS_NCOMP.i(kdx::dmsw::NCOMP) = 2;
  KDXR_RDREA9.i(14) = 2;
  Word n, comp[2];
  n.i = 2, comp[0].i = 1, comp[1].i = 2;
  Int zero = 0, count2 = 2;
  std::vector<Int> st2{4, 2};
  std::vector<Real> val2{0.6, 0.7};
  const size_t cells = 2 * kRdnbasStages;
  std::vector<Int> mode(cells, 7), anchor(cells, 7), interval(cells, 7), ref(cells, 7), counter(kRdnbasStages, 7);
  std::vector<Word> names(2 * cells);
  std::vector<Real> prof(cells, 0.0);
  for (size_t k = 0; k < cells; ++k) prof[k] = 0.5 + 0.01 * Real(k);
  std::vector<Int> iwork(8, 0);
  std::vector<Real> rwork(8, 0.0);
  Word* const g[19] = {reinterpret_cast<Word*>(&zero), nullptr, nullptr, reinterpret_cast<Word*>(&count2),
                       reinterpret_cast<Word*>(st2.data()), reinterpret_cast<Word*>(val2.data()),
                       reinterpret_cast<Word*>(&zero)};
  p.a.col2 = &n, p.a.col4 = comp;
  for (int k = 0; k < 19; ++k) p.a.groups[0][k] = g[k] != nullptr ? g[k] : reinterpret_cast<Word*>(&zero);
  for (int k : {11, 15}) p.a.groups[0][k] = reinterpret_cast<Word*>(&zero);
  p.a.eff12 = prof.data();
  p.a.bk1[0] = mode.data(), p.a.bk1[1] = anchor.data(), p.a.bk1[2] = interval.data(), p.a.bk1[3] = ref.data();
  p.a.bk1pairs = names.data(), p.a.effvary1 = counter.data();
  p.a.iwork = iwork.data(), p.a.rwork = rwork.data();
  p.run(1);
  EXPECT_EQ(counter, (std::vector<Int>{0, 1, 0, 1, 0, 0}));
  for (Int s = 1; s <= kRdnbasStages; ++s)
    for (Int c = 1; c <= 2; ++c) {
      const size_t at = size_t((c - 1) + 2 * (s - 1));
      EXPECT_EQ(mode[at], 2);
      EXPECT_EQ(anchor[at], s < 4 ? 2 : 4) << "stage " << s;
      EXPECT_EQ(interval[at], s == 3 ? 2 : 0) << "stage " << s;
      EXPECT_EQ(ref[at], 1);
    }
  p.run(2);
  EXPECT_EQ(val2, (std::vector<Real>{prof[2 * 3], prof[2 * 1]}));
}

}  // namespace
