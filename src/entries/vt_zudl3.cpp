// VT_ZUDL3: the input check of a block that runs in the rigorous rate-based mode. It refuses the
// three-phase options, finds the stages where kinetic reactions run and in which phase, checks
// every rating section that has a rate-based companion sentence (its correlations, data and film
// points), and then the coverage of the column by rate-based sections, kinetic reactions outside
// them, pressure updates of packed sizing sections, base stages and NQ curves.
//
// In:     the 25 arguments of the input-check entry; it reads argument 3 (word 15, the free-water
//         option), INTV and REALV.
// Out:    messages under VT_ZUDL3 (and VT_DISCR, VT_CHKBS); corrections written into the input:
//         the last stage of a rate-based section next to a baffled thermosyphon, the film
//         increment DISC-INCR, the structured-packing data.
// Status: none. A tray-type finding ends the check; every other finding lets it go on.
// Kept:   none; three data-store work areas live for one call and are returned on every way out.
#include <algorithm>
#include <string>
#include <utility>

#include "core/format.h"
#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "src/entries/entries.h"
#include "src/entries/vt_zudl3.h"
#include "src/entries/zudl03.h"

namespace kdx {
namespace vtz {

Int& il(Check& c, int w, Int k) { return c.intv(c.intv(w) + k - 1); }
Real& rl(Check& c, int w, Int k) { return c.realv(c.intv(w) + k - 1); }
bool laid_out(Check& c, int w, Int k, bool real) {
  const Int at = c.intv(w);
  return zudl03::given(at) && at >= 1 && k >= 1 && at + k - 1 <= (real ? c.realv.size() : c.intv.size());
}
Real rl_or_missing(Check& c, int w, Int k) { return laid_out(c, w, k, true) ? rl(c, w, k) : DMS_RGLOB.r(dmsw::RMISS); }

bool say(Int level, Int number, const std::vector<std::string>& lines) {
  std::vector<std::string> l;
  for (const auto& t : lines) l.push_back(zudl03::line(t));
  return zudl03::issue("VT_ZUDL3", level, number, l);
}

std::string section_line(const Section& s, int width) {
  return std::string("(\"") + (s.kind == 1 ? "PACK-RATE" : "TRAY-RATE") + "\" SECTION: " + fmt::I(s.id, width) + ")";
}

void generalized_findings(const Section& s, Int rc, const Real* k, int liquid, int area) {
  // Packed and tray sections differ in their sentence name, message numbers and where the
  // liquid and area constants lie among the coefficients.
  const bool packed = s.kind == 1;
  const std::string name = packed ? "PACK-GENCOR" : "TRAY-GENCOR";
  const Int base = packed ? 2200 : 2300;
  const std::string tail = "(\"" + name + "\" SECTION: " + fmt::I(s.gencor, 6) + ")";
  const char* used = "CORRELATION IS USED.";
  if (rc == -1)
    say(2, base + 60, {name + " MUST BE DEFINED WHEN THE GENERALIZED", "CORRELATION IS SELECTED.", section_line(s, 6)});
  if (rc == -2)
    say(2, base + 61,
        {name + " MUST BE DEFINED FOR THIS " + (packed ? "PACK" : "TRAY") + "-RATE SECTION.", section_line(s, 6)});
  if (rc != 0) return;
  if (s.mt == 99 && !zudl03::given(k[0]))
    say(2, base + 1, {"CONSTANT FOR VAPOR MASS TRANSFER IS REQUIRED WHEN THE GENERALIZED", used, tail});
  if (s.mt == 99 && !zudl03::given(k[liquid - 1]))
    say(2, base + liquid, {"CONSTANT FOR LIQUID MASS TRANSFER IS REQUIRED WHEN THE GENERALIZED", used, tail});
  if (s.ia == 99 && !zudl03::given(k[area - 1]))
    say(2, base + area, {"CONSTANT FOR INTERFACIAL AREA IS REQUIRED WHEN THE GENERALIZED", used, tail});
}

void films(Check& c, const Section& s, int lcount, int ldesc, int vcount, int vdesc) {
  struct Film {
    Int phase;
    int count, desc;
  };
  for (const Film& f : {Film{2, lcount, ldesc}, Film{1, vcount, vdesc}}) {
    Int np = il(c, f.count, s.k);
    Int* d = &c.intv(c.intv(f.desc) + 2 * s.k - 2);
    const Int n = d[0], p = d[1];
    // The listed points must lie in REALV before anyone reads them.
    const Real* points = n > 0 ? &c.realv.sub(p, n)(1) : c.realv.data();
    Int kind = s.kind, id = s.id, phase = f.phase;
    VT_DISCR(&kind, &id, &phase, &np, d, points);
    // A negative increment that would carry the last point past the film's far face is dropped
    // for the default ratio.
    const Real incr = c.realv(260);
    if ((n <= 0 || !zudl03::given(points[0]) || points[0] <= 0.0) && zudl03::given(np) && zudl03::given(incr) &&
        static_cast<double>(static_cast<float>(np)) * incr <= -1.0) {
      c.realv(260) = DMS_RGLOB.r(dmsw::RMISS);
      say(3, s.kind == 1 ? 7100 : 7200,
          {std::string("THE LAST DISCRETIZED FILM THICKNESS IS NEGATIVE FOR ") + (s.kind == 1 ? "PACK" : "TRAY") +
               "-RATE " + fmt::I(s.id, 4) + ".",
           "DISC-INCR IS IGNORED AND THE DEFAULT DISC-RATIO IS USED."});
    }
  }
}

}  // namespace vtz

namespace {

using vtz::Check;
using vtz::Section;
using zudl03::given;

// The three work areas of a call, returned on every way out.
struct Areas {
  Int coverage = 0, kinetic = 0, ranges = 0;
  ~Areas() {
    for (Int* h : {&coverage, &kinetic, &ranges})
      if (*h != 0) DMS_ATFREE(h);
  }
};

IVec take(Int n, Int& handle) {
  Int off = 0;
  if (DMS_ALLOCI(&n, &handle, &off) != 0) {
    handle = 0;
    return IVec(nullptr, 0);
  }
  for (Int i = 0; i < n; ++i) plex(off + i).i = 0;
  return IVec(&plex(off).i, n);
}

// The engine's flags for a rate-based block: the property system's private word, and the word of
// the record behind pointer word 3 that the rate-based model reads.
void raise_engine_flags() {
  DMS_PPRIV.i(14) = 1;
  Int three = 3;
  const Int o = DMS_LOCATI(&three);
  if (o == 0) return;
  Int p = plex(o + 27).i, a = 0, b = 0, c = 0;
  DMS_LOCATM(&p, &a, &b, &c);
  if (a != 0) plex(a + 14).i = 1;
}

// Stages in [lo, hi] that lie in the column.
template <class F>
void each_stage(const Check& c, Int lo, Int hi, F&& f) {
  for (Int s = std::max<Int>(lo, 1); s <= std::min(hi, c.nstg); ++s) f(s);
}

// 4. The phases of the kinetic reactions on every reacting stage.
void kinetic_phases(Check& c) {
  const Int n = c.intv(367);
  if (!given(n)) return;
  for (Int e = 1; e <= n; ++e) {
    Int id = vtz::il(c, 366, e);
    if (!given(id) || id <= 0) continue;
    Int b = 0, x = 0, y = 0;
    DMS_LOCATM(&id, &b, &x, &y);
    if (b == 0 || plex(b + 13).i != 1) continue;
    const Int h = b + plex(b + 6).i - 1;
    const Int nr = plex(h + 7).i, ne = plex(h + 49).i;
    if (ne <= 0) continue;
    const Int ids = h + plex(h + 38).i - 1, types = h + plex(h + 39).i - 1,
              phases = h + plex(h + 40).i - 1;
    bool vap = false, liq = false;
    for (Int r = 1; r <= nr; ++r) {
      const Int reaction = plex(h + plex(h + 4).i + r - 1).i;
      Int type = 1, phase = 2;
      for (Int t = 1; t <= ne; ++t)
        if (plex(ids + t - 1).i == reaction) {
          type = plex(types + t - 1).i;
          phase = plex(phases + t - 1).i;
          break;
        }
      if (type != 2) continue;
      if (phase == 1) vap = true;
      if (phase >= 2) liq = true;
    }
    if (!vap && !liq) continue;
    const Int code = vap && liq ? 3 : (liq ? 2 : 1);
    // A section without its second stage is its first stage alone.
    Int s1 = vtz::il(c, 364, e), s2 = vtz::il(c, 365, e);
    if (!given(s1) && !given(s2)) continue;
    if (!given(s2)) s2 = s1;
    if (!given(s1)) s1 = s2;
    each_stage(c, std::min(s1, s2), std::max(s1, s2), [&](Int s) { c.kinetic(s) = code; });
  }
}

// The words of one sentence kind: count, number, first and last stage, pressure-update flag,
// companion count, companion number and rate-based flag lists.
struct Words {
  int count, number, first, last, update, ccount, cnumber, cflag;
};
constexpr Words kPack{525, 494, 495, 496, 516, 1745, 1684, 1685};
constexpr Words kTray{659, 614, 615, 616, 639, 1800, 1746, 1747};

Int* range(Check& c, int a) { return &c.ranges(a * c.nstg + 1); }

struct Counts {
  Int n1 = 0, n2 = 0, nc = 0;
};

// The section procedure; true when the check ends.
bool section(Check& c, const Words& w, Int kind, Int j, bool bc, Counts& n) {
  Section s;
  s.kind = kind;
  s.j = j;
  s.id = vtz::il(c, w.number, j);
  s.first = vtz::il(c, w.first, j);
  s.last = vtz::il(c, w.last, j);
  const Int update = vtz::il(c, w.update, j);
  const Int nmax = c.nstg;
  // 1. The companion sentence.
  const Int nk = c.intv(w.ccount);
  for (Int k = 1; given(nk) && k <= nk && s.k == 0; ++k)
    if (vtz::il(c, w.cnumber, k) == s.id) s.k = k;
  // 2. No companion: a pressure-update range at most.
  if (s.k == 0) {
    if (update == 1) VTRNGI(&s.first, &s.last, &n.n1, range(c, 0), range(c, 1), &nmax);
    return false;
  }
  // 3. The last two stages of a baffled thermosyphon circulation are equilibrium stages.
  const Int h = vtz::il(c, w.cflag, s.k);
  if (h == 1 && bc && s.last > c.nstg - 2) {
    vtz::say(3, 2147,
             {"Stage NT-1 and NT for circulation with auxiliary baffle thermosyphon",
              "configuration are equilibrium stages.  Change the last stage of",
              std::string(kind == 1 ? "PACK" : "TRAY") + " RATING section" + fmt::I(s.id, 4) + " from" +
                  fmt::I(s.last, 4) + " to" + fmt::I(c.nstg - 2, 4) + " to avoid this warning."});
    s.last = c.nstg - 2;
    vtz::il(c, w.last, j) = s.last;
  }
  // 4. Kinetic reactions of the section's stages.
  each_stage(c, s.first, s.last, [&](Int st) {
    const Int code = c.kinetic(st);
    s.vk = s.vk || code == 1 || code == 3;
    s.lk = s.lk || code == 2 || code == 3;
  });
  // 5. The kind's own checks.
  if (kind == 1)
    vtz::packed_section(c, s);
  else if (vtz::tray_section(c, s))
    return true;
  // 6. and 7. Coverage and the range lists.
  if (h == 1 && s.last >= s.first) each_stage(c, s.first, s.last, [&](Int st) { ++c.coverage(st); });
  if (update == 1) VTRNGI(&s.first, &s.last, &n.n1, range(c, 0), range(c, 1), &nmax);
  if (h != 0)
    VTRNGC(&s.first, &s.last, &n.n2, range(c, 2), range(c, 3), &nmax, &s.id, range(c, 4), &kind, range(c, 5), &s.base,
           range(c, 6));
  // 8. The generalized correlation.
  if (s.mt == 99 || s.ia == 99) (kind == 1 ? vtz::packed_generalized : vtz::tray_generalized)(c, s);
  return false;
}

// 6. to 9. What the walk of the sections leaves to check.
void coverage_checks(Check& c, Counts& n) {
  Int sum = 0;
  for (Int s = 1; s <= c.nstg; ++s) sum += c.coverage(s);
  if (sum == 0)
    vtz::say(3, 8001, {"AT LEAST ONE RATE-BASED TRAY-RATE OR PACK-RATE SECTION MUST",
                       "BE SPECIFIED WHEN CALC-MODE=RIG-RATE."});
  bool overlap = false;
  for (Int s = 1; s <= c.nstg; ++s) {
    if (c.coverage(s) > 1) {
      vtz::say(2, 8002, {"FOR RATE-BASED CALCULATIONS, A STAGE CAN ONLY BE ",
                         "IN ONE TRAY-RATE OR PACK-RATE SECTION WHERE RATE-BASED=YES.",
                         "OVERLAPPING SECTIONS ARE NOT ALLOWED.  STAGE (" + fmt::I(s, 12) + ") APPEARS ",
                         "IN MORE THAN ONE RATE-BASED TRAY/PACK RATING SECTIONS."});
      overlap = true;
    }
    if (c.coverage(s) == 0 && c.kinetic(s) > 0 && c.intv(376) == 0 && c.intv(381) == 0)
      vtz::say(1, 8010, {"EITHER HOLD-UP OR RESIDENCE TIME OR USER SUBROUTINE IS REQUIRED ",
                         "FOR STAGE (" + fmt::I(s, 6) + ") FOR KINETIC REACTIONS."});
  }
  if (sum <= 0) return;
  const Int np = c.intv(493);
  for (Int j = 1; given(np) && j <= np; ++j)
    if (vtz::il(c, 483, j) == 1)
      vtz::say(2, 5001, {"\"P-UPDATE=YES\" IS NOT ALLOWED FOR PACK-SIZE SENTENCE", "WHEN CALC-MODE=RIG-RATE.",
                         "(\"PACK-SIZE\" SECTION: " + fmt::I(vtz::il(c, 459, j), 12) + ")"});
  if (overlap) return;
  const Int nmax = c.nstg;
  VT_CHKBS(&n.n1, &n.n2, &n.nc, range(c, 0), range(c, 1), range(c, 2), range(c, 3), range(c, 7), range(c, 8),
           range(c, 4), range(c, 5), range(c, 6), range(c, 9), &nmax);
  if (c.intv(1560) > 0)
    vtz::say(3, 7000, {"NQ-CURVES ARE NOT SUPPORTED IN THE RATE-BASED MODE.",
                       "YOU CAN HIDE THE NQ-CURVES IF YOU WISH."});
}

// 2a. The rate-based system takes the condenser's temperature as its stage-1 unknown: a varied
// T1 would be a second unknown for it with no row of its own, a system that is not square.
void varied_top_temperature(Check& c) {
  const Int nv = c.intv(2236);
  for (Int v = 1; given(nv) && v <= nv; ++v)
    if (vtz::laid_out(c, 2217, v, false) && vtz::laid_out(c, 2207, v, false) && vtz::laid_out(c, 2206, v, false) &&
        vtz::il(c, 2217, v) == 1 && vtz::il(c, 2207, v) == 14)
      vtz::say(1, 8020,
               {"\"VARTYPE=T1\" IN \"VARY-NO=" + fmt::I(vtz::il(c, 2206, v), 12) + "\" IS NOT ALLOWED",
                "WHEN CALC-MODE=RIG-RATE: THE TOP TEMPERATURE IS A STAGE UNKNOWN",
                "OF THE RATE-BASED SYSTEM. VARY ANOTHER COLUMN SPECIFICATION."});
}

}  // namespace

void VT_ZUDL3(Word* /*a1*/, Word* /*a2*/, Int* a3, Word* /*a4*/, Int* /*a5*/, Word* /*a6*/, Int* /*a7*/, Word* /*a8*/,
              Word* /*a9*/, Int* lintv, Int* intv_p, Int* lrealv, Real* realv_p, Int* /*nin*/, Int* /*inlets*/,
              Int* /*nout*/, Int* /*outlets*/, Int* /*nqin*/, Int* /*nqout*/, Word* /*a20*/, Word* /*a21*/,
              Word* /*a22*/, Word* /*a23*/, Word* /*a24*/, Word* /*a25*/) {
  Check c;
  c.intv = IVec(intv_p, *lintv);
  c.realv = RVec(realv_p, *lrealv);
  // 1. Only the rigorous rate-based mode is checked here.
  Areas areas;
  const bool bc = c.intv(1263) == 3 || c.intv(1263) == 6;
  if (c.intv(intv::ICMODE) != 2) return;
  // 2. The rate-based model has no third phase.
  const Int ialg = c.intv(intv::IALG);
  if (a3[14] != 0 || zudl03::three_phase(ialg)) {
    vtz::say(2, 1001, {"FREE-WATER=YES, FREE-WATER=DIRTY OR NPHASE=3 ", "IS NOT ALLOWED WHEN CALC-MODE=RIG-RATE."});
    return;
  }
  varied_top_temperature(c);
  // 3. Engine flags and work areas.
  raise_engine_flags();
  c.nstg = std::max<Int>(c.intv(intv::NSTG), 0);
  const Int n = std::max<Int>(c.nstg, 1);
  c.ranges = take(10 * n, areas.ranges);
  c.coverage = take(n, areas.coverage);
  c.kinetic = take(n, areas.kinetic);
  if (areas.ranges == 0 || areas.coverage == 0 || areas.kinetic == 0) return;
  // 4. and 5. Kinetic phases, then every rating section.
  kinetic_phases(c);
  Counts counts;
  for (const auto& [w, kind] : {std::pair{kPack, Int{1}}, std::pair{kTray, Int{2}}}) {
    const Int ns = c.intv(w.count);
    for (Int j = 1; given(ns) && j <= ns; ++j)
      if (section(c, w, kind, j, bc, counts)) return;
  }
  // 6. to 9.
  coverage_checks(c, counts);
}

}  // namespace kdx
