// ZTSAR: the tray sizing and rating input check. TRAY-SIZE sections get their valve type and
// flooding method defaults and their stage and pass checks; TRAY-RATE sections get the valve,
// flooding-method, valve-density and deck-thickness defaults, then the checks of stages, passes,
// panels and downcomers, valves and pressure updating, and, for bubble-cap sections without
// errors, a cap count from the sizing library to warn about panels without caps.
// Inputs: the block's input vectors (lengths not read). Outputs: the defaults written into the
// sentence lists; messages under ZTSAR. No kept state.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/sizing/tpsr.h"
#include "src/entries/entries.h"
#include "src/entries/zudl03.h"
#include "src/shared/tray_keywords.h"

namespace kdx {
namespace {

using zudl03::given;

// Words of the two input vectors: Q1 and QN are read from REALV, the other three from INTV.
constexpr int NSTG = 1, PUPDATE = 35, FLEXI_OPTION = 931, Q1 = 58, QN = 59;
// Only the tray types that have rules of their own are named; every other code takes the general
// branches.
constexpr Int BUBBLE_CAPS = 1, BALLAST = 3, FLEXI = 4, FLOAT_VALVE = 5;
constexpr Real kValveDensity = 139.92743;
// Must stay in ascending order: standard_deck returns the ends for values outside the table and
// compares neighbours inside it.
constexpr std::array<Real, 4> kDeckThickness = {0.0018796, 0.0026416, 0.0034036, 0.00635};

// TRAY-SIZE lists.
enum : int { S_NUMBER = 588, S_FIRST = 589, S_LAST = 590, S_TYPE = 591, S_NPASS = 592, S_VALVE = 603, S_FLOOD = 609 };
// TRAY-RATE lists.
enum : int {
  // R_COUNT holds a count; each other word holds the position where a list starts. R_WEIR covers
  // four consecutive words, one per panel, and R_CLEAR, R_WTOP, R_WBOT and R_HEIGHT three each,
  // one per downcomer, so base + k picks the list. R_DCEDGE, R_NCAPS, R_NROWS and R_NVALVES point
  // to lists with two words per section.
  R_COUNT = 659, R_NUMBER = 614, R_FIRST = 615, R_LAST = 616, R_TYPE = 617, R_NPASS = 618, R_SPACE = 619,
  R_DIAM = 620, R_OVERDESIGN = 622, R_WEIR = 623, R_CLEAR = 627, R_WTOP = 630, R_WBOT = 633, R_HEIGHT = 636,
  R_UPDATE = 639, R_NCAPS = 640, R_GEOM1 = 641, R_GEOM2 = 642, R_NVALVES = 645, R_VALVE = 646, R_VTHICK = 647,
  R_VMAT = 648, R_DCEDGE = 650, R_VLIFT = 651, R_VDEN = 653, R_NROWS = 654, R_FLOOD = 656, R_WALL = 657,
  R_DECK = 658
};
// Downcomers of a triple.
constexpr int SIDE = 0, CENTRE = 1, OFF = 2;


// A deck thickness as the standard plate it is nearest to, the thinner on a tie.
Real standard_deck(Real u) {
  if (u < kDeckThickness[0]) return kDeckThickness[0];
  if (u > kDeckThickness[3]) return kDeckThickness[3];
  for (size_t k = 1; k < kDeckThickness.size(); ++k) {
    const Real g = kDeckThickness[k], below = kDeckThickness[k - 1];
    // g is the first plate not thinner than u, so u lies between its neighbours. For u = 0.003,
    // below = 0.0026416 is 0.0003584 away and g = 0.0034036 is 0.0004036 away, so 0.0026416 is
    // returned.
    if (g >= u) return (u - below <= g - u) ? below : g;
  }
  // Any ordinary number has returned by now; only a NaN, for which every comparison is false, gets
  // here.
  return kDeckThickness[3];
}

// The range test keeps the index inside the 14 codes used; any other value is printed as a plain
// number.
std::string valve_text(Int v) { return (v >= 1 && v <= 14) ? fmt::A(KEYVLV[v - 1], 4) : fmt::I(v, 8); }

// One object serves both passes. The entry point moves j, and each section method sets `sentence`
// and `number_list` before its first test, because the message helpers read all three to name the
// section at fault.
struct Check {
  IVec intv;
  RVec realv;
  Int j = 0;
  // Raised only through say() and cleared at the start of each rating section; widths_and_caps
  // reads it before it lets the cap count run.
  bool error = false;  // a finding that keeps the section from its cap count
  const char* sentence = "\"TRAY-SIZE\"";
  int number_list = S_NUMBER;

  // Double lookup: word w gives the start of the list and j, from 1, the entry. With a start of
  // 2000 and j = 3 the entry is INTV(2002).
  Int& il(int w) { return intv(intv(w) + j - 1); }
  // The start position still comes from INTV; only the value is in REALV.
  Real& rl(int w) { return realv(intv(w) + j - 1); }
  // First word of a two-word entry, the number of values given; the second word is their position.
  // With a start of 2000 and j = 3 the pair is at 2004 and 2005.
  Int& dcount(int w) { return intv(intv(w) + 2 * j - 2); }
  // Address of the pair, for the sizing library, which takes descriptors by pointer.
  Int* descriptor(int w) { return &intv(intv(w) + 2 * j - 2); }
  // A count that was not given reads as zero, so the loops over sections do not run.
  Int count(int w) const { return given(intv(w)) ? intv(w) : 0; }

  std::string where() { return std::string("ERROR ENCOUNTERED IN ") + sentence + " SECTION (" + zudl03::n12(il(number_list)) + ")."; }
  // Lines of a message: the last one closes with the section named in `tail` form.
  bool say(Int level, Int number, std::vector<std::string> lines, bool is_error = false) {
    // Set before the message is issued, so the finding blocks the cap count whether or not the
    // text is written.
    if (is_error) error = true;
    for (auto& l : lines) l = zudl03::line(l);
    // The result is passed on because pressure_updating stops at the first overlap that issue()
    // reports with true.
    return zudl03::issue("ZTSAR", level, number, lines);
  }
  std::string section() { return zudl03::n12(il(number_list)); }

  // Starting on stage 1 is not enough: the magnitude of Q1 must exceed the engine's floor. ZPSAR
  // sets its condenser flag by the same test.
  bool at_condenser(Int first) const {
    return std::abs(realv(Q1)) > DMS_RGLOB.r(dmsw::FLOOR) && first == 1;
  }
  bool at_reboiler(Int last) const {
    bool thermosyphon = false;
    // One given value among words 97 to 102 is enough to rule out a reboiler on the last stage.
    for (int w = 97; w <= 102; ++w) thermosyphon = thermosyphon || given(realv(w));
    return std::abs(realv(QN)) > DMS_RGLOB.r(dmsw::FLOOR) && !thermosyphon && last == intv(NSTG);
  }
  // Flooding method given: checked against the tray type; returns whether it was given.
  bool flooding_given(Int tray, Int method, Int flexi_msg, Int other_msg) {
    // False tells the caller to write its default method.
    if (!given(method)) return false;
    const std::string s = section();
    // Methods 6 and 7 belong to FLEXI trays: a FLEXI tray with method 4 gets flexi_msg, a ballast
    // tray with method 6 gets other_msg. Neither finding sets `error`.
    if (tray == FLEXI && method < 6)
      say(2, flexi_msg,
          {"SPECIFIED FLOODING METHOD IS NOT COMPATIBLE WITH TRAY TYPE.",
           "FLOODING METHOD \"B960\" OR \"B960-1\" SHOULD BE USED FOR FLEXI",
           std::string("TRAYS.  ERROR ENCOUNTERED IN ") + sentence + " SECTION (" + s + ")."});
    else if (tray != FLEXI && (method == 6 || method == 7))
      say(2, other_msg,
          {"SPECIFIED FLOODING METHOD IS NOT COMPATIBLE WITH TRAY TYPE.",
           "FLOODING METHOD \"B960\" AND \"B960-1\" ARE ALLOWED ONLY FOR FLEXI",
           std::string("TRAYS.  ERROR ENCOUNTERED IN ") + sentence + " SECTION (" + s + ")."});
    // True even after a message, so an incompatible method stays in the list as entered and is not
    // replaced by the default.
    return true;
  }
  // Shared by both kinds of section; the caller supplies the message numbers, and npass_error
  // decides whether too many passes also blocks the cap count.
  void stage_and_pass_rules(const char* doing, Int first, Int last, Int npass, Int m_cond, Int m_reb, Int m_order,
                            Int m_npass, bool npass_error) {
    const std::string s = section();
    if (at_condenser(first))
      say(2, m_cond, {std::string(doing) + " CALCULATIONS MAY NOT BE PERFORMED FOR THE CONDENSER.", where()});
    if (at_reboiler(last))
      say(2, m_reb, {std::string(doing) + " CALCULATIONS MAY NOT BE PERFORMED FOR THE REBOILER.", where()});
    // Both ends must be given, otherwise the missing marker would be compared as if it were a
    // stage number.
    if (given(first) && given(last) && last < first)
      say(2, m_order,
          {"ENDING STAGE NUMBER FOR A SECTION MAY NOT BE LESS THAN",
           std::string("THE STARTING STAGE NUMBER.  ERROR ENCOUNTERD IN ") + sentence, "SECTION (" + s + ")."});
    // Message number 25 is passed only by rating_section, so it marks a rating section here;
    // changing that number would switch off the tray-type test.
    if (m_npass == 25 && !given(il(R_TYPE)))
      say(2, 24, {"\"TRAYTYPE\" MUST BE SPECIFIED.  REQUIRED INPUT IS MISSING IN", std::string(sentence) + " SECTION (" + s + ")."},
          true);
    // For rating sections this sets `error`, which keeps cap_count from running past its arrays of
    // four panels.
    if (given(npass) && npass > 4)
      say(2, m_npass, {"\"NPASS\" MAY NOT BE GREATER THAN 4.  ERROR ENCOUNTERED IN", std::string(sentence) + " SECTION (" + s + ")."},
          npass_error);
  }

  // TRAY-SIZE rules S0 to S5.
  void sizing_section() {
    // Set first, since every message below names the section through these two members.
    sentence = "\"TRAY-SIZE\"";
    number_list = S_NUMBER;
    const Int tray = il(S_TYPE);
    // A default of 0 means the tray type implies no valve type, and the entry then stays missing.
    if (!given(il(S_VALVE)) && zudl03::default_valve_type(tray) != 0) il(S_VALVE) = zudl03::default_valve_type(tray);
    stage_and_pass_rules("SIZING", il(S_FIRST), il(S_LAST), il(S_NPASS), 1, 2, 3, 4, false);
    // Without a method, a FLEXI tray gets 6 when the block's option word is 1 and 7 otherwise; any
    // other tray gets 4.
    if (!flooding_given(tray, il(S_FLOOD), 5, 6)) il(S_FLOOD) = tray == FLEXI ? (intv(FLEXI_OPTION) == 1 ? 6 : 7) : 4;
  }

  // T0: defaults and the deck-thickness correction, before any test.
  void rating_defaults() {
    const Int tray = il(R_TYPE);
    if (!given(il(R_VALVE)) && zudl03::default_valve_type(tray) != 0) il(R_VALVE) = zudl03::default_valve_type(tray);
    // The density default is written only when there are no valve counts, because widths_and_caps
    // rejects a section that has both.
    if (dcount(R_NVALVES) == 0 && !given(rl(R_VDEN))) rl(R_VDEN) = kValveDensity;
    // The standard value replaces the input in the list, so a later test for a missing thickness
    // needs the copy that rating_section takes beforehand. Small moves are silent: 0.003 becomes
    // 0.0026416, a change of about 0.00036, without a message, while 0.005 becomes 0.00635, a
    // change of 0.00135, and is reported.
    const Real u = rl(R_DECK), g = standard_deck(u);
    rl(R_DECK) = g;
    // A plate that was not given has nothing to report: it simply takes the thickest standard one.
    if (given(u) && std::abs(g - u) > 0.001)
      say(3, 72,
          {"SPECIFIED DECK-THICK (" + fmt::G(u, 11, 4) + "<M>) FOR TRAY-RATE SECTION " + fmt::I(il(R_NUMBER), 3),
           "IS NOT VALID. DECK-THICK (" + fmt::G(g, 11, 4) + "<M>) IS USED."});
  }

  // T7: panel and downcomer input that the pass count does not allow.
  void panel_rules(Int np) {
    // True when the value for panel or downcomer k of the group starting at `base` was entered.
    auto w = [&](int base, int k) { return given(rl(base + k)); };
    const std::string end = "TRAYS.  ERROR ENCOUNTERED IN \"TRAY-RATE\" SECTION (" + section() + ").";
    // Only 1, 2 and 3 passes restrict the input; with 4 passes every panel and downcomer may be
    // given, so no branch applies.
    if (np == 1) {
      if (w(R_WEIR, 1) || w(R_WEIR, 2) || w(R_WEIR, 3))
        say(2, 27, {"WEIR HEIGHT SPECIFICATION FOR PANEL B OR C OR D ", "IS NOT ALLOWED FOR 1-PASS", end}, true);
      const char* first[4] = {"DC CLEARANCE SPECIFICATION FOR CENTER DC OR", "DC TOP WIDTH SPECIFICATION FOR CENTER DC OR",
                              "DC BOTTOM WIDTH SPECIFICATION FOR CENTER DC OR ",
                              "DC HEIGHT SPECIFICATION FOR CENTER DC OR "};
      // Parallel to `first`: entry k gives the list, the text and message 28 + k.
      const int base[4] = {R_CLEAR, R_WTOP, R_WBOT, R_HEIGHT};
      for (int k = 0; k < 4; ++k)
        if (w(base[k], CENTRE) || w(base[k], OFF))
          say(2, 28 + k, {first[k], "OFF-CENTER DC IS NOT ALLOWED FOR 1-PASS", end}, true);
    } else if (np == 2) {
      // With two passes, panels A and B and the centre downcomer are legitimate, so only indices 2
      // and 3 of the weirs and the off-centre downcomer are tested.
      if (w(R_WEIR, 2) || w(R_WEIR, 3))
        say(2, 48, {"WEIR HEIGHT SPECIFICATION FOR PANEL C OR D IS NOT ALLOWED FOR 2-PASS", end}, true);
      const char* what[4] = {"DC CLEARANCE", "DC TOP WIDTH", "DC BOTTOM WIDTH", "DC HEIGHT"};
      const int base[4] = {R_CLEAR, R_WTOP, R_WBOT, R_HEIGHT};
      const Int number[4] = {49, 50, 52, 54};
      for (int k = 0; k < 4; ++k)
        if (w(base[k], OFF))
          say(2, number[k], {std::string(what[k]) + " SPECIFICATION FOR OFF-CENTER DC IS NOT ALLOWED FOR 2-PASS", end},
              true);
    } else if (np == 3) {
      if (w(R_WEIR, 3))
        say(2, 62, {"WEIR HEIGHT SPECIFICATION FOR PANEL D IS NOT ALLOWED FOR 3-PASS", end}, true);
      const int base[4] = {R_CLEAR, R_WTOP, R_WBOT, R_HEIGHT};
      const char* what[4] = {"DC CLEARANCE", "DC TOP WIDTH", "DC BOTTOM WIDTH", "DC HEIGHT"};
      const char* word[4] = {"DC-CLEARANCE", "DC-WTOP", "DC-WBOT", "DC-HT"};
      // Indexed like `base`: the warning applies when only the centre value was entered, the error
      // when the off-centre value was entered too.
      const Int warning[4] = {61, 51, 53, 62}, err[4] = {63, 64, 65, 66};
      const std::string err_tail = "ERROR ENCOUNTERED IN \"TRAY-RATE\" SECTION (" + section() + ").";
      for (int k = 0; k < 4; ++k) {
        // Without a centre value there is nothing to object to, whatever the off-centre entry
        // holds.
        if (!w(base[k], CENTRE)) continue;
        // Two values compete for the off-centre downcomer, so this is an error and stops the cap
        // count; a centre value alone is only a warning and leaves `error` as it was.
        if (w(base[k], OFF)) {
          say(2, err[k], {std::string(what[k]) + " SPECIFICATION FOR CENTER DC IS NOT ALLOWED FOR 3-PASS", end}, true);
        } else if (k == 0 || k == 1) {
          say(3, warning[k],
              {std::string(word[k]) + " SPECIFICATION FOR CENTER DC IS NOT ALLOWED FOR 3-PASS TRAYS.",
               "VALUE ENTERED IS TREATED AS THE OFF-CENTER DC SPECIFICATION ", end});
        } else {
          say(3, warning[k],
              {std::string(word[k]) + " SPECIFICATION FOR CENTER DC IS NOT ALLOWED FOR 3-PASS TRAYS.",
               "VALUE ENTERED IS TREATED AS THE OFF-CENTER DC SPECIFICATION. ", err_tail});
        }
      }
    }
  }

  // T9 and T10: flooding method and valve type against the tray type.
  void flooding_and_valves(Int tray) {
    // Read after rating_defaults, so a valve type implied by the tray type is already in place.
    const Int valve = il(R_VALVE);
    const bool flexi_valve = valve >= 12 && valve <= 14;
    // Valve types 12 to 14 force method 7 even when the option word is 1, which would otherwise
    // give 6; the default therefore never triggers message 69 below. This must run before that
    // test, which reads the method back from the list.
    if (!flooding_given(tray, il(R_FLOOD), 67, 68))
      il(R_FLOOD) = tray == FLEXI ? (flexi_valve ? 7 : (intv(FLEXI_OPTION) == 1 ? 6 : 7)) : 4;
    const std::string end = "ERROR ENCOUNTERED IN \"TRAY-RATE\" SECTION (" + section() + ").";
    const std::string v = "\"VALVE-TYPE=" + valve_text(valve);
    if (tray == FLEXI) {
      // Leaves 3 to 9 and 12 to 14 as the valve types accepted for FLEXI trays.
      if (valve < 3 || valve == 10 || valve == 11 || valve > 14)
        say(2, 34, {v + " IS NOT ALLOWED FOR FLEXI TRAYS.", end});
      if (flexi_valve && il(R_FLOOD) != 7)
        say(2, 69,
            {"SPECIFIED FLOODING METHOD IS NOT COMPATIBLE WITH VALVE TYPE.",
             "FLOODING METHOD \"B960-1\" SHOULD BE USED WHEN WHEN VALVE-TYPE ",
             "IS \"S\", \"AO\" OR \"TO\".  ERROR ENCOUNTERED IN \"TRAY-RATE\"", "SECTION (" + section() + ")."});
    } else if (tray == FLOAT_VALVE) {
      // Of the three valve-type mismatches, only this one sets `error`.
      if (valve != 10 && valve != 11) say(2, 35, {v + " IS NOT ALLOWED FOR FLOAT VALVE TRAYS.", end}, true);
    } else if (tray == BALLAST) {
      if (valve > 2) say(2, 33, {v + " IS NOT ALLOWED FOR BALLAST TRAYS.", end});
    }
  }

  // T14: returns false when an overlap was reported and the section's remaining rules are skipped.
  bool pressure_updating() {
    const Int flag = il(R_UPDATE), block = intv(PUPDATE);
    // Combines the section's own flag with the block's; ZPSAR uses the same function, so tray and
    // packed sections are judged alike.
    const bool updates = zudl03::section_updates(flag, block);
    const std::string s = section();
    if (block != 1 && flag == 1)
      say(2, 41,
          {"PRESSURE UPDATING MAY BE SPECIFIED FOR AN INDIVIDUAL RATING",
           "SECTION ONLY IF \"P-UPDATE=YES\" IS SPECIFIED IN THE \"PARAM\"",
           "STATEMENT.  ERROR ENCOUNTERED IN \"TRAY-RATE\" SECTION (" + s + ")."});
    // A factor that was not given is no factor: the profile is updated with the section as it is.
    const Real odf = rl(R_OVERDESIGN);
    // A factor of 1.0 changes nothing and is accepted; only a given factor that differs from it by
    // more than the floor is refused.
    if (block == 1 && updates && given(odf) && std::abs(odf - 1.0) > DMS_RGLOB.r(dmsw::FLOOR))
      say(2, 40,
          {"OVER-DESIGN FACTOR MAY NOT BE SPECIFIED IF PRESSURE PROFILE ",
           "IS TO BE UPDATED.  ERROR ENCOUNTERED IN \"TRAY-RATE\"", "SECTION (" + s + ")."});
    // A section that leaves the profile alone cannot clash, so its remaining rules go ahead.
    if (!updates) return true;
    const Int a = il(R_FIRST), b = il(R_LAST);
    // Starting after j compares each pair of tray sections once, from the earlier one. Pairs of a
    // packed and a tray section are compared in ZPSAR.
    for (Int k = j + 1; k <= count(R_COUNT); ++k) {
      // il() is tied to section j, so the entries of section k are addressed directly with a
      // zero-based offset.
      const Int at = k - 1;
      // Only a flag of 0 takes the later section out of the comparison; any other value keeps it
      // in.
      if (intv(intv(R_UPDATE) + at) == 0) continue;
      if (!zudl03::ranges_clash(a, b, intv(intv(R_FIRST) + at), intv(intv(R_LAST) + at))) continue;
      // A message that say() reports as not issued does not end the search; the next section is
      // compared.
      if (say(2, 42,
              {"PRESSURE UPDATING MAY NOT BE UPDATED FOR TWO OVERLAPPING",
               "SECTIONS.  ERROR ENCOUNTERED IN \"TRAY-RATE\" SECTION (" + s + ")."}))
        return false;
    }
    return true;
  }

  // T15 to T20: counts against the passes, downcomer widths against the diameter, caps.
  void widths_and_caps(Int tray, Int np) {
    const std::string end = "ERROR ENCOUNTERED IN \"TRAY-RATE\" SECTION (" + section() + ").";
    const Int passes = np;
    // These count findings set `error`, so the library is not asked for caps with more entries
    // than passes.
    if (dcount(R_NCAPS) > passes) say(2, 43, {"NUMBER OF ENTRIES FOR \"NCAPS\" IS GREATER THAN \"NPASS\".", end}, true);
    if (dcount(R_NROWS) > passes) say(2, 45, {"NUMBER OF ENTRIES FOR \"NROWS\" IS GREATER THAN \"NPASS\".", end}, true);
    if (dcount(R_NVALVES) > passes)
      say(2, 46, {"NUMBER OF ENTRIES FOR \"NVALVES\" IS GREATER THAN \"NPASS\".", end}, true);
    // The density written by rating_defaults cannot cause this, since it is filled in only when
    // the valve count is zero.
    if (dcount(R_NVALVES) > 0 && given(rl(R_VDEN)))
      say(2, 47, {"\"NVALVES\" AND \"VALVE-DEN\" MAY NOT BE GIVEN TOGETHER.", end}, true);
    const Real d = rl(R_DIAM), wall = rl(R_WALL);
    const bool has_wall = given(wall);
    // A width that was not entered is taken as a fraction of the column diameter, for this check
    // only; nothing is written back to the lists.
    auto width = [&](int base, int k, Real fraction) { return given(rl(base + k)) ? rl(base + k) : fraction * d; };
    // T16.
    if (has_wall && np <= 2) say(2, 55, {"\"DC-OFC-WALL\" ENTRY IS NOT ALLOWED FOR 1-PASS AND 2-PASS ", end}, true);
    // For d = 2, a wall distance of 0.9 and no top width, 0.085 * 2 + 0.9 = 1.07 exceeds 1.0 and
    // is reported.
    if (has_wall && np >= 3 && width(R_WTOP, OFF, 0.085) + wall > 0.5 * d)
      say(2, 56,
          {"THE SUM OF \"DC-OFC-WALL\" AND OFF-CENTER DC WIDTH", "CAN NOT BE GREATER THAN 50% OF COLUMN DIAMETER. ", end},
          true);
    // T17: working widths; each bottom width defaults to its top width.
    const Real ts = width(R_WTOP, SIDE, np == 1 ? 0.1565 : np == 2 ? 0.11 : 0.098);
    // The default fractions depend on the pass count: for d = 2 the centre width is 0.188 with two
    // passes and 0.16 otherwise.
    const Real tc = width(R_WTOP, CENTRE, np == 2 ? 0.094 : 0.08);
    const Real to = width(R_WTOP, OFF, 0.085);
    // The top widths must be settled first, because a missing bottom width copies the working top
    // width, default included.
    const Real bs = given(rl(R_WBOT + SIDE)) ? rl(R_WBOT + SIDE) : ts;
    const Real bc = given(rl(R_WBOT + CENTRE)) ? rl(R_WBOT + CENTRE) : tc;
    const Real bo = given(rl(R_WBOT + OFF)) ? rl(R_WBOT + OFF) : to;
    Real sum = 0.0;
    if (np == 1) {
      // For d = 2 and no widths entered, both are 0.313 and the sum is 0.626.
      sum = ts + bs;
    } else if (np == 2) {
      // Side and centre downcomers are paired top with bottom in both ways, and the wider
      // arrangement counts.
      sum = std::max(2 * ts + bc, 2 * bs + tc);
    } else if (np == 3) {
      // With a wall distance given, adding wall - bs cancels bs, leaving ts + wall + to + bo.
      sum = ts + bs + to + bo + (has_wall ? wall - bs : 0.0);
    } else {
      // Here the wall distance takes the place of both side widths: 2 * wall + tc + 2 * bo or 2 *
      // wall + bc + 2 * to. For d = 2 with no entries both arrangements give 0.392 + 0.16 + 0.34 =
      // 0.892.
      sum = std::max(2 * ts + tc + 2 * bo + (has_wall ? 2 * (wall - ts) : 0.0),
                     2 * bs + bc + 2 * to + (has_wall ? 2 * (wall - bs) : 0.0));
    }
    // Written as a negation so that a sum equal to the diameter fails, and so does a NaN.
    if (!(d > sum))
      say(2, 57,
          {"DC AREA CALCULATED FROM DC WIDTH SPECIFICATION ", "IS GREATER THAN THE COLUMN CROSS SECTION AREA",
           has_wall ? "OR THE SUM OF DC WIDTH AND DC-OFC-WALL IS GREATER THAN COLUMN DIAMETER."
                    : "OR THE SUM OF DC WIDTH IS GREATER THAN COLUMN DIAMETER.",
           end},
          true);
    // T18 and T19.
    if (has_wall && !(wall > bs))
      say(2, 58, {"\"DC-OFC-WALL\" ENTRY MUST BE GREATER THAN BOTTOM  SIDE DC WIDTH", end}, true);
    // Tests entered values only; the default fraction of 0.085 is far below the limit.
    if (given(rl(R_WTOP + OFF)) && rl(R_WTOP + OFF) >= 0.5 * d)
      say(2, 59, {"OFF-CENTER DC TOP WIDTH ENTRY MAY NOT BE ", "GREATER THAN 50% OF COLUMN DIAMETER. ", end}, true);
    // T20.
    if (given(rl(R_WBOT + OFF)) && rl(R_WBOT + OFF) >= 0.5 * d) {
      say(2, 60, {"OFF-CENTER DC BOTTOM WIDTH ENTRY MAY NOT BE ", "GREATER THAN 50% OF COLUMN DIAMETER. ", end}, true);
    } else if (tray == BUBBLE_CAPS && !error) {
      // Reached only for bubble caps when no rule has set `error` and the bottom width passed, so
      // np is at most 4 here.
      cap_count(np);
    }
  }

  // The section's values taken afresh from the sentence, through the sizing library.
  void cap_count(Int np) {
    // Three downcomers and four panels, copied as entered: missing values are passed on as they
    // stand, without the working defaults of widths_and_caps.
    Real clear[3], top[3], bottom[3], height[3], weir[4];
    for (int k = 0; k < 3; ++k) {
      clear[k] = rl(R_CLEAR + k);
      top[k] = rl(R_WTOP + k);
      bottom[k] = rl(R_WBOT + k);
      height[k] = rl(R_HEIGHT + k);
    }
    for (int k = 0; k < 4; ++k) weir[k] = rl(R_WEIR + k);
    Real wall = rl(R_WALL), diam = rl(R_DIAM), spacing = rl(R_SPACE), g1 = rl(R_GEOM1), g2 = rl(R_GEOM2);
    Int tray = il(R_TYPE);
    // Sized for four panels and zeroed; the three library calls below receive it in turn, so their
    // order matters.
    std::array<Real, 4 * tpsr::kPanelWords> panels{};
    std::array<Int, 4> caps{};
    TPSR_SETDOWNCOMERARRAYS(&j, &np, clear, top, bottom, height, weir, &wall, descriptor(R_DCEDGE),
                            descriptor(R_NCAPS), descriptor(R_NROWS), descriptor(R_NVALVES), intv.data(),
                            realv.data(), panels.data());
    TPSR_TRAYDIMENSION_DEF(&tray, &np, &diam, &g2, panels.data());
    // g2 goes before g1 in this call; `caps` is read only after it returns.
    TPSR_NUMBEROFCAPS(&np, &diam, panels.data(), &spacing, &g2, &g1, &wall, caps.data());
    // One message for each panel whose count is below 1; the section is not marked in error.
    for (Int p = 0; p < np; ++p)
      if (caps[static_cast<size_t>(p)] < 1)
        say(2, 71,
            {"POSSIBLY DUE TO SMALL COLUMN DIAMETER, THE NUMBER OF CAPS",
             "CALCULATED FOR SOME PANEL IS ZERO FOR \"TRAY-RATE\" SECTION (" + section() + ")."});
  }

  // TRAY-RATE rules T0 to T20.
  void rating_section() {
    sentence = "\"TRAY-RATE\"";
    number_list = R_NUMBER;
    // Cleared for each section, otherwise one faulty section would suppress the cap count of all
    // later ones.
    error = false;
    // Must be taken before rating_defaults, which always leaves a standard thickness in the list
    // and would hide a missing entry from message 32.
    const Real deck_as_read = rl(R_DECK);
    rating_defaults();
    const Int tray = il(R_TYPE), npass = il(R_NPASS);
    stage_and_pass_rules("RATING", il(R_FIRST), il(R_LAST), npass, 21, 22, 23, 25, true);
    if (!given(rl(R_DIAM)))
      say(2, 26, {"\"DIAM\" MUST BE SPECIFIED.  REQUIRED INPUT IS MISSING IN", "\"TRAY-RATE\" SECTION (" + section() + ")."},
          true);
    // A pass count that was not given is a single pass for the comparisons that follow.
    const Int np = given(npass) ? npass : 1;
    // Uses np rather than npass, so a section without a pass count is held to the 1-pass rules.
    panel_rules(np);
    if ((tray == BALLAST || tray == FLOAT_VALVE) && !given(deck_as_read))
      say(2, 32,
          {"\"DECK-THICK\" IS REQUIRED FOR BALLAST AND FLOAT VALVE", "TRAYS.  REQUIRED INPUT IS MISSING IN \"TRAY-RATE\"",
           "SECTION (" + section() + ")."});
    flooding_and_valves(tray);
    const std::string s = section();
    if (tray == BALLAST) {
      if (!given(rl(R_VTHICK)))
        say(2, 36, {"\"VALVE-THICK\" IS REQUIRED FOR BALLAST TRAYS. REQUIRED INPUT", "IS MISSING IN \"TRAY-RATE\" SECTION (" + s + ")."});
      if (!given(il(R_VMAT)))
        say(2, 37, {"\"VALVE-MAT\" IS REQUIRED FOR BALLAST TRAYS. REQUIRED INPUT", "IS MISSING IN \"TRAY-RATE\" SECTION (" + s + ")."});
    }
    if (dcount(R_DCEDGE) > np)
      say(2, 38, {"NUMBER OF ENTRIES FOR \"DC-EDGE\" IS GREATER THAN \"NPASS\".", "ERROR ENCOUNTERED IN \"TRAY-RATE\" SECTION (" + s + ")."},
          true);
    if (tray == FLOAT_VALVE && !given(rl(R_VLIFT)))
      say(2, 39, {"\"VALVE-LIFT\" IS REQUIRED FOR FLOAT VALVE TRAYS. REQUIRED", "INPUT IS MISSING IN \"TRAY-RATE\" SECTION (" + s + ")."},
          true);
    // After a reported overlap the width, count and cap rules are skipped for this section; the
    // loop goes on with the next one.
    if (!pressure_updating()) return;
    widths_and_caps(tray, np);
  }
};

}  // namespace

// The member j is itself the loop variable, which is how the list accessors follow the current
// section. It runs from 1, as the lists do.
void ZTSAR(Int /*lintv*/, IVec intv, Int /*lrealv*/, RVec realv) {
  Check c{intv, realv};
  // Word 613 holds the number of TRAY-SIZE sections; ZTPCA uses the same word to find a sizing
  // sentence.
  for (c.j = 1; c.j <= c.count(613); ++c.j) c.sizing_section();
  for (c.j = 1; c.j <= c.count(R_COUNT); ++c.j) c.rating_section();
}

}  // namespace kdx
