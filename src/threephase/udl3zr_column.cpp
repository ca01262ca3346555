// The three-phase Newton driver's calls into the column: each gathers the arrays its routine
// needs from the work records and input vectors at the moment of the call (the records place
// them; the driver holds no copy) and leaves the results where the records locate them.
// Status: UU_KDXRC1 word 7 as the routines behind the calls set it; a call whose arrays the
// records do not place ends with the not-built status and names them.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/du/column.h"
#include "engine/du/du.h"
#include "engine/du/records.h"
#include "engine/numerics/numerics.h"
#include "engine/props/ppmon.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "core/format.h"
#include "src/designspec/designspec.h"
#include "src/setup/setup.h"
#include "src/setup/vary_services.h"
#include "src/shared/block_status.h"
#include "src/shared/column_state.h"
#include "src/shared/vectors.h"
#include "src/shared/acid_gas_rating.h"
#include "src/insideout/outerloop.h"
#include "src/insideout/simple.h"
#include "src/insideout/thermosyphon.h"
#include "src/newton2p/newton2p.h"
#include "src/newton3p/layout.h"
#include "src/newton3p/models.h"
#include "src/newton3p/newton3p.h"
#include "src/newton3p/phase.h"
#include "src/results/rd3sum.h"
#include "src/newton3p/rows.h"
#include "src/newton3p/values.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/stage_streams.h"
#include "src/threephase/feed_totals.h"
#include "src/shared/store.h"
#include "src/sizing/sizing.h"
#include "src/threephase/cmbsys.h"
#include "src/threephase/ebsys.h"
#include "src/threephase/threephase.h"
#include "src/threephase/udl3zr.h"
#include "core/intv_words.h"

namespace kdx::udl3zr {
namespace {

Int& status() { return UU_KDXRC1.i(uurc1::STATUS); }
bool failed() { return status() != 0; }
bool bit(const Word& w) { return (w.i & 1) != 0; }

Int* iwork() { return reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1)); }
Real* rwork() { return reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1)); }
RVec rw(Int off, Int n) { return off >= 1 && n > 0 ? RVec(rwork() + off - 1, n) : RVec(); }
IVec iw(Int off, Int n) { return off >= 1 && n > 0 ? IVec(iwork() + off - 1, n) : IVec(); }
RMat rwm(Int off, Int rows, Int cols) {
  return off >= 1 && rows > 0 && cols > 0 ? RMat(rwork() + off - 1, rows, cols) : RMat();
}

// Scratch the column's calls own: results the records give no place to, and working vectors.
struct Scratch {
  std::vector<Real> U, S;                          // vapour entering each item (efficiency form)
  std::vector<Real> p1f, p2f, plf, pvf;            // product flows of the energy-balance sub-solve
  std::vector<Real> f1s, f2s, fvs;                 // the fractions as the final pass saves them
  std::vector<Real> sdrlt, dsdlt, sdrv, dsdv;      // side-draw ratios: none kept on this path
  std::vector<Real> hs, fsol, csol, xlast;         // salts without an enthalpy; last unit's liquid
  static RVec view(std::vector<Real>& v, Int n, Real fill = 0.0) {
    v.assign(size_t(std::max<Int>(n, 0)), fill);
    return n > 0 ? RVec(v.data(), n) : RVec();
  }
};

// Whether a liquid z lies at or past its dew point at T and P: the liquid a vapour of that
// composition condenses to first has sum z / K below one there. The K values are taken at that
// liquid, started from x and refined twice (a liquid model moves them with it).
bool past_dew_point(const Int* idx, const Int* opt, Real T, Real P, const std::vector<Real>& z, std::vector<Real> x) {
  const Int nc = Int(z.size());
  Real sx = 0.0;
  for (Real v : x) sx += v;
  if (!(sx > 0.0)) x = z;
  std::vector<Real> k(z.size()), dk(z.size());
  Int code = 1, st = 0;
  Real sum = 0.0;
  DMS_PPENT();
  for (int pass = 0; pass < 3 && st == 0; ++pass) {
    PPMON_KVL(&T, &P, x.data(), z.data(), &nc, idx, opt, &UU_KDXRC1.i(uurc1::PLEVEL), &code, k.data(), dk.data(),
              &st);
    sum = 0.0;
    for (size_t i = 0; i < z.size(); ++i) {
      if (!(k[i] > 0.0)) {
        DMS_PPEXT();
        return false;
      }
      sum += z[i] / k[i];
    }
    if (!(sum > 0.0) || !std::isfinite(sum)) break;
    for (size_t i = 0; i < z.size(); ++i) x[i] = z[i] / k[i] / sum;
  }
  DMS_PPEXT();
  return st == 0 && std::isfinite(sum) && sum < 1.0;
}

// The column as the records locate it at the moment of a call.
struct Column {
  rd3::Shape sh;
  rd3::Lists ls;
  rd3::State st;
  Column(Int* iv, Real* rv)
      : sh(rd3::Shape::read()), ls(rd3::gather(sh, iv, rv)), st(rd3::locate(sh, ls, iv, rv)), intv(iv), realv(rv) {}
  Int* intv;
  Real* realv;
  IVec in(int w, Int n) const { return KDXR_RDINDX.i(w) >= 1 && n > 0 ? IVec(intv + KDXR_RDINDX.i(w) - 1, n) : IVec(); }
  RVec rin(int w, Int n) const {
    return KDXR_RDINDX.i(w) >= 1 && n > 0 ? RVec(realv + KDXR_RDINDX.i(w) - 1, n) : RVec();
  }
  // The state the sub-solves read and write is laid out for every item.
  bool laid() const {
    const Int n = sh.nitem, nc = sh.nc;
    if (n < 1 || nc < 1) return false;
    for (const IVec* v : {&ls.l1, &ls.l2, &ls.v, &ls.dp1, &ls.dp2, &ls.dpv, &ls.ip1, &ls.ip2, &ls.ipv})
      if (v->size() < n) return false;
    for (const RVec* v : {&st.T, &st.L, &st.V, &st.L1, &st.L2, &st.Q, &st.sh1, &st.sh2})
      if (v->size() < n) return false;
    for (const RMat* m : {&st.x1, &st.x2, &st.y, &st.xt, &st.l1, &st.l2, &st.v, &st.lt})
      if (m->cols() < n || m->rows() < nc) return false;
    return true;
  }
};

// Whether item j's two liquids both carry flow while either holds an ion.
bool ions_in_two_liquids(const Column& c, Int j, Int qoff, Real floor) {
  if (!on(c.ls.l1(j)) || !on(c.ls.l2(j)) || !(c.st.L1(j) > 0.0) || !(c.st.L2(j) > 0.0)) return false;
  return ions_beyond_trace(c.sh.nc, c.st.th.idx, c.st.x1, c.st.x2, j, qoff, floor);
}

std::vector<Int> ionic_split_stages(const Column& c, Int nstg) {
  std::vector<Int> out;
  const Int qoff = DMS_IPOFF1.i(14);
  if (qoff <= 0 || !c.laid() || c.st.th.idx.size() < c.sh.nc) return out;
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  for (Int j = 1; j <= std::min(nstg, c.sh.nitem); ++j)
    if (ions_in_two_liquids(c, j, qoff, floor)) out.push_back(j);
  return out;
}

// The fraction of item j's liquid k that its draw list returns into the column (entries whose
// destination is an item); negative when a fraction is not given.
Real returned_share(const Column& c, Int j, int k) {
  const IVec &dp = k == 1 ? c.ls.dp1 : c.ls.dp2, &dd = k == 1 ? c.ls.dd1 : c.ls.dd2;
  const RVec& df = k == 1 ? c.ls.df1 : c.ls.df2;
  if (dp.size() < j + 1) return -1.0;
  Real r = 0.0;
  for (Int g = dp(j); g < dp(j + 1); ++g) {
    if (g < 1 || g > dd.size() || g > df.size() || !(df(g) < c.ls.rmiss)) return -1.0;
    if (dd(g) >= 1) r += df(g);
  }
  return r;
}

// The decanters holding one liquid under both names, by their stages (decanter d draws from the
// d-th stage without the no-decanter flag), with the fraction of that liquid each returns.
std::vector<std::pair<Int, Real>> lone_liquid_decanters(const Column& c, Int nstg) {
  std::vector<std::pair<Int, Real>> out;
  const Int nc = c.sh.nc;
  const IVec keys = iw(KDXR_WUDL03.i(71), nc);
  if (!c.laid() || keys.size() < nc) return out;
  const auto has_decanter = [&](Int s) { return s <= c.ls.nodec.size() && !on(c.ls.nodec(s)); };
  for (Int d = 1, s = 0; d <= c.sh.ndec && nstg + d <= c.sh.nitem; ++d) {
    for (++s; s <= nstg && !has_decanter(s); ++s) {
    }
    const Int j = nstg + d;
    const Real r1 = returned_share(c, j, 1), r2 = returned_share(c, j, 2);
    if (s > nstg || r1 < 0.0 || r2 < 0.0) continue;
    const Real l1 = on(c.ls.l1(j)) ? c.st.L1(j) : 0.0, l2 = on(c.ls.l2(j)) ? c.st.L2(j) : 0.0;
    const int phase = misnamed_lone_liquid(nc, keys, &c.st.x1(1, j), &c.st.x2(1, j), l1, l2, r1, r2);
    if (phase != 0) out.emplace_back(s, phase == 1 ? r1 : r2);
  }
  return out;
}

// A column that decants its condensate (a decanter on stage 1) and holds an entrainer: 1 when it
// varies nothing (its entrainer makeup a feed of the rate given), 2 when it has manipulated
// variables; 0 for any other column.
int entrainer_decanter(const Column& c) {
  const Int nd = c.intv[intv::DEC_COUNT - 1], at = c.intv[intv::DEC_STAGES - 1];
  if (!dms::given_position(nd) || at < 1 || c.st.th.idx.size() < c.sh.nc) return 0;
  bool top = false;
  for (Int d = 1; d <= nd && !top; ++d) top = c.intv[at + d - 2] == 1;
  if (!top || entrainer_component(c.sh.nc, c.st.th.idx.data()) == 0) return 0;
  return KDXR_KDXC32.i(kdxc32::NVARY) > 0 ? 2 : 1;
}

// The decanters (items after the stages) whose two liquids hold ions, by their stages (the INTV
// list at word 50).
std::vector<Int> ionic_split_decanters(const Column& c, Int nstg) {
  std::vector<Int> out;
  const Int qoff = DMS_IPOFF1.i(14), at = c.intv[intv::DEC_STAGES - 1];
  if (qoff <= 0 || !c.laid() || c.st.th.idx.size() < c.sh.nc || at < 1) return out;
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  for (Int d = 1; d <= c.sh.ndec && nstg + d <= c.sh.nitem; ++d)
    if (ions_in_two_liquids(c, nstg + d, qoff, floor)) out.push_back(c.intv[at + d - 2]);
  return out;
}

}  // namespace

void column_eb3slv(Int* intv, Real* realv, bool keep) {
  Scratch sc;
  Column c(intv, realv);
  const Int n = c.sh.nitem;
  EbSystem s;
  const RVec h1 = rw(KDXR_RDWORK.i(rdwork::HL1), n), h2 = rw(KDXR_RDWORK.i(rdwork::HL2), n),
             hv = rw(KDXR_RDWORK.i(rdwork::HV), n);
  const RVec feed = rw(KDXR_RDWORK.i(rdwork::FTOT), n), hfeed = rw(KDXR_RDWORK.i(rdwork::HFEED), n);
  if (!c.laid() || h1.size() == 0 || h2.size() == 0 || hv.size() == 0 || feed.size() == 0 || hfeed.size() == 0 ||
      c.ls.dc.size() < n) {
    status() = not_built("EB3SLV", "ENERGY-BALANCE START WITHOUT THE COLUMN'S ENTHALPIES AND LISTS");
    return;
  }
  const rd3::Lists& ls = c.ls;
  rd3::State& st = c.st;
  s.ip1 = ls.ip1, s.is1 = ls.is1, s.ie1 = ls.ie1, s.ip2 = ls.ip2, s.is2 = ls.is2, s.ie2 = ls.ie2;
  s.ipv = ls.ipv, s.isv = ls.isv, s.iev = ls.iev;
  s.dp1 = ls.dp1, s.dd1 = ls.dd1, s.fr1 = st.f1, s.g1 = ls.df1;
  s.dp2 = ls.dp2, s.dd2 = ls.dd2, s.fr2 = st.f2, s.g2 = ls.df2;
  s.dpv = ls.dpv, s.ddv = ls.ddv, s.frv = st.fv, s.gv = ls.dfv;
  s.T = st.T, s.x1 = st.x1, s.x2 = st.x2, s.xt = st.xt, s.y = st.y;
  s.l1 = st.l1, s.l2 = st.l2, s.lt = st.lt, s.v = st.v;
  s.L1 = st.L1, s.L2 = st.L2, s.L = st.L, s.V = st.V;
  // The liquid-liquid row holds the liquid-1 share the liquid is packed by.
  s.f1 = st.sh1, s.f2 = st.sh2, s.beta = st.sh1;
  s.h1 = h1, s.h2 = h2, s.hv = hv, s.feed = feed, s.hfeed = hfeed, s.q = st.Q;
  s.pl1 = ls.l1, s.pl2 = ls.l2, s.pv = ls.v, s.ebf = ls.dc;
  s.c1 = ls.c1, s.c2 = ls.c2, s.cl = ls.ct, s.cv = ls.cv;
  s.b1 = st.b1, s.b2 = st.b2, s.bl = st.bp, s.bv = st.bv;
  s.p1 = st.sd1, s.p2 = st.sd2, s.pl = st.sdl, s.pvv = st.sdv;
  s.p1f = Scratch::view(sc.p1f, n), s.p2f = Scratch::view(sc.p2f, n);
  s.plf = Scratch::view(sc.plf, n), s.pvf = Scratch::view(sc.pvf, n);
  const Int npa = c.sh.npa;
  s.pakind = ls.pakind, s.paact = c.in(41, npa);
  if (npa > 0 && c.sh.npawords > 0 && ls.parec.size() >= npa * c.sh.npawords)
    s.patab = IMat(ls.parec.data(), c.sh.npawords, npa);
  if (npa > 0 && c.sh.npareal > 0 && st.pareal.size() >= npa * c.sh.npareal)
    s.pareal = RMat(st.pareal.data(), c.sh.npareal, npa);
  // Coolants are numbered by their code on the stage.
  const IVec cool = iw(KDXR_RDCOOL.i(1), c.sh.nstg);
  Int ncool = 0;
  for (Int j = 1; j <= cool.size(); ++j) ncool = std::max(ncool, std::abs(cool(j)));
  if (ncool > 0) {
    s.cool = cool;
    s.ctin = c.rin(23, ncool), s.cua = c.rin(25, ncool), s.ccp = c.rin(26, ncool), s.cflow = rw(KDXR_RDCOOL.i(3), ncool);
  }
  s.comps = st.th.idx;
  // A start that stops short is reported by the sub-solve and is no failure of the call: the
  // Newton solve that follows decides.
  if (keep) s.ll = iw(KDXR_RDWORK.i(rdwork::LLTEST), n), s.key2 = iw(KDXR_WUDL03.i(71), c.sh.nc);
  EB3SLV(s, keep);
}

namespace {

// The pumparound items' temperatures and drawn compositions in the outside loop, beside the
// stages' vector. Their local models are refitted wherever the last solve left them; measured on
// the stages alone, a two-liquid return swinging between two temperatures from one outside
// iteration to the next (stages settled) ended the loop with the return's models fitted at the
// wrong state. They are stepped by Wegstein's rule with the oscillating slopes kept: an
// alternating entry has a negative slope, which the bounded step of the stages treats as plain
// substitution, and so it never leaves its cycle.
class PumparoundItems {
 public:
  // mode 0 packs x, 1 measures d = value - x and folds it into the outside error (the measure of
  // `counted` entries before it), 2 unpacks x into the items.
  void walk(int mode, RVec T, RMat xt, Int m, Int npa, Int counted) {
    const Int nc = xt.rows(), len = npa * (nc + 1);
    if (mode == 0) x_.assign(size_t(len), 0.0), d_.assign(size_t(len), 0.0), old_x_ = x_, old_d_ = d_;
    if (Int(x_.size()) != len) return;
    size_t pos = 0;
    Real sum = 0.0;
    for (Int k = m + 1; k <= m + npa; ++k) {
      if (mode == 2) {
        const Real t = x_[pos++] / kTempScale;
        T(k) = std::max(std::min({t, T(k) + kMaxRise, DMS_RGLOB.r(dmsw::TUPPER)}), DMS_RGLOB.r(dmsw::TLOWER));
        for (Int i = 1; i <= nc; ++i) xt(i, k) = std::max(x_[pos++], 0.0);
        Int n = nc;
        ZMTH_NORM1(&n, &xt(1, k));
        continue;
      }
      const auto read = [&](Real v) {
        if (mode == 0) x_[pos] = v;
        d_[pos] = v - x_[pos];
        sum += d_[pos] * d_[pos];
        ++pos;
      };
      read(T(k) * kTempScale);
      for (Int i = 1; i <= nc; ++i) read(xt(i, k));
    }
    if (mode != 1) return;
    const Real e = KDXR_RDREA7.r(1);
    KDXR_RDREA7.r(1) = std::sqrt((e * e * Real(counted) + sum) / Real(counted + len));
  }

  // x moves by factor (1 - q) d, q = s / (s - 1) from the slope s of the last two reliable points:
  // at most qbound of acceleration (as the stages' step), and for an alternating entry (s < 0) the
  // damping that lands a linear cycle on its fixed point, held below kMaxDamp.
  void step(bool start, bool reliable, Real factor, Real qbound) {
    const Real phi = factor > 0.0 && factor <= 1.0 ? factor : 1.0, qmin = qbound > 0.0 ? -qbound : -5.0;
    for (size_t i = 0; i < x_.size(); ++i) {
      if (!std::isfinite(d_[i])) continue;
      Real q = 0.0;
      const Real dx = x_[i] - old_x_[i], dd = d_[i] - old_d_[i];
      if (!start && reliable && dx != 0.0 && dd != 0.0) {
        q = 1.0 + dx / dd;
        q = std::isfinite(q) ? std::min(kMaxDamp, std::max(qmin, q)) : 0.0;
      }
      if (reliable) old_x_[i] = x_[i], old_d_[i] = d_[i];
      x_[i] += phi * (1.0 - q) * d_[i];
    }
  }

 private:
  static constexpr Real kTempScale = 0.01, kMaxRise = 250.0, kMaxDamp = 0.9;
  std::vector<Real> x_, d_, old_x_, old_d_;
};

class ColumnCalls : public Calls {
 public:
  ColumnCalls(Int* iv, Real* rv, Int lr, Real* tt, Real* ll, Real* vv, Int li, Word* ip, Word* rp, const Int* bc,
              Int nf, const Word* id)
      : intv_(iv),
        realv_(rv),
        lrealv_(lr),
        t_(tt),
        l_(ll),
        v_(vv),
        lintv_(li),
        iplex_(ip),
        rplex_(rp),
        blkctl_(bc),
        nfeed_(nf),
        blockid_(id) {}

  // The simple models of the stages as the two-phase outside-loop vector lays them out (volatilities,
  // enthalpy and base K-value intercepts, with the reaction, vapour-efficiency and coolant
  // parameters the column has).
  bool outer(int mode) override {
    if (PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)) return outer_profiles(mode);
    veclen_ = UU_KDXRC1.i(uurc1::VECLEN);
    return effapl_stored(TPSR_RD3X1.i(rd3x1::NSTG), TPSR_RD3X1.i(rd3x1::NC), rwork(), iwork(), mode == 2, mode == 1);
  }

  Int outer_step(Int first, Int accept, Real control1, Real control2) override {
    Int n = veclen_;
    Real work = 0.0, *r = rwork();
    const auto at = [&](int w) { return r + (KDXR_WUDL03.i(w) - 1); };
    const Int reliable = accept;
    ZMTH_BNDWG1(&UU_KDXRC1.i(uurc1::OUTER), &first, &n, at(wudl03::XO), at(wudl03::XOOLD), at(wudl03::DO),
                at(wudl03::DOOLD), &work, &accept, &control1, &control2);
    pa_.step(on(first) || first < 0, reliable > 0, control1, control2);
    return accept;
  }

  Int outer_mark(Real e) override {
    const Int n = veclen_;
    flags_.assign(size_t(std::max<Int>(n, 0)), 0);
    const RVec d = rw(KDXR_WUDL03.i(wudl03::DO), n), a = rw(KDXR_WUDL03.i(wudl03::DOOLD), n);
    if (n < 1 || d.size() < n || a.size() < n || KDXR_WUDL03.i(wudl03::OBROY) < 1) return 0;
    const IVec f(flags_.data(), n);
    Int marked = 0;
    if (PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)) {
      ACOPY3(marked, n, e, d, a, f);
    } else {
      const Int ns = TPSR_RD3X1.i(rd3x1::NSTG), exclude = -1;
      ABSERR(ns, ns * TPSR_RD3X1.i(rd3x1::NC), marked, n, e, d, a, f, exclude, UU_KDXC17.i(kdxc17::THERMO));
    }
    // The marking leaves 0 on the entries the Broyden update carries; the step routines take
    // them as the flagged (non-zero) ones.
    for (Int& v : flags_) v = v == 0 ? -1 : 0;
    return marked;
  }

  void outer_bounded(Int k, Real factor, Real limit) override {
    Int n = veclen_;
    if (n < 1 || KDXR_WUDL03.i(wudl03::XO) < 1) return;
    if (Int(flags_.size()) != n) flags_.assign(size_t(n), 0);
    const auto at = [](int w) { return rwork() + (KDXR_WUDL03.i(w) - 1); };
    DU_BWOL(&k, &n, at(wudl03::XOOLD), at(wudl03::XO), at(wudl03::DOOLD), at(wudl03::DO), flags_.data(), &factor,
            &limit);
    pa_.step(k <= 1, true, factor, limit);
  }

  // The update's two work vectors lie in the history area (the scratch region at UU_KDXRC1 word
  // 8), taken and given back around the call.
  void outer_broyden(Int k, Int near, Int marked) override {
    Int n = veclen_;
    if (n < 1 || marked < 1 || Int(flags_.size()) != n || KDXR_WUDL03.i(wudl03::OBROY) < 1) return;
    const auto at = [](int w) { return rwork() + (KDXR_WUDL03.i(w) - 1); };
    insideout::Scratch area(DMS_PLEX);
    std::vector<Real> own;
    Real* work = nullptr;
    if (area.fits(2 * marked)) {
      work = area.take(2 * marked).data();
    } else {
      own.assign(size_t(2 * marked), 0.0);
      work = own.data();
    }
    DU_BROYOL(&k, &near, &marked, &n, at(wudl03::XO), at(wudl03::XOOLD), at(wudl03::DO), at(wudl03::DOOLD),
              at(wudl03::OBROY), flags_.data(), work);
  }

  void outer_trace(bool with_difference) override {
    Int n = veclen_;
    if (n < 1 || KDXR_WUDL03.i(wudl03::XO) < 1 || KDXR_WUDL03.i(wudl03::DO) < 1) return;
    const Name8 nm = name8("UDL3ZR");
    const Int xcode = 25, dcode = 27;
    DU_VPRINT(&nm.w[0], rwork() + (KDXR_WUDL03.i(wudl03::XO) - 1), &n, &xcode);
    if (with_difference) DU_VPRINT(&nm.w[0], rwork() + (KDXR_WUDL03.i(wudl03::DO) - 1), &n, &dcode);
  }

  void hold_direct() override {
    const RVec x = rw(KDXR_WUDL03.i(wudl03::XO), veclen_), d = rw(KDXR_WUDL03.i(wudl03::DO), veclen_);
    held_.assign(size_t(x.size()), 0.0);
    for (Int k = 1; k <= x.size() && k <= d.size(); ++k) held_[size_t(k - 1)] = x(k) + d(k);
  }

  Real direct_gap() override {
    const RVec x = rw(KDXR_WUDL03.i(wudl03::XO), veclen_);
    if (x.size() == 0 || Int(held_.size()) != x.size()) return 0.0;
    Real sum = 0.0;
    for (Int k = 1; k <= x.size(); ++k) sum += (held_[size_t(k - 1)] - x(k)) * (held_[size_t(k - 1)] - x(k));
    return std::sqrt(sum / Real(x.size()));
  }

  void rd3var(bool first) override {
    rd3::Var a = rd3::var_args(intv_, realv_);
    rd3::RD3VAR(a, first);
    if (a.status == 0 || failed()) return;
    // Models fitted on a failed property call are no start for a solve; a phase the property
    // system refused is named, with the solve's failure status (no flow of the column failed).
    if (a.fault.status < 0) {
      colstate::property_failure("RD3VAR", a.fault_item, a.fault.liquid, a.fault.t, a.fault.p, a.fault.status, kCmbalFailed);
      return;
    }
    if (a.status != kNotBuilt)
      message(name8("RD3VAR"), 1, 1, block_level(),
              {"      THE LOCAL MODELS COULD NOT BE FITTED: PROPERTY STATUS" + fmt::I(a.status, 6)});
    status() = a.status == kNotBuilt ? a.status : kColumnDriesUp;
  }

  ClassCounts classify() override {
    const Int nc = TPSR_RD3X1.i(rd3x1::NC), ns = TPSR_RD3X1.i(rd3x1::NSTG), nsol = KDXR_RDNSLD.i(words::NSOLID);
    const Int nrx = UU_RDREA2.i(8);
    const RVec k1 = rw(KDXR_RDWORK.i(rdwork::K1), nc * ns), k2 = rw(KDXR_RDWORK.i(rdwork::K2), nc * ns);
    const IVec pl1 = in(79, ns), pl2 = in(80, ns), pv = in(81, ns), eq2 = iw(KDXR_RDWRK2.i(rdwrk2::EQ2), ns);
    const IVec cls = iw(KDXR_RDREAC.i(rdreac::COMP_PHASE), nc + nsol), liq = iw(KDXR_RDWORK.i(rdwork::LIQ_NUM), nc),
               vap = iw(KDXR_RDWORK.i(rdwork::VAP_NUM), nc);
    if (k1.size() == 0 || pl1.size() == 0 || cls.size() == 0 || liq.size() == 0 || vap.size() == 0) {
      if (!failed()) status() = not_built("UDL3ZR", "COMPONENT CLASSES WITHOUT THE LOCAL K-VALUES");
      return {};
    }
    const RVec coef = rw(KDXR_RDREAC.i(rdreac::STOICH), nc * nrx);
    const Classes c =
        udl3zr::classify(nc, ns, nsol, RMat(k1.data(), nc, ns), k2.size() ? RMat(k2.data(), nc, ns) : RMat(), pl1, pl2,
                         pv, iw(KDXR_RDREAC.i(rdreac::RX_TYPE), nrx), coef.size() ? RMat(coef.data(), nc, nrx) : RMat(),
                         DMS_RGLOB.r(dmsw::FLOOR), cls, liq, vap);
    ClassCounts out{c.nl, c.nv, false};
    for (Int j = 1; j <= ns; ++j)
      out.two_liquids = out.two_liquids || ((pl1(j) & 1) != 0 && j <= pl2.size() && (pl2(j) & 1) != 0 &&
                                            j <= eq2.size() && (eq2(j) & 1) != 0);
    return out;
  }

  void scales() override {
    const Int ns = TPSR_RD3X1.i(rd3x1::NSTG);
    const Scales s = udl3zr::scales(ns, rw(KDXR_RDWORK.i(rdwork::HL1), ns), rw(KDXR_RDWORK.i(rdwork::HL2), ns),
                                    rw(KDXR_RDWORK.i(rdwork::HV), ns), in(79, ns), in(80, ns), in(81, ns),
                                    iw(KDXR_RDCOOL.i(1), ns), RVec(realv_, lrealv_), KDXR_RDINDX.i(rdindx::UTIL_CP));
    DU_RDREA4.r(4) = s.h;
    DU_RDREA4.r(9) = s.q;
  }

  void chemistry() override {
    if (const Int st = rd3::chemistry_scale(intv_, realv_); st != 0) status() = st;
  }

  void eb3slv() override {
    if (!failed()) column_eb3slv(intv_, realv_, false);
  }

  void cb3slv() override {
    if (failed()) return;
    Column c(intv_, realv_);
    const Int n = c.sh.nitem, nc = c.sh.nc;
    const RMat feed = rwm(KDXR_RDREAC.i(rdreac::COMP_IN), nc, n);
    const RMat K1 = rwm(KDXR_RDWORK.i(rdwork::K1), nc, n), K2 = rwm(KDXR_RDWORK.i(rdwork::K2), nc, n);
    if (!c.laid() || feed.rows() == 0 || K1.rows() == 0 || K2.rows() == 0 || c.ls.cls.size() < nc) {
      status() = not_built("CB3SLV", "COMPONENT-BALANCE START WITHOUT THE COLUMN'S K-VALUES");
      return;
    }
    const rd3::Lists& ls = c.ls;
    rd3::State& st = c.st;
    CmbSystem s;
    s.nc = nc, s.nit = n, s.nstg = c.sh.nstg;
    s.pl1 = ls.l1, s.pl2 = ls.l2, s.pv = ls.v;
    s.L1 = st.L1, s.L2 = st.L2, s.L = st.L, s.V = st.V;
    s.l1 = st.l1, s.l2 = st.l2, s.v = st.v;
    s.feed = feed, s.K1 = K1, s.K2 = K2, s.KLL = rwm(KDXR_RDWORK.i(rdwork::KLL), nc, n);
    s.E1 = st.e1, s.E2 = st.e2;
    s.f1 = ls.eq1, s.f2 = ls.eq2, s.fll = ls.eqll, s.eff = ls.efs;
    s.ip1 = ls.ip1, s.is1 = ls.is1, s.ie1 = ls.ie1, s.ip2 = ls.ip2, s.is2 = ls.is2, s.ie2 = ls.ie2;
    s.ipv = ls.ipv, s.isv = ls.isv, s.iev = ls.iev;
    s.fr1 = st.f1, s.fr2 = st.f2, s.frv = st.fv;
    s.cls = ls.cls;
    s.nfeed = TPSR_RDR3X1.i(rdr3x1::NFEED);
    s.fitem = iw(UU_KDXC15.i(2), s.nfeed), s.fflow = rw(UU_KDXC15.i(3), s.nfeed);
    s.fvf = rw(KDXR_RDWORK.i(rdwork::FEEDF), s.nfeed), s.fy = rwm(UU_KDXC15.i(8), c.sh.nctot, s.nfeed);
    if (s.fitem.size() == 0 || s.fflow.size() == 0 || s.fvf.size() == 0 || s.fy.rows() == 0) s.nfeed = 0;
    s.fw = c.sh.fw, s.kw = c.sh.kw, s.s1v = KDXR_RDREA6.i(rdrea6::KTOP);
    s.effon = UU_KDXEFF.on(2);
    s.U = Scratch::view(sc_.U, n), s.S = Scratch::view(sc_.S, n);
    s.rmiss = DMS_RGLOB.r(dmsw::RMISS);
    CB3SLV(s, st.lt, st.x1, st.x2, st.xt, st.y, st.sh1, st.sh2, ls.noin);
  }

  void rd3slv() override {
    const rd3::Shape sh = rd3::Shape::read();
    const rd3::Lists ls = gather(sh, intv_, realv_);
    const rd3::Layout lay(sh, ls);
    // The solve leaves its exit state, failure flag, iterations, error and any structural
    // failure in the records.
    last_iterations_ = rd3::RD3SLV(lay, KDXR_RDREA7.r(3), intv_, lintv_, realv_).iterations;
  }

  Int solve_iterations() const override { return last_iterations_; }

  void rd3mbt(Int mode) override {
    Column c(intv_, realv_);
    const Int n = c.sh.nitem, nc = c.sh.nc;
    const RVec h1 = rw(KDXR_RDWORK.i(rdwork::HL1), n), h2 = rw(KDXR_RDWORK.i(rdwork::HL2), n),
               hv = rw(KDXR_RDWORK.i(rdwork::HV), n);
    const RVec hfeed = rw(KDXR_RDWORK.i(rdwork::HFEED), n);
    const rd3::Lists& ls = c.ls;
    rd3::State& st = c.st;
    if (!c.laid() || h1.size() == 0 || h2.size() == 0 || hv.size() == 0 || hfeed.size() == 0 || ls.dc.size() < n ||
        st.b1.size() < n || st.b2.size() < n || st.bp.size() < n || st.bv.size() < n || st.sd1.size() < n ||
        st.sd2.size() < n || st.sdl.size() < n || st.sdv.size() < n || ls.s.size() < n || ls.sl1.size() < n ||
        ls.sd.size() < n || ls.c1.size() < n || ls.c2.size() < n || ls.ct.size() < n || ls.cv.size() < n ||
        st.th.idx.size() < c.sh.nctot) {
      if (!failed()) status() = not_built("RD3MBT", "UNIT DUTIES WITHOUT THE COLUMN'S ENTHALPIES AND LISTS");
      return;
    }
    Rd3mbtArgs a;
    a.pass = mode;
    a.idxcmp = st.th.idx;
    a.kpl1 = ls.ip1, a.ksl1 = ls.is1, a.kfl1 = ls.ie1, a.kpl2 = ls.ip2, a.ksl2 = ls.is2, a.kfl2 = ls.ie2;
    a.kpv = ls.ipv, a.ksv = ls.isv, a.kfv = ls.iev;
    a.ibsl1 = st.b1, a.wsdl1 = st.sd1, a.ibsl2 = st.b2, a.wsdl2 = st.sd2;
    a.ibslt = st.bp, a.wsdlt = st.sdl, a.ibsv = st.bv, a.wsdv = st.sdv;
    const Real miss = DMS_RGLOB.r(dmsw::RMISS);
    a.sdrlt = Scratch::view(sc_.sdrlt, n, miss), a.dsdlt = Scratch::view(sc_.dsdlt, n);
    a.sdrv = Scratch::view(sc_.sdrv, n, miss), a.dsdv = Scratch::view(sc_.dsdv, n);
    a.kxl1 = ls.dp1, a.kdl1 = ls.dd1, a.fsl1 = st.f1, a.fsl1s = Scratch::view(sc_.f1s, st.f1.size());
    a.kxl2 = ls.dp2, a.kdl2 = ls.dd2, a.fsl2 = st.f2, a.fsl2s = Scratch::view(sc_.f2s, st.f2.size());
    a.kxv = ls.dpv, a.fsv = st.fv, a.fsvs = Scratch::view(sc_.fvs, st.fv.size());
    a.hfunit = hfeed, a.qunit = st.Q, a.hl1 = h1, a.hl2 = h2, a.hv = hv, a.hs = Scratch::view(sc_.hs, n);
    a.fl1 = st.L1, a.fl2 = st.L2, a.flq = st.L, a.fv = st.V;
    const Int srows = std::max<Int>(KDXR_RDNSLD.i(words::NGROUPD), 1), nsol = std::max<Int>(c.sh.nsolid, 1);
    Scratch::view(sc_.fsol, srows * n);
    a.fsol = RMat(sc_.fsol.data(), srows, n);
    a.cl1 = st.l1, a.cl2 = st.l2, a.cv = st.v;
    if (st.s.rows() > 0) {
      a.csol = st.s;
      // The solids of each unit that holds them, with their mean molar enthalpy: the duties
      // balance them as the rows did.
      std::vector<Real> h, dh;
      for (Int u = 1; u <= n && u <= st.s.cols(); ++u) {
        if ((ls.s(u) & 1) == 0) continue;
        Real total = 0.0, flow = 0.0;
        if (rd3::solid_enthalpies(st, nc, c.sh.nsolid, u, h, dh) != 0) {
          if (!failed()) status() = kCmbalFailed;
          message(name8("RD3MBT"), 1, 1, block_level(), {"      THE SOLIDS' ENTHALPIES OF THE UNITS COULD NOT BE EVALUATED."});
          return;
        }
        for (Int k = 1; k <= c.sh.nsolid; ++k) total += st.s(k, u), flow += st.s(k, u) * h[size_t(k - 1)];
        a.fsol(srows, u) = total;
        a.hs(u) = total != 0.0 ? flow / total : 0.0;
      }
    } else {
      Scratch::view(sc_.csol, nsol * n);
      a.csol = RMat(sc_.csol.data(), nsol, n);
    }
    a.xl1u = st.x1, a.xlu = st.xt;
    a.tunit = st.T, a.xlast = Scratch::view(sc_.xlast, nc);
    a.kqspec = ls.dc, a.ksdl1 = ls.c1, a.ksdl2 = ls.c2, a.ksdlt = ls.ct, a.ksdv = ls.cv;
    a.kpadrw = ls.padraw, a.kpaknd = ls.pakind, a.kpaspc = ls.parec, a.rpares = st.pareal;
    a.ll1 = ls.l1, a.ll2 = ls.l2, a.lv = ls.v, a.lsol = ls.s, a.lsoll1 = ls.sl1, a.lsolsp = ls.sd;
    RD3MBT(a);
  }

  EndState end_state() override {
    EndState e;
    e.nstg = TPSR_RD3X1.i(rd3x1::NSTG);
    e.kdxail = KDXR_KDXAIL.i(1) == 1;
    e.ratebased = VT_VTMODE.i(words::VTCALC) >= 2;
    e.exporting = bit(UU_DYNEXT(6));
    e.sump = UU_KDXC17.i(kdxc17::BOTTOM) == 2 || UU_KDXC17.i(kdxc17::BOTTOM) == 5;
    e.sump_flow = realv_[212];
    e.L = RVec(l_, e.nstg), e.V = RVec(v_, e.nstg);
    if (KDXR_RDINDX.i(105) >= 1) e.thr = RVec(realv_ + KDXR_RDINDX.i(105) - 1, e.nstg);
    e.lfloor = KDXR_KDXRC5.r(kdxrc5::LFLOOR), e.vfloor = KDXR_KDXRC5.r(kdxrc5::VFLOOR);
    e.no_liquid_test = KDXR_KDXRC8.on(kdxrc8::ZEROB) ? KDXR_RDR3X6.i(3) : 0;
    e.vapour_test_top = KDXR_RDREA6.i(rdrea6::KTOP) == 1;
    e.flow_limit = UU_KDXRC7.r(27);
    e.tsub = KDXR_KDXRC5.r(kdxrc5::TSUB);
    e.t1 = t_[0];
    e.split_settled = KDXR_RDSPLT.i(2) != 0;
    e.tcond = KDXR_RDRMOL.r(10);
    e.rmiss = DMS_RGLOB.r(dmsw::RMISS), e.rsmall = DMS_RGLOB.r(dmsw::FLOOR);
    e.qreb = UU_KDXC16.r(kdxc16::DUTY);
    e.vtmode = VT_VTMODE.i(words::VTCALC);
    e.murphree_last = UU_KDXEFF.on(2) && last_partial(e.nstg);
    const Column column(intv_, realv_);
    e.ionic_split = ionic_split_stages(column, e.nstg);
    e.ionic_decanters = ionic_split_decanters(column, e.nstg);
    e.lone_liquids = lone_liquid_decanters(column, e.nstg);
    e.entrainer_decanter = entrainer_decanter(column);
    e.outside_loop = UU_KDXRC2.i(uurc2::IALG) < intv::NEWTON;
    for (const rd3::LostLiquid& l : rd3::lost_trace_liquids())
      if (l.item <= e.nstg) e.unstable_liquids.emplace_back(l.item, l.distance);
    for (const Int j : rd3::whole_row_items())
      if (j <= e.nstg) e.restarted_liquids.push_back(j);
    return e;
  }

  // The feeds split again at the pressures the solve left, totalled stage by stage, before the
  // hydraulics and the efficiencies read them.
  void feed_totals() override {
    Column c(intv_, realv_);
    rd3::State& st = c.st;
    colstate::FeedArrays& fa = st.feeds;
    const Int m = TPSR_RD3X1.i(rd3x1::NENTRY), nf = TPSR_RDR3X1.i(rdr3x1::NFEED), nct = KDXR_RDNSLD.i(words::NCTOT);
    if (nf < 1) return;
    if (fa.ftot.size() < m || fa.hfeed.size() < m || fa.noslot.size() < m || fa.sl.size() < nf || fa.fb.size() < nf ||
        st.fdtot.size() < nf || fa.xf.cols() < nf || st.fdz.cols() < nf) {
      // Totals that are not kept (KDXR_RDREA8 word 13 clear) need no areas.
      if (KDXR_RDREA8.on(rdrea8::FEED_TOTALS)) status() = not_built("UDL3ZR", "THE STAGE FEED TOTALS WITHOUT THE COLUMN'S FEED AREAS");
      return;
    }
    FEDSUM(st.th.kops, st.th.idx, st.str.s44, st.str.s45, fa.noslot, st.P, st.fdtot, RVec(st.fdz.data(), nct * nf),
           fa.sl, fa.sv, fa.vf, RVec(fa.xf.data(), nct * nf), RVec(fa.yf.data(), nct * nf), fa.hl, fa.hv, st.str.fh,
           st.str.fflash, fa.ftot, RVec(fa.slots.data(), fa.slots.rows() * fa.slots.cols()), fa.hfeed, iplex_, nct,
           fa.fb, st.str.fvf, st.str.sid);
  }

  // The stage hydraulics see the reboiler as the column was just solved: a reboiler solved as an
  // item hands its state to the bottom-stage record and its duty to the bottom stage, the record
  // goes where the rating reads it, and the duty goes back to the item the next solve carries.
  Update pressure() override {
    const bool item = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP);
    if (item && !bottom_item(false)) {
      status() = not_built("UDL3ZR", "A REBOILER ITEM WITHOUT ITS PROFILES IN THE PRESSURE LOOP OF THE 3P NEWTON PATH");
      return {};
    }
    const Int ts = UU_KDXC17.i(kdxc17::THERMO);
    if (ts >= 1 && ts <= 4) thermosyphon_record();
    if (failed()) return {};
    const PressureMove m = rate_and_move({IVec(intv_, lintv_), RVec(realv_, lrealv_), iplex_, rplex_,
                                          UU_KDXC12.on(uufw::FWON) ? 1 : 0, false});
    // Sections that could not be rated leave the column without its pressures.
    if (m.status < 0) status() = kPackingSizingFailed;
    if (item) duty_to_item();
    return {m.dp};
  }
  // The carbon dioxide and hydrogen sulphide efficiencies of the rated stages, refitted to the
  // column the last solve left: each stage's liquid and vapour, and what enters it, the flows its
  // neighbours pass on (beside what goes to pumparounds and draws) and the pumparound returns.
  // The Murphree rows of both liquids' pairs read them in the next solve.
  Update acid_gas() override {
    AcidGasItems g(intv_, realv_);
    if (!acid_gas_items(g)) {
      status() = not_built("UDL3ZR", "ACID-GAS EFFICIENCIES WITHOUT THE COLUMN'S PROFILES");
      return {};
    }
    const Int ns = g.c.sh.nstg, nc = g.c.sh.nc;
    rd3::State& st = g.c.st;
    agwork_.assign(size_t(2 * nc), 0.0);
    const Real rms = acid_gas_update(g.a, ns, nc, nfeed_, st.th.idx.data(), g.opt, st.T.data(), st.P.data(),
                                     st.L.data(), st.V.data(), st.u.data(), st.xt.data(), st.y.data(), agwork_.data(),
                                     intv_, realv_, st.e1.data(), st.nl.data(), st.nv.data());
    if (st.e2.cols() >= ns && st.e2.rows() >= nc)
      for (Int j = 1; j <= ns; ++j)
        for (const char* f : {"CO2", "H2S"})
          if (const Int i = AGCOMP(f, st.th.idx.data(), nc); i >= 1) st.e2(i, j) = st.e1(i, j);
    return {rms};
  }

  void acid_gas_dump(bool acid) override {
    if (lintv_ < 948 || !AGTEST(intv_)) return;
    AcidGasItems g(intv_, realv_);
    if (!acid_gas_items(g)) return;
    const Int ns = g.c.sh.nstg, nc = g.c.sh.nc;
    rd3::State& st = g.c.st;
    agwork_.assign(size_t(2 * nc), 0.0);
    kval_.assign(size_t(nc * ns), 0.0);
    static const Word blank[2] = {};
    acid_gas_profile_dump(g.a, ns, nc, nfeed_, st.th.idx.data(), g.opt, blockid_ ? blockid_ : blank, st.T.data(),
                          st.P.data(), st.L.data(), st.V.data(), st.u.data(), st.xt.data(), st.y.data(), kval_.data(),
                          agwork_.data(), acid, st.e1.data());
  }

  // A trace only: a column whose records do not place every profile goes without it.
  std::vector<bool> second_liquids() override {
    const Int ns = TPSR_RD3X1.i(rd3x1::NSTG);
    const IVec pl2 = in(80, ns);
    std::vector<bool> out;
    for (Int j = 1; j <= pl2.size(); ++j) out.push_back((pl2(j) & 1) != 0);
    return out;
  }

  void profiles(bool final) override {
    Column c(intv_, realv_);
    const Int n = c.sh.nitem;
    const RVec f = rw(KDXR_RDWORK.i(rdwork::FTOT), n), uf = rw(KDXR_RDWORK.i(rdwork::HFEED), n);
    const RVec wl = rw(KDXR_RDWRK2.i(rdwrk2::U), n), wv = rw(KDXR_RDWRK2.i(rdwrk2::W), n);
    const rd3::State& st = c.st;
    if (!c.laid() || f.size() == 0 || uf.size() == 0 || wl.size() == 0 || wv.size() == 0 || st.TV.size() < n ||
        st.P.size() < n || st.th.idx.size() < c.sh.nc)
      return;
    const Name8 nm = name8("UDL3ZR");
    SMPPRT(final ? 1 : 0, nm.w, c.sh.nc, n, st.th.idx.data(), f, uf, wl, wv, st.Q, st.T, st.TV, st.P, st.L, st.V,
           st.sh1, st.xt, st.x1, st.x2, st.y, realv_);
  }

  void estimates() override {
    Column c(intv_, realv_);
    const rd3::State& st = c.st;
    const Int n = c.sh.nstg, nc = c.sh.nc;
    if (!c.laid() || st.T.size() < n || st.xt.cols() < n || st.y.cols() < n || st.th.idx.size() < nc) return;
    PRTEST(n, nc, st.th.idx, st.T, st.xt, st.y);
  }

  void prepare_specs() override {
    if (lintv_ < 1 || iplex_ == nullptr || rplex_ == nullptr) return;
    prepare_newton_specs(IVec(intv_, lintv_), RVec(realv_, lrealv_), iplex_, rplex_);
    // A feed flow the system solves for would leave a distillate or bottoms rate derived from
    // D:F or B:F holding the share of the feed the run began with: the ratio keeps its own row.
    if (KDXR_RDREA8.on(rdrea8::FEED_VARY)) feed_ratio_rows();
  }

  bool design_functions(Real& error) override {
    const Int nspec = KDXR_KDXC32.i(kdxc32::NSPEC);
    if (nspec < 1) return error = 0.0, true;
    Column c(intv_, realv_);
    const Int n = c.sh.nstg, nc = c.sh.nc, nit = c.sh.nitem;
    const rd3::State& st = c.st;
    const Int* sact = list(2192, 2205);
    Int *comps = ilist(rdindx::COMPS), *type = ilist(1), *phase = ilist(5), *basis = ilist(6), *bphs = ilist(19), *opt = ilist(20);
    Real *value = rlist(2), *scale = rlist(3), *weight = rlist(4), *calc = rlist(33);
    const auto& w = KDXR_RDWORK;
    Int *stage = iwk(w.i(rdwork::DSSTAG)), *comp = iwk(w.i(rdwork::DSCOMP)), *prod = iwk(w.i(rdwork::DSPROD)),
        *bref = iwk(w.i(rdwork::DSBREF)), *prop = iwk(w.i(rdwork::DSPROP));
    Real *fval = rwk(w.i(rdwork::DSFVAL)), *feedf = rwk(w.i(rdwork::FEEDF)), *zfeed = rwk(w.i(rdwork::ZFEED));
    const IVec nodec = iw(KDXR_WUDL03.i(1), 1);
    bool ok = comps && sact && type && phase && basis && bphs && opt && value && scale && weight && calc && stage && comp &&
              prod && bref && prop && fval && feedf && zfeed && nodec.size() == 1 && c.laid();
    for (const RVec* v : {&st.T, &st.P, &st.Q, &st.L, &st.V, &st.u, &st.w, &st.u1, &st.u2, &st.nl, &st.nv, &st.n1,
                          &st.n2, &st.sh1, &st.sh2})
      ok = ok && v->size() >= nit;
    if (!ok) return false;
    // Each stage's draws are read at the item that carries them.
    std::vector<Int> map(size_t(std::max<Int>(n, 1)));
    for (Int j = 1; j <= n; ++j) map[j - 1] = j <= st.carrier.size() && st.carrier(j) >= 1 ? st.carrier(j) : j;
    std::vector<Real> work(static_cast<size_t>(nc));
    const Int zero = 0, one = 1;
    Word layout{};
    layout.i = nodec(1);
    const DrawnSolids ds = drawn_solids(c, comps);
    DSFUN3(nspec, nit, n, nc, zero, ds.ids.data(), opt, feedf, zfeed, st.nl.data(), st.L.data(), st.nv.data(),
           st.V.data(), st.u.data(), st.w.data(), st.xt.data(), st.x1.data(), st.x2.data(), st.y.data(), st.T.data(),
           st.P.data(), st.Q.data(), st.n1.data(), st.n2.data(), st.u1.data(), st.u2.data(), map.data(), type, value,
           scale, weight, phase, basis, stage, comp, prod, bref, prop, fval, error, work.data(), calc, bphs,
           st.sh1.data(), st.sh2.data(), layout, ds.nsolid, one, nullptr, ds.total.data(), ds.flows.data(),
           ds.idx1.data(), ds.share1.data(), ds.idx2.data(), ds.share2.data(), nullptr, nullptr, ds.drawn.data(),
           ds.with1.data(), ds.scaled.data(), nullptr, nullptr, nullptr, nullptr, sact);
    return true;
  }

  // The crystals each item's liquid draws take, as the design functions read them: per item its
  // solids (total and by solid), whether its liquid draws carry them, with which liquid, and
  // whether by the draw fraction (each item's first draw) or whole. None when the column has no
  // solids; the component list then ends with the solids.
  struct DrawnSolids {
    Int nsolid = 0;
    std::vector<Int> ids, idx1, idx2;
    std::vector<Real> total, flows, share1, share2;
    std::vector<Word> drawn, with1, scaled;
  };
  static DrawnSolids drawn_solids(const Column& c, const Int* comps) {
    DrawnSolids d;
    const Int nc = c.sh.nc, ns = c.sh.nsolid, nit = c.sh.nitem;
    d.ids.assign(comps, comps + nc);
    const rd3::State& st = c.st;
    const rd3::Lists& ls = c.ls;
    const auto bit = [](const IVec& v, Int j) { return j >= 1 && j <= v.size() && (v(j) & 1) != 0; };
    const bool laid = ns > 0 && st.s.rows() >= ns && st.s.cols() >= nit && st.th.idx.size() >= nc + ns &&
                      ls.s.size() >= nit && ls.dp1.size() > nit && ls.dp2.size() > nit;
    const size_t n = size_t(std::max<Int>(nit, 1));
    d.idx1.assign(n, 0), d.idx2.assign(n, 0), d.share1.assign(n, 0.0), d.share2.assign(n, 0.0);
    d.total.assign(n, 0.0), d.drawn.assign(n, Word{}), d.with1.assign(n, Word{}), d.scaled.assign(n, Word{});
    d.flows.assign(n * size_t(std::max<Int>(ns, 1)), 0.0);
    if (!laid) return d;
    d.nsolid = ns;
    for (Int k = 1; k <= ns; ++k) d.ids.push_back(st.th.idx(nc + k));
    for (Int j = 1; j <= nit; ++j) {
      const size_t q = size_t(j - 1);
      for (Int k = 1; k <= ns; ++k) d.total[q] += d.flows[q * size_t(ns) + size_t(k - 1)] = st.s(k, j);
      set_flag(d.drawn[q], bit(ls.s, j));
      set_flag(d.with1[q], bit(ls.sl1, j));
      set_flag(d.scaled[q], bit(ls.sd, j));
      // The first draw's fraction of each liquid, by the item's own number.
      d.idx1[q] = d.idx2[q] = j;
      if (ls.dp1(j + 1) > ls.dp1(j) && ls.dp1(j) <= st.f1.size()) d.share1[q] = st.f1(ls.dp1(j));
      if (ls.dp2(j + 1) > ls.dp2(j) && ls.dp2(j) <= st.f2.size()) d.share2[q] = st.f2(ls.dp2(j));
    }
    return d;
  }

  bool design_update(DesignStep& d) override {
    const Int nv = KDXR_KDXC32.i(kdxc32::NVARY), ns = KDXR_KDXC32.i(kdxc32::NSPEC);
    const Int *vact = list(2217, 2236), *sact = list(2192, 2205);
    Real *value = rlist(64), *lower = rlist(62), *upper = rlist(63);
    const auto& w = KDXR_RDWORK;
    Real *dxmax = rwk(w.i(rdwork::VARY_MAXSTEP)), *dfp = rwk(w.i(rdwork::SPEC_SCALE)), *fval = rwk(w.i(rdwork::DSFVAL));
    if (nv < 1 || ns < 1 || !vact || !sact || !value || !lower || !upper || !dxmax || !dfp || !fval) return false;
    for (int k : {26, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 96, 97, 98, 99, 100, 101, 102, 103, 104})
      if (KDXR_WUDL03.i(k) < 1) return false;
    const auto wr = [](int k) { return rwork() + (KDXR_WUDL03.i(k) - 1); };
    Int nva = 0, nda = 0;
    for (Int i = 0; i < nv; ++i) nva += vact[i] == 1 ? 1 : 0;
    for (Int i = 0; i < ns; ++i) nda += sact[i] == 1 ? 1 : 0;
    const auto words = [](Real* a) { return reinterpret_cast<Word*>(a); };
    const auto vary = [&](Real* full, int k, Int mode) { VPACK(nv, nullptr, words(full), words(wr(k)), vact, mode); };
    const auto spec = [&](Real* full, int k) { VPACK(ns, nullptr, words(full), words(wr(k)), sact, 1); };
    // The first update of an outside loop sizes its own perturbations and keeps no moves.
    if (d.first)
      for (Int i = 0; i < nv; ++i) wr(34)[i] = DMS_RGLOB.r(dmsw::RMISS), wr(33)[i] = wr(35)[i] = 0.0;
    vary(value, 96, 1);
    vary(lower, 97, 1);
    vary(upper, 98, 1);
    vary(wr(34), 99, 1);
    vary(dxmax, 102, 1);
    vary(wr(33), 103, 1);
    vary(wr(35), 104, 1);
    spec(fval, 100);
    spec(dfp, 101);
    Word init{};
    set_flag(init, d.first);
    const Int fail = d.failed ? 1 : 0;
    const Real tol = design_tol();
    Int nxin = UU_KDXRC1.i(uurc1::NUNK);
    DESIGN(fail, init, d.ml, d.cont, d.starts, d.outside, d.error, nxin, nva, nda, wr(96), wr(97), wr(98), wr(99),
           wr(100), wr(101), wr(wudl03::XI), words(wr(31)), wr(32), wr(103), wr(102), wr(104), wr(36), wr(37), wr(38),
           wr(39), wr(40), wr(44), wr(42), wr(41), wr(43), tol);
    vary(value, 96, 2);
    vary(wr(34), 99, 2);
    vary(wr(33), 103, 2);
    vary(wr(35), 104, 2);
    vary_values(2);
    return true;
  }

  void vary_read_back() override { vary_values(3); }

  VaryEnd vary_state() override {
    VaryEnd v;
    const Int nv = KDXR_KDXC32.i(kdxc32::NVARY);
    const Int* vact = list(2217, 2236);
    Real *value = rlist(64), *lower = rlist(62), *upper = rlist(63);
    if (nv < 1 || !vact || !value || !lower || !upper) return v;
    v.active = IVec(const_cast<Int*>(vact), nv);
    v.value = RVec(value, nv), v.lower = RVec(lower, nv), v.upper = RVec(upper, nv);
    v.tol = design_tol();
    return v;
  }

  // The reboiler item's state and duty go to the bottom-stage record and the bottom stage; with
  // the bottom stage's vapour returned through the item, the stage's vapour is the item's.
  void rd3sum() override { bottom_item(true); }

  void store_extents() override { stage_extents(0, realv_, lrealv_, iwork(), rwork()); }

  void fold() override {
    FoldRows f;
    f.nstg = TPSR_RD3X1.i(rd3x1::NSTG), f.nsd = TPSR_RD3X1.i(rd3x1::NSTGD), f.nit = TPSR_RD3X1.i(rd3x1::NENTRY);
    f.npa = TPSR_RDR3X1.i(rdr3x1::NPA), f.nc = TPSR_RD3X1.i(rd3x1::NC), f.width = KDXR_RDNSLD.i(words::NCTOT);
    if (KDXR_RDINDX.i(rdindx::GENERATION) < 1 || KDXR_RDWRK2.i(rdwrk2::PRODUCTION) < 1 || f.nit < 1 || f.width < 1)
      return;
    f.from = RMat(realv_ + KDXR_RDINDX.i(rdindx::GENERATION) - 1, f.width, f.nit);
    f.to = rwm(KDXR_RDWRK2.i(rdwrk2::PRODUCTION), f.width, f.nit);
    f.nodec = iw(KDXR_WUDL03.i(1), f.nstg), f.padraw = in(35, f.npa);
    f.reactions = UU_RDREA2.i(8) > 0;
    fold_rows(f);
  }

  // The start's flat compositions and straight temperature line hold a bottom liquid that the
  // given outlet temperature may vaporise wholly: its outlet has no two phases to start from, and
  // the Newton steps drive the outlet's vapour to nothing on a singular Jacobian. Its vapour
  // fraction in the temperature's place starts the outlet where the start's bottom boils, as a
  // vapour-fraction reboiler starts; the temperature then moves the converged column's outlet.
  bool outlet_temperature_start(bool hold) override {
    if (!hold) {
      if (!held_outlet_.on) return false;
      Column c(intv_, realv_);
      const Int p = held_outlet_.p, w = c.sh.npawords;
      c.ls.parec(w * (p - 1) + 4) = 0, c.ls.parec(w * (p - 1) + 5) = 1;
      c.st.pareal(c.sh.npareal * (p - 1) + 3) = held_outlet_.vf;
      realv_[KDXR_RDINDX.i(39) + p - 2] = held_outlet_.t;
      if (vaporised_outlet(c, p, held_outlet_.t)) {
        vaporised_ = p;
        rd3::Pha a = rd3::pha_args(intv_, realv_);
        rd3::RD3PHA(a);
      }
      held_outlet_ = {};
      return true;
    }
    vaporised_ = 0;
    if (!PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) || KDXR_KDXRC8.i(kdxrc8::NEWCOL) == 0 || UU_STEXTR.on(stextr::EO) ||
        KDXR_RDINDX.i(39) < 1)
      return false;
    Column c(intv_, realv_);
    const Int p = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1, w = c.sh.npawords, wr = c.sh.npareal, j = c.sh.nsd + p;
    if (p > c.sh.npa || w < 6 || wr < 4 || c.ls.parec.size() < w * p || c.st.pareal.size() < wr * p ||
        c.ls.padraw.size() < p || j > c.st.T.size())
      return false;
    const auto code = [&](Int k) { return c.ls.parec(w * (p - 1) + k); };
    if (code(3) != 0 || code(4) != 0 || code(5) != 1 || code(6) != 0) return false;
    const Int d = c.ls.padraw(p);
    if (d < 1 || d > c.sh.nstg) return false;
    held_outlet_ = {true, p, c.st.pareal(wr * (p - 1) + 3), realv_[KDXR_RDINDX.i(39) + p - 2]};
    c.ls.parec(w * (p - 1) + 4) = 1, c.ls.parec(w * (p - 1) + 5) = 0;
    c.st.pareal(wr * (p - 1) + 3) = kStartVapourFraction;
    realv_[KDXR_RDINDX.i(39) + p - 2] = DMS_RGLOB.r(dmsw::RMISS);
    c.st.T(j) = c.st.T(d);
    if (const RVec tw = rw(KDXR_RDWORK.i(rdwork::TREF), c.sh.nitem); tw.size() >= j) tw(j) = c.st.T(d);
    return true;
  }

  // A fresh start of a reboiler given its temperature rise alone, whose bottoms leave with its
  // outlet's liquid or from the sump it returns to (CONFIG 2, 3, 5, 6): such an outlet boils at
  // the bottoms' bubble point, so the rise moves the circulation only through the compositions,
  // and from the flat start the Newton steps dry the bottom stage. Held at a vapour fraction
  // until that column is solved, the rise is then met from there.
  bool outlet_rise_start(bool hold) override {
    if (!hold) {
      if (!held_rise_.on) return false;
      Column c(intv_, realv_);
      const Int p = held_rise_.p, w = c.sh.npawords;
      c.ls.parec(w * (p - 1) + 4) = 0, c.ls.parec(w * (p - 1) + 6) = 1;
      c.st.pareal(c.sh.npareal * (p - 1) + 3) = held_rise_.vf;
      held_rise_ = {};
      return true;
    }
    held_rise_ = {};
    const Int bottom = UU_KDXC17.i(kdxc17::BOTTOM);
    if (!(bottom == 2 || bottom == 3 || bottom == 5 || bottom == 6) || !PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP) ||
        KDXR_KDXRC8.i(kdxrc8::NEWCOL) == 0 || UU_STEXTR.on(stextr::EO))
      return false;
    Column c(intv_, realv_);
    const Int p = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1, w = c.sh.npawords, wr = c.sh.npareal;
    if (p > c.sh.npa || w < 6 || wr < 5 || c.ls.parec.size() < w * p || c.st.pareal.size() < wr * p) return false;
    const auto code = [&](Int k) { return c.ls.parec(w * (p - 1) + k); };
    if (code(3) != 0 || code(4) != 0 || code(5) != 0 || code(6) != 1) return false;
    held_rise_ = {true, p, c.st.pareal(wr * (p - 1) + 3)};
    c.ls.parec(w * (p - 1) + 4) = 1, c.ls.parec(w * (p - 1) + 6) = 0;
    c.st.pareal(wr * (p - 1) + 3) = kStartVapourFraction;
    return true;
  }

  // The converged outlet of a reboiler released all vapour: its circulated liquid, as the column
  // ended, must still lie past its dew point at the outlet's temperature.
  bool vaporised_outlet_condenses() override {
    if (vaporised_ < 1) return false;
    Column c(intv_, realv_);
    const rd3::State& st = c.st;
    const Int j = c.sh.nsd + vaporised_, d = c.ls.padraw(vaporised_), nc = c.sh.nc;
    if (j > st.T.size() || d < 1 || d > st.xt.cols() || j > st.xt.cols() || st.th.kops.size() < 6 * j) return true;
    if (st.L(j) > 1.0e-9 * st.V(j)) return false;
    std::vector<Real> z, x;
    if (!drawn_liquid(st, d, j, nc, z, x)) return true;
    return !past_dew_point(st.th.idx.data(), &st.th.kops(6 * (j - 1) + 1), st.T(j), st.P(j), z, x);
  }

  bool rise_with_bottoms_at_outlet() override {
    const Int code = UU_KDXC17.i(kdxc17::BOTTOM);
    if (!(code == 2 || code == 3 || code == 5 || code == 6) || !PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP)) return false;
    Column c(intv_, realv_);
    const Int p = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1, w = c.sh.npawords;
    return p <= c.sh.npa && w >= 6 && c.ls.parec.size() >= w * p && c.ls.parec(w * (p - 1) + 6) > 0;
  }

 private:
  // The drawn liquid of stage d normalised (z) and the outlet's liquid (x, a start for the liquid
  // a vapour of z condenses to first).
  static bool drawn_liquid(const rd3::State& st, Int d, Int j, Int nc, std::vector<Real>& z, std::vector<Real>& x) {
    z.assign(static_cast<size_t>(std::max<Int>(nc, 0)), 0.0), x = z;
    Real sz = 0.0;
    for (Int i = 1; i <= nc; ++i) sz += z[size_t(i - 1)] = std::max(st.xt(i, d), 0.0);
    if (nc < 1 || !(sz > 0.0)) return false;
    for (Int i = 1; i <= nc; ++i) z[size_t(i - 1)] /= sz, x[size_t(i - 1)] = std::max(st.xt(i, j), 0.0);
    return true;
  }
  // The vapour fraction the outlet of a reboiler given its temperature starts from.
  static constexpr Real kStartVapourFraction = 0.25;
  // A temperature past the dew point of the liquid the held column circulates leaves the outlet
  // all vapour. Released from the held column's two-phase outlet, its liquid only fades over
  // many bounded Newton steps (the phase test drops a return's liquid once its vapour fraction
  // is one), so the outlet starts as that whole liquid vaporised at the temperature, its vapour
  // flow kept; the solve then moves the circulation. Not where the bottoms leave with the
  // outlet's liquid or from the sump it returns to (CONFIG 2, 3, 5, 6): their outlet keeps a
  // liquid whatever its temperature.
  static bool vaporised_outlet(Column& c, Int p, Real t) {
    const Int code = UU_KDXC17.i(kdxc17::BOTTOM);
    if (code == 2 || code == 3 || code == 5 || code == 6) return false;
    rd3::State& st = c.st;
    const Int j = c.sh.nsd + p, d = c.ls.padraw(p), nc = c.sh.nc;
    const rd3::Thermo& th = st.th;
    if (nc < 1 || j > st.T.size() || j > st.xt.cols() || d < 1 || d > st.xt.cols() || th.idx.size() < nc ||
        th.kops.size() < 6 * j)
      return false;
    std::vector<Real> z, x;
    if (!drawn_liquid(st, d, j, nc, z, x)) return false;
    if (!past_dew_point(th.idx.data(), &th.kops(6 * (j - 1) + 1), t, st.P(j), z, x)) return false;
    st.T(j) = t;
    st.L(j) = st.L1(j) = st.L2(j) = 0.0;
    for (Int i = 1; i <= nc; ++i) {
      st.y(i, j) = z[size_t(i - 1)];
      st.v(i, j) = z[size_t(i - 1)] * st.V(j);
      st.l1(i, j) = st.l2(i, j) = 0.0;
      if (st.lt.cols() >= j) st.lt(i, j) = 0.0;
    }
    return true;
  }
  struct HeldOutletTemperature {
    bool on = false;
    Int p = 0;            // the reboiler's place among the pumparounds
    Real vf = 0, t = 0;   // its vapour-fraction value and its temperature input as given
  };
  HeldOutletTemperature held_outlet_;
  struct HeldOutletRise {
    bool on = false;
    Int p = 0;   // the reboiler's place among the pumparounds
    Real vf = 0; // its vapour-fraction value as given
  };
  HeldOutletRise held_rise_;
  Int vaporised_ = 0;  // the reboiler's place among the pumparounds once released all vapour
  // The column as the acid-gas routines take it: the items' profiles (the stages', then the
  // pumparounds' after the decanters), the flows passed on, the option sets and the feeds.
  struct AcidGasItems {
    Column c;
    AcidGasColumn a;
    const Int* opt = nullptr;
    AcidGasItems(Int* iv, Real* rv) : c(iv, rv) {}
  };
  bool acid_gas_items(AcidGasItems& g) const {
    const Int n = g.c.sh.nitem, ns = g.c.sh.nstg, nc = g.c.sh.nc;
    const rd3::State& st = g.c.st;
    if (ns < 1 || nc < 1 || lintv_ < 1 || KDXR_RDINDX.i(rdindx::PROPREC) < 1) return false;
    for (const RVec* v : {&st.T, &st.P, &st.L, &st.V, &st.u, &st.nl, &st.nv})
      if (v->size() < n) return false;
    for (const RMat* m : {&st.xt, &st.y})
      if (m->cols() < n || m->rows() < nc) return false;
    if (st.e1.cols() < ns || st.e1.rows() < nc || st.th.idx.size() < nc) return false;
    g.opt = intv_ + KDXR_RDINDX.i(rdindx::PROPREC) - 1;
    g.a = acid_gas_column(iwork(), rwork(), intv_, realv_, st.fdtot.size() > 0 ? st.fdtot.data() : nullptr, st.T(1),
                          nc);
    return g.a.feeds_described(nfeed_);
  }

  // INTV (REALV) lists at the position word k of KDXR_RDINDX holds; work-area arrays by offset.
  Int* ilist(int k) const { return KDXR_RDINDX.i(k) >= 1 ? intv_ + KDXR_RDINDX.i(k) - 1 : nullptr; }
  Real* rlist(int k) const { return KDXR_RDINDX.i(k) >= 1 ? realv_ + KDXR_RDINDX.i(k) - 1 : nullptr; }
  static Int* iwk(Int off) { return off >= 1 ? iwork() + off - 1 : nullptr; }
  static Real* rwk(Int off) { return off >= 1 ? rwork() + off - 1 : nullptr; }
  // A flag list whose position and length INTV words pos and len hold (null when it does not fit).
  const Int* list(Int pos, Int len) const {
    if (pos > lintv_ || len > lintv_) return nullptr;
    const Int at = intv_[pos - 1], n = intv_[len - 1];
    return at >= 1 && n >= 1 && at + n - 1 <= lintv_ ? intv_ + at - 1 : nullptr;
  }
  // The design-specification tolerance: REALV word 133, or the design loop's own.
  Real design_tol() const {
    return lrealv_ >= 133 && dms::given(realv_[132]) ? realv_[132] : design_tolerance(UU_KDXRC7.r(1));
  }
  // The manipulated variables into the column (2), or read back from it (3).
  void vary_values(Int mode) {
    if (lintv_ < 1 || lrealv_ < 1) return;
    Udl03dArgs a;
    a.nstg = TPSR_RD3X1.i(rd3x1::NSTG), a.ncc = TPSR_RD3X1.i(rd3x1::NC), a.nfeed = TPSR_RDR3X1.i(rdr3x1::NFEED);
    a.nvary = KDXR_KDXC32.i(kdxc32::NVARY);
    a.lintv = lintv_, a.lrealv = lrealv_;
    a.intv = IVec(intv_, lintv_), a.realv = RVec(realv_, lrealv_);
    a.area1 = reinterpret_cast<Word*>(iwork()), a.area2 = reinterpret_cast<Word*>(rwork());
    a.comps = ilist(rdindx::COMPS);
    a.varyvalue = rlist(64);
    a.location = iwk(KDXR_RDWORK.i(rdwork::VARY_LOC)), a.effcomps = iwk(KDXR_RDWORK.i(rdwork::VARY_COMPS));
    const auto at = [&](Int w) -> Int* {
      const Int p = intv_[w - 1];
      return p >= 1 && p <= lintv_ ? intv_ + p - 1 : nullptr;
    };
    a.first = at(2213), a.last = at(2214);
    const Int n = a.nstg * a.ncc;
    if (KDXR_RDWORK.i(rdwork::E1) >= 1 && n > 0) a.efficiency = rwk(KDXR_RDWORK.i(rdwork::E1));
    cspval_column(a, mode);
  }
  // The last stage carries an efficiency strictly between 0 and 1 and no efficiency flag of its own.
  bool last_partial(Int ns) const {
    const Int nc = TPSR_RD3X1.i(rd3x1::NC);
    const IVec flag = iw(KDXR_RDWRK2.i(rdwrk2::EFS), ns);
    if (ns < 1 || nc < 1 || (flag.size() >= ns && flag(ns) != 0)) return false;
    std::vector<RMat> eff{rwm(KDXR_RDWORK.i(rdwork::E1), nc, ns)};
    if (PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)) eff.push_back(rwm(KDXR_RDWORK.i(rdwork::E2), nc, ns));
    for (const RMat& e : eff)
      for (Int i = 1; i <= nc && e.rows() > 0; ++i)
        if (e(i, ns) > 0.0 && e(i, ns) < 1.0) return true;
    return false;
  }
  // The outside-loop vector of a column with two liquids: the temperatures, the overall-liquid
  // compositions of the stages and decanters, the vapour compositions and, when the stage
  // hydraulics move them, the pressures. Only as many entries as the column has are stepped. The
  // pumparound items go beside it (PumparoundItems).
  bool outer_profiles(int mode) {
    Column c(intv_, realv_);
    const Int ns = c.sh.nstg, m = TPSR_RD3X1.i(rd3x1::NSTGD), nc = c.sh.nc;
    const Int pflag = KDXR_RDPUPD.on(1) ? -1 : 0;
    const Int n = nrm3x_length(pflag);
    const RVec x = rw(KDXR_WUDL03.i(wudl03::XO), n), d = rw(KDXR_WUDL03.i(wudl03::DO), n);
    const rd3::State& st = c.st;
    if (n < 1 || n > UU_KDXRC1.i(uurc1::VECLEN) || x.size() < n || d.size() < n || st.T.size() < m ||
        st.xt.cols() < m || st.xt.rows() < nc || st.y.cols() < ns || st.y.rows() < nc ||
        (pflag != 0 && st.P.size() < ns))
      return false;
    veclen_ = n;
    const RVec t2 = UU_KDXEFF.on(4) && st.TV.size() >= ns ? st.TV : st.T;
    const Int pack = mode == 0 ? -1 : 0, unpack = mode == 2 ? -1 : 0, residual = mode == 1 ? -1 : 0;
    NRM3X(pack, unpack, residual, st.xt, st.y, st.T, t2, x, d, KDXR_RDREA7.r(1), pflag, st.P);
    const Int npa = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS);
    if (npa >= 1 && st.T.size() >= m + npa && st.xt.cols() >= m + npa && st.xt.rows() >= nc)
      pa_.walk(mode, st.T, st.xt, m, npa, n);
    return true;
  }

  IVec in(int w, Int n) const {
    return KDXR_RDINDX.i(w) >= 1 && n > 0 ? IVec(intv_ + KDXR_RDINDX.i(w) - 1, n) : IVec();
  }
  RVec rin(int w, Int n) const {
    return KDXR_RDINDX.i(w) >= 1 && n > 0 ? RVec(realv_ + KDXR_RDINDX.i(w) - 1, n) : RVec();
  }

  // The reboiler item (after the stages, decanters and pumparounds) to the bottom stage; false
  // when the records do not place the item's profiles. vapour_row: the stage's vapour becomes the
  // item's where the stage's vapour returns through it.
  bool bottom_item(bool vapour_row) {
    Column c(intv_, realv_);
    const Int nc = c.sh.nc, ns = c.sh.nstg;
    const Int b = reboiler_item();
    const rd3::State& st = c.st;
    if (nc < 1 || b <= ns || st.T.size() < b || st.P.size() < b || st.L.size() < b || st.V.size() < b ||
        st.Q.size() < b || st.xt.cols() < b || st.x1.cols() < b || st.x2.cols() < b || st.y.cols() < b)
      return false;
    const auto bottom = [&](int w) {
      const Int at = UU_KDXC17.i(w);
      return at >= 1 && at + nc - 1 <= lrealv_ ? realv_ + at - 1 : nullptr;
    };
    RD3SUM(st.xt.data(), st.x1.data(), st.x2.data(), st.y.data(), st.L.data(), st.V.data(),
           st.sh1.size() >= b ? st.sh1.data() : nullptr, st.T.data(), st.P.data(), st.Q.data(), bottom(7), bottom(8),
           bottom(3), bottom(4));
    if (vapour_row && KDXR_RDLTRB.on(1))
      for (Int i = 1; i <= nc; ++i) st.y(i, ns) = st.y(i, b);
    return true;
  }
  static Int reboiler_item() { return TPSR_RD3X1.i(rd3x1::NSTGD) + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1; }

  // The bottom stage's duty back to the reboiler item, where the Newton system holds it.
  void duty_to_item() {
    Column c(intv_, realv_);
    const Int ns = c.sh.nstg, b = reboiler_item();
    RVec q = c.st.Q;
    if (b <= ns || q.size() < b) return;
    q(b) = q(ns);
    q(ns) = 0.0;
  }

  // A thermosyphon of a single specification on this path is solved with the column: its record
  // (outlet state, circulation, duty) goes to the result words the stage hydraulics read.
  void thermosyphon_record() {
    Column c(intv_, realv_);
    const Int n = c.sh.nstg, nc = c.sh.nc, zero = 0, mode = 1;
    const RVec T = c.rin(rdindx::T, n), P = c.rin(rdindx::P, n), Q = c.rin(rdindx::Q, n);
    const RVec X = c.rin(rdindx::X, nc * n);
    const IVec comps = c.in(rdindx::COMPS, nc), opt = c.in(20, 1);
    if (!blkctl_ || T.size() == 0 || P.size() == 0 || Q.size() == 0 || X.size() == 0 || comps.size() == 0 ||
        opt.size() == 0) {
      status() = not_built("UDL3ZR", "THE THERMOSYPHON RECORD WITHOUT THE COLUMN'S PROFILES");
      return;
    }
    const auto run = [&](int w) {
      const Int at = UU_KDXC17.i(w);
      return at >= 1 && at + nc - 1 <= lrealv_ ? realv_ + at - 1 : nullptr;
    };
    const Real tol = std::max(0.01 * UU_KDXRC7.r(1), UU_KDXRC7.r(2));
    TREBPR(n, nc, &comps(1), &opt(1), nullptr, realv_, &T(1), &P(1), &X(1), &Q(1), run(kdxc17::XPOS),
           run(kdxc17::YPOS), run(7), run(8), blkctl_, nullptr, nullptr, zero, mode, tol);
    if (status() == kThermosyphonFailed) status() = 0;
  }

  Int* intv_;
  Real* realv_;
  Int lrealv_;
  Real *t_, *l_, *v_;
  Int lintv_;
  Word *iplex_, *rplex_;
  const Int* blkctl_;
  Int nfeed_ = 0;
  const Word* blockid_ = nullptr;
  std::vector<Real> agwork_, kval_;  // the acid-gas routines' entering streams; the dump's K-values
  Scratch sc_;
  Int veclen_ = 0;             // entries of the outside-loop vector the column steps
  Int last_iterations_ = 0;    // iterations of the last Newton solve
  std::vector<Real> held_;     // the direct-substitution point of the last outer step
  std::vector<Int> flags_;     // the outer step's flags: non-zero on the entries Broyden's update carries
  PumparoundItems pa_;         // the pumparound items' share of the outside loop
};

}  // namespace

void column_phsapp(Int* intv, Real* realv) {
  Column c(intv, realv);
  const Int n = c.sh.nitem, nc = c.sh.nc;
  const IVec ll = iw(KDXR_RDWORK.i(rdwork::LLTEST), n), key2 = iw(KDXR_WUDL03.i(71), nc);
  if (!c.laid() || ll.size() == 0 || key2.size() == 0) return;
  PHSAPP(nc, c.sh.nstg, ll, c.ls.l1, c.ls.l2, key2, c.st.xt, c.st.y, c.st.sh1, c.st.sh2, c.st.x1, c.st.x2);
}

std::unique_ptr<Calls> column_calls(Int* intv, Real* realv, Int lrealv, Real* t, Real* l, Real* v, Int lintv,
                                    Word* iplex, Word* rplex, const Int* blkctl, Int nfeed, const Word* blockid) {
  return std::make_unique<ColumnCalls>(intv, realv, lrealv, t, l, v, lintv, iplex, rplex, blkctl, nfeed, blockid);
}

}  // namespace kdx::udl3zr
