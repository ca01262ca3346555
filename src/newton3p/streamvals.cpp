// The stream-variable form's own unknowns behind the three-phase Newton system (values.h): the
// block's feeds, inlet and outlet heat streams and products, the top pressure, the pressure drops
// and section pressures, the condenser duty and the feeds' pressure drops. Products take their
// state from the phases of the stage they leave, so that a packed converged column satisfies its
// outlet rows. After unpacking, the stage pressures follow the profile the unknowns give and the
// feeds are split again onto the stages they enter.
// Not here (named where the walk meets them): the feed flashes of the system and the hydraulic
// groups.
#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/props/ppmon.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/feeds/feed_split.h"
#include "src/newton3p/rows.h"
#include "src/newton3p/values.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/hldvar.h"

namespace kdx::rd3 {
namespace {

bool flag_on(const IVec& v, Int j) { return j >= 1 && j <= v.size() && (v(j) & 1) != 0; }

struct Span {
  Real x = 0, u = 0, l = 0, s = 0;
  void out(Real& x0, Real& u0, Real& l0, Real& s0) const { x0 = x, u0 = u, l0 = l, s0 = s; }
};

// A pressure: its lower bound keeps it above 1 Pa and near a hundredth of itself.
Span pressure_box(Real p, Real p0) {
  const Real y = p / p0;
  return {y, 1000.0 * std::fabs(y), std::max(1.0, std::min(0.01 * p, 100.0)) / p0, 0.1 * y};
}
// A pressure difference, of either sign.
Span drop_box(Real v, Real p0) {
  const Real y = v / p0, m = 1000.0 * std::max(1.0, std::fabs(y));
  return {y, m, -m, 0.1 * y};
}
// A stream's temperature, inside the engine's range.
Span temperature_box(Real T, const Settings& se) {
  const Real t = std::max(se.tmin, std::min(se.tmax, T)) * se.t0;
  return {t, std::min(10.0 * t, se.tmax * se.t0), std::max(0.1 * t, se.tmin * se.t0), 100.0 * se.t0};
}
Span enthalpy_box(Real h, Real h0) {
  const Real y = h / h0;
  return {y, 1000.0 * std::fabs(y), -1000.0 * std::fabs(y), 0.1};
}
Span duty_box(Real q, Real fh) { return {q / fh, 1000.0, -1000.0, 0.1}; }
Real volume_scale() { return DU_RDREA4.r(18); }

}  // namespace

// The molar enthalpy (or volume) of a phase of item s at its temperature and pressure: liquid 1
// and the vapour with the item's property row, liquid 2 with its second row (free water: the
// row's water method in its first word).
Real ColumnValues::phase_enthalpy(int phase, Int s, bool volume) const {
  const Thermo& th = st_.th;
  const Int nc = sh_.nc, row = phase == 2 ? s + th.kop2 : s;
  if (th.idx.size() < nc || th.kops.size() < 6 * row) return 0.0;
  Int opt[6];
  for (int w = 0; w < 6; ++w) opt[w] = th.kops(6 * (row - 1) + 1 + w);
  if (phase == 2 && sh_.fw) opt[0] = opt[4];
  std::vector<Real> z(size_t(nc), 0.0);
  const RMat& f = phase == 1 ? st_.x1 : phase == 2 ? st_.x2 : st_.y;
  for (Int i = 1; i <= nc; ++i) z[size_t(i - 1)] = f(i, s);
  Real t = st_.T(s), p = st_.P(s), v = 0.0, dv = 0.0;
  Int n = nc, level = UU_KDXRC1.i(uurc1::PLEVEL), ctrl = UU_KDXRC1.i(10), code = 1, status = 0;
  if (volume) {
    if (phase == 3) PPMON_VOLV(&t, &p, z.data(), &n, th.idx.data(), opt, &level, &code, &v, &dv, &status);
    else PPMON_VOLL(&t, &p, z.data(), &n, th.idx.data(), opt, &level, &code, &v, &dv, &status);
  } else {
    if (phase == 3) PPMON_ENTHV(&t, &p, z.data(), &n, th.idx.data(), opt, &level, &ctrl, &code, &v, &dv, &status);
    else PPMON_ENTHL(&t, &p, z.data(), &n, th.idx.data(), opt, &level, &ctrl, &code, &v, &dv, &status);
  }
  return v;
}

// Product p's share of each phase of its stage, its flow, component flows, molar enthalpy and
// volume, temperature and pressure.
void ColumnValues::product_state(Int p) {
  Streams& str = st_.str;
  const size_t q = size_t(p - 1);
  const Int s = ls_.ostage[q], k = ls_.okind[q];
  Real flow = 0.0, e = 0.0, vol = 0.0;
  Real phi[4] = {0, 0, 0, 0};  // liquid 1, liquid 2, vapour, solids
  for (Int i = 1; i <= sh_.nctot; ++i) str.pc(i, p) = 0.0;
  if (s < 1 || s > sh_.nitem) {
    str.pf(p) = 0.0, str.ph(p) = 0.0;
    return;
  }
  const bool l1 = lay_.L1(s), l2 = lay_.L2(s), v = lay_.V(s), sol = lay_.S(s);
  // An absent phase gives nothing, whatever entry the outlet index names in its list.
  const auto share = [&](int ph, Int o, bool present) {
    const Int n = ph == 1 ? lay_.nd1(s) : ph == 2 ? lay_.nd2(s) : lay_.ndv(s);
    if (!present) return 0.0;
    if (o >= 0) return o < n ? draw(ph, s, o + 1) : 0.0;
    return o == -2 ? 1.0 : 0.0;
  };
  phi[0] = share(1, ls_.oo1[q], l1), phi[1] = share(2, ls_.oo2[q], l2), phi[2] = share(3, ls_.oov[q], v);
  const bool with1 = flag_on(ls_.sl1, s), split = flag_on(ls_.sd, s);
  // The item's solids as the unknowns hold them (the outlet rows read the same flows).
  Real S = 0.0;
  if (sol)
    for (Int m = 1; m <= sh_.nsolid && st_.s.cols() >= s; ++m) S += st_.s(m, s);
  const Real N[3] = {st_.L1(s), st_.L2(s), st_.V(s)};
  bool take[3] = {false, false, false};
  switch (k) {
    case 1: take[2] = v; break;
    case 2: take[0] = l1, phi[3] = (sol && with1) ? (split ? phi[0] : 1.0) : 0.0; break;
    case 3: take[1] = l2, phi[3] = (sol && !with1) ? (split ? phi[1] : 1.0) : 0.0; break;
    case 0: case -1:
      take[0] = l1, take[1] = l2, take[2] = k == -1 && v;
      phi[3] = sol ? (!split ? 1.0 : (!with1 ? phi[1] : phi[0])) : 0.0;
      break;
    default: break;
  }
  if (k >= -1 && k <= 3) {
    Real h[3] = {0, 0, 0}, vv[3] = {0, 0, 0};
    for (int ph = 0; ph < 3; ++ph) {
      if (!take[ph]) continue;
      flow += phi[ph] * N[ph];
      h[ph] = phase_enthalpy(ph + 1, s, false);
      if (sh_.sf) vv[ph] = phase_enthalpy(ph + 1, s, true);
      e += phi[ph] * N[ph] * h[ph], vol += phi[ph] * N[ph] * vv[ph];
      const RMat& f = ph == 0 ? st_.l1 : ph == 1 ? st_.l2 : st_.v;
      for (Int i = 1; i <= sh_.nc; ++i) str.pc(i, p) += phi[ph] * f(i, s);
    }
    if (phi[3] > 0.0 && sol && sh_.nsolid > 0) {
      // The solids it takes, each pure at the item's temperature.
      std::vector<Real> hs, dhs;
      if (solid_enthalpies(st_, sh_.nc, sh_.nsolid, s, hs, dhs) != 0) hs.assign(size_t(sh_.nsolid), 0.0);
      flow += phi[3] * S;
      for (Int m = 1; m <= sh_.nsolid && st_.s.cols() >= s; ++m) {
        str.pc(sh_.nc + m, p) = phi[3] * st_.s(m, s);
        e += phi[3] * st_.s(m, s) * hs[size_t(m - 1)];
      }
    }
    if (flow > 0.0) {
      e /= flow, vol /= flow;
    } else {
      // No flow: the state of the first phase it would take.
      e = vol = 0.0;
      for (int ph = 0; ph < 3 && e == 0.0; ++ph)
        if (take[ph]) e = h[ph], vol = vv[ph];
    }
  }
  str.pf(p) = flow, str.ph(p) = e, str.pp(p) = st_.P(s);
  if (sh_.sf) str.pt(p) = st_.T(s), str.pv(p) = vol;
  str.phi1(p) = phi[0], str.phi2(p) = phi[1], str.phiv(p) = phi[2], str.phis(p) = phi[3];
}

void ColumnValues::streams_before_pack() {
  Streams& str = st_.str;
  const Int np = sh_.nout;
  const bool laid = st_.fdtot.size() >= sh_.nin && st_.fdz.cols() >= sh_.nin && str.fh.size() >= sh_.nin &&
                    str.fp.size() >= sh_.nin && str.qin.size() >= sh_.nqin && str.qout.size() >= sh_.nqout &&
                    str.pc.cols() >= np && str.pf.size() >= np && str.ph.size() >= np && str.pp.size() >= np &&
                    str.phis.size() >= np && Int(ls_.ostage.size()) >= np &&
                    (!sh_.sf || (str.ft.size() >= sh_.nin && str.fv.size() >= sh_.nin && str.pt.size() >= np &&
                                 str.pv.size() >= np));
  if (!laid) return mark("the streams of the stream-variable form (their arrays are not laid out)");
  fmax_ = 0.0;
  for (Int f = 1; f <= sh_.nin; ++f) fmax_ = std::max(fmax_, st_.fdtot(f));
  pmax_ = 0.0;
  for (Int p = 1; p <= np; ++p) product_state(p), pmax_ = std::max(pmax_, str.pf(p));
  if (sh_.ff) open_feeds_before_pack();
  // Outlet heat streams: what an attached item takes in as heat streams less its duty, so that its
  // heat balance (duty = heat in - heat out) holds.
  for (Int h = 1; h <= sh_.nqout; ++h) {
    str.qout(h) = 0.0;
    const Int sq = lay_.code(ls_.hqout, h);
    const Int tsr_item = sh_.nsd + sh_.npitem + 1;
    for (Int j = 1; j <= sh_.nitem; ++j) {
      const Int stage = (sh_.tsr && j == tsr_item) ? sh_.nstg : j;
      if (!flag_on(ls_.hbal, j) || stage != sq) continue;
      Real qin = 0.0;
      for (Int g = 1; g <= sh_.nqin; ++g)
        if (lay_.code(ls_.hqin, g) == sq) qin += str.qin(g);
      str.qout(h) = qin - st_.Q(j);
    }
  }
}

// Where a pressure unknown lives: the specified pressures (top, then each section's end) and the
// pressure drops (sections, decanters, the items past them).
Int ColumnValues::pressure_slot(const Item& it) const {
  switch (it.kind) {
    case K::PSPEC:
      if (it.a == 1) return 1;
      for (Int m = 1; m <= sh_.nsec; ++m)
        if (lay_.code(ls_.pend, m) == it.a) return m + 1;
      return 0;
    case K::PDROP_SEC:
      for (Int m = 1; m <= sh_.nsec; ++m)
        if (lay_.code(ls_.pend, m) == it.b) return m;
      return 0;
    case K::PDROP_DEC: return sh_.nsec + it.b;
    case K::PDROP_PA: return sh_.nsec + sh_.ndec + it.b;
    default: return 0;
  }
}

bool ColumnValues::get_stream(const Item& it, Real& x, Real& u, Real& l, Real& s) const {
  const Streams& str = st_.str;
  const Real f0 = se_.f0, fh = se_.f0 * se_.h0, v0 = volume_scale(), miss = se_.rmiss;
  const Int nct = sh_.nctot, b = it.b;
  switch (it.kind) {
    case K::STRIN: {
      const Int f = it.a;
      const Real F = st_.fdtot(f), U = 1000.0 * fmax_ / f0, step = 0.5 * fmax_ / f0;
      Span r;
      if (sh_.sf) {
        if (b == 1) r = {F / f0, U, 0.0, step};
        else if (b == 2) r = temperature_box(str.ft(f), se_);
        else if (b == 3) r = pressure_box(str.fp(f), se_.p0);
        else if (b == 4) r = enthalpy_box(str.fh(f), se_.h0);
        else if (b == 5) {
          const Real y = std::max(1.0e-6 / v0, str.fv(f) / v0);
          r = {y, std::max(1.0e6 * y, 10.0), 1.0e-6 / v0, std::max(100.0 * y, 1.0)};
        } else {
          r = {st_.fdz(b - 5, f), 1.0, 0.0, 0.2};
        }
      } else if (b <= nct) {
        r = {st_.fdz(b, f) * F / f0, U, -1.0e-4 * fmax_ / f0, step};
      } else if (b == nct + 1) {
        r = {F / f0, U, 0.0, step};
      } else {
        r = b == nct + 2 ? enthalpy_box(str.fh(f), se_.h0) : pressure_box(str.fp(f), se_.p0);
      }
      r.out(x, u, l, s);
      return true;
    }
    case K::HEATIN: duty_box(str.qin(it.a), fh).out(x, u, l, s); return true;
    case K::HEATOUT: duty_box(str.qout(it.a), fh).out(x, u, l, s); return true;
    case K::STROUT: {
      const Int p = it.a;
      const Real F = str.pf(p), U = 1000.0 * pmax_ / f0, step = 0.5 * pmax_ / f0;
      Span r;
      if (sh_.sf) {
        if (b == 1) r = {F / f0, U, 0.0, step};
        else if (b == 2) r = temperature_box(str.pt(p), se_);
        else if (b == 3) r = pressure_box(str.pp(p), se_.p0);
        else if (b == 4) r = enthalpy_box(str.ph(p), se_.h0);
        else if (b == 5) {
          const Real y = str.pv(p) / v0;
          r = {y, 1.0e6 * y, 1.0e-6 / v0, 100.0 * y};
        } else {
          const Int i = b - 5, s0 = ls_.ostage[size_t(p - 1)], k = ls_.okind[size_t(p - 1)];
          Real z = 0.0;
          if (F > 0.0) z = str.pc(i, p) / F;
          else if (s0 >= 1 && s0 <= sh_.nitem)
            z = k == 0 ? st_.xt(i, s0) : k == 1 ? st_.y(i, s0) : k == 2 ? st_.x1(i, s0) : st_.x2(i, s0);
          r = {z, 1.0, 0.0, 0.2};
        }
      } else if (b <= nct) {
        r = {str.pc(b, p) / f0, U, -1.0e-4 * fmax_ / f0, step};
      } else if (b == nct + 1) {
        r = {F / f0, U, 0.0, step};
      } else {
        r = b == nct + 2 ? enthalpy_box(str.ph(p), se_.h0) : pressure_box(str.pp(p), se_.p0);
      }
      r.out(x, u, l, s);
      return true;
    }
    case K::PRESSURE_1: pressure_box(st_.P(1), se_.p0).out(x, u, l, s); return true;
    case K::PDROP_COND: case K::PDROP_SC: {
      const int w = it.kind == K::PDROP_COND ? 2 : sh_.variable(12) ? 3 : 4;
      if (!dms::below_marker(KDXR_KDXDP.r(w), miss)) KDXR_KDXDP.r(w) = 0.0;
      drop_box(KDXR_KDXDP.r(w), se_.p0).out(x, u, l, s);
      return true;
    }
    case K::PSPEC: case K::PDROP_SEC: case K::PDROP_DEC: case K::PDROP_PA: {
      const Int at = pressure_slot(it);
      const RVec& a = it.kind == K::PSPEC ? str.pspec : str.pdrop;
      if (at < 1 || at > a.size()) return mark("the pressure sections of the stream-variable form"), true;
      (it.kind == K::PSPEC ? pressure_box(a(at), se_.p0) : drop_box(a(at), se_.p0)).out(x, u, l, s);
      return true;
    }
    case K::TCOND_HDUTY: {
      const Int c = KDXR_RDREA9.i(31);
      const Real q = st_.Q(1) + (c > 0 && c <= st_.Q.size() ? st_.Q(c) : 0.0);
      KDXR_KDXRC5.r(16) = q;
      const Real y = q / fh, m = 1000.0 * std::max(0.001, std::fabs(y));
      x = y, u = m, l = -m, s = 0.1;
      return true;
    }
    case K::PRDROP: {
      if (it.a > str.fdrop.size()) return mark("the feed pressure drops of the stream-variable form"), true;
      drop_box(str.fdrop(it.a), se_.p0).out(x, u, l, s);
      return true;
    }
    case K::FLASH: return get_flash(it, x, u, l, s), true;
    default:
      return false;
  }
}

// The open feeds' flash unknowns from the column's own split of each (the set-up's flash at the
// feed's own pressure and enthalpy), brought onto their flash rows (open_feed_start): the
// temperature at which the parts carry the feed's enthalpy, the incipient phase of a feed in
// one phase, with free water the hydrocarbon liquid and the free water's share.
void ColumnValues::open_feeds_before_pack() {
  const colstate::FeedArrays& fa = st_.feeds;
  const Streams& str = st_.str;
  const Int n = sh_.nc;
  start_.assign(size_t(sh_.nin), OpenFeedStart{});
  if (sh_.nsolid > 0) return mark("the open feed flashes of a column with solids");
  if (fa.xf.cols() < sh_.nin || fa.yf.cols() < sh_.nin || fa.vf.size() < sh_.nin || fa.hl.size() < sh_.nin ||
      fa.hv.size() < sh_.nin || str.ft.size() < sh_.nin || str.fp.size() < sh_.nin || str.fh.size() < sh_.nin ||
      (sh_.fw && str.fwf.size() < sh_.nin))
    return mark("the open feed flashes (their arrays are not laid out)");
  for (Int f = 1; f <= sh_.nin; ++f) {
    if (!flag_on(ls_.fl, f)) continue;
    OpenFeedStart& s = start_[size_t(f - 1)];
    // A feed of water alone: its liquid is pure water (no free water beside it: its share holds
    // the liquid's distance from saturation).
    s.nc = n, s.iw = sh_.kw, s.fw = sh_.fw, s.wonly = f <= ls_.sg.size() && (ls_.sg(f) & 1) != 0;
    s.ids = st_.th.idx.data();
    const Int j = lay_.code(ls_.dest1, f) >= 1 ? lay_.code(ls_.dest1, f) : lay_.code(ls_.dest2, f);
    for (int w = 1; w <= 6; ++w) s.opt[w - 1] = st_.th.kops.size() >= 6 * j && j >= 1 ? st_.th.kops(6 * (j - 1) + w) : 0;
    s.p = str.fp(f), s.t = str.ft(f), s.hf = str.fh(f);
    for (Int i = 1; i <= n; ++i) s.x.push_back(fa.xf(i, f)), s.y.push_back(fa.yf(i, f));
    s.vf = fa.vf(f), s.hl = fa.hl(f), s.hv = fa.hv(f);
    // (the column's split lumps any free water with the liquid: its share is found anew)
    s.wf = 0.0;
    if (!st_.th.rig || st_.th.idx.size() < n) continue;
    open_feed_start(s);
  }
}

Int ColumnValues::full_flash_slot(Int f, Int b) const {
  const Int n = sh_.nc, g = f <= ls_.sg.size() && (ls_.sg(f) & 1) != 0 ? 1 : n;
  if (b <= g) return g == n ? b : sh_.kw;
  if (b <= 2 * g) return n + (g == n ? b - g : sh_.kw);
  return 2 * n + (b - 2 * g);
}

// Open feed f's flash group as open_feeds_before_pack left it: the parts' fractions, the vapour
// fraction, the free water's share, the parts' molar enthalpies, temperature and pressure.
void ColumnValues::get_flash(const Item& it, Real& x, Real& u, Real& l, Real& s) const {
  const Int f = it.a, k = full_flash_slot(it.a, it.b), n = sh_.nc, w = sh_.fw ? 1 : 0;
  if (it.p != n && (sh_.kw < 1 || sh_.kw > n)) return mark("the open feed flashes of water alone (no water component)");
  if (Int(start_.size()) < f || Int(start_[size_t(f - 1)].x.size()) < n || st_.str.fp.size() < f)
    return mark("the open feed flashes (their arrays are not laid out)");
  const OpenFeedStart& o = start_[size_t(f - 1)];
  Span r;
  if (k <= n) r = {o.x[size_t(k - 1)], 1.0, 0.0, 0.5};
  else if (k <= 2 * n) r = {o.y[size_t(k - n - 1)], 1.0, 0.0, 0.5};
  else if (k == 2 * n + 1) r = {o.vf, 1000.0, -1000.0, 0.2};
  else if (w == 1 && k == 2 * n + 2) r = {o.wf, 1.0, -1000.0, 0.2};
  else if (k == 2 * n + 2 + w) r = enthalpy_box(o.hl, se_.h0);
  else if (k == 2 * n + 3 + w) r = enthalpy_box(o.hv, se_.h0);
  else if (k == 2 * n + 4 + w) r = temperature_box(o.t, se_);
  else r = pressure_box(st_.str.fp(f), se_.p0);
  r.out(x, u, l, s);
}

bool ColumnValues::set_stream(const Item& it, Real x) {
  Streams& str = st_.str;
  const Real f0 = se_.f0, fh = se_.f0 * se_.h0;
  const Int nct = sh_.nctot, nc = sh_.nc, b = it.b;
  switch (it.kind) {
    case K::STRIN: {
      const Int f = it.a;
      const bool copy = sh_.ff && st_.feeds.fb.size() >= f;
      // The composition comes in as it stands and is normalised once the last of it is taken.
      const auto normalise = [&](Int n) {
        Real sum = 0.0;
        for (Int i = 1; i <= n; ++i) sum += st_.fdz(i, f);
        if (sum > 0.0)
          for (Int i = 1; i <= nct; ++i) st_.fdz(i, f) /= sum;
        return sum;
      };
      if (sh_.sf) {
        if (b == 1) fflow_ = x * f0;
        else if (b == 2) str.ft(f) = x / se_.t0;
        else if (b == 3) str.fp(f) = x * se_.p0;
        else if (b == 4) str.fh(f) = x * se_.h0;
        else if (b == 5) str.fv(f) = x * volume_scale();
        else st_.fdz(b - 5, f) = x;
        if (b == 5 + nc) {
          if (copy) {
            st_.fdtot(f) = st_.feeds.fb(f) = fflow_;
          } else {
            const Real sum = normalise(nc);
            st_.fdtot(f) = sum > 0.0 ? fflow_ * sum : fflow_;
          }
        }
      } else if (b <= nct) {
        st_.fdz(b, f) = x;
      } else if (b == nct + 1) {
        st_.fdtot(f) = normalise(nct) * f0;
        if (copy) st_.feeds.fb(f) = st_.fdtot(f);
      } else if (b == nct + 2) {
        str.fh(f) = x * se_.h0;
      } else {
        str.fp(f) = x * se_.p0;
      }
      return true;
    }
    case K::HEATIN: str.qin(it.a) = x * fh; return true;
    case K::HEATOUT: str.qout(it.a) = x * fh; return true;
    case K::STROUT: {
      const Int p = it.a;
      if (sh_.sf) {
        if (b == 1) str.pf(p) = x * f0;
        else if (b == 2) str.pt(p) = x / se_.t0;
        else if (b == 3) str.pp(p) = x * se_.p0;
        else if (b == 4) str.ph(p) = x * se_.h0;
        else if (b == 5) str.pv(p) = x * volume_scale();
        else str.pc(b - 5, p) = str.pf(p) * x;
      } else if (b <= nct) {
        str.pc(b, p) = x * f0;
      } else if (b == nct + 1) {
        str.pf(p) = x * f0;
      } else if (b == nct + 2) {
        str.ph(p) = x * se_.h0;
      } else {
        str.pp(p) = x * se_.p0;
      }
      return true;
    }
    case K::PRESSURE_1: st_.P(1) = x * se_.p0, KDXR_KDXDP.r(1) = st_.P(1); return true;
    case K::PDROP_COND: KDXR_KDXDP.r(2) = x * se_.p0; return true;
    case K::PDROP_SC: KDXR_KDXDP.r(sh_.variable(12) ? 3 : 4) = x * se_.p0; return true;
    case K::PSPEC: case K::PDROP_SEC: case K::PDROP_DEC: case K::PDROP_PA: {
      const Int at = pressure_slot(it);
      RVec& a = it.kind == K::PSPEC ? str.pspec : str.pdrop;
      if (at >= 1 && at <= a.size()) a(at) = x * se_.p0;
      return true;
    }
    case K::TCOND_HDUTY: KDXR_KDXRC5.r(16) = x * fh; return true;
    case K::PRDROP:
      if (it.a <= str.fdrop.size()) str.fdrop(it.a) = x * se_.p0;
      return true;
    case K::FLASH: {
      // Kept until the feeds are laid onto the stages (the split routine would overwrite them).
      const Int f = it.a, w = 2 * nc + 5 + (sh_.fw ? 1 : 0), at = full_flash_slot(f, b);
      if (Int(open_.size()) < w * sh_.nin) open_.assign(size_t(w * sh_.nin), 0.0);
      if (at >= 1 && at <= w) open_[size_t((f - 1) * w + at - 1)] = x;
      return true;
    }
    default:
      return false;
  }
}

// Hold-ups and residence times the engine may vary, in the items' hold-up arrays.
void ColumnValues::pack_holdups(Int /*n*/, Int& k, RVec x, RVec upper, RVec lower, RVec step) {
  const Int n = sh_.nitem;
  if (st_.hupv.size() < n || st_.tauv.size() < n || st_.hupl.size() < n || st_.taul.size() < n)
    return mark("the hold-ups of the stream-variable form (their arrays are not laid out)");
  HLDVTX(k, st_.intv, st_.hupv.data(), st_.tauv.data(), st_.hupl.data(), st_.taul.data(), x.data(), lower.data(),
         upper.data(), step.data(), st_.realv);
}

void ColumnValues::unpack_holdups(Int /*n*/, Int& k, RVec x) {
  const Int n = sh_.nitem;
  if (st_.hupv.size() < n || st_.tauv.size() < n || st_.hupl.size() < n || st_.taul.size() < n)
    return mark("the hold-ups of the stream-variable form (their arrays are not laid out)");
  HLDXTV(k, x.data(), st_.intv, st_.hupv.data(), st_.tauv.data(), st_.hupl.data(), st_.taul.data(), st_.realv);
}

void ColumnValues::streams_after_unpack() {
  const Streams& str = st_.str;
  const Int nstg = sh_.nstg;
  // The stage pressures from the top pressure and the drops, where the unknowns give a profile.
  if (sh_.pv[1] && nstg >= 1) {
    const Real miss = se_.rmiss;
    KDXR_KDXDP.r(1) = st_.P(1);
    Int from = 2, m = UU_KDXRC1.i(uurc1::NSTGM1);
    // (a profile without a condenser drop of its own has none stored)
    if (sh_.ipk != 1 && nstg >= 2)
      st_.P(2) = st_.P(1) + (dms::below_marker(KDXR_KDXDP.r(2), miss) ? KDXR_KDXDP.r(2) : 0.0), from = 3, m = UU_KDXRC1.i(uurc1::NSTGM2);
    // The drop unknown of the system steps the stages (a column's drop beside a stored stage drop is
    // the one that moves); without one, the stored drops.
    const bool column_drop = sh_.variable(13) || !dms::below_marker(KDXR_KDXDP.r(3), miss);
    const Real step = !column_drop ? KDXR_KDXDP.r(3)
                      : (m > 0 && dms::below_marker(KDXR_KDXDP.r(4), miss) ? KDXR_KDXDP.r(4) / Real(m) : 0.0);
    for (Int j = from; j <= nstg; ++j) st_.P(j) = st_.P(j - 1) + step;
    for (Int j = nstg + 1; j <= sh_.nsd && j <= str.itemcode.size(); ++j)
      if (const Int c = str.itemcode(j); c < 0 && -c <= nstg) st_.P(j) = st_.P(-c);
    for (Int k = 1; sh_.nsd + k <= sh_.nitem; ++k) {
      if (k > str.papres.size() || k > str.pastage.size() || dms::below_marker(str.papres(k), miss)) continue;
      const Int g = str.pastage(k);
      if (g >= 1 && g <= nstg) st_.P(sh_.nsd + k) = st_.P(g);
    }
  }
  // The feeds split again from their unknowns and laid onto the stages they enter; an open
  // feed's split is its flash unknowns, the others enter whole.
  if (sh_.nin < 1) return;
  colstate::FeedArrays& fa = st_.feeds;
  if (fa.fb.size() < sh_.nin || fa.vf.size() < sh_.nin || fa.xf.cols() < sh_.nin || fa.ftot.size() < 1)
    return mark("the stage feed vectors of the stream-variable form");
  Real d = 0.0;
  const Int values = 0;
  const auto area = [](Int off) { return off > 0 ? &DMS_PLEX[off - 1] : nullptr; };
  const Int nct = sh_.nctot;
  RVec row1 = str.work105.size() >= 2 * nct ? str.work105.sub(1, nct) : RVec(&d, 1);
  RVec row2 = str.work105.size() >= 2 * nct ? str.work105.sub(nct + 1, nct) : RVec(&d, 1);
  const Int nf = sh_.nin;
  std::vector<SplitRound> rounds = split_rounds(sh_, st_, sh_.ff);
  // The first round writes in place; a later one into scratch, of which its own feeds are kept.
  const std::vector<Real> vf0(fa.vf.data(), fa.vf.data() + nf);
  const size_t n1 = size_t(nf), n2 = size_t(nct * nf);
  std::vector<Real> vf(n1), xf(n2), yf(n2), hl(n1), hv(n1), fb(n1);
  for (size_t r = 0; r < rounds.size(); ++r) {
    SplitRound& q = rounds[r];
    const bool first = r == 0;
    if (!first) vf = vf0;
    RVec v = first ? fa.vf : RVec(vf.data(), nf), l = first ? fa.hl : RVec(hl.data(), nf);
    RVec h = first ? fa.hv : RVec(hv.data(), nf), b = first ? fa.fb : RVec(fb.data(), nf);
    RVec x = first ? RVec(fa.xf.data(), nct * nf) : RVec(xf.data(), nct * nf);
    RVec y = first ? RVec(fa.yf.data(), nct * nf) : RVec(yf.data(), nct * nf);
    RFDFLS(st_.th.kops, st_.th.idx, RVec(q.p.data(), Int(q.p.size())), st_.fdtot, RVec(st_.fdz.data(), nct * nf),
           fa.sl, fa.sv, v, x, y, l, h, str.fh, IVec(q.flags.data(), nf), &d, &d, &d, &d, &d, &d, &d, &d, &d, &d,
           &d, &d, str.s44, str.s45, row1, row2, area(DMS_STWKWK.i(stwk::IAREA)), area(DMS_STWKWK.i(stwk::RAREA)),
           0.0, values, b, str.fvf, str.sid);
    if (first) continue;
    for (Int f = 1; f <= nf; ++f) {
      if (!q.own[size_t(f - 1)]) continue;
      fa.vf(f) = vf[size_t(f - 1)], fa.hl(f) = hl[size_t(f - 1)], fa.hv(f) = hv[size_t(f - 1)];
      fa.fb(f) = fb[size_t(f - 1)];
      for (Int i = 1; i <= nct; ++i)
        fa.xf(i, f) = xf[size_t((f - 1) * nct + i - 1)], fa.yf(i, f) = yf[size_t((f - 1) * nct + i - 1)];
    }
  }
  if (sh_.ff) open_feeds_after_unpack();
  for (Int j = 1; j <= fa.ftot.size(); ++j) fa.ftot(j) = 0.0;
  for (Int j = 1; j <= fa.hfeed.size(); ++j) fa.hfeed(j) = 0.0;
  for (Int k = 1; k <= fa.slots.rows() * fa.slots.cols(); ++k) fa.slots.data()[k - 1] = 0.0;
  for (Int f = 1; f <= sh_.nin; ++f) colstate::feed_factor_change(nstg, nct, fa, f, fa.fb(f));
  if (sh_.ff && sh_.fw) open_free_water_onto_stages();
}

// An open feed's free water comes with its liquid part: of that part FB (1 - b - W) is the
// hydrocarbon liquid and FB W water, W the free water's share where positive.
void ColumnValues::open_free_water_onto_stages() {
  const colstate::FeedArrays& fa = st_.feeds;
  const Streams& str = st_.str;
  const Int kw = sh_.kw;
  if (kw < 1 || kw > sh_.nc || str.fwf.size() < sh_.nin) return mark("the open feeds' free water");
  for (Int f = 1; f <= sh_.nin; ++f) {
    const Int sl = fa.sl(f);
    const Real w = std::max(0.0, str.fwf(f));
    if (!flag_on(ls_.fl, f) || sl < 1 || sl > sh_.nstg || w <= 0.0 || (fa.noslot(sl) & 1) != 0) continue;
    Int row = 0;
    for (Int s = 1; s <= sl; ++s) row += (fa.noslot(s) & 1) == 0 ? 1 : 0;
    if (row > fa.slots.cols()) continue;
    for (Int i = 1; i <= sh_.nc; ++i) fa.slots(i, row) += fa.fb(f) * w * ((i == kw ? 1.0 : 0.0) - fa.xf(i, f));
  }
}

// The open feeds' split from their flash unknowns: the parts' fractions, the vapour fraction as it
// stands (the stages take it limited to [0, 1]), the parts' molar enthalpies; the flow is the
// feed's own.
void ColumnValues::open_feeds_after_unpack() {
  colstate::FeedArrays& fa = st_.feeds;
  const Int n = sh_.nc, fw = sh_.fw ? 1 : 0, w = 2 * n + 5 + fw;
  for (Int f = 1; f <= sh_.nin; ++f) {
    if (!flag_on(ls_.fl, f) || Int(open_.size()) < w * f) continue;
    const Real* o = &open_[size_t((f - 1) * w)];
    for (Int i = 1; i <= n; ++i) fa.xf(i, f) = o[i - 1], fa.yf(i, f) = o[n + i - 1];
    fa.vf(f) = o[2 * n], fa.hl(f) = o[2 * n + 1 + fw] * se_.h0, fa.hv(f) = o[2 * n + 2 + fw] * se_.h0;
    // (the free water's share as it stands: the stages and the results take it where positive)
    if (fw == 1 && st_.str.fwf.size() >= f) st_.str.fwf(f) = o[2 * n + 1];
    fa.fb(f) = st_.fdtot(f);
  }
}

std::vector<SplitRound> split_rounds(const Shape& sh, const State& st, bool open) {
  const Int nf = std::max<Int>(sh.nin, 0);
  const colstate::FeedArrays& fa = st.feeds;
  const Streams& str = st.str;
  std::vector<Int> round(size_t(nf), 0), stage(size_t(nf), 0);
  Int count = 1;
  for (Int f = 1; f <= nf; ++f) {
    if (open || f > str.fflash.size() || (str.fflash(f) & 1) == 0) continue;
    const Int sl = f <= fa.sl.size() ? fa.sl(f) : 0, sv = f <= fa.sv.size() ? fa.sv(f) : 0;
    const Int at = sl >= 1 ? sl : sv;
    if (at < 1 || at > st.P.size()) continue;
    stage[size_t(f - 1)] = at;
    const Real pf = f <= str.fp.size() ? str.fp(f) : st.P(at);
    Int r = 1;
    for (bool clash = true; clash;) {
      clash = false;
      for (Int m = 1; m < f && !clash; ++m)
        clash = round[size_t(m - 1)] == r && stage[size_t(m - 1)] == at && str.fp(m) != pf;
      if (clash) ++r;
    }
    round[size_t(f - 1)] = r;
    count = std::max(count, r);
  }
  std::vector<SplitRound> out(static_cast<size_t>(count));
  for (Int r = 1; r <= count; ++r) {
    SplitRound& q = out[size_t(r - 1)];
    q.p.assign(st.P.data(), st.P.data() + st.P.size());
    q.flags.assign(size_t(nf), 0), q.own.assign(size_t(nf), 0);
    for (Int f = 1; f <= nf; ++f) {
      const Int g = round[size_t(f - 1)];
      if (g == r) {
        q.flags[size_t(f - 1)] = str.fflash(f), q.own[size_t(f - 1)] = 1;
        if (f <= str.fp.size()) q.p[size_t(stage[size_t(f - 1)] - 1)] = str.fp(f);
      } else if (g == 0) {
        q.own[size_t(f - 1)] = r == 1;
      }
    }
  }
  return out;
}

}  // namespace kdx::rd3
