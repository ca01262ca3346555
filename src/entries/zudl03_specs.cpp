// Input check of pressures, the top-stage specification and the column specifications with
// their degrees of freedom. Nothing is written back.
#include <cmath>

#include "src/entries/zudl03.h"
#include "core/intv_words.h"
#include "core/realv_words.h"

namespace kdx::zudl03 {
namespace {

// The nine column-specification quantities: first word, then the words of the other bases.
struct Quantity {
  int w1, w2, w3;
};
// The order w1, w2, w3 matters where the words are handed to effective(), which top_stage and
// column_specs use to get one RDV from its three words.
constexpr Quantity kRdv{51, 66, 67}, kRr{52, 68, 69}, kBr{53, 70, 71}, kL1{54, 72, 73}, kVn{55, 74, 75},
    kD{56, 76, 77}, kB{57, 78, 79}, kDf{64, 80, 81}, kBf{65, 82, 83};
// RDV is in this list so that a repeated value is caught, but it is left out of the
// degrees-of-freedom list in column_specs, because it belongs to the top-stage specification.
constexpr Quantity kAll[9] = {kRdv, kRr, kBr, kL1, kVn, kD, kB, kDf, kBf};

// The result runs from 0 to 3. Above 1 means the same quantity was entered on more than one basis,
// which column_specs reports as 7300.
Int count_given(const Input& in, const Quantity& q) {
  return Int(given(in.realv(q.w1))) + Int(given(in.realv(q.w2))) + Int(given(in.realv(q.w3)));
}

void pressures(const Input& in) {
  const Int nstg = in.intv(intv::NSTG);
  // A missing or non-positive count becomes 0, so the loops over the stage list are skipped and
  // the list is not read.
  const Int np = given(in.intv(intv::PRES_COUNT)) && in.intv(intv::PRES_COUNT) > 0 ? in.intv(intv::PRES_COUNT) : 0;
  bool has1 = false, has2 = false, above2 = false;
  // The flags record which stages carry a pressure, whatever the order of the entries. One entry
  // for stage 5 sets above2 alone, so with DP-COL given both 7240 and 7250 are issued.
  for (Int k = 1; k <= np; ++k) {
    Int s = ilist(in, 68, k);
    has1 = has1 || s == 1;
    has2 = has2 || s == 2;
    above2 = above2 || s > 2;
  }
  const bool dpcol = given(in.realv(realv::DP_COL)), dpstage = given(in.realv(realv::DP_STAGE));
  const bool dpcond = given(in.realv(realv::DP_COND));
  if (np == 0) issue("ZUDL03", 2, 7230, {line("\"P-SPEC\" IS NOT SPECIFIED.")});
  if (dpcol || dpstage) {
    if (!has1 && !has2)
      issue("ZUDL03", 2, 7240,
            {line("PRESSURE SPECIFICATION MUST BE GIVEN FOR THE TOP OR THE SECOND"),
             line("STAGE IF \"DP-COL\" OR \"DP-STAGE\" IS SPECIFIED.")});
    if (above2)
      issue("ZUDL03", 2, 7250,
            {line("PRESSURE SPECIFICATION MAY ONLY BE GIVEN FOR THE TOP AND/OR"),
             line("THE SECOND STAGE IF \"DP-COL\" OR \"DP-STAGE\" IS SPECIFIED.")});
    if (dpcol && dpstage)
      issue("ZUDL03", 2, 7260, {line("\"DP-COL\" AND \"DP-STAGE\" CAN NOT BE GIVEN TOGETHER.")});
  }
  // With two stages, a stage 2 pressure and each of the three pressure drops compete for the same
  // unknown, so they are added up and at most one may remain. Stage 2 pressure with DP-COND gives
  // n = 2 and message 7262; the 7263 test below is for other stage counts. DP-COL with DP-STAGE
  // gives 7262 as well as 7260.
  if (nstg == 2) {
    Int n = 0;
    for (Int k = 1; k <= np; ++k)
      if (ilist(in, 68, k) == 2) ++n;
    n += Int(dpcol) + Int(dpstage) + Int(dpcond);
    if (n > 1)
      issue("ZUDL03", 2, 7262,
            {line("FOR A TWO STAGE COLUMN \"ONLY ONE\" PRESSURE SPECIFICATION IS"),
             line("ALLOWED FOR STAGE 2. USE EITHER \"DP-COL\" OR \"DP-STAGE\" OR"),
             line("\"DP-COND\" WITH TOP PRESSURE OR USE \"STAGE 2 PRESSURE\".")});
  } else if (has2 && dpcond) {
    issue("ZUDL03", 2, 7263, {line("\"DP-COND\" AND \"STAGE 2 PRESSURE\" CAN NOT BE GIVEN TOGETHER.")});
  }
  // With a segment-based pressure drop, exactly one pressure entry is accepted and it must be for
  // stage 1. The three tests on np exclude one another, but np = 0 also repeats the complaint
  // already made as 7230.
  if (in.intv(1220) > 0) {
    if (dpcol || dpstage)
      issue("ZUDL03", 2, 7264,
            {line("\"DP-COL\" OR \"DP-STAGE\" CAN NOT BE SPECIFIED IF PDROP ON A"),
             line("SEGMENT BASIS HAS BEEN SPECIFIED.")});
    if (np >= 2)
      issue("ZUDL03", 2, 7266,
            {line("PRESSURE PROFILE CAN NOT BE SPECIFIED IF PDROP ON A SEGMENT BASIS"),
             line("HAS BEEN SPECIFIED.")});
    if (np == 0)
      issue("ZUDL03", 2, 7267,
            {line("TOP STAGE PRESSURE MUST BE SPECIFIED IF PDROP ON A SEGMENT BASIS"),
             line("HAS BEEN SPECIFIED.")});
    if (np == 1 && ilist(in, 68, 1) != 1)
      issue("ZUDL03", 2, 7268,
            {line("ONLY TOP STAGE PRESSURE MAY BE SPECIFIED IF PDROP ON A SEGMENT BASIS"),
             line("HAS BEEN SPECIFIED.")});
  }
}

// T1 and RDV are alternatives: exactly one must be given, and the distillate products are compared
// with that choice only when this holds. The findings must therefore already say which distillates
// exist.
void top_stage(const Input& in, const Findings& f) {
  const Real f0 = floor_value();
  const Real rdv = effective(in, kRdv.w1, kRdv.w2, kRdv.w3);
  const bool has_rdv = given(rdv), has_t1 = given(in.realv(realv::T1));
  if (has_rdv && has_t1) {
    issue("ZUDL03", 2, 7275, {line("BOTH \"T1\" AND \"RDV\" CANNOT BE SPECIFIED.")});
  } else if (!has_rdv && !has_t1) {
    issue("ZUDL03", 2, 7270, {line("\"T1\" OR \"RDV\" NEEDS TO BE SPECIFIED.")});
  } else if (has_rdv) {
    // The comparisons allow for the floor value, so an RDV within it of 1 needs no liquid
    // distillate and one below it needs no vapour distillate. The second test is reached only if
    // the first finds nothing: RDV = 0.4 with neither product, and a floor well below 0.4, gives
    // 7285 but not 7290.
    if (std::fabs(rdv - 1.0) >= f0 && !f.liquid_distillate)
      issue("ZUDL03", 2, 7285,
            {line("\"RDV\" IS LESS THAN 1.  A LIQUID DISTILLATE STREAM"), line("IS NEEDED BUT NOT SPECIFIED.")});
    else if (rdv >= f0 && !f.vapour_distillate)
      issue("ZUDL03", 2, 7290,
            {line("\"RDV\" IS GREATER THAN 0.  A VAPOR DISTILLATE STREAM"), line("IS NEEDED BUT NOT SPECIFIED.")});
  } else if (!(f.vapour_distillate && f.liquid_distillate)) {
    // With T1 the vapour fraction is a result, not an input, so both distillate phases must be
    // present.
    issue("ZUDL03", 2, 7280,
          {line("A VAPOR DISTILLATE AND A LIQUID DISTILLATE NEED TO BE"),
           line("SPECIFIED WHEN USING \"T1\" SPEC.")});
  }
}

void column_specs(const Input& in, Findings& f) {
  const bool p3 = three_phase(in.intv(intv::IALG));
  bool repeated = false;
  for (const auto& q : kAll) repeated = repeated || count_given(in, q) > 1;
  if (repeated) {
    issue("ZUDL03", 2, 7300,
          {line("MORE THAN ONE VALUE IS GIVEN FOR THE VARIABLES:"), line("RDV, RR, BR, D, B, L1, VN, D:F OR B:F AS"),
           line("\"COL-SPECS\" SPECIFICATIONS.")});
    // Runs whenever 7300 applies, printed or not: a finding never depends on the message level.
    bool other_basis = false;
    for (int w = 72; w <= 79; ++w) other_basis = other_basis || given(in.realv(w));
    if (other_basis)
      issue("ZUDL03", 2, 7310,
            {line("MASS OR STDVOL BASED FLOW ARE NOT ALLOWED AS \"COL-SPECS\""),
             line("SPECIFICATIONS FOR \"ALGORITHM=3-PHASE\".")});
  }
  // The decanter on stage 1.
  const Int ndec = in.intv(intv::DEC_COUNT);
  for (Int k = 1; k <= ndec; ++k) {
    if (ilist(in, 50, k) != 1) continue;
    if (given(in.realv(86)) || given(in.realv(87)))
      issue("ZUDL03", 1, 7315,
            {line("DECANTER ATTACHED TO STAGE 1 IS NOT ALLOWED WHEN \"SC-REFLUX\""),
             line("SPECIFICATION IS GIVEN.")});
    if (given(in.realv(realv::T1)))
      issue("ZUDL03", 1, 7316,
            {line("DECANTER ATTACHED TO STAGE 1 IS NOT ALLOWED WHEN \"T1\""),
             line("SPECIFICATION IS GIVEN IN \"COL-SPECS\".")});
    // This is true only if both list values of the stage 1 decanter are given. It then counts as
    // one specification below, and check_three_phase reads it later. The search ends at the first
    // decanter found on stage 1.
    f.top_decanter_full = given(rlist(in, 57, k)) && given(rlist(in, 52, k));
    break;
  }
  // Degrees of freedom: each flow quantity counts once whatever its basis, the two feed
  // ratios once per given word.
  Int n = f.top_decanter_full ? 1 : 0;
  // D given on two bases still adds 1 here, while D:F given on two bases adds 2 through
  // count_given below. RR with D makes n = 2, which is the exact requirement.
  for (const auto& q : {kRr, kBr, kL1, kVn, kD, kB})
    if (count_given(in, q) > 0) ++n;
  const bool q1 = given(in.realv(realv::Q1)), qn = given(in.realv(realv::QN));
  n += Int(q1) + Int(qn) + count_given(in, kDf) + count_given(in, kBf);
  f.q1_specified = q1;
  f.qn_specified = qn;
  // A heat stream stands in for a missing duty only while the count is short, and the top is tried
  // before the bottom. With RR alone and heat streams at both ends, n goes from 1 to 2 here,
  // q1_specified becomes true and QN stays unspecified.
  if (n < 2 && f.top_heat && !q1) {
    ++n;
    f.q1_specified = true;
  }
  if (n < 2 && f.bottom_heat && !qn) {
    ++n;
    f.qn_specified = true;
  }
  f.dof = n;
  // A three-phase column whose stage 1 decanter is fully specified is exempt, so n = 1 from that
  // decanter alone passes here.
  if (n < 2 && !(p3 && f.top_decanter_full)) {
    issue("ZUDL03", 2, 7320,
          {line("COLUMN IS UNDERSPECIFIED.  TWO OF THE FOLLOWING"), line("VARIABLES MUST BE SPECIFIED:"),
           "            \"RR\",  \"BR\",  \"L1\",  \"VN\",  \"D\",  \"B\",",
           "            \"D:F\", \"B:F\", \"Q1\",  \"QN\""});
  } else if (n > 2) {
    const std::vector<std::string> head = {
        line("IF BOTH \"L1-SPEC\" AND \"L2-SPEC\" ARE SPECIFIED FOR THE TOP STAGE"),
        line("DECANTER AND TWO OF THE FOLLOWING VARIABLES ARE SPECIFIED:"),
        line("\"RR\", \"BR\", \"L1\", \"VN\", \"D\", \"B\", \"D:F\", \"B:F\", \"Q1\", \"QN\",")};
    // Here the decanter accounts for one of the three and two ordinary variables for the rest.
    // This is accepted with RDV as an initial guess, so the level depends only on whether RDV lies
    // strictly inside 0 to 1 by the floor value: 3 if it does, 2 if not.
    if (p3 && f.top_decanter_full && n == 3) {
      const Real f0 = floor_value(), rdv = effective(in, kRdv.w1, kRdv.w2, kRdv.w3);
      auto l = head;
      if (rdv > f0 && rdv < 1.0 - f0) {
        l.push_back(line("VALUE ENTERED FOR \"RDV\" IS TREATED AS AN INITIAL GUESS."));
        issue("ZUDL03", 3, 7340, l);
      } else {
        l.push_back(line("VALUE ENTERED FOR \"RDV\" IS TREATED AS AN INITIAL GUESS AND MUST"));
        l.push_back(line("LIE BETWEEN 0 AND 1."));
        issue("ZUDL03", 2, 7345, l);
      }
    } else {
      issue("ZUDL03", 2, 7330,
            {line("COLUMN IS OVERSPECIFIED.  ONLY TWO OF THE FOLLOWING"), line("VARIABLES MAY BE SPECIFIED:"),
             "         \"RR\", \"BR\", \"L1\", \"VN\", \"D\", \"B\", \"D:F\", \"B:F\", \"Q1\", \"QN\""});
    }
  }
}

}  // namespace

// column_specs must run before check_three_phase, which reads the top_decanter_full finding stored
// here.
void check_pressures_specs(const Input& in, Findings& f) {
  pressures(in);
  top_stage(in, f);
  column_specs(in, f);
}

}  // namespace kdx::zudl03
