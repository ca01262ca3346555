// The reaction arrays of the chemistry set-up, located in the two work areas through the
// reaction work records, in the order the set-up routine takes them. Used by every caller of
// the set-up (the column set-up and the run driver) so that all hand it the same arrays.
// In: the work areas (1-based offsets in KDXR_RDREAC, KDXR_RDWRK2, KDXR_RDWORK, UU_KDXRC1 9).
// Out: arguments 8-37, 41, 42, 44 and 45 of RxinitArgs (null where a record word holds no offset).
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/uu/uu.h"

namespace kdx {

namespace {

// The set-up's argument k among those located in a work area.
Word*& argument(RxinitArgs& a, int k) {
  switch (k) {
    case 41: return a.a41;
    case 42: return a.a42;
    case 44: return a.a44;
    case 45: return a.a45;
    default: return a.arrays8to37[k - 8];
  }
}

}  // namespace

void rxinit_arrays(RxinitArgs& a, Word* area1, Word* area2) {
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
  // Argument, work area (1 integer, 2 real) and the record word holding the array's offset; the
  // set-up's own integer array (argument 32) has no record word.
  struct Place {
    int arg;
    Word* area;
    Int off;
  };
  const Place places[] = {
      {8, area1, KDXR_RDREAC.i(rdreac::KIND)},        {9, area1, KDXR_RDREAC.i(rdreac::IPTR)},
      {10, area1, KDXR_RDREAC.i(rdreac::SET_COUNTS)}, {11, area1, KDXR_RDREAC.i(rdreac::SET_FIRST)},
      {12, area1, KDXR_RDREAC.i(rdreac::STAGE_SET)},  {13, area1, KDXR_RDREAC.i(rdreac::RX_TYPE)},
      {14, area1, KDXR_RDWRK2.i(rdwrk2::RX_SOLID)},   {15, area2, KDXR_RDREAC.i(rdreac::RX_PARAM)},
      {16, area2, KDXR_RDREAC.i(rdreac::KEQ_COEF)},   {17, area2, KDXR_RDREAC.i(rdreac::STOICH)},
      {18, area2, KDXR_RDREAC.i(rdreac::RATE_K0)},    {19, area2, KDXR_RDREAC.i(rdreac::RATE_NEXP)},
      {20, area2, KDXR_RDREAC.i(rdreac::RATE_EACT)},  {21, area2, KDXR_RDREAC.i(rdreac::RATE_EXP)},
      {22, area1, KDXR_RDWRK2.i(rdwrk2::CONV_SET)},   {23, area1, KDXR_RDWRK2.i(rdwrk2::CONV_KEY)},
      {24, area2, KDXR_RDWRK2.i(rdwrk2::CONV_COEF)},  {25, area1, KDXR_RDREAC.i(rdreac::HBASV)},
      {26, area2, KDXR_RDREAC.i(rdreac::HUPV)},       {27, area2, KDXR_RDREAC.i(rdreac::TAUV)},
      {28, area1, KDXR_RDREAC.i(rdreac::HBASL)},      {29, area2, KDXR_RDREAC.i(rdreac::HUPL)},
      {30, area2, KDXR_RDREAC.i(rdreac::TAUL)},       {31, area1, KDXR_RDREAC.i(rdreac::COMP_PHASE)},
      {33, area1, KDXR_RDWORK.i(rdwork::LLTEST)},     {34, area1, KDXR_RDWORK.i(rdwork::RX_STATUS)},
      {35, area1, KDXR_RDWRK2.i(rdwrk2::CONV_FLAG)},  {36, area2, KDXR_RDWRK2.i(rdwrk2::CONV_FIXED)},
      {37, area1, KDXR_RDWRK2.i(rdwrk2::RX_ID)},      {41, area2, KDXR_RDWRK2.i(rdwrk2::TRX)},
      {42, area1, UU_KDXRC1.i(uurc1::ISCRATCH)},      {44, area1, KDXR_RDREAC.i(rdreac::SET_CANDIDATES)},
      {45, area1, KDXR_RDREAC.i(rdreac::CAND_POS)}};
  for (const Place& p : places)
    argument(a, p.arg) = p.area != nullptr && dms::position_given(p.off, miss) ? p.area + (p.off - 1) : nullptr;
}

}  // namespace kdx
