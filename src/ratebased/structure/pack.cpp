// VTF_RD3VTX / VTF_RD3XTV: packing of the column state into the unknowns of the rate-based Newton
// system (value, bounds, step bound, in scaled and transformed units) and unpacking them back,
// both as actions over the one walk, so that order, transforms and scales cannot differ.
//
// In:     the layout, the scales, the column state (Values); NVAR of the dimension request.
// Out:    x, its bounds and step bounds (packing); the column state (unpacking); packing also
//         completes the estimates it needs (a stage pressure drop, the pressure below the bottom
//         stage, a missing reflux or boil-up ratio scale) and writes them back to the state.
// Status: 1 with the three-line count message when the unknowns placed differ from NVAR (nothing
//         is written past NVAR); the not-built status when the state has no such quantity.
// Kept:   none.
//
// Where the published forms can fail, the sound form is taken: a square-root transform takes the
// root of a non-negative fraction (a negative stored fraction packs as 0); every bound pair is
// ordered and every step bound positive (negative pressure drops, zero flows); a missing ratio
// scale never becomes 0.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/format.h"
#include "src/ratebased/structure/structure.h"
#include "src/records/records.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "engine/dms/given.h"

namespace kdx::vt {
namespace {

constexpr Real kSqrt25 = 1.5811388300841898;   // square root of 2.5
constexpr Real kLn25 = 0.9162907318741551;     // ln 2.5
constexpr Real kLn4 = 1.3862943611198906;      // ln 4

struct Packed {
  Real x = 0, lo = 0, up = 0, st = 0;
};

// Orders the bounds and keeps the step bound positive.
Packed sound(Packed p) {
  if (p.lo > p.up) std::swap(p.lo, p.up);
  if (!(p.st > 0)) p.st = std::max({std::fabs(p.st), 0.1 * std::fabs(p.x), 1.0e-6});
  return p;
}

// The unknown's form: how a physical value maps to the packed one and back.
enum class Form { Frac, FracLin, Flow, FeedRatio, Temp, TempFree, Pres, PresDrop, Scaled, Ext, Kin, Flux, HFlux, Fixed01,
                  Unit, Potential, FldApp, Duty, Ratio, Section, Hold, InFlow, OutFlow, Enthalpy, Heat, StreamT,
                  StreamV, StreamFrac, FlashFrac, FlashVf, UtilFlow, UtilFrac, TempDiff, TargetFlow, TargetProp,
                  Target, HoldSpec };

class Packer {
 public:
  Packer(const Layout& lay, const Scales& sc, const Values& st) : L(lay), sh(lay.shape()), sc_(sc), st_(st) {}

  // The value of item e in the state (false: not available).
  bool get(const Item& e, Real& v) const { return st_.get(e, v); }

  Form form(const Item& e, bool& liquid, int& sk) const {
    liquid = true, sk = 0;
    switch (e.kind) {
      case K::LMFRC: case K::XINTF: case K::LF_MFRAC: case K::LAVG_MFRAC: return Form::Frac;
      case K::VMFRC: case K::YINTF: case K::VF_MFRAC: case K::VAVG_MFRAC: liquid = false; return Form::Frac;
      case K::LMIX_MFRAC: return Form::FracLin;
      case K::VMIX_MFRAC: liquid = false; return Form::FracLin;
      case K::TLIQ: case K::TVAP: case K::LIQ_SDFLOW: case K::VAP_SDFLOW: case K::NET_LIQ_FLOW: return Form::Flow;
      case K::LIQ_HLD: sk = 5; return Form::Hold;
      case K::VAP_HLD: sk = 6; return Form::Hold;
      case K::EQEXT: case K::LF_EQEXT: case K::VF_EQEXT: return Form::Ext;
      case K::KNEXT: case K::LF_KNEXT: case K::VF_KNEXT: return Form::Kin;
      case K::TINTF: case K::VAP_TEMP: case K::TEMP: case K::LF_TEMP: case K::VF_TEMP: return Form::Temp;
      case K::LMIX_TEMP: case K::VMIX_TEMP: case K::LAVG_TEMP: case K::VAVG_TEMP: case K::PCOND_TEMP:
        return Form::TempFree;
      case K::FLUX: case K::FLUXLB: case K::FLUXVB: case K::LF_FLUX: case K::VF_FLUX: case K::LMIX_FLOW:
      case K::VMIX_FLOW: case K::LAVG_FLOW: case K::VAVG_FLOW: return Form::Flux;
      case K::HFLUX: return Form::HFlux;
      case K::AREAIF: sk = 9; return Form::Scaled;
      case K::PREKL: sk = 1; return Form::Scaled;
      case K::PREHL: sk = 2; return Form::Scaled;
      case K::PREKV: sk = 3; return Form::Scaled;
      case K::PREHV: sk = 4; return Form::Scaled;
      case K::LF_HLD: sk = 7; return Form::Scaled;
      case K::VF_HLD: sk = 8; return Form::Scaled;
      case K::EPOTEN: return Form::Potential;
      case K::PRES: case K::PRES_AVG: case K::PSPEC: case K::PRES_BOT: case K::PRESSURE_1: return Form::Pres;
      case K::PDROP: case K::PDROP_SEC: case K::PDROP_COND: case K::PDROP_STAG: case K::PRDROP: return Form::PresDrop;
      case K::FLD_APP: return Form::FldApp;
      case K::XVFRAC: return Form::Unit;
      case K::LSDR: case K::VSDR: case K::RATIO_DVAP: case K::DEC_CONN: return Form::Fixed01;
      case K::FFAC: return Form::Scaled;
      case K::DUTY: case K::TCOND_HDUTY: return Form::Duty;
      case K::SPEC: return (e.a == 3 || e.a == 5) ? Form::Ratio : (e.a >= 7 ? Form::FeedRatio : Form::Flow);
      case K::STRIN: case K::STROUT: {
        const Form flow = e.kind == K::STRIN ? Form::InFlow : Form::OutFlow;
        if (sh.forma) {
          static constexpr Form kA[6] = {Form::Fixed01, Form::Fixed01, Form::StreamT, Form::Pres, Form::Enthalpy,
                                         Form::StreamV};
          return e.b == 1 ? flow : e.b <= 5 ? kA[e.b] : Form::StreamFrac;
        }
        const Int n = sh.nctot;
        if (e.b == n + 2) return Form::Enthalpy;
        if (e.b == n + 3) return Form::Pres;
        return flow;
      }
      case K::HEATIN: case K::HEATOUT: return Form::Heat;
      case K::FLASH: {
        // A feed flash: its parts' fractions, vapour fraction, parts' enthalpies, temperature,
        // pressure.
        const Int k = e.a >= 1 && e.a <= Int(L.lists().insg.size()) && L.lists().insg[size_t(e.a - 1)] != 0 ? 2 : 2 * sh.nc;
        if (e.b <= k) return Form::FlashFrac;
        return e.b == k + 1 ? Form::FlashVf : e.b <= k + 3 ? Form::Enthalpy : e.b == k + 4 ? Form::StreamT : Form::Pres;
      }
      case K::DIAM_SEC: case K::BFLOOD: case K::AREAF_SEC: case K::AREAF2_SEC: case K::HTFAC_SEC: case K::LHLDUPF_SEC:
      case K::VHLDUPF_SEC: case K::KLFAC_SEC: case K::KVFAC_SEC: case K::HETP_SEC: return Form::Section;
      // A utility's flow, vapour fraction, temperature and temperature change.
      case K::UTIL:
        return e.b == 3 ? Form::UtilFlow : e.b == 4 ? Form::UtilFrac : e.b == 5 ? Form::TempFree : Form::TempDiff;
      case K::DSVAR: {
        const Int t = target_type(e);
        if (t == 3 || t == 22 || t == 23 || t == 28) return Form::TargetFlow;
        if (t == 5) return Form::TempFree;
        return t >= 6 && t <= 8 ? Form::TargetProp : Form::Target;
      }
      case K::HOLDUP: return Form::HoldSpec;
      default: return Form::Fixed01;
    }
  }
  Int target_type(const Item& e) const {
    const std::vector<Int>& t = L.lists().dstype;
    return e.a >= 1 && e.a <= Int(t.size()) ? t[size_t(e.a - 1)] : 0;
  }
  // A property target's scale (1 where the state has none).
  Real target_scale(const Item& e) const {
    Real c = 1;
    return get({K::DSVAR, 0, e.a, 1}, c) ? c : 1.0;
  }

  Real floor(bool liquid) const {
    const int t = liquid ? sc_.tl : sc_.tv;
    if (t != 0 && t != 1) return 1.0e-100;
    return (t == 1 || (liquid ? sc_.floor_l : sc_.floor_v)) ? 1.0e-33 : 0.0;
  }
  Real cs(Int j) const {
    Real l = 0, v = 0;
    if (j >= 1) get({K::TLIQ, j}, l), get({K::TVAP, j}, v);
    return std::max(100 * std::max(l, v), 100 * sc_.fmax / sc_.F) / sc_.F;
  }
  Real pressure(Int j) const {
    Real p = 0;
    get({K::PRES, j}, p);
    return p;
  }

  // The stage's bulk compositions and flows, its hold-ups and its reaction extents: fractions in
  // their phase's transform above its floor, flows and hold-ups scaled positive, extents within the
  // extent scales.
  void pack_bulk(Form f, const Item& e, Real v, bool liq, int sk, Packed& p) const {
    switch (f) {
      case Form::Frac: {
        const Real x = (e.kind == K::LF_MFRAC || e.kind == K::VF_MFRAC || e.kind == K::LAVG_MFRAC ||
                        e.kind == K::VAVG_MFRAC) ? std::fabs(v) : v;
        const int t = liq ? sc_.tl : sc_.tv;
        const Real fl = floor(liq);
        if (t == 0) p = {x, fl, 2.5, 0.25};
        else if (t == 1) p = {std::sqrt(std::max(x, 0.0)), -kSqrt25, kSqrt25, 0.5};
        else p = {std::log(std::max(fl, x)), std::log(fl), kLn25, kLn4};
        break;
      }
      case Form::FracLin: p = {v, floor(liq), 2.5, 0.25}; break;
      case Form::Flow: {
        const Real x = v / sc_.F;
        p = {x, 0, 1000 * std::max(x, 1e-5), 0.5 * std::max(x, 1e-5)};
        break;
      }
      case Form::Hold: {
        const Real x = v / sc_.S[sk];
        p = {x, 0.001 * x, std::max(1000 * x, 0.001), 0.25 * x};
        break;
      }
      case Form::Ext: p = {v, -sc_.ex, sc_.ex, 0.02 * sc_.ex}; break;
      case Form::Kin: p = {v, -sc_.kx, sc_.kx, 0.1 * std::max(2 * sc_.ex, std::fabs(v))}; break;
      default: break;
    }
  }

  // A transfer stage's fluxes, and the plug-flow models' mixed and average flows, within the
  // stage's flux limit; its interface area, transfer factors, film hold-ups and electric potentials.
  void pack_transfer(Form f, const Item& e, Real v, bool, int sk, Packed& p) const {
    const Real Q = sc_.F * sc_.H;
    switch (f) {
      case Form::Flux: {
        const Real c = cs(e.j);
        Real x = v / sc_.F;
        if (e.kind == K::FLUX && L.v(e.a) != 0) x = 0;
        if (e.kind == K::LMIX_FLOW || e.kind == K::VMIX_FLOW || e.kind == K::LAVG_FLOW || e.kind == K::VAVG_FLOW)
          p = {x, 0, c, 0.0025 * c};
        else
          p = {x, -c, c, 0.0025 * c};
        break;
      }
      case Form::HFlux: p = {v / Q, -100, 100, 0.1}; break;
      case Form::Scaled: {
        const Real x = v / (sk > 0 ? sc_.S[sk] : 1.0);
        p = e.kind == K::FFAC ? Packed{x, 0.001 * x, 1000 * x, 0.1 * x} : Packed{x, 0.001 * x, 1000 * x, 0.25 * x};
        break;
      }
      case Form::Potential: {
        const Real b = std::max(1e5, 10 * std::fabs(v));
        p = {v, -b, b, 0.1 * b};
        break;
      }
      default: break;
    }
  }

  // Every stage's temperatures, pressures and pressure drops, approach to flooding, vapour
  // fraction and the fractions bounded by 0 and 1 (side draws, the distillate's vapour share).
  void pack_stage(Form f, const Item& e, Real v, bool, int, Packed& p) const {
    switch (f) {
      case Form::Temp: {
        const Real x = std::min(std::max(v, sc_.tmin), sc_.tmax) * sc_.RT;
        p = {x, std::max(0.5 * x, sc_.tmin * sc_.RT), std::min(1.8 * x, sc_.tmax * sc_.RT), sc_.DT * sc_.RT};
        break;
      }
      case Form::TempFree: {
        const Real x = v * sc_.RT;
        p = {x, std::max(0.5 * x, sc_.tmin * sc_.RT), std::min(1.8 * x, sc_.tmax * sc_.RT), sc_.DT * sc_.RT};
        break;
      }
      case Form::Pres: {
        const Real x = v / sc_.P;
        const Real lo = std::max(1.0, std::min(0.01 * v, 100.0)) / sc_.P;
        const bool own = e.kind == K::PRES || e.kind == K::PRES_AVG || e.kind == K::STRIN || e.kind == K::STROUT ||
                         e.kind == K::FLASH;
        p = own ? Packed{x, lo, 1000 * std::fabs(x), 0.1 * x}
                                                        : Packed{x, lo, 1000 * std::max(std::fabs(x), 1.0), 0.1 * x};
        break;
      }
      case Form::PresDrop: {
        const Real x = v / sc_.P;
        if (e.kind == K::PDROP) {
          const Real g = 0.1 * pressure(e.j) / sc_.P;
          p = {x, 0, std::max(1000 * std::fabs(x), g), std::max(0.25 * x, g)};
        } else {
          const Real b = 1000 * std::max(std::fabs(x), 1.0);
          const Real g = 0.1 * pressure(sh.nstg) / sc_.P;
          p = {x, -b, b, e.kind == K::PRDROP ? 0.1 * x : std::max(0.25 * std::fabs(x), g)};
        }
        break;
      }
      case Form::FldApp: p = {v, 0.01, 100, 0.2}; break;
      case Form::Unit: p = {v, -100, 100, 0.25}; break;
      case Form::Fixed01: p = {v, 0, 1, e.kind == K::DEC_CONN ? 1.0 : 0.1}; break;
      default: break;
    }
  }

  // The equation-oriented streams' and the feed flashes' unknowns.
  void pack_stream(Form f, const Item& e, Real v, bool, int, Packed& p) const {
    const Real Q = sc_.F * sc_.H;
    switch (f) {
      // Stream unknowns: the inlets' flows may go slightly negative, the outlets' not.
      case Form::InFlow: {
        const Real m = sc_.fmax / sc_.F;
        p = {v / sc_.F, -1.0e-4 * m, 1000 * m, 0.5 * m};
        break;
      }
      case Form::OutFlow: {
        const Real m = sc_.omax / sc_.F;
        p = {v / sc_.F, 0, 1000 * m, 0.5 * m};
        break;
      }
      case Form::Enthalpy: {
        const Real x = v / sc_.H;
        p = {x, -1000 * std::fabs(x), 1000 * std::fabs(x), 0.1};
        break;
      }
      case Form::Heat: p = {v / Q, -1000, 1000, 0.1}; break;
      case Form::StreamT: {
        const Real x = std::min(std::max(v, sc_.tmin), sc_.tmax) * sc_.RT;
        p = {x, std::max(0.1 * x, sc_.tmin * sc_.RT), std::min(10 * x, sc_.tmax * sc_.RT), 100 * sc_.RT};
        break;
      }
      case Form::StreamV: {
        const Real x = std::max(v / sc_.MV, 1.0e-6 / sc_.MV);
        p = e.kind == K::STRIN ? Packed{x, 1.0e-6 / sc_.MV, std::max(1.0e6 * x, 10.0), std::max(100 * x, 1.0)}
                               : Packed{x, 1.0e-6 / sc_.MV, 1.0e6 * x, 100 * x};
        break;
      }
      case Form::StreamFrac: p = {v, 0, 1, 0.2}; break;
      case Form::FlashFrac: p = {v, 0, 1, 0.5}; break;
      case Form::FlashVf: p = {v, -1000, 1000, 0.2}; break;
      default: break;
    }
  }

  // The column-wide unknowns: feed ratios, duties, the reflux and boil-up ratios, section sizes,
  // utilities, hold-up specifications and design-specification targets.
  void pack_column(Form f, const Item& e, Real v, bool, int, Packed& p) const {
    const Real Q = sc_.F * sc_.H;
    switch (f) {
      case Form::FeedRatio: p = {v, 0, 1000 * std::max(v, 1e-5), 0.5 * std::max(v, 1e-5)}; break;
      case Form::Duty: {
        const Real x = v / Q;
        const Real b = 1000 * std::max(0.001, std::fabs(x));
        p = {x, -b, b, 0.1};
        break;
      }
      case Form::Ratio: {
        const Real s = e.a == 3 ? sc_.RR : sc_.BR;
        const Real x = v / s;
        p = {x, 0.1 * x, 1000 * std::max(x, 1e-5), 0.1 * std::max(x, 1e-5)};
        break;
      }
      case Form::Section: p = {v, 0.01 * v, 100 * v, 0.25 * v}; break;
      case Form::UtilFlow: {
        const Real x = v / sc_.F;
        p = {x, 1e-20, 1000 * std::max(x, 1e-5), 0.5 * x};
        break;
      }
      case Form::UtilFrac: p = {v, 1e-8, 0.99999999, 0.2}; break;
      case Form::TempDiff: {
        const Real x = v * sc_.RT, b = 100 * std::max(1.0, std::fabs(x));
        p = {x, -b, b, sc_.DT * sc_.RT};
        break;
      }
      case Form::HoldSpec: {
        p.x = std::fabs(v);
        holdup_bounds(p.x, p.lo, p.up, p.st);
        break;
      }
      case Form::TargetFlow: case Form::TargetProp: case Form::Target: {
        const Real x = v / (f == Form::TargetFlow ? sc_.F : f == Form::TargetProp ? target_scale(e) : 1.0);
        p = {x, 0, 1000 * std::fabs(x), 0.1 * x};
        break;
      }
      default: break;
    }
  }

  // The unknown's packed value, bounds and step bound, by its form: each form belongs to one of
  // the groups.
  Packed pack(const Item& e, Real v) const {
    bool liq;
    int sk;
    const Form f = form(e, liq, sk);
    Packed p;
    pack_bulk(f, e, v, liq, sk, p);
    pack_transfer(f, e, v, liq, sk, p);
    pack_stage(f, e, v, liq, sk, p);
    pack_stream(f, e, v, liq, sk, p);
    pack_column(f, e, v, liq, sk, p);
    return sound(p);
  }

  Real unpack(const Item& e, Real x) const {
    bool liq;
    int sk;
    const Form f = form(e, liq, sk);
    const Real Q = sc_.F * sc_.H;
    switch (f) {
      case Form::Frac: {
        const int t = liq ? sc_.tl : sc_.tv;
        return t == 0 ? x : t == 1 ? x * x : std::exp(x);
      }
      case Form::Flow: case Form::Flux: case Form::InFlow: case Form::OutFlow: case Form::UtilFlow:
      case Form::TargetFlow:
        return x * sc_.F;
      case Form::TargetProp: return x * target_scale(e);
      case Form::TempDiff: return x / sc_.RT;
      case Form::Enthalpy: return x * sc_.H;
      case Form::Heat: return x * Q;
      case Form::StreamT: return x / sc_.RT;
      case Form::StreamV: return x * sc_.MV;
      case Form::Hold: return x * sc_.S[sk];
      case Form::Temp: case Form::TempFree: return x / sc_.RT;
      case Form::HFlux: case Form::Duty: return x * Q;
      case Form::Scaled: return x * (sk > 0 ? sc_.S[sk] : 1.0);
      case Form::Pres: case Form::PresDrop: return x * sc_.P;
      case Form::Ratio: return x * (e.a == 3 ? sc_.RR : sc_.BR);
      default: return x;
    }
  }
  // The slope of unpack() at x.
  Real slope(const Item& e, Real x) const {
    bool liq;
    int sk;
    const Form f = form(e, liq, sk);
    switch (f) {
      case Form::Frac: {
        const int t = liq ? sc_.tl : sc_.tv;
        return t == 0 ? 1.0 : t == 1 ? 2.0 * x : std::exp(x);
      }
      default: return unpack(e, 1.0) - unpack(e, 0.0);
    }
  }

 private:
  const Layout& L;
  const Shape& sh;
  const Scales& sc_;
  const Values& st_;
};

// Estimates packing completes before it packs: a stage pressure drop that is 0 or not given,
// the pressure below the bottom stage.
Real estimate(const Layout& lay, Values& st, const Item& e, Real v, Real rmiss) {
  const Shape& sh = lay.shape();
  const auto p = [&](Int j) {
    Real x = 0;
    st.get({K::PRES, j}, x);
    return x;
  };
  if (e.kind == K::PDROP && (v == 0 || dms::marker_or_above(v, rmiss))) {
    Real d = e.j < sh.nstg ? std::fabs(p(e.j + 1) - p(e.j)) : 0;
    if (d == 0) d = 0.01 * p(e.j);
    st.set(e, d);
    return d;
  }
  if (e.kind == K::PRES_BOT && (v <= 0 || dms::marker_or_above(v, rmiss))) {
    const Real x = 2 * p(sh.nstg) - p(sh.nstg - 1);
    st.set(e, x);
    return x;
  }
  // The total condenser duty starts as the top stage's duty plus its second position's.
  if (e.kind == K::TCOND_HDUTY) {
    Real q = 0, d = 0;
    st.get({K::DUTY, 1}, q);
    const Int c = lay.positions().tcond;
    if (c > 0 && st.get({K::DUTY, c}, d)) q += d;
    st.set(e, q);
    return q;
  }
  return v;
}

// A property target without a scale takes its own size (at least 1) as its scale, once.
void complete_target_scale(const Layout& lay, Values& st, const Item& e, Real v) {
  const std::vector<Int>& types = lay.lists().dstype;
  const Int t = e.a >= 1 && e.a <= Int(types.size()) ? types[size_t(e.a - 1)] : 0;
  Real c = 0;
  const Item scale{K::DSVAR, 0, e.a, 1};
  if (t >= 6 && t <= 8 && st.get(scale, c) && !(c < lay.lists().rmiss)) st.set(scale, std::max(1.0, std::fabs(v)));
}

class Pack : public Sink {
 public:
  Pack(const Layout& lay, Scales& sc, Values& st, Int nvar, RVec x, RVec up, RVec lo, RVec stp)
      : lay_(lay), sc_(sc), p_(lay, sc, st), st_(st), nvar_(nvar), x_(x), up_(up), lo_(lo), stp_(stp) {}
  void var(const Item& e) override {
    ++n;
    if (e.kind == K::NET_LIQ_FLOW) return sump_flow(e);
    Real v = 0;
    // A value the state derives is stored where the rows read it.
    if (st_.start(e, v)) {
      st_.set(e, v);
    } else if (!p_.get(e, v)) {
      if (missing.empty()) missing = "THE COLUMN STATE OF " + Namer(lay_).var(e);
      return;
    }
    v = estimate(lay_, st_, e, v, lay_.lists().rmiss);
    if (e.kind == K::DSVAR) complete_target_scale(lay_, st_, e, v);
    if (e.kind == K::SPEC && (e.a == 3 || e.a == 5)) ratio_scale(e.a, v);
    const Packed q = p_.pack(e, v);
    if (n > nvar_) return;
    x_(n) = q.x, up_(n) = q.up, lo_(n) = q.lo, stp_(n) = q.st;
  }
  Int n = 0;
  std::string missing;

 private:
  // The net flow between the sumps from the draws it links: the cold sump's draw to the hot sump
  // less the hot sump's draw back; its bounds let it run either way.
  void sump_flow(const Item& e) {
    const rvflow::Words& w = lay_.positions().sump;
    const auto part = [&](bool hot) {
      const int fw = rvflow::Words::flow(hot, 1);
      if (!w.on(fw)) return 0.0;
      const Int j = w.w[hot ? rvflow::HOT : rvflow::COLD];
      Real l = 0, s = 0;
      st_.get({K::TLIQ, j}, l);
      st_.get({K::LSDR, j, w.w[fw + 2] - lay_.first_ld(j) + 1}, s);
      return l * s;
    };
    const Real fwd = part(false), bwd = part(true), v = fwd - bwd;
    st_.set(e, v);
    const Real b = 1000 * std::max({fwd, bwd, 0.01}) / sc_.F;
    if (n > nvar_) return;
    x_(n) = v / sc_.F, up_(n) = b, lo_(n) = -b, stp_(n) = 0.005 * b;
  }
  // A missing ratio scale takes the computed ratio, unless that is no usable scale.
  void ratio_scale(int a, Real v) {
    Real& s = a == 3 ? sc_.RR : sc_.BR;
    if (s >= lay_.lists().rmiss) s = v > 1.0e-10 ? v : 1.0;
  }
  const Layout& lay_;
  Scales& sc_;
  Packer p_;
  Values& st_;
  Int nvar_;
  RVec x_, up_, lo_, stp_;
};

class Unpack : public Sink {
 public:
  Unpack(const Layout& lay, const Scales& sc, Values& st, Int nvar, RVec x)
      : lay_(lay), p_(lay, sc, st), st_(st), nvar_(nvar), x_(x) {}
  void var(const Item& e) override {
    ++n;
    if (n > nvar_) return;
    if (e.kind == K::DSVAR) {
      Real v = 0;
      if (st_.get(e, v)) complete_target_scale(lay_, st_, e, v);
    }
    if (!st_.set(e, p_.unpack(e, x_(n))))
      if (missing.empty()) missing = "THE COLUMN STATE OF " + Namer(lay_).var(e);
    if (e.kind == K::RATIO_DVAP) condenser_temperature(p_.unpack(e, x_(n)));
  }
  Int n = 0;
  std::string missing;

 private:
  // A distillate ratio at 0 with the top stage at or above the condenser temperature asked for
  // (or at 1 with the top stage at or below it) cannot meet that temperature: its row then holds
  // the ratio instead.
  void condenser_temperature(Real r) {
    Real t = 0;
    if (lay_.shape().rea9[18] <= 0 || !st_.get({K::TEMP, 1}, t)) return;
    const Real spec = KDXR_RDRMOL.r(10);
    if ((std::fabs(r) < 1e-8 && t >= spec) || (std::fabs(1 - r) < 1e-8 && spec >= t)) KDXR_RDT1SP.set(1, true);
  }
  const Layout& lay_;
  Packer p_;
  Values& st_;
  Int nvar_;
  RVec x_;
};

void mismatch(const char* routine, const char* label, Int nvar, Int n) {
  message(name8(routine), 2, 1, block_level(),
          {"      Vantrel dimensions mismatch", "         VTF_RD3DIM:   NVAR =" + fmt::I(nvar, 6),
           std::string("         ") + label + ":   NVAR =" + fmt::I(n, 6)});
}

}  // namespace

Int VTF_RD3VTX(const Layout& lay, Scales& sc, Values& st, Int nvar, RVec x, RVec xupp, RVec xlow, RVec xstp,
               Int& status) {
  Pack p(lay, sc, st, nvar, x, xupp, xlow, xstp);
  lay.variables(p);
  if (!p.missing.empty()) return not_built("VTRD3VTX", p.missing);
  if (p.n != nvar) {
    status = 1;
    mismatch("VTRD3VTX", "VTF_RD3VTX", nvar, p.n);
    return 0;
  }
  if (!lay.shape().sv)
    for (Int k = 1; k <= nvar; ++k) x(k) = std::max(xlow(k), std::min(xupp(k), x(k)));
  return 0;
}

Int VTF_RD3XTV(const Layout& lay, const Scales& sc, Values& st, Int nvar, RVec x, Int& status) {
  // The condenser temperature is released only by this unpacking's ratio, never by one before it
  // (an earlier solve of the column may have left the switch set).
  KDXR_RDT1SP.set(1, false);
  Unpack u(lay, sc, st, nvar, x);
  lay.variables(u);
  if (u.n != nvar) {
    status = 1;
    mismatch("VTRD3XTV", "VTF_RD3XTV", nvar, u.n);
    return 0;
  }
  if (!u.missing.empty()) return not_built("VTRD3XTV", u.missing);
  // On a rate-based position a component that never crosses into a phase (an ion into the
  // vapour) has none of it, bulk or interface, whatever traces the equilibrium start left there:
  // the profiles say so. An equilibrium position keeps its start's equilibrium traces, which no
  // row moves and its phase relations read.
  const Shape& sh = lay.shape();
  for (Int i = 1; i <= sh.nc; ++i) {
    const Int code = lay.v(i);
    if (code == 0) continue;
    const K bulk = code < 0 ? K::VMFRC : K::LMFRC, face = code < 0 ? K::YINTF : K::XINTF;
    for (Int j = 1; j <= sh.nseg(); ++j)
      if (lay.seg(j).f4) st.set({bulk, j, i}, 0.0), st.set({face, j, i}, 0.0);
  }
  return 0;
}

Real unpack_slope(const Layout& lay, const Scales& sc, const Values& st, const Item& e, Real x) {
  return Packer(lay, sc, st).slope(e, x);
}

}  // namespace kdx::vt
