// VTF_RD3SET: the one entry through which the rate-based solve and its equation-oriented pass
// reach the structure of the rate-based Newton system: a request code picks one service.
//
// In:     the 29 arguments of the rate-based solve (structure.h); TPSR_RD3X1 word 6 (NSEG) and
//         VTF_VTFWRK word 22 (the row-start list in IWORK) for the order vector; the column the
//         services walk: gathered from the offset records on every call (gather.h), or the one a
//         test installed (install_column).
// Out:    what the service of the request writes; request 0 also leaves the row starts of every
//         position at IWORK[VTF_VTFWRK 22] and the unknown starts at IWORK[KDXR_RDREAC 8].
// Status: ISTAT 0 on entry and for codes that do nothing (9, negative, above 11); then the
//         service's: 1 a count disagrees with the dimensions; the not-built status (with its
//         message) for a service, or a quantity of the column state, that is not built;
//         kPropertyStop (message 7191) when the residual or Jacobian rows met a phase the property
//         system refused. Request 10 (scaling),
//         which no solve issues, fails with its message instead of ending the process.
// Kept:   the installed column; VTF_VTFWRK word 15 (the scratch top) is raised during residual
//         and Jacobian requests and always has its entry value again on return.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/dms/words.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/du/records.h"
#include "src/ratebased/correlations/properties.h"
#include "src/ratebased/ratebased.h"
#include "src/ratebased/residuals/vtrd3res.h"
#include "src/ratebased/structure/gather.h"
#include "src/ratebased/structure/structure.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/store.h"

namespace kdx::vt {
namespace {

Column* installed = nullptr;
Equations* equations = nullptr;

enum Request : Int {
  kDims = 0, kNames = 1, kPack = 2, kPattern = 3, kUnpack = 4, kResiduals = 5, kJacobian = 6, kOrder = 7,
  kPrint = 8, kNothing = 9, kScale = 10, kRecords = 11
};

IVec ivec_at(Int* base, Int off, Int n) { return base && off >= 1 && n > 0 ? IVec(base + off - 1, n) : IVec(); }

// Scratch the residual and Jacobian services keep above the top while they run.
Int residual_scratch(Int n) { return 3 * n * n + 35 * n + 14; }
Int jacobian_scratch(Int n, const Int* intv) {
  const Int nfd = TPSR_RDR3X1.i(rdr3x1::NFEED), nt = KDXR_RDNSLD.i(words::NCTOT);
  return 2 * n * n * n + 15 * n * n + 61 * n + 34 + 2 * nfd * (nt + 1) * (nt + 2) + UU_RDREA2.i(13) +
         (intv ? intv[587 - 1] : 0);
}

// Request 0 hands its position starts to the later requests through the work area.
void store_starts(const Layout& lay, const Counts& c, Int* iwork) {
  const Int n = lay.shape().nseg() + 1;
  if (const IVec rows = ivec_at(iwork, VTF_VTFWRK.i(vtfwrk::EQSTART), n); rows.size())
    for (Int k = 1; k <= n && k <= Int(c.eqstart.size()); ++k) rows(k) = c.eqstart[size_t(k - 1)];
  if (const IVec vars = ivec_at(iwork, KDXR_RDREAC.i(rdreac::IPOSTG), n); vars.size())
    for (Int k = 1; k <= n; ++k) vars(k) = lay.positions().base.at(size_t(k));
}

// Requests that walk the column.
// The solver arrays of requests 5, 6 and 11, and the REALV the records read.
struct RecordArgs {
  Int* kind;
  Int* type;
  Real* scale;
  const Real* realv;
  Real* f;
  Real* ajac;
};

Int column_request(Column& col, Int code, Int& nvar, Real* x, Real* up, Real* lo, Real* step, Word* varnam,
                   Int& neqn, Word* eqnnam, Int& nnz, Int* irow, Int* jcol, Int* iwork, const RecordArgs& rec,
                   const Areas* areas = nullptr) {
  const Layout& lay = *col.lay;
  const auto rv = [](Real* p, Int n) { return p && n > 0 ? RVec(p, n) : RVec(); };
  const auto iv = [](Int* p, Int n) { return p && n > 0 ? IVec(p, n) : IVec(); };
  Int st = 0;
  switch (code) {
    case kDims:
      st = VTF_RD3DIM(lay, nvar, neqn, nnz);
      store_starts(lay, count(lay), iwork);
      return st;
    case kNames: VTF_RD3NAM(lay, nvar, varnam, neqn, eqnnam, st); return st;
    case kPattern: VTF_RD3SPR(lay, nnz, iv(irow, nnz), iv(jcol, nnz), neqn, st); return st;
    case kPack:
      if (!col.values || !col.scales) return not_built("VTRD3VTX", "THE RATE-BASED COLUMN STATE");
      // A quantity the state cannot give fails the request as surely as a miscount.
      if (const Int nb =
              VTF_RD3VTX(lay, *col.scales, *col.values, nvar, rv(x, nvar), rv(up, nvar), rv(lo, nvar), rv(step, nvar), st);
          nb != 0)
        return nb;
      return st;
    case kUnpack:
      if (!col.values || !col.scales) return not_built("VTRD3XTV", "THE RATE-BASED COLUMN STATE");
      if (const Int nb = VTF_RD3XTV(lay, *col.scales, *col.values, nvar, rv(x, nvar), st); nb != 0) return nb;
      if (areas)
        if (const Int ex = exchanger_duties(lay, *areas); ex != 0) return ex;
      return st;
    case kResiduals:
      if (!col.values) return not_built("VTRD3RES", "THE RATE-BASED COLUMN STATE");
      // A test's own equations stand in for the block's; the block's are read from its arrays.
      if (equations) return equations->residuals(lay, *col.values, rv(x, nvar), rv(rec.f, neqn));
      if (areas) return VTF_RD3RES(lay, *areas, neqn, rv(x, nvar), rv(rec.f, neqn));
      return not_built("VTRD3RES", "RATE-BASED RESIDUALS OF A COLUMN WITHOUT BLOCK ARRAYS");
    case kJacobian:
      if (!col.values) return not_built("VTRD3JAC", "THE RATE-BASED COLUMN STATE");
      if (equations) return equations->jacobian(lay, *col.values, rv(x, nvar), rv(rec.ajac, nnz));
      if (areas) return VTF_RD3JAC(lay, *areas, neqn, nnz, rv(x, nvar), rv(rec.ajac, nnz));
      return not_built("VTRD3JAC", "A RATE-BASED JACOBIAN OF A COLUMN WITHOUT BLOCK ARRAYS");
    default:
      VTF_RD3VR1(lay, VrScales::read(), rec.realv, nvar, iv(rec.kind, nvar), iv(rec.type, nvar), rv(rec.scale, nvar), st);
      return st;
  }
}

// The columns of the inlet streams' unknowns by central differences of the residuals: a feed
// reaches the balances through its split at the stage, which only a flash of the perturbed feed
// gives (a feed the system flashes itself has its own flash unknowns, whose entries are
// analytic). Every other entry stays the analytic one; the state is put back at x. A flow or
// fraction that a central step would take below zero (an absent component) is differenced on
// its own side, to second order: the flash is never asked about a negative feed that the
// column does not have. A component a feed the block splits does not carry at all keeps the
// entries the walk gave its column: its split moves nothing with it (an ion added to a gas
// without water has no flash to difference).
Int inlet_columns(Gathered& g, const Areas& a, Int nvar, Int neqn, Int nnz, Real* x, Real* ajac) {
  const Layout& lay = *g.lay;
  const Shape& sh = g.sh;
  if (!sh.sv || !sh.inlets || sh.nin < 1 || !x || !ajac || nvar < 1 || neqn < 1) return 0;
  struct Differenced : Sink {
    const Shape* sh = nullptr;
    const Lists* ls = nullptr;
    std::vector<bool> by_diff, nonnegative, split_component;
    void var(const Item& e) override {
      by_diff.push_back(e.kind == K::STRIN);
      nonnegative.push_back(e.kind == K::STRIN && (sh->forma ? e.b == 1 || e.b >= 6 : e.b <= sh->nctot + 1));
      const bool component = sh->forma ? e.b >= 6 : e.b <= sh->nctot;
      const bool flashed = sh->ffo && e.a >= 1 && e.a <= Int(ls->infl.size()) && ls->infl[size_t(e.a - 1)] != 0;
      split_component.push_back(e.kind == K::STRIN && component && !flashed);
    }
  } dv;
  dv.sh = &sh;
  dv.ls = &lay.lists();
  lay.variables(dv);
  const Int first = sh.offs_var + 1, last = sh.offs_var + Int(dv.by_diff.size());
  std::vector<Int> rows(size_t(nnz), 0), cols(size_t(nnz), 0);
  Int st = 0;
  VTF_RD3SPR(lay, nnz, IVec(rows.data(), nnz), IVec(cols.data(), nnz), neqn, st);
  if (st != 0) return st;
  const RVec xv(x, nvar);
  std::vector<Real> fp(static_cast<size_t>(neqn), 0.0), fm = fp, f0;
  const auto eval = [&](std::vector<Real>& f) {
    Int s2 = 0;
    if (const Int nb = VTF_RD3XTV(lay, g.scales, *g.values, nvar, xv, s2); nb != 0 || s2 != 0) return nb ? nb : s2;
    inlet_split(lay, a);
    return VTF_RD3RES(lay, a, neqn, xv, RVec(f.data(), neqn));
  };
  for (Int c = first; c <= last; ++c) {
    const Int k = c - sh.offs_var;
    if (!dv.by_diff[size_t(k - 1)]) continue;
    if (std::none_of(cols.begin(), cols.end(), [c](Int v) { return v == c; })) continue;
    const Real x0 = xv(k), h = 1.0e-4 * std::max(std::fabs(x0), 0.01);
    if (dv.split_component[size_t(k - 1)] && x0 == 0.0) continue;
    const bool one_sided = dv.nonnegative[size_t(k - 1)] && x0 >= 0.0 && x0 - h < 0.0;
    if (one_sided && f0.empty()) {
      f0.assign(size_t(neqn), 0.0);
      st = eval(f0);
      if (st != 0) break;
    }
    xv(k) = x0 + h;
    st = eval(fp);
    xv(k) = one_sided ? x0 + 2 * h : x0 - h;
    if (st == 0) st = eval(fm);
    xv(k) = x0;
    if (st != 0) break;
    for (Int e = 0; e < nnz; ++e) {
      if (cols[size_t(e)] != c) continue;
      const size_t r = size_t(rows[size_t(e)] - 1);
      ajac[e] = one_sided ? (4 * fp[r] - 3 * f0[r] - fm[r]) / (2 * h) : (fp[r] - fm[r]) / (2 * h);
    }
  }
  const Int back = eval(fp);
  return st != 0 ? st : back;
}

// The column of the block's own arrays, gathered afresh for this call. A ratio scale packing
// completed is kept in its record, so that unpacking and the next packing use the same one.
Int gathered_request(const Areas& a, Int code, Int& nvar, Real* x, Real* up, Real* lo, Real* step, Word* varnam,
                     Int& neqn, Word* eqnnam, Int& nnz, Int* irow, Int* jcol, const RecordArgs& rec) {
  // A block whose rate-based arrays were never laid out (no positions, no position flags) has
  // no column to walk: an empty system would read as solved.
  if (TPSR_RD3X1.i(rd3x1::NENTRY) < 1 || VT_VTIDX1.i(vtidx1::RB_STAGE) < 1 || !a.intv || !a.realv || !a.iwork ||
      !a.rwork) {
    message(name8("VTRD3SET"), 2, 1, block_level(), {"      THE RATE-BASED COLUMN ARRAYS ARE NOT SET UP."});
    return 1;
  }
  Gathered g(a);
  Column col{g.lay.get(), g.values.get(), &g.scales};
  // The outlet streams are packed as the stage profiles make them.
  if (code == kPack && g.sh.sv) g.scales.omax = outlet_states(*g.lay, a);
  if (code == kPack) flash_feeds(*g.lay, a);
  const Int st =
      column_request(col, code, nvar, x, up, lo, step, varnam, neqn, eqnnam, nnz, irow, jcol, a.iwork, rec, &a);
  if (code == kUnpack && st == 0) inlet_split(*g.lay, a);
  if (code == kJacobian && st == 0 && !equations) return inlet_columns(g, a, nvar, neqn, nnz, x, rec.ajac);
  if (code == kPack) {
    const Real rmiss = g.ls.rmiss;
    // A ratio scale left at zero or at the marker takes the one the scales found.
    const auto unset = [rmiss](Real s) { return !dms::positive_below_marker(s, rmiss); };
    if (unset(DU_RDREA4.r(16)) && dms::below_marker(g.scales.RR, rmiss)) DU_RDREA4.r(16) = g.scales.RR;
    if (unset(DU_RDREA4.r(17)) && dms::below_marker(g.scales.BR, rmiss)) DU_RDREA4.r(17) = g.scales.BR;
  }
  return st;
}

// Request 8: the progress print over the block's located arrays.
void print_request(Int* intv, Real* realv, Int* iwork, Real* rwork, Int& mode, Int& spare, Int& iter, Real& err) {
  const Int imiss = DMS_GLOBAL.i(dmsw::IMISS);
  const auto at = [imiss](Int pos) { return dms::position_given(pos, imiss); };
  const auto iw = [&](int w) { return iwork && at(KDXR_RDWORK.i(w)) ? iwork + KDXR_RDWORK.i(w) - 1 : nullptr; };
  const auto rw = [&](int w) { return rwork && at(KDXR_RDWORK.i(w)) ? rwork + KDXR_RDWORK.i(w) - 1 : nullptr; };
  const auto rv = [&](int w) { return realv && at(VT_VTIDX1.i(w)) ? realv + VT_VTIDX1.i(w) - 1 : nullptr; };
  const auto store = [&](int w) { return at(VT_VTIDX1.i(w)) ? &plex(VT_VTIDX1.i(w)).r : nullptr; };
  Int* clist = intv && at(KDXR_RDINDX.i(kdx::rdindx::COMPS)) ? intv + KDXR_RDINDX.i(kdx::rdindx::COMPS) - 1 : nullptr;
  VTIPRT(mode, spare, iter, err, iw(rdwork::OUT1_START), rw(rdwork::OUT1_FRAC), iw(rdwork::OUTV_START),
         rw(rdwork::OUTV_FRAC), rv(5), rv(6), rv(20), rv(21), rv(18), rv(19), rv(1), rv(2), rv(3), rv(26), rv(7), rv(4),
         rv(8), rv(12), rv(10), rv(15), rv(51), rv(24), rv(29), rv(52), rv(25), rv(30), rv(53), rv(22), rv(55), rv(54),
         rv(23), rv(56), rv(57), rw(rdwork::HL1), rw(rdwork::HV), rv(80), rv(27), rv(28), store(61), store(62),
         store(63), store(59), store(60), store(64), clist, iw(rdwork::OUT1_TO), realv);
}

}  // namespace

void install_column(Column* c) { installed = c; }
void install_equations(Equations* e) { equations = e; }

}  // namespace kdx::vt

namespace kdx {

void VTF_RD3SET(Int& nvar, Real* x, Real* up, Real* lo, Real* step, Word* varnam, Int& neqn, Real* f, Word* eqnnam,
                Int& nnz, Int* irow, Int* jcol, Int* iorder, Real* ajac, Int* vrkind, Int* vrtype, Real* vrscal,
                Int* intv, Real* realv, Int* iwork, Real* rwork, Int& trace, Int& spare, Int& iter, Real& err,
                Int& icflag, Int& istat, Word*, Word*) {
  istat = 0;
  const Int code = icflag;
  if (code < vt::kDims || code > vt::kRecords || code == vt::kNothing) return;
  const Int top = VTF_VTFWRK.i(vtfwrk::SCRATCH), n = TPSR_RD3X1.i(rd3x1::NC);
  switch (code) {
    case vt::kOrder: {
      const Int nseg = TPSR_RD3X1.i(rd3x1::NENTRY);
      const IVec p = vt::ivec_at(iwork, VTF_VTFWRK.i(vtfwrk::EQSTART), nseg + 1);
      std::vector<Int> start(p.begin(), p.end());
      vt::VTMARK(neqn, start, iorder && neqn > 0 ? IVec(iorder, neqn) : IVec());
      return;
    }
    case vt::kResiduals: VTF_VTFWRK.i(vtfwrk::SCRATCH) = top + vt::residual_scratch(n); break;
    case vt::kJacobian: VTF_VTFWRK.i(vtfwrk::SCRATCH) = top + vt::jacobian_scratch(n, intv); break;
    case vt::kPrint: vt::print_request(intv, realv, iwork, rwork, trace, spare, iter, err); return;
    case vt::kScale:
      message(name8("VTRD3SET"), 2, 1, block_level(), {"vtf_rd3set - ICFLAG=10/Scale is not implemented"});
      istat = 1;
      return;
    default: break;
  }
  const bool rows = code == vt::kResiduals || code == vt::kJacobian;
  if (rows) vt_property_watch_clear();
  {
    const vt::RecordArgs rec{vrkind, vrtype, vrscal, realv, f, ajac};
    istat = vt::installed ? vt::column_request(*vt::installed, code, nvar, x, up, lo, step, varnam, neqn, eqnnam, nnz,
                                               irow, jcol, iwork, rec)
                          : vt::gathered_request(vt::Areas{intv, realv, iwork, rwork}, code, nvar, x, up, lo, step,
                                                 varnam, neqn, eqnnam, nnz, irow, jcol, rec);
  }
  // A phase the property system refused left NaN in the rows: the solve stops naming it, as its
  // request's failure, instead of iterating on values that cannot converge.
  if (const PropertyWatch& w = vt_property_watch(); rows && istat == 0 && w.fault.status < 0)
    istat = colstate::property_failure(code == vt::kResiduals ? "VTRD3RES" : "VTRD3JAC", w.stage, w.fault.liquid,
                                       w.fault.t, w.fault.p, w.fault.status, -46);
  VTF_VTFWRK.i(vtfwrk::SCRATCH) = top;
}

}  // namespace kdx
