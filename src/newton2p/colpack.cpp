// Packing and unpacking of the column-level unknowns of the two-phase Newton system: stage
// totals, side-draw flows, duties, the column specifications in their bases, top temperature and
// pressure, pressure drops and sections, subcooling, the heat balance, feed pressure drops and
// the design-specification variables. Every other unknown keeps its position.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/props/pputl.h"
#include "engine/uu/uu.h"
#include "src/newton2p/stagepack.h"
#include "src/records/records.h"
#include "src/shared/keywords.h"
#include "src/shared/property_scales.h"
#include "src/shared/weights.h"

namespace kdx::cmb {
namespace {

Real sf() { return DU_RDREA4.r(3); }
Real sfh() { return DU_RDREA4.r(3) * DU_RDREA4.r(4); }
Real st() { return DU_RDREA4.r(5); }
Real sts() { return DU_RDREA4.r(13); }
Real sp() { return DU_RDREA4.r(15); }
Real missing() { return DMS_RGLOB.r(dmsw::RMISS); }

// The column specifications in the walk's order: status word of KDXR_RDREA9, count word of
// KDXR_RDR3X6, own basis word of KDXR_RDIBAS, keyword, the record words of the mole, mass and
// standard-volume values, and the scale word of DU_RDREA4 (0: flow scale; -1: none).
struct SpecRow {
  int status, count, basis;
  std::string_view key;
  int mole, mass, vol, scale;
};
constexpr SpecRow kRows[8] = {{1, 6, 1, "D", 6, 1, 2, 0},         {2, 7, 2, "B", 7, 3, 4, 0},
                              {3, 8, 10, "RR", 2, 11, 12, 16},    {4, 9, 3, "L1", 4, 5, 6, 0},
                              {5, 10, 11, "BR", 3, 13, 14, 17},   {6, 11, 4, "VN", 5, 7, 8, 0},
                              {28, 14, 12, "DF", 13, 15, 17, -1}, {29, 14, 12, "BF", 14, 16, 18, -1}};

Real& spec_record(const SpecRow& r, Int b) {
  if (b == 0) return r.mole == 13 || r.mole == 14 ? KDXR_RDRMOL(r.mole).r : KDXR_KDXRC4(r.mole).r;
  return b == 1 ? KDXR_RDRBAS(r.mass).r : KDXR_RDRBAS(r.vol).r;
}

Int entry_basis(const SpecRow& r, Int e) {
  return KDXR_RDR3X6.i(r.count) == 1 ? KDXR_RDIBAS.i(r.basis) : KDXR_RDREA9.i(24 + e);
}

// Average molecular weight (b = 1) or standard volume (b = 2) of stage j's phase fractions; 1 on
// the mole basis.
Real average(const ColumnState& c, RMat f, Int j, Int b) {
  if (b == 0) return 1.0;
  Int n = f.rows();
  const Int* idx = c.complist.data();
  const Real* x = f.data() + (j - 1) * n;
  return b == 1 ? PPUTL_AVEMW(&n, idx, x) : PPUTL_AVEVL(&n, idx, x);
}
// Mass or standard-volume flow of stage j's solids (their total on the mole basis).
Real solids(const Shape& sh, const StageState& s, const ColumnState& c, Int j, Int b) {
  if (sh.nsolid < 1) return 0.0;
  if (b == 0) return s.S(j);
  if (c.complist.size() < sh.nctot || s.s.rows() < sh.nsolid) return 0.0;
  const Int* idx = c.complist.data() + sh.nc;
  const Real* f = s.s.data() + (j - 1) * sh.nsolid;
  return b == 1 ? RDMWSM(sh.nsolid, idx, f) : RDVLSM(sh.nsolid, idx, f);
}

// The value of specification row r in basis b from the column state.
Real spec_value(const Shape& sh, const StageState& s, const ColumnState& c, int r, Int b) {
  const Int n = sh.nstg;
  const Real mx1 = average(c, s.x, 1, b), my1 = average(c, s.y, 1, b);
  const Real mxn = average(c, s.x, n, b), myn = average(c, s.y, n, b);
  const Real draw = s.fL(1) - 1.0;
  const Real d = s.Lt(1) * draw * mx1 + s.Vt(1) * my1 + draw * solids(sh, s, c, 1, b);
  const Real bot = s.Lt(n) * mxn + solids(sh, s, c, n, b);
  switch (r) {
    case 0: return d;
    case 1: return bot;
    case 2: return mx1 * s.Lt(1) / (my1 * s.Vt(1) + mx1 * draw * s.Lt(1));
    case 3: return s.Lt(1) * mx1;
    case 4: return myn * s.Vt(n) / s.Lt(n) / mxn;
    case 5: return s.Vt(n) * myn;
    default: {
      // Distillate or bottoms over the feed of the ratio's streams and components.
      Real fs = 0.0;
      for (Int a = 1; a <= c.rfeeds.size(); ++a)
        for (Int q = 1; q <= c.rcomps.size(); ++q) {
          const Int k = c.rfeeds(a), i = c.rcomps(q);
          if (k < 1 || k > c.F.size() || i < 1 || i > c.z.rows()) continue;
          const Int cn = i <= c.complist.size() ? c.complist(i) : i;
          const Real w = b == 0 ? 1.0 : b == 1 ? CMPMW(cn) : CMPVLS(cn);
          fs += w * c.F(k) * c.z(i, k);
        }
      const Real num = r == 6 ? d : bot;
      spec_record(kRows[r == 6 ? 0 : 1], b) = num;
      return num / std::max(1.0e-33, fs);
    }
  }
}

Real& ratio_scale(const SpecRow& r) { return DU_RDREA4.r(r.scale); }

struct Packer : Sink {
  const Shape& sh;
  const Lists& ls;
  StageState& s;
  ColumnState& c;
  const Vectors& out;
  Int n = 0, psec = 0, dsec = 0;
  Real table[18] = {};
  Int bases[18] = {};
  bool have_table = false;
  Packer(const Shape& h, const Lists& l, StageState& t, ColumnState& cs, const Vectors& o)
      : sh(h), ls(l), s(t), c(cs), out(o) {}

  void put(Real x, Real lo, Real hi, Real sc) { out.x(n) = x, out.lo(n) = lo, out.hi(n) = hi, out.scale(n) = sc; }
  void flow(Real v) {
    const Real x = v / sf(), m = std::max(1.0e-5, x);
    put(x, 0.0, 1000.0 * m, 0.5 * m);
  }
  void pressure(Real p) {
    const Real x = p / sp();
    put(x, std::max(1.0, std::min(0.01 * p, 100.0)) / sp(), 1000.0 * std::fabs(x), 0.1 * x);
  }
  void drop(Real v) {
    const Real x = v / sp(), m = 1000.0 * std::max(std::fabs(x), 1.0);
    put(x, -m, m, 0.1 * x);
  }
  Real& drop_value(int w) {
    Real& v = KDXR_KDXDP(w).r;
    if (dms::marker_or_above(v, missing())) v = 0.0;
    return v;
  }

  void spec(Int row, Int e) {
    if (!have_table) CSPTAB(ls.intv, ls.realv, table + 1, bases + 1), have_table = true;
    const SpecRow& r = kRows[row - 1];
    const Int b = entry_basis(r, e);
    const Real v = spec_value(sh, s, c, static_cast<int>(row - 1), b);
    spec_record(r, b) = v;
    if ((row == 7 || row == 8) && b == KDXR_RDIBAS.i(12)) KDXR_RDRMOL.r(row == 7 ? 11 : 12) = v;
    Real x = v;
    if (row != 2 || !KDXR_KDXRC8.on(kdxrc8::ZEROB)) SPCTYP(r.key, v, b, table + 1, bases + 1, x);
    if (r.scale > 0) {
      if (dms::marker_or_above(ratio_scale(r), missing())) ratio_scale(r) = std::max(x, 0.01);
      x /= ratio_scale(r);
      const Real m = std::max(1.0e-5, x);
      put(x, 0.1 * x, 1000.0 * m, 0.1 * m);
      return;
    }
    if (r.scale == 0) x /= sf();
    const Real m = std::max(1.0e-5, x);
    put(x, 0.0, 1000.0 * m, 0.5 * m);
  }

  void design(Int e) {
    const Int t = c.dstype(e);
    Real v = c.dsval(e);
    if (t == 3 || t == 22 || t == 23 || t == 28) {
      const Real x = v / sf();
      put(x, 0.0, 1000.0 * std::fabs(x), 0.1 * x);
    } else if (t == 5) {
      const Real x = v * st();
      put(x, 0.5 * x, 1.5 * x, sts() * st());
    } else if (t >= 6 && t <= 8) {
      const Real x = v / property_scale(c.dsscale.size() >= e ? c.dsscale(e) : missing(), v, missing());
      put(x, 0.0, 1000.0 * std::fabs(x), 0.1 * x);
    } else {
      put(v, 0.0, 1000.0 * std::fabs(v), 0.1 * v);
    }
  }

  void var(const Item& it) override {
    ++n;
    switch (it.kind) {
      case K::LIQ_FLOW: flow(s.Lt(it.s)); break;
      case K::VAP_FLOW: flow(s.Vt(it.s)); break;
      case K::LIQ_SDFLOW: flow(c.lsdv(it.s)); break;
      case K::VAP_SDFLOW: flow(c.vsdv(it.s)); break;
      case K::DUTY: {
        const Real x = (c.Q(it.s) - (c.loss.size() ? c.loss(it.s) : 0.0)) / sfh();
        const Real m = 1000.0 * std::max(0.001, std::fabs(x));
        put(x, -m, m, 0.1);
        break;
      }
      case K::SPEC: spec(it.a, it.b); break;
      case K::PCOND_TEMP: {
        if (!have_table) CSPTAB(ls.intv, ls.realv, table + 1, bases + 1), have_table = true;
        Real t1 = KDXR_KDXRC4.r(10);
        SPCTYP("T1", t1, 0, table + 1, bases + 1, t1);
        KDXR_KDXRC4.r(10) = t1;
        const Real x = t1 * st();
        put(x, 0.5 * x, 1.5 * x, sts() * st());
        break;
      }
      case K::PRESSURE_1: pressure(s.P(1)); break;
      case K::PDROP_COND: drop(drop_value(2)); break;
      case K::PDROP_SC: drop(drop_value(it.a == 12 ? 3 : 4)); break;
      case K::PSPEC: pressure(c.secp(++psec)); break;
      case K::PDROP_SEC: drop(c.secdp(++dsec)); break;
      case K::SCTEMP: {
        const Real x = c.tsub * st();
        put(x, 0.5 * x, 1.5 * x, sts() * st());
        break;
      }
      case K::DEGSUB: {
        const Real x = (s.T(1) - c.tsub) * st(), m = 100.0 * std::max(1.0, std::fabs(x));
        put(x, -m, m, sts() * st());
        break;
      }
      case K::SCDUTY: put(KDXR_KDXRC5.r(12) / sfh(), -1000.0, 1000.0, 0.1); break;
      case K::TCOND_HDUTY: {
        Real qb = c.Q(1);
        if (KDXR_RDREA9.i(15) != 0 && UU_KDXRC1.i(uurc1::SUBCOOL) > 0) qb += KDXR_KDXRC5.r(12);
        KDXR_KDXRC5.r(16) = qb;
        put(qb / sfh(), -1000.0, 1000.0, 0.1);
        break;
      }
      case K::PRDROP: drop(c.fdp(it.a)); break;
      case K::DSVAR: design(it.a); break;
      default: break;
    }
  }
};

struct Unpacker : Sink {
  const Shape& sh;
  const Lists& ls;
  StageState& s;
  ColumnState& c;
  RVec x;
  Int n = 0, psec = 0, dsec = 0;
  bool pressures = false;
  Int drop_word = 0;  // the drop unknown's switch word (12 a stage's, 13 the column's), 0 none
  Unpacker(const Shape& h, const Lists& l, StageState& t, ColumnState& cs, RVec v) : sh(h), ls(l), s(t), c(cs), x(v) {}

  void spec(Int row, Int e, Real v) {
    const SpecRow& r = kRows[row - 1];
    const Int b = entry_basis(r, e);
    Real val = v;
    if (r.scale > 0) {
      if (dms::marker_or_above(ratio_scale(r), missing())) {
        const Real now = spec_value(sh, s, c, static_cast<int>(row - 1), b);
        spec_record(r, b) = now;
        ratio_scale(r) = std::max(now, 0.01);
      }
      val = ratio_scale(r) * v;
    } else if (r.scale == 0) {
      val = sf() * v;
    }
    spec_record(r, b) = val;
    if ((row == 7 || row == 8) && b == KDXR_RDIBAS.i(12)) KDXR_RDRMOL.r(row == 7 ? 11 : 12) = val;
  }

  void design(Int e, Real v) {
    const Int t = c.dstype(e);
    Real& val = c.dsval(e);
    if (t == 3 || t == 22 || t == 23 || t == 28) {
      val = sf() * v;
    } else if (t == 5) {
      val = v / st();
    } else if (t >= 6 && t <= 8) {
      val = property_scale(c.dsscale.size() >= e ? c.dsscale(e) : missing(), val, missing()) * v;
    } else {
      val = v;
    }
  }

  void var(const Item& it) override {
    ++n;
    const Real v = x(n);
    switch (it.kind) {
      case K::LIQ_FLOW: c.ltot(it.s) = sf() * v; break;
      case K::VAP_FLOW: c.vtot(it.s) = sf() * v; break;
      case K::LIQ_SDFLOW: c.lsdv(it.s) = sf() * v; break;
      case K::VAP_SDFLOW: c.vsdv(it.s) = sf() * v; break;
      case K::DUTY: c.Q(it.s) = sfh() * v + (c.loss.size() ? c.loss(it.s) : 0.0); break;
      case K::SPEC: spec(it.a, it.b, v); break;
      case K::PCOND_TEMP: KDXR_KDXRC4.r(10) = v / st(); break;
      case K::PRESSURE_1: s.P(1) = sp() * v, pressures = true; break;
      case K::PDROP_COND: KDXR_KDXDP.r(2) = sp() * v, pressures = true; break;
      case K::PDROP_SC: KDXR_KDXDP.r(it.a == 12 ? 3 : 4) = sp() * v, pressures = true, drop_word = it.a; break;
      case K::PSPEC: c.secp(++psec) = sp() * v; break;
      case K::PDROP_SEC: c.secdp(++dsec) = sp() * v; break;
      case K::SCTEMP: KDXR_KDXRC5.r(kdxrc5::TSUB) = v / st(), UU_KDXC10.r(uufw::TSUB) = KDXR_KDXRC5.r(kdxrc5::TSUB); break;
      case K::DEGSUB: KDXR_KDXRC5.r(kdxrc5::DTSUB) = v / st(); break;
      case K::SCDUTY: {
        // The unknown subcools reflux and distillate when both leave subcooled; the stored duty is
        // the reflux's, as the packing reads it back.
        KDXR_KDXRC5.r(12) = sfh() * v;
        const Real g = UU_KDXRC1.i(24) != 0 || UU_KDXC12.on(uufw::FWON) || s.fL.size() == 0 || s.fL(1) == 0.0 ? 1.0 : s.fL(1);
        UU_KDXC10.r(uufw::QSUB) = KDXR_KDXRC5.r(12) / g;
        break;
      }
      case K::TCOND_HDUTY: KDXR_KDXRC5.r(16) = sfh() * v; break;
      case K::PRDROP: c.fdp(it.a) = sp() * v; break;
      case K::DSVAR: design(it.a, v); break;
      default: break;
    }
  }

  // A column pressure unknown moves the pressure profile of the stages below the top.
  void profile() {
    if (!pressures || !KDXR_RDPVAR.on(1)) return;
    const Int ns = sh.nstg;
    KDXR_KDXDP.r(1) = s.P(1);
    Int from = 2, m = UU_KDXRC1.i(uurc1::NSTGM1);
    if (KDXR_RDIPKD.i(1) != 1) {
      // (a profile without a condenser drop of its own has none stored)
      if (ns >= 2) s.P(2) = s.P(1) + (dms::given(KDXR_KDXDP.r(2)) ? KDXR_KDXDP.r(2) : 0.0);
      from = 3, m = UU_KDXRC1.i(uurc1::NSTGM2);
    }
    if (ns < from) return;
    // The drop unknown of the system steps the stages (a column's drop given beside a stored
    // stage drop is the one that moves); without one, the stored drops.
    Real d = 0.0;
    if (drop_word == 13)
      d = m != 0 ? KDXR_KDXDP.r(4) / static_cast<Real>(m) : 0.0;
    else if (dms::given(KDXR_KDXDP.r(3)))
      d = KDXR_KDXDP.r(3);
    else if (dms::given(KDXR_KDXDP.r(4)) && m != 0)
      d = KDXR_KDXDP.r(4) / static_cast<Real>(m);
    for (Int j = from; j <= ns; ++j) s.P(j) = s.P(j - 1) + d;
  }
};

}  // namespace

void pack_column(const Layout& lay, const Shape& sh, const Lists& ls, StageState& st, ColumnState& cs,
                 const Vectors& out) {
  Packer p(sh, ls, st, cs, out);
  lay.variables(p);
}

void unpack_column(const Layout& lay, const Shape& sh, const Lists& ls, StageState& st, ColumnState& cs, RVec x) {
  Unpacker u(sh, ls, st, cs, x);
  lay.variables(u);
  u.profile();
  // The top pressure record follows stage 1 whatever moved it (a stage-pressure or section
  // unknown as well as the profile's own), since the results write it back as the top pressure.
  if (sh.eo && st.P.size() >= 1) KDXR_KDXDP.r(1) = st.P(1);
}

}  // namespace kdx::cmb
