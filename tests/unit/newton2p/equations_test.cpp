// Rows of the two-phase Newton system: the pattern against the layout's nonzero count block by
// block, the Jacobian against central differences of the residuals entry by entry (for several
// property methods, column configurations and flow transforms), and the local activity model.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/du/records.h"
#include "engine/props/thermo.h"
#include "src/newton2p/equations.h"
#include "src/shared/not_built.h"
#include "tests/unit/newton2p/column.h"

namespace kdx::test {
namespace {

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

bool stage_row(cmb::K k) {
  using cmb::K;
  return k == K::CMASSBL || k == K::TLIQBAL || k == K::TVAPBAL || k == K::PHSEQBL || k == K::TEMPVEQ || k == K::ENERGBL;
}

// ---- pattern over the layout's configuration table --------------------------------------------

struct PatternConfigs : ::testing::TestWithParam<Config> {
  void SetUp() override { NewtonColumn::clear_records(); }
};

// Every block whose rows are built holds exactly the nonzeros the layout counts for it, the rows
// come in the walk's order, no entry repeats and every column is an unknown of the system.
TEST_P(PatternConfigs, BuiltBlocksHoldTheCountedNonzeros) {
  NewtonColumn c;
  GetParam().set(c);
  c.dim();
  const cmb::Shape sh = cmb::Shape::read();
  const cmb::Lists ls = c.lists();
  cmb::Layout lay(sh, ls);
  Order o;
  lay.equations(o);
  std::vector<Int> irow(size_t(c.nnz + 1000)), jcol(irow.size());
  const cmb::WalkResult r =
      cmb::pattern(lay, sh, ls, IVec(irow.data(), Int(irow.size())), IVec(jcol.data(), Int(jcol.size())));
  EXPECT_EQ(r.rows, c.neqn);
  std::vector<Int> per_row(size_t(c.neqn + 1), 0);
  std::set<std::pair<Int, Int>> seen;
  Int last = 0;
  for (Int k = 0; k < r.entries; ++k) {
    const Int row = irow[size_t(k)], col = jcol[size_t(k)];
    ASSERT_GE(row, last) << "entry " << k + 1;
    last = row;
    ASSERT_TRUE(row >= 1 && row <= c.neqn && col >= 1 && col <= c.nvar) << row << " " << col;
    EXPECT_TRUE(seen.insert({row, col}).second) << "row " << row << " column " << col << " twice";
    ++per_row[size_t(row)];
  }
  bool all_built = true;
  Int stage_blocks_built = 0, stage_blocks = 0;
  for (size_t b = 0; b < o.blocks.size(); ++b) {
    const auto [first, rows] = o.blocks[b];
    Int n = 0;
    bool built = true;
    for (Int q = first; q < first + rows; ++q) built = built && per_row[size_t(q)] > 0, n += per_row[size_t(q)];
    all_built = all_built && built;
    const bool stage = rows > 0 && stage_row(o.eqns[size_t(first - 1)].kind);
    stage_blocks += stage;
    stage_blocks_built += stage && built;
    if (built) {
      EXPECT_EQ(n, o.block_nnz[b]) << "block of " << int(o.eqns[size_t(first - 1)].kind) << " at row " << first;
    }
  }
  if (all_built) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.entries, c.nnz);
  } else {
    EXPECT_EQ(r.status, kNotBuilt);
  }
  // The stage rows of the configurations without stream, reaction, pressure or flow-factor
  // unknowns and without free water are all built.
  const bool plain = !sh.eo && !sh.fw && !sh.ffac && !sh.pv[6] &&
                     std::all_of(c.rxset.begin(), c.rxset.end(), [](Int s) { return s == 0; });
  if (plain) {
    EXPECT_EQ(stage_blocks_built, stage_blocks);
  }
}

INSTANTIATE_TEST_SUITE_P(Layout, PatternConfigs, ::testing::ValuesIn(configs()),
                         [](const auto& info) { return info.param.label; });

// ---- equation order ------------------------------------------------------------------------

struct EquationOrder : ::testing::Test {
  void SetUp() override { NewtonColumn::clear_records(); }
  std::vector<Int> marks(NewtonColumn& c) {
    c.dim();
    const cmb::Shape sh = cmb::Shape::read();
    const cmb::Lists ls = c.lists();
    std::vector<Int> o(static_cast<size_t>(c.neqn), 0);
    EXPECT_EQ(cmb::order_marks(cmb::Layout(sh, ls), IVec(o.data(), c.neqn)), c.neqn);
    return o;
  }
};

// One stage of three components with a distillate specification: the stage block ends at its
// sixth row (three balances, three equilibria), the system at its eighth.
TEST_F(EquationOrder, OneStageMarksItsBlockAndTheLastRow) {
  NewtonColumn c;
  c.nstg = 1, c.duty = {0}, c.ktop = 1;
  KDXR_RDREA9.i(1) = 1, KDXR_RDR3X6.i(6) = 1;
  EXPECT_EQ(marks(c), (std::vector<Int>{1, 2, 3, 4, 5, -6, 7, -8}));
}

TEST_F(EquationOrder, TotalFlowFormAddsTwoRowsToTheBlock) {
  NewtonColumn c;
  c.nstg = 1, c.duty = {0}, c.ktop = 1, c.kform = 2;
  KDXR_RDREA9.i(1) = 1, KDXR_RDR3X6.i(6) = 1;
  EXPECT_EQ(marks(c), (std::vector<Int>{1, 2, 3, 4, 5, 6, 7, -8, 9, -10}));
}

// Every stage block ends with a mark where the next stage's first unknown's row begins: a stage
// holds its component balances, equilibria and (where it has one) its energy balance.
TEST_F(EquationOrder, EveryStageBlockEndsMarked) {
  NewtonColumn c;
  c.tv = true;
  specs(c);
  const auto o = marks(c);
  Int row = 0, negatives = 0;
  for (Int j = 1; j <= c.nstg; ++j) {
    row += c.nc + c.nc + 1 + (c.duty[size_t(j - 1)] > 0 ? 1 : 0);
    EXPECT_EQ(o[size_t(row - 1)], -row) << "stage " << j;
  }
  for (Int v : o) negatives += v < 0;
  EXPECT_EQ(negatives, c.nstg + 1);
  EXPECT_EQ(o.back(), -c.neqn);
}

// ---- a column state with real properties ------------------------------------------------------

// A property method of the engine, or (local > 0) the local model with that activity code.
struct Method {
  std::string label;
  const char* name;
  std::vector<std::string> comps;
  Real p, t1, tn;
  Int local = 0;
};

const std::vector<Method>& methods() {
  static const std::vector<Method> m = {
      {"Ideal", "IDEAL", {"BENZENE", "TOLUENE", "O-XYLENE"}, 101325.0, 355.0, 400.0},
      {"Nrtl", "NRTL", {"methanol", "ethanol", "water"}, 101325.0, 340.0, 368.0},
      {"PengRobinson", "PENG-ROB", {"propane", "n-butane", "n-pentane"}, 1.0e6, 300.0, 380.0},
      {"LocalIdeal", "IDEAL", {"BENZENE", "TOLUENE", "O-XYLENE"}, 101325.0, 355.0, 400.0, 1},
      {"LocalComposition", "IDEAL", {"BENZENE", "TOLUENE", "O-XYLENE"}, 101325.0, 355.0, 400.0, 3},
      {"LocalTemperature", "IDEAL", {"BENZENE", "TOLUENE", "O-XYLENE"}, 101325.0, 355.0, 400.0, 4},
  };
  return m;
}

void PrintTo(const Method& m, std::ostream* os) { *os << m.label; }

// A column configuration for the derivative checks: the layout's switches and a flow transform.
struct Case {
  std::string label;
  Int tr;
  std::function<void(NewtonColumn&)> set;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

const std::vector<Case>& cases() {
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
      {"DutyUnknownsAndSideDraws", 0,
       [](NewtonColumn& c) {
         c.duty = {2, 1, 1, 1, 2};
         c.lsd = {0, 0, 0, 0, -1}, c.vsd = {-1, -1, 0, -1, -1};
       }},
      {"NoBottomLiquid", 0, [](NewtonColumn&) { KDXR_KDXRC8.set(4, true); }},
      {"DistillateAndRefluxRatio", 0,
       [](NewtonColumn& c) {
         specs(c);
         KDXR_KDXRC4.r(6) = 0.006, KDXR_KDXRC4.r(2) = 1.8;
       }},
      {"DistillateAndRefluxRatioBothPhases", 1,
       [](NewtonColumn& c) {
         c.ktop = 2;
         specs(c);
         KDXR_KDXRC4.r(6) = 0.006, KDXR_KDXRC4.r(2) = 1.8;
       }},
      {"RefluxRatioTotalCondenser", 0,
       [](NewtonColumn& c) {
         c.ktop = 0;
         specs(c);
         KDXR_KDXRC4.r(6) = 0.006, KDXR_KDXRC4.r(2) = 1.8;
       }},
      {"MassRefluxVolumeBoilupRatio", 0,
       [](NewtonColumn&) {
         KDXR_RDREA9.i(4) = 1, KDXR_RDR3X6.i(9) = 1, KDXR_RDIBAS.i(3) = 1, KDXR_RDRBAS.r(5) = 0.9;
         KDXR_RDREA9.i(5) = 1, KDXR_RDR3X6.i(10) = 1, KDXR_RDIBAS.i(11) = 2, KDXR_RDRBAS.r(13) = 1.4;
       }},
      {"BottomsBoilupRateTopTemperature", 2,
       [](NewtonColumn& c) {
         KDXR_RDREA9.i(2) = 1, KDXR_RDR3X6.i(7) = 1, KDXR_KDXRC4.r(7) = 0.01;
         KDXR_RDREA9.i(6) = 1, KDXR_RDR3X6.i(11) = 1, KDXR_KDXRC4.r(5) = 0.012;
         KDXR_RDREA9.i(18) = 1, KDXR_KDXRC4.r(10) = 350.0;
         c.ktop = 1;
       }},
      {"SideDrawFlowsMoleAndMassDistillateFractionMass", 0,
       [](NewtonColumn& c) {
         c.ktop = 2;
         c.lsd = {0, 0, 1, 0, -1}, c.vsd = {-1, 0, 0, 1, 0};
         KDXR_RDIBAS.i(9) = 1, KDXR_RDRBAS.r(9) = 0.4;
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
  std::vector<Int> opt, ids, lbasis, vbasis;
  std::vector<Real> lrate, vrate;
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
  }
  Int properties(cmb::StageDerivs* d) {
    if (local) return cmb::local_properties(sh, IVec(ids.data(), nc), lm, st, d);
    return cmb::stage_properties(sh, IVec(opt.data(), Int(opt.size())), IVec(ids.data(), nc), st, d);
  }

  bool build(const Method& m, const Case& cs, std::string& err) {
    NewtonColumn::clear_records();
    DU_RDREA4.clear();
    if (props::load(m.comps, m.name, mix, err) != props::kOk || props::publish(mix) != props::kOk) return false;
    cs.set(c);
    c.rigorous = m.local == 0;
    c.dim();
    KDXR_RDREA6.i(2) = cs.tr;
    DU_RDREA4.r(3) = 0.01, DU_RDREA4.r(4) = 1.0e7, DU_RDREA4.r(5) = 0.01, DU_RDREA4.r(10) = 0.004;
    KDXR_KDXRC4.r(1) = 0.3;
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
    for (auto* a : {&l, &v, &x, &y, &K, &KV}) a->assign(C * N, 0.0);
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
    e.Ff = mat(Ff, c.nc + c.nsolid, std::max<Int>(nfs, 1));
    e.hL = vec(hL), e.hV = vec(hV), e.hS = vec(hS);
    e.X = vec(X);
    e.lrate = vec(lrate), e.vrate = vec(vrate);
    e.lbasis = IVec(lbasis.data(), n), e.vbasis = IVec(vbasis.data(), n);
    return e;
  }

  // The unknowns as the packing writes them, and back.
  Real to_x(Real f) const { return KDXR_RDREA6.i(2) == 1 ? std::sqrt(f) : KDXR_RDREA6.i(2) == 2 ? std::log(f) : f; }
  Real from_x(Real u) const { return KDXR_RDREA6.i(2) == 1 ? u * u : KDXR_RDREA6.i(2) == 2 ? std::exp(u) : u; }
  void pack() { walk(true); }
  void unpack() {
    walk(false);
    if (sh.kform < 2)
      for (Int j = 1; j <= n; ++j) {
        Real a = 0, b = 0;
        for (Int i = 1; i <= nc; ++i) a += l[at(i, j)], b += v[at(i, j)];
        Lt[size_t(j - 1)] = a, Vt[size_t(j - 1)] = b;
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
      if (it.kind == K::TEMP) plain = &T[j];
      if (it.kind == K::TEMPV) plain = &TV[j];
      if (it.kind == K::LSDR) plain = &fL[j];
      if (it.kind == K::VSDR) plain = &fV[j];
      if (it.kind == K::DUTY) plain = &Q[j];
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

  Int residual(std::vector<Real>& f) {
    unpack();
    const Int s0 = properties(nullptr);
    if (s0 != 0) return s0;
    f.assign(eqns.size(), 0.0);
    const cmb::Layout lay = layout();
    return cmb::residuals(lay, sh, ls, st, RVec(f.data(), Int(f.size()))).status;
  }
};

// Entries the rows deliberately leave out or simplify: the diagonal form's phase rows keep only
// their own component's flows, the vapour-temperature row neglects the liquid-side terms.
bool approximate(const EqColumn& e, const cmb::Item& row, const cmb::Item& col) {
  using cmb::K;
  if (row.kind == K::PHSEQBL && e.sh.kform == 3 && (col.kind == K::CLIQ || col.kind == K::CVAP)) return true;
  if (row.kind == K::TEMPVEQ && col.kind == K::CLIQ) return true;
  return false;
}

struct NewtonJacobian : ::testing::TestWithParam<std::tuple<Method, Case>> {};

// Every Jacobian entry equals the central difference of its residual through the property
// system; every dependence the differences see is an entry of the pattern.
TEST_P(NewtonJacobian, JacobianMatchesCentralDifferences) {
  const auto& [m, cs] = GetParam();
  EqColumn e;
  std::string err;
  ASSERT_TRUE(e.build(m, cs, err)) << err;
  const cmb::Layout lay = e.layout();
  const Int nnz = UU_RDREA2.i(2);
  std::vector<Int> irow(static_cast<size_t>(nnz)), jcol(static_cast<size_t>(nnz));
  const auto pr = cmb::pattern(lay, e.sh, e.ls, IVec(irow.data(), nnz), IVec(jcol.data(), nnz));
  ASSERT_EQ(pr.status, 0) << dms::messages().size();
  ASSERT_EQ(pr.entries, nnz);

  std::vector<Real> f0;
  ASSERT_EQ(e.residual(f0), 0);
  cmb::StageDerivs d;
  ASSERT_EQ(e.properties(&d), 0);
  std::vector<Real> val(static_cast<size_t>(nnz));
  const auto jr = cmb::jacobian(lay, e.sh, e.ls, e.st, d, RVec(val.data(), nnz));
  ASSERT_EQ(jr.status, 0);
  ASSERT_EQ(jr.entries, nnz);
  EXPECT_EQ(KDXR_RDREA8.i(1), nnz);

  std::map<std::pair<Int, Int>, Real> jac;
  for (Int k = 0; k < nnz; ++k) jac[{irow[size_t(k)], jcol[size_t(k)]}] = val[size_t(k)];

  const std::vector<Real> x0 = e.X;
  std::vector<Real> fp, fm;
  Int checked = 0;
  for (size_t col = 0; col < x0.size(); ++col) {
    const Real h = 1e-6 * std::max(std::fabs(x0[col]), 1e-2);
    e.X = x0, e.X[col] = x0[col] + h;
    ASSERT_EQ(e.residual(fp), 0);
    e.X = x0, e.X[col] = x0[col] - h;
    ASSERT_EQ(e.residual(fm), 0);
    for (size_t row = 0; row < f0.size(); ++row) {
      const Real fd = (fp[row] - fm[row]) / (2 * h);
      const auto key = std::make_pair(Int(row + 1), Int(col + 1));
      const auto it = jac.find(key);
      if (approximate(e, e.eqns[row], e.vars[col])) continue;
      const Real a = it == jac.end() ? 0.0 : it->second;
      const Real tol = 1e-6 * (1.0 + std::fabs(f0[row])) + 1e-5 * std::fabs(fd);
      if (it == jac.end()) {
        EXPECT_LE(std::fabs(fd), tol) << "dependence outside the pattern: row " << row + 1 << " (kind "
                                      << int(e.eqns[row].kind) << ", stage " << e.eqns[row].s << ") column " << col + 1
                                      << " (kind " << int(e.vars[col].kind) << ")";
      } else {
        ++checked;
        EXPECT_NEAR(a, fd, tol) << "row " << row + 1 << " (kind " << int(e.eqns[row].kind) << ", stage "
                                << e.eqns[row].s << ", " << e.eqns[row].a << ") column " << col + 1 << " (kind "
                                << int(e.vars[col].kind) << ", stage " << e.vars[col].s << ", " << e.vars[col].a << ")";
      }
    }
  }
  EXPECT_GT(checked, nnz / 2);
}

INSTANTIATE_TEST_SUITE_P(Rows, NewtonJacobian,
                         ::testing::Combine(::testing::ValuesIn(methods()), ::testing::ValuesIn(cases())),
                         [](const auto& info) {
                           return std::get<0>(info.param).label + "_" + std::get<1>(info.param).label;
                         });

// ---- local activity model ---------------------------------------------------------------------

struct LocalActivityModel : ::testing::TestWithParam<std::pair<Int, Int>> {};

// The derivative call's amounts, total and temperature derivatives against central differences
// of the values call, for both amount forms.
TEST_P(LocalActivityModel, DerivativesMatchCentralDifferences) {
  const auto [code, form] = GetParam();
  const Int nc = 3, rec[1] = {nc}, zero = 0, one = 1;
  std::vector<Real> nn = {0.2, 0.5, 0.3}, a = {0.8, -0.4, 1.3}, cc = {0.1, 0.2, -0.3}, b = {150.0, -80.0, 40.0};
  Real nt = form < 2 ? 1.0 : 1.1, t = 350.0, tref = 340.0;
  auto gam = [&](const std::vector<Real>& am, Real total, Real temp) {
    std::vector<Real> g(3);
    CMBCOF(one, rec, temp, tref, am.data(), total, a.data(), cc.data(), b.data(), g.data(), nullptr, nullptr, nullptr,
           zero, code, form);
    return g;
  };
  std::vector<Real> g = gam(nn, nt, t), dn(9), dnt(3), dt(3);
  CMBCOF(one, rec, t, tref, nn.data(), nt, a.data(), cc.data(), b.data(), g.data(), dn.data(), dnt.data(), dt.data(),
         one, code, form);
  const Real h = 1e-6;
  for (Int k = 0; k < nc; ++k) {
    auto up = nn, dw = nn;
    up[size_t(k)] += h, dw[size_t(k)] -= h;
    // Under the first form the total is the sum of the amounts and moves with them.
    const Real tu = form < 2 ? nt + h : nt, td = form < 2 ? nt - h : nt;
    const auto gu = gam(up, tu, t), gd = gam(dw, td, t);
    for (Int i = 0; i < nc; ++i)
      EXPECT_NEAR(dn[size_t(i + nc * k)], (gu[size_t(i)] - gd[size_t(i)]) / (2 * h), 1e-6) << i << "," << k;
  }
  const auto gtu = gam(nn, nt + h, t), gtd = gam(nn, nt - h, t);
  const auto gTu = gam(nn, nt, t + 1e-3), gTd = gam(nn, nt, t - 1e-3);
  for (Int i = 0; i < nc; ++i) {
    if (form >= 2) {
      EXPECT_NEAR(dnt[size_t(i)], (gtu[size_t(i)] - gtd[size_t(i)]) / (2 * h), 1e-6) << i;
    }
    EXPECT_NEAR(dt[size_t(i)], (gTu[size_t(i)] - gTd[size_t(i)]) / 2e-3, 1e-8) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cmbcof, LocalActivityModel,
                         ::testing::Values(std::make_pair(Int(1), Int(1)), std::make_pair(Int(2), Int(1)),
                                           std::make_pair(Int(3), Int(1)), std::make_pair(Int(3), Int(2)),
                                           std::make_pair(Int(4), Int(1)), std::make_pair(Int(4), Int(2))),
                         [](const auto& info) {
                           return "Code" + std::to_string(info.param.first) + "Form" +
                                  std::to_string(info.param.second);
                         });

TEST(LocalActivityValues, CapsAndIdealCodes) {
  const Int rec[1] = {2}, zero = 0;
  std::vector<Real> nn = {0.5, 0.5}, a = {100.0, -1000.0}, z = {0.0, 0.0}, g(2);
  CMBCOF(zero, rec, 300.0, 300.0, nn.data(), 1.0, a.data(), z.data(), z.data(), g.data(), nullptr, nullptr, nullptr,
         zero, 2, 1);
  EXPECT_DOUBLE_EQ(g[0], std::exp(82.893));  // the given logarithm is capped above only
  EXPECT_DOUBLE_EQ(g[1], std::exp(-1000.0));
  std::vector<Real> a3 = {320.0, 0.0};
  CMBCOF(zero, rec, 300.0, 300.0, nn.data(), 1.0, a3.data(), z.data(), z.data(), g.data(), nullptr, nullptr, nullptr,
         zero, 3, 1);
  EXPECT_DOUBLE_EQ(g[0], std::exp(75.0));  // 320 x 0.25 = 80, cut to 75
  CMBCOF(zero, rec, 300.0, 300.0, nn.data(), 1.0, a3.data(), z.data(), z.data(), g.data(), nullptr, nullptr, nullptr,
         zero, 5, 1);
  EXPECT_EQ(g[0], 1.0);
  EXPECT_EQ(g[1], 1.0);
}

}  // namespace
}  // namespace kdx::test
