// Starting profiles from feed flashes, the shortcut split and the stage march: the minimum
// reflux from Underwood's root, component balances closed by the balance pass, side draws in
// their own basis, and the mode that leaves everything alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/entries.h"
#include "engine/props/pputl.h"
#include "engine/props/thermo.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "tests/support/records.h"
#include "tests/unit/profiles/flash_store.h"

using namespace kdx;

namespace {

constexpr Real kRdinieMissing = dms::kRealMissing;

// A column of n stages at one atmosphere with one feed of `flow` kmol/s to stage `fs`, half
// vapour, and every argument array of the routine.
struct RdinieColumn {
  Int n, nc, ldf;
  std::vector<Int> stageopt, fst, fvst, nofeed, ids, lcode, vcode, cls;
  std::vector<Real> ff, fz, fstage, fvf, fcomp, k, lt, vt, lrate, uw, vrate, ww, lf, vf, x, y, t, p, e, work;
  RdinieColumn(Int n_, const std::vector<Real>& z, Int fs, Real flow, Real vapour)
      : n(n_), nc(Int(z.size())), ldf(Int(z.size())), stageopt(size_t(6 * n_), 0), fst{fs}, fvst{fs},
        nofeed(size_t(n_), -1), ids(z.size()), lcode(size_t(n_), 0), vcode(size_t(n_), 0), cls(z.size()), ff{flow},
        fz(z), fstage(z.size() * size_t(n_), 0.0), fvf{vapour}, fcomp(z.size()), k(z.size() * size_t(n_)),
        lt(size_t(n_)), vt(size_t(n_)), lrate(size_t(n_), 0.0), uw(size_t(n_), 1.0), vrate(size_t(n_), 0.0),
        ww(size_t(n_), 1.0), lf(z.size() * size_t(n_)), vf(z.size() * size_t(n_)), x(z.size() * size_t(n_)),
        y(z.size() * size_t(n_)), t(size_t(n_), 350.0), p(size_t(n_), 101325.0), e(z.size() * size_t(n_), 1.0),
        work(9 * z.size() + size_t(n_)) {
    for (Int i = 0; i < nc; ++i) {
      ids[size_t(i)] = i + 1;
      fcomp[size_t(i)] = flow * z[size_t(i)];
      fstage[size_t((fs - 1) * nc + i)] = flow * z[size_t(i)];
    }
    nofeed[size_t(fs - 1)] = 0;
  }
  void run() {
    Word* a1 = DMS_PLEX + (DMS_STWKWK.i(kdx::stwk::RAREA) - 1);
    Word* a2 = DMS_PLEX + (DMS_STWKWK.i(kdx::stwk::IAREA) - 1);
    RDINIE(n, nc, ldf, 1, stageopt.data(), ff.data(), fz.data(), fstage.data(), fst.data(), fvst.data(), fvf.data(),
           fcomp.data(), nofeed.data(), ids.data(), k.data(), lt.data(), vt.data(), lcode.data(), lrate.data(),
           uw.data(), lcode.data(), lrate.data(), lcode.data(), lrate.data(), vcode.data(), vrate.data(), ww.data(),
           lf.data(), vf.data(), x.data(), y.data(), t.data(), p.data(), e.data(), e.data(), cls.data(), a1, a2,
           work.data());
  }
  Real& X(Int i, Int j) { return x[size_t((j - 1) * nc + i - 1)]; }
  Real& L(Int i, Int j) { return lf[size_t((j - 1) * nc + i - 1)]; }
  Real& V(Int i, Int j) { return vf[size_t((j - 1) * nc + i - 1)]; }
  Real alpha(Int i) const { return work[size_t(i - 1)]; }
  Real xd(Int i) const { return work[size_t(3 * nc + i - 1)]; }
};

class Rdinie : public proftest::IdealMixture {
 protected:
  void SetUp() override {
    start({"benzene", "toluene", "ethylbenzene", "o-xylene"});
    Int h = 0, off = 0, len = mix_.nc() + 9;
    DMS_ALLOCR(&len, &h, &off);
    KDXR_RDSDUM.i(1) = off;
    KDXR_KDXTYP.i(1) = 2;   // light and heavy components: flashes half way
    KDXR_KDXRC5.r(kdx::kdxrc5::LFLOOR) = KDXR_KDXRC5.r(kdx::kdxrc5::VFLOOR) = 1e-8;  // flow floors of the balance
  }
};

// Root of Underwood's equation sum z a / (a - theta) = 1 - q between two volatilities, by
// bisection to round-off.
Real underwood_root(const std::vector<Real>& z, const std::vector<Real>& a, Real vapour, Real lo, Real hi) {
  auto g = [&](Real th) {
    Real s = 0;
    for (size_t i = 0; i < z.size(); ++i) s += z[i] * a[i] / (a[i] - th);
    return s - vapour;
  };
  for (int it = 0; it < 200; ++it) {
    const Real mid = 0.5 * (lo + hi);
    (g(mid) > 0 ? hi : lo) = mid;  // g rises from one pole to the next
  }
  return 0.5 * (lo + hi);
}

}  // namespace

// A half-vaporised BTX quaternary: the keys sit at ethylbenzene (heavy) and benzene (light)
// with toluene between, so the root lies between toluene's and benzene's volatilities. The
// reflux the routine leaves (stage 1 withdraws D of L1 = R D) is 1.5 (Rmin + 1) - 1.5 with
// Rmin + 1 = sum xD a / (a - theta) at the analytic root.
TEST_F(Rdinie, RefluxFollowsTheUnderwoodRoot) {
  const std::vector<Real> z = {0.25, 0.3, 0.2, 0.25};
  RdinieColumn c(12, z, 6, 100.0, 0.5);
  c.run();
  std::vector<Real> a(4);
  for (Int i = 1; i <= 4; ++i) {
    a[size_t(i - 1)] = c.alpha(i);
    EXPECT_EQ(c.cls[size_t(i - 1)], 0);
  }
  ASSERT_GT(a[0], a[1]);
  ASSERT_GT(a[1], a[2]);
  ASSERT_GT(a[2], a[3]);
  const Real theta = underwood_root(z, a, 0.5, a[1], a[0]);
  Real sr = 0;
  for (Int i = 1; i <= 4; ++i) sr += c.xd(i) * a[size_t(i - 1)] / (a[size_t(i - 1)] - theta);
  const Real reflux = std::min(100.0, std::max(0.01, 1.5 * (sr - 1.0)));
  ASSERT_GT(c.uw[0], 1.0);
  EXPECT_NEAR(1.0 / (c.uw[0] - 1.0), reflux, 1e-4 * reflux);
  // The top product is lighter than the feed, the average K-values order the components.
  EXPECT_GT(c.xd(1), z[0]);
  EXPECT_LT(c.xd(4), z[3]);
}

// With a vapour top product the balance pass closes every component over the column: what
// enters with the feed leaves with the top vapour and the bottom liquid, to round-off. Each
// stage's fractions sum to one and its temperature lies between the top's and the bottom's.
TEST_F(Rdinie, ProfilesCloseEveryComponentBalance) {
  KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = 1.0;  // vapour distillate
  KDXR_RDRMOL.r(1) = 1.0;
  const std::vector<Real> z = {0.4, 0.3, 0.2, 0.1};
  RdinieColumn c(10, z, 4, 50.0, 0.3);
  c.run();
  EXPECT_EQ(UU_KDXRC1.i(kdx::uurc1::STATUS), 0);
  EXPECT_NEAR(KDXR_KDXRC5.r(kdx::kdxrc5::FTOT), 50.0, 1e-12);
  for (Int i = 1; i <= c.nc; ++i) {
    const Real in = 50.0 * z[size_t(i - 1)];
    EXPECT_NEAR(c.V(i, 1) + c.L(i, c.n), in, 1e-10 * 50.0) << "component " << i;
  }
  for (Int j = 1; j <= c.n; ++j) {
    Real sx = 0;
    for (Int i = 1; i <= c.nc; ++i) sx += c.X(i, j);
    EXPECT_NEAR(sx, 1.0, 1e-12);
    EXPECT_GT(c.t[size_t(j - 1)], 300.0);
    EXPECT_LT(c.t[size_t(j - 1)], 430.0);
  }
  EXPECT_LT(c.t.front(), c.t.back());
  // Withdrawal factors at the ends are as they were on entry.
  EXPECT_EQ(c.uw.back(), 1.0);
  EXPECT_EQ(c.ww.front(), 1.0);
}

// A mass-basis total draw (code 11: basis 1 plus the total-draw mark) is converted with the
// molecular weight of the stage liquid, not with its standard volume.
TEST_F(Rdinie, MassTotalDrawIsConvertedByMolecularWeight) {
  KDXR_KDXRC4.r(kdx::kdxrc4::RDV) = 1.0;
  KDXR_RDRMOL.r(1) = 1.0;
  const std::vector<Real> z = {0.4, 0.3, 0.2, 0.1};
  RdinieColumn c(10, z, 6, 50.0, 0.3);
  c.lcode[2] = 11;
  c.lrate[2] = 200.0;  // kg/s
  c.run();
  const Real mw = PPUTL_AVEMW(&c.nc, c.ids.data(), &c.X(1, 3));
  EXPECT_NEAR(c.uw[2] - 1.0, 200.0 / (c.lt[2] * mw), 1e-12);
}

// With the temperatures and the compositions both given there is nothing to estimate.
TEST_F(Rdinie, GivenTemperaturesAndCompositionsLeaveEverythingAlone) {
  KDXR_KDXRC8.set(5, true);
  KDXR_KDXRC8.set(7, true);
  RdinieColumn c(5, {0.5, 0.2, 0.2, 0.1}, 3, 10.0, 0.0);
  std::fill(c.x.begin(), c.x.end(), 0.123);
  const auto t0 = c.t, x0 = c.x, k0 = c.k;
  c.run();
  EXPECT_EQ(c.t, t0);
  EXPECT_EQ(c.x, x0);
  EXPECT_EQ(c.k, k0);
  EXPECT_EQ(KDXR_KDXRC5.r(kdx::kdxrc5::FTOT), 0.0);
}
