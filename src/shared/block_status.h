// The block statuses by name: word 5 of BLKCTL, and word 7 of UU_KDXRC1 while the run makes it.
// Each name is written once, in the list below; the constants and block_status_name come from it.
#pragma once
#include <string_view>

#include "core/types.h"

namespace kdx {

// The codes of the end-of-block code map (-1 to -68; a "Warning" name is the map's warning twin
// of the error with the same text), the further codes the end of the block folds onto them
// (-97 to -100, -1101) and the statuses without a table text (-9996 and below).
#define KDX_BLOCK_STATUSES(X)                                                                     \
  X(kFeedFlashFailed, -1)                                                                         \
  X(kMissingInput, -2)                                                                            \
  X(kInconsistentInput, -3)                                                                       \
  X(kInconsistentSetup, -4)                                                                       \
  X(kZeroFeed, -5)                                                                                \
  X(kCmbalFailed, -6)                                                                             \
  X(kGasLiquidFraction, -7)                                                                       \
  X(kColumnDriesUp, -8)                                                                           \
  X(kManipulatedOutOfBounds, -9)                                                                  \
  X(kComponentBalanceFailed, -10)                                                                 \
  X(kNoOverhead, -11)                                                                             \
  X(kSingleComponentFeed, -12)                                                                    \
  X(kLiquidSplitFailed, -13)                                                                      \
  X(kMassBalanceInfeasible, -14)                                                                  \
  X(kTopStageOneLiquid, -15)                                                                      \
  X(kSubcoolingAboveBubble, -16)                                                                  \
  X(kEnthalpyBalanceFailed, -17)                                                                  \
  X(kTimeOutFirst, -18)                                                                           \
  X(kTimeOutNext, -19)                                                                            \
  X(kMaxIterations, -20)                                                                          \
  X(kThermosyphonFailed, -21)                                                                     \
  X(kPackingSizingFailed, -22)                                                                    \
  X(kDecanterOneLiquid, -23)                                                                      \
  X(kCondenserSubcooled, -24)                                                                     \
  X(kCondenserSuperheated, -25)                                                                   \
  X(kDesignSpecOptimum, -26)                                                                      \
  X(kFeedPressureLow, -27)                                                                        \
  X(kProductFlashFailed, -28)                                                                     \
  X(kVapourDenser, -29)                                                                           \
  X(kHeatCurveInconsistent, -30)                                                                  \
  X(kLoadStreamInconsistent, -31)                                                                 \
  X(kKochRatingLimits, -32)                                                                       \
  X(kOnStageFeedFlashFailed, -33)                                                                 \
  X(kStabilityCheckFailed, -34)                                                                   \
  X(kKochSizingFailed, -35)                                                                       \
  X(kEquationOrientedErrors, -36)                                                                 \
  X(kEquationOrientedWarnings, -37)                                                               \
  X(kEquationOrientedErrorsLate, -38)                                                             \
  X(kKeySpecsApproximated, -39)                                                                   \
  X(kKeySpecsInconsistent, -40)                                                                   \
  X(kRatingSpecsIncomplete, -41)                                                                  \
  X(kKeyAndRatingSpecsIncomplete, -42)                                                            \
  X(kNqFirstCaseFailed, -43)                                                                      \
  X(kNqUserStop, -44)                                                                             \
  X(kNqNoChange, -45)                                                                             \
  X(kVantrelNotSquare, -46)                                                                       \
  X(kVantrelFailed, -47)                                                                          \
  X(kMassTransferFailed, -48)                                                                     \
  X(kMassTransferLimits, -49)                                                                     \
  X(kManipulatedOutOfBoundsWarning, -50)                                                          \
  X(kBottomHeatUnused, -51)                                                                       \
  X(kMixedFeedsNotReflashed, -52)                                                                 \
  X(kFeedFlashFailedWarning, -53)                                                                 \
  X(kPackingEfficiencyIgnored, -54)                                                               \
  X(kMassTransferReset, -55)                                                                      \
  X(kHoldupReset, -56)                                                                            \
  X(kVantrelSolids, -57)                                                                          \
  X(kSaltsMayPrecipitate, -58)                                                                    \
  X(kFeedFlashUnconverged, -59)                                                                   \
  X(kPressureNotUpdated, -60)                                                                     \
  X(kDesignSpecTolerance, -61)                                                                    \
  X(kVolatilityBypass, -62)                                                                       \
  X(kVolatilityBypassWarning, -63)                                                                \
  X(kCondensibilityBypass, -64)                                                                   \
  X(kCondensibilityBypassWarning, -65)                                                            \
  X(kCondenserSubcooledWarning, -66)                                                              \
  X(kCondenserSuperheatedWarning, -67)                                                            \
  X(kAqueousNotFirst, -68)                                                                        \
  X(kEnergyBalanceSingular, -97)                                                                  \
  X(kNoTimeToStart, -98)                                                                          \
  X(kNoTimeToContinue, -99)                                                                       \
  X(kNotConverged, -100)                                                                          \
  X(kBottomHeatIgnored, -1101)                                                                    \
  X(kBlockMassBalance, -9996)                                                                     \
  X(kNotBuilt, -9998)                                                                             \
  X(kPassPreset, -9999)

// Turns a list entry into a constant: X(kNotConverged, -100) becomes inline constexpr Int
// kNotConverged = -100. Being inline, the constants can be defined in a header that many sources
// include without clashing at link time. They are plain Int values rather than an enumeration, so
// they compare directly with the status words, and the compiler does not check that an Int holds a
// listed code.
#define KDX_BLOCK_STATUS_CONSTANT(name, code) inline constexpr Int name = code;
// Expands the list once to define the constants straight in namespace kdx, so their names must not
// collide with others there. A new status needs only a new row in the list, with a backslash at
// the end of each row but the last; the constant and the case in block_status_name both follow
// from it. The order of the rows affects neither. Only the helper macro is removed afterwards:
// KDX_BLOCK_STATUSES has to stay defined because block_status.cpp expands it again with its own
// helper.
KDX_BLOCK_STATUSES(KDX_BLOCK_STATUS_CONSTANT)
#undef KDX_BLOCK_STATUS_CONSTANT

// The name of a block status ("kNotConverged" for -100), "0" for 0, empty for a code no list
// holds, so that a message or a test can tell a status by what it means.
std::string_view block_status_name(Int status);

}  // namespace kdx
