// Reactions in the rows of the three-phase Newton system (rows.h): the generation the component
// balances add (equilibrium extents, the built-in power-law rates of the rate-controlled
// reactions or the kinetics routine a reaction block names, differentiated forward), and the chemical-equilibrium rows of the extents. Inputs: the layout, the column
// state unpacking left for x, the item's reaction set and its data in the work records. Outputs:
// per item the generation with its gradient over the unknowns; the equilibrium rows' residuals
// and gradients; ln K per instance into its work array in a residual walk. Reaction forms and
// concentration bases not built here name themselves through mark() and fail the request.
// Kept state: none beyond the walk object.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/ppstub/records.h"
#include "engine/props/pputl.h"
#include "engine/rxn/rxn.h"
#include "engine/rxn/userkin.h"
#include "engine/uu/uu.h"
#include "src/reactions/reactions.h"
#include "src/newton3p/newton3p.h"
#include "src/newton3p/rows.h"
#include "src/records/records.h"
#include "src/shared/store.h"
#include "src/shared/weights.h"

namespace kdx::rd3 {
namespace {

constexpr Real kRxLnCap = 82.893;      // largest exponent a rate or an equilibrium term takes
constexpr Real kMolalWater = 55.51;    // moles of water per kilogram, the molal activity bases
constexpr Real kConcFloor = 1.0e-35;   // least concentration (and flow) a mass-action term takes

// A flow or total as a derivative divides by it: a component with no flow in the phase leaves
// its entries large but finite, as its concentration is floored in the residual.
Real floored(Real v) { return std::max(v, kConcFloor); }

struct SetCounts {
  Int r = 0, a[8] = {}, b[8] = {};
};
SetCounts set_counts(const Layout& lay, Int j) {
  const Lists& ls = lay.lists();
  SetCounts s;
  s.r = lay.code(ls.rxset, j);
  if (s.r <= 0 || 7 * s.r > ls.rxa.size() || 7 * s.r > ls.rxb.size()) return s.r = 0, s;
  for (int w = 1; w <= 7; ++w) s.a[w] = ls.rxa(7 * (s.r - 1) + w), s.b[w] = ls.rxb(7 * (s.r - 1) + w);
  return s;
}

// ln K of every equilibrium and salt instance at the item temperatures raised by dt, item after
// item in the chemistry routine's order. Without a link table every law reads as absent.
void equilibrium_logs(const Shape& sh, const Lists& ls, const State& st, Real dt, std::vector<Real>& out) {
  // The items with reaction sets: the stages and decanters the set list covers.
  const Int nc = sh.nc, n = std::min(sh.nitem, ls.rxset.size());
  // Room for every instance the chemistry routine writes, whatever the count in the records says.
  Int ninst = std::max<Int>(UU_RDREA2.i(17), 1), written = 0;
  for (Int j = 1; j <= n; ++j)
    if (const Int r = ls.rxset(j); r > 0 && 7 * r <= ls.rxa.size()) written += ls.rxa(7 * (r - 1) + 1) + ls.rxa(7 * (r - 1) + 2);
  ninst = std::max(ninst, written);
  out.assign(size_t(ninst), 0.0);
  if (n < 1 || st.T.size() < n) return;
  std::vector<Real> work(size_t(4 * nc + 8), 0.0), t(size_t(n), 0.0);
  std::vector<Int> iw(size_t(4 * nc + 8), 0);
  const Int nmax = std::max<Int>(UU_RDREA2.i(8), 1), zero = 0, level = UU_KDXRC1.i(uurc1::LEVEL);
  const Real* link = st.rxlink.size() ? st.rxlink.data() : nullptr;
  std::vector<Real> none;
  if (!link) {
    none.assign(size_t(ppstub::kLinks * nmax), 0.0);
    for (Int r = 0; r < nmax; ++r) none[size_t(ppstub::kLinks * r)] = DMS_RGLOB.r(dmsw::RMISS);
    link = none.data();
  }
  for (Int j = 1; j <= n; ++j) t[size_t(j - 1)] = st.T(j) + dt;
  const Int* comp = st.th.idx.size() >= nc ? st.th.idx.data() : ls.complist.data();
  RDCHMK(n, nc, nullptr, nullptr, nmax, zero, ls.rxa.data(), ls.rxb.data(), ls.rxset.data(), ls.rxtype.data(),
         ls.rxsolid.size() ? ls.rxsolid.data() : nullptr, zero, out.data(), link, ls.stoich.data(), nullptr, t.data(),
         nullptr, comp, work.data(), iw.data(), level, nullptr);
}

}  // namespace

// ---- generation -----------------------------------------------------------------------------

const Rows::ItemGen* Rows::generation(Int j) {
  if (const auto f = gen_.find(j); f != gen_.end()) return f->second.get();
  auto owned = std::make_unique<ItemGen>();
  ItemGen& g = *owned;
  gen_[j] = std::move(owned);
  // Column components, then the solids the salts form.
  g.g.assign(size_t(sh_.nctot), 0.0), g.dg.assign(size_t(sh_.nctot), {});
  const SetCounts s = set_counts(lay_, j);
  if (s.r == 0) return &g;
  extents(j, g);
  power_law(j, g);
  conversions(j, g);
  // The results and the end-of-run balances read the item's generation at the solution.
  if (!jac_ && st_.gen.cols() >= j)
    for (Int i = 1; i <= std::min(sh_.nctot, st_.gen.rows()); ++i) st_.gen(i, j) = g.g[size_t(i - 1)];
  return &g;
}

// Equilibrium extents: each reaction that has an extent on the item generates nu x extent.
void Rows::extents(Int j, ItemGen& out) {
  const SetCounts s = set_counts(lay_, j);
  for (Int q = 1; q <= s.a[1]; ++q) {
    const Int m = s.b[1] + q - 1;
    if (!lay_.extent(j, ls_.rxtype(m))) continue;
    const Int c = col(K::REXT, j, m);
    if (c == 0) return mark("the extent unknowns of the equilibrium reactions");
    const Real xi = x_(c - sh_.offs_var);
    for (Int i = 1; i <= sh_.nc; ++i) {
      const Real nu = ls_.stoich(sh_.nc * (m - 1) + i);
      if (std::fabs(nu) < ls_.rsmall) continue;
      out.g[size_t(i - 1)] += nu * xi;
      if (jac_) out.dg[size_t(i - 1)][c] += nu;
    }
  }
  // Salts have extents only where the item holds solids: each dissolves its extent of its solid
  // into the liquid's ions (a negative extent precipitates).
  if (!lay_.S(j)) return;
  for (Int q = 1; q <= s.a[2]; ++q) {
    const Int m = s.b[2] + q - 1, c = col(K::REXT, j, m);
    const Int solid = m <= ls_.rxsolid.size() ? ls_.rxsolid(m) : 0;
    if (c == 0 || solid <= sh_.nc || solid > sh_.nctot) return mark("the extent unknowns of the salts");
    const Real xi = x_(c - sh_.offs_var);
    out.g[size_t(solid - 1)] -= xi;
    if (jac_) out.dg[size_t(solid - 1)][c] -= 1.0;
    for (Int i = 1; i <= sh_.nc; ++i) {
      const Real nu = ls_.stoich(sh_.nc * (m - 1) + i);
      if (std::fabs(nu) < ls_.rsmall) continue;
      out.g[size_t(i - 1)] += nu * xi;
      if (jac_) out.dg[size_t(i - 1)][c] += nu;
    }
  }
}

// RD3CNV: the conversion-reaction terms of an item.
// Conversion reactions: each converts its fraction of the key component entering the item (its
// feeds and every stream its sources send it) and generates nu times that over the key's
// coefficient. The conversion follows the item temperature where it is a law of it.
void Rows::conversions(Int j, ItemGen& out) {
  const SetCounts s = set_counts(lay_, j);
  const Int n = s.a[7], first = s.b[7], nc = sh_.nc;
  if (n <= 0) return;
  // The item's entries in the per-stage conversion data follow those of the items above it.
  Int e0 = 0;
  for (Int q = 1; q < j; ++q) e0 += std::max<Int>(set_counts(lay_, q).a[7], 0);
  if (first < 1 || first + n - 1 > ls_.rxpart.size() || ls_.stoich.size() < nc * (first + n - 1) ||
      st_.cvflag.size() < e0 + n || st_.cvfixed.size() < e0 + n || st_.cvcoef.size() < 4 * (first + n - 1))
    return mark("the conversion-reaction data of the three-phase path");
  // The key components' inflows with their gradients.
  const size_t m = static_cast<size_t>(nc), nr = static_cast<size_t>(n);
  std::vector<Real> in(m, 0.0);
  std::vector<std::map<Int, Real>> din(m);
  std::vector<char> done(m, 0);
  for (Int r = 1; r <= n; ++r) {
    const Int k = ls_.rxpart(first + r - 1);
    if (k < 1 || k > nc || done[size_t(k - 1)]) continue;
    done[size_t(k - 1)] = 1;
    // The key entering with the feeds moves with their flow factors and, in the stream-variable
    // form, with the feeds' own unknowns.
    din[size_t(k - 1)] = captured([&] {
      in[size_t(k - 1)] = stage_feed(j, k) + streams_in(j, k, 1.0);
      feed_gradient(j, k);
      feed_factor_gradient(j, k);
    });
  }
  std::vector<Int> flag(nr), key(nr);
  std::vector<Real> fixed(nr), coef(4 * nr), ext(nr), conv(nr), g3(m, 0.0), dg3dn(m * nr, 0.0), dg3dt(m, 0.0),
      g12(m, 0.0), work(m, 0.0);
  for (Int r = 1; r <= n; ++r) {
    flag[size_t(r - 1)] = st_.cvflag(e0 + r), fixed[size_t(r - 1)] = st_.cvfixed(e0 + r);
    key[size_t(r - 1)] = ls_.rxpart(first + r - 1);
    for (Int c = 1; c <= 4; ++c) coef[size_t(4 * (r - 1) + c - 1)] = st_.cvcoef(4 * (first + r - 2) + c);
  }
  const Int mode = jac_ ? 2 : 0, setword = 0;
  const Real step = DU_RDREA4.r(14), t = st_.T(j);
  RXN_FRCONV(&n, &nc, &t, ls_.complist.size() ? ls_.complist.data() : nullptr, in.data(),
             &ls_.stoich(nc * (first - 1) + 1), key.data(), flag.data(), coef.data(), fixed.data(), ext.data(),
             conv.data(), g3.data(), dg3dn.data(), dg3dt.data(), g12.data(), g12.data(), work.data(), &setword, &step,
             &mode);
  const Int tc = col(K::TEMP, j);
  for (Int i = 1; i <= nc; ++i) {
    out.g[size_t(i - 1)] += g3[size_t(i - 1)];
    if (!jac_) continue;
    std::map<Int, Real>& dg = out.dg[size_t(i - 1)];
    for (Int r = 1; r <= n; ++r) {
      const Int k = key[size_t(r - 1)];
      const Real d = dg3dn[size_t((r - 1) * nc + i - 1)];
      if (k < 1 || k > nc || d == 0.0) continue;
      for (const auto& [c, v] : din[size_t(k - 1)]) dg[c] += d * v;
    }
    if (tc > 0 && dg3dt[size_t(i - 1)] != 0.0) dg[tc] += dg3dt[size_t(i - 1)] / se_.t0;
  }
}

// Whether the reaction block of set r names a kinetics routine of its own.
bool Rows::user_kinetics(Int r) const {
  return r >= 1 && r <= st_.rxptr.size() && user_reaction_data(st_.rxptr(r));
}

// ln of the concentration of component i in phase ph (1 liquid 1, 2 liquid 2, 3 vapour, 4 the
// combined liquid) in basis kind b (0 the mole fraction, 1 the activity, 2 the molal activity,
// 3 the partial pressure, 4 the mass fraction, 5 the molality of the equilibrium rows, 6 that of the
// rate laws, 7 moles and 8 mass per volume, 9 the fugacity, 10 the fugacity over the reference
// pressure), each fraction over the phase's sum of component
// flows; w times its gradient goes into the open gradient. built is cleared for a basis not built
// here.
Real Rows::ln_conc(int ph, Int j, Int i, int b, Real w, bool& built) {
  const Int n = sh_.nc;
  const bool two = lay_.L1(j), three = lay_.L2(j);
  const auto sum = [&](K k) {
    Real t = 0.0;
    for (Int c = 1; c <= n; ++c) t += flow(k, j, c);
    return t;
  };
  if (b >= 4 && b <= 6) return ln_mass_or_molal(ph, j, i, b - 4, w, built);
  if (b == 9 || b == 10) return ln_fugacity(ph, j, i, b == 10, w, built);
  if (b == 7 || b == 8) return ln_per_volume(ph, j, i, b == 8, w, built);
  // d ln(f_i / S) over the component flows of the phase k.
  const auto dlnfrac = [&](K k, Real fi, Real S, Real wt) {
    if (!jac_) return;
    dflow(k, j, i, wt / floored(fi));
    for (Int c = 1; c <= n; ++c) dflow(k, j, c, -wt / floored(S));
  };
  if (ph == 3) {
    if (b == 1 || b == 2) return built = false, 0.0;
    const Real S = sum(K::CVAP), fi = st_.v(i, j);
    dlnfrac(K::CVAP, fi, S, w);
    Real r = std::log(fi / S);
    if (b == 3) {
      r += std::log(st_.P(j));
      dpressure(j, w / st_.P(j) * se_.p0);
    }
    return r;
  }
  if (b == 3) return built = false, 0.0;
  const ItemProps* p = b == 0 ? nullptr : props(j);
  if (b != 0 && p == nullptr) return built = false, 0.0;
  // One liquid's activity coefficient ln gamma_i, w times its gradient.
  const auto lngam = [&](int liq, Real wt) {
    const KvlArrays& a = p->arrays;
    const std::vector<Real>& gam = liq == 1 ? a.gam1 : a.gam2;
    const std::vector<Real>& dn = liq == 1 ? a.dgam1n : a.dgam2n;
    const Real g = gam[size_t(i - 1)];
    if (jac_) {
      const K comp = liq == 1 ? K::CLQ1 : K::CLQ2;
      for (Int c = 1; c <= n; ++c) dflow(comp, j, c, wt * dn[size_t(i - 1 + n * (c - 1))] / g);
      if (sh_.form >= 2) dflow(liq == 1 ? K::TLQ1 : K::TLQ2, j, 0, wt * (liq == 1 ? a.dgam1l : a.dgam2l)[size_t(i - 1)] / g);
      add(col(K::TEMP, j), wt * (liq == 1 ? a.dgam1t : a.dgam2t)[size_t(i - 1)] / g / se_.t0);
      dpressure(j, wt * (liq == 1 ? a.dgam1p : a.dgam2p)[size_t(i - 1)] / g * se_.p0);
    }
    return std::log(g);
  };
  const Real molal = b == 2 ? std::log(kMolalWater) : 0.0;
  if (ph == 1 || ph == 2) {
    const K k = ph == 1 ? K::CLQ1 : K::CLQ2;
    const Real S = sum(k), fi = flow(k, j, i);
    dlnfrac(k, fi, S, w);
    return std::log(fi / S) + (b == 0 ? 0.0 : lngam(ph, w)) + molal;
  }
  // The combined liquid: (l1 g1 + l2 g2) / (S1 + S2) over the liquids present.
  const Real S = (two ? sum(K::CLQ1) : 0.0) + (three ? sum(K::CLQ2) : 0.0);
  const Real g1 = b == 0 || !two ? 1.0 : p->arrays.gam1[size_t(i - 1)];
  const Real g2 = b == 0 || !three ? 1.0 : p->arrays.gam2[size_t(i - 1)];
  const Real a1 = two ? st_.l1(i, j) * g1 : 0.0, a2 = three ? st_.l2(i, j) * g2 : 0.0, a = a1 + a2;
  if (jac_) {
    for (int liq = 1; liq <= 2; ++liq) {
      if (!(liq == 1 ? two : three)) continue;
      const K k = liq == 1 ? K::CLQ1 : K::CLQ2;
      dflow(k, j, i, w * (liq == 1 ? g1 : g2) / floored(a));
      for (Int c = 1; c <= n; ++c) dflow(k, j, c, -w / floored(S));
      if (b != 0) lngam(liq, w * (liq == 1 ? a1 : a2) / floored(a));
    }
  }
  return std::log(a / S) + molal;
}

// ln of the fugacity x_i phi_i P of component i in phase ph (1 liquid 1, 2 liquid 2, 3 the vapour),
// over the reference pressure when `ref`; w times its gradient into the open gradient. On rigorous
// properties phi is the phase's own coefficient with its derivatives along the phase's component
// flows, T and P. On the local models the vapour's coefficient is the one the last fit kept, held
// through the solve, and a liquid's fugacity is its vapour's at equilibrium, K x phiV P, K the
// local model's with its derivatives.
Real Rows::ln_fugacity(int ph, Int j, Int i, bool ref, Real w, bool& built) {
  const Int n = sh_.nc;
  const Thermo& th = st_.th;
  const K k = ph == 1 ? K::CLQ1 : ph == 2 ? K::CLQ2 : K::CVAP;
  const ItemProps* p = props(j);
  if (p == nullptr || ph < 1 || ph > 3) return built = false, 0.0;
  const KvlArrays& a = p->arrays;
  Real S = 0.0;
  for (Int c = 1; c <= n; ++c) S += flow(k, j, c);
  const Real fi = flow(k, j, i), P = st_.P(j);
  const Real pref = PPUTL_PPGLOB.r(1) > 0.0 ? PPUTL_PPGLOB.r(1) : 1.0;
  Real r = std::log(fi / S) + std::log(P) - (ref ? std::log(pref) : 0.0);
  if (jac_) {
    dflow(k, j, i, w / floored(fi));
    for (Int c = 1; c <= n; ++c) dflow(k, j, c, -w / floored(S));
    dpressure(j, w / P * se_.p0);
  }
  if (th.rig) {
    const std::vector<Real>& phi = ph == 1 ? a.phi1 : ph == 2 ? a.phi2 : a.phiv;
    const std::vector<Real>& dn = ph == 1 ? a.dphi1n : ph == 2 ? a.dphi2n : a.dphivn;
    const std::vector<Real>& dt = ph == 1 ? a.dphi1t : ph == 2 ? a.dphi2t : a.dphivt;
    const std::vector<Real>& dp = ph == 1 ? a.dphi1p : ph == 2 ? a.dphi2p : a.dphivp;
    // A coefficient the item's equilibrium did not evaluate is no fugacity.
    const Real g = phi[size_t(i - 1)];
    if (!(g > 0.0)) return built = false, 0.0;
    if (jac_) {
      for (Int c = 1; c <= n; ++c) dflow(k, j, c, w * dn[size_t(i - 1 + n * (c - 1))] / g);
      add(col(K::TEMP, j), w * dt[size_t(i - 1)] / g / se_.t0);
      dpressure(j, w * dp[size_t(i - 1)] / g * se_.p0);
    }
    return r + std::log(g);
  }
  if (th.phv.cols() < j || th.phv.rows() < n || !(th.phv(i, j) > 0.0)) return built = false, 0.0;
  r += std::log(th.phv(i, j));
  if (ph == 3) return r;
  const bool one = ph == 1;
  const Real kv = (one ? a.xk1 : a.xk2)[size_t(i - 1)];
  if (!(kv > 0.0)) return built = false, 0.0;
  if (jac_) {
    const std::vector<Real>& dkn = one ? a.dk1n1 : a.dk2n2;
    const std::vector<Real>& dknv = one ? a.dk1nv : a.dk2nv;
    for (Int c = 1; c <= n; ++c) {
      dflow(k, j, c, w * dkn[size_t(i - 1 + n * (c - 1))] / kv);
      dflow(K::CVAP, j, c, w * dknv[size_t(i - 1 + n * (c - 1))] / kv);
    }
    if (sh_.form >= 2) dflow(one ? K::TLQ1 : K::TLQ2, j, 0, w * (one ? a.dk1l1 : a.dk2l2)[size_t(i - 1)] / kv);
    add(col(K::TEMP, j), w * (one ? a.dk1t : a.dk2t)[size_t(i - 1)] / kv / se_.t0);
    dpressure(j, w * (one ? a.dk1p : a.dk2p)[size_t(i - 1)] / kv * se_.p0);
  }
  return r + std::log(kv);
}

// ln of the mass fraction x_i M_i / sum x_k M_k (form 0), or of the molality x_i / W with W =
// x_w M_w / 1000 the water's mass per mole of the phase, of component i in phase ph over the
// phase's component flows (both liquids' for the combined liquid); w times its gradient into the
// open gradient. The equilibrium rows (form 1) take water's own mole fraction for water; the rate
// laws (form 2) divide water too and keep W at least 1e-5 kg/mol. A molality needs water among the
// components.
Real Rows::ln_mass_or_molal(int ph, Int j, Int i, int form, Real w, bool& built) {
  const bool molal = form >= 1;
  const Int n = sh_.nc, kw = UU_KDXC13.i(uufw::WATER);
  const IVec& idx = st_.th.idx;
  if (idx.size() < n || (molal && (kw < 1 || kw > n))) return built = false, 0.0;
  // The phase's flows: one phase's, or the liquids' together.
  const bool one = ph != 4, l1 = ph == 1 || (ph == 4 && lay_.L1(j)), l2 = ph == 2 || (ph == 4 && lay_.L2(j));
  const K only = ph == 1 ? K::CLQ1 : ph == 2 ? K::CLQ2 : K::CVAP;
  const auto f = [&](Int c) {
    if (one) return flow(only, j, c);
    return (l1 ? st_.l1(c, j) : 0.0) + (l2 ? st_.l2(c, j) : 0.0);
  };
  // w times d(f_c) along the flows that make it.
  const auto df = [&](Int c, Real wt) {
    if (!jac_ || wt == 0.0) return;
    if (one) return dflow(only, j, c, wt);
    if (l1) dflow(K::CLQ1, j, c, wt);
    if (l2) dflow(K::CLQ2, j, c, wt);
  };
  const Real fi = f(i);
  if (form == 2) {
    Real S = 0.0;
    for (Int c = 1; c <= n; ++c) S += f(c);
    const Real fw = f(kw), mw = CMPMW(idx(kw)) / 1000.0, W = mw * fw / S;
    df(i, w / fi);
    if (W > 1.0e-5) {
      df(kw, -w / fw);
      return std::log(fi / fw) - std::log(mw);
    }
    for (Int c = 1; c <= n; ++c) df(c, -w / S);
    return std::log(fi / S) - std::log(1.0e-5);
  }
  if (molal) {
    if (i == kw) {
      Real S = 0.0;
      for (Int c = 1; c <= n; ++c) S += f(c);
      df(i, w / floored(fi));
      for (Int c = 1; c <= n; ++c) df(c, -w / floored(S));
      return std::log(fi / S);
    }
    const Real fw = f(kw);
    df(i, w / floored(fi)), df(kw, -w / floored(fw));
    return std::log(fi / fw) - std::log(CMPMW(idx(kw)) / 1000.0);
  }
  Real m = 0.0;
  for (Int c = 1; c <= n; ++c) m += f(c) * CMPMW(idx(c));
  df(i, w / floored(fi));
  for (Int c = 1; c <= n; ++c) df(c, -w * CMPMW(idx(c)) / floored(m));
  return std::log(fi * CMPMW(idx(i)) / m);
}

// ln of the moles (mass) of component i per volume of phase ph: its mole fraction (times its
// molecular weight) over the phase's molar volume; the combined liquid's is both liquids' volume
// over their moles, (S1 V1 + S2 V2) / (S1 + S2). The volumes are the property monitor's, the
// vapour's at its own temperature where it keeps one; w times the gradient into the open gradient.
Real Rows::ln_per_volume(int ph, Int j, Int i, bool mass, Real w, bool& built) {
  const IVec& idx = st_.th.idx;
  if (mass && idx.size() < sh_.nc) return built = false, 0.0;
  const ItemVol* v = volumes(j);
  if (v == nullptr) return built = false, 0.0;
  Real r = ln_conc(ph, j, i, 0, w, built) + (mass ? std::log(CMPMW(idx(i))) : 0.0);
  // -ln V along the phases' component flows, temperature and pressure.
  const bool l1 = ph == 1 || (ph == 4 && lay_.L1(j)), l2 = ph == 2 || (ph == 4 && lay_.L2(j)), vap = ph == 3;
  const int q[3] = {0, 1, 2};
  const bool on[3] = {l1, l2, vap};
  const K comp[3] = {K::CLQ1, K::CLQ2, K::CVAP};
  for (int k : q)
    if (on[k] && !v->have[k]) return built = false, mark("the simple volume models of the item"), 0.0;
  Real vt = 0.0, s = 0.0, dt = 0.0, dp = 0.0;
  for (int k : q)
    if (on[k]) vt += v->amount[k] * v->v[k], s += v->amount[k], dt += v->amount[k] * v->dt[k], dp += v->amount[k] * v->dp[k];
  if (!(vt > 0.0) || !(s > 0.0)) return built = false, 0.0;
  r -= std::log(vt / s);
  if (jac_) {
    for (int k : q) {
      if (!on[k]) continue;
      for (Int c = 1; c <= sh_.nc; ++c) dflow(comp[k], j, c, -w * (v->vn[k][size_t(c - 1)] / vt - 1.0 / s));
    }
    add(col(vap && lay_.TV(j) ? K::TEMPV : K::TEMP, j), -w * dt / vt / se_.t0);
    dpressure(j, -w * dp / vt * se_.p0);
  }
  return r;
}

// ln of the hold-up factor of a reaction group (0 vapour, 1 combined liquid, 2 liquid 1, 3
// liquid 2), w = 1 times its gradient into the open gradient; -inf when the group holds nothing.
Real Rows::holdup(int group, Int j) {
  const Real miss = ls_.rmiss;
  const auto sum = [&](K k, bool present) {
    Real t = 0.0;
    if (present)
      for (Int c = 1; c <= sh_.nc; ++c) t += flow(k, j, c);
    return t;
  };
  const auto dsum = [&](K k, bool present, Real wt) {
    if (jac_ && present)
      for (Int c = 1; c <= sh_.nc; ++c) dflow(k, j, c, wt);
  };
  const bool two = lay_.L1(j), three = lay_.L2(j);
  // The hold-up or residence time itself may be an unknown of the open system: ln of it moves by
  // one over its value.
  Int hv = 0, hl = 0;
  if (jac_) lay_.holdup_cols(j, hv, hl);
  if (group == 0) {
    const Real tau = st_.tauv.size() >= j ? st_.tauv(j) : miss, sv = sum(K::CVAP, lay_.V(j));
    if (dms::below_marker(tau, miss)) {
      if (sv <= 0.0 || tau <= 0.0) return -HUGE_VAL;
      dsum(K::CVAP, true, 1.0 / sv);
      add(hv, 1.0 / tau);
      return std::log(sv * tau);
    }
    if (!(st_.hupv(j) > 0.0)) return -HUGE_VAL;
    add(hv, 1.0 / st_.hupv(j));
    return std::log(st_.hupv(j));
  }
  const Real tau = st_.taul.size() >= j ? st_.taul(j) : miss, s1 = sum(K::CLQ1, two), s2 = sum(K::CLQ2, three), s = s1 + s2;
  const bool timed = dms::below_marker(tau, miss);
  const Real base = timed ? tau : st_.hupl(j);
  if (base <= 0.0 || s <= 0.0) return -HUGE_VAL;
  add(hl, 1.0 / base);
  // The share of the group's liquid in the item's (1 for the combined liquid).
  Real part = s;
  if (group == 2) part = s1;
  if (group == 3) part = s2;
  if (part <= 0.0) return -HUGE_VAL;
  if (timed) {
    // H = (the group's liquid) x tau.
    if (group == 1 || group == 2) dsum(K::CLQ1, two && group != 3, 1.0 / part);
    if (group == 1 || group == 3) dsum(K::CLQ2, three && group != 2, 1.0 / part);
    return std::log(part * tau);
  }
  if (group == 1 || s2 == 0.0) return std::log(base);
  // H = share x hold-up, share = part / (S1 + S2).
  dsum(group == 2 ? K::CLQ1 : K::CLQ2, true, 1.0 / part);
  dsum(K::CLQ1, two, -1.0 / s), dsum(K::CLQ2, three, -1.0 / s);
  return std::log(part / s * base);
}

// RD3RAT: the power-law kinetics of an item.
// The built-in power law of the item's rate-controlled reactions: rate = sign(k0) exp(ln k(T)) H
// product of c_i^e_i, generation nu x rate, in four groups (vapour, combined liquid, liquid 1,
// liquid 2). A vanishing fraction of a component that carries an exponent stops the reaction.
void Rows::power_law(Int j, ItemGen& out) {
  const SetCounts s = set_counts(lay_, j);
  const Int cnt[4] = {s.a[3], s.a[4], s.a[5], s.a[6]};
  if (cnt[0] + cnt[1] + cnt[2] + cnt[3] == 0) return;
  if (user_kinetics(s.r)) return user_rates(j, s.r, out);
  const Int n = sh_.nc, last = s.b[3] + cnt[0] + cnt[1] + cnt[2] + cnt[3] - 1;
  if (st_.rk.size() < last || st_.rexp.size() < n * last || st_.hupl.size() < j || st_.hupv.size() < j)
    return mark("the rate-controlled reaction data of the three-phase path");
  const Real T = st_.T(j), rg = PPUTL_PPGLOB.r(3), floor = ls_.rsmall, miss = ls_.rmiss;
  const bool present[4] = {lay_.V(j), lay_.L1(j) || lay_.L2(j), lay_.L1(j), lay_.L2(j)};
  const int phase[4] = {3, 4, 1, 2};
  Int m = s.b[3];
  for (int grp = 0; grp < 4; ++grp) {
    for (Int q = 1; q <= cnt[grp]; ++q, ++m) {
      if (!present[grp]) continue;
      const Int code = ls_.rxtype(m), d = code % 10;
      const Real k0 = st_.rk(m);
      if (k0 == 0.0 || (grp == 0 && code == 13)) continue;
      bool built = true, vanished = false;
      Real lnr = 0.0;
      std::map<Int, Real> grad = captured([&] {
        lnr = holdup(grp, j);
        if (!std::isfinite(lnr)) return void(vanished = true);
        const Real tr = st_.trx.size() >= m ? st_.trx(m) : miss;
        const bool ref = dms::below_marker(tr, miss) && tr != 0.0;
        Real lnk = std::log(std::fabs(k0)) + st_.rn(m) * std::log(ref ? T / tr : T) -
                   st_.re(m) / rg * (1.0 / T - (ref ? 1.0 / tr : 0.0));
        Real slope = st_.rn(m) / T + st_.re(m) / (rg * T * T);
        if (lnk > kRxLnCap) lnk = kRxLnCap, slope = 0.0;
        lnr += lnk;
        add(col(K::TEMP, j), slope / se_.t0);
        // The basis: liquids 0, 7 activity, 1, 8 molal activity, 2, 9 fraction, 3 molality, 5
        // mass fraction, 4 moles and 6 mass per volume; the vapour 7, 9 partial pressure, 0-2, 8
        // fraction, 5 mass fraction, 4 moles and 6 mass per volume.
        int kind = 0;
        if (grp == 0)
          kind = (d == 7 || d == 9) ? 3 : d == 5 ? 4 : d == 4 ? 7 : d == 6 ? 8 : d == 3 ? -1 : 0;
        else
          kind = (d == 0 || d == 7) ? 1 : (d == 1 || d == 8) ? 2 : (d == 2 || d == 9) ? 0 : d == 5 ? 4 : d == 3 ? 6
               : d == 4 ? 7 : 8;
        if (kind < 0) return void(built = false);
        for (Int i = 1; i <= n; ++i) {
          const Real e = st_.rexp(n * (m - 1) + i);
          if (std::fabs(e) < floor) continue;
          const Real f = grp == 0 ? st_.v(i, j)
                                  : (grp == 2 ? st_.l1(i, j) : grp == 3 ? st_.l2(i, j)
                                                                        : (lay_.L1(j) ? st_.l1(i, j) : 0.0) +
                                                                              (lay_.L2(j) ? st_.l2(i, j) : 0.0));
          if (!(f > 0.0)) return void(vanished = true);
          lnr += e * ln_conc(phase[grp], j, i, kind, e, built);
        }
      });
      if (!built) return mark("the power-law bases of the three-phase path (a molality needs water; per volume, the volumes)");
      if (vanished) continue;
      const Real rate = (k0 < 0.0 ? -1.0 : 1.0) * std::exp(lnr);
      for (Int i = 1; i <= n; ++i) {
        const Real nu = ls_.stoich(n * (m - 1) + i);
        if (std::fabs(nu) < floor) continue;
        out.g[size_t(i - 1)] += nu * rate;
        if (jac_)
          for (const auto& [c, v] : grad) out.dg[size_t(i - 1)][c] += nu * rate * v;
      }
    }
  }
}

namespace {

// One item's state as a kinetics routine sees it: each phase's component flows (its fractions over
// their sum), T and P. A residence time makes a hold-up the phase's flow x time, as the power law
// takes it, so that the hold-up follows a perturbed flow.
struct KineticsPoint {
  Int handle = 0, item = 0, nc = 0;
  bool two_liquid = false;
  Real T = 0, P = 0, hupv = 0, tauv = 0, hupl = 0, taul = 0, miss = 0;
  std::vector<Real> v, l1, l2;
  const Int* comps = nullptr;

  // The generation of every component (and the rates) at this point; the routine's status.
  Int run(std::vector<Real>& gen, std::vector<Real>& rates) const {
    const size_t n = size_t(nc);
    std::vector<Real> x(n, 0.0), x1(n, 0.0), x2(n, 0.0), y(n, 0.0);
    Real V = 0, L1 = 0, L2 = 0;
    for (size_t i = 0; i < n; ++i) V += v[i], L1 += l1[i], L2 += l2[i];
    const Real L = L1 + L2, ftot = V + L;
    for (size_t i = 0; i < n; ++i) {
      y[i] = V > 0 ? v[i] / V : 0.0;
      x1[i] = L1 > 0 ? l1[i] / L1 : 0.0;
      x2[i] = L2 > 0 ? l2[i] / L2 : 0.0;
      x[i] = L > 0 ? (l1[i] + l2[i]) / L : 0.0;
    }
    const Real fracs[3] = {ftot > 0 ? V / ftot : 0.0, ftot > 0 ? L1 / ftot : 0.0, ftot > 0 ? L2 / ftot : 0.0};
    const Real hold[2] = {dms::below_marker(tauv, miss) ? V * tauv : hupv, dms::below_marker(taul, miss) ? L * taul : hupl};
    std::fill(gen.begin(), gen.end(), 0.0);
    Int status = 0;
    if (two_liquid)
      RXN_URXDST(&handle, &item, &nc, &T, &T, &P, fracs, &ftot, x.data(), x1.data(), x2.data(), y.data(), comps, hold,
                 gen.data(), rates.data(), &status);
    else
      RXN_RXNUSR(&handle, &item, &nc, &T, &T, &P, fracs, &ftot, x.data(), x1.data(), x2.data(), y.data(), comps, hold,
                 gen.data(), rates.data(), &status);
    return status;
  }
};

}  // namespace

// RD3KRX's user path (its power-law path is RD3RAT, power_law above).
// The kinetics routine the item's reaction block names: the generation at the item's state, and
// its derivatives by forward differences along the component flows of the phases present, the
// temperature and, when it is an unknown (the item's, or the profile's), the pressure.
void Rows::user_rates(Int j, Int r, ItemGen& out) {
  const Int n = sh_.nc;
  if (st_.th.idx.size() < n || st_.hupl.size() < j || st_.hupv.size() < j || st_.taul.size() < j ||
      st_.tauv.size() < j)
    return mark("the kinetics data of the three-phase path");
  KineticsPoint p;
  p.handle = st_.rxptr(r), p.item = j, p.nc = n, p.T = st_.T(j), p.P = st_.P(j), p.miss = ls_.rmiss;
  p.hupv = st_.hupv(j), p.tauv = st_.tauv(j), p.hupl = st_.hupl(j), p.taul = st_.taul(j);
  p.comps = st_.th.idx.data();
  Int handle = p.handle;
  const Int b = DMS_LOCATI(&handle);
  const auto at = [](Int w) -> Word& { return DMS_PLEX[w - 1]; };
  p.two_liquid = DMS_PLEX[b + rxn::kKind - 1].i == 100;
  std::vector<Real> rates(size_t(std::max<Int>(DMS_PLEX[rxn::count_block(at, b) + rxn::kNreac - 1].i, 1)), 0.0);
  p.v.assign(size_t(n), 0.0), p.l1.assign(size_t(n), 0.0), p.l2.assign(size_t(n), 0.0);
  for (Int i = 1; i <= n; ++i) {
    if (lay_.V(j)) p.v[size_t(i - 1)] = st_.v(i, j);
    if (lay_.L1(j)) p.l1[size_t(i - 1)] = st_.l1(i, j);
    if (lay_.L2(j)) p.l2[size_t(i - 1)] = st_.l2(i, j);
  }
  std::vector<Real> g0(size_t(n), 0.0), g(size_t(n), 0.0);
  if (p.run(g0, rates) != 0) return mark("the kinetics routine the reaction block names");
  for (Int i = 1; i <= n; ++i) out.g[size_t(i - 1)] += g0[size_t(i - 1)];
  if (!jac_) return;
  const Real eps = DU_RDREA4.r(14) > 0.0 ? DU_RDREA4.r(14) : 1.0e-6, tiny = ls_.rsmall;
  // One forward difference: the perturbed point's generation less the base's over the step, into
  // each component's gradient along the unknown `to` stands for.
  const auto column = [&](const KineticsPoint& q, Real h, const std::function<void(Real)>& to) {
    if (q.run(g, rates) != 0) return false;
    for (Int i = 1; i <= n; ++i) {
      const Real d = (g[size_t(i - 1)] - g0[size_t(i - 1)]) / h;
      if (d == 0.0) continue;
      std::map<Int, Real> grad = captured([&] { to(d); });
      for (const auto& [c, w] : grad) out.dg[size_t(i - 1)][c] += w;
    }
    return true;
  };
  const struct { bool on; K k; std::vector<Real> KineticsPoint::*f; } phases[3] = {
      {lay_.V(j), K::CVAP, &KineticsPoint::v}, {lay_.L1(j), K::CLQ1, &KineticsPoint::l1},
      {lay_.L2(j), K::CLQ2, &KineticsPoint::l2}};
  for (const auto& ph : phases) {
    if (!ph.on) continue;
    for (Int k = 1; k <= n; ++k) {
      KineticsPoint q = p;
      Real& f = (q.*ph.f)[size_t(k - 1)];
      const Real h = std::max(eps * f, tiny);
      f += h;
      if (!column(q, h, [&](Real d) { dflow(ph.k, j, k, d); }))
        return mark("the kinetics routine the reaction block names");
    }
  }
  KineticsPoint q = p;
  const Real ht = std::max(eps * p.T, 0.001);
  q.T += ht;
  if (!column(q, ht, [&](Real d) { add(col(K::TEMP, j), d / se_.t0); }))
    return mark("the kinetics routine the reaction block names");
  // The pressure is an unknown of the item's own, or the profile's the item follows.
  if (sh_.pv[5] ? col(K::PRES, j) > 0 : sh_.pv[1] && pressure_follows(j) >= 1) {
    q = p;
    const Real hp = std::max(eps * p.P, 0.01);
    q.P += hp;
    if (!column(q, hp, [&](Real d) { dpressure(j, d * se_.p0); }))
      return mark("the kinetics routine the reaction block names");
  }
  // The hold-up or residence time the open system varies, the one the routine reads for the phase.
  Int hv = 0, hl = 0;
  lay_.holdup_cols(j, hv, hl);
  for (const auto& [c, held, timed] : {std::tuple{hv, &KineticsPoint::hupv, &KineticsPoint::tauv},
                                       std::tuple{hl, &KineticsPoint::hupl, &KineticsPoint::taul}}) {
    if (c <= 0) continue;
    q = p;
    Real& v = dms::below_marker(q.*timed, p.miss) ? q.*timed : q.*held;
    const Real h = std::max(eps * std::fabs(v), tiny);
    v += h;
    if (!column(q, h, [&, c = c](Real d) { add(c, d); })) return mark("the kinetics routine the reaction block names");
  }
}

// ---- chemical equilibrium rows ----------------------------------------------------------------

void Rows::chem_constants() {
  if (!lnk_.empty()) return;
  equilibrium_logs(sh_, ls_, st_, 0.0, lnk_);
  dlnk_.assign(lnk_.size(), 0.0);
  if (!jac_) {
    for (Int k = 1; k <= st_.rxlnk.size() && k <= Int(lnk_.size()); ++k) st_.rxlnk(k) = lnk_[size_t(k - 1)];
  } else {
    // The slope by central differences: the laws are smooth in T.
    const Real h = 1.0e-3;
    std::vector<Real> up, down;
    equilibrium_logs(sh_, ls_, st_, h, up);
    equilibrium_logs(sh_, ls_, st_, -h, down);
    for (size_t k = 0; k < lnk_.size(); ++k) dlnk_[k] = (up[k] - down[k]) / (2.0 * h);
  }
  inst0_.assign(size_t(sh_.nitem) + 2, 0);
  Int at = 0;
  for (Int j = 1; j <= sh_.nitem; ++j) {
    inst0_[size_t(j)] = at;
    const SetCounts s = set_counts(lay_, j);
    at += s.a[1] + s.a[2];
  }
}

// The mass-action row of reaction (or salt) m on item j in phase ph: ln K against the sum of the
// stoichiometric coefficients times ln of each admitted component's concentration of the given
// kind, over the row scale (form 1), or the difference of the two sides' exponentials (the other
// forms). A salt's row admits the liquid's components; an equilibrium reaction's, the components
// of its own phase class.
void Rows::mass_action(int ph, Int j, Int m, int kind, Int form, Real lnk, Real dlnk, bool salt) {
  const Int n = sh_.nc;
  const Real s1 = DU_RDREA4.r(2) > 0.0 ? DU_RDREA4.r(2) : 1.0, floor = ls_.rsmall;
  const Int nrow = std::max<Int>(UU_RDREA2.i(8), m);
  const auto expo = [&](int side, Int i) {
    if (st_.rxexp.size() >= 2 * n * nrow) return st_.rxexp(side * n * nrow + n * (m - 1) + i);
    const Real nu = ls_.stoich(n * (m - 1) + i);
    return side == 0 ? std::max(-nu, 0.0) : std::max(nu, 0.0);
  };
  const auto admitted = [&](Int i) {
    const Int c = ls_.cls(i);
    if (salt) return c <= 0;
    return c == 0 || (c > 0 && ph == 3) || (c < 0 && ph != 3);
  };
  const char* unbuilt = salt ? "the activity, molality or per-volume bases of the salt rows (a molality needs water)"
                             : "the activity, molality or per-volume bases of the equilibrium rows (a molality needs water)";
  bool built = true;
  if (form == 1) {
    Real r = lnk;
    add(col(K::TEMP, j), dlnk / se_.t0);
    for (Int i = 1; i <= n; ++i) {
      const Real nu = ls_.stoich(n * (m - 1) + i);
      if (!admitted(i) || std::fabs(nu) < floor) continue;
      r -= nu * std::max(ln_conc(ph, j, i, kind, -nu, built), std::log(kConcFloor));
    }
    if (!built) return mark(unbuilt);
    f.back() = r / s1;
    grad_.divide(s1);
    return;
  }
  // Exponential form: exp(A - s1) - exp(B - s1).
  Real A = lnk > 0.0 ? lnk : 0.0, B = lnk > 0.0 ? 0.0 : -lnk;
  std::map<Int, Real> ga = captured([&] {
    if (lnk > 0.0) add(col(K::TEMP, j), dlnk / se_.t0);
    for (Int i = 1; i <= n; ++i)
      if (const Real a = expo(0, i); admitted(i) && a >= floor)
        A += a * std::max(ln_conc(ph, j, i, kind, a, built), std::log(kConcFloor));
  });
  std::map<Int, Real> gb = captured([&] {
    if (lnk <= 0.0) add(col(K::TEMP, j), -dlnk / se_.t0);
    for (Int i = 1; i <= n; ++i)
      if (const Real b = expo(1, i); admitted(i) && b >= floor)
        B += b * std::max(ln_conc(ph, j, i, kind, b, built), std::log(kConcFloor));
  });
  if (!built) return mark(unbuilt);
  const bool capa = A - s1 > kRxLnCap, capb = B - s1 > kRxLnCap;
  const Real ea = std::exp(std::min(A - s1, kRxLnCap)), eb = std::exp(std::min(B - s1, kRxLnCap));
  f.back() = ea - eb;
  if (!capa)
    for (const auto& [c, v] : ga) grad_[c] += ea * v;
  if (!capb)
    for (const auto& [c, v] : gb) grad_[c] -= eb * v;
}

// The equilibrium row of reaction m on item j: ln K = sum of nu ln c (logarithmic form, divided
// by the row scale) or K x (reactants) = (products) as a difference of two exponentials.
void Rows::chemical_equilibrium(const Item& it) {
  const Int j = it.j, m = it.a;
  const SetCounts s = set_counts(lay_, j);
  if (s.r == 0) return mark("the chemical-equilibrium rows");
  chem_constants();
  const Int inst = inst0_[size_t(j)] + (m - s.b[1]) + 1;
  if (inst < 1 || inst > Int(lnk_.size())) return mark("the equilibrium constants of the three-phase path");
  const Real lnk = lnk_[size_t(inst - 1)], dlnk = dlnk_[size_t(inst - 1)];
  const Int raw = ls_.rxtype(m);
  // Phase and basis of the raw code: the effective case of the concentration table.
  int ph = 1, kind = -1;
  Int e = 0;
  if (raw < 10) ph = 1, e = raw + 1;
  else if (raw < 20) ph = 3, e = raw == 17 ? 19 : raw - 1;
  else if (raw < 30) ph = 2, e = raw;
  else ph = 4, e = raw - 2;
  switch (e) {
    case 1: case 2: case 20: case 21: kind = 1; break;
    case 3: case 10: case 11: case 12: case 22: case 29: case 30: kind = 0; break;
    case 18: kind = 3; break;
    case 6: case 14: case 25: case 33: kind = 4; break;
    case 4: case 23: case 31: kind = 5; break;
    case 5: case 13: case 24: case 32: kind = 7; break;
    case 7: case 15: case 26: case 34: kind = 8; break;
    case 8: case 16: case 17: case 27: kind = 9; break;
    case 9: case 19: case 28: kind = 10; break;
    default: break;
  }
  // Code 30 is liquid 2's FUGACITY: its fugacity over the reference pressure, as the set-up's 20
  // for liquid 2 added to FUGACITY's 10 makes it. The rest of the combined liquid's decade keeps its
  // phase: digit 1 is its activity (both liquids' gamma x over their moles), 9 its mole fraction,
  // as in the liquids' own decades (shifted onto the case table they would read liquid 2's
  // fractions or liquid 1's).
  if (raw == 30) ph = 2, kind = 10;
  if (ph == 4 && raw == 31) kind = 1;
  if (ph == 4 && raw == 39) kind = 0;
  // 37, 38 and 40 up: codes the set-up never stores for a reaction.
  if (kind < 0) return mark("equilibrium basis codes no reaction input stores");
  const Int form = inst <= st_.rxform.size() ? st_.rxform(inst) : 1;
  mass_action(ph, j, m, kind, form, lnk, dlnk, false);
}

// The salt row of salt m on item j, against the salt liquid (liquid 1 when it is present and
// either free water is on or liquid 2 is absent, otherwise liquid 2): its solubility product,
// ln K = sum of nu ln c over the liquid's components (logarithmic form over the row scale, or the
// difference of two exponentials); or, for a salt absent from the item (form 0), its solid flow
// driven to zero over the flow scale. The gradient lands on whichever column the solid flow has,
// with or without pressure unknowns after it.
void Rows::salt_equilibrium(const Item& it) {
  const Int j = it.j, m = it.a, n = sh_.nc;
  const SetCounts s = set_counts(lay_, j);
  if (s.r == 0) return mark("the salt equilibrium rows");
  chem_constants();
  const Int inst = inst0_[size_t(j)] + (m - s.b[1]) + 1;
  if (inst < 1 || inst > Int(lnk_.size())) return mark("the equilibrium constants of the three-phase path");
  const Int form = inst <= st_.rxform.size() ? st_.rxform(inst) : 1;
  const Int solid = m <= ls_.rxsolid.size() ? ls_.rxsolid(m) - n : 0;
  if (solid < 1 || solid > sh_.nsolid) return mark("the solids of the salt equilibrium rows");
  if (form == 0) {
    f.back() = st_.s(solid, j) / se_.f0;
    add(col(K::CSLD, j, solid), 1.0 / se_.f0);
    return;
  }
  const int ph = lay_.L1(j) && (sh_.fw || !lay_.L2(j)) ? 1 : 2;
  // The salt code's concentration: activity, fraction, molality, moles or mass per volume, mass
  // fraction (the kinds of ln_conc).
  const Int b = ls_.rxtype(m);
  const int kind = b <= 1 ? 1 : b == 3 ? 5 : b == 4 ? 7 : b == 5 ? 4 : b == 6 ? 8 : 0;
  mass_action(ph, j, m, kind, form, lnk_[size_t(inst - 1)], dlnk_[size_t(inst - 1)], true);
}

// ln K of the column's equilibrium reactions at its item temperatures into their work array, and
// the scale of the equilibrium rows (DU_RDREA4 word 2): the largest |ln K|, at least 1.
Int chemistry_scale(Int* intv, Real* realv) {
  const Shape sh = Shape::read();
  const Lists ls = gather(sh, intv, realv);
  const State st = locate(sh, ls, intv, realv);
  std::vector<Real> lnk;
  equilibrium_logs(sh, ls, st, 0.0, lnk);
  Real big = 1.0;
  for (Int k = 1; k <= Int(lnk.size()); ++k) {
    if (k <= st.rxlnk.size()) st.rxlnk(k) = lnk[size_t(k - 1)];
    big = std::max(big, std::fabs(lnk[size_t(k - 1)]));
  }
  DU_RDREA4.r(2) = big;
  return 0;
}

}  // namespace kdx::rd3
