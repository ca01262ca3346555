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
  const Int at = VT_VTIDX1.i(37);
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

}  // namespace

PropertySets named_property_sets(const Pass& p, Int set) {
  PropertySets s;
  const Int run = p.iv(236);
  if (run < 1 || run + 2 * set - 1 > p.lintv) return s;
  const Int n = p.iv(run + 2 * set - 2), at = p.iv(run + 2 * set - 1);
  if (n == p.imiss || n <= 0 || at < 1 || at + n - 1 > p.lintv) return s;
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
  const Int n = p.nstg, ncomp = DMS_NCOMP.i(dmsw::NCOMP), np = static_cast<Int>(internal.size());
  const RVec temp = p.profile(107, n), pres = p.profile(108, n);
  const bool total = (p.flow1 & 1) || (p.flow2 & 1);
  const RVec lflow = p.profile(total ? 109 : 839, n), vflow = p.profile(total ? 112 : 840, n);
  const RMat x = p.comps(123, n), y = p.comps(126, n);
  if (temp.size() < n || pres.size() < n || lflow.size() < n || vflow.size() < n || x.cols() < n || y.cols() < n)
    return;
  const RVec l1share = p.three_phase ? p.profile(1049, n) : RVec{};
  const RMat x1 = p.comps(124, n), x2 = p.comps(125, n);

  // 3. Dimensions, the stream vector, the column lists and headings, the value table.
  Int ncol = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0;
  UPP_UPPNPT(&sets.n, sets.ids.data(), &ncol, &c1, &c2, &c3, &c4);
  const Int len = ncomp + DMS_NCOMP.i(8) + 9;
  Int handle = 0, off = 0;
  if (DMS_ALLOCR(&len, &handle, &off) != 0 || off < 1) return;
  Real* stream = &plex(off).r;
  for (Int w = ncomp + 2; w <= ncomp + 9; ++w) stream[w - 1] = 1.0;
  const Int m = std::max<Int>(ncol, 1);
  IVec head1 = p.scratch.ints(2 * ncol + 2), head2 = p.scratch.ints(ncol + 1);
  Word* heading = p.scratch.take(12 * (ncol + 1));
  Lists c{p.scratch.ints(m), p.scratch.ints(m), p.scratch.ints(4 * m), p.scratch.ints(2 * m),
          p.scratch.ints(m), p.scratch.ints(m), p.scratch.ints(m), p.scratch.ints(m)};
  RVec r1 = p.scratch.reals(m), r2 = p.scratch.reals(m), r3 = p.scratch.reals(m);
  const Int rowlen = ncol + 1;
  RVec values = p.scratch.reals(rowlen * std::max<Int>(np, 1));
  RVec rb = p.scratch.reals(m);
  if (p.scratch.exceeded() || heading == nullptr) {
    DMS_ATFREE(&handle);
    return;
  }
  TGS_UPPLOD(&sets.n, sets.ids.data(), c.set_of.data(), c.property.data(), c.unit.data(), c.name.data(),
             c.phase.data(), c.code.data(), c.pcode.data(), c.place.data(), r1.data(), r2.data(), r3.data());
  const Int one = 1, eleven = 11, zero = 0;
  Word label[2]{};
  TGS_TGHEAD(&one, &eleven, &zero, label, &one, &ncol, &rowlen, c.set_of.data(), c.property.data(), c.unit.data(),
             c.name.data(), c.phase.data(), c.code.data(), c.pcode.data(), c.place.data(), &sets.n, sets.ids.data(),
             heading, head1.data(), head2.data());
  Word pprec[2]{};
  DU_SPPSET(p.outlets, pprec);

  // 4. Columns taken again at the vapour temperature (type 1) or the mean (type 5) on rate-based
  // stages.
  bool vapour = false, mixture = false;
  for (Int j = 1; j <= ncol; ++j) vapour = vapour || c.phase(j) == kVapourType, mixture = mixture || c.phase(j) == kMixtureType;
  const Int again = (vapour ? 1 : 0) + (mixture ? 1 : 0);
  const bool rb_area = p.rb_results && again > 0;
  const RVec t2 = rb_area ? [&] {
    const Int at = VT_VTIDX1.i(2);
    return at >= 1 && at + n - 1 <= p.lrealv ? RVec(p.realv + at - 1, n) : RVec{};
  }() : RVec{};

  // 5. The rows.
  const Int level = UU_KDXRC1.i(uurc1::LEVEL), plevel = UU_KDXRC1.i(uurc1::PLEVEL), minus = -1;
  const Int* idx = p.idxcl.data();
  std::vector<Real> z(static_cast<size_t>(p.ncl)), x1s(static_cast<size_t>(p.ncl)), x2s(static_cast<size_t>(p.ncl));
  for (Int k = 1; k <= np; ++k) {
    const Int s = internal[static_cast<size_t>(k - 1)];
    Real* row = &values(rowlen * (k - 1) + 1);
    row[0] = static_cast<Real>(printed[static_cast<size_t>(k - 1)]);
    // b. The phase split of the fluid leaving the stage.
    const Real l = lflow(s), v = vflow(s);
    Real sum = l + v;
    if (s == n && !(p.flow1 & 1) && input::given(p.rv(realv::TS_FLOW))) sum += p.rv(realv::TS_FLOW);
    Real vf = 0.0, lf = 0.0;
    if (sum > p.floor) vf = v / sum, lf = 1.0 - vf;
    // c-e. Liquid-1 share, temperature and pressure, the stream vector.
    const Real share = l1share.size() >= s ? l1share(s) : 1.0;
    const Int stage_code = s == 1 ? 3 : 2;
    for (Int w = 1; w <= ncomp + 1; ++w) stream[w - 1] = 0.0;
    for (Int i = 1; i <= p.ncl; ++i) {
      const Real zi = vf * y(i, s) + lf * x(i, s);
      z[static_cast<size_t>(i - 1)] = zi;
      x1s[static_cast<size_t>(i - 1)] = x1.cols() >= s ? x1(i, s) : x(i, s);
      x2s[static_cast<size_t>(i - 1)] = x2.cols() >= s ? x2(i, s) : 0.0;
      if (idx[i - 1] >= 1 && idx[i - 1] <= ncomp) stream[idx[i - 1] - 1] = zi;
    }
    stream[ncomp] = sum;
    if (KDXR_RDPOLY.i(2) != 0 && KDXR_RDPOLY.i(1) >= 1) {
      Int work1[2]{}, work2[2]{};
      SHS_CASPLT(DMS_PLEX + (KDXR_RDPOLY.i(1) - 1), stream, &p.nsub, work1, work2);
    }
    // f-g. The evaluation.
    const Int eq = equilibrium_code(p, s);
    const Int* opt = p.opt ? p.opt + 6 * (s - 1) : p.propopt;
    const Real none = 0.0, scale = DMS_RPTGLB.r(13);
    Int out8 = 0, out25 = 0;
    Real out41 = 0, out42 = 0;
    auto evaluate = [&](Real tk, Real* into) {
      UPP_UPACKI(&eq, &sets.n, sets.ids.data(), &c3, &c4, &c1, &c2, &out8, &minus, &ncol, &tk, &pres(s), &vf, &lf,
                 &share, &none, stream, &zero, &one, &one, &one, opt, &stage_code, &option, &out25, &p.imiss, &p.rmiss,
                 &level, &plevel, &p.ncl, idx, z.data(), &x(1, s), x1s.data(), x2s.data(), &y(1, s), z.data(), &scale,
                 &one, into, &out41, &out42, pprec);
    };
    evaluate(temp(s), row + 1);
    // h. Rate-based stages: the vapour-phase columns again at the vapour temperature, the
    // whole-fluid columns at the mean of the two.
    if (rb_area && t2.size() >= s && rate_based_stage(p, s)) {
      const Real mean = 0.5 * (temp(s) + t2(s));
      for (Int r = 1; r <= again; ++r) {
        const Real tr = r == 1 ? (vapour ? t2(s) : mean) : mean;
        evaluate(tr, rb.data());
        for (Int j = 1; j <= ncol; ++j) {
          const bool take = c.phase(j) == kMixtureType || (r == 1 && c.phase(j) == kVapourType);
          if (take) row[j] = rb(j);
        }
      }
    }
    // i. Report units.
    for (Int j = 1; j <= ncol; ++j) {
      Real converted = row[j];
      const Int eleven_ = 11, five = -5;
      UPP_UPPCON(&c.code(j), &c.unit(4 * j - 3), &row[j], &converted, label, &eleven_, &five, label);
      row[j] = converted;
    }
  }
  // 6.
  DMS_ATFREE(&handle);
  t.flag = 1;
  t.rowlen = rowlen;
  t.headings = heading;
  t.values = values;
}

}  // namespace kdx::report
