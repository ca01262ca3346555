/*
 * Prints stage tables for tray and packed sections as fixed-width text lines. Each table first
 * reserves its lines with the report library, then writes a banner, titles, a unit row and one row
 * a stage. The profile routines print numbers as they receive them and only attach labels, whereas
 * the two routines built on stage_table convert each value as they print it. In both, a real
 * missing marker becomes a blank cell, so the columns stay aligned.
 */
#include "engine/du/sizprf.h"

#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"

namespace {

using kdx::Int;
using kdx::Real;

void write(const std::string& line) { kdx::rt::write(DMS_FLES.i(kdx::dmsw::REPORT_UNIT), line); }
// Called ahead of a table's first line with its rows plus heading lines, so the report library has
// the length beforehand.
void reserve(Int lines) {
  const Int zero = 0, three = 3;
  ZREP_RPTHDR(&lines, &zero, &three, &DMS_RPTGLB.i(2));
}
// The marker is matched exactly, so it has to arrive here unconverted; its 14 blanks take the
// width of a number.
std::string value(Real v) {
  if (v == DMS_RGLOB.r(kdx::dmsw::RMISS)) return kdx::fmt::A("", 14);
  return kdx::fmt::G(v, 14, 5);
}
// Converts a dummy 1.0 under code 1 just to obtain the unit label; the converted number is
// dropped.
std::string area_label() {
  Real one = 1.0, out = 0.0;
  kdx::Word label[4]{};
  const Int code = 1;
  ZREP_VCONV1(&code, &code, &one, &out, label);
  return kdx::rtrim(kdx::unpack_words(label, 2));
}

}  // namespace

// The rows take w1, w4, w3, w2 in that order to match the titles. Only the diameter's label comes
// from the caller; the three areas share area_label.
extern "C" void DU_TSZPRF(const Int* /*mode*/, const Int* n, const Int* /*nstg*/, const Int* /*npass*/, const Int* first,
                          const Int* last, const Real* w1, const Real* w2, const Real* w3, const Real* w4,
                          const kdx::Word* label) {
  reserve(*n + 6);
  write("");
  write("    ******* SIZING PROFILES *******");
  write("");
  write("    STAGE      DIAMETER    TOTAL AREA   ACTIVE AREA      DC AREA");
  write("             " + kdx::fmt::A(kdx::rtrim(kdx::unpack_words(label, 2)), 14) +
        kdx::fmt::A(area_label(), 14) + kdx::fmt::A(area_label(), 14) + kdx::fmt::A(area_label(), 14));
  for (Int j = *first; j <= *last; ++j)
    write("    " + kdx::fmt::I(j, 5) + value(w1[j - 1]) + value(w4[j - 1]) + value(w3[j - 1]) + value(w2[j - 1]));
}

// The lists are read at j - 1 with j the stage number, so a section that begins at stage 5 starts
// at element 4 of each one, not at its front.
extern "C" void DU_PCKPRF(const Int* /*mode*/, const Int* nst, const Int* /*nstg*/, const Int* first, const Int* last,
                          const Real* block, const Real* v1, const Real* v2, const Real* v3, const Real* v4,
                          const Real* v5, const kdx::Word* labels, const Int* /*type*/, const Real* /*height*/) {
  reserve(*nst + 6);
  // Labels lie four words apart: lab(2) starts at word 8 of the array, counting from 0.
  auto lab = [&](int k) { return kdx::fmt::A(kdx::rtrim(kdx::unpack_words(labels + 4 * k, 4)), 14); };
  write("");
  write("    ******* PACKING PROFILES *******");
  write("");
  write("    STAGE     FRACTION     PRESSURE       PACKED     PRESSURE DROP    LIQUID      LIQUID");
  write("              OF FLOOD     DROP          HEIGHT      PER HEIGHT     HOLDUP      VELOCITY");
  // The blank cell stands over the flooding fraction, which has no unit label; the five labels
  // follow in the order of v1 to v5.
  write("             " + kdx::fmt::A("", 14) + lab(0) + lab(1) + lab(2) + lab(3) + lab(4));
  for (Int j = *first; j <= *last; ++j)
    write("    " + kdx::fmt::I(j, 5) + value(block[j - 1]) + value(v1[j - 1]) + value(v2[j - 1]) +
          value(v3[j - 1]) + value(v4[j - 1]) + value(v5[j - 1]));
}

// A null or out-of-range pass count falls back to one pass, which keeps the index np - 1 inside
// the four sketches; a null unit falls back to the report unit.
extern "C" void DU_TRAYDR(const Int* unit, const Int* npass) {
  const Int np = (npass && *npass >= 1 && *npass <= 4) ? *npass : 1;
  // Downcomers as bars, panels as arrows of the liquid's way across them. A three-pass tray is
  // drawn whole: A to its side downcomer, B and C into the off-centre one between them.
  static const char* const kSketch[4] = {"|==A==>|", "|==A==>|<==B==|", "|<==A==|==B==>|<==C==|",
                                         "|==A==>|<==B==|==C==>|<==D==|"};
  kdx::rt::write(unit ? *unit : DMS_FLES.i(kdx::dmsw::REPORT_UNIT),
                 "    FLOW PATH" + std::string(47, ' ') + kSketch[np - 1]);
}

// Writes one complete table per panel. The lists come in threes: panel B (p = 1) takes r4 to r6
// and w4 to w6.
extern "C" void DU_TRTPRFI(const Int* /*n*/, const Int* nstg, const Int* npass, const Int* first, const Int* last,
                           const Int* /*type*/, const Real* r1, const Real* w1, const Real* r2, const Real* w2,
                           const Real* r3, const Real* w3, const Real* r4, const Real* w4, const Real* r5,
                           const Real* w5, const Real* r6, const Real* w6, const Real* r7, const Real* w7,
                           const Real* r8, const Real* w8, const Real* r9, const Real* w9, const Real* r10,
                           const Real* w10, const Real* r11, const Real* w11, const Real* r12, const Real* w12,
                           const kdx::Word* labels, const Int* detail) {
  const Int np = (*npass >= 1 && *npass <= 4) ? *npass : 1;
  const Real* raw[4][3] = {{r1, r2, r3}, {r4, r5, r6}, {r7, r8, r9}, {r10, r11, r12}};
  const Real* conv[4][3] = {{w1, w2, w3}, {w4, w5, w6}, {w7, w8, w9}, {w10, w11, w12}};
  auto lab = [&](int k) { return kdx::fmt::A(kdx::rtrim(kdx::unpack_words(labels + 4 * k, 2)), 14); };
  // Tests the list before indexing it; the blank cell keeps the later columns in place.
  auto at = [&](const Real* v, Int j) { return v ? value(v[j - 1]) : kdx::fmt::A("", 14); };
  (void)nstg;
  for (Int p = 0; p < np; ++p) {
    // One line a stage and six heading lines: stages 2 to 9 reserve 14.
    reserve(*last - *first + 7);
    write("");
    // The panel letter appears only when there are several; p = 2 gives C.
    write(np == 1 ? std::string("    ******* RATING PROFILES *******")
                  : "    ******* RATING PROFILES, PANEL " + std::string(1, static_cast<char>('A' + p)) + " *******");
    write("");
    write("    STAGE     FLOODING     PRESSURE       DC           DC        DC BACKUP/     HOLE");
    // A named section's froth is measured against the tray spacing and the weir it spills over.
    write(std::string("              FACTOR       DROP         VELOCITY     BACKUP      ") +
          (detail && *detail ? "(TSPC+WHT)" : "TRAY SPACE") + "   FROUDE NO.");
    // The labels follow the columns, not the array: pressure drop (2), velocity (0), length (1),
    // just as the rows take conv[p][2], [0] and [1].
    write("             " + kdx::fmt::A("", 14) + lab(2) + lab(0) + lab(1));
    for (Int j = *first; j <= *last; ++j)
      write("    " + kdx::fmt::I(j, 5) + at(raw[p][0], j) + at(conv[p][2], j) + at(conv[p][0], j) +
            at(conv[p][1], j) + at(raw[p][1], j) + at(raw[p][2], j));
  }
}

namespace {

// One value in report units under quantity code q; its unit label goes to `label`.
Real in_report_units(Int q, Real v, std::string& label) {
  Real out = v;
  kdx::Word words[4]{};
  const Int one = 1;
  ZREP_VCONV1(&q, &one, &v, &out, words);
  label = kdx::rtrim(kdx::unpack_words(words, 2));
  // The marker is returned as it came, since value() knows it only by exact equality and a
  // converted marker would print as a number.
  return v == DMS_RGLOB.r(kdx::dmsw::RMISS) ? v : out;
}
// A column title or label set where the column's values start.
std::string head(const std::string& t) { return kdx::fmt::A("   " + t, 14); }

// A stage table of per-stage lists (element j for stage j; a null list prints blank), each
// converted under its quantity code, under its two title rows and its unit label.
struct Column {
  const Real* list;
  Int code;
  const char *top, *bottom;
};
// Headings and rows are built from the same column list in the same order, so one more entry adds
// a whole column.
void stage_table(Int unit, const char* title, Int first, Int last, const std::vector<Column>& cols) {
  const auto put = [&](const std::string& l) { kdx::rt::write(unit, kdx::rtrim(l)); };
  reserve(last - first + 7);
  put("");
  put(std::string("    ******* ") + title + " *******");
  put("");
  // Nine characters, the width of the four blanks and the stage number that begin each row.
  std::string top = "    STAGE", bottom(9, ' '), units(9, ' ');
  for (const Column& c : cols) {
    std::string label;
    // Converts 1.0 for the label alone; the result is dropped.
    in_report_units(c.code, 1.0, label);
    top += head(c.top), bottom += head(c.bottom), units += head(label);
  }
  put(top);
  put(bottom);
  put(units);
  for (Int j = first; j <= last; ++j) {
    std::string row = "    " + kdx::fmt::I(j, 5);
    for (const Column& c : cols) {
      std::string label;
      row += c.list ? value(in_report_units(c.code, c.list[j - 1], label)) : std::string(14, ' ');
    }
    put(row);
  }
}

}  // namespace

extern "C" void DU_TSZPRF2(const Int* /*nstg*/, const Int* first, const Int* last, const Int* unit, const Real* qv,
                           const Real* rhov, const Real* rhol, const Real* ql, const Real* dp, const Real* csb,
                           const Real* flv, const Real* sigma) {
  stage_table(*unit, "SIZING BASIS", *first, *last,
              {{qv, 12, "VAPOR FLOW", "TO STAGE"},
               {rhov, 38, "VAPOR", "DENSITY"},
               {rhol, 38, "LIQUID", "DENSITY"},
               {ql, 12, "LIQUID FLOW", "FROM STAGE"},
               {dp, 75, "PRESSURE", "DROP"},
               {csb, 25, "FLOODING", "CSB"},
               {flv, 0, "FLOW", "PARAMETER"},
               {sigma, 21, "SURFACE", "TENSION"}});
}

// Uses the codes and titles of the first four sizing-basis columns, so both tables show these
// loads in the same units.
extern "C" void DU_TRTPRF2(const Int* /*nstg*/, const Int* first, const Int* last, const Int* unit, const Real* qv,
                           const Real* rhov, const Real* rhol, const Real* ql) {
  stage_table(*unit, "RATING LOADS", *first, *last,
              {{qv, 12, "VAPOR FLOW", "TO STAGE"},
               {rhov, 38, "VAPOR", "DENSITY"},
               {rhol, 38, "LIQUID", "DENSITY"},
               {ql, 12, "LIQUID FLOW", "FROM STAGE"}});
}
