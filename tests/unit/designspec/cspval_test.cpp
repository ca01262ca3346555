// Manipulated variables of the Newton and three-phase paths: a read back leaves the column as it
// was and an apply of the values read leaves it unchanged too; values applied are read back;
// efficiencies, decanter returns, utility rows and the three-phase specification words.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dms/dms.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/designspec/designspec.h"
#include "src/records/records.h"
#include "tests/support/records.h"
#include "src/records/words.h"

namespace kdx {
namespace {

constexpr Int NS = 3, NCP = 2, NPA = 1, ROW = 5;

// A three-stage column with one decanter slot (NSLOT 4), one pumparound and a thermosyphon row.
struct Newton {
  std::vector<Int> cmap{1, 2};
  std::vector<Real> u{0.4, 0.0, 0.6}, w{0.0, 0.1, 0.0}, v{0.0, 1.2, 1.3}, fstg{0.0, 2.0, 0.0}, hfstg{0.0, 1.0, 0.0};
  std::vector<Real> qext{-5e5, 1e3, 6e5, 0.0, 2e4, 0.0}, text{300, 320, 340, 330, 350, 390}, fctot{1.0, 1.0};
  std::vector<Real> qhstr{7e3};
  std::vector<Int> lstage{2}, vstage{0};
  std::vector<Real> vfrac{0.0}, fweight{1.0}, hl{1.0}, hv{1.0}, xf{0.5, 0.5}, yf{0.5, 0.5};
  std::vector<Word> nofeed;
  std::vector<Real> fcstg{1.0, 1.0}, feedf{2.0};
  std::vector<Real> eff1{0.5, 0.5, 0.5, 0.5, 0.7, 0.7}, eff2{0.4, 0.4, 0.4, 0.4, 0.4, 0.4};
  // Decanter 1 (entry 4 of the pointer list): not returned, then two return fractions; the
  // reference split covers the decanter's whole list.
  std::vector<Int> dl1ptr{1, 1, 1, 1, 4}, dl2ptr{1, 1, 1, 1, 4};
  std::vector<Real> dl1ret{0.2, 0.5, 0.3}, dl2ret{0.0, 1.0, 0.0}, dl1ref{0.0, 0.625, 0.375}, dl2ref{0.0, 1.0, 0.0};
  std::vector<Real> utltab;
  std::vector<Int> decmap{4, 4, 4};
  std::vector<Real> qloss{10.0, 0.0, 20.0}, uratio{0.0, 0.0, 0.3}, wratio{0.0, 0.05, 0.0}, feedg{2.0};
  Newton() {
    nofeed.assign(NS, Word{});
    set_flag(nofeed[0], true);
    set_flag(nofeed[2], true);
    utltab = {0.02, 2e4, 0.1, 350.0, 5.0, 0.03, 0.0, 0.2, 390.0, 8.0};
  }
};

struct List {
  std::vector<Int> type, index, hpos, stg1, stg2, comp, actv;
  std::vector<Real> value, lo, up, save, prev, prv2;
  void add(Int t, Int j, Int s1 = 0, Int s2 = 0, std::vector<Int> comps = {}) {
    type.push_back(t);
    index.push_back(t >= 53 && t <= 55 ? static_cast<Int>(comps.size()) : j);
    hpos.push_back(t == 4 ? 2 : 0);
    stg1.push_back(s1);
    stg2.push_back(s2);
    comps.resize(NCP, 0);
    comp.insert(comp.end(), comps.begin(), comps.end());
    actv.push_back(1);
    value.push_back(DMS_RGLOB.r(dmsw::RMISS));
    lo.push_back(-1e30);
    up.push_back(1e30);
    save.push_back(0.0);
    prev.push_back(DMS_RGLOB.r(dmsw::RMISS));
    prv2.push_back(DMS_RGLOB.r(dmsw::RMISS));
  }
};

void cspval(Int mode, Newton& c, List& l) {
  Int nv = static_cast<Int>(l.type.size()), ns = NS, nc = NCP, nmati = 1, zero = 0, npos = NCP;
  std::vector<Int> pv(1, 0);
  CSPVAL(mode, nv, ns, nc, nmati, zero, c.cmap.data(), c.u.data(), c.w.data(), c.v.data(), c.fstg.data(),
         c.hfstg.data(), c.qext.data(), c.text.data(), c.fctot.data(), c.qhstr.data(), l.value.data(), l.type.data(),
         l.index.data(), l.hpos.data(), c.lstage.data(), c.vstage.data(), c.vfrac.data(), c.fweight.data(),
         c.hl.data(), c.hv.data(), c.xf.data(), c.yf.data(), c.nofeed.data(), c.fcstg.data(), c.feedf.data(),
         l.stg1.data(), l.stg2.data(), l.comp.data(), c.eff1.data(), c.eff2.data(), c.dl1ptr.data(), zero,
         c.dl1ret.data(), c.dl2ptr.data(), zero, c.dl2ret.data(), c.dl1ref.data(), c.dl2ref.data(), pv.data(),
         pv.data(), zero, zero, pv.data(), pv.data(), pv.data(), c.utltab.data(), l.prev.data(), l.up.data(),
         l.lo.data(), l.save.data(), l.prv2.data(), c.decmap.data(), zero, zero, zero, zero, npos, c.qloss.data(),
         c.uratio.data(), c.wratio.data(), c.feedg.data(), l.actv.data());
}

class NewtonVariables : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(Int(1) << 12);
    test::reset_records();
    TPSR_RD3X1.i(rd3x1::NSTGD) = NS + 1;
    TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) = NPA;
    TPSR_RDR3X1.i(rdr3x1::PAREAL) = ROW;
    auto& c4 = KDXR_KDXRC4;
    for (int k = 1; k <= 12; ++k) c4.r(k) = 0.5 * k;
    c4.r(kdxrc4::RDV) = 0.0;  // a liquid distillate only
    c4.r(kdxrc4::Q1) = -5e5 - 10.0;
    c4.r(kdxrc4::QN) = 6e5 - 20.0;
    c4.r(10) = 300.0;
    for (int k = 1; k <= 14; ++k) KDXR_RDRBAS.r(k) = 10.0 * k;
  }
  Newton col;
  // Every kind of variable the two-phase Newton path can carry.
  List every() {
    List l;
    for (Int t : {1, 2, 3, 4, 5, 6, 9, 12, 13, 14, 15, 28, 36, 47, 48, 50, 56, 59, 60, 63, 64}) {
      const Int j = t == 2 ? 2 : t == 4 ? 2 : t == 56 || t == 59 || t == 60 ? 1 : 3;
      l.add(t, j);
    }
    l.add(53, 0, 1, 2);
    l.add(18, 2);
    return l;
  }
};

TEST_F(NewtonVariables, ApplyingWhatWasReadBackChangesNothing) {
  List l = every();
  cspval(3, col, l);
  EXPECT_EQ(l.value[0], 0.6);           // liquid draw of stage 3
  EXPECT_EQ(l.value[4], 1e-5);          // the distillate vapour fraction, clamped ...
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::RDV), 1e-5);    // ... in the column's word too
  EXPECT_EQ(l.value[3], 1e3);           // the heat stream on stage 2 read from the stage duty
  EXPECT_EQ(col.qhstr[0], 1e3);         // becomes that duty
  EXPECT_EQ(l.value[13], 390.0);        // thermosyphon temperature, the row after the pumparounds
  EXPECT_EQ(l.value[l.value.size() - 1], 0.8);  // decanter returns
  EXPECT_EQ(l.value[l.value.size() - 2], 0.5);  // efficiency of the first component, stage 1
  const Newton before = col;
  const auto c4 = KDXR_KDXRC4;
  const auto rb = KDXR_RDRBAS;
  cspval(2, col, l);
  EXPECT_EQ(col.u, before.u);
  EXPECT_EQ(col.w, before.w);
  EXPECT_EQ(col.v[2], KDXR_KDXRC4.r(kdxrc4::VN));
  EXPECT_EQ(col.qext, before.qext);
  EXPECT_EQ(col.text, before.text);
  EXPECT_EQ(col.utltab, before.utltab);
  EXPECT_EQ(col.uratio, before.uratio);
  EXPECT_EQ(col.eff1, before.eff1);
  EXPECT_EQ(col.qhstr, before.qhstr);
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(col.dl1ret[k], before.dl1ret[k], 1e-15) << k;
  for (int k = 1; k <= 12; ++k) {
    if (k != 5) {
      EXPECT_EQ(KDXR_KDXRC4.r(k), c4.r(k)) << k;
    }
  }
  for (int k = 1; k <= 14; ++k) EXPECT_EQ(KDXR_RDRBAS.r(k), rb.r(k)) << k;
}

TEST_F(NewtonVariables, AppliedValuesAreReadBack) {
  List l;
  l.add(12, 0);
  l.add(59, 1);
  l.add(47, 0);
  l.add(63, 3);
  l.add(16, 0);
  l.value = {-4e5, 3e4, 380.0, 0.6, 4.0};
  cspval(2, col, l);
  EXPECT_EQ(col.qext[0], -4e5 + 10.0);
  EXPECT_EQ(col.qext[4], 3e4);            // the pumparound's duty slot after the stage slots
  EXPECT_EQ(col.text[5], 380.0);          // the thermosyphon temperature slot
  EXPECT_DOUBLE_EQ(col.u[2], 0.6 * 0.6 / 0.3);  // the draw scales with its ratio
  EXPECT_DOUBLE_EQ(KDXR_KDXRC4.r(kdxrc4::B), 3.5 * 4.0 / 6.0);
  const std::vector<Real> applied = l.value;
  l.value.assign(l.value.size(), 0.0);
  cspval(3, col, l);
  EXPECT_EQ(l.value, applied);
}

TEST_F(NewtonVariables, RatiosFromZeroKeepTheFlowTheyGovern) {
  KDXR_KDXRC4.r(kdxrc4::DF) = 0.0;
  const Real d = KDXR_KDXRC4.r(kdxrc4::D);
  List l;
  l.add(63, 2);  // stage 2 has no liquid draw ratio yet
  l.add(15, 0);
  l.value = {0.2, 0.4};
  cspval(2, col, l);
  EXPECT_EQ(col.u[1], 0.0);
  EXPECT_EQ(col.uratio[1], 0.2);
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::D), d);
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::DF), 0.4);
}

TEST_F(NewtonVariables, EfficiencyWithoutComponentsSetsTheWholeRange) {
  List l;
  l.add(53, 0, 2, 3);
  l.add(55, 0, 1, 1, {2});
  l.add(54, 0, 3, 2);  // an empty range
  l.value = {0.9, 0.1, 0.3};
  cspval(2, col, l);
  EXPECT_EQ(col.eff1, (std::vector<Real>{0.5, 0.5, 0.9, 0.9, 0.9, 0.9}));
  EXPECT_EQ(col.eff2, (std::vector<Real>{0.4, 0.1, 0.4, 0.4, 0.4, 0.4}));
}

TEST_F(NewtonVariables, FullyReturnedDecanterLiquidTakesTheReferenceSplit) {
  List l;
  l.add(18, 1);
  l.value = {1.0};
  cspval(2, col, l);
  EXPECT_EQ(col.dl1ret, (std::vector<Real>{0.0, 0.625, 0.375}));
}

TEST_F(NewtonVariables, ThreePhaseColumnsKeepTheirSpecificationsApart) {
  PXDN_RDR3X4.set(1, true);
  PXDN_RDR3X4.set(4, true);
  KDXR_RDRMOL.r(9) = 1.0;
  List l;
  l.add(13, 0);
  l.add(6, 0);
  l.value = {7e5, 3.0};
  cspval(2, col, l);
  EXPECT_EQ(KDXR_RDRMOL.r(9), 7e5);
  EXPECT_EQ(KDXR_RDRMOL.r(2), 3.0);
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::RR), 1.0);  // the two-phase words untouched
  // The bottom-stage duty lives in the slot after the pumparounds.
  EXPECT_EQ(col.qext[5], 7e5 + 20.0);
  EXPECT_EQ(col.qext[2], 6e5);
}

TEST_F(NewtonVariables, StartValuesKeepARestoredValueBeyondAOneSidedBound) {
  List l;
  l.add(6, 0);
  l.add(6, 0);
  l.lo[0] = 3.0;                   // no upper bound: a value below the lower one still stands
  l.up[0] = DMS_RGLOB.r(dmsw::RMISS);
  l.lo[1] = 3.0, l.up[1] = 9.0;    // both bounds: it is dropped
  std::vector<Int> pvtype{6, 6}, pvindx{0, 0}, zero(4, 0);
  l.value = {2.0, 2.5};
  l.save = {1.0, 1.0};
  Int nv = 2, ns = NS, nc = NCP, nmati = 1, z = 0, npv = 2, npos = NCP, one = 1;
  CSPVAL(one, nv, ns, nc, nmati, z, col.cmap.data(), col.u.data(), col.w.data(), col.v.data(), col.fstg.data(),
         col.hfstg.data(), col.qext.data(), col.text.data(), col.fctot.data(), col.qhstr.data(), l.value.data(),
         l.type.data(), l.index.data(), l.hpos.data(), col.lstage.data(), col.vstage.data(), col.vfrac.data(),
         col.fweight.data(), col.hl.data(), col.hv.data(), col.xf.data(), col.yf.data(), col.nofeed.data(),
         col.fcstg.data(), col.feedf.data(), l.stg1.data(), l.stg2.data(), l.comp.data(), col.eff1.data(),
         col.eff2.data(), col.dl1ptr.data(), z, col.dl1ret.data(), col.dl2ptr.data(), z, col.dl2ret.data(),
         col.dl1ref.data(), col.dl2ref.data(), pvtype.data(), pvindx.data(), npv, z, zero.data(), zero.data(),
         zero.data(), col.utltab.data(), l.prev.data(), l.up.data(), l.lo.data(), l.save.data(), l.prv2.data(),
         col.decmap.data(), z, z, z, z, npos, col.qloss.data(), col.uratio.data(), col.wratio.data(),
         col.feedg.data(), l.actv.data());
  EXPECT_EQ(l.value[0], 2.0);
  EXPECT_EQ(l.prev[1], -DMS_RGLOB.r(dmsw::RMISS));
  EXPECT_EQ(l.value[1], KDXR_KDXRC4.r(kdxrc4::RR));  // read from the column instead
  EXPECT_EQ(KDXR_KDXRC4.r(kdxrc4::RR), 2.0);          // the first, applied
}

}  // namespace
}  // namespace kdx
