// The energy-balance sub-solve of the three-phase Newton start. A three-stage column with two
// liquids whose flows are known (feeds and duties follow from them) is started from wrong flows:
// the sub-solve must give the known flows back, with the column's material and energy balances
// closed; so must a divided sump whose net flow is many times the draws it starts from. Every Jacobian entry of the system against central differences of its residuals, for
// a table of columns (condenser kinds, column and product specifications in all bases,
// pumparounds, a decanter, a divided sump, free water, salts); counts, names, pattern and order
// agree. A system that is not square, a divided sump without a draw between its halves and a
// solve that cannot reach its tolerance end with a failure, never silently.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <algorithm>
#include <tuple>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/numerics/records.h"
#include "engine/pxdn/records.h"
#include "engine/rt/rt.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/records.h"
#include "src/shared/column_state.h"
#include "src/shared/rvflow.h"
#include "src/threephase/ebsys.h"
#include "tests/support/messages.h"
#include "tests/support/records.h"
#include "tests/support/weights.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"

namespace kdx::test {
namespace {

constexpr Real kEb3Miss = 1.0e35;
constexpr Int kEb3Nc = 2;

// One item: its phases, its draw lists (destinations; the first entry is the product, 0), given
// values (kEb3Miss: free), the known flows and fractions, enthalpies and specifications.
struct Eb3Item {
  bool a = true, b = true, v = true;
  std::vector<Int> d1, d2, dv;
  std::vector<Real> g1, g2, gv;
  std::vector<Real> f1, f2, fv;  // known fractions
  Real L1 = 0, L2 = 0, V = 0;
  Real h1 = 0, h2 = 0, hv = 0, feed = 0, hfeed = 0, q = 0;
  Int ebf = 1, c1 = -1, c2 = -1, cl = -1, cv = -1, b1 = 0, b2 = 0, bl = 0, bv = 0;
  Real p1 = 0, p2 = 0, pl = 0, pv = 0;
  bool salt = false, saltl1 = true, saltprop = true;
  Real sflow = 0, hs = 0;
};

struct Eb3Col {
  Int nstg = 3, nsd = 3, npa = 0;
  std::vector<Eb3Item> it;
  std::vector<Int> dp1, dd1, dp2, dd2, dpv, ddv, ip1, is1, ie1, ip2, is2, ie2, ipv, isv, iev;
  std::vector<Int> pl1, pl2, pv, ebf, c1, c2, cl, cv, b1, b2, bl, bv, salt, saltl1, saltprop, comps;
  std::vector<Int> pakind, paact, patab;
  std::vector<Real> fr1, g1, fr2, g2, frv, gv, T, x1, x2, xt, y, l1, l2, lt, v, L1, L2, L, V, f1, f2, beta;
  std::vector<Real> h1, h2, hv, feed, hfeed, q, p1, p2, pl, pvv, p1f, p2f, plf, pvf, sflow, hs, sflows, pareal;
  EbSystem s;

  // The known column: liquids down, vapour up; vapour distillate off stage 1 (all of it), both
  // liquids refluxed whole; the bottom liquids leave; feed on stage 2.
  static Eb3Col known() {
    Eb3Col c;
    c.it.resize(3);
    Eb3Item& t = c.it[0];
    t.d1 = {0, 2}, t.d2 = {0, 2}, t.dv = {0};
    t.f1 = {0, 1}, t.f2 = {0, 1}, t.fv = {1};
    t.L1 = 6, t.L2 = 2, t.V = 5, t.c1 = 0, t.c2 = 0;
    Eb3Item& m = c.it[1];
    m.d1 = {0, 3}, m.d2 = {0, 3}, m.dv = {0, 1};
    m.f1 = {0, 1}, m.f2 = {0, 1}, m.fv = {0, 1};
    m.L1 = 7, m.L2 = 2.5, m.V = 13, m.c1 = 0, m.c2 = 0, m.cv = 0;
    Eb3Item& b = c.it[2];
    b.d1 = {0}, b.d2 = {0}, b.dv = {0, 2};
    b.f1 = {1}, b.f2 = {1}, b.fv = {0, 1};
    b.L1 = 3, b.L2 = 1, b.V = 5.5, b.cv = 0;
    for (size_t k = 0; k < 3; ++k) {
      const Real n = Real(k + 1);
      c.it[k].h1 = -20.0 + n, c.it[k].h2 = -25.0 + 2 * n, c.it[k].hv = 15.0 + 3 * n;
    }
    c.close(1, -5.0);
    return c;
  }

  // The known column under a total condenser with both liquids decanted: 5/13 of each liquid
  // leaves as distillate, whose rate is given; the reboiler duty is free (no energy balance on
  // the last stage). The split fractions are unknowns of the solve.
  static Eb3Col with_distillate() {
    Eb3Col c = known();
    Eb3Item& t = c.it[0];
    const Real a = 5.0 / 13.0;
    t.f1 = {a, 1 - a}, t.f2 = {a, 1 - a}, t.fv = {1};
    t.L1 = 9.75, t.L2 = 3.25, t.V = 0, t.c1 = -1, t.c2 = -1, t.cl = 0;
    c.it[2].ebf = 0;
    c.close(1, -5.0);
    return c;
  }

  // Feeds from the known flows and fractions; feed enthalpy hf per mole on item `fed`, the other
  // items' duties from their energy balances.
  void close(size_t fed, Real hf) {
    const size_t n = it.size();
    std::vector<Real> in(n, 0.0), hin(n, 0.0);
    for (size_t m = 0; m < n; ++m) {
      const Eb3Item& i = it[m];
      const auto go = [&](bool has, const std::vector<Int>& d, const std::vector<Real>& f, Real flow, Real h) {
        if (!has) return;
        for (size_t e = 0; e < d.size(); ++e)
          if (d[e] > 0 && e < f.size()) in[size_t(d[e] - 1)] += f[e] * flow, hin[size_t(d[e] - 1)] += f[e] * flow * h;
      };
      go(i.a, i.d1, i.f1, i.L1, i.h1);
      go(i.b, i.d2, i.f2, i.L2, i.h2);
      go(i.v, i.dv, i.fv, i.V, i.hv);
    }
    for (size_t m = 0; m < n; ++m) {
      Eb3Item& i = it[m];
      const Real out = (i.a ? i.L1 : 0) + (i.b ? i.L2 : 0) + (i.v ? i.V : 0);
      const Real hout = (i.a ? i.L1 * i.h1 : 0) + (i.b ? i.L2 * i.h2 : 0) + (i.v ? i.V * i.hv : 0);
      i.feed = out - in[m];
      i.hfeed = m == fed ? i.feed * hf : 0.0;
      i.q = hout - hin[m] - i.hfeed;
    }
  }

  // The arrays and records of the column.
  void build() {
    const Int nit = Int(it.size());
    for (auto* a : {&dp1, &dd1, &dp2, &dd2, &dpv, &ddv, &ip1, &is1, &ie1, &ip2, &is2, &ie2, &ipv, &isv, &iev, &pl1,
                    &pl2, &pv, &ebf, &c1, &c2, &cl, &cv, &b1, &b2, &bl, &bv, &salt, &saltl1, &saltprop})
      a->clear();
    for (auto* a : {&fr1, &g1, &fr2, &g2, &frv, &gv, &T, &L1, &L2, &L, &V, &f1, &f2, &beta, &h1, &h2, &hv, &feed,
                    &hfeed, &q, &p1, &p2, &pl, &pvv, &p1f, &p2f, &plf, &pvf, &sflow, &hs})
      a->clear();
    const auto lists = [&](std::vector<Int>& dp, std::vector<Int>& dd, std::vector<Real>& fr, std::vector<Real>& g,
                           auto dst, auto fk, auto gk) {
      dp.push_back(1);
      for (const Eb3Item& i : it) {
        const std::vector<Int>& d = dst(i);
        for (size_t e = 0; e < d.size(); ++e) {
          dd.push_back(d[e]);
          fr.push_back(e < fk(i).size() ? fk(i)[e] : 0.5);
          g.push_back(e < gk(i).size() ? gk(i)[e] : kEb3Miss);
        }
        dp.push_back(Int(dd.size()) + 1);
      }
    };
    lists(dp1, dd1, fr1, g1, [](const Eb3Item& i) -> const std::vector<Int>& { return i.d1; },
          [](const Eb3Item& i) -> const std::vector<Real>& { return i.f1; },
          [](const Eb3Item& i) -> const std::vector<Real>& { return i.g1; });
    lists(dp2, dd2, fr2, g2, [](const Eb3Item& i) -> const std::vector<Int>& { return i.d2; },
          [](const Eb3Item& i) -> const std::vector<Real>& { return i.f2; },
          [](const Eb3Item& i) -> const std::vector<Real>& { return i.g2; });
    lists(dpv, ddv, frv, gv, [](const Eb3Item& i) -> const std::vector<Int>& { return i.dv; },
          [](const Eb3Item& i) -> const std::vector<Real>& { return i.fv; },
          [](const Eb3Item& i) -> const std::vector<Real>& { return i.gv; });
    // Connections: every entry with a destination, listed under the item it enters.
    const auto inflows = [&](const std::vector<Int>& dp, const std::vector<Int>& dd, std::vector<Int>& ip,
                             std::vector<Int>& is, std::vector<Int>& ie) {
      ip.push_back(1);
      for (Int m = 1; m <= nit; ++m) {
        for (Int src = 1; src <= nit; ++src)
          for (Int e = dp[size_t(src - 1)]; e < dp[size_t(src)]; ++e)
            if (dd[size_t(e - 1)] == m) is.push_back(src), ie.push_back(e);
        ip.push_back(Int(is.size()) + 1);
      }
      if (is.empty()) is.push_back(0), ie.push_back(0);  // views need storage
    };
    inflows(dp1, dd1, ip1, is1, ie1);
    inflows(dp2, dd2, ip2, is2, ie2);
    inflows(dpv, ddv, ipv, isv, iev);
    for (auto* a : {&dd1, &dd2, &ddv}) if (a->empty()) a->push_back(0);
    for (auto* a : {&fr1, &fr2, &frv, &g1, &g2, &gv}) if (a->empty()) a->push_back(0.0);
    for (const Eb3Item& i : it) {
      pl1.push_back(i.a), pl2.push_back(i.b), pv.push_back(i.v), ebf.push_back(i.ebf);
      c1.push_back(i.c1), c2.push_back(i.c2), cl.push_back(i.cl), cv.push_back(i.cv);
      b1.push_back(i.b1), b2.push_back(i.b2), bl.push_back(i.bl), bv.push_back(i.bv);
      p1.push_back(i.p1), p2.push_back(i.p2), pl.push_back(i.pl), pvv.push_back(i.pv);
      salt.push_back(i.salt), saltl1.push_back(i.saltl1), saltprop.push_back(i.saltprop);
      sflow.push_back(i.sflow), hs.push_back(i.hs);
      L1.push_back(i.a ? i.L1 : 0), L2.push_back(i.b ? i.L2 : 0), V.push_back(i.v ? i.V : 0);
      L.push_back(L1.back() + L2.back());
      f1.push_back(L.back() > 0 ? L1.back() / L.back() : 1.0), f2.push_back(1.0 - f1.back());
      beta.push_back(f1.back());
      h1.push_back(i.h1), h2.push_back(i.h2), hv.push_back(i.hv);
      feed.push_back(i.feed), hfeed.push_back(i.hfeed), q.push_back(i.q);
      T.push_back(350.0);
    }
    for (auto* a : {&p1f, &p2f, &plf, &pvf}) a->assign(size_t(nit), -1.0);
    const size_t nm = size_t(kEb3Nc * nit);
    x1.assign(nm, 0.0), x2 = x1, xt = x1, y = x1;
    for (auto* a : {&l1, &l2, &lt, &v}) a->assign(nm, -1.0);
    for (Int m = 1; m <= nit; ++m) {
      const size_t k = size_t((m - 1) * kEb3Nc);
      x1[k] = 0.9 - 0.1 * Real(m), x1[k + 1] = 1.0 - x1[k];
      x2[k] = 0.05 * Real(m), x2[k + 1] = 1.0 - x2[k];
      y[k] = 0.6 - 0.05 * Real(m), y[k + 1] = 1.0 - y[k];
      xt[k] = f1[size_t(m - 1)] * x1[k] + f2[size_t(m - 1)] * x2[k], xt[k + 1] = 1.0 - xt[k];
    }
    comps = {1, 2, 3};
    sflows.assign(size_t(nit), 0.0);
    for (Int m = 1; m <= nit; ++m) sflows[size_t(m - 1)] = sflow[size_t(m - 1)];
    if (patab.empty()) patab.assign(6, 0), pareal.assign(3, 0.0), pakind.assign(1, 0), paact.assign(1, 0);
    const auto iv = [](std::vector<Int>& a) { return IVec(a.data(), Int(a.size())); };
    const auto rv = [](std::vector<Real>& a) { return RVec(a.data(), Int(a.size())); };
    const auto rm = [&](std::vector<Real>& a) { return RMat(a.data(), kEb3Nc, nit); };
    s = EbSystem{};
    s.ip1 = iv(ip1), s.is1 = iv(is1), s.ie1 = iv(ie1), s.ip2 = iv(ip2), s.is2 = iv(is2), s.ie2 = iv(ie2);
    s.ipv = iv(ipv), s.isv = iv(isv), s.iev = iv(iev);
    s.dp1 = iv(dp1), s.dd1 = iv(dd1), s.fr1 = rv(fr1), s.g1 = rv(g1);
    s.dp2 = iv(dp2), s.dd2 = iv(dd2), s.fr2 = rv(fr2), s.g2 = rv(g2);
    s.dpv = iv(dpv), s.ddv = iv(ddv), s.frv = rv(frv), s.gv = rv(gv);
    s.T = rv(T), s.x1 = rm(x1), s.x2 = rm(x2), s.xt = rm(xt), s.y = rm(y);
    s.l1 = rm(l1), s.l2 = rm(l2), s.lt = rm(lt), s.v = rm(v);
    s.L1 = rv(L1), s.L2 = rv(L2), s.L = rv(L), s.V = rv(V), s.f1 = rv(f1), s.f2 = rv(f2), s.beta = rv(beta);
    s.h1 = rv(h1), s.h2 = rv(h2), s.hv = rv(hv), s.feed = rv(feed), s.hfeed = rv(hfeed), s.q = rv(q);
    s.pl1 = iv(pl1), s.pl2 = iv(pl2), s.pv = iv(pv), s.ebf = iv(ebf);
    s.c1 = iv(c1), s.c2 = iv(c2), s.cl = iv(cl), s.cv = iv(cv), s.b1 = iv(b1), s.b2 = iv(b2), s.bl = iv(bl), s.bv = iv(bv);
    s.p1 = rv(p1), s.p2 = rv(p2), s.pl = rv(pl), s.pvv = rv(pvv);
    s.p1f = rv(p1f), s.p2f = rv(p2f), s.plf = rv(plf), s.pvf = rv(pvf);
    s.salt = iv(salt), s.saltl1 = iv(saltl1), s.saltprop = iv(saltprop), s.sflow = rv(sflow), s.hs = rv(hs);
    s.sflows = RMat(sflows.data(), 1, nit), s.comps = iv(comps);
    s.pakind = iv(pakind), s.paact = iv(paact), s.patab = IMat(patab.data(), 6, Int(pakind.size()));
    s.pareal = RMat(pareal.data(), 3, Int(pakind.size()));
    TPSR_RD3X1.i(rd3x1::NC) = kEb3Nc, TPSR_RD3X1.i(rd3x1::NSTG) = nstg, TPSR_RD3X1.i(rd3x1::NSTGD) = nsd;
    TPSR_RD3X1.i(rd3x1::NENTRY) = nit, TPSR_RDR3X1.i(rdr3x1::NPA) = npa;
  }
};

struct Eb3 : ::testing::Test {
  void SetUp() override {
    dms::reset(1 << 12);
    dms::clear_messages();
    reset_records();
    set_weights({18.0, 74.1, 58.4}, {0.018, 0.092, 0.027});
    UU_KDXRC7.r(2) = 1.0e-10;
    UU_KDXRC1.i(uurc1::LEVEL) = 5;
    KDXR_KDXRC5.r(kdxrc5::FTOT) = 10.0;  // flow reference
    DU_RDREA4.r(4) = 100.0;   // energy scale
    PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) = 1;     // two liquids
    KDXR_RDR3X6.i(1) = 1, KDXR_RDR3X6.i(2) = 2, KDXR_RDR3X6.i(3) = 3, KDXR_RDR3X6.i(4) = 2;
    KDXR_RDREA6.i(rdrea6::KTOP) = 1;     // vapour distillate
    rt::close_all();
    rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
  }
  void TearDown() override { rt::close_all(); }
  static std::string history_text() {
    std::string h;
    for (const auto& l : rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY))) h += l + "\n";
    return h;
  }
};

TEST_F(Eb3, TheKnownFlowsComeBackFromAWrongStart) {
  for (const bool distillate : {false, true}) {
  SCOPED_TRACE(distillate ? "total condenser, distillate given" : "vapour distillate, duties given");
  SetUp();
  Eb3Col c = distillate ? Eb3Col::with_distillate() : Eb3Col::known();
  c.build();
  if (distillate) KDXR_RDREA6.i(rdrea6::KTOP) = 0, KDXR_RDREA9.i(1) = 1, KDXR_RDRMOL.r(6) = 5.0;
  // A wrong start: every flow off by a third, the liquid split kept.
  for (size_t m = 0; m < 3; ++m) c.L[m] *= 1.35, c.V[m] *= 0.7;
  const EbOutcome out = EB3SLV(c.s, false);
  ASSERT_EQ(out.status, 0) << message_text() << history_text();
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_EQ(out.nvar, 24);
  EXPECT_LE(out.error, 1e-10);
  for (size_t m = 0; m < 3; ++m) {
    SCOPED_TRACE("stage " + std::to_string(m + 1));
    EXPECT_NEAR(c.L1[m], c.it[m].L1, 1e-8);
    EXPECT_NEAR(c.L2[m], c.it[m].L2, 1e-8);
    EXPECT_NEAR(c.V[m], c.it[m].V, 1e-8);
    EXPECT_NEAR(c.L[m], c.L1[m] + c.L2[m], 1e-12);
    for (Int k = 0; k < kEb3Nc; ++k) {
      const size_t q = m * kEb3Nc + size_t(k);
      EXPECT_NEAR(c.l1[q], c.x1[q] * c.L1[m], 1e-12);
      EXPECT_NEAR(c.l2[q], c.x2[q] * c.L2[m], 1e-12);
      EXPECT_NEAR(c.v[q], c.y[q] * c.V[m], 1e-12);
      EXPECT_NEAR(c.lt[q], c.xt[q] * c.L[m], 1e-12);
    }
  }
  // The column as a whole: feed = distillate + bottoms; feed enthalpy + duties = products'.
  const Real D = distillate ? c.plf[0] : c.pvf[0], B = c.plf[2];
  EXPECT_NEAR(D, 5.0, 1e-8);
  EXPECT_NEAR(B, 4.0, 1e-8);
  EXPECT_NEAR(c.p1f[2] + c.p2f[2], B, 1e-12);
  Real feed = 0, heat = 0;
  for (size_t m = 0; m < 3; ++m) feed += c.feed[m], heat += c.hfeed[m] + c.q[m];
  EXPECT_NEAR(feed, D + B, 1e-8);
  const Real hd = distillate ? c.p1f[0] * c.h1[0] + c.p2f[0] * c.h2[0] : D * c.hv[0];
  EXPECT_NEAR(heat, hd + c.p1f[2] * c.h1[2] + c.p2f[2] * c.h2[2], 1e-7);
  // Both liquids of the condenser split alike; each stage keeps its liquid split.
  if (distillate) {
    EXPECT_NEAR(c.fr1[0], c.fr2[0], 1e-12);
    EXPECT_NEAR(c.fr1[0], 5.0 / 13.0, 1e-10);
  }
  for (size_t m = 0; m < 3; ++m) EXPECT_NEAR(c.L1[m] / c.L[m], c.beta[m], 1e-10);
  for (int w : {1, 2, 6}) EXPECT_EQ(KDXR_RDREA3.i(w), 0);
  }
}

// A pumparound of given flow drawn from stage 2's first liquid and returned, cooled, to stage 1:
// its share of the draw (2 of 7) is an unknown the flow row sets; its duty is free.
TEST_F(Eb3, APumparoundOfGivenFlowIsRecovered) {
  Eb3Col c = Eb3Col::known();
  c.npa = 1;
  c.it[1].d1 = {0, 3, 4}, c.it[1].f1 = {0, 5.0 / 7.0, 2.0 / 7.0};
  Eb3Item pa;
  pa.b = false, pa.v = false, pa.d1 = {0, 1}, pa.f1 = {0, 1}, pa.L1 = 2.0, pa.c1 = 0, pa.h1 = -30;
  c.it.push_back(pa);
  c.pakind = {1}, c.paact = {1}, c.patab = {2, 0, 1, 0, 0, 0}, c.pareal = {2.0, 0.0, 0.0};
  c.close(1, -5.0);
  c.build();
  for (size_t m = 0; m < 4; ++m) c.L[m] *= 1.2, c.V[m] *= 0.8;
  const EbOutcome out = EB3SLV(c.s, false);
  ASSERT_EQ(out.status, 0) << message_text() << history_text();
  for (size_t m = 0; m < 4; ++m) {
    SCOPED_TRACE("item " + std::to_string(m + 1));
    EXPECT_NEAR(c.L1[m], c.it[m].L1, 1e-8);
    EXPECT_NEAR(c.L2[m], c.it[m].b ? c.it[m].L2 : 0.0, 1e-8);
    EXPECT_NEAR(c.V[m], c.it[m].v ? c.it[m].V : 0.0, 1e-8);
  }
  EXPECT_NEAR(c.fr1[4], 2.0 / 7.0, 1e-10);  // stage 2's draw to the pumparound
  EXPECT_NEAR(c.fr1[4] * c.L1[1], 2.0, 1e-8);
  Real feed = 0;
  for (size_t m = 0; m < 4; ++m) feed += c.feed[m];
  EXPECT_NEAR(feed, c.pvf[0] + c.plf[2], 1e-8);
}

// The iteration print: from level 5 a heading once and one line for each step taken, with the
// step's number; the profile dumps of the history file come from level 7 only.
TEST_F(Eb3, TheIterationPrintShowsEachStepOnce) {
  for (const Int level : {5, 7}) {
    SCOPED_TRACE("print level " + std::to_string(level));
    rt::open_buffer(dms::kTerminalUnit);  // a fresh buffer each time
    rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
    Eb3Col c = Eb3Col::with_distillate();
    c.build();
    KDXR_RDREA6.i(rdrea6::KTOP) = 0, KDXR_RDREA9.i(1) = 1, KDXR_RDRMOL.r(6) = 5.0;
    for (size_t m = 0; m < 3; ++m) c.L[m] *= 1.35, c.V[m] *= 0.7;
    ZMTH_KDXRC3.i(7) = level;
    const EbOutcome out = EB3SLV(c.s, false);
    ASSERT_EQ(out.status, 0);
    ASSERT_GT(out.iterations, 1);
    std::vector<std::string> steps;
    Int headings = 0;
    for (const std::string& l : rt::buffer(dms::kTerminalUnit)) {
      if (l.find("*** ENERGY BALANCE ***") != std::string::npos) ++headings;
      if (l.find("*** ITERATION ***") != std::string::npos) steps.push_back(l.substr(27, 5));
    }
    EXPECT_EQ(headings, 1);
    ASSERT_EQ(Int(steps.size()), out.iterations);
    for (Int k = 1; k <= out.iterations; ++k) EXPECT_EQ(std::stoi(steps[size_t(k - 1)]), k);
    const bool dumped = history_text().find("EB3SLV") != std::string::npos;
    EXPECT_EQ(dumped, level >= 7) << history_text();
  }
}

// The starting fractions: null products at 0, a reflux split set by an active reflux ratio of 3
// at 1/(R + 1) = 0.25, given values kept, the rest of a list sharing what is left.
TEST_F(Eb3, StartingFractionsFollowTheProductCodesAndTheRefluxRatio) {
  Eb3Col c = Eb3Col::known();
  c.it[0].b = false;  // one liquid on the reflux stage
  c.it[0].c1 = -1;
  c.it[1].d1 = {0, 3, 3}, c.it[1].f1 = {0, 0.5, 0.5}, c.it[1].g1 = {kEb3Miss, 0.3, kEb3Miss};
  c.build();
  KDXR_RDREA6.i(rdrea6::KTOP) = 0;  // liquid distillate
  KDXR_RDREA9.i(3) = 1, KDXR_RDIBAS.i(10) = 0, KDXR_RDRMOL.r(2) = 3.0;
  UU_KDXRC7.r(2) = 1.0e300;  // no iteration needed: the start is what is looked at
  EB3SLV(c.s, false);
  EXPECT_DOUBLE_EQ(c.fr1[0], 0.25);
  EXPECT_DOUBLE_EQ(c.fr1[1], 0.75);
  EXPECT_DOUBLE_EQ(c.fr1[2], 0.0);   // stage 2's null product
  EXPECT_DOUBLE_EQ(c.fr1[3], 0.3);   // given
  EXPECT_DOUBLE_EQ(c.fr1[4], 0.7);   // what is left
  // Free water on a two-phase column: the reflux ratio fixes the first liquid's split only; the
  // water's reflux is its own row's.
  Eb3Col w = Eb3Col::known();
  w.it[0].c1 = w.it[0].c2 = -1;
  w.build();
  PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) = 0, UU_KDXC12.i(uufw::FWON) = 1;
  EB3SLV(w.s, false);
  EXPECT_DOUBLE_EQ(w.fr1[0], 0.25);
  EXPECT_DOUBLE_EQ(w.fr2[0], 0.5);
}

// The unpack closes every draw list: fixed entries stay, the free ones share 1 - S in
// proportion to their values, or evenly when their values sum to 0; fixed entries above 1 leave
// the free ones negative.
TEST_F(Eb3, UnpackingClosesEachDrawList) {
  Eb3Col c = Eb3Col::known();
  c.it[1].d1 = {0, 3, 3}, c.it[1].f1 = {0, 0.5, 0.5};
  c.build();
  Int nvar = 0, neqn = 0, nnz = 0;
  EB3DIM(c.s, nvar, neqn, nnz);
  std::vector<Real> x(static_cast<size_t>(nvar)), hi(x), lo(x), st(x);
  EB3VTX(c.s, RVec(x.data(), nvar), RVec(hi.data(), nvar), RVec(lo.data(), nvar), RVec(st.data(), nvar));
  // Stage 2's liquid-1 fractions: after L1, L2, V of stage 2 (stage 1 holds 8 unknowns).
  const size_t k = 8 + 3;
  for (const auto& [a, b, e1, e2] : {std::tuple{0.2, 0.6, 0.25, 0.75}, std::tuple{0.0, 0.0, 0.5, 0.5}}) {
    x[k] = 0.4, x[k + 1] = a, x[k + 2] = b;
    EB3XTV(c.s, RVec(x.data(), nvar));
    EXPECT_DOUBLE_EQ(c.fr1[2], 0.0);  // null product
    EXPECT_DOUBLE_EQ(x[k], 0.0);
    EXPECT_NEAR(c.fr1[3], e1, 1e-15);
    EXPECT_NEAR(c.fr1[4], e2, 1e-15);
    EXPECT_EQ(x[k + 1], c.fr1[3]);
  }
  c.g1[3] = 1.4;  // a given value above 1
  x[k + 1] = 0.1, x[k + 2] = 0.3;
  EB3XTV(c.s, RVec(x.data(), nvar));
  EXPECT_NEAR(c.fr1[3], 1.4, 1e-15);
  EXPECT_NEAR(c.fr1[4], -0.4, 1e-15);
}

// Columns for the table of Jacobian checks: each changes the known column.
struct Eb3Case {
  const char* name;
  std::function<void(Eb3Col&)> col;
  std::function<void()> words;
};

void eb3_all_specs(Int basis) {
  for (int k = 1; k <= 6; ++k) KDXR_RDREA9.i(k) = 1;
  for (int w : {1, 2, 3, 4, 9, 10, 11}) KDXR_RDIBAS.i(w) = basis;
  for (int w = 1; w <= 7; ++w) KDXR_RDRMOL.r(w) = 0.5 + 0.1 * w;
  for (int w = 1; w <= 14; ++w) KDXR_RDRBAS.r(w) = 1.5 + 0.2 * w;
}

std::vector<Eb3Case> eb3_cases() {
  const auto none = [] {};
  return {
      {"known column", [](Eb3Col &) {}, none},
      {"total condenser", [](Eb3Col &) {}, [] { KDXR_RDREA6.i(rdrea6::KTOP) = 0; }},
      {"both distillates, specifications in moles", [](Eb3Col &) {},
       [] { KDXR_RDREA6.i(rdrea6::KTOP) = 2, eb3_all_specs(0); }},
      {"both distillates, specifications in mass", [](Eb3Col &) {},
       [] { KDXR_RDREA6.i(rdrea6::KTOP) = 2, eb3_all_specs(1); }},
      {"liquid distillate, specifications in volume", [](Eb3Col &) {},
       [] { KDXR_RDREA6.i(rdrea6::KTOP) = 0, eb3_all_specs(2); }},
      {"product rates in every basis",
       [](Eb3Col &c) {
         c.it[1].c1 = 1, c.it[1].b1 = 1, c.it[1].p1 = 0.4;
         c.it[1].c2 = 1, c.it[1].b2 = 2, c.it[1].p2 = 0.1;
         c.it[1].cv = 1, c.it[1].bv = 0, c.it[1].pv = 0.3;
         c.it[2].cl = 1, c.it[2].bl = 1, c.it[2].pl = 200.0;  // with the equal-split row
         c.it[0].cl = 0;
       },
       none},
      {"given draws and a pumparound drawn from both liquids",
       [](Eb3Col &c) {
         c.npa = 1;
         c.it[1].d1 = {0, 3, 4}, c.it[1].f1 = {0, 0.7, 0.3};
         c.it[1].d2 = {0, 3, 4}, c.it[1].f2 = {0, 0.6, 0.4};
         c.it[1].dv = {0, 1}, c.it[1].gv = {kEb3Miss, 1.0};
         Eb3Item pa;
         pa.d1 = {0, 1}, pa.d2 = {0, 1}, pa.dv = {0, 1};
         pa.f1 = {0.1, 0.9}, pa.f2 = {0.2, 0.8}, pa.fv = {0.3, 0.7};
         pa.L1 = 2, pa.L2 = 0.7, pa.V = 0.4, pa.h1 = -10, pa.h2 = -12, pa.hv = 9, pa.ebf = 0;
         c.it.push_back(pa);
         c.pakind = {2}, c.paact = {1}, c.patab = {0, 1, 1, 1, 0, 0}, c.pareal = {3.0, 0.0, 0.2};
       },
       none},
      {"pumparound of kind 1 with its energy balance",
       [](Eb3Col &c) {
         c.npa = 1;
         c.it[2].d1 = {0, 4};
         Eb3Item pa;
         pa.b = false, pa.v = false, pa.d1 = {0, 2}, pa.f1 = {0, 1}, pa.L1 = 1.5, pa.h1 = -8, pa.q = -3;
         c.it.push_back(pa);
         c.pakind = {1}, c.paact = {1}, c.patab = {2, 0, 0, 0, 0, 0}, c.pareal = {0.0, 0.0, 0.0};
       },
       none},
      {"decanter under the condenser",
       [](Eb3Col &c) {
         c.nsd = 4;
         c.it[0].d1 = {0, 4}, c.it[0].d2 = {0, 4};
         Eb3Item dec;
         dec.v = false, dec.d1 = {0, 1}, dec.d2 = {0}, dec.f1 = {0, 1}, dec.f2 = {1};
         dec.L1 = 6, dec.L2 = 2, dec.c1 = 0, dec.h1 = -19, dec.h2 = -23;
         c.it.push_back(dec);
       },
       none},
      {"divided sump",
       [](Eb3Col &c) {
         c.nstg = c.nsd = 4;
         c.it[2].d1 = {0, 4}, c.it[2].d2 = {0, 4}, c.it[2].f1 = {0.3, 0.7}, c.it[2].f2 = {0.3, 0.7};
         Eb3Item hot = c.it[2];
         hot.d1 = {0, 3}, hot.d2 = {0, 3}, hot.dv = {0, 3}, hot.f1 = {0.8, 0.2}, hot.f2 = {0.9, 0.1};
         c.it.push_back(hot);
       },
       [] { UU_KDXC17.i(kdxc17::BOTTOM) = 3, eb3_all_specs(0); }},
      {"free water on a two-phase column",
       [](Eb3Col &c) { c.it[0].cl = 0, c.it[0].c1 = -1, c.it[0].c2 = -1; },
       [] {
         PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) = 0, UU_KDXC12.i(uufw::FWON) = 1,
         UU_KDXC11.r(7) = 4.0, eb3_all_specs(0);
       }},
      {"salts drawn in proportion",
       [](Eb3Col &c) {
         for (size_t m = 0; m < 3; ++m)
           c.it[m].salt = true, c.it[m].sflow = 0.2 + 0.1 * Real(m),
           c.it[m].hs = -50;
         c.it[2].saltl1 = false;
       },
       [] { KDXR_RDREA6.i(rdrea6::KTOP) = 2, eb3_all_specs(1); }},
      {"salts drawn whole",
       [](Eb3Col &c) {
         for (size_t m = 0; m < 3; ++m)
           c.it[m].salt = true, c.it[m].saltprop = false, c.it[m].sflow = 0.3, c.it[m].hs = -40;
       },
       [] { KDXR_RDREA6.i(rdrea6::KTOP) = 2, eb3_all_specs(2); }},
      {"last stage without its balances",
       [](Eb3Col &c) {
         c.npa = 1;
         Eb3Item pa;
         pa.b = false, pa.v = false, pa.d1 = {0, 3}, pa.f1 = {0, 1}, pa.L1 = 1.0;
         c.it.push_back(pa);
         c.pakind = {1}, c.paact = {1}, c.patab = {2, 0, 1, 0, 0, 0}, c.pareal = {1.0, 0.0, 0.0};
       },
       [] { KDXR_RDLTRB.i(1) = 1, PXDN_RDR3X4.i(rdr3x4::BOTTOM_LOOP) = 1; }},
  };
}

// Every entry of the Jacobian against central differences of the residuals, at a state away
// from the solution (every flow and fraction moved, the net sump flow off zero); an entry the
// pattern does not hold must be zero. Counts, names, pattern and order agree with the dimensions.
TEST_F(Eb3, JacobianMatchesCentralDifferencesForATableOfColumns) {
  for (const Eb3Case& k : eb3_cases()) {
    SCOPED_TRACE(k.name);
    SetUp();
    Eb3Col c = Eb3Col::known();
    k.col(c);
    c.build();
    k.words();
    Int nvar = 0, neqn = 0, nnz = 0;
    ASSERT_EQ(EB3DIM(c.s, nvar, neqn, nnz), 0);
    ASSERT_GT(nnz, 0);
    EXPECT_EQ(Int(eb3_variable_names(c.s).size()), nvar);
    const std::vector<std::string> names = eb3_equation_names(c.s);
    EXPECT_EQ(Int(names.size()), neqn);
    std::vector<Int> ir(static_cast<size_t>(nnz)), jc(static_cast<size_t>(nnz)), order(static_cast<size_t>(neqn));
    EB3SPR(c.s, IVec(ir.data(), nnz), IVec(jc.data(), nnz));
    EB3ORD(c.s, neqn, IVec(order.data(), neqn));
    EXPECT_LT(order.back(), 0);
    for (Int e = 0; e < nnz; ++e) {
      ASSERT_TRUE(ir[size_t(e)] >= 1 && ir[size_t(e)] <= neqn) << "entry " << e;
      ASSERT_TRUE(jc[size_t(e)] >= 1 && jc[size_t(e)] <= nvar) << "entry " << e;
    }
    std::vector<Real> x(static_cast<size_t>(nvar)), hi(x), lo(x), st(x), jac(static_cast<size_t>(nnz));
    EB3VTX(c.s, RVec(x.data(), nvar), RVec(hi.data(), nvar), RVec(lo.data(), nvar), RVec(st.data(), nvar));
    for (size_t i = 0; i < x.size(); ++i) x[i] += 0.05 * Real(i % 7 + 1);
    const auto res = [&](std::vector<Real> xs) {
      std::vector<Real> f(static_cast<size_t>(neqn));
      eb3_store(c.s, RVec(xs.data(), nvar));
      EB3RES(c.s, RVec(f.data(), neqn));
      return f;
    };
    eb3_store(c.s, RVec(x.data(), nvar));
    EB3JAC(c.s, RVec(jac.data(), nnz));
    std::map<std::pair<Int, Int>, Real> an;
    for (Int e = 0; e < nnz; ++e) an[{ir[size_t(e)], jc[size_t(e)]}] += jac[size_t(e)];
    for (Int col = 1; col <= nvar; ++col) {
      std::vector<Real> xp = x, xm = x;
      const Real h = 1e-6 * (1.0 + std::fabs(x[size_t(col - 1)]));
      xp[size_t(col - 1)] += h, xm[size_t(col - 1)] -= h;
      const std::vector<Real> fp = res(xp), fm = res(xm);
      for (Int r = 1; r <= neqn; ++r) {
        const Real fd = (fp[size_t(r - 1)] - fm[size_t(r - 1)]) / (2 * h);
        const auto e = an.find({r, col});
        EXPECT_NEAR(e == an.end() ? 0.0 : e->second, fd, 1e-6 * (1.0 + std::fabs(fd)))
            << names[size_t(r - 1)] << " by unknown " << col << (e == an.end() ? " (outside the pattern)" : "");
      }
    }
  }
}

// The rows each column of the table lays down, by name: what the layout promises.
TEST_F(Eb3, RowsAndNamesFollowTheColumn) {
  Eb3Col c = Eb3Col::known();
  c.build();
  Int nvar = 0, neqn = 0, nnz = 0;
  EB3DIM(c.s, nvar, neqn, nnz);
  const std::vector<std::string> want = {
      "MBAL_1", "EBAL_1", "BETA_1", "NULL_L1PROD_1", "NULL_L2PROD_1", "SUM_L1SDR_1", "SUM_L2SDR_1", "SUM_VSDR_1",
      "MBAL_2", "EBAL_2", "BETA_2", "NULL_L1PROD_2", "NULL_L2PROD_2", "NULL_VPROD_2", "SUM_L1SDR_2", "SUM_L2SDR_2",
      "SUM_VSDR_2", "MBAL_3", "EBAL_3", "BETA_3", "NULL_VPROD_3", "SUM_L1SDR_3", "SUM_L2SDR_3", "SUM_VSDR_3"};
  EXPECT_EQ(eb3_equation_names(c.s), want);
  EXPECT_EQ(eb3_variable_names(c.s)[3], "L1SDR_1_1");
  std::vector<Int> order(static_cast<size_t>(neqn));
  EB3ORD(c.s, neqn, IVec(order.data(), neqn));
  std::vector<Int> marks;
  for (Int i = 1; i <= neqn; ++i)
    if (order[size_t(i - 1)] < 0) marks.push_back(i);
  EXPECT_EQ(marks, (std::vector<Int>{8, 17, 24}));
  EXPECT_EQ(eb3_name("L1SDR", 123456, 7), "L1SDR_123456_7");
  EXPECT_EQ(eb3_name("PA_EQRL", 0, 5), "PA_EQRL_5");
  // A divided sump adds the net flow and its balances; the linking rows sit in the sump stages.
  Eb3Col d = Eb3Col::known();
  for (const Eb3Case& k : eb3_cases())
    if (std::string(k.name) == "divided sump") k.col(d), d.build(), k.words();
  EB3DIM(d.s, nvar, neqn, nnz);
  const std::vector<std::string> vars = eb3_variable_names(d.s), eqs = eb3_equation_names(d.s);
  EXPECT_EQ(vars.back(), "NET_LFLOW_3_4");
  const auto has = [&](const char* n) { return std::find(eqs.begin(), eqs.end(), n) != eqs.end(); };
  EXPECT_TRUE(has("EQRL_FOR_3") && has("EQRL_BACK_4") && has("RVF_FORWARD_BALANCE") && has("RVF_BACKWARD_BALANCE"));
  EXPECT_TRUE(has("MOLE_D") && has("MOLE_RR") && has("NULL_BR")) << ::testing::PrintToString(eqs);
}

// A row missing (no energy balance on stage 2): the system is not square; the sub-solve stops
// with -6, writes both name lists and says why, and still rebuilds the product flows.
TEST_F(Eb3, ASystemThatIsNotSquareStopsTheSubSolve) {
  Eb3Col c = Eb3Col::known();
  c.it[1].ebf = 0;
  c.build();
  const EbOutcome out = EB3SLV(c.s, false);
  EXPECT_EQ(out.status, kdx::kCmbalFailed);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kCmbalFailed);
  const std::string h = history_text();
  EXPECT_NE(h.find("ENERGY BALANCE (EB3SLV):  SYSTEM NOT SQUARE."), std::string::npos) << h;
  EXPECT_NE(h.find("NUMBER OF VARIABLES =      24  NUMBER OF EQUATIONS =      23"), std::string::npos) << h;
  EXPECT_NE(h.find("      EB3SLV VARIABLE NAMES"), std::string::npos);
  EXPECT_NE(h.find("         1 MBAL_1"), std::string::npos) << h;
  EXPECT_NEAR(c.pvf[0], c.V[0], 1e-15);  // the final pass ran: the whole top vapour is distillate
}

// Feeds no flows can balance within their bounds (more leaves a stage than the column has):
// the solver stops short; the sub-solve says so and returns a failure, the status word is the
// caller's to set.
TEST_F(Eb3, ASolveThatCannotConvergeIsReported) {
  Eb3Col c = Eb3Col::known();
  c.it[0].feed = -400.0;
  c.build();
  const EbOutcome out = EB3SLV(c.s, false);
  EXPECT_EQ(out.status, 1);
  EXPECT_GT(out.error, 1e-10);
  // The warning names these flows as the start of the Newton solve, not as the column's answer.
  const std::string m = message_text();
  EXPECT_NE(m.find("EB3SLV 1"), std::string::npos) << m;
  EXPECT_NE(m.find("THE START'S ENERGY BALANCES DID NOT CONVERGE"), std::string::npos) << m;
  EXPECT_NE(m.find("THE NEWTON SOLVE STARTS FROM THE FLOWS REACHED"), std::string::npos) << m;
  EXPECT_NE(m.find("THE BLOCK STATUS SAYS WHETHER THE COLUMN ITSELF CONVERGED"), std::string::npos) << m;
}

// A divided sump whose cold half has no draw to the hot half cannot hold its balances: -6 and
// the reason, no solve.
TEST_F(Eb3, ADividedSumpWithoutADrawBetweenItsHalvesStops) {
  Eb3Col c = Eb3Col::known();
  for (const Eb3Case& k : eb3_cases())
    if (std::string(k.name) == "divided sump") k.col(c);
  c.it[2].d1 = {0}, c.it[2].f1 = {1};
  c.build();
  UU_KDXC17.i(kdxc17::BOTTOM) = 3;
  const EbOutcome out = EB3SLV(c.s, false);
  EXPECT_EQ(out.status, kdx::kCmbalFailed);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kCmbalFailed);
  EXPECT_NE(message_text().find("divided sump"), std::string::npos) << message_text();
}

// A divided sump as the thermosyphon reboiler makes it, on one liquid: the cold half (stage 3)
// sends its whole liquid to the reboiler (a pumparound of given circulation) that returns it to
// the hot half (stage 4); the hot half's liquid leaves as the bottoms or flows back over the
// baffle. The circulation is four times the liquid from above, so most of it flows back: a net
// sump flow of -285.5 against the draws of a start at a twentieth of every flow, each step held
// to half of those draws. The known column comes back, the net flow with it.
TEST_F(Eb3, ADividedSumpRecoversANetFlowFarBeyondItsStart) {
  PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) = 0;
  Eb3Col c = Eb3Col::known();
  c.nstg = c.nsd = 4, c.npa = 1;
  for (Eb3Item& i : c.it) i.b = false;
  c.it[0].L1 = 6, c.it[0].V = 5;
  c.it[1].L1 = 95, c.it[1].V = 11;
  Eb3Item& cold = c.it[2];
  cold.d1 = {0, 4, 5}, cold.f1 = {0, 0, 1}, cold.c1 = 0, cold.L1 = 380, cold.V = 0.5;
  Eb3Item hot = cold;
  hot.d1 = {0, 3}, hot.f1 = {74.5 / 360, 285.5 / 360}, hot.c1 = -1, hot.L1 = 360, hot.V = 20;
  hot.h1 -= 1, hot.hv += 2;
  Eb3Item reboiler;
  reboiler.b = reboiler.v = false, reboiler.d1 = {0, 4}, reboiler.f1 = {0, 1}, reboiler.c1 = 0;
  reboiler.L1 = 380, reboiler.h1 = -15;
  c.it.push_back(hot), c.it.push_back(reboiler);
  c.pakind = {1}, c.paact = {1}, c.patab = {2, 0, 1, 0, 0, 0}, c.pareal = {380.0, 0.0, 0.0};
  c.close(1, -5.0);
  c.build();
  UU_KDXC17.i(kdxc17::BOTTOM) = 3;
  for (size_t m = 0; m < 5; ++m) c.L[m] *= 0.05, c.V[m] *= 0.05;
  const EbOutcome out = EB3SLV(c.s, false);
  ASSERT_EQ(out.status, 0) << message_text() << history_text();
  EXPECT_LE(out.error, 1e-10);
  for (size_t m = 0; m < 5; ++m) {
    SCOPED_TRACE("item " + std::to_string(m + 1));
    EXPECT_NEAR(c.L1[m], c.it[m].L1, 1e-7);
    EXPECT_NEAR(c.V[m], c.it[m].v ? c.it[m].V : 0.0, 1e-7);
  }
  EXPECT_NEAR(KDXR_RVFLOW.r(rvflow::F), -285.5, 1e-7);
  // The hot sump's liquid: the bottoms and the flow back.
  EXPECT_NEAR(c.plf[3], 74.5, 1e-7);
  EXPECT_NEAR(c.fr1[8] * c.L1[3], 285.5, 1e-7);
}

// The equation-oriented pass's call leaves the column specifications out of the system and
// puts them back afterwards.
TEST_F(Eb3, TheEquationOrientedCallCarriesNoColumnSpecifications) {
  Eb3Col c = Eb3Col::known();
  c.build();
  KDXR_RDREA9.i(1) = 1, KDXR_RDRMOL.r(6) = 5.0;  // a distillate rate: one row too many
  EXPECT_EQ(EB3SLV(c.s, false).status, -6);
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  c.build();
  const EbOutcome out = EB3SLV(c.s, true);
  EXPECT_EQ(out.status, 0) << message_text();
  EXPECT_EQ(KDXR_RDREA9.i(1), 1);
  EXPECT_NEAR(c.V[0], 5.0, 1e-8);
}

// The distillate rate fixed in place of the reboiler's duty: the equation-oriented pass's call
// drops the rate's row, and the reboiler's energy balance at the duty the converged column has
// takes its place (before, 23 rows for 24 unknowns and the pass ended -6). From a wrong start it
// finds the column's flows again; the stage's code is the caller's again afterwards.
TEST_F(Eb3, TheEquationOrientedCallBalancesTheStagesTheSpecificationsLeftFree) {
  Eb3Col c = Eb3Col::with_distillate();
  c.build();
  KDXR_RDREA6.i(rdrea6::KTOP) = 0, KDXR_RDREA9.i(1) = 1, KDXR_RDRMOL.r(6) = 5.0;
  for (size_t m = 0; m < 3; ++m) c.L[m] *= 1.35, c.V[m] *= 0.7;
  const EbOutcome out = EB3SLV(c.s, true);
  ASSERT_EQ(out.status, 0) << message_text() << history_text();
  EXPECT_EQ(out.nvar, out.neqn);
  EXPECT_LE(out.error, 1e-10);
  for (size_t m = 0; m < 3; ++m) {
    EXPECT_NEAR(c.L1[m], c.it[m].L1, 1e-8) << "stage " << m + 1;
    EXPECT_NEAR(c.L2[m], c.it[m].L2, 1e-8) << "stage " << m + 1;
    EXPECT_NEAR(c.V[m], c.it[m].V, 1e-8) << "stage " << m + 1;
  }
  EXPECT_NEAR(c.plf[0], 5.0, 1e-8);  // the distillate the dropped row fixed
  EXPECT_EQ(c.s.ebf(3), 0);
  EXPECT_EQ(KDXR_RDREA9.i(1), 1);
}

// A condenser cooled by a coolant stream takes the duty the coolant can carry: UA times the
// difference between the coolant's mean temperature and the stage, the coolant warming by
// Q / (F Cp) on its way. The sub-solve balances the column with that duty.
TEST_F(Eb3, ACoolantSetsItsStageDutyAndTheColumnBalancesWithIt) {
  Eb3Col c = Eb3Col::known();
  c.build();
  std::vector<Int> cool{-1, 0, 0};
  std::vector<Real> tin{300.0}, ua{7.0}, cp{25.0}, fl{40.0};
  c.s.cool = IVec(cool.data(), 3), c.s.ctin = RVec(tin.data(), 1), c.s.cua = RVec(ua.data(), 1);
  c.s.ccp = RVec(cp.data(), 1), c.s.cflow = RVec(fl.data(), 1);
  UU_KDXRC1.i(uurc1::OUTER) = 1;
  const EbOutcome out = EB3SLV(c.s, false);
  ASSERT_EQ(out.status, 0) << message_text();
  const Real Q = c.q[0], tout = tin[0] - Q / (fl[0] * cp[0]);
  EXPECT_LT(Q, 0.0);  // the coolant is colder than the stage
  EXPECT_NEAR(Q, ua[0] * (0.5 * (tin[0] + tout) - c.T[0]), 1e-12);
  Real heat = 0;
  for (size_t m = 0; m < 3; ++m) heat += c.hfeed[m] + c.q[m];
  EXPECT_NEAR(heat, c.pvf[0] * c.hv[0] + c.p1f[2] * c.h1[2] + c.p2f[2] * c.h2[2], 1e-7);
  EXPECT_NEAR(c.feed[1], c.pvf[0] + c.plf[2], 1e-8);
}

// A coolant whose heat capacity comes from its properties, which the property system cannot give
// (its component is not among the mixture's): the sub-solve stops by name before solving, the
// block's status says the information is missing, and the stage keeps no made-up duty.
TEST_F(Eb3, ACoolantWithoutAHeatCapacityStopsTheSubSolveByName) {
  Eb3Col c = Eb3Col::known();
  c.build();
  std::vector<Int> cool{1, 0, 0}, comp{99}, opt(6, 0), phase{0};
  std::vector<Real> tin{300.0}, ua{7.0}, cp{25.0}, fl{40.0}, pres{3.0e5};
  c.s.cool = IVec(cool.data(), 3), c.s.ctin = RVec(tin.data(), 1), c.s.cua = RVec(ua.data(), 1);
  c.s.ccp = RVec(cp.data(), 1), c.s.cflow = RVec(fl.data(), 1);
  c.s.ccomp = IVec(comp.data(), 1), c.s.copt = IVec(opt.data(), 6), c.s.cphase = IVec(phase.data(), 1);
  c.s.cpres = RVec(pres.data(), 1);
  c.q[0] = 0.0;
  UU_KDXRC1.i(uurc1::OUTER) = 1;
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  const EbOutcome out = EB3SLV(c.s, false);
  EXPECT_EQ(out.status, colstate::kUtilityStop);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), colstate::kUtilityFailure);
  EXPECT_EQ(c.q[0], 0.0);
  EXPECT_EQ(cp[0], 25.0);
  EXPECT_NE(message_text().find("UTILITY OF STAGE 1:"), std::string::npos) << message_text();
  UU_KDXRC1.i(uurc1::STATUS) = 0;
}

// The salts of an item come from their composition and their groups' flows; an item that carries
// none has its salt flows cleared.
TEST_F(Eb3, SaltFlowsFollowTheirGroups) {
  Eb3Col c = Eb3Col::known();
  c.it[1].salt = true;
  c.it[0].sflow = 0.7;  // stale, on an item without salts
  c.build();
  KDXR_RDNSLD.i(words::NSOLID) = 2, KDXR_RDNSLD.i(words::NGROUP) = 1, KDXR_RDNSLD.i(words::NGROUPD) = 2;
  std::vector<Real> comp{0.25, 0.75, 0.4, 0.6, 0.5, 0.5}, groups{0.0, 0.0, 0.2, 0.2, 0.0, 0.0}, flows(6, 9.0);
  std::vector<Int> sizes{2};
  c.s.scomp = RMat(comp.data(), 2, 3), c.s.gflow = RMat(groups.data(), 2, 3), c.s.gsize = IVec(sizes.data(), 1);
  c.s.sflows = RMat(flows.data(), 2, 3);
  EB3SLV(c.s, false);
  EXPECT_DOUBLE_EQ(flows[2], 0.4 * 0.2);
  EXPECT_DOUBLE_EQ(flows[3], 0.6 * 0.2);
  EXPECT_DOUBLE_EQ(c.sflow[1], 0.2);
  EXPECT_EQ(flows[0], 0.0);
  EXPECT_EQ(c.sflow[0], 0.0);
}

// The equation-oriented call on a two-liquid column seeds a liquid that has vanished from a
// stage that may hold two, so the solve carries it again (with a trace share).
TEST_F(Eb3, TheEquationOrientedCallLetsAVanishedLiquidReappear) {
  Eb3Col c = Eb3Col::known();
  c.it[2].b = false;
  c.close(1, -5.0);
  c.build();
  std::vector<Int> ll{1, 1, 1}, key2{0, 1};
  c.s.ll = IVec(ll.data(), 3), c.s.key2 = IVec(key2.data(), 2);
  KDXR_RDREA8.i(rdrea8::KEEP_PHASES) = 1;
  const EbOutcome out = EB3SLV(c.s, true);
  EXPECT_NE(c.pl2[2] & 1, 0);
  EXPECT_EQ(out.nvar, 24);  // stage 3's liquid 2 and its draw are unknowns again
  EXPECT_NEAR(c.f2[2], 1e-15, 1e-30);
  EXPECT_GT(c.x2[5], c.x1[5]);  // it leans to the key component
}

// A pumparound whose vapour fraction is not specified takes its item's, V / (L + V); before the
// first outside pass one without a value starts at 0.5, and so does an item without flow.
TEST_F(Eb3, APumparoundVapourFractionIsItsItems) {
  Eb3Col c = Eb3Col::known();
  for (const Eb3Case& k : eb3_cases())
    if (std::string(k.name) == "given draws and a pumparound drawn from both liquids") k.col(c);
  c.patab[3] = 0;  // the vapour fraction is not specified
  c.build();
  UU_KDXRC7.r(2) = 1.0e300;  // the start is what is looked at
  KDXR_KDXRC8.i(kdxrc8::NEWCOL) = 1, UU_KDXRC1.i(uurc1::OUTER) = -1;
  for (const auto& [given, want] : {std::pair{0.3, 0.4 / 3.1}, std::pair{kEb3Miss, 0.5}}) {
    c.pareal[2] = given;
    EB3SLV(c.s, false);
    EXPECT_NEAR(c.pareal[2], want, 1e-15) << given;
  }
  c.L[3] = c.V[3] = 0.0;
  UU_KDXRC1.i(uurc1::OUTER) = 0;
  EB3SLV(c.s, false);
  EXPECT_EQ(c.pareal[2], 0.5);
}

}  // namespace
}  // namespace kdx::test
