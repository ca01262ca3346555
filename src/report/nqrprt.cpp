// NQRPRT: the NQ-curve section of the block's report: each curve's points (objective, duties,
// reflux ratios), the optimum of every curve, the stream locations of every point and of every
// optimum, and at each optimum the stage profiles, the flows on mass and volume bases and the
// compositions on mole, mass and volume bases.
//
// In:     INTV and REALV with the NQ result lists (KDXR_RDNQCR), the inlet and outlet lists, the
//         column's components, the sixteen arrays of NQSCNV.
// Out:    lines of the report file.
// Status: none. A point none of whose trials converged prints as failed, never as numbers.
// Kept:   none.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/dms/words.h"
#include "engine/pxdn/records.h"
#include "engine/report/report.h"
#include "engine/streams/shs.h"
#include "src/records/nq_lists.h"
#include "src/report/nqcurves.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "src/shared/id_text.h"
#include "src/shared/store.h"

namespace kdx {
namespace {

// A table block leaves room for its heading: five lines.
constexpr Int kHeadingLines = 5;

// Marker for a value that does not apply; the objective and composition lookups return it so that
// G prints MISSING in the column and the row keeps its other entries.
Real rmiss() { return DMS_RGLOB.r(dmsw::RMISS); }

// Writes without any page control of its own, so a caller that needs its lines kept together calls
// reserve first.
void put(const std::string& line) { write_line(DMS_FLES.i(dmsw::REPORT_UNIT), line); }

// Asks the page control for room for this many lines, before they are written. The routine takes
// its arguments by address, hence the named constant.
void reserve(Int lines, Int newpage = 0) {
  const Int three = 3;
  ZREP_RPTHDR(&lines, &newpage, &three, &DMS_RPTGLB.i(2));
}

Int lines_left() { return ZREP_RPT.i(report::RPT_PAGE_LENGTH) - ZREP_RPT.i(report::RPT_LINES_USED); }

// A table of which the page holds less than half asks room for its title and first heading.
void half_page_check(Int lines) {
  // With 20 lines left, a table of 41 lines asks for room (40 < 41) and one of 40 starts where it
  // is. The rows ask for their own room later, block by block.
  if (2 * lines_left() < lines) reserve(5);
}

// Rows of the next table block. A page too short for a heading and a row still takes one row a
// block, so that every table ends.
Int block_rows(Int rows, Int threshold) {
  const Int page = ZREP_RPT.i(report::RPT_PAGE_LENGTH);
  // Without a page length there is nothing to divide by, so all the rows form one block.
  if (page <= 0) return rows;
  // With 20 lines left on a page of 60, 30 rows do not fit beside a heading (35 lines), so this
  // block takes 20 - 5 = 15 and the caller's loop comes back for the rest. With 8 left and a
  // threshold of 10 the count is made for a whole page instead: 60 - 5 - 5 = 50, cut to the 30
  // rows wanted.
  Int left = lines_left();
  if (left >= rows + kHeadingLines) return rows;
  if (left < threshold) left = page - kHeadingLines;
  // The lower bound of 1 keeps the callers' loops advancing. The clamp needs rows to be at least
  // 1, which holds because they call only while rows remain.
  return std::clamp<Int>(left - kHeadingLines, 1, rows);
}

// A value in report units with the label of its unit.
struct Conv {
  Real v = 0;
  std::string label;
};
// Converts an SI value to the report's units; the code picks the kind of quantity, as used here 22
// for temperature, 20 for pressure, 11 for molar flow and 13 for duty. Several callers want only
// the label and pass an arbitrary value, such as 300.0 or 1.0.
Conv conv(Int code, Real si) {
  Conv c;
  const Int format = 10, sixth = 0;
  Word label[2]{}, text[5]{};
  ZREP_RCONV1(&code, &si, &c.v, label, &format, &sixth, text);
  c.label = unpack_words(label, 2);
  return c;
}

std::string G(Real v, int w, int d) { return dms::given(v) ? fmt::G(v, w, d) : fmt::A("", w - 7) + " MISSING"; }
// The reflux ratios' form: a missing one prints N/A filled with blanks on the left to the same
// width, so a width of 7 gives four blanks and N/A.
std::string F(Real v, int w, int d) { return dms::given(v) ? fmt::F(v, w, d) : fmt::A("", w - 3) + "N/A"; }

// Holds the result lists and the column's sizes for one pass over the section. Throughout, c is a
// curve, j a point's number within its curve, and g the point's slot in the lists that all curves
// share: g = first_slot(c) + j - 1. The pointers are borrowed from the caller and must stay valid
// while the section is written.
struct Report {
  // The ci and cr lists hold one entry a curve and are indexed by c; the pi and pr lists hold one
  // entry a point and are indexed by the slot g. Mixing the two indexes reads another curve's or
  // point's value.
  nq::Lists L;
  const Int* inlets;
  const Int* outlets;
  const Int* idx;
  Int ncl, nf, npr, npa, ndec;
  Real* const* work;
  // Two liquid phases: the profiles, flows and compositions then print each liquid apart in place
  // of the overall liquid.
  bool three = false;

  // A point counts as failed when either its condenser duty (25) or its reboiler duty (26) is
  // missing; one of them is enough.
  bool failed(Int g) const { return !dms::given(L.pr(25)(g)) || !dms::given(L.pr(26)(g)); }

  // The stream's ID is the last two words of its record: a record of 10 words at offset 100 has it
  // in words 108 and 109. A stream not located, or a record shorter than two words, gives eight
  // blanks so that the columns stay in line.
  std::string stream(Int handle) const {
    Int h = handle;
    const Int off = SHS_LOCATS(&h), len = DMS_LENTHR(&h);
    if (off == 0 || len < 2) return fmt::A("", 8);
    return id_text(&kdx::plex(off + len - 2), 2);
  }
  // Takes a feed's number from 1, not its handle; a number outside the list gives blanks, which
  // also covers a curve whose base feed is not set.
  std::string feed_id(Int f) const { return f >= 1 && f <= nf ? stream(inlets[f - 1]) : fmt::A("", 8); }
  std::string product_id(Int p) const { return p >= 1 && p <= npr ? stream(outlets[p - 1]) : fmt::A("", 8); }
  // Two words a component after the offset p: component 1 is at p + 1 and component 3 at p + 5. An
  // offset of zero gives blanks.
  std::string component_id(Int c) const {
    const Int p = DMS_IPOFF4.i(2);
    return p == 0 ? fmt::A("", 8) : id_text(&kdx::plex(p + 2 * c - 1), 2);
  }
  // Pumparound k's ID: two packed words in INTV; the pumparound tables need every ID.
  bool pumparound_ids() const { return npa > 0 && L.intv.size() >= 981 && L.intv(980) > 0; }
  // Entry 981 of INTV holds the position of the first ID, and each takes two words, so the third
  // starts four further on. Call this only after pumparound_ids() has held, since that is what
  // checks that INTV reaches entry 981. A position outside INTV gives blanks.
  std::string pumparound_id(Int k) const {
    const Int at = L.intv(981) + 2 * k - 2;
    if (at < 1 || at + 1 > L.intv.size()) return fmt::A("", 8);
    Word w[2];
    w[0].i = L.intv(at), w[1].i = L.intv(at + 1);
    return id_text(w, 2);
  }
  std::string curve_line(Int c) const {
    return " NQ-CURVE NO. " + fmt::I(c, 2) + "," + fmt::X(5) + "BASE FEED STREAM: " + feed_id(L.ci(7)(c));
  }
  // The objective column of a point, from its converted duties.
  Real point_objective(Int c, Int g) const {
    // The duty objectives need both duties, so a failed point leaves here before anything is
    // converted. The duties are converted first and combined afterwards, so the result is already
    // in report units.
    const Int o = L.ci(20)(c);
    if (o >= 1 && o <= 3 && failed(g)) return rmiss();
    const Real qc = conv(13, L.pr(25)(g)).v, qr = conv(13, L.pr(26)(g)).v;
    switch (o) {
      // The duties carry their signs: a reboiler at 5 and a condenser at -4 give 9.
      case nq::QR_QC: return std::abs(qr - qc);
      case nq::QC: return std::abs(qc);
      case nq::QR: return qr;
      case nq::MOLE_RR: return L.pr(27)(g);
      case nq::MASS_RR: return L.pr(28)(g);
      case nq::STDV_RR: return L.pr(29)(g);
      default: return rmiss();
    }
  }

  // Step 2.
  void each_curve() const {
    for (Int c = 1; c <= L.nc; ++c) {
      // Only the unit label of the duty is wanted here; it heads the columns of both tables.
      const std::string ld = conv(13, L.cr(10)(c)).label;
      put("");
      put(curve_line(c));
      put(" CASE" + fmt::X(6) + "TOTAL" + fmt::X(6) + "FEED" + fmt::X(8) + "OBJECTIVE");
      put(" NO." + fmt::X(7) + "STAGES" + fmt::X(5) + "STAGE" + fmt::X(7) + "FUNCTION");
      put(fmt::X(34) + ld);
      // The curve's points lie in consecutive slots: with a first slot of 11, point 3 is slot 13.
      const Int g0 = L.first_slot(c);
      for (Int j = 1; j <= L.points(c); ++j) {
        const Int g = g0 + j - 1;
        // A failed point keeps its row and its number of stages, but shows a dash for the feed
        // stage and FAILED for the objective.
        put(" " + fmt::I(j, 2) + fmt::X(8) + fmt::I(L.pi(22)(g), 3) + fmt::X(8) +
            (failed(g) ? "  -" : fmt::I(L.pi(24)(g), 3)) + fmt::X(8) +
            (failed(g) ? std::string("      FAILED") : G(point_objective(c, g), 12, 5)));
      }
      put("");
      put(" CASE CONDENSER" + fmt::X(5) + "REBOILER" + fmt::X(6) + "REFLUX    REFLUX    REFLUX    ");
      put(" NO.  DUTY" + fmt::X(10) + "DUTY" + fmt::X(10) + "RATIO     RATIO     RATIO     ");
      put(fmt::X(44) + "MASS" + fmt::X(6) + "STDVOL.");
      put(fmt::X(6) + ld + fmt::X(6) + ld);
      for (Int j = 1; j <= L.points(c); ++j) {
        const Int g = g0 + j - 1;
        // The message takes the place of the whole row, so no duty or ratio of a failed point is
        // formatted.
        if (failed(g)) {
          put(" " + fmt::I(j, 2) + "  FAILED: NO TRIAL OF THIS POINT CONVERGED");
          continue;
        }
        // The duties go through the unit conversion; the reflux ratios on mole, mass and volume
        // bases have no unit and print as stored.
        put(" " + fmt::I(j, 2) + "  " + G(conv(13, L.pr(25)(g)).v, 12, 5) + "  " + G(conv(13, L.pr(26)(g)).v, 12, 5) +
            "  " + F(L.pr(27)(g), 7, 4) + "   " + F(L.pr(28)(g), 7, 4) + "   " + F(L.pr(29)(g), 7, 4) + "   ");
      }
    }
  }

  // Step 3.
  void optimum() const {
    put("");
    put("         --- OPTIMUM RESULTS ---");
    put("");
    // One heading serves all the curves, so the label comes from the first; with no curve it is
    // blank.
    const std::string ld = L.nc >= 1 ? conv(13, L.cr(10)(1)).label : fmt::A("", 8);
    put(" CURVE TOTAL  FEED  FEED    CONDENSER    REBOILER      REFLUX     OBJECTIVE");
    put(" ID.   STAGES STAGE STREAM  DUTY         DUTY          RATIO      FUNCTION");
    put(fmt::X(28) + ld + fmt::X(5) + ld + fmt::X(17) + ld);
    for (Int c = 1; c <= L.nc; ++c) {
      // The optimum is its values: a curve that keeps one point may have given its slot up.
      if (L.optimum(c) < 1 && !dms::given(L.cr(11)(c))) {
        put(" " + fmt::I(c, 2) + "    NO CONVERGED POINT");
        continue;
      }
      const Int o = L.ci(20)(c);
      const Real qc = conv(13, L.cr(10)(c)).v, qr = conv(13, L.cr(11)(c)).v;
      // Stays missing for an objective code that none of the cases takes, and the column then
      // prints MISSING.
      Real obj = rmiss();
      switch (o) {
        // The optimum's duty difference is stored as one value (12) and converted whole, where
        // point_objective forms it from the two duties.
        case nq::QR_QC: obj = conv(13, L.cr(12)(c)).v; break;
        case nq::QC: obj = std::abs(qc); break;
        case nq::QR: obj = qr; break;
        case nq::MOLE_RR: obj = L.cr(13)(c); break;
        case nq::MASS_RR: obj = L.cr(14)(c); break;
        case nq::STDV_RR: obj = L.cr(15)(c); break;
      }
      // Everything in this row comes from the curve's own lists, not from a point's slot, so it
      // prints even when the slot is gone.
      put(" " + fmt::I(c, 2) + fmt::X(4) + fmt::I(L.ci(16)(c), 3) + fmt::X(3) + fmt::I(L.ci(17)(c), 3) + fmt::X(4) +
          feed_id(L.ci(7)(c)) + G(qc, 12, 5) + " " + G(qr, 12, 5) + " " + G(L.cr(13)(c), 10, 3) + " " + G(obj, 12, 5));
    }
  }

  // Lines a stream-connection table takes: a heading and a row of every point per block of four.
  Int table_lines(Int n, Int per_block) const {
    // The point rows are repeated for every block of four: 6 streams and 10 points in all, with
    // one heading line, give 2 * (10 + 1) + 3 = 25 lines.
    Int p = 0;
    for (Int c = 1; c <= L.nc; ++c) p += L.points(c);
    return (n + 3) / 4 * (p + per_block) + 3;
  }

  // Step 4: one stream table of every curve, in blocks of four streams; the first table opens
  // the section.
  void locations(const char* title, Int n, int list, bool products, const char* section = nullptr) const {
    // With no streams the title and the curve lines still print, without any block below them.
    half_page_check(table_lines(n, 1));
    if (section) {
      put("");
      put(section);
    }
    put("");
    put(std::string(" ") + title);
    // Stage by item and slot, t(k, g). The list may come back empty, and the rows then show blanks
    // in place of stages.
    IMat t = L.items(list, n);
    for (Int c = 1; c <= L.nc; ++c) {
      put("");
      put(curve_line(c));
      for (Int b0 = 1; b0 <= n; b0 += 4) {
        const Int b1 = std::min(n, b0 + 3);
        std::string h = " CASE NO.  ";
        for (Int k = b0; k <= b1; ++k) h += fmt::A(products ? product_id(k) : feed_id(k), 8) + "  ";
        put(h);
        const Int g0 = L.first_slot(c);
        Int j = 1;
        while (j <= L.points(c)) {
          const Int rows = block_rows(L.points(c) - j + 1, 10);
          reserve(rows + kHeadingLines);
          // The point number moves on with the row, so the outer loop resumes at the first point
          // not yet printed.
          for (Int r = 0; r < rows; ++r, ++j) {
            const Int g = g0 + j - 1;
            std::string line = fmt::X(5) + fmt::I(j, 3) + fmt::X(4);
            for (Int k = b0; k <= b1; ++k) line += (t.rows() > 0 ? fmt::I(t(k, g), 4) : fmt::A("", 4)) + fmt::X(6);
            put(line);
          }
        }
      }
    }
  }

  // Step 4: rows of one curve's points under the page control, a row from its stages.
  template <class Row>
  void point_rows(Int c, Row row) const {
    // The row callback gets the point's number for the first column and its slot for reading the
    // lists.
    const Int g0 = L.first_slot(c);
    Int j = 1;
    while (j <= L.points(c)) {
      const Int rows = block_rows(L.points(c) - j + 1, 10);
      reserve(rows + kHeadingLines);
      for (Int r = 0; r < rows; ++r, ++j) row(j, g0 + j - 1);
    }
  }

  // Step 4: source and destination of every pumparound, four pumparounds a block; a block of
  // three or four writes each row on two lines.
  void pumparound_locations() const {
    if (!pumparound_ids()) return;
    half_page_check(table_lines(npa, 2));
    put("");
    put(" ALL PUMPAROUND LOCATIONS");
    // Source stages are in list 49 and destinations in list 50, both by pumparound and slot.
    IMat from = L.items(49, npa), to = L.items(50, npa);
    for (Int c = 1; c <= L.nc; ++c) {
      put("");
      put(curve_line(c));
      for (Int b0 = 1; b0 <= npa; b0 += 4) {
        const Int b1 = std::min(npa, b0 + 3), k = b1 - b0 + 1;
        put("");
        std::string h = " CASE NO.  ", u = fmt::X(11);
        for (Int q = b0; q <= b1; ++q) {
          h += pumparound_id(q) + fmt::X(12);
          u += "SOURCE  DESTINATION" + std::string(k == 1 ? "" : " ");
        }
        put(h);
        put(u);
        point_rows(c, [&](Int j, Int g) {
          // Source and destination alternate, two entries a pumparound; an absent list gives zeros
          // here, not blanks.
          std::vector<Int> stages;
          for (Int q = b0; q <= b1; ++q) {
            stages.push_back(from.rows() > 0 ? from(q, g) : 0);
            stages.push_back(to.rows() > 0 ? to(q, g) : 0);
          }
          std::string line = fmt::X(5) + fmt::I(j, 3) + fmt::X(4);
          for (size_t m = 0; m < stages.size(); ++m) {
            // The fifth entry opens the second line, so three pumparounds print as four stages and
            // then two, four as four and four. One or two pumparounds never reach it.
            if (m == 4) put(line), line.clear();
            line += fmt::I(stages[m], 4) + fmt::X(6);
          }
          put(line);
        });
      }
    }
  }

  // Step 4: the stage of every decanter, four decanters a block.
  void decanter_locations() const {
    if (ndec <= 0) return;
    half_page_check(table_lines(ndec, 1));
    put("");
    put(" ALL DECANTER LOCATIONS");
    // Decanters have no IDs; the heading shows their numbers and the list gives one stage each by
    // decanter and slot.
    IMat d = L.items(51, ndec);
    for (Int c = 1; c <= L.nc; ++c) {
      put("");
      put(curve_line(c));
      for (Int b0 = 1; b0 <= ndec; b0 += 4) {
        const Int b1 = std::min(ndec, b0 + 3);
        std::string h = " DECANTER NO.  ";
        for (Int q = b0; q <= b1; ++q) h += fmt::I(q, 4) + fmt::X(6);
        put(h);
        put(" CASE NO.");
        point_rows(c, [&](Int j, Int g) {
          std::string line = fmt::X(5) + fmt::I(j, 3) + fmt::X(8);
          for (Int q = b0; q <= b1; ++q) line += (d.rows() > 0 ? fmt::I(d(q, g), 4) : fmt::A("", 4)) + fmt::X(6);
          put(line);
        });
      }
    }
  }

  // Step 5: when the page holds less than half of it, the whole section asks for its room.
  void optimum_locations() const {
    // With one curve, 2 feeds, 3 products and nothing else this is 19 + 3 = 22 lines, so room is
    // asked for when 10 lines or fewer are left.
    if (const Int lines = (nf + npr + npa + ndec + 14) * L.nc + 3; 2 * lines_left() < lines) reserve(lines);
    put("");
    put("         --- STREAM CONNECTIONS FOR OPTIMUM CASE ---");
    IMat f = L.items(45, nf), p = L.items(46, npr);
    for (Int c = 1; c <= L.nc; ++c) {
      // The stages are read from the point lists, so a curve whose optimum has lost its slot is
      // left out here although optimum() still prints its values.
      const Int g = L.optimum(c);
      if (g < 1) continue;
      put("");
      put(" ALL FEED LOCATIONS");
      put(" FEEDS" + fmt::X(15) + "STAGE");
      // The test for an empty list stands in the loop's condition: the headings print and no row
      // follows. The tables below do the same.
      for (Int k = 1; k <= nf && f.rows() > 0; ++k) put(" " + feed_id(k) + fmt::X(12) + fmt::I(f(k, g), 4));
      put("");
      put(" ALL PRODUCT LOCATIONS");
      put(" PRODUCTS" + fmt::X(12) + "STAGE");
      for (Int k = 1; k <= npr && p.rows() > 0; ++k) put(" " + product_id(k) + fmt::X(12) + fmt::I(p(k, g), 4));
      if (pumparound_ids()) {
        IMat from = L.items(49, npa), to = L.items(50, npa);
        put("");
        put(" ALL PUMPAROUND LOCATIONS");
        put(" PUMPAROUNDS" + fmt::X(9) + "SOURCE  DESTINATION");
        for (Int k = 1; k <= npa && from.rows() > 0 && to.rows() > 0; ++k)
          put(" " + pumparound_id(k) + fmt::X(12) + fmt::I(from(k, g), 4) + fmt::X(4) + fmt::I(to(k, g), 4));
      }
      if (ndec > 0) {
        IMat d = L.items(51, ndec);
        put("");
        put(" ALL DECANTER LOCATIONS");
        put(" DECANTERS" + fmt::X(11) + "STAGE");
        for (Int k = 1; k <= ndec && d.rows() > 0; ++k) put(" " + fmt::I(k, 4) + fmt::X(16) + fmt::I(d(k, g), 4));
      }
    }
  }

  // Steps 6 to 8: stage rows of a table at each curve's optimum, under the page control.
  template <class Row>
  void stage_blocks(Int c, const std::vector<std::string>& heading, Row row) const {
    // Reads the optimum's slot without checking it; callers skip curves whose slot is below 1
    // first.
    const Int n = L.stages_at(L.optimum(c));
    Int s = 1;
    while (s <= n) {
      const Int rows = block_rows(n - s + 1, 5);
      reserve(rows + kHeadingLines);
      // The blank line, the curve line and the heading are written again for each block. Together
      // they must not exceed the five lines of kHeadingLines: a heading may have three lines at
      // most, which the two-phase profile uses up with its empty last one.
      put("");
      put(curve_line(c));
      for (const auto& h : heading) put(h);
      for (Int r = 0; r < rows; ++r, ++s) put(row(s));
    }
  }

  void profiles() const {
    put("");
    put("         --- DETAILED TPLVQ RESULTS --- ");
    // The values converted here are arbitrary; only the labels are kept for the headings.
    const std::string lt = conv(22, 300.0).label, lp = conv(20, 1e5).label, lf = conv(11, 1.0).label,
                      lq = conv(13, 1.0).label;
    // All of these are read by stage and slot, (s, g), and are still in SI units, so each value is
    // converted as its row is written.
    RMat t = L.stage(31), p = L.stage(33), l = L.stage(34), v = L.stage(37), q = L.stage(38), l1 = L.stage(35),
         l2 = L.stage(36);
    for (Int c = 1; c <= L.nc; ++c) {
      const Int g = L.optimum(c);
      if (g < 1 || t.rows() == 0) continue;
      if (three) {
        // Two liquids: the stage conditions first, then the three flows.
        const std::string w = fmt::X(4);
        stage_blocks(c,
                     {" STAGE    TEMPERATURE     PRESSURE        HEAT DUTY",
                      fmt::X(10) + lt + fmt::X(8) + lp + fmt::X(8) + lq},
                     [&](Int s) {
                       return " " + fmt::I(s, 3) + w + G(conv(22, t(s, g)).v, 12, 5) + w + G(conv(20, p(s, g)).v, 12, 5) +
                              w + G(conv(13, q(s, g)).v, 12, 5) + w;
                     });
        // Without the separate liquid flows the second table is dropped, while the stage
        // conditions above stay.
        if (l1.rows() == 0 || l2.rows() == 0) continue;
        stage_blocks(c,
                     {" STAGE    LIQUID1 FLOW    LIQUID2 FLOW    VAPOR FLOW",
                      fmt::X(10) + lf + fmt::X(8) + lf + fmt::X(8) + lf},
                     [&](Int s) {
                       return " " + fmt::I(s, 3) + w + G(conv(11, l1(s, g)).v, 12, 5) + w + G(conv(11, l2(s, g)).v, 12, 5) +
                              w + G(conv(11, v(s, g)).v, 12, 5) + w;
                     });
        continue;
      }
      stage_blocks(c,
                   {" STAGE TEMPERATURE   PRESSURE    LIQUID FLOW  VAPOR FLOW     HEAT DUTY",
                    fmt::X(7) + lt + fmt::X(6) + lp + fmt::X(4) + lf + fmt::X(5) + lf + fmt::X(7) + lq, ""},
                   [&](Int s) {
                     return " " + fmt::I(s, 3) + " " + G(conv(22, t(s, g)).v, 12, 5) + "  " +
                            G(conv(20, p(s, g)).v, 12, 5) + "  " + G(conv(11, l(s, g)).v, 12, 5) + " " +
                            G(conv(11, v(s, g)).v, 12, 5) + "  " + G(conv(13, q(s, g)).v, 12, 5);
                   });
    }
  }

  // The code picks the unit label; liquid and vapour are positions in the work arrays. Those
  // values are already in report units, so only the label goes through conv.
  void flows(const char* title, Int code, int liquid, int vapour) const {
    reserve(2);
    put("");
    put(title);
    const std::string lm = conv(code, 1.0).label;
    for (Int c = 1; c <= L.nc; ++c) {
      const Int g = L.optimum(c);
      if (g < 1) continue;
      if (three) {
        // The first and second liquids' arrays follow the overall liquid's.
        stage_blocks(c,
                     {" STAGE    LIQUID1 FLOW    LIQUID2 FLOW    VAPOR FLOW",
                      fmt::X(10) + lm + fmt::X(8) + lm + fmt::X(8) + lm},
                     [&](Int s) {
                       // The flow arrays run over the stages of one slot, then the next: with 20
                       // stages a slot, stage 5 of slot 3 is at 2 * 20 + 4 = 44. The step is the
                       // lists' full stage count L.ns, not the number of stages this optimum has.
                       const Int f = (g - 1) * L.ns + (s - 1);
                       std::string line = " " + fmt::I(s, 3) + fmt::X(4);
                       for (int a : {liquid + 1, liquid + 2, vapour}) line += G(work[a][f], 12, 5) + fmt::X(4);
                       return line;
                     });
        continue;
      }
      stage_blocks(c, {" STAGE    LIQUID FLOW    VAPOR FLOW", fmt::X(10) + lm + fmt::X(7) + lm}, [&](Int s) {
        const Int f = (g - 1) * L.ns + (s - 1);
        return " " + fmt::I(s, 3) + fmt::X(4) + G(work[liquid][f], 12, 5) + fmt::X(4) + G(work[vapour][f], 12, 5) +
               fmt::X(4);
      });
    }
  }

  // Step 9: one composition table, components in blocks of four.
  void composition(Int c, const std::string& title, std::function<Real(Int, Int)> value) const {
    // The value callback takes a component number and a stage, so the same layout serves stored
    // lists and converted arrays. The component heading is repeated for each page block.
    put(title);
    const Int n = L.stages_at(L.optimum(c));
    for (Int b0 = 1; b0 <= ncl; b0 += 4) {
      const Int b1 = std::min(ncl, b0 + 3);
      Int s = 1;
      while (s <= n) {
        const Int rows = block_rows(n - s + 1, 10);
        reserve(rows + kHeadingLines);
        std::string h = " STAGE     ";
        // Position k on the column's list becomes a component number through idx; the heading here
        // and the values below must use the same mapping.
        for (Int k = b0; k <= b1; ++k) h += fmt::A(component_id(idx[k - 1]), 8) + fmt::X(6);
        put("");
        put(h);
        for (Int r = 0; r < rows; ++r, ++s) {
          std::string line = fmt::X(4) + fmt::I(s, 3) + " ";
          for (Int k = b0; k <= b1; ++k) line += "  " + G(value(idx[k - 1], s), 12, 5);
          put(line);
        }
      }
    }
  }

  void compositions() const {
    put("");
    put("      ---DETAILED COMPOSITION RESULTS FOR GLOBAL OPTIMUM---");
    const char* bases[3] = {"MOLE", "MASS", "STDVOL"};
    for (int b = 0; b < 3; ++b) {
      for (Int c = 1; c <= L.nc; ++c) {
        const Int g = L.optimum(c);
        if (g < 1) continue;
        put("");
        put(curve_line(c));
        // Two-phase columns show X and Y; three-phase columns each liquid, X1 and X2, then Y.
        std::vector<int> lists = {40, 43}, mass = {8, 11}, vol = {12, 15};
        std::vector<const char*> names = {"X", "Y"};
        // The four vectors are read with the same k, so they must keep the same length and phase
        // order.
        if (three) lists = {41, 42, 43}, mass = {9, 10, 11}, vol = {13, 14, 15}, names = {"X1", "X2", "Y"};
        for (size_t k = 0; k < lists.size(); ++k) {
          std::string title = std::string("          ****   ") + bases[b] + "-" + names[k] + "-PROFILE";
          title = fmt::A(title, 36) + "****";
          composition(c, title, [&](Int comp, Int s) -> Real {
            // Keeps a component number outside 1 to nk from forming an index into the work arrays
            // below.
            if (comp < 1 || comp > L.nk) return rmiss();
            // Mole fractions come straight from the stored lists, missing when the list is absent;
            // mass and volume fractions come from the work arrays.
            if (b == 0) return L.has_comp(lists[k]) ? L.comp(lists[k], comp, s, g) : rmiss();
            const Real* w = work[b == 1 ? mass[k] : vol[k]];
            // Components run fastest, then stages, then slots: with 4 components and 20 stages,
            // component 2 at stage 5 of slot 3 is at 44 * 4 + 1 = 177.
            return w[((g - 1) * L.ns + (s - 1)) * L.nk + comp - 1];
          });
        }
      }
    }
  }
};

}  // namespace

// Writes the section from start to end in a fixed order. The work arrays must have been filled by
// NQSCNV for the same lists beforehand, since the flow and composition tables read them directly.
void NQRPRT(Int* intv, Int lintv, Real* realv, Int lrealv, const Int* inlets, const Int* outlets, const Int* idx,
            Int ncl, Int nfeed, Int nprod, Int npa, Int ndec, Real* const work[16]) {
  // The fields are filled by position, so this list must follow the order of the members in
  // Report.
  Report r{nq::lists(intv, lintv, realv, lrealv), inlets, outlets, idx, ncl, nfeed, nprod, npa, ndec, work,
           PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)};
  // Step 1.
  Int p = 0;
  for (Int c = 1; c <= r.L.nc; ++c) p += r.L.points(c);
  // Each curve takes ten heading lines in its two tables and one row among the optima, hence 11;
  // each point has a row in both tables, hence 2 * p. One curve of 5 points asks for 11 + 19 + 10
  // = 40 lines.
  reserve(11 * r.L.nc + 19 + 2 * p, lines_left() < ZREP_RPT.i(report::RPT_PAGE_LENGTH) / 2 ? 0 : 1);
  put("");
  put("   ***NQ-CURVE RESULTS*** ");
  put("");
  put("         --- RESULTS FOR EACH CURVE ---");
  r.each_curve();
  r.optimum();
  // Only this first call passes the section's title, so the feed table has to come before the
  // other location tables.
  r.locations("ALL FEED LOCATIONS", nfeed, 45, false, "         --- STREAM CONNECTIONS FOR EACH CURVE ---");
  r.locations("ALL PRODUCT LOCATIONS", nprod, 46, true);
  r.pumparound_locations();
  r.decanter_locations();
  r.optimum_locations();
  r.profiles();
  // Each basis has four flow arrays, the overall liquid first and the vapour last: 0 to 3 on mass,
  // 4 to 7 on volume.
  r.flows("     MASS BASED FLOW INFO", 10, 0, 3);
  r.flows("     STDVOL BASED FLOW INFO", 12, 4, 7);
  r.compositions();
  put("");
  put("");
}

}  // namespace kdx
