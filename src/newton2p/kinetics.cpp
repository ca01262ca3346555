// Kinetic reactions of a stage for the rows of the two-phase Newton system: the stage's rows of
// kinetic data (vapour-phase rows first, then the liquid-phase rows, consecutive from the set's
// first kinetic row), its hold-ups and residence times, handed to the power-law rates.
// Inputs: the lists (reaction sets, counts, basis codes, stoichiometry) and the column state
// (flows, T, P, the kinetic data and hold-up arrays, the stage volumes and, for derivatives, the
// volume pass's slopes). Outputs: the stage's generation with its
// derivatives; in residual walks the rates and generation in the state's result arrays.
// No status. Kept state: the stage in hand (per walk object).
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "src/newton2p/kinetics.h"
#include "src/newton2p/reactions.h"
#include "src/records/records.h"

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

bool kinetics_built(const Lists& ls, Int j) {
  const Int n = kinetic_vapour(ls, j) + kinetic_liquid(ls, j);
  if (n == 0) return true;
  // A named user kinetics routine lies outside this engine.
  Int handle = ls.rxhandle(set_of(ls, j));
  const Int at = DMS_LOCATI(&handle);
  if (at <= 0) return false;
  const Int names = at + DMS_PLEX[at + 4 - 1].i;
  if (DMS_PLEX[names + 2 - 1].i != DMS_GLOBAL.i(9) || DMS_PLEX[names + 3 - 1].i != DMS_GLOBAL.i(10)) return false;
  const Int h = first_row(ls, j);
  return ls.rxtype.size() >= h + n - 1;
}

void StageKinetics::evaluate(const Shape& sh, const Lists& ls, const EqState& st, Int j, bool deriv,
                             const StageDerivs* d) {
  const Int nc = sh.nc;
  if (stage == j && (!deriv || !dgdv.empty())) return;
  stage = j;
  const size_t n1 = size_t(nc), n2 = size_t(nc * nc);
  g.assign(n1, 0.0), dgdt.assign(n1, 0.0), dglda.assign(n1, 0.0);
  dgdv.clear(), dgdl.clear();
  if (deriv) dgdv.assign(n2, 0.0), dgdl.assign(n2, 0.0);
  const Int nv = kinetic_vapour(ls, j), nl = kinetic_liquid(ls, j), nr = nv + nl;
  if (nr == 0) return;
  const Int h = first_row(ls, j);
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
  const Int awant = sh.kliqsq ? 1 : 0;
  Real V = 0, L = 0;
  for (Int i = 1; i <= nc; ++i) V += st.v(i, j), L += st.l(i, j);
  for (Int i = 1; i <= nc; ++i) {
    x[size_t(i - 1)] = L > 0 ? st.l(i, j) / L : 0.0;
    y[size_t(i - 1)] = V > 0 ? st.v(i, j) / V : 0.0;
  }
  std::vector<Real> rate(size_t(nr), 0.0), gv(n1, 0.0), gl(n1, 0.0), dgdp(n1, 0.0), dgvdh(n1, 0.0), dgldh(n1, 0.0);
  std::vector<Real> sv(n2, 0.0), sl(n2, 0.0);
  const Int dims[2] = {nc, sh.nstg}, mode = deriv ? 1 : 0, no = 0;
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
         dgdt.data(), dgdp.data(), &st.kt0(h), &mode, &no, &awant, gam.data(), dgl, dga, dgt, zero.data(),
         dgvdh.data(), dgldh.data());
  if (deriv) return;
  // The results read the stage's rates and kinetic generation.
  Int e0 = 0;
  for (Int k = 1; k < j; ++k) e0 += kinetic_vapour(ls, k) + kinetic_liquid(ls, k);
  for (Int r = 1; r <= nr && st.krate.size() >= e0 + r; ++r) st.krate(e0 + r) = rate[size_t(r - 1)];
  if (st.G2.rows() == nc)
    for (Int i = 1; i <= nc; ++i) st.G2(i, j) = g[size_t(i - 1)];
}

}  // namespace kdx::cmb
