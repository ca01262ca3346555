// The column input file's COLUMN paragraph: the stage count, products, side draws, pumparounds,
// decanters, second-liquid data, efficiencies, curves and profile sets.
#include "engine/host/input_builder.h"

namespace kdx::host::translation {

// An absent SIZE-DATA returns true and leaves the block as it was, while a keyword that cannot be
// read returns false. column() calls this after its scalars are read, because the condenser and
// reboiler codes tested here must already be in the block.
bool Builder::size_data(const toml::table& col) {
  const toml::node* n = col.get("SIZE-DATA");
  Int yes = 0;
  if (!n || !keyword(*n, "COLUMN.SIZE-DATA", *row("COLUMN.SIZE-DATA"), yes)) return n == nullptr;
  b.sizing_data = yes == 1;
  if (!b.sizing_data) return true;
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
  // Turns a code word into a 0/1 flag: a word still at the missing marker or at zero counts as not
  // there. The marker has to be tested explicitly, since it is not a real code.
  auto has = [&](int w) { return b.intv[w - 1] != miss && b.intv[w - 1] > 0 ? 1 : 0; };
  b.intv[759 - 1] = 0;
  b.intv[761 - 1] = has(intv::CONDENSER_CODE);
  b.intv[762 - 1] = has(intv::REBOILER_CODE);
  b.intv[763 - 1] = miss;
  b.intv[764 - 1] = miss;
  return true;
}

// Works like size_data: no TARGETING is success, an unreadable keyword is failure, and only
// keyword code 1 turns b.targeting on.
bool Builder::targeting(const toml::table& col) {
  const toml::node* n = col.get("TARGETING");
  Int yes = 0;
  if (!n || !keyword(*n, "COLUMN.TARGETING", *row("COLUMN.TARGETING"), yes)) return n == nullptr;
  b.targeting = yes == 1;
  b.intv[1262 - 1] = 3;
  return true;
}

// Builds the column's block in a fixed order: shape checks, block creation, scalars, defaults,
// then the list sentences. A word w of the block is b.intv[w - 1] or b.realv[w - 1]. A list's word
// in intv holds the 1-based position p of its first element, so entry e (from 1) sits at index p +
// e - 2. Real lists keep that position in intv too, but it points into realv. The first failure
// returns false at once and leaves the block partly filled.
bool Builder::column() {
  auto* col = in["COLUMN"].as_table();
  if (!col) return fail("COLUMN", in.contains("COLUMN") ? "expected a table" : "missing");
  if (!known_keys(
          *col, "COLUMN.",
          {"COLUMN.FEEDS",     "COLUMN.PRODUCTS",     "COLUMN.P-SPEC",      "COLUMN.T-EST",       "COLUMN.COL-SPECS",
           "COLUMN.SC-REFLUX", "COLUMN.THERMOSYPHON", "COLUMN.PUMPAROUNDS", "COLUMN.DECANTERS",   "COLUMN.L1-RETURN",
           "COLUMN.L2-RETURN", "COLUMN.L2-STAGES",    "COLUMN.L2-COMPS",    "COLUMN.SPEC",        "COLUMN.VARY",
           "COLUMN.KLL",       "COLUMN.KLL-STAGES",   "COLUMN.PACK-GENCOR", "COLUMN.TRAY-GENCOR",
           "COLUMN.INTERNALS", "COLUMN.PROFILES",     "COLUMN.INCL-TRAYS",  "COLUMN.REAC-STAGES", "COLUMN.HOLD-UP",
           "COLUMN.RES-TIME",  "COLUMN.CONVERSION",   "COLUMN.NQ-CURVE",    "COLUMN.NQ-OPTIONS",
           "COLUMN.COND-HCURVE", "COLUMN.REB-HCURVE", "COLUMN.IC-HTR-HCURVE", "COLUMN.SDRAW:FEED",
           "COLUMN.COOLANT", "COLUMN.PSEUDO-STREAM", "COLUMN.PROP-SECTION", "COLUMN.HEAT-OUTLETS",
           "COLUMN.HEATERS", "COLUMN.T-VL-HOLD", "COLUMN.DIAG-LEVELS", "COLUMN.STAGE-MAP"}))
    return false;
  // Names the sentences that the descriptor tables and the section readers handle. The scalar loop
  // below asks this so that it does not take one of their arrays for a single value.
  auto sentence = [](const std::string& key) {
    for (const auto& e : kEffSentences)
      if (key == e.name) return true;
    for (const auto& e : kEstimateSentences)
      if (key == e.name) return true;
    for (const auto& e : kSegmentEffSentences)
      if (key == e.name) return true;
    return key == kPressureSections || key == kSizeSegments || key == "TARGET-KEYS";
  };
  std::string id = "B1";
  // value_exact takes only a TOML string, so an unquoted number is refused rather than converted.
  // The ID is folded to upper case, and a file without one gets B1.
  if (auto* n = col->get("ID")) {
    auto s = n->value_exact<std::string>();
    if (!s || s->empty() || s->size() > 8) return fail("COLUMN.ID", "expected a block ID of 1 to 8 characters");
    id = upper(*s);
  }
  auto* ns = col->get("NSTAGE");
  if (!ns) return fail("COLUMN.NSTAGE", "missing");
  if (!integer(*ns, "COLUMN.NSTAGE", nstg)) return false;
  if (nstg < 1) return fail("COLUMN.NSTAGE", "the column needs at least one stage");
  // The starts of the two-phase algorithms and of 3-PHASE read a second stage (one stage read
  // past its lists and was bypassed as an internal fault, -9997), and the three-phase Newton
  // paths did not converge an adiabatic flash posed as a column: one stage is a flash.
  if (nstg < 2) return fail("COLUMN.NSTAGE", "the column needs at least two stages (one stage is a flash: koldrax flash)");
  if (nstg > kMaxStages)
    return fail("COLUMN.NSTAGE", "more stages than the engine holds (at most " + std::to_string(kMaxStages) + ")");

  std::vector<const toml::table*> feeds, products, pspec, pseudos, heats;
  // The pointers collected here refer into the parsed input, so that tree must stay unchanged
  // until column() returns. They are gathered before the block exists because the inlet and outlet
  // lists are sized from their counts.
  if (!entries(*col, "FEEDS", feeds) || !entries(*col, "PRODUCTS", products) || !entries(*col, "P-SPEC", pspec) ||
      !entries(*col, "PSEUDO-STREAM", pseudos) || !entries(*col, "HEAT-OUTLETS", heats))
    return false;
  // The loop further down dereferences as_table() on these same five names without a null test, so
  // this check has to come first and both name lists have to stay the same.
  for (const char* sub : {"COL-SPECS", "SC-REFLUX", "THERMOSYPHON", "NQ-OPTIONS", "DIAG-LEVELS"})
    if (auto* n = col->get(sub); n && !n->is_table()) return fail(std::string("COLUMN.") + sub, "expected a table");

  b = make_block(id, static_cast<Int>(t.components.size()), kLintv, kLrealv);
  // Counts start at zero rather than at the missing marker, so a sentence that is left out stands
  // for an empty list.
  for (int w : kCountWords) b.intv[w - 1] = 0;
  b.blkctl[0] = 4;
  b.blkctl[1] = 4;
  b.intv[intv::NSTG - 1] = nstg;
  // Passes plain values to scalar and skips the sentences that have their own reader further on. A
  // new structured sentence has to be named here as well as in the known_keys list above, or its
  // table would be handed to scalar as one value.
  for (const auto& [k, v] : *col) {
    const std::string key(k.str());
    if (key == "FEEDS" || key == "PRODUCTS" || key == "P-SPEC" || key == "T-EST" || key == "COL-SPECS" ||
        key == "SC-REFLUX" || key == "THERMOSYPHON" || key == "PUMPAROUNDS" || key == "DECANTERS" ||
        key == "L1-RETURN" || key == "L2-RETURN" || key == "L2-STAGES" || key == "L2-COMPS" || key == "SPEC" ||
        key == "KLL" || key == "KLL-STAGES" || key == "PACK-GENCOR" || key == "TRAY-GENCOR" ||
        key == "VARY" || key == "INTERNALS" || key == "REAC-STAGES" || key == "HOLD-UP" || key == "RES-TIME" ||
        key == "CONVERSION" || key == "PROFILES" || key == "INCL-TRAYS" || key == "NQ-CURVE" || key == "NQ-OPTIONS" ||
        key == "COND-HCURVE" || key == "REB-HCURVE" || key == "IC-HTR-HCURVE" || key == "SDRAW:FEED" ||
        key == "COOLANT" || key == "PSEUDO-STREAM" || key == "PROP-SECTION" || key == "HEAT-OUTLETS" ||
        key == "HEATERS" || key == "T-VL-HOLD" || key == "DIAG-LEVELS" || key == "STAGE-MAP" ||
        sentence(key))
      continue;
    if (!scalar("COLUMN." + key, v)) return false;
  }
  // Options of the five sub-tables are scalars too, addressed by a dotted path such as
  // COLUMN.COL-SPECS.Q1. Keys that ratio_basis_key recognises are passed over here; ratio_basis is
  // called for the column later.
  for (const char* sub : {"COL-SPECS", "SC-REFLUX", "THERMOSYPHON", "NQ-OPTIONS", "DIAG-LEVELS"})
    if (auto* n = col->get(sub))
      for (const auto& [k, v] : *n->as_table())
        if (!ratio_basis_key(std::string(k.str())) && !scalar(std::string("COLUMN.") + sub + "." + std::string(k.str()), v))
          return false;
  // The bottom configuration names one of six arrangements; another number is none of them.
  if (const Int code = b.intv[1263 - 1]; code != DMS_GLOBAL.i(dmsw::IMISS) && (code < 1 || code > 6))
    return fail("COLUMN.THERMOSYPHON.CONFIG", "expected a bottom configuration from 1 to 6");
  // A condenser takes heat out of the top stage and a reboiler puts it into the bottom one: a
  // duty of the other sign leaves the column to dry up at the run (-8), far from its cause.
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  // A real word counts as given when it is below RMISS, which is larger than real input values.
  // That test must stay beside the sign test: a Q1 left out holds the marker, which is above zero
  // and would otherwise be refused as a positive duty. With condenser code 1, a Q1 of -5.0e6
  // passes, 2.0e6 fails and 0 passes.
  const Int cond = b.intv[intv::CONDENSER_CODE - 1], reb = b.intv[intv::REBOILER_CODE - 1];
  if (cond >= 1 && cond <= 3 && b.realv[realv::Q1 - 1] < rmiss && b.realv[realv::Q1 - 1] > 0.0)
    return fail("COLUMN.COL-SPECS.Q1", "a condenser removes heat: its duty must be negative (heat added is positive)");
  if (reb >= 1 && reb <= 2 && b.realv[realv::QN - 1] < rmiss && b.realv[realv::QN - 1] < 0.0)
    return fail("COLUMN.COL-SPECS.QN", "a reboiler adds heat: its duty must be positive (heat removed is negative)");
  // The input language's default for the outside-loop iteration limit: the model has no
  // default of its own for it.
  if (b.intv[intv::MAXOL - 1] == DMS_GLOBAL.i(dmsw::IMISS)) b.intv[intv::MAXOL - 1] = kDefaultMaxol;
  // A column without ALGORITHM is solved by the standard inside-out method; left missing, no
  // routine would choose its options for it.
  if (b.intv[intv::IALG - 1] == DMS_GLOBAL.i(dmsw::IMISS)) b.intv[intv::IALG - 1] = intv::STANDARD;
  // These defaults are filled in after the scalars, and only where the word still holds the
  // marker, so a value from the file wins.
  if (b.intv[21 - 1] == DMS_GLOBAL.i(dmsw::IMISS)) b.intv[21 - 1] = kDefaultAbsorberIterations;
  if (b.intv[12 - 1] == DMS_GLOBAL.i(dmsw::IMISS)) b.intv[12 - 1] = kDefaultContinuationSteps;
  // The outside loop's Broyden update selects at most as many variables as its matrix holds:
  // left missing, the selection has no limit, and on a wide column the update writes its
  // matrix far past its area (over the data store and the input vectors).
  if (b.intv[20 - 1] == DMS_GLOBAL.i(dmsw::IMISS)) b.intv[20 - 1] = kBroydenMost;
  // Checked after the default has gone in, so it can only refuse a number that came from the file.
  if (b.intv[20 - 1] < 1 || b.intv[20 - 1] > kBroydenMost)
    return fail("COLUMN.MAX-BROY", "expected 1 to " + std::to_string(kBroydenMost) +
                                       " (the Broyden update's matrix holds no more variables)");
  // Must follow the scalar loops, which put the condenser and reboiler codes in place for
  // size_data to read.
  if (!size_data(*col)) return false;
  if (!targeting(*col)) return false;
  // The negated comparison means "not given": a value from the file is below RMISS and is kept,
  // and anything else takes the table's default.
  for (const auto& d : kSolverDefaults)
    if (!(b.realv[d.word - 1] < DMS_RGLOB.r(dmsw::RMISS))) b.realv[d.word - 1] = d.value;
  for (const auto& d : kRateBasedReals)
    if (!(b.realv[d.word - 1] < DMS_RGLOB.r(dmsw::RMISS))) b.realv[d.word - 1] = d.value;
  // The rate-based solve's Jacobian left out follows the block's option when the file gives one.
  for (const auto& d : kRateBasedInts)
    if (b.intv[d.word - 1] == DMS_GLOBAL.i(dmsw::IMISS) && !(d.word == 1958 && b.intv[934 - 1] != 0))
      b.intv[d.word - 1] = d.value;

  // Inlets: the FEEDS entries, in order, with their streams.
  auto* st = in["STREAMS"].as_table();
  // One set serves feeds, products, pseudo streams and heat outlets, so a stream ID can be used
  // once in the whole column, whichever side it is on.
  std::set<std::string> ids;
  // nout counts material outlets only. With 3 products, 1 pseudo stream and 2 heat outlets, nout
  // is 4 and nlist below is 6: products take entries 1 to 3, the pseudo stream entry 4 and the
  // heat outlets entries 5 and 6.
  const Int nin = static_cast<Int>(feeds.size()), nout = static_cast<Int>(products.size() + pseudos.size());
  // The outlet lists run on over the heat outlets, which follow every material outlet.
  const Int nlist = nout + static_cast<Int>(heats.size());
  append_ilist(42, nin, DMS_GLOBAL.i(dmsw::IMISS));
  append_ilist(43, nin, DMS_GLOBAL.i(dmsw::IMISS));
  // Holds the total of all inlets for now. It is cut down to the material feeds after the loop
  // below, once the heat streams have been counted.
  b.intv[44 - 1] = nin;
  // Material feeds first, then heat streams, each in the order of the file.
  std::vector<const toml::table*> defs(feeds.size(), nullptr);
  std::vector<std::string> sids(feeds.size());
  // Every feed is matched to its definition before any stream is created, because the two passes
  // below need to know which definitions carry a DUTY. Names under STREAMS are compared in upper
  // case, and one that is not a table leaves a null definition, reported as not defined.
  for (size_t i = 0; i < feeds.size(); ++i) {
    const std::string path = "COLUMN.FEEDS[" + std::to_string(i + 1) + "]";
    if (!stream_id(feeds[i]->get("STREAM"), path + ".STREAM", sids[i])) return false;
    if (!ids.insert(sids[i]).second) return fail(path + ".STREAM", "stream " + sids[i] + " is used twice");
    if (st)
      for (const auto& [k, v] : *st)
        if (upper(std::string(k.str())) == sids[i]) defs[i] = v.as_table();
    if (!defs[i]) return fail(path + ".STREAM", "stream " + sids[i] + " is not defined under STREAMS");
    // A feed without a stage (7009) or on a stage past the column (1450) is the model's own
    // finding, not a fault of the file.
    if (feeds[i]->contains("STAGE") && !stage_in_column(*feeds[i], path, kMaxStages + 1)) return false;
  }
  Int entry = 0;
  // The first pass takes material feeds and the second takes heat streams, told apart by DUTY. For
  // FEEDS of S1, Q (with DUTY), S2 the entries become S1 = 1, S2 = 2, Q = 3. That is why
  // list_entry gets both i, the place in the file, and entry, the place in the list. heaters() and
  // feed_fraction_draws() rely on heat streams coming last.
  for (bool heat : {false, true})
    for (size_t i = 0; i < feeds.size(); ++i) {
      if (defs[i]->contains("DUTY") != heat) continue;
      ++entry;
      Int h = heat ? heat_stream(sids[i], *defs[i]) : new_stream(sids[i]);
      // A zero handle means no stream was made. For a heat stream only false is returned here,
      // which leaves the message to heat_stream.
      if (h == 0) return heat ? false : fail("STREAMS." + sids[i], "the data store is full");
      if (!heat && !feed_stream(sids[i], *defs[i], h)) return false;
      b.inlets.push_back(h);
      if (heat) ++b.nqin;
      for (const char* key : {"STAGE", "FEED-CONV"})
        if (!list_entry("FEEDS", i, entry, *feeds[i], key)) return false;
      // A material feed without FEED-CONV gets convention 1, while a heat stream's entry keeps the
      // missing marker.
      if (!heat && !feeds[i]->contains("FEED-CONV")) b.intv[b.intv[43 - 1] + entry - 2] = 1;
    }
  // From here on the word counts material feeds alone: 3 inlets with 1 heat stream leave 2. The
  // full inlet count is this word plus b.nqin, as heaters() computes it.
  b.intv[44 - 1] = nin - b.nqin;
  // Per-substream lists of the first inlet: solid counts and substream types. Our streams
  // carry one mixed substream.
  append_ilist(889, 1, 0);
  append_ilist(890, 1, 1);
  // At this point ids holds the feeds and nothing else, so this check must stay ahead of the
  // products loop. Placed after it, a product's ID defined under STREAMS would pass as if it were
  // a feed.
  if (st)
    for (const auto& [k, v] : *st) {
      const std::string sid = upper(std::string(k.str()));
      if (!v.is_table()) return fail("STREAMS." + sid, "expected a table");
      if (!ids.count(sid)) return fail("STREAMS." + sid, "stream is not fed to the column (no FEEDS entry)");
    }

  // Outlets: the PRODUCTS entries, in order.
  append_ilist(intv::PRODUCT_STAGES, nlist, DMS_GLOBAL.i(dmsw::IMISS));
  append_ilist(intv::PRODUCT_PHASES, nlist, DMS_GLOBAL.i(dmsw::IMISS));
  // 274: each outlet's starting mole flow, which the feeds' preparation derives from a mass or
  // standard-volume flow.
  for (int w : {271, 272, 273, 274}) append_rlist(w, nlist);
  for (int w : {1003, 1004, 1008, 1009}) append_ilist(w, nlist, DMS_GLOBAL.i(dmsw::IMISS));
  for (int w : {1005, 1006, 1007}) append_rlist(w, nlist);
  // Leaves out the heat outlets, although the lists run on over them; those are counted in
  // b.nqout.
  b.intv[intv::PRODUCT_COUNT - 1] = nout;
  for (size_t i = 0; i < products.size(); ++i) {
    const std::string path = "COLUMN.PRODUCTS[" + std::to_string(i + 1) + "]";
    std::string sid;
    if (!stream_id(products[i]->get("STREAM"), path + ".STREAM", sid)) return false;
    if (!ids.insert(sid).second) return fail(path + ".STREAM", "stream " + sid + " is used twice");
    // A product may leave out its STAGE and its entry then keeps the missing marker, but PHASE is
    // required.
    if (products[i]->contains("STAGE") && !stage_in_column(*products[i], path, nstg)) return false;
    if (!products[i]->contains("PHASE")) return fail(path + ".PHASE", "missing");
    b.outlets.push_back(new_stream(sid));
    for (const char* key : {"STAGE", "PHASE", "MOLE-FLOW", "MASS-FLOW", "STDVOL-FLOW"})
      if (!list_entry("PRODUCTS", i, static_cast<Int>(i) + 1, *products[i], key)) return false;
  }
  // Pseudo streams follow the products in the outlet list; what they copy is read once the
  // pumparounds are known.
  b.intv[1011 - 1] = static_cast<Int>(pseudos.size());
  // Only checks the ID and creates the stream, to hold its place between the products and the heat
  // outlets. pseudo_streams fills in the stage, phase and pumparound later.
  for (size_t i = 0; i < pseudos.size(); ++i) {
    const std::string path = "COLUMN.PSEUDO-STREAM[" + std::to_string(i + 1) + "]";
    std::string sid;
    if (!pseudos[i]->contains("STREAM")) return fail(path + ".STREAM", "missing");
    if (!stream_id(pseudos[i]->get("STREAM"), path + ".STREAM", sid)) return false;
    if (!ids.insert(sid).second) return fail(path + ".STREAM", "stream " + sid + " is used twice");
    b.outlets.push_back(new_stream(sid));
  }
  // Heat outlets: a stage's duty leaving as a heat stream (the column computes it).
  for (size_t i = 0; i < heats.size(); ++i) {
    const std::string path = "COLUMN.HEAT-OUTLETS[" + std::to_string(i + 1) + "]";
    std::string sid;
    // Keys are checked by hand here because the stage is written straight into the list below
    // instead of going through list_entry.
    for (const auto& [k, v] : *heats[i])
      if (std::string(k.str()) != "STREAM" && std::string(k.str()) != "STAGE")
        return fail(path + "." + std::string(k.str()), "a heat outlet takes STREAM and STAGE alone");
    if (!heats[i]->contains("STREAM")) return fail(path + ".STREAM", "missing");
    if (!stream_id(heats[i]->get("STREAM"), path + ".STREAM", sid)) return false;
    if (!ids.insert(sid).second) return fail(path + ".STREAM", "stream " + sid + " is used twice");
    if (!heats[i]->contains("STAGE")) return fail(path + ".STAGE", "missing");
    if (!stage_in_column(*heats[i], path, nstg)) return false;
    const Int h = heat_outlet(sid);
    if (h == 0) return fail(path + ".STREAM", "the data store is full");
    b.outlets.push_back(h);
    ++b.nqout;
    // Here i starts at 0, so the entry number is nout + i + 1 and the index is the list's position
    // plus nout + i - 1. With nout 4, the first heat outlet lands in entry 5.
    b.intv[b.intv[intv::PRODUCT_STAGES - 1] + nout + static_cast<Int>(i) - 1] =
        (*heats[i])["STAGE"].value<Int>().value_or(DMS_GLOBAL.i(dmsw::IMISS));
  }

  // Pressures.
  append_ilist(68, static_cast<Int>(pspec.size()), DMS_GLOBAL.i(dmsw::IMISS));
  append_rlist(69, static_cast<Int>(pspec.size()));
  b.intv[70 - 1] = static_cast<Int>(pspec.size());
  for (size_t i = 0; i < pspec.size(); ++i) {
    const std::string path = "COLUMN.P-SPEC[" + std::to_string(i + 1) + "]";
    // Unlike a feed or a product, a pressure specification needs its stage: the check runs whether
    // or not STAGE was given.
    if (!stage_in_column(*pspec[i], path, nstg)) return false;
    if (!pspec[i]->contains("PRES")) return fail(path + ".PRES", "missing");
    for (const char* key : {"STAGE", "PRES"})
      if (!list_entry("P-SPEC", i, static_cast<Int>(i) + 1, *pspec[i], key)) return false;
    // Read back from the list after list_entry has stored it, so the test applies to the value the
    // block holds and not to the text in the file.
    if (b.realv[b.intv[69 - 1] + i - 1] <= 0) return fail(path + ".PRES", "pressure must be positive");
  }
  if (!pressure_sections(*col)) return false;
  for (const auto& e : kEstimateSentences)
    if (!estimates(*col, e)) return false;
  for (const auto& e : kEffSentences)
    if (!efficiencies(*col, e)) return false;
  for (const auto& e : kSegmentEffSentences)
    if (!segment_efficiencies(*col, e)) return false;
  if (!sizing_segments(*col) || !target_keys(*col)) return false;
  // The calls run left to right and stop at the first failure, and their order matters. heaters
  // reads the stages that coolants stored, and pseudo_streams reads the pumparound count and
  // phases. The curve readers further down need the pumparound and decanter counts as well.
  if (!pumparounds(*col) || !decanters(*col) || !coolants(*col) || !heaters(*col) || !stage_map(*col) || !held_stages(*col) ||
      !l2_stages(*col) ||
      !l2_comps(*col) ||
      !kll_sets(*col) || !gencor_sentences(*col) || !internals(*col) || !pseudo_streams(pseudos, static_cast<Int>(products.size())))
    return false;
  hydraulic_lists(nstg, static_cast<Int>(feeds.size()));
  if (!design_specs(*col, sids, products)) return false;
  if (!nq_curve_lists(*col, sids, products)) return false;
  if (!feed_fraction_draws(*col, sids, products)) return false;
  if (!ratio_basis(*col, sids)) return false;
  for (const HeatingCurveKind& h : kHeatingCurveKinds)
    if (!heating_curve_lists(*col, h)) return false;
  // Both liquids share one reader; the three words passed in say where the return stages, the
  // fraction table and the count go.
  if (!liquid_returns(*col, "L1-RETURN", intv::L1_RETURN_STAGES, intv::L1_RFRAC, intv::L1_RETURN_COUNT) ||
      !liquid_returns(*col, "L2-RETURN", intv::L2_RETURN_STAGES, intv::L2_RFRAC, intv::L2_RETURN_COUNT))
    return false;
  empty_lists();
  return reaction_sentences(*col) && property_sections(*col) && profile_sets(*col);
}

// Gives the number of column sizes on one NQ curve, used to size the result arrays. With n 20,
// lower 5, upper 12 and step 3: lo is 5, hi stays 12 and (12 - 5 + 3) / 3 gives 3, for 5, 8 and 11
// stages. An upper end that is off the step adds no point. The ends are clamped to 2 to n and the
// step to at least 1, so the division cannot be by zero.
Int Builder::nq_points(Int n, Int lower, Int upper, Int step) {
  Int lo = std::max<Int>(2, std::min(n, lower)), hi = std::max<Int>(2, std::min(n, upper));
  const Int s = std::max<Int>(1, step);
  Int q = (hi - lo) / s;
  if (s * q < hi) ++q;
  hi = std::min(n, std::max(hi, s * q));
  return std::max<Int>(0, (hi - lo + s) / s);
}

// Reads side draws set as a fraction of feeds. Each entry names a product and a FRAC, and may
// narrow the feeds and components it refers to. Word 1269 holds the product number and 1270 the
// fraction, while 1271 and 1272 hold a pair per entry, the count and position of a separate list.
bool Builder::feed_fraction_draws(const toml::table& col, const std::vector<std::string>& inlets,
                         const std::vector<const toml::table*>& products) {
  std::vector<const toml::table*> es;
  if (!entries(col, "SDRAW:FEED", es)) return false;
  const Int n = static_cast<Int>(es.size()), miss = DMS_GLOBAL.i(dmsw::IMISS);
  // Counts the material inlets. As these come first in the inlet numbering, a number from 1 to
  // nmat is a material feed and a higher one is not.
  Int nmat = 0;
  for (const std::string& id : inlets)
    if (!heat_inlet(id)) ++nmat;
  append_ilist(1269, n, miss);
  append_rlist(1270, n);
  append_ilist(1271, 2 * n, 0);
  append_ilist(1272, 2 * n, 0);
  b.intv[1277 - 1] = n;
  for (Int e = 1; e <= n; ++e) {
    const toml::table& t = *es[size_t(e - 1)];
    const std::string path = "COLUMN.SDRAW:FEED[" + std::to_string(e) + "]";
    std::string id;
    if (!t.contains("STREAM")) return fail(path + ".STREAM", "missing");
    if (!stream_id(t.get("STREAM"), path + ".STREAM", id)) return false;
    // stream_entry numbers the inlets first and the products after them. With 3 inlets, the second
    // product comes back as 5 and is stored as 2. A result within the inlet count is either a feed
    // or no stream of these lists. Pseudo streams are not passed in, so a draw cannot name one.
    const Int s = stream_entry(id, inlets, products);
    if (s <= static_cast<Int>(inlets.size()))
      return fail(path + ".STREAM", "stream " + id + " is not a product of the column");
    b.intv[b.intv[1269 - 1] + e - 2] = s - static_cast<Int>(inlets.size());
    if (!t.contains("FRAC")) return fail(path + ".FRAC", "missing");
    if (!list_entry("SDRAW:FEED", size_t(e - 1), e, t, "FRAC")) return false;
    const double phi = b.realv[b.intv[1270 - 1] + e - 2];
    // Written as !(phi >= 0.0) so that a NaN is refused too, which phi < 0.0 would let through.
    if (!(phi >= 0.0) || phi > 1.0) return fail(path + ".FRAC", "expected a fraction from 0 to 1");
    for (const char* key : {"FEEDS", "COMPS"}) {
      // Both keys are optional. Leaving one out keeps the entry's pair at 0, 0, whereas an empty
      // list is an error.
      auto* node = t.get(key);
      if (!node) continue;
      auto* arr = node->as_array();
      const bool feeds = key[0] == 'F';
      if (!arr || arr->empty())
        return fail(path + "." + key, feeds ? "expected a list of feed streams" : "expected a list of component names");
      // Word 0 means that no block word records this list, so the returned position has to be kept
      // in the entry's pair below, or the list could not be found again.
      const Int count = static_cast<Int>(arr->size()), at = append_ilist(0, count, 0);
      for (Int m = 1; m <= count; ++m) {
        const std::string item = path + "." + key + "[" + std::to_string(m) + "]";
        auto name = (*arr)[size_t(m - 1)].value_exact<std::string>();
        if (!name) return fail(item, feeds ? "expected a feed stream ID" : "expected a component name");
        Int v = feeds ? stream_entry(upper(*name), inlets, products) : component_index(upper(*name));
        if (feeds && (v < 1 || v > nmat))
          return fail(item, "stream " + upper(*name) + " is not a material feed of the column");
        if (!feeds && v == 0) return fail(item, "unknown component (not in COMPONENTS)");
        b.intv[at + m - 2] = v;
      }
      const Int list = b.intv[(feeds ? 1271 : 1272) - 1];
      // Each entry owns two neighbouring words, the count and then the position. For entry 2 these
      // are the third and fourth words of the pair list.
      b.intv[list + 2 * (e - 1) - 1] = count;
      b.intv[list + 2 * (e - 1)] = at;
    }
  }
  return true;
}

// Serves each kind of heating curve through its descriptor. h.block is the first of twenty
// consecutive list words, and the word after them, block + 20, holds the number of curves. Without
// curves only that count is written.
bool Builder::heating_curve_lists(const toml::table& col, const HeatingCurveKind& h) {
  std::vector<const toml::table*> cs;
  if (!entries(col, h.sentence, cs)) return false;
  const Int n = static_cast<Int>(cs.size()), miss = DMS_GLOBAL.i(dmsw::IMISS), base = h.block;
  b.intv[base + 20 - 1] = n;
  if (n == 0) return true;
  // The twenty lists differ in kind: offsets 3 and 8 are real, 5 and 6 take two integers a curve,
  // and the others take one integer a curve.
  for (Int k = 0; k < 20; ++k) {
    if (k == 3 || k == 8) append_rlist(static_cast<int>(base + k), n);
    else if (k == 5 || k == 6) append_ilist(static_cast<int>(base + k), 2 * n, 0);
    else append_ilist(static_cast<int>(base + k), n, miss);
  }
  if (h.heaters) append_ilist(904, n, miss);
  // Depends on pumparounds() having set the count. The lower bound of 0 makes the range test below
  // refuse every number when there are none.
  const Int npa = std::max<Int>(b.intv[intv::NPA - 1], 0);
  for (Int c = 1; c <= n; ++c) {
    const toml::table& e = *cs[size_t(c - 1)];
    const std::string path = std::string("COLUMN.") + h.sentence + "[" + std::to_string(c) + "]";
    // Word base gets the curve's own number and word base + 1 its interval count. The 10 is
    // written before list_entry so that POINTS in the file replaces it.
    b.intv[b.intv[base - 1] + c - 2] = c;
    b.intv[b.intv[base] + c - 2] = 10;
    if (!list_entry(h.sentence, size_t(c - 1), c, e, "POINTS")) return false;
    const Int points = b.intv[b.intv[base] + c - 2];
    if (points < 2 || points > 200) return fail(path + ".POINTS", "expected 2 to 200 intervals");
    // Only the pumparound heater kind goes further; the other kinds need nothing but POINTS.
    if (!h.heaters) continue;
    if (!e.contains("PUMPAROUND")) return fail(path + ".PUMPAROUND", "missing");
    if (!list_entry(h.sentence, size_t(c - 1), c, e, "PUMPAROUND")) return false;
    const Int pa = b.intv[b.intv[904 - 1] + c - 2];
    if (pa < 1 || pa > npa)
      return fail(path + ".PUMPAROUND", "expected a pumparound of the column (1 to " + std::to_string(npa) + ")");
  }
  return true;
}

// Reads the NQ curves in two stages: first the options of each curve, adding up the points they
// need, then the result arrays sized from that total. The arrays have to wait because np is final
// only after the MAX-POINTS cap. It needs b.nqin and the pumparound and decanter counts already
// set.
bool Builder::nq_curve_lists(const toml::table& col, const std::vector<std::string>& inlets,
                    const std::vector<const toml::table*>& products) {
  std::vector<const toml::table*> cs;
  if (!entries(col, "NQ-CURVE", cs)) return false;
  const Int nc = static_cast<Int>(cs.size()), miss = DMS_GLOBAL.i(dmsw::IMISS);
  b.intv[1560 - 1] = nc;
  b.intv[1562 - 1] = nc > 0 ? 1 : 0;
  if (nc == 0) return true;
  // nf leaves out the heat streams and nr leaves out pseudo streams and heat outlets, so location
  // options can be given only for material feeds and real products.
  const Int nf = static_cast<Int>(inlets.size()) - b.nqin, nr = static_cast<Int>(products.size());
  const Int npa = std::max<Int>(b.intv[intv::NPA - 1], 0), ndc = std::max<Int>(b.intv[intv::DEC_COUNT - 1], 0);
  for (int w : {1540, 1541, 1542, 1543, 1544, 1545, 1548, 1549, 1550, 1567, 1611, 1612, 1613})
    append_ilist(w, nc, miss);
  for (int w : {1547, 1551, 1605, 1606, 1607, 1608, 1609, 1610}) append_rlist(w, nc);
  // Four tables with a row per curve and a column per feed, product, pumparound or decanter, with
  // option 1 everywhere at first. The minimum of one column keeps a table from having no cells
  // when the column has none of that item.
  append_ilist(1619, nc * std::max<Int>(nf, 1), 1);
  append_ilist(1623, nc * std::max<Int>(nr, 1), 1);
  append_ilist(1635, nc * std::max<Int>(npa, 1), 1);
  append_ilist(1639, nc * std::max<Int>(ndc, 1), 1);
  Int np = 0;
  for (Int c = 1; c <= nc; ++c) {
    const toml::table& e = *cs[size_t(c - 1)];
    const std::string path = "COLUMN.NQ-CURVE[" + std::to_string(c) + "]";
    // Gives the index of curve c in the integer list of word w. It reads the list's position
    // afresh at each call, so it stays right if the vector grows.
    auto at = [&](int w) { return b.intv[w - 1] + c - 2; };
    // Defaults go in before list_entry reads the keys, so a key in the file overwrites its default
    // and an absent one leaves it.
    b.intv[at(1540)] = c;
    b.intv[at(1543)] = 1;
    b.intv[at(1545)] = 2;
    b.intv[at(1548)] = 3;
    b.intv[at(1549)] = 2;
    b.intv[at(1550)] = 1;
    b.realv[b.intv[1551 - 1] + c - 2] = 1.0;
    for (const char* key : {"LOWER", "UPPER"})
      if (!e.contains(key)) return fail(path + "." + key, "missing");
    std::string feed;
    if (!stream_id(e.get("FEED"), path + ".FEED", feed)) return false;
    // The product list is passed empty on purpose: a product's ID is then not found, rather than
    // numbered after the inlets.
    const Int f = stream_entry(feed, inlets, {});
    if (f < 1 || f > nf) return fail(path + ".FEED", "stream " + feed + " is not a material feed of the column");
    b.intv[at(1544)] = f;
    for (const char* key :
         {"LOWER", "UPPER", "INCR", "DIRECTION", "OBJECTIVE", "QR-WEIGHT", "FEED-LB-STAGE", "BELOW-FEED"})
      if (!list_entry("NQ-CURVE", size_t(c - 1), c, e, key)) return false;
    // Read back after the defaults and the file's values have been merged, so INCR is 1 here when
    // it was not given.
    const Int lowest = b.intv[at(1541)], highest = b.intv[at(1542)], step = b.intv[at(1543)];
    if (lowest < 2 || highest < lowest) return fail(path, "expected 2 <= LOWER <= UPPER");
    if (highest > nstg) return fail(path + ".UPPER", "above the column's NSTAGE (" + std::to_string(nstg) + ")");
    if (step < 1) return fail(path + ".INCR", "expected a step of 1 or more");
    // The optimised feed moves between its lowest stage and the stages kept below it on every
    // column of the curve, the shortest (LOWER stages) included.
    const Int feed_lb = b.intv[at(1549)], below = b.intv[at(1550)];
    if (feed_lb < 1 || feed_lb > lowest)
      return fail(path + ".FEED-LB-STAGE",
                  "expected a stage of the curve's shortest column (1 to LOWER = " + std::to_string(lowest) + ")");
    // With LOWER 10, a BELOW-FEED of 9 still leaves stage 1 for the feed on the shortest column,
    // while 10 would leave it none.
    if (below < 0 || below >= lowest)
      return fail(path + ".BELOW-FEED", "expected 0 to " + std::to_string(lowest - 1) +
                                            " (LOWER less 1): more leaves the feed no stage of the shortest column");
    // The checks above already hold the ends within 2 to nstg and the step at 1 or more, so
    // nq_points clamps nothing here. Each curve adds its own points to the shared total.
    np += nq_points(nstg, lowest, highest, step);
    // Location options of the other feeds and of the products: { STREAM = "KEYWORD" }.
    const struct {
      const char* key;
      int word;
      Int count;
      bool feeds;
    } tables[] = {{"FEED-LOC", 1619, nf, true}, {"PROD-LOC", 1623, nr, false}};
    for (const auto& t : tables) {
      auto* n = e.get(t.key);
      if (!n) continue;
      auto* tab = n->as_table();
      if (!tab) return fail(path + "." + t.key, "expected a table { STREAM = \"PROPORTIONAL\" ... }");
      for (const auto& [k, v] : *tab) {
        const std::string id = upper(std::string(k.str())), kp = path + "." + t.key + "." + id;
        // Each table looks on its own side only, so a product under FEED-LOC or a feed under
        // PROD-LOC is reported as unknown.
        const Int s = t.feeds ? stream_entry(id, inlets, {}) : stream_entry(id, {}, products);
        if (s < 1 || s > t.count)
          return fail(kp, std::string("not a ") + (t.feeds ? "feed" : "product") + " of the column");
        auto w = v.value_exact<std::string>();
        Int code = 0;
        // The code is the keyword's place in kNqLocations counted from 1, so reordering that array
        // would change the stored codes. A value that is not a string ends the loop at once and
        // leaves code 0, which is refused.
        for (size_t m = 0; m < std::size(kNqLocations) && w; ++m)
          if (upper(*w) == kNqLocations[m]) code = static_cast<Int>(m) + 1;
        if (code == 0) return fail(kp, "expected PROPORTIONAL, FROM-TOP, FROM-BOTTOM, WITH-FEED or RELATIVE-TO-FEED");
        // The table runs through all curves for one stream before the next stream. With 2 curves,
        // curve 2 and stream 3 give an offset of 1 + 2 * 2 = 5, the sixth cell.
        b.intv[b.intv[t.word - 1] + (c - 1) + (s - 1) * nc - 1] = code;
      }
    }
  }
  // MAX-POINTS is a limit per curve but is applied to the sum. Two curves of 3 points need 6, and
  // a MAX-POINTS of 2 reduces that to 4.
  if (b.intv[936 - 1] != miss) {
    if (b.intv[936 - 1] < 1) return fail("COLUMN.NQ-OPTIONS.MAX-POINTS", "expected 1 or more");
    np = std::min(np, nc * b.intv[936 - 1]);
  }
  if (b.intv[937 - 1] == miss) b.intv[937 - 1] = 1;
  if (!(b.realv[139 - 1] < DMS_RGLOB.r(dmsw::RMISS))) b.realv[139 - 1] = kNqStopTolerance;
  np = std::max<Int>(np, 1);
  const Int ns = nstg, nk = b.ncomp;
  // The three array dimensions (points, stages and components) are stored beside the arrays, and
  // must agree with the lengths appended below.
  b.intv[1566 - 1] = np;
  b.intv[1582 - 1] = ns;
  b.intv[1593 - 1] = nk;
  for (int w : {1568, 1569, 1570}) append_ilist(w, np, 1);
  for (int w : {1571, 1572, 1573, 1574, 1575}) append_rlist(w, np);
  // Eight arrays take a value per stage and point, and the next four a value per component, stage
  // and point. With 10 components, 20 stages and 6 points these are 120 and 1200 reals each, so
  // the point count drives the block's size.
  for (int w = 1584; w <= 1591; ++w) append_rlist(w, ns * np);
  for (int w = 1596; w <= 1599; ++w) append_rlist(w, nk * ns * np);
  append_ilist(1627, std::max<Int>(nf, 1) * np, 0);
  append_ilist(1631, std::max<Int>(nr, 1) * np, 0);
  for (int w : {1643, 1644}) append_ilist(w, std::max<Int>(npa, 1) * np, 0);
  append_ilist(1648, std::max<Int>(ndc, 1) * np, 0);
  return true;
}

// Reads INCL-TRAYS before PROFILES, because having no profile sets returns early and the tray
// ranges must be stored even then. The local sets hides the member of the same name, which holds
// the property sets and is reached below through this->sets.
bool Builder::profile_sets(const toml::table& col) {
  std::vector<const toml::table*> sets, ranges;
  if (!entries(col, "PROFILES", sets) || !entries(col, "INCL-TRAYS", ranges)) return false;
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS), ns = static_cast<Int>(sets.size()), nr = static_cast<Int>(ranges.size());
  b.intv[200 - 1] = nr;
  for (int w : {198, 199}) append_ilist(w, nr, miss);
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (!ranges[i]->contains("STAGE1"))
      return fail("COLUMN.INCL-TRAYS[" + std::to_string(i + 1) + "].STAGE1", "missing");
    for (const char* key : {"STAGE1", "STAGE2"})
      if (!list_entry("INCL-TRAYS", i, static_cast<Int>(i) + 1, *ranges[i], key)) return false;
  }
  b.intv[251 - 1] = ns;
  if (ns == 0) return true;
  for (int w : {237, 238, 239, 242, 248, 249}) append_ilist(w, ns, 0);
  // Two words a profile set, the count and position of its property-set list. They stay 0, 0 for a
  // set without PROP-SETS.
  const Int run = append_ilist(236, 2 * ns, 0);
  for (size_t i = 0; i < sets.size(); ++i) {
    const std::string path = "COLUMN.PROFILES[" + std::to_string(i + 1) + "]";
    for (const char* key : {"STAGES", "NUMBERING", "BUB-DEW"})
      if (!list_entry("PROFILES", i, static_cast<Int>(i) + 1, *sets[i], key)) return false;
    auto* n = sets[i]->get("PROP-SETS");
    if (!n) continue;
    auto* arr = n->as_array();
    if (!arr || arr->empty()) return fail(path + ".PROP-SETS", "expected a list of property-set names");
    // The pointers are collected first and the list appended afterwards, so an unknown name fails
    // before anything of this list is in the block.
    std::vector<Int> ptrs;
    for (const auto& item : *arr) {
      if (!item.is_string()) return fail(path + ".PROP-SETS", "expected a list of property-set names");
      const std::string name = upper(**item.as_string());
      // Looks the name up among property sets already known to the builder, so those must be read
      // before the column. What the block keeps is the set's pointer and not its name.
      auto it = this->sets.find(name);
      if (it == this->sets.end()) return fail(path + ".PROP-SETS", "no property set " + name + " in PROP-SETS");
      ptrs.push_back(it->second.pointer);
    }
    const Int at = append_ilist(0, static_cast<Int>(ptrs.size()), 0);
    for (size_t k = 0; k < ptrs.size(); ++k) b.intv[static_cast<size_t>(at) + k - 1] = ptrs[k];
    // i starts at 0, so the first set's count goes to the list's first word and its position to
    // the second.
    b.intv[static_cast<size_t>(run) + 2 * i - 1] = static_cast<Int>(ptrs.size());
    b.intv[static_cast<size_t>(run) + 2 * i] = at;
  }
  return true;
}

// Reads the utility exchangers, at most one a stage. The stage list of word 562 and the count in
// word 587 are read again by heaters(), so this has to run first.
bool Builder::coolants(const toml::table& col) {
  std::vector<const toml::table*> es;
  if (!entries(col, "COOLANT", es)) return false;
  const Int n = static_cast<Int>(es.size()), miss = DMS_GLOBAL.i(dmsw::IMISS);
  b.intv[587 - 1] = n;
  for (int w = 562; w <= 569; ++w) append_ilist(w, n, miss);
  append_ilist(572, n, 0);
  for (int w : {570, 571, 573, 574, 575, 576, 577, 582, 583, 584}) append_rlist(w, n);
  // Property methods are kept as names outside the block, one slot per exchanger in file order. An
  // exchanger without PROPERTIES keeps an empty slot so that the numbering stays aligned.
  t.coolant_methods.assign(es.size(), "");
  std::set<Int> stages;
  for (size_t i = 0; i < es.size(); ++i) {
    const toml::table& e = *es[i];
    const std::string path = "COLUMN.COOLANT[" + std::to_string(i + 1) + "]";
    const Int entry = static_cast<Int>(i) + 1;
    Int s = 0;
    if (!entry_stage(e, path, "STAGE", s)) return false;
    // The exchanger is found by its stage: a second one there would never be seen.
    if (!stages.insert(s).second) return fail(path + ".STAGE", "a coolant on this stage is given twice");
    if (auto* c = e.get("COMP")) {
      auto name = c->value_exact<std::string>();
      if (!name) return fail(path + ".COMP", "expected a component name");
      const Int k = component_index(upper(*name));
      if (k == 0) return fail(path + ".COMP", "unknown component (not in COMPONENTS)");
      b.intv[b.intv[563 - 1] + entry - 2] = k;
    }
    if (auto* m = e.get("PROPERTIES")) {
      Int code = 0;
      if (!keyword(*m, path + ".PROPERTIES", *row("COLUMN.COOLANT[].PROPERTIES"), code)) return false;
      // The keyword's code counts from 1 and kMethod from 0, hence the shift. The order of kMethod
      // has to match the keyword's codes.
      t.coolant_methods[i] = kMethod[static_cast<size_t>(code - 1)];
    }
    // COMP and PROPERTIES were turned into codes above. The remaining keys go to list_entry,
    // including STAGE, which entry_stage has only checked.
    for (const auto& [k, v] : e)
      if (std::string(k.str()) != "COMP" && std::string(k.str()) != "PROPERTIES" &&
          !list_entry("COOLANT", i, entry, e, std::string(k.str()).c_str()))
        return false;
  }
  return true;
}

// Stores heater duties by stage and refuses a stage whose duty another input already sets. It
// reads the finished inlet lists and the coolant list, so both must be complete before the call.
bool Builder::heaters(const toml::table& col) {
  std::vector<const toml::table*> es;
  if (!entries(col, "HEATERS", es)) return false;
  const Int n = static_cast<Int>(es.size()), miss = DMS_GLOBAL.i(dmsw::IMISS);
  b.intv[1001 - 1] = n;
  append_ilist(988, n, miss);
  append_rlist(989, n);
  // The heaters' summary identifiers, and their stages as the results keep them for the next run.
  append_ilist(990, n, 0);
  append_ilist(1255, n, miss);
  // Stages whose duty is already another input's: a heat stream's, a utility exchanger's.
  std::set<Int> taken;
  // Word 44 counts only material feeds, and heat streams fill the entries after them. With 2
  // material feeds and 1 heat stream, the loop visits entry 3 alone. A heat stream without a stage
  // adds the missing marker, which equals no stage.
  const Int nin = b.intv[44 - 1] + b.nqin;
  for (Int k = b.intv[44 - 1] + 1; k <= nin; ++k) taken.insert(b.intv[b.intv[42 - 1] + k - 2]);
  std::set<Int> cooled, stages;
  for (Int k = 1; k <= b.intv[587 - 1]; ++k) cooled.insert(b.intv[b.intv[562 - 1] + k - 2]);
  for (size_t i = 0; i < es.size(); ++i) {
    const toml::table& e = *es[i];
    const std::string path = "COLUMN.HEATERS[" + std::to_string(i + 1) + "]";
    const Int entry = static_cast<Int>(i) + 1;
    Int s = 0;
    if (!entry_stage(e, path, "STAGE", s)) return false;
    // Stage 1 and the last stage carry the condenser's and the reboiler's duties (Q1, QN), which
    // the column specifications give or the solve finds: a heater there would be overwritten.
    if (s == 1 || s == nstg)
      return fail(path + ".STAGE", "stage " + std::to_string(s) + " carries the " +
                                       (s == 1 ? "condenser" : "reboiler") + " duty (COL-SPECS." +
                                       (s == 1 ? "Q1" : "QN") + "): a heater goes on a stage from 2 to " +
                                       std::to_string(nstg - 1));
    if (!stages.insert(s).second) return fail(path + ".STAGE", "a heater on this stage is given twice");
    if (taken.count(s)) return fail(path + ".STAGE", "a heat stream already feeds this stage: give its duty there");
    if (cooled.count(s)) return fail(path + ".STAGE", "a COOLANT exchanger already sets this stage's duty");
    if (!e.contains("DUTY")) return fail(path + ".DUTY", "missing");
    for (const char* key : {"STAGE", "DUTY"})
      if (!list_entry("HEATERS", i, entry, e, key)) return false;
  }
  return true;
}

// Reads the stages with a given TEMP and RATIO; both are needed along with the stage. Without
// entries only the zero count is written and the lists are not made.
bool Builder::held_stages(const toml::table& col) {
  std::vector<const toml::table*> es;
  if (!entries(col, "T-VL-HOLD", es)) return false;
  const Int n = static_cast<Int>(es.size()), miss = DMS_GLOBAL.i(dmsw::IMISS);
  b.intv[235 - 1] = n;
  if (n == 0) return true;
  append_ilist(232, n, miss);
  append_rlist(233, n);
  append_rlist(234, n);
  for (size_t i = 0; i < es.size(); ++i) {
    const toml::table& e = *es[i];
    const std::string path = "COLUMN.T-VL-HOLD[" + std::to_string(i + 1) + "]";
    const Int entry = static_cast<Int>(i) + 1;
    Int s = 0;
    if (!entry_stage(e, path, "STAGE", s)) return false;
    for (const char* key : {"TEMP", "RATIO"})
      if (!e.contains(key)) return fail(path + "." + key, "missing");
    for (const char* key : {"STAGE", "TEMP", "RATIO"})
      if (!list_entry("T-VL-HOLD", i, entry, e, key)) return false;
  }
  return true;
}

// Sizes each list for n + 2 entries while word NPA keeps the true count n, so loops over
// pumparounds must use that word and not the length of a list.
bool Builder::pumparounds(const toml::table& col) {
  std::vector<const toml::table*> es;
  if (!entries(col, "PUMPAROUNDS", es)) return false;
  const Int n = static_cast<Int>(es.size()), miss = DMS_GLOBAL.i(dmsw::IMISS);
  b.intv[intv::NPA - 1] = n;
  for (int w : {802, 803, 804, 805, 806, 807, 816, 817, 818, 819}) append_ilist(w, n + 2, miss);
  // The pumparound code table the set-up fills: seven words a pumparound.
  append_ilist(1323, 7 * (n + 2), 0);
  for (int w = 808; w <= 815; ++w) append_rlist(w, n + 2);
  for (size_t i = 0; i < es.size(); ++i) {
    const toml::table& e = *es[i];
    const std::string path = "COLUMN.PUMPAROUNDS[" + std::to_string(i + 1) + "]";
    const Int entry = static_cast<Int>(i) + 1;
    Int s = 0;
    // Both stages are required and checked here, but s is only a scratch value. The key loop below
    // is what stores them.
    if (!entry_stage(e, path, "DRAW-STAGE", s) || !entry_stage(e, path, "RETURN-STAGE", s)) return false;
    if (!e.contains("DRAWOFF")) return fail(path + ".DRAWOFF", "missing (TOTAL or PARTIAL)");
    // Convention 1, phase 0 and 2 phases are written ahead of the key loop, so that whatever the
    // file gives replaces them. pseudo_streams later reads the phase stored here.
    b.intv[b.intv[intv::PA_CONVENTIONS - 1] + entry - 2] = 1;
    b.intv[b.intv[intv::PA_PHASES - 1] + entry - 2] = 0;
    b.intv[b.intv[intv::PA_NPHASE - 1] + entry - 2] = 2;
    for (const auto& [k, v] : e)
      if (!list_entry("PUMPAROUNDS", i, entry, e, std::string(k.str()).c_str())) return false;
  }
  return pumparound_ids(es);
}

// Packs each ID into two words of four characters: "COOLER" becomes "COOL" and "ER". An ID of four
// characters or fewer uses the first word and gets the packed empty text in the second.
bool Builder::pumparound_ids(const std::vector<const toml::table*>& es) {
  const Int n = static_cast<Int>(es.size());
  const Int at = append_ilist(981, 2 * (n + 2), pack4("").i);
  // A flag for the whole column: it becomes 1 as soon as one pumparound has an ID.
  b.intv[980 - 1] = 0;
  std::set<std::string> seen;
  for (size_t i = 0; i < es.size(); ++i) {
    auto* node = es[i]->get("ID");
    if (!node) continue;
    const std::string path = "COLUMN.PUMPAROUNDS[" + std::to_string(i + 1) + "].ID";
    auto t = node->value_exact<std::string>();
    if (!t || t->empty() || t->size() > 8) return fail(path, "expected an ID of 1 to 8 characters");
    const std::string id = upper(*t);
    // Compared after upper-casing, so pa1 and PA1 count as the same ID.
    if (!seen.insert(id).second) return fail(path, "another pumparound has this ID");
    b.intv[at + 2 * static_cast<Int>(i) - 1] = pack4(id.substr(0, std::min<size_t>(4, id.size()))).i;
    b.intv[at + 2 * static_cast<Int>(i)] = pack4(id.size() > 4 ? id.substr(4) : "").i;
    b.intv[980 - 1] = 1;
  }
  return true;
}

// Fills the outlet entries that column() set aside for pseudo streams. Each one copies either a
// pumparound (PA) or a phase on a stage, and the two forms exclude each other. It needs the
// pumparound lists and the reboiler words already read.
bool Builder::pseudo_streams(const std::vector<const toml::table*>& es, Int nprod) {
  const Int npa = std::max<Int>(b.intv[intv::NPA - 1], 0);
  for (size_t i = 0; i < es.size(); ++i) {
    const toml::table& e = *es[i];
    const std::string path = "COLUMN.PSEUDO-STREAM[" + std::to_string(i + 1) + "]";
    // Entries follow the products: with 3 products the first pseudo stream is entry 4. This must
    // match the order in which column() pushed the streams to b.outlets.
    const Int entry = nprod + static_cast<Int>(i) + 1;
    // Returns a reference into intv, which an append could move. Use it at once and do not hold it
    // across a call that may grow the block.
    auto at = [&](int w) -> Int& { return b.intv[b.intv[w - 1] + entry - 2]; };
    for (const char* key : {"MOLE-FLOW"})
      if (!list_entry("PSEUDO-STREAM", i, entry, e, key)) return false;
    if (e.contains("PA")) {
      if (e.contains("STAGE") || e.contains("PHASE"))
        return fail(path + (e.contains("STAGE") ? ".STAGE" : ".PHASE"),
                    "a pumparound's pseudo stream takes its stage and phase from the pumparound");
      if (!list_entry("PSEUDO-STREAM", i, entry, e, "PA")) return false;
      const Int pa = at(1008);
      if (pa < 1 || pa > npa)
        return fail(path + ".PA", "expected a pumparound of the column (1 to " + std::to_string(npa) + ")");
      // Stays 0 when PA-STATE is not given, so the pair of pumparound and state is stored complete
      // either way.
      Int state = 0;
      if (auto* n = e.get("PA-STATE");
          n && !keyword(*n, path + ".PA-STATE", *row("COLUMN.PSEUDO-STREAM[].PA-STATE"), state))
        return false;
      at(1009) = state;
      // The phase is taken from the pumparound's own entry. Only codes 0 to 3 are copied and
      // another value becomes 0, because codes from 4 up mean a reboiler stream in this list.
      const Int drawn = b.intv[b.intv[intv::PA_PHASES - 1] + pa - 2];
      at(1004) = drawn >= 0 && drawn <= 3 ? drawn : 0;
      continue;
    }
    if (e.contains("PA-STATE")) return fail(path + ".PA-STATE", "only a pumparound's pseudo stream (PA) takes it");
    if (!e.contains("PHASE")) return fail(path + ".PHASE", "missing (or PA for a pumparound)");
    if (!list_entry("PSEUDO-STREAM", i, entry, e, "PHASE")) return false;
    const bool reboiler = at(1004) >= 4;
    // The results copy the bottom stage's streams for the reboiler's; a circulating reboiler's
    // outlet is its own (its circulation, temperature and vapour fraction), which they do not
    // give yet.
    bool circulating = false;
    // One value given among the eight words is enough to mark the reboiler as circulating.
    for (int w = 96; w <= 103; ++w) circulating = circulating || b.realv[w - 1] < DMS_RGLOB.r(dmsw::RMISS);
    if (reboiler && circulating)
      return fail(path + ".PHASE", "a thermosyphon reboiler's streams cannot be copied (copy the bottom stage's)");
    // STAGE is optional for a reboiler stream. If present it may only repeat the bottom stage, and
    // the stage is stored as nstg in both cases.
    if (reboiler) {
      // The reboiler's streams belong to the bottom stage.
      if (e.contains("STAGE")) {
        Int s = 0;
        if (!entry_stage(e, path, "STAGE", s)) return false;
        if (s != nstg)
          return fail(path + ".STAGE", "a reboiler stream is on the bottom stage (" + std::to_string(nstg) + ")");
      }
      at(1003) = nstg;
    } else {
      Int s = 0;
      if (!entry_stage(e, path, "STAGE", s)) return false;
      at(1003) = s;
    }
    const auto phase = e.get("PHASE")->value_exact<std::string>();
    // REB-IN and the other phases can share the rest of their entry, so this word tells them
    // apart: 0 for REB-IN and 1 for anything else.
    at(1009) = phase && upper(*phase) == "REB-IN" ? 0 : 1;
  }
  return true;
}

// Reads the decanters, at most one a stage. The count stored here also sizes the decanter tables
// of the NQ curves, so this runs before nq_curve_lists.
bool Builder::decanters(const toml::table& col) {
  std::vector<const toml::table*> es;
  if (!entries(col, "DECANTERS", es)) return false;
  const Int n = static_cast<Int>(es.size()), miss = DMS_GLOBAL.i(dmsw::IMISS);
  b.intv[intv::DEC_COUNT - 1] = n;
  append_ilist(intv::DEC_STAGES, n, miss);
  const Int names = append_ilist(intv::DEC_NAMES, 2 * n, 0);
  append_ilist(intv::DEC_CODES, n, miss);
  for (int w = 52; w <= 59; ++w) append_rlist(w, n);
  std::set<Int> stages;
  for (size_t i = 0; i < es.size(); ++i) {
    const toml::table& e = *es[i];
    const std::string path = "COLUMN.DECANTERS[" + std::to_string(i + 1) + "]";
    const Int entry = static_cast<Int>(i) + 1;
    Int s = 0;
    if (!entry_stage(e, path, "STAGE", s)) return false;
    if (!stages.insert(s).second) return fail(path + ".STAGE", "a decanter on this stage is given twice");
    std::string name;
    if (auto* nm = e.get("NAME")) {
      auto t = nm->value_exact<std::string>();
      if (!t || t->empty() || t->size() > 8) return fail(path + ".NAME", "expected a name of 1 to 8 characters");
      name = upper(*t);
    }
    // Names take two words of four characters, at names + 2 * entry - 3 and the index after it.
    // Both words are written even without a NAME, so an unnamed decanter holds the packed empty
    // text and not the list's zero fill.
    b.intv[names + 2 * entry - 3] = pack4(name.substr(0, std::min<size_t>(4, name.size()))).i;
    b.intv[names + 2 * entry - 2] = pack4(name.size() > 4 ? name.substr(4) : "").i;
    for (const auto& [k, v] : e)
      if (std::string(k.str()) != "NAME" && !list_entry("DECANTERS", i, entry, e, std::string(k.str()).c_str()))
        return false;
    // A liquid's share returned to the column: past 1 the column returns more than the decanter
    // holds and dries up, with nothing to say why.
    for (const auto& [key, word] : {std::pair{"L1-SPEC", intv::DEC_L1_SPEC}, std::pair{"L2-SPEC", intv::DEC_L2_SPEC}})
      if (const Real f = b.realv[size_t(b.intv[word - 1] + entry - 2)]; e.contains(key) && !(f >= 0.0 && f <= 1.0))
        return fail(path + "." + key, "expected a fraction from 0 to 1");
  }
  return true;
}

// Reads the stage ranges for a second liquid. entry_stage checks a stage and list_entry stores it,
// so both are called for each end of the range.
bool Builder::l2_stages(const toml::table& col) {
  std::vector<const toml::table*> es;
  if (!entries(col, "L2-STAGES", es)) return false;
  const Int n = static_cast<Int>(es.size());
  b.intv[220 - 1] = n;
  append_ilist(216, n, DMS_GLOBAL.i(dmsw::IMISS));
  append_ilist(217, n, DMS_GLOBAL.i(dmsw::IMISS));
  append_rlist(218, n);
  append_rlist(219, n);
  for (size_t i = 0; i < es.size(); ++i) {
    const std::string path = "COLUMN.L2-STAGES[" + std::to_string(i + 1) + "]";
    Int s = 0;
    for (const char* key : {"TRAY1", "TRAY2"})
      if (!entry_stage(*es[i], path, key, s) || !list_entry("L2-STAGES", i, static_cast<Int>(i) + 1, *es[i], key))
        return false;
    if (!l2_fractions(*es[i], path, static_cast<Int>(i) + 1)) return false;
  }
  return true;
}

// Reads the liquid-liquid K coefficient sets and the stage ranges that use them. The sets are
// first sorted by basis in memory, since each basis has its own lists in the block, and then
// written out. Set numbers must be unique across all three bases, because a stage range names a
// set by number alone.
bool Builder::kll_sets(const toml::table& col) {
  std::vector<const toml::table*> sets, ranges;
  if (!entries(col, "KLL", sets) || !entries(col, "KLL-STAGES", ranges)) return false;
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS), nc = b.ncomp;
  const Real rmiss = DMS_RGLOB.r(dmsw::RMISS);
  struct Set {
    Int id = 0;
    std::vector<Real> coef;  // four per simulation component, coefficient-major
  };
  std::vector<Set> by[3];
  std::vector<Int> numbers;
  for (size_t i = 0; i < sets.size(); ++i) {
    const toml::table& e = *sets[i];
    const std::string path = "COLUMN.KLL[" + std::to_string(i + 1) + "]";
    Set x;
    auto* id = e.get("ID");
    if (!id) return fail(path + ".ID", "missing");
    if (!integer(*id, path + ".ID", x.id)) return false;
    if (x.id < 1) return fail(path + ".ID", "expected a set number of 1 or more");
    if (std::find(numbers.begin(), numbers.end(), x.id) != numbers.end())
      return fail(path + ".ID", "set " + std::to_string(x.id) + " given twice");
    numbers.push_back(x.id);
    // The code selects one of the three groups and is 0 when BASIS is left out.
    Int basis = 0;
    if (auto* n = e.get("BASIS"); n && !keyword(*n, path + ".BASIS", *row("COLUMN.KLL[].BASIS"), basis)) return false;
    auto* cn = e.get("COEF");
    auto* ct = cn ? cn->as_table() : nullptr;
    if (!ct) return fail(path + ".COEF", cn ? "expected a table of components" : "missing");
    // Everything starts as missing, so a component that COEF does not name stays distinguishable
    // from one whose coefficients are zero.
    x.coef.assign(static_cast<size_t>(4 * nc), rmiss);
    for (const auto& [name, v] : *ct) {
      const std::string cp = path + ".COEF." + std::string(name.str());
      const Int c = component_index(std::string(name.str()));
      if (c == 0) return fail(cp, "unknown component (not in COMPONENTS)");
      auto* arr = v.as_array();
      if (!arr || arr->empty() || arr->size() > 4) return fail(cp, "expected a list of 1 to 4 numbers A, B, C, D");
      // All four coefficients are written for a named component, with zero for those not listed:
      // [1.2, -300] gives A = 1.2, B = -300, C = 0 and D = 0.
      for (size_t k = 0; k < 4; ++k) {
        double a = 0.0;
        const std::string at = cp + "[" + std::to_string(k + 1) + "]";
        if (k < arr->size() && !quantity((*arr)[k], at, Dim::None, a)) return false;
        x.coef[k * static_cast<size_t>(nc) + static_cast<size_t>(c - 1)] = a;
      }
    }
    by[basis].push_back(x);
  }
  // One row a basis: the word of the set-number list, the words of the four coefficient lists A to
  // D, and the word of the count.
  const int kWords[3][6] = {{774, 776, 777, 778, 779, 780}, {781, 783, 784, 785, 786, 787},
                            {788, 790, 791, 792, 793, 794}};
  for (int k = 0; k < 3; ++k) {
    const Int n = static_cast<Int>(by[k].size());
    b.intv[kWords[k][5] - 1] = n;
    if (n == 0) continue;
    const Int ids = append_ilist(kWords[k][0], n, miss);
    for (Int l = 0; l < n; ++l) b.intv[ids + l - 1] = by[k][size_t(l)].id;
    for (int m = 0; m < 4; ++m) {
      const Int at = append_rlist(kWords[k][1 + m], n * nc);
      // Turns the layout round. In memory a set holds A for all components, then B and so on; in
      // the block each coefficient has its own list, with the nc values of one set after those of
      // the previous set.
      for (Int l = 0; l < n; ++l)
        for (Int c = 0; c < nc; ++c)
          b.realv[at + l * nc + c - 1] = by[k][size_t(l)].coef[size_t(m * nc + c)];
    }
  }
  const Int nr = static_cast<Int>(ranges.size());
  b.intv[866 - 1] = nr;
  if (nr == 0) return true;
  // The second list is a table of nstg cells for each range, all missing at first.
  const Int ids = append_ilist(863, nr, miss), arrays = append_ilist(865, nr * nstg, miss);
  for (Int r = 0; r < nr; ++r) {
    const toml::table& e = *ranges[size_t(r)];
    const std::string path = "COLUMN.KLL-STAGES[" + std::to_string(r + 1) + "]";
    Int s1 = 0, s2 = 0, id = 0;
    if (!entry_stage(e, path, "STAGE1", s1)) return false;
    // Without STAGE2 the range is the single stage STAGE1.
    s2 = s1;
    if (e.contains("STAGE2") && !entry_stage(e, path, "STAGE2", s2)) return false;
    if (s2 < s1) return fail(path + ".STAGE2", "the range ends above its first stage");
    auto* n = e.get("ID");
    if (!n) return fail(path + ".ID", "missing");
    if (!integer(*n, path + ".ID", id)) return false;
    if (std::find(numbers.begin(), numbers.end(), id) == numbers.end())
      return fail(path + ".ID", "no KLL set has number " + std::to_string(id));
    b.intv[ids + r - 1] = id;
    // The range is kept as one cell: the place gives the first stage and the value gives the last.
    // With 20 stages, a second range from 4 to 9 puts 9 in cell 20 + 4 = 24.
    b.intv[arrays + r * nstg + s1 - 2] = s2;
  }
  return true;
}

// Stores the two optional end fractions of an L2-STAGES range. The fifth character of the key, 1
// or 2, picks the list to read back, so the key names and this index belong together. An absent
// key is not range-checked, since its entry holds no fraction.
bool Builder::l2_fractions(const toml::table& e, const std::string& path, Int entry) {
  for (const char* key : {"FRAC1", "FRAC2"}) {
    if (!list_entry("L2-STAGES", static_cast<size_t>(entry - 1), entry, e, key)) return false;
    const Real v = b.realv[size_t(b.intv[(key[4] == '1' ? 218 : 219) - 1] + entry - 2)];
    if (e.contains(key) && !(v >= 0.0 && v <= 1.0)) return fail(path + "." + key, "expected a fraction from 0 to 1");
  }
  return true;
}

// Stores the component numbers as a free-standing list and records its count and position by hand
// in words 48 and 49. These two are written last, after every name has been resolved.
bool Builder::l2_comps(const toml::table& col) {
  auto* n = col.get("L2-COMPS");
  if (!n) return true;
  auto* arr = n->as_array();
  if (!arr || arr->empty()) return fail("COLUMN.L2-COMPS", "expected a list of component names");
  const Int count = static_cast<Int>(arr->size());
  const Int at = append_ilist(0, count, 0);
  for (size_t m = 0; m < arr->size(); ++m) {
    auto name = (*arr)[m].value_exact<std::string>();
    const std::string item = "COLUMN.L2-COMPS[" + std::to_string(m + 1) + "]";
    if (!name) return fail(item, "expected a component name");
    const Int c = component_index(upper(*name));
    if (c == 0) return fail(item, "unknown component (not in COMPONENTS)");
    b.intv[at + static_cast<Int>(m) - 1] = c;
  }
  b.intv[48 - 1] = count;
  b.intv[49 - 1] = at;
  return true;
}

// Builds a table of returned fractions with a row for each stage of the column and a column for
// each distinct return stage. It takes two passes over the entries, because the table's size is
// known only once the return stages have been counted.
bool Builder::liquid_returns(const toml::table& col, const char* sentence, int stage_word, int table_word,
                             int count_word) {
  std::vector<const toml::table*> es;
  if (!entries(col, sentence, es)) return false;
  std::vector<Int> to;
  std::vector<std::pair<Int, Int>> cells;  // (row, column) of each entry
  for (size_t i = 0; i < es.size(); ++i) {
    const std::string path = std::string("COLUMN.") + sentence + "[" + std::to_string(i + 1) + "]";
    Int s = 0, r = 0;
    if (!entry_stage(*es[i], path, "STAGE", s) || !entry_stage(*es[i], path, "RETURN-STAGE", r)) return false;
    if (!es[i]->contains("RFRAC")) return fail(path + ".RFRAC", "missing");
    // Numbers the return stages in the order they first appear. If r is new, find gives the end,
    // so c is one past the current count and push_back makes that number valid. Entries 3 to 5, 7
    // to 5 and 3 to 8 give columns 1, 1 and 2.
    Int c = static_cast<Int>(std::find(to.begin(), to.end(), r) - to.begin()) + 1;
    if (c > static_cast<Int>(to.size())) to.push_back(r);
    for (const auto& x : cells)
      if (x == std::pair<Int, Int>{s, c}) return fail(path + ".RETURN-STAGE", "return given twice");
    cells.push_back({s, c});
  }
  const Int m = static_cast<Int>(to.size());
  b.intv[count_word - 1] = m;
  const Int at = append_ilist(stage_word, m, DMS_GLOBAL.i(dmsw::IMISS));
  for (Int c = 1; c <= m; ++c) b.intv[at + c - 2] = to[c - 1];
  const Int table = append_rlist(table_word, m * nstg);
  for (size_t i = 0; i < es.size(); ++i) {
    const std::string path = std::string("COLUMN.") + sentence + "[" + std::to_string(i + 1) + "].RFRAC";
    double f = 0;
    if (!quantity(*es[i]->get("RFRAC"), path, Dim::None, f)) return false;
    // Stored column by column. With 10 stages, a draw on stage 3 in column 2 goes to cell 10 + 3 =
    // 13.
    b.realv[table + (cells[i].second - 1) * nstg + cells[i].first - 2] = f;
  }
  return true;
}

// One reader for the whole family of efficiency sentences; the descriptor says which words to use.
// A zero stage2 means an entry covers one stage instead of a range, and component means a table of
// values by component instead of a single number.
bool Builder::efficiencies(const toml::table& col, const EffSentence& s) {
  std::vector<const toml::table*> es;
  if (!entries(col, s.name, es)) return false;
  if (es.empty()) return true;
  const Int n = static_cast<Int>(es.size());
  const Int nc = b.ncomp;
  append_ilist(s.stage1, n, DMS_GLOBAL.i(dmsw::IMISS));
  if (s.stage2) append_ilist(s.stage2, n, DMS_GLOBAL.i(dmsw::IMISS));
  // A component sentence gets nc values an entry, one row after another, and the stride word,
  // where there is one, records that row length.
  append_rlist(s.values, s.component ? n * nc : n);
  b.intv[s.count - 1] = n;
  if (s.stride) b.intv[s.stride - 1] = nc;
  for (size_t i = 0; i < es.size(); ++i) {
    const toml::table& e = *es[i];
    const std::string path = std::string("COLUMN.") + s.name + "[" + std::to_string(i + 1) + "]";
    const Int entry = static_cast<Int>(i) + 1;
    const std::vector<const char*> keys =
        s.stage2 ? std::vector<const char*>{"STAGE1", "STAGE2"} : std::vector<const char*>{"STAGE"};
    for (const char* key : keys) {
      auto* st = e.get(key);
      if (!st) return fail(path + "." + key, "missing");
      Int v = 0;
      if (!integer(*st, path + "." + key, v)) return false;
      if (v < 1 || v > nstg)
        return fail(path + "." + key, "stage " + std::to_string(v) + " is outside the column (1 to " +
                                          std::to_string(nstg) + ")");
      if (!list_entry(s.name, i, entry, e, key)) return false;
    }
    if (s.stage2 && b.intv[b.intv[s.stage2 - 1] + entry - 2] < b.intv[b.intv[s.stage1 - 1] + entry - 2])
      return fail(path + ".STAGE2", "the segment ends above its first stage");
    const std::string vkey = path + "." + s.value;
    auto* eff = e.get(s.value);
    if (!eff) return fail(vkey, "missing");
    if (!s.component) {
      if (!list_entry(s.name, i, entry, e, s.value)) return false;
      continue;
    }
    auto* tab = eff->as_table();
    if (!tab)
      return fail(vkey, std::string(s.value) == "EFF" ? "expected a table of component efficiencies { NAME = value }"
                                                      : "expected a table of mole fractions { NAME = value }");
    // The position of this entry's row. Component c of entry 2 with nc 3 is the value numbered 3 +
    // c, and a component not named keeps the list's fill.
    const Int base = b.intv[s.values - 1] + (entry - 1) * nc;
    for (const auto& [k, v] : *tab) {
      const std::string key = vkey + "." + std::string(k.str());
      Int c = component_index(std::string(k.str()));
      if (c == 0) return fail(key, "unknown component (not in COMPONENTS)");
      double x = 0;
      if (!quantity(v, key, Dim::None, x)) return false;
      b.realv[base + c - 2] = x;
    }
  }
  // A component section's stages are kept for each component it names (what is not named keeps
  // its own efficiency): a list of one entry a section would leave every component past the
  // first on the stages of the next section's list, or on none.
  if (s.component && s.stage2) {
    const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
    // The stages are copied out first, because the two appends below make the stage words point to
    // the new lists and the short ones could then no longer be reached through them.
    std::vector<Int> first(static_cast<size_t>(n)), last(static_cast<size_t>(n));
    for (Int k = 1; k <= n; ++k)
      first[size_t(k - 1)] = b.intv[b.intv[s.stage1 - 1] + k - 2], last[size_t(k - 1)] = b.intv[b.intv[s.stage2 - 1] + k - 2];
    const Int p1 = append_ilist(s.stage1, n * nc, miss), p2 = append_ilist(s.stage2, n * nc, miss);
    for (Int k = 1; k <= n; ++k)
      for (Int c = 1; c <= nc; ++c) {
        // A cell number from 0, the same for stages and values: with 3 components, section 2 and
        // component 1 give 3, the fourth cell. Cells without a value keep missing stages.
        const Int e = (k - 1) * nc + c - 1;
        if (!(b.realv[b.intv[s.values - 1] + e - 1] < DMS_RGLOB.r(dmsw::RMISS))) continue;
        b.intv[p1 + e - 1] = first[size_t(k - 1)], b.intv[p2 + e - 1] = last[size_t(k - 1)];
      }
  }
  return true;
}

// Resolves an optional list of component names and stores its count and position in the entry's
// pair, where pair_pos is the position of the pair list. An absent key leaves the pair alone. An
// empty list is accepted and stored with count 0.
bool Builder::comp_list(const toml::table& e, const char* key, const std::string& path, Int pair_pos, Int entry) {
  auto* n = e.get(key);
  if (!n) return true;
  auto* arr = n->as_array();
  if (!arr) return fail(path + "." + key, "expected a list of component names");
  const Int at = append_ilist(0, static_cast<Int>(arr->size()), 0);
  for (size_t m = 0; m < arr->size(); ++m) {
    auto name = (*arr)[m].value_exact<std::string>();
    const std::string item = path + "." + key + "[" + std::to_string(m + 1) + "]";
    if (!name) return fail(item, "expected a component name");
    const Int c = component_index(*name);
    if (c == 0) return fail(item, "unknown component (not in COMPONENTS)");
    b.intv[at + static_cast<Int>(m) - 1] = c;
  }
  b.intv[pair_pos + 2 * (entry - 1) - 1] = static_cast<Int>(arr->size());
  b.intv[pair_pos + 2 * (entry - 1)] = at;
  return true;
}


// Reads one kind of stage estimate. The three words are consecutive: s.stages for the stage list,
// the next for the values and the one after that for the count. Indexes count from 0, so
// b.intv[s.stages + 1] below is the count word.
bool Builder::estimates(const toml::table& col, const EstimateSentence& s) {
  std::vector<const toml::table*> es;
  if (!entries(col, s.name, es)) return false;
  const Int n = static_cast<Int>(es.size());
  // A sentence left out counts no entries (the temperature estimates' lists are always there).
  if (n == 0 && s.stages != 45) {
    b.intv[s.stages + 1] = 0;
    return true;
  }
  append_ilist(s.stages, n, DMS_GLOBAL.i(dmsw::IMISS));
  append_rlist(s.stages + 1, n);
  b.intv[s.stages + 1] = n;
  for (Int e = 1; e <= n; ++e) {
    const toml::table& t = *es[size_t(e - 1)];
    const std::string path = std::string("COLUMN.") + s.name + "[" + std::to_string(e) + "]";
    if (!stage_in_column(t, path, nstg)) return false;
    if (!t.contains(s.value)) return fail(path + "." + s.value, "missing");
    for (const char* key : {"STAGE", s.value})
      if (!list_entry(s.name, size_t(e - 1), e, t, key)) return false;
    // A flow or ratio below zero is no column's; zero is a dry or empty stage.
    if (s.dim != Dim::Temperature && b.realv[b.intv[s.stages] + e - 2] < 0.0)
      return fail(path + "." + s.value, "must not be negative");
  }
  return true;
}

// Reads the sections with a pressure drop, each given as PDROP or as DP-STAGE. The block has a
// single word for the basis, so all sections must use the same one as the first.
bool Builder::pressure_sections(const toml::table& col) {
  std::vector<const toml::table*> es;
  if (!entries(col, kPressureSections, es)) return false;
  if (es.empty()) return true;
  const Int n = static_cast<Int>(es.size()), miss = DMS_GLOBAL.i(dmsw::IMISS);
  const Int numbers = append_ilist(1216, n, miss);
  append_ilist(1217, n, miss);
  append_ilist(1218, n, miss);
  append_rlist(1219, n);
  b.intv[1220 - 1] = n;
  const std::string name = std::string("COLUMN.") + kPressureSections;
  // One word says how every section's drop is meant: per stage, or over the section's stages.
  const char* basis = nullptr;
  for (Int e = 1; e <= n; ++e) {
    const toml::table& t = *es[size_t(e - 1)];
    const std::string path = name + "[" + std::to_string(e) + "]";
    b.intv[numbers + e - 2] = e;
    Int first = 0, last = 0;
    if (!entry_stage(t, path, "STAGE1", first) || !entry_stage(t, path, "STAGE2", last)) return false;
    if (last < first) return fail(path + ".STAGE2", "the section ends above its first stage");
    for (const char* key : {"STAGE1", "STAGE2"})
      if (!list_entry(kPressureSections, size_t(e - 1), e, t, key)) return false;
    const bool section = t.contains("PDROP"), stage = t.contains("DP-STAGE");
    // Equal flags mean that both keys were given or neither was, and both cases are refused.
    if (section == stage)
      return fail(path, "give the section's drop as PDROP (over the section) or DP-STAGE (per stage), one of them");
    const char* key = section ? "PDROP" : "DP-STAGE";
    // Compared as std::string because both sides are character pointers, and == on those would
    // compare addresses instead of text.
    if (basis != nullptr && std::string(basis) != key)
      return fail(path + "." + key, std::string("every section gives its drop one way: the first gives ") + basis);
    basis = key;
    if (!list_entry(kPressureSections, size_t(e - 1), e, t, key)) return false;
  }
  // An empty sentence has returned earlier, so the loop ran at least once and basis is not null
  // here. The word gets 3 for PDROP and 1 for DP-STAGE.
  b.intv[1259 - 1] = std::string(basis) == "PDROP" ? 3 : 1;
  return true;
}

}  // namespace kdx::host::translation
