// Column-specification keyword table: the column's specified values gathered from their mole,
// mass and standard-volume words and from matching design specifications, looked up by keyword.
#include <string>
#include <string_view>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/keywords.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {

namespace {
// Builds a table of 17 values with a basis code beside each, then answers keyword lookups from it.
// CSPTAB fills both caller-owned arrays in passes, and a later pass overwrites what an earlier one
// left. SPCTYP finds a keyword's position in this list and reads the same position of the arrays,
// so the order here is the table's layout and must change together with the entry numbers used
// below.
constexpr std::string_view kKeys[17] = {"RDV", "RR", "BR",    "L1", "VN", "D",     "B",     "Q1",    "QN",
                                        "T1",  "RW", "DPSTG", "DPCOL", "DF", "BF", "DPCND", "HTLOSS"};

// Design-specification type code to table entry (0: not a column specification).
Int entry_of_type(Int code) {
  // Entries count from 1, which leaves 0 for no match: code 5 gives entry 1 (RDV) and code 14
  // entry 10 (T1).
  if (code >= 5 && code <= 14) return code - 4;
  if (code == 15) return 14;
  if (code == 16) return 15;
  if (code >= 20 && code <= 26) return code - 19;
  if (code >= 27 && code <= 33) return code - 26;
  if (code >= 34 && code <= 40) return code - 33;
  if (code == 64 || code == 65) return 14;
  if (code == 66 || code == 67) return 15;
  return 0;
}

std::string trimmed(std::string_view s) {
  std::string t(s);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}
}  // namespace

void CSPTAB(IVec intv, RVec realv, Real* values, Int* bases) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  for (int k = 0; k < 17; ++k) {
    values[k] = miss;
    bases[k] = 0;
  }
  for (Int w = 51; w <= 65; ++w)
    if (dms::not_marker(realv(w), miss)) values[w - 51] = realv(w);
  const Int pair_entry[9] = {1, 2, 3, 4, 5, 6, 7, 14, 15};
  for (Int w = 66; w <= 83; ++w) {
    if (dms::is_marker(realv(w), miss)) continue;
    // Two words share an entry, the even one with basis 1 and the odd one with basis 2. Word 79
    // gives index 6, hence entry 7 (B) with basis 2; if both are given, the odd word wins.
    Int e = pair_entry[(w - 66) / 2];
    values[e - 1] = realv(w);
    bases[e - 1] = (w % 2 == 0) ? 1 : 2;
  }
  if (dms::not_marker(realv(84), miss)) values[15] = realv(84);
  if (dms::not_marker(realv(85), miss)) values[16] = realv(85);
  // Active entries of the list at INTV word 2217 (count word 6 of KDXR_KDXC32), by word number.
  const Int count = KDXR_KDXC32.i(kdxc32::NVARY);
  if (dms::position_given(count, imiss) && dms::not_marker(intv(2217), imiss))
    for (Int k = 1; k <= count; ++k) {
      if (intv(intv(2217) + k - 1) != 1) continue;
      Int e = entry_of_type(intv(KDXR_RDINDX.i(rdindx::VARY_TYPE) + k - 1));
      if (e == 0) continue;
      Real v = realv(KDXR_RDINDX.i(rdindx::VARY_VALUE) + k - 1);
      if (dms::not_marker(v, miss)) values[e - 1] = v;
    }
  // Runs last, so word 168 replaces any RDV value gathered above. The size test must precede the
  // read, as a shorter realv has no such word.
  if (dms::not_marker(realv(60), miss) && realv.size() >= 168 && dms::not_marker(realv(168), miss)) {
    values[0] = realv(168);
    bases[0] = 0;
  }
}

void SPCTYP(std::string_view keyword, Real deflt, Int basis, const Real* values, const Int* bases, Real& result) {
  const std::string key = trimmed(keyword);
  for (int i = 0; i < 17; ++i) {
    if (key != kKeys[i]) continue;
    // A value held in another basis is not converted; the caller gets its default, as for a
    // missing value.
    if (dms::is_marker(values[i], DMS_RGLOB.r(dmsw::RMISS)) || bases[i] != basis)
      result = deflt;
    else
      result = values[i];
    return;
  }
  result = deflt;
}

void SETNMS(Real value, Int code, Real& target, Int& targetcode) {
  if (dms::is_marker(value, DMS_RGLOB.r(dmsw::RMISS))) return;
  target = value;
  targetcode = code;
}

}  // namespace kdx
