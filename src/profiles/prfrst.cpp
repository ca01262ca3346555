// PRFRST and GETPRF: a column restarted from the profiles an earlier run stored. GETPRF fetches
// the stored stage profiles from the engine's initialisation library into ten slots of one work
// area; PRFRST maps them onto the column's components and stage count and writes them into the
// block's profile sections, restores the active manipulated variables and a few product and
// end-stage values, and tells the run driver how the restart went.
// In:  the counts, INTV, REALV, the identifier words of the stored profiles, the restart request
//      (BLKCTL 22, 6), the outlet and inlet lists. Out: the REALV profiles (T, L, V, x, y, x1,
//      x2), REALV 90, 91, 107, 110, INTV 104, the manipulated variables' values and steps, the
//      restart flag (argument) and the fresh-start flag (KDXR_KDXRC8 2).
// Status: internal (0 restored, -99 restored but incomplete, other negative failed); no message.
// Kept state: none; the work areas live for one call.
#include <algorithm>

#include "core/realv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/store.h"
#include "engine/pxdn/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "engine/zini/zini.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "core/intv_words.h"

namespace kdx {

namespace {

constexpr Int kSlots = 10;
// Profile code of each slot; 0: never fetched.
constexpr Int kCode[kSlots] = {42, 14, 17, 2, 11, 0, 32, 35, 33, 34};
// A library that keeps naming a larger capacity is believed at most this often.
constexpr int kResizes = 3;

Real* rslot(Int off) { return off >= 1 ? &plex(off).r : nullptr; }

// One word of the stored values of a stream: mode 2 with the stream's identifier words (the
// last two words of its data-store area).
Int stream_value(Int handle, Int code, Int capacity, Real* out) {
  const Int loc = SHS_LOCATS(&handle), len = DMS_LENTHR(&handle);
  if (loc <= 0 || len < 2) return -6;
  const Int mode = 2, id1 = plex(loc + len - 2).i, id2 = plex(loc + len - 1).i;
  Int r1 = 0, r2 = 0, r3 = 0, status = 0, none = 0;
  ZINI_GETPRP(&mode, &id1, &id2, &code, &capacity, &none, out, &r1, &r2, &r3, &status);
  return status;
}

}  // namespace

void GETPRF(const Int* ncomp, const Int& nstg, const Int& nc, const Int& ident1, const Int& ident2, Int& nstored,
            const Int& npa, const Int& ndec, const Int& word37, Int& rhandle, Int& o2, Int& o3, Int& o4, Int& o5,
            Int& o6, Int& o7, Int& o8, Int& o9, Int& o10, Int& status, Int& ihandle, const Int& /*unused*/) {
  // Step 1.
  const Int m = ncomp[0], width = std::max(m, nc);
  Int l = width * (nstg + npa + ndec);
  Int roff = 0, ioff = 0;
  Int rlen = 18 * l, ilen = 4 * l;
  status = 0;
  nstored = 0;
  if (DMS_ALLOCR(&rlen, &rhandle, &roff) != 0 || DMS_ALLOCI(&ilen, &ihandle, &ioff) != 0) {
    status = -1;
    return;
  }
  Int stored_comps = m;
  int resizes = 0;
  // Steps 2-3.
  for (bool again = true; again;) {
    again = false;
    for (Int slot = 1; slot <= kSlots && status == 0; ++slot) {
      if (slot == 6 || ((slot == 9 || slot == 10) && word37 == 2)) continue;
      const Int mode = 1, code = kCode[slot - 1];
      Int r1 = 0, r2 = 0, r3 = 0;
      ZINI_GETPRP(&mode, &ident1, &ident2, &code, &l, &plex(ioff).i, &plex(roff + (slot - 1) * l).r, &r1,
                  &r2, &r3, &status);
      if (status == -6) status = 0;
      if (status == -3) {
        // The library names what it needs; a capacity it already had gains nothing.
        const Int need = r2 * r3;
        if (need <= l || ++resizes > kResizes) break;
        l = need;
      } else if (status == 0 && code == 14 && r3 >= 1) {
        nstored = r3;
        // The scatter onto the simulation's components below spreads every stored node to m
        // values: the slots must hold that many.
        const Int need = width * (std::max(nstored, nstg) + npa + ndec);
        if (need > l) {
          if (++resizes > kResizes) {
            status = -3;
            break;
          }
          l = need;
          status = -3;
        }
      } else if (status == 0 && code == 32) {
        stored_comps = r2;
      }
      if (status == -3) break;
    }
    if (status == -3 && resizes <= kResizes && l * 18 > DMS_LENTHR(&rhandle)) {
      rlen = 18 * l;
      ilen = 4 * l;
      if (DMS_RALOCR(&rhandle, &rlen, &roff) != 0 || DMS_RALOCI(&ihandle, &ilen, &ioff) != 0) {
        status = -1;
        return;
      }
      for (Int k = 0; k < rlen; ++k) plex(roff + k).r = 0.0;
      status = 0;
      again = true;
    }
  }
  if (status != 0) return;
  // Step 4.
  Int* offs[9] = {&o2, &o3, &o4, &o5, &o6, &o7, &o8, &o9, &o10};
  for (Int slot = 2; slot <= kSlots; ++slot) *offs[slot - 2] = roff + (slot - 1) * l;
  const Int nodes = nstored + npa + ndec;
  const bool extra = word37 != 2;
  if (nodes >= 1 && stored_comps >= 1 && stored_comps <= m) {
    // The stored component list sits at the start of the integer area; its map after it.
    RDPREM(nodes, stored_comps, m, &plex(ioff).i, &plex(ioff + stored_comps).i, rslot(o7),
           extra ? rslot(o9) : nullptr, extra ? rslot(o10) : nullptr, rslot(o8), 1);
  }
}

namespace {

// One restart: the call's arguments the steps share, the fetched slots and the areas to free.
struct Prfrst {
  Int nc, nstg, npa, ndec, m, word37, imiss;
  Real miss;
  bool extra, three;
  IVec intv;
  RVec realv;
  Int ident1, ident2;
  const Int* ncomp;
  Int* iscratch;
  Real *t, *l, *v, *x, *y, *x1, *x2;
  Int nmato, nmati, ialg;
  const Int *outlets, *feeds;
  Int status = 0, rh = 0, ih = 0, th = 0;
  Int n0 = 0, s[11] = {};
  const Int* list = nullptr;

  Real* slot(int k) const { return rslot(s[k]); }
  Real* further(int k) const { return extra ? rslot(s[k]) : nullptr; }
  Int nout() const { return std::max<Int>(nmato, 0); }
  Int stage_of(Int k) const {
    return dms::not_marker(intv(intv::PRODUCT_STAGES), imiss) ? intv(intv(intv::PRODUCT_STAGES) + k - 1) : imiss;
  }
  Int phase_of(Int k) const {
    return dms::not_marker(intv(intv::PRODUCT_PHASES), imiss) ? intv(intv(intv::PRODUCT_PHASES) + k - 1) : imiss;
  }
};

// Step 2: the stored profiles. False: nothing to restore.
bool fetch_profiles(Prfrst& r) {
  const Int unused = 0;
  GETPRF(r.ncomp, r.nstg, r.nc, r.ident1, r.ident2, r.n0, r.npa, r.ndec, r.word37, r.rh, r.s[2], r.s[3], r.s[4], r.s[5],
         r.s[6], r.s[7], r.s[8], r.s[9], r.s[10], r.status, r.ih, unused);
  if (r.status < 0) return false;
  if (r.n0 < 1) {
    r.status = -6;  // nothing stored for this column
    return false;
  }
  return true;
}

// Step 3: the compositions onto the column's components.
void restored_components(Prfrst& r) {
  r.list = &r.intv(r.intv(116));
  RDPREM(r.n0 + r.ndec + r.npa, r.nc, r.m, r.list, r.iscratch, r.slot(7), r.further(9), r.further(10), r.slot(8), 0);
}

// Step 4: the stored stage count moved onto the column's. False: no work area.
bool restored_stages(Prfrst& r) {
  if (r.n0 == r.nstg) return true;
  const Int nc = r.nc, most = std::max(r.n0, r.nstg);
  Int len = 7 * nc * most + r.ndec * (4 + 4 * nc) + most, toff = 0;
  if (DMS_ALLOCR(&len, &r.th, &toff) != 0) {
    r.status = -1;
    return false;
  }
  Real* work = &plex(toff).r;
  VTKDX1(r.nstg, r.n0, nc, r.ndec, r.slot(4), r.slot(2), r.slot(3), r.slot(7), r.further(9), r.further(10), r.slot(8),
         work, nullptr, nullptr, work, work + 7 * nc * most, r.slot(5), nullptr, r.list);
  return true;
}

// Step 5: the profiles. The two further compositions only where they were fetched and moved with
// the rest.
void restored_profiles(const Prfrst& r) {
  const Int nc = r.nc;
  const bool further = r.extra && (r.n0 == r.nstg || r.three);
  for (Int j = 1; j <= r.nstg; ++j) {
    r.t[j - 1] = r.slot(4)[j - 1];
    r.l[j - 1] = r.slot(2)[j - 1];
    r.v[j - 1] = r.slot(3)[j - 1];
    for (Int i = 0; i < nc; ++i) {
      const Int k = (j - 1) * nc + i;
      r.x[k] = r.slot(7)[k];
      r.y[k] = r.slot(8)[k];
      if (further && r.x1 != nullptr) r.x1[k] = r.slot(9)[k];
      if (further && r.x2 != nullptr) r.x2[k] = r.slot(10)[k];
    }
  }
}

// Step 6: the side draws start empty; the top liquid draw keeps its stored flow. False: a stored
// value could not be read.
bool restored_draws(Prfrst& r) {
  const Int imiss = r.imiss;
  if (!(r.word37 == 2 && dms::not_marker(r.intv(intv::U_PROFILE), imiss) && dms::not_marker(r.intv(223), imiss))) return true;
  Real* ldraw = &r.realv(r.intv(intv::U_PROFILE));
  Real* vdraw = &r.realv(r.intv(223));
  ldraw[0] = 0.0;
  for (Int k = 1; k <= r.nout(); ++k) {
    const Int st = r.stage_of(k), ph = r.phase_of(k);
    if (!dms::position_given(st, imiss)) continue;
    const Int at = std::min(st, r.nstg);
    if (ph == 1 || ph == 5)
      vdraw[at - 1] = 0.0;
    else
      ldraw[at - 1] = 0.0;
    if (st == 1 && (ph == 0 || ph == 2) && r.outlets != nullptr) {
      r.status = stream_value(r.outlets[k - 1], 3, 1, ldraw);
      if (r.status < 0) return false;
    }
  }
  return true;
}

// Step 7: the bottom stage's duty after the move (the stored count no longer names it).
void restored_bottom_duty(Prfrst& r) {
  bool given = false;
  for (int w = 97; w <= 102; ++w) given = given || dms::below_marker(r.realv(w), r.miss);
  if (given) {
    r.realv(realv::TS_T) = r.t[r.nstg - 1];
    r.realv(realv::TS_DUTY) = r.slot(5)[r.nstg - 1];
  }
}

// Step 8: the active manipulated variables. False: they could not be restored.
bool restored_variables(Prfrst& r) {
  const IVec intv = r.intv;
  const Int nvary = intv(2236), imiss = r.imiss;
  bool active = false;
  for (Int k = 1; dms::not_marker(nvary, imiss) && k <= nvary && dms::not_marker(intv(2217), imiss); ++k)
    active = active || intv(intv(2217) + k - 1) == 1;
  if (!active) return true;
  // The working lists are the input translation's to make: one it left out (the steps, 2257,
  // which this host does not make) is passed as none, not indexed at the missing marker.
  const auto rlist = [&r](Int w) { return dms::given_position(r.intv(w)) ? &r.realv(r.intv(w)) : nullptr; };
  PRFRDV(r.nstg, r.nc, r.list, r.l, r.v, r.x, r.y, r.t, r.slot(5), r.intv, r.realv, rlist(2241), rlist(2257), r.status,
         r.outlets, r.nmati, r.feeds);
  return !(r.status < 0 && r.status != -99);
}

// Step 9: the free water of the top stage from its stored water draw, else from the top liquid
// draw's water fraction. False: a stored value could not be read.
bool restored_free_water(Prfrst& r) {
  if (!(r.word37 == 2 && (UU_KDXC12.i(uufw::FWON) & 1) != 0 && r.ialg == 4)) return true;
  IVec intv = r.intv;
  RVec realv = r.realv;
  const Int nout = r.nout(), m = r.m, imiss = r.imiss;
  intv(104) = 1;
  bool found = false;
  for (Int k = 1; k <= nout && r.outlets != nullptr; ++k)
    if (r.stage_of(k) == 1 && r.phase_of(k) == 3) {
      const Int st = stream_value(r.outlets[k - 1], 3, 1, &realv(91));
      if (st < 0) {
        r.status = st;
        return false;
      }
      found = true;
    }
  if (!found) {
    Int len = std::max<Int>(m, 1), coff = 0, ch = 0;
    if (DMS_ALLOCR(&len, &ch, &coff) == 0) {
      for (Int k = 1; k <= nout && r.outlets != nullptr; ++k)
        if (r.stage_of(k) == 1 && r.phase_of(k) == 0) {
          const Int st = stream_value(r.outlets[k - 1], 15, m, &plex(coff).r);
          const Int w = UU_KDXC13.i(uufw::WATERID);
          if (st < 0) {
            r.status = st;
            break;
          }
          if (dms::not_marker(intv(intv::U_PROFILE), imiss) && w >= 1 && w <= m)
            realv(91) = realv(intv(intv::U_PROFILE)) * plex(coff + w - 1).r;
        }
      DMS_ATFREE(&ch);
      if (r.status < 0 && r.status != -99) return false;
    }
  }
  realv(90) = realv(61) * realv(91);
  return true;
}

// Step 10: a pumparound whose return is not all liquid is not restored: the restart is
// incomplete.
void pumparound_phases(Prfrst& r) {
  const Int rcodes = r.intv(intv::PA_NPHASE);
  for (Int p = 1; p <= r.npa && dms::not_marker(rcodes, r.imiss); ++p)
    if (r.intv(rcodes + p - 1) != 1 && r.status == 0) r.status = -99;
}

// Steps 2-10, until one fails.
void restore_steps(Prfrst& r) {
  if (!fetch_profiles(r)) return;
  restored_components(r);
  if (!restored_stages(r)) return;
  restored_profiles(r);
  if (!restored_draws(r)) return;
  restored_bottom_duty(r);
  if (!restored_variables(r)) return;
  if (!restored_free_water(r)) return;
  pumparound_phases(r);
}

}  // namespace

void PRFRST(const Int& nc, const Int& nstg, const Int& /*ncsize*/, IVec intv, RVec realv, const Int& ident1,
            const Int& ident2, const Int& npa, Word* /*rdrea1*/, Int* iscratch, Real* t, Real* l, Real* v, Real* x,
            Real* y, Real* x1, Real* x2, const Int* ncomp, Int& restart, const Int& nmato, const Int* outlets,
            Int* blkctl, const Int& ialg, const Int& /*blkctl6*/, const Int& /*lintv*/, const Int& /*lrealv*/,
            const Int& nmati, const Int* feeds) {
  // Step 1.
  if (blkctl == nullptr || blkctl[21] == 0 || blkctl[5] == 2) return;
  if (blkctl[21] == 1 && blkctl[5] == 1) blkctl[21] = 0;
  if (KDXR_RDNSLD.i(words::NSOLID) > 0) return;
  if (t == nullptr || l == nullptr || v == nullptr || x == nullptr || y == nullptr) return;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS), ndec = std::max<Int>(dms::is_marker(intv(intv::DEC_COUNT), imiss) ? 0 : intv(intv::DEC_COUNT), 0);
  const Int word37 = intv(37);
  Prfrst r{.nc = nc,
           .nstg = nstg,
           .npa = npa,
           .ndec = ndec,
           .m = ncomp[0],
           .word37 = word37,
           .imiss = imiss,
           .miss = miss,
           .extra = word37 != 2,
           .three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE),
           .intv = intv,
           .realv = realv,
           .ident1 = ident1,
           .ident2 = ident2,
           .ncomp = ncomp,
           .iscratch = iscratch,
           .t = t,
           .l = l,
           .v = v,
           .x = x,
           .y = y,
           .x1 = x1,
           .x2 = x2,
           .nmato = nmato,
           .nmati = nmati,
           .ialg = ialg,
           .outlets = outlets,
           .feeds = feeds};
  restore_steps(r);
  // Step 11.
  if (r.status == 0) {
    KDXR_KDXRC8.set(kdxrc8::NEWCOL, false);
    restart = -1;
  } else if (r.status == -99) {
    KDXR_KDXRC8.set(kdxrc8::NEWCOL, true);
    restart = -1;
  } else if (r.status < 0) {
    KDXR_KDXRC8.set(kdxrc8::NEWCOL, true);
    restart = 0;
  }
  // Step 12.
  for (Int* h : {&r.rh, &r.ih, &r.th})
    if (*h != 0) DMS_ATFREE(h);
}

}  // namespace kdx
