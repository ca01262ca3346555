// The report pages of the sized and rated sections: TSRSIZ (tray sizing) and PCKWRT (packed
// sections sized and rated), from the results the sizing and rating left in INTV and REALV.
#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/intv_words.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/dms/words.h"
#include "engine/du/sizprf.h"
#include "engine/report/report.h"
#include "engine/sizing/tpsr.h"
#include "engine/sizing/vt.h"
#include "src/records/records.h"
#include "engine/uu/uu.h"
#include "src/records/words.h"
#include "src/sizing/tszaux.h"
#include "src/shared/id_text.h"
#include "src/shared/input_lists.h"
#include "src/shared/report_value.h"
#include "src/shared/message.h"
#include "src/sizing/report_lines.h"
#include "src/sizing/gencorr.h"
#include "src/sizing/sizing.h"

namespace kdx {
namespace {

using report::convert;
using dms::given;

// Same line as qty_line but with a 12-character unit label for compound units. The gap shrinks
// from 9 blanks to 5, so 2 + 12 + 5 = 19 characters still separate the label from the value, as 2
// + 8 + 9 do in qty_line, and the values stay in one column.
std::string wide_line(const std::string& s, Int code, Real v) {
  const report::Value c = convert(code, v);
  return sizing_lines::label(s) + "  " + fmt::A(c.label, 12) + fmt::X(5) + c.text;
}

}  // namespace

// Prints the tray sizing pages, one section after another: inputs first, then the results at the
// widest stage, then the per-stage profiles. w1 to w4 are work vectors indexed by stage number, so
// they need room for nstg values. They are overwritten for each section whose stage range is
// valid, and hold diameter, downcomer area, active area and total area in turn.
void TSRSIZ(Int& nstg, Int& lintv, Int& lrealv, Int* intv, Real* realv, Real* w1, Real* w2, Real* w3,
            Real* w4) {
  const Int nsec = intv[613 - 1];
  // A count of zero or a missing marker means no tray section was sized, and the routine leaves
  // before it touches the page.
  if (nsec == 0 || !dms::given(nsec)) return;
  const sizing_lines::Lists l{intv, realv};
  // The first section's tray type sets the size of the opening reservation. Types 1 and 2 print a
  // slot or hole area line and types above 2 do not, hence 22 lines against 23. The branch that
  // stays on the page asks for two more, 24 or 25, for its two extra blank lines.
  const Int t1 = nsec >= 1 ? l.il(591, 1) : 0;
  if (sizing_lines::half_used()) {
    sizing_lines::reserve(t1 > 2 ? 22 : 23, 1);
  } else {
    sizing_lines::reserve(t1 > 2 ? 24 : 25, 0);
    sizing_lines::blank(2);
  }
  sizing_lines::blank(2);
  sizing_lines::put(fmt::X(17) + "************************************ ");
  sizing_lines::put(fmt::X(17) + "***** TRAY SIZING CALCULATIONS ***** ");
  sizing_lines::put(fmt::X(17) + "************************************ ");
  for (Int i = 1; i <= nsec; ++i) {
    const Int first = l.il(589, i), last = l.il(590, i), type = l.il(591, i), np = l.il(592, i);
    // Valve trays other than FLEXI are shown as sized by the Glitsch method, except where the
    // section records Fair's, the one the sizing library uses for every tray (it writes FAIR into
    // the section): a page naming a method the diameter was not found with would mislead.
    constexpr Int kFair = 1, kGlitsch6 = 8;
    // Worked cases: type 3 with code 2 recorded prints as method 8, type 3 with code 1 recorded
    // stays 1, and type 4 prints whatever code it recorded. Only the printed name changes; the
    // section's own word in INTV is left alone.
    const Int method = (type == 3 || type == 5) && l.il(609, i) != kFair ? kGlitsch6 : l.il(609, i);
    const Int entry = sizing_lines::detail_entry(l, first);
    // A tray-detail entry that leaves its number of holes out has none to show.
    const Int nholes = entry > 0 && l.intv[2419 - 1] >= 1 ? l.il(2419, entry) : DMS_GLOBAL.i(dmsw::IMISS);
    const bool holes = dms::given(nholes);
    // The entry's records: of what they hold this page shows only the hole area.
    Real open = l.rl(607, i);
    if (entry > 0) {
      // Entry records lie end to end, so a record starts at base + length * (entry - 1). With a
      // base of 5000 and a length of 21, entry 2 starts at word 5021. These are 1-based positions,
      // so 1 comes off when they become pointers.
      const Int ip = intv[2491 - 1] + intv[2490 - 1] * (entry - 1);
      const Int rp = intv[2495 - 1] + intv[2494 - 1] * (entry - 1);
      // The real record is taken as 21 words long, so its last word, rp + 20, must still lie
      // inside REALV. The integer record is tested separately below, and three missing markers
      // take its place when its three words do not fit.
      if (rp >= 1 && rp + 20 <= lrealv) {
        const Int miss = DMS_GLOBAL.i(dmsw::IMISS), none[3] = {miss, miss, miss};
        // Receivers for the results this page does not print. The call below takes u[0] to u[23]
        // by position with open between u[16] and u[17], so a change to the argument list of
        // TSZAUX has to keep open in its own place.
        Int unused_i = 0;
        Real u[24]{};
        TSZAUX(ip >= 1 && ip + 2 <= lintv ? intv + (ip - 1) : none, realv + (rp - 1), nullptr, unused_i, u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7],
               u[8], u[9], u[10], u[11], u[12], u[13], u[14], u[15], u[16], open, u[17], u[18], u[19], u[20], u[21],
               u[22], u[23]);
      }
    }
    if (i >= 2) {
      // Lines for the top part of a further section, which has no banner. The count follows the
      // optional lines below: 19 when neither area line prints, 20 with one area line, 21 when a
      // type 2 section also prints its number of holes.
      sizing_lines::reserve(type > 2 ? 19 : (type == 2 && holes ? 21 : 20), 0);
      sizing_lines::put(" ");
    }
    sizing_lines::section_box(l.il(588, i));
    sizing_lines::put(sizing_lines::int_line("STARTING STAGE NUMBER", first));
    sizing_lines::put(sizing_lines::int_line("ENDING STAGE NUMBER", last));
    sizing_lines::put(sizing_lines::key_line("FLOODING CALCULATION METHOD",
                                             fmt::A(sizing_lines::row(KEYFLD, 11, method), 8)));
    sizing_lines::blank();
    sizing_lines::put("    DESIGN PARAMETERS");
    sizing_lines::put("    -----------------");
    sizing_lines::put(sizing_lines::ratio_line("PEAK CAPACITY FACTOR", l.rl(598, i)));
    sizing_lines::put(sizing_lines::ratio_line("SYSTEM FOAMING FACTOR", l.rl(595, i)));
    sizing_lines::put(sizing_lines::ratio_line("FLOODING FACTOR", l.rl(594, i)));
    sizing_lines::put(sizing_lines::qty_line("MINIMUM COLUMN DIAMETER", 17, l.rl(596, i)));
    sizing_lines::put(sizing_lines::ratio_line("MINIMUM DC AREA/COLUMN AREA", l.rl(597, i)));
    if (type == 1) sizing_lines::put(sizing_lines::ratio_line("SLOT AREA/ACTIVE AREA", l.rl(608, i)));
    if (type == 2) {
      sizing_lines::put(sizing_lines::ratio_line("HOLE AREA/ACTIVE AREA", open));
      if (holes) sizing_lines::put(sizing_lines::int_line("NUMBER OF HOLES", nholes, 6));
    }
    sizing_lines::put(sizing_lines::label("DOWNCOMER DESIGN BASIS") + fmt::X(19) +
                      (l.il(610, i) == 1 ? "EQUAL FLOW PATH LENGTH" : "EQUAL BUBBLING AREA"));
    // Six lines: the blank, the heading, its underline, the tray type, the passes and the spacing.
    // Reserving them together keeps the heading on the same page as its values.
    sizing_lines::reserve(6, 0);
    sizing_lines::blank();
    sizing_lines::put("    TRAY SPECIFICATIONS");
    sizing_lines::put("    -------------------");
    sizing_lines::put(
        sizing_lines::key_line("TRAY TYPE", fmt::A(sizing_lines::row(KEYTRT, 5, type), 12)));
    sizing_lines::put(sizing_lines::int_line("NUMBER OF PASSES", np));
    sizing_lines::put(sizing_lines::qty_line("TRAY SPACING", 17, l.rl(593, i)));
    sizing_lines::reserve(9, 0);
    sizing_lines::blank(2);
    sizing_lines::put(fmt::X(12) + "***** SIZING RESULTS @ STAGE WITH MAXIMUM DIAMETER *****");
    sizing_lines::blank();
    sizing_lines::put(sizing_lines::int_line("STAGE WITH MAXIMUM DIAMETER", l.il(intv::TS_STAGE, i)));
    sizing_lines::put(sizing_lines::qty_line("COLUMN DIAMETER", 17, l.rl(intv::TS_DIAMETER, i)));
    sizing_lines::put(sizing_lines::ratio_line("DC AREA/COLUMN AREA", l.rl(intv::TS_DC_FRACTION, i)));
    // With more than one pass the velocity belongs to the side downcomers, so the label says so. A
    // single-pass tray has no other downcomer to tell it apart from.
    sizing_lines::put(sizing_lines::qty_line(np > 1 ? "SIDE DOWNCOMER VELOCITY" : "DOWNCOMER VELOCITY", 25,
                                             l.rl(intv::TS_DC_VELOCITY, i)));
    sizing_lines::put(sizing_lines::qty_line("FLOW PATH LENGTH PER PANEL", 17, l.rl(intv::TS_FLOW_PATH, i)));
    // The order of these labels is tied to consecutive position words from 2092 on. Label k goes
    // with word 2092 + k, so "CENTER DOWNCOMER WIDTH", at k = 2, is read through word 2094.
    // Inserting or moving a label would shift every later value under the wrong name.
    const char* const widths[8] = {"SIDE DOWNCOMER WIDTH",         "SIDE WEIR LENGTH",
                                   "CENTER DOWNCOMER WIDTH",       "CENTER WEIR LENGTH",
                                   "OFF-CENTER DOWNCOMER WIDTH",   "OFF-CENTER SHORT WEIR LENGTH",
                                   "OFF-CENTER LONG WEIR LENGTH",  "TRAY CENTER TO OCDC CENTER"};
    for (int k = 0; k < 8; ++k) sizing_lines::put(sizing_lines::qty_line(widths[k], 17, l.rl(2092 + k, i)));
    // Stage profiles, elements first to last of the work vectors.
    const Int n = last - first + 1;
    // A stage range that is empty or outside the column would index past the stage lists and the
    // work vectors. Such a section keeps its summary lines above but gets neither the profile nor
    // the tray-detail table.
    if (n < 1 || first < 1 || last > nstg) continue;
    // The per-stage lists hold nstg values for each section in turn, indexed by stage inside the
    // block. For section 2 of a 20-stage column starting on stage 5, base is 20 * 1 + 5 = 25.
    const Int base = nstg * (i - 1) + first;
    Word length[4]{}, area[4]{};
    const Int c17 = 17, c1 = 1;
    // Each conversion writes from element first - 1 on, so stage j ends up in w1[j - 1] whatever
    // stage the section starts on. The table routine is given first and last and relies on that
    // placing.
    ZREP_VCONV1(&c17, &n, l.rp(intv::TS_STAGE_DIAMETER, base), w1 + first - 1, length);
    ZREP_VCONV1(&c1, &n, l.rp(intv::TS_STAGE_DC_AREA, base), w2 + first - 1, area);
    ZREP_VCONV1(&c1, &n, l.rp(intv::TS_STAGE_ACTIVE, base), w3 + first - 1, area);
    for (Int j = first; j <= last; ++j) {
      const Real d = l.rl(intv::TS_STAGE_DIAMETER, nstg * (i - 1) + j);
      // Circle area from the diameter, pi / 4 * d * d, so a diameter of 2 gives about 3.1416. It
      // is taken from the unconverted list value and not from w1, which already holds report
      // units. The result is converted in place just below with the same area code as the other
      // two areas.
      w4[j - 1] = 0.7853981625 * d * d;
    }
    ZREP_VCONV1(&c1, &n, w4 + first - 1, w4 + first - 1, area);
    const Int mode = 1;
    DU_TSZPRF(&mode, &n, &nstg, &np, &first, &last, w1, w2, w3, w4, length);
    if (entry > 0) {
      const Int unit = DMS_FLES.i(dmsw::REPORT_UNIT);
      // Turns a position word into a pointer to the start of its list, or null when the list does
      // not exist. These lists are passed from their first element, without a section offset. The
      // list passed between them is kept by section, so it is moved on by nstg * (i - 1).
      const auto whole = [&](int w) { return l.intv[w - 1] >= 1 ? realv + (l.intv[w - 1] - 1) : nullptr; };
      DU_TSZPRF2(&nstg, &first, &last, &unit, whole(2498), whole(2500), whole(2501), whole(2499), whole(2502),
                 l.intv[intv::TS_STAGE_CSB - 1] >= 1 ? l.rp(intv::TS_STAGE_CSB, nstg * (i - 1) + 1) : nullptr,
                 whole(2503), whole(2504));
    }
  }
}

namespace {

// The liquid superficial velocity's quantity code: its own (137) in a column of named sections,
// else that of the capacity factors (25).
Int velocity_code(const sizing_lines::Lists& l) {
  const Int named = l.intv[984 - 1];
  return dms::given_position(named) ? 137 : 25;
}
// Whether the pressure drops per height are shown without the vapour's head (INTV 1940; when it
// is not given, in a column of named sections).
bool frictional_only(const sizing_lines::Lists& l) {
  const Int w = l.intv[1940 - 1];
  if (dms::given(w)) return w == 1;
  return velocity_code(l) == 137;
}

// The per-stage profiles of a packed section and its table. rb_heights, when not null, holds the
// rate-based model's packed height of every stage (a rate-based rated section shows those).
void packing_profiles(const sizing_lines::Lists& l, Int nstg, Int i, Int first, Int last, bool sizing, Real* v1,
                      Real* v2, Real* v3, Real* v4, Real* v5, Int type, const Real* rb_heights) {
  const Int nst = last - first + 1;
  // The same table serves both kinds of section, whose results lie in separate lists: words 546 to
  // 548, 1198 and 1199 for sizing, and 552 to 554, 1212 and 1213 for rating. A new column needs a
  // word of each kind.
  const int wblock = sizing ? 546 : 552, wdp = sizing ? 547 : 553, wh = sizing ? 548 : 554;
  const int whold = sizing ? 1198 : 1212, wvel = sizing ? 1199 : 1213;
  const Int k = nstg * (i - 1);
  // Five unit labels of four words each, in column order: pressure drop at 0, height at 4,
  // pressure drop per height at 8, hold-up at 12 and velocity at 16. The conversions fill these
  // slots, and the table routine receives the array as one block.
  Word labels[20]{};
  const Int c75 = 75, c17 = 17, c74 = 74, c27 = 27, cvel = velocity_code(l);
  const bool frictional = frictional_only(l);
  if (nst >= 1 && first >= 1 && last <= nstg) {
    ZREP_VCONV1(&c75, &nst, l.rp(wdp, k + first), v1 + first - 1, labels);
    // A rate-based height vector is indexed by stage number alone, so it starts at first - 1. The
    // section list also needs the offset k of its own section. Mixing up the two indexings would
    // show another section's heights.
    ZREP_VCONV1(&c17, &nst, rb_heights ? rb_heights + first - 1 : l.rp(wh, k + first), v2 + first - 1, labels + 4);
    const Real miss = DMS_RGLOB.r(dmsw::RMISS);
    for (Int j = first; j <= last; ++j) {
      const Real dp = l.rl(wdp, k + j), h = l.rl(wh, k + j);
      // Taken from unconverted values, which lets the vapour head come off as 9.80665 * density in
      // matching units. A drop of 500 over a height of 0.5 gives 1000; with a vapour density of 2
      // the frictional part is 1000 - 19.6133 = 980.3867. A missing drop or a height that is not
      // positive gives the missing marker, and nothing is subtracted from that.
      v3[j - 1] = (given(dp) && dms::given_positive(h)) ? dp / h : miss;
      // The frictional part alone: less the head of the stage's vapour.
      const Real rhov = l.rl(1059, j);
      if (frictional && given(v3[j - 1]) && given(rhov)) v3[j - 1] -= 9.80665 * rhov;
    }
    // Converted in place, and only after the head has been subtracted. In the other order the head
    // would be taken off a number already in report units.
    ZREP_VCONV1(&c74, &nst, v3 + first - 1, v3 + first - 1, labels + 8);
    ZREP_VCONV1(&c27, &nst, l.rp(whold, k + first), v4 + first - 1, labels + 12);
    ZREP_VCONV1(&cvel, &nst, l.rp(wvel, k + first), v5 + first - 1, labels + 16);
  }
  const Int mode = sizing ? 1 : 2;
  DU_PCKPRF(&mode, &nst, &nstg, &first, &last, l.rp(wblock, k + 1), v1, v2, v3, v4, v5, labels, &type,
            l.rp(wh, k + first));
}

// Result lines shared by the sizing and the rating pass; the caller prints the heading and picks
// the values. The average pressure drop per height is worked out here from the section totals, and
// goes out as missing when the drop is missing or the height is not positive, so no division by
// zero occurs.
void packing_results(Real diameter, Real frac, Real cfac, Real dp, Real height, Real hold, Real vel, Int vcode) {
  sizing_lines::reserve(10, 0);
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  sizing_lines::put(sizing_lines::qty_line("COLUMN DIAMETER", 17, diameter));
  sizing_lines::put(sizing_lines::ratio_line("MAXIMUM FRACTIONAL CAPACITY", frac));
  sizing_lines::put(sizing_lines::qty_line("MAXIMUM CAPACITY FACTOR", 25, cfac));
  sizing_lines::put(sizing_lines::qty_line("PRESSURE DROP FOR THE SECTION", 75, dp));
  sizing_lines::put(
      wide_line("AVERAGE PRESSURE DROP/HEIGHT", 74, (given(dp) && dms::given_positive(height)) ? dp / height : miss));
  sizing_lines::put(sizing_lines::qty_line("MAXIMUM LIQUID HOLDUP/STAGE", 27, hold));
  sizing_lines::put(wide_line("MAX LIQ SUPERFICIAL VELOCITY", vcode, vel));
}

// Opens the sizing or the rating part under a three-line banner. Each caller gives two line counts
// because the branch that stays on the page prints two more blank lines: 26 and 28 for sizing, 23
// and 25 for rating. The pair has to be kept two apart when the lines under the banner change.
void packing_banner(const char* text, Int lines_new, Int lines_same) {
  if (sizing_lines::half_used()) {
    sizing_lines::reserve(lines_new, 1);
  } else {
    sizing_lines::reserve(lines_same, 0);
    sizing_lines::blank(2);
  }
  sizing_lines::blank(2);
  sizing_lines::put(fmt::X(20) + std::string(39, '*') + " ");
  sizing_lines::put(fmt::X(20) + text);
  sizing_lines::put(fmt::X(20) + std::string(39, '*') + " ");
}

// The two packed words at INTV position at, blanks past the vector.
std::string intv_words(const Int* intv, Int lintv, Int at) {
  // Both words must lie inside the vector, so the last usable position is lintv - 1. A position of
  // 0, which stands for no name, also ends here and gives eight blanks, the same width as a name.
  if (at < 1 || at + 1 > lintv) return std::string(8, ' ');
  Word w[2];
  w[0].i = intv[at - 1];
  w[1].i = intv[at];
  return unpack_words(w, 2);
}

// A rated section above 80 % of its capacity. A column with named sections names the option and
// the named section at pos (TSRSEC), the one that starts on the rated section's first stage; a
// rated section no named section starts on (pos 0) is named by its number (never by an earlier
// section's name). A section whose capacity was not rated (its maximum missing) is not said to
// exceed anything.
void flood_warning(const Int* blkptr, const sizing_lines::Lists& l, Int lintv, Int pos, Int number, Real frac) {
  // Written as a negated comparison so that a value which is not a number is turned away too. The
  // second test catches a missing marker that happens to compare above 0.8.
  if (!(frac > 0.8) || !input::given(frac)) return;
  const Name8 who = name8("PCKWRT");
  const Int level = 4, msg = 8172, zero = 0, two = 2;
  // A zero from the message check means this message is not to be printed at the current level, so
  // the routine stops before it looks up the block name or fills the message lines.
  if (DMS_IRRCHK(who.w, &level, &msg, &DMS_GLOBAL.i(dmsw::GLEVEL), &DMS_GLOBAL.i(dmsw::IMISS), &zero, &zero, &two) == 0)
    return;
  const std::string id = sizing_lines::block_name(blkptr);
  // The fraction printed as a percentage in eight places with two decimals: 0.853 becomes "
  // 85.30%", with blanks on both sides.
  const std::string pct = fmt::X(6) + fmt::F(100.0 * frac, 8, 2) + "%" + fmt::X(2);
  const Int named = l.intv[984 - 1];
  if (dms::given_position(named) && pos > 0) {
    // The named form takes two message lines, so the print call is given 2. The option name is
    // read at the fixed INTV position 1264 and the section name at pos, each as two packed words.
    // The unnamed form below fits on one line and passes 1.
    set_errout(1, pct + " FLOOD IN COLUMN " + fmt::A(id, 8) + ", OPTION " + intv_words(l.intv, lintv, 1264) + ",");
    set_errout(2, fmt::X(6) + "SECTION " + intv_words(l.intv, lintv, pos) + " EXCEEDS 80%.");
    DMS_ERRPRT(&two);
    return;
  }
  set_errout(1, pct + " FLOOD IN " + "COLUMN " + fmt::A(id, 8) + ", SECTION " + fmt::I(number, 3) + " EXCEEDS 80%.");
  const Int one = 1;
  DMS_ERRPRT(&one);
}

}  // namespace



namespace {

// Texts for method codes 1 to 22, read as element code - 1. Several codes share one text, so a
// printed name cannot be turned back into its code. The fallback rules in method_texts use entries
// 3, 12 and 15 by number, so the order must not change.
const char* const kPackMethods[22] = {"TSAI",   "PRAHL",  "NORTON", "VENDOR",  "VENDOR", "VENDOR",  "VENDOR", "VENDOR",
                                      "FAIR",   "ECKERT", "SULZER", "KOCH",    "STICHL", "USER",    "VENDOR", "GPDC-85",
                                      "SLE",    "ROBBINS", "WALLIS", "BILLET99", "MONTZ", "SULZER"};
// Names of packing types 1 to 38, read as element type - 1. Types 39 to 98 have no name and are
// caught in packing_type_text before this table could be read past its end.
const char* const kRandomPackings[38] = {
    "BERL-SADDLE",   "CMR",          "COIL-PACK",      "DIXON",        "HELI-PACK",   "HELIX",
    "HYPAK",         "I-BALL",       "IMTP",           "INTALOX-SADDLE", "SUPER-INTALOX", "LESCHIG-RING",
    "MCMAHON",       "MESH-RING",    "PALL-RING",      "RASCHIG-RING", "SIGMA",       "SNOWFLAKE",
    "FLEXIRING",     "HcKp",         "FLEXIMAX",       "FLEXISADDLE",  "RALU-RING",   "RALU-FLOW",
    "SUPER-RING",    "TORUS-SADDLE", "SUP-TORUS-SADDLE", "NUTTER RING", "I-RING",     "BETA-RING",
    "TELLERETTE",    "FLEXISADDLE LPD", "VSP",         "TRI-PACKS",    "JAEGERRING",  "INTALOX-A",
    "SUPER-RING-PLUS", "NEXRING"};
// A run of consecutive codes: texts[0] belongs to first, texts[1] to first + 1, and so on. The
// length of the vector sets where the run ends, so adding a text also widens the range of codes it
// accepts. An empty text holds the place of a code without a name.
struct Range {
  Int first;
  std::vector<const char*> texts;
};
// Names of the types from 301 up, one run per hundred. in_ranges stops at the first run that holds
// the code, so a run must stay short enough not to reach the start of the next one.
const Range kStructured[] = {
    {301, {"SULZER-BX", "FLEXIPAC-1", "FLEXIPAC-2", "FLEXIPAC-3", "FLEXIPAC-4", "MELLAPAK-250Y"}},
    {401, {"GEMPAK-1A", "GEMPAK-2A", "GEMPAK-3A", "GEMPAK-4A"}},
    {501, {"MELLAPAK-125X", "MELLAPAK-125Y", "MELLAPAK-250X", "MELLAPAK", "MELLAPAK-350X", "MELLAPAK-350Y",
           "MELLAPAK-500X", "MELLAPAK-500Y", "BX", "BX-83", "CY", "KERAPAK", "MELLAPAK-170Y", "MELLAPAK-170X",
           "MELLAPAK-2Y", "MELLAPAK-2X", "MELLAPAK-750Y"}},
    {601, {"ISP-1T", "ISP-2T", "ISP-3T", "ISP-4T", "ISP-5T", "IWG", "ISP"}},
    {701, {"FLEXIPAC", "FLEXERAMIC", "FLEXIGRID", "GEMPAK", "FLEXIPAC-HC"}},
    {801, {"RALU-PAK", "SUPER-PAK", "CROSSFLGRD", "RASCHIGPAK"}},
    {901, {"BXPLUS", "MELLAPAKPLUS", "SHEET-PACK", "WIRE-PACK", "GRID-PACK", "MELLACARBON", "MELLAGRID", "MONTZPAC",
           "SULZER AYPLUSDC", "SULZER CYPLUS"}},
};
// Size texts by code. The runs do not overlap; the longest starts at 601 and holds 57 texts,
// ending at 657. Codes 300 to 399, 9999 and a few single codes are missing here because size_text
// settles them before it looks in this table.
const Range kSizes[] = {
    {101, {"1.5-MM", "2-MM",   "2.5-MM", "3-MM",   "4-MM",   "5-MM",   "6-MM",  "10-MM", "12-MM", "15-MM", "16-MM",
           "19-MM",  "20-MM",  "25-MM",  "30-MM",  "35-MM",  "38-MM",  "40-MM", "50-MM", "75-MM", "90-MM", "100-MM",
           "45-MM",  "60-MM",  "8-MM",   "26-MM",  "80-MM",  "125-MM", "NO.15", "NO.25", "NO.40", "NO.50", "NO.70"}},
    {201, {"NO-0A",  "NO-0P",  "NO-0",   "NO-0.5A", "NO-0.5P", "NO-0.5", "NO-1A",  "NO-1P",  "NO-1X",
           "NO-1",   "NO-1.5P", "NO-2A", "NO-2P",  "NO-2X",   "NO-2",   "NO-3A",  "NO-3P",  "NO-3",
           "NO-4P",  "NO-4",   "NO-5P",  "NO-5",   "NO-7",    "NO-0.3", "NO-0.7", "NO-1.5", "NO-0.6",
           "NO-1.75", "NO-2.5", "NO-2K", "NO-3K",  "NO-2R",   "NO-3R",  "NO-0.1", "NO-1.2"}},
    {401, {"200", "300", "400", "700", "28", "48", "88", "25", "50", "250", "1T", "2T", "3T", "4T", "5T", "1YHC", "2YHC",
           "", "", "700Y"}},
    {501, {"STYLE-2", "STYLE-3", "B1-250MN", "B1-350MN", "A3-500M"}},
    {601, {"1X",     "1Y",     "1.4Y",     "1.6Y",     "2X",      "2Y",   "2.5Y", "3X",   "3Y",   "4Y",     "125X",
           "125Y",   "250X",   "250Y",     "350X",     "350Y",    "500X", "500Y", "170Y", "1.4X", "1.6X",   "2.5X",
           "4X",     "750Y",   "BX",       "CY",       "250YC",   "170X", "NA",   "NA",   "750X", "NA",     "202Y",
           "252Y",   "452Y",   "752Y",     "250Y-HC",  "NA",      "352Y", "NA",   "P40Y", "P64Y", "P64X",   "P90X",
           "NA",     "NA",     "602Y",     "40AF",     "NA",      "NA",   "40Y",  "64X",  "64Y",  "90X",    "B1-250MN",
           "B1-350MN", "A3-500M"}},
    {701, {"1T", "2T", "3T", "4T", "5T", "1YHC", "2YHC", "", "", "700Y"}},
    {851, {"1A", "1.5A", "2A", "2AT", "3A", "4A"}},
    {1107, {"0.25-IN", "0.375-IN", "0.5-IN", "0.6-IN", "0.625-IN", "0.75-IN", "0.875-IN", "1-IN", "1.25-IN",
            "1.375-IN", "1.5-IN", "1.6-IN", "2-IN", "3-IN", "3.5-IN", "4-IN"}},
};
// Material texts for codes 1 to 10. Codes 2 and 8 print alike, as do 1 and 9. A section whose
// material is missing prints STANDARD without a look in this table.
const char* const kMaterials[10] = {"PLASTIC", "METAL", "CERAMIC", "CARBON", "METAL-32", "METAL-16",
                                    "STANDARD", "METAL", "PLASTIC", "GLASS"};
// Vendor texts for codes 1 to 15. The rules further down test vendor codes 3, 8, 9 and 15 by
// number, so an entry's place here matters beyond its printed name.
const char* const kVendors[15] = {"TEC", "PERRY", "MTL", "NORTON", "TSAI", "GENERIC", "KOCH", "SULZER",
                                  "RASCHIG", "CEILCOTE", "QVF", "KOCHKNIG", "VFF", "JAEGER", "MONTZ"};

// Finds the run that holds the code and returns its text; a code in no run gives an empty string.
// Size code 613, for instance, falls in the run from 601 and reads texts[12], which is "250X".
std::string in_ranges(const Range* ranges, size_t n, Int code) {
  for (size_t k = 0; k < n; ++k) {
    const Range& r = ranges[k];
    if (code >= r.first && code < r.first + static_cast<Int>(r.texts.size())) return r.texts[code - r.first];
  }
  return "";
}

// Name of a packing type, tested in rising order: the random packings, a gap without names, the
// user's own type 99, the group from 100 to 300, then the structured runs. An unknown type gives
// an empty text, which prints as a blank field and not as an error.
std::string packing_type_text(Int t) {
  if (t >= 1 && t <= 38) return kRandomPackings[t - 1];
  if (t >= 39 && t <= 98) return "";
  if (t == 99) return "USER";
  if (t >= 100 && t <= 300) {
    // The hundreds digit plus the remainder picks one of three names: 100 gives 1, 200 gives 2 and
    // 300 gives 3. A sum outside 1 to 3, such as 150 giving 51, leaves the name empty.
    const Int k = t / 100 + t % 100;
    const char* const grid[3] = {"GRID", "GOODLOE", "DURAPACK"};
    return k >= 1 && k <= 3 ? grid[k - 1] : "";
  }
  return in_ranges(kStructured, std::size(kStructured), t);
}

// Text of a size code. The flag comes first, since a missing size holds a marker and not a code.
// Then come the standard size 9999, the block 300 to 399 that shares one text, five single codes
// and last the table of runs.
std::string size_text(Int s, bool given) {
  if (!given) return "MISSING";
  if (s == 9999) return "STANDARD";
  if (s >= 300 && s <= 399) return "II";
  // Five codes that are not consecutive, so they are compared one by one. A run starting at 2111
  // would need empty texts for the codes in between.
  static const std::pair<Int, const char*> kNumbered[5] = {
      {2111, "NO-15"}, {2114, "NO-25"}, {2117, "NO-40"}, {2119, "NO-50"}, {2120, "NO-70"}};
  for (const auto& [code, text] : kNumbered)
    if (code == s) return text;
  return in_ranges(kSizes, std::size(kSizes), s);
}

struct PackingCodes {
  // The integer codes that describe a packing: t its type, v the vendor, m the material, s the
  // size, c the calculation method and f the data-display flag. The flags below say whether v, m,
  // s and c hold a code or the missing marker; t has no such flag and is compared as it stands.
  Int t, v, m, s, c, f;
  bool v_given, m_given, s_given, c_given;
};

// The capacity, pressure-drop and liquid-holdup method texts of a section.
std::array<std::string, 3> method_texts(const PackingCodes& k, bool sizing) {
  auto text = [](Int code) { return std::string(code >= 1 && code <= 22 ? kPackMethods[code - 1] : ""); };
  // Method codes that settle all three texts by themselves, whatever the packing type. Codes 11
  // and 13 do so only for sizing. In a rated section they fall through to the rules by type below,
  // where code 13 can still set the capacity text of a packing type under 99.
  const bool coded = k.c_given && (k.c == 14 || k.c == 16 || k.c == 17 || k.c == 18 || k.c == 19 || k.c == 21 ||
                                   k.c == 22 || (sizing && (k.c == 11 || k.c == 13)));
  if (coded) {
    switch (k.c) {
      case 11: return {"SULZER", text(11), "VENDOR"};
      case 13: return {"STICHL", text(13), "STICHL"};
      case 14: return {"USER", text(14), "USER"};
      case 21: return {"MONTZ", text(21), "MONTZ"};
      case 22: return {"SULZER", text(22), "VENDOR"};
      // Reached by codes 16 to 19, which name both the capacity and the pressure-drop method.
      default: return {text(k.c), text(k.c), "STICHL"};
    }
  }
  const Int t = k.t;
  const std::string p = k.c_given ? text(k.c) : "";
  // The rules by type run from special to general, and the order carries meaning. Types 802 and
  // 901 to 907 are above 700 as well, so they must be picked out before the test for t > 700, or
  // they would get that group's texts.
  if ((k.v_given && k.v == 9) || t == 802 || t == 903 || t == 904 || t == 905) return {"VENDOR", text(15), "VENDOR"};
  if (t == 901 || t == 902 || t == 906 || t == 907) return {"SULZER", k.c_given ? p : "SULZER", "STICHL"};
  if (t > 700 || (t >= 19 && t <= 22)) return {"KOCH", text(12), "STICHL"};
  if (t >= 601) return {"NORTON", text(3), "STICHL"};
  if (t >= 501) return {"SULZER", k.c_given ? p : "SULZER", "STICHL"};
  std::string drop = p;
  // Pressure-drop text when no method was given. Types above 98 get VENDOR up to 300 and FAIR from
  // 301 to 500, as higher types have already returned. Types up to 98 get VENDOR when a vendor is
  // known and ECKERT otherwise.
  if (!k.c_given) drop = t > 98 ? (t < 301 ? "VENDOR" : "FAIR") : (k.v_given ? "VENDOR" : "ECKERT");
  std::string capacity = "VENDOR";
  // Types 1 to 98 other than 9 have a generalised capacity method unless the vendor code is 3. The
  // text is then ECKERT, or STICHL for a rated section that gives method 13. What is left keeps
  // VENDOR.
  if (t < 99 && t != 9) {
    const bool v3 = k.v_given && k.v == 3;
    capacity = v3 ? "VENDOR" : (!sizing && k.c_given && k.c == 13 ? "STICHL" : "ECKERT");
  }
  return {capacity, drop, "STICHL"};
}


// ---- Rate-based packed sections ----------------------------------------------------------------

const std::array<sizing_lines::Named, 9> kPackMassTransfer = {{{1, "ONDA-68"},
                                                               {2, "BRAVO-FAIR82"},
                                                               {3, "BILLET-93"},
                                                               {4, "RASCHIG"},
                                                               {5, "BILLET-99"},
                                                               {11, "BRF-85"},
                                                               {12, "BRF-92"},
                                                               {99, "GENERALIZED"},
                                                               {100, "USER"}}};
// The same codes as the mass-transfer table except that 4 names a different correlation. The two
// tables are therefore looked up separately with their own code.
const std::array<sizing_lines::Named, 9> kPackArea = {{{1, "ONDA-68"},
                                                       {2, "BRAVO-FAIR82"},
                                                       {3, "BILLET-93"},
                                                       {4, "MODIFIED-TSAI"},
                                                       {5, "BILLET-99"},
                                                       {11, "BRF-85"},
                                                       {12, "BRF-92"},
                                                       {99, "GENERALIZED"},
                                                       {100, "USER"}}};
// Hold-up correlations have a numbering of their own: BRF-92 is 2 here but 12 in the tables above,
// and BILLET-99 is 6 here but 5 there. Code 4 matters beyond its name, because it brings in the
// lines for the percent of free volume.
const std::array<sizing_lines::Named, 8> kPackHoldup = {{{1, "STICHLMAIR89"},
                                                         {2, "BRF-92"},
                                                         {3, "BILLET-93"},
                                                         {4, "PERCENT-DATA"},
                                                         {5, "RASCHIG"},
                                                         {6, "BILLET-99"},
                                                         {7, "MONTZ"},
                                                         {100, "USER"}}};
const std::array<sizing_lines::Named, 3> kPackHeat = {{{1, "CHILTON-COLB"}, {99, "GENERALIZED"}, {100, "USER"}}};
// Zero is a real code here and prints NOFILM. A missing marker matches no entry and leaves the
// field blank, so the film words are read without turning missing into 0.
const std::array<sizing_lines::Named, 4> kPackFilms = {{{0, "NOFILM"}, {1, "FILM"}, {2, "FILMRXN"}, {3, "DISCRXN"}}};
const std::array<sizing_lines::Named, 5> kPackFlowModels = {
    {{1, "MIXED-MIXED"}, {2, "COUNTERCURRE"}, {3, "MIXED-PLUG"}, {4, "MX-PLUG-PAVG"}, {5, "PLUG-MIXED"}}};

// A rated packed section's rate-based companion: its entry (0 when it has none), switch, codes
// after the library's defaults, film points, the stages with hold-up inputs and the corrugation.
struct PackedRateBased {
  // k is the entry and sw the switch; mt, ht, ia and ho are the codes of the mass transfer, heat
  // transfer, interfacial area and hold-up correlations. nlp and nvp count the liquid and vapour
  // film points, and pl and pv give their positions in REALV, 0 meaning evenly spaced defaults. nl
  // and nv count the stages with a hold-up input.
  Int k = 0, sw = 0, mt = 0, ht = 0, ia = 0, ho = 0, nlp = 0, nvp = 0, nl = 0, nv = 0, pl = 0, pv = 0;
  // The corrugation dimensions after the library has had a chance to fill them. The report
  // compares them with the section's own list to tell an entered value from a filled one.
  Real corr[3] = {0, 0, 0};
};

// Stages first to last whose per-stage hold-up input at the position word w of VT_VTIDX1 is
// given and positive.
Int holdup_inputs(const sizing_lines::Lists& l, Int first, Int last, int w) {
  // The position word points at the value of stage 1, so stage j is read at base + j - 2 in the
  // 0-based vector. A base below 1 means the input list does not exist, and the count is then 0.
  const Int base = VT_VTIDX1.i(w);
  Int n = 0;
  if (base < 1) return 0;
  for (Int j = first; j <= last; ++j) {
    const Real v = l.realv[base + j - 2];
    if (dms::given(v) && v > 0.0) ++n;
  }
  return n;
}

// Finds the rate-based entry of a rated section by its section number, reads its codes and lets
// the library fill the gaps. Without a list or a match the result has k = 0, and no other field
// may then be used to read a list. The switch is stored but not tested here; packed_section
// combines the two.
PackedRateBased packed_rate_based(const sizing_lines::Lists& l, Int number, PackingCodes& codes, Int first, Int last) {
  PackedRateBased r;
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const Int count = l.intv[1745 - 1];
  if (!dms::position_given(count, imiss)) return r;
  // The search stops as soon as r.k is set, so the first of several entries with the same section
  // number is used.
  for (Int k = 1; k <= count && r.k == 0; ++k)
    if (l.il(1684, k) == number) r.k = k;
  if (r.k == 0) return r;
  const Int k = r.k;
  auto code = [&](int w) { const Int v = l.il(w, k); return dms::is_marker(v, imiss) ? Int(0) : v; };
  // The correlation codes keep the missing marker: the library's defaults fill those.
  r.sw = code(1685), r.mt = l.il(1690, k), r.ht = l.il(1691, k), r.ia = l.il(1692, k), r.ho = l.il(1693, k);
  r.nlp = code(1705), r.nvp = code(1707);
  // A film's points are listed when its pair holds the section's point count.
  auto points = [&](int w, Int n) {
    // q is the position of a list of pairs, count then start, one pair for each entry. With q =
    // 900 and entry 2 the pair is at words 902 and 903. A stored count that differs from the
    // section's own gives 0, and the page then shows the default spacing instead of points meant
    // for another division.
    const Int q = l.intv[w - 1];
    if (q < 1 || n <= 0) return Int(0);
    return l.intv[q + 2 * k - 3] == n ? l.intv[q + 2 * k - 2] : Int(0);
  };
  r.pl = points(1706, r.nlp), r.pv = points(1708, r.nvp);
  if (last >= first) r.nl = holdup_inputs(l, first, last, 31), r.nv = holdup_inputs(l, first, last, 32);
  for (int m = 0; m < 3; ++m) r.corr[m] = l.rl(1715 + m, k);
  // Types below 100 have no corrugation to look up, and a missing type must not be passed on as a
  // code, so both keep the dimensions as they were entered.
  if (codes.t >= 100 && dms::not_marker(codes.t, imiss)) {
    Real record[11], work1 = 0.0, work2[2] = {0.0, 0.0};  // the library fills words 6-8 and 11
    std::fill(std::begin(record), std::end(record), DMS_RGLOB.r(dmsw::RMISS));
    // The three entered dimensions go in as words 6 to 8 of a record otherwise full of missing
    // markers, and the same words are read back after the call. A dimension the library supplies
    // therefore ends up different from the missing value in the list.
    for (int m = 0; m < 3; ++m) record[5 + m] = r.corr[m];
    VT_RTRSPP(&codes.t, &codes.v, &codes.m, &codes.s, &work1, record, work2);
    for (int m = 0; m < 3; ++m) r.corr[m] = record[5 + m];
  }
  VT_PKCORRDEF(&codes.t, &codes.v, &r.mt, &r.ht, &r.ia, &r.ho);
  return r;
}

// A packing constant the vendor keeps to itself prints as CONFIDENTIAL.
std::string confidential(const std::string& s) { return "    " + fmt::A(s, 28) + fmt::X(30) + "CONFIDENTIAL"; }

// Lists where the film is divided, as a fraction of its thickness from the interface. Without
// stored positions the n points are evenly spaced at i / (n + 1), so four points give 0.2, 0.4,
// 0.6 and 0.8. The word (DEFAULT) with its blanks fills the same 24 characters as the plain gap,
// which keeps the values in one column.
void packed_film_points(const sizing_lines::Lists& l, const char* text, Int n, Int pos) {
  if (n <= 0) return;
  sizing_lines::put(sizing_lines::int_line(text, n));
  for (Int i = 1; i <= n; ++i) {
    const std::string head = fmt::X(6) + "POINT " + fmt::I(i, 2) + " FROM INTERFACE";
    if (pos > 0)
      sizing_lines::put(head + fmt::X(24) + report::convert(0, l.realv[pos + i - 2]).text);
    else
      sizing_lines::put(head + fmt::X(7) + "(DEFAULT)" + fmt::X(8) +
                        report::convert(0, static_cast<Real>(i) / static_cast<Real>(n + 1)).text);
  }
}

// Prints the rate-based specifications of a rated section. r.k must be a valid entry, since nearly
// every value is read from a list at that index; the caller makes sure of it by testing
// rate_based_height first.
void packed_rate_based_block(const sizing_lines::Lists& l, const PackedRateBased& r, Real channel_angle) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const Int k = r.k;
  using dms::given;
  auto rl = [&](int w) { return l.rl(w, k); };
  // A hold-up can be given in one of three forms, each with its own list. The order here matches
  // the quantity codes 27, 18 and 51 further down, so the two must be changed together.
  const int liquid[3] = {1696, 1698, 1700}, vapour[3] = {1695, 1697, 1699};
  auto any = [&](const int* w) { return given(rl(w[0])) || given(rl(w[1])) || given(rl(w[2])); };
  // The hold-up correlation is named only when it is in use: some stage has a hold-up input for a
  // phase and none of that phase's three section-wide values is given.
  const bool show_holdup = (r.nl >= 1 && !any(liquid)) || (r.nv >= 1 && !any(vapour));
  // Adds up the lines before printing, so that the block can be reserved in one piece. Twelve
  // lines always print; an area correlation of 1 or 3 adds one or two. Correlation 3 with mass
  // transfer 11 and four liquid film points, for example, comes to 14 + 4 + 5 = 23 before hold-ups
  // and factors. A line added below needs its share here.
  Int lines = r.ia == 1 ? 13 : (r.ia == 3 ? 14 : 12);
  if (r.nl >= 1) lines += 1 + (r.ho == 4 ? 1 : 0);
  if (r.nv >= 1) lines += (any(vapour) ? 1 : 0) + (r.ho == 4 ? 1 : 0);
  lines += (given(rl(1704)) && r.nl >= 1 ? 1 : 0) + (given(rl(1703)) && r.nv >= 1 ? 1 : 0);
  lines += r.mt == 11 ? 4 : (r.mt == 12 ? 2 : (r.mt == 99 ? 1 : 0));
  if (r.mt != 99 && (r.ia == 99 || r.ht == 99)) ++lines;
  lines += (rl(1718) != 0.35 ? 1 : 0) + (rl(1719) != 0.9 ? 1 : 0);
  // The points of a film come with one line for their number, hence the extra 1.
  if (r.nlp != 0) lines += r.nlp + 1;
  if (r.nvp != 0) lines += r.nvp + 1;
  // A given base stage marks a section whose diameter was found in design mode, and brings three
  // more lines at the end of the block.
  const Int base = l.il(1709, k);
  sizing_lines::reserve(dms::not_marker(base, imiss) ? lines + 3 : lines, 0);
  sizing_lines::blank();
  sizing_lines::put("    RATE-BASED SPECIFICATIONS");
  sizing_lines::put("    " + std::string(25, '-'));
  sizing_lines::put(
      sizing_lines::key_line("FLOW MODEL", fmt::A(sizing_lines::named(kPackFlowModels, l.il(1724, k)), 12)));
  sizing_lines::put(sizing_lines::ratio_line("INTERFACIAL AREA FACTOR", rl(1694)));
  sizing_lines::put(sizing_lines::key_line("LIQUID FILM RESISTANCE", fmt::A(named(kPackFilms, l.il(1686, k)), 8)));
  sizing_lines::put(sizing_lines::key_line("VAPOR FILM RESISTANCE", fmt::A(named(kPackFilms, l.il(1687, k)), 8)));
  // A correction counts as on when its word is neither zero nor missing, so a word left out prints
  // as NO.
  auto on = [&](int w) { const Int v = l.il(w, k); return v != 0 && dms::not_marker(v, imiss); };
  sizing_lines::put(sizing_lines::key_line("LIQUID FILM CORRECTION", on(1688) ? "YES" : "NO"));
  sizing_lines::put(sizing_lines::key_line("VAPOR FILM CORRECTION", on(1689) ? "YES" : "NO"));
  // A code that has no name gives an empty string, and the whole line is then left out. The gap is
  // passed in because these labels differ in length and are not padded by label().
  auto named_line = [](const char* text, int gap, const std::string& name) {
    if (!name.empty()) sizing_lines::put("    " + std::string(text) + fmt::X(gap) + name);
  };
  named_line("MASS TRANSFER CORRELATION", 33, named(kPackMassTransfer, r.mt));
  named_line("HEAT TRANSFER CORRELATION", 33, named(kPackHeat, r.ht));
  if (r.ia != 100) named_line("INTERFACIAL AREA CORRELATION", 30, named(kPackArea, r.ia));
  // One number serves the three generalised correlations, so the line prints once if any of them
  // is code 99.
  if (r.mt == 99 || r.ht == 99 || r.ia == 99)
    sizing_lines::put(sizing_lines::int_line("GENERALIZED CORRELATION NUMBER", l.il(1725, k)));
  if (r.ia == 100) named_line("INTERFACIAL AREA CORRELATION", 30, "USER");
  if (r.ia == 1 && given(rl(1714)))
    sizing_lines::put(sizing_lines::qty_line("PACKING CRITICAL SURFACE TENS.", 21, rl(1714)));
  if (r.ia == 3) {
    // A constant that is still missing at this point is one the vendor keeps back, and the line
    // says so instead of showing the missing text.
    sizing_lines::put(dms::not_marker(rl(1711), miss) ? sizing_lines::ratio_line("BILLET AND SCHULTES CL", rl(1711))
                                       : confidential("BILLET AND SCHULTES CL"));
    sizing_lines::put(dms::not_marker(rl(1712), miss) ? sizing_lines::ratio_line("BILLET AND SCHULTES CV", rl(1712))
                                       : confidential("BILLET AND SCHULTES CV"));
  }
  if (show_holdup) {
    sizing_lines::put("    " + fmt::A("HOLDUP CORRELATION", 25) + fmt::X(33) + named(kPackHoldup, r.ho));
    if (r.ho == 4 && given(rl(1702)) && r.nl >= 1)
      sizing_lines::put(sizing_lines::ratio_line("LIQUID PERCENT OF FREE VOLUME", rl(1702)));
    if (r.ho == 4 && given(rl(1701)) && r.nv >= 1)
      sizing_lines::put(sizing_lines::ratio_line("VAPOR PERCENT OF FREE VOLUME", rl(1701)));
  }
  const Int codes[3] = {27, 18, 51};
  // Prints the first of the three forms that is given and stops there, so one phase never gets two
  // hold-up lines. The scale factor follows on its own test, and neither appears when no stage has
  // a hold-up input.
  auto holdup = [&](Int n, const int* w, const char* text, int wscale, const char* scale) {
    if (n < 1) return;
    for (int m = 0; m < 3; ++m)
      if (given(rl(w[m]))) {
        sizing_lines::put(sizing_lines::qty_line(text, codes[m], rl(w[m])));
        break;
      }
    if (given(rl(wscale))) sizing_lines::put(sizing_lines::ratio_line(scale, rl(wscale)));
  };
  holdup(r.nl, liquid, "LIQUID HOLDUP", 1704, "LIQUID HOLDUP SCALE FACTOR");
  holdup(r.nv, vapour, "VAPOR HOLDUP", 1703, "VAPOR HOLDUP SCALE FACTOR");
  const char* const corr[3] = {"CORRUGATION BASE WIDTH", "CORRUGATION SIDE DIMENSION", "CORRUGATION HEIGHT"};
  auto corrugation = [&](int m) {
    // The dimension was copied from this same list, so an exact comparison is enough: equal means
    // the library left it alone and it may be shown. A value the library filled in differs from
    // the list and prints as CONFIDENTIAL.
    sizing_lines::put(r.corr[m] == rl(1715 + m) ? sizing_lines::qty_line(corr[m], 17, r.corr[m])
                                                : confidential(corr[m]));
  };
  // A channel angle that was not given is shown as 45 degrees.
  const Real angle = given(channel_angle) ? channel_angle : 45.0;
  if (r.mt == 11) {
    for (int m = 0; m < 3; ++m) corrugation(m);
    sizing_lines::put(sizing_lines::ratio_line("CORRUGATION ANGLE", angle));
  } else if (r.mt == 12) {
    // Correlation 12 prints just the side dimension, element 1 of the three, while correlation 11
    // prints all of them.
    corrugation(1);
    sizing_lines::put(sizing_lines::ratio_line("CORRUGATION ANGLE", angle));
    // The two surface factors appear only when they differ from 0.35 and 0.9, so a section with
    // those usual values stays short.
    if (rl(1718) != 0.35) sizing_lines::put(sizing_lines::ratio_line("SURFACE ENHANCEMENT FACTOR", rl(1718)));
    if (rl(1719) != 0.9) sizing_lines::put(sizing_lines::ratio_line("SURFACE RENEWAL FACTOR", rl(1719)));
  }
  packed_film_points(l, "LIQUID FILM DISCRET. POINTS", r.nlp, r.pl);
  packed_film_points(l, "VAPOR FILM DISCRET. POINTS", r.nvp, r.pv);
  if (dms::not_marker(base, imiss)) {
    sizing_lines::put("    " + fmt::A("DESIGN MODE (COLUMN DIAMETER)", 30) + fmt::X(28) + "YES");
    sizing_lines::put("    BASE STAGE" + fmt::X(50) + fmt::I(base, 3));
    sizing_lines::put("    BASE FLOOD" + fmt::X(39) + report::convert(0, rl(1710)).text);
  }
}

// One packed section's codes and values for the two blocks, sizing or rating.
struct PackedSection {
  bool sizing;
  PackingCodes k;
  // nst is the number of stages from first to last, and can be zero or negative for a bad range,
  // which the height sums below test for. updated is the section's own flag for the pressure
  // profile, kept with its missing marker.
  Int nst, updated;
  // Values in unconverted units, any of which may be the missing marker. hetp and height are two
  // views of one quantity, and specifications_block works out whichever is missing.
  Real angle, diameter, fair, factor, area, voidf, c[3], hetp, height, sheet;
  bool rate_based_height;
  PackedRateBased rb;
};

// Collects one section's input into a single structure, so that the printing blocks need not know
// which lists it came from. The order matters: codes and stage range first, then the rate-based
// entry, then the display flag, which the method call takes along with the codes.
PackedSection packed_section(const sizing_lines::Lists& l, Int i, bool sizing) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  // Each quantity has two position words, one for sizing and one for rating. A list that does not
  // exist has a position below 1 and gives the missing marker instead of a read before the vector.
  auto il = [&](int ws, int wr) { const int w = sizing ? ws : wr; return l.intv[w - 1] >= 1 ? l.il(w, i) : imiss; };
  auto rl = [&](int ws, int wr) { const int w = sizing ? ws : wr; return l.intv[w - 1] >= 1 ? l.rl(w, i) : miss; };
  PackedSection p{};
  p.sizing = sizing;
  PackingCodes& k = p.k;
  k.t = il(462, 497), k.v = il(463, 498), k.m = il(464, 499), k.s = il(465, 500), k.c = il(476, 508);
  k.v_given = dms::not_marker(k.v, imiss), k.m_given = dms::not_marker(k.m, imiss), k.s_given = dms::not_marker(k.s, imiss);
  const Int first = il(460, 495), last = il(461, 496);
  p.nst = last - first + 1;
  // A rate-based rated section: its companion's values and the library's correlation defaults.
  if (!sizing) p.rb = packed_rate_based(l, il(459, 494), k, first, last);
  // Takes both a matching entry and a switch that is on. The flag decides whether the rate-based
  // block is printed, whether the model's stage heights are shown and whether the HETP line is
  // labelled as height per stage.
  p.rate_based_height = p.rb.k > 0 && p.rb.sw != 0;
  // The data-display flag: the block's option, and always for the packings whose vendor data are shown.
  k.f = dms::is_marker(l.intv[1941 - 1], imiss) ? 0 : l.intv[1941 - 1];
  if (k.t == 29 || k.t == 512 || (k.t == 28 && k.s == 228)) k.f = 1;
  const Int mode = sizing ? 1 : 2, second = il(482, 515);
  // The method goes out through its own variable, which starts as the given code, because the call
  // also reads k.c as input. The result is stored afterwards and c_given is tested again, since a
  // method that was missing may have one now.
  Int method = k.c, second_out = second, unused1 = 0, unused2 = 0;
  TPSR_PACKMETH(&mode, &k.t, &k.v, &k.c, &second, &method, &second_out, &unused1, &unused2, &k.f);
  k.c = method;
  k.c_given = dms::not_marker(k.c, imiss);
  p.updated = il(483, 516);
  p.angle = rl(477, 512), p.diameter = rl(478, 513), p.fair = rl(479, 514), p.sheet = rl(484, 517);
  p.factor = rl(530, 538), p.area = rl(1190, 1204), p.voidf = rl(1191, 1205);
  for (int m = 0; m < 3; ++m) p.c[m] = rl(1192 + m, 1206 + m);
  p.height = rl(471, 506), p.hetp = rl(472, 507);
  // Default sheet thickness for types 500 to 599, by size code: 611 and 612 are the 125 sizes, 613
  // to 618 the 250, 350 and 500 sizes, and 619 is 170Y. A given thickness is kept, and another
  // size leaves it missing.
  if (k.t >= 500 && k.t <= 599 && !given(p.sheet)) {
    if (k.s == 611 || k.s == 612) p.sheet = 0.0002;
    else if (k.s >= 613 && k.s <= 618) p.sheet = 0.0001;
    else if (k.s == 619) p.sheet = 0.00015;
  }
  return p;
}

// A method line: the label in 32 characters, 26 blanks, the text.
std::string method_line(const std::string& s, const std::string& text) {
  // The label gets 32 characters because "PRESSURE DROP CALCULATION METHOD" is exactly that long.
  // The total of 4 + 32 + 26 = 62 equals the 4 + 30 + 28 of key_line, so the texts line up with
  // the other keyword lines.
  return "    " + fmt::A(s, 32) + fmt::X(26) + text;
}

void methods_block(const PackedSection& p, const sizing_lines::Lists& l) {
  const auto m = method_texts(p.k, p.sizing);
  sizing_lines::put(method_line("CAPACITY CALCULATION METHOD", fmt::A(m[0], 8)));
  sizing_lines::put(method_line("PRESSURE DROP CALCULATION METHOD", fmt::A(m[1], 8)));
  sizing_lines::put(method_line("LIQUID HOLDUP CALCULATION METHOD", fmt::A(m[2], 8)));
  // A section's own flag left out (the missing marker) counts as set, as the rating takes it.
  const bool yes = l.intv[35 - 1] == 1 && p.updated != 0;
  // YES needs two things: the column-wide option in INTV word 35 must be 1, and the section's own
  // flag must not be 0.
  sizing_lines::put(method_line("PRESSURE PROFILE UPDATED", fmt::A(yes ? "YES" : "NO", 4)));
}

// Prints what is known of the packing, leaving out lines by type, vendor and display flag. The
// section is taken by value because the missing one of HETP and height is filled in here for
// printing, and the caller's copy must stay as it was read.
void specifications_block(PackedSection p, const sizing_lines::Lists& l) {
  const PackingCodes& k = p.k;
  using dms::given;
  const bool fair = k.c_given && k.c == 9 && k.t > 300;
  // Lines to reserve. A random packing uses 15: the blank, two heading lines, the type, the
  // material, size, vendor and factor lines, area, void fraction, three constants, HETP and
  // height. The base of 11 is the same without those four material to factor lines, and the type
  // ranges below add them back.
  Int count = 11;
  if (k.t <= 99) count = 15;
  else if (fair) count = 11 + (given(p.angle) ? 1 : 0) + (given(p.diameter) ? 1 : 0) + (given(p.fair) ? 1 : 0);
  for (auto [a, b] : {std::pair{100, 200}, {501, 699}, {701, 799}, {801, 899}, {901, 999}})
    if (k.t >= a && k.t <= b) count += 4;
  const bool vendor_data = (k.v_given && k.v == 9) || k.t == 802 || k.t == 903 || k.t == 904 || k.t == 905;
  // Vendor 9 prints neither the packing factor nor the three constants, which makes four lines
  // fewer.
  sizing_lines::reserve(vendor_data ? count - 4 : count, 0);
  sizing_lines::blank();
  sizing_lines::put("    PACKING SPECIFICATIONS");
  sizing_lines::put("    " + std::string(22, '-'));
  sizing_lines::put(sizing_lines::key_line("PACKING TYPE", fmt::A(packing_type_text(k.t), 16)));
  // Vendor 8 data stay off the page unless the display flag is set. This switch hides the factor,
  // the surface area, the void fraction and the three constants together.
  const bool v8_hidden = k.v_given && k.v == 8 && k.f == 0;
  const bool v15 = k.v_given && k.v == 15, v9 = k.v_given && k.v == 9;
  // Material, size and vendor lines are for random packings, types above 700 and sizes above 600.
  // Other structured packings get the channel angle, equivalent diameter and correlation parameter
  // instead, and only when method 9 is used on a type above 300.
  if (k.t <= 99 || k.t > 700 || (k.s_given && k.s > 600)) {
    const std::string material = !k.m_given ? "STANDARD" : (k.m >= 1 && k.m <= 10 ? kMaterials[k.m - 1] : "");
    sizing_lines::put(sizing_lines::key_line("PACKING MATERIAL", fmt::A(material, 8)));
    sizing_lines::put(sizing_lines::key_line("PACKING SIZE", fmt::A(size_text(k.s, k.s_given), 8)));
    sizing_lines::put(sizing_lines::key_line(
        "VENDOR", fmt::A(!k.v_given ? "GENERIC" : (k.v >= 1 && k.v <= 15 ? kVendors[k.v - 1] : ""), 8)));
    if (!v9 && !v15 && !v8_hidden) sizing_lines::put(sizing_lines::qty_line("PACKING FACTOR", 76, p.factor));
  } else if (fair) {
    if (given(p.angle) && (!(k.v_given && k.v == 8) || k.f != 0))
      sizing_lines::put(sizing_lines::ratio_line("CHANNEL ANGLE (DEGREE)", p.angle));
    if (given(p.diameter)) sizing_lines::put(sizing_lines::qty_line("PACKING EQUIVALENT DIAMETER", 17, p.diameter));
    if (given(p.fair)) sizing_lines::put(sizing_lines::ratio_line("FAIR PDROP CORRELATION PARAM", p.fair));
  }
  if (!v15 && !v8_hidden) sizing_lines::put(sizing_lines::qty_line("PACKING SURFACE AREA", 67, p.area));
  if (!v8_hidden) sizing_lines::put(sizing_lines::ratio_line("PACKING VOID FRACTION", p.voidf));
  if (!v9 && !v15 && !v8_hidden) {
    sizing_lines::put(sizing_lines::ratio_line("FIRST STICHLMAIR CONSTANT", p.c[0]));
    sizing_lines::put(sizing_lines::ratio_line("SECOND STICHLMAIR CONSTANT", p.c[1]));
    sizing_lines::put(sizing_lines::ratio_line("THIRD STICHLMAIR CONSTANT", p.c[2]));
  }
  // Height is HETP times the number of stages, so either gives the other: 0.5 over 10 stages makes
  // a height of 5, and a height of 5 gives back 0.5. When both are given they are printed as they
  // stand, and without a positive stage count nothing is derived.
  if (given(p.hetp) && !given(p.height) && p.nst > 0) p.height = p.hetp * static_cast<Real>(p.nst);
  else if (!given(p.hetp) && given(p.height) && p.nst > 0) p.hetp = p.height / static_cast<Real>(p.nst);
  sizing_lines::put(sizing_lines::qty_line(p.rate_based_height ? "PACKING HEIGHT PER STAGE" : "HETP", 17, p.hetp));
  sizing_lines::put(sizing_lines::qty_line("PACKING HEIGHT", 17, p.height));
  if (k.t >= 501 && k.t <= 599) sizing_lines::put(sizing_lines::qty_line("PACKING SHEET THICKNESS", 17, p.sheet));
  (void)l;
}

}  // namespace

// Looks for the named section that starts on the given stage and returns the INTV position of its
// name. Names take two words each, so with names starting at word 700 the third one is at 704. pos
// is left untouched when nothing matches, so the caller must set it to 0 beforehand. The first
// match is used.
void TSRSEC(const Int* intv, const Int& n, const Int& stage, Int& pos) {
  const Int p = intv[2267 - 1];
  if (n <= 0 || p < 1) return;
  for (Int k = 1; k <= n; ++k)
    if (intv[p + k - 2] == stage) {
      pos = intv[985 - 1] + 2 * (k - 1);
      return;
    }
}

// Prints the packed sections in two passes, first the sized ones and then the rated ones, each
// under its own banner. A section runs through the same steps in both: gather its input, print
// methods, design values, specifications and results, then the stage table. v1 to v5 are work
// vectors indexed by stage number and reused from section to section.
void PCKWRT(const Int* blkptr, Int& nstg, Int& lintv, Int& /*lrealv*/, Int* intv, Real* realv, Real* v1,
            Real* v2, Real* v3, Real* v4, Real* v5, const Word* rbwork, const Word* /*wk1*/) {
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  // A missing count is read as zero, so a column with just one kind of packed section skips the
  // other pass.
  auto count = [&](int w) { return dms::is_marker(intv[w - 1], imiss) ? Int(0) : intv[w - 1]; };
  const Int nsize = count(493), nrate = count(525);
  if (nsize == 0 && nrate == 0) return;
  const sizing_lines::Lists l{intv, realv};
  if (nsize != 0) {
    packing_banner("***** PACKING SIZING CALCULATIONS ***** ", 26, 28);
    for (Int i = 1; i <= nsize; ++i) {
      const Int first = l.il(460, i), last = l.il(461, i);
      if (i >= 2) {
        sizing_lines::reserve(23, 0);
        sizing_lines::put(" ");
      }
      const PackedSection ps = packed_section(l, i, true);
      sizing_lines::section_box(l.il(459, i));
      sizing_lines::put(sizing_lines::int_line("STARTING STAGE NUMBER", first));
      sizing_lines::put(sizing_lines::int_line("ENDING STAGE NUMBER", last));
      methods_block(ps, l);
      sizing_lines::blank();
      sizing_lines::put("    DESIGN PARAMETERS");
      sizing_lines::put("    -----------------");
      sizing_lines::put(sizing_lines::ratio_line("OVERDESIGN FACTOR", l.rl(470, i)));
      sizing_lines::put(sizing_lines::ratio_line("SYSTEM FOAMING FACTOR", l.rl(469, i)));
      sizing_lines::put(sizing_lines::ratio_line("FRAC. APP. TO MAXIMUM CAPACITY", l.rl(473, i)));
      sizing_lines::put(sizing_lines::qty_line("MAXIMUM CAPACITY FACTOR", 25, l.rl(480, i)));
      sizing_lines::put(sizing_lines::qty_line("DESIGN CAPACITY FACTOR", 25, l.rl(481, i)));
      sizing_lines::put(sizing_lines::qty_line("PRESSURE DROP FOR THE SECTION", 75, l.rl(474, i)));
      sizing_lines::put(wide_line("PRESSURE DROP PER UNIT HEIGHT", 74, l.rl(475, i)));
      specifications_block(ps, l);
      sizing_lines::reserve(10, 0);
      sizing_lines::blank(2);
      sizing_lines::put(fmt::X(26) + "***** SIZING RESULTS *****");
      sizing_lines::blank();
      // The maximum values printed here come from the section lists the sizing filled, while the
      // stage table after them reads the per-stage lists. Neither is worked out from the other on
      // this page.
      packing_results(l.rl(intv::PS_DIAMETER, i), l.rl(intv::PS_MAX_FLOOD, i), l.rl(intv::PS_MAX_CSB, i),
                      l.rl(intv::PS_DROP, i), l.rl(intv::PS_HEIGHT, i), l.rl(1189, i), l.rl(intv::PS_MAX_VELOCITY, i),
                      velocity_code(l));
      packing_profiles(l, nstg, i, first, last, true, v1, v2, v3, v4, v5, l.il(462, i), nullptr);
    }
  }
  // Without rated sections the routine ends here, so the correlation summary at the bottom is
  // printed only after a rating pass.
  if (nrate == 0) return;
  packing_banner("***** PACKING RATING CALCULATIONS ***** ", 23, 25);
  for (Int i = 1; i <= nrate; ++i) {
    const Int first = l.il(495, i), last = l.il(496, i);
    // The named section that starts on the section's first stage; none found, none named.
    Int pos = 0;
    TSRSEC(intv, intv[984 - 1], first, pos);
    if (i >= 2) {
      sizing_lines::reserve(20, 0);
      sizing_lines::put(" ");
    }
    const PackedSection ps = packed_section(l, i, false);
    sizing_lines::section_box(l.il(494, i));
    sizing_lines::put(sizing_lines::int_line("STARTING STAGE NUMBER", first));
    sizing_lines::put(sizing_lines::int_line("ENDING STAGE NUMBER", last));
    methods_block(ps, l);
    sizing_lines::blank();
    sizing_lines::put("    DESIGN PARAMETERS");
    sizing_lines::put("    -----------------");
    sizing_lines::put(sizing_lines::ratio_line("OVERDESIGN FACTOR", l.rl(505, i)));
    sizing_lines::put(sizing_lines::ratio_line("SYSTEM FOAMING FACTOR", l.rl(504, i)));
    sizing_lines::put(sizing_lines::qty_line("COLUMN DIAMETER", 17, l.rl(509, i)));
    sizing_lines::put(sizing_lines::qty_line("MAXIMUM CAPACITY FACTOR", 25, l.rl(510, i)));
    specifications_block(ps, l);
    if (ps.rate_based_height) packed_rate_based_block(l, ps.rb, ps.angle);
    sizing_lines::reserve(10, 0);
    sizing_lines::blank(2);
    sizing_lines::put(fmt::X(26) + "***** RATING RESULTS *****");
    sizing_lines::blank();
    // The diameter found by the rating is preferred. If it is missing, the diameter the section
    // was given is shown, so that the results do not open with a missing value.
    const Real d = given(l.rl(intv::PR_DIAMETER, i)) ? l.rl(intv::PR_DIAMETER, i) : l.rl(509, i);
    packing_results(d, l.rl(intv::PR_MAX_FLOOD, i), l.rl(intv::PR_MAX_CSB, i), l.rl(intv::PR_DROP, i),
                    l.rl(intv::PR_HEIGHT, i), l.rl(1203, i), l.rl(intv::PR_MAX_VELOCITY, i), velocity_code(l));
    // A rate-based section shows the packed height of each stage its rate-based model found.
    const Int at = VT_VTIDXR.i(vtidxr::HETP);
    // The model's heights are used only when the section is rate-based, the work area exists and
    // the position word is set. Otherwise the pointer is null and packing_profiles falls back on
    // the section's own height list.
    const Real* rb = ps.rate_based_height && at > 0 && rbwork != nullptr ? reinterpret_cast<const Real*>(rbwork + (at - 1))
                                                                          : nullptr;
    packing_profiles(l, nstg, i, first, last, false, v1, v2, v3, v4, v5, l.il(497, i), rb);
    flood_warning(blkptr, l, lintv, pos, l.il(494, i), l.rl(intv::PR_MAX_FLOOD, i));
  }
  packing_correlation_summary(intv, lintv, realv);
}

}  // namespace kdx

namespace kdx {
namespace {

// Rows of the next piece of a table split over pages: all that fit with the 5 heading lines, else
// what the page (or a fresh page when fewer than 10 lines are left) holds. At least one row, so a
// page too short for any heading still moves the table on.
Int piece_rows(Int rows) {
  // With 60 lines a page and 30 used, 40 rows do not fit, so this piece takes 30 - 5 = 25. With 52
  // used only 8 lines are left, so a fresh page is assumed and up to 55 - 5 = 50 rows fit. A page
  // length of zero or less means no paging, and the rows go out in one piece.
  const Int pl = ZREP_RPT.i(report::RPT_PAGE_LENGTH), c = ZREP_RPT.i(report::RPT_LINES_USED);
  if (pl <= 0 || rows + 5 <= pl - c) return rows;
  const Int a = pl - c < 10 ? pl - 5 : pl - c;
  return std::max<Int>(1, std::min(rows, a - 5));
}

std::string g11(Real v) { return fmt::G(v, 11, 5); }

// A table's heading lines and its fixed line cost. paged() puts two blanks above each piece, so a
// three-line heading needs an extra of 5 and a two-line heading at least 4.
struct HydTable {
  std::vector<std::string> heading;
  Int extra;  // lines reserved beyond the rows
};

// Prints the rows of a table in pieces, each piece under its heading.
void paged(const HydTable& t, const std::vector<std::string>& rows) {
  // Each turn prints at least one row, because piece_rows returns 1 or more, so the loop comes to
  // an end even on a very short page. A table without rows prints nothing, not even its heading.
  size_t next = 0;
  while (next < rows.size()) {
    const Int n = piece_rows(static_cast<Int>(rows.size() - next));
    sizing_lines::reserve(n + t.extra, 0);
    sizing_lines::blank(2);
    for (const auto& h : t.heading) sizing_lines::put(h);
    for (Int k = 0; k < n && next < rows.size(); ++k) sizing_lines::put(rows[next++]);
  }
}

// The banner and definitions of both hydraulic-parameter reports (with the Marangoni lines when
// the index is shown).
void hydraulic_banner(bool mshow) {
  // The Marangoni lines are one definition and two explanations, hence three more lines in both
  // branches: 23 against 20 on the current page, and 21 against 18 on a new one.
  if (ZREP_RPT.i(report::RPT_PAGE_LENGTH) / 2 > ZREP_RPT.i(report::RPT_LINES_USED)) {
    sizing_lines::reserve(mshow ? 23 : 20, 0);
    sizing_lines::blank();
  } else {
    sizing_lines::reserve(mshow ? 21 : 18, 1);
  }
  sizing_lines::blank(2);
  sizing_lines::put(fmt::X(20) + "********************************");
  sizing_lines::put(fmt::X(20) + "***** HYDRAULIC PARAMETERS *****");
  sizing_lines::put(fmt::X(20) + "********************************");
  sizing_lines::blank(2);
  sizing_lines::put(fmt::X(6) + " *** DEFINITIONS ***");
  sizing_lines::blank();
  std::vector<std::string> defs;
  if (mshow) defs.push_back("MARANGONI INDEX = SIGMA - SIGMATO");
  for (const char* d : {"FLOW PARAM = (ML/MV)*SQRT(RHOV/RHOL)", "QR = QV*SQRT(RHOV/(RHOL-RHOV))",
                        "F FACTOR = QV*SQRT(RHOV)", "  WHERE:"})
    defs.push_back(d);
  if (mshow) {
    defs.push_back("  SIGMA IS THE SURFACE TENSION OF LIQUID FROM THE STAGE");
    defs.push_back("  SIGMATO IS THE SURFACE TENSION OF LIQUID TO THE STAGE");
  }
  for (const char* d : {"  ML IS THE MASS FLOW OF LIQUID FROM THE STAGE", "  MV IS THE MASS FLOW OF VAPOR TO THE STAGE",
                        "  RHOL IS THE MASS DENSITY OF LIQUID FROM THE STAGE",
                        "  RHOV IS THE MASS DENSITY OF VAPOR TO THE STAGE",
                        "  QV IS THE VOLUMETRIC FLOW RATE OF VAPOR TO THE STAGE"})
    defs.push_back(d);
  for (const auto& d : defs) sizing_lines::put(fmt::X(8) + d);
}

// A row of the hydraulic-parameter table: the Marangoni index (not on stage 1), the flow
// parameter, QR and the reduced F-factor, each column blank where its value is missing. qr, ff
// and mi are in report units; marangoni is the unconverted index (tested for the marker).
std::string hydraulic_row(Int j, const std::string& stage, bool mshow, Real fp, Real qr, Real ff, Real marangoni,
                          Real mi) {
  // Blanks stand in for a missing column at its exact width. Without the index, 2 + 11 + 6 = 19
  // characters replace the flow parameter. On stage 1, 20 blanks replace the index column, or 37
  // when the flow parameter is missing too. A change to the width of g11 or to a gap has to be
  // carried into these numbers.
  const std::string tail = g11(qr) + fmt::X(6) + g11(ff) + fmt::X(6);
  const std::string fpq = given(fp) ? g11(fp) + fmt::X(6) + tail : std::string();
  if (!mshow) return stage + (given(fp) ? "  " + fpq : fmt::X(19) + tail);
  if (j == 1 || !given(marangoni)) return stage + (given(fp) ? fmt::X(20) + fpq : fmt::X(37) + tail);
  // A missing flow parameter leaves its column blank: QR and F stay under their headings.
  return stage + "   " + g11(mi) + (given(fp) ? fmt::X(6) + fpq : fmt::X(23) + tail);
}

// extra: the lines reserved beyond the rows of a piece (the long report keeps a line more).
void hydraulic_table(bool mshow, const std::string& sigma8, const std::string& volume8, const std::string& ff16,
                     const std::vector<std::string>& rows, Int extra) {
  // The heading must match the layout hydraulic_row chose, so both are driven by the same mshow
  // value; the index column is in both or in neither.
  if (mshow)
    paged({{fmt::X(7) + "MARANGONI INDEX" + fmt::X(3) + "FLOW PARAM" + fmt::X(10) + "QR" + fmt::X(10) + "REDUCED F-FACTOR",
            " STAGE" + fmt::X(4) + sigma8 + fmt::X(25) + volume8 + fmt::X(6) + ff16},
           extra},
          rows);
  else
    paged({{fmt::X(7) + "FLOW PARAM" + fmt::X(10) + "QR" + fmt::X(10) + "REDUCED F-FACTOR",
            " STAGE" + fmt::X(19) + volume8 + fmt::X(6) + ff16},
           extra},
          rows);
}

}  // namespace

// The short hydraulic report: liquid leaving and vapour entering each selected stage. The o
// vectors receive the converted values and need room for nstg elements, while the inputs keep
// their own units and serve for the tests on missing values. sel holds nsel stage numbers counted
// from 1.
void HYDRPT(Int& nstg, Int& dir, Int& nsel, const Int* sel, Real* tvt, Real* /*fvt*/, Real* ml, Real* mv, Real* ql,
            Real* qv, Real* rhol, Real* rhov, Real* mul, Real* muv, Real* sigma, Real* fp, Real* qr, Real* mwl,
            Real* mwvt, Real* marangoni, Real* ffactor, Real* o7, Real* o8, Real* o9, Real* o10, Real* o11, Real* o12,
            Real* o13, Real* o14, Real* o15, Real* o17, Real* o20, Real* o21, Real* o36, Real* o5, Real* t,
            Real& tsub) {
  const Int n = nstg;
  // Index k ties a converted vector to its unit label: 0 to 3 are the mass and volume flows, 4 and
  // 5 the densities, 6 and 7 the viscosities, 8 the surface tension, 9 QR, 10 the Marangoni index
  // and 11 the F-factor. The row and heading code below uses these numbers directly.
  Real* const out[12] = {o7, o8, o9, o10, o11, o12, o13, o14, o15, o17, o20, o21};
  auto o = [&](int k) { return out[k]; };
  Word lab[12][8]{};
  auto conv = [&](Int code, const Real* in, int k) { ZREP_VCONV1(&code, &n, in, o(k), lab[k]); };
  conv(10, ml, 0), conv(10, mv, 1), conv(12, ql, 2), conv(12, qv, 3), conv(38, rhol, 4), conv(38, rhov, 5);
  conv(26, mul, 6), conv(26, muv, 7), conv(21, sigma, 8), conv(12, qr, 9), conv(21, marangoni, 10);
  conv(101, ffactor, 11);
  Word tlab[8]{};
  const Int c22 = 22, one = 1;
  ZREP_VCONV1(&c22, &n, t, o36, tlab);
  ZREP_VCONV1(&c22, &n, tvt, o5, tlab);
  Real tsubc = tsub;
  ZREP_VCONV1(&c22, &one, &tsub, &tsubc, tlab);
  // The report's flow scale; an engine that leaves it unset means no scaling.
  const Real scale = DMS_RPTGLB.r(13) > 0.0 ? DMS_RPTGLB.r(13) : 1.0;
  // The loops are skipped when the scale is 1 within the engine's small tolerance. Index 9 is QR,
  // which is scaled along with the four flows.
  if (std::abs(scale - 1.0) > DMS_RGLOB.r(dmsw::FLOOR))
    for (int k : {0, 1, 2, 3, 9})
      for (Int j = 0; j < n; ++j) o(k)[j] *= scale;
  // Stage 1 has no Marangoni index in the table, so the second element decides whether the column
  // is shown. The test on n comes first and keeps a one-stage column from being read past its end.
  const bool mshow = n >= 2 && given(marangoni[1]);
  auto label = [&](int k, int w) { return fmt::A(unpack_words(lab[k], 8), w); };
  hydraulic_banner(mshow);
  // With dir at -1 the stages are numbered from the other end: in a column of 20, stage 1 prints
  // as 20 and stage 20 as 1. Only the printed number is turned round; the vectors are still read
  // by j.
  auto stage_no = [&](Int j) { return "  " + fmt::I(dir == -1 ? n - j + 1 : j, 3); };
  // On stage 1 the liquid temperature is replaced by the subcooled one, provided subcooling is
  // switched on and its temperature is known.
  const bool subcooled = UU_KDXRC1.i(uurc1::SUBCOOL) != 0 && given(tsub);
  std::vector<std::string> temp, flows, props, hyd;
  for (Int k = 0; k < nsel; ++k) {
    const Int j = sel[k];
    if (j < 1 || j > n) continue;
    const size_t i = static_cast<size_t>(j - 1);
    temp.push_back(stage_no(j) + fmt::X(8) + g11(j == 1 && subcooled ? tsubc : o36[i]) + fmt::X(7) + g11(o5[i]));
    std::string f = stage_no(j) + " ";
    for (int q : {0, 1, 2, 3}) f += " " + g11(o(q)[i]);
    f += " " + g11(mwl[i]);
    if (given(mwvt[i])) f += " " + g11(mwvt[i]);
    flows.push_back(f);
    // A missing vapour density stands for missing vapour data, so the vapour viscosity is left
    // blank with it. The gaps keep the columns in place: 15 blanks replace 2 + 11 + 2 characters,
    // and 16 replace 2 + 11 + 3.
    if (given(rhov[i]))
      props.push_back(stage_no(j) + "  " + g11(o(4)[i]) + "  " + g11(o(5)[i]) + "  " + g11(o(6)[i]) + "  " +
                      g11(o(7)[i]) + "   " + g11(o(8)[i]));
    else
      props.push_back(stage_no(j) + "  " + g11(o(4)[i]) + fmt::X(15) + g11(o(6)[i]) + fmt::X(16) + g11(o(8)[i]));
    hyd.push_back(hydraulic_row(j, stage_no(j), mshow, fp[i], o(9)[i], o(11)[i], marangoni[i], o(10)[i]));
  }
  paged({{fmt::X(21) + "TEMPERATURE", fmt::X(25) + fmt::A(unpack_words(tlab, 8), 4),
          " STAGE" + fmt::X(7) + "LIQUID FROM" + fmt::X(7) + "VAPOR TO"},
         5},
        temp);
  paged({{fmt::X(13) + "MASS FLOW" + fmt::X(16) + "VOLUME FLOW" + fmt::X(9) + "MOLECULAR WEIGHT",
          fmt::X(14) + label(0, 8) + fmt::X(17) + label(2, 8),
          " STAGE LIQUID FROM  VAPOR TO   LIQUID FROM  VAPOR TO   LIQUID FROM  VAPOR TO"},
         5},
        flows);
  paged({{fmt::X(15) + "DENSITY" + fmt::X(18) + "VISCOSITY" + fmt::X(9) + "SURFACE TENSION  ",
          fmt::X(15) + label(4, 8) + fmt::X(18) + label(6, 12) + fmt::X(8) + label(8, 8),
          " STAGE LIQUID FROM  VAPOR TO     LIQUID FROM  VAPOR TO      LIQUID FROM"},
         5},
        props);
  hydraulic_table(mshow, label(8, 8), label(9, 8), label(11, 16), hyd, 4);
}


namespace {

// The feeds' two parts at the column pressure, one row a feed: stream ID and stage, then the
// part values. The feed flows are not scaled with the stage flows.
void feed_properties(Int nfeed, const Int* fstage, const Int* fstream, Real* w46, Real* w47, Real* w48, Real* w49,
                     Real* w50, Real* w51, Real* w52, Real* w53, Real* w54, Real* w55, Real* w56, Real* w57,
                     Real* w58, Real* w59, Real* w60) {
  // Feeds the stage hydraulics left without their pressure (no flash conditions) are not printed.
  std::vector<Int> shown;
  // Keeps the feed numbers and does not close up the vectors, so the original index still finds a
  // feed's stage, stream and values.
  for (Int f = 1; f <= nfeed; ++f)
    if (dms::given_positive(w60[f - 1])) shown.push_back(f);
  if (shown.empty()) return;
  const Int nf = nfeed;
  struct Conv {
    Int code;
    const Real* in;
    std::vector<Real> out;
    Word label[8];
  };
  // The order gives the indices used by the rows: 0 to 2 are the vapour's mole, mass and volume
  // flow and 3 to 5 the liquid's. Then follow the two densities, the two viscosities, surface
  // tension, pressure at 11 and temperature at 12. An entry inserted in the middle would shift the
  // columns.
  Conv c[13] = {{11, w46, {}, {}}, {10, w47, {}, {}}, {12, w48, {}, {}}, {11, w49, {}, {}}, {10, w50, {}, {}},
                {12, w51, {}, {}}, {38, w54, {}, {}}, {38, w55, {}, {}}, {26, w56, {}, {}}, {26, w57, {}, {}},
                {21, w58, {}, {}}, {20, w60, {}, {}}, {22, w59, {}, {}}};
  // Converts the values of all feeds, including the ones not printed, so that element f - 1 stays
  // the value of feed f.
  for (Conv& k : c) {
    k.out.assign(static_cast<size_t>(nf), 0.0);
    ZREP_VCONV1(&k.code, &nf, k.in, k.out.data(), k.label);
  }
  auto v = [&](int k, Int f) { return g11(c[k].out[static_cast<size_t>(f - 1)]); };
  auto lab = [&](int k, int w) { return fmt::A(unpack_words(c[k].label, 8), w); };
  if (ZREP_RPT.i(report::RPT_PAGE_LENGTH) / 2 > ZREP_RPT.i(report::RPT_LINES_USED)) {
    sizing_lines::reserve(5, 0);
    sizing_lines::blank();
  } else {
    sizing_lines::reserve(3, 1);
  }
  sizing_lines::blank(2);
  sizing_lines::put(fmt::X(6) + " *** FEED PROPERTIES AT COLUMN PRESSURE ***");
  std::vector<std::string> pt, mole, mass, vol, mwd, visc;
  for (Int f : shown) {
    const std::string head = " " + stream_id(fstream[f - 1]) + "    " + fmt::I(fstage[f - 1], 3);
    const size_t i = static_cast<size_t>(f - 1);
    // Totals are added after conversion. That works because the two parts of a flow use the same
    // quantity code and so share one unit.
    auto sum = [&](int a, int b) { return g11(c[a].out[i] + c[b].out[i]); };
    pt.push_back(head + fmt::X(7) + v(11, f) + fmt::X(6) + v(12, f));
    mole.push_back(head + fmt::X(6) + v(3, f) + fmt::X(4) + v(0, f) + fmt::X(4) + sum(3, 0));
    mass.push_back(head + fmt::X(6) + v(4, f) + fmt::X(4) + v(1, f) + fmt::X(4) + sum(4, 1));
    vol.push_back(head + fmt::X(6) + v(5, f) + fmt::X(4) + v(2, f) + fmt::X(4) + sum(5, 2));
    mwd.push_back(head + fmt::X(5) + g11(w52[i]) + fmt::X(3) + g11(w53[i]) + fmt::X(3) + v(6, f) + fmt::X(3) + v(7, f));
    visc.push_back(head + fmt::X(5) + v(8, f) + fmt::X(3) + v(9, f) + fmt::X(6) + v(10, f));
  }
  const std::string sid = " STREAM ID  STAGE";
  const std::string parts = fmt::X(23) + "LIQUID" + fmt::X(10) + "VAPOR" + fmt::X(10) + "TOTAL";
  paged({{fmt::X(23) + "PRESSURE" + fmt::X(9) + "TEMPERATURE", sid + fmt::X(7) + lab(11, 8) + fmt::X(12) + lab(12, 4)}, 5},
        pt);
  paged({{fmt::X(37) + "MOLE FLOW", sid + fmt::X(21) + lab(0, 12), parts}, 5}, mole);
  paged({{fmt::X(37) + "MASS FLOW", sid + fmt::X(21) + lab(1, 12), parts}, 5}, mass);
  paged({{fmt::X(36) + "VOLUME FLOW", sid + fmt::X(21) + lab(2, 12), parts}, 5}, vol);
  paged({{fmt::X(24) + "MOLECULAR WEIGHT" + fmt::X(17) + "DENSITY", sid + fmt::X(40) + lab(6, 12),
          fmt::X(23) + "LIQUID" + fmt::X(8) + "VAPOR" + fmt::X(9) + "LIQUID" + fmt::X(8) + "VAPOR"},
         5},
        mwd);
  paged({{fmt::X(28) + "VISCOSITY" + fmt::X(13) + "SURFACE TENSION",
          sid + fmt::X(12) + lab(8, 12) + fmt::X(12) + lab(10, 12), fmt::X(23) + "LIQUID" + fmt::X(8) + "VAPOR"},
         5},
        visc);
}

}  // namespace

// The long hydraulic report: liquid and vapour, both leaving and entering each selected stage,
// followed by the feeds. The work vectors w52 to w57 stand in swapped pairs in this parameter list
// (w53 before w52, and so on) but are passed on in number order, so a caller has to follow the
// order written here.
void HYDRP2(Int& nstg, Int& dir, Int& nsel, const Int* sel, Real* tvt, Real* /*fvt*/, Real* mlf, Real* mlt, Real* mvf,
            Real* mvt, Real* qlf, Real* qlt, Real* qvf, Real* qvt, Real* mwlf, Real* mwlt, Real* mwvf, Real* mwvt,
            Real* rlf, Real* rlt, Real* rvf, Real* rvt, Real* ulf, Real* ult, Real* uvf, Real* uvt, Real* sigma,
            Real* sigmato, Real* fp, Real* qr, Real* marangoni, Real* ffactor, Real* w46, Real* w47, Real* w48,
            Real* w49, Real* w50, Real* w51, Real* w53, Real* w52, Real* w55, Real* w54, Real* w57, Real* w56,
            Real* w58, Real* w59, Real* w60, Real* o7, Real* o8, Real* o9, Real* o10, Real* o11, Real* o12, Real* o13,
            Real* o14, Real* o19, Real* o20, Real* o21, Real* o22, Real* o23, Real* o24, Real* o25, Real* o26,
            Real* o27, Real* o28, Real* o30, Real* o31, Real* o32, Int& nfeed, const Int* fstage, Word* /*a71*/,
            const Int* fstream, Real* t, Real* ot, Real* otvt, Real& tsub, Real* tlt, Real* tv, Real* otlt,
            Real* otv) {
  const Int n = nstg;
  struct Conv {
    Int code;
    const Real* in;
    Real* out;
    Word label[8];
  };
  // Every printed stage quantity into report units, in the order of the output vectors.
  Conv c[24] = {{10, mlf, o7, {}},   {10, mlt, o8, {}},    {10, mvf, o9, {}},    {10, mvt, o10, {}},
                {12, qlf, o11, {}},  {12, qlt, o12, {}},   {12, qvf, o13, {}},   {12, qvt, o14, {}},
                {38, rlf, o19, {}},  {38, rlt, o20, {}},   {38, rvf, o21, {}},   {38, rvt, o22, {}},
                {26, ulf, o23, {}},  {26, ult, o24, {}},   {26, uvf, o25, {}},   {26, uvt, o26, {}},
                {21, sigma, o27, {}}, {21, sigmato, o28, {}}, {12, qr, o30, {}}, {21, marangoni, o31, {}},
                {101, ffactor, o32, {}}, {22, t, ot, {}},  {22, tvt, otvt, {}},  {22, tlt, otlt, {}}};
  for (Conv& k : c) ZREP_VCONV1(&k.code, &n, k.in, k.out, k.label);
  // The vapour temperature and the subcooled one are converted outside the table. Their label is
  // not printed, since the temperature heading takes its unit from entry 21, which has the same
  // code.
  Word tvlab[8]{};
  const Int c22 = 22, one = 1;
  ZREP_VCONV1(&c22, &n, tv, otv, tvlab);
  Real tsubc = tsub;
  ZREP_VCONV1(&c22, &one, &tsub, &tsubc, tvlab);
  const Real scale = DMS_RPTGLB.r(13) > 0.0 ? DMS_RPTGLB.r(13) : 1.0;
  if (std::abs(scale - 1.0) > DMS_RGLOB.r(dmsw::FLOOR))
    for (Real* o : {o7, o8, o9, o10, o11, o12, o13, o14, o30})
      for (Int j = 0; j < n; ++j) o[j] *= scale;
  const bool mshow = n >= 2 && given(marangoni[1]);
  auto lab = [&](int k, int w) { return fmt::A(unpack_words(c[k].label, 8), w); };
  hydraulic_banner(mshow);
  auto stage_no = [&](Int j) { return "  " + fmt::I(dir == -1 ? n - j + 1 : j, 3); };
  const bool subcooled = UU_KDXRC1.i(uurc1::SUBCOOL) != 0 && given(tsub);
  std::vector<std::string> temp, mass, vol, mw, dens, visc, hyd;
  auto four = [&](Int j, const Real* a, const Real* b, const Real* cc, const Real* d) {
    const size_t i = static_cast<size_t>(j - 1);
    return stage_no(j) + "    " + g11(a[i]) + "    " + g11(b[i]) + "    " + g11(cc[i]) + "    " + g11(d[i]);
  };
  // Rows whose liquid-to value is missing blank that column; a missing vapour-to ends the row.
  auto gapped = [&](Int j, const Real* a, const Real* b, const Real* cc, const Real* d, const Real* test_to,
                    const Real* test_vt) {
    const size_t i = static_cast<size_t>(j - 1);
    // The tests look at the unconverted inputs. A missing liquid-to value is replaced by 15 blanks
    // beside the usual gap, the same width as 4 + 11 characters, so the vapour columns stay under
    // their headings.
    if (!given(test_to[i]))
      return stage_no(j) + "    " + g11(a[i]) + fmt::X(15) + "    " + g11(cc[i]) + "    " + g11(d[i]);
    if (!given(test_vt[i])) return stage_no(j) + "    " + g11(a[i]) + "    " + g11(b[i]) + "    " + g11(cc[i]);
    return four(j, a, b, cc, d);
  };
  for (Int k = 0; k < nsel; ++k) {
    const Int j = sel[k];
    if (j < 1 || j > n) continue;
    const size_t i = static_cast<size_t>(j - 1);
    Real t1 = ot[i];
    if (j == 1 && subcooled) t1 = tsubc;
    temp.push_back(stage_no(j) + "    " + g11(t1) + "    " + g11(otlt[i]) + "    " + g11(otv[i]) + "    " + g11(otvt[i]));
    mass.push_back(four(j, o7, o8, o9, o10));
    vol.push_back(four(j, o11, o12, o13, o14));
    mw.push_back(gapped(j, mwlf, mwlt, mwvf, mwvt, mwlt, mwvt));
    dens.push_back(gapped(j, o19, o20, o21, o22, rlt, rvt));
    // When the viscosity of the liquid entering the stage is missing, the surface tension of that
    // liquid is left off as well, and the row ends with the tension of the liquid leaving.
    if (!given(ult[i]))
      visc.push_back(stage_no(j) + "  " + g11(o23[i]) + fmt::X(12) + " " + g11(o25[i]) + " " + g11(o26[i]) + " " +
                     g11(o27[i]));
    else if (!given(uvt[i]))
      visc.push_back(stage_no(j) + "  " + g11(o23[i]) + " " + g11(o24[i]) + " " + g11(o25[i]) + fmt::X(12) + " " +
                     g11(o27[i]) + " " + g11(o28[i]));
    else
      visc.push_back(stage_no(j) + "  " + g11(o23[i]) + " " + g11(o24[i]) + " " + g11(o25[i]) + " " + g11(o26[i]) +
                     " " + g11(o27[i]) + " " + g11(o28[i]));
    hyd.push_back(hydraulic_row(j, stage_no(j), mshow, fp[i], o30[i], o32[i], marangoni[i], o31[i]));
  }
  const std::string cols = " STAGE   LIQUID FROM     LIQUID TO     VAPOR FROM     VAPOR TO";
  paged({{fmt::X(31) + "TEMPERATURE", fmt::X(32) + lab(21, 4), cols}, 5}, temp);
  paged({{fmt::X(32) + "MASS FLOW", fmt::X(33) + lab(0, 16), cols}, 5}, mass);
  paged({{fmt::X(31) + "VOLUME FLOW", fmt::X(32) + lab(4, 16), cols}, 5}, vol);
  paged({{fmt::X(28) + "MOLECULAR WEIGHT", "", cols}, 5}, mw);
  paged({{fmt::X(33) + "DENSITY", fmt::X(33) + lab(8, 16), cols}, 5}, dens);
  paged({{fmt::X(26) + "VISCOSITY" + fmt::X(24) + "SURFACE TENSION",
          fmt::X(28) + lab(12, 16) + fmt::X(19) + lab(16, 16),
          " STAGE LIQUID FROM  LIQUID TO   VAPOR FROM  VAPOR TO   LIQUID FROM  LIQUID TO"},
         5},
        visc);
  hydraulic_table(mshow, lab(16, 8), lab(18, 8), lab(20, 16), hyd, 5);
  // The feed tables come last and only for a column with feeds. The vectors are handed over in
  // number order, as feed_properties expects them.
  if (nfeed > 0) feed_properties(nfeed, fstage, fstream, w46, w47, w48, w49, w50, w51, w52, w53, w54, w55, w56, w57,
                                 w58, w59, w60);
}

}  // namespace kdx
