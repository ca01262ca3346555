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

// Edits worked by hand from the run-time's rules. Fw.0 keeps its point. Gw.d takes the fixed form
// F(w-4).(d-s) and four blanks when the value rounded to d digits is 0.ddd x 10^s with s in 0..d
// (zero as s = 1), else Ew.d; a scale factor kP moves the exponent form alone (k digits before the
// point and d-k+1 after, or -k zeros after it, exponent lowered by k). A value that rounds to zero
// keeps no sign.
TEST(Format, EditDescriptorsAtTheirBoundaries) {
  const EditCase cases[] = {
      // F
      {fmt::F(999999.0, 10, 0), "   999999."},
      {fmt::F(101325.4, 14, 0), "       101325."},
      {fmt::F(0.4, 4, 0), "  0."},
      {fmt::F(-0.4, 4, 0), "  0."},
      {fmt::F(-2.6, 4, 0), " -3."},
      {fmt::F(0.0, 1, 0), "*"},
      {fmt::F(0.5, 3, 2), ".50"},
      {fmt::F(-0.5, 4, 2), "-.50"},
      {fmt::F(-0.0, 6, 2), "  0.00"},
      {fmt::F(9.995, 5, 2), " 9.99"},  // 9.995 is just below its decimal in binary
      {fmt::F(9.9951, 5, 2), "10.00"},
      {fmt::F(99.9951, 5, 2), "*****"},
      // E and scaled E
      {fmt::E(0.99999996, 14, 6), "  0.100000E+01"},
      {fmt::E(-1.5e-101, 13, 4), "  -0.1500-100"},
      {fmt::E(-1.5e-100, 13, 4), "  -0.1500E-99"},
      {fmt::E(1.5e200, 10, 4), "0.1500+201"},
      {fmt::E(1.5, 9, 4), ".1500E+01"},
      {fmt::E(-0.0, 12, 5), " 0.00000E+00"},
      {fmt::E(999999.7, 14, 6, 1), "  9.999997E+05"},
      {fmt::E(123.456, 12, 4, 2), "  12.346E+01"},
      {fmt::E(123.456, 12, 4, -1), "  0.0123E+04"},
      {fmt::E(0.0, 14, 6, 1), "  0.000000E+00"},
      {fmt::ES(9.9999996, 14, 6), "  1.000000E+01"},
      // G: the form follows the rounded value
      {fmt::G(999999.0, 14, 6), "   999999.    "},
      {fmt::G(999999.4, 14, 6), "   999999.    "},
      {fmt::G(999999.7, 14, 6), "  0.100000E+07"},
      {fmt::G(0.09999999, 14, 6), "  0.100000    "},
      {fmt::G(0.0999994, 14, 6), "  0.999994E-01"},
      {fmt::G(0.1, 14, 6), "  0.100000    "},
      {fmt::G(9.9999996, 14, 6), "   10.0000    "},
      {fmt::G(-99999.96, 14, 6), "  -100000.    "},
      {fmt::G(12345.0, 12, 5), "  12345.    "},
      {fmt::G(0.0, 14, 6), "   0.00000    "},
      {fmt::G(-0.0, 14, 6), "   0.00000    "},
      {fmt::G(1.0e-310, 14, 6), "  0.100000-309"},
      {fmt::G(-123456.0, 9, 6), "*********"},
      // scaled G: the fixed form is unscaled, the exponent form has one digit before the point
      {fmt::G(999999.0, 14, 6, 1), "   999999.    "},
      {fmt::G(999999.7, 14, 6, 1), "  9.999997E+05"},
      {fmt::G(0.09999999, 14, 6, 1), "  0.100000    "},
      {fmt::G(-0.05, 14, 6, 1), " -5.000000E-02"},
      {fmt::G(0.0, 14, 6, 1), "   0.00000    "},
      {fmt::G(12.5, 14, 6, 1), "   12.5000    "},
      {fmt::G(1.0e-5, 11, 4, 1), " 1.0000E-05"},
      {fmt::G(9999.6, 11, 4, 1), " 9.9996E+03"},
      {fmt::G(9999.4, 11, 4, 1), "  9999.    "},
      {fmt::G(0.0, 11, 4, 1), "  0.000    "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}
