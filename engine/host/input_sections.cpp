// The column input file's tray and packing sections (sizing, rating, rate-based) and the user
// routines they may name.
#include <set>

#include "engine/host/input_builder.h"

namespace kdx::host::translation {

void Builder::hydraulic_lists(Int nstg, Int nfeed) {
  for (int w = 1052; w <= 1072; ++w) append_rlist(w, nstg);
  for (int w = 1400; w <= 1410; ++w) append_rlist(w, nstg);
  append_rlist(1074, nstg);  // temperature of the liquid to each stage
  // Column targeting: the thermal analysis, minimum and maximum flows and the flooding fraction
  // of every stage; the three key lists of every stage and component.
  for (int w = 1354; w <= 1372; ++w) append_rlist(w, nstg);
  for (int w = 1395; w <= 1397; ++w) append_ilist(w, nstg * std::max<Int>(b.ncomp, 1), 0);
  // The efficiencies of every stage the results keep: one entry a simulation component.
  b.intv[1081 - 1] = std::max<Int>(b.ncomp, 1);
  for (int w : {1083, 1084}) append_rlist(w, nstg * std::max<Int>(b.ncomp, 1));
  for (int w = 1417; w <= 1431; ++w) append_rlist(w, nfeed);
}

void Builder::section_results(Int n, Int nstg) {
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
  for (int w : {673, 677, 678, 679, 750}) append_ilist(w, n, miss);
  for (int w : {661, 665, 668, 674, 680, 681, 682, 683, 684, 685, 749, 751, 1495, 527, 528, 529, 531, 533, 1189, 1521,
                536, 537, 539, 541, 1203, 1484, 1485, 1486, 1487})
    append_rlist(w, n);
  for (int w = 2092; w <= 2099; ++w) append_rlist(w, n);
  // The rated trays' parameters an open column carries as unknowns (the rating fills those the
  // input leaves open).
  for (int w = 1496; w <= 1501; ++w) append_rlist(w, n);
  // Likewise the sized sections' parameters: packed 1517 to 1520, trays 1528 to 1530.
  for (int w : {1517, 1518, 1519, 1520, 1528, 1529, 1530}) append_rlist(w, n);
  // The packing data the sections were sized and rated with.
  for (int w : {530, 538, 1190, 1191, 1192, 1193, 1194, 1204, 1205, 1206, 1207, 1208}) append_rlist(w, n);
  for (int w : {689, 690, 691, 692, 546, 547, 548, 1198, 1199, 552, 553, 554, 1212, 1213}) append_rlist(w, n * nstg);
  // The rated trays' stage tables, six lists for each of the four panels and their downcomers.
  for (int first : {697, 708, 728, 739})
    for (int w = first; w < first + 6; ++w) append_rlist(w, n * nstg);
  // The approach to the system limit and its stage: element i of section i sits one place past
  // the list's position.
  for (int w : {2113, 2114}) append_rlist(w, n + 1);
  // The tray details the sizing and rating library keeps of each named section: an integer and
  // a real record an entry (columns of matrices led by words 2490 and 2494), and the loads each
  // stage was rated or sized at (element j for stage j).
  b.intv[2490 - 1] = 3;
  append_ilist(2491, 3 * n, miss);
  b.intv[2494 - 1] = 21;
  append_rlist(2495, 21 * n);
  for (int w = 2498; w <= 2504; ++w) append_rlist(w, nstg);
  // And of each named section: its diameter, height, pressure drop, stages and largest approach
  // to flooding.
  for (int w = 2557; w <= 2561; ++w) append_rlist(w, n);
}

bool Builder::internals(const toml::table& col) {
  std::vector<const toml::table*> es;
  if (!entries(col, "INTERNALS", es)) return false;
  const Int n = static_cast<Int>(es.size()), miss = DMS_GLOBAL.i(dmsw::IMISS);
  if (n == 0) return true;
  struct Sentence {
    int count, number, first, lo, hi;
  };
  // TRAY-RATE, TRAY-SIZE, PACK-RATE, PACK-SIZE: count word, number and first-stage lists, and
  // the range of their list words.
  const Sentence kinds[4] = {{659, 614, 615, 614, 658}, {613, 588, 589, 588, 612},
                             {525, 494, 495, 494, 524}, {493, 459, 460, 459, 492}};
  const auto descriptor = [](int w) {
    return w == 640 || w == 645 || w == 650 || w == 654 || w == 2305 || w == 2309 || w == 2342 || w == 2344 ||
           w == 1706 || w == 1708 || w == 1767 || w == 1769;
  };
  for (const Sentence& k : kinds)
    for (int w = k.lo; w <= k.hi; ++w)
      if (w != k.count) append_shared(w, descriptor(w) ? 2 * n : n, descriptor(w) ? 0 : miss);
  for (int w = 2267; w <= 2447; ++w) append_shared(w, descriptor(w) ? 2 * n : n, descriptor(w) ? 0 : miss);
  // The rate-based companions of the rated sections: PACK-RATE2 and TRAY-RATE2.
  for (auto [lo, hi] : {std::pair{1684, 1736}, std::pair{1746, 1789}})
    for (int w = lo; w <= hi; ++w) append_shared(w, descriptor(w) ? 2 * n : n, descriptor(w) ? 0 : miss);
  // The rating factors' companions of the rated tray sections: TRAY-RATE1.
  for (int w = 1447; w <= 1451; ++w) append_shared(w, n, miss);
  for (const Sentence& k : kinds) b.intv[k.count - 1] = 0;
  section_results(n, b.intv[intv::NSTG - 1]);
  for (int w : {1446, 1457}) b.intv[w - 1] = 0;
  // Room for the per-pass lists the translation builds: four passes of four lists a section.
  b.intv[2484 - 1] = n;
  b.intv[2485 - 1] = n;
  b.intv[2486 - 1] = 16;
  append_ilist(2487, 16 * n, miss);
  if (!section_names(col, es)) return false;
  for (size_t i = 0; i < es.size(); ++i) {
    const toml::table& e = *es[i];
    const std::string path = "COLUMN.INTERNALS[" + std::to_string(i + 1) + "]";
    const Int entry = static_cast<Int>(i) + 1;
    Int s = 0;
    if (!entry_stage(e, path, "STAGE1", s) || !entry_stage(e, path, "STAGE2", s)) return false;
    for (const char* key : {"KIND", "MODE"})
      if (!e.contains(key))
        return fail(path + "." + key,
                    std::string("missing (") + (key[0] == 'K' ? "TRAYS or PACKING" : "RATING or SIZING") + ")");
    b.intv[b.intv[2271 - 1] + entry - 2] = 0;  // no rate-based parameters
    for (const auto& [k, v] : e)
      if (!list_entry("INTERNALS", i, entry, e, std::string(k.str()).c_str())) return false;
    auto at = [&](int w) -> Int& { return b.intv[b.intv[w - 1] + entry - 2]; };
    if (!custom_tray_section(e, path, at(2269) == 1, at(2270) == 1, at(2273), b.intv[984 - 1] > 0)) return false;
    if (!sized_or_rated_keys(e, path, at(2269) == 1, at(2270) == 1, at(2273))) return false;
    // A packed section's approach to flooding has its own list.
    if (at(2269) == 1) std::swap(b.realv[b.intv[2314 - 1] + entry - 2], b.realv[b.intv[2410 - 1] + entry - 2]);
    at(2274) = at(2273);  // one tray type, whichever the mode
    const Sentence& k = kinds[2 * at(2269) + at(2270)];
    const Int j = ++b.intv[k.count - 1];
    b.intv[b.intv[k.number - 1] + j - 2] = entry;
    b.intv[b.intv[k.first - 1] + j - 2] = at(2267);
    if (!rate_based(e, path, entry, at(2269) == 1) || !per_pass_values(e, path, entry)) return false;
    if (!off_centre_wall(e, path, at(2269) == 0 && at(2270) == 0, j)) return false;
    if (at(2328) == 99 && !gencor_heat_laws(path, at(2269) == 1, at(at(2269) == 1 ? 2409 : 2355))) return false;
    if (!stage_holdups(e, path, at(2267), at(2268), at(2269) == 1 && at(2270) == 0)) return false;
    // A rate-based section puts a transfer film on each phase unless its input says otherwise.
    if (at(2271) == 1)
      for (int w : {2323, 2324})
        if (at(w) == miss) at(w) = 1;
    // A rated tray section given a rating factor gets its TRAY-RATE1 sentence, numbered as the
    // section; the input check fills it.
    if (at(2269) == 0 && at(2270) == 0 && (e.contains("DC-FROTH-DENS") || e.contains("DRY-DP-MULT"))) {
      const Int g = ++b.intv[1457 - 1];
      b.intv[b.intv[1447 - 1] + g - 2] = entry;
    }
    // A rated section that is rate-based gets its companion sentence, numbered as the section.
    if (at(2271) == 1 && at(2270) == 0) {
      const bool packed = at(2269) == 1;
      const Int g = ++b.intv[(packed ? 1745 : 1800) - 1];
      b.intv[b.intv[(packed ? 1684 : 1746) - 1] + g - 2] = entry;
    }
  }
  return true;
}

// Values a rated tray section gives one a pass (panel or downcomer position, at most four): its
// downcomers' edge types (SHARP 1, RADIUS 2) and its bubble caps' rows, each list laid out in INTV
// with its (count, position) in the section's entry of descriptor list 2305 or 2309.
bool Builder::per_pass_values(const toml::table& e, const std::string& path, Int entry) {
  for (auto [key, word] : {std::pair{"DC-EDGE", 2305}, std::pair{"NROWS", 2309}}) {
    auto* n = e.get(key);
    if (!n) continue;
    const std::string p = path + "." + key;
    auto* arr = n->as_array();
    if (!arr || arr->empty() || arr->size() > 4) return fail(p, "expected a list of 1 to 4 values, one a pass");
    const Int count = static_cast<Int>(arr->size());
    std::vector<Int> v(arr->size());
    const Key* k = row("COLUMN.INTERNALS[]." + std::string(key));
    for (size_t m = 0; m < arr->size(); ++m) {
      const std::string pm = p + "[" + std::to_string(m + 1) + "]";
      if (k->kind == Kind::Keyword ? !keyword(*arr->get(m), pm, *k, v[m]) : !integer(*arr->get(m), pm, v[m]))
        return false;
      if (k->kind == Kind::Int && v[m] < 1) return fail(pm, "expected a number of rows of 1 or more");
    }
    const Int pos = append_ilist(0, count, 0);
    for (Int m = 0; m < count; ++m) b.intv[pos + m - 1] = v[size_t(m)];
    b.intv[b.intv[word - 1] + 2 * entry - 3] = count;
    b.intv[b.intv[word - 1] + 2 * entry - 2] = pos;
  }
  return true;
}

// A rated tray section's DC-OFC-WALL goes straight into its TRAY-RATE sentence j (the input
// check fills no list into that word; it checks it against the passes and downcomer widths).
bool Builder::off_centre_wall(const toml::table& e, const std::string& path, bool rated_trays, Int j) {
  auto* n = e.get("DC-OFC-WALL");
  if (!n) return true;
  const std::string p = path + ".DC-OFC-WALL";
  if (!rated_trays) return fail(p, "the off-centre downcomer position is for a rated tray section");
  double v = 0.0;
  if (!quantity(*n, p, row("COLUMN.INTERNALS[].DC-OFC-WALL")->dim, v)) return false;
  if (!(v > 0.0)) return fail(p, "must be positive");
  b.realv[b.intv[657 - 1] + j - 2] = v;
  return true;
}

// Named sections: every section gets its name (distinct, up to 8 characters) and the block's
// sections become its named column sections (INTV 984, names from the position in 985, keyed by
// their first stages), in the internals option INTERNALS-OPTION names (INTV 1264, 1265). A
// block names all its sections or none.
bool Builder::section_names(const toml::table& col, const std::vector<const toml::table*>& es) {
  std::string option;
  if (auto* n = col.get("INTERNALS-OPTION")) {
    auto t = n->value_exact<std::string>();
    if (!t || t->empty() || t->size() > 8)
      return fail("COLUMN.INTERNALS-OPTION", "expected a name of 1 to 8 characters");
    option = upper(*t);
  }
  b.intv[1264 - 1] = pack4(option.substr(0, std::min<size_t>(4, option.size()))).i;
  b.intv[1265 - 1] = pack4(option.size() > 4 ? option.substr(4) : "").i;
  b.intv[984 - 1] = 0;
  size_t named = 0;
  for (const toml::table* e : es) named += e->contains("NAME") ? 1 : 0;
  if (named == 0) return true;
  const Int n = static_cast<Int>(es.size());
  const Int at = append_ilist(985, 2 * n, pack4("").i);
  std::set<std::string> seen;
  for (size_t i = 0; i < es.size(); ++i) {
    const std::string path = "COLUMN.INTERNALS[" + std::to_string(i + 1) + "].NAME";
    auto* node = es[i]->get("NAME");
    if (!node) return fail(path, "missing: a block names all its sections or none");
    auto t = node->value_exact<std::string>();
    if (!t || t->empty() || t->size() > 8) return fail(path, "expected a name of 1 to 8 characters");
    const std::string name = upper(*t);
    if (!seen.insert(name).second) return fail(path, "section " + name + " is named twice");
    b.intv[at + 2 * static_cast<Int>(i) - 1] = pack4(name.substr(0, std::min<size_t>(4, name.size()))).i;
    b.intv[at + 2 * static_cast<Int>(i)] = pack4(name.size() > 4 ? name.substr(4) : "").i;
  }
  b.intv[984 - 1] = n;
  return true;
}

// The keys that belong to one mode: a sized tray takes a plain tray type and its valve type, a
// rated one a vendor valve tray's code for both; loads are raised by an over-design factor only
// where a section is sized.
bool Builder::sized_or_rated_keys(const toml::table& e, const std::string& path, bool packed, bool sized,
                                  Int tray_type) {
  if (!packed && sized && tray_type > 5 && tray_type != DMS_GLOBAL.i(dmsw::IMISS))
    return fail(path + ".TRAYTYPE", "a vendor valve tray is rated; a sized section takes the plain tray type and "
                                    "VALVE-TYPE");
  if (e.contains("VALVE-TYPE") && (packed || !sized))
    return fail(path + ".VALVE-TYPE", "the valve type is for a sized tray section (a rated section takes it "
                                      "with a vendor valve tray's TRAYTYPE)");
  if (e.contains("VALVE-TYPE") && !(tray_type >= 3 && tray_type <= 5))
    return fail(path + ".VALVE-TYPE", "a valve type needs a valve tray (BALLAST, FLEXI or FLOAT-VALVE)");
  if (e.contains("OVER-DESIGN") && !sized)
    return fail(path + ".OVER-DESIGN", "the over-design factor is for a sized section");
  for (const char* key : {"DC-FROTH-DENS", "DRY-DP-MULT"})
    if (e.contains(key) && (packed || sized))
      return fail(path + "." + key, "a rating factor is for a rated tray section");
  // A sized tray is laid out at a diameter the sizing finds: a count for the whole tray or a
  // downcomer width would be read by nothing (its caps and valves go by pitch and density).
  for (const char* key : {"NCAPS", "NVALVES", "DC-WIDTH-SIDE", "DC-WIDTH-CENTER", "DC-WIDTH-OFF", "DC-BOT-SIDE",
                          "DC-BOT-CENTER", "DC-BOT-OFF"})
    if (e.contains(key) && !packed && sized)
      return fail(path + "." + key, "for a rated tray section (a sized tray takes CAP-SPACE or VALVE-DEN, and the "
                                    "sizing lays out its downcomers)");
  return true;
}

// A custom tray and the lattice arrangement are rated decks of their own: a sized or packed
// section cannot be either, and their keys on another deck would be read by nothing. Each is one
// deck across the column (no passes). Their geometry and the rating report's lines for them come
// from the section's named entry, which exists only when the block names its sections, so an
// unnamed block is refused rather than rated on the one hand and reported as a plain tray on the
// other.
bool Builder::custom_tray_section(const toml::table& e, const std::string& path, bool packed, bool sized,
                                  Int tray_type, bool named) {
  constexpr Int kCustom = 10, kSieve = 2;
  static const char* const custom_keys[] = {"OPEN-TYPE",   "HAS-DC",       "WEIR-LN-TOT",  "DCHT-TOTAL",
                                            "CLEAR-LIQ-HT", "NVALV-CUS",   "VLV-THCK-CUS", "VLV-LIFT-CUS",
                                            "DC-AREA-CUS", "ACT-AREA-CUS"};
  static const char* const lattice_keys[] = {"LAT-NDC",        "LAT-DC-WIDTH",   "LAT-END-GAP",
                                             "LAT-DC-SPACING", "LAT-EXIT-RATIO", "LAT-DC-HT"};
  const bool custom = tray_type == kCustom;
  Int arrangement = 0;
  if (auto* n = e.get("DC-ARRANGE"))
    if (!keyword(*n, path + ".DC-ARRANGE", *row("COLUMN.INTERNALS[].DC-ARRANGE"), arrangement)) return false;
  const bool lattice = arrangement == 1;
  if (custom && (packed || sized))
    return fail(path + ".TRAYTYPE", "a CUSTOM tray is a rated tray section (KIND TRAYS, MODE RATING)");
  if (lattice && (packed || sized || tray_type != kSieve))
    return fail(path + ".DC-ARRANGE", "lattice downcomers are for a rated SIEVE tray section");
  for (const char* key : custom_keys)
    if (e.contains(key) && !custom) return fail(path + "." + key, "for a TRAYTYPE CUSTOM tray section");
  for (const char* key : lattice_keys)
    if (e.contains(key) && !lattice) return fail(path + "." + key, "for a section with DC-ARRANGE LATTICE");
  if (!custom && !lattice) return true;
  const char* what = custom ? "a CUSTOM tray" : "a LATTICE arrangement";
  if (auto* n = e.get("NPASS")) {
    Int np = 0;
    if (!integer(*n, path + ".NPASS", np)) return false;
    if (np != 1) return fail(path + ".NPASS", std::string(what) + " is one deck across the column: one pass");
  }
  if (!named)
    return fail(path + ".NAME", std::string(what) + " is rated and reported from its named section: give every "
                                "INTERNALS section a NAME");
  return true;
}

// A rated packed section's given liquid hold-up goes to each of its stages in the stage list,
// which stays missing elsewhere (a missing entry means the rating's hold-up is not an unknown).
bool Builder::stage_holdups(const toml::table& e, const std::string& path, Int first, Int last, bool rated_packing) {
  auto* n = e.get("HOLDUP");
  if (!n) return true;
  const std::string p = path + ".HOLDUP";
  if (!rated_packing) return fail(p, "a liquid hold-up is given only for the stages of a rated packed section");
  double v = 0.0;
  if (!quantity(*n, p, Dim::None, v)) return false;
  if (!(v > 0.0)) return fail(p, "the liquid hold-up must be positive (kmol a stage)");
  if (b.intv[1463 - 1] < 1) {
    // One entry for every item the run lays out: stages, decanters, pumparounds and two more.
    const Int items = b.intv[intv::NSTG - 1] + std::max<Int>(b.intv[intv::DEC_COUNT - 1], 0) +
                      std::max<Int>(b.intv[intv::NPA - 1], 0) + 2;
    append_rlist(1463, items);
  }
  for (Int j = first; j <= last; ++j) b.realv[b.intv[1463 - 1] + j - 2] = v;
  return true;
}

namespace {
constexpr Int kUserCorrelation = 100;  // a correlation's code for the file's own routine
}  // namespace

bool Builder::user_routine_named(const char* kind) const {
  const toml::table* tab = in["USER-ROUTINES"].as_table();
  return tab && tab->contains(kind);
}

bool Builder::rate_based(const toml::table& e, const std::string& path, Int entry, bool packed) {
  for (const KindKey& kk : kKindKeys) {
    auto* n = e.get(kk.key);
    if (!n) continue;
    Int v = 0;
    const std::vector<const char*>* words = packed ? kk.pack : kk.tray;
    if (words) {
      Key k{.path = path + "." + kk.key, .kind = Kind::Keyword, .words = *words};
      if (!keyword(*n, k.path, k, v)) return false;
    } else if (!integer(*n, path + "." + kk.key, v)) {
      return false;
    }
    b.intv[b.intv[(packed ? kk.pack_word : kk.tray_word) - 1] + entry - 2] = v;
    // USER is a routine of the file's own: without its USER-ROUTINES entry the film model has no
    // coefficients and the rate-based solve fails (-47) on what looks like its own trouble.
    if (words && v == kUserCorrelation && !user_routine_named(kk.key))
      return fail(path + "." + kk.key,
                  std::string("USER needs a USER-ROUTINES.") + kk.key + " entry naming its LIBRARY and ROUTINE");
  }
  if (auto* n = e.get("HTRFC-CORR");
      n && upper(n->value_or(std::string())) == "USER" && !user_routine_named("HTRFC-CORR"))
    return fail(path + ".HTRFC-CORR", "USER needs a USER-ROUTINES.HTRFC-CORR entry naming its LIBRARY and ROUTINE");
  for (auto [key, word] : {std::pair{"LDISCPT", 2342}, std::pair{"VDISCPT", 2344}}) {
    auto* n = e.get(key);
    if (!n) continue;
    auto* arr = n->as_array();
    if (!arr) return fail(path + "." + key, "expected a list of points");
    const Int count = static_cast<Int>(arr->size());
    const Int pos = append_rlist(0, count);
    for (Int i = 0; i < count; ++i) {
      double v = 0.0;
      if (!quantity(*arr->get(static_cast<size_t>(i)), path + "." + key, Dim::None, v)) return false;
      b.realv[pos + i - 1] = v;
    }
    b.intv[b.intv[word - 1] + 2 * entry - 3] = count;
    b.intv[b.intv[word - 1] + 2 * entry - 2] = pos;
  }
  return true;
}

bool Builder::gencor_sentences(const toml::table& col) {
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
  for (const bool packed : {true, false}) {
    const char* name = packed ? "PACK-GENCOR" : "TRAY-GENCOR";
    std::vector<const toml::table*> es;
    if (!entries(col, name, es)) return false;
    if (es.empty()) continue;
    const Int n = static_cast<Int>(es.size());
    const int count = packed ? 2028 : 2079, numbers = packed ? 1978 : 2029, before = packed ? 1979 : 2031;
    const int nconst = packed ? 30 : 27;
    b.intv[count - 1] = n;
    const Int ids = append_ilist(numbers, n, miss), lengths = append_ilist(numbers + 1, n, miss);
    const Int velocities = packed ? 0 : append_ilist(2031, n, miss);
    std::vector<Int> consts(size_t(nconst) + 1);
    for (int k = 1; k <= nconst; ++k) consts[size_t(k)] = append_rlist(before + k, n);
    const std::string rows = std::string("COLUMN.") + name + "[].";
    for (Int m = 1; m <= n; ++m) {
      const toml::table& e = *es[size_t(m - 1)];
      const std::string path = std::string("COLUMN.") + name + "[" + std::to_string(m) + "]";
      auto* idn = e.get("ID");
      Int id = 0;
      if (!idn) return fail(path + ".ID", "missing");
      if (!integer(*idn, path + ".ID", id)) return false;
      if (id < 1) return fail(path + ".ID", "expected a sentence number of 1 or more");
      for (Int o = 1; o < m; ++o)
        if (b.intv[ids + o - 2] == id) return fail(path + ".ID", "sentence " + std::to_string(id) + " given twice");
      b.intv[ids + m - 2] = id;
      for (auto [key, at] : {std::pair{"CHAR-LENGTH", lengths}, std::pair{"LIQ-VELOCITY", velocities}}) {
        auto* kn = e.get(key);
        if (!kn) continue;
        Int code = 0;
        if (!keyword(*kn, path + "." + key, *row(rows + key), code)) return false;
        b.intv[at + m - 2] = code;
      }
      for (const GencorLaw& g : gencor_laws(packed)) {
        // A law not given keeps its coefficient missing and its exponents at 0.
        for (size_t x = 1; x <= g.groups.size(); ++x) b.realv[consts[size_t(g.first) + x] + m - 2] = 0.0;
        auto* ln = e.get(g.key);
        if (!ln) continue;
        const std::string lp = path + "." + g.key;
        auto* lt = ln->as_table();
        std::string allowed = "COEF";
        for (const char* grp : g.groups) allowed += std::string(", ") + grp;
        if (!lt) return fail(lp, "expected a table { " + allowed + " }: the coefficient and the groups' exponents");
        for (const auto& [k, v] : *lt) {
          const std::string kname(k.str());
          int word = kname == "COEF" ? g.first : 0;
          for (size_t x = 0; x < g.groups.size() && word == 0; ++x)
            if (kname == g.groups[x]) word = g.first + static_cast<int>(x) + 1;
          if (word == 0) return fail(lp + "." + kname, "unknown key (use " + allowed + ")");
          double value = 0.0;
          if (!quantity(v, lp + "." + kname, Dim::None, value)) return false;
          b.realv[consts[size_t(word)] + m - 2] = value;
        }
      }
    }
  }
  return true;
}

bool Builder::gencor_heat_laws(const std::string& path, bool packed, Int id) {
  const Int count = b.intv[(packed ? 2028 : 2079) - 1];
  if (count == DMS_GLOBAL.i(dmsw::IMISS)) return true;
  const Int ids = b.intv[(packed ? 1978 : 2029) - 1], before = packed ? 1979 : 2031;
  for (Int m = 1; m <= count; ++m) {
    if (b.intv[ids + m - 2] != id) continue;
    for (const GencorLaw& g : gencor_laws(packed))
      if (g.key[0] == 'N' && !(b.realv[b.intv[before + g.first - 1] + m - 2] < DMS_RGLOB.r(dmsw::RMISS)))
        return fail(path + ".HTRFC-CORR", std::string("GENERALIZED needs the coefficient (COEF) of ") + g.key +
                                              " in " + (packed ? "PACK" : "TRAY") + "-GENCOR " + std::to_string(id));
  }
  return true;
}

bool Builder::user_routines() {
  for (const auto& k : kUserRoutineKinds) {
    if (!k.intv_group) continue;
    if (k.ipos_word == 0)
      for (int w = 0; w < 8; ++w) b.intv[size_t(k.intv_group + w - 1)] = 0;
    else
      for (int w : {k.intv_group, k.intv_group + 1, k.ipos_word, k.rpos_word}) b.intv[size_t(w - 1)] = 0;
  }
  for (int w : {877, 878, 879}) b.intv[size_t(w - 1)] = 0;
  FLSH_DYNLNK.i(1) = 0;
  const toml::node* node = in.get("USER-ROUTINES");
  if (!node) return true;
  const toml::table* tab = node->as_table();
  if (!tab) return fail("USER-ROUTINES", "expected a table");
  const std::string folder = uu::block_file_folder();
  Int table = 0;
  for (const auto& [key, v] : *tab) {
    const std::string kname(key.str()), path = "USER-ROUTINES." + kname;
    const UserRoutineKind* kind = nullptr;
    std::string allowed;
    for (const auto& k : kUserRoutineKinds) {
      if (kname == k.key) kind = &k;
      allowed += (allowed.empty() ? "" : ", ") + std::string(k.key);
    }
    if (!kind) return fail(path, "unknown key (use " + allowed + ")");
    if (kind->slot == 0) {
      const toml::array* list = v.as_array();
      if (!list) return fail(path, "expected a list of { NAME, LIBRARY, ROUTINE }");
      for (size_t i = 0; i < list->size(); ++i) {
        const std::string at = path + "[" + std::to_string(i + 1) + "]";
        const toml::table* e = (*list)[i].as_table();
        if (!e) return fail(at, "expected { NAME, LIBRARY, ROUTINE }");
        void* f = nullptr;
        if (!user_routine_entry(*e, at, *kind, {"NAME"}, folder, f)) return false;
        const auto name = (*e)["NAME"].value_exact<std::string>();
        if (!name || name->empty() || name->size() > 8)
          return fail(at + ".NAME", "expected a name of 1 to 8 characters");
        rxn::register_user_kinetics(upper(*name), reinterpret_cast<rxn::UserKinetics>(f));
      }
      continue;
    }
    // A kind without a parameter group (the segment sizing routine) takes no parameters.
    const bool params = kind->intv_group != 0, kll = kname == "KLL";
    const toml::table* e = v.as_table();
    if (!e)
      return fail(path, kll      ? "expected { LIBRARY, ROUTINE, STAGES, INT-PARAMS, REAL-PARAMS }"
                        : params ? "expected { LIBRARY, ROUTINE, INT-PARAMS, REAL-PARAMS }"
                                 : "expected { LIBRARY, ROUTINE }");
    void* f = nullptr;
    if (!(kll      ? user_routine_entry(*e, path, *kind, {"STAGES", "INT-PARAMS", "REAL-PARAMS"}, folder, f)
          : params ? user_routine_entry(*e, path, *kind, {"INT-PARAMS", "REAL-PARAMS"}, folder, f)
                   : user_routine_entry(*e, path, *kind, {}, folder, f)))
      return false;
    if (kll && !kll_user_stages(*e, path)) return false;
    if (table == 0) {
      Int len = kDynamicLinkSlots + 1, handle = 0;
      if (DMS_ALLOCI(&len, &handle, &table) != 0) return fail(path, "the data store has no room for the table");
      FLSH_DYNLNK.i(1) = table;
    }
    dms::plex(table + kind->slot).i = dms::register_user_routine(reinterpret_cast<KdxUserRoutine>(f));
    if (!params) continue;
    const Int g = kind->intv_group;
    if (const toml::node* ip = e->get("INT-PARAMS")) {
      const toml::array* a = ip->as_array();
      if (!a) return fail(path + ".INT-PARAMS", "expected a list of integers");
      std::vector<Int> vals(a->size());
      for (size_t i = 0; i < a->size(); ++i)
        if (!integer((*a)[i], path + ".INT-PARAMS[" + std::to_string(i + 1) + "]", vals[i])) return false;
      const Int pos = append_ilist(0, Int(vals.size()), 0);
      for (size_t i = 0; i < vals.size(); ++i) b.intv[size_t(pos) + i - 1] = vals[i];
      b.intv[size_t(g - 1)] = Int(vals.size()), b.intv[size_t((kind->ipos_word ? kind->ipos_word : g + 5) - 1)] = pos;
    }
    if (const toml::node* rp = e->get("REAL-PARAMS")) {
      const toml::array* a = rp->as_array();
      if (!a) return fail(path + ".REAL-PARAMS", "expected a list of numbers");
      std::vector<double> vals(a->size());
      for (size_t i = 0; i < a->size(); ++i)
        if (!quantity((*a)[i], path + ".REAL-PARAMS[" + std::to_string(i + 1) + "]", Dim::None, vals[i]))
          return false;
      const Int pos = append_rlist(0, Int(vals.size()));
      for (size_t i = 0; i < vals.size(); ++i) b.realv[size_t(pos) + i - 1] = vals[i];
      b.intv[size_t(g + 1 - 1)] = Int(vals.size()),
                            b.intv[size_t((kind->rpos_word ? kind->rpos_word : g + 7) - 1)] = pos;
    }
  }
  return true;
}

// The stages whose liquid-liquid K-values the user routine gives: a list of { STAGE1, STAGE2 }
// (STAGE2 defaults to STAGE1), the first and last stages as two INTV lists (877, 878) and their
// count (879).
bool Builder::kll_user_stages(const toml::table& e, const std::string& path) {
  const toml::array* list = e["STAGES"].as_array();
  if (!list || list->empty())
    return fail(path + ".STAGES", e.contains("STAGES") ? "expected a list of { STAGE1, STAGE2 }" : "missing");
  std::vector<Int> first, last;
  for (size_t i = 0; i < list->size(); ++i) {
    const std::string at = path + ".STAGES[" + std::to_string(i + 1) + "]";
    const toml::table* r = (*list)[i].as_table();
    if (!r) return fail(at, "expected { STAGE1, STAGE2 }");
    for (const auto& [k, v] : *r)
      if (k.str() != "STAGE1" && k.str() != "STAGE2") return fail(at + "." + std::string(k.str()), "unknown key");
    Int s1 = 0, s2 = 0;
    if (!r->get("STAGE1")) return fail(at + ".STAGE1", "missing");
    if (!integer(*r->get("STAGE1"), at + ".STAGE1", s1)) return false;
    s2 = s1;
    if (const toml::node* n = r->get("STAGE2"); n && !integer(*n, at + ".STAGE2", s2)) return false;
    if (s1 < 1 || s2 < s1) return fail(at, "expected stages 1 <= STAGE1 <= STAGE2");
    first.push_back(s1), last.push_back(s2);
  }
  const Int n = Int(first.size()), p1 = append_ilist(0, n, 0), p2 = append_ilist(0, n, 0);
  for (Int k = 0; k < n; ++k)
    b.intv[size_t(p1 + k - 1)] = first[size_t(k)], b.intv[size_t(p2 + k - 1)] = last[size_t(k)];
  b.intv[877 - 1] = p1, b.intv[878 - 1] = p2, b.intv[879 - 1] = n;
  return true;
}

bool Builder::user_routine_entry(const toml::table& e, const std::string& path, const UserRoutineKind& kind,
                        std::initializer_list<const char*> extra, const std::string& folder, void*& f) {
  for (const auto& [k, v] : e) {
    const std::string name(k.str());
    bool known = name == "LIBRARY" || name == "ROUTINE";
    for (const char* x : extra) known = known || name == x;
    if (!known) return fail(path + "." + name, "unknown key");
  }
  const auto lib = e["LIBRARY"].value_exact<std::string>();
  if (!lib || lib->empty()) return fail(path + ".LIBRARY", e.contains("LIBRARY") ? "expected a file name" : "missing");
  const auto sym = e["ROUTINE"].value_exact<std::string>();
  if (!sym || sym->empty())
    return fail(path + ".ROUTINE", e.contains("ROUTINE") ? "expected a routine name" : "missing");
  std::string problem, unused;
  f = nullptr;
  if (!t.load_user_code)
    return verify_user_routine(*lib, *sym, kind.nargs, folder, unused, problem) || fail(path, problem);
  f = load_user_routine(*lib, *sym, kind.nargs, folder, problem);
  if (!f) return fail(path, problem);
  return true;
}

}  // namespace kdx::host::translation
