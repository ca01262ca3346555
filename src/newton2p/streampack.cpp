// Packing and unpacking of the stream unknowns of the two-phase Newton system in equation-oriented
// mode: the feeds, inlet heat streams, products and outlet heat streams the flowsheet connects to
// the column, and the feed split that follows from the feeds. The products' states are evaluated
// here from the stages they leave, so that the packed point satisfies the product relations.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/flash/entries.h"
#include "engine/numerics/numerics.h"
#include "engine/props/ppmon.h"
#include "engine/uu/uu.h"
#include "src/newton2p/equations.h"
#include "src/feeds/feed_split.h"
#include "src/newton2p/feedsplit.h"
#include "src/newton2p/stagepack.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx::cmb {
namespace {

Real sf() { return DU_RDREA4.r(3); }
Real sh_w4() { return DU_RDREA4.r(4); }
Real sfh() { return DU_RDREA4.r(3) * DU_RDREA4.r(4); }
Real pack_state() { return DU_RDREA4.r(5); }
Real sp() { return DU_RDREA4.r(15); }
Real sv() { return DU_RDREA4.r(18); }
Real tmax() { return DMS_RGLOB.r(dmsw::TUPPER); }
Real tmin() { return DMS_RGLOB.r(dmsw::TLOWER); }

template <class T>
Vec1<T> at(T* base, Int pos, Int n) {
  return (base != nullptr && pos >= 1 && n > 0) ? Vec1<T>(base + (pos - 1), n) : Vec1<T>();
}
RMat mat(RVec v, Int rows, Int cols) { return v.size() >= rows * cols && rows > 0 ? RMat(v.data(), rows, cols) : RMat(); }
IVec inl(IVec intv, int w, Int n) {
  const Int p = KDXR_RDINDX.i(w);
  return (p >= 1 && n > 0 && p + n - 1 <= intv.size()) ? intv.sub(p, n) : IVec();
}
bool bit0(Int v) { return (v & 1) != 0; }

// Kind of a product type code (a whole-stream draw carries 10 more) and whether it is whole.
Int kind_of(Int t) { return t >= 10 ? t - 10 : t; }
bool whole(Int t) { return t >= 10; }

// The molar enthalpy or volume of a phase of the column components at T, P and fractions z, with
// the stage's property-option record.
Real phase_property(bool vapour, bool volume, Real t, Real p, const Real* z, const StreamState& ss, Int stage) {
  Int n = ss.ids.size(), level = UU_KDXRC1.i(uurc1::PLEVEL), ctrl = 0, code = 1, status = 0;
  Real v = 0.0, dv = 0.0;
  const Int* opt = ss.opt.size() >= 6 * stage ? &ss.opt(6 * (stage - 1) + 1) : nullptr;
  std::vector<Int> none(6, 0);
  if (opt == nullptr) opt = none.data();
  if (volume) {
    if (vapour) PPMON_VOLV(&t, &p, z, &n, ss.ids.data(), opt, &level, &code, &v, &dv, &status);
    else PPMON_VOLL(&t, &p, z, &n, ss.ids.data(), opt, &level, &code, &v, &dv, &status);
  } else {
    if (vapour) PPMON_ENTHV(&t, &p, z, &n, ss.ids.data(), opt, &level, &ctrl, &code, &v, &dv, &status);
    else PPMON_ENTHL(&t, &p, z, &n, ss.ids.data(), opt, &level, &ctrl, &code, &v, &dv, &status);
  }
  return v;
}

// Product p's draw factor: the whole stream, or the share of the stage's flow its draw ratio takes.
Real draw_factor(const Shape& sh, const StageState& s, const StreamState& ss, Int p) {
  const Int t = ss.ptype(p), k = kind_of(t), j = ss.pstage(p);
  if (k == 1) return (j == 1 || whole(t)) ? 1.0 : s.fV(j) - 1.0;
  return (j == sh.nstg || whole(t)) ? 1.0 : s.fL(j) - 1.0;
}

// The condenser's free water: what a decanting condenser draws besides its liquid (code 0 takes
// both, code 3 the water alone, a copy of the free water, code 13, the water returned with the
// reflux; a copy of the condenser's liquid, code 10, is the reflux's hydrocarbon liquid alone).
bool decants(const Shape& sh, Int j, Int t) { return j == 1 && sh.fw && (t == 0 || t == 3 || t == 13); }
Real decanted_flow(Int t = 0) { return UU_KDXC11.r(t == 13 ? uufw::FWR : uufw::FWP); }
struct FreeWater {
  Real h = 0.0, v = 0.0;
};
FreeWater free_water_at(const StageState& s, const StreamState& ss, Real tw) {
  FreeWater w;
  const Int* opt = ss.opt.size() >= 6 ? &ss.opt(1) : nullptr;
  free_water_state(tw, s.P(1), opt, w.h, w.v);
  return w;
}
// A free-water product: the decanted water, pure, at the condenser's pressure and at its
// temperature tw, the reflux's beside a subcooled reflux (no flow where the condenser decants
// none; its state is still pure water's).
void free_water_draw(const Shape& sh, const StageState& s, StreamState& ss, Int p, Real tw) {
  const Int j = ss.pstage(p), iw = UU_KDXC13.i(uufw::WATER);
  const FreeWater w = free_water_at(s, ss, tw);
  const Real q = decants(sh, j, ss.ptype(p)) ? decanted_flow(ss.ptype(p)) : 0.0;
  for (Int i = 1; i <= sh.nctot; ++i) ss.pc(i, p) = 0.0;
  if (iw >= 1 && iw <= sh.nc) ss.pc(iw, p) = q;
  ss.pF(p) = q, ss.ph(p) = w.h, ss.pT(p) = tw;
  if (sh.frac) ss.pV(p) = w.v;
}
// A draw of the condenser's whole liquid: its liquid and the decanted water, the enthalpy and
// the molar volume theirs together.
void add_decanted_water(const Shape& sh, const StageState& s, StreamState& ss, Int p, Real tw) {
  const Int iw = UU_KDXC13.i(uufw::WATER);
  const Real q = decanted_flow(), f = ss.pF(p), tot = f + q;
  const FreeWater w = free_water_at(s, ss, tw);
  if (iw >= 1) ss.pc(iw, p) += q;
  if (tot != 0.0) {
    ss.ph(p) = (f * ss.ph(p) + q * w.h) / tot;
    if (sh.frac) ss.pV(p) = (f * ss.pV(p) + q * w.v) / tot;
  }
  ss.pF(p) = tot;
}

// Each product's flow, component row and state from the stage it leaves.
void product_states(const Shape& sh, const StageState& s, StreamState& ss, Real tsub) {
  const Int nc = sh.nc;
  const bool frac = sh.frac;
  const Real tw = sh.fw && UU_KDXRC1.i(uurc1::SUBCOOL) >= 1 ? tsub : s.T(1);
  for (Int p = 1; p <= sh.nprod; ++p) {
    const Int t = ss.ptype(p), k = kind_of(t), j = ss.pstage(p);
    const Real f = draw_factor(sh, s, ss, p);
    for (Int i = 1; i <= sh.nctot; ++i) ss.pc(i, p) = 0.0;
    if (k == 1) {
      const Real tv = sh.tv ? s.TV(j) : s.T(j);
      ss.pF(p) = f * s.Vt(j);
      ss.ph(p) = phase_property(true, false, tv, s.P(j), &s.y(1, j), ss, j);
      if (frac) ss.pV(p) = phase_property(true, true, tv, s.P(j), &s.y(1, j), ss, j);
      ss.pT(p) = tv;
      for (Int i = 1; i <= nc; ++i) ss.pc(i, p) = f * s.v(i, j);
    } else {
      const bool sub = j == 1 && UU_KDXRC1.i(uurc1::SUBCOOL) >= 1 && UU_KDXRC1.i(24) == 0;
      const Real tl = sub ? tsub : s.T(j);
      ss.pF(p) = f * s.Lt(j);
      ss.ph(p) = phase_property(false, false, tl, s.P(j), &s.x(1, j), ss, j);
      if (frac) ss.pV(p) = phase_property(false, true, tl, s.P(j), &s.x(1, j), ss, j);
      ss.pT(p) = tl;
      for (Int i = 1; i <= nc; ++i) ss.pc(i, p) = f * s.l(i, j);
      if (k == 3) free_water_draw(sh, s, ss, p, tw);
      else if (decants(sh, j, t)) add_decanted_water(sh, s, ss, p, tw);
    }
    ss.pP(p) = s.P(j);
  }
}

// An open feed's flash unknowns at the column's own split of it (open_feed_start).
void open_feed_flash(const Layout& lay, const Shape& sh, StreamState& ss, Int k) {
  OpenFeedStart s;
  s.nc = sh.nc, s.iw = UU_KDXC13.i(uufw::WATER);
  s.fw = sh.fw && ss.wf.size() >= k;
  s.wonly = lay.water_only(k);
  s.ids = ss.ids.data();
  const Int j = open_feed_stage(ss, k);
  if (j >= 1 && ss.opt.size() >= 6 * j)
    for (int w = 0; w < 6; ++w) s.opt[w] = ss.opt(6 * (j - 1) + 1 + w);
  s.p = ss.pfl(k), s.t = ss.tfl(k), s.hf = ss.hf(k);
  for (Int i = 1; i <= sh.nc; ++i) s.x.push_back(ss.xf(i, k)), s.y.push_back(ss.yf(i, k));
  s.vf = ss.vf(k), s.hl = ss.hl(k), s.hv = ss.hv(k), s.wf = s.fw ? ss.wf(k) : 0.0;
  open_feed_start(s);
  for (Int i = 1; i <= sh.nc; ++i) ss.xf(i, k) = s.x[size_t(i - 1)], ss.yf(i, k) = s.y[size_t(i - 1)];
  ss.tfl(k) = s.t, ss.vf(k) = s.vf, ss.hl(k) = s.hl, ss.hv(k) = s.hv, ss.sx(k) = s.sx, ss.sy(k) = s.sy;
  if (s.fw) ss.wf(k) = s.wf;
}

struct Packer : Sink {
  const Shape& sh;
  const StageState& s;
  StreamState& ss;
  const Vectors& out;
  Int n = 0;
  Real fmax = 0.0, fpmax = 0.0, flb = 0.0;
  Packer(const Shape& h, const StageState& t, StreamState& c, const Vectors& o) : sh(h), s(t), ss(c), out(o) {}

  void put(Real x, Real lo, Real hi, Real sc) { out.x(n) = x, out.lo(n) = lo, out.hi(n) = hi, out.scale(n) = sc; }
  void temperature(Real t) {
    const Real x = pack_state() * std::max(tmin(), std::min(tmax(), t));
    put(x, std::max(0.1 * x, pack_state() * tmin()), std::min(10.0 * x, pack_state() * tmax()), 100.0 * pack_state());
  }
  void pressure(Real p, bool feed) {
    const Real x = p / sp();
    put(x, std::max(1.0, std::min(0.01 * p, 100.0)) / sp(), feed ? 1000.0 * p / sp() : 1000.0 * std::fabs(x),
        0.1 * x);
  }
  void enthalpy(Real h) {
    const Real x = h / sh_w4();
    put(x, -1000.0 * std::fabs(x), 1000.0 * std::fabs(x), 0.1);
  }

  void feed(Int k, Int slot) {
    const Real big = 1000.0 * fmax / sf(), sc = 0.5 * fmax / sf();
    if (sh.frac) {
      switch (slot) {
        case 1: put(ss.F(k) / sf(), 0.0, big, sc); break;
        case 2: temperature(ss.Tf.size() ? ss.Tf(k) : 0.0); break;
        case 3: pressure(ss.Pf(k), true); break;
        case 4: enthalpy(ss.hf(k)); break;
        case 5: {
          const Real x = std::max(1.0e-6 / sv(), (ss.Vf.size() ? ss.Vf(k) : 0.0) / sv());
          put(x, 1.0e-6 / sv(), std::max(1.0e6 * x, 10.0), std::max(100.0 * x, 1.0));
          break;
        }
        default: put(ss.z(slot - 5, k), 0.0, 1.0, 0.2); break;
      }
      return;
    }
    if (slot <= sh.nctot) return put(ss.z(slot, k) * ss.F(k) / sf(), flb, big, sc);
    if (slot == sh.nctot + 1) return put(ss.F(k) / sf(), 0.0, big, sc);
    if (slot == sh.nctot + 2) return enthalpy(ss.hf(k));
    pressure(ss.Pf(k), true);
  }

  void product(Int p, Int slot) {
    const Real big = 1000.0 * fpmax / sf(), sc = 0.5 * fpmax / sf();
    if (sh.frac) {
      switch (slot) {
        case 1: put(ss.pF(p) / sf(), 0.0, big, sc); break;
        case 2: temperature(ss.pT(p)); break;
        case 3: pressure(ss.pP(p), false); break;
        case 4: enthalpy(ss.ph(p)); break;
        case 5: {
          const Real x = ss.pV(p) / sv();
          put(x, 1.0e-6 / sv(), 1.0e6 * x, 100.0 * x);
          break;
        }
        default: {
          const Int i = slot - 5, j = ss.pstage(p);
          Real z = 0.0;
          if (ss.pF(p) > 0.0) z = ss.pc(i, p) / ss.pF(p);
          else z = kind_of(ss.ptype(p)) == 1 ? s.y(i, j) : s.x(i, j);
          put(z, 0.0, 1.0, 0.2);
          break;
        }
      }
      return;
    }
    if (slot <= sh.nctot) return put(ss.pc(slot, p) / sf(), flb, big, sc);
    if (slot == sh.nctot + 1) return put(ss.pF(p) / sf(), 0.0, big, sc);
    if (slot == sh.nctot + 2) return enthalpy(ss.ph(p));
    pressure(ss.pP(p), false);
  }

  void var(const Item& it) override {
    ++n;
    switch (it.kind) {
      case K::FEED: feed(it.a, it.b); break;
      case K::HEATIN: put(ss.qin(it.a) / sfh(), -1000.0, 1000.0, 0.1); break;
      case K::PROD: product(it.a, it.b); break;
      case K::HEATOUT: {
        const Int j = ss.qoutst(it.a);
        Real q = 0.0;
        // What leaves as a heat stream is the stage's heat less what inlet heat streams bring.
        if (j >= 1 && j <= sh.nstg && bit0(ss.hbal(j))) {
          q = -ss.Q(j);
          for (Int h = 1; h <= sh.nqin; ++h)
            if (ss.qinst(h) == j) q += ss.qin(h);
        }
        ss.qout(it.a) = q;
        // The condenser's stream carries its duty less the subcooling duty (watts).
        if (j == 1 && bit0(ss.hbal(1)) && UU_KDXRC1.i(uurc1::SUBCOOL) > 0) q -= KDXR_KDXRC5.r(12);
        put(q / sfh(), -1000.0, 1000.0, 0.1);
        break;
      }
      case K::FL_LMFRC: put(ss.xf(it.b, it.a), 0.0, 1.0, 0.5); break;
      case K::FL_VMFRC: put(ss.yf(it.b, it.a), 0.0, 1.0, 0.5); break;
      case K::FL_X: flash_item(it.a, it.b); break;
      default: break;
    }
  }

  void flash_item(Int k, Int slot) {
    switch (slot) {
      case 1: put(ss.vf(k), -1000.0, 1000.0, 0.2); break;
      case 2: put(ss.wf.size() >= k ? ss.wf(k) : 0.0, -1000.0, 1.0, 0.2); break;
      case 3: enthalpy(ss.hl(k)); break;
      case 4: enthalpy(ss.hv(k)); break;
      case 5: temperature(ss.tfl(k)); break;
      default: pressure(ss.pfl(k), false); break;
    }
  }
};

struct Unpacker : Sink {
  const Shape& sh;
  StreamState& ss;
  RVec x;
  Int n = 0;
  std::vector<Real> fz;  // a feed's unpacked fractions, normalised when its block is complete
  Unpacker(const Shape& h, StreamState& c, RVec v) : sh(h), ss(c), x(v) {}

  void feed(Int k, Int slot, Real v) {
    if (sh.frac) {
      switch (slot) {
        case 1: ss.F(k) = sf() * v; break;
        case 2:
          if (ss.Tf.size()) ss.Tf(k) = v / pack_state();
          break;
        case 3: ss.Pf(k) = sp() * v; break;
        case 4: ss.hf(k) = sh_w4() * v; break;
        case 5: if (ss.Vf.size()) ss.Vf(k) = sv() * v; break;
        default: ss.z(slot - 5, k) = v; break;
      }
      if (slot == sh.nsv) {
        // The flow carries the fractions' sum, so that the component flows are flow times fraction
        // whatever the fractions add up to.
        Real s = 0.0;
        for (Int i = 1; i <= sh.nc; ++i) s += ss.z(i, k);
        if (sh.flashes) {
          ss.FB(k) = ss.F(k);
        } else if (s > 0.0) {
          for (Int i = 1; i <= sh.nc; ++i) ss.z(i, k) /= s;
          ss.F(k) *= s;
        }
      }
      return;
    }
    if (slot <= sh.nctot) {
      ss.z(slot, k) = v;
      if (slot == sh.nctot) {
        Real s = 0.0;
        for (Int i = 1; i <= sh.nctot; ++i) s += ss.z(i, k);
        if (s > 0.0)
          for (Int i = 1; i <= sh.nctot; ++i) ss.z(i, k) /= s;
        ss.F(k) = sf() * s;
        if (sh.flashes) ss.FB(k) = ss.F(k);
      }
      return;
    }
    if (slot == sh.nctot + 2) ss.hf(k) = sh_w4() * v;
    if (slot == sh.nctot + 3) ss.Pf(k) = sp() * v;
  }

  void product(Int p, Int slot, Real v) {
    if (sh.frac) {
      switch (slot) {
        case 1: ss.pF(p) = sf() * v; break;
        case 2: ss.pT(p) = v / pack_state(); break;
        case 3: ss.pP(p) = sp() * v; break;
        case 4: ss.ph(p) = sh_w4() * v; break;
        case 5: ss.pV(p) = sv() * v; break;
        default: ss.pc(slot - 5, p) = ss.pF(p) * v; break;
      }
      return;
    }
    if (slot <= sh.nctot) ss.pc(slot, p) = sf() * v;
    else if (slot == sh.nctot + 1) ss.pF(p) = sf() * v;
    else if (slot == sh.nctot + 2) ss.ph(p) = sh_w4() * v;
    else ss.pP(p) = sp() * v;
  }

  void var(const Item& it) override {
    ++n;
    const Real v = x(n);
    switch (it.kind) {
      case K::FEED: feed(it.a, it.b, v); break;
      case K::HEATIN: ss.qin(it.a) = sfh() * v; break;
      case K::PROD: product(it.a, it.b, v); break;
      case K::HEATOUT: ss.qout(it.a) = sfh() * v; break;
      case K::FL_LMFRC: ss.xf(it.b, it.a) = v; break;
      case K::FL_VMFRC: ss.yf(it.b, it.a) = v; break;
      case K::FL_X: flash_item(it.a, it.b, v); break;
      default: break;
    }
  }

  void flash_item(Int k, Int slot, Real v) {
    switch (slot) {
      case 1: {
        ss.vf(k) = v;
        Real a = 0.0, b = 0.0;
        for (Int i = 1; i <= sh.nc; ++i) a += ss.xf(i, k), b += ss.yf(i, k);
        ss.sx(k) = a, ss.sy(k) = b;
        break;
      }
      case 2:
        if (ss.wf.size() >= k) ss.wf(k) = v;
        break;
      case 3: ss.hl(k) = sh_w4() * v; break;
      case 4: ss.hv(k) = sh_w4() * v; break;
      case 5: ss.tfl(k) = v / pack_state(); break;
      default: ss.pfl(k) = sp() * v; break;
    }
  }
};

}  // namespace

StreamState stream_state(const Shape& sh, IVec intv) {
  StreamState ss;
  Real* rwork = DMS_WORK.i(dmsw::RAREA) >= 1 ? &DMS_PLEX[DMS_WORK.i(dmsw::RAREA) - 1].r : nullptr;
  Int* iwork = DMS_WORK.i(dmsw::IAREA) >= 1 ? &DMS_PLEX[DMS_WORK.i(dmsw::IAREA) - 1].i : nullptr;
  const Int nf = sh.nfeed, np = sh.nprod, ns = sh.nstg, nct = sh.nctot;
  auto rw = [&](const auto& rec, int w, Int n) { return at(rwork, rec.i(w), n); };
  auto iw = [&](const auto& rec, int w, Int n) { return at(iwork, rec.i(w), n); };
  ss.F = rw(KDXR_RDWORK, rdwork::FEEDF, nf), ss.z = mat(rw(KDXR_RDWORK, rdwork::ZFEED, nct * nf), nct, nf);
  ss.Tf = rw(KDXR_RDWRK2, rdwrk2::FEED_T, nf), ss.Pf = rw(KDXR_RDWORK, rdwork::FEED_P, nf),
  ss.hf = rw(KDXR_RDWORK, rdwork::FEED_H, nf);
  ss.Vf = rw(KDXR_RDWRK2, rdwrk2::FEED_VOL, nf), ss.FB = rw(KDXR_RDWORK, rdwork::FEED_FB, nf);
  ss.qin = rw(KDXR_RDWORK, rdwork::QIN, sh.nqin), ss.qinst = iw(KDXR_RDWORK, rdwork::QIN_STAGE, sh.nqin);
  ss.qout = rw(KDXR_RDWORK, rdwork::QOUT, sh.nqout), ss.qoutst = iw(KDXR_RDWORK, rdwork::QOUT_STAGE, sh.nqout);
  ss.hbal = iw(KDXR_RDWORK, rdwork::HEAT_BAL, ns);
  ss.ptype = iw(KDXR_RDWORK, rdwork::PROD_KIND, np), ss.pstage = iw(KDXR_RDWORK, rdwork::PROD_STAGE, np);
  ss.pF = rw(KDXR_RDWORK, rdwork::PROD_FLOW, np), ss.ph = rw(KDXR_RDWORK, rdwork::PROD_H, np),
  ss.pP = rw(KDXR_RDWORK, rdwork::PROD_P, np);
  ss.pT = rw(KDXR_RDWRK2, rdwrk2::PROD_T, np), ss.pV = rw(KDXR_RDWRK2, rdwrk2::PROD_VOL, np);
  ss.pc = mat(rw(KDXR_RDWORK, rdwork::PROD_COMP, nct * np), nct, np);
  ss.vf = rw(UU_KDXC15, 3, nf), ss.hl = rw(UU_KDXC15, 5, nf), ss.hv = rw(UU_KDXC15, 6, nf);
  ss.xf = mat(rw(UU_KDXC15, 7, nct * nf), nct, nf), ss.yf = mat(rw(UU_KDXC15, 8, nct * nf), nct, nf);
  ss.sl = iw(UU_KDXC15, 1, nf), ss.sv = iw(UU_KDXC15, 2, nf), ss.fflash = iw(KDXR_RDWORK, rdwork::LFDSPL, nf);
  ss.tfl = rw(KDXR_RDWRK2, rdwrk2::FEED_TFLASH, nf), ss.pfl = rw(KDXR_RDWRK2, rdwrk2::FEED_PFLASH, nf);
  ss.sx = rw(KDXR_RDWRK2, rdwrk2::FEED_SUMX, nf), ss.sy = rw(KDXR_RDWRK2, rdwrk2::FEED_SUMY, nf);
  ss.wf = rw(KDXR_RDWRK2, rdwrk2::FEED_WATER, nf);
  ss.ftot = rw(KDXR_RDWORK, rdwork::FTOT, ns), ss.hfeed = rw(KDXR_RDWORK, rdwork::HFEED, ns),
  ss.noslot = iw(KDXR_RDWORK, rdwork::NOFEED, ns);
  const Int rows = KDXR_KDXC32.i(4);
  ss.slots = mat(rw(KDXR_RDWORK, rdwork::FEED_COMP, nct * std::max<Int>(rows, 1)), nct, std::max<Int>(rows, 1));
  ss.sid = iw(KDXR_RDWORK, rdwork::INLET_IDS, 2 * (nf + sh.nqin));
  ss.opt = inl(intv, 20, 6 * ns), ss.ids = inl(intv, 7, sh.nc);
  return ss;
}

bool streams_complete(const Shape& sh, const StreamState& ss) {
  const bool feeds = sh.nfeed < 1 || (ss.F.size() && ss.z.rows() && ss.Pf.size() && ss.hf.size() && ss.FB.size() &&
                                      ss.vf.size() && ss.xf.rows() && ss.yf.rows() && ss.hl.size() &&
                                      ss.hv.size() && ss.sl.size() && ss.sv.size() && ss.fflash.size() &&
                                      (!sh.flashes || (ss.tfl.size() && ss.pfl.size() && ss.sx.size() && ss.sy.size() &&
                                                       (!sh.fw || ss.wf.size()))));
  const bool prods = sh.nprod < 1 || (ss.ptype.size() && ss.pstage.size() && ss.pF.size() && ss.ph.size() &&
                                      ss.pP.size() && ss.pc.rows() && (!sh.frac || (ss.pT.size() && ss.pV.size())));
  const bool heat = (sh.nqin < 1 || (ss.qin.size() && ss.qinst.size())) &&
                    (sh.nqout < 1 || (ss.qout.size() && ss.qoutst.size()));
  return feeds && prods && heat && ss.ftot.size() && ss.hfeed.size() && ss.noslot.size() && ss.ids.size();
}

Real feed_flow_bound(const Shape& sh, const StreamState& ss) {
  Real fmax = 0.0;
  for (Int k = 1; k <= sh.nfeed; ++k) fmax = std::max(fmax, ss.F(k));
  return -1.0e-4 * fmax / sf();
}

void pack_streams(const Layout& lay, const Shape& sh, const StageState& s, StreamState& ss, const Vectors& out,
                  Real tsub) {
  product_states(sh, s, ss, tsub);
  if (sh.flashes)
    for (Int k = 1; k <= sh.nfeed; ++k)
      if (bit0(ss.fflash(k))) open_feed_flash(lay, sh, ss, k);
  Packer p(sh, s, ss, out);
  for (Int k = 1; k <= sh.nfeed; ++k) p.fmax = std::max(p.fmax, ss.F(k));
  for (Int k = 1; k <= sh.nprod; ++k) p.fpmax = std::max(p.fpmax, ss.pF(k));
  p.flb = -1.0e-4 * p.fmax / sf();
  lay.variables(p);
}

void unpack_streams(const Layout& lay, const Shape& sh, StreamState& ss, RVec x) {
  for (Int j = 1; j <= sh.nstg; ++j) ss.ftot(j) = 0.0, ss.hfeed(j) = 0.0;
  for (Int k = 1; k <= ss.slots.rows() * ss.slots.cols(); ++k) ss.slots.data()[k - 1] = 0.0;
  Unpacker u(sh, ss, x);
  lay.variables(u);
}

namespace {

// The feeds the column flashes are flashed at their own pressure, as the set-up splits them for the
// column's own methods and as the report and the end-of-run audit read them; at the pressure of
// their stage a feed above it would flash harder in the open system than in the column the block
// describes (its vapour reaching the stage above). The split reads one pressure a stage, so
// flashed feeds sharing a stage at different pressures go in rounds: round(k) is the call that
// splits feed k (0: a feed entering whole, split in the first call).
struct FeedRounds {
  std::vector<Int> round;
  Int count = 1;
};

Int flash_stage(const StreamState& ss, Int k) { return ss.sl(k) >= 1 ? ss.sl(k) : ss.sv(k); }

FeedRounds feed_rounds(const Shape& sh, const StreamState& ss) {
  FeedRounds fr;
  fr.round.assign(size_t(sh.nfeed), 0);
  for (Int k = 1; k <= sh.nfeed; ++k) {
    if (!bit0(ss.fflash(k)) || flash_stage(ss, k) < 1) continue;
    Int r = 1;
    for (bool clash = true; clash;) {
      clash = false;
      for (Int m = 1; m < k && !clash; ++m)
        clash = fr.round[size_t(m - 1)] == r && flash_stage(ss, m) == flash_stage(ss, k) && ss.Pf(m) != ss.Pf(k);
      if (clash) ++r;
    }
    fr.round[size_t(k - 1)] = r;
    fr.count = std::max(fr.count, r);
  }
  return fr;
}

// The stage pressures and flash switches of round r: its feeds flashed at their own pressure.
void round_inputs(const Shape& sh, const StreamState& ss, RVec p, const FeedRounds& fr, Int r, std::vector<Real>& pr,
                  std::vector<Int>& flags) {
  pr.assign(p.data(), p.data() + p.size());
  flags.assign(size_t(sh.nfeed), 0);
  for (Int k = 1; k <= sh.nfeed; ++k) {
    const Int q = fr.round[size_t(k - 1)];
    if (q == r) {
      flags[size_t(k - 1)] = ss.fflash(k);
      const Int j = flash_stage(ss, k);
      if (j >= 1 && j <= p.size()) pr[size_t(j - 1)] = ss.Pf(k);
    } else if (q == 0) {
      flags[size_t(k - 1)] = ss.fflash(k);
    }
  }
}

}  // namespace

Int open_feed_stage(const StreamState& ss, Int k) { return flash_stage(ss, k); }

namespace {
void bring_feeds(const Shape& sh, StreamState& ss);
}  // namespace

void distribute_feeds(const Shape& sh, StreamState& ss, RVec p) {
  const Int nf = sh.nfeed, nct = sh.nctot;
  if (nf < 1) return;
  if (sh.flashes) {
    // Open feeds keep the split their unknowns hold; every other feed enters whole as one phase,
    // all liquid unless it has vapour (its vapour fraction goes to 0 or 1 with it: a fraction
    // between would bring only that share of a feed held in one phase).
    for (Int k = 1; k <= nf; ++k) {
      if (bit0(ss.fflash(k))) continue;
      const bool vapour = ss.vf(k) > 0.0;
      ss.vf(k) = vapour ? 1.0 : 0.0;
      for (Int i = 1; i <= nct; ++i) ss.xf(i, k) = vapour ? 0.0 : ss.z(i, k), ss.yf(i, k) = vapour ? ss.z(i, k) : 0.0;
      ss.hl(k) = vapour ? 0.0 : ss.hf(k), ss.hv(k) = vapour ? ss.hf(k) : 0.0;
      if (sh.fw && ss.wf.size() >= k) ss.wf(k) = 0.0;
    }
    return bring_feeds(sh, ss);
  }
  Real d = 0.0;
  const Real pert = DU_RDREA4.r(14);
  const Int values = 0;
  auto area = [](Int off) { return off > 0 ? &DMS_PLEX[off - 1] : nullptr; };
  const IVec none;
  const FeedRounds fr = feed_rounds(sh, ss);
  const std::vector<Real> vf0(ss.vf.data(), ss.vf.data() + nf);
  const size_t n1 = size_t(nf), n2 = size_t(nct * nf);
  std::vector<Real> pr, vf(n1, 0.0), xf(n2, 0.0), yf(n2, 0.0), hl(n1, 0.0), hv(n1, 0.0), fb(n1, 0.0);
  std::vector<Int> flags;
  for (Int r = 1; r <= fr.count; ++r) {
    round_inputs(sh, ss, p, fr, r, pr, flags);
    // The first round writes in place; a later one into scratch, of which its own feeds are kept.
    const bool first = r == 1;
    if (!first) vf = vf0, xf.assign(xf.size(), 0.0), yf.assign(yf.size(), 0.0);
    RVec v = first ? ss.vf : RVec(vf.data(), nf);
    RVec x = first ? RVec(ss.xf.data(), nct * nf) : RVec(xf.data(), nct * nf);
    RVec y = first ? RVec(ss.yf.data(), nct * nf) : RVec(yf.data(), nct * nf);
    RVec l = first ? ss.hl : RVec(hl.data(), nf), h = first ? ss.hv : RVec(hv.data(), nf);
    RVec b = first ? ss.FB : RVec(fb.data(), nf);
    RFDFLS(ss.opt, ss.ids, RVec(pr.data(), p.size()), ss.F, RVec(ss.z.data(), nct * nf), ss.sl, ss.sv, v, x, y, l, h,
           ss.hf, IVec(flags.data(), nf), &d, &d, &d, &d, &d, &d, &d, &d, &d, &d, &d, &d, none, none, RVec(&d, 1),
           RVec(&d, 1), area(DMS_STWKWK.i(stwk::IAREA)), area(DMS_STWKWK.i(stwk::RAREA)), pert, values, b, RVec(),
           ss.sid);
    if (first) continue;
    for (Int k = 1; k <= nf; ++k) {
      if (fr.round[size_t(k - 1)] != r) continue;
      ss.vf(k) = vf[size_t(k - 1)], ss.hl(k) = hl[size_t(k - 1)], ss.hv(k) = hv[size_t(k - 1)];
      ss.FB(k) = fb[size_t(k - 1)];
      for (Int i = 1; i <= nct; ++i)
        ss.xf(i, k) = xf[size_t((k - 1) * nct + i - 1)], ss.yf(i, k) = yf[size_t((k - 1) * nct + i - 1)];
    }
  }
  bring_feeds(sh, ss);
}

namespace {

// Each feed's parts onto the stage feed totals and slots, as the split left them. An open feed of
// a column with free water brings its free water with its liquid part (whose enthalpy lumps it).
void bring_feeds(const Shape& sh, StreamState& ss) {
  const Int nf = sh.nfeed, nct = sh.nctot, iw = UU_KDXC13.i(uufw::WATER);
  for (Int k = 1; k <= nf; ++k) {
    const Real v = std::clamp(ss.vf(k), 0.0, 1.0), fv = ss.FB(k) * v, fl = ss.FB(k) * (1.0 - v);
    const Real w = (sh.fw && sh.flashes && ss.wf.size() >= k && iw >= 1 && iw <= nct) ? std::max(0.0, ss.wf(k)) : 0.0;
    const Int sl = ss.sl(k), sv2 = ss.sv(k);
    if (sl >= 1 && sl <= sh.nstg) ss.ftot(sl) += fl, ss.hfeed(sl) += fl * ss.hl(k);
    if (sv2 >= 1 && sv2 <= sh.nstg) ss.ftot(sv2) += fv, ss.hfeed(sv2) += fv * ss.hv(k);
    Int row = 0;
    for (Int j = 1; j <= sh.nstg; ++j) {
      if (bit0(ss.noslot(j))) continue;
      ++row;
      if (row > ss.slots.cols()) break;
      for (Int i = 1; i <= nct; ++i) {
        if (j == sl) ss.slots(i, row) += ss.FB(k) * ((1.0 - v - w) * ss.xf(i, k) + (i == iw ? w : 0.0));
        if (j == sv2) ss.slots(i, row) += fv * ss.yf(i, k);
      }
    }
  }
}

}  // namespace

void feed_split_derivatives(const Shape& sh, StreamState& ss, RVec p, FeedSplitDerivs& d) {
  const Int nf = sh.nfeed, nct = sh.nctot;
  d.size(nct, std::max<Int>(nf, 0));
  if (nf < 1) return;
  Real none = 0.0;
  std::vector<Real> work(size_t(nct), 0.0);
  const Int derivs = 1;
  auto area = [](Int off) { return off > 0 ? &DMS_PLEX[off - 1] : nullptr; };
  const IVec empty;
  const FeedRounds fr = feed_rounds(sh, ss);
  FeedSplitDerivs later;
  later.size(nct, nf);
  std::vector<Real> pr;
  std::vector<Int> flags;
  for (Int r = 1; r <= fr.count; ++r) {
    round_inputs(sh, ss, p, fr, r, pr, flags);
    FeedSplitDerivs& o = r == 1 ? d : later;
    RFDFLS(ss.opt, ss.ids, RVec(pr.data(), p.size()), ss.F, RVec(ss.z.data(), nct * nf), ss.sl, ss.sv, ss.vf, RVec(),
           RVec(), RVec(), RVec(), ss.hf, IVec(flags.data(), nf), o.lcdf.data(), o.lcdh.data(), o.lcdp.data(),
           o.vcdf.data(), o.vcdh.data(), o.vcdp.data(), o.lqdf.data(), o.lqdh.data(), o.lqdp.data(), o.vqdf.data(),
           o.vqdh.data(), o.vqdp.data(), empty, empty, RVec(&none, 1), RVec(work.data(), nct),
           area(DMS_STWKWK.i(stwk::IAREA)), area(DMS_STWKWK.i(stwk::RAREA)), DU_RDREA4.r(14), derivs, RVec(), ss.Tf,
           ss.sid);
    if (r == 1) continue;
    // A later round's feeds take their slices of the derivative arrays.
    for (Int k = 1; k <= nf; ++k) {
      if (fr.round[size_t(k - 1)] != r) continue;
      const size_t a = size_t(nct * nct * (k - 1)), b = size_t(nct * (k - 1)), c = size_t(k - 1);
      for (size_t e = 0; e < size_t(nct * nct); ++e) d.lcdf[a + e] = later.lcdf[a + e], d.vcdf[a + e] = later.vcdf[a + e];
      for (size_t e = 0; e < size_t(nct); ++e) {
        for (auto [to, from] : {std::pair{&d.lcdh, &later.lcdh}, {&d.lcdp, &later.lcdp}, {&d.vcdh, &later.vcdh},
                                {&d.vcdp, &later.vcdp}})
          (*to)[b + e] = (*from)[b + e];
        const size_t q = c + size_t(nf) * e;
        d.lqdf[q] = later.lqdf[q], d.vqdf[q] = later.vqdf[q];
      }
      for (auto [to, from] : {std::pair{&d.lqdh, &later.lqdh}, {&d.lqdp, &later.lqdp}, {&d.vqdh, &later.vqdh},
                              {&d.vqdp, &later.vqdp}})
        (*to)[c] = (*from)[c];
    }
  }
}

}  // namespace kdx::cmb
