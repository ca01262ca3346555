// RDPARP: the PUMPAROUND STREAM CONDITIONS section of the block report: for each pumparound its
// draw and return stages, draw phase, the returned stream's pressure, vapour fraction (and, for
// three-phase algorithms, liquid split), then its flow, temperature and heater or cooler duty.
//   In: the pumparound entries of the stage profiles (INTV words 107-113; after the NSTG stage
//   and INTV word 64 decanter entries), the lists at INTV words 802, 803, 805, 980/981, IALG.
//   In summary mode also the records "ICSTRM" (the returned streams' conditions) and "ICS-CON"
//   (draw and return stages), with the flows the results stored (INTV words 1036, 1032).
//   Out: report lines; summary items. Status: none. Kept state: none.
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/props/pputl.h"
#include "engine/report/report.h"
#include "src/report/pass.h"
#include "src/report/report.h"
#include "src/results/sumitems.h"
#include "src/shared/store.h"
#include "core/intv_words.h"

namespace kdx {

namespace {

using report::put;

struct Text {
  std::string label, text;
};
// A value in report units, its text cut to the twelve characters the tables print.
Text conv(Int code, Real si) {
  const Int format = 9, sixth = -5;
  Real out = 0;
  Word label[2]{}, text[5]{};
  ZREP_RCONV1(&code, &si, &out, label, &format, &sixth, text);
  return {fmt::A(unpack_words(label, 2), 8), unpack_words(text, 3)};
}
std::string pad_to(std::string l, int col) {
  if (static_cast<int>(l.size()) < col - 1) l += fmt::X(col - 1 - static_cast<int>(l.size()));
  return l;
}

constexpr const char* kPhases[4] = {"L   ", "V   ", "L1  ", "L2  "};

// The mass flow of the liquid l and vapour v at profile row `row`: each times the molecular weight
// of its composition (INTV words 123 and 126; the column's components at INTV word 116).
Real returned_mass(const Int* intv, const Real* realv, Int row, Real l, Real v) {
  Int nc = intv[103 - 1];
  if (nc < 1 || intv[116 - 1] < 1 || intv[intv::X_PROFILE - 1] < 1 || intv[intv::Y_PROFILE - 1] < 1) return DMS_RGLOB.r(dmsw::RMISS);
  const Int* ids = intv + (intv[116 - 1] - 1);
  const Real* x = realv + (intv[intv::X_PROFILE - 1] - 1) + (row - 1) * nc;
  const Real* y = realv + (intv[intv::Y_PROFILE - 1] - 1) + (row - 1) * nc;
  return (l > 0.0 ? l * PPUTL_AVEMW(&nc, ids, x) : 0.0) + (v > 0.0 ? v * PPUTL_AVEMW(&nc, ids, y) : 0.0);
}

// What the summary records read of one pumparound's returned stream.
struct ReturnedStream {
  Real t, p, vfrac, mole, mass, q, beta;
  Int draw, back;
};

// The records of the returned streams: their set (by ID or by count), the property set, then
// one "ICSTRM" record of every stream's conditions and one "ICS-CON" of its stages.
void pumparound_summary(Int* blkptr, const std::vector<ReturnedStream>& r, bool three,
                        const std::vector<std::string>& ids) {
  results::SummaryOut o;
  o.imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const Int npa = static_cast<Int>(r.size());
  auto header = [&](Int count_word_value, const char* kind) {
    o.text(0, "IDSET");
    o.text(7, "ID_");
    o.integer(0, count_word_value);
    o.text(3, kind);
  };
  auto link = [&](Int a, Int b) {
    DMS_SUMGLB.i(2) = DMS_SUMGLB.i(4)++;
    o.text(0, "LSET");
    o.text(7, "L_");
    o.integer(0, DMS_SUMGLB.i(2));
    o.text(1, " ");
    o.text(7, "%ID_");
    o.integer(0, a);
    o.text(0, "&");
    o.text(7, "%ID_");
    o.integer(2, b);
    o.end();
  };
  const Int c1 = DMS_SUMGLB.i(3)++;
  header(c1, "ICSTRM");
  o.text(1, " ");
  if (!ids.empty()) {
    for (const std::string& id : ids) o.text(0, id);
    o.text(0, ")");
  } else {
    o.text(7, "#");
    o.integer(2, npa);
  }
  o.end();
  const Int c2 = DMS_SUMGLB.i(3)++;
  header(c2, "PROPERTIES");
  const Int props[6][2] = {{31, 22}, {32, 20}, {2, 0}, {63, 11}, {202, 10}, {62, 13}};
  for (int k = 0; k < 6; ++k) {
    o.integer(k == 0 ? 1 : 0, props[k][0]);
    o.text(0, "*2");
    if (props[k][1] != 0) o.unit(props[k][1]);
  }
  if (three) {
    o.integer(0, 7005);
    o.text(0, "*2");
  }
  o.text(2, " ");
  o.end();
  link(c2, c1);
  const Int b = DMS_LOCATI(&DMS_SUMGLB.i(1));
  auto unit = [&](Int q) { o.unit(b > 0 ? plex(b + q - 1).i : q); };
  auto value = [&](Real v, Int q) { o.real(0, results::summary_value(q, v)); };
  o.open(blkptr, "ICSTRM");
  o.text(1, " ");
  const Real scale = report::scale();
  for (const ReturnedStream& s : r) {
    value(s.t, 22), unit(22);
    value(s.p, 20), unit(20);
    value(s.vfrac, 0);
    value(s.mole * scale, 11), unit(11);
    value(s.mass * scale, 10), unit(10);
    value(s.q * scale, 13), unit(13);
    if (three) value(s.beta, 0);
  }
  o.text(2, " ");
  o.end();
  const Int c3 = DMS_SUMGLB.i(3)++;
  header(c3, "PROPERTIES");
  o.integer(1, 123);
  o.text(0, "*1");
  o.integer(0, 124);
  o.text(2, "*1");
  o.end();
  link(c3, c1);
  o.open(blkptr, "ICS-CON");
  for (Int i = 1; i <= npa; ++i) {
    o.integer(i == 1 ? 1 : 0, r[i - 1].draw);
    o.integer(i == npa ? 2 : 0, r[i - 1].back);
  }
  o.end();
}

}  // namespace

void RDPARP(Int& npa, Int& /*lintv*/, Int& /*lrealv*/, Int* intv, Real* realv, Int* blkptr) {
  if (npa < 1) return;
  auto iv = [&](Int w) { return intv[w - 1]; };
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const Int nd = dms::position_given(iv(64), imiss) ? iv(64) : 0;
  const Int row0 = iv(1) + nd;
  const bool three = iv(4) == 3 || iv(4) == 5 || iv(4) == 7;
  const Real scale = report::scale();
  auto prof = [&](Int word, Int i) { return iv(word) >= 1 ? realv[iv(word) + row0 + i - 2] : DMS_RGLOB.r(dmsw::RMISS); };
  auto ilist = [&](Int word, Int i) { return iv(word) >= 1 ? intv[iv(word) + i - 2] : imiss; };
  const bool ids = dms::position_given(iv(980), imiss);
  auto id8 = [&](Int i) {
    const Int at = iv(981);
    Word w[2];
    w[0].i = intv[at + 2 * i - 3];
    w[1].i = intv[at + 2 * i - 2];
    return fmt::A(unpack_words(w, 2), 8);
  };
  auto who = [&](Int i) { return ids ? " " + id8(i) : " " + fmt::I(i, 4); };
  report::section(npa + 8);
  put({"", "", "   ****   PUMPAROUND STREAM CONDITIONS (AT HEATER/COOLER OUTLET)   **** ", "",
       "          SOURCE   DRAW   DESTINATION"});
  for (Int i = 1; i <= npa; ++i) {
    const Real l = prof(109, i), v = prof(112, i);
    const Text p = conv(20, prof(108, i));
    const Text vf = conv(0, l + v > 0 ? v / (l + v) : 0.0);
    const Text beta = conv(0, l > 0 ? prof(110, i) / l : 0.0);
    if (i == 1) {
      put(std::string(" STREAM   STAGE   PHASE      STAGE        PRESSURE   ") + (three ? " VFRAC     BETA" : " VFRAC"));
      put(pad_to("", 43) + p.label);
    }
    const Int phase = ilist(805, i);
    std::string row = pad_to(who(i), 11) + fmt::I(ilist(802, i), 4);
    row = pad_to(row, 21) + (phase >= 0 && phase <= 3 ? kPhases[phase] : "    ");
    row = pad_to(row, 29) + fmt::I(ilist(803, i), 4);
    row = pad_to(row, 40) + p.text + " " + vf.text;
    if (three) row += " " + beta.text;
    put(row);
  }
  report::section(npa + 13);
  for (Int i = 1; i <= npa; ++i) {
    const Text f = conv(11, (prof(109, i) + prof(112, i)) * scale);
    const Text t = conv(22, prof(107, i));
    const Text q = conv(13, prof(113, i) * scale);
    if (i == 1) {
      put({"", "", " STREAM     MOLE-FLOW   TEMPERATURE      DUTY"});
      put(pad_to(pad_to(pad_to("", 14) + f.label, 27) + t.label, 40) + q.label);
    }
    put(pad_to(pad_to(pad_to(who(i), 11) + f.text, 24) + t.text, 39) + q.text);
  }
  put(std::vector<std::string>{"", ""});
  if (DMS_RPTGLB.i(12) != 2) return;
  std::vector<ReturnedStream> r;
  std::vector<std::string> names;
  for (Int i = 1; i <= npa; ++i) {
    const Real l = prof(109, i), v = prof(112, i);
    const Real miss = DMS_RGLOB.r(dmsw::RMISS);
    auto flow = [&](Int w) { return iv(w) >= 1 ? realv[iv(w) + i - 2] : miss; };
    // Flows the results did not store are the returned stream's own, from its profile entries.
    Real mole = flow(1036), mass = flow(1032);
    if (!dms::below_marker(mole, miss)) mole = l + v;
    if (!dms::below_marker(mass, miss)) mass = returned_mass(intv, realv, row0 + i, l, v);
    // A returned stream without flow has no vapour fraction: it shows none.
    r.push_back({prof(107, i), prof(108, i), l + v > 0 ? v / (l + v) : 0.0, mole, mass, prof(113, i),
                 l > 0 ? prof(110, i) / l : 0.0, ilist(802, i), ilist(803, i)});
    // The record names the streams by their IDs whenever the input says they have them.
    if (iv(980) != 0 && dms::not_marker(iv(980), imiss)) names.push_back(id8(i));
  }
  pumparound_summary(blkptr, r, three, names);
}

}  // namespace kdx
