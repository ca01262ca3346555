// A small column block for the input-check tests: input vectors preset to the missing markers,
// the count words zero, every list at a fixed place, streams with IDs in the data store.
#pragma once
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/intv_words.h"
#include "core/realv_words.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "src/entries/entries.h"
#include "tests/support/vectors.h"

namespace kdx::test {

// Builds a column block's input in memory, runs KDXR_ZUDL03 on it and lets a test query the
// messages it leaves. The constructor points the list words at fixed places in the vectors;
// feed(), product() and pressure() then append entries and update the counts, and check() passes
// everything on. The queries read the data store's message list, which all Column objects share,
// so they must follow the check() they ask about.
struct Finding {
  Int number, level;
  std::string routine;
};

class Column : public InputVectors {
 public:
  static constexpr Int kLen = 4000;
  // List positions (INTV and REALV alike).
  enum : Int {
    // Equal numbers do not collide when one list is in INTV and the other in REALV: PROD_STAGE and
    // PROD_F1 are both 2640. Feed, product and pressure lists start 20 words apart, so a 21st
    // entry would run into the next list.
    FEED_STAGE = 2600, FEED_CONV = 2620, PROD_STAGE = 2640, PROD_PHASE = 2660, PROD_F1 = 2640, PROD_F2 = 2660,
    PROD_F3 = 2680, PSEUDO_STAGE = 2680, PSEUDO_PHASE = 2700, PA_OUTLET = 2720, PRES_STAGE = 2740, PRES_VALUE = 2740,
    DEC = 2760, PA = 2800, COOL = 3300, PROPSEC = 3500, MISC = 2960
  };

  explicit Column(Int nstg) : InputVectors(kLen) {
    blkctl.assign(30, 0);
    propopt.assign(20, 0);
    // The vectors start out filled with missing markers, so a count has to be zeroed here before
    // anything can add to it.
    for (int w : {22, 23, 39, 44, 47, 49, 64, 70, 78, 131, 135, 139, 143, 220, 255, 258, 277, 323, 344, 367, 376, 381,
                  587, 827, 830, 834, 837, 858, 862, 876, 895, 1090, 1095, 1100, 1220, 1225, 1231, 1236, 1241, 1247, 1253, 1277,
                  2205, 2236, 2484, 2485, 2486})
      I(w) = 0;
    I(intv::NSTG) = nstg;
    I(intv::IALG) = intv::STANDARD;
    I(intv::FEED_STAGES) = FEED_STAGE;
    I(intv::FEED_CONVENTIONS) = FEED_CONV;
    I(intv::PRODUCT_STAGES) = PROD_STAGE;
    I(intv::PRODUCT_PHASES) = PROD_PHASE;
    I(intv::PRODUCT_FLOWS) = PROD_F1;
    I(272) = PROD_F2;
    I(273) = PROD_F3;
    I(1003) = PSEUDO_STAGE;
    I(1004) = PSEUDO_PHASE;
    I(1008) = PA_OUTLET;
    I(intv::PRES_STAGES) = PRES_STAGE;
    I(intv::PRES_VALUES) = PRES_VALUE;
    // Three words a list: word 50 points at 2760 and word 60 at 2790, which ends before PA at
    // 2800.
    for (int w = 50; w <= 60; ++w) I(w) = DEC + 3 * (w - 50);
    for (int w = 802; w <= 819; ++w) I(w) = PA + 5 * (w - 802);
    for (int w : {562, 563, 570, 571, 573, 574, 575, 576, 577, 582, 583}) I(w) = COOL + 5 * (w == 562 ? 0 : w - 560);
    // These words all point at the same place, so filling one of the lists fills the others too.
    for (int w : {45, 46, 366, 867, 868, 869, 870, 871, 872, 873, 874, 875, 1269, 1270, 2176, 2192, 2207, 2217})
      I(w) = MISC;
    I(406) = PROPSEC;
    I(2487) = kLen;
  }

  // Returns the handle of a new 12-word record. The ID is split over two words, four characters in
  // the first; the size test keeps substr from throwing on IDs shorter than four.
  Int stream(const std::string& id) {
    Int len = 12, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    dms::plex(off + 10) = pack4(id.substr(0, 4));
    dms::plex(off + 11) = pack4(id.size() > 4 ? id.substr(4) : "");
    return h;
  }
  // The handle is pushed first, so k is the one-based feed number and the handle order matches the
  // list order.
  void feed(Int stage, Int conv = 1) {
    inlets.push_back(stream("F" + std::to_string(inlets.size() + 1)));
    Int k = static_cast<Int>(inlets.size());
    I(FEED_STAGE + k - 1) = stage;
    I(FEED_CONV + k - 1) = conv;
    I(intv::FEED_COUNT) = k;
  }
  // A product: stage (missing marker for none), phase code, flow on the first basis.
  void product(Int stage, Int phase, Real flow = 1e35) {
    outlets.push_back(stream("P" + std::to_string(outlets.size() + 1)));
    Int k = static_cast<Int>(outlets.size());
    I(PROD_STAGE + k - 1) = stage;
    I(PROD_PHASE + k - 1) = phase;
    R(PROD_F1 + k - 1) = flow;
    I(intv::PRODUCT_COUNT) = k;
  }
  // Unlike feed() and product(), this counts in the INTV word itself.
  void pressure(Int stage, Real p = 101325.0) {
    Int k = ++I(intv::PRES_COUNT);
    I(PRES_STAGE + k - 1) = stage;
    R(PRES_VALUE + k - 1) = p;
  }
  // A distillation column of n stages: feed in the middle, liquid distillate and bottoms,
  // top pressure; the caller adds the specifications.
  static Column simple(Int n = 10) {
    // Integer division: 10 stages put the feed on stage 5.
    Column c(n);
    c.feed(n / 2);
    c.product(1, 0);
    c.product(n, 0);
    c.pressure(1);
    c.I(intv::CONDENSER_CODE) = 1;  // TOTAL
    c.I(intv::REBOILER_CODE) = 1;   // KETTLE
    return c;
  }

  void check() {
    // Drops messages from earlier calls, so the queries see this run alone.
    dms::clear_messages();
    // With no streams the address of dummy is passed, as data() of an empty vector may be null.
    Int lintv = kLen, lrealv = kLen, nin = static_cast<Int>(inlets.size()), nout = static_cast<Int>(outlets.size());
    Int dummy = 0;
    Int a5[20]{};
    Word w[12]{};
    KDXR_ZUDL03(&w[0], &w[1], blkctl.data(), &w[2], a5, &w[3], propopt.data(), &w[4], &w[5], &lintv, intv.data(),
                &lrealv, realv.data(), &nin, nin ? inlets.data() : &dummy, &nout, nout ? outlets.data() : &dummy,
                &nqin, &nqout, &w[6], &w[7], &w[8], &w[9], &w[10], &w[11]);
  }

  std::vector<Int> numbers() const {
    std::vector<Int> n;
    for (const auto& m : dms::messages()) n.push_back(m.number);
    return n;
  }
  bool has(Int number) const {
    auto n = numbers();
    return std::find(n.begin(), n.end(), number) != n.end();
  }
  Int count(Int number) const {
    auto n = numbers();
    return std::count(n.begin(), n.end(), number);
  }
  // The messages numbered lo to hi, in the order given.
  std::vector<const dms::Message*> between(Int lo, Int hi) const {
    // The pointers refer to entries of the store's list and do not outlive the next check().
    std::vector<const dms::Message*> r;
    for (const auto& m : dms::messages())
      if (m.number >= lo && m.number <= hi) r.push_back(&m);
    return r;
  }
  const dms::Message* find(Int number) const {
    for (const auto& m : dms::messages())
      if (m.number == number) return &m;
    return nullptr;
  }

  std::vector<Int> blkctl, propopt, inlets, outlets;
  Int nqin = 0, nqout = 0;
};

}  // namespace kdx::test
