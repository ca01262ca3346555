// Input check of feeds and products: inlets against the FEEDS input, the duty rules of the end
// stages, and every material outlet against the PRODUCTS, pseudo-stream and side-draw input.
// Nothing is written back.
#include <cmath>

#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "core/format.h"
#include "src/entries/zudl03.h"
#include "core/intv_words.h"
#include "core/realv_words.h"

namespace kdx::zudl03 {
namespace {

// Checks run in two passes that share one Findings record. The first walks the inlets and
// pumparounds, sets flags for what enters the end stages, then tests the end duties against those
// flags. The second resolves an outlet's stage and phase, applies phase and flow rules, and
// tallies products in a per-stage table, which is read once the outlet loop is over. Errors go out
// through issue() and do not stop the pass, so one run can report several. Phase codes 0 to 3
// index the names below; codes 4 to 7 are the same phases as total draws.
const char* kClassName[4] = {"LIQUID  ", "VAPOR   ", "LIQUID 1", "LIQUID 2"};

// Linear search with k counted from 1; a count of zero or less finds nothing.
bool in_list(const Input& in, int position_word, Int count, Int value) {
  for (Int k = 1; k <= count; ++k)
    if (ilist(in, position_word, k) == value) return true;
  return false;
}

void feeds(const Input& in, Findings& f) {
  const Int nstg = in.intv(intv::NSTG), npa = in.intv(intv::NPA), ndec = in.intv(intv::DEC_COUNT);
  const bool p3 = three_phase(in.intv(intv::IALG));
  for (Int i = 1; i <= in.nin; ++i) {
    Int s = ilist(in, 42, i);
    std::string id = stream_id(in.inlets[i - 1]);
    auto not_staged = [&] {
      issue("ZUDL03", 1, 7009,
            {line("\"STAGE\" FOR STREAM \"" + id + "\" IS NOT SPECIFIED IN"), line("THE \"FEEDS\" SENTENCE.")});
    };
    // Inlets are numbered with the material streams first, so an i beyond nmati() is a heat
    // stream. Heat streams leave top_feed and bottom_feed alone, because they bring no material to
    // a dry stage.
    if (i <= in.nmati()) {
      if (given(s) && s >= nstg) f.bottom_feed = true;
      if (s == 1) f.top_feed = true;
      if (!given(s)) not_staged();
    } else if (!given(s)) {
      // A heat inlet carrying a pumparound's duty needs no stage of its own.
      if (npa > 0 && in_list(in, 816, npa, i)) continue;
      not_staged();
    }
    // The three tests form a chain, so an inlet gets at most one decanter message: the algorithm
    // is judged first, then whether a decanter exists, then whether one sits on stage s.
    if (ilist(in, 43, i) == 4) {
      if (!p3)
        issue("ZUDL03", 1, 7010, {line("\"FEED-CONV=DECANTER\" IS NOT ALLOWED FOR TWO-PHASE DISTILLATION.")});
      else if (ndec <= 0)
        issue("ZUDL03", 1, 7020, {line("\"FEED-CONV=DECANTER\" ENTERED BUT NO DECANTER IS PRESENT.")});
      else if (!in_list(in, 50, ndec, s))
        issue("ZUDL03", 1, 7030,
              {line("\"FEED-CONV=DECANTER\" ENTERED FOR THE FEED TO STAGE " + fmt::I(s, 5) + "."),
               line("BUT NO DECANTER IS ATTACHED TO THIS STAGE.")});
    }
  }
  // A pumparound returning to an end stage wets it just as a feed does. This loop must run before
  // the Q1 and QN tests, which read the flags.
  for (Int k = 1; k <= npa; ++k) {
    Int r = ilist(in, 803, k);
    if (r == 1) f.top_feed = true;
    if (r == nstg) f.bottom_feed = true;
  }
  const Real f0 = floor_value();
  Real q1 = in.realv(realv::Q1), qn = in.realv(realv::QN);
  // Zero means smaller in size than f0, and a duty that was not entered is skipped. With Q1 = 0
  // and a feed to stage 1, top_feed is set and nothing is reported.
  if (given(q1) && std::fabs(q1) < f0 && !f.top_feed)
    issue("ZUDL03", 2, 7040,
          {line("WHEN \"Q1=0\" IS SPECIFIED IN THE \"COL-SPECS\" SENTENCE, THERE MUST BE"),
           line("A FEED/PUMPAROUND ENTERING THE TOP STAGE TO PREVENT DRY STAGES.")});
  if (given(qn) && std::fabs(qn) < f0 && !f.bottom_feed)
    issue("ZUDL03", 2, 7050,
          {line("WHEN \"QN=0\" IS SPECIFIED IN THE \"COL-SPECS\" SENTENCE, THERE MUST BE"),
           line("A FEED/PUMPAROUND ENTERING THE BOTTOM STAGE TO PREVENT DRY STAGES.")});
  // Heat streams set both flags of an end, while the coolant stages below set just the general
  // one, so later readers can tell the two sources apart.
  if (heat_inlet_on(in, 1)) f.top_heat = f.top_heat_inlet = true;
  if (heat_inlet_on(in, nstg)) f.bottom_heat = f.bottom_heat_inlet = true;
  Int ncool = in.intv(587);
  for (Int k = 1; k <= ncool; ++k) {
    Int s = ilist(in, 562, k);
    if (s == 1) f.top_heat = true;
    if (s == nstg) f.bottom_heat = true;
  }
}

// 7150's closing lines, by the stage the draw leaves.
void flow_not_allowed(const std::string& id, Int s, Int nstg) {
  std::vector<std::string> l = {line("THE FLOW RATE/RATIO OF PRODUCT STREAM \"" + id + "\" CAN NOT"),
                                line("BE SPECIFIED IN THE \"PRODUCTS\" OR \"SDRAW:FEED\" SENTENCE."), "", ""};
  // Stays false for a stage between the ends, which gets here through an L1 or L2 draw. On a
  // one-stage column both ifs apply and the bottoms wording replaces the distillate wording.
  bool set = false;
  if (s == 1) {
    l[2] = line("DISTILLATE PRODUCT FLOWRATES MAY ONLY BE SPECIFIED");
    l[3] = line("IN THE \"COL-SPECS\" SENTENCE.");
    set = true;
  }
  if (s == nstg) {
    l[2] = line("BOTTOMS PRODUCT FLOWRATES MAY ONLY BE SPECIFIED");
    l[3] = line("IN THE \"COL-SPECS\" SENTENCE.");
    set = true;
  }
  if (!set) {
    l[2] = line("FLOW RATE SPEC FOR PRODUCT STREAM WITH \"PHASE=L1\" OR \"PHASE=L2\"");
    l[3] = line("IS NOT ALLOWED.");
  }
  issue("ZUDL03", 2, 7150, l);
}

// The per-stage counters of the four phase classes, in the data store.
struct ProductCounters {
  Int nstg = 0, offset = 0, table = 0;
  Word* at(Int s, Int cls) const {
    // Null covers both a missing table and a stage or class outside it, so callers must test the
    // pointer or rule those cases out first.
    if (table == 0 || s < 1 || s > nstg || cls < 0 || cls > 3) return nullptr;
    // Four words a stage, in class order: stage 3, class 2 is at offset + 4 * 2 + 2 = offset + 10.
    return &plex(offset + 4 * (s - 1) + cls);
  }
};

// Outlet k's stage and phase: a product's own, or a pseudo stream's. False: it is neither (and,
// without a stage of its own, said so).
bool product_place(const Input& in, Findings& f, Int k, const std::string& id, Int& s, Int& c, bool& pseudo) {
  pseudo = false;
  if (given(s)) return true;
  // Counts outlets with no product stage, whether or not they turn out to be pseudo streams.
  ++f.not_products;
  const Int ps = ilist(in, 1003, k);
  if (given(ps)) {
    pseudo = true;
    // s and c are references, so the caller goes on with the pseudo stream's stage and phase.
    s = ps;
    c = ilist(in, 1004, k);
    return true;
  }
  if (!given(ilist(in, 1008, k)))
    issue("ZUDL03", 1, 7060,
          {line("\"STAGE\" FOR STREAM \"" + id + "\" IS NOT SPECIFIED IN"), line("THE \"PRODUCTS\" SENTENCE.")});
  return false;
}

// The phase of an outlet: the distillate's kind; L1 and L2 only where the algorithm has two
// liquids.
void product_phase_rules(const Input& in, Findings& f, Int s, Int c, bool pseudo, const std::string& id) {
  const Int ialg = in.intv(intv::IALG);
  const bool p3 = three_phase(ialg), ordinary = !pseudo;
  // Codes 6 and 7 are the total-draw forms of 2 and 3.
  const bool l1l2 = c == 2 || c == 3 || c == 6 || c == 7;
  if (s == 1) {
    // Whatever is not vapour counts as liquid here. Pseudo streams set these flags too.
    if (c == 1 || c == 5)
      f.vapour_distillate = true;
    else
      f.liquid_distillate = true;
    // Algorithm 3 and those from 5 up pass; 1 and 4 pass if free water is on. Algorithm 2 is
    // reported even with free water.
    if (l1l2 && ialg != 3 && ialg < 5 && !((ialg == 1 || ialg == 4) && in.fwo != 0))
      issue("ZUDL03", 1, 7070,
            {line(std::string("PHASE SPECIFIED FOR CONDENSER ") + (pseudo ? "PSEUDO" : "PRODUCT") + " STREAM \"" + id +
                  "\""),
             line("IS NOT ALLOWED.  \"L1\" AND \"L2\" PHASE OUTLETS ARE ONLY"),
             line("ALLOWED WHEN \"ALGORITHM=3-PHASE\" OR \"ALGORITHM=STANDARD\""),
             line("WITH \"FREE-WATER=YES/DIRTY\" OR \"ALGORITHM=NEWTON\"")});
  } else if (!p3 && ((ordinary && l1l2) || (pseudo && (c == 2 || c == 3)))) {
    // Away from stage 1, a product is reported for codes 2, 3, 6 and 7, a pseudo stream for 2 and
    // 3.
    issue("ZUDL03", 1, 7090,
          {line(std::string("INCORRECT PHASE SPECIFICATION FOR ") + (pseudo ? "PSEUDO" : "PRODUCT") + " STREAM \"" +
                id + "\""),
           line("FROM STAGE (" + n12(s) + ").  \"PHASE=L1\" OR \"L2\" IS ONLY ALLOWED"),
           line("IF \"ALGORITHM=3-PHASE\"")});
  }
}

// A product's flow: one stream of a phase class a stage, one flow or ratio given, none for a
// total draw, the end products' and the liquids' flows not given, a side draw's given.
void product_flow_rules(const Input& in, const ProductCounters& counters, Int k, Int s, Int c, const std::string& id) {
  const Int nstg = in.intv(intv::NSTG);
  const bool p3 = three_phase(in.intv(intv::IALG));
  bool ratio = false;
  for (Int m = 1; m <= in.intv(1277); ++m)
    if (ilist(in, 1269, m) == k && given(rlist(in, 1270, m))) ratio = true;
  // Folds a total draw onto its phase class, so code 6 becomes class 2 and shares a counter with a
  // part draw of L1.
  Int cls = c <= 3 ? c : c - 4;
  if (Word* w = counters.at(s, cls)) {
    if (w->i != 0)
      issue("ZUDL03", 1, 7110,
            {line("STAGE (" + n12(s) + ") HAS TOO MANY \"" + kClassName[cls] + "\" PHASE STREAMS."),
             line("ONLY ONE IS ALLOWED.")});
    w->i += 1;
  }
  // Three positions can hold the flow of the same stream; g is how many were filled in.
  Int g = 0;
  for (int w : {271, 272, 273})
    if (given(rlist(in, w, k))) ++g;
  if (ratio && g > 0)
    issue("ZUDL03", 2, 7115,
          {line("BOTH SIDEDRAW FLOW AND SIDEDRAW TO FEED RATIO CANNOT BE SPECIFIED"),
           line("FOR STREAM \"" + id + "\".")});
  if (g > 1)
    issue("ZUDL03", 2, 7120,
          {line("VALUE FOR SIDEDRAW FLOW RATE IS GIVEN MORE THAN ONCE"), line("FOR STREAM \"" + id + "\".")});
  bool specified = ratio || g >= 1;
  if (specified && c > 3)
    issue("ZUDL03", 2, 7130,
          {line("SIDEDRAW FLOW RATE/RATIO FOR PRODUCT STREAM \"" + id + "\" IS"),
           line("NOT ALLOWED WHEN TOTAL DRAWOFF IS SPECIFIED.")});
  if (c <= 3) {
    // Vapour from the bottom stage is excluded here and is treated as a side draw, so in a
    // two-phase column it needs a flow.
    if (s == 1 || (s == nstg && c != 1) || c == 2 || c == 3) {
      if (specified) flow_not_allowed(id, s, nstg);
    } else if (!specified && !p3) {
      issue("ZUDL03", 2, 7140, {line("THE FLOWRATE OF PRODUCT STREAM \"" + id + "\" IS NOT"), line("SPECIFIED.")});
    }
  }
}

// A stage's liquid products: at most two, L beside no L1 or L2, L1 and L2 together (but for
// the free water beside an all-vapour distillate).
void stage_liquid_rules(const Input& in, const ProductCounters& counters) {
  const Int nstg = in.intv(intv::NSTG), ialg = in.intv(intv::IALG);
  const Real f0 = floor_value();
  const Real rdv = effective(in, realv::RDV, 66, 67);
  // Without a table the loop never starts, which is what lets the at() results be used untested.
  for (Int j = 1; j <= nstg && counters.table != 0; ++j) {
    Int l = counters.at(j, 0)->i, l1 = counters.at(j, 2)->i, l2 = counters.at(j, 3)->i;
    // Counts classes present, not streams: two L draws add 1, having been reported as 7110
    // already. A total above 2 therefore means that L, L1 and L2 are all there.
    Int total = (l > 0 ? l : 0) + (l1 > 0 ? l1 : 0) + (l2 > 0 ? l2 : 0);
    if (total > 2)
      issue("ZUDL03", 1, 7190,
            {line("(" + n12(total) + ") LIQUID PRODUCT STREAMS ARE SPECIFIED FOR STAGE"),
             line("(" + n12(j) + ").   ONLY TWO ARE ALLOWED.")});
    if (l > 0 && (l1 > 0 || l2 > 0))
      issue("ZUDL03", 1, 7200,
            {line("(" + n12(total) + ") LIQUID STREAMS ARE SPECIFIED FOR STAGE (" + n12(j) + ")."),
             line("IF \"PHASE=L\", NO OTHER LIQUID PHASES ARE ALLOWED FOR"), line("THAT STAGE.")});
    if ((l1 > 0) != (l2 > 0)) {
      // L2 may stand alone at stage 1 when fwo is exactly 1, algorithm 1 or 4 is used and rdv is 1
      // within f0, since then no other liquid distillate is expected.
      bool free_water_distillate =
          j == 1 && in.fwo == 1 && l2 > 0 && std::fabs(rdv - 1.0) < f0 && (ialg == 1 || ialg == 4);
      if (!free_water_distillate)
        issue("ZUDL03", 1, 7210,
              {line("PRODUCT STREAMS WITH \"PHASE=L1\" OR \"L2\" MUST ALWAYS BE SPECIFIED"),
               line("TOGETHER FOR A PARTICULAR STAGE.")});
    }
  }
}

void products(const Input& in, Findings& f) {
  const Int nstg = in.intv(intv::NSTG);
  Int len = 4 * (nstg > 0 ? nstg : 0), offset = 0;
  // If allocation fails the handle becomes 0, which turns off the per-stage counts and liquid
  // rules; the remaining outlet checks still run.
  if (DMS_ALLOCI(&len, &f.stage_table, &offset) != 0) f.stage_table = 0;
  const ProductCounters counters{.nstg = nstg, .offset = offset, .table = f.stage_table};
  for (Int k = 1; k <= in.nmato(); ++k) {
    Int s = ilist(in, intv::PRODUCT_STAGES, k), c = ilist(in, intv::PRODUCT_PHASES, k);
    // Must use s and c as entered, before product_place can overwrite them: a pseudo stream from
    // the bottom stage does not count as the liquid bottoms product.
    if (s == nstg && c != 1 && c != 5) f.bottom_liquid = true;
    const std::string id = stream_id(in.outlets[k - 1]);
    bool pseudo = false;
    if (!product_place(in, f, k, id, s, c, pseudo)) continue;
    product_phase_rules(in, f, s, c, pseudo, id);
    // Pseudo streams have their phase checked but are neither counted nor held to the flow rules.
    if (pseudo) continue;
    product_flow_rules(in, counters, k, s, c, id);
  }
  // Has to follow the loop, because pairing L1 with L2 needs the complete counts.
  stage_liquid_rules(in, counters);
  if (!f.bottom_liquid)
    issue("ZUDL03", 1, 7220,
          {line("A LIQUID PRODUCT STREAM MUST ALWAYS BE SPECIFIED FOR"), line("THE BOTTOM STAGE")});
}

}  // namespace

// Neither pass reads flags set by the other, so their order decides just the order of the
// messages.
void check_feeds_products(const Input& in, Findings& f) {
  feeds(in, f);
  products(in, f);
}

}  // namespace kdx::zudl03
