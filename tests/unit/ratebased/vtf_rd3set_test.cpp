// The rate-based request dispatcher's own protocol: the status it starts every request with, the
// codes that do nothing, the order vector, the scratch top it lends the residual and Jacobian
// services, and the requests it cannot serve yet failing by name rather than with status 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/ratebased/structure/structure.h"
#include "src/records/records.h"
#include "src/shared/not_built.h"
#include "tests/support/messages.h"
#include "tests/support/records.h"

namespace kdx::test {
namespace {

class Rd3setProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    dms::reset(1 << 12);
    dms::clear_messages();
    reset_records();
    vt::install_column(nullptr);
    UU_KDXRC1.i(uurc1::LEVEL) = 5;  // the block's messages are written
    VTF_VTFWRK.i(vtfwrk::SCRATCH) = 500;
  }
  void TearDown() override { reset_records(); }
  // One request with the order vector and the stage-start list in a work area of its own.
  Int request(Int code, Int neqn = 0, std::vector<Int>* order = nullptr) {
    Int nvar = 13, nnz = 0, zero = 0, st = 5;
    Real err = 0;
    std::vector<Int> intv(600, 0);
    VTF_RD3SET(nvar, nullptr, nullptr, nullptr, nullptr, nullptr, neqn, nullptr, nullptr, nnz, nullptr, nullptr,
               order ? order->data() : nullptr, nullptr, nullptr, nullptr, nullptr, intv.data(), nullptr,
               iwork.data(), nullptr, zero, zero, zero, err, code, st, nullptr, nullptr);
    EXPECT_EQ(nvar, 13);
    return st;
  }
  std::vector<Int> iwork = std::vector<Int>(40, 0);
};

TEST_F(Rd3setProtocol, CodesWithoutAServiceClearTheStatusAndChangeNothing) {
  for (Int code : {9, 12, -1}) {
    EXPECT_EQ(request(code), 0) << code;
    EXPECT_EQ(VTF_VTFWRK.i(vtfwrk::SCRATCH), 500);
  }
  EXPECT_TRUE(dms::messages().empty());
}

// Every position's block of rows ends with a negative entry; an empty first block marks nothing.
TEST_F(Rd3setProtocol, OrderVectorMarksTheEndOfEveryBlock) {
  struct Case {
    Int neqn;
    std::vector<Int> starts, order;
  };
  const Case cases[] = {
      {10, {1, 4, 7, 9}, {1, 2, -3, 4, 5, -6, 7, -8, 9, -10}},
      {8, {1, 5, 9}, {1, 2, 3, -4, 5, 6, 7, -8}},
      {4, {1, 1, 3}, {1, -2, 3, -4}},
  };
  for (const Case& c : cases) {
    TPSR_RD3X1.i(rd3x1::NENTRY) = Int(c.starts.size()) - 1;
    VTF_VTFWRK.i(vtfwrk::EQSTART) = 11;
    for (size_t k = 0; k < c.starts.size(); ++k) iwork[10 + k] = c.starts[k];
    std::vector<Int> order(static_cast<size_t>(c.neqn), 0);
    EXPECT_EQ(request(7, c.neqn, &order), 0);
    EXPECT_EQ(order, c.order);
  }
}

// The residuals and the Jacobian of a block without rate-based arrays fail as every walking
// request does, and the scratch top they borrowed is back where it was.
TEST_F(Rd3setProtocol, ResidualAndJacobianRequestsFailByNameAndGiveTheScratchBack) {
  TPSR_RD3X1.i(rd3x1::NC) = 3;
  const struct {
    Int code, status;
    const char* routine;
  } cases[] = {{5, 1, "VTRD3SET"}, {6, 1, "VTRD3SET"}};
  for (const auto& c : cases) {
    dms::clear_messages();
    EXPECT_EQ(request(c.code), c.status);
    EXPECT_EQ(VTF_VTFWRK.i(vtfwrk::SCRATCH), 500);
    ASSERT_FALSE(dms::messages().empty());
    EXPECT_EQ(dms::messages().back().routine, c.routine);
  }
}

// A block whose rate-based arrays were never laid out has no column to walk: each walking
// request fails by name; none answers with an empty system.
TEST_F(Rd3setProtocol, WalkingRequestsWithoutTheColumnArraysFail) {
  for (Int code : {0, 1, 2, 3, 4, 5, 11}) {
    dms::clear_messages();
    EXPECT_EQ(request(code), 1) << code;
    EXPECT_NE(message_text().find("RATE-BASED COLUMN ARRAYS ARE NOT SET UP"), std::string::npos) << code;
  }
}

// Scaling is no request of any solve: it fails with its message and the process goes on.
TEST_F(Rd3setProtocol, ScalingRequestFailsWithItsMessage) {
  UU_KDXRC1.i(uurc1::LEVEL) = 5;
  EXPECT_EQ(request(10), 1);
  EXPECT_NE(message_text().find("ICFLAG=10/Scale is not implemented"), std::string::npos) << message_text();
}

}  // namespace
}  // namespace kdx::test
