// ZUDL3D: the first checker of the input check. It completes the algorithm and convergence
// options, puts the decanters in stage order, builds the property-section table, checks the
// coolant input, defaults the initialisation option and records whether salts can form.
// Corrections go back into INTV and REALV; findings are messages, nothing stops the routine.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/flash/entries.h"
#include "engine/props/pputl.h"
#include "engine/streams/shs.h"
#include "engine/umod/umod.h"
#include "engine/uu/uu.h"
#include "src/shared/option_flags.h"
#include "core/format.h"
#include "src/entries/entries.h"
#include "src/entries/zudl03.h"
#include "core/intv_words.h"
#include "core/realv_words.h"
#include "engine/uu/words.h"

namespace kdx {

namespace {

using zudl03::given;
using zudl03::line;

// What the option defaults derive once and the later steps use.
struct Derived {
  // derive() fills these fields, apart from h and l, which item_counts() sets once the inside loop
  // has been chosen. ph keeps its value of 1 when the column has no outlet streams.
  bool p3 = false, b = false, t = false, k = false, d = false, r386 = false, bottom_newton = false;
  Int d858 = 0, d862 = 0, ph = 1, rx = 0, co = 0, cb = 0;
  Int h = 0, l = 0;
};

bool missing(IVec v, int w) { return !given(v(w)); }
bool missing(RVec v, int w) { return !given(v(w)); }
// A value already present is left alone, so of several fills on one word the first takes effect.
// Several steps below depend on this, and moving a fill ahead of a calculation that tests for a
// missing word changes the result.
void fill(IVec v, int w, Int x) { if (missing(v, w)) v(w) = x; }
void fill(RVec v, int w, Real x) { if (missing(v, w)) v(w) = x; }
// Bounds-checked, so that a list outside INTV is reported by the input check (zudl03_common.cpp).
Int list_at(IVec intv, int w, Int k) { return intv(intv(w) + k - 1); }

// Design-specification and manipulated-variable codes that the keyword tables number apart.
// The lists are reached by word number: 2236/2207/2217 for the first, 2205/2176/2192 for the second.
void renumber_codes(IVec intv) {
  // Codes 20 to 26 become 5 to 11, but only for entries whose parallel type word is 1. The new
  // codes lie outside the tested range, so a second pass over the same list changes nothing.
  for (Int k = 1; k <= std::max<Int>(0, intv(2236)); ++k) {
    Int& code = intv(intv(2207) + k - 1);
    if (list_at(intv, 2217, k) == 1 && code >= 20 && code <= 26) code -= 15;
  }
  // Codes 30 to 35 become 9 to 14, again clear of the tested range, so repeating the step does no
  // harm.
  for (Int k = 1; k <= std::max<Int>(0, intv(2205)); ++k) {
    Int& code = intv(intv(2176) + k - 1);
    if (list_at(intv, 2192, k) == 1 && code >= 30 && code <= 35) code -= 21;
  }
}

Derived derive(IVec intv, RVec realv, Int* propopt, Int nmato, const Int* outlets) {
  Derived g;
  g.co = PPUTL_CHKOLI(propopt);
  g.cb = PPUTL_CHKBREINST(propopt);
  const Int ialg = intv(intv::IALG), nstg = intv(intv::NSTG);
  g.p3 = zudl03::three_phase(ialg);
  for (int w = 96; w <= 103; ++w) g.b = g.b || given(realv(w));
  g.t = given(realv(86)) || given(realv(87));
  g.rx = intv(367);
  // Two non-zero property options override whatever word 367 held, so the later tests on rx treat
  // the column as reactive even without a reaction entry.
  if (propopt[2] != 0 && propopt[3] != 0) g.rx = 1;
  for (Int k = 1; k <= std::max<Int>(0, intv(intv::PRODUCT_COUNT)); ++k) {
    Int s = list_at(intv, intv::PRODUCT_STAGES, k), kind = list_at(intv, intv::PRODUCT_PHASES, k);
    // Kind 5 counts anywhere but on stage 1, kind 4 anywhere but on the last stage, and kinds 6
    // and up only in a three-phase column and off the last stage. With 10 stages, kind 4 on stage
    // 10 leaves k false and on stage 9 sets it.
    if (kind >= 4 && ((kind == 5 && s != 1) || (s != nstg && (kind == 4 || (g.p3 && kind >= 6))))) g.k = true;
  }
  // A decanter's liquid returns need the NEWTON loop whether or not a feed goes to the decanter.
  if (ialg == 3 && intv(intv::DEC_COUNT) >= 1) {
    for (Int k = 1; k <= std::max<Int>(0, intv(intv::FEED_COUNT)); ++k) g.d = g.d || list_at(intv, 43, k) == 4;
    g.d858 = intv(intv::L1_RETURN_COUNT);
    g.d862 = intv(intv::L2_RETURN_COUNT);
  }
  g.r386 = g.b && intv(386) == 1;
  // Every bottom configuration but the first is solved on the Newton path (the run's Newton
  // candidate); its inner loop is the Newton method's, as for a pumparound.
  g.bottom_newton = g.b && given(intv(1263)) && intv(1263) >= 2;
  // The phase count is taken from the first outlet stream alone and applied to the whole column.
  if (nmato > 0) g.ph = SHS_NPHASE(&outlets[0]);
  return g;
}

// A missing word counts as zero, so an absent list does not ask for the NEWTON loop.
bool any_nonzero(IVec intv, std::initializer_list<int> words) {
  for (int w : words)
    if (given(intv(w)) && intv(w) != 0) return true;
  return false;
}

// The conditions under which only the NEWTON inside loop can solve the column.
bool newton_needed(IVec intv, RVec realv, const Derived& g) {
  // An efficiency option of 2 or more is enough by itself, while option 1 counts only together
  // with efficiency lists or the conditions named below. Word 39 is tested as it stands now;
  // salt_flag sets it only at the end of ZUDL3D.
  const Int ialg = intv(intv::IALG), eff = intv(23);
  const bool eff_counts = any_nonzero(intv, {255, 258, 1090, 1225, 1231});
  bool spec_17_53 = false;
  for (Int k = 1; k <= std::max<Int>(0, intv(2236)); ++k) {
    Int code = list_at(intv, 2207, k);
    if (list_at(intv, 2217, k) == 1 && (code == 17 || code == 53)) spec_17_53 = true;
  }
  return ialg == 5 || intv(intv::NPA) != 0 || g.rx != 0 || given(realv(realv::T1)) || (ialg == 3 && g.t) ||
         (given(eff) && eff >= 2) ||
         (eff == 1 && ialg == 3 &&
          any_nonzero(intv, {255, 258, 827, 830, 834, 837, 1090, 1095, 1100, 1225, 1231, 1236, 1241, 1247, 1253})) ||
         (intv(39) == 1 && g.ph >= 2) || g.k || g.d || g.d858 != 0 || g.d862 != 0 || g.r386 || g.cb != 0 ||
         (ialg == 3 && intv(587) != 0) || (eff == 1 && eff_counts && (ialg == 2 || g.b || spec_17_53)) ||
         g.bottom_newton;
}

// h and l count the pumparounds plus the bottom and top items that are treated like them. The
// choice of inside loop must be final before this runs, because IILM is part of the newt test.
void item_counts(IVec intv, Derived& g) {
  const Int ialg = intv(intv::IALG), npa = intv(intv::NPA), icmode = intv(intv::ICMODE);
  const bool newt = intv(intv::IILM) == 3 || ialg >= 6 || UU_KDXC17.i(kdxc17::BOTTOM) >= 2;
  g.h = npa;
  if (newt) {
    if (g.b) ++g.h;
    // The top item counts only alongside another reason, and the bottom item just added is one.
    // With no pumparound, b and t both true give h = 2, while t alone in a plain two-phase column
    // leaves h = 0.
    if (g.t && (g.p3 || g.rx != 0 || g.h >= 1 || g.k)) ++g.h;
  }
  g.l = npa;
  // l sizes the item rows of the property-section table. It can exceed h, because icmode of 2 or
  // more also brings in the bottom and top items without the NEWTON loop.
  if (newt || icmode >= 2) {
    if (g.b) ++g.l;
    if (g.t && (g.p3 || g.rx != 0 || g.l >= 1 || g.k || icmode >= 2)) ++g.l;
  } else if (g.b && npa == 0) {
    g.l = g.t ? 2 : 1;
  }
}

void defaults(IVec intv, RVec realv, Int* propopt, const Derived& g) {
  const Int ialg = intv(intv::IALG);
  const Real f0 = zudl03::floor_value();
  if (missing(intv, 24)) intv(24) = (ialg == 2 && propopt[2] != 0 && propopt[3] == 0) ? 0 : 1;
  Real x = DMS_RGLOB.r(dmsw::RMISS);
  // The first basis present supplies RDV. e1 then marks a column with RDV equal to 1 and both
  // duties zero, within the floor value.
  for (int w : {51, 66, 67})
    if (given(realv(w))) {
      x = realv(w);
      break;
    }
  const bool e1 = std::fabs(1.0 - x) < f0 && std::fabs(realv(realv::Q1)) < f0 && std::fabs(realv(realv::QN)) < f0;
  // The cases are in order of precedence, so a three-phase column with a pumparound gets 1 and 2,
  // not 0 and 2. Each half of the pair is filled separately, and a user may have set just one of
  // the words.
  std::pair<Int, Int> w7_15 = g.h >= 1                                  ? std::pair<Int, Int>{1, 2}
                              : g.p3                                    ? std::pair<Int, Int>{0, 2}
                              : (intv(intv::IABS) == 1 || ialg == 4) ? std::pair<Int, Int>{1, 1}
                              : e1                                      ? std::pair<Int, Int>{0, 1}
                                                                        : std::pair<Int, Int>{0, 0};
  fill(intv, 7, w7_15.first);
  fill(intv, 15, w7_15.second);
  struct Damping {
    Real r10, r11, r24;
    Int i33;
    Real r45;
  };
  const Int i13 = intv(intv::DAMPING);
  // The damping level picks a whole row of defaults, and any level other than 0, 1 or 2 takes the
  // last row. The values still yield to numbers entered directly.
  const Damping dm = i13 == 0   ? Damping{0, 0.5, 0.1, 1, 0.01}
                     : i13 == 1 ? Damping{0.5, 0.5, 0.1, 1, 0.01}
                     : i13 == 2 ? Damping{0.5, 0.5, 1e-4, 2, 1e-4}
                                : Damping{0.7, 0.7, 1e-4, 2, 1e-4};
  fill(realv, 10, dm.r10);
  fill(realv, 11, dm.r11);
  fill(realv, 24, dm.r24);
  fill(intv, 33, dm.i33);
  fill(realv, 45, dm.r45);
  fill(intv, 18, ialg == 4 ? 3 : 5);
  if (g.p3) fill(intv, 11, 2);
  if (ialg >= 6) {
    // For these algorithms the inside iteration limit may not be below the outside one, even if
    // the user set it. MAXIL = 10 with MAXOL = 25 becomes 25, while MAXIL = 40 stays.
    intv(intv::MAXIL) = missing(intv, intv::MAXIL) ? intv(intv::MAXOL)
                                                   : std::max(intv(intv::MAXIL), intv(intv::MAXOL));
    fill(intv, 16, 25);
  } else {
    fill(intv, intv::MAXIL, 10);
    fill(intv, 16, 4);
  }
  fill(intv, intv::IDSM, (ialg == 4 || ialg >= 6) ? 2 : 1);
}

void tolerances(IVec intv, RVec realv, const Derived& g) {
  const Int ialg = intv(intv::IALG);
  const bool newton_loop = intv(intv::IILM) == 3;
  if (ialg >= 6 || newton_loop) {
    if (ialg >= 6) {
      // This must come before word 1 gets its default, since word 2 is derived only from a
      // tolerance the user entered. An entered 1e-3 gives 1e-6 here, which the cap below lowers to
      // 1e-7 unless co is 1.
      if (given(realv(1)) && missing(realv, 2)) realv(2) = 0.001 * realv(1);
      fill(realv, 1, 1e-5);
    } else {
      fill(realv, 1, 1e-4);
    }
    fill(realv, 2, 1e-7);
    // The cap also applies to a value the user entered.
    if (g.co != 1) realv(2) = std::min(realv(2), 1e-7);
    // Word 3 is derived after the cap so that it follows the final word 2: 1e-7 gives 1e-4.
    fill(realv, 3, 1000.0 * realv(2));
    fill(realv, 23, 0.001);
  } else {
    // The call comes before the fills, so whatever it puts in these REALV words is kept and the
    // defaults cover just those still missing.
    UMOD_ZUDL3U(realv.data(), &intv(intv::IINIT));
    fill(realv, 1, 1e-4);
    fill(realv, 2, 3e-6);
    fill(realv, 3, 0.01);
    fill(realv, 23, 0.03);
  }
}

void late_defaults(IVec intv, RVec realv, const Derived& g) {
  const Int ialg = intv(intv::IALG);
  fill(realv, 32, (ialg >= 6 || intv(intv::IILM) == 3) ? 5.0 : 1.5);
  fill(intv, 19, ((g.p3 && intv(intv::IILM) == 3) || ialg == 7) ? 8 : 4);
  // Unlike the fills around it, this overwrites an entered value.
  if (g.p3 || g.h >= 1) intv(846) = 0;
  fill(intv, 28, g.p3 ? 3 : 2);
}

// Step 1 of the checker: every option the algorithm needs, defaulted by the algorithm.
Derived option_defaults(IVec intv, RVec realv, Int* propopt, Int nmato, const Int* outlets) {
  const Real f0 = zudl03::floor_value();
  if (missing(realv, 27)) {
    bool low = false;
    for (int w : {57, 65, 78, 79}) low = low || realv(w) < f0;
    realv(27) = low ? 1e-7 : 1e-5;
  }
  renumber_codes(intv);
  Derived g = derive(intv, realv, propopt, nmato, outlets);
  // A column that needs the NEWTON loop gets it even if the user chose another; otherwise the
  // choice stands and only a missing one is defaulted. item_counts, tolerances and late_defaults
  // all read the result, and defaults needs the h that item_counts sets, so the order of the calls
  // matters.
  if (newton_needed(intv, realv, g))
    intv(intv::IILM) = 3;
  else if (missing(intv, intv::IILM))
    intv(intv::IILM) = intv(intv::IALG) == 4 ? 4 : 0;
  EXTFLG(intv, realv, 0);
  item_counts(intv, g);
  defaults(intv, realv, propopt, g);
  tolerances(intv, realv, g);
  late_defaults(intv, realv, g);
  return g;
}

// Decanters in ascending stage order, every parallel list following; a name is two words.
void sort_decanters(IVec intv, RVec realv) {
  // With fewer than two decanters, or a count that is zero or negative, there is nothing to order
  // and the lists are not touched.
  const Int c = intv(intv::DEC_COUNT);
  if (c < 2) return;
  // All lists that run parallel to the decanter stages must be exchanged together, or a
  // specification would move to another decanter. A new per-decanter list has to be added here.
  auto swap_entries = [&](Int i, Int j) {
    for (int w : {50, 60}) std::swap(intv(intv(w) + i - 1), intv(intv(w) + j - 1));
    for (Int k = 0; k < 2; ++k) std::swap(intv(intv(intv::DEC_NAMES) + 2 * (i - 1) + k), intv(intv(intv::DEC_NAMES) + 2 * (j - 1) + k));
    for (int w = 52; w <= 59; ++w) std::swap(realv(intv(w) + i - 1), realv(intv(w) + j - 1));
  };
  // Selection sort with at most one exchange per position. Stages 7, 3, 5 become 3, 7, 5 and then
  // 3, 5, 7.
  for (Int i = 1; i <= c - 1; ++i) {
    Int m = i;
    for (Int j = i + 1; j <= c; ++j)
      if (list_at(intv, 50, j) < list_at(intv, 50, m)) m = j;
    if (m != i) swap_entries(i, m);
  }
}

const char* kSoluWater[2] = {"\"SOLU-WATER=0,1 AND 2\" ARE NOT ALLOWED FOR \"ALGORITHM=3-PHASE\"",
                             "AND \"FREE-WATER=NO\".  \"SOLU-WATER=3\" WILL BE USED."};

void solu_water_message() { zudl03::issue("ZUDL3D", 3, 7020, {line(kSoluWater[0]), line(kSoluWater[1])}); }

// The property-section table: one six-word option record per stage, decanter, pumparound-like
// item and thermosyphon reboiler, in two halves.
class SectionTable {
 public:
  SectionTable(IVec intv, Int z) : intv_(intv), v_(intv(406)), z_(z) {}
  // The table takes 12 words for each of its z rows, six in each half, and all of them must lie
  // inside INTV. For z = 15 that is 180 words from v_ on.
  bool fits() const { return given(v_) && v_ >= 1 && z_ >= 1 && v_ + 12 * z_ - 1 <= intv_.size(); }
  // The second half starts 6 * z_ words after the first. With z_ = 15, row 3 and k = 1 of the
  // second half are at v_ + 90 + 12. The row is not checked against z_, so callers must keep it
  // from 1 to z_.
  Int& word(int half, Int r, int k) { return intv_(v_ + (half == 2 ? 6 * z_ : 0) + 6 * (r - 1) + k - 1); }
  void set(int half, Int r, const Int* src) {
    for (int k = 1; k <= 6; ++k) word(half, r, k) = src[k - 1];
  }
  void copy(int half, Int to, Int from) {
    for (int k = 1; k <= 6; ++k) word(half, to, k) = word(half, from, k);
  }
  void copy_both(Int to, Int from) {
    copy(1, to, from);
    copy(2, to, from);
  }
  void copy_half(Int r) {  // first half to second
    for (int k = 1; k <= 6; ++k) word(2, r, k) = word(1, r, k);
  }

 private:
  IVec intv_;
  Int v_, z_;
};

void property_sections(IVec intv, Int* propopt, bool fw, Int fwo, Int& result, const Derived& g) {
  const Int nstg = intv(intv::NSTG), c = std::max<Int>(0, intv(intv::DEC_COUNT)), npa = intv(intv::NPA);
  // Rows run in the order stages, decanters, items, and one last row for the reboiler. With 10
  // stages, 2 decanters and l = 3, they are 1 to 10, 11 to 12, 13 to 15 and 16.
  const Int z = nstg + g.l + c + 1;
  if (fw && propopt[5] != 3 && fwo != 2) solu_water_message();
  SectionTable t(intv, z);
  if (!t.fits()) return;  // the input translation sizes the table; nothing to fill without it
  Int main_set[6];
  for (int k = 0; k < 6; ++k) main_set[k] = propopt[k];
  if (fw) {
    // The adjustment is made on the copy, so propopt keeps the caller's option. With fwo = 2 an
    // option of 2 becomes 12, and the test for below 10 keeps the ten from being added twice.
    if (fwo != 2)
      main_set[5] = 3;
    else if (main_set[5] < 10)
      main_set[5] += 10;
  }
  // Filling every row first leaves no row undefined if no section covers it, or if the routine
  // returns early below.
  for (Int r = 1; r <= z; ++r) {
    t.set(1, r, main_set);
    t.set(2, r, main_set);
  }
  const Int n = std::max<Int>(0, intv(876));
  if (n < 1) return;
  // Decanter stage map in the data store.
  Int len = std::max<Int>(1, nstg), handle = 0, off = 0;
  if (DMS_ALLOCI(&len, &handle, &off) != 0) return;
  // A result of 0 means that the stage has no decanter or is out of range, which is unambiguous
  // because decanter rows start at nstg + 1.
  auto map = [&](Int s) -> Int { return (s >= 1 && s <= nstg) ? plex(off + s - 1).i : 0; };
  for (Int k = 1; k <= c; ++k) {
    Int s = list_at(intv, 50, k);
    if (s >= 1 && s <= nstg) plex(off + s - 1).i = nstg + k;
  }
  // Missing options are taken from the main set and also written back to INTV through the
  // reference. The solu and approach tests below rely on that, since they read the same lists
  // after the first call.
  auto entry_words = [&](Int j, Int* w) {
    for (int k = 0; k < 6; ++k) {
      Int& x = intv(intv(869 + k) + j - 1);
      if (!given(x)) x = propopt[k];
      w[k] = x;
    }
  };
  // Selector 3 writes the second half, 1 writes both, and other values write the first half only.
  // The stage ranges below follow the same rule.
  auto place = [&](Int target, Int sel, const Int* w) {
    t.set(sel == 3 ? 2 : 1, target, w);
    if (sel == 1) t.copy_half(target);
  };
  for (Int j = 1; j <= n; ++j) {
    Int& solu = intv(intv(874) + j - 1);
    Int& approach = intv(intv(872) + j - 1);
    Int w[6];
    entry_words(j, w);
    if (fw && solu != 3 && fwo != 2) {
      solu = 3;
      solu_water_message();
    }
    if (fw && fwo == 2 && solu < 10) solu += 10;
    if (approach != propopt[3]) {
      approach = propopt[3];
      zudl03::issue("ZUDL3D", 1, 7040,
                    {line("\"TRUE/APPARENT COMPONENT APPROACH SHOULD BE CONSISTENT WITH MAIN"), line("OPTION SET")});
    }
    // The options are read again because solu and approach may have been corrected since the first
    // call.
    entry_words(j, w);
    Int s1 = list_at(intv, 867, j), s2 = list_at(intv, 868, j), sel = list_at(intv, 875, j);
    if (!given(s2)) s2 = s1;
    // A negative s2 marks a section for a decanter or the reboiler, which the second pass handles.
    // A range that runs past the last stage is cut: with 10 stages, 8 to 12 fills rows 8 to 10.
    // Where ranges overlap, the later entry overwrites the earlier one.
    if (s2 < 0 || s1 < 1 || s1 > nstg) continue;
    s2 = std::min(s2, nstg);
    const int half = sel == 3 ? 2 : 1;
    t.set(half, s1, w);
    for (Int r = s1 + 1; r <= s2; ++r) t.copy(half, r, s1);
    if (sel == 1)
      for (Int r = s1; r <= s2; ++r) t.copy_half(r);
  }
  // Decanters, items and the reboiler inherit the finished row of their stage, so these copies
  // must follow the stage sections and come before the second pass, whose explicit sections
  // replace the inherited ones.
  for (Int s = 1; s <= nstg; ++s)
    if (map(s) != 0) t.copy_both(map(s), s);
  for (Int i = 1; i <= g.l; ++i) {
    Int d = list_at(intv, 802, i);
    if (d >= 1 && d <= nstg) t.copy_both(nstg + c + i, d);
  }
  if (g.b) t.copy_both(z, nstg);
  for (Int j = 1; j <= n; ++j) {
    Int s1 = list_at(intv, 867, j), s2 = list_at(intv, 868, j), sel = list_at(intv, 875, j);
    if (!given(s2) || s2 >= 0) continue;
    Int target = z;
    // s2 = -1 addresses the decanter on stage s1, and other negative values address the reboiler
    // row z. The latter also sets result to 1, which is how the caller learns of such a section.
    if (s2 == -1) {
      target = map(s1);
      if (target == 0) {
        zudl03::issue("ZUDL3D", 2, 7060,
                      {line("\"PROP-SECTION\" SPECIFICATION FOR DECANTER ON \"STAGE=" + zudl03::n12(s1) + "\" IS "),
                       line("INVALID; DECANTER IS NOT PRESENT ON THE SPECIFIED STAGE.")});
        continue;
      }
    } else {
      result = 1;
    }
    Int w[6];
    entry_words(j, w);
    place(target, sel, w);
  }
  // On the NEWTON path the bottom item is the first one after the pumparounds, as item_counts adds
  // it. It takes the reboiler row only now, so that a section from the second pass is included.
  // With 10 stages, 2 decanters and 1 pumparound it is row 14.
  if ((intv(intv::IILM) == 3 || intv(intv::IALG) >= 6) && g.b) t.copy_both(nstg + c + npa + 1, z);
  DMS_ATFREE(&handle);
}

void coolants(IVec intv, RVec realv) {
  const Int m = std::max<Int>(0, intv(587));
  auto rgiven = [&](int w, Int j) { return given(realv(intv(w) + j - 1)); };
  for (Int j = 1; j <= m; ++j) {
    const std::string stage = zudl03::n12(list_at(intv, 562, j));
    auto report = [&](Int number, const char* what) {
      zudl03::issue("ZUDL3D", 1, number,
                    {line(std::string("\"") + what + "\" SPECIFICATION MISSING FOR STAGE=" + stage)});
    };
    // Any one of these three words replaces both the pressure and the component ID, but not the
    // temperature, coefficient or flow. An entry with word 573 alone still gives 7120, 7140 and
    // 7160.
    const bool stand_in = rgiven(573, j) || rgiven(582, j) || rgiven(583, j);
    if (!rgiven(570, j) && !stand_in) report(7100, "COOLANT PRESSURE");
    if (!rgiven(571, j)) report(7120, "COOLANT INLET TEMPERATURE");
    if (!rgiven(574, j)) report(7140, "COOLANT HEAT-TRANSFER COEFFICIENT");
    if (!rgiven(575, j) && !rgiven(576, j) && !rgiven(577, j)) report(7160, "COOLANT FLOW");
    if (!given(list_at(intv, 563, j)) && !stand_in) report(7180, "COOLANT COMPONENT ID");
  }
}

// Salt flag: the first reaction paragraph or chemistry that can form salts sets INTV word 39.
void salt_flag(IVec intv, const Derived& g, const Int* propopt) {
  // Without reactions no identifier is looked up and word 39 keeps its value. Nothing here clears
  // it, so a flag already set also survives a search that finds no salts.
  if (g.rx < 1) return;
  for (Int id : zudl03::reaction_identifiers(intv, propopt, g.rx)) {
    Int salts = 0;
    // Identifiers below 1 are chemistries stored with a minus sign, so -3 asks for chemistry 3.
    // Positive ones are reaction paragraphs looked up in the data store, and one that is not found
    // is passed over.
    if (id < 1) {
      Int chem = -id, a2 = 0, a3 = 0, nreac = 0, comps = 0, coefs = 0;
      FLSH_CHMINF(&chem, &a2, &a3, &nreac, &comps, &coefs, &salts);
    } else {
      Int b = 0, b2 = 0, b3 = 0;
      DMS_LOCATM(&id, &b, &b2, &b3);
      if (b == 0) continue;
      // A paragraph of kind 100 keeps its counts one word further on.
      const Int shift = plex(b + 13).i == 100 ? 1 : 0;
      // The position depends on the count held at b + 6. A count of 5 puts the salt number at b +
      // 21, or at b + 22 for kind 100.
      salts = plex(b + plex(b + 6).i + 16 + shift).i;
    }
    if (salts >= 1) {
      intv(39) = 1;
      return;
    }
  }
}

}  // namespace

void ZUDL3D(Int /*lintv*/, Int /*lrealv*/, Word* /*a3*/, IVec intv, RVec realv, Int* propopt, Int nmato,
            const Int* outlets, bool fw, Int fwo, Int& result, Int /*engine_flag*/) {
  // result is cleared first because property_sections only ever raises it.
  result = 0;
  Derived g = option_defaults(intv, realv, propopt, nmato, outlets);
  // The sort must precede property_sections, which numbers the decanter rows by position in the
  // list.
  sort_decanters(intv, realv);
  property_sections(intv, propopt, fw, fwo, result, g);
  coolants(intv, realv);
  // This default is set after option_defaults has run, so UMOD_ZUDL3U is called before a missing
  // IINIT becomes 1.
  if (!given(intv(intv::IINIT))) intv(intv::IINIT) = 1;
  salt_flag(intv, g, propopt);
}

}  // namespace kdx
