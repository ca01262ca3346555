// Column-segment sizing data: the column divided into at most ten segments, each with its stage
// of highest vapour load, its end flows and a transfer-unit sum for a key component, in blocks
// of 30 words of the size-results vector.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "core/format.h"
#include "src/shared/message.h"
#include "src/shared/vectors.h"
#include "src/driver/run.h"
#include "src/driver/segsiz.h"
#include "src/sizing/sizing.h"
#include "engine/llex/records.h"
#include "engine/pxdn/records.h"
#include "core/intv_words.h"
#include "src/records/records.h"
#include "src/shared/input_lists.h"
#include "src/records/words.h"

namespace kdx {

SegmentTable segment_table(Int nstg, Int given, const Int* list, Int top, Int bottom, Int lsizev) {
  SegmentTable t;
  const Int b = nstg - bottom;
  const bool top_stage = top == 1;
  auto one_segment = [&] {
    t.n = 1;
    t.s[0] = top + 1;
  };
  Int kept_given = 0;
  if (given <= 0) {
    one_segment();
  } else {
    std::vector<Int> v(list, list + std::min<Int>(given, 10));
    std::sort(v.begin(), v.end());
    t.n = static_cast<Int>(v.size());
    for (Int k = 0; k < t.n; ++k) t.s[k] = v[k];
    if (t.s[0] < 2 && top_stage) {
      if (t.n >= 2 && t.s[1] == 2) {
        for (Int k = 0; k + 1 < t.n; ++k) t.s[k] = t.s[k + 1];
        --t.n;
      } else {
        t.s[0] = 2;
      }
    }
    while (t.n > 0 && t.s[t.n - 1] > b) --t.n;
    if (t.n == 0) {
      one_segment();
    } else {
      kept_given = t.n;
      if (t.s[0] != top + 1) {
        for (Int k = std::min<Int>(t.n, 9); k >= 1; --k) t.s[k] = t.s[k - 1];
        t.s[0] = top + 1;
        if (t.n == 10) --kept_given;  // the last given number was pushed out
        t.n = std::min<Int>(t.n + 1, 10);
      }
    }
  }
  t.ignored = given > 0 ? given - kept_given : 0;
  // Each segment owns 30 words of the size-results vector: no more segments than it holds.
  const Int room = std::max<Int>(lsizev / 30, 0);
  if (t.n > room) t.n = room;
  t.s[t.n] = b + 1;
  return t;
}

Real transfer_unit_term(Real dx, Real dy, Real v, Real l) {
  if (!(dx > 0.0) || dy == 0.0 || !(l > 0.0)) return 0.0;
  Real lambda = dy * v / (dx * l);
  // No vapour (lambda 0) adds nothing; lambda of 1 is the limit of ln(x)/(x - 1).
  if (!(lambda > 0.0)) return 0.0;
  if (std::abs(lambda - 1.0) < 1e-12) return 1.0;
  return std::log(lambda) / (lambda - 1.0);
}

namespace {

struct Profiles {
  Int nc;
  const Real *t, *p, *l, *v, *x, *y;
};

}  // namespace

namespace {

// UDL3ZV with the run's profiles; a list the column does not hold reads as zeros.
void equipment_volumes(Run& r, Int b0) {
  const Int m = input::imiss(), nstg = r.intv(intv::NSTG);
  Int ncc = TPSR_RD3X1.i(rd3x1::NC);
  const Int k2 = std::max<Int>(LLEX_RDNBOP.i(1), 0);
  std::vector<Real> zeros(static_cast<size_t>((nstg + k2 + 4) * std::max<Int>(ncc, 1)), 0.0);
  std::vector<Int> no_records(static_cast<size_t>(6 * (nstg + k2 + 4)), 0);
  auto prof = [&](Int w) -> Real* {
    const Int pos = KDXR_RDINDX.i(w);
    return pos == m || pos < 1 ? zeros.data() : &r.realv(pos);
  };
  auto list = [&](Int w) -> Real* {
    Real* at = input::raddr(r.intv, r.realv, w);
    return at ? at : zeros.data();
  };
  const Int recpos = KDXR_RDINDX.i(rdindx::PROPREC);
  Int* pr = recpos == m || recpos < 1 ? no_records.data() : &r.intv(recpos);
  Int* ids = &r.intv(KDXR_RDINDX.i(rdindx::COMPS));
  bool cond = r.intv(761) == 1, reb = r.intv(762) == 1;
  Int n = nstg, used = b0, level = UU_KDXRC1.i(uurc1::LEVEL), key = UU_KDXRC1.i(uurc1::PLEVEL);
  Int nphase = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) ? 3 : r.intv(intv::IALG);
  Int fwm = r.blkctl(15) == 1 && r.intv(105) != m && r.intv(105) > 0 ? 1 : 0;
  UDL3ZV(prof(8), prof(9), prof(10), prof(17), prof(18), prof(11), prof(13), prof(14), prof(15), prof(16), prof(12),
         cond, reb, r.intv, r.realv, n, ncc, ids, r.sizev, used, pr, level, key, list(222), nphase, list(224),
         list(225), fwm, UU_KDXC13.data());
}

}  // namespace

void segment_sizing(Run& r) {
  DMS_PPENT();
  const Int m = input::imiss(), nstg = r.intv(intv::NSTG), nc = TPSR_RD3X1.i(rd3x1::NC);
  const Int top = r.intv(761) == m ? 0 : r.intv(761), bottom = r.intv(762) == m ? 0 : r.intv(762);
  auto prof = [&](Int w) -> Real* {
    Int pos = KDXR_RDINDX.i(w);
    return pos == m || pos < 1 ? nullptr : &r.realv(pos);
  };
  Real *t = prof(8), *p = prof(9), *l = prof(10), *v = prof(11), *x = prof(13), *y = prof(16);
  if (!t || !p || !l || !v || !x || !y || nstg < 1) {
    DMS_PPEXT();
    return;
  }
  // Step 2: the free-water composition swap.
  bool swap = r.realv(95) < input::rmiss() && (r.blkctl(15) == 1 || KDXR_RDREA1.on(words::LREACT));
  Real* x0 = prof(65);
  if (swap && x0) VSWAP(nc, reinterpret_cast<Word*>(x0), reinterpret_cast<Word*>(x));
  // Step 4: the segment table.
  Int given = r.intv(759) == m ? 0 : r.intv(759);
  const Int* list = given > 0 ? &r.intv(r.intv(760)) : nullptr;
  SegmentTable s = segment_table(nstg, given, list, top, bottom, r.sizev.size());
  if (s.ignored > 0)
    driver_message(3, 7120,
                   {"TOO MANY OR OUT-OF-RANGE STAGE NUMBERS FOR SIZE-DATA,",
                    "EXTRA DATA IGNORED =  " + fmt::I(s.ignored, 5)});
  UU_KDXC13.i(uufw::WATER) = r.intv(105);
  // Step 6: per segment, the stage of highest vapour load and the key-component transfer units.
  const Int* comps = &r.intv(KDXR_RDINDX.i(rdindx::COMPS));
  Int key = 0;
  if (r.intv(763) != m)
    for (Int i = 1; i <= nc; ++i)
      if (comps[i - 1] == r.intv(763)) key = i;
  const Int level = UU_KDXRC1.i(uurc1::PLEVEL);
  for (Int j = 1; j <= s.n; ++j) {
    Int f = std::max<Int>(1, std::min(nstg, s.s[j - 1]));
    Int e = std::max<Int>(1, std::min(nstg, s.s[j] - 1));
    Real best = 0.0, sum = 0.0;
    Int design = f;
    for (Int k = f; k <= e; ++k) {
      Real lk = l[k - 1], vk = v[k - 1];
      Real mw = PPUTL_AVEMW(&nc, comps, y + (k - 1) * nc);
      Real vol = 0.0, dv = 0.0;
      Int code = 1, st = 0;
      static const Int no_options[6] = {0, 0, 0, 0, 0, 0};
      const Int* opt =
          KDXR_RDINDX.i(rdindx::PROPREC) == m ? no_options : &r.intv(KDXR_RDINDX.i(rdindx::PROPREC) + 6 * (k - 1));
      PPMON_VOLV(&t[k - 1], &p[k - 1], y + (k - 1) * nc, &nc, comps, opt, &level, &code, &vol, &dv, &st);
      Real load = vk * std::sqrt(std::max(vol * mw, 0.0));
      if (load > best) {
        best = load;
        design = k;
      }
      if (key != 0) {
        Int a = k == f ? k : k - 1, b = k == f ? k + 1 : k;
        if (b > nstg) continue;  // a one-stage segment at the bottom has no pair
        Real dx = std::abs(x[(a - 1) * nc + key - 1] - x[(b - 1) * nc + key - 1]);
        Real dy = std::abs(y[(a - 1) * nc + key - 1] - y[(b - 1) * nc + key - 1]);
        sum += transfer_unit_term(dx, dy, vk, lk);
      }
    }
    // The distillation utility library's segment sizing and the user sizing routine, which fill
    // the rest of the block from the design stage and the transfer-unit sum, are not part of this
    // engine yet: the block holds its first word only.
    (void)design;
    (void)sum;
    r.sizev(30 * (j - 1) + 1) = 0.0;
  }
  // Step 7: the size vector at a high message level.
  if (UU_KDXRC1.i(uurc1::LEVEL) >= 5) {
    history("");
    history(kIndent + " SIZE VECTOR FOLLOWS : SIZE = " + fmt::I(r.sizev.size(), 4));
    history(kIndent + " ** COLUMN SEGMENTS **");
    std::string line = kIndent;
    for (Int k = 1; k <= 30 * s.n; ++k) {
      line += fmt::G(r.sizev(k), 12, 5);
      if (k % 5 == 0) {
        history(line);
        line = kIndent;
      }
    }
    if (line.size() > kIndent.size()) history(line);
  }
  // Step 8: the equipment's volumetric data after the segments' blocks.
  equipment_volumes(r, 30 * s.n);
  DMS_PPEXT();
  if (swap && x0) VSWAP(nc, reinterpret_cast<Word*>(x0), reinterpret_cast<Word*>(x));
}

}  // namespace kdx
