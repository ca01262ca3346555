// Input check of three-phase columns and decanters: the second-liquid stage ranges and
// components, every decanter against the products, the L2-STAGES ranges and its
// specifications, decanters beside pumparounds, the three-phase efficiency sentences and the
// least set of column specifications the three-phase algorithms need.
//
// In:     the entry's arguments (decanter, L2-STAGES, product, pumparound and efficiency words) and
//         the findings of the feed, product and specification groups.
// Out:    messages 7625 and 7650 to 7810; nothing is written back.
// Status: none: every finding is a message and every decanter is checked.
// Kept:   none.
#include <cmath>
#include <string>

#include "core/intv_words.h"
#include "core/realv_words.h"
#include "core/text.h"
#include "src/entries/zudl03.h"

namespace kdx::zudl03 {
namespace {

bool any(const Input& in, int w) { return given(in.intv(w)) && in.intv(w) > 0; }

void say(Int level, Int number, std::initializer_list<std::string> texts) {
  std::vector<std::string> l;
  for (const auto& t : texts) l.push_back(line(t));
  issue("ZUDL03", level, number, l);
}

std::string stage_is(Int s) { return "\"STAGE=" + n12(s) + "\""; }

// The decanter's name: two words of four characters at its place in the name list.
std::string decanter_name(const Input& in, Int d) {
  const Int at = in.intv(intv::DEC_NAMES) + 2 * (d - 1);
  in.intv(at + 1);  // both words inside the vector
  return unpack_words(reinterpret_cast<const Word*>(&in.intv(at)), 2);
}

// Step 1: where the second liquid may form, and which components make it.
void second_liquid(const Input& in) {
  if (in.fwo != 0) return;
  if (!any(in, 220))
    say(2, 7650, {"\"L2-STAGES\" IS MISSING.  \"L2-STAGES\" MUST BE SPECIFIED", "WHEN \"ALGORITHM=3-PHASE\""});
  if (!any(in, 49))
    say(2, 7660, {"IF \"ALGORITHM=3-PHASE\" AND \"FREE-WATER=NO\",\"L2-COMPS\" MUST", "BE SPECIFIED."});
}

// The free-water reflux ratio belongs to the two-phase free-water decant: a three-phase column
// refluxes stage 1's second liquid with its first (or by a stage-1 decanter's L2-SPEC), so a
// given RW would be ignored without a word.
void free_water_reflux(const Input& in) {
  if (!given(in.realv(realv::RW))) return;
  say(3, 7625, {"\"RW\" IS IGNORED;  WHEN \"ALGORITHM=3-PHASE\" THE SECOND LIQUID OF",
                "STAGE 1 IS REFLUXED WITH THE FIRST, OR AS A DECANTER'S \"L2-SPEC\"", "GIVES."});
}

bool in_l2_stages(const Input& in, Int s) {
  for (Int r = 1; r <= in.intv(220); ++r)
    if (s >= ilist(in, 216, r) && s <= ilist(in, 217, r)) return true;
  return false;
}

// Step 2.2: one decanter against the products, the L2-STAGES ranges and its specifications.
void decanter(const Input& in, Int d, Real rdv) {
  const Int s = ilist(in, intv::DEC_STAGES, d);
  bool liquid_product = false;
  for (Int k = 1; k <= in.nmato(); ++k)
    liquid_product = liquid_product ||
                     (ilist(in, intv::PRODUCT_STAGES, k) == s && ilist(in, intv::PRODUCT_PHASES, k) != 1);
  if (!liquid_product)
    say(2, 7680, {"A PRODUCT STREAM WITH \"PHASE=L\" OR 2 PRODUCT STREAMS WITH",
                  "\"PHASE=L1\" AND \"PHASE=L2\" MUST BE SPECIFIED FOR A STAGE",
                  "WITH A DECANTER.  REQUIRED PRODUCT STREAM(S) IS MISSING FOR", stage_is(s) + "."});
  if (given(rlist(in, intv::DEC_FLOWS, d)))
    say(2, 7690, {"\"MOLE-FLOW\" SPECIFICATION GIVEN FOR DECANTER " + stage_is(s), "IS NOT ALLOWED."});
  if (any(in, 220) && !in_l2_stages(in, s))
    say(2, 7700, {"DECANTER \"" + decanter_name(in, d) + "\" STREAM IS NOT FROM ONE OF THE",
                  "TRAYS SPECIFIED IN \"L2-STAGES\"."});
  const bool l1 = given(rlist(in, intv::DEC_L1_SPEC, d)), l2 = given(rlist(in, intv::DEC_L2_SPEC, d));
  if (s == 1) {
    if (std::fabs(rdv - 1.0) > floor_value()) {
      if (!l1 && !l2)
        say(2, 7720, {"\"L1-SPEC\" AND/OR \"L2-SPEC\" MUST BE SPECIFIED IF A DECANTER SENTENCE",
                      "IS SUPPLIED FOR THE TOP STAGE."});
    } else {
      say(2, 7710, {"DECANTER SPECIFICATION FOR TOP STAGE IS NOT ALLOWED IF", "RDV IS EQUAL TO 1.0."});
    }
  } else if (!l1 || !l2) {
    say(2, 7730, {"\"L1-SPEC\" AND/OR \"L2-SPEC\" SPECIFICATION IS MISSING FOR DECANTER", "ON " + stage_is(s) + "."});
  }
}

// Step 2.3: a decanter's liquid product takes its flow from the decanter, and a pumparound
// cannot draw from the decanter's stage.
void decanter_draws(const Input& in, Int d) {
  const Int s = ilist(in, intv::DEC_STAGES, d);
  for (Int k = 1; k <= in.nmato(); ++k) {
    if (ilist(in, intv::PRODUCT_STAGES, k) != s || ilist(in, intv::PRODUCT_PHASES, k) != 0) continue;
    if (given(rlist(in, intv::PRODUCT_FLOWS, k)))
      say(2, 7740, {"FLOW RATE SPECIFIED FOR STREAM \"" + stream_id(in.outlets[k - 1]) + "\" IN THE PRODUCTS",
                    "SENTENCE IS NOT ALLOWED BECAUSE DECANTER SPECIFICATIONS ARE",
                    "SUPPLIED FOR THIS STREAM IN A DECANTER SENTENCE."});
    break;
  }
  for (Int p = 1; p <= in.intv(intv::NPA); ++p)
    if (ilist(in, intv::PA_DRAW_STAGES, p) == s)
      say(1, 7750, {"BOTH PUMPAROUND STREAM AND DECANTER CANNOT BE ATTACHED TO", "SAME STAGE."});
}

// Step 3: liquid-phase efficiencies are given one way, and not beside the plain ones.
void efficiencies(const Input& in) {
  const bool plain = any(in, 258) || any(in, 255);
  const bool l1 = any(in, 830) || any(in, 827), l2 = any(in, 837) || any(in, 834);
  if (any(in, 830) && any(in, 827))
    say(2, 7760, {"\"L1-STAGE-EFF\" AND \"L1-COMP-EFF\" CAN NOT BE SPECIFIED TOGETHER."});
  if (any(in, 837) && any(in, 834))
    say(2, 7770, {"\"L2-STAGE-EFF\" AND \"L2-COMP-EFF\" CAN NOT BE SPECIFIED TOGETHER."});
  if (plain && l1)
    say(2, 7780, {"\"L1-STAGE-EFF\" OR \"L1-COMP-EFF\" CAN NOT BE SPECIFIED WITH", "\"STAGE-EFF\" OR \"COMP-EFF\"."});
  if (plain && l2)
    say(2, 7790, {"\"L2-STAGE-EFF\" OR \"L2-COMP-EFF\" CAN NOT BE SPECIFIED WITH", "\"STAGE-EFF\" OR \"COMP-EFF\"."});
}

// Steps 4 and 5: a product flow or both duties, and composition estimates in pairs.
void least_specifications(const Input& in, const Findings& f) {
  auto eff = [&](int w1, int w2, int w3) { return given(effective(in, w1, w2, w3)); };
  const bool flows = eff(realv::D, 76, 77) || eff(57, 78, 79) || eff(64, 80, 81) || eff(65, 82, 83);
  const bool open_top = !given(in.realv(realv::Q1)) && !f.top_heat;
  const bool open_bottom = !given(in.realv(realv::QN)) && !f.bottom_heat;
  if (!flows && !f.top_decanter_full && (open_top || open_bottom))
    say(2, 7800, {"EITHER \"Q1\" AND \"QN\" ARE SPECIFIED OR ONE OF THE FOLLOWING VARIABLES:",
                  "\"D\", \"D:F\", \"B\", \"B:F\" MUST BE SPECIFIED IN THE COL-SPECS SENTENCE",
                  "FOR THIS VERSION OF 3-PHASE KOLDRAX."});
  if (any(in, 131) != any(in, 143)) say(2, 7810, {"\"X-EST\" AND \"Y-EST\" MUST BE GIVEN TOGETHER."});
}

}  // namespace

void check_three_phase(const Input& in, const Findings& f) {
  second_liquid(in);
  free_water_reflux(in);
  const Int nd = in.intv(intv::DEC_COUNT);
  if (given(nd) && nd >= 1) {
    for (Int r = 1; r <= in.intv(220); ++r) {
      const Int t1 = ilist(in, 216, r), t2 = ilist(in, 217, r);
      if (t2 < t1) say(2, 7670, {"\"TRAY2=" + n12(t2) + "\" IS LESS THAN \"TRAY1=" + n12(t1) + "\" IN", "\"L2-STAGES\" SENTENCE."});
    }
    const Real rdv = effective(in, realv::RDV, 66, 67);
    for (Int d = 1; d <= nd; ++d) decanter(in, d, rdv);
    for (Int d = 1; d <= nd; ++d) decanter_draws(in, d);
  }
  efficiencies(in);
  least_specifications(in, f);
}

}  // namespace kdx::zudl03
