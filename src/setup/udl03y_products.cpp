// UDL03Y, product stretch: every outlet placed on its stage or node with its phase code, the
// flow specifications of side draws by phase and basis, products given as fractions of feeds,
// the outlet and pumparound heat streams in the stage maps, and the product specifications
// against the feed.
// Inputs: INTV 269-273 (outlet stages, phases, flows: intv::PRODUCT_STAGES, PRODUCT_PHASES,
// PRODUCT_FLOWS and the next two), 1003/1004/1008/1009 (stageless outlets),
// 1269-1272/1277 (fractions of feeds), 802/816/817 (pumparounds); the feed arrays (KDXR_RDWORK 4,
// 5, 91). Outputs: KDXR_RDWORK 26-29, 79, 80, 84, 93-96; KDXR_RDIBAS 5-8 arrays; KDXR_RDWRK2 35,
// 36, 49-52 arrays; KDXR_RDAZEO 1; rd3x2::FREST. Status: -3 (7660), -4 (7680) in word 7 of
// UU_KDXRC1. Kept state: none.
#include <algorithm>
#include <string>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/shared/store.h"
#include "engine/props/pputl.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/setup/steps.h"
#include "src/shared/message.h"
#include "engine/uu/words.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"

namespace kdx::setup {

namespace {

constexpr BlockMessages issue{"UDL03Y"};

// A per-stage or per-outlet array of the work areas; an empty view when not laid out.
IVec iarr(const Column& c, Int offset, Int n) { return offset >= 1 && n > 0 ? c.iarr(offset, n) : IVec(); }
// Callers test size() before they index, so an array that was not laid out is skipped instead of
// written.
RVec rarr(const Column& c, Int offset, Int n) { return offset >= 1 && n > 0 ? c.rarr(offset, n) : RVec(); }

// Entry k of the INTV (or REALV) list whose position INTV word w holds; missing when the list is
// not there.
Int ientry(const Column& c, int w, Int k) {
  // Only the end of the whole INTV is checked, not the end of this list, so k must stay within the
  // list's own count or a neighbouring list's entry comes back.
  const Int at = c.intv(w);
  return at >= 1 && at + k - 1 <= c.intv.size() ? c.intv(at + k - 1) : DMS_GLOBAL.i(dmsw::IMISS);
}
Real rentry(const Column& c, int w, Int k) {
  // The position comes from INTV but counts in REALV, so the bound is the size of REALV.
  const Int at = c.intv(w);
  return at >= 1 && at + k - 1 <= c.realv.size() ? c.realv(at + k - 1) : DMS_RGLOB.r(dmsw::RMISS);
}

// Running totals over all products, kept apart by basis because each is later compared with the
// feed in its own unit.
struct Sums {
  Real mole = 0, mass = 0, vol = 0;
  // Set when a non-vapour side draw has a positive mole or volume flow; it does not say that
  // solids are present. Step 5 combines it with the KDXR_RDCALS switch.
  bool solids = false;
};

// Step 4.1: a product given as fractions of feeds; its flow (0 when no entry names it).
Real fraction_of_feeds(const Column& c, Int k, Int j, bool vapour) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int im = DMS_GLOBAL.i(dmsw::IMISS), ne = c.intv(1277);
  if (!dms::position_given(ne, im)) return 0.0;
  const Int nctot = std::max(KDXR_RDNSLD.i(words::NCTOT), c.ncc);
  RVec flows = rarr(c, KDXR_RDWORK.i(rdwork::FEEDF), c.nfeed),
       z = rarr(c, KDXR_RDWORK.i(rdwork::ZFEED), nctot * c.nfeed);
  // Components are matched by their identity in this list, not by their position in the entry.
  const IVec list = c.intv.sub(KDXR_RDINDX.i(rdindx::COMPS), nctot);
  Real F = 0.0;
  for (Int e = 1; e <= ne; ++e) {
    if (ientry(c, 1269, e) != k) continue;
    const Real phi = rentry(c, 1270, e);
    if (!dms::below_marker(phi, miss)) continue;
    const Int nf = ientry(c, 1271, 2 * e - 1), fat = ientry(c, 1271, 2 * e);
    const Int ncn = ientry(c, 1272, 2 * e - 1), cat = ientry(c, 1272, 2 * e);
    Real B = 0.0;
    // Without a feed count the entry covers every feed, and m itself is the feed number.
    const Int count = !dms::position_given(nf, im) ? c.nfeed : nf;
    for (Int m = 1; m <= count; ++m) {
      // A list position outside INTV gives feed 0, which the range test below skips.
      const Int feed = !dms::position_given(nf, im) ? m : fat >= 1 && fat + m - 1 <= c.intv.size() ? c.intv(fat + m - 1) : 0;
      if (feed < 1 || feed > c.nfeed || flows.size() == 0) continue;
      if (!dms::position_given(ncn, im)) {
        B += flows(feed);
        continue;
      }
      // The fractions lie feed after feed, nctot to each: with nctot = 5, component 3 of feed 2 is
      // element 8.
      for (Int q = 1; q <= ncn; ++q) {
        const Int comp = cat >= 1 && cat + q - 1 <= c.intv.size() ? c.intv(cat + q - 1) : 0;
        for (Int i = 1; i <= nctot; ++i)
          if (list(i) == comp) B += flows(feed) * z((feed - 1) * nctot + i);
      }
    }
    F += B;
    RVec frac = rarr(c, KDXR_RDWRK2.i(vapour ? rdwrk2::VFRAC : rdwrk2::LFRAC), c.nstg),
         basis = rarr(c, KDXR_RDWRK2.i(vapour ? rdwrk2::VFRAC_BASIS : rdwrk2::LFRAC_BASIS), c.nstg);
    // Both the fraction and the flow it applies to are kept for stage j. For a single entry with
    // phi 0.3 on feeds totalling 100, frac is 0.3, basis is 100 and the function returns 30.
    if (frac.size() > 0) frac(j) = phi;
    if (basis.size() > 0) basis(j) = F;
    F *= phi;
  }
  return F;
}

// Step 3: an outlet drawn from no stage: its node and code.
void stageless(const Column& c, Int k, IVec node, IVec code) {
  // Nodes above p0 are the pumparounds, p0 + q for number q; p0 + npa + 1 is the node after the
  // last of them. A given s is used before q.
  const Int im = DMS_GLOBAL.i(dmsw::IMISS), n = c.nstg, p0 = TPSR_RD3X1.i(rd3x1::NSTGD),
            npa = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS);
  const Int s = ientry(c, 1003, k), q = ientry(c, 1008, k);
  const Int cin = ientry(c, 1004, k), own = ientry(c, 1009, k);
  Int nd = 0, cd = 0;
  if (dms::not_marker(s, im)) {
    if (cin < 4) {
      nd = std::min(s, n);
      cd = cin;
    } else {
      if (cin == 4 && own != 1)
        nd = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) && UU_KDXC17.i(kdxc17::BOTTOM) != 3 && UU_KDXC17.i(kdxc17::BOTTOM) != 6
                 ? n
                 : n - 1;
      else
        nd = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) ? p0 + npa + 1 : n;
      // Codes 4 and 5 both become 0, 6 becomes 1 and 7 becomes 2.
      cd = std::max<Int>(cin - 5, 0);
    }
  } else if (dms::not_marker(q, im)) {
    if (own == 1) {
      nd = p0 + q;
      cd = cin;
    } else {
      nd = ientry(c, 802, q);
      cd = c.intv(KDXR_RDINDX.i(47) + q - 1);
    }
  }
  node(k) = nd;
  // The added 10 tells these outlets from those on a stage, whose code is the plain phase. For
  // example, cin = 6 is stored as 11; with neither source given both node and code are 0.
  code(k) = dms::is_marker(s, im) && dms::is_marker(q, im) ? 0 : cd + 10;
}

// Steps 4.2-4.5: the flow specification of a product on stage j.
void on_stage(const Column& c, Int k, Int j, Sums& sums) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  // Phases 4 and up are variants of the phase four lower: 4 acts as 0, 5 as vapour (1) and 6 as 2.
  // The full ph is still needed below for the extra 10 in the flags.
  const Int n = c.nstg, ph = ientry(c, 270, k), p = ph >= 4 ? ph - 4 : ph;
  const Real m = rentry(c, 271, k), w = rentry(c, 272, k), v = rentry(c, 273, k);
  const bool gm = dms::below_marker(m, miss), gw = dms::below_marker(w, miss), gv = dms::below_marker(v, miss);
  const bool derived = !gm && !gw && !gv;
  // This runs before the end-stage test, so the fraction and its basis are recorded for an end
  // product too.
  const Real F = derived ? fraction_of_feeds(c, k, j, p == 1) : 0.0;
  const bool pathn = KDXR_RDREA1.on(words::LNEWTN) || UU_STEXTR.on(stextr::EO);
  // Vapour from stage 1 and liquid from stage n are the column's end products, whose rates belong
  // to the column specifications. They return before the totals are touched, so they are not
  // counted twice in step 8.
  if ((p == 1 && j == 1) || (p != 1 && j == n)) {
    if (!derived || F != 0.0)
      issue(3, 7640, {"DISTILLATE OR BOTTOMS FLOW RATE SPECIFIED IN PRODUCTS SENTENCE.",
                      "THIS MAY ONLY BE SPECIFIED IN A COL-SPECS SENTENCE.", "VALUE FROM SKW=PRODUCTS IGNORED."});
    return;
  }
  if (p == 1) {
    RVec val = rarr(c, KDXR_RDIBAS.i(8), n);
    if (val.size() > 0) val(j) = gw ? w : gv ? v : derived ? F : m;
    if (pathn) {
      IVec flag = iarr(c, KDXR_RDIBAS.i(6), n);
      // On this path 1 means mass and 2 volume; a mole flow leaves the flag as it was.
      if (flag.size() > 0) {
        if (gw) flag(j) = 1;
        else if (gv) flag(j) = 2;
        if (ph == 5) flag(j) += 10;
      }
    } else {
      IVec flag = iarr(c, KDXR_RDWRK2.i(rdwrk2::VDRAW_FLAG), n);
      // The numbering differs from the other path: 1 is mole, 2 mass and 3 volume.
      if (flag.size() > 0) flag(j) = gw ? 2 : gv ? 3 : 1;
    }
  } else {
    if ((gm && m > 0.0) || (gv && v > 0.0)) sums.solids = true;
    if (pathn) {
      // Indexed by p; the two leading zeros are fillers, since p = 0 takes its array from
      // KDXR_RDIBAS and p = 1 never gets here.
      const int fw[4] = {0, 0, rdwork::SD1_FLOW, rdwork::SD2_FLOW};
      RVec val = p == 0 ? rarr(c, KDXR_RDIBAS.i(7), n) : rarr(c, KDXR_RDWORK.i(fw[p]), n);
      IVec flag = p == 0 ? iarr(c, KDXR_RDIBAS.i(5), n)
                         : iarr(c, KDXR_RDWORK.i(p == 2 ? rdwork::SD1_BASIS : rdwork::SD2_BASIS), n);
      if (val.size() > 0) {
        val(j) = derived ? F : m;
        if (gw) {
          val(j) = w;
          if (flag.size() > 0) flag(j) = 1;
        } else if (gv) {
          val(j) = v;
          if (flag.size() > 0) flag(j) = 2;
        }
      }
      // The 10 must be added after the basis has been stored, or that assignment would wipe it
      // out: a mass flow with phase 4 goes from 1 to 11. KDXR_RDAZEO keeps the lowest stage with
      // such a draw.
      if (ph == 4) {
        IVec l = iarr(c, KDXR_RDIBAS.i(5), n), l2 = iarr(c, KDXR_RDWORK.i(rdwork::SD2_BASIS), n);
        if (l.size() > 0) l(j) += 10;
        if (l2.size() > 0) l2(j) += 10;
        KDXR_RDAZEO.i(1) = std::min(KDXR_RDAZEO.i(1), j);
      }
      if (ph == 6) {
        IVec l1 = iarr(c, KDXR_RDWORK.i(rdwork::SD1_BASIS), n);
        if (l1.size() > 0) l1(j) += 10;
      }
    } else {
      RVec val = rarr(c, KDXR_RDIBAS.i(7), n);
      IVec flag = iarr(c, KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG), n);
      if (val.size() > 0) val(j) = gw ? w : gv ? v : derived ? F : m;
      if (flag.size() > 0) flag(j) = gw ? 2 : gv ? 3 : 1;
    }
  }
  // Each product adds to exactly one total; a flow derived from feed fractions counts as moles.
  if (derived) sums.mole += F;
  else if (gm) sums.mole += m;
  else if (gw) sums.mass += w;
  else if (gv) sums.vol += v;
}

}  // namespace

// Places each outlet first, because the checks and the final comparison need the totals on_stage
// gathers. A failed solids check returns before the heat streams are mapped. p.b and p.d report
// heat outlets on the first and last stage.
void three_phase_products(const Column& c, ThreeProducts& p) {
  const Int n = c.nstg, im = DMS_GLOBAL.i(dmsw::IMISS);
  IVec lflag = iarr(c, KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG), n);
  // on_stage returns early for liquid on stage n, so this mole-basis flag survives the product
  // loop.
  if (lflag.size() > 0) lflag(n) = 1;
  Sums sums;
  IVec node = iarr(c, KDXR_RDWORK.i(rdwork::PROD_STAGE), c.nprod),
       code = iarr(c, KDXR_RDWORK.i(rdwork::PROD_KIND), c.nprod);
  IVec ids = iarr(c, KDXR_RDWORK.i(rdwork::PROD_IDS), 2 * c.nprod);
  // Step 2.
  for (Int k = 1; k <= c.nprod; ++k) {
    Int handle = c.outlets ? c.outlets[k - 1] : 0;
    const Int loc = handle != 0 ? SHS_LOCATS(&handle) : 0;
    if (loc > 0 && ids.size() > 0) {
      // The last two words of the stream's block are copied to the pair of slots for product k: a
      // block at 100 of length 20 gives words 118 and 119.
      const Int len = DMS_LENTHR(&handle);
      ids(2 * k - 1) = plex(loc + len - 2).i;
      ids(2 * k) = plex(loc + len - 1).i;
    }
    // Cleared first, so a product whose stage number is out of range is left at node 0.
    if (node.size() > 0) node(k) = 0;
    const Int j = ientry(c, 269, k);
    if (dms::is_marker(j, im)) {
      if (node.size() > 0 && code.size() > 0) stageless(c, k, node, code);
      continue;
    }
    if (j < 1 || j > n) continue;
    if (node.size() > 0) node(k) = j;
    const Int ph = ientry(c, 270, k);
    if (code.size() > 0) code(k) = ph <= 3 ? ph : ph - 4;
    on_stage(c, k, j, sums);
  }
  // Step 5.
  if (sums.solids && KDXR_RDCALS.on(3)) {
    UU_KDXRC1.i(uurc1::STATUS) = kInconsistentInput;
    issue(1, 7660, {"LIQUID PRODUCT FLOW SPECS MUST BE IN MASS BASIS", "WHEN NONCONVENTIONAL SOLIDS ARE PRESENT."});
    return;
  }
  // Step 6: outlet heat streams.
  const bool eo_eval = UU_STEXTR.on(stextr::EO);
  const Int nqout = KDXR_RDQSTM.i(words::NQOUT);
  // Room is left after the column's own heat outlets for those of the pumparounds, filled in step
  // 7.
  IVec qout = iarr(c, KDXR_RDWORK.i(rdwork::QOUT_STAGE), nqout + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS));
  IVec f95 = iarr(c, KDXR_RDWORK.i(rdwork::HEAT_BAL), TPSR_RD3X1.i(rd3x1::NENTRY)),
       f96 = iarr(c, KDXR_RDWORK.i(rdwork::DUTY_GIVEN), TPSR_RD3X1.i(rd3x1::NENTRY));
  for (Int j = 1; j <= nqout; ++j) {
    // Heat outlets follow the products in the same stage list, hence the shift by nprod.
    const Int s = ientry(c, 269, c.nprod + j);
    if (qout.size() > 0) qout(j) = s;
    if (dms::is_marker(s, im)) continue;
    if (s == 1) {
      p.b = true;
      // With one stage, the top is also the bottom.
      if (n == 1) p.d = true;
    } else if (s == n) {
      p.d = true;
    } else if (eo_eval && f95.size() >= s && f96.size() >= s) {
      f95(s) = -1;
      f96(s) = -1;
    }
  }
  // Step 7: pumparound heat streams.
  const Int p0 = TPSR_RD3X1.i(rd3x1::NSTGD);
  IVec qin = iarr(c, KDXR_RDWORK.i(rdwork::QIN_STAGE), KDXR_RDQSTM.i(words::NQIN));
  for (Int q = 1; q <= TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS); ++q) {
    const Int r = ientry(c, 816, q), t = ientry(c, 817, q);
    // Inlet numbers count the feeds first and outlet numbers the products: with 3 feeds, r = 5 is
    // heat inlet 2.
    if (dms::not_marker(r, im) && r - c.nfeed >= 1 && r - c.nfeed <= qin.size()) qin(r - c.nfeed) = p0 + q;
    if (dms::not_marker(t, im) && t - c.nprod >= 1 && t - c.nprod <= qout.size()) qout(t - c.nprod) = p0 + q;
    if (eo_eval && (dms::not_marker(r, im) || dms::not_marker(t, im)) && f95.size() >= p0 + q) f95(p0 + q) = -1;
  }
  // Step 8: the product specifications against the feed.
  KDXR_RD3X2.r(20) = KDXR_RD3X2.r(15) - KDXR_RD3X2.r(18);
  const Int kind = TPSR_RD3X1.i(16);
  // For kinds 3 and 4 the first column specification is a duty, so word 21 holds no flow to add.
  // With D:F or B:F, word 21 stays 0 until three_phase_ratios has filled it, so that has to run
  // earlier for the rate to count.
  if (kind != 3 && kind != 4) {
    const Int b = TPSR_RD3X1.i(18);
    (b == 1 ? sums.mole : b == 2 ? sums.mass : sums.vol) += KDXR_RD3X2.r(21);
  }
  const Real eps = DMS_RGLOB.r(dmsw::FLOOR);
  const Int nctot = std::max(KDXR_RDNSLD.i(words::NCTOT), c.ncc);
  Int nct = nctot;
  const Int* list = &c.intv(KDXR_RDINDX.i(rdindx::COMPS));
  const Real* tot = c.rarr(KDXR_RDWORK.i(rdwork::FCOMP), nctot).data();
  // The two property results serve directly as the feed's mass and volume totals, so tot has to
  // hold component flows, not fractions. Each basis is tested alone: 60 of 100 moles together with
  // 60 percent of the feed mass passes.
  const bool over = sums.mole > KDXR_RD3X2.r(15) ||
                    (sums.mass > eps && sums.mass > PPUTL_AVEMW(&nct, list, tot)) ||
                    (sums.vol > eps && sums.vol > PPUTL_AVEVL(&nct, list, tot));
  if (over && !UU_STEXTR.on(1)) {
    UU_KDXRC1.i(uurc1::STATUS) = kInconsistentSetup;
    issue(1, 7680, {"SUM OF PRODUCT FLOW SPECIFICATIONS EXCEEDS FEED FLOW; ",
                    "PLEASE CHECK \"COL-SPECS\" AND \"PRODUCTS\" SPECIFICATIONS."});
  }
}

}  // namespace kdx::setup
