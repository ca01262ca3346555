// The reaction arrays of the chemistry set-up, located in the two work areas through the
// reaction work records, in the order the set-up routine takes them. Used by every caller of
// the set-up (the column set-up and the run driver) so that all hand it the same arrays.
// In: the work areas (1-based offsets in KDXR_RDREAC, KDXR_RDWRK2, KDXR_RDWORK, UU_KDXRC1 9).
// Out: arguments 8-37, 41, 42, 44 and 45 of RxinitArgs (null where a record word holds no offset).
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "engine/dms/dms.h"
#include "engine/uu/uu.h"

namespace kdx {

void rxinit_arrays(RxinitArgs& a, Word* area1, Word* area2) {
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
  auto at = [&](Word* area, Int off) { return area != nullptr && off >= 1 && off != miss ? area + (off - 1) : nullptr; };
  // Area (1 integer, 2 real), record (R KDXR_RDREAC, W KDXR_RDWRK2, K KDXR_RDWORK) and word; the
  // set-up's own integer array (argument 32) has no record word.
  struct Place {
    int area;
    char rec;
    int word;
  };
  static constexpr Place places[30] = {
      {1, 'R', 3},  {1, 'R', 9},  {1, 'R', 10}, {1, 'R', 11}, {1, 'R', 12}, {1, 'R', 14}, {1, 'W', 15},
      {2, 'R', 13}, {2, 'R', 26}, {2, 'R', 15}, {2, 'R', 16}, {2, 'R', 17}, {2, 'R', 18}, {2, 'R', 19},
      {1, 'W', 10}, {1, 'W', 8},  {2, 'W', 9},  {1, 'R', 20}, {2, 'R', 21}, {2, 'R', 22}, {1, 'R', 23},
      {2, 'R', 24}, {2, 'R', 25}, {1, 'R', 30}, {0, ' ', 0},  {1, 'K', 76}, {1, 'K', 57}, {1, 'W', 17},
      {2, 'W', 18}, {1, 'W', 19}};
  for (int k = 0; k < 30; ++k) {
    const Place& p = places[k];
    if (p.area == 0) continue;
    const Int off = p.rec == 'R' ? KDXR_RDREAC.i(p.word) : p.rec == 'W' ? KDXR_RDWRK2.i(p.word) : KDXR_RDWORK.i(p.word);
    a.arrays8to37[k] = at(p.area == 1 ? area1 : area2, off);
  }
  a.a41 = at(area2, KDXR_RDWRK2.i(rdwrk2::TRX));
  a.a42 = at(area1, UU_KDXRC1.i(uurc1::ISCRATCH));
  a.a44 = at(area1, KDXR_RDREAC.i(rdreac::SET_CANDIDATES));
  a.a45 = at(area1, KDXR_RDREAC.i(rdreac::CAND_POS));
}

}  // namespace kdx
