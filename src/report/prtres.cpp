// PRTRES: the RESULTS part of the block report: the banner, the summary of key results, the
// decanter duties and the table of manipulated variables with their bounds and final values.
//   In: the stream lists, INTV and REALV results, the report options, the flow-profile flags.
//   Out: report lines; the unit label of the last conversion in `label`. Status: none.
//   Kept state: none.
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/du/splfrc.h"
#include "engine/pxdn/records.h"
#include "engine/report/report.h"
#include "src/records/words.h"
#include "src/shared/id_text.h"
#include "src/records/records.h"
#include "src/report/pass.h"
#include "src/report/report.h"
#include "src/shared/input_lists.h"

namespace kdx {

namespace {

using report::put;
using report::section;

// One conversion into report units: the value text and the unit label.
struct Value {
  // Converted number; mv_field's caller prints it with its own format, while the key results print
  // the text below.
  Real v = 0;
  std::string label, text;
};

// The label goes through the caller's two-word buffer, so the buffer afterwards holds the unit of
// the latest conversion. The returned Value keeps its own copy, and a later call that overwrites
// the buffer leaves earlier Values intact.
Value convert(Int code, Real si, Word* label) {
  Value out;
  const Int format = 10, sixth = 0;
  Word text[5]{};
  ZREP_RCONV1(&code, &si, &out.v, label, &format, &sixth, text);
  out.label = unpack_words(label, 2);
  out.text = unpack_words(text, 5);
  return out;
}

// Code 0 has no unit to show. Its 19 blanks equal the 2 + 8 + 9 columns that the gap, the label
// and the second gap take otherwise, so the values stay in one column.
std::string key_line(const char* label, Int code, Real si, Word* buf) {
  const Value c = convert(code, si, buf);
  if (code == 0) return "   " + fmt::A(label, 30) + fmt::X(19) + c.text;
  return "   " + fmt::A(label, 30) + "  " + fmt::A(c.label, 8) + fmt::X(9) + c.text;
}

// Selects the layout mv_field gives the identification field, and with it which INTV lists supply
// the stage, stream or pumparound.
enum class Kind { Stage, Stream, Plain, NoUnit, Decanter, Efficiency, Pumparound };

struct MvType {
  Kind kind;
  const char* label;
  // Conversion code handed to convert for the final value and both bounds, so the three share one
  // unit.
  Int code;
  // True when value and bounds are multiplied by the report scale before conversion. Types 1 and
  // 41 print the same label and differ here.
  bool scaled;
};

// Manipulated-variable types 1 to 67 (20 to 26 print as 5 to 11).
const MvType kTypes[] = {
    {Kind::Stage, "LIQ PROD RATE FOR STG", 11, true},          // 1
    {Kind::Stage, "VAP PROD RATE FOR STG", 11, true},          // 2
    {Kind::Stage, "EXCH DUTY     FOR STG", 13, true},          // 3
    {Kind::Stream, "HEAT STREAM FLOW", 13, true},              // 4
    {Kind::NoUnit, " MOLAR DIST VAPOR FRAC", 0, false},        // 5
    {Kind::NoUnit, "MOLAR REFLUX RATIO", 0, false},            // 6
    {Kind::NoUnit, "MOLAR BOILUP RATIO", 0, false},            // 7
    {Kind::Plain, "MOLAR REFLUX RATE", 11, true},              // 8
    {Kind::Plain, "MOLAR BOILUP RATE", 11, true},              // 9
    {Kind::Plain, "MOLAR DISTILLATE RATE", 11, true},          // 10
    {Kind::Plain, "MOLAR BOTTOMS RATE", 11, true},             // 11
    {Kind::Plain, "CONDENSER DUTY W/O SUBCOOL", 13, true},     // 12
    {Kind::Plain, " REBOILER DUTY", 13, true},                 // 13
    {Kind::Plain, "CONDENSER TEMPERATURE", 22, false},         // 14
    {Kind::NoUnit, "DISTILLATE TO FEED RATIO", 0, false},      // 15
    {Kind::NoUnit, "BOTTOMS TO FEED RATIO", 0, false},         // 16
    {Kind::Stream, "FEED FLOW-STREAM", 11, false},             // 17
    {Kind::Decanter, "DECANTER L1-SPEC-STG", 0, false},        // 18
    {Kind::Decanter, "DECANTER L2-SPEC-STG", 0, false},        // 19
    {Kind::NoUnit, "", 0, false},                              // 20-26: as 5-11
    {Kind::NoUnit, "", 0, false},
    {Kind::NoUnit, "", 0, false},
    {Kind::NoUnit, "", 0, false},
    {Kind::NoUnit, "", 0, false},
    {Kind::NoUnit, "", 0, false},
    {Kind::NoUnit, "", 0, false},
    {Kind::NoUnit, "MASS DIST VAPOR FRAC", 0, false},          // 27
    {Kind::NoUnit, "MASS REFLUX RATIO", 0, false},             // 28
    {Kind::NoUnit, "MASS BOILUP RATIO", 0, false},             // 29
    {Kind::Plain, "MASS REFLUX RATE", 10, false},              // 30
    {Kind::Plain, "MASS BOILUP RATE", 10, false},              // 31
    {Kind::Plain, "MASS DISTILLATE RATE", 10, false},          // 32
    {Kind::Plain, "MASS BOTTOMS RATE", 10, false},             // 33
    {Kind::NoUnit, "STDVOL DIST VAPOR FRAC", 0, false},        // 34
    {Kind::NoUnit, "STDVOL REFLUX RATIO", 0, false},           // 35
    {Kind::NoUnit, "STDVOL BOILUP RATIO", 0, false},           // 36
    {Kind::Plain, "STDVOL REFLUX RATE", 12, false},            // 37
    {Kind::Plain, "STDVOL BOILUP RATE", 12, false},            // 38
    {Kind::Plain, "STDVOL DISTILLATE RATE", 12, false},        // 39
    {Kind::Plain, "STDVOL BOTTOMS RATE", 12, false},           // 40
    {Kind::Stage, "LIQ PROD RATE FOR STG", 11, false},         // 41
    {Kind::Stage, "VAP PROD RATE FOR STG", 11, false},         // 42
    {Kind::Stage, "LIQ PROD RATE FOR STG", 10, false},         // 43
    {Kind::Stage, "VAP PROD RATE FOR STG", 10, false},         // 44
    {Kind::Stage, "LIQ PROD RATE FOR STG", 12, false},         // 45
    {Kind::Stage, "VAP PROD RATE FOR STG", 12, false},         // 46
    {Kind::Plain, "THERMOSYPHON REB. TEMP", 22, false},        // 47
    {Kind::Plain, "THERMOSYPHON REB. DELT", 31, false},        // 48
    {Kind::Plain, "THERMOSYPHON REB. VFRAC", 0, false},        // 49
    {Kind::Plain, "THERMOSYPHON REB. FLOW", 11, false},        // 50
    {Kind::Plain, "THERMOSYPHON REB. FLOW", 10, false},        // 51
    {Kind::Plain, "THERMOSYPHON REB. FLOW", 12, false},        // 52
    {Kind::Efficiency, "EFFICIENCY - STG ", 0, false},         // 53
    {Kind::Efficiency, "EFFICIENCY-L1-STG ,", 0, false},       // 54
    {Kind::Efficiency, "EFFICIENCY-L2-STG ,", 0, false},       // 55
    {Kind::Pumparound, "MOLE FLOW", 11, false},                // 56
    {Kind::Pumparound, "MASS FLOW", 10, false},                // 57
    {Kind::Pumparound, "STDVOL FLOW", 12, false},              // 58
    {Kind::Pumparound, "HEAT DUTY", 13, false},                // 59
    {Kind::Pumparound, "TEMPERATURE", 22, false},              // 60
    {Kind::Pumparound, "TEMP CHANGE", 31, false},              // 61
    {Kind::Pumparound, "VAPOR FRAC", 0, false},                // 62
    {Kind::NoUnit, "SIDEDRAW TO FEED RATIO", 0, false},        // 63
    {Kind::NoUnit, "MASS DISTIL TO FEED RATIO", 0, false},     // 64
    {Kind::NoUnit, "STDVOL DISTIL TO FEED RATIO", 0, false},   // 65
    {Kind::NoUnit, "MASS BOTTOMS TO FEED RATIO", 0, false},    // 66
    {Kind::NoUnit, "STDVOL BOTTOMS TO FEED RATIO", 0, false},  // 67
};

// Any type outside 1 to 67 falls back to entry 1, so the index stays inside the table. The range
// test has to come before the shift: type 23 becomes 8 and reads kTypes[7], the molar reflux rate.
// The table depends on its order, so the blank rows for 20 to 26 must stay in place.
const MvType& mv_type(Int t) {
  if (t < 1 || t > 67) t = 1;
  if (t >= 20 && t <= 26) t -= 15;
  return kTypes[t - 1];
}

// A view of the caller's arrays, which it does not own. Word numbers are 1-based, and reading past
// either end gives the missing marker instead of touching memory, so the printing code can follow
// stored positions without testing them first.
struct Results {
  Int* intv;
  Real* realv;
  Int lintv, lrealv, nstg, imiss, nin;
  Real rmiss, floor, scale;
  Int iv(Int k) const { return k >= 1 && k <= lintv ? intv[k - 1] : imiss; }
  Real rv(Int k) const { return k >= 1 && k <= lrealv ? realv[k - 1] : rmiss; }
  // A flow or duty on the report scale; a missing one stays missing.
  Real scaled(Real v) const { return input::given(v) ? scale * v : rmiss; }
  // Entry k of the INTV list (REALV list) whose position INTV word `word` holds.
  Int ilist(Int word, Int k) const {
    // The word holds a 1-based position, so entry 1 lies at the position itself: with 300 stored,
    // entry 2 is word 301. A position below 1 means there is no list.
    const Int pos = iv(word);
    return pos >= 1 ? iv(pos + k - 1) : imiss;
  }
  Real rlist(Int word, Int k) const {
    // The position comes from INTV although the entry is read from REALV.
    const Int pos = iv(word);
    return pos >= 1 ? rv(pos + k - 1) : rmiss;
  }
};

// The split-fraction table in place of the banner, when the report options ask for it and the
// results kept any split fraction.
bool split_fractions(const Results& r, const Int* rptopt, Int nout, Int nqout, Int* outlets, Int* idxcl, Int* ncomp,
                     Int& ncl, Word* flag, Word* work, Int n) {
  // INTV word 844 places the fractions in REALV and word 269 places the outlets' stage numbers in
  // INTV. The nqout outlets are left out of the table's count.
  const Int pos = r.iv(844), stages = r.iv(269);
  Int nmat = nout - nqout;
  // The table routine receives raw pointers, so both blocks must fit before it is called. With 3
  // components, 2 outlets and position 101 the last fraction is word 100 + 6 = 106, which may not
  // exceed lrealv.
  if (rptopt == nullptr || rptopt[11 - 1] != 1 || nmat < 1 || pos < 1 || stages < 1 ||
      pos - 1 + ncomp[0] * nmat > r.lrealv || stages - 1 + nmat > r.lintv)
    return false;
  // One fraction that is not the marker is enough to print the table; if all are markers, the
  // caller prints the banner.
  bool any = false;
  for (Int k = 0; k < ncomp[0] * nmat && !any; ++k) any = dms::not_marker(r.realv[pos - 1 + k], r.rmiss);
  if (!any) return false;
  Int unit = DMS_FLES.i(dmsw::REPORT_UNIT), one = 1;
  DU_SPTRPT(&nmat, &r.intv[stages - 1], &unit, flag, &nout, outlets, idxcl, ncomp, &ncl, &one, &r.realv[pos - 1], work);
  // The count is n less 5, the number of lines in the banner block that this path does not print.
  section(n - 5, 0);
  return true;
}

// The test is whether more than half the page is used. With a length of 60, 31 used lines give 62
// > 60 and take the first branch; 30 lines take the second, which adds three blank lines above the
// banner.
void banner(Int n) {
  const Int used = ZREP_RPT.i(report::RPT_LINES_USED), length = ZREP_RPT.i(report::RPT_PAGE_LENGTH);
  if (2 * used > length) {
    section(n, 1);
  } else {
    section(n + 2);
    put({"", "", ""});
  }
  put({"", fmt::X(26) + "*******************", fmt::X(26) + "****  RESULTS  ****", fmt::X(26) + "*******************",
       ""});
}

// Lines are gathered in one list and written by a single put at the end. Optional lines added here
// also need counting in PRTRES, which works out the space before this runs.
void key_results(const Results& r, bool flow1, bool flow2, Word* buf) {
  std::vector<std::string> out{"   ***    SUMMARY OF KEY RESULTS    ***", ""};
  const Int n = r.nstg, tpos = r.iv(107);
  // Either flow flag switches both the liquid and the vapour profile to the positions in words 109
  // and 112; without a flag both come from 839 and 840.
  const Int lp = r.iv(flow1 || flow2 ? 109 : 839), vp = r.iv(flow1 || flow2 ? 112 : 840);
  // With VTCALC at 0 the stages have one temperature profile; otherwise liquid and vapour
  // temperatures are read from separate profiles.
  if (VT_VTMODE.i(words::VTCALC) == 0) {
    out.push_back(key_line(" TOP STAGE TEMPERATURE", 22, r.rv(tpos), buf));
    // The last of n stages lies n - 1 past the start: a profile at 201 with 10 stages ends at 210.
    out.push_back(key_line(" BOTTOM STAGE TEMPERATURE", 22, r.rv(tpos + n - 1), buf));
  } else {
    const Int tl = VT_VTIDX1.i(vtidx1::TL), tv = VT_VTIDX1.i(vtidx1::TV);
    out.push_back(key_line(" TOP STAGE LIQ. TEMPERATURE", 22, r.rv(tl), buf));
    out.push_back(key_line(" TOP STAGE VAP. TEMPERATURE", 22, r.rv(tv), buf));
    out.push_back(key_line(" BOTTOM STAGE LIQ. TEMPERATURE", 22, r.rv(tl + n - 1), buf));
    out.push_back(key_line(" BOTTOM STAGE VAP. TEMPERATURE", 22, r.rv(tv + n - 1), buf));
  }
  out.push_back(key_line(" TOP STAGE LIQUID FLOW", 11, r.scaled(r.rv(lp)), buf));
  // The bottoms flow is added only when it was given: a missing thermosyphon flow is no flow.
  const Real lbot = r.rv(lp + n - 1);
  // This is REALV word 109, not the INTV word 109 that positions the liquid profile above. With
  // flow1 off, a bottom flow of 40 and a word 109 of 15 print as 55; with flow1 on the 40 is
  // printed unchanged.
  const Real bottom = flow1 || !input::given(lbot) ? lbot : lbot + (input::given(r.rv(109)) ? r.rv(109) : 0.0);
  out.push_back(key_line(" BOTTOM STAGE LIQUID FLOW", 11, r.scaled(bottom), buf));
  // Any one of these three values under the floor makes the top vapour print as exactly zero,
  // whatever the profile holds.
  const bool no_vapour = r.rv(51) < r.floor || r.rv(66) < r.floor || r.rv(67) < r.floor;
  out.push_back(key_line(" TOP STAGE VAPOR FLOW", 11, no_vapour ? 0.0 : r.scaled(r.rv(vp)), buf));
  out.push_back(key_line(" BOILUP VAPOR FLOW", 11, r.scaled(r.rv(187)), buf));
  // From here down to the reboiler duty a missing quantity drops its line altogether. PRTRES
  // counts the same four words.
  if (input::given(r.rv(93))) out.push_back(key_line(" MOLAR REFLUX RATIO", 0, r.rv(93), buf));
  if (input::given(r.rv(92))) out.push_back(key_line(" MOLAR BOILUP RATIO", 0, r.rv(92), buf));
  if (input::given(r.rv(88))) out.push_back(key_line(" CONDENSER DUTY (W/O SUBCOOL)", 13, r.scaled(r.rv(88)), buf));
  if (input::given(r.rv(89))) out.push_back(key_line(" REBOILER DUTY", 13, r.scaled(r.rv(89)), buf));
  const bool three = (PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) & 1) != 0;
  // The free water lines need INTV word 104 equal to 1 and are suppressed when the three-phase
  // flag is set.
  const bool free_water = r.iv(104) == 1 && !three;
  if (free_water) {
    out.push_back(key_line(" FREE WATER   REFLUX RATE", 11, r.scaled(r.rv(90)), buf));
    out.push_back(key_line(" DECANT FREE WATER   RATE", 11, r.scaled(r.rv(91)), buf));
  }
  // Word 95, the duty, decides for both lines; the temperature in word 94 is not tested itself.
  if (dms::not_marker(r.rv(95), r.rmiss)) {
    out.push_back(key_line(report::distillate_subcooled(r.iv(40), free_water) ? " DIST + REFLUX SUBCOOLED TEMP"
                                                                        : " REFLUX SUBCOOLED TEMP",
                           22, r.rv(94), buf));
    out.push_back(key_line(" SUBCOOLED REFLUX DUTY", 13, r.scaled(r.rv(95)), buf));
  }
  const Int nd = r.iv(64);
  for (Int k = 1; k <= nd; ++k) {
    // Stage numbers are capped at the last stage.
    const Int stage = std::min(r.ilist(50, k), n);
    // Decanter entries follow the n stage entries of the profile at INTV word 113: with position
    // 500 and 10 stages, the first decanter is word 510.
    const Value c = convert(13, r.scaled(r.rv(r.iv(113) + n + k - 1)), buf);
    out.push_back("   " + std::string(" DECANTER DUTY - STAGE ") + fmt::I(stage, 3) + fmt::X(6) + fmt::A(c.label, 8) +
                  fmt::X(9) + c.text);
  }
  put(out);
}

// One blank and a 13-wide number make 14 columns, the same as the MISSING text with its 3 blanks
// before and 4 after. Changing one width means changing the other.
std::string cell(Real v) { return " " + fmt::G(v, 13, 5); }

// The 35-character identification field of manipulated variable k.
std::string mv_field(const Results& r, const MvType& t, Int type, Int k, Int* inlets, const std::string& unit,
                     bool bounds) {
  // The parts add up to 35 columns in each layout, for example 21 + 5 + 1 + 8 for a stage, so the
  // bounds that follow line up.
  switch (t.kind) {
    case Kind::Stage:
      return fmt::A(fmt::A(t.label, 21) + fmt::I(std::min(r.ilist(2211, k), r.nstg), 5) + " " + unit, 35);
    case Kind::Stream: {
      const Int entry = r.ilist(2212, k);
      // The list holds an index into the inlet streams; one outside 1 to nin leaves the ID blank
      // instead of reading past the array.
      const std::string id = entry >= 1 && entry <= r.nin ? stream_id(inlets[entry - 1]) : fmt::X(8);
      return fmt::A(fmt::A(t.label, 17) + " " + id + " " + unit, 35);
    }
    case Kind::Plain:
      // The reboiler duty without bounds sits one column further right.
      return fmt::A(fmt::A(t.label, 26) + (type == 13 && !bounds ? "  " : " ") + unit, type == 13 && !bounds ? 36 : 35);
    case Kind::NoUnit:
      return fmt::A(t.label, 35);
    case Kind::Decanter:
      return fmt::A(fmt::A(t.label, 21) + fmt::I(std::min(r.ilist(2211, k), r.nstg), 5) + fmt::X(9), 35);
    case Kind::Efficiency: {
      const Int first = r.ilist(2213, k);
      Int last = r.ilist(2214, k);
      // A missing end stage means a single stage, shown as a range onto itself: first 7 prints as
      // 7:7.
      if (dms::is_marker(last, r.imiss)) last = first;
      // The L1 and L2 labels are two columns longer than type 53's, and the gap after the range is
      // two shorter to make up for it.
      const bool l1l2 = type != 53;
      return fmt::A(fmt::A(t.label, l1l2 ? 19 : 17) + fmt::I(first, 3) + ":" + fmt::I(last, 3) + (l1l2 ? " " : "   ") +
                        unit,
                    35);
    }
    case Kind::Pumparound: {
      const Int j = r.ilist(2216, k);
      std::string who;
      // When word 980 is positive, IDs are stored two words apiece from the position in word 981:
      // for pumparound 2 and position 400 they are words 402 and 403. Otherwise the pumparound
      // number is printed, padded to 9 columns.
      if (r.iv(980) > 0) {
        const Int p = r.iv(981);
        Word id[2]{};
        id[0].i = r.iv(p + 2 * j - 2);
        id[1].i = r.iv(p + 2 * j - 1);
        who = unpack_words(id, 2) + " ";
      } else {
        who = fmt::I(j, 3) + fmt::X(6);
      }
      return fmt::A("PA " + who + fmt::A(t.label, 15) + unit, 35);
    }
  }
  return fmt::X(35);
}

void manipulated(const Results& r, Int m, Int* inlets, Word* buf) {
  section(3 * m + 4);
  put({"", "", "   ****   MANIPULATED VARIABLES   ****", "",
       fmt::X(49) + fmt::A("BOUNDS", 10) + fmt::X(9) + "CALCULATED",
       fmt::X(42) + "LOWER" + fmt::X(9) + "UPPER" + fmt::X(9) + "VALUE"});
  for (Int k = 1; k <= m; ++k) {
    const Int type = r.ilist(2207, k);
    const MvType& t = mv_type(type);
    // Same fallback as mv_type, but 20 to 26 are left unshifted; mv_field compares this number
    // with 13 and 53 only, so that makes no difference.
    const Int shown = type < 1 || type > 67 ? 1 : type;
    // A scaled value is compared with its bounds: they take the same scale (a missing bound stays
    // missing).
    auto scaled = [&](Real v) { return t.scaled && input::given(v) ? v * r.scale : v; };
    // The three conversions overwrite the same label buffer. The unit printed comes from the copy
    // kept in c.
    const Value c = convert(t.code, scaled(r.rlist(2241, k)), buf);
    const Value up = convert(t.code, scaled(r.rlist(2209, k)), buf);
    const Value lo = convert(t.code, scaled(r.rlist(2208, k)), buf);
    // The upper bound alone decides whether both bounds are printed or both are said missing.
    const bool bounds = dms::below_marker(up.v, r.rmiss);
    const std::string unit = fmt::A(c.label, 8);
    std::string line = "   " + mv_field(r, t, shown, k, inlets, unit, bounds);
    if (bounds)
      line += cell(lo.v) + cell(up.v);
    else
      line += fmt::X(3) + "MISSING" + fmt::X(4) + fmt::X(3) + "MISSING" + fmt::X(4);
    // A run that ended before its middle loop has no final value: said missing, as a bound is.
    line += input::given(r.rlist(2241, k)) ? cell(c.v) : fmt::X(3) + "MISSING" + fmt::X(4);
    put(line);
  }
}

}  // namespace

// The line count n must be complete before the split table or the banner starts, since both use it
// to ask for space. The key results follow, then the manipulated variables, with the label buffer
// passed through all of them.
void PRTRES(Int& nin, Int* inlets, Int& lintv, Int* intv, Int& lrealv, Word* /*a6*/, Int* ncomp,
            Int& ncl, Int* idxcl, Int* outlets, Word* flag, Int& nout, Int& nqout,
            Int* rptopt, Real* realv, Word* label, Word* work, Int& flow1, Int& flow2) {
  // The values follow the member order of Results. The stage count is left at 0 because reading it
  // needs the bounds set here.
  Results r{intv, realv, lintv, lrealv, 0, DMS_GLOBAL.i(dmsw::IMISS), nin, DMS_RGLOB.r(dmsw::RMISS), DMS_RGLOB.r(dmsw::FLOOR), DMS_RPTGLB.r(13)};
  // Written as a negated test so that a NaN scale is replaced too, along with zero and negative
  // ones.
  if (!(r.scale > 0)) r.scale = 1.0;
  r.nstg = r.iv(1);
  // Fifteen lines are the base. With all four optional values, the subcooled pair and two
  // decanters of a three-phase column, the count is 15 + 4 + 2 + 2 = 23.
  Int n = 15;
  for (Int w : {88, 89, 92, 93})
    if (input::given(r.rv(w))) ++n;
  if (input::given(r.rv(95))) n += 2;
  if ((PXDN_RDR3X4.i(rdr3x4::THREE_PHASE) & 1) != 0 && r.iv(64) > 0) n += r.iv(64);
  // The banner is printed only when the split-fraction table was not.
  if (!split_fractions(r, rptopt, nout, nqout, outlets, idxcl, ncomp, ncl, flag, work, n)) banner(n);
  key_results(r, (flow1 & 1) != 0, (flow2 & 1) != 0, label);
  const Int m = r.iv(2236);
  // Without manipulated variables the routine ends here, so PRTDSP is not called either.
  if (m <= 0) return;
  manipulated(r, m, inlets, label);
  PRTDSP(nin, inlets, nout, outlets, lintv, intv, lrealv, realv, label, ncomp, ncl, idxcl);
}

}  // namespace kdx
