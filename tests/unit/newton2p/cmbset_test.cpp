// The request dispatcher and the packing services behind it, on a column laid out as the run
// driver lays it out: lists and profiles in the work areas and in INTV/REALV at the positions the
// work and input-position records hold. Packing then unpacking through the dispatcher gives back
// the column; the unpacking moves a changed feed factor's flow onto its stages, sets the
// top-temperature switch and follows efficiency anchors. The equation-oriented service answers the
// engine's requests on the same layout and makes a final state handed in physical again.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/newton2p/newton2p.h"
#include "src/records/words.h"
#include "tests/unit/newton2p/column.h"
#include "src/shared/block_status.h"

namespace kdx::test {
namespace {

struct Dispatched : ::testing::Test {
  NewtonColumn c;
  std::vector<Int> iw;
  std::vector<Real> rw;
  // Column state, laid out by place().
  Int nvar = 0;
  std::vector<Real> x, xlb, xub, xsc;
  Int status = 0;

  void SetUp() override {
    NewtonColumn::clear_records();
    DU_RDREA4.clear(), KDXR_KDXRC5.clear(), KDXR_KDXRC4.clear(), KDXR_RDRBAS.clear(), KDXR_RDT1SP.clear();
    KDXR_RDREAC.clear(), KDXR_RDWORK.clear(), KDXR_WUDL03.clear(), KDXR_RDSLV2.clear(), UU_KDXC15.clear();
    KDXR_RDCOOL.clear(), KDXR_RDLOLI.clear(), UU_RDREA2.clear(), UU_KDXRC7.clear(), KDXR_KDXRC9.clear();
    DU_RDREA4.r(3) = 1.0, DU_RDREA4.r(4) = 1.0, DU_RDREA4.r(5) = 0.01, DU_RDREA4.r(13) = 10.0;
    DU_RDREA4.r(15) = 1.0e5, DU_RDREA4.r(10) = 1.0e-8;
    KDXR_KDXRC5.r(kdxrc5::FTOT) = 5.0, KDXR_KDXRC5.r(kdxrc5::LFLOOR) = 1.0e-8, KDXR_KDXRC5.r(kdxrc5::VFLOOR) = 1.0e-8;
  }

  Int puti(const std::vector<Int>& v) {
    if (v.empty()) return 0;
    const Int at = static_cast<Int>(iw.size()) + 1;
    iw.insert(iw.end(), v.begin(), v.end());
    return at;
  }
  Int putr(const std::vector<Real>& v) {
    if (v.empty()) return 0;
    const Int at = static_cast<Int>(rw.size()) + 1;
    rw.insert(rw.end(), v.begin(), v.end());
    return at;
  }
  Int putn(const std::vector<Int>& v) {
    if (v.empty()) return 0;
    const Int at = static_cast<Int>(c.iv.size()) + 1;
    c.iv.insert(c.iv.end(), v.begin(), v.end());
    return at;
  }
  Int putv(const std::vector<Real>& v) {
    if (v.empty()) return 0;
    const Int at = static_cast<Int>(c.rv.size()) + 1;
    c.rv.insert(c.rv.end(), v.begin(), v.end());
    return at;
  }
  // Integer flags kept in REALV words.
  Int putv_words(const std::vector<Int>& v) {
    std::vector<Real> r(v.size());
    for (size_t k = 0; k < v.size(); ++k) std::memcpy(&r[k], &v[k], sizeof(Real));
    return putv(r);
  }

  // Lists and profiles into the work areas and input vectors, and their positions into the records.
  void place() {
    c.publish();
    const Int ns = c.nstg, nc = c.nc, nf = static_cast<Int>(c.fs1.size()), nctot = nc + c.nsolid;
    const size_t s = static_cast<size_t>(ns), m = static_cast<size_t>(nc * ns);
    KDXR_RDREAC.i(rdreac::SET_COUNTS) = puti(c.rxcnt), KDXR_RDREAC.i(rdreac::SET_FIRST) = puti(c.rxfirst),
    KDXR_RDREAC.i(rdreac::STAGE_SET) = puti(c.rxset);
    KDXR_RDREAC.i(rdreac::IPTR) = puti(c.rxhandle), KDXR_RDREAC.i(rdreac::RX_TYPE) = puti(c.rxtype),
    KDXR_RDREAC.i(rdreac::STOICH) = putr(c.stoich);
    KDXR_RDWRK2.i(rdwrk2::RX_SOLID) = puti(c.saltrx), KDXR_RDWRK2.i(rdwrk2::CONV_KEY) = puti(c.saltcomp);
    UU_KDXC15.i(1) = puti(c.fs1), UU_KDXC15.i(2) = puti(c.fs2), UU_KDXC15.i(3) = putr(c.fvf);
    KDXR_RDWORK.i(rdwork::LFDSPL) = puti(c.fflash), KDXR_RDINDX.i(110) = putv_words(c.fshort);
    KDXR_RDWORK.i(rdwork::NOFEED) = puti(c.excl), KDXR_RDWORK.i(rdwork::PROD_STAGE) = puti(c.prodstage),
    KDXR_RDWORK.i(rdwork::PROD_KIND) = puti(c.prodtype);
    KDXR_RDINDX.i(48) = putn(c.duty), KDXR_RDINDX.i(49) = putn(c.lsd), KDXR_RDINDX.i(50) = putn(c.vsd);
    KDXR_RDREAC.i(rdreac::FF_COUNTS) = puti(c.ffcount), KDXR_RDREAC.i(rdreac::FF_CODES) = puti(c.ffcode);
    KDXR_RDINDX.i(51) = putn(c.effcount), KDXR_RDINDX.i(52) = putn(c.effflag), KDXR_RDINDX.i(86) = putn(c.effn);
    KDXR_RDINDX.i(53) = putn(effstage.empty() ? std::vector<Int>(m, 0) : effstage);
    KDXR_RDINDX.i(54) = putn(effcomp.empty() ? std::vector<Int>(m, 0) : effcomp);
    KDXR_RDINDX.i(1) = putn(c.dstype), KDXR_RDINDX.i(5) = putn(c.dsph), KDXR_RDINDX.i(19) = putn(c.dsph2);
    KDXR_RDWORK.i(rdwork::DSSTAG) = puti(c.dsstage), KDXR_RDWORK.i(rdwork::DSCOMP) = puti(c.dsnstr);
    KDXR_RDWORK.i(rdwork::DSPROD) = puti(c.dstab1), KDXR_RDWORK.i(rdwork::DSBREF) = puti(c.dstab2);
    KDXR_RDINDX.i(55) = putn(c.dsvar), KDXR_RDINDX.i(109) = putn(c.dsact);
    KDXR_RDINDX.i(2) = putv(std::vector<Real>(c.dstype.size(), 0.95));
    KDXR_RDINDX.i(85) = putv(std::vector<Real>(c.dstype.size(), DMS_RGLOB.r(dmsw::RMISS)));
    KDXR_RDWORK.i(rdwork::QIN_STAGE) = puti(c.hqin), KDXR_RDWORK.i(rdwork::QOUT_STAGE) = puti(c.hqout),
    KDXR_RDWORK.i(rdwork::HEAT_BAL) = puti(c.hbal);
    KDXR_RDINDX.i(rdindx::COMPS) = putn(c.complist), KDXR_RDREAC.i(rdreac::COMP_PHASE) = puti(c.code);
    KDXR_RDWRK2.i(rdwrk2::HY_KIND) = puti(c.hycode), KDXR_RDTPSR.i(72) = puti(c.hycount),
    KDXR_RDWRK2.i(rdwrk2::HY_VFLAG) = puti(c.hyflag);
    KDXR_RDINDX.i(101) = putv(c.hyreal);
    KDXR_RDREAC.i(rdreac::IPOSTG) = puti(std::vector<Int>(s + 1, 0));
    // Column state: a five-stage column whose fractions sum to one.
    std::vector<Real> t(s), tv(s), p(s), lt(s), vt(s), xx(m), yy(m), l(m), v(m);
    for (Int j = 0; j < ns; ++j) {
      t[j] = 350.0 + 10.0 * j, tv[j] = t[j] + 1.0, p[j] = 1.0e5 + 1.0e3 * j, lt[j] = 2.0 + 0.1 * j;
      vt[j] = 3.0 - 0.1 * j;
      for (Int i = 0; i < nc; ++i) {
        const Real w = 1.0 + i + 0.2 * j, sum = nc + 0.5 * nc * (nc - 1) + 0.2 * j * nc;
        xx[j * nc + i] = w / sum, yy[j * nc + i] = (nc + 0.2 * j - i) / sum;
        l[j * nc + i] = xx[j * nc + i] * lt[j], v[j * nc + i] = yy[j * nc + i] * vt[j];
      }
    }
    KDXR_RDINDX.i(rdindx::T) = putv(t), KDXR_RDINDX.i(rdindx::TV) = putv(tv), KDXR_RDINDX.i(rdindx::P) = putv(p);
    KDXR_RDINDX.i(rdindx::L) = putv(lt), KDXR_RDINDX.i(rdindx::V) = putv(vt);
    KDXR_RDINDX.i(rdindx::X) = putv(xx), KDXR_RDINDX.i(rdindx::Y) = putv(yy),
    KDXR_RDINDX.i(rdindx::Q) = putv(std::vector<Real>(s, 0.0));
    KDXR_WUDL03.i(wudl03::LC) = putr(l), KDXR_WUDL03.i(wudl03::VC) = putr(v);
    KDXR_RDSLV2.i(29) = putr(std::vector<Real>(s, 0.0)), KDXR_RDSLV2.i(30) = putr(std::vector<Real>(s, 0.0));
    // Stage 1's draw factor as the unpacking fixes it: 1 with a partial condenser, else from the
    // reflux ratio of 2.
    KDXR_KDXRC4.r(kdxrc4::RR) = 2.0;
    std::vector<Real> fl(s, 1.0);
    if (ns >= 1 && c.ktop != 1) fl[0] = 1.5;
    KDXR_RDWORK.i(rdwork::RL) = putr(fl), KDXR_WUDL03.i(wudl03::PV) = putr(std::vector<Real>(s, 1.0));
    KDXR_RDSLV2.i(23) = putr(std::vector<Real>(static_cast<size_t>(nf), 1.0));
    Int next = 0;
    for (Int j = 0; j < ns; ++j)
      if (const Int r = c.rxset[j]; r > 0) next += c.rxcnt[7 * (r - 1)] + c.rxcnt[7 * (r - 1) + 1];
    std::vector<Real> ext(static_cast<size_t>(next));
    for (size_t k = 0; k < ext.size(); ++k) ext[k] = 0.01 * (k + 1);
    KDXR_RDREAC.i(rdreac::EXTENTS) = putr(ext);
    KDXR_RDWORK.i(rdwork::E1) = putr(eff.empty() ? std::vector<Real>(m, 0.8) : eff);
    if (c.nsolid > 0) {
      // One substream: its flow and the total in each stage's row.
      KDXR_RDNSLD.i(words::NGROUP) = 1, KDXR_RDNSLD.i(words::NGROUPD) = 2;
      KDXR_RDINDX.i(44) = putn({c.nsolid});
      std::vector<Real> sf(static_cast<size_t>(c.nsolid * ns)), prof(2 * s);
      for (Int j = 0; j < ns; ++j) {
        for (Int k = 0; k < c.nsolid; ++k) sf[j * c.nsolid + k] = 0.1 * (k + 1);
        prof[2 * j] = prof[2 * j + 1] = 0.1 * c.nsolid * (c.nsolid + 1) / 2;
      }
      KDXR_RDWRK2.i(rdwrk2::SOLID_FLOWS) = putr(sf), KDXR_RDINDX.i(42) = putv(prof);
      std::vector<Real> xs(sf.size());
      for (size_t k = 0; k < xs.size(); ++k) xs[k] = sf[k] / prof[2 * (k / static_cast<size_t>(c.nsolid))];
      KDXR_RDINDX.i(43) = putv(xs);
    }
    // Feed data of the feed distribution.
    KDXR_RDWORK.i(rdwork::FTOT) = putr(std::vector<Real>(s, 0.0)),
    KDXR_RDWORK.i(rdwork::HFEED) = putr(std::vector<Real>(s, 0.0));
    KDXR_RDWORK.i(rdwork::FEED_COMP) = putr(std::vector<Real>(static_cast<size_t>(nctot * ns), 0.0));
    KDXR_RDWORK.i(rdwork::FEED_FB) = putr(fb.empty() ? std::vector<Real>(static_cast<size_t>(nf), 10.0) : fb);
    UU_KDXC15.i(5) = putr(std::vector<Real>(static_cast<size_t>(nf), -1.0e7));
    UU_KDXC15.i(6) = putr(std::vector<Real>(static_cast<size_t>(nf), -2.0e7));
    std::vector<Real> xf(static_cast<size_t>(nctot * nf), 0.0), yf(xf);
    for (Int k = 0; k < nf; ++k)
      for (Int i = 0; i < nc; ++i) xf[k * nctot + i] = 1.0 / nc, yf[k * nctot + i] = i == 0 ? 1.0 : 0.0;
    UU_KDXC15.i(7) = putr(xf), UU_KDXC15.i(8) = putr(yf);
  }
  std::vector<Int> effstage, effcomp;
  std::vector<Real> eff, fb;

  void call(Int code) {
    Int neqn = 0, nnz = 0, dummy = 0;
    Word w{};
    Real rdummy = 0.0;
    Int code_word = code;
    if (code == 0) nvar = 0;
    CMBSET(nvar, x.empty() ? &rdummy : x.data(), xlb.empty() ? &rdummy : xlb.data(),
           xub.empty() ? &rdummy : xub.data(), xsc.empty() ? &rdummy : xsc.data(), &w, neqn, &rdummy, &w, nnz,
           &dummy, &dummy, &dummy, &rdummy, &dummy, &dummy, &rdummy, c.iv.data(), c.rv.data(), iw.data(),
           rw.data(), &w, &w, &w, &w, code_word, status, &w, &w);
    if (code == 0) x.assign(static_cast<size_t>(nvar), -7.0), xlb = xub = xsc = x;
  }

  // Views of the state the dispatcher reads, 1-based positions from the records.
  Real& rv(int w, Int k) { return c.rv[static_cast<size_t>(KDXR_RDINDX.i(w) + k - 2)]; }
  Real& rr(Int pos, Int k) { return rw[static_cast<size_t>(pos + k - 2)]; }
};

struct RoundTrip : Dispatched, ::testing::WithParamInterface<Config> {};

TEST_P(RoundTrip, PackingThroughTheDispatcherAndUnpackingGivesBackTheColumn) {
  GetParam().set(c);
  place();
  call(0);
  ASSERT_GT(nvar, 0);
  call(2);
  ASSERT_EQ(status, 0);
  for (Int n = 0; n < nvar; ++n) {
    EXPECT_NE(x[n], -7.0) << "unknown " << n + 1 << " not packed";
    EXPECT_LE(xlb[n], x[n]) << n + 1;
    EXPECT_LE(x[n], xub[n]) << n + 1;
  }
  // Spoil every profile an unknown stands for, then unpack the packed vector.
  const std::vector<Real> rv0 = c.rv, rw0 = rw;
  for (int w : {10, 11, 13, 16}) {
    const Int n = (w == 13 || w == 16) ? c.nc * c.nstg : c.nstg;
    for (Int k = 1; k <= n; ++k) rv(w, k) = 0.123;
  }
  // Component flows of the phases they have unknowns in.
  for (Int j = 1; j <= c.nstg; ++j)
    for (Int i = 1; i <= c.nc; ++i) {
      const Int k = (j - 1) * c.nc + i, code = c.code[static_cast<size_t>(i - 1)];
      if (code <= 0) rr(KDXR_WUDL03.i(wudl03::LC), k) = 0.456;
      if (code >= 0) rr(KDXR_WUDL03.i(wudl03::VC), k) = 0.456;
    }
  const std::vector<Real> packed = x;
  call(4);
  ASSERT_EQ(status, 0);
  auto near = [](Real a, Real b) { return std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b)); };
  for (size_t k = 2500; k < c.rv.size(); ++k) EXPECT_PRED2(near, c.rv[k], rv0[k]) << "REALV word " << k + 1;
  // Work arrays: everything but the phase sums the unpacking forms.
  for (size_t k = 0; k < rw.size(); ++k) {
    const Int pos = static_cast<Int>(k) + 1;
    const bool sums = (pos >= KDXR_RDSLV2.i(29) && pos < KDXR_RDSLV2.i(29) + 2 * c.nstg);
    if (!sums) {
      EXPECT_PRED2(near, rw[k], rw0[k]) << "work word " << pos;
    }
  }
  // The phase sums are the totals.
  for (Int j = 1; j <= c.nstg; ++j) {
    EXPECT_NEAR(rr(KDXR_RDSLV2.i(29), j), rv(10, j), 1e-12);
    EXPECT_NEAR(rr(KDXR_RDSLV2.i(30), j), rv(11, j), 1e-12);
  }
  call(2);
  for (Int n = 0; n < nvar; ++n) EXPECT_PRED2(near, x[n], packed[n]) << n + 1;
}

std::vector<Config> outside_stream_mode() {
  std::vector<Config> v;
  for (const Config& k : configs())
    if (k.label.rfind("StreamMode", 0) != 0) v.push_back(k);
  return v;
}
INSTANTIATE_TEST_SUITE_P(Dispatcher, RoundTrip, ::testing::ValuesIn(outside_stream_mode()),
                         [](const auto& info) { return info.param.label; });

TEST_F(Dispatched, RequestOutsideTheCodesRunsNothing) {
  place();
  call(0);
  for (Int code : {9, -1}) {
    std::vector<Real> before = x;
    status = 5;
    call(code);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(KDXR_RDEXT1.i(1), code);
    EXPECT_EQ(x, before);
  }
}

TEST_F(Dispatched, CountDifferingFromTheDimensionsIsReportedAndNothingIsWritten) {
  place();
  call(0);
  KDXR_RDEXT1.i(3) = nvar - 1;
  dms::clear_messages();
  call(2);
  EXPECT_EQ(status, -1);  // a mismatch fails the request for the solver
  for (Real v : x) EXPECT_EQ(v, -7.0);
  ASSERT_FALSE(dms::messages().empty());
  EXPECT_NE(dms::messages().back().lines.at(0).find("KOLDRAX dimensions mismatch"), std::string::npos);
  status = 0;
  call(4);
  EXPECT_EQ(status, -1);
}

TEST_F(Dispatched, AFailureOfAnEarlierRequestIsNotClearedByTheNext) {
  place();
  call(0);
  status = kdx::kNotBuilt;
  Int neqn = 0, nnz = 0, dummy = 0, code = 2;
  Word w{};
  Real r = 0.0;
  CMBSET(nvar, x.data(), xlb.data(), xub.data(), xsc.data(), &w, neqn, &r, &w, nnz, &dummy, &dummy, &dummy, &r,
         &dummy, &dummy, &r, c.iv.data(), c.rv.data(), iw.data(), rw.data(), &w, &w, &w, &w, code, status, &w, &w);
  EXPECT_EQ(status, kdx::kNotBuilt);
  EXPECT_NE(x[0], -7.0);  // the request itself ran
}

TEST_F(Dispatched, StreamModeUnknownsAreReportedAsNotBuilt) {
  c.eo = true;
  specs(c);
  place();
  call(0);
  call(2);
  EXPECT_EQ(status, kdx::kNotBuilt);
  status = 0;
  call(4);
  EXPECT_EQ(status, kdx::kNotBuilt);
}

TEST_F(Dispatched, ChangedFeedFactorMovesTheFeedOntoItsStages) {
  // Feed 1: liquid part to stage 3, vapour part to stage 2, flow 10, vapour fraction 0.2.
  specs(c);
  c.fs1 = {3}, c.fs2 = {2}, c.fvf = {0.2};
  c.ffcount = {0, 0, 1, 0, 0}, c.ffcode = {-1};
  place();
  call(0);
  call(2);
  ASSERT_EQ(status, 0);
  // The factor's unknown follows the stage's other unknowns: find it by its value 1.
  const Int at = KDXR_RDREAC.i(rdreac::IPOSTG);
  const Int s3 = iw[at + 1], s4 = iw[at + 2];  // stage starts of stages 3 and 4
  Int pos = 0;
  for (Int n = s3; n < s4; ++n)
    if (x[n - 1] == 1.0 && xlb[n - 1] == 0.001) pos = n;
  ASSERT_GT(pos, 0);
  x[pos - 1] = 1.5;
  call(4);
  const Int ftot = KDXR_RDWORK.i(rdwork::FTOT), hfeed = KDXR_RDWORK.i(rdwork::HFEED),
            slots = KDXR_RDWORK.i(rdwork::FEED_COMP);
  EXPECT_DOUBLE_EQ(rr(ftot, 3), 4.0);
  EXPECT_DOUBLE_EQ(rr(ftot, 2), 1.0);
  EXPECT_DOUBLE_EQ(rr(hfeed, 3), 4.0 * -1.0e7);
  EXPECT_DOUBLE_EQ(rr(hfeed, 2), 1.0 * -2.0e7);
  // Every stage has a slot: stage 3's row gains the liquid part's components, stage 2's the vapour's.
  const Int nct = c.nc;
  EXPECT_DOUBLE_EQ(rr(slots, 2 * nct + 1), 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(rr(slots, 1 * nct + 1), 1.0);
  EXPECT_DOUBLE_EQ(rr(slots, 1 * nct + 2), 0.0);
  EXPECT_DOUBLE_EQ(rr(KDXR_RDSLV2.i(23), 1), 1.5);
  // The same factor again moves nothing more.
  call(4);
  EXPECT_DOUBLE_EQ(rr(ftot, 3), 4.0);
}

TEST_F(Dispatched, TopTemperatureSwitchFollowsAWhollyLiquidDistillate) {
  specs(c);
  KDXR_RDREA9.i(7) = 2, KDXR_RDREA9.i(18) = 1;
  KDXR_RDIBAS.i(9) = 0;
  place();
  KDXR_KDXRC4.r(10) = rv(8, 1);
  for (Real value : {5.0e-9, 0.5}) {
    call(0);
    KDXR_KDXRC4.r(kdxrc4::RDV) = value;
    call(2);
    call(4);
    EXPECT_EQ(KDXR_RDT1SP.on(1), value < 1e-8) << value;
  }
}

TEST_F(Dispatched, EfficiencyFollowsItsAnchorLinearlyAndStaysWhereTheAnchorLeavesTheColumn) {
  c.nstg = 8;
  specs(c);
  const Int nc = c.nc, ns = c.nstg;
  const size_t m = static_cast<size_t>(nc * ns);
  c.effflag.assign(m, 0), effstage.assign(m, 0), effcomp.assign(m, 0), c.effn.assign(m, 0);
  // Component 1 on stage 5 follows stage 3 over a span of 4; on stage 6 an anchor at 6 with span 4
  // would reach stage 10.
  auto at = [&](Int s, Int i) { return static_cast<size_t>((s - 1) * nc + i - 1); };
  c.effflag[at(5, 1)] = 2, effstage[at(5, 1)] = 3, effcomp[at(5, 1)] = 1, c.effn[at(5, 1)] = 4;
  c.effflag[at(6, 1)] = -1, effstage[at(6, 1)] = 6, effcomp[at(6, 1)] = 1, c.effn[at(6, 1)] = 4;
  eff.assign(m, 0.0);
  for (Int s = 1; s <= ns; ++s) eff[at(s, 1)] = 0.1 * s;
  place();
  call(0);
  KDXR_RDREA8.set(rdrea8::EFF_VARY, true);
  call(2);
  call(4);
  const Int e = KDXR_RDWORK.i(rdwork::E1);
  EXPECT_NEAR(rr(e, (5 - 1) * nc + 1), 0.3 + (0.7 - 0.3) * 2.0 / 4.0, 1e-15);
  EXPECT_DOUBLE_EQ(rr(e, (6 - 1) * nc + 1), 0.6);
}

TEST_F(Dispatched, UtilityDutyBalancesTheStageAgainstTheUtility) {
  specs(c);
  place();
  // Stage 3 exchanges with utility 1 (inlet 300 K, UA 5e4 W/K, 2 kmol/s at 75 kJ/kmol-K);
  // stage 4 with utility 2, which has no flow.
  KDXR_RDCOOL.i(1) = puti({0, 0, 1, 0, 2});
  KDXR_RDCOOL.i(3) = putr({2.0, 0.0});
  KDXR_RDINDX.i(23) = putv({300.0, 320.0});
  KDXR_RDINDX.i(25) = putv({5.0e4, 5.0e4});
  KDXR_RDINDX.i(26) = putv({7.5e4, 7.5e4});
  call(0);
  KDXR_RDREA8.set(rdrea8::RIGOROUS, false);  // the heat capacity stays as given
  call(2);
  call(4);
  ASSERT_EQ(status, 0);
  const Real t3 = rv(8, 3), q3 = rv(12, 3);
  EXPECT_LT(q3, 0.0);  // a cold utility cools the stage
  // The utility leaves at tout with what the stage lost, and the exchanger works on the mean of
  // its inlet and outlet temperatures.
  const Real tout = 300.0 - q3 / (2.0 * 7.5e4);
  EXPECT_NEAR(q3, 5.0e4 * (0.5 * (300.0 + tout) - t3), 1e-6 * std::fabs(q3));
  EXPECT_GT(tout, 300.0);
  EXPECT_LT(tout, t3);
  EXPECT_EQ(rv(12, 5), 0.0);
}

// A total condenser subcooling reflux and distillate (scope 0, draw factor 1.5): the reflux gives up
// 200 kW, so the condensate 300 kW; the condenser's duty is 1 MW before subcooling. With SF·SH =
// 1000 W the subcooling-duty unknown is -300 and the condenser heat-balance unknown -1300; the
// unknowns unpack to the same watts and pack again to themselves.
TEST_F(Dispatched, SubcoolingDutyUnknownIsTheCondensateSubcoolingInScaledWatts) {
  c.ktop = 0;
  specs(c);
  KDXR_RDREA9.i(15) = 2, KDXR_RDREA9.i(30) = 1;
  UU_KDXRC1.i(uurc1::SUBCOOL) = 1, UU_KDXRC1.i(24) = 0;
  DU_RDREA4.r(4) = 1000.0;
  place();
  KDXR_KDXRC5.r(kdxrc5::TSUB) = 330.0;
  UU_KDXC10.r(uufw::QSUB) = -2.0e5;
  rv(12, 1) = -1.0e6;
  call(0);
  call(2);
  ASSERT_EQ(status, 0);
  const size_t sc = static_cast<size_t>(KDXR_RDEXT2.i(17) + 1), qb = static_cast<size_t>(KDXR_RDEXT2.i(30) - 1);
  ASSERT_LT(qb, x.size());
  EXPECT_NEAR(x[sc], -300.0, 1e-9);
  EXPECT_NEAR(x[qb], -1300.0, 1e-9);
  const std::vector<Real> packed = x;
  UU_KDXC10.r(uufw::QSUB) = 0.0, KDXR_KDXRC5.r(12) = 0.0;
  call(4);
  ASSERT_EQ(status, 0);
  EXPECT_NEAR(UU_KDXC10.r(uufw::QSUB), -2.0e5, 1e-6);      // the reflux's share, as the inside loop keeps it
  EXPECT_NEAR(KDXR_KDXRC5.r(12), -3.0e5, 1e-6);   // the condensate's, as the subcooling row reads it
  EXPECT_NEAR(KDXR_KDXRC5.r(16), -1.3e6, 1e-6);
  call(2);
  EXPECT_NEAR(x[sc], packed[sc], 1e-12);
  EXPECT_NEAR(x[qb], packed[qb], 1e-12);
}

TEST_F(Dispatched, NewtonSolveLaysItsWorkSpaceOutAndPacksTheColumnThroughTheDispatcher) {
  specs(c);
  place();
  // The solve's vectors, the sparse solver's area and the free spaces of both work areas.
  call(0);
  const Int n = nvar;
  ASSERT_GT(n, 0);
  UU_RDREA2.i(1) = 0, UU_RDREA2.i(2) = 0;
  const Int nz = 4 * n * n + n;  // room for any pattern of this column
  for (int w : {1, 2, 3, 4, 6}) KDXR_RDWRKE.i(w) = putr(std::vector<Real>(static_cast<size_t>(n), 0.0));
  KDXR_RDWRK2.i(rdwrk2::X_SAVED) = putr(std::vector<Real>(static_cast<size_t>(n), 0.0));
  KDXR_RDWRKE.i(11) = putr(std::vector<Real>(static_cast<size_t>(nz), 0.0));
  KDXR_RDWRKE.i(9) = puti(std::vector<Int>(static_cast<size_t>(nz), 0));
  KDXR_RDWRKE.i(10) = puti(std::vector<Int>(static_cast<size_t>(nz), 0));
  const Int len = 4 * nz + 4 * n + 1024;
  KDXR_RDREA3.i(3) = len, KDXR_RDREA3.i(4) = 1;
  KDXR_RDWORK.i(rdwork::SOLVER_WORK) = putr(std::vector<Real>(static_cast<size_t>(len), 0.0));
  KDXR_RDWORK.i(rdwork::TREF) = putr(std::vector<Real>(static_cast<size_t>(c.nstg), 300.0));
  const Int p8 = static_cast<Int>(rw.size()) + 1;
  UU_KDXRC1.i(uurc1::SCRATCH) = p8;
  rw.resize(rw.size() + 20000, 0.0);
  // The solver's area is seen as integers at the same position of the integer area; the free
  // integer space follows.
  iw.resize(std::max(iw.size(), rw.size()), 0);
  UU_KDXRC1.i(uurc1::ISCRATCH) = static_cast<Int>(iw.size()) + 1;
  iw.resize(iw.size() + 2000, 0);
  UU_KDXRC1.i(uurc1::OUTER) = -1, UU_KDXRC2.i(uurc2::MAXIL) = 10, UU_KDXRC2.i(30) = DMS_GLOBAL.i(dmsw::IMISS);
  KDXR_RDREA7.r(3) = 1.0e-8;
  KDXR_RDREA3.i(1) = 0, KDXR_RDREA8.set(rdrea8::RIGOROUS, true);
  const Real fln = rr(KDXR_RDWORK.i(rdwork::RL), c.nstg), fv1 = rr(KDXR_WUDL03.i(wudl03::PV), 1);
  Int conv = 0;
  CMBCLR(c.iv.data(), c.rv.data(), iw.data(), rw.data(), conv, nullptr, nullptr);
  // Dimensions once per run, the work space from the free real space on.
  EXPECT_EQ(UU_RDREA2.i(1), n);
  EXPECT_EQ(KDXR_RDSLV2.i(1), p8);
  EXPECT_EQ(KDXR_RDSLV2.i(19), KDXR_RDSLV2.i(90) + n);
  EXPECT_EQ(KDXR_RDSLV2.i(36), KDXR_RDSLV2.i(58) + 2 * n);
  // The starting point is the packed column, inside its bounds.
  const Int x0 = KDXR_RDWRK2.i(rdwrk2::X_SAVED), lo = KDXR_RDWRKE.i(2), hi = KDXR_RDWRKE.i(3);
  for (Int k = 1; k <= n; ++k) {
    EXPECT_LE(rr(lo, k), rr(x0, k)) << k;
    EXPECT_LE(rr(x0, k), rr(hi, k)) << k;
  }
  // Whatever the solve did, the end stages' outer draw factors are the column's again.
  EXPECT_EQ(rr(KDXR_RDWORK.i(rdwork::RL), c.nstg), fln);
  EXPECT_EQ(rr(KDXR_WUDL03.i(wudl03::PV), 1), fv1);
}

// ---- attributes of the unknowns ------------------------------------------------------------

struct UnknownAttributes : Dispatched {
  std::vector<Int> kind, type;
  std::vector<Real> fac;
  std::vector<cmb::Item> items;
  void attributes() {
    // The liquid and vapour unknowns of a stage, as the driver's classification leaves them.
    KDXR_RDRFRM.i(rdrfrm::NB1) = c.nc, KDXR_RDRFRM.i(rdrfrm::NBV) = c.nc;
    call(0);
    kind.assign(static_cast<size_t>(nvar), -5), type.assign(static_cast<size_t>(nvar), -5);
    fac.assign(static_cast<size_t>(nvar), -5.0);
    Int neqn = 0, nnz = 0, dummy = 0, code = 8;
    Word w{};
    Real r = 0.0;
    CMBSET(nvar, x.data(), xlb.data(), xub.data(), xsc.data(), &w, neqn, &r, &w, nnz, &dummy, &dummy, &dummy, &r,
           kind.data(), type.data(), fac.data(), c.iv.data(), c.rv.data(), iw.data(), rw.data(), &w, &w, &w, &w, code,
           status, &w, &w);
    struct Walk : cmb::Sink {
      std::vector<cmb::Item> v;
      void var(const cmb::Item& it) override { v.push_back(it); }
    } walk;
    cmb::Layout(cmb::Shape::read(), c.lists()).variables(walk);
    items = walk.v;
  }
};

TEST_F(UnknownAttributes, StageUnknownsAreFlowsTemperaturesAndDrawFactors) {
  specs(c);
  c.lsd = {0, 0, 1, 0, 0};
  place();
  attributes();
  ASSERT_EQ(static_cast<Int>(items.size()), nvar);
  const Real st = 1.0 / DU_RDREA4.r(5);
  for (Int k = 1; k <= nvar; ++k) {
    const size_t q = static_cast<size_t>(k - 1);
    EXPECT_EQ(kind[q], 0) << k;  // every unknown outside the stream mode belongs to a stage
    switch (items[q].kind) {
      case cmb::K::CLIQ:
      case cmb::K::CVAP:
        EXPECT_EQ(type[q], 11) << k;
        EXPECT_EQ(fac[q], 1.0) << k;
        break;
      case cmb::K::TEMP:
        EXPECT_EQ(type[q], 22) << k;
        EXPECT_DOUBLE_EQ(fac[q], st) << k;
        break;
      case cmb::K::LSDR:
      case cmb::K::VSDR:
        EXPECT_EQ(type[q], 44) << k;
        EXPECT_EQ(fac[q], 1.0) << k;
        break;
      default: ADD_FAILURE() << "unexpected unknown at " << k;
    }
  }
}

TEST_F(UnknownAttributes, ColumnUnknownsTheUserFixesAreMarkedWithTheirQuantities) {
  c.eo = true;
  specs(c);
  KDXR_RDREA9.i(10) = 2, KDXR_RDREA9.i(18) = 2;  // top pressure and condenser temperature
  KDXR_KDXRC4.r(10) = 330.0;
  place();
  attributes();
  const Int e13 = KDXR_RDEXT2.i(13), e18 = KDXR_RDEXT2.i(18),
            s1 = iw[static_cast<size_t>(KDXR_RDREAC.i(rdreac::IPOSTG) - 1)];
  ASSERT_GT(e13, 0);
  ASSERT_GT(e18, 0);
  EXPECT_EQ(kind[static_cast<size_t>(e13 - 1)], 3);
  EXPECT_EQ(type[static_cast<size_t>(e13 - 1)], 20);
  EXPECT_EQ(fac[static_cast<size_t>(e13 - 1)], DU_RDREA4.r(15));
  EXPECT_EQ(kind[static_cast<size_t>(e18 - 1)], 3);
  EXPECT_EQ(type[static_cast<size_t>(e18 - 1)], 22);
  EXPECT_DOUBLE_EQ(fac[static_cast<size_t>(e18 - 1)], 1.0 / DU_RDREA4.r(5));
  // The ports of the streams come first: a feed's component flows, its enthalpy and pressure.
  ASSERT_GT(s1, c.nc + 3);
  for (Int k = 1; k <= c.nc + 1; ++k) {
    EXPECT_EQ(kind[static_cast<size_t>(k - 1)], 1);
    EXPECT_EQ(type[static_cast<size_t>(k - 1)], 11);
    EXPECT_EQ(fac[static_cast<size_t>(k - 1)], DU_RDREA4.r(3));
  }
  EXPECT_EQ(type[static_cast<size_t>(c.nc + 1)], 39);
  EXPECT_EQ(type[static_cast<size_t>(c.nc + 2)], 20);
  // Every unknown got a kind and a type.
  for (Int k = 1; k <= nvar; ++k) {
    EXPECT_NE(kind[static_cast<size_t>(k - 1)], -5) << k;
    EXPECT_NE(type[static_cast<size_t>(k - 1)], -5) << k;
  }
}

// The attributes follow the layout's unknowns one by one, whatever pressure and design
// specification unknowns the column has: the quantity of each column-level unknown is the one
// its name tells.
struct AttributeCase {
  const char* name;
  std::vector<int> words;  // switch words of the pressure unknowns, made true logicals
  std::vector<Int> dsvar;  // the design specification's unknown code, none when empty
};

struct AttributesFollowTheLayout : UnknownAttributes, ::testing::WithParamInterface<AttributeCase> {};

TEST_P(AttributesFollowTheLayout, EachUnknownHasTheTypeOfItsQuantity) {
  const AttributeCase& a = GetParam();
  c.eo = true, c.nstg = 6;
  specs(c);
  c.pend = {2, 6};
  if (!a.dsvar.empty()) {
    c.dsin = true;
    c.dstype = {1}, c.dsph = {2}, c.dsph2 = {2}, c.dsstage = {1}, c.dsnstr = {0};
    c.dsvar = a.dsvar, c.dsact = {1}, c.dstab1 = {0, 0}, c.dstab2 = {0, 0, 0};
    // The active flags of the specifications as the input holds them too.
    c.iv.assign(2600, DMS_GLOBAL.i(dmsw::IMISS));
    c.iv[2191] = 2590, c.iv[2589] = 1;
  }
  for (int w : a.words) KDXR_RDREA9.i(w) = -1;
  place();
  attributes();
  ASSERT_EQ(static_cast<Int>(items.size()), nvar);
  int drops = 0, design = 0;
  for (Int k = 1; k <= nvar; ++k) {
    const size_t q = static_cast<size_t>(k - 1);
    switch (items[q].kind) {
      case cmb::K::PRESSURE_1:
      case cmb::K::PSPEC:
        EXPECT_EQ(type[q], 20) << k;
        break;
      case cmb::K::PDROP_SC:
        ++drops;
        [[fallthrough]];
      case cmb::K::PDROP_COND:
      case cmb::K::PDROP_SEC:
        EXPECT_EQ(type[q], 75) << k;
        EXPECT_EQ(fac[q], DU_RDREA4.r(15)) << k;
        break;
      case cmb::K::DSVAR:
        ++design;
        EXPECT_EQ(type[q], 85) << k;  // the manipulated flow fraction
        break;
      case cmb::K::TEMP:
        EXPECT_EQ(type[q], 22) << k;
        break;
      default: break;
    }
  }
  // One unknown holds the drop below stage 2, whichever switch names it.
  const bool drop = std::count(a.words.begin(), a.words.end(), 12) + std::count(a.words.begin(), a.words.end(), 13) > 0;
  EXPECT_EQ(drops, drop ? 1 : 0);
  EXPECT_EQ(design, !a.dsvar.empty() && (a.dsvar[0] == -1 || a.dsvar[0] == 2) ? 1 : 0);
  // The last unknown keeps its own type: nothing before it was counted twice or left out.
  EXPECT_NE(type.back(), -5);
}

// A design specification of a type that has no unknown of its own marks none: the stage
// hydraulics unknowns after the design group stay free.
TEST_F(UnknownAttributes, ADesignSpecificationWithoutAnUnknownFixesNoOther) {
  c.eo = true;
  specs(c);
  KDXR_RDR3X6.i(15) = 1;
  c.hycode = {0, 2, 0, 0, 0};
  c.dsin = true;
  c.dstype = {12, 1}, c.dsph = {2, 2}, c.dsph2 = {2, 2}, c.dsstage = {1, 1}, c.dsnstr = {0, 0};
  c.dsvar = {2, 2}, c.dsact = {1, 1}, c.dstab1 = {0, 0, 0, 0}, c.dstab2 = {0, 0, 0, 0, 0, 0};
  c.iv.assign(2600, DMS_GLOBAL.i(dmsw::IMISS));
  c.iv[2191] = 2590, c.iv[2589] = 1, c.iv[2590] = 1;
  place();
  attributes();
  ASSERT_EQ(static_cast<Int>(items.size()), nvar);
  size_t design = items.size();
  for (size_t q = 0; q < items.size(); ++q)
    if (items[q].kind == cmb::K::DSVAR) design = q;
  ASSERT_LT(design + 1, items.size());  // the hydraulics unknowns follow
  EXPECT_EQ(kind[design], 3);
  for (size_t q = design + 1; q < items.size(); ++q) EXPECT_NE(kind[q], 3) << q + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Unknowns, AttributesFollowTheLayout,
    ::testing::Values(AttributeCase{"TopPressureAndDrops", {10, 11, 12}, {}},
                      AttributeCase{"ColumnDrop", {11, 13}, {}},
                      AttributeCase{"StageAndColumnDropTogether", {12, 13}, {}},
                      AttributeCase{"DropsWithSectionPressures", {11, 12, 13, 16}, {}},
                      AttributeCase{"TopPressureColumnDropSections", {10, 13, 16}, {}},
                      AttributeCase{"DesignUnknown", {12, 13}, {2}},
                      AttributeCase{"DesignUnderAVary", {12, 13}, {-2}},
                      AttributeCase{"DesignFixed", {11}, {1}}),
    [](const ::testing::TestParamInfo<AttributeCase>& i) { return std::string(i.param.name); });

// ---- the equation-oriented service ---------------------------------------------------------

struct EngineRequests : Dispatched {
  // The solver vectors of the service, in the real and integer work areas.
  void vectors() {
    call(0);
    const size_t n = static_cast<size_t>(nvar), nz = static_cast<size_t>(4 * nvar * nvar + nvar);
    for (int w : {1, 2, 3, 4, 6, 14}) KDXR_RDWRKE.i(w) = putr(std::vector<Real>(n, -7.0));
    for (int w : {5, 7}) KDXR_RDWRKE.i(w) = putr(std::vector<Real>(8 * n, 0.0));
    KDXR_RDWRKE.i(11) = putr(std::vector<Real>(nz, 0.0));
    for (int w : {9, 10}) KDXR_RDWRKE.i(w) = puti(std::vector<Int>(nz, 0));
    for (int w : {12, 13}) KDXR_RDWRKE.i(w) = puti(std::vector<Int>(n, 0));
    UU_KDXRC1.i(uurc1::SCRATCH) = static_cast<Int>(rw.size()) + 1;
    rw.resize(rw.size() + 20000, 0.0);
    iw.resize(std::max(iw.size(), rw.size()), 0);
  }
  void serve(std::initializer_list<int> words) {
    UU_STEXTR.clear();
    UU_STEXTR.i(stextr::EO) = c.eo ? 1 : 0;
    for (int w : words) UU_STEXTR.i(w) = -1;
    CMBCLN(c.iv.data(), c.rv.data(), iw.data(), rw.data(), nullptr, nullptr);
  }
  Real& xv(Int k) { return rr(KDXR_RDWRKE.i(1), k); }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& m : dms::messages())
      for (const auto& l : m.lines) out.push_back(l);
    return out;
  }
};

TEST_F(EngineRequests, UnknownsGoOutAsTheDispatcherPacksThemAndTheDrawFactorsStay) {
  specs(c);
  place();
  vectors();
  const Real fln = rr(KDXR_RDWORK.i(rdwork::RL), c.nstg), fv1 = rr(KDXR_WUDL03.i(wudl03::PV), 1);
  serve({6});
  // The same column packed directly by the dispatcher, with the end stages' factors at 1 as the
  // service holds them while it answers.
  rr(KDXR_RDWORK.i(rdwork::RL), c.nstg) = 1.0, rr(KDXR_WUDL03.i(wudl03::PV), 1) = 1.0;
  call(2);
  ASSERT_EQ(status, 0);
  for (Int k = 1; k <= nvar; ++k) {
    EXPECT_DOUBLE_EQ(xv(k), x[static_cast<size_t>(k - 1)]) << k;
    EXPECT_LE(rr(KDXR_RDWRKE.i(2), k), xv(k)) << k;
    EXPECT_LE(xv(k), rr(KDXR_RDWRKE.i(3), k)) << k;
  }
  rr(KDXR_RDWORK.i(rdwork::RL), c.nstg) = fln, rr(KDXR_WUDL03.i(wudl03::PV), 1) = fv1;
  serve({});
  EXPECT_EQ(rr(KDXR_RDWORK.i(rdwork::RL), c.nstg), fln);
  EXPECT_EQ(rr(KDXR_WUDL03.i(wudl03::PV), 1), fv1);
  // Without requests the component flows are still made from fractions and totals.
  for (Int j = 1; j <= c.nstg; ++j)
    EXPECT_NEAR(rr(KDXR_WUDL03.i(wudl03::LC), (j - 1) * c.nc + 2), rv(13, (j - 1) * c.nc + 2) * rv(10, j), 1e-15);
}

TEST_F(EngineRequests, TotalCondenserVapourIsHeldAtTheReferenceFlowUntilTheFinalState) {
  specs(c);
  c.ktop = 0;
  place();
  vectors();
  DU_RDREA4.r(10) = 3.0e-6;
  serve({});
  EXPECT_EQ(rv(11, 1), 3.0e-6);
  for (Int i = 1; i <= c.nc; ++i) EXPECT_NEAR(rr(KDXR_WUDL03.i(wudl03::VC), i), rv(16, i) * 3.0e-6, 1e-20);
  serve({6, 10});
  EXPECT_EQ(rv(11, 1), 0.0);
}

TEST_F(EngineRequests, FinalStateIsMadePhysicalWithAMessageForEachRepair) {
  specs(c);
  place();
  vectors();
  serve({6});
  // The engine hands back unknowns its solver left unphysical: a negative liquid flow of
  // component 1 on stage 2; the pressures are no unknowns of this column, stage 2's is spoiled in
  // the state. (Temperatures and total flows the unpacking itself keeps inside their bounds.)
  struct Walk : cmb::Sink {
    std::vector<cmb::Item> v;
    void var(const cmb::Item& it) override { v.push_back(it); }
  } walk;
  cmb::Layout(cmb::Shape::read(), c.lists()).variables(walk);
  for (size_t k = 0; k < walk.v.size(); ++k) {
    const cmb::Item& it = walk.v[k];
    Real& u = xv(static_cast<Int>(k + 1));
    if (it.kind == cmb::K::CLIQ && it.s == 2 && it.a == 1) u = -0.1 * u;
  }
  rv(9, 2) = -1.0e5;
  KDXR_KDXRC9.r(9) = 0.0;
  UU_KDXRC1.i(uurc1::LEVEL) = 4, UU_KDXRC1.i(uurc1::STATUS) = 0;
  dms::clear_messages();
  serve({10});
  EXPECT_EQ(rv(9, 2), 1.0e5);
  Real sum = 0.0;
  for (Int i = 1; i <= c.nc; ++i) {
    EXPECT_GE(rv(13, c.nc + i), 0.0);
    sum += rv(13, c.nc + i);
  }
  EXPECT_NEAR(sum, 1.0, 1e-14);
  // The stage's component flows follow the repaired fractions.
  for (Int i = 1; i <= c.nc; ++i)
    EXPECT_NEAR(rr(KDXR_WUDL03.i(wudl03::LC), c.nc + i), rv(13, c.nc + i) * rv(10, 2), 1e-15);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kEquationOrientedErrors);
  const auto t = texts();
  auto has = [&](const std::string& s) { return std::find(t.begin(), t.end(), s) != t.end(); };
  EXPECT_TRUE(has("      PRESSURE IS NEGATIVE ON TRAY (   2)."));
  EXPECT_TRUE(has("      LIQUID MOLEFRACTION IS NEGATIVE ON TRAY (   2)."));
  EXPECT_TRUE(has("      RESET TO ABSOLUTE VALUE AND RENORMALIZED."));
}

TEST_F(EngineRequests, RepairBelowTheMessageLevelIsSilentAndKeepsTheStatus) {
  specs(c);
  place();
  vectors();
  rv(8, 4) = -350.0;
  UU_KDXRC1.i(uurc1::LEVEL) = 0, UU_KDXRC1.i(uurc1::STATUS) = -3;
  dms::clear_messages();
  serve({10});
  EXPECT_EQ(rv(8, 4), 350.0);
  EXPECT_EQ(UU_KDXRC1.i(uurc1::STATUS), kdx::kInconsistentInput);
  EXPECT_TRUE(texts().empty());
}

TEST_F(EngineRequests, SpecificationValuesAndSideDrawsFollowTheFinalFlows) {
  specs(c);
  KDXR_RDREA9.i(1) = -1, KDXR_RDREA9.i(4) = -1;  // distillate and reflux rate are unknowns
  c.lsd = {0, 0, -1, 0, 0};
  place();
  KDXR_RDIBAS.i(5) = puti(std::vector<Int>(5, 0)), KDXR_RDIBAS.i(7) = putr(std::vector<Real>(5, 0.0));
  rr(KDXR_RDWORK.i(rdwork::RL), 3) = 1.25;
  vectors();
  serve({6, 10});
  const Real fl1 = rr(KDXR_RDWORK.i(rdwork::RL), 1);
  EXPECT_NEAR(KDXR_KDXRC4.r(kdxrc4::D), rv(11, 1) + (fl1 - 1.0) * rv(10, 1), 1e-12);
  EXPECT_NEAR(KDXR_KDXRC4.r(kdxrc4::L1), rv(10, 1), 1e-12);
  const Real fl3 = rr(KDXR_RDWORK.i(rdwork::RL), 3);
  EXPECT_NEAR(rr(KDXR_RDIBAS.i(7), 3), (fl3 - 1.0) * rv(10, 3), 1e-12);
}

TEST_F(EngineRequests, FeedFlashResultsAreClippedAndFreeWaterJoinsTheLiquid) {
  specs(c);
  c.flashes = true, c.fw = true;
  UU_KDXC13.i(uufw::WATER) = 3;
  place();
  // The request set stops at the stream unknowns of the stream mode, but the final state of the
  // feeds is made physical all the same.
  KDXR_RDWRK2.i(rdwrk2::FEED_WATER) = putr({0.1});
  rr(UU_KDXC15.i(3), 1) = 0.3;
  vectors();
  serve({10});
  EXPECT_EQ(rr(UU_KDXC15.i(3), 1), 0.3);
  // Liquid part 1/3 each, scaled by 1 - 0.3 - 0.1 = 0.6; water gains the 0.1; normalised.
  const Int z = UU_KDXC15.i(7);
  const Real w = 0.6 / 3.0 + 0.1, o = 0.6 / 3.0, tot = w + 2 * o;
  EXPECT_NEAR(rr(z, 1), o / tot, 1e-14);
  EXPECT_NEAR(rr(z, 3), w / tot, 1e-14);
  rr(UU_KDXC15.i(3), 1) = 1.2;
  rr(KDXR_RDWRK2.i(rdwrk2::FEED_WATER), 1) = -0.05;
  serve({10});
  EXPECT_EQ(rr(UU_KDXC15.i(3), 1), 1.0);
  EXPECT_EQ(rr(KDXR_RDWRK2.i(rdwrk2::FEED_WATER), 1), 0.0);
}

TEST_F(EngineRequests, RateExponentsFollowTheStoichiometry) {
  specs(c);
  c.stoich = {-0.5, 0.5, -2.0, 3.0, 0.0, 0.0};
  place();
  UU_RDREA2.i(8) = 2;
  KDXR_RDREAC.i(rdreac::POWER_EXP) = putr(std::vector<Real>(12, -9.0));
  vectors();
  serve({});
  const Int e = KDXR_RDREAC.i(rdreac::POWER_EXP);
  // Reaction 1: -0.5, 0.5, -2; reaction 2: 3, 0, 0 (first block, then second block).
  const std::vector<Real> first = {1.5, 1.0, 2.0, 0.0, 0.0, 0.0}, second = {1.0, 1.5, 0.0, 3.0, 0.0, 0.0};
  for (Int k = 1; k <= 6; ++k) {
    EXPECT_EQ(rr(e, k), first[static_cast<size_t>(k - 1)]) << k;
    EXPECT_EQ(rr(e, 6 + k), second[static_cast<size_t>(k - 1)]) << k;
  }
}

}  // namespace
}  // namespace kdx::test
