// The residuals of the rate-based system on a hand-made five-stage column (equilibrium condenser
// and reboiler, three stages with liquid and vapour films, a liquid feed on stage 3) whose flows
// and interface fluxes are laid out so that every component balance closes: the residual walk
// writes one row per row the layout counts, its balance rows vanish, and a flux, an interface
// heat flux or a flow moved by hand moves exactly the rows it enters, by its scaled size. Rows this
// build does not evaluate stop the evaluation by name; a walk longer than NEQN writes nothing past
// it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/dms/docall.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/flash/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/ratebased/correlations/vtuser.h"
#include "src/ratebased/residuals/rd3eval.h"
#include "src/ratebased/residuals/vtrd3res.h"
#include "src/ratebased/structure/gather.h"
#include "src/ratebased/structure/structure.h"
#include "core/format.h"
#include "engine/numerics/records.h"
#include "engine/props/electrolyte.h"
#include "engine/rt/rt.h"
#include "src/ratebased/structure/layout.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/column_state.h"
#include "src/shared/store.h"
#include "src/shared/rvflow.h"
#include "tests/support/column_groups.h"
#include "tests/support/messages.h"
#include "tests/support/user_library.h"
#include "tests/unit/ratebased/column_rb.h"
#include "tests/unit/ratebased/props_fixture.h"

namespace kdx::test {
namespace {

constexpr Int kRsNc = 3, kRsN = 5;
constexpr Real kRsSf = 0.1, kRsH = 1.0e7;

// The block's areas of the hand-made column: one area of 100 words a profile word.
struct RsBlock {
  std::vector<Real> realv = std::vector<Real>(12000, 0.0), rwork = std::vector<Real>(600, 0.0);
  std::vector<Int> intv = std::vector<Int>(400, 0), iwork = std::vector<Int>(50, 0);
  vt::Areas areas() { return {intv.data(), realv.data(), iwork.data(), rwork.data()}; }
  Real& s(int w, Int j) { return realv[size_t(VT_VTIDX1.i(w) + j - 2)]; }
  Real& c(int w, Int i, Int j) { return realv[size_t(VT_VTIDX1.i(w) + (j - 1) * kRsNc + i - 2)]; }
};

class RateBasedResiduals : public RateBasedMixture {
 protected:
  void SetUp() override {
    RateBasedMixture::SetUp();
    UU_KDXRC1.i(uurc1::LEVEL) = 5;
    for (int w = 1; w <= 89; ++w) VT_VTIDX1.i(w) = 100 * w;
    KDXR_RDINDX.i(rdindx::P) = 9001, KDXR_RDINDX.i(rdindx::Q) = 9101;
    KDXR_RDINDX.i(rdindx::COMPS) = 1, KDXR_RDINDX.i(rdindx::PROPREC) = 11;
    for (Int i = 1; i <= kRsNc; ++i) b.intv[size_t(i - 1)] = i;
    // Work areas: split fractions, enthalpies, the feed.
    KDXR_RDWORK.i(rdwork::OUT1_FRAC) = 1, KDXR_RDWORK.i(rdwork::OUTV_FRAC) = 21, KDXR_RDWORK.i(rdwork::HL1) = 41,
    KDXR_RDWORK.i(rdwork::HV) = 61;
    KDXR_RDWORK.i(rdwork::FEED_FB) = 81, KDXR_RDWORK.i(rdwork::FEEDF) = 81, VTF_VTFWRK.i(8) = 85;
    UU_KDXC15.i(3) = 91, UU_KDXC15.i(5) = 95, UU_KDXC15.i(6) = 99, UU_KDXC15.i(7) = 103, UU_KDXC15.i(8) = 113;
    DU_RDREA4.r(3) = kRsSf, DU_RDREA4.r(4) = kRsH, DU_RDREA4.r(5) = 0.01, DU_RDREA4.r(15) = 1.0e5;
    for (int k = 1; k <= 9; ++k) VTF_VTSCAL.r(k) = 1.0;
    VT_VTGPAR.r(vtgpar::FILM_POS) = VT_VTGPAR.r(vtgpar::RXN_POS) = 0.5,
    VT_VTGPAR.r(vtgpar::LAMBDA0) = VT_VTGPAR.r(vtgpar::LAMBDA) = 1.0;
    VT_VTGPAR.r(vtgpar::AVG_TOP) = VT_VTGPAR.r(vtgpar::AVG_BOTTOM) = 0.5, VT_VTGPAR.r(vtgpar::AVG_RAMP) = 0.0;
    col.nc = kRsNc, col.nstg = kRsN, col.feed = 3;
    rebuild();
    state();
  }
  // The hand-made column built afresh: no sections, the components by their mixture numbers, the
  // first one the energy slot.
  void rebuild() {
    col.build();
    for (vt::Seg& s : col.ls.seg) s.sec1 = s.sec2 = 0, s.href = s.f4 ? 1 : 0;
    col.ls.sec.clear(), col.ls.grp.clear();
    col.ls.compno = {1, 2, 3};
  }
  void TearDown() override {
    reset_records();
    RateBasedMixture::TearDown();
  }
  // Flows by component, top down: the overhead vapour condenses whole and returns; each film stage
  // moves N(i, j) into its liquid; the feed is liquid on stage 3; the bottoms leave the reboiler.
  void state() {
    const Real v2[kRsNc] = {0.020, 0.010, 0.015}, feed[kRsNc] = {0.010, 0.020, 0.005};
    const Real n[kRsN + 1][kRsNc] = {{}, {}, {-1.0e-3, 2.0e-3, -5.0e-4}, {-2.0e-3, 3.0e-3, -1.0e-3},
                                     {-1.5e-3, 2.5e-3, -4.0e-4}, {}};
    Real l[kRsN + 1][kRsNc] = {}, v[kRsN + 1][kRsNc] = {};
    for (Int i = 0; i < kRsNc; ++i) {
      v[2][i] = v2[i], l[1][i] = v2[i];
      for (Int j = 2; j <= 4; ++j) {
        l[j][i] = l[j - 1][i] + (j == 3 ? feed[i] : 0.0) + n[j][i];
        v[j + 1][i] = v[j][i] + n[j][i];
      }
      l[5][i] = l[4][i] - v[5][i];
    }
    for (Int j = 1; j <= kRsN; ++j) {
      Real lt = 0, vt = 0;
      for (Int i = 0; i < kRsNc; ++i) lt += l[j][i], vt += v[j][i];
      b.s(5, j) = lt, b.s(6, j) = vt;
      b.s(1, j) = b.s(2, j) = b.s(3, j) = 350.0 + 2.0 * Real(j);
      b.realv[size_t(9001 + j - 2)] = 1.0e5;
      for (Int i = 1; i <= kRsNc; ++i) {
        b.c(20, i, j) = l[j][i - 1] / lt, b.c(21, i, j) = vt > 0 ? v[j][i - 1] / vt : 1.0 / 3.0;
        b.c(18, i, j) = b.c(20, i, j), b.c(19, i, j) = b.c(21, i, j);
        b.c(26, i, j) = n[j][i - 1];
      }
      // Transfer quantities of the film stages (no section correlates them here).
      if (j >= 2 && j <= 4) b.s(4, j) = 20.0, b.s(8, j) = b.s(10, j) = 50.0, b.s(12, j) = b.s(15, j) = 1.0e3;
    }
    for (Int m = 1; m <= 20; ++m) b.rwork[size_t(m - 1)] = b.rwork[size_t(20 + m - 1)] = 1.0;
    Real ft = 0;
    for (Int i = 0; i < kRsNc; ++i) ft += feed[i];
    b.rwork[80] = ft, b.rwork[84] = 1.0, b.rwork[90] = 0.0;
    for (Int i = 0; i < kRsNc; ++i) b.rwork[size_t(102 + i)] = feed[i] / ft;
  }
  // One evaluation of NEQN rows (every electric potential of the unknowns at POTENTIAL); its status.
  Int evaluate(std::vector<Real>& f, Int neqn = 0, Real potential = 0.0) {
    lay_ = std::make_unique<vt::Layout>(col.sh, col.ls);
    const vt::Counts c = vt::count(*lay_);
    if (neqn == 0) neqn = c.neqn;
    f.assign(size_t(c.neqn + 1), kSentinel);
    std::vector<Real> x(size_t(std::max<Int>(c.nvar, 1)), 0.0);
    for (Int j = 1; j <= col.sh.nseg(); ++j)
      if (const Int at = lay_->positions().blk[size_t(j)].epoten - col.sh.offs_var; at >= 1)
        for (Int p = 0; p < std::max<Int>(1, col.ls.seg[size_t(j - 1)].lfp); ++p) x[size_t(at + p - 1)] = potential;
    return vt::VTF_RD3RES(*lay_, b.areas(), neqn, RVec(x.data(), Int(x.size())), RVec(f.data(), neqn), &rows_);
  }
  // The Jacobian at the packed start with its trace at level 1: its status, its history lines and
  // the labels of its lines after the stages.
  struct Traced {
    Int status = 0;
    std::vector<std::string> lines, after;
  };
  Traced traced_jacobian() {
    lay_ = std::make_unique<vt::Layout>(col.sh, col.ls);
    const vt::Counts c = vt::count(*lay_);
    vt::ColumnValues st(*lay_, b.areas());
    vt::Scales sc = vt::Scales::read();
    std::vector<Real> x(static_cast<size_t>(c.nvar)), up = x, lo = x, stp = x, aj(size_t(c.nnz));
    Int status = 0;
    vt::VTF_RD3VTX(*lay_, sc, st, c.nvar, RVec(x.data(), c.nvar), RVec(up.data(), c.nvar), RVec(lo.data(), c.nvar),
                   RVec(stp.data(), c.nvar), status);
    const Int unit = DMS_GLOBAL.i(dmsw::HISTORY);
    rt::open_buffer(unit);
    ZMTH_KDXRC3.i(39) = 1;
    Traced t;
    t.status = vt::VTF_RD3JAC(*lay_, b.areas(), c.neqn, c.nnz, RVec(x.data(), c.nvar), RVec(aj.data(), c.nnz));
    ZMTH_KDXRC3.i(39) = 0;
    t.lines = rt::buffer(unit);
    rt::close(unit);
    for (const std::string& l : t.lines)
      if (l.rfind(" After", 0) == 0 || l.rfind(" At end", 0) == 0) t.after.push_back(l.substr(1, l.find(" NEQN") - 1));
    return t;
  }
  // Rows of one walk.
  std::vector<vt::Item> items() {
    RowEntryCounts w;
    vt::Layout(col.sh, col.ls).equations(w);
    return w.rows;
  }
  static constexpr Real kSentinel = -777.0;
  ColumnRB col;
  RsBlock b;
  std::unique_ptr<vt::Layout> lay_;
  Int rows_ = 0;
};

Int rs_row(const std::vector<vt::Item>& it, vt::K k, Int j, Int a = 0) {
  for (size_t r = 0; r < it.size(); ++r)
    if (it[r].kind == k && it[r].j == j && (a == 0 || it[r].a == a)) return Int(r);
  return -1;
}

// One row per row the layout counts; the component balances of the hand-made flows close on every
// stage, as do the summations of its normalised compositions.
TEST_F(RateBasedResiduals, WritesTheLayoutsRowsAndTheBalancesClose) {
  std::vector<Real> f;
  ASSERT_EQ(evaluate(f), 0) << message_text();
  const std::vector<vt::Item> it = items();
  EXPECT_EQ(rows_, Int(it.size()));
  EXPECT_EQ(f.back(), kSentinel);
  Int balances = 0;
  for (size_t r = 0; r < it.size(); ++r) {
    EXPECT_TRUE(std::isfinite(f[r])) << r << " kind " << int(it[r].kind) << " stage " << it[r].j;
    switch (it[r].kind) {
      case vt::K::CMBAL: case vt::K::LIQ_CMBAL: case vt::K::VAP_CMBAL:
        EXPECT_NEAR(f[r], 0.0, 1e-13) << "stage " << it[r].j << " component " << it[r].a;
        ++balances;
        break;
      case vt::K::SUMX: case vt::K::SUMY: case vt::K::SUM_XINTF: case vt::K::SUM_YINTF:
        EXPECT_NEAR(f[r], 0.0, 1e-14) << it[r].j;
        break;
      default: break;
    }
  }
  // Two equilibrium stages of three balances, three film stages of three liquid and three vapour.
  EXPECT_EQ(balances, 2 * 3 + 3 * 6);
}

// A flux, the interface heat flux and a liquid flow of stage 3 moved by hand move the rows they
// enter and no other balance row.
TEST_F(RateBasedResiduals, MovedQuantitiesMoveTheirRows) {
  std::vector<Real> f0, f;
  ASSERT_EQ(evaluate(f0), 0) << message_text();
  const std::vector<vt::Item> it = items();
  const Real dn = 1.0e-5, dq = 40.0, dl = 2.0e-4;
  const auto changes = [&](vt::K k, Int j, Int a = 0) {
    const Int r = rs_row(it, k, j, a);
    return r < 0 ? std::nan("") : f[size_t(r)] - f0[size_t(r)];
  };
  b.c(26, 2, 3) += dn;
  ASSERT_EQ(evaluate(f), 0);
  EXPECT_NEAR(changes(vt::K::LIQ_CMBAL, 3, 2), dn / kRsSf, 1e-13);
  EXPECT_NEAR(changes(vt::K::VAP_CMBAL, 3, 2), -dn / kRsSf, 1e-13);
  for (Int j : {2, 4}) EXPECT_EQ(changes(vt::K::LIQ_CMBAL, j, 2), 0.0);
  b.c(26, 2, 3) -= dn;
  b.s(7, 3) += dq;
  ASSERT_EQ(evaluate(f), 0);
  EXPECT_NEAR(changes(vt::K::LIQ_EBAL, 3), dq / (kRsSf * kRsH), 1e-15);
  EXPECT_NEAR(changes(vt::K::VAP_EBAL, 3), -dq / (kRsSf * kRsH), 1e-15);
  EXPECT_EQ(changes(vt::K::LIQ_CMBAL, 3, 1), 0.0);
  b.s(7, 3) -= dq;
  b.s(5, 3) += dl;
  ASSERT_EQ(evaluate(f), 0);
  for (Int i = 1; i <= kRsNc; ++i) {
    EXPECT_NEAR(changes(vt::K::LIQ_CMBAL, 3, i), -b.c(20, i, 3) * dl / kRsSf, 1e-13) << i;
    EXPECT_NEAR(changes(vt::K::LIQ_CMBAL, 4, i), b.c(20, i, 3) * dl / kRsSf, 1e-13) << i;
  }
  EXPECT_NEAR(changes(vt::K::LIQ_EBAL, 3), -changes(vt::K::LIQ_EBAL, 4), 1e-13);
  EXPECT_NE(changes(vt::K::LIQ_EBAL, 3), 0.0);
}

// An electrolyte liquid film (the first component a cation, the last an anion) closes with its
// charge balance at the interface, and its potential drives the ions alone: the liquid flux
// relation of the anion moves by its migration term, s A G x z phi (s = -1 in the liquid film,
// z = -1), that of the neutral component and every vapour-film row stay where they were.
TEST_F(RateBasedResiduals, AnElectrolyteFilmBalancesChargeAndItsPotentialMovesTheIons) {
  col.elec = true;
  rebuild();
  std::vector<Real> f0, f;
  ASSERT_EQ(evaluate(f0), 0) << message_text();
  const std::vector<vt::Item> it = items();
  EXPECT_EQ(rows_, Int(it.size()));
  const Real phi = 0.4;
  ASSERT_EQ(evaluate(f, 0, phi), 0) << message_text();
  Int balances = 0;
  for (Int j = 2; j <= 4; ++j) {
    const Int r = rs_row(it, vt::K::ENEUTRAL, j);
    ASSERT_GE(r, 0) << "stage " << j;
    ++balances;
    EXPECT_NEAR(f0[size_t(r)], b.c(18, 1, j) - b.c(18, kRsNc, j), 1e-15) << "stage " << j;
    // The anion's flux relation (the first component carries the energy row).
    const Int anion = rs_row(it, vt::K::LIQ_FLUX, j, kRsNc), neutral = rs_row(it, vt::K::LIQ_FLUX, j, 2);
    ASSERT_GE(anion, 0);
    ASSERT_GE(neutral, 0);
    const Real xbar = 0.5 * (b.c(18, kRsNc, j) + b.c(20, kRsNc, j));
    EXPECT_NEAR(f[size_t(anion)] - f0[size_t(anion)], xbar * phi, 1e-12) << "stage " << j;
    EXPECT_EQ(f[size_t(neutral)], f0[size_t(neutral)]) << "stage " << j;
    for (Int i = 1; i <= kRsNc; ++i) {
      const Int v = rs_row(it, vt::K::VAP_FLUX, j, i);
      if (v >= 0) {
        EXPECT_EQ(f[size_t(v)], f0[size_t(v)]) << "stage " << j << " component " << i;
      }
    }
  }
  EXPECT_EQ(balances, 3);
}

// Handed one row fewer than the walk writes, the evaluation fails with the count message and
// leaves the word past NEQN as it was.
TEST_F(RateBasedResiduals, ACountMismatchWritesNothingPastNeqn) {
  std::vector<Real> f;
  ASSERT_EQ(evaluate(f), 0);
  const Int n = rows_;
  dms::clear_messages();
  EXPECT_EQ(evaluate(f, n - 1), 1);
  EXPECT_EQ(f[size_t(n - 1)], kSentinel);
  EXPECT_NE(message_text().find("Vantrel dimensions mismatch"), std::string::npos) << message_text();
}

// The analytic Jacobian of the hand-made column against central differences of the residuals
// taken through the unpacking, over every unknown and every row (so a derivative the pattern has
// no column for shows as well as a wrong value). The fugacity coefficients and enthalpies come
// with the property library's own derivatives; the composition derivatives of the NRTL liquid are
// taken by it as differences, so those entries carry its step's error: the tolerance is set for
// them.
struct RsDense {
  Int n = 0, m = 0;
  std::vector<Real> a;
  RsDense(Int rows, Int cols) : n(rows), m(cols), a(size_t(rows * cols), 0.0) {}
  Real& at(Int r, Int c) { return a[size_t((r - 1) * m + (c - 1))]; }
};

std::vector<vt::Item> rs_unknowns(const vt::Layout& lay) {
  struct Vars : vt::Sink {
    std::vector<vt::Item> v;
    void var(const vt::Item& e) override { v.push_back(e); }
  } w;
  lay.variables(w);
  return w.v;
}

// The entries whose derivatives the property routines form by differences of their own: the
// composition and temperature derivatives of the molar enthalpies, fugacity coefficients and
// transport properties, in the energy balances, the films' heat-flux rows (whose convective term
// carries the fluxes' partial enthalpies, themselves a difference along the fluxes), the phase
// equilibria and the correlation rows.
bool rs_approximated(vt::K row, vt::K col) {
  const bool energy = row == vt::K::ENERGBL || row == vt::K::LIQ_EBAL || row == vt::K::VAP_EBAL ||
                      row == vt::K::LMIX_TEMPBL || row == vt::K::VMIX_TEMPBL ||
                      row == vt::K::LIQ_HFLUX || row == vt::K::VAP_HFLUX || row == vt::K::PHSEQBL ||
                      row == vt::K::E_AREAIF || row == vt::K::E_PREKL || row == vt::K::E_PREHL ||
                      row == vt::K::E_PREKV || row == vt::K::E_PREHV || row == vt::K::LIQ_FLUX || row == vt::K::VAP_FLUX ||
                      row == vt::K::LHOLDUP || row == vt::K::VHOLDUP || row == vt::K::LF_HOLDUP ||
                      row == vt::K::VF_HOLDUP;
  const bool state = col == vt::K::LMFRC || col == vt::K::VMFRC || col == vt::K::XINTF || col == vt::K::YINTF ||
                     col == vt::K::TEMP || col == vt::K::VAP_TEMP || col == vt::K::TINTF || col == vt::K::LAVG_MFRAC ||
                     col == vt::K::VAVG_MFRAC || col == vt::K::LAVG_TEMP || col == vt::K::VAVG_TEMP ||
                     col == vt::K::LMIX_MFRAC || col == vt::K::VMIX_MFRAC || col == vt::K::LMIX_TEMP ||
                     col == vt::K::VMIX_TEMP || col == vt::K::PRES || col == vt::K::PRES_AVG ||
                     col == vt::K::LF_MFRAC || col == vt::K::VF_MFRAC || col == vt::K::LF_TEMP ||
                     col == vt::K::VF_TEMP;
  const bool carried = (row == vt::K::LIQ_HFLUX || row == vt::K::VAP_HFLUX) &&
                       (col == vt::K::FLUX || col == vt::K::FLUXLB || col == vt::K::FLUXVB || col == vt::K::LF_FLUX ||
                        col == vt::K::VF_FLUX);
  // The sizing library takes its hydraulics' partials by central differences (its flooding flux
  // comes from a bisection) and chains them with the transport properties' own derivatives.
  const bool hydraulic = row == vt::K::DPSTG || row == vt::K::FAP;
  // The temperature slope of ln K is a forward difference of the chemistry's law.
  // A film's equilibrium rows take ln K at their region's interface-side temperature.
  const bool lnk = (row == vt::K::RXNEQ && (col == vt::K::TEMP || col == vt::K::VAP_TEMP || col == vt::K::LAVG_TEMP)) ||
                   ((row == vt::K::LF_RXNEQ || row == vt::K::VF_RXNEQ) &&
                    (col == vt::K::TINTF || col == vt::K::LF_TEMP || col == vt::K::VF_TEMP));
  return (energy && state) || carried || hydraulic || lnk;
}

// A film's diffusivities are evaluated at its film-average state, between the interface and the
// bulk; the film's derivatives move them with the bulk-side state alone, as the flux relations'
// property updates do. So a film row's split between an interface unknown and its bulk twin is
// the algorithm's, and only their sum is the residual's: the bulk twin of an interface unknown
// (the averaged state's, where the flow model averages the phase).
vt::Item rs_bulk_twin(const vt::Item& e, vt::K row, bool averaged) {
  const bool film = row == vt::K::LIQ_FLUX || row == vt::K::VAP_FLUX || row == vt::K::LIQ_HFLUX ||
                    row == vt::K::VAP_HFLUX;
  if (!film) return {vt::K::CMBAL};
  const bool liquid = row == vt::K::LIQ_FLUX || row == vt::K::LIQ_HFLUX;
  switch (e.kind) {
    case vt::K::XINTF:
      return liquid ? vt::Item{averaged ? vt::K::LAVG_MFRAC : vt::K::LMFRC, e.j, e.a} : vt::Item{vt::K::CMBAL};
    case vt::K::YINTF:
      return liquid ? vt::Item{vt::K::CMBAL} : vt::Item{averaged ? vt::K::VAVG_MFRAC : vt::K::VMFRC, e.j, e.a};
    case vt::K::TINTF:
      if (averaged) return {liquid ? vt::K::LAVG_TEMP : vt::K::VAVG_TEMP, e.j};
      return {liquid ? vt::K::TEMP : vt::K::VAP_TEMP, e.j};
    default: return {vt::K::CMBAL};
  }
}

class RateBasedJacobian : public RateBasedResiduals {
 protected:
  // Packs the column, evaluates the analytic values and the central differences; returns the
  // analytic status.
  Int compare(RsDense& analytic, RsDense& numeric, std::vector<vt::Item>& rows) {
    lay_ = std::make_unique<vt::Layout>(col.sh, col.ls);
    const vt::Counts c = vt::count(*lay_);
    vt::ColumnValues st(*lay_, b.areas());
    vt::Scales sc = vt::Scales::read();
    const Int n = c.nvar;
    std::vector<Real> x(static_cast<size_t>(n)), up = x, lo = x, stp = x;
    Int status = 0;
    EXPECT_EQ(vt::VTF_RD3VTX(*lay_, sc, st, n, RVec(x.data(), n), RVec(up.data(), n), RVec(lo.data(), n),
                             RVec(stp.data(), n), status),
              0);
    EXPECT_EQ(status, 0) << message_text();
    const auto unpack = [&](std::vector<Real>& xx) {
      Int s = 0;
      EXPECT_EQ(vt::VTF_RD3XTV(*lay_, sc, st, n, RVec(xx.data(), n), s), 0);
      EXPECT_EQ(s, 0);
      vt::exchanger_duties(*lay_, b.areas());  // as the dispatcher's unpacking does
    };
    const auto residual = [&](std::vector<Real>& xx, std::vector<Real>& f) {
      unpack(xx);
      f.assign(size_t(c.neqn), 0.0);
      EXPECT_EQ(vt::VTF_RD3RES(*lay_, b.areas(), c.neqn, RVec(xx.data(), n), RVec(f.data(), c.neqn)), 0)
          << message_text();
    };
    unpack(x);
    std::vector<Real> aj(size_t(c.nnz), 0.0);
    std::vector<Int> irow(size_t(c.nnz)), jcol(size_t(c.nnz));
    const Int js = vt::VTF_RD3JAC(*lay_, b.areas(), c.neqn, c.nnz, RVec(x.data(), n), RVec(aj.data(), c.nnz));
    Int ps = 0;
    vt::VTF_RD3SPR(*lay_, c.nnz, IVec(irow.data(), c.nnz), IVec(jcol.data(), c.nnz), c.neqn, ps);
    EXPECT_EQ(ps, 0);
    analytic = RsDense(c.neqn, n), numeric = RsDense(c.neqn, n);
    for (Int k = 0; k < c.nnz; ++k) analytic.at(irow[size_t(k)], jcol[size_t(k)]) += aj[size_t(k)];
    // The unknowns that share no row of the pattern are stepped together: a row the pattern gives
    // one of them moves with that one alone, and a row it gives none of them must not move (its
    // difference stands for every unknown of the group, whose analytic entries there are zero).
    std::vector<std::vector<Int>> reached(static_cast<size_t>(n));
    for (Int k = 0; k < c.nnz; ++k) reached[size_t(jcol[size_t(k)] - 1)].push_back(irow[size_t(k)]);
    std::vector<Int> unknowns(static_cast<size_t>(n));
    for (Int k = 1; k <= n; ++k) unknowns[size_t(k - 1)] = k;
    const std::vector<std::vector<Int>> groups =
        columns_sharing_no_row(unknowns, c.neqn, [&](Int k) { return reached[size_t(k - 1)]; });
    const std::vector<Real> x0 = x;
    const auto step = [&](Int k) { return 1e-6 * std::max(1.0, std::fabs(x0[size_t(k - 1)])); };
    std::vector<Real> fp, fm;
    std::vector<Int> owner(size_t(c.neqn + 1));
    for (const std::vector<Int>& group : groups) {
      for (Int k : group) x[size_t(k - 1)] = x0[size_t(k - 1)] + step(k);
      residual(x, fp);
      for (Int k : group) x[size_t(k - 1)] = x0[size_t(k - 1)] - step(k);
      residual(x, fm);
      x = x0;
      std::fill(owner.begin(), owner.end(), 0);
      for (Int k : group)
        for (Int r : reached[size_t(k - 1)]) owner[size_t(r)] = k;
      for (Int r = 1; r <= c.neqn; ++r) {
        const Real df = fp[size_t(r - 1)] - fm[size_t(r - 1)];
        if (owner[size_t(r)] > 0) {
          numeric.at(r, owner[size_t(r)]) = df / (2 * step(owner[size_t(r)]));
          continue;
        }
        for (Int k : group) numeric.at(r, k) = df / (2 * step(k));
      }
    }
    unpack(x);
    rows = items();
    return js;
  }
  // The distillate in its three bases, the boil-up ratio, the distillate-to-feed ratio and the
  // condenser temperature as unknowns the flowsheet holds (code 2), none of them given: each
  // starts from the value that closes its row at the column's flows.
  void column_specs(bool on) {
    for (int w : {1, 5, 18, 28}) col.rea9[w] = on ? 2 : 0;
    col.rea9[25] = 0, col.rea9[26] = 1, col.rea9[27] = 2;
    col.r3x6[6] = on ? 3 : 0, col.r3x6[10] = col.r3x6[14] = on ? 1 : 0;
    if (!on) return;
    for (Int w = 51; w <= 85; ++w) b.realv[size_t(w - 1)] = DMS_RGLOB.r(dmsw::RMISS);
    b.realv[168 - 1] = DMS_RGLOB.r(dmsw::RMISS);
    KDXR_RDWORK.i(rdwork::ZFEED) = 103;  // the feed's mole fractions
    KDXR_RDRMOL.r(10) = 345.0;
    DU_RDREA4.r(17) = 2.0;  // the boil-up ratio's scale
  }
  // The reboiler's liquid residence time (60 s) an unknown the flowsheet holds, as the
  // equation-oriented form makes it: the reboiler's hold-up row reads it.
  void held_residence_time() {
    TPSR_RD3X1.i(rd3x1::NENTRY) = kRsN;  // the stage arrays the hold-up routines write
    col.sh.nhold = 1;
    col.ls.hold = {HoldupUnknown{.vapour = false, .holdup = false, .s1 = kRsN, .s2 = kRsN}};
    col.ls.holdl.assign(size_t(kRsN), 0), col.ls.holdv.assign(size_t(kRsN), 0);
    col.ls.holdl[size_t(kRsN - 1)] = 1;
    col.ls.holdname = {"B1.BLK._LIQ_RESTIME_5_5"}, col.ls.holdtype = {24};
  }
  // Stages 2 to 4 become one rated packed section: 25-mm metal Pall rings (Billet and Schultes'
  // data), 1 m across, 1.5 m of packing, with their correlations behind the transfer rows.
  void packed_section(Int flow = 1) {
    const Int imiss = DMS_GLOBAL.i(dmsw::IMISS), base = 10000;
    const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
    b.intv.resize(12000, imiss), b.realv.resize(12000, 0.0);
    for (Int k = 41; k <= 12000; ++k) b.intv[size_t(k - 1)] = imiss;
    Int next = base;
    const auto I = [&](Int w) -> Int& { return b.intv[size_t(w - 1)]; };
    for (int w : {494, 614}) I(w) = next, next += 4;
    for (int w = 2267; w <= 2447; ++w) I(w) = next, next += 4;
    for (Int k = base; k < next; ++k) b.realv[size_t(k - 1)] = rmiss;
    const auto il = [&](int w, Int e) -> Int& { return b.intv[size_t(I(w) + e - 2)]; };
    const auto rl = [&](int w, Int e) -> Real& { return b.realv[size_t(I(w) + e - 2)]; };
    I(525) = 1, I(659) = 1, I(941) = 0;
    il(494, 1) = 1;
    il(2267, 1) = 2, il(2268, 1) = 4, il(2359, 1) = 15, il(2362, 1) = 114;
    rl(2276, 1) = 1.0, rl(2366, 1) = 1.5;
    Int len = 120, h = 0, off = 0;
    DMS_ALLOCM(&len, &h, &off);
    for (Int k = 0; k < len; ++k) plex(off + k).i = 0;
    VT_COLSEC.i(colsec::HANDLE) = h;
    for (int w = 4; w <= 51; ++w) VT_COLSEC.i(w) = off + (w - 4);
    VT_COLSEC.i(colsec::NSEC) = 1, VT_COLSEC.i(colsec::NGRP) = 1;
    const auto ci = [](int w) -> Int& { return plex(VT_COLSEC.i(w)).i; };
    const auto cr = [](int w) -> Real& { return plex(VT_COLSEC.i(w)).r; };
    ci(colsec::MODE) = colsec::RATE_BASED, ci(colsec::TYPE) = colsec::PACKED, ci(colsec::KNUM) = 1;
    ci(colsec::LFILM) = col.lfc, ci(colsec::VFILM) = col.vfc, ci(colsec::FLOW) = flow;
    ci(colsec::FIRST) = 2, ci(colsec::LAST) = 4;
    for (int w : {colsec::AREAF, colsec::LHLDF, colsec::VHLDF, colsec::HTFAC, colsec::KLFAC, colsec::KVFAC}) cr(w) = 1.0;
    vt::Section sec;
    sec.type = colsec::PACKED, sec.flow = flow, sec.first = 2, sec.last = 4;
    col.ls.sec = {sec};
    for (Int j = 2; j <= 4; ++j) col.ls.seg[size_t(j - 1)].sec2 = 1;
  }
  // The packing's mass-transfer coefficients and interfacial area from the user routines of the
  // example library (Onda's correlations with their constants as parameters), in the block's
  // dynamic-link table as the host lays it out for USER-ROUTINES.
  void user_correlations() {
    void* lib = dlopen(kdx::test::user_routines_library(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto* mtc = reinterpret_cast<KdxUserRoutine>(dlsym(lib, "example_mtc"));
    auto* area = reinterpret_cast<KdxUserRoutine>(dlsym(lib, "example_area"));
    ASSERT_NE(mtc, nullptr);
    ASSERT_NE(area, nullptr);
    const auto I = [&](Int w) -> Int& { return b.intv[size_t(w - 1)]; };
    I(I(2406)) = 100, I(I(2407)) = 100;
    for (Int w = 1824; w < 1856; ++w) I(w) = 0;
    const Int at = 11000;
    I(at) = 15;
    const Real onda[4] = {0.0051, 5.23, 2.0, 1.45};
    for (Int k = 0; k < 4; ++k) b.realv[size_t(at + k - 1)] = onda[k];
    I(1824) = 1, I(1829) = at, I(1825) = 3, I(1831) = at;
    I(1841) = 1, I(1847) = at + 3;
    VTUARG(b.intv.data());
    Int len = 21, handle = 0, table = 0;
    DMS_ALLOCI(&len, &handle, &table);
    for (Int k = 0; k < len; ++k) plex(table + k).i = 0;
    FLSH_DYNLNK.i(1) = table;
    plex(table + 10).i = dms::register_user_routine(mtc);
    plex(table + 12).i = dms::register_user_routine(area);
  }
  // A liquid isomerisation 1 -> 2, first order in component 1's mole fraction with an Arrhenius
  // constant, on film stage 3 (hold-up from the section's correlation) and in the reboiler (its
  // hold-up the liquid flow times a residence time of 60 s); the extents start at 1e-4 kmol/s.
  // With `vapour` the same reaction runs in the vapour (its mole fraction basis, its hold-ups).
  void kinetic_reaction(bool vapour = false) {
    for (vt::Seg& s : col.ls.seg) s.rxset = 0;
    col.ls.seg[2].rxset = col.ls.seg[size_t(kRsN - 1)].rxset = 1;
    col.ls.rx = {{.eq0 = 1, .neq = 0, .kn0 = 1, .nkv = vapour ? 1 : 0, .nkl = vapour ? 0 : 1}};
    col.ls.rxtype = {vapour ? 12 : 2}, col.ls.rxnum = {1};
    col.ls.stoich = {-1.0, 1.0, 0.0};
    b.iwork.resize(400, 0), b.rwork.resize(1200, 0.0);
    const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
    KDXR_RDREAC.i(rdreac::RX_TYPE) = 301, b.iwork[300] = vapour ? 12 : 2;
    KDXR_RDREAC.i(rdreac::STOICH) = 701, b.rwork[700] = -1.0, b.rwork[701] = 1.0, b.rwork[702] = 0.0;
    KDXR_RDREAC.i(rdreac::RATE_K0) = 711, b.rwork[710] = 5.0e3;    // k0, 1/s
    KDXR_RDREAC.i(rdreac::RATE_NEXP) = 712, b.rwork[711] = 0.0;    // temperature exponent
    KDXR_RDREAC.i(rdreac::RATE_EACT) = 713, b.rwork[712] = 3.0e7;  // activation energy, J/kmol
    KDXR_RDREAC.i(rdreac::RATE_EXP) = 721, b.rwork[720] = 1.0;     // order in component 1
    KDXR_RDWRK2.i(rdwrk2::TRX) = 731, b.rwork[730] = rmiss;
    KDXR_RDREAC.i(rdreac::HBASV) = 311, KDXR_RDREAC.i(rdreac::HBASL) = 321;
    for (Int j = 1; j <= kRsN; ++j) b.iwork[size_t(310 + j - 1)] = b.iwork[size_t(320 + j - 1)] = 1;
    KDXR_RDREAC.i(rdreac::HUPV) = 741, KDXR_RDREAC.i(rdreac::TAUV) = 751, KDXR_RDREAC.i(rdreac::HUPL) = 761,
    KDXR_RDREAC.i(rdreac::TAUL) = 771;
    for (Int j = 1; j <= kRsN; ++j)
      b.rwork[size_t(750 + j - 1)] = b.rwork[size_t(770 + j - 1)] = rmiss,
                             b.rwork[size_t(760 + j - 1)] = b.rwork[size_t(740 + j - 1)] = 2.0;
    b.rwork[size_t((vapour ? 750 : 770) + kRsN - 1)] = 60.0;
    col.ls.lholdval.assign(size_t(kRsN), rmiss), col.ls.vholdval = col.ls.lholdval;
    (vapour ? col.ls.vholdval : col.ls.lholdval)[size_t(kRsN - 1)] = 60.0;
    Int len = 8, h = 0, off = 0;
    DMS_ALLOCM(&len, &h, &off);
    VT_VTIDX1.i(vtidx1::RXN_ENTRIES) = off;
    plex(off).r = plex(off + 1).r = 1.0e-4;
  }
  // The liquid isomerisation 1 <-> 2 at equilibrium instead, x2 / x1 = K with ln K = -1 + 700/T, on
  // film stage 3 and in the reboiler; the extents start at 1e-4 kmol/s.
  // With `product` each equation takes the product form, K x1 = x2, in place of the logarithms.
  void equilibrium_reaction(bool product = false) {
    for (vt::Seg& s : col.ls.seg) s.rxset = 0;
    col.ls.seg[2].rxset = col.ls.seg[size_t(kRsN - 1)].rxset = 1;
    col.ls.rx = {{.eq0 = 1, .neq = 1, .kn0 = 2, .nkv = 0, .nkl = 0}};
    col.ls.rxtype = {2}, col.ls.rxnum = {1};
    col.ls.stoich = {-1.0, 1.0, 0.0};
    b.iwork.resize(400, 0), b.rwork.resize(1200, 0.0);
    KDXR_RDREAC.i(rdreac::SET_COUNTS) = 331, b.iwork[330] = 1;  // one equilibrium reaction in set 1
    KDXR_RDREAC.i(rdreac::SET_FIRST) = 341, b.iwork[340] = 1;   // from reaction 1
    KDXR_RDREAC.i(rdreac::STAGE_SET) = 351;
    b.iwork[352] = b.iwork[size_t(350 + kRsN - 1)] = 1;
    KDXR_RDREAC.i(rdreac::RX_TYPE) = 361, b.iwork[360] = 2;
    KDXR_RDREAC.i(rdreac::STOICH) = 801, b.rwork[800] = -1.0, b.rwork[801] = 1.0, b.rwork[802] = 0.0;
    KDXR_RDREAC.i(rdreac::KEQ_COEF) = 811, b.rwork[810] = -1.0, b.rwork[811] = 700.0, b.rwork[812] = b.rwork[813] = 0.0;
    KDXR_RDREAC.i(rdreac::POWER_EXP) = 0, KDXR_RDWORK.i(rdwork::RX_STATUS) = 0;
    if (product) KDXR_RDWORK.i(rdwork::RX_STATUS) = 371, b.iwork[370] = b.iwork[371] = 2;
    DU_RDREA4.r(2) = 1.0;
    Int len = 8, h = 0, off = 0;
    DMS_ALLOCM(&len, &h, &off);
    VT_VTIDX1.i(vtidx1::RXN_ENTRIES) = off;
    plex(off).r = plex(off + 1).r = 1.0e-4;
  }
  // The hold-up unknowns start near the values their rows ask for.
  void kinetic_state(bool vapour) {
    const int w = vapour ? 32 : 31;
    b.s(w, 3) = 0.05, b.s(w, kRsN) = b.s(vapour ? 6 : 5, kRsN) * 60.0;
  }
  // The packed section is also rated for its pressure drop (P-UPDATE): its stages carry the
  // sizing library's pressure-drop and flooding-approach rows, at 0.5 m of packing a stage in the
  // group's 1 m shell; the rings' data as the rating sentence gives them (Billet and Schultes:
  // 223.5 m2/m3, void fraction 0.954).
  void rated_section() {
    const auto I = [&](Int w) -> Int& { return b.intv[size_t(w - 1)]; };
    Int next = 11000;
    for (int w : {497, 498, 500, 502, 503, 504, 538}) {
      I(w) = next;
      b.intv[size_t(next - 1)] = DMS_GLOBAL.i(dmsw::IMISS), b.realv[size_t(next - 1)] = DMS_RGLOB.r(dmsw::RMISS);
      next += 4;
    }
    b.realv[size_t(I(502) - 1)] = 223.5, b.realv[size_t(I(503) - 1)] = 0.954;
    KDXR_RDREA3.i(8) = Int(b.intv.size()), KDXR_RDREA3.i(9) = Int(b.realv.size());
    const auto ci = [](int w) -> Int& { return plex(VT_COLSEC.i(w)).i; };
    const auto cr = [](int w) -> Real& { return plex(VT_COLSEC.i(w)).r; };
    ci(colsec::MODE) = colsec::BOTH, ci(colsec::GROUP) = 1;
    cr(colsec::HETP) = 0.5, cr(colsec::GDIAM) = 1.0, cr(colsec::GBFLOOD) = 0.8;
    col.ls.sec[0].group = 1;
    col.ls.grp = {vt::Group{}};
    for (Int j = 2; j <= 4; ++j) col.ls.seg[size_t(j - 1)].sec1 = 1;
  }
  // Film stage 3's liquid film reacts (its film code and regions the column's): the film's
  // hold-up and its extents (one a region); every film stage's interior points lie between its
  // interface and its bulk, off the straight line, and its bulk-side fluxes near the interface's.
  void reacting_film() {
    const Int regions = std::max<Int>(col.lfp, 1), inner = col.lfc >= 3 ? regions - 1 : 0, films = 3;
    Int len = 4 * (regions + films * inner * (1 + 2 * kRsNc)) + 8, h = 0, off = 0;
    DMS_ALLOCM(&len, &h, &off);
    VT_VTIDX1.i(vtidx1::FILM_RXN) = off, VT_VTIDX1.i(vtidx1::FILM_TEMP) = off + regions;
    VT_VTIDX1.i(vtidx1::FILM_X) = VT_VTIDX1.i(vtidx1::FILM_TEMP) + films * inner,
    VT_VTIDX1.i(vtidx1::FILM_FLUX) = VT_VTIDX1.i(vtidx1::FILM_X) + films * inner * kRsNc;
    for (Int p = 1; p <= regions; ++p) plex(off + p - 1).r = 2.0e-5 * Real(p);
    for (Int j = 2; j <= 4; ++j) {
      for (Int i = 1; i <= kRsNc; ++i) b.c(27, i, j) = b.c(26, i, j) * 0.9, b.c(18, i, j) += i == 1 ? 0.004 : -0.002;
      b.s(1, j) -= 0.3;
      for (Int q = 1; q <= inner; ++q) {
        const Real f = Real(q) / Real(regions);
        const Int pt = (j - 2) * inner + q;
        plex(VT_VTIDX1.i(vtidx1::FILM_TEMP) + pt - 1).r = b.s(3, j) + f * (b.s(1, j) - b.s(3, j)) + 0.05;
        for (Int i = 1; i <= kRsNc; ++i) {
          const Int at = (pt - 1) * kRsNc + i - 1;
          plex(VT_VTIDX1.i(vtidx1::FILM_X) + at).r =
              b.c(18, i, j) + f * (b.c(20, i, j) - b.c(18, i, j)) + (i == 1 ? 0.002 : -0.001);
          plex(VT_VTIDX1.i(vtidx1::FILM_FLUX) + at).r = b.c(26, i, j) * (1.0 - 0.1 * f);
        }
      }
    }
    b.s(33, 3) = 2.0e-3;
  }
  // The film stages' electric potentials, REGIONS a film, each its own.
  void potentials(Int regions) {
    Int len = 3 * regions, h = 0, off = 0;
    DMS_ALLOCM(&len, &h, &off);
    VT_VTIDX1.i(vtidx1::FILM_POTENTIAL) = off;
    for (Int e = 0; e < len; ++e) plex(off + e).r = 0.3 + 0.05 * Real(e);
  }
  // Cooling water (the mixture's water, liquid) at 15 C on film stage 3, its heat capacity
  // brought to the stage temperature, and on the reboiler with its capacity given as kRsCoolCp;
  // UA large enough that the duty's slope weighs in its stage's energy row.
  void utility_exchangers(Real ua) {
    if (b.iwork.size() < 500) b.iwork.resize(500, 0);
    if (b.rwork.size() < 1300) b.rwork.resize(1300, 0.0);
    KDXR_RDCOOL.i(1) = 461;  // a stage's exchanger, negative when its capacity is given
    for (Int j = 1; j <= kRsN; ++j) b.iwork[size_t(460 + j - 1)] = 0;
    b.iwork[462] = 1, b.iwork[size_t(460 + kRsN - 1)] = -2;
    KDXR_RDCOOL.i(2) = 471;  // the utilities' property option records, six words each
    for (Int k = 0; k < 12; ++k) b.iwork[size_t(470 + k)] = 0;
    KDXR_RDCOOL.i(3) = 1201, b.rwork[1200] = b.rwork[1201] = kRsCoolFlow;
    KDXR_RDCOOL.i(4) = 0;
    KDXR_RDINDX.i(21) = 381, b.intv[380] = b.intv[381] = 2;  // water
    KDXR_RDINDX.i(24) = 383, b.intv[382] = b.intv[383] = 0;  // liquid
    KDXR_RDINDX.i(22) = 9201, b.realv[9200] = b.realv[9201] = 1.0e5;
    KDXR_RDINDX.i(23) = 9211, b.realv[9210] = b.realv[9211] = kRsCoolIn;
    KDXR_RDINDX.i(25) = 9221, b.realv[9220] = b.realv[9221] = ua;
    KDXR_RDINDX.i(26) = 9231, b.realv[9230] = b.realv[9231] = kRsCoolCp;
  }
  static constexpr Real kRsCoolIn = 288.15, kRsCoolCp = 7.53e4, kRsCoolFlow = 5.0;
  // The averaged and mixed-inlet states of a plug-flow section start at the stages' own.
  void flow_states() {
    for (Int j = 1; j <= kRsN; ++j) {
      for (Int i = 1; i <= kRsNc; ++i) {
        b.c(22, i, j) = b.c(24, i, j) = b.c(20, i, j);
        b.c(23, i, j) = b.c(25, i, j) = b.c(21, i, j);
      }
      b.s(53, j) = b.s(51, j) = b.s(5, j), b.s(54, j) = b.s(52, j) = b.s(6, j);
      b.s(55, j) = b.s(29, j) = b.s(1, j) - 0.5, b.s(56, j) = b.s(30, j) = b.s(2, j) + 0.5;
      b.s(57, j) = 1.0e5 - 50.0;
    }
  }
};

TEST_F(RateBasedJacobian, AgreesWithCentralDifferencesOfTheResiduals) {
  struct Case {
    const char* what;
    Int lfc, vfc;
    bool packed;
    Int flow;
    bool sump = false;
    bool kinetic = false;
    bool rated = false;
    bool equilibrium = false;
    bool vapour = false;   // the kinetic reaction runs in the vapour
    bool product = false;  // the equilibrium equations take the product form
    bool ratio = false;    // the distillate vapour ratio is an unknown
    Int lfp = 1;           // regions of a divided liquid film
    bool elec = false;     // the first component a cation, the last an anion
    bool user = false;     // the packing's transfer coefficients and area from user routines
    bool ffac = false;     // the feed's flow factor is an unknown (its flow manipulated)
    bool henry = false;    // ethanol and methanol dissolve in the water by Henry's law
    bool coolant = false;  // utility exchangers on a film stage and the reboiler
    bool specs = false;    // column specifications and the condenser temperature as unknowns
    bool held_time = false;  // with `kinetic`: the reboiler's residence time an unknown the flowsheet holds
  };
  const Case cases[] = {
      {"films with resistance", 1, 1, false, 1},
      {"films with their own bulk fluxes", 2, 2, false, 1},
      {"no film resistance", 0, 0, false, 1},
      {"a packed section's correlations", 1, 1, true, 1},
      {"plug flow of both phases with an averaged pressure", 1, 1, true, 2},
      {"a divided sump whose halves pass liquid either way", 1, 1, false, 1, true},
      {"a liquid kinetic reaction in the packing and the reboiler", 1, 1, true, 1, false, true},
      {"a packed section rated for its pressure drop", 1, 1, true, 1, false, false, true},
      {"a liquid equilibrium reaction on a film stage and the reboiler", 1, 1, false, 1, false, false, false, true},
      {"a vapour kinetic reaction in the packing and the reboiler", 1, 1, true, 1, false, true, false, false, true},
      {"equilibrium reactions in product form", 1, 1, false, 1, false, false, false, true, false, true},
      {"a partial condenser whose distillate vapour ratio is an unknown", 1, 1, false, 1, false, false, false, false,
       false, false, true},
      {"a liquid kinetic reaction in the packing's reacting liquid film", 2, 1, true, 1, false, true},
      {"a liquid kinetic reaction in a liquid film divided into three regions", 3, 1, true, 1, false, true, false,
       false, false, false, false, 3},
      {"a liquid equilibrium reaction in a divided liquid film", 3, 1, false, 1, false, false, false, true, false,
       false, false, 2},
      {"an electrolyte liquid film", 1, 1, false, 1, false, false, false, false, false, false, false, 1, true},
      {"an electrolyte liquid film divided into two regions with an equilibrium reaction", 3, 1, false, 1, false, false,
       false, true, false, false, false, 2, true},
      {"a packed section's correlations from user routines", 1, 1, true, 1, false, false, false, false, false, false,
       false, 1, false, true},
      {"a liquid feed whose flow factor is an unknown", 1, 1, false, 1, false, false, false, false, false, false, false,
       1, false, false, true},
      {.what = "Henry solutes through a packed section's films",
       .lfc = 1,
       .vfc = 1,
       .packed = true,
       .flow = 1,
       .henry = true},
      {.what = "cooling water on a film stage and the reboiler",
       .lfc = 1,
       .vfc = 1,
       .packed = false,
       .flow = 1,
       .coolant = true},
      {.what = "column specifications and the condenser temperature as unknowns",
       .lfc = 1,
       .vfc = 1,
       .packed = false,
       .flow = 1,
       .specs = true},
      {.what = "the reboiler's residence time an unknown of its own",
       .lfc = 1,
       .vfc = 1,
       .packed = true,
       .flow = 1,
       .kinetic = true,
       .held_time = true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Henry constants of the two alcohols in water (ln H = A + B/T, N/m2 kg/mol: about Sander's
    // 25 C solubilities, with heats of solution of 53 and 43 kJ/mol): their K-values and liquid
    // enthalpies then follow Henry's standard state in every row.
    props::Mixture hm = m;
    if (k.henry) {
      props::Chemistry hc;
      hc.name = "RSHENRY";
      hc.henry = {{"ETHANOL", {27.73, -6400.0, 0.0, 0.0}}, {"METHANOL", {23.56, -5200.0, 0.0, 0.0}}};
      std::string err;
      ASSERT_EQ(props::attach_chemistry(hm, hc, err), props::kOk) << err;
    }
    ASSERT_EQ(props::publish(hm), props::kOk);
    col.lfc = k.lfc, col.vfc = k.vfc, col.sump = k.sump, col.lfp = k.lfp, col.elec = k.elec, col.ffac = k.ffac;
    // Both distillates leave the condenser, their ratio an unknown (a condenser temperature given
    // in its place); the row reads the ratio where the set-up keeps the given one.
    col.cc = k.ratio ? 2 : 0, col.rea9[7] = k.ratio ? -1 : 0, col.r3x6[1] = k.ratio ? 1 : 0;
    KDXR_RDRMOL.r(1) = 0.3;
    column_specs(k.specs);
    rebuild();
    if (k.packed) packed_section(k.flow);
    if (k.user) user_correlations();
    if (k.kinetic) kinetic_reaction(k.vapour);
    if (k.held_time) held_residence_time();
    if (k.rated) rated_section();
    if (k.equilibrium) equilibrium_reaction(k.product);
    KDXR_RDCOOL.i(1) = 0;
    if (k.coolant) utility_exchangers(5.0e6);
    state();
    if (k.flow != 1) flow_states();
    if (k.kinetic) kinetic_state(k.vapour);
    if (k.lfc >= 2) reacting_film();
    if (k.elec) potentials(k.lfc >= 3 ? k.lfp : 1);
    RsDense a(1, 1), d(1, 1);
    std::vector<vt::Item> rows;
    ASSERT_EQ(compare(a, d, rows), 0) << message_text();
    Int checked = 0, correlated = 0;
    const vt::Namer names(*lay_);
    const std::vector<vt::Item> vars = rs_unknowns(*lay_);
    // Each unknown's column, the first of equal unknowns: looked up for every entry of the matrix.
    std::map<vt::Item, Int, bool (*)(const vt::Item&, const vt::Item&)> index(vt::rd3res::item_less);
    for (size_t c = 0; c < vars.size(); ++c) index.emplace(vars[c], Int(c + 1));
    const auto column_of = [&](const vt::Item& e) {
      const auto it = index.find(e);
      return it == index.end() ? Int(0) : it->second;
    };
    for (Int r = 1; r <= a.n; ++r) {
      Real big = 0;
      for (Int c = 1; c <= a.m; ++c) big = std::max(big, std::fabs(d.at(r, c)));
      std::vector<Int> twin(size_t(a.m + 1), 0);
      for (Int c = 1; c <= a.m; ++c) {
        const vt::Item& e = vars[size_t(c - 1)];
        const bool averaged = column_of({vt::K::LAVG_TEMP, e.j}) > 0 || column_of({vt::K::VAVG_TEMP, e.j}) > 0;
        const Int t = column_of(rs_bulk_twin(e, rows[size_t(r - 1)].kind, averaged));
        if (t > 0) twin[size_t(c)] = t, twin[size_t(t)] = -1;
      }
      for (Int c = 1; c <= a.m; ++c) {
        if (twin[size_t(c)] < 0) continue;  // checked with its interface unknown
        const Int t = twin[size_t(c)];
        const Real want = d.at(r, c) + (t > 0 ? d.at(r, t) : 0.0), got = a.at(r, c) + (t > 0 ? a.at(r, t) : 0.0);
        const bool approx = rs_approximated(rows[size_t(r - 1)].kind, vars[size_t(c - 1)].kind);
        const vt::K rk = rows[size_t(r - 1)].kind;
        const bool corr = rk == vt::K::E_AREAIF || rk == vt::K::E_PREKL || rk == vt::K::E_PREHL ||
                          rk == vt::K::E_PREKV || rk == vt::K::E_PREHV;
        // A user routine's derivatives are the first-order model's difference quotients, one-sided
        // in each variable: its rows carry their step's error.
        const Real tol = approx ? 2e-4 : k.user && corr ? 2e-6 : 1e-8;
        EXPECT_NEAR(got, want, tol * std::max(big, 1.0))
            << names.eqn(rows[size_t(r - 1)]) << " on " << names.var(vars[size_t(c - 1)]) << (t > 0 ? " and its twin" : "");
        checked += want != 0 ? 1 : 0;
        correlated += corr && want != 0 ? 1 : 0;
      }
    }
    EXPECT_GT(checked, 100);
    // Without a section each correlation row holds only its own unknown; the packing's rows
    // depend on the stage's state as well.
    if (k.flow != 1) {
      Int averaged = 0;
      for (const vt::Item& e : rows)
        averaged += e.kind == vt::K::LAVG_MFRACBL || e.kind == vt::K::VAVG_TEMPBL || e.kind == vt::K::LMIX_TEMPBL ||
                            e.kind == vt::K::E_PRES_AVG
                        ? 1
                        : 0;
      EXPECT_GT(averaged, 3 * 3);
    }
    if (k.ratio) {
      const Int r = rs_row(rows, vt::K::RDVSPEC, 1), c = column_of({vt::K::RATIO_DVAP, 1});
      ASSERT_GE(r, 0);
      ASSERT_GT(c, 0);
      EXPECT_LT(d.at(r + 1, c), 0.0);  // more vapour asked of the same distillate
    }
    if (k.held_time) {
      // The reboiler's hold-up row moves with its residence time by the liquid it holds per second.
      const Int r = rs_row(rows, vt::K::LHOLDUP, kRsN), c = column_of({vt::K::HOLDUP, 0, 1});
      ASSERT_GE(r, 0);
      ASSERT_GT(c, 0);
      EXPECT_LT(d.at(r + 1, c), 0.0);
    }
    if (k.specs) {
      // Every specification row moves with its own unknown: -1 for a flow held at its value, the
      // bottoms' share for the boil-up ratio, the feed's for the ratio to it, -1 for the
      // temperature (all scaled).
      Int own = 0;
      for (Int r = 1; r <= a.n; ++r) {
        const vt::K rk = rows[size_t(r - 1)].kind;
        if (rk != vt::K::SPECEQ && rk != vt::K::PCONDEQ) continue;
        const vt::Item& e = rows[size_t(r - 1)];
        const Int c = rk == vt::K::PCONDEQ ? column_of({vt::K::PCOND_TEMP}) : column_of({vt::K::SPEC, 0, e.a, e.b});
        ASSERT_GT(c, 0) << names.eqn(e);
        EXPECT_NE(d.at(r, c), 0.0) << names.eqn(e);
        own += 1;
      }
      EXPECT_EQ(own, 3 + 1 + 1 + 1);
    }
    if (k.rated) {
      Int hydraulic = 0;
      for (const vt::Item& e : rows) hydraulic += e.kind == vt::K::DPSTG || e.kind == vt::K::FAP ? 1 : 0;
      EXPECT_EQ(hydraulic, 2 * 3);
    }
    if (k.sump) {
      Int balances = 0;
      for (const vt::Item& e : rows) balances += e.kind == vt::K::RVF_BAL ? 1 : 0;
      EXPECT_EQ(balances, 2);
    }
    if (k.kinetic) {
      // Two extent rows and two hold-up rows, each moving with the state it reads.
      Int kinetic = 0, held = 0;
      for (Int r = 1; r <= a.n; ++r) {
        const vt::K rk = rows[size_t(r - 1)].kind;
        Int nz = 0;
        for (Int c = 1; c <= a.m; ++c) nz += d.at(r, c) != 0 ? 1 : 0;
        if (rk == vt::K::E_KNEXT) {
          ++kinetic;
          EXPECT_GE(nz, 4);
        }
        if (rk == (k.vapour ? vt::K::VHOLDUP : vt::K::LHOLDUP)) {
          ++held;
          EXPECT_GE(nz, 2);
        }
      }
      EXPECT_EQ(kinetic, 2);
      EXPECT_EQ(held, 2);
    }
    if (k.equilibrium) {
      // Two equilibrium rows, each on its stage's liquid and temperature.
      Int rows_eq = 0;
      for (Int r = 1; r <= a.n; ++r) {
        if (rows[size_t(r - 1)].kind != vt::K::RXNEQ) continue;
        ++rows_eq;
        Int nz = 0;
        for (Int c = 1; c <= a.m; ++c) nz += d.at(r, c) != 0 ? 1 : 0;
        EXPECT_GE(nz, 3);
      }
      EXPECT_EQ(rows_eq, 2);
    }
    if (k.lfc >= 2 && (k.kinetic || k.equilibrium)) {
      // Stage 3's reacting film: one reaction row a region, its hold-up row when its reaction is
      // kinetic (moving with the film-average state, the area and the transfer factor), and the
      // summations of every divided film's interior points.
      const Int regions = k.lfc >= 3 ? k.lfp : 1;
      Int reacting = 0, held = 0, sums = 0;
      for (Int r = 1; r <= a.n; ++r) {
        const vt::K rk = rows[size_t(r - 1)].kind;
        Int nz = 0;
        for (Int c = 1; c <= a.m; ++c) nz += d.at(r, c) != 0 ? 1 : 0;
        reacting += rk == vt::K::LF_KNEXT_EQ || rk == vt::K::LF_RXNEQ ? 1 : 0;
        sums += rk == vt::K::LF_SUMX ? 1 : 0;
        if (rk == vt::K::LF_HOLDUP) {
          ++held;
          EXPECT_GE(nz, 2 * kRsNc + 4);
        }
      }
      EXPECT_EQ(reacting, regions);
      EXPECT_EQ(held, k.kinetic ? 1 : 0);
      EXPECT_EQ(sums, 3 * (regions - 1));
    }
    if (k.elec) {
      // One charge balance a region of each film stage, on the charged interface or point
      // compositions and the region's potential; the anion's flux relations move with it.
      Int balances = 0, migrating = 0;
      for (Int r = 1; r <= a.n; ++r) {
        const vt::Item& e = rows[size_t(r - 1)];
        Int nz = 0;
        for (Int c = 1; c <= a.m; ++c) nz += d.at(r, c) != 0 ? 1 : 0;
        if (e.kind == vt::K::ENEUTRAL) {
          ++balances;
          EXPECT_EQ(nz, 3);
        }
        if (e.kind == vt::K::LIQ_FLUX && e.a == kRsNc) {
          for (Int c = 1; c <= a.m; ++c)
            migrating += vars[size_t(c - 1)].kind == vt::K::EPOTEN && vars[size_t(c - 1)].j == e.j &&
                                 d.at(r, c) != 0
                             ? 1
                             : 0;
        }
      }
      const Int regions = k.lfc >= 3 ? k.lfp : 1;
      EXPECT_EQ(balances, 3 * regions);
      EXPECT_EQ(migrating, 3 * regions);
    }
    if (k.packed) EXPECT_GT(correlated, 3 * 5 * 6);
    else EXPECT_EQ(correlated, 3 * (1 + (k.lfc > 0 ? 2 : 0) + (k.vfc > 0 ? 2 : 0)));
  }
}

// The exchangers' share of the Jacobian alone: the same column with and without them, so that the
// property routines' own differences cancel and the duty's slope is held closely to the central
// differences. Each exchanger moves its stage's energy row on that stage's temperature and nothing
// else; on the reboiler, whose utility capacity is given, the entry is the closed form
// -UA / (1 + UA / (2 F cp)) over the energy rows' scale, and the unpacked duty UA (Tc - T) / (1 + r).
TEST_F(RateBasedJacobian, AnExchangersDutyMovesItsEnergyRowByItsSlope) {
  col.lfc = col.vfc = 1;
  rebuild();
  state();
  RsDense a0(1, 1), d0(1, 1), a1(1, 1), d1(1, 1);
  std::vector<vt::Item> rows0, rows1;
  ASSERT_EQ(compare(a0, d0, rows0), 0) << message_text();
  const Real ua = 5.0e5;
  utility_exchangers(ua);
  ASSERT_EQ(compare(a1, d1, rows1), 0) << message_text();
  ASSERT_EQ(a0.n, a1.n);
  ASSERT_EQ(a0.m, a1.m);
  const std::vector<vt::Item> vars = rs_unknowns(*lay_);
  const auto column_of = [&](vt::K kind, Int j) {
    for (size_t c = 0; c < vars.size(); ++c)
      if (vars[c].kind == kind && vars[c].j == j) return Int(c + 1);
    return Int(0);
  };
  const Int r3 = rs_row(rows1, vt::K::LIQ_EBAL, 3) + 1, r5 = rs_row(rows1, vt::K::ENERGBL, kRsN) + 1;
  const Int t3 = column_of(vt::K::TEMP, 3), t5 = column_of(vt::K::TEMP, kRsN);
  ASSERT_GT(r3, 0);
  ASSERT_GT(r5, 0);
  ASSERT_GT(t3, 0);
  ASSERT_GT(t5, 0);
  for (Int r = 1; r <= a1.n; ++r)
    for (Int c = 1; c <= a1.m; ++c) {
      const Real got = a1.at(r, c) - a0.at(r, c), want = d1.at(r, c) - d0.at(r, c);
      const bool own = (r == r3 && c == t3) || (r == r5 && c == t5);
      if (!own) {
        EXPECT_EQ(got, 0.0) << "row " << r << " column " << c;
        EXPECT_NEAR(want, 0.0, 2e-8) << "row " << r << " column " << c;  // the differences' rounding
        continue;
      }
      EXPECT_NEAR(got, want, 1e-7 * std::fabs(want)) << "row " << r << " column " << c;
      EXPECT_LT(want, -1e-3);  // a hotter stage gives the water more heat
    }
  // The reboiler's utility keeps its given capacity; the unknown is the temperature times the
  // temperature scale.
  const Real t5k = b.s(1, kRsN), rr = ua / (2.0 * kRsCoolCp * kRsCoolFlow), slope = -ua / (1.0 + rr);
  EXPECT_NEAR(a1.at(r5, t5) - a0.at(r5, t5), slope / (kRsSf * kRsH) / DU_RDREA4.r(5), 1e-12 * std::fabs(slope));
  EXPECT_NEAR(b.realv[size_t(9101 + kRsN - 2)], ua * (kRsCoolIn - t5k) / (1.0 + rr), 1e-6);
  // Stage 3's capacity was brought to its temperature: liquid water's, about 75 kJ/kmol K.
  const Real cp3 = b.realv[9230];
  EXPECT_GT(cp3, 7.3e4);
  EXPECT_LT(cp3, 7.8e4);
  const Real r3k = ua / (2.0 * cp3 * kRsCoolFlow);
  EXPECT_NEAR(b.realv[size_t(9101 + 3 - 2)], ua * (kRsCoolIn - b.s(1, 3)) / (1.0 + r3k), 1e-6);
}

// A film stage's utility whose heat capacity the property system cannot give (its component is
// not in the mixture) stops the unpacking by name: the block's status says the information is
// missing, the message names the stage, and no duty is made up for it.
TEST_F(RateBasedJacobian, AUtilityWithoutAHeatCapacityStopsTheUnpackingByName) {
  col.lfc = col.vfc = 1;
  rebuild();
  state();
  utility_exchangers(5.0e5);
  b.intv[380] = 99;
  const vt::Layout lay(col.sh, col.ls);
  dms::clear_messages();
  UU_KDXRC1.i(uurc1::STATUS) = 0;
  const Real q3 = b.realv[size_t(9101 + 3 - 2)];
  EXPECT_EQ(vt::exchanger_duties(lay, b.areas()), colstate::kUtilityStop);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), colstate::kUtilityFailure);
  EXPECT_EQ(b.realv[size_t(9101 + 3 - 2)], q3);
  EXPECT_NE(message_text().find("UTILITY OF STAGE 3:"), std::string::npos) << message_text();
  UU_KDXRC1.i(uurc1::STATUS) = 0;
}

// A rated packed section whose stages have no packed height gives the sizing library nothing to
// rate: the residuals fail, naming the first such stage, rather than hand the solve a drop of 0.
TEST_F(RateBasedJacobian, AStageTheSizingLibraryCannotRateFailsTheResidualsByName) {
  rebuild();
  packed_section();
  rated_section();
  plex(VT_COLSEC.i(colsec::HETP)).r = 0.0;
  state();
  dms::clear_messages();
  std::vector<Real> f;
  EXPECT_EQ(evaluate(f), 1);
  EXPECT_NE(message_text().find("NO PRESSURE DROP OR FLOODING APPROACH\n      AT STAGE    2."), std::string::npos)
      << message_text();
}

// A packed section whose interfacial-area factor runs from a top value to a last-stage value (both
// unknowns in equation-oriented use): each stage's factor is interpolated by its place in the
// section, so the area row's and the films' derivatives split between the two factors by that
// place: the section's first stage's area is all the top factor's, its last stage's all the
// last-stage factor's. The block's streams
// are left out (no inlet or outlet streams), so that only the section factors join the stages.
TEST_F(RateBasedJacobian, TwoAreaFactorsShareTheAreaDerivativeByTheStagesPlace) {
  col.sv = true;
  rebuild();
  col.sh.inlets = false, col.sh.nin = 0, col.sh.nout = 0, col.sh.nqin = col.sh.nqout = 0;
  packed_section();
  col.ls.sec[0].kind = 2, col.ls.sec[0].area2 = true;
  const auto ci = [](int w) -> Int& { return plex(VT_COLSEC.i(w)).i; };
  const auto cr = [](int w) -> Real& { return plex(VT_COLSEC.i(w)).r; };
  cr(colsec::AREAF) = 0.8, cr(colsec::AREAF2) = 1.3, ci(colsec::AREAF2_POS) = 1;
  state();
  RsDense a(1, 1), d(1, 1);
  std::vector<vt::Item> rows;
  ASSERT_EQ(compare(a, d, rows), 0) << message_text();
  const std::vector<vt::Item> vars = rs_unknowns(*lay_);
  Int c1 = 0, c2 = 0;
  for (size_t c = 0; c < vars.size(); ++c) {
    if (vars[c].kind == vt::K::AREAF_SEC) c1 = Int(c + 1);
    if (vars[c].kind == vt::K::AREAF2_SEC) c2 = Int(c + 1);
  }
  ASSERT_GT(c1, 0);
  ASSERT_GT(c2, 0);
  const vt::Namer names(*lay_);
  Int checked = 0;
  for (Int r = 1; r <= a.n; ++r) {
    const vt::K k = rows[size_t(r - 1)].kind;
    const bool area = k == vt::K::E_AREAIF || k == vt::K::LIQ_FLUX || k == vt::K::VAP_FLUX || k == vt::K::LIQ_HFLUX ||
                      k == vt::K::VAP_HFLUX;
    if (!area) continue;
    for (Int c : {c1, c2}) {
      EXPECT_NEAR(a.at(r, c), d.at(r, c), 1e-6 * std::max(1.0, std::fabs(d.at(r, c))))
          << names.eqn(rows[size_t(r - 1)]) << " on " << names.var(vars[size_t(c - 1)]);
      checked += d.at(r, c) != 0 ? 1 : 0;
    }
    // Stage 2 opens the section: all of its area is the top factor's; stage 4 closes it: all of
    // its area is the last-stage factor's.
    if (rows[size_t(r - 1)].j == 2) {
      EXPECT_EQ(d.at(r, c2), 0.0) << names.eqn(rows[size_t(r - 1)]);
    }
    if (rows[size_t(r - 1)].j == 4) {
      EXPECT_EQ(d.at(r, c1), 0.0) << names.eqn(rows[size_t(r - 1)]);
    }
  }
  // The area rows of stages 2 and 3 on the top factor, of stages 3 and 4 on the last-stage one.
  EXPECT_EQ(checked, 4);
}

// Handed one entry more or one fewer than the walk writes, the Jacobian fails with the dimension
// message and writes nothing past NNZ; a pattern that lacks a column a row depends on (here the
// condenser's energy balance is told the vapour from stage 2 goes elsewhere while it still
// arrives) fails the request by name instead of handing the solve a matrix that cannot see it.
TEST_F(RateBasedJacobian, CountMismatchAndADerivativeOutsideThePatternFail) {
  std::vector<Real> aj;
  const auto run = [&](Int extra) {
    lay_ = std::make_unique<vt::Layout>(col.sh, col.ls);
    const vt::Counts c = vt::count(*lay_);
    vt::ColumnValues st(*lay_, b.areas());
    vt::Scales sc = vt::Scales::read();
    std::vector<Real> x(static_cast<size_t>(c.nvar)), up = x, lo = x, stp = x;
    aj.assign(size_t(c.nnz + 1), kSentinel);
    Int status = 0;
    vt::VTF_RD3VTX(*lay_, sc, st, c.nvar, RVec(x.data(), c.nvar), RVec(up.data(), c.nvar), RVec(lo.data(), c.nvar),
                   RVec(stp.data(), c.nvar), status);
    dms::clear_messages();
    return vt::VTF_RD3JAC(*lay_, b.areas(), c.neqn, c.nnz + extra, RVec(x.data(), c.nvar),
                          RVec(aj.data(), c.nnz + extra));
  };
  EXPECT_EQ(run(1), 1);
  EXPECT_NE(message_text().find("VANTREL dimensions mismatch"), std::string::npos) << message_text();
  EXPECT_EQ(run(-1), 1);
  EXPECT_NE(message_text().find("VANTREL dimensions mismatch"), std::string::npos) << message_text();
  EXPECT_EQ(aj[aj.size() - 2], kSentinel);
  col.ls.vsddest[1] = 0;
  EXPECT_EQ(run(0), 1);
  EXPECT_NE(message_text().find("OUTSIDE THE PATTERN"), std::string::npos) << message_text();
  EXPECT_NE(message_text().find("_CONDHDT ON B1.BLK.VAP-TEMP_2"), std::string::npos) << message_text();
}

// The Jacobian's trace at level 1: its start line, a line before each stage, the labels after the
// stages (no design or vary label without such specifications) and its own closing label with the
// counts it wrote.
TEST_F(RateBasedJacobian, TracesItsRowGroupsUnderItsOwnLabels) {
  const Traced t = traced_jacobian();
  ASSERT_EQ(t.status, 0) << message_text();
  ASSERT_FALSE(t.lines.empty());
  EXPECT_NE(t.lines.front().find("VTF_RD3JAC START, NCALLS ="), std::string::npos) << t.lines.front();
  Int stages = 0;
  for (const std::string& l : t.lines) stages += l.rfind(" BEFORE STAGE", 0) == 0 ? 1 : 0;
  EXPECT_EQ(stages, kRsN);
  EXPECT_EQ(t.after, (std::vector<std::string>{"After last stage", "After column spec", "At end of VTF_RD3JAC"}));
  const vt::Counts c = vt::count(*lay_);
  EXPECT_EQ(t.lines.back(), " At end of VTF_RD3JAC NEQN =" + fmt::I(c.neqn, 6) + " NNZ =" + fmt::I(c.nnz, 8));
}

// A purity specification on the condenser's liquid, through the block's specification tables: its
// row is the specification's residual worked out by hand, (P - t B) / Sf with P the draw's
// component-1 flow and B its whole flow, and its current value is stored for the report.
TEST_F(RateBasedResiduals, DesignSpecificationRowIsItsResidual) {
  const Int mi = DMS_GLOBAL.i(dmsw::IMISS), cols = 12;
  b.intv.assign(6000, 0), b.iwork.assign(400, 0);
  for (Int i = 1; i <= kRsNc; ++i) b.intv[size_t(i - 1)] = i;
  // Stage flags, draw lists and the liquid positions the specification rows read.
  for (Int j = 1; j <= kRsN; ++j) {
    const vt::Seg& g = col.ls.seg[size_t(j - 1)];
    b.intv[size_t(3800 + j - 2)] = g.f0, b.intv[size_t(3900 + j - 2)] = g.f1, b.intv[size_t(4000 + j - 2)] = g.f2;
    b.intv[size_t(3700 + j - 2)] = g.f4;
    b.iwork[size_t(140 + j - 1)] = j;
  }
  const auto list = [&](int w, Int at, const std::vector<Int>& v) {
    KDXR_RDWORK.i(w) = at;
    for (size_t k = 0; k < v.size(); ++k) b.iwork[size_t(at - 1) + k] = v[k];
  };
  list(rdwork::OUT1_START, 101, col.ls.lsd), list(rdwork::OUT1_TO, 111, col.ls.lsddest),
      list(rdwork::OUTV_START, 121, col.ls.vsd), list(rdwork::OUTV_TO, 131, col.ls.vsddest);
  KDXR_WUDL03.i(63) = 141;
  // One MOLE-FRAC specification of component 1 in the stage-1 liquid product, over all three.
  std::vector<Int> comp(size_t(cols), 0), str(size_t(cols), 0), base(size_t(cols), 0), prop(15, 0);
  comp[0] = 1, comp[1] = 1, str[0] = 1, str[1] = 0, base[0] = 3, base[3] = 1, base[6] = 2, base[9] = 3;
  list(rdwork::DSSTAG, 151, {mi}), list(rdwork::DSCOMP, 161, comp), list(rdwork::DSPROD, 181, str),
      list(rdwork::DSBREF, 201, base), list(rdwork::DSPROP, 221, prop);
  const Real target = 0.4;
  const auto in = [&](int w, Int at, Int v) { KDXR_RDINDX.i(w) = at, b.intv[size_t(at - 1)] = v; };
  in(1, 4601, 19), in(5, 4611, 0), in(6, 4621, 2), in(19, 4631, 0), in(29, 4641, 0), in(55, 4651, 1);
  in(108, 4661, 0), in(109, 4671, 1);
  KDXR_RDINDX.i(2) = 11001, b.realv[11000] = target;
  KDXR_RDINDX.i(33) = 11101, KDXR_RDINDX.i(85) = 11201, b.realv[11200] = DMS_RGLOB.r(dmsw::RMISS);
  KDXR_KDXC32.i(kdxc32::NSPEC) = 1, KDXR_KDXC32.i(kdxc32::NVARY) = 0;
  TPSR_RD3X1.i(rd3x1::NC) = kRsNc, TPSR_RD3X1.i(rd3x1::NSTG) = kRsN, TPSR_RD3X1.i(rd3x1::NENTRY) = kRsN;
  KDXR_RDR3X6.i(1) = 1, KDXR_RDR3X6.i(2) = 2, KDXR_RDR3X6.i(3) = kRsN, KDXR_RDR3X6.i(4) = kRsN - 1;
  // The walk's own copy of the tables.
  col.sh.dsin = true, col.sh.nds = 1;
  col.ls.dstype = {19}, col.ls.dsact = {1}, col.ls.dscode = {1}, col.ls.dsbasis = {2};
  col.ls.dsphase = {0}, col.ls.dsstage = {mi}, col.ls.dsbphase = {0};
  col.ls.dscomp = comp, col.ls.dsstr = str, col.ls.dsbase = base, col.ls.dsprop = prop;
  col.ls.dscols[0] = col.ls.dscols[1] = col.ls.dscols[2] = cols;
  col.ls.prodstage = {1, 2, 3, 4, 5}, col.ls.imiss = mi;
  std::vector<Real> f;
  ASSERT_EQ(evaluate(f), 0) << message_text();
  const Int r = rs_row(items(), vt::K::DSEQ, 0, 1);
  ASSERT_GE(r, 0);
  const Real phi = b.rwork[0], p = phi * b.s(5, 1) * b.c(20, 1, 1), whole = phi * b.s(5, 1);
  EXPECT_NEAR(f[size_t(r)], (p - target * whole) / kRsSf, 1e-13);
  EXPECT_NEAR(b.realv[11100], p / whole, 1e-14);
  // A target the column meets gives a zero row.
  b.realv[11000] = p / whole;
  ASSERT_EQ(evaluate(f), 0) << message_text();
  EXPECT_NEAR(f[size_t(r)], 0.0, 1e-15);
  // The Jacobian traces the design and vary rows as one group.
  const Traced t = traced_jacobian();
  EXPECT_EQ(t.after, (std::vector<std::string>{"After last stage", "After column spec", "After design+vary spec",
                                               "At end of VTF_RD3JAC"}))
      << message_text();
}

// A divided sump: the draws between the two sump halves carry the net flow the unpacking left,
// forward (cold to hot) and backward, each row the draw's flow less its share of the net flow.
TEST_F(RateBasedResiduals, SumpFlowRowsCarryTheNetFlow) {
  col.sump = true;
  rebuild();
  // Global draw entries: stage 4's to the hot sump is entry 4, the hot sump's back is entry 6.
  b.rwork[3] = 0.8, b.rwork[5] = 0.25;
  const Real net = 0.01;
  KDXR_RVFLOW.r(rvflow::F) = net;
  std::vector<Real> f;
  ASSERT_EQ(evaluate(f), 0) << message_text();
  const std::vector<vt::Item> it = items();
  const Int fwd = rs_row(it, vt::K::RVF_BAL, 0, 1), bwd = rs_row(it, vt::K::RVF_BAL, 0, 2);
  ASSERT_GE(fwd, 0);
  ASSERT_GE(bwd, 0);
  EXPECT_NEAR(f[size_t(fwd)], (0.8 * b.s(5, 4) - net) / kRsSf, 1e-14);
  EXPECT_NEAR(f[size_t(bwd)], 0.25 * b.s(5, 5) / kRsSf, 1e-14);
  // Flowing back instead, the forward draw carries nothing of it.
  KDXR_RVFLOW.r(rvflow::F) = -net;
  ASSERT_EQ(evaluate(f), 0) << message_text();
  EXPECT_NEAR(f[size_t(fwd)], 0.8 * b.s(5, 4) / kRsSf, 1e-14);
  EXPECT_NEAR(f[size_t(bwd)], (0.25 * b.s(5, 5) - net) / kRsSf, 1e-14);
}

}  // namespace
}  // namespace kdx::test
