// RDSCAL: the equation-oriented options, the specification state of the Newton systems and the
// reference and scale values of the column variables, between the block's input vectors (kept by
// the engine from run to run) and the shared records.
//
// In/out: INTV, REALV; mode 1 loads the records, any other mode stores them back, completes the
//      two scale defaults and writes the current specification values, pressures and subcooling
//      into REALV for the equation-oriented interface.
// No status, no message. A word outside the input vectors reads as 0 (INTV) or missing (REALV)
// and is not written.
#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/records.h"
#include "engine/uu/uu.h"
#include "core/intv_words.h"
#include "src/profiles/profiles.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {

namespace {

// KDXR_RDREA9 words and their INTV words.
constexpr int kStateWords[][2] = {{1, 1144},  {2, 1145},  {3, 1146},  {4, 1147},  {5, 1148},  {6, 1149},
                                  {7, 1150},  {8, 1142},  {9, 1143},  {10, 1152}, {11, 1153}, {12, 1154},
                                  {13, 1155}, {14, 1156}, {15, 1157}, {16, 1311}, {17, 1312}, {18, 1313},
                                  {28, 1316}, {29, 1317}};
// DU_RDREA4 words and their REALV words.
constexpr int kScaleWords[][2] = {{3, 158},  {4, 159},  {15, 160}, {5, 162},  {2, 163},  {10, 164}, {16, 165},
                                  {17, 166}, {18, 167}, {19, 169}, {20, 170}, {21, 171}, {22, 172}};

// Bounds-checked, 1-based access to the two input vectors. The members are views, so a const
// Vectors still writes through to the caller's storage, and write_back and store rely on that.
struct Vectors {
  IVec intv;
  RVec realv;
  Int in(Int k) const { return k >= 1 && k <= intv.size() ? intv(k) : 0; }
  void put(Int k, Int v) const {
    if (k >= 1 && k <= intv.size()) intv(k) = v;
  }
  Real rin(Int k) const { return k >= 1 && k <= realv.size() ? realv(k) : DMS_RGLOB.r(dmsw::RMISS); }
  // A REALV word that holds a value receives the current one.
  void refresh(Int k, Real v) const {
    // A missing word stays missing, so a quantity that was not specified never turns into a
    // specified one here.
    if (k >= 1 && k <= realv.size() && dms::given(realv(k))) realv(k) = v;
  }
};

// Word 1111 is the master switch: when it is 0, the option flags and word 30 are cleared whatever
// their own words hold. The state, scale and remaining words are loaded in either case.
void load(const Vectors& c) {
  const bool eo = c.in(1111) != 0;
  UU_STEXTR.set(1, eo);
  UU_STEXTR.set(stextr::EO, eo);
  // Flags 3 to 11 come from INTV 1112 to 1120. Flag 3 (word 1112) and flag 10 (word 1119) later
  // decide what store writes back.
  for (int w = 3; w <= 11; ++w) UU_STEXTR.set(w, eo && c.in(1112 + w - 3) != 0);
  KDXR_RDREA8.set(rdrea8::FEED_FLASH, eo && c.in(1303) != 0);
  KDXR_RDREA8.set(rdrea8::FRACTIONS, eo && c.in(1304) != 0);
  KDXR_RDREA8.set(rdrea8::BASIS_VARY, eo && c.in(1305) != 0);
  KDXR_RDREA8.set(rdrea8::KEEP_PHASES, eo && c.in(1307) != 0);
  KDXR_RDREA9.i(30) = eo ? c.in(1306) : 0;
  for (const auto& p : kStateWords) KDXR_RDREA9.i(p[0]) = c.in(p[1]);
  KDXR_RDREA6.i(rdrea6::KTOP) = c.in(1151);
  // Only the value 1 turns these two on, while the options above accept any nonzero value.
  KDXR_RDREA8.set(rdrea8::DROP_RR, c.in(1314) == 1);
  KDXR_RDREA8.set(rdrea8::DROP_BR, c.in(1315) == 1);
  KDXR_RDEXT1.i(3) = c.in(1101);
  KDXR_RDEXT1.i(2) = c.in(1102);
  UU_RDREA2.i(2) = c.in(1103);
  for (const auto& p : kScaleWords) DU_RDREA4.r(p[0]) = c.rin(p[1]);
}

// Quantities that an active VARY manipulates, by the VARY type code.
struct Manipulated {
  bool rdv = false, rr = false, br = false, l1 = false, vn = false, d = false, b = false, q1 = false, qn = false,
       df = false, bf = false;
};

// Words 2207 and 2217 hold positions of two parallel lists inside INTV, and 2236 their length. If
// 2217 holds 5000, the active flag of the third VARY is word 5002.
Manipulated scan_varys(const Vectors& c) {
  Manipulated m;
  const Int types = c.in(2207), active = c.in(2217), n = c.in(2236);
  for (Int v = 1; v <= n; ++v) {
    if (c.in(active + v - 1) != 1) continue;
    switch (c.in(types + v - 1)) {
      // Codes 5 to 11, 20 to 26, 27 to 33 and 34 to 40 are four runs over the same seven
      // quantities in the same order, so a change to one run normally concerns the others.
      case 5: case 20: case 27: case 34: m.rdv = true; break;
      case 6: case 21: case 28: case 35: m.rr = true; break;
      case 7: case 22: case 29: case 36: m.br = true; break;
      case 8: case 23: case 30: case 37: m.l1 = true; break;
      case 9: case 24: case 31: case 38: m.vn = true; break;
      case 10: case 25: case 32: case 39: m.d = true; break;
      case 11: case 26: case 33: case 40: m.b = true; break;
      case 12: m.q1 = true; break;
      case 13: m.qn = true; break;
      case 15: case 64: case 65: m.df = true; break;
      case 16: case 66: case 67: m.bf = true; break;
      default: break;
    }
  }
  return m;
}

// Quantities under an active VARY are skipped, so the value the VARY set in the input is not
// overwritten by the column's result.
void write_back(const Vectors& c) {
  const Manipulated m = scan_varys(c);
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  // Handles one quantity held in three REALV words: the main value and two values on other bases.
  // A skip covers all three, and the same limit applies to each.
  auto three = [&](bool skip, int r1, int r2, int r3, Real a, Real b, Real d, auto limit) {
    if (skip) return;
    c.refresh(r1, limit(a));
    c.refresh(r2, limit(b));
    c.refresh(r3, limit(d));
  };
  auto unit = [](Real x) { return std::clamp(x, 0.0, 1.0); };
  auto atleast_floor = [floor](Real x) { return std::max(x, floor); };
  auto nonneg = [](Real x) { return std::max(x, 0.0); };
  // Both pointers count from 0 and run over consecutive record words, so k4[1] is the word after
  // RDV and rb[8] is word 9 of KDXR_RDRBAS. Reordering either record breaks the calls below.
  const Real* k4 = &KDXR_KDXRC4.r(kdxrc4::RDV);
  const Real* rb = &KDXR_RDRBAS.r(1);
  three(m.rdv, 51, 66, 67, k4[0], rb[8], rb[9], unit);
  three(m.rr, 52, 68, 69, k4[1], rb[10], rb[11], atleast_floor);
  three(m.br, 53, 70, 71, k4[2], rb[12], rb[13], atleast_floor);
  three(m.l1, 54, 72, 73, k4[3], rb[4], rb[5], atleast_floor);
  three(m.vn, 55, 74, 75, k4[4], rb[6], rb[7], atleast_floor);
  three(m.d, 56, 76, 77, k4[5], rb[0], rb[1], nonneg);
  // With this flag on, B is held between 0 and 0.9 of the floor, so a comparison with the floor
  // still sees it as zero.
  if (KDXR_KDXRC8.on(kdxrc8::ZEROB))
    three(m.b, 57, 78, 79, k4[6], rb[2], rb[3], [floor](Real x) { return std::min(std::max(x, 0.0), 0.9 * floor); });
  else
    three(m.b, 57, 78, 79, k4[6], rb[2], rb[3], nonneg);
  // The basis values of these two quantities are interleaved (14 and 16, then 15 and 17), not
  // adjacent as in the calls above.
  three(m.df, 64, 80, 81, KDXR_RDRMOL.r(13), rb[14], rb[16], atleast_floor);
  three(m.bf, 65, 82, 83, KDXR_RDRMOL.r(14), rb[15], rb[17], atleast_floor);
  // These two are written without a limit, so a negative value passes unchanged.
  if (!m.q1) c.refresh(58, k4[7]);
  if (!m.qn) c.refresh(59, k4[8]);
  c.refresh(60, k4[9]);
  c.refresh(62, KDXR_KDXDP.r(3));
  c.refresh(63, KDXR_KDXDP.r(4));
  c.refresh(84, KDXR_KDXDP.r(2));
  c.refresh(90, UU_KDXC11.r(uufw::FWR));
  c.refresh(91, UU_KDXC11.r(uufw::FWP));
}

void store(const Vectors& c) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (const auto& p : kStateWords) c.put(p[1], KDXR_RDREA9.i(p[0]));
  c.put(1151, KDXR_RDREA6.i(rdrea6::KTOP));
  if (UU_STEXTR.on(3)) {
    c.put(1101, KDXR_RDEXT1.i(3));
    c.put(1102, KDXR_RDEXT1.i(2));
    c.put(1103, UU_RDREA2.i(2));
  }
  // The defaults must be set before the copy loop below so that they reach REALV too; a later load
  // then finds them as given values.
  if (!dms::below_marker(DU_RDREA4.r(5), miss)) DU_RDREA4.r(5) = 0.001;
  // The smaller of the two limits wins: a total flow of 100 gives 0.001, unless VFLOOR is lower
  // still.
  if (!dms::below_marker(DU_RDREA4.r(10), miss)) DU_RDREA4.r(10) = std::min(1e-5 * KDXR_KDXRC5.r(kdxrc5::FTOT), KDXR_KDXRC5.r(kdxrc5::VFLOOR));
  for (const auto& p : kScaleWords)
    if (p[1] <= c.realv.size()) c.realv(p[1]) = DU_RDREA4.r(p[0]);
  Real rdv = KDXR_KDXRC4.r(kdxrc4::RDV);
  const bool rate_based = VT_VTMODE.i(words::VTCALC) >= 2 && VT_VTMODE.i(words::VTACTV) == 1;
  // The first match decides: a given word 66, then a given word 67, then the rate-based or LNEW3P
  // case. Otherwise the RDV word of KDXR_KDXRC4 stands.
  if (dms::below_marker(c.rin(66), miss)) rdv = KDXR_RDRBAS.r(9);
  else if (dms::below_marker(c.rin(67), miss)) rdv = KDXR_RDRBAS.r(10);
  else if (rate_based || KDXR_RDREA1.on(words::LNEW3P)) rdv = KDXR_RDRMOL.r(1);
  if (168 <= c.realv.size()) c.realv(168) = rdv;
  if (UU_STEXTR.on(10)) write_back(c);
  const Int s9 = KDXR_RDREA9.i(9), s11 = KDXR_RDREA9.i(11), s15 = KDXR_RDREA9.i(15);
  const Int ppos = c.in(intv::PRES_VALUES), spos = c.in(intv::PRES_STAGES);
  if ((s9 == -1 || s9 == 2) && ppos >= 1 && ppos <= c.realv.size()) c.realv(ppos) = KDXR_KDXDP.r(1);
  // The second pressure is replaced only when the list has exactly two entries and the second is
  // for stage 2. It is a sum: 100000 and 700 give 100700.
  if ((s11 == -1 || s11 == 2) && KDXR_RDIPKD.i(1) == 2 && c.in(intv::PRES_COUNT) == 2 && ppos >= 1 &&
      ppos + 1 <= c.realv.size() && c.in(spos + 1) == 2)
    c.realv(ppos + 1) = KDXR_KDXDP.r(1) + KDXR_KDXDP.r(2);
  if (s15 == -1 || s15 == 2) {
    c.refresh(86, KDXR_KDXRC5.r(kdxrc5::DTSUB));
    c.refresh(87, KDXR_KDXRC5.r(kdxrc5::TSUB));
  }
}

}  // namespace

void RDSCAL(IVec intv, RVec realv, const Int& mode) {
  const Vectors c{intv, realv};
  if (mode == 1) load(c);
  else store(c);
}

}  // namespace kdx
