// `koldrax eo FILE`: the column as an open equation system. The engine asks the block (in its
// equation-oriented mode) for the names, values, pattern, residuals and Jacobian of the Newton
// system of the column it converged, solves that system itself with a sparse Newton method, and
// hands the solution back for the block's results. A user sees the system the column satisfies
// and that the open solve lands on the column's own answer.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <toml++/toml.h>

#include "core/intv_words.h"
#include "core/realv_words.h"

#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/host/block.h"
#include "engine/host/command.h"
#include "engine/host/command_line.h"
#include "engine/host/eo.h"
#include "engine/host/feeds.h"
#include "engine/host/input.h"
#include "engine/host/input_file.h"
#include "engine/host/results_json.h"
#include "engine/host/units.h"
#include "engine/numerics/sparse_lu.h"
#include "engine/rt/rt.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/koldrax.h"

namespace kdx::host {

namespace {

using Requests = EoRequests;

// The Newton system's vectors in the block's work areas (their positions are the work-space
// words the host laid out).
struct Vectors {
  Block& b;
  Real* real(int word) const {
    const Int at = b.wkoffv[size_t(word - 1)];
    return at >= 1 ? &dms::plex(DMS_WORK.i(dmsw::RAREA) + at - 1).r : nullptr;
  }
  Int* integer(int word) const {
    const Int at = b.wkoffv[size_t(word - 1)];
    return at >= 1 ? &dms::plex(DMS_WORK.i(dmsw::IAREA) + at - 1).i : nullptr;
  }
  Real* x() const { return real(294); }
  Real* lower() const { return real(295); }
  Real* upper() const { return real(296); }
  Word* vnames() const { return reinterpret_cast<Word*>(real(298)); }
  Real* f() const { return real(299); }
  Word* enames() const { return reinterpret_cast<Word*>(real(300)); }
  Int* rows() const { return integer(302); }
  Int* kinds() const { return integer(305); }
  Int* types() const { return integer(306); }
  Real* factors() const { return real(307); }
  Int* cols() const { return integer(303); }
  Real* jac() const { return real(304); }
};

// The system as the block describes it. The first `held` unknowns are the block's inlet streams
// (feeds and inlet heat streams): the flowsheet fixes them, so the open system holds them at
// their values with one row each. So it holds every other unknown the block's records call an
// input or a given quantity (kind 1 or 3: a section's area factor, a given diameter).
struct System {
  Int nvar = 0, neqn = 0, nnz = 0, held = 0;
  std::vector<std::string> vnames, enames;
  std::vector<Real> x, lower, upper, f, jac, inlet, factor;
  std::vector<Int> rows, cols, kind, type;
  bool have_values = false, have_residuals = false;
  // The warning status the column's unit solve finished with (a feed below its stage's pressure):
  // the block's later calls carry it, and only another negative status of theirs is a failure.
  Int warning = 0;
  bool failed(Int status) const { return status < 0 && status != warning; }
  // Inlet unknowns the flowsheet leaves free: a feed's flow the column varies to meet a design
  // specification (its row in the block takes the place of the held one); the entry is the
  // feed's place among the inlets plus 1, 0 for a held unknown.
  std::vector<Int> freed;
  // The user's swaps of what the flowsheet holds (`--free`, `--hold`): 1 held, -1 free, 0 as the
  // block's records say.
  std::vector<int> swapped;
  bool is_held(size_t k) const {
    if (k >= inlet.size()) return false;
    if (k < swapped.size() && swapped[k] != 0) return swapped[k] > 0;
    if (Int(k) < held) return !(k < freed.size() && freed[k]);
    return k < kind.size() && (kind[k] == 1 || kind[k] == 3);
  }
  Int held_count() const {
    Int n = 0;
    for (size_t k = 0; k < inlet.size(); ++k) n += is_held(k);
    return n;
  }
};

// A name is 64 characters in eight words, blank-padded (a name never written reads empty).
std::string name_at(const Word* list, Int k) {
  const char* c = reinterpret_cast<const char*>(list + 8 * (k - 1));
  std::string s(c, c + 64);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// One call of the block with the given requests, the unknowns handed in when the requests read
// them. Answers are taken only from a call that succeeded; the names also from one that did not.
Int call_block(Block& b, const Requests& q, System& s) {
  set_eo_requests(b, q);
  if ((q.residuals || q.jacobian || q.final_in) && s.have_values) {
    // The work space is laid out again by the call; its positions do not move while the column
    // does not, so the unknowns are written where the call reads them.
    Vectors v{b};
    if (v.x()) std::copy(s.x.begin(), s.x.end(), v.x());
  }
  calculate(b);
  const Int status = b.blkctl[4];
  if (q.modular) return status;
  // The sizes the block writes back on request (INTV 1101-1103); the inlet streams' unknowns end
  // where the last inlet's span does.
  s.nvar = b.intv[1101 - 1], s.neqn = b.intv[1102 - 1], s.nnz = b.intv[1103 - 1];
  // Sizes the block did not write (missing, or none at all) describe no system.
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  for (Int* n : {&s.nvar, &s.neqn, &s.nnz})
    if (*n < 0 || *n == imiss) s.nvar = s.neqn = s.nnz = 0;
  Int nin = static_cast<Int>(b.inlets.size()), first = 0, last = 0;
  if (nin > 0) KDXRUTL_SIN_VLOC(&b.pointer, &nin, &first, &last);
  s.held = last;
  Vectors v{b};
  if (q.names && v.vnames() && v.enames()) {
    s.vnames.clear(), s.enames.clear();
    for (Int k = 1; k <= s.nvar; ++k) s.vnames.push_back(name_at(v.vnames(), k));
    for (Int k = 1; k <= s.neqn; ++k) s.enames.push_back(name_at(v.enames(), k));
  }
  if (s.failed(status)) return status;
  if (q.values_out && v.x()) {
    s.x.assign(v.x(), v.x() + s.nvar);
    s.lower.assign(v.lower(), v.lower() + s.nvar);
    s.upper.assign(v.upper(), v.upper() + s.nvar);
    s.inlet = s.x;
    s.have_values = true;
  }
  if (q.records && v.kinds()) s.kind.assign(v.kinds(), v.kinds() + s.nvar);
  if (q.records && v.types()) s.type.assign(v.types(), v.types() + s.nvar);
  if (q.records && v.factors()) s.factor.assign(v.factors(), v.factors() + s.nvar);
  if (q.pattern && v.rows() && v.cols()) {
    s.rows.assign(v.rows(), v.rows() + s.nnz);
    s.cols.assign(v.cols(), v.cols() + s.nnz);
  }
  if ((q.residuals || q.final_in) && v.f()) s.f.assign(v.f(), v.f() + s.neqn), s.have_residuals = true;
  if (q.jacobian && v.jac()) s.jac.assign(v.jac(), v.jac() + s.nnz);
  return status;
}

// The largest residual of the open system: the block's rows and the held inlet unknowns.
Real max_norm(const System& s) {
  Real m = 0.0;
  for (Real v : s.f) m = std::max(m, std::fabs(v));
  for (size_t k = 0; k < s.inlet.size(); ++k)
    if (s.is_held(k)) m = std::max(m, std::fabs(s.x[k] - s.inlet[k]));
  return m;
}

struct Outcome {
  bool converged = false;
  int iterations = 0;
  std::string why;
};

constexpr Real kEoTolerance = 1.0e-9;
constexpr int kEoIterations = 30;
// How far past a bound a step may point and be taken as pointing at it (the unknowns are scaled).
constexpr Real kEoRoundOff = 1.0e-15;

// The open system solved by Newton's method on the block's residuals and Jacobian, each step cut
// back to keep the unknowns inside their bounds.
Outcome newton(Block& b, System& s) {
  Outcome o;
  Requests both;
  both.residuals = both.jacobian = true;
  numerics::SparseLu lu;
  // The rows hold traces in liquids they barely dissolve in (K-values up to 1e26): their rows
  // are met to the tolerance only where their own digits pick their flows' pivots.
  lu.set_equilibrate_always(true);
  for (;; ++o.iterations) {
    if (const Int st = call_block(b, both, s); s.failed(st)) {
      o.why = "the block could not evaluate its residuals (status " + std::to_string(st) + ")";
      return o;
    }
    // A system that is not square is no open column, even where its rows happen to vanish.
    const Int n = s.nvar, held = s.held_count();
    if (s.neqn + held != n) {
      o.why = "the open system is not square: " + std::to_string(n) + " unknowns, " + std::to_string(s.neqn) +
              " equations and " + std::to_string(held) + " unknowns the flowsheet holds";
      return o;
    }
    if (max_norm(s) <= kEoTolerance) return o.converged = true, o;
    if (o.iterations >= kEoIterations) {
      o.why = "no convergence in " + std::to_string(kEoIterations) + " Newton steps";
      return o;
    }
    std::vector<Int> rows = s.rows, cols = s.cols;
    std::vector<Real> vals = s.jac, dx(size_t(n), 0.0);
    for (Int k = 0; k < s.neqn; ++k) dx[size_t(k)] = -s.f[size_t(k)];
    for (Int k = 0, r = s.neqn; k < Int(s.inlet.size()); ++k) {
      if (!s.is_held(size_t(k))) continue;
      rows.push_back(++r), cols.push_back(k + 1), vals.push_back(1.0);
      dx[size_t(r - 1)] = s.inlet[size_t(k)] - s.x[size_t(k)];
    }
    auto st = lu.analyse_factor(n, static_cast<Int>(rows.size()), rows.data(), cols.data(), vals.data(), 0.1);
    if (st == numerics::LuStatus::ok) st = lu.solve(dx.data());
    if (st != numerics::LuStatus::ok) {
      o.why = "the Jacobian of the open system is singular";
      return o;
    }
    // An unknown at its bound that the step would take past it by no more than round-off stops
    // on the bound (an ion at zero above a brine's feed, asked to go to -1e-22): cutting the
    // whole step for it would leave every other unknown where it was, step after step.
    for (Int k = 0; k < n; ++k) {
      Real& d = dx[size_t(k)];
      const Real x = s.x[size_t(k)], lo = s.lower[size_t(k)], hi = s.upper[size_t(k)];
      if (d < 0.0 && x + d < lo && lo - (x + d) <= kEoRoundOff) d = std::min(0.0, lo - x);
      if (d > 0.0 && x + d > hi && (x + d) - hi <= kEoRoundOff) d = std::max(0.0, hi - x);
    }
    Real t = 1.0;
    for (Int k = 0; k < n; ++k) {
      const Real x = s.x[size_t(k)], d = dx[size_t(k)];
      if (d < 0.0 && x + d < s.lower[size_t(k)]) t = std::min(t, 0.9 * (s.lower[size_t(k)] - x) / d);
      if (d > 0.0 && x + d > s.upper[size_t(k)]) t = std::min(t, 0.9 * (s.upper[size_t(k)] - x) / d);
    }
    t = std::max(t, 0.0);
    for (Int k = 0; k < n; ++k) s.x[size_t(k)] += t * dx[size_t(k)];
    // A held unknown keeps its value exactly (the solve's round-off would show as a negative trace).
    for (size_t k = 0; k < s.inlet.size(); ++k)
      if (s.is_held(k)) s.x[k] = s.inlet[k];
  }
}

// An inlet the column varies is the flowsheet's to free: the design specification the column
// meets with it fixes it instead. A feed's flow (VARY FEED-FLOW) is its MOLES unknown, a heat
// stream's duty (VARY HEAT-STREAM) its HEAT unknown.
void free_varied_feeds(const toml::table& input, const Block& b, System& s) {
  s.freed.assign(s.inlet.size(), 0);
  const toml::array* vary = input["COLUMN"]["VARY"].as_array();
  if (vary == nullptr) return;
  const toml::array* feeds = input["COLUMN"]["FEEDS"].as_array();
  // The inlets are the material feeds in the order of their FEEDS entries, then the heat streams
  // (a stream given by its DUTY) in theirs.
  std::vector<std::string> inlets, heat;
  for (size_t q = 0; feeds != nullptr && q < feeds->size(); ++q) {
    const toml::table* f = (*feeds)[q].as_table();
    if (f == nullptr || f->get_as<std::string>("STREAM") == nullptr) continue;
    const std::string id = f->get_as<std::string>("STREAM")->get();
    (input["STREAMS"][id]["DUTY"] ? heat : inlets).push_back(id);
  }
  inlets.insert(inlets.end(), heat.begin(), heat.end());
  for (const auto& v : *vary) {
    const toml::table* t = v.as_table();
    if (t == nullptr || t->get_as<std::string>("TYPE") == nullptr || t->get_as<std::string>("STREAM") == nullptr) continue;
    const std::string type = t->get_as<std::string>("TYPE")->get();
    if (type != "FEED-FLOW" && type != "HEAT-STREAM") continue;
    const std::string stream = t->get_as<std::string>("STREAM")->get();
    const auto at = std::find(inlets.begin(), inlets.end(), stream);
    if (at == inlets.end()) continue;
    const Int place = Int(at - inlets.begin()) + 1;
    const std::string name = b.id + "." + stream + (type == "FEED-FLOW" ? ".STR.MOLES" : ".STR.HEAT");
    for (size_t k = 0; k < s.inlet.size() && k < s.vnames.size(); ++k)
      if (s.vnames[k] == name) s.freed[k] = place;
  }
}

// The flowsheet's streams take the solved flows and duties of the inlets it left free: the
// block's results, report and audit read its inlets from them. The unknowns are scaled: the
// inlet moves by the ratio of the solved unknown to the one it was packed as.
void write_freed_feeds(Block& b, const System& s) {
  const size_t first_heat = b.inlets.size() - size_t(b.nqin);
  for (size_t k = 0; k < s.freed.size(); ++k) {
    const Int place = s.freed[k];
    if (place < 1 || size_t(place) > b.inlets.size() || s.inlet[k] == 0.0) continue;
    const Real r = s.x[k] / s.inlet[k];
    const Int at = SHS_LOCATS(&b.inlets[size_t(place - 1)]);
    if (at < 1) continue;
    if (size_t(place - 1) >= first_heat) {
      dms::plex(at).r *= r;  // the duty
      continue;
    }
    if (!(s.inlet[k] > 0.0)) continue;
    for (Int i = 1; i <= b.ncomp + shs::TOTAL; ++i) dms::plex(at + i - 1).r *= r;
  }
}

// A swap of what the flowsheet holds: the unknown `name` left free, or held (at `value`, a
// quantity in the unknown's dimension, "1.1 atm" or a bare SI number; at its solved value when
// empty).
struct Swap {
  std::string name, value;
  bool hold = false;
};

// The dimension of a quantity-type code of the block's records, for a held value given in units.
Dim held_dimension(Int type) {
  switch (type) {
    case 10: return Dim::MassFlow;
    case 11: return Dim::MoleFlow;
    case 12: return Dim::VolumeFlow;
    case 13: return Dim::Duty;
    case 20: return Dim::Pressure;
    case 22: return Dim::Temperature;
    case 31: return Dim::DeltaT;
    case 75: return Dim::PressureDrop;
    default: return Dim::None;
  }
}

// The user's swaps applied to the open system; a swap the system cannot take is said in `why`.
// The inlet streams' unknowns are the flowsheet's streams: they are changed in the input file,
// since the block's results read its inlets from the streams themselves.
void apply_swaps(const std::vector<Swap>& swaps, const Block& b, System& s, std::string& why) {
  s.swapped.assign(s.x.size(), 0);
  for (const Swap& w : swaps) {
    size_t k = s.vnames.size();
    for (size_t j = 0; j < s.vnames.size() && k == s.vnames.size(); ++j)
      if (s.vnames[j] == w.name || s.vnames[j] == b.id + "." + w.name) k = j;
    if (k >= s.vnames.size() || k >= s.x.size()) {
      why = "the open system has no unknown named " + w.name;
      return;
    }
    const std::string& name = s.vnames[k];
    if (Int(k) < s.held) {
      why = name + " belongs to an inlet stream: change the stream in the input instead";
      return;
    }
    if (!w.hold) {
      if (!s.is_held(k)) {
        why = name + " is not held by the flowsheet, so it cannot be freed";
        return;
      }
      s.swapped[k] = -1;
      continue;
    }
    s.swapped[k] = 1;
    if (w.value.empty()) continue;
    const Int type = k < s.type.size() ? s.type[k] : 0;
    const Real factor = k < s.factor.size() ? s.factor[k] : 0.0;
    double si = 0.0;
    std::string problem;
    if (!parse_quantity(w.value, held_dimension(type), si, problem)) {
      why = "the value held for " + name + ": " + problem;
      return;
    }
    if (!(factor > 0.0) || !std::isfinite(si)) {
      why = name + " has no scale to hold a value at";
      return;
    }
    s.inlet[k] = si / factor;
  }
}

std::string json_text(const std::string& v) {
  std::string out = "\"";
  for (char c : v) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string number(Real v) {
  if (!std::isfinite(v)) return "null";
  std::ostringstream o;
  o << std::setprecision(17) << v;
  return o.str();
}

// Why the block's last call failed, in its own words when it left some.
// The failure named as `run` names it: the status table's text, else the block's last error (a
// step not built yet has no text in the table).
std::string block_failure(const Block& b, const char* what, Int status) {
  std::string why = std::string(what) + " (status " + std::to_string(status) + ")";
  if (const std::string text = status_text(b); !text.empty()) why += ": " + text;
  return why;
}

std::string json_document(const Block& b, const System& s, Int status, const std::string& why, const Outcome& o,
                          Real norm, const std::string& results) {
  std::ostringstream j;
  j << "{\"block\":" << json_text(b.id) << ",\"status\":" << status << ",\"message\":" << json_text(why)
    << ",\"variable_count\":" << s.nvar << ",\"equation_count\":" << s.neqn << ",\"held_inlet_unknowns\":" << s.held_count()
    << ",\"iterations\":" << o.iterations << ",\"residual_norm\":" << number(norm) << ",\"variables\":[";
  for (size_t k = 0; k < s.vnames.size(); ++k)
    j << (k ? "," : "") << "{\"name\":" << json_text(s.vnames[k])
      << ",\"value\":" << (s.have_values && k < s.x.size() ? number(s.x[k]) : "null")
      << ",\"type\":" << (k < s.type.size() ? s.type[k] : 0)
      << ",\"scale\":" << (k < s.factor.size() ? number(s.factor[k]) : "null")
      << ",\"held\":" << (s.is_held(k) ? "true" : "false") << "}";
  j << "],\"equations\":[";
  for (size_t k = 0; k < s.enames.size(); ++k)
    j << (k ? "," : "") << "{\"name\":" << json_text(s.enames[k])
      << ",\"residual\":" << (s.have_residuals && k < s.f.size() ? number(s.f[k]) : "null") << "}";
  j << "],\"results\":" << (results.empty() ? "null" : results) << "}\n";
  return j.str();
}

}  // namespace

std::string trivial_open_flash(const std::vector<std::string>& names, const std::vector<Real>& x) {
  static const std::string vf = "FL_VFRAC", lm = ".FL_LMFRC", vm = ".FL_VMFRC";
  const auto ends = [](const std::string& s, const std::string& e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
  };
  const size_t n = std::min(names.size(), x.size());
  for (size_t k = 0; k < n; ++k) {
    if (!ends(names[k], vf) || !(x[k] > 1e-9 && x[k] < 1.0 - 1e-9)) continue;
    const std::string feed = names[k].substr(0, names[k].size() - vf.size());
    std::map<std::string, std::pair<Real, Real>> parts;
    for (size_t m = 0; m < n; ++m) {
      const std::string& c = names[m];
      if (c.compare(0, feed.size(), feed) != 0) continue;
      if (ends(c, lm)) parts[c.substr(0, c.size() - lm.size())].first = x[m];
      if (ends(c, vm)) parts[c.substr(0, c.size() - vm.size())].second = x[m];
    }
    // One component (steam, water alone) has its liquid and vapour alike wherever both exist: its
    // vapour fraction is the energy balance's, not undetermined.
    Int present = 0;
    for (const auto& [c, p] : parts) present += std::max(p.first, p.second) > 1e-12 ? 1 : 0;
    if (present < 2) continue;
    Real gap = 0.0;
    for (const auto& [c, p] : parts) gap = std::max(gap, std::fabs(p.first - p.second));
    if (gap <= 1e-7) {
      std::string id = feed.substr(0, feed.size() - 1);
      id = id.substr(id.rfind('.') + 1);
      return "the flash of open feed " + id + " settled on one fluid (liquid and vapour alike at vapour fraction " +
             number(x[k]) + ")";
    }
  }
  return {};
}

void set_eo_requests(Block& b, const EoRequests& q) {
  auto word = [&](int stextr_word, bool on) { b.intv[size_t(1112 + stextr_word - 3 - 1)] = on ? 1 : 0; };
  b.intv[1111 - 1] = q.modular ? 0 : 1;
  for (int w = 3; w <= 11; ++w) word(w, false);
  word(3, !q.modular);  // the sizes written back
  // A block solved without the engine's solver has not set its Newton formulation up from its
  // column: the first request in the engine's mode asks it to solve first (from the column it
  // holds), which does.
  word(5, !q.modular && !b.formulation_set);
  word(4, q.names);
  word(6, q.values_out);
  word(7, q.pattern);
  word(8, q.residuals);
  word(9, q.jacobian);
  word(10, q.final_in);
  word(11, q.records);
  // The form of the open system where the input leaves it open: streams as flow, temperature,
  // pressure, enthalpy, volume and fractions; feeds split by the column, no open feed flashes,
  // no variable bases, no condenser-duty result unknown.
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const std::pair<int, Int> form[] = {{1303, 0}, {1304, 2}, {1305, 0}, {1306, 0}, {1307, 0}};
  for (const auto& [w, v] : form)
    if (b.intv[size_t(w - 1)] == imiss) b.intv[size_t(w - 1)] = v;
  // The flowsheet's own solver is there from the first call: the block's unit solve then sets up
  // the Newton system's bases from the column it converged, whatever its method.
  dms::set_external_solver(true);
}

// The rows the host asks for beyond the column's own: each feed's pressure drop onto its stage
// (`--feed-drops`) and the condenser's total duty (`--condenser-duty`), each an unknown with its row.
struct ExtraRows {
  bool feed_drops = false, condenser_duty = false;
};

// Whether rated or sized sections update the column's pressures: the column's P-UPDATE (INTV 35)
// and at least one tray or packing section to rate or size (INTV 659, 525, 613, 493 count them).
static bool sections_update_pressures(const Block& b) {
  if (b.intv[35 - 1] != 1) return false;
  for (int w : {659, 525, 613, 493})
    if (const Int n = b.intv[size_t(w - 1)]; n >= 1 && n < 100000) return true;
  return false;
}

// Whether the column's pressures are given at several stages with no drop (a stage's or the
// column's): the profile form's line from the top pressure has no drop to follow there.
static bool pressures_at_stages_without_a_drop(const Block& b) {
  const auto given = [&](int w) { return b.realv[size_t(w - 1)] < 1.0e35; };
  return b.intv[size_t(kdx::intv::PRES_COUNT - 1)] > 1 && !given(kdx::realv::DP_STAGE) && !given(kdx::realv::DP_COL);
}

static bool eo_subcooled_reflux(const Block& b) {
  return b.realv[86 - 1] < 1.0e35 || b.realv[87 - 1] < 1.0e35;
}
// (the flag words the block's flags set: INTV 1157 for flag 20)
static bool eo_subcooling_unknowns(const Block& b) { return b.intv[1157 - 1] == 2; }
// Whether the condenser subcools the reflux (SC-REFLUX) while its duty leaves as a heat stream
// (HEAT-OUTLETS on stage 1), with the subcooling's unknowns not asked for (flag 20): the heat
// stream's row then needs a subcooling duty the open system does not hold.
static bool subcooled_heat_outlet_without_its_unknowns(const Block& b) {
  if (!eo_subcooled_reflux(b) || eo_subcooling_unknowns(b)) return false;
  const Int nout = Int(b.outlets.size()) - b.nqout, at = b.intv[size_t(kdx::intv::PRODUCT_STAGES - 1)];
  for (Int h = 1; h <= b.nqout && at >= 1; ++h)
    if (b.intv[size_t(at + nout + h - 2)] == 1) return true;
  return false;
}

// The block's specification flags, which the flowsheet asks for before the block describes its
// equations: from the block's flag file beside the input (BLOCKID.KOLDRAX.SPC) when it has one,
// otherwise from its option words. `--profile` sets the option words of the top pressure and the
// drops (the condenser's, and a stage's or the column's as the input gives them). The feeds'
// drops are the block's option word 1302; the total condenser duty is INTV 1306 beside the
// condenser's duty as an unknown (flag 12), which its row reads.
// The block's flag file beside the input, empty when it has none.
std::string flag_file(const Block& b) {
  const std::string name = uu::block_file_name(b.id, "KOLDRAX", "SPC");
  if (name.empty()) return {};
  const std::filesystem::path path = std::filesystem::path(uu::block_file_folder()) / name;
  return std::filesystem::exists(path) ? path.string() : std::string();
}

// Why an option the flag file overrode did not take: its flags are the block's, not the option's.
std::string overridden_by_flag_file(const Block& b, const char* option, const char* flags) {
  const std::string file = flag_file(b);
  if (file.empty()) return {};
  return std::string("; the block's flag file ") + file + " sets the specification flags in place of " + option +
         ": set its " + flags + " to TRUE, or remove the file";
}

void specification_flags(Block& b, bool profile, const ExtraRows& extra) {
  if (profile)
    for (int flag = 1; flag <= 4; ++flag) b.intv[size_t(1277 + flag - 1)] = 2;
  if (extra.feed_drops) b.intv[1302 - 1] = 2;
  if (extra.condenser_duty) b.intv[1306 - 1] = 1, b.intv[size_t(1277 + 12 - 1)] = 2;
  Word unused[4]{};
  KDXR_KOLFSP(b.blockid, &unused[0], &unused[1], &unused[2], &unused[3], b.intv.data(), b.realv.data());
}

int eo_command(const std::vector<std::string>& args) {
  CommandOptions accepted;
  accepted.flags = {"--json",       "--open-feeds",     "--stage-pressures", "--profile",
                    "--feed-drops", "--condenser-duty", "--reinit",          "--component-flows"};
  accepted.valued = {"--names", "--free", "--hold"};
  CommandArgs given;
  std::string what;
  if (!read_command_args("eo", args, accepted, given, what)) return usage_error("eo", what);
  const bool json = given.has("--json"), open_feeds = given.has("--open-feeds");
  const bool stage_pressures = given.has("--stage-pressures"), profile = given.has("--profile");
  const bool reinit = given.has("--reinit"), component_flows = given.has("--component-flows");
  ExtraRows extra;
  extra.feed_drops = given.has("--feed-drops");
  extra.condenser_duty = given.has("--condenser-duty");
  bool flow_names = false;
  std::vector<Swap> swaps;
  for (const auto& [option, value] : given.options) {
    if (option == "--names") {
      // The words that end the stream unknowns' flow and enthalpy names.
      if (value != "FLOW" && value != "MOLE_FL")
        return usage_error("eo", "--names takes FLOW or MOLE_FL, not '" + value + "'");
      flow_names = value == "FLOW";
    } else if (option == "--free" || option == "--hold") {
      Swap w;
      w.hold = option == "--hold";
      w.name = value;
      if (const size_t eq = w.name.find('='); w.hold && eq != std::string::npos)
        w.value = w.name.substr(eq + 1), w.name = w.name.substr(0, eq);
      swaps.push_back(w);
    }
  }
  const std::vector<std::string> rest = given.files;
  // Every stage pressure an unknown, or the top pressure and drops alone: one form at a time.
  if (stage_pressures && profile) {
    return usage_error("eo", "--stage-pressures and --profile ask for two forms of the pressure unknowns: give one");
  }
  // Only the component-flow form names its streams' flows and enthalpies by these words.
  if (flow_names && !component_flows) {
    return usage_error("eo",
                       "--names FLOW names the stream unknowns of the component-flow form: give --component-flows too");
  }
  std::ostream& say = json ? std::cerr : std::cout;
  toml::table input;
  std::string problem;
  if (!read_input_file(rest[0], input, problem)) {
    std::cerr << "koldrax: " << problem << "\n";
    return 2;
  }
  start_engine("", "", false);
  // Files that belong to the block (its specification flags, the user libraries it names) are
  // looked for beside its input.
  uu::set_block_file_folder(std::filesystem::path(rest[0]).parent_path().string());
  Block b;
  Translation t;
  InputError err;
  if (!translate(input, b, t, err) || !prepare_feeds(b, t, err)) {
    std::cerr << "koldrax: " << rest[0] << ": " << err.key << ": " << err.problem << "\n";
    rt::close_all();
    return 2;
  }
  for (const std::string& w : b.property_warnings) std::cerr << "koldrax: " << rest[0] << ": warning: " << w << "\n";
  open_terminal(json);
  const size_t first_message = dms::messages().size();
  const Int errors = check(b);
  const InputCheck found = input_check_tally(first_message);
  if (errors > 0) {
    say << "block " << b.id << " is not calculated: its input has errors\n";
    discard(b);
    rt::close_all();
    return 1;
  }
  // With open feeds the flowsheet solves the split of every feed the column flashes with the
  // column (its flash equations join the system) instead of leaving it to the block.
  if (open_feeds) b.intv[1303 - 1] = 1;
  // Streams as their component flows, total flow, enthalpy flow and pressure.
  if (component_flows) b.intv[1304 - 1] = 0;
  UU_RTOPNM.i(1) = flow_names ? 1 : 0;
  // The flowsheet first solves the block as a unit (its own column method), then takes over
  // the block's equations with its own solver.
  System s;
  Outcome o;
  std::string why, results;
  Requests modular;
  modular.modular = true;
  // A status `run` finishes with a warning (-27, -5, ...) is a column solved as `run` reports it:
  // only an error is one that did not converge.
  Int status = call_block(b, modular, s);
  if (block_status_failed(status)) why = block_failure(b, "the column did not converge", status);
  const Int unit_status = status;
  if (why.empty()) s.warning = status;
  bool bypassed = false;
  // The engine asks for the pressure profile's state after the unit solve, whose specification
  // state starts afresh: every stage pressure is then an unknown, tied by the profile's rows to
  // the top pressure and the sections' drops (or the pressures of the stages the input gives).
  if (why.empty() && stage_pressures) b.intv[1311 - 1] = 2;
  if (why.empty()) specification_flags(b, profile, extra);
  // The total condenser duty's row reads the condenser's duty as an unknown (flag 12): a flag file
  // without it leaves the row nothing to tie.
  if (why.empty() && extra.condenser_duty && b.intv[1129 - 1] >= 1 && b.intv[size_t(b.intv[1129 - 1] - 1)] != 2) {
    why = "--condenser-duty needs the condenser's duty as an unknown of the open system" +
          overridden_by_flag_file(b, "--condenser-duty", "flag 12");
    status = -1;
  }
  // Sections that set the pressures (P-UPDATE) make every stage pressure an unknown, tied to its
  // section's drops: the profile form's top pressure and drops would be unknowns beside them with
  // no row of their own.
  if (why.empty() && profile && sections_update_pressures(b)) {
    why =
        "the stage pressures of this column follow its sections' drops (P-UPDATE), every one of them an unknown "
        "of the open system, which the profile form's unknowns would stand beside (--profile); leave --profile "
        "out";
    status = -1;
  }
  // (asked for by --profile or by the block's flag file: INTV 1152 to 1155, flags 1 to 4, set)
  const bool profile_asked = std::any_of(b.intv.begin() + 1151, b.intv.begin() + 1155, [](Int v) { return v == -1; });
  if (why.empty() && profile_asked && pressures_at_stages_without_a_drop(b)) {
    why =
        "the pressures of this column are given at several stages (P-SPEC) without a drop (DP-STAGE or DP-COL), "
        "so the profile form has no line from its top pressure (--profile); use --stage-pressures";
    status = -1;
  }
  // The total condenser duty's row adds the subcooling duty, which only flag 20 makes an unknown.
  if (why.empty() && extra.condenser_duty && eo_subcooled_reflux(b) && !eo_subcooling_unknowns(b)) {
    why = "--condenser-duty with a subcooled reflux (SC-REFLUX) needs the subcooling's unknowns: set flag 20 of the "
          "block's flag file " +
          b.id + ".KOLDRAX.SPC to TRUE";
    status = -1;
  }
  if (why.empty() && subcooled_heat_outlet_without_its_unknowns(b)) {
    why = "the condenser of this column subcools its reflux (SC-REFLUX) and its duty leaves as a heat stream "
          "(HEAT-OUTLETS on stage 1): the open system ties that duty only with the subcooling's unknowns; set flag "
          "20 of the block's flag file " +
          b.id + ".KOLDRAX.SPC to TRUE";
    status = -1;
  }
  if (why.empty()) {
    // The system's size alone first: the vectors the describing call writes are laid out from it
    // (a divided film's interior points are more unknowns than the column's counts foresee).
    status = call_block(b, Requests{}, s);
    if (s.failed(status)) why = block_failure(b, "the block could not describe its equation system", status);
  }
  if (why.empty()) {
    Requests first;
    first.names = first.values_out = first.pattern = first.records = true;
    // A re-initialise request: the block sets its column up again and the Newton system's bases
    // afresh from it before it hands out the unknowns; the request holds for this call alone.
    if (reinit) b.blkctl[26 - 1] = -2;
    status = call_block(b, first, s);
    if (s.failed(status))
      why = block_failure(b, "the block could not describe its equation system", status);
    else if (unit_status < 0 && s.nvar == 0)
      bypassed = true;
    else if (!s.have_values || s.rows.empty()) why = "the block described no equation system";
  }
  // A block its unit solve bypassed (a zero feed) has no equations to open: it stands as `run`
  // leaves it, with its warning status.
  const auto solving = [&] { return why.empty() && !bypassed; };
  if (bypassed) status = unit_status, results = results_json(b, t, &found);
  // A method whose open form holds the stages at the column's profile has no stage pressures to
  // free: the system asked for is not the one described.
  if (solving() && stage_pressures && std::none_of(s.vnames.begin(), s.vnames.end(), [](const std::string& n) {
        return n.find(".PSPEC_") != std::string::npos;
      }))
    why = "the open system of this column holds its stage pressures at the column's profile (--stage-pressures)";
  // The profile form's unknowns are the top pressure and the condenser's, a stage's or the
  // column's drop: a profile made of sections' drops has none of them, and held at a column drop
  // of zero the open solve would flatten it.
  if (solving() && profile && b.intv[1220 - 1] > 0)
    why = "the pressure profile of this column is given by sections (PDROP-SEC), which the profile form has no "
          "unknowns for (--profile); use --stage-pressures";
  if (solving() && profile && !stage_pressures &&
      std::none_of(s.vnames.begin(), s.vnames.end(),
                   [](const std::string& n) { return n.find(".PRESSURE_1") != std::string::npos; }))
    why = "the open system of this column has no top-pressure unknown (--profile)" +
          overridden_by_flag_file(b, "--profile", "flags 1 to 4");
  if (solving()) free_varied_feeds(input, b, s);
  if (solving()) apply_swaps(swaps, b, s, why);
  if (!why.empty() && !s.failed(status)) status = -1;
  if (solving()) {
    o = newton(b, s);
    if (!o.converged) why = o.why, status = s.failed(status) ? status : -1;
    // (the start's flash is kept off that split; the solve may still reach it)
    else if (const std::string t = trivial_open_flash(s.vnames, s.x); !t.empty()) why = t, status = -1;
  }
  if (solving()) {
    write_freed_feeds(b, s);
    // The solution handed back: the block writes its results from it.
    Requests last;
    last.final_in = true;
    status = call_block(b, last, s);
    if (s.failed(status))
      why = block_failure(b, "the block's results failed", status);
    else if (!(max_norm(s) <= kEoTolerance)) why = "the residuals at the handed-back solution are " + number(max_norm(s)), status = -1;
    else results = results_json(b, t, &found);
  }
  const Real norm = s.have_residuals ? max_norm(s) : NAN;
  if (json) {
    std::cout << json_document(b, s, status, why, o, norm, results) << std::flush;
  } else {
    say << "equation-oriented system of block " << b.id << ": " << s.nvar << " unknowns (" << s.held_count()
        << " of them held by the flowsheet: inlet streams and given quantities), " << s.neqn << " equations, " << s.nnz
        << " Jacobian entries\n";
    if (s.have_residuals) say << "open Newton solve: " << o.iterations << " step(s), largest residual " << number(norm) << "\n";
    for (size_t k = 0; k < s.vnames.size(); ++k)
      say << "  " << std::left << std::setw(40) << s.vnames[k] << " "
          << (s.have_values && k < s.x.size() ? number(s.x[k]) : "-") << (s.is_held(k) ? "  held" : "") << "\n";
    // A warning status is said in the status table's words, as `run` says it.
    const std::string text = !why.empty() ? why
                             : bypassed   ? status_text(b) + " (the block was bypassed: no equation system to solve)"
                             : status < 0 ? status_text(b)
                                          : std::string();
    say << "block " << b.id << " status " << status << (text.empty() ? "" : ": " + text) << "\n";
  }
  // Input the check set aside leaves a system that is not the file's column: the command fails as
  // `run` does.
  const std::string reset = input_check_not_passed(found);
  if (!reset.empty()) say << reset << " (see the messages above)\n";
  discard(b);
  rt::close_all();
  return why.empty() && reset.empty() ? 0 : 1;
}

}  // namespace kdx::host
