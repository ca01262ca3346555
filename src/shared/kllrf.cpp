// KLLRF: the block's liquid-liquid K-value input into the tables the stage properties read: the
// accepted expression sets (mole, mass and standard-volume basis, in that order) with their
// identifiers, bases and coefficients, and one code per column item saying how its liquids split:
// 0 rigorously, -1 rigorously with different property methods for the two liquids, -2 by the user
// routine, k >= 1 by accepted set k. A set short of a coefficient for a column component is
// dropped with a warning.
//
// In:     INTV 50, 774-800, 802, 863-866, 877-879 and the REALV sections they locate; the items'
//         option sets (six words an item, the second liquid's LLEX_RDNBOP 1 rows on); the
//         column component list; rd3x1::NC, NSTG, NDEC, NSTGD, NENTRY; rdr3x1::NPA;
//         dmsw::NCOMP.
// Out:    KLLCOD (rd3x1::NENTRY entries), KLLBAS, KLLCOF (4 N reals a set), KLLIDS;
//         KDXR_KDXKLL 1-5. Absent identifier or scratch lists are replaced by local ones.
// Status: none; messages 1001-1003 (one per dropped set).
// Kept:   none.
#include <algorithm>
#include <string>
#include <vector>

#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/llex/records.h"
#include "engine/sizing/records.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "src/shared/kllrf.h"

namespace kdx {

namespace {

// The INTV words of one basis's sets: identifier list, the four coefficient sections, count.
struct Basis {
  int ids, coef[4], count;
  Int code, number;
  const char* text;
};
constexpr Basis kBases[] = {
    {774, {776, 777, 778, 779}, 780, 0, 1001, "MOLE-KLL MUST BE SPECIFIED FOR ALL COMPONENTS."},
    {781, {783, 784, 785, 786}, 787, 1, 1002, "MASS-KLL MUST BE SPECIFIED FOR ALL COMPONENTS."},
    {788, {790, 791, 792, 793}, 794, 2, 1003, "STDVOL-KLL MUST BE SPECIFIED FOR ALL COMPONENTS."},
};

struct Tables {
  Int* intv;
  Real* realv;
  IVec code;
  Int* bas;
  Real* cof;
  Int* ids;
  Int nc, nstg;
};

Int iv(const Tables& t, Int word) { return t.intv[word - 1]; }
// A count the input left unset (the missing marker) counts nothing.
Int count(const Int* intv, Int word) { return std::max<Int>(intv[word - 1], 0); }

// Step 2: rigorous, flagged where the two liquids of an item use different property methods.
void rigorous_codes(Tables& t, const Int* opts) {
  const Int rows = LLEX_RDNBOP.i(1);
  for (Int i = 1; i <= t.code.size(); ++i) {
    t.code(i) = 0;
    if (opts && opts[6 * (i - 1)] != opts[6 * (i - 1 + rows)]) t.code(i) = -1;
  }
}

// Steps 3 and 4: the sets of each basis, dropping one short of its first coefficient for a
// column component; a later set takes the place of a dropped one.
void read_sets(Tables& t, const Int* complist) {
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  const Real missing = DMS_RGLOB.r(dmsw::RMISS);
  Int b = 0;
  for (const Basis& basis : kBases) {
    for (Int l = 1; l <= count(t.intv, basis.count); ++l) {
      ++b;
      t.ids[b - 1] = t.intv[iv(t, basis.ids) + l - 2];
      t.bas[b - 1] = basis.code;
      for (Int m = 1; m <= t.nc; ++m) {
        const Int c = complist[m - 1];
        auto coefficient = [&](int k) { return t.realv[iv(t, basis.coef[k]) + (l - 1) * ncomp + c - 2]; };
        if (!dms::below_marker(coefficient(0), missing)) {
          message(name8("KLLRF"), 3, basis.number, block_level(),
                  {std::string("      ") + basis.text, "DATA IGNORED."});
          --b;
          break;
        }
        for (int k = 0; k < 4; ++k) t.cof[4 * t.nc * (b - 1) + 4 * (m - 1) + k] = coefficient(k);
      }
    }
  }
  KDXR_KDXKLL.i(1) = b;
}

// Step 5: stage ranges assigned to a set identifier; an identifier no accepted set carries gives 0.
void assignments(Tables& t) {
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS), sets = KDXR_KDXKLL.i(1);
  for (Int e = 1; e <= iv(t, 866); ++e) {
    const Int id = t.intv[iv(t, 863) + e - 2];
    Int k = 0;
    for (Int s = 1; s <= sets && k == 0; ++s)
      if (t.ids[s - 1] == id) k = s;
    for (Int s = 1; s <= t.nstg; ++s) {
      const Int last = t.intv[iv(t, 865) + (e - 1) * t.nstg + s - 2];
      if (dms::is_marker(last, imiss) || last < s) continue;
      for (Int j = s; j <= last && j <= t.code.size(); ++j) t.code(j) = k;
    }
  }
}

// Step 6: the stages the user routine computes.
void user_ranges(Tables& t) {
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  for (Int r = 1; r <= iv(t, 879); ++r) {
    const Int s1 = t.intv[iv(t, 877) + r - 2];
    Int s2 = t.intv[iv(t, 878) + r - 2];
    if (dms::is_marker(s2, imiss)) s2 = s1;
    for (Int j = s1; j <= s2 && j <= t.code.size(); ++j) t.code(j) = -2;
  }
}

// Steps 7 and 8: the items after the stages and decanters take their stage's code, each decanter
// its stage's, unless they have one of their own.
void followers(Tables& t, Int* scratch) {
  const Int w5 = TPSR_RD3X1.i(rd3x1::NSTGD), nd = TPSR_RD3X1.i(rd3x1::NDEC);
  for (Int i = 1; i <= TPSR_RDR3X1.i(rdr3x1::NPA) && w5 + i <= t.code.size(); ++i)
    if (t.code(w5 + i) == 0) t.code(w5 + i) = t.code(t.intv[iv(t, 802) + i - 2]);
  if (nd <= 0) return;
  IVec mark(scratch, t.nstg);
  for (Int s = 1; s <= t.nstg; ++s) mark(s) = 0;
  for (Int k = 1; k <= nd; ++k) mark(t.intv[iv(t, 50) + k - 2]) = 1;
  Int k = 0;
  for (Int s = 1; s <= t.nstg; ++s) {
    if (mark(s) == 0) continue;
    ++k;
    if (t.code(t.nstg + k) == 0) t.code(t.nstg + k) = t.code(s);
  }
}

}  // namespace

void KLLRF(Int* intv, Real* realv, Int* propopts, const Int* complist, Int* kllcod, Int* kllbas, Real* kllcof,
           Int* kllids, Int* scratch) {
  const Int nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  Int total = 0;
  for (const Basis& b : kBases) total += count(intv, b.count);
  std::vector<Int> ids_local, scratch_local;
  if (!kllids) {
    ids_local.assign(static_cast<size_t>(total + 1), 0);
    kllids = ids_local.data();
  }
  if (!scratch) {
    scratch_local.assign(static_cast<size_t>(nstg + 1), 0);
    scratch = scratch_local.data();
  }
  for (int w = 2; w <= 5; ++w) KDXR_KDXKLL.i(w) = intv[(w == 2 ? 795 : w == 3 ? 796 : w == 4 ? 798 : 800) - 1];
  Tables t{intv, realv, IVec(kllcod, TPSR_RD3X1.i(rd3x1::NENTRY)), kllbas, kllcof, kllids, TPSR_RD3X1.i(rd3x1::NC),
           nstg};
  rigorous_codes(t, propopts);
  read_sets(t, complist);
  assignments(t);
  user_ranges(t);
  followers(t, scratch);
}

}  // namespace kdx
