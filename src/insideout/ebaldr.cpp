// EBALDR: the energy balance of the Newton drivers.
// Inputs: the stage arrays of the energy balance (34 arguments), the data store (integer and
// real views) through which the driver work records locate the simple-model and bound arrays.
// Outputs: those of EMBAL (duties, products, temperatures, flows, draw ratios, the floor and
// bound flags); with solids, the flow of each solid component on each stage. A column with solids
// runs the balance on its fluid components alone: the feed totals and the product specifications
// that carry solids are reduced for the call and put back afterwards. Status: none. Kept state:
// none.
#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/props/pputl.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/insideout/insideout.h"
#include "src/insideout/simple.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/weights.h"

namespace kdx {
namespace {

// A real array of the data store at the position held in a work-record word (empty when unset).
RVec at(Word* ds, Int pos, Int n) {
  if (ds == nullptr || pos < 1 || n < 1) return RVec();
  return RVec(&ds[DMS_WORK.i(dmsw::RAREA) + pos - 2].r, n);
}

// The specifications the solids are taken out of, with their saved values.
struct Saved {
  Real rc3 = 0, rc4 = 0, rc5 = 0, d = 0, b = 0, l1 = 0;
  bool dset = false, bset = false, lset = false;
};

// The compact component feeds (rows of nctot words, one column per fed stage in stage order) as
// an nc x ns matrix by stage, zero on the stages without feed.
RMat feeds_by_stage(const Real* compact, Int nctot, Int nc, Int nfcol, IVec nofeed, RVec space) {
  RMat out(space.data(), nc, nofeed.size());
  Int k = 0;
  for (Int j = 1; j <= nofeed.size(); ++j) {
    const bool fed = (nofeed(j) & 1) == 0 && k < nfcol;
    if (fed) ++k;
    for (Int i = 1; i <= nc; ++i) out(i, j) = fed ? compact[(k - 1) * nctot + (i - 1)] : 0.0;
  }
  return out;
}

}  // namespace

void EBALDR(Int* ids, Real* f, Real* feed, Real* ftot, Int* nofeed, Real* hf, Real* q, Real* wl, Real* wv, Int* ldraw,
            Int* vdraw, Real* tstar, Real* x, Real* y, Real* scomp, Real* t, Real* tv, Real* stage_work, Real* l,
            Real* v, Real* ssflow, Real* sflow, Real* rl, Real* rv, Real* tu, Real* cu, Real* ua, Int* ncsub, Word*,
            Int* iwork, Real* rwork, Int& floorflag, Int& bound, Int& stepb) {
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), ns = TPSR_RD3X1.i(rd3x1::NSTG), nfcol = KDXR_KDXC32.i(4);
  const Int nsol = KDXR_RDNSLD.i(words::NSOLID), nsub = KDXR_RDNSLD.i(words::NGROUP),
            nsub1 = KDXR_RDNSLD.i(words::NGROUPD);
  Word* ds = reinterpret_cast<Word*>(rwork);
  auto r = [](Real* p, Int n) { return (p != nullptr && n > 0) ? RVec(p, n) : RVec(); };
  const RVec L = r(l, ns), V = r(v, ns), RL = r(rl, ns);
  Saved sv;

  if (nsol > 0 && ssflow != nullptr && nsub1 >= 1) {
    // 1. Flow of every solid component on every stage, substream by substream.
    const RMat ss(ssflow, nsub1, ns);
    if (sflow != nullptr && scomp != nullptr)
      for (Int j = 1; j <= ns; ++j) {
        Int k = 0;
        for (Int g = 1; g <= nsub && ncsub != nullptr; ++g)
          for (Int e = 1; e <= ncsub[g - 1] && k < nsol; ++e, ++k)
            sflow[(j - 1) * nsol + k] = scomp[(j - 1) * nsol + k] * ss(g, j);
      }
    // 2. Feed totals of the fluid components.
    sv.rc3 = KDXR_KDXRC5.r(kdxrc5::FH), sv.rc4 = KDXR_KDXRC5.r(kdxrc5::FTOT), sv.rc5 = KDXR_KDXRC5.r(kdxrc5::HTOT);
    Real fluid = 0.0;
    for (Int i = 0; i < nc; ++i) fluid += ftot[i];
    KDXR_KDXRC5.r(kdxrc5::FH) += fluid - KDXR_KDXRC5.r(kdxrc5::FTOT);
    KDXR_KDXRC5.r(kdxrc5::FTOT) = fluid;
    // 3. Specifications that carry solids.
    const Real s1 = ss(nsub1, 1), sn = ss(nsub1, ns);
    const Int pair = UU_KDXRC1.i(uurc1::PAIR), phase = KDXR_RDREA6.i(rdrea6::KTOP);
    const bool guard = (KDXR_KDXRC8.i(kdxrc8::NEWCOL) & 1) != 0 && UU_KDXRC1.i(uurc1::OUTER) < 0;
    if (pair <= 6 && phase != 1) {
      sv.dset = true, sv.d = KDXR_KDXRC4.r(kdxrc4::D);
      Real& d = KDXR_KDXRC4(kdxrc4::D).r;
      if (s1 > 0.0 && !guard) d = std::max(1.0e-5, d - s1 * (RL(1) - 1.0));
      // A reflux ratio of zero draws no liquid distillate: stage 1's liquid stays as it is.
      const Real draw = RL(1) - 1.0;
      if (phase == 0) {
        if (draw > DMS_RGLOB.r(dmsw::FLOOR)) L(1) = d / draw;
      } else if (phase == 2) {
        const Int basis = KDXR_RDIBAS.i(1);
        Real j = KDXR_KDXRC4.r(kdxrc4::RDV) * d;
        if (basis != 0) {
          Int n = nc;
          const Real rr = basis == 1 ? KDXR_RDRBAS.r(9) : KDXR_RDRBAS.r(10);
          const Real wliq = basis == 1 ? PPUTL_AVEMW(&n, ids, x) : PPUTL_AVEVL(&n, ids, x);
          const Real wvap = basis == 1 ? PPUTL_AVEMW(&n, ids, y) : PPUTL_AVEVL(&n, ids, y);
          j = d * rr * wliq / (rr * wliq + (1.0 - rr) * wvap);
        }
        V(1) = j;
        if (draw > DMS_RGLOB.r(dmsw::FLOOR)) L(1) = (d - j) / draw;
      }
    }
    if (pair >= 7 && pair <= 12) {
      sv.bset = true, sv.b = KDXR_KDXRC4.r(kdxrc4::B);
      if (sn > 0.0) {
        KDXR_KDXRC4.r(kdxrc4::B) = std::max(1.0e-5, KDXR_KDXRC4.r(kdxrc4::B) - sn);
        L(ns) = KDXR_KDXRC4.r(kdxrc4::B);
      }
    }
    if (pair == 2 || pair == 8 || pair == 13 || pair == 18) {
      sv.lset = true, sv.l1 = KDXR_KDXRC4.r(kdxrc4::L1);
      if (s1 > 0.0 && !guard) {
        const Int basis = KDXR_RDIBAS.i(3);
        Real s = s1;
        if (basis != 0 && sflow != nullptr)
          s = basis == 1 ? RDMWSM(nsol, ids + nc, sflow) : RDVLSM(nsol, ids + nc, sflow);
        KDXR_KDXRC4.r(kdxrc4::L1) = std::max(1.0e-5, KDXR_KDXRC4.r(kdxrc4::L1) - s);
        L(1) = KDXR_KDXRC4.r(kdxrc4::L1);
      }
    }
  }

  // 4. The energy balance, on the arrays the driver work records locate.
  const Int ncool = std::max<Int>(ns, 1);
  const Int upos = KDXR_RDCOOL.i(1);
  // A column without utilities has none on any stage.
  insideout::Scratch scr(ds);
  IVec uidx;
  if (iwork != nullptr && upos >= 1) {
    uidx = IVec(&iwork[DMS_WORK.i(dmsw::IAREA) + upos - 2], ns);
  } else {
    uidx = IVec(reinterpret_cast<Int*>(scr.take_words(ns)), ns);
    for (Int j = 1; j <= ns; ++j) uidx(j) = 0;
  }
  auto w = [&](int word) { return at(ds, KDXR_WUDL03.i(word), ns); };
  // The energy balance's Newton path reads the component feeds by stage, the inside-out path by
  // fed stage; the set-up keeps them compact (one column per fed stage), so the Newton path gets
  // them spread over the stages (without room for that, the flows stay as they are).
  const bool newton = KDXR_RDREA1.on(words::LNEWTN), room = !newton || scr.fits(nc * ns);
  RMat fmat(feed, nc, std::max<Int>(nfcol, 1));
  if (newton && room)
    fmat = feeds_by_stage(feed, std::max<Int>(KDXR_RDNSLD.i(words::NCTOT), nc), nc, nfcol, IVec(nofeed, ns),
                          scr.take(nc * ns));
  if (room)
    EMBAL(ns, nc, newton ? ns : nfcol, IVec(ids, nc + nsol), r(f, ns), fmat, IVec(nofeed, ns), r(ftot, nc), r(hf, ns),
          r(q, ns), r(wl, ns), r(wv, ns), IVec(ldraw, ns), IVec(vdraw, ns), w(wudl03::KB), w(wudl03::A), w(wudl03::B),
          w(93), w(91), w(92), r(tstar, ns), w(wudl03::HLA), w(wudl03::HLB), w(wudl03::HVA), w(wudl03::HVB),
          at(ds, KDXR_RDWORK.i(rdwork::WDEP), nc), RMat(x, nc, ns), RMat(y, nc, ns), r(t, ns), r(tv, ns),
          r(stage_work, ns), L, V, RL, r(rv, ns), w(wudl03::S3), w(wudl03::LNS), w(wudl03::SREL), w(wudl03::LNSREL),
          floorflag, bound, w(wudl03::LLOW), w(wudl03::VLOW), w(wudl03::LMIN), w(wudl03::VMIN), w(wudl03::LMAX), uidx,
          r(tu, ncool), r(cu, ncool), r(ua, ncool), at(ds, KDXR_RDCOOL.i(3), ncool), stepb, ds);

  // 5. Totals and specifications back.
  if (nsol > 0 && ssflow != nullptr && nsub1 >= 1) {
    KDXR_KDXRC5.r(kdxrc5::FH) = sv.rc3, KDXR_KDXRC5.r(kdxrc5::FTOT) = sv.rc4, KDXR_KDXRC5.r(kdxrc5::HTOT) = sv.rc5;
    if (sv.dset) KDXR_KDXRC4.r(kdxrc4::D) = sv.d;
    if (sv.bset) KDXR_KDXRC4.r(kdxrc4::B) = sv.b;
    if (sv.lset) KDXR_KDXRC4.r(kdxrc4::L1) = sv.l1;
  }
}

}  // namespace kdx
