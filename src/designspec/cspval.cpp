// CSPVAL: manipulated variables of the simultaneous (Newton) and three-phase paths, where the
// variables are unknowns of the solved system and no re-initialisation follows a change.
// Mode 1 starts every variable (previous solution or the column's value), mode 2 writes the
// active variables' values into the column, mode 3 reads the column's values back into the list.
// In:  the 68 contract arguments; the column specifications of KDXR_KDXRC4 (two-phase) or
//      KDXR_RDRMOL (three-phase), KDXR_RDRBAS, the utility table, efficiency and decanter lists.
// Out: the column quantities (mode 2), VRVALU (modes 1 and 3), the previous-solution lists
//      (mode 1).
// Status: none. A read back leaves the column so that applying what it read changes nothing: a
// distillate vapour fraction is clamped into [1e-5, 0.99999] in its word too, and a heat stream
// read from its stage duty takes that duty. A ratio variable whose previous ratio is zero leaves
// the flow it governs as it stands.
// Kept state: none.
#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/designspec/designspec.h"
#include "src/records/records.h"

namespace kdx {

namespace {

// Moves each manipulated variable's value between the list vrvalu and the column arrays and record
// words its type code stands for. CSPVAL first restores previous values when starting, then packs
// its arguments into one Path and walks the list once, calling either Path::read or Path::apply
// for each variable. Both switch on the same codes, so a change to one type's words must be made
// in both. Several quantities are held twice, as a specification word and as a stage value, and
// apply keeps such pairs in step.
constexpr Real kRdvLow = 1e-5, kRdvHigh = 0.99999;

// Carries a flow along with its ratio: 40 at ratio 0.4 becomes 50 at 0.5. Callers must pass the
// old ratio, so they overwrite it only afterwards.
Real scaled(Real flow, Real now, Real before) { return before != 0.0 ? flow * now / before : flow; }

// Holds pointers to the caller's arrays, which is why const methods can still change the column.
// CSPVAL fills the members by position, so their order must match its initialiser.
struct Path {
  Int mode, nstg, ncomp, nmati, nslot, npa, rowlen;
  bool three;
  Real *u, *w, *v, *fstg, *hfstg, *qext, *text, *fctot, *qhstr;
  const Int *lstage, *vstage;
  const Real *vfrac, *fweight, *hl, *hv, *xf, *yf;
  const Word* nofeed;
  Real *fcstg, *feedf;
  const Int *vrstg1, *vrstg2, *vrcomp;
  Real *eff1, *eff2;
  const Int* dl1ptr;
  Real* dl1ret;
  const Int* dl2ptr;
  Real* dl2ret;
  const Real *dl1ref, *dl2ref;
  Real* utltab;
  const Int* decmap;
  const Real* qloss;
  Real *uratio, *wratio, *feedg;

  // Both records use the same word numbers, 1 to 12, for the same specifications, so the cases
  // need not know which one is in use.
  Real& spec(int k) const { return three ? KDXR_RDRMOL.r(k) : KDXR_KDXRC4.r(k); }
  // Row and word count from 1: with rows of 5 words, word 3 of row 2 is element 7.
  Real& util(Int row, Int word) const { return utltab[(row - 1) * rowlen + word - 1]; }
  // With a bottom loop, the bottom's duty sits after the nslot stage slots and the npa pumparound
  // slots: 20 and 2 give slot 23.
  Int bottom_slot() const { return PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) ? nslot + npa + 1 : nstg; }
  // Heat streams are numbered after the nmati material ones: position 12 with 10 material streams
  // is heat stream 2. A result below 1 is no heat stream, and type 4 then does nothing.
  Int heat(Int hpos) const { return hpos - nmati; }

  // Sum of a decanter's return fractions, or its list rescaled for a returned fraction v.
  Real returns(bool second, Int j) const {
    const Int* ptr = second ? dl2ptr : dl1ptr;
    const Real* ret = second ? dl2ret : dl1ret;
    // decmap gives the decanter of stage j, counted from 1; a stage without one must not reach
    // this point.
    const Int d = decmap[j - 1];
    Real sum = 0.0;
    // Starts one past the decanter's first entry, which holds the part not returned.
    for (Int e = ptr[d - 1] + 1; e <= ptr[d] - 1; ++e) sum += ret[e - 1];
    return sum;
  }
  void set_returns(bool second, Int j, Real v) const {
    const Int* ptr = second ? dl2ptr : dl1ptr;
    Real* ret = second ? dl2ret : dl1ret;
    const Real* ref = second ? dl2ref : dl1ref;
    const Int d = decmap[j - 1], t = ptr[nstg] - 1;
    for (Int e = ptr[d - 1] + 1; e <= ptr[d] - 1; ++e) ret[e - 1] = v * ref[e - t - 1];
    // The first entry takes the remainder: a returned fraction of 0.3 leaves 0.7 here.
    ret[ptr[d - 1] - 1] = 1.0 - v;
  }

  // Efficiency entries of variable i over its stage range and component list.
  template <class F>
  void each_efficiency(Int i, F f) const {
    // Passes entry numbers counted from 1, stage by stage: with 4 components, component 2 of stage
    // 3 is entry 10. Without a list, every component of the stage range is visited.
    const Int count = list_length(i);
    for (Int s = vrstg1[i]; s <= vrstg2[i]; ++s) {
      if (count == 0)
        for (Int c = 1; c <= ncomp; ++c) f((s - 1) * ncomp + c);
      else
        for (Int m = 1; m <= count; ++m) f((s - 1) * ncomp + vrcomp[i * ncomp + m - 1]);
    }
  }
  // For the efficiency types 53 to 55, vrindx is the length of the component list and not a stage;
  // zero or less means all components.
  Int list_length(Int i) const { return std::max<Int>(vrindx_[i], 0); }
  const Int* vrindx_ = nullptr;

  // Mode 1 and 3: the column's value of the quantity.
  bool read(Int t, Int i, Int j, Int hpos, Real& val) const {
    // The index is a stage for most types, a feed for type 17 and a utility table row for types 56
    // to 62.
    const Int k = j;
    switch (t) {
      case 1: case 41: case 43: case 45: val = u[j - 1]; return true;
      case 2: case 42: case 44: case 46: val = w[j - 1]; return true;
      case 3: val = qext[j - 1] - qloss[j - 1]; return true;
      case 4: {
        const Int h = heat(hpos);
        if (h < 1) return false;
        const Int s = j == nstg ? bottom_slot() : j;
        // Taking the stage duty less its loss into qhstr makes a later apply of the same value add
        // a difference of zero. With a stage duty of 110 and a loss of 10, the stream becomes 100.
        if (mode == 3) qhstr[h - 1] = qext[s - 1] - qloss[j - 1];
        val = qhstr[h - 1];
        return true;
      }
      case 5: case 20: val = spec(1) = std::clamp(spec(1), kRdvLow, kRdvHigh); return true;
      case 6: case 21: val = spec(2); return true;
      case 7: case 22: val = spec(3); return true;
      case 8: case 23: val = spec(4); return true;
      case 9: case 24: val = spec(5); return true;
      case 10: case 25: val = spec(6); return true;
      case 11: case 26: val = spec(7); return true;
      case 12: val = spec(8); return true;
      case 13: val = spec(9); return true;
      case 14: val = spec(10); return true;
      case 15: val = spec(11); return true;
      case 16: val = spec(12); return true;
      case 17: val = feedf[k - 1]; return true;
      case 18: val = returns(false, j); return true;
      case 19: val = returns(true, j); return true;
      case 27: case 34: {
        Real& rdv = KDXR_RDRBAS.r(t == 27 ? 9 : 10);
        val = rdv = std::clamp(rdv, kRdvLow, kRdvHigh);
        return true;
      }
      case 28: case 29: case 30: case 31: case 32: case 33: case 35: case 36: case 37: case 38: case 39: case 40:
        val = KDXR_RDRBAS.r(basis_word(t));
        return true;
      // Types 47 to 52 address the one row after those of the npa pumparounds.
      case 47: val = util(npa + 1, 4); return true;
      case 48: val = util(npa + 1, 5); return true;
      case 49: val = util(npa + 1, 3); return true;
      case 50: case 51: case 52: val = util(npa + 1, 1); return true;
      case 53: case 54: case 55: {
        // One entry stands for the whole range, since apply gives all of them the same value: the
        // first stage with the first listed component, or component 1 without a list.
        const Int c = list_length(i) > 0 ? vrcomp[i * ncomp] : 1;
        val = (t == 55 ? eff2 : eff1)[(vrstg1[i] - 1) * ncomp + c - 1];
        return true;
      }
      case 56: case 57: case 58: val = util(k, 1); return true;
      case 59: val = util(k, 2); return true;
      case 60: val = util(k, 4); return true;
      case 61: val = util(k, 5); return true;
      case 62: val = util(k, 3); return true;
      // For this type vrstg1 carries a phase code and not a stage.
      case 63: val = vapour_draw(vrstg1[i]) ? wratio[j - 1] : uratio[j - 1]; return true;
      case 64: case 65: val = spec(11); return true;
      case 66: case 67: val = spec(12); return true;
      default: return false;
    }
  }
  // Codes 1 and 5 select w and wratio, any other code u and uratio, in read and apply alike.
  static bool vapour_draw(Int phas) { return phas == 1 || phas == 5; }
  // RDRBAS word of the mass (28-33) and standard-volume (35-40) column specifications.
  static int basis_word(Int t) {
    // Each mass word is followed by its volume word: type 30 gives word 5 and type 37 word 6.
    // Types 27 and 34 lie outside the table and have their own cases.
    static const int mass[] = {11, 13, 5, 7, 1, 3};
    const bool vol = t >= 35;
    return mass[t - (vol ? 35 : 28)] + (vol ? 1 : 0);
  }

  // Mode 2 and mode 1 for active variables: the value into the column.
  void apply(Int t, Int i, Int j, Int hpos, Real val) const {
    const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
    const Int k = j;
    switch (t) {
      // A value below the floor is stored as exactly zero, so no trace flow remains.
      case 1: case 41: case 43: case 45: u[j - 1] = val < floor ? 0.0 : val; return;
      case 2: case 42: case 44: case 46: w[j - 1] = val < floor ? 0.0 : val; return;
      // qext includes the stage's heat loss while the variable does not, so the loss is added here
      // and taken off in read.
      case 3: qext[j - 1] = val + qloss[j - 1]; return;
      case 4: {
        const Int h = heat(hpos);
        if (h < 1) return;
        const Int s = j == nstg ? bottom_slot() : j;
        // Only the change is added, which preserves the stage's other duties: a stream going from
        // 100 to 105 lifts a stage duty of 110 to 115. The old qhstr is needed here, so it is
        // replaced afterwards.
        qext[s - 1] += val - qhstr[h - 1];
        qhstr[h - 1] = val;
        // The specification words for the end duties follow the stage duties just changed; in a
        // one-stage column without a bottom loop both are set.
        if (s == 1) spec(8) = qext[0];
        if (three ? s == bottom_slot() : s == nstg) spec(9) = qext[s - 1];
        return;
      }
      case 5: case 20: spec(1) = val; return;
      case 6: case 21: spec(2) = val; return;
      case 7: case 22: spec(3) = val; return;
      case 8: case 23: spec(4) = val; return;
      case 9: case 24: spec(5) = val; v[nstg - 1] = val; return;
      case 10: case 25: spec(6) = val; return;
      case 11: case 26: spec(7) = val; return;
      // The word keeps the value as given, and the stage duty gets the loss on top.
      case 12: spec(8) = val; qext[0] = qloss[0] + val; return;
      case 13: spec(9) = val; qext[(three ? bottom_slot() : nstg) - 1] = val + qloss[nstg - 1]; return;
      case 14: spec(10) = val; text[0] = val; return;
      // The molar rate is scaled before the ratio is replaced; in the other order the quotient
      // would be 1 and the rate would not move.
      case 15: spec(6) = scaled(spec(6), val, spec(11)); spec(11) = val; return;
      case 16: spec(7) = scaled(spec(7), val, spec(12)); spec(12) = val; return;
      case 17: {
        auto& c5 = KDXR_KDXRC5;
        // The total component count is used on the three path when it is set, otherwise the
        // caller's ncomp.
        const Int nc = three && KDXR_RDNSLD.i(words::NCTOT) > 0 ? KDXR_RDNSLD.i(words::NCTOT) : ncomp, one = 1;
        // Both feed ratios go in with the rates they govern: spec(6) and RDRBAS words 1 and 2 for
        // spec(11), spec(7) and words 3 and 4 for spec(12).
        SPCUPD(nc, nstg, nofeed, k, val, c5.r(kdxrc5::FTOT), fstg, hfstg, fctot, fcstg, lstage, vstage, vfrac, fweight,
               hl, hv, xf, yf, feedf, spec(11), spec(12), KDXR_RDIBAS.i(12), c5.r(9), KDXR_KDXRC8(8), spec(6),
               KDXR_RDRBAS.r(1), KDXR_RDRBAS.r(2), spec(7), KDXR_RDRBAS.r(3), KDXR_RDRBAS.r(4), one, feedg);
        return;
      }
      case 18: set_returns(false, j, val); return;
      case 19: set_returns(true, j, val); return;
      case 27: case 34: KDXR_RDRBAS.r(t == 27 ? 9 : 10) = val; return;
      case 28: case 29: case 30: case 31: case 32: case 33: case 35: case 36: case 37: case 38: case 39: case 40:
        KDXR_RDRBAS.r(basis_word(t)) = val;
        return;
      // Index nslot + npa counts from 0, so this is the slot bottom_slot gives with a bottom loop.
      case 47: util(npa + 1, 4) = val; text[nslot + npa] = val; return;
      // text moves by the change in the word, so it must be updated first: 5 to 8 raises 120 to
      // 123.
      case 48: text[nslot + npa] += val - util(npa + 1, 5); util(npa + 1, 5) = val; return;
      case 49: util(npa + 1, 3) = val; return;
      case 50: case 51: case 52: util(npa + 1, 1) = val; return;
      case 53: case 54: case 55: {
        // In a three-phase column, type 53 sets both tables, while types 54 and 55 set one each.
        const bool both = t == 53 && PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
        Real* table = t == 55 ? eff2 : eff1;
        each_efficiency(i, [&](Int e) {
          table[e - 1] = val;
          if (both) eff2[e - 1] = val;
        });
        return;
      }
      case 56: case 57: case 58: util(k, 1) = val; return;
      // Pumparound k keeps its duty in slot nslot + k, and no loss is added.
      case 59: util(k, 2) = val; qext[nslot + k - 1] = val; return;
      case 60: util(k, 4) = val; return;
      case 61: util(k, 5) = val; return;
      case 62: util(k, 3) = val; return;
      case 63: {
        const bool vap = vapour_draw(vrstg1[i]);
        Real* flow = vap ? w : u;
        Real* ratio = vap ? wratio : uratio;
        // The flow follows the ratio and is held at zero or above: 30 at ratio 0.2 becomes 45 at
        // 0.3.
        flow[j - 1] = std::max(0.0, scaled(flow[j - 1], val, ratio[j - 1]));
        ratio[j - 1] = val;
        return;
      }
      // Types 64 to 67 share the ratio words of types 15 and 16 but scale the rates held in
      // RDRBAS, one word for each type, and leave the molar rate alone.
      case 64: case 65: {
        Real& f = KDXR_RDRBAS.r(t == 64 ? 1 : 2);
        f = scaled(f, val, spec(11));
        spec(11) = val;
        return;
      }
      case 66: case 67: {
        Real& f = KDXR_RDRBAS.r(t == 66 ? 3 : 4);
        f = scaled(f, val, spec(12));
        spec(12) = val;
        return;
      }
      default: return;
    }
  }
};

}  // namespace

void CSPVAL(const Int& mode, const Int& nvary, const Int& nstg, const Int& ncomp, const Int& nmati, const Int&,
            const Int* cmap, Real* u, Real* w, Real* v, Real* fstg, Real* hfstg, Real* qext, Real* text, Real* fctot,
            Real* qhstr, Real* vrvalu, const Int* vrtype, const Int* vrindx, const Int* vrhpos, const Int* lstage,
            const Int* vstage, const Real* vfrac, const Real* fweight, const Real* hl, const Real* hv,
            const Real* xf, const Real* yf, const Word* nofeed, Real* fcstg, Real* feedf, const Int* vrstg1,
            const Int* vrstg2, const Int* vrcomp, Real* eff1, Real* eff2, const Int* dl1ptr, const Int&,
            Real* dl1ret, const Int* dl2ptr, const Int&, Real* dl2ret, const Real* dl1ref, const Real* dl2ref,
            Int* pvtype, const Int* pvindx, const Int& npvary, const Int&, const Int* pvstg1, const Int* pvstg2,
            const Int* pvcflg, Real* utltab, Real* vrprev, const Real* vruppb, const Real* vrlowb, Real* vrsave,
            Real* vrprv2, const Int* decmap, const Int&, const Int&, const Int&, const Int&, const Int& npos,
            const Real* qloss, Real* uratio, Real* wratio, Real* feedg, const Int* vractv) {
  // Step 1.
  if (nvary == 0) return;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  // Step 2.
  // An efficiency matches only over the same stage range with every listed component flagged.
  auto same_efficiency = [&](Int i, Int j) {
    // Only type 53 has this extra test. Previous entries that covered further components still
    // match, and with an empty list the stage range alone decides.
    if (vrtype[i] != 53) return true;
    if (pvstg1[j] != vrstg1[i] || pvstg2[j] != vrstg2[i]) return false;
    for (Int m = 1; m <= std::max<Int>(vrindx[i], 0); ++m) {
      // cmap turns a component number into its position among the npos flags of each previous
      // entry; a position out of range ends the match before the flags are indexed.
      const Int pos = cmap[vrcomp[i * ncomp + m - 1] - 1];
      if (pos < 1 || pos > npos || pvcflg[j * npos + pos - 1] == 0) return false;
    }
    return true;
  };
  // Must run before the loop, which in mode 1 decides by vrvalu whether a variable already has a
  // value.
  if (mode == 1 && !UU_STEXTR.on(1))
    designspec::restore_previous(nvary, vrtype, vrindx, pvtype, pvindx, npvary, same_efficiency, true, vrvalu, vrsave,
                                 vrprev, vrprv2, vrlowb, vruppb);
  // The flag three is also on when the NPA word is positive, so such a column uses KDXR_RDRMOL
  // without a third phase.
  Path p{mode,  nstg,   ncomp, nmati,  TPSR_RD3X1.i(rd3x1::NSTGD), TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS), std::max<Int>(TPSR_RDR3X1.i(rdr3x1::PAREAL), 1),
         PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) || TPSR_RDR3X1.i(rdr3x1::NPA) > 0, u, w, v, fstg, hfstg, qext, text, fctot, qhstr, lstage,
         vstage, vfrac, fweight, hl, hv, xf, yf, nofeed, fcstg, feedf, vrstg1, vrstg2, vrcomp, eff1, eff2, dl1ptr,
         dl1ret, dl2ptr, dl2ret, dl1ref, dl2ref, utltab, decmap, qloss, uratio, wratio, feedg};
  // Set before the loop, because the efficiency types take their list length through it.
  p.vrindx_ = vrindx;
  // Step 3.
  for (Int i = 0; i < nvary; ++i) {
    const Int t = vrtype[i];
    if (t < 1 || t > 67) continue;
    // In mode 1 a new column reads everything; otherwise only variables with no value yet are
    // read, and restored ones go to apply. Reading ignores vractv, which limits writing alone.
    const bool read = mode == 3 || (mode == 1 && (KDXR_KDXRC8.on(kdxrc8::NEWCOL) || !dms::below_marker(vrvalu[i], miss)));
    if (read) {
      Real val = 0.0;
      // When read has nothing to give, the list keeps its value.
      if (p.read(t, i, vrindx[i], vrhpos[i], val)) vrvalu[i] = val;
    } else if (vractv[i] == 1) {
      p.apply(t, i, vrindx[i], vrhpos[i], vrvalu[i]);
    }
  }
}

}  // namespace kdx
