// UDL03Y, column-specification stretch: the two column specifications of a three-phase column
// (first: an end rate or duty; second: an internal quantity), their forms and bases, heat streams
// on the end stages and the stage-1 decanter's return fractions taken where there is room, the
// condenser specification RDV or T1, the echo, and later the feed-ratio values.
// Inputs: REALV 51-60, 64-83, 168; intv::DEC_STAGES, DEC_L2_SPEC, DEC_L1_SPEC, DEC_COUNT,
// CONDENSER_CODE, REBOILER_CODE; the stage duties; the
// heat-stream logicals. Outputs: rd3x2::RDV, LDV, RR, D, L1, VN, B, Q1, QN, SPEC2, SPEC1, RDV_GIVEN,
// RR_COPY, BR_COPY, BR, DF, BF, FRATIO_FTOT, DEC_SPEC2; rd3x1::NDEC and TPSR_RD3X1 words 9,
// 16-22; rdrmol::RDV, T1 and KDXR_RDRMOL words 6, 7, 11-14; KDXR_RDRBAS 1-4, 15-18; KDXR_RDIBAS
// 12; kdxrc4::D, B; KDXR_KDXRC5 word 9; KDXR_RD3X4 4; rdrea8::RDV_FREE; UU_KDXRC1 word 1 and
// uurc1::DEFERRED; intv::CONDENSER_CODE, REBOILER_CODE.
// Status: kInconsistentInput in word 7 of UU_KDXRC1. Kept state: none (the table lives in the driver's ThreeSpec).
#include <cmath>
#include <string>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/numerics/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/setup/setup.h"
#include "src/setup/steps.h"
#include "src/shared/message.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/uu/words.h"
#include "src/records/words.h"
#include "src/shared/input_lists.h"
#include "src/shared/block_status.h"

namespace kdx::setup {

namespace {

constexpr BlockMessages issue{"UDL03Y"};

void fail(Int number, const std::vector<std::string>& text) {
  UU_KDXRC1.i(uurc1::STATUS) = kInconsistentInput;
  issue(1, number, text);
}

// Table positions (the identity list and the echo).
constexpr Int kR = 2, kBR = 3, kL1 = 4, kVN = 5, kD = 6, kB = 7, kQ1 = 8, kQN = 9, kDF = 11, kBF = 12;
// Kinds of the first specification (word 16 of TPSR_RD3X1).
constexpr Int kKindB = 1, kKindD = 2, kKindQ1 = 3, kKindQN = 4;

struct Table {
  Setup& s;
  ThreeSpec& t;
  Real miss, e;
  Int kind = 0;
  Word dummy{};
  Int dcount = 0;
  RVec rv() const { return s.realv; }
};

// One row through CNDRYS (with its code) and CSPCHK (with the row's limit code); dest is word 9
// of TPSR_RD3X1 unless null.
Real row(Table& b, Int code, Int check, int mole, int mass, int vol, Int& counter, Word* dest, int basisword,
         Int& cstat) {
  Real value = 0;
  Word c{};
  c.i = code;
  Int basis = TPSR_RD3X1.i(basisword);
  CNDRYS(c, b.rv()(mole), b.rv()(mass), b.rv()(vol), counter, dest ? *dest : b.dummy, basis, value);
  TPSR_RD3X1.i(basisword) = basis;
  CSPCHK(check, value, UU_KDXRC1.i(uurc1::LEVEL), cstat);
  return value;
}

// Steps 1-4: RDV, R, BR, L1, VN, D and B. False when a limit check failed.
bool rates(Table& b) {
  ThreeSpec& t = b.t;
  for (int w : {9, 12, 16, 17, 18, 19, 20, 21, 22}) TPSR_RD3X1.i(w) = 0;
  t.count = 0;
  Int cstat = 0;
  for (int w : {13, 17, 29}) KDXR_RD3X2.r(w) = b.miss;
  KDXR_RDRMOL.r(10) = b.rv()(60);
  Word& second = TPSR_RD3X1(9);
  // RDV is not counted.
  const Real rdv = row(b, 1, 1, 51, 66, 67, b.dcount, nullptr, 17, cstat);
  KDXR_RD3X2.r(1) = rdv;
  KDXR_RD3X2.r(22) = rdv;
  if (input::given(rdv) && (rdv < b.e || std::abs(rdv - 1.0) < b.e)) TPSR_RD3X1.i(17) = 1;
  if (TPSR_RD3X1.i(17) == 1) t.ident[0] = 1;
  const Real r = row(b, 11, 2, 52, 68, 69, t.count, &second, 20, cstat);
  KDXR_RD3X2.r(3) = KDXR_RD3X2.r(23) = r;
  if (second.i == 11) KDXR_RD3X2.r(13) = r;
  if (input::given(b.rv()(52))) t.ident[2] = kR;
  const Real br = row(b, 12, 3, 53, 70, 71, t.count, &second, 21, cstat);
  KDXR_RD3X2.r(25) = KDXR_RD3X2.r(24) = br;
  if (second.i == 12) KDXR_RD3X2.r(13) = br;
  if (input::given(b.rv()(53))) t.ident[2] = kBR;
  const Real l1 = row(b, 3, 4, 54, 72, 73, t.count, &second, 19, cstat);
  KDXR_RD3X2.r(6) = l1;
  if (second.i == 3) {
    KDXR_RD3X2.r(13) = l1;
    if (TPSR_RD3X1.i(19) != 1) second.i = 4;
  }
  if (input::given(b.rv()(54))) t.ident[2] = kL1;
  const Real vn = row(b, 5, 5, 55, 74, 75, t.count, &second, 19, cstat);
  KDXR_RD3X2.r(8) = vn;
  if (second.i == 5) KDXR_RD3X2.r(13) = vn;
  if (input::given(b.rv()(55))) t.ident[2] = kVN;
  KDXR_RD3X2.r(4) = row(b, 6, 6, 56, 76, 77, t.count, nullptr, 18, cstat);
  KDXR_RD3X2.r(10) = row(b, 7, 7, 57, 78, 79, t.count, nullptr, 18, cstat);
  if (cstat < 0) {
    UU_KDXRC1.i(uurc1::STATUS) = kInconsistentInput;
    return false;
  }
  if (input::given(b.rv()(56))) t.ident[1] = kD;
  if (input::given(b.rv()(57))) t.ident[1] = kB;
  return true;
}

// Step 5: D:F and B:F replace a rate that is not given.
void feed_ratios(Table& b) {
  ThreeSpec& t = b.t;
  const RVec rv = b.rv();
  KDXR_RDRMOL.r(11) = b.miss;
  KDXR_RDRMOL.r(12) = b.miss;
  Int dfbasis = 0;
  t.df = !input::given(KDXR_RD3X2.r(4)) && (input::given(rv(64)) || input::given(rv(80)) || input::given(rv(81)));
  if (t.df) {
    KDXR_RD3X2.r(4) = 0.0;
    if (input::given(rv(64))) {
      KDXR_RDRBAS.r(15) = KDXR_RDRBAS.r(17) = b.miss;
      TPSR_RD3X1.i(18) = 1;
      KDXR_RD3X2.r(26) = KDXR_RDRMOL.r(13) = rv(64);
      dfbasis = 0;
    } else if (input::given(rv(80))) {
      KDXR_RDRMOL.r(13) = KDXR_RDRBAS.r(17) = b.miss;
      TPSR_RD3X1.i(18) = 2;
      KDXR_RD3X2.r(26) = KDXR_RDRBAS.r(15) = rv(80);
      dfbasis = 1;
    } else {
      KDXR_RDRBAS.r(15) = b.miss;
      TPSR_RD3X1.i(18) = 3;
      KDXR_RD3X2.r(26) = KDXR_RDRBAS.r(17) = rv(81);
      dfbasis = 2;
    }
    ++t.count;
    t.ident[1] = kDF;
  } else {
    KDXR_RDRBAS.r(15) = KDXR_RDRBAS.r(17) = KDXR_RDRMOL.r(13) = KDXR_RD3X2.r(26) = b.miss;
  }
  t.bf = !input::given(KDXR_RD3X2.r(10)) && (input::given(rv(65)) || input::given(rv(82)) || input::given(rv(83)));
  if (t.bf) {
    KDXR_RD3X2.r(10) = 0.0;
    if (input::given(rv(65))) {
      KDXR_RDRBAS.r(16) = KDXR_RDRBAS.r(18) = b.miss;
      TPSR_RD3X1.i(18) = 1;
      KDXR_RD3X2.r(27) = KDXR_RDRMOL.r(14) = rv(65);
      KDXR_RDIBAS.i(12) = dfbasis;
    } else if (input::given(rv(82))) {
      KDXR_RDRMOL.r(14) = KDXR_RDRBAS.r(18) = b.miss;
      TPSR_RD3X1.i(18) = 2;
      KDXR_RD3X2.r(27) = KDXR_RDRBAS.r(16) = rv(82);
      KDXR_RDIBAS.i(12) = 1;
    } else {
      KDXR_RDRBAS.r(16) = b.miss;
      TPSR_RD3X1.i(18) = 3;
      KDXR_RD3X2.r(27) = KDXR_RDRBAS.r(18) = rv(83);
      KDXR_RDIBAS.i(12) = 2;
    }
    ++t.count;
    t.ident[1] = kBF;
  } else {
    KDXR_RDRBAS.r(16) = KDXR_RDRBAS.r(18) = KDXR_RDRMOL.r(14) = KDXR_RD3X2.r(27) = b.miss;
    KDXR_RDIBAS.i(12) = dfbasis;
  }
}

// A duty becomes the second specification when a first one exists, else the first one.
void take_duty(Table& b, Real q, Int type, Int kind, Int ident) {
  if (b.kind > 0) {
    TPSR_RD3X1.i(9) = type;
    KDXR_RD3X2.r(13) = q;
    b.t.ident[2] = ident;
  } else {
    b.kind = kind;
    TPSR_RD3X1.i(18) = 1;
    KDXR_RD3X2.r(21) = q;
    b.t.ident[1] = ident;
  }
}

// Steps 6-7: the first specification, the end duties and the heat streams of the end stages.
void duties(Table& b, RVec q) {
  ThreeSpec& t = b.t;
  const RVec rv = b.rv();
  const Real d = KDXR_RD3X2.r(4), bb = KDXR_RD3X2.r(10);
  b.kind = 0;
  if (input::given(d) && !input::given(bb)) {
    b.kind = kKindD;
    KDXR_RD3X2.r(21) = d;
  } else if (input::given(bb) && !input::given(d)) {
    b.kind = kKindB;
    KDXR_RD3X2.r(21) = bb;
  }
  const Real q1 = rv(58), qn = rv(59);
  if (input::given(q1)) {
    ++t.count;
    take_duty(b, q1, 7, kKindQ1, kQ1);
  }
  if (input::given(qn)) {
    ++t.count;
    take_duty(b, qn, 8, kKindQN, kQN);
  }
  if (input::given(q1)) b.s.spec.top_heat = false;
  if (input::given(qn)) b.s.spec.bottom_heat = false;
  const Int n = b.s.nstg;
  if (t.count >= 2) {
    KDXR_RD3X2.r(11) = q1;
    KDXR_RD3X2.r(12) = qn;
    TPSR_RD3X1.i(16) = b.kind;
    return;
  }
  bool top = b.s.spec.top_heat, bottom = b.s.spec.bottom_heat;
  KDXR_RD3X2.r(11) = q1;
  KDXR_RD3X2.r(12) = qn;
  if (top) {
    ++t.count;
    KDXR_RD3X2.r(11) = q(1);
    b.s.spec.tq = true;
    take_duty(b, q(1), 7, kKindQ1, kQ1);
    if (bottom && t.count == 2) {
      TPSR_RD3X1.i(16) = b.kind;
      UU_KDXRC1.i(uurc1::DEFERRED) = kBottomHeatIgnored;
      KDXR_RD3X2.r(12) = qn;
      q(n) = 0.0;
      issue(3, 7080,
            {"HEAT STREAM TO TOP STAGE TAKEN AS COL-SPEC Q1.", "HEAT STREAM TO BOTTOM STAGE IGNORED BECAUSE ",
             "TAKING IT AS COL-SPEC QN WOULD OVERSPECIFY COLUMN."});
      return;
    }
  }
  if (bottom) {
    Real duty = q(n);
    const Int w = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS);
    if (duty == 0.0 && UU_KDXC17.i(kdxc17::THERMO) >= 1) {
      const Int at = KDXR_RDINDX.i(rdindx::Q) + n + w;  // the element past the pumparounds' duties
      if (at <= b.s.realv.size() && input::given(b.s.realv(at))) {
        duty = b.s.realv(at);
        b.s.realv(at) = 0.0;
        q(n) = duty;
      }
    }
    KDXR_RD3X2.r(12) = duty;
    ++t.count;
    b.s.spec.bq = true;
    take_duty(b, duty, 8, kKindQN, kQN);
  }
  TPSR_RD3X1.i(16) = b.kind;
}

// Step 8: bookkeeping of the end duties.
void duty_words(Table& b) {
  IVec iv = b.s.intv;
  const Int im = DMS_GLOBAL.i(dmsw::IMISS);
  if (dms::is_marker(iv(1260), im) && std::abs(KDXR_RD3X2.r(11)) <= b.e) iv(1260) = 0;
  if (dms::is_marker(iv(1261), im)) iv(1261) = std::abs(KDXR_RD3X2.r(12)) > b.e ? 1 : 0;
  const bool rate = b.kind == kKindB || b.kind == kKindD;
  KDXR_RD3X4.set(4, rate && (!input::given(b.rv()(58)) || !input::given(b.rv()(59))));
}

// Step 9: RDV or T1 at the condenser.
void condenser(Table& b) {
  const bool rdv = input::given(KDXR_RD3X2.r(22)), t1 = input::given(b.rv()(60));
  UU_KDXRC1.i(1) = 0;
  if (rdv && t1) {
    issue(3, 7110, {"FOR SKW=COL-SPECS, BOTH RDV AND T1 SPECIFIED.", "T1 IGNORED."});
  } else if (t1) {
    UU_KDXRC1.i(1) = 1;
    KDXR_RD3X2.r(1) = UU_STEXTR.on(stextr::EO) ? b.rv()(168) : 0.5;
    KDXR_RDRMOL.r(1) = KDXR_KDXRC4.r(kdxrc4::RDV);
  } else if (!rdv) {
    KDXR_RD3X2.r(1) = 0.0;
    issue(3, 7100, {"FOR SKW=COL-SPECS, NEITHER RDV NOR T1 SPECIFIED.", "SPEC TAKEN AS RDV=0."});
  }
}

// Step 10: the stage-1 decanter, then the count. False on a failure.
bool count(Table& b) {
  ThreeSpec& t = b.t;
  if (b.kind <= 0 && !KDXR_RDREA1.on(words::LNEWTN)) {
    fail(7120, {"EITHER Q1 AND QN ARE SPECIFIED OR ONE OF THE FOLLOWING VARIABLES:",
                "D, B, D:F OR B:F MUST BE SPECIFIED IN SKW=COL-SPECS."});
    return false;
  }
  const IVec iv = b.s.intv;
  const Int ndec = !dms::given(iv(64)) ? 0 : iv(64);
  TPSR_RD3X1.i(rd3x1::NDEC) = ndec;
  for (Int k = 1; k <= ndec; ++k) {
    if (iv(iv(50) + k - 1) != 1) continue;
    const Real f1 = b.rv()(iv(57) + k - 1), f2 = b.rv()(iv(52) + k - 1);
    if (!(input::given(f1) && input::given(f2))) break;
    if (t.count >= 2) {
      KDXR_RDREA8.set(rdrea8::RDV_FREE, true);
      TPSR_RD3X1.i(22) = 10;
      KDXR_RD3X4.set(4, false);
      TPSR_RD3X1.i(17) = 1;
    } else {
      ++t.count;
      if (TPSR_RD3X1.i(9) == 0) TPSR_RD3X1.i(9) = 9;
    }
    break;
  }
  if (t.count < 2) {
    fail(7140, {"FOR SKW=COL-SPECS, COLUMN UNDERSPECIFIED."});
    return false;
  }
  if (t.count > 2) {
    fail(7160, {"FOR SKW=COL-SPECS, COLUMN OVERSPECIFIED."});
    return false;
  }
  if (TPSR_RD3X1.i(9) == 0) {
    fail(7180, {"FOR SKW=COL-SPECS, COLUMN INCORRECTLY SPECIFIED."});
    return false;
  }
  return true;
}

// Steps 11 and 12: RDV snapped to 0 or 1, the values in table order, the echo.
void finish(Table& b) {
  const Real t = DMS_RGLOB.r(dmsw::SNAP);
  Real& rdv = KDXR_RD3X2.r(1);
  if (rdv > 1.0 - t) rdv = 1.0;
  if (rdv < t) rdv = 0.0;
  KDXR_RD3X2.r(2) = 1.0 - rdv;
  const Real v[12] = {KDXR_RD3X2.r(22), KDXR_RD3X2.r(3), KDXR_RD3X2.r(25), KDXR_RD3X2.r(6),
                      KDXR_RD3X2.r(8),  KDXR_RD3X2.r(4), KDXR_RD3X2.r(10), KDXR_RD3X2.r(11),
                      KDXR_RD3X2.r(12), b.rv()(60),      KDXR_RD3X2.r(26), KDXR_RD3X2.r(27)};
  for (int k = 0; k < 12; ++k) b.t.values[k] = v[k];
  if (!b.s.history) return;
  static const char* kLabel[12] = {"RDV", "R", "BR", "L1", "VNT", "D", "B", "Q1", "QNT", "T1", "DF", "BF"};
  for (int k = 0; k < 4; ++k) history("");
  history(" ");
  history(" **** COL-SPECS FOR " + unpack_words(&DMS_GLOBAL(dmsw::BLOCKID), 2) + " ****");
  history("");
  history(" ");
  history(" SPEC ID           VALUE ");
  for (int k = 0; k < 12; ++k)
    if (input::given(v[k])) history(fmt::A(kLabel[k], 4) + fmt::G(v[k], 15, 5));
}

}  // namespace

void three_phase_specs(Setup& s, ThreeSpec& t) {
  Table b{s, t, DMS_RGLOB.r(dmsw::RMISS), DMS_RGLOB.r(dmsw::FLOOR)};
  t = ThreeSpec{};
  if (!rates(b)) return;
  feed_ratios(b);
  duties(b, s.section(12, s.nstg));
  duty_words(b);
  condenser(b);
  if (!count(b)) return;
  finish(b);
}

void three_phase_ratios(Setup& s, const ThreeSpec& t) {
  if (!t.df && !t.bf) return;
  const Real total = KDXR_RD3X2.r(28);
  if (!(total > DMS_RGLOB.r(dmsw::FLOOR))) {
    UU_KDXRC1.i(uurc1::STATUS) = kInconsistentInput;
    issue(1, 7580, {"SPECIFIED D:F OR B:F RESULTS IN DRY STAGE", " BECAUSE FLOW RATES FOR FEEDS OR SPECIFIED",
                    "FEED COMPONENTS ARE ZERO."});
    return;
  }
  KDXR_KDXRC5.r(9) = total;
  const Int code = KDXR_RDIBAS.i(12);
  (void)s;
  if (t.df) {
    const Real d = total * KDXR_RD3X2.r(26);
    KDXR_RD3X2.r(4) = KDXR_RD3X2.r(21) = d;
    KDXR_RDRMOL.r(11) = KDXR_RD3X2.r(26);
    if (code == 0) KDXR_KDXRC4.r(kdxrc4::D) = KDXR_RDRMOL.r(6) = d;
    else KDXR_RDRBAS.r(code == 1 ? 1 : 2) = d;
  }
  if (t.bf) {
    const Real b = total * KDXR_RD3X2.r(27);
    KDXR_RD3X2.r(10) = KDXR_RD3X2.r(21) = b;
    KDXR_RDRMOL.r(12) = KDXR_RD3X2.r(27);
    if (code == 0) KDXR_KDXRC4.r(kdxrc4::B) = KDXR_RDRMOL.r(7) = b;
    else KDXR_RDRBAS.r(code == 1 ? 3 : 4) = b;
  }
}

}  // namespace kdx::setup
