// The column's shape is read from the records once: the words land in the fields that name them,
// and the two Newton systems and the rate-based structure see the same counts and switches.
#include <gtest/gtest.h>

#include "engine/dms/dms.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/layout.h"
#include "src/newton3p/layout.h"
#include "src/ratebased/structure/layout.h"
#include "src/records/records.h"
#include "src/shared/column_shape.h"
#include "tests/support/records.h"

using namespace kdx;

namespace {

// A three-phase column of 9 stages and a decanter, 4 components and a solid, a pumparound and a
// thermosyphon loop, in equation-oriented mode with the specifications in the system. The words
// are written at the positions the column set-up stores them, each with a value of its own.
struct ShapeWords : ::testing::Test {
  void SetUp() override {
    dms::reset(1 << 12);
    test::reset_records();
    DMS_NCOMP.i(1) = 6;
    TPSR_RD3X1.i(1) = 4, TPSR_RD3X1.i(2) = 9, TPSR_RD3X1.i(4) = 1, TPSR_RD3X1.i(5) = 10, TPSR_RD3X1.i(6) = 12;
    TPSR_RDR3X1.i(1) = 2, TPSR_RDR3X1.i(2) = 1, TPSR_RDR3X1.i(3) = 5, TPSR_RDR3X1.i(4) = 7;
    TPSR_RDR3X1.i(8) = 1, TPSR_RDR3X1.i(9) = 3;
    KDXR_RDNSLD.i(1) = 5, KDXR_RDNSLD.i(2) = 1;
    KDXR_RDQSTM.i(1) = 1, KDXR_RDQSTM.i(2) = 2;
    KDXR_KDXC32.i(6) = 1, KDXR_KDXC32.i(7) = 2;
    KDXR_RDREA6.i(3) = 2, KDXR_RDREA6.i(4) = 3, KDXR_RDREA6.i(5) = 4;
    KDXR_RDR3X2.i(4) = 4;
    KDXR_RDRFRM.i(1) = 2;
    KDXR_RDOFFS.i(1) = 11, KDXR_RDOFFS.i(2) = 13;
    UU_STEXTR.i(2) = 1;
    KDXR_RDREA8.i(3) = 1, KDXR_RDREA8.i(4) = 1, KDXR_RDREA8.i(6) = 1, KDXR_RDREA8.i(8) = 1;
    UU_KDXC13.i(1) = 3;
    UU_KDXEFF.i(4) = 1;
    PXDN_RDR3X4.i(1) = 1, PXDN_RDR3X4.i(4) = 1;
    UU_KDXC17.i(11) = 2;
    KDXR_RDREA9.i(7) = -1, KDXR_RDREA9.i(16) = 2;
    KDXR_RDR3X6.i(1) = 1, KDXR_RDR3X6.i(3) = 9, KDXR_RDR3X6.i(5) = 2;
  }
  void TearDown() override { test::reset_records(); }
};

TEST_F(ShapeWords, EachWordLandsInItsField) {
  const ColumnShape c = ColumnShape::read();
  EXPECT_EQ(c.nc, 4);
  EXPECT_EQ(c.nstg, 9);
  EXPECT_EQ(c.ndec, 1);
  EXPECT_EQ(c.nsd, 10);
  EXPECT_EQ(c.nitem, 12);
  EXPECT_EQ(c.nctot, 5);
  EXPECT_EQ(c.nsolid, 1);
  EXPECT_EQ(c.nfeed, 2);
  EXPECT_EQ(c.npa, 1);
  EXPECT_EQ(c.pareal, 5);
  EXPECT_EQ(c.pawords, 7);
  EXPECT_EQ(c.npitem, 1);
  EXPECT_EQ(c.nprod, 3);
  EXPECT_EQ(c.nqin, 1);
  EXPECT_EQ(c.nqout, 2);
  EXPECT_EQ(c.nvary, 1);
  EXPECT_EQ(c.nspec, 2);
  EXPECT_EQ(c.nsec, 2);
  EXPECT_EQ(c.ncomp, 6);
  EXPECT_EQ(c.ktop, 2);
  EXPECT_EQ(c.ncvap, 3);
  EXPECT_EQ(c.ncliq, 4);
  EXPECT_EQ(c.ncliq2, 4);
  EXPECT_EQ(c.kform, 2);
  EXPECT_EQ(c.offs_var, 11);
  EXPECT_EQ(c.offs_eqn, 13);
  EXPECT_TRUE(c.eo);
  EXPECT_TRUE(c.simult);
  EXPECT_TRUE(c.feed_vary);
  EXPECT_TRUE(c.flashes);
  EXPECT_TRUE(c.fractions);
  EXPECT_FALSE(c.rigorous);
  EXPECT_FALSE(c.fw);
  EXPECT_EQ(c.water, 3);
  EXPECT_TRUE(c.tv);
  EXPECT_TRUE(c.tsr);
  EXPECT_FALSE(c.subcool);
  EXPECT_EQ(c.bottom, 2);
  EXPECT_EQ(c.rea9[7], -1);
  EXPECT_EQ(c.rea9[16], 2);
  EXPECT_EQ(c.r3x6[3], 9);
}

// A switch is its word's bit 0: an even value leaves it clear.
TEST_F(ShapeWords, SwitchesAreBitZero) {
  KDXR_RDREA8.i(3) = 2, KDXR_RDREA8.i(2) = 3, UU_STEXTR.i(2) = 4;
  const ColumnShape c = ColumnShape::read();
  EXPECT_FALSE(c.simult);
  EXPECT_TRUE(c.rigorous);
  EXPECT_FALSE(c.eo);
}

TEST_F(ShapeWords, TheThreeSystemsSeeOneShape) {
  const cmb::Shape two = cmb::Shape::read();
  const rd3::Shape three = rd3::Shape::read();
  const vt::Shape rate = vt::Shape::read();
  for (const Int nc : {two.nc, three.nc, rate.nc}) EXPECT_EQ(nc, 4);
  for (const Int n : {two.nstg, three.nstg, rate.nstg}) EXPECT_EQ(n, 9);
  for (const Int n : {two.nfeed, three.nin, rate.nin}) EXPECT_EQ(n, 2);
  for (const Int n : {two.nprod, three.nout, rate.nout}) EXPECT_EQ(n, 3);
  for (const Int n : {two.ktop, three.cc, rate.cc}) EXPECT_EQ(n, 2);
  for (const Int n : {two.ndspec, three.ndspec, rate.nds}) EXPECT_EQ(n, 2);
  for (const Int n : {two.nsec, three.nsec, rate.npsec}) EXPECT_EQ(n, 2);
  for (const bool b : {two.eo, three.sv, rate.sv}) EXPECT_TRUE(b);
  for (const bool b : {two.dsin, three.dsin, rate.dsin}) EXPECT_TRUE(b);
  for (const bool b : {two.ffac, three.fr, rate.ffvar}) EXPECT_TRUE(b);
  for (const bool b : {three.tsr, rate.tsr}) EXPECT_TRUE(b);
  EXPECT_EQ(two.ncliq, three.ncl1);
  EXPECT_EQ(two.ncvap, three.ncv);
  EXPECT_EQ(two.kform, three.form);
  // Both Newton systems put a total flow after each phase's component flows (formulation 2).
  EXPECT_EQ(three.nb1, 4 + 1);
  EXPECT_EQ(three.nbv, 3 + 1);
  EXPECT_EQ(three.nb2, 4 + 1);
  EXPECT_TRUE(two.kliqsq);
  // The rate-based structure counts its utility positions past the stages and decanters: the
  // pumparound and the thermosyphon loop.
  EXPECT_EQ(rate.nut, 2);
  EXPECT_EQ(rate.npa, 1);
  EXPECT_EQ(two.nsv, 4 + 5);  // a stream holds mole fractions: NC + 5 words
}

}  // namespace
