// Specification flags of a block for the equation-oriented framework: from the block's flag file
// in the run's folder, or from the block's option words; the formulation word; the fixed list of
// special INTV words; and the file name that outside input (the block ID) cannot bend.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/pdfblk/pdfblk.h"
#include "engine/uu/uu.h"
#include "src/koldrax.h"
#include "tests/support/vectors.h"

using kdx::Int;
using kdx::Real;
using kdx::Word;
namespace fs = std::filesystem;

namespace {

constexpr Int kLen = 3000;
constexpr Int kL1127 = 2600, kL1128 = 2620, kL1129 = 2640, kL2260 = 2660, kHeat = 2680, kCool = 2690,
              kSpecs = 2700, kPres = 2710;

class FlagFile : public ::testing::Test, public kdx::test::InputVectors {
 protected:
  FlagFile() : InputVectors(kLen) {
    // One folder per test: ctest runs the tests of this fixture side by side.
    dir = fs::path(testing::TempDir()) /
          ("kdx_kolfsp_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    kdx::uu::set_block_file_folder(dir.string());
    I(1) = 6;
    I(1127) = kL1127;
    I(1128) = kL1128;
    I(1129) = kL1129;
    I(2260) = kL2260;
    I(988) = kHeat;
    I(1001) = 0;
    I(562) = kCool;
    I(587) = 0;
    I(2192) = kSpecs;
    I(2205) = 0;
    I(68) = kPres;
    I(70) = 0;
    for (Int s = 1; s <= 6; ++s) I(kL1127 + s - 1) = I(kL1128 + s - 1) = I(kL1129 + s - 1) = 1;
    for (Int j = 1; j <= 4; ++j) I(kL2260 + j - 1) = 0;
    for (int w = 1278; w <= 1302; ++w) I(w) = 0;
  }
  ~FlagFile() override {
    kdx::uu::set_block_file_folder(".");
    fs::remove_all(dir);
  }

  void write(const std::string& name, const std::vector<std::string>& records) {
    std::ofstream f(dir / name);
    f << "SPECIFICATION FLAGS OF THE BLOCK\n";
    for (const auto& r : records) f << r << '\n';
  }
  // Records of flags 1..20 all false, with some set.
  static std::vector<std::string> flags(std::vector<int> set) {
    std::vector<std::string> r(20, "FALSE");
    for (int f : set) r[static_cast<size_t>(f - 1)] = "TRUE ";
    return r;
  }
  void run(const std::string& id = "T1") {
    Word w[2] = {kdx::pack4(id.substr(0, std::min<size_t>(4, id.size()))),
                 kdx::pack4(id.size() > 4 ? id.substr(4) : "")};
    Word a[4]{};
    KDXR_KOLFSP(w, &a[0], &a[1], &a[2], &a[3], intv.data(), realv.data());
  }
  Int list(Int at, Int k) { return I(at + k - 1); }

  fs::path dir;
};

TEST_F(FlagFile, SimpleFlagsSetTheirWordsInAnyCase) {
  auto r = flags({1, 5, 6, 11, 12, 13, 14, 15});
  r[0] = "true ";
  r[1] = "TRUE-";  // not a blank after TRUE: not set
  write("T1.KOLDRAX.SPC", r);
  run();
  EXPECT_EQ(I(1152), -1);
  EXPECT_EQ(I(1153), kdx::dms::kIntMissing);
  EXPECT_EQ(I(1156), -1);
  EXPECT_EQ(I(1144), 2);
  EXPECT_EQ(I(1149), 2);
  EXPECT_EQ(list(kL1129, 1), 2);
  EXPECT_EQ(list(kL1129, 6), 2);
  EXPECT_EQ(list(kL1129, 3), 1);
  EXPECT_EQ(I(1142), 2);
  EXPECT_EQ(I(1143), 2);
}

TEST_F(FlagFile, HeaterFlagWithoutStagesTakesTheHeaterList) {
  I(1001) = 2;
  I(kHeat) = 2;
  I(kHeat + 1) = 9;  // past the column: the bottom stage
  write("T1.KOLDRAX.SPC", flags({16}));
  run();
  EXPECT_EQ(list(kL1129, 2), 2);
  EXPECT_EQ(list(kL1129, 6), 2);
  EXPECT_EQ(list(kL1129, 3), 1);
}

TEST_F(FlagFile, HeaterFlagWithStagesTakesThoseAlone) {
  I(1001) = 1;
  I(kHeat) = 2;
  auto r = flags({16, 17});
  r.insert(r.begin() + 16, {"    3", "    5", "   40"});  // 40 lies outside the column: ignored
  write("T1.KOLDRAX.SPC", r);
  I(kL1127 + 3) = 0;
  run();
  EXPECT_EQ(list(kL1129, 3), 2);
  EXPECT_EQ(list(kL1129, 5), 2);
  EXPECT_EQ(list(kL1129, 2), 1);  // the heater list is not used
  // Flag 17 read after the stage numbers: the interior stages with a positive entry.
  EXPECT_EQ(list(kL1127, 4), 0);
  EXPECT_EQ(list(kL1127, 1), 1);
  EXPECT_EQ(list(kL1127, 2), 2);
  EXPECT_EQ(list(kL1127, 5), 2);
  EXPECT_EQ(list(kL1127, 6), 1);
}

TEST_F(FlagFile, SpecificationFlagTakesNumbersOrTheActiveSpecifications) {
  I(2205) = 3;
  I(kSpecs) = 1, I(kSpecs + 1) = 0, I(kSpecs + 2) = 1;
  auto r = flags({18, 19, 20});
  r.insert(r.begin() + 19, {"    2", "     "});  // a blank record ends the numbers and is flag 20
  write("T1.KOLDRAX.SPC", r);
  R(86) = 5.0;
  run();
  EXPECT_EQ(list(kL2260, 2), 2);
  EXPECT_EQ(list(kL2260, 1), 0);
  EXPECT_EQ(list(kL2260, 3), 0);
  EXPECT_NE(I(1157), 2);  // the blank record stood for flag 20
  for (Int s = 2; s <= 6; ++s) EXPECT_EQ(list(kL1128, s), 2) << s;
  EXPECT_EQ(list(kL1128, 1), 1);
}

TEST_F(FlagFile, AFileThatEndsEarlyLeavesTheRestUnset) {
  write("T1.KOLDRAX.SPC", {"TRUE ", "FALSE", "TRUE "});
  R(62) = 1000.0;  // the drop per stage that flag 3 makes an unknown
  run();
  EXPECT_EQ(I(1152), -1);
  EXPECT_EQ(I(1154), -1);
  EXPECT_EQ(I(1144), kdx::dms::kIntMissing);
}

// Flags 3 and 4 name one unknown, the drop below stage 2: from the file as from the option
// words, it is the drop the input gives, never the one it leaves out (which would run the
// column with no drop at all).
TEST_F(FlagFile, TheDropFlagsTakeTheDropTheInputGives) {
  struct Case {
    std::vector<int> set;
    bool per_stage;      // the input gives a drop per stage (else over the column)
    Int stage, column;   // words 1154 and 1155 after the call
  };
  const Int m = kdx::dms::kIntMissing;
  const Case cases[] = {{{3, 4}, false, m, -1}, {{3, 4}, true, -1, m}, {{3}, false, m, m},
                        {{4}, true, m, m},       {{3}, true, -1, m},   {{4}, false, m, -1}};
  for (bool file : {true, false})
    for (const Case& k : cases) {
      I(1154) = I(1155) = m;
      R(62) = k.per_stage ? 1000.0 : DMS_RGLOB.r(kdx::dmsw::RMISS);
      R(63) = k.per_stage ? DMS_RGLOB.r(kdx::dmsw::RMISS) : 5000.0;
      I(1280) = I(1281) = 0;
      if (file) {
        write("T1.KOLDRAX.SPC", flags(k.set));
      } else {
        fs::remove(dir / "T1.KOLDRAX.SPC");
        for (int f : k.set) I(1277 + f) = 2;
      }
      run();
      const std::string what = std::string(file ? "file" : "options") + (k.per_stage ? ", per stage" : ", column") +
                               ", flags " + std::to_string(k.set.front()) + (k.set.size() > 1 ? "+4" : "");
      EXPECT_EQ(I(1154), k.stage) << what;
      EXPECT_EQ(I(1155), k.column) << what;
    }
}

TEST_F(FlagFile, WithoutAFileTheOptionWordsDecide) {
  I(1278) = 2;             // flag 1
  I(1279) = 2;             // flag 2: no stage 2 pressure, no DP-COND: not set
  I(1280) = 2;             // flag 3: DP-COL given
  I(1281) = 2;             // flag 4: not without DP-COL
  R(62) = 1000.0;
  I(1289) = 2;             // flag 12: stage 1 unless a coolant stage
  I(1290) = 2;             // flag 13: the bottom, which is a coolant stage
  I(587) = 1;
  I(kCool) = 6;
  I(1302) = 2;
  I(1296) = 2;             // flag 19
  I(2205) = 2;
  I(kSpecs) = 1, I(kSpecs + 1) = 1;
  run();
  EXPECT_EQ(I(1152), -1);
  EXPECT_EQ(I(1153), kdx::dms::kIntMissing);
  EXPECT_EQ(I(1154), -1);
  EXPECT_EQ(I(1155), kdx::dms::kIntMissing);
  EXPECT_EQ(list(kL1129, 1), 2);
  EXPECT_EQ(list(kL1129, 6), 1);
  EXPECT_EQ(I(1312), 2);
  EXPECT_EQ(list(kL2260, 1), 2);
  EXPECT_EQ(list(kL2260, 2), 2);
}

TEST_F(FlagFile, WithoutAFileWord1301TakesTheFirstFourFlagsOver) {
  I(1301) = 2;
  I(1278) = 2;
  I(1279) = 2;
  I(70) = 1;
  I(kPres) = 2;
  run();
  EXPECT_EQ(I(1311), 2);
  EXPECT_EQ(I(1152), kdx::dms::kIntMissing);
  EXPECT_EQ(I(1153), kdx::dms::kIntMissing);
  I(1301) = 0;
  run();
  EXPECT_EQ(I(1152), -1);
  EXPECT_EQ(I(1153), -1);  // stage 2 in the pressure list
}

TEST_F(FlagFile, AnIdThatIsNoPlainNameReadsNoFile) {
  // A file that a crafted ID could reach outside the folder, and one inside it.
  write("X.KOLDRAX.SPC", flags({1}));
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "sub" / "..KOLDRAX.SPC") << "H\nTRUE \n";
  run("../X");
  EXPECT_EQ(I(1152), kdx::dms::kIntMissing);
  run("sub/");
  EXPECT_EQ(I(1152), kdx::dms::kIntMissing);
  EXPECT_EQ(kdx::uu::block_file_name("A B", "KOLDRAX", "SPC"), "");
  EXPECT_EQ(kdx::uu::block_file_name("T-1_A", "KOLDRAX", "SPC"), "T-1_A.KOLDRAX.SPC");
  run("X");
  EXPECT_EQ(I(1152), -1);
}

TEST_F(FlagFile, UnitsGoBackWithOrWithoutAFile) {
  write("T1.KOLDRAX.SPC", flags({}));
  for (int k = 0; k < 50; ++k) run(k % 2 ? "T1" : "T2");
  Int unit = 0, second = 0;
  QRO_GETIOC(&unit, &second);
  EXPECT_EQ(unit, 60);  // every unit was released
  QRO_FREIOC(&unit);
}

TEST_F(FlagFile, FormulationWordFollowsTheFrameworkAnswer) {
  // A block another test described may sit at the pointer the data store hands out again.
  kdx::pdfblk::reset();
  Int ptr = 0, len = 10, off = 0;
  DMS_ALLOCI(&len, &ptr, &off);
  Word id[2] = {kdx::pack4("T1"), kdx::pack4("")};
  kdx::dms::register_block(id, ptr);
  I(1304) = 7;
  run();
  EXPECT_EQ(I(1304), 7);  // no answer: unchanged
  kdx::pdfblk::Block b;
  b.stream_form = 4;
  b.stream_form_set = true;
  kdx::pdfblk::set_block(ptr, b);
  run();
  EXPECT_EQ(I(1304), 0);
  b.stream_form = 2;
  kdx::pdfblk::set_block(ptr, b);
  run();
  EXPECT_EQ(I(1304), 2);
  kdx::pdfblk::reset();
}

TEST(SpecialWords, EightWordsThenZeros) {
  Int list[10];
  std::fill(list, list + 10, -5);
  Int n = 10;
  KDXR_KOLLOC(&n, list);
  EXPECT_EQ(std::vector<Int>(list, list + 10), (std::vector<Int>{158, 1101, 1111, 116, 294, 103, 1175, 1176, 0, 0}));
}

}  // namespace
