// More named words of the sizing and rating library's records.
#pragma once

namespace kdx::tperr {         // TPSR_TPERR
constexpr int HYDRAULICS = 1;  // 0 when the stage hydraulics are usable and the rating runs
}  // namespace kdx::tperr
