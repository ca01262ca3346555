#include <gtest/gtest.h>

#include "core/format.h"
#include "core/record.h"
#include "core/text.h"
#include "core/views.h"

using namespace kdx;

TEST(Record, OneBasedWordsAndBounds) {
  Record<3> r{};
  r.i(1) = 7;
  r.r(3) = 2.5;
  EXPECT_EQ(r.w[0].i, 7);
  EXPECT_EQ(r.w[2].r, 2.5);
  EXPECT_THROW(r(0), BoundsError);
  EXPECT_THROW(r(4), BoundsError);
}

TEST(Record, FlagsAreTestedOnBitZero) {
  Record<2> r{};
  r.set(1, true);
  EXPECT_EQ(r.i(1), -1);
  EXPECT_TRUE(r.on(1));
  r.i(2) = 1;  // an odd value reads as true, an even one as false
  EXPECT_TRUE(r.on(2));
  r.i(2) = 2;
  EXPECT_FALSE(r.on(2));
}

TEST(Views, VectorAndColumnMajorMatrix) {
  Int a[6] = {1, 2, 3, 4, 5, 6};
  IVec v(a, 6);
  EXPECT_EQ(v(6), 6);
  EXPECT_THROW(v(7), BoundsError);
  EXPECT_EQ(v.sub(3, 2)(2), 4);
  EXPECT_THROW(v.sub(5, 3), BoundsError);
  IMat m(a, 2, 3);  // column-major: (2,1) is the second word
  EXPECT_EQ(m(2, 1), 2);
  EXPECT_EQ(m(1, 3), 5);
  EXPECT_THROW(m(3, 1), BoundsError);
  EXPECT_THROW(m(1, 4), BoundsError);
}

TEST(PackedText, FourCharactersAndFourBlanks) {
  Word w = pack4("UD");
  EXPECT_EQ(unpack4(w), "UD  ");
  const char* bytes = reinterpret_cast<const char*>(&w);
  EXPECT_EQ(std::string(bytes, 8), "UD      ");
  Name8 n = name8("UDL3II");
  EXPECT_EQ(unpack4(n.w[0]), "UDL3");
  EXPECT_EQ(unpack4(n.w[1]), "II  ");
  EXPECT_EQ(name8_text(n), "UDL3II");
}

struct EditCase {
  std::string got, want;
};

TEST(Format, FixedEditsMatchTheRunTime) {
  const EditCase cases[] = {
      {fmt::I(42, 5), "   42"},
      {fmt::I(123456, 4), "****"},
      {fmt::I(-7, 3), " -7"},
      {fmt::F(3.14159, 8, 3), "   3.142"},
      {fmt::F(-0.0004, 6, 2), "  0.00"},
      {fmt::F(1e10, 6, 2), "******"},
      {fmt::E(123.456, 12, 5), " 0.12346E+03"},
      {fmt::E(-0.00123, 12, 4), " -0.1230E-02"},
      {fmt::E(0.0, 10, 3), " 0.000E+00"},
      {fmt::ES(123.456, 12, 4), "  1.2346E+02"},
      {fmt::G(123.456, 15, 6), "    123.456    "},
      {fmt::G(0.5, 15, 6), "   0.500000    "},
      {fmt::G(1.0e-5, 15, 6), "   0.100000E-04"},
      {fmt::G(1.0e7, 15, 6), "   0.100000E+08"},
      {fmt::G(999999.6, 15, 6), "   0.100000E+07"},
      {fmt::A("ABCDEF", 4), "ABCD"},
      {fmt::A("AB", 4), "AB  "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}
