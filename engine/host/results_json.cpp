// results_json: the block's results as JSON for scripts and plots.
//   In: the block after its calculation pass (stream vectors, INTV lists, REALV profiles),
//   the translation's component names. Out: one JSON document. Kept state: none.
// Values the column left missing (the real missing marker) and non-finite values are null, so a
// reader never mistakes a marker for a number.
#include "engine/host/results_json.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdio>
#include <string>
#include <vector>

#include "core/intv_words.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/du.h"
#include "engine/props/ppmon.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"

namespace kdx::host {
namespace {

using dms::given;

// Product phase codes as the input file names them (code 0 first).
const char* const kPhases[] = {"L", "V", "L1", "L2", "TL", "TV", "TL1", "TL2"};

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string json_number(Real v) {
  if (!std::isfinite(v) || v >= dms::kRealMissing) return "null";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string trimmed(const std::string& s) {
  const size_t e = s.find_last_not_of(' ');
  const size_t b = s.find_first_not_of(' ');
  return e == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Builds one object or array at a time; members are separated as they are added.
class Writer {
 public:
  void open(char c) {
    comma();
    s_ += c;
    first_ = true;
  }
  void close(char c) {
    s_ += c;
    first_ = false;
  }
  void key(const std::string& k) {
    comma();
    s_ += quoted(k) + ":";
    first_ = true;  // the value follows without a separator
  }
  void raw(const std::string& v) {
    comma();
    s_ += v;
  }
  void member(const std::string& k, const std::string& raw_value) {
    key(k);
    raw(raw_value);
  }
  void member(const std::string& k, Real v) { member(k, json_number(v)); }
  void member_int(const std::string& k, Int v) { member(k, std::to_string(v)); }
  void member_text(const std::string& k, const std::string& v) { member(k, quoted(v)); }
  const std::string& text() const { return s_; }

 private:
  void comma() {
    if (!first_) s_ += ',';
    first_ = false;
  }
  std::string s_;
  bool first_ = true;
};

class Results {
 public:
  Results(const Block& b, const Translation& t, const InputCheck* check) : b_(b), t_(t), check_(check) {
    nstg_ = b.intv.empty() ? 0 : b.intv[0];
    column_components();
    // The results pass always sets the condenser's duty word (a column without a condenser
    // too): a run that ended before it left the stage rows and products as they were before it.
    results_ = known(rv(88));
    subcooling_ = known(rv(95)) ? rv(95) : 0.0;
  }

  std::string document() {
    w_.open('{');
    w_.member_text("block", b_.id);
    w_.member_int("status", b_.blkctl.size() > 4 ? b_.blkctl[4] : 0);
    w_.member_text("message", status_text(b_));
    // The Newton method has one outside pass; its own iterations are the count that says how the
    // solve went (the run keeps the last solve's in the inside-iteration word).
    const bool newton = iv(intv::IALG) >= intv::NEWTON;
    w_.member_int("iterations", newton ? UU_KDXRC1.i(uurc1::INNER) : UU_KDXRC1.i(uurc1::OUTER));
    input_check();
    units();
    w_.key("components");
    w_.open('[');
    for (Int c : ccomp_) w_.raw(quoted(name(c)));
    w_.close(']');
    streams();
    duties();
    stages();
    sections();
    equipment();
    audit();
    nq_curves();
    w_.close('}');
    return w_.text() + "\n";
  }

 private:
  // A status 0 with input set aside is not the column the file asked for: a script reading the
  // document alone must see that the check did not pass.
  void input_check() {
    if (!check_) return;
    w_.key("input_check");
    w_.open('{');
    w_.member("passed", check_->passed() ? "true" : "false");
    w_.member_int("errors", check_->errors);
    w_.member_int("missing_or_reset", check_->incomplete);
    w_.member_int("warnings", check_->warnings);
    w_.close('}');
  }

  const Block& b_;
  const Translation& t_;
  const InputCheck* check_;
  Writer w_;
  Int nstg_ = 0;
  bool results_ = false;
  Real subcooling_ = 0.0;  // the subcooled reflux's duty, which the stage-1 duty profile leaves out
  std::vector<Int> ccomp_;  // component numbers of the column's components
  std::vector<Int> solids_;  // the solids the column carries behind them (salts it precipitates)

  Int iv(Int k) const { return k >= 1 && k <= Int(b_.intv.size()) ? b_.intv[size_t(k - 1)] : 0; }
  Real rv(Int k) const { return k >= 1 && k <= Int(b_.realv.size()) ? b_.realv[size_t(k - 1)] : dms::kRealMissing; }
  static bool known(Real v) { return std::isfinite(v) && std::fabs(v) < dms::kRealMissing; }
  // A value of the run: missing when the run produced none.
  Real result(Real v) const { return results_ ? v : dms::kRealMissing; }
  // Entry k of the INTV list whose position word `word` holds; 0 when not there.
  Int list(Int word, Int k) const {
    const Int pos = iv(word);
    if (pos < 1 || !given(pos)) return 0;
    const Int v = iv(pos + k - 1);
    return given(v) ? v : 0;
  }
  // Entry j of the REALV section whose position word `word` holds; the missing marker when not there.
  Real sec(Int word, Int j) const {
    const Int pos = iv(word);
    if (pos < 1 || !given(pos) || j < 1) return dms::kRealMissing;
    const Int at = pos + j - 1;
    return at <= Int(b_.realv.size()) ? b_.realv[size_t(at - 1)] : dms::kRealMissing;
  }
  std::string name(Int c) const {
    return c >= 1 && c <= Int(t_.components.size()) ? t_.components[size_t(c - 1)] : "C" + std::to_string(c);
  }

  // The NQ curves the run generated: each curve's points (stage count, best feed stage, duties,
  // reflux ratios) and its optimum. A point none of whose trials converged is "converged": false
  // with null values; a curve without a converged point has a null optimum. Absent when the
  // input asks for no curves.
  void nq_curves() {
    const Int nc = iv(1560);
    if (!given(nc) || nc < 1 || iv(1562) != 1) return;
    const Int points_in_use = given(iv(1561)) ? iv(1561) : 0;
    auto ilist = [&](int w, Int k) { return list(w, k); };
    auto rlist = [&](int w, Int k) { return sec(w, k); };
    auto value = [&](Real v) { return known(v) ? json_number(v) : std::string("null"); };
    static const char* const kObjectives[] = {"QR-QC", "QC", "QR", "MOLE-RR", "MASS-RR", "STDV-RR"};
    w_.key("nq_curves");
    w_.open('[');
    Int slot = 0;
    for (Int c = 1; c <= nc; ++c) {
      const Int code = ilist(1548, c), feed = ilist(1544, c);
      w_.open('{');
      w_.member_int("curve", c);
      w_.member_text("feed",
                     feed >= 1 && feed <= Int(b_.inlets.size()) ? trimmed(stream_id(b_.inlets[size_t(feed - 1)])) : "");
      w_.member_text("objective", code >= 1 && code <= 6 ? kObjectives[code - 1] : "");
      w_.key("points");
      w_.open('[');
      const Int n = std::min(points_in_use - slot, std::max<Int>(ilist(1567, c), 0));
      for (Int j = 1; j <= n; ++j) {
        const Int g = slot + j;
        const bool ok = known(rlist(1571, g)) && known(rlist(1572, g));
        w_.open('{');
        w_.member_int("stages", ilist(1568, g));
        w_.member("converged", ok ? "true" : "false");
        w_.member("feed_stage", ok ? std::to_string(ilist(1570, g)) : "null");
        w_.member("condenser_duty", ok ? value(rlist(1571, g)) : "null");
        w_.member("reboiler_duty", ok ? value(rlist(1572, g)) : "null");
        w_.member("reflux_ratio", ok ? value(rlist(1573, g)) : "null");
        w_.member("mass_reflux_ratio", ok ? value(rlist(1574, g)) : "null");
        w_.member("stdvol_reflux_ratio", ok ? value(rlist(1575, g)) : "null");
        w_.close('}');
      }
      w_.close(']');
      slot += n;
      // A curve's optimum is its values; its slot may have been given up (one point kept).
      const Int opt = ilist(1613, c);
      if (opt < 1 && !known(rlist(1606, c))) {
        w_.member("optimum", "null");
      } else {
        w_.key("optimum");
        w_.open('{');
        w_.member_int("stages", ilist(1611, c));
        w_.member_int("feed_stage", ilist(1612, c));
        w_.member("condenser_duty", value(rlist(1605, c)));
        w_.member("reboiler_duty", value(rlist(1606, c)));
        w_.member("reflux_ratio", value(rlist(1608, c)));
        w_.close('}');
      }
      w_.close('}');
    }
    w_.close(']');
  }

  // The model's end-of-run audit of the final profiles (UU_KDXAUD): null when the column was
  // not audited (a failed solve, further positions other than pumparounds and a thermosyphon
  // reboiler, or equation-oriented).
  void audit() {
    static const char* const kRelations[] = {"",           "dew point",      "bubble point",
                                             "component balance", "energy balance", "trivial stage",
                                             "column specification", "design specification",
                                             "component equilibrium", "salt saturation",
                                             "interface equilibrium", "rate-based equations",
                                             "reaction equilibrium", "trivial liquid split",
                                             "liquid stability", "liquid-liquid equilibrium",
                                             "free water", "stage state", "stage phase"};
    const auto& a = UU_KDXAUD;
    if (!a.on(uuaud::AUDITED)) {
      w_.member("audit", "null");
      return;
    }
    w_.key("audit");
    w_.open('{');
    const Int rel = a.i(uuaud::RELATION);
    w_.member("passed", rel == 0 ? "true" : "false");
    if (rel >= 6 && rel <= 7) {
      // A specification: its label as the report prints it, and its kind or number.
      w_.member_text("failed", kRelations[rel]);
      w_.member_text("specification", rtrim(unpack_words(&a(uuaud::LABEL), uuaud::LABEL_WORDS)));
      w_.member_int("number", a.i(uuaud::STAGE));
      w_.member("error", a.r(uuaud::ERROR));
    } else if (rel == 9) {
      // A stage liquid past a salt's solubility product: the salt, and ln(IAP / Ksp).
      w_.member_text("failed", kRelations[rel]);
      w_.member_int("stage", a.i(uuaud::STAGE));
      w_.member_text("salt", rtrim(unpack_words(&a(uuaud::LABEL), uuaud::LABEL_WORDS)));
      w_.member("error", a.r(uuaud::ERROR));
    } else if (rel == 17) {
      // A stage the property system cannot evaluate at its final state: its temperature.
      w_.member_text("failed", kRelations[rel]);
      w_.member_int("stage", a.i(uuaud::STAGE));
      w_.member("temperature", a.r(uuaud::ERROR));
    } else if (rel == 18) {
      // A stage phase with no root of its own at its final state: which one, and the temperature.
      w_.member_text("failed", kRelations[rel]);
      w_.member_int("stage", a.i(uuaud::STAGE));
      w_.member_text("phase", rtrim(unpack_words(&a(uuaud::LABEL), uuaud::LABEL_WORDS)) == "VAPOUR" ? "vapour" : "liquid");
      w_.member("temperature", a.r(uuaud::ERROR));
    } else if ((rel >= 1 && rel <= 5) || rel == 8 || rel == 10) {
      w_.member_text("failed", kRelations[rel]);
      w_.member_int("stage", a.i(uuaud::STAGE));
      w_.member("component", a.i(uuaud::COMP) > 0 ? quoted(name(a.i(uuaud::COMP))) : "null");
      w_.member("error", a.r(uuaud::ERROR));
    } else if (rel == 12) {
      // An equilibrium reaction's law off on a stage: the reaction as the report names it, in ln K.
      w_.member_text("failed", kRelations[rel]);
      w_.member_int("stage", a.i(uuaud::STAGE));
      w_.member_text("reaction", rtrim(unpack_words(&a(uuaud::LABEL), uuaud::LABEL_WORDS)));
      w_.member("error", a.r(uuaud::ERROR));
    } else if (rel >= 13 && rel <= 16) {
      // A three-phase row's liquids: two of one composition (the largest mole-fraction
      // difference), an unstable liquid (the share its split forms anew), two out of equilibrium
      // (the component's |ln x gamma| difference) or water past pure water's without free water
      // (the relative excess); the stage, and whether it is its decanter's.
      w_.member_text("failed", kRelations[rel]);
      w_.member_int("stage", a.i(uuaud::STAGE));
      w_.member("decanter", rtrim(unpack_words(&a(uuaud::LABEL), uuaud::LABEL_WORDS)) == "DECANTER" ? "true" : "false");
      if (rel == 15) w_.member("component", a.i(uuaud::COMP) > 0 ? quoted(name(a.i(uuaud::COMP))) : "null");
      w_.member("error", a.r(uuaud::ERROR));
    } else if (rel == 11) {
      // The rate-based solve's scaled residual error at the final state: no stage of its own.
      w_.member_text("failed", kRelations[rel]);
      w_.member("error", a.r(uuaud::ERROR));
    } else {
      w_.member("failed", "null");
    }
    w_.member("limit", a.r(uuaud::LIMIT));
    const std::pair<const char*, std::pair<int, int>> worst[] = {{"dew_point", {uuaud::DEW, uuaud::DEW_STAGE}},
                                                                 {"bubble_point", {uuaud::BUBBLE, uuaud::BUBBLE_STAGE}},
                                                                 {"component_balance", {uuaud::MASS, uuaud::MASS_STAGE}},
                                                                 {"energy_balance", {uuaud::ENERGY, uuaud::ENERGY_STAGE}},
                                                                 {"component_equilibrium", {uuaud::EQUIL, uuaud::EQUIL_STAGE}},
                                                                 {"interface_equilibrium", {uuaud::INTERFACE, uuaud::INTERFACE_STAGE}}};
    for (const auto& [label, w] : worst) {
      w_.key(label);
      w_.open('{');
      w_.member("error", a.r(w.first));
      w_.member_int("stage", a.i(w.second));
      w_.close('}');
    }
    w_.close('}');
  }

  // The column's components: the count in INTV 103 and their numbers in the list at INTV 116;
  // every component of the file when the column does not list them.
  void column_components() {
    const Int n = iv(103);
    if (n >= 1 && n <= b_.ncomp && given(n))
      for (Int k = 1; k <= n; ++k) {
        const Int c = list(116, k);
        if (c < 1 || c > b_.ncomp) {
          ccomp_.clear();
          break;
        }
        ccomp_.push_back(c);
      }
    if (ccomp_.empty())
      for (Int c = 1; c <= b_.ncomp; ++c) ccomp_.push_back(c);
    // The run writes its solid count into INTV 1176 and lists the solids after the column's
    // components.
    const Int ns = iv(1176), ncl = Int(ccomp_.size());
    if (given(ns) && ns >= 1 && ncl + ns <= b_.ncomp)
      for (Int k = 1; k <= ns; ++k)
        if (const Int c = list(116, ncl + k); c >= 1 && c <= b_.ncomp) solids_.push_back(c);
  }

  void units() {
    w_.key("units");
    w_.open('{');
    const char* pairs[][2] = {{"T", "K"},
                              {"P", "N/m2"},
                              {"flow", "kmol/s"},
                              {"mass_flow", "kg/s"},
                              {"enthalpy", "J/kmol"},
                              {"mass_enthalpy", "J/kg"},
                              {"entropy", "J/kg-K"},
                              {"density", "kg/m3"},
                              {"volume_flow", "m3/s"},
                              {"MW", "kg/kmol"},
                              {"duty", "W"}};
    for (const auto& p : pairs) w_.member_text(p[0], p[1]);
    w_.close('}');
  }

  std::string stream_id(Int h) const {
    const Int off = SHS_LOCATS(&h), len = DMS_LENTHR(&h);
    if (off == 0 || len < 2) return "";
    return trimmed(unpack4(dms::plex(off + len - 2)) + unpack4(dms::plex(off + len - 1)));
  }

  // The stage of outlet k: its product stage, else its draw stage.
  Int outlet_stage(Int k) const {
    const Int st = list(intv::PRODUCT_STAGES, k);
    return st != 0 ? st : list(1003, k);
  }

  // A product's values are the run's; a temperature or pressure at or below zero is no state.
  void material(Int h, const char* kind, Int stage, const char* phase, Int pumparound = 0) {
    const Int off = SHS_LOCATS(&h), nc = b_.ncomp;
    const bool product = std::string(kind) != "feed";
    auto sv = [&](Int k) {
      const Real v = dms::plex(off + k - 1).r;
      if (product && !results_) return dms::kRealMissing;
      return (k == nc + 2 || k == nc + 3) && !(v > 0.0) ? dms::kRealMissing : v;
    };
    w_.open('{');
    w_.member_text("id", stream_id(h));
    w_.member_text("kind", kind);
    if (stage > 0) w_.member_int("stage", stage);
    if (phase) w_.member_text("phase", phase);
    if (pumparound > 0) w_.member_int("pumparound", pumparound);
    const Real flow = sv(nc + 1), mw = sv(nc + 9), h_mass = sv(nc + 4);
    const bool ok_mw = std::isfinite(mw) && mw < dms::kRealMissing;
    w_.member("T", sv(nc + 2));
    w_.member("P", sv(nc + 3));
    w_.member("flow", flow);
    w_.member("mass_flow", ok_mw ? flow * mw : dms::kRealMissing);
    w_.member("vf", sv(nc + 5));
    w_.member("MW", mw);
    w_.member("density", sv(nc + 8));
    w_.member("enthalpy", ok_mw && h_mass < dms::kRealMissing ? h_mass * mw : dms::kRealMissing);
    w_.member("mass_enthalpy", h_mass);
    w_.member("entropy", sv(nc + 7));
    if (!solids_.empty()) {
      // The crystals the stream carries, part of its flow.
      Real solid = 0.0;
      for (Int c : solids_) solid += known(sv(c)) ? sv(c) : 0.0;
      w_.member("solid_flow", known(flow) ? solid : dms::kRealMissing);
    }
    w_.key("flows");
    w_.open('{');
    for (Int c = 1; c <= nc; ++c) w_.member(name(c), sv(c));
    w_.close('}');
    w_.key("x");
    w_.open('{');
    for (Int c = 1; c <= nc; ++c)
      w_.member(name(c), known(flow) && flow > 0 && known(sv(c)) ? sv(c) / flow : dms::kRealMissing);
    w_.close('}');
    w_.close('}');
  }

  // A pseudo stream: the stage and phase it copies, or the pumparound with its draw stage and
  // where it is taken (DRAW, RETURN).
  void pseudo(Int k) {
    static const char* const kCopied[] = {"L", "V", "L1", "L2", "REB-OUT", "REB-L", "REB-V"};
    const Int h = b_.outlets[size_t(k - 1)], pa = list(1008, k), state = list(1009, k);
    if (list(1003, k) == 0) {
      material(h, "pseudo", list(802, pa), state == 1 ? "RETURN" : "DRAW", pa);
      return;
    }
    const Int code = list(1004, k);
    const char* phase = code == 4 && state != 1 ? "REB-IN" : code >= 0 && code <= 6 ? kCopied[code] : nullptr;
    material(h, "pseudo", list(1003, k), phase);
  }

  void heat(Int h, const char* kind, Int stage) {
    const Int off = SHS_LOCATS(&h);
    w_.open('{');
    w_.member_text("id", stream_id(h));
    w_.member_text("kind", kind);
    if (stage > 0) w_.member_int("stage", stage);
    w_.member("duty", off ? dms::plex(off).r : dms::kRealMissing);
    w_.close('}');
  }

  // Inlets are the feeds (material first, heat last, as the block lists them); outlets the
  // products. Entry k of the feed-stage list belongs to inlet k.
  void streams() {
    const Int nin = Int(b_.inlets.size()), nout = Int(b_.outlets.size());
    w_.key("streams");
    w_.open('[');
    for (Int k = 1; k <= nin - b_.nqin; ++k) material(b_.inlets[size_t(k - 1)], "feed", list(42, k), nullptr);
    for (Int k = 1; k <= nout - b_.nqout; ++k) {
      const Int code = list(intv::PRODUCT_PHASES, k);
      const Int pos = iv(intv::PRODUCT_PHASES);
      const bool has = pos >= 1 && given(pos) && given(iv(pos + k - 1)) && code >= 0 && code < 8;
      // A free-water column's phase 3 is the decanted water.
      const bool water = code == 3 && b_.blkctl.size() > 14 && b_.blkctl[14] != 0;
      if (list(intv::PRODUCT_STAGES, k) == 0 && (list(1003, k) != 0 || list(1008, k) != 0)) {
        pseudo(k);
        continue;
      }
      material(b_.outlets[size_t(k - 1)], "product", outlet_stage(k), has ? (water ? "W" : kPhases[code]) : nullptr);
    }
    w_.close(']');
    w_.key("heat_streams");
    w_.open('[');
    for (Int k = nin - b_.nqin + 1; k <= nin; ++k) heat(b_.inlets[size_t(k - 1)], "feed", list(42, k));
    for (Int k = nout - b_.nqout + 1; k <= nout; ++k) heat(b_.outlets[size_t(k - 1)], "product", 0);
    w_.close(']');
  }

  // The equipment volumetric records the run appended after its sizing segments (30 words each):
  // condenser, reflux pump, reboiler, reboiler pump and accumulator at fixed places, then one record
  // per interstage heater (a stage 2 to N - 1 with a duty) and per decanter. Volume flows in m3/s,
  // a decanter's liquid molar volume in m3/kmol.
  // Absent unless the input asks for sizing data.
  void equipment() {
    if (!b_.sizing_data || !results_) return;
    namespace u = udlsiz;
    auto word = [&](Int k) { return k >= 1 && k <= Int(b_.sizev.size()) ? b_.sizev[size_t(k - 1)] : dms::kRealMissing; };
    auto stage = [&](Int k) { const Real v = word(k); return known(v) ? static_cast<Int>(std::lround(v)) : 0; };
    // The segments follow one another down to the last sizing stage, above the bottom stages
    // outside them.
    const Int bottom = given(iv(762)) && iv(762) > 0 ? iv(762) : 0, last_sized = nstg_ - bottom;
    Int nseg = 1;
    while (30 * (nseg + 1) <= Int(b_.sizev.size()) && stage(30 * (nseg - 1) + u::LAST) > 0 &&
           stage(30 * (nseg - 1) + u::LAST) < last_sized)
      ++nseg;
    const Int base = 30 * nseg, nd = given(iv(64)) && iv(64) > 0 ? iv(64) : 0;
    auto at = [&](Int k) { return word(base + k); };
    auto record = [&](const char* key, std::initializer_list<std::pair<const char*, Int>> words, bool present) {
      w_.key(key);
      if (!present) return w_.raw("null");
      w_.open('{');
      for (const auto& [k, word] : words) w_.member(k, at(word));
      w_.close('}');
    };
    const bool cond = iv(761) == 1, reb = iv(762) == 1;
    w_.key("equipment");
    w_.open('{');
    // Each sizing segment: its design stage's loads and properties and the tray diameter.
    w_.key("segments");
    w_.open('[');
    for (Int j = 1; j <= nseg; ++j) {
      const Int o = 30 * (j - 1);
      w_.open('{');
      for (const auto& [key, k] : {std::pair{"first_stage", u::FIRST}, {"last_stage", u::LAST}, {"design_stage", u::DESIGN}})
        w_.member_int(key, stage(o + k));
      for (const auto& [key, k] :
           {std::pair{"T", u::T}, {"P", u::P}, {"L", u::L}, {"V", u::V}, {"liquid_density", u::RHOL},
            {"vapour_density", u::RHOV}, {"liquid_mw", u::MWL}, {"vapour_mw", u::MWV}, {"surface_tension", u::SIGMA},
            {"flow_parameter", u::FLV}, {"vapour_load", u::QR}, {"capacity_factor", u::CSB},
            {"flooding_velocity", u::UFLOOD}, {"tray_diameter", u::DIAMETER}, {"transfer_units", u::NTU}})
        w_.member(key, word(o + k));
      w_.close('}');
    }
    w_.close(']');
    record("condenser", {{"T_in", 3}, {"T_out", 4}, {"P", 5}, {"duty", 6}}, cond);
    record("reflux_pump", {{"P_in", 9}, {"P_out", 10}, {"volume_flow", 11}, {"density", 12}}, cond);
    record("reboiler", {{"T_in", 15}, {"T_out", 16}, {"P", 17}, {"duty", 18}}, reb);
    record("reboiler_pump", {{"P_in", 21}, {"P_out", 22}, {"volume_flow", 23}, {"density", 24}}, reb);
    record("accumulator",
           {{"P", 27}, {"vapour_volume_flow", 28}, {"liquid_volume_flow", 29}, {"vapour_density", 30},
            {"liquid_density", 31}, {"T", 32}},
           cond);
    Int k = 32;
    w_.key("heaters");
    w_.open('[');
    for (Int i = 2; i <= nstg_ - 1; ++i) {
      const Real q = sec(113, i);
      if (q == 0.0) continue;
      w_.open('{');
      w_.member_int("stage", i);
      for (const auto& [key, word] : {std::pair{"P", 3}, {"T_in", 5}, {"T_out", 6}, {"duty", 9}})
        w_.member(key, at(k + word));
      w_.close('}');
      k += 9;
    }
    w_.close(']');
    w_.key("decanters");
    w_.open('[');
    for (Int d = 1; d <= nd; ++d) {
      w_.open('{');
      w_.member_int("stage", list(50, d));
      for (const auto& [key, word] : {std::pair{"P", 3}, {"molar_volume", 5}, {"T", 8}})
        w_.member(key, at(k + word));
      w_.close('}');
      k += 8;
    }
    w_.close(']');
    // The sized and rated sections' records after the equipment's (DU_TPSIZE), while they last.
    w_.key("internals");
    w_.open('[');
    namespace tp = kdx::tpsize;
    static const char* const kInternalsKinds[] = {"TRAY SIZING", "TRAY RATING", "PACKING SIZING", "PACKING RATING"};
    for (Int r = base + k; r + tp::WORDS <= Int(b_.sizev.size()); r += tp::WORDS) {
      const Real kind = word(r + tp::KIND);
      if (!(kind >= 1 && kind <= 4 && kind == std::floor(kind))) break;
      w_.open('{');
      w_.member_text("kind", kInternalsKinds[static_cast<int>(kind) - 1]);
      for (const auto& [key, j] : {std::pair{"section", tp::SECTION}, {"first_stage", tp::FIRST}, {"last_stage", tp::LAST}})
        w_.member_int(key, stage(r + j));
      for (const auto& [key, j] : {std::pair{"diameter", tp::DIAMETER}, {"max_flooding_fraction", tp::FLOODING},
                                   {"pressure_drop", tp::DP}, {"packed_height", tp::HEIGHT}})
        w_.member(key, word(r + j));
      w_.close('}');
    }
    w_.close(']');
    w_.close('}');
  }

  // The condenser's duty is stage 1's, the reboiler's the last stage's; heat added is positive.
  void duties() {
    w_.key("duties");
    w_.open('{');
    const bool condenser = given(iv(intv::CONDENSER_CODE)) && iv(intv::CONDENSER_CODE) != 0;
    const bool reboiler = given(iv(intv::REBOILER_CODE)) && iv(intv::REBOILER_CODE) != 0;
    // Without the heat lost to the surroundings (the results' own words), the subcooling with.
    w_.member("condenser", condenser && known(rv(88)) ? rv(88) + subcooling_ : dms::kRealMissing);
    w_.member("reboiler", reboiler ? rv(89) : dms::kRealMissing);
    // Pumparound p's heater or cooler duty: its node's, after the stages and the decanters.
    const Int npa = given(iv(22)) && iv(22) > 0 ? iv(22) : 0, nd = given(iv(64)) && iv(64) > 0 ? iv(64) : 0;
    // Decanter d's duty: its node's, after the stages.
    w_.key("decanters");
    w_.open('[');
    for (Int d = 1; d <= nd; ++d) w_.raw(json_number(result(sec(113, nstg_ + d))));
    w_.close(']');
    w_.key("pumparounds");
    w_.open('[');
    for (Int p = 1; p <= npa; ++p) w_.raw(json_number(result(sec(113, nstg_ + nd + p))));
    w_.close(']');
    // Stage heater h's duty (HEATERS, input order): its stage's, as solved.
    const Int nh = given(iv(1001)) && iv(1001) > 0 ? iv(1001) : 0;
    w_.key("heaters");
    w_.open('[');
    for (Int h = 1; h <= nh; ++h) {
      const Int j = given(iv(988)) && iv(988) >= 1 ? b_.intv[size_t(iv(988) + h - 2)] : 0;
      w_.raw(json_number(j >= 1 && j <= nstg_ ? result(sec(113, j)) : dms::kRealMissing));
    }
    w_.close(']');
    w_.close('}');
  }

  // Component c of stage j in a composition profile: between runs the block keeps a row for every
  // component of the simulation, the column's own among them.
  Real comp(Int word, Int c, Int j) const { return sec(word, (j - 1) * b_.ncomp + c); }

  void composition(const char* key, Int word, Int j) {
    w_.key(key);
    w_.open('{');
    for (Int c : ccomp_) w_.member(name(c), result(comp(word, c, j)));
    w_.close('}');
  }

  // A column with two liquids: 3-PHASE, 3P-NONIDEAL, 3P-NEWTON.
  bool three_phase() const { return intv::two_liquids(iv(intv::IALG)); }

  // Stage rows: T, P, the total liquid and vapour leaving the stage, its duty, the liquid and
  // vapour compositions and their ratio y/x; with two liquids each liquid's flow and composition.
  void stages() {
    w_.key("stages");
    w_.open('[');
    for (Int j = 1; j <= nstg_; ++j) {
      w_.open('{');
      w_.member_int("stage", j);
      const Real t = sec(107, j), p = sec(108, j);
      w_.member("T", result(t > 0.0 ? t : dms::kRealMissing));
      w_.member("P", result(p > 0.0 ? p : dms::kRealMissing));
      w_.member("L", result(sec(109, j)));
      w_.member("V", result(sec(112, j)));
      // The heat added to the stage, the heat it loses included; stage 1's with the subcooling.
      w_.member("Q", result(sec(113, j) + (j == 1 ? subcooling_ : 0.0)));
      // Thermal Murphree trays: the vapour leaves at a temperature of its own.
      if (iv(23) == 2 && sec(1459, j) < dms::kRealMissing) w_.member("TV", result(sec(1459, j)));
      composition("x", intv::X_PROFILE, j);
      composition("y", 126, j);
      if (three_phase()) {
        w_.member("L1", result(sec(110, j)));
        w_.member("L2", result(sec(111, j)));
        composition("x1", 124, j);
        composition("x2", 125, j);
      }
      if (!solids_.empty()) stage_solids(j);
      // What the stage's reactions make of each component (a column with reactions or a
      // chemistry): the results' copy of the generation by stage.
      if (results_ && iv(424) != 0 && given(iv(intv::GENERATION_BY_STAGE))) generation(j);
      w_.key("K");
      w_.open('{');
      const std::vector<Real> k = open_solve_kvalues(j, t, p);
      for (size_t i = 0; i < ccomp_.size(); ++i) {
        const Int c = ccomp_[i];
        const Real x = comp(intv::X_PROFILE, c, j), y = comp(126, c, j);
        const bool ok = results_ && x > 0 && x < dms::kRealMissing && y < dms::kRealMissing;
        const bool trace = !k.empty() && (x < kOpenSolveTrace || y < kOpenSolveTrace);
        w_.member(name(c), !ok ? dms::kRealMissing : trace ? k[i] : y / x);
      }
      w_.close('}');
      if (rate_based_stage(j)) interface(j);
      w_.close('}');
    }
    w_.close(']');
  }

  // An open (equation-oriented) solve holds its fractions to an absolute round-off: a trace's y/x
  // there is the ratio of two round-off numbers (1e11 for a 1e-60 trace whose K is 0.02). Its K
  // is the property method's at the stage's state, with the stage's own option record; empty
  // for a closed solve, whose traces' ratio is their K, for two liquids (whose overall liquid has
  // no K of its own), or when the method cannot say.
  static constexpr Real kOpenSolveTrace = 1e-10;
  std::vector<Real> open_solve_kvalues(Int j, Real t, Real p) const {
    const Int records = iv(406), nc = static_cast<Int>(ccomp_.size());
    if (!results_ || iv(1111) != 1 || three_phase() || nc == 0 || !(t > 0.0) || !(p > 0.0) || !given(records) ||
        records < 1 || size_t(records - 1 + 6 * j) > b_.intv.size())
      return {};
    const size_t n = static_cast<size_t>(nc);
    std::vector<Real> x(n), y(n), k(n), dk(n);
    for (Int i = 0; i < nc; ++i) {
      x[size_t(i)] = std::max(comp(intv::X_PROFILE, ccomp_[size_t(i)], j), 0.0);
      y[size_t(i)] = std::max(comp(126, ccomp_[size_t(i)], j), 0.0);
    }
    const Int level = 0, code = 1;
    Int st = 0;
    DMS_PPENT();
    PPMON_KVL(&t, &p, x.data(), y.data(), &nc, ccomp_.data(), &b_.intv[size_t(records - 1 + 6 * (j - 1))], &level,
              &code, k.data(), dk.data(), &st);
    DMS_PPEXT();
    if (st != 0) return {};
    return k;
  }

  // What stage j's reactions make of each component, the salt solids it precipitates among them.
  void generation(Int j) {
    w_.key("generation");
    w_.open('{');
    for (Int c : ccomp_) w_.member(name(c), result(comp(intv::GENERATION_BY_STAGE, c, j)));
    for (Int c : solids_) w_.member(name(c), result(comp(intv::GENERATION_BY_STAGE, c, j)));
    w_.close('}');
  }

  // The solids leaving a stage with its liquid: their total (the last of the stage's two words at
  // INTV 882, one substream and the total) and each solid's flow from their composition at INTV
  // 886, which the run leaves as the profiles are stored: a full component row a stage.
  void stage_solids(Int j) {
    const Real total = sec(882, 2 * j);
    w_.member("S", result(total));
    w_.key("solids");
    w_.open('{');
    for (Int c : solids_) {
      const Real z = comp(886, c, j);
      w_.member(name(c), known(total) && known(z) ? result(total * z) : dms::kRealMissing);
    }
    w_.close('}');
  }

  // A stage the rigorous rate-based model computed with its films (its flag in the list at
  // INTV 1903); the film model keeps its profiles in REALV between runs.
  bool rate_based_stage(Int j) const {
    if (!results_ || iv(intv::ICMODE) < 2) return false;
    const Int at = iv(1903);
    return at >= 1 && given(at) && at + j - 1 <= Int(b_.intv.size()) && (b_.intv[size_t(at + j - 2)] & 1) != 0;
  }

  // The film model's state of a rate-based stage: the vapour's own temperature, the interface
  // temperature and compositions, and each component's transfer from the vapour into the liquid.
  void interface(Int j) {
    w_.key("rate_based");
    w_.open('{');
    w_.member("TV", result(sec(1664, j)));
    w_.member("T_interface", result(sec(1665, j)));
    composition("x_interface", 1878, j);
    composition("y_interface", 1879, j);
    composition("transfer", 1886, j);
    w_.close('}');
  }

  // Sized and rated tray and packed sections: their stage range and the results the sizing and
  // rating left in the section result lists, with the per-stage values of their stages.
  struct SectionWords {
    const char* kind;
    const char* mode;
    Int count, first, last;
    std::vector<std::pair<const char*, Int>> values;      // section values (REALV lists)
    std::vector<std::pair<const char*, Int>> per_stage;  // blocks of NSTG a section
  };
  void sections() {
    static const SectionWords kinds[] = {
        {"TRAYS", "SIZING", 613, 589, 590,
         {{"diameter", 661}, {"downcomer_area_fraction", 674}, {"downcomer_velocity", 665},
          {"flow_path_length", 668}, {"side_downcomer_width", 2092}, {"side_weir_length", 2093},
          {"centre_downcomer_width", 2094}, {"centre_weir_length", 2095}, {"off_centre_downcomer_width", 2096},
          {"off_centre_short_weir_length", 2097}, {"off_centre_long_weir_length", 2098},
          {"off_centre_downcomer_position", 2099}},
         {{"diameter", 689}, {"downcomer_area", 690}, {"active_area", 691}, {"capacity_factor", 692}}},
        {"TRAYS", "RATING", 659, 615, 616,
         {{"diameter", 1495}, {"max_flooding_fraction", 680}, {"pressure_drop", 681}, {"max_downcomer_backup", 682},
          {"backup_over_tray_spacing", 683}, {"max_downcomer_velocity", 684}, {"max_weir_loading", 751}},
         {{"flooding_fraction", 697}, {"pressure_drop", 698}, {"downcomer_velocity", 699},
          {"backup_over_tray_spacing", 700}, {"downcomer_backup", 701}, {"hole_froude_number", 702}}},
        {"PACKING", "SIZING", 493, 460, 461,
         {{"diameter", 527}, {"max_flooding_fraction", 528}, {"max_capacity_factor", 533}, {"pressure_drop", 529},
          {"packed_height", 531}},
         {{"flooding_fraction", 546}, {"pressure_drop", 547}, {"height", 548}, {"liquid_velocity", 1199}}},
        {"PACKING", "RATING", 525, 495, 496,
         {{"diameter", 1484}, {"max_flooding_fraction", 536}, {"max_capacity_factor", 541}, {"pressure_drop", 537},
          {"packed_height", 539}, {"max_liquid_velocity", 1487}},
         {{"flooding_fraction", 552}, {"pressure_drop", 553}, {"height", 554}, {"liquid_velocity", 1213}}},
    };
    w_.key("sections");
    w_.open('[');
    for (const SectionWords& k : kinds) {
      const Int n = given(iv(k.count)) ? iv(k.count) : 0;
      for (Int i = 1; i <= n; ++i) {
        const Int first = list(k.first, i), last = list(k.last, i);
        w_.open('{');
        w_.member_text("kind", k.kind);
        w_.member_text("mode", k.mode);
        w_.member_int("first_stage", first);
        w_.member_int("last_stage", last);
        for (const auto& [key, word] : k.values) w_.member(key, sec(word, i));
        if (!k.per_stage.empty()) {
          w_.key("stages");
          w_.open('[');
          for (Int j = std::max<Int>(first, 1); j <= std::min(last, nstg_); ++j) {
            w_.open('{');
            w_.member_int("stage", j);
            for (const auto& [key, word] : k.per_stage) w_.member(key, sec(word, nstg_ * (i - 1) + j));
            w_.close('}');
          }
          w_.close(']');
        }
        w_.close('}');
      }
    }
    w_.close(']');
  }
};

}  // namespace

std::string results_json(const Block& b, const Translation& t, const InputCheck* check) {
  return Results(b, t, check).document();
}

}  // namespace kdx::host
