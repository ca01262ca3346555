// UDL03A, column-specification stretch: the degrees of freedom of the COL-SPECS input, the pair
// and type codes, and the COL-SPECS table of the history file.
// Inputs: the mole values and bases that COLSPC left, REALV 52-65, 80-83 and 168, the heat
// streams of the end stages. Outputs: UU_KDXRC1 1-3 and 26, KDXR_KDXRC4 1 and 6-12,
// KDXR_RDRMOL 1, 8, 9, 11-14, KDXR_RDRBAS 15-18, KDXR_RDIBAS 10 and 12, INTV 1260 and 1261,
// Q(1) and Q(NSTG). Status: kInconsistentInput in word 7 of UU_KDXRC1. Kept state: none.
#include <cmath>
#include <string>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/numerics/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/setup/steps.h"
#include "src/shared/message.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/uu/words.h"
#include "src/shared/input_lists.h"
#include "core/intv_words.h"
#include "src/shared/block_status.h"

namespace kdx::setup {

namespace {

constexpr BlockMessages issue{"UDL03A"};

void fail(Int number, const std::string& text) {
  UU_KDXRC1.i(uurc1::STATUS) = kInconsistentInput;
  issue(1, number, {text});
}

// Steps 1-2: a feed ratio replaces its rate; the first given basis form is taken.
bool feed_ratio(int rate, int ratio, int mole_word, int mass_word, int vol_word, int rmol, int rbas_mass,
                int rbas_vol, Int& basis, RVec realv, Real miss) {
  const Real forms[3] = {realv(mole_word), realv(mass_word), realv(vol_word)};
  for (int k = 0; k < 3; ++k) {
    if (!dms::below_marker(forms[k], miss)) continue;
    // The zero stands below the missing marker, so pair_code and spec_table see D or B as given
    // although only its ratio was stated.
    KDXR_KDXRC4.r(rate) = 0.0;
    KDXR_KDXRC4.r(ratio) = forms[k];
    KDXR_RDRMOL.r(rmol) = k == 0 ? forms[k] : miss;
    KDXR_RDRBAS.r(rbas_mass) = k == 1 ? forms[k] : miss;
    KDXR_RDRBAS.r(rbas_vol) = k == 2 ? forms[k] : miss;
    // Basis 0 is moles, 1 mass and 2 volume. The not-given exit also sets 0, so only the returned
    // flag tells a mole ratio from no ratio.
    basis = k;
    return true;
  }
  KDXR_KDXRC4.r(ratio) = miss;
  KDXR_RDRMOL.r(rmol) = miss;
  KDXR_RDRBAS.r(rbas_mass) = miss;
  KDXR_RDRBAS.r(rbas_vol) = miss;
  basis = 0;
  return false;
}

// Codes 1-6 are D with RR, L1, BR, VN, Q1 or QN; 7-12 are B with the same partners; 13-22 are
// pairs without an end flow. complete_pair and mass_balance switch on these numbers. B with BR
// gives 6 + 3 = 9, for which complete_pair forms VN = BR * B. Zero rejects a pair, such as D with
// B or L1 with VN.
Int pair_code(Real miss) {
  auto g = [&](int w) { return dms::below_marker(KDXR_KDXRC4.r(w), miss); };
  const bool rr = g(kdxrc4::RR), br = g(kdxrc4::BR), l1 = g(kdxrc4::L1), vn = g(kdxrc4::VN), d = g(kdxrc4::D),
             b = g(kdxrc4::B), q1 = g(kdxrc4::Q1), qn = g(kdxrc4::QN);
  Int code = 0;
  if (d || b) {
    const Int base = d ? 0 : 6;
    if (vn) code = base + 4;
    else if (br) code = base + 3;
    else if (l1) code = base + 2;
    else if (rr) code = base + 1;
    if (q1) code = base + 5;
    else if (qn) code = base + 6;
    return code;
  }
  if (rr) {
    if (vn) code = 15;
    else if (br) code = 14;
    else if (l1) code = 13;
    if (q1) code = 16;
    else if (qn) code = 17;
    return code;
  }
  if (l1) return br ? 18 : 0;
  if (br) {
    if (vn) code = 19;
    if (q1) code = 20;
    if (qn) code = 21;
    return code;
  }
  return q1 && qn ? 22 : 0;
}

}  // namespace

// The type does not keep which end flow was given: pairs 5 and 11, D or B with Q1, both give 4.
// The sign separates RR from BR beside a duty: RR with Q1 (16) gives 5, BR with Q1 (20) gives -5.
Int spec_type(Int pair) {
  static const Int kType[23] = {0, 1, 1, 2, 2, 4, 6, 1, 1, 2, 2, 4, 6, 1, 9, 3, 5, 7, -9, 2, -5, -7, 8};
  return pair >= 0 && pair <= 22 ? kType[pair] : 0;
}

// The step order matters: ratios are resolved first, heat streams may then fill a count below two,
// and pair_code runs only on exactly two specifications. A failed check returns with the outputs
// of later steps untouched.
void column_spec_pairs(SpecState& s, IVec intv, RVec realv, RVec q, Int nstg) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS), eps = DMS_RGLOB.r(dmsw::FLOOR);
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  Word* c4 = &KDXR_KDXRC4(kdxrc4::RDV);
  auto val = [&](int w) -> Real& { return c4[w - 1].r; };
  const bool eo_mode = UU_STEXTR.on(1);

  // Step 1: D:F, unless a fresh start has D itself.
  Int dfb = 0, bfb = 0;
  KDXR_RDRMOL.r(11) = miss;
  KDXR_RDRMOL.r(12) = miss;
  if (KDXR_KDXRC8.on(kdxrc8::NEWCOL) && input::given(realv(56))) {
    KDXR_RDRBAS.r(15) = miss;
    KDXR_RDRBAS.r(17) = miss;
    KDXR_RDRMOL.r(13) = miss;
    val(11) = miss;
    s.df = false;
  } else {
    s.df = feed_ratio(6, 11, 64, 80, 81, 13, 15, 17, dfb, realv, miss);
  }
  // Step 2: B:F likewise.
  s.bf = feed_ratio(7, 12, 65, 82, 83, 14, 16, 18, bfb, realv, miss);
  // One word serves both ratios: a mass or volume basis of B:F wins, otherwise that of D:F stands.
  // With D:F in mass (1) and B:F in moles (0) it holds 1.
  KDXR_RDIBAS.i(12) = (s.bf && bfb > 0) ? bfb : dfb;

  // Step 3: the count.
  Int count = 0;
  for (int w = 52; w <= 59; ++w)
    if (input::given(realv(w))) ++count;
  for (int w : {1, 2, 3, 4, 10, 11})
    if (KDXR_RDIBAS.i(w) > 0) ++count;
  // A mole ratio counts only where its rate was not already counted, through REALV 56 or RDIBAS 1,
  // so D and D:F together use up one specification.
  if (!input::given(realv(56)) && input::given(realv(64)) && KDXR_RDIBAS.i(1) == 0) ++count;
  if (!input::given(realv(57)) && input::given(realv(65)) && KDXR_RDIBAS.i(2) == 0) ++count;
  // This clearing must follow the count, which reads RDIBAS 10.
  if (!eo_mode && !KDXR_RDREA1.on(words::LNEWTN) && val(1) < eps) KDXR_RDIBAS.i(10) = 0;

  // Step 4: heat streams on the end stages.
  if (input::given(val(8))) s.top_heat = false;
  if (input::given(val(9))) s.bottom_heat = false;
  s.tq = s.bq = false;
  if (count < 2) {
    if (s.top_heat) {
      val(8) = q(1);
      s.tq = true;
      ++count;
      if (s.bottom_heat && count >= 2) {
        UU_KDXRC1.i(uurc1::DEFERRED) = kBottomHeatIgnored;
        // The duty is cleared so that the ignored stream does not still heat the bottom stage.
        q(nstg) = 0.0;
        issue(3, 7080,
              {"HEAT STREAM TO TOP STAGE TAKEN AS COL-SPEC Q1.", "HEAT STREAM TO BOTTOM STAGE IGNORED BECAUSE ",
               "TAKING IT AS COL-SPEC QN WOULD OVERSPECIFY COLUMN."});
      }
    } else if (s.bottom_heat) {
      val(9) = q(nstg);
      s.bq = true;
      ++count;
      // The entry lies just past the stages and pumparounds: 10 stages and 2 pumparounds give 13.
      // Its duty is moved, not copied, so the heat is not counted twice.
      const Int entry = nstg + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1;
      if (q(nstg) == 0.0 && UU_KDXC17.i(kdxc17::THERMO) > 0 && entry <= q.size() && input::given(q(entry))) {
        q(nstg) = q(entry);
        val(9) = q(entry);
        q(entry) = 0.0;
      }
    }
  }

  // Step 5.
  KDXR_RDRMOL.r(8) = val(8);
  KDXR_RDRMOL.r(9) = val(9);
  if (dms::is_marker(intv(intv::CONDENSER_CODE), imiss) && !(std::abs(val(8)) > eps)) intv(intv::CONDENSER_CODE) = 0;
  // A missing QN still holds the large marker, so it passes the test and gives 1; only a duty of
  // about zero gives 0.
  if (dms::is_marker(intv(intv::REBOILER_CODE), imiss)) intv(intv::REBOILER_CODE) = std::abs(val(9)) > eps ? 1 : 0;

  // Step 6: RDV or T1.
  const bool rdv = input::given(val(1)), t1 = input::given(val(10));
  if (!rdv && !t1) {
    UU_KDXRC1.i(1) = 0;
    val(1) = 0.0;
    issue(3, 7120, {"FOR SKW=COL-SPECS, NEITHER RDV NOR T1 SPECIFIED.", "SPEC TAKEN AS RDV=0."});
  } else if (rdv && t1) {
    UU_KDXRC1.i(1) = 0;
    // Clearing T1 keeps it out of the table and makes overhead_checks word its messages for RDV.
    val(10) = miss;
    issue(3, 7140, {"FOR SKW=COL-SPECS, BOTH RDV AND T1 SPECIFIED.", "T1 IGNORED."});
  } else if (t1) {
    UU_KDXRC1.i(1) = 1;
    // With T1 as the specification RDV is only a starting value. At 0.5, overhead_checks requires
    // both a liquid and a vapour overhead product.
    val(1) = UU_STEXTR.on(stextr::EO) ? realv(168) : 0.5;
    KDXR_RDRMOL.r(1) = val(1);
  } else {
    UU_KDXRC1.i(1) = 0;
  }

  // Step 7.
  if (count < 2) return fail(7160, "FOR SKW=COL-SPECS, COLUMN UNDERSPECIFIED.");
  if (count > 2) return fail(7180, "FOR SKW=COL-SPECS, COLUMN OVERSPECIFIED.");

  // Step 8.
  const Int pair = pair_code(miss);
  UU_KDXRC1.i(uurc1::PAIR) = pair;
  if (pair == 0) return fail(7200, "FOR SKW=COL-SPECS, COLUMN INCORRECTLY SPECIFIED.");

  // Step 9.
  const Real t = DMS_RGLOB.r(dmsw::SNAP);
  // Snapping to exactly 0 or 1 keeps rounding from making overhead_checks demand a second overhead
  // product.
  if (val(1) > 1.0 - t) val(1) = 1.0;
  if (val(1) < t) val(1) = 0.0;

  // Step 10.
  UU_KDXRC1.i(uurc1::CLASS) = spec_type(pair);
  // Type 8 comes only from pair 22, Q1 with QN, so both end duties are fixed and go straight into
  // the stage duties.
  if (UU_KDXRC1.i(uurc1::CLASS) == 8 && !eo_mode) {
    q(1) = val(8);
    q(nstg) = val(9);
  }
}

void spec_table(SpecState& s, const Word* blockid) {
  static const char* KEYCSP[12] = {"RDV", "R", "BR", "L1", "VNT", "D", "B", "Q1", "QNT", "T1", "D:F", "B:F"};
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  Int n = 0;
  std::vector<std::string> rows;
  for (int w = 1; w <= 10; ++w) {
    if (!dms::below_marker(KDXR_KDXRC4.r(w), miss)) continue;
    int shown = w;
    // For a ratio, word 6 or 7 holds only the zero from feed_ratio, so the name and value come
    // from word 11 or 12. The row list still records the rate's word.
    if (w == 6 && s.df) shown = 11;
    if (w == 7 && s.bf) shown = 12;
    if (n < 3) s.rows[n] = w;
    ++n;
    rows.push_back(fmt::X(8) + fmt::A(KEYCSP[shown - 1], 4) + fmt::X(13) + fmt::G(KDXR_KDXRC4.r(shown), 15, 5));
  }
  if (UU_KDXRC1.i(uurc1::PAIR) == 22) s.rows[0] = 0;
  // The row list in the state is filled before this exit, so it does not depend on the print
  // level.
  if (!(ZMTH_KDXRC3.i(16) >= 5 && (!UU_STEXTR.on(stextr::EO) || UU_STEXTR.on(6)))) return;
  for (int k = 0; k < 4; ++k) history("");
  history(kIndent + "**** COL-SPECS FOR " + unpack_words(blockid, 2) + " ****");
  history("");
  history(kIndent + " SPEC ID           VALUE ");
  for (const auto& r : rows) history(r);
}

}  // namespace kdx::setup
