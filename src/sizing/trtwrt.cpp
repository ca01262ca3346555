// TRTWRT: the tray rating pages of the report, one block a TRAY-RATE section: the section's input
// with the defaults the rating applied (tray specifications, layout by panel, downcomer
// dimensions), its rate-based specifications, the rating results at the stages of largest load,
// the stage tables, and the warnings when a load passes 80 % of its limit.
#include <algorithm>
#include <array>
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
#include "src/sizing/tszaux.h"
#include "src/records/records.h"
#include "src/sizing/report_lines.h"
#include "src/sizing/gencorr.h"
#include "src/sizing/sizing.h"

namespace kdx {
namespace {

// Tray types that the code names; types 3 to 5 are the valve trays and are handled by range tests
// instead (tray_layout takes type >= 3 as a valve tray once it has refused anything outside 1 to
// 5).
constexpr Int kCaps = 1, kSieve = 2, kCustom = 10;

// Looked up with a one-based code through row(), so code 2 gives RADIUS, and kEdgeMissing must
// stay equal to the position of MISSING.
const char* const kEdges[3] = {"SHARP", "RADIUS", "MISSING"};
constexpr Int kEdgeMissing = 3;

// These tables pair a code with its printed name and are searched by code. The codes have gaps,
// such as 2 to 11 and 23 to 99 for mass transfer, so they cannot serve as indexes. A new
// correlation needs a row here, and also a look at the code tests in rate_based_specifications.
const std::array<sizing_lines::Named, 4> kFilms = {{{0, "NOFILM"}, {1, "FILM"}, {2, "FILMRXN"}, {3, "DISCRXN"}}};
const std::array<sizing_lines::Named, 8> kMassTransfer = {{{1, "AICHE-58"},
                                                           {2, "HUGHMARK-71"},
                                                           {11, "SCHEFFE-87"},
                                                           {21, "CHAN-FAIR-84"},
                                                           {22, "ZUIDERWEG-82"},
                                                           {23, "CHENCHUANG93"},
                                                           {99, "GENERALIZED"},
                                                           {100, "USER"}}};
const std::array<sizing_lines::Named, 3> kHeatTransfer = {{{1, "CHILTON-COLB"}, {99, "GENERALIZED"}, {100, "USER"}}};
const std::array<sizing_lines::Named, 4> kArea = {
    {{1, "SCHEFFE-87"}, {2, "ZUIDERWEG-82"}, {99, "GENERALIZED"}, {100, "USER"}}};
const std::array<sizing_lines::Named, 4> kHoldup = {
    {{1, "BENNETT-83"}, {2, "ZUIDERWEG-82"}, {3, "STICHLMAIR78"}, {100, "USER"}}};
const std::array<sizing_lines::Named, 5> kFlowModels = {
    {{1, "MIXED-MIXED"}, {2, "COUNTERCURRE"}, {3, "MIXED-PLUG"}, {4, "MX-PLUG-PAVG"}, {5, "PLUG-MIXED"}}};

// The missing markers come from the run's globals at each call, not from constants, so values are
// tested with dms::given before they are compared or used in arithmetic.
Real rmiss() { return DMS_RGLOB.r(dmsw::RMISS); }
Int imiss() { return DMS_GLOBAL.i(dmsw::IMISS); }

// The block's input vectors read with their lengths: a list the block does not hold, or an
// element past its vector, reads as missing.
struct Read {
  // Borrowed pointers: the block's arrays must outlive the Read. Positions are one-based as stored
  // in the block, hence the - 1 at each access.
  const Int* intv;
  Int lintv;
  const Real* realv;
  Int lrealv;
  // Word w of the block, counted from one. A word outside the block gives 0, which at() then
  // treats as a list that is not there.
  Int word(int w) const { return w >= 1 && w <= lintv ? intv[w - 1] : 0; }
  // One-based position of element k of the list whose start is held in word w, or 0 without a
  // list. With word 614 holding 700, element 2 is at position 701, which il() reads as intv[700].
  Int at(int w, Int k) const { return word(w) >= 1 ? word(w) + k - 1 : 0; }
  Int il(int w, Int k) const { const Int p = at(w, k); return p >= 1 && p <= lintv ? intv[p - 1] : imiss(); }
  Real rl(int w, Int k) const { const Int p = at(w, k); return p >= 1 && p <= lrealv ? realv[p - 1] : rmiss(); }
  // n reals from element k of the list, or none when they are not all inside REALV.
  const Real* slice(int w, Int k, Int n) const {
    // The whole run has to fit: p = 95 and n = 6 end at position 100, so REALV needs at least 100
    // reals, otherwise the caller gets a null pointer and must deal with it.
    const Int p = at(w, k);
    return p >= 1 && n >= 1 && p + n - 1 <= lrealv ? realv + (p - 1) : nullptr;
  }
  // Up to four per-panel values of a (count, position) pair list: panels past the count repeat
  // the last value given; a count above four is cut to the four panels a tray can have.
  std::array<Int, 4> panels(int w, Int i) const {
    // The pair for section i sits at elements 2i - 1 (count) and 2i (position) of the list, and
    // the position points into INTV itself. A count of 2 with values 30 and 40 gives 30, 40, 40,
    // 40. Without a usable count or position the four zeros are returned.
    std::array<Int, 4> v{0, 0, 0, 0};
    const Int n = std::clamp<Int>(il(w, 2 * i - 1), 0, 4), pos = il(w, 2 * i);
    if (!dms::given(n) || n < 1 || pos < 1) return v;
    for (Int k = 0; k < 4; ++k) {
      const Int p = pos + std::min(k, n - 1);
      v[k] = p <= lintv ? intv[p - 1] : 0;
    }
    return v;
  }
  // The number of values really given, at most 4 and 0 when missing. Callers need it beside
  // panels(), whose repeated values no longer show how many were entered.
  Int count(int w, Int i) const { const Int n = il(w, 2 * i - 1); return dms::given(n) && n > 0 ? std::min<Int>(n, 4) : 0; }
};

// One rating section's input, after its tray-detail entry has replaced what it holds.
struct TrtwrtSection {
  // Fields hold the missing marker after load() when the input is absent, except np, which is
  // always 1 to 4, and kind, which falls back to 0. Later steps fill defaults into this copy, so
  // the block's own input is left as it was.
  Int number = 0, first = 0, last = 0, type = 0, np = 1, method = 0, valve = 0, material = 0;
  Real spacing = 0, diam = 0, foam = 0, peak = 0, efficiency = 0;
  // Indexed by panel or downcomer position: 0 side, 1 centre, 2 and 3 off-centre. Three passes use
  // 1 and 2 as the two off-centre places, since they have no centre downcomer.
  Real weir[4], clear[4], top[4], bottom[4], height[4];
  Real capsp = 0, capd = 0, holed = 0, open = 0, vthick = 0, vlift = 0, vden = 0, skirt = 0, deck = 0, wall = 0;
  Int entry = 0;          // tray-detail entry (0: none)
  Int holes = 0;          // number of holes, the integer missing marker when absent
  bool lattice = false;   // downcomer arrangement
  Int downcomers = 0, kind = 0;
  Real lattice_dim[5];    // width, end gap, spacing, exit area ratio, height
  Int rating_type = 0;    // the tray type the rating results follow
  std::array<Int, 4> caps{}, valves{}, rows{};
  Int ncaps = 0, nvalves = 0, nrows = 0;
  Real rated_diam = 0;
};

// Collects section i in three steps whose order matters: the section's own lists first, then the
// tray-detail entry over them, then the values derived from the merged result (three-pass pairing,
// rating type, rated diameter). Deriving earlier would miss what the entry replaces.
TrtwrtSection load(const Read& r, Int i) {
  TrtwrtSection s;
  s.number = r.il(614, i), s.first = r.il(615, i), s.last = r.il(616, i), s.type = r.il(617, i);
  // The pass count indexes four-element arrays and picks the page layout, so it is forced into 1
  // to 4; an absent count means one pass.
  s.np = std::clamp<Int>(dms::given(r.il(618, i)) ? r.il(618, i) : 1, 1, 4);
  s.spacing = r.rl(619, i), s.diam = r.rl(620, i), s.foam = r.rl(621, i), s.peak = r.rl(622, i);
  // Weir heights have four lists in a row, words 623 to 626; the four quantities below have three
  // lists each, for example clearances in 627 to 629.
  for (int k = 0; k < 4; ++k) s.weir[k] = r.rl(623 + k, i);
  for (int k = 0; k < 3; ++k) {
    s.clear[k] = r.rl(627 + k, i);
    s.top[k] = r.rl(630 + k, i);
    s.bottom[k] = r.rl(633 + k, i);
    s.height[k] = r.rl(636 + k, i);
  }
  // No list exists for the fourth position of these, so it starts as missing. downcomer_dimensions
  // later copies the third clearance and height into it.
  s.clear[3] = s.top[3] = s.bottom[3] = s.height[3] = rmiss();
  s.capsp = r.rl(641, i), s.capd = r.rl(642, i), s.holed = r.rl(643, i), s.open = r.rl(644, i);
  s.valve = r.il(646, i), s.vthick = r.rl(647, i), s.material = r.il(648, i), s.vlift = r.rl(651, i);
  s.efficiency = r.rl(652, i), s.vden = r.rl(653, i), s.skirt = r.rl(655, i), s.method = r.il(656, i);
  s.deck = r.rl(658, i), s.wall = r.rl(intv::TR_OFF_AT, i);
  s.caps = r.panels(640, i), s.valves = r.panels(645, i), s.rows = r.panels(654, i);
  s.ncaps = r.count(640, i), s.nvalves = r.count(645, i), s.nrows = r.count(654, i);
  s.holes = imiss();
  for (Real& v : s.lattice_dim) v = rmiss();
  const sizing_lines::Lists l{r.intv, r.realv};
  // The entry is looked up by the section's first stage, and 0 stands for no entry. Word 2267
  // guards the search: without that list it is not attempted.
  s.entry = r.word(2267) >= 1 ? sizing_lines::detail_entry(l, s.first) : 0;
  if (s.entry > 0) {
    const Int k = s.entry;
    // Entries lie one after another with a fixed stride: a start of 100 and a stride of 3 put
    // entry 2 at position 103. The test below wants 3 integers and 21 reals inside the vectors,
    // and skips the replacement if they do not fit.
    const Int ip = r.word(2491) + r.word(2490) * (k - 1), rp = r.word(2495) + r.word(2494) * (k - 1);
    if (ip >= 1 && ip + 2 <= r.lintv && rp >= 1 && rp + 20 <= r.lrealv) {
      Real unused = 0;
      // The call receives the section's own fields, so values from the entry land directly in s.
      // The dummy takes the one argument this report has no field for.
      TSZAUX(r.intv + (ip - 1), r.realv + (rp - 1), nullptr, s.valve, s.weir[0], s.weir[1], s.weir[2], s.weir[3],
             s.clear[0], s.clear[1], s.clear[2], s.top[0], s.top[1], s.top[2], s.bottom[0], s.bottom[1], s.bottom[2],
             s.height[0], s.height[1], s.height[2], s.holed, s.open, s.deck, s.vden, s.vthick, s.vlift, unused, s.capd,
             s.capsp);
    }
    s.holes = r.il(2419, k);
    s.lattice = r.il(2423, k) == 1;
    s.downcomers = r.il(2424, k);
    for (int d = 0; d < 5; ++d) s.lattice_dim[d] = r.rl(2425 + d, k);
    s.kind = dms::given(r.il(2432, k)) ? r.il(2432, k) : 0;
  }
  // Three passes have two off-centre downcomers and no centre one: both take the off-centre value.
  if (s.np == 3)
    for (Real* a : {s.clear, s.top, s.bottom, s.height}) a[1] = a[2] = dms::given(a[2]) ? a[2] : a[1];
  // A custom deck with downcomers and sieve openings is rated as a sieve tray; openings not
  // given are sieve holes, as the rating took them.
  const Int open = s.entry > 0 ? r.il(2430, s.entry) : imiss();
  // s.type itself stays custom, because the specification pages still print CUSTOM; the rating
  // results and stage tables use rating_type instead.
  s.rating_type =
      s.type == kCustom && s.entry > 0 && r.il(2432, s.entry) == 1 && (open == 0 || !dms::given(open)) ? kSieve : s.type;
  // The diameter found by the rating is printed with the results, and the input diameter stands in
  // when there is none. The specification page always shows the input value.
  s.rated_diam = dms::given(r.rl(intv::TR_DIAMETER, i)) ? r.rl(intv::TR_DIAMETER, i) : s.diam;
  return s;
}

// ---- Lines -----------------------------------------------------------------------------------

std::string value_text(Int code, Real v) { return report::convert(code, v).text; }
// Converts only to obtain the label; the value printed beside it must be converted with the same
// code or number and unit will disagree.
std::string unit(Int code, Real v) { return fmt::A(report::convert(code, v).label, 8); }
// Panel quantity line: the same value in every column.
std::string panel_qty(const std::string& s, Int code, Real v, int columns) {
  std::string line = "    " + fmt::A(s, 22) + unit(code, v);
  for (int c = 0; c < columns; ++c) line += " " + value_text(code, v);
  return line;
}
// The value without label or unit, for a second block under a labelled one. The 4 + 31 blanks
// equal the 4 + 22 + 8 characters of panel_qty plus its separating blank, so the columns line up
// in both forms.
std::string unlabelled_qty(Int code, Real v, int columns) {
  std::string line = "    " + fmt::X(31);
  for (int c = 0; c < columns; ++c) line += (c ? " " : "") + value_text(code, v);
  return line;
}
// A null b leaves out the second column, as on a one-column line.
std::string count_line(const std::string& s, Int a, const Int* b = nullptr) {
  return "    " + fmt::A(s, 20) + fmt::X(19) + fmt::I(a, 5) + (b ? fmt::X(17) + fmt::I(*b, 5) : "");
}

// ---- Tray specifications and layout ------------------------------------------------------------

void tray_specifications(const TrtwrtSection& s) {
  // Room for the block is asked for before its first line is put, with one line more for three or
  // four passes because of the distance from the column wall. A line added to this block has to be
  // counted here.
  sizing_lines::reserve(s.np >= 3 ? 12 : 11, 0);
  sizing_lines::blank();
  sizing_lines::put("    TRAY SPECIFICATIONS");
  sizing_lines::put("    -------------------");
  sizing_lines::blank();
  // A custom tray without a lattice falls through both branches and prints no arrangement at all;
  // a lattice shows its downcomer count in place of passes, whatever the type.
  if (!s.lattice && s.type != kCustom) {
    sizing_lines::put("    DOWNCOMER ARRANGEMENT" + fmt::X(37) + "CONVENTIONAL");
    // DU_TRAYDR takes pointers, so it gets local copies and cannot alter the section or the stored
    // unit number.
    Int unit_no = DMS_FLES.i(dmsw::REPORT_UNIT), np = s.np;
    DU_TRAYDR(&unit_no, &np);
    sizing_lines::put(sizing_lines::int_line("NUMBER OF PASSES", s.np));
  } else if (s.lattice) {
    sizing_lines::put("    DOWNCOMER ARRANGEMENT" + fmt::X(37) + "LATTICE");
    sizing_lines::put(sizing_lines::int_line("NUMBER OF DOWNCOMERS", s.downcomers));
  }
  sizing_lines::put(sizing_lines::qty_line("DIAMETER", 17, s.diam));
  sizing_lines::put(sizing_lines::qty_line("TRAY SPACING", 17, s.spacing));
  if (!s.lattice && s.np >= 3) sizing_lines::put(sizing_lines::qty_line("DISTANCE FROM COLUMN WALL", 17, s.wall));
  if (dms::given(s.deck)) sizing_lines::put(sizing_lines::qty_line("DECK THICKNESS", 17, s.deck));
  if (s.type == kCustom)
    sizing_lines::put(sizing_lines::key_line("TRAY TYPE", "CUSTOM"));
  else
    sizing_lines::put(
        sizing_lines::key_line("TRAY TYPE", fmt::A(sizing_lines::row(KEYTRT, 5, s.type), 12)));
}

// One line of the layout: a count per panel, or one quantity for every panel.
struct LayoutLine {
  // The count flag decides which fields are read: counts when it is set, code and value otherwise.
  // The unused ones are filled with empty or zero values.
  std::string text;
  bool count;
  std::array<Int, 4> counts;
  Int code;
  Real value;
};

// Puts three lines, which layout_blocks counts when it reserves room. Without caption the second
// block keeps the same columns under blanks; a null b gives a single column, as for panel C of a
// three-pass tray.
void layout_heading(const char* a, const char* b, bool caption) {
  sizing_lines::blank();
  const std::string head = caption ? fmt::A("TRAY LAYOUT", 20) : fmt::X(20);
  const std::string rule = caption ? fmt::A("-----------", 20) : fmt::X(20);
  sizing_lines::put("    " + head + fmt::X(18) + a + (b ? fmt::X(14) + b : ""));
  sizing_lines::put("    " + rule + fmt::X(18) + "-------" + (b ? fmt::X(14) + "-------" : ""));
}

// The layout blocks of the section's passes (valves: the valve lines; else the cap lines).
void layout_blocks(const TrtwrtSection& s, const std::vector<LayoutLine>& lines, bool valves) {
  // Two layout lines on a four-pass tray need 3 + 4 + 3 = 10 lines: two headings of three lines
  // and each layout line twice. Fewer passes print fewer lines than this asks for or the same.
  sizing_lines::reserve(static_cast<Int>(3 + 2 * lines.size()) + (s.np >= 3 ? 3 : 0), 0);
  if (s.np == 1) {
    sizing_lines::blank();
    sizing_lines::put("    TRAY LAYOUT");
    sizing_lines::put("    -----------");
    for (const LayoutLine& l : lines)
      sizing_lines::put(l.count ? sizing_lines::int_line(l.text, l.counts[0])
                                : sizing_lines::qty_line(l.text, l.code, l.value));
    return;
  }
  layout_heading("PANEL A", "PANEL B", true);
  for (const LayoutLine& l : lines)
    sizing_lines::put(l.count ? count_line(l.text, l.counts[0], &l.counts[1]) : panel_qty(l.text, l.code, l.value, 2));
  // Panels A and B are done, so two passes end here. Three passes go on with panel C alone and
  // four with C and D.
  if (s.np == 2) return;
  const bool four = s.np == 4;
  layout_heading("PANEL C", four ? "PANEL D" : nullptr, false);
  for (const LayoutLine& l : lines) {
    if (l.count) {
      if (four)
        sizing_lines::put(count_line(l.text, l.counts[2], &l.counts[3]));
      else if (valves)
        sizing_lines::put(sizing_lines::int_line(l.text, l.counts[2]));
      else
        sizing_lines::put("    " + fmt::A(l.text, 22) + fmt::X(19) + fmt::I(l.counts[2], 5));
    } else {
      // In the second block valve trays omit the label and unit of a quantity, while cap trays
      // repeat them.
      sizing_lines::put(valves ? unlabelled_qty(l.code, l.value, four ? 2 : 1)
                               : panel_qty(l.text, l.code, l.value, four ? 2 : 1));
    }
  }
}

// Takes the section by non-const reference because it stores the default cap diameter in it.
// default_weirs later sizes the side weir of a bubble-cap tray from that value, so this must run
// before downcomer_dimensions. Lattice trays and types outside 1 to 5 print nothing.
void tray_layout(TrtwrtSection& s) {
  if (s.lattice || s.type < 1 || s.type > 5) return;
  if (s.type >= 3) {
    sizing_lines::put(sizing_lines::key_line("VALVE TYPE", fmt::A(sizing_lines::row(KEYVLV, 14, s.valve), 4)));
    if (dms::given(s.material))
      sizing_lines::put(
          sizing_lines::key_line("VALVE MATERIAL", fmt::A(sizing_lines::row(KEYMAT, 9, s.material), 16)));
    if (dms::given(s.vthick)) sizing_lines::put(sizing_lines::qty_line("VALVE THICKNESS", 17, s.vthick));
    if (dms::given(s.vlift)) sizing_lines::put(sizing_lines::qty_line("VALVE LIFT", 17, s.vlift));
    std::vector<LayoutLine> lines;
    if (dms::given(s.vden)) lines.push_back({"VALVE DENSITY", false, {}, 78, s.vden});
    if (s.nvalves > 0) lines.push_back({"NUMBER OF VALVES", true, s.valves, 0, 0.0});
    layout_blocks(s, lines, true);
    return;
  }
  if (s.type == kCaps) {
    // Filled in before the lines are built, so the cap diameter line shows the value the weir
    // default will use too.
    if (!dms::given(s.capd)) s.capd = tpsr::default_cap_diameter(s.diam);
    std::vector<LayoutLine> lines;
    if (s.ncaps != 0) lines.push_back({"NUMBER OF CAPS", true, s.caps, 0, 0.0});
    if (s.nrows != 0) lines.push_back({"NUMBER OF ROWS", true, s.rows, 0, 0.0});
    lines.push_back({"CAP DIAMETER", false, {}, 17, s.capd});
    if (dms::given(s.capsp)) lines.push_back({"CAP SPACING", false, {}, 17, s.capsp});
    lines.push_back({"SKIRT HEIGHT", false, {}, 17, s.skirt});
    layout_blocks(s, lines, false);
    return;
  }
  if (s.type == kSieve) {
    sizing_lines::put(sizing_lines::qty_line("HOLE AREA/ACTIVE AREA", 0, s.open));
    sizing_lines::put(sizing_lines::qty_line("HOLE DIAMETER", 17, s.holed));
    // The hole count comes from a tray-detail entry; a section without one holds the missing
    // marker and gets no line.
    if (dms::given(s.holes)) sizing_lines::put(sizing_lines::int_line("NUMBER OF HOLES", s.holes, 6));
  }
}

// ---- Downcomer dimensions ----------------------------------------------------------------------

// Absent weir heights: the side weir of a bubble-cap tray follows its cap size; every other weir
// an np-pass tray uses is 2 in.
void default_weirs(TrtwrtSection& s) {
  // For caps this relies on s.capd being set already, which tray_layout sees to.
  if (!dms::given(s.weir[0])) {
    if (s.type == kCaps)
      s.weir[0] = tpsr::cap_weir_height(s.capd);
    else
      s.weir[0] = tpsr::kWeirHeight;
  }
  // Stops at the pass count: a two-pass tray gets weirs 0 and 1, and the positions it does not use
  // stay as they are.
  for (Int k = 1; k < s.np; ++k)
    if (!dms::given(s.weir[k])) s.weir[k] = tpsr::kWeirHeight;
}

// Builds caption, optional position and underline rows over 20-character columns. The first column
// alone decides whether the position row is put, so columns should either all carry one or all
// lack one. The list must not be empty, since its front is read.
void dc_columns_heading(const std::vector<std::pair<const char*, const char*>>& cols, bool leading_blank) {
  if (leading_blank) sizing_lines::blank();
  std::string a = "    " + fmt::X(30), b = a, c = a;
  for (const auto& [caption, where] : cols) {
    a += " " + fmt::A(caption, 20);
    b += " " + fmt::A(where ? where : "", 20);
    // The underline is as long as its caption: SIDE gets four dashes, OFF-CENTER ten.
    c += " " + fmt::A(std::string(std::string(caption).size(), '-'), 20);
  }
  sizing_lines::put(a);
  if (cols.front().second) sizing_lines::put(b);
  sizing_lines::put(c);
}

// One row under dc_columns_heading, with the values of v at the given positions. The unit label is
// taken from the first position, so at least one position is required.
std::string dc_line(const std::string& s, const Real* v, std::initializer_list<int> positions) {
  std::string line = "    " + fmt::A(s, 22) + unit(17, v[*positions.begin()]);
  for (int k : positions) line += " " + value_text(17, v[k]);
  return line;
}

// Fills the missing downcomer values into s and prints them in one of three layouts: a list for a
// lattice, a list for one pass, or one or two column blocks for more passes. r and i are needed
// beside s to tell what the input gave from what was filled in here.
void downcomer_dimensions(TrtwrtSection& s, const Read& r, Int i) {
  sizing_lines::reserve(s.np >= 3 ? 16 : 9, 0);
  if (s.type == kCustom && !s.lattice) return;
  sizing_lines::blank();
  sizing_lines::put("    DOWNCOMER DIMENSIONS");
  sizing_lines::put("    --------------------");
  // A lattice prints what it was given, without defaults, and leaves before the pass-based tables
  // and edge types, which do not apply to it. The exit area ratio has no unit, so it bypasses the
  // conversion.
  if (s.lattice) {
    sizing_lines::put(sizing_lines::qty_line("WEIR HEIGHT", 17, s.weir[0]));
    sizing_lines::put(sizing_lines::qty_line("DOWNCOMER HEIGHT", 17, s.lattice_dim[4]));
    sizing_lines::put(sizing_lines::qty_line("DOWNCOMER WIDTH", 17, s.lattice_dim[0]));
    sizing_lines::put(sizing_lines::qty_line("DOWNCOMER END GAP", 17, s.lattice_dim[1]));
    sizing_lines::put(sizing_lines::qty_line("DOWNCOMER SPACING", 17, s.lattice_dim[2]));
    sizing_lines::put("    LIQUID EXIT AREA/DC AREA" + fmt::X(27) + fmt::G(s.lattice_dim[3], 12, 5));
    return;
  }
  // The fourth weir follows the third, and this has to come before default_weirs. With a third
  // weir of 3 and no fourth, the fourth becomes 3; in the other order it would already hold the
  // general default.
  if (!dms::given(s.weir[3])) s.weir[3] = s.weir[2];
  s.clear[3] = s.clear[2];
  s.height[3] = s.height[2];
  default_weirs(s);
  // The order follows the arguments: the clearance call is handed the weirs, which default_weirs
  // has just completed, and the bottom width call is handed the top widths, so the top width call
  // goes before it.
  TPSR_DC_CLEARANCE_DEF(&s.np, s.clear, s.weir);
  TPSR_TOPDCWIDTH_DEF(&s.np, s.top, &s.diam);
  TPSR_BOTTOMDCWIDTH_DEF(&s.np, s.bottom, s.top);
  // Bottom width and height rows are shown if the section's lists hold at least one value. The
  // test reads the lists because s.bottom has already been through the default call above and no
  // longer shows what was entered.
  bool bottoms = false, heights = false;
  for (int k = 0; k < 3; ++k) {
    bottoms = bottoms || dms::given(r.rl(633 + k, i));
    heights = heights || dms::given(r.rl(636 + k, i));
  }
  struct Row {
    const char* text;
    const Real* v;
    bool pair;  // both columns of the second block (else its first alone)
    bool shown;
  };
  const Row rows[5] = {{"WEIR HEIGHT", s.weir, true, true},
                       {"DC CLEARANCE", s.clear, true, true},
                       {"TOP DC WIDTH", s.top, false, true},
                       {"BOTTOM DC WIDTH", s.bottom, false, bottoms},
                       {"DC HEIGHT ABOVE SLOPE", s.height, true, heights}};
  if (s.np == 1) {
    for (const Row& w : rows)
      if (w.shown) sizing_lines::put(sizing_lines::qty_line(w.text, 17, w.v[0]));
  } else {
    // Two and four passes have a side and a centre downcomer; three passes have no centre one, so
    // their first block has a single column.
    const bool two_first = s.np != 3;
    dc_columns_heading(two_first ? std::vector<std::pair<const char*, const char*>>{{"SIDE", nullptr}, {"CENTER", nullptr}}
                                 : std::vector<std::pair<const char*, const char*>>{{"SIDE", nullptr}},
                       false);
    for (const Row& w : rows)
      if (w.shown) sizing_lines::put(two_first ? dc_line(w.text, w.v, {0, 1}) : dc_line(w.text, w.v, {0}));
    if (s.np >= 3) {
      const bool three = s.np == 3;
      dc_columns_heading(three ? std::vector<std::pair<const char*, const char*>>{{"OFF-CENTER", "(NEAR CENTER)"},
                                                                                   {"OFF-CENTER", "(NEAR WALL)"}}
                               : std::vector<std::pair<const char*, const char*>>{{"OFF-CENTER", "(NEAR WALL)"},
                                                                                   {"OFF-CENTER", "(NEAR CENTER)"}},
                         true);
      // First position of the second block: three passes print positions 1 and 2, four passes 2
      // and 3. That is also why the near-centre and near-wall headings above swap places. Rows
      // with pair unset print the first of the two alone.
      const int a = three ? 1 : 2;
      for (const Row& w : rows)
        if (w.shown) sizing_lines::put(w.pair ? dc_line(w.text, w.v, {a, a + 1}) : dc_line(w.text, w.v, {a}));
    }
  }
  // Downcomer edge types: those given, the rest MISSING.
  const Int n = r.count(650, i);
  if (n > 0) {
    // panels() repeats the last value, which would be wrong for edges, so only the first n are
    // copied. On a two-pass tray with the single value 2 the line reads RADIUS and MISSING, not
    // RADIUS twice.
    const std::array<Int, 4> given = r.panels(650, i);
    Int edges[4] = {kEdgeMissing, kEdgeMissing, kEdgeMissing, kEdgeMissing};
    for (Int k = 0; k < n; ++k) edges[k] = given[k];
    if (s.np == 1)
      sizing_lines::put(sizing_lines::label("DC EDGE TYPE") + fmt::X(19) +
                        fmt::A(sizing_lines::row(kEdges, 3, edges[0]), 8));
    else
      sizing_lines::put("    " + fmt::A("DC EDGE TYPE", 22) + fmt::X(18) +
                        fmt::A(sizing_lines::row(kEdges, 3, edges[0]), 8) + fmt::X(13) +
                        fmt::A(sizing_lines::row(kEdges, 3, edges[1]), 8));
  }
}

// ---- Rate-based specifications -----------------------------------------------------------------

// The rate-based companion of a section: the first entry keyed by its number (0: none).
Int rate_based_entry(const Read& r, Int number) {
  // A block too short for this word gives 0, and the loop then finds nothing.
  const Int nr = r.word(1800);
  if (!dms::given(nr)) return 0;
  for (Int j = 1; j <= nr; ++j)
    if (r.il(1746, j) == number) return j;
  return 0;
}

// Stages of the section with a positive hold-up specification at the position word w of VT_VTIDX1.
Int holdup_stages(const Read& r, const TrtwrtSection& s, int w) {
  // The specification is stored per stage, stage k at base + k - 1, so a base of 300 puts stage 5
  // at position 304. Positions outside REALV and missing values do not count. A result of 0 makes
  // the caller leave the phase's hold-up lines out.
  const Int base = VT_VTIDX1.i(w);
  Int n = 0;
  if (base < 1) return 0;
  for (Int k = s.first; k <= s.last; ++k) {
    const Int p = base + k - 1;
    if (p >= 1 && p <= r.lrealv && dms::given(r.realv[p - 1]) && r.realv[p - 1] > 0.0) ++n;
  }
  return n;
}

// Prints the number of film points and their distances. The word wpair leads to (count, position)
// pairs, the position pointing into REALV.
void film_points(const Read& r, Int j, const char* text, int wn, int wpair) {
  const Int n = r.il(wn, j);
  if (!dms::given(n) || n <= 0) return;
  sizing_lines::put(sizing_lines::int_line(text, n));
  const Int given_n = r.il(wpair, 2 * j - 1), pos = r.il(wpair, 2 * j);
  // Given points are used when their count equals n and the whole list lies inside REALV;
  // otherwise the whole set is printed as evenly spaced defaults, never a mix of both.
  const bool listed = given_n == n && pos >= 1 && pos + n - 1 <= r.lrealv;
  for (Int k = 1; k <= n; ++k) {
    const std::string head = fmt::X(6) + "POINT " + fmt::I(k, 2) + " FROM INTERFACE";
    if (listed)
      sizing_lines::put(head + fmt::X(24) + value_text(0, r.realv[pos + k - 2]));
    else
      sizing_lines::put(head + fmt::X(7) + "(DEFAULT)" + fmt::X(8) +
                        value_text(0, static_cast<Real>(k) / static_cast<Real>(n + 1)));
  }
}

// Hold-up can be given in one of three forms, each with its own list and unit code in the same
// order. The first form found is printed and the others are ignored; the scale factor is printed
// whether or not a form was found. Nothing appears when no stage has a hold-up specification.
void holdup_lines(const Read& r, Int j, Int stages, const char* text, const int lists[3], int wscale,
                  const char* scale_text) {
  if (stages <= 0) return;
  const Int codes[3] = {27, 18, 51};
  for (int k = 0; k < 3; ++k)
    if (dms::given(r.rl(lists[k], j))) {
      sizing_lines::put(sizing_lines::qty_line(text, codes[k], r.rl(lists[k], j)));
      break;
    }
  if (dms::given(r.rl(wscale, j))) sizing_lines::put(sizing_lines::ratio_line(scale_text, r.rl(wscale, j)));
}

void rate_based_specifications(const Read& r, const TrtwrtSection& s, Int j) {
  // Local copies, because VT_TRCORRDEF takes pointers and may change the codes. The lines and
  // tests below use the copies, so they must come after the call, and the block keeps its input.
  Int type = s.type, mt = r.il(1752, j), ht = r.il(1753, j), ia = r.il(1754, j), ho = r.il(1755, j);
  VT_TRCORRDEF(&type, &mt, &ht, &ia, &ho);
  const Int flag = r.il(1747, j);
  // The section has an entry but rate-based calculation is off or not given, so no heading is
  // printed.
  if (!dms::given(flag) || flag == 0) return;
  sizing_lines::reserve(24, 0);
  sizing_lines::blank();
  sizing_lines::put("    RATE-BASED SPECIFICATIONS");
  sizing_lines::put("    -------------------------");
  sizing_lines::put(sizing_lines::key_line("FLOW MODEL", fmt::A(sizing_lines::named(kFlowModels, r.il(1777, j)), 12)));
  sizing_lines::put(sizing_lines::ratio_line("INTERFACIAL AREA FACTOR", r.rl(1756, j)));
  if (mt == 2 || mt == 91 || mt == 92)
    sizing_lines::put(sizing_lines::ratio_line("AVERAGE FLOW PATH FACTOR", r.rl(1778, j)));
  sizing_lines::put(sizing_lines::key_line("LIQUID FILM RESISTANCE", fmt::A(named(kFilms, r.il(1748, j)), 8)));
  sizing_lines::put(sizing_lines::key_line("VAPOR FILM RESISTANCE", fmt::A(named(kFilms, r.il(1749, j)), 8)));
  sizing_lines::put(sizing_lines::key_line("LIQUID FILM CORRECTION", r.il(1750, j) == 0 ? "NO" : "YES"));
  sizing_lines::put(sizing_lines::key_line("VAPOR FILM CORRECTION", r.il(1751, j) == 0 ? "NO" : "YES"));
  // Drops the whole line when the name is empty, so a code without a name leaves no label standing
  // alone. The gaps passed in make the names start in the same column: 25 + 33 and 28 + 30 both
  // come to 58.
  auto named_line = [](const char* text, int gap, const std::string& name) {
    if (!name.empty()) sizing_lines::put("    " + std::string(text) + fmt::X(gap) + name);
  };
  named_line("MASS TRANSFER CORRELATION", 33, named(kMassTransfer, mt));
  named_line("HEAT TRANSFER CORRELATION", 33, named(kHeatTransfer, ht));
  if (ia == 1 || ia == 2 || ia == 99) named_line("INTERFACIAL AREA CORRELATION", 30, named(kArea, ia));
  // One generalized correlation is enough to print the number, which all three share.
  if (mt == 99 || ht == 99 || ia == 99)
    sizing_lines::put(sizing_lines::int_line("GENERALIZED CORRELATION NUMBER", r.il(1780, j)));
  if (ia == 100) named_line("INTERFACIAL AREA CORRELATION", 30, "USER");
  const Int nl = holdup_stages(r, s, 31), nv = holdup_stages(r, s, 32);
  const int liquid[3] = {1758, 1760, 1762}, vapour[3] = {1757, 1759, 1761};
  auto none = [&](const int* w) { return !dms::given(r.rl(w[0], j)) && !dms::given(r.rl(w[1], j)) && !dms::given(r.rl(w[2], j)); };
  // The correlation is named when it matters: some phase has stages with a hold-up specification
  // and none of the three given forms. If both phases have a value of their own, the line is left
  // out.
  if ((nl > 0 && none(liquid)) || (nv > 0 && none(vapour)))
    named_line("HOLDUP CORRELATION", 33, named(kHoldup, ho));
  holdup_lines(r, j, nl, "LIQUID HOLDUP", liquid, 1765, "LIQUID HOLDUP SCALE FACTOR");
  const Real tres = r.rl(1779, j);
  if (dms::given(tres) && tres > 0.0) sizing_lines::put(sizing_lines::qty_line("LIQUID RESIDENCE TIME", 24, tres));
  holdup_lines(r, j, nv, "VAPOR HOLDUP", vapour, 1764, "VAPOR HOLDUP SCALE FACTOR");
  film_points(r, j, "LIQUID FILM DISCRET. POINTS", 1766, 1767);
  film_points(r, j, "VAPOR FILM DISCRET. POINTS", 1768, 1769);
  if (mt == 23 || ia == 2 || ho == 2) {
    const Real pitch = r.rl(1772, j);
    // Pitch derived from hole diameter and open area fraction when it is not given: a diameter of
    // 5 and a fraction of 0.09 give 0.951 * 5 / 0.3 = 15.85. The test for a positive fraction
    // guards the root and the division; without both inputs the pitch stays missing.
    const Real fallback = s.open > 0.0 && dms::given(s.open) && dms::given(s.holed) ? 0.951 * s.holed / std::sqrt(s.open)
                                                                                : rmiss();
    sizing_lines::put(sizing_lines::qty_line("HOLE PITCH", 17, dms::given(pitch) ? pitch : fallback));
  }
  const Int base = r.il(1770, j);
  if (dms::given(base)) {
    sizing_lines::put("    DESIGN MODE (COLUMN DIAMETER)" + fmt::X(28) + "YES");
    sizing_lines::put("    BASE STAGE" + fmt::X(50) + fmt::I(base, 3));
    sizing_lines::put("    BASE FLOOD" + fmt::X(39) + value_text(0, r.rl(1771, j)));
  }
}

// ---- Rating results ----------------------------------------------------------------------------

// The stage and the panel or downcomer of a maximum from its stage code.
struct Where {
  Int stage;
  std::string panel, downcomer;
};
// The code carries the stage and, by its sign and by an offset of nstg, the panel. With nstg = 20
// on a four-pass tray, 5 is stage 5 in panel A, -5 panel B, 25 panel C and -25 panel D. Three
// passes have no fourth panel, so a negative code is plain stage and panel B. One pass returns the
// code unchanged.
Where decode(Int v, Int np, Int nstg) {
  if (np <= 1) return {v, "(PANEL A)", "(SIDE)"};
  if (np == 2) return v > 0 ? Where{v, "(PANEL A)", "(SIDE)"} : Where{-v, "(PANEL B)", "(CENTER)"};
  if (v > 0) return v <= nstg ? Where{v, "(PANEL A)", "(SIDE)"} : Where{v - nstg, "(PANEL C)", "(OFF-CENTER)"};
  const Int a = -v;
  if (np == 3) return {a, "(PANEL B)", "(OFF-CENTER)"};
  return a <= nstg ? Where{a, "(PANEL B)", "(CENTER)"} : Where{a - nstg, "(PANEL D)", "(OFF-CENTER)"};
}

// A STAGE-MAX line: the stage after 29 blanks, or after 26 with its position text.
std::string stage_max(const std::string& text, Int stage, const std::string& where = "") {
  // Texts of 30 characters or more skip label(). STAGE-MAX DC BACKUP/TRAY SPACE has exactly 30, as
  // does the form with (TSPC+WHT).
  return (text.size() >= 30 ? "    " + text : sizing_lines::label(text)) +
         (where.empty() ? fmt::X(29) + fmt::I(stage, 3) : fmt::X(26) + fmt::I(stage, 3) + " " + where);
}

struct Results {
  // Stage codes of the largest flooding, backup, downcomer velocity and weir load. They are not
  // plain stage numbers when there is more than one pass and must go through decode().
  Int jf, jb, jv, jw;
  Real flood, dp, backup, ratio, dcvel, dcratio, weir, approach;
  Int approach_stage;
};

Results trtwrt_results(const Read& r, Int i) {
  Results x{};
  x.jf = r.il(intv::TR_FLOOD_STAGE, i), x.jb = r.il(intv::TR_BACKUP_STAGE, i), x.jv = r.il(intv::TR_DC_STAGE, i),
  x.jw = r.il(intv::TR_WEIR_STAGE, i);
  x.flood = r.rl(intv::TR_MAX_FLOOD, i), x.dp = r.rl(intv::TR_DROP, i), x.backup = r.rl(intv::TR_MAX_BACKUP, i),
  x.ratio = r.rl(intv::TR_BACKUP_RATIO, i);
  x.dcvel = r.rl(intv::TR_MAX_DC_VELOCITY, i), x.dcratio = r.rl(intv::TR_MAX_DC_RATIO, i),
  x.weir = r.rl(intv::TR_MAX_WEIR_LOAD, i);
  // The system-limit lists hold section i one place past their position.
  const Int p = r.word(2113), q = r.word(2114);
  // With the list at position 500, section 1 is at position 501, which is realv[500]. The bound is
  // therefore p + i, not p + i - 1.
  x.approach = p >= 1 && p + i <= r.lrealv ? r.realv[p + i - 1] : rmiss();
  const Real st = q >= 1 && q + i <= r.lrealv ? r.realv[q + i - 1] : rmiss();
  // The stage is stored as a real. The missing marker is exchanged for the integer one instead of
  // being cast, so that dms::given still recognises it.
  x.approach_stage = dms::given(st) ? static_cast<Int>(st) : imiss();
  return x;
}

void rating_results(const TrtwrtSection& s, const Results& x, Int nstg, const std::string& backup_text) {
  sizing_lines::reserve(s.rating_type <= 2 ? 15 : 16, 0);
  sizing_lines::blank(2);
  sizing_lines::put(fmt::X(22) + "***** RATING RESULTS *****");
  sizing_lines::blank();
  sizing_lines::put(sizing_lines::qty_line("DIAMETER", 17, s.rated_diam));
  // A lattice is reported like a one-pass tray whatever its pass count; at() then hands decode() a
  // pass count of 1 and the lines carry no panel or downcomer name.
  const bool one = s.lattice || s.np == 1;
  const bool custom = !s.lattice && s.type == kCustom;
  auto at = [&](Int code, bool panel) {
    const Where w = decode(code, one ? 1 : s.np, nstg);
    return std::make_pair(w.stage, one ? std::string() : (panel ? w.panel : w.downcomer));
  };
  auto max_line = [&](const std::string& text, Int code, bool panel) {
    const auto [stage, where] = at(code, panel);
    sizing_lines::put(stage_max(text, stage, where));
  };
  max_line("STAGE-MAX FLOODING FACTOR", x.jf, true);
  sizing_lines::put(sizing_lines::ratio_line("FLOODING FACTOR", x.flood));
  // A one-pass custom tray of kind 0 reports no backup, downcomer velocity or weir load, just
  // flooding, pressure drop and the approach to the system limit.
  const bool stop = custom && s.np == 1 && s.kind == 0;
  if (!stop) {
    max_line("STAGE-MAX DC BACKUP/" + backup_text, x.jb, false);
    sizing_lines::put(sizing_lines::qty_line("DC BACKUP", 17, x.backup));
    sizing_lines::put("    DC BACKUP/" + backup_text + fmt::X(29) + value_text(0, x.ratio));
    // Cap, sieve and lattice trays show the velocity alone; the other types also show its ratio to
    // the design velocity. The test uses rating_type, so a custom deck rated as a sieve tray takes
    // the first form.
    if (s.rating_type <= 2 || s.lattice) {
      if (one)
        sizing_lines::put(sizing_lines::int_line("STAGE-MAX DC VELOCITY", at(x.jv, false).first));
      else
        max_line("STAGE-MAX DC VELOCITY", x.jv, false);
      sizing_lines::put(sizing_lines::qty_line("DC VELOCITY", 25, x.dcvel));
    } else {
      if (one)
        sizing_lines::put(sizing_lines::int_line("STAGE-MAX DC VEL/DESIGN VEL", at(x.jv, false).first));
      else
        max_line("STAGE-MAX DC VEL/DESIGN VEL", x.jv, false);
      sizing_lines::put(sizing_lines::qty_line("DC VELOCITY", 25, x.dcvel));
      sizing_lines::put(sizing_lines::ratio_line("DC VELOCITY/DC DESIGN VELOCITY", x.dcratio));
    }
    if (s.lattice)
      sizing_lines::put(stage_max("STAGE-MAX WEIRLOADING", at(x.jw, true).first));
    else if (s.np > 1)
      max_line("STAGE-MAX WEIRLOADING", x.jw, true);
    else if (!custom)
      sizing_lines::put(sizing_lines::label("STAGE-MAX WEIRLOADING") + fmt::X(26) + fmt::I(x.jw, 3) + " (PANEL A)");
    else if (s.kind == 1)
      sizing_lines::put(stage_max("STAGE-MAX WEIRLOADING", x.jw));
    sizing_lines::put(sizing_lines::qty_line("WEIR LOADING", 84, x.weir));
  }
  sizing_lines::put(sizing_lines::qty_line("SECTION PRESSURE DROP", 75, x.dp));
  sizing_lines::put(sizing_lines::ratio_line("MAX APPROACH TO SYSTEM LIMIT", x.approach));
  if (dms::given(x.approach_stage)) sizing_lines::put(stage_max("STAGE-MAX SYSTEM LIMIT", x.approach_stage));
}

// ---- Stage tables ------------------------------------------------------------------------------

void stage_tables(const Read& r, const TrtwrtSection& s, Int i, Int nstg, Real* const* w) {
  // The pages need a real stage range inside the column. The work arrays are indexed by stage up
  // to last, so last > nstg would also write past a length of nstg.
  const Int first = s.first, last = s.last, n = last - first + 1;
  if (n < 1 || first < 1 || last > nstg) return;
  // Results are kept in blocks of nstg stages, one block a section: with nstg = 20, section 2 and
  // first stage 5 the run starts at element 25.
  const Int k = nstg * (i - 1) + first;
  Word labels[12]{};
  // Converted: velocity, length and pressure drop of each panel group, into W7 to W18.
  const int panels[4] = {intv::TR_PANEL_A, intv::TR_PANEL_B, intv::TR_PANEL_C, intv::TR_PANEL_D};
  const int converted[3] = {intv::PANEL_DC_VELOCITY, intv::PANEL_BACKUP, intv::PANEL_DROP};
  const Int codes[3] = {25, 17, 75};
  for (int g = 0; g < 4; ++g)
    for (int c = 0; c < 3; ++c) {
      // Written from index first - 1, so a stage keeps its own place in the work array, matching
      // the raw lists below, which start at stage 1.
      Real* out = w[3 * g + c] + (first - 1);
      const Real* in = r.slice(panels[g] + converted[c], k, n);
      // A panel the block holds no results for is filled with the missing marker, so old contents
      // of the work array are not printed.
      if (in == nullptr) {
        std::fill(out, out + n, rmiss());
        continue;
      }
      Int code = codes[c];
      // Labels take four words for each of the three quantities. The four panel groups write the
      // same places, which works because a quantity has the same unit code in each group.
      ZREP_VCONV1(&code, &n, in, out, labels + 4 * c);
    }
  // The raw lists of each group from the section's first stage of its block.
  const int raw[3] = {intv::PANEL_FLOOD, intv::PANEL_BACKUP_RATIO, intv::PANEL_FROUDE};
  const Real* lists[12];
  // Unlike the converted values, these point straight into REALV and may be null when the list is
  // absent. Entry 3g + c is group g, quantity c, the same numbering as w.
  for (int g = 0; g < 4; ++g)
    for (int c = 0; c < 3; ++c) lists[3 * g + c] = r.slice(panels[g] + raw[c], nstg * (i - 1) + 1, nstg);
  Int np = s.np, type = s.type;
  const bool custom = !s.lattice && s.type == kCustom;
  // Lattices and custom decks of kind 1 get a one-pass table under their rating type; other custom
  // decks have no stage table.
  if (s.lattice || (custom && s.kind == 1)) np = 1, type = s.rating_type;
  else if (custom) return;
  const Int detail = s.entry > 0 ? 1 : 0;
  Int nn = n, ns = nstg, a = first, b = last;
  DU_TRTPRFI(&nn, &ns, &np, &a, &b, &type, lists[0], w[0], lists[1], w[1], lists[2], w[2], lists[3], w[3], lists[4],
             w[4], lists[5], w[5], lists[6], w[6], lists[7], w[7], lists[8], w[8], lists[9], w[9], lists[10], w[10],
             lists[11], w[11], labels, &detail);
  if (s.entry > 0) {
    const Int unit = DMS_FLES.i(dmsw::REPORT_UNIT);
    // These four lists run over the stages of the whole column, not in blocks per section, so they
    // start at element 1. They are passed in the order 2498, 2500, 2501, 2499.
    DU_TRTPRF2(&ns, &a, &b, &unit, r.slice(2498, 1, ns), r.slice(2500, 1, ns), r.slice(2501, 1, ns), r.slice(2499, 1, ns));
  }
}

// ---- Warnings ----------------------------------------------------------------------------------

void warn(Int number, const std::vector<std::string>& lines) {
  const Name8 who = name8("TRTWRT");
  const Int level = 4, zero = 0, two = 2;
  // The check comes first: a result of 0 means the message is not to be printed, and then the
  // message lines are left untouched.
  if (DMS_IRRCHK(who.w, &level, &number, &DMS_GLOBAL.i(dmsw::GLEVEL), &DMS_GLOBAL.i(dmsw::IMISS), &zero, &zero, &two) ==
      0)
    return;
  int k = 1;
  // Message lines are numbered from one, and their count is passed to DMS_ERRPRT, so they must be
  // set before that call.
  for (const std::string& l : lines) set_errout(k++, l);
  const Int n = static_cast<Int>(lines.size());
  DMS_ERRPRT(&n);
}

// Block and option stay the same for the whole report; section is set again for each rating
// section before warnings() is called.
struct Names {
  std::string block, option, section;  // section: the tray-detail entry's name
  bool detailed;                       // the block has tray-detail entries
};

// A load above 80 %: one line naming the section by number, or two naming its tray-detail entry.
std::vector<std::string> over_80(const Names& nm, Real fraction, const std::string& what, Int number) {
  // The load is a fraction and is shown as a percentage: 0.853 prints as 85.30%.
  const std::string pct = fmt::X(6) + fmt::F(100.0 * fraction, 8, 2) + "%" + fmt::X(2);
  if (nm.detailed)
    return {pct + what + nm.block + ", OPTION " + nm.option + ",", fmt::X(6) + "SECTION " + nm.section + " EXCEEDS 80%."};
  return {pct + what + nm.block + ", SECTION " + fmt::I(number, 3) + " EXCEEDS 80%."};
}

void warnings(const Results& x, const Names& nm, Int number) {
  // The limit is 0.801, a little above the 80% in the text, so a load of 0.8005 gives no message.
  // dms::given stands first so that the missing marker is not judged as a load.
  if (dms::given(x.flood) && x.flood > 0.801) warn(8172, over_80(nm, x.flood, "JET FLOOD IN COLUMN ", number));
  if (dms::given(x.ratio) && x.ratio > 0.801) warn(6213, over_80(nm, x.ratio, "DC BACKUP IN COLUMN ", number));
  // An extra hint on top of the flood warning above: a tray at or over 100% flood whose downcomers
  // are less than 75% backed up could trade downcomer width for active area.
  if (dms::given(x.flood) && x.flood >= 1.0 && dms::given(x.ratio) && x.ratio < 0.75) {
    const std::string first = nm.detailed ? "SECTION " + nm.section + " IN COLUMN " + nm.block + " OPTION " + nm.option
                                          : "SECTION " + fmt::I(number, 3) + " IN COLUMN " + nm.block;
    warn(8168, {fmt::X(6) + first, fmt::X(6) + "IS ABOVE 100% JET FLOOD. HOWEVER, THE DOWNCOMERS",
                fmt::X(6) + "HAVE SPARE CAPACITY. TRY DECREASING DOWNCOMER WIDTHS."});
  }
  if (dms::given(x.approach) && x.approach > 0.801)
    warn(1026, over_80(nm, x.approach, nm.detailed ? "OF SYSTEM LIMIT IN " : "OF SYSTEM LIMIT IN COLUMN ", number));
}

// A name is stored as two consecutive integers holding packed characters. If they are not both
// inside INTV the result is eight blanks, so the texts built from it still work.
std::string two_words(const Read& r, Int at) {
  if (at < 1 || at + 1 > r.lintv) return std::string(8, ' ');
  Word w[2];
  w[0].i = r.intv[at - 1];
  w[1].i = r.intv[at];
  return unpack_words(w, 2);
}

}  // namespace

void TRTWRT(const Int* blkptr, Int& nstg, Int& lintv, Int& lrealv, Int* intv, Real* realv, Real* w7, Real* w8,
            Real* w9, Real* w10, Real* w11, Real* w12, Real* w13, Real* w14, Real* w15, Real* w16, Real* w17,
            Real* w18) {
  const Read r{intv, lintv, realv, lrealv};
  const Int nsec = r.word(659);
  if (!dms::given(nsec) || nsec <= 0) return;
  // Both branches leave room for the same heading; the second asks for 19 lines instead of 17
  // because it puts two more blank lines first.
  if (sizing_lines::half_used()) {
    sizing_lines::reserve(17, 1);
  } else {
    sizing_lines::reserve(19, 0);
    sizing_lines::blank(2);
  }
  sizing_lines::blank(2);
  sizing_lines::put(fmt::X(17) + "************************************ ");
  sizing_lines::put(fmt::X(17) + "***** TRAY RATING CALCULATIONS ***** ");
  sizing_lines::put(fmt::X(17) + "************************************ ");
  Real* const work[12] = {w7, w8, w9, w10, w11, w12, w13, w14, w15, w16, w17, w18};
  Names nm;
  nm.block = sizing_lines::block_name(blkptr);
  nm.option = two_words(r, 1264);
  nm.detailed = dms::given(r.word(984)) && r.word(984) > 0;
  for (Int i = 1; i <= nsec; ++i) {
    // A fresh copy for each section, since the printing steps below write defaults into it and
    // these must not reach the next section.
    TrtwrtSection s = load(r, i);
    const Int j = rate_based_entry(r, s.number);
    if (i >= 2) {
      sizing_lines::reserve(13, 0);
      sizing_lines::put(" ");
    }
    sizing_lines::section_box(s.number);
    sizing_lines::put(sizing_lines::int_line("STARTING STAGE NUMBER", s.first));
    sizing_lines::put(sizing_lines::int_line("ENDING STAGE NUMBER", s.last));
    // Valve and custom trays without a method are rated by the Glitsch method.
    const bool glitsch = (s.type == 3 || s.type == 5 || s.type == kCustom) && !dms::given(s.method);
    sizing_lines::put(
        sizing_lines::key_line("FLOODING CALCULATION METHOD",
                               fmt::A(sizing_lines::row(KEYFLD, 11, glitsch ? 8 : s.method), 8)));
    sizing_lines::put(sizing_lines::ratio_line("PEAK CAPACITY FACTOR", s.peak));
    sizing_lines::put(sizing_lines::ratio_line("SYSTEM FOAMING FACTOR", s.foam));
    sizing_lines::put(sizing_lines::ratio_line("OVERALL TRAY EFFICIENCY", s.efficiency));
    tray_specifications(s);
    // Must stay ahead of downcomer_dimensions, which uses the cap diameter set here.
    if (s.type != kCustom) tray_layout(s);
    downcomer_dimensions(s, r, i);
    if (j > 0) rate_based_specifications(r, s, j);
    const Results x = trtwrt_results(r, i);
    rating_results(s, x, nstg, s.entry > 0 ? "(TSPC+WHT)" : "TRAY SPACE");
    stage_tables(r, s, i, nstg, work);
    // Names take two words an entry, so entry 3 starts 4 words after the first. It is set before
    // warnings(), which uses it when the block has tray-detail entries.
    nm.section = s.entry > 0 ? two_words(r, r.word(985) + 2 * (s.entry - 1)) : std::string(8, ' ');
    warnings(x, nm, s.number);
  }
  // Printed once, after the last section, since it covers the block and not a single section.
  tray_correlation_summary(intv, lintv, realv);
}

// Same report under a second name and a longer argument list; the arguments are passed on
// unchanged and the last one is not read.
void TSRRAT(const Int* blkptr, Int& nstg, Int& lintv, Int& lrealv, Int* intv, Real* realv, Real* w7, Real* w8,
            Real* w9, Real* w10, Real* w11, Real* w12, Real* w13, Real* w14, Real* w15, Real* w16, Real* w17,
            Real* w18, Word* /*wk1*/) {
  TRTWRT(blkptr, nstg, lintv, lrealv, intv, realv, w7, w8, w9, w10, w11, w12, w13, w14, w15, w16, w17, w18);
}

}  // namespace kdx
