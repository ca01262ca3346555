// The energy-balance system of the three-phase Newton start: its layout, names, pattern,
// residuals and Jacobian from one walk over its rows (eb3_walk), and the packing of the column
// state into its unknowns.
//
// In:     EbSystem (connections, draw lists, phase flows, compositions, enthalpies, feeds,
//         product and pumparound specifications, salts); the column words of KDXR_RDREA9,
//         KDXR_RDIBAS, KDXR_RDRMOL/RDRBAS, KDXR_RDR3X6, KDXR_RDREA6/8, KDXR_RDLTRB, PXDN_RDR3X4,
//         UU_KDXC11/12/17, DU_RDREA4, KDXR_KDXRC5/8, UU_STEXTR; KDXR_RVFLOW after the set-up.
// Out:    counts, item starts, order, names, pattern, residuals, Jacobian; the unpack writes the
//         flows and fractions back.
// Status: none from the services (the dispatcher's status is always 0); a divided sump whose
//         halves do not draw to each other leaves the sump flow out and EB3DIM says so.
//
// Where a row reads an entry that cannot exist (a product row over an empty draw list, the
// top-vapour rows without vapour on item 1, a reflux row whose list has no second entry) the row
// or the term is left out in every service alike, so counts and entries still agree.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/dms/words.h"
#include "engine/du/column.h"
#include "engine/du/du.h"
#include "engine/numerics/records.h"
#include "engine/props/pputl.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "src/shared/rvflow.h"
#include "src/shared/weights.h"
#include "src/threephase/ebsys.h"

namespace kdx {
namespace {

bool flag(const IVec& f, Int m) { return m >= 1 && m <= f.size() && (f(m) & 1) != 0; }
Int ival(const IVec& v, Int m, Int dflt = 0) { return m >= 1 && m <= v.size() ? v(m) : dflt; }
Real rval(const RVec& v, Int m) { return m >= 1 && m <= v.size() ? v(m) : 0.0; }
Int len(const IVec& p, Int m) { return m + 1 <= p.size() ? p(m + 1) - p(m) : 0; }

// The column words every service reads, taken once a walk.
struct Column {
  Real rmiss = 1.0e35, escale = 1.0;
  bool three = false, fw = false, eo = false;
  Int mode = 0;                // distillate mode (condenser kind): 0 liquid, 1 vapour, other both
  Int d = 0, rdest = 0, b = 0, bdest = 0;  // reflux (distillate) item, its reflux destination, bottoms item, boilup destination
  Int spec[7] = {};            // D, B, RR, L1, BR, VN active
  Int basis[7] = {};           // their bases
  Real value[7] = {};          // their values in their bases
  Int rdvbasis = 0;            // vapour-distillate ratio
  Real rdv = 0.0;
  bool nomb_last = false, noeb_last = false, row4 = false;
  Int kboil = 0;               // the item whose vapour inflows are the boilup
  Real fwratio = 0.0;          // free-water reflux ratio
  rvflow::Words rv;
};

// Value of a column specification in its basis (mole words of KDXR_RDRMOL, mass and volume words
// of KDXR_RDRBAS); a basis other than mass or volume reads the mole word.
Real spec_value(Int basis, int mole, int mass, int vol) {
  if (basis == 1) return KDXR_RDRBAS.r(mass);
  if (basis == 2) return KDXR_RDRBAS.r(vol);
  return KDXR_RDRMOL.r(mole);
}

Column column(const EbSystem& s) {
  Column c;
  c.rmiss = DMS_RGLOB.r(dmsw::RMISS);
  const Real e = DU_RDREA4.r(4);
  c.escale = e != 0.0 && std::isfinite(e) ? e : 1.0;
  c.three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  c.fw = UU_KDXC12.on(uufw::FWON);
  c.eo = (UU_STEXTR.i(stextr::EO) & 1) != 0;
  c.mode = KDXR_RDREA6.i(rdrea6::KTOP);
  c.d = KDXR_RDR3X6.i(1), c.rdest = KDXR_RDR3X6.i(2), c.b = KDXR_RDR3X6.i(3), c.bdest = KDXR_RDR3X6.i(4);
  static constexpr int kBasisWord[7] = {0, 1, 2, 10, 3, 11, 4};
  static constexpr int kMole[7] = {0, 6, 7, 2, 4, 3, 5}, kMass[7] = {0, 1, 3, 11, 5, 13, 7},
                       kVol[7] = {0, 2, 4, 12, 6, 14, 8};
  for (int k = 1; k <= 6; ++k) {
    c.spec[k] = KDXR_RDREA9.i(k);
    c.basis[k] = KDXR_RDIBAS.i(kBasisWord[k]);
    c.value[k] = spec_value(c.basis[k], kMole[k], kMass[k], kVol[k]);
  }
  c.rdvbasis = KDXR_RDIBAS.i(9);
  c.rdv = spec_value(c.rdvbasis, 1, 9, 10);
  c.nomb_last = KDXR_RDLTRB.on(1);
  // A bottom pumparound that carries the last stage's duty takes its energy balance away.
  const Int pa = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1;
  c.noeb_last = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) && !KDXR_RDLTRB.on(2) && !KDXR_RDLTRB.on(3) && pa >= 1 &&
                pa <= s.patab.cols() && s.patab.rows() >= 3 && s.patab(3, pa) > 0;
  c.row4 = c.mode != 1 && !KDXR_RDREA8.on(rdrea8::RDV_FREE) && flag(s.pv, 1);
  const Int bottom = UU_KDXC17.i(kdxc17::BOTTOM);
  c.kboil = bottom == 3 || bottom == 6 ? s.nstg - 2 : s.nstg - 1;
  c.fwratio = UU_KDXC11.r(7);
  c.rv = rvflow::rvf_load();
  return c;
}

// Positions of an item's unknowns.
struct Pos {
  const EbSystem& s;
  bool a(Int m) const { return flag(s.pl1, m); }
  bool b(Int m) const { return flag(s.pl2, m); }
  bool v(Int m) const { return flag(s.pv, m); }
  Int W(Int m) const { return s.w[size_t(m)]; }
  Int c1(Int m) const { return W(m); }
  Int c2(Int m) const { return W(m) + a(m); }
  Int cv(Int m) const { return W(m) + a(m) + b(m); }
  Int base(Int m) const { return W(m) + a(m) + b(m) + v(m); }
  Int f1(Int m, Int e) const { return base(m) + (e - s.dp1(m)); }
  Int f2(Int m, Int e) const { return base(m) + a(m) * len(s.dp1, m) + (e - s.dp2(m)); }
  Int fv(Int m, Int e) const { return base(m) + a(m) * len(s.dp1, m) + b(m) * len(s.dp2, m) + (e - s.dpv(m)); }
};

// What a walk hands each service: a row starts (its name and residual), then its entries.
struct Sink {
  virtual ~Sink() = default;
  virtual void row(const char* token, Int i1, Int i2, Real res) = 0;
  virtual void put(Int col, Real d) = 0;
  virtual void item_end(Int) {}
};

const char* prefix(Int basis) { return basis == 1 ? "MASS_" : basis == 2 ? "VOL_" : "MOLE_"; }

// The rows of the system in order. Every row's residual and the derivative of each of its
// entries are given together.
class Walk {
 public:
  Walk(const EbSystem& s, Sink& k) : s_(s), k_(k), c_(column(s)), p_{s} {}
  void run() {
    for (Int m = 1; m <= s_.nit; ++m) {
      item(m);
      k_.item_end(m);
    }
    tail();
  }

 private:
  const EbSystem& s_;
  Sink& k_;
  Column c_;
  Pos p_;
  std::string name_;

  void row(const std::string& token, Int i1, Int i2, Real r) { name_ = token, k_.row(name_.c_str(), i1, i2, r); }
  // Basis factor of a phase's composition: mass and standard volume per mole.
  Real kf(Int basis, const RMat& x, Int m) const {
    if (basis != 1 && basis != 2) return 1.0;
    const Int n = s_.nc;
    if (s_.comps.size() < n || x.cols() < m) return 1.0;
    return basis == 1 ? PPUTL_AVEMW(&n, &s_.comps(1), &x(1, m)) : PPUTL_AVEVL(&n, &s_.comps(1), &x(1, m));
  }
  // The salts' amount of item m in a basis.
  Real salt_amount(Int m, Int basis) const {
    const Int ns = s_.sflows.rows();
    if ((basis == 1 || basis == 2) && ns > 0 && s_.comps.size() >= s_.nc + ns && s_.sflows.cols() >= m)
      return basis == 1 ? RDMWSM(ns, &s_.comps(s_.nc + 1), &s_.sflows(1, m))
                        : RDVLSM(ns, &s_.comps(s_.nc + 1), &s_.sflows(1, m));
    return rval(s_.sflow, m);
  }
  bool salts(Int m) const { return flag(s_.salt, m); }
  bool carried1(Int m) const { return flag(s_.saltl1, m); }
  bool prop(Int m) const { return flag(s_.saltprop, m); }
  // Whether the carrying liquid of m has unknowns; its entry e's fraction and column.
  bool carrier(Int m) const { return carried1(m) ? p_.a(m) : p_.b(m); }
  Real cphi(Int m, Int e) const { return carried1(m) ? s_.fr1(e) : s_.fr2(e); }
  Int ccol(Int m, Int e) const { return carried1(m) ? p_.f1(m, e) : p_.f2(m, e); }
  Int cfirst(Int m) const { return carried1(m) ? s_.dp1(m) : s_.dp2(m); }
  Int clen(Int m) const { return carried1(m) ? len(s_.dp1, m) : len(s_.dp2, m); }
  // The salt term of a row with fraction entry e of the carrying liquid; its derivative by that
  // fraction goes to dsalt.
  Real salt_term(Int m, Int basis, Int e, Real& dsalt) const {
    dsalt = 0.0;
    if (!salts(m)) return 0.0;
    const Real amt = salt_amount(m, basis);
    if (!prop(m)) return amt;
    if (!carrier(m) || e < cfirst(m) || e >= cfirst(m) + clen(m)) return 0.0;
    dsalt = amt;
    return amt * cphi(m, e);
  }
  bool given(Real g) const { return dms::within_markers(g, c_.rmiss); }
  bool first_given1(Int m) const { return len(s_.dp1, m) > 0 && given(s_.g1(s_.dp1(m))); }
  bool first_given2(Int m) const { return len(s_.dp2, m) > 0 && given(s_.g2(s_.dp2(m))); }
  bool eqrl(Int m) const {
    return p_.a(m) && p_.b(m) && ival(s_.c1, m, -1) < 0 && ival(s_.c2, m, -1) < 0 && !first_given1(m) &&
           !first_given2(m) && len(s_.dp1, m) > 0 && len(s_.dp2, m) > 0;
  }
  // Whether pumparound item m's drawn phase is present (kind 1).
  bool drawn(Int m, Int p) const {
    const Int ph = s_.patab.rows() >= 1 ? s_.patab(1, p) : -1;
    if (ph == 0) return p_.a(m) || p_.b(m);
    if (ph == 1) return p_.v(m);
    if (ph == 2) return p_.a(m);
    if (ph == 3) return p_.b(m);
    return true;
  }
  Int tab(Int w, Int p) const { return s_.patab.rows() >= w ? s_.patab(w, p) : 0; }
  bool any(Int m) const { return p_.a(m) || p_.b(m) || p_.v(m); }
  bool has_ebal(Int m) const {
    if (ival(s_.ebf, m) <= 0) return false;
    if (m <= s_.nsd) return !(m == s_.nstg && c_.noeb_last);
    const Int p = m - s_.nsd;
    if (p > s_.npa || p > s_.patab.cols() || ival(s_.paact, p) == 0 || !any(m)) return false;
    if (ival(s_.pakind, p) == 1) return drawn(m, p) && tab(3, p) <= 0;
    return tab(3, p) <= 0 || (tab(4, p) <= 0 && p_.v(m) && (p_.a(m) || p_.b(m)));
  }

  // An inflow of a balance: its own flow column, flow, fraction column, fraction, enthalpy and
  // salt part.
  struct In {
    Int cflow, cfrac;
    Real flow, phi, h, salt, hsalt;
  };

  // The inflows of item m in one phase (1 liquid 1, 2 liquid 2, 3 vapour), from the lists of
  // sources and entries ip/is/ie.
  void inflows(Int m, const IVec& ip, const IVec& is, const IVec& ie, int ph, std::vector<In>& in) const {
    if (m + 1 > ip.size()) return;
    for (Int t = ip(m); t < ip(m + 1); ++t) {
      const Int src = is(t), en = ie(t);
      In r{};
      if (ph == 1 && p_.a(src)) {
        const bool sp = salts(src) && carried1(src) && prop(src);
        r = {p_.c1(src), p_.f1(src, en), s_.L1(src), s_.fr1(en), rval(s_.h1, src), sp ? rval(s_.sflow, src) : 0.0,
             rval(s_.hs, src)};
      } else if (ph == 2 && p_.b(src)) {
        const bool sp = salts(src) && !carried1(src) && prop(src);
        r = {p_.c2(src), p_.f2(src, en), s_.L2(src), s_.fr2(en), rval(s_.h2, src), sp ? rval(s_.sflow, src) : 0.0,
             rval(s_.hs, src)};
      } else if (ph == 3 && p_.v(src)) {
        r = {p_.cv(src), p_.fv(src, en), s_.V(src), s_.frv(en), rval(s_.hv, src), 0.0, 0.0};
      } else {
        continue;
      }
      in.push_back(r);
    }
  }

  // Row 1: the total material balance of item m.
  void material_balance(Int m, const std::vector<In>& in) {
    Real r = rval(s_.feed, m) - s_.L1(m) - s_.L2(m) - s_.V(m) - rval(s_.sflow, m);
    for (const In& i : in) r += i.phi * (i.flow + i.salt);
    row("MBAL", m, 0, r);
    if (p_.a(m)) k_.put(p_.c1(m), -1.0);
    if (p_.b(m)) k_.put(p_.c2(m), -1.0);
    if (p_.v(m)) k_.put(p_.cv(m), -1.0);
    for (const In& i : in) k_.put(i.cflow, i.phi), k_.put(i.cfrac, i.flow + i.salt);
  }

  // Row 2: the energy balance of item m, scaled.
  void energy_balance(Int m, const std::vector<In>& in) {
    const Real e = c_.escale;
    Real r = rval(s_.hfeed, m) + rval(s_.q, m);
    if (p_.a(m)) r -= s_.L1(m) * rval(s_.h1, m);
    if (p_.b(m)) r -= s_.L2(m) * rval(s_.h2, m);
    if (p_.v(m)) r -= s_.V(m) * rval(s_.hv, m);
    if (salts(m)) r -= rval(s_.sflow, m) * rval(s_.hs, m);
    for (const In& i : in) r += i.phi * (i.flow * i.h + i.salt * i.hsalt);
    row("EBAL", m, 0, r / e);
    if (p_.a(m)) k_.put(p_.c1(m), -rval(s_.h1, m) / e);
    if (p_.b(m)) k_.put(p_.c2(m), -rval(s_.h2, m) / e);
    if (p_.v(m)) k_.put(p_.cv(m), -rval(s_.hv, m) / e);
    for (const In& i : in) k_.put(i.cflow, i.phi * i.h / e), k_.put(i.cfrac, (i.flow * i.h + i.salt * i.hsalt) / e);
  }

  // Rows 1 and 2: the total material and energy balances of item m.
  void balances(Int m) {
    const bool mb = !(m == s_.nstg && c_.nomb_last), eb = has_ebal(m);
    if (!mb && !eb) return;
    std::vector<In> in;
    inflows(m, s_.ip1, s_.is1, s_.ie1, 1, in);
    inflows(m, s_.ip2, s_.is2, s_.ie2, 2, in);
    inflows(m, s_.ipv, s_.isv, s_.iev, 3, in);
    if (mb) material_balance(m, in);
    if (eb) energy_balance(m, in);
  }

  // Liquid product terms of the reflux item D (its first or second entries), shared by the
  // vapour-distillate, D, RR and L1 rows: value and entries of [L1(D)] phi1 L1 k + [L2(D)] phi2 L2 k
  // (+ the salt term), each times `times`.
  struct Terms {
    Real r = 0.0;
    std::vector<std::pair<Int, Real>> flows, fracs;
  };
  void liquid_terms(Int m, Int nth, Int basis, bool need_three, Real times, Terms& t) const {
    const bool l1 = p_.a(m) && len(s_.dp1, m) > nth, l2 = p_.b(m) && (!need_three || c_.three) && len(s_.dp2, m) > nth;
    Real ds = 0.0;
    const Int e1 = l1 ? s_.dp1(m) + nth : 0, e2 = l2 ? s_.dp2(m) + nth : 0;
    // Salts drawn in proportion follow their liquid only when that liquid's entry is in the row.
    const bool inrow = carried1(m) ? l1 : l2;
    const Real salt = salts(m) && (!prop(m) || inrow) ? salt_term(m, basis, cfirst(m) + nth, ds) : 0.0;
    if (l1) {
      const Real k = kf(basis, s_.x1, m);
      t.r += times * s_.fr1(e1) * s_.L1(m) * k;
      t.flows.push_back({p_.c1(m), times * s_.fr1(e1) * k});
      t.fracs.push_back({p_.f1(m, e1), times * s_.L1(m) * k + (carried1(m) ? times * ds : 0.0)});
    }
    if (l2) {
      const Real k = kf(basis, s_.x2, m);
      t.r += times * s_.fr2(e2) * s_.L2(m) * k;
      t.flows.push_back({p_.c2(m), times * s_.fr2(e2) * k});
      t.fracs.push_back({p_.f2(m, e2), times * s_.L2(m) * k + (!carried1(m) ? times * ds : 0.0)});
    }
    t.r += times * salt;
  }
  void emit(const Terms& t) {
    for (const auto& [c, d] : t.flows) k_.put(c, d);
    for (const auto& [c, d] : t.fracs) k_.put(c, d);
  }
  // The top vapour draw (item 1, entry 1 of the vapour list) times `times`.
  bool top_vapour() const { return p_.v(1) && len(s_.dpv, 1) > 0; }
  Real topv(Int basis) const { return s_.frv(s_.dpv(1)) * s_.V(1) * kf(basis, s_.y, 1); }

  // Row 4: the vapour distillate of item 1.
  void distillate_vapour() {
    if (!c_.row4) return;
    if (c_.mode == 0) {
      row("NULL_V1", 0, 0, s_.V(1));
      k_.put(p_.cv(1), 1.0);
      return;
    }
    if (!top_vapour() || c_.d < 1 || c_.d > s_.nit) return;
    const Real f = c_.rdv;
    Terms t;
    liquid_terms(c_.d, 0, c_.rdvbasis, true, -f, t);
    const Real ky = kf(c_.rdvbasis, s_.y, 1);
    const Real r = (1.0 - f) * topv(c_.rdvbasis) + t.r;
    row(std::string(c_.rdvbasis == 1 ? "MASS" : c_.rdvbasis == 0 ? "MOLE" : "VOL") + "_RDV", 0, 0, r);
    for (const auto& [c, d] : t.flows) k_.put(c, d);
    k_.put(p_.cv(1), (1.0 - f) * s_.frv(s_.dpv(1)) * ky);
    for (const auto& [c, d] : t.fracs) k_.put(c, d);
    k_.put(p_.fv(1, s_.dpv(1)), (1.0 - f) * s_.V(1) * ky);
  }

  // Rows 5, 6, 8: a phase's product draw.
  void product(Int m, const char* ph, bool has, Int code, Int basis, Real target, const IVec& dp, const RVec& fr,
               const RVec& flow, const RMat& x, Int cflow, bool carries, Int& rows) {
    if (!has || code < 0 || len(dp, m) == 0) return;
    --rows;
    const Int e = dp(m);
    const Int col = ph[0] == 'V' ? p_.fv(m, e) : ph[1] == '1' ? p_.f1(m, e) : p_.f2(m, e);
    const std::string suffix = std::string(ph) + "PROD";
    if (code == 0) {
      row("NULL_" + suffix, m, 0, fr(e));
      k_.put(col, 1.0);
      return;
    }
    const Real k = kf(basis, x, m);
    Real ds = 0.0;
    const Real salt = carries ? salt_term(m, basis, e, ds) : 0.0;
    row(prefix(basis) + suffix, m, 0, fr(e) * flow(m) * k - target + salt);
    k_.put(cflow, fr(e) * k);
    k_.put(col, flow(m) * k + ds);
  }

  // Row 7: the total-liquid product (or its null rows and the equal-split row).
  void total_liquid(Int m, Int& rows1, Int& rows2) {
    const bool a = p_.a(m) && len(s_.dp1, m) > 0, b = p_.b(m) && len(s_.dp2, m) > 0;
    const Int cl = ival(s_.cl, m, -1);
    if (!a && !b) return;
    const Int d1 = a ? s_.dp1(m) : 0, d2 = b ? s_.dp2(m) : 0;
    const auto eq = [&] {
      row("EQRL", m, 0, s_.fr1(d1) - s_.fr2(d2));
      k_.put(p_.f1(m, d1), 1.0), k_.put(p_.f2(m, d2), -1.0);
    };
    // The bottoms at a reboiler outlet that also returns its liquids: the bottoms take the same
    // share of both liquids, as the whole liquid they are.
    if (cl == -2 && m > s_.nsd && eqrl(m) && len(s_.dp1, m) > 1 && len(s_.dp2, m) > 1) {
      eq();
      --rows1, --rows2;
      return;
    }
    if (cl < 0) return;
    if (cl == 0) {
      if (c_.mode == 1 || m != c_.d) {
        if (a) row("NULL_RL1", m, 0, s_.fr1(d1)), k_.put(p_.f1(m, d1), 1.0), --rows1;
        if (b) {
          --rows2;
          if (m == c_.d && !c_.three && c_.fw)
            row("FW_RL2", m, 0, s_.fr2(d2) - 1.0 / (1.0 + c_.fwratio));
          else
            row("NULL_RL2", m, 0, s_.fr2(d2));
          k_.put(p_.f2(m, d2), 1.0);
        }
      } else if (eqrl(m)) {
        eq();
        --rows1, --rows2;
      }
      return;
    }
    const Int basis = ival(s_.bl, m);
    Terms t;
    liquid_terms(m, 0, basis, false, 1.0, t);
    row(prefix(basis) + std::string("LPROD"), m, 0, t.r - rval(s_.pl, m));
    emit(t);
    if (eqrl(m)) eq();
    rows1 -= a, rows2 -= b;
  }

  // Rows 10-13: the given draw fractions (`entry` rows) and the closing sum (`sum`) of one list.
  void draws(Int m, const char* entry, const char* sum, bool has, const IVec& dp, const RVec& fr, const RVec& g,
             int which, Int& rows) {
    if (!has || len(dp, m) == 0) return;
    const auto col = [&](Int e) { return which == 1 ? p_.f1(m, e) : which == 2 ? p_.f2(m, e) : p_.fv(m, e); };
    for (Int e = dp(m); e < dp(m + 1); ++e)
      if (given(g(e))) {
        row(entry, e - dp(m) + 1, m, fr(e) - g(e));
        k_.put(col(e), 1.0);
        --rows;
      }
    if (rows <= 0) return;
    Real total = -1.0;
    for (Int e = dp(m); e < dp(m + 1); ++e) total += fr(e);
    row(sum, m, 0, total);
    for (Int e = dp(m); e < dp(m + 1); ++e) k_.put(col(e), 1.0);
  }

  // Row 14: a pumparound drawn from both liquids takes the same share of each.
  void pa_split(Int m, Int rows1, Int rows2) {
    if (m > s_.nstg || !p_.a(m) || !p_.b(m) || rows1 <= 1 || rows2 <= 1) return;
    for (Int e = s_.dp1(m) + 1; e < s_.dp1(m + 1); ++e) {
      if (s_.dd1(e) <= s_.nsd || given(s_.g1(e))) continue;
      for (Int e2 = s_.dp2(m) + 1; e2 < s_.dp2(m + 1); ++e2) {
        if (s_.dd2(e2) != s_.dd1(e) || given(s_.g2(e2))) continue;
        row("PA_EQRL", e - s_.dp1(m), m, s_.fr1(e) - s_.fr2(e2));
        k_.put(p_.f1(m, e), 1.0), k_.put(p_.f2(m, e2), -1.0);
      }
    }
  }

  void item(Int m) {
    balances(m);
    if (p_.a(m) && p_.b(m)) {
      const Real bt = rval(s_.beta, m);
      row("BETA", m, 0, (1.0 - bt) * s_.L1(m) - bt * s_.L2(m));
      k_.put(p_.c1(m), 1.0 - bt), k_.put(p_.c2(m), -bt);
    }
    if (m == 1) distillate_vapour();
    Int rows1 = p_.a(m) ? len(s_.dp1, m) : 0, rows2 = p_.b(m) ? len(s_.dp2, m) : 0, rowsv = p_.v(m) ? len(s_.dpv, m) : 0;
    product(m, "L1", p_.a(m), ival(s_.c1, m, -1), ival(s_.b1, m), rval(s_.p1, m), s_.dp1, s_.fr1, s_.L1, s_.x1,
            p_.c1(m), salts(m) && carried1(m), rows1);
    product(m, "L2", p_.b(m), ival(s_.c2, m, -1), ival(s_.b2, m), rval(s_.p2, m), s_.dp2, s_.fr2, s_.L2, s_.x2,
            p_.c2(m), salts(m) && !carried1(m), rows2);
    total_liquid(m, rows1, rows2);
    product(m, "V", p_.v(m), ival(s_.cv, m, -1), ival(s_.bv, m), rval(s_.pvv, m), s_.dpv, s_.frv, s_.V, s_.y,
            p_.cv(m), false, rowsv);
    // The sump halves' shares to each other are the same for both liquids.
    Int col1 = 0, col2 = 0;
    if (c_.rv.linking(m, col1, col2)) {
      const bool hot = m == c_.rv.w[rvflow::HOT];
      const Int e1 = c_.rv.w[hot ? rvflow::H1ENT : rvflow::C1ENT], e2 = c_.rv.w[hot ? rvflow::H2ENT : rvflow::C2ENT];
      row(hot ? "EQRL_BACK" : "EQRL_FOR", m, 0, s_.fr1(e1) - s_.fr2(e2));
      k_.put(col1, 1.0), k_.put(col2, -1.0);
    }
    c_.rv.lowers(m, rows1, rows2);
    draws(m, "L1SDR", "SUM_L1SDR", p_.a(m), s_.dp1, s_.fr1, s_.g1, 1, rows1);
    draws(m, "L2SDR", "SUM_L2SDR", p_.b(m), s_.dp2, s_.fr2, s_.g2, 2, rows2);
    draws(m, "VSDR", "SUM_VSDR", p_.v(m), s_.dpv, s_.frv, s_.gv, 3, rowsv);
    pa_split(m, rows1, rows2);
  }

  // The boilup: vapour entering item K, times `times`.
  void boilup(Int basis, Real times, Terms& t) const {
    const Int k = c_.kboil;
    if (k < 1 || k + 1 > s_.ipv.size()) return;
    for (Int i = s_.ipv(k); i < s_.ipv(k + 1); ++i) {
      const Int src = s_.isv(i), e = s_.iev(i);
      if (!p_.v(src)) continue;
      const Real ky = kf(basis, s_.y, src);
      t.r += times * s_.frv(e) * s_.V(src) * ky;
      t.flows.push_back({p_.cv(src), times * s_.frv(e) * ky});
      t.fracs.push_back({p_.fv(src, e), times * s_.V(src) * ky});
    }
  }
  // Boilup terms go source by source (flow, fraction), as the pattern lists them.
  void emit_pairs(const Terms& t) {
    for (size_t i = 0; i < t.flows.size(); ++i) k_.put(t.flows[i].first, t.flows[i].second), k_.put(t.fracs[i].first, t.fracs[i].second);
  }

  // Row 15: the net sump flow against the two draws.
  void sump_flow_rows() {
    for (int r = 1; r <= 2; ++r) {
      const rvflow::Balance bl = rvflow::rvf_balance(c_.rv, r, s_.L1, s_.L2, s_.fr1, s_.fr2, c_.rv.f);
      row(r == 1 ? "RVF_FORWARD_BALANCE" : "RVF_BACKWARD_BALANCE", 0, 0, bl.r);
      const std::vector<Int> cols = rvflow::balance_cols(c_.rv, r, 1, 1);
      size_t i = 0;
      for (int liq = 1; liq <= 2; ++liq) {
        if (!c_.rv.on(rvflow::Words::flow(r == 2, liq))) continue;
        k_.put(cols[i++], bl.dflow[liq]);
        k_.put(cols[i++], bl.dfrac[liq]);
      }
      k_.put(cols[i], bl.dF);
    }
  }

  // Row 16: distillate.
  void distillate_row(Int d) {
    const Int basis = c_.basis[1];
    Terms t;
    if (c_.mode != 1) liquid_terms(d, 0, basis, true, 1.0, t);
    const bool vap = c_.mode != 0 && top_vapour();
    const Real r = -c_.value[1] + t.r + (vap ? topv(basis) : 0.0);
    row(prefix(basis) + std::string("D"), 0, 0, r);
    for (const auto& [c, v] : t.flows) k_.put(c, v);
    const Real ky = kf(basis, s_.y, 1);
    if (vap) k_.put(p_.cv(1), s_.frv(s_.dpv(1)) * ky);
    for (const auto& [c, v] : t.fracs) k_.put(c, v);
    if (vap) k_.put(p_.fv(1, s_.dpv(1)), s_.V(1) * ky);
  }

  // Row 17: bottoms; row 19: reflux rate (the reflux item's first entries): a liquid product of
  // one item against its given value.
  void liquid_product_row(Int m, Int nth, int spec, bool need_three, const char* token) {
    Terms t;
    liquid_terms(m, nth, c_.basis[spec], need_three, 1.0, t);
    row(prefix(c_.basis[spec]) + std::string(token), 0, 0, t.r - c_.value[spec]);
    emit(t);
  }

  // Row 20: boilup ratio.
  void boilup_ratio_row(Int b, bool bok) {
    const Int basis = c_.basis[5];
    const Real R = c_.value[5];
    Terms v, l;
    boilup(basis, -1.0, v);
    if (bok) liquid_terms(b, 0, basis, false, R, l);
    const Int last = s_.nstg;
    const bool null = len(s_.dpv, last) >= 2 && flag(s_.pv, last) && s_.ddv(s_.dpv(last) + 1) != c_.bdest;
    row(null ? std::string("NULL_BR") : prefix(basis) + std::string("BR"), 0, 0, v.r + l.r);
    emit_pairs(v);
    emit(l);
  }

  // Row 21: top vapour of the stripping section.
  void stripping_vapour_row() {
    Terms v;
    boilup(c_.basis[6], 1.0, v);
    row(prefix(c_.basis[6]) + std::string("VN"), 0, 0, v.r - c_.value[6]);
    emit_pairs(v);
  }

  // Rows 15 to 21 and the pumparounds' rows, after the items.
  void tail() {
    if (c_.rv.exists()) sump_flow_rows();
    const Int d = c_.d, b = c_.b;
    const bool dok = d >= 1 && d <= s_.nit, bok = b >= 1 && b <= s_.nit;
    if (c_.spec[1] > 0 && dok) distillate_row(d);
    if (c_.spec[2] > 0 && bok) liquid_product_row(b, 0, 2, false, "B");
    // Row 18: reflux ratio R = reflux / distillate.
    if (c_.spec[3] > 0 && dok) reflux_ratio(d);
    if (c_.spec[4] > 0 && dok) liquid_product_row(d, 1, 4, true, "L1");
    if (c_.spec[5] > 0) boilup_ratio_row(b, bok);
    if (c_.spec[6] > 0) stripping_vapour_row();
    for (Int p = 1; p <= s_.npa; ++p) pumparound(p);
  }

  void reflux_ratio(Int d) {
    const Int basis = c_.basis[3];
    const Real R = c_.value[3];
    const bool l1 = p_.a(d) && len(s_.dp1, d) >= 2 && s_.dd1(s_.dp1(d) + 1) == c_.rdest;
    const bool l2 = c_.three && p_.b(d) && len(s_.dp2, d) >= 2 && s_.dd2(s_.dp2(d) + 1) == c_.rdest;
    const bool vap = c_.mode != 0 && top_vapour();
    Real r = vap ? R * topv(basis) : 0.0;
    const Int e1 = l1 ? s_.dp1(d) : 0, e2 = l2 ? s_.dp2(d) : 0;
    const Real k1 = l1 ? kf(basis, s_.x1, d) : 0.0, k2 = l2 ? kf(basis, s_.x2, d) : 0.0;
    if (l1) r += (R * s_.fr1(e1) - s_.fr1(e1 + 1)) * s_.L1(d) * k1;
    if (l2) r += (R * s_.fr2(e2) - s_.fr2(e2 + 1)) * s_.L2(d) * k2;
    // Salts follow their liquid's reflux draw only when that liquid is in the row.
    Real s1 = 0.0, s2 = 0.0;
    const bool sl = salts(d) && (carried1(d) ? l1 : l2);
    if (sl) {
      const Real amt = salt_amount(d, basis);
      const Int e = carried1(d) ? e1 : e2;
      if (prop(d)) {
        r += (R * cphi(d, e) - cphi(d, e + 1)) * amt;
        s1 = R * amt, s2 = -amt;
      } else {
        r += R * amt;
      }
    }
    row(prefix(basis) + std::string("RR"), 0, 0, r);
    const Real ky = kf(basis, s_.y, 1);
    if (l1) k_.put(p_.c1(d), (R * s_.fr1(e1) - s_.fr1(e1 + 1)) * k1);
    if (l2) k_.put(p_.c2(d), (R * s_.fr2(e2) - s_.fr2(e2 + 1)) * k2);
    if (vap) k_.put(p_.cv(1), R * s_.frv(s_.dpv(1)) * ky);
    const bool c1 = sl && carried1(d), c2 = sl && !carried1(d);
    if (l1) k_.put(p_.f1(d, e1), R * s_.L1(d) * k1 + (c1 ? s1 : 0.0)), k_.put(p_.f1(d, e1 + 1), -s_.L1(d) * k1 + (c1 ? s2 : 0.0));
    if (l2) k_.put(p_.f2(d, e2), R * s_.L2(d) * k2 + (c2 ? s1 : 0.0)), k_.put(p_.f2(d, e2 + 1), -s_.L2(d) * k2 + (c2 ? s2 : 0.0));
    if (vap) k_.put(p_.fv(1, s_.dpv(1)), R * s_.V(1) * ky);
  }

  void pumparound(Int p) {
    const Int n = s_.nsd + p;
    if (n > s_.nit || p > s_.patab.cols() || !any(n)) return;
    const Int kind = ival(s_.pakind, p);
    if (kind == 1 && !drawn(n, p)) return;
    if (tab(3, p) > 0) {
      const Int basis = tab(2, p);
      Real r = s_.pareal.rows() >= 1 && s_.pareal.cols() >= p ? -s_.pareal(1, p) : 0.0;
      const Real k1 = kf(basis, s_.x1, n), k2 = kf(basis, s_.x2, n), ky = kf(basis, s_.y, n);
      if (p_.a(n)) r += s_.L1(n) * k1;
      if (p_.b(n)) r += s_.L2(n) * k2;
      if (p_.v(n)) r += s_.V(n) * ky;
      if (salts(n)) r += salt_amount(n, basis);
      row(prefix(basis) + std::string("PAFLOW"), p, 0, r);
      if (p_.a(n)) k_.put(p_.c1(n), k1);
      if (p_.b(n)) k_.put(p_.c2(n), k2);
      if (p_.v(n)) k_.put(p_.cv(n), ky);
    }
    if (kind >= 2 && p_.v(n) && (p_.a(n) || p_.b(n)) &&
        (ival(s_.ebf, n) < 1 || tab(4, p) > 0 || tab(5, p) > 0 || tab(6, p) > 0 || ival(s_.paact, p) == 0)) {
      const Real f = s_.pareal.rows() >= 3 && s_.pareal.cols() >= p ? s_.pareal(3, p) : 0.0;
      const Real lt = (p_.a(n) ? s_.L1(n) : 0.0) + (p_.b(n) ? s_.L2(n) : 0.0);
      row("PA_VFRAC", p, 0, (1.0 - f) * s_.V(n) - f * lt);
      if (p_.a(n)) k_.put(p_.c1(n), -f);
      if (p_.b(n)) k_.put(p_.c2(n), -f);
      k_.put(p_.cv(n), 1.0 - f);
    }
  }
};

void eb3_walk(const EbSystem& s, Sink& k) { Walk(s, k).run(); }

// The sinks of the services.
struct Count : Sink {
  Int rows = 0, nnz = 0;
  void row(const char*, Int, Int, Real) override { ++rows; }
  void put(Int, Real) override { ++nnz; }
};
struct Pattern : Sink {
  IVec irow, jcol;
  Int rows = 0, k = 0;
  void row(const char*, Int, Int, Real) override { ++rows; }
  void put(Int col, Real) override { ++k, irow(k) = rows, jcol(k) = col; }
};
struct Residuals : Sink {
  RVec f;
  Int rows = 0;
  void row(const char*, Int, Int, Real r) override { f(++rows) = r; }
  void put(Int, Real) override {}
};
struct Values : Sink {
  RVec jac;
  Int k = 0;
  void row(const char*, Int, Int, Real) override {}
  void put(Int, Real d) override { jac(++k) = d; }
};
struct Order : Sink {
  IVec order;
  Int rows = 0;
  void row(const char*, Int, Int, Real) override { ++rows; }
  void put(Int, Real) override {}
  void item_end(Int) override {
    if (rows > 0) order(rows) = -std::abs(order(rows));
  }
};
struct Names : Sink {
  std::vector<std::string> out;
  void row(const char* token, Int i1, Int i2, Real) override { out.push_back(eb3_name(token, i1, i2)); }
  void put(Int, Real) override {}
};

void counts(EbSystem& s) {
  s.nc = TPSR_RD3X1.i(rd3x1::NC);
  s.nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  s.nsd = TPSR_RD3X1.i(rd3x1::NSTGD);
  s.nit = TPSR_RD3X1.i(rd3x1::NENTRY);
  s.npa = TPSR_RDR3X1.i(rdr3x1::NPA);
}

// The flows and fractions of x into the state as they stand (no closure), the net sump flow
// into its record.
void store(EbSystem& s, RVec x) {
  const Pos p{s};
  for (Int m = 1; m <= s.nit; ++m) {
    s.L1(m) = p.a(m) ? x(p.c1(m)) : 0.0;
    s.L2(m) = p.b(m) ? x(p.c2(m)) : 0.0;
    s.L(m) = s.L1(m) + s.L2(m);
    s.V(m) = p.v(m) ? x(p.cv(m)) : 0.0;
    if (p.a(m))
      for (Int e = s.dp1(m); e < s.dp1(m + 1); ++e) s.fr1(e) = x(p.f1(m, e));
    if (p.b(m))
      for (Int e = s.dp2(m); e < s.dp2(m + 1); ++e) s.fr2(e) = x(p.f2(m, e));
    if (p.v(m))
      for (Int e = s.dpv(m); e < s.dpv(m + 1); ++e) s.frv(e) = x(p.fv(m, e));
  }
  const Int pos = KDXR_RVFLOW.i(rvflow::POS);
  if (pos > 0 && pos <= x.size()) KDXR_RVFLOW.r(rvflow::F) = x(pos);
}

}  // namespace

// EB3FM1, EB3FM2 and EB3FM3 are one routine here: the name; EB3NAM writes its line.
std::string eb3_name(const char* token, Int i1, Int i2) {
  std::string n = token;
  const auto idx = [&](Int i) {
    std::string t = fmt::I(i, 6);
    t.erase(0, t.find_first_not_of(' '));
    n += "_" + t;
  };
  if (i1 > 0) idx(i1);
  if (i2 > 0) idx(i2);
  return n;
}

// The first entry of a list when the column fixes it (0 for a null product, 1/(R + 1) for a
// reflux split given by the reflux ratio); RMISS when it is free. `start`: the sub-solve's
// starting values (a vapour-only distillate starts liquid 2 of the reflux item at 0).
Real eb3_first_fraction(const EbSystem& s, Int m, int phase, bool start) {
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  const Int r = KDXR_RDR3X6.i(1), kind = KDXR_RDREA6.i(rdrea6::KTOP);
  const Int c1 = ival(s.c1, m, -1), c2 = ival(s.c2, m, -1), cl = ival(s.cl, m, -1);
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE), fw = UU_KDXC12.on(uufw::FWON);
  if (phase == 3) return ival(s.cv, m, -1) == 0 ? 0.0 : rmiss;
  const IVec& c = phase == 1 ? s.c1 : s.c2;
  if (m != r) return ival(c, m, -1) == 0 || cl == 0 ? 0.0 : rmiss;
  if (kind == 1) {
    if (phase == 1 || start || three || !fw) return 0.0;
    return rmiss;
  }
  if (kind != 0 || KDXR_RDREA9.i(3) <= 0) return rmiss;
  const IVec& dp = phase == 1 ? s.dp1 : s.dp2;
  const IVec& dd = phase == 1 ? s.dd1 : s.dd2;
  if (len(dp, m) != 2 || dd(dp(m) + 1) != KDXR_RDR3X6.i(2)) return rmiss;
  const bool other = phase == 1 ? flag(s.pl2, m) : flag(s.pl1, m);
  const RVec& g1 = s.g1;
  const RVec& g2 = s.g2;
  const bool miss1 = len(s.dp1, m) == 0 || dms::beyond_markers(g1(s.dp1(m)), rmiss);
  const bool miss2 = len(s.dp2, m) == 0 || dms::beyond_markers(g2(s.dp2(m)), rmiss);
  // Free water on a two-phase column refluxes its water by its own row: only liquid 1 is fixed.
  const bool ok = !other || (c1 < 0 && c2 < 0 && cl == 0 && miss1 && miss2) || (phase == 1 && !three && fw);
  if (!ok) return rmiss;
  const Int basis = KDXR_RDIBAS.i(10);
  if (basis != 0 && basis != 1 && basis != 2) return rmiss;
  const Real R = spec_value(basis, 2, 11, 12);
  return R + 1.0 != 0.0 ? 1.0 / (R + 1.0) : rmiss;
}

Int EB3DIM(EbSystem& s, Int& nvar, Int& neqn, Int& nnz) {
  counts(s);
  s.w.assign(size_t(s.nit + 2), 0);
  s.w[1] = 1;
  for (Int m = 1; m <= s.nit; ++m) {
    Int n = 0;
    if (flag(s.pl1, m)) n += 1 + len(s.dp1, m);
    if (flag(s.pl2, m)) n += 1 + len(s.dp2, m);
    if (flag(s.pv, m)) n += 1 + len(s.dpv, m);
    s.w[size_t(m + 1)] = s.w[size_t(m)] + n;
  }
  nvar = s.w[size_t(s.nit + 1)] - 1;
  const IVec wv(s.w.data() + 1, s.nit + 1);
  const Int st = EB3_RVF_SETUP(wv, s.dp1, s.dp2, s.dpv, s.dd1, s.dd2, s.pl1, s.pl2, s.pv, nvar);
  Count c;
  eb3_walk(s, c);
  neqn = c.rows, nnz = c.nnz;
  return st;
}

void EB3ORD(const EbSystem& s, Int neqn, IVec order) {
  for (Int i = 1; i <= neqn; ++i) order(i) = i;
  Order o;
  o.order = order;
  eb3_walk(s, o);
  if (neqn > 0) order(neqn) = -std::abs(order(neqn));
}

void EB3VTX(EbSystem& s, RVec x, RVec upper, RVec lower, RVec step) {
  const Column c = column(s);
  const Pos p{s};
  const Real q = KDXR_KDXRC5.r(kdxrc5::FTOT);
  // Without a flow reference the flows keep no upper bound (1e5 x 0 would pin them at zero).
  const Real hi = q > 0.0 ? 1.0e5 * q : c.rmiss;
  const bool empty_bottom = KDXR_KDXRC8.i(kdxrc8::ZEROB) != 0;
  Int k = 0;
  const auto low = [&](Real flow) { return c.eo ? 1.0e-34 : std::max(1.0e-33, 0.05 * std::min(q, flow)); };
  const auto put = [&](Real v, Real lo, Real hi) { ++k, x(k) = v, lower(k) = lo, upper(k) = hi, step(k) = c.rmiss; };
  for (Int m = 1; m <= s.nit; ++m) {
    for (int liq = 1; liq <= 2; ++liq) {
      const Real X = (liq == 1 ? rval(s.f1, m) : rval(s.f2, m)) * s.L(m);
      RVec& flow = liq == 1 ? s.L1 : s.L2;
      if (!(liq == 1 ? p.a(m) : p.b(m))) {
        flow(m) = X;
        continue;
      }
      if (m == c.b && empty_bottom) {
        flow(m) = 0.0;
        put(1.0e-33, 0.0, hi);
      } else {
        flow(m) = X;
        put(std::max(1.0e-33, X), low(X), hi);
      }
    }
    if (p.v(m)) {
      if (m == 1 && c.mode == 0) {
        s.V(1) = 0.0;
        put(1.0e-33, 0.0, hi);
      } else {
        put(std::max(1.0e-33, s.V(m)), low(s.V(m)), hi);
      }
    }
    const auto fracs = [&](bool has, const IVec& dp, const RVec& fr) {
      if (!has) return;
      for (Int e = dp(m); e < dp(m + 1); ++e) put(fr(e), 0.0, 1.0);
    };
    fracs(p.a(m), s.dp1, s.fr1);
    fracs(p.b(m), s.dp2, s.fr2);
    fracs(p.v(m), s.dpv, s.frv);
  }
  const rvflow::Words w = rvflow::rvf_load();
  if (!w.exists()) return;
  const Int a = w.w[rvflow::COLD], b = w.w[rvflow::HOT];
  const auto term = [&](int fw, Int m, bool one) {
    if (!w.on(fw) || !w.on(fw + 2)) return 0.0;
    return one ? s.fr1(w.w[fw + 2]) * s.L1(m) : s.fr2(w.w[fw + 2]) * s.L2(m);
  };
  const Real M = term(rvflow::C1FLOW, a, true) + term(rvflow::C2FLOW, a, false);
  const Real N = term(rvflow::H1FLOW, b, true) + term(rvflow::H2FLOW, b, false);
  const Real F = M - N, r = std::max(0.01, std::max(M, N));
  KDXR_RVFLOW.r(rvflow::F) = F;
  const Int pos = w.w[rvflow::POS];
  x(pos) = F, upper(pos) = 1000.0 * r, lower(pos) = -1000.0 * r, step(pos) = 0.5 * r;
}

void eb3_store(EbSystem& s, RVec x) { store(s, x); }

void EB3XTV(EbSystem& s, RVec x) {
  const Column c = column(s);
  store(s, x);
  const Pos p{s};
  // A total condenser sends no vapour on: item 1's vapour stays at zero whatever the step.
  if (c.mode == 0 && p.v(1)) x(p.cv(1)) = 0.0, s.V(1) = 0.0;
  for (Int m = 1; m <= s.nit; ++m) {
    const auto project = [&](bool has, int phase, const IVec& dp, RVec fr, const RVec& g, auto col) {
      if (!has || len(dp, m) == 0) return;
      for (Int e = dp(m); e < dp(m + 1); ++e) fr(e) = c.rmiss;
      fr(dp(m)) = eb3_first_fraction(s, m, phase, false);
      for (Int e = dp(m); e < dp(m + 1); ++e)
        if (dms::within_markers(g(e), c.rmiss)) fr(e) = g(e);
      Real S = 0.0, T = 0.0;
      Int n = 0;
      for (Int e = dp(m); e < dp(m + 1); ++e) {
        if (dms::below_marker(fr(e), c.rmiss)) {
          x(col(e)) = fr(e), S += fr(e);
        } else {
          T += x(col(e)), ++n;
        }
      }
      if (n == 0) return;
      for (Int e = dp(m); e < dp(m + 1); ++e)
        if (dms::marker_or_above(fr(e), c.rmiss)) fr(e) = x(col(e)) = T > 0.0 ? x(col(e)) * (1.0 - S) / T : (1.0 - S) / Real(n);
    };
    project(p.a(m), 1, s.dp1, s.fr1, s.g1, [&](Int e) { return p.f1(m, e); });
    project(p.b(m), 2, s.dp2, s.fr2, s.g2, [&](Int e) { return p.f2(m, e); });
    project(p.v(m), 3, s.dpv, s.frv, s.gv, [&](Int e) { return p.fv(m, e); });
  }
}

void EB3SPR(const EbSystem& s, IVec irow, IVec jcol) {
  Pattern p;
  p.irow = irow, p.jcol = jcol;
  eb3_walk(s, p);
}

void EB3RES(const EbSystem& s, RVec f) {
  Residuals r;
  r.f = f;
  eb3_walk(s, r);
}

void EB3JAC(const EbSystem& s, RVec jac) {
  Values v;
  v.jac = jac;
  eb3_walk(s, v);
}

std::vector<std::string> eb3_variable_names(const EbSystem& s) {
  std::vector<std::string> out;
  for (Int m = 1; m <= s.nit; ++m) {
    if (flag(s.pl1, m)) out.push_back(eb3_name("L1", m, 0));
    if (flag(s.pl2, m)) out.push_back(eb3_name("L2", m, 0));
    if (flag(s.pv, m)) out.push_back(eb3_name("V", m, 0));
    const auto list = [&](bool has, const char* tok, const IVec& dp) {
      if (has)
        for (Int e = dp(m); e < dp(m + 1); ++e) out.push_back(eb3_name(tok, e - dp(m) + 1, m));
    };
    list(flag(s.pl1, m), "L1SDR", s.dp1);
    list(flag(s.pl2, m), "L2SDR", s.dp2);
    list(flag(s.pv, m), "VSDR", s.dpv);
  }
  const rvflow::Words w = rvflow::rvf_load();
  if (w.exists()) out.push_back(eb3_name("NET_LFLOW", w.w[rvflow::COLD], w.w[rvflow::HOT]));
  return out;
}

std::vector<std::string> eb3_equation_names(const EbSystem& s) {
  Names n;
  eb3_walk(s, n);
  return n.out;
}

bool EB3NAM(const EbSystem& s, Int nvar, Int neqn) {
  const auto list = [](const char* what, const std::vector<std::string>& names) {
    history("");
    history(std::string("      EB3SLV ") + what + " NAMES");
    Int k = 0;
    for (const std::string& n : names) history("    " + fmt::I(++k, 6) + " " + n);
  };
  const std::vector<std::string> vars = eb3_variable_names(s), eqs = eb3_equation_names(s);
  list("VARIABLE", vars);
  list("EQUATION", eqs);
  const Int nv = Int(vars.size()), ne = Int(eqs.size());
  if (nv == nvar && ne == neqn) return true;
  message(name8("EB3NAM"), 3, 1, block_level(),
          {"      Koldrax dimensions mismatch",
           "         EB3DIM:   NEQN =" + fmt::I(neqn, 6) + "  NVAR =" + fmt::I(nvar, 6),
           "         EB3NAM:   NEQN =" + fmt::I(ne, 6) + "  NVAR =" + fmt::I(nv, 6)});
  return false;
}

void EB3WRT(const EbSystem& s, Int print, Int printed, Int iter, Real value) {
  if (print < 5) return;
  if (iter == 1) terminal({"", "     *** ENERGY BALANCE ***", ""});
  if (iter > printed) terminal({"          *** ITERATION ***" + fmt::I(iter, 5) + fmt::E(value, 13, 5)});
  if (print < 8) return;
  Name8 nm = name8("EB3SLV");
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  const auto dump = [&](const RVec& v, Int n, Int code) {
    if (n > 0 && v.size() >= n) DU_VPRINT(&nm.w[0], &v(1), &n, &code);
  };
  if (three) dump(s.L1, s.nit, 35), dump(s.L2, s.nit, 36);
  dump(s.L, s.nit, 3), dump(s.V, s.nit, 4);
  const auto entries = [&](const IVec& dp) { return dp.size() > s.nit ? dp(s.nit + 1) - 1 : 0; };
  if (three)
    dump(s.fr1, entries(s.dp1), 86), dump(s.fr2, entries(s.dp2), 87);
  else
    dump(s.fr1, entries(s.dp1), 17);
  dump(s.frv, entries(s.dpv), 18);
}

void EB3SET(EbSystem& s, EbRequest& r, Int code, Int& status) {
  status = 0;
  switch (code) {
    case 0: EB3DIM(s, r.nvar, r.neqn, r.nnz); return;
    case 1: EB3VTX(s, r.x, r.upper, r.lower, r.step); return;
    case 2: EB3SPR(s, r.irow, r.jcol); return;
    case 3: EB3XTV(s, r.x); return;
    case 4: EB3RES(s, r.f); return;
    case 5: EB3JAC(s, r.jac); return;
    case 6: EB3ORD(s, r.neqn, r.order); return;
    case 7: EB3WRT(s, r.print, r.printed, r.iter, r.value); return;
    case 8: EB3NAM(s, r.nvar, r.neqn); return;
    default: return;
  }
}

}  // namespace kdx
