// The rate-based checks of one packed section (a PACK-RATE sentence with its PACK-RATE2
// companion): hold-up rules for kinetic reactions, correlations against the packing kind, the
// packing data each correlation needs (input, else the sizing library's databank), the film
// points and the generalized correlation. Every finding lets the check go on.
//
// In:     the section (sentence j, companion k, its kinetic flags) and the input vectors.
// Out:    messages under VT_ZUDL3; the structured-packing data written back (REALV list 512 of the
//         sentence, 1715 to 1717 of the companion) unless the vendor keeps its data to itself.
// Kept:   none.
#include <initializer_list>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/sizing/raschig.h"
#include "engine/sizing/vt.h"
#include "src/entries/vt_zudl3.h"
#include "src/entries/zudl03.h"

namespace kdx::vtz {
namespace {

using zudl03::given;

bool in(Int v, std::initializer_list<Int> set) {
  for (Int x : set)
    if (v == x) return true;
  return false;
}

// The packing data a section's correlations may need.
struct Packing {
  Int type = 0, vendor = 0;
  Real area = 0, voidf = 0, c[3] = {0, 0, 0}, cl = 0, cv = 0, size = 0, base = 0, side = 0, height = 0;
  Real cs = 0, cfl = 0, ch = 0;  // Billet-Schultes loading, flooding and hold-up constants
  bool loading_constants = false;
  bool random() const { return given(type) && type < 100; }
  bool structured() const { return given(type) && type >= 100; }
};

// A size code of the thousands ranges is the databank's code plus 1000 or 2000.
Int reduced(Int size) {
  if (size >= 2001 && size <= 9000) return size - 2000;
  if (size >= 1001 && size <= 2000) return size - 1000;
  return size;
}

// 6. and 7. Correlation defaults and the packing data.
Packing packing_data(Check& c, Section& s) {
  Packing p;
  const Int j = s.j, k = s.k;
  p.type = il(c, 497, j);
  p.vendor = il(c, 498, j);
  VT_PKCORRDEF(&p.type, &p.vendor, &s.mt, &s.ht, &s.ia, &s.hc);
  Int material = il(c, 499, j), size = reduced(il(c, 500, j));
  Real value = rl(c, 501, j), work = 0.0, work2 = 0.0;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  Real w[5] = {miss, miss, miss, miss, miss};
  Word text[10]{};
  p.area = rl(c, 502, j);
  p.voidf = rl(c, 503, j);
  for (int i = 0; i < 3; ++i) p.c[i] = rl(c, 518 + i, j);
  p.size = rl(c, 1713, k);
  p.cl = rl(c, 1711, k);
  p.cv = rl(c, 1712, k);
  TPSR_RETRPF(&p.type, &p.vendor, &material, &size, &value, &p.area, &p.voidf, &p.c[0], &p.c[1], &p.c[2], &work,
              &p.size, &w[0], &w[1], &w[2], &w[3], &w[4], &p.cl, &p.cv, text, &work2);
  p.loading_constants = TPSR_BSCONST(&p.type, &size, &p.cs, &p.cfl, &p.ch) == 1;
  // The section's own constants (CS, CFL, CH: lists 2391-2393 of its entry) take the databank's
  // place when all three are given.
  if (const Real cs = rl_or_missing(c, 2391, s.id), cfl = rl_or_missing(c, 2392, s.id),
      ch = rl_or_missing(c, 2393, s.id);
      given(cs) && given(cfl) && given(ch) && cs > 0.0 && cfl > 0.0 && ch > 0.0)
    p.cs = cs, p.cfl = cfl, p.ch = ch, p.loading_constants = true;
  p.base = rl(c, 1715, k);
  p.side = rl(c, 1716, k);
  p.height = rl(c, 1717, k);
  if (p.structured()) {
    Real record[12];
    for (Real& r : record) r = miss;
    record[10] = rl(c, 512, j);
    record[5] = p.base;
    record[6] = p.side;
    record[7] = p.height;
    VT_RTRSPP(&p.type, &p.vendor, &material, &size, &work, record, &work2);
    if (p.vendor != 8 && p.vendor != 9) {
      rl(c, 512, j) = record[10];
      for (int i = 0; i < 3; ++i) rl(c, 1715 + i, k) = record[5 + i];
    }
    p.base = record[5];
    p.side = record[6];
    p.height = record[7];
  }
  return p;
}

void finding(const Section& s, Int level, Int number, std::vector<std::string> lines) {
  lines.push_back(section_line(s, 12));
  say(level, number, lines);
}

// The hold-ups a section's input gives: either phase's (vapour, liquid).
struct SectionHoldups {
  bool vapour, liquid;
};

// 1. Base stage, given hold-ups and the correlations chosen.
SectionHoldups section_choices(Check& c, Section& s) {
  const Int k = s.k;
  s.base = given(il(c, 1709, k)) ? il(c, 1709, k) : 0;
  const bool vh = given(rl(c, 1695, k)) || given(rl(c, 1697, k)) || given(rl(c, 1699, k));
  const bool lh = given(rl(c, 1696, k)) || given(rl(c, 1698, k)) || given(rl(c, 1700, k));
  s.mt = il(c, 1690, k);
  s.ht = il(c, 1691, k);
  s.ia = il(c, 1692, k);
  s.hc = il(c, 1693, k);
  s.gencor = il(c, 1725, k);
  return {vh, lh};
}

// 2. to 5. Hold-up rules: a hold-up correlation only where a kinetic reaction needs one, a
// percentage only where no hold-up is given.
void holdup_rules(Check& c, Section& s, SectionHoldups h, bool need) {
  const Int k = s.k;
  const bool vh = h.vapour, lh = h.liquid;
  const Int type = il(c, 497, s.j), vendor = il(c, 498, s.j);
  if ((vendor == 9 || type == 802 || (type >= 903 && type <= 905)) && given(s.hc) && s.hc < 100) {
    say(3, 2010,
        {"WHEN \"VENDOR=RASCHIG\", HOLDUP CAN ONLY BE \"USER\" OR LEFT BLANK.",
         "IF LEFT BLANK, A MODIFIED VERSION OF BILLET AND SCHULTES (1993) ", "WILL BE USED " + section_line(s, 12)});
    s.hc = 5;
  }
  if (!need && given(s.hc))
    finding(s, 3, 2012,
            {"HOLDUP CORRELATION IS NEEDED ONLY IF KINETIC REACTION IS",
             "INVOLVED AND HOLDUPS ARE NOT SPECIFIED.  INPUT IGNORED.  "});
  const bool vpercent = given(rl(c, 1701, k)), lpercent = given(rl(c, 1702, k));
  if (vh && vpercent)
    finding(s, 3, 2014, {"PERCENT HOLDUP FOR THE VAPOR PHASE IS IGNORED ", "WHEN VAPOR HOLDUP IS SPECIFIED. "});
  if (lh && lpercent)
    finding(s, 3, 2015, {"PERCENT HOLDUP FOR THE LIQUID PHASE IS IGNORED ", "WHEN LIQUID HOLDUP IS SPECIFIED. "});
  if (!vh && !vpercent && s.vk && s.hc == 4)
    finding(s, 2, 2016,
            {"PERCENT HOLDUP FOR THE VAPOR PHASE MUST BE SPECIFIED WHEN",
             "KINETIC REACTION IS INVOLVED IN VAPOR PHASE AND", "HOLDUP-CORR=PERCENT-DATA."});
  if (!lh && !lpercent && s.lk && s.hc == 4)
    finding(s, 2, 2017,
            {"PERCENT HOLDUP FOR THE LIQUID PHASE MUST BE SPECIFIED WHEN",
             "KINETIC REACTION IS INVOLVED IN LIQUID PHASE AND", "HOLDUP-CORR=PERCENT-DATA."});
}

// 8. Correlations against the packing kind.
void correlation_kinds(Section& s, const Packing& p, bool need) {
  const Int mt = s.mt, ia = s.ia, hc = s.hc;
  if (in(mt, {1, 2, 20, 21}) && p.structured())
    finding(s, 2, 1010,
            {"MASS TRANSFER CORRELATION \"ONDA-68\" AND \"BRAVO-FAIR-82\"", "CAN ONLY BE USED FOR RANDOM PACKINGS."});
  if (in(mt, {11, 12, 22}) && p.random())
    finding(s, 2, 1020,
            {"MASS TRANSFER CORRELATION \"BRF-85\" AND \"BRF-92\" CAN ", "ONLY BE USED FOR STRUCTURED PACKINGS."});
  if (in(ia, {1, 2, 20, 21}) && p.structured())
    finding(s, 2, 1030,
            {"INTERFACIAL AREA CORRELATION \"ONDA-68\" AND \"BRAVO-FAIR-82\"",
             "CAN ONLY BE USED FOR RANDOM PACKINGS.  "});
  const std::string tail = "  " + section_line(s, 12);
  if (in(ia, {11, 12, 22}) && p.random())
    say(2, 1040,
        {"INTERFACIAL AREA CORRELATION \"BRF-85\" AND \"BRF-92\" CAN ONLY BE ",
         "USED FOR STRUCTURED PACKINGS." + tail});
  if (hc == 2 && need && p.random())
    say(2, 1050, {"LIQUID HOLDUP CORRELATION \"BRF-92\" CAN ONLY BE USED FOR ", "STRUCTURED PACKINGS." + tail});
  // Correlations this engine cannot evaluate are refused before the run, with the reason,
  // instead of failing every stage of it under a convergence headline. The Raschig forms rest
  // on the loading, flooding and holdup constants of Billet and Schultes (1999) besides CL and
  // CV; the input gives them (CS, CFL, CH) or the databank holds them for a few packings.
  if ((in(mt, {4, 5}) || ia == 5 || (need && in(hc, {5, 6}))) && !p.loading_constants)
    finding(s, 1, 9998,
            {"THE \"RASCHIG\" AND \"BILLET-99\" CORRELATIONS NEED THE BILLET-SCHULTES",
             "LOADING, FLOODING AND HOLDUP CONSTANTS (CS, CFL, CH) OF THE PACKING.",
             "THE BUILT-IN DATABANK DOES NOT CARRY THEM FOR THIS PACKING: GIVE ALL",
             "THREE (\"CS\", \"CFL\", \"CH\") OR CHOOSE ANOTHER CORRELATION."});
}

// 9. The data the correlations need.
void correlation_data(Check& c, Section& s, const Packing& p, bool need) {
  const Int mt = s.mt, ia = s.ia, hc = s.hc;
  const std::string tail = "  " + section_line(s, 12);
  const char* absent = "IT IS NOT AVAILABLE IN THE BUILT-IN DATABANK AND HAS NOT BEEN";
  if (!given(p.size) && p.random() && in(mt, {1, 2}))
    say(2, 2050,
        {"\"PACKING-SIZE\" IS REQUIRED FOR RANDOM PACKINGS WHEN MASS ",
         "TRANSFER CORRELATION IS \"ONDA-68\" OR \"BRAVO-FAIR-82\".", absent, "ENTERED." + tail});
  if (!given(p.area) && ((given(ia) && ia < 100) || in(mt, {1, 2, 3, 4, 5, 20, 21, 22}) ||
                         (need && in(hc, {1, 3, 5, 6}))))
    finding(s, 2, 2060,
            {"SURFACE AREA IS REQUIRED WHEN (1) MASS TRANSFER CORRELATION",
             "IS \"ONDA-68\", \"BRAVO-FAIR-82\" OR \"BILLET-93\"; (2) HOLDUP CORRELATION",
             "IS \"STICHLMAIR89\" OR \"BILLET-93\"; OR (3) CORRELATION FOR ",
             "INTERFACIAL AREA IS NOT \"USER\".  IT IS NOT AVAILABLE IN",
             "THE BUILT-IN DATABANK AND HAS NOT BEEN ENTERED."});
  if (!given(p.voidf) && (in(ia, {1, 12, 20, 21, 22}) || in(mt, {3, 11, 12, 13, 20, 21, 22}) ||
                          (need && in(hc, {1, 2, 3}))))
    finding(s, 2, 2070,
            {"VOID FRACTION IS REQUIRED WHEN (1) MASS TRANSFER CORRELATION",
             "IS \"BILLET-93\", \"BRF-85\" OR \"BRF-92\"; (2) HOLDUP CORRELATION",
             "IS \"STICHLMAIR89\", \"BRF-92\" OR \"BILLET-93\"; OR (3) CORRELATION FOR",
             "INTERFACIAL AREA IS \"ONDA-68\", \"BILLET-93\" OR \"BRF-92\".  IT",
             "IS NOT AVAILABLE IN THE BUILT-IN DATABANK AND HAS NOT BEEN ENTERED."});
  if (!given(p.cl) && in(mt, {3, 4, 5}))
    say(2, 2080,
        {"\"CL\" IS REQUIRED WHEN MASS TRANSFER CORRELATION IS BILLET-* OR RASCHIG.", absent, "ENTERED." + tail});
  if (!given(p.cv) && in(mt, {3, 4, 5}))
    say(2, 2090,
        {"\"CV\" IS REQUIRED WHEN MASS TRANSFER CORRELATION IS BILLET-* OR RASCHIG.", absent, "ENTERED." + tail});
  if (!given(p.base) && mt == 11)
    say(2, 2110, {"BASE WIDTH IS REQUIRED WHEN MASS TRANSFER CORRELATION", "IS \"BRF-85\"." + tail});
  if (!given(p.height) && mt == 11)
    say(2, 2120, {"HEIGHT OF CORRUGATION IS REQUIRED WHEN MASS TRANSFER CORRELATION", "IS \"BRF-85\"." + tail});
  if (!given(p.side) && (ia == 12 || (hc == 2 && need) || in(mt, {11, 12})))
    finding(s, 2, 2130,
            {"SIDE DIMENSION IS REQUIRED WHEN (1) MASS TRANSFER",
             "CORRELATION IS \"BRF-85\" OR \"BRF-92\"; (2) HOLDUP CORRELATION IS",
             "\"BRF-92\"; OR (3) CORRELATION FOR INTERFACIAL AREA IS \"BRF-92\".  "});
  if ((!given(p.c[0]) || !given(p.c[1]) || !given(p.c[2])) && hc == 1 && need) {
    if (p.vendor == 8 && c.intv(1941) == 0)
      finding(s, 2, 2135,
              {"HOLDUP CORRELATION STICHLMAIR89 IS NOT ALLOWED ", "WHEN THE NEW SULZER CORRELATION IS USED."});
    else
      finding(s, 2, 2135,
              {"STICHLMAIR CONSTANTS C1, C2 AND C3 MUST BE AVAILABLE ",
               "WHEN THE HOLDUP CORRELATION IS STICHLMAIR89."});
  }
  if (!given(s.gencor) && (mt == 99 || s.ht == 99 || ia == 99))
    finding(s, 2, 2145,
            {"THE CORRELATION ID MUST BE SPECIFIED WHEN THE GENERALIZED", "CORRELATION IS SELECTED."});
}

}  // namespace

void packed_section(Check& c, Section& s) {
  const SectionHoldups h = section_choices(c, s);
  const bool need = (s.vk && !h.vapour) || (s.lk && !h.liquid);
  holdup_rules(c, s, h, need);
  // 6. and 7.
  const Packing p = packing_data(c, s);
  correlation_kinds(s, p, need);
  correlation_data(c, s, p, need);
  // 10. The film points.
  films(c, s, 1705, 1706, 1707, 1708);
}

void packed_generalized(Check& c, const Section& s) {
  Int number = s.gencor, length = 0, rc = 0, mt = s.mt, ht = s.ht, ia = s.ia, hc = s.hc;
  Real k[30];
  for (Real& x : k) x = DMS_RGLOB.r(dmsw::RMISS);
  VT_PACKGC(&number, c.intv.data(), c.realv.data(), &mt, &ht, &ia, &hc, &length, k, &rc);
  generalized_findings(s, rc, k, 7, 14);
}

}  // namespace kdx::vtz
