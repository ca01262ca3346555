// RXINIT: chemistry, salt and reaction set-up of the column. Classifies the column components,
// sets the formulation code and the run-path flags the Newton systems read, gives every node its
// reaction set, fills the holdup arrays of rate-controlled reactions, estimates the integer and
// real work space of the Newton systems and checks it against the user's MAX-SIZE.
//
// In:  the column component list, INTV, REALV, the node arrays of the data store (RxinitArgs),
//      TPSR_RD3X1, TPSR_RDR3X1, KDXR_RDNSLD, the property system's component vectors
//      (DMS_IPOFF1 words 14 and 1452), the run path (KDXR_RDREA1 word 2, UU_STEXTR word 2,
//      VT_VTMODE, PXDN_RDR3X4, UU_KDXC12, KDXR_RDLTDR, UU_KDXEFF, KDXR_KDXC32).
// Out: KDXR_RDREA1 words 3-8, KDXR_RDR3X3, KDXR_RDRFRM, KDXR_RDR3X2 word 4, KDXR_RDREA6 words 4
//      and 5, KDXR_RDREA3 words 1-4 and 6, UU_RDREA2 (sizes and counts), UU_KDXRC1 words 12
//      and 28, the changed-configuration flag; the arrays of the data store.
// Status: word 7 of UU_KDXRC1: kInconsistentInput when the work space exceeds MAX-SIZE or a molal basis meets a
//      column without water.
// The reaction blocks are read through their records in the data store (docs/engine.md, "Reaction
// paragraphs"). A conversion reaction fills the last class: its key component (the first
// component it consumes) and its four conversion coefficients, and on every stage its conversion
// from the column's CONVERSION table when one is given there.
// A factor REALV 49 that is missing, not positive or so large that the work space would not fit
// an integer counts as 1 or as the largest integer: the check never converts an overflowing real.
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include "core/format.h"
#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/store.h"
#include "engine/ivab/ivab.h"
#include "engine/flash/entries.h"
#include "engine/props/chemstate.h"
#include "engine/ppstub/records.h"
#include "engine/pxdn/records.h"
#include "engine/rxn/rxn.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "src/shared/work_areas.h"
#include "src/records/words.h"
#include "src/shared/input_lists.h"
#include "src/shared/block_status.h"

namespace kdx {

namespace {

// Positions in RxinitArgs::arrays8to37 (argument k is entry k - 8).
constexpr int kActivityBasis = 0, kNodeSet = 4, kVapourKind = 17, kVapourValue = 18, kVapourTime = 19,
              kLiquidKind = 20, kLiquidValue = 21, kLiquidTime = 22, kComponentClass = 23, kEntrySet = 24,
              kLiquidLiquid = 25, kOnes = 26;
// Row arrays of the reactions.
constexpr int kSetHandle = 1, kAccepted = 2, kStarts = 3, kRowBasis = 5, kRowParam = 7, kRowK = 8, kRowNu = 9,
              kRate1 = 10, kRate3 = 11, kRate2 = 12, kRowExp = 13, kSetValue = 14, kKey = 15, kConvCoef = 16,
              kConvFlag = 27, kConvFixed = 28, kRowId = 29, kSaltPosition = 6;
// Per-set class arrays.
constexpr int kClasses = 7;
// Basis codes: FUGACITY as the input gives it, and the stored code of the vapour's fugacity over
// the reference pressure.
constexpr Int kFugacity = 10, kVapourFugacityRef = 17;

bool bit0(Int w) { return (w & 1) != 0; }

struct Dims {
  Int nc, nstg, ndec, n, npa, nctot, nmol = 0, nsd, nin, nout, ialg;
  bool ratebased, threephase, extended, eo;
};

struct State {
  const RxinitArgs& a;
  Dims d;
  Real rmiss, floor;
  Int imiss;
  // Reaction entries: identifier, first and last stage, set.
  std::vector<Int> id, first, last, set;
  Int nsets = 0;
  // Work-space totals (integer, real) and the VARY count of the check.
  Int isize = 0, rsize = 0, tvary = 0;
  bool sizing = false;
  // The largest number of rate-controlled candidates of any set.
  Int split = 0;

  Int iv(Int k) const { return a.intv(k); }
  Real rv(Int k) const { return a.realv(k); }
  Int* ia(int k) const { return a.arrays8to37[k] ? &a.arrays8to37[k]->i : nullptr; }
  Real* ra(int k) const { return a.arrays8to37[k] ? &a.arrays8to37[k]->r : nullptr; }
  Int& status() const { return UU_KDXRC1.i(uurc1::STATUS); }
};

// Step 1.
void prologue(State& s) {
  const bool eo = UU_STEXTR.on(stextr::EO);
  const bool volume = eo && KDXR_RDREA8.on(rdrea8::FRACTIONS);
  KDXR_RDREA1.set(rdrea1::VAPVOL, volume);
  KDXR_RDREA1.set(rdrea1::LIQVOL, volume);
  KDXR_RDREA1.set(5, s.d.ialg == intv::NONIDEAL || s.d.ialg == intv::THREE_P_NONIDEAL);
  for (int w : {6, 7, 8}) KDXR_RDREA1.set(w, false);
  for (int w : {1, 2, 3, 4, 6}) KDXR_RDR3X3.set(w, false);
  KDXR_RDR3X3.set(5, KDXR_RDREA1.on(5));
  for (int w : {1, 2, 6}) KDXR_RDREA3.i(w) = 0;
  KDXR_RDREA3.i(4) = DMS_DMS.i(2);
  for (int w = 1; w <= 17; ++w)
    if (w != 11) UU_RDREA2.i(w) = 0;
  UU_KDXRC1.i(28) = 0;
}

// Step 2: molecular components carry no charge and are not held out as ions.
void classify(State& s) {
  const Int* list = s.a.complist;
  Int* cls = s.ia(kComponentClass);
  const Int qoff = DMS_IPOFF1.i(14), ioff = DMS_IPOFF1.i(dmsw::NONMOLECULAR);
  s.d.nmol = 0;
  for (Int i = 1; i <= s.d.nc; ++i) {
    const Int c = list ? list[i - 1] : i;
    const Real charge = qoff > 0 ? plex(qoff + c).r : 0.0;
    const bool ion = ioff > 0 && (plex(ioff + c).i == 1 || plex(ioff + c).r == 1.0);
    const bool molecular = std::fabs(charge) < s.floor && !ion;
    if (cls) cls[i - 1] = molecular ? 0 : -1;
    if (molecular) ++s.d.nmol;
  }
  KDXR_RDREA6.i(rdrea6::NCVAP) = s.d.nmol;
  KDXR_RDREA6.i(rdrea6::NCLIQ) = s.d.nc;

  Int f = s.iv(5);
  const bool f_given = dms::not_marker(f, s.imiss);
  if (UU_STEXTR.on(stextr::EO)) {
    if (!f_given) f = 2;
    else if (f > 2 && (KDXR_RDREA1.on(words::LREACT) || KDXR_RDELEC.on(2))) f = 2;
  } else if (!f_given) {
    f = KDXR_RDLOLI.on(2) || DMS_NCOMP.i(dmsw::NCOMP) < 20 ? 1 : 3;
  }
  KDXR_RDRFRM.i(rdrfrm::KFORM) = f;
  KDXR_RDRFRM.i(rdrfrm::NB1) = f < 2 ? s.d.nc : s.d.nc + 1;
  KDXR_RDRFRM.i(rdrfrm::NBV) = f < 2 ? s.d.nmol : s.d.nmol + 1;
  if (s.d.threephase) {
    const bool water = UU_KDXC12.on(uufw::FWON);
    KDXR_RDRFRM.i(rdrfrm::NB2) = water ? 1 : f >= 2 ? s.d.nc + 1 : s.d.nc;
    KDXR_RDR3X2.i(4) = water ? 1 : s.d.nc;
  }
}

// Step 3 with the holdup start of the rate-controlled reactions.
void clear_nodes(State& s) {
  const Int n = s.d.n;
  if (Int* set = s.ia(kNodeSet)) std::fill(set, set + n, 0);
  if (Int* basis = s.ia(kActivityBasis)) std::fill(basis, basis + n * s.d.nc, 0);
  for (auto [kind, value, time] : {std::tuple{kVapourKind, kVapourValue, kVapourTime},
                                   std::tuple{kLiquidKind, kLiquidValue, kLiquidTime}}) {
    if (Int* k = s.ia(kind)) std::fill(k, k + n, 1);
    if (Real* v = s.ra(value)) std::fill(v, v + n, 0.0);
    if (Real* t = s.ra(time)) std::fill(t, t + n, s.rmiss);
  }
}

// Step 5: the activity basis of the molecular components a node's property options list (the
// Henry-component set their pointer word locates: a count, then pairs of identifier words). Their
// activity coefficients come from the property data on that basis, not from the monitor.
void activity_basis(State& s) {
  Real value = 0.0;
  DMS_GETGAMUSBASIS(&value);
  Int* basis = s.ia(kActivityBasis);
  const Int* cls = s.ia(kComponentClass);
  const Int ids = DMS_IPOFF4.i(3);
  if (!KDXR_RDELEC.on(1) || !basis || !s.a.nodeopt || ids <= 0) return;
  const Int code = static_cast<Int>(value);
  for (Int j = 1; j <= s.d.n; ++j) {
    Int ptr = s.a.nodeopt[6 * (j - 1) + 1];
    if (ptr == 0 || dms::is_marker(ptr, s.imiss)) continue;
    const Int at = DMS_LOCATI(&ptr);
    if (at < 1) continue;
    const Int pairs = plex(at).i;
    for (Int i = 1; i <= s.d.nc; ++i) {
      if (cls && cls[i - 1] != 0) continue;
      const Int c = s.a.complist ? s.a.complist[i - 1] : i;
      for (Int k = 0; k < pairs; ++k)
        if (plex(ids + 2 * c - 1).i == plex(at + 1 + 2 * k).i && plex(ids + 2 * c).i == plex(at + 2 + 2 * k).i) {
          basis[(j - 1) * s.d.nc + i - 1] = code;
          break;
        }
    }
  }
}

// Vector length of the inside-out algorithms before any reaction is read.
Int vector_length(const State& s) {
  const Dims& d = s.d;
  Int v = 0;
  if (d.ialg == intv::NEWTON || d.ialg == intv::THREE_P_NEWTON) return 0;
  if (d.ialg == intv::THREE_PHASE || d.ialg == intv::THREE_P_NONIDEAL) v = (d.nc + 1) * d.nsd + d.nc * d.nstg;
  else v = (d.nc + 3) * d.nstg;
  if (UU_KDXEFF.on(4)) v += d.nstg;
  return v;
}

// Base sizes of the Newton systems.
struct Terms {
  Int f, l2, xt, s2;
  bool red;
  Int bx, bw, bv;
};

Terms terms(const State& s) {
  const Dims& d = s.d;
  Terms t{};
  t.f = d.ratebased ? 2 : KDXR_RDRFRM.i(rdrfrm::KFORM);
  t.red = t.f == 3 || d.ialg <= 5;
  t.l2 = KDXR_RDR3X2.i(4);
  t.xt = d.threephase && UU_KDXC12.on(uufw::FWON) ? d.nctot - d.nc + 1 : d.nctot;
  if (d.threephase) {
    const Int* ll = s.ia(kLiquidLiquid);
    Int k = 0;
    for (Int j = 1; ll && j <= d.nstg; ++j) k += bit0(ll[j - 1]) ? 1 : 0;
    t.s2 = k + d.ndec + d.npa;
  }
  t.bx = d.nc + d.nmol + 3;
  t.bw = d.nc + 3 * d.nmol + 2;
  t.bv = d.nmol * (d.nmol + d.nc - 2);
  return t;
}

void base_sizes(State& s, const Terms& t) {
  const Dims& d = s.d;
  Int& I = s.isize;
  Int& R = s.rsize;
  if (d.extended) {
    I = d.n * (d.nmol + d.nctot + 5) + (t.f >= 2 ? 2 * d.n : 0);
    R = d.n * (d.nmol * t.bx + 7 * d.nc + 6 * d.nctot + 20);
    if (t.f >= 2) {
      R += d.n * t.bw;
      if (t.red) R -= d.n * t.bv;
    }
    if (d.threephase) {
      I += t.s2 * (t.xt + 2) + 5 * d.ndec + (t.f >= 2 ? t.s2 : 0);
      R += t.s2 * (d.nmol * (d.nmol + t.l2 + 3) + 4 * t.l2 + 20) + d.ndec * ((2 * t.l2 + 22) * t.l2 + 20);
      if (t.f >= 2) {
        R += t.s2 * (3 * d.nmol + t.l2 + 2);
        if (t.red) R -= d.nmol * t.s2 * (d.nmol + t.l2 - 2);
      }
    }
    if (d.ratebased) {
      I += d.nsd * (3 * d.nctot + 5);
      R += 2 * d.nout + 2 * d.nin + d.nsd * (d.nctot * (10 * d.nctot + 29) + 8) + 2;
    }
  } else {
    I = d.nstg * (d.nmol + d.nctot + 3) - 2 + (t.f >= 2 ? 2 * d.nstg : 0) + (UU_KDXC12.on(uufw::FWON) ? 1 : 0);
    R = d.nstg * (d.nc + d.nmol * (d.nmol + d.nc + 6) + 6 * d.nctot + 7) - 5 * d.nc - 2 * d.nmol;
    if (t.f >= 2) {
      R += d.nstg * t.bw;
      if (t.red) R -= d.nstg * t.bv;
    }
    if (UU_KDXC12.on(uufw::FWON)) R += d.nc + 6;
  }
  // Efficiency terms.
  if (s.iv(23) != 0 && dms::not_marker(s.iv(23), s.imiss)) {
    const Int e = t.f < 2 ? d.nmol * (d.nmol + 2) : 3 * d.nmol;
    auto any = [&](std::initializer_list<int> words) {
      for (int w : words)
        if (s.iv(w) != 0 && dms::not_marker(s.iv(w), s.imiss)) return true;
      return false;
    };
    if (d.threephase) {
      if (any({255, 258, 827, 830, 834, 837, 1090, 1095, 1100, 1225, 1231, 1236, 1241, 1247, 1253}))
        R += e * (t.s2 + d.nstg - d.ndec - d.npa);
    } else if (any({255, 258, 1090, 1225, 1231})) {
      R += e * d.nstg;
    }
    if (s.iv(23) == 2) R += t.bx * d.nstg + (t.f >= 2 ? 2 * d.nstg : 0);
  }
}

// Entries of the reaction sets: the block's own, or the chemistry of the property method.
void collect_entries(State& s) {
  const Int count = s.iv(367);
  if (count != 0 && dms::not_marker(count, s.imiss)) {
    for (Int k = 1; k <= count; ++k) {
      s.id.push_back(s.a.intv(s.iv(366) + k - 1));
      s.first.push_back(s.a.intv(s.iv(364) + k - 1));
      s.last.push_back(s.a.intv(s.iv(365) + k - 1));
    }
  } else if (s.a.propopt && s.a.propopt[2] != 0 && s.a.propopt[3] != 0 && s.a.a42) {
    Int* lists = &s.a.a42->i;
    const Int nstg = s.d.nstg;
    Int n = 0;
    IVAB_KDXCHM(s.a.intv.data(), s.a.propopt, &n, lists, lists + nstg, lists + 2 * nstg);
    for (Int k = 1; k <= std::min(n, nstg); ++k) {
      s.first.push_back(lists[k - 1]);
      s.last.push_back(lists[nstg + k - 1]);
      s.id.push_back(lists[2 * nstg + k - 1]);
    }
  }
  // Sets are numbered by first appearance of their identifier.
  for (size_t k = 0; k < s.id.size(); ++k) {
    Int r = 0;
    for (size_t e = 0; e < k && r == 0; ++e)
      if (s.id[e] == s.id[k]) r = s.set[e];
    s.set.push_back(r != 0 ? r : ++s.nsets);
  }
  if (Int* map = s.ia(kEntrySet))
    for (size_t k = 0; k < s.set.size(); ++k) map[k] = s.set[k];
  UU_RDREA2.i(3) = s.nsets;
  UU_RDREA2.i(9) = kClasses * s.nsets;
}

// Stage range of entry k (0-based), clipped to the nodes.
std::pair<Int, Int> range(const State& s, size_t k) {
  Int lo = s.first[k], hi = dms::is_marker(s.last[k], s.imiss) ? s.first[k] : s.last[k];
  if (lo > hi) std::swap(lo, hi);
  return {std::max<Int>(lo, 1), std::min(hi, s.d.n)};
}

// ---- reaction blocks of the engine ----

// Words of a reaction block's record, the record's own offset b first.
struct Block {
  Int b = 0, h = 0, ncomp = 0, nb = 1, kind = 1, nr = 0, nsalt = 0, size = 0;
  Int word(Int k) const { return b + k; }
  Int reaction(Int r) const { return b + 100 + (r - 1) * size; }
};

Block locate_block(Int id) {
  Block k;
  Int a = 0, c = 0, d = 0;
  DMS_LOCATM(&id, &a, &c, &d);
  k.b = a;
  if (k.b <= 0) return k;
  auto I = [&](Int w) { return plex(w).i; };
  k.ncomp = I(k.b + 3);
  k.kind = I(k.b + 13);
  k.nb = std::max<Int>(1, I(k.b + 16));
  k.h = k.b + I(k.b + 6) - 1 + (k.kind == 100 ? 1 : 0);
  k.nr = I(k.h + 7);
  k.nsalt = I(k.h + 17);
  k.size = 8 + k.nb * k.ncomp;
  return k;
}

// Step 11: the basis code of an equilibrium or rate-controlled row, with the flags it sets.
// `deflt` is the set's default code for the reaction's type.
Int basis_code(State& s, Int deflt, Int type, Int phase, Int own, bool kgiven) {
  const Dims& d = s.d;
  const bool eq = type == 1;
  Int c = dms::not_marker(own, s.imiss) ? own : deflt;
  if (c == 11) c = 6;
  else if (phase != 1 && c == 7) c = 0;
  if (eq) {
    if (phase == 1 && c == 7) c = 8;
    else if (phase != 1 && c == 8) c = 7;
    // The vapour's fugacity over the reference pressure has its own code in the vapour decade
    // (the one the Gibbs-energy constants take); shifted by 10 it would read as liquid 2's activity.
    if (phase == 1 && c == kFugacity) c = kVapourFugacityRef - 10;
  }
  if (phase == 1) c += 10;
  if (d.extended && !d.ratebased) {
    if (phase == 4) c += 20;
    else if (phase == 2 && ((eq && c >= 2 && c <= 6) || (!eq && c >= 0 && c <= 6))) c += 30;
  }
  const bool elec = KDXR_RDELEC.on(1);
  if (eq && !kgiven) {
    if (d.ratebased) {
      c = phase == 1 ? 17 : elec ? 0 : 8;
    } else if (elec) {
      c = 0;
      UU_KDXRC1.i(28) = 1;
    } else {
      c = 17;
    }
    // Only the electrolyte's liquid code reads activity coefficients; a vapour reaction of the
    // rate-based pass keeps its fugacity code and asks for none.
    if (elec && c == 0) KDXR_RDREA1.set(8, true), KDXR_RDR3X3.set(1, true);
  }
  return c;
}

// Step 11.6: a salt's code; without constant coefficients the property method's equilibrium
// constant is taken, which needs the activity basis.
Int salt_code(Int deflt, bool kgiven) {
  if (!kgiven) return 0;
  return deflt == 11 ? 6 : deflt;
}

// The rows of the flag table that hold for any row, reaction or salt.
void row_flags(Int c) {
  if (c == 14 || c == 16) KDXR_RDREA1.set(rdrea1::VAPVOL, true);
  if (c == 4 || c == 6 || c == 24 || c == 26 || c == 34 || c == 36) KDXR_RDREA1.set(rdrea1::LIQVOL, true);
  if (c == 0 || c == 1 || c == 30 || c == 31) KDXR_RDREA1.set(8, true), KDXR_RDR3X3.set(1, true);
}

void basis_flags(State& s, Int type, Int c) {
  const Dims& d = s.d;
  row_flags(c);
  if (c == 20 || c == 21) KDXR_RDR3X3.set(2, true);
  const bool newton = d.ialg == intv::NEWTON || d.ialg == intv::THREE_P_NEWTON || d.eo || d.ratebased;
  const bool wide = d.ialg == intv::THREE_P_NEWTON || (d.eo && d.extended);
  if (type == 1) {
    if (newton && (c == 0 || c == 1)) KDXR_RDREA1.set(8, true);
    if (newton && (c == 7 || c == 8)) KDXR_RDREA1.set(6, true);
    if (newton && wide && (c == 20 || c == 21)) KDXR_RDR3X3.set(2, true);
    if (newton && wide && (c == 27 || c == 28)) KDXR_RDR3X3.set(4, true);
    if (c == 0 || c == 1 || c == 7 || c == 8) KDXR_RDREA1.set(5, true);
    if (c == 7 || c == 8 || c == 17 || c == 18) KDXR_RDREA1.set(7, true);
    KDXR_RDR3X3.set(1, KDXR_RDREA1.on(8));
    KDXR_RDR3X3.set(3, KDXR_RDREA1.on(6));
    KDXR_RDR3X3.set(5, KDXR_RDREA1.on(5));
  } else {
    if (newton && (c == 0 || c == 1)) KDXR_RDREA1.set(8, true);
    if (newton && wide && (c == 20 || c == 21)) KDXR_RDR3X3.set(2, true);
    if (c == 0 || c == 1 || c == 7 || c == 8) KDXR_RDREA1.set(5, true);
    KDXR_RDR3X3.set(1, KDXR_RDREA1.on(8));
    KDXR_RDR3X3.set(5, KDXR_RDREA1.on(5));
  }
  if (d.threephase && (c == 20 || c == 21 || c == 27 || c == 28)) KDXR_RDR3X3.set(6, true);
}

// The molal basis needs water flowing through the column.
void molal_check(State& s, Int c) {
  if (c != 3 || UU_KDXC13.i(uufw::WATER) != 0) return;
  s.status() = kInconsistentInput;
  message(name8("RXINIT"), 1, 1, UU_KDXRC1.i(uurc1::LEVEL),
          {"WATER FLOW THROUGH THE COLUMN IS ZERO. \"KBASIS=MOLAL\" OR",
           "OR \"CBASIS=MOLAL\" SPECIFICATION IN REACTION/CHEMISTRY ", "PARAGRAPH IS NOT VALID."});
}

// Class of a reaction of a reaction block: 1 equilibrium (or no type), 3-6 rate-controlled by
// phase, 7 conversion.
int class_of(const State& s, Int type, Int phase) {
  if (type == 2) return static_cast<int>(2 + (!s.d.threephase && phase > 2 ? 2 : std::clamp<Int>(phase, 1, 4)));
  if (type == 3) return 7;
  return 1;
}

// The power-law exponents of reaction m of a block over the column components; false when an
// exponent names a component off the column list (the reaction is then not taken). Blocks of
// kind 100 carry no exponents.
bool kinetic_row(const State& s, const Block& k, Int m, std::vector<Real>& expo) {
  const Int nc = s.d.nc;
  expo.assign(static_cast<size_t>(nc), 0.0);
  if (k.kind == 100) return true;
  const Int entries = plex(k.h + rxn::kNexpEntries).i;
  Int all = 0, on_column = 0;
  for (Int e = 1; e <= entries; ++e) {
    const Int w = rxn::exponent_word(plex, k.b, e);
    const Real a = plex(w + 2).r;
    if (plex(w).i != m || !(std::fabs(a) > s.floor) || dms::is_marker(a, s.rmiss)) continue;
    ++all;
    for (Int i = 1; i <= nc; ++i) {
      const Int c = s.a.complist ? s.a.complist[i - 1] : i;
      if (c != plex(w + 1).i) continue;
      expo[static_cast<size_t>(i - 1)] = a;
      ++on_column;
      break;
    }
  }
  return all == on_column;
}

// Rate parameters of the rate-controlled row q (reaction m of the block): pre-exponential
// factor, activation energy, temperature exponent (0: the input gives none) and reference
// temperature (missing: none), and its exponent row.
void rate_parameters(State& s, const Block& k, Int m, Int q, const std::vector<Real>& expo) {
  Real k0 = s.rmiss, e = s.rmiss;
  if (k.kind != 100)
    for (Int i = 1; i <= plex(k.h + rxn::kNrate).i; ++i) {
      const Int w = rxn::kinetic_word(plex, k.b, i);
      if (plex(w).i != m) continue;
      k0 = plex(w + 1).r, e = plex(w + 2).r;
      break;
    }
  if (Real* a = s.ra(kRate1)) a[q - 1] = k0;
  if (Real* a = s.ra(kRate2)) a[q - 1] = e;
  if (Real* a = s.ra(kRate3)) a[q - 1] = 0.0;
  if (s.a.a41) s.a.a41[q - 1].r = s.rmiss;
  if (Real* a = s.ra(kRowExp)) std::copy(expo.begin(), expo.end(), a + (q - 1) * s.d.nc);
}

// The flags a salt row sets (flag table), and the words that follow them after each salt.
void salt_flags(State& s, Int c) {
  const Dims& d = s.d;
  // A solubility product per volume reads the liquid's molar volume, as a reaction's does.
  row_flags(c);
  if (c == 0 || c == 1) {
    KDXR_RDREA1.set(5, true);
    if (d.ialg == intv::THREE_P_NEWTON || (d.eo && d.extended)) KDXR_RDR3X3.set(2, true);
  }
  KDXR_RDR3X3.set(5, KDXR_RDREA1.on(5));
  if (d.threephase) KDXR_RDR3X3.set(6, KDXR_RDR3X3.on(6) || KDXR_RDREA1.on(5));
}

// Position of a salt's component among the extra (solid) components that follow the NC column
// components on the column list, NC + 1 onwards; 0 when it is not there.
Int extra_position(const State& s, Int comp) {
  if (!s.a.complist) return 0;
  for (Int k = s.d.nc + 1; k <= s.d.nctot; ++k)
    if (s.a.complist[k - 1] == comp) return k;
  return 0;
}

// Whether entry m of a reaction block's salts and dissociations dissolves a solid: a component
// marked non-molecular among its participants.
bool dissociates_a_solid(const State& s, const Block& k, Int m) {
  auto at = [](Int w) -> Word& { return plex(w); };
  return rxn::salt_solid(at, k.b, m, DMS_IPOFF1.i(dmsw::NONMOLECULAR), s.floor) > 0;
}

bool column_row(const State& s, Int p, Int ncomp, std::vector<Real>& nu);

// Class 1 of a reaction block, after its equilibrium reactions: each dissociation in the liquid
// whose components are all column components is an equilibrium reaction of the paragraph, its law
// ln K = A + B/T + C ln T + D T on the paragraph's equilibrium basis. One over ions the column
// does not carry is a candidate that takes no row.
void block_dissociations(State& s, const Block& k, Int& row, Int& cand, Int* accepted, Int* candidates,
                         Int* position, Int at1) {
  const Int ndiss = plex(k.h + rxn::kNdiss).i, nc = s.d.nc;
  const Int nkc = std::max<Int>(s.a.nkc, 4);
  auto at = [](Int w) -> Word& { return plex(w); };
  std::vector<Real> nu;
  for (Int m = k.nsalt + 1; m <= k.nsalt + ndiss; ++m) {
    if (dissociates_a_solid(s, k, m)) continue;
    ++cand;
    if (candidates) ++candidates[at1];
    if (!column_row(s, rxn::salt_coef_word(at, k.b, m), k.ncomp, nu)) continue;
    const Int q = ++row, w = rxn::salt_word(at, k.b, m);
    if (Real* a = s.ra(kRowNu)) std::copy(nu.begin(), nu.end(), a + (q - 1) * nc);
    if (Word* a = s.a.arrays8to37[kRowId]) a[q - 1].r = static_cast<Real>(m);
    if (position) position[q - 1] = cand;
    if (Real* a = s.ra(kRowParam)) a[q - 1] = 0.0;
    const bool kgiven = dms::below_marker(plex(w).r, s.rmiss);
    if (Real* a = s.ra(kRowK))
      for (Int c = 1; c <= nkc; ++c)
        a[(q - 1) * nkc + c - 1] = kgiven && c <= rxn::kSaltLawWords ? plex(w + c - 1).r : s.rmiss;
    ++UU_RDREA2.i(4);
    ++UU_RDREA2.i(8);
    if (accepted) ++accepted[at1];
    const Int code = basis_code(s, plex(k.b + rxn::kDefaultKbasis).i, 1, 2, s.imiss, kgiven);
    if (Int* a = s.ia(kRowBasis)) a[q - 1] = code;
    basis_flags(s, 1, code);
    molal_check(s, code);
  }
}

// Class 2 of a reaction block: each salt whose solid (the component marked non-molecular) is an
// extra component of the column and whose other components are all column components takes a
// row: its coefficients over the column components, the four coefficients of its ln K law,
// and the solid's position among the extra components. A salt over ions the column does not
// carry is a candidate that takes no row.
// Class 2 of a reaction block: its salts, then its dissociations over a solid (a salt's law
// written as a dissociation), each taken where its solid is among the column's extra components
// and its other participants on the column list. A law written for the solid's formation is
// turned round, and one for several formula units brought to one: the rows count one unit of
// solid for each unit of the salt's extent, and the saturation test reads the law as a
// solubility product.
void block_salts(State& s, const Block& k, Int& row, Int& cand, Int* accepted, Int* candidates, Int* position,
                 Int at2) {
  const Int solid_at = DMS_IPOFF1.i(dmsw::NONMOLECULAR), nc = s.d.nc;
  const Int nkc = std::max<Int>(s.a.nkc, 4);
  auto at = [](Int w) -> Word& { return plex(w); };
  for (const Int m : rxn::salt_entries(at, k.b, solid_at, s.floor)) {
    ++cand;
    if (candidates) ++candidates[at2];
    const Int w = rxn::salt_word(at, k.b, m), p = rxn::salt_coef_word(at, k.b, m);
    const Int solid = rxn::salt_solid(at, k.b, m, solid_at, s.floor);
    Int all = 0, on_column = 0;
    std::vector<Real> nu(static_cast<size_t>(nc), 0.0);
    for (Int c = 1; c <= k.ncomp; ++c)
      if (c != solid && std::fabs(plex(p + c - 1).r) > s.floor) ++all;
    const Real per_unit = solid > 0 ? -1.0 / plex(p + solid - 1).r : 1.0;
    for (Int i = 1; i <= nc; ++i) {
      const Int c = s.a.complist ? s.a.complist[i - 1] : i;
      if (c < 1 || c > k.ncomp || c == solid) continue;
      nu[static_cast<size_t>(i - 1)] = plex(p + c - 1).r * per_unit;
      on_column += std::fabs(nu[static_cast<size_t>(i - 1)]) > s.floor ? 1 : 0;
    }
    const Int extra = solid > 0 ? extra_position(s, solid) : 0;
    if (all == 0 || on_column != all || extra == 0) continue;
    const Int q = ++row;
    if (Real* a = s.ra(kRowNu)) std::copy(nu.begin(), nu.end(), a + (q - 1) * nc);
    if (Word* a = s.a.arrays8to37[kRowId]) a[q - 1].r = static_cast<Real>(m);
    if (position) position[q - 1] = cand;
    if (Real* a = s.ra(kRowParam)) a[q - 1] = 0.0;
    if (Int* a = s.ia(kSaltPosition)) a[q - 1] = extra;
    // The salt's law ln K = A + B/T + C ln T + D T, as the paragraph gives it per unit of solid.
    if (Real* a = s.ra(kRowK))
      for (Int c = 1; c <= rxn::kSaltLawWords; ++c) a[(q - 1) * nkc + c - 1] = plex(w + c - 1).r * per_unit;
    ++UU_RDREA2.i(15);
    ++UU_RDREA2.i(8);
    if (accepted) ++accepted[at2];
    const Int code = salt_code(plex(k.b + rxn::kDefaultKbasis).i, input::given(plex(w).r));
    if (Int* a = s.ia(kRowBasis)) a[q - 1] = code;
    salt_flags(s, code);
    molal_check(s, code);
  }
}

// Steps 8 to 11 for reaction block `id`, read as set r.
void read_block(State& s, Int id, Int r) {
  const Block k = locate_block(id);
  Int* accepted = s.ia(kAccepted);
  Int* starts = s.ia(kStarts);
  Int* candidates = s.a.a44 ? &s.a.a44->i : nullptr;
  Int* position = s.a.a45 ? &s.a.a45->i : nullptr;
  if (Int* handles = s.ia(kSetHandle)) handles[r - 1] = id;
  const Int nc = s.d.nc;
  const Int first_row = UU_RDREA2.i(8) + 1;
  // A reaction block gives four constant coefficients a reaction; the rows hold at least those.
  const Int nkc = std::max<Int>(s.a.nkc, 4);
  auto at = [&](int c) { return kClasses * (r - 1) + c - 1; };
  for (int c = 1; c <= kClasses; ++c) {
    if (accepted) accepted[at(c)] = 0;
    if (candidates) candidates[at(c)] = 0;
  }
  if (k.b <= 0) {
    for (int c = 1; c <= kClasses; ++c)
      if (starts) starts[at(c)] = first_row;
    return;
  }
  auto I = [&](Int w) { return plex(w).i; };
  auto R = [&](Int w) { return plex(w).r; };
  // Salts of the set, unless the block asks for them to be ignored.
  auto at_word = [](Int w) -> Word& { return plex(w); };
  const bool has_salts = !rxn::salt_entries(at_word, k.b, DMS_IPOFF1.i(dmsw::NONMOLECULAR), s.floor).empty();
  const bool salts = has_salts && KDXR_DL3ERR.i(dl3err::SALT) == 0;
  if (has_salts && !salts)
    message(name8("RXINIT"), 5, 4, UU_KDXRC1.i(uurc1::LEVEL), {"SALT REACTIONS WILL BE IGNORED."});
  // Step 8.3: the set's rows start prepared.
  const Int nrow = k.nr;
  for (Int q = first_row; q < first_row + nrow; ++q) {
    for (Int w = 1; w <= nkc; ++w)
      if (Real* kc = s.ra(kRowK)) kc[(q - 1) * nkc + w - 1] = s.rmiss;
    if (Real* nu = s.ra(kRowNu)) std::fill(nu + (q - 1) * nc, nu + q * nc, 0.0);
  }
  Int row = first_row - 1, start = first_row, cand = 0, firstconv = 0;
  const Int complist_n = k.ncomp;
  for (int cls = 1; cls <= kClasses; ++cls) {
    if (starts) starts[at(cls)] = start;
    if (cls == 2) {
      if (salts) block_salts(s, k, row, cand, accepted, candidates, position, at(2));
      start = row + 1;
      continue;
    }
    for (Int m = 1; m <= k.nr; ++m) {
      const Int w = k.reaction(m);
      const Int type = dms::is_marker(I(w), s.imiss) ? 1 : I(w);
      const Int phase = I(w + 1);
      if (class_of(s, type, phase) != cls) continue;
      ++cand;
      if (candidates) ++candidates[at(cls)];
      // Step 9: every component the reaction touches is on the column list.
      Int on_column = 0, all = 0;
      std::vector<Real> nu(static_cast<size_t>(nc), 0.0);
      for (Int c = 1; c <= complist_n; ++c) all += std::fabs(R(w + 8 + c - 1)) > s.floor ? 1 : 0;
      for (Int i = 1; i <= nc; ++i) {
        const Int c = s.a.complist ? s.a.complist[i - 1] : i;
        if (c < 1 || c > complist_n) continue;
        nu[static_cast<size_t>(i - 1)] = R(w + 8 + c - 1);
        on_column += std::fabs(nu[static_cast<size_t>(i - 1)]) > s.floor ? 1 : 0;
      }
      if (on_column != all) continue;
      // The exponent row of a rate-controlled reaction passes the same test.
      std::vector<Real> expo;
      if (cls >= 3 && cls <= 6 && !kinetic_row(s, k, m, expo)) continue;
      // Step 10: the row and its data.
      const Int q = ++row;
      if (Real* a = s.ra(kRowNu)) std::copy(nu.begin(), nu.end(), a + (q - 1) * nc);
      if (Word* a = s.a.arrays8to37[kRowId]) a[q - 1].r = static_cast<Real>(m);
      if (position) position[q - 1] = cand;
      if (Real* a = s.ra(kRowParam)) a[q - 1] = 0.0;
      const bool kgiven = I(w + 3) == 1 && dms::below_marker(R(w + 4), s.rmiss);
      if (cls == 1) {
        if (Real* a = s.ra(kRowK))
          for (Int c = 1; c <= 4; ++c) a[(q - 1) * nkc + c - 1] = kgiven ? R(w + 4 + c - 1) : s.rmiss;
        ++UU_RDREA2.i(4);
      } else if (cls <= 6) {
        ++UU_RDREA2.i(phase == 1 ? 5 : 6);
        ++UU_RDREA2.i(7);
        rate_parameters(s, k, m, q, expo);
      } else {
        ++UU_RDREA2.i(12);
        // The key component: the first one the reaction consumes.
        Int key = nc + 1;
        for (Int i = 1; i <= nc && key > nc; ++i)
          if (nu[static_cast<size_t>(i - 1)] < -s.floor) key = i;
        if (Int* a = s.ia(kKey)) a[q - 1] = key;
        if (Real* a = s.ra(kConvCoef)) {
          a[4 * (q - 1)] = kgiven ? R(w + 4) : s.rmiss;
          for (Int c = 2; c <= 4; ++c) a[4 * (q - 1) + c - 1] = kgiven ? R(w + 4 + c - 1) : 0.0;
        }
        if (firstconv == 0) firstconv = q;
      }
      if (accepted) ++accepted[at(cls)];
      ++UU_RDREA2.i(8);
      if (cls != 7) {
        const Int code = basis_code(s, I(k.b + (type == 1 ? 14 : 15)), type, phase, I(w + 2), kgiven);
        if (Int* a = s.ia(kRowBasis)) a[q - 1] = code;
        basis_flags(s, type, code);
        molal_check(s, code);
      }
    }
    if (cls == 1) block_dissociations(s, k, row, cand, accepted, candidates, position, at(1));
    start = row + 1;
  }
  if (firstconv > 0)
    if (Int* a = s.ia(kSetValue)) a[r - 1] = I(k.b + 15);
  s.split = std::max(s.split, candidates ? candidates[at(3)] + candidates[at(4)] + candidates[at(5)] + candidates[at(6)] : 0);
}

// ---- chemistries of the flash library ----

// Step 9 for a row of NCOMP coefficients at data-store position p: the row over the column
// components, and whether every component the row touches is on the column list.
bool column_row(const State& s, Int p, Int ncomp, std::vector<Real>& nu) {
  const Int nc = s.d.nc;
  nu.assign(static_cast<size_t>(nc), 0.0);
  if (p <= 0) return false;
  Int all = 0, on_column = 0;
  for (Int c = 1; c <= ncomp; ++c) all += std::fabs(plex(p + c - 1).r) > s.floor ? 1 : 0;
  for (Int i = 1; i <= nc; ++i) {
    const Int c = s.a.complist ? s.a.complist[i - 1] : i;
    if (c < 1 || c > ncomp) continue;
    nu[static_cast<size_t>(i - 1)] = plex(p + c - 1).r;
    on_column += std::fabs(nu[static_cast<size_t>(i - 1)]) > s.floor ? 1 : 0;
  }
  return on_column == all;
}

// Steps 8 to 11 for chemistry `chem` (the absolute identifier), read as set r: its reactions are
// liquid equilibrium reactions (class 1), its salts class 2; nothing else of a chemistry is taken.
void read_chemistry(State& s, Int chem, Int r) {
  Int* accepted = s.ia(kAccepted);
  Int* starts = s.ia(kStarts);
  Int* candidates = s.a.a44 ? &s.a.a44->i : nullptr;
  Int* position = s.a.a45 ? &s.a.a45->i : nullptr;
  if (Int* handles = s.ia(kSetHandle)) handles[r - 1] = -chem;
  auto at = [&](int c) { return kClasses * (r - 1) + c - 1; };
  for (int c = 1; c <= kClasses; ++c) {
    if (accepted) accepted[at(c)] = 0;
    if (candidates) candidates[at(c)] = 0;
  }
  // Step 8.1: the chemistry's counts and lists.
  Int types = 0, phases = 0, nreac = 0, saltcomps = 0, saltcoefs = 0, nsalt = 0, stoic = 0, lnk = 0, deflt = 0;
  Real param = 0.0;
  FLSH_CHMINF(&chem, &types, &phases, &nreac, &saltcomps, &saltcoefs, &nsalt);
  FLSH_CHMINF_KSTOIC(&chem, &stoic);
  FLSH_CHMINF_STOIC_DATA(&chem, &lnk);
  FLSH_CHMINF_PARAM(&chem, &deflt, &param);
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP), nc = s.d.nc;
  const Int nkc = std::max<Int>(s.a.nkc, 1);
  // Step 8.2.
  if (nsalt > 0 && KDXR_DL3ERR.i(dl3err::SALT) != 0) {
    message(name8("RXINIT"), 5, 4, UU_KDXRC1.i(uurc1::LEVEL), {"SALT REACTIONS WILL BE IGNORED."});
    nsalt = 0;
  }
  // Step 8.3.
  const Int first_row = UU_RDREA2.i(8) + 1;
  for (Int q = first_row; q < first_row + nreac + nsalt; ++q) {
    if (Real* kc = s.ra(kRowK)) std::fill(kc + (q - 1) * nkc, kc + q * nkc, s.rmiss);
    if (Real* nu = s.ra(kRowNu)) std::fill(nu + (q - 1) * nc, nu + q * nc, 0.0);
  }
  const Real value = input::given(param) ? param : 0.0;
  // A row's constant coefficients, n of them from position p; false when the first is missing.
  auto constants = [&](Int q, Int p, Int n) {
    Real* kc = s.ra(kRowK);
    for (Int w = 1; w <= std::min(n, nkc) && p > 0; ++w)
      if (kc) kc[(q - 1) * nkc + w - 1] = plex(p + w - 1).r;
    return p > 0 && n >= 1 && input::given(plex(p).r);
  };
  // A salt's own parameter from the chemistry's salt data (the listed salt of its component),
  // else the chemistry's default.
  Int listed = 0, saltdata = 0;
  FLSH_CHMINF_KSALT(&chem, &listed);
  FLSH_CHMINF_SALT_DATA(&chem, &saltdata);
  auto salt_parameter = [&](Int comp) {
    for (Int k = 1; listed > 0 && saltdata > 0 && k <= plex(listed).i; ++k)
      if (plex(listed + k).i == comp && input::given(plex(saltdata + 2 * (k - 1)).r))
        return plex(saltdata + 2 * (k - 1)).r;
    return value;
  };
  Int row = first_row - 1, cand = 0;
  std::vector<Real> nu;
  // Class 1: the equilibrium reactions (a chemistry's other types are not taken).
  if (starts) starts[at(1)] = first_row;
  for (Int m = 1; m <= nreac; ++m) {
    const Int type = types > 0 ? plex(types + m - 1).i : 1;
    if (type != 1 && dms::not_marker(type, s.imiss)) continue;
    ++cand;
    if (candidates) ++candidates[at(1)];
    if (!column_row(s, stoic > 0 ? stoic + (m - 1) * ncomp : 0, ncomp, nu)) continue;
    const Int q = ++row;
    if (Real* a = s.ra(kRowNu)) std::copy(nu.begin(), nu.end(), a + (q - 1) * nc);
    if (Word* a = s.a.arrays8to37[kRowId]) a[q - 1].r = static_cast<Real>(m);
    if (position) position[q - 1] = cand;
    if (Real* a = s.ra(kRowParam)) a[q - 1] = value;
    const bool kgiven = constants(q, lnk > 0 ? lnk + (m - 1) * ppstub::kLinks : 0, s.a.nkr);
    ++UU_RDREA2.i(4);
    ++UU_RDREA2.i(8);
    if (accepted) ++accepted[at(1)];
    // The reaction's phase as the chemistry gives it (liquid when it gives none).
    const Int phase = phases > 0 ? plex(phases + m - 1).i : 2;
    const Int code = basis_code(s, deflt, 1, phase, s.imiss, kgiven);
    if (Int* a = s.ia(kRowBasis)) a[q - 1] = code;
    basis_flags(s, 1, code);
    molal_check(s, code);
  }
  // Class 2: the salts whose ions are all on the column list and whose solid is an extra component.
  if (starts) starts[at(2)] = row + 1;
  for (Int k = 1; k <= nsalt; ++k) {
    ++cand;
    if (candidates) ++candidates[at(2)];
    if (!column_row(s, saltcoefs > 0 ? saltcoefs + (k - 1) * ncomp : 0, ncomp, nu)) continue;
    const Int solid = extra_position(s, saltcomps > 0 ? plex(saltcomps + k - 1).i : 0);
    if (solid == 0) continue;
    const Int q = ++row;
    if (Real* a = s.ra(kRowNu)) std::copy(nu.begin(), nu.end(), a + (q - 1) * nc);
    if (Word* a = s.a.arrays8to37[kRowId]) a[q - 1].r = static_cast<Real>(k);
    if (position) position[q - 1] = cand;
    if (Real* a = s.ra(kRowParam)) a[q - 1] = salt_parameter(saltcomps > 0 ? plex(saltcomps + k - 1).i : 0);
    if (Int* a = s.ia(kSaltPosition)) a[q - 1] = solid;
    const bool kgiven = constants(q, lnk > 0 ? lnk + (nreac + k - 1) * ppstub::kLinks : 0, s.a.nks);
    ++UU_RDREA2.i(15);
    ++UU_RDREA2.i(8);
    if (accepted) ++accepted[at(2)];
    const Int code = salt_code(deflt, kgiven);
    if (Int* a = s.ia(kRowBasis)) a[q - 1] = code;
    salt_flags(s, code);
    molal_check(s, code);
  }
  for (int c = 3; c <= kClasses; ++c)
    if (starts) starts[at(c)] = row + 1;
}

// Work-space terms of one reaction entry over ls stages of its set r (two-phase forms: the
// three-phase extras count the stages of a second liquid, which a two-phase column has none of).
void entry_terms(State& s, Int r, Int ls) {
  const Int* acc = s.ia(kAccepted);
  if (!acc || ls <= 0) return;
  auto c = [&](int k) { return acc[kClasses * (r - 1) + k - 1]; };
  const Int nc = s.d.nc, nmol = s.d.nmol;
  for (auto [k, w] : {std::pair{1, 10}, std::pair{2, 16}})
    if (c(k) > 0) {
      s.isize += ls * c(k);
      s.rsize += (2 * nc + 2) * ls * c(k);
      UU_RDREA2.i(w) += ls * c(k);
    }
  const Int kin = c(3) + c(4) + c(5) + c(6);
  if (kin > 0) {
    s.rsize += ls * (nc * nc + nmol * (nmol - 1));
    UU_RDREA2.i(13) += ls * kin;
  }
  if (c(7) > 0) {
    s.rsize += ls * c(7) * nc;
    UU_RDREA2.i(14) += ls * c(7);
  }
}

// The form word of every salt instance (each node's class-2 rows follow its class-1 rows): a
// salt starts absent, its solid zero, and the solve's saturation test makes it present where the
// liquid would be supersaturated. Started present, a salt on a stage whose liquid stays below
// its solubility would ask for a negative solid.
void salts_start_absent(State& s) {
  Int* form = s.ia(kOnes);
  const Int* nodeset = s.ia(kNodeSet);
  const Int* accepted = s.ia(kAccepted);
  if (!form || !nodeset || !accepted) return;
  Int base = 0;
  for (Int j = 1; j <= s.d.nstg; ++j) {
    const Int r = nodeset[j - 1];
    if (r <= 0) continue;
    const Int ne = accepted[kClasses * (r - 1)], ns = accepted[kClasses * (r - 1) + 1];
    for (Int k = 1; k <= ns && base + ne + k <= UU_RDREA2.i(17); ++k) form[base + ne + k - 1] = 0;
    base += ne + ns;
  }
}

// Step 14: the conversion of every (node, conversion row) pair: from the row's temperature law
// (flag -1) unless its coefficients make it a constant or the column's table gives the stage one.
void conversions(State& s) {
  Int* flag = s.ia(kConvFlag);
  Real* fixed = s.ra(kConvFixed);
  const Int* nodeset = s.ia(kNodeSet);
  const Int* accepted = s.ia(kAccepted);
  const Int* starts = s.ia(kStarts);
  const Real* coef = s.ra(kConvCoef);
  const Word* ids = s.a.arrays8to37[kRowId];
  if (!flag || !fixed || !nodeset || !accepted || !starts) return;
  const Int ntab = s.iv(895);
  Int e = 0;
  for (Int j = 1; j <= s.d.n; ++j) {
    const Int r = nodeset[j - 1];
    if (r <= 0) continue;
    const Int c7 = accepted[kClasses * (r - 1) + 6], q0 = starts[kClasses * (r - 1) + 6];
    for (Int q = q0; q < q0 + c7; ++q, ++e) {
      flag[e] = -1, fixed[e] = 0.0;
      if (coef && std::fabs(coef[4 * (q - 1) + 1]) <= s.floor && std::fabs(coef[4 * (q - 1) + 2]) <= s.floor &&
          std::fabs(coef[4 * (q - 1) + 3]) <= s.floor)
        flag[e] = 0, fixed[e] = coef[4 * (q - 1)];
      if (j > s.d.nstg || !dms::position_given(ntab, s.imiss) || !ids) continue;
      for (Int m = 1; m <= ntab; ++m) {
        if (static_cast<Real>(s.a.intv(s.iv(893) + m - 1)) != ids[q - 1].r) continue;
        const Real v = s.a.realv(s.iv(894) + (m - 1) * s.d.nstg + j - 1);
        if (!input::given(v)) continue;
        flag[e] = 0, fixed[e] = v;
        break;
      }
    }
  }
}

// Steps 7 and 8: nodes take their entry's set; each set is read once, a reaction block from its
// record, a chemistry through the flash library's queries.
void read_sets(State& s) {
  Int* nodeset = s.ia(kNodeSet);
  std::vector<bool> read(static_cast<size_t>(s.nsets) + 1, false);
  for (size_t k = 0; k < s.id.size(); ++k) {
    auto [lo, hi] = range(s, k);
    for (Int j = lo; nodeset && j <= hi; ++j) nodeset[j - 1] = s.set[k];
    const Int r = s.set[k];
    if (read[r]) {
      entry_terms(s, r, hi - lo + 1);
      continue;
    }
    read[r] = true;
    if (s.id[k] > 0) read_block(s, s.id[k], r);
    else read_chemistry(s, -s.id[k], r);
    entry_terms(s, r, hi - lo + 1);
  }
}

// Step 12: a pumparound takes the reaction set of its draw stage; with the top holdup moved to the
// pumparound the run appends, and no electrolytes, only that last one does.
void pumparound_sets(State& s) {
  const Dims& d = s.d;
  Int* nodeset = s.ia(kNodeSet);
  const bool elec = KDXR_RDELEC.on(1);
  if (!nodeset || d.npa < 1 || !(elec || PXDN_RDR3X4.on(rdr3x4::TOP_LOOP))) return;
  for (Int p = 1; p <= d.npa; ++p) {
    if (!elec && p != d.npa) continue;
    const Int stage = s.a.intv(s.iv(intv::PA_DRAW_STAGES) + p - 1);
    const Int node = d.nstg + d.ndec + p;
    if (stage >= 1 && stage <= d.nstg && node <= d.n) nodeset[node - 1] = nodeset[stage - 1];
  }
}

// Holdup input of rate-controlled reactions: kinds and values of the vapour and the liquid on
// the stages of each holdup entry, then the residence times.
void holdups(State& s) {
  const Int count = s.iv(376);
  Int* vk = s.ia(kVapourKind);
  Int* lk = s.ia(kLiquidKind);
  Real* vv = s.ra(kVapourValue);
  Real* lv = s.ra(kLiquidValue);
  Real* vt = s.ra(kVapourTime);
  Real* lt = s.ra(kLiquidTime);
  if (!vk || !lk || !vv || !lv || !vt || !lt) return;
  auto ilist = [&](int w, Int k) { return s.a.intv(s.iv(w) + k - 1); };
  auto rlist = [&](int w, Int k) { return s.a.realv(s.iv(w) + k - 1); };
  auto stages = [&](Int lo, Int hi) {
    if (dms::is_marker(hi, s.imiss)) hi = lo;
    return std::pair<Int, Int>{std::max<Int>(lo, 1), std::min(hi, s.d.n)};
  };
  auto choose = [&](Int k, int w1, int w2, int w3, Int& kind, Real& value) {
    if (input::given(rlist(w1, k)))
      kind = 1, value = rlist(w1, k);
    else if (input::given(rlist(w2, k)))
      kind = 2, value = rlist(w2, k);
    else if (input::given(rlist(w3, k)))
      kind = 3, value = rlist(w3, k);
    else
      kind = 1, value = 0.0;
  };
  for (Int k = 1; dms::not_marker(count, s.imiss) && k <= count; ++k) {
    Int kv = 1, kl = 1;
    Real v = 0.0, l = 0.0;
    choose(k, 370, 372, 374, kv, v);
    choose(k, 371, 373, 375, kl, l);
    auto [lo, hi] = stages(ilist(368, k), ilist(369, k));
    for (Int j = lo; j <= hi; ++j) {
      vk[j - 1] = kv, vv[j - 1] = v;
      lk[j - 1] = kl, lv[j - 1] = l;
    }
  }
  const Int times = s.iv(381);
  for (Int k = 1; dms::not_marker(times, s.imiss) && k <= times; ++k) {
    auto [lo, hi] = stages(ilist(377, k), ilist(378, k));
    const Real tv = rlist(379, k), tl = rlist(380, k);
    for (Int j = lo; j <= hi; ++j) {
      vt[j - 1] = tv, lt[j - 1] = tl;
      if (input::given(tv)) vk[j - 1] = 3;
      if (input::given(tl)) lk[j - 1] = 3;
    }
  }
}

// In the rigorous rate-based mode the stages with rate-controlled reactions that the hold-up
// input left without one get theirs from the rated sections.
void rate_based_holdups(State& s) {
  if (s.iv(intv::ICMODE) != 2) return;
  Int* lk = s.ia(kLiquidKind);
  Int* vk = s.ia(kVapourKind);
  Real *lv = s.ra(kLiquidValue), *lt = s.ra(kLiquidTime), *vv = s.ra(kVapourValue), *vt = s.ra(kVapourTime);
  if (!lk || !vk || !lv || !lt || !vv || !vt) return;
  RXSTGC(s.a.lintv, s.a.intv, s.a.lrealv, s.a.realv, lk, lv, lt, vk, vv, vt);
}

// The liquid holdup of node 1 belongs to the pumparound the run appends for it.
void move_top_holdup(State& s) {
  if (!PXDN_RDR3X4.on(rdr3x4::TOP_LOOP) || s.d.n < 2) return;
  Int* lk = s.ia(kLiquidKind);
  Real* lv = s.ra(kLiquidValue);
  Real* lt = s.ra(kLiquidTime);
  if (!lk || !lv || !lt) return;
  const Int n = s.d.n;
  lk[n - 1] = lk[0], lv[n - 1] = lv[0], lt[n - 1] = lt[0];
  lk[0] = 1, lv[0] = 0.0, lt[0] = s.rmiss;
}

// Work-space terms of the simultaneous design specifications.
void spec_terms(State& s) {
  const Dims& d = s.d;
  const Int nvary = KDXR_KDXC32.i(kdxc32::NVARY), nspec = KDXR_KDXC32.i(kdxc32::NSPEC);
  if (s.iv(intv::IDSM) != 2 || nvary == 0 || nspec == 0) return;
  const Int l2 = KDXR_RDR3X2.i(4);
  auto list = [&](int w, Int k) { return s.a.intv(s.iv(w) + k - 1); };
  auto valid = [&](Int v) { return dms::not_marker(v, s.imiss); };
  Int m = 0, rank = 0;
  for (Int k = 1; k <= nspec; ++k) {
    if (list(2192, k) == 0) continue;
    ++rank;
    const Int type = list(2176, rank);
    if (type < 1 || type > 29) continue;
    Int n = valid(list(2182, rank)) ? 1 : 0;
    // A pair section: the count of the entry's list sits in the first word of its pair.
    for (int w : {2186, 2187}) {
      const Int cnt = list(w, 2 * rank - 1);
      if (valid(cnt) && cnt > 0) n += cnt;
    }
    m += std::max<Int>(n, 1);
  }
  s.rsize += d.threephase ? m * (d.nmol + l2 + d.nc + 4) : m * (d.nmol + d.nc + 3);
  rank = 0;
  for (Int k = 1; k <= nvary; ++k) {
    if (list(2217, k) == 0) continue;
    ++rank;
    const Int type = list(2207, rank);
    if (type == 17) {
      s.rsize += 2 * d.nc + 2;
      ++s.tvary;
    } else if (type == 18 || type == 19) {
      // Given return fractions of the decanter, taken with stride NSTG from the VARY's stage.
      const int cw = type == 18 ? 858 : 862, pw = type == 18 ? 857 : 861;
      const Int stage = list(2211, rank);
      Int dd = 0;
      for (Int q = 0; valid(s.iv(cw)) && q < s.iv(cw); ++q) {
        const Int at = stage + s.iv(pw) - 1 + q * d.nstg;
        if (at >= 1 && at <= s.a.realv.size() && input::given(s.a.realv(at))) ++dd;
      }
      s.rsize += dd * dd;
    } else if (type == 20 || type == 27 || type == 34) {
      ++s.tvary;
    } else if (type >= 53 && type <= 55) {
      const Int span = list(2214, rank) - list(2213, rank);
      ++s.tvary;
      s.rsize += d.nc * (span + 1) + (type == 53 && d.threephase ? l2 * (span + 1) : 0);
    }
  }
  UU_RDREA2.i(2) = s.rsize;
}

// Inside-out vector additions of the basis-dependent terms.
Int vector_additions(const State& s) {
  if (!(s.d.ialg == intv::STANDARD || s.d.ialg == intv::NONIDEAL || s.d.ialg == intv::SUM_RATES)) return 0;
  Int v = 0;
  if (KDXR_RDREA1.on(rdrea1::VAPVOL)) v += s.d.nstg;
  if (KDXR_RDREA1.on(rdrea1::LIQVOL)) v += s.d.nstg;
  if (KDXR_RDREA1.on(5)) v += s.d.nc * s.d.nstg;
  if (KDXR_RDREA1.on(7)) v += s.d.nc * s.d.nstg;
  if (UU_KDXRC1.i(uurc1::SUBCOOL) != 0) v += 1;
  if (UU_KDXC12.on(uufw::FWON)) v += 2;
  return v;
}

// The work space the Newton systems need, in real words, rounded up to the next hundred. The
// factor REALV 49 scales it; one that is not given or not positive counts as 1, and a product
// beyond the integer range is held at its largest value.
Int required_words(const State& s, Int iprime, Int r) {
  const Int per = std::max<Int>(1, KDXR_RDREA3.i(4));
  const Int q = (iprime + (5 * iprime) / 8 + r / 2) / per;
  Real factor = s.rv(49);
  if (!(factor > 0.0) || !input::given(factor)) factor = 1.0;
  const Real scaled = std::trunc((9.0 * static_cast<Real>(iprime + r / 4 + q) + 90.0) * factor);
  constexpr Real kLargest = static_cast<Real>(std::numeric_limits<Int>::max() / 2);
  if (!(scaled < kLargest)) return std::numeric_limits<Int>::max();
  const Int words = static_cast<Int>(scaled);
  return (words / 100) * 100 + 100;
}

void check(State& s) {
  const Int need = required_words(s, s.isize + s.tvary, s.rsize);
  if (UU_STEXTR.on(stextr::EO)) return;
  const Real limit = s.rv(48);
  if (!(static_cast<Real>(need) > limit)) return;
  s.status() = kInconsistentInput;
  const std::string six(6, ' ');
  const std::string n8 = fmt::I(need, 8);  // asterisks when it does not fit
  const std::string how = DMS_GLOBAL.i(55) == 1 ? "  USING THE KOLDRAX.CONVERGENCE FORM." : "  USING THE PARAM SENTENCE.";
  message(name8("RXINIT"), 1, 2, UU_KDXRC1.i(uurc1::LEVEL),
          {"", six + "INSUFFICIENT WORK SPACE TO SOLVE THE PROBLEM:", six + "INCREASE \"MAX-SIZE\" TO" + n8 + how,
           six + "IF THIS WORK SPACE (IN REAL WORDS) IS TOO LARGE FOR THE MACHINE", six + "REDUCE THE PROBLEM SIZE."});
}

// Step 16: a configuration that differs from the one the block stored.
void changed_configuration(State& s) {
  Int* changed = s.a.changed;
  if (!changed) return;
  *changed = 0;
  if (s.a.fresh && on(*s.a.fresh)) return;
  bool differs = s.d.nstg != s.iv(345);
  const int counts[] = {4, 5, 6, 8, 10};
  for (int k = 0; k < 5; ++k) differs = differs || UU_RDREA2.i(counts[k]) != s.iv(419 + k);
  const Int entries = static_cast<Int>(s.id.size());
  differs = differs || entries != s.iv(424);
  // Lists the block never stored (no position yet) are a changed configuration, not a read.
  for (int w : {442, 443, 444})
    differs = differs || (entries > 0 && (s.iv(w) < 1 || s.iv(w) + entries - 1 > s.a.intv.size()));
  for (Int k = 1; !differs && k <= entries; ++k) {
    auto stored = [&](int w) { return s.a.intv(s.iv(w) + k - 1); };
    differs = s.first[k - 1] != stored(442) || s.last[k - 1] != stored(443) || s.id[k - 1] != stored(444);
  }
  if (differs) *changed = 1;
}

}  // namespace

void RXINIT(const RxinitArgs& a) {
  State s{a, {}, DMS_RGLOB.r(dmsw::RMISS), DMS_RGLOB.r(dmsw::FLOOR), DMS_GLOBAL.i(dmsw::IMISS), {}, {}, {}, {}};
  Dims& d = s.d;
  d.nc = TPSR_RD3X1.i(rd3x1::NC);
  d.nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  d.ndec = TPSR_RD3X1.i(rd3x1::NDEC);
  d.nsd = TPSR_RD3X1.i(rd3x1::NSTGD);
  d.n = TPSR_RD3X1.i(rd3x1::NENTRY);
  d.npa = TPSR_RDR3X1.i(rdr3x1::NPA);
  d.nin = TPSR_RDR3X1.i(rdr3x1::NFEED);
  d.nout = TPSR_RDR3X1.i(rdr3x1::NPROD);
  d.nctot = KDXR_RDNSLD.i(words::NCTOT);
  d.ialg = a.intv(intv::IALG);
  d.ratebased = VT_VTMODE.i(words::VTCALC) >= 2 && VT_VTMODE.i(words::VTACTV) == 1;
  d.threephase = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  d.extended = d.threephase || d.npa >= 1 || KDXR_RDLTDR.on(1) || d.ratebased;
  d.eo = UU_STEXTR.on(stextr::EO);

  prologue(s);
  classify(s);
  clear_nodes(s);
  collect_entries(s);
  const Int v = vector_length(s);
  s.sizing = !s.id.empty() || KDXR_RDREA1.on(words::LNEWTN) || d.eo || d.ratebased;
  if (s.sizing) base_sizes(s, terms(s));
  if (!s.id.empty()) {
    activity_basis(s);
    read_sets(s);
    pumparound_sets(s);
  }
  UU_RDREA2.i(17) = UU_RDREA2.i(10) + UU_RDREA2.i(16);
  if (Int* ones = s.ia(kOnes)) std::fill(ones, ones + UU_RDREA2.i(17), 1);
  salts_start_absent(s);
  if (!s.id.empty()) conversions(s), holdups(s);
  rate_based_holdups(s);
  move_top_holdup(s);
  if (s.sizing) {
    UU_RDREA2.i(2) = s.rsize;
    spec_terms(s);
    UU_KDXRC1.i(uurc1::VECLEN) = v + vector_additions(s);
    check(s);
    UU_RDREA2.i(1) = s.isize;
    UU_RDREA2.i(11) = s.rsize;
  }
  // Outside the sizing path the vector length stays as the set-up counted it: the same stage
  // count with the subcooled-reflux and free-water words the set-up adds.
  if (a.vlength) *a.vlength = UU_KDXRC1.i(uurc1::VECLEN);
  changed_configuration(s);
  SPLRST(s.split);
  if (!(UU_KDXC13.i(uufw::WATER) > 0 && d.threephase && !UU_KDXC12.on(uufw::FWON))) UU_KDXRC1.i(28) = 0;
  KDXR_RDREA3.i(3) = KDXR_RDREA3.i(7);
}

}  // namespace kdx
