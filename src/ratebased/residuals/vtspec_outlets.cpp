// VTOSPC: the last rows of the rate-based Newton system: the block's outlet streams, heat-stream
// balances, the total condenser duty and the feed pressures tied to the column in
// equation-oriented use, and the flashes of feeds whose phase split the system computes.
//
// In:     stage profiles and their property derivatives, split fractions, the outlet, heat-stream
//         and feed arrays; records UU_STEXTR, KDXR_RDREA8, KDXR_RDPVAR, KDXR_RDREA9, KDXR_KDXRC5,
//         KDXR_RDQSTM, TPSR_RD3X1, TPSR_RDR3X1, PXDN_RDR3X4, VT_VTGPAR, UU_KDXC13, DU_RDREA4.
// Out:    rows F(R + 1).. (MODE 0) or the values of the same rows' entries AJ(INZ + 1).. in the
//         pattern's order; R (and INZ) advanced; the feed-flash fugacity coefficients.
// Status: none: no row divides by a flow, a fraction or a property value; the property routines
//         report their own failures and the caller compares the row count.
// Kept:   none.
#include <algorithm>
#include <limits>
#include <vector>

#include "engine/du/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/ratebased/correlations/properties.h"
#include "src/ratebased/residuals/vtspec.h"
#include "src/ratebased/structure/structure.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/nwtidx.h"

namespace kdx {
namespace {

// The scales and switches read on every call.
struct OsWords {
  Real sf = 1, sh = 1, st = 1, sp = 1, sv = 1, se = 1;
  bool streams = false, flashes = false, fraction = false, pvar = false, dpvar = false, tsr = false;
  Int formL = 0, formV = 0;
  static OsWords read() {
    OsWords w;
    w.sf = DU_RDREA4.r(3), w.sh = DU_RDREA4.r(4), w.st = DU_RDREA4.r(5), w.sp = DU_RDREA4.r(15);
    w.sv = DU_RDREA4.r(18), w.se = w.sf * w.sh;
    w.streams = on(UU_STEXTR.i(stextr::EO)), w.flashes = on(KDXR_RDREA8.i(rdrea8::FEED_FLASH)), w.fraction = on(KDXR_RDREA8.i(rdrea8::FRACTIONS));
    // A stage pressure is an unknown when the stage pressures are (word 5 of KDXR_RDPVAR), as the
    // layout places them; the feed pressure drops when their status word is -1 or 2.
    w.pvar = on(KDXR_RDPVAR.i(5)), w.dpvar = KDXR_RDREA9.i(17) == -1 || KDXR_RDREA9.i(17) == 2;
    w.tsr = on(PXDN_RDR3X4.i(rdr3x4::BOTTOM_LOOP));
    w.formL = VT_VTGPAR.i(vtgpar::XTRANS), w.formV = VT_VTGPAR.i(vtgpar::YTRANS);
    return w;
  }
};

// Everything VTOSPC was handed, by name.
struct OsArgs {
  Int* ipl;
  Real* x;
  Int nc, nct;
  Int *comps, *kphase, *kopset, *lf1, *vf1, *qrow, *fflash, *fsingle, *fstgl, *fstgv;
  Real *fphi, *fflow, *fz, *fx, *fy, *ft, *fp, *fh, *fhl, *fhv, *fpres, *fdp, *phil, *phiv, *dphil, *dphiv, *dhlf,
      *dhvf, *oz, *of, *oflow, *oh, *op, *ot, *om;
  Int *lsp, *lsx;
  Real* lsf;
  Int *vsp, *vsx;
  Real *vsf, *xs, *ys, *fl, *fv, *cl, *cv, *hl, *dhl, *hv, *dhv, *dvol, *p, *tl, *tv;
  Int *lf2, *vf2;
  const vt::BlockIndex* bix;
  Real *q, *qin, *qout;
  Int *qinloc, *qoutloc;
  Int ncl;
  Int *idxpl, *idxfl;
  Int ncv;
  Int *idxpv, *idxfv;
  Real *w1, *w2;
  Int ldp;
  Real rel;
  Int *iwork, *intv;
};

class Outlets {
 public:
  Outlets(OsArgs& a, const OsWords& w, Int& r, Real* f, Int& inz, Real* aj, bool jac)
      : a_(a), w_(w), r_(r), f_(f), inz_(inz), aj_(aj), jac_(jac) {}

  void row(Real v) {
    ++r_;
    if (!jac_) f_[r_ - 1] = v;
  }
  void put(Real v) { aj_[inz_++] = v; }

  // A. The rows of each material outlet.
  void outlets() {
    const Int nout = TPSR_RDR3X1.i(rdr3x1::NPROD);
    for (Int k = 1; k <= nout; ++k) outlet(k);
  }

  // B. Heat balances of the locations that carry a duty unknown.
  void heat_balances() {
    const Int nloc = TPSR_RD3X1.i(rd3x1::NENTRY), n = TPSR_RD3X1.i(rd3x1::NSTG);
    const Int tsrloc = TPSR_RD3X1.i(rd3x1::NSTGD) + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1;
    const Int nqin = KDXR_RDQSTM.i(words::NQIN), nqout = KDXR_RDQSTM.i(words::NQOUT);
    for (Int j = 1; j <= nloc; ++j) {
      if (!on(a_.qrow[j - 1])) continue;
      // The thermosyphon reboiler's heat streams are those of the bottom stage.
      const Int key = (w_.tsr && j == tsrloc) ? n : j;
      Real v = a_.q[j - 1];
      for (Int h = 1; h <= nqin; ++h)
        if (a_.qinloc[h - 1] == key) v -= a_.qin[h - 1];
      for (Int h = 1; h <= nqout; ++h)
        if (a_.qoutloc[h - 1] == key) v += a_.qout[h - 1];
      row(v / w_.se);
      if (!jac_) continue;
      put(1.0);
      for (Int h = 1; h <= nqin; ++h)
        if (a_.qinloc[h - 1] == key) put(-1.0);
      for (Int h = 1; h <= nqout; ++h)
        if (a_.qoutloc[h - 1] == key) put(1.0);
    }
  }

  // C. The total condenser duty.
  void condenser() {
    if (KDXR_RDREA9.i(30) == 0) return;
    const Int j31 = KDXR_RDREA9.i(31);
    Real v = KDXR_KDXRC5.r(16) - a_.q[0];
    if (j31 > 0) v -= a_.q[j31 - 1];
    row(v / w_.se);
    if (!jac_) return;
    put(1.0), put(-1.0);
    if (j31 > 0) put(-1.0);
  }

  Int feed_stage(Int k) const { return a_.fstgl[k - 1] != 0 ? a_.fstgl[k - 1] : a_.fstgv[k - 1]; }

  // D. Feed pressures.
  void feed_pressures() {
    if (KDXR_RDREA9.i(17) <= 0) return;
    for (Int k = 1; k <= TPSR_RDR3X1.i(rdr3x1::NFEED); ++k) {
      const Int q = feed_stage(k);
      row((a_.fpres[k - 1] - a_.fdp[k - 1] - a_.p[q - 1]) / w_.sp);
      if (!jac_) continue;
      put(1.0);
      if (w_.pvar) put(-1.0);
      if (w_.dpvar) put(-1.0);
    }
  }

  // E. Feed flashes.
  void feed_flashes() {
    for (Int k = 1; k <= TPSR_RDR3X1.i(rdr3x1::NFEED); ++k)
      if (on(a_.fflash[k - 1])) flash(k);
  }

 private:
  Real t_factor(bool vap, Int pos, Real z) const {
    const Int form = vap ? w_.formV : w_.formL;
    return form == 1 ? 2.0 * a_.x[pos - 1] : form == 2 ? z : 1.0;
  }

  // Which side's composition unknowns a component has at a stage (fraction form rule).
  bool admitted_liquid(Int i, Int s) const {
    const Int c = a_.kphase[i - 1];
    const bool f1 = on(a_.lf1[s - 1]), f2 = on(a_.lf2[s - 1]);
    return c <= 0 && (f1 || f2) && !(c < 0 && f2);
  }
  bool admitted_vapour(Int i, Int s) const {
    const Int c = a_.kphase[i - 1];
    const bool f1 = on(a_.vf1[s - 1]), f2 = on(a_.vf2[s - 1]);
    return c >= 0 && (f1 || f2) && !(c > 0 && f2);
  }

  // One side of a stage as the outlet rows see it.
  struct Side {
    bool vap = false, f1 = false, f12 = false, var = false;
    Real frac = 0.0, flow = 0.0, h = 0.0, temp = 0.0;
    const Real *z = nullptr, *c = nullptr, *dh = nullptr;
    Int first = 0;  // position of the first composition unknown
  };
  Side side(Int s, bool vap, Int off) const {
    Side d;
    d.vap = vap;
    d.f1 = on(vap ? a_.vf1[s - 1] : a_.lf1[s - 1]);
    d.f12 = d.f1 || on(vap ? a_.vf2[s - 1] : a_.lf2[s - 1]);
    const Int start = vap ? a_.vsp[s - 1] : a_.lsp[s - 1];
    const Real* fr = vap ? a_.vsf : a_.lsf;
    if (d.f1 && off == -2)
      d.frac = 1.0;
    else if (d.f1 && off >= 0)
      d.frac = fr[start + off - 1], d.var = true;
    d.flow = (vap ? a_.fv : a_.fl)[s - 1];
    d.h = (vap ? a_.hv : a_.hl)[s - 1];
    d.temp = (vap ? a_.tv : a_.tl)[s - 1];
    d.z = (vap ? a_.ys : a_.xs) + (s - 1) * a_.nc;
    d.c = (vap ? a_.cv : a_.cl) + (s - 1) * a_.nc;
    d.dh = (vap ? a_.dhv : a_.dhl) + (s - 1) * (a_.nc + 2);
    // Positions matter only for square-root unknowns, whose entries carry 2u.
    if (jac_ && (vap ? w_.formV : w_.formL) == 1) d.first = vap ? vt::VTIXOF(*a_.bix, s, 2) : a_.ipl[s - 1];
    return d;
  }

  // Molar volume of a side at its stage state; with derivatives in the Jacobian mode.
  Real volume(Int s, const Side& d, std::vector<Real>& dv) {
    Int kopt = jac_ ? 3 : 1, iph = d.vap ? 1 : 2, ldp = a_.ldp, ncf = a_.nc, zero = 0, stg = 0;
    Int& n = d.vap ? a_.ncv : a_.ncl;
    Int* ip = d.vap ? a_.idxpv : a_.idxpl;
    Int* ix = d.vap ? a_.idxfv : a_.idxfl;
    Real t = d.temp, pr = a_.p[s - 1], v = 0.0;
    dv.assign(size_t(a_.nc + 2), 0.0);
    std::vector<Real> z(d.z, d.z + a_.nc);
    VTVOLM(kopt, iph, ldp, a_.kopset + 6 * (s - 1), t, pr, ncf, &zero, z.data(), v, dv.data(), n, ip, ix, stg, a_.w1,
           a_.w2, a_.rel);
    return v;
  }

  void outlet(Int k) {
    Int s = 0, code = 0, pseudo = 0, partner = 0, above = 0, pl = 0, p2 = 0, pv = 0, source = 0;
    // INTV comes without its length, as the contract hands it on.
    NWTIDX(k, a_.lf1, a_.lsp, a_.lsx, a_.vf1, a_.vsp, a_.vsx, a_.vf1, a_.vsp, a_.vsx, a_.iwork,
           IVec(a_.intv, std::numeric_limits<Int>::max() / 2), s, code, pseudo, partner, above, pl, p2, pv, source);
    const Side L = side(s, false, pl), V = side(s, true, pv);
    const bool vf1 = V.f1, lf1 = L.f1;
    if (code == -1 && lf1 && vf1)
      two_phase(k, s, L, V);
    else if (code == 1 || (code == -1 && vf1 && !lf1))
      one_phase(k, s, V);
    else
      one_phase(k, s, L);
  }

  Real& OZ(Int i, Int k) const { return a_.oz[(k - 1) * a_.nct + i - 1]; }
  Real& OF(Int i, Int k) const { return a_.of[(k - 1) * a_.nct + i - 1]; }

  void one_phase(Int k, Int s, const Side& d) {
    const Int nc = a_.nc, nct = a_.nct;
    const bool frac = w_.fraction;
    const Real fk = d.f1 ? d.frac : 0.0;
    // 1. Compositions.
    Int m = 0;
    for (Int i = 1; i <= nct; ++i) {
      if (frac)
        row(i <= nc ? d.z[i - 1] - OZ(i, k) : -OZ(i, k));
      else
        row(i <= nc ? (fk * d.c[i - 1] - OF(i, k)) / w_.sf : -OF(i, k) / w_.sf);
      if (!jac_) continue;
      put(-1.0);
      if (i > nc) continue;
      if (frac) {
        if (d.vap ? admitted_vapour(i, s) : admitted_liquid(i, s))
          ++m, put(t_factor(d.vap, d.first + m - 1, d.z[i - 1]));
      } else if ((d.vap ? a_.kphase[i - 1] >= 0 : a_.kphase[i - 1] <= 0) && d.f1) {
        ++m;
        put(fk * d.flow / w_.sf * t_factor(d.vap, d.first + m - 1, d.z[i - 1]));
        put(fk * d.z[i - 1]);
        if (d.var) put(d.c[i - 1] / w_.sf);
      }
    }
    // 2. Total flow.
    row((fk * d.flow - a_.oflow[k - 1]) / w_.sf);
    if (jac_) {
      put(-1.0);
      if (d.f1) {
        put(fk);
        if (d.var) put(d.flow / w_.sf);
      }
    }
    // 3. Molar enthalpy.
    row(d.f12 ? (d.h - a_.oh[k - 1]) / w_.sh : -a_.oh[k - 1] / w_.sh);
    if (jac_) {
      put(-1.0);
      if (d.f12) derivative_entries(s, d, d.dh, w_.sh);
    }
    // 4. Pressure.
    pressure_row(k, s);
    if (!frac) return;
    // 5. Temperature and molar volume.
    temperature_row(k, d.temp);
    std::vector<Real> dv;
    const Real v = d.f12 ? volume(s, d, dv) : 0.0;
    row(d.f12 ? (v - a_.om[k - 1]) / w_.sv : -a_.om[k - 1] / w_.sv);
    if (jac_) {
      put(-1.0);
      if (d.f12) derivative_entries(s, d, dv.data(), w_.sv);
    }
  }

  // An outlet's pressure and temperature rows against the stage's.
  void pressure_row(Int k, Int s) {
    row((a_.p[s - 1] - a_.op[k - 1]) / w_.sp);
    if (!jac_) return;
    put(-1.0);
    if (w_.pvar) put(1.0);
  }
  void temperature_row(Int k, Real t) {
    row((t - a_.ot[k - 1]) * w_.st);
    if (jac_) put(-1.0), put(1.0);
  }

  // The composition, temperature and pressure entries of a stage property over a scale.
  void derivative_entries(Int s, const Side& d, const Real* dp, Real scale) {
    const Int nc = a_.nc;
    Int m = 0;
    for (Int i = 1; i <= nc; ++i) {
      if (!(d.vap ? admitted_vapour(i, s) : admitted_liquid(i, s))) continue;
      ++m;
      put(dp[i - 1] / scale * t_factor(d.vap, d.first + m - 1, d.z[i - 1]));
    }
    put(dp[nc] / (w_.st * scale));
    if (w_.pvar) put(w_.sp * dp[nc + 1] / scale);
  }

  void two_phase(Int k, Int s, const Side& L, const Side& V) {
    const Int nc = a_.nc, nct = a_.nct;
    const bool frac = w_.fraction;
    const Real Fk = a_.oflow[k - 1];
    const auto comp_side = [&](const Side& d, Int i, Int& m) {
      const bool adm = d.vap ? (a_.kphase[i - 1] >= 0) : (a_.kphase[i - 1] <= 0);
      if (!adm || !d.f1) return;
      ++m;
      put(d.frac * d.flow / w_.sf * t_factor(d.vap, d.first + m - 1, d.z[i - 1]));
      put(d.frac * d.z[i - 1]);
      if (d.var) put(d.c[i - 1] / w_.sf);
    };
    Int ml = 0, mv = 0;
    for (Int i = 1; i <= nct; ++i) {
      // In the fraction form the stream's component flow is z F.
      const Real fi = frac ? OZ(i, k) * Fk : OF(i, k);
      row(i <= nc ? (L.frac * L.c[i - 1] + V.frac * V.c[i - 1] - fi) / w_.sf : -fi / w_.sf);
      if (!jac_) continue;
      if (frac)
        put(-Fk / w_.sf), put(-OZ(i, k));
      else
        put(-1.0);
      if (i > nc) continue;
      comp_side(L, i, ml);
      comp_side(V, i, mv);
    }
    row((L.frac * L.flow + V.frac * V.flow - Fk) / w_.sf);
    if (jac_) {
      put(-1.0);
      put(L.frac);
      if (L.var) put(L.flow / w_.sf);
      put(V.frac);
      if (V.var) put(V.flow / w_.sf);
    }
    row((L.frac * L.flow * L.h + V.frac * V.flow * V.h - Fk * a_.oh[k - 1]) / w_.se);
    if (jac_) mixed_entries(k, L, V, L.dh, V.dh, L.h, V.h, a_.oh[k - 1], w_.sh);
    pressure_row(k, s);
    if (!frac) return;
    temperature_row(k, L.temp);
    std::vector<Real> dvl, dvv;
    const Real vl = L.frac != 0.0 ? volume(s, L, dvl) : 0.0;
    const Real vv = V.frac != 0.0 ? volume(s, V, dvv) : 0.0;
    if (dvl.empty()) dvl.assign(size_t(nc + 2), 0.0);
    if (dvv.empty()) dvv.assign(size_t(nc + 2), 0.0);
    row((L.frac * L.flow * vl + V.frac * V.flow * vv - Fk * a_.om[k - 1]) / (w_.sv * w_.sf));
    if (jac_) mixed_entries(k, L, V, dvl.data(), dvv.data(), vl, vv, a_.om[k - 1], w_.sv);
  }

  // The entries of a two-phase stream's enthalpy or volume row: the stream's property PK and
  // flow, then each side's composition, flow and fraction entries, then T and P (SCALE: sH or sV).
  void mixed_entries(Int k, const Side& L, const Side& V, const Real* dl, const Real* dv, Real pl, Real pv, Real pk,
                     Real scale) {
    const Int nc = a_.nc;
    const Real big = w_.sf * scale;
    put(-a_.oflow[k - 1] / w_.sf), put(-pk / scale);
    const auto part = [&](const Side& d, const Real* dp, Real prop) {
      if (!d.f1) return;
      Int m = 0;
      for (Int i = 1; i <= nc; ++i) {
        if (!(d.vap ? a_.kphase[i - 1] >= 0 : a_.kphase[i - 1] <= 0)) continue;
        ++m;
        put(dp[i - 1] * d.frac * d.flow / big * t_factor(d.vap, d.first + m - 1, d.z[i - 1]));
      }
      put(d.frac * prop / scale);
      if (d.var) put(prop * d.flow / big);
    };
    part(L, dl, pl);
    part(V, dv, pv);
    put((dl[nc] * L.frac * L.flow + dv[nc] * V.frac * V.flow) / (w_.st * big));
    if (w_.pvar) put(w_.sp * (dl[nc + 1] * L.frac * L.flow + dv[nc + 1] * V.frac * V.flow) / big);
  }

  // The rows of the flash of feed k: component balances, phase equilibria, total mass, energy,
  // the two part enthalpies and the pressure, over the admitted components.
  void flash(Int k) {
    const Int nc = a_.nc, nct = a_.nct, q = feed_stage(k);
    const bool single = on(a_.fsingle[k - 1]), frac = w_.fraction;
    std::vector<Int> adm;
    if (single)
      adm.push_back(UU_KDXC13.i(uufw::WATER));
    else
      for (Int i = 1; i <= nc; ++i) adm.push_back(i);
    const Real phi = a_.fphi[k - 1], pc = std::min(std::max(phi, 0.0), 1.0), g = (pc > 0.0 && pc < 1.0) ? 1.0 : 0.0;
    const Real ff = a_.fflow[k - 1];
    Real* z = a_.fz + (k - 1) * nct;
    Real* x = a_.fx + (k - 1) * nct;
    Real* y = a_.fy + (k - 1) * nct;
    // Fugacity coefficients and part enthalpies at the flash's own temperature and pressure.
    // The flash's own pressure is an unknown: its rows always take the pressure slopes.
    Int ncf = nc, kopt = jac_ ? 3 : 1, lswap = a_.fsingle[k - 1], ldp = jac_ ? -1 : 0;
    Int level = UU_KDXRC1.i(uurc1::PLEVEL);
    Real t = a_.ft[k - 1], p = a_.fp[k - 1], hls = 0.0, hvs = 0.0;
    std::vector<Real> dphil(size_t(nc * (nc + 2)), 0.0), dphiv = dphil, dhl(size_t(nc + 2), 0.0), dhv = dhl;
    Real* dpl = a_.dphil ? a_.dphil : dphil.data();
    Real* dpv = a_.dphiv ? a_.dphiv : dphiv.data();
    Real* dhls = a_.dhlf ? a_.dhlf : dhl.data();
    Real* dhvs = a_.dhvf ? a_.dhvf : dhv.data();
    VTKHIN(ncf, t, p, x, y, a_.comps, a_.kopset + 6 * (q - 1), a_.phil, a_.phiv, hls, hvs, dpl, dpv, dhls, dhvs, a_.w1,
           lswap, &level, kopt, ldp, a_.rel, a_.kphase, a_.ncl, a_.idxpl, a_.idxfl, a_.ncv, a_.idxpv, a_.idxfv, a_.w2);
    const auto DL = [&](Int i, Int m) { return dpl[(m - 1) * nc + i - 1]; };
    const auto DV = [&](Int i, Int m) { return dpv[(m - 1) * nc + i - 1]; };
    // 1. Component balances. A feed wholly of one phase has no part of the other in its balance;
    // a component that only the absent phase holds (an ion in a gas) would then have its balance
    // and its equilibrium row on the same fraction, and the absent part's fraction in no row: its
    // balance is taken on that part instead (the feed brings none of it, so both read 0).
    for (Int i : adm) {
      const Int cls = a_.kphase[i - 1];
      const bool on_absent = (pc >= 1.0 && cls < 0) || (pc <= 0.0 && cls > 0);
      const Real wv = on_absent ? 1.0 - pc : pc, wl = 1.0 - wv;
      const Real b = z[i - 1] - wv * y[i - 1] - wl * x[i - 1];
      row(frac ? b : ff * b / w_.sf);
      if (!jac_) continue;
      if (frac) {
        if (w_.streams) put(1.0);
        put(-wl), put(-wv), put(g * (x[i - 1] - y[i - 1]));
      } else {
        if (w_.streams)
          for (Int m = 1; m <= nc; ++m) put((m == i ? 1.0 : 0.0) - (wv * y[i - 1] + wl * x[i - 1]));
        put(-wl * ff / w_.sf), put(-wv * ff / w_.sf), put(g * (x[i - 1] - y[i - 1]) * ff / w_.sf);
      }
    }
    // 2. Phase equilibria.
    for (Int i : adm) {
      const Int cls = a_.kphase[i - 1];
      row(cls > 0 ? x[i - 1] : cls < 0 ? y[i - 1] : x[i - 1] * a_.phil[i - 1] - y[i - 1] * a_.phiv[i - 1]);
      if (!jac_) continue;
      if (cls != 0) {
        put(1.0);
        continue;
      }
      for (Int m : adm) put(x[i - 1] * DL(i, m) + (m == i ? a_.phil[i - 1] : 0.0));
      for (Int m : adm) put(-y[i - 1] * DV(i, m) - (m == i ? a_.phiv[i - 1] : 0.0));
      put((x[i - 1] * DL(i, nc + 1) - y[i - 1] * DV(i, nc + 1)) / w_.st);
      put(w_.sp * (x[i - 1] * DL(i, nc + 2) - y[i - 1] * DV(i, nc + 2)));
    }
    // 3. Total mass.
    Real sum = pc - phi;
    for (Int i : adm) sum += y[i - 1] - x[i - 1];
    row(sum);
    if (jac_) {
      for (size_t n = 0; n < adm.size(); ++n) put(-1.0);
      for (size_t n = 0; n < adm.size(); ++n) put(1.0);
      put(g - 1.0);
    }
    // 4. Energy.
    const Real hl = a_.fhl[k - 1], hv = a_.fhv[k - 1];
    row((a_.fh[k - 1] - pc * hv - (1.0 - pc) * hl) / w_.sh);
    if (jac_) {
      if (w_.streams) put(1.0);
      put((hl - hv) * g / w_.sh), put(-(1.0 - pc)), put(-pc);
    }
    // 5, 6. The part enthalpies against the property method's.
    const auto part = [&](Real h, Real hs, const Real* dh) {
      row((h - hs) / w_.sh);
      if (!jac_) return;
      for (Int m : adm) put(-dh[m - 1] / w_.sh);
      put(1.0), put(-dh[nc] / (w_.sh * w_.st)), put(-w_.sp * dh[nc + 1] / w_.sh);
    };
    part(hl, hls, dhls);
    part(hv, hvs, dhvs);
    // 7. Pressure: the feed's own, as the closed solve splits it.
    row((p - a_.fpres[k - 1]) / w_.sp);
    if (jac_) {
      put(1.0);
      if (w_.streams) put(-1.0);
    }
  }

  OsArgs& a_;
  const OsWords& w_;
  Int& r_;
  Real* f_;
  Int& inz_;
  Real* aj_;
  bool jac_;
};

}  // namespace

void VTOSPC(Int* ipl, Real* x, Int& r, Real* f, Int& inz, Real* aj, Int& nc, Int& nct, Int* comps, Int* kphase,
            Int* kopset, Int* lf1, Int* vf1, Int* /*unused14*/, Int* /*unused15*/, Int* qrow, Int* fflash, Int* fsingle,
            Int* fstgl, Int* fstgv, Real* fphi, Real* fflow, Real* fz, Real* fx, Real* fy, Real* ft, Real* fp, Real* fh,
            Real* fhl, Real* fhv, Real* fpres, Real* fdp, Real* phil, Real* phiv, Real* dphil, Real* dphiv, Real* dhlf,
            Real* dhvf, Real* oz, Real* of, Real* oflow, Int* /*unused42*/, Int* /*unused43*/, Real* oh, Real* op,
            Real* ot, Real* om, Int* lsp, Int* lsx, Real* lsf, Int* vsp, Int* vsx, Real* vsf, Real* xs, Real* ys,
            Real* fl, Real* fv, Real* cl, Real* cv, Real* hl, Real* dhl, Real* hv, Real* dhv, Real* dvol, Real* p,
            Real* tl, Real* tv, Int* lf2, Int* vf2, const vt::BlockIndex& bix, Real* q, Real* qin, Real* qout,
            Int* qinloc, Int* qoutloc, Int* /*unused76*/, Int& ncl, Int* idxpl, Int* idxfl, Int& ncv, Int* idxpv,
            Int* idxfv, Real* w1, Real* w2, Int& ldp, Int& mode, Real& rel, Int* iwork, Int* intv) {
  OsArgs a{ipl,   x,     nc,    nct,  comps, kphase, kopset, lf1,   vf1,  qrow,   fflash,  fsingle, fstgl, fstgv,
           fphi,  fflow, fz,    fx,   fy,    ft,     fp,     fh,    fhl,  fhv,    fpres,   fdp,     phil,  phiv,
           dphil, dphiv, dhlf,  dhvf, oz,    of,     oflow,  oh,    op,   ot,     om,      lsp,     lsx,   lsf,
           vsp,   vsx,   vsf,   xs,   ys,    fl,     fv,     cl,    cv,   hl,     dhl,     hv,      dhv,   dvol,
           p,     tl,    tv,    lf2,  vf2,   &bix,   q,      qin,   qout, qinloc, qoutloc, ncl,     idxpl, idxfl,
           ncv,   idxpv, idxfv, w1,   w2,    ldp,    rel,    iwork, intv};
  const OsWords w = OsWords::read();
  Outlets o(a, w, r, f, inz, aj, mode != 0);
  if (w.streams) {
    o.outlets();
    o.heat_balances();
    o.condenser();
    o.feed_pressures();
  }
  if (w.flashes) o.feed_flashes();
}

}  // namespace kdx
