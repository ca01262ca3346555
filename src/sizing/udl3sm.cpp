// UDL3SM: the column's result summary tables. Selector 0 records one feed flash of the report
// pass; selector 1 writes the stage and component sets and the efficiency tables ("R6_DPLS");
// selector 2 the hydraulic stream table ("R7_DPLS": the temperatures and compositions of the
// vapour and the liquid that flow to each stage).
//   In: the stage count, the component list, INTV/REALV lists (efficiencies at INTV 1081, 1083,
//   1084; efficiency sections at 1221 to 1225), the flash results (DMS_STWKWK, SHS_STWORK).
//   Out: summary items and records; DMS_SUMGLB words 2 to 4; with selector 0 the per-feed arrays.
//   Status: none. Kept state: none.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/flash/records.h"
#include "engine/llex/records.h"
#include "engine/props/ppmon.h"
#include "engine/report/report.h"
#include "engine/uu/uu.h"
#include "src/shared/id_text.h"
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
  // ( ( A ( B & C ) ) & D ): for every member of D, A's members and then B's for every member of C.
  void nested(Int a, Int b, Int c, Int d) {
    list_set();
    o.text(1, " ");
    o.text(1, " ");
    ref(0, a);
    o.text(1, " ");
    ref(0, b);
    o.text(0, "&");
    ref(2, c);
    o.text(2, " ");
    o.text(0, "&");
    ref(2, d);
  }
  // ( A & B ), the second set closing the bracket.
  void closed_pair(Int a, Int b) {
    list_set();
    o.text(1, " ");
    ref(0, a);
    o.text(0, "&");
    ref(2, b);
  }
  // ( A ): a table of one record.
  void single(Int a) {
    list_set();
    o.text(1, " ");
    ref(0, a);
    o.text(2, " ");
  }
  // A property set of (code, quantity code) members, 0 for a member without a quantity; with
  // close_blank a blank item closes the list, else its last "*2" does.
  Int props(const std::vector<std::pair<Int, Int>>& members, bool close_blank) {
    const Int id = header("PROPERTIES");
    size_t k = 0;
    for (const auto& [code, q] : members) {
      const bool last = ++k == members.size();
      o.integer(k == 1 ? 1 : 0, code);
      o.text(last && !close_blank ? 2 : 0, "*2");
      if (q != 0) o.integer(8, q);
    }
    if (close_blank) o.text(2, " ");
    return id;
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
  // The engine's unit index of quantity code q, from its summary block.
  static Int unit_index(Int q) {
    const Int b = DMS_LOCATI(&DMS_SUMGLB.i(1));
    return b > 0 ? plex(b + q - 1).i : q;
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
    return dms::position_given(at, imiss) && at + k - 1 <= lrealv && k >= 1 ? realv[at + k - 2] : rmiss;
  }
  Int i(Int w, Int k, Int otherwise) const {
    const Int at = intv[w - 1];
    return dms::position_given(at, imiss) && at + k - 1 <= lintv && k >= 1 ? intv[at + k - 2] : otherwise;
  }
  Int word(Int w) const { return dms::not_marker(intv[w - 1], imiss) ? intv[w - 1] : 0; }
  // REALV word k itself.
  Real at(Int k) const { return k >= 1 && k <= lrealv ? realv[k - 1] : rmiss; }
  // The n components of slot s of the per-component REALV list at INTV word w.
  std::vector<Real> comps(Int w, Int s, Int n) const {
    std::vector<Real> c(static_cast<size_t>(std::max<Int>(n, 1)), 0.0);
    for (Int i = 1; i <= n; ++i) c[i - 1] = r(w, (s - 1) * n + i);
    return c;
  }
  std::vector<Real> comps_at(Int w, Int n) const { return comps(w, 1, n); }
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


// The efficiency sections: one efficiency a section, and the sections' numbers, first and last
// stages.
void sm_efficiency_sections(SmWriter& w, const SmLists& l, const Int* ids, bool three, Int nes, Int r) {
  auto& o = w.o;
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
}

// The equipment tables: what the selector-1 call needs of its arguments beyond the lists.
struct SmEquipment {
  Int nstg, ncc, ndec, npa, nr, nf;
  bool three, fw;
  const Int* ids;
  const Int* pr;
  Int nrec;  // property records on the list (the last one serves slots past it)
  const Real *vf, *temp, *l1, *x, *x1, *x2, *y, *fhl, *fhv;
  const Int* inlets;
  const Int* fed;
  Int c, s;  // the component and stage sets of this call
};

// The property calls of one slot (a stage, decanter, side return or the bottom circulation).
struct SmProps {
  const SmEquipment& e;
  Int level = UU_KDXRC1.i(uurc1::PLEVEL), ctrl = UU_KDXRC1.i(10);
  Real rmiss = DMS_RGLOB.r(dmsw::RMISS), floor = DMS_RGLOB.r(dmsw::FLOOR);
  std::array<Int, 6> record(Int slot) const {
    std::array<Int, 6> r{};
    const Int k = std::clamp<Int>(slot, 1, std::max<Int>(e.nrec, 1));
    if (e.pr != nullptr && e.nrec >= 1) std::copy_n(e.pr + 6 * (k - 1), 6, r.begin());
    return r;
  }
  // The second liquid's record of a slot; a second liquid that is water alone in a free-water
  // column takes the free-water record (word 5) in place of its first word.
  std::array<Int, 6> second(Int slot, const Real* x2) const {
    std::array<Int, 6> r = record(slot + LLEX_RDNBOP.i(1));
    const Int wpos = UU_KDXC13.i(uufw::WATER);
    if (e.fw && wpos >= 1 && wpos <= e.ncc && std::abs(x2[wpos - 1] - 1.0) < floor) r[0] = r[4];
    return r;
  }
  Real call(void (*f)(const Real*, const Real*, const Real*, const Int*, const Int*, const Int*, const Int*,
                      const Int*, const Int*, Real*, Real*, Int*),
            Real t, Real p, const Real* z, const std::array<Int, 6>& r) const {
    // A slot the results left without its state has no properties.
    if (!(dms::below_marker(t, rmiss) && dms::below_marker(p, rmiss))) return rmiss;
    Int n = e.ncc, code = 1, st = 0;
    Real v = 0.0, dv = 0.0;
    f(&t, &p, z, &n, e.ids, r.data(), &level, &ctrl, &code, &v, &dv, &st);
    return v;
  }
  Real vol(void (*f)(const Real*, const Real*, const Real*, const Int*, const Int*, const Int*, const Int*,
                     const Int*, Real*, Real*, Int*),
           Real t, Real p, const Real* z, const std::array<Int, 6>& r) const {
    if (!(dms::below_marker(t, rmiss) && dms::below_marker(p, rmiss))) return 0.0;
    Int n = e.ncc, code = 1, st = 0;
    Real v = 0.0, dv = 0.0;
    f(&t, &p, z, &n, e.ids, r.data(), &level, &code, &v, &dv, &st);
    return v;
  }
  Real hl(Real t, Real p, const Real* z, const std::array<Int, 6>& r) const { return call(PPMON_ENTHL, t, p, z, r); }
  Real hv(Real t, Real p, const Real* z, const std::array<Int, 6>& r) const { return call(PPMON_ENTHV, t, p, z, r); }
  // Molar densities; a zero volume has no density and gives the missing marker.
  Real dl(Real t, Real p, const Real* z, const std::array<Int, 6>& r) const {
    const Real v = vol(PPMON_VOLL, t, p, z, r);
    return v != 0.0 ? 1.0 / v : rmiss;
  }
  Real dv(Real t, Real p, const Real* z, const std::array<Int, 6>& r) const {
    const Real v = vol(PPMON_VOLV, t, p, z, r);
    return v != 0.0 ? 1.0 / v : rmiss;
  }
};

// Writes (value converted with q, unit index of q); a missing value is written as it is.
struct SmValues {
  results::SummaryOut& o;
  Real rmiss;
  Int u(Int q) const { return SmWriter::unit_index(q); }
  void put(Real v, Int q) {
    o.real(0, dms::below_marker(v, rmiss) ? results::summary_value(q, v) : v);
    o.integer(8, u(q));
  }
  // A value that is not there: zero, not converted, with the unit index.
  void zero(Int q) {
    o.real(0, 0.0);
    o.integer(8, u(q));
  }
};

constexpr Int kQFlow = 11, kQTemp = 22, kQMolarDensity = 37, kQMassDensity = 38, kQEnthalpy = 39;

// Decanters: the two liquids' enthalpies and molar densities.
void sm_decanters(SmWriter& w, const SmLists& l, const SmEquipment& e, const SmProps& pp, SmValues& v) {
  auto& o = w.o;
  o.end();
  const Int d = w.counted("DECANTER", e.ndec);
  o.end();
  const Int pd = w.props({{89, kQEnthalpy}, {90, kQEnthalpy}, {995, kQMolarDensity}, {996, kQMolarDensity}}, true);
  o.end();
  w.closed_pair(pd, d);
  o.end();
  w.open("R1_DPLS");
  for (Int j = 1; j <= e.ndec; ++j) {
    const Int s = e.nstg + j;
    const Real t = l.r(107, s), p = l.r(108, s);
    const std::vector<Real> x1 = l.comps(124, s, e.ncc), x2 = l.comps(125, s, e.ncc);
    const auto r1 = pp.record(s), r2 = pp.second(s, x2.data());
    v.put(pp.hl(t, p, x1.data(), r1), kQEnthalpy);
    v.put(pp.hl(t, p, x2.data(), r2), kQEnthalpy);
    v.put(pp.dl(t, p, x1.data(), r1), kQMolarDensity);
    v.put(pp.dl(t, p, x2.data(), r2), kQMolarDensity);
  }
  w.close();
}

// Side returns: phase enthalpies, densities and compositions.
void sm_returns(SmWriter& w, const SmLists& l, const SmEquipment& e, const SmProps& pp, SmValues& v, Int z, Int px) {
  auto& o = w.o;
  o.end();
  const Int h = w.counted("ICSTRM  ", e.npa);
  o.end();
  std::vector<std::pair<Int, Int>> m = {{61, kQEnthalpy}, {88, kQEnthalpy}, {925, kQMolarDensity}, {926, kQMolarDensity}};
  if (e.three)
    m.insert(m.end(), {{89, kQEnthalpy}, {90, kQEnthalpy}, {995, kQMolarDensity}, {996, kQMolarDensity}, {7005, 0}});
  const Int ph = w.props(m, true);
  o.end();
  w.nested(ph, px, e.c, h);
  o.end();
  w.open("R2_DPLS");
  for (Int j = 1; j <= e.npa; ++j) {
    const Int s = z + j;
    const Real t = l.r(107, s), p = l.r(108, s);
    // Without the results' own vapour fraction and liquid split of the return, its flows say them.
    const Real lf = l.r(109, s), vflow = l.r(112, s), l1f = l.r(110, s);
    Real vf = l.r(1035, j), b = l.r(1039, j);
    if (!dms::below_marker(vf, pp.rmiss) && dms::below_marker(lf, pp.rmiss) && dms::below_marker(vflow, pp.rmiss) && lf + vflow > 0.0) vf = vflow / (lf + vflow);
    if (!dms::below_marker(b, pp.rmiss) && dms::below_marker(lf, pp.rmiss) && dms::below_marker(l1f, pp.rmiss)) b = lf > 0.0 ? l1f / lf : 1.0;
    const std::vector<Real> x = l.comps(123, s, e.ncc), x1 = l.comps(124, s, e.ncc), x2 = l.comps(125, s, e.ncc),
                            y = l.comps(126, s, e.ncc);
    const bool all_vapour = std::abs(vf - 1.0) < pp.floor, no_vapour = vf < 1e-20;
    const auto r = pp.record(s);
    const auto r2 = e.three ? pp.second(s, x2.data()) : r;
    const Real h1 = e.three && b > 0.0 ? pp.hl(t, p, x1.data(), r) : 0.0;
    const Real h2 = e.three && 1.0 - b > 0.0 ? pp.hl(t, p, x2.data(), r2) : 0.0;
    if (all_vapour) v.zero(kQEnthalpy);
    else v.put(e.three ? b * h1 + (1.0 - b) * h2 : pp.hl(t, p, x.data(), r), kQEnthalpy);
    if (no_vapour) v.zero(kQEnthalpy);
    else v.put(pp.hv(t, p, y.data(), r), kQEnthalpy);
    if (all_vapour) v.zero(kQMolarDensity);
    else v.put(pp.dl(t, p, x.data(), r), kQMolarDensity);
    if (no_vapour) v.zero(kQMolarDensity);
    else v.put(pp.dv(t, p, y.data(), r), kQMolarDensity);
    if (e.three) {
      if (all_vapour) {
        v.zero(kQEnthalpy), v.zero(kQEnthalpy), v.zero(kQMolarDensity), v.zero(kQMolarDensity);
        o.real(0, 0.0);
      } else {
        v.put(h1, kQEnthalpy);
        v.put(h2, kQEnthalpy);
        v.put(b > 0.0 ? pp.dl(t, p, x1.data(), r) : 0.0, kQMolarDensity);
        v.put(1.0 - b > 0.0 ? pp.dl(t, p, x2.data(), r2) : 0.0, kQMolarDensity);
        o.real(0, b);
      }
    }
    for (Int i = 0; i < e.ncc; ++i) {
      o.real(0, x[i]);
      if (e.three) o.real(0, x1[i]), o.real(0, x2[i]);
      o.real(0, y[i]);
    }
  }
  o.text(2, " ");
}

// The bottom circulation stream (a thermosyphon reboiler's or a bottom pumparound's).
void sm_bottom(SmWriter& w, const SmLists& l, const SmEquipment& e, const SmProps& pp, SmValues& v) {
  auto& o = w.o;
  o.end();
  std::vector<std::pair<Int, Int>> m = {{61, kQEnthalpy}, {88, kQEnthalpy}, {925, kQMolarDensity}, {926, kQMolarDensity}};
  if (e.three) m.insert(m.end(), {{89, kQEnthalpy}, {90, kQEnthalpy}, {995, kQMolarDensity}, {996, kQMolarDensity}});
  const Int p3 = w.props(m, true);
  o.end();
  w.single(p3);
  o.end();
  w.open("R3_DPLS");
  const Int s = e.nstg + e.ndec + e.npa + 1;
  const Real tb = l.at(107), pb = l.at(106), vb = l.at(108), bb = l.at(111);
  const std::vector<Real> xb = l.comps_at(391, e.ncc), x1b = l.comps_at(392, e.ncc), x2b = l.comps_at(393, e.ncc),
                          yb = l.comps_at(394, e.ncc);
  const auto r = pp.record(s);
  const bool liquid = vb < 1.0, vapour = vb > 0.0;
  v.put(liquid ? pp.hl(tb, pb, xb.data(), r) : 0.0, kQEnthalpy);
  v.put(vapour ? pp.hv(tb, pb, yb.data(), r) : 0.0, kQEnthalpy);
  v.put(liquid ? pp.dl(tb, pb, xb.data(), r) : 0.0, kQMolarDensity);
  v.put(vapour ? pp.dv(tb, pb, yb.data(), r) : 0.0, kQMolarDensity);
  if (e.three) {
    const auto r2 = pp.second(s, x2b.data());
    const bool first = liquid && bb > 0.0, other = liquid && bb < 1.0;
    if (first) v.put(pp.hl(tb, pb, x1b.data(), r), kQEnthalpy);
    else v.zero(kQEnthalpy);
    if (other) v.put(pp.hl(tb, pb, x2b.data(), r2), kQEnthalpy);
    else v.zero(kQEnthalpy);
    if (first) v.put(pp.dl(tb, pb, x1b.data(), r), kQMolarDensity);
    else v.zero(kQMolarDensity);
    if (other) v.put(pp.dl(tb, pb, x2b.data(), r2), kQMolarDensity);
    else v.zero(kQMolarDensity);
  }
  o.text(2, " ");
}

// The feeds the report flashed: vapour fraction, temperature, phase enthalpies and compositions.
void sm_feeds(SmWriter& w, const SmEquipment& e, SmValues& v, Int px) {
  auto& o = w.o;
  o.end();
  const Int fl = w.header("FLASH-ID");
  for (Int r = 1; r <= e.nr; ++r) {
    const Int d = e.fed[r - 1];
    std::string id = d >= 1 && e.inlets != nullptr ? stream_id(e.inlets[d - 1]) : std::string();
    id.resize(8, ' ');
    o.text(r == 1 ? 1 : 0, id);
  }
  o.text(2, " ");
  o.end();
  std::vector<std::pair<Int, Int>> m = {{7003, 0}, {7001, kQTemp}, {61, kQEnthalpy}, {88, kQEnthalpy}};
  if (e.three || e.fw) m.push_back({7005, 0});
  const Int p4 = w.props(m, true);
  o.end();
  w.nested(p4, px, e.c, fl);
  o.end();
  w.open("R4_DPLS");
  for (Int r = 1; r <= e.nr; ++r) {
    const Int d = e.fed[r - 1];
    if (d < 1 || d > e.nf) continue;
    o.real(0, e.vf[d - 1]);
    v.put(e.temp[d - 1], kQTemp);
    v.put(e.fhl != nullptr ? e.fhl[d - 1] : v.rmiss, kQEnthalpy);
    v.put(e.fhv != nullptr ? e.fhv[d - 1] : v.rmiss, kQEnthalpy);
    if (e.three || e.fw) o.real(0, e.l1[d - 1]);
    for (Int i = 1; i <= e.ncc; ++i) {
      const Int at = d + (i - 1) * e.nf - 1;
      o.real(0, e.x[at]);
      if (e.three) o.real(0, e.x1[at]), o.real(0, e.x2[at]);
      o.real(0, e.y[at]);
    }
  }
  o.text(2, " ");
}

// The top stage's free water: its flows, both liquids' enthalpies and densities, the first
// liquid's composition.
void sm_free_water(SmWriter& w, const SmLists& l, const SmEquipment& e, const SmProps& pp, SmValues& v) {
  auto& o = w.o;
  o.end();
  const Int p5 = w.props({{94, kQFlow}, {95, kQFlow}, {89, kQEnthalpy}, {90, kQEnthalpy}, {995, kQMolarDensity},
                          {996, kQMolarDensity}},
                         true);
  o.end();
  const Int p5x = w.props({{37, 0}}, false);
  o.end();
  w.list_set();
  o.text(1, " ");
  w.ref(0, p5);
  o.text(1, " ");
  w.ref(0, p5x);
  o.text(0, "&");
  w.ref(2, e.c);
  o.text(2, " ");
  o.end();
  w.open("R5_DPLS");
  v.put(l.r(222, 1) + l.r(109, 1), kQFlow);
  v.put(l.at(90) + l.at(91), kQFlow);
  const Real t = l.r(107, 1), p = l.r(108, 1);
  const std::vector<Real> x1 = l.comps(124, 1, e.ncc), x2 = l.comps(125, 1, e.ncc);
  const auto r1 = pp.record(1);
  auto water = pp.record(1 + LLEX_RDNBOP.i(1));
  water[0] = water[4];
  water[5] = 3;
  v.put(pp.hl(t, p, x1.data(), r1), kQEnthalpy);
  v.put(pp.hl(t, p, x2.data(), water), kQEnthalpy);
  v.put(pp.dl(t, p, x1.data(), r1), kQMolarDensity);
  v.put(pp.dl(t, p, x2.data(), water), kQMolarDensity);
  for (Int i = 0; i < e.ncc; ++i) o.real(0, x1[i]);
  o.text(2, " ");
}

// The stage-1 liquid densities the stage hydraulics left in REALV.
void sm_top_densities(SmWriter& w, const SmLists& l, const SmEquipment& e, SmValues& v) {
  auto& o = w.o;
  o.end();
  const bool two = e.three || e.fw;
  std::vector<std::pair<Int, Int>> m = {{7001, kQTemp}, {11006, kQMolarDensity}, {383, kQMassDensity}};
  if (two) m.insert(m.end(), {{995, kQMolarDensity}, {246, kQMassDensity}, {996, kQMolarDensity}, {925, kQMassDensity}});
  const Int p8 = w.props(m, true);
  o.end();
  w.single(p8);
  o.end();
  w.open("R8_DPLS");
  v.put(l.at(283), kQTemp);
  v.put(l.at(284), kQMolarDensity);
  v.put(l.at(285), kQMassDensity);
  if (two) {
    v.put(l.at(286), kQMolarDensity);
    v.put(l.at(288), kQMassDensity);
    v.put(l.at(287), kQMolarDensity);
    v.put(l.at(289), kQMassDensity);
  }
  o.text(2, " ");
}

// Every stage's molar densities and the molecular weights of its liquid and of the vapour to it.
void sm_stage_densities(SmWriter& w, const SmLists& l, const SmEquipment& e, SmValues& v) {
  auto& o = w.o;
  o.end();
  const bool two = e.three || e.fw;
  std::vector<std::pair<Int, Int>> m = {{925, kQMolarDensity}, {926, kQMolarDensity}};
  if (two) m.insert(m.end(), {{995, kQMolarDensity}, {996, kQMolarDensity}});
  m.insert(m.end(), {{927, 0}, {928, 0}});
  const Int p6 = w.props(m, false);
  o.end();
  w.closed_pair(p6, e.s);
  o.end();
  w.open("R6_DPLS");
  for (Int k = 1; k <= e.nstg; ++k) {
    const Real rho = l.r(1058, k), mw = l.r(1065, k);
    // A stage without liquid has no molecular weight to turn its mass density into a molar one.
    v.put(dms::below_marker(rho, v.rmiss) && dms::below_marker(mw, v.rmiss) && mw != 0.0 ? rho / mw : v.rmiss, kQMolarDensity);
    v.put(l.r(1069, k), kQMolarDensity);
    if (two) {
      v.put(l.r(1067, k), kQMolarDensity);
      v.put(l.r(1068, k), kQMolarDensity);
    }
    o.real(0, mw);
    o.real(0, l.r(1066, k));
  }
  w.close();
}

// The equipment tables, after the efficiency tables of a selector-1 call.
void sm_equipment(SmWriter& w, const SmLists& l, const SmEquipment& e) {
  const SmProps pp{e};
  SmValues v{w.o, pp.rmiss};
  Int z = e.nstg;
  if (e.ndec != 0) {
    sm_decanters(w, l, e, pp, v);
    z = e.nstg + e.ndec;
  }
  w.o.end();
  const Int px = e.three ? w.props({{36, 0}, {37, 0}, {38, 0}, {39, 0}}, false) : w.props({{36, 0}, {39, 0}}, false);
  if (e.npa != 0) sm_returns(w, l, e, pp, v, z, px);
  bool bottom = false;
  for (Int k = 96; k <= 103; ++k) bottom = bottom || dms::below_marker(l.at(k), pp.rmiss);
  if (bottom) sm_bottom(w, l, e, pp, v);
  if (e.nr != 0) sm_feeds(w, e, v, px);
  if (!e.three && e.fw) sm_free_water(w, l, e, pp, v);
  sm_top_densities(w, l, e, v);
  sm_stage_densities(w, l, e, v);
}

}  // namespace

void UDL3SM(Int* blkptr, Int& nstg, Int& ncc, Int& ndec, Int& npa, Int* intv, Int& lintv, Real* realv,
            Int& lrealv, Word* rdr3x4, Int* ids, Int* props, Real* vf, Real* temp, Real* l1, Real* x, Real* x1,
            Real* x2, Real* y, Int* inlets, Int& /*nin*/, Int& nr, Int& nf, Int& d, Int* fed, Real* rarea,
            Int* iarea, Int& selector, Int& fw, Real* fhl, Real* fhv, Real* tvt, Real* ytostage,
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
    if (nes > 0) sm_efficiency_sections(w, l, ids, three, nes, r);
    if (DMS_JQDYN.i(1) != 0) {
      const SmEquipment e{n,   ncc, ndec, npa,  nr,   nf, three, (fw & 1) != 0, ids, props, l.word(412), vf, temp,
                          l1,  x,   x1,   x2,   y,    fhl, fhv, inlets, fed, c, s};
      sm_equipment(w, l, e);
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
  w.nested(p1, p2, c, s);
  const Int u22 = SmWriter::unit_index(kSmTemperature);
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
