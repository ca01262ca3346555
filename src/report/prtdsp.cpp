// PRTDSP: the DESIGN SPECIFICATIONS section of the block report: every design specification
// with its type, qualifiers (streams, components, stage and phase, and the base quantities of
// ratios and recoveries), unit, specified and calculated value in report units.
//   In: the inlet and outlet lists, INTV lists 2176-2191, 2205, 2238 and REALV values; the
//   report scale factor; the page record of the report library.
//   Out: report lines; the unit label of the last conversion in `label`. Status: none.
//   Kept state: none.
#include <algorithm>
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/store.h"
#include "engine/report/report.h"
#include "engine/upp/upp.h"
#include "src/shared/id_text.h"
#include "src/records/records.h"
#include "src/report/pass.h"
#include "src/report/report.h"

namespace kdx {

namespace {

using report::put;

enum class Group { Fraction, Flow, Recovery, Ratio, Temperature, Property, Plain, None };

struct DsType {
  const char* keyword;
  Int code;
  bool scaled;
  Group group;
};

// Design-specification types 1 to 47; 30-35 repeat 9-14.
constexpr DsType KEYDST[47] = {
    {"PURITY", 0, false, Group::Fraction},      {"RECOV", 0, false, Group::Recovery},
    {"RATE", 11, true, Group::Flow},            {"RATIO", 0, false, Group::Ratio},
    {"TEMP", 22, false, Group::Temperature},    {"PROP", 0, false, Group::Property},
    {"PROP-DIFF", 0, false, Group::Property},   {"PROP-RATIO", 0, false, Group::Property},
    {"MOLE-D", 11, true, Group::Plain},         {"MOLE-B", 11, true, Group::Plain},
    {"MOLE-L1", 11, true, Group::None},         {"MOLE-VN", 11, true, Group::None},
    {"MOLE-RR", 0, false, Group::None},         {"MOLE-BR", 0, false, Group::None},
    {"Q1", 13, true, Group::Plain},             {"QN", 13, true, Group::Plain},
    {"T1", 22, false, Group::None},             {"MASS-FRAC", 0, false, Group::Fraction},
    {"MOLE-FRAC", 0, false, Group::Fraction},   {"MASS-RECOV", 0, false, Group::Recovery},
    {"MOLE-RECOV", 0, false, Group::Recovery},  {"MASS-FLOW", 10, true, Group::Flow},
    {"MOLE-FLOW", 11, true, Group::Flow},       {"MASS-RATIO", 0, false, Group::Ratio},
    {"MOLE-RATIO", 0, false, Group::Ratio},     {"STDVOL-FRAC", 0, false, Group::Fraction},
    {"STDVOL-RECOV", 0, false, Group::Recovery}, {"STDVOL-FLOW", 12, true, Group::Flow},
    {"STDVOL-RATIO", 0, false, Group::Ratio},   {"MOLE-D", 11, true, Group::Plain},
    {"MOLE-B", 11, true, Group::Plain},         {"MOLE-L1", 11, true, Group::None},
    {"MOLE-VN", 11, true, Group::None},         {"MOLE-RR", 0, false, Group::None},
    {"MOLE-BR", 0, false, Group::None},         {"MASS-D", 10, true, Group::Plain},
    {"MASS-B", 10, true, Group::Plain},         {"MASS-L1", 10, true, Group::None},
    {"MASS-VN", 10, true, Group::None},         {"MASS-RR", 0, false, Group::None},
    {"MASS-BR", 0, false, Group::None},         {"STDVOL-D", 12, true, Group::Plain},
    {"STDVOL-B", 12, true, Group::Plain},       {"STDVOL-L1", 12, true, Group::None},
    {"STDVOL-VN", 12, true, Group::None},       {"STDVOL-RR", 0, false, Group::None},
    {"STDVOL-BR", 0, false, Group::None},
};

constexpr const char* kPhase[4] = {"PHASE: L ", "PHASE: V ", "PHASE: L1", "PHASE: L2"};
constexpr const char* kBasePhase[4] = {"BASE-PHASE: L ", "BASE-PHASE: V ", "BASE-PHASE: L1", "BASE-PHASE: L2"};

// The page record as the section sizes its chunks: lines used and the page length. An unpaged
// report has room for everything.
constexpr Int kUnpaged = Int(1) << 30;
Int used() { return ZREP_RPT.i(report::RPT_LINES_USED); }
Int length() { return ZREP_RPT.i(report::RPT_PAGE_LENGTH) > 0 ? ZREP_RPT.i(report::RPT_PAGE_LENGTH) : kUnpaged; }
Int left() { return ZREP_RPT.i(report::RPT_PAGE_LENGTH) > 0 ? length() - used() : kUnpaged; }
// A full page: the next reservation opens a new one, so the column headings are due again.
bool page_full(Int u) { return ZREP_RPT.i(report::RPT_PAGE_LENGTH) > 0 && u >= length(); }

struct Spec {
  Int* intv;
  Real* realv;
  Int nin;
  Int* inlets;
  Int* outlets;
  Int imiss;
  Int k = 0;
  std::string unit, specified, calculated;

  Int iv(Int w) const { return intv[w - 1]; }
  Int entry(Int word) const { return intv[iv(word) + k - 2]; }
  // A list of the pair layout: count and position of spec k.
  Int count(Int word) const {
    const Int l = iv(word);
    return l >= 1 ? std::max<Int>(intv[l + 2 * k - 3], 0) : 0;
  }
  Int item(Int word, Int j) const { return intv[intv[iv(word) + 2 * k - 2] + j - 2]; }
};

std::string stage_id(Int s) { return fmt::A(fmt::I(s, 3), 8); }
std::string component(Int c) { return fmt::A(component_id(c), 8); }
std::string stream_of(Int list_word) { return fmt::A(stream_id(list_word), 8); }

void header() {
  put({"", "   ****    DESIGN SPECIFICATIONS   **** ", "",
       " NO" + fmt::X(2) + "SPEC-TYPE" + fmt::X(5) + "QUALIFIERS" + fmt::X(14) + "UNIT " + fmt::X(6) + "SPECIFIED " +
           fmt::X(4) + "CALCULATED",
       fmt::X(56) + "VALUE" + fmt::X(9) + "VALUE"});
}

std::string main_line(const Spec& s, const DsType& t, const std::string& qualifier, bool plain) {
  std::string l = " " + fmt::I(s.k, 2) + fmt::X(2) + fmt::A(t.keyword, 12);
  l += plain ? fmt::X(26) : fmt::X(2) + fmt::A(qualifier, 22) + fmt::X(2);
  return l + fmt::A(s.unit, 8) + fmt::X(3) + s.specified + fmt::X(2) + s.calculated;
}
std::string qualifier_line(const std::string& q) { return fmt::X(19) + q; }
std::string continuation(const std::string& id, bool wide) { return fmt::X(wide ? 33 : 28) + id; }

// A list in chunks that each fit the page; the headings open every chunk after a page break.
// `main` writes the first entry on the main line; `header_due` holds for the first chunk.
template <class Id>
void list(Int n, const char* label, bool wide, bool header_due, const Spec& s, const DsType& t, bool main,
          bool fraction, Id id) {
  Int j0 = 1;
  while (j0 <= n) {
    const Int rest = n - j0 + 1;
    Int r = left();
    if (r < rest + 5 && r < 10) r = length() - 5;
    const bool due = j0 > 1 ? true : header_due;
    Int m;
    if (due) {
      m = std::min(rest, r - 5);
    } else {
      m = main && fraction ? std::min(rest, r - 5) : std::min(rest, r);
    }
    // Always one entry at least, so a page too short for the rule still moves the list on.
    m = std::max<Int>(m, 1);
    report::section(due ? m + 5 : m);
    if (due) header();
    for (Int j = j0; j < j0 + m; ++j) {
      const std::string text = id(j);
      if (j == 1 && main) put(main_line(s, t, std::string(label) + text, false));
      else if (j == 1) put(qualifier_line(std::string(label) + text));
      else put(continuation(text, wide));
    }
    j0 += m;
  }
}

void fill(Int& f) {
  report::section(std::max<Int>(left(), 0));
  f = used();
}

// A property specification's quantity code and descriptor, read through its property set; code
// 0 and no descriptor when the set cannot be located.
Int property_quantity(const Spec& s, const Int*& descriptor) {
  descriptor = nullptr;
  if (s.iv(2189) < 1) return 0;
  Int set = s.entry(2189);
  const Int o1 = dms::not_marker(set, s.imiss) ? DMS_LOCATI(&set) : 0;
  if (o1 <= 0) return 0;
  Int qh = plex(o1 + 6).i, dh = plex(o1 + 14).i;
  const Int o2 = DMS_LOCATI(&qh), o3 = DMS_LOCATI(&dh);
  if (o2 <= 0 || o3 <= 0) return 0;
  descriptor = &plex(plex(o3).i).i;
  return plex(o2).i;
}

void values(Spec& s, const DsType& t, Int type, Word* label) {
  const Int at2177 = s.iv(2177), at2238 = s.iv(2238);
  Real sv = at2177 >= 1 ? s.realv[at2177 + s.k - 2] : DMS_RGLOB.r(dmsw::RMISS);
  Real cv = at2238 >= 1 ? s.realv[at2238 + s.k - 2] : DMS_RGLOB.r(dmsw::RMISS);
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  const bool cgiven = dms::below_marker(cv, rmiss), sgiven = dms::below_marker(sv, rmiss);
  const Int format = 10, sixth = 0;
  Word text[5]{};
  Real sout = 0, cout = 0;
  Int code = t.code;
  if (type == 6 || type == 7) {
    const Int* descriptor = nullptr;
    const Int q = property_quantity(s, descriptor);
    code = type == 7 && q == 22 ? 31 : q;
    static constexpr Int kNone[4] = {0, 0, 0, 0};
    UPP_UPPCON(&code, descriptor ? descriptor : kNone, &sv, &sout, label, &format, &sixth, label);
    UPP_UPPCON(&code, descriptor ? descriptor : kNone, &cv, &cout, label, &format, &sixth, label);
    // Flows and duties of a property set are scaled as the column's own flows are; a missing
    // value stays the marker.
    if ((q >= 9 && q <= 13) || q == 19) {
      if (dms::given(sout)) sout *= report::scale();
      if (dms::given(cout)) cout *= report::scale();
    }
  } else {
    if (t.scaled) {
      sv *= report::scale();
      cv *= report::scale();
    }
    ZREP_RCONV1(&code, &cv, &cout, label, &format, &sixth, text);
    ZREP_RCONV1(&code, &sv, &sout, label, &format, &sixth, text);
  }
  // A run that ended before its specifications were evaluated has no calculated value: the
  // marker is said to be missing, not printed as a number.
  s.calculated = cgiven ? fmt::G(cout, 12, 5) : fmt::A("   MISSING", 12);
  s.specified = sgiven ? fmt::G(sout, 12, 5) : fmt::A("   MISSING", 12);
  s.unit = code == 0 ? "" : unpack_words(label, 2);
}

}  // namespace

void PRTDSP(Int& nin, Int* inlets, Int& /*nout*/, Int* outlets, Int& /*lintv*/, Int* intv, Int& /*lrealv*/,
            Real* realv, Word* label, Int* /*ncomp*/, Int& /*ncl*/, Int* /*idxcl*/) {
  const Int n = intv[2205 - 1];
  if (n <= 0 || !dms::given(n)) return;
  Spec s{intv, realv, nin, inlets, outlets, DMS_GLOBAL.i(dmsw::IMISS), 0, "", "", ""};
  for (s.k = 1; s.k <= n; ++s.k) {
    const Int type = s.entry(2176);
    if (type < 1 || type > 47) continue;
    const DsType& t = KEYDST[type - 1];
    values(s, t, type, label);
    const bool first = s.k == 1;
    const Int stage = s.entry(2182);
    const bool staged = dms::not_marker(stage, s.imiss);
    const Int nc = s.count(2184), ns = s.count(2186), nbc = s.count(2185), nbs = s.count(2187);
    auto comp = [&](Int word) { return [&, word](Int j) { return component(s.item(word, j)); }; };
    auto product = [&](Int j) { return stream_of(outlets[s.item(2186, j) - nin - 1]); };
    auto feed = [&](Int j) { return stream_of(inlets[s.item(2187, j) - 1]); };
    auto phase_line = [&](const char* const* table, Int code) {
      if (code >= 0 && code <= 3) put(qualifier_line(table[code]));
    };
    // Main line with a stage: fraction, flow, ratio and property groups.
    auto staged_main = [&]() {
      if (left() < nc + 6) {
        Int ignored = 0;
        fill(ignored);
      }
      const bool due = first || page_full(used());
      report::section(due ? 7 : 2);
      if (due) header();
      put(main_line(s, t, "STAGE:   " + stage_id(stage), false));
      phase_line(kPhase, s.entry(2180));
    };
    // The stream list carrying the main line.
    Int f = 0;
    auto streams_main = [&](bool fraction) {
      if (left() < nc + ns + 5) fill(f);
      list(ns, "STREAMS: ", false, first || page_full(f), s, t, true, fraction, product);
    };
    auto base_list = [&](Int count, const char* lbl, auto id) {
      if (count <= 0) return;
      Int fb = 0;
      if (left() < count) fill(fb);
      list(count, lbl, true, page_full(fb), s, t, false, false, id);
    };
    switch (t.group) {
      case Group::Fraction:
      case Group::Flow:
        if (!staged) streams_main(t.group == Group::Fraction);
        else staged_main();
        if (nc > 0) list(nc, "COMPS:   ", false, false, s, t, false, false, comp(2184));
        base_list(nbc, "BASE-COMPS:   ", comp(2185));
        break;
      case Group::Recovery:
        streams_main(false);
        if (nc > 0) list(nc, "COMPS:   ", false, false, s, t, false, false, comp(2184));
        base_list(nbs, "BASE-STREAMS: ", feed);
        break;
      case Group::Ratio:
      case Group::Property: {
        if (!staged) {
          streams_main(false);
          base_list(nbs, "BASE-STREAMS: ", feed);
        } else {
          staged_main();
          const Int base = s.entry(2183);
          if (dms::not_marker(base, s.imiss)) {
            const Int bp = s.entry(2191);
            report::section(dms::not_marker(bp, s.imiss) ? 2 : 1);
            put(qualifier_line("BASE-STAGE:   " + stage_id(base)));
            if (dms::not_marker(bp, s.imiss)) phase_line(kBasePhase, bp);
          }
        }
        if (t.group == Group::Ratio) {
          if (nc > 0) list(nc, "COMPS:   ", false, false, s, t, false, false, comp(2184));
          base_list(nbc, "BASE-COMPS:   ", comp(2185));
        }
        break;
      }
      case Group::Temperature: {
        if (!staged) break;
        const bool due = first || page_full(used());
        report::section(due ? 6 : 1);
        if (due) header();
        put(main_line(s, t, "STAGE:   " + stage_id(stage), false));
        if (VT_VTMODE.i(words::VTCALC) != 0) phase_line(kPhase, s.entry(2180));
        break;
      }
      case Group::Plain: {
        const bool due = first || (ZREP_RPT.i(report::RPT_PAGE_LENGTH) > 0 && used() >= length() - 2);
        report::section(due ? 6 : 1);
        if (due) header();
        put(main_line(s, t, "", true));
        break;
      }
      case Group::None:
        break;
    }
  }
}

}  // namespace kdx
