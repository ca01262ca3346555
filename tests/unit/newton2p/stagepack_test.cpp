// Packing and unpacking of the stage unknowns: unpacking what was packed gives back the column
// state, every unknown lies in its box, and the corrections outside stream mode hold the iterate
// in its safe region.
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "src/newton2p/stagepack.h"
#include "src/records/records.h"
#include "tests/unit/newton2p/column.h"
#include "src/records/words.h"

namespace kdx::test {
namespace {

// A five-stage, three-component column state that closes its summations.
struct StagepackState {
  Int nc, ns;
  std::vector<Real> T, TV, P, Lt, Vt, Ls, Vs, S, fL, fV, ffac, ext, x, y, l, v, s, E;
  StagepackState(Int nc_, Int ns_) : nc(nc_), ns(ns_) {
    const size_t n = static_cast<size_t>(ns), m = static_cast<size_t>(nc * ns);
    T.resize(n), TV.resize(n), P.resize(n), Lt.resize(n), Vt.resize(n), Ls.resize(n), Vs.resize(n);
    S.assign(n, 0.0), fL.assign(n, 1.0), fV.assign(n, 1.0), ffac.assign(2, 1.0), ext.assign(4, 0.0);
    x.resize(m), y.resize(m), l.resize(m), v.resize(m), s.assign(m, 0.0), E.assign(m, 0.8);
    for (Int j = 0; j < ns; ++j) {
      T[j] = 350.0 + 10.0 * j, TV[j] = T[j] + 1.0, P[j] = 1.0e5 + 1.0e3 * j;
      Lt[j] = 2.0 + 0.1 * j, Vt[j] = 3.0 - 0.1 * j;
      const Real a = 0.2 + 0.1 * j, b = 0.5;
      const Real xs[3] = {a, b - 0.1, 1.0 - a - b + 0.1};
      for (Int i = 0; i < nc; ++i) {
        const Real xi = nc == 3 ? xs[i] : 1.0 / nc;
        x[j * nc + i] = xi, y[j * nc + i] = nc == 3 ? xs[nc - 1 - i] : xi;
        l[j * nc + i] = x[j * nc + i] * Lt[j], v[j * nc + i] = y[j * nc + i] * Vt[j];
      }
      Ls[j] = Lt[j], Vs[j] = Vt[j];
    }
  }
  static RVec r(std::vector<Real>& a) { return RVec(a.data(), static_cast<Int>(a.size())); }
  RMat m(std::vector<Real>& a, Int rows) { return RMat(a.data(), rows, ns); }
  cmb::StageState views() {
    cmb::StageState st;
    st.T = r(T), st.TV = r(TV), st.P = r(P), st.Lt = r(Lt), st.Vt = r(Vt), st.Ls = r(Ls), st.Vs = r(Vs);
    st.S = r(S), st.fL = r(fL), st.fV = r(fV), st.ffac = r(ffac), st.ext = r(ext);
    st.x = m(x, nc), st.y = m(y, nc), st.l = m(l, nc), st.v = m(v, nc), st.s = m(s, nc), st.E = m(E, nc);
    return st;
  }
};

struct Vecs {
  std::vector<Real> x, lo, hi, sc;
  explicit Vecs(Int n) : x(static_cast<size_t>(n)), lo(x), hi(x), sc(x) {}
  cmb::Vectors views() { return {StagepackState::r(x), StagepackState::r(lo), StagepackState::r(hi), StagepackState::r(sc)}; }
};

struct Pack : ::testing::Test {
  NewtonColumn c;
  void SetUp() override {
    NewtonColumn::clear_records();
    DU_RDREA4.clear();
    KDXR_KDXRC5.clear();
    DU_RDREA4.r(5) = 0.01, DU_RDREA4.r(13) = 10.0, DU_RDREA4.r(15) = 1.0e5, DU_RDREA4.r(10) = 1.0e-8;
    KDXR_KDXRC5.r(kdxrc5::FTOT) = 5.0, KDXR_KDXRC5.r(kdxrc5::LFLOOR) = 1.0e-8, KDXR_KDXRC5.r(kdxrc5::VFLOOR) = 1.0e-8;
    c.nc = 3, c.nstg = 5;
  }
  // Packs st, returns the vectors.
  Vecs pack(StagepackState& s) {
    c.dim();
    const cmb::Shape sh = cmb::Shape::read();
    const cmb::Lists ls = c.lists();
    const cmb::Layout lay(sh, ls);
    Vecs out(c.nvar);
    cmb::StageState st = s.views();
    EXPECT_EQ(cmb::pack_stages(lay, sh, ls, st, out.views(), 0.0), c.nvar);
    return out;
  }
  void unpack(StagepackState& s, std::vector<Real>& x) {
    const cmb::Shape sh = cmb::Shape::read();
    const cmb::Lists ls = c.lists();
    const cmb::Layout lay(sh, ls);
    cmb::StageState st = s.views();
    EXPECT_EQ(cmb::unpack_stages(lay, sh, ls, st, StagepackState::r(x)), c.nvar);
  }
};

struct Case {
  std::string label;
  Int transform, kform;
  bool eo, tv, pres;
};

struct Identity : Pack, ::testing::WithParamInterface<Case> {};

TEST_P(Identity, UnpackingThePackedVectorGivesBackTheColumn) {
  const Case& k = GetParam();
  KDXR_RDREA6.i(rdrea6::XFORM) = k.transform;
  c.kform = k.kform, c.eo = k.eo, c.tv = k.tv;
  if (k.pres) KDXR_RDREA9.i(16) = -1;
  c.lsd = {0, 0, 1, 0, 0};
  StagepackState a(3, 5);
  a.fL[2] = 1.25;
  const StagepackState original = a;
  Vecs v = pack(a);
  // The stage unknowns (column-level and stream unknowns are packed elsewhere).
  for (Int n = c.sstart[0] - 1; n < c.sstart[5] - 1; ++n) {
    EXPECT_TRUE(std::isfinite(v.x[n]) && std::isfinite(v.lo[n]) && std::isfinite(v.hi[n])) << n;
    EXPECT_LT(v.lo[n], v.hi[n]) << n;
    EXPECT_GE(v.x[n], v.lo[n]) << n;
    EXPECT_LE(v.x[n], v.hi[n]) << n;
  }
  StagepackState b(3, 5);
  for (auto* q : {&b.T, &b.TV, &b.P, &b.Lt, &b.Vt, &b.l, &b.v, &b.x, &b.y, &b.fL, &b.fV}) std::fill(q->begin(), q->end(), 0.5);
  // Temperatures move by at most the step limit outside stream mode: start near them.
  b.T = a.T, b.TV = a.TV;
  b.fL.back() = a.fL.back(), b.fV.front() = a.fV.front();  // no unknown stands for these
  std::vector<Real> x = v.x;
  unpack(b, x);
  auto near = [](const std::vector<Real>& p, const std::vector<Real>& q, const char* what) {
    for (size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i], q[i], 1e-12 * std::max(1.0, std::fabs(q[i]))) << what << i;
  };
  near(b.l, original.l, "l"), near(b.v, original.v, "v"), near(b.x, original.x, "x"), near(b.y, original.y, "y");
  near(b.Lt, original.Lt, "Lt"), near(b.Vt, original.Vt, "Vt"), near(b.T, original.T, "T");
  near(b.fL, original.fL, "fL"), near(b.fV, original.fV, "fV");
  if (k.pres) near(b.P, original.P, "P");
  if (k.tv) near(b.TV, original.TV, "TV");
  // The unpacked state packs into the same vector.
  Vecs w = pack(b);
  near(w.x, v.x, "X");
}

const Case kCases[] = {
    {"Plain", 0, 1, false, false, false},
    {"SquareRoot", 1, 1, false, false, false},
    {"Logarithm", 2, 1, false, false, false},
    {"TotalsSquareRoot", 1, 2, false, false, false},
    {"TotalsLogarithm", 2, 2, false, false, false},
    {"VapourTemperaturesAndPressures", 0, 1, false, true, true},
    {"StreamModeLogarithm", 2, 2, true, true, true},
};
INSTANTIATE_TEST_SUITE_P(StagePack, Identity, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.label; });

TEST_F(Pack, DryStageGetsUprightBoxesUnderEveryTransform) {
  for (Int t : {0, 1, 2}) {
    KDXR_RDREA6.i(rdrea6::XFORM) = t;
    StagepackState a(3, 5);
    a.Lt[2] = a.Vt[2] = 0.0;
    for (Int i = 0; i < 3; ++i) a.l[2 * 3 + i] = a.v[2 * 3 + i] = 0.0;
    Vecs v = pack(a);
    // The floor gives the dry stage its fractions at a tiny flow.
    const Real g = DMS_RGLOB.r(dmsw::FLOOR) * 0.001 * KDXR_KDXRC5.r(kdxrc5::FTOT);
    EXPECT_DOUBLE_EQ(a.Lt[2], g);
    EXPECT_DOUBLE_EQ(a.l[2 * 3], a.x[2 * 3] * g);
    for (Int n = c.sstart[0] - 1; n < c.sstart[5] - 1; ++n) {
      EXPECT_TRUE(std::isfinite(v.lo[n]) && std::isfinite(v.hi[n]) && std::isfinite(v.x[n])) << t << " " << n;
      EXPECT_LT(v.lo[n], v.hi[n]) << t << " " << n;
    }
  }
}

TEST_F(Pack, LiquidBelowItsFloorIsRaisedWithItsFractionsAndTheSignKept) {
  KDXR_RDREA6.i(rdrea6::XFORM) = 1;
  KDXR_KDXRC5.r(kdxrc5::LFLOOR) = 0.5;  // liquid floor
  StagepackState a(3, 5);
  Vecs v = pack(a);
  StagepackState b = a;
  std::vector<Real> x = v.x;
  // Stage 2's liquid unknowns at a tenth of a flow of 0.1 each, the first one negative.
  const Int first = c.sstart[1];
  x[first - 1] = -std::sqrt(0.01), x[first] = std::sqrt(0.01), x[first + 1] = std::sqrt(0.01);
  unpack(b, x);
  EXPECT_DOUBLE_EQ(b.Lt[1], 0.5);
  for (Int i = 0; i < 3; ++i) EXPECT_NEAR(b.x[3 + i], 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(b.l[3], 0.5 / 3.0, 1e-12);
  EXPECT_LT(x[first - 1], 0.0);
  EXPECT_NEAR(x[first - 1] * x[first - 1], 0.5 / 3.0, 1e-12);
}

TEST_F(Pack, TemperatureStepIsLimitedOutsideStreamMode) {
  DU_RDREA4.r(5) = 1.0, DU_RDREA4.r(13) = 10.0;
  StagepackState a(3, 5);
  Vecs v = pack(a);
  const Int at = c.sstart[0] + 2 * 3;  // stage 1: three liquid, three vapour flows, then T
  std::vector<Real> x = v.x;
  x[at - 1] += 50.0;
  StagepackState b = a;
  unpack(b, x);
  EXPECT_DOUBLE_EQ(b.T[0], a.T[0] + 10.0);
  EXPECT_DOUBLE_EQ(x[at - 1], a.T[0] + 10.0);
}

TEST_F(Pack, DrawFactorsFollowTheSideDrawsOutsideStreamMode) {
  c.ktop = 0;
  KDXR_RDREA9.i(3) = 1, KDXR_RDIBAS.i(10) = 0, KDXR_KDXRC4.r(kdxrc4::RR) = 4.0;
  c.lsd = {0, 1, 0, 0, 0};
  StagepackState a(3, 5);
  a.fL = {2.0, 1.5, 1.5, 1.5, 1.0};
  Vecs v = pack(a);
  StagepackState b = a;
  std::vector<Real> x = v.x;
  unpack(b, x);
  EXPECT_DOUBLE_EQ(b.fL[0], 1.25);  // reflux ratio 4 fixed by its equation
  EXPECT_DOUBLE_EQ(b.fL[1], 1.5);   // a side draw keeps its factor
  EXPECT_DOUBLE_EQ(b.fL[2], 1.0);   // no side draw
  EXPECT_DOUBLE_EQ(b.fV[3], 1.0);
}

// In stream mode a stage pressure the flowsheet moves moves the top pressure record with it: the
// results write that record back as the column's top pressure.
TEST_F(Pack, StreamModeTopPressureRecordFollowsStageOne) {
  c.eo = true;
  KDXR_RDREA9.i(16) = -1;  // every stage pressure an unknown
  StagepackState a(3, 5);
  KDXR_KDXDP.r(1) = a.P[0];
  Vecs v = pack(a);
  std::vector<Real> x = v.x;
  const Int at = c.sstart[0] + 2 * 3 + 1;  // stage 1: three liquid, three vapour flows, T, then P
  x[at - 1] = 1.7;                          // 1.7 bar on the pressure scale of 1e5 Pa
  StagepackState b = a;
  unpack(b, x);
  ASSERT_DOUBLE_EQ(b.P[0], 1.7e5);
  const cmb::Shape sh = cmb::Shape::read();
  const cmb::Lists ls = c.lists();
  const cmb::Layout lay(sh, ls);
  cmb::StageState st = b.views();
  std::vector<Real> secp(1, 0.0);
  cmb::ColumnState cs;
  cs.secp = StagepackState::r(secp);
  cmb::unpack_column(lay, sh, ls, st, cs, StagepackState::r(x));
  EXPECT_DOUBLE_EQ(KDXR_KDXDP.r(1), 1.7e5);
}

}  // namespace
}  // namespace kdx::test
