// A small distillation column laid out for the simultaneous-correction driver as the run driver
// lays it out: total condenser, kettle reboiler, one saturated-liquid feed, distillate rate and
// reflux ratio given; the stage profiles in REALV sections, the lists in INTV and in the work
// areas at the positions the work and input-position records hold, the Newton system's vectors,
// the sparse solver's area and the free spaces. The profiles start from straight lines between
// product estimates and constant molal overflow, as the inside-out fixture starts.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/numerics/records.h"
#include "engine/props/thermo.h"
#include "engine/rt/rt.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "tests/support/column_builder.h"
#include "tests/support/messages.h"
#include "tests/support/records.h"
#include "tests/unit/insideout/udl03_fixture.h"

namespace kdx::test {

class NewtonDriverColumn {
 public:
  iotest::ColumnSpec s;
  Int n = 0, nc = 0;
  props::Mixture mix;
  std::vector<Int> iv;   // INTV
  std::vector<Real> rv;  // REALV

  bool build(const iotest::ColumnSpec& spec, std::string& error) {
    s = spec;
    if (!open_column(Int(1) << 24, s.comps, s.method, mix, error)) return false;
    n = s.nstg, nc = static_cast<Int>(s.comps.size());
    iv.assign(2500, DMS_GLOBAL.i(dmsw::IMISS));
    rv.assign(2500, DMS_RGLOB.r(dmsw::RMISS));
    areas();
    records();
    lists();
    profiles();
    newton_space();
    return true;
  }

  // One call of the driver as the run driver makes it: the stage arguments are the REALV sections
  // and work arrays the records locate.
  Int solve() {
    Int nstg = n, ncc = nc, nmati = 1, c4 = 1, nvary = 0, nspec = 0, nqin = 0;
    Int lintv = static_cast<Int>(iv.size()), lrealv = static_cast<Int>(rv.size());
    Word* ip = DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1);
    Word* rp = DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1);
    Int* i20 = &iv[static_cast<size_t>(KDXR_RDINDX.i(rdindx::PROPREC) - 1)];
    Int* idx = &iv[static_cast<size_t>(KDXR_RDINDX.i(rdindx::COMPS) - 1)];
    UDL03K(nstg, ncc, nmati, c4, nvary, nspec, nullptr, blockid_, i20, sec(12), wr(KDXR_RDWRK2.i(rdwrk2::W)),
           wr(KDXR_RDWRK2.i(rdwrk2::U)), wi(KDXR_RDWRK2.i(rdwrk2::VDRAW_FLAG)), wi(KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG)),
           sec(9), sec(8), sec(91), sec(10), sec(11), nullptr, wi(KDXR_RDWORK.i(rdwork::NOFEED)),
           wr(KDXR_RDWORK.i(rdwork::FTOT)), wr(KDXR_RDWORK.i(rdwork::HFEED)), wr(KDXR_RDWORK.i(rdwork::RL)),
           wr(KDXR_WUDL03.i(wudl03::PV)), wr(KDXR_WUDL03.i(wudl03::S3)), wr(KDXR_RDWORK.i(rdwork::TREF)), idx,
           wr(KDXR_RDWORK.i(rdwork::FCOMP)), wr(KDXR_RDWORK.i(rdwork::WDEP)), nullptr, sec(13), sec(16), nullptr,
           wr(KDXR_RDWORK.i(rdwork::FEEDF)), wr(KDXR_RDWORK.i(rdwork::ZFEED)), wr(KDXR_RDWORK.i(rdwork::FEED_COMP)),
           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nqin, nullptr, nullptr,
           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, lintv, iv.data(), lrealv, rv.data(), nullptr, nullptr,
           ip, rp);
    return UU_KDXRC1.i(uurc1::STATUS);
  }

  // The utility index list of the stages, every stage without a utility.
  void utility_list() {
    KDXR_RDCOOL.i(1) = puti(n, 0);
  }

  // Profiles of the column (REALV sections), 1-based.
  Real& t(Int j) { return sec(8)[j - 1]; }
  Real& p(Int j) { return sec(9)[j - 1]; }
  Real& l(Int j) { return sec(10)[j - 1]; }
  Real& v(Int j) { return sec(11)[j - 1]; }
  Real& q(Int j) { return sec(12)[j - 1]; }
  Real& x(Int i, Int j) { return sec(13)[(j - 1) * nc + i - 1]; }
  Real& y(Int i, Int j) { return sec(16)[(j - 1) * nc + i - 1]; }
  Real& rl(Int j) { return wr(KDXR_RDWORK.i(rdwork::RL))[j - 1]; }
  Real feed_enthalpy() const { return hfeed_; }

  std::string transcript() const { return kdx::test::transcript(); }

  // Molar enthalpies and K-values of the property system.
  Real h(props::Phase ph, Real tk, const std::vector<Real>& z) const {
    Real hh = 0;
    mix.enthalpy(ph, tk, s.p, z, hh);
    return hh;
  }
  Real bubble(const std::vector<Real>& xl) const {
    Real tk = 350.0;
    for (int it = 0; it < 100; ++it) {
      auto g = [&](Real tt) {
        std::vector<Real> lp(xl.size()), vp(xl.size());
        mix.lnphi(props::Phase::Liquid, tt, s.p, xl, lp);
        mix.lnphi(props::Phase::Vapour, tt, s.p, xl, vp);
        Real sum = 0;
        for (size_t i = 0; i < xl.size(); ++i) sum += std::exp(lp[i] - vp[i]) * xl[i];
        return std::log(sum);
      };
      const Real f0 = g(tk), step = -f0 / ((g(tk + 0.01) - f0) / 0.01);
      tk += std::clamp(step, -30.0, 30.0);
      if (std::fabs(step) < 1e-10) break;
    }
    return tk;
  }

  Real* wr(Int pos) {
    return pos >= 1 ? reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) + pos - 2)) : nullptr;
  }
  Int* wi(Int pos) {
    return pos >= 1 ? reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) + pos - 2)) : nullptr;
  }
  Real* sec(int w) { return KDXR_RDINDX.i(w) >= 1 ? &rv[static_cast<size_t>(KDXR_RDINDX.i(w) - 1)] : nullptr; }

 private:
  // One running position for both work areas, so that an integer and a real array never share
  // words (the sparse solver sees its area in both).
  Int next_ = 1;
  Int room_ = 0;
  Real hfeed_ = 0.0;
  Word blockid_[2]{};

  Int putr(Int len, Real v = 0.0) {
    const Int at = next_;
    for (Int k = 0; k < len; ++k) wr(at)[k] = v;
    next_ += std::max<Int>(len, 1);
    return at;
  }
  Int puti(Int len, Int v = 0) {
    const Int at = next_;
    for (Int k = 0; k < len; ++k) wi(at)[k] = v;
    next_ += std::max<Int>(len, 1);
    return at;
  }
  Int putn(const std::vector<Int>& a) {
    const Int at = static_cast<Int>(iv.size()) + 1;
    iv.insert(iv.end(), a.begin(), a.end());
    return at;
  }
  Int putv(Int len, Real v = 0.0) {
    const Int at = static_cast<Int>(rv.size()) + 1;
    rv.insert(rv.end(), static_cast<size_t>(len), v);
    return at;
  }

  void areas() {
    Int h = 0, off = 0;
    room_ = 1500000;
    Int len = room_;
    DMS_ALLOCR(&len, &h, &off);
    DMS_WORK.i(dmsw::RAREA) = off;
    DMS_WORK.i(dmsw::RAREA_LEN) = len;
    DMS_ALLOCI(&len, &h, &off);
    DMS_WORK.i(dmsw::IAREA) = off;
    const Int no = n * (nc + 3), ni = 4 * n;
    auto put = [&](int word, Int len2) { KDXR_WUDL03.i(word) = putr(len2); };
    for (int w : {2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 52, 53, 86, 87, 89, 90, 91, 92, 93}) put(w, n);
    for (int w : {13, 15, 16, 17, 18, 19, 20, 82, 94, 95}) put(w, nc * n);
    for (int w : {22, 23, 24, 25}) put(w, no);
    for (int w : {26, 27, 28, 29}) put(w, ni);
    put(wudl03::JAC, ni * ni);
    put(wudl03::OBROY, no * no);
    KDXR_WUDL03.i(wudl03::SETTLED) = puti(n);
    KDXR_WUDL03.i(wudl03::GINV) = puti(nc * n);
  }

  void records() {
    TPSR_RD3X1.i(rd3x1::NC) = nc, TPSR_RD3X1.i(rd3x1::NSTG) = n, TPSR_RD3X1.i(3) = nc * n,
    TPSR_RD3X1.i(rd3x1::NSTGD) = n, TPSR_RD3X1.i(rd3x1::NENTRY) = n;
    TPSR_RDR3X1.i(rdr3x1::NFEED) = 1, TPSR_RDR3X1.i(rdr3x1::NPROD) = 2;
    DMS_NCOMP.i(dmsw::NCOMP) = nc;
    KDXR_RDNSLD.i(words::NCTOT) = nc;
    KDXR_RDREA6.i(rdrea6::KTOP) = 0, KDXR_RDREA6.i(rdrea6::NCVAP) = nc, KDXR_RDREA6.i(rdrea6::NCLIQ) = nc;
    KDXR_RDRFRM.i(rdrfrm::KFORM) = 1;
    auto& c1 = UU_KDXRC1;
    c1.i(uurc1::PAIR) = 1, c1.i(uurc1::CLASS) = 1, c1.i(uurc1::LEVEL) = 4, c1.i(uurc1::NSTGM1) = n - 1,
    c1.i(uurc1::NSTGM2) = n - 2;
    auto& c2 = UU_KDXRC2;
    c2.i(uurc2::MAXOL) = 25, c2.i(uurc2::MAXIL) = 30, c2.i(uurc2::IALG) = 6, c2.i(15) = 10, c2.i(uurc2::ABS_PASSES) = 3,
    c2.i(30) = DMS_GLOBAL.i(dmsw::IMISS);
    auto& c7 = UU_KDXRC7;
    c7.r(1) = 1e-8, c7.r(2) = 1e-10, c7.r(3) = 1e-4, c7.r(4) = 0.0, c7.r(10) = 1.0, c7.r(11) = 0.5;
    c7.r(23) = 1e-3, c7.r(24) = 0.1, c7.r(27) = 1e-5;
    c7.r(32) = 10.0, c7.r(34) = 1e-12, c7.r(35) = 1e10, c7.r(43) = 1.0, c7.r(49) = 0.1;
    KDXR_KDXRC8.set(2, false);  // a warm start: one initialisation pass
    auto& sp = KDXR_KDXRC4;
    for (int k = 1; k <= 12; ++k) sp.r(k) = 1e35;
    sp.r(kdxrc4::RDV) = 0.0, sp.r(kdxrc4::RR) = s.rr, sp.r(kdxrc4::D) = s.d;
    auto& c5 = KDXR_KDXRC5;
    c5.r(kdxrc5::TSUB) = c5.r(kdxrc5::DTSUB) = 1e35;
    c5.r(kdxrc5::FH) = c5.r(kdxrc5::FTOT) = c5.r(13) = s.feed, c5.r(9) = s.feed;
    c5.r(kdxrc5::LFLOOR) = c5.r(kdxrc5::VFLOOR) = c7.r(27) * s.feed;
    // The distillate and the reflux ratio, mole basis, replace the end stages' energy balances.
    KDXR_RDREA9.i(1) = 1, KDXR_RDR3X6.i(6) = 1;
    KDXR_RDREA9.i(3) = 1, KDXR_RDR3X6.i(8) = 1;
    KDXR_RDREA8.set(rdrea8::RIGOROUS, true);
    DU_RDREA4.r(15) = s.p;
    for (int w : {19, 20, 21, 22}) DU_RDREA4.r(w) = 1.0;
    KDXR_RDREA3.i(4) = 1;
    ZMTH_KDXRC3.i(15) = 4;
  }

  void lists() {
    const size_t N = static_cast<size_t>(n);
    std::vector<Int> ids(static_cast<size_t>(nc)), duty(N, 1);
    for (Int i = 1; i <= nc; ++i) ids[static_cast<size_t>(i - 1)] = i;
    duty.front() = duty.back() = 0;
    KDXR_RDINDX.i(rdindx::COMPS) = putn(ids);
    KDXR_RDINDX.i(rdindx::PROPREC) = putn(std::vector<Int>(6 * (N + 1), 0));
    KDXR_RDINDX.i(48) = putn(duty);
    for (int w : {49, 50, 51}) KDXR_RDINDX.i(w) = putn(std::vector<Int>(N, 0));
    for (int w : {52, 53, 54, 86}) KDXR_RDINDX.i(w) = putn(std::vector<Int>(static_cast<size_t>(nc) * N, 0));
    // Stage sections of REALV.
    for (int w : {8, 9, 10, 11, 12, 91, 42}) KDXR_RDINDX.i(w) = putv(n);
    for (int w : {13, 16, 27}) KDXR_RDINDX.i(w) = putv(nc * n);
    KDXR_RDINDX.i(110) = putv(1, 0.0);
    // Work lists: stage starts, feed lists, stage flags, reaction and design lists (none).
    KDXR_RDREAC.i(rdreac::IPOSTG) = puti(n + 1);
    KDXR_RDREAC.i(rdreac::STAGE_SET) = puti(n), KDXR_RDREAC.i(rdreac::FF_COUNTS) = puti(n),
    KDXR_RDREAC.i(rdreac::COMP_PHASE) = puti(nc);
    KDXR_RDREAC.i(rdreac::FF_CODES) = puti(1);
    for (int w : {1, 2}) KDXR_RDREAC.i(w) = putr(w == 1 ? n : nc * n);
    KDXR_RDREAC.i(rdreac::POWER_EXP) = putr(2 * nc), KDXR_RDREAC.i(rdreac::EXTENTS) = putr(1),
    KDXR_RDREAC.i(rdreac::STOICH) = putr(nc);
    UU_KDXC15.i(1) = puti(1, s.feed_stage), UU_KDXC15.i(2) = puti(1, s.feed_stage);
    UU_KDXC15.i(3) = putr(1, 0.0), UU_KDXC15.i(4) = putr(1), UU_KDXC15.i(8) = putr(nc);
    UU_KDXC15.i(5) = putr(1), UU_KDXC15.i(6) = putr(1), UU_KDXC15.i(7) = putr(nc);
    KDXR_RDWORK.i(rdwork::NOFEED) = puti(n, 1);  // every stage without feed terms but the feed stage
    wi(KDXR_RDWORK.i(rdwork::NOFEED))[s.feed_stage - 1] = 0;
    KDXR_RDWORK.i(rdwork::LFDSPL) = puti(1), KDXR_RDWORK.i(rdwork::RX_STATUS) = puti(n),
    KDXR_RDWORK.i(rdwork::PROD_STAGE) = puti(2), KDXR_RDWORK.i(rdwork::PROD_KIND) = puti(2);
    wi(KDXR_RDWORK.i(rdwork::PROD_STAGE))[0] = 1, wi(KDXR_RDWORK.i(rdwork::PROD_STAGE))[1] = n;
    for (int w : {rdwork::FTOT, rdwork::HFEED, rdwork::TREF, rdwork::WDEP, rdwork::E1, rdwork::RL, rdwork::FEED_H,
                  rdwork::FEED_P})
      KDXR_RDWORK.i(w) = putr(n);
    for (int w : {rdwork::FEED_COMP, rdwork::FEEDF, rdwork::ZFEED, rdwork::FCOMP}) KDXR_RDWORK.i(w) = putr(nc * n);
    KDXR_RDWORK.i(rdwork::FEED_FB) = putr(1, s.feed);
    KDXR_RDIBAS.i(5) = puti(n), KDXR_RDIBAS.i(6) = puti(n), KDXR_RDIBAS.i(7) = putr(n), KDXR_RDIBAS.i(8) = putr(n);
    // The run driver's side-draw and feed-stage lists.
    KDXR_RDWRK2.i(rdwrk2::VDRAW_FLAG) = puti(n), KDXR_RDWRK2.i(rdwrk2::LDRAW_FLAG) = puti(n),
    KDXR_RDWRK2.i(rdwrk2::U) = putr(n);
    KDXR_RDWRK2.i(rdwrk2::W) = putr(n), KDXR_RDWRK2.i(rdwrk2::SOLID_FLOWS) = putr(1);
  }

  void profiles() {
    const Real lr = s.rr * s.d;
    StraightStartSpec ss{n, nc, s.feed_stage, s.feed, s.d, s.rr, {}, {}};
    iotest::product_estimates(s, ss.xd, ss.xb);
    // K-values with the vapour fugacities at the liquid's composition, as the bubble point takes them.
    const auto st = straight_start(
        ss, [this](const std::vector<Real>& xl) { return bubble(xl); },
        [this](Real tk, const std::vector<Real>& xl) {
          std::vector<Real> lp(xl.size()), vp(xl.size()), k(xl.size());
          mix.lnphi(props::Phase::Liquid, tk, s.p, xl, lp);
          mix.lnphi(props::Phase::Vapour, tk, s.p, xl, vp);
          for (size_t i = 0; i < xl.size(); ++i) k[i] = std::exp(lp[i] - vp[i]);
          return k;
        });
    Real* tref = wr(KDXR_RDWORK.i(rdwork::TREF));
    for (Int j = 1; j <= n; ++j) {
      const size_t k = static_cast<size_t>(j - 1);
      t(j) = tref[j - 1] = st.t[k];
      p(j) = s.p;
      for (Int i = 1; i <= nc; ++i) {
        x(i, j) = st.x[k][static_cast<size_t>(i - 1)];
        y(i, j) = st.y[k][static_cast<size_t>(i - 1)];
      }
      l(j) = st.l[k];
      v(j) = st.v[k];
      rl(j) = 1.0;
      wr(KDXR_WUDL03.i(wudl03::PV))[j - 1] = 1.0;
    }
    rl(1) = 1.0 + s.d / lr;
    // The feed: a saturated liquid on the feed stage, its flow and enthalpy in the stage totals and
    // its components in the stage's feed row.
    hfeed_ = s.feed * h(props::Phase::Liquid, bubble(s.z), s.z);
    const Int fs = s.feed_stage;
    wr(KDXR_RDWORK.i(rdwork::FTOT))[fs - 1] = s.feed;
    wr(KDXR_RDWORK.i(rdwork::HFEED))[fs - 1] = hfeed_;
    for (Int i = 1; i <= nc; ++i) {
      wr(KDXR_RDWORK.i(rdwork::FEED_COMP))[i - 1] = s.feed * s.z[static_cast<size_t>(i - 1)];
      wr(UU_KDXC15.i(7))[i - 1] = wr(UU_KDXC15.i(8))[i - 1] = s.z[static_cast<size_t>(i - 1)];
      wr(KDXR_RDWORK.i(rdwork::FCOMP))[i - 1] = s.feed * s.z[static_cast<size_t>(i - 1)];
    }
    wr(UU_KDXC15.i(5))[0] = wr(UU_KDXC15.i(6))[0] = hfeed_ / s.feed;
    KDXR_KDXRC5.r(kdxrc5::HTOT) = hfeed_;
  }

  // The Newton system's vectors sized for any column of these counts, the sparse solver's area
  // and the free spaces last.
  void newton_space() {
    const Int items = n + 6;
    const Int nv = items * (6 * nc + 16) + 32, nz = 4 * items * (2 * nc + 6) * (2 * nc + 6) + nv;
    for (int w : {1, 2, 3, 4, 6, 14}) KDXR_RDWRKE.i(w) = putr(nv);
    for (int w : {5, 7}) KDXR_RDWRKE.i(w) = putr(8 * nv);
    for (int w : {12, 13}) KDXR_RDWRKE.i(w) = puti(nv);
    KDXR_RDWRKE.i(11) = putr(nz);
    for (int w : {9, 10}) KDXR_RDWRKE.i(w) = puti(nz);
    KDXR_RDWRK2.i(rdwrk2::X_SAVED) = putr(nv);
    const Int len = 4 * nz + 4 * nv + 1024;
    KDXR_RDREA3.i(3) = len;
    KDXR_RDWORK.i(rdwork::SOLVER_WORK) = putr(len);
    UU_KDXRC1.i(uurc1::ISCRATCH) = puti(8 * items * (nc + 2) + 4096);
    UU_KDXRC1.i(uurc1::SCRATCH) = next_;
    EXPECT_LT(next_ + 32 * items * (nc + 2) + 16384, room_);
  }
};

}  // namespace kdx::test
