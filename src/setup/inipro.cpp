// INIPRO: on a fresh start, the column specifications and side draws given in mass or standard
// liquid volume turned into moles with the weights of the products they belong to, the product
// compositions estimated by sharp cuts of the composite feed (heaviest components to the
// bottoms, lightest to the distillate).
// Inputs: nc, n, the basis codes and the molar, mass and volume values of D, B, L1 and VN, the
// side draws by stage (basis codes with +10 on a total draw, molar rates, values in basis,
// presence flags), the composite feed (nc fluids then ns solids) and its component numbers.
// Outputs: the molar values that were pending (below 0, or the missing marker for a draw).
// Status: 0, or -1 when a cut ran out of feed (values converted before it stay).
// Kept state: none.
#include <algorithm>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/du.h"
#include "engine/props/pputl.h"
#include "src/insideout/outerloop.h"
#include "src/setup/setup.h"
#include "src/shared/weights.h"

namespace kdx {

namespace {

struct Cut {
  Int nc = 0, n = 0, ns = 0;
  IVec lcode, vcode, ldraw, vdraw, order, idx;
  RVec lrate, lval, vrate, vval, feed, pool, taken;
  Real miss = 0;
  Real last_total = 0;  // molar total of the last cut made
  bool failed = false;

  // Basis of a draw code: the +10 of a total draw is no basis.
  static Int basis(Int code) { return code % 10; }
  const Int* solid_ids() const { return idx.data() + nc; }
  const Real* solid_flows() const { return feed.data() + nc; }
  Real solids_moles() const {
    Real s = 0.0;
    for (Int i = nc + 1; i <= nc + ns; ++i) s += feed(i);
    return s;
  }
  Real solids_amount(Int b) const {
    if (b == 1) return RDMWSM(ns, solid_ids(), solid_flows());
    if (b == 2) return RDVLSM(ns, solid_ids(), solid_flows());
    return solids_moles();
  }
  Real fluid_amount(Int b) const {
    if (b == 1) return RDMWSM(nc, idx.data(), feed.data());
    if (b == 2) return RDVLSM(nc, idx.data(), feed.data());
    Real s = 0.0;
    for (Int i = 1; i <= nc; ++i) s += feed(i);
    return s;
  }

  // The cut order: heaviest first (sign 1) or lightest first (sign -1).
  void order_by_weight(Real sign, Real* keys, Int* cwork) {
    for (Int i = 1; i <= nc; ++i) keys[i - 1] = sign * CMPMW(idx(i));
    DU_CORDER(&nc, keys, order.data(), cwork);
  }
  // An end product's target: its moles when known, else its mass or volume value (basis b).
  static Real target(Real mol, Int code, Real mass, Real vol, Int& b) {
    b = 0;
    if (mol >= 0.0) return mol;
    b = code == 2 ? 2 : 1;
    return b == 2 ? vol : mass;
  }

  // One cut of the fluid pool; false ends the routine.
  bool take(Real target, Int b) {
    Int st = 0;
    SHPCUT(nc, order.data(), idx.data(), pool.data(), taken.data(), target, b, last_total, st);
    if (st != 0) failed = true;
    return !failed;
  }

  // The side draw of stage k; a pending molar rate becomes what the cut took.
  bool draw(bool liquid, Int k) {
    IVec flag = liquid ? ldraw : vdraw, code = liquid ? lcode : vcode;
    RVec rate = liquid ? lrate : vrate, val = liquid ? lval : vval;
    if (!on(flag(k))) return true;
    const bool pending = !dms::below_marker(rate(k), miss);
    Real target = pending ? val(k) : rate(k);
    const Int b = pending ? basis(code(k)) : 0;
    // Solids never leave with a liquid draw: only its fluid share is cut from the pool.
    if (liquid && ns >= 1) {
      const Real fl = fluid_amount(b), all = fl + solids_amount(b);
      if (all > 0.0) target *= fl / all;
    }
    if (!take(target, b)) return false;
    if (pending) rate(k) = last_total;
    return true;
  }

  // u = flows / their sum over the fluids; false when there is nothing.
  static bool normalise(const Real* f, Int m, std::vector<Real>& u) {
    Real s = 0.0;
    for (Int i = 0; i < m; ++i) s += f[i];
    if (!(s > 0.0)) return false;
    u.assign(f, f + m);
    for (auto& v : u) v /= s;
    return true;
  }
  // Molar value of a mass (code 1 or other) or volume (code 2) value with the weights of u.
  Real molar(Int code, Real mass, Real vol, const std::vector<Real>& u) const {
    const Real w = code == 2 ? PPUTL_AVEVL(&nc, idx.data(), u.data()) : PPUTL_AVEMW(&nc, idx.data(), u.data());
    return w > 0.0 ? (code == 2 ? vol : mass) / w : -1.0;
  }
};

// The end values: basis codes (0: molar) and the molar, mass and volume values of D, B, L1
// and VN; a molar value below 0 is pending.
struct IniproEnds {
  Int bd, bb, bl, bv;
  Real &dmol, &dmass, &dvol, &bmol, &bmass, &bvol, &l1mol, &l1mass, &l1vol, &vnmol, &vnmass, &vnvol;
};

// Step 2: whether any draw or end value waits for its molar value.
bool anything_pending(const Cut& c, const IniproEnds& e) {
  Int pending = 0;
  for (Int k = 2; k <= c.n; ++k) {
    if (k < c.n && Cut::basis(c.lcode(k)) > 0 && !dms::below_marker(c.lrate(k), c.miss)) ++pending;
    if (Cut::basis(c.vcode(k)) > 0 && !dms::below_marker(c.vrate(k), c.miss)) ++pending;
  }
  const bool done = (e.bd == 0 || e.dmol >= 0.0) && (e.bb == 0 || e.bmol >= 0.0) && (e.bl == 0 || e.l1mol >= 0.0) &&
                    (e.bv == 0 || e.vnmol >= 0.0);
  return pending != 0 || !done;
}

// Steps 5-10: the bottoms cut first (heaviest components), the boilup at what is left, the side
// draws from the bottom up, the reflux at what the cuts left. False: a cut ran out of feed.
bool bottoms_path(Cut& c, IniproEnds& e, Real* keys, Int* cwork) {
  const Int nc = c.nc, n = c.n;
  std::vector<Real> u;
  c.order_by_weight(1.0, keys, cwork);
  Int b = 0;
  Real target = Cut::target(e.bmol, e.bb, e.bmass, e.bvol, b);
  if (c.ns >= 1) target = std::max(target - c.solids_amount(b), 0.0);
  if (!c.take(target, b)) return false;
  // The solids stay with the bottoms.
  if (e.bb > 0 && e.bmol < 0.0) e.bmol = c.last_total + (c.ns >= 1 ? c.solids_moles() : 0.0);
  if (e.vnmol < 0.0 && Cut::normalise(c.pool.data(), nc, u)) e.vnmol = c.molar(e.bv, e.vnmass, e.vnvol, u);
  for (Int k = n; k >= 2; --k) {
    if (k < n && !c.draw(true, k)) break;
    if (!c.draw(false, k)) break;
  }
  if (c.failed) return false;
  // The reflux is what the cuts left: its fluids' weight.
  if (e.l1mol < 0.0 && Cut::normalise(c.pool.data(), nc, u)) e.l1mol = c.molar(e.bl, e.l1mass, e.l1vol, u);
  return true;
}

// Steps 11-15: the distillate cut first (lightest components), the reflux at its weight (with
// the solids' share where the feed carries solids), the side draws from the top down, the boilup
// at what the cuts took. False: a cut ran out of feed.
bool distillate_path(Cut& c, IniproEnds& e, Real* keys, Int* cwork) {
  Int nc = c.nc;
  const Int n = c.n;
  const Int* idx = c.idx.data();
  std::vector<Real> u;
  c.order_by_weight(-1.0, keys, cwork);
  Int b = 0;
  const Real target = Cut::target(e.dmol, e.bd, e.dmass, e.dvol, b);
  if (!c.take(target, b)) return false;
  const Real t = c.last_total;
  if (e.bd > 0 && e.dmol < 0.0) e.dmol = t;
  if (e.l1mol < 0.0 && Cut::normalise(c.taken.data(), nc, u)) {
    Real m = PPUTL_AVEMW(&nc, idx, u.data()), vv = PPUTL_AVEVL(&nc, idx, u.data());
    const Real fluids = c.fluid_amount(0);
    if (c.ns >= 1 && fluids > 0.0) {
      const Real r = t / fluids, q = c.solids_moles();
      m = (r * c.solids_amount(1) + m * t) / (r * q + t);
      vv = (r * c.solids_amount(2) + vv * t) / (r * q + t);
    }
    const Real w = e.bl == 2 ? vv : m;
    if (w > 0.0) e.l1mol = (e.bl == 2 ? e.l1vol : e.l1mass) / w;
  }
  for (Int k = 2; k <= n; ++k) {
    if (!c.draw(false, k)) break;
    if (k < n && !c.draw(true, k)) break;
  }
  if (c.failed) return false;
  if (e.vnmol < 0.0 && Cut::normalise(c.taken.data(), nc, u)) e.vnmol = c.molar(e.bv, e.vnmass, e.vnvol, u);
  return true;
}

// A mass (code 1 or other) or volume (code 2) value in moles with the weights wm, wv.
Real inipro_molar(Int code, Real mass, Real vol, Real wm, Real wv) {
  const Real w = code == 2 ? wv : wm;
  return w > 0.0 ? (code == 2 ? vol : mass) / w : -1.0;
}

// Steps 16-20: the feed path, every value with the composite feed's own weights (the liquids'
// with the solids where the feed carries them).
void feed_path(Cut& c, IniproEnds& e) {
  Int nc = c.nc;
  const Int n = c.n;
  const Int* idx = c.idx.data();
  std::vector<Real> u;
  Real p = 0.0;
  for (Int i = 1; i <= nc; ++i) p += c.pool(i);
  if (!Cut::normalise(c.pool.data(), nc, u)) return;
  bool volume = e.bl == 2 || e.bv == 2;
  for (Int k = 2; k <= n; ++k) {
    if (k < n && Cut::basis(c.lcode(k)) == 2) volume = true;
    if (Cut::basis(c.vcode(k)) == 2) volume = true;
  }
  const Real vf = volume ? PPUTL_AVEVL(&nc, idx, u.data()) : 0.0;
  const Real mf = PPUTL_AVEMW(&nc, idx, u.data());
  Real ml = mf, vl = vf;
  if (c.ns >= 1) {
    const Real q = c.solids_moles();
    ml = (p * mf + c.solids_amount(1)) / (q + p);
    if (volume) vl = (vf * p + c.solids_amount(2)) / (q + p);
  }
  if (e.bl != 0 && e.l1mol < 0.0) e.l1mol = inipro_molar(e.bl, e.l1mass, e.l1vol, ml, vl);
  if (e.bv != 0 && e.vnmol < 0.0) e.vnmol = inipro_molar(e.bv, e.vnmass, e.vnvol, mf, vf);
  for (Int k = 2; k <= n; ++k) {
    const Int lb = Cut::basis(c.lcode(k)), vb = Cut::basis(c.vcode(k));
    if (k < n && on(c.ldraw(k)) && lb != 0 && !dms::below_marker(c.lrate(k), c.miss))
      c.lrate(k) = inipro_molar(lb, c.lval(k), c.lval(k), ml, vl);
    if (on(c.vdraw(k)) && vb != 0 && !dms::below_marker(c.vrate(k), c.miss))
      c.vrate(k) = inipro_molar(vb, c.vval(k), c.vval(k), mf, vf);
  }
}

}  // namespace

void INIPRO(Int& nc, Int& n, Int& bd, Int& bb, Int& bl, Int& bv, Real& dmol, Real& dmass, Real& dvol, Real& bmol,
            Real& bmass, Real& bvol, Real& l1mol, Real& l1mass, Real& l1vol, Real& vnmol, Real& vnmass, Real& vnvol,
            Int* lcode, Real* lrate, Real* lval, Int* vcode, Real* vrate, Real* vval, Real* feed, Int* idx,
            Word* /*unused*/, Real* pool, Real* keys, Int* cwork, Int* ldraw, Int* vdraw, Int* order, Int& ns,
            Int& status) {
  // Step 1.
  status = 0;
  Cut c;
  c.nc = nc;
  c.n = n;
  c.ns = std::max<Int>(ns, 0);
  c.miss = DMS_RGLOB.r(dmsw::RMISS);
  c.lcode = IVec(lcode, n);
  c.vcode = IVec(vcode, n);
  c.ldraw = IVec(ldraw, n);
  c.vdraw = IVec(vdraw, n);
  c.lrate = RVec(lrate, n);
  c.vrate = RVec(vrate, n);
  c.lval = RVec(lval, n);
  c.vval = RVec(vval, n);
  c.feed = RVec(feed, nc + c.ns);
  c.idx = IVec(idx, nc + c.ns);
  c.pool = RVec(pool, nc + c.ns);
  c.order = IVec(order, nc);
  c.taken = RVec(keys, nc);

  IniproEnds e{bd, bb, bl, bv, dmol, dmass, dvol, bmol, bmass, bvol, l1mol, l1mass, l1vol, vnmol, vnmass, vnvol};
  if (!anything_pending(c, e)) return;
  // Step 3: the pool.
  for (Int i = 1; i <= nc + c.ns; ++i) c.pool(i) = c.feed(i);
  if (dms::below_marker(bmol, c.miss)) {
    if (!bottoms_path(c, e, keys, cwork)) status = -1;
    return;
  }
  if (dms::below_marker(dmol, c.miss)) {
    if (!distillate_path(c, e, keys, cwork)) status = -1;
    return;
  }
  feed_path(c, e);
}

}  // namespace kdx
