// UDL03S: the block's summary results in the report pass: the 47-value column summary (duties,
// end temperatures and flows, distillate, bottoms, reflux and boilup on three bases, pressures,
// feed ratios), thirteen of them in the block's record of the results hierarchy, and the port and
// key-duty records of the results summary.
//
// In:  the block pointer word, INTV and REALV (the result words and profiles of the final
//      results), the report-unit set, the two profile flags of the report driver; DMS_RPTGLB
//      word 13 (scale of flows and duties), DMS_SUMGLB. Out: the hierarchy values, the summary
//      vector, the "IN_PORT", "OUT_PORT" and "RESD" records; DMS_SUMGLB words 2 to 4.
// Status: none. Kept state: none.
#include <string>
#include <vector>

#include "core/text.h"
#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/store.h"
#include "engine/du/sumguid.h"
#include "engine/hier/hier.h"
#include "engine/report/report.h"
#include "engine/report/summary.h"
#include "engine/utl/utl.h"
#include "src/records/records.h"
#include "src/results/results.h"
#include "src/results/summary_inputs.h"
#include "src/results/sumitems.h"
#include "src/shared/input_lists.h"
#include "core/intv_words.h"

namespace kdx {

namespace {

struct Item {
  const char* name;
  Int unit;
};
// Names and unit types of the 47 values, in order.
constexpr Item kItems[47] = {
    {"COND_DUTY", 13},   {"REB_DUTY", 13},    {"DUTY", 13},        {"RR", 0},          {"TOP_TEMP", 22},
    {"BOTTOM_TEMP", 22}, {"BR", 0},           {"TOP_LFLOW", 11},   {"TOP_VFLOW", 11},  {"BOT_LFLOW", 11},
    {"BOT_VFLOW", 11},   {"SUBCOOL_DUTY", 13}, {"BOILUP_RATIO", 0}, {"MOLE_D", 11},     {"MOLE_B", 11},
    {"MOLE_RR", 0},      {"MOLE_L1", 11},     {"MOLE_BR", 0},      {"MOLE_VN", 11},    {"MOLE_DW", 11},
    {"MASS_D", 10},      {"MASS_B", 10},      {"MASS_RR", 0},      {"MASS_L1", 10},    {"MASS_BR", 0},
    {"MASS_VN", 10},     {"MASS_DW", 10},     {"STDV_D", 12},      {"STDV_B", 12},     {"STDV_RR", 0},
    {"STDV_L1", 12},     {"STDV_BR", 0},      {"STDV_VN", 12},     {"STDV_DW", 12},    {"RW", 0},
    {"PRES-STAGE1", 20}, {"PRES-STAGE2", 20}, {"DP-STAGE", 75},    {"DP-COL", 75},     {"DP-COND", 75},
    {"HEATLOSS", 13},    {"MOLE_DFR", 0},     {"MOLE_BFR", 0},     {"MASS_DFR", 0},    {"MASS_BFR", 0},
    {"STDV_DFR", 0},     {"STDV_BFR", 0}};

// The hierarchy keys of thirteen of the values (item numbers from 1).
struct Key {
  const char* key;
  int item;
};
constexpr Key kKeys[13] = {{"r*1ef4a839-7b5b-4f38-b654-3657cd39c78a", 1},  {"r*b68d877e-e5db-4d25-baaf-dbca562adc93", 2},
                           {"r*6fa74545-4b15-4124-a948-6a24a4240b67", 5},  {"r*449160e0-3c2c-48a2-b2ee-69a4c98b4df8", 12},
                           {"r*539e6838-5cba-4d0a-ac54-b04f260ed1e8", 13}, {"r*a9f02b0b-af69-4fe2-88c7-6179f125a7cb", 14},
                           {"r*c8edc732-fc17-42a0-9925-78715b265121", 15}, {"r*0c3a7388-9e11-44fa-9e88-03aa71436db7", 16},
                           {"r*c623f8f1-01a7-4b41-9d04-afec88f44c84", 17}, {"r*373f7691-95ea-44e5-9c00-33d4bd4e858f", 19},
                           {"r*12cde016-dfa9-4ae9-9e5f-3c767d68151b", 25}, {"r*010b0b9b-f6ff-4062-8fd2-3548360595e4", 32},
                           {"r*53969cb6-3cd7-4c41-903c-7b4295f2789c", 33}};

struct S {
  IVec intv;
  RVec realv;
  Real missing = 0, scale = 1;
  Int imiss = 0;
  Real prof(Int w, Int j) const {
    const Int p = intv(w);
    return dms::position_given(p, imiss) && p + j - 1 <= realv.size() ? realv(p + j - 1) : missing;
  }
  Real scaled(Real v) const { return input::given(v) ? v * scale : v; }
  Real or_else(Int w, Int alt) const { return dms::is_marker(realv(w), missing) ? realv(alt) : realv(w); }
};

// The 47 values. Flows and duties are scaled; pressures, temperatures and ratios are not.
std::vector<Real> values(const S& s, bool totals) {
  const Int n = s.intv(intv::NSTG);
  const Int lw = totals ? 109 : 839, vw = totals ? 112 : 840;
  std::vector<Real> v(47, s.missing);
  v[0] = s.scaled(s.or_else(88, 58));
  v[1] = s.scaled(s.or_else(89, 59));
  v[3] = s.or_else(93, 52);
  v[4] = s.prof(107, 1);
  v[5] = s.prof(107, n);
  v[7] = s.scaled(s.prof(lw, 1));
  v[8] = s.scaled(s.prof(vw, 1));  // vapour leaving the top stage
  v[9] = s.scaled(s.prof(lw, n));  // liquid leaving the bottom stage
  v[10] = s.scaled(s.prof(vw, n));
  v[11] = s.scaled(s.realv(95));
  v[12] = s.realv(92);
  for (Int k = 0; k < 28; ++k) {
    const Real r = s.realv(182 + k);
    const Int u = kItems[13 + k].unit;
    v[static_cast<size_t>(13 + k)] = (u == 10 || u == 11 || u == 12 || u == 13) ? s.scaled(r) : r;
  }
  for (Int k = 0; k < 6; ++k) v[static_cast<size_t>(41 + k)] = s.realv(268 + k);
  return v;
}

void hierarchy(Int* blkptr, const std::vector<Real>& v) {
  const Int h = JQHIER_GETACHANDLE(blkptr);
  if (h == 0) return;
  for (const Key& k : kKeys) {
    const Real x = v[static_cast<size_t>(k.item - 1)];
    if (input::given(x)) JWSETVAL(&h, k.key, &x, nullptr, 38);
  }
  JWRELEASE(&h);
}

using Udl03sOut = results::SummaryOut;

Int outlet_kind(Int z, Int u, Int n, Int imiss) {
  if (dms::is_marker(z, imiss)) return 7;
  if (z == 1) return u == 1 ? 0 : u == 3 ? 4 : 1;
  if (z == n) return u == 1 ? 3 : 2;
  return 3;
}

void ports(const S& s, Int* blkptr, Udl03sOut& o) {
  Int w[6];
  UU_SUMPRT(blkptr, w);
  const Int n = s.intv(intv::NSTG);
  auto entry = [&](Int word, Int k) {
    const Int p = s.intv(word);
    return dms::position_given(p, s.imiss) && p + k - 1 <= s.intv.size() ? s.intv(p + k - 1) : s.imiss;
  };
  DMS_SUMGLB.i(2) = w[4];
  o.open(blkptr, "IN_PORT");
  for (Int m = 1; m <= w[0]; ++m) {
    o.integer(m == 1 ? 1 : 0, m <= w[1] ? 0 : 1);
    o.integer(0, entry(42, m));
    o.real(m == w[0] ? 2 : 0, s.missing);
  }
  o.end();
  DMS_SUMGLB.i(2) = w[5];
  o.open(blkptr, "OUT_PORT");
  // A heat port away from both ends has no kind of its own: it takes the kind of the port before
  // it, or the condenser's heat kind when it comes first.
  Int kind = 5;
  for (Int m = 1; m <= w[2]; ++m) {
    const Int z = entry(269, m), u = entry(270, m);
    if (m <= w[3]) kind = outlet_kind(z, u, n, s.imiss);
    else if (z == 1) kind = 5;
    else if (z == n) kind = 6;
    o.integer(m == 1 ? 1 : 0, kind);
    o.integer(0, z);
    o.real(m == w[2] ? 2 : 0, s.missing);
  }
  o.end();
}

// The key duties and the subcooled reflux temperature, in report units.
void resd(const S& s, Int* blkptr, Udl03sOut& o) {
  const Int types[4] = {13, 13, 13, 22};
  o.list_set(o.properties({{8, true, 13}, {7, true, 13}, {149, true, 13}, {187, true, 22}}));
  const Int l = DMS_LOCATI(&DMS_SUMGLB.i(1));
  const Real vals[4] = {s.scaled(s.or_else(88, 58)), s.scaled(s.or_else(89, 59)), s.scaled(s.realv(95)), s.realv(94)};
  o.open(blkptr, "RESD");
  o.text(1, " ");
  for (int k = 0; k < 4; ++k) {
    Real v = vals[k];
    if (input::given(v)) {
      Real out = v;
      Word label[2], text[5];
      const Int fmt = 10, zero = 0;
      ZREP_RCONV1(&types[k], &v, &out, label, &fmt, &zero, text);
      v = out;
    }
    o.real(0, v);
    o.unit(l >= 1 ? plex(l + types[k] - 1).i : 0);
  }
  o.text(2, " ");
  o.end();
}

}  // namespace

void UDL03S(Int* blkptr, Int& lintv, Int* intv, Int& lrealv, Real* realv, Int& ncl, Int* idx, Word*, Word*, Word* wk2,
            Int& ialg, Int& flag12, Int& flag13) {
  S s;
  s.intv = IVec(intv, lintv);
  s.realv = RVec(realv, lrealv);
  s.missing = DMS_RGLOB.r(dmsw::RMISS);
  s.imiss = DMS_GLOBAL.i(dmsw::IMISS);
  s.scale = DMS_RPTGLB.r(13) > 0 ? DMS_RPTGLB.r(13) : 1.0;
  const std::vector<Real> v = values(s, (flag12 & 1) != 0 || (flag13 & 1) != 0);
  hierarchy(blkptr, v);
  std::vector<Word> names(3 * 47);
  std::vector<Int> flags(47, -1), units(47);
  std::vector<Real> work(47);
  for (size_t k = 0; k < 47; ++k) {
    std::string nm(kItems[k].name);
    nm.resize(12, ' ');
    for (size_t w = 0; w < 3; ++w) names[3 * k + w] = pack4(nm.substr(4 * w, 4));
    units[k] = kItems[k].unit;
  }
  const Int n = 47, one = 1, three = 3;
  ZREP_SUMVEC(names.data(), flags.data(), units.data(), work.data(), v.data(), &n, &one, &three);
  Udl03sOut o;
  o.imiss = s.imiss;
  results::SummaryIn in{blkptr, s.intv, s.realv, ncl, idx, wk2, ialg, s.missing, s.scale, s.imiss};
  if (VT_VTMODE.i(words::VTCALC) >= 2) results::summary_input_tables(o, in);
  bool thermosyphon = false;
  for (Int w = 96; w <= 103; ++w) thermosyphon = thermosyphon || input::given(s.realv(w));
  if (thermosyphon) results::summary_thermosyphon(o, in);
  ports(s, blkptr, o);
  resd(s, blkptr, o);
  // The utilities and the summary identifiers are the libraries' to write: the block's stage
  // heaters (kind 1), pumparounds (2) and decanters (4).
  UTL_KDXR_SMRY(blkptr, &lintv, intv, &lrealv, realv);
  const Int kinds[3][4] = {{988, 990, 1001, 1}, {981, 820, 823, 2}, {50, 61, 64, 4}};
  for (const auto& g : kinds)
    if (g[2] <= lintv) DU_SUMGUID(blkptr, &lintv, intv, &s.intv(g[0]), &s.intv(g[1]), &s.intv(g[2]), &g[3]);
}

}  // namespace kdx
