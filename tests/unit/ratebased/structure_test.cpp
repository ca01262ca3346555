// The rate-based Newton system's structure: one walk gives the dimensions, the block index, the
// names, the pattern and the packing; they must agree entry by entry and position by position,
// and the counts must be those of the column's physics (a position balances its unknowns).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/ratebased/structure/structure.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/name_list.h"
#include "tests/support/messages.h"
#include "tests/support/records.h"
#include "tests/unit/ratebased/column_rb.h"

namespace kdx::test {
namespace {

// Records every unknown and row of a walk with its position and its entries.
struct Recorder : vt::Sink {
  std::vector<vt::Item> vars, rows;
  std::vector<std::vector<Int>> entries;
  std::vector<Int> var_seg, row_seg;
  Int j = 0;
  void position(Int s) override { j = s; }
  void var(const vt::Item& e) override { vars.push_back(e), var_seg.push_back(j); }
  void eqn(const vt::Item& e) override { rows.push_back(e), row_seg.push_back(j), entries.emplace_back(); }
  bool wants_entries() const override { return true; }
  void entry(Int c) override { entries.back().push_back(c); }
};

Recorder record(const vt::Layout& lay) {
  Recorder r;
  lay.variables(r);
  lay.equations(r);
  return r;
}

// Unknowns and rows of position j.
std::pair<Int, Int> per_seg(const Recorder& r, Int j) {
  return {Int(std::count(r.var_seg.begin(), r.var_seg.end(), j)), Int(std::count(r.row_seg.begin(), r.row_seg.end(), j))};
}

class Structure : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 12);
    dms::clear_messages();
    reset_records();
    UU_KDXRC1.i(uurc1::LEVEL) = 5;
  }
  void TearDown() override { vt::install_column(nullptr); }
};

// A column state with a plausible physical value for every unknown the walk lays out.
struct MapValues : vt::Values {
  std::map<std::tuple<int, Int, Int, Int, Int>, Real> v;
  static std::tuple<int, Int, Int, Int, Int> key(const vt::Item& e) { return {int(e.kind), e.j, e.a, e.b, e.p}; }
  static Real guess(const vt::Item& e) {
    switch (e.kind) {
      case vt::K::LMFRC: case vt::K::VMFRC: case vt::K::XINTF: case vt::K::YINTF: case vt::K::LF_MFRAC: case vt::K::VF_MFRAC:
      case vt::K::LMIX_MFRAC: case vt::K::VMIX_MFRAC: case vt::K::LAVG_MFRAC: case vt::K::VAVG_MFRAC: return 0.1 * Real(e.a) + 0.05;
      case vt::K::TLIQ: case vt::K::TVAP: case vt::K::LMIX_FLOW: case vt::K::VMIX_FLOW: case vt::K::LAVG_FLOW: case vt::K::VAVG_FLOW: return 40.0 + Real(e.j);
      case vt::K::TEMP: case vt::K::VAP_TEMP: case vt::K::TINTF: case vt::K::LF_TEMP: case vt::K::VF_TEMP: case vt::K::LMIX_TEMP:
      case vt::K::VMIX_TEMP: case vt::K::LAVG_TEMP: case vt::K::VAVG_TEMP: case vt::K::PCOND_TEMP: return 350.0 + Real(e.j);
      case vt::K::PRES: case vt::K::PRES_AVG: case vt::K::PSPEC: case vt::K::PRES_BOT: return 1.0e5 + 1000.0 * Real(e.j);
      case vt::K::PDROP: case vt::K::PDROP_SEC: return 700.0;
      case vt::K::FLUX: case vt::K::FLUXLB: case vt::K::FLUXVB: case vt::K::LF_FLUX: case vt::K::VF_FLUX: return 0.3;
      case vt::K::HFLUX: return 20.0;
      case vt::K::EQEXT: case vt::K::KNEXT: case vt::K::LF_EQEXT: case vt::K::LF_KNEXT: case vt::K::VF_EQEXT: case vt::K::VF_KNEXT: return 0.01;
      case vt::K::LSDR: case vt::K::VSDR: case vt::K::XVFRAC: case vt::K::RATIO_DVAP: return 0.5;
      case vt::K::EPOTEN: return -0.02;
      case vt::K::FLD_APP: return 0.7;
      default: return 2.0;
    }
  }
  bool get(const vt::Item& e, Real& x) const override {
    const auto it = v.find(key(e));
    if (it != v.end()) return x = it->second, true;
    return x = guess(e), true;
  }
  bool set(const vt::Item& e, Real x) override { return v[key(e)] = x, true; }
};

// Takes a guessed value for every unknown of the walk into the state.
struct Fill : vt::Sink {
  MapValues& m;
  explicit Fill(MapValues& mv) : m(mv) {}
  void var(const vt::Item& e) override { m.v[MapValues::key(e)] = MapValues::guess(e); }
};

struct Config {
  const char* name;
  void (*set)(ColumnRB&);
  bool square;  // every position balances its unknowns with its rows
};

const Config kConfigs[] = {
    {"equilibrium", [](ColumnRB& c) { c.transfer = false; }, true},
    {"packing", [](ColumnRB&) {}, true},
    {"trays", [](ColumnRB& c) { c.sec_type = 2; }, true},
    {"films_without_resistance", [](ColumnRB& c) { c.lfc = c.vfc = 0, c.lfp = c.vfp = 0; }, true},
    {"reacting_films", [](ColumnRB& c) { c.lfc = c.vfc = 2, c.reactions = true; }, true},
    {"discretised_films", [](ColumnRB& c) { c.lfc = c.vfc = 3, c.lfp = 3, c.vfp = 2; }, true},
    {"discretised_reacting", [](ColumnRB& c) { c.lfc = c.vfc = 3, c.lfp = 2, c.vfp = 2, c.reactions = true; }, true},
    {"equilibrium_reactions", [](ColumnRB& c) { c.transfer = false, c.reactions = true; }, true},
    {"plug_flow", [](ColumnRB& c) { c.flow = 2, c.pres = true; }, false},
    {"mixed_plug", [](ColumnRB& c) { c.flow = 3; }, true},
    {"pressures", [](ColumnRB& c) { c.pres = true; }, false},
    {"vapour_fraction", [](ColumnRB& c) { c.transfer = false, c.xv = true; }, true},
    {"side_draw", [](ColumnRB& c) { c.sidedraw = true; }, true},
    {"electrolytes", [](ColumnRB& c) { c.elec = true, c.lfc = 3, c.lfp = 2; }, true},
    {"flooding_stage", [](ColumnRB& c) { c.nbf = 3; }, false},
    {"ends_rate_based", [](ColumnRB& c) { c.ends_eq = false; }, true},
    {"feed_factor", [](ColumnRB& c) { c.ffac = true; }, false},
    {"specifications", [](ColumnRB& c) { c.rea9[3] = 2, c.r3x6[8] = 1, c.rea9[6] = 1, c.r3x6[11] = 1, c.rea9[18] = 2; }, false},
    {"liquid_only_component", [](ColumnRB& c) { c.nc = 4, c.v = {0, 0, -1, 1}; }, true},
    {"divided_sump", [](ColumnRB& c) { c.sump = true; }, false},
    {"design_specifications", [](ColumnRB& c) { c.designs = true; }, false},
    {"design_specifications_feed_factor", [](ColumnRB& c) { c.designs = true, c.ffac = true; }, false},
    {"stream_variables", [](ColumnRB& c) { c.sv = true; }, false},
    {"pressure_drop_links", [](ColumnRB& c) { c.pres = true, c.ipkd = true, c.r3x6[15] = 1; }, false},
    {"stream_variables_pressures", [](ColumnRB& c) { c.sv = true, c.pres = true, c.reactions = true, c.lfc = c.vfc = 2; }, false},
};

class Table : public Structure, public ::testing::WithParamInterface<Config> {};

// Dimensions, names, pattern, block index and packing of one configuration agree position by
// position, and every position balances its unknowns with its rows where nothing couples it to
// the column-wide rows.
TEST_P(Table, ServicesAgreePositionByPosition) {
  ColumnRB col;
  GetParam().set(col);
  col.build();
  const vt::Layout lay(col.sh, col.ls);
  const Recorder r = record(lay);
  const Int nseg = col.sh.nseg();
  Int nvar = 0, neqn = 0, nnz = 0;
  ASSERT_EQ(vt::VTF_RD3DIM(lay, nvar, neqn, nnz), 0);
  ASSERT_EQ(nvar, Int(r.vars.size()));
  ASSERT_EQ(neqn, Int(r.rows.size()));
  const vt::Counts c = vt::count(lay);
  ASSERT_EQ(Int(c.eqstart.size()), nseg + 1);
  const auto& base = lay.positions().base;
  for (Int j = 1; j <= nseg; ++j) {
    const auto [nv, ne] = per_seg(r, j);
    EXPECT_EQ(base[size_t(j + 1)] - base[size_t(j)], nv) << "position " << j;
    EXPECT_EQ(c.eqstart[size_t(j)] - c.eqstart[size_t(j - 1)], ne) << "position " << j;
    if (GetParam().square) {
      EXPECT_EQ(nv, ne) << "position " << j << " of " << GetParam().name;
    }
  }
  if (GetParam().square) {
    EXPECT_EQ(nvar, neqn);
  }

  // Names: one per unknown and row, unique, each carrying its position's label.
  std::vector<Word> vn(static_cast<size_t>(8 * nvar)), en(static_cast<size_t>(8 * neqn));
  Int st = 0;
  vt::VTF_RD3NAM(lay, nvar, vn.data(), neqn, en.data(), st);
  EXPECT_EQ(st, 0) << message_text();
  const vt::Namer namer(lay);
  for (Int k = 1; k <= nvar; ++k) {
    const Int j = r.var_seg[size_t(k - 1)];
    const vt::Item& e = r.vars[size_t(k - 1)];
    if (j < 1 || j > nseg || e.kind == vt::K::RATIO_DVAP) continue;  // stream and column-wide unknowns carry no position
    EXPECT_NE(kdx::name_text(vn.data(), k).find("_" + namer.label(j)), std::string::npos) << kdx::name_text(vn.data(), k);
  }

  // Pattern: in the unknowns' range, rows in their position's range, no empty row or column,
  // no entry twice.
  std::vector<Int> irow(static_cast<size_t>(nnz)), jcol(static_cast<size_t>(nnz));
  st = 0;
  vt::VTF_RD3SPR(lay, nnz, IVec(irow.data(), nnz), IVec(jcol.data(), nnz), neqn, st);
  ASSERT_EQ(st, 0) << message_text();
  std::vector<int> row_used(size_t(neqn + 1), 0), col_used(size_t(nvar + 1), 0);
  std::set<std::pair<Int, Int>> seen;
  for (Int k = 0; k < nnz; ++k) {
    ASSERT_GE(jcol[size_t(k)], 1);
    ASSERT_LE(jcol[size_t(k)], nvar);
    ASSERT_GE(irow[size_t(k)], 1);
    ASSERT_LE(irow[size_t(k)], neqn);
    EXPECT_TRUE(seen.insert({irow[size_t(k)], jcol[size_t(k)]}).second) << "row " << irow[size_t(k)];
    row_used[size_t(irow[size_t(k)])] = col_used[size_t(jcol[size_t(k)])] = 1;
    if (k > 0) {
      EXPECT_GE(irow[size_t(k)], irow[size_t(k - 1)]);
    }
  }
  for (Int i = 1; i <= neqn; ++i) EXPECT_EQ(row_used[size_t(i)], 1) << kdx::name_text(en.data(), i);
  // An inlet stream's total flow and pressure are the upstream block's to fix: the column's rows
  // read only the parts its balances take.
  for (Int k = 1; k <= nvar; ++k) {
    if (r.vars[size_t(k - 1)].kind == vt::K::STRIN) continue;
    EXPECT_EQ(col_used[size_t(k)], 1) << kdx::name_text(vn.data(), k);
  }

  // Block index: each kind is the position of its group's first unknown.
  const vt::BlockIndex ix = vt::VTIXIN(lay);
  for (Int j = 1; j <= nseg; ++j) {
    const auto first = [&](vt::K k) -> Int {
      for (size_t n = 0; n < r.vars.size(); ++n)
        if (r.var_seg[n] == j && r.vars[n].kind == k) return Int(n) + 1;
      return 0;
    };
    const vt::Seg& s = col.ls.seg[size_t(j - 1)];
    EXPECT_EQ(vt::VTIXOF(ix, j, 1), base[size_t(j)]);
    if (first(vt::K::VMFRC)) {
      EXPECT_EQ(vt::VTIXOF(ix, j, 2), first(vt::K::VMFRC));
    }
    EXPECT_EQ(vt::VTIXOF(ix, j, 8), first(vt::K::TEMP));
    EXPECT_EQ(vt::VTIXOF(ix, j, 7), s.f4 ? first(vt::K::VAP_TEMP) : first(vt::K::TEMP));
    if (s.f4) {
      EXPECT_EQ(vt::VTIXOF(ix, j, 4), first(vt::K::XINTF));
    }
    if (first(vt::K::EQEXT)) {
      EXPECT_EQ(vt::VTIXOF(ix, j, 3), first(vt::K::EQEXT));
    }
    if (first(vt::K::LSDR)) {
      EXPECT_EQ(vt::VTIXOF(ix, j, 9), first(vt::K::LSDR));
    }
    if (first(vt::K::VSDR)) {
      EXPECT_EQ(vt::VTIXOF(ix, j, 10), first(vt::K::VSDR));
    }
    if (first(vt::K::FFAC)) {
      EXPECT_EQ(vt::VTIXOF(ix, j, 11), first(vt::K::FFAC));
    }
  }

  // Packing: every value inside its bounds with a positive step; unpacking gives the state back.
  MapValues state;
  Fill fill(state);
  lay.variables(fill);
  for (int t = 0; t <= 2; ++t) {
    vt::Scales sc;
    sc.F = 10, sc.H = 1000, sc.RT = 0.01, sc.P = 1.0e5, sc.tl = sc.tv = t;
    sc.fmax = sc.omax = 50;  // the largest inlet and outlet flows bound the stream unknowns
    std::vector<Real> x(static_cast<size_t>(nvar)), up(static_cast<size_t>(nvar)), lo(static_cast<size_t>(nvar)), stp(static_cast<size_t>(nvar));
    st = 0;
    MapValues packed = state;
    ASSERT_EQ(vt::VTF_RD3VTX(lay, sc, packed, nvar, RVec(x.data(), nvar), RVec(up.data(), nvar),
                             RVec(lo.data(), nvar), RVec(stp.data(), nvar), st), 0);
    ASSERT_EQ(st, 0);
    for (Int k = 1; k <= nvar; ++k) {
      EXPECT_LE(lo[size_t(k - 1)], x[size_t(k - 1)]) << kdx::name_text(vn.data(), k);
      EXPECT_LE(x[size_t(k - 1)], up[size_t(k - 1)]) << kdx::name_text(vn.data(), k);
      EXPECT_GT(stp[size_t(k - 1)], 0) << kdx::name_text(vn.data(), k);
    }
    MapValues back;
    ASSERT_EQ(vt::VTF_RD3XTV(lay, sc, back, nvar, RVec(x.data(), nvar), st), 0);
    for (Int k = 1; k <= nvar; ++k) {
      const vt::Item& e = r.vars[size_t(k - 1)];
      Real a = 0, b = 0;
      packed.get(e, a), back.get(e, b);
      if (e.kind == vt::K::FLUX && col.v[size_t(e.a - 1)] != 0) a = 0;  // a one-phase component transfers nothing
      EXPECT_NEAR(b, a, 1e-9 * std::max(1.0, std::fabs(a))) << kdx::name_text(vn.data(), k) << " transform " << t;
    }
  }
}

// The dispatcher serves the same walk: its dimension request leaves every position's first row
// and first unknown where the later requests find them, its order vector closes every position's
// block, and its pattern, names, packing and unpacking agree with the services called directly.
TEST_P(Table, DispatcherServesTheWalk) {
  ColumnRB col;
  GetParam().set(col);
  col.build();
  const vt::Layout lay(col.sh, col.ls);
  const vt::Counts c = vt::count(lay);
  const Int nseg = col.sh.nseg();
  MapValues state;
  Fill fill(state);
  lay.variables(fill);
  vt::Scales sc;
  sc.F = 10, sc.H = 1000, sc.RT = 0.01, sc.P = 1.0e5;
  vt::Column column{&lay, &state, &sc};
  vt::install_column(&column);
  TPSR_RD3X1.i(rd3x1::NENTRY) = nseg;
  std::vector<Int> iwork(static_cast<size_t>(2 * nseg + 10), -7);
  VTF_VTFWRK.i(vtfwrk::EQSTART) = 3, KDXR_RDREAC.i(rdreac::IPOSTG) = nseg + 6;
  VTF_VTFWRK.i(vtfwrk::SCRATCH) = 41;
  Int nvar = 0, neqn = 0, nnz = 0, code = 0, st = 5, zero = 0;
  Real err = 0;
  const auto call = [&](Int request, Real* x = nullptr, Real* up = nullptr, Real* lo = nullptr, Real* stp = nullptr,
                        Word* vn = nullptr, Word* en = nullptr, Int* irow = nullptr, Int* jcol = nullptr,
                        Int* order = nullptr) {
    code = request, st = 5;
    VTF_RD3SET(nvar, x, up, lo, stp, vn, neqn, nullptr, en, nnz, irow, jcol, order, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, iwork.data(), nullptr, zero, zero, zero, err, code, st, nullptr, nullptr);
    EXPECT_EQ(VTF_VTFWRK.i(vtfwrk::SCRATCH), 41);
  };
  call(0);
  ASSERT_EQ(st, 0) << message_text();
  EXPECT_EQ(nvar, c.nvar);
  EXPECT_EQ(neqn, c.neqn);
  EXPECT_EQ(nnz, c.nnz);
  for (Int k = 1; k <= nseg + 1; ++k) {
    EXPECT_EQ(iwork[size_t(3 + k - 2)], c.eqstart[size_t(k - 1)]) << k;
    EXPECT_EQ(iwork[size_t(nseg + 6 + k - 2)], lay.positions().base[size_t(k)]) << k;
  }
  std::vector<Int> order(static_cast<size_t>(neqn));
  call(7, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, order.data());
  std::vector<Int> want(static_cast<size_t>(neqn));
  vt::VTMARK(neqn, c.eqstart, IVec(want.data(), neqn));
  EXPECT_EQ(order, want);
  for (Int j = 1; j <= nseg; ++j) {
    const Int last = c.eqstart[size_t(j)] - 1;
    if (last >= c.eqstart[size_t(j - 1)]) {
      EXPECT_LT(order[size_t(last - 1)], 0) << "position " << j;
    }
  }
  std::vector<Int> irow(static_cast<size_t>(nnz)), jcol(static_cast<size_t>(nnz)), irow0(static_cast<size_t>(nnz)), jcol0(static_cast<size_t>(nnz));
  call(3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, irow.data(), jcol.data());
  EXPECT_EQ(st, 0);
  Int st0 = 0;
  vt::VTF_RD3SPR(lay, nnz, IVec(irow0.data(), nnz), IVec(jcol0.data(), nnz), neqn, st0);
  EXPECT_EQ(irow, irow0);
  EXPECT_EQ(jcol, jcol0);
  std::vector<Word> vn(static_cast<size_t>(8 * nvar)), en(static_cast<size_t>(8 * neqn));
  call(1, nullptr, nullptr, nullptr, nullptr, vn.data(), en.data());
  EXPECT_EQ(st, 0);
  std::vector<Real> x(static_cast<size_t>(nvar)), up(static_cast<size_t>(nvar)), lo(static_cast<size_t>(nvar)), stp(static_cast<size_t>(nvar));
  call(2, x.data(), up.data(), lo.data(), stp.data());
  ASSERT_EQ(st, 0);
  const MapValues packed = state;
  state.v.clear();
  call(4, x.data());
  ASSERT_EQ(st, 0);
  const Recorder r = record(lay);
  for (Int k = 1; k <= nvar; ++k) {
    const vt::Item& e = r.vars[size_t(k - 1)];
    Real a = 0, b = 0;
    packed.get(e, a), state.get(e, b);
    if (e.kind == vt::K::FLUX && col.v[size_t(e.a - 1)] != 0) a = 0;
    EXPECT_NEAR(b, a, 1e-9 * std::max(1.0, std::fabs(a))) << kdx::name_text(vn.data(), k);
  }
  // One record per unknown, in walk order: temperatures carry the temperature type, flows and
  // fluxes the mole-flow type, fractions the dimensionless type.
  std::vector<Int> kind(static_cast<size_t>(nvar), -9), type(static_cast<size_t>(nvar), -9);
  std::vector<Real> scale(static_cast<size_t>(nvar), -9.0);
  code = 11, st = 5;
  VTF_RD3SET(nvar, nullptr, nullptr, nullptr, nullptr, nullptr, neqn, nullptr, nullptr, nnz, nullptr, nullptr, nullptr,
             nullptr, kind.data(), type.data(), scale.data(), nullptr, nullptr, iwork.data(), nullptr, zero, zero,
             zero, err, code, st, nullptr, nullptr);
  ASSERT_EQ(st, 0) << message_text();
  for (Int k = 1; k <= nvar; ++k) {
    const vt::Item& e = r.vars[size_t(k - 1)];
    const size_t i = size_t(k - 1);
    EXPECT_GE(kind[i], 0) << kdx::name_text(vn.data(), k);
    EXPECT_LE(kind[i], 3) << kdx::name_text(vn.data(), k);
    EXPECT_GT(scale[i], 0.0) << kdx::name_text(vn.data(), k);
    if (e.kind == vt::K::TEMP || e.kind == vt::K::TINTF || e.kind == vt::K::VAP_TEMP) {
      EXPECT_EQ(type[i], 22);
    }
    if (e.kind == vt::K::TLIQ || e.kind == vt::K::TVAP || e.kind == vt::K::FLUX) {
      EXPECT_EQ(type[i], 11);
    }
    if (e.kind == vt::K::LMFRC || e.kind == vt::K::VMFRC || e.kind == vt::K::XINTF) {
      EXPECT_EQ(type[i], 44);
    }
  }
  vt::install_column(nullptr);
}

INSTANTIATE_TEST_SUITE_P(RateBased, Table, ::testing::ValuesIn(kConfigs),
                         [](const auto& info) { return std::string(info.param.name); });

// A divided sump: the liquid may run either way between the two sump stages. The net flow is one
// unknown after the positions, tied by two balances to the draws between the sumps; its packed
// value is the cold sump's flow to the hot one less the flow back.
TEST_F(Structure, DividedSumpCarriesTheNetFlowBetweenTheSumps) {
  ColumnRB col;
  col.sump = true;
  col.build();
  const vt::Layout lay(col.sh, col.ls);
  Int nvar = 0, neqn = 0, nnz = 0;
  ASSERT_EQ(vt::VTF_RD3DIM(lay, nvar, neqn, nnz), 0) << message_text();
  const Recorder r = record(lay);
  const Int n = col.nstg, cold = n - 1;
  const auto& blk = lay.positions().blk;
  // The net flow's place, counted by hand: it follows the five positions' unknowns, laid out from
  // 1: the condenser (LMFRC 3, TLIQ, VMFRC 3, TVAP, TEMP and one draw of each phase: 11); the three
  // transfer positions of the tray section, each LMFRC 3, TLIQ, VMFRC 3, TVAP, XINTF 3, YINTF 3,
  // TINTF, FLUX 3, HFLUX, AREAIF, the four transfer pre-factors, VAP_TEMP, TEMP, the tray's PDROP
  // and FLD_APP and the two draws (30); and the hot sump, the condenser's count and its second
  // liquid draw, back to the cold sump (12).
  constexpr Int f = 1 + 11 + 3 * 30 + 12;
  EXPECT_EQ(per_seg(r, 1).first, 11);
  for (Int j = 2; j <= 4; ++j) EXPECT_EQ(per_seg(r, j).first, 30) << "position " << j;
  EXPECT_EQ(per_seg(r, 5).first, 12);
  EXPECT_EQ(lay.positions().base[size_t(lay.shape().nseg() + 1)], f);
  ASSERT_EQ(r.vars[size_t(f - 1)].kind, vt::K::NET_LIQ_FLOW);
  EXPECT_EQ(KDXR_RVFLOW.i(2), f);
  EXPECT_EQ(KDXR_RVFLOW.i(3), cold);
  EXPECT_EQ(KDXR_RVFLOW.i(4), n);
  // The column has one liquid: the second liquid's words stay clear on both sumps, so no stage
  // carries a linking row and no count of vapour draws is lowered by the reversible flow.
  for (int w = 11; w <= 16; ++w) EXPECT_EQ(KDXR_RVFLOW.i(w), 0) << "word " << w;
  // The balances: the sump's total liquid flow, its draw fraction to the other sump, the net flow.
  std::vector<std::vector<Int>> balances;
  for (size_t k = 0; k < r.rows.size(); ++k)
    if (r.rows[k].kind == vt::K::RVF_BAL) balances.push_back(r.entries[k]);
  ASSERT_EQ(balances.size(), 2u);
  EXPECT_EQ(balances[0], (std::vector<Int>{blk[size_t(cold)].tliq, blk[size_t(cold)].lsdr, f}));
  EXPECT_EQ(balances[1], (std::vector<Int>{blk[size_t(n)].tliq, blk[size_t(n)].lsdr + 1, f}));
  // Against the same draws without the reversible flow: one unknown more and one row more (two
  // balances in place of the hot sump's fraction sum).
  ColumnRB plain;
  plain.sump = true;
  plain.build();
  plain.sh.sump = 0;
  const vt::Layout lay0(plain.sh, plain.ls);
  Int nvar0 = 0, neqn0 = 0, nnz0 = 0;
  ASSERT_EQ(vt::VTF_RD3DIM(lay0, nvar0, neqn0, nnz0), 0) << message_text();
  EXPECT_EQ(nvar - nvar0, 1);
  EXPECT_EQ(neqn - neqn0, 1);
  // The vapour draws' rows of the two sump stages are those of the column without the flow.
  const auto sump_vapour_draw_rows = [&](const Recorder& rec) {
    std::vector<std::tuple<int, Int, Int>> v;
    for (const vt::Item& e : rec.rows) {
      EXPECT_NE(e.kind, vt::K::RVF_LINK);
      const bool vapour = e.kind == vt::K::VPSDRBL || e.kind == vt::K::VSDRSPC || e.kind == vt::K::VSDRSUM;
      if (vapour && e.j >= cold) v.emplace_back(int(e.kind), e.j, e.a);
    }
    return v;
  };
  const auto with_flow = sump_vapour_draw_rows(r), without = sump_vapour_draw_rows(record(lay0));
  EXPECT_FALSE(with_flow.empty());
  EXPECT_EQ(with_flow, without);

  MapValues state;
  state.v[MapValues::key({vt::K::TLIQ, cold})] = 60.0;
  state.v[MapValues::key({vt::K::LSDR, cold, 1})] = 1.0;
  state.v[MapValues::key({vt::K::TLIQ, n})] = 80.0;
  state.v[MapValues::key({vt::K::LSDR, n, 2})] = 0.25;
  vt::Scales sc;
  sc.F = 10;
  std::vector<Real> x(static_cast<size_t>(nvar)), up(static_cast<size_t>(nvar)), lo(static_cast<size_t>(nvar)), stp(static_cast<size_t>(nvar));
  Int st = 0;
  ASSERT_EQ(vt::VTF_RD3VTX(lay, sc, state, nvar, RVec(x.data(), nvar), RVec(up.data(), nvar), RVec(lo.data(), nvar),
                           RVec(stp.data(), nvar), st), 0);
  EXPECT_DOUBLE_EQ(x[size_t(f - 1)], (60.0 * 1.0 - 80.0 * 0.25) / 10.0);
  EXPECT_DOUBLE_EQ(up[size_t(f - 1)], 1000 * 60.0 / 10.0);
  EXPECT_DOUBLE_EQ(lo[size_t(f - 1)], -1000 * 60.0 / 10.0);
}

// A divided sump whose hot sump has no draw back to the cold one cannot balance the flow between
// them: the dimension request fails with its message instead of laying out half the flow.
TEST_F(Structure, DividedSumpWithoutADrawBackFails) {
  ColumnRB col;
  col.build();
  col.sh.sump = 3;
  const vt::Layout lay(col.sh, col.ls);
  Int nvar = 0, neqn = 0, nnz = 0;
  EXPECT_EQ(vt::VTF_RD3DIM(lay, nvar, neqn, nnz), 1);
  EXPECT_NE(message_text().find("divided sump"), std::string::npos) << message_text();
  EXPECT_EQ(KDXR_RVFLOW.i(2), 0);
}

// The flash of a feed: its rows hold the flash's own unknowns (fractions, vapour fraction, phase
// enthalpies, temperature, pressure), every one of them, and the component balances hold the
// feed's vapour fraction; a single-component feed flashes in 7 rows. The flash is at the feed's own
// pressure, as the closed solve splits it, not at its stage's.
TEST_F(Structure, FeedFlashRowsHoldTheFlashUnknowns) {
  for (bool single : {false, true}) {
    ColumnRB col;
    col.build();
    col.sh.inlets = col.sh.ffo = true;
    col.ls.infl[0] = 1, col.ls.insg[0] = single ? 1 : 0;
    col.sh.key = 2;
    col.sh.rea9[16] = 2;  // stage pressures are unknowns: the flash is at the feed's own pressure still
    const vt::Layout lay(col.sh, col.ls);
    Int nvar = 0, neqn = 0, nnz = 0;
    ASSERT_EQ(vt::VTF_RD3DIM(lay, nvar, neqn, nnz), 0) << message_text();
    const Recorder r = record(lay);
    std::vector<Int> flash;
    for (size_t k = 0; k < r.vars.size(); ++k)
      if (r.vars[k].kind == vt::K::FLASH) flash.push_back(Int(k) + 1);
    const Int m = single ? 1 : col.nc;
    ASSERT_EQ(Int(flash.size()), 2 * m + 5);
    std::set<Int> used;
    Int rows = 0;
    for (size_t k = 0; k < r.rows.size(); ++k) {
      if (r.rows[k].kind != vt::K::FLASHEQ) continue;
      ++rows;
      EXPECT_FALSE(r.entries[k].empty()) << "row " << rows;
      used.insert(r.entries[k].begin(), r.entries[k].end());
      if (rows <= m) {
        EXPECT_NE(std::find(r.entries[k].begin(), r.entries[k].end(), flash[size_t(2 * m)]), r.entries[k].end());
      }
    }
    EXPECT_EQ(rows, single ? 7 : 2 * col.nc + 5);
    for (Int c : flash) EXPECT_EQ(used.count(c), 1u) << "flash unknown " << c;
    EXPECT_EQ(used.count(lay.positions().blk[size_t(col.feed)].pres), 0u);
    // The feed stage's liquid balances take the first part fraction in the row of its component:
    // the key component of a single-component feed.
    Int seen = 0;
    for (size_t k = 0; k < r.rows.size(); ++k) {
      const vt::Item& e = r.rows[k];
      if (e.kind != vt::K::LIQ_CMBAL || e.j != col.feed) continue;
      ++seen;
      const bool has = std::find(r.entries[k].begin(), r.entries[k].end(), flash[0]) != r.entries[k].end();
      EXPECT_EQ(has, e.a == (single ? col.sh.key : 1)) << "component " << e.a;
    }
    EXPECT_EQ(seen, col.nc);
    const vt::Namer n(lay);
    const std::string c = single ? "C2" : "C1";
    EXPECT_EQ(n.var(r.vars[size_t(flash[0] - 1)]), "B1.BLK.F1." + c + ".FL_LMFRC");
    EXPECT_EQ(n.eqn({vt::K::FLASHEQ, 0, 1, 1}), "B1.BLKEQN_FL_CMASSBL_F1_" + c);
    EXPECT_EQ(n.eqn({vt::K::FLASHEQ, 0, 1, m + 1}), "B1.BLKEQN_FL_PHSEQBL_F1_" + c);
    EXPECT_EQ(n.eqn({vt::K::FLASHEQ, 0, 1, 2 * m + 2}), "B1.BLKEQN_FL_ENERGBL_F1");
    EXPECT_EQ(n.eqn({vt::K::FLASHEQ, 0, 1, 2 * m + 5}), "B1.BLKEQN_FL_PRES_F1");
  }
}

// A stage that exchanges its duty with a heat stream: its heat-stream row holds the stage's duty
// and the heat stream's own unknown.
TEST_F(Structure, HeatStreamRowHoldsTheStageDutyAndTheStream) {
  ColumnRB col;
  col.sv = true;
  col.build();
  col.sh.nqin = 1, col.ls.heatin = {1}, col.ls.seg[0].heatlink = true;
  col.sh.nqout = 1, col.ls.heatout = {5}, col.ls.seg[4].heatlink = true;
  const vt::Layout lay(col.sh, col.ls);
  const Recorder r = record(lay);
  const auto var = [&](vt::K kind, Int j, Int a) {
    for (size_t k = 0; k < r.vars.size(); ++k)
      if (r.vars[k].kind == kind && r.vars[k].j == j && r.vars[k].a == a) return Int(k) + 1;
    return Int(0);
  };
  std::map<Int, std::vector<Int>> rows;
  for (size_t k = 0; k < r.rows.size(); ++k)
    if (r.rows[k].kind == vt::K::HSTRBAL) rows[r.rows[k].a] = r.entries[k];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], (std::vector<Int>{var(vt::K::DUTY, 1, 0), var(vt::K::HEATIN, 0, 1)}));
  EXPECT_EQ(rows[5], (std::vector<Int>{var(vt::K::DUTY, 5, 0), var(vt::K::HEATOUT, 0, 1)}));
}

// The positions of the hand examples: an equilibrium position of two components in both phases,
// and a transfer position of three with single-region films (sections without internals).
TEST_F(Structure, HandCountsOfOnePosition) {
  ColumnRB eq;
  eq.nc = 2, eq.transfer = false, eq.sec_type = 0;
  eq.build();
  const vt::Layout a(eq.sh, eq.ls);
  const Recorder ra = record(a);
  // LMFRC 2, TLIQ, VMFRC 2, TVAP, TEMP and one draw of each phase; CMBAL 2, PHSEQBL 2, SUMX, SUMY,
  // ENERGBL and the two draw sums.
  EXPECT_EQ(per_seg(ra, 3), std::make_pair(Int(9), Int(9)));

  ColumnRB mt;
  mt.sec_type = 0;
  mt.build();
  const vt::Layout b(mt.sh, mt.ls);
  const Recorder rb = record(b);
  EXPECT_EQ(per_seg(rb, 3), std::make_pair(Int(28), Int(28)));
  // Position 3's first unknown, counted by hand: the unknowns are laid out position by position
  // from 1; before it stand the condenser, an equilibrium position of three components (LMFRC 3,
  // TLIQ, VMFRC 3, TVAP, TEMP and one draw of each phase: 11), and position 2, a transfer position
  // like position 3 (28).
  constexpr Int base = 1 + 11 + 28;
  EXPECT_EQ(per_seg(rb, 1).first, 11);
  EXPECT_EQ(per_seg(rb, 2).first, 28);
  const vt::BlockIndex ix = vt::VTIXIN(b);
  EXPECT_EQ(b.positions().base[3], base);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 1), base);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 2), base + 4);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 3), base + 8);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 4), base + 8);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 5), base + 24);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 6), base + 24);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 7), base + 24);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 8), base + 25);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 9), base + 26);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 10), base + 27);
  EXPECT_EQ(vt::VTIXOF(ix, 3, 12), base + 28);  // the next position's first unknown
  EXPECT_EQ(b.positions().base[4], base + 28);

  // A discretised liquid film of two points: FLUXLB (3) and one interior point (7) more; twelve
  // liquid-film rows instead of three, and one interior summation.
  ColumnRB d3;
  d3.lfc = 3, d3.lfp = 2, d3.sec_type = 0;
  d3.build();
  const vt::Layout c(d3.sh, d3.ls);
  const Recorder rc = record(c);
  EXPECT_EQ(per_seg(rc, 3), std::make_pair(Int(38), Int(38)));
  Int film = 0, sums = 0;
  for (size_t r = 0; r < rc.rows.size(); ++r) {
    if (rc.row_seg[r] != 3) continue;
    const vt::K k = rc.rows[r].kind;
    film += (k == vt::K::LIQ_FLUX || k == vt::K::LIQ_HFLUX || k == vt::K::LIQ_FLUX_DIFF) ? 1 : 0;
    sums += k == vt::K::LF_SUMX ? 1 : 0;
  }
  EXPECT_EQ(film, 12);
  EXPECT_EQ(sums, 1);
}

}  // namespace
}  // namespace kdx::test

namespace kdx::test {
namespace {

TEST_F(Structure, OrderVectorClosesEveryPositionBlock) {
  std::vector<Int> o(10);
  vt::VTMARK(10, {1, 4, 7, 9}, IVec(o.data(), 10));
  EXPECT_EQ(o, (std::vector<Int>{1, 2, -3, 4, 5, -6, 7, -8, 9, -10}));
  std::vector<Int> p(8);
  vt::VTMARK(8, {1, 5, 9}, IVec(p.data(), 8));
  EXPECT_EQ(p, (std::vector<Int>{1, 2, 3, -4, 5, 6, 7, -8}));
  std::vector<Int> q(3);
  vt::VTMARK(3, {1, 1, 4}, IVec(q.data(), 3));  // an empty first block marks nothing
  EXPECT_EQ(q, (std::vector<Int>{1, 2, -3}));
}

TEST_F(Structure, NamesFollowTheEquationOrientedPattern) {
  ColumnRB col;
  col.lfc = 3, col.lfp = 2;
  col.build();
  const vt::Layout lay(col.sh, col.ls);
  const vt::Namer n(lay);
  EXPECT_EQ(n.var({vt::K::LMFRC, 3, 1}), "B1.BLK.LMFRC_3.C1");
  EXPECT_EQ(n.var({vt::K::LF_MFRAC, 3, 2, 0, 1}), "B1.BLK.LF-MFRAC_1_3.C2");
  EXPECT_EQ(n.eqn({vt::K::LIQ_CMBAL, 3, 1}), "B1.BLKEQN_LIQ_CMBAL_3_C1");
  EXPECT_EQ(n.eqn({vt::K::LIQ_FLUX, 3, 1, 0, 2}), "B1.BLKEQN_LF-FLUX_2_3_C1");
  EXPECT_EQ(n.eqn({vt::K::ENERGBL, 1}), "B1.BLKEQN_CONDHDT");
  EXPECT_EQ(n.eqn({vt::K::ENERGBL, 5}), "B1.BLKEQN_REBLHDT");
  EXPECT_EQ(n.label(3), "3");
  // Reactions the set-up gave no number are numbered by their place among the position's
  // equilibrium reactions, or among its kinetic ones (entries 2 and 3 of the list here).
  ColumnRB rx;
  rx.reactions = true;
  rx.build();
  rx.ls.rxnum = {0, 0, 7};
  const vt::Layout rl(rx.sh, rx.ls);
  const vt::Namer m(rl);
  EXPECT_EQ(m.var({vt::K::EQEXT, 3, 1}), "B1.BLK.EQEXT1_3");
  EXPECT_EQ(m.var({vt::K::KNEXT, 3, 2}), "B1.BLK.KNEXT1_3");
  EXPECT_EQ(m.var({vt::K::KNEXT, 3, 3}), "B1.BLK.KNEXT7_3");
  EXPECT_EQ(m.eqn({vt::K::RXNEQ, 3, 1}), "B1.BLKEQN_RXNEQ1_3");
  EXPECT_EQ(m.eqn({vt::K::E_KNEXT, 3, 2}), "B1.BLKEQN_KNEXT1_3");
}

// The second stream form's flow and enthalpy words follow the host's naming option; the
// subcooler's utility quantities and, when no utility word holds it, its temperature carry the
// subcooled names; decanter and utility pressure drops name their stages; the stream rows name
// their streams and quantities (the names are read on
// a column given a subcooler, decanters and a pumparound after its layout).
TEST_F(Structure, StreamAndSubcoolerNames) {
  ColumnRB col;
  col.sv = true;
  col.build();
  const vt::Layout lay(col.sh, col.ls);
  for (const auto& [option, flow, enth] : {std::tuple{1, "FLOW", "ENTH"}, std::tuple{0, "MOLE_FL", "MOLE_ENTH"}}) {
    UU_RTOPNM.i(1) = option;
    const vt::Namer n(lay);
    EXPECT_EQ(n.var({vt::K::STRIN, 0, 1, 2}), std::string("B1.F1.STR.C2.") + flow);
    EXPECT_EQ(n.var({vt::K::STRIN, 0, 1, col.nc + 1}), std::string("B1.F1.STR.") + flow);
    EXPECT_EQ(n.var({vt::K::STROUT, 0, 2, col.nc + 2}), std::string("B1.B.STR.") + enth);
  }
  {
    const vt::Namer n(lay);
    EXPECT_EQ(n.eqn({vt::K::MATOUT, 0, 2, 1}), "B1.STREQN_CMPFLOW_B_C1");
    EXPECT_EQ(n.eqn({vt::K::MATOUT, 0, 2, col.nc + 1}), "B1.STREQN_TOTALFL_B");
    EXPECT_EQ(n.eqn({vt::K::MATOUT, 0, 2, col.nc + 3}), "B1.STREQN_STRMPRS_B");
    EXPECT_EQ(n.eqn({vt::K::PRDROPEQ, 0, 1}), "B1.BLKEQN.PRDROP_F1");
    col.sh.forma = true;
    EXPECT_EQ(n.eqn({vt::K::MATOUT, 0, 1, 2}), "B1.STREQN_CMPFRAC_D_C2");
    EXPECT_EQ(n.eqn({vt::K::MATOUT, 0, 1, col.nc + 5}), "B1.STREQN_STRMMVL_D");
    col.sh.forma = false;
  }
  col.sh.nut = 1, col.sh.rea9[15] = 2;
  col.ls.uttab = {0, 0, 0, 0, 0, 0};
  const vt::Namer n(lay);
  const Int sc = col.nstg + 1;
  EXPECT_EQ(n.label(sc), "SC");
  EXPECT_EQ(n.var({vt::K::TEMP, sc}), "B1.BLK.SCTEMP");
  col.sh.rea9[15] = 1;
  EXPECT_EQ(n.var({vt::K::TEMP, sc}), "B1.BLK.TEMP_SC");
  col.sh.rea9[15] = 2, col.ls.uttab[4] = 2;
  EXPECT_EQ(n.var({vt::K::TEMP, sc}), "B1.BLK.TEMP_SC");
  EXPECT_EQ(n.var({vt::K::UTIL, 0, 1, 5}), "B1.BLK.SCTEMP");
  EXPECT_EQ(n.var({vt::K::UTIL, 0, 1, 6}), "B1.BLK.DEGSUB");
  col.sh.npa = 1;
  EXPECT_EQ(n.var({vt::K::UTIL, 0, 1, 5}), "B1.BLK.TSPC_PA_1");
  EXPECT_EQ(n.var({vt::K::UTIL, 0, 1, 6}), "B1.BLK.DELT_PA_1");
  // Decanters on stages 3 and 5 and a pumparound drawn from stage 4: their pressure drops run
  // from the stage that carries or feeds them.
  col.sh.ndec = 2;
  col.ls.nodec = {true, true, false, true, false};
  col.ls.utstage = {4};
  const Int dec = col.sh.npsec + 1;
  EXPECT_EQ(n.var({vt::K::PDROP_SEC, 0, dec}), "B1.BLK.PDROP_SEC_3_DEC_1");
  EXPECT_EQ(n.var({vt::K::PDROP_SEC, 0, dec + 1}), "B1.BLK.PDROP_SEC_5_DEC_2");
  EXPECT_EQ(n.var({vt::K::PDROP_SEC, 0, dec + 2}), "B1.BLK.PDROP_SEC_4_PA_1");
  EXPECT_EQ(n.eqn({vt::K::PDECEQ, 0, 2, 5}), "B1.BLKEQN.PDROP_SEC_5_7");
  EXPECT_EQ(n.eqn({vt::K::PUTILEQ, 0, 1}), "B1.BLKEQN.PDROP_SEC_4_8");
}

// The total condenser duty takes the top stage's duty and, on a decanting condenser, the
// decanter's (the first position after the stages); without the total duty, none.
TEST_F(Structure, TotalCondenserDutyTakesTheDecantersDuty) {
  ColumnRB col;
  col.rea9[30] = 1;
  col.build();
  const auto second = [&] { return vt::Layout(col.sh, col.ls).positions().tcond; };
  EXPECT_EQ(second(), 0);
  col.ls.nodec = {false, true, true, true, true};
  EXPECT_EQ(second(), col.nstg + 1);
  // Its unknown packs as the sum of the two duties, which the total's record keeps, and unpacks
  // back into it.
  {
    const vt::Layout lay(col.sh, col.ls);
    const Recorder r = record(lay);
    const Int nvar = lay.positions().nvar;
    MapValues mv;
    mv.set({vt::K::DUTY, 1}, -3.0e6), mv.set({vt::K::DUTY, col.nstg + 1}, -0.5e6);
    vt::Scales sc;
    sc.F = 10.0, sc.H = 1.0e4;
    const size_t n = static_cast<size_t>(nvar);
    std::vector<Real> x(n), u(n), l(n), s(n);
    Int st = 0;
    ASSERT_EQ(vt::VTF_RD3VTX(lay, sc, mv, nvar, RVec(x.data(), nvar), RVec(u.data(), nvar), RVec(l.data(), nvar),
                             RVec(s.data(), nvar), st), 0);
    Int k = 0;
    while (k < nvar && r.vars[size_t(k)].kind != vt::K::TCOND_HDUTY) ++k;
    ASSERT_LT(k, nvar);
    Real total = 0;
    ASSERT_TRUE(mv.get({vt::K::TCOND_HDUTY}, total));
    EXPECT_DOUBLE_EQ(total, -3.5e6);
    EXPECT_DOUBLE_EQ(x[size_t(k)], -3.5e6 / (sc.F * sc.H));
    x[size_t(k)] = -4.0e6 / (sc.F * sc.H);
    ASSERT_EQ(vt::VTF_RD3XTV(lay, sc, mv, nvar, RVec(x.data(), nvar), st), 0);
    ASSERT_TRUE(mv.get({vt::K::TCOND_HDUTY}, total));
    EXPECT_DOUBLE_EQ(total, -4.0e6);
  }
  col.sh.rea9[30] = 0;
  EXPECT_EQ(second(), 0);
}

// Design specifications solved with their own unknown: the stage temperature has one, held by its
// row; a column-quantity kind (type 12) names no quantity and has neither unknown nor row.
TEST_F(Structure, DesignSpecificationUnknownsOnlyForKindsWithAQuantity) {
  ColumnRB col;
  col.designs = true;
  col.build();
  col.ls.dscode = {1, 1, 1, 1, 2, 2};
  const vt::Layout lay(col.sh, col.ls);
  const Recorder r = record(lay);
  Int own = 0, n = 0;
  for (size_t k = 0; k < r.vars.size(); ++k) {
    if (r.vars[k].kind != vt::K::DSVAR) continue;
    ++n, own = Int(k) + 1;
    EXPECT_EQ(r.vars[k].a, 5);
  }
  EXPECT_EQ(n, 1);
  Int rows = 0;
  for (size_t k = 0; k < r.rows.size(); ++k) {
    if (r.rows[k].kind != vt::K::DSEQ) continue;
    ++rows;
    const bool holds = std::find(r.entries[k].begin(), r.entries[k].end(), own) != r.entries[k].end();
    EXPECT_EQ(holds, r.rows[k].a == 5) << "specification " << r.rows[k].a;
  }
  EXPECT_EQ(rows, 5);
}

// A service whose count differs from the dimensions' says so and writes nothing past its lists.
TEST_F(Structure, CountMismatchFailsAndStaysInsideTheLists) {
  ColumnRB col;
  col.build();
  const vt::Layout lay(col.sh, col.ls);
  Int nvar = 0, neqn = 0, nnz = 0;
  ASSERT_EQ(vt::VTF_RD3DIM(lay, nvar, neqn, nnz), 0);
  std::vector<Word> vn(static_cast<size_t>(8 * (nvar - 1) + 8), Word{}), en(static_cast<size_t>(8 * neqn));
  Int st = 0;
  vt::VTF_RD3NAM(lay, nvar - 1, vn.data(), neqn, en.data(), st);
  EXPECT_EQ(st, 1);
  EXPECT_NE(message_text().find("Vantrel dimensions mismatch"), std::string::npos);
  EXPECT_EQ(std::memcmp(&vn.back(), &en.front(), 0), 0);
  Word blank{};
  EXPECT_EQ(std::memcmp(&vn.back(), &blank, sizeof(Word)), 0);  // the spare slot past NVAR - 1 names stays empty
  std::vector<Int> ir(static_cast<size_t>(nnz - 1)), jc(static_cast<size_t>(nnz - 1));
  st = 0;
  vt::VTF_RD3SPR(lay, nnz - 1, IVec(ir.data(), nnz - 1), IVec(jc.data(), nnz - 1), neqn, st);
  EXPECT_EQ(st, 1);
  // The counts in their fields: NEQN in six places, NNZ in seven.
  const auto field = [](Int v, size_t w) {
    const std::string d = std::to_string(v);
    return std::string(w - d.size(), ' ') + d;
  };
  EXPECT_NE(message_text().find("   VTF_RD3SPR:   NEQN =" + field(neqn, 6) + "  NNZ =" + field(nnz, 7)),
            std::string::npos)
      << message_text();
  std::vector<Real> x(static_cast<size_t>(nvar + 1)), u(static_cast<size_t>(nvar + 1)), l(static_cast<size_t>(nvar + 1)), s(static_cast<size_t>(nvar + 1));
  st = 0;
  MapValues mv;
  vt::Scales sc;
  vt::VTF_RD3VTX(lay, sc, mv, nvar + 1, RVec(x.data(), nvar + 1), RVec(u.data(), nvar + 1), RVec(l.data(), nvar + 1),
                 RVec(s.data(), nvar + 1), st);
  EXPECT_EQ(st, 1);
}

// A distillate specification on three bases with its own unknowns: three rows with the same
// columns but the last, the own unknown of each basis.
TEST_F(Structure, SpecificationRowsRepeatPerBasis) {
  ColumnRB col;
  col.rea9[1] = 2, col.r3x6[6] = 3, col.cc = 0;
  col.build();
  const vt::Layout lay(col.sh, col.ls);
  const Recorder r = record(lay);
  std::vector<size_t> rows;
  for (size_t k = 0; k < r.rows.size(); ++k)
    if (r.rows[k].kind == vt::K::SPECEQ) rows.push_back(k);
  ASSERT_EQ(rows.size(), 3u);
  const Int own = lay.positions().grp[1];
  for (size_t m = 0; m < 3; ++m) {
    const auto& e = r.entries[rows[m]];
    ASSERT_EQ(e.size(), r.entries[rows[0]].size());
    EXPECT_EQ(e.back(), own + Int(m));
    EXPECT_TRUE(std::equal(e.begin(), e.end() - 1, r.entries[rows[0]].begin()));
    // The liquid block of the top stage and its first draw: NC fractions, the flow, the draw.
    EXPECT_EQ(Int(e.size()), col.nc + 2 + 1);
  }
}

// The sound forms of packing: a ratio scale that is not given and a computed ratio of 0 give
// the scale 1 (not 0/0); a negative stored fraction under the square root packs as 0; a negative
// feed pressure drop keeps ordered bounds and a positive step.
TEST_F(Structure, PackingFormsStayFinite) {
  ColumnRB col;
  col.rea9[3] = -1, col.r3x6[8] = 1, col.rea9[17] = -1;
  col.build();
  const vt::Layout lay(col.sh, col.ls);
  const Recorder r = record(lay);
  const Int nvar = lay.positions().nvar;
  MapValues mv;
  mv.set({vt::K::SPEC, 0, 3, 1}, 0.0);
  mv.set({vt::K::LMFRC, 3, 1}, -1.0e-3);
  mv.set({vt::K::PRDROP, 0, 1}, -0.5e5);
  vt::Scales sc;
  sc.RR = 1.0e35, sc.tl = 1, sc.P = 1.0e5;
  std::vector<Real> x(static_cast<size_t>(nvar)), u(static_cast<size_t>(nvar)), l(static_cast<size_t>(nvar)), s(static_cast<size_t>(nvar));
  Int st = 0;
  ASSERT_EQ(vt::VTF_RD3VTX(lay, sc, mv, nvar, RVec(x.data(), nvar), RVec(u.data(), nvar), RVec(l.data(), nvar),
                           RVec(s.data(), nvar), st), 0);
  EXPECT_EQ(sc.RR, 1.0);
  for (Int k = 1; k <= nvar; ++k) {
    ASSERT_TRUE(std::isfinite(x[size_t(k - 1)]));
    EXPECT_LE(l[size_t(k - 1)], u[size_t(k - 1)]);
    EXPECT_GT(s[size_t(k - 1)], 0);
    const vt::Item& e = r.vars[size_t(k - 1)];
    if (e.kind == vt::K::LMFRC && e.j == 3 && e.a == 1) {
      EXPECT_EQ(x[size_t(k - 1)], 0.0);
    }
  }
}

}  // namespace
}  // namespace kdx::test
