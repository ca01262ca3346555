// UMOD_UDLSZ3: the user sizing routine of a column segment, through the block's dynamic-link
// table. Inputs: the 37 references of the segment. Output: what the user routine writes (the
// segment's block of the size-results vector). Status: none. Kept state: none.
#include "engine/umod/udlsz3.h"

#include "engine/dms/docall.h"
#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/flash/records.h"
#include "engine/umod/umod.h"

namespace {
// The entry word of the block's user sizing routine, or nullptr when the block links none.
const kdx::Word* sizing_entry() {
  // A table the data store no longer holds (a reset since) links nothing.
  const kdx::Int table = FLSH_DYNLNK.i(1);
  if (table < 1 || table + kdx::umod::kUserSizingSlot > DMS_DMS.i(3)) return nullptr;
  const kdx::Word* entry = &DMS_PLEX[table + kdx::umod::kUserSizingSlot - 1];
  return entry->i >= 1 ? entry : nullptr;
}
}  // namespace

extern "C" kdx::Int UMOD_IUSRFL(const kdx::Int* option) {
  // Option 2: the block has a user sizing routine. No other user option is active here.
  return *option == 2 && sizing_entry() != nullptr ? 1 : 0;
}

extern "C" void UMOD_UDLSZ3(kdx::Int* nstg, kdx::Int* nctot, kdx::Word* dims, kdx::Int* nmati, kdx::Int* comps,
                            kdx::Real* rwork4, kdx::Real* rwork5, kdx::Int* iwork1, kdx::Int* iwork2,
                            kdx::Real* rwork3, kdx::Real* rwork8, kdx::Real* rwork7, kdx::Int* iwork6,
                            kdx::Int* rpath, kdx::Real* l, kdx::Real* l1, kdx::Real* l2, kdx::Real* v,
                            kdx::Real* ldraw, kdx::Real* l1draw, kdx::Real* l2draw, kdx::Real* vdraw, kdx::Real* x,
                            kdx::Real* x1, kdx::Real* x2, kdx::Real* y, kdx::Real* t, kdx::Real* p, kdx::Int* intv,
                            kdx::Int* zero, kdx::Int* propwords, kdx::Word* nbop, kdx::Int* key, kdx::Int* option,
                            kdx::Int* f, kdx::Int* e, kdx::Real* sizev) {
  const kdx::Word* entry = sizing_entry();
  if (!entry) return;
  void* a[80] = {nstg,   nctot,  dims,   nmati,  comps, rwork4, rwork5, iwork1, iwork2, rwork3,
                 rwork8, rwork7, iwork6, rpath,  l,     l1,     l2,     v,      ldraw,  l1draw,
                 l2draw, vdraw,  x,      x1,     x2,    y,      t,      p,      intv,   zero,
                 propwords, nbop, key,   option, f,     e,      sizev};
  // The references past the routine's own list: a word nothing reads.
  for (int k = kdx::umod::kUserSizingArgs; k < 80; ++k) a[k] = &DMS_INITV.i(2);
  kdx::dms::docall_list(entry, a);
}
