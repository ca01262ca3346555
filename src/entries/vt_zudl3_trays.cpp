// The rate-based checks of one tray section (a TRAY-RATE sentence with its TRAY-RATE2
// companion): the hold-up rule, the tray types each correlation is made for, the hole pitch some
// correlations need, the generalized correlation and the film points. A correlation made for
// another tray type ends the whole check.
//
// In:     the section (sentence j, companion k, its kinetic flags) and the input vectors.
// Out:    messages under VT_ZUDL3; true when the check ends.
// Kept:   none.
#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/sizing/vt.h"
#include "src/entries/vt_zudl3.h"
#include "src/entries/zudl03.h"

namespace kdx::vtz {
namespace {

using zudl03::given;

void finding(const Section& s, Int number, std::vector<std::string> lines, Int level = 2) {
  lines.push_back(section_line(s, 12));
  say(level, number, lines);
}

// 5. A correlation against the tray type; true when a finding ends the check.
bool tray_type_rules(const Section& s, Int t, bool need) {
  const Int mt = s.mt, ia = s.ia, hc = s.hc;
  // A correlation outside the trays it was made for gives no transfer rates the solve can use:
  // an error, so that the run stops here rather than at -47 after the correlation's warnings.
  auto ends = [&](Int number, const char* text) {
    finding(s, number, {text}, 1);
    return true;
  };
  if (t != 1 && mt == 2) return ends(4030, "\"MTRFC-CORR=HUGHMARK-71\" IS ALLOWED ONLY FOR BUBBLE-CAP TRAYS.");
  if ((t == 1 || t == 2) && mt == 11) return ends(4040, "\"MTRFC-CORR=SCHEFFE-87\" IS ALLOWED ONLY FOR VALVE TRAYS.");
  if (t != 2 && mt == 21) return ends(4050, "\"MTRFC-CORR=CHAN-FAIR-84\" IS ALLOWED ONLY FOR SIEVE TRAYS.");
  if (t != 2 && mt == 22) return ends(4060, "\"MTRFC-CORR=ZUIDERWEG-82\" IS ALLOWED ONLY FOR SIEVE TRAYS.");
  if (t != 2 && mt == 23) return ends(4070, "\"MTRFC-CORR=CHENCHUANG93\" IS ALLOWED ONLY FOR SIEVE TRAYS.");
  const std::string tail = "  " + section_line(s, 12);
  if (mt == 22 && !(ia == 2 || ia >= 100))
    say(2, 4080, {"WHEN \"MTRFC-CORR=ZUIDERWEG-82\", \"INTFA-CORR\" MUST BE",
                  "\"ZUIDERWEG-82\" OR \"USER\"." + tail});
  if (mt == 22 && need && (hc == 1 || hc == 3))
    say(2, 4090, {"WHEN \"MTRFC-CORR=ZUIDERWEG-82\", \"HOLDUP-CORR\" MUST BE",
                  "\"ZUIDERWEG-82\" OR \"USER\"." + tail});
  if (t == 2 && ia == 1) finding(s, 4110, {"\"INTFA-CORR=SCHEFFE-87\" IS NOT ALLOWED FOR SIEVE TRAYS."});
  if (t != 2) {
    if (ia == 2) finding(s, 4120, {"\"INTFA-CORR=ZUIDERWEG-82\" IS ALLOWED ONLY FOR SIEVE TRAYS."});
    if (need && hc == 2) finding(s, 4130, {"\"HOLDUP-CORR=ZUIDERWEG-82\" IS ALLOWED ONLY FOR SIEVE TRAYS."});
    if (need && hc == 3) finding(s, 4140, {"\"HOLDUP-CORR=STICHLMAIR78\" IS ALLOWED ONLY FOR SIEVE TRAYS."});
  }
  return false;
}

// 6. The hole pitch against the hole and the column.
void hole_pitch(Check& c, const Section& s, Real p, bool need) {
  const bool zhc = need && s.hc == 2;
  if (s.mt == 23 && !given(p))
    finding(s, 4150, {"HOLE PITCH MUST BE SPECIFIED WHEN MASS TRANSFER ", "CORRELATION IS CHENCHUANG93."});
  if (s.ia == 2 && !given(p))
    finding(s, 4160, {"HOLE PITCH MUST BE SPECIFIED WHEN INTERFACIAL ", "AREA CORRELATION IS ZUIDERWEG-82."});
  if (zhc && !given(p))
    finding(s, 4170, {"HOLE PITCH MUST BE SPECIFIED WHEN HOLDUP ", "CORRELATION IS ZUIDERWEG-82."});
  if (!(s.mt == 23 || s.ia == 2 || zhc)) return;
  const Real d = rl(c, 620, s.j), hole = rl(c, 643, s.j);
  auto both = [](Real a, Real b) { return given(a) && given(b); };
  if (both(p, d) && p > d)
    finding(s, 4180, {"HOLE PITCH IS GREATER THAN COLUMN DIAMETER."});
  else if (both(p, hole) && p > 5.0 * hole)
    finding(s, 4190, {"HOLE PITCH NORMALLY SHOULD BE LESS THAN ", "5 TIMES THE HOLE DIAMETER."}, 3);
  else if (both(p, hole) && hole > p)
    finding(s, 4200, {"HOLE PITCH SHOULD BE GREATER THAN THE HOLE DIAMETER."});
}

}  // namespace

bool tray_section(Check& c, Section& s) {
  const Int j = s.j, k = s.k;
  // 1. Base stage, given hold-ups and whether a hold-up correlation is needed.
  s.base = given(il(c, 1770, k)) ? il(c, 1770, k) : 0;
  const bool vh = given(rl(c, 1757, k)) || given(rl(c, 1759, k)) || given(rl(c, 1761, k));
  const bool lh = given(rl(c, 1758, k)) || given(rl(c, 1760, k)) || given(rl(c, 1762, k));
  const bool need = (s.vk && !vh) || (s.lk && !lh);
  s.mt = il(c, 1752, k);
  s.ht = il(c, 1753, k);
  s.ia = il(c, 1754, k);
  s.hc = il(c, 1755, k);
  s.gencor = il(c, 1780, k);
  const Int t = il(c, 617, j);
  // 2. The hole pitch, given or the library's default.
  Real p = rl(c, 1772, k);
  if (!given(p)) {
    p = DMS_RGLOB.r(dmsw::RMISS);
    TPSR_HOLEPITCHDEF(&rl(c, 643, j), &rl(c, 644, j), &p);
  }
  // 3. and 4.
  if (!need && given(s.hc))
    finding(s, 4012, {"HOLDUP CORRELATION IS NEEDED ONLY IF KINETIC REACTION IS",
                      "INVOLVED AND HOLDUPS ARE NOT SPECIFIED.  INPUT IGNORED.  "}, 3);
  VT_TRCORRDEF(&t, &s.mt, &s.ht, &s.ia, &s.hc);
  // 5. to 8.
  if (tray_type_rules(s, t, need)) return true;
  hole_pitch(c, s, p, need);
  if ((s.mt == 99 || s.ht == 99 || s.ia == 99) && !given(s.gencor))
    finding(s, 4210, {"THE CORRELATION ID MUST BE SPECIFIED WHEN THE GENERALIZED", "CORRELATION IS SELECTED."});
  films(c, s, 1766, 1767, 1768, 1769);
  return false;
}

void tray_generalized(Check& c, const Section& s) {
  Int number = s.gencor, length = 0, velocity = 0, rc = 0, mt = s.mt, ht = s.ht, ia = s.ia, hc = s.hc;
  Real k[27];
  for (Real& x : k) x = DMS_RGLOB.r(dmsw::RMISS);
  VT_TRAYGC(&number, c.intv.data(), c.realv.data(), &mt, &ht, &ia, &hc, &length, &velocity, k, &rc);
  generalized_findings(s, rc, k, 6, 12);
}

}  // namespace kdx::vtz
