// The stage correlation dispatcher and the section parameter routines it calls: the packing
// data and tray layout against their published values and geometry, the dispatcher's flows,
// compositions, overrides, property updates and holdup bases, user routines and their first-order
// models, and the twins against central differences of the dispatcher.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/docall.h"
#include "engine/dms/initv.h"
#include "engine/flash/records.h"
#include "engine/sizing/vt.h"
#include "engine/uu/uu.h"
#include "src/ratebased/correlations/vtcorr.h"
#include "src/ratebased/correlations/vtuser.h"
#include "src/records/records.h"
#include "tests/support/messages.h"
#include "tests/support/records.h"
#include "tests/support/vectors.h"

using namespace kdx;

namespace {

constexpr Real kPi = 3.14159265358979323846;

// A block with one rated packed section (25-mm metal Pall rings, 1 m diameter, 5 m of packing
// over stages 3 to 12) and one rated sieve-tray section (2 m, single pass, stages 13 to 20).
struct Sections : test::InputVectors {
  Sections() : InputVectors(4000) {
    Int next = 1000;
    for (int w : {494, 614}) I(w) = next, next += 4;
    for (int w = 2267; w <= 2447; ++w) I(w) = next, next += 4;
    I(525) = 1, I(659) = 1, I(941) = 0;
    il(494, 1) = 1, il(614, 1) = 2;
    // Packed section: entry 1.
    il(2267, 1) = 3, il(2268, 1) = 12, il(2359, 1) = 15, il(2362, 1) = 114;
    rl(2276, 1) = 1.0, rl(2366, 1) = 5.0;
    // Sieve trays: entry 2.
    il(2267, 2) = 13, il(2268, 2) = 20, il(2273, 2) = 2, il(2275, 2) = 1;
    rl(2276, 2) = 2.0, rl(2412, 2) = 0.6, rl(2317, 2) = 0.05;
  }
  Int& il(int w, Int e) { return I(I(w) + e - 1); }
  Real& rl(int w, Int e) { return R(I(w) + e - 1); }
};

// ---- The section parameter routines -------------------------------------------------------------

struct PackOut {
  Int first = 0, last = 0, ptype = 0, pc2 = 0, pc3 = 0, pc4 = 0, hvb = 0, hlb = 0, mt = 0, ht = 0, ia = 0, hc = 0,
      key = 0;
  Real x3 = 0, hseg = 0, g1 = 0, diam = 0, area = 0, eps = 0, dnom = 0, sigc = 0, hv = 0, hl = 0, pv = 0, pl = 0,
       acol = 0;
  Real pk[20] = {};
};

PackOut packparm(Sections& s, Int k) {
  PackOut o;
  Word x[32] = {};
  Int type = 2, zero = 0, im = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  VT_PACKPARM(&type, &k, &zero, &zero, s.intv.data(), s.realv.data(), &x[1], &x[20], &o.first, &o.last, &x[2], &o.ptype,
              &o.pc2, &o.pc3, &o.pc4, &o.x3, &x[4], &o.hseg, &o.g1, &x[5], &o.diam, &x[6], &x[7], &x[8], &o.area, o.pk,
              &o.eps, &o.dnom, &o.sigc, &x[9], &o.hv, &o.hvb, &o.hl, &o.hlb, &x[10], &x[11], &o.pv, &o.pl, &x[12],
              &x[13], &x[14], &x[15], &zero, &zero, &o.mt, &o.ht, &o.ia, &o.hc, &x[16], &zero, &x[17], &zero, &x[18],
              &o.key, &zero, &zero, &x[19], &x[21]);
  VT_PACKPAR2(&o.ptype, &o.pc2, &o.pc3, &o.pc4, &o.first, &o.last, &o.x3, &o.diam, &o.dnom, &x[4], &o.hseg, &o.area,
              o.pk, &o.eps, &o.sigc, &im, &o.acol, &o.mt, &o.ht, &o.ia, &o.hc, &x[9], &x[13]);
  return o;
}

struct TrayOut {
  Int first = 0, last = 0, g2 = 0, np = 0, hvb = 0, hlb = 0, mt = 0, ht = 0, ia = 0, hc = 0, key = 0;
  Real g1 = 0, diam = 0, g3 = 0, pitch = 0, fhole = 0, g4 = 0, x24 = 0, hv = 0, hl = 0, kf = 0, x25 = 0, dct = 0;
  Real tops[4] = {}, weirs[4] = {}, paths[4] = {};
  Real acol = 0, aact = 0, g5 = 0, g6 = 0, wlen = 0, hweir = 0;
  Word x[32] = {};
};

TrayOut trayparm(Sections& s, Int k) {
  TrayOut o;
  Word* x = o.x;
  Int type = 4, zero = 0;
  VT_TRAYPARM(&type, &k, &zero, &zero, s.intv.data(), s.realv.data(), &x[1], &x[20], &o.first, &o.last, &o.g2, &o.np,
              &o.g1, &o.diam, &x[6], &o.g3, &x[22], o.tops, o.weirs, o.paths, &x[23], &o.pitch, &o.fhole, &o.g4, &o.x24,
              &x[9], &o.hv, &o.hvb, &o.hl, &o.hlb, &x[10], &x[11], &o.kf, &x[12], &x[13], &x[14], &x[15], &zero, &zero,
              &o.mt, &o.ht, &o.ia, &o.hc, &x[16], &zero, &x[17], &zero, &x[18], &o.x25, &o.dct, &o.key, &zero, &zero,
              &x[19], &x[21], &x[26], &x[27], &x[28], &x[29], &x[30], &x[31]);
  VT_TRAYPAR2(&o.g2, &o.np, &o.diam, o.tops, o.weirs, o.paths, &o.x24, &x[23], &o.g4, &o.mt, &o.ht, &o.ia, &o.hc,
              &o.acol, &o.aact, &o.g5, &o.g6, &o.x25, &o.wlen, &o.hweir, &x[9], &x[13], &x[26], &x[27], &x[28], &x[29],
              &x[30], &x[31]);
  return o;
}

class SectionParameters : public ::testing::Test {
 protected:
  void SetUp() override { test::reset_records(); }
};

TEST_F(SectionParameters, PackedSectionFromTheDatabankAndTheInput) {
  Sections s;
  const PackOut o = packparm(s, 1);
  EXPECT_EQ(o.first, 3);
  EXPECT_EQ(o.last, 12);
  // 5 m of packing over 10 stages; the cross-section of a 1 m column.
  EXPECT_DOUBLE_EQ(o.hseg, 0.5);
  EXPECT_NEAR(o.acol, 0.25 * kPi, 1e-12);
  // Billet & Schultes (1999), metal Pall ring 25 mm: a = 223.5 m2/m3, eps = 0.954, CL = 1.440,
  // CV = 0.336; Onda (1968): steel's critical surface tension 75 dyn/cm.
  EXPECT_DOUBLE_EQ(o.area, 223.5);
  EXPECT_DOUBLE_EQ(o.eps, 0.954);
  EXPECT_DOUBLE_EQ(o.pk[3], 1.440);
  EXPECT_DOUBLE_EQ(o.pk[4], 0.336);
  EXPECT_DOUBLE_EQ(o.dnom, 0.025);
  EXPECT_DOUBLE_EQ(o.sigc, 0.075);
  // A random packing's defaults: ONDA-68 mass transfer and area, CHILTON-COLB heat transfer,
  // BILLET-93 holdup; no given holdups.
  EXPECT_EQ(o.mt, 1);
  EXPECT_EQ(o.ia, 1);
  EXPECT_EQ(o.ht, 1);
  EXPECT_EQ(o.hc, 3);
  EXPECT_GE(o.hl, DMS_RGLOB.r(kdx::dmsw::RMISS));
  EXPECT_GE(o.hv, DMS_RGLOB.r(kdx::dmsw::RMISS));
  // A given packed height per stage is the HETP when the section's height is missing; input
  // values stand over the databank's; a given liquid holdup in mass comes with basis 2.
  s.rl(2366, 1) = DMS_RGLOB.r(kdx::dmsw::RMISS);
  s.rl(2367, 1) = 0.4;
  s.rl(2364, 1) = 200.0;
  s.rl(2335, 1) = 3.5;
  const PackOut g = packparm(s, 1);
  EXPECT_DOUBLE_EQ(g.hseg, 0.4);
  EXPECT_DOUBLE_EQ(g.area, 200.0);
  EXPECT_DOUBLE_EQ(g.hl, 3.5);
  EXPECT_EQ(g.hlb, 2);
  // The material reaches the correlations as the third packing code; the databank's rings are
  // metal, so plastic Pall rings have none of its data.
  s.il(2361, 1) = 2;
  EXPECT_EQ(packparm(s, 1).pc3, 2);
  EXPECT_DOUBLE_EQ(packparm(s, 1).eps, 0.954);
  s.il(2361, 1) = 1;
  const PackOut plastic = packparm(s, 1);
  EXPECT_EQ(plastic.pc3, 1);
  EXPECT_EQ(plastic.eps, 0.0);
  s.il(2361, 1) = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  // The structured sheet: Rocha, Bravo & Fair (1996) surface enhancement 0.350, CE = 0.9.
  s.il(2359, 1) = 250;
  const PackOut t = packparm(s, 1);
  EXPECT_DOUBLE_EQ(t.pk[8], 0.35);
  EXPECT_NEAR(t.pk[9], 1.0 / 0.9, 1e-12);
  EXPECT_DOUBLE_EQ(t.pk[10], 45.0);
  EXPECT_EQ(t.mt, 12);
  // No such section: codes missing, so no correlation runs on it; no dimensions.
  const PackOut none = packparm(s, 2);
  EXPECT_EQ(none.mt, DMS_GLOBAL.i(kdx::dmsw::IMISS));
  EXPECT_EQ(none.hc, DMS_GLOBAL.i(kdx::dmsw::IMISS));
  EXPECT_EQ(none.diam, 0.0);
  EXPECT_EQ(none.acol, 0.0);
}

TEST_F(SectionParameters, TrayLayoutFollowsCircularSegmentGeometry) {
  Sections s;
  for (Int np : {1, 2, 3, 4}) {
    SCOPED_TRACE(np);
    s.il(2275, 2) = np;
    const TrayOut o = trayparm(s, 1);
    const Real d = 2.0, ac = 0.25 * kPi * d * d;
    ASSERT_EQ(o.np, np);
    EXPECT_NEAR(o.acol, ac, 1e-12);
    // Side downcomer of top width w: central angle th = 2 acos(1 - 2 w/D), area (th - sin th)/(2
    // pi) of the cross-section, weir the chord D sin(th/2).
    const Real w = o.tops[0], th = 2.0 * std::acos(1.0 - 2.0 * w / d);
    const Real ad = (th - std::sin(th)) / (2.0 * kPi) * ac;
    EXPECT_NEAR(o.wlen, d * std::sin(0.5 * th), 1e-12);
    Real bands = 0.0;
    for (Int p = 2; p <= np; ++p) bands += o.tops[p - 1];
    EXPECT_NEAR(o.aact, ac - 2.0 * ad - bands * d, 1e-9);
    EXPECT_NEAR(o.g5, 0.5 * (ac - o.aact), 1e-12);
    // The passes share the diameter less the downcomers as flow path.
    EXPECT_NEAR(np * o.g6 + 2.0 * w + bands, d, 1e-12);
    // A single-pass tray's downcomers take about a tenth of the column each (the usual 10 to
    // 12 %, Coulson & Richardson vol. 6, 11.13).
    if (np == 1) {
      EXPECT_NEAR(ad / ac, 0.10, 0.005);
    }
  }
  // The input's values and the defaults: spacing and weir as given, hole diameter 12.7 mm, hole
  // area 10 %, triangular pitch d sqrt(0.907/f), clearance 12.7 mm under the weir.
  s.il(2275, 2) = 1;
  const TrayOut o = trayparm(s, 1);
  EXPECT_DOUBLE_EQ(o.g3, 0.6);
  EXPECT_DOUBLE_EQ(o.hweir, 0.05);
  EXPECT_DOUBLE_EQ(o.g1, 0.0127);
  EXPECT_DOUBLE_EQ(o.fhole, 0.10);
  EXPECT_NEAR(o.pitch, 0.0127 * std::sqrt(9.07), 1e-12);
  EXPECT_NEAR(o.g4, 0.05 - 0.0127, 1e-12);
  EXPECT_EQ(o.mt, 21);  // sieve trays: CHAN-FAIR-84 with the ZUIDERWEG-82 area and holdup
  EXPECT_EQ(o.ia, 2);
  EXPECT_EQ(o.hc, 2);
  EXPECT_DOUBLE_EQ(o.kf, 1.0);
  EXPECT_EQ(o.g2, 2);
}

// The tray type the parameters carry (G2) is the rating's: a valve tray named by its valve type
// (INTERNALS code 13, V-1 of a BALLAST tray) is a valve tray, with the valve trays' default
// SCHEFFE-87 mass transfer and area, as the input check took them.
TEST_F(SectionParameters, AValveNamedByItsTypeIsAValveTray) {
  Sections s;
  s.il(2273, 2) = 13;
  s.I(617) = 3000, s.il(617, 1) = 3;
  const TrayOut o = trayparm(s, 1);
  EXPECT_EQ(o.g2, 3);
  EXPECT_EQ(o.mt, 11);
  EXPECT_EQ(o.ia, 1);
  EXPECT_EQ(o.hc, 1);
}

// A packing mass-transfer correlation named without an area correlation brings its own area:
// BRF-85 the whole surface (11) on a sheet packing, ONDA-68 Onda's on random rings; one named for
// the other kind of packing leaves the kind's default; a named area stands.
TEST_F(SectionParameters, AMassTransferCorrelationBringsItsArea) {
  struct Case {
    Int type, mt, ia, expect;
  };
  // A named MODIFIED-TSAI (the input's 4) is the area correlations' modified Tsai area, 6.
  const Case cases[] = {{250, 11, 0, 11}, {250, 12, 0, 12}, {15, 3, 0, 3}, {15, 1, 0, 1},  {250, 1, 0, 12},
                        {15, 11, 0, 1},   {250, 11, 12, 12}, {15, 1, 4, 6},  {250, 12, 4, 6}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.type << " " << k.mt << " " << k.ia);
    Sections s;
    s.il(2359, 1) = k.type;
    s.il(2406, 1) = k.mt;
    if (k.ia != 0) s.il(2407, 1) = k.ia;
    EXPECT_EQ(packparm(s, 1).ia, k.expect);
  }
}

TEST_F(SectionParameters, SecondPartTwinsMatchCentralDifferences) {
  for (Int np : {1, 3}) {
    Int p = 1, one = 1, im = DMS_GLOBAL.i(kdx::dmsw::IMISS), z = 0;
    Real d = 1.7, gd[100] = {1.0}, ws[4] = {}, tops[4] = {}, weirs[4] = {}, paths[4] = {};
    Real gt[400] = {}, gw[400] = {}, gp[400] = {}, x24 = 0, gx24[100] = {}, g4 = 0, x25 = 0.05, hw = 0;
    Real acol, aact, g5, g6, wlen, ga[100], gb[100], g5d[100], g6d[100], gl[100];
    Word x[8] = {};
    Int ld = 100;
    G_VT_TRAYPAR2(p, z, np, d, gd, ld, tops, gt, ld, weirs, gw, ld, paths, gp, ld, x24, gx24, ld, x[0], g4, z, z, z, z,
                  acol, ga, ld, aact, gb, ld, g5, g5d, ld, g6, g6d, ld, x25, wlen, gl, ld, hw, x[1], x[2], x[3], x[4],
                  x[5], x[6], x[7], x[7]);
    auto plain = [&](Real dd, int which) {
      Real t[4], w[4], pa[4], a1, a2, a5, a6, lw, h, xx = 0;
      Word xw[8] = {};
      VT_TRAYPAR2(&z, &np, &dd, t, w, pa, &xx, &xw[0], &g4, &z, &z, &z, &z, &a1, &a2, &a5, &a6, &x25, &lw, &h, &xw[1],
                  &xw[2], &xw[3], &xw[4], &xw[5], &xw[6], &xw[7], &xw[7]);
      const Real v[] = {a1, a2, a5, a6, lw, t[0], pa[0]};
      return v[which];
    };
    const Real* g[] = {ga, gb, g5d, g6d, gl, gt, gp};
    const Real h = 1e-6;
    for (int k = 0; k < 7; ++k)
      EXPECT_NEAR(g[k][0], (plain(d + h, k) - plain(d - h, k)) / (2 * h), 1e-6) << "np " << np << " item " << k;
    Real a2, ga2[100], hs = 0.5, ghs[100] = {};
    G_VT_PACKPAR2(p, z, z, z, z, z, z, ws[0], d, gd, ld, ws[1], x[0], hs, ghs, ld, ws[2], ws, ws[3], ws[3], im, a2, ga2,
                  ld, z, z, z, z, x[1], x[2]);
    EXPECT_NEAR(ga2[0], 0.5 * kPi * d, 1e-12);
    (void)one;
  }
}

// ---- The dispatcher -----------------------------------------------------------------------------

// The active inputs of the dispatcher, one direction each in the twin test.
enum Dir { DL, DV, DX1, DX2, DX3, DY1, DY2, DY3, DTL, DTV, DP, DO1, DO2, NDIR };

// One stage's 74 arguments: three components of molecular weights 40, 60 and 46, an ordinary
// liquid and vapour, properties with first-order coefficients about the current state.
struct StageCall {
  static constexpr Int kNc = 3;
  Sections s;
  Int kstg = 5, sectype = 2, id1 = 1, id2 = 0, id3 = 0, nprop = 1, nc = kNc;
  std::array<Int, kNc> idx{1, 2, 3}, flag{0, 0, 0};
  Real a10 = 0, a11 = 0;
  std::array<Real, NDIR> in{0.02, 0.025, 0.5, 0.3, 0.2, 0.4, 0.35, 0.25, 350.0, 352.0, 1.0e5, 1.0, 0.5};
  std::array<Real, kNc> x{}, y{};
  std::array<Real, 3> mw{40.0, 60.0, 46.0};
  Int nover = 0;
  std::array<Int, 2> ocode{1, 12};
  // Properties: viscosities, molar volumes, surface tension, heat capacities, conductivities.
  std::array<Real, 9> prop{3.0e-4, 9.0e-6, 1.0 / 15.0, 20.0, 0.02, 1.5e5, 5.0e4, 0.15, 0.02};
  std::array<std::array<Real, kNc + 2>, 9> dprop{};
  std::array<Real, kNc + 2> refl{}, refv{};
  Int ld = 2 * kNc + 25, diag = 0, basisl = 1, basisv = 1, o = 0, wantl = 1, wantv = 1;
  std::vector<Real> uref = std::vector<Real>(8, 0.0), ust = std::vector<Real>(8 * 31, 0.0),
                    uder = std::vector<Real>(8 * 31, 0.0), work = std::vector<Real>(kNc, 0.0);
  std::array<Int, 6> optset{};

  struct Out {
    Real area = -1, kl = -1, nl = -1, kv = -1, nv = -1, hfl = -1, hekl = -1, hedl = -1, hfv = -1, hekv = -1, hedv = -1,
         holdl = -1, holdv = -1;
    std::array<Real, kNc> x{}, y{};
    Real operator[](int k) const {
      const Real v[] = {area, kl, kv, hfl, hfv, holdl, holdv};
      return v[k];
    }
  };
  static constexpr int kOutputs = 7;

  StageCall() {
    test::reset_records();  // after the block builder's fresh data store
    // Coefficients of the first-order updates: every property moves with every variable.
    for (int k = 0; k < 9; ++k)
      for (int j = 0; j < kNc + 2; ++j) dprop[k][j] = prop[k] * (0.05 * (j + 1) - 0.01 * k) / (j < kNc ? 1.0 : 100.0);
    set_reference();
  }
  void set_reference() {
    for (int i = 0; i < kNc; ++i) refl[i] = in[DX1 + i], refv[i] = in[DY1 + i];
    refl[kNc] = in[DTL], refv[kNc] = in[DTV], refl[kNc + 1] = refv[kNc + 1] = in[DP];
  }
  // Compressed compositions of the components the flags admit.
  void compress(std::array<Real, kNc>& xc, std::array<Real, kNc>& yc, const std::array<Real, NDIR>& v) const {
    int nl = 0, nv = 0;
    for (int i = 0; i < kNc; ++i) {
      if (flag[i] <= 0) xc[nl++] = v[DX1 + i];
      if (flag[i] >= 0) yc[nv++] = v[DY1 + i];
    }
  }

  Out plain(const std::array<Real, NDIR>& v) {
    Out r;
    r.holdl = r.holdv = -1;
    std::array<Real, kNc> xc{}, yc{};
    compress(xc, yc, v);
    Real l = v[DL], vv = v[DV], tl = v[DTL], tv = v[DTV], p = v[DP];
    std::array<Real, 2> ov{v[DO1], v[DO2]};
    std::array<Real, 9> pr = prop;
    VTCORR(kstg, sectype, id1, id2, id3, nprop, nc, idx.data(), flag.data(), &a10, &a11, l, vv, xc.data(), yc.data(),
           r.x.data(), r.y.data(), tl, tv, p, mw.data(), nover, ocode.data(), ov.data(), s.intv.data(), s.realv.data(),
           r.area, r.kl, r.nl, r.kv, r.nv, r.hfl, r.hekl, r.hedl, r.hfv, r.hekv, r.hedv, r.holdl, r.holdv, refl.data(),
           refv.data(), pr[0], dprop[0].data(), pr[1], dprop[1].data(), pr[2], dprop[2].data(), pr[3], dprop[3].data(),
           pr[4], dprop[4].data(), pr[5], dprop[5].data(), pr[6], dprop[6].data(), pr[7], dprop[7].data(), pr[8],
           dprop[8].data(), ld, uref.data(), ust.data(), uder.data(), optset.data(), diag, basisl, basisv, work.data(),
           o, o, o, o, wantl, wantv);
    return r;
  }
  Out plain() { return plain(in); }

  // The twin with direction k the unit change of input k; g[k][j] the derivative of output k
  // along direction j, gx/gy those of the full compositions.
  Out twin(Int p, std::array<std::array<Real, NDIR>, kOutputs>& g, std::array<std::array<Real, NDIR>, kNc>& gx,
           std::array<std::array<Real, NDIR>, kNc>& gy) {
    Out r;
    Int ldg = NDIR, one = 1;
    (void)one;
    std::array<Real, kNc> xc{}, yc{};
    compress(xc, yc, in);
    // Seeds: scalar inputs a unit row each; compressed vectors one column per entry.
    auto unit = [](int k) {
      std::array<Real, NDIR> e{};
      e[k] = 1.0;
      return e;
    };
    auto gl = unit(DL), gv = unit(DV), gtl = unit(DTL), gtv = unit(DTV), gpp = unit(DP);
    std::array<Real, NDIR * kNc> gxc{}, gyc{}, gxf{}, gyf{};
    int nl = 0, nv = 0;
    for (int i = 0; i < kNc; ++i) {
      if (flag[i] <= 0) gxc[nl++ * NDIR + DX1 + i] = 1.0;
      if (flag[i] >= 0) gyc[nv++ * NDIR + DY1 + i] = 1.0;
    }
    std::array<Real, NDIR * 2> gov{};
    gov[DO1] = 1.0, gov[NDIR + DO2] = 1.0;
    Real l = in[DL], vv = in[DV], tl = in[DTL], tv = in[DTV], pp = in[DP];
    std::array<Real, 2> ov{in[DO1], in[DO2]};
    std::array<Real, 9> pr = prop;
    std::array<std::array<Real, NDIR>, kOutputs> go{};
    for (auto& row : go) row.fill(-7.0);
    G_VTCORR(p, kstg, sectype, id1, id2, id3, nprop, nc, idx.data(), flag.data(), &a10, &a11, l, gl.data(), ldg, vv,
             gv.data(), ldg, xc.data(), gxc.data(), ldg, yc.data(), gyc.data(), ldg, r.x.data(), gxf.data(), ldg,
             r.y.data(), gyf.data(), ldg, tl, gtl.data(), ldg, tv, gtv.data(), ldg, pp, gpp.data(), ldg, mw.data(),
             nover, ocode.data(), ov.data(), gov.data(), ldg, s.intv.data(), s.realv.data(), r.area, go[0].data(), ldg,
             r.kl, go[1].data(), ldg, r.nl, r.kv, go[2].data(), ldg, r.nv, r.hfl, go[3].data(), ldg, r.hekl, r.hedl,
             r.hfv, go[4].data(), ldg, r.hekv, r.hedv, r.holdl, go[5].data(), ldg, r.holdv, go[6].data(), ldg,
             refl.data(), refv.data(), pr[0], dprop[0].data(), pr[1], dprop[1].data(), pr[2], dprop[2].data(), pr[3],
             dprop[3].data(), pr[4], dprop[4].data(), pr[5], dprop[5].data(), pr[6], dprop[6].data(), pr[7],
             dprop[7].data(), pr[8], dprop[8].data(), ld, uref.data(), ust.data(), uder.data(), optset.data(), diag,
             basisl, basisv, work.data(), o, o, o, o, wantl, wantv);
    g = go;
    for (int i = 0; i < kNc; ++i)
      for (int k = 0; k < NDIR; ++k) gx[i][k] = gxf[i * NDIR + k], gy[i][k] = gyf[i * NDIR + k];
    return r;
  }
};

class StageDispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset();
    test::reset_records();
  }
};

TEST_F(StageDispatcher, PackedStageAssemblesTheStageQuantities) {
  StageCall c;
  const auto r = c.plain();
  ASSERT_EQ(VT_CORERR.i(corerr::FAILED), 0) << test::message_text();
  // The total area is at most the packing's own surface in the stage's packed volume.
  const Real vol = 0.5 * 0.25 * kPi;
  EXPECT_GT(r.area, 0.0);
  EXPECT_LT(r.area, 223.5 * vol);
  for (Real v : {r.kl, r.kv, r.hfl, r.hfv}) EXPECT_GT(v, 0.0);
  EXPECT_DOUBLE_EQ(r.nl, 0.5);  // Onda: kL ~ DL^0.5, kV ~ DV^(2/3)
  EXPECT_NEAR(r.nv, 2.0 / 3.0, 1e-7);
  // BILLET-93 holdup of a loaded random bed: a few percent of the volume, below the void.
  EXPECT_GT(r.holdl, 0.005 * vol);
  EXPECT_LT(r.holdl, 0.2 * vol);
  EXPECT_NEAR(r.holdl + r.holdv, 0.954 * vol, 1e-9);
  // The liquid holdup in moles and mass: volume times molar density, times molecular weight.
  c.basisl = 3;
  EXPECT_NEAR(c.plain().holdl, r.holdl * 15.0, 1e-12);
  c.basisl = 2;
  EXPECT_NEAR(c.plain().holdl, r.holdl * 15.0 * (0.5 * 40 + 0.3 * 60 + 0.2 * 46), 1e-10);
}

// A stage of Mellapak 250Y (the databank's corrugations: base 24.1 mm, side 17.1 mm, height
// 11.9 mm, 45 degrees; void fraction 0.97) with BRAVO-ROCHA-FAIR 1985 named and no area
// correlation: its interfacial area is the one its mass transfer is on, the whole packing surface,
// so the heat transferred per unit of that area is Chilton and Colburn's on its vapour
// coefficient. Worked by hand at the stage's state (uV 0.6366 m/s, rhoV 2.425 kg/m3, muV 9e-6
// Pa s; liquid film Gamma 3.727e-3 kg/(m s), uLe 0.0897 m/s; deq 13.30 mm, ReV 3649) with DV
// 1.5e-5 m2/s: kV = 0.0338 (DV/deq) ReV^0.8 ScV^(1/3) = 0.016926 m/s and h = kV rhoV cpV
// (alpha/DV)^(2/3) = 27.83 W/(m2 K) (cpV 5e4 J/(kmol K), lambdaV 0.02 W/(m K), 0.05 kmol/m3).
TEST_F(StageDispatcher, Brf85HeatTransferIsOnItsMassTransferArea) {
  StageCall c;
  c.s.il(2359, 1) = 250;
  c.s.il(2406, 1) = 11;
  const auto r = c.plain();
  ASSERT_EQ(VT_CORERR.i(corerr::FAILED), 0) << test::message_text();
  const Real area = 250.0 * 0.25 * kPi * 0.5;
  EXPECT_NEAR(r.area, area, 1e-9 * area);
  const Real d = 1.5e-5;
  // The conductance Fh K^eK D^eD with the binary coefficient K D^n, per unit of the stage's area.
  const Real h = r.hfv * std::pow(r.kv * std::pow(d, r.nv), r.hekv) * std::pow(d, r.hedv) / r.area;
  EXPECT_NEAR(h, 27.83, 0.005);
  const Real kv = r.kv * std::pow(d, r.nv) / (0.05 * r.area);
  EXPECT_NEAR(kv, 0.016926, 1e-6);
  // An area correlation named stands: BRF-92's wetted area then differs from the surface.
  c.s.il(2407, 1) = 12;
  const auto named = c.plain();
  EXPECT_GT(std::fabs(named.area / area - 1.0), 0.01);
  EXPECT_EQ(named.kv, r.kv);
}

// MODIFIED-TSAI named for the stage of 25 mm metal Pall rings (223.5 m2/m3, void 0.954) is
// Tsai's effective area with the random-packing factor 1.15, worked by hand: uL = 0.02/(15 x
// pi/4) = 1.6977 mm/s, rhoL = 15 x 47.2 = 708 kg/m3, the surface tension 0.02 N/m held at
// 0.03, a/at = 1.15 x 1.34 (rhoL g^(1/3) (uL eps/at)^(4/3)/0.03)^0.116 = 0.86783 over the
// stage's 0.5 m of the 1 m column.
TEST_F(StageDispatcher, ModifiedTsaiAreaOfARandomBed) {
  StageCall c;
  c.s.il(2407, 1) = 4;
  const auto r = c.plain();
  ASSERT_EQ(VT_CORERR.i(corerr::FAILED), 0) << test::message_text();
  EXPECT_NEAR(r.area / (223.5 * 0.5 * 0.25 * kPi), 0.867834, 2e-6);
  // Plastic rings of the same geometry (given, since the databank's are metal) wet less: Tsai's
  // factor 0.85 for them.
  StageCall p;
  p.s.il(2407, 1) = 4, p.s.il(2361, 1) = 1, p.s.rl(2364, 1) = 223.5, p.s.rl(2365, 1) = 0.954;
  EXPECT_NEAR(p.plain().area / (223.5 * 0.5 * 0.25 * kPi), 0.867834 * 0.85 / 1.15, 2e-6);
}

TEST_F(StageDispatcher, FlowsCompositionsAndOverrides) {
  StageCall c;
  // A liquid flow of 0 under a vapour flow of 50 is carried as 0.05.
  c.in[DL] = 0.0, c.in[DV] = 50.0;
  const auto zero = c.plain();
  c.in[DL] = 0.05;
  const auto floor = c.plain();
  EXPECT_EQ(zero.kl, floor.kl);
  EXPECT_EQ(zero.area, floor.area);
  // Absent components: 0 in the phase they are absent from, no compressed entry consumed.
  StageCall f;
  f.flag = {1, 0, -1};
  f.in[DX2] = 0.6, f.in[DX3] = 0.4;  // compressed liquid: components 2 and 3
  f.in[DY1] = 0.7, f.in[DY2] = 0.3;  // compressed vapour: components 1 and 2
  const auto r = f.plain();
  EXPECT_EQ(r.x[0], 0.0);
  EXPECT_EQ(r.x[1], 0.6);
  EXPECT_EQ(r.x[2], 0.4);
  EXPECT_EQ(r.y[0], 0.7);
  EXPECT_EQ(r.y[1], 0.3);
  EXPECT_EQ(r.y[2], 0.0);
  // Overrides of the diameter and the packed height act as the same values given in the input.
  StageCall o;
  o.nover = 2, o.in[DO1] = 0.8, o.in[DO2] = 0.3;
  const auto over = o.plain();
  StageCall i;
  i.s.rl(2276, 1) = 0.8, i.s.rl(2366, 1) = 3.0;
  const auto input = i.plain();
  for (int k = 0; k < StageCall::kOutputs; ++k) EXPECT_NEAR(over[k], input[k], 1e-12 * std::fabs(input[k])) << k;
  // On a tray section the packed-height override is ignored.
  StageCall t;
  t.sectype = 3, t.nover = 1, t.ocode = {12, 1}, t.in[DO1] = 0.3;
  StageCall u;
  u.sectype = 3;
  EXPECT_EQ(t.plain().area, u.plain().area);
}

TEST_F(StageDispatcher, PropertiesFollowTheirFirstOrderUpdate) {
  // One point: the properties as passed; more: updated from the reference state. Moving the
  // liquid temperature by 2 K with two points equals passing the updated properties with one.
  StageCall a;
  a.nprop = 2;
  a.in[DTL] += 2.0;
  const auto upd = a.plain();
  StageCall b;
  b.in[DTL] += 2.0;
  for (int k : {0, 2, 4, 5, 7}) b.prop[k] += 2.0 * b.dprop[k][StageCall::kNc];  // the liquid-state properties
  const auto given = b.plain();
  for (int k = 0; k < StageCall::kOutputs; ++k) EXPECT_NEAR(upd[k], given[k], 1e-12 * std::fabs(given[k])) << k;
  // At the reference state the update changes nothing.
  StageCall r1, r2;
  r2.nprop = 3;
  const auto p1 = r1.plain(), p2 = r2.plain();
  for (int k = 0; k < StageCall::kOutputs; ++k) EXPECT_EQ(p1[k], p2[k]) << k;
}

TEST_F(StageDispatcher, GivenHoldupsAndTheirBases) {
  // A given liquid holdup of 0.2 kmol at 15 kmol/m3: 0.2/15 m3 on a packed stage, 0.2 kmol in
  // moles; the holdup correlation is not run (a user holdup code would fail if it were).
  StageCall c;
  c.s.rl(2333, 1) = 0.2;
  c.s.il(2408, 1) = 150;
  c.wantv = 0;
  auto r = c.plain();
  EXPECT_NEAR(r.holdl, 0.2 / 15.0, 1e-15);
  EXPECT_EQ(r.holdv, DMS_RGLOB.r(kdx::dmsw::RMISS));  // not wanted, not given: the missing marker
  c.basisl = 3;
  EXPECT_NEAR(c.plain().holdl, 0.2, 1e-15);
  // Both given: the vapour's 0.1 m3 in mass is 0.1 x 0.05 kmol/m3 x its molecular weight.
  c.s.rl(2336, 1) = 0.1;
  c.wantv = 1, c.basisv = 2;
  r = c.plain();
  EXPECT_NEAR(r.holdv, 0.1 * 0.05 * (0.4 * 40 + 0.35 * 60 + 0.25 * 46), 1e-12);
  EXPECT_EQ(VT_CORERR.i(corerr::FAILED), 0) << test::message_text();
  // Nothing wanted: both untouched.
  c.wantl = c.wantv = 0;
  r = c.plain();
  EXPECT_EQ(r.holdl, -1.0);
  EXPECT_EQ(r.holdv, -1.0);
}

TEST_F(StageDispatcher, StagesThatCannotBeEvaluatedFail) {
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  (void)nan;
  struct Case {
    const char* name;
    int word;     // INTV list word of the packed section to change, 0 for none
    Int value;    // its value
    bool height;  // remove the packed height
    int bad;      // the output that fails: 0 area, 1 kL, 5 holdup
  };
  const Case cases[] = {{"user area code", 2407, 150, false, 0},
                        {"user mass-transfer code", 2406, 120, false, 1},
                        {"user holdup code", 2408, 101, false, 5},
                        {"no packed height", 0, 0, true, 0},
                        {"generalized correlation without its sentence", 2406, 99, false, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    dms::reset();
    test::reset_records();
    StageCall c;
    UU_KDXRC1.i(kdx::uurc1::LEVEL) = 4;  // warnings through
    if (k.word != 0) c.s.il(k.word, 1) = k.value;
    if (k.height) c.s.rl(2366, 1) = DMS_RGLOB.r(kdx::dmsw::RMISS);
    const auto r = c.plain();
    EXPECT_TRUE(std::isnan(r[k.bad]));
    EXPECT_LT(VT_CORERR.i(corerr::FAILED), 0);
    EXPECT_NE(test::message_text().find("2901"), std::string::npos);
  }
}

// A built-in tray correlation on a tray type it was not fitted to gives the stage no transfer
// quantity and says why, as the input check warned; on its own tray type it runs. Tray types by
// the rating's list (a valve named by its valve type counts as a valve tray).
TEST_F(StageDispatcher, TrayCorrelationsRunOnTheirOwnTrayTypesOnly) {
  struct Case {
    const char* name;
    Int tray;     // rating tray type
    int word;     // TRAY-RATE code word to set (mass transfer 2327, area 2329, holdup 2330), 0 none
    Int code;
    int bad;      // the output that fails: 1 kL, 5 holdup; -1 none
    const char* why;
  };
  const Case cases[] = {
      {"Scheffe on sieve trays", 2, 2327, 11, 1, "\"MTRFC-CORR=SCHEFFE-87\" IS MADE FOR VALVE TRAYS; THE SECTION HAS SIEVE"},
      {"Chan and Fair on valve trays", 3, 2327, 21, 1, "\"MTRFC-CORR=CHAN-FAIR-84\" IS MADE FOR SIEVE TRAYS; THE SECTION HAS VALVE"},
      {"Hughmark on sieve trays", 2, 2327, 2, 1, "\"MTRFC-CORR=HUGHMARK-71\" IS MADE FOR BUBBLE-CAP TRAYS;"},
      {"Zuiderweg's area on bubble caps", 1, 2329, 2, 1, "\"INTFA-CORR=ZUIDERWEG-82\" IS MADE FOR SIEVE TRAYS;"},
      {"Zuiderweg's holdup on valve trays", 3, 2330, 2, 5, "\"HOLDUP-CORR=ZUIDERWEG-82\" IS MADE FOR SIEVE TRAYS;"},
      {"Chan and Fair on sieve trays", 2, 2327, 21, -1, ""},
      {"valve trays with their defaults", 3, 0, 0, -1, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    dms::reset();
    test::reset_records();
    StageCall c;
    UU_KDXRC1.i(kdx::uurc1::LEVEL) = 4;
    c.sectype = 3;
    c.s.I(617) = 3000, c.s.il(617, 1) = k.tray;
    c.s.il(2273, 2) = k.tray;
    if (k.word != 0) c.s.il(k.word, 2) = k.code;
    const auto r = c.plain();
    if (k.bad < 0) {
      EXPECT_EQ(VT_CORERR.i(corerr::FAILED), 0) << test::message_text();
      for (int o = 0; o < StageCall::kOutputs; ++o) EXPECT_TRUE(std::isfinite(r[o])) << o;
      continue;
    }
    EXPECT_TRUE(std::isnan(r[k.bad]));
    if (k.bad == 5) {
      EXPECT_TRUE(std::isfinite(r.kl));  // the transfer itself stands
    }
    EXPECT_LT(VT_CORERR.i(corerr::FAILED), 0);
    EXPECT_NE(test::message_text().find(k.why), std::string::npos) << test::message_text();
  }
}

TEST_F(StageDispatcher, TwinMatchesCentralDifferences) {
  struct Case {
    const char* name;
    Int sectype, ptype, nprop, nover;
  };
  const Case cases[] = {{"Pall rings, properties as passed", 2, 15, 1, 0},
                        {"Pall rings, updated properties and overrides", 2, 15, 3, 2},
                        {"structured sheet, BRF-92", 2, 250, 3, 1},
                        {"sieve trays, updated properties and diameter", 3, 0, 3, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    dms::reset();
    test::reset_records();
    StageCall c;
    c.sectype = k.sectype, c.nprop = k.nprop, c.nover = k.nover;
    if (k.ptype != 0) c.s.il(2359, 1) = k.ptype;
    if (k.sectype == 3) c.in[DO1] = 2.1;
    std::array<std::array<Real, NDIR>, StageCall::kOutputs> g{};
    std::array<std::array<Real, NDIR>, StageCall::kNc> gx{}, gy{};
    const auto t = c.twin(NDIR, g, gx, gy);
    const auto p = c.plain();
    ASSERT_EQ(VT_CORERR.i(corerr::FAILED), 0) << test::message_text();
    for (int o = 0; o < StageCall::kOutputs; ++o) EXPECT_EQ(t[o], p[o]) << "output " << o;
    for (int d = 0; d < NDIR; ++d) {
      if ((d == DO1 && k.nover < 1) || (d == DO2 && k.nover < 2)) continue;
      const Real h = 1e-6 * std::max(std::fabs(c.in[d]), 1e-3);
      auto up = c.in, dn = c.in;
      up[d] += h, dn[d] -= h;
      const auto fu = c.plain(up), fd = c.plain(dn);
      for (int o = 0; o < StageCall::kOutputs; ++o) {
        const Real fdv = (fu[o] - fd[o]) / (2 * h);
        EXPECT_NEAR(g[o][d], fdv, 1e-5 * (std::fabs(fdv) + std::fabs(p[o]) / std::max(std::fabs(c.in[d]), 1e-3)))
            << "output " << o << " direction " << d;
      }
    }
    // The full compositions carry the compressed ones' unit seeds.
    EXPECT_EQ(gx[1][DX2], 1.0);
    EXPECT_EQ(gy[2][DY3], 1.0);
    EXPECT_EQ(gx[1][DY2], 0.0);
  }
}

// User routines of the four kinds, answering from what they are handed, and recording it.
struct Handed {
  Int number = -1, phase = -1, nint = -1, first_int = -1, nreal = -1, calls = 0;
  Real first_real = 0.0;
  bool dummies = true;
};
Handed handed[4];
Int& word(void* p) { return *static_cast<Int*>(p); }
Real& real(void* p) { return *static_cast<Real*>(p); }
void note(int kind, void** a, int nuser, int code, int phase) {
  Handed& h = handed[kind];
  ++h.calls;
  h.number = word(a[code - 1]);
  if (phase > 0) h.phase = word(a[phase - 1]);
  h.nint = word(a[nuser]), h.first_int = word(a[nuser + 1]);
  h.nreal = word(a[nuser + 2]), h.first_real = real(a[nuser + 3]);
  for (int i = nuser + 4; i < 80; ++i) h.dummies = h.dummies && a[i] == &DMS_INITV.i(2);
}
// Mass transfer: K = (phase + 1) times the phase's flow (arguments 7, 9), exponent 0.5.
void user_mtc(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  note(0, a, 51, 24, 51);
  const Int ph = word(a[50]);
  real(a[20]) = (ph + 1) * real(a[ph == 0 ? 6 : 8]), real(a[21]) = 0.5;
}
void user_htc(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  note(1, a, 30, 22, 30);
  real(a[17]) = 7.0 + word(a[29]), real(a[18]) = 1.0, real(a[19]) = 0.5;
}
void user_area(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  note(2, a, 48, 22, 0);
  real(a[19]) = 100.0;
}
void user_hold(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  note(3, a, 43, 15, 0);
  real(a[10]) = 0.01, real(a[11]) = 0.02, real(a[12]) = 0.03;
}

// The packed section's four correlations set to user codes 101, 102, 100, 103, and the block's
// dynamic-link table (an area of the store whose words after its first hold slots 1 to 20) with
// the routines of the four kinds in slots 10 to 13.
Int install_user_table(StageCall& c, std::array<KdxUserRoutine, 4> rs) {
  c.s.il(2406, 1) = 101, c.s.il(2328, 1) = 102, c.s.il(2407, 1) = 100, c.s.il(2408, 1) = 103;
  Int len = 21, handle = 0, table = 0;
  DMS_ALLOCI(&len, &handle, &table);
  FLSH_DYNLNK.i(1) = table;
  for (int k = 0; k < 4; ++k) DMS_PLEX[table + 10 + k - 1].i = dms::register_user_routine(rs[size_t(k)]);
  return table;
}

// Codes of 100 and more reach the block's user routines: the correlation number code - 100, the
// phase of the call, the parameters in place, the dummy word beyond the list; their answers
// become the stage's quantities as the built-in ones would.
TEST_F(StageDispatcher, UserRoutinesOfEveryKind) {
  for (auto& h : handed) h = Handed{};
  StageCall c;
  UU_KDXRC1.i(kdx::uurc1::LEVEL) = 4;
  const Int table = install_user_table(c, {user_mtc, user_htc, user_area, user_hold});
  // Mass transfer: two integer parameters at INTV 3500 and one real at REALV 3600.
  c.s.I(1824) = 2, c.s.I(1829) = 3500, c.s.I(1825) = 1, c.s.I(1831) = 3600;
  c.s.I(3500) = 42, c.s.R(3600) = 2.5;
  for (int b : {1832, 1840, 1848}) c.s.I(b) = 0, c.s.I(b + 1) = 0, c.s.I(b + 5) = 0, c.s.I(b + 7) = 0;
  VTUARG(c.s.intv.data());
  const auto r = c.plain();
  ASSERT_EQ(VT_CORERR.i(corerr::FAILED), 0) << test::message_text();
  EXPECT_NEAR(r.area, 100.0 * 0.5 * 0.25 * kPi, 1e-12);
  EXPECT_NEAR(r.kl, 1 * 0.02, 1e-15);
  EXPECT_NEAR(r.kv, 2 * 0.025, 1e-15);
  EXPECT_EQ(r.nl, 0.5);
  EXPECT_EQ(r.hfl, 7.0);
  EXPECT_EQ(r.hfv, 8.0);
  EXPECT_NEAR(r.holdl, 0.01, 1e-15);
  EXPECT_NEAR(r.holdv, 1.0 * 0.03 + 0.02, 1e-15);
  EXPECT_EQ(handed[0].calls, 2);
  EXPECT_EQ(handed[0].number, 1);
  EXPECT_EQ(handed[0].phase, 1);  // the vapour call came last
  EXPECT_EQ(handed[0].nint, 2);
  EXPECT_EQ(handed[0].first_int, 42);
  EXPECT_EQ(handed[0].first_real, 2.5);
  EXPECT_EQ(handed[1].number, 2);
  EXPECT_EQ(handed[2].number, 0);
  EXPECT_EQ(handed[3].number, 3);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(handed[k].dummies) << k;
  EXPECT_EQ(handed[2].nint, 0);
  // A routine that leaves its result unwritten, a slot without a routine, a block without a
  // table, the first-order mode and the twin: the quantity fails, never keeps a stale number.
  DMS_PLEX[table + 12 - 1].i = 99;  // area slot names no routine
  EXPECT_TRUE(std::isnan(c.plain().area));
  EXPECT_LT(VT_CORERR.i(corerr::FAILED), 0);
  FLSH_DYNLNK.i(1) = 0;
  EXPECT_TRUE(std::isnan(c.plain().kl));
  EXPECT_NE(test::message_text().find("NO TABLE OF USER ROUTINES"), std::string::npos);
  FLSH_DYNLNK.i(1) = table;
}

// Smooth user routines of the four kinds, for the first-order model: every result moves with
// the flows, temperatures, pressure, properties and (unless told not to) both compositions.
struct SmoothUser {
  int calls[4] = {};
  bool vapour_blind = false;  // the mass-transfer routine ignores the vapour composition
  bool fail_perturbed = false;  // the holdup routine leaves its result unset off the base point
  Real base_flow = 0.0;
};
SmoothUser smooth_user_state;
Real smooth_composition(const Real* x, const Real* y) {
  const Real liq = 1.0 + 0.4 * x[0] - 0.3 * x[1] * x[1];
  return smooth_user_state.vapour_blind ? liq : liq * (1.0 + 0.2 * y[1] + 0.1 * y[0] * (1.0 + y[2]));
}
void smooth_user_mtc(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  ++smooth_user_state.calls[0];
  const Int ph = word(a[50]);
  real(a[20]) = (ph + 1) * std::pow(real(a[ph == 0 ? 6 : 8]), 0.7) * std::pow(real(a[10]) / 300.0, 1.5) *
                std::pow(real(a[9]) / 1e5, -0.2) * std::pow(real(a[14]) / 3e-4, -0.3) * std::sqrt(real(a[19])) *
                std::pow(real(a[24]), 0.2) * smooth_composition(&real(a[5]), &real(a[7]));
  real(a[21]) = 0.5;
}
void smooth_user_htc(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  ++smooth_user_state.calls[1];
  real(a[17]) = 7.0 * std::pow(real(a[6]), 0.3) * std::pow(real(a[15]), 0.5) * std::pow(real(a[22]), 0.1) *
                (1.0 + real(a[5])) * (real(a[11]) / 350.0);
  real(a[18]) = 1.0, real(a[19]) = 0.5;
}
void smooth_user_area(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  ++smooth_user_state.calls[2];
  real(a[19]) = 100.0 * (1.0 + 0.3 * real(a[5])) * std::pow(real(a[6]) / real(a[8]), 0.2) *
                std::pow(real(a[16]) / 0.02, -0.1);
}
void smooth_user_hold(KDX_USER_PARAMS) {
  void* a[80] = {KDX_USER_ARGS};
  ++smooth_user_state.calls[3];
  if (smooth_user_state.fail_perturbed && real(a[1]) != smooth_user_state.base_flow) return;
  real(a[10]) = 0.01 * std::sqrt(real(a[1]) / 0.02) * std::pow(real(a[5]) / 3e-4, 0.2);
  real(a[11]) = 0.02 * std::pow(real(a[2]) / 0.025, 0.3);
  real(a[12]) = 0.03 * real(a[9]) / 0.1 * std::pow(real(a[16]), 0.1);
}

// A packed stage whose four correlations are the smooth user routines.
void install_smooth_routines(StageCall& c) {
  smooth_user_state = SmoothUser{};
  install_user_table(c, {smooth_user_mtc, smooth_user_htc, smooth_user_area, smooth_user_hold});
  for (int b : {1824, 1832, 1840, 1848}) c.s.I(b) = 0, c.s.I(b + 1) = 0, c.s.I(b + 5) = 0, c.s.I(b + 7) = 0;
  VTUARG(c.s.intv.data());
}
// Every reference slot of the call marked missing: the next first-order call builds afresh.
void forget_references(StageCall& c) {
  for (int k = 0; k < 6; ++k) c.uder[size_t(k * c.ld)] = DMS_RGLOB.r(kdx::dmsw::RMISS);
}

// In the first-order modes a user correlation is evaluated once at a reference point, with one
// difference quotient per variable it depends on; later calls follow the linear model and call
// nothing. At the reference point the model gives the routine's own values.
TEST_F(StageDispatcher, UserCorrelationFirstOrderModel) {
  StageCall c;
  install_smooth_routines(c);
  const auto direct = c.plain();
  ASSERT_EQ(VT_CORERR.i(corerr::FAILED), 0) << test::message_text();
  EXPECT_EQ(smooth_user_state.calls[0], 2);  // mode 1: one call per side, nothing built
  EXPECT_EQ(c.uder[0], 0.0);
  c.nprop = 2;
  forget_references(c);
  smooth_user_state = SmoothUser{};
  const auto built = c.plain();
  ASSERT_EQ(VT_CORERR.i(corerr::FAILED), 0) << test::message_text();
  for (int o = 0; o < StageCall::kOutputs; ++o) EXPECT_EQ(built[o], direct[o]) << "output " << o;
  EXPECT_EQ(built.nl, 0.5);
  EXPECT_EQ(built.hekl, 1.0);
  // Per side: the base call, two composition trials, the six mole fractions and the thirteen
  // other variables without a given diameter (flows, temperatures, pressure, properties, area).
  EXPECT_EQ(smooth_user_state.calls[0], 2 * (1 + 2 + 6 + 13));
  // The reference state is the stage's state; every perturbed argument was put back.
  const Real* st = c.ust.data() + c.ld;  // the liquid mass-transfer slot
  for (int i = 0; i < StageCall::kNc; ++i) {
    EXPECT_EQ(st[i], c.in[DX1 + i]);
    EXPECT_EQ(built.x[i], c.in[DX1 + i]);
  }
  EXPECT_EQ(st[3], c.in[DTL]);
  EXPECT_EQ(st[4], c.in[DP]);
  EXPECT_EQ(st[8], c.in[DTV]);
  // The difference quotient of the area per unit against the liquid flow (entry 2NC+5) is the
  // routine's derivative 0.2 a / L.
  const Real* da = c.uder.data();
  const Real a0 = direct.area / (0.5 * 0.25 * kPi);
  EXPECT_NEAR(da[10], 0.2 * a0 / c.in[DL], 1e-5 * 0.2 * a0 / c.in[DL]);
  // No diameter given: the geometry entries stay 0.
  for (int e = 19; e < 22; ++e) EXPECT_EQ(c.uder[size_t(c.ld + e)], 0.0) << e;
  // With the reference present: no call; a move of the liquid flow by d moves the area by
  // exactly its quotient times d, and the first-order value lies within the curvature of the
  // routine's own.
  smooth_user_state = SmoothUser{};
  auto moved = c.in;
  const Real d = 0.001;
  moved[DL] += d;
  const auto model = c.plain(moved);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(smooth_user_state.calls[k], 0) << k;
  EXPECT_NEAR(model.area / (0.5 * 0.25 * kPi), a0 + da[10] * d, 1e-12 * a0);
  EXPECT_EQ(model.nl, 0.5);  // the exponents stay as the base call gave them
  EXPECT_EQ(model.hedv, 0.5);
  c.nprop = 1;
  const auto truth = c.plain(moved);
  // The area goes as L^0.2: the model's error is the second-order term 0.08 (d/L)^2 a.
  EXPECT_NEAR(model.area, truth.area, 1.2 * 0.08 * (d / c.in[DL]) * (d / c.in[DL]) * direct.area);
  EXPECT_GT(std::fabs(model.area - truth.area), 0.8 * 0.08 * (d / c.in[DL]) * (d / c.in[DL]) * direct.area);
  // A routine that ignores the vapour composition shows it in the trial: no vapour quotients.
  c.nprop = 2;
  forget_references(c);
  smooth_user_state = SmoothUser{};
  smooth_user_state.vapour_blind = true;
  c.plain();
  EXPECT_EQ(smooth_user_state.calls[0], 2 * (1 + 2 + 3 + 13));
  for (int i = 0; i < StageCall::kNc; ++i) EXPECT_EQ(c.uder[size_t(c.ld + 5 + i)], 0.0) << i;
  // A component absent from the liquid has no liquid quotient but keeps its vapour one; a zero
  // mole fraction is stepped by the floor.
  StageCall f;
  install_smooth_routines(f);
  f.flag = {1, 0, 0};
  f.in[DX2] = 0.6, f.in[DX3] = 0.4, f.in[DY3] = 0.0;
  f.nprop = 2;
  forget_references(f);
  f.plain();
  ASSERT_EQ(VT_CORERR.i(corerr::FAILED), 0) << test::message_text();
  const Real* dk = f.uder.data() + f.ld;
  EXPECT_EQ(dk[0], 0.0);
  EXPECT_NE(dk[5], 0.0);  // vapour mole fraction of component 1
  EXPECT_NE(dk[7], 0.0);  // component 3's vapour fraction of 0, stepped by the floor
  // The holdup's three results share one state; a routine that gives nothing at a perturbed
  // point fails the stage and leaves no reference behind.
  // Holdup quotients, one column of 12 per result: HL rises with the liquid flow (entry 2), the
  // first vapour term does not see it.
  EXPECT_GT(f.uder[size_t(5 * f.ld) + 1], 0.0);
  EXPECT_EQ(f.uder[size_t(5 * f.ld) + 12 + 1], 0.0);
  EXPECT_GT(f.uder[size_t(5 * f.ld) + 12 + 0], 0.0);
  forget_references(f);
  UU_KDXRC1.i(kdx::uurc1::LEVEL) = 4;  // the block's messages printed
  smooth_user_state.fail_perturbed = true;
  smooth_user_state.base_flow = f.in[DL];
  const auto bad = f.plain();
  EXPECT_TRUE(std::isnan(bad.holdl));
  EXPECT_LT(VT_CORERR.i(corerr::FAILED), 0);
  EXPECT_EQ(f.uder[size_t(5 * f.ld)], DMS_RGLOB.r(kdx::dmsw::RMISS));
  EXPECT_NE(test::message_text().find("PERTURBED"), std::string::npos);
}

// The twins of the user correlations are the derivatives of their first-order models, which at
// the reference point are the routines' own up to the difference quotients' error.
TEST_F(StageDispatcher, UserCorrelationTwinsMatchCentralDifferences) {
  for (Int nover : {0, 2}) {
    SCOPED_TRACE(nover);
    dms::reset();
    test::reset_records();
    StageCall c;
    install_smooth_routines(c);
    c.nprop = 3, c.nover = nover;
    std::array<std::array<Real, NDIR>, StageCall::kOutputs> g{};
    std::array<std::array<Real, NDIR>, StageCall::kNc> gx{}, gy{};
    forget_references(c);
    const auto t = c.twin(NDIR, g, gx, gy);
    ASSERT_EQ(VT_CORERR.i(corerr::FAILED), 0) << test::message_text();
    forget_references(c);
    const auto p = c.plain();
    for (int o = 0; o < StageCall::kOutputs; ++o) EXPECT_EQ(t[o], p[o]) << "output " << o;
    EXPECT_EQ(t.nl, 0.5);
    EXPECT_EQ(t.hedl, 0.5);
    for (int d = 0; d < NDIR; ++d) {
      if ((d == DO1 && nover < 1) || (d == DO2 && nover < 2)) continue;
      const Real h = 1e-5 * std::max(std::fabs(c.in[d]), 1e-3);
      auto up = c.in, dn = c.in;
      up[d] += h, dn[d] -= h;
      forget_references(c);
      const auto fu = c.plain(up);
      forget_references(c);
      const auto fd = c.plain(dn);
      for (int o = 0; o < StageCall::kOutputs; ++o) {
        const Real fdv = (fu[o] - fd[o]) / (2 * h);
        EXPECT_NEAR(g[o][d], fdv, 2e-5 * (std::fabs(fdv) + std::fabs(p[o]) / std::max(std::fabs(c.in[d]), 1e-3)))
            << "output " << o << " direction " << d;
      }
    }
  }
}

TEST_F(StageDispatcher, TwinRefusesMoreThanAHundredDirections) {
  StageCall c;
  std::array<std::array<Real, NDIR>, StageCall::kOutputs> g{};
  std::array<std::array<Real, NDIR>, StageCall::kNc> gx{}, gy{};
  const auto r = c.twin(101, g, gx, gy);
  EXPECT_TRUE(std::isnan(r.area));
  EXPECT_TRUE(std::isnan(r.kl));
  EXPECT_LT(VT_CORERR.i(corerr::FAILED), 0);
}

}  // namespace
