// A column state of the two-phase Newton system with real properties: the layout of a column
// configuration, profiles of a working column, the unknowns packed from them and unpacked again,
// and the stage properties of an engine method or of the local model.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/du.h"
#include "engine/du/records.h"
#include "engine/props/electrolyte.h"
#include "engine/props/thermo.h"
#include "engine/rxn/rxn.h"
#include "engine/rxn/userkin.h"
#include "engine/upp/upp.h"
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/newton2p/volumes.h"
#include "src/records/records.h"
#include "src/shared/property_scales.h"
#include "tests/support/sour_water.h"
#include "tests/unit/newton2p/column.h"
#include "src/records/words.h"

namespace kdx::test {

// Items of the unknowns and of the equations in walk order.
struct Order : cmb::Sink {
  std::vector<cmb::Item> vars, eqns;
  std::vector<std::pair<Int, Int>> blocks;  // (first row, rows) with the block's nonzero count
  std::vector<Int> block_nnz;
  void var(const cmb::Item& it) override { vars.push_back(it); }
  void eqn(const cmb::Item& it) override { eqns.push_back(it); }
  void block(Int r, Int n) override {
    blocks.push_back({Int(eqns.size()) + 1, r});
    block_nnz.push_back(n);
  }
  bool nonzeros() const override { return true; }
};

// A property method of the engine, or (local > 0) the local model with that activity code.
struct Method {
  std::string label;
  const char* name;
  std::vector<std::string> comps;
  Real p, t1, tn;
  Int local = 0;
  bool henry = false;  // methanol and ethanol dissolve in the water by Henry's law
  bool sour = false;   // the sour water's liquid speciated (water, ammonia, hydrogen sulphide)
};

inline const std::vector<Method>& methods() {
  static const std::vector<Method> m = {
      {"Ideal", "IDEAL", {"BENZENE", "TOLUENE", "O-XYLENE"}, 101325.0, 355.0, 400.0},
      {"Nrtl", "NRTL", {"methanol", "ethanol", "water"}, 101325.0, 340.0, 368.0},
      {"PengRobinson", "PENG-ROB", {"propane", "n-butane", "n-pentane"}, 1.0e6, 300.0, 380.0},
      {"LocalIdeal", "IDEAL", {"BENZENE", "TOLUENE", "O-XYLENE"}, 101325.0, 355.0, 400.0, 1},
      {"LocalComposition", "IDEAL", {"BENZENE", "TOLUENE", "O-XYLENE"}, 101325.0, 355.0, 400.0, 3},
      {"LocalTemperature", "IDEAL", {"BENZENE", "TOLUENE", "O-XYLENE"}, 101325.0, 355.0, 400.0, 4},
      {"NrtlHenry", "NRTL", {"methanol", "ethanol", "water"}, 101325.0, 340.0, 368.0, 0, true},
  };
  return m;
}

inline void PrintTo(const Method& m, std::ostream* os) { *os << m.label; }

// A column configuration for the derivative checks: the layout's switches and a flow transform.
struct Case {
  std::string label;
  Int tr;
  std::function<void(NewtonColumn&)> set;
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// A table of NDS rows as the design-specification set-up lays it out: cell (k, c) at
// k + NDS (c - 1), rows padded with zeros.
inline std::vector<Int> ds_table(const std::vector<std::vector<Int>>& rows, size_t width = 40) {
  const size_t nd = rows.size();
  std::vector<Int> t(nd * width, 0);
  for (size_t k = 0; k < nd; ++k)
    for (size_t c = 0; c < rows[k].size(); ++c) t[k + nd * c] = rows[k][c];
  return t;
}

// Design specifications of every group with an equation, in every basis, on stage phases and
// on products: fractions of a stage phase and of a product, a recovery over two products and a
// feed, flows of a stage phase and of two products, ratios over products (one on the
// numerator's own phase), over a stage phase and over a feed, and a temperature. Several take
// their target as an unknown.
inline void design_specs(NewtonColumn& c) {
  const Int M = DMS_GLOBAL.i(dmsw::IMISS);
  c.dsin = true;
  c.dstype = {19, 18, 20, 23, 28, 25, 24, 29, 5};
  c.dsph = {1, 2, 2, 2, 2, 2, 1, 1, 2};
  c.dsph2 = {2, 2, 2, 2, 2, 2, 2, 2, 2};
  c.dsstage = {1, M, M, 3, M, 2, 4, 3, 3};
  c.dsbasis = {2, 1, 1, 2, 3, 2, 1, 3, 2};
  c.dsvar = {1, 2, 2, 1, 2, 2, 1, 2, 2};
  c.dsact = std::vector<Int>(9, 1);
  c.dsvalue = {0.6, 0.5, 0.9, 0.01, 1.0e-4, 0.5, 2.0, 0.2, 370.0};
  c.dsnstr = ds_table({{1, 1}, {1, 3}, {2, 1, 2}, {M}, {1, 2}, {1, 1}, {M}, {1, 2}, {0}});
  c.dstab1 = ds_table({{0}, {5, 2}, {2, 0, 1, 1, 3, 2}, {0}, {2, 0, 5, 2, 2, 1}, {0}, {0}, {0}, {0}});
  c.dstab2 = ds_table({{3, 0, 0, 1, 0, 0, 2, 0, 0, 3},
                       {2, 0, 0, 1, 0, 0, 3},
                       {1, 0, 0, 1},
                       {0},
                       {0},
                       {2, 2, 2, 2, 2, 1, 4, 1, 2},
                       {4, 1, 1, 0, 0, 3},
                       {1, 3, M, 1},
                       {0}});
}

// Column specifications whose values are unknowns of their own, in mole and mass basis.
inline void spec_unknowns(NewtonColumn& c) {
  c.ktop = 2;
  KDXR_RDREA9.i(1) = 2, KDXR_RDR3X6.i(6) = 1, KDXR_KDXRC4.r(kdxrc4::D) = 0.006;
  KDXR_RDREA9.i(3) = 2, KDXR_RDR3X6.i(8) = 1, KDXR_KDXRC4.r(kdxrc4::RR) = 1.8;
  KDXR_RDREA9.i(5) = 2, KDXR_RDR3X6.i(10) = 1, KDXR_RDIBAS.i(11) = 1, KDXR_RDRBAS.r(13) = 1.4;
  KDXR_RDREA9.i(18) = 2, KDXR_KDXRC4.r(10) = 350.0;
  DU_RDREA4.r(16) = 2.0, DU_RDREA4.r(17) = 1.5;
}

// Distillate and bottoms over the feed, each in mole and mass basis; the second a value unknown.
inline void feed_ratios(NewtonColumn& c) {
  KDXR_RDREA9.i(28) = 1, KDXR_RDREA9.i(29) = 2, KDXR_RDR3X6.i(14) = 2;
  KDXR_RDREA9.i(25) = 0, KDXR_RDREA9.i(26) = 1;
  KDXR_RDRMOL.r(13) = 0.3, KDXR_RDRBAS.r(15) = 0.3, KDXR_RDRMOL.r(14) = 0.7, KDXR_RDRBAS.r(16) = 0.7;
  c.rfeeds = {1}, c.rcomps = {1, 2, 3};
  KDXR_RDR3X6.i(12) = 1, KDXR_RDR3X6.i(13) = 3;
}

inline void conversion_reactions(NewtonColumn& c) {
  c.rxset = {0, 1, 1, 1, 0};
  c.rxcnt = {0, 0, 0, 0, 0, 0, 2};
  c.rxfirst = {1, 1, 1, 1, 1, 1, 1};
  c.rxhandle = {0};
  c.rxtype = {0, 0};
  c.saltcomp = {1, 2};
  c.stoich = {-1.0, 1.0, 0.0, 0.0, -2.0, 1.0};
  c.cvflag = {0, -1, 0, -1, 0, -1};
  c.cvfixed = {0.3, 0.0, 0.5, 0.0, 0.2, 0.0};
  c.cvcoef = {0.3, 0.0, 0.0, 0.0, 0.9, -120.0, 0.0, 1.0e-4};
}

// Feeds whose flows are unknowns: the first split between stage 3 (liquid) and stage 2 (vapour),
// the second all liquid on stage 4; a third at its given flow on stage 3.
inline void feed_factors(NewtonColumn& c) {
  c.fs1 = {3, 4, 3}, c.fs2 = {2, 4, 3}, c.fvf = {0.4, 0.0, 0.2};
  c.ffcode = {-1, -1, 0}, c.ffcount = {0, 0, 1, 1, 0};
  KDXR_RDREA8.set(rdrea8::FEED_VARY, true);
}

// Murphree trays with feeds whose vapour enters stage 2 and the bottom stage (their liquid
// parts a stage lower and on the bottom stage), and a flashed feed with no vapour on stage 4.
inline void murphree_vapour_feeds(NewtonColumn& c) {
  UU_KDXEFF.set(2, true);
  c.fs1 = {3, 5, 4}, c.fs2 = {2, 5, 4};
  c.fvf = {0.4, 1.0, 0.0}, c.fflash = {0, 0, -1};
}

// Efficiencies as unknowns, laid out as the efficiency arrangement lays out a stage list for
// every component (reference the first component) with anchors on stages 2 and 4, stage 3 on the
// line between them, stage 1 taking the first anchor's and stage 5 the last's; and the third
// component's own unknown on stage 3. The tables' positions in INTV are set here.
inline void efficiency_unknowns(NewtonColumn& c) {
  const Int ns = c.nstg, nc = c.nc, m = nc * ns;
  c.iv.assign(2600, DMS_GLOBAL.i(dmsw::IMISS));
  c.effflag.assign(size_t(m), 2), c.effn.assign(size_t(m), 0);
  std::vector<Int> anchor(size_t(m), 0), ref(size_t(m), 1);
  auto at = [&](Int i, Int j) { return size_t((j - 1) * nc + i - 1); };
  for (Int j = 1; j <= ns; ++j)
    for (Int i = 1; i <= nc; ++i) anchor[at(i, j)] = j < 4 ? 2 : 4;
  for (Int i = 1; i <= nc; ++i) c.effn[at(i, 3)] = 2;
  anchor[at(3, 3)] = 3, ref[at(3, 3)] = 3, c.effn[at(3, 3)] = 0;
  c.effcount = {0, 1, 1, 1, 0};
  for (Int k = 0; k < m; ++k) c.iv[size_t(2000 + k)] = anchor[size_t(k)], c.iv[size_t(2100 + k)] = ref[size_t(k)];
  KDXR_RDINDX.i(53) = 2001, KDXR_RDINDX.i(54) = 2101;
}

// Stages 2 to 4 hold two equilibrium reactions: the first component isomerising to the second
// in the liquid (mole fractions), two of the second dimerising to the third in the vapour
// (partial pressures); the last row is in exponential form on stage 3, the first on stage 4.
inline void equilibrium_reactions(NewtonColumn& c) {
  c.rxset = {0, 1, 1, 1, 0};
  c.rxcnt = {2, 0, 0, 0, 0, 0, 0};
  c.rxfirst = {1, 1, 1, 1, 1, 1, 1};
  c.rxhandle = {0};
  c.rxtype = {2, 19};
  c.stoich = {-1.0, 1.0, 0.0, 0.0, -2.0, 1.0};
  c.rxlink = {0.5, 200.0, 0.0, 0.0, -9.0, 3000.0, 0.1, 1.0e-3};
  c.rxform = {1, 1, 1, 2, 2, 1};
  UU_RDREA2.i(8) = 2, UU_RDREA2.i(17) = 6;
  DU_RDREA4.r(2) = 3.0;
  // The stage's liquid and vapour blocks as the Newton driver counts them (the total-flow form
  // adds the totals when the column is dimensioned).
  KDXR_RDRFRM.i(rdrfrm::NB1) = 3, KDXR_RDRFRM.i(rdrfrm::NBV) = 3;
}

// Stages 2 to 4 take one salt: a solid (the extra component 4) dissolving into the first and
// third components (mole fractions, ln K -4), present (its solubility row) on stage 3 and absent
// (its solid held at zero) on stages 2 and 4; the solid flows down with the liquid.
inline void salt_rows(NewtonColumn& c) {
  c.nsolid = 1;
  c.rxset = {0, 1, 1, 1, 0};
  c.rxcnt = {0, 1, 0, 0, 0, 0, 0};
  c.rxfirst = {1, 1, 2, 2, 2, 2, 2};
  c.rxhandle = {0};
  c.rxtype = {2};
  c.stoich = {1.0, 0.0, 1.0};
  c.saltrx = {4};
  c.rxlink = {-4.0, 0.0, 0.0, 0.0};
  c.rxform = {0, 1, 0};
  UU_RDREA2.i(8) = 1, UU_RDREA2.i(17) = 3;
  DU_RDREA4.r(2) = 3.0;
  KDXR_RDRFRM.i(rdrfrm::NB1) = 3, KDXR_RDRFRM.i(rdrfrm::NBV) = 3;
}

// Stages 2 to 4 carry a vapour-phase and a liquid-phase power-law reaction (rates of the order
// of the flows) in the bases given, with hold-ups or residence times.
// The two equilibrium reactions on other bases (stored codes): activities, fugacities of either
// phase, molalities (the third component taken for the water).
inline void equilibrium_bases(NewtonColumn& c, Int first, Int second) {
  equilibrium_reactions(c);
  c.rxtype = {first, second};
  if (first == 3 || second == 3) UU_KDXC13.i(uufw::WATER) = 3, UU_KDXC13.i(uufw::WATERID) = 3;
}

inline void kinetic_reactions(NewtonColumn& c, Int vcode, Int lcode, bool timed) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  rxn::Paragraph p;
  p.reactions.resize(2);
  c.rxhandle = {rxn::store(p, c.nc)};
  c.rxset = {0, 1, 1, 1, 0};
  c.rxcnt = {0, 0, 1, 1, 0, 0, 0};
  c.rxfirst = {1, 1, 1, 2, 3, 3, 3};
  c.rxtype = {vcode, lcode};
  c.stoich = {-1.0, -1.0, 1.0, 1.0, -2.0, 1.0};
  c.kexp = {1.0, 0.5, 0.0, 0.0, 2.0, 0.3};
  c.kk0 = {vcode == 19 ? 1.5e-6 : 40.0, lcode == 3 ? 1.0e-5 : 0.05}, c.ktn = {0.0, 0.7}, c.kea = {1.0e7, 2.0e7};
  // The molality takes the third component as the water.
  if (lcode == 3) UU_KDXC13.i(uufw::WATER) = 3, UU_KDXC13.i(uufw::WATERID) = 3;
  c.kt0 = {miss, 360.0};
  c.khkv.assign(5, 1), c.khkl.assign(5, 1);
  c.khv = {0.0, 0.02, 0.03, 0.02, 0.0}, c.khl = {0.0, 0.5, 0.4, 0.6, 0.0};
  c.ktv.assign(5, miss), c.ktl.assign(5, miss);
  if (timed) c.ktv = {miss, 2.0, 3.0, 2.5, miss}, c.ktl = {miss, 60.0, miss, 45.0, miss};
}

// A user kinetics routine of the test column: a liquid reaction second order in the liquid and
// a vapour one in the vapour, each with its own activation energy and the phase's hold-up, the
// vapour's also scaled by the vapour fraction, so that every input the routine sees moves the
// generation.
inline void eqcolumn_user_kinetics(const rxn::KineticsState& s, Real* gen, Real* rates) {
  constexpr Real r = 8314.46261815324;
  const Real rl = 0.05 * std::exp(-2.0e7 / (r * s.tl)) * s.hl * s.x[0] * s.x[1];
  const Real rv = 40.0 * std::exp(-1.0e7 / (r * s.tv)) * s.hv * s.y[0] * s.vfrac;
  gen[0] = -rl - rv, gen[1] = rl - 0.5 * rv, gen[2] = 1.5 * rv;
  rates[0] = rv, rates[1] = rl;
}
// The kinetic stages of kinetic_reactions with their rates from that routine.
inline void user_kinetics(NewtonColumn& c, bool timed) {
  kinetic_reactions(c, 12, 2, timed);
  rxn::register_user_kinetics("EQCOLKIN", eqcolumn_user_kinetics);
  rxn::Paragraph p;
  p.reactions.resize(2);
  p.user_kinetics = "EQCOLKIN";
  c.rxhandle = {rxn::store(p, c.nc)};
}

// Reactions whose concentrations are per volume (stored codes 4 and 6 in the liquid, 14 and 16 in
// the vapour): the stages' molar volumes come from the volume pass, which both phases' flags ask
// for, with their derivatives from the property sets as a column without chemistry takes them.
// The kinetic rates are scaled to stay of the order of the flows.
inline void volume_flags() {
  KDXR_RDREA1.set(3, true), KDXR_RDREA1.set(4, true);
  KDXR_RDREA8.set(rdrea8::PROPSET, true);
}
inline void volume_kinetics(NewtonColumn& c, Int vcode, Int lcode, bool timed) {
  kinetic_reactions(c, vcode, lcode, timed);
  c.kk0 = {4.0e3, 2.0e-3};
  volume_flags();
}
inline void volume_equilibria(NewtonColumn& c, Int first, Int second) {
  equilibrium_bases(c, first, second);
  volume_flags();
}

// Property design specifications of every operation, their values at stage phases (liquid,
// vapour, both) and over product draws (two of them on one stage): the liquid density of stage 3
// (target an unknown); the molecular weight of stage 4's fluid less the vapour density of stage 2
// (target 0, scale left to the row); the mass flow of three draws over the mole flow of the
// bottom liquid (target an unknown); the liquid's mass enthalpy times the temperature of stage 1
// (one stage block for both); the bottom's vapour fraction plus the mass enthalpy of stage 2's
// vapour draw. The relative step of the differences is small.
inline void property_specs(NewtonColumn& c) {
  const Int M = DMS_GLOBAL.i(dmsw::IMISS);
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int rho_l = upp::define({{upp::RHOMX, upp::LIQUID}}), mw = upp::define({{upp::MW, upp::TOTAL}});
  const Int rho_v = upp::define({{upp::RHOMX, upp::VAPOUR}}), mass = upp::define({{upp::MASSFLOW, upp::TOTAL}});
  const Int mole = upp::define({{upp::MOLEFLOW, upp::LIQUID}}), h_l = upp::define({{upp::HMX, upp::LIQUID}});
  const Int temp = upp::define({{upp::TEMP, upp::TOTAL}}), vfrac = upp::define({{upp::VFRAC, upp::TOTAL}});
  const Int h_v = upp::define({{upp::HMX, upp::VAPOUR}});
  c.dsin = true;
  c.dstype = {6, 7, 8, 7, 7};
  c.dsph = {2, 2, 2, 2, 2}, c.dsph2 = {2, 2, 2, 2, 2};
  c.dsstage = {3, 4, M, 1, 5};
  c.dsbasis = {2, 2, 2, 2, 2};
  c.dsvar = {2, 1, 2, 1, 2};
  c.dsact = std::vector<Int>(5, 1);
  c.dsvalue = {820.0, 0.0, 40.0, -5.0e8, 1.0e6};
  c.dsscale = {820.0, miss, 40.0, miss, 1.0e6};
  c.dsnstr = ds_table({{M}, {M}, {M}, {M}, {M}});
  c.dstab1 = ds_table({{0}, {0}, {3, 0, 1, 2, 3, 1, 3, 2}, {0}, {0}});
  c.dstab2 = ds_table({{0}, {-2}, {-5}, {-1}, {1, 2, 0, 2, 1, 0}});
  c.dsprop = ds_table({{rho_l, rho_l, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0},
                       {mw, rho_v, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 5, 1, 2},
                       {mass, mole, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 5, 2, 4},
                       {h_l, temp, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 5, 3},
                       {vfrac, h_v, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 5, 1, 1}},
                      15);
  c.lsd = {0, 0, 0, 0, -1}, c.vsd = {-1, 0, 0, 0, 0};
  DU_RDREA4.r(14) = 1.0e-6;
}

inline void free_water(NewtonColumn& c, bool present) {
  c.fw = true;
  UU_KDXC12.set(2, present);
  UU_KDXC13.i(uufw::WATER) = 3, UU_KDXC13.i(uufw::WATERID) = 3;
  UU_KDXC11.r(uufw::FWP) = 0.0008, UU_KDXC11.r(7) = 0.5, UU_KDXC11.r(uufw::FWR) = 0.0004;
  // The local model's lines: ln Kw and the free water's departure.
  UU_KDXC11.r(1) = 2.0, UU_KDXC11.r(2) = -1500.0, UU_KDXC11.r(uufw::CW) = -2.2e6, UU_KDXC11.r(uufw::DW) = 4.0e3;
}

inline const std::vector<Case>& cases() {
  static const std::vector<Case> t = {
      {"TotalCondenser", 0, [](NewtonColumn& c) { c.ktop = 0; }},
      {"PartialCondenser", 0, [](NewtonColumn& c) { c.ktop = 1; }},
      {"VapourDistillateFraction", 0, [](NewtonColumn& c) { c.ktop = 2; }},
      {"SquareRootFlows", 1, [](NewtonColumn& c) { c.ktop = 1; }},
      {"LogarithmicFlows", 2, [](NewtonColumn& c) { c.ktop = 2; }},
      {"TotalFlowForm", 0, [](NewtonColumn& c) { c.kform = 2; }},
      {"TotalFlowFormLogFlows", 2, [](NewtonColumn& c) { c.kform = 2, c.ktop = 0; }},
      {"DiagonalForm", 0, [](NewtonColumn& c) { c.kform = 3; }},
      {"VapourTemperatures", 0, [](NewtonColumn& c) { c.tv = true; }},
      {"VapourTemperaturesTotalFlowForm", 0, [](NewtonColumn& c) { c.tv = true, c.kform = 2; }},
      {"NonVolatileComponent", 0,
       [](NewtonColumn& c) {
         c.code = {0, 0, -1};
       }},
      // Stages 2 to 4 convert a fixed share of the first component's inflow into the second and
      // a temperature-dependent share of the second's into the third.
      {"ConversionReactions", 0, conversion_reactions},
      {"ConversionReactionsLogFlows", 2, conversion_reactions},
      {"DutyUnknownsAndSideDraws", 0,
       [](NewtonColumn& c) {
         c.duty = {2, 1, 1, 1, 2};
         c.lsd = {0, 0, 0, 0, -1}, c.vsd = {-1, -1, 0, -1, -1};
       }},
      {"NoBottomLiquid", 0, [](NewtonColumn&) { KDXR_KDXRC8.set(4, true); }},
      {"DistillateAndRefluxRatio", 0,
       [](NewtonColumn& c) {
         specs(c);
         KDXR_KDXRC4.r(kdxrc4::D) = 0.006, KDXR_KDXRC4.r(kdxrc4::RR) = 1.8;
       }},
      {"DistillateAndRefluxRatioBothPhases", 1,
       [](NewtonColumn& c) {
         c.ktop = 2;
         specs(c);
         KDXR_KDXRC4.r(kdxrc4::D) = 0.006, KDXR_KDXRC4.r(kdxrc4::RR) = 1.8;
       }},
      {"RefluxRatioTotalCondenser", 0,
       [](NewtonColumn& c) {
         c.ktop = 0;
         specs(c);
         KDXR_KDXRC4.r(kdxrc4::D) = 0.006, KDXR_KDXRC4.r(kdxrc4::RR) = 1.8;
       }},
      {"MassRefluxVolumeBoilupRatio", 0,
       [](NewtonColumn&) {
         KDXR_RDREA9.i(4) = 1, KDXR_RDR3X6.i(9) = 1, KDXR_RDIBAS.i(3) = 1, KDXR_RDRBAS.r(5) = 0.9;
         KDXR_RDREA9.i(5) = 1, KDXR_RDR3X6.i(10) = 1, KDXR_RDIBAS.i(11) = 2, KDXR_RDRBAS.r(13) = 1.4;
       }},
      {"BottomsBoilupRateTopTemperature", 2,
       [](NewtonColumn& c) {
         KDXR_RDREA9.i(2) = 1, KDXR_RDR3X6.i(7) = 1, KDXR_KDXRC4.r(kdxrc4::B) = 0.01;
         KDXR_RDREA9.i(6) = 1, KDXR_RDR3X6.i(11) = 1, KDXR_KDXRC4.r(kdxrc4::VN) = 0.012;
         KDXR_RDREA9.i(18) = 1, KDXR_KDXRC4.r(10) = 350.0;
         c.ktop = 1;
       }},
      {"SideDrawFlowsMoleAndMassDistillateFractionMass", 0,
       [](NewtonColumn& c) {
         c.ktop = 2;
         c.lsd = {0, 0, 1, 0, -1}, c.vsd = {-1, 0, 0, 1, 0};
         KDXR_RDIBAS.i(9) = 1, KDXR_RDRBAS.r(9) = 0.4;
       }},
      {"SpecificationValuesAsUnknowns", 0, spec_unknowns},
      {"SpecificationValuesAsUnknownsLiquidDistillate", 1,
       [](NewtonColumn& c) {
         spec_unknowns(c);
         c.ktop = 0;
       }},
      {"DistillateFractionAndDrawFlowsAsUnknowns", 0,
       [](NewtonColumn& c) {
         c.ktop = 2;
         KDXR_RDREA9.i(7) = 2;
         c.lsd = {0, 0, 2, 0, -1}, c.vsd = {-1, 0, 0, 2, 0};
       }},
      {"DistillateMassFractionUnknownSquareRootFlows", 1,
       [](NewtonColumn& c) {
         c.ktop = 2;
         KDXR_RDREA9.i(7) = -1;
         KDXR_RDIBAS.i(9) = 1, KDXR_RDRBAS.r(9) = 0.4;
         c.lsd = {0, 2, 0, 0, -1};
       }},
      {"FeedRatios", 0, [](NewtonColumn& c) { feed_ratios(c); }},
      {"FeedRatiosVapourDistillateSquareRootFlows", 1,
       [](NewtonColumn& c) {
         feed_ratios(c);
         c.ktop = 2;
       }},
      {"VaporisationEfficiency", 0, [](NewtonColumn&) { UU_KDXEFF.set(1, true); }},
      {"MurphreeEfficiency", 1, [](NewtonColumn&) { UU_KDXEFF.set(2, true); }},
      {"MurphreeEfficiencyTotalFlowForm", 0,
       [](NewtonColumn& c) {
         UU_KDXEFF.set(2, true);
         c.kform = 2;
       }},
      // Feeds whose vapour enters a Murphree tray (stage 2) and the bottom stage (which then
      // leaves off equilibrium), and a flashed feed without vapour on stage 4 (the entering
      // formula switches, its value does not).
      {"MurphreeVapourFeeds", 0, murphree_vapour_feeds},
      {"MurphreeVapourFeedsTotalFlowFormLogFlows", 2,
       [](NewtonColumn& c) {
         murphree_vapour_feeds(c);
         c.kform = 2;
       }},
      {"MurphreeVapourFeedsSquareRootFlowsTotalCondenser", 1,
       [](NewtonColumn& c) {
         murphree_vapour_feeds(c);
         c.ktop = 0;
       }},
      // Thermal Murphree trays: the Murphree relation with the vapour at a temperature of its own.
      {"ThermalMurphree", 0,
       [](NewtonColumn& c) {
         UU_KDXEFF.set(2, true);
         c.tv = true;
       }},
      {"ThermalMurphreeVapourFeedsTotalFlowForm", 0,
       [](NewtonColumn& c) {
         murphree_vapour_feeds(c);
         c.tv = true, c.kform = 2;
       }},
      {"MurphreeEfficiencyUnknowns", 0,
       [](NewtonColumn& c) {
         UU_KDXEFF.set(2, true);
         efficiency_unknowns(c);
       }},
      {"VaporisationEfficiencyUnknownsTotalFlowFormLogFlows", 2,
       [](NewtonColumn& c) {
         UU_KDXEFF.set(1, true);
         efficiency_unknowns(c);
         c.kform = 2;
       }},
      {"MurphreeEfficiencyUnknownsVapourFeeds", 1,
       [](NewtonColumn& c) {
         murphree_vapour_feeds(c);
         efficiency_unknowns(c);
       }},
      {"BothEfficienciesVapourTemperatures", 2,
       [](NewtonColumn& c) {
         UU_KDXEFF.set(1, true), UU_KDXEFF.set(2, true);
         c.tv = true;
       }},
      {"DesignSpecifications", 0, design_specs},
      {"DesignSpecificationsLogarithmicFlows", 2, design_specs},
      // The reflux enters stage 2 subcooled: at a given temperature, or some degrees below the
      // condenser's (then moving with it); the local model's departure line of the reflux.
      {"SubcooledRefluxGivenTemperature", 0,
       [](NewtonColumn&) {
         UU_KDXRC1.i(uurc1::SUBCOOL) = 1, KDXR_KDXRC5.r(kdxrc5::TSUB) = 290.0;
         UU_KDXC10.r(uufw::CSUB) = -2.6e7, UU_KDXC10.r(uufw::DSUB) = 3.5e4;
       }},
      {"SubcooledRefluxDegreesBelowCondenserLogFlows", 2,
       [](NewtonColumn& c) {
         UU_KDXRC1.i(uurc1::SUBCOOL) = 2, KDXR_KDXRC5.r(kdxrc5::DTSUB) = 8.0;
         UU_KDXC10.r(uufw::CSUB) = -2.6e7, UU_KDXC10.r(uufw::DSUB) = 3.5e4;
         c.ktop = 2;
       }},
      // Stages 2 and 4 cooled by utilities; the heat capacity's step is relative.
      {"UtilityExchangers", 0,
       [](NewtonColumn& c) {
         c.ucode = {0, -1, 0, 2, 0};
         DU_RDREA4.r(14) = 1e-7;
       }},
      {"UtilityExchangersTotalFlowForm", 1,
       [](NewtonColumn& c) {
         c.ucode = {0, 2, 0, -1, 0};
         c.kform = 2;
         DU_RDREA4.r(14) = 1e-7;
       }},
      // Appended: the dispatcher's tests pick earlier configurations by their index.
      {"EquilibriumReactions", 0, equilibrium_reactions},
      {"EquilibriumReactionsSquareRootFlows", 1, equilibrium_reactions},
      {"EquilibriumReactionsTotalFlowFormLogFlows", 2,
       [](NewtonColumn& c) {
         equilibrium_reactions(c);
         c.kform = 2;
       }},
      // Appended: the dispatcher's tests pick configurations by their place in this table.
      {"KineticReactions", 0, [](NewtonColumn& c) { kinetic_reactions(c, 12, 2, false); }},
      {"KineticReactionsPartialPressuresMolality", 2, [](NewtonColumn& c) { kinetic_reactions(c, 19, 3, false); }},
      {"KineticReactionsMassFractionsResidenceTimes", 0, [](NewtonColumn& c) { kinetic_reactions(c, 15, 5, true); }},
      {"UserKinetics", 0, [](NewtonColumn& c) { user_kinetics(c, false); }},
      {"UserKineticsResidenceTimesLogFlows", 2, [](NewtonColumn& c) { user_kinetics(c, true); }},
      {"KineticReactionsTotalFlowFormNoBottomLiquid", 1,
       [](NewtonColumn& c) {
         kinetic_reactions(c, 12, 2, true);
         c.kform = 2, c.rxset = {0, 1, 1, 1, 1};
         c.khv.back() = 0.01, c.khl.back() = 0.3;
         KDXR_KDXRC8.set(4, true);
       }},
      {"ActivityAndVapourFugacityBases", 0, [](NewtonColumn& c) { equilibrium_bases(c, 0, 18); }},
      {"ActivityAndVapourFugacityBasesTotalFlowFormLogFlows", 2,
       [](NewtonColumn& c) {
         equilibrium_bases(c, 1, 17);
         c.kform = 2;
       }},
      {"LiquidFugacityAndActivityBasesSquareRootFlows", 1, [](NewtonColumn& c) { equilibrium_bases(c, 7, 0); }},
      {"LiquidFugacityOverReferenceAndMolalityBasesTotalFlowForm", 0,
       [](NewtonColumn& c) {
         equilibrium_bases(c, 8, 3);
         c.kform = 2;
       }},
      {"VapourFugacityAndLiquidFugacityBasesLogFlows", 2, [](NewtonColumn& c) { equilibrium_bases(c, 18, 8); }},
      // Appended: the dispatcher's tests pick configurations by their place in this table.
      {"PropertySpecifications", 0, property_specs},
      {"PropertySpecificationsSquareRootFlowsTotalFlowForm", 1,
       [](NewtonColumn& c) {
         property_specs(c);
         c.kform = 2, c.ktop = 2;
       }},
      {"PropertySpecificationsLogarithmicFlowsNonVolatileComponent", 2,
       [](NewtonColumn& c) {
         property_specs(c);
         c.code = {0, 0, -1};
       }},
      // Appended: feeds whose flows are unknown multiples of their given flows.
      {"FeedFactors", 0, feed_factors},
      {"FeedFactorsMurphreeTotalFlowFormLogFlows", 2,
       [](NewtonColumn& c) {
         feed_factors(c);
         UU_KDXEFF.set(2, true);
         c.kform = 2;
       }},
      {"FeedFactorsConversionReactionsSquareRootFlows", 1,
       [](NewtonColumn& c) {
         feed_factors(c);
         conversion_reactions(c);
       }},
      {"FeedFactorsDesignSpecifications", 0,
       [](NewtonColumn& c) {
         design_specs(c);
         feed_factors(c);
       }},
      {"KineticReactionsActivities", 0, [](NewtonColumn& c) { kinetic_reactions(c, 12, 0, false); }},
      {"KineticReactionsMolalActivitiesTotalFlowFormLogFlows", 2,
       [](NewtonColumn& c) {
         kinetic_reactions(c, 19, 1, true);
         c.kform = 2;
       }},
      {"KineticReactionsActivitiesSecondFormSquareRootFlows", 1,
       [](NewtonColumn& c) { kinetic_reactions(c, 15, 7, false); }},
      // Appended: the dispatcher's tests pick configurations by their place in this table.
      {"KineticReactionsMolarities", 0, [](NewtonColumn& c) { volume_kinetics(c, 14, 4, false); }},
      {"KineticReactionsMassConcentrationsResidenceTimesLogFlows", 2,
       [](NewtonColumn& c) { volume_kinetics(c, 16, 6, true); }},
      {"KineticReactionsMolaritiesTotalFlowFormSquareRootFlows", 1,
       [](NewtonColumn& c) {
         volume_kinetics(c, 14, 6, false);
         c.kform = 2;
       }},
      {"EquilibriumReactionsMolarities", 0, [](NewtonColumn& c) { volume_equilibria(c, 4, 14); }},
      {"EquilibriumReactionsMassConcentrationsTotalFlowFormLogFlows", 2,
       [](NewtonColumn& c) {
         volume_equilibria(c, 6, 16);
         c.kform = 2;
       }},
      {"EquilibriumReactionsMolaritiesExponentialFormSquareRootFlows", 1,
       [](NewtonColumn& c) {
         volume_equilibria(c, 4, 16);
         c.rxform = {2, 2, 2, 1, 1, 2};
       }},
      {"SaltRows", 0, salt_rows},
      {"SaltRowsTotalFlowFormSquareRootFlows", 1,
       [](NewtonColumn& c) {
         salt_rows(c);
         c.rxtype = {0};  // activities: the total-liquid entry
         c.kform = 2;
       }},
      // Free water decanted in the condenser (the third component taken for the water), half of
      // it returned with the reflux: present (the condenser liquid saturated), or absent (held
      // at zero).
      {"FreeWaterPresent", 0, [](NewtonColumn& c) { free_water(c, true); }},
      {"FreeWaterPresentTotalFlowFormLogFlows", 2,
       [](NewtonColumn& c) {
         free_water(c, true);
         c.kform = 2;
       }},
      {"FreeWaterAbsentSquareRootFlows", 1, [](NewtonColumn& c) { free_water(c, false); }},
      // The feed ratios counting a varied feed (its flow factor an unknown) and a fixed one.
      {"FeedRatiosOverAVariedFeed", 0,
       [](NewtonColumn& c) {
         feed_ratios(c);
         feed_factors(c);
         c.rfeeds = {1, 3};
         KDXR_RDR3X6.i(12) = 2;
       }},
  };
  return t;
}

class EqColumn {
 public:
  NewtonColumn c;
  props::Mixture mix;
  cmb::Shape sh;
  cmb::Lists ls;
  std::vector<cmb::Item> vars, eqns;
  Int nc = 0, n = 0, nfs = 0;
  std::vector<Real> T, TV, P, Lt, Vt, Ls, Vs, S, fL, fV, Q, Hf, l, v, s, x, y, Ff, K, KV, hL, hV, hS, X;
  std::vector<Real> gamma, phiL, phiV;  // activity and fugacity coefficients of the stages
  // Molar volumes of the stages, and the local model's vapour volume line.
  std::vector<Real> Vm, Vl, vav, vbv;
  std::vector<Int> opt, ids, lbasis, vbasis;
  std::vector<Real> lrate, vrate;
  std::vector<Real> F, phi, zf, dst;  // feeds and design-specification targets
  std::vector<Real> FB, yf;           // feed flows of the distribution, feed vapour fractions
  std::vector<Real> E;                // component efficiencies
  // Property specifications: scales and the values the residuals store for the Jacobian.
  std::vector<Real> dsscale, dsv, dspv;
  // Feeds' liquid-part fractions and part enthalpies; the factors, combined feeds and feed
  // enthalpies as packed, from which unknown factors move the feeds.
  std::vector<Real> xf, hlf, hvf, phi0, Ff0, Hf0;
  // Utility exchangers: per utility its component, phase, option record, flow, UA, heat
  // capacity, inlet temperature, pressure and inlet enthalpy.
  std::vector<Int> ucode, ucomp, uphase, uopt;
  std::vector<Real> ufu, uua, ucu, utin, up, uhin;
  cmb::EqState st;
  // The local model's parameters.
  Int local = 0;
  std::vector<Real> A, B, AV, BV, Tref, aL, bL, aV, bV, w, Kb, KbV, alpha, alphaV, ga, gc, gb, gam, gamV;
  cmb::LocalModel lm;

  void local_model(Int code) {
    const size_t N = size_t(n), C = size_t(nc);
    local = code;
    for (auto* a : {&A, &B, &AV, &BV, &Tref, &aL, &bL, &aV, &bV, &Kb, &KbV}) a->assign(N, 0.0);
    for (auto* a : {&alpha, &alphaV, &ga, &gc, &gb, &gam, &gamV}) a->assign(C * N, 1.0);
    w.assign(C, 1.0);
    for (Int j = 1; j <= n; ++j) {
      const size_t q = size_t(j - 1);
      Tref[q] = T[q] + 2.0, A[q] = 0.05 * Real(j), B[q] = -3500.0, AV[q] = 0.04 * Real(j), BV[q] = -3300.0;
      aL[q] = -3.0e7, bL[q] = 4.0e4, aV[q] = -2.0e5, bV[q] = 50.0;
      for (Int i = 1; i <= nc; ++i) {
        alpha[at(i, j)] = 2.2 * std::pow(0.45, Real(i - 1)), alphaV[at(i, j)] = 2.0 * std::pow(0.5, Real(i - 1));
        ga[at(i, j)] = 0.6 - 0.4 * Real(i - 1), gc[at(i, j)] = 0.1 * Real(i), gb[at(i, j)] = 120.0 - 70.0 * Real(i);
      }
    }
    for (Int i = 1; i <= nc; ++i) w[size_t(i - 1)] = 1.0 + 0.2 * Real(i);
    auto vec = [](std::vector<Real>& a) { return RVec(a.data(), Int(a.size())); };
    auto mat = [&](std::vector<Real>& a) { return RMat(a.data(), nc, n); };
    lm.A = vec(A), lm.B = vec(B), lm.AV = vec(AV), lm.BV = vec(BV), lm.Tref = vec(Tref), lm.aL = vec(aL);
    lm.bL = vec(bL), lm.aV = vec(aV), lm.bV = vec(bV), lm.w = vec(w), lm.Kb = vec(Kb), lm.KbV = vec(KbV);
    lm.alpha = mat(alpha), lm.alphaV = mat(alphaV), lm.ga = mat(ga), lm.gc = mat(gc), lm.gb = mat(gb);
    lm.gamma = mat(gam), lm.gammaV = mat(gamV);
    lm.code = code;
    // The local model's activity coefficients are the stages'; its vapour keeps fugacity
    // coefficients of its own.
    st.gam = lm.gamma;
    // The fit's vapour volume line (a few per cent off the ideal gas) and liquid volumes.
    for (Int j = 1; j <= n; ++j) {
      const size_t q = size_t(j - 1);
      vav[q] = -0.4 + 0.02 * Real(j), vbv[q] = 2.0e-3, Vl[q] = 0.1 + 0.004 * Real(j);
    }
    for (Int j = 1; j <= n; ++j)
      for (Int i = 1; i <= nc; ++i) phiV[at(i, j)] = 0.9 + 0.03 * Real(i) - 0.01 * Real(j);
  }
  Int properties(cmb::StageDerivs* d) {
    const IVec o(opt.data(), Int(opt.size())), id(ids.data(), nc);
    const Int s = local ? cmb::local_properties(sh, id, lm, st, d) : cmb::stage_properties(sh, o, id, st, d);
    // Reactions read the activity pass and reactions per volume the volume pass, as the residual
    // and Jacobian requests do; a column without reactions has no row that reads the activity
    // pass, and the requests skip it.
    const bool reacts = std::any_of(c.rxset.begin(), c.rxset.end(), [](Int r) { return r > 0; });
    const Int a = s != 0 || !reacts ? s : cmb::activity_properties(sh, o, id, local ? &lm : nullptr, st, d);
    return a == 0 ? cmb::volume_properties(sh, o, id, local ? &lm : nullptr, st, d) : a;
  }

  bool build(const Method& m, const Case& cs, std::string& err) {
    NewtonColumn::clear_records();
    cmb::reset_ideal_gas_memo();  // another column's components may carry the same numbers
    DU_RDREA4.clear(), KDXR_KDXRC4.clear(), KDXR_RDRBAS.clear(), KDXR_RDRMOL.clear();
    KDXR_RDREA1.set(3, false), KDXR_RDREA1.set(4, false);  // the volume flags a configuration sets
    if (props::load(m.comps, m.name, mix, err) != props::kOk) return false;
    if (m.henry) {
      // ln H = A + B/T (N/m2 kg/mol): about the alcohols' measured solubilities at 25 C, with
      // heats of solution of 43 and 53 kJ/mol.
      props::Chemistry hc;
      hc.name = "EQHENRY";
      hc.henry = {{"METHANOL", {23.56, -5200.0, 0.0, 0.0}}, {"ETHANOL", {27.73, -6400.0, 0.0, 0.0}}};
      if (props::attach_chemistry(mix, hc, err) != props::kOk) return false;
    }
    if (m.sour && props::attach_chemistry(mix, sour_water_chemistry(false), err) != props::kOk) return false;
    if (props::publish(mix) != props::kOk) return false;
    // The property sets' derivatives, as a column without chemistry takes them; a configuration
    // may ask for the differences.
    KDXR_RDREA8.set(rdrea8::PROPSET, true);
    cs.set(c);
    c.rigorous = m.local == 0;
    c.dim();
    KDXR_RDREA6.i(rdrea6::XFORM) = cs.tr;
    DU_RDREA4.r(3) = 0.01, DU_RDREA4.r(4) = 1.0e7, DU_RDREA4.r(5) = 0.01, DU_RDREA4.r(10) = 0.004;
    KDXR_KDXRC4.r(kdxrc4::RDV) = 0.3;
    sh = cmb::Shape::read();
    ls = c.lists();
    Order o;
    cmb::Layout lay(sh, ls);
    lay.variables(o);
    lay.equations(o);
    vars = o.vars, eqns = o.eqns;
    nc = c.nc, n = c.nstg;
    for (Int j = 1; j <= n; ++j) nfs += (c.excl[size_t(j - 1)] & 1) ? 0 : 1;
    profiles(m);
    if (m.local) local_model(m.local);
    return true;
  }

  cmb::Layout layout() const { return cmb::Layout(sh, ls); }

  // Profiles of a working column: temperatures rising down the column, flows of a few mol/s.
  void profiles(const Method& m) {
    const size_t N = size_t(n), C = size_t(nc);
    for (auto* a : {&T, &TV, &P, &Lt, &Vt, &Ls, &Vs, &S, &fL, &fV, &Q, &Hf, &hL, &hV, &hS}) a->assign(N, 0.0);
    for (auto* a : {&l, &v, &x, &y, &K, &KV, &gamma, &phiL, &phiV}) a->assign(C * N, 0.0);
    for (auto* a : {&Vm, &Vl, &vav, &vbv}) a->assign(N, 0.0);
    s.assign(size_t(std::max<Int>(c.nsolid, 1)) * N, 0.0);
    Ff.assign(size_t(c.nc + c.nsolid) * size_t(std::max<Int>(nfs, 1)), 0.0);
    opt.assign(6 * N, 0);
    lrate.assign(N, 0.002), vrate.assign(N, 0.05), lbasis.assign(N, 0), vbasis.assign(N, 1);
    ids.resize(C);
    for (Int i = 1; i <= nc; ++i) ids[size_t(i - 1)] = i;
    for (Int j = 1; j <= n; ++j) {
      const Real w = n > 1 ? Real(j - 1) / Real(n - 1) : 0.0;
      T[size_t(j - 1)] = m.t1 + w * (m.tn - m.t1);
      TV[size_t(j - 1)] = T[size_t(j - 1)] + 1.5;
      P[size_t(j - 1)] = m.p;
      fL[size_t(j - 1)] = 1.0 + 0.05 * Real(j % 3);
      fV[size_t(j - 1)] = 1.0 + 0.03 * Real(j % 2);
      Q[size_t(j - 1)] = 1.0e4 * Real(j);
      Hf[size_t(j - 1)] = -2.0e5 * Real(j);
      for (Int i = 1; i <= nc; ++i) {
        const Int code = c.code[size_t(i - 1)];
        const Real light = std::pow(0.5, Real(i - 1));
        l[at(i, j)] = code > 0 ? 0.0 : 0.004 * (1.0 + w) * (1.0 - 0.6 * light * (1 - w)) + 0.0003 * Real(i);
        v[at(i, j)] = code < 0 ? 0.0 : 0.003 * light * (1.5 - w) + 0.0002 * Real(i);
      }
    }
    for (size_t k = 0; k < Ff.size(); ++k) Ff[k] = 0.001 * Real(1 + k % 4);
    // Solids carried down the column, a little of each on every stage.
    for (size_t k = 0; c.nsolid > 0 && k < s.size(); ++k) s[k] = 0.0004 * Real(1 + k % 3);
    solid_totals();
    const size_t nf = c.fs1.size(), nct = size_t(c.nc + c.nsolid);
    F.assign(nf, 0.0), phi.assign(nf, 0.0), zf.assign(nct * nf, 0.0), FB.assign(nf, 0.0), yf.assign(nct * nf, 0.0);
    for (size_t f = 0; f < nf; ++f) {
      F[f] = 0.01 + 0.002 * Real(f), phi[f] = 1.05 - 0.1 * Real(f), FB[f] = 0.96 * F[f];
      for (size_t i = 0; i < nct; ++i) zf[f * nct + i] = Real(i + 1 + f) / Real(nct * (nct + 1) / 2 + nct * f);
      // The vapour part richer in the lighter components.
      Real sum = 0;
      for (size_t i = 0; i < nct; ++i) sum += yf[f * nct + i] = zf[f * nct + i] * std::pow(2.0, -Real(i));
      for (size_t i = 0; i < nct; ++i) yf[f * nct + i] /= sum;
    }
    // The liquid part richer in the heavier components; parts' enthalpies apart.
    xf.assign(nct * nf, 0.0), hlf.assign(nf, 0.0), hvf.assign(nf, 0.0);
    for (size_t f = 0; f < nf; ++f) {
      Real sum = 0;
      for (size_t i = 0; i < nct; ++i) sum += xf[f * nct + i] = zf[f * nct + i] * std::pow(1.5, Real(i));
      for (size_t i = 0; i < nct; ++i) xf[f * nct + i] /= sum;
      hlf[f] = -2.6e7 + 1.0e6 * Real(f), hvf[f] = -1.9e7 + 0.5e6 * Real(f);
    }
    E.assign(C * N, 0.0);
    for (Int j = 1; j <= n; ++j)
      for (Int i = 1; i <= nc; ++i) E[at(i, j)] = 0.55 + 0.1 * Real(i) + 0.03 * Real(j);
    dst = c.dsvalue;
    dst.resize(c.dstype.size(), 0.5);
    const size_t nd = c.dstype.size();
    dsscale = c.dsscale;
    dsscale.resize(nd, DMS_RGLOB.r(dmsw::RMISS));
    dsv.assign(2 * N * nd, 0.0), dspv.assign(2 * nd, 0.0);
    // Two utilities that cool their stages: one with a stored heat capacity, one whose heat
    // capacity the rigorous properties evaluate at its stage's temperature (of component 2).
    ucode = c.ucode;
    if (!ucode.empty()) {
      ucomp = {2, 2}, uphase = {0, 0}, uopt.assign(12, 0);
      ufu = {0.05, 0.04}, uua = {2.0e4, 1.5e4}, ucu = {1.5e5, 1.5e5}, utin = {300.0, 290.0};
      up = {m.p, m.p}, uhin = {0.0, 0.0};
    }
    X.assign(vars.size(), 0.0);
    st = view();
    // Totals of the flow form: a little off the component sums, as between Newton steps.
    for (Int j = 1; j <= n; ++j) {
      Real a = 0, b = 0;
      for (Int i = 1; i <= nc; ++i) a += l[at(i, j)], b += v[at(i, j)];
      Lt[size_t(j - 1)] = sh.kform >= 2 ? 1.02 * a : a;
      Vt[size_t(j - 1)] = sh.kform >= 2 ? 0.97 * b : b;
    }
    pack();
  }

  size_t at(Int i, Int j) const { return size_t((j - 1) * nc + (i - 1)); }
  cmb::EqState view() {
    cmb::EqState e;
    auto vec = [](std::vector<Real>& a) { return RVec(a.data(), Int(a.size())); };
    auto mat = [](std::vector<Real>& a, Int r, Int cc) { return RMat(a.data(), r, cc); };
    e.T = vec(T), e.TV = vec(TV), e.P = vec(P), e.Lt = vec(Lt), e.Vt = vec(Vt), e.Ls = vec(Ls), e.Vs = vec(Vs);
    e.S = vec(S), e.fL = vec(fL), e.fV = vec(fV), e.Q = vec(Q), e.Hf = vec(Hf);
    e.l = mat(l, nc, n), e.v = mat(v, nc, n), e.x = mat(x, nc, n), e.y = mat(y, nc, n), e.K = mat(K, nc, n);
    e.KV = mat(KV, nc, n), e.s = mat(s, std::max<Int>(c.nsolid, 1), n);
    e.gam = mat(gamma, nc, n), e.phiL = mat(phiL, nc, n), e.phiV = mat(phiV, nc, n);
    e.Vm = vec(Vm), e.Vl = vec(Vl), e.vav = vec(vav), e.vbv = vec(vbv);
    e.Ff = mat(Ff, c.nc + c.nsolid, std::max<Int>(nfs, 1));
    e.hL = vec(hL), e.hV = vec(hV), e.hS = vec(hS);
    e.X = vec(X);
    e.lrate = vec(lrate), e.vrate = vec(vrate);
    e.lbasis = IVec(lbasis.data(), n), e.vbasis = IVec(vbasis.data(), n);
    e.F = vec(F), e.phi = vec(phi), e.dst = vec(dst);
    e.E = mat(E, nc, n);
    e.popt = IVec(opt.data(), Int(opt.size()));
    e.code = IVec(c.code.data(), nc);
    if (const Int nd = Int(dsscale.size()); nd > 0) {
      // The rows read the solve's working scales; the input's stay as given.
      kdx::start_property_scales();
      e.dsscale = kdx::property_scales(vec(dsscale), e.dst);
      e.dsv1 = RMat(dsv.data(), n, nd), e.dsv2 = RMat(dsv.data() + n * nd, n, nd);
      e.dspv1 = RVec(dspv.data(), nd), e.dspv2 = RVec(dspv.data() + nd, nd);
    }
    if (!ucode.empty()) {
      auto ivec = [](std::vector<Int>& a) { return IVec(a.data(), Int(a.size())); };
      e.ucode = ivec(ucode), e.ucomp = ivec(ucomp), e.uphase = ivec(uphase), e.uopt = ivec(uopt);
      e.ufu = vec(ufu), e.uua = vec(uua), e.ucu = vec(ucu), e.utin = vec(utin), e.up = vec(up), e.uhin = vec(uhin);
    }
    if (!F.empty()) e.z = mat(zf, c.nc + c.nsolid, Int(F.size())), e.yf = mat(yf, c.nc + c.nsolid, Int(F.size()));
    e.FB = vec(FB);
    if (!F.empty()) e.xf = mat(xf, c.nc + c.nsolid, Int(F.size())), e.hlf = vec(hlf), e.hvf = vec(hvf);
    if (!c.cvflag.empty()) {
      e.cvflag = IVec(c.cvflag.data(), Int(c.cvflag.size()));
      e.cvfixed = vec(c.cvfixed), e.cvcoef = vec(c.cvcoef);
    }
    if (!c.rxlink.empty()) e.rxlink = vec(c.rxlink), e.rxform = IVec(c.rxform.data(), Int(c.rxform.size()));
    if (!c.kk0.empty()) {
      e.kk0 = vec(c.kk0), e.ktn = vec(c.ktn), e.kea = vec(c.kea), e.kt0 = vec(c.kt0), e.kexp = vec(c.kexp);
      e.khv = vec(c.khv), e.ktv = vec(c.ktv), e.khl = vec(c.khl), e.ktl = vec(c.ktl);
      e.khkv = IVec(c.khkv.data(), Int(c.khkv.size())), e.khkl = IVec(c.khkl.data(), Int(c.khkl.size()));
    }
    return e;
  }

  // Each stage's solids total from its solid flows.
  void solid_totals() {
    for (Int j = 1; j <= n && c.nsolid > 0; ++j) {
      Real t = 0;
      for (Int k = 1; k <= c.nsolid; ++k) t += s[size_t((j - 1) * c.nsolid + k - 1)];
      S[size_t(j - 1)] = t;
    }
  }
  // The unknowns as the packing writes them, and back.
  Real to_x(Real f) const { return KDXR_RDREA6.i(rdrea6::XFORM) == 1 ? std::sqrt(f) : KDXR_RDREA6.i(rdrea6::XFORM) == 2 ? std::log(f) : f; }
  Real from_x(Real u) const { return KDXR_RDREA6.i(rdrea6::XFORM) == 1 ? u * u : KDXR_RDREA6.i(rdrea6::XFORM) == 2 ? std::exp(u) : u; }
  void pack() {
    walk(true);
    phi0 = phi, Ff0 = Ff, Hf0 = Hf;
  }
  void unpack() {
    walk(false);
    // The free water returned with the reflux follows the decanted flow.
    if (sh.fw) UU_KDXC11.r(uufw::FWR) = UU_KDXC11.r(uufw::FWP) * UU_KDXC11.r(7);
    solid_totals();
    move_feeds();
    follow_anchors();
    utility_duties();
    if (sh.kform < 2)
      for (Int j = 1; j <= n; ++j) {
        Real a = 0, b = 0;
        for (Int i = 1; i <= nc; ++i) a += l[at(i, j)], b += v[at(i, j)];
        Lt[size_t(j - 1)] = a, Vt[size_t(j - 1)] = b;
      }
  }
  // Feeds whose factors are unknowns: their liquid and vapour parts move the combined feeds and
  // the feed enthalpies of the stages taking them, from the packed state.
  void move_feeds() {
    if (phi0.size() != phi.size()) return;
    std::copy(Ff0.begin(), Ff0.end(), Ff.begin()), std::copy(Hf0.begin(), Hf0.end(), Hf.begin());
    const size_t nct = size_t(c.nc + c.nsolid);
    for (size_t f = 0; f < phi.size(); ++f) {
      if (c.ffcode[f] >= 0) continue;
      const Real d = (phi[f] - phi0[f]) * FB[f], vf = std::clamp(c.fvf[f], 0.0, 1.0);
      Int slot = 0;
      for (Int j = 1; j <= n; ++j) {
        if (c.excl[size_t(j - 1)] & 1) continue;
        ++slot;
        const bool liq = c.fs1[f] == j, vap = c.fs2[f] == j && c.fvf[f] > 0.0;
        for (size_t i = 0; i < nct; ++i)
          Ff[size_t(slot - 1) * nct + i] += d * ((liq ? (1 - vf) * xf[f * nct + i] : 0.0) + (vap ? vf * yf[f * nct + i] : 0.0));
        Hf[size_t(j - 1)] += d * ((liq ? (1 - vf) * hlf[f] : 0.0) + (vap ? vf * hvf[f] : 0.0));
      }
    }
  }

  // Efficiencies that follow an anchor's unknown, or the line between two anchors', as the
  // unpacking sets them.
  void follow_anchors() {
    const IVec anchor = cmb::in_list(c.intv(), 53, nc * n), ref = cmb::in_list(c.intv(), 54, nc * n);
    if (!anchor.size() || !ref.size() || c.effflag.size() < size_t(nc * n)) return;
    for (Int j = 1; j <= n; ++j)
      for (Int i = 1; i <= nc; ++i) {
        const Int k = (j - 1) * nc + i, f = c.effflag[size_t(k - 1)];
        if (f != -1 && f != 2) continue;
        const Int a = anchor(k), p = ref(k), span = c.effn[size_t(k - 1)];
        const Real ea = E[at(p, a)];
        E[at(i, j)] = span >= 1 ? ea + (E[at(p, a + span)] - ea) * Real(j - a) / Real(span) : ea;
      }
  }

  // The duty of a stage on a utility, as the unpacking forms it from the stage temperature.
  void utility_duties() {
    for (Int j = 1; j <= Int(ucode.size()); ++j) {
      const Int c = ucode[size_t(j - 1)];
      if (c == 0) continue;
      const size_t m = size_t(std::abs(c) - 1);
      if (c > 0 && !local) {
        Int st = 0;
        DU_KOLCPA(&j, &T[size_t(j - 1)], &ucomp[m], &uopt[6 * m], &up[m], &utin[m], &uphase[m], &ucu[m], &uua[m],
                  &ufu[m], &uhin[m], &st);
        EXPECT_EQ(st, 0) << "the utility of stage " << j;
      }
      Q[size_t(j - 1)] = uua[m] * (utin[m] - T[size_t(j - 1)]) / (0.5 * uua[m] / (ufu[m] * ucu[m]) + 1.0);
    }
  }
  void walk(bool in) {
    using cmb::K;
    const Real sf = DU_RDREA4.r(3), shs = DU_RDREA4.r(4), stf = DU_RDREA4.r(5);
    for (size_t k = 0; k < vars.size(); ++k) {
      const cmb::Item& it = vars[k];
      const size_t j = size_t(it.s - 1);
      Real* flow = nullptr;
      Real scale = 1.0;
      switch (it.kind) {
        case K::CLIQ: flow = &l[at(it.a, it.s)]; break;
        case K::CVAP: flow = &v[at(it.a, it.s)]; break;
        case K::TLIQ: flow = &Lt[j]; break;
        case K::TVAP: flow = &Vt[j]; break;
        case K::TEMP: scale = 1 / stf; break;
        case K::TEMPV: scale = 1 / stf; break;
        case K::DUTY: scale = sf * shs; break;
        default: break;
      }
      Real* plain = nullptr;
      // Specification values and design-specification targets, in the packing's scales.
      if (it.kind == K::SPEC) plain = &spec_value(it.a, it.b, scale);
      if (it.kind == K::PCOND_TEMP) plain = &KDXR_KDXRC4(10).r, scale = 1 / stf;
      if (it.kind == K::DSVAR) {
        const Int t = c.dstype[size_t(it.a - 1)];
        plain = &dst[size_t(it.a - 1)];
        scale = (t == 3 || t == 22 || t == 23 || t == 28) ? sf : t == 5 ? 1 / stf : 1.0;
        if (t >= 6 && t <= 8) scale = dsscale[size_t(it.a - 1)];
      }
      if (it.kind == K::RDV) plain = &distillate_fraction();
      if (it.kind == K::LIQ_SDFLOW) plain = &lrate[j], scale = sf;
      if (it.kind == K::VAP_SDFLOW) plain = &vrate[j], scale = sf;
      if (it.kind == K::TEMP) plain = &T[j];
      if (it.kind == K::TEMPV) plain = &TV[j];
      if (it.kind == K::LSDR) plain = &fL[j];
      if (it.kind == K::VSDR) plain = &fV[j];
      if (it.kind == K::DUTY) plain = &Q[j];
      if (it.kind == K::EFF) plain = &E[at(it.a, it.s)];
      if (it.kind == K::FFAC) plain = &phi[size_t(it.a - 1)];
      if (it.kind == K::CSLD) plain = &s[size_t(it.a - 1) + j * size_t(c.nsolid)];
      if (it.kind == K::FREEW) plain = &UU_KDXC11(uufw::FWP).r;
      if (flow) {
        if (in)
          X[k] = to_x(*flow);
        else
          *flow = from_x(X[k]);
      } else if (plain) {
        if (in)
          X[k] = *plain / scale;
        else
          *plain = X[k] * scale;
      }
    }
  }

  // The record word of the distillate vapour fraction in its basis.
  static Real& distillate_fraction() {
    const Int b = KDXR_RDIBAS.i(9);
    return b == 1 ? KDXR_RDRBAS(9).r : b == 2 ? KDXR_RDRBAS(10).r : KDXR_KDXRC4(kdxrc4::RDV).r;
  }

  // The record word that holds column specification `kind` (1..8 in the walk's order) of item b,
  // and the scale of its unknown.
  static Real& spec_value(Int kind, Int b, Real& scale) {
    static const int count[8] = {6, 7, 8, 9, 10, 11, 14, 14};
    static const int own[8] = {1, 2, 10, 3, 11, 4, 12, 12}, mole[8] = {6, 7, 2, 4, 3, 5, 13, 14};
    static const int mass[8] = {1, 3, 11, 5, 13, 7, 15, 16}, vol[8] = {2, 4, 12, 6, 14, 8, 17, 18};
    const size_t k = size_t(kind - 1);
    const Int basis = KDXR_RDR3X6.i(count[k]) == 1 ? KDXR_RDIBAS.i(own[k]) : KDXR_RDREA9.i(int(24 + b));
    scale = kind == 3 ? DU_RDREA4.r(16) : kind == 5 ? DU_RDREA4.r(17) : kind >= 7 ? 1.0 : DU_RDREA4.r(3);
    if (basis == 1) return KDXR_RDRBAS(mass[k]).r;
    if (basis == 2) return KDXR_RDRBAS(vol[k]).r;
    return kind >= 7 ? KDXR_RDRMOL(mole[k]).r : KDXR_KDXRC4(mole[k]).r;
  }

  Int residual(std::vector<Real>& f) {
    unpack();
    const Int s0 = properties(nullptr);
    if (s0 != 0) return s0;
    f.assign(eqns.size(), 0.0);
    const cmb::Layout lay = layout();
    return cmb::residuals(lay, sh, ls, st, RVec(f.data(), Int(f.size()))).status;
  }
};

}  // namespace kdx::test
