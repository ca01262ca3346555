// Whole columns with tray and packed sections (examples/benzene-toluene-tray-sizing.toml and
// examples/benzene-toluene-packing-rating.toml): the stage hydraulics against the solved column
// (the vapour to a stage is the vapour from the stage below, an ideal gas at its temperature and
// pressure), the sized diameters against Fair's correlation worked out here from those loads, the
// packed section's pressure drops and flooding, and a section that would move the pressures the
// column was not solved at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/host/block.h"
#include "engine/rt/rt.h"
#include "engine/sizing/hydraulics.h"
#include "tests/support/host_run.h"
#include "tests/support/messages.h"
#include "src/shared/block_status.h"

namespace fs = std::filesystem;
using kdx::Int;
using kdx::Real;

namespace {

// Result profiles and the stage hydraulics lists (position words of INTV).
constexpr int kSizingT = 107, kSizingP = 108, kSizingV = 112, kSizingY = 126;
constexpr int kML = 1054, kMV = 1055, kQL = 1056, kQV = 1057, kRhoL = 1058, kRhoV = 1059, kSigma = 1062;
constexpr Real kR = 8314.462618;               // J/(kmol K)
constexpr Real kMW[2] = {78.114, 92.141};      // benzene, toluene
constexpr Real kOneAtm = 101325.0, kPsi = 6894.757293168;

toml::table example(const char* name) {
  return toml::parse_file((fs::path(KDX_SOURCE_DIR) / "examples" / name).string());
}

struct Column {
  kdx::test::HostRun r;
  explicit Column(toml::table t) { kdx::test::run_column(t, r, 1e-8); }
  Real at(int w, Int j) const { return r.stage(w, j); }
  // Entry k of the REALV list whose position INTV word w holds.
  Real list(int w, Int k) const { return r.b.realv[size_t(r.I(w) + k - 2)]; }
  Real mw_vapour(Int j) const { return kMW[0] * r.comp(kSizingY, 1, j) + kMW[1] * r.comp(kSizingY, 2, j); }
};

TEST(SizedColumn, StageHydraulicsFollowTheSolvedColumn) {
  Column c(example("benzene-toluene-tray-sizing.toml"));
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  // Trays 2 to 13 get their vapour from the tray below and nothing else (the feed is liquid).
  for (Int j = 2; j <= 13; ++j) {
    SCOPED_TRACE(j);
    const Real mw = c.mw_vapour(j + 1), v = c.at(kSizingV, j + 1);
    EXPECT_NEAR(c.at(kMV, j), mw * v, 1e-4 * mw * v);
    const Real rho = c.at(kSizingP, j + 1) * mw / (kR * c.at(kSizingT, j + 1));
    EXPECT_NEAR(c.at(kRhoV, j), rho, 1e-4 * rho);
    EXPECT_NEAR(c.at(kQV, j), c.at(kMV, j) / c.at(kRhoV, j), 1e-9 * c.at(kQV, j));
    // An aromatic liquid near its boiling point: 750 to 850 kg/m3, 15 to 25 mN/m.
    EXPECT_GT(c.at(kRhoL, j), 750.0);
    EXPECT_LT(c.at(kRhoL, j), 850.0);
    EXPECT_GT(c.at(kSigma, j), 0.015);
    EXPECT_LT(c.at(kSigma, j), 0.025);
  }
}

// The section's system factor lowers the flooding velocity (and the downcomers' design velocity)
// it is sized to; its over-design factor raises the loads: the area needed goes with F / SF.
TEST(SizedColumn, DiametersFromFairsFloodingAtTheStageLoads) {
  struct Case {
    Real sf, over;
  };
  for (const Case k : {Case{1.0, 1.0}, Case{0.85, 1.0}, Case{1.0, 1.2}}) {
    SCOPED_TRACE(testing::Message() << "system factor " << k.sf << ", over-design " << k.over);
    toml::table t = example("benzene-toluene-tray-sizing.toml");
    auto* sec = (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table();
    if (k.sf != 1.0) sec->insert_or_assign("SYS-FACTOR", k.sf);
    if (k.over != 1.0) sec->insert_or_assign("OVER-DESIGN", k.over);
    Column c(std::move(t));
    ASSERT_EQ(c.r.status, 0) << c.r.messages;
    Real dmax = 0.0;
    Int jmax = 0;
    for (Int j = 2; j <= 14; ++j) {
      SCOPED_TRACE(j);
      const Real rl = c.at(kRhoL, j), rv = c.at(kRhoV, j), sigma = c.at(kSigma, j);
      const Real flv = (c.at(kML, j) / c.at(kMV, j)) * std::sqrt(rv / rl);
      // Fair (Lygeros and Magoulas' fit) on 600 mm trays at 80 % of flood, 10 % downcomers.
      const Real csb = 0.0105 + 8.127e-4 * std::pow(600.0, 0.755) * std::exp(-1.463 * std::pow(flv, 0.842));
      const Real uf = k.sf * csb * std::pow(1000.0 * sigma / 20.0, 0.2) * std::sqrt((rl - rv) / rv);
      const Real d = std::sqrt(4.0 * k.over * c.at(kQV, j) / (0.8 * uf) / 0.9 / kdx::sizing::kPi);
      EXPECT_NEAR(c.list(689, j), d, 1e-9 * d);
      if (d > dmax) dmax = d, jmax = j;
    }
    EXPECT_NEAR(c.list(661, 1), dmax, 1e-9 * dmax);
    EXPECT_EQ(c.r.b.intv[size_t(c.r.I(673) - 1)], jmax);
    // The report's design parameters are the factors the section was sized with.
    EXPECT_EQ(c.list(595, 1), k.sf);
    EXPECT_EQ(c.list(598, 1), k.over);
    // The stripping section carries more vapour: the largest tray is below the feed.
    EXPECT_GT(jmax, 8);
    // Around 175 kmol/h of aromatic vapour at 1 atm needs a column of 1.1 to 1.4 m.
    EXPECT_GT(dmax, 1.1 * std::sqrt(k.over / k.sf));
    EXPECT_LT(dmax, 1.4 * std::sqrt(k.over / k.sf));
  }
}

// Three-pass sieve trays sized with equal bubbling areas on the panels, then rated as laid out
// (the sized diameter, downcomer widths and DC-OFC-WALL, the wall to the off-centre downcomer's
// wall side): the rated trays run at the design approach and at the sizing's downcomer velocity.
// Left to the rating, the off-centre downcomer would sit where the panels have one flow path.
TEST(SizedColumn, ThreePassLayoutRatedBackAsLaidOut) {
  toml::table t = example("benzene-toluene-tray-sizing.toml");
  auto* sec = (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table();
  sec->insert_or_assign("NPASS", 3);
  sec->insert_or_assign("DC-BASIS", "EQUAL-AREA");
  Column s(t);
  ASSERT_EQ(s.r.status, 0) << s.r.messages;
  const Real d = s.list(661, 1), wo = s.list(2096, 1), wall = 0.5 * d - s.list(2099, 1) - 0.5 * wo;
  sec->insert_or_assign("MODE", "RATING");
  sec->insert_or_assign("FLOOD-METH", "FAIR");
  sec->insert_or_assign("DIAM", d);
  sec->insert_or_assign("DC-WIDTH-SIDE", s.list(2092, 1));
  sec->insert_or_assign("DC-WIDTH-OFF", wo);
  sec->insert_or_assign("DC-OFC-WALL", wall);
  sec->erase("DC-BASIS");
  Column r(t);
  ASSERT_EQ(r.r.status, 0) << r.r.messages;
  EXPECT_NEAR(r.list(680, 1), 0.8, 1e-6);
  EXPECT_NEAR(r.list(684, 1), s.list(665, 1), 1e-6 * s.list(665, 1));
  EXPECT_NEAR(r.list(749, 1), wall, 1e-12);
}

TEST(RatedPackedColumn, PressureDropsAndFloodingAtTheStageLoads) {
  Column c(example("benzene-toluene-packing-rating.toml"));
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  // Without P-UPDATE the column keeps its given pressures: 1 atm on top, 0.1 psi a stage.
  for (Int j = 1; j <= 15; ++j) EXPECT_NEAR(c.at(kSizingP, j), kOneAtm + (j - 1) * 0.1 * kPsi, 1e-6);
  const Real area = 0.25 * kdx::sizing::kPi * 1.4 * 1.4;
  const Real fpd = 56.0 / 0.3048;  // 25 mm metal Pall rings: the measured factor, 56 1/ft
  Real total = 0.0, fmax = 0.0;
  for (Int j = 2; j <= 14; ++j) {
    SCOPED_TRACE(j);
    const Real g = c.at(kMV, j) / area, l = c.at(kML, j) / area;
    const Real mul = c.at(1060, j);
    const Real dp = 0.5 * kdx::sizing::robbins_pressure_drop(g, l, c.at(kRhoV, j), c.at(kRhoL, j), mul, fpd);
    // The vapour loses the bed's friction and its own head over the stage's 0.5 m.
    const Real drop = dp + 0.5 * 9.80665 * c.at(kRhoV, j);
    EXPECT_NEAR(c.list(553, j), drop, 1e-9 * drop);
    total += drop;
    // At 1 atm Robbins' flood point (Kister and Gill's flood drop) is below Eckert's flood line.
    const Real gf = kdx::sizing::packing_flood_flux(l / g, c.at(kRhoV, j), c.at(kRhoL, j), mul, fpd);
    EXPECT_LT(gf, kdx::sizing::eckert_flood_flux(l / g, c.at(kRhoV, j), c.at(kRhoL, j), mul, fpd));
    EXPECT_NEAR(c.list(552, j), g / gf, 1e-9);
    fmax = std::max(fmax, g / gf);
    // The liquid held: Stichlmair, Bravo and Fair's holdup relation at that drop over 0.5 m of
    // bed, h0 (1 + 20 (dP/(rhoL g))^2), h0 = 0.555 (a uL^2/(g eps^4.65))^(1/3) below loading (a
    // volume); for Pall rings a few per cent of the bed.
    const Real ul = c.at(1056, j) / area, x = 2.0 * dp / (c.at(kRhoL, j) * 9.80665);
    const Real h = 0.555 * std::cbrt(223.5 * ul * ul / (9.80665 * std::pow(0.954, 4.65))) * (1.0 + 20.0 * x * x);
    EXPECT_NEAR(c.list(1212, j), h * area * 0.5, 1e-9);
    EXPECT_GT(h, 0.01);
    EXPECT_LT(h, 0.08);
  }
  EXPECT_NEAR(c.list(537, 1), total, 1e-9 * total);
  EXPECT_NEAR(c.list(536, 1), fmax, 1e-12);
  // A sound design: 60 to 80 % of flood, a few hundred Pa per metre of bed.
  EXPECT_GT(fmax, 0.6);
  EXPECT_LT(fmax, 0.8);
  EXPECT_GT(total / 6.5, 200.0);
  EXPECT_LT(total / 6.5, 800.0);
}

// A named packed section's report shows each stage's drop per height without its vapour's head:
// Robbins' friction at the stage's loads, the stage's drop (list 553) being that and the head.
TEST(RatedPackedColumn, NamedSectionShowsTheBedsFrictionPerHeight) {
  toml::table t = example("benzene-toluene-packing-rating.toml");
  (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table()->insert_or_assign("NAME", "BED");
  Column c(std::move(t));
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  const auto lines = kdx::test::report_lines(c.r);
  auto it = std::find(lines.begin(), lines.end(), "    ******* PACKING PROFILES *******");
  ASSERT_NE(it, lines.end());
  const Real area = 0.25 * kdx::sizing::kPi * 1.4 * 1.4, fpd = 56.0 / 0.3048;
  Int rows = 0;
  for (; it != lines.end() && rows < 13; ++it) {
    std::istringstream in(*it);
    Int j = 0;
    Real frac = 0, drop = 0, height = 0, per = 0;
    if (!(in >> j >> frac >> drop >> height >> per) || j < 2 || j > 14) continue;
    SCOPED_TRACE(j);
    ++rows;
    const Real friction = kdx::sizing::robbins_pressure_drop(c.at(kMV, j) / area, c.at(kML, j) / area, c.at(kRhoV, j),
                                                             c.at(kRhoL, j), c.at(1060, j), fpd);
    EXPECT_NEAR(per, friction, 1e-4 * friction);
    EXPECT_NEAR(drop, c.list(553, j), 1e-4 * drop);
  }
  EXPECT_EQ(rows, 13);
}

// The same bed in narrower columns, past its flood point (Kister and Gill's flood drop reached on
// Robbins' correlation): no steady drop exists there, so the flooded stages have none, nor has the
// section, as a bed the particle model finds flooded has none; the stages short of it keep theirs.
// A section that must update the pressures with such a bed fails the run on its missing drop;
// one that asks for it without the block's P-UPDATE is refused by the input check, since it would
// update nothing.
TEST(RatedPackedColumn, BedPastItsFloodPointHasNoPressureDrop) {
  const Real miss = 1e30;  // anything at or above the real missing marker
  struct Row {
    const char* label;
    Real diam;
    bool block_update, section_update;
    Int status;      // the block's
    Int refused;     // the input check's level-2 findings
    const char* routine;  // the message that says why ("" none)
    Int number;
  };
  const Row rows[] = {
      {"0.8 m, flooded", 0.8, false, false, 0, 0, "", 0},
      {"0.3 m, far past flooding", 0.3, false, false, 0, 0, "", 0},
      {"0.8 m under P-UPDATE", 0.8, true, true, -22, 0, "TPSAR", 3},
      {"0.001 m under P-UPDATE", 0.001, true, true, -22, 0, "TPSAR", 3},
      {"the section's P-UPDATE alone", 0.8, false, true, 0, 1, "ZPSAR", 41},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    toml::table t = example("benzene-toluene-packing-rating.toml");
    toml::table& sec = *(*t["COLUMN"]["INTERNALS"].as_array())[0].as_table();
    sec.insert_or_assign("DIAM", row.diam);
    if (row.section_update) sec.insert_or_assign("P-UPDATE", "YES");
    if (row.block_update) t["COLUMN"].as_table()->insert_or_assign("P-UPDATE", "YES");
    Column c(t);
    ASSERT_EQ(c.r.status, row.status) << c.r.messages;
    Int level2 = 0;
    bool said = row.number == 0;
    for (const auto& m : kdx::dms::messages()) {
      if (m.level == 2 && m.routine == "ZPSAR") ++level2;
      said = said || (m.routine == row.routine && m.number == row.number);
    }
    EXPECT_EQ(level2, row.refused);
    EXPECT_TRUE(said) << c.r.messages;
    if (row.status != 0) continue;
    // The pressures stay on the given line, and every flooded stage's drop is missing.
    const Real area = 0.25 * kdx::sizing::kPi * row.diam * row.diam, fpd = 56.0 / 0.3048;
    Int flooded = 0;
    for (Int j = 2; j <= 14; ++j) {
      SCOPED_TRACE(j);
      EXPECT_NEAR(c.at(kSizingP, j), kOneAtm + (j - 1) * 0.1 * kPsi, 1e-6);
      const Real g = c.at(kMV, j) / area, l = c.at(kML, j) / area;
      const Real gf = kdx::sizing::random_packing_flood_flux(l / g, c.at(kRhoV, j), c.at(kRhoL, j), c.at(1060, j), fpd);
      if (g > gf) {
        ++flooded;
        EXPECT_GE(c.list(553, j), miss);
      } else {
        EXPECT_LT(c.list(553, j), 1e5);
      }
    }
    EXPECT_GT(flooded, 0);
    EXPECT_GE(c.list(537, 1), miss);
    EXPECT_GT(c.list(536, 1), 1.0);  // the flooding fraction still says how far past it is
  }
}

// With the block's P-UPDATE the inside-out method rates the section between outside iterations
// and solves the column at the pressures it gives: the vapour loses each packed stage's drop
// crossing it, so every stage below the bed's top (the reboiler included) sits the drop of the
// stage above it below that stage, and the reboiler the section's reported drop below its top.
TEST(RatedPackedColumn, PressuresUpdatedFromThePackedBed) {
  toml::table t = example("benzene-toluene-packing-rating.toml");
  t["COLUMN"].as_table()->insert_or_assign("P-UPDATE", "YES");
  (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table()->insert_or_assign("P-UPDATE", "YES");
  Column c(t);
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  EXPECT_NEAR(c.at(kSizingP, 1), kOneAtm, 1e-6);
  EXPECT_NEAR(c.at(kSizingP, 2), kOneAtm + 0.1 * kPsi, 1e-6);
  for (Int j = 2; j <= 14; ++j) {
    SCOPED_TRACE(j);
    EXPECT_NEAR(c.at(kSizingP, j + 1) - c.at(kSizingP, j), c.list(553, j), 1e-4 * c.at(kSizingP, j));
    EXPECT_GT(c.list(553, j), 100.0);
  }
  EXPECT_NEAR(c.at(kSizingP, 15) - c.at(kSizingP, 2), c.list(537, 1), 1e-4 * c.at(kSizingP, 15));
}

// The same column with P-UPDATE solved by each method: SUM-RATES rates the section after every
// outside iteration and NEWTON in every pass of its pressure loop, as STANDARD does after every
// middle loop; all three end at one solution, every stage below the bed's top its drop of the
// stage above below that stage.
TEST(RatedPackedColumn, EveryMethodSolvesAtThePressuresOfItsBed) {
  std::vector<Real> ref_t, ref_p;
  for (const char* method : {"STANDARD", "SUM-RATES", "NEWTON"}) {
    SCOPED_TRACE(method);
    toml::table t = example("benzene-toluene-packing-rating.toml");
    t["COLUMN"].as_table()->insert_or_assign("P-UPDATE", "YES");
    t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", method);
    (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table()->insert_or_assign("P-UPDATE", "YES");
    Column c(t);
    ASSERT_EQ(c.r.status, 0) << c.r.messages;
    for (Int j = 2; j <= 14; ++j) {
      SCOPED_TRACE(j);
      EXPECT_NEAR(c.at(kSizingP, j + 1) - c.at(kSizingP, j), c.list(553, j), 1e-4 * c.at(kSizingP, j));
    }
    EXPECT_NEAR(c.at(kSizingP, 15) - c.at(kSizingP, 2), c.list(537, 1), 1e-4 * c.at(kSizingP, 15));
    if (ref_t.empty()) {
      for (Int j = 1; j <= 15; ++j) ref_t.push_back(c.at(kSizingT, j)), ref_p.push_back(c.at(kSizingP, j));
      continue;
    }
    for (Int j = 1; j <= 15; ++j) {
      SCOPED_TRACE(j);
      EXPECT_NEAR(c.at(kSizingT, j), ref_t[size_t(j - 1)], 0.01);
      EXPECT_NEAR(c.at(kSizingP, j), ref_p[size_t(j - 1)], 2.0);
    }
  }
}

// Bubble-cap trays of 1.4 m that set the column's pressures (the packed example's column with
// its bed made a TRAY-RATE section), each tray worked out here from the stage loads: the 3 in caps
// given on a 0.12 m triangular pitch over the bubbling area, their slots half the caps'
// cross-section, the slot orifice loss (1/0.61^2 velocity heads) and, with the slots fully open,
// the liquid from the caps' rims (12.7 mm skirt) to the 2.75 in weir such caps take when none is
// given and the crest (Francis, as the sieve tray's); the backup as the sieve tray's. The pressures are the top tray's plus the drops of
// the trays above each stage, and the column balances there.
TEST(RatedTrayColumn, BubbleCapTraysSetThePressuresTheColumnIsSolvedAt) {
  toml::table t = example("benzene-toluene-packing-rating.toml");
  t["COLUMN"].as_table()->insert_or_assign("P-UPDATE", "YES");
  auto* sec = (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table();
  toml::table trays;
  trays.insert("STAGE1", 2);
  trays.insert("STAGE2", 14);
  trays.insert("KIND", "TRAYS");
  trays.insert("MODE", "RATING");
  trays.insert("TRAYTYPE", "BUBBLE-CAPS");
  trays.insert("DIAM", 1.4);
  trays.insert("TRAY-SPACE", 0.6);
  trays.insert("CAP-DIAM", 0.0762);
  trays.insert("CAP-SPACE", 0.12);
  trays.insert("SKIRT-HT", 0.0127);
  *sec = trays;
  Column c(t);
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  constexpr Real g = 9.80665, d = 1.4, ts = 0.6, hw = 0.06985, cap = 0.0762, pitch = 0.12, skirt = 0.0127;
  const Real r = d / 2, h = 0.1565 * d, at = kdx::sizing::kPi * r * r;
  const Real ad = r * r * std::acos((r - h) / r) - (r - h) * std::sqrt(2 * r * h - h * h);
  const Real lw = 2 * std::sqrt(2 * r * h - h * h), aa = at - 2 * ad;
  const Real caps = std::floor(aa / (std::sqrt(3.0) / 2 * pitch * pitch));
  const Real slots = caps * 0.5 * kdx::sizing::kPi / 4 * cap * cap;
  Real total = 0, bmax = 0;
  for (Int j = 2; j <= 14; ++j) {
    SCOPED_TRACE(j);
    const Real rl = c.at(kRhoL, j), rv = c.at(kRhoV, j), ql = c.at(1056, j), us = c.at(kQV, j) / slots;
    const Real hd = (rv / rl) * us * us / (2 * g * 0.61 * 0.61);
    const Real how = 0.75 * std::pow(ql / lw, 2.0 / 3.0);
    const Real ht = hd + hw - skirt + how;
    EXPECT_NEAR(c.list(698, j), ht * rl * g, 1e-6 * ht * rl * g);
    // The weir default sets the clearance under the apron half an inch below it.
    const Real backup = hw + how + ht + 0.166 * std::pow(ql / ((hw - 0.0127) * lw), 2);
    EXPECT_NEAR(c.list(701, j), backup, 1e-6 * backup);
    // Its froth, at half the clear liquid's density, over the tray spacing.
    EXPECT_NEAR(c.list(700, j), backup / (0.5 * ts), 1e-6 * backup);
    // The vapour from below loses the tray's drop crossing it.
    EXPECT_NEAR(c.at(kSizingP, j + 1) - c.at(kSizingP, j), c.list(698, j), 1e-4 * c.list(698, j));
    total += c.list(698, j), bmax = std::max(bmax, backup);
  }
  EXPECT_NEAR(c.at(kSizingP, 2), kOneAtm + 0.1 * kPsi, 1e-6);
  EXPECT_NEAR(c.list(681, 1), total, 1e-9 * total);
  EXPECT_NEAR(c.at(kSizingP, 15) - c.at(kSizingP, 2), total, 1e-4 * total);
  EXPECT_NEAR(c.list(682, 1), bmax, 1e-6 * bmax);
  // Some 0.1 psi a bubble-cap tray, mostly the liquid it carries.
  EXPECT_GT(total / 13, 500.0);
  EXPECT_LT(total / 13, 1000.0);
  const auto lines = kdx::test::report_lines(c.r);
  EXPECT_LT(std::fabs(kdx::test::report_final_error(lines, "COMPONENT MASS BALANCE")), 1e-5);
  EXPECT_LT(std::fabs(kdx::test::report_final_error(lines, "BUBBLE POINT")), 1e-3);
}

// Sieve trays of 1.4 m rated at the solved loads (examples/benzene-toluene-tray-rating.toml), each
// tray worked out here from the published forms: Fair's flooding (Lygeros and Magoulas' fit) on the
// net area, the side downcomer a segment 0.1565 D deep; the tray drop as the orifice head (C0 of
// Liebson, Kelley and Bullington's curves, 6.35 mm deck over 12.7 mm holes), Bennett's clear liquid
// and the surface-tension head; the downcomer backup as weir, crest (Francis), tray drop and apron
// head (Coulson & Richardson vol. 6).
// A system factor below 1 lowers the capacity the trays flood at and leaves the drops alone.
TEST(RatedTrayColumn, FloodingPressureDropAndBackupAtTheStageLoads) {
  for (const Real sf : {1.0, 0.85}) {
    SCOPED_TRACE(testing::Message() << "system factor " << sf);
    toml::table input = example("benzene-toluene-tray-rating.toml");
    // The foaming system's rating also takes its dry drop 1.2 times and a downcomer froth of 0.4
    // times the liquid's density (else 1 and 0.5), and its downcomers slope to 60 % of their top
    // width: the tray below bubbles over the rest, and the liquid leaves under a shorter apron.
    const Real mult = sf != 1.0 ? 1.2 : 1.0, froth = sf != 1.0 ? 0.4 : 0.5, slope = sf != 1.0 ? 0.6 : 1.0;
    constexpr Real g = 9.80665, d = 1.4, ts = 0.6, hw = 0.05, clear = 0.038, dh = 0.0127, open = 0.1;
    constexpr Real deck = 0.00635;  // the input check's standard deck nearest the default
    const Real r = d / 2, h = 0.1565 * d, at = kdx::sizing::kPi * r * r;
    if (sf != 1.0) {
      toml::table& e = *(*input["COLUMN"]["INTERNALS"].as_array())[0].as_table();
      e.insert_or_assign("SYS-FACTOR", sf);
      e.insert_or_assign("DRY-DP-MULT", mult);
      e.insert_or_assign("DC-FROTH-DENS", froth);
      e.insert_or_assign("DC-BOT-SIDE", slope * h);
    }
    Column c(std::move(input));
    ASSERT_EQ(c.r.status, 0) << c.r.messages;
    const auto segment = [&](Real w) { return r * r * std::acos((r - w) / r) - (r - w) * std::sqrt(2 * r * w - w * w); };
    const Real ad = segment(h), hb = slope * h;
    const Real lw = 2 * std::sqrt(2 * r * h - h * h), aa = at - ad - segment(hb);
    const Real apron = 2 * std::sqrt(2 * r * hb - hb * hb);
    Real total = 0, fmax = 0, bmax = 0;
    for (Int j = 2; j <= 14; ++j) {
      SCOPED_TRACE(j);
      const Real rl = c.at(kRhoL, j), rv = c.at(kRhoV, j), sigma = c.at(kSigma, j), qv = c.at(kQV, j);
      const Real ql = c.at(1056, j);
      const Real flv = (c.at(kML, j) / c.at(kMV, j)) * std::sqrt(rv / rl);
      const Real csb = 0.0105 + 8.127e-4 * std::pow(600.0, 0.755) * std::exp(-1.463 * std::pow(flv, 0.842));
      const Real uf = csb * std::pow(1000.0 * sigma / 20.0, 0.2) * std::sqrt((rl - rv) / rv);
      const Real flood = qv / ((at - ad) * sf * uf);
      EXPECT_NEAR(c.list(697, j), flood, 1e-6 * flood);
      const Real ua = qv / aa, uh = ua / open;
      const Real c0 = 0.74 * open + std::exp(0.29 * deck / dh - 0.56);
      const Real hd = mult * (rv / rl) * uh * uh / (2 * g * c0 * c0);
      const Real alpha = std::exp(-12.55 * std::pow(ua * std::sqrt(rv / (rl - rv)), 0.91));
      const Real cc = 0.50 + 0.438 * std::exp(-137.8 * hw);
      const Real hcl = alpha * (hw + cc * std::pow(ql / (lw * alpha), 0.67));
      const Real ht = hd + hcl + 6 * sigma / (g * rl * dh);
      EXPECT_NEAR(c.list(698, j), ht * rl * g, 1e-6 * ht * rl * g);
      const Real backup = hw + 0.75 * std::pow(ql / lw, 2.0 / 3.0) + ht + 0.166 * std::pow(ql / (clear * apron), 2);
      EXPECT_NEAR(c.list(701, j), backup, 1e-6 * backup);
      EXPECT_NEAR(c.list(700, j), c.list(701, j) / (froth * ts), 1e-12);
      total += c.list(698, j), fmax = std::max(fmax, c.list(697, j)), bmax = std::max(bmax, c.list(701, j));
    }
    EXPECT_NEAR(c.list(681, 1), total, 1e-9 * total);
    EXPECT_NEAR(c.list(680, 1), fmax, 1e-12);
    EXPECT_NEAR(c.list(682, 1), bmax, 1e-12);
    // The column of 1.4 m carries the loads the 80 % design of 1.26 m was sized for at about 65 %;
    // half a kilopascal a sieve tray, a downcomer's froth filling half its height or so.
    EXPECT_GT(fmax * sf, 0.6);
    EXPECT_LT(fmax * sf, 0.7);
    EXPECT_GT(total / 13, 400.0);
    EXPECT_LT(total / 13, 800.0);
    EXPECT_NEAR(c.list(683, 1), bmax / (froth * ts), 1e-12);
    EXPECT_LT(c.list(683, 1), 0.8);
  }
}

// The same sieve trays at 1.15 m, setting the column's pressures: every outside iteration rates
// them at a column not yet solved, but the user is warned once, of the solved column: the warning
// names the largest flooding of the section's stages and its stage, as the rating tables give them
// (each iteration's rating used to warn of its own, stale figures).
// The section is named, in a named internals option: its downcomers' froth is measured against
// the tray spacing and the weir it spills over, and the report's warnings name it.
TEST(RatedTrayColumn, FloodingIsWarnedOfOnceForTheSolvedColumn) {
  toml::table t = example("benzene-toluene-tray-rating.toml");
  t["COLUMN"].as_table()->insert_or_assign("P-UPDATE", "YES");
  t["COLUMN"].as_table()->insert_or_assign("INTERNALS-OPTION", "design1");
  toml::table& e = *(*t["COLUMN"]["INTERNALS"].as_array())[0].as_table();
  e.insert_or_assign("DIAM", 1.15);
  e.insert_or_assign("NAME", "Rect");
  Column c(t);
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  EXPECT_NEAR(c.list(683, 1), c.list(682, 1) / (0.5 * (0.6 + 0.05)), 1e-12);
  for (Int j = 2; j <= 14; ++j) EXPECT_NEAR(c.list(700, j), c.list(701, j) / (0.5 * 0.65), 1e-12) << j;
  Real fmax = 0;
  Int at = 0;
  for (Int j = 2; j <= 14; ++j)
    if (c.list(697, j) > fmax) fmax = c.list(697, j), at = j;
  ASSERT_GT(fmax, 0.8);
  EXPECT_NEAR(c.list(680, 1), fmax, 1e-12);
  const std::string& m = c.r.messages;
  const size_t first = m.find("FLOODING CAPACITY");
  ASSERT_NE(first, std::string::npos) << m;
  EXPECT_EQ(m.find("FLOODING CAPACITY", first + 1), std::string::npos) << m;
  char figure[64];
  std::snprintf(figure, sizeof figure, "RUNS AT %.1f %% OF", 100.0 * fmax);
  EXPECT_NE(m.find(figure), std::string::npos) << m;
  EXPECT_NE(m.find("CAPACITY AT STAGE " + std::to_string(at) + ","), std::string::npos) << m;
  const auto lines = kdx::test::report_lines(c.r);
  bool label = false;
  for (const std::string& l : lines) label = label || l.rfind("    DC BACKUP/(TSPC+WHT)", 0) == 0;
  EXPECT_TRUE(label);
  const std::string said = kdx::test::message_text();
  EXPECT_NE(said.find("JET FLOOD IN COLUMN BT      , OPTION DESIGN1 ,"), std::string::npos) << said;
  EXPECT_NE(said.find("      SECTION RECT     EXCEEDS 80%."), std::string::npos) << said;
  // The named section keeps its tray as rated: a one-pass sieve deck (integer record), its
  // 12.7 mm holes at a tenth of the bubbling area, which is the cross-section less the two
  // segments its downcomers' tops cut off (real record word 4), and per stage the loads it was
  // rated at (the tray drop is panel A's, the only panel).
  EXPECT_EQ(c.r.b.intv[size_t(c.r.I(2491) - 1)], 2);
  EXPECT_EQ(c.r.b.intv[size_t(c.r.I(2491))], 1);
  EXPECT_NEAR(c.list(2495, 14), 0.1, 1e-15);
  EXPECT_NEAR(c.list(2495, 13), 0.0127, 1e-15);
  const Real rr = 0.5 * 1.15, w = c.list(2495, 4);
  ASSERT_GT(w, 0.0);
  const Real segment = rr * rr * std::acos((rr - w) / rr) - (rr - w) * std::sqrt(2.0 * rr * w - w * w);
  const Real active = kdx::sizing::kPi * rr * rr - 2.0 * segment;
  const Int holes = c.r.b.intv[size_t(c.r.I(2419) - 1)];
  EXPECT_EQ(holes, std::lround(0.1 * active / (0.25 * kdx::sizing::kPi * 0.0127 * 0.0127)));
  for (Int j = 2; j <= 14; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(c.list(2498, j), c.at(kQV, j));
    EXPECT_EQ(c.list(2499, j), c.at(kQL, j));
    EXPECT_EQ(c.list(2500, j), c.at(kRhoV, j));
    EXPECT_EQ(c.list(2501, j), c.at(kRhoL, j));
    EXPECT_EQ(c.list(2502, j), c.list(698, j));
    EXPECT_NEAR(c.list(2503, j), c.at(kML, j) / c.at(kMV, j) * std::sqrt(c.at(kRhoV, j) / c.at(kRhoL, j)), 1e-12);
    EXPECT_EQ(c.list(2504, j), c.at(kSigma, j));
  }
  // The report shows the holes and the loads' table.
  std::string holes_line, loads_row;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].rfind("    NUMBER OF HOLES", 0) == 0) holes_line = lines[k];
    if (lines[k] == "    ******* RATING LOADS *******" && k + 8 < lines.size()) loads_row = lines[k + 8];
  }
  EXPECT_NE(holes_line.find(" " + std::to_string(holes)), std::string::npos) << holes_line;
  ASSERT_EQ(loads_row.rfind("        5 ", 0), 0u) << loads_row;
  EXPECT_NEAR(std::stod(loads_row.substr(9, 14)), c.at(kQV, 5), 1e-4 * c.at(kQV, 5)) << loads_row;
  EXPECT_NEAR(std::stod(loads_row.substr(37, 14)), c.at(kRhoL, 5), 1e-4 * c.at(kRhoL, 5)) << loads_row;
}

// Ballast trays of 1.4 m that set the column's pressures (examples/benzene-toluene-valve-trays.toml),
// each tray worked out here from the stage loads: the valves (14-gauge stainless, 8000 kg/m3, the
// input check's 139.927 a square metre over 39 mm orifices) float partly open at 1.35 tv rhoM/rhoL
// + 0.2 (rhoV/rhoL) uh^2 and are an orifice of 0.86 (rhoV/rhoL) uh^2 fully open (inches with ft/s),
// the larger of the two; Bennett's clear liquid and the surface-tension head at the orifice. The
// pressures are the top tray's plus the drops of the trays above each stage (the reboiler below
// the last tray by its drop), and the column balances there.
TEST(RatedTrayColumn, ValveTraysSetThePressuresTheColumnIsSolvedAt) {
  Column c(example("benzene-toluene-valve-trays.toml"));
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  constexpr Real g = 9.80665, d = 1.4, hw = 0.05, tv = 0.0019, rhom = 8000.0, dorf = 0.039;
  constexpr Real inch = 0.0254 / (0.3048 * 0.3048);
  const Real r = d / 2, h = 0.1565 * d, at = kdx::sizing::kPi * r * r;
  const Real ad = r * r * std::acos((r - h) / r) - (r - h) * std::sqrt(2 * r * h - h * h);
  const Real lw = 2 * std::sqrt(2 * r * h - h * h), aa = at - 2 * ad;
  const Real open = 139.92743 * 0.25 * kdx::sizing::kPi * dorf * dorf;
  bool partly = false, fully = false;
  // Glitsch's downcomer design velocity on 24 in (0.6 m) trays: the least of 250, 41 (rhoL -
  // rhoV)^0.5 and 7.5 x 23.622^0.5 (rhoL - rhoV)^0.5 gpm/ft2, densities in lb/ft3.
  constexpr Real gpm_ft2 = 3.785411784e-3 / 60.0 / (0.3048 * 0.3048), lb_ft3 = 0.0624280;
  Real most = 0.0;
  Int jmost = 0;
  for (Int j = 2; j <= 14; ++j) {
    SCOPED_TRACE(j);
    const Real rl = c.at(kRhoL, j), rv = c.at(kRhoV, j), sigma = c.at(kSigma, j), ql = c.at(1056, j);
    const Real uh = c.at(kQV, j) / aa / open;
    const Real root = std::sqrt((rl - rv) * lb_ft3);
    const Real design = std::min({250.0, 41.0 * root, 7.5 * std::sqrt(0.6 / 0.0254) * root}) * gpm_ft2;
    if (ql / ad / design > most) most = ql / ad / design, jmost = j;
    const Real part = 1.35 * tv * rhom / rl + 0.2 * inch * (rv / rl) * uh * uh;
    const Real full = 0.86 * inch * (rv / rl) * uh * uh;
    (part > full ? partly : fully) = true;
    const Real ua = c.at(kQV, j) / aa;
    const Real alpha = std::exp(-12.55 * std::pow(ua * std::sqrt(rv / (rl - rv)), 0.91));
    const Real hcl = alpha * (hw + (0.50 + 0.438 * std::exp(-137.8 * hw)) * std::pow(ql / (lw * alpha), 0.67));
    const Real ht = std::max(part, full) + hcl + 6 * sigma / (g * rl * dorf);
    EXPECT_NEAR(c.list(698, j), ht * rl * g, 1e-6 * ht * rl * g);
    // The vapour from below loses the tray's drop crossing it.
    EXPECT_NEAR(c.at(kSizingP, j + 1) - c.at(kSizingP, j), c.list(698, j), 1e-4 * c.list(698, j));
  }
  // At these loads (some 9 m/s through the orifices) every valve is fully open.
  EXPECT_TRUE(fully);
  EXPECT_FALSE(partly);
  EXPECT_NEAR(c.at(kSizingP, 2), kOneAtm + 0.1 * kPsi, 1e-6);
  EXPECT_NEAR(c.at(kSizingP, 15) - c.at(kSizingP, 2), c.list(681, 1), 1e-4 * c.list(681, 1));
  // The most loaded downcomer against its design velocity, and its stage.
  EXPECT_NEAR(c.list(685, 1), most, 1e-6 * most);
  EXPECT_EQ(c.r.I(c.r.I(679)), jmost);
  const auto lines = kdx::test::report_lines(c.r);
  EXPECT_LT(std::fabs(kdx::test::report_final_error(lines, "COMPONENT MASS BALANCE")), 1e-5);
  EXPECT_LT(std::fabs(kdx::test::report_final_error(lines, "BUBBLE POINT")), 1e-3);
  // BALLAST trays named by their tray type alone carry V-1 valves (the flat-orifice deck rated
  // above), and the rating report names them so.
  const auto valve = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.rfind("    VALVE TYPE ", 0) == 0; });
  ASSERT_NE(valve, lines.end());
  EXPECT_NE(valve->find(std::string(28, ' ') + "V-1"), std::string::npos) << *valve;
}

// The sieve-tray splitter's trays as three named decks of their own, each worked out here at the
// stage loads: trays 2 to 5 a custom deck with downcomers (12 % of the cross-section, 1.1 m of
// weir, 0.61 m deep from the weir top, so 40 mm above the tray below), rated as a sieve deck on
// those; trays 6 to 9 a dual-flow deck, 20 % open, holding 30 mm of clear liquid, flooding at the
// counter-current limit of its holes (Kutateladze numbers, Ku = 3.2 for the vapour alone); trays
// 10 to 14 three lattice downcomers 0.12 m wide on a 0.4 m pitch, 20 mm short of the shell,
// 0.4 m deep, their slots 30 % of their area. The report gives each deck its lines.
TEST(RatedTrayColumn, CustomDualFlowAndLatticeDecksAtTheStageLoads) {
  toml::table t = example("benzene-toluene-tray-rating.toml");
  toml::array es;
  const toml::table common{{"KIND", "TRAYS"},   {"MODE", "RATING"}, {"FLOOD-METH", "FAIR"}, {"DIAM", 1.4},
                           {"TRAY-SPACE", 0.6}, {"WEIR-HT", 0.05},  {"HOLE-DIAM", 0.0127}, {"HOLE-AREA", 0.1}};
  toml::table a = common, dual = common, lat = common;
  for (auto [k, v] : std::vector<std::pair<const char*, double>>{
           {"WEIR-LN-TOT", 1.1}, {"DCHT-TOTAL", 0.61}, {"DC-AREA-CUS", 0.12}})
    a.insert_or_assign(k, v);
  a.insert_or_assign("NAME", "CUSTOM"), a.insert_or_assign("TRAYTYPE", "CUSTOM"), a.insert_or_assign("HAS-DC", "YES");
  a.insert_or_assign("STAGE1", 2), a.insert_or_assign("STAGE2", 5);
  dual.insert_or_assign("NAME", "DUAL"), dual.insert_or_assign("TRAYTYPE", "CUSTOM");
  dual.insert_or_assign("HAS-DC", "NO"), dual.insert_or_assign("CLEAR-LIQ-HT", 0.03);
  dual.insert_or_assign("HOLE-AREA", 0.2), dual.insert_or_assign("STAGE1", 6), dual.insert_or_assign("STAGE2", 9);
  lat.insert_or_assign("NAME", "LATTICE"), lat.insert_or_assign("TRAYTYPE", "SIEVE");
  lat.insert_or_assign("DC-ARRANGE", "LATTICE"), lat.insert_or_assign("LAT-NDC", 3);
  for (auto [k, v] : std::vector<std::pair<const char*, double>>{{"LAT-DC-WIDTH", 0.12}, {"LAT-END-GAP", 0.02},
                                                                {"LAT-DC-SPACING", 0.4}, {"LAT-EXIT-RATIO", 0.3},
                                                                {"LAT-DC-HT", 0.4}})
    lat.insert_or_assign(k, v);
  lat.insert_or_assign("STAGE1", 10), lat.insert_or_assign("STAGE2", 14);
  es.push_back(a), es.push_back(dual), es.push_back(lat);
  t["COLUMN"].as_table()->insert_or_assign("INTERNALS", es);
  Column c(std::move(t));
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  constexpr Real g = 9.80665, d = 1.4, ts = 0.6, hw = 0.05, dh = 0.0127, deck = 0.00635;
  const Real r = d / 2, at = kdx::sizing::kPi * r * r;
  // Lattice boxes at -0.4, 0 and 0.4 m: strips of the circle (the integral of its chord) less the
  // end gaps; both long edges of each are weirs.
  const auto strip = [&](Real x) { return x * std::sqrt(r * r - x * x) + r * r * std::asin(x / r); };
  const auto chord = [&](Real x) { return 2 * std::sqrt(r * r - x * x); };
  Real alat = 0, wlat = 0;
  for (const Real x : {-0.4, 0.0, 0.4})
    alat += strip(x + 0.06) - strip(x - 0.06) - 2 * 0.02 * 0.12, wlat += chord(x - 0.06) + chord(x + 0.06) - 4 * 0.02;
  struct Deck {
    Int first, last;
    Real net, active, dc, weir, open;
  };
  const Deck decks[3] = {{2, 5, 0.88 * at, 0.76 * at, 0.12 * at, 1.1, 0.1},
                         {6, 9, at, at, 0.0, 0.0, 0.2},
                         {10, 14, at - alat, at - alat, alat, wlat, 0.1}};
  for (Int k = 1; k <= 3; ++k) {
    const Deck& q = decks[k - 1];
    SCOPED_TRACE(k);
    Real total = 0, bmax = 0;
    for (Int j = q.first; j <= q.last; ++j) {
      SCOPED_TRACE(j);
      const Int at_k = 15 * (k - 1) + j;
      const Real rl = c.at(kRhoL, j), rv = c.at(kRhoV, j), sigma = c.at(kSigma, j), qv = c.at(kQV, j);
      const Real ql = c.at(1056, j), ua = qv / q.active, uh = ua / q.open;
      Real flood = 0;
      if (k == 2) {
        const Real x = std::sqrt(ql / qv * std::sqrt(rl / rv));
        flood = uh / (3.2 / ((1 + x) * (1 + x)) * std::pow(g * sigma * (rl - rv), 0.25) / std::sqrt(rv));
      } else {
        const Real flv = (c.at(kML, j) / c.at(kMV, j)) * std::sqrt(rv / rl);
        const Real csb = 0.0105 + 8.127e-4 * std::pow(600.0, 0.755) * std::exp(-1.463 * std::pow(flv, 0.842));
        flood = qv / (q.net * csb * std::pow(1000.0 * sigma / 20.0, 0.2) * std::sqrt((rl - rv) / rv));
      }
      EXPECT_NEAR(c.list(697, at_k), flood, 1e-6 * flood);
      const Real c0 = 0.74 * q.open + std::exp(0.29 * deck / dh - 0.56);
      const Real hd = (rv / rl) * uh * uh / (2 * g * c0 * c0);
      const Real alpha = std::exp(-12.55 * std::pow(ua * std::sqrt(rv / (rl - rv)), 0.91));
      const Real hcl = k == 2 ? 0.03
                              : alpha * (hw + (0.50 + 0.438 * std::exp(-137.8 * hw)) * std::pow(ql / (q.weir * alpha), 0.67));
      const Real ht = hd + hcl + 6 * sigma / (g * rl * dh);
      EXPECT_NEAR(c.list(698, at_k), ht * rl * g, 1e-6 * ht * rl * g);
      total += ht * rl * g;
      if (k == 2) {
        EXPECT_EQ(c.list(701, at_k), kdx::dms::kRealMissing);
        continue;
      }
      // The custom downcomer is sealed by the tray below and its liquid leaves under a 40 mm gap
      // along the weir; the lattice downcomer hangs 0.25 m above the tray below and loses its
      // slots' head.
      const Real backup = k == 1 ? hw + 0.75 * std::pow(ql / q.weir, 2.0 / 3.0) + ht + 0.166 * std::pow(ql / (0.04 * 1.1), 2)
                                 : ht + 0.166 * std::pow(ql / (0.3 * alat), 2);
      EXPECT_NEAR(c.list(701, at_k), backup, 1e-6 * backup);
      EXPECT_NEAR(c.list(700, at_k), backup / (0.5 * (k == 1 ? ts + hw : 0.4)), 1e-6 * backup);
      EXPECT_NEAR(c.list(699, at_k), ql / q.dc, 1e-9);
      bmax = std::max(bmax, backup);
    }
    EXPECT_NEAR(c.list(681, k), total, 1e-6 * total);
    if (k != 2) EXPECT_NEAR(c.list(682, k), bmax, 1e-6 * bmax);
    else EXPECT_EQ(c.list(682, k), kdx::dms::kRealMissing);
  }
  const auto lines = kdx::test::report_lines(c.r);
  const auto has = [&](const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l == text; });
  };
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("    TRAY TYPE ", 0) == 0 && l.size() > 6 && l.compare(l.size() - 7, 7, " CUSTOM") == 0;
  }));
  EXPECT_TRUE(has("    DOWNCOMER ARRANGEMENT" + std::string(37, ' ') + "LATTICE"));
  for (const char* label : {"NUMBER OF DOWNCOMERS", "DOWNCOMER HEIGHT", "DOWNCOMER WIDTH", "DOWNCOMER END GAP",
                            "DOWNCOMER SPACING", "LIQUID EXIT AREA/DC AREA", "STAGE-MAX WEIRLOADING"})
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind(std::string("    ") + label, 0) == 0;
    })) << label;
  // The custom deck with downcomers and the lattice name no panel; the dual-flow deck has no
  // backup or weir lines (three rated sections, two with downcomers).
  // The custom deck gives no openings, so it is a sieve deck: its downcomer velocity is not set
  // against a valve tray's design velocity, no more than the lattice's.
  Int weirs = 0, backups = 0, velocities = 0, design = 0;
  for (const std::string& l : lines) {
    weirs += l.rfind("    STAGE-MAX WEIRLOADING", 0) == 0 ? 1 : 0;
    backups += l.rfind("    DC BACKUP/(TSPC+WHT)", 0) == 0 ? 1 : 0;
    velocities += l.rfind("    STAGE-MAX DC VELOCITY ", 0) == 0 ? 1 : 0;
    design += l.find("DESIGN VEL") != std::string::npos ? 1 : 0;
    EXPECT_EQ(l.find("(PANEL A)"), std::string::npos) << l;
  }
  EXPECT_EQ(weirs, 2);
  EXPECT_EQ(backups, 2);
  EXPECT_EQ(velocities, 2);
  EXPECT_EQ(design, 0);
  // Each deck keeps the loads its stages were rated at, the drops its own, and the sections'
  // heights and drops for the results hierarchy (the custom deck has no cross-flow record).
  for (Int j = 2; j <= 14; ++j) {
    const Int k = j <= 5 ? 1 : j <= 9 ? 2 : 3;
    EXPECT_EQ(c.list(2498, j), c.at(kQV, j)) << j;
    EXPECT_EQ(c.list(2502, j), c.list(698, 15 * (k - 1) + j)) << j;
  }
  for (Int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(c.list(2558, k), ts * (decks[k - 1].last - decks[k - 1].first + 1), 1e-12) << k;
    EXPECT_EQ(c.list(2559, k), c.list(681, k)) << k;
  }
  EXPECT_EQ(c.list(2495, 2), kdx::dms::kRealMissing);
}

// The report pass prints the sized and rated sections: their results lines and the stage
// tables, with the numbers the sizing left in the vectors.
std::vector<std::string> report_lines(kdx::host::Block& b) {
  const size_t from = kdx::rt::buffer(kdx::dms::kReportUnit).size();
  kdx::host::report(b);
  const auto& all = kdx::rt::buffer(kdx::dms::kReportUnit);
  return std::vector<std::string>(all.begin() + static_cast<long>(from), all.end());
}
std::string line_with(const std::vector<std::string>& lines, const std::string& label) {
  for (const auto& l : lines)
    if (l.find(label) != std::string::npos) return l;
  return "";
}
Real last_number(const std::string& line) {
  const size_t at = line.find_last_not_of(' ');
  if (at == std::string::npos) return -1.0;
  const size_t start = line.find_last_of(' ', at);
  return std::stod(line.substr(start + 1, at - start));
}

TEST(SizingReport, TraySizingAndPackedRatingPages) {
  {
    Column c(example("benzene-toluene-tray-sizing.toml"));
    ASSERT_EQ(c.r.status, 0);
    const auto lines = report_lines(c.r.b);
    EXPECT_NE(line_with(lines, "***** TRAY SIZING CALCULATIONS *****"), "");
    EXPECT_NE(line_with(lines, "FLOODING CALCULATION METHOD").find("FAIR"), std::string::npos);
    EXPECT_NEAR(last_number(line_with(lines, "    COLUMN DIAMETER")), c.list(661, 1), 1e-8);
    // Ballast trays are sized by Fair's correlation too, and the page says so rather than
    // naming the Glitsch method it would otherwise show for them.
    Int& type = c.r.b.intv[size_t(c.r.I(591) - 1)];
    type = 3;
    EXPECT_NE(line_with(report_lines(c.r.b), "FLOODING CALCULATION METHOD").find("FAIR"), std::string::npos);
    type = 2;
    EXPECT_EQ(last_number(line_with(lines, "    STAGE WITH MAXIMUM DIAMETER")), c.r.b.intv[size_t(c.r.I(673) - 1)]);
    // The long hydraulic report of the printed stages: the bottom stage's liquid is the bottoms
    // product, 50 kmol/h of its own molecular weight, and no vapour goes to it; the stages
    // between the feed and the bottom that the brief profile leaves out are not printed.
    EXPECT_NE(line_with(lines, "***** HYDRAULIC PARAMETERS *****"), "");
    auto row_of = [&](const std::string& title, const char* stage) {
      auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l == title; });
      if (it == lines.end()) return std::string();
      auto end = std::find_if(it + 3, lines.end(), [](const std::string& l) { return l.empty(); });
      auto row = std::find_if(it, end, [&](const std::string& l) { return l.rfind(stage, 0) == 0; });
      return row == end ? std::string() : *row;
    };
    const Real mwl = kMW[0] * c.r.comp(123, 1, 15) + kMW[1] * c.r.comp(123, 2, 15);
    const std::string mass = row_of(std::string(32, ' ') + "MASS FLOW", "   15 ");
    ASSERT_NE(mass, "");
    EXPECT_NEAR(std::stod(mass.substr(9, 11)), mwl * 50.0 / 3600.0, 1e-4 * mwl * 50.0 / 3600.0) << mass;
    EXPECT_NEAR(last_number(mass), 0.0, 1e-12) << mass;
    const std::string mw = row_of(std::string(28, ' ') + "MOLECULAR WEIGHT", "   15 ");
    ASSERT_NE(mw, "");
    EXPECT_NEAR(std::stod(mw.substr(9, 11)), mwl, 1e-4 * mwl) << mw;
    const std::string temperature = std::string(31, ' ') + "TEMPERATURE";
    EXPECT_EQ(row_of(temperature, "    5 "), "");
    EXPECT_NE(row_of(temperature, "    8 "), "");
    // The short form when the report options ask for it: flows and molecular weights in one table.
    c.r.b.sizreq.resize(20, 0);
    c.r.b.sizreq[16 - 1] = 1;
    const auto brief = report_lines(c.r.b);
    EXPECT_NE(line_with(brief, "MASS FLOW                VOLUME FLOW         MOLECULAR WEIGHT"), "");
    EXPECT_EQ(line_with(brief, "LIQUID FROM     LIQUID TO"), "");
  }
  {
    Column c(example("benzene-toluene-packing-rating.toml"));
    ASSERT_EQ(c.r.status, 0);
    const auto lines = report_lines(c.r.b);
    EXPECT_NE(line_with(lines, "***** PACKING RATING CALCULATIONS *****"), "");
    EXPECT_NEAR(last_number(line_with(lines, "PRESSURE DROP FOR THE SECTION")), c.list(537, 1), 1e-5);
    EXPECT_NEAR(last_number(line_with(lines, "MAXIMUM FRACTIONAL CAPACITY")), c.list(536, 1), 1e-8);
    EXPECT_NEAR(last_number(line_with(lines, "AVERAGE PRESSURE DROP/HEIGHT")), c.list(537, 1) / 6.5, 1e-5);
    // The packing in words and the data it was rated with: 25 mm metal Pall rings of Billet and
    // Schultes' table (223.5 m2/m3, 95.4 % voids), the measured packing factor 56 1/ft (a/eps^3
    // would be 78); Robbins' method.
    EXPECT_NE(line_with(lines, "PACKING TYPE").find("PALL-RING"), std::string::npos);
    EXPECT_NE(line_with(lines, "PACKING SIZE").find("25-MM"), std::string::npos);
    EXPECT_NE(line_with(lines, "VENDOR").find("GENERIC"), std::string::npos);
    EXPECT_NEAR(last_number(line_with(lines, "PACKING SURFACE AREA")), 223.5, 1e-6);
    EXPECT_NEAR(last_number(line_with(lines, "PACKING VOID FRACTION")), 0.954, 1e-9);
    EXPECT_NEAR(last_number(line_with(lines, "PACKING FACTOR")), 56.0 / 0.3048, 1e-6);
    EXPECT_NE(line_with(lines, "PRESSURE DROP CALCULATION METHOD").find("ROBBINS"), std::string::npos);
    EXPECT_NE(line_with(lines, "PRESSURE PROFILE UPDATED").find("NO"), std::string::npos);
  }
  {
    // A rate-based rated section: its specifications with the library's defaults for the
    // correlations it leaves out (random packing: Onda's area, Chilton-Colburn heat transfer),
    // three film points a quarter apart and its base stage; its HETP reads as height per stage.
    toml::table t = example("benzene-toluene-packing-rating.toml");
    auto* sec = (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table();
    sec->insert_or_assign("RATE-BASED", "YES");
    sec->insert_or_assign("MTRFC-CORR", "ONDA-68");
    sec->insert_or_assign("NLPOINTS", 3);
    sec->insert_or_assign("BASE-STAGE", 4);
    Column c(t);
    ASSERT_EQ(c.r.status, 0) << c.r.messages;
    const auto lines = report_lines(c.r.b);
    EXPECT_NE(line_with(lines, "RATE-BASED SPECIFICATIONS"), "");
    EXPECT_NE(line_with(lines, "MASS TRANSFER CORRELATION").find("ONDA-68"), std::string::npos);
    EXPECT_NE(line_with(lines, "HEAT TRANSFER CORRELATION").find("CHILTON-COLB"), std::string::npos);
    EXPECT_NE(line_with(lines, "INTERFACIAL AREA CORRELATION").find("ONDA-68"), std::string::npos);
    EXPECT_NEAR(last_number(line_with(lines, "POINT  1 FROM INTERFACE")), 0.25, 1e-9);
    EXPECT_NEAR(last_number(line_with(lines, "POINT  3 FROM INTERFACE")), 0.75, 1e-9);
    EXPECT_NEAR(last_number(line_with(lines, "    BASE STAGE")), 4.0, 0.0);
    EXPECT_NEAR(last_number(line_with(lines, "PACKING HEIGHT PER STAGE")), 0.5, 1e-9);
  }
  {
    // A vendor whose own data the report does not list (15): the void fraction only.
    toml::table t = example("benzene-toluene-packing-rating.toml");
    (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table()->insert_or_assign("VENDOR", 15);
    Column c(t);
    ASSERT_EQ(c.r.status, 0) << c.r.messages;
    const auto lines = report_lines(c.r.b);
    EXPECT_NE(line_with(lines, "VENDOR").find("MONTZ"), std::string::npos);
    EXPECT_NE(line_with(lines, "PACKING VOID FRACTION"), "");
    EXPECT_EQ(line_with(lines, "PACKING FACTOR"), "");
    EXPECT_EQ(line_with(lines, "PACKING SURFACE AREA"), "");
    EXPECT_EQ(line_with(lines, "STICHLMAIR"), "");
  }
  {
    Column c(example("benzene-toluene-tray-rating.toml"));
    ASSERT_EQ(c.r.status, 0);
    const auto lines = report_lines(c.r.b);
    EXPECT_NE(line_with(lines, "***** TRAY RATING CALCULATIONS *****"), "");
    EXPECT_NE(line_with(lines, "FLOODING CALCULATION METHOD").find("FAIR"), std::string::npos);
    EXPECT_NEAR(last_number(line_with(lines, "    FLOODING FACTOR")), c.list(680, 1), 1e-8);
    EXPECT_NEAR(last_number(line_with(lines, "SECTION PRESSURE DROP")), c.list(681, 1), 1e-5);
    EXPECT_NEAR(last_number(line_with(lines, "    DC BACKUP  ")), c.list(682, 1), 1e-9);
    // The stage table: stage 8's row carries its flooding factor first.
    const auto it = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.find("RATING PROFILES") != std::string::npos; });
    ASSERT_NE(it, lines.end());
    const auto row = std::find_if(it, lines.end(), [](const std::string& l) { return l.rfind("        8 ", 0) == 0; });
    ASSERT_NE(row, lines.end());
    EXPECT_NEAR(std::stod(row->substr(9, 14)), c.list(697, 8), 1e-4);
    // The vendor tray sizing failed and its rating extrapolated in the calculation pass (the
    // words the report loads the sizing library's error words from): a warning for each before
    // the sizing pages, which are still written.
    c.r.b.intv[119 - 1] = c.r.b.intv[120 - 1] = -1;
    kdx::dms::clear_messages();
    EXPECT_NE(line_with(report_lines(c.r.b), "***** TRAY RATING CALCULATIONS *****"), "");
    std::vector<const kdx::dms::Message*> said;
    for (const auto& m : kdx::dms::messages())
      if (m.routine == "UDL03R") said.push_back(&m);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0]->level, 2);
    EXPECT_EQ(said[0]->number, 3);
    EXPECT_EQ(said[0]->lines, (std::vector<std::string>{"      CONVERGENCE FAILURE ENCOUNTERED DURING KOCH TRAY SIZING",
                                                        "      CALCULATIONS."}));
    EXPECT_EQ(said[1]->level, 3);
    EXPECT_EQ(said[1]->number, 2);
    ASSERT_EQ(said[1]->lines.size(), 3u);
    EXPECT_EQ(said[1]->lines[0], "      CORRELATION LIMIT(S) VIOLATED DURING KOCH TRAY RATING");
    EXPECT_EQ(said[1]->lines[2], "      SET DIAGNOSTICS LEVEL TO 6 TO SEE DETAILS.");
  }
}

// A named sized section keeps the tray it was sized to: its sieve deck's holes (12.7 mm, or the
// section's own HOLE-DIAM) at a tenth of the bubbling area (one pass: the cross-section less both
// downcomers), and the table of the loads each stage was sized at, with Fair's capacity factor at
// flooding and the flow parameter it was read at, and the stage's drop on the tray it is sized to.
// Smaller holes in the same deck raise its orifice coefficient (thickness over diameter) more than
// their surface-tension head: the stage drops less.
TEST(SizingReport, NamedSizedSectionShowsItsHolesAndSizingBasis) {
  Real drop_at[2] = {0.0, 0.0};
  for (const Real dh : {0.0127, 0.0048}) {
    toml::table t = example("benzene-toluene-tray-sizing.toml");
    auto* sec = (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table();
    sec->insert_or_assign("NAME", "RECT");
    if (dh != 0.0127) sec->insert_or_assign("HOLE-DIAM", dh);
    Column c(t);
    ASSERT_EQ(c.r.status, 0) << c.r.messages;
    const auto lines = report_lines(c.r.b);
    const Real d = c.list(661, 1), f = c.list(674, 1), area = 0.25 * kdx::sizing::kPi * d * d;
    const Int holes = std::lround(0.1 * (1.0 - 2.0 * f) * area / (0.25 * kdx::sizing::kPi * dh * dh));
    EXPECT_EQ(last_number(line_with(lines, "    NUMBER OF HOLES")), holes) << dh;
    EXPECT_NEAR(last_number(line_with(lines, "    HOLE AREA/ACTIVE AREA")), 0.1, 1e-9);
    auto it = std::find(lines.begin(), lines.end(), "    ******* SIZING BASIS *******");
    ASSERT_NE(it, lines.end());
    ASSERT_GT(lines.end() - it, 12);
    const std::string row = *(it + 11);  // stage 8, the feed tray
    ASSERT_EQ(row.rfind("        8 ", 0), 0u) << row;
    const auto column = [&](int k) { return std::stod(row.substr(9 + 14 * size_t(k), 14)); };
    const Real flv = c.at(kML, 8) / c.at(kMV, 8) * std::sqrt(c.at(kRhoV, 8) / c.at(kRhoL, 8));
    EXPECT_NEAR(column(0), c.at(kQV, 8), 1e-4 * c.at(kQV, 8));
    EXPECT_NEAR(column(3), c.at(kQL, 8), 1e-4 * c.at(kQL, 8));
    EXPECT_NEAR(column(5), kdx::sizing::fair_capacity_factor(0.6, flv), 1e-4 * column(5));
    EXPECT_NEAR(column(6), flv, 1e-4 * flv);
    EXPECT_NEAR(column(7), c.at(kSigma, 8), 1e-4 * c.at(kSigma, 8));
    // A sieve tray's drop at 80 % of flooding: a few hundred pascals to a kilopascal.
    EXPECT_NEAR(column(4), c.list(2502, 8), 1e-4 * c.list(2502, 8));
    EXPECT_GT(column(4), 300.0);
    EXPECT_LT(column(4), 1500.0);
    drop_at[dh == 0.0127 ? 0 : 1] = column(4);
  }
  EXPECT_LT(drop_at[1], 0.95 * drop_at[0]);
}

// A sized bubble-cap section is rated on the caps it is given (6 in caps on a 0.25 m pitch, rims
// 10 mm up), each stage at its own diameter with a tenth of it in each side downcomer: Bolles'
// terms as the rating takes them, the slots' orifice loss (Cd 0.61) over half the caps'
// cross-section, the weir (3.25 in, which follows caps above 4 in) less the skirt, and the
// Francis crest.
TEST(SizingReport, SizedBubbleCapsAreRatedOnTheirOwnCaps) {
  toml::table t = example("benzene-toluene-tray-sizing.toml");
  auto* sec = (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table();
  sec->insert_or_assign("NAME", "CAPS"), sec->insert_or_assign("TRAYTYPE", "BUBBLE-CAPS");
  constexpr Real g = 9.80665, cap = 0.15, pitch = 0.25, skirt = 0.01, hw = 0.08255;
  sec->insert_or_assign("CAP-DIAM", cap), sec->insert_or_assign("CAP-SPACE", pitch);
  sec->insert_or_assign("SKIRT-HT", skirt);
  Column c(std::move(t));
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  ASSERT_NEAR(c.list(674, 1), 0.1, 1e-12);
  for (Int j = 2; j <= 14; ++j) {
    SCOPED_TRACE(j);
    const Real d = c.list(689, j), at = 0.25 * kdx::sizing::kPi * d * d;
    const Real h = kdx::sizing::segment_height_for_fraction(d, 0.1), lw = kdx::sizing::segment_chord(d, h);
    const Real caps = std::floor(0.8 * at / (std::sqrt(3.0) / 2 * pitch * pitch));
    const Real us = c.at(kQV, j) / (caps * 0.5 * 0.25 * kdx::sizing::kPi * cap * cap);
    const Real rl = c.at(kRhoL, j), rv = c.at(kRhoV, j);
    const Real ht = (rv / rl) * us * us / (2 * g * 0.61 * 0.61) + hw - skirt + 0.75 * std::pow(c.at(1056, j) / lw, 2.0 / 3.0);
    EXPECT_NEAR(c.list(2502, j), ht * rl * g, 1e-6 * ht * rl * g);
  }
}

}  // namespace

namespace {

// The packed section of the rating example sized instead: 25 mm Pall rings, 80 % of flood,
// 0.5 m of packing a stage. dpmax (Pa per m of packing) is the design pressure drop; 0 leaves it out.
toml::table sizing_packing_column(Real dpmax, const char* method = "STANDARD", bool pupdate = false) {
  toml::table t = example("benzene-toluene-packing-rating.toml");
  t["COLUMN"].as_table()->insert_or_assign("ALGORITHM", method);
  if (pupdate) t["COLUMN"].as_table()->insert_or_assign("P-UPDATE", "YES");
  auto* sec = (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table();
  sec->insert_or_assign("MODE", "SIZING");
  sec->erase("DIAM");
  if (dpmax > 0.0) sec->insert_or_assign("DP-MAX", dpmax);
  return t;
}

// The largest bed drop per metre of the sized section at the stage loads, worked out here from
// Robbins' correlation at the section's diameter, and the stage where it occurs.
std::pair<Real, Int> sizing_largest_drop(const Column& c) {
  const Real d = c.list(527, 1), area = 0.25 * kdx::sizing::kPi * d * d;
  const Real fpd = 56.0 / 0.3048;  // 25 mm metal Pall rings: the measured factor, 56 1/ft
  Real most = 0.0;
  Int at = 0;
  for (Int j = 2; j <= 14; ++j) {
    const Real dp = kdx::sizing::robbins_pressure_drop(c.at(kMV, j) / area, c.at(kML, j) / area, c.at(kRhoV, j),
                                                       c.at(kRhoL, j), c.at(1060, j), fpd);
    if (dp > most) most = dp, at = j;
  }
  return {most, at};
}

}  // namespace

// The rated column's bed as a 250 m2/m3 sheet packing (Mellapak 250Y's type, 97 % voids) with
// Stichlmair, Bravo and Fair's constants given (illustrative ones), updating the pressures: the
// particle model rates every stage at its loads (drop over 0.5 m of bed, approach to the model's
// flood point, liquid held at the liquid's molar density), the column is solved at the pressures
// the bed gives, and the report names the method and the constants.
TEST(RatedPackedColumn, SheetPackingByStichlmairBravoAndFairSetsThePressures) {
  toml::table t = example("benzene-toluene-packing-rating.toml");
  t["COLUMN"].as_table()->insert_or_assign("P-UPDATE", "YES");
  auto* sec = (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table();
  sec->insert_or_assign("P-UPDATE", "YES");
  sec->insert_or_assign("PACK-TYPE", 306);
  sec->erase("PACK-SIZE");
  sec->insert_or_assign("PACK-AREA", 250.0);
  sec->insert_or_assign("VOID", 0.97);
  sec->insert_or_assign("STICH-C1", 5.0);
  sec->insert_or_assign("STICH-C2", 3.0);
  sec->insert_or_assign("STICH-C3", 0.45);
  Column c(t);
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  const Real area = 0.25 * kdx::sizing::kPi * 1.4 * 1.4;
  constexpr int kQL = 1056, kMuV = 1061;
  Real total = 0.0;
  for (Int j = 2; j <= 14; ++j) {
    SCOPED_TRACE(j);
    const Real ug = c.at(kQV, j) / area, ul = c.at(kQL, j) / area, rv = c.at(kRhoV, j), rl = c.at(kRhoL, j);
    const kdx::sizing::StichlmairDrop bed =
        kdx::sizing::stichlmair_pressure_drop(ug, ul, rv, rl, c.at(kMuV, j), 250.0, 0.97, 5.0, 3.0, 0.45);
    ASSERT_FALSE(bed.flooded);
    // The bed's friction and the vapour's head over the stage's 0.5 m.
    const Real drop = 0.5 * (bed.irrigated + 9.80665 * rv);
    EXPECT_NEAR(c.list(553, j), drop, 1e-9 * drop);
    const Real uf =
        kdx::sizing::stichlmair_flood_velocity(ul / ug, rv, rl, c.at(kMuV, j), 250.0, 0.97, 5.0, 3.0, 0.45);
    EXPECT_NEAR(c.list(552, j), ug / uf, 1e-9);
    EXPECT_NEAR(c.list(1212, j), bed.holdup * area * 0.5, 1e-9);
    if (j < 14) {
      EXPECT_NEAR(c.at(kSizingP, j + 1) - c.at(kSizingP, j), c.list(553, j), 1e-3 * c.list(553, j));
    }
    // F-factor about 1.5 Pa^0.5: under 300 Pa per metre of bed, a few per cent of it liquid,
    // well short of flooding.
    EXPECT_LT(bed.irrigated, 300.0);
    EXPECT_GT(bed.holdup, 0.01);
    EXPECT_LT(bed.holdup, 0.06);
    EXPECT_LT(ug / uf, 0.7);
    total += drop;
  }
  EXPECT_NEAR(c.list(537, 1), total, 1e-9 * total);
  const auto lines = report_lines(c.r.b);
  EXPECT_NE(line_with(lines, "PRESSURE DROP CALCULATION METHOD").find("STICHL"), std::string::npos);
  EXPECT_NE(line_with(lines, "LIQUID HOLDUP CALCULATION METHOD").find("STICHL"), std::string::npos);
  EXPECT_NE(line_with(lines, "PACKING TYPE").find("MELLAPAK-250Y"), std::string::npos);
  EXPECT_NEAR(last_number(line_with(lines, "THIRD STICHLMAIR CONSTANT")), 0.45, 1e-9);
  EXPECT_NEAR(last_number(line_with(lines, "MAXIMUM LIQUID HOLDUP/STAGE")), c.list(1203, 1), 1e-8);
}

// A design pressure drop below the one the flooding approach gives widens the column until the
// governing stage's bed meets it exactly; no stage exceeds it. The approach, system factor and
// over-design factor given set the flooding diameter.
TEST(SizedPackedColumn, DesignPressureDropWidensTheColumnUntilTheBedMeetsIt) {
  Column flood(sizing_packing_column(0.0));
  ASSERT_EQ(flood.r.status, 0) << flood.r.messages;
  const Real d0 = flood.list(527, 1);
  const auto [dp0, j0] = sizing_largest_drop(flood);
  ASSERT_GT(d0, 0.5);
  ASSERT_GT(dp0, 100.0);
  // Sized at the default approach: the most loaded stage runs at 80 % of its flooding flux, and
  // the section shows the approach and foaming factor it was sized with.
  EXPECT_NEAR(flood.list(528, 1), 0.8, 1e-9);
  EXPECT_EQ(flood.list(473, 1), 0.8);
  EXPECT_EQ(flood.list(469, 1), 1.0);
  Column c(sizing_packing_column(0.7 * dp0));
  ASSERT_EQ(c.r.status, 0) << c.r.messages;
  EXPECT_GT(c.list(527, 1), d0);
  const auto [dp, j] = sizing_largest_drop(c);
  EXPECT_NEAR(dp, 0.7 * dp0, 1e-6 * dp0);
  // The design drop is the bed's friction: a stage's drop less its vapour's head.
  for (Int s = 2; s <= 14; ++s)
    EXPECT_LE(c.list(547, s) / c.list(548, s) - 9.80665 * c.at(kRhoV, s), 0.7 * dp0 * (1.0 + 1e-6)) << s;
  // The same bed at 70 % of flood with a system factor of 0.9 and an over-design factor of 1.2:
  // the governing stage floods at 70 % under loads raised by 1.2 on a flux lowered by 0.9, and so
  // runs at 0.7 / 1.2 of its flood at its own loads; the flooding flux follows the flow
  // parameter, which the factors leave alone, so the area goes with 1.2 / (0.9 x 0.7).
  toml::table t = sizing_packing_column(0.0);
  auto* sec = (*t["COLUMN"]["INTERNALS"].as_array())[0].as_table();
  sec->insert_or_assign("FLOOD-PCT", 70.0);
  sec->insert_or_assign("SYS-FACTOR", 0.9);
  sec->insert_or_assign("OVER-DESIGN", 1.2);
  Column f(std::move(t));
  ASSERT_EQ(f.r.status, 0) << f.r.messages;
  EXPECT_NEAR(f.list(528, 1), 0.7 / 1.2, 1e-9);
  const Real d = d0 * std::sqrt((0.8 / 0.7) * (1.2 / 0.9));
  EXPECT_NEAR(f.list(527, 1), d, 1e-9 * d);
  EXPECT_NEAR(f.list(473, 1), 0.7, 1e-15);
  EXPECT_EQ(f.list(469, 1), 0.9);
  EXPECT_EQ(f.list(470, 1), 1.2);
  // Plastic rings of their own area and void fraction (206 m2/m3, 0.90; a/eps^3 would be 283
  // 1/m) given the metal ring's measured 56 1/ft as their packing factor size as the databank
  // ring: the flood point goes by the packing factor alone.
  toml::table own = sizing_packing_column(0.0);
  auto* bed = (*own["COLUMN"]["INTERNALS"].as_array())[0].as_table();
  bed->insert_or_assign("MATERIAL", "PLASTIC");
  bed->insert_or_assign("PACK-AREA", 206.0);
  bed->insert_or_assign("VOID", 0.90);
  bed->insert_or_assign("PACK-FACTOR", 56.0 / 0.3048);
  Column g(std::move(own));
  ASSERT_EQ(g.r.status, 0) << g.r.messages;
  EXPECT_NEAR(g.list(530, 1), 56.0 / 0.3048, 1e-9);
  EXPECT_NEAR(g.list(527, 1), d0, 1e-9 * d0);
}

// A design pressure drop no diameter up to ten times the flooding diameter meets: the section is
// sized for its flooding approach, and every way the column can be run ends with the sizing error
// and says why, through the driver that examines the sections (the algorithm when it iterates on
// the pressures, the run driver otherwise) and the sizing library's own report.
TEST(SizedPackedColumn, DesignPressureDropNoDiameterMeetsEndsTheRun) {
  Column flood(sizing_packing_column(0.0));
  ASSERT_EQ(flood.r.status, 0) << flood.r.messages;
  struct Case {
    const char* method;
    bool pupdate;
    const char* routine;
    int number;
  };
  const Case cases[] = {{"STANDARD", false, "UDL3II", 7301},
                        {"STANDARD", true, "UDL03", 7},
                        {"SUM-RATES", true, "UDL03Q", 5},
                        {"NEWTON", true, "UDL03K", 9}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.method) + (k.pupdate ? " P-UPDATE" : ""));
    Column c(sizing_packing_column(1e-3, k.method, k.pupdate));
    EXPECT_EQ(c.r.status, kdx::kPackingSizingFailed) << c.r.messages;
    const std::string head = std::string(k.routine) + " " + std::to_string(k.number) + "\n";
    const size_t at = c.r.messages.find(head);
    ASSERT_NE(at, std::string::npos) << c.r.messages;
    EXPECT_EQ(c.r.messages.substr(at + head.size(), 200).find("ITERATIONS TO MEET PRESSURE DROP SPECIFICATIONS FOR SECTION\n"
                                                              "      (           1) FAILED TO CONVERGE."),
              6u)
        << c.r.messages;
    EXPECT_NE(c.r.messages.find("TPSRER 1\n      PACKED SECTION 1 (STAGES 2 TO 14): NO DIAMETER UP TO 10 TIMES"),
              std::string::npos)
        << c.r.messages;
    // The flooding approach sizes it: the same diameter as without the design pressure drop.
    EXPECT_NEAR(c.list(527, 1), flood.list(527, 1), 1e-6 * flood.list(527, 1));
  }
}

// The three-phase inside-out method with P-UPDATE examines its sized sections at its end as the
// two-phase methods do: the stabiliser with a decanter on its condenser and packing sized on
// stages 2 to 11 ends 0 without a design pressure drop and -22 with one out of reach.
TEST(SizedPackedColumn, ThreePhaseColumnEndsWithTheSizingErrorOfItsSection) {
  for (const Real dpmax : {0.0, 1e-3}) {
    SCOPED_TRACE(dpmax);
    toml::table t = example("stabiliser-decanter.toml");
    t["COLUMN"].as_table()->insert_or_assign("P-UPDATE", "YES");
    toml::table sec;
    sec.insert("STAGE1", 2);
    sec.insert("STAGE2", 11);
    sec.insert("KIND", "PACKING");
    sec.insert("MODE", "SIZING");
    sec.insert("PACK-TYPE", 15);
    sec.insert("PACK-SIZE", 114);
    sec.insert("PACK-HT", 5.0);
    if (dpmax > 0.0) sec.insert("DP-MAX", dpmax);
    toml::array internals;
    internals.push_back(sec);
    t["COLUMN"].as_table()->insert_or_assign("INTERNALS", internals);
    Column c(t);
    if (dpmax == 0.0) {
      EXPECT_EQ(c.r.status, 0) << c.r.messages;
      EXPECT_GT(c.list(527, 1), 0.3);
      continue;
    }
    EXPECT_EQ(c.r.status, kdx::kPackingSizingFailed) << c.r.messages;
    EXPECT_NE(c.r.messages.find("UDL03Z 14\n      ITERATIONS TO MEET PRESSURE DROP SPECIFICATIONS FOR SECTION"),
              std::string::npos)
        << c.r.messages;
    EXPECT_NE(c.r.messages.find("TPSRER 1\n"), std::string::npos) << c.r.messages;
  }
}
