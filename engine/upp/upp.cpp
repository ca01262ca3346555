// Property sets: their blocks in the data store and their evaluation at a stream state with the
// property monitor (enthalpies, volumes) and the flash library (bubble and dew points).
#include "engine/upp/upp.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/flash.h"
#include "engine/props/ions.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/props/thermo.h"

namespace kdx::upp {

namespace {

struct Named {
  const char* name;
  int property;
};
constexpr Named kNames[] = {{"TEMP", TEMP},         {"PRES", PRES},         {"VFRAC", VFRAC}, {"MW", MW},
                            {"MOLEFLOW", MOLEFLOW}, {"MASSFLOW", MASSFLOW}, {"TBUBBLE", TBUBBLE},
                            {"TDEW", TDEW},         {"RHOMX", RHOMX},       {"HMX", HMX}};

constexpr Int kSetWords = 23;  // words before the property pointers

Int area(Int length) {
  Int h = 0, off = 0;
  return DMS_ALLOCI(&length, &h, &off) == 0 ? h : 0;
}

// The state the evaluation works on: its fluid (t, p, vf, the fluid's components and phase
// compositions) and the crystals beside it, `share` of the whole material's moles (0 without).
struct Crystals {
  std::vector<Int> idx;
  std::vector<Real> z;  // fractions within the crystals
  Real share = 0.0;
};

struct State {
  Real t, p, vf;
  Int nc;
  const Int* idx;
  const Real *z, *x, *y;
  const Int* opt;
  Real flow;  // the whole material's, crystals included
  const Crystals* solids = nullptr;
};

Real crystal_share(const State& s) { return s.solids ? s.solids->share : 0.0; }

Real mw(const State& s, const Real* c) {
  Int n = s.nc;
  return PPUTL_AVEMW(&n, s.idx, c);
}

// Molar enthalpy or volume of the phase the digit names, or of the two phases in the state's
// proportion; false when the property monitor fails.
bool molar(const State& s, int digit, bool volume, Real& out) {
  const Real vfrac = digit == VAPOUR ? 1.0 : digit == LIQUID ? 0.0 : s.vf;
  const Int one = 1, zero = 0;
  Int n = s.nc, st = 0;
  Real v = 0, d = 0;
  out = 0.0;
  if (vfrac > 0.0) {
    if (volume) PPMON_VOLV(&s.t, &s.p, s.y, &n, s.idx, s.opt, &zero, &one, &v, &d, &st);
    else PPMON_ENTHV(&s.t, &s.p, s.y, &n, s.idx, s.opt, &zero, &zero, &one, &v, &d, &st);
    if (st != 0) return false;
    out += vfrac * v;
  }
  if (vfrac < 1.0) {
    if (volume) PPMON_VOLL(&s.t, &s.p, s.x, &n, s.idx, s.opt, &zero, &one, &v, &d, &st);
    else PPMON_ENTHL(&s.t, &s.p, s.x, &n, s.idx, s.opt, &zero, &zero, &one, &v, &d, &st);
    if (st != 0) return false;
    out += (1.0 - vfrac) * v;
  }
  return std::isfinite(out);
}

// The share of the state's flow in the phase the digit names (all of it, crystals included, for
// the whole mixture): crystals are neither liquid nor vapour.
Real phase_share(const State& s, int digit) {
  const Real fluid = 1.0 - crystal_share(s);
  return digit == VAPOUR ? fluid * s.vf : digit == LIQUID ? fluid * (1.0 - s.vf) : 1.0;
}

// Molar weight, enthalpy or volume of the crystals; false when the property monitor fails.
bool crystal_molar(const State& s, int what, Real& out) {
  const Crystals& c = *s.solids;
  Int n = static_cast<Int>(c.idx.size()), st = 0;
  if (what == 0) {
    out = PPUTL_AVEMW(&n, c.idx.data(), c.z.data());
    return out > 0.0;
  }
  const Int one = 1, zero = 0, level = 0, ctrl = 0;
  Real d = 0, phi = 0, h = 0, en = 0, g = 0, dphi = 0, dh = 0, ds = 0, dg = 0;
  if (what == 1)
    PPMON_ENTHS(&s.t, &s.p, c.z.data(), &n, c.idx.data(), s.opt, &level, &ctrl, &one, &out, &d, &st);
  else
    PPMON_SMTHRM(&s.t, &s.p, c.z.data(), &n, c.idx.data(), s.opt, &level, &ctrl, &zero, &zero, &zero, &zero, &one,
                 &phi, &h, &en, &g, &out, &dphi, &dh, &ds, &dg, &d, &st);
  return st == 0 && std::isfinite(out);
}

// Whole-material values of a state with crystals: molar weight, enthalpy (J/kmol) or volume
// (m3/kmol) of the fluid and the crystals in their proportion. A state all crystals has no fluid
// term.
bool slurry_molar(const State& s, int what, Real& out) {
  const Real c = crystal_share(s);
  Real fluid = 0.0, solid = 0.0;
  if (c < 1.0) {
    if (what == 0) fluid = mw(s, s.z);
    else if (!molar(s, TOTAL, what == 2, fluid)) return false;
  }
  if (!crystal_molar(s, what, solid)) return false;
  out = (1.0 - c) * fluid + c * solid;
  return std::isfinite(out);
}

// Composition of the phase the digit names (the state's own for the whole mixture).
const Real* phase_comp(const State& s, int digit) { return digit == VAPOUR ? s.y : digit == LIQUID ? s.x : s.z; }

// The vapour-fraction residual a bubble or dew point is found to, ten thousand times finer than
// the flash's own.
constexpr double kSaturationTolerance = 1e-13;

// Bubble (vf 0) or dew (vf 1) temperature of the composition at the state's pressure.

bool saturation(const State& s, const Real* c, Real vf, Real& out) {
  const flash::Thermo* th = flash::current_thermo();
  if (!th) return false;
  std::vector<double> zf(static_cast<size_t>(th->nc()), 0.0);
  for (Int k = 0; k < s.nc; ++k) {
    if (s.idx[k] < 1 || s.idx[k] > th->nc()) return false;
    zf[static_cast<size_t>(s.idx[k] - 1)] += c[k];
  }
  flash::Spec sp;
  sp.kind = flash::Kind::VfP;
  sp.P = s.p;
  sp.vf = vf;
  // Held far below any column tolerance: a Newton system differentiates this value, and a point
  // found only to the flash's own tolerance moves with the start it was searched from, which
  // leaves the Newton iteration on a residual it cannot remove. Where the tight search cannot
  // finish, the flash's own tolerance stands.
  flash::Result r;
  for (const double tol : {kSaturationTolerance, sp.tol}) {
    sp.tol = tol;
    sp.T_estimate = s.t;
    r = flash::flash(*th, zf, sp);
    // The state's temperature is only a start: where the search from it stalls (a start a little
    // past the point of a nearly pure liquid), the flash's own start finds the point.
    if (!r.converged()) {
      sp.T_estimate = 0.0;
      r = flash::flash(*th, zf, sp);
    }
    if (r.converged()) break;
  }
  if (!r.converged()) return false;
  out = r.T;
  return true;
}

// A property of the whole of a state with crystals: flows and totals count the crystals, the
// saturation points are the fluid's.
bool evaluate_slurry(const State& s, int property, Real& out) {
  const Real c = crystal_share(s);
  Real m = 0;
  switch (property) {
    case VFRAC: out = s.vf * (1.0 - c); return true;
    case MW: return slurry_molar(s, 0, out);
    case MOLEFLOW: out = s.flow; return true;
    case MASSFLOW: if (!slurry_molar(s, 0, m)) return false; out = s.flow * m; return true;
    case RHOMX: {
      Real v = 0;
      if (!slurry_molar(s, 0, m) || !slurry_molar(s, 2, v) || !(v > 0.0)) return false;
      out = m / v;
      return true;
    }
    case HMX: {
      Real h = 0;
      if (!slurry_molar(s, 0, m) || !slurry_molar(s, 1, h) || !(m > 0.0)) return false;
      out = h / m;
      return true;
    }
    default: return false;
  }
}

bool evaluate(const State& s, int property, int digit, Real& out) {
  const Real* c = phase_comp(s, digit);
  const Real crystals = crystal_share(s);
  const bool state_word = property == TEMP || property == PRES;
  if (crystals > 0.0 && digit == TOTAL && !state_word && property != TBUBBLE && property != TDEW)
    return evaluate_slurry(s, property, out);
  // Nothing but crystals: no fluid phase, and no saturation point.
  if (crystals >= 1.0 && !state_word) {
    if (digit == TOTAL || (property != MOLEFLOW && property != MASSFLOW)) return false;
    out = 0.0;
    return true;
  }
  switch (property) {
    case TEMP: out = s.t; return true;
    case PRES: out = s.p; return true;
    case VFRAC: out = s.vf; return true;
    case MW: out = mw(s, c); return true;
    // A flow is that of the phase the digit names: its share of the state's flow.
    case MOLEFLOW: out = s.flow * phase_share(s, digit); return true;
    case MASSFLOW: out = s.flow * phase_share(s, digit) * mw(s, c); return true;
    case TBUBBLE: return saturation(s, c, 0.0, out);
    case TDEW: return saturation(s, c, 1.0, out);
    case RHOMX: {
      Real v = 0;
      if (!molar(s, digit, true, v) || !(v > 0.0)) return false;
      out = mw(s, c) / v;
      return true;
    }
    case HMX: {
      Real h = 0;
      const Real m = mw(s, c);
      if (!molar(s, digit, false, h) || !(m > 0.0)) return false;
      out = h / m;
      return true;
    }
    default: return false;
  }
}


// A composition split into the fluid and the crystals beside it: the solid components (known to
// the databank) leave the fluid's lists, which are scaled back to unit sum, and become the
// crystals with their share of the whole. A material without crystals keeps its lists as given.
class Split {
 public:
  Split(Int n, const Int* idx, const Real* z, const Real* x, const Real* y)
      : n_(n), idx0_(idx), z0_(z), x0_(x), y0_(y) {
    if (!props::has_current() || !idx || !z) return;
    const props::Mixture& m = props::current();
    std::vector<char> solid(size_t(n), 0);
    bool any = false;
    for (Int k = 0; k < n; ++k) {
      const Int id = idx[k];
      solid[size_t(k)] = id >= 1 && id <= m.nc() && props::is_solid(m, int(id - 1));
      any = any || solid[size_t(k)];
    }
    if (!any) return;
    Real sum = 0.0, solid_sum = 0.0;
    for (Int k = 0; k < n; ++k) {
      sum += z[k];
      if (solid[size_t(k)]) solid_sum += z[k];
    }
    if (!(sum > 0.0)) return;
    split_ = true;
    crystals.share = std::clamp(solid_sum / sum, 0.0, 1.0);
    for (Int k = 0; k < n; ++k) {
      if (solid[size_t(k)]) {
        if (solid_sum > 0.0) crystals.idx.push_back(idx[k]), crystals.z.push_back(z[k] / solid_sum);
        continue;
      }
      idx_.push_back(idx[k]);
      z_.push_back(sum > solid_sum ? z[k] / (sum - solid_sum) : 0.0);
      x_.push_back(x ? x[k] : 0.0);
      y_.push_back(y ? y[k] : 0.0);
    }
    normalise(x_), normalise(y_);
  }
  Int n() const { return split_ ? Int(idx_.size()) : n_; }
  const Int* idx() const { return split_ ? idx_.data() : idx0_; }
  const Real* z() const { return split_ ? z_.data() : z0_; }
  const Real* x() const { return split_ ? x_.data() : x0_; }
  const Real* y() const { return split_ ? y_.data() : y0_; }
  Crystals crystals;

 private:
  static void normalise(std::vector<Real>& c) {
    Real t = 0.0;
    for (Real q : c) t += q;
    if (t > 0.0)
      for (Real& q : c) q /= t;
  }
  Int n_;
  const Int* idx0_;
  const Real *z0_, *x0_, *y0_;
  bool split_ = false;
  std::vector<Int> idx_;
  std::vector<Real> z_, x_, y_;
};

}  // namespace

int property_named(std::string_view name) {
  for (const Named& n : kNames)
    if (name == n.name) return n.property;
  return 0;
}

const char* property_name(int property) {
  for (const Named& n : kNames)
    if (property == n.property) return n.name;
  return "";
}

Int quantity_code(int property) {
  switch (property) {
    case TEMP: case TBUBBLE: case TDEW: return 22;
    case PRES: return 20;
    case MOLEFLOW: return 11;
    case MASSFLOW: return 10;
    case RHOMX: return 38;
    case HMX: return 40;
    default: return 0;
  }
}

std::vector<Entry> entries_of(Int set) {
  std::vector<Entry> out;
  const Int at = DMS_LOCATI(&set);
  if (at <= 0) return out;
  for (Int k = 0; k < dms::plex(at + 3).i; ++k) {
    Int prop = dms::plex(at + kSetWords + k).i;
    const Int pat = DMS_LOCATI(&prop);
    if (pat <= 0) {
      out.push_back({0, TOTAL});
      continue;
    }
    out.push_back({static_cast<int>(dms::plex(pat + 1).i), static_cast<int>((dms::plex(pat).i / 10) % 10)});
  }
  return out;
}

Int define(const std::vector<Entry>& entries) {
  const Int set = area(kSetWords + std::max<Int>(1, static_cast<Int>(entries.size())));
  if (set == 0) return 0;
  const Int at = DMS_LOCATI(&set);
  dms::plex(at + 3).i = static_cast<Int>(entries.size());
  // The quantity of the set's first property and its descriptor (the unit entry the report
  // converts with): words 7 and 15 name them.
  if (!entries.empty()) {
    const Int q = quantity_code(entries.front().property);
    const Int qh = area(1), dh = area(4), eh = area(1);
    if (qh == 0 || dh == 0 || eh == 0) return 0;
    dms::plex(DMS_LOCATI(&qh)).i = q;
    const Int d = DMS_LOCATI(&dh);
    dms::plex(d).i = q, dms::plex(d + 1).i = entries.front().phase, dms::plex(d + 2).i = entries.front().property;
    dms::plex(DMS_LOCATI(&eh)).i = d;
    dms::plex(at + 6).i = qh;
    dms::plex(at + 14).i = eh;
  }
  for (size_t k = 0; k < entries.size(); ++k) {
    const Int prop = area(2);
    if (prop == 0) return 0;
    const Int pat = DMS_LOCATI(&prop);
    dms::plex(pat).i = 10 * entries[k].phase;
    dms::plex(pat + 1).i = entries[k].property;
    dms::plex(at + kSetWords + static_cast<Int>(k)).i = prop;
  }
  return set;
}

}  // namespace kdx::upp

extern "C" void UPP_UPACKI(const kdx::Int*, const kdx::Int* nsets, const kdx::Int* sets, const kdx::Int*,
                           const kdx::Int*, const kdx::Int*, const kdx::Int*, kdx::Int*, const kdx::Int*,
                           const kdx::Int* ncol, const kdx::Real* t, const kdx::Real* p, const kdx::Real* vf,
                           const kdx::Real*, const kdx::Real*, const kdx::Real*, const kdx::Real* stream,
                           const kdx::Int*, const kdx::Int*, const kdx::Int*, const kdx::Int*, const kdx::Int* propopt,
                           const kdx::Int*, const kdx::Int*, kdx::Int*, const kdx::Int*, const kdx::Real*,
                           const kdx::Int*, const kdx::Int*, const kdx::Int* nc, const kdx::Int* idx,
                           const kdx::Real* z, const kdx::Real* x, const kdx::Real*, const kdx::Real*,
                           const kdx::Real* y, const kdx::Real*, const kdx::Real*, const kdx::Int*, kdx::Real* result,
                           kdx::Real*, kdx::Real*, kdx::Word*) {
  const kdx::Int n = ncol ? *ncol : 1;
  for (kdx::Int j = 0; j < n; ++j) result[j] = DMS_RGLOB.r(kdx::dmsw::RMISS);
  if (!sets || !nsets || !nc || *nc < 1) return;
  const kdx::Real flow = stream ? stream[DMS_NCOMP.i(kdx::dmsw::NCOMP)] : 0.0;
  // A state of one phase is its own composition; only a two-phase state needs its parts.
  const kdx::Real v = vf ? *vf : 0.0;
  const bool mixed = v > 0.0 && v < 1.0;
  const kdx::upp::Split split(*nc, idx, z, mixed && x ? x : z, mixed && y ? y : z);
  kdx::upp::State s{*t, *p, v, split.n(), split.idx(), split.z(), split.x(), split.y(), propopt, flow};
  if (split.crystals.share > 0.0) s.solids = &split.crystals;
  kdx::Int j = 0;
  for (kdx::Int k = 0; k < *nsets && j < n; ++k)
    for (const kdx::upp::Entry& e : kdx::upp::entries_of(sets[k])) {
      if (j >= n) break;
      kdx::Real out = 0.0;
      if (kdx::upp::evaluate(s, e.property, e.phase == 6 ? kdx::upp::LIQUID : e.phase, out) && std::isfinite(out))
        result[j] = out;
      ++j;
    }
}
