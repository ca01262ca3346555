// The stage's heat rows of the two-phase Newton system: the vapour temperature, the energy
// balance, the distillate's vapour fraction and the side draws.
#include <cmath>

#include "src/newton2p/rows_walk.h"

namespace kdx::cmb::rowwalk {

// The residual says that the liquid in equilibrium with the stage's vapour has mole fractions
// summing to one. Components with a negative code enter through their liquid fraction l/Lt, those
// with code zero through v/(Vt KV), and those with a positive code add nothing to the residual.
// The sums hn and bv are formed first because the derivative entries below reuse them.
bool Rows::vapour_temperature(Int j) {
  const Int form = sh_.kform;
  const EqState* s = st;
  Real hn = 0, bv = 0;
  // The pattern walk sets no column state, so s is read only under values() or inside the entry
  // functions; a read outside them would fail there.
  if (values()) {
    for (Int m = 1; m <= sh_.nc; ++m) {
      if (code(m) < 0) hn += s->l(m, j) / s->Lt(j);
      if (code(m) == 0) bv += s->v(m, j) / (s->Vt(j) * s->KV(m, j));
    }
    res(-1.0 + hn + bv);
  }
  // The sums over the vapour of the K-value derivatives at TV.
  auto ksum = [&](auto&& dk) {
    Real t = 0;
    for (Int n = 1; n <= sh_.nc; ++n)
      if (code(n) >= 0) t += s->v(n, j) * dk(n) / (s->KV(n, j) * s->KV(n, j) * s->Vt(j));
    return t;
  };
  for (Int m = 1; m <= sh_.nc; ++m) {
    if (code(m) > 0) continue;
    put(pl(m, j), [&] {
      // With form above 1 the total Lt is an unknown of its own and is held constant here;
      // otherwise Lt moves with each flow and the quotient rule gives 1 - hn. With l = 2 and Lt =
      // 10, hn is 0.2: the entry is 0.1 beside a separate Lt entry of -0.02, or 0.08 in the other
      // form. For code zero the liquid acts only through the K-values.
      Real v = code(m) < 0 ? (form > 1 ? 1.0 : 1.0 - hn) / s->Lt(j) : -ksum([&](Int n) { return d->dkvl(n, m, j); });
      return v * chain_l(m, j);
    });
  }
  if (form > 1) put(pLt(j), [&] { return -hn / s->Lt(j) * chain(pLt(j), s->Lt(j)); });
  for (Int m = 1; m <= sh_.nc; ++m) {
    if (code(m) != 0) continue;
    put(pv(m, j), [&] {
      Real vg = s->Vt(j);
      // Keeps the divisor of the direct term at least 1e-5 in size with its sign, so a vanishing
      // vapour flow does not blow the entry up.
      if (std::fabs(vg) < 1e-5) vg = vg < 0 ? -1e-5 : 1e-5;
      // Same choice as for the liquid: the -bv part belongs here only when Vt is the sum of the
      // flows, since otherwise the Vt entry below carries it. With KV = 2 and bv = 0.9, a is 0.5
      // or -0.4.
      const Real a = form > 1 ? 1.0 / s->KV(m, j) : 1.0 / s->KV(m, j) - bv;
      return (a / vg - ksum([&](Int n) { return d->dkvv(n, m, j); })) * chain_v(m, j);
    });
  }
  if (form > 1) put(pVt(j), [&] { return -bv / s->Vt(j) * chain(pVt(j), s->Vt(j)); });
  put(pTV(j), [&] {
    Real t = 0;
    for (Int n = 1; n <= sh_.nc; ++n)
      if (code(n) == 0) t += s->v(n, j) * d->dkvt(n, j) / (s->KV(n, j) * s->KV(n, j) * s->Vt(j));
    return -t / st_;
  });
  if (sh_.pv[6])
    pslope(j, [&] {
      Real t = 0;
      for (Int n = 1; n <= sh_.nc; ++n)
        if (code(n) == 0) t += s->v(n, j) * d->dkvp(n, j) / (s->KV(n, j) * s->KV(n, j) * s->Vt(j));
      return -t * sp();
    });
  return true;
}

// Temperature derivative of the duty of stage j's utility exchanger, Q = UA (TU - T)/(1 + b)
// with b = UA/(2 FU CU): its direct part and, for a heat capacity evaluated at the stage
// temperature in the rigorous mode, the part through CU. 0 without a utility or flow.
Real Rows::utility_slope(Int j) const {
  // The size of the code picks the utility's place in the arrays, and its sign only decides
  // whether the heat capacity term applies.
  const Int c = st->ucode.size() >= j ? st->ucode(j) : 0, m = std::abs(c);
  if (c == 0 || st->ufu.size() < m || st->uua.size() < m || st->ucu.size() < m) return 0.0;
  const Real fu = st->ufu(m), ua = st->uua(m), cu = st->ucu(m);
  if (std::fabs(fu) <= 1e-10 || cu == 0.0) return 0.0;
  // For UA = 100, FU = 10 and CU = 5, b is 1 and the direct slope is -100/2 = -50.
  const Real b = ua / (2.0 * fu * cu);
  Real v = -ua / (1.0 + b);
  // A larger CU lowers b and so raises the duty: dQ/dCU = Q b/((1 + b) CU), multiplied by the
  // slope of CU with temperature.
  if (rig_ && c > 0 && d->dcudt.size() >= size_t(m)) v += st->Q(j) * d->dcudt[size_t(m - 1)] * b / ((1.0 + b) * cu);
  return v;
}

// Feed enthalpy and duty plus what the neighbours send in, less what leaves, divided by sc. The
// entries follow in the order stage above, own stage, stage below. Any change to a residual term
// needs the same change in each entry that differentiates it, under the same switches.
bool Rows::energy_balance(Int j) {
  const Int n = sh_.nstg, nc = sh_.nc, ns = sh_.nsolid;
  const Real sc = sf_ * sh_scale_;
  const EqState* s = st;
  const bool outl = !no_bottom_liquid(j), outv = !no_vapour_product(j);
  // The reflux enters stage 2 below its bubble point, at the enthalpy of the property pass.
  const bool sub = j == 2 && UU_KDXRC1.i(uurc1::SUBCOOL) != 0;
  // Where this holds, liquid_out() replaces Ls hL as the enthalpy flow of the leaving liquid, and
  // its own derivatives by flow, temperature and pressure must replace the plain ones with it.
  const bool hw = held(j);
  if (values()) {
    Real r = s->Hf(j) + s->Q(j);
    if (outl) r -= s->fL(j) * ((hw ? liquid_out() : s->Ls(j) * s->hL(j)) + (ns >= 1 ? s->S(j) * s->hS(j) : 0.0));
    if (outv) r -= s->fV(j) * s->Vs(j) * s->hV(j);
    if (j > 1) r += s->Ls(j - 1) * (sub ? UU_KDXC10.r(6) : s->hL(j - 1)) + (ns >= 1 ? s->S(j - 1) * s->hS(j - 1) : 0.0);
    if (j < n) r += s->Vs(j + 1) * s->hV(j + 1);
    if (fw_stage(j)) r += fw_flow(j) * (j == 2 ? hw_out() : DU_RDREA4.r(12));
    res(r / sc);
  }
  // What follows writes entries alone (the open feeds' terms aside), which the residuals do not
  // count.
  if (mode_ == Mode::Residual && !sh_.eo) return true;
  // In the profile form the pressures of stages j-1, j and j+1 can depend on the same unknowns, so
  // their slopes are summed here and written once after the last of them. Writing them stage by
  // stage could repeat a column within the row.
  ProfileSlopes pacc;
  auto above_slope = [&] {
    const Real w = fw_stage(j) ? fw_flow(j) * dhw_out_dp() : 0.0;
    // The derivative vectors count from zero while the state counts from one: for j = 3 the stage
    // above is stage 2, held at index 1, which is j - 2.
    return (s->Ls(j - 1) * (sub ? KDXR_RDHDIR.r(rdhdir::DHDP) : d->dhLdP[size_t(j - 2)]) + w) * sp() / sc;
  };
  if (j > 1) {
    for (Int m = 1; m <= nc; ++m)
      if (code(m) <= 0)
        put(pl(m, j - 1), [&] {
          return (sub ? d->hsubp[size_t(m - 1)] : d->hlp(m, j - 1)) * chain_l(m, j - 1) / sc;
        });
    for (Int k = 1; k <= ns; ++k) put(ps(k, j - 1), [&] { return s->hS(j - 1) / sc; });
    put(pT(j - 1), [&] {
      const Real dh = sub ? reflux_dt1() : d->dhLdT[size_t(j - 2)];
      const Real w = fw_stage(j) ? fw_flow(j) * dhw_out_dt1() : 0.0;
      return (s->Ls(j - 1) * dh + (ns > 0 ? s->S(j - 1) * d->dhSdT[size_t(j - 2)] : 0.0) + w) / (sc * st_);
    });
    // The entry exists whenever the subcooling unknown does, with the value zero if the reflux is
    // not subcooled, so the row's entry count does not depend on that value.
    if (j == 2 && pSub())
      put(pSub(), [&] {
        const Real w = fw_stage(j) && water_subcooled() ? fw_flow(j) * d->dhWsdT : 0.0;
        return sub ? (s->Ls(1) * KDXR_RDHDIR.r(rdhdir::DHDT) + w) / (sc * st_) : 0.0;
      });
    if (sh_.pv[5])
      put(pP(j - 1), [&] { return above_slope(); });
    else if (sh_.pv[6])
      paccum(pacc, j - 1, above_slope);
  }
  if (outl)
    for (Int m = 1; m <= nc; ++m)
      if (code(m) <= 0)
        put(pl(m, j), [&] { return -s->fL(j) * (hw ? dliquid_out_dl(m) : d->hlp(m, j)) * chain_l(m, j) / sc; });
  if (outv)
    for (Int m = 1; m <= nc; ++m)
      if (code(m) >= 0) put(pv(m, j), [&] { return -s->fV(j) * d->hvp(m, j) * chain_v(m, j) / sc; });
  if (ns > 0 && outl)
    for (Int k = 1; k <= ns; ++k) put(ps(k, j), [&] { return -s->fL(j) * s->hS(j) / sc; });
  put(pT(j), [&] {
    Real v = 0;
    if (outl)
      v -= s->fL(j) * ((hw ? dliquid_out_dt() : s->Ls(j) * d->dhLdT[size_t(j - 1)]) +
                       (ns > 0 ? s->S(j) * d->dhSdT[size_t(j - 1)] : 0.0));
    // With separate vapour temperatures this slope belongs to the TV entry further down; adding it
    // here too would count it twice.
    if (!sh_.tv && outv) v -= s->fV(j) * s->Vs(j) * d->dhVdT[size_t(j - 1)];
    // On stage 1 the water's enthalpy follows this stage's temperature. On stage 2 it follows
    // stage 1's, so that part sits in the entry for the stage above.
    if (j == 1 && fw_stage(j)) v += fw_flow(j) * d->dhWdT;
    return (v + utility_slope(j)) / (sc * st_);
  });
  auto own_slope = [&] {
    Real v = 0;
    if (outl) v -= s->fL(j) * (hw ? dliquid_out_dp() : s->Ls(j) * d->dhLdP[size_t(j - 1)]);
    if (outv) v -= s->fV(j) * s->Vs(j) * d->dhVdP[size_t(j - 1)];
    if (j == 1 && fw_stage(j)) v += fw_flow(j) * d->dhWdP;
    return v * sp() / sc;
  };
  if (sh_.pv[5])
    put(pP(j), own_slope);
  else if (sh_.pv[6])
    paccum(pacc, j, own_slope);
  if (fw_stage(j)) put(pW(), [&] { return fw_slope(j) * (j == 2 ? hw_out() : DU_RDREA4.r(12)) / sc; });
  if (sh_.tv && outv) put(pTV(j), [&] { return -d->dhVdT[size_t(j - 1)] * s->fV(j) * s->Vs(j) / (sc * st_); });
  if (j < n)
    put(pfL(j),
        [&] { return -((hw ? liquid_out() : s->Ls(j) * s->hL(j)) + (ns > 0 ? s->S(j) * s->hS(j) : 0.0)) / sc; });
  if (j > 1) put(pfV(j), [&] { return -s->Vs(j) * s->hV(j) / sc; });
  if (j < n) {
    for (Int m = 1; m <= nc; ++m)
      if (code(m) >= 0)
        put(pv(m, j + 1), [&] { return d->hvp(m, j + 1) * chain_v(m, j + 1) / sc; });
    put(sh_.tv ? pTV(j + 1) : pT(j + 1), [&] { return d->dhVdT[size_t(j)] * s->Vs(j + 1) / (sc * st_); });
    auto below_slope = [&] { return d->dhVdP[size_t(j)] * s->Vs(j + 1) * sp() / sc; };
    if (sh_.pv[5])
      put(pP(j + 1), below_slope);
    else if (sh_.pv[6])
      paccum(pacc, j + 1, below_slope);
  }
  // The profile form: the stages' slopes as one entry for each profile unknown.
  if (profile_form() && sh_.pv[6]) pwrite(pacc);
  for (Int f = 1; f <= sh_.nfeed; ++f)
    if (factor_feed(f, j)) put(pff(f), [&] { return dfeed_enthalpy(f, j) / sc; });
  // The duty enters the residual as Q/sc, so an entry of one means that this unknown counts in
  // units of sc.
  if (lay_.duty_code(j) == 2) put(pos_.of(K::DUTY, j), [&] { return 1.0; });
  if (sh_.eo && !bit0(ls_.excl(j)))
    for (Int f = 1; f <= sh_.nfeed; ++f)
      if (ls_.fs1(f) == j || ls_.fs2(f) == j) feed_enthalpy_entries(f, j);
  return true;
}

// Three forms by ktop: 1 holds the liquid factor at one, so no liquid is drawn; 0 holds the top
// vapour at the flow w10; otherwise the vapour is the fraction f of the whole distillate, in the
// chosen basis.
bool Rows::top_ratio() {
  const Int nc = sh_.nc, ns = sh_.nsolid;
  const EqState* s = st;
  if (sh_.ktop == 1) {
    if (values()) res(s->fL(1) - 1.0);
    put(pfL(1), [&] { return 1.0; });
    return true;
  }
  const Real w10 = DU_RDREA4.r(10);
  if (sh_.ktop == 0) {
    if (values()) res(s->Vs(1) / w10 - 1.0);
    for (Int m = 1; m <= nc; ++m)
      if (code(m) >= 0) put(pv(m, 1), [&] { return chain_v(m, 1) / w10; });
    return true;
  }
  const Int basis = KDXR_RDIBAS.i(9);
  const Real f = basis == 1 ? KDXR_RDRBAS.r(9) : basis == 2 ? KDXR_RDRBAS.r(10) : KDXR_KDXRC4.r(kdxrc4::RDV);
  // The factor fL multiplies the liquid passed to stage 2, so fL - 1 is the drawn part. With 80
  // passed and fL = 1.25, 20 is drawn; a vapour of 5 then satisfies f = 0.2, since 0.8 x 5 = 0.2 x
  // 20.
  auto dd = [&] { return s->fL(1) - 1.0; };
  auto liquid = [&] { return basis_flow(basis, s->l, 1, s->Ls(1)) + (ns > 0 ? basis_solids(basis, 1) : 0.0); };
  // A top temperature released from its specification leaves a vanishing fraction to hold the
  // distillate's vapour at its floor.
  const Real floor = (KDXR_KDXRC4.r(kdxrc4::RDV) < 1e-8 && KDXR_RDT1SP.on(1)) ? w10 : 0.0;
  if (values()) res(((1.0 - f) * basis_flow(basis, s->v, 1, s->Vs(1)) - dd() * f * liquid() - floor) / sf_);
  for (Int m = 1; m <= nc; ++m)
    if (code(m) <= 0) put(pl(m, 1), [&] { return -weight(basis, m) * dd() * f * chain_l(m, 1) / sf_; });
  for (Int m = 1; m <= nc; ++m)
    if (code(m) >= 0) put(pv(m, 1), [&] { return weight(basis, m) * (1.0 - f) * chain_v(m, 1) / sf_; });
  for (Int k = 1; k <= ns; ++k) put(ps(k, 1), [&] { return -weight(basis, nc + k) * dd() * f / sf_; });
  put(pfL(1), [&] { return -f * liquid() / sf_; });
  // The slope by the fraction is minus the whole distillate, vapour plus drawn liquid: -(5 +
  // 20)/sf_ in the example above.
  if (variable(7))
    put(pos_.of(K::RDV, 1), [&] { return -(basis_flow(basis, s->v, 1, s->Vs(1)) + dd() * liquid()) / sf_; });
  return true;
}

// Without a draw the row pins the flow factor at one. With one, factor - 1 times the flow passed
// on must equal the draw rate: 200 passed and 50 drawn give a factor of 1.25.
bool Rows::side_draw(Int j, bool liquid) {
  const Int flag = liquid ? ls_.lsd(j) : ls_.vsd(j);
  const Int fcol = liquid ? pfL(j) : pfV(j);
  const EqState* s = st;
  auto factor = [&] { return liquid ? s->fL(j) : s->fV(j); };
  if (flag == 0) {
    if (values()) res(factor() - 1.0);
    put(fcol, [&] { return 1.0; });
    return true;
  }
  // A drawn flow in its basis: the stage's liquid (with solids) or vapour flow times the draw.
  const Int nc = sh_.nc, ns = liquid ? sh_.nsolid : 0;
  // The basis and the flows come from the state, so the pattern walk gets placeholders, which
  // serve only the entry values.
  const Int basis = !values() ? 0 : liquid ? s->lbasis(j) : s->vbasis(j);
  const RMat flows = !values() ? RMat() : liquid ? s->l : s->v;
  if (values()) {
    Real b = basis_flow(basis, flows, j, liquid ? s->Ls(j) : s->Vs(j));
    if (ns > 0) b += basis_solids(basis, j);
    res(((factor() - 1.0) * b - (liquid ? s->lrate(j) : s->vrate(j))) / sf_);
  }
  for (Int m = 1; m <= nc; ++m) {
    if (liquid ? code(m) > 0 : code(m) < 0) continue;
    const Int col = liquid ? pl(m, j) : pv(m, j);
    put(col, [&] { return weight(basis, m) * (factor() - 1.0) * chain(col, flows(m, j)) / sf_; });
  }
  for (Int k = 1; k <= ns; ++k) put(ps(k, j), [&] { return weight(basis, nc + k) * (factor() - 1.0) / sf_; });
  put(fcol, [&] {
    return (basis_flow(basis, flows, j, liquid ? s->Ls(j) : s->Vs(j)) + (ns > 0 ? basis_solids(basis, j) : 0.0)) /
           sf_;
  });
  // The drawn flow as an unknown of its own (scaled as the flows are).
  if (flag == 2) put(pos_.of(liquid ? K::LIQ_SDFLOW : K::VAP_SDFLOW, j), [] { return -1.0; });
  return true;
}

}  // namespace kdx::cmb::rowwalk
