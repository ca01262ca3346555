// The hierarchy library's records in memory: one store, a top record, a record per block asked
// for, and whatever the callers create. Handles are record numbers from 1.
// Kept state: the store (reset by kdx::hier::reset).
#include "engine/hier/hier.h"

#include <algorithm>
#include <iterator>

namespace kdx::hier {

namespace {

struct Store {
  bool enabled = true;
  // Entries are flagged deleted, not erased between resets, because a handle is a position here.
  // Growth may move the records, so a Record pointer must not be used after create().
  std::vector<Record> records;  // record k at k - 1
  std::map<Int, Int> blocks;
  Int top = 0, releases = 0, reading = 0;
};

Store& store() {
  static Store s;
  return s;
}

// Handles outside 1 to size and deleted records both give nullptr, so callers need just one test
// for a usable handle.
Record* find(Int h) {
  auto& s = store();
  if (h < 1 || h > static_cast<Int>(s.records.size())) return nullptr;
  Record* r = &s.records[static_cast<size_t>(h - 1)];
  return r->deleted ? nullptr : r;
}

Int create(const std::string& type) {
  auto& s = store();
  if (!s.enabled) return 0;
  s.records.push_back(Record{});
  s.records.back().type = type;
  // The size after the push is the new handle: the first record gets 1, which leaves 0 free to
  // mean none.
  return static_cast<Int>(s.records.size());
}

Int top() {
  auto& s = store();
  if (!s.enabled) return 0;
  // Made on first request and its handle kept, so later calls return the same record.
  if (s.top == 0) s.top = create("TOP");
  return s.top;
}

// A text argument without its trailing blanks.
std::string text(const char* p, Int len) {
  if (!p || len <= 0) return {};
  // Trailing NULs go as well as blanks, so an argument of blanks alone becomes an empty string.
  std::string t(p, static_cast<size_t>(len));
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  return t;
}

// For example, "acr*X" gives "acr". A key without a star gives an empty prefix, which JWSETVAL
// matches to no kind.
std::string prefix(const std::string& key) {
  const size_t star = key.find('*');
  return star == std::string::npos ? std::string() : key.substr(0, star);
}

}  // namespace

const Record* record(Int handle) { return find(handle); }

Int block_record(Int blkptr) {
  auto& b = store().blocks;
  auto it = b.find(blkptr);
  return it == b.end() ? 0 : it->second;
}

Int element(Int rec, const std::string& key, Int id) {
  const Record* r = find(rec);
  if (!r) return 0;
  auto it = r->arrays.find(key);
  if (it == r->arrays.end()) return 0;
  // The empty-name test matters because named elements carry id 0 and would otherwise answer a
  // search for integer 0.
  for (const auto& e : it->second)
    if (e.id == id && e.name.empty() && find(e.record)) return e.record;
  return 0;
}

Int element(Int rec, const std::string& key, const std::string& name) {
  const Record* r = find(rec);
  if (!r) return 0;
  auto it = r->arrays.find(key);
  if (it == r->arrays.end()) return 0;
  for (const auto& e : it->second)
    if (e.name == name && find(e.record)) return e.record;
  return 0;
}

Int releases() { return store().releases; }

// Numbering starts again at 1, so handles kept from before the reset must be dropped: they may
// come to denote new records.
void reset(bool enabled) {
  store() = Store{};
  store().enabled = enabled;
}

// Existing records stay readable through their handles when this turns the store off; it is
// creation that stops.
void set_enabled(bool enabled) { store().enabled = enabled; }

}  // namespace kdx::hier

using kdx::Int;
using kdx::Real;
namespace h = kdx::hier;

extern "C" {

Int JQHIER_GETADSTOP(const Int*) { return h::store().enabled ? 1 : 0; }
Int JWTOPTOPRECORD(const Int* store) { return store && *store == 1 ? h::top() : 0; }
void JWTOPRECORDSETREADINGSELECTEDOUTPUT(const Int*, const Int* flag) { h::store().reading = *flag; }
void JWTOPRECORDSETREADINGOUTPUT(const Int*, const Int* flag) { h::store().reading = *flag; }

Int JQHIER_GETACHANDLE(const Int* blkptr) {
  auto& s = h::store();
  if (!s.enabled) return 0;
  auto it = s.blocks.find(*blkptr);
  if (it != s.blocks.end()) return it->second;
  const Int r = h::create("BLOCK");
  s.blocks[*blkptr] = r;
  return r;
}

Int JQHIER_ARRAYGTF(const Int*, const Int*, const Int* parent, const char* id, Int* elem, const char* key,
                    const char* type, Int idlen, Int keylen, Int typelen) {
  *elem = 0;
  if (!h::find(*parent)) return 0;
  const std::string k = h::text(key, keylen), name = h::text(id, idlen);
  Int r = h::element(*parent, k, name);
  if (r == 0) {
    r = h::create(h::text(type, typelen));
    if (r == 0) return 0;
    // The parent is looked up again because create() may have reallocated the record vector,
    // leaving an earlier pointer dangling.
    h::find(*parent)->arrays[k].push_back(h::Element{0, name.empty() ? std::string(" ") : name, r});
  }
  *elem = r;
  return r;
}

Int JWARRAYFINDID(const Int* rec, const char* key, const Int* id, const Int*, Int keylen) {
  const h::Record* r = h::find(*rec);
  if (!r) return -1;
  auto it = r->arrays.find(h::text(key, keylen));
  if (it == r->arrays.end()) return -1;
  // Locations count every element, including named ones that the search passes over, so the result
  // fits JWARRAYVALUEATLOCATIONREF directly.
  for (size_t k = 0; k < it->second.size(); ++k)
    if (it->second[k].name.empty() && it->second[k].id == *id && h::find(it->second[k].record))
      return static_cast<Int>(k + 1);
  return -1;
}

Int JWARRAYVALUEATLOCATIONREF(const Int* rec, const char* key, const Int* loc, Int keylen) {
  const h::Record* r = h::find(*rec);
  if (!r) return 0;
  auto it = r->arrays.find(h::text(key, keylen));
  if (it == r->arrays.end() || *loc < 1 || *loc > static_cast<Int>(it->second.size())) return 0;
  return it->second[static_cast<size_t>(*loc - 1)].record;
}

// The new record hangs on nothing until JWARRAYAPPEND or a JWSETVAL with an "f" key links it to
// another.
Int JWTOPCREATERECORD(const Int* store, const char* type, Int typelen) {
  return store && *store == 1 ? h::create(h::text(type, typelen)) : 0;
}

void JWARRAYAPPEND(const Int* rec, const char* key, const Int* id, const Int*, const Int* elem, const Int*,
                   Int keylen) {
  h::Record* r = h::find(*rec);
  if (!r || !h::find(*elem)) return;
  // The empty name marks the element as one found by integer. Repeated identifiers are not
  // rejected; searches return the first live match.
  r->arrays[h::text(key, keylen)].push_back(h::Element{*id, std::string(), *elem});
}

// The prefix alone decides how value is read, so the caller's variable must have that type. Text
// needs eight readable bytes and no terminator. Values are kept under the whole key, prefix
// included.
void JWSETVAL(const Int* rec, const char* key, const void* value, const Int*, Int keylen) {
  h::Record* r = h::find(*rec);
  if (!r || !value) return;
  const std::string k = h::text(key, keylen), p = h::prefix(k);
  if (p == "i") r->values[k] = *static_cast<const Int*>(value);
  else if (p == "r" || p == "acr") r->values[k] = *static_cast<const Real*>(value);
  else if (p == "c") r->values[k] = std::string(static_cast<const char*>(value), 8);
  else if (p == "f") r->fields[k] = *static_cast<const Int*>(value);
}

Int JWGETVALREF(const Int* rec, const char* key, Int keylen) {
  const h::Record* r = h::find(*rec);
  if (!r) return 0;
  auto it = r->fields.find(h::text(key, keylen));
  // The handle is checked here because JWSETVAL stores whatever integer it is given under an "f"
  // key.
  return it == r->fields.end() || !h::find(it->second) ? 0 : it->second;
}

void JWDELETE(const Int* rec) {
  h::Record* r = h::find(*rec);
  if (!r) return;
  // Flagging instead of erasing keeps the handles of later records valid. Records that this one
  // refers to are not deleted with it.
  r->deleted = true;
  for (auto& other : h::store().records) {
    // erase() already returns the following entry, so the iterator advances separately only when
    // nothing was removed.
    for (auto it = other.fields.begin(); it != other.fields.end();)
      it = it->second == *rec ? other.fields.erase(it) : std::next(it);
    // Later elements move down: after the second of three goes, the third is at location 2.
    // Locations found before a deletion must be looked up again.
    for (auto& [k, list] : other.arrays)
      list.erase(std::remove_if(list.begin(), list.end(), [&](const h::Element& e) { return e.record == *rec; }),
                 list.end());
  }
}

void JWRELEASE(const Int*) { ++h::store().releases; }

}  // extern "C"
