// More named words of the sizing and rating library's records.
#pragma once

namespace kdx::tperr {         // TPSR_TPERR
constexpr int HYDRAULICS = 1;  // 0 when the stage hydraulics are usable and the rating runs
constexpr int WEEPING = 5;     // -1: a rated sieve tray runs below its weep point
constexpr int FLOODING = 6;    // -1: a rated section runs above 80 % of its flooding capacity
}  // namespace kdx::tperr
