// RDPARP: the PUMPAROUND STREAM CONDITIONS section of the block report: for each pumparound its
// draw and return stages, draw phase, the returned stream's pressure, vapour fraction (and, for
// three-phase algorithms, liquid split), then its flow, temperature and heater or cooler duty.
//   In: the pumparound entries of the stage profiles (INTV words 107-113; after the NSTG stage
//   and INTV word 64 decanter entries), the lists at INTV words 802, 803, 805, 980/981, IALG.
//   Out: report lines. Status: none. Kept state: none.
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/report/report.h"
#include "src/report/pass.h"
#include "src/report/report.h"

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

}  // namespace

void RDPARP(Int& npa, Int& /*lintv*/, Int& /*lrealv*/, Int* intv, Real* realv, Int* /*blkptr*/) {
  if (npa < 1) return;
  auto iv = [&](Int w) { return intv[w - 1]; };
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const Int nd = iv(64) > 0 && iv(64) != imiss ? iv(64) : 0;
  const Int row0 = iv(1) + nd;
  const bool three = iv(4) == 3 || iv(4) == 5 || iv(4) == 7;
  const Real scale = report::scale();
  auto prof = [&](Int word, Int i) { return iv(word) >= 1 ? realv[iv(word) + row0 + i - 2] : DMS_RGLOB.r(dmsw::RMISS); };
  auto ilist = [&](Int word, Int i) { return iv(word) >= 1 ? intv[iv(word) + i - 2] : imiss; };
  const bool ids = iv(980) > 0 && iv(980) != imiss;
  auto who = [&](Int i) {
    if (!ids) return " " + fmt::I(i, 4);
    const Int at = iv(981);
    Word w[2];
    w[0].i = intv[at + 2 * i - 3];
    w[1].i = intv[at + 2 * i - 2];
    return " " + fmt::A(unpack_words(w, 2), 8);
  };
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
}

}  // namespace kdx
