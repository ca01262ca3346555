// Column targeting pages and summary tables: the thermal analysis (enthalpy deficit, exergy loss
// and Carnot factor of every stage) and the hydraulic analysis (ideal minimum, actual and
// hydraulic maximum flows on three bases), as report tables and as results-summary records.
//   In: the stage profiles the report pass computed with the column targeting library.
//   Out: report lines; summary items and records; DMS_SUMGLB words 2 to 4. Status: none.
//   Kept state: none beyond the call (labels are taken anew on every call).
#include <algorithm>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/mvbyt.h"
#include "engine/dms/given.h"
#include "engine/report/report.h"
#include "engine/report/summary.h"
#include "src/results/sumitems.h"
#include "src/shared/store.h"
#include "src/sizing/report_lines.h"
#include "src/sizing/sizing.h"

namespace kdx {

namespace {

using sizing_lines::blank;
using sizing_lines::put;
using sizing_lines::reserve;

// These codes serve twice: ZREP_VCONV1 takes them to choose the conversion and label, and TGTROW
// uses them as one-based positions in the unit list.
constexpr Int kTgtTemperature = 22, kTgtPressure = 20, kTgtDuty = 13;

// Values in report units and the unit label (16 characters) of one column.
struct TgtColumn {
  // Holds at least one element, so data() can be handed on even when no stage was converted.
  std::vector<Real> v;
  std::string label;
};
// A count of 0 or a null source skips the conversion and leaves a single zero in v. Callers pass 0
// to switch off a column they will not show, and must then not index v by stage.
TgtColumn tgt_convert(Int code, Int n, const Real* in) {
  TgtColumn c;
  c.v.assign(static_cast<size_t>(std::max<Int>(n, 1)), 0.0);
  Word label[4]{};
  if (n > 0 && in != nullptr) ZREP_VCONV1(&code, &n, in, c.v.data(), label);
  c.label = unpack_words(label, 4);
  c.label.resize(16, ' ');
  return c;
}

std::string g11(Real v) { return fmt::G(v, 11, 5); }
// Changes only the number shown, while array indices stay counted from the top: with 10 stages and
// dir -1, stage 1 prints as 10 and stage 10 as 1.
Int tgt_printed(Int nstg, Int dir, Int j) { return dir == -1 ? nstg + 1 - j : j; }

// Rows that fit the page from here: all that are left when they fit with four lines to spare,
// else as many as the lines left allow (the page length less its header on a nearly full page);
// at least one, so that a short page still moves on.
Int tgt_chunk(Int left_rows) {
  const Int page = ZREP_RPT.i(report::RPT_PAGE_LENGTH), used = ZREP_RPT.i(report::RPT_LINES_USED);
  const Int lines = page - used;
  // A page length of 0 or less sets no limit, so all rows go out in one piece.
  if (left_rows + 4 <= lines || page <= 0) return left_rows;
  // With a page of 60 and 40 rows left, 30 used lines give a = 30 and a chunk of 28. With 55 used
  // only 5 lines remain, so a = 55 and all 40 rows are granted, counted on a fresh page.
  const Int a = lines >= 10 ? lines : page - 5;
  return std::max<Int>(1, std::min(left_rows, a - 2));
}

void tgt_banner() {
  blank(2);
  const std::string stars(36, '*');
  put(fmt::X(20) + stars);
  put(fmt::X(20) + "***** COLUMN TARGETING RESULTS *****");
  put(fmt::X(20) + stars);
  blank(2);
}

// The first page test of both analyses: a page at least half used starts a new one.
void tgt_first_page(Int lines_new_page, Int lines_same_page) {
  // The half is an integer division and the test is strict: on a page of 60, 29 used lines stay on
  // the page and 30 start a new one.
  if (ZREP_RPT.i(report::RPT_PAGE_LENGTH) / 2 > ZREP_RPT.i(report::RPT_LINES_USED)) {
    reserve(lines_same_page, 0);
    blank(2);
  } else {
    reserve(lines_new_page, 1);
  }
}

// The statement that names the stage set of a targeting table; its number.
Int tgt_tray_set(results::SummaryOut& o, Int nstg) {
  // Ends whatever statement is still open, so the set starts a statement of its own.
  o.end();
  o.text(0, "IDSET");
  o.text(7, "ID_");
  // The counter is shared with the property and component sets and has already moved on after this
  // line. The number must therefore be carried by the caller, as it cannot be read back later.
  const Int id = DMS_SUMGLB.i(3)++;
  o.integer(0, id);
  o.text(3, "TRAY_NO");
  o.text(1, " ");
  o.text(7, "#");
  o.integer(2, nstg);
  o.end();
  return id;
}

std::string tgt_text(Int packed) {
  Word w;
  // Reinterprets the integer's bits as four packed characters; no number is formatted.
  w.i = packed;
  return unpack4(w);
}

results::SummaryOut tgt_out() {
  results::SummaryOut o;
  // TGTROW recognises the key-list request by comparing its quantity with this marker, and TGTTHT
  // passes the same field to make that request.
  o.imiss = DMS_GLOBAL.i(dmsw::IMISS);
  return o;
}

}  // namespace

void TGTROW(Int* blkptr, Int nstg, Int ncc, Int trayno, Int property, Int quantity, const Real* values,
            const Int* lista, const Int* listb, const Int* listc, Int components) {
  results::SummaryOut o = tgt_out();
  // Decides which arguments are read: with the marker only the three lists are, so values may be
  // null; otherwise only values is, and the lists may be null.
  const bool keys = dms::is_marker(quantity, o.imiss);
  // The record's key: "KOL_" and the four characters of the column's kind, one by one.
  const Word tail = pack4(quantity == 10 ? "HYDS" : quantity == 11 ? "HYDM" : quantity == 12 ? "HYDV" : "TARG");
  Word key[4] = {pack4("KOL_"), pack4(""), pack4(""), pack4("")};
  for (Int c = 1; c <= 4; ++c) {
    // Bytes 5 to 8 of the key receive the tail, so quantity 11 gives KOL_HYDM and a quantity other
    // than 10, 11 or 12, the marker included, gives KOL_TARG.
    const Int to = 4 + c;
    DMS_MVBYT(&tail, &c, key, &to);
  }
  o.end();
  o.text(0, "IDSET");
  o.text(7, "ID_");
  // This set must be complete before the LSET statement below, which refers to it by number.
  const Int props = DMS_SUMGLB.i(3)++;
  o.integer(0, props);
  o.text(3, "PROPERTIES");
  o.integer(1, property);
  if (!keys) {
    o.text(0, "*2");
    o.integer(8, quantity);
  } else {
    o.text(0, "*5");
  }
  o.text(2, " ");
  o.end();
  const Int l = DMS_SUMGLB.i(4)++;
  // Word 4 already holds the next free number here, so word 2 keeps the number of the list just
  // being defined.
  DMS_SUMGLB.i(2) = l;
  o.text(0, "LSET");
  o.text(7, "L_");
  o.integer(0, l);
  o.text(1, " ");
  o.text(7, "%ID_");
  o.integer(0, props);
  o.text(0, "&");
  if (keys) {
    o.text(7, "%ID_");
    // The same comparison as in TGTTHT, and the two must stay in step: a column with fewer
    // components than the simulation refers to the set TGTTHT wrote, while equal counts use the
    // general name NCC and ignore the components argument, which is then 0.
    if (ncc != DMS_NCOMP.i(dmsw::NCOMP))
      o.integer(0, components);
    else
      o.text(0, "NCC");
    o.text(0, "&");
  }
  // Refers to the stage set, so the caller must have written it with tgt_tray_set before the first
  // call.
  o.text(7, "%ID_");
  o.integer(2, trayno);
  o.text(0, " ");
  o.end();
  Int unit = quantity;
  // The marker must not reach the lookup, where it would serve as an index. For a real quantity
  // the list is one-based, so code 11 reads plex(b + 10); without a list the quantity code itself
  // is written as the unit.
  if (!keys) {
    const Int b = DMS_LOCATI(&DMS_SUMGLB.i(1));
    if (b > 0) unit = plex(b + quantity - 1).i;
  }
  const Int zero = 0;
  // The heading comes after the list definition has been ended and before the first value.
  ZREP_SUMBHD(blkptr, key, &zero);
  o.text(1, " ");
  if (!keys) {
    // Values go out from the top stage down whatever the report's numbering direction, each
    // followed by the same unit.
    for (Int j = 0; j < nstg; ++j) {
      o.real(0, values[j]);
      o.integer(8, unit);
    }
  } else {
    // The three lists run in parallel over nstg * ncc entries, so 10 stages and 3 components give
    // 30. Each entry is ended by itself, and only the first character of the third word is kept.
    for (Int k = 0; k < nstg * ncc; ++k) {
      o.text(7, tgt_text(lista[k]));
      o.text(7, tgt_text(listb[k]));
      o.text(0, tgt_text(listc[k]).substr(0, 1));
      o.end();
    }
  }
  o.text(2, " ");
  o.end();
}

void TGTTHP(Int nstg, Int dir, Int m, const Int* stages, const Real* t, const Real* p, const Real* hdef,
            const Real* /*unread*/, const Real* exloss, const Real* carnot, Real* /*w1*/, Real* /*w2*/, Real* /*w3*/,
            Real* /*w4*/) {
  const TgtColumn ct = tgt_convert(kTgtTemperature, nstg, t), cp = tgt_convert(kTgtPressure, nstg, p);
  const TgtColumn ch = tgt_convert(kTgtDuty, nstg, hdef), ce = tgt_convert(kTgtDuty, nstg, exloss);
  tgt_first_page(10, 12);
  tgt_banner();
  put(fmt::X(5) + "*** THERMAL ANALYSIS ***");
  blank(2);
  Int done = 0;
  // The body runs at least once, so an empty stage list still prints the headings. The loop ends
  // because tgt_chunk grants at least one row while any are left.
  do {
    const Int rows = m - done > 0 ? tgt_chunk(m - done) : 0;
    // Asks for the two heading lines together with their rows, so that a chunk stays with its
    // headings.
    reserve(rows + 2, 0);
    put(" STAGE TEMPERATURE" + fmt::X(3) + "PRESSURE" + fmt::X(3) + "ENTHALPY DEFICIT" + fmt::X(3) + "EXERGY LOSS" +
        fmt::X(3) + "CARNOT FACTOR");
    put(fmt::X(7) + ct.label.substr(0, 4) + fmt::X(10) + cp.label + " " + ch.label.substr(0, 12) + fmt::X(3) +
        ce.label.substr(0, 12));
    for (Int r = done; r < done + rows; ++r) {
      // The list holds stage numbers counted from 1 at the top; j - 1 indexes the profiles, and
      // only the printed number is turned round.
      const Int j = stages[r];
      const size_t s = static_cast<size_t>(j - 1);
      put("  " + fmt::I(tgt_printed(nstg, dir, j), 3) + " " + g11(ct.v[s]) + fmt::X(3) + g11(cp.v[s]) + fmt::X(3) +
          g11(ch.v[s]) + fmt::X(6) + g11(ce.v[s]) + fmt::X(3) + g11(carnot[s]));
    }
    done += rows;
  } while (done < m);
}

void TGTTHT(Int* blkptr, Int nstg, Int ncc, const Real* t, const Real* p, const Real* hdef, const Real* exloss,
            const Real* carnot, const Int* keys1, const Int* keys2, const Int* keys3, Real* /*w1*/, Real* /*w2*/,
            Real* /*w3*/, Real* /*w4*/, const Int* complist, const Real* v1372, Real* /*w5*/) {
  const TgtColumn ct = tgt_convert(kTgtTemperature, nstg, t), cp = tgt_convert(kTgtPressure, nstg, p);
  const TgtColumn ch = tgt_convert(kTgtDuty, nstg, hdef), ce = tgt_convert(kTgtDuty, nstg, exloss);
  const TgtColumn c7 = tgt_convert(kTgtDuty, nstg, v1372);
  results::SummaryOut o = tgt_out();
  // Written first because every TGTROW call below refers to this set by number.
  const Int trayno = tgt_tray_set(o, nstg);
  Int comps = 0;
  // A column that uses all the simulation's components needs no set of its own; comps then stays 0
  // and TGTROW does not read it.
  if (ncc != DMS_NCOMP.i(dmsw::NCOMP)) {
    o.text(0, "IDSET");
    o.text(7, "ID_");
    comps = DMS_SUMGLB.i(3)++;
    o.integer(0, comps);
    o.text(3, "COMPONENTS");
    if (ncc <= 0) o.text(3, " ");
    for (Int c = 1; c <= ncc; ++c) {
      // The code marks the place in the list: 3 for a sole entry, 1 for the first, 2 for the last
      // and 0 between, so four components give 1, 0, 0, 2.
      const Int pos = ncc == 1 ? 3 : c == 1 ? 1 : c == ncc ? 2 : 0;
      std::string id = component_id(complist[c - 1]);
      id.resize(8, ' ');
      o.text(pos, id);
    }
    o.end();
  }
  TGTROW(blkptr, nstg, ncc, trayno, 31, kTgtTemperature, ct.v.data(), nullptr, nullptr, nullptr, comps);
  TGTROW(blkptr, nstg, ncc, trayno, 32, kTgtPressure, cp.v.data(), nullptr, nullptr, nullptr, comps);
  TGTROW(blkptr, nstg, ncc, trayno, 14005, kTgtDuty, ch.v.data(), nullptr, nullptr, nullptr, comps);
  TGTROW(blkptr, nstg, ncc, trayno, 607, kTgtDuty, c7.v.data(), nullptr, nullptr, nullptr, comps);
  TGTROW(blkptr, nstg, ncc, trayno, 112, kTgtDuty, ce.v.data(), nullptr, nullptr, nullptr, comps);
  // The Carnot factor is passed as it came, without conversion; its code 2 serves only for the
  // unit lookup in TGTROW.
  TGTROW(blkptr, nstg, ncc, trayno, 549, 2, carnot, nullptr, nullptr, nullptr, comps);
  // The missing marker as quantity selects the key lists, which is why values is null here and
  // comps matters.
  TGTROW(blkptr, nstg, ncc, trayno, 132, o.imiss, nullptr, keys1, keys2, keys3, comps);
}

namespace {

// The three sources of one phase on one basis and which of them a table shows.
struct TgtTable {
  const Real* ideal;
  const Real* actual;
  const Real* maximum;
};
constexpr const char* kTgtBasisText[3] = {"*** MOLE BASIS ***", "*** MASS BASIS ***", "*** STDVOL BASIS ***"};
// Indexed by the same basis number as the texts above and the groups of three in src: 0 mole, 1
// mass, 2 standard volume. The codes are not in rising order, so the two arrays and src must be
// changed together.
constexpr Int kTgtBasisCode[3] = {11, 10, 12};

// Expects target or maximum to be set, as both calls ensure. The actual flow is always shown, with
// the ideal minimum, the hydraulic maximum or both beside it.
void tgt_flow_table(Int nstg, Int dir, Int m, const Int* stages, const TgtTable& s, Int basis, bool vapour,
                    bool target, bool maximum) {
  const Int q = kTgtBasisCode[basis];
  // A source that is not shown gets a count of 0 and so only one element; the choice of columns
  // below keeps it from being indexed by stage.
  const TgtColumn ci = tgt_convert(q, target ? nstg : 0, s.ideal), ca = tgt_convert(q, nstg, s.actual);
  const TgtColumn cm = tgt_convert(q, maximum ? nstg : 0, s.maximum);
  const bool three = target && maximum;
  Int done = 0;
  do {
    const Int rows = m - done > 0 ? tgt_chunk(m - done) : 0;
    reserve(rows + 2, 0);
    if (vapour) {
      blank();
      put(fmt::X(10) + kTgtBasisText[basis]);
      blank();
    } else {
      blank(2);
    }
    put(" STAGE" + fmt::X(three ? 20 : 10) + (vapour ? "VAPOR TO" : "LIQUID FROM"));
    if (three)
      put(fmt::X(8) + "IDEAL MINIMUM" + fmt::X(8) + "ACTUAL" + fmt::X(8) + "HYDRAULIC MAXIMUM");
    else if (target)
      put(fmt::X(8) + "IDEAL MINIMUM" + fmt::X(8) + "ACTUAL");
    else
      put(fmt::X(8) + "ACTUAL" + fmt::X(8) + "HYDRAULIC MAXIMUM");
    // With target the pair is ideal and actual, without it actual and maximum. When both flags are
    // set the maximum follows as a third column.
    const TgtColumn& first = target ? ci : ca;
    const TgtColumn& second = target ? ca : cm;
    std::string units = fmt::X(9) + first.label + fmt::X(target ? 4 : 2) + second.label;
    if (three) units += fmt::X(2) + cm.label;
    put(units);
    for (Int r = done; r < done + rows; ++r) {
      const Int j = stages[r];
      const size_t k = static_cast<size_t>(j - 1);
      std::string line = "  " + fmt::I(tgt_printed(nstg, dir, j), 3) + "  " + g11(first.v[k]) + fmt::X(8) +
                         g11(second.v[k]);
      if (three) line += fmt::X(8) + g11(cm.v[k]);
      put(line);
    }
    done += rows;
  } while (done < m);
}

}  // namespace

void TGTHYP(Int nstg, Int dir, Int m, const Int* stages, const Real* mvi, const Real* mva, const Real* mvh, const Real* svi, const Real* sva, const Real* svh,
            const Real* vvi, const Real* vva, const Real* vvh, const Real* mli, const Real* mla, const Real* mlh,
            const Real* sli, const Real* sla, const Real* slh, const Real* vli, const Real* vla, const Real* vlh, Int volusm, Int target,
            Int vmax, Int lmax, Int banner, Real* /*w1*/, Real* /*w2*/, Real* /*w3*/) {
  // The position is 9 for liquid, plus 3 times the basis, plus 0, 1 or 2 for ideal, actual or
  // maximum: the liquid maximum on the mass basis is 9 + 3 + 2 = 14, slh. The loops below rely on
  // this order.
  const Real* src[18] = {mvi, mva, mvh, svi, sva, svh, vvi, vva, vvh, mli, mla, mlh, sli, sla, slh, vli, vla, vlh};
  // Only the lowest bit counts, so a flag of 2 is off and 3 is on.
  const bool t = (target & 1) != 0, v = (vmax & 1) != 0, l = (lmax & 1) != 0;
  // Leaves before the page test, so an analysis without any flag prints no heading and moves no
  // page.
  if (!t && !v && !l) return;
  tgt_first_page(banner == 1 ? 10 : 4, banner == 1 ? 12 : 6);
  if (banner == 1) tgt_banner();
  blank();
  put(fmt::X(5) + "*** HYDRAULIC ANALYSIS ***");
  // Without the switch the loop stops after the mass basis, and the six standard-volume sources
  // are not read.
  const Int bases = (volusm & 1) != 0 ? 3 : 2;
  for (Int b = 0; b < bases; ++b) {
    // Each phase is tested by itself: a vapour maximum alone prints no liquid table, while
    // targeting prints both.
    if (t || v) tgt_flow_table(nstg, dir, m, stages, {src[3 * b], src[3 * b + 1], src[3 * b + 2]}, b, true, t, v);
    if (t || l)
      tgt_flow_table(nstg, dir, m, stages, {src[9 + 3 * b], src[10 + 3 * b], src[11 + 3 * b]}, b, false, t, l);
  }
}

void TGTHYT(Int* blkptr, Int nstg, Int ncc, const Real* mvi, const Real* mva, const Real* mvh, const Real* svi, const Real* sva, const Real* svh,
            const Real* vvi, const Real* vva, const Real* vvh, const Real* mli, const Real* mla, const Real* mlh,
            const Real* sli, const Real* sla, const Real* slh, const Real* vli, const Real* vla, const Real* vlh, Int volusm, Int target, Int vmax, Int lmax,
            Real* /*w1*/, Real* /*w2*/, Real* /*w3*/) {
  // Must keep the order used in TGTHYP, since the offsets 3 * b and 9 + 3 * b below depend on it.
  const Real* src[18] = {mvi, mva, mvh, svi, sva, svh, vvi, vva, vvh, mli, mla, mlh, sli, sla, slh, vli, vla, vlh};
  const bool t = (target & 1) != 0, v = (vmax & 1) != 0, l = (lmax & 1) != 0;
  if (!t && !v && !l) return;
  results::SummaryOut o = tgt_out();
  const Int bases = (volusm & 1) != 0 ? 3 : 2;
  // Only fills the list arguments of TGTROW, which does not read them for a real quantity code.
  const Int none = 0;
  for (Int b = 0; b < bases; ++b) {
    const Int q = kTgtBasisCode[b];
    // One stage set is written per basis and shared by the records of both phases.
    const Int trayno = tgt_tray_set(o, nstg);
    // Writes two or three records for a phase, or none when neither targeting nor its maximum is
    // on. With all flags and three bases that makes 3 * 2 * 3 = 18 records; with targeting alone
    // and two bases, 2 * 2 * 2 = 8.
    auto phase = [&](const Real* const* s, bool maximum, Int pi, Int pa, Int pm) {
      if (!t && !maximum) return;
      const TgtColumn ci = tgt_convert(q, t ? nstg : 0, s[0]), ca = tgt_convert(q, nstg, s[1]);
      const TgtColumn cm = tgt_convert(q, maximum ? nstg : 0, s[2]);
      if (t) TGTROW(blkptr, nstg, ncc, trayno, pi, q, ci.v.data(), &none, &none, &none, 0);
      TGTROW(blkptr, nstg, ncc, trayno, pa, q, ca.v.data(), &none, &none, &none, 0);
      if (maximum) TGTROW(blkptr, nstg, ncc, trayno, pm, q, cm.v.data(), &none, &none, &none, 0);
    };
    // The last three arguments are the property numbers of the ideal, actual and maximum flow, in
    // the order of the sources.
    phase(src + 3 * b, v, 19, 64, 93);
    phase(src + 9 + 3 * b, l, 63, 94, 95);
  }
}

}  // namespace kdx
