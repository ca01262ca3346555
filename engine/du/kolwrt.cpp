// DU_KOLWRT: the stage tables of a profile set in the block report.
#include "engine/du/kolwrt.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/mfrrpt.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"

using kdx::Int;
using kdx::Real;
using kdx::Word;

namespace {

// cell and head both build to this width, which keeps headings above their values; a change here
// needs the edit in cell changed too.
constexpr int kCell = 14;       // one value column: a blank and a 13-character general edit
constexpr int kPerBlock = 5;    // component columns of a composition table

// The test is negated so that a NaN, which fails every comparison, also prints as MISSING. Seven
// blanks and the seven letters fill the 14 characters.
std::string cell(Real v) {
  if (!(v < DMS_RGLOB.r(kdx::dmsw::RMISS))) return kdx::fmt::A("", 7) + "MISSING";
  return " " + kdx::fmt::G(v, 13, 5);
}
// Right-justifies a heading in its column. Cutting at 13 characters leaves at least one blank
// between neighbours; TEMPERATURE, with 11, gets three.
std::string head(const std::string& s) {
  const std::string t = s.substr(0, kCell - 1);
  return std::string(static_cast<size_t>(kCell) - t.size(), ' ') + t;
}
// Labels count from 1 and take four words each, so label 6 starts at word offset 20.
std::string slot(const Word* labels, int k) { return kdx::unpack_words(labels + 4 * (k - 1), 4); }
std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void write(const std::string& line) { kdx::rt::write(DMS_FLES.i(kdx::dmsw::REPORT_UNIT), line); }
void reserve(Int lines) {
  const Int zero = 0, three = 3;
  ZREP_RPTHDR(&lines, &zero, &three, &DMS_RPTGLB.i(2));
}

// The values are borrowed, not copied: v must stay valid until table has returned and hold one
// value per printed row.
struct Column {
  std::string top, middle, unit;
  const Real* v;
};

// Row k prints stages[k] beside entry k of each column, so the columns are indexed by printed row
// and not by stage number.
void table(Int n, const Int* stages, const std::vector<Column>& cols, const std::string& title = "") {
  reserve(n + (title.empty() ? 5 : 6));
  if (!title.empty()) {
    write("");
    write(std::string(16, ' ') + "**** " + title + " ****");
  }
  std::string a = "  STAGE", b = "       ", c = "       ";
  // The unit comes with the trailing blanks of its packed words. Untrimmed, head would count them
  // as text and the unit would no longer end above its values.
  for (const auto& col : cols) a += head(col.top), b += head(col.middle), c += head(trim(col.unit));
  write("");
  write(trim(a));
  write(trim(b));
  write(trim(c));
  write("");
  for (Int k = 0; k < n; ++k) {
    std::string line = kdx::fmt::I(stages[k], 7);
    for (const auto& col : cols) line += cell(col.v[k]);
    write(line);
  }
}

// The property table of a profile set, five value columns to a block.
void property_table(Int n, const Int* stages, Int rowlen, const Word* headings, const Real* values) {
  // The first entry of each row is passed over, here and in the headings.
  const Int ncol = rowlen - 1;
  std::vector<std::vector<Real>> columns(static_cast<size_t>(std::max<Int>(ncol, 0)));
  // Turns the row-wise values into one contiguous run per column, as Column needs. With rowlen 4,
  // the first column collects values[1], values[5], values[9] and so on.
  for (Int j = 0; j < ncol; ++j)
    for (Int k = 0; k < n; ++k) columns[static_cast<size_t>(j)].push_back(values[k * rowlen + j + 1]);
  // The blocks point into columns, so filling must be finished first: a later push_back could move
  // the data. Seven columns print as a block of five and one of two.
  for (Int first = 0; first < ncol; first += kPerBlock) {
    std::vector<Column> cols;
    for (Int j = first; j < std::min(ncol, first + kPerBlock); ++j) {
      // Each heading holds twelve words, four for each of the three heading lines.
      const Word* h = headings + 12 * (j + 1);
      cols.push_back({trim(kdx::unpack_words(h, 4)), trim(kdx::unpack_words(h + 4, 4)), kdx::unpack_words(h + 8, 4),
                      columns[static_cast<size_t>(j)].data()});
    }
    table(n, stages, cols, "PROPERTY SETS");
  }
}

}  // namespace

namespace kdx::du {

std::string component_id(Int comp) {
  // Without an identifier table, or for a number below 1, the component number itself serves as
  // heading. Identifiers take two words each, component 1 starting at off + 1.
  const Int off = DMS_IPOFF4.i(2);
  if (off <= 0 || comp < 1) return kdx::fmt::I(comp, 8);
  return trim(kdx::unpack_words(&kdx::dms::plex(off + 2 * comp - 1), 2));
}

// value is called with the printed row and the position in the component list, both from 0, and
// not with the component number; idx serves the headings only. A list longer than five is split
// into blocks that repeat the stage column, and an empty one prints nothing.
void component_table(const std::string& title, Int n, Int nc, const Int* stages, const Int* idx,
                     const std::function<Real(Int row, Int comp)>& value) {
  for (Int first = 0; first < nc; first += kPerBlock) {
    const Int last = std::min(nc, first + kPerBlock);
    reserve(n + 5);
    write("");
    write(std::string(16, ' ') + "**** " + title + " ****");
    std::string h = "  STAGE";
    for (Int i = first; i < last; ++i) h += head(component_id(idx[i]));
    write(h);
    write("");
    for (Int k = 0; k < n; ++k) {
      std::string line = kdx::fmt::I(stages[k], 7);
      for (Int i = first; i < last; ++i) line += cell(value(k, i));
      write(line);
    }
  }
}

}  // namespace kdx::du

// Prints the tables in a fixed order: stage conditions, subcooled reflux, flows, second liquid,
// solids, mass and standard-volume flows, compositions and K-values, property sets. Optional
// tables are left out when their pointers are null, but the arrays of the state and flow tables
// are read without a test, as are x, y and k once nc is positive. All profiles hold n printed
// rows, matched to stages by position.
extern "C" void DU_KOLWRT(const Int*, const Int* nprint, const Int* ncl, const Int* stages, const Word* labels,
                          const Real* t, const Real* p, const Real* hl, const Real* hv, const Real* duty,
                          const Real* l, const Real* v, const Real* feedl, const Real* feedv, const Real* feedu,
                          const Real* prodl, const Real* prodv, const Int* idxcl, const Real* x, const Real* y,
                          const Real* k, const Int* ptable, const Int* rowlen, const Word* headings,
                          const Real* values, const Real* l1, const Real* l2, const Real* x1, const Real* x2,
                          const Word* basis_labels, const Real* mass, const Real* stdvol, const Real* mx,
                          const Real* my, const Real* mx1, const Real* mx2, const Real* solids,
                          const Real* solid_products, const Real* solid_enthalpy, const Int* subcooled, const Int* nstg,
                          const Int* direction) {
  const Int n = *nprint, nc = *ncl;
  if (n <= 0) return;
  table(n, stages,
        {{"TEMPERATURE", "", slot(labels, 1), t},
         {"PRESSURE", "", slot(labels, 2), p},
         {"ENTHALPY", "LIQUID", slot(labels, 3), hl},
         {"ENTHALPY", "VAPOR", slot(labels, 4), hv},
         {"HEAT DUTY", "", slot(labels, 5), duty}});
  if (subcooled && *subcooled == 1) {
    // The reflux row carries stage 1, or the last stage when direction is -1.
    const Int top = direction && *direction == -1 && nstg && *nstg >= 1 ? *nstg : 1;
    // Local copies give the one-row table addresses to point at; they live until the table is
    // written.
    const Real tsub = DU_MFRRPT.r(1), qsub = DU_MFRRPT.r(2), hsub = DU_MFRRPT.r(3), lsub = DU_MFRRPT.r(4);
    table(1, &top,
          {{"TEMPERATURE", "", slot(labels, 1), &tsub},
           {"HEAT DUTY", "", slot(labels, 5), &qsub},
           {"ENTHALPY", "LIQUID", slot(labels, 3), &hsub},
           {"FLOW RATE", "REFLUX", slot(labels, 6), &lsub}},
          "SUBCOOLED REFLUX");
  }
  table(n, stages,
        {{"FLOW RATE", "LIQUID", slot(labels, 6), l},
         {"FLOW RATE", "VAPOR", slot(labels, 7), v},
         {"FEED RATE", "LIQUID", slot(labels, 8), feedl},
         {"FEED RATE", "VAPOR", slot(labels, 9), feedv},
         {"FEED RATE", "MIXED", slot(labels, 8), feedu},
         {"PRODUCT RATE", "LIQUID", slot(labels, 10), prodl},
         {"PRODUCT RATE", "VAPOR", slot(labels, 11), prodv}});
  // Both liquids must be given, or neither is printed.
  if (l1 && l2)
    table(n, stages, {{"FLOW RATE", "LIQUID1", slot(labels, 6), l1}, {"FLOW RATE", "LIQUID2", slot(labels, 6), l2}});
  if (solids && solid_products && solid_enthalpy)
    table(n, stages,
          {{"FLOW RATE", "SOLID", slot(labels, 20), solids},
           {"PRODUCT RATE", "SOLID", slot(labels, 20), solid_products},
           {"ENTHALPY", "SOLID", slot(labels, 23), solid_enthalpy}},
          "SOLIDS PROFILE");
  const struct {
    const Real* v;
    const char* title;
    int label;
  } bases[2] = {{mass, "MASS FLOW PROFILES", 1}, {stdvol, "STDVOL FLOW PROFILES", 2}};
  // Each array holds five runs of n values one after another: liquid flow, vapour flow, feed,
  // liquid product, vapour product. With n = 10 the feed starts at entry 20. Without basis labels
  // both tables are skipped.
  for (const auto& b : bases) {
    if (!b.v || !basis_labels) continue;
    const std::string unit = slot(basis_labels, b.label);
    table(n, stages,
          {{"FLOW RATE", "LIQUID", unit, b.v},
           {"FLOW RATE", "VAPOR", unit, b.v + n},
           {"FEED RATE", "", unit, b.v + 2 * n},
           {"PRODUCT RATE", "LIQUID", unit, b.v + 3 * n},
           {"PRODUCT RATE", "VAPOR", unit, b.v + 4 * n}},
          b.title);
  }
  if (nc > 0) {
    using kdx::du::component_table;
    // Compositions are stored with the component fastest: for nc = 3, row 2 and position 1 read
    // x[7]. The row is the printed one, so the caller must have picked out the printed stages
    // beforehand.
    component_table("MOLE-X-PROFILE", n, nc, stages, idxcl, [&](Int r, Int i) { return x[r * nc + i]; });
    if (x1 && x2) {
      component_table("MOLE-X1-PROFILE", n, nc, stages, idxcl, [&](Int r, Int i) { return x1[r * nc + i]; });
      component_table("MOLE-X2-PROFILE", n, nc, stages, idxcl, [&](Int r, Int i) { return x2[r * nc + i]; });
    }
    component_table("MOLE-Y-PROFILE", n, nc, stages, idxcl, [&](Int r, Int i) { return y[r * nc + i]; });
    component_table("K-VALUES", n, nc, stages, idxcl, [&](Int r, Int i) { return k[r * nc + i]; });
    const struct {
      const Real* z;
      const char* title;
    } fractions[4] = {{mx, "MASS-X-PROFILE"}, {mx1, "MASS-X1-PROFILE"}, {mx2, "MASS-X2-PROFILE"}, {my, "MASS-Y-PROFILE"}};
    // Each fraction table depends on its own pointer alone, unlike the mole fractions of the two
    // liquids, which need both.
    for (const auto& f : fractions)
      if (f.z) component_table(f.title, n, nc, stages, idxcl, [&](Int r, Int i) { return f.z[r * nc + i]; });
  }
  // A row length of 1 would leave no column to print, since the first entry is passed over.
  if (ptable && *ptable == 1 && rowlen && *rowlen > 1 && headings && values)
    property_table(n, stages, *rowlen, headings, values);
}
