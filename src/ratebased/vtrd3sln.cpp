// VTF_RD3SLN: the rate-based column answering an engine that solves the flowsheet itself. Each
// request flag of the engine (names, unknowns out, variable records, pattern, residuals,
// Jacobian, results) becomes the dispatcher's requests over vectors laid out afresh in the
// block's work areas; the results request then repairs the unknowns handed back and turns them
// into the arrays the run's results read. No Newton step is taken here.
//
// In:     the driver's arrays (VtDriverArgs); UU_STEXTR words 4, 6-11; the solver vectors located
//         by KDXR_RDWRKE 1-14; vtgpar::TRACE, PRINT; the profiles located by VT_VTIDX1 and
//         KDXR_RDINDX; KDXR_KDXRC9 9, 10 (the engine's tolerances for negative values).
// Out:    the engine's vectors; KDXR_RDEXT1 2, 3 and rdrea2::NVAR, NNZ (the sizes); VTF_VTFWRK 1-15,
//         22, 23; on the results request the repaired profiles and the arrays of vtslv_results.
// Status: the dispatcher's status is not examined: an unbuilt or failing service has left its own
//         status and message in word 7 of UU_KDXRC1. A repair of a negative value (messages 4-10,
//         "RD3SLN") sets -36 when its message is written.
// Kept:   none; words 8 and 9 of UU_KDXRC1 and word 105 of KDXR_RDSOLV get their entry values back.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/initv.h"
#include "engine/dms/given.h"
#include "engine/du/column.h"
#include "engine/numerics/numerics.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/ratebased/ratebased.h"
#include "src/ratebased/structure/structure.h"
#include "src/ratebased/vtrd3slv.h"
#include "src/records/ratebased.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "src/shared/not_built.h"
#include "src/shared/store.h"
#include "src/shared/weights.h"

namespace kdx {
namespace {

// 1P,G11.4, the edit of every repaired value.
std::string g11(Real v) { return fmt::G(v, 11, 4, 1); }

class Service {
 public:
  explicit Service(VtDriverArgs& d)
      : d_(d), at_(d), iwork_(reinterpret_cast<Int*>(d.iplex)), rwork_(reinterpret_cast<Real*>(d.rplex)),
        imiss_(DMS_GLOBAL.i(dmsw::IMISS)), rmiss_(DMS_RGLOB.r(dmsw::RMISS)) {}
  void run();

 private:
  Real* rw(int w) const { return rwork_ && KDXR_RDWRKE.i(w) >= 1 ? rwork_ + KDXR_RDWRKE.i(w) - 1 : nullptr; }
  Int* iw(int w) const { return iwork_ && KDXR_RDWRKE.i(w) >= 1 ? iwork_ + KDXR_RDWRKE.i(w) - 1 : nullptr; }
  Int request(Int code, Int trace);
  void entry();
  void lay_out();
  void split_coefficients();
  void requests();
  void results();
  void clip_feed_fractions();
  void repair(Int k);
  void where(Int k, std::string& tail, bool stage_only_vapour) const;
  void repaired(Int number, const std::string& first, const std::string& second);
  void final_print();

  VtDriverArgs& d_;
  VtArrays at_;
  Int* iwork_;
  Real* rwork_;
  Int imiss_;
  Real rmiss_;
  Int nvar_ = 0, neqn_ = 0, count_ = 0;
  Int r8_ = 0, r9_ = 0, r105_ = 0;
  bool printed_ = false;
};

// One request of the dispatcher over the engine's vectors. For the dimension request every
// vector is a dummy.
Int Service::request(Int code, Int trace) {
  Int st = 0, iter = UU_KDXRC1.i(uurc1::INNER), nnz = UU_RDREA2.i(2);
  Real err = KDXR_RDREA7.r(5);
  Word dummy{};
  const bool dims = code == 0;
  Int* spare = &DMS_INITV.i(2);
  Real* rs = reinterpret_cast<Real*>(spare);
  const auto r = [&](int w) { return dims ? rs : rw(w); };
  const auto i = [&](int w) { return dims ? spare : iw(w); };
  VTF_RD3SET(nvar_, r(1), r(3), r(2), r(4), dims ? &dummy : reinterpret_cast<Word*>(rw(5)), neqn_, r(6),
             dims ? &dummy : reinterpret_cast<Word*>(rw(7)), nnz, i(9), i(10), code == 8 ? i(8) : spare, r(11),
             i(12), i(13), r(14), d_.intv, d_.realv, iwork_, rwork_, trace, count_, iter, err, code, st, d_.arg4,
             d_.blockid ? d_.blockid : &dummy);
  if (dims) UU_RDREA2.i(2) = nnz;
  return st;
}

// Steps 1-3: the solve's scaling words back, the levels, the work marks.
void Service::entry() {
  VTSLNH(0, IVec(d_.intv, d_.lintv), RVec(d_.realv, d_.lrealv));
  for (int w : {vtgpar::PRINT, vtgpar::TRACE})
    if (dms::is_marker(VT_VTGPAR.i(w), imiss_)) VT_VTGPAR.i(w) = block_level();
  r105_ = KDXR_RDSOLV.i(105), r8_ = UU_KDXRC1.i(uurc1::SCRATCH), r9_ = UU_KDXRC1.i(uurc1::ISCRATCH);
  UU_KDXRC1.i(uurc1::INNER) = 0;
  VTF_VTFWRK.i(vtfwrk::EQSTART) = r9_;
  VTF_VTFWRK.i(vtfwrk::IFREE) = r9_ + TPSR_RD3X1.i(rd3x1::NENTRY) + 1;
  UU_KDXRC1.i(uurc1::ISCRATCH) = VTF_VTFWRK.i(vtfwrk::IFREE);
  VTF_VTFWRK.i(vtfwrk::SCRATCH) = r8_;
  VT_VTGPAR.r(vtgpar::LAMBDA) = 1.0;
  VT_VTMODE.i(vtmode::PERTURB) = 0;
  count_ = 0;
}

// Steps 4 and 5: the sizes, then the work vectors of the residual services from the first free
// real word.
void Service::lay_out() {
  request(0, VT_VTGPAR.i(vtgpar::TRACE));
  KDXR_RDEXT1.i(3) = nvar_, KDXR_RDEXT1.i(2) = neqn_;
  UU_RDREA2.i(1) = nvar_;
  const Int ns = TPSR_RD3X1.i(rd3x1::NENTRY), nc = TPSR_RD3X1.i(rd3x1::NC), nf = TPSR_RDR3X1.i(rdr3x1::NFEED);
  const Int m = KDXR_KDXC32.i(kdxc32::NSPEC), r13 = UU_RDREA2.i(13), r17 = UU_RDREA2.i(17);
  Int at = r8_;
  const auto carve = [&](int w, Int n) { VTF_VTFWRK.i(w) = at, at += std::max<Int>(n, 0); };
  carve(1, nc * ns), carve(2, nc * ns), carve(3, ns * (nc + 2)), carve(4, ns * (nc + 2)), carve(5, r13);
  carve(6, r17), carve(7, r17), carve(8, nf), carve(10, ns * m), carve(11, ns * m), carve(12, m), carve(13, m);
  carve(14, nc * (2 * nc + 4));
  VTF_VTFWRK.i(vtfwrk::SCRATCH) = at;
  UU_KDXRC1.i(uurc1::SCRATCH) = KDXR_RDSOLV.i(105) = at;
}

// Step 7: each stoichiometric coefficient as its reactant and product parts, the two tables one
// after the other.
void Service::split_coefficients() {
  const Int nr = UU_RDREA2.i(8), nc = TPSR_RD3X1.i(rd3x1::NC);
  const RVec c = at_.rwk(KDXR_RDREAC.i(rdreac::STOICH), nr * nc),
             s = at_.rwk(KDXR_RDREAC.i(rdreac::POWER_EXP), 2 * nr * nc);
  if (!c.size() || !s.size()) return;
  const Real floor = DMS_RGLOB.r(dmsw::FLOOR);
  for (Int k = 1; k <= nr * nc; ++k) vtslv::split_stoich(c(k), floor, s(k), s(nr * nc + k));
}

// Step 9: the engine's requests, each once, in their order.
void Service::requests() {
  const Int trace = VT_VTGPAR.i(vtgpar::TRACE);
  // A request that meets a row or unknown not built fails the pass by that name: the engine would
  // otherwise go on with vectors the request never filled.
  const auto answered = [](Int st) {
    if (st != kNotBuilt) return true;
    if (UU_KDXRC1.i(uurc1::STATUS) >= 0) UU_KDXRC1.i(uurc1::STATUS) = st;
    return false;
  };
  if (UU_STEXTR.on(4) && !answered(request(1, trace))) return;
  if (UU_STEXTR.on(6)) {
    if (!answered(request(2, trace))) return;
    VTSLNH(1, IVec(d_.intv, d_.lintv), RVec(d_.realv, d_.lrealv));
  }
  if (UU_STEXTR.on(11) && !answered(request(11, trace))) return;
  if (UU_STEXTR.on(7) && !answered(request(3, trace))) return;
  if ((UU_STEXTR.on(8) || UU_STEXTR.on(10)) && !(answered(request(4, trace)) && answered(request(5, trace)))) return;
  if (UU_STEXTR.on(9)) {
    if (!answered(request(4, trace))) return;
    VT_VTMODE.i(vtmode::PERTURB) = -1;
    const Int st = request(6, trace);
    VT_VTMODE.i(vtmode::PERTURB) = 0;
    if (!answered(st)) return;
  }
  if (UU_STEXTR.on(10)) results();
}

// R1.
void Service::clip_feed_fractions() {
  const RVec vf = at_.rwk(UU_KDXC15.i(3), TPSR_RDR3X1.i(rdr3x1::NFEED));
  for (Int k = 1; k <= vf.size(); ++k) vf(k) = std::clamp(vf(k), 0.0, 1.0);
}

}  // namespace

// R2 of the results request and the end of the solve.
void vt_scaled_feeds(VtDriverArgs& d) {
  if (!KDXR_RDREA8.on(rdrea8::FEED_VARY)) return;
  const VtArrays at{d};
  const Int nf = TPSR_RDR3X1.i(rdr3x1::NFEED);
  const IVec flag = at.iwk(KDXR_RDREAC.i(rdreac::FF_CODES), nf);
  const RVec ff = at.rwk(VTF_VTFWRK.i(8), nf), flow = at.rwk(KDXR_RDWORK.i(rdwork::FEEDF), nf);
  const RVec w = at.rwk(UU_KDXC15.i(4), nf);
  // The flows the balances take, when the block keeps them apart from the feeds' own.
  const RVec base = KDXR_RDWORK.i(rdwork::FEED_FB) != KDXR_RDWORK.i(rdwork::FEEDF)
                        ? at.rwk(KDXR_RDWORK.i(rdwork::FEED_FB), nf)
                        : RVec();
  if (!flag.size() || !ff.size() || !flow.size()) return;
  for (Int i = 1; i <= nf; ++i) {
    if (flag(i) >= 0) continue;
    const Real f = ff(i);
    // The set-up's weight is already in the ratios' basis (mass or volume per mole of the feed).
    if (!KDXR_KDXRC8.on(8)) KDXR_KDXRC5.r(9) += (w.size() ? w(i) : 1.0) * flow(i) * (f - 1.0);
    flow(i) *= f;
    if (base.size()) base(i) *= f;
    ff(i) = 1.0;
  }
}

namespace {

// How a message names position k: tray, decanter or pumparound (the vapour wording of a
// decanter keeps the stage form).
void Service::where(Int k, std::string& tail, bool stage_form) const {
  const Int n = TPSR_RD3X1.i(rd3x1::NSTG), s = TPSR_RD3X1.i(rd3x1::NSTGD);
  if (k <= n || stage_form) tail = ") ON TRAY (" + fmt::I(k, 4) + ").";
  else if (k <= s) tail = ") FOR DECANTER (" + fmt::I(k - n, 4) + ").";
  else tail = ") FOR PUMPAROUND (" + fmt::I(k - s, 4) + ").";
}

// A repair's message; the status says the engine's solution needed repairs only when it is said.
void Service::repaired(Int number, const std::string& first, const std::string& second) {
  if (message(name8("RD3SLN"), 1, number, block_level(), {kIndent + first, kIndent + second}))
    UU_KDXRC1.i(uurc1::STATUS) = kEquationOrientedErrors;
}

// R4: the unknowns the engine handed back made physical at position k.
void Service::repair(Int k) {
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), ns = TPSR_RD3X1.i(rd3x1::NENTRY), n = TPSR_RD3X1.i(rd3x1::NSTG);
  const Int s = TPSR_RD3X1.i(rd3x1::NSTGD);
  const auto prof = [&](int w) { return at_.rv(VT_VTIDX1.i(w), ns); };
  const auto comp = [&](int w) { return at_.rv(VT_VTIDX1.i(w), nc * ns); };
  const IVec lflag = at_.in(VT_VTIDX1.i(vtidx1::LIQ_ON), ns), vflag = at_.in(VT_VTIDX1.i(vtidx1::VAP_ON), ns);
  const bool liq = lflag.size() && (lflag(k) & 1), vap = vflag.size() && (vflag(k) & 1);
  std::string tail;
  // 1-3: temperatures and pressure.
  const struct {
    int word, diff;
    Real* v;
    Int number;
    const char* what;
  } scalars[3] = {{1, 55, d_.tl, 4, "TEMPERATURE IS NEGATIVE ("},
                  {2, 56, d_.tv, 4, "VAPOR TEMPERATURE IS NEGATIVE ("},
                  {0, 57, nullptr, 5, "PRESSURE IS NEGATIVE ("}};
  const RVec p = at_.rv(KDXR_RDINDX.i(rdindx::P), ns);
  for (const auto& e : scalars) {
    Real* v = e.word ? (e.v ? e.v + k - 1 : nullptr) : (p.size() ? &p(k) : nullptr);
    if (v && *v < 0.0) {
      where(k, tail, false);
      repaired(e.number, e.what + g11(*v) + tail, "RESET TO ABSOLUTE VALUE.");
      *v = std::fabs(*v);
    }
    if (const RVec dv = prof(e.diff); dv.size()) dv(k) = std::fabs(dv(k));
  }
  // 4-6: compositions.
  const auto fix = [&](int w, bool on, Real& sum) {
    Real lo = 0.0;
    sum = 0.0;
    const RVec a = comp(w);
    if (!on || !a.size()) return lo;
    for (Int i = 1; i <= nc; ++i) {
      Real& z = a((k - 1) * nc + i);
      lo = std::min(lo, z), sum += z, z = std::fabs(z);
    }
    return lo;
  };
  Real sx = 0, sy = 0, s22 = 0, s23 = 0;
  const Real mx = fix(20, liq, sx), my = fix(21, vap, sy), m22 = fix(22, liq, s22), m23 = fix(23, vap, s23);
  const std::pair<int, Real> norm[4] = {{20, mx}, {21, my}, {22, m22}, {23, m23}};
  for (const auto& [w, lo] : norm)
    if (lo < 0.0)
      if (const RVec a = comp(w); a.size()) ZMTH_NORM1(&nc, &a((k - 1) * nc + 1));
  const Real ctol = KDXR_KDXRC9.r(9);
  const auto second = [](Real sum) {
    return std::fabs(sum - 1.0) < 1.0e-4 ? "RESET TO ABSOLUTE VALUE AND RENORMALIZED." : "RESET TO ABSOLUTE VALUE.";
  };
  where(k, tail, false);
  if (mx < ctol) repaired(6, "LIQUID MOLEFRACTION IS NEGATIVE (" + g11(mx) + tail, second(sx));
  if (my < ctol) repaired(7, "VAPOR MOLEFRACTION IS NEGATIVE (" + g11(my) + tail, second(sy));
  // 7-9: flows.
  Real& l = d_.lflow[k - 1];
  Real& v = d_.vflow[k - 1];
  Real t = KDXR_KDXRC9.r(10);
  const RVec xv = at_.rv(KDXR_RDINDX.i(106), ns);
  if (xv.size() && dms::below_marker(xv(k), rmiss_)) t = std::min(t, -1.0e-5 * std::max({l, v, 1.0e-5}));
  if (liq && l < 0.0) {
    if (l < t) {
      const std::string first = k <= n   ? "LIQUID PHASE DISAPPEARS ON STAGE (" + fmt::I(k, 4) + "). "
                                : k <= s ? "LIQUID PHASE DISAPPEARS IN DECANTER (" + fmt::I(k - n, 4) + "). "
                                         : "LIQUID PHASE OF PUMPAROUND (" + fmt::I(k - s, 4) + ") DISAPPEARS. ";
      repaired(8, first, "FLOW (" + g11(l) + ") IS SET TO ZERO.");
    }
    l = 0.0;
    if (k == KDXR_RDR3X6.i(3)) {
      KDXR_RDRMOL.r(7) = std::max(KDXR_RDRMOL.r(7), 0.0);
      KDXR_RDRBAS.r(3) = std::max(KDXR_RDRBAS.r(3), 0.0), KDXR_RDRBAS.r(4) = std::max(KDXR_RDRBAS.r(4), 0.0);
      KDXR_RDRMOL.r(3) = std::fabs(KDXR_RDRMOL.r(3));
      KDXR_RDRBAS.r(13) = std::fabs(KDXR_RDRBAS.r(13)), KDXR_RDRBAS.r(14) = std::fabs(KDXR_RDRBAS.r(14));
    }
  }
  if (vap && v < 0.0) {
    if (v < t) {
      const std::string first = k <= s ? "VAPOR PHASE DISAPPEARS ON STAGE (" + fmt::I(k, 4) + "). "
                                       : "VAPOR PHASE OF PUMPAROUND (" + fmt::I(k - s, 4) + ") DISAPPEARS. ";
      repaired(10, first, "FLOW (" + g11(v) + ") IS SET TO ZERO.");
    }
    v = 0.0;
  }
}

// R10: the final profiles on the history file.
void Service::final_print() {
  if (VT_VTGPAR.i(vtgpar::PRINT) < 5) return;
  printed_ = true;
  history("");
  history("  FINAL PROFILES:");
  Int ns = TPSR_RD3X1.i(rd3x1::NENTRY);
  const Name8 name = name8("RD3SLN");
  const auto work = [&](Int off) { return rwork_ && dms::position_given(off, imiss_) ? rwork_ + off - 1 : nullptr; };
  const Real* four[4] = {work(KDXR_RDWORK.i(rdwork::HFEED)), d_.q, work(KDXR_RDWRK2.i(rdwrk2::U)),
                         work(KDXR_RDWRK2.i(rdwrk2::W))};
  const Int codes[4] = {9, 5, 6, 7};
  for (int k = 0; k < 4; ++k)
    if (four[k] != nullptr && ns >= 1) DU_VPRINT(name.w, four[k], &ns, &codes[k]);
  request(8, -2);
  Int nrates = UU_RDREA2.i(17), code67 = 67;
  if (UU_RDREA2.i(4) != 0 && nrates > 0)
    if (const Real* rates = work(KDXR_RDREAC.i(rdreac::CHEM_EQ))) DU_VPRINT(name.w, rates, &nrates, &code67);
  Int nctot = KDXR_RDNSLD.i(words::NCTOT);
  const Int list = KDXR_RDINDX.i(rdindx::COMPS);
  if (UU_RDREA2.i(8) > 0 && nctot > 0 && ns > 0 && dms::position_given(list, imiss_))
    if (const Real* prod = work(KDXR_RDWRK2.i(rdwrk2::PRODUCTION)))
      DU_CPRINT(name.w, "PRODUCTN", prod, &nctot, &ns, d_.intv + list - 1);
}

// The results request: the engine's solution repaired and made the run's results.
void Service::results() {
  clip_feed_fractions();
  vt_scaled_feeds(d_);
  const Int nc = TPSR_RD3X1.i(rd3x1::NC), ns = TPSR_RD3X1.i(rd3x1::NENTRY), n = TPSR_RD3X1.i(rd3x1::NSTG);
  // R3: a reboiler carried as the bottom record hands its vapour to the last stage.
  const Int b = TPSR_RD3X1.i(rd3x1::NSTGD) + TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS) + 1;
  if (KDXR_RDLTRB.on(1) && b >= 1 && b <= ns && d_.y)
    for (Int i = 1; i <= nc; ++i) d_.y[(n - 1) * nc + i - 1] = d_.y[(b - 1) * nc + i - 1];
  for (Int k = 1; k <= ns; ++k) repair(k);
  // R5-R9: draws, component flows, passed-on flows, copies, production; unless the model was
  // given up, the reaction table and the net sump flow.
  vtslv_results(d_, UU_KDXRC1.i(uurc1::STATUS) == kVantrelNotSquare);
  final_print();
  if (!(printed_ && UU_KDXRC1.i(uurc1::STATUS) == kVantrelNotSquare)) vtslv_reset_warnings(true);
}

void Service::run() {
  entry();
  lay_out();
  for (int w = 1; w <= 24; ++w) VT_CORERR.i(w) = 0;
  split_coefficients();
  const RVec ff = at_.rwk(VTF_VTFWRK.i(8), TPSR_RDR3X1.i(rdr3x1::NFEED));
  for (Int k = 1; k <= ff.size(); ++k) ff(k) = 1.0;
  requests();
  UU_KDXRC1.i(uurc1::SCRATCH) = r8_, UU_KDXRC1.i(uurc1::ISCRATCH) = r9_, KDXR_RDSOLV.i(105) = r105_;
}

}  // namespace

void VTF_RD3SLN(VtDriverArgs& d) { Service(d).run(); }

}  // namespace kdx
