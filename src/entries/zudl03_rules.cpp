// Input check of efficiency sentences, subcooled reflux and, for columns without the
// three-phase flag, the column-specification pairs and the input only three-phase columns
// accept. Nothing is written back.
#include "src/entries/zudl03.h"
#include "core/intv_words.h"
#include "core/realv_words.h"

namespace kdx::zudl03 {
namespace {

// A word that is not given and a word given as 0 both count as absent, so callers can use this on
// words that may never have been entered.
bool any(const Input& in, int w) { return given(in.intv(w)) && in.intv(w) != 0; }

// On a two-phase column the liquid-specific efficiencies draw a level 3 message; on a three-phase
// one they draw a level 1 message, and only when word 23 is 1. The two-phase test comes first, so
// such a column never gets the Murphree text.
void efficiencies(const Input& in, bool p3) {
  const bool murphree = in.intv(23) == 1;
  if (any(in, 255) && any(in, 258))
    issue("ZUDL03", 2, 7350, {line("\"STAGE-EFF\" AND \"COMP-EFF\" CAN NOT BE SPECIFIED TOGETHER.")});
  // Words a and b hold the stage and component form of one liquid's efficiency. n2 is the message
  // number on a two-phase column, n3 the number on a three-phase one.
  struct Pair {
    int a, b;
    Int n2, n3;
    const char* name;
    bool segment;
  };
  // Row order sets message order, and the row numbered 7377 also triggers the 7376 test in the
  // loop, so renumbering that row would silently drop the test.
  const Pair pairs[] = {{827, 830, 7360, 7365, "L1", false},
                        {834, 837, 7370, 7375, "L2", false},
                        {1236, 1247, 7377, 7378, "L1", true},
                        {1241, 1253, 7379, 7381, "L2", true}};
  for (const auto& p : pairs) {
    // Tied to one row so that the clash is reported once, and placed before the skip below so that
    // it is still found when that row's own words are absent.
    if (p.segment && p.n2 == 7377 && any(in, 1225) && any(in, 1231))
      issue("ZUDL03", 2, 7376,
            {line("\"STAGE-EFF\" AND \"COMP-EFF\" ON A SEGMENT BASIS CAN NOT BE"), line("SPECIFIED TOGETHER.")});
    if (!any(in, p.a) && !any(in, p.b)) continue;
    const std::string s = p.name;
    const std::string head = "\"" + s + "-STAGE-EFF\" AND \"" + s + "-COMP-EFF\"";
    if (!p3) {
      if (p.segment)
        issue("ZUDL03", 3, p.n2,
              {line(head + " ON A SEGMENT BASIS CAN NOT BE"),
               line("USED FOR 2-PHASE CALCULATIONS. SENTENCE IGNORED.")});
      else
        issue("ZUDL03", 3, p.n2,
              {line(head + " CAN NOT BE USED FOR 2-PHASE"), line("CALCULATIONS. SENTENCE IGNORED.")});
    } else if (murphree) {
      if (p.segment)
        issue("ZUDL03", 1, p.n3,
              {line(head + " ON A SEGMENT BASIS CAN NOT BE"), line("USED WHEN \"EFF=MURPHREE\".")});
      else
        issue("ZUDL03", 1, p.n3, {line(head + " CAN NOT BE USED WHEN"), line("\"EFF=MURPHREE\".")});
    }
  }
}

// Initial temperature advice when both duties are specified.
void temperature_advice(const Input& in, const Findings& f) {
  const Int ialg = in.intv(intv::IALG);
  const Real q1 = in.realv(realv::Q1), qn = in.realv(realv::QN);
  // With ialg 3 the advice is given even for zero duties. Otherwise IINIT 5 or two zero duties
  // silence it: Q1 = 0 with QN = 0 says nothing, while Q1 = 0 with QN = 5 still warns unless IINIT
  // is 5.
  if (f.q1_specified && f.qn_specified && !any(in, 47) &&
      (ialg == 3 || (in.intv(intv::IINIT) != 5 && !(q1 == 0.0 && qn == 0.0))))
    issue("ZUDL03", 4, 7380,
          {line("AN INITIAL TEMPERATURE PROFILE SHOULD BE SPECIFIED"),
           line("IN SENTENCE \"T-EST\" IF \"Q1\" AND \"QN\" ARE SPECIFIED.")});
}

// Pumparounds drawn from stage 1, once each.
void stage1_pumparounds(const Input& in, Int number, const std::string& second) {
  for (Int k = 1; k <= in.intv(intv::NPA); ++k)
    if (ilist(in, 802, k) == 1)
      issue("ZUDL03", 1, number, {line("PUMPAROUND STREAM CANNOT BE DRAWN FROM STAGE 1"), line(second)});
}

void subcooled_reflux(const Input& in, bool p3) {
  const bool degsub = given(in.realv(86)), temp = given(in.realv(87));
  // Giving both values is reported but does not end the checks; the function returns early only
  // when neither is given.
  if (degsub && temp)
    issue("ZUDL03", 3, 7430,
          {line("\"SC-REFLUX\" IS OVERSPECIFIED.  EITHER \"DEGSUB\" OR"), line("\"TEMP\" MAY BE SPECIFIED.")});
  if (!degsub && !temp) return;
  if (given(in.realv(realv::T1)))
    issue("ZUDL03", 2, 7435, {line("\"T1\" IN \"COL-SPECS\" IS NOT ALLOWED WITH \"SC-REFLUX\" SPEC.")});
  // Only fwo 1 is tested here, whereas two_phase_rules reacts to every nonzero fwo.
  if (!p3 && in.fwo == 1) {
    if (in.intv(intv::IALG) != 4)
      issue("ZUDL03", 2, 7440,
            {line("\"SC-REFLUX\" SPECIFICATION AND \"FREE-WATER=YES\" IS ALLOWED ONLY"),
             line("WHEN \"ALGORITHM=SUM-RATES\".")});
    if (in.intv(40) == 1)
      issue("ZUDL03", 2, 7450,
            {line("WHEN \"FREE-WATER=YES\", SC-REFLUX \"OPTION=1\" IS NOT ALLOWED."),
             line("PLEASE CHANGE TO \"OPTION=0\".")});
    const Real f0 = floor_value();
    bool vapour = false;
    // One basis word above the floor is enough to count as vapour distillate. When none of the
    // three is given, no message follows.
    for (int w : {51, 66, 67}) vapour = vapour || (given(in.realv(w)) && in.realv(w) > f0);
    if (vapour)
      issue("ZUDL03", 2, 7460,
            {line("WHEN \"FREE-WATER=YES\", SC-REFLUX SPECIFICATION IS ALLOWED ONLY"),
             line("FOR A TOTAL CONDENSER, I.E. \"BASIS-RDV=0\".")});
  }
  // This runs for two-phase and three-phase columns alike, with or without free water.
  stage1_pumparounds(in, 7480, "WHEN USING \"SC-REFLUX\" SPECIFICATION.");
}

void invalid_pair(Int number, const char* a, const char* b) {
  issue("ZUDL03", 2, number,
        {line(std::string("INVALID \"COL-SPECS\".  \"") + a + "\" AND \"" + b + "\" CAN NOT BE SPECIFIED"),
         line("TOGETHER.")});
}

void two_phase_rules(const Input& in, const Findings& f) {
  // The three words are bases of one specification, so a pair clashes even when its members are
  // given on different bases, such as L1 in word 54 and VN in word 75.
  auto eff = [&](int w1, int w2, int w3) { return given(effective(in, w1, w2, w3)); };
  const bool l1 = eff(54, 72, 73), vn = eff(55, 74, 75), d = eff(56, 76, 77), b = eff(57, 78, 79);
  const bool df = eff(64, 80, 81), bf = eff(65, 82, 83);
  // The tests are independent, so one input can draw several messages: L1, VN and Q1 together give
  // 7490, 7510 and 7520. The D:F and B:F pair below is tested whatever dof is.
  if (f.dof >= 2) {
    if (l1 && vn) invalid_pair(7490, "VN", "L1");
    if (l1 && f.qn_specified) invalid_pair(7500, "QN", "L1");
    if (l1 && f.q1_specified) invalid_pair(7510, "L1", "Q1");
    if (vn && f.q1_specified) invalid_pair(7520, "VN", "Q1");
    if (vn && f.qn_specified) invalid_pair(7530, "VN", "QN");
    if (d && b) invalid_pair(7540, "D", "B");
  }
  if (df && bf) invalid_pair(7545, "D:F", "B:F");
  if (any(in, 64))
    issue("ZUDL03", 2, 7550, {line("\"DECANTERS\" MAY ONLY BE SPECIFIED WHEN \"ALGORITHM=3-PHASE\".")});
  if (any(in, 220))
    issue("ZUDL03", 3, 7560,
          {line("SPECIFICATIONS FOR \"L2-STAGES\" ARE IGNORED;  \"L2-STAGES\" IS"),
           line("ONLY USED FOR \"ALGORITHM=3-PHASE\".")});
  if (any(in, 49))
    issue("ZUDL03", 3, 7570,
          {line("SPECIFICATIONS FOR \"L2-COMPS\" ARE IGNORED;  \"L2-COMPS\" IS"),
           line("ONLY USED FOR \"ALGORITHM=3-PHASE\".")});
  // The inequality holds when exactly one estimate is present; both or neither pass.
  if (any(in, 131) != any(in, 143))
    issue("ZUDL03", 2, 7580,
          {line("INITIAL ESTIMATE OF COLUMN COMPOSITION IS INCORRECTLY SPECIFIED."),
           line("\"X-EST\" AND \"Y-EST\", IF USED, MUST BE SPECIFIED TOGETHER.")});
  if (any(in, 135))
    issue("ZUDL03", 2, 7600, {line("\"X1-EST\" MAY ONLY BE SPECIFIED WHEN \"ALGORITHM=3-PHASE\"")});
  if (any(in, 139))
    issue("ZUDL03", 2, 7610, {line("\"X2-EST\" MAY ONLY BE SPECIFIED WHEN \"ALGORITHM=3-PHASE\"")});
  if (in.fwo != 0) {
    const Int ialg = in.intv(intv::IALG);
    // An ialg of 2 is exempt from the RW requirement and has to meet the IILM condition below
    // instead.
    if (ialg != 2 && !given(in.realv(realv::RW)))
      issue("ZUDL03", 2, 7620,
            {line("IF \"ALGORITHM=STANDARD\" AND \"FREE-WATER=YES/DIRTY\""), line("\"RW\" MUST BE SPECIFIED.")});
    if (ialg == 2 && in.intv(intv::IILM) != 3)
      issue("ZUDL03", 2, 7630, {line("\"FREE-WATER=YES\" IS NOT ALLOWED WHEN \"ALGORITHM=NONIDEAL\"")});
    // A column that also has subcooled reflux gets this message in addition to 7480 for the same
    // pumparound.
    stage1_pumparounds(in, 7640, "WHEN \"FREE-WATER=YES/DIRTY\".");
  }
}

}  // namespace

// The findings are only read here, so dof and the two duty flags must be filled in before the
// call. The call order fixes the order of the messages.
void check_efficiencies_rules(const Input& in, Findings& f) {
  const bool p3 = three_phase(in.intv(intv::IALG));
  efficiencies(in, p3);
  temperature_advice(in, f);
  subcooled_reflux(in, p3);
  if (!p3) two_phase_rules(in, f);
}

}  // namespace kdx::zudl03
