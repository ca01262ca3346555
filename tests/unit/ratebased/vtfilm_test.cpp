// The film of a rate-based stage: a film divided into regions reproduces the exact Maxwell-Stefan
// fluxes of Taylor and Krishna's Stefan tube and the Hatta enhancement of a first-order reaction
// in the film theory; the rows of every option against the model's equations; the Jacobian values
// of every row against central differences, column by column, for a table of films.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/props/pputl.h"
#include "engine/rxn/rxn.h"
#include "engine/rxn/userkin.h"
#include "src/ratebased/residuals/film.h"
#include "src/ratebased/residuals/residuals.h"
#include "src/ratebased/residuals/vtspec.h"
#include "src/records/records.h"
#include "src/ratebased/structure/layout.h"
#include "src/records/words.h"
#include "tests/support/dense_solve.h"
#include "tests/unit/ratebased/column_rb.h"
#include "tests/unit/ratebased/props_fixture.h"

using namespace kdx;

namespace {

// One film with everything VTFILM reads, held by value. Full-length vectors over three places;
// the positions of the unknowns follow a small layout of the film's own (see pack()).
struct FmCase {
  Int vapliq = 2, ifilm = 1, nrgn = 1, ieslot = 3, ithcor = 0, ncf = 3;
  std::vector<Int> comp{1, 2, 3}, kphcl{0, 0, 0}, idxp, idxf;
  Real p = 101325.0, ti = 330.0, tb = 334.0, wavg = 0.5, wrxn = 0.5;
  std::vector<Real> xi{0.3, 0.5, 0.2}, xb{0.25, 0.45, 0.3}, xl{0.2, 0.5, 0.3}, xv{0.3, 0.3, 0.4};
  std::vector<Real> ni{1e-3, -2e-3, 5e-4}, nb{8e-4, -1.5e-3, 6e-4};
  std::vector<Real> tpt, xpt, npt, rgnfr, ext;
  bool lelec = false, ldp = false, llm = false;
  std::vector<Real> zchg{1.0, -1.0, 0.0};
  // One liquid or vapour kinetic reaction 1 -> 2, first order in component 1.
  Int nkin = 0, nkl = 0, nkv = 0, neqr = 0, neql = 0, neqv = 0, kceq = 2, kckin = 1;
  std::vector<Int> basis{2}, krtyp{2};
  // Column 1 the kinetic reaction, column 2 the equilibrium 1 <=> 3 (ln K = A + B/T).
  std::vector<Real> stoi{-1.0, 1.0, 0.0, -1.0, 0.0, 1.0}, k0{0.6}, nexp{0.0}, eact{0.0}, t0{0.0}, aexp{1.0, 0.0, 0.0};
  std::vector<Int> eqbasis{0, 2}, eqform{0, 1}, tab1{1, 0, 0, 0, 0, 0, 0}, tab2{2, 0, 0, 0, 0, 0, 0};
  std::vector<Int> rxset{0, 1, 0, 0, 0}, eqphase{0, 2}, salts{0}, stagerec = std::vector<Int>(30, 0);
  std::vector<Int> count{3}, eqcomps{1, 2, 3, 0, 0, 0};
  std::vector<Real> alpha{0, 0, 0, 1, 0, 0}, beta{0, 0, 0, 0, 0, 1}, word21{0.0, 0.0};
  std::vector<Real> links{0, 0, 0, 0, 0.2, 150.0, 0.0, 0.0}, arg4{0.0}, arg23{0.0};
  std::vector<Int> arg24{0}, arg25{0};
  Real hfilm = 5.5;
  Int rxptr = 0;  // the stage's reaction set (a user kinetics routine when its record names one)
  std::vector<Real> dbin, ddbin, epot{0.0};
  Real prek = 100.0, akexp = 1.0, preh = 0.0, ahexk = 1.0, ahexd = 0.0, escal = 1.0, area = 1.0, eflux = 0.0;
  Int iparea = 0;
  std::vector<Real> savg;
  std::vector<Int> kopset = std::vector<Int>(6, 0), kgam = std::vector<Int>(2, 0);
  Int kstg_ = 2;

  FmCase() {
    dbin.assign(9, 0.0), ddbin.assign(9 * 5, 0.0);
    set_d(1, 2, 1.0e-5), set_d(1, 3, 1.5e-5), set_d(2, 3, 2.0e-5);
  }
  void set_d(Int i, Int j, Real d) { dbin[size_t((j - 1) * 3 + i - 1)] = dbin[size_t((i - 1) * 3 + j - 1)] = d; }
  bool present(Int i) const {
    const Int c = kphcl[size_t(i - 1)];
    return c == 0 || (c < 0 && vapliq != 1) || (c > 0 && vapliq == 1);
  }
  Int nc() const {
    Int n = 0;
    for (Int i = 1; i <= ncf; ++i) n += present(i) ? 1 : 0;
    return n;
  }
  // Film points evenly between the ends (compositions, temperatures and fluxes linear).
  void divide(Int regions) {
    nrgn = regions, rgnfr.assign(size_t(regions), 1.0 / Real(regions)), epot.resize(size_t(regions), 0.0);
    tpt.clear(), xpt.clear(), npt.clear();
    for (Int p1 = 1; p1 < regions; ++p1) {
      const Real f = Real(p1) / Real(regions);
      tpt.push_back(ti + f * (tb - ti));
      for (size_t i = 0; i < 3; ++i) {
        xpt.push_back(xi[i] + f * (xb[i] - xi[i]));
        npt.push_back(ni[i] + f * (nb[i] - ni[i]));
      }
    }
  }
  Int per_region() const { return (nkin > 0 ? (vapliq == 1 ? nkv : nkl) : 0) + (vapliq == 1 ? neqv : neql); }
  // One equilibrium reaction 1 <=> 3 of the film's phase on BASIS, in FORM (1 logarithmic).
  void equilibrium(Int code, Int eqf) {
    neqr = 1, (vapliq == 1 ? neqv : neql) = 1;
    krtyp = {vapliq == 1 ? Int(12) : Int(2)}, eqphase = {0, vapliq == 1 ? Int(12) : Int(2)};
    eqbasis = {0, code}, eqform = {0, eqf};
  }

  // The call on the current state, its film average formed as the caller forms it.
  vt::FilmCall call() {
    idxp.clear(), idxf.clear();
    for (Int i = 1; i <= ncf; ++i)
      if (present(i)) idxp.push_back(comp[size_t(i - 1)]), idxf.push_back(i);
    savg.assign(5, 0.0);
    for (size_t i = 0; i < 3; ++i) savg[i] = present(Int(i + 1)) ? xi[i] + wavg * (xb[i] - xi[i]) : 0.0;
    savg[3] = ti + wavg * (tb - ti), savg[4] = p;
    if (Int(ext.size()) < std::max<Int>(nrgn, 1) * per_region()) ext.resize(size_t(std::max<Int>(nrgn, 1) * per_region()), 0.0);
    vt::FilmCall a;
    a.kstg = kstg_, a.nstg = 5, a.ncf = ncf, a.vapliq = vapliq, a.nc = Int(idxp.size());
    a.idxp_full = comp.data(), a.idxp = idxp.data(), a.idxf = idxf.data(), a.kphcl = kphcl.data();
    a.kopset = kopset.data(), a.p = p, a.ti = ti, a.tb = tb, a.tpt = tpt.data();
    a.xliq = xl.data(), a.xvap = xv.data(), a.xint = xi.data(), a.xbulk = xb.data(), a.xpt = xpt.data();
    a.fluxi = ni.data(), a.fluxb = nb.data(), a.fluxpt = npt.data(), a.savg = savg.data();
    a.ifilm = ifilm, a.ithcor = ithcor, a.ieslot = ieslot, a.nrgn = nrgn, a.wavg = wavg, a.wrxn = wrxn;
    a.rgnfr = rgnfr.data(), a.lelec = lelec, a.llmavg = a.llmrxn = llm, a.kgam = kgam.data(), a.zchg = zchg.data();
    a.neqr = neqr, a.neql = neql, a.neqv = neqv, a.nkin = nkin, a.nkl = nkl, a.nkv = nkv, a.kceq = kceq, a.kckin = kckin;
    a.krtyp = krtyp.data(), a.stoi = stoi.data();
    a.kin.basis = basis.data(), a.kin.k0 = k0.data(), a.kin.nexp = nexp.data(), a.kin.eact = eact.data();
    a.kin.t0 = t0.data(), a.kin.aexp = aexp.data(), a.kin.rxptr = rxptr;
    a.hold_film = hfilm, a.hold_other = 1.0;
    a.eq.basis = eqbasis.data(), a.eq.form = eqform.data(), a.eq.alpha = alpha.data();
    a.eq.beta = beta.data(), a.eq.count = count.data(), a.eq.arg4 = arg4.data(), a.eq.tab1 = tab1.data();
    a.eq.tab2 = tab2.data(), a.eq.rxset = rxset.data(), a.eq.phase = eqphase.data(), a.eq.salts = salts.data();
    a.eq.stagerec = stagerec.data(), a.eq.work = links.data(), a.eq.stoich = stoi.data(), a.eq.word21 = word21.data();
    a.eq.arg23 = arg23.data(), a.eq.comps = eqcomps.data(), a.eq.arg24 = arg24.data(), a.eq.arg25 = arg25.data();
    a.tr.dbin = dbin.data(), a.tr.ddbin = ddbin.data(), a.tr.prek = prek, a.tr.akexp = akexp, a.tr.preh = preh;
    a.tr.ahexk = ahexk, a.tr.ahexd = ahexd, a.tr.escal = escal, a.tr.area = area, a.tr.eflux = eflux;
    a.tr.epot = epot.data(), a.tr.iparea = iparea;
    a.ldp = ldp, a.x = ext.data(), a.kpext = 1;
    return a;
  }
  std::vector<Real> rows() {
    std::vector<Real> f(400, -99.0);
    vt::FilmCall a = call();
    a.f = f.data();
    vt::VTFILM(a);
    f.resize(size_t(a.r));
    return f;
  }
};

class FilmRows : public test::RateBasedReacting {
 protected:
  void SetUp() override {
    test::RateBasedReacting::SetUp();
    VT_VTGPAR.r(kdx::vtgpar::LAMBDA) = 1.0;        // transfer factor
    VT_VTGPAR.r(kdx::vtgpar::RATIO_FLOOR) = 0.01;  // ratio floor of the logarithmic profile
    DU_RDREA4.r(2) = 1.0, DU_RDREA4.r(3) = 1.0, DU_RDREA4.r(5) = 1.0, DU_RDREA4.r(15) = 1.0;
    for (int k = 1; k <= 9; ++k) VTF_VTSCAL.r(k) = 1.0;
    VT_VTGPAR.i(kdx::vtgpar::XTRANS) = VT_VTGPAR.i(kdx::vtgpar::YTRANS) = 0;
  }
};

// Taylor and Krishna, Example 2.2.1: acetone (1) and methanol (2) evaporating through air (3) in a
// Stefan tube 0.238 m long at 328.5 K and 99.4 kPa; printed fluxes 1.783e-3 and 3.127e-3 mol/m2 s.
// A single film carries the high-flux correction only to first order (some 4 % low); divided into
// regions, with air at rest, the film reproduces the exact solution.
TEST_F(FilmRows, DividedFilmReproducesTheStefanTubeFluxes) {
  FmCase c;
  c.vapliq = 1, c.ifilm = 3, c.ieslot = 3;
  c.ti = c.tb = 328.5, c.p = 99.4e3;
  c.xi = {0.319, 0.528, 0.153}, c.xb = {0.0, 0.0, 1.0};
  c.set_d(1, 2, 8.48e-6), c.set_d(1, 3, 13.72e-6), c.set_d(2, 3, 19.91e-6);
  const Real conc = c.p / (8.314 * c.ti);
  c.prek = conc / 0.238;  // per pair: c D / length
  const Int nr = 24;
  c.divide(nr);
  // Unknowns: the two fluxes (the same through a film without reaction), the interior
  // compositions. Equations: the flux rows of acetone and methanol in every region and the
  // closure of every interior point.
  const auto residual = [&](const std::vector<Real>& u) {
    for (auto* v : {&c.ni, &c.nb}) *v = {u[0], u[1], 0.0};
    for (Int q = 0; q < nr - 1; ++q)
      for (size_t i = 0; i < 3; ++i) c.npt[size_t(q) * 3 + i] = i < 2 ? u[i] : 0.0, c.xpt[size_t(q) * 3 + i] = u[2 + size_t(q) * 3 + i];
    const std::vector<Real> f = c.rows();
    std::vector<Real> out;
    Int at = 0;
    for (Int q = 1; q <= nr; ++q) {
      out.push_back(f[size_t(at)]), out.push_back(f[size_t(at + 1)]);
      at += 6;  // three flux rows and three flux differences
    }
    EXPECT_EQ(at, Int(f.size()));
    for (Int q = 0; q < nr - 1; ++q) out.push_back(u[2 + size_t(q) * 3] + u[3 + size_t(q) * 3] + u[4 + size_t(q) * 3] - 1.0);
    return out;
  };
  std::vector<Real> u{-1e-3, -2e-3};
  for (Real x : c.xpt) u.push_back(x);
  ASSERT_TRUE(test::dense_newton(u, residual, 1e-12));
  // Fluxes leave the interface: negative in the vapour-to-liquid sense.
  EXPECT_NEAR(-u[0], 1.783e-3, 0.005 * 1.783e-3);
  EXPECT_NEAR(-u[1], 3.127e-3, 0.005 * 3.127e-3);
}

// A first-order reaction A -> B in a liquid film, A dilute in the solvent, no A in the bulk: the
// film theory gives an interface flux k x_i Ha / tanh Ha and a flux into the bulk k x_i Ha / sinh Ha,
// with Ha^2 = k1 (film holdup) / k.
TEST_F(FilmRows, ReactingFilmGivesTheHattaEnhancement) {
  FmCase c;
  c.vapliq = 2, c.ifilm = 3, c.ieslot = 3, c.nkin = c.nkl = 1;
  c.ti = c.tb = 330.0;
  c.xi = {1.0e-3, 0.0, 1.0 - 1.0e-3}, c.xb = {0.0, 0.0, 1.0};
  c.set_d(1, 2, 1.5e-9), c.set_d(1, 3, 1.5e-9), c.set_d(2, 3, 1.5e-9);
  const Real kl = 0.825;  // c D / delta, mol/m2 s
  c.prek = kl / 1.5e-9;
  const Real ha = 2.0;
  c.hfilm = 5.5, c.k0 = {ha * ha * kl / c.hfilm};
  const Int nr = 20;
  c.divide(nr);
  c.ext.assign(size_t(nr), 0.0);
  // Unknowns: fluxes of A and B at the NR + 1 points, interior compositions, one extent per
  // region; the solvent stays at rest. Equations per region: flux rows and flux differences of
  // A and B, the rate row; closure at every interior point.
  const size_t np = size_t(nr + 1), nx = size_t(nr - 1) * 3;
  const auto residual = [&](const std::vector<Real>& u) {
    const auto flux = [&](size_t q, size_t i) { return i < 2 ? u[q * 2 + i] : 0.0; };
    for (size_t i = 0; i < 3; ++i) c.ni[i] = flux(0, i), c.nb[i] = flux(np - 1, i);
    for (size_t q = 1; q + 1 < np; ++q)
      for (size_t i = 0; i < 3; ++i) c.npt[(q - 1) * 3 + i] = flux(q, i), c.xpt[(q - 1) * 3 + i] = u[2 * np + (q - 1) * 3 + i];
    for (size_t r = 0; r < size_t(nr); ++r) c.ext[r] = u[2 * np + nx + r];
    const std::vector<Real> f = c.rows();
    std::vector<Real> out;
    for (Int q = 0; q < nr; ++q) {
      const size_t at = size_t(q) * 7;  // three flux rows, three differences, the rate row
      for (size_t k : {0u, 1u, 3u, 4u, 6u}) out.push_back(f[at + k] * (k == 6 ? 1.0e3 : 1.0));
    }
    EXPECT_EQ(size_t(nr) * 7, f.size());
    for (size_t q = 0; q + 1 < size_t(nr); ++q) out.push_back(u[2 * np + q * 3] + u[2 * np + q * 3 + 1] + u[2 * np + q * 3 + 2] - 1.0);
    return out;
  };
  std::vector<Real> u(2 * np + nx + size_t(nr), 0.0);
  for (size_t q = 0; q < np; ++q) u[q * 2] = kl * 1.0e-3;
  for (size_t k = 0; k < nx; ++k) u[2 * np + k] = c.xpt[k];
  ASSERT_TRUE(test::dense_newton(u, residual, 1e-13));
  const Real xi = 1.0e-3;
  EXPECT_NEAR(u[0], kl * xi * ha / std::tanh(ha), 0.005 * kl * xi * ha);
  EXPECT_NEAR(u[2 * (np - 1)], kl * xi * ha / std::sinh(ha), 0.005 * kl * xi * ha / std::sinh(ha));
  // B made in the film leaves it at both ends.
  EXPECT_LT(u[1], 0.0);
  EXPECT_GT(u[2 * (np - 1) + 1], 0.0);
}

// A film without resistance ties each present component's interface composition and the energy
// slot's temperature to the bulk; an absent component's flux is zero.
TEST_F(FilmRows, NoFilmTiesTheInterfaceToTheBulk) {
  FmCase c;
  c.ifilm = 0, c.kphcl = {0, 1, 0}, c.ieslot = 3;  // component 2 only in the vapour
  DU_RDREA4.r(3) = 4.0, DU_RDREA4.r(5) = 0.01;
  const std::vector<Real> f = c.rows();
  ASSERT_EQ(f.size(), 3u);
  EXPECT_DOUBLE_EQ(f[0], c.xi[0] - c.xb[0]);
  EXPECT_DOUBLE_EQ(f[1], c.ni[1] / 4.0);
  EXPECT_DOUBLE_EQ(f[2], (c.ti - c.tb) * 0.01);
}

// A reacting film: its fluxes change across the film by what the reactions make, the rate row
// is extent less the power-law rate at the reaction point, and the equilibrium row vanishes
// where the interface composition satisfies ln K.
TEST_F(FilmRows, ReactingFilmRowsFollowTheReactions) {
  for (Int eqf : {1, 2}) {
    FmCase c;
    c.ifilm = 2, c.nkin = c.nkl = 1, c.equilibrium(2, eqf);
    c.ext = {3.0e-4, 1.0e-4};  // equilibrium extent, then the kinetic one
    const Real lnk = 0.2 + 150.0 / c.ti;
    c.xi = {0.2, 0.8 - 0.2 * std::exp(lnk), 0.2 * std::exp(lnk)};
    const std::vector<Real> f = c.rows();
    ASSERT_EQ(f.size(), 3u + 3u + 1u + 1u);
    // Flux differences (liquid: bulk side less interface), less nu times the extents.
    for (size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(f[3 + i], (c.nb[i] - c.ni[i]) - c.stoi[3 + i] * 3.0e-4 - c.stoi[i] * 1.0e-4, 1e-15) << i;
    EXPECT_NEAR(f[6], 0.0, 1e-12) << "form " << eqf;
    // First order in component 1 at the film's middle, times the film holdup.
    const Real xmid = 0.5 * (c.xi[0] + c.xb[0]);
    EXPECT_NEAR(f[7], 1.0e-4 - c.k0[0] * c.hfilm * xmid, 1e-15);
    // Off equilibrium the logarithmic row is ln K less ln of the ratio.
    if (eqf == 1) {
      c.xi = {0.3, 0.4, 0.3};
      EXPECT_NEAR(c.rows()[6], lnk, 1e-12);
    }
  }
}

// What the film's user kinetics routine last saw, and the routine: first order in component 1,
// k = 0.6 1/s on the liquid hold-up, as the built-in law of FmCase's kinetic reaction.
struct FmUserSeen {
  Int stage = 0, calls = 0;
  Real tl = 0, hl = 0, x1 = 0;
} fm_user_seen;
void fm_first_order_user(const rxn::KineticsState& s, Real* gen, Real* rates) {
  rates[0] = 0.6 * s.hl * s.x[0];
  gen[0] = -rates[0], gen[1] = rates[0], gen[2] = 0.0;
  fm_user_seen = {s.stage, fm_user_seen.calls + 1, s.tl, s.hl, s.x[0]};
}

// The user kinetics routine the stage's reaction set names runs in a reacting film where the
// built-in law would: it sees the film's reaction point (the temperature and composition midway
// through the film or region, the film's hold-up or the region's share of it, the stage), and
// a routine restating the first-order law gives every row the law gives, whole or divided.
TEST_F(FilmRows, AUserKineticsRoutineRunsInTheFilm) {
  rxn::register_user_kinetics("FILMK1", fm_first_order_user);
  rxn::Paragraph par;
  par.user_kinetics = "FILMK1";
  par.reactions.resize(1);
  const Int rxptr = rxn::store(par, 3);
  ASSERT_GT(rxptr, 0);
  for (Int regions : {1, 2}) {
    SCOPED_TRACE(regions);
    FmCase c;
    c.ifilm = regions > 1 ? 3 : 2, c.nkin = c.nkl = 1;
    if (regions > 1) c.divide(regions);
    c.ext = {1.0e-4, 2.0e-4};
    const std::vector<Real> law = c.rows();
    EXPECT_TRUE(KDXR_RDPWLW.on(1));
    c.rxptr = rxptr;
    fm_user_seen = {};
    const std::vector<Real> user = c.rows();
    EXPECT_FALSE(KDXR_RDPWLW.on(1));
    ASSERT_EQ(user.size(), law.size());
    for (size_t r = 0; r < law.size(); ++r) EXPECT_NEAR(user[r], law[r], 1e-15) << "row " << r;
    // The last region's reaction point: midway between the last interior point and the bulk.
    const Real from = regions > 1 ? c.xpt[0] : c.xi[0], tfrom = regions > 1 ? c.tpt[0] : c.ti;
    EXPECT_EQ(fm_user_seen.calls, regions);
    EXPECT_EQ(fm_user_seen.stage, c.kstg_);
    EXPECT_NEAR(fm_user_seen.x1, 0.5 * (from + c.xb[0]), 1e-15);
    EXPECT_NEAR(fm_user_seen.tl, 0.5 * (tfrom + c.tb), 1e-12);
    EXPECT_NEAR(fm_user_seen.hl, c.hfilm / Real(regions), 1e-15);
    EXPECT_NEAR(user.back(), 1.0e-4 * (regions > 1 ? 2.0 : 1.0) - 0.6 * fm_user_seen.hl * fm_user_seen.x1, 1e-15);
  }
  rxn::clear_user_kinetics();
}

// A non-ideal liquid film drives its fluxes by the fugacity coefficients of its ends as well:
// ethanol-water at these compositions is far from ideal, so the mass rows move; the energy
// relation does not.
TEST_F(FilmRows, NonIdealLiquidFilmMovesItsDrivingForces) {
  FmCase c;
  c.ifilm = 1, c.ieslot = 3;
  const std::vector<Real> ideal = c.rows();
  c.ithcor = 1;
  const std::vector<Real> real = c.rows();
  ASSERT_EQ(ideal.size(), real.size());
  EXPECT_GT(std::fabs(real[0] - ideal[0]), 1e-3 * std::fabs(ideal[0]));
  EXPECT_GT(std::fabs(real[1] - ideal[1]), 1e-3 * std::fabs(ideal[1]));
  EXPECT_EQ(real[2], ideal[2]);  // the energy relation has no driving force of compositions
}

// A film divided into a single region spans the whole film: its rows are those of the undivided
// reacting film (there is no interior point to end at).
TEST_F(FilmRows, SingleRegionFilmIsTheWholeFilm) {
  FmCase a;
  a.ifilm = 2, a.nkin = a.nkl = 1, a.ext = {2.0e-4};
  FmCase b = a;
  b.ifilm = 3, b.nrgn = 1, b.rgnfr = {1.0};
  const std::vector<Real> fa = a.rows(), fb = b.rows();
  ASSERT_EQ(fa.size(), fb.size());
  for (size_t k = 0; k < fa.size(); ++k) EXPECT_NEAR(fb[k], fa[k], 1e-12 * (1.0 + std::fabs(fa[k]))) << k;
}

// The unknowns of one film in a layout of the test's own: compositions in their form, scaled
// temperatures, fluxes, pressure, transfer factors, holdup, extents, film points.
struct FmLayout {
  Int n = 0, xi = 0, xb = 0, ti = 0, tb = 0, fi = 0, fb = 0, p = 0, prek = 0, preh = 0, eflux = 0, area = 0, hold = 0;
  Int epot = 0, ext = 0, pt = 0, size = 0;
};

struct FmConfig {
  const char* name;
  Int vapliq, ifilm, nrgn, form;
  bool absent, kinetic, ldp, elec, area;
  Int eqbasis = -1, eqform = 1;  // an equilibrium reaction on this basis (-1 none), in this form
  bool nonideal = false;         // fugacity coefficients in the driving force
  bool user = false;             // the kinetic reaction's law as the set's user routine
};

// The built-in law of FmJac's liquid kinetic reaction restated as a user routine:
// k0 T exp(-E / R T) H x1 x3^0.5, k0 = 30, E = 2e7 J/kmol.
void fm_jac_user_law(const rxn::KineticsState& s, Real* gen, Real* rates) {
  const Real k = 30.0 * s.tl * std::exp(-2.0e7 / (PPUTL_PPGLOB.r(3) * s.tl));
  rates[0] = k * s.hl * s.x[0] * std::sqrt(s.x[2]);
  gen[0] = -rates[0], gen[1] = rates[0], gen[2] = 0.0;
}

class FilmJacobian : public FilmRows, public ::testing::WithParamInterface<FmConfig> {};

struct FmJac {
  FmCase c;
  FmConfig cf;
  FmLayout L;
  std::vector<Real> x;

  Real S(int k) const { return VTF_VTSCAL.r(k); }
  Real xof(Real u) const { return cf.form == 1 ? u * u : (cf.form == 2 ? std::exp(u) : u); }
  Real uof(Real v) const { return cf.form == 1 ? std::sqrt(v) : (cf.form == 2 ? std::log(v) : v); }
  bool vap() const { return cf.vapliq == 1; }
  Int regions() const { return cf.ifilm == 3 ? std::max<Int>(c.nrgn, 1) : 1; }

  explicit FmJac(const FmConfig& g) : cf(g) {
    c.vapliq = g.vapliq, c.ifilm = g.ifilm, c.ldp = g.ldp, c.lelec = g.elec, c.ithcor = g.nonideal ? 1 : 0;
    KDXR_RDPVAR.i(kdx::rdpvar::PDERIV) = g.ldp ? -1 : 0;  // the pressure unknown, as the equilibrium rows read it
    if (g.absent) c.kphcl = vap() ? std::vector<Int>{0, -1, 0} : std::vector<Int>{0, 1, 0};
    c.ieslot = 3, c.preh = 40.0, c.eflux = 0.02, c.escal = 3.0, c.prek = 80.0, c.area = 1.3;
    c.iparea = g.area ? 1 : 0;
    if (g.kinetic) {
      c.nkin = 1;
      (vap() ? c.nkv : c.nkl) = 1;
      c.basis = {vap() ? Int(17) : Int(2)}, c.aexp = {1.0, 0.0, 0.5}, c.eact = {2.0e7}, c.nexp = {1.0};
      c.k0 = {vap() ? 1.0e-6 : 3.0e1};
    }
    if (g.user) {
      rxn::register_user_kinetics("FMJACLAW", fm_jac_user_law);
      rxn::Paragraph par;
      par.user_kinetics = "FMJACLAW";
      par.reactions.resize(1);
      c.rxptr = rxn::store(par, 3);
    }
    if (g.eqbasis >= 0) c.equilibrium(g.eqbasis, g.eqform);
    if (g.ifilm == 3) c.divide(g.nrgn);
    c.epot.assign(size_t(regions()), 0.0);
    for (size_t k = 0; k < c.epot.size(); ++k) c.epot[k] = 0.3 + 0.1 * Real(k);
    c.call();  // the present lists
    pack();
  }
  void pack() {
    const Int n = c.nc(), nr = regions();
    L.n = n;
    Int k = 1;
    L.xi = k, k += n, L.xb = k, k += n, L.ti = k++, L.tb = k++, L.fi = k, k += 3, L.fb = k, k += n;
    L.p = k++, L.prek = k++, L.preh = k++, L.eflux = k++, L.area = k++, L.hold = k++, L.epot = k, k += nr;
    L.ext = k, k += nr * c.per_region();
    L.pt = k, k += (nr - 1) * (2 * n + 1);
    L.size = k - 1;
    x.assign(size_t(L.size), 0.0);
    const Real F = DU_RDREA4.r(3), RT = DU_RDREA4.r(5), P = DU_RDREA4.r(15);
    const Int sk = vap() ? 3 : 1, sh = vap() ? 4 : 2, sl = vap() ? 8 : 7;
    for (Int j = 1; j <= n; ++j) {
      const size_t m = size_t(c.idxf[size_t(j - 1)] - 1);
      x[size_t(L.xi + j - 2)] = uof(c.xi[m]), x[size_t(L.xb + j - 2)] = uof(c.xb[m]);
      x[size_t(L.fb + j - 2)] = c.nb[m] / F;
    }
    for (Int i = 0; i < 3; ++i) x[size_t(L.fi - 1 + i)] = c.ni[size_t(i)] / F;
    x[size_t(L.ti - 1)] = c.ti * RT, x[size_t(L.tb - 1)] = c.tb * RT, x[size_t(L.p - 1)] = c.p / P;
    x[size_t(L.prek - 1)] = c.prek / S(sk), x[size_t(L.preh - 1)] = c.preh / S(sh), x[size_t(L.eflux - 1)] = c.eflux / c.escal;
    x[size_t(L.area - 1)] = c.area, x[size_t(L.hold - 1)] = c.hfilm / S(sl);
    for (Int r = 0; r < nr; ++r) x[size_t(L.epot - 1 + r)] = c.epot[size_t(r)];
    for (Int e = 0; e < nr * c.per_region(); ++e) x[size_t(L.ext - 1 + e)] = 2.0e-4 * Real(e + 1);
    for (Int q = 1; q < nr; ++q) {
      const Int b = L.pt + (q - 1) * (2 * n + 1);
      for (Int j = 1; j <= n; ++j) {
        const size_t m = size_t(c.idxf[size_t(j - 1)] - 1);
        x[size_t(b + j - 2)] = uof(c.xpt[size_t(q - 1) * 3 + m]), x[size_t(b + n + j - 2)] = c.npt[size_t(q - 1) * 3 + m] / F;
      }
      x[size_t(b + 2 * n - 1)] = c.tpt[size_t(q - 1)] * RT;
    }
  }
  // The film's state from the unknowns.
  void unpack(const std::vector<Real>& u) {
    const Int n = L.n, nr = regions();
    const Real F = DU_RDREA4.r(3), RT = DU_RDREA4.r(5), P = DU_RDREA4.r(15);
    const auto X = [&](Int k) { return u[size_t(k - 1)]; };
    for (size_t i = 0; i < 3; ++i) c.xi[i] = c.xb[i] = 0.0, c.nb[i] = 0.0;
    for (Int j = 1; j <= n; ++j) {
      const size_t m = size_t(c.idxf[size_t(j - 1)] - 1);
      c.xi[m] = xof(X(L.xi + j - 1)), c.xb[m] = xof(X(L.xb + j - 1)), c.nb[m] = X(L.fb + j - 1) * F;
    }
    for (Int i = 0; i < 3; ++i) c.ni[size_t(i)] = X(L.fi + i) * F;
    c.ti = X(L.ti) / RT, c.tb = X(L.tb) / RT, c.p = cf.ldp ? X(L.p) * P : c.p;
    c.prek = X(L.prek) * S(vap() ? 3 : 1), c.preh = X(L.preh) * S(vap() ? 4 : 2), c.eflux = X(L.eflux) * c.escal;
    c.area = cf.area ? X(L.area) : c.area, c.hfilm = X(L.hold) * S(vap() ? 8 : 7);
    for (Int r = 0; r < nr; ++r) c.epot[size_t(r)] = X(L.epot + r);
    for (Int e = 0; e < nr * c.per_region(); ++e) c.ext[size_t(e)] = X(L.ext + e);
    for (Int q = 1; q < nr; ++q) {
      const Int b = L.pt + (q - 1) * (2 * n + 1);
      for (size_t i = 0; i < 3; ++i) c.xpt[size_t(q - 1) * 3 + i] = c.npt[size_t(q - 1) * 3 + i] = 0.0;
      for (Int j = 1; j <= n; ++j) {
        const size_t m = size_t(c.idxf[size_t(j - 1)] - 1);
        c.xpt[size_t(q - 1) * 3 + m] = xof(X(b + j - 1)), c.npt[size_t(q - 1) * 3 + m] = X(b + n + j - 1) * F;
      }
      c.tpt[size_t(q - 1)] = X(b + 2 * n) / RT;
    }
  }
  std::vector<Real> rows(const std::vector<Real>& u) {
    unpack(u);
    return c.rows();
  }
  // The Jacobian values in order, and how many rows they cover.
  std::vector<Real> values(Int& nrows) {
    unpack(x);
    std::vector<Real> aj(4000, -99.0);
    vt::FilmCall a = c.call();
    a.ljac = true, a.aj = aj.data(), a.x = x.data();
    a.kpxi = L.xi, a.kpxb = L.xb, a.kppt = L.pt, a.kpext = L.ext;
    vt::VTFILM(a);
    nrows = a.r;
    aj.resize(size_t(a.inz));
    return aj;
  }

  // The columns of every row, in the order the film's derivative values are written: the
  // pattern of the rate-based system for this film. ENERGY marks the energy relations.
  std::vector<std::vector<Int>> columns(std::vector<bool>& energy) const {
    const Int n = L.n, nr = regions(), stride = 2 * n + 1;
    const bool samen = cf.ifilm == 1, liq = !vap();
    std::vector<std::vector<Int>> out;
    const auto run = [](std::vector<Int>& v, Int from, Int k) {
      for (Int q = 0; q < k; ++q) v.push_back(from + q);
    };
    const auto lx = [&](Int u) { return u == 1 ? L.xi : L.pt + (u - 2) * stride; };
    const auto rx = [&](Int u) { return u == nr ? L.xb : L.pt + (u - 1) * stride; };
    const auto lt = [&](Int u) { return u == 1 ? L.ti : L.pt + (u - 2) * stride + 2 * n; };
    const auto rt = [&](Int u) { return u == nr ? L.tb : L.pt + (u - 1) * stride + 2 * n; };
    const auto lf = [&](Int u, Int k) { return u == 1 ? L.fi + c.idxf[size_t(k - 1)] - 1 : L.pt + (u - 2) * stride + n + k - 1; };
    const auto rf = [&](Int u, Int k) { return u == nr ? L.fb + k - 1 : L.pt + (u - 1) * stride + n + k - 1; };
    if (cf.ifilm == 0) {
      Int k = 0;
      for (Int i = 1; i <= 3; ++i) {
        if (!c.present(i)) {
          out.push_back({L.fi + i - 1});
          continue;
        }
        ++k;
        out.push_back(i == c.ieslot ? std::vector<Int>{L.ti, L.tb} : std::vector<Int>{L.xi + k - 1, L.xb + k - 1});
      }
      energy.assign(out.size(), false);
      return out;
    }
    const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
    for (Int u = 1; u <= nr; ++u) {
      Int k = 0;
      for (Int i = 1; i <= 3; ++i) {
        if (!c.present(i)) {
          if (u == 1) out.push_back({L.fi + i - 1});
          continue;
        }
        ++k;
        std::vector<Int> v;
        run(v, L.xi, n), run(v, L.xb, n);
        if (u > 1) run(v, lx(u), n);
        if (u < nr) run(v, rx(u), n);
        v.push_back(L.ti), v.push_back(L.tb);
        if (u > 1) v.push_back(lt(u));
        if (u < nr) v.push_back(rt(u));
        if (cf.ldp) v.push_back(L.p);
        for (Int q = 1; q <= n; ++q) v.push_back(lf(u, q));
        if (!samen)
          for (Int q = 1; q <= n; ++q) v.push_back(rf(u, q));
        if (liq && cf.elec) v.push_back(L.epot + u - 1);
        if (cf.area) v.push_back(L.area);
        v.push_back(L.prek);
        if (i == c.ieslot) v.push_back(L.preh), v.push_back(L.eflux);
        out.push_back(v);
        energy.resize(out.size(), false);
        energy.back() = i == c.ieslot;
      }
      if (cf.ifilm >= 2) {
        const Int e0 = L.ext + (u - 1) * c.per_region(), ne = vap() ? c.neqv : c.neql;
        k = 0;
        for (Int i = 1; i <= 3; ++i) {
          if (!c.present(i)) continue;
          ++k;
          std::vector<Int> v{lf(u, k), rf(u, k)};
          for (Int e = 0; e < c.per_region(); ++e)
            if (std::fabs(c.stoi[size_t((e < ne ? 3 : 0) + i - 1)]) > floor) v.push_back(e0 + e);
          out.push_back(v);
        }
        for (Int e = 0; e < ne; ++e) {
          std::vector<Int> v;
          run(v, lx(u), n), v.push_back(lt(u));
          if (cf.ldp) v.push_back(L.p);
          out.push_back(v);
        }
        for (Int e = ne; e < c.per_region(); ++e) {
          std::vector<Int> v{e0 + e};
          run(v, lx(u), n), run(v, rx(u), n);
          v.push_back(lt(u)), v.push_back(rt(u));
          if (cf.ldp) v.push_back(L.p);
          v.push_back(L.hold);
          out.push_back(v);
        }
      }
      if (liq && cf.elec) {
        std::vector<Int> v;
        for (Int q = 1; q <= n; ++q)
          if (std::fabs(c.zchg[size_t(c.idxf[size_t(q - 1)] - 1)]) > floor) v.push_back(lx(u) + q - 1);
        v.push_back(L.epot + u - 1);
        out.push_back(v);
      }
    }
    energy.resize(out.size(), false);
    return out;
  }
};

// The energy relation carries the enthalpy of the film flux, and a non-ideal film the fugacity
// coefficients of its ends, whose derivatives the property routines take by differences (steps
// of REL^(2/3) and 1e-6): those rows agree to 1e-4 of the row's largest derivative; every other
// value is exact to the differences' accuracy.
TEST_P(FilmJacobian, EveryValueAgainstCentralDifferences) {
  const FmConfig& cf = GetParam();
  DU_RDREA4.r(2) = 2.0, DU_RDREA4.r(3) = 2.0, DU_RDREA4.r(5) = 0.01, DU_RDREA4.r(15) = 1.0e-5;
  for (int k = 1; k <= 9; ++k) VTF_VTSCAL.r(k) = 1.0 + 0.1 * k;
  VT_VTGPAR.i(kdx::vtgpar::XTRANS) = VT_VTGPAR.i(kdx::vtgpar::YTRANS) = cf.form;
  FmJac j(cf);
  Int nrows = 0;
  const std::vector<Real> aj = j.values(nrows);
  std::vector<bool> energy;
  const std::vector<std::vector<Int>> cols = j.columns(energy);
  const std::vector<Real> base = j.rows(j.x);
  ASSERT_EQ(Int(cols.size()), nrows);
  ASSERT_EQ(base.size(), cols.size());
  size_t total = 0;
  for (const auto& v : cols) total += v.size();
  ASSERT_EQ(aj.size(), total);
  // Fourth-order central differences of every row in every unknown.
  std::vector<std::vector<Real>> fd(base.size(), std::vector<Real>(size_t(j.L.size), 0.0));
  for (Int k = 1; k <= j.L.size; ++k) {
    const Real h = 1.0e-4 * std::max(std::fabs(j.x[size_t(k - 1)]), 1.0e-3);
    std::vector<Real> u = j.x;
    const auto at = [&](Real d) {
      u[size_t(k - 1)] = j.x[size_t(k - 1)] + d;
      return j.rows(u);
    };
    const std::vector<Real> p1 = at(h), m1 = at(-h), p2 = at(2 * h), m2 = at(-2 * h);
    for (size_t r = 0; r < base.size(); ++r) fd[r][size_t(k - 1)] = (8.0 * (p1[r] - m1[r]) - (p2[r] - m2[r])) / (12.0 * h);
  }
  size_t at = 0;
  for (size_t r = 0; r < cols.size(); ++r) {
    Real scale = 0.0;
    for (Real v : fd[r]) scale = std::max(scale, std::fabs(v));
    // A user routine's rates are differenced forward by the rate dispatcher (steps of 1e-6).
    const Real tol = (energy[r] || cf.nonideal || cf.user ? 1.0e-4 : 1.0e-6) * scale;
    std::vector<bool> listed(size_t(j.L.size), false);
    for (Int col : cols[r]) {
      listed[size_t(col - 1)] = true;
      const Real a = aj[at++], d = fd[r][size_t(col - 1)];
      EXPECT_NEAR(a, d, tol + 1.0e-9 * std::fabs(a) + 1e-12) << "row " << r + 1 << " column " << col;
    }
    // Nothing the row depends on is missing from its columns.
    for (Int col = 1; col <= j.L.size; ++col) {
      if (listed[size_t(col - 1)]) continue;
      EXPECT_NEAR(fd[r][size_t(col - 1)], 0.0, 1.0e-7 * scale + 1e-12) << "row " << r + 1 << " column " << col;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Films, FilmJacobian,
    ::testing::Values(FmConfig{"VapourFilm", 1, 1, 1, 0, false, false, false, false, false},
                      FmConfig{"LiquidFilmAbsentSqrt", 2, 1, 1, 1, true, false, true, false, true},
                      FmConfig{"LiquidReactingFilmLog", 2, 2, 1, 2, false, true, true, false, false},
                      FmConfig{"VapourReactingFilm", 1, 2, 1, 0, true, true, true, false, false},
                      FmConfig{"LiquidRegionsElectrolyte", 2, 3, 3, 0, false, true, true, true, false},
                      FmConfig{"VapourRegionsSqrt", 1, 3, 2, 1, true, false, false, false, true},
                      FmConfig{"LiquidNoFilmAbsentSqrt", 2, 0, 1, 1, true, false, false, false, false},
                      FmConfig{"LiquidEquilibriumLogSqrt", 2, 2, 1, 1, false, true, true, false, false, 2, 1},
                      FmConfig{"LiquidEquilibriumProduct", 2, 2, 1, 0, false, false, false, false, false, 2, 2},
                      FmConfig{"VapourEquilibriumPressureRegions", 1, 3, 2, 2, false, true, true, false, false, 19, 2},
                      FmConfig{"LiquidEquilibriumRegions", 2, 3, 3, 0, true, true, false, false, false, 2, 1},
                      FmConfig{"VapourNoFilmLog", 1, 0, 1, 2, false, false, false, false, false},
                      FmConfig{"LiquidFilmNonIdeal", 2, 1, 1, 0, false, false, true, false, false, -1, 1, true},
                      FmConfig{"VapourRegionsNonIdeal", 1, 3, 2, 0, false, false, false, false, false, -1, 1, true},
                      FmConfig{"LiquidReactingFilmUserKinetics", 2, 2, 1, 0, false, true, true, false, false, -1, 1,
                               false, true},
                      FmConfig{"LiquidRegionsUserKinetics", 2, 3, 2, 1, false, true, false, false, false, -1, 1, false,
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

// The rows of the films of a reacting stage of a small column and their values, as many as the
// rate-based pattern lists for them, for every film option of both films: the film's Jacobian and
// the system's pattern agree.
TEST_F(FilmRows, RowsAndValuesOfEveryFilmMatchThePattern) {
  struct Cfg {
    Int lfc, vfc;
    bool pres, elec;
  };
  for (const Cfg& g : {Cfg{1, 1, false, false}, Cfg{2, 2, true, true}, Cfg{3, 3, true, true}, Cfg{0, 2, false, true},
                       Cfg{2, 3, false, false}, Cfg{3, 0, true, false}}) {
    test::ColumnRB col;
    col.reactions = true, col.elec = g.elec, col.pres = g.pres;
    col.lfc = g.lfc, col.vfc = g.vfc, col.lfp = g.lfc == 3 ? 3 : 1, col.vfp = g.vfc == 3 ? 2 : 1;
    col.build();
    const vt::Layout lay(col.sh, col.ls);
    test::RowEntryCounts rec;
    lay.variables(rec);
    lay.equations(rec);
    const Int j = 3;  // the reacting stage
    for (Int vapliq : {2, 1}) {
      const bool liq = vapliq == 2;
      Int rows = 0, entries = 0;
      for (size_t r = 0; r < rec.rows.size(); ++r) {
        const vt::K k = rec.rows[r].kind;
        const bool film = liq ? (k == vt::K::LIQ_FLUX || k == vt::K::LIQ_HFLUX || k == vt::K::LIQ_FLUX_DIFF ||
                                 k == vt::K::LF_RXNEQ || k == vt::K::LF_KNEXT_EQ || k == vt::K::ENEUTRAL)
                              : (k == vt::K::VAP_FLUX || k == vt::K::VAP_HFLUX || k == vt::K::VAP_FLUX_DIFF ||
                                 k == vt::K::VF_RXNEQ || k == vt::K::VF_KNEXT_EQ);
        if (film && rec.rows[r].j == j) ++rows, entries += rec.count[r];
      }
      // The same film: one liquid equilibrium reaction, one vapour and one liquid kinetic one,
      // each turning component 1 into component 2.
      FmCase c;
      c.vapliq = vapliq, c.ifilm = liq ? g.lfc : g.vfc, c.ieslot = 1, c.ldp = g.pres, c.lelec = g.elec;
      c.zchg = {1.0, 0.0, -1.0};
      c.stoi = {-1, 1, 0, -1, 1, 0, -1, 1, 0}, c.kceq = 1, c.kckin = 2;
      c.nkin = 2, c.nkv = 1, c.nkl = 1, c.basis = {12, 2}, c.k0 = {0.5, 0.6}, c.nexp = {0, 0}, c.eact = {0, 0};
      c.t0 = {0, 0}, c.aexp = {1, 0, 0, 1, 0, 0};
      c.neqr = 1, c.neql = 1, c.krtyp = {0}, c.eqbasis = {2}, c.eqform = {1}, c.eqphase = {2};
      c.alpha = {1, 0, 0}, c.beta = {0, 1, 0}, c.tab2 = {1, 0, 0, 0, 0, 0, 0}, c.rxset = {0, 0, 1, 0, 0};
      c.links = {0.1, 0, 0, 0}, c.kstg_ = j;
      if (c.ifilm == 3) c.divide(liq ? col.lfp : col.vfp);
      KDXR_RDPVAR.i(kdx::rdpvar::PDERIV) = g.pres ? -1 : 0;
      vt::FilmCall a = c.call();
      std::vector<Real> aj(4000, 0.0), x(4000, 0.5);
      a.ljac = true, a.aj = aj.data(), a.x = x.data(), a.kpxi = a.kpxb = a.kppt = a.kpext = 1;
      vt::VTFILM(a);
      EXPECT_EQ(a.r, rows) << "codes " << g.lfc << g.vfc << (liq ? " liquid" : " vapour");
      EXPECT_EQ(a.inz, entries) << "codes " << g.lfc << g.vfc << (liq ? " liquid" : " vapour");
    }
  }
}

}  // namespace
