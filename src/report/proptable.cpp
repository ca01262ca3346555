// property_table: the table of the property sets a profile set names, one row a printed stage:
// the fluid leaving the stage (its liquid and vapour together, at the stage temperature and
// pressure) evaluated by the engine's property sets and converted into report units.
//   In: the pass (stored profiles, efficiency tables, the profile-set input of INTV word 236),
//   the set, the printed stages (internal numbers) and their numbers as written.
//   Out: the table (flag 1, row length, headings, values in the pass's real work area); flag -1
//   when the set names no property set or the work area is too small. Status: none (the engine
//   gives a failed evaluation as the missing marker, which the writer prints as MISSING).
//   Kept state: none.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/realv_words.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "src/records/words.h"
#include "src/shared/store.h"
#include "engine/du/column.h"
#include "engine/streams/copy.h"
#include "engine/tgs/tgs.h"
#include "engine/upp/upp.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/report/pass.h"
#include "src/shared/input_lists.h"

namespace kdx::report {

namespace {

constexpr Int kVapourType = 1, kMixtureType = 5;  // column phase types re-evaluated on rate-based stages

// Step 1: the phase option of the evaluations.
Int phase_option(const Pass& p) {
  if (!p.three_phase) return 2;
  const Int w15 = p.blkctl ? p.blkctl[14] : 0;
  if (KDXR_RDELEC.i(1) != 0) return w15 == 1 ? 12 : 2;
  return w15 == 0 ? 3 : w15 == 1 ? 12 : 2;
}

bool rate_based_stage(const Pass& p, Int s) {
  const Int at = VT_VTIDX1.i(vtidx1::RB_STAGE);
  return at >= 1 && at + s - 1 <= p.lintv && p.iv(at + s - 1) != 0;
}

// Step 5f: the equilibrium code of stage s.
Int equilibrium_code(const Pass& p, Int s) {
  if (VT_VTMODE.i(words::VTCALC) == 2 && rate_based_stage(p, s)) return -3;
  if ((p.leffvp || p.leffmu) && p.refftb.cols() >= s)
    for (Int i = 1; i <= p.ncl; ++i)
      if (std::fabs(p.refftb(i, s) - 1.0) > 0.001) return -3;
  return 3;
}

// The column lists of TGS_UPPLOD, in the integer work area.
struct Lists {
  IVec set_of, property, unit, name, phase, code, pcode, place;
};

// The stage profiles the rows read: temperature, pressure, the flows leaving (total or the
// first liquid's) and the compositions.
struct TableProfiles {
  RVec temp, pres, lflow, vflow, l1share;
  RMat x, y, x1, x2;
};

// Step 2: the profiles of the n stages. False: one is missing (no table).
bool table_profiles(Pass& p, TableProfiles& f) {
  const Int n = p.nstg;
  f.temp = p.profile(107, n), f.pres = p.profile(108, n);
  const bool total = (p.flow1 & 1) || (p.flow2 & 1);
  f.lflow = p.profile(total ? 109 : 839, n), f.vflow = p.profile(total ? 112 : 840, n);
  f.x = p.comps(123, n), f.y = p.comps(126, n);
  if (f.temp.size() < n || f.pres.size() < n || f.lflow.size() < n || f.vflow.size() < n || f.x.cols() < n ||
      f.y.cols() < n)
    return false;
  f.l1share = p.three_phase ? p.profile(1049, n) : RVec{};
  f.x1 = p.comps(124, n), f.x2 = p.comps(125, n);
  return true;
}

// Step 3: the table's columns from the engine: the counts UPP_UPACKI reads back, the stream
// vector, the column lists and headings, the value table (one row a printed stage, its number
// first), the property-set record of the outlets.
struct TableLayout {
  Int ncol = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0, rowlen = 0;
  Int handle = 0;
  Real* stream = nullptr;
  Word* heading = nullptr;
  Lists c;
  RVec values, rb;
  Word label[2]{}, pprec[2]{};
};

// False: no work area for it (the area, where one was taken, is freed).
bool table_layout(Pass& p, const PropertySets& sets, Int np, TableLayout& t) {
  const Int ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  UPP_UPPNPT(&sets.n, sets.ids.data(), &t.ncol, &t.c1, &t.c2, &t.c3, &t.c4);
  const Int ncol = t.ncol;
  const Int len = ncomp + DMS_NCOMP.i(8) + 9;
  Int off = 0;
  if (DMS_ALLOCR(&len, &t.handle, &off) != 0 || off < 1) return false;
  t.stream = &plex(off).r;
  for (Int w = ncomp + 2; w <= ncomp + 9; ++w) t.stream[w - 1] = 1.0;
  const Int m = std::max<Int>(ncol, 1);
  IVec head1 = p.scratch.ints(2 * ncol + 2), head2 = p.scratch.ints(ncol + 1);
  t.heading = p.scratch.take(12 * (ncol + 1));
  t.c = Lists{p.scratch.ints(m), p.scratch.ints(m), p.scratch.ints(4 * m), p.scratch.ints(2 * m),
              p.scratch.ints(m), p.scratch.ints(m), p.scratch.ints(m), p.scratch.ints(m)};
  RVec r1 = p.scratch.reals(m), r2 = p.scratch.reals(m), r3 = p.scratch.reals(m);
  t.rowlen = ncol + 1;
  t.values = p.scratch.reals(t.rowlen * std::max<Int>(np, 1));
  t.rb = p.scratch.reals(m);
  if (p.scratch.exceeded() || t.heading == nullptr) {
    DMS_ATFREE(&t.handle);
    return false;
  }
  Lists& c = t.c;
  TGS_UPPLOD(&sets.n, sets.ids.data(), c.set_of.data(), c.property.data(), c.unit.data(), c.name.data(),
             c.phase.data(), c.code.data(), c.pcode.data(), c.place.data(), r1.data(), r2.data(), r3.data());
  const Int one = 1, eleven = 11, zero = 0;
  TGS_TGHEAD(&one, &eleven, &zero, t.label, &one, &t.ncol, &t.rowlen, c.set_of.data(), c.property.data(),
             c.unit.data(), c.name.data(), c.phase.data(), c.code.data(), c.pcode.data(), c.place.data(), &sets.n,
             sets.ids.data(), t.heading, head1.data(), head2.data());
  DU_SPPSET(p.outlets, t.pprec);
  return true;
}

// Step 4: columns taken again at the vapour temperature (type 1) or the mean (type 5) on
// rate-based stages, and the vapour temperatures they need.
struct TableAgain {
  bool vapour = false, mixture = false, area = false;
  Int again = 0;
  RVec t2;
};

TableAgain rate_based_columns(const Pass& p, const TableLayout& t) {
  TableAgain a;
  for (Int j = 1; j <= t.ncol; ++j)
    a.vapour = a.vapour || t.c.phase(j) == kVapourType, a.mixture = a.mixture || t.c.phase(j) == kMixtureType;
  a.again = (a.vapour ? 1 : 0) + (a.mixture ? 1 : 0);
  a.area = p.rb_results && a.again > 0;
  if (a.area) {
    const Int at = VT_VTIDX1.i(vtidx1::TV), n = p.nstg;
    a.t2 = at >= 1 && at + n - 1 <= p.lrealv ? RVec(p.realv + at - 1, n) : RVec{};
  }
  return a;
}

// Step 5b-e: the fluid leaving stage s (its liquid and vapour together) into the stream vector,
// with its overall and liquid compositions over the column's components.
struct TableFluid {
  Real vf = 0.0, lf = 0.0, share = 1.0;
  std::vector<Real> z, x1s, x2s;
};

void stage_fluid(const Pass& p, const TableProfiles& f, Int s, Real* stream, TableFluid& fl) {
  const Int n = p.nstg, ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  const Int* idx = p.idxcl.data();
  // b. The phase split.
  const Real l = f.lflow(s), v = f.vflow(s);
  Real sum = l + v;
  if (s == n && !(p.flow1 & 1) && input::given(p.rv(realv::TS_FLOW))) sum += p.rv(realv::TS_FLOW);
  fl.vf = 0.0, fl.lf = 0.0;
  if (sum > p.floor) fl.vf = v / sum, fl.lf = 1.0 - fl.vf;
  // c-e. Liquid-1 share, the stream vector.
  fl.share = f.l1share.size() >= s ? f.l1share(s) : 1.0;
  for (Int w = 1; w <= ncomp + 1; ++w) stream[w - 1] = 0.0;
  for (Int i = 1; i <= p.ncl; ++i) {
    const Real zi = fl.vf * f.y(i, s) + fl.lf * f.x(i, s);
    fl.z[static_cast<size_t>(i - 1)] = zi;
    fl.x1s[static_cast<size_t>(i - 1)] = f.x1.cols() >= s ? f.x1(i, s) : f.x(i, s);
    fl.x2s[static_cast<size_t>(i - 1)] = f.x2.cols() >= s ? f.x2(i, s) : 0.0;
    if (idx[i - 1] >= 1 && idx[i - 1] <= ncomp) stream[idx[i - 1] - 1] = zi;
  }
  stream[ncomp] = sum;
  if (KDXR_RDPOLY.i(2) != 0 && KDXR_RDPOLY.i(1) >= 1) {
    Int work1[2]{}, work2[2]{};
    SHS_CASPLT(DMS_PLEX + (KDXR_RDPOLY.i(1) - 1), stream, &p.nsub, work1, work2);
  }
}

// Step 5f-g: the property columns of stage s's fluid at temperature tk, into `into`.
void evaluate_stage(Pass& p, const PropertySets& sets, TableLayout& t, const TableProfiles& f, TableFluid& fl,
                    Int s, Int option, Real tk, Real* into) {
  const Int level = UU_KDXRC1.i(uurc1::LEVEL), plevel = UU_KDXRC1.i(uurc1::PLEVEL), minus = -1, one = 1, zero = 0;
  const Int eq = equilibrium_code(p, s);
  const Int* opt = p.opt ? p.opt + 6 * (s - 1) : p.propopt;
  const Int stage_code = s == 1 ? 3 : 2;
  const Real none = 0.0, scale = DMS_RPTGLB.r(13);
  Int out8 = 0, out25 = 0;
  Real out41 = 0, out42 = 0;
  UPP_UPACKI(&eq, &sets.n, sets.ids.data(), &t.c3, &t.c4, &t.c1, &t.c2, &out8, &minus, &t.ncol, &tk, &f.pres(s),
             &fl.vf, &fl.lf, &fl.share, &none, t.stream, &zero, &one, &one, &one, opt, &stage_code, &option, &out25,
             &p.imiss, &p.rmiss, &level, &plevel, &p.ncl, p.idxcl.data(), fl.z.data(), &f.x(1, s), fl.x1s.data(),
             fl.x2s.data(), &f.y(1, s), fl.z.data(), &scale, &one, into, &out41, &out42, t.pprec);
}

// Step 5h: on a rate-based stage the vapour-phase columns again at the vapour temperature, the
// whole-fluid columns at the mean of the two.
void rate_based_values(Pass& p, const PropertySets& sets, TableLayout& t, const TableProfiles& f, TableFluid& fl,
                       const TableAgain& a, Int s, Int option, Real* row) {
  if (!(a.area && a.t2.size() >= s && rate_based_stage(p, s))) return;
  const Real mean = 0.5 * (f.temp(s) + a.t2(s));
  for (Int r = 1; r <= a.again; ++r) {
    const Real tr = r == 1 ? (a.vapour ? a.t2(s) : mean) : mean;
    evaluate_stage(p, sets, t, f, fl, s, option, tr, t.rb.data());
    for (Int j = 1; j <= t.ncol; ++j) {
      const bool take = t.c.phase(j) == kMixtureType || (r == 1 && t.c.phase(j) == kVapourType);
      if (take) row[j] = t.rb(j);
    }
  }
}

// Step 5i: the row's values in report units.
void report_units(TableLayout& t, Real* row) {
  for (Int j = 1; j <= t.ncol; ++j) {
    Real converted = row[j];
    const Int eleven_ = 11, five = -5;
    UPP_UPPCON(&t.c.code(j), &t.c.unit(4 * j - 3), &row[j], &converted, t.label, &eleven_, &five, t.label);
    row[j] = converted;
  }
}

}  // namespace

PropertySets named_property_sets(const Pass& p, Int set) {
  PropertySets s;
  const Int run = p.iv(236);
  if (run < 1 || run + 2 * set - 1 > p.lintv) return s;
  const Int n = p.iv(run + 2 * set - 2), at = p.iv(run + 2 * set - 1);
  if (!dms::position_given(n, p.imiss) || at < 1 || at + n - 1 > p.lintv) return s;
  s.n = n;
  for (Int k = 0; k < n; ++k) s.ids.push_back(p.iv(at + k));
  return s;
}

void property_table(Pass& p, Int set, const std::vector<Int>& internal, const std::vector<Int>& printed,
                    PropertyTable& t) {
  t = PropertyTable{};
  // 1-2. No named property set, no table.
  const Int option = phase_option(p);
  const PropertySets sets = named_property_sets(p, set);
  if (sets.n == 0) return;
  const Int np = static_cast<Int>(internal.size());
  TableProfiles f;
  if (!table_profiles(p, f)) return;
  TableLayout lay;
  if (!table_layout(p, sets, np, lay)) return;
  const TableAgain again = rate_based_columns(p, lay);
  // 5. The rows.
  TableFluid fl;
  fl.z.resize(static_cast<size_t>(p.ncl)), fl.x1s.resize(static_cast<size_t>(p.ncl));
  fl.x2s.resize(static_cast<size_t>(p.ncl));
  for (Int k = 1; k <= np; ++k) {
    const Int s = internal[static_cast<size_t>(k - 1)];
    Real* row = &lay.values(lay.rowlen * (k - 1) + 1);
    row[0] = static_cast<Real>(printed[static_cast<size_t>(k - 1)]);
    stage_fluid(p, f, s, lay.stream, fl);
    evaluate_stage(p, sets, lay, f, fl, s, option, f.temp(s), row + 1);
    rate_based_values(p, sets, lay, f, fl, again, s, option, row);
    report_units(lay, row);
  }
  // 6.
  DMS_ATFREE(&lay.handle);
  t.flag = 1;
  t.rowlen = lay.rowlen;
  t.headings = lay.heading;
  t.values = lay.values;
}

}  // namespace kdx::report
