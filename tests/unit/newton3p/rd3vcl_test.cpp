// The attributes of the three-phase Newton unknowns for an engine that solves the flowsheet: one
// kind, type and scale per unknown of the walk and none past it, over a table of columns; the
// scale turns each packed unknown back into the column's quantity; the input's specified values
// are given, the manipulated variables free.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/du/records.h"
#include "src/newton3p/newton3p.h"
#include "src/newton3p/values.h"
#include "src/records/records.h"
#include "tests/unit/newton3p/state3.h"

namespace kdx::test {
namespace {

using rd3::Item;
using rd3::K;

class Rd3vclAttributes : public ::testing::Test {
 protected:
  void SetUp() override {
    Column3::clear_records();
    for (int w = 1; w <= 22; ++w) DU_RDREA4.r(w) = kMiss;
    DU_RDREA4.r(3) = 2.0, DU_RDREA4.r(4) = 3.0e4, DU_RDREA4.r(5) = 0.01, DU_RDREA4.r(15) = 1.0e5, DU_RDREA4.r(18) = 0.03;
    for (int w = 19; w <= 22; ++w) DU_RDREA4.r(w) = 0.1 * w;
  }
};

struct VclLists {
  std::vector<Int> kind, type;
  std::vector<Real> scale;
};

constexpr Int kVclSentinel = -777;

VclLists vcl_attributes(const rd3::Layout& lay, const rd3::State& st, const rd3::Settings& se, Int nvar) {
  VclLists a;
  a.kind.assign(size_t(nvar + 2), kVclSentinel), a.type.assign(size_t(nvar + 2), kVclSentinel);
  a.scale.assign(size_t(nvar + 2), Real(kVclSentinel));
  rd3::RD3VCL(lay, st, se, IVec(a.kind.data(), nvar + 2), IVec(a.type.data(), nvar + 2),
              RVec(a.scale.data(), nvar + 2), nvar);
  return a;
}

Column3 vcl_pumparound() {
  Column3 c = two_liquids();
  c.label = "a pumparound from stage 3 to stage 2, its flow and return temperature given";
  c.npi = 1, c.npa = 1;
  c.grow();
  c.d1[2] = {{0, Column3::kFree}, {4, Column3::kFree}};
  c.l1[3] = 1, c.dc[3] = 1, c.d1[3] = {{2, Column3::kFree}};
  c.pakind = {2}, c.padraw = {3}, c.parec = {0, 0, 2, 0, 2, 0};
  return c;
}

Column3 vcl_specs() {
  Column3 c = two_liquids();
  c.label = "reflux ratio and distillate as unknowns, a design specification";
  c.rea9[3] = 2, c.r3x6[8] = 1, c.rea9[1] = 2, c.r3x6[6] = 1;
  c.dsin = true, c.ndspec = 1, c.dstype = {5}, c.dscode = {2}, c.dsact = {1}, c.dsref = {2};
  return c;
}

Column3 vcl_streams() {
  Column3 c = two_liquids();
  c.label = "stream-variable form: feeds, products and heat streams first";
  c.sv = true, c.nin = 1;
  return c;
}

// Over a table of columns the attributes fill exactly the NVAR places the walk and the dimension
// service count, each with a type of the engine's table and a finite scale.
TEST_F(Rd3vclAttributes, OneAttributeForEveryUnknownOfTheWalkAndNonePastIt) {
  for (Column3 (*make)() : {two_liquids, vcl_pumparound, vcl_specs, vcl_streams}) {
    Column3 c = make();
    SCOPED_TRACE(c.label);
    c.build();
    const rd3::Layout lay(c.sh, c.ls);
    Owned o(c);
    const rd3::Counts n = rd3::count(lay);
    Int nvar = 0, neqn = 0, nnz = 0;
    rd3::RD3DIM(lay, nvar, neqn, nnz, IVec(), IVec());
    ASSERT_EQ(nvar, n.nvar);
    const VclLists a = vcl_attributes(lay, o.st, settings(0, c.sv), nvar);
    for (Int k = 0; k < nvar; ++k) {
      EXPECT_GE(a.kind[size_t(k)], 0) << k + 1;
      EXPECT_LE(a.kind[size_t(k)], 3) << k + 1;
      EXPECT_GE(a.type[size_t(k)], 3) << k + 1;
      EXPECT_LE(a.type[size_t(k)], 85) << k + 1;
      EXPECT_TRUE(std::isfinite(a.scale[size_t(k)]) && a.scale[size_t(k)] > 0.0) << k + 1;
    }
    for (size_t k = size_t(nvar); k < a.kind.size(); ++k) {
      EXPECT_EQ(a.kind[k], kVclSentinel);
      EXPECT_EQ(a.type[k], kVclSentinel);
    }
  }
}

// quantity = scale x unknown: the packed temperatures, pressures, flows and fractions come back
// as the column's own values in the engine's units, and the stage items are computed (kind 0).
TEST_F(Rd3vclAttributes, TheScaleTurnsEachPackedUnknownIntoTheColumnsQuantity) {
  Column3 c = two_liquids();
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  Owned o(c);
  const rd3::Settings se = settings(0, false);
  rd3::ColumnValues val(lay, o.st, se);
  Int status = -1;
  const Packed p = pack(lay, val, status);
  ASSERT_EQ(status, 0);
  const Int nvar = Int(p.x.size());
  const VclLists a = vcl_attributes(lay, o.st, se, nvar);
  Int checked = 0;
  for (size_t k = 0; k < p.items.size(); ++k) {
    const Item& it = p.items[k];
    const size_t s = size_t(it.j - 1);
    const Real q = a.scale[k] * p.x[k];
    Real want = 0.0;
    Int type = 0;
    switch (it.kind) {
      case K::TEMP: want = o.T[s], type = 22; break;
      case K::CLQ1: want = o.l1[s * size_t(c.nc) + size_t(it.a - 1)], type = 11; break;
      case K::CLQ2: want = o.l2[s * size_t(c.nc) + size_t(it.a - 1)], type = 11; break;
      case K::CVAP: want = o.v[s * size_t(c.nc) + size_t(it.a - 1)], type = 11; break;
      case K::TLQ1: want = o.L1[s], type = 11; break;
      case K::TLQ2: want = o.L2[s], type = 11; break;
      case K::TVAP: want = o.V[s], type = 11; break;
      default: continue;
    }
    ++checked;
    EXPECT_NEAR(q, want, 1e-12 * std::fabs(want)) << "unknown " << k + 1 << " item " << it.j;
    EXPECT_EQ(a.type[k], type) << k + 1;
    EXPECT_EQ(a.kind[k], 0) << k + 1;
  }
  EXPECT_GT(checked, 10);
}

// The given pumparound flow and return temperature, the reflux ratio and distillate whose values
// the input gives, and the temperature a design specification fixes are given (3); a reflux ratio
// a design specification varies is free (2); a ratio scale the engine already has is kept.
TEST_F(Rd3vclAttributes, GivenAndVariedQuantitiesHaveTheirKinds) {
  {
    Column3 c = vcl_pumparound();
    c.build();
    const rd3::Layout lay(c.sh, c.ls);
    Owned o(c);
    std::vector<Real> pareal(6, 0.0);
    pareal = {4.0, 0.0, 0.0, 320.0, 0.0, 0.0};
    o.st.pareal = RVec(pareal.data(), 6);
    rd3::ColumnValues val(lay, o.st, settings(0, false));
    Int status = -1;
    const Packed p = pack(lay, val, status);
    ASSERT_EQ(status, 0);
    const VclLists a = vcl_attributes(lay, o.st, settings(0, false), Int(p.x.size()));
    const Int q = lay.positions().pafirst[1] - 1;
    ASSERT_GE(q, 0);
    EXPECT_EQ(a.kind[size_t(q)], 3);
    EXPECT_EQ(a.kind[size_t(q + 1)], 3);
    EXPECT_EQ(a.type[size_t(q)], 11);       // a molar flow
    EXPECT_EQ(a.type[size_t(q + 1)], 22);   // a temperature
    EXPECT_NEAR(a.scale[size_t(q)] * p.x[size_t(q)], 4.0, 1e-12);
    EXPECT_NEAR(a.scale[size_t(q + 1)] * p.x[size_t(q + 1)], 320.0, 1e-9);
  }
  for (bool varied : {false, true}) {
    SCOPED_TRACE(varied ? "reflux ratio varied" : "reflux ratio given");
    Column3::clear_records();
    DU_RDREA4.r(16) = 2.5;
    Column3 c = vcl_specs();
    if (varied) c.nvary = 1, c.mvtype = {6}, c.mvidx = {1}, c.mvact = {1};
    c.build();
    std::vector<Real> realv(2600, kMiss);
    realv[52 - 1] = 3.0, realv[56 - 1] = 1.5;
    c.ls.realv = RVec(realv.data(), Int(realv.size()));
    const rd3::Layout lay(c.sh, c.ls);
    Owned o(c);
    const rd3::Counts n = rd3::count(lay);
    const VclLists a = vcl_attributes(lay, o.st, settings(0, false), n.nvar);
    const Int rr = lay.positions().grp[3] - 1, d = lay.positions().grp[1] - 1, ds = lay.positions().grp[16] - 1;
    EXPECT_EQ(a.kind[size_t(rr)], varied ? 2 : 3);
    EXPECT_EQ(a.kind[size_t(d)], 3);
    EXPECT_EQ(a.kind[size_t(ds)], 3);
    EXPECT_EQ(a.type[size_t(ds)], 22);
    EXPECT_EQ(a.type[size_t(rr)], 44);
    EXPECT_DOUBLE_EQ(a.scale[size_t(rr)], 2.5);
    EXPECT_DOUBLE_EQ(DU_RDREA4.r(16), 2.5);
  }
}

// In the stream form the feed's unknowns are the flowsheet's inputs (kind 1) with the stream
// types in their order: component flows, total flow, molar enthalpy, pressure.
TEST_F(Rd3vclAttributes, TheFeedsUnknownsAreInputsOfTheStreamTypes) {
  Column3 c = vcl_streams();
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  Owned o(c);
  const rd3::Counts n = rd3::count(lay);
  rd3::Settings se = settings(0, true);
  se.f0 = 2.0, se.h0 = 3.0e4;
  const VclLists a = vcl_attributes(lay, o.st, se, n.nvar);
  const Int nct = c.sh.nctot;
  for (Int k = 1; k <= nct + 3; ++k) {
    EXPECT_EQ(a.kind[size_t(k - 1)], 1) << k;
    const Int want = k <= nct + 1 ? 11 : k == nct + 2 ? 39 : 20;
    EXPECT_EQ(a.type[size_t(k - 1)], want) << k;
  }
  EXPECT_DOUBLE_EQ(a.scale[0], se.f0);
  EXPECT_DOUBLE_EQ(a.scale[size_t(nct + 1)], se.h0);
  EXPECT_DOUBLE_EQ(a.scale[size_t(nct + 2)], se.p0);
  // The stage items' unknowns that follow are the column's (computed).
  EXPECT_EQ(a.kind[size_t(nct + 3)], 0);
}

// Collects the walk's unknowns in their order.
struct VclWalkItems : rd3::Sink {
  std::vector<Item> items;
  void var(const Item& it) override { items.push_back(it); }
};

// The hydraulic unknowns of a stage with a tray panel (code 4) in the stream form: every pressure
// difference (the stage's, the dry tray's and the panel's) comes back in pressure units through
// the column's pressure scale; the panel's six entries carry the engine's types in their order.
TEST_F(Rd3vclAttributes, EveryPressureDifferenceOfAHydraulicStageTakesThePressureScale) {
  Column3 c = Column3::plain("a hydraulic stage with a tray panel, stream form");
  c.sv = true, c.hyd = true, c.r3x6[15] = 1;
  c.hykind = {2, 4, 0, 6}, c.hypanel = {0, 1, 0, 0}, c.hyvflag = {0, 0, 0, 0};
  c.hyreal = {Column3::kFree, Column3::kFree, Column3::kFree, Column3::kFree};
  c.build();
  const rd3::Layout lay(c.sh, c.ls);
  Owned o(c);
  const rd3::Counts n = rd3::count(lay);
  rd3::Settings se = settings(0, true);
  se.p0 = 2.5e5;
  const VclLists a = vcl_attributes(lay, o.st, se, n.nvar);
  VclWalkItems walk;
  lay.variables(walk);
  ASSERT_EQ(Int(walk.items.size()), n.nvar);
  Int drops = 0, panel = 0;
  const Int panel_types[7] = {0, 44, 75, 17, 17, 25, 44};
  for (size_t k = 0; k < walk.items.size(); ++k) {
    const Item& it = walk.items[k];
    if (it.kind != K::HY) continue;
    if (a.type[k] == 75) {
      ++drops;
      EXPECT_DOUBLE_EQ(a.scale[k], se.p0) << "unknown " << k + 1 << " group " << it.a << " entry " << it.p;
    }
    if (it.a == rd3::HY_PANEL) {
      ++panel;
      EXPECT_EQ(a.type[k], panel_types[it.p]) << "panel entry " << it.p;
    }
  }
  EXPECT_EQ(panel, 6);
  EXPECT_GE(drops, 3);  // stage 2's pressure drop, its dry-tray drop and its panel's
}

}  // namespace
}  // namespace kdx::test
