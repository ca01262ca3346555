// Input check of design specifications and manipulated variables: the SPEC and VARY counts,
// each manipulated variable's bounds and initial value by its type, and each specification's
// streams, stage, property set and components by its type.
//
// In:     the entry's arguments (SPEC lists at INTV 2175-2192, VARY lists at 2206-2217, product,
//         heater, coolant, decanter, pumparound and efficiency words) and the findings of the
//         feed, product and column-specification groups.
// Out:    messages 7820 to 8120; the second phase entry of a stream or stage specification
//         (types 3, 4, 22 to 25, 28, 29) takes the first when it is not given. Returns the number
//         of flow-independent specifications when the block asks for NQ curves (0 otherwise).
// Status: none: every finding is a message, every variable and specification is examined.
// Kept:   none.
#include <string>
#include <vector>

#include "core/format.h"
#include "core/intv_words.h"
#include "core/realv_words.h"
#include "src/entries/zudl03.h"

namespace kdx::zudl03 {
namespace {

// Findings are input reset or missing (level 2), but a variable the column does not have stops
// the block (level 1): nothing is left to vary, and the run would only stop later on it.
void say(Int number, std::initializer_list<std::string> texts, Int level = 2) {
  std::vector<std::string> l;
  for (const auto& t : texts) l.push_back(line(t));
  issue("ZUDL03", level, number, l);
}

std::string vary_no(Int n) { return "\"VARY-NO=" + n12(n) + "\""; }
std::string spec_no(Int n) { return "\"SPEC-NO=" + n12(n) + "\""; }

bool one_of(Int t, std::initializer_list<Int> set) {
  for (Int x : set)
    if (t == x) return true;
  return false;
}

// Initial-value word of a column-specification variable; 0 for a type outside the table.
int column_spec_word(Int t) {
  if (t >= 5 && t <= 13) return static_cast<int>(51 + (t - 5));
  if (t == 15 || t == 16) return static_cast<int>(64 + (t - 15));
  if (t >= 20 && t <= 26) return static_cast<int>(51 + (t - 20));
  if (t >= 27 && t <= 33) return static_cast<int>(66 + 2 * (t - 27));
  if (t >= 34 && t <= 40) return static_cast<int>(67 + 2 * (t - 34));
  if (t >= 64 && t <= 67) return static_cast<int>(80 + (t - 64));
  return 0;
}

bool varies_rdv(Int t) { return one_of(t, {5, 20, 27, 34}); }

// A pair list: count and position of entry k's own list.
struct Pair {
  Int count = 0, at = 0;
};
Pair pair(const Input& in, int w, Int k) {
  const Int at = in.intv(w) + 2 * (k - 1);
  Pair p{in.intv(at), in.intv(at + 1)};
  if (!given(p.count) || p.count < 0) p.count = 0;
  return p;
}

bool in_int_list(const Input& in, int position_word, Int length, Int value) {
  for (Int k = 1; k <= length; ++k)
    if (ilist(in, position_word, k) == value) return true;
  return false;
}

Int count_of(const Input& in, int w) { return given(in.intv(w)) && in.intv(w) > 0 ? in.intv(w) : 0; }

// The heater list holds the stage (with a given duty when asked).
bool heater_on(const Input& in, Int s, bool with_duty) {
  const Int n = count_of(in, 1001);
  for (Int k = 1; k <= n; ++k)
    if (ilist(in, 988, k) == s && (!with_duty || given(rlist(in, 989, k)))) return true;
  return false;
}

struct Context {
  const Input& in;
  const Findings& f;
  Int nstg, nin;
  bool loose_bounds;  // SUM-RATES or SIMULT: bounds are not required
  bool p3;
  bool simult_2p;  // the specifications are rows of the two-phase Newton system
};

// Step 4: the bounds.
void bounds(const Context& c, Real lb, Real ub, Int n) {
  if ((given(lb) && given(ub)) || c.loose_bounds) {
    if (ub < lb) say(7860, {"\"LB\" IS GREATER THAN \"UB\" FOR " + vary_no(n) + "."});
  } else {
    say(7850, {"\"LB\" AND \"UB\" ARE NOT SPECIFIED FOR " + vary_no(n) + ".",
               "\"LB\" AND \"UB\" ARE REQUIRED UNLESS \"ALGORITHM=SUM-RATES\" OR",
               "\"DSMETH=SIMULT\" IS SPECIFIED."});
  }
}

void no_initial_value(Int n) {
  say(8000, {"INITIAL GUESS OF MANIPULATED VARIABLE IS NOT SPECIFIED", "FOR " + vary_no(n)});
}
void outside_bounds(Int n) {
  say(8010, {"INITIAL GUESS OF MANIPULATED VARIABLE LIES OUTSIDE SPECIFIED", "BOUNDS FOR " + vary_no(n)});
}

// Step 5.
void distillate_fraction(const Context& c, Int n) {
  if (!(c.f.vapour_distillate && c.f.liquid_distillate))
    say(7870, {"\"RDV\" IS BEING VARIED.  BOTH LIQUID AND VAPOR OVERHEAD",
               "STREAMS ARE REQUIRED BUT NOT SUPPLIED."});
  if (c.f.dof == 3 && c.f.top_decanter_full)
    say(7880, {"MANIPULATION OF \"RDV\" IN " + vary_no(n) + " IS NOT ALLOWED.",
               "WHEN BOTH \"L1-SPEC\" AND \"L2-SPEC\" ARE SPECIFIED FOR THE",
               "TOP STAGE DECANTER AND 2 ADDITIONAL SPEC (OTHER THAN RDV)",
               "ARE ENTERED IN \"COL-SPECS\", VALUE ENTERED FOR \"RDV\" ARE TREATED",
               "AS AN INITIAL GUESS ONLY AND CAN NOT BE VARIED."});
}

// Step 6: a heat inlet whose duty is free to vary.
void heat_stream(const Context& c, Int e, Int n) {
  if (!given(e)) {
    say(7970, {"\"STREAM\" IS NOT SPECIFIED FOR \"VARTYPE=HEAT-STREAM\" OF", vary_no(n) + "."});
    return;
  }
  if (e > c.in.nmati() && e <= c.nin) {
    const Int s = ilist(c.in, intv::FEED_STAGES, e);
    if (count_of(c.in, 1001) > 0 && heater_on(c.in, s, false))
      say(7990, {"HEAT STREAM SPECIFIED FOR \"VARTYPE=HEAT-STREAM\" IN " + vary_no(n),
                 "CAN NOT BE MANIPULATED BECAUSE THERE IS ALREADY A HEAT DUTY SPECIFICATION",
                 "FOR THE ASSOCIATED \"STAGE=" + n12(s) + "\"."});
  } else {
    say(7980, {"\"STREAM\" SPECIFIED FOR \"VARTYPE=HEAT-STREAM\" OF " + vary_no(n),
               "MUST BE AN INLET HEAT STREAM."});
  }
}

// Step 7: a material feed whose flow varies.
void feed_flow(const Context& c, Int e, Int n) {
  if (!given(e))
    say(7950, {"\"STREAM\" IS NOT SPECIFIED FOR \"VARTYPE=FEED-FLOW\" OF", vary_no(n) + "."});
  else if (e > c.in.nmati())
    say(7960, {"\"STREAM\" SPECIFIED FOR \"VARTYPE=FEED-FLOW\" OF " + vary_no(n),
               "MUST BE AN INLET MATERIAL STREAM."});
}

// Step 8: a column specification takes its initial value from its own word.
void column_spec(const Context& c, Int t, int w, Real lb, Real ub, Int n) {
  const Real v = c.in.realv(w);
  if (given(v)) {
    if (given(lb) && given(ub) && (v < lb || v > ub)) {
      outside_bounds(n);
    } else if (one_of(w, {57, 65, 78, 79}) && v < floor_value()) {
      say(8015, {"\"BASIS-B\" OR \"B:F\" CANNOT BE SPECIFIED AS A MANIPULATED",
                 "VARIABLE WHEN ITS INITIAL VALUE IS LESS THAN" + fmt::G(floor_value(), 13, 5),
                 "FOR " + vary_no(n)});
    }
  } else if (!((t == 12 && c.f.top_heat) || (t == 13 && c.f.bottom_heat))) {
    no_initial_value(n);
  }
}

// Step 9: a decanter's returned fraction.
void decanter_spec(const Context& c, Int t, Int s, Real lb, Real ub, Int n) {
  if (!c.p3) {
    say(8040,
        {"\"VARTYPE=L1-SPEC/L2-SPEC\" SPECIFIED IN " + vary_no(n) + " IS",
         "ALLOWED FOR \"ALGORITHM=3PHASE\", \"NEW-3PHASE=YES\" ONLY."},
        1);
    return;
  }
  if (!given(s)) {
    say(8020, {"\"STAGE\" IS MISSING FOR \"VARTYPE=L1-SPEC/L2-SPEC\" OF", vary_no(n)}, 1);
    return;
  }
  Int d = 0;
  const Int nd = count_of(c.in, intv::DEC_COUNT);
  for (Int k = 1; k <= nd && d == 0; ++k)
    if (ilist(c.in, intv::DEC_STAGES, k) == s) d = k;
  if (d == 0) {
    say(8030,
        {"L1-SPEC OR L2-SPEC FOR STAGE (" + n12(s) + ") IS VARIED",
         "IN " + vary_no(n) + " BUT NO DECANTER IS PRESENT ON THAT STAGE."},
        1);
    return;
  }
  const Real w = rlist(c.in, t == 18 ? intv::DEC_L1_SPEC : intv::DEC_L2_SPEC, d);
  if (!given(w))
    no_initial_value(n);
  else if (w < lb || w > ub)
    outside_bounds(n);
}

// Step 11: a Murphree efficiency needs its sentence and its first stage.
void murphree(const Context& c, Int t, Int stage1, Int n) {
  auto any = [&](std::initializer_list<int> words) {
    for (int w : words)
      if (count_of(c.in, w) > 0) return true;
    return false;
  };
  const bool present = t == 53 ? any({258, 255, 1225, 1231}) : t == 54 ? any({830, 827}) : any({837, 834});
  if (!present || c.in.intv(23) == 0) no_initial_value(n);
  if (!given(stage1)) {
    const char* name = t == 53 ? "MURPHREE" : t == 54 ? "MURPHREE-LIQ1" : "MURPHREE-LIQ2";
    say(t == 53 ? 8050 : t == 54 ? 8051 : 8052,
        {"\"STAGE1\" IS MISSING FOR \"VARTYPE=" + std::string(name) + "\" IN", "\"VARY=NO=" + n12(n) + "\""});
  }
}

// Step 12: a pumparound property takes its initial value from the pumparound's list.
void pumparound_property(const Context& c, Int t, Int p, Int n) {
  if (!given(p)) {
    say(8053, {"\"PUMPAROUND\" IS MISSING FOR PUMPAROUND PROPERTY IN", "\"VARY=NO=" + n12(n) + "\""});
    return;
  }
  static constexpr int kList[] = {809, 810, 811, 815, 813, 814, 812};  // types 56 to 62
  if (!given(rlist(c.in, kList[t - 56], p))) no_initial_value(n);
}

// Step 13: a side draw given as a ratio to the feed.
void side_draw_ratio(const Context& c, Int e, Int n) {
  if (!given(e)) {
    say(8061, {"\"STREAM\" IS NOT SPECIFIED FOR \"VARTYPE=SDRAW:FEED\" OF", vary_no(n) + "."});
    return;
  }
  const Int o = e - c.nin;
  // An inlet's entry names no outlet either.
  if (o < 1 || o > c.in.nmato()) {
    say(8062, {"\"STREAM\" SPECIFIED FOR \"VARTYPE=SDRAW:FEED\" OF " + vary_no(n),
               "MUST BE AN OUTLET MATERIAL STREAM."});
    return;
  }
  const Int len = count_of(c.in, 1277);
  if (len > 0 && !in_int_list(c.in, 1269, len, o))
    say(8063, {"\"STREAM\" SPECIFIED FOR \"VARTYPE=SDRAW:FEED\" OF " + vary_no(n),
               "DOES NOT EXIST IN \"SDRAW:FEED\" SENTENCE."});
}

// Five-character type name of a side-product or stage variable.
std::string type_name(Int t) {
  if (t == 14) return "T1   ";
  return (t == 2 || t == 42 || t == 44 || t == 46) ? "VPROD" : "LPROD";
}

// Step 14: side-product flows, heater duties and the condenser temperature need a stage inside
// the column and an initial value where the stage's own input gives it.
void stage_variable(const Context& c, Int t, Int s, Int n) {
  if (!given(s)) {
    say(7890, {"\"STAGE\" IS NOT SPECIFIED FOR " + vary_no(n) + "."});
    return;
  }
  const bool vapour = one_of(t, {2, 42, 44, 46});
  if (s == c.nstg && !vapour)
    say(7900, {std::string("\"STAGE\" CAN NOT BE THE ") + (s == 1 ? "TOP" : "BOTTOM") + " STAGE FOR " + vary_no(n)});
  if (t == 3) {
    if (in_int_list(c.in, 562, count_of(c.in, 587), s))
      say(7930, {"DUTY IN " + vary_no(n) + " CANNOT BE VARIED SINCE \"COOLANT\"",
                 "SPECIFICATION IS GIVEN FOR \"STAGE=" + n12(s) + "\"."});
    else if (!heater_on(c.in, s, true))
      say(7940, {"INITIAL GUESS OF \"VALUE\" FOR " + vary_no(n) + " WAS NOT",
                 "SPECIFIED.  \"DUTY\" MUST BE SPECIFIED IN", "\"HEATERS\" SENTENCE."});
    return;
  }
  const int flows = t < 43 ? 271 : t <= 44 ? 272 : 273;
  const Int phase = vapour ? 1 : 0;
  bool passes = false;
  const Int np = count_of(c.in, intv::PRODUCT_COUNT);
  for (Int k = 1; k <= np; ++k) {
    if (ilist(c.in, intv::PRODUCT_STAGES, k) != s || ilist(c.in, intv::PRODUCT_PHASES, k) != phase) continue;
    passes = rlist(c.in, flows, k) != 0.0;
    break;
  }
  if (!passes)
    say(7920, {"INITIAL GUESS OF \"VALUE\" FOR " + vary_no(n) + " IS NOT",
               "SPECIFIED.  \"MOLE-FLOW\" OF SIDE-STREAM MUST BE ENTERED IN",
               "\"PRODUCTS\" SENTENCE FOR \"VARTYPE=" + type_name(t) + "\""});
}

// The efficiency of the first or the second liquid needs a column of two liquids. A
// two-phase column has one liquid and ignores the liquids' efficiency sentences (7360, 7370), so
// such a variable would move a table nothing reads: the run could only end with its variable
// outside its bounds. The check names it and the type that moves the one liquid's efficiency.
void liquid_efficiency(const Context& c, Int t, Int n) {
  if (c.p3 || (t != 54 && t != 55)) return;
  say(8067,
      {"\"VARTYPE=" + std::string(t == 54 ? "MURPHREE-LIQ1" : "MURPHREE-LIQ2") + "\" OF " + vary_no(n),
       "NEEDS A THREE-PHASE ALGORITHM: A 2-PHASE COLUMN HAS ONE LIQUID.",
       "GIVE \"STAGE-EFF\" AND \"VARTYPE=MURPHREE\" INSTEAD."},
      1);
}

void variable(const Context& c, Int v) {
  const Input& in = c.in;
  const Int n = ilist(in, 2206, v), t = ilist(in, 2207, v);
  liquid_efficiency(c, t, n);
  const Real lb = rlist(in, 2208, v), ub = rlist(in, 2209, v);
  bounds(c, lb, ub, n);
  if (varies_rdv(t)) distillate_fraction(c, n);
  if (t == 4) {
    heat_stream(c, ilist(in, 2212, v), n);
  } else if (t == 17) {
    feed_flow(c, ilist(in, 2212, v), n);
  } else if (const int w = column_spec_word(t); w != 0) {
    column_spec(c, t, w, lb, ub, n);
  } else if (t == 18 || t == 19) {
    decanter_spec(c, t, ilist(in, 2211, v), lb, ub, n);
  } else if (t >= 47 && t <= 52) {
    if (!given(in.realv(static_cast<int>(t + 50)))) no_initial_value(n);
  } else if (t >= 53 && t <= 55) {
    murphree(c, t, ilist(in, 2213, v), n);
  } else if (t >= 56 && t <= 62) {
    pumparound_property(c, t, ilist(in, 2216, v), n);
  } else if (t == 63) {
    side_draw_ratio(c, ilist(in, 2212, v), n);
  } else {
    stage_variable(c, t, ilist(in, 2211, v), n);
  }
}

// Step 16: free water is no stream property a specification can use.
void free_water(const Context& c, Int s, Int n) {
  auto outlet_phase = [&](Int e) {
    const Int o = e - c.nin;
    return o >= 1 && o <= c.in.nmato() ? ilist(c.in, intv::PRODUCT_PHASES, o) : -1;
  };
  auto refuse = [&] {
    say(8065, {"\"FREE-WATER\" STREAM PROPERTY CANNOT BE USED IN DESIGN SPECS FOR", spec_no(n)});
  };
  const Pair first = pair(c.in, 2186, s), second = pair(c.in, 2187, s);
  for (Int k = 1; k <= first.count; ++k) {
    const Int ph = outlet_phase(c.in.intv(first.at + k - 1));
    if (ph == 3 || ph == 7) refuse();
  }
  for (Int k = 1; k <= second.count; ++k)
    if (outlet_phase(c.in.intv(second.at + k - 1)) > 2) refuse();
  for (int w : {2180, 2191}) {
    const Int ph = ilist(c.in, w, s);
    if (given(ph) && ph > 2) refuse();
  }
}

// The REALV words that give the column quantity a design specification of a column type targets
// (every basis of it, and the feed ratios that fix a product); none for the others.
std::vector<int> target_words(Int t) {
  // Types 9 to 14 and each basis group from 30 in sixes: D, B, L1, VN, RR, BR.
  static constexpr int kQuantity[6] = {5, 6, 3, 4, 1, 2};  // RDV 0, RR 1, BR 2, L1 3, VN 4, D 5, B 6
  Int k = -1;
  if (t >= 9 && t <= 14) k = t - 9;
  if (t >= 30 && t <= 47) k = (t - 30) % 6;
  if (t == 15) return {realv::Q1};
  if (t == 16) return {realv::QN};
  if (k < 0) return {};
  const int q = kQuantity[k];
  std::vector<int> w{realv::RDV + q, 66 + 2 * q, 67 + 2 * q};  // mole, mass, standard volume
  if (q == 5) w.insert(w.end(), {realv::D_F, 80, 81});         // D:F in its three bases
  if (q == 6) w.insert(w.end(), {realv::B_F, 82, 83});         // B:F likewise
  return w;
}

// Solved with the two-phase Newton system, a design specification of a column quantity takes the
// place of the column specification its variable stands for; a quantity that COL-SPECS already
// fixes would be held twice, its variable left without a row.
void column_target(const Context& c, Int t, Int n) {
  if (!c.simult_2p) return;
  for (int w : target_words(t))
    if (given(c.in.realv(w))) {
      say(8115,
          {spec_no(n) + " SPECIFIES A COLUMN QUANTITY THAT \"COL-SPECS\"",
           "ALREADY FIXES; WITH \"DSMETH=SIMULT\" GIVE THE TARGET IN \"COL-SPECS\"",
           "IN PLACE OF THE SPECIFICATION ITS \"VARY\" STANDS FOR."},
          1);
      return;
    }
}

bool flow_independent(Int t) { return one_of(t, {1, 2, 4, 5, 6, 7, 8, 17, 18, 19, 20, 21, 24, 25, 26, 27, 29}); }

void specification(const Context& c, Int s, Int& independent) {
  const Input& in = c.in;
  const Int n = ilist(in, 2175, s), t = ilist(in, 2176, s);
  if (count_of(in, 1560) > 0 && flow_independent(t)) ++independent;
  if (!c.p3) free_water(c, s, n);
  const bool streams = pair(in, 2186, s).count > 0, comps = pair(in, 2184, s).count > 0;
  const bool stage = given(ilist(in, 2182, s));
  auto no_streams = [&] { say(8090, {"\"STREAMS\" IS NOT SPECIFIED FOR " + spec_no(n)}); };
  auto no_comps = [&] { say(8120, {"\"COMPS\" IS NOT SPECIFIED FOR " + spec_no(n)}); };
  auto nowhere = [&] {
    if (stage || streams) return false;
    say(8080, {"NEITHER \"STREAMS\" NOR \"STAGE\" IS SPECIFIED FOR", spec_no(n)});
    return true;
  };
  if (one_of(t, {2, 20, 21, 27})) {
    if (!streams) no_streams();
    if (!comps) no_comps();
  } else if (t == 5) {
    if (!stage) say(8100, {"\"STAGE\" IS NOT SPECIFIED FOR " + spec_no(n)});
  } else if (one_of(t, {3, 4, 22, 23, 24, 25, 28, 29})) {
    if (!nowhere()) {
      Int& second = in.intv(in.intv(2191) + s - 1);
      if (!given(second)) second = ilist(in, 2180, s);
    }
  } else if (t >= 6 && t <= 8) {
    if (!given(ilist(in, 2189, s))) say(8110, {"\"PROP-SET\" IS NOT SPECIFIED FOR " + spec_no(n)});
    nowhere();
  } else if ((t >= 9 && t <= 17) || (t >= 30 && t <= 57)) {
    // Flows, ratios and duties of the column itself: nothing to locate.
    column_target(c, t, n);
  } else {
    const Real target = rlist(in, 2177, s);
    if (target < 0.0 || target > 1.0)
      say(8070, {"\"VALUE\" OF " + spec_no(n) + " IS OUT OF BOUNDS.",
                 "\"VALUE\" MUST BE GREATER THAN 0 AND LESS THAN 1."});
    nowhere();
    if (!comps) no_comps();
  }
}

Int in_use(const Input& in, int count_word, int status_word) {
  Int n = 0;
  for (Int k = 1; k <= count_of(in, count_word); ++k)
    if (ilist(in, status_word, k) == 1) ++n;
  return n;
}

}  // namespace

Int check_design_specs(const Input& in, const Findings& f) {
  const Int ialg = in.intv(intv::IALG), idsm = in.intv(intv::IDSM);
  const Context c{in,
                  f,
                  in.intv(intv::NSTG),
                  in.nin,
                  ialg == intv::SUM_RATES || idsm == 2,
                  three_phase(ialg),
                  idsm == 2 && ialg != intv::SUM_RATES && !three_phase(ialg)};
  // Steps 1 to 3: the counts.
  const Int nv = in_use(in, 2236, 2217), ns = in_use(in, 2205, 2192);
  if (c.loose_bounds) {
    if (ns != nv)
      say(7820, {"NUMBER OF \"SPEC\" SENTENCES MUST BE EQUAL TO NUMBER OF",
                 "\"VARY\" SENTENCES WHEN \"ALGORITHM=SUM-RATES\" OR \"DSMETH=SIMULT\"."});
  } else if (ns < nv) {
    say(7830, {"NUMBER OF \"SPEC\" SENTENCES IS LESS THAN THE NUMBER OF", "\"VARY\" SENTENCES."});
  }
  Int independent = 0;
  if (nv == 0) {
    if (ns == 0) return 0;
    say(7840, {"NO \"VARY\" SENTENCES ARE SUPPLIED.  IF \"SPEC\" IS USED,", "\"VARY\" IS REQUIRED."});
  }
  // Steps 4 to 14, then 15 to 20.
  for (Int v = 1; v <= count_of(in, 2236); ++v)
    if (ilist(in, 2217, v) == 1) variable(c, v);
  for (Int s = 1; s <= count_of(in, 2205); ++s)
    if (ilist(in, 2192, s) == 1) specification(c, s, independent);
  return independent;
}

}  // namespace kdx::zudl03
