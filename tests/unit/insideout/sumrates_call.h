// One call of the SUM-RATES driver on a hand-built column of the inside-loop fixtures, as the
// run driver makes it. The driver's own work words follow the inside-out driver's in the
// fixture's areas: the energy-balance liquid flows and the component flows in the real area, the
// equation, position and specification flags in the integer area after the settled flags and the
// local model's inversion flags.
#pragma once
#include <algorithm>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/uu/uu.h"
#include "src/insideout/insideout.h"
#include "src/records/records.h"

namespace kdx::iotest {

// method: the inside-loop method word (0 the quasi-Newton step, 4 SCHUBERT: the library solver).
template <class Column>
Int run_sumrates(Column& c, Int nmati, Int method) {
  const Int n = c.n_, nc = c.nc_, ni = UU_KDXRC1.i(uurc1::NUNK);
  Int next = UU_KDXRC1.i(uurc1::SCRATCH), inext = 1 + n + nc * n;
  auto put = [&](int word, Int len) {
    KDXR_WUDL03.i(word) = next;
    next += len;
  };
  put(9, n);
  put(15, nc * n);
  put(16, nc * n);
  UU_KDXRC1.i(uurc1::SCRATCH) = next;
  for (int w : {84, 85, 86, 87}) {
    KDXR_WUDL03.i(w) = inext;
    inext += std::max(n, ni);
  }
  UU_KDXRC2.i(uurc2::IALG) = 4;
  UU_KDXRC2.i(uurc2::IILM) = method;
  const size_t len = static_cast<size_t>(std::max(n, ni));
  std::vector<Real> lo(len), hi(len), x0(len), w1(len * (2 * len + 11)), w2(w1), w3(w1);
  Int nstg = n, ncc = nc, c4 = nmati, nvary = 0, nspec = 0, nqin = 0, lintv = 2500, lrealv = 2500;
  Int nin = nmati, nq = 0;
  Real missing = 0.0;
  Word* ip = DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1);
  Word* rp = DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1);
  UDL03Q(nstg, ncc, nmati, c4, nvary, nspec, nullptr, c.blockid_, c.opt_.data(), c.q.data(), c.wv.data(), c.wl.data(),
         c.vdraw_.data(), c.ldraw_.data(), c.p.data(), c.t.data(), c.l.data(), c.v.data(), c.nofeed_.data(),
         c.f.data(), c.hf.data(), c.rl.data(), c.rv.data(), c.s53_.data(), c.tref.data(), c.ids_.data(),
         c.ftot_.data(), c.mw_.data(), nullptr, c.x.data(), c.y.data(), nullptr, nullptr, c.feed_.data(), nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nqin, nullptr,
         nullptr, nullptr, nullptr, nullptr, &missing, nullptr, nullptr, nullptr, c.realv_.data(), lrealv, nullptr,
         nullptr, nullptr, nin, nq, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, lintv,
         c.intv_.data(), ip, rp, lo.data(), hi.data(), x0.data(), w1.data(), w2.data(), w3.data(), nullptr, nullptr,
         nullptr, nullptr, nullptr);
  return UU_KDXRC1.i(uurc1::STATUS);
}

}  // namespace kdx::iotest
