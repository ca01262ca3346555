// Acid-gas stage bookkeeping: which stages lie in a rate-rated tray or packing section, and the
// hydrogen sulfide and carbon dioxide stage values kept from one run of the block to the next.
#include "engine/dms/components.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/records/words.h"
#include "src/shared/store.h"
#include "engine/sizing/records.h"
#include "src/shared/work_areas.h"
#include "src/shared/acid_gas.h"
#include "core/intv_words.h"
#include "src/records/records.h"
#include "src/shared/input_lists.h"

namespace kdx {

namespace {

// One pass of AGSTGI over a family of sections, given as INTV word numbers. nsec_word and
// ncomp_word name words that hold a count; secno to cpar2 name lists read entry by entry through
// input::ientry. secno, first and last are indexed by section, csec to cpar2 by the second list,
// and the two are joined where csec equals secno. kind is the code written for a marked stage,
// which AGPARM reads as 2 for packing and 4 for trays.
struct AgsavePass {
  Int nsec_word, secno, first, last, ncomp_word, csec, cflag, cpar1, cpar2, kind;
  bool packing;
};
// The initialisers are positional, so they must keep the field order of AgsavePass. Packing runs
// first and trays second, so a stage claimed by both ends with kind 4.
const AgsavePass kPasses[2] = {{525, 494, 495, 496, 1745, 1684, 1685, 1686, 1687, 2, true},
                               {659, 614, 615, 616, 1800, 1746, 1747, 1748, 1749, 4, false}};

}  // namespace

// Fills a with the section kind and b with the section's place z in its list, for n6 stages; 0 in
// both means unmarked. Marks are laid down section by section, then taken off the end stages and
// off the entries past nstg. It also writes to realv for packed sections, so it is more than a
// query. Both arrays need room for n6 entries.
void AGSTGI(Int nstg, Int n6, bool cap, IVec intv, RVec realv, Int* a, Int* b) {
  const Int imiss = input::imiss();
  const Real miss = input::rmiss();
  for (Int k = 0; k < n6; ++k) a[k] = b[k] = 0;
  // A word past the end of INTV or holding the missing marker counts as 0, so the loops below do
  // not run for input that was never given.
  auto count = [&](Int w) { Int v = w <= intv.size() ? intv(w) : imiss; return dms::is_marker(v, imiss) ? 0 : v; };
  for (const AgsavePass& p : kPasses) {
    const Int nsec = count(p.nsec_word), ncomp = count(p.ncomp_word);
    for (Int z = 1; z <= nsec; ++z) {
      Int match = 0;
      // The search does not stop at the first hit: if entries 1 and 4 both carry the section's
      // number, match ends as 4 and the later entry decides.
      for (Int j = 1; j <= ncomp; ++j)
        if (input::ientry(intv, p.csec, j) == input::ientry(intv, p.secno, z)) match = j;
      if (match == 0) continue;
      // A section is marked only when its matched entry has a positive flag and at least one of
      // the two parameter entries is nonzero.
      if (!(input::ientry(intv, p.cflag, match) > 0 &&
            (input::ientry(intv, p.cpar1, match) != 0 || input::ientry(intv, p.cpar2, match) != 0)))
        continue;
      Int f = input::ientry(intv, p.first, z), l = input::ientry(intv, p.last, z);
      // A section without a last stage covers its first stage alone.
      if (dms::is_marker(l, imiss)) l = f;
      // With cap set, no section reaches the last two stages: for nstg 20, a last stage of 19
      // becomes 18. This can leave l below f; the stage loop then marks nothing, and the l >= f
      // test below keeps the divisor at 1 or more.
      if (cap && l > nstg - 2) l = nstg - 2;
      // When the section's entry of list 507 is missing and that of list 506 is given, the first
      // is derived as the second divided by the number of stages. With 6.0 over stages 3 to 8 the
      // result is 6.0 / 6 = 1.0. The count uses l after the cap but before the limit to n6. A
      // value already given is kept and written back unchanged.
      if (p.packing && intv(506) > 1) {
        Real v = input::rentry(intv, realv, 507, z);
        Real g = input::rentry(intv, realv, 506, z);
        if (dms::marker_or_above(v, miss) && dms::below_marker(g, miss) && l >= f) v = g / static_cast<Real>(l - f + 1);
        realv(intv(1486) + z - 1) = v;
      }
      // Stages outside the column arrays are not marked.
      for (Int k = std::max<Int>(f, 1); k <= std::min(l, n6); ++k) {
        // Where sections overlap, the one handled last owns the stage, since both entries are
        // simply overwritten.
        a[k - 1] = p.kind;
        b[k - 1] = z;
      }
    }
  }
  // INTV uses both 0 and the missing marker for a word that is not set, so both are tested.
  auto given = [&](Int w) { return intv(w) != 0 && input::given(intv(w)); };
  // A condenser takes stage 1 and a reboiler stage nstg out of the marked stages, even when a
  // section covers them. Only a is cleared here; the last loop brings b into line, so this must
  // come before it.
  if (given(intv::CONDENSER_CODE) && n6 >= 1) a[0] = 0;
  if (given(intv::REBOILER_CODE) && nstg >= 1 && nstg <= n6) a[nstg - 1] = 0;
  // Entries past the column's last stage are cleared: with nstg 10 and n6 15, those of stages 11
  // to 15. The lower limit of 0 keeps a negative nstg from indexing before the array.
  for (Int k = std::max<Int>(nstg, 0); k < n6; ++k) a[k] = 0;
  // Keeps the rule that b is nonzero only where a is, after the clearings above touched a alone.
  for (Int k = 0; k < n6; ++k)
    if (a[k] == 0) b[k] = 0;
}

// Copies the two components' values between x, which is ncomp wide per stage, and an area reached
// through a handle in INTV. Mode 1 stores x; another mode loads x from the area, unless WKLENR
// reports a change. Nothing is copied when VTCALC is 2 or more, when neither component is on the
// list, or when no area is obtained.
void AGSAVE(Int mode, Int nstg, Int ncomp, const Int* list, Real* x, IVec intv) {
  if (VT_VTMODE.i(words::VTCALC) >= 2) return;
  Int three = 3, one = 1;
  Int idh = DMS_KFORMC("H2S", &three), idc = DMS_KFORMC("CO2", &three);
  Int h = DMS_KIDVEC(&idh, list, &one, &one, &one, &one, &ncomp);
  Int c = DMS_KIDVEC(&idc, list, &one, &one, &one, &one, &ncomp);
  if (h == 0 && c == 0) return;
  const Int handle_word = VT_VTIDX1.i(vtidx1::RETAINED) + 19;
  Int changed = 0, loc = 0;
  // The setting of 1 covers the WKLENR call alone. It goes back to 0 before the test for a missing
  // area, so the early return below cannot leave it at 1.
  DMS_SIMBEAD(&one);
  Int zero = 0;
  // Two words are asked for per stage, whether or not both components are present, so a
  // component's slot does not depend on the other. A loc of 0 afterwards ends the call with x
  // untouched.
  WKLENR(2 * nstg, intv(handle_word), loc, changed);
  DMS_SIMBEAD(&zero);
  if (nstg < 1 || loc == 0) return;
  // A reported change turns a load into a store, so x keeps its values and the area is filled from
  // them.
  bool save = mode == 1 || on(changed);
  for (Int k = 1; k <= nstg; ++k) {
    if (h != 0) {
      // Stage k owns words loc + 2k - 2 for hydrogen sulfide and loc + 2k - 1 for carbon dioxide:
      // for stage 3, loc + 4 and loc + 5.
      Real& area = plex(loc + 2 * k - 2).r;
      // With ncomp 5 and h 2, stage 3 gives index 2 * 5 + 2 - 1 = 11.
      Real& v = x[(k - 1) * ncomp + h - 1];
      // Both names are references, so the assignment writes straight into the area or into the
      // caller's x.
      if (save) area = v; else v = area;
    }
    if (c != 0) {
      Real& area = plex(loc + 2 * k - 1).r;
      Real& v = x[(k - 1) * ncomp + c - 1];
      if (save) area = v; else v = area;
    }
  }
}

}  // namespace kdx
