// VARYTS: manipulated variables of the SUM-RATES path. That path solves its design specifications
// together with the stage variables, so the variables are not moved here: the set-up call
// (mode 1) writes each given value into the column quantity it stands for and reads every other
// one from the column; the driver's call (mode 2) recomputes each variable's value from the
// converged profile (a flow, a ratio, a duty, in the variable's own basis); any other mode reads
// the values back.
//
// In:  the 58 contract arguments (1 mode, 2 NVARY, 3 NSTG, 4 NCOMP, 5 material inlets, 7 the
//      column's component list, 8-11 U W L V, 14 QSTG, 15/16 X Y, 18 QHSTR, 19-22 the variable
//      list, 33 FEEDF, 34/35 UBAS WBAS, 36-44 what the thermosyphon reboiler needs, 45-47 the
//      previous solution, 49-51 VRPREV and the bounds, 52 QLOSS, 53-56 the draw ratios and the
//      flows they are ratios to, 57 phase, 58 active flag); KDXR_KDXRC8 word 2 (cold start);
//      KDXR_KDXRC5 word 9 (feed total in the basis of D:F and B:F); UU_KDXRC7 word 15.
// Out: VRVALU; in mode 1 the column quantities of the applied variables (KDXR_KDXRC4,
//      KDXR_RDRBAS, U, W, QSTG, QHSTR, UBAS, WBAS, the draw ratios) and VRPREV; the previous
//      list's used entries marked with the integer missing marker.
// Status: none. A recomputation whose denominator is zero leaves the variable's word as it
// stands and reads that back (no profile gives such a ratio a value).
// Kept state: none.
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/props/pputl.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/designspec/designspec.h"
#include "src/designspec/sumrates.h"
#include "src/shared/reboiler.h"
#include "src/records/records.h"

namespace kdx {

namespace {

namespace C4 = kdxrc4;
namespace TS = kdxc16;

enum Basis { Mass = 1, Volume = 2 };

struct Column {
  Int nstg, ncomp, nmati;
  const Int* idx;
  Real *u, *w;
  const Real *l, *v;
  Real* qstg;
  const Real *x, *y;
  Real *qhstr, *feedf, *ubas, *wbas;
  const Real* qloss;
  Real* uratio;
  const Real* ufbase;
  Real* wratio;
  const Real* wfbase;
  // The thermosyphon reboiler's inputs, handed on unread.
  Int* propopt;
  Real* realv;
  Word* reb_spare;
  Real *tstg, *pstg, *xreb, *yreb;
  Int* blkctl;
  Word* arg2;

  Int stage(Int j) const { return j >= 1 && j <= nstg ? j : 0; }
  Int heat(Int hpos) const { return hpos - nmati; }
  const Real* xs(Int j) const { return x + (j - 1) * ncomp; }
  const Real* ys(Int j) const { return y + (j - 1) * ncomp; }
  // Average molecular weight (mass) or standard liquid volume of a composition.
  Real avg(Int basis, const Real* z) const {
    Int k = ncomp;
    return basis == Mass ? PPUTL_AVEMW(&k, idx, z) : PPUTL_AVEVL(&k, idx, z);
  }
  // The distillate, vapour and liquid, in a basis.
  Real top_vapour(Int b) const { return v[0] * avg(b, ys(1)); }
  Real distillate(Int b) const { return top_vapour(b) + u[0] * avg(b, xs(1)); }
  Real bottoms(Int b) const { return l[nstg - 1] * avg(b, xs(nstg)); }
  Real feed_total() const { return KDXR_KDXRC5.r(9); }

  void thermosyphon() const {
    const Int none = 0, results = 2;
    Real local = 0.0;
    Word dummy[4] = {};
    TREBPR(nstg, ncomp, idx, propopt, reb_spare, realv, tstg, pstg, x, qstg, xreb, yreb, &local, &local, blkctl, arg2,
           dummy, none, results, UU_KDXRC7.r(15));
  }
};

bool vapour_draw(Int phas) { return phas == 1 || phas == 5; }

// The RDRBAS word of a mass (27-33) or standard-volume (34-40) column-specification type.
int rbas_word(Int t) {
  static constexpr int words[7] = {9, 11, 13, 5, 7, 1, 3};  // RDV RR BR L1 VN D B, mass words
  return t <= 33 ? words[t - 27] : words[t - 34] + 1;
}

// The value of a mass or volume column-specification quantity recomputed from the profile;
// false when its denominator is zero.
bool column_quantity(const Column& c, Int t, Real& val) {
  const Int b = t <= 33 ? Mass : Volume;
  const Int n = c.nstg;
  const Real d = c.distillate(b);
  switch ((t - 27) % 7) {
    case 0: if (d == 0.0) return false; val = c.top_vapour(b) / d; return true;
    case 1: if (d == 0.0) return false; val = c.l[0] * c.avg(b, c.xs(1)) / d; return true;
    case 2: {
      const Real bt = c.bottoms(b);
      if (bt == 0.0) return false;
      val = c.v[n - 1] * c.avg(b, c.ys(n)) / bt;
      return true;
    }
    case 3: val = c.l[0] * c.avg(b, c.xs(1)); return true;
    case 4: val = c.v[n - 1] * c.avg(b, c.ys(n)); return true;
    case 5: val = d; return true;
    default: val = c.bottoms(b); return true;
  }
}

// The value read back (the column's current setting of the variable's quantity).
bool read_back(const Column& c, Int t, Int j, Int hpos, Int phas, Real& val) {
  auto& c4 = KDXR_KDXRC4;
  const Int s = c.stage(j);
  switch (t) {
    case 1: case 41: if (!s) return false; val = c.u[s - 1]; return true;
    case 2: case 42: if (!s) return false; val = c.w[s - 1]; return true;
    case 3: if (!s) return false; val = c.qstg[s - 1] - c.qloss[s - 1]; return true;
    case 4: if (c.heat(hpos) < 1) return false; val = c.qhstr[c.heat(hpos) - 1]; return true;
    case 5: case 20: val = c4.r(C4::RDV); return true;
    case 6: case 21: val = c4.r(C4::RR); return true;
    case 7: case 22: val = c4.r(C4::BR); return true;
    case 8: case 23: val = c4.r(C4::L1); return true;
    case 9: case 24: val = c4.r(C4::VN); return true;
    case 10: case 25: val = c4.r(C4::D); return true;
    case 11: case 26: val = c4.r(C4::B); return true;
    case 12: val = c4.r(C4::Q1); return true;
    case 13: val = c4.r(C4::QN); return true;
    case 15: case 64: case 65: val = c4.r(C4::DF); return true;
    case 16: case 66: case 67: val = c4.r(C4::BF); return true;
    case 17: if (j < 1) return false; val = c.feedf[j - 1]; return true;
    case 43: case 45: if (!s) return false; val = c.ubas[s - 1]; return true;
    case 44: case 46: if (!s) return false; val = c.wbas[s - 1]; return true;
    case 47: val = UU_KDXC16.r(TS::TOUT); return true;
    case 48: val = UU_KDXC16.r(TS::DT); return true;
    case 49: val = UU_KDXC16.r(TS::VF); return true;
    case 50: case 51: case 52: val = UU_KDXC16.r(TS::FLOWSPEC); return true;
    case 63: {
      if (!s) return false;
      // The ratio is formed afresh from the draw and the flow it is a ratio to, and kept.
      const bool vap = vapour_draw(phas);
      const Real base = vap ? c.wfbase[s - 1] : c.ufbase[s - 1];
      Real* ratio = vap ? c.wratio : c.uratio;
      if (base != 0.0) ratio[s - 1] = (vap ? c.w[s - 1] : c.u[s - 1]) / base;
      val = ratio[s - 1];
      return true;
    }
    default:
      if (t >= 27 && t <= 40) {
        val = KDXR_RDRBAS.r(rbas_word(t));
        return true;
      }
      return false;
  }
}

// Mode 2: the value recomputed from the profile, stored where the column keeps it; false where
// the type has no recomputation (the caller reads back).
bool recompute(const Column& c, Int t, Int j, Int hpos, Real& val) {
  auto& c4 = KDXR_KDXRC4;
  const Int n = c.nstg, s = c.stage(j);
  const Real d = c.u[0] + c.v[0], ft = c.feed_total();
  auto keep = [&](int word, Real value) {
    c4.r(word) = value;
    val = value;
    return true;
  };
  switch (t) {
    case 4: {
      const Int h = c.heat(hpos);
      if (!s || h < 1) return false;
      c.qhstr[h - 1] = c.qstg[s - 1] - c.qloss[s - 1];
      val = c.qhstr[h - 1];
      return true;
    }
    case 5: case 20: return d != 0.0 && keep(C4::RDV, c.v[0] / d);
    case 6: case 21: return d != 0.0 && keep(C4::RR, c.l[0] / d);
    case 7: case 22: return c.l[n - 1] != 0.0 && keep(C4::BR, c.v[n - 1] / c.l[n - 1]);
    case 8: case 23: return keep(C4::L1, c.l[0]);
    case 9: case 24: return keep(C4::VN, c.v[n - 1]);
    case 10: case 25: return keep(C4::D, d);
    case 11: case 26: return keep(C4::B, c.l[n - 1]);
    case 12: return keep(C4::Q1, c.qstg[0] - c.qloss[0]);
    case 13: return keep(C4::QN, c.qstg[n - 1] - c.qloss[n - 1]);
    case 15: return ft != 0.0 && keep(C4::DF, d / ft);
    case 16: return ft != 0.0 && keep(C4::BF, c.l[n - 1] / ft);
    case 43: case 45:
      if (!s) return false;
      c.ubas[s - 1] = c.u[s - 1] * c.avg(t == 43 ? Mass : Volume, c.xs(s));
      val = c.ubas[s - 1];
      return true;
    case 44: case 46:
      if (!s) return false;
      c.wbas[s - 1] = c.w[s - 1] * c.avg(t == 44 ? Mass : Volume, c.ys(s));
      val = c.wbas[s - 1];
      return true;
    case 47: c.thermosyphon(); val = UU_KDXC16.r(TS::TOUT); return true;
    case 48:
      c.thermosyphon();
      UU_KDXC16.r(TS::DT) = UU_KDXC16.r(TS::TOUT) - c.tstg[n - 1];
      val = UU_KDXC16.r(TS::DT);
      return true;
    case 49: c.thermosyphon(); val = UU_KDXC16.r(TS::VF); return true;
    case 50: case 51: case 52: {
      c.thermosyphon();
      const Real flow = UU_KDXC16.r(TS::FLOW);
      val = t == 50 ? flow : flow * c.avg(t == 51 ? Mass : Volume, c.xs(n));
      return true;
    }
    case 64: case 65:
      return ft != 0.0 && keep(C4::DF, c.distillate(t == 64 ? Mass : Volume) / ft);
    case 66: case 67:
      return ft != 0.0 && keep(C4::BF, c.bottoms(t == 66 ? Mass : Volume) / ft);
    default:
      if (t >= 27 && t <= 40) {
        Real q = 0.0;
        if (!column_quantity(c, t, q)) return false;
        KDXR_RDRBAS.r(rbas_word(t)) = q;
        val = q;
        return true;
      }
      return false;
  }
}

// Mode 1: the given value written into the column.
void apply(const Column& c, Int t, Int j, Int hpos, Int phas, Real val) {
  auto& c4 = KDXR_KDXRC4;
  auto& rb = KDXR_RDRBAS;
  const Int n = c.nstg, s = c.stage(j);
  const Real ft = c.feed_total();
  switch (t) {
    case 1: case 41: if (s) c.u[s - 1] = val; return;
    case 2: case 42: if (s) c.w[s - 1] = val; return;
    case 3: if (s) c.qstg[s - 1] = c.qloss[s - 1] + val; return;
    case 4: {
      const Int h = c.heat(hpos);
      if (!s || h < 1) return;
      c.qstg[s - 1] = c.qloss[s - 1] + val;
      c.qhstr[h - 1] = val;
      return;
    }
    case 5: case 20: c4.r(C4::RDV) = val; return;
    case 6: case 21: c4.r(C4::RR) = val; return;
    case 7: case 22: c4.r(C4::BR) = val; return;
    case 8: case 23: c4.r(C4::L1) = val; return;
    case 9: case 24: c4.r(C4::VN) = val; return;
    case 10: case 25: c4.r(C4::D) = val; return;
    case 11: case 26: c4.r(C4::B) = val; return;
    case 12: c4.r(C4::Q1) = val; c.qstg[0] = c.qloss[0] + val; return;
    case 13: c4.r(C4::QN) = val; c.qstg[n - 1] = val + c.qloss[n - 1]; return;
    case 15: c4.r(C4::DF) = val; c4.r(C4::D) = ft * val; return;
    case 16: c4.r(C4::BF) = val; c4.r(C4::B) = ft * val; return;
    case 43: case 45: if (s) c.ubas[s - 1] = val; return;
    case 44: case 46: if (s) c.wbas[s - 1] = val; return;
    case 63: {
      if (!s) return;
      if (vapour_draw(phas)) {
        c.wratio[s - 1] = val;
        c.w[s - 1] = val * c.wfbase[s - 1];
        c.wbas[s - 1] = c.w[s - 1];
      } else {
        c.uratio[s - 1] = val;
        c.u[s - 1] = val * c.ufbase[s - 1];
        c.ubas[s - 1] = c.u[s - 1];
      }
      return;
    }
    case 64: case 65: rb.r(t == 64 ? 1 : 2) = ft * val; c4.r(C4::DF) = val; return;
    case 66: case 67: rb.r(t == 66 ? 3 : 4) = ft * val; c4.r(C4::BF) = val; return;
    default:
      if (t >= 27 && t <= 40) rb.r(rbas_word(t)) = val;
      return;
  }
}

}  // namespace

void VARYTS(const Int& mode, const Int& nvary, const Int& nstg, const Int& ncomp, const Int& nmati, const Int&,
            const Int* idx, Real* u, Real* w, Real* l, Real* v, const Word*, const Word*, Real* qstg, const Real* x,
            const Real* y, const Word*, Real* qhstr, Real* vrvalu, const Int* vrtype, const Int* vrindx,
            const Int* vrhpos, const Word*, const Word*, const Word*, const Word*, const Word*, const Word*,
            const Word*, const Word*, const Word*, const Word*, Real* feedf, Real* ubas, Real* wbas, Int* propopt,
            Real* realv, Word* reb_spare, Real* tstg, Real* pstg, Real* xreb, Real* yreb, Int* blkctl, Word* arg2,
            Int* pvtype, const Int* pvindx, const Int& npvary, const Int&, Real* vrprev, const Real* vruppb,
            const Real* vrlowb, const Real* qloss, Real* uratio, const Real* ufbase, Real* wratio, const Real* wfbase,
            const Int* vrphas, const Int* vractv) {
  // Step 1.
  if (nvary == 0) return;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const bool cold = KDXR_KDXRC8.on(kdxrc8::NEWCOL);
  // Step 2: start values from the previous solution, with no companion list on this path.
  if (mode == 1 && !cold)
    designspec::restore_previous(nvary, vrtype, vrindx, pvtype, pvindx, npvary, nullptr, true, vrvalu, nullptr,
                                 vrprev, nullptr, vrlowb, vruppb);
  const Column c{nstg,    ncomp, nmati,     idx,  u,    w,     l,      v,      qstg,   x,
                 y,       qhstr, feedf,     ubas, wbas, qloss, uratio, ufbase, wratio, wfbase,
                 propopt, realv, reb_spare, tstg, pstg, xreb,  yreb,   blkctl, arg2};
  // Step 3.
  for (Int i = 0; i < nvary; ++i) {
    const Int t = vrtype[i], j = vrindx[i], h = vrhpos[i], ph = vrphas[i];
    if (t >= 53 && t <= 62) continue;
    if (mode == 1 && !cold && dms::below_marker(vrvalu[i], miss) && vractv[i] == 1) {
      apply(c, t, j, h, ph, vrvalu[i]);
      continue;
    }
    Real val = 0.0;
    if ((mode == 2 && recompute(c, t, j, h, val)) || read_back(c, t, j, h, ph, val)) vrvalu[i] = val;
  }
}

}  // namespace kdx
