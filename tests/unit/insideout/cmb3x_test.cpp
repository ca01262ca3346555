// Three-phase component balance: columns whose liquids split by constant distribution ratios
// (x1/x2 = alpha2/alpha1 on every slot). A converged call must close every stage's component
// balance, put both liquids in distribution equilibrium with the lever rule, leave a stage held at
// one liquid only where that liquid is stable, and meet a product rate given through SB; the
// Newton matrix of the split loop must be the derivative of its residuals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/sizing/records.h"
#include "tests/support/param_name.h"
#include "tests/unit/insideout/harness.h"

using namespace kdx;
using namespace kdx::iotest;

namespace {

enum class Kind { Plain, Decanter, CopiedDecanter, BottomsRate, DistillateRate, FreeWater };

struct Cmb3xCase {
  const char* label;
  Kind kind;
};

// Water (1), an alcohol (2) and a light solvent (3); phase 2 is the aqueous liquid.
struct Column {
  static constexpr Int nc = 3, nstg = 6, fed = 3;
  Kind kind;
  Int nslot, ld = 12;
  Vec s, kb, pv, pl1, pl2, beta, beta2, rvl, srel, a, b, t, tstar, dtdiff, e, d, al, sal, save, dl1, dl2, res, rhs, wk,
      w;
  IV nofeed, nodec, keyl2, nphase, dtopt, ids, list, mark, ownspl, a12;
  Mat feed, li, alpha1, alpha2, alpha, gi, ci, gip, cip, x, x1, x2, ye, cll, mat, matc;
  Real v1 = 0.0, a4 = 0.0, a50 = 0.0;
  Int status = 0;

  explicit Column(Kind k)
      : kind(k),
        nslot(k == Kind::Decanter || k == Kind::CopiedDecanter || k == Kind::DistillateRate ? nstg + 1 : nstg),
        s(nslot, 1.0),
        kb(nslot, 1.0),
        pv(nslot, 1.0),
        pl1(nslot, 1.0),
        pl2(nslot, 1.0),
        beta(nslot, 0.5),
        beta2(nslot, 0.5),
        rvl(nslot),
        srel(nslot, 1.0),
        a(nslot, 0.0),
        b(nslot, -4000.0),
        t(nslot, 360.0),
        tstar(nslot, 360.0),
        dtdiff(1, 10.0),
        e(nslot),
        d(nslot),
        al(nslot),
        sal(nslot),
        save(nslot),
        dl1(nslot),
        dl2(nslot),
        res(ld),
        rhs(ld),
        wk(ld),
        w(nc),
        nofeed(nstg, -1),
        nodec(nstg, -1),
        keyl2(nc, 0),
        nphase(nslot, 3),
        dtopt(1, 2),
        ids(nc),
        list(ld),
        mark(ld),
        ownspl(nslot, 0),
        a12(nstg),
        feed(nc, 1),
        li(nc, nslot),
        alpha1(nc, nslot),
        alpha2(nc, nslot),
        alpha(nc, nslot),
        gi(nc, nslot),
        ci(nc, nslot),
        gip(nc, nslot),
        cip(nc, nslot),
        x(nc, nslot),
        x1(nc, nslot),
        x2(nc, nslot),
        ye(nc, nslot),
        cll(nc, nslot),
        mat(ld, ld),
        matc(ld, ld) {
    fresh_store();
    TPSR_RD3X1.i(rd3x1::NC) = nc;
    TPSR_RD3X1.i(rd3x1::NSTG) = nstg;
    TPSR_RD3X1.i(rd3x1::NSTGD) = nslot;
    UU_KDXRC7.r(6) = 1e-12;
    UU_KDXRC2.i(31) = 50;
    KDXR_RD3X3.r(3) = 1.0;
    KDXR_RD3X2.r(16) = 1.0;
    KDXR_RD3X2.r(19) = 0.0;
    KDXR_RD3X2.r(20) = 1e30;
    for (Int j = 1; j <= nslot; ++j) rvl(j) = DMS_RGLOB.r(dmsw::RMISS);
    for (Int i = 1; i <= nc; ++i) ids(i) = i;
    keyl2(1) = -1;
    nofeed(fed) = 0;
    const Real z[nc] = {0.5, 0.42, 0.08};
    for (Int i = 1; i <= nc; ++i) feed(i, 1) = z[i - 1];
    // Stages: water leaves the organic liquid readily, the alcohol the aqueous one.
    const Real a1[nc] = {5.0, 0.2, 3.0}, a2[nc] = {0.5, 2.0, 30.0};
    for (Int j = 1; j <= nslot; ++j)
      for (Int i = 1; i <= nc; ++i) {
        alpha1(i, j) = j > nstg ? 0.95 * a1[i - 1] : a1[i - 1];  // the colder decanter splits sharper
        alpha2(i, j) = j > nstg ? 0.9 * a2[i - 1] : a2[i - 1];
      }
    for (Int j = 2; j <= nstg; ++j) srel(j) = 1.2;
    s(1) = 1.0;
    pl1(1) = pl2(1) = 0.75;
    if (k == Kind::Decanter || k == Kind::CopiedDecanter || k == Kind::DistillateRate) {
      nodec(1) = 0;
      // A decanter at its stage's temperature takes the stage's split instead of its own.
      ownspl(1) = ownspl(nstg + 1) = k == Kind::CopiedDecanter ? 0 : -1;
      pl1(1) = 0.9;  // the decanter returns most of the organic liquid, half the aqueous one
      pl2(1) = 0.5;
    }
    if (k == Kind::BottomsRate || k == Kind::DistillateRate) {
      KDXR_RD3X4.set(4, true);
      TPSR_RD3X1.i(16) = k == Kind::BottomsRate ? 1 : 2;
      KDXR_RD3X2.r(21) = k == Kind::BottomsRate ? 0.55 : 0.4;
    }
    if (k == Kind::FreeWater) {
      UU_KDXC12.set(uufw::FWON, true);
      UU_KDXC13.i(uufw::WATER) = 1;
      alpha2(1, 1) = 0.5;
      for (Int j = 1; j <= nslot; ++j) alpha2(2, j) = alpha2(3, j) = 1.0;  // not read: one liquid each
    }
    for (Int j = 1; j <= nslot; ++j)
      for (Int i = 1; i <= nc; ++i)
        cll(i, j) = UU_KDXC12.on(uufw::FWON) && i != 1 ? 1.0 / alpha1(i, j) : 1.0 / alpha1(i, j) - 1.0 / alpha2(i, j);
  }

  void run() {
    Int a24 = 0;
    CMB3X(ld, s.view(), kb.view(), &a4, v1, pv.view(), pl1.view(), pl2.view(), beta.view(), beta2.view(), nofeed.view(),
          a12.view(), nodec.view(), keyl2.view(), feed.view(), li.view(), alpha1.view(), alpha2.view(), alpha.view(),
          gi.view(), ci.view(), gip.view(), cip.view(), a24, rvl.view(), srel.view(), x.view(), x1.view(), x2.view(),
          a.view(), b.view(), t.view(), ye.view(), tstar.view(), nphase.view(), dtopt.view(), dtdiff.view(), ids.view(),
          e.view(), d.view(), al.view(), sal.view(), save.view(), dl1.view(), dl2.view(), res.view(), mat.view(),
          rhs.view(), wk.view(), &a50, matc.view(), w.view(), list.view(), mark.view(), cll.view(), ownspl.view(),
          status, nullptr, nullptr);
  }

  bool fw() const { return kind == Kind::FreeWater; }
  // Effective volatility of slot j from its split, written here from the two liquids' own.
  Real eff(Int i, Int j) {
    if (fw() && i != 1) return alpha1(i, j) / beta(j);
    return 1.0 / (beta(j) / alpha1(i, j) + (1.0 - beta(j)) / alpha2(i, j));
  }
  // Share of component i of slot j's liquid that goes on with pass fractions of stage k.
  Real passed(Int i, Int j, Int k) {
    const Real sh1 = fw() && i != 1 ? 1.0 : beta(j) * eff(i, j) / alpha1(i, j);
    return pl1(k) * sh1 + pl2(k) * (1.0 - sh1);
  }
  Real vap(Int i, Int j) {
    const Real sj = j == 1 ? v1 * s(1) : KDXR_RD3X2.r(16) * srel(j);
    return sj * eff(i, j) * li(i, j);
  }
  Int pass_slot(Int j) { return j == 1 && !on(nodec(1)) ? nstg + 1 : j; }
};

Real dot_split(Column& c, Int j) {
  Real r = 0.0;
  for (Int i = 1; i <= c.nc; ++i) r += c.cll(i, j) * c.eff(i, j) * c.li(i, j);
  return r;
}

class Converged : public ::testing::TestWithParam<Cmb3xCase> {};

TEST_P(Converged, BalancesCloseAndBothLiquidsAreInDistributionEquilibrium) {
  Column c(GetParam().kind);
  // As the inner loop calls it: a pass that lost every unknown ends, the next starts from there.
  for (int call = 0; call < 3; ++call) {
    c.run();
    ASSERT_EQ(c.status, 0);
  }

  // Every stage's component balance, with volatilities and passed shares formed here from the
  // splits the call returns.
  for (Int i = 1; i <= c.nc; ++i) {
    Real out = 0.0;
    for (Int j = 1; j <= c.nstg; ++j) {
      Real in = j == c.fed ? c.feed(i, 1) : 0.0;
      if (j > 1) in += c.passed(i, c.pass_slot(j - 1), j - 1) * c.li(i, j - 1);
      if (j < c.nstg) in += c.pv(j + 1) * c.vap(i, j + 1);
      EXPECT_NEAR(c.li(i, j) + c.vap(i, j), in, 1e-10) << "component " << i << " stage " << j;
    }
    // What leaves: the liquid distillate (drawn from stage 1 or its decanter) and the bottoms.
    out = (1.0 - c.passed(i, c.pass_slot(1), 1)) * c.li(i, 1) + c.li(i, c.nstg);
    EXPECT_NEAR(out, c.feed(i, 1), 1e-10) << "component " << i;
  }

  for (Int j = 1; j <= c.nslot; ++j) {
    const Real bj = c.beta(j);
    Real lt = 0.0;
    for (Int i = 1; i <= c.nc; ++i) lt += c.li(i, j);
    if (c.fw()) {
      // Free water: the organic liquid carries every non-water component and water at its
      // solubility alpha2/alpha1; the rest of the water is the free-water phase.
      Real org = 0.0;
      for (Int i = 2; i <= c.nc; ++i) org += c.li(i, j);
      const Real xw = c.alpha2(1, j) / c.alpha1(1, j);
      if (bj > 1e-9) {
        EXPECT_NEAR(org / (bj * lt) + xw, 1.0, 1e-9) << "slot " << j;
      }
      continue;
    }
    if (bj > 0.0 && bj < 1.0) {
      // Two liquids: split residual nil, distribution ratios and the lever rule.
      EXPECT_NEAR(dot_split(c, j) / lt, 0.0, 1e-10) << "slot " << j;
      Real s1 = 0.0, s2 = 0.0;
      for (Int i = 1; i <= c.nc; ++i) {
        s1 += c.x1(i, j);
        s2 += c.x2(i, j);
        EXPECT_NEAR(c.x1(i, j) * c.alpha1(i, j), c.x2(i, j) * c.alpha2(i, j), 1e-10) << i << " slot " << j;
        EXPECT_NEAR(bj * c.x1(i, j) + (1.0 - bj) * c.x2(i, j), c.x(i, j), 1e-10) << i << " slot " << j;
      }
      EXPECT_NEAR(s1, 1.0, 1e-12);
      EXPECT_NEAR(s2, 1.0, 1e-12);
      EXPECT_GT(c.x2(1, j), c.x1(1, j)) << "the aqueous liquid is the second, slot " << j;
    } else {
      // One liquid held: it is stable, no second liquid of the other kind would form.
      Real trial = 0.0;
      for (Int i = 1; i <= c.nc; ++i)
        trial += c.x(i, j) * (bj >= 1.0 ? c.alpha1(i, j) / c.alpha2(i, j) : c.alpha2(i, j) / c.alpha1(i, j));
      EXPECT_LE(trial, 1.0 + 1e-9) << "slot " << j;
    }
    // Bubble point of the base K model: Kb = 1 / sum(alpha x), ln Kb = A + B (1/T - 1/T*).
    Real sum = 0.0, ysum = 0.0;
    for (Int i = 1; i <= c.nc; ++i) {
      sum += c.eff(i, j) * c.x(i, j);
      ysum += c.ye(i, j);
    }
    EXPECT_NEAR(c.kb(j), 1.0 / sum, 1e-12);
    EXPECT_NEAR(ysum, 1.0, 1e-12);
    if (j <= c.nstg) {
      EXPECT_NEAR(std::log(c.kb(j)), c.a(j) + c.b(j) * (1.0 / c.t(j) - 1.0 / c.tstar(j)), 1e-9) << "slot " << j;
    }
  }
  if (c.nslot > c.nstg) {
    EXPECT_NEAR(c.t(c.nstg + 1), c.t(1) - 10.0, 1e-12);  // a decanter 10 K below
  }

  // A product rate given through SB is met.
  if (GetParam().kind == Kind::BottomsRate) {
    Real bot = 0.0;
    for (Int i = 1; i <= c.nc; ++i) bot += c.li(i, c.nstg);
    EXPECT_NEAR(bot, 0.55, 1e-10);
  }
  if (GetParam().kind == Kind::DistillateRate) {
    Real dist = 0.0;
    for (Int i = 1; i <= c.nc; ++i) dist += c.feed(i, 1) - c.li(i, c.nstg);
    EXPECT_NEAR(dist, 0.4, 1e-10);
  }
}

INSTANTIATE_TEST_SUITE_P(Columns, Converged,
                         ::testing::Values(Cmb3xCase{"Plain", Kind::Plain}, Cmb3xCase{"Decanter", Kind::Decanter},
                                           Cmb3xCase{"BottomsRate", Kind::BottomsRate},
                                           Cmb3xCase{"DistillateRate", Kind::DistillateRate},
                                           Cmb3xCase{"FreeWater", Kind::FreeWater}),
                         kdx::test::named_by([](const Cmb3xCase& c) { return std::string(c.label); }));

// The Newton matrix of the split loop against central differences of its residuals; a call
// limited to no step leaves both as they stand at the given splits (and SB). A decanter that takes
// its stage's split (the condensate of a heterogeneous azeotropic column at its bubble point)
// enters through the liquid it returns, which moves with the stage's split.
class NewtonMatrix : public ::testing::TestWithParam<Cmb3xCase> {};

TEST_P(NewtonMatrix, IsTheDerivativeOfTheResiduals) {
  const Kind kind = GetParam().kind;
  auto at = [&](Int col, Real h, Column& c) {
    UU_KDXRC2.i(31) = 0;
    KDXR_RD3X2.r(16) = 1.0;
    for (Int j = 1; j <= c.nslot; ++j) c.beta(j) = 0.3 + 0.05 * static_cast<Real>(j);
    if (col > 0) {
      // Unknown col: the col-th three-phase slot, or ln SB last.
      Int k = 0;
      for (Int j = 1; j <= c.nslot; ++j)
        if (c.nphase(j) == 3 && (j <= c.nstg || on(c.ownspl(j))) && ++k == col) c.beta(j) += h;
      if (k < col) KDXR_RD3X2.r(16) *= std::exp(h);
    }
    // A decanter that takes its stage's split moves with it.
    if (kind == Kind::CopiedDecanter) c.beta(c.nstg + 1) = c.beta(1);
    c.run();
  };
  Column base(kind);
  at(0, 0.0, base);
  const Int n = KDXR_RD3X3.i(2);
  ASSERT_GE(n, 1);
  const Real h = 1e-6;
  for (Int col = 1; col <= n; ++col) {
    Column up(kind), dn(kind);
    at(col, h, up);
    at(col, -h, dn);
    for (Int row = 1; row <= n; ++row) {
      const Real fd = (up.res(row) - dn.res(row)) / (2.0 * h);
      EXPECT_NEAR(base.mat(row, col), fd, 1e-6 * std::max(1.0, std::abs(fd))) << "row " << row << " col " << col;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Columns, NewtonMatrix,
                         ::testing::Values(Cmb3xCase{"Plain", Kind::Plain}, Cmb3xCase{"Decanter", Kind::Decanter},
                                           Cmb3xCase{"CopiedDecanter", Kind::CopiedDecanter},
                                           Cmb3xCase{"BottomsRate", Kind::BottomsRate},
                                           Cmb3xCase{"DistillateRate", Kind::DistillateRate},
                                           Cmb3xCase{"FreeWater", Kind::FreeWater}),
                         kdx::test::named_by([](const Cmb3xCase& c) { return std::string(c.label); }));

// A decanter that returns all the organic liquid and a twentieth of the aqueous one, with a colder
// decanter and the distillate rate given.
void wet_top(Column& c) {
  c.pl1(1) = 1.0;
  c.pl2(1) = 0.05;
  for (Int i = 1; i <= c.nc; ++i) {
    c.alpha1(i, c.nstg + 1) *= 0.7 / 0.95;
    c.alpha2(i, c.nstg + 1) *= 0.4 / 0.9;
    c.cll(i, c.nstg + 1) = 1.0 / c.alpha1(i, c.nstg + 1) - 1.0 / c.alpha2(i, c.nstg + 1);
  }
}

// Its split loop, given fewer steps than it needs, ends at its step limit with -1, not as
// converged, its splits inside [0, 1].
TEST(Cmb3xLimit, AnUnfinishedSplitLoopEndsAtItsStepLimit) {
  Column c(Kind::DistillateRate);
  UU_KDXRC2.i(31) = 2;
  wet_top(c);
  c.run();
  EXPECT_EQ(c.status, -1);
  for (Int j = 1; j <= c.nslot; ++j) {
    EXPECT_GE(c.beta(j), 0.0);
    EXPECT_LE(c.beta(j), 1.0);
    for (Int i = 1; i <= c.nc; ++i) EXPECT_TRUE(std::isfinite(c.li(i, j)));
  }
}

// A limit the input leaves unset (the missing marker) is a default limit: not a loop that never
// ends, nor one that ends before its first step; the same splits as a limit given.
TEST(Cmb3xLimit, AnUnsetStepLimitIsTheDefaultOne) {
  DMS_GLOBAL.i(dmsw::IMISS) = kdx::dms::kIntMissing;
  Column unset(Kind::DistillateRate), given(Kind::DistillateRate);
  UU_KDXRC2.i(31) = kdx::dms::kIntMissing;
  wet_top(unset);
  unset.run();
  UU_KDXRC2.i(31) = 50;
  wet_top(given);
  given.run();
  EXPECT_EQ(unset.status, given.status);
  for (Int j = 1; j <= unset.nslot; ++j) EXPECT_NEAR(unset.beta(j), given.beta(j), 1e-12) << "slot " << j;
}

// Given its steps, the same loop converges (it cycled between a two-liquid and a one-liquid top
// while a split thrown past zero was held there whatever its liquid held): every split inside
// (0, 1) has its liquid-liquid residual at zero, one held at 1 is one whose liquid would rather
// split beyond it (residual positive: the residual falls with BETA), one held at 0 the reverse.
TEST(Cmb3xLimit, TheWetTopSplitLoopConvergesToSplitsItsLiquidsHold) {
  Column c(Kind::DistillateRate);
  UU_KDXRC2.i(31) = 50;
  wet_top(c);
  c.run();
  ASSERT_EQ(c.status, 0);
  for (Int j = 1; j <= c.nslot; ++j) {
    Real lt = 0.0;
    for (Int i = 1; i <= c.nc; ++i) lt += c.li(i, j);
    const Real r = dot_split(c, j) / lt;
    if (c.beta(j) > 0.0 && c.beta(j) < 1.0)
      EXPECT_NEAR(r, 0.0, 1e-10) << "slot " << j;
    else
      EXPECT_GT(c.beta(j) >= 1.0 ? r : -r, 0.0) << "slot " << j;
  }
}

// A reflux of nil is moved for the call so that the balances can be solved, and given back.
TEST(Cmb3xReflux, NilRefluxSolvesWithATenthAndIsGivenBack) {
  Column c(Kind::Plain);
  c.pl1(1) = c.pl2(1) = 0.0;
  c.run();
  EXPECT_EQ(c.status, -2);
  EXPECT_EQ(c.pl1(1), 0.0);
  EXPECT_EQ(c.pl2(1), 0.0);
  for (Int j = 1; j <= c.nstg; ++j)
    for (Int i = 1; i <= c.nc; ++i) EXPECT_TRUE(std::isfinite(c.li(i, j)));
}

// An alcohol-rich feed leaves some stages with one liquid, their splits pinned at a bound in
// every pass while the others still move: the loop keeps Newton's full step once the pinned set
// stops changing, and converges in a few passes (halving every step after the first pin it
// crawled linearly, past 20 passes).
TEST(Cmb3xPinned, StagesHeldAtOneLiquidLeaveTheOthersNewtonSteps) {
  const Real feeds[][3] = {{0.2, 0.75, 0.05}, {0.1, 0.85, 0.05}};
  for (const auto& z : feeds) {
    Column c(Kind::Plain);
    for (Int i = 1; i <= c.nc; ++i) c.feed(i, 1) = z[i - 1];
    UU_KDXRC2.i(31) = 10;
    c.run();
    EXPECT_EQ(c.status, 0) << "water " << z[0];
    Int pinned = 0;
    for (Int j = 1; j <= c.nslot; ++j) {
      Real lt = 0.0;
      for (Int i = 1; i <= c.nc; ++i) lt += c.li(i, j);
      if (c.beta(j) > 0.0 && c.beta(j) < 1.0) {
        EXPECT_NEAR(dot_split(c, j) / lt, 0.0, 1e-10) << "water " << z[0] << " slot " << j;
        continue;
      }
      ++pinned;
      Real trial = 0.0;  // the one liquid held is stable
      for (Int i = 1; i <= c.nc; ++i)
        trial += c.x(i, j) * (c.beta(j) >= 1.0 ? c.alpha1(i, j) / c.alpha2(i, j) : c.alpha2(i, j) / c.alpha1(i, j));
      EXPECT_LE(trial, 1.0 + 1e-9) << "water " << z[0] << " slot " << j;
    }
    EXPECT_GE(pinned, 1) << "water " << z[0];
    EXPECT_LT(pinned, c.nslot) << "water " << z[0];
  }
}

}  // namespace
