// Results-summary records of the report library: a record opened by ZREP_SUMBHD takes the
// DMS_SUMOUT items that follow it until the next record; a summary vector of named values
// (ZREP_SUMVEC). Both are kept in memory for the engine's summary and for tests.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"

extern "C" {
// Opens a record of the block under a key of sixteen characters (four packed words); the list
// set is word 2 of DMS_SUMGLB at the call.
void ZREP_SUMBHD(const kdx::Int* blkptr, const kdx::Word* key, const kdx::Int* zero);
// A summary vector: n names of twelve characters (three packed words each), n flags, n unit-type
// codes, a work vector, n values; the last two words are not read.
void ZREP_SUMVEC(const kdx::Word* names, const kdx::Int* flags, const kdx::Int* units, kdx::Real* work,
                 const kdx::Real* values, const kdx::Int* n, const kdx::Int* a7, const kdx::Int* a8);
// Ports of a block for its summary: six words out: inlet ports, material inlets, outlet ports,
// material outlets, and the list sets of the inlet and outlet port records (taken from word 4
// of DMS_SUMGLB, which grows by two).
void UU_SUMPRT(const kdx::Int* blkptr, kdx::Int* words);
}

namespace kdx::report {

struct SummaryRecord {
  Int block = 0, list_set = 0;
  std::string key;     // trailing blanks dropped
  size_t first = 0;    // its first item in dms::summary_items()
};
struct SummaryVector {
  std::vector<std::string> names;
  std::vector<Int> units;
  std::vector<Real> values;
};
const std::vector<SummaryRecord>& summary_records();
const std::vector<SummaryVector>& summary_vectors();
void clear_summaries();

}  // namespace kdx::report
