// VTOFFL: the rate-based parameter and offset records (VT_VTGPAR, VT_VTIDX1, VT_VTIDXR,
// VTF_VTPRNT) from the block input, once per entry into the run driver.
//
// In:     INTV, REALV, WKOFFV (the work-space offsets), word 6 of BLKCTL (start option), the
//         calculation mode (VT_VTMODE word 2), the block message level (UU_KDXRC1 word 5).
// Out:    the four records; the block's 16-word state section in INTV (outside the rigorous
//         rate-based mode it records that no rate-based solve has completed).
// Status: none; missing inputs are loaded as they stand apart from the replacements below.
// Kept:   none.
#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/dms/lclist.h"
#include "engine/uu/uu.h"
#include "src/ratebased/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {
namespace {

// VT_VTIDX1 words and the INTV words they are loaded from (0: a WKOFFV word, below).
constexpr int kIdx1Intv[90] = {
    0,    107,  1664, 1665, 1666, 109,  112,  1669, 1670, 1671, 1672, 1673, 1674, 1675, 1676, 1677, 1678,
    1679, 1878, 1879, 123,  126,  1882, 1883, 1884, 1885, 1886, 1887, 1888, 1895, 1896, 1897, 1898, 1899,
    1900, 1901, 1902, 1903, 1904, 1905, 1906, 1907, 1908, 1909, 1910, 1911, 1912, 1913, 1914, 0,    0,
    1915, 1916, 1917, 1918, 1919, 1920, 1921, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    1889, 1890, 1922, 1923, 0,    0,    0,    0,    0,    1663, 1667, 1668, 1880, 822,  433,  435,  437,
    1924, 2081, 2082, 2083, 2084};
// VT_VTIDX1 words loaded from WKOFFV.
constexpr int kIdx1Wk[][2] = {{vtidx1::HYD_SECTION, 424}, {vtidx1::RB_SECTION, 425}, {vtidx1::POS_RXN, 426},
                              {vtidx1::POS_INTF, 427},    {vtidx1::POS_FILM, 428},   {vtidx1::POS_TAIL, 429},
                              {vtidx1::POS_TEMP, 430}};
// VT_VTIDXR words 1-35 and 44-61 from WKOFFV (0: not loaded by this routine).
constexpr int kIdxrWk[62] = {0,   431, 432, 433, 434, 435, 436, 437, 438, 441, 442, 445, 446, 447, 448, 449,
                             450, 451, 452, 453, 454, 455, 456, 457, 458, 459, 460, 461, 462, 463, 464, 465,
                             466, 467, 468, 469, 0,   0,   0,   0,   0,   0,   0,   0,   470, 471, 472, 473,
                             474, 475, 476, 477, 478, 479, 480, 481, 482, 483, 484, 485, 486, 487};
// VT_VTGPAR words loaded from REALV and INTV words as they stand.
constexpr int kParReal[][2] = {{vtgpar::RXN_POS, 250},     {vtgpar::FLUX_COMP, 251},  {vtgpar::WEIGHT_ADD, 253},
                               {vtgpar::MAX_DT, 252},      {vtgpar::TOL, 254},        {vtgpar::LAMBDA0, 255},
                               {vtgpar::EQN_SCALE, 256},   {vtgpar::SOLVER_PAR, 257}, {vtgpar::CORR_PAR1, 258},
                               {vtgpar::RATIO_FLOOR, 259}, {vtgpar::CORR_PAR2, 260},  {vtgpar::AVG_TOP, 261},
                               {vtgpar::AVG_BOTTOM, 262},  {vtgpar::AVG_RAMP, 263}};
constexpr int kParInt[][2] = {{vtgpar::MAXIT, 1949},     {vtgpar::STAB_ITERS, 1950}, {vtgpar::STRATEGY, 1951},
                              {vtgpar::NHOMOTOPY, 1954}, {vtgpar::XTRANS, 1952},     {vtgpar::YTRANS, 1953},
                              {vtgpar::EQ_START, 1948},  {vtgpar::RXN_STATE, 1957},  {vtgpar::STAGE_SCALING, 1959},
                              {vtgpar::LOGMEAN, 1962}};

// The 16-word state section at INTV position `at` (none when the position is not in INTV).
void copy_state(IVec intv, Int at, bool to_record) {
  if (at < 1 || at + 15 > intv.size()) return;
  const Int words = 16;
  if (to_record) DMS_COPY(&intv(at), &VTF_VTPRNT.data()->i, &words);
  else DMS_COPY(&VTF_VTPRNT.data()->i, &intv(at), &words);
}

}  // namespace

void VTOFFL(Int& lintv, Int* intv_, Int& lrealv, Real* realv_, Word*, Int* wkoffv, Word*, Int* blkctl) {
  const IVec intv(intv_, lintv);
  const RVec realv(realv_, lrealv);
  const IVec wk(wkoffv, 500);
  // Step 1: the state kept between runs.
  const Int state = intv(433);
  VT_VTIDX1.i(vtidx1::STATE) = state;
  copy_state(intv, state, true);
  // Step 2: outside the rigorous rate-based mode only the state section says that no rate-based
  // solve has completed.
  if (VT_VTMODE.i(words::VTCALC) != 2) {
    VTF_VTPRNT.i(vtprnt::REUSE) = 1;
    copy_state(intv, state, false);
    VT_VTIDXR.i(vtidxr::HETP) = -1;
    return;
  }
  // Step 3: stored rate-based profiles are reused only after a rate-based solve that ended normally.
  const Int start = blkctl ? blkctl[5] : 0;
  VT_VTGPAR.i(vtgpar::RESTART) = (start == 2 && VTF_VTPRNT.i(vtprnt::REUSE) != 2) ? 1 : start;
  // Step 4: array positions.
  for (int w = 1; w <= 89; ++w)
    if (kIdx1Intv[w] > 0) VT_VTIDX1.i(w) = intv(kIdx1Intv[w]);
  for (const auto& p : kIdx1Wk) VT_VTIDX1.i(p[0]) = wk(p[1]);
  for (int w = 1; w <= 61; ++w)
    if (kIdxrWk[w] > 0) VT_VTIDXR.i(w) = wk(kIdxrWk[w]);
  // Step 5: parameters and options.
  for (const auto& p : kParReal) VT_VTGPAR.r(p[0]) = realv(p[1]);
  VT_VTGPAR.r(vtgpar::LAMBDA) = 1.0;
  for (const auto& p : kParInt) VT_VTGPAR.i(p[0]) = intv(p[1]);
  using dms::given;
  VT_VTGPAR.i(vtgpar::TRACE) = given(intv(1955)) ? intv(1955) : UU_KDXRC1.i(uurc1::LEVEL);
  VT_VTGPAR.i(vtgpar::PRINT) = given(intv(1956)) ? intv(1956) : UU_KDXRC1.i(uurc1::LEVEL);
  VT_VTGPAR.i(vtgpar::JACOBIAN) = given(intv(1958)) ? intv(1958) : intv(934);
  VT_VTGPAR.i(vtgpar::HEAT_FLUX) = intv(1960) == 1 ? -1 : 0;
  VT_VTGPAR.i(vtgpar::AMOUNTS) = intv(1963) != 0 ? -1 : 0;
  VT_VTGPAR.i(vtgpar::END_ZONE) = intv(1961) == 1 ? -1 : 0;
  const Real f = realv(249);
  VT_VTGPAR.r(vtgpar::FILM_POS) = (f < 0 || f > 1) ? (VT_VTGPAR.on(vtgpar::HEAT_FLUX) ? 1.0 : 0.5) : f;
}

}  // namespace kdx
