// The column state behind the three-phase Newton unknowns: packing and unpacking give back the
// column (component flows, and the totals, fractions and shares that follow from them) under each
// flow transform and form; vanishing phases keep their composition at their floor; draw fractions
// close to one; the transform check; a state that is not laid out fails as not built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/du/records.h"
#include "engine/uu/uu.h"
#include "src/newton3p/values.h"
#include "src/records/records.h"
#include "src/shared/not_built.h"
#include "tests/support/messages.h"
#include "tests/unit/newton3p/flash_state.h"
#include "tests/unit/newton3p/state3.h"
#include "src/records/words.h"
#include "engine/sizing/records.h"

namespace kdx::test {
namespace {

using rd3::Item;
using rd3::K;

class ValuesTest : public ::testing::Test {
 protected:
  void SetUp() override { Column3::clear_records(); }
};

// Every flow transform and both forms: unpacking what was packed gives the column back, and the
// totals, fractions and shares are those of the component flows whatever they held before.
TEST_F(ValuesTest, UnpackingWhatWasPackedGivesTheColumnBack) {
  for (Int code : {0, 1, 2})
    for (bool eo : {false, true}) {
      SCOPED_TRACE("transform " + std::to_string(code) + (eo ? " equation-oriented" : " modular"));
      Column3 c = two_liquids();
      c.sv = eo;
      if (eo) c.nin = 0;  // the stream groups are another service's
      c.build();
      const rd3::Layout lay(c.sh, c.ls);
      Owned o(c);
      const Owned ref(c);
      rd3::ColumnValues val(lay, o.st, settings(code, eo));
      Int status = -1;
      Packed p = pack(lay, val, status);
      ASSERT_EQ(status, 0) << message_text();
      // Scramble what unpacking must derive.
      for (auto* a : {&o.L, &o.V, &o.L1, &o.L2, &o.sh1, &o.sh2, &o.t1, &o.t2, &o.tl, &o.tv, &o.x1, &o.x2, &o.y, &o.xt, &o.lt})
        for (Real& r : *a) r = 7.5;
      for (Real& r : o.l1) r = -3.0;
      const std::vector<Real> x0 = p.x;
      rd3::RD3XTV(lay, val, RVec(p.x.data(), Int(p.x.size())), Int(p.x.size()), status);
      ASSERT_EQ(status, 0) << message_text();
      for (size_t k = 0; k < x0.size(); ++k) EXPECT_NEAR(p.x[k], x0[k], 1e-12 * (1 + std::fabs(x0[k]))) << k;
      const auto same = [](const std::vector<Real>& a, const std::vector<Real>& b, const char* what) {
        for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-10 * (1 + std::fabs(b[k]))) << what << " " << k;
      };
      same(o.l1, ref.l1, "liquid-1 flows"), same(o.l2, ref.l2, "liquid-2 flows"), same(o.v, ref.v, "vapour flows");
      same(o.L, ref.L, "liquid"), same(o.V, ref.V, "vapour"), same(o.L1, ref.L1, "liquid 1"), same(o.L2, ref.L2, "liquid 2");
      same(o.sh1, ref.sh1, "share"), same(o.sh2, ref.sh2, "complement"), same(o.tl, ref.tl, "total liquid");
      same(o.x1, ref.x1, "x1"), same(o.x2, ref.x2, "x2"), same(o.y, ref.y, "y"), same(o.xt, ref.xt, "xt");
      same(o.lt, ref.lt, "total-liquid flows"), same(o.T, ref.T, "T"), same(o.f1, ref.f1, "liquid-1 draws");
      same(o.f2, ref.f2, "liquid-2 draws"), same(o.fv, ref.fv, "vapour draws");
    }
}

// Bounds and step scales: the square root's lower bound is minus the root of the upper one; the
// logarithm's is the log of 1e-30 of the liquid; temperatures keep their box in both forms;
// modular flow steps are missing; a packed value outside its box is brought into it (modular).
TEST_F(ValuesTest, BoundsAndStepsFollowTheTransformAndTheForm) {
  Column3 c = two_liquids();
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  Owned o(c);
  const Real L2 = o.L[1];
  {
    rd3::ColumnValues val(lay, o.st, settings(1, false));
    Int status = -1;
    const Packed p = pack(lay, val, status);
    const Int q = find(p, K::CLQ1, 2, 1);
    EXPECT_DOUBLE_EQ(p.u[size_t(q)], std::sqrt(1000.0 * L2));
    EXPECT_DOUBLE_EQ(p.l[size_t(q)], -std::sqrt(1000.0 * L2));
    EXPECT_DOUBLE_EQ(p.x[size_t(q)], std::sqrt(o.l1[2]));
    EXPECT_EQ(p.s[size_t(q)], kMiss);
    const Int t = find(p, K::TEMP, 2);
    EXPECT_DOUBLE_EQ(p.x[size_t(t)], o.T[1] * 0.01);
    EXPECT_DOUBLE_EQ(p.u[size_t(t)], std::min(1.5 * o.T[1], 1000.0) * 0.01);
    EXPECT_DOUBLE_EQ(p.s[size_t(t)], 5.0 * 0.01);
  }
  {
    rd3::ColumnValues val(lay, o.st, settings(2, true));
    Int status = -1;
    const Packed p = pack(lay, val, status);
    const Int q = find(p, K::CLQ2, 2, 2);
    EXPECT_DOUBLE_EQ(p.l[size_t(q)], std::log(1.0e-30 * L2));
    EXPECT_DOUBLE_EQ(p.s[size_t(q)], std::log(0.5 * L2));
    const Int d = find(p, K::LSD1, 1, 1);
    EXPECT_DOUBLE_EQ(p.s[size_t(d)], 0.1);
  }
  {
    o.f1[0] = 1.3;  // a draw fraction past 1
    rd3::ColumnValues val(lay, o.st, settings(0, false));
    Int status = -1;
    const Packed p = pack(lay, val, status);
    EXPECT_DOUBLE_EQ(p.x[size_t(find(p, K::LSD1, 1, 1))], 1.0);
  }
}

// A liquid whose every component unpacks to zero keeps its composition at its floor, and outside
// equation-oriented form the unknowns are rewritten to stand for the floored flows (the root keeps
// the sign of the entry it replaces). Under the logarithm an entry of 0 is a flow of 1.
TEST_F(ValuesTest, AVanishingLiquidKeepsItsCompositionAtItsFloor) {
  Column3 c = two_liquids();
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  Owned o(c);
  const std::vector<Real> x1 = o.x1;
  const Real s1 = o.sh1[1];
  rd3::ColumnValues val(lay, o.st, settings(1, false));
  Int status = -1;
  Packed p = pack(lay, val, status);
  const Int a = find(p, K::CLQ1, 2, 1), b = find(p, K::CLQ1, 2, 2);
  p.x[size_t(a)] = 0.0, p.x[size_t(b)] = -0.0;
  p.x[size_t(b)] = -1.0e-300;
  rd3::RD3XTV(lay, val, RVec(p.x.data(), Int(p.x.size())), Int(p.x.size()), status);
  const Real floor = std::max(1.0e-8 * s1, 1.0e-33);
  EXPECT_DOUBLE_EQ(o.t1[1], floor);
  for (Int i = 1; i <= 2; ++i) {
    EXPECT_DOUBLE_EQ(o.x1[size_t(2 + i - 1)], x1[size_t(2 + i - 1)]);
    EXPECT_DOUBLE_EQ(o.l1[size_t(2 + i - 1)], floor * x1[size_t(2 + i - 1)]);
  }
  EXPECT_DOUBLE_EQ(p.x[size_t(a)], std::sqrt(floor * x1[2]));
  EXPECT_DOUBLE_EQ(p.x[size_t(b)], -std::sqrt(floor * x1[3]));
  EXPECT_EQ(o.van1[1], 0);  // a stage with two liquids has its flow threshold: not vanished

  Owned g(c);
  rd3::ColumnValues lg(lay, g.st, settings(2, true));
  Packed q = pack(lay, lg, status);
  q.x[size_t(find(q, K::CVAP, 3, 1))] = 0.0;
  rd3::RD3XTV(lay, lg, RVec(q.x.data(), Int(q.x.size())), Int(q.x.size()), status);
  EXPECT_DOUBLE_EQ(g.v[size_t(2 * 2)], 1.0);
}

// Draw fractions outside equation-oriented form: the top item's distillate share follows the
// reflux ratio (R = 4 gives 0.2 and the reflux 0.8 whatever its unknown); given fractions are
// kept; free entries whose unknowns sum to zero share what is left equally.
TEST_F(ValuesTest, DrawFractionsCloseToOne) {
  Column3 c = two_liquids();
  c.cc = 0, c.rea9[3] = 1;
  c.l2[0] = 0;
  c.d1[1] = {{0, 0.25}, {3, Column3::kFree}, {0, Column3::kFree}};
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  Owned o(c);
  KDXR_RDIBAS.i(10) = 0, KDXR_RDRMOL.r(2) = 4.0;
  rd3::ColumnValues val(lay, o.st, settings(0, false));
  Int status = -1;
  Packed p = pack(lay, val, status);
  const Int t1 = find(p, K::LSD1, 1, 1), t2 = find(p, K::LSD1, 1, 2);
  p.x[size_t(t1)] = 0.9, p.x[size_t(t2)] = 0.9;
  const Int m2 = find(p, K::LSD1, 2, 2), m3 = find(p, K::LSD1, 2, 3);
  p.x[size_t(m2)] = 0.0, p.x[size_t(m3)] = 0.0;
  rd3::RD3XTV(lay, val, RVec(p.x.data(), Int(p.x.size())), Int(p.x.size()), status);
  EXPECT_DOUBLE_EQ(o.f1[0], 0.2);
  EXPECT_DOUBLE_EQ(o.f1[1], 0.8);
  EXPECT_DOUBLE_EQ(p.x[size_t(t1)], 0.2);
  EXPECT_DOUBLE_EQ(p.x[size_t(t2)], 0.8);
  const Int a = c.dp1[1];
  EXPECT_DOUBLE_EQ(o.f1[size_t(a - 1)], 0.25);
  EXPECT_DOUBLE_EQ(o.f1[size_t(a)], 0.375);
  EXPECT_DOUBLE_EQ(o.f1[size_t(a + 1)], 0.375);
}

// The transform check (modular form): a vapour fraction past 0.9999 under the square root asks
// for another transform (status 3) without stopping the unpacking; it is off when the run fixed
// its transforms, and never in equation-oriented form.
TEST_F(ValuesTest, ATransformThatNoLongerSuitsTheColumnIsReported) {
  Column3 c = two_liquids();
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  KDXR_RDREA7.r(4) = 1.0, KDXR_RDREA7.r(5) = 0.0, UU_KDXRC2.r(30) = kMiss, UU_KDXRC1.i(uurc1::OUTER) = 5;
  for (bool eo : {false, true}) {
    Owned o(c);
    rd3::ColumnValues val(lay, o.st, settings(1, eo));
    Int status = -1;
    Packed p = pack(lay, val, status);
    p.x[size_t(find(p, K::CVAP, 3, 2))] = 1.0e-4;
    rd3::RD3XTV(lay, val, RVec(p.x.data(), Int(p.x.size())), Int(p.x.size()), status);
    EXPECT_EQ(status, eo ? 0 : 3);
    EXPECT_NEAR(o.y[size_t(2 * 2)], 1.0, 1e-7);
  }
  UU_KDXRC2.r(30) = 0.0;
  Owned o(c);
  rd3::ColumnValues val(lay, o.st, settings(1, false));
  Int status = -1;
  Packed p = pack(lay, val, status);
  p.x[size_t(find(p, K::CVAP, 3, 2))] = 1.0e-4;
  rd3::RD3XTV(lay, val, RVec(p.x.data(), Int(p.x.size())), Int(p.x.size()), status);
  EXPECT_EQ(status, 0);
}

// Without installed values the dispatcher packs the column state the records locate; a column
// whose state is not laid out fails as not built instead of reading nothing as numbers.
TEST_F(ValuesTest, AStateThatIsNotLaidOutFailsAsNotBuilt) {
  Column3 c = two_liquids();
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  rd3::ColumnValues val(lay, rd3::State(), settings(0, false));
  Int status = -1;
  pack(lay, val, status);
  EXPECT_EQ(status, kNotBuilt);
  EXPECT_NE(message_text().find("not laid out"), std::string::npos) << message_text();
}


// The stream-variable form's own arrays for a small column: one feed, three products (the top
// stage's first liquid-1 draw, the whole liquid of the bottom stage, the whole vapour of the top
// stage), owned.
struct StreamFormArrays {
  Int nct, nf = 1, np = 3;
  std::vector<Real> fdtot{10.0}, fdz, fb{10.0}, fh{-2.5e7}, fp{1.2e5}, ft{340.0}, fv{0.09};
  std::vector<Real> pc, pf, ph, pp, pt, pv, phi1, phi2, phiv, phis, pspec, pdrop, fdrop{3000.0};
  // The feed's parts and the stage feed vectors, which unpacking lays the feed onto (stage 2).
  std::vector<Real> vf{0.0}, xf, yf, hl{0.0}, hv{0.0}, ftot, hfeed, slots, work;
  std::vector<Int> sl{2}, sv{2}, noslot, fflash{0};
  explicit StreamFormArrays(Int nctot) : nct(nctot) {
    fdz = {0.7, 0.3};
    fdz.resize(size_t(nct), 0.0);
    xf.assign(size_t(nct), 0.0), yf.assign(size_t(nct), 0.0), work.assign(size_t(2 * nct), 0.0);
    ftot.assign(3, 0.0), hfeed.assign(3, 0.0), slots.assign(size_t(3 * nct), 0.0), noslot.assign(3, 0);
    pc.assign(size_t(nct * np), -1.0);
    for (auto* a : {&pf, &ph, &pp, &pt, &pv, &phi1, &phi2, &phiv, &phis}) a->assign(size_t(np), -1.0);
    pspec.assign(4, 0.0), pdrop.assign(8, 0.0);
  }
  void attach(rd3::State& st) {
    const auto rv = [](std::vector<Real>& v) { return RVec(v.data(), Int(v.size())); };
    st.fdtot = rv(fdtot), st.fdz = RMat(fdz.data(), nct, nf), st.feeds.fb = rv(fb);
    rd3::Streams& s = st.str;
    s.fh = rv(fh), s.fp = rv(fp), s.ft = rv(ft), s.fv = rv(fv), s.fdrop = rv(fdrop);
    s.pc = RMat(pc.data(), nct, np), s.pf = rv(pf), s.ph = rv(ph), s.pp = rv(pp), s.pt = rv(pt), s.pv = rv(pv);
    s.phi1 = rv(phi1), s.phi2 = rv(phi2), s.phiv = rv(phiv), s.phis = rv(phis);
    s.pspec = rv(pspec), s.pdrop = rv(pdrop);
    s.fflash = IVec(fflash.data(), 1), s.work105 = rv(work);
    colstate::FeedArrays& fa = st.feeds;
    fa.vf = rv(vf), fa.hl = rv(hl), fa.hv = rv(hv), fa.ftot = rv(ftot), fa.hfeed = rv(hfeed);
    fa.xf = RMat(xf.data(), nct, nf), fa.yf = RMat(yf.data(), nct, nf), fa.slots = RMat(slots.data(), nct, 3);
    fa.sl = IVec(sl.data(), 1), fa.sv = IVec(sv.data(), 1), fa.noslot = IVec(noslot.data(), 3);
    // The feed split reads the counts from the records.
    TPSR_RDR3X1.i(rdr3x1::NFEED) = nf, TPSR_RD3X1.i(rd3x1::NC) = 2, KDXR_RDNSLD.i(words::NCTOT) = nct;
  }
};

Int nct_of(const StreamFormArrays& a) { return a.nct; }

// The two-liquid column in the stream-variable form with its feed and products (the feed's flash
// an unknown of the system, so no flash runs here).
Column3 stream_form_column(bool extended) {
  Column3 c = two_liquids();
  c.sv = true;
  c.build();
  c.sh.nout = 3, c.sh.sf = extended, c.sh.ff = true;
  c.ls.ostage = {1, 3, 1}, c.ls.okind = {2, 0, 1}, c.ls.oo1 = {0, -2, 0}, c.ls.oo2 = {0, -2, 0}, c.ls.oov = {0, 0, -2};
  return c;
}

// Products take their share of their stage's phases: a draw fraction of liquid 1, the whole of
// both liquids, the whole vapour; component flows add up to the product's flow, which is the
// stage's flows times the shares; pressure and temperature are the stage's. The feed's entries
// are its component flows (or fractions) and flow. Unpacking gives feed and products back, the
// feed's composition normalised to a unit sum and its flow their sum.
TEST_F(ValuesTest, ProductsTakeTheirShareOfTheirStagesPhases) {
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "extended stream form" : "stream form");
    Column3 c = stream_form_column(extended);
    const rd3::Layout lay(c.sh, c.ls);
    Owned o(c);
    StreamFormArrays a(c.sh.nctot);
    a.attach(o.st);
    rd3::ColumnValues val(lay, o.st, settings(0, true));
    Int status = -1;
    Packed p = pack(lay, val, status);
    ASSERT_EQ(status, 0) << message_text();
    const Int nc = 2;
    // By hand: the first liquid-1 draw of stage 1, the bottom stage's two liquids, the top vapour.
    const Real f1 = o.f1[0];
    const Real flow[3] = {f1 * o.L1[0], o.L1[2] + o.L2[2], o.V[0]};
    const auto comp = [&](Int q, Int i) {
      const size_t k = size_t(i - 1);
      if (q == 1) return f1 * o.l1[k];
      if (q == 2) return o.l1[2 * 2 + k] + o.l2[2 * 2 + k];
      return o.v[k];
    };
    const Int stage[3] = {1, 3, 1};
    for (Int q = 1; q <= 3; ++q) {
      SCOPED_TRACE("product " + std::to_string(q));
      EXPECT_NEAR(a.pf[size_t(q - 1)], flow[q - 1], 1e-12);
      Real sum = 0.0;
      for (Int i = 1; i <= nc; ++i) sum += a.pc[size_t((q - 1) * nc + i - 1)];
      EXPECT_NEAR(sum, flow[q - 1], 1e-12);
      std::vector<Real> slot;
      for (size_t k = 0; k < p.items.size(); ++k)
        if (p.items[k].kind == K::STROUT && p.items[k].a == q) slot.push_back(p.x[k]);
      ASSERT_EQ(slot.size(), size_t(extended ? nc + 5 : nc + 3));
      const Real P = o.P[size_t(stage[q - 1] - 1)] / 1.0e5;
      if (extended) {
        EXPECT_NEAR(slot[0], flow[q - 1], 1e-12);
        EXPECT_NEAR(slot[1], o.T[size_t(stage[q - 1] - 1)] * 0.01, 1e-12);
        EXPECT_NEAR(slot[2], P, 1e-12);
        for (Int i = 1; i <= nc; ++i) EXPECT_NEAR(slot[size_t(4 + i)], comp(q, i) / flow[q - 1], 1e-12);
      } else {
        for (Int i = 1; i <= nc; ++i) EXPECT_NEAR(slot[size_t(i - 1)], comp(q, i), 1e-12);
        EXPECT_NEAR(slot[size_t(nc)], flow[q - 1], 1e-12);
        EXPECT_NEAR(slot[size_t(nc + 2)], P, 1e-12);
      }
    }
    EXPECT_NEAR(a.phi1[0], f1, 1e-15);
    EXPECT_EQ(a.phi1[1], 1.0);
    EXPECT_EQ(a.phi2[1], 1.0);
    EXPECT_EQ(a.phiv[2], 1.0);
    // The feed: 10 kmol/s of 70 / 30.
    std::vector<Real> feed;
    for (size_t k = 0; k < p.items.size(); ++k)
      if (p.items[k].kind == K::STRIN) feed.push_back(p.x[k]);
    ASSERT_EQ(feed.size(), size_t(extended ? nc + 5 : nc + 3));
    const std::vector<Real> want = extended ? std::vector<Real>{10.0, feed[1], feed[2], feed[3], feed[4], 0.7, 0.3}
                                            : std::vector<Real>{7.0, 3.0, 10.0, feed[3], feed[4]};
    for (size_t k = 0; k < want.size(); ++k) EXPECT_DOUBLE_EQ(feed[k], want[k]) << k;
    EXPECT_DOUBLE_EQ(feed[extended ? 2 : 4], 1.2);  // the feed's pressure over the scale
    // Twice the feed.
    for (size_t k = 0; k < p.items.size(); ++k) {
      if (p.items[k].kind != K::STRIN) continue;
      const Int b = p.items[k].b;
      if (!extended && b <= nc) p.x[k] *= 2.0;
      if (extended && b == 1) p.x[k] = 20.0;
    }
    std::fill(a.pf.begin(), a.pf.end(), -1.0), std::fill(a.pc.begin(), a.pc.end(), -1.0);
    rd3::RD3XTV(lay, val, RVec(p.x.data(), Int(p.x.size())), Int(p.x.size()), status);
    ASSERT_EQ(status, 0) << message_text();
    EXPECT_NEAR(a.fdz[0], 0.7, 1e-14);
    EXPECT_NEAR(a.fdz[1], 0.3, 1e-14);
    EXPECT_NEAR(a.fdtot[0], 20.0, 1e-12);
    EXPECT_NEAR(a.fb[0], 20.0, 1e-12);
    // The feed, liquid, lies on its stage whole.
    EXPECT_NEAR(a.slots[size_t(nct_of(a)) + 0], 14.0, 1e-12);
    EXPECT_NEAR(a.slots[size_t(nct_of(a)) + 1], 6.0, 1e-12);
    for (Int q = 1; q <= 3; ++q) {
      EXPECT_NEAR(a.pf[size_t(q - 1)], flow[q - 1], 1e-12);
      for (Int i = 1; i <= nc; ++i) EXPECT_NEAR(a.pc[size_t((q - 1) * nc + i - 1)], comp(q, i), 1e-12);
    }
  }
}

// The stage pressures follow the top pressure and the drops the unknowns give: the condenser's
// drop between stages 1 and 2, then a drop per stage; a column drop spreads evenly over the stages
// below the condenser. The top pressure goes to the pressure record too.
TEST_F(ValuesTest, StagePressuresFollowTheTopPressureAndTheDrops) {
  for (bool column_drop : {false, true}) {
    SCOPED_TRACE(column_drop ? "column drop" : "stage drop");
    Column3 c = two_liquids();
    c.nstg = 3, c.sv = true, c.nin = 0;
    c.rea9[10] = 2, c.rea9[11] = 2, c.rea9[column_drop ? 13 : 12] = 2;
    c.build();
    const rd3::Layout lay(c.sh, c.ls);
    ASSERT_TRUE(c.sh.pv[1]);
    Owned o(c);
    const Real miss = kMiss;
    KDXR_KDXDP.r(1) = o.P[0], KDXR_KDXDP.r(2) = miss, KDXR_KDXDP.r(3) = miss, KDXR_KDXDP.r(4) = 4000.0;
    UU_KDXRC1.i(uurc1::NSTGM1) = 2, UU_KDXRC1.i(uurc1::NSTGM2) = 1;
    rd3::ColumnValues val(lay, o.st, settings(0, true));
    Int status = -1;
    Packed p = pack(lay, val, status);
    ASSERT_EQ(status, 0) << message_text();
    // A drop the record does not hold packs as 0.
    EXPECT_EQ(p.x[size_t(find(p, K::PDROP_COND, 0))], 0.0);
    EXPECT_DOUBLE_EQ(p.x[size_t(find(p, K::PRESSURE_1, 0))], o.P[0] / 1.0e5);
    p.x[size_t(find(p, K::PRESSURE_1, 0))] = 1.5;
    p.x[size_t(find(p, K::PDROP_COND, 0))] = 0.1;
    p.x[size_t(find(p, K::PDROP_SC, 0))] = column_drop ? 0.05 : 0.02;
    rd3::RD3XTV(lay, val, RVec(p.x.data(), Int(p.x.size())), Int(p.x.size()), status);
    ASSERT_EQ(status, 0) << message_text();
    EXPECT_NEAR(o.P[0], 1.5e5, 1e-9);
    EXPECT_NEAR(o.P[1], 1.6e5, 1e-9);
    // Below the condenser one stage (stage 3): the column drop whole, or the one stage's drop.
    EXPECT_NEAR(o.P[2], column_drop ? 1.65e5 : 1.62e5, 1e-9);
    EXPECT_NEAR(KDXR_KDXDP.r(1), 1.5e5, 1e-9);
  }
}

// A product's enthalpy is its phases' enthalpies weighted by what it takes: a draw of a stage's
// whole liquid has the flash's liquid enthalpy, and everything the stage holds has the enthalpy
// of the mixture the stage was flashed from (the flash's energy balance).
class StreamFormProducts : public WaterButanolState {};

TEST_F(StreamFormProducts, EnthalpiesAreThoseOfThePhasesTheyTake) {
  dms::clear_messages();
  KDXR_RDREA8.i(rdrea8::EOFORM) = 1;
  UU_KDXRC1.i(uurc1::LEVEL) = 5;
  Column3 c = Column3::plain("one stage", 1, 3);
  c.l2[0] = 1, c.eq2[0] = 1;
  c.d1[0] = {{0, Column3::kFree}}, c.d2[0] = {{0, Column3::kFree}}, c.dv[0] = {{0, Column3::kFree}};
  c.sv = true, c.nin = 0, c.dest1 = {}, c.dest2 = {}, c.fl = {}, c.sg = {}, c.ffac = {}, c.inval = {};
  c.build();
  c.sh.nout = 3;
  c.ls.ostage = {1, 1, 1}, c.ls.okind = {2, -1, 3};
  c.ls.oo1 = {-2, -2, -2}, c.ls.oo2 = {-2, -2, -2}, c.ls.oov = {-2, -2, -2};
  const rd3::Layout lay(c.sh, c.ls);
  Owned o(c);
  const Real F = 100.0;
  o.T[0] = two_.T, o.P[0] = two_.P;
  for (Int i = 0; i < 3; ++i) {
    const size_t k = size_t(i);
    o.l1[k] = F * two_.beta1 * two_.x1[k], o.l2[k] = F * two_.beta2 * two_.x2[k], o.v[k] = F * two_.vf * two_.y[k];
  }
  o.derive();
  o.f1 = {1.0}, o.f2 = {1.0}, o.fv = {1.0};
  o.st.f1 = RVec(o.f1.data(), 1), o.st.f2 = RVec(o.f2.data(), 1), o.st.fv = RVec(o.fv.data(), 1);
  std::vector<Int> idx{1, 2, 3}, kops(12, 0);
  o.st.th.idx = IVec(idx.data(), 3), o.st.th.kops = IVec(kops.data(), 12), o.st.th.kop2 = 1;
  StreamFormArrays a(3);
  a.attach(o.st);
  // Liquid 1 whole, every liquid and the vapour together, liquid 2 whole.
  rd3::ColumnValues val(lay, o.st, settings(0, true));
  Int status = -1;
  pack(lay, val, status);
  ASSERT_EQ(status, 0) << message_text();
  // The two liquids differ enough for a product to show which it took.
  ASSERT_GT(std::fabs(two_.hL1 - two_.hL2), 1.0e-3 * std::fabs(two_.hL1));
  EXPECT_NEAR(a.ph[0], two_.hL1, 1e-6 * std::fabs(two_.hL1));
  EXPECT_NEAR(a.ph[2], two_.hL2, 1e-6 * std::fabs(two_.hL2));
  EXPECT_NEAR(a.pf[1], F, 1e-9);
  EXPECT_NEAR(a.ph[1], two_.h, 1e-6 * std::fabs(two_.h));
}

}  // namespace
}  // namespace kdx::test
