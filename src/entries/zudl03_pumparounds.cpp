// Input check of pumparounds and decanter liquid returns: every pumparound's draw-off type
// against its specifications, pumparounds that clash with the condenser, the reboiler,
// decanters or total product draws, and the decanter liquid returned to other stages.
//
// In:     the entry's arguments (INTV pumparound, decanter, return and product lists; REALV
//         pumparound specifications, decanter L1-SPEC and L2-SPEC, return fractions, column specs).
// Out:    messages 8260 to 8390, all at level 1; nothing is written back.
// Status: none: every finding is a message and every pumparound and stage is checked.
// Kept:   none.
#include <cmath>
#include <string>

#include "core/format.h"
#include "core/intv_words.h"
#include "core/realv_words.h"
#include "src/entries/zudl03.h"

namespace kdx::zudl03 {
namespace {

constexpr Int kTotal = 0, kPartial = 1;  // draw-off types
constexpr Int kVapour = 1;               // drawn phase
constexpr Int kDecanterConvention = 4;

std::string pa(Int p) { return fmt::I(p, 4); }

void say(Int number, std::initializer_list<std::string> texts) {
  std::vector<std::string> l;
  for (const auto& t : texts) l.push_back(line(t));
  issue("ZUDL03", 1, number, l);
}

bool any_basis(const Input& in, int w1, int w2, int w3) {
  return given(in.realv(w1)) || given(in.realv(w2)) || given(in.realv(w3));
}

// The decanter on stage s (its place in the decanter list), 0 when none.
Int decanter_on(const Input& in, Int s) {
  for (Int d = 1; d <= in.intv(intv::DEC_COUNT); ++d)
    if (ilist(in, intv::DEC_STAGES, d) == s) return d;
  return 0;
}

struct Pumparound {
  Int p, draw, ret, conv, phase, nphase, drawoff;
  bool heat, vfrac, temp, delt, duty;
  int flows;  // bases on which a flow is given
};

Pumparound read(const Input& in, Int p) {
  Pumparound a{};
  a.p = p;
  a.draw = ilist(in, intv::PA_DRAW_STAGES, p);
  a.ret = ilist(in, intv::PA_RETURN_STAGES, p);
  a.conv = ilist(in, intv::PA_CONVENTIONS, p);
  a.phase = ilist(in, intv::PA_PHASES, p);
  a.nphase = ilist(in, intv::PA_NPHASE, p);
  a.drawoff = ilist(in, intv::PA_DRAWOFF, p);
  a.heat = given(ilist(in, intv::PA_HEAT_STREAMS, p));
  a.vfrac = given(rlist(in, intv::PA_VFRAC, p));
  a.temp = given(rlist(in, intv::PA_TEMP, p));
  a.delt = given(rlist(in, intv::PA_DELT, p));
  a.duty = given(rlist(in, intv::PA_DUTY, p));
  for (int w = intv::PA_FLOWS; w <= intv::PA_FLOWS + 2; ++w) a.flows += given(rlist(in, w, p)) ? 1 : 0;
  return a;
}

// Steps 1 to 5: the specifications the draw-off type needs, and a total draw that empties
// the condenser or the reboiler of what the column specifications ask of it.
void specifications(const Input& in, const Pumparound& a, Real rdv) {
  const std::string tail = "FOR PUMPAROUND " + pa(a.p) + ".";
  if (a.nphase == 1 && a.vfrac)
    say(8260, {"\"VFRAC\" SPECIFICATION FOR PUMPAROUND IS NOT ALLOWED WHEN NPHASE=1", tail});
  if (a.flows > 1) say(8270, {"MULTIPLE \"BASIS-FLOW: SPECIFICATION IS NOT ALLOWED " + tail});
  if (a.drawoff == kTotal && a.flows > 0)
    say(8280, {"FLOW SPECIFICATION IS NOT ALLOWED WHEN \"DRAWOFF=TOTAL", tail});
  const int c = a.duty + a.temp + a.delt + (a.vfrac && a.nphase > 1) + (a.flows > 0 && a.drawoff == kPartial);
  if (a.drawoff == kTotal) {
    if (c == 0 && !a.heat)
      say(8290, {"ONE SPECIFICATION FROM \"DUTY\", \"VFRAC\", \"TEMP\",\"DELT\"",
                 "IS NEEDED WHEN \"DRAWOFF=TOTAL\" FOR PUMPAROUND " + pa(a.p) + "."});
    if (c > 1)
      say(8300, {"ONLY ONE SPECIFICATION FROM \"DUTY\", \"VFRAC\", \"TEMP\",\"DELT\"",
                 "IS ALLOWED WHEN \"DRAWOFF=TOTAL\" FOR PUMPAROUND " + pa(a.p) + "."});
    const std::string head = "\"DRAWOFF=TOTAL\" IS NOT ALLOWED FOR ";
    if (a.draw == 1 && a.phase != kVapour) {
      if (rdv < floor_value())
        say(8334, {head + "LIQUID PUMPAROUND " + pa(a.p), "FROM FIRST STAGE WHICH IS A TOTAL CONDENSER."});
      if (any_basis(in, realv::RR, 68, 69) || any_basis(in, realv::L1, 72, 73))
        say(8335, {head + "LIQUID PUMPAROUND " + pa(a.p), "FROM FIRST STAGE WHEN SPECIFYING REFLUX FLOW OR",
                   "REFLUX RATIO."});
    }
    if (a.draw == in.intv(intv::NSTG) && a.phase == kVapour &&
        (any_basis(in, realv::BR, 70, 71) || any_basis(in, realv::VN, 74, 75)))
      say(8336, {head + "VAPOR PUMPAROUND " + pa(a.p), "FROM BOTTOM STAGE WHEN SPECIFYING BOILUP FLOW OR",
                 "BOILUP RATIO."});
    return;
  }
  // A heat stream stands in for the one specification a partial draw still lacks.
  const bool short_of_two = a.drawoff == kPartial ? c < 2 && !(a.heat && c + 1 == 2) : c < 2;
  if (short_of_two)
    say(8310, {"TWO SPECIFICATIONS FROM \"BASIS-FLOW\", \"DUTY\", \"VFRAC\",",
               "\"TEMP\", \"DELT\" ARE NEEDED FOR \"DRAWOFF=PARTIAL\"", tail});
  if (c > 2)
    say(8320, {"ONLY TWO SPECIFICATIONS FROM \"BASIS-FLOW\", \"DUTY\", \"VFRAC\",",
               "\"TEMP\", \"DELT\" ARE ALLOWED FOR \"DRAWOFF=PARTIAL\"", tail});
}

// Steps 6 to 9: the return conditions, the decanter convention and the draws the stage
// cannot give twice.
void placement(const Input& in, const Pumparound& a, Real rdv) {
  if (a.temp + a.delt + (a.vfrac && a.nphase >= 2) > 1)
    say(8330, {"ONLY ONE SPECIFICATION FROM \"VFRAC\", \"TEMP\", \"DELT\" IS ALLOWED",
               "FOR \"DRAWOFF=PARTIAL\" FOR PUMPAROUND " + pa(a.p) + "."});
  if (a.conv == kDecanterConvention) {
    if (!three_phase(in.intv(intv::IALG)))
      say(8331, {"\"FEED-CONV=DECANTER\" FOR PUMPAROUND " + pa(a.p) + " IS NOT ALLOWED FOR",
                 "TWO-PHASE DISTILLATION."});
    else if (in.intv(intv::DEC_COUNT) < 1)
      say(8332, {"\"FEED-CONV=DECANTER\" IS ENTERED FOR PUMPAROUND " + pa(a.p), "BUT NO DECANTER IS PRESENT."});
    else if (decanter_on(in, a.ret) == 0)
      say(8333, {"\"FEED-CONV=DECANTER\" ENTERED FOR PUMPAROUND " + pa(a.p),
                 "BUT NO DECANTER IS ATTACHED TO THE DESTINATION STAGE."});
  }
  if (a.phase == kVapour && a.draw == 1 && rdv < floor_value())
    say(8337, {"VAPOR PUMPAROUND " + pa(a.p) + " FROM TOTAL CONDENSER IS INVALID."});
  for (Int k = 1; k <= in.nmato(); ++k) {
    const Int s = ilist(in, intv::PRODUCT_STAGES, k), code = ilist(in, intv::PRODUCT_PHASES, k);
    if (!given(s) || s != a.draw || code < 4 || code > 7) continue;
    if ((code == 5) == (a.phase == kVapour))
      say(8338, {"PUMPAROUND " + pa(a.p) + " IS INVALID SINCE THERE IS A TOTAL PRODUCT",
                 "DRAW OF THE SAME PHASE TYPE FROM THE SAME STAGE."});
  }
}

// Steps 10 and 11: the fractions of a decanter's liquid returned to other stages.
void returns(const Input& in, const char* liquid, int count_word, int fraction_word, int spec_word, Int n_none,
             Int n_spec, Int n_sum) {
  const Int n = in.intv(count_word), nstg = in.intv(intv::NSTG);
  if (n < 1) return;
  const std::string l = liquid;
  for (Int s = 1; s <= nstg; ++s) {
    Int given_count = 0;
    Real sum = 0.0;
    for (Int h = 1; h <= n; ++h) {
      const Real f = in.realv(in.intv(fraction_word) + (h - 1) * nstg + s - 1);
      if (!given(f)) continue;
      ++given_count;
      sum += f;
    }
    if (given_count == 0) continue;
    const std::string stage = pa(s);
    const Int d = decanter_on(in, s);
    if (d == 0) {
      say(n_none, {l + "-RETURN SPECIFIED FOR STAGE " + stage + " BUT NO DECANTER ENTERED", "FOR THIS STAGE."});
      continue;
    }
    if (!given(rlist(in, spec_word, d)))
      say(n_spec, {l + "-RETURN SPECIFIED FOR STAGE " + stage + " BUT NO " + l + "-SPEC ENTERED", "FOR THIS STAGE."});
    if (std::fabs(sum - 1.0) > 0.001)
      say(n_sum, {"SUM OF " + l + "-RFRAC VALUES SPECIFIED FOR STAGE " + stage, "DO NOT ADD TO 1.0."});
  }
}

}  // namespace

void check_pumparounds(const Input& in) {
  const Real rdv = effective(in, realv::RDV, 66, 67);
  for (Int p = 1; p <= in.intv(intv::NPA); ++p) {
    const Pumparound a = read(in, p);
    specifications(in, a, rdv);
    placement(in, a, rdv);
  }
  returns(in, "L1", intv::L1_RETURN_COUNT, intv::L1_RFRAC, intv::DEC_L1_SPEC, 8340, 8350, 8360);
  returns(in, "L2", intv::L2_RETURN_COUNT, intv::L2_RFRAC, intv::DEC_L2_SPEC, 8370, 8380, 8390);
}

}  // namespace kdx::zudl03
