// COLSPC: checks the column specifications of the COL-SPECS input against their built-in limits,
// records the basis of each, copies them into the specification records and turns values given
// on the mass or standard-volume basis into mole starting values.
// CSPCHK: the same limit test for one value selected by a type code.
// Inputs: REALV words 51-83, 134-137, 182-187; the flow estimates L, V and U of an earlier solve.
// Outputs: KDXR_KDXRC4 1-10, KDXR_RDRBAS 1-14, KDXR_RDIBAS 1-4 and 9-11, KDXR_RDRMOL 1-10,
// UU_KDXC11 word 7. Status: -3 (COLSPC) or -1 (CSPCHK) on a failed limit; untouched otherwise.
// Kept state: none.
#include <cmath>
#include <string>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/setup/setup.h"
#include "src/shared/message.h"
#include "src/shared/input_lists.h"

namespace kdx {

namespace {

constexpr Real kLimit = 1.0e-15;   // smallest accepted ratio or rate
constexpr Real kBasisSnap = 1.0e-4;  // snap of a mass or volume RDV to 1
struct Limits {
  Real miss, eps;
  bool usable(Real v) const { return dms::above_floor_below_marker(v, eps, miss); }
};

const std::string& limit_tail() {
  static const std::string t = kIndent + "LIMIT OF 1E-15.";
  return t;
}

// The texts shared by both routines: quantity k of 2 RR, 3 BR, 4 D, 6 L1, 7 VN.
std::string below_limit(const char* what) {
  return kIndent + "SPECIFIED VALUE FOR " + what + " IS LESS THAN THE BUILT-IN";
}

void fail(const char* routine, Int number, Int level, Int& status, Int code, std::vector<std::string> lines) {
  status = code;  // the fault counts even when the level suppresses the text
  message(name8(routine), 1, number, level, lines);
}

void rdv_fail(Real v, Int level, Int& status) {
  fail("COLSPC", 1, level, status, -3,
       {kIndent + "SPECIFIED VALUE FOR DISTILLATE VAPOR FRACTION (" + fmt::G(v, 15, 8) + ") MUST BE ",
        kIndent + "BETWEEN 0 AND 1."});
}

// One rate or ratio in its three bases: mole REALV word, mass and volume words of RDRBAS, basis word.
struct Quantity {
  int mole;       // REALV word of the mole value
  int mass;       // REALV word of the mass value
  int volume;     // REALV word of the standard-volume value
  int basis;      // word of KDXR_RDIBAS
  Int number;     // COLSPC message number, 0 when there is no limit
  const char* text;
};

// `record`: the run's call, which also records each quantity's basis; the input check's call
// tests the limits alone.
void check_quantity(const Quantity& q, RVec realv, Int level, Int& status, bool record = true) {
  auto test = [&](Real v) {
    if (q.number != 0 && v < kLimit) fail("COLSPC", q.number, level, status, -3, {below_limit(q.text), limit_tail()});
  };
  if (input::given(realv(q.mole))) test(realv(q.mole));
  if (input::given(realv(q.mass))) {
    if (record) KDXR_RDIBAS.i(q.basis) = 1;
    test(realv(q.mass));
  }
  if (input::given(realv(q.volume))) {
    if (record) KDXR_RDIBAS.i(q.basis) = 2;
    test(realv(q.volume));
  }
}

// Step 5's quantities: the rates and ratios with their limits (B has none).
const Quantity kColspcRr{52, 68, 69, 10, 2, "REFLUX RATIO"}, kColspcBr{53, 70, 71, 11, 3, "BOILUP RATIO"},
    kColspcD{56, 76, 77, 1, 4, "DISTILLATE RATE"}, kColspcB{57, 78, 79, 2, 0, ""},
    kColspcL1{54, 72, 73, 3, 6, "REFLUX RATE"}, kColspcVn{55, 74, 75, 4, 7, "BOILUP RATE"};
constexpr const Quantity* kColspcQuantities[] = {&kColspcRr, &kColspcBr, &kColspcD, &kColspcB, &kColspcL1, &kColspcVn};

// Steps 3 and 4's limit: RDV on each basis, after the snap to 1, within 0 and 1.
bool rdv_outside(Real r) { return input::given(r) && (r < 0.0 || r > 1.0); }

// Step 7: a two-phase distillate or a mole or volume rate cannot carry nonconventional solids.
void solids_rule(RVec realv, const Limits& m, Int level, Int& status) {
  Real rdv = KDXR_KDXRC4.r(kdxrc4::RDV);
  if (KDXR_RDIBAS.i(9) == 1) rdv = KDXR_RDRBAS.r(9);
  if (KDXR_RDIBAS.i(9) == 2) rdv = KDXR_RDRBAS.r(10);
  bool bad = rdv > m.eps && rdv < 1.0;
  for (int w : {52, 69, 54, 73, 57, 79, 53, 71, 56, 77}) bad = bad || input::given(realv(w));
  if (bad)
    fail("COLSPC", 8, level, status, -3,
         {kIndent + "COLUMN SPECIFICATIONS MUST BE IN MASS BASIS",
          kIndent + "WHEN NONCONVENTIONAL SOLIDS ARE PRESENT."});
}

// Step 9 on a restart: the starting values come from the estimates and the earlier profiles.
void restart_values(Int nstg, RVec realv, RVec l, RVec v, RVec u, const Limits& m) {
  auto basis_value = [&](int code, int mass_word) { return KDXR_RDRBAS.r(code == 1 ? mass_word : mass_word + 1); };
  if (KDXR_RDIBAS.i(9) == 1 || KDXR_RDIBAS.i(9) == 2) {
    Real r = basis_value(KDXR_RDIBAS.i(9), 9);
    if (r < m.eps || std::abs(1.0 - r) < m.eps)
      KDXR_KDXRC4.r(kdxrc4::RDV) = r;
    else if (v(1) > m.eps && u(1) > m.eps)
      KDXR_KDXRC4.r(kdxrc4::RDV) = v(1) / (u(1) + v(1));
    else
      KDXR_KDXRC4.r(kdxrc4::RDV) = r;
  }
  if (KDXR_RDIBAS.i(10) > 0) {
    Real r = basis_value(KDXR_RDIBAS.i(10), 11);
    Real top = v(1) + u(1);
    if (KDXR_KDXRC4.r(kdxrc4::RDV) >= m.eps) {
      // An empty restart profile gives no ratio: keep the value rather than divide by zero.
      if (top > m.eps) KDXR_KDXRC4.r(kdxrc4::RR) = l(1) / top;
    } else if (r >= m.eps && dms::below_marker(r, m.miss)) {
      KDXR_KDXRC4.r(kdxrc4::RR) = r;
    } else if (realv(184) >= m.eps && dms::below_marker(realv(184), m.miss)) {
      KDXR_KDXRC4.r(kdxrc4::RR) = realv(184);
    }
  }
  if (KDXR_RDIBAS.i(11) > 0) {
    Real r = basis_value(KDXR_RDIBAS.i(11), 13);
    if (r >= m.eps && dms::below_marker(r, m.miss))
      KDXR_KDXRC4.r(kdxrc4::BR) = r;
    else if (m.usable(realv(186)))
      KDXR_KDXRC4.r(kdxrc4::BR) = realv(186);
    else if (l(nstg) > m.eps)
      KDXR_KDXRC4.r(kdxrc4::BR) = v(nstg) / l(nstg);
  }
  if (KDXR_RDIBAS.i(1) > 0) KDXR_KDXRC4.r(kdxrc4::D) = m.usable(realv(182)) ? realv(182) : v(1) + u(1);
  if (KDXR_RDIBAS.i(2) > 0) KDXR_KDXRC4.r(kdxrc4::B) = m.usable(realv(183)) ? realv(183) : u(nstg);
  if (KDXR_RDIBAS.i(3) > 0) KDXR_KDXRC4.r(kdxrc4::L1) = m.usable(realv(185)) ? realv(185) : l(1);
  if (KDXR_RDIBAS.i(4) > 0) KDXR_KDXRC4.r(kdxrc4::VN) = m.usable(realv(187)) ? realv(187) : v(nstg);
}

// Step 9 on a fresh start: the translation's mole estimates, or the basis value for the ratios.
void fresh_values(RVec realv, const Limits& m) {
  struct Rate { int basis, realv_word, rc4_word; };
  for (Rate r : {Rate{1, 134, 6}, Rate{2, 135, 7}, Rate{3, 136, 4}, Rate{4, 137, 5}})
    if (KDXR_RDIBAS.i(r.basis) > 0) KDXR_KDXRC4.r(r.rc4_word) = realv(r.realv_word);
  struct Ratio { int basis, mass_word, rc4_word; };
  for (Ratio r : {Ratio{9, 9, 1}, Ratio{10, 11, 2}, Ratio{11, 13, 3}}) {
    Int code = KDXR_RDIBAS.i(r.basis);
    if (code == 1 || code == 2) KDXR_KDXRC4.r(r.rc4_word) = KDXR_RDRBAS.r(code == 1 ? r.mass_word : r.mass_word + 1);
  }
  for (Rate r : {Rate{1, 134, 6}, Rate{2, 135, 7}, Rate{3, 136, 4}, Rate{4, 137, 5}})
    if (KDXR_RDIBAS.i(r.basis) > 0 && dms::is_marker(realv(r.realv_word), m.miss)) KDXR_KDXRC4.r(r.rc4_word) = -m.miss;
}

}  // namespace

void COLSPC(Int nstg, Int /*lintv*/, Int /*lrealv*/, Int fresh, IVec /*intv*/, RVec realv, RVec l, RVec v, RVec u,
            RVec /*unused*/, Int level, Int& status) {
  const Limits m{DMS_RGLOB.r(dmsw::RMISS), DMS_RGLOB.r(dmsw::FLOOR)};
  // Step 1.
  for (int w : {1, 2, 3, 4, 9, 10, 11}) KDXR_RDIBAS.i(w) = 0;
  // Step 2.
  for (int w = 2; w <= 10; ++w) KDXR_KDXRC4.r(w) = realv(50 + w);
  UU_KDXC11.r(7) = realv(61);
  constexpr int kBasisCopy[14] = {76, 77, 78, 79, 72, 73, 74, 75, 66, 67, 68, 69, 70, 71};
  for (int w = 1; w <= 14; ++w) KDXR_RDRBAS.r(w) = realv(kBasisCopy[w - 1]);
  // Step 3: RDV on the mole basis.
  Real rdv = realv(51);
  if (input::given(rdv) && std::abs(rdv - 1.0) < m.eps) rdv = 1.0;
  KDXR_KDXRC4.r(kdxrc4::RDV) = rdv;
  if (rdv_outside(rdv)) rdv_fail(rdv, level, status);
  // Step 4: RDV on the mass and standard-volume bases.
  for (int code = 1; code <= 2; ++code) {
    int word = 8 + code;  // RDRBAS 9 mass, 10 volume
    Real r = realv(65 + code);
    if (!input::given(r)) continue;
    KDXR_RDIBAS.i(9) = code;
    if (std::abs(r - 1.0) < kBasisSnap) r = 1.0;
    KDXR_RDRBAS.r(word) = r;
    if (rdv_outside(r)) rdv_fail(r, level, status);
  }
  // Step 5.
  for (const Quantity* q : kColspcQuantities) check_quantity(*q, realv, level, status);
  // Step 6: a feed ratio in a basis gives the rate its basis.
  if (dms::is_marker(realv(76), m.miss) && input::given(realv(80))) KDXR_RDIBAS.i(1) = 1;
  if (dms::is_marker(realv(77), m.miss) && input::given(realv(81))) KDXR_RDIBAS.i(1) = 2;
  if (dms::is_marker(realv(78), m.miss) && input::given(realv(82))) KDXR_RDIBAS.i(2) = 1;
  if (dms::is_marker(realv(79), m.miss) && input::given(realv(83))) KDXR_RDIBAS.i(2) = 2;
  // Step 7.
  if (KDXR_RDCALS.on(3)) solids_rule(realv, m, level, status);
  // Step 8.
  for (int w = 1; w <= 10; ++w) KDXR_RDRMOL.r(w) = KDXR_KDXRC4.r(w);
  // Step 9.
  if (on(fresh))
    fresh_values(realv, m);
  else
    restart_values(nstg, realv, l, v, u, m);
  // Step 10.
  if (!KDXR_RDREA1.on(words::LNEWTN) && !UU_STEXTR.on(stextr::EO)) {
    Real r = KDXR_KDXRC4.r(kdxrc4::RDV);
    if (r < m.eps || std::abs(1.0 - r) < m.eps) KDXR_RDIBAS.i(9) = 0;
  }
}

void colspc_limits(RVec realv, Int level, Int& status) {
  const Real eps = DMS_RGLOB.r(dmsw::FLOOR);
  const Real rdv = realv(51);
  if (rdv_outside(input::given(rdv) && std::abs(rdv - 1.0) < eps ? 1.0 : rdv)) rdv_fail(rdv, level, status);
  for (int code = 1; code <= 2; ++code) {
    const Real r = realv(65 + code);
    if (rdv_outside(input::given(r) && std::abs(r - 1.0) < kBasisSnap ? 1.0 : r)) rdv_fail(r, level, status);
  }
  for (const Quantity* q : kColspcQuantities) check_quantity(*q, realv, level, status, false);
}

void CSPCHK(Int type, Real value, Int level, Int& status) {
  const Limits m{DMS_RGLOB.r(dmsw::RMISS), DMS_RGLOB.r(dmsw::FLOOR)};
  const Int t = static_cast<std::int32_t>(type);
  if (!input::given(value) || t == 7) return;
  const std::string tail = kIndent + "LIMIT OF 1E-15.";
  switch (t) {
    case 2: if (value < kLimit) fail("CSPCHK", 2, level, status, -1, {below_limit("REFLUX RATIO"), tail}); return;
    case 3: if (value < kLimit) fail("CSPCHK", 3, level, status, -1, {below_limit("BOILUP RATIO"), tail}); return;
    case 4: if (value < kLimit) fail("CSPCHK", 4, level, status, -1, {below_limit("REFLUX RATE"), tail}); return;
    case 5: if (value < kLimit) fail("CSPCHK", 5, level, status, -1, {below_limit("BOILUP RATE"), tail}); return;
    case 6: if (value < kLimit) fail("CSPCHK", 6, level, status, -1, {below_limit("DISTILLATE RATE"), tail}); return;
    default: {
      Real r = std::abs(value - 1.0) < m.eps ? 1.0 : value;
      if (r < 0.0 || r > 1.0)
        fail("CSPCHK", 1, level, status, -1,
             {kIndent + "SPECIFIED VALUE FOR DISTILLATE VAPOR FRACTION MUST BE ", kIndent + "BETWEEN 0 AND 1."});
    }
  }
}

}  // namespace kdx
