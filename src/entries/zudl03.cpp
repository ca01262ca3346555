// KDXR_ZUDL03: the input check of a column block. It sets up the shared options, completes the
// condenser and reboiler input, runs the option and coolant checker, then checks the block
// input group by group in a fixed order, and hands over to the sizing and rating checks. It
// never starts a calculation and never stops early.
#include <cmath>
#include <exception>
#include <string>

#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/dms/initv.h"
#include "engine/ichk/ichk.h"
#include "engine/utl/utl.h"
#include "engine/ivab/ivab.h"
#include "engine/uu/uu.h"
#include "src/shared/message.h"
#include "core/text.h"
#include "src/entries/entries.h"
#include "src/entries/zudl03.h"
#include "core/intv_words.h"
#include "core/realv_words.h"

namespace kdx {
namespace {

using zudl03::given;

// Process-wide storage of the routine: the engine flag read once per call and the findings of
// the last check, kept for tests.
struct Zudl03State {
  Int engine_flag = 0;
  Int thermosyphon_section = 0;
  Int plot_phases = 0;  // 3 once a three-phase column was checked; the plot check keeps it after
  zudl03::Findings findings;
};
Zudl03State& state() {
  static Zudl03State s;
  return s;
}

// Engine-wide logical behind pointer word 3 (true -1, false 0).
Int ZBLKRF() {
  Int p3 = 3;
  Int a = DMS_LOCATI(&p3);
  if (a == 0) return 0;
  Int second = plex(a + 65).i;
  Int b = DMS_LOCATI(&second);
  if (b == 0) return 0;
  return plex(b).i != 0 ? -1 : 0;
}

// Raises element n of the engine-wide flag list behind pointer word 2.
void ZBLKSF(Int n) {
  Int p2 = 2;
  Int a = DMS_LOCATI(&p2);
  if (a == 0) return;
  Int second = plex(a + 159).i;
  Int b = second != 0 ? DMS_LOCATI(&second) : 0;
  if (b == 0) return;  // the engine keeps no such list: nothing to raise
  plex(b + n).i = 1;
}

void options(IVec intv, RVec realv, Word* a1) {
  UU_KOLDRAX_OPTIONS(&intv(intv::MAXOL), &intv(intv::IALG), &intv(intv::DAMPING), realv.data(), &realv(27), &realv(32));
  if (intv(intv::ICMODE) != 0) {
    Int code = -15;
    DMS_BNDOPT(&code);
  }
  state().engine_flag = ZBLKRF();
  Int two = 2;
  IVAB_ALGMAP(a1, intv.data(), &two);
}

// Condenser and reboiler completion: the distillate vapour fraction and the duties that the
// condenser and reboiler types imply. A column without a condenser (reboiler) has no duty of its
// own on that end stage, but a heat stream the user attaches there is that stage's duty: a zero
// duty written over it would drop the heat stream from the column without a word.
void complete_condenser_reboiler(const zudl03::Input& in) {
  IVec intv = in.intv;
  RVec realv = in.realv;
  const bool top_heat = zudl03::heat_inlet_on(in, 1), bottom_heat = zudl03::heat_inlet_on(in, intv(intv::NSTG));
  const Real f0 = zudl03::floor_value();
  Int c = intv(intv::CONDENSER_CODE);
  Real rdv = zudl03::effective({intv, realv}, realv::RDV, 66, 67);
  bool rdv_given = given(rdv), t1_given = given(realv(realv::T1));
  auto msg = [](Int number, const char* text) { zudl03::issue("ZUDL03", 1, number, {zudl03::line(text)}); };
  if (!given(c)) {
    if (!rdv_given && !t1_given) realv(realv::RDV) = 1.0;
  } else if (rdv_given) {
    if (c == 1 && rdv > f0) {
      msg(7001, "\"BASIS-RDV\" MUST BE \"0.0\" WHEN CONDENSER=\"TOTAL\".");
    } else if ((c == 0 || c == 2) && 1.0 - rdv > f0) {
      msg(7002, "\"BASIS-RDV\" MUST BE \"1.0\" WHEN CONDENSER=\"NONE\" OR \"PARTIAL-V\".");
    } else if (c == 0 && !top_heat) {
      realv(realv::Q1) = 0.0;
    }
  } else if (c != 3) {
    if (t1_given) {
      msg(7003, "\"T1\" SPEC IS ALLOWED ONLY WHEN CONDENSER=\"PARTIAL-V-L\".");
    } else if (c == 0 || c == 2) {
      realv(realv::RDV) = 1.0;
      if (c == 0 && !top_heat) realv(realv::Q1) = 0.0;
    } else if (c == 1) {
      realv(realv::RDV) = 0.0;
    }
  }
  if (intv(intv::REBOILER_CODE) == 0 && !bottom_heat) realv(realv::QN) = 0.0;
}

// A group whose list position points outside the input vectors cannot be checked; it is named
// in the history with the position, and the check goes on with the next group, since every group
// runs whatever the others found.
template <class Group>
void guarded(const char* what, Group&& group) {
  try {
    group();
  } catch (const std::exception& e) {
    history(std::string("      ") + what + " NOT FULLY CHECKED: LIST POSITION OUT OF RANGE (" + e.what() + ").");
  }
}

// The checkers that follow the two-phase rules in the main check block, in their order.
void later_checkers(const zudl03::Input& in, const zudl03::Findings& f, bool p3, const Int* propopt) {
  if (p3) guarded("THREE-PHASE AND DECANTER INPUT", [&] { zudl03::check_three_phase(in, f); });
  Int flow_independent = 0;
  guarded("DESIGN SPECIFICATIONS AND MANIPULATED VARIABLES",
          [&] { flow_independent = zudl03::check_design_specs(in, f); });
  guarded("NQ CURVES", [&] { zudl03::check_nq_curves(in, f, flow_independent); });
  guarded("CHEMISTRY, THERMOSYPHON REBOILER, METHODS AND LIQUID-LIQUID INPUT",
          [&] { zudl03::check_chemistry_methods(in, propopt, state().thermosyphon_section); });
  guarded("PUMPAROUNDS AND DECANTER LIQUID RETURNS", [&] { zudl03::check_pumparounds(in); });
  guarded("WHAT THE SET-UP REFUSES", [&] { zudl03::check_setup_refusals(in, p3); });
}

// The input check library's own checks: profile plots, then every condenser and reboiler heating
// curve, then the NZC words when the block has them.
void plots_curves_nzc(IVec intv, RVec realv, Word* a1, Int* blkctl, bool p3) {
  Zudl03State& st = state();
  if (p3) st.plot_phases = 3;
  Int lintv = intv.size();
  Int codes[17] = {302, 279, st.plot_phases, 278, 289, 280, 281, 282, 285, 286, 287, 288, 283, 284, 300, 301, 1};
  ICHK_ZUPLOT(intv.data(), &lintv, &codes[0], &codes[1], &codes[2], &codes[3], &codes[4], &codes[5], &codes[6],
              &codes[7], &codes[8], &codes[9], &codes[10], &codes[11], &codes[12], &codes[13], &codes[14], &codes[15],
              &codes[16]);
  if (st.findings.stage_table != 0) DMS_ATFREE(&st.findings.stage_table);
  // b: the curve's parameter block (303 condenser, 324 reboiler); entries of its per-curve lists.
  struct Kind {
    int b;
    Int exchanger;
    const char* name;
  };
  for (const Kind& k : {Kind{303, 7, "COND-HCURVE"}, Kind{324, 6, "REB-HCURVE"}}) {
    const Int count = intv(k.b + 20);
    if (!given(count)) continue;
    const std::string t = std::string(k.name) + "    ";
    Word name[3] = {pack4(t.substr(0, 4)), pack4(t.substr(4, 4)), pack4(t.substr(8, 4))};
    for (Int c = 1; c <= count; ++c) {
      auto entry = [&](int w) -> Int& { return intv(intv(w) + c - 1); };
      Int& n = intv(intv(k.b + 5) + 2 * c - 2);
      const Int p = intv(intv(k.b + 5) + 2 * c - 1);
      Real first = n >= 1 && p >= 1 && p <= realv.size() ? realv(p) : DMS_RGLOB.r(dmsw::RMISS);
      Int two = 2, exch = k.exchanger, i0 = DMS_INITV.i(2), i1 = i0, i2 = i0;
      ICHK_ZUHCRV(&entry(k.b), &entry(k.b + 2), &realv(intv(k.b + 3) + c - 1), &entry(k.b + 4), &n, &first,
                  &entry(k.b + 16), &entry(k.b + 9), &entry(k.b + 10), &entry(k.b + 19), &two, &exch, &blkctl[2], name,
                  &i0, &i1, &i2);
    }
  }
  if (!(intv(1298) == DMS_GLOBAL.i(9) && intv(1299) == DMS_GLOBAL.i(10))) ICHK_CHKNZC(&intv(1298), a1);
}

}  // namespace

namespace zudl03 {
const Findings& last_findings() { return state().findings; }
}  // namespace zudl03

}  // namespace kdx

// The entry stands outside the namespace, as the engine links it.
using kdx::Int;
using kdx::Real;
using kdx::Word;

KDX_API void KDXR_ZUDL03(Word* a1, Word* a2, Int* blkctl, Word* a4, Int* a5, Word* a6, Int* propopt, Word* a8,
                         Word* a9, Int* lintv, Int* intv_p, Int* lrealv, Real* realv_p, Int* nin, Int* inlets,
                         Int* nout, Int* outlets, Int* nqin, Int* nqout, Word* a20, Word* a21, Word* a22, Word* a23,
                         Word* a24, Word* a25) {
  kdx::IVec intv(intv_p, *lintv);
  kdx::RVec realv(realv_p, *lrealv);
  kdx::Zudl03State& st = kdx::state();
  st.findings = kdx::zudl03::Findings{};
  Int ialg = intv(kdx::intv::IALG);
  // 1. Options, condenser and reboiler, option and coolant checker.
  kdx::guarded("OPTIONS", [&] { kdx::options(intv, realv, a1); });
  kdx::zudl03::Input in{intv, realv, blkctl[14], inlets, outlets, *nin, *nout, *nqin, *nqout};
  kdx::guarded("CONDENSER AND REBOILER INPUT", [&] { kdx::complete_condenser_reboiler(in); });
  bool p3 = kdx::zudl03::three_phase(ialg);
  bool fw = p3 && (in.fwo == 0 || in.fwo == 2);
  kdx::guarded("OPTIONS, PROPERTY SECTIONS AND COOLANTS", [&] {
    ZUDL3D(*lintv, *lrealv, a6, intv, realv, propopt, in.nmato(), outlets, fw, in.fwo, st.thermosyphon_section,
           st.engine_flag);
  });
  ialg = intv(kdx::intv::IALG);
  p3 = kdx::zudl03::three_phase(ialg);
  bool chemistry = propopt[2] != 0 && propopt[3] != 0;
  if (p3) {
    Int code = 5;
    DMS_BNDOPT(&code);
  }
  if (chemistry || intv(367) > 0) {
    Int code = 8;
    DMS_BNDOPT(&code);
    a5[19] = 384;
  }
  // 2. to 11. The main check block.
  if (DMS_ERRTWO.i(49) == 1) {
    kdx::guarded("FEEDS AND PRODUCTS", [&] { kdx::zudl03::check_feeds_products(in, st.findings); });
    kdx::guarded("PRESSURES AND COLUMN SPECIFICATIONS", [&] { kdx::zudl03::check_pressures_specs(in, st.findings); });
    kdx::guarded("EFFICIENCIES AND TWO-PHASE RULES", [&] { kdx::zudl03::check_efficiencies_rules(in, st.findings); });
    kdx::later_checkers(in, st.findings, p3, propopt);
    if (intv(kdx::intv::IILM) == 3 || (kdx::given(intv(367)) && intv(367) != 0))
      kdx::guarded("REACTIONS, CHEMISTRY AND HOLD-UPS",
                   [&] { ZUDL3R(a2, blkctl, lintv, lrealv, a6, intv_p, realv_p, propopt, outlets); });
    kdx::guarded("PLOTS, HEATING CURVES AND NZC", [&] { kdx::plots_curves_nzc(intv, realv, a1, blkctl, p3); });
    if (st.findings.stage_table != 0) DMS_ATFREE(&st.findings.stage_table);
  }
  // 12. Engine-wide flags, then the checkers of the block's internals.
  if (p3) kdx::ZBLKSF(4);
  if (ialg >= 5 || intv(kdx::intv::IILM) == 3 || kdx::on(st.engine_flag)) kdx::ZBLKSF(11);
  kdx::guarded("OUTLET EQUILIBRIUM GROUPS", [&] {
    kdx::zudl03::define_outlet_groups(in, kdx::zudl03::effective(in, kdx::realv::RDV, 66, 67),
                                      kdx::zudl03::three_phase(ialg));
  });
  UTL_KDXR_SETUP(a1, lintv, intv_p);
  kdx::guarded("INTERNALS, TRAY AND PACKING INPUT", [&] { kdx::ZSRCHK(*lintv, intv, *lrealv, realv); });
  kdx::guarded("RATE-BASED INPUT", [&] {
    VT_ZUDL3(a1, a2, blkctl, a4, a5, a6, propopt, a8, a9, lintv, intv_p, lrealv, realv_p, nin, inlets, nout, outlets,
             nqin, nqout, a20, a21, a22, a23, a24, a25);
  });
}
