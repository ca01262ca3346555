// A small column block for driving the run driver through the host: three components, ten
// stages, one feed on stage 5, a distillate and a bottoms product.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/host/block.h"
#include "engine/llex/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "tests/support/records.h"

namespace kdx::test {

// Builds a block by hand, without an input file, so that a test can alter one word or the feed and
// then run `host::calculate`. SetUp starts the engine and clears messages and records before
// filling the block, so nothing carries over between tests. The helpers then read the block's
// status and the engine's message list.
struct Column : ::testing::Test {
  host::Block b;
  Int feed = 0, dist = 0, bott = 0;
  static constexpr Int kNstg = 10;
  const std::vector<Real> mw{44.097, 58.123, 72.150};

  void SetUp() override {
    host::start_engine("", "", false);
    dms::clear_messages();
    reset_records();
    DMS_GLOBAL.i(dmsw::RUN_MODE) = 1;
    b = host::make_block("B1", 3, 3000, 3000);
    Int len = 3, h = 0, off = 0;
    DMS_ALLOCR(&len, &h, &off);
    // The stored offset is one less than the first weight's, so adding a component number counted
    // from 1 lands on its weight.
    DMS_IPOFF1.i(dmsw::MW) = off - 1;
    for (int i = 0; i < 3; ++i) dms::plex(off + i).r = mw[i];
    // Offsets count from 1, so 1 means no displacement.
    for (auto& w : b.wkoffv) w = 1;
    // At 4 the level 3 bypass warnings are kept; at 2 they are hidden.
    b.blkctl[0] = 4;  // block message levels
    b.blkctl[1] = 4;
    auto& I = b.intv;
    // Takes word numbers counted from 1: word 412 is `I[411]`.
    auto set = [&](int k, Int v) { I[k - 1] = v; };
    set(intv::NSTG, kNstg);
    set(intv::IALG, intv::STANDARD);
    set(intv::IILM, 0);
    set(intv::NPA, 0);
    set(64, 0);
    set(intv::ICMODE, 0);
    set(367, 0);
    set(1111, 0);
    set(412, 2 * (kNstg + 10));
    set(116, 2500);  // column component list
    set(intv::FEED_STAGES, 2510);
    set(intv::FEED_COUNT, 1);
    I[2510 - 1] = 5;
    set(intv::PRODUCT_STAGES, 2520);
    set(intv::PRODUCT_PHASES, 2530);
    set(intv::PRODUCT_COUNT, 2);
    I[2520 - 1] = 1;
    I[2521 - 1] = kNstg;
    I[2530 - 1] = 1;
    I[2531 - 1] = 0;
    set(889, 2545);
    set(890, 2540);
    set(108, 2500);  // stage pressures in REALV
    // Rises from 1.0e6 on stage 1 to 1.09e6 on stage 10.
    for (int j = 0; j < kNstg; ++j) b.realv[2500 - 1 + j] = 1.0e6 + 1.0e4 * j;
    // Pumparound lists for the appended thermosyphon and subcooled-reflux entries.
    int p = 2600;
    for (int w : {802, 803, 804, 805, 806, 818, 819}) { set(w, p); p += 10; }
    p = 2600;
    for (int w = 808; w <= 815; ++w) { set(w, p); p += 10; }
    feed = shs::new_material_stream(3);
    dist = shs::new_material_stream(3);
    bott = shs::new_material_stream(3);
    b.inlets = {feed};
    b.outlets = {dist, bott};
    flows(feed, {0.2, 0.3, 0.5});
  }

  Real* vec(Int s) { return &dms::plex(SHS_LOCATS(&s)).r; }
  // Needs exactly three flows, since the total goes in slot 3: 0.2, 0.3 and 0.5 store 1.0.
  void flows(Int s, std::vector<Real> f) {
    Real* v = vec(s);
    Real t = 0;
    for (size_t i = 0; i < f.size(); ++i) { v[i] = f[i]; t += f[i]; }
    v[3] = t;
    v[3 + shs::PRES] = 1.2e6;
  }
  Int status() const { return b.blkctl[4]; }
  bool has_message(Int number) const {
    for (const auto& m : dms::messages())
      if (m.number == number) return true;
    return false;
  }
  // Returns the first match by number alone; 7060 can come from UDL3II or UDL03A, so check the
  // routine where it matters.
  const dms::Message* find(Int number) const {
    for (const auto& m : dms::messages())
      if (m.number == number) return &m;
    return nullptr;
  }
};

}  // namespace kdx::test
