// ZREP_SUMBHD, ZREP_SUMVEC, UU_SUMPRT: the results-summary records and vectors of a block's
// report, kept in memory. Kept state: the records and vectors since clear_summaries().
#include "engine/report/summary.h"

#include "core/text.h"
#include "engine/dms/dms.h"

namespace kdx::report {

namespace {
// Collects summary output in one process-wide in-memory store, which grows until it is cleared.
// Opening a record notes how many summary items exist at that moment, so the items added
// afterwards, up to the next record's start, belong to it. The vectors are copied in separately
// and have no link to a record. The port routine leaves this store alone: it reads the block's
// data-store words and advances a shared list-set counter.
struct Store {
  std::vector<SummaryRecord> records;
  std::vector<SummaryVector> vectors;
};
Store& store() {
  static Store s;
  return s;
}
}  // namespace

const std::vector<SummaryRecord>& summary_records() { return store().records; }
const std::vector<SummaryVector>& summary_vectors() { return store().vectors; }
void clear_summaries() { store() = Store{}; }

}  // namespace kdx::report

using kdx::Int;
using kdx::Real;
using kdx::Word;

extern "C" void ZREP_SUMBHD(const Int* blkptr, const Word* key, const Int*) {
  kdx::report::SummaryRecord r;
  r.block = *blkptr;
  r.list_set = DMS_SUMGLB.i(2);
  // Trailing blanks are dropped only after the four words are joined, so blanks inside the key
  // survive.
  for (int k = 0; k < 4; ++k) r.key += kdx::unpack4(key[k]);
  r.key = kdx::rtrim(r.key);
  r.first = kdx::dms::summary_items().size();
  kdx::report::store().records.push_back(r);
}

extern "C" void ZREP_SUMVEC(const Word* names, const Int*, const Int* units, Real*, const Real* values, const Int* n,
                            const Int*, const Int*) {
  kdx::report::SummaryVector v;
  for (Int k = 0; k < *n; ++k) {
    std::string name;
    // Names lie three words apiece, one after another: the name at k = 2 is read from words 6 to
    // 8.
    for (int w = 0; w < 3; ++w) name += kdx::unpack4(names[3 * k + w]);
    v.names.push_back(kdx::rtrim(name));
    v.units.push_back(units[k]);
    v.values.push_back(values[k]);
  }
  kdx::report::store().vectors.push_back(std::move(v));
}

extern "C" void UU_SUMPRT(const Int* blkptr, Int* words) {
  const Int loc = DMS_LOCATI(blkptr);
  // A block that is not located reports zero ports, yet still takes its two list sets below.
  for (int k = 0; k < 6; ++k) words[k] = 0;
  if (loc >= 1) {
    const Int nin = kdx::dms::plex(loc + 16).i, nout = kdx::dms::plex(loc + 18).i;
    words[0] = nin;
    words[1] = nin - kdx::dms::plex(loc + 21).i;
    words[2] = nout;
    words[3] = nout - kdx::dms::plex(loc + 22).i;
  }
  // With the counter at 7, the caller gets 7 and 8 and the counter is left at 9.
  words[4] = DMS_SUMGLB.i(4);
  words[5] = DMS_SUMGLB.i(4) + 1;
  DMS_SUMGLB.i(4) += 2;
}
