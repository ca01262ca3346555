// The column internals in the results hierarchy: every section under its kind with its stage
// records, marker records per stage, the option's totals; absent values stay absent, a second
// pass replaces the stage lists, and every handle taken is given back.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/hier/hier.h"
#include "src/results/results.h"

namespace kdx {
namespace {

// Writes a made-up column with HIERWR and reads the resulting record tree back. The fixture fills
// an integer and a real array, where fixed words of the integer array hold the 1-based starts of
// lists kept further up in either array. Reading goes from the block's record to the option by
// name, to a section by kind and name, then through a field to its stage list and the stage
// records by number. The tree is global state that outlives a write, so SetUp resets it, and the
// tests of a second pass rely on its staying between writes.
constexpr const char* kOption = "acf*15eac755-e496-477a-b18c-86aebd531356";
constexpr const char* kTray = "acf*0c015f9d-ee57-4d81-9fcc-a1d975062e73";
constexpr const char* kPacked = "acf*dbf4d796-b8d5-4b7a-b183-359261e59125";
constexpr const char* kMarker = "acf*c1ff7531-b00f-4fa3-bdc0-094717449488";
constexpr const char* kStages = "aif*5cfb22eb-7bd9-47ea-a3b1-b870b28a03e7";

class Internals : public ::testing::Test {
 protected:
  // The resets come first because the missing-value codes are read from the data store, and the
  // arrays are filled with those codes so that a word not set below reads as absent.
  void SetUp() override {
    dms::reset(Int(1) << 20);
    hier::reset();
    imiss = DMS_GLOBAL.i(dmsw::IMISS);
    intv.assign(8000, imiss);
    realv.assign(8000, DMS_RGLOB.r(dmsw::RMISS));
    iv(1264) = pack4("OPT1").i;
    iv(1265) = pack4("").i;
    iv(2484) = 3;
    // Each name takes two words of four characters, so TRAY and -1 join to the TRAY-1 the tests
    // look up, padded to eight characters where the text itself is stored.
    const Int names = list(985, 6);
    const char* nm[3] = {"TRAY", "PACK", "BACK"};
    for (Int k = 0; k < 3; ++k) {
      intv[static_cast<size_t>(names + 2 * k - 1)] = pack4(nm[k]).i;
      intv[static_cast<size_t>(names + 2 * k)] = pack4("-1").i;
    }
    // First stages, matched by position with the last stages in the next list: 2 to 5, 6 to 9 and
    // 12 to 10, which makes four, four and no stages.
    ilist(2267, {2, 6, 12});
    ilist(2268, {5, 9, 10});
    ilist(2269, {0, 1, 0});
    ilist(2270, {0, 1, 0});
    ilist(2273, {2, 0, 1});
    ilist(2423, {1, 0, 0});
    ilist(2275, {2, imiss, 1});
    rlist(2557, {1.5, 2.0, 1.0});
    rlist(2428, {0.2, 0.0, 0.0});
    rlist(2558, {10.0, 5.0, DMS_RGLOB.r(dmsw::RMISS)});
    rlist(2560, {2.6, 1.0, 1.0});
    rlist(2559, {1.0, 1.0, 1.0});
    std::vector<Real> st(20);
    // Stage j holds 100 + j, so a value taken from a neighbouring stage shows up as a wrong
    // number.
    for (size_t j = 0; j < st.size(); ++j) st[j] = 100.0 + static_cast<Real>(j + 1);
    rlist(2499, st);
    // Changed after the first list was stored, so stage 4 has 104 in one list and nothing in the
    // other.
    st[3] = DMS_RGLOB.r(dmsw::RMISS);  // stage 4 has no value
    rlist(2512, st);
  }
  Int& iv(Int w) { return intv[static_cast<size_t>(w - 1)]; }
  // Reserves n words and stores their 1-based start in word w. Lists begin at 4000, above the
  // fixed words used here, and nothing checks that they stay within the 8000 words.
  Int list(Int w, Int n) {
    iv(w) = inext;
    inext += n;
    return iv(w);
  }
  void ilist(Int w, const std::vector<Int>& v) {
    const Int p = list(w, static_cast<Int>(v.size()));
    for (size_t k = 0; k < v.size(); ++k) intv[static_cast<size_t>(p - 1) + k] = v[k];
  }
  // The start goes into the integer array but the values into the real one, which is why it
  // advances its own counter. Calling it again for the same word points that word to a fresh list
  // and leaves the old values unused.
  void rlist(Int w, const std::vector<Real>& v) {
    iv(w) = rnext;
    for (size_t k = 0; k < v.size(); ++k) realv[static_cast<size_t>(rnext - 1) + k] = v[k];
    rnext += static_cast<Int>(v.size());
  }
  void write() {
    Int li = static_cast<Int>(intv.size()), lr = static_cast<Int>(realv.size());
    HIERWR(&blk, li, intv.data(), lr, realv.data());
  }
  // Gives null both for an unknown record and for a key the record lacks, which is how the tests
  // check absence. The pointer leads into the record's own map, so read it before a write or reset
  // that may drop the record.
  static const hier::Value* value(Int rec, const std::string& key) {
    const hier::Record* r = hier::record(rec);
    if (!r) return nullptr;
    auto it = r->values.find(key);
    return it == r->values.end() ? nullptr : &it->second;
  }
  // Looks the option up afresh on each call, so it still works after the tree is reset and written
  // again.
  Int option() const { return hier::element(hier::block_record(blk), kOption, "OPT1"); }

  Int imiss = 0, blk = 77, inext = 4000, rnext = 4000;
  std::vector<Int> intv;
  std::vector<Real> realv;
};

TEST_F(Internals, SectionsStagesAndTotalsAreWritten) {
  write();
  const Int opt = option();
  ASSERT_NE(opt, 0);
  const Int tray = hier::element(opt, kTray, "TRAY-1"), pack = hier::element(opt, kPacked, "PACK-1");
  ASSERT_NE(tray, 0);
  ASSERT_NE(pack, 0);
  EXPECT_EQ(hier::element(opt, kPacked, "TRAY-1"), 0) << "a tray section is not a packed one";
  EXPECT_EQ(std::get<Int>(*value(tray, "i*25bc21ac-3a53-40ca-a65e-862bf72f6b95")), 2);
  EXPECT_EQ(std::get<std::string>(*value(tray, "c*c5cac9f2-f1e5-4c41-9c26-f01cd919d7c0")), "TRAY-1  ");
  EXPECT_EQ(std::get<Real>(*value(tray, "acr*8a4b4761-8625-4301-b288-ec1858847b22")), 1.5);
  // The factor is a little below pi/4 (0.785397 against 0.785398), and the comparison is tight
  // enough that exact pi/4 would fail. With diameter 1.5 the area is about 1.767, and the fraction
  // 0.2 of it about 0.353.
  const Real area = 0.7853975296020508 * 1.5 * 1.5;
  EXPECT_DOUBLE_EQ(std::get<Real>(*value(tray, "r*743753ea-8d3a-4e59-9b47-4c58a1fcb6bd")), 0.2 * area);
  EXPECT_EQ(std::get<Int>(*value(tray, "i*8b3c5618-8ca0-4ec9-b72f-172b3d77a5ea")), 2);
  // The input is 2.6, which cutting off the decimals would turn into 2.
  EXPECT_EQ(std::get<Int>(*value(tray, "i*cba19f9d-b086-400b-a4a7-fb72cccd6529")), 3) << "nearest integer";
  EXPECT_EQ(value(pack, "i*8b3c5618-8ca0-4ec9-b72f-172b3d77a5ea"), nullptr);
  EXPECT_EQ(std::get<std::string>(*value(pack, "c*23181fed-e6ef-44e1-b319-0fc4d57c611d")), "SIZING  ");
  EXPECT_EQ(value(pack, "c*344830ad-f548-4ad5-986a-d817fa60ba65"), nullptr) << "no placeholder texts";
  // The full area of the packed section, from its diameter 2.0 squared.
  EXPECT_DOUBLE_EQ(std::get<Real>(*value(pack, "r*c36d755c-73b2-4048-8087-c6baf9c8bfcd")), 0.7853975296020508 * 4.0);
  // Stage records of each section, with the values of their stage.
  const Int tlist = hier::record(tray)->fields.at("f*63a7d7d4-148b-40a4-b47f-35e3fd1118ae");
  for (Int j = 2; j <= 5; ++j) {
    const Int st = hier::element(tlist, kStages, j);
    ASSERT_NE(st, 0) << j;
    EXPECT_EQ(std::get<Int>(*value(st, "i*e380a957-42e9-4bdd-96a1-be3a87b10e19")), j);
    EXPECT_EQ(std::get<Real>(*value(st, "r*1fccda36-fffa-42be-9cfa-63d3f306f3dc")), 100.0 + j);
    const auto* tr = value(st, "r*397b3220-3647-43b8-91a8-f07eba6a1446");
    if (j == 4) {
      EXPECT_EQ(tr, nullptr) << "a missing value stays absent";
    }
    else EXPECT_EQ(std::get<Real>(*tr), 100.0 + j);
    EXPECT_EQ(value(st, "r*b7c79056-dece-432d-a282-af709fdf5ffc"), nullptr) << "packed rows only on packed stages";
  }
  EXPECT_EQ(hier::element(tlist, kStages, 6), 0);
  // The backward section has records but no stages, and adds none to the count.
  const Int back = hier::element(opt, kTray, "BACK-1");
  ASSERT_NE(back, 0);
  EXPECT_EQ(hier::record(hier::record(back)->fields.at("f*63a7d7d4-148b-40a4-b47f-35e3fd1118ae"))->arrays.count(kStages), 0u);
  // Four tray stages and four packed ones; counting the backward range as 10 - 12 + 1 would take
  // one away and give 7.
  EXPECT_EQ(std::get<Int>(*value(opt, "i*0e8fd76e-84ee-434c-a59c-ee9c0fb5764e")), 8);
  // The sum is 10 + 5, with the third section's missing value left out instead of added as a
  // number.
  EXPECT_EQ(std::get<Real>(*value(opt, "r*bcf01e24-9ad5-4bfa-8b3d-8b674dd75412")), 15.0);
  // Summed before rounding: 2.6 + 1 + 1, although the tray section itself shows 3.
  EXPECT_DOUBLE_EQ(std::get<Real>(*value(opt, "r*22374949-571a-4d60-90bc-e692248b968a")), 4.6);
  EXPECT_EQ(std::get<Int>(*value(opt, "i*d5795921-669d-47c7-83a3-ab702236d2d6")), 3);
  // Marker records: one per stage with its fixed integers.
  const Int mark = hier::element(opt, kMarker, "PACK-1");
  // Stage 7 lies in the packed section's range of 6 to 9, and the marker is found by the column's
  // stage number, not by its place in the section.
  const Int m7 = hier::element(mark, "aif*1249967a-7cff-4aaa-960e-69bfe121cecf", 7);
  ASSERT_NE(m7, 0);
  EXPECT_EQ(std::get<Int>(*value(m7, "i*b55a2dfe-1a60-412b-adf3-44a2f4efc18c")), 101);
  // A lower bound only, so the exact number of handles the writer takes can change without
  // breaking the test.
  EXPECT_GT(hier::releases(), 20);
}

// A second pass replaces the stage lists and finds the marker stages again.
TEST_F(Internals, SecondPassReplacesStageListsAndKeepsMarkers) {
  write();
  const Int opt = option(), tray = hier::element(opt, kTray, "TRAY-1");
  const Int list1 = hier::record(tray)->fields.at("f*63a7d7d4-148b-40a4-b47f-35e3fd1118ae");
  const Int mark = hier::element(hier::element(opt, kMarker, "TRAY-1"), "aif*1249967a-7cff-4aaa-960e-69bfe121cecf", 3);
  write();
  // Read through the tray handle from before the second write, so the section's record must
  // survive while its stage list is replaced by a new one.
  const Int list2 = hier::record(tray)->fields.at("f*63a7d7d4-148b-40a4-b47f-35e3fd1118ae");
  EXPECT_NE(list1, list2);
  EXPECT_EQ(hier::record(list1), nullptr) << "the old stage list is gone";
  EXPECT_EQ(hier::element(hier::element(opt, kMarker, "TRAY-1"), "aif*1249967a-7cff-4aaa-960e-69bfe121cecf", 3), mark);
  EXPECT_EQ(option(), opt);
}

// With the first total zero the option gets the stage count alone; without sections nothing.
TEST_F(Internals, OptionTotalsStopAtTheFirstZero) {
  // All three entries missing make the sum zero, and the single value left on the option is the
  // stage count.
  rlist(2558, {DMS_RGLOB.r(dmsw::RMISS), DMS_RGLOB.r(dmsw::RMISS), DMS_RGLOB.r(dmsw::RMISS)});
  write();
  const hier::Record* r = hier::record(option());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->values.size(), 1u);
  // Clears the tree first, since the option's value from the write above would otherwise still be
  // there to find.
  hier::reset();
  iv(2484) = 0;
  write();
  ASSERT_NE(option(), 0);
  EXPECT_TRUE(hier::record(option())->values.empty());
  EXPECT_TRUE(hier::record(option())->arrays.empty());
}

TEST_F(Internals, WithoutAHierarchyNothingIsWritten) {
  // Resetting with false leaves no tree to write to, so the writer must return without creating a
  // block record or releasing a handle.
  hier::reset(false);
  write();
  EXPECT_EQ(hier::block_record(blk), 0);
  EXPECT_EQ(hier::releases(), 0);
}

}  // namespace
}  // namespace kdx
