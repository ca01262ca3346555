// input_parameters: the INPUT DATA banner and the INPUT PARAMETERS section of the block report,
// with the keyword tables that turn the block's option codes into words.
//   In: INTV words 1-4, 6, 10, 17, 25, 27, 34, 35; REALV words 1, 2 and the pass's flash
//   tolerance; the calculation mode; VT_VTGPAR and the rate-based stage flags (VT_VTIDX1 word 37).
//   Out: report lines. Status: none. Kept state: none.
#include <string>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/flash/entries.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/input_lists.h"
#include "src/report/pass.h"
#include "src/report/report.h"

namespace kdx::report {

// In each of these tables the last number is the code of the first word and the number before it
// is the printed width. Here code 1 is STANDARD and 7 is 3P-NEWTON, so reordering the words
// changes what a stored code prints. The tests on INTV word 4 below rely on this order: 6 and 7
// are the Newton algorithms.
const Keywords KEYALG{{"STANDARD", "NONIDEAL", "3-PHASE", "SUM-RATES", "3P-NONIDEAL", "NEWTON", "3P-NEWTON"}, 12, 1};
const Keywords KEYILM{{"BROYDEN", "WEGSTEIN", "COMBINED", "NEWTON", "SCHUBERT"}, 8, 0};
const Keywords KEYINI{{"STANDARD", "CRUDE", "CHEMICAL", "AZEOTROPIC", "CRYOGENIC"}, 12, 1};
const Keywords KEYNY{{"NO", "YES"}, 8, 0};
const Keywords KEYDSM{{"NESTED", "SIMULT"}, 8, 1};
const Keywords KEYCMD{{"EQUILIBRIUM", "SIMPLE RATE-BASED", "RIGOROUS RATE-BASED"}, 20, 0};
const Keywords KEYCTR{{"LINEAR", "SQUARE", "EXPONENTIAL"}, 12, 0};
const Keywords KEYSTB{{"DOGLEG", "LINE-SEARCH"}, 12, 0};

// A code outside its table prints its number in place of a word, never a neighbouring entry.
std::string Keywords::word(Int code) const {
  // With KEYALG, code 6 gives index 5, NEWTON; code 0 gives -1 and prints as 0.
  const Int k = code - first;
  if (k < 0 || k >= static_cast<Int>(entries.size())) return fmt::A(fmt::I(code, 0), width);
  return fmt::A(entries[static_cast<size_t>(k)], width);
}

namespace {

// An option or value the input does not give has no line.
using input::given;
// Three blanks and the padded label put what follows at column 44, counted from zero.
std::string head(const char* label, int width = 41) { return "   " + fmt::A(label, width); }
void keyword(const char* label, const Keywords& table, Int code) {
  if (given(code)) put(head(label) + fmt::X(14) + table.word(code));
}
void integer(const char* label, Int v) {
  if (given(v)) put(head(label) + fmt::I(v, 4));
}
void value(const char* label, Real v) {
  if (given(v)) put(head(label) + fmt::X(8) + convert(0, v).text);
}
// The label is one column narrower and the gap one wider than in value(), so both start their
// number after 52 columns (3 + 40 + 9 = 3 + 41 + 8).
void tolerance(const char* label, Real v) {
  if (given(v)) put(head(label, 40) + fmt::X(9) + convert(0, v).text);
}

void banner() {
  put({"", "", ""});
  put({fmt::X(25) + "**********************", fmt::X(25) + "****  INPUT DATA  ****",
       fmt::X(25) + "**********************"});
  put({"", "   ****   INPUT PARAMETERS   ****", ""});
}

Int flash_iterations(const Pass& p) {
  // Without a given word 6 the limit comes from the flash package, so the report shows the limit
  // in force and not a gap.
  Int n = p.iv(6);
  if (!given(n)) FLSH_FLASHMAXIT(&p.imiss, &n);
  return n;
}

// Steps 5-14 of the equilibrium layout; the rate-based layout repeats some under its own title.
// The set-up solves the absorber form under STANDARD alone, so another algorithm never claims it.
void absorber_line(const Pass& p) {
  // Only codes up to 5 get the line, and not with inside loop method 3 (NEWTON). Algorithm 2 with
  // word 17 set to 1 still prints NO.
  if (p.iv(4) <= 5 && p.iv(10) != 3) keyword(" ABSORBER OPTION", KEYNY, p.iv(4) == 1 ? p.iv(17) : 0);
}
void method_line(const Pass& p) {
  if (p.iv(4) <= 5) keyword(" INSIDE LOOP CONVERGENCE METHOD", KEYILM, p.iv(10));
}
void iteration_lines(const Pass& p) {
  // Word 3 has two meanings: the Newton iteration limit for codes 6 and up, the inside loop limit
  // otherwise.
  if (p.iv(4) >= 6) {
    integer(" MAXIMUM NO. OF NEWTON ITERATIONS", p.iv(3));
  } else {
    integer(" MAXIMUM NO. OF OUTSIDE LOOP ITERATIONS", p.iv(2));
    integer(" MAXIMUM NO. OF INSIDE LOOP ITERATIONS", p.iv(3));
  }
}
void flash_lines(const Pass& p) {
  integer(" MAXIMUM NUMBER OF FLASH ITERATIONS", flash_iterations(p));
  tolerance(" FLASH TOLERANCE", p.flash_tol);
}
void loop_tolerance(const Pass& p) {
  // Each algorithm family has its own tolerance word, so the same test as in iteration_lines picks
  // it.
  if (p.iv(4) >= 6) tolerance(" COLUMN EQUATIONS CONVERGENCE TOLERANCE", p.rv(2));
  else tolerance(" OUTSIDE LOOP CONVERGENCE TOLERANCE", p.rv(1));
}

// Adds to the line count given to section(): 2 when words 34 and 35 are both 1, 1 when only word
// 34 is, else 0.
Int hydraulic_lines(const Pass& p) { return p.iv(34) == 1 ? (p.iv(35) == 1 ? 2 : 1) : 0; }

void equilibrium(const Pass& p) {
  section(29 + hydraulic_lines(p));
  banner();
  integer(" NUMBER OF STAGES", p.iv(1));
  keyword(" ALGORITHM OPTION", KEYALG, p.iv(4));
  absorber_line(p);
  keyword(" INITIALIZATION OPTION", KEYINI, p.iv(25));
  keyword(" HYDRAULIC PARAMETER CALCULATIONS", KEYNY, p.iv(34));
  method_line(p);
  keyword(" DESIGN SPECIFICATION METHOD", KEYDSM, p.iv(27));
  iteration_lines(p);
  flash_lines(p);
  loop_tolerance(p);
}

void rate_based(const Pass& p) {
  const auto& g = VT_VTGPAR;
  // The count goes to section() before the first line is put, so these terms repeat the conditions
  // of the optional lines below. Change a condition in both places.
  Int lines = 41 + (g.i(vtgpar::EQ_START) == 0 ? 1 : 0) +
              (given(g.i(vtgpar::STAB_ITERS)) && given(g.i(vtgpar::STRATEGY)) ? 2 : 0) +
              (given(g.i(vtgpar::XTRANS)) ? 1 : 0) + (given(g.i(vtgpar::YTRANS)) ? 1 : 0) +
              (g.i(vtgpar::NHOMOTOPY) != 0 ? 1 : 0) + (g.r(vtgpar::LAMBDA0) > 1.0 ? 1 : 0) +
              (g.r(vtgpar::MAX_DT) != 15.0 ? 1 : 0);
  // Each of the three factors adds a line when it differs from 0.5, which is exact in binary, so
  // the comparison needs no tolerance.
  for (int w : {vtgpar::FILM_POS, vtgpar::RXN_POS, vtgpar::FLUX_COMP}) lines += g.r(w) != 0.5 ? 1 : 0;
  section(lines + hydraulic_lines(p));
  banner();
  keyword(" CALCULATION MODE", KEYCMD, VT_VTMODE.i(words::VTCALC));
  integer(" NUMBER OF STAGES", p.iv(1));
  Int rb = 0;
  const Int at = VT_VTIDX1.i(vtidx1::RB_STAGE);
  // The flags sit in INTV from position `at`, one a stage, and a nonzero flag marks a rate-based
  // stage. The bounds test keeps reads inside INTV; with `at` below 1 no stage counts. Ten stages
  // with eight flags set print 8 and 2.
  for (Int s = 1; s <= p.nstg; ++s)
    if (at >= 1 && at + s - 1 <= p.lintv && p.iv(at + s - 1) != 0) ++rb;
  integer(" TOTAL NUMBER OF RATE-BASED STAGES", rb);
  integer(" TOTAL NUMBER OF EQUILIBRIUM STAGES", p.nstg - rb);
  flash_lines(p);
  keyword(" HYDRAULIC PARAMETER CALCULATIONS", KEYNY, p.iv(34));
  keyword(" DESIGN SPECIFICATION METHOD", KEYDSM, p.iv(27));
  put({"", " EQUILIBRIUM (INITIALIZATION) PARAMETERS", " " + std::string(39, '-')});
  // A zero start flag means that no equilibrium solution was made, so one sentence replaces the
  // algorithm settings.
  if (g.i(vtgpar::EQ_START) == 0) {
    put("    NO EQUILIBRIUM CALCULATIONS WERE PERFORMED TO INITIALIZE VANTREL");
  } else {
    keyword(" ALGORITHM OPTION", KEYALG, p.iv(4));
    absorber_line(p);
    keyword(" INITIALIZATION OPTION", KEYINI, p.iv(25));
    method_line(p);
    iteration_lines(p);
    loop_tolerance(p);
  }
  put({"", " RATE-BASED PARAMETERS", " " + std::string(21, '-')});
  value(" VANTREL CONVERGENCE TOLERANCE", g.r(vtgpar::TOL));
  integer(" MAXIMUM NUMBER OF VANTREL ITERATIONS", g.i(vtgpar::MAXIT));
  // The method and its iteration count print as a pair: if either is not given, both lines are
  // left out, as the count above assumes.
  if (given(g.i(vtgpar::STRATEGY)) && given(g.i(vtgpar::STAB_ITERS))) {
    keyword(" STABILIZATION METHOD", KEYSTB, g.i(vtgpar::STRATEGY));
    integer(" NUMBER OF STABILIZATION ITERATIONS", g.i(vtgpar::STAB_ITERS));
  }
  if (given(g.i(vtgpar::XTRANS))) keyword(" LIQUID COMPOSITION TRANSFORMATION", KEYCTR, g.i(vtgpar::XTRANS));
  if (given(g.i(vtgpar::YTRANS))) keyword(" VAPOR COMPOSITION TRANSFORMATION", KEYCTR, g.i(vtgpar::YTRANS));
  if (g.i(vtgpar::NHOMOTOPY) != 0) integer(" CONTINUATION/HOMOTOPY ITERATION", g.i(vtgpar::NHOMOTOPY));
  if (g.r(vtgpar::LAMBDA0) > 1.0) value(" CONTINUATION/HOMOTOPY PARAMETER", g.r(vtgpar::LAMBDA0));
  // This and the factors below print only when they differ from the constant tested.
  if (g.r(vtgpar::MAX_DT) != 15.0) value(" MAXIMUM TEMPERATURE CHANGE", g.r(vtgpar::MAX_DT));
  value(" CHILTON-COLBURN AVERAGING PARAMETER", g.r(vtgpar::WEIGHT_ADD));
  if (g.r(vtgpar::FILM_POS) != 0.5) value(" TRANSFER CONDITION FACTOR", g.r(vtgpar::FILM_POS));
  if (g.r(vtgpar::RXN_POS) != 0.5) value(" REACTION CONDITION FACTOR", g.r(vtgpar::RXN_POS));
  if (g.r(vtgpar::FLUX_COMP) != 0.5) value(" FLUX COMPOSITION FACTOR", g.r(vtgpar::FLUX_COMP));
}

}  // namespace

// Mode 0 takes the equilibrium layout and every other mode the rate-based one, where KEYCMD names
// the mode.
void input_parameters(Pass& p) {
  if (VT_VTMODE.i(words::VTCALC) == 0) equilibrium(p);
  else rate_based(p);
}

}  // namespace kdx::report
