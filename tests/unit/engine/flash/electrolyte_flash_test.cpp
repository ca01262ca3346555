// The two-phase flash of an aqueous electrolyte: the liquid is speciated inside every fugacity
// evaluation, so the flash meets true-species equilibrium. Constants: Edwards, Maurer, Newman
// and Prausnitz, AIChE J. 24 (1978) 966.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/flash/flash.h"
#include "engine/props/electrolyte.h"
#include "engine/props/thermo.h"
#include "tests/support/sour_water.h"
#include "tests/unit/engine/flash/model.h"

namespace props = kdx::props;
using namespace kdx::flash;
using kdx::flash::fixture::tp;
using kdx::flash::fixture::vfp;

namespace {

props::Mixture sour() {
  props::Mixture m;
  std::string err;
  EXPECT_EQ(props::load({"WATER", "AMMONIA", "HYDROGEN SULFIDE"}, "IDEAL", m, err), props::kOk) << err;
  EXPECT_EQ(props::attach_chemistry(m, kdx::test::sour_water_chemistry(false), err), props::kOk) << err;
  return m;
}

// Partial pressure (N/m2) of component i over a liquid of the given apparent molalities at T,
// from the vapour of a bubble-point-like flash: a tiny vapour fraction at T.
double molecular_molality(const props::Mixture& m, double T, const std::vector<double>& x, int i) {
  props::Speciation s;
  EXPECT_EQ(props::speciate(m, T, x, s), props::kOk);
  return s.n[size_t(i)] * 1000.0 / (s.n[0] * m.mw(0));
}

// The sour water with carbon dioxide and its carbamate equilibrium.
props::Mixture sour_with_carbamate() {
  props::Mixture m;
  std::string err;
  EXPECT_EQ(props::load({"WATER", "AMMONIA", "HYDROGEN SULFIDE", "CARBON DIOXIDE"}, "IDEAL", m, err), props::kOk)
      << err;
  props::Chemistry c = kdx::test::sour_water_chemistry(true);
  c.ions.push_back(*props::find_ion("NH2COO-"));
  c.reactions.push_back(props::Equilibrium{
      "CARB", {{"AMMONIA", -1}, {"HCO3-", -1}, {"NH2COO-", 1}, {"WATER", 1}}, {-8.5994, 2895.65, 0.0, 0.0}, "", 2, {}});
  EXPECT_EQ(props::attach_chemistry(m, c, err), props::kOk) << err;
  return m;
}

}  // namespace

// A rich sour water flashed at 1 atm and 95 C: the phases balance, the vapour carries the
// ammonia and hydrogen sulphide that Henry's law gives for the molecular (undissociated) part of
// the liquid, and water follows its activity and vapour pressure.
TEST(ElectrolyteFlash, SourWaterAtOneAtmosphereMeetsHenryOnTheMolecularPart) {
  const props::Mixture m = sour();
  auto t = thermo_of(m);
  const std::vector<double> z = {0.96, 0.025, 0.015};
  const double T = 368.15, P = 101325.0;
  Result r = kdx::flash::flash(*t, z, tp(T, P));
  ASSERT_EQ(r.code, OK) << r.message;
  ASSERT_GT(r.vf, 0.0);
  ASSERT_LT(r.vf, 1.0);
  for (size_t i = 0; i < z.size(); ++i) EXPECT_NEAR(r.vf * r.y[i] + (1 - r.vf) * r.x[i], z[i], 1e-9) << i;
  const auto& chem = *props::chemistry_of(m);
  for (int i : {1, 2}) {
    const double mm = molecular_molality(m, T, r.x, i);
    props::Speciation s;
    props::speciate(m, T, r.x, s);
    const double f = std::exp(chem.henry[size_t(i - 1)].lnh(T)) * mm * std::exp(s.lngamma[size_t(i)]) *
                     (s.n[0] / [&] { double n = 0; for (double v : s.n) n += v; return n; }());
    EXPECT_NEAR(r.y[size_t(i)] * P / f, 1.0, 1e-4) << i;
  }
  // Ammonia is much more volatile than water but held by the hydrogen sulphide it neutralises.
  EXPECT_GT(r.K[1], 1.0);
  EXPECT_GT(r.K[2], r.K[1]);
}

// The mutual retention that makes sour water hard to strip (Edwards et al. 1978): at 80 C the
// hydrogen sulphide over 0.5 m H2S falls by more than an order of magnitude when 1 m ammonia is
// present, and the ammonia over 1 m NH3 falls when the hydrogen sulphide is added.
TEST(ElectrolyteFlash, AmmoniaAndHydrogenSulphideHoldEachOtherInSolution) {
  const props::Mixture m = sour();
  const double T = 353.15, P = 5e5;
  auto fug = [&](std::vector<double> mol, int i) {
    std::vector<double> x = {1000.0 / m.mw(0), mol[0], mol[1]};
    double s = 0;
    for (double v : x) s += v;
    for (double& v : x) v /= s;
    std::vector<double> lp(3);
    EXPECT_EQ(m.lnphi(props::Phase::Liquid, T, P, x, lp), props::kOk);
    return x[size_t(i)] * std::exp(lp[size_t(i)]) * P;
  };
  EXPECT_LT(fug({1.0, 0.5}, 2) / fug({0.0, 0.5}, 2), 0.05);
  EXPECT_LT(fug({1.0, 0.5}, 1) / fug({1.0, 0.0}, 1), 0.7);
}

// The bubble point at 1 atm of a lean sour water lies below water's boiling point (the volatile
// solutes raise the pressure) and the flash at that temperature has no vapour to speak of.
TEST(ElectrolyteFlash, LeanSourWaterBubblesBelowWater) {
  const props::Mixture m = sour();
  auto t = thermo_of(m);
  const std::vector<double> z = {0.998, 0.0012, 0.0008};
  Result r = kdx::flash::flash(*t, z, vfp(0.0, 101325.0));
  ASSERT_EQ(r.code, OK) << r.message;
  EXPECT_LT(r.T, 373.0);
  EXPECT_GT(r.T, 360.0);
  double sy = 0;
  for (double v : r.y) sy += v;
  EXPECT_NEAR(sy, 1.0, 1e-8);
}

// Water from an air stripper's stage, holding the nitrogen of 78 % nitrogen at 1 atm and 15 C by
// Henry's law (the databank's constant on the molality scale): its bubble point at 1 atm lies
// near 55 C, where the nitrogen (K about 8400) and the water's vapour pressure sum to one. Past
// that point the vapour fraction grows by (sum K x - 1) / sum x K^2, a thousand times slower
// than below it, and the flash reported no bubble point ("sums to 1.00000296"). It finds it
// now, and so for a tenth of that nitrogen, whose bubble point lies nearer water's.
TEST(ElectrolyteFlash, WaterHoldingDissolvedNitrogenHasItsBubblePoint) {
  props::Mixture m;
  std::string err;
  ASSERT_EQ(props::load({"WATER", "NITROGEN"}, "NRTL", m, err), props::kOk) << err;
  props::Chemistry c;
  c.name = "AIR";
  c.henry.push_back(props::Henry{"NITROGEN", {342.537 + std::log(0.01801528), -12592.8, -50.99, 0.036}});
  ASSERT_EQ(props::attach_chemistry(m, c, err), props::kOk) << err;
  auto t = thermo_of(m);
  for (double n2 : {1e-4, 1e-5}) {
    const Result r = kdx::flash::flash(*t, {1.0 - n2, n2}, vfp(0.0, 101325.0));
    ASSERT_EQ(r.code, OK) << n2 << ": " << r.message;
    EXPECT_GT(r.T, 300.0) << n2;
    EXPECT_LT(r.T, 373.15) << n2;
    double sum = 0;
    for (size_t i = 0; i < r.K.size(); ++i) sum += r.K[i] * r.x[i];
    EXPECT_NEAR(sum, 1.0, 1e-6) << n2;
    EXPECT_GT(r.K[1], 1e3) << n2;
  }
}

// A lean stripped water holding a trace of carbon dioxide beside its ammonia and hydrogen
// sulphide, with the carbamate equilibrium too, at a stripper's bottom pressure. Its bubble point
// is that of the same water without the trace (a millionth of a kelvin apart at 1e-12): the
// flash finds it there (it failed, saying so, while the trace's speciation did not converge), and
// never reports a temperature at which its liquid is past the bubble point (it reported 396.18 K,
// K x summing to 1.08, where the liquid is all vapour at any temperature above 393.6 K: the
// middle of a bracket of 7 K left by a state that did not settle, taken for a boiling point).
TEST(ElectrolyteFlash, ATraceOfCarbonDioxideNeverMovesTheBubblePoint) {
  const props::Mixture m = sour_with_carbamate();
  auto t = thermo_of(m);
  const double P = 201583.0;
  const Result plain = kdx::flash::flash(*t, {0.999876, 0.00012, 0.000004, 0.0}, vfp(0.0, P));
  ASSERT_EQ(plain.code, OK) << plain.message;
  for (double co2 : {1e-14, 1e-12, 1e-10}) {
    const Result r = kdx::flash::flash(*t, {0.999876 - co2, 0.00012, 0.000004, co2}, vfp(0.0, P));
    ASSERT_EQ(r.code, OK) << co2 << ": " << r.message;  // the trace's speciation converges now
    EXPECT_NEAR(r.T, plain.T, 1e-3) << co2;
    double sum = 0;
    for (size_t i = 0; i < r.K.size(); ++i) sum += r.K[i] * r.x[i];
    EXPECT_NEAR(sum, 1.0, 1e-6) << co2;
  }
}

// Speciated flashes converge wherever a column or a feed asks for them: bubble points of a
// stripped water with 1e-10 to 1e-6 of carbon dioxide (they ended "not converged") and of a rich
// sour water with carbon dioxide, and liquids far above water's critical
// point (the dielectric constant's fit went negative near 700 K, so no liquid could be evaluated
// there). Each answer balances, its liquid's species keep every element and the charge and meet
// each mass-action law, its vapour is in equilibrium with the speciated liquid (y_i = x_i phi_i
// of the liquid, an ideal gas) and, at a bubble point, sums to one.
TEST(ElectrolyteFlash, SpeciatedFlashesConvergeFromTracesToHotLiquids) {
  const props::Mixture m = sour_with_carbamate();
  auto t = thermo_of(m);
  const double P = 201583.0;
  auto lean = [](double co2) { return std::vector<double>{0.999876 - co2, 0.00012, 0.000004, co2}; };
  const struct Case {
    const char* label;
    std::vector<double> z;
    Spec spec;
  } cases[] = {
      {"stripped water, 1e-10 CO2, bubble point", lean(1e-10), vfp(0.0, P)},
      {"stripped water, 1e-8 CO2, bubble point", lean(1e-8), vfp(0.0, P)},
      {"stripped water, 1e-6 CO2, bubble point", lean(1e-6), vfp(0.0, P)},
      {"rich sour water with CO2, bubble point", {0.981, 0.008, 0.006, 0.005}, vfp(0.0, P)},
      {"rich sour water with CO2 at 700 K", {0.981, 0.008, 0.006, 0.005}, tp(700.0, P)},
      {"rich sour water with CO2 at 800 K, 50 bar", {0.981, 0.008, 0.006, 0.005}, tp(800.0, 5e6)},
  };
  for (const Case& c : cases) {
    const Result r = kdx::flash::flash(*t, c.z, c.spec);
    ASSERT_EQ(r.code, OK) << c.label << ": " << r.message;
    double sy = 0;
    for (size_t i = 0; i < c.z.size(); ++i) {
      EXPECT_NEAR(r.vf * r.y[i] + (1 - r.vf) * r.x[i], c.z[i], 1e-9 * c.z[i] + 1e-15) << c.label << " " << i;
      sy += r.y[i];
    }
    if (r.vf >= 1.0) continue;  // all vapour: no liquid to be in equilibrium with
    props::Speciation sp;
    ASSERT_EQ(props::speciate(m, r.T, r.x, sp), props::kOk) << c.label;
    kdx::test::expect_speciation_balanced(m, r.T, r.x, sp, c.label);
    std::vector<double> lp(c.z.size());
    ASSERT_EQ(m.lnphi(props::Phase::Liquid, r.T, r.P, r.x, lp), props::kOk) << c.label;
    for (size_t i = 0; i < c.z.size(); ++i)
      EXPECT_NEAR(r.y[i], r.x[i] * std::exp(lp[i]), 1e-6 * r.y[i] + 1e-14) << c.label << " " << i;
    EXPECT_NEAR(sy, 1.0, 1e-8) << c.label;
  }
}
