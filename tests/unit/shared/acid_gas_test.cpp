// Acid-gas stage efficiencies on a column of carbon dioxide, hydrogen sulphide and water (ideal
// Raoult mixture): the stages the work area marks, the streams entering a stage mixed as the
// balances say, each efficiency moved towards the efficiency library's two-film answer (computed
// here from Raoult's K-values and the section geometry) by at most 0.1 and damped, the
// root-mean-square change, the skipped stages and components; the dump switch; the library's
// two-film answer in its limits; the profile dump's lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/components.h"
#include "engine/dms/dms.h"
#include "engine/eff/eff.h"
#include "engine/rt/rt.h"
#include "engine/sizing/records.h"
#include "src/shared/acid_gas_rating.h"
#include "src/records/records.h"
#include "src/shared/acid_gas.h"
#include "core/text.h"
#include "tests/unit/profiles/flash_store.h"

namespace kdx::test {
namespace {

class AcidGasEfficiency : public proftest::IdealMixture {
 protected:
  Int nstg = 4, nc = 3, nfeed = 1, cond = 0, trace = 0, sw = 0, ldf = 3;
  std::vector<Int> idx{1, 2, 3}, opt, intv, fl{3}, fv{3}, fconv{1}, fnom{3};
  std::vector<Real> t, p, l, v, wl, x, y, ff{0.01}, fvf{0.4}, fx, fy, work, e, exvec, realv;
  Real exreal = 1e35, addl = 0.0, rms = -1.0;
  Word react{};

  void SetUp() override {
    start({"CARBON DIOXIDE", "HYDROGEN SULFIDE", "WATER"});
    dms::set_component_formula(1, "CO2");
    dms::set_component_formula(2, "H2S");
    TPSR_RD3X1.i(rd3x1::NC) = nc;
    TPSR_RD3X1.i(rd3x1::NSTG) = nstg;
    TPSR_RD3X1.i(rd3x1::NSTGD) = nstg;
    TPSR_RD3X1.i(rd3x1::NENTRY) = nstg;
    opt.assign(size_t(6 * (nstg + 1)), 0);
    intv.assign(2500, 0);
    t = {290, 292, 294, 296}, p.assign(4, 2.0e6);
    l = {0.05, 0.052, 0.054, 0.04}, v = {0.01, 0.012, 0.014, 0.016}, wl.assign(4, 0.0);
    // Liquid rich in water, vapour rich in the gases; the stages differ a little.
    for (Int j = 0; j < nstg; ++j) {
      const Real d = 0.002 * Real(j);
      x.insert(x.end(), {0.001 + d, 0.002 + d, 0.997 - 2 * d});
      y.insert(y.end(), {0.5 - d, 0.3 + d, 0.2});
    }
    fx = {0.0005, 0.0005, 0.999}, fy = {0.6, 0.35, 0.05};
    work.assign(size_t(2 * nc), -1.0);
    e.assign(size_t(nc * nstg), 1.0);
    exvec.assign(size_t(nc), 0.0);
    realv.assign(10, 1e35);
  }
  void TearDown() override {
    Int a = 0, b = 0;
    AGWORK(-1, a, b);
    dms::clear_component_formulas();
    proftest::IdealMixture::TearDown();
  }
  // Marks stage j as stage `number` of a tray section (kind 4).
  void mark(Int j, Int kind = 4, Int number = 1) {
    Int a = 0, b = 0;
    if (!GETFLG()) AGWORK(1, a, b);
    AGWORK(0, a, b);
    dms::plex(a + j - 1).i = kind;
    dms::plex(b + j - 1).i = number;
  }
  void run() {
    AGEFF(nstg, 0, nc, nfeed, idx.data(), opt.data(), cond, trace, nullptr, nullptr, t.data(), nullptr, p.data(),
          l.data(), l.data(), l.data(), v.data(), wl.data(), l.data(), l.data(), nullptr, l.data(), v.data(), x.data(),
          x.data(), x.data(), y.data(), fl.data(), fv.data(), ff.data(), fvf.data(), fx.data(), fy.data(), work.data(),
          exreal, addl, sw, exvec.data(), react, intv.data(), realv.data(), fconv.data(), fnom.data(), ldf, e.data(),
          rms);
  }
  Real& E(Int i, Int j) { return e[size_t((j - 1) * nc + i - 1)]; }
  // The library's answer for component i on stage j, from Raoult's law and a tray section
  // without a given weir height (0.05 m): N_G = 0.776 + 4.57 x 0.05, N_L = 2 N_G.
  Real answer(Int i, Int j, Real enhancement) const {
    const Real K = mix_.psat(int(i - 1), t[size_t(j - 1)]) / p[size_t(j - 1)];
    const Real ng = 0.776 + 4.57 * 0.05, nl = 2 * ng;
    const Real lambda = K * v[size_t(j - 1)] / l[size_t(j - 1)];
    return 1.0 - std::exp(-1.0 / (1.0 / ng + lambda / (enhancement * nl)));
  }
  // Each efficiency's move: towards the answer by at most 0.1, times the damping factor.
  static Real moved(Real old, Real a, Real damp) {
    return old + damp * (std::min(std::max(a, old - 0.1), old + 0.1) - old);
  }
};

TEST_F(AcidGasEfficiency, DumpSwitchTakesZeroToHundred) {
  for (Int w : {0, 100}) {
    intv[947] = w;
    EXPECT_TRUE(AGTEST(intv.data())) << w;
  }
  for (Int w : {-1, 101}) {
    intv[947] = w;
    EXPECT_FALSE(AGTEST(intv.data())) << w;
  }
}

TEST_F(AcidGasEfficiency, WithoutWorkAreaNothingChanges) {
  const auto before = e;
  run();
  EXPECT_EQ(rms, 0.0);
  EXPECT_EQ(e, before);
}

TEST_F(AcidGasEfficiency, WithoutTheAcidGasesNothingChanges) {
  dms::clear_component_formulas();
  mark(2);
  const auto before = e;
  run();
  EXPECT_EQ(rms, 0.0);
  EXPECT_EQ(e, before);
}

// The library's answers for the marked stages, each efficiency moved by at most 0.1 and halved
// (INTV 13 = 1); stages not marked and water keep theirs; the change is the root mean square of
// (answer - old) over the updated efficiencies.
TEST_F(AcidGasEfficiency, EfficienciesMoveTowardsTheTwoFilmAnswerLimitedAndDamped) {
  intv[12] = 1;
  mark(2);
  mark(3);
  E(1, 2) = 0.5, E(2, 2) = 0.5, E(1, 3) = 0.15, E(2, 3) = 0.85;
  const std::vector<Real> old = e;
  run();
  Real sum = 0;
  for (Int j : {2, 3})
    for (Int i : {1, 2}) {
      const Real a = answer(i, j, i == 1 ? eff::kEnhanceCO2 : eff::kEnhanceH2S);
      const Real o = old[size_t((j - 1) * nc + i - 1)];
      EXPECT_NEAR(E(i, j), moved(o, a, 0.5), 1e-12) << "component " << i << " stage " << j;
      sum += (a - o) * (a - o);
    }
  EXPECT_NEAR(rms, std::sqrt(sum / 4), 1e-12);
  for (Int j : {1, 4})
    for (Int i = 1; i <= nc; ++i) EXPECT_EQ(E(i, j), 1.0);
  for (Int j = 1; j <= nstg; ++j) EXPECT_EQ(E(3, j), 1.0);
  // Carbon dioxide, liquid-film controlled, slips past the stage; hydrogen sulphide does not.
  EXPECT_LT(answer(1, 2, eff::kEnhanceCO2), answer(2, 2, eff::kEnhanceH2S));
}

TEST_F(AcidGasEfficiency, DampingFollowsTheInputChoice) {
  const Real damp[4] = {1.0, 0.5, 0.25, 0.125};
  for (Int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    intv[12] = c;
    e.assign(size_t(nc * nstg), 1.0);
    mark(2);
    run();
    const Real a = answer(1, 2, eff::kEnhanceCO2);
    EXPECT_NEAR(E(1, 2), moved(1.0, a, damp[c]), 1e-12);
  }
}

// A stage whose kind or section word is 0 is not treated.
TEST_F(AcidGasEfficiency, StageWithoutKindOrSectionIsSkipped) {
  mark(2, 0, 1);
  mark(3, 4, 0);
  const auto before = e;
  run();
  EXPECT_EQ(e, before);
  EXPECT_EQ(rms, 0.0);
}

// With hydrogen sulphide alone on the column list only its efficiencies change.
TEST_F(AcidGasEfficiency, OnlyTheComponentOnTheListChanges) {
  dms::clear_component_formulas();
  dms::set_component_formula(2, "H2S");
  mark(2);
  run();
  EXPECT_EQ(E(1, 2), 1.0);
  EXPECT_NEAR(E(2, 2), moved(1.0, answer(2, 2, eff::kEnhanceH2S), 1.0), 1e-12);
}

// The streams entering stage 3: the vapour from stage 4 mixed with the feed's vapour part, the
// liquid from stage 2 mixed with the feed's liquid part, each normalised by its total.
TEST_F(AcidGasEfficiency, EnteringStreamsAreTheMixedInflows) {
  mark(3);
  run();
  const Real fvap = ff[0] * fvf[0], fliq = ff[0] * (1 - fvf[0]);
  for (Int i = 1; i <= nc; ++i) {
    const size_t u = size_t(i - 1);
    const Real yin = (v[3] * y[size_t(3 * nc) + u] + fvap * fy[u]) / (v[3] + fvap);
    const Real xin = (l[1] * x[size_t(nc) + u] + fliq * fx[u]) / (l[1] + fliq);
    EXPECT_NEAR(work[u], yin, 1e-14) << "component " << i;
    EXPECT_NEAR(work[size_t(nc) + u], xin, 1e-14) << "component " << i;
  }
}

// A pumparound's vapour part joins the vapour entering the stage its vapour-return list names,
// its liquid part the liquid entering its return stage; both sit in the profiles after the stages.
// With pumparounds the stage flows come from the alternative profiles (here the same arrays).
TEST_F(AcidGasEfficiency, PumparoundReturnsJoinTheirStagesInflows) {
  TPSR_RDR3X1.i(rdr3x1::NPA) = 1;
  TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) = 1;
  const Real vpa = 0.003, lpa = 0.004;
  const std::vector<Real> ypa{0.7, 0.2, 0.1}, xpa{0.002, 0.001, 0.997};
  l.push_back(lpa), v.push_back(vpa), wl.push_back(0.0);
  x.insert(x.end(), xpa.begin(), xpa.end()), y.insert(y.end(), ypa.begin(), ypa.end());
  // One entry each in the return-stage (803) and vapour-return-stage (819) lists.
  intv[803 - 1] = 2001, intv[2001 - 1] = 3;
  intv[819 - 1] = 2002, intv[2002 - 1] = 3;
  mark(3);
  run();
  const Real fvap = ff[0] * fvf[0], fliq = ff[0] * (1 - fvf[0]);
  for (Int i = 1; i <= nc; ++i) {
    const size_t u = size_t(i - 1);
    const Real yin = (v[3] * y[size_t(3 * nc) + u] + fvap * fy[u] + vpa * ypa[u]) / (v[3] + fvap + vpa);
    const Real xin = (l[1] * x[size_t(nc) + u] + fliq * fx[u] + lpa * xpa[u]) / (l[1] + fliq + lpa);
    EXPECT_NEAR(work[u], yin, 1e-14) << "component " << i;
    EXPECT_NEAR(work[size_t(nc) + u], xin, 1e-14) << "component " << i;
  }
}

// The bottom-liquid addition counts with the bottom stage's liquid while the loop runs and is
// taken back afterwards; the stage-1 exchange is made and undone.
TEST_F(AcidGasEfficiency, AdditionAndExchangeAreUndone) {
  mark(4);
  addl = 0.02, cond = 1, sw = 1, exreal = 350.0;
  exvec = {0.1, 0.2, 0.7};
  const auto l0 = l, x0 = x, ex0 = exvec;
  run();
  EXPECT_EQ(l, l0);
  EXPECT_EQ(x, x0);
  EXPECT_EQ(exvec, ex0);
  const Real K = mix_.psat(0, t[3]) / p[3], ng = 0.776 + 4.57 * 0.05;
  const Real a = 1.0 - std::exp(-1.0 / (1.0 / ng + K * v[3] / (l[3] + addl) / (eff::kEnhanceCO2 * 2 * ng)));
  EXPECT_NEAR(E(1, 4), moved(1.0, a, 1.0), 1e-12);
}

// The two-film answer: without resistance in the liquid (lambda 0) the gas film alone,
// 1 - exp(-N_G); a growing stripping factor only lowers it.
TEST_F(AcidGasEfficiency, LibraryAnswerHasTheTwoFilmLimits) {
  Int irec[20] = {2};
  Real rrec[30];
  for (Real& r : rrec) r = 1e35;
  rrec[10] = 0.08;
  const eff::Films f = eff::films(irec, rrec);
  EXPECT_NEAR(f.ng, 0.776 + 4.57 * 0.08, 1e-15);
  EXPECT_NEAR(eff::murphree(f, 3.0, 0.0), 1.0 - std::exp(-f.ng), 1e-15);
  Real last = 1.0;
  for (Real lambda : {0.1, 1.0, 10.0, 100.0}) {
    const Real em = eff::murphree(f, 3.0, lambda);
    EXPECT_LT(em, last);
    EXPECT_GT(em, 0.0);
    last = em;
  }
  irec[0] = 1;
  rrec[20] = 250.0, rrec[22] = 0.4;
  const eff::Films pk = eff::films(irec, rrec);
  EXPECT_NEAR(pk.ng, 0.005 * 250 * 0.4, 1e-15);
  EXPECT_NEAR(pk.nl, 0.01 * 250 * 0.4, 1e-15);
}

// The dump: heading with the block and the kind of run, the column line, one line per stage with
// the flows, temperature and the two components' fractions and efficiencies.
TEST_F(AcidGasEfficiency, DumpWritesOneLinePerStage) {
  rt::open_buffer(DMS_GLOBAL.i(dmsw::HISTORY));
  const size_t from = rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY)).size();
  Word id[2] = {pack4("AMIN"), pack4("E1  ")};
  E(1, 2) = 0.25;
  const Int acid = -1;
  std::vector<Real> k(x.size(), 1.0);
  AGDUMP(nstg, nc, nfeed, idx.data(), opt.data(), cond, nullptr, nullptr, id, t.data(), t.data(), p.data(), l.data(),
         v.data(), wl.data(), nullptr, x.data(), y.data(), k.data(), fv.data(), ff.data(), fvf.data(), fy.data(), exreal,
         addl, sw, exvec.data(), react, acid, e.data());
  const auto& all = rt::buffer(DMS_GLOBAL.i(dmsw::HISTORY));
  ASSERT_EQ(all.size() - from, size_t(3 + nstg));
  EXPECT_EQ(all[from + 1], "   PROFILE DUMP FOR BLOCK AMINE1   - ACID GAS CALC");
  EXPECT_EQ(all[from + 2].substr(0, 30), "    N      LA           V     ");
  const std::string& s2 = all[from + 4];
  EXPECT_EQ(s2.substr(0, 6), "    2 ");
  // Stage 2: L, V, T, then x, y, E of carbon dioxide.
  EXPECT_NEAR(std::stod(s2.substr(6, 13)), l[1], 1e-6 * l[1]);
  EXPECT_NEAR(std::stod(s2.substr(32, 13)), 292.0, 1e-4);
  EXPECT_NEAR(std::stod(s2.substr(45, 13)), x[size_t(nc)], 1e-8);
  EXPECT_NEAR(std::stod(s2.substr(71, 13)), 0.25, 1e-7);
  rt::close(DMS_GLOBAL.i(dmsw::HISTORY));
}

}  // namespace
}  // namespace kdx::test
