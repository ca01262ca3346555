// NQSTBL: the NQ results in the results-summary records: each curve's optimum and its stream
// connections, and for every point of every curve its objective, stream connections, stage
// profiles, flows on mass and volume bases and compositions on mole, mass and volume bases.
//
// In:     INTV and REALV with the NQ result lists (KDXR_RDNQCR), the inlet and outlet lists, the
//         column's components, the sixteen arrays of NQSCNV, the volume-basis flag, the counts.
// Out:    summary items (DMS_SUMOUT) and records (ZREP_SUMBHD); DMS_SUMGLB words 2 to 4.
// Status: none; nothing is written when no point is stored.
// Kept:   none.
#include <cmath>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/pxdn/records.h"
#include "engine/report/report.h"
#include "engine/report/summary.h"
#include "engine/streams/shs.h"
#include "src/results/sumitems.h"
#include "src/records/nq_lists.h"
#include "src/report/nqcurves.h"
#include "src/records/records.h"
#include "src/shared/store.h"
#include "core/intv_words.h"

namespace kdx {
namespace {

// The item stream of the summary: one DMS_SUMOUT call an item.
struct Items {
  Int status = 0;
  void text(Int code, const std::string& t, Int n = -1) {
    std::string s = t;
    if (n > 0) s.resize(size_t(n), ' ');
    std::vector<Word> w((s.size() + 3) / 4 + 1);
    for (size_t k = 0; k < s.size(); k += 4) w[k / 4] = pack4(s.substr(k, 4));
    const Int len = static_cast<Int>(s.size());
    DMS_SUMOUT(&code, &len, w.data(), &status);
  }
  void words(Int code, const Word* two) {
    const Int len = 8;
    DMS_SUMOUT(&code, &len, two, &status);
  }
  void integer(Int code, Int v) {
    const Int zero = 0;
    Word w;
    w.i = v;
    DMS_SUMOUT(&code, &zero, &w, &status);
  }
  void real(Int code, Real v) {
    const Int minus = -1;
    Word w{};
    DMS_SUMOUT(&code, &minus, &w, reinterpret_cast<Int*>(&v));
  }
  void unit(Int t) { integer(8, t); }
  void end() {
    Int code = DMS_GLOBAL.i(dmsw::IMISS);
    const Int zero = 0;
    Word w{};
    DMS_SUMOUT(&code, &zero, &w, &status);
  }
  void open() { text(1, " "); }
  void close() { text(2, " "); }
  // The header of an ID set named x; returns its number.
  Int header(const std::string& x, Int n) {
    const Int set = DMS_SUMGLB.i(3)++;
    text(0, "IDSET");
    text(7, "ID_");
    integer(0, set);
    text(3, x, n);
    return set;
  }
  Int counted(const std::string& x, Int m) {
    const Int set = header(x, 7);
    open();
    text(7, "#");
    integer(2, m);
    end();
    return set;
  }
  Int single(const std::string& x, Int v) {
    const Int set = header(x, 7);
    integer(3, v);
    end();
    return set;
  }
  // A list set over the ID sets r (two or more).
  void list_set(const std::vector<Int>& r) {
    const Int l = DMS_SUMGLB.i(4)++;
    DMS_SUMGLB.i(2) = l;
    text(0, "LSET");
    text(7, "L_");
    integer(0, l);
    if (r.size() == 2) {
      text(7, "(");
    } else {
      for (size_t k = 0; k + 1 < r.size(); ++k) text(0, "(");
    }
    text(7, "%ID_");
    integer(0, r[0]);
    for (size_t k = 1; k < r.size(); ++k) {
      text(0, "&");
      text(7, "%ID_");
      integer(2, r[k]);
    }
    end();
  }
  // The record name of eight characters, blank-padded to the library's sixteen-character key.
  void record(Int* blkptr, const std::string& name) {
    std::string k = name;
    k.resize(16, ' ');
    Word w[4] = {pack4(k.substr(0, 4)), pack4(k.substr(4, 4)), pack4(k.substr(8, 4)), pack4(k.substr(12, 4))};
    const Int zero = 0;
    ZREP_SUMBHD(blkptr, w, &zero);
  }
  // A property: its code, its type token, and the unit item of a real with units.
  void prop(Int code_item, Int code, const char* type, Int type_item, Int unit_type) {
    integer(code_item, code);
    text(type_item, type);
    if (unit_type > 0) unit(unit_type);
  }
};

Real conv(Int t, Real v) { return results::summary_value(t, v); }

struct Writer {
  Items it;
  nq::Lists L;
  Int* blkptr;
  const Int* inlets;
  const Int* outlets;
  const Int* idx;
  Int ncl, nf, npr, npa, ndec;
  Real* const* work;
  bool vol, three;
  Int unit_code[60] = {};

  void stream_words(Int handle, Word out[2]) const {
    Int h = handle;
    const Int off = SHS_LOCATS(&h), len = DMS_LENTHR(&h);
    out[0] = out[1] = pack4("    ");
    if (off != 0 && len >= 2) out[0] = kdx::plex(off + len - 2), out[1] = kdx::plex(off + len - 1);
  }
  void conv_item(Int t, Real v) {
    it.real(0, conv(t, v));
    it.unit(unit_code[t]);
  }

  // The optimum and point property sets: both end with the duties and the reflux ratios.
  void duties_and_ratios() {
    for (Int code : {8, 7, 62}) it.prop(0, code, "*2", 0, 13);
    it.prop(0, 1139, "*2", 0, 0);
    it.prop(0, 1146, "*2", 0, 0);
    if (vol) it.prop(0, 1153, "*2", 0, 0);
    it.close();
    it.end();
  }
  Int optimum_set() {
    const Int s = it.header("PROPERTIES", 10);
    it.prop(1, 803, "*6", 0, 0);
    it.prop(0, 977, "*1", 0, 0);
    it.prop(0, 263, "*6", 0, 0);
    it.prop(0, 9, "*1", 0, 0);
    duties_and_ratios();
    return s;
  }
  Int stage_set() {
    const Int s = it.header("PROPERTIES", 10);
    it.prop(1, 9, "*1", 2, 0);
    it.end();
    return s;
  }
  Int point_set() {
    const Int s = it.header("PROPERTIES", 10);
    it.prop(1, 977, "*1", 0, 0);
    it.prop(0, 9, "*1", 0, 0);
    duties_and_ratios();
    return s;
  }
  Int profile_set() {
    const Int s = it.header("PROPERTIES", 10);
    it.prop(1, 31, "*2", 0, 22);
    it.prop(0, 32, "*2", 0, 20);
    it.prop(0, 62, "*2", 0, 13);
    if (three) it.prop(0, 94, "*2", 0, 11), it.prop(0, 95, "*2", 0, 11);
    it.prop(0, 63, "*2", 0, 11);
    it.prop(0, 64, "*2", 0, 11);
    it.close();
    it.end();
    return s;
  }
  Int flow_set(Int unit_type) {
    const Int s = it.header("PROPERTIES", 10);
    it.text(0, "(");
    if (three) it.prop(0, 94, "*2", 0, unit_type), it.prop(0, 95, "*2", 0, unit_type);
    it.prop(0, 63, "*2", 0, unit_type);
    it.prop(0, 64, "*2", 0, unit_type);
    it.close();
    it.end();
    return s;
  }
  Int composition_set() {
    const Int s = it.header("PROPERTIES", 10);
    it.text(0, "(");
    if (three) it.prop(0, 37, "*2", 0, 0), it.prop(0, 38, "*2", 0, 0);
    it.prop(0, 36, "*2", 0, 0);
    it.prop(0, 39, "*2", 2, 0);
    it.end();
    it.end();
    return s;
  }
  // A list set of n IDs named x (of len characters), id(k, w) giving the two words of the k-th.
  template <class Id>
  Int id_list(const std::string& x, Int len, Int n, Id id) {
    const Int s = it.header(x, len);
    it.open();
    for (Int k = 1; k <= n; ++k) {
      Word w[2];
      id(k, w);
      it.words(0, w);
    }
    it.close();
    it.end();
    return s;
  }
  Int feed_list() {
    return id_list("FEED_ID", 7, nf, [&](Int j, Word* w) { stream_words(inlets[j - 1], w); });
  }
  Int product_list() {
    return id_list("PROD_ID", 7, npr, [&](Int j, Word* w) { stream_words(outlets[j - 1], w); });
  }
  // Pumparound tables need every pumparound's ID.
  bool pumparound_ids() const { return npa > 0 && L.intv.size() >= 981 && L.intv(980) > 0; }
  Int pumparound_list() {
    return id_list("NQ-PA_SID", 12, npa, [&](Int k, Word* w) {
      const Int at = L.intv(981) + 2 * k - 2;
      w[0] = w[1] = pack4("    ");
      if (at >= 1 && at + 1 <= L.intv.size()) w[0].i = L.intv(at), w[1].i = L.intv(at + 1);
    });
  }
  Int pumparound_set() {
    const Int s = it.header("PROPERTIES", 10);
    it.prop(1, 123, "*1", 0, 0);
    it.prop(0, 124, "*1", 2, 0);
    it.end();
    return s;
  }
  // The decanters are named by their stages in the block's own list.
  Int decanter_list() {
    const Int s = it.header("NQ-DECT_ID", 12);
    it.open();
    const Int d = L.intv.size() >= 50 ? L.intv(intv::DEC_STAGES) : 0;
    for (Int k = 1; k <= ndec; ++k) it.integer(0, d >= 1 && d + k - 1 <= L.intv.size() ? L.intv(d + k - 1) : 0);
    it.close();
    it.end();
    return s;
  }
  Int decanter_set() {
    const Int s = it.header("PROPERTIES", 10);
    it.prop(1, 123, "*1", 2, 0);
    it.end();
    return s;
  }
  // The pumparound (source, destination) or decanter stages of slot g.
  void pumparound_stages(const IMat& from, const IMat& to, Int g) {
    for (Int k = 1; k <= npa && from.rows() > 0 && to.rows() > 0; ++k) it.integer(0, from(k, g)), it.integer(0, to(k, g));
  }
  void decanter_stages(const IMat& d, Int g) {
    for (Int k = 1; k <= ndec && d.rows() > 0; ++k) it.integer(0, d(k, g));
  }
  Int component_list() {
    const Int s = it.header("COMPONENTS", 10);
    it.open();
    const Int p = DMS_IPOFF4.i(2);
    for (Int k = 0; k < ncl; ++k) {
      Word w[2] = {pack4("    "), pack4("    ")};
      if (p != 0) w[0] = kdx::plex(p + 2 * idx[k] - 1), w[1] = kdx::plex(p + 2 * idx[k]);
      it.words(0, w);
    }
    it.close();
    it.end();
    return s;
  }
  // The records carry the reboiler duty's magnitude.
  Real objective(Int c, Int g) const {
    const Int o = L.ci(20)(c);
    const Real v = nq::point_objective(o, L.cr(52)(c), L.pr(25)(g), L.pr(26)(g), L.pr(27)(g), L.pr(28)(g), L.pr(29)(g));
    return o == nq::QR && dms::given(v) ? std::abs(v) : v;
  }
  // Steps 14 to 19: one record per point of every curve, with its stage rows.
  template <class Rows>
  void per_point(Int set, const std::vector<Int>& extra, const char* name, Rows rows) {
    for (Int c = 1; c <= L.nc; ++c) {
      const Int cs = it.single("CURV_NO", L.ci(44)(c));
      const Int g0 = L.first_slot(c);
      for (Int j = 1; j <= L.points(c); ++j) {
        const Int g = g0 + j - 1;
        const Int ps = it.single("POIN_NO", j);
        const Int ts = it.counted("TRAY_NO", L.stages_at(g));
        std::vector<Int> sets = {set};
        sets.insert(sets.end(), extra.begin(), extra.end());
        sets.push_back(ts), sets.push_back(ps), sets.push_back(cs);
        it.list_set(sets);
        it.record(blkptr, name);
        it.open();
        for (Int s = 1; s <= L.stages_at(g); ++s) rows(g, s);
        it.close();
        it.end();
      }
      it.end();
    }
  }
  Real w(int a, Int g, Int s) const { return work[a][(g - 1) * L.ns + (s - 1)]; }
  Real wc(int a, Int g, Int s, Int comp) const { return work[a][((g - 1) * L.ns + (s - 1)) * L.nk + comp - 1]; }
};

// Steps 2 and 3: the curve list and the optimum of every curve. Returns the curve list.
Int optimum_table(Writer& wr) {
  Items& it = wr.it;
  const nq::Lists& L = wr.L;
  const Int c0 = it.counted("CURV_NO", L.nc);
  const Int p1 = wr.optimum_set();
  it.list_set({p1, c0});
  it.record(wr.blkptr, "NQ-OPT");
  it.open();
  for (Int c = 1; c <= L.nc; ++c) {
    it.text(5, nq::objective_name(L.ci(20)(c)), 8);
    it.integer(0, L.ci(16)(c));
    Word f[2];
    const Int feed = L.ci(7)(c);
    wr.stream_words(feed >= 1 && feed <= wr.nf ? wr.inlets[feed - 1] : 0, f);
    it.words(5, f);
    it.integer(0, L.ci(17)(c));
    wr.conv_item(13, L.cr(10)(c));
    wr.conv_item(13, L.cr(11)(c));
    wr.conv_item(13, L.cr(12)(c));
    it.real(0, L.cr(13)(c));
    it.real(0, L.cr(14)(c));
    if (wr.vol) it.real(0, L.cr(15)(c));
  }
  it.close();
  it.end();
  return c0;
}

// The feed and product stage tables and the property sets and id lists their records take.
struct StreamStages {
  IMat feeds, products;
  Int feed_list, feed_set, product_list, product_set;
};

// Steps 4 and 5: the stream stages at each optimum.
StreamStages optimum_stream_stages(Writer& wr, Int c0) {
  Items& it = wr.it;
  const nq::Lists& L = wr.L;
  StreamStages ss{L.items(45, wr.nf), L.items(46, wr.npr), 0, 0, 0, 0};
  ss.feed_list = wr.feed_list();
  ss.feed_set = wr.stage_set();
  it.list_set({ss.feed_set, ss.feed_list, c0});
  it.record(wr.blkptr, "NQ-OPTF");
  it.open();
  for (Int c = 1; c <= L.nc; ++c)
    for (Int j = 1; j <= wr.nf && L.optimum(c) >= 1 && ss.feeds.rows() > 0; ++j)
      it.integer(0, ss.feeds(j, L.optimum(c)));
  it.close();
  it.end();
  ss.product_list = wr.product_list();
  ss.product_set = wr.stage_set();
  it.list_set({ss.product_set, ss.product_list, c0});
  it.record(wr.blkptr, "NQ-OPTP");
  it.open();
  for (Int c = 1; c <= L.nc; ++c)
    for (Int j = 1; j <= wr.npr && L.optimum(c) >= 1 && ss.products.rows() > 0; ++j)
      it.integer(0, ss.products(j, L.optimum(c)));
  it.close();
  it.end();
  return ss;
}

// The pumparounds' draw and return stages and the decanters' stages of every point.
struct LoopStages {
  IMat draws, returns, decanters;
};

// Step 6: the pumparound stages at each optimum.
void optimum_pumparound_stages(Writer& wr, const LoopStages& ls, Int c0) {
  if (!wr.pumparound_ids()) return;
  Items& it = wr.it;
  const Int as = wr.pumparound_list(), pa = wr.pumparound_set();
  it.list_set({pa, as, c0});
  it.record(wr.blkptr, "NQ-PASTO");
  it.open();
  for (Int c = 1; c <= wr.L.nc; ++c)
    if (wr.L.optimum(c) >= 1) wr.pumparound_stages(ls.draws, ls.returns, wr.L.optimum(c));
  it.close();
  it.end();
}

// Step 7: the decanter stages at each optimum.
void optimum_decanter_stages(Writer& wr, const LoopStages& ls, Int c0) {
  if (wr.ndec <= 0) return;
  Items& it = wr.it;
  const Int ds = wr.decanter_list(), pd = wr.decanter_set();
  it.list_set({pd, ds, c0});
  it.record(wr.blkptr, "NQ-DCSTO");
  it.open();
  for (Int c = 1; c <= wr.L.nc; ++c)
    if (wr.L.optimum(c) >= 1) wr.decanter_stages(ls.decanters, wr.L.optimum(c));
  it.close();
  it.end();
}

// Steps 8 and 9: every point of every curve with its objective.
void objective_points(Writer& wr) {
  Items& it = wr.it;
  const nq::Lists& L = wr.L;
  const Int pt = wr.point_set();
  for (Int c = 1; c <= L.nc; ++c) {
    const Int ci = it.single("CURV_NO", L.ci(44)(c));
    const Int pi = it.counted("POIN_NO", L.points(c));
    it.list_set({pt, pi, ci});
    it.record(wr.blkptr, "NQ-OBJ");
    it.open();
    const Int o = L.ci(20)(c), g0 = L.first_slot(c);
    for (Int j = 1; j <= L.points(c); ++j) {
      const Int g = g0 + j - 1;
      it.integer(0, L.pi(22)(g));
      it.integer(0, L.pi(24)(g));
      wr.conv_item(13, L.pr(25)(g));
      wr.conv_item(13, L.pr(26)(g));
      it.real(0, conv(o >= 1 && o <= 3 ? 13 : 0, wr.objective(c, g)));
      it.unit(wr.unit_code[13]);
      it.real(0, L.pr(27)(g));
      it.real(0, L.pr(28)(g));
      if (wr.vol) it.real(0, L.pr(29)(g));
    }
    it.close();
    it.end();
  }
  it.end();
}

// Steps 10 and 11: the stream stages of every point.
void point_stream_stages(Writer& wr, const StreamStages& ss) {
  Items& it = wr.it;
  const nq::Lists& L = wr.L;
  const struct {
    const IMat& t;
    Int n, set, list;
    const char* name;
    bool extra_end;
  } stages[] = {{ss.feeds, wr.nf, ss.feed_set, ss.feed_list, "NQ-FSTG", false},
                {ss.products, wr.npr, ss.product_set, ss.product_list, "NQ-PSTG", true}};
  for (const auto& st : stages) {
    for (Int c = 1; c <= L.nc; ++c) {
      const Int ci = it.single("CURV_NO", L.ci(44)(c));
      const Int pi = it.counted("POIN_NO", L.points(c));
      it.list_set({st.set, st.list, pi, ci});
      it.record(wr.blkptr, st.name);
      it.open();
      const Int g0 = L.first_slot(c);
      for (Int j = 1; j <= L.points(c) && st.t.rows() > 0; ++j)
        for (Int k = 1; k <= st.n; ++k) it.integer(0, st.t(k, g0 + j - 1));
      it.close();
      it.end();
      if (st.extra_end) it.end();
    }
    it.end();
  }
}

// Steps 12 and 13, one kind of loop: a record of every curve, each with its own ID and property
// sets (made by ids and set, in that order), holding the loop stages of every point.
template <class Ids, class Set, class Stages>
void point_loop_stages(Writer& wr, const char* name, Ids ids, Set set, Stages stages) {
  Items& it = wr.it;
  const nq::Lists& L = wr.L;
  for (Int c = 1; c <= L.nc; ++c) {
    const Int ci = it.single("CURV_NO", L.ci(44)(c));
    const Int pi = it.counted("POIN_NO", L.points(c));
    const Int list = ids(), props = set();
    it.list_set({props, list, pi, ci});
    it.record(wr.blkptr, name);
    it.open();
    for (Int j = 1; j <= L.points(c); ++j) stages(L.first_slot(c) + j - 1);
    it.close();
    it.end();
  }
  it.end();
}

// Step 12: the pumparound stages of every point.
void point_pumparound_stages(Writer& wr, const LoopStages& ls) {
  if (!wr.pumparound_ids()) return;
  point_loop_stages(
      wr, "NQ-PASTG", [&] { return wr.pumparound_list(); }, [&] { return wr.pumparound_set(); },
      [&](Int g) { wr.pumparound_stages(ls.draws, ls.returns, g); });
}

// Step 13: the decanter stages of every point.
void point_decanter_stages(Writer& wr, const LoopStages& ls) {
  if (wr.ndec <= 0) return;
  point_loop_stages(
      wr, "NQ-DCSTG", [&] { return wr.decanter_list(); }, [&] { return wr.decanter_set(); },
      [&](Int g) { wr.decanter_stages(ls.decanters, g); });
}

// Step 14: stage profiles.
void stage_profiles(Writer& wr) {
  const nq::Lists& L = wr.L;
  const RMat t = L.stage(31), p = L.stage(33), q = L.stage(38), l = L.stage(34), v = L.stage(37),
             l1 = L.stage(35), l2 = L.stage(36);
  const Int pv = wr.profile_set();
  wr.per_point(pv, {}, "NQ-TPQLV", [&](Int g, Int s) {
    wr.conv_item(22, t(s, g));
    wr.conv_item(20, p(s, g));
    wr.conv_item(13, q(s, g));
    if (wr.three) wr.conv_item(11, l1(s, g)), wr.conv_item(11, l2(s, g));
    wr.conv_item(11, l(s, g));
    wr.conv_item(11, v(s, g));
  });
}

// Steps 15 and 16, one basis: the flows (already in report units) from the work lists of the two
// liquids a1, a2, the liquid al and the vapour av.
void flow_table(Writer& wr, Int unit_type, const char* name, int a1, int a2, int al, int av) {
  Items& it = wr.it;
  const Int set = wr.flow_set(unit_type);
  wr.per_point(set, {}, name, [&](Int g, Int s) {
    if (wr.three) {
      it.real(0, wr.w(a1, g, s)), it.unit(wr.unit_code[unit_type]);
      it.real(0, wr.w(a2, g, s)), it.unit(wr.unit_code[unit_type]);
    }
    it.real(0, wr.w(al, g, s)), it.unit(wr.unit_code[unit_type]);
    it.real(0, wr.w(av, g, s)), it.unit(wr.unit_code[unit_type]);
  });
}

// Steps 17 to 19, one basis: value(phase, point, stage, component) with phase 0 the liquid, 1 and
// 2 the two liquids, 3 the vapour.
template <class Value>
void composition_table(Writer& wr, const char* name, Value value) {
  Items& it = wr.it;
  const Int set = wr.composition_set();
  const Int k = wr.component_list();
  wr.per_point(set, {k}, name, [&](Int g, Int s) {
    for (Int i = 0; i < wr.ncl; ++i) {
      const Int comp = wr.idx[i];
      if (wr.three) it.real(0, value(1, g, s, comp)), it.real(0, value(2, g, s, comp));
      it.real(0, value(0, g, s, comp));
      it.real(0, value(3, g, s, comp));
    }
  });
}

// Steps 17 to 19: mole fractions, mass fractions and, on a volume basis, volume fractions.
void compositions(Writer& wr) {
  const nq::Lists& L = wr.L;
  const int mole_lists[4] = {40, 41, 42, 43};
  composition_table(wr, "NQ-COMP", [&](int phase, Int g, Int s, Int comp) {
    return comp >= 1 && comp <= L.nk && L.has_comp(mole_lists[phase]) ? L.comp(mole_lists[phase], comp, s, g) : 0.0;
  });
  composition_table(wr, "NQ-MCMP", [&](int phase, Int g, Int s, Int comp) {
    return comp >= 1 && comp <= L.nk ? wr.wc(8 + phase, g, s, comp) : 0.0;
  });
  if (wr.vol)
    composition_table(wr, "NQ-VCMP", [&](int phase, Int g, Int s, Int comp) {
      return comp >= 1 && comp <= L.nk ? wr.wc(12 + phase, g, s, comp) : 0.0;
    });
}

}  // namespace

void NQSTBL(Int* blkptr, const Int* inlets, Int ncl, Int* intv, Int lintv, Real* realv, Int lrealv, const Int* idx,
            Real* const work[16], bool volume_basis, const Int* outlets, Int nfeed, Int nprod, Int npa, Int ndec) {
  // Step 1.
  if (lintv < nq::kPointsInUse || intv[nq::kPointsInUse - 1] < 1) return;
  Writer wr{Items{},      nq::lists(intv, lintv, realv, lrealv),
            blkptr,       inlets,
            outlets,      idx,
            ncl,          nfeed,
            nprod,        npa,
            ndec,         work,
            volume_basis, PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)};
  const Int u = DMS_LOCATI(&DMS_SUMGLB.i(1));
  for (Int t : {10, 11, 12, 13, 20, 22}) wr.unit_code[t] = u > 0 ? kdx::plex(u + t - 1).i : t;
  const Int c0 = optimum_table(wr);
  const StreamStages ss = optimum_stream_stages(wr, c0);
  const LoopStages ls{wr.L.items(49, npa), wr.L.items(50, npa), wr.L.items(51, ndec)};
  optimum_pumparound_stages(wr, ls, c0);
  optimum_decanter_stages(wr, ls, c0);
  objective_points(wr);
  point_stream_stages(wr, ss);
  point_pumparound_stages(wr, ls);
  point_decanter_stages(wr, ls);
  stage_profiles(wr);
  flow_table(wr, 10, "NQ-MLV", 1, 2, 0, 3);
  if (volume_basis) flow_table(wr, 12, "NQ-VLV", 5, 6, 4, 7);
  compositions(wr);
}

}  // namespace kdx
