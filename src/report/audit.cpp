// end_of_run_audit: the check a solve passes before its status of 0 stands. The stored final
// profiles are read as the report pass reads them; the stage equilibrium relations (with their
// vaporization or Murphree efficiencies), component balances (with reaction generation) and
// energy balances are recomputed by the report's final-error audit, and a stage whose liquid
// and vapour came out as one phase (every K-value 1) is found.
//   In: AuditCall. Out: AuditResult, the worst relation beyond its limit with where it occurs.
//   Status: none. Kept state: none; every word the report's prologue sets is put back.
#include "src/report/audit.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/uu/uu.h"
#include "src/report/pass.h"
#include "src/shared/chkslt.h"

namespace kdx::report {

namespace {

// A stage is one phase in two when every K-value is within this of 1 and the phases' mole
// fractions agree to within the second.
constexpr Real kTrivialK = 1e-3, kTrivialX = 1e-4;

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

// A stage holding both phases whose phases are one: K = 1 and x = y for every component.
Int trivial_stage(const Pass& p, const ErrorInput& in) {
  if (p.ncl < 2) return 0;
  for (Int j = 1; j <= p.nstg; ++j) {
    if (!(in.l(j) > p.floor && in.v(j) > p.floor)) continue;
    bool one = true;
    for (Int i = 1; i <= p.ncl && one; ++i)
      one = std::abs(in.k(i, j) - 1) < kTrivialK && std::abs(in.x(i, j) - in.y(i, j)) < kTrivialX;
    if (one) return j;
  }
  return 0;
}

// The worst relation beyond its limit, measured by how far beyond.
void judge(const MaxErrors& m, AuditResult& a) {
  struct Candidate {
    Relation r;
    Real e;
    Int stage;
  };
  const Candidate all[] = {{Relation::Mass, m.balances ? m.mass : 0.0, m.mass_stage},
                           {Relation::Energy, m.balances ? m.energy : 0.0, m.energy_stage},
                           {Relation::Dew, m.dew, m.dew_stage},
                           {Relation::Bubble, m.bubble, m.bubble_stage}};
  Real worst = 1;
  for (const auto& c : all) {
    // An error that is not a number fails as surely as a large one.
    const bool bad = !(c.e <= a.limit);
    const Real ratio = std::isfinite(c.e) ? c.e / a.limit : 1e300;
    if (bad && ratio >= worst) worst = ratio, a.failed = c.r, a.error = c.e, a.stage = c.stage;
  }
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
  Space space(20 * (n + nf + 4) + 6 * nc * (n + nf + 4));
  if (space.handle != 0 && p.ncl >= 1) {
    p.scratch.base = &dms::plex(space.offset);
    p.scratch.length = 20 * (n + nf + 4) + 6 * nc * (n + nf + 4);
    stage_data(p);
    if (p.stage_data) efficiency_tables(p);
    stage_properties(p);
    ErrorInput in;
    std::vector<Real> xsub;
    if (!p.scratch.exceeded() && error_input(p, in, xsub)) {
      a.audited = true;
      a.m = max_final_errors(in);
      a.limit = std::max(kAuditMultiple * c.tol, kAuditFloor);
      judge(a.m, a);
      if (a.failed == Relation::Mass) {
        a.component = p.idxcl(a.m.mass_comp_index);
        a.component_id = a.m.mass_comp;
      }
      if (a.passed()) {
        if (const Int s = trivial_stage(p, in); s > 0) a.failed = Relation::Trivial, a.stage = s, a.error = 1;
      }
    }
  }
  remap_profiles(p, 1);
  saved.restore(c);
  return a;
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
}

AuditResult kept_audit() {
  const auto& k = UU_KDXAUD;
  AuditResult a;
  a.audited = k.on(uuaud::AUDITED);
  if (!a.audited) return a;
  const Int rel = k.i(uuaud::RELATION);
  a.failed = rel >= 1 && rel <= 5 ? static_cast<Relation>(rel) : Relation::None;
  a.stage = k.i(uuaud::STAGE), a.component = k.i(uuaud::COMP);
  if (a.component > 0) a.component_id = salt_name(a.component);
  a.error = k.r(uuaud::ERROR), a.limit = k.r(uuaud::LIMIT);
  a.m.dew = k.r(uuaud::DEW), a.m.dew_stage = k.i(uuaud::DEW_STAGE);
  a.m.bubble = k.r(uuaud::BUBBLE), a.m.bubble_stage = k.i(uuaud::BUBBLE_STAGE);
  a.m.mass = k.r(uuaud::MASS), a.m.mass_stage = k.i(uuaud::MASS_STAGE);
  a.m.energy = k.r(uuaud::ENERGY), a.m.energy_stage = k.i(uuaud::ENERGY_STAGE);
  return a;
}

std::string relation_name(Relation r) {
  switch (r) {
    case Relation::Dew: return "DEW POINT";
    case Relation::Bubble: return "BUBBLE POINT";
    case Relation::Mass: return "COMPONENT MASS BALANCE";
    case Relation::Energy: return "ENERGY BALANCE";
    case Relation::Trivial: return "TRIVIAL STAGE";
    case Relation::None: break;
  }
  return "";
}

std::vector<std::string> audit_lines(const AuditResult& a) {
  const std::string six(6, ' ');
  if (a.passed()) return {};
  if (a.failed == Relation::Trivial)
    return {six + "FINAL CHECK FAILED: STAGE" + fmt::I(a.stage, 4) + " HAS K = 1 FOR EVERY COMPONENT,",
            six + "ITS LIQUID EQUAL TO ITS VAPOUR (A TRIVIAL SOLUTION, NOT A COLUMN)."};
  std::string where = "AT STAGE" + fmt::I(a.stage, 4);
  if (a.component != 0) {
    std::string id = a.component_id;
    while (!id.empty() && id.back() == ' ') id.pop_back();
    where += ", COMPONENT " + id;
  }
  return {six + "FINAL CHECK FAILED: " + relation_name(a.failed) + " ERROR" + fmt::E(a.error, 12, 5) + " " + where,
          six + "EXCEEDS" + fmt::E(a.limit, 12, 5) + " (" + fmt::I(static_cast<Int>(kAuditMultiple), 0) +
              " TIMES THE OUTSIDE-LOOP TOLERANCE)."};
}

}  // namespace kdx::report
