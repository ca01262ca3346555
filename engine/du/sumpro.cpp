// DU_SUMPRO, DU_SUMHYD: a column block's stage profiles and stage hydraulics as results-summary
// records, in the style of the block's other summary tables: an ID set of the stages (and of the
// components), a property set naming each value with its quantity code, a list set over them,
// then the record with one value a member (a value with units followed by its unit index).
#include "engine/du/sumpro.h"
#include "engine/du/tpssum.h"

#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/report/report.h"
#include "engine/report/summary.h"

using kdx::Int;
using kdx::Real;
using kdx::Word;

namespace {

// One member of a record: its name, its quantity code (0: none) and its values, `stride` apart
// (1 for a stage vector; NCL for a composition profile read stage by stage).
struct SpMember {
  const char* name;
  Int code;
  // Borrowed, so the list must outlive the writing; null marks an integer key to properties().
  const Real* values;
};

// Builds a results-summary record item by item through DMS_SUMOUT. The order matters: the property
// set and the other ID sets come first, list_set then refers to their numbers, open names the
// record, the values follow in the order the list set implies, and close ends them. Set and list
// numbers come from counters in DMS_SUMGLB, so they run on across records and SpItems objects.
struct SpItems {
  Int status = 0;
  // Read once when the object is made; the tests against it take a value at or above it as
  // missing.
  Real rmiss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  // Sends text as words of four characters, with its length in characters. The two calls below use
  // a length of 0 for an integer and -1 for a real.
  void text(Int pos, const std::string& t) {
    // Rounds up and adds one word: the 5 characters of IDSET fill 2 words of 3.
    std::vector<Word> w((t.size() + 3) / 4 + 1);
    for (size_t k = 0; k < t.size(); k += 4) w[k / 4] = kdx::pack4(t.substr(k, 4));
    const Int n = static_cast<Int>(t.size());
    DMS_SUMOUT(&pos, &n, w.data(), &status);
  }
  void integer(Int pos, Int v) {
    const Int zero = 0;
    Word w;
    w.i = v;
    DMS_SUMOUT(&pos, &zero, &w, &status);
  }
  // The number travels in the status argument, not in the word buffer, so v's address is passed
  // there; v is a local copy, which leaves the caller's list alone.
  void real(Real v) {
    const Int pos = 0, minus = -1;
    Word w{};
    DMS_SUMOUT(&pos, &minus, &w, reinterpret_cast<Int*>(&v));
  }
  // The integer missing marker, sent as the position, ends a set, a list set or a record.
  void end() {
    const Int imiss = DMS_GLOBAL.i(kdx::dmsw::IMISS), zero = 0;
    Word w{};
    DMS_SUMOUT(&imiss, &zero, &w, &status);
  }
  // Opens an ID set under the next number and returns that number for list_set. A counter of 7
  // gives set 7 and moves on to 8; the caller writes the entries and ends the set.
  Int header(const std::string& kind) {
    const Int id = DMS_SUMGLB.i(3)++;
    text(0, "IDSET");
    text(7, "ID_");
    integer(0, id);
    text(3, kind);
    return id;
  }
  // Describes a set by its size instead of naming its entries, as for stages and feeds.
  Int counted(const std::string& kind, Int n) {
    const Int id = header(kind);
    text(1, " ");
    text(7, "#");
    integer(0, n);
    text(2, " ");
    end();
    return id;
  }
  // The components by their IDs (the data store's names).
  Int components(Int ncl, const Int* idx) {
    const Int id = header("COMPONENTS");
    text(1, " ");
    // Each name takes two words: component 3 is read from off + 5 and off + 6.
    const Int off = DMS_IPOFF4.i(2);
    for (Int i = 1; i <= ncl; ++i) {
      // Without the name table, or with an index below 1, the number itself is written as text, so
      // the set still gets an entry for each component.
      std::string s = off > 0 && idx[i - 1] >= 1 ? kdx::unpack_words(&kdx::dms::plex(off + 2 * idx[i - 1] - 1), 2)
                                                 : std::to_string(idx[i - 1]);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      text(0, s);
    }
    text(2, " ");
    end();
    return id;
  }
  // The members' names, each with its quantity code as unit item.
  Int properties(const std::vector<SpMember>& m) {
    // The member order here fixes the order in which the caller must write its values.
    const Int id = header("PROPERTIES");
    text(1, " ");
    for (const SpMember& e : m) {
      text(0, e.name);
      // A member without values is the row's integer key (a feed's stage).
      text(0, e.values == nullptr ? "*1" : "*2");
      // A code of 0 writes no unit item; value() makes the same test, so definitions and values
      // agree on which members have units.
      if (e.code != 0) integer(8, e.code);
    }
    text(2, " ");
    end();
    return id;
  }
  // Refers to a set by the number header returned: set 5 goes out as %ID_ and then 5.
  void ref(Int set) {
    text(7, "%ID_");
    integer(0, set);
  }
  // ( A & B [& C] ): the record's members for each entry of the later sets.
  void list_set(const std::vector<Int>& sets) {
    // The first set varies fastest in the values, so {members, components, stages} needs stages as
    // the outermost loop. The new list number is also left in word 2 of DMS_SUMGLB.
    const Int l = DMS_SUMGLB.i(4)++;
    DMS_SUMGLB.i(2) = l;
    text(0, "LSET");
    text(7, "L_");
    integer(0, l);
    text(1, " ");
    for (size_t k = 0; k < sets.size(); ++k) {
      if (k > 0) text(0, "&");
      ref(sets[k]);
    }
    text(2, " ");
    end();
  }
  // Bringing the key to exactly 16 characters keeps the four substr calls in range and fills all
  // four words; a longer key is cut.
  void open(Int* blkptr, const std::string& key) {
    std::string k = key;
    k.resize(16, ' ');
    Word w[4] = {kdx::pack4(k.substr(0, 4)), kdx::pack4(k.substr(4, 4)), kdx::pack4(k.substr(8, 4)),
                 kdx::pack4(k.substr(12, 4))};
    const Int zero = 0;
    ZREP_SUMBHD(blkptr, w, &zero);
    text(1, " ");
  }
  void close() {
    text(2, " ");
    end();
  }
  // The engine's unit index of quantity code q (the summary block's table).
  static Int unit_index(Int q) {
    // The table starts at b with quantity code 1, hence b + q - 1; without a table the code serves
    // as its own index.
    const Int b = DMS_LOCATI(&DMS_SUMGLB.i(1));
    return b > 0 ? kdx::dms::plex(b + q - 1).i : q;
  }
  // A value already in report units, with its unit index when it has units.
  void value(Real v, Int code) {
    // The unit index follows a missing value too, so a member has the same number of items in
    // every row.
    real(v);
    if (code != 0) integer(8, unit_index(code));
  }
  // A value in SI units, converted as the reports convert it; the missing marker stays.
  void si(Real v, Int code) {
    Real out = v;
    // out keeps v for members without units and for the marker, which a conversion could turn into
    // an ordinary number.
    if (code != 0 && v < rmiss) {
      Word label[2]{}, txt[5]{};
      const Int format = 10, sixth = 0;
      ZREP_RCONV1(&code, &v, &out, label, &format, &sixth, txt);
    }
    value(out, code);
  }
};

// A stage table: the members given (non-null) for every stage, entry j of each, or entry
// (j - 1) * stride + i for the per-component tables.
std::vector<SpMember> sp_given(std::vector<SpMember> m) {
  // Dropping null lists before the property set is written keeps names and values in step and lets
  // the later loops read without a null test.
  std::vector<SpMember> out;
  for (const SpMember& e : m)
    if (e.values != nullptr) out.push_back(e);
  return out;
}

// Writes one complete record, stages in the outer loop because the list set puts the members
// first. scaled runs parallel to m, and members beyond its end are not scaled; si chooses between
// converting from SI and sending values as they are.
void sp_stage_table(SpItems& o, Int* blkptr, const char* key, const std::vector<SpMember>& m, Int stages, bool si,
                    Real scale = 1.0, const std::vector<bool>& scaled = {}) {
  // Returns before a set number is taken, so an empty table leaves no trace.
  if (m.empty()) return;
  const Int ps = o.properties(m);
  const Int ns = o.counted("NSTAGE", stages);
  o.list_set({ps, ns});
  o.open(blkptr, key);
  for (Int j = 1; j <= stages; ++j)
    for (size_t k = 0; k < m.size(); ++k) {
      Real v = m[k].values[j - 1];
      // Scaling comes before unit conversion and skips the marker: with a scale of 10, a flow of
      // 2.5 goes on as 25.
      if (k < scaled.size() && scaled[k] && v < o.rmiss) v *= scale;
      si ? o.si(v, m[k].code) : o.value(v, m[k].code);
    }
  o.close();
}

}  // namespace

// Writes up to three records, PROFILE, PROFCOMP and PROFMASS, from values taken as already in
// report units. Without stages, temperatures or pressures nothing is written. A null x or y drops
// the composition record and a null lmass the mass record; other null profiles lose just their own
// members, apart from the rules for second liquids, feeds and volumes below.
extern "C" void DU_SUMPRO(Int* blkptr, const Int* nstg, const Int* ncl, const Int*, const Int*, const Real* t,
                          const Real* p, const Real* hl, const Real* hv, const Real* duty, const Real* l,
                          const Real* l1, const Real* l2, const Real* hl1, const Real* hl2, const Real* v,
                          const Real* feedl, const Real* feedv, const Real* prodl, const Real* prodv,
                          const Real* feedu, const Real* x, const Real* x1, const Real* x2, const Real* y,
                          const Real* k, const Real* k2, const Real* kll, const Int* idxcl, const Real*, const Int*,
                          const Int*, const Int*, const Real*, const Int*, const Real* prodl1, const Real* prodl2,
                          const Int*, const Int*, const Int*, const Real*, const Real*, const Int*, const Int*,
                          const Int*, const Int*, const Int*, const Int*, const Real* lmass, const Real* lvol,
                          const Real*, const Real*, const Real*, const Real*, const Real* vmass, const Real* vvol,
                          const Real* ulmass, const Real* uvmass, const Real* ulvol, const Real* uvvol,
                          const Real* mx, const Real* mx1, const Real* mx2, const Real* my, const Real* feedlm,
                          const Real* feedvm, const Real* feedum, const Real* feedls, const Real* feedvs,
                          const Real* feedus, const Int*, const Real*, const Int*, const Real*, const Real*,
                          const Int*, const Real*, const Real*, const Real*, const Real*, const Real*, const Real*,
                          const Real*, const Real*, const Real*, const Real*, const Real*, const Real*,
                          const Real*, const Real*) {
  const Int n = nstg ? *nstg : 0, nc = ncl ? *ncl : 0;
  if (n < 1 || t == nullptr || p == nullptr) return;
  SpItems o;
  // Both liquids have to be given; one alone leaves out the members of the separate liquid phases,
  // here and in the compositions.
  const bool three = l1 != nullptr && l2 != nullptr;
  std::vector<SpMember> m = {{"TEMP", 22, t},       {"PRES", 20, p},       {"LIQUID", 11, l},
                             {"VAPOR", 11, v},      {"FEED-LIQ", 11, feedl}, {"FEED-VAP", 11, feedv},
                             {"FEED-MIX", 11, feedu}, {"PROD-LIQ", 11, prodl}, {"PROD-VAP", 11, prodv},
                             {"ENTH-LIQ", 39, hl},  {"ENTH-VAP", 39, hv},  {"DUTY", 13, duty}};
  if (three)
    m.insert(m.end(), {{"LIQUID1", 11, l1}, {"LIQUID2", 11, l2}, {"PROD-LIQ1", 11, prodl1},
                       {"PROD-LIQ2", 11, prodl2}, {"ENTH-LIQ1", 39, hl1}, {"ENTH-LIQ2", 39, hl2}});
  o.end();
  sp_stage_table(o, blkptr, "PROFILE", sp_given(m), n, false);

  // Compositions: every member a composition profile, NCL entries a stage.
  if (nc >= 1 && idxcl != nullptr && x != nullptr && y != nullptr) {
    std::vector<SpMember> c = sp_given({{"X", 0, x}, {"Y", 0, y}, {"K", 0, k}, {"X-MASS", 0, mx}, {"Y-MASS", 0, my}});
    if (three) {
      const auto more = sp_given({{"X1", 0, x1}, {"X2", 0, x2}, {"X1-MASS", 0, mx1}, {"X2-MASS", 0, mx2},
                                  {"K2", 0, k2}, {"KLL", 0, kll}});
      c.insert(c.end(), more.begin(), more.end());
    }
    // The three sets get their numbers before list_set names them, in the nesting of the loops
    // below.
    const Int pc = o.properties(c);
    const Int cc = o.components(nc, idxcl);
    const Int ns = o.counted("NSTAGE", n);
    o.list_set({pc, cc, ns});
    o.open(blkptr, "PROFCOMP");
    // Profiles hold nc entries a stage: with nc = 3, stage 2 and component 1 read element 3,
    // counting from 0. The codes here are all 0, so real() suffices and no unit index is sent.
    for (Int j = 1; j <= n; ++j)
      for (Int i = 1; i <= nc; ++i)
        for (const SpMember& e : c) o.real(e.values[(j - 1) * nc + i - 1]);
    o.close();
  }

  // Mass and standard-volume flows; a stage's feed on either basis is its three parts together.
  if (lmass != nullptr) {
    // The members only point at these sums, so the vectors must live until sp_stage_table returns.
    // A null part adds 0, so FEED-MASS is written as zeros when no feed list is given.
    std::vector<Real> fm(static_cast<size_t>(n), 0.0), fs(fm.size(), 0.0);
    for (Int j = 0; j < n; ++j)
      for (const Real* f : {feedlm, feedvm, feedum}) fm[j] += f ? f[j] : 0.0;
    for (Int j = 0; j < n; ++j)
      for (const Real* f : {feedls, feedvs, feedus}) fs[j] += f ? f[j] : 0.0;
    // Without a liquid volume list all five volume members go, including FEED-VOL, whose local
    // vector would otherwise be listed as zeros.
    const bool volumes = lvol != nullptr;
    const auto mm = sp_given({{"LIQUID-MASS", 10, lmass}, {"VAPOR-MASS", 10, vmass}, {"FEED-MASS", 10, fm.data()},
                              {"PROD-LIQ-MASS", 10, ulmass}, {"PROD-VAP-MASS", 10, uvmass},
                              {"LIQUID-VOL", 12, volumes ? lvol : nullptr}, {"VAPOR-VOL", 12, volumes ? vvol : nullptr},
                              {"FEED-VOL", 12, volumes ? fs.data() : nullptr}, {"PROD-LIQ-VOL", 12, volumes ? ulvol : nullptr},
                              {"PROD-VAP-VOL", 12, volumes ? uvvol : nullptr}});
    sp_stage_table(o, blkptr, "PROFMASS", mm, n, false);
  }
}

// Writes the stage record HYDRAUL, then HYDFEED for the feeds that have a pressure. Unlike those
// of DU_SUMPRO, the values come in SI units and are converted on the way out. Temperatures t and
// h1052 are required; other null stage lists drop their member.
extern "C" void DU_SUMHYD(Int* blkptr, const Int* nstg, const Real* h1052, const Real*, const Real* h1054,
                          const Real* h1055, const Real* h1056, const Real* h1057, const Real* h1058,
                          const Real* h1059, const Real* h1060, const Real* h1061, const Real* h1062,
                          const Real* h1063, const Real* h1064, const Real* h1065, const Real* h1066,
                          const Real* h1070, const Real* h1071, const Int*, const Real* h1402, const Real* h1403,
                          const Real* h1400, const Real* h1401, const Real* h1405, const Real* h1404,
                          const Real* h1407, const Real* h1406, const Real* h1408, const Real* h1409,
                          const Real* h1410, const Real* f1417, const Real* f1418, const Real* f1419,
                          const Real* f1420, const Real* f1421, const Real* f1422, const Real* f1423,
                          const Real* f1424, const Real* f1425, const Real* f1426, const Real* f1427,
                          const Real* f1428, const Real* f1429, const Real* f1430, const Real* f1431, const Int*,
                          const Int* nfeed, const Int* fstage, const Int*, const Int*, const Int*, Int*, Real*, Real*,
                          Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*, Real*,
                          const Real* t, const Int*, const Real* h1074, const Real* t2) {
  const Int n = nstg ? *nstg : 0;
  if (n < 1 || t == nullptr || h1052 == nullptr) return;
  SpItems o;
  // The flows carry the report's flow scale, as the hydraulic-parameter report prints them.
  const Real scale = DMS_RPTGLB.r(13) > 0.0 ? DMS_RPTGLB.r(13) : 1.0;
  // The arguments do not come in the order of these members, so the pairing of name, code and list
  // rests on this table alone.
  const std::vector<SpMember> all = {
      {"TEMP-LIQ-FROM", 22, t},     {"TEMP-VAP-TO", 22, h1052},   {"TEMP-LIQ-TO", 22, h1074},
      {"TEMP-VAP-FROM", 22, t2},    {"MASS-LIQ-FROM", 10, h1054}, {"MASS-LIQ-TO", 10, h1402},
      {"MASS-VAP-FROM", 10, h1400}, {"MASS-VAP-TO", 10, h1055},   {"VOL-LIQ-FROM", 12, h1056},
      {"VOL-LIQ-TO", 12, h1403},    {"VOL-VAP-FROM", 12, h1401},  {"VOL-VAP-TO", 12, h1057},
      {"MW-LIQ-FROM", 0, h1065},    {"MW-LIQ-TO", 0, h1409},      {"MW-VAP-FROM", 0, h1410},
      {"MW-VAP-TO", 0, h1066},      {"RHO-LIQ-FROM", 38, h1058},  {"RHO-LIQ-TO", 38, h1405},
      {"RHO-VAP-FROM", 38, h1404},  {"RHO-VAP-TO", 38, h1059},    {"VISC-LIQ-FROM", 26, h1060},
      {"VISC-LIQ-TO", 26, h1407},   {"VISC-VAP-FROM", 26, h1406}, {"VISC-VAP-TO", 26, h1061},
      {"SIGMA-FROM", 21, h1062},    {"SIGMA-TO", 21, h1408},      {"FLOW-PARAM", 0, h1063},
      {"QR", 12, h1064},            {"MARANGONI", 21, h1070},     {"F-FACTOR", 101, h1071}};
  std::vector<SpMember> m;
  std::vector<bool> scaled;
  // Both vectors grow together after the null test, so scaled[k] still belongs to m[k] when an
  // earlier list is left out.
  for (const SpMember& e : all) {
    if (e.values == nullptr) continue;
    m.push_back(e);
    // Picks out mass and volume flows; QR shares code 12 and is scaled with them.
    scaled.push_back(e.code == 10 || e.code == 12);
  }
  o.end();
  sp_stage_table(o, blkptr, "HYDRAUL", m, n, true, scale, scaled);

  // The feeds the stage hydraulics gave a pressure, as the long report prints them.
  const Int nf = nfeed ? *nfeed : 0;
  const Real* f[15] = {f1417, f1418, f1419, f1420, f1421, f1422, f1423, f1424,
                       f1425, f1426, f1427, f1428, f1429, f1430, f1431};
  // One null list is enough to drop the feed record, since the loop that writes it reads all of
  // them without a test.
  bool feeds = nf > 0 && fstage != nullptr;
  for (const Real* e : f) feeds = feeds && e != nullptr;
  if (!feeds) return;
  // Holds feed numbers counted from 1. Pressures of 0, 2e5, the marker and 1e5 leave feeds 2 and
  // 4, and the FEED set then counts 2.
  std::vector<Int> shown;
  for (Int k = 1; k <= nf; ++k)
    if (f1431[k - 1] > 0.0 && f1431[k - 1] < o.rmiss) shown.push_back(k);
  if (shown.empty()) return;
  // STAGE stays first with a null list, which declares it as the integer key. In the weight,
  // density and viscosity pairs the liquid takes the higher-numbered list.
  const std::vector<SpMember> fm = {
      {"STAGE", 0, nullptr},      {"MOLE-LIQ", 11, f1417}, {"MASS-LIQ", 10, f1418}, {"VOL-LIQ", 12, f1419},
      {"MOLE-VAP", 11, f1420},    {"MASS-VAP", 10, f1421}, {"VOL-VAP", 12, f1422},  {"MW-LIQ", 0, f1424},
      {"MW-VAP", 0, f1423},       {"RHO-LIQ", 38, f1426},  {"RHO-VAP", 38, f1425},  {"VISC-LIQ", 26, f1428},
      {"VISC-VAP", 26, f1427},    {"SIGMA-LIQ", 21, f1429}, {"TEMP", 22, f1430},    {"PRES", 20, f1431}};
  const Int pf = o.properties(fm);
  const Int nfs = o.counted("FEED", static_cast<Int>(shown.size()));
  o.list_set({pf, nfs});
  o.open(blkptr, "HYDFEED");
  for (Int k : shown) {
    // The stage goes out as an integer; the loop after it starts at 1 to pass over the null list.
    o.integer(0, fstage[k - 1]);
    for (size_t e = 1; e < fm.size(); ++e) o.si(fm[e].values[k - 1], fm[e].code);
  }
  o.close();
}

namespace {

// One member of a section record: its name, quantity code, INTV word of its list, and whether
// the list is of integers.
struct TpsMember {
  const char* name;
  Int code;
  // Counted from 1: this INTV word holds the list's starting position, not the list itself.
  int word;
  // True when the entries lie in intv, false when they lie in realv.
  bool integer;
};

// Writes one record with a row per section. The data is reached in two steps: count_word holds the
// number of sections, while number_word and each member's word hold the start of a list, in which
// section i has entry i.
void tps_section_table(SpItems& o, Int* blkptr, const char* key, Int count_word, Int number_word,
                       const std::vector<TpsMember>& m, const Int* intv, Int lintv, const Real* realv, Int lrealv) {
  const Int imiss = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  const Int n = intv[count_word - 1];
  if (n <= 0 || n == imiss) return;
  // Gives the place of entry i, counted from 1, or 0 when the list is absent or the entry runs
  // past length. A start of 40 puts entry 3 at 42; with a length of 41 the result is 0.
  auto at = [&](int word, Int i, Int length) -> Int {
    const Int pos = intv[word - 1];
    return pos >= 1 && pos != imiss && pos + i - 1 <= length ? pos + i - 1 : 0;
  };
  // Falls back to the integer missing marker, so the member still gets its item in the row.
  auto int_at = [&](int word, Int i) { return at(word, i, lintv) > 0 ? intv[at(word, i, lintv) - 1] : imiss; };
  std::vector<SpMember> props;
  // Only its address matters: a non-null list makes properties() declare a real member, and the
  // number is not read.
  const Real one = 0.0;
  for (const TpsMember& e : m) props.push_back({e.name, e.code, e.integer ? nullptr : &one});
  const Int ps = o.properties(props);
  // The set lists the section numbers read from INTV, which counted() would lose because it gives
  // just a size.
  const Int ids = o.header("SECTION");
  o.text(1, " ");
  for (Int i = 1; i <= n; ++i) o.integer(0, int_at(number_word, i));
  o.text(2, " ");
  o.end();
  o.list_set({ps, ids});
  o.open(blkptr, key);
  for (Int i = 1; i <= n; ++i)
    for (const TpsMember& e : m) {
      if (e.integer) {
        o.integer(0, int_at(e.word, i));
      } else {
        // An absent entry becomes the real marker, which si() passes on unconverted.
        const Int k = at(e.word, i, lrealv);
        o.si(k > 0 ? realv[k - 1] : o.rmiss, e.code);
      }
    }
  o.close();
}

}  // namespace

// Writes up to four section records, each skipped on its own when its section count is zero,
// negative or missing. The numbers in the tables are INTV words and must agree with the layout the
// caller fills.
extern "C" void DU_TPSSUM(const Int*, Int* blkptr, const Int* lintv, const Int* lrealv, const Int* intv,
                          const Real* realv, const Int*, Real*, Real*, Real*, const Real*) {
  SpItems o;
  const Int li = *lintv, lr = *lrealv;
  // Word 613 holds the number of sections and word 588 the start of their numbers; the last number
  // in each row points to that member's list.
  tps_section_table(o, blkptr, "TSIZ_RES", 613, 588,
                    {{"FIRST_STAGE", 0, 589, true},
                     {"LAST_STAGE", 0, 590, true},
                     {"DIAMETER", 17, 661, false},
                     {"DC_AREA_RATIO", 0, 674, false},
                     {"DC_VELOCITY", 25, 665, false},
                     {"FLOW_PATH", 17, 668, false},
                     {"STAGE_MAX_DIAM", 0, 673, true}},
                    intv, li, realv, lr);
  tps_section_table(o, blkptr, "PSIZ_RES", 493, 459,
                    {{"FIRST_STAGE", 0, 460, true},
                     {"LAST_STAGE", 0, 461, true},
                     {"DIAMETER", 17, 527, false},
                     {"FRAC_CAPACITY", 0, 528, false},
                     {"CAPACITY_FACTOR", 25, 533, false},
                     {"PRES_DROP", 75, 529, false},
                     {"HEIGHT", 17, 531, false},
                     {"MAX_HOLDUP", 27, 1189, false}},
                    intv, li, realv, lr);
  // Same members and codes as PSIZ_RES, read through other INTV words.
  tps_section_table(o, blkptr, "PRAT_RES", 525, 494,
                    {{"FIRST_STAGE", 0, 495, true},
                     {"LAST_STAGE", 0, 496, true},
                     {"DIAMETER", 17, 509, false},
                     {"FRAC_CAPACITY", 0, 536, false},
                     {"CAPACITY_FACTOR", 25, 541, false},
                     {"PRES_DROP", 75, 537, false},
                     {"HEIGHT", 17, 539, false},
                     {"MAX_HOLDUP", 27, 1203, false}},
                    intv, li, realv, lr);
  // STAGE_MAX_FLOOD is an integer list between real ones; with its flag false, its start position
  // would be applied to realv.
  tps_section_table(o, blkptr, "TRAT_RES", 659, 614,
                    {{"FIRST_STAGE", 0, 615, true},
                     {"LAST_STAGE", 0, 616, true},
                     {"MAX_FLOOD", 0, 680, false},
                     {"STAGE_MAX_FLOOD", 0, 677, true},
                     {"PRES_DROP", 75, 681, false},
                     {"DC_BACKUP", 17, 682, false},
                     {"DC_BACKUP_RATIO", 0, 683, false},
                     {"DC_VELOCITY", 25, 684, false}},
                    intv, li, realv, lr);
}
