// Property sets: their blocks in the data store and their evaluation at a stream state with the
// property monitor (enthalpies, volumes) and the flash library (bubble and dew points).
#include "engine/upp/upp.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/flash/flash.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"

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

// The state the evaluation works on.
struct State {
  Real t, p, vf;
  Int nc;
  const Int* idx;
  const Real *z, *x, *y;
  const Int* opt;
  Real flow;
};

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

// The share of the state's flow in the phase the digit names (all of it for the whole mixture).
Real phase_share(const State& s, int digit) {
  return digit == VAPOUR ? s.vf : digit == LIQUID ? 1.0 - s.vf : 1.0;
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

bool evaluate(const State& s, int property, int digit, Real& out) {
  const Real* c = phase_comp(s, digit);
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
  const kdx::upp::State s{*t, *p, v, *nc, idx, z, mixed && x ? x : z, mixed && y ? y : z, propopt, flow};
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
