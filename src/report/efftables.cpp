// efficiency_tables: the stage-by-component efficiency tables of the report pass, from the
// block's stage, component, segment and section efficiencies, with the final values of the
// efficiency manipulated variables and the acid-gas efficiencies of the run laid over them.
//   In: the pass (INTV/REALV efficiency input, column component list, flags). Out: the pass's
//   tables REFFTB and REFFT2 (three-phase) and its LEFFIN flag; the binary Murphree warning.
//   Status: none; kept state: none. Nothing is written to the report file.
// Packed sections that update the pressure profile have their stages' efficiencies set to 1 by
// the packing library, as in the set-up.
#include <algorithm>

#include "engine/dms/dms.h"
#include "engine/du/inieff.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/report/pass.h"
#include "src/report/report.h"
#include "src/shared/acid_gas.h"
#include "src/shared/setup_arrays.h"
#include "src/shared/input_lists.h"

namespace kdx::report {

namespace {

// One group of efficiency input: its count word and the position words of its lists (stage
// lists in INTV, values in REALV); values per entry are NCOMP for a component group.
struct Group {
  Int count, first, last, extra, values;
  bool per_component;
};
constexpr Group kComp2{255, 252, 0, 0, 254, true}, kStage2{258, 256, 0, 0, 257, false},
    kSeg2{1090, 1086, 1087, 1088, 1089, false};
constexpr Group kComp1{827, 824, 0, 0, 826, true}, kStage1{830, 828, 0, 0, 829, false},
    kSeg1{1095, 1091, 1092, 1093, 1094, false};
constexpr Group kCompL2{834, 831, 0, 0, 833, true}, kStageL2{837, 835, 0, 0, 836, false},
    kSegL2{1100, 1096, 1097, 1098, 1099, false};

// The lists of one group checked against INTV and REALV: a list that does not fit leaves the
// group empty, so the expanders read nothing outside the vectors.
struct Lists {
  Int n = 0;
  const Int *first = nullptr, *last = nullptr, *extra = nullptr;
  const Real* values = nullptr;
};

Int count(const Pass& p, Int word) {
  const Int n = p.iv(word);
  return input::given(n) && n > 0 ? n : 0;
}
const Int* ilist(const Pass& p, Int word, Int n) {
  if (word == 0) return nullptr;
  const Int pos = p.iv(word);
  return pos >= 1 && pos + n - 1 <= p.lintv ? p.intv + (pos - 1) : nullptr;
}
const Real* rlist(const Pass& p, Int word, Int n) {
  const Int pos = p.iv(word);
  return pos >= 1 && pos + n - 1 <= p.lrealv ? p.realv + (pos - 1) : nullptr;
}

Lists lists(const Pass& p, const Group& g) {
  Lists l;
  const Int n = count(p, g.count);
  if (n == 0) return l;
  l.first = ilist(p, g.first, n);
  l.last = g.last ? ilist(p, g.last, n) : nullptr;
  l.extra = g.extra ? ilist(p, g.extra, n) : nullptr;
  l.values = rlist(p, g.values, g.per_component ? n * p.ncomp : n);
  const bool ok = l.first && l.values && (g.last == 0 || l.last) && (g.extra == 0 || l.extra);
  l.n = ok ? n : 0;
  return l;
}

// DU_INIEFF over the component, stage and segment groups of one phase.
void expand(Pass& p, RMat table, const Group& comp, const Group& stage, const Group& seg, IVec w1, IVec w2) {
  static const Int none_i = 0;
  static const Real none_r = 0;
  const Lists c = lists(p, comp), s = lists(p, stage), g = lists(p, seg);
  Int nstg = p.nstg, ncl = p.ncl, ncomp = p.ncomp, nset = 0, found = 0;
  auto I = [&](const Int* q) { return q ? q : &none_i; };
  auto R = [&](const Real* q) { return q ? q : &none_r; };
  DU_INIEFF(&nstg, &ncl, &ncomp, p.idxcl.data(), &c.n, I(c.first), R(c.values), &s.n, I(s.first), R(s.values), &g.n,
            I(g.first), I(g.last), I(g.extra), R(g.values), w1.data(), w2.data(), table.data(), &nset, &found);
  if (found != 0) p.leffin = true;
}

// INIAR1 over the section (first, last, value) and component section groups of one phase;
// component section lists hold `stride` entries a section.
void sections(Pass& p, RMat table, const Int words[4], const Int cwords[4], Int stride, IVec sect) {
  const Int ns = count(p, words[0]), nc = count(p, cwords[0]);
  const Int *sfirst = ilist(p, words[1], ns), *slast = ilist(p, words[2], ns);
  const Real* sval = rlist(p, words[3], ns);
  const Int cn = nc * std::max<Int>(stride, 0);
  const Int *cfirst = ilist(p, cwords[1], cn), *clast = ilist(p, cwords[2], cn);
  const Real* cval = rlist(p, cwords[3], cn);
  const bool sections_ok = ns > 0 && sfirst && slast && sval;
  // A component stride below the column's list would read past each section's entries.
  const bool comps_ok = nc > 0 && cfirst && clast && cval && stride >= p.ncomp;
  if (!sections_ok && !comps_ok) return;
  Int given = 0;
  static const Int none_i = 0;
  static const Real none_r = 0;
  INIAR1(p.nstg, p.ncl, stride, p.idxcl.data(), comps_ok ? nc : 0, comps_ok ? cfirst : &none_i,
         comps_ok ? cval : &none_r, sections_ok ? ns : 0, sections_ok ? sfirst : &none_i, sections_ok ? sval : &none_r,
         sect.data(), table.data(), given, sections_ok ? slast : &none_i, comps_ok ? clast : &none_i);
  if (given != 0) p.leffin = true;
}

void overlay(Pass& p, RMat table, Int kind) {
  if (p.leffmu) EFFCMP(p.lintv, p.lrealv, p.ncl, p.nstg, p.intv, p.realv, p.idxcl.data(), table.data(), kind);
}

}  // namespace

void efficiency_tables(Pass& p) {
  if (p.ncl < 1 || p.nstg < 1) return;
  p.refftb = p.scratch.matrix(p.ncl, p.nstg);
  p.refft2 = p.three_phase ? p.scratch.matrix(p.ncl, p.nstg) : RMat();
  const IVec w1 = p.scratch.ints(p.nstg), w2 = p.scratch.ints(p.nstg);
  if (p.refftb.cols() == 0 || (p.three_phase && p.refft2.cols() == 0) || w1.size() == 0 || w2.size() == 0) {
    p.refftb = p.refft2 = RMat();
    return;
  }
  // 1. Stage, component and segment efficiencies.
  expand(p, p.refftb, kComp2, kStage2, kSeg2, w1, w2);
  overlay(p, p.refftb, 53);
  // 2. Without those, the section efficiencies.
  Int n1225 = 0, n1231 = 0;
  if (!p.leffin) {
    n1225 = count(p, 1225), n1231 = count(p, 1231);
    static constexpr Int s2[4] = {1225, 1222, 1223, 1224}, c2[4] = {1231, 1228, 1229, 1230};
    sections(p, p.refftb, s2, c2, p.ncomp, w1);
    overlay(p, p.refftb, 53);
  }
  // 3. Three phases: each liquid its own table, the two-phase one for both by default.
  if (p.three_phase) {
    std::copy(p.refftb.data(), p.refftb.data() + p.ncl * p.nstg, p.refft2.data());
    if (count(p, 255) == 0 && count(p, 258) == 0) {
      if (count(p, 827) > 0 || count(p, 830) > 0 || count(p, 1095) > 0) {
        expand(p, p.refftb, kComp1, kStage1, kSeg1, w1, w2);
        overlay(p, p.refftb, 54);
      }
      if (count(p, 834) > 0 || count(p, 837) > 0 || count(p, 1100) > 0) {
        expand(p, p.refft2, kCompL2, kStageL2, kSegL2, w1, w2);
        overlay(p, p.refft2, 55);
      }
    }
    if (n1225 == 0 && n1231 == 0) {
      if (count(p, 1236) > 0 || count(p, 1247) > 0) {
        static constexpr Int s1[4] = {1236, 1233, 1234, 1235}, c1[4] = {1247, 1244, 1245, 1246};
        sections(p, p.refftb, s1, c1, p.iv(1243), w1);
        overlay(p, p.refftb, 54);
      }
      if (count(p, 1241) > 0 || count(p, 1253) > 0) {
        static constexpr Int s3[4] = {1241, 1238, 1239, 1240}, c3[4] = {1253, 1250, 1251, 1252};
        sections(p, p.refft2, s3, c3, p.iv(1249), w1);
        overlay(p, p.refft2, 55);
      }
    }
  }
  // 4. Packed sections that update the pressures ignore the efficiencies on their stages, as the
  // set-up had the column ignore them: the audit checks the relations the column was solved with.
  if (p.leffin) {
    const Int mode = 1, three = p.three_phase ? 1 : 0, level = UU_KDXRC1.i(uurc1::LEVEL);
    Int changed = 0;
    DU_EFFPCK(&mode, &three, &p.nstg, &p.ncl, p.intv, &p.imiss, p.refftb.data(),
              p.three_phase ? p.refft2.data() : p.refftb.data(), &changed, &level,
              p.lintv >= 1478 ? p.intv + 1477 : nullptr);
  }
  // 5. The acid-gas efficiencies the run kept.
  const Int ag = VT_VTIDX1.i(vtidx1::RETAINED) + 19;
  if (ag >= 1 && ag <= p.lintv && input::given(p.iv(ag)) && p.iv(ag) > 0)
    AGSAVE(0, p.nstg, p.ncl, p.idxcl.data(), p.refftb.data(), IVec(p.intv, p.lintv));
  // 6. The binary Murphree check.
  if (p.leffin && p.iv(23) == 1 && !p.rate_based && !p.audit)
    BINEFF(p.intv, p.ncl, p.three_phase ? 1 : 0, p.refftb.data(), p.three_phase ? p.refft2.data() : nullptr);
}

}  // namespace kdx::report
