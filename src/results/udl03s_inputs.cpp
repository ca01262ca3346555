// summary_input_tables, summary_thermosyphon: the results-summary records the block summary adds
// in rate-based mode (the rate-based parameters, heat loss, packed and tray sections and their
// correlations) and for a thermosyphon reboiler (its results and its stream compositions).
//   In: INTV and REALV (the rate-based input lists; REALV 96-111, 213, 214 and the composition
//   lists at INTV 391-394), the column component list, IALG; DMS_SUMGLB, the report-unit table.
//   Out: property and list sets and the records "PRM2_INP", "HTLS_INP", "VTPR_INP", "VTTR_INP",
//   "PGC_INP", "TGC_INP", "TREB_RES", "TREB_XXY"; REALV 213 and 214 set missing when the bottom
//   has no sump circulation. Status: none. Kept state: the scratch word's last direction code.
#include <cmath>
#include <string>
#include <vector>

#include "core/text.h"
#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/uu/words.h"
#include "src/shared/store.h"
#include "engine/props/pputl.h"
#include "engine/report/report.h"
#include "engine/tgs/tgs.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/results/summary_inputs.h"
#include "src/results/sumitems.h"
#include "src/shared/input_lists.h"
#include "core/intv_words.h"

namespace kdx::results {

namespace {

struct Kept {
  Int scratch = 0;  // the direction code of the sump circulation last written
};
Kept& kept() {
  static Kept k;
  return k;
}

using Prop = SummaryProp;

struct Writer {
  SummaryOut& o;
  const SummaryIn& in;

  Int iv(Int w) const { return in.intv(w); }
  Real rv(Int w) const { return in.realv(w); }
  Int ilist(Int w, Int m) const { return in.intv(iv(w) + m - 1); }
  Real rlist(Int w, Int m) const { return in.realv(iv(w) + m - 1); }

  Int properties(const std::vector<Prop>& props) { return o.properties(props); }
  // An identifier set: integers, or texts of eight characters; " " alone (position 3) when empty.
  Int identifiers(const char* name, const std::vector<Int>& ids, const std::vector<std::string>& names = {}) {
    const Int set = DMS_SUMGLB.i(3)++;
    o.end();
    o.text(0, "IDSET");
    o.text(7, "ID_");
    o.integer(0, set);
    o.text(3, name);
    if (ids.empty() && names.empty()) {
      o.text(3, " ");
    } else {
      o.text(1, " ");
      for (Int id : ids) o.integer(0, id);
      for (const auto& n : names) o.text(0, n);
      o.text(2, " ");
    }
    o.end();
    return set;
  }
  void list_set(Int first, Int second = 0) { o.list_set(first, second); }
  // A value converted to report units with its unit item (left out for a report-unit code of 0
  // where the record says so).
  void converted(Int pos, Real v, Int type, bool drop_zero_unit) {
    Real out = v;
    Word label[2]{}, text[5]{};
    const Int fmt = 10, zero = 0;
    ZREP_RCONV1(&type, &v, &out, label, &fmt, &zero, text);
    o.real(pos, out);
    const Int l = DMS_LOCATI(&DMS_SUMGLB.i(1));
    const Int code = l >= 1 ? plex(l + type - 1).i : 0;
    if (!(drop_zero_unit && code == 0)) o.unit(code);
  }
  void open(const char* key) { o.open(in.blkptr, key); }
};

void parameters(Writer& w) {
  const bool g247 = input::given(w.rv(247)), g248 = input::given(w.rv(248)), g249 = input::given(w.rv(249));
  std::vector<Prop> props{{41030, true, 0}};
  if (g247) props.push_back({41034, true, 0});
  if (g248) props.push_back({41035, true, 0});
  if (g249) props.push_back({41031, true, 0});
  props.push_back({41032, true, 0});
  props.push_back({41033, true, 0});
  w.list_set(w.properties(props));
  w.open("PRM2_INP");
  w.o.real(1, w.rv(253));
  if (g247) w.o.real(0, w.rv(247));
  if (g248) w.o.real(0, w.rv(248));
  w.o.end();
  if (g249) w.o.real(0, w.rv(249));
  w.o.real(0, w.rv(250));
  w.o.real(2, w.rv(251));
  w.o.end();
}

void heat_loss(Writer& w) {
  w.list_set(w.properties({{41036, true, 13}, {41037, true, 13}}));
  w.open("HTLS_INP");
  w.converted(1, w.rv(237), 13, false);
  w.converted(0, w.rv(238), 13, false);
  w.o.text(2, " ");
  w.o.end();
}

// One value of a section table: the REALV list (or INTV list for an integer) at `word`.
struct Column {
  Int code, word, unit;
  bool integer;
  bool declared_real;  // the property's type token
};

// A record of rows, one per section or correlation: identifier set, property set, list set of
// both, then the rows between " " brackets.
void table(Writer& w, Int count, Int id_word, const char* id_set, const char* key, const std::vector<Column>& cols,
           Int converted_units_from, Int drop_zero_units_to) {
  std::vector<Int> ids;
  for (Int m = 1; m <= count; ++m) ids.push_back(w.ilist(id_word, m));
  const Int set = w.identifiers(id_set, ids);
  std::vector<Prop> props;
  for (const auto& c : cols) props.push_back({c.code, c.declared_real, c.unit});
  const Int p = w.properties(props);
  w.list_set(p, set);
  w.open(key);
  w.o.text(1, " ");
  for (Int m = 1; m <= count; ++m)
    for (size_t k = 0; k < cols.size(); ++k) {
      const Column& c = cols[k];
      if (c.integer) {
        w.o.integer(0, w.ilist(c.word, m));
      } else if (c.unit != 0 && static_cast<Int>(k) + 1 >= converted_units_from) {
        w.converted(0, w.rlist(c.word, m), c.unit, static_cast<Int>(k) + 1 <= drop_zero_units_to);
      } else {
        w.o.real(0, w.rlist(c.word, m));
      }
    }
  w.o.text(2, " ");
  w.o.end();
}

void packed_sections(Writer& w) {
  const std::vector<Column> cols = {
      {41071, 1694, 0, false, true},  {41074, 1695, 27, false, true}, {41077, 1696, 27, false, true},
      {41073, 1697, 18, false, true}, {41076, 1698, 18, false, true}, {41072, 1699, 51, false, true},
      {41075, 1700, 51, false, true}, {41094, 1701, 0, false, true},  {41093, 1702, 0, false, true},
      {41078, 1703, 0, false, true},  {41079, 1704, 0, false, true},  {41080, 1709, 0, true, false},
      {41081, 1710, 0, false, true},  {41084, 1711, 0, false, true},  {41085, 1712, 0, false, true},
      {41086, 1713, 17, false, true}, {41087, 1714, 21, false, true}, {41088, 1715, 17, false, true},
      {41089, 1716, 17, false, true}, {41090, 1717, 17, false, true}, {41091, 1718, 0, false, true},
      {41092, 1719, 0, false, true},  {41083, 1733, 0, false, true}};
  table(w, w.iv(1745), 1684, "PR2_SEC", "VTPR_INP", cols, 1, 23);
}

void tray_sections(Writer& w) {
  const std::vector<Column> cols = {
      {41071, 1756, 0, false, true},  {41074, 1757, 27, false, true}, {41077, 1758, 27, false, true},
      {41073, 1759, 18, false, true}, {41076, 1760, 18, false, true}, {41072, 1761, 51, false, true},
      {41075, 1762, 51, false, true}, {41078, 1764, 0, false, true},  {41079, 1765, 0, false, true},
      {41080, 1770, 0, true, false},  {41081, 1771, 0, false, true},  {41082, 1772, 17, false, true},
      {41083, 1786, 0, false, true}};
  table(w, w.iv(1800), 1746, "TR2_SEC", "VTTR_INP", cols, 1, 7);
}

// Correlation tables: values k from the REALV lists at INTV words first + k, unconverted.
void correlations(Writer& w, Int count, Int id_word, Int first, const char* set, const char* key,
                  const std::vector<Int>& codes, Int integer_code) {
  std::vector<Column> cols;
  for (size_t k = 0; k < codes.size(); ++k)
    cols.push_back({codes[k], first + 1 + static_cast<Int>(k), 0, false, codes[k] != integer_code});
  table(w, count, id_word, set, key, cols, 1, 0);
}

bool positive(const SummaryIn& in, Int w) { return dms::position_given(in.intv(w), in.imiss); }

}  // namespace

void summary_input_tables(SummaryOut& o, const SummaryIn& in) {
  Writer w{o, in};
  parameters(w);
  heat_loss(w);
  if (positive(in, 1745)) packed_sections(w);
  if (positive(in, 1800)) tray_sections(w);
  if (positive(in, 2028))
    correlations(w, in.intv(2028), 1978, 1979, "PGC_ID", "PGC_INP",
                 {41038, 41039, 41040, 41041, 41065, 41066, 41043, 41044, 41045, 41046, 41047, 41067, 41068, 41049, 41050,
                  41051, 41052, 41053, 41069, 41070, 41055, 41056, 41057, 41058, 41059, 41060, 41061, 41062, 41063, 41064},
                 41067);
  if (positive(in, 2079)) {
    std::vector<Int> codes;
    for (Int c = 41038; c <= 41064; ++c) codes.push_back(c);
    correlations(w, in.intv(2079), 2029, 2031, "TGC_ID", "TGC_INP", codes, 41048);
  }
}

void summary_thermosyphon(SummaryOut& o, const SummaryIn& in) {
  Writer w{o, in};
  const bool three = in.ialg == 3;
  const Real m = in.missing;
  auto list_at = [&](Int word) -> Real* {
    const Int p = in.intv(word);
    return dms::position_given(p, in.imiss) && p + in.ncl - 1 <= in.realv.size() ? &in.realv(p) : nullptr;
  };
  w.list_set(w.properties({{151, true, 20}, {152, true, 22}, {153, true, 0}, {154, true, 11}, {155, true, 13},
                           {156, true, 0}, {102, true, 10}, {103, true, 12}, {576, false, 0}, {8101, true, 11},
                           {8103, true, 10}}));
  Real* x = list_at(391);
  Real* y = list_at(394);
  Real* x1 = list_at(392);
  Real* x2 = list_at(393);
  Int ncomp = DMS_NCOMP.i(dmsw::NCOMP), zero = 0, one = 1;
  Int ncl = in.ncl;
  auto expack = [&](Real* a, Real* b, Int dir) {
    if (a && b) TGS_EXPACK(&one, &ncl, &ncomp, in.idx, in.work, a, b, &dir);
  };
  expack(x, y, zero);
  if (three) expack(x1, x2, zero);
  const Real vf = w.rv(108), flow = in.scaled(w.rv(109));
  w.open("TREB_RES");
  w.converted(1, w.rv(106), 20, true);
  w.converted(0, w.rv(107), 22, true);
  o.real(0, vf);
  w.converted(0, flow, 11, true);
  w.converted(0, in.scaled(w.rv(110)), 13, true);
  o.real(0, w.in.intv(intv::IALG) == 3 ? w.rv(111) : m);
  Int n = in.ncl;
  const Real mx = x ? PPUTL_AVEMW(&n, in.idx, x) : 0.0, my = y ? PPUTL_AVEMW(&n, in.idx, y) : 0.0;
  const Real vx = x ? PPUTL_AVEVL(&n, in.idx, x) : 0.0, vy = y ? PPUTL_AVEVL(&n, in.idx, y) : 0.0;
  w.converted(0, (mx * (1 - vf) + my * vf) * flow, 10, true);
  w.converted(0, (vx * (1 - vf) + vy * vf) * flow, 12, true);
  // A bottom without a sump circulation keeps no sump flows.
  if (UU_KDXC17.i(kdxc17::BOTTOM) < 2) in.realv(213) = in.realv(214) = m;
  const Real sump = w.rv(213);
  kept().scratch = !(sump < m) ? 0 : sump >= 0 ? -1 : 1;
  o.scratch = kept().scratch;
  o.integer(0, kept().scratch);
  w.converted(0, in.scaled(std::abs(w.rv(213))), 11, true);
  w.converted(0, in.scaled(std::abs(w.rv(214))), 10, true);
  o.text(2, " ");
  o.end();
  // The compositions of the reboiler's streams, one value per listed component.
  std::vector<std::string> names;
  for (Int k = 1; k <= in.ncl; ++k) {
    const Int c = in.idx[k - 1], p = DMS_IPOFF4.i(2);
    names.push_back(unpack4(plex(p + 2 * c - 1)) + unpack4(plex(p + 2 * c)));
  }
  const Int comps = w.identifiers("COMPONENTS", {}, names);
  const std::vector<Prop> props = three ? std::vector<Prop>{{158, true, 0}, {159, true, 0}, {160, true, 0}}
                                        : std::vector<Prop>{{157, true, 0}, {160, true, 0}};
  const Int set = w.properties(props);
  w.list_set(comps, set);
  w.open("TREB_XXY");
  bool first = true;
  for (Real* v : three ? std::vector<Real*>{x1, x2, y} : std::vector<Real*>{x, y})
    for (Int k = 1; k <= in.ncl; ++k) {
      o.real(first ? 1 : 0, v ? v[k - 1] : m);
      first = false;
    }
  o.text(2, " ");
  o.end();
  expack(x, y, one);
  if (three) expack(x1, x2, one);
}

void reset_summary_inputs() { kept() = Kept{}; }

}  // namespace kdx::results
