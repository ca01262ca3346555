// Reaction rates of the rate-based model through their dispatcher: a published first-order
// Arrhenius law (N2O5 decomposition) on the built-in path, the same law as a user kinetics
// routine with its derivatives by differences, and a user routine the engine does not have.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/rxn/rxn.h"
#include "engine/rxn/userkin.h"
#include "engine/uu/uu.h"
#include "src/ratebased/residuals/vtspec.h"
#include "src/records/records.h"
#include "tests/support/messages.h"
#include "tests/unit/ratebased/props_fixture.h"
#include "src/shared/block_status.h"

namespace kdx {
namespace {

class RateDispatch : public test::RateBasedReacting {};

// One vapour-phase reaction 2 N2O5 -> 4 NO2 + O2 written over three column components (N2O5,
// NO2, O2 in positions 1..3), first order in N2O5 on the mole-fraction basis (code 12), so
// r = k H y1 with k = A exp(-E / R T): A = 4.94e13 1/s, E = 103.4 kJ/mol (Atkins, Physical
// Chemistry, table of Arrhenius parameters), which gives k = 5.0e-4 1/s near 45 C.
struct N2o5Rate {
  Int stage = 1, nc = 3, nr = 1, nv = 1, nliq = 0, kbv = 0, kbl = 0, lvap = 1, lliq = 0, lpdir = -1, rxptr = 0;
  Int ld = 1, mode = 3, nip = 0, nrp = 0, niw = 0, nrw = 0, igen = 1, irate = 1, base = 0;
  Real tl = 318.15, tv = 318.15, p = 1.0e5, fv = 1.0, fl = 0.0, hv = 2.0, hl = 0.0, tauv = 1.0e35, taul = 1.0e35;
  Real vv = 0.0, vl = 0.0, eps = 1.0e-6;
  std::vector<Real> x{0.0, 0.0, 0.0}, y{0.6, 0.3, 0.1};
  std::vector<Int> comps{1, 2, 3}, basis{12}, kph{0, 0, 0}, list{1}, stagerec{0}, ip{0}, iw{0};
  std::vector<Real> nu{-2.0, 4.0, 1.0}, k0{4.94e13}, nexp{0.0}, eact{1.034e8}, aexp{1.0, 0.0, 0.0}, t0{1.0e35};
  std::vector<Real> dvv = std::vector<Real>(5, 0.0), dvl = std::vector<Real>(5, 0.0);
  std::vector<Real> gam{1, 1, 1}, dgam = std::vector<Real>(15, 0.0), work = std::vector<Real>(20, 0.0);
  std::vector<Real> rp{0.0}, rw{0.0};
  std::vector<Real> r{-7.0}, s{0, 0, 0}, u{0, 0, 0}, g{0, 0, 0}, d = std::vector<Real>(6, -7.0);

  void run() {
    VTRXRT(stage, nc, nr, nv, nliq, tl, tv, p, fv, fl, x.data(), y.data(), comps.data(), stagerec.data(), basis.data(),
           nu.data(), k0.data(), nexp.data(), eact.data(), aexp.data(), kbv, hv, tauv, kbl, hl, taul, vv, dvv.data(),
           vl, dvl.data(), rxptr, lvap, lliq, lpdir, r.data(), s.data(), u.data(), g.data(), ld, d.data(), work.data(),
           nip, ip.data(), nrp, rp.data(), niw, iw.data(), nrw, rw.data(), eps, t0.data(), kph.data(), mode, gam.data(),
           dgam.data(), igen, irate, ip.data(), base, list.data(), ip.data(), ip.data());
  }
};

TEST_F(RateDispatch, PublishedFirstOrderLawOnTheBuiltInPath) {
  N2o5Rate c;
  c.rxptr = rxn::store(rxn::Paragraph{}, 3);
  ASSERT_GT(c.rxptr, 0);
  c.run();
  EXPECT_TRUE(KDXR_RDPWLW.on(1));
  const Real k = 4.94e13 * std::exp(-1.034e8 / (8314.46 * 318.15));
  EXPECT_NEAR(k, 5.0e-4, 0.3e-4);  // the published rate constant at 45 C
  EXPECT_NEAR(c.r[0], k * c.hv * c.y[0], 1e-12 * c.r[0]);
  // Generation follows the stoichiometry; the vapour reaction leaves the liquid untouched.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(c.g[i], c.nu[i] * c.r[0], 1e-15);
    EXPECT_NEAR(c.s[i], c.g[i], 1e-15);
    EXPECT_EQ(c.u[i], 0.0);
  }
  // d r / d y1 = k H; d r / d T = r E / (R T^2); d r / d H = r / H.
  EXPECT_NEAR(c.d[0], k * c.hv, 1e-10 * k * c.hv);
  EXPECT_NEAR(c.d[3], c.r[0] * 1.034e8 / (8314.46 * 318.15 * 318.15), 1e-10 * c.r[0]);
  EXPECT_NEAR(c.d[5], c.r[0] / c.hv, 1e-12);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
}

TEST_F(RateDispatch, NoReactionRecordMeansTheBuiltInLaw) {
  N2o5Rate a, b;
  a.run();
  b.mode = 1;
  b.run();
  EXPECT_TRUE(KDXR_RDPWLW.on(1));
  EXPECT_DOUBLE_EQ(a.r[0], b.r[0]);
  EXPECT_GT(a.r[0], 0.0);
}

// The same first-order law written as a user kinetics routine: rate 1 of the paragraph.
void n2o5_user_law(const rxn::KineticsState& s, Real* gen, Real* rates) {
  const Real k = 4.94e13 * std::exp(-1.034e8 / (8314.46 * s.tv));
  rates[0] = k * s.hv * s.y[0];
  const Real nu[3] = {-2.0, 4.0, 1.0};
  for (Int i = 0; i < s.nc; ++i) gen[i] = nu[i] * rates[0];
}

TEST_F(RateDispatch, UserKineticsMatchTheBuiltInLawTheyRestate) {
  N2o5Rate builtin, user;
  builtin.run();
  rxn::register_user_kinetics("N2O5LAW", n2o5_user_law);
  rxn::Paragraph p;
  p.user_kinetics = "N2O5LAW";
  p.reactions.resize(1);
  user.rxptr = rxn::store(p, 3);
  // The routine writes its rates from work entry 5; the stage's reaction 1 is the list's 5.
  user.irate = 5, user.igen = 10, user.list = {5}, user.base = 0;
  user.run();
  EXPECT_FALSE(KDXR_RDPWLW.on(1));
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), 0);
  EXPECT_NEAR(user.r[0], builtin.r[0], 1e-12 * builtin.r[0]);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(user.g[i], builtin.g[i], 1e-12 * std::fabs(builtin.r[0]) * 4);
  // Forward differences against the analytic derivatives: y1, T and the holdup; the rate does
  // not depend on the pressure.
  for (Int col : {1, 4, 6}) {
    const Real a = builtin.d[size_t(col - 1)], f = user.d[size_t(col - 1)];
    EXPECT_NEAR(f, a, 1e-4 * std::fabs(a)) << "column " << col;
  }
  EXPECT_EQ(user.d[4], 0.0);
  rxn::clear_user_kinetics();
}

TEST_F(RateDispatch, AnUnknownUserRoutineFailsByName) {
  N2o5Rate c;
  rxn::Paragraph p;
  p.user_kinetics = "MYRATE";
  c.rxptr = rxn::store(p, 3);
  const Int level = UU_KDXRC1.i(uurc1::LEVEL);
  UU_KDXRC1.i(uurc1::STATUS) = 0, UU_KDXRC1.i(uurc1::LEVEL) = 5;
  c.run();
  EXPECT_FALSE(KDXR_RDPWLW.on(1));
  // Missing information in the input (-2), the status a Newton column gives the same routine.
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kMissingInput);
  const std::string said = test::message_text();
  EXPECT_NE(said.find("THE USER KINETICS ROUTINE MYRATE IS NOT AVAILABLE TO THE ENGINE."), std::string::npos) << said;
  EXPECT_EQ(c.r[0], 0.0);
  UU_KDXRC1.i(uurc1::STATUS) = 0, UU_KDXRC1.i(uurc1::LEVEL) = level;
}

}  // namespace
}  // namespace kdx
