// UDL3SM: the column's result summary tables. Selector 0 records one feed flash of the report
// pass; selector 1 writes the stage and component sets and the efficiency tables ("R6_DPLS");
// selector 2 the hydraulic stream table ("R7_DPLS": the temperatures and compositions of the
// vapour and the liquid that flow to each stage).
//   In: the stage count, the component list, INTV/REALV lists (efficiencies at INTV 1081, 1083,
//   1084; efficiency sections at 1221 to 1225), the flash results (DMS_STWKWK, SHS_STWORK).
//   Out: summary items and records; DMS_SUMGLB words 2 to 4; with selector 0 the per-feed arrays.
//   Status: none. Kept state: none.
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/flash/records.h"
#include "engine/report/report.h"
#include "src/results/sumitems.h"
#include "src/shared/store.h"
#include "src/sizing/sizing.h"

namespace kdx {

namespace {

constexpr Int kSmTemperature = 22;

struct SmWriter {
  results::SummaryOut o;
  Int* blkptr;
  // Set header: its number, then the kind name as a one-item list.
  Int header(const std::string& kind) {
    o.text(0, "IDSET");
    o.text(7, "ID_");
    const Int id = DMS_SUMGLB.i(3)++;
    o.integer(0, id);
    o.text(3, kind);
    return id;
  }
  Int counted(const std::string& kind, Int count) {
    const Int id = header(kind);
    o.text(1, " ");
    o.text(7, "#");
    o.integer(0, count);
    o.text(2, " ");
    return id;
  }
  void ref(Int pos, Int set) {
    o.text(7, "%ID_");
    o.integer(pos, set);
  }
  Int list_set() {
    const Int l = DMS_SUMGLB.i(4)++;
    o.text(0, "LSET");
    o.text(7, "L_");
    o.integer(0, l);
    DMS_SUMGLB.i(2) = l;
    return l;
  }
  // ( A & B ) of two sets, the second closing the bracket.
  void pair(Int a, Int b) {
    list_set();
    o.text(1, " ");
    ref(0, a);
    o.text(0, "&");
    ref(0, b);
    o.text(2, " ");
  }
  // The efficiency property set: first list, with the second one on three-phase columns.
  Int efficiency_props(bool three) {
    const Int id = header("PROPERTIES");
    o.integer(1, 810);
    if (three) {
      o.text(0, "*2");
      o.integer(0, 21);
    }
    o.text(2, "*2");
    return id;
  }
  void open(const char* key) {
    o.open(blkptr, key);
    o.text(1, " ");
  }
  void close() {
    o.text(2, " ");
    o.end();
  }
  std::string id8(Int c) {
    std::string s = component_id(c);
    s.resize(8, ' ');
    return s;
  }
};

struct SmLists {
  const Int* intv;
  const Real* realv;
  Int lintv, lrealv, imiss;
  Real rmiss;
  // Element k of the REALV list whose position is INTV word w: the missing marker off the list.
  Real r(Int w, Int k) const {
    const Int at = intv[w - 1];
    return at != imiss && at >= 1 && at + k - 1 <= lrealv && k >= 1 ? realv[at + k - 2] : rmiss;
  }
  Int i(Int w, Int k, Int otherwise) const {
    const Int at = intv[w - 1];
    return at != imiss && at >= 1 && at + k - 1 <= lintv && k >= 1 ? intv[at + k - 2] : otherwise;
  }
  Int word(Int w) const { return intv[w - 1] != imiss ? intv[w - 1] : 0; }
};

// Selector 0: the flash just made for feed d, as the feed-flash table reads it later.
void sm_record_feed(Int ncc, const Int* ids, bool three, bool fw, Real* vf, Real* temp, Real* l1, Real* x, Real* x1,
                    Real* x2, Real* y, Int nf, Int nr, Int d, Int* fed, const Real* rarea, const Int* iarea) {
  namespace sw = flash::stwork;
  fed[nr - 1] = d;
  vf[d - 1] = DMS_STWKWK.r(stwk::VF);
  temp[d - 1] = DMS_STWKWK.r(stwk::T);
  if (three || fw) l1[d - 1] = DMS_STWKWK.r(stwk::L1FRAC);
  const Int n = DMS_STWKWK.i(stwk::NLIST);
  for (Int j = 1; j <= ncc; ++j) {
    const Int at = d + (j - 1) * nf - 1;
    Int e = 0;
    for (Int k = 1; k <= n && iarea && e == 0; ++k)
      if (iarea[SHS_STWORK.i(sw::COMPS) + k - 2] == ids[j - 1]) e = k;
    auto entry = [&](Int word) { return e > 0 && rarea ? rarea[SHS_STWORK.i(word) + e - 2] : 0.0; };
    x[at] = entry(sw::LIQUID);
    y[at] = entry(sw::VAPOUR);
    if (three) x1[at] = entry(sw::LIQUID1), x2[at] = entry(sw::LIQUID2);
  }
}

}  // namespace

void UDL3SM(Int* blkptr, Int& nstg, Int& ncc, Int& /*ndec*/, Int& /*npa*/, Int* intv, Int& lintv, Real* realv,
            Int& lrealv, Word* rdr3x4, Int* ids, Int* /*props*/, Real* vf, Real* temp, Real* l1, Real* x, Real* x1,
            Real* x2, Real* y, Int* /*inlets*/, Int& /*nin*/, Int& nr, Int& nf, Int& d, Int* fed, Real* rarea,
            Int* iarea, Int& selector, Int& fw, Real* /*fhl*/, Real* /*fhv*/, Real* tvt, Real* ytostage,
            Real* xtostage, Real* tlt) {
  const bool three = rdr3x4 != nullptr && (rdr3x4[0].i & 1) != 0;
  const Int n = nstg;
  if (selector != 1 && selector != 2) {
    if (nr >= 1 && d >= 1 && d <= nf)
      sm_record_feed(ncc, ids, three, (fw & 1) != 0, vf, temp, l1, x, x1, x2, y, nf, nr, d, fed, rarea, iarea);
    return;
  }
  SmWriter w{results::SummaryOut{}, blkptr};
  w.o.imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const SmLists l{intv, realv, lintv, lrealv, w.o.imiss, DMS_RGLOB.r(dmsw::RMISS)};
  auto& o = w.o;
  if (selector == 1) {
    o.end();
    const Int s = w.counted("NSTAGE  ", n);
    o.end();
    const Int c = w.header("COMPONENTS");
    o.text(1, " ");
    for (Int j = 1; j <= ncc; ++j) o.text(0, w.id8(ids[j - 1]));
    o.text(2, " ");
    o.end();
    const Int p = w.efficiency_props(three);
    o.end();
    w.list_set();
    o.text(1, " ");
    w.ref(0, p);
    o.text(0, "&");
    w.ref(0, c);
    o.text(0, "&");
    w.ref(2, s);
    o.end();
    const Int r = l.word(1081);
    w.open("R6_DPLS");
    for (Int k = 1; k <= n; ++k)
      for (Int j = 1; j <= ncc; ++j) {
        const Int e = (k - 1) * r + ids[j - 1];
        o.real(0, l.r(1083, e));
        if (three) o.real(0, l.r(1084, e));
      }
    w.close();
    const Int nes = l.word(1225);
    if (nes <= 0) return;
    // The efficiency sections, named by their numbers (their order on the list without them).
    auto number = [&](Int i) { return l.i(1221, i, i); };
    const Int es = w.header("EFF_SEC");
    if (nes == 1) {
      o.integer(3, number(1));
    } else {
      for (Int i = 1; i <= nes; ++i) o.integer(i == 1 ? 1 : i == nes ? 2 : 0, number(i));
    }
    o.end();
    const Int p2 = w.efficiency_props(three);
    o.end();
    w.pair(p2, es);
    o.end();
    w.open("R6_DPLS");
    for (Int i = 1; i <= nes; ++i) {
      const Int e = (l.i(1222, i, 1) - 1) * r + ids[0];
      o.real(0, l.r(1083, e));
      if (three) o.real(0, l.r(1084, e));
    }
    w.close();
    for (Int prop : {220, 313, 314}) {
      const Int ps = w.header("PROPERTIES");
      o.integer(1, prop);
      o.text(2, "*2");
      o.end();
      w.pair(ps, es);
      o.end();
      w.open("R6_DPLS");
      for (Int i = 1; i <= nes; ++i)
        o.integer(0, prop == 220 ? number(i) : l.i(prop == 313 ? 1222 : 1223, i, l.imiss));
      w.close();
    }
    return;
  }
  // Selector 2: the streams that flow to each stage.
  o.end();
  const Int s = w.counted("NSTAGE  ", n);
  o.end();
  const Int p1 = w.header("PROPERTIES");
  o.integer(1, 294);
  o.text(0, "*2");
  o.integer(8, kSmTemperature);
  o.integer(0, 293);
  o.text(0, "*2");
  o.integer(8, kSmTemperature);
  o.text(2, " ");
  o.end();
  const Int c = w.header("COMPONENTS");
  if (ncc == 0) o.text(3, " ");
  for (Int j = 1; j <= ncc; ++j) o.text(j == 1 ? 1 : 0, w.id8(ids[j - 1]));
  if (ncc > 0) o.text(2, " ");
  o.end();
  const Int p2 = w.header("PROPERTIES");
  o.integer(1, 36);
  o.text(0, "*2");
  o.integer(0, 39);
  o.text(2, "*2");
  o.end();
  w.list_set();
  o.text(1, " ");
  o.text(1, " ");
  w.ref(0, p1);
  o.text(1, " ");
  w.ref(0, p2);
  o.text(0, "&");
  w.ref(2, c);
  o.text(2, " ");
  o.text(0, "&");
  w.ref(2, s);
  const Int b = DMS_LOCATI(&DMS_SUMGLB.i(1));
  const Int u22 = b > 0 ? plex(b + kSmTemperature - 1).i : kSmTemperature;
  o.end();
  w.open("R7_DPLS");
  for (Int k = 1; k <= n; ++k) {
    o.real(0, results::summary_value(kSmTemperature, tvt[k - 1]));
    o.integer(8, u22);
    o.real(0, three ? 0.0 : results::summary_value(kSmTemperature, tlt[k - 1]));
    o.integer(8, u22);
    for (Int j = 1; j <= ncc; ++j) {
      const size_t e = static_cast<size_t>((k - 1) * ncc + j - 1);
      o.real(0, three ? 0.0 : xtostage[e]);
      o.real(0, ytostage[e]);
    }
  }
  w.close();
}

}  // namespace kdx
