// The report pages of the sized and rated sections: TSRSIZ (tray sizing) and PCKWRT (packed
// sections sized and rated), from the results the sizing and rating left in INTV and REALV.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/du/sizprf.h"
#include "engine/report/report.h"
#include "engine/uu/uu.h"
#include "src/entries/zudl03.h"
#include "src/report/pass.h"
#include "src/shared/message.h"
#include "src/sizing/report_lines.h"
#include "src/sizing/sizing.h"

namespace kdx {
namespace {

using report::convert;

using namespace sizing_lines;

std::string wide_line(const std::string& s, Int code, Real v) {
  const report::Value c = convert(code, v);
  return label(s) + "  " + fmt::A(c.label, 12) + fmt::X(5) + c.text;
}

}  // namespace

void TSRSIZ(Int& nstg, Int& /*lintv*/, Int& /*lrealv*/, Int* intv, Real* realv, Real* w1, Real* w2, Real* w3,
            Real* w4) {
  const Int nsec = intv[613 - 1];
  if (nsec == 0 || nsec == DMS_GLOBAL.i(dmsw::IMISS)) return;
  const Lists l{intv, realv};
  const Int t1 = nsec >= 1 ? l.il(591, 1) : 0;
  if (half_used()) {
    reserve(t1 > 2 ? 22 : 23, 1);
  } else {
    reserve(t1 > 2 ? 24 : 25, 0);
    blank(2);
  }
  blank(2);
  put(fmt::X(17) + "************************************ ");
  put(fmt::X(17) + "***** TRAY SIZING CALCULATIONS ***** ");
  put(fmt::X(17) + "************************************ ");
  for (Int i = 1; i <= nsec; ++i) {
    const Int first = l.il(589, i), last = l.il(590, i), type = l.il(591, i), np = l.il(592, i);
    // Valve trays other than FLEXI are always rated by the Glitsch method.
    const Int method = (type == 3 || type == 5) ? 8 : l.il(609, i);
    const Int entry = detail_entry(l, first);
    const bool holes = entry > 0 && l.intv[2419 - 1] >= 1;
    const Int nholes = holes ? l.il(2419, entry) : 0;
    Real open = l.rl(607, i);
    if (entry > 0 && l.intv[2495 - 1] >= 1) {
      const Real r14 = realv[l.intv[2495 - 1] + l.intv[2494 - 1] * (entry - 1) + 14 - 2];
      if (r14 < 0.1 * DMS_RGLOB.r(dmsw::RMISS)) open = r14;
    }
    if (i >= 2) {
      reserve(type > 2 ? 19 : (type == 2 && holes ? 21 : 20), 0);
      put(" ");
    }
    section_box(l.il(588, i));
    put(int_line("STARTING STAGE NUMBER", first));
    put(int_line("ENDING STAGE NUMBER", last));
    put(key_line("FLOODING CALCULATION METHOD", fmt::A(row(kFloodMethods, 11, method), 8)));
    blank();
    put("    DESIGN PARAMETERS");
    put("    -----------------");
    put(ratio_line("PEAK CAPACITY FACTOR", l.rl(598, i)));
    put(ratio_line("SYSTEM FOAMING FACTOR", l.rl(595, i)));
    put(ratio_line("FLOODING FACTOR", l.rl(594, i)));
    put(qty_line("MINIMUM COLUMN DIAMETER", 17, l.rl(596, i)));
    put(ratio_line("MINIMUM DC AREA/COLUMN AREA", l.rl(597, i)));
    if (type == 1) put(ratio_line("SLOT AREA/ACTIVE AREA", l.rl(608, i)));
    if (type == 2) {
      put(ratio_line("HOLE AREA/ACTIVE AREA", open));
      if (holes) put(int_line("NUMBER OF HOLES", nholes, 6));
    }
    put(label("DOWNCOMER DESIGN BASIS") + fmt::X(19) +
        (l.il(610, i) == 1 ? "EQUAL FLOW PATH LENGTH" : "EQUAL BUBBLING AREA"));
    reserve(6, 0);
    blank();
    put("    TRAY SPECIFICATIONS");
    put("    -------------------");
    put(key_line("TRAY TYPE", fmt::A(row(kTrayTypes, 5, type), 12)));
    put(int_line("NUMBER OF PASSES", np));
    put(qty_line("TRAY SPACING", 17, l.rl(593, i)));
    reserve(9, 0);
    blank(2);
    put(fmt::X(12) + "***** SIZING RESULTS @ STAGE WITH MAXIMUM DIAMETER *****");
    blank();
    put(int_line("STAGE WITH MAXIMUM DIAMETER", l.il(673, i)));
    put(qty_line("COLUMN DIAMETER", 17, l.rl(661, i)));
    put(ratio_line("DC AREA/COLUMN AREA", l.rl(674, i)));
    put(qty_line(np > 1 ? "SIDE DOWNCOMER VELOCITY" : "DOWNCOMER VELOCITY", 25, l.rl(665, i)));
    put(qty_line("FLOW PATH LENGTH PER PANEL", 17, l.rl(668, i)));
    const char* const widths[8] = {"SIDE DOWNCOMER WIDTH",         "SIDE WEIR LENGTH",
                                   "CENTER DOWNCOMER WIDTH",       "CENTER WEIR LENGTH",
                                   "OFF-CENTER DOWNCOMER WIDTH",   "OFF-CENTER SHORT WEIR LENGTH",
                                   "OFF-CENTER LONG WEIR LENGTH",  "TRAY CENTER TO OCDC CENTER"};
    for (int k = 0; k < 8; ++k) put(qty_line(widths[k], 17, l.rl(2092 + k, i)));
    // Stage profiles, elements first to last of the work vectors.
    const Int n = last - first + 1;
    if (n < 1 || first < 1 || last > nstg) continue;
    const Int base = nstg * (i - 1) + first;
    Word length[2]{}, area[2]{};
    const Int c17 = 17, c1 = 1;
    ZREP_VCONV1(&c17, &n, l.rp(689, base), w1 + first - 1, length);
    ZREP_VCONV1(&c1, &n, l.rp(690, base), w2 + first - 1, area);
    ZREP_VCONV1(&c1, &n, l.rp(691, base), w3 + first - 1, area);
    for (Int j = first; j <= last; ++j) {
      const Real d = l.rl(689, nstg * (i - 1) + j);
      w4[j - 1] = 0.7853981625 * d * d;
    }
    ZREP_VCONV1(&c1, &n, w4 + first - 1, w4 + first - 1, area);
    const Int mode = 1;
    DU_TSZPRF(&mode, &n, &nstg, &np, &first, &last, w1, w2, w3, w4, length);
  }
}

namespace {

// The per-stage profiles of a packed section and its table.
void packing_profiles(const Lists& l, Int nstg, Int i, Int first, Int last, bool sizing, Real* v1, Real* v2, Real* v3,
                      Real* v4, Real* v5, Int type) {
  const Int nst = last - first + 1;
  const int wblock = sizing ? 546 : 552, wdp = sizing ? 547 : 553, wh = sizing ? 548 : 554;
  const int whold = sizing ? 1198 : 1212, wvel = sizing ? 1199 : 1213;
  const Int k = nstg * (i - 1);
  Word labels[20]{};
  const Int c75 = 75, c17 = 17, c74 = 74, c27 = 27, c25 = 25;
  if (nst >= 1 && first >= 1 && last <= nstg) {
    ZREP_VCONV1(&c75, &nst, l.rp(wdp, k + first), v1 + first - 1, labels);
    ZREP_VCONV1(&c17, &nst, l.rp(wh, k + first), v2 + first - 1, labels + 4);
    const Real miss = DMS_RGLOB.r(dmsw::RMISS);
    for (Int j = first; j <= last; ++j) {
      const Real dp = l.rl(wdp, k + j), h = l.rl(wh, k + j);
      v3[j - 1] = (dp < miss && h < miss && h > 0.0) ? dp / h : miss;
    }
    ZREP_VCONV1(&c74, &nst, v3 + first - 1, v3 + first - 1, labels + 8);
    ZREP_VCONV1(&c27, &nst, l.rp(whold, k + first), v4 + first - 1, labels + 12);
    ZREP_VCONV1(&c25, &nst, l.rp(wvel, k + first), v5 + first - 1, labels + 16);
  }
  const Int mode = sizing ? 1 : 2;
  DU_PCKPRF(&mode, &nst, &nstg, &first, &last, l.rp(wblock, k + 1), v1, v2, v3, v4, v5, labels, &type,
            l.rp(wh, k + first));
}

void packing_results(Real diameter, Real frac, Real cfac, Real dp, Real height, Real hold, Real vel) {
  reserve(10, 0);
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  put(qty_line("COLUMN DIAMETER", 17, diameter));
  put(ratio_line("MAXIMUM FRACTIONAL CAPACITY", frac));
  put(qty_line("MAXIMUM CAPACITY FACTOR", 25, cfac));
  put(qty_line("PRESSURE DROP FOR THE SECTION", 75, dp));
  put(wide_line("AVERAGE PRESSURE DROP/HEIGHT", 74, (dp < miss && height < miss && height > 0) ? dp / height : miss));
  put(qty_line("MAXIMUM LIQUID HOLDUP/STAGE", 27, hold));
  put(wide_line("MAX LIQ SUPERFICIAL VELOCITY", 25, vel));
}

void packing_banner(const char* text, Int lines_new, Int lines_same) {
  if (half_used()) {
    reserve(lines_new, 1);
  } else {
    reserve(lines_same, 0);
    blank(2);
  }
  blank(2);
  put(fmt::X(20) + std::string(39, '*') + " ");
  put(fmt::X(20) + text);
  put(fmt::X(20) + std::string(39, '*') + " ");
}

void flood_warning(const Word* blockid, Int number, Real frac) {
  if (!(frac > 0.8)) return;
  const Name8 who = name8("PCKWRT");
  const Int level = 4, msg = 8172, zero = 0, two = 2;
  if (DMS_IRRCHK(who.w, &level, &msg, &DMS_GLOBAL.i(6), &DMS_GLOBAL.i(8), &zero, &zero, &two) == 0) return;
  const std::string id = blockid ? unpack_words(blockid, 2) : std::string(8, ' ');
  set_errout(1, fmt::X(6) + fmt::F(100.0 * frac, 8, 2) + "%" + fmt::X(2) + " FLOOD IN " + "COLUMN " +
                         fmt::A(id, 8) + ", SECTION " + fmt::I(number, 3) + " EXCEEDS 80%.");
  const Int one = 1;
  DMS_ERRPRT(&one);
}

}  // namespace

void PCKWRT(const Word* blockid, Int& nstg, Int& /*lintv*/, Int& /*lrealv*/, Int* intv, Real* realv, Real* v1,
            Real* v2, Real* v3, Real* v4, Real* v5) {
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  auto count = [&](int w) { return intv[w - 1] == imiss ? Int(0) : intv[w - 1]; };
  const Int nsize = count(493), nrate = count(525);
  if (nsize == 0 && nrate == 0) return;
  const Lists l{intv, realv};
  if (nsize != 0) {
    packing_banner("***** PACKING SIZING CALCULATIONS ***** ", 26, 28);
    for (Int i = 1; i <= nsize; ++i) {
      const Int first = l.il(460, i), last = l.il(461, i);
      if (i >= 2) {
        reserve(23, 0);
        put(" ");
      }
      section_box(l.il(459, i));
      put(int_line("STARTING STAGE NUMBER", first));
      put(int_line("ENDING STAGE NUMBER", last));
      blank();
      put("    DESIGN PARAMETERS");
      put("    -----------------");
      put(ratio_line("OVERDESIGN FACTOR", l.rl(470, i)));
      put(ratio_line("SYSTEM FOAMING FACTOR", l.rl(469, i)));
      put(ratio_line("FRAC. APP. TO MAXIMUM CAPACITY", l.rl(473, i)));
      put(qty_line("MAXIMUM CAPACITY FACTOR", 25, l.rl(480, i)));
      put(qty_line("DESIGN CAPACITY FACTOR", 25, l.rl(481, i)));
      put(qty_line("PRESSURE DROP FOR THE SECTION", 75, l.rl(474, i)));
      put(wide_line("PRESSURE DROP PER UNIT HEIGHT", 74, l.rl(475, i)));
      reserve(10, 0);
      blank(2);
      put(fmt::X(26) + "***** SIZING RESULTS *****");
      blank();
      packing_results(l.rl(527, i), l.rl(528, i), l.rl(533, i), l.rl(529, i), l.rl(531, i), l.rl(1189, i),
                      l.rl(1521, i));
      packing_profiles(l, nstg, i, first, last, true, v1, v2, v3, v4, v5, l.il(462, i));
    }
  }
  if (nrate == 0) return;
  packing_banner("***** PACKING RATING CALCULATIONS ***** ", 23, 25);
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  for (Int i = 1; i <= nrate; ++i) {
    const Int first = l.il(495, i), last = l.il(496, i);
    if (i >= 2) {
      reserve(20, 0);
      put(" ");
    }
    section_box(l.il(494, i));
    put(int_line("STARTING STAGE NUMBER", first));
    put(int_line("ENDING STAGE NUMBER", last));
    blank();
    put("    DESIGN PARAMETERS");
    put("    -----------------");
    put(ratio_line("OVERDESIGN FACTOR", l.rl(505, i)));
    put(ratio_line("SYSTEM FOAMING FACTOR", l.rl(504, i)));
    put(qty_line("COLUMN DIAMETER", 17, l.rl(509, i)));
    put(qty_line("MAXIMUM CAPACITY FACTOR", 25, l.rl(510, i)));
    reserve(10, 0);
    blank(2);
    put(fmt::X(26) + "***** RATING RESULTS *****");
    blank();
    const Real d = l.rl(1484, i) < miss ? l.rl(1484, i) : l.rl(509, i);
    packing_results(d, l.rl(536, i), l.rl(541, i), l.rl(537, i), l.rl(539, i), l.rl(1203, i), l.rl(1487, i));
    packing_profiles(l, nstg, i, first, last, false, v1, v2, v3, v4, v5, l.il(497, i));
    flood_warning(blockid, l.il(494, i), l.rl(536, i));
  }
}

}  // namespace kdx

namespace kdx {
namespace {

// Rows of the next piece of a table split over pages: all that fit with the 5 heading lines, else
// what the page (or a fresh page when fewer than 10 lines are left) holds. At least one row, so a
// page too short for any heading still moves the table on.
Int piece_rows(Int rows) {
  const Int pl = ZREP_RPT.i(report::RPT_PAGE_LENGTH), c = ZREP_RPT.i(report::RPT_LINES_USED);
  if (pl <= 0 || rows + 5 <= pl - c) return rows;
  const Int a = pl - c < 10 ? pl - 5 : pl - c;
  return std::max<Int>(1, std::min(rows, a - 5));
}

std::string g11(Real v) { return fmt::G(v, 11, 5); }

struct HydTable {
  std::vector<std::string> heading;
  Int extra;  // lines reserved beyond the rows
};

// Prints the rows of a table in pieces, each piece under its heading.
void paged(const HydTable& t, const std::vector<std::string>& rows) {
  size_t next = 0;
  while (next < rows.size()) {
    const Int n = piece_rows(static_cast<Int>(rows.size() - next));
    reserve(n + t.extra, 0);
    blank(2);
    for (const auto& h : t.heading) put(h);
    for (Int k = 0; k < n && next < rows.size(); ++k) put(rows[next++]);
  }
}

// The banner and definitions of both hydraulic-parameter reports (with the Marangoni lines when
// the index is shown).
void hydraulic_banner(bool mshow) {
  if (ZREP_RPT.i(report::RPT_PAGE_LENGTH) / 2 > ZREP_RPT.i(report::RPT_LINES_USED)) {
    reserve(mshow ? 23 : 20, 0);
    blank();
  } else {
    reserve(mshow ? 21 : 18, 1);
  }
  blank(2);
  put(fmt::X(20) + "********************************");
  put(fmt::X(20) + "***** HYDRAULIC PARAMETERS *****");
  put(fmt::X(20) + "********************************");
  blank(2);
  put(fmt::X(6) + " *** DEFINITIONS ***");
  blank();
  std::vector<std::string> defs;
  if (mshow) defs.push_back("MARANGONI INDEX = SIGMA - SIGMATO");
  for (const char* d : {"FLOW PARAM = (ML/MV)*SQRT(RHOV/RHOL)", "QR = QV*SQRT(RHOV/(RHOL-RHOV))",
                        "F FACTOR = QV*SQRT(RHOV)", "  WHERE:"})
    defs.push_back(d);
  if (mshow) {
    defs.push_back("  SIGMA IS THE SURFACE TENSION OF LIQUID FROM THE STAGE");
    defs.push_back("  SIGMATO IS THE SURFACE TENSION OF LIQUID TO THE STAGE");
  }
  for (const char* d : {"  ML IS THE MASS FLOW OF LIQUID FROM THE STAGE", "  MV IS THE MASS FLOW OF VAPOR TO THE STAGE",
                        "  RHOL IS THE MASS DENSITY OF LIQUID FROM THE STAGE",
                        "  RHOV IS THE MASS DENSITY OF VAPOR TO THE STAGE",
                        "  QV IS THE VOLUMETRIC FLOW RATE OF VAPOR TO THE STAGE"})
    defs.push_back(d);
  for (const auto& d : defs) put(fmt::X(8) + d);
}

// A row of the hydraulic-parameter table: the Marangoni index (not on stage 1), the flow
// parameter, QR and the reduced F-factor, each column blank where its value is missing. qr, ff
// and mi are in report units; marangoni is the unconverted index (tested for the marker).
std::string hydraulic_row(Int j, const std::string& stage, bool mshow, Real fp, Real qr, Real ff, Real marangoni,
                          Real mi) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const std::string tail = g11(qr) + fmt::X(6) + g11(ff) + fmt::X(6);
  const std::string fpq = fp < miss ? g11(fp) + fmt::X(6) + tail : std::string();
  if (!mshow) return stage + (fp < miss ? "  " + fpq : fmt::X(19) + tail);
  if (j == 1 || !(marangoni < miss)) return stage + (fp < miss ? fmt::X(20) + fpq : fmt::X(37) + tail);
  return stage + "   " + g11(mi) + fmt::X(6) + (fp < miss ? fpq : fmt::X(23) + tail);
}

void hydraulic_table(bool mshow, const std::string& sigma8, const std::string& volume8, const std::string& ff16,
                     const std::vector<std::string>& rows) {
  if (mshow)
    paged({{fmt::X(7) + "MARANGONI INDEX" + fmt::X(3) + "FLOW PARAM" + fmt::X(10) + "QR" + fmt::X(10) + "REDUCED F-FACTOR",
            " STAGE" + fmt::X(4) + sigma8 + fmt::X(25) + volume8 + fmt::X(6) + ff16},
           4},
          rows);
  else
    paged({{fmt::X(7) + "FLOW PARAM" + fmt::X(10) + "QR" + fmt::X(10) + "REDUCED F-FACTOR",
            " STAGE" + fmt::X(19) + volume8 + fmt::X(6) + ff16},
           4},
          rows);
}

}  // namespace

void HYDRPT(Int& nstg, Int& dir, Int& nsel, const Int* sel, Real* tvt, Real* ml, Real* mv, Real* ql, Real* qv,
            Real* rhol, Real* rhov, Real* mul, Real* muv, Real* sigma, Real* fp, Real* qr, Real* mwl, Real* mwvt,
            Real* marangoni, Real* ffactor, Real* t, Real& tsub) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int n = nstg;
  std::vector<Real> out(static_cast<size_t>(12 * std::max<Int>(n, 1)));
  auto o = [&](int k) { return out.data() + k * n; };
  Word lab[12][8]{};
  auto conv = [&](Int code, const Real* in, int k) { ZREP_VCONV1(&code, &n, in, o(k), lab[k]); };
  conv(10, ml, 0), conv(10, mv, 1), conv(12, ql, 2), conv(12, qv, 3), conv(38, rhol, 4), conv(38, rhov, 5);
  conv(26, mul, 6), conv(26, muv, 7), conv(21, sigma, 8), conv(12, qr, 9), conv(21, marangoni, 10);
  conv(101, ffactor, 11);
  std::vector<Real> tt(static_cast<size_t>(2 * n));
  Word tlab[8]{};
  const Int c22 = 22, one = 1;
  ZREP_VCONV1(&c22, &n, t, tt.data(), tlab);
  ZREP_VCONV1(&c22, &n, tvt, tt.data() + n, tlab);
  Real tsubc = tsub;
  ZREP_VCONV1(&c22, &one, &tsub, &tsubc, tlab);
  // The report's flow scale; an engine that leaves it unset means no scaling.
  const Real scale = DMS_RPTGLB.r(13) > 0.0 ? DMS_RPTGLB.r(13) : 1.0;
  if (std::abs(scale - 1.0) > DMS_RGLOB.r(2))
    for (int k : {0, 1, 2, 3, 9})
      for (Int j = 0; j < n; ++j) o(k)[j] *= scale;
  const bool mshow = n >= 2 && marangoni[1] < miss;
  auto label = [&](int k, int w) { return fmt::A(unpack_words(lab[k], 8), w); };
  hydraulic_banner(mshow);
  auto stage_no = [&](Int j) { return "  " + fmt::I(dir == -1 ? n - j + 1 : j, 3); };
  const bool subcooled = UU_KDXRC1.i(4) != 0 && tsub < miss;
  std::vector<std::string> temp, flows, props, hyd;
  for (Int k = 0; k < nsel; ++k) {
    const Int j = sel[k];
    if (j < 1 || j > n) continue;
    const size_t i = static_cast<size_t>(j - 1);
    temp.push_back(stage_no(j) + fmt::X(8) + g11(j == 1 && subcooled ? tsubc : tt[i]) + fmt::X(7) + g11(tt[n + i]));
    std::string f = stage_no(j) + " ";
    for (int q : {0, 1, 2, 3}) f += " " + g11(o(q)[i]);
    f += " " + g11(mwl[i]);
    if (mwvt[i] < miss) f += " " + g11(mwvt[i]);
    flows.push_back(f);
    if (rhov[i] < miss)
      props.push_back(stage_no(j) + "  " + g11(o(4)[i]) + "  " + g11(o(5)[i]) + "  " + g11(o(6)[i]) + "  " +
                      g11(o(7)[i]) + "   " + g11(o(8)[i]));
    else
      props.push_back(stage_no(j) + "  " + g11(o(4)[i]) + fmt::X(15) + g11(o(6)[i]) + fmt::X(16) + g11(o(8)[i]));
    hyd.push_back(hydraulic_row(j, stage_no(j), mshow, fp[i], o(9)[i], o(11)[i], marangoni[i], o(10)[i]));
  }
  paged({{fmt::X(21) + "TEMPERATURE", fmt::X(25) + fmt::A(unpack_words(tlab, 8), 4),
          " STAGE" + fmt::X(7) + "LIQUID FROM" + fmt::X(7) + "VAPOR TO"},
         5},
        temp);
  paged({{fmt::X(13) + "MASS FLOW" + fmt::X(16) + "VOLUME FLOW" + fmt::X(9) + "MOLECULAR WEIGHT",
          fmt::X(14) + label(0, 8) + fmt::X(17) + label(2, 8),
          " STAGE LIQUID FROM  VAPOR TO   LIQUID FROM  VAPOR TO   LIQUID FROM  VAPOR TO"},
         5},
        flows);
  paged({{fmt::X(15) + "DENSITY" + fmt::X(18) + "VISCOSITY" + fmt::X(9) + "SURFACE TENSION  ",
          fmt::X(15) + label(4, 8) + fmt::X(18) + label(6, 12) + fmt::X(8) + label(8, 8),
          " STAGE LIQUID FROM  VAPOR TO     LIQUID FROM  VAPOR TO      LIQUID FROM"},
         5},
        props);
  hydraulic_table(mshow, label(8, 8), label(9, 8), label(11, 16), hyd);
}


namespace {

// The feeds' two parts at the column pressure, one row a feed: stream ID and stage, then the
// part values. The feed flows are not scaled with the stage flows.
void feed_properties(Int nfeed, const Int* fstage, const Int* fstream, Real* w46, Real* w47, Real* w48, Real* w49,
                     Real* w50, Real* w51, Real* w52, Real* w53, Real* w54, Real* w55, Real* w56, Real* w57,
                     Real* w58, Real* w59, Real* w60) {
  // Feeds the stage hydraulics left without their pressure (no flash conditions) are not printed.
  std::vector<Int> shown;
  for (Int f = 1; f <= nfeed; ++f)
    if (w60[f - 1] > 0.0 && w60[f - 1] < DMS_RGLOB.r(dmsw::RMISS)) shown.push_back(f);
  if (shown.empty()) return;
  const Int nf = nfeed;
  struct Conv {
    Int code;
    const Real* in;
    std::vector<Real> out;
    Word label[8];
  };
  Conv c[13] = {{11, w46, {}, {}}, {10, w47, {}, {}}, {12, w48, {}, {}}, {11, w49, {}, {}}, {10, w50, {}, {}},
                {12, w51, {}, {}}, {38, w54, {}, {}}, {38, w55, {}, {}}, {26, w56, {}, {}}, {26, w57, {}, {}},
                {21, w58, {}, {}}, {20, w60, {}, {}}, {22, w59, {}, {}}};
  for (Conv& k : c) {
    k.out.assign(static_cast<size_t>(nf), 0.0);
    ZREP_VCONV1(&k.code, &nf, k.in, k.out.data(), k.label);
  }
  auto v = [&](int k, Int f) { return g11(c[k].out[static_cast<size_t>(f - 1)]); };
  auto lab = [&](int k, int w) { return fmt::A(unpack_words(c[k].label, 8), w); };
  if (ZREP_RPT.i(report::RPT_PAGE_LENGTH) / 2 > ZREP_RPT.i(report::RPT_LINES_USED)) {
    reserve(5, 0);
    blank();
  } else {
    reserve(3, 1);
  }
  blank(2);
  put(fmt::X(6) + " *** FEED PROPERTIES AT COLUMN PRESSURE ***");
  std::vector<std::string> pt, mole, mass, vol, mwd, visc;
  for (Int f : shown) {
    const std::string head = " " + zudl03::stream_id(fstream[f - 1]) + "    " + fmt::I(fstage[f - 1], 3);
    const size_t i = static_cast<size_t>(f - 1);
    auto sum = [&](int a, int b) { return g11(c[a].out[i] + c[b].out[i]); };
    pt.push_back(head + fmt::X(7) + v(11, f) + fmt::X(6) + v(12, f));
    mole.push_back(head + fmt::X(6) + v(3, f) + fmt::X(4) + v(0, f) + fmt::X(4) + sum(3, 0));
    mass.push_back(head + fmt::X(6) + v(4, f) + fmt::X(4) + v(1, f) + fmt::X(4) + sum(4, 1));
    vol.push_back(head + fmt::X(6) + v(5, f) + fmt::X(4) + v(2, f) + fmt::X(4) + sum(5, 2));
    mwd.push_back(head + fmt::X(5) + g11(w52[i]) + fmt::X(3) + g11(w53[i]) + fmt::X(3) + v(6, f) + fmt::X(3) + v(7, f));
    visc.push_back(head + fmt::X(5) + v(8, f) + fmt::X(3) + v(9, f) + fmt::X(6) + v(10, f));
  }
  const std::string sid = " STREAM ID  STAGE";
  const std::string parts = fmt::X(23) + "LIQUID" + fmt::X(10) + "VAPOR" + fmt::X(10) + "TOTAL";
  paged({{fmt::X(23) + "PRESSURE" + fmt::X(9) + "TEMPERATURE", sid + fmt::X(7) + lab(11, 8) + fmt::X(12) + lab(12, 4)}, 5},
        pt);
  paged({{fmt::X(37) + "MOLE FLOW", sid + fmt::X(21) + lab(0, 12), parts}, 5}, mole);
  paged({{fmt::X(37) + "MASS FLOW", sid + fmt::X(21) + lab(1, 12), parts}, 5}, mass);
  paged({{fmt::X(36) + "VOLUME FLOW", sid + fmt::X(21) + lab(2, 12), parts}, 5}, vol);
  paged({{fmt::X(24) + "MOLECULAR WEIGHT" + fmt::X(17) + "DENSITY", sid + fmt::X(40) + lab(6, 12),
          fmt::X(23) + "LIQUID" + fmt::X(8) + "VAPOR" + fmt::X(9) + "LIQUID" + fmt::X(8) + "VAPOR"},
         5},
        mwd);
  paged({{fmt::X(28) + "VISCOSITY" + fmt::X(13) + "SURFACE TENSION",
          sid + fmt::X(12) + lab(8, 12) + fmt::X(12) + lab(10, 12), fmt::X(23) + "LIQUID" + fmt::X(8) + "VAPOR"},
         5},
        visc);
}

}  // namespace

void HYDRP2(Int& nstg, Int& dir, Int& nsel, const Int* sel, Real* tvt, Real* /*fvt*/, Real* mlf, Real* mlt, Real* mvf,
            Real* mvt, Real* qlf, Real* qlt, Real* qvf, Real* qvt, Real* mwlf, Real* mwlt, Real* mwvf, Real* mwvt,
            Real* rlf, Real* rlt, Real* rvf, Real* rvt, Real* ulf, Real* ult, Real* uvf, Real* uvt, Real* sigma,
            Real* sigmato, Real* fp, Real* qr, Real* marangoni, Real* ffactor, Real* w46, Real* w47, Real* w48,
            Real* w49, Real* w50, Real* w51, Real* w53, Real* w52, Real* w55, Real* w54, Real* w57, Real* w56,
            Real* w58, Real* w59, Real* w60, Real* o7, Real* o8, Real* o9, Real* o10, Real* o11, Real* o12, Real* o13,
            Real* o14, Real* o19, Real* o20, Real* o21, Real* o22, Real* o23, Real* o24, Real* o25, Real* o26,
            Real* o27, Real* o28, Real* o30, Real* o31, Real* o32, Int& nfeed, const Int* fstage, Word* /*a71*/,
            const Int* fstream, Real* t, Real* ot, Real* otvt, Real& tsub, Real* tlt, Real* tv, Real* otlt,
            Real* otv) {
  const Real miss = DMS_RGLOB.r(dmsw::RMISS);
  const Int n = nstg;
  struct Conv {
    Int code;
    const Real* in;
    Real* out;
    Word label[8];
  };
  // Every printed stage quantity into report units, in the order of the output vectors.
  Conv c[24] = {{10, mlf, o7, {}},   {10, mlt, o8, {}},    {10, mvf, o9, {}},    {10, mvt, o10, {}},
                {12, qlf, o11, {}},  {12, qlt, o12, {}},   {12, qvf, o13, {}},   {12, qvt, o14, {}},
                {38, rlf, o19, {}},  {38, rlt, o20, {}},   {38, rvf, o21, {}},   {38, rvt, o22, {}},
                {26, ulf, o23, {}},  {26, ult, o24, {}},   {26, uvf, o25, {}},   {26, uvt, o26, {}},
                {21, sigma, o27, {}}, {21, sigmato, o28, {}}, {12, qr, o30, {}}, {21, marangoni, o31, {}},
                {101, ffactor, o32, {}}, {22, t, ot, {}},  {22, tvt, otvt, {}},  {22, tlt, otlt, {}}};
  for (Conv& k : c) ZREP_VCONV1(&k.code, &n, k.in, k.out, k.label);
  Word tvlab[8]{};
  const Int c22 = 22, one = 1;
  ZREP_VCONV1(&c22, &n, tv, otv, tvlab);
  Real tsubc = tsub;
  ZREP_VCONV1(&c22, &one, &tsub, &tsubc, tvlab);
  const Real scale = DMS_RPTGLB.r(13) > 0.0 ? DMS_RPTGLB.r(13) : 1.0;
  if (std::abs(scale - 1.0) > DMS_RGLOB.r(2))
    for (Real* o : {o7, o8, o9, o10, o11, o12, o13, o14, o30})
      for (Int j = 0; j < n; ++j) o[j] *= scale;
  const bool mshow = n >= 2 && marangoni[1] < miss;
  auto lab = [&](int k, int w) { return fmt::A(unpack_words(c[k].label, 8), w); };
  hydraulic_banner(mshow);
  auto stage_no = [&](Int j) { return "  " + fmt::I(dir == -1 ? n - j + 1 : j, 3); };
  const bool subcooled = UU_KDXRC1.i(4) != 0 && tsub < miss;
  std::vector<std::string> temp, mass, vol, mw, dens, visc, hyd;
  auto four = [&](Int j, const Real* a, const Real* b, const Real* cc, const Real* d) {
    const size_t i = static_cast<size_t>(j - 1);
    return stage_no(j) + "    " + g11(a[i]) + "    " + g11(b[i]) + "    " + g11(cc[i]) + "    " + g11(d[i]);
  };
  // Rows whose liquid-to value is missing blank that column; a missing vapour-to ends the row.
  auto gapped = [&](Int j, const Real* a, const Real* b, const Real* cc, const Real* d, const Real* test_to,
                    const Real* test_vt) {
    const size_t i = static_cast<size_t>(j - 1);
    if (!(test_to[i] < miss))
      return stage_no(j) + "    " + g11(a[i]) + fmt::X(15) + "    " + g11(cc[i]) + "    " + g11(d[i]);
    if (!(test_vt[i] < miss)) return stage_no(j) + "    " + g11(a[i]) + "    " + g11(b[i]) + "    " + g11(cc[i]);
    return four(j, a, b, cc, d);
  };
  for (Int k = 0; k < nsel; ++k) {
    const Int j = sel[k];
    if (j < 1 || j > n) continue;
    const size_t i = static_cast<size_t>(j - 1);
    Real t1 = ot[i];
    if (j == 1 && subcooled) t1 = tsubc;
    temp.push_back(stage_no(j) + "    " + g11(t1) + "    " + g11(otlt[i]) + "    " + g11(otv[i]) + "    " + g11(otvt[i]));
    mass.push_back(four(j, o7, o8, o9, o10));
    vol.push_back(four(j, o11, o12, o13, o14));
    mw.push_back(gapped(j, mwlf, mwlt, mwvf, mwvt, mwlt, mwvt));
    dens.push_back(gapped(j, o19, o20, o21, o22, rlt, rvt));
    if (!(ult[i] < miss))
      visc.push_back(stage_no(j) + "  " + g11(o23[i]) + fmt::X(12) + " " + g11(o25[i]) + " " + g11(o26[i]) + " " +
                     g11(o27[i]));
    else if (!(uvt[i] < miss))
      visc.push_back(stage_no(j) + " " + g11(o23[i]) + " " + g11(o24[i]) + " " + g11(o25[i]) + fmt::X(12) + " " +
                     g11(o27[i]) + " " + g11(o28[i]));
    else
      visc.push_back(stage_no(j) + " " + g11(o23[i]) + " " + g11(o24[i]) + " " + g11(o25[i]) + " " + g11(o26[i]) +
                     " " + g11(o27[i]) + " " + g11(o28[i]));
    hyd.push_back(hydraulic_row(j, stage_no(j), mshow, fp[i], o30[i], o32[i], marangoni[i], o31[i]));
  }
  const std::string cols = " STAGE   LIQUID FROM     LIQUID TO     VAPOR FROM     VAPOR TO";
  paged({{fmt::X(31) + "TEMPERATURE", fmt::X(32) + lab(21, 4), cols}, 5}, temp);
  paged({{fmt::X(32) + "MASS FLOW", fmt::X(33) + lab(0, 16), cols}, 5}, mass);
  paged({{fmt::X(31) + "VOLUME FLOW", fmt::X(32) + lab(4, 16), cols}, 5}, vol);
  paged({{fmt::X(28) + "MOLECULAR WEIGHT", "", cols}, 5}, mw);
  paged({{fmt::X(33) + "DENSITY", fmt::X(33) + lab(8, 16), cols}, 5}, dens);
  paged({{fmt::X(26) + "VISCOSITY" + fmt::X(24) + "SURFACE TENSION",
          fmt::X(28) + lab(12, 16) + fmt::X(19) + lab(16, 16),
          " STAGE LIQUID FROM  LIQUID TO   VAPOR FROM  VAPOR TO   LIQUID FROM  LIQUID TO"},
         5},
        visc);
  hydraulic_table(mshow, lab(16, 8), lab(18, 8), lab(20, 16), hyd);
  if (nfeed > 0) feed_properties(nfeed, fstage, fstream, w46, w47, w48, w49, w50, w51, w52, w53, w54, w55, w56, w57,
                                 w58, w59, w60);
}

}  // namespace kdx
