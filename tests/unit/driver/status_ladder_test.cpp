/*
 * Checks three decisions around a solver run: which solver is chosen, which statuses count as
 * severe for it, and which status the run finally reports. The inputs go in as plain arguments,
 * with no data store set up first. The last two tests are tables walked by a loop, so a new rule
 * is covered by adding a row. Severity depends on the solver as well as the status, which is why
 * it is asked solver by solver.
 */
#include <gtest/gtest.h>

#include "src/driver/endrun.h"
#include "src/driver/solve.h"

using namespace kdx;

namespace {

TEST(SolveDispatch, DriverChoice) {
  EXPECT_EQ(choose_driver(true, true, false, 1), SolveDriver::UDL3ZR);
  // The third flag is on here too, but the first flag decides before it is looked at.
  EXPECT_EQ(choose_driver(true, false, true, 7), SolveDriver::UDL03K);
  // The three-phase test comes before the SUM-RATES test.
  EXPECT_EQ(choose_driver(false, false, true, 4), SolveDriver::UDL03Z);
  // Same call as above with the third flag off: only then does 4 lead to UDL03Q.
  EXPECT_EQ(choose_driver(false, false, false, 4), SolveDriver::UDL03Q);
  EXPECT_EQ(choose_driver(false, false, false, 2), SolveDriver::UDL03);
}

// One status with its expected severity, in two columns because -13, -14, -15 and -23 are severe
// for the other solvers but not for UDL03Z.
struct Sort {
  Int s;
  bool severe_two_phase;   // after UDL03 (and UDL03K, UDL03Q, UDL3ZR)
  bool severe_three_phase; // after UDL03Z
};

TEST(SolveDispatch, SevereAndToleratedStatuses) {
  // Severity does not follow the size of the number: -98 is severe for every solver here, its
  // neighbour -99 for none.
  const Sort cases[] = {
      {0, false, false},     {-8, false, false},   {-9, false, false},   {-10, false, false},
      {-16, false, false},   {-22, false, false},  {-24, false, false},  {-26, false, false},
      {-61, false, false},   {-66, false, false},  {-68, false, false},  {-13, true, false},
      {-14, true, false},    {-15, true, false},   {-23, true, false},   {-1, true, true},
      {-3, true, true},      {-46, true, true},    {-98, true, true},    {-99, false, false},
      {-100, false, false},  {-1001, false, false}, {-9998, false, false}, {5, false, false},
  };
  for (const Sort& c : cases) {
    for (SolveDriver d : {SolveDriver::UDL03, SolveDriver::UDL03K, SolveDriver::UDL03Q, SolveDriver::UDL3ZR})
      EXPECT_EQ(severe(d, c.s), c.severe_two_phase) << c.s;
    EXPECT_EQ(severe(SolveDriver::UDL03Z, c.s), c.severe_three_phase) << c.s;
  }
}

struct Ladder {
  const char* what;
  // Status the run already has before the findings are weighed.
  Int t;
  StatusFindings f;
  Int expect;
};

// Starts from a default StatusFindings, so a case sets just the fields it is about. The auto
// parameter lets each lambda, a type of its own, be passed.
StatusFindings with(auto fn) {
  StatusFindings f;
  fn(f);
  return f;
}

// A finding may or may not displace the status already there. Stability turns -26 into -34 but
// leaves -25; a salt finding gives -58 on 0 and leaves -8. Among sizing findings tperr3 outranks
// tperr2, giving -35.
TEST(FinalStatus, Ladder) {
  const Ladder cases[] = {
      {"clean", 0, {}, 0},
      {"a called routine's status", 0, with([](auto& f) { f.kdxrc1_26 = -27; }), -27},
      {"sizing skipped", 0, with([](auto& f) { f.tperr1 = -1; f.tperr2 = -1; }), -29},
      {"heating curves need reactions or efficiencies", 0,
       with([](auto& f) { f.heating_curves = true; f.tperr2 = -1; }), -32},
      {"heating curves with efficiencies", 0,
       with([](auto& f) { f.heating_curves = true; f.reactions_or_efficiencies = true; f.tperr2 = -1; }), -30},
      {"load streams", 0, with([](auto& f) { f.load_streams = true; f.reactions_or_efficiencies = true; }), -31},
      {"tray-size sections before limits", 0, with([](auto& f) { f.tperr3 = -1; f.tperr2 = -1; }), -35},
      {"an earlier status stands", -8, with([](auto& f) { f.tperr1 = -1; }), -8},
      {"stability on a clean run", 0, with([](auto& f) { f.stability = 1; }), -34},
      {"stability keeps -13", -13, with([](auto& f) { f.stability = 1; }), -13},
      {"stability on -5", -5, with([](auto& f) { f.stability = 1; }), -34},
      {"stability on -12", -12, with([](auto& f) { f.stability = 1; }), -34},
      {"stability on -26", -26, with([](auto& f) { f.stability = 1; }), -34},
      // Only the statuses that name a failure of their own stand; warnings and later families
      // are raised to the stability error.
      {"stability keeps -1", -1, with([](auto& f) { f.stability = 1; }), -1},
      {"stability keeps -25", -25, with([](auto& f) { f.stability = 1; }), -25},
      {"stability keeps -28", -28, with([](auto& f) { f.stability = 1; }), -28},
      {"stability keeps -35", -35, with([](auto& f) { f.stability = 1; }), -35},
      {"stability on -27", -27, with([](auto& f) { f.stability = 1; }), -34},
      {"stability on -29", -29, with([](auto& f) { f.stability = 1; }), -34},
      {"stability on -36", -36, with([](auto& f) { f.stability = 1; }), -34},
      {"stability on -46", -46, with([](auto& f) { f.stability = 1; }), -34},
      {"stability on -47", -47, with([](auto& f) { f.stability = 1; }), -34},
      {"stability on -57", -57, with([](auto& f) { f.stability = 1; }), -34},
      {"stability on -61", -61, with([](auto& f) { f.stability = 1; }), -34},
      {"stability on a salt finding", 0, with([](auto& f) { f.stability = 1; f.salt = -1; }), -34},
      {"salts on a clean run", 0, with([](auto& f) { f.salt = -1; }), -58},
      {"salts do not replace a status", -8, with([](auto& f) { f.salt = -1; }), -8},
  };
  // Many rows expect -34, so the printed description is what identifies a failing one.
  for (const Ladder& c : cases) EXPECT_EQ(final_status(c.t, c.f), c.expect) << c.what;
}

}  // namespace
