// Hierarchy library: the engine's results hierarchy, a store of typed records. A record holds
// values under keys, references to further records (fields) and arrays of further records found
// by an integer or an eight-character identifier. A key's prefix before "*" gives its kind: "i"
// integer, "r" and "acr" real, "c" text of eight characters, "f" record reference, "aif" and
// "acf" arrays. Records live in memory for the whole run; tests and the report read them back
// through kdx::hier (docs/engine.md, "Hierarchy library").
//
// Text arguments carry their lengths as trailing values, in the order of the texts.
#pragma once
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "core/types.h"

extern "C" {
// The store (1), or 0 when the engine keeps no hierarchy (kdx::hier::set_enabled).
kdx::Int JQHIER_GETADSTOP(const kdx::Int* zero);
// The top record of the store, 0 without a store.
kdx::Int JWTOPTOPRECORD(const kdx::Int* store);
// Reading-output flags of the top record: kept, not otherwise used by this engine.
void JWTOPRECORDSETREADINGSELECTEDOUTPUT(const kdx::Int* top, const kdx::Int* flag);
void JWTOPRECORDSETREADINGOUTPUT(const kdx::Int* top, const kdx::Int* flag);
// The record of the block behind a block pointer word (made on first request), 0 without a store.
kdx::Int JQHIER_GETACHANDLE(const kdx::Int* blkptr);
// The element of parent's array `key` with the eight-character identifier id, made with `type`
// when there is none; its handle also into elem. 0 when the parent is not a record.
kdx::Int JQHIER_ARRAYGTF(const kdx::Int* store, const kdx::Int* top, const kdx::Int* parent, const char* id,
                         kdx::Int* elem, const char* key, const char* type, kdx::Int idlen, kdx::Int keylen,
                         kdx::Int typelen);
// Location (1-based) of the element with integer identifier id in array `key` of rec, -1 when none.
kdx::Int JWARRAYFINDID(const kdx::Int* rec, const char* key, const kdx::Int* id, const kdx::Int* zero,
                       kdx::Int keylen);
// The element record at a location of array `key` of rec, 0 when there is none.
kdx::Int JWARRAYVALUEATLOCATIONREF(const kdx::Int* rec, const char* key, const kdx::Int* loc, kdx::Int keylen);
// A new record of the type, 0 without a store.
kdx::Int JWTOPCREATERECORD(const kdx::Int* store, const char* type, kdx::Int typelen);
// Appends record elem under integer identifier id to array `key` of rec.
void JWARRAYAPPEND(const kdx::Int* rec, const char* key, const kdx::Int* id, const kdx::Int* zero1,
                   const kdx::Int* elem, const kdx::Int* zero2, kdx::Int keylen);
// Stores the value under the key, read as the key's prefix says: an integer, a real, a record
// handle, or eight characters. A key of another prefix stores nothing.
void JWSETVAL(const kdx::Int* rec, const char* key, const void* value, const kdx::Int* zero, kdx::Int keylen);
// The record referenced under the key, 0 when none.
kdx::Int JWGETVALREF(const kdx::Int* rec, const char* key, kdx::Int keylen);
// Deletes a record: it leaves every field and array that held it.
void JWDELETE(const kdx::Int* rec);
// Gives a handle back (counted; the record stays in the hierarchy).
void JWRELEASE(const kdx::Int* handle);
}

namespace kdx::hier {

using Value = std::variant<Int, Real, std::string>;

struct Element {
  Int id = 0;           // integer identifier (arrays "aif")
  std::string name;     // text identifier (arrays "acf")
  Int record = 0;
};

struct Record {
  std::string type;
  std::map<std::string, Value> values;
  std::map<std::string, Int> fields;
  std::map<std::string, std::vector<Element>> arrays;
  bool deleted = false;
};

// The record of a handle, nullptr for none or a deleted one.
const Record* record(Int handle);
// The block record made for a block pointer word, 0 when none was asked for.
Int block_record(Int blkptr);
// The element of an array found by identifier, 0 when none.
Int element(Int rec, const std::string& key, Int id);
Int element(Int rec, const std::string& key, const std::string& name);
// Handles given back since the last reset.
Int releases();
// A fresh, empty hierarchy; enabled false makes the engine keep none.
void reset(bool enabled = true);
void set_enabled(bool enabled);

}  // namespace kdx::hier
