// Where a block keeps its stream and utility variables for the equation-oriented framework:
// variable spans of inlets and outlets, utility positions, and utility duties and temperatures.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/records.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/pdfblk/pdfblk.h"
#include "engine/uu/uu.h"
#include "src/koldrax.h"
#include "tests/support/vectors.h"

using kdx::Int;
using kdx::Real;
using kdx::Word;

namespace {

// A block record: L + 16/21 inlets and inlet heat streams, L + 18/22 outlets and outlet heat
// streams, INTV from L + 40 (word 103 the column's component count, 1304 the formulation).
struct VlocRec {
  Int ptr = 0, l = 0;
  VlocRec(Int ncomp, Int form, Int nin, Int nqin, Int nout, Int nqout) {
    Int len = 40 + 1400, off = 0;
    DMS_ALLOCI(&len, &ptr, &off);
    l = off;
    for (Int k = 0; k < len; ++k) kdx::dms::plex(l + k).i = 0;  // the store hands back used words
    kdx::dms::plex(l).i = l;  // word 1 of a block record: its own offset
    kdx::dms::plex(l + 13).i = 40;
    kdx::dms::plex(l + 16).i = nin;
    kdx::dms::plex(l + 21).i = nqin;
    kdx::dms::plex(l + 18).i = nout;
    kdx::dms::plex(l + 22).i = nqout;
    kdx::dms::plex(l + 40 + 103 - 1).i = ncomp;
    kdx::dms::plex(l + 40 + 1304 - 1).i = form;
  }
};

struct Span {
  Int first, last;
  bool operator==(const Span&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Span& s) { return os << s.first << ".." << s.last; }

Span in(const VlocRec& r, Int n) {
  Span s{-1, -1};
  KDXRUTL_SIN_VLOC(&r.ptr, &n, &s.first, &s.last);
  return s;
}
Span out(const VlocRec& r, Int n) {
  Span s{-1, -1};
  KDXRUTL_SOUT_VLOC(&r.ptr, &n, &s.first, &s.last);
  return s;
}

class VariableSpans : public testing::Test {
 protected:
  void SetUp() override {
    kdx::test::reset_records();
    kdx::dms::reset();
    kdx::pdfblk::reset();  // block options are kept per block pointer, which the store reuses
  }
};

TEST_F(VariableSpans, MaterialStreamsTakeTheirVariablesHeatStreamsOneEach) {
  const VlocRec r(3, 1, 3, 1, 2, 1);  // eight variables a material stream
  EXPECT_EQ(in(r, 1), (Span{1, 8}));
  EXPECT_EQ(in(r, 2), (Span{9, 16}));
  EXPECT_EQ(in(r, 3), (Span{17, 17}));
  EXPECT_EQ(out(r, 1), (Span{18, 25}));
  EXPECT_EQ(out(r, 2), (Span{26, 26}));
}

TEST_F(VariableSpans, TheSmallerFormulationHasThreeVariablesBeyondTheComponents) {
  const VlocRec r(3, 0, 1, 0, 2, 0);
  EXPECT_EQ(in(r, 1), (Span{1, 6}));
  EXPECT_EQ(out(r, 2), (Span{13, 18}));
}

TEST_F(VariableSpans, OutsideTheListsOrWithoutABlockNothing) {
  const VlocRec r(3, 1, 2, 0, 1, 0);
  EXPECT_EQ(in(r, 0), (Span{0, 0}));
  EXPECT_EQ(in(r, 3), (Span{0, 0}));
  EXPECT_EQ(out(r, 2), (Span{0, 0}));
  Int zero = 0, n = 1;
  Span s{-1, -1};
  KDXRUTL_SIN_VLOC(&zero, &n, &s.first, &s.last);
  EXPECT_EQ(s, (Span{0, 0}));
}

// Utilities: INTV and REALV of one block.
class Utilities : public testing::Test, public kdx::test::InputVectors {
 protected:
  Utilities() : InputVectors(2000) {
    I(1) = 5;
    I(107) = 1500;  // stage temperatures
    for (Int s = 1; s <= 5; ++s) R(1500 + s - 1) = 300.0 + 10.0 * s;
    for (int w : {210, 404, 102, 1001}) I(w) = 0;
  }
  Span offsets(Int kind, Int stage, const char* pa = "", Int selector = 0) {
    Span s{-7, -7};
    Word id[2] = {kdx::pack4(pa), kdx::pack4("")};
    Word x{};
    KDXRUTL_UTL_OFFSETS(&kind, &stage, id, &x, &s.first, &s.last, &selector, &x, intv.data());
    return s;
  }
  struct Answer {
    Real duty, tin, tout;
  };
  Answer dutito(Int kind, Int stage, const char* pa = "", Int status = 0) {
    Answer a{-1.0, 0.0, 0.0};
    Word id[2] = {kdx::pack4(pa), kdx::pack4("")};
    Word x{};
    Int a17 = 0;
    KDXRUTL_UTL_DUTITO(&x, &kind, &stage, id, &x, &x, intv.data(), &x, realv.data(), &a.duty, &a.tin, &a.tout, &x, &x,
                       &x, &x, &a17, &status);
    return a;
  }
  // A pumparound named pa as number p at entry j of the utility list.
  void pumparound(const char* pa) {
    I(404) = 1;
    I(396) = 1600;
    I(1600) = 2;  // pumparound 2
    I(981) = 1610;
    I(1612) = kdx::pack4(pa).i;
    I(1613) = kdx::pack4("").i;
    for (int w : {398, 399, 400}) I(w) = 1620 + (w - 398);
    I(1620) = 31, I(1621) = 32, I(1622) = 33;
    I(802) = 1630;
    I(1631) = 4;  // draw stage of pumparound 2
    I(1037) = 1640;
    R(1641) = -2.5e5;
    I(1038) = 1650;
    R(1651) = 320.0;
  }
};

TEST_F(Utilities, CondenserAndReboilerPositionsAreFixed) {
  EXPECT_EQ(offsets(4, 0), (Span{222, 224}));
  EXPECT_EQ(offsets(4, 0, "", 6), (Span{223, 224}));
  EXPECT_EQ(offsets(5, 0), (Span{225, 227}));
  EXPECT_EQ(offsets(5, 0, "", 6), (Span{226, 227}));
  EXPECT_EQ(offsets(3, 2), (Span{-7, -7}));
  EXPECT_EQ(offsets(9, 2), (Span{-7, -7}));
}

TEST_F(Utilities, StageUtilitiesAreFoundByTheirStage) {
  I(210) = 2;
  I(201) = 1700;
  I(1700) = 2, I(1701) = 4;
  for (int w : {203, 204, 205}) I(w) = 1710 + 2 * (w - 203);
  I(1711) = 41, I(1713) = 42, I(1715) = 43;
  EXPECT_EQ(offsets(1, 4), (Span{41, 43}));
  EXPECT_EQ(offsets(1, 4, "", 6), (Span{42, 43}));
  EXPECT_EQ(offsets(1, 3), (Span{-7, -7}));
  pumparound("PA2");
  EXPECT_EQ(offsets(2, 0, "PA2"), (Span{31, 33}));
  EXPECT_EQ(offsets(2, 0, "PA2", 6), (Span{32, 33}));
  EXPECT_EQ(offsets(2, 0, "PA9"), (Span{-7, -7}));
}

TEST_F(Utilities, DutiesAndTemperaturesFromTheResults) {
  R(88) = -1.0e6;
  R(95) = -1.0e4;
  R(89) = 1.2e6;
  auto c = dutito(4, 0);
  EXPECT_DOUBLE_EQ(c.duty, -1.01e6);
  EXPECT_DOUBLE_EQ(c.tin, 320.0);
  EXPECT_DOUBLE_EQ(c.tout, 310.0);
  auto r = dutito(5, 0);
  EXPECT_DOUBLE_EQ(r.duty, 1.2e6);
  EXPECT_DOUBLE_EQ(r.tin, 340.0);
  EXPECT_DOUBLE_EQ(r.tout, 350.0);
  I(1001) = 1;
  I(988) = 1700;
  I(1700) = 3;
  I(989) = 1710;
  R(1710) = 5.0e4;
  auto h = dutito(1, 3);
  EXPECT_DOUBLE_EQ(h.duty, 5.0e4);
  EXPECT_DOUBLE_EQ(h.tin, 330.0);
  EXPECT_DOUBLE_EQ(h.tout, 330.0);
  pumparound("PA2");
  auto p = dutito(2, 0, "PA2");
  EXPECT_DOUBLE_EQ(p.duty, -2.5e5);
  EXPECT_DOUBLE_EQ(p.tin, 340.0);
  EXPECT_DOUBLE_EQ(p.tout, 320.0);
}

TEST_F(Utilities, AStageInNoListLeavesTheDutyAndStillReportsTheStatus) {
  auto a = dutito(1, 2, "", -17);
  EXPECT_DOUBLE_EQ(a.duty, -1.0);
  EXPECT_EQ(a.tin, 1e35);
  EXPECT_EQ(a.tout, 1e35);
  EXPECT_EQ(kdx::uu::last_block_message().code, -17);
  EXPECT_FALSE(kdx::uu::last_block_message().text.empty());  // the status got its message
}

TEST_F(Utilities, CoolantStageWithoutResultsLeavesTheInletTemperatureOut) {
  I(102) = 1;
  I(85) = 1700;
  I(1700) = 2;
  auto a = dutito(6, 2);
  EXPECT_DOUBLE_EQ(a.tin, 320.0);
  EXPECT_DOUBLE_EQ(a.tout, 320.0);  // neither outlet temperature nor difference known
}

}  // namespace
