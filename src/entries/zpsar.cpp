// ZPSAR: the packing sizing and rating input check. Every PACK-SIZE and PACK-RATE section goes
// to the distillation library's packing check with its condenser and reboiler flags; one vendor
// code is corrected; two sections that update the pressure profile over nested stage ranges are
// reported, and so are updating packed sections in a column with efficiencies, which those
// sections may then ignore, and a section that asks to update them while the block does not.
// Inputs: the block's input vectors (lengths not read). Outputs: list 476 or 508 corrected in
// INTV; messages under ZPSAR. No kept state.
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/du/column.h"
#include "src/entries/entries.h"
#include "src/entries/zudl03.h"

namespace kdx {
namespace {

using zudl03::given;

constexpr int NSTG = 1, PUPDATE = 35, PACK_OPTION = 1941;
constexpr int Q1 = 58, QN = 59;

// One kind of section: its count word and the lists the check reads.
struct Sentence {
  int count, number, first, last, codes, update;
  const char* name;    // as DU_CHKPACK prints it
  const char* quoted;  // as the overlap message prints it
  int area, voids, diam;
};
constexpr Sentence kSize{493, 459, 460, 461, 462, 483, "PACK-SIZE", "PACK-SIZE", 467, 468, 0};
constexpr Sentence kRate{525, 494, 495, 496, 497, 516, "PACK-RATE", "\"PACK-RATE\"", 502, 503, 509};
constexpr Sentence kTrayRate{659, 614, 615, 616, 0, 639, "TRAY-RATE", "\"TRAY-RATE\"", 0, 0, 0};

constexpr int kEfficiencyCounts[15] = {255, 258, 827, 830, 834, 837, 1090, 1095, 1100, 1225, 1231, 1236, 1241, 1247, 1253};

struct Check {
  IVec intv;
  RVec realv;
  Int pos473 = 0;
  Int updating = 0;

  Int count(const Sentence& s) const { return given(intv(s.count)) ? intv(s.count) : 0; }
  Int& il(int w, Int j) { return intv(intv(w) + j - 1); }

  // 1.1 and 1.2: the section goes to the library's packing check.
  void library_check(const Sentence& s, Int kind, Int j, bool updates) {
    const Real f0 = DMS_RGLOB.r(dmsw::FLOOR);
    const Int first = il(s.first, j), last = il(s.last, j);
    const Real q1 = realv(Q1), qn = realv(QN);
    bool thermosyphon = false;
    for (int w = 97; w <= 102; ++w) thermosyphon = thermosyphon || given(realv(w));
    Int cond = (std::abs(q1) > f0 && first == 1) ? 1 : 0;
    Int reb = (std::abs(qn) > f0 && !thermosyphon && last == intv(NSTG)) ? 1 : 0;
    Int codes[4];
    for (int k = 0; k < 4; ++k) codes[k] = intv(s.codes + k);
    Int values[3] = {intv(s.area), intv(s.voids), s.diam != 0 ? intv(s.diam) : 0};
    std::string name(s.name), blank;
    name.resize(32, ' ');
    blank.resize(32, ' ');
    Int number = il(s.number, j), pupdate = intv(PUPDATE), upd = updates ? 1 : 0, opt = intv(PACK_OPTION);
    Real missing = DMS_RGLOB.r(dmsw::RMISS);
    DU_CHKPACK(&kind, &j, &number, name.data(), blank.data(), intv.data(), realv.data(), codes, &pos473, &pupdate,
               &upd, &cond, &reb, &first, &last, values, &missing, &opt);
  }

  // 1.4: compares an updating section with the sections of `others` from entry `from` on; the
  // first clash that is written ends the comparisons of the section. Returns whether one was.
  bool clashes(const Sentence& s, Int j, const Sentence& others, Int from, Int number, const char* in) {
    const Int a = il(s.first, j), b = il(s.last, j);
    for (Int k = from; k <= count(others); ++k) {
      if (il(others.update, k) == 0) continue;
      if (!zudl03::ranges_clash(a, b, il(others.first, k), il(others.last, k))) continue;
      if (zudl03::issue("ZPSAR", 2, number,
                        {zudl03::line("PRESSURE PROFILE MAY NOT BE UPDATED FOR TWO OVERLAPPING"),
                         zudl03::line(std::string("SECTIONS.  ERROR ENCOUNTERED IN ") + in + " SECTION (" +
                                      zudl03::n12(il(s.number, j)) + ").")}))
        return true;
    }
    return false;
  }

  // A section's own P-UPDATE = YES updates nothing without the block's, which the rating needs as
  // well: the section would keep the input's pressure profile whatever its drops, so it is refused
  // as a tray section's is.
  void own_flag_alone(const Sentence& s, Int j) {
    if (intv(PUPDATE) == 1 || il(s.update, j) != 1) return;
    zudl03::issue("ZPSAR", 2, 41,
                  {zudl03::line("PRESSURE UPDATING MAY BE SPECIFIED FOR AN INDIVIDUAL RATING"),
                   zudl03::line("SECTION ONLY IF \"P-UPDATE=YES\" IS SPECIFIED IN THE \"PARAM\""),
                   zudl03::line(std::string("STATEMENT.  ERROR ENCOUNTERED IN \"") + s.name + "\" SECTION (" +
                                zudl03::n12(il(s.number, j)) + ").")});
  }

  void sizing_sections() {
    for (Int j = 1; j <= count(kSize); ++j) {
      const bool updates = zudl03::section_updates(il(kSize.update, j), intv(PUPDATE));
      pos473 = intv(473) + j - 1;
      library_check(kSize, 1, j, updates);
      own_flag_alone(kSize, j);
      if (il(463, j) == 8 && intv(PACK_OPTION) == 0) il(476, j) = 22;
      if (!updates) continue;
      ++updating;
      clashes(kSize, j, kSize, j + 1, 10, kSize.quoted) || clashes(kSize, j, kRate, 1, 10, kSize.quoted) ||
          clashes(kSize, j, kTrayRate, 1, 10, kSize.quoted);
    }
  }

  void rating_sections() {
    for (Int j = 1; j <= count(kRate); ++j) {
      const bool updates = zudl03::section_updates(il(kRate.update, j), intv(PUPDATE));
      library_check(kRate, 2, j, updates);
      own_flag_alone(kRate, j);
      // The rate sections spare code 14, which the sizing sections do not.
      if (il(498, j) == 8 && intv(PACK_OPTION) == 0 && il(508, j) != 14) il(508, j) = 22;
      if (!updates) continue;
      ++updating;
      clashes(kRate, j, kRate, j + 1, 29, kRate.quoted) || clashes(kRate, j, kTrayRate, 1, 10, kRate.quoted);
    }
  }

  // 3. Efficiencies that updating packed sections may override.
  void efficiencies() {
    if (updating == 0) return;
    bool any = false;
    for (int w : kEfficiencyCounts) any = any || (given(intv(w)) && intv(w) != 0);
    if (!any) return;
    zudl03::issue("ZPSAR", 3, 1,
                  {zudl03::line("PACKING SIZING/RATING CALCULATIONS ARE REQUESTED WITH P-UPDATE=YES"),
                   zudl03::line("WHEN EFFICIENCY IS SPECIFIED. EFFICIENCY SPECIFICATION FOR SOME "),
                   zudl03::line("PACKED SECTIONS MAY BE IGNORED.")});
  }
};

}  // namespace

void ZPSAR(Int /*lintv*/, IVec intv, Int /*lrealv*/, RVec realv) {
  Check c{intv, realv};
  c.sizing_sections();
  c.rating_sections();
  c.efficiencies();
}

}  // namespace kdx
