// end_of_run_audit: the check a solve passes before its status of 0 stands. The stored final
// profiles are read as the report pass reads them; the stage equilibrium relations (with their
// vaporization or Murphree efficiencies), component balances (with reaction generation) and
// energy balances are recomputed by the report's final-error audit, and a stage whose liquid
// and vapour came out as one phase (every K-value 1) is found.
//   In: AuditCall. Out: AuditResult, the worst relation beyond its limit with where it occurs.
//   Status: none. Kept state: none; every word the report's prologue sets is put back.
#include "src/report/audit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/dms/words.h"
#include "engine/du/records.h"
#include "engine/flash/entries.h"
#include "engine/llex/records.h"
#include "engine/ppstub/records.h"
#include "engine/props/kept.h"
#include "engine/props/ppmon.h"
#include "engine/props/pputl.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/designspec/designspec.h"
#include "src/reactions/reactions.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/report/pass.h"
#include "src/report/reaction_law.h"
#include "src/shared/chkslt.h"
#include "src/shared/liquid_gibbs.h"
#include "src/shared/input_lists.h"
#include "src/shared/store.h"

namespace kdx::report {

namespace {

// A stage is one phase in two when every K-value is within this of 1 and the phases' mole
// fractions agree to within the second.
constexpr Real kTrivialK = 1e-3, kTrivialX = 1e-4;
// The least heat of vaporization, in RT, of two phases that are two (J/kmol-K for R).
constexpr Real kAuditTrivialLatent = 0.1, kAuditGasConstant = 8314.46;
// Two efficiencies are one below this difference.
constexpr Real kEfficienciesEqual = 1e-9;

// The words the report's prologue sets in INTV and in the engine's records.
struct Saved {
  decltype(UU_KDXRC1) rc1 = UU_KDXRC1;
  decltype(UU_KDXC12) c12 = UU_KDXC12;
  decltype(UU_KDXC13) c13 = UU_KDXC13;
  Int w103 = 0, w105 = 0, w1175 = 0;
  std::vector<Int> idx;
  explicit Saved(const AuditCall& c) : w103(c.intv[102]), w105(c.intv[104]), w1175(c.intv[1174]) {
    const Int n = std::max<Int>(DMS_NCOMP.i(dmsw::NCOMP), 0);
    idx.assign(c.idx, c.idx + n);
  }
  void restore(const AuditCall& c) const {
    UU_KDXRC1 = rc1, UU_KDXC12 = c12, UU_KDXC13 = c13;
    c.intv[102] = w103, c.intv[104] = w105, c.intv[1174] = w1175;
    std::copy(idx.begin(), idx.end(), c.idx);
  }
};

// The work space of the pass's stage arrays, from the data store.
struct Space {
  Int handle = 0, offset = 0;
  explicit Space(Int length) {
    if (DMS_ALLOCR(&length, &handle, &offset) != 0) handle = 0;
  }
  ~Space() {
    if (handle != 0) DMS_ATFREE(&handle);
  }
};

Pass pass_of(const AuditCall& c) {
  Pass p;
  p.nin = c.nin, p.inlets = c.inlets, p.nout = c.nout, p.outlets = c.outlets, p.nqin = c.nqin, p.nqout = c.nqout;
  p.lintv = c.lintv, p.intv = c.intv, p.lrealv = c.lrealv, p.realv = c.realv;
  p.propopt = c.propopt, p.blkctl = c.blkctl, p.rptopt = c.rptopt, p.idxcl_arg = c.idx, p.opt = c.opt;
  p.lnewtn = c.lnewtn;
  p.nstg = c.intv[0];
  p.ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  p.audit = true;
  return p;
}

bool rate_stage(const ErrorInput& in, Int j) { return j >= 1 && j <= in.rate.size() && (in.rate(j) & 1) != 0; }

// A stage holding both phases whose phases are one: K = 1 and x = y for every component, and
// no heat of vaporization between them (one root of an equation of state for both). A stage
// pinched at an azeotrope has K = 1 and x = y too, but its vapour carries its latent heat (some
// ten RT): that is a column, not a trivial solution.
Int trivial_stage(const Pass& p, const ErrorInput& in) {
  if (p.ncl < 2) return 0;
  const RVec t = p.profile(107, p.nstg);
  for (Int j = 1; j <= p.nstg; ++j) {
    if (!(in.l(j) > p.floor && in.v(j) > p.floor) || rate_stage(in, j)) continue;
    if (t.size() >= p.nstg && j <= in.hl.size() && j <= in.hv.size() &&
        std::abs(in.hv(j) - in.hl(j)) > kAuditTrivialLatent * kAuditGasConstant * t(j))
      continue;
    bool one = true;
    for (Int i = 1; i <= p.ncl && one; ++i)
      one = std::abs(in.k(i, j) - 1) < kTrivialK && std::abs(in.x(i, j) - in.y(i, j)) < kTrivialX;
    if (one) return j;
  }
  return 0;
}

// A three-phase stage holding vapour and a liquid that is the vapour: K = 1 and x = y for every
// component of that liquid. It meets its vapour-liquid relations only as the vapour itself (an
// equation of state gives a gas-like composition its vapour root for both), so the column carries
// vapour down as a liquid. The first such stage and which liquid (1 or 2); 0 for none.
Int trivial_liquid(const Pass& p, const ErrorInput& in, Int& liquid) {
  if (!in.three_phase || p.ncl < 2) return 0;
  const Int rows = std::min({p.nstg, in.x1.cols(), in.x2.cols(), in.l1.size(), in.l2.size(), in.vt.size(),
                             in.k.cols(), in.k2.cols()});
  for (Int j = 1; j <= rows; ++j) {
    if (rate_stage(in, j) || !(in.vt(j) > p.floor)) continue;
    const Real lt = std::max(in.l1(j), 0.0) + std::max(in.l2(j), 0.0);
    for (Int q = 1; q <= 2; ++q) {
      const RMat& x = q == 1 ? in.x1 : in.x2;
      const RMat& k = q == 1 ? in.k : in.k2;
      if (!((q == 1 ? in.l1(j) : in.l2(j)) > kTwoLiquids * lt) || (q == 2 && in.free_water)) continue;
      bool one = true;
      for (Int i = 1; i <= p.ncl && one; ++i)
        one = std::abs(k(i, j) - 1) < kTrivialK && std::abs(x(i, j) - in.y(i, j)) < kTrivialX;
      if (one) {
        liquid = q;
        return j;
      }
    }
  }
  return 0;
}

// A stage the property system cannot evaluate at its final state: its temperature is none (at or
// below absolute zero, or not a number), or a two-phase stage holding both phases has no K-values
// there. Its equilibrium and energy relations cannot be formed, so the sums above leave it out
// unchecked; a column holding such a stage is not solved. The first such stage, and its
// temperature.
Int unevaluated_stage(const Pass& p, const ErrorInput& in, Real& temperature) {
  const RVec t = p.profile(107, p.nstg);
  if (t.size() < p.nstg) return 0;
  for (Int j = 1; j <= p.nstg; ++j) {
    temperature = t(j);
    if (!(t(j) > 0.0) || !dms::below_marker(t(j), in.missing)) return j;
    if (in.three_phase || rate_stage(in, j) || !(in.l(j) > p.floor && in.v(j) > p.floor)) continue;
    for (Int i = 1; i <= p.ncl; ++i)
      if (!dms::below_marker(in.k(i, j), in.missing)) return j;
  }
  return 0;
}

// A two-phase stage one of whose phases the equation of state gives no root of its own at the
// stage's state: its liquid lies past the mixture's critical region or above its dew point (or
// its vapour below its bubble point), and the column's property calls gave it an extrapolated
// one, which keeps a start going but is no phase of the fluid. The first such stage, with the
// phase (1 vapour, 2 liquid); 0 for none.
Int rootless_stage(const Pass& p, const ErrorInput& in, Int& phase) {
  if (in.three_phase || p.ncl < 1) return 0;
  const RVec t = p.profile(107, p.nstg), pr = p.profile(108, p.nstg);
  if (t.size() < p.nstg || pr.size() < p.nstg) return 0;
  std::vector<Real> c(size_t(p.ncl));
  for (Int j = 1; j <= p.nstg; ++j) {
    if (rate_stage(in, j) || !(in.l(j) > p.floor && in.v(j) > p.floor)) continue;
    const Int* opt = p.opt ? p.opt + 6 * (j - 1) : p.propopt;
    for (phase = 1; phase <= 2; ++phase) {
      for (Int i = 1; i <= p.ncl; ++i) c[size_t(i - 1)] = phase == 1 ? in.y(i, j) : in.x(i, j);
      if (PPUTL_OWNRT(&p.ncl, p.idxcl.data(), c.data(), &t(j), &pr(j), &phase, opt) == 0) return j;
    }
  }
  return 0;
}

// Where row r of a three-phase column's profiles is: a stage, or a decanter (a.spec "DECANTER")
// named by the stage it serves.
void row_place(const Pass& p, Int r, AuditResult& a) {
  const Int n = p.nstg, s = r <= n ? r : p.list(50, r - n);
  a.stage = r <= n ? r : input::given(s) && s >= 1 ? std::min(s, n) : n;
  a.spec = r <= n ? "" : "DECANTER";
}

// A stage or decanter of a three-phase column holding two liquids, each a share of its liquid,
// whose compositions agree in every mole fraction within the limit: they satisfy the
// liquid-liquid relations only as the one liquid they are, so the split (and what a decanter
// returns or draws of each) is no equilibrium state. The closest such pair: its stage (a
// decanter's stage, with a.spec "DECANTER") and largest mole-fraction difference. A free-water
// column's second liquid is the water alone, by construction.
void trivial_split(const Pass& p, const ErrorInput& in, AuditResult& a) {
  if (!in.three_phase || p.free_water || p.ncl < 2) return;
  const Int n = p.nstg, rows = std::min({in.x1.cols(), in.x2.cols(), in.l1.size(), in.l2.size()});
  const Real limit = std::clamp(a.limit, kTrivialSplitFloor, kTrivialSplitCap);
  Real closest = limit;
  bool found = false;
  for (Int r = 1; r <= rows; ++r) {
    if (r <= n && rate_stage(in, r)) continue;
    const Real l1 = in.l1(r), l2 = in.l2(r), lt = std::max(l1, 0.0) + std::max(l2, 0.0);
    if (!(l1 > kTwoLiquids * lt && l2 > kTwoLiquids * lt)) continue;
    Real d = 0;
    for (Int i = 1; i <= p.ncl; ++i) d = std::max(d, std::fabs(in.x1(i, r) - in.x2(i, r)));
    if (!(d < closest || (!found && d == closest))) continue;
    closest = d, found = true;
    a.failed = Relation::TrivialSplit, a.error = d, a.limit = limit;
    row_place(p, r, a);
  }
}

// The rows whose liquids split by the liquids' own model, as the solve split them: every row of
// a column without liquid efficiencies and electrolytes, less the stages outside the L2-STAGES
// ranges (one liquid by the input) and the rows of a liquid-liquid K-value set or routine.
std::vector<bool> rigorous_split_rows(const Pass& p, Int rows) {
  std::vector<bool> on(size_t(std::max<Int>(rows, 0)), false);
  if (UU_KDXEFF.on(1) || UU_KDXEFF.on(2) || KDXR_RDELEC.on(1) || KDXR_RDELEC.on(2)) return on;
  const Int n = p.nstg, ranges = dms::is_marker(p.iv(220), p.imiss) ? 0 : p.iv(220);
  for (Int r = 1; r <= rows; ++r) {
    bool in_range = r > n;
    for (Int k = 1; k <= ranges && !in_range; ++k) in_range = r >= p.list(216, k) && r <= p.list(217, k);
    const Int code = size_t(r) <= p.kllcode.size() ? p.kllcode[size_t(r - 1)] : 0;
    const bool by_set = code >= 1 || code == -2;  // a set's ratio or the user routine's
    on[size_t(r - 1)] = in_range && !by_set;
  }
  return on;
}

// A three-phase column's liquids in liquid-liquid equilibrium and stable (judge_row_liquids) on
// every row the liquids' own model split; the worst equilibrium error beyond the limit fails
// first, then the largest share a liquid would split off as a new liquid beyond the limit. A
// free-water column's second liquid is the water alone and is not judged so.
void liquid_liquid(const Pass& p, const ErrorInput& in, AuditResult& a) {
  if (!in.three_phase || p.free_water || p.ncl < 2) return;
  const Int n = p.nstg;
  const Int rows = std::min({in.x1.cols(), in.x2.cols(), in.l1.size(), in.l2.size()});
  const RVec t = p.profile(107, rows), pr = p.profile(108, rows);
  if (t.size() < rows || pr.size() < rows) return;
  const std::vector<bool> rigorous = rigorous_split_rows(p, rows);
  const Int n2 = std::max<Int>(LLEX_RDNBOP.i(1), 0);
  Real worst_lle = 0, worst_share = 0;
  Int lle_row = 0, lle_comp = 0, share_row = 0;
  for (Int r = 1; r <= rows; ++r) {
    if (!rigorous[size_t(r - 1)] || (r <= n && rate_stage(in, r))) continue;
    LiquidRow row;
    row.t = t(r), row.p = pr(r), row.l1 = in.l1(r), row.l2 = in.l2(r), row.x1 = &in.x1(1, r), row.x2 = &in.x2(1, r);
    row.opt1 = p.opt ? p.opt + 6 * (r - 1) : p.propopt;
    row.opt2 = p.opt ? p.opt + 6 * (r - 1 + n2) : p.propopt;
    const LiquidJudgement j = judge_row_liquids(p.ncl, p.idxcl.data(), row);
    if (j.comp > 0 && !(j.equilibrium < worst_lle)) worst_lle = j.equilibrium, lle_row = r, lle_comp = j.comp;
    if (j.share > worst_share) worst_share = j.share, share_row = r;
  }
  if (lle_row > 0 && !(worst_lle <= a.limit)) {
    a.failed = Relation::LiquidEquilibrium, a.error = worst_lle, a.component = p.idxcl(lle_comp);
    a.component_id = lle_comp <= static_cast<Int>(in.ids.size()) ? in.ids[size_t(lle_comp - 1)] : std::string(8, ' ');
    row_place(p, lle_row, a);
  } else if (share_row > 0 && worst_share > a.limit) {
    a.failed = Relation::LiquidStability, a.error = worst_share;
    row_place(p, share_row, a);
  }
}

// A three-phase free-water column (every stage may hold free water, and each decanter): a row
// holding no free water, or a trace of it, whose water is past pure water's at its temperature and
// pressure (judge_free_water_row) should have formed free water, so the stage is no equilibrium
// state; the largest such excess beyond the limit. Given L2-STAGES ranges, only their stages may
// hold free water. Rows under efficiencies are left out: their vapour is off equilibrium by the
// efficiency.
void free_water_saturation(const Pass& p, const ErrorInput& in, AuditResult& a) {
  if (!in.three_phase || !in.free_water || in.water < 1 || p.leffvp || in.leffmu || p.lefftm || p.leffin ||
      UU_KDXEFF.on(1) || UU_KDXEFF.on(2))
    return;
  const Int n = p.nstg, rows = std::min({in.x1.cols(), in.l1.size(), in.l2.size()});
  const Int ranges = dms::is_marker(p.iv(220), p.imiss) ? 0 : std::max<Int>(p.iv(220), 0);
  const RVec t = p.profile(107, rows), pr = p.profile(108, rows);
  if (t.size() < rows || pr.size() < rows) return;
  Real worst = a.limit;
  for (Int r = 1; r <= rows; ++r) {
    if (r <= n && rate_stage(in, r)) continue;
    bool covered = r > n || ranges == 0;
    for (Int k = 1; k <= ranges && !covered; ++k) covered = r >= p.list(216, k) && r <= p.list(217, k);
    if (!covered) continue;
    const Real l1 = std::max(in.l1(r), 0.0), l2 = std::max(in.l2(r), 0.0);
    if (l2 > kTwoLiquids * (l1 + l2)) continue;
    const bool vapour = r <= n && r <= in.vt.size() && r <= in.y.cols() && in.vt(r) > p.floor;
    FreeWaterRow row;
    row.t = t(r), row.p = pr(r), row.opt = p.opt ? p.opt + 6 * (r - 1) : p.propopt;
    row.x = l1 > p.floor ? &in.x1(1, r) : nullptr;
    row.y = vapour ? &in.y(1, r) : nullptr;
    const FreeWaterJudgement j = judge_free_water_row(p.ncl, p.idxcl.data(), in.water, row);
    if (!j.judged || !(j.excess > worst)) continue;
    worst = j.excess;
    a.failed = Relation::FreeWater, a.error = j.excess;
    row_place(p, r, a);
  }
}

// Each component's own equilibrium relation y = K x on the stages holding both phases, as
// |ln(y / K x)|, for every component present (from kTracePresent of both phases). The dew- and
// bubble-point sums weigh each component's error by its fraction and let errors of opposite sign
// cancel, so they cannot see a wrong relative volatility: the error that sets the reflux of a
// close-boiling column. Nor do they see a trace, which is a stripper's product: a sour-water
// stripper's bottoms hydrogen sulphide ended a quarter off with every stage's sums passing; the
// drivers hold their traces to this limit as they converge. A three-phase stage holds its vapour
// over the liquid it holds (the inside-out three-phase loop ended 0 on a sour-water stripper
// whose bottoms hydrogen sulphide was twice the equilibrium's, every stage's sums passing).
// Murphree stages, free-water columns (whose second liquid has a water K alone) and speciated
// liquids of the column's own chemistry (whose apparent K-values are not the solved relation)
// are left to the sums.
void component_equilibrium(const Pass& p, const ErrorInput& in, AuditResult& a) {
  if (in.leffmu || p.lefftm || p.chemistry || p.ncl < 2) return;
  const Int n = p.nstg;
  if (in.three_phase && (in.free_water || in.x1.cols() < n || in.x2.cols() < n || in.l1.size() < n ||
                         in.l2.size() < n || in.vt.size() < n || in.k2.cols() < n))
    return;
  auto judge = [&](Int j, const RMat& xs, const RMat& ks) {
    for (Int i = 1; i <= p.ncl; ++i) {
      const Real x = xs(i, j), y = in.y(i, j), k = ks(i, j);
      if (!(x >= kTracePresent && y >= kTracePresent) || !dms::above_floor_below_marker(k, p.floor, in.missing)) continue;
      const Real e = std::fabs(std::log(y / (k * x)));
      if (!(e < a.equilibrium)) a.equilibrium = e, a.equilibrium_stage = j, a.equilibrium_comp = i;
    }
  };
  for (Int j = 1; j <= n; ++j) {
    if (rate_stage(in, j)) continue;
    if (!in.three_phase) {
      if (in.l(j) > p.floor && in.v(j) > p.floor) judge(j, in.x, in.k);
      continue;
    }
    // Over two liquids the vapour is judged over liquid 1: liquid 2 follows from it through the
    // liquid-liquid relation, which the liquids' own check holds to its limit.
    if (!(in.vt(j) > p.floor)) continue;
    if (in.l1(j) > p.floor) judge(j, in.x1, in.k);
    else if (in.l2(j) > p.floor) judge(j, in.x2, in.k2);
  }
}

bool reaction_tables(Int nstg, Int nc, ReactionTables& t);

// The solids (simulation component numbers) of the salts reaction set `set` gives laws: on its
// stages those salts are judged on their own laws and bases (salt_laws), not on the property
// tables'; elsewhere the column forms no crystals and the tables judge them.
std::vector<Int> set_salt_solids(const Pass& p, const ReactionTables& tab, Int set) {
  std::vector<Int> out;
  if (set <= 0 || Int(tab.counts.size()) < 7 * set) return out;
  const Int ns = tab.counts[size_t(7 * (set - 1) + 1)], first = tab.starts[size_t(7 * (set - 1) + 1)];
  for (Int r = first; ns > 0 && r < first + ns && r <= Int(tab.solid.size()); ++r) {
    const Int s = tab.solid[size_t(r - 1)];
    if (s > p.ncl && s <= p.idxcl.size()) out.push_back(p.idxcl(s));
  }
  return out;
}

// A stage liquid past a salt's solubility product: the column has no solid phase, so the salt that
// should have left the liquid is nowhere in the balances and the stage is no equilibrium state.
// The worst such stage, by ln(ion activity product / solubility product). A three-phase stage's
// liquids are judged each on its own composition, where it stands.
void salt_saturation(const Pass& p, const ErrorInput& in, AuditResult& a) {
  if (p.ncl < 2) return;
  const Int n = p.nstg, nc = p.ncl;
  const RVec t = p.profile(107, n);
  if (t.size() < n || in.x.cols() < n) return;
  if (in.three_phase && (in.x1.cols() < n || in.x2.cols() < n || in.l1.size() < n || in.l2.size() < n)) return;
  ReactionTables tab;
  const bool sets = p.ncl == TPSR_RD3X1.i(rd3x1::NC) && reaction_tables(n, nc, tab);
  auto judge = [&](Int j, const Real* x) {
    Real sum = 0;
    for (Int i = 0; i < nc; ++i) sum += x[i];
    if (!(sum > p.floor)) return;
    const Int* opt = p.opt ? p.opt + 6 * (j - 1) : p.propopt;
    Real si = 0;
    Int name[2] = {0, 0}, st = 0;
    const std::vector<Int> own = sets ? set_salt_solids(p, tab, tab.set[size_t(j - 1)]) : std::vector<Int>{};
    const Int nown = Int(own.size());
    PPMON_SALTSI(&t(j), x, &nc, p.idxcl.data(), opt, &si, name, &st, &nown, own.data());
    if (st != 0 || !(si > a.limit) || (a.failed == Relation::Saturation && !(si > a.error))) return;
    a.failed = Relation::Saturation, a.stage = j, a.error = si;
    Word w[2];
    w[0].i = name[0], w[1].i = name[1];
    a.spec = rtrim(unpack_words(w, 2));
  };
  for (Int j = 1; j <= n; ++j) {
    if (!in.three_phase) {
      judge(j, &in.x(1, j));
      continue;
    }
    if (in.l1(j) > p.floor) judge(j, &in.x1(1, j));
    if (in.l2(j) > p.floor) judge(j, &in.x2(1, j));
  }
}

// A rate-based column's stages whose phases meet at an interface (bit 0 of the flags at
// VT_VTIDX1 word 37); none outside an active rate-based pass.
IVec rate_flags(const Pass& p) {
  const Int at = VT_VTIDX1.i(vtidx1::RB_STAGE);
  if (!p.rate_based || VT_VTMODE.i(words::VTACTV) != 1 || at < 1 || at + p.nstg - 1 > p.lintv) return IVec();
  return IVec(p.intv + at - 1, p.nstg);
}

// The interface of every rate-based stage in equilibrium: y_I = K(T_I, P, x_I, y_I) x_I for each
// component that makes up at least kMajor of both interface phases, as |ln(y_I / K x_I)|. The
// stored interface compositions are rows of the simulation's components (the stored order).
// P is the pressure the films see: a flow model that averages the pressure (COUNTERCURRENT,
// MX-PLUG-PAVG) keeps the stage's averaged pressure, which only such stages hold; under vacuum
// half a stage's drop moves K by a percent or more.
void interface_equilibrium(const Pass& p, const ErrorInput& in, AuditResult& a) {
  const Int n = p.nstg, nc = p.ncl, ncomp = p.ncomp;
  const auto at = [&](int w, Int len) -> const Real* {
    const Int pos = VT_VTIDX1.i(w);
    return pos >= 1 && pos + len - 1 <= p.lrealv ? p.realv + pos - 1 : nullptr;
  };
  const Real *ti = at(3, n), *xi = at(18, ncomp * n), *yi = at(19, ncomp * n), *pavg = at(57, n);
  const RVec stage_p = p.profile(108, n);
  if (!ti || !xi || !yi || stage_p.size() == 0 || nc < 1) return;
  std::vector<Real> pr(size_t(n), 0.0);
  for (Int j = 1; j <= n; ++j)
    pr[size_t(j - 1)] = pavg && dms::given_positive(pavg[j - 1]) && std::isfinite(pavg[j - 1]) ? pavg[j - 1] : stage_p(j);
  std::vector<Real> x(size_t(nc), 0.0), y(size_t(nc), 0.0), k(size_t(nc), 0.0), dk(size_t(nc), 0.0);
  const Int level = std::max<Int>(UU_KDXRC1.i(uurc1::PLEVEL), 0), code = 1;
  for (Int j = 1; j <= n; ++j) {
    if (!rate_stage(in, j)) continue;
    for (Int i = 1; i <= nc; ++i) {
      const Int c = ncomp == nc ? i : p.idxcl(i);
      x[size_t(i - 1)] = xi[(j - 1) * ncomp + c - 1], y[size_t(i - 1)] = yi[(j - 1) * ncomp + c - 1];
    }
    const Int* opt = p.opt ? p.opt + 6 * (j - 1) : p.propopt;
    Int st = 0;
    DMS_PPENT();
    PPMON_KVL(&ti[j - 1], &pr[size_t(j - 1)], x.data(), y.data(), &nc, p.idxcl.data(), opt, &level, &code, k.data(), dk.data(),
              &st);
    DMS_PPEXT();
    if (st != 0) {
      a.interface = 1e300, a.interface_stage = j, a.interface_comp = 0;
      continue;
    }
    for (Int i = 1; i <= nc; ++i) {
      const Real xv = x[size_t(i - 1)], yv = y[size_t(i - 1)], kv = k[size_t(i - 1)];
      if (!(xv >= kMajor && yv >= kMajor) || !(kv > p.floor)) continue;
      const Real e = std::fabs(std::log(yv / (kv * xv)));
      if (!(e < a.interface)) a.interface = e, a.interface_stage = j, a.interface_comp = i;
    }
  }
}

// A rate-based column's own equations (film transfer rates, heat fluxes, interface and bulk
// balances) at the final state: the rate-based solve's scaled residual error at the point it
// handed on. The balances and the interface equilibrium above hold on the equilibrium start as
// well; only the film rate equations tell the start from the solution.
void rate_equations(AuditResult& a) {
  const Real tol = VT_VTGPAR.r(vtgpar::TOL), e = KDXR_RDREA7.r(5);
  a.rate_limit = std::isfinite(tol) && tol > 0 ? std::min(kAuditMultiple * tol, kRateEquationsCap) : kRateEquationsCap;
  a.rate_error = std::isfinite(e) && e >= 0 ? e : 1e300;
}

// ---- chemical equilibrium ----------------------------------------------------------------------

// The column's chemistry from the work area; false when the column has no equilibrium or salt
// reaction.
bool reaction_tables(Int nstg, Int nc, ReactionTables& t) {
  if (!KDXR_RDREA1.on(words::LREACT) || nstg < 1 || nc < 1 || DMS_WORK.i(dmsw::IAREA) < 1 ||
      DMS_WORK.i(dmsw::RAREA) < 1)
    return false;
  const Int* iw = reinterpret_cast<const Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1));
  const Real* rw = reinterpret_cast<const Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1));
  const auto ints = [&](int w, Int n, std::vector<Int>& out) {
    const Int at = KDXR_RDREAC.i(w);
    if (at < 1 || n < 1) return false;
    out.assign(iw + at - 1, iw + at - 1 + n);
    return true;
  };
  if (!ints(rdreac::STAGE_SET, nstg, t.set)) return false;
  Int nsets = 0;
  for (Int s : t.set) nsets = std::max(nsets, s);
  if (nsets < 1 || !ints(rdreac::SET_COUNTS, 7 * nsets, t.counts) || !ints(rdreac::SET_FIRST, 7 * nsets, t.starts))
    return false;
  bool any = false;
  Int nrx = 0;
  for (Int s = 1; s <= nsets; ++s) {
    any = any || t.counts[size_t(7 * (s - 1))] > 0 || t.counts[size_t(7 * (s - 1) + 1)] > 0;
    for (Int k = 0; k < 7; ++k)
      if (t.counts[size_t(7 * (s - 1) + k)] > 0)
        nrx = std::max(nrx, t.starts[size_t(7 * (s - 1) + k)] + t.counts[size_t(7 * (s - 1) + k)] - 1);
  }
  if (!any || nrx < 1 || !ints(rdreac::RX_TYPE, nrx, t.code) || !ints(rdreac::COMP_PHASE, nc, t.phase)) return false;
  if (const Int at = KDXR_RDWRK2.i(rdwrk2::RX_SOLID); at >= 1)
    t.solid.assign(iw + at - 1, iw + at - 1 + nrx);
  else t.solid.assign(size_t(nrx), 0);
  t.nc = nc;
  t.nrow = std::max<Int>(UU_RDREA2.i(8), nrx);
  const Int at_nu = KDXR_RDREAC.i(rdreac::STOICH), at_link = KDXR_RDREAC.i(rdreac::KEQ_COEF);
  if (at_nu < 1) return false;
  t.nu.assign(rw + at_nu - 1, rw + at_nu - 1 + nc * nrx);
  if (at_link >= 1) {
    t.link.assign(rw + at_link - 1, rw + at_link - 1 + ppstub::kLinks * t.nrow);
  } else {  // no link table: every reaction's law is absent
    t.link.assign(size_t(ppstub::kLinks * t.nrow), 0.0);
    for (Int r = 0; r < t.nrow; ++r) t.link[size_t(ppstub::kLinks * r)] = DMS_RGLOB.r(dmsw::RMISS);
  }
  return true;
}

PhaseCoefficients phase_coefficients(const Pass& p, Int j, Real t, Real pr, const Real* x, const Real* y) {
  const Int nc = p.ncl, level = std::max<Int>(UU_KDXRC1.i(uurc1::PLEVEL), 0), one = 1;
  const Int* opt = p.opt ? p.opt + 6 * (j - 1) : p.propopt;
  PhaseCoefficients c;
  c.phil.assign(size_t(nc), 1.0), c.gam.assign(size_t(nc), 0.0), c.kap.assign(size_t(nc), 1.0);
  c.phiv.assign(size_t(nc), 1.0);
  std::vector<Real> d(size_t(nc), 0.0);
  Int st[4] = {0, 0, 0, 0};
  DMS_PPENT();
  PPMON_FUGLY(&t, &pr, x, y, &nc, p.idxcl.data(), opt, &level, &one, c.phil.data(), d.data(), &st[0]);
  PPMON_GMACAL(&nc, &level, p.idxcl.data(), opt, &t, &pr, c.phil.data(), c.gam.data());
  // A component the chemistry set-up's activity basis marks on this stage takes its activity
  // referred to infinite dilution in water, as the rows and its constants do: the monitor keeps
  // that coefficient apart.
  if (const Int at = KDXR_RDREAC.i(rdreac::KIND), base = DMS_WORK.i(dmsw::IAREA); at >= 1 && base >= 1 && j >= 1) {
    const Int* kind = reinterpret_cast<const Int*>(DMS_PLEX + (base - 1)) + (at - 1) + (j - 1) * nc;
    for (Int i = 1; i <= nc; ++i)
      if (kind[i - 1] == 1 || kind[i - 1] == 2) {
        const Int item = kind[i - 1] == 1 ? 29 : 280;
        c.gam[size_t(i - 1)] = DMS_GTPRPS(&item, &i);
      }
  }
  PPMON_FUGV(&t, &pr, y, &nc, p.idxcl.data(), opt, &level, &one, c.phiv.data(), d.data(), &st[1]);
  Real dv = 0;
  PPMON_VOLL(&t, &pr, x, &nc, p.idxcl.data(), opt, &level, &one, &c.vl, &dv, &st[2]);
  PPMON_VOLV(&t, &pr, y, &nc, p.idxcl.data(), opt, &level, &one, &c.vv, &dv, &st[3]);
  DMS_PPEXT();
  for (Int i = 0; i < nc; ++i) {
    c.gam[size_t(i)] = std::exp(c.gam[size_t(i)]);
    c.kap[size_t(i)] = c.phiv[size_t(i)] > 0 ? c.phil[size_t(i)] / c.phiv[size_t(i)] : c.phil[size_t(i)];
  }
  c.status = {st[0], st[1], st[2], st[3]};
  return c;
}

// Whether the coefficients a stored basis code reads were evaluated: a monitor failure on a
// property the law does not read (a vapour's volume for a law on mole fractions) fails nothing.
bool coefficients_ok(const PhaseCoefficients& c, Int code) {
  switch (code) {
    case 0: case 1: case 7: case 8: return c.status[0] == 0;  // activities, liquid fugacities
    case 15: case 16: return c.status[1] == 0;                // vapour fugacities
    case 4: case 6: return c.status[2] == 0;                  // per liquid volume
    case 12: case 14: return c.status[3] == 0;                // per vapour volume
    default: return true;
  }
}

// ln K - sum nu ln c of reaction position r (stored basis `code`, instance `inst`) in the liquid x
// and the vapour y, through the chemistry-row routine in its logarithmic form.
Real law_residual(const Int* idx, const ReactionTables& t, const std::vector<Real>& lnk, Int j, Int r, Int code,
                  Int inst, Real pr, const Real* x, const Real* y, const PhaseCoefficients& c) {
  const Int zero = 0, one = 1, mode = 1, orr = inst - 1;
  Int row = 0, pos = 0;
  Real f = 0, vv = c.vv, vl = c.vl, tt = 0, lt = 0, vt = 0;
  std::vector<Int> codes(t.code), form(lnk.size(), 1);
  codes[size_t(r - 1)] = code;
  RXTERM(j, one, zero, nullptr, zero, row, &f, pos, nullptr, tt, pr, lt, vt, nullptr, nullptr, nullptr, x, y,
         idx, codes.data(), t.solid.data(), t.nu.data(), lnk.data(), nullptr, c.phil.data(), nullptr,
         nullptr, nullptr, c.phiv.data(), nullptr, nullptr, nullptr, c.gam.data(), nullptr, nullptr, nullptr, nullptr,
         c.kap.data(), nullptr, nullptr, nullptr, vv, nullptr, 0.0, 0.0, vl, nullptr, 0.0, 0.0, nullptr, nullptr,
         nullptr, nullptr, form.data(), t.phase.data(), r, orr, r, orr, mode);
  const Real s2 = DU_RDREA4.r(2) != 0.0 ? DU_RDREA4.r(2) : 1.0;
  return row == 1 ? f * s2 : 1e300;
}

// What the law checks read: the reaction tables, every stage's stored temperature and pressure,
// and phase profiles that cover every stage; false when any is missing.
bool law_inputs(const Pass& p, const ErrorInput& in, ReactionTables& tab, RVec& temp, RVec& pres) {
  const Int n = p.nstg, nc = p.ncl;
  if (nc != TPSR_RD3X1.i(rd3x1::NC) || !reaction_tables(n, nc, tab)) return false;
  temp = p.profile(107, n), pres = p.profile(108, n);
  if (temp.size() < n || pres.size() < n || in.x.cols() < n || in.y.cols() < n) return false;
  return !(in.three_phase && (in.x1.cols() < n || in.x2.cols() < n || in.l1.size() < n || in.l2.size() < n));
}

// Every equilibrium reaction's law on each stage whose set holds it, from the stored profiles.
// A row in exponential form balances two terms that vanish with a trace participant, so a
// solve may meet it with the law far off: only the logarithm tells.
void reaction_equilibrium(const Pass& p, const ErrorInput& in, AuditResult& a) {
  const Int n = p.nstg;
  ReactionTables tab;
  RVec temp, pres;
  if (!law_inputs(p, in, tab, temp, pres)) return;
  const RVec& vap = in.three_phase ? in.vt : in.v;
  for (Int j = 1; j <= n; ++j) {
    ReactionStage s;
    s.j = j, s.set = tab.set[size_t(j - 1)], s.t = temp(j), s.p = pres(j);
    if (s.set <= 0) continue;
    s.three_phase = in.three_phase;
    s.x1 = in.three_phase ? &in.x1(1, j) : &in.x(1, j);
    s.x2 = in.three_phase ? &in.x2(1, j) : nullptr;
    s.y = &in.y(1, j);
    s.vapour = vap.size() >= j && vap(j) > p.floor;
    s.liquid1 = !in.three_phase || in.l1(j) > p.floor;
    s.liquid2 = in.three_phase && in.l2(j) > p.floor;
    if (in.three_phase) s.l1 = in.l1(j), s.l2 = in.l2(j);
    const ReactionJudgement r = judge_stage_reactions(
        tab, p.idxcl.data(), s,
        [&](const Real* x, const Real* y) { return phase_coefficients(p, j, s.t, s.p, x, y); });
    if (r.reaction > 0 && !(r.error < a.reaction))
      a.reaction = r.error, a.reaction_stage = j, a.reaction_number = r.reaction, a.reaction_liquid = r.phase;
  }
}

// The salt laws of every stage whose reaction set holds salts, in the liquid the salt rows read
// (a three-phase stage's liquid 2 when present, else liquid 1), as ln K - sum nu ln c: where the
// stage holds the salt's crystals the liquid must sit at the solubility product, and where it
// holds none the liquid may not be past it. The solids leave with the stage's liquid: their total
// at INTV 882 (second word of each stage) and their composition as the solids' input of the audit
// packed it (one row a listed solid, whatever substreams the store spread them over).
void salt_laws(const Pass& p, const ErrorInput& in, AuditResult& a) {
  const Int n = p.nstg, nc = p.ncl;
  ReactionTables tab;
  RVec temp, pres;
  if (!law_inputs(p, in, tab, temp, pres)) return;
  const auto section = [&](Int word, Int k) {
    const Int at = word <= p.lintv ? p.intv[word - 1] : 0;
    return dms::position_given(at, p.imiss) && at + k - 1 <= p.lrealv && k >= 1 ? p.realv[at + k - 2] : p.rmiss;
  };
  const Int zero = 0, one = 1, level = UU_KDXRC1.i(uurc1::LEVEL);
  for (Int j = 1; j <= n; ++j) {
    const Int set = tab.set[size_t(j - 1)];
    if (set <= 0) continue;
    const Int ne = std::max<Int>(tab.counts[size_t(7 * (set - 1))], 0), ns = tab.counts[size_t(7 * (set - 1) + 1)];
    if (ns < 1) continue;
    const bool two = in.three_phase && in.l2(j) > p.floor;
    const Real* x = !in.three_phase ? &in.x(1, j) : two ? &in.x2(1, j) : &in.x1(1, j);
    const Real flow = !in.three_phase ? in.l(j) : two ? in.l2(j) : in.l1(j);
    if (!(flow > p.floor)) continue;
    std::vector<Real> lnk(size_t(ne + ns), 0.0), work(size_t(4 * nc + 8), 0.0);
    std::vector<Int> iw(size_t(4 * nc + 8 + ne + ns), 0);
    const Real t = temp(j);
    RDCHMK(one, nc, nullptr, nullptr, tab.nrow, zero, tab.counts.data(), tab.starts.data(), &set, tab.code.data(),
           tab.solid.data(), zero, lnk.data(), tab.link.data(), tab.nu.data(), nullptr, &t, nullptr, p.idxcl.data(),
           work.data(), iw.data(), level, nullptr);
    const PhaseCoefficients c = phase_coefficients(p, j, t, pres(j), x, &in.y(1, j));
    const Real total = section(882, 2 * j);
    const Int first = tab.starts[size_t(7 * (set - 1) + 1)];
    for (Int m = 1; m <= ns; ++m) {
      const Int r = first + m - 1, inst = ne + m, solid = tab.solid[size_t(r - 1)];
      Real crystals = 0.0;
      if (solid > nc && solid - nc <= in.sfrac.rows() && in.sfrac.cols() >= j && dms::below_marker(total, p.rmiss))
        crystals = total * in.sfrac(solid - nc, j);
      const Int orr = inst - 1, mode = 1;
      Int row = 0, pos = 0;
      Real f = 0, vv = c.vv, vl = c.vl, tt = 0, lt = 0, vt = 0;
      std::vector<Int> form(lnk.size(), 1);
      RXTERM(j, zero, one, nullptr, zero, row, &f, pos, nullptr, tt, pres(j), lt, vt, nullptr, nullptr, nullptr, x,
             &in.y(1, j), p.idxcl.data(), tab.code.data(), tab.solid.data(), tab.nu.data(), lnk.data(), nullptr,
             c.phil.data(), nullptr, nullptr, nullptr, c.phiv.data(), nullptr, nullptr, nullptr, c.gam.data(), nullptr,
             nullptr, nullptr, nullptr, c.kap.data(), nullptr, nullptr, nullptr, vv, nullptr, 0.0, 0.0, vl, nullptr,
             0.0, 0.0, nullptr, nullptr, nullptr, nullptr, form.data(), tab.phase.data(), r, orr, r, orr, mode);
      const Real s2 = DU_RDREA4.r(2) != 0.0 ? DU_RDREA4.r(2) : 1.0;
      // ln K - ln(ion activity product): negative past the solubility product.
      Real e = row == 1 && c.status[0] == 0 ? f * s2 : -1e300;
      if (!std::isfinite(e)) e = -1e300;
      const Real miss = crystals > p.floor ? std::fabs(e) : -e;
      if (!dms::below_marker(a.salt, miss)) continue;
      a.salt = miss, a.salt_stage = j, a.salt_number = m, a.salt_crystals = crystals > p.floor;
    }
  }
}

}  // namespace

ReactionJudgement judge_stage_reactions(const ReactionTables& tab, const Int* idx, const ReactionStage& s,
                                        const CoefficientsAt& coefficients) {
  ReactionJudgement out;
  const Int nc = tab.nc;
  if (s.set <= 0 || nc < 1) return out;
  const Int ne = tab.counts[size_t(7 * (s.set - 1))], ns = tab.counts[size_t(7 * (s.set - 1) + 1)];
  if (ne < 1) return out;
  // ln K of the stage's instances (equilibrium reactions first) at its temperature.
  std::vector<Real> lnk(size_t(ne + ns), 0.0), work(size_t(4 * nc + 8), 0.0);
  std::vector<Int> iw(size_t(4 * nc + 8 + ne + ns), 0);
  const Int zero = 0, one = 1, level = UU_KDXRC1.i(uurc1::LEVEL), set = s.set;
  const Real t = s.t;
  RDCHMK(one, nc, nullptr, nullptr, tab.nrow, zero, tab.counts.data(), tab.starts.data(), &set, tab.code.data(),
         tab.solid.data(), zero, lnk.data(), tab.link.data(), tab.nu.data(), nullptr, &t, nullptr, idx, work.data(),
         iw.data(), level, nullptr);
  const Int first = tab.starts[size_t(7 * (s.set - 1))];
  // The overall liquid of a three-phase stage: both liquids' flows together.
  std::vector<Real> xl(size_t(nc), 0.0);
  const Real w1 = s.liquid1 ? std::max(s.l1, 0.0) : 0.0, w2 = s.three_phase && s.liquid2 ? std::max(s.l2, 0.0) : 0.0;
  if (s.three_phase && w1 + w2 > 0.0)
    for (Int i = 0; i < nc; ++i) xl[size_t(i)] = (w1 * s.x1[i] + (w2 > 0.0 ? w2 * s.x2[i] : 0.0)) / (w1 + w2);
  for (Int m = 1; m <= ne; ++m) {
    const Int r = first + m - 1, stored = tab.code[size_t(r - 1)];
    // The phases the law is judged in (1: the liquid or liquid 1, 2: liquid 2, 3: the vapour,
    // 4: the overall liquid) and its basis on one phase's fractions.
    int where[2] = {0, 0};
    Int code = stored;
    if (stored >= 10 && stored <= 19) {
      if (s.vapour) where[0] = 3;
    } else if (stored >= 0 && stored <= 31) {
      // Codes 30 and 31 are liquid 2's: its fugacity over the reference pressure and its mole
      // fraction, as the three-phase rows read them.
      const int own = stored >= 20 ? 2 : 1;
      code = stored == 30 ? 8 : stored == 31 ? 9 : stored % 10;
      const bool shared = code <= 1 || code == 7 || code == 8;  // activities, fugacities
      if (!s.three_phase) {
        where[0] = 1;
      } else {
        // A law of one liquid holds where that liquid stands, and there in the other liquid
        // too when shared. A law of liquid 1 on activities or fugacities is also that of the
        // stage's liquid: without liquid 1 it holds in liquid 2, whatever rows the solve formed.
        const bool has[3] = {false, s.liquid1, s.liquid2};
        if (has[own]) where[0] = own;
        if (shared && has[3 - own] && (has[own] || own == 1)) where[1] = 3 - own;
      }
    } else if (stored >= 32 && stored <= 36) {
      // Fractions, molalities, concentrations and mass fractions of the overall liquid; a
      // two-phase stage's is its one liquid.
      code = stored - 30;
      if (!s.three_phase) where[0] = 1;
      else if (w1 + w2 > 0.0) where[0] = 4;
    }
    for (int q : where) {
      if (q == 0) continue;
      const Real* x = q == 4 ? xl.data() : q == 2 ? s.x2 : s.x1;
      PhaseCoefficients c = coefficients(x, s.y);
      if (q == 4 && (code == 4 || code == 6)) {
        // Per volume of the overall liquid: the liquids' molar volumes weighted by their flows.
        const PhaseCoefficients c1 = coefficients(s.x1, s.y);
        const PhaseCoefficients c2 = w2 > 0.0 ? coefficients(s.x2, s.y) : c1;
        c.vl = (w1 * c1.vl + w2 * c2.vl) / (w1 + w2);
        c.status[2] = c1.status[2] != 0 ? c1.status[2] : w2 > 0.0 ? c2.status[2] : 0;
      }
      Real e = 1e300;
      if (coefficients_ok(c, code)) e = std::fabs(law_residual(idx, tab, lnk, s.j, r, code, m, s.p, x, s.y, c));
      if (!std::isfinite(e)) e = 1e300;  // a law that cannot be evaluated does not hold
      if (!(e < out.error)) out.error = e, out.reaction = m, out.phase = q;
    }
  }
  return out;
}

LiquidJudgement judge_row_liquids(Int nc, const Int* idx, const LiquidRow& row) {
  LiquidJudgement out;
  const Real l1 = row.l1, l2 = row.l2, lt = std::max(l1, 0.0) + std::max(l2, 0.0);
  if (nc < 2 || !idx || !row.x1 || !row.x2 || !(lt > 0.0)) return out;
  const size_t m = size_t(nc);
  std::vector<Real> x1(m), x2(m), f1, f2, w1(m), w2(m), fw;
  const Int level = std::max<Int>(UU_KDXRC1.i(uurc1::PLEVEL), 0);
  for (size_t i = 0; i < m; ++i) x1[i] = std::max(row.x1[i], 0.0), x2[i] = std::max(row.x2[i], 0.0);
  const bool two = l1 > kTwoLiquids * lt && l2 > kTwoLiquids * lt, first = l1 >= l2;
  const bool ok1 = (two || first) && liquid_ln_phi(nc, idx, row.t, row.p, x1, row.opt1, level, f1);
  const bool ok2 = (two || !first) && liquid_ln_phi(nc, idx, row.t, row.p, x2, row.opt2, level, f2);
  if (two && ok1 && ok2) {
    for (size_t i = 0; i < m; ++i) {
      if (!(x1[i] >= kMajor && x2[i] >= kMajor)) continue;
      const Real e = std::fabs(std::log(x1[i]) + f1[i] - std::log(x2[i]) - f2[i]);
      if (!(e < out.equilibrium)) out.equilibrium = e, out.comp = Int(i) + 1;
    }
  }
  // One model for both liquids, or a split of one into the two is no state the solve could reach.
  const Int* opt = first ? row.opt1 : row.opt2;
  if ((row.opt1 && row.opt2 ? row.opt1[0] != row.opt2[0] : row.opt1 != row.opt2) || !(first ? ok1 : ok2)) return out;
  const std::vector<Real>& d = first ? x1 : x2;
  const std::vector<Real>& fd = first ? f1 : f2;
  const std::vector<Real>& other = first ? x2 : x1;
  Real b1 = 0, b2 = 0, tol = 1e-10, t = row.t, p = row.p;
  Int err = 0, zero = 0, maxit = 100;
  DMS_PPENT();
  FLSH_LLSPLT(&nc, &t, &p, &b1, &b2, d.data(), w1.data(), w2.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
              nullptr, opt, idx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
              nullptr, nullptr, nullptr, &maxit, &tol, &zero, &zero, &zero, &tol, &err);
  DMS_PPEXT();
  if (err != 0 || !(b1 > 0.0 && b2 > 0.0)) return out;
  // The Gibbs energy the split gains, sum beta_k tpd(w_k) per mole of the liquid, and the share
  // of it that forms the new liquid: the split's liquid less like the one judged, unlike it and on
  // a row of two unlike the other too (a liquid on the binodal within the solve's tolerance splits
  // off a trace of its partner, which the equilibrium relation judges).
  Real gain = 0, far[2] = {0, 0}, from_d[2] = {0, 0}, from_other[2] = {0, 0};
  const std::vector<Real>* liquids[2] = {&w1, &w2};
  const Real betas[2] = {b1 / (b1 + b2), b2 / (b1 + b2)};
  for (int k = 0; k < 2; ++k) {
    const std::vector<Real>& w = *liquids[k];
    for (size_t i = 0; i < m; ++i) {
      far[k] += std::fabs(w[i] - d[i]);
      from_d[k] = std::max(from_d[k], std::fabs(w[i] - d[i]));
      from_other[k] = std::max(from_other[k], std::fabs(w[i] - other[i]));
    }
    if (!liquid_ln_phi(nc, idx, row.t, row.p, w, opt, level, fw)) return out;
    const Real tpd = tangent_plane_distance(d, fd, w, fw);
    if (!std::isfinite(tpd)) return out;
    gain += betas[k] * tpd;
  }
  const int k = far[1] > far[0] ? 1 : 0;
  if (gain < -kLowerGibbs && from_d[k] > kTrivialSplitFloor && (!two || from_other[k] > kTrivialSplitFloor))
    out.gain = gain, out.share = betas[k];
  return out;
}

FreeWaterJudgement judge_free_water_row(Int nc, const Int* idx, Int water, const FreeWaterRow& row) {
  FreeWaterJudgement out;
  if (nc < 1 || !idx || water < 1 || water > nc || !(row.x || row.y)) return out;
  const Int level = std::max<Int>(UU_KDXRC1.i(uurc1::PLEVEL), 0), one = 1, zero = 0;
  // The monitor reads a composition even where it is asked nothing of it: a dry stage lends its vapour.
  const Real* x = row.x ? row.x : row.y;
  Real t = row.t, pr = row.p, phiw = 0, philw = 0, kw = 0, unused = 0, d[5] = {}, phivw = 1, dphivw = 0;
  Int st = 0;
  DMS_PPENT();
  if (row.y) {
    std::vector<Real> phi(size_t(nc), 1.0), dphi(size_t(nc), 0.0);
    PPMON_FUGV(&t, &pr, row.y, &nc, idx, row.opt, &level, &one, phi.data(), dphi.data(), &st);
    phivw = phi[size_t(water - 1)];
  }
  const Int m2 = row.y ? 0 : 1, m3 = row.y ? 1 : 0;
  if (st == 0)
    PPMON_WATMON(&t, &pr, x, &nc, idx, row.opt, &level, &one, &m2, &m3, &zero, &zero, &phiw, &philw, &kw, &unused,
                 &unused, &d[0], &d[1], &d[2], &d[3], &d[4], &phivw, &dphivw, &st);
  DMS_PPEXT();
  if (st != 0 || !(phiw > 0.0) || !std::isfinite(phiw)) return out;
  if (row.y) {
    if (!(kw > 0.0) || !std::isfinite(kw)) return out;
    out.kfw = kw, out.excess = std::max(row.y[water - 1], 0.0) / kw - 1.0;
  } else {
    if (!(philw > 0.0) || !std::isfinite(philw)) return out;
    out.excess = std::max(row.x[water - 1], 0.0) * philw / phiw - 1.0;
  }
  out.judged = std::isfinite(out.excess);
  return out;
}

// The worst relation beyond its limit, measured by how far beyond; the balances have their own,
// tighter limit, and a failing balance reports it.
void judge_final_errors(const MaxErrors& m, Real tol, AuditResult& a) {
  struct Candidate {
    Relation r;
    Real e;
    Int stage;
    Real multiple;
  };
  const Candidate all[] = {{Relation::Mass, m.balances ? m.mass : 0.0, m.mass_stage, kBalanceMultiple},
                           {Relation::Energy, m.balances ? m.energy : 0.0, m.energy_stage, kBalanceMultiple},
                           {Relation::Dew, m.dew, m.dew_stage, kAuditMultiple},
                           {Relation::Bubble, m.bubble, m.bubble_stage, kAuditMultiple}};
  Real worst = 1, limit = a.limit;
  for (const auto& c : all) {
    const Real lim = std::max(c.multiple * tol, kAuditFloor);
    // An error that is not a number fails as surely as a large one.
    const bool bad = !(c.e <= lim);
    const Real ratio = std::isfinite(c.e) ? c.e / lim : 1e300;
    if (bad && ratio >= worst)
      worst = ratio, a.failed = c.r, a.error = c.e, a.stage = c.stage, limit = lim, a.multiple = c.multiple;
  }
  a.limit = limit;
}

namespace {

// ---- specifications ----------------------------------------------------------------------------

// The results word the run's results step fills from the final profiles for column-specification
// kinds 1-30 (0: checked elsewhere, as the condenser temperature is by its own end check).
constexpr Int kResultWord[30] = {210, 184, 186, 185, 187, 182, 183, 88,  89,  0,   268, 269, 211, 212, 191,
                                 198, 193, 200, 192, 199, 194, 201, 189, 196, 190, 197, 270, 272, 271, 273};

enum class Scale { Fraction, Ratio, Flow, Duty };
Scale scale_of(int kind) {
  switch (kind) {
    case 1: case 13: case 14: return Scale::Fraction;
    case 4: case 5: case 6: case 7: case 19: case 20: case 21: case 22: case 23: case 24: case 25: case 26:
      return Scale::Flow;
    case 8: case 9: return Scale::Duty;
    default: return Scale::Ratio;
  }
}

struct Words {
  const AuditCall& c;
  Int iv(Int w) const { return c.intv[w - 1]; }
  Real rv(Int w) const { return w >= 1 && w <= c.lrealv ? c.realv[w - 1] : DMS_RGLOB.r(dmsw::RMISS); }
  bool listed(Int w) const { return w >= 1 && w <= c.lintv && dms::given_position(iv(w)); }
  // Entry k of the INTV (REALV) list whose position INTV word w holds.
  Int ientry(Int w, Int k) const { return iv(iv(w) + k - 1); }
  Real rentry(Int w, Int k) const { return rv(iv(w) + k - 1); }
  Int count(Int w) const {
    const Int n = w >= 1 && w <= c.lintv ? iv(w) : 0;
    return !dms::given(n) ? 0 : std::max<Int>(n, 0);
  }
};

// A manipulated variable that moves a column specification (reflux ratio, product rate, duty and
// their mass and volume forms): the given column specifications no longer hold their input values.
bool column_spec_varied(const Words& w) {
  const Int n = w.count(2236);
  if (n < 1 || !w.listed(2207) || !w.listed(2217)) return false;
  for (Int k = 1; k <= n; ++k) {
    if (w.ientry(2217, k) != 1) continue;
    const Int t = w.ientry(2207, k);
    if ((t >= 5 && t <= 16) || (t >= 20 && t <= 26) || (t >= 64 && t <= 67)) return true;
  }
  return false;
}

// In the equation-oriented mode, a column quantity the flowsheet made an unknown of the open
// system (its state word 2: D, B, RR, L1, BR, VN, D:F, B:F on any basis, or an end duty): held,
// the system's own row holds it, and the residuals the solve was accepted on say it is met; freed,
// the column no longer specifies it, and its input value is no measure of the column.
bool flowsheet_quantity(const Words& w, int kind) {
  if (w.c.lintv < 1317 || w.iv(1111) == 0) return false;
  switch (kind) {
    case 8: case 9: {
      const Int n = kind == 8 ? 1 : w.iv(1);
      return w.listed(1129) && n >= 1 && w.iv(1129) + n - 1 <= w.c.lintv && w.ientry(1129, n) == 2;
    }
    case 1: case 10: case 13: case 14: return false;
    default: break;
  }
  // The state words of D, B, RR, L1, BR, VN and the feed ratios, by the kind's molar form.
  const int mole = kind <= 12 ? kind : kind <= 26 ? 2 + (kind - 15) / 2 : 11 + (kind - 27) / 2;
  const int word = mole == 6 ? 1144 : mole == 7 ? 1145 : mole == 2 ? 1146 : mole == 4 ? 1147 : mole == 3 ? 1148
                 : mole == 5 ? 1149 : mole == 11 ? 1316 : mole == 12 ? 1317 : 0;
  return word != 0 && w.iv(word) == 2;
}

// Every given column specification against the value the results step worked out from the final
// profiles, relative to the specification or, near zero, to the column's own size on that basis.
void column_specs_hold(const Words& w, AuditResult& a) {
  if (column_spec_varied(w)) return;
  const Real feed[3] = {KDXR_KDXRC5.r(13), KDXR_KDXRC5.r(14), KDXR_KDXRC5.r(15)};
  const Real duty = std::max({std::fabs(w.rv(88)) * dms::given_finite(w.rv(88)),
                              std::fabs(w.rv(89)) * dms::given_finite(w.rv(89)), 1e5 * std::max(feed[0], 0.0)});
  // A thermosyphon reboiler's duty is kept apart from the last stage's (the stored duty word
  // reads the stage's own), so its reboiler-duty specification is not compared here.
  bool thermosyphon = false;
  for (Int k = 96; k <= 103; ++k) thermosyphon = thermosyphon || dms::given_finite(w.rv(k));
  Real worst = 1;
  for (int kind = 1; kind <= 30; ++kind) {
    const Real want = w.rv(column_spec_word(kind));
    const Int at = kResultWord[kind - 1];
    if (at == 0 || !dms::given_finite(want) || (kind == 9 && thermosyphon) || flowsheet_quantity(w, kind)) continue;
    Real got = w.rv(at);
    // The results hold D:F and B:F as shares of the whole of the feeds they count; a ratio given
    // of some components of those feeds is a share of their flow of those components alone.
    const bool feed_ratio = kind == 11 || kind == 12 || kind >= 27;
    if (feed_ratio && w.count(211) > 0 && dms::given_finite(got)) {
      const Real whole = feed[kind <= 12 ? 0 : kind == 27 || kind == 29 ? 1 : 2], part = KDXR_KDXRC5.r(9);
      got = part > DMS_RGLOB.r(dmsw::FLOOR) ? got * whole / part : DMS_RGLOB.r(dmsw::RMISS);
    }
    Real size = 1;
    switch (scale_of(kind)) {
      case Scale::Fraction: size = 1; break;
      case Scale::Ratio: size = std::max(std::fabs(want), 1e-3); break;
      case Scale::Flow:  // molar kinds below 13; above, odd kinds are mass, even standard volume
        size = std::max(std::fabs(want), 1e-3 * std::max(feed[kind < 13 ? 0 : kind % 2 ? 1 : 2], 0.0));
        break;
      case Scale::Duty: size = std::max(std::fabs(want), 1e-3 * duty); break;
    }
    const Real e = dms::given_finite(got) ? std::fabs(got - want) / std::max(size, DMS_RGLOB.r(dmsw::FLOOR)) : 1e300;
    const Real ratio = e / a.limit;
    if (!(e <= a.limit) && ratio >= worst) {
      worst = ratio, a.failed = Relation::ColumnSpec, a.error = e, a.stage = kind;
      a.spec = column_spec_label(kind);
    }
  }
}

// An active manipulated variable: without one the set-up ignores the design specifications.
bool something_varied(const Words& w) {
  const Int n = w.count(2236);
  if (n < 1 || !w.listed(2217)) return false;
  for (Int k = 1; k <= n; ++k)
    if (w.ientry(2217, k) == 1) return true;
  return false;
}

// Every active design specification: the calculated value the report prints against its target,
// in the middle loop's own measure (relative for fractions, recoveries and flows; over the
// specification's scale otherwise).
void design_specs_hold(const Words& w, AuditResult& a) {
  const Int n = w.count(2205);
  if (n < 1 || !w.listed(2192) || !w.listed(2176) || !w.listed(2177) || !w.listed(2238)) return;
  if (!something_varied(w)) return;
  Real worst = 1;
  for (Int k = 1; k <= n; ++k) {
    if (w.ientry(2192, k) != 1) continue;
    const Int t = w.ientry(2176, k);
    using designspec::Family;
    const Family f = designspec::family(t);
    if (f == Family::None || t == 17) continue;
    const Real want = w.rentry(2177, k), got = w.rentry(2238, k);
    if (!dms::given_finite(want)) continue;
    Real e = 1e300;
    if (dms::given_finite(got)) {
      if ((f == Family::Fraction || f == Family::Recovery || f == Family::Flow) && want != 0.0) {
        e = got / want > 0.0 ? std::fabs(std::log(got / want)) : 1e300;
      } else {
        const Real sc = w.listed(2178) && dms::given_finite(w.rentry(2178, k)) && w.rentry(2178, k) > 0.0
                            ? w.rentry(2178, k)
                            : std::max(1.0, std::fabs(want));
        e = std::fabs(got - want) / sc;
      }
    }
    const Real ratio = std::isfinite(e) ? e / a.limit : 1e300;
    if (!(e <= a.limit) && ratio >= worst) {
      worst = ratio, a.failed = Relation::DesignSpec, a.error = e, a.stage = k;
      a.spec = "DESIGN SPECIFICATION" + fmt::I(k, 3);
    }
  }
}

// The liquid-liquid K-value sets and stage codes the three-phase set-up left in the work area: the
// stage properties then give each such stage's second liquid the ratio it was solved with.
void kll_sets_of_the_run(Pass& p) {
  const Int at_code = KDXR_RDWRK2.i(rdwrk2::KLLOPT), at_basis = KDXR_RDWRK2.i(rdwrk2::KLL_BASIS),
            at_coef = KDXR_RDWRK2.i(rdwrk2::KLLCOF);
  const Int sets = KDXR_KDXKLL.i(1), items = TPSR_RD3X1.i(rd3x1::NENTRY), nc = p.ncl;
  // Stages of the user routine (code -2) need the codes even without a set.
  if (!p.three_phase || at_code < 1 || items < 1 || nc < 1) return;
  const Int* iw = reinterpret_cast<const Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1));
  const Real* rw = reinterpret_cast<const Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1));
  p.kllcode.assign(iw + at_code - 1, iw + at_code - 1 + items);
  if (sets < 1 || at_basis < 1 || at_coef < 1) return;
  p.kllbasis.assign(iw + at_basis - 1, iw + at_basis - 1 + sets);
  p.kllcoef.assign(rw + at_coef - 1, rw + at_coef - 1 + 4 * nc * sets);
}

}  // namespace

AuditResult end_of_run_audit(const AuditCall& c) {
  AuditResult a;
  if (c.intv == nullptr || c.realv == nullptr || c.idx == nullptr || c.blkctl == nullptr || c.rptopt == nullptr ||
      c.lintv < 1175 || c.intv[0] < 1)
    return a;
  const Saved saved(c);
  Pass p = pass_of(c);
  flags(p);
  components(p);
  remap_profiles(p, 0);
  const Int n = p.nstg, nc = std::max<Int>(p.ncl, 1), nf = std::max<Int>(p.nfeed, 1);
  // The solids' composition is read through a copy of its stored rows (a group a substream).
  const Int solids = p.nsolid >= 1 ? std::max<Int>(p.ncomp, 1) * std::max<Int>(KDXR_RDNSLD.i(words::NGROUP), 1) * n : 0;
  // The stage data, the efficiency tables and the stage properties of a three-phase column take
  // some 20 reals and 7 compositions a stage: a long column's outgrew six, and a column left
  // without its audit would have had its status stand unchecked.
  const Int length = 24 * (n + nf + 4) + 8 * nc * (n + nf + 4) + solids;
  Space space(length);
  if (space.handle != 0 && p.ncl >= 1) {
    p.scratch.base = &kdx::plex(space.offset);
    p.scratch.length = length;
    stage_data(p);
    if (p.stage_data) efficiency_tables(p);
    kll_sets_of_the_run(p);
    stage_properties(p);
    ErrorInput in;
    std::vector<Real> xsub;
    if (!p.scratch.exceeded() && error_input(p, in, xsub)) {
      a.audited = true;
      in.rate = rate_flags(p);
      a.m = max_final_errors(in);
      a.limit = std::max(kAuditMultiple * c.tol, kAuditFloor);
      judge_final_errors(a.m, c.tol, a);
      if (a.failed == Relation::Mass) {
        a.component = p.idxcl(a.m.mass_comp_index);
        a.component_id = a.m.mass_comp;
      }
      component_equilibrium(p, in, a);
      if (a.passed() && !(a.equilibrium <= a.limit)) {
        a.failed = Relation::Equilibrium, a.error = a.equilibrium, a.stage = a.equilibrium_stage;
        a.component = p.idxcl(a.equilibrium_comp);
        a.component_id = a.equilibrium_comp <= static_cast<Int>(in.ids.size())
                             ? in.ids[static_cast<size_t>(a.equilibrium_comp - 1)]
                             : std::string(8, ' ');
      }
      reaction_equilibrium(p, in, a);
      if (a.passed() && !(a.reaction <= a.limit)) {
        a.failed = Relation::Reaction, a.error = a.reaction, a.stage = a.reaction_stage;
        a.spec = "REACTION" + fmt::I(a.reaction_number, 3) +
                 (a.reaction_liquid == 1 && in.three_phase ? " IN LIQUID 1"
                  : a.reaction_liquid == 2                 ? " IN LIQUID 2"
                  : a.reaction_liquid == 4                 ? " IN THE OVERALL LIQUID"
                                                           : "");
      }
      salt_laws(p, in, a);
      if (a.passed() && !(a.salt <= a.limit)) {
        a.failed = Relation::Reaction, a.error = a.salt, a.stage = a.salt_stage;
        a.spec = "SALT" + fmt::I(a.salt_number, 3) + (a.salt_crystals ? " WITH CRYSTALS" : " WITHOUT CRYSTALS");
      }
      if (in.rate.size()) interface_equilibrium(p, in, a);
      if (a.passed() && !(a.interface <= a.limit)) {
        a.failed = Relation::Interface, a.error = a.interface, a.stage = a.interface_stage;
        a.component = a.interface_comp > 0 ? p.idxcl(a.interface_comp) : 0;
        a.component_id = a.interface_comp >= 1 && a.interface_comp <= static_cast<Int>(in.ids.size())
                             ? in.ids[static_cast<size_t>(a.interface_comp - 1)]
                             : std::string(8, ' ');
      }
      if (in.rate.size()) {
        rate_equations(a);
        if (a.passed() && !(a.rate_error <= a.rate_limit))
          a.failed = Relation::RateEquations, a.error = a.rate_error, a.limit = a.rate_limit, a.stage = 0;
      }
      if (a.passed()) {
        if (const Int s = trivial_stage(p, in); s > 0) a.failed = Relation::Trivial, a.stage = s, a.error = 1;
      }
      if (a.passed()) {
        Int q = 0;
        if (const Int s = trivial_liquid(p, in, q); s > 0)
          a.failed = Relation::Trivial, a.stage = s, a.error = 1, a.spec = q == 1 ? "LIQUID 1" : "LIQUID 2";
      }
      if (a.passed()) {
        Real t = 0;
        if (const Int s = unevaluated_stage(p, in, t); s > 0) a.failed = Relation::Unevaluated, a.stage = s, a.error = t;
      }
      if (a.passed()) {
        Int ph = 0;
        if (const Int s = rootless_stage(p, in, ph); s > 0) {
          a.failed = Relation::Rootless, a.stage = s, a.error = p.profile(107, p.nstg)(s);
          a.spec = ph == 1 ? "VAPOUR" : "LIQUID";
        }
      }
      if (a.passed()) trivial_split(p, in, a);
      if (a.passed()) liquid_liquid(p, in, a);
      if (a.passed()) free_water_saturation(p, in, a);
      if (a.passed()) salt_saturation(p, in, a);
      // The specifications are judged on a column whose equations hold.
      if (a.passed()) specifications_hold(c, a);
    }
  }
  remap_profiles(p, 1);
  saved.restore(c);
  return a;
}

void specifications_hold(const AuditCall& c, AuditResult& a) {
  if (c.intv == nullptr || c.realv == nullptr || c.lintv < 2238) return;
  const Words w{c};
  column_specs_hold(w, a);
  if (a.passed()) design_specs_hold(w, a);
}

void design_specifications_hold(const AuditCall& c, AuditResult& a) {
  if (c.intv == nullptr || c.realv == nullptr || c.lintv < 2238) return;
  design_specs_hold(Words{c}, a);
}

EfficiencyConflict efficiency_conflict(const RVec& l1, const RVec& l2, const RMat& e1, const RMat& e2, Int prefer) {
  EfficiencyConflict found;
  const Int n = std::min({l1.size(), l2.size(), e1.cols(), e2.cols()});
  if (e1.rows() != e2.rows() || e1.rows() < 1) return found;
  const auto judge = [&](Int j) {
    EfficiencyConflict c;
    const Real lt = std::max(l1(j), 0.0) + std::max(l2(j), 0.0);
    // A trace of a liquid is no second liquid the vapour has to meet.
    if (!(l1(j) > kTwoLiquids * lt && l2(j) > kTwoLiquids * lt)) return c;
    Real worst = kEfficienciesEqual;
    bool uniform = true;
    for (Int i = 1; i <= e1.rows(); ++i) {
      uniform = uniform && e1(i, j) == e1(1, j) && e2(i, j) == e2(1, j);
      const Real d = std::fabs(e1(i, j) - e2(i, j));
      if (d > worst) worst = d, c.stage = j, c.comp = i, c.e1 = e1(i, j), c.e2 = e2(i, j);
    }
    c.every_component = uniform;
    return c;
  };
  if (prefer >= 1 && prefer <= n) {
    if (const EfficiencyConflict c = judge(prefer); c.stage > 0) return c;
  }
  for (Int j = 1; j <= n; ++j)
    if (const EfficiencyConflict c = judge(j); c.stage > 0) return c;
  return found;
}

EfficiencyConflict efficiency_conflict_of_run(const AuditCall& c, Int prefer, std::string& id) {
  EfficiencyConflict found;
  id.clear();
  if (c.intv == nullptr || c.realv == nullptr || c.idx == nullptr || c.blkctl == nullptr || c.lintv < 1175 ||
      c.intv[0] < 1)
    return found;
  const Saved saved(c);
  Pass p = pass_of(c);
  flags(p);
  components(p);
  remap_profiles(p, 0);
  const Int n = p.nstg, nc = std::max<Int>(p.ncl, 1), length = 2 * nc * n + 2 * n + 16;
  Space space(length);
  if (p.three_phase && !p.free_water && space.handle != 0 && p.ncl >= 1) {
    p.scratch.base = &kdx::plex(space.offset);
    p.scratch.length = length;
    efficiency_tables(p);
    const RVec l1 = p.profile(110, n), l2 = p.profile(111, n);
    if (p.leffin && !p.scratch.exceeded() && p.refft2.cols() == n) {
      found = efficiency_conflict(l1, l2, p.refftb, p.refft2, prefer);
      if (found.stage > 0) id = rtrim(salt_name(p.idxcl(found.comp)));
    }
  }
  remap_profiles(p, 1);
  saved.restore(c);
  return found;
}

std::vector<std::string> efficiency_conflict_lines(const EfficiencyConflict& c, const std::string& id) {
  if (c.stage < 1) return {};
  const std::string six(6, ' ');
  const std::string what = c.every_component ? "" : " FOR " + id;
  return {six + "STAGE" + fmt::I(c.stage, 4) + " HOLDS TWO LIQUIDS WHOSE EFFICIENCIES DIFFER" + what + ":",
          six + "LIQUID 1" + fmt::F(c.e1, 9, 5) + ", LIQUID 2" + fmt::F(c.e2, 9, 5) + ". ITS ONE VAPOUR CANNOT",
          six + "MEET BOTH WHILE THE TWO LIQUIDS ARE IN EQUILIBRIUM WITH EACH OTHER:",
          six + "GIVE BOTH LIQUIDS ONE EFFICIENCY ON A STAGE THAT HOLDS TWO LIQUIDS."};
}

void keep_audit(const AuditResult& a) {
  auto& k = UU_KDXAUD;
  k = decltype(UU_KDXAUD){};
  k.set(uuaud::AUDITED, a.audited);
  if (!a.audited) return;
  k.i(uuaud::RELATION) = static_cast<Int>(a.failed);
  k.i(uuaud::STAGE) = a.stage, k.i(uuaud::COMP) = a.component;
  k.r(uuaud::ERROR) = a.error, k.r(uuaud::LIMIT) = a.limit;
  k.r(uuaud::DEW) = a.m.dew, k.i(uuaud::DEW_STAGE) = a.m.dew_stage;
  k.r(uuaud::BUBBLE) = a.m.bubble, k.i(uuaud::BUBBLE_STAGE) = a.m.bubble_stage;
  k.r(uuaud::MASS) = a.m.mass, k.i(uuaud::MASS_STAGE) = a.m.mass_stage;
  k.r(uuaud::ENERGY) = a.m.energy, k.i(uuaud::ENERGY_STAGE) = a.m.energy_stage;
  k.r(uuaud::EQUIL) = a.equilibrium, k.i(uuaud::EQUIL_STAGE) = a.equilibrium_stage;
  k.r(uuaud::INTERFACE) = a.interface, k.i(uuaud::INTERFACE_STAGE) = a.interface_stage;
  for (int q = 0; q < uuaud::LABEL_WORDS; ++q)
    k(uuaud::LABEL + q) = pack4(4 * size_t(q) < a.spec.size() ? std::string_view(a.spec).substr(4 * size_t(q), 4) : "");
}

AuditResult kept_audit() {
  const auto& k = UU_KDXAUD;
  AuditResult a;
  a.audited = k.on(uuaud::AUDITED);
  if (!a.audited) return a;
  const Int rel = k.i(uuaud::RELATION);
  a.failed = rel >= 1 && rel <= 18 ? static_cast<Relation>(rel) : Relation::None;
  a.spec = rtrim(unpack_words(&k(uuaud::LABEL), uuaud::LABEL_WORDS));
  a.stage = k.i(uuaud::STAGE), a.component = k.i(uuaud::COMP);
  if (a.component > 0) a.component_id = salt_name(a.component);
  a.error = k.r(uuaud::ERROR), a.limit = k.r(uuaud::LIMIT);
  a.multiple = a.failed == Relation::Mass || a.failed == Relation::Energy ? kBalanceMultiple : kAuditMultiple;
  a.m.dew = k.r(uuaud::DEW), a.m.dew_stage = k.i(uuaud::DEW_STAGE);
  a.m.bubble = k.r(uuaud::BUBBLE), a.m.bubble_stage = k.i(uuaud::BUBBLE_STAGE);
  a.m.mass = k.r(uuaud::MASS), a.m.mass_stage = k.i(uuaud::MASS_STAGE);
  a.m.energy = k.r(uuaud::ENERGY), a.m.energy_stage = k.i(uuaud::ENERGY_STAGE);
  a.equilibrium = k.r(uuaud::EQUIL), a.equilibrium_stage = k.i(uuaud::EQUIL_STAGE);
  a.interface = k.r(uuaud::INTERFACE), a.interface_stage = k.i(uuaud::INTERFACE_STAGE);
  return a;
}

std::string relation_name(Relation r) {
  switch (r) {
    case Relation::Dew: return "DEW POINT";
    case Relation::Bubble: return "BUBBLE POINT";
    case Relation::Mass: return "COMPONENT MASS BALANCE";
    case Relation::Energy: return "ENERGY BALANCE";
    case Relation::Trivial: return "TRIVIAL STAGE";
    case Relation::ColumnSpec: return "COLUMN SPECIFICATION";
    case Relation::DesignSpec: return "DESIGN SPECIFICATION";
    case Relation::Equilibrium: return "COMPONENT EQUILIBRIUM";
    case Relation::Saturation: return "SALT SATURATION";
    case Relation::Interface: return "INTERFACE EQUILIBRIUM";
    case Relation::RateEquations: return "RATE-BASED EQUATIONS";
    case Relation::Reaction: return "REACTION EQUILIBRIUM";
    case Relation::TrivialSplit: return "TRIVIAL LIQUID SPLIT";
    case Relation::LiquidStability: return "LIQUID STABILITY";
    case Relation::LiquidEquilibrium: return "LIQUID-LIQUID EQUILIBRIUM";
    case Relation::FreeWater: return "FREE WATER";
    case Relation::Unevaluated: return "STAGE STATE";
    case Relation::Rootless: return "STAGE PHASE";
    case Relation::None: break;
  }
  return "";
}

// The characters of one message line (the history's records).
constexpr size_t kAuditLineLength = 80;

std::vector<std::string> audit_lines(const AuditResult& a) {
  const std::string six(6, ' ');
  if (a.passed()) return {};
  if (a.failed == Relation::Trivial && !a.spec.empty())
    return {six + "FINAL CHECK FAILED: STAGE" + fmt::I(a.stage, 4) + " HAS K = 1 FOR EVERY COMPONENT OF " + a.spec + ",",
            six + "ITS " + a.spec + " EQUAL TO ITS VAPOUR (A TRIVIAL SOLUTION, NOT A COLUMN)."};
  if (a.failed == Relation::Trivial)
    return {six + "FINAL CHECK FAILED: STAGE" + fmt::I(a.stage, 4) + " HAS K = 1 FOR EVERY COMPONENT,",
            six + "ITS LIQUID EQUAL TO ITS VAPOUR (A TRIVIAL SOLUTION, NOT A COLUMN)."};
  if (a.failed == Relation::Unevaluated)
    return {six + "FINAL CHECK FAILED: STAGE" + fmt::I(a.stage, 4) + " CANNOT BE EVALUATED AT ITS FINAL STATE,",
            six + "TEMPERATURE " + fmt::E(a.error, 12, 5) + " K: ITS EQUILIBRIUM AND ENERGY BALANCE FAIL."};
  if (a.failed == Relation::Rootless)
    return {six + "FINAL CHECK FAILED: STAGE" + fmt::I(a.stage, 4) + "'S " + a.spec + " HAS NO ROOT OF ITS OWN AT",
            six + "TEMPERATURE " + fmt::E(a.error, 12, 5) + " K: NO " + a.spec + " OF ITS COMPOSITION EXISTS THERE",
            six + "(PAST ITS CRITICAL POINT OR OUTSIDE ITS PHASE ENVELOPE), SO THE STAGE",
            six + "IS NO EQUILIBRIUM STAGE."};
  // A three-phase column's row: a stage, or the decanter of a stage.
  const std::string row = (a.spec.empty() ? "" : a.spec + " OF ") + "STAGE" + fmt::I(a.stage, 4);
  if (a.failed == Relation::TrivialSplit)
    return {six + "FINAL CHECK FAILED: " + row + " HOLDS TWO EQUAL LIQUIDS:",
            six + "THEIR MOLE FRACTIONS DIFFER BY" + fmt::E(a.error, 12, 5) + " AT MOST, WITHIN" + fmt::E(a.limit, 12, 5) +
                ",",
            six + "ONE LIQUID COUNTED TWICE: A TRIVIAL SPLIT, NOT LIQUID-LIQUID EQUILIBRIUM."};
  if (a.failed == Relation::LiquidStability)
    return {six + "FINAL CHECK FAILED: " + row + " HOLDS AN UNSTABLE LIQUID:",
            six + "IT SPLITS INTO TWO LIQUIDS OF LOWER GIBBS ENERGY, THE NEW ONE A SHARE OF",
            six + fmt::E(a.error, 12, 5) + " OF IT, ABOVE" + fmt::E(a.limit, 12, 5) + "."};
  if (a.failed == Relation::FreeWater)
    return {six + "FINAL CHECK FAILED: FREE WATER ERROR" + fmt::E(a.error, 12, 5) + " AT " + row + ":",
            six + "IT HOLDS NO FREE WATER, YET ITS WATER'S FUGACITY EXCEEDS PURE WATER'S",
            six + "BY THAT SHARE, ABOVE" + fmt::E(a.limit, 12, 5) + ": FREE WATER SHOULD HAVE FORMED."};
  if (a.failed == Relation::LiquidEquilibrium) {
    std::string id = a.component_id;
    while (!id.empty() && id.back() == ' ') id.pop_back();
    return {six + "FINAL CHECK FAILED: LIQUID-LIQUID EQUILIBRIUM ERROR" + fmt::E(a.error, 12, 5),
            six + "AT " + row + ", COMPONENT " + id + " (LN X*GAMMA, LIQUID 1 LESS LIQUID 2),",
            six + "EXCEEDS" + fmt::E(a.limit, 12, 5) + " (" + fmt::I(static_cast<Int>(a.multiple), 0) +
                " TIMES THE OUTSIDE-LOOP TOLERANCE)."};
  }
  if (a.failed == Relation::Saturation)
    return {six + "FINAL CHECK FAILED: THE LIQUID OF STAGE" + fmt::I(a.stage, 4) + " IS SUPERSATURATED IN " + a.spec +
                ":",
            six + "LN(ION ACTIVITY PRODUCT/SOLUBILITY PRODUCT) =" + fmt::E(a.error, 12, 5) + ", AND THE COLUMN",
            six + "HAS NO SOLID PHASE TO TAKE THE SALT OUT OF THE LIQUID."};
  if (a.failed == Relation::ColumnSpec || a.failed == Relation::DesignSpec) {
    const std::string what = a.failed == Relation::ColumnSpec ? "COLUMN SPECIFICATION " + a.spec : a.spec;
    return {six + "FINAL CHECK FAILED: " + what + " MISSED BY" + fmt::E(a.error, 12, 5),
            six + "EXCEEDS" + fmt::E(a.limit, 12, 5) + " (" + fmt::I(static_cast<Int>(kAuditMultiple), 0) +
                " TIMES THE OUTSIDE-LOOP TOLERANCE)."};
  }
  if (a.failed == Relation::RateEquations) {
    std::vector<std::string> lines{six + "FINAL CHECK FAILED: RATE-BASED EQUATIONS ERROR" + fmt::E(a.error, 12, 5),
                                   six + "EXCEEDS" + fmt::E(a.limit, 12, 5) + " (THE FILM RATE EQUATIONS DO NOT HOLD,",
                                   six + "WHATEVER THE RATE-BASED TOLERANCE).",
                                   six + "THE CHECK HOLDS THEM TO 100 TIMES RB-TOL, NEVER MORE THAN 1E-4;"};
    // A loose RB-TOL stops the solve at an error the capped check refuses (even at its start):
    // the tolerance that meets it is the user's to set.
    if (a.limit >= kRateEquationsCap)
      lines.push_back(six + "AN RB-TOL OF 1E-6 OR BELOW LETS THE SOLVE MEET IT.");
    else
      lines.back().back() = '.';
    return lines;
  }
  // Three lines: a message line holds 80 characters.
  if (a.failed == Relation::Reaction)
    return {six + "FINAL CHECK FAILED: REACTION EQUILIBRIUM ERROR" + fmt::E(a.error, 12, 5) + " AT STAGE" +
                fmt::I(a.stage, 4) + ",",
            six + a.spec + " EXCEEDS" + fmt::E(a.limit, 12, 5) + " IN LN K",
            six + "(" + fmt::I(static_cast<Int>(a.multiple), 0) + " TIMES THE OUTSIDE-LOOP TOLERANCE)."};
  const std::string head = six + "FINAL CHECK FAILED: " + relation_name(a.failed) + " ERROR" + fmt::E(a.error, 12, 5) +
                           " AT STAGE" + fmt::I(a.stage, 4);
  const std::string exceeds = six + "EXCEEDS" + fmt::E(a.limit, 12, 5) + " (" +
                              fmt::I(static_cast<Int>(a.multiple), 0) + " TIMES THE OUTSIDE-LOOP TOLERANCE).";
  if (a.component == 0) return {head, exceeds};
  std::string id = a.component_id;
  while (!id.empty() && id.back() == ' ') id.pop_back();
  // A message line holds 80 characters: a component that does not fit takes a line of its own
  // rather than being cut off the history's copy.
  if (head.size() + 12 + id.size() <= kAuditLineLength) return {head + ", COMPONENT " + id, exceeds};
  return {head + ",", six + "COMPONENT " + id + ",", exceeds};
}

}  // namespace kdx::report
