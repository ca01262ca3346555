// efficiencies: the set-up's efficiency step, shared by UDL03A and UDL03Y. Expands the block's
// stage, component and segment efficiencies (DU_INIEFF), or without those its section
// efficiencies (INIAR1), into the calculation's stage-by-component table, lets the packing
// library adjust packed sections (DU_EFFPCK) and gives the nodes past the stages efficiency 1.
//   In: the column (input vectors, work areas), KDXR_RDEFFS (counts and positions of the
//   efficiency input), UU_KDXEFF word 1/2 (an efficiency type in force). Out: the table at word 53
//   of KDXR_RDWORK (NC by node, component fastest; the array word 99 locates too), for a
//   three-phase column the second liquid's at word 54; word 3 of UU_KDXEFF set when the input
//   expanded (the column's own efficiencies, which stand for both liquids; a three-phase
//   column's liquid-by-liquid input leaves it clear, each liquid keeping its table);
//   fs.packing_efficiency when the packing library changed a table (deferred -54).
//   Status: none (a list that does not fit its input vector counts as empty). Kept state: none.
#include <algorithm>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/dms/given.h"
#include "engine/du/inieff.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/setup/steps.h"
#include "src/shared/setup_arrays.h"
#include "src/records/words.h"

namespace kdx::setup {

namespace {

// The lists of one efficiency group, located through words of KDXR_RDEFFS: the count word, the
// INTV positions of the stage lists, the REALV position of the values.
struct Group {
  int count, first, last, extra, values;
  bool per_component;
};
// Two-phase (or first-liquid) component, stage and segment efficiencies, and the second liquid's.
constexpr Group kComp{1, 2, 0, 0, 3, true}, kStage{4, 5, 0, 0, 6, false}, kSeg{7, 8, 9, 10, 11, false};
constexpr Group kComp1{12, 13, 0, 0, 14, true}, kStage1{15, 16, 0, 0, 17, false}, kSeg1{18, 19, 20, 21, 22, false};
constexpr Group kComp2{23, 24, 0, 0, 25, true}, kStage2{26, 27, 0, 0, 28, false}, kSeg2{29, 30, 31, 32, 33, false};
// Section efficiencies (first stage, last stage, value) and component sections, their INTV
// stride word for the liquids of a three-phase column.
struct Sections {
  int count, first, last, values, ccount, cfirst, clast, cvalues, stride;
};
constexpr Sections kSect{37, 34, 35, 36, 41, 38, 39, 40, 0}, kSect1{45, 42, 43, 44, 53, 50, 51, 52, 1243},
    kSect2{49, 46, 47, 48, 57, 54, 55, 56, 1249};

struct Lists {
  Int n = 0;
  const Int *first = nullptr, *last = nullptr, *extra = nullptr;
  const Real* values = nullptr;
};

Int count(int word) {
  const Int n = KDXR_RDEFFS.i(word);
  return dms::given_position(n) ? n : 0;
}
const Int* ilist(const Column& c, int word, Int n) {
  const Int pos = KDXR_RDEFFS.i(word);
  return n > 0 && pos >= 1 && pos + n - 1 <= c.intv.size() ? &c.intv(pos) : nullptr;
}
const Real* rlist(const Column& c, int word, Int n) {
  const Int pos = KDXR_RDEFFS.i(word);
  return n > 0 && pos >= 1 && pos + n - 1 <= c.realv.size() ? &c.realv(pos) : nullptr;
}

Lists lists(const Column& c, const Group& g, Int ncomp) {
  Lists l;
  const Int n = count(g.count);
  if (n == 0) return l;
  l.first = ilist(c, g.first, n);
  l.last = g.last ? ilist(c, g.last, n) : nullptr;
  l.extra = g.extra ? ilist(c, g.extra, n) : nullptr;
  l.values = rlist(c, g.values, g.per_component ? n * ncomp : n);
  const bool ok = l.first && l.values && (g.last == 0 || l.last) && (g.extra == 0 || l.extra);
  l.n = ok ? n : 0;
  return l;
}

struct Table {
  Int nstg, ncl, ncomp;
  const Int* idx;
  Real* e;
  std::vector<Int> w1, w2;
};

// DU_INIEFF over one phase's component, stage and segment groups; true when it found input.
bool expand(const Column& c, Table& t, const Group& comp, const Group& stage, const Group& seg) {
  static const Int none_i = 0;
  static const Real none_r = 0;
  const Lists a = lists(c, comp, t.ncomp), b = lists(c, stage, t.ncomp), s = lists(c, seg, t.ncomp);
  auto I = [&](const Int* q) { return q ? q : &none_i; };
  auto R = [&](const Real* q) { return q ? q : &none_r; };
  Int nset = 0, found = 0;
  DU_INIEFF(&t.nstg, &t.ncl, &t.ncomp, t.idx, &a.n, I(a.first), R(a.values), &b.n, I(b.first), R(b.values), &s.n,
            I(s.first), I(s.last), I(s.extra), R(s.values), t.w1.data(), t.w2.data(), t.e, &nset, &found);
  return found != 0;
}

// INIAR1 over one phase's section and component-section groups; true when it found input.
bool sections(const Column& c, Table& t, const Sections& g) {
  const Int ns = count(g.count), nc = count(g.ccount);
  const Int stride = g.stride ? c.intv(g.stride) : t.ncomp;
  const Int *sfirst = ilist(c, g.first, ns), *slast = ilist(c, g.last, ns);
  const Real* sval = rlist(c, g.values, ns);
  const Int cn = nc * std::max<Int>(stride, 0);
  const Int *cfirst = ilist(c, g.cfirst, cn), *clast = ilist(c, g.clast, cn);
  const Real* cval = rlist(c, g.cvalues, cn);
  const bool s_ok = ns > 0 && sfirst && slast && sval;
  // A stride below the simulation's component count would read into the next section.
  const bool c_ok = nc > 0 && cfirst && clast && cval && stride >= t.ncomp;
  static const Int none_i = 0;
  static const Real none_r = 0;
  Int given = 0;
  INIAR1(t.nstg, t.ncl, stride, t.idx, c_ok ? nc : 0, c_ok ? cfirst : &none_i, c_ok ? cval : &none_r, s_ok ? ns : 0,
         s_ok ? sfirst : &none_i, s_ok ? sval : &none_r, t.w1.data(), t.e, given, s_ok ? slast : &none_i,
         c_ok ? clast : &none_i);
  return given != 0;
}

bool any_count(std::initializer_list<int> words) {
  for (int w : words)
    if (count(w) > 0) return true;
  return false;
}

}  // namespace

void efficiencies(const Column& c, FeedState& fs) {
  const Int n = c.nstg, nc = c.ncc, ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  const Int nodes = std::max(TPSR_RD3X1.i(rd3x1::NENTRY), n);
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  if (n < 1 || nc < 1 || KDXR_RDWORK.i(rdwork::E1) < 1 || (three && KDXR_RDWORK.i(rdwork::E2) < 1)) return;
  const Int* idx = &c.intv(KDXR_RDINDX.i(rdindx::COMPS));
  RVec e1 = c.rarr(KDXR_RDWORK.i(rdwork::E1), nc * nodes);
  RVec e2 = three ? c.rarr(KDXR_RDWORK.i(rdwork::E2), nc * nodes) : RVec();
  Table t{n, nc, ncomp, idx, e1.data(), std::vector<Int>(static_cast<size_t>(n)), std::vector<Int>(static_cast<size_t>(n))};

  // Stage, component and segment efficiencies; without them the section efficiencies.
  bool given = expand(c, t, kComp, kStage, kSeg);
  if (any_count({1, 4, 7})) UU_KDXEFF.set(3, true);
  if (!given) {
    given = sections(c, t, kSect);
    if (any_count({37, 41})) UU_KDXEFF.set(3, true);
  }
  // A three-phase column: each liquid its own table, the column's for both unless its own
  // input names the liquid.
  if (three) {
    std::copy(e1.data(), e1.data() + nc * n, e2.data());
    Table t2{n, nc, ncomp, idx, e2.data(), t.w1, t.w2};
    if (!any_count({1, 4})) {
      if (any_count({12, 15, 18})) given = expand(c, t, kComp1, kStage1, kSeg1) || given;
      if (any_count({23, 26, 29})) given = expand(c, t2, kComp2, kStage2, kSeg2) || given;
    }
    if (!any_count({37, 41})) {
      if (any_count({45, 53})) given = sections(c, t, kSect1) || given;
      if (any_count({49, 57})) given = sections(c, t2, kSect2) || given;
    }
  }
  // Packed sections: the packing library's stage efficiencies.
  if (given) {
    const Int mode = 1, three_flag = three ? 1 : 0, level = UU_KDXRC1.i(uurc1::LEVEL);
    Int changed = 0;
    Real* second = three ? e2.data() : e1.data();
    DU_EFFPCK(&mode, &three_flag, &t.nstg, &t.ncl, c.intv.data(), &DMS_INITV.i(2), e1.data(), second, &changed, &level,
              &c.intv(1478));
    if (changed != 0) fs.packing_efficiency = true;
  }
  // Nodes past the stages (decanters, pumparounds) are at equilibrium.
  for (Int k = n * nc + 1; k <= nodes * nc; ++k) {
    e1(k) = 1.0;
    if (three) e2(k) = 1.0;
  }
}

}  // namespace kdx::setup
