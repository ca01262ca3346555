// Whole columns solved by the inside-out method with the local liquid model (ALGORITHM =
// NONIDEAL): the ideal benzene-toluene splitter and methanol-water, ethanol-water and
// acetone-water columns with the NRTL liquid. The run ends converged to the tight tolerance
// within the default outside-loop limit; its profile is the one STANDARD finds on the same
// column; and it solves the stage equations themselves: an independent dense Newton solve of the
// MESH equations (component balances, equilibrium with the property system's K-values,
// summation, enthalpy balances), started away from the column's answer, lands on the same
// compositions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/thermo.h"
#include "engine/streams/shs.h"
#include "tests/support/dense_solve.h"
#include "tests/support/host_run.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

const fs::path kNonidealColumnSource = KDX_SOURCE_DIR;

struct Case {
  std::string label;
  std::string file;      // from the source folder
  Real rr, d;            // the file's reflux ratio and distillate rate, kmol/hr
  Int standard_maxol;    // outside-loop limit STANDARD needs at the tight tolerance (0: the file's)
};

// Stage profiles by the INTV word that holds the position of their REALV section.
constexpr int kNonidealColumnT = 107, kNonidealColumnP = 108, kNonidealColumnL = 839, kNonidealColumnV = 840;
constexpr Real kTol = 1e-8;

// One converged column as the host left it: stage temperatures, pressures, flows and liquid
// compositions, the feed (stage, flow, composition, molar enthalpy), the status and the mixture
// it was solved with.
struct Profile {
  Int n = 0, nc = 0, status = 0, feed_stage = 0;
  std::vector<Real> t, p, l, v, z;
  std::vector<std::vector<Real>> x;
  Real feed = 0, hfeed = 0;
  kdx::props::Mixture mix;
};

Profile run(const Case& c, const std::string& algorithm, Real tol, Int maxol) {
  auto table = toml::parse_file((kNonidealColumnSource / c.file).string());
  table["COLUMN"].as_table()->insert_or_assign("ALGORITHM", algorithm);
  if (maxol > 0) table["COLUMN"].as_table()->insert_or_assign("MAXOL", maxol);
  kdx::test::HostRun r;
  kdx::test::run_column(table, r, tol);
  EXPECT_NE(r.status, -1) << r.messages;
  EXPECT_NE(r.status, -2) << r.messages;
  const kdx::host::Block& b = r.b;
  Profile out;
  auto I = [&](int w) { return r.I(w); };
  out.n = r.nstg();
  out.nc = b.ncomp;
  out.status = r.status;
  auto section = [&](int w, Int j) { return r.stage(w, j); };
  out.x.assign(out.n, std::vector<Real>(out.nc));
  for (Int j = 1; j <= out.n; ++j) {
    out.t.push_back(section(kNonidealColumnT, j));
    out.p.push_back(section(kNonidealColumnP, j));
    out.l.push_back(section(kNonidealColumnL, j));
    out.v.push_back(section(kNonidealColumnV, j));
    for (Int i = 1; i <= out.nc; ++i) out.x[j - 1][i - 1] = b.realv[I(123) + (j - 1) * out.nc + i - 2];
  }
  out.feed_stage = b.intv[I(42) - 1];
  Int handle = b.inlets[0];
  const Int off = SHS_LOCATS(&handle);
  for (Int i = 1; i <= out.nc; ++i) out.z.push_back(kdx::dms::plex(off + i - 1).r);
  out.feed = kdx::dms::plex(off + out.nc).r;
  for (auto& e : out.z) e /= out.feed;
  out.hfeed = kdx::dms::plex(off + out.nc + 3).r * kdx::dms::plex(off + out.nc + 8).r;
  out.mix = kdx::props::current();
  return out;
}

// Dense Newton solve of the MESH equations with the reflux ratio and distillate rate as the two
// specifications. Unknowns: x (NC-1 per stage, the last by summation), T per stage, L of stages
// 2..N-1 and V of stages 2..N; L(1) = RR D, L(N) = F - D, the condenser returns all its vapour
// as liquid (V(1) = 0). The bottom stage's total balance follows from the others and the two
// end stages' enthalpy balances only give the duties, so both are left out.
class Mesh {
 public:
  Mesh(const Profile& pr, Real rr, Real d) : pr_(pr), n_(pr.n), nc_(pr.nc), rr_(rr), d_(d) {}

  bool solve(Profile& s) const {
    std::vector<Real> u = pack(s);
    if (!kdx::test::dense_newton(u, [this](const std::vector<Real>& w) { return residual(w); }, 1e-13, 80)) return false;
    unpack(u, s);
    return true;
  }

 private:
  Int nx() const { return nc_ - 1; }
  Real flow() const { return pr_.feed; }
  std::vector<Real> pack(const Profile& s) const {
    std::vector<Real> u;
    for (Int j = 0; j < n_; ++j)
      for (Int i = 0; i < nx(); ++i) u.push_back(s.x[j][i]);
    for (Int j = 0; j < n_; ++j) u.push_back(s.t[j] / 100.0);
    for (Int j = 1; j < n_ - 1; ++j) u.push_back(s.l[j] / flow());
    for (Int j = 1; j < n_; ++j) u.push_back(s.v[j] / flow());
    return u;
  }
  void unpack(const std::vector<Real>& u, Profile& s) const {
    size_t k = 0;
    s.x.assign(n_, std::vector<Real>(nc_));
    for (Int j = 0; j < n_; ++j) {
      Real sum = 0;
      for (Int i = 0; i < nx(); ++i) sum += s.x[j][i] = u[k++];
      s.x[j][nc_ - 1] = 1.0 - sum;
    }
    s.t.assign(n_, 0.0);
    for (Int j = 0; j < n_; ++j) s.t[j] = 100.0 * u[k++];
    s.l.assign(n_, 0.0);
    s.v.assign(n_, 0.0);
    s.l[0] = rr_ * d_;
    s.l[n_ - 1] = pr_.feed - d_;
    for (Int j = 1; j < n_ - 1; ++j) s.l[j] = flow() * u[k++];
    for (Int j = 1; j < n_; ++j) s.v[j] = flow() * u[k++];
  }
  // K-values of the property system at a liquid composition and its equilibrium vapour.
  std::vector<Real> k_values(Real tk, Real p, const std::vector<Real>& xl) const {
    const auto& mix = pr_.mix;
    std::vector<Real> lp(xl.size()), vp(xl.size()), yv(xl);
    mix.lnphi(kdx::props::Phase::Liquid, tk, p, xl, lp);
    for (int it = 0; it < 4; ++it) {
      mix.lnphi(kdx::props::Phase::Vapour, tk, p, yv, vp);
      Real sum = 0;
      for (size_t i = 0; i < xl.size(); ++i) sum += yv[i] = std::exp(lp[i] - vp[i]) * xl[i];
      for (auto& e : yv) e /= sum;
    }
    std::vector<Real> k(xl.size());
    for (size_t i = 0; i < xl.size(); ++i) k[i] = std::exp(lp[i] - vp[i]);
    return k;
  }
  std::vector<Real> residual(const std::vector<Real>& u) const {
    Profile s;
    unpack(u, s);
    const auto& mix = pr_.mix;
    std::vector<std::vector<Real>> y(n_, std::vector<Real>(nc_));
    std::vector<Real> hl(n_), hv(n_), r;
    for (Int j = 0; j < n_; ++j) {
      const Real p = pr_.p[j];
      const auto k = k_values(s.t[j], p, s.x[j]);
      Real sum = 0;
      for (Int i = 0; i < nc_; ++i) sum += y[j][i] = k[i] * s.x[j][i];
      r.push_back(sum - 1.0);
      mix.enthalpy(kdx::props::Phase::Liquid, s.t[j], p, s.x[j], hl[j]);
      mix.enthalpy(kdx::props::Phase::Vapour, s.t[j], p, y[j], hv[j]);
    }
    auto lout = [&](Int j) { return j == 0 ? s.l[0] + d_ : s.l[j]; };
    for (Int j = 0; j < n_; ++j) {
      const Real fj = j + 1 == pr_.feed_stage ? pr_.feed : 0.0;
      for (Int i = 0; i < nx(); ++i) {
        Real in = fj * pr_.z[i];
        if (j > 0) in += s.l[j - 1] * s.x[j - 1][i];
        if (j + 1 < n_) in += s.v[j + 1] * y[j + 1][i];
        r.push_back((in - lout(j) * s.x[j][i] - s.v[j] * y[j][i]) / flow());
      }
      if (j + 1 < n_) {
        const Real in = fj + s.v[j + 1] + (j > 0 ? s.l[j - 1] : 0.0);
        r.push_back((in - lout(j) - s.v[j]) / flow());
      }
      if (j > 0 && j + 1 < n_) {
        const Real in = s.l[j - 1] * hl[j - 1] + s.v[j + 1] * hv[j + 1] + fj * pr_.hfeed;
        r.push_back((in - s.l[j] * hl[j] - s.v[j] * hv[j]) / (flow() * 3e7));
      }
    }
    return r;
  }

  const Profile& pr_;
  Int n_, nc_;
  Real rr_, d_;
};

// The NONIDEAL column of a case, solved once a process for every check of it.
const Profile& nonideal_column_profile(const Case& c) {
  static std::map<std::string, Profile> profiles;
  const auto it = profiles.find(c.label);
  return it != profiles.end() ? it->second : profiles[c.label] = run(c, "NONIDEAL", kTol, 0);
}

class NonidealColumn : public ::testing::TestWithParam<Case> {
 protected:
  const Profile& pr = nonideal_column_profile(GetParam());
};

TEST_P(NonidealColumn, ConvergesToTheTightTolerance) {
  EXPECT_EQ(pr.status, 0);
  ASSERT_EQ(pr.n, 15);
  // Feeds in = products out for every component.
  const Real d = GetParam().d / 3600.0, bt = pr.feed - d;
  for (Int i = 0; i < pr.nc; ++i)
    EXPECT_NEAR(d * pr.x[0][i] + bt * pr.x[pr.n - 1][i], pr.feed * pr.z[i], 1e-7 * pr.feed) << "component " << i;
}

// The same column by the logarithmic-variable form without the local liquid model.
TEST_P(NonidealColumn, AgreesWithTheStandardForm) {
  ASSERT_EQ(pr.status, 0);
  const Profile st = run(GetParam(), "STANDARD", kTol, GetParam().standard_maxol);
  ASSERT_EQ(st.status, 0);
  for (Int j = 0; j < pr.n; ++j) {
    EXPECT_NEAR(pr.t[j], st.t[j], 1e-5) << "stage " << j + 1;
    for (Int i = 0; i < pr.nc; ++i) EXPECT_NEAR(pr.x[j][i], st.x[j][i], 1e-7) << "stage " << j + 1;
  }
}

// The stage equations themselves, solved from a profile moved away from the column's answer:
// every composition (the two products among them) to 1e-6, temperatures to 1e-4 K.
TEST_P(NonidealColumn, MatchesDenseStageSolve) {
  ASSERT_EQ(pr.status, 0);
  Profile ref = pr;
  for (Int j = 0; j < ref.n; ++j) {
    ref.t[j] += 2.0;
    ref.l[j] *= 1.05;
    ref.v[j] *= 0.95;
    for (Int i = 0; i < ref.nc; ++i) ref.x[j][i] = 0.9 * ref.x[j][i] + 0.1 * ref.z[i];
  }
  Mesh mesh(pr, GetParam().rr, GetParam().d / 3600.0);
  ASSERT_TRUE(mesh.solve(ref)) << "the reference solve did not converge";
  for (Int j = 0; j < pr.n; ++j) {
    EXPECT_NEAR(pr.t[j], ref.t[j], 1e-4) << "stage " << j + 1;
    for (Int i = 0; i < pr.nc; ++i) EXPECT_NEAR(pr.x[j][i], ref.x[j][i], 1e-6) << "stage " << j + 1;
  }
  for (Int j = 1; j < pr.n; ++j) EXPECT_NEAR(pr.v[j], ref.v[j], 1e-5 * pr.feed) << "stage " << j + 1;
}

// At an outside-loop tolerance of 1e-9 the inside loop may run out of iterations short of its own,
// tighter target while its error is already below the tolerance: the column then meets its
// equations and ends converged, on the stage equations' own solution.
TEST(NonidealColumns, ATightToleranceIsMetWhenBothLoopErrorsAreBelowIt) {
  const Case ew{"EthanolWater", "examples/ethanol-water.toml", 3.0, 8.0, 0};
  const Profile pr = run(ew, "NONIDEAL", 1e-9, 60);
  ASSERT_EQ(pr.status, 0);
  const Real d = ew.d / 3600.0, bt = pr.feed - d;
  for (Int i = 0; i < pr.nc; ++i)
    EXPECT_NEAR(d * pr.x[0][i] + bt * pr.x[pr.n - 1][i], pr.feed * pr.z[i], 1e-9 * pr.feed) << "component " << i;
  Profile ref = pr;
  for (Int j = 0; j < ref.n; ++j) ref.t[j] += 1.0;
  ASSERT_TRUE(Mesh(pr, ew.rr, d).solve(ref)) << "the reference solve did not converge";
  for (Int j = 0; j < pr.n; ++j) {
    EXPECT_NEAR(pr.t[j], ref.t[j], 1e-5) << "stage " << j + 1;
    for (Int i = 0; i < pr.nc; ++i) EXPECT_NEAR(pr.x[j][i], ref.x[j][i], 1e-7) << "stage " << j + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Columns, NonidealColumn,
    ::testing::Values(Case{"BenzeneToluene", "examples/benzene-toluene.toml", 2.5, 50.0, 0},
                      Case{"MethanolWaterNrtl", "tests/cases/columns/methanol-water.toml", 2.0, 28.0, 0},
                      Case{"EthanolWaterNrtl", "tests/cases/columns/ethanol-water.toml", 2.0, 28.0, 40},
                      Case{"AcetoneWaterNrtl", "tests/cases/columns/acetone-water.toml", 2.0, 28.0, 40}),
    [](const auto& info) { return info.param.label; });

}  // namespace
