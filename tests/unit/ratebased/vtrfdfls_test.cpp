// The rate-based feed split: a feed between its bubble and dew points flashed at its stage's
// pressure closes its component and enthalpy balances with parts in Raoult equilibrium; its
// derivative blocks (component flows at constant molar enthalpy, the molar enthalpy, the stage
// pressure) are the central differences of the split itself, entry by entry in their block
// layout; without stream unknowns only the last column the system uses is given; a feed that is
// not flashed has no derivatives; negative feeds are reported under the routine's own name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/props/thermo.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/feeds/feed_split.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/unit/profiles/flash_store.h"

namespace kdx::test {
namespace {

class RbFeedSplit : public proftest::IdealMixture {
 protected:
  Int nc = 3, nf = 0, ns = 3;
  std::vector<Int> opt, ids, stage, active, nx{0}, ty{1}, sid;
  std::vector<Real> p, f, z, vf, xf, yf, hl, hv, h, tot, tf, loc{0.0}, wrk, dl, dv;

  void SetUp() override {
    start({"BENZENE", "TOLUENE", "O-XYLENE"});
    Int len = mix_.nc() + 9, hd = 0, off = 0;
    DMS_ALLOCR(&len, &hd, &off);
    KDXR_RDSDUM.i(1) = off;
    KDXR_RDCALS.i(2) = 1;
    TPSR_RD3X1.i(rd3x1::NC) = nc, TPSR_RD3X1.i(rd3x1::NENTRY) = ns, KDXR_RDNSLD.i(words::NCTOT) = nc;
    UU_KDXRC7.r(15) = 1e-9;  // the flash tolerance rests on its floor
    rfdfls_reset(), rfdqfl_reset();
    opt.assign(size_t(6 * ns), 0);
    ids = {1, 2, 3};
    p.assign(size_t(ns), 101325.0);
  }
  void feed(Real F, std::vector<Real> zz, Int s, bool flashed, Real vfrac, Real hh, const char* id = "FEED") {
    ++nf;
    f.push_back(F), h.push_back(hh), vf.push_back(vfrac), tf.push_back(380.0);
    for (Real q : zz) z.push_back(q);
    stage.push_back(s), active.push_back(flashed ? -1 : 0);
    sid.push_back(pack4(id).i), sid.push_back(pack4(std::to_string(nf)).i);
    TPSR_RDR3X1.i(rdr3x1::NFEED) = nf;
  }
  void run(Int mode) {
    const size_t m = size_t(nc * nf);
    xf.assign(m, -1.0), yf.assign(m, -1.0), hl.assign(size_t(nf), -1.0), hv.assign(size_t(nf), -1.0);
    tot.assign(size_t(nf), 0.0), wrk.assign(size_t(nc), 0.0);
    dl.assign(size_t((nc + 1) * (nc + 2) * nf), -7.0), dv = dl;
    Int unused = 0, md = mode;
    Real eps = 1e-6;
    VTRFDFLS(opt.data(), ids.data(), p.data(), f.data(), z.data(), stage.data(), &unused, vf.data(), xf.data(),
             yf.data(), hl.data(), hv.data(), h.data(), active.data(), dl.data(), dv.data(), nx.data(), ty.data(),
             loc.data(), wrk.data(), &DMS_PLEX[DMS_STWKWK.i(stwk::IAREA) - 1], &DMS_PLEX[DMS_STWKWK.i(stwk::RAREA) - 1],
             eps, md, tot.data(), tf.data(), sid.data());
  }
  // Feed 1's liquid and vapour part: component flows, then the enthalpy flow.
  void parts(std::vector<Real>& l, std::vector<Real>& v) {
    const Real L = (1.0 - vf[0]) * tot[0], V = vf[0] * tot[0];
    l.clear(), v.clear();
    for (Int k = 0; k < nc; ++k) l.push_back(L * xf[size_t(k)]), v.push_back(V * yf[size_t(k)]);
    l.push_back(L * hl[0]), v.push_back(V * hv[0]);
  }
  Real dblock(const std::vector<Real>& d, Int row, Int col) const { return d[size_t((col - 1) * (nc + 1) + row - 1)]; }
  Real enthalpy(props::Phase ph, Real T, const std::vector<Real>& x) const {
    Real hh = 0;
    EXPECT_EQ(mix_.enthalpy(ph, T, 101325.0, x, hh), props::kOk);
    return hh;
  }
};

const std::vector<Real> kRbZ = {0.3, 0.3, 0.4};

// Between its bubble and dew points at one atmosphere the feed splits into two parts that hold its
// components and enthalpy, the vapour in Raoult equilibrium with the liquid at the liquid's
// bubble temperature.
TEST_F(RbFeedSplit, TwoPhaseFeedClosesItsBalancesInEquilibrium) {
  const Real hh = 0.5 * (enthalpy(props::Phase::Liquid, 385.0, kRbZ) + enthalpy(props::Phase::Vapour, 385.0, kRbZ));
  feed(0.02, kRbZ, 2, true, 0.0, hh);
  run(0);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  ASSERT_GT(vf[0], 0.05);
  ASSERT_LT(vf[0], 0.95);
  std::vector<Real> l, v;
  parts(l, v);
  for (Int k = 0; k < nc; ++k) EXPECT_NEAR(l[size_t(k)] + v[size_t(k)], 0.02 * kRbZ[size_t(k)], 1e-12) << k;
  EXPECT_NEAR(l[3] + v[3], 0.02 * hh, 1e-9 * std::fabs(0.02 * hh));
  Real lo = 300, hi = 500, s = 0;
  for (int it = 0; it < 200; ++it) {
    const Real t = 0.5 * (lo + hi);
    s = 0;
    for (Int k = 0; k < nc; ++k) s += xf[size_t(k)] * mix_.psat(int(k), t) / 101325.0;
    (s > 1 ? hi : lo) = t;
  }
  for (Int k = 0; k < nc; ++k)
    EXPECT_NEAR(yf[size_t(k)], xf[size_t(k)] * mix_.psat(int(k), lo) / 101325.0, 1e-6) << k;
}

// Every entry of both blocks against central differences of the split: a component flow moved at
// constant molar enthalpy, the molar enthalpy, the stage pressure.
TEST_F(RbFeedSplit, DerivativeBlocksAreTheSplitsDifferences) {
  UU_STEXTR.i(stextr::EO) = -1, KDXR_RDPVAR.i(rdpvar::PDERIV) = -1;
  const Real hh = 0.5 * (enthalpy(props::Phase::Liquid, 385.0, kRbZ) + enthalpy(props::Phase::Vapour, 385.0, kRbZ));
  const Real F = 0.02;
  feed(F, kRbZ, 2, true, 0.0, hh);
  run(1);
  const std::vector<Real> L = dl, V = dv;
  const auto at = [&](Int col, Real sign, std::vector<Real>& l, std::vector<Real>& v) {
    const std::vector<Real> z0 = z, h0 = h, p0 = p;
    const Real F0 = f[0];
    if (col <= nc) {
      const Real d = 1e-6 * F * sign;
      f[0] = F0 + d;
      for (Int k = 0; k < nc; ++k) z[size_t(k)] = (F0 * z0[size_t(k)] + (k + 1 == col ? d : 0.0)) / f[0];
    } else if (col == nc + 1) {
      h[0] += 1e-6 * std::fabs(hh) * sign;
    } else {
      p[1] += 1.0 * sign;
    }
    run(0);
    parts(l, v);
    z = z0, h = h0, p = p0, f[0] = F0;
  };
  for (Int col = 1; col <= nc + 2; ++col) {
    std::vector<Real> lp, vp, lm, vm;
    at(col, 1.0, lp, vp), at(col, -1.0, lm, vm);
    const Real step = col <= nc ? 2e-6 * F : col == nc + 1 ? 2e-6 * std::fabs(hh) : 2.0;
    for (Int r = 1; r <= nc + 1; ++r) {
      const Real fl = (lp[size_t(r - 1)] - lm[size_t(r - 1)]) / step, fv = (vp[size_t(r - 1)] - vm[size_t(r - 1)]) / step;
      const Real scale = r <= nc ? 1.0 : std::fabs(hh);
      SCOPED_TRACE(testing::Message() << "row " << r << " column " << col);
      EXPECT_NEAR(dblock(L, r, col), fl, 2e-3 * scale + 2e-3 * std::fabs(fl));
      EXPECT_NEAR(dblock(V, r, col), fv, 2e-3 * scale + 2e-3 * std::fabs(fv));
    }
  }
  // The parts take up the whole feed: their component rows sum to the unit direction.
  for (Int col = 1; col <= nc; ++col)
    for (Int r = 1; r <= nc; ++r) EXPECT_NEAR(dblock(L, r, col) + dblock(V, r, col), r == col ? 1.0 : 0.0, 1e-4);
}

// Without stream unknowns only the last column the system uses is given (the pressure with
// pressure unknowns, else the enthalpy); a feed that is not flashed has no derivatives.
TEST_F(RbFeedSplit, WithoutStreamUnknownsOnlyTheLastColumn) {
  UU_STEXTR.i(stextr::EO) = 0;
  const Real hh = 0.5 * (enthalpy(props::Phase::Liquid, 385.0, kRbZ) + enthalpy(props::Phase::Vapour, 385.0, kRbZ));
  feed(0.02, kRbZ, 2, true, 0.0, hh);
  feed(0.01, kRbZ, 3, false, 0.0, hh);
  for (bool pvar : {true, false}) {
    SCOPED_TRACE(pvar ? "pressure unknowns" : "fixed pressures");
    KDXR_RDPVAR.i(rdpvar::PDERIV) = pvar ? -1 : 0;
    run(1);
    const Int last = pvar ? nc + 2 : nc + 1;
    Real in_last = 0;
    for (Int col = 1; col <= nc + 2; ++col)
      for (Int r = 1; r <= nc + 1; ++r) {
        if (col != last) {
          EXPECT_EQ(dblock(dl, r, col), 0.0) << r << " " << col;
        }
        in_last += col == last ? std::fabs(dblock(dl, r, col)) : 0.0;
      }
    EXPECT_GT(in_last, 0.0);
    for (size_t k = size_t((nc + 1) * (nc + 2)); k < dl.size(); ++k) EXPECT_EQ(dl[k], 0.0);
  }
}

// A feed with a negative fraction is reported under this routine's name.
TEST_F(RbFeedSplit, NegativeFeedIsReportedByName) {
  feed(0.01, {0.5, 0.6, -0.1}, 1, false, 0.0, 0.0, "BAD");
  dms::clear_messages();
  run(0);
  ASSERT_EQ(dms::messages().size(), 1u);
  EXPECT_EQ(dms::messages()[0].level, 3);
  EXPECT_NE(dms::messages()[0].routine.find("VTRFDFLS"), std::string::npos);
}

// A feed whose flash fails (an enthalpy no temperature of the flash's range reaches) leaves a
// failure status and says which feed: the flash itself reports nothing.
TEST_F(RbFeedSplit, AFeedWhoseFlashFailsIsNamed) {
  feed(0.01, kRbZ, 2, true, 0.0, 1.0e12, "HOT");
  dms::clear_messages();
  run(0);
  EXPECT_LT(UU_KDXRC1.i(uurc1::STATUS), 0);
  bool named = false;
  for (const auto& m : dms::messages())
    named = named || (m.routine.find("VTRFDFLS") != std::string::npos && m.level == 1 &&
                      !m.lines.empty() && m.lines[0].find("FEED HOT 1 ") != std::string::npos);
  EXPECT_TRUE(named);
  UU_KDXRC1.i(uurc1::STATUS) = 0;
}

}  // namespace
}  // namespace kdx::test
