// The column's stream lists: plain column, total draw-offs, decanters with a pumparound node,
// a reversed bottom, a total pumparound from the top stage.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/records/words.h"

using namespace kdx;

namespace {

constexpr Real RdstrdM = 1e35;
constexpr Int RdstrdIM = -2147483647;

// A column of nstg stages, its decanters and pumparounds; INTV holds the pumparound lists from
// word 2001 on and the decanter input from word 2101 on, REALV the decanter values.
struct Network {
  Int nstg, ndec, npa;
  std::vector<Int> intv = std::vector<Int>(2300, 0);
  std::vector<Real> realv = std::vector<Real>(400, RdstrdM);
  std::vector<Int> flag, basl, bas1, bas2, basv, pacodes, stagemap, nodeout, scratch;
  std::vector<Int> start[9], node[3], src[3], pos[3];
  std::vector<Real> frac[3], split[2];
  std::vector<Int> outstage, outphase;

  Network(Int n, Int dec, Int pa) : nstg(n), ndec(dec), npa(pa) {
    dms::reset(1 << 12);
    const Int nodes = n + dec + pa;
    TPSR_RD3X1.i(kdx::rd3x1::NC) = 3;
    TPSR_RD3X1.i(kdx::rd3x1::NSTG) = n;
    TPSR_RD3X1.i(kdx::rd3x1::NDEC) = dec;
    TPSR_RD3X1.i(kdx::rd3x1::NSTGD) = n + dec;
    TPSR_RD3X1.i(kdx::rd3x1::NENTRY) = nodes;
    TPSR_RDR3X1.i(kdx::rdr3x1::NPA) = pa;
    TPSR_RDR3X1.i(rdr3x1::PAWORDS) = 7;
    for (int w = 1; w <= 10; ++w) PXDN_RDR3X4.i(w) = 0;
    UU_KDXC12.i(kdx::uufw::FWON) = 0;
    UU_KDXC17.i(kdx::kdxc17::BOTTOM) = 0;
    UU_KDXRC1.i(kdx::uurc1::NSTGM1) = n - 1;
    UU_KDXRC1.i(24) = 0;
    KDXR_RDLTRB.i(1) = 0;
    const int lists[] = {35, 36, 37, 41, 47, 66, 104};
    for (int k = 0; k < 7; ++k) KDXR_RDINDX.i(lists[k]) = 2001 + 10 * k;
    for (Int p = 1; p <= pa; ++p) set_pa(p, 1, 1, 1, 1, 0, 0);
    intv[50 - 1] = 2101;
    intv[60 - 1] = 2111;
    intv[57 - 1] = 1;
    intv[52 - 1] = 11;
    intv[856 - 1] = 2121;
    intv[857 - 1] = 21;
    intv[858 - 1] = 0;
    flag.assign(n, -1);
    basl.assign(n, 0);
    bas1.assign(n, 0);
    bas2.assign(n, 0);
    basv.assign(n, 0);
    pacodes.assign(7 * (pa + 1), 0);
    stagemap.assign(nodes, 0);
    for (Int j = 1; j <= n; ++j) stagemap[j - 1] = j;
    nodeout.assign(nodes, 0);
    scratch.assign(100, 0);
    for (auto& s : start) s.assign(nodes + 1, -7);
    for (int k = 0; k < 3; ++k) {
      node[k].assign(200, -7);
      src[k].assign(200, -7);
      pos[k].assign(200, -7);
      frac[k].assign(200, -7.0);
    }
    for (auto& s : split) s.assign(50, -7.0);
  }
  Int& iv(Int k) { return intv[k - 1]; }
  // Pumparound p: draw stage, return stage, return code, total-draw flag (0 total), phase, returned phase.
  void set_pa(Int p, Int draw, Int ret, Int code, Int partial, Int phase, Int returned) {
    iv(2001 + p - 1) = draw;
    iv(2011 + p - 1) = ret;
    iv(2021 + p - 1) = code;
    iv(2031 + p - 1) = partial;
    iv(2041 + p - 1) = phase;
    iv(2051 + p - 1) = 0;
    iv(2061 + p - 1) = RdstrdIM;
    if (static_cast<Int>(pacodes.size()) >= 7 * p) pacodes[7 * (p - 1)] = returned;
  }
  void run() {
    const Int nout = static_cast<Int>(outstage.size());
    RDSTRD(start[0].data(), src[0].data(), pos[0].data(), start[1].data(), src[1].data(), pos[1].data(),
           start[2].data(), src[2].data(), pos[2].data(), start[3].data(), node[0].data(), frac[0].data(),
           start[4].data(), node[1].data(), frac[1].data(), start[5].data(), node[2].data(), frac[2].data(),
           split[0].data(), split[1].data(), flag.data(), nodeout.data(), basl.data(), bas1.data(), bas2.data(),
           basv.data(), pacodes.data(), stagemap.data(), IVec(intv.data(), 2300), RVec(realv.data(), 400),
           scratch.data(), nout, outstage.data(), outphase.data());
  }
  // Outgoing list of node n of phase k (0 liquid, 1 second liquid, 2 vapour) as (node, fraction).
  std::vector<std::pair<Int, Real>> out(int k, Int n) {
    std::vector<std::pair<Int, Real>> v;
    const auto& s = start[3 + k];
    for (Int e = s[n - 1]; e < s[n]; ++e) v.push_back({node[k][e - 1], frac[k][e - 1]});
    return v;
  }
  std::vector<Int> in(int k, Int n) {
    std::vector<Int> v;
    for (Int e = start[k][n - 1]; e < start[k][n]; ++e) v.push_back(src[k][e - 1]);
    return v;
  }
};

using L = std::vector<std::pair<Int, Real>>;

}  // namespace

TEST(StreamLists, PlainColumnRoutesStageToStage) {
  Network c(4, 0, 0);
  c.run();
  EXPECT_EQ(c.out(0, 1), (L{{0, RdstrdM}, {2, RdstrdM}}));
  EXPECT_EQ(c.out(0, 3), (L{{0, RdstrdM}, {4, RdstrdM}}));
  EXPECT_EQ(c.out(0, 4), (L{{0, 1.0}}));
  EXPECT_EQ(c.out(2, 1), (L{{0, 1.0}}));
  EXPECT_EQ(c.out(2, 4), (L{{0, RdstrdM}, {3, RdstrdM}}));
  EXPECT_TRUE(c.out(1, 2).empty());
  for (Int k = 1; k <= 4; ++k) {
    EXPECT_EQ(c.in(0, k), k > 1 ? std::vector<Int>{k - 1} : std::vector<Int>{});
    EXPECT_EQ(c.in(2, k), k < 4 ? std::vector<Int>{k + 1} : std::vector<Int>{});
  }
  EXPECT_EQ(KDXR_RDR3X6.i(1), 1);
  EXPECT_EQ(KDXR_RDR3X6.i(2), 2);
  EXPECT_EQ(KDXR_RDR3X6.i(3), 4);
  EXPECT_EQ(KDXR_RDR3X6.i(4), 3);
}

TEST(StreamLists, TotalDrawOffEndsTheListAndKeepsTheProductPassMarks) {
  Network c(10, 0, 0);
  c.outstage = {5, 10, 1};
  c.outphase = {4, 4, 5};  // total liquid on 5 and on the last stage, total vapour on stage 1
  c.basl[4] = 1;           // mass basis on stage 5
  c.basl[6] = 11;          // a total mass draw that the product pass marked on stage 7
  c.run();
  EXPECT_EQ(c.out(0, 5), (L{{0, 1.0}}));
  EXPECT_TRUE(c.in(0, 6).empty());
  EXPECT_EQ(c.out(0, 7), (L{{0, 1.0}}));
  // The last stage and the top vapour are not tested for the mark: product entries 1.0 anyway.
  EXPECT_EQ(c.out(0, 10), (L{{0, 1.0}}));
  EXPECT_EQ(c.out(2, 1), (L{{0, 1.0}}));
  EXPECT_EQ(c.out(0, 4), (L{{0, RdstrdM}, {5, RdstrdM}}));
  EXPECT_EQ(c.basl[4], 1);
  EXPECT_EQ(c.basl[6], 11);
  EXPECT_EQ(c.basl[9], 0);
  EXPECT_EQ(c.basv[0], 0);
}

TEST(StreamLists, DecantersAndAPumparoundNode) {
  Network c(10, 2, 1);
  c.flag[4] = 0;  // stage 5 decants (node 11)
  c.flag[6] = 0;  // stage 7 decants (node 12)
  c.iv(2101) = 5;
  c.iv(2102) = 7;
  c.iv(2111) = 1;
  c.iv(2112) = 2;
  c.realv[0] = 0.5;  // returned fractions of the first liquid
  c.realv[1] = 0.4;
  c.iv(858) = 2;
  c.iv(2121) = 6;  // return stages
  c.iv(2122) = 4;
  c.realv[21 - 1 + 4] = 2.0;       // splits of the decanter on stage 5: to stage 6
  c.realv[21 - 1 + 10 + 4] = 6.0;  // and to stage 4
  c.set_pa(1, 3, 1, 1, 1, 0, 0);   // partial liquid pumparound 3 -> 1, node 13
  c.run();
  EXPECT_EQ(c.out(0, 3), (L{{0, RdstrdM}, {4, RdstrdM}, {13, RdstrdM}}));
  EXPECT_EQ(c.out(0, 5), (L{{0, RdstrdM}, {11, RdstrdM}}));
  EXPECT_EQ(c.out(0, 13), (L{{0, RdstrdM}, {1, RdstrdM}}));
  EXPECT_EQ(c.in(0, 1), (std::vector<Int>{13}));
  const L dec = c.out(0, 11);
  ASSERT_EQ(dec.size(), 3u);
  EXPECT_EQ(dec[0].first, 0);
  EXPECT_DOUBLE_EQ(dec[0].second, 0.5);
  EXPECT_EQ(dec[1].first, 4);
  EXPECT_DOUBLE_EQ(dec[1].second, 0.375);
  EXPECT_EQ(dec[2].first, 6);
  EXPECT_DOUBLE_EQ(dec[2].second, 0.125);
  // Splits run parallel to the decanter entries, sorted with their receivers.
  EXPECT_EQ(c.split[0][0], RdstrdM);
  EXPECT_DOUBLE_EQ(c.split[0][1], 0.75);
  EXPECT_DOUBLE_EQ(c.split[0][2], 0.25);
  // The decanter on stage 7 has no split: its fraction goes to the next stage.
  const L dec2 = c.out(0, 12);
  ASSERT_EQ(dec2.size(), 2u);
  EXPECT_EQ(dec2[1].first, 8);
  EXPECT_DOUBLE_EQ(dec2[1].second, 0.4);
  EXPECT_NEAR(dec2[0].second, 0.6, 1e-15);
  EXPECT_DOUBLE_EQ(c.split[0][4], 1.0);
  EXPECT_TRUE(c.out(2, 11).empty());
  // Every routed fraction that is fixed closes to one over the decanter's list.
  Real sum = 0.0;
  for (auto& e : dec) sum += e.second;
  EXPECT_NEAR(sum, 1.0, 1e-15);
}

TEST(StreamLists, ReversedBottomSendsLiquidUpAndVapourTwoUp) {
  Network c(6, 0, 0);
  UU_KDXC17.i(kdx::kdxc17::BOTTOM) = 3;
  c.run();
  EXPECT_EQ(c.out(0, 6), (L{{0, RdstrdM}, {5, RdstrdM}}));
  EXPECT_EQ(c.out(2, 6), (L{{0, RdstrdM}, {4, RdstrdM}}));
  EXPECT_EQ(KDXR_RDR3X6.i(4), 4);
}

TEST(StreamLists, TotalPumparoundFromTheTopTakesTheReflux) {
  Network c(5, 0, 1);
  c.set_pa(1, 1, 3, 1, 0, 0, 0);
  c.run();
  EXPECT_EQ(c.out(0, 1), (L{{0, RdstrdM}, {6, 1.0}}));
  EXPECT_EQ(KDXR_RDR3X6.i(2), 3);
  EXPECT_EQ(c.in(0, 2), (std::vector<Int>{}));
  EXPECT_EQ(c.in(0, 3), (std::vector<Int>{2, 6}));
}
