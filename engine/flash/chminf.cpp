// Chemistry queries. A chemistry is described over the simulation components (chminf.h); its
// lists live in one block of the data store, laid out on the first query after the store was
// made afresh:
//   types (nreac integers, 1 equilibrium), phase codes (nreac, as the chemistry gives them),
//   reaction coefficients (nreac x NCOMP reals), ln K coefficients (4 a row, reactions then salts),
//   salt components (nsalt integers), salt coefficients (nsalt x NCOMP reals),
//   listed salts (their count, then their components), salt data (a real and an option per listed
//   salt: the real the salt's own parameter, the real missing marker for none; the option the
//   position of the salt's four ln K coefficients).
#include "engine/flash/chminf.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/flash/entries.h"

using kdx::Int;
using kdx::Real;

namespace kdx::flash {
namespace {

// Marks the first word of a laid-out block, so that a block of an earlier store is not taken for it.
constexpr Int kTag = 7104213;

struct Entry {
  ChemistryDescription d;
  Int handle = 0;
  // Positions of the lists (0: the list is empty).
  Int types = 0, phases = 0, stoich = 0, lnk = 0, saltcomp = 0, saltcoef = 0, listed = 0, saltdata = 0;
};

std::map<Int, Entry>& registry() {
  static std::map<Int, Entry> r;
  return r;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool laid_out(const Entry& e) {
  if (e.handle <= 0) return false;
  Int h = e.handle;
  const Int off = DMS_LOCATR(&h);
  return off >= 1 && off <= dms::store_used() && dms::plex(off).i == kTag;
}

// Lays out the block of a description; the tag is its first word, the lists follow.
void lay_out(Entry& e) {
  const ChemistryDescription& d = e.d;
  const Int nr = d.nreac, ns = d.nsalt, nc = d.ncomp;
  const Int len = 1 + 2 * nr + nr * nc + 4 * (nr + ns) + ns + ns * nc + (ns > 0 ? 1 + ns : 0) + 2 * ns;
  Int handle = 0, off = 0;
  if (DMS_ALLOCR(&len, &handle, &off) != 0) {
    e.handle = 0;
    return;
  }
  e.handle = handle;
  dms::plex(off).i = kTag;
  Int at = off + 1;
  auto take = [&](Int n) {
    const Int p = n > 0 ? at : 0;
    at += n;
    return p;
  };
  e.types = take(nr), e.phases = take(nr), e.stoich = take(nr * nc), e.lnk = take(4 * (nr + ns));
  e.saltcomp = take(ns), e.saltcoef = take(ns * nc), e.listed = take(ns > 0 ? 1 + ns : 0), e.saltdata = take(2 * ns);
  for (Int r = 0; r < nr; ++r) dms::plex(e.types + r).i = 1, dms::plex(e.phases + r).i = d.phase[size_t(r)];
  for (Int k = 0; k < nr * nc; ++k) dms::plex(e.stoich + k).r = d.stoich[size_t(k)];
  for (Int k = 0; k < 4 * (nr + ns); ++k) dms::plex(e.lnk + k).r = d.lnk[size_t(k)];
  for (Int s = 0; s < ns; ++s) {
    dms::plex(e.saltcomp + s).i = d.saltcomp[size_t(s)];
    dms::plex(e.listed + 1 + s).i = d.saltcomp[size_t(s)];
    dms::plex(e.saltdata + 2 * s).r = d.saltparam[size_t(s)];
    dms::plex(e.saltdata + 2 * s + 1).i = e.lnk + 4 * (nr + s);
  }
  if (ns > 0) dms::plex(e.listed).i = ns;
  for (Int k = 0; k < ns * nc; ++k) dms::plex(e.saltcoef + k).r = d.saltcoef[size_t(k)];
}

// The laid-out entry of chemistry id, or nullptr for a chemistry nobody described or one that
// is the property method's own.
Entry* entry(const Int* id) {
  if (!id) return nullptr;
  auto it = registry().find(std::abs(*id));
  if (it == registry().end() || it->second.d.nreac + it->second.d.nsalt == 0) return nullptr;
  if (!laid_out(it->second)) lay_out(it->second);
  return it->second.handle > 0 ? &it->second : nullptr;
}

// Coefficients of an equilibrium over the components; false when a species is no component.
bool over_components(const props::Equilibrium& q, const std::vector<std::string>& names, std::vector<Real>& row,
                     std::string& why) {
  row.assign(names.size(), 0.0);
  for (const auto& [species, c] : q.coef) {
    const auto at = std::find(names.begin(), names.end(), upper(species));
    if (at == names.end()) {
      why = "species " + species + " of " + q.id + " is not a component";
      return false;
    }
    row[size_t(at - names.begin())] += c;
  }
  return true;
}

void push_lnk(ChemistryDescription& d, const props::LnK& k) {
  for (Real v : {k.a, k.b, k.c, k.d}) d.lnk.push_back(v);
}

}  // namespace

const ChemistryDescription& describe_chemistry(Int id, const props::Chemistry& chem,
                                               const std::vector<std::string>& components, std::string& why) {
  Entry& e = registry()[std::abs(id)];
  e = Entry{};
  ChemistryDescription d;
  d.ncomp = static_cast<Int>(components.size());
  std::vector<std::string> names;
  for (const auto& c : components) names.push_back(upper(c));
  for (size_t i = 0; i < names.size() && d.water == 0; ++i)
    if (names[i] == "WATER" || names[i] == "H2O") d.water = static_cast<Int>(i) + 1;
  std::vector<Real> row;
  why.clear();
  for (const auto& q : chem.reactions) {
    if (!over_components(q, names, row, why)) return e.d;
    d.stoich.insert(d.stoich.end(), row.begin(), row.end());
    push_lnk(d, q.lnk);
    d.phase.push_back(q.phase);
    ++d.nreac;
  }
  for (const auto& q : chem.salts) {
    const auto at = std::find(names.begin(), names.end(), upper(q.solid));
    if (at == names.end()) {
      why = "salt " + q.solid + " is not a component";
      return e.d;
    }
    if (!over_components(q, names, row, why)) return e.d;
    d.saltcomp.push_back(static_cast<Int>(at - names.begin()) + 1);
    d.saltcoef.insert(d.saltcoef.end(), row.begin(), row.end());
    d.saltparam.push_back(q.param ? *q.param : DMS_RGLOB.r(dmsw::RMISS));
    ++d.nsalt;
  }
  // The laws stay on the molality scale, their basis (GAMMA-MOLAL) the chemistry's: the
  // equilibrium-constant routine moves them onto the rows' x gamma as it does a paragraph's.
  for (const auto& q : chem.salts) push_lnk(d, q.lnk);
  e.d = std::move(d);
  return e.d;
}

Int chemistry_record(const std::string& id) {
  // Three words that locate the record (as a block record does), then the record's five.
  const Int len = 8;
  Int handle = 0, off = 0;
  if (DMS_ALLOCI(&len, &handle, &off) != 0 || off < 1) return 0;
  dms::plex(off).i = off + 3;
  dms::plex(off + 1).i = dms::plex(off + 2).i = 0;
  for (Int k = 3; k < 6; ++k) dms::plex(off + k).i = 0;
  const std::string name = id.substr(0, std::min<size_t>(id.size(), 8));
  dms::plex(off + 6) = pack4(name.substr(0, std::min<size_t>(name.size(), 4)));
  dms::plex(off + 7) = pack4(name.size() > 4 ? name.substr(4) : "");
  return handle;
}

std::string chemistry_name(Int id) {
  Int p = std::abs(id), a = 0, b = 0, c = 0;
  if (p == 0 || DMS_LOCATI(&p) == 0) return "";
  DMS_LOCATM(&p, &a, &b, &c);
  if (a < 1 || a + 4 > dms::store_used()) return "";
  std::string s = unpack4(dms::plex(a + 3)) + unpack4(dms::plex(a + 4));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

const ChemistryDescription* chemistry_description(Int id) {
  auto it = registry().find(std::abs(id));
  return it == registry().end() ? nullptr : &it->second.d;
}

bool salt_law(Int pos, Real T, Real& lnk) {
  if (pos <= 0 || T <= 0.0) return false;
  for (auto& [id, e] : registry()) {
    if (e.d.nsalt == 0 || !laid_out(e)) continue;
    const Int first = e.lnk + 4 * e.d.nreac;
    if (pos < first || pos >= first + 4 * e.d.nsalt || (pos - first) % 4 != 0) continue;
    const Real* k = &e.d.lnk[size_t(pos - e.lnk)];
    lnk = k[0] + k[1] / T + k[2] * std::log(T) + k[3] * T;
    const Int s = (pos - first) / 4, nc = e.d.ncomp;
    for (Int c = 1; c <= nc; ++c)
      if (c != e.d.water) lnk -= e.d.saltcoef[size_t(s * nc + c - 1)] * std::log(1000.0 / kWaterMw);
    return true;
  }
  return false;
}

void forget_chemistries() { registry().clear(); }

}  // namespace kdx::flash

using kdx::flash::Entry;

extern "C" void FLSH_CHMINF(const Int* id, Int* a2, Int* a3, Int* nreac, Int* saltcomps, Int* saltcoefs, Int* nsalt) {
  const Entry* e = kdx::flash::entry(id);
  auto put = [](Int* p, Int v) {
    if (p) *p = v;
  };
  put(a2, e ? e->types : 0);
  put(a3, e ? e->phases : 0);
  put(nreac, e ? e->d.nreac : 0);
  put(saltcomps, e ? e->saltcomp : 0);
  put(saltcoefs, e ? e->saltcoef : 0);
  put(nsalt, e ? e->d.nsalt : 0);
}
namespace {
// One position of chemistry id's lists into *pos (0 for a chemistry not described).
void answer(const Int* id, Int kdx::flash::Entry::*list, Int* pos) {
  const Entry* e = kdx::flash::entry(id);
  if (pos) *pos = e ? e->*list : 0;
}
}  // namespace

extern "C" void FLSH_CHMINF_KSTOIC(const Int* id, Int* pos) { answer(id, &Entry::stoich, pos); }
extern "C" void FLSH_CHMINF_KSALT(const Int* id, Int* pos) { answer(id, &Entry::listed, pos); }
extern "C" void FLSH_CHMINF_STOIC_DATA(const Int* id, Int* pos) { answer(id, &Entry::lnk, pos); }
extern "C" void FLSH_CHMINF_SALT_DATA(const Int* id, Int* pos) { answer(id, &Entry::saltdata, pos); }
extern "C" void FLSH_CHMINF_PARAM(const Int* id, Int* basis, Real* value) {
  const Entry* e = kdx::flash::entry(id);
  if (basis) *basis = e ? kdx::flash::kChemistryBasis : 0;
  if (value) *value = 0.0;
}
