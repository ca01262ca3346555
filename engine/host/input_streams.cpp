// The column input file's components and streams: the simulation's component list, the feed and
// heat streams in the data store, and the stream entry numbers the column's lists use.
#include "engine/host/input_builder.h"

namespace kdx::host::translation {

// Checks the component list, writes material and heat streams as records in the data store, and
// turns component and stream names into the 1-based numbers used elsewhere. The component list
// must be in place first, because component_index searches it and a material record is sized by
// the component count. new_stream reserves a record filled with missing values, and feed_stream
// then fills it through its handle. Names are compared in upper case, and a number or handle of 0
// means failure or not found.
bool Builder::components() {
  auto* arr = in["COMPONENTS"].as_array();
  if (!arr) return fail("COMPONENTS", in.contains("COMPONENTS") ? "expected a list of names" : "missing");
  if (arr->empty()) return fail("COMPONENTS", "no component given");
  std::set<std::string> seen;
  for (size_t i = 0; i < arr->size(); ++i) {
    auto s = (*arr)[i].value_exact<std::string>();
    std::string key = "COMPONENTS[" + std::to_string(i + 1) + "]";
    if (!s) return fail(key, "expected a component name or CAS number");
    if (!seen.insert(upper(*s)).second) return fail(key, "component \"" + *s + "\" given twice");
    t.components.push_back(*s);
  }
  t.method = "IDEAL";
  if (auto* m = in.get("PROPERTIES")) {
    Int code = 0;
    if (!keyword(*m, "PROPERTIES", *row("PROPERTIES"), code)) return false;
    t.method = kMethod[code - 1];
  }
#ifdef KDX_HOST_HAS_PROPS
  props::Mixture mix;
  std::string error;
  if (props::load(t.components, t.method, mix, error) != props::kOk) return fail("COMPONENTS", error);
  if (const int again = repeated_component(mix, t.components, error); again >= 0)
    return fail("COMPONENTS[" + std::to_string(again + 1) + "]", error);
  for (int i = 0; i < mix.nc(); ++i) t.solid.push_back(props::is_solid(mix, i));
#endif
  return true;
}

// The result is the component's place in the list counted from 1, which is also the place of its
// flow in a stream record. Zero is left free to mean unknown.
Int Builder::component_index(const std::string& name) const {
  for (size_t i = 0; i < t.components.size(); ++i)
    if (upper(t.components[i]) == upper(name)) return static_cast<Int>(i) + 1;
  return 0;
}

// Reserves a material stream's record: the stream values, all missing at first, then two words for
// the ID. A return of 0 means the store had no room; no message is given here, so the caller has
// to report it.
Int Builder::new_stream(const std::string& id) {
  Int len = shs::stream_length(b.ncomp) + 2, handle = 0, offset = 0;
  if (DMS_ALLOCR(&len, &handle, &offset) != 0) return 0;
  for (Int k = 0; k < len - 2; ++k) dms::plex(offset + k).r = DMS_RGLOB.r(dmsw::RMISS);
  dms::plex(offset + len - 2) = pack4(id.substr(0, 4));
  // The ID is split into four characters a word, so OVERHEAD becomes OVER and HEAD. The length
  // test is needed because substr throws when its start lies past the end, as it would for the ID
  // S1.
  dms::plex(offset + len - 1) = pack4(id.size() > 4 ? id.substr(4, 4) : "");
  return handle;
}

// Builds a heat stream's record: the duty, two values left missing, and the ID in two words. The
// table must contain DUTY, since it is dereferenced without a test. Unlike new_stream, a return of
// 0 has already been reported.
Int Builder::heat_stream(const std::string& id, const toml::table& st) {
  const std::string p = "STREAMS." + id + ".";
  for (const auto& [k, v] : st)
    if (std::string(k.str()) != "DUTY") {
      fail(p + std::string(k.str()), "a heat stream (DUTY) takes no other key");
      return 0;
    }
  double q = 0;
  if (!quantity(*st.get("DUTY"), p + "DUTY", Dim::Duty, q)) return 0;
  Int len = 3 + 2, handle = 0, offset = 0;
  if (DMS_ALLOCR(&len, &handle, &offset) != 0) {
    fail(p + "DUTY", "the data store is full");
    return 0;
  }
  dms::plex(offset).r = q;
  dms::plex(offset + 1).r = DMS_RGLOB.r(dmsw::RMISS);
  dms::plex(offset + 2).r = DMS_RGLOB.r(dmsw::RMISS);
  dms::plex(offset + 3) = pack4(id.substr(0, 4));
  dms::plex(offset + 4) = pack4(id.size() > 4 ? id.substr(4, 4) : "");
  return handle;
}

// A heat outlet: its duty (and its start and end temperatures) missing until the column writes them.
Int Builder::heat_outlet(const std::string& id) {
  Int len = 3 + 2, handle = 0, offset = 0;
  // As in new_stream, 0 is returned without a message.
  if (DMS_ALLOCR(&len, &handle, &offset) != 0) return 0;
  for (Int k = 0; k < 3; ++k) dms::plex(offset + k).r = DMS_RGLOB.r(dmsw::RMISS);
  dms::plex(offset + 3) = pack4(id.substr(0, 4));
  dms::plex(offset + 4) = pack4(id.size() > 4 ? id.substr(4, 4) : "");
  return handle;
}

// Reads an ID in upper case, the form in which stream_entry and heat_inlet expect it. The limit of
// 8 characters is what the two ID words of a record can hold. On failure id is left unchanged.
bool Builder::stream_id(const toml::node* n, const std::string& path, std::string& id) {
  if (!n) return fail(path, "missing");
  auto s = n->value_exact<std::string>();
  if (!s || s->empty()) return fail(path, "expected a stream ID");
  if (s->size() > 8) return fail(path, "stream ID \"" + *s + "\" is longer than 8 characters");
  id = upper(*s);
  return true;
}

// Fills the record behind handle from the stream's table. The record must have been reserved for
// the present component count, because the state values are addressed from the end of the
// component flows.
bool Builder::feed_stream(const std::string& id, const toml::table& st, Int handle) {
  const std::string p = "STREAMS." + id + ".";
  if (!known_keys(st, p, {"STREAMS.*.MOLE-FLOW", "STREAMS.*.MOLE-FRAC"})) return false;
  for (const auto& [k, v] : st) {
    const std::string key(k.str());
    if (key != "MOLE-FLOW" && key != "MOLE-FRAC" && !scalar(p + key, v)) return false;
  }
  const Int nc = b.ncomp;
  Int off = DMS_LOCATI(&handle);
  // Addresses the record from 1: w(1) to w(nc) are the component flows, and the state values
  // follow at nc plus their shs offset.
  auto w = [&](Int k) -> Real& { return dms::plex(off + k - 1).r; };
  double T = 0, P = 0, vf = 0;
  bool hasT = st.contains("TEMP"), hasP = st.contains("PRES"), hasV = st.contains("VFRAC");
  if (!hasP) return fail(p + "PRES", "missing (a feed needs its pressure)");
  // Equality catches both faults at once: TEMP and VFRAC together, or neither of them.
  if (hasT == hasV) return fail(p + "TEMP", "give either TEMP or VFRAC with PRES");
  quantity(*st.get("PRES"), p + "PRES", Dim::Pressure, P);
  if (P <= 0) return fail(p + "PRES", "pressure must be positive");
  w(nc + shs::PRES) = P;
  if (hasT) {
    if (!quantity(*st.get("TEMP"), p + "TEMP", Dim::Temperature, T)) return false;
    w(nc + shs::TEMP) = T;
  } else {
    quantity(*st.get("VFRAC"), p + "VFRAC", Dim::None, vf);
    if (vf < 0 || vf > 1) return fail(p + "VFRAC", "vapour fraction must lie between 0 and 1");
    w(nc + shs::VFRAC) = vf;
    // The liquid fraction is the complement, so VFRAC 0.3 stores 0.7 here. The temperature keeps
    // its missing marker in this case.
    w(nc + shs::LFRAC) = 1.0 - vf;
  }
  auto* flows = st["MOLE-FLOW"].as_table();
  auto* fracs = st["MOLE-FRAC"].as_table();
  bool total = st.contains("TOTAL-FLOW");
  if (st.contains("MOLE-FLOW") && !flows) return fail(p + "MOLE-FLOW", "expected a table of component flows");
  if (st.contains("MOLE-FRAC") && !fracs) return fail(p + "MOLE-FRAC", "expected a table of mole fractions");
  if (flows && (fracs || total)) return fail(p + "MOLE-FLOW", "give MOLE-FLOW, or TOTAL-FLOW with MOLE-FRAC");
  // The message names the absent half of the pair: MOLE-FRAC when only TOTAL-FLOW is given,
  // otherwise TOTAL-FLOW.
  if (!flows && !(fracs && total))
    return fail(p + (total ? "MOLE-FRAC" : "TOTAL-FLOW"), "missing (give MOLE-FLOW, or TOTAL-FLOW with MOLE-FRAC)");
  // Replaces the missing markers from new_stream, so that a component the table does not list has
  // zero flow.
  for (Int c = 1; c <= nc; ++c) w(c) = 0.0;
  double sum = 0;
  const toml::table& tab = flows ? *flows : *fracs;
  const std::string tp = p + (flows ? "MOLE-FLOW." : "MOLE-FRAC.");
  for (const auto& [k, v] : tab) {
    std::string key = tp + std::string(k.str());
    Int c = component_index(std::string(k.str()));
    if (c == 0) return fail(key, "unknown component (not in COMPONENTS)");
    double x = 0;
    if (!quantity(v, key, flows ? Dim::MoleFlow : Dim::None, x)) return false;
    if (x < 0) return fail(key, "must not be negative");
    w(c) = x;
    sum += x;
  }
  // Each flow is finite; their sum past double's range would reach the flashes as infinity.
  if (!std::isfinite(sum))
    return fail(p + (flows ? "MOLE-FLOW" : "MOLE-FRAC"), "the values sum beyond the largest number a double carries");
  if (fracs) {
    double F = 0;
    if (!quantity(*st.get("TOTAL-FLOW"), p + "TOTAL-FLOW", Dim::MoleFlow, F)) return false;
    if (F < 0) return fail(p + "TOTAL-FLOW", "must not be negative");
    // Small rounding is accepted and then removed by the division below. This test also keeps that
    // division from meeting a sum of zero.
    if (std::fabs(sum - 1.0) > 1e-4) return fail(p + "MOLE-FRAC", "mole fractions do not sum to 1");
    // Scaling by the sum makes the flows add up to F. With fractions summing to 0.99995 and F =
    // 100, a fraction of 0.5 gives 50.0025.
    for (Int c = 1; c <= nc; ++c) w(c) = w(c) / sum * F;
    // From here sum is the total molar flow in both forms of input, which the TOTAL word relies
    // on.
    sum = F;
  }
  // A feed without flow is the run's own finding (the block is bypassed), not a fault of the file.
  w(nc + shs::TOTAL) = sum;
  return true;
}

// Checks only that STREAMS, if present, is a table; no record is made here. An absent STREAMS
// passes.
bool Builder::streams() {
  auto* st = in["STREAMS"].as_table();
  if (in.contains("STREAMS") && !st) return fail("STREAMS", "expected a table of streams");
  return true;
}

// Numbers the column's streams from 1: material inlets, heat inlets, then products. With inlets
// F1, Q1 (heat), F2 and products D, B, the numbers are F1 1, F2 2, Q1 3, D 4, B 5. The ID must be
// in upper case, and each product must have a STREAM key. An ID that is both inlet and product
// gets the inlet's number; 0 means neither.
Int Builder::stream_entry(const std::string& id, const std::vector<std::string>& inlets,
                 const std::vector<const toml::table*>& products) const {
  // Material inlets precede heat inlets in the inlet list.
  std::vector<std::string> order;
  for (bool h : {false, true})
    for (size_t i = 0; i < inlets.size(); ++i)
      if (heat_inlet(inlets[i]) == h) order.push_back(inlets[i]);
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == id) return static_cast<Int>(i) + 1;
  for (size_t k = 0; k < products.size(); ++k)
    if (auto s = products[k]->get("STREAM")->value_exact<std::string>(); s && upper(*s) == id)
      return static_cast<Int>(inlets.size() + k) + 1;
  return 0;
}

// A stream is a heat stream when its table has a DUTY key. An ID without a table under STREAMS
// counts as material.
bool Builder::heat_inlet(const std::string& id) const {
  if (auto* st = in["STREAMS"].as_table())
    for (const auto& [k, v] : *st)
      if (upper(std::string(k.str())) == id && v.is_table()) return v.as_table()->contains("DUTY");
  return false;
}

bool Builder::stream_list(const toml::table& e, const char* key, const std::string& path, Int pair_pos, Int entry,
                 const std::vector<std::string>& inlets, const std::vector<const toml::table*>& products) {
  auto* n = e.get(key);
  if (!n) return true;
  auto* arr = n->as_array();
  if (!arr) return fail(path + "." + key, "expected a list of stream IDs");
  // The list is reserved at its full length without a position word; the pair written at the end
  // is what leads to it.
  const Int at = append_ilist(0, static_cast<Int>(arr->size()), 0);
  for (size_t m = 0; m < arr->size(); ++m) {
    std::string id;
    const std::string item = path + "." + key + "[" + std::to_string(m + 1) + "]";
    if (!stream_id(&(*arr)[m], item, id)) return false;
    const Int s = stream_entry(id, inlets, products);
    if (s == 0) return fail(item, "stream " + id + " is neither a feed nor a product of the column");
    b.intv[at + static_cast<Int>(m) - 1] = s;
  }
  // Each entry owns two neighbouring words, the count and then the position. With pair_pos 601,
  // entry 3 writes the count at index 604 and the position at 605. An empty list stores a count of
  // 0.
  b.intv[pair_pos + 2 * (entry - 1) - 1] = static_cast<Int>(arr->size());
  b.intv[pair_pos + 2 * (entry - 1)] = at;
  return true;
}

}  // namespace kdx::host::translation
