// Where a column block keeps the variables of its connections and utilities, for the
// equation-oriented framework: the span of an inlet's or outlet's stream variables in the block's
// variable vector, the two positions of a utility's duty and temperature entries, and a
// utility's duty with its inlet and outlet temperatures from the block's results.
//
// In:     the block record (stream counts at L + 16, 18, 21, 22; INTV at L + word L + 13), the
//         formulation flag, INTV and REALV as the framework passes them.
// Out:    the output arguments only.
// Status: none of their own; KDXRUTL_UTL_DUTITO hands the framework's status (argument 18) to
//         the end-of-block message.
// Kept:   none.
#include <limits>

#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/store.h"
#include "engine/utl/utl.h"
#include "src/koldrax.h"
#include "core/intv_words.h"

namespace kdx {
namespace {

constexpr Int kUnknown = std::numeric_limits<Int>::max() / 2;  // the framework passes no lengths

struct Streams {
  Int nv = 0, nmi = 0, nqi = 0, nmo = 0, nqo = 0;
};

// Stream counts and variables per material stream; false for a block the store does not know.
bool streams(const Int* blkptr, Streams& s) {
  Int l = 0, b = 0, c = 0;
  DMS_LOCATM(blkptr, &l, &b, &c);
  if (l <= 0) return false;
  Int form = 0;
  KDXRUTL_INQ_IFORM(blkptr, &form);
  const Int m = plex(l + 13).i;
  s.nv = plex(l + m + 103 - 1).i + (form != 0 ? 5 : 3);
  s.nqi = plex(l + 21).i;
  s.nmi = plex(l + 16).i - s.nqi;
  s.nqo = plex(l + 22).i;
  s.nmo = plex(l + 18).i - s.nqo;
  return true;
}

// Entry i of the list whose position INTV word w holds.
Int entry(IVec intv, int w, Int i) { return intv(intv(w) + i - 1); }

// Entry i of a stage list with count word `count` holding stage s; 0 when none.
Int find_stage(IVec intv, int list, int count, Int s) {
  for (Int i = 1; i <= intv(count); ++i)
    if (entry(intv, list, i) == s) return i;
  return 0;
}

// The pumparound whose identifier is id: its entry j in the list at word 396 and its number.
bool find_pumparound(IVec intv, const Word* id, Int& j, Int& p) {
  for (j = 1; j <= intv(404); ++j) {
    p = entry(intv, 396, j);
    if (entry(intv, 981, 2 * p - 1) == id[0].i && entry(intv, 981, 2 * p) == id[1].i) return true;
  }
  return false;
}

}  // namespace
}  // namespace kdx

KDX_API void KDXRUTL_SIN_VLOC(const kdx::Int* blkptr, const kdx::Int* n, kdx::Int* first, kdx::Int* last) {
  *first = *last = 0;
  kdx::Streams s;
  if (*blkptr == 0 || !kdx::streams(blkptr, s) || *n < 1 || *n > s.nmi + s.nqi) return;
  if (*n <= s.nmi) {
    *first = (*n - 1) * s.nv + 1;
    *last = *n * s.nv;
  } else {
    *first = *last = s.nmi * s.nv + (*n - s.nmi);
  }
}

KDX_API void KDXRUTL_SOUT_VLOC(const kdx::Int* blkptr, const kdx::Int* n, kdx::Int* first, kdx::Int* last) {
  *first = *last = 0;
  kdx::Streams s;
  if (*blkptr == 0 || !kdx::streams(blkptr, s) || *n < 1 || *n > s.nmo + s.nqo) return;
  const kdx::Int inlets = s.nmi * s.nv + s.nqi;
  if (*n <= s.nmo) {
    *first = inlets + (*n - 1) * s.nv + 1;
    *last = *first + s.nv - 1;
  } else {
    *first = *last = inlets + s.nmo * s.nv + (*n - s.nmo);
  }
}

KDX_API void KDXRUTL_UTL_OFFSETS(const kdx::Int* kind, const kdx::Int* stage, const kdx::Word* paid,
                                 const kdx::Word* /*a4*/, kdx::Int* first, kdx::Int* second, const kdx::Int* selector,
                                 const kdx::Word* /*a8*/, kdx::Int* intv_p) {
  const kdx::IVec intv(intv_p, kdx::kUnknown);
  const bool alt = *selector == 6;
  // Kinds with a stage list: the list, its count, the positions of the two answers.
  auto by_stage = [&](int list, int count, int w1, int w1alt, int w2) {
    if (intv(count) < 1) return;
    const kdx::Int i = kdx::find_stage(intv, list, count, *stage);
    if (i == 0) return;
    *first = kdx::entry(intv, alt ? w1alt : w1, i);
    *second = kdx::entry(intv, w2, i);
  };
  switch (*kind) {
    case 1:
      by_stage(201, 210, 203, 204, 205);
      break;
    case 2: {
      kdx::Int j = 0, p = 0;
      if (intv(404) >= 1 && kdx::find_pumparound(intv, paid, j, p)) {
        *first = kdx::entry(intv, alt ? 399 : 398, j);
        *second = kdx::entry(intv, 400, j);
      }
      break;
    }
    case 4:
      *first = alt ? 223 : 222;
      *second = 224;
      break;
    case 5:
      *first = alt ? 226 : 225;
      *second = 227;
      break;
    case 6:
      by_stage(85, 102, 87, 88, 89);
      break;
    default:
      break;
  }
}

KDX_API void KDXRUTL_UTL_DUTITO(const kdx::Word* /*a1*/, const kdx::Int* kind, const kdx::Int* stage,
                                const kdx::Word* paid, const kdx::Word* /*a5*/, const kdx::Word* a6, kdx::Int* intv_p,
                                const kdx::Word* a8, kdx::Real* realv_p, kdx::Real* duty, kdx::Real* tin,
                                kdx::Real* tout, const kdx::Word* /*a13*/, const kdx::Word* /*a14*/,
                                const kdx::Word* /*a15*/, const kdx::Word* /*a16*/, kdx::Int* a17, kdx::Int* status) {
  const kdx::IVec intv(intv_p, kdx::kUnknown);
  const kdx::RVec realv(realv_p, kdx::kUnknown);
  const kdx::Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  *tin = *tout = miss;
  auto t = [&](kdx::Int s) { return realv(intv(kdx::intv::T_PROFILE) + s - 1); };
  switch (*kind) {
    case 1:
      if (const kdx::Int i = kdx::find_stage(intv, 988, 1001, *stage); i != 0) {
        *duty = realv(intv(989) + i - 1);
        *tin = *tout = t(*stage);
      }
      break;
    case 2: {
      kdx::Int j = 0, p = 0;
      if (intv(404) >= 1 && kdx::find_pumparound(intv, paid, j, p)) {
        *duty = realv(intv(1037) + p - 1);
        *tin = t(kdx::entry(intv, 802, p));
        *tout = realv(intv(1038) + p - 1);
      }
      break;
    }
    case 4:
      *duty = realv(88) + (kdx::dms::below_marker(realv(95), miss) ? realv(95) : 0.0);
      *tin = t(2);
      *tout = t(1);
      break;
    case 5:
      *duty = realv(89);
      *tin = t(intv(kdx::intv::NSTG) - 1);
      *tout = t(intv(kdx::intv::NSTG));
      break;
    case 6:
      if (kdx::find_stage(intv, 85, 102, *stage) != 0) {
        *tin = t(*stage);
        kdx::Int s = *stage;
        kdx::Real dt = miss;
        UTL_KDXR_GETQTANDDS(a6, intv_p, a8, realv_p, &s, duty, tout, &dt);
        if (kdx::dms::marker_or_above(*tout, miss)) *tout = kdx::dms::below_marker(dt, miss) ? *tin - dt : *tin;
      }
      break;
    default:
      break;
  }
  // The framework's status gets its end-of-block message.
  kdx::Int own = 0, zero = 0;
  KDXR_EUDL03(status, &own, a17, &zero);
}
