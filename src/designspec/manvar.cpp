// MANVAR: manipulated variables of the STANDARD/NONIDEAL path. The initialisation call gives
// every variable its start value (the previous solution's where one matches and lies inside the
// bounds, else the column's current setting); the update call writes the active variables into
// the column quantities they stand for, converts basis values to moles, re-initialises the flow
// and duty profile for the changed quantity (REINIT) and refreshes the component split after a
// flow change.
// In:  the 57 contract arguments; kdxrc8::NEWCOL and KDXR_KDXRC8 word 8; KDXR_KDXRC4, KDXR_RDRBAS, KDXR_RDIBAS;
//      kdxrc5::FTOT and KDXR_KDXRC5 word 9 (feed totals); UU_KDXC16 (thermosyphon settings).
// Out: the column quantities of the table below, VRVALU/VRSAVE/VRPREV/VRPRV2 (initialisation),
//      KDXR_RDREIN word 1 (initialisation call).
// Status: none of its own; REINIT reports a mass-balance failure.
// A ratio variable whose previous ratio is zero leaves the flow it governs as it stands (it
// cannot be scaled from zero) and stores the new ratio.
// Kept state: none.
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/uu/uu.h"
#include "src/designspec/designspec.h"
#include "src/shared/cstflg.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/shared/weights.h"
#include "engine/uu/words.h"

namespace kdx {

namespace {

// Column specification words of KDXR_KDXRC4.
namespace C4 {
// The same numbers serve read, apply and convert, so a start value is taken from the word that a
// later update writes.
constexpr int RDV = 1, RR = 2, BR = 3, L1 = 4, VN = 5, D = 6, B = 7, Q1 = 8, QN = 9, T1 = 10, DF = 11, BF = 12;
}

// Keeps flow over ratio constant: a flow of 40 whose ratio goes from 0.4 to 0.5 becomes 50.
// Callers must pass the old ratio, so they store the new one only after this call.
Real scaled(Real flow, Real now, Real before) { return before != 0.0 ? flow * now / before : flow; }

// A view of the caller's arrays for one MANVAR call: it owns nothing, and its const methods still
// write through the pointers and into the global records. MANVAR fills it by position, so the
// member order must match that initialiser list.
struct Column {
  Int nvary, nstg, ncomp, nmati;
  const Int* idx;
  Real *u, *w, *l, *v, *fstg, *hfstg, *qstg, *a15, *a16, *tstg, *fctot, *qhstr;
  const Int *lstage, *vstage;
  const Real *vfrac, *fweight, *hl, *hv, *xf, *yf;
  const Word* nofeed;
  Real *fcstg, *feedf, *ubas, *wbas;
  const Real *x, *y, *qloss;
  Real *uratio, *wratio;
  const Int* vrphas;
  Real* feedg;
  const Int& a7;

  // Turns an unusable stage number into 0, which callers test before indexing. With 10 stages, 10
  // stays 10 while 0 and 11 both give 0.
  Int stage(Int j) const { return j >= 1 && j <= nstg ? j : 0; }

  // Selector s of the basis conversion, with the stage k for the side draws.
  void convert(Int s, Int k, Int code) const {
    // As apply uses it, selector 1 serves RDV, 2 D, 3 B, 4 L1, 5 VN, 6 RR, 7 BR, 8 the u draw and
    // 9 the w draw. The basis word must be stored before the call, since the conversion reads it
    // from the records.
    auto& c4 = KDXR_KDXRC4;
    auto& rb = KDXR_RDRBAS;
    auto& ib = KDXR_RDIBAS;
    // With k = 0 there is no side draw, so zeros stand in and the arrays are never indexed at -1.
    Real r8 = k >= 1 ? u[k - 1] : 0.0, r9 = k >= 1 ? w[k - 1] : 0.0;
    const Real v8 = k >= 1 ? ubas[k - 1] : 0.0, v9 = k >= 1 ? wbas[k - 1] : 0.0;
    RDBRAT(ncomp, nstg, ib.i(1), ib.i(2), c4.r(C4::D), rb.r(1), rb.r(2), c4.r(C4::B), rb.r(3), rb.r(4),
           c4.r(C4::RDV), idx, x, y, ib.i(3), c4.r(C4::L1), rb.r(5), rb.r(6), ib.i(4), c4.r(C4::VN), rb.r(7),
           rb.r(8), code, r8, v8, code, r9, v9, ib.i(9), ib.i(10), ib.i(11), rb.r(9), rb.r(10), c4.r(C4::RR),
           rb.r(11), rb.r(12), c4.r(C4::BR), rb.r(13), rb.r(14), k, s);
    // Both draws go back whichever selector ran. They were loaded from the same stage, so one that
    // the conversion leaves alone keeps its value.
    if (k >= 1) {
      u[k - 1] = r8;
      w[k - 1] = r9;
    }
  }
  void reinit(Int code) const {
    // The code tells what was changed: 1 a stage duty, 2 a side draw, 3 an end flow or ratio, 4
    // RDV, 5 or 6 a feed. The new value must already be in place when this is called.
    REINIT(nstg, a7, u, w, l, v, fstg, hfstg, qstg, *a15, *a16, code);
  }
  // A value under the floor becomes exactly zero; it is not raised to the floor.
  Real floor_flow(Real val) const { return val < DMS_RGLOB.r(dmsw::FLOOR) ? 0.0 : val; }

  // Heat-stream number of a variable.
  Int heat(Int hpos) const { return hpos - nmati; }

  // The column's current value of the quantity of type t (the start-value column).
  bool read(Int t, Int j, Int hpos, Int phas, Real& val) const {
    // A false answer leaves val untouched, and MANVAR then keeps the variable's value as it was.
    auto& c4 = KDXR_KDXRC4;
    auto& rb = KDXR_RDRBAS;
    const Int s = stage(j);
    switch (t) {
      case 1: case 41: if (!s) return false; val = u[s - 1]; return true;
      case 2: case 42: if (!s) return false; val = w[s - 1]; return true;
      // The variable is the duty net of the stage's loss term, and apply adds the term back: a
      // qstg of 90 with a qloss of 10 reads as 80, and writing 80 gives 90 again.
      case 3: if (!s) return false; val = qstg[s - 1] - qloss[s - 1]; return true;
      // Heat streams are numbered after the nmati material streams: with nmati = 5, position 7 is
      // heat stream 2, held in qhstr[1].
      case 4: if (heat(hpos) < 1) return false; val = qhstr[heat(hpos) - 1]; return true;
      case 5: case 20: val = c4.r(C4::RDV); return true;
      case 6: case 21: val = c4.r(C4::RR); return true;
      case 7: case 22: val = c4.r(C4::BR); return true;
      case 8: case 23: val = c4.r(C4::L1); return true;
      case 9: case 24: val = c4.r(C4::VN); return true;
      case 10: case 25: val = c4.r(C4::D); return true;
      case 11: case 26: val = c4.r(C4::B); return true;
      case 12: val = c4.r(C4::Q1); return true;
      case 13: val = c4.r(C4::QN); return true;
      case 14: val = c4.r(C4::T1); return true;
      case 15: val = c4.r(C4::DF); return true;
      case 16: val = c4.r(C4::BF); return true;
      case 17: if (j < 1) return false; val = feedf[j - 1]; return true;
      case 27: val = rb.r(9); return true;
      case 34: val = rb.r(10); return true;
      case 28: val = rb.r(11); return true;
      case 35: val = rb.r(12); return true;
      case 29: val = rb.r(13); return true;
      case 36: val = rb.r(14); return true;
      case 30: val = rb.r(5); return true;
      case 37: val = rb.r(6); return true;
      case 31: val = rb.r(7); return true;
      case 38: val = rb.r(8); return true;
      // SPCUPD takes words 1 and 2 as the mass and volume forms of D, and words 3 and 4 as those
      // of B.
      case 32: val = rb.r(1); return true;
      case 39: val = rb.r(2); return true;
      case 33: val = rb.r(3); return true;
      case 40: val = rb.r(4); return true;
      case 43: case 45: if (!s) return false; val = ubas[s - 1]; return true;
      case 44: case 46: if (!s) return false; val = wbas[s - 1]; return true;
      case 47: val = UU_KDXC16.r(kdxc16::TOUT); return true;
      case 48: val = UU_KDXC16.r(kdxc16::DT); return true;
      case 49: val = UU_KDXC16.r(kdxc16::VF); return true;
      case 50: case 51: case 52: val = UU_KDXC16.r(kdxc16::FLOWSPEC); return true;
      case 63: if (!s) return false; val = vapour_draw(phas) ? wratio[s - 1] : uratio[s - 1]; return true;
      case 64: case 65: val = c4.r(C4::DF); return true;
      case 66: case 67: val = c4.r(C4::BF); return true;
      default: return false;
    }
  }
  static bool vapour_draw(Int phas) { return phas == 1 || phas == 5; }

  // The update call's write for type t; answers whether the flow changed.
  bool apply(Int t, Int j, Int hpos, Int phas, Real val) const {
    // The answer decides whether MANVAR refreshes the component split, so duty, temperature, RDV
    // and thermosyphon writes return false. An unusable stage or stream number also returns false,
    // with nothing written.
    auto& c4 = KDXR_KDXRC4;
    auto& rb = KDXR_RDRBAS;
    const Int s = stage(j);
    const Real miss = DMS_RGLOB.r(dmsw::RMISS);
    switch (t) {
      case 1: case 41: if (!s) return false; u[s - 1] = floor_flow(val); reinit(2); return true;
      case 2: case 42: if (!s) return false; w[s - 1] = floor_flow(val); reinit(2); return true;
      case 3: if (!s) return false; qstg[s - 1] = val + qloss[s - 1]; reinit(1); return false;
      case 4: {
        const Int h = heat(hpos);
        if (!s || h < 1) return false;
        // Only the difference is added, so other contributions to the stage duty survive: a stage
        // at 100 whose stream goes from 30 to 45 ends at 115. The old qhstr value is needed here
        // and may be replaced only afterwards.
        qstg[s - 1] += val - qhstr[h - 1];
        qhstr[h - 1] = val;
        // In a one-stage column, stage 1 is also the last stage and the next branch is not
        // reached, so QN has to be set here too.
        if (s == 1) {
          c4.r(C4::Q1) = qstg[0];
          if (nstg == 1) c4.r(C4::QN) = qstg[0];
        } else if (s == nstg) {
          c4.r(C4::QN) = qstg[nstg - 1];
        } else {
          reinit(1);
        }
        return false;
      }
      case 5: case 20: c4.r(C4::RDV) = val; reinit(4); return false;
      case 6: case 21: c4.r(C4::RR) = val; reinit(3); return true;
      case 7: case 22: c4.r(C4::BR) = val; reinit(3); return true;
      case 8: case 23: c4.r(C4::L1) = val; reinit(3); return true;
      // The last stage's entry in the vapour profile is set along with the specification word,
      // before the re-initialisation reads the profile.
      case 9: case 24: c4.r(C4::VN) = val; v[nstg - 1] = val; reinit(3); return true;
      case 10: case 25: c4.r(C4::D) = val; reinit(3); return true;
      case 11: case 26: c4.r(C4::B) = val; reinit(3); return true;
      // The word holds the net duty while the stage array holds it with the loss term added, so
      // both are written together.
      case 12: c4.r(C4::Q1) = val; qstg[0] = val + qloss[0]; return false;
      case 13: c4.r(C4::QN) = val; qstg[nstg - 1] = val + qloss[nstg - 1]; return false;
      case 14: c4.r(C4::T1) = val; tstg[0] = val; return false;
      case 15:
        // D must be scaled while DF still holds the old ratio; with the two lines swapped, the
        // factor would be 1 and D would not move.
        c4.r(C4::D) = scaled(c4.r(C4::D), val, c4.r(C4::DF));
        c4.r(C4::DF) = val;
        reinit(3);
        return true;
      case 16:
        c4.r(C4::B) = scaled(c4.r(C4::B), val, c4.r(C4::BF));
        c4.r(C4::BF) = val;
        reinit(3);
        return true;
      case 17: {
        if (j < 1) return false;
        auto& c5 = KDXR_KDXRC5;
        const Int mode = 1;
        // The new flow is passed in and not stored first, because SPCUPD takes its change from the
        // old feedf entry. Mode 1 lets it update the component totals as well.
        SPCUPD(ncomp, nstg, nofeed, j, val, c5.r(kdxrc5::FTOT), fstg, hfstg, fctot, fcstg, lstage, vstage, vfrac,
               fweight, hl, hv, xf, yf, feedf, c4.r(C4::DF), c4.r(C4::BF), KDXR_RDIBAS.i(12), c5.r(9), KDXR_KDXRC8(8),
               c4.r(C4::D), rb.r(1), rb.r(2), c4.r(C4::B), rb.r(3), rb.r(4), mode, feedg);
        // If either ratio is specified, SPCUPD has also reset D or B from the new feed total,
        // unless word 8 is on. Code 6 marks that case and code 5 a change of feed alone.
        const bool ratios = dms::below_marker(c4.r(C4::DF), miss) || dms::below_marker(c4.r(C4::BF), miss);
        reinit(!KDXR_KDXRC8.on(8) && ratios ? 6 : 5);
        return true;
      }
      case 27: rb.r(9) = val; convert(1, 0, 0); reinit(4); return false;
      case 34: rb.r(10) = val; convert(1, 0, 0); reinit(4); return false;
      case 28: case 35:
        // A zero basis word sends the value straight to RR; otherwise it goes into its basis word
        // and selector 6 converts it.
        if (KDXR_RDIBAS.i(10) == 0) {
          c4.r(C4::RR) = val;
        } else {
          rb.r(t == 28 ? 11 : 12) = val;
          convert(6, 0, 0);
        }
        reinit(3);
        return true;
      case 29: case 36: rb.r(t == 29 ? 13 : 14) = val; convert(7, 0, 0); reinit(3); return true;
      case 30: case 37: rb.r(t == 30 ? 5 : 6) = val; convert(4, 0, 0); reinit(3); return true;
      case 31: case 38: rb.r(t == 31 ? 7 : 8) = val; convert(5, 0, 0); reinit(3); return true;
      case 32: case 39: rb.r(t == 32 ? 1 : 2) = val; convert(2, 0, 0); reinit(3); return true;
      case 33: case 40: rb.r(t == 33 ? 3 : 4) = val; convert(3, 0, 0); reinit(3); return true;
      case 43: case 45:
        if (!s) return false;
        ubas[s - 1] = val;
        // The value is entered in its own basis, and code 1 or 2 tells the conversion which one.
        // The floor is applied afterwards because it concerns the converted flow in u.
        convert(8, s, t == 43 ? 1 : 2);
        u[s - 1] = floor_flow(u[s - 1]);
        reinit(2);
        return true;
      case 44: case 46:
        if (!s) return false;
        wbas[s - 1] = val;
        convert(9, s, t == 44 ? 1 : 2);
        w[s - 1] = floor_flow(w[s - 1]);
        reinit(2);
        return true;
      // The thermosyphon settings are only stored here; no profile is re-initialised for them.
      case 47: UU_KDXC16.r(kdxc16::TOUT) = val; return false;
      case 48: UU_KDXC16.r(kdxc16::DT) = val; return false;
      case 49: UU_KDXC16.r(kdxc16::VF) = val; return false;
      case 50: case 51: case 52: UU_KDXC16.r(kdxc16::FLOWSPEC) = val; return false;
      case 63: {
        if (!s) return false;
        const bool vap = vapour_draw(phas);
        Real* flow = vap ? w : u;
        Real* ratio = vap ? wratio : uratio;
        Real* bas = vap ? wbas : ubas;
        // A draw of 20 whose ratio goes from 0.2 to 0.3 becomes 30, and a negative result is cut
        // to zero. This must come before the ratio is overwritten.
        const Real nflow = std::max(0.0, scaled(flow[s - 1], val, ratio[s - 1]));
        ratio[s - 1] = val;
        flow[s - 1] = nflow;
        bas[s - 1] = nflow;
        reinit(2);
        return true;
      }
      case 64: case 65:
        // Here the ratio governs the basis rate, not the molar one: 200 with DF going from 0.5 to
        // 0.6 becomes 240, and selector 2 then derives D from it.
        rb.r(t == 64 ? 1 : 2) = scaled(rb.r(t == 64 ? 1 : 2), val, c4.r(C4::DF));
        c4.r(C4::DF) = val;
        convert(2, 0, 0);
        reinit(3);
        return true;
      case 66: case 67:
        // The bottoms counterpart: the basis rate in word 3 or 4 is scaled by the old BF, then
        // selector 3 brings B into line.
        rb.r(t == 66 ? 3 : 4) = scaled(rb.r(t == 66 ? 3 : 4), val, c4.r(C4::BF));
        c4.r(C4::BF) = val;
        convert(3, 0, 0);
        reinit(3);
        return true;
      default: return false;
    }
  }
};

}  // namespace

void MANVAR(const Int& nvary, const Int& nstg, const Int& ncomp, const Int& nmati, const Int&, const Int* idx,
            const Int& a7, Real* u, Real* w, Real* l, Real* v, Real* fstg, Real* hfstg, Real* qstg, Real* a15,
            Real* a16, Real* tstg, Real* fctot, Int* order, Int* split, Real* qhstr, Real* vrvalu, const Int* vrtype,
            const Int* vrindx, const Int* vrhpos, const Word& init, const Word& refresh, const Int* lstage,
            const Int* vstage, const Real* vfrac, const Real* fweight, const Real* hl, const Real* hv,
            const Real* xf, const Real* yf, const Word* nofeed, Real* fcstg, Real* feedf, Real* ubas, Real* wbas,
            Int* pvtype, const Int* pvindx, const Int& npvary, const Int&, Real* vrprev, const Real* vruppb,
            const Real* vrlowb, Real* vrsave, Real* vrprv2, const Real* x, const Real* y, const Real* qloss,
            Real* uratio, Real* wratio, const Int* vrphas, Real* feedg, const Int* vractv) {
  // Step 1.
  if (nvary == 0) return;
  const bool first = on(init);
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  // Step 2.
  if (first) {
    KDXR_RDREIN.i(1) = 1;
    // The null argument adds no matching condition, and false compares the bounds without first
    // testing them for the missing marker. Unmatched or out-of-bounds variables come back missing,
    // which the loop below relies on.
    designspec::restore_previous(nvary, vrtype, vrindx, pvtype, pvindx, npvary, nullptr, false, vrvalu, vrsave, vrprev,
                                 vrprv2, vrlowb, vruppb);
  }
  const Column col{nvary, nstg, ncomp, nmati, idx, u, w, l, v, fstg, hfstg, qstg, a15, a16, tstg, fctot, qhstr,
                   lstage, vstage, vfrac, fweight, hl, hv, xf, yf, nofeed, fcstg, feedf, ubas, wbas, x, y, qloss,
                   uratio, wratio, vrphas, feedg, a7};
  // Step 3.
  bool flows = false;
  // Variables are applied in list order, so a later one works on quantities that an earlier one
  // has already changed.
  for (Int i = 0; i < nvary; ++i) {
    const Int t = vrtype[i];
    // NEWCOL is tested separately because restore_previous then returns early without touching
    // vrvalu, so stale entries could pass as restored ones. A restored variable skips this branch
    // and, if active, is written into the column in the same call.
    if (first && (KDXR_KDXRC8.on(kdxrc8::NEWCOL) || !dms::below_marker(vrvalu[i], miss))) {
      Real val = 0.0;
      if (col.read(t, vrindx[i], vrhpos[i], vrphas[i], val)) vrvalu[i] = val;
    } else if (vractv[i] == 1) {
      // The call stands left of the || so that it runs for each active variable; the other way
      // round, the first flow change would stop later variables from being applied.
      flows = col.apply(t, vrindx[i], vrhpos[i], vrphas[i], vrvalu[i]) || flows;
    }
  }
  // Step 4.
  if (flows && on(refresh))
    CSTFLG(nstg, ncomp, RVec(u, nstg), RVec(w, nstg), RVec(fctot, ncomp), IVec(order, ncomp), IVec(split, ncomp));
}

}  // namespace kdx
