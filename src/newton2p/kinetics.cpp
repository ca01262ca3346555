// RDKINR: kinetic reactions of a stage for the rows of the two-phase Newton system: the stage's
// rows of kinetic data (vapour-phase rows first, then the liquid-phase rows, consecutive from the
// set's first kinetic row), its hold-ups and residence times, handed to the power-law rates or to
// the set's user kinetics routine.
// Inputs: the lists (reaction sets, counts, basis codes, stoichiometry) and the column state
// (flows, T, P, the kinetic data and hold-up arrays, the stage volumes and, for derivatives, the
// volume pass's slopes). Outputs: the stage's generation with its
// derivatives; in residual walks the rates and generation in the state's result arrays;
// KDXR_RDPWLW word 1. No status. Kept state: the stage in hand (per walk object).
#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/rxn/rxn.h"
#include "engine/rxn/userkin.h"
#include "engine/uu/uu.h"
#include "src/newton2p/kinetics.h"
#include "src/reactions/reactions.h"
#include "src/records/newton.h"
#include "src/records/records.h"
#include "src/shared/message.h"

namespace kdx::cmb {
namespace {

Int set_of(const Lists& ls, Int j) { return ls.rxset.size() >= j ? ls.rxset(j) : 0; }
Int count(const Lists& ls, Int j, Int k) {
  const Int r = set_of(ls, j);
  return r > 0 ? ls.rxcnt(7 * (r - 1) + k) : 0;
}
Int first_row(const Lists& ls, Int j) {
  const Int r = set_of(ls, j);
  return r > 0 ? ls.rxfirst(7 * (r - 1) + 3) : 0;
}

}  // namespace

Int kinetic_vapour(const Lists& ls, Int j) { return count(ls, j, 3); }
// The first-liquid and second-liquid classes count as liquid in a two-phase column.
Int kinetic_liquid(const Lists& ls, Int j) { return count(ls, j, 4) + count(ls, j, 5) + count(ls, j, 6); }

// The block of stage j's reaction set, 0 when it has none or the set cannot be located.
Int set_block(const Lists& ls, Int j) {
  const Int r = set_of(ls, j);
  if (r <= 0 || ls.rxhandle.size() < r) return 0;
  Int handle = ls.rxhandle(r);
  return std::max<Int>(DMS_LOCATI(&handle), 0);
}

bool user_kinetics(const Lists& ls, Int j) {
  if (kinetic_vapour(ls, j) + kinetic_liquid(ls, j) == 0) return false;
  const Int at = set_block(ls, j);
  if (at <= 0) return false;
  const Int names = at + DMS_PLEX[at + 4 - 1].i;
  return DMS_PLEX[names + 2 - 1].i != DMS_GLOBAL.i(9) || DMS_PLEX[names + 3 - 1].i != DMS_GLOBAL.i(10);
}

bool kinetics_built(const Lists& ls, Int j) {
  const Int n = kinetic_vapour(ls, j) + kinetic_liquid(ls, j);
  if (n == 0) return true;
  if (set_block(ls, j) <= 0) return false;
  const Int h = first_row(ls, j);
  return ls.rxtype.size() >= h + n - 1;
}

namespace {

// One stage state as the user routine sees it; a residence time makes the hold-up flow x time,
// as the power law takes it, so the hold-up follows a perturbed flow.
struct UserPoint {
  Int handle = 0, stage = 0, nc = 0;
  Real T = 0, P = 0, V = 0, L = 0, hv = 0, hl = 0, tauv = 0, taul = 0;
  std::vector<Real> v, l, x, y, gen, rates;
  const Int* comps = nullptr;
  bool two_liquid = false;

  Int run() {
    const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
    for (Int i = 0; i < nc; ++i) {
      x[size_t(i)] = L > 0 ? l[size_t(i)] / L : 0.0;
      y[size_t(i)] = V > 0 ? v[size_t(i)] / V : 0.0;
    }
    const Real ftot = V + L, fv = ftot > 0 ? V / ftot : 0.0, fracs[3] = {fv, 1.0 - fv, 0.0};
    const Real hold[2] = {dms::not_marker(tauv, rmiss) ? V * tauv : hv, dms::not_marker(taul, rmiss) ? L * taul : hl};
    std::fill(gen.begin(), gen.end(), 0.0);
    Int status = 0;
    if (two_liquid)
      RXN_URXDST(&handle, &stage, &nc, &T, &T, &P, fracs, &ftot, x.data(), x.data(), x.data(), y.data(), comps, hold,
                 gen.data(), rates.data(), &status);
    else
      RXN_RXNUSR(&handle, &stage, &nc, &T, &T, &P, fracs, &ftot, x.data(), x.data(), x.data(), y.data(), comps, hold,
                 gen.data(), rates.data(), &status);
    return status;
  }
};

// Column m of a forward difference: (gen at the perturbed point - base) / step.
void difference_column(const UserPoint& p, const std::vector<Real>& base, Real step, Real* col) {
  for (size_t i = 0; i < base.size(); ++i) col[i] = (p.gen[i] - base[i]) / step;
}

// The generation's slopes in each phase's hold-up, or in its residence time where that is given
// (the routine then holds flow x time), by forward differences from the base generation g; at a
// hold-up (or time) of 0 too, where a rate that grows with it still has its slope.
bool hold_up_columns(const UserPoint& p, const std::vector<Real>& g, Real eps, std::vector<Real>& dhv,
                     std::vector<Real>& dhl) {
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  for (const bool vapour : {true, false}) {
    UserPoint q = p;
    Real& h = vapour ? (dms::not_marker(p.tauv, rmiss) ? q.tauv : q.hv) : (dms::not_marker(p.taul, rmiss) ? q.taul : q.hl);
    const Real d = std::max(eps * std::fabs(h), 0.01);
    h += d;
    if (q.run() != 0) return false;
    difference_column(q, g, d, (vapour ? dhv : dhl).data());
  }
  return true;
}

}  // namespace

// A named user routine: the generation at the stage's state and its derivatives by one-sided
// differences (flows, temperature, and the pressure where it is an unknown); the routine gives no
// per-phase split nor activity terms.
bool StageKinetics::evaluate_user(const Shape& sh, const Lists& ls, const EqState& st, Int j, bool deriv) {
  const Int nc = sh.nc, b = set_block(ls, j), r = set_of(ls, j);
  UserPoint p;
  p.handle = ls.rxhandle(r), p.stage = j, p.nc = nc, p.T = st.T(j), p.P = st.P(j);
  p.hv = st.khv(j), p.hl = st.khl(j), p.tauv = st.ktv(j), p.taul = st.ktl(j);
  p.comps = ls.complist.data();
  p.two_liquid = DMS_PLEX[b + rxn::kKind - 1].i == 100;
  p.v.assign(size_t(nc), 0.0), p.l.assign(size_t(nc), 0.0);
  for (Int i = 1; i <= nc; ++i) p.v[size_t(i - 1)] = st.v(i, j), p.l[size_t(i - 1)] = st.l(i, j);
  for (Int i = 0; i < nc; ++i) p.V += p.v[size_t(i)], p.L += p.l[size_t(i)];
  p.x.assign(size_t(nc), 0.0), p.y.assign(size_t(nc), 0.0), p.gen.assign(size_t(nc), 0.0);
  const auto at = [](Int w) -> Word& { return DMS_PLEX[w - 1]; };
  p.rates.assign(size_t(std::max<Int>(DMS_PLEX[rxn::count_block(at, b) + rxn::kNreac - 1].i, 1)), 0.0);
  if (p.run() != 0) {
    missing = rtrim(unpack_words(&DMS_PLEX[b + DMS_PLEX[b + 4 - 1].i + rxn::kUserKinetics - 1], 2));
    return false;
  }
  g = p.gen;
  // The routine gives a rate per reaction of the set; the stage lists its kinetic ones, those in
  // the vapour first.
  for (const bool vapour : {true, false})
    for (Int q = 1; q <= Int(p.rates.size()); ++q) {
      const Int w = rxn::reaction_word(at, b, q);
      if (DMS_PLEX[w - 1].i == 2 && (DMS_PLEX[w].i == 1) == vapour) rates.push_back(p.rates[size_t(q - 1)]);
    }
  if (!deriv) return true;
  const Real eps = DU_RDREA4.r(14) > 0.0 ? DU_RDREA4.r(14) : 1.0e-6, tiny = DMS_RGLOB.r(dmsw::FLOOR);
  const size_t n1 = size_t(nc);
  for (Int m = 1; m <= nc; ++m) {
    const size_t k = size_t(m - 1);
    if (p.V > 0) {
      UserPoint q = p;
      const Real d = std::max(eps * p.v[k], tiny);
      q.v[k] += d, q.V += d;
      if (q.run() != 0) return false;
      difference_column(q, g, d, &dgdv[k * n1]);
    }
    if (p.L > 0) {
      UserPoint q = p;
      const Real d = std::max(eps * p.l[k], tiny);
      q.l[k] += d, q.L += d;
      if (q.run() != 0) return false;
      difference_column(q, g, d, &dgdl[k * n1]);
    }
  }
  UserPoint q = p;
  const Real d = std::max(eps * p.T, 0.001);
  q.T += d;
  if (q.run() != 0) return false;
  difference_column(q, g, d, dgdt.data());
  if (sh.pv[6]) {
    UserPoint qp = p;
    const Real dp = std::max(eps * p.P, 0.01);
    qp.P += dp;
    if (qp.run() != 0) return false;
    difference_column(qp, g, dp, dgdp.data());
  }
  return hold_up_columns(p, g, eps, dgdhv, dgdhl);
}

void StageKinetics::evaluate(const Shape& sh, const Lists& ls, const EqState& st, Int j, bool deriv,
                             const StageDerivs* d) {
  const Int nc = sh.nc;
  if (stage == j && (!deriv || !dgdv.empty())) return;
  stage = j;
  const size_t n1 = size_t(nc), n2 = size_t(nc * nc);
  g.assign(n1, 0.0), dgdt.assign(n1, 0.0), dglda.assign(n1, 0.0), dgdhv.assign(n1, 0.0), dgdhl.assign(n1, 0.0);
  dgdp.assign(n1, 0.0);
  dgdv.clear(), dgdl.clear();
  if (deriv) dgdv.assign(n2, 0.0), dgdl.assign(n2, 0.0);
  missing.clear();
  const Int nv = kinetic_vapour(ls, j), nl = kinetic_liquid(ls, j), nr = nv + nl;
  if (nr == 0) return;
  const Int h = first_row(ls, j);
  if (user_kinetics(ls, j)) {
    rates.clear();
    if (evaluate_user(sh, ls, st, j, deriv) && !deriv) store_results(sh, ls, st, j, nr);
    return;
  }
  // Mole fractions over the stage's own component totals.
  std::vector<Real> x(n1, 0.0), y(n1, 0.0), gam(n1, 1.0), zero(n2, 0.0), vbar(n1, 0.0);
  // The liquid's activity coefficients (activity bases) and their derivatives: flows, the
  // total-flow form's total liquid, temperature.
  if (st.gam.rows() == nc && st.gam.cols() >= j)
    for (Int i = 1; i <= nc; ++i) gam[size_t(i - 1)] = st.gam(i, j);
  auto slab = [&](const std::vector<Real>* v, size_t per) {
    return v && v->size() >= per * size_t(j) ? v->data() + per * size_t(j - 1) : zero.data();
  };
  const Real* dgl = slab(d ? &d->dgdl : nullptr, n2);
  const Real* dga = slab(d ? &d->dgdLt : nullptr, n1);
  const Real* dgt = slab(d ? &d->dgdT : nullptr, n1);
  const Real* dgp = slab(d ? &d->dgdP : nullptr, n1);
  const Int pwant = deriv && sh.pv[6] ? 1 : 0;
  const Int awant = sh.kliqsq ? 1 : 0;
  Real V = 0, L = 0;
  for (Int i = 1; i <= nc; ++i) V += st.v(i, j), L += st.l(i, j);
  for (Int i = 1; i <= nc; ++i) {
    x[size_t(i - 1)] = L > 0 ? st.l(i, j) / L : 0.0;
    y[size_t(i - 1)] = V > 0 ? st.v(i, j) / V : 0.0;
  }
  std::vector<Real> rate(size_t(nr), 0.0), gv(n1, 0.0), gl(n1, 0.0), dgvdh(n1, 0.0), dgldh(n1, 0.0);
  std::vector<Real> sv(n2, 0.0), sl(n2, 0.0);
  const Int dims[2] = {nc, sh.nstg}, mode = deriv ? 1 : 0;
  // The phases' molar volumes, for the bases per volume, and their slopes where the walk has them.
  const Real one = 1.0, dz = 0.0, T = st.T(j), P = st.P(j);
  const Real* vmv = st.Vm.size() >= j ? &st.Vm(j) : &one;
  const Real* vml = st.Vl.size() >= j ? &st.Vl(j) : &one;
  auto vslab = [&](const std::vector<Real>& a, Int per) {
    return a.size() >= size_t(per * j) ? &a[size_t(per * (j - 1))] : nullptr;
  };
  const Real* vbv = d ? vslab(d->vbarV, nc) : nullptr;
  const Real* vbl = d ? vslab(d->vbarL, nc) : nullptr;
  const Real* tvv = d ? vslab(d->dVmdT, 1) : nullptr;
  const Real* pvv = d ? vslab(d->dVmdP, 1) : nullptr;
  const Real* tvl = d ? vslab(d->dVldT, 1) : nullptr;
  const Real* pvl = d ? vslab(d->dVldP, 1) : nullptr;
  const Int vk = st.khkv.size() >= j ? st.khkv(j) : 1, lk = st.khkl.size() >= j ? st.khkl(j) : 1;
  RDPWLR(dims, &nr, &nv, &nl, &T, &P, &V, &L, &st.v(1, j), &st.l(1, j), x.data(), y.data(), ls.complist.data(),
         &ls.rxtype(h), &ls.stoich((h - 1) * nc + 1), &st.kk0(h), &st.ktn(h), &st.kea(h), &st.kexp((h - 1) * nc + 1),
         &vk, &st.khv(j), &st.ktv(j), &lk, &st.khl(j), &st.ktl(j), vmv, vbv ? vbv : vbar.data(), tvv ? tvv : &dz,
         pvv ? pvv : &dz, vml, vbl ? vbl : vbar.data(), tvl ? tvl : &dz, pvl ? pvl : &dz, rate.data(), gv.data(),
         gl.data(), g.data(), deriv ? dgdv.data() : sv.data(), deriv ? dgdl.data() : sl.data(), dglda.data(),
         dgdt.data(), dgdp.data(), &st.kt0(h), &mode, &pwant, &awant, gam.data(), dgl, dga, dgt, dgp,
         dgvdh.data(), dgldh.data());
  if (deriv) {
    dgdhv = dgvdh, dgdhl = dgldh;
    return;
  }
  rates = rate;
  store_results(sh, ls, st, j, nr);
}

void RDKINR(const Shape& sh, const Lists& ls, const EqState& st, Int j, Int mode, StageKinetics& k,
            const StageDerivs* d) {
  KDXR_RDPWLW.set(rdpwlw::POWER_LAW, !user_kinetics(ls, j));
  k.evaluate(sh, ls, st, j, mode != 0, d);
}

// The results read the stage's rates and kinetic generation.
void StageKinetics::store_results(const Shape& sh, const Lists& ls, const EqState& st, Int j, Int nr) const {
  Int e0 = 0;
  for (Int k = 1; k < j; ++k) e0 += kinetic_vapour(ls, k) + kinetic_liquid(ls, k);
  for (Int r = 1; r <= nr && r <= Int(rates.size()) && st.krate.size() >= e0 + r; ++r)
    st.krate(e0 + r) = rates[size_t(r - 1)];
  if (st.G2.rows() == sh.nc)
    for (Int i = 1; i <= sh.nc; ++i) st.G2(i, j) = g[size_t(i - 1)];
}

}  // namespace kdx::cmb
