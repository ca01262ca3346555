// Last stretch of the calculation pass: the outlet table and the results, the pumparound return
// check, sizing and rating, the profile store in the simulation's component order, the final
// block status with its message and the hand-over to the engine.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dms/dms.h"
#include "src/shared/store.h"
#include "engine/props/ppbase.h"
#include "engine/props/pputl.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/sizing/tpsr.h"
#include "engine/chemrec/chemrec.h"
#include "engine/streams/copy.h"
#include "engine/streams/shs.h"
#include "engine/utl/utl.h"
#include "engine/uu/uu.h"
#include "core/format.h"
#include "src/driver/driver.h"
#include "src/driver/endrun.h"
#include "src/sizing/sizing.h"
#include "src/driver/filout.h"
#include "src/shared/vectors.h"
#include "src/driver/profcall.h"
#include "src/profiles/profiles.h"
#include "src/driver/run.h"
#include "src/driver/solve.h"
#include "src/driver/statxt.h"
#include "src/report/audit.h"
#include "src/shared/message.h"
#include "core/intv_words.h"
#include "src/ratebased/ratebased.h"
#include "src/records/records.h"
#include "src/shared/input_lists.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/uu/words.h"
#include "engine/sizing/words.h"
#include "src/records/words.h"
#include "src/shared/block_status.h"

namespace kdx {

Int final_status(Int t, const StatusFindings& f) {
  if (t == 0 && f.kdxrc1_26 != 0) t = f.kdxrc1_26;
  if (t == 0) {
    if (f.tperr1 < 0) {
      t = -29;
    } else if (f.reactions_or_efficiencies) {
      if (f.heating_curves) t = -30;
      else if (f.load_streams) t = -31;
    }
    if (t == 0) {
      if (f.tperr3 < 0) t = -35;
      else if (f.tperr2 < 0) t = -32;
    }
  }
  Int m = t < 0 ? -t : t;
  // A stability problem is an error (-34); only the statuses that already name a failure of
  // their own keep it. Warnings such as -61 and the bypasses -5 and -12 are raised to -34.
  bool tells = (m >= 1 && m <= 4) || (m >= 6 && m <= 11) || (m >= 13 && m <= 25) || m == 28 || m == 35;
  if (f.stability != 0 && !tells)
    t = -34;
  else if (t == 0 && f.salt == -1)
    t = -58;
  return t;
}

bool return_flash_needed(Int p, const ReturnWords& w, Real miss) {
  if (p == 1)
    return (dms::above_floor_below_marker(w.r68, w.s9, miss)) ||
           ((w.r39 < w.s8 || dms::marker_or_above(w.r39, miss)) && (w.r40 < 0 || dms::marker_or_above(w.r40, miss)) && (w.r72 < 0 || dms::marker_or_above(w.r72, miss)));
  return w.r68 < w.s9 || (w.s8 < w.r39 && w.r40 > 0 && w.r72 > 0);
}

bool return_phase_found(Int p, Real vf) { return p == 1 ? vf < 0.99999 : vf > 1e-5; }

bool results_path() {
  return (VT_VTMODE.i(words::VTCALC) >= 2 && VT_VTMODE.i(words::VTACTV) == 1) || KDXR_RDREA1.on(words::LNEW3P);
}

namespace {

Int* iw(Run& r, Int off) { return reinterpret_cast<Int*>(r.call.wkarea1 + (off - 1)); }

// Step 1: one entry per phase vector of each material outlet, one per heat outlet.
Int outlet_table(Run& r) {
  const Int w = UU_KDXRC1.i(uurc1::ISCRATCH), imiss = input::imiss();
  UU_KDXRC1.i(uurc1::ISCRATCH) = w + r.nmato * KDXR_RDCALS.i(2) + r.nqout;
  Int* table = iw(r, w);
  Int e = 0;
  for (Int i = 1; i <= r.nout; ++i) {
    Int off = SHS_LOCATS(&r.outlets[i - 1]);
    if (i <= r.nmato) {
      Int cls = 0;
      for (Int k = 1; k <= KDXR_RDCALS.i(2); ++k) table[e++] = off + SHS_LPHASE(&cls, &k);
      Int p1003 = r.iword(1003), p1008 = r.iword(1008);
      // An entry "below the marker" is a given one (this engine's integer marker is the most negative).
      bool pseudo = (dms::not_marker(p1003, imiss) && dms::not_marker(r.intv(p1003 + i - 1), imiss)) || (dms::not_marker(p1008, imiss) && dms::not_marker(r.intv(p1008 + i - 1), imiss));
      // The mark keeps the copy out of the block's balances; it goes through the stream library
      // (a word past the stream's vector would belong to whatever the store holds next).
      if (dms::is_marker(r.intv(r.intv(intv::PRODUCT_STAGES) + i - 1), imiss) && pseudo && off != 0) SHS_PSEUDO(&r.outlets[i - 1]);
    } else {
      table[e++] = off;
    }
  }
  return w;
}

// Step 3.3: the thermosyphon reboiler entry folded into or out of the stage profiles.
void profile_conversion(Run& r, bool rpath) {
  Real p = r.realv(109) * r.realv(108);
  if (!r.eo_mode() && !KDXR_RDREA1.on(words::LNEWTN) && r.r96) {
    convert_profiles(r, r.r86, 1, r.realv(109) - p, p);
    if (rpath) UU_KDXC17.i(10) = 1;
  } else if (r.eo_mode() && !r.lnwcan && r.r96) {
    convert_profiles(r, r.r86, 2, r.realv(109) - p, p);
    if (!rpath) UU_KDXC17.i(10) = 1;
  }
}

// Step 4: the phase of each pumparound's return stream.
void pumparound_check(Run& r) {
  DMS_PPENT();
  const Int imiss = input::imiss();
  const Real miss = input::rmiss();
  for (Int k = 1; k <= TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS); ++k) {
    if (r.intv(KDXR_RDINDX.i(37) + k - 1) != 1 || dms::not_marker(r.intv(KDXR_RDINDX.i(67) + k - 1), imiss)) continue;
    Int d = r.intv(KDXR_RDINDX.i(35) + k - 1), p = r.intv(KDXR_RDINDX.i(47) + k - 1);
    auto rl = [&](Int w) { return r.realv(KDXR_RDINDX.i(w) + k - 1); };
    const ReturnWords words{rl(68),
                            rl(39),
                            rl(40),
                            rl(72),
                            r.realv(KDXR_RDINDX.i(rdindx::T) + d - 1),
                            r.realv(KDXR_RDINDX.i(rdindx::P) + d - 1)};
    if (!return_flash_needed(p, words, miss)) continue;
    // A stream of the first inlet's class, the inlet's values in it, the draw's composition.
    Int first = r.nmati >= 1 ? r.inlets[0] : 0, stream = 0;
    const Int from = first != 0 ? SHS_LOCATS(&first) : 0;
    SHS_SDUMMY(&stream);
    Int nc = TPSR_RD3X1.i(rd3x1::NC);
    Int word = p == 1 ? 16 : p == 2 ? 14 : p == 3 ? 15 : 13;
    const Int off = SHS_LOCATS(&stream);
    SHS_JQSCPY(&first, &from, &off);
    SHS_CUNPK(&r.realv(KDXR_RDINDX.i(word) + (d - 1) * nc), &nc, &r.intv(KDXR_RDINDX.i(rdindx::COMPS)), &plex(off).r);
    SHS_SAVEMW(&stream);
    Int code = (!KDXR_RDELEC.on(1) && PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) && r.blkctl(15) == 0) ? 3 : r.blkctl(15) * 10 + 2;
    // The return's temperature and pressure: the pumparound's result lists when the block lays
    // them out, else the pumparound node's own profile entries, which the lists copy.
    const Int node = r.intv(intv::NSTG) + (input::given(r.intv(intv::DEC_COUNT)) ? r.intv(intv::DEC_COUNT) : 0) + k;
    const auto result = [&](int list, int profile) {
      const Int at = r.intv(list);
      if (input::given(at) && at >= 1 && at + k - 1 <= r.realv.size()) return r.realv(at + k - 1);
      return r.realv(r.intv(profile) + node - 1);
    };
    Real a = result(1038, 107), b = result(1034, 108);
    filout_detail::FlashResult f =
        filout_detail::flash(stream, kReturnFlashKind, a, b, code, r.propopt.data(), r.blkctl(1));
    DMS_ATFREE(&stream);
    if (!f.ok) continue;
    if (return_phase_found(p, f.vf))
      driver_message(3, 10,
                     {std::string(p == 1 ? "LIQUID PHASE IS FOUND IN THE RETURN STREAM OF "
                                         : "VAPOR PHASE IS FOUND IN THE RETURN STREAM OF ") +
                          "PUMPAROUND" + fmt::I(k, 4) + ".",
                      std::string("PLEASE ") + (r.intv(37) == 3 ? "SET VALID PHASES TO VAPOR-LIQUID-LIQUID."
                                                                : "SET VALID PHASES TO VAPOR-LIQUID.")});
  }
  DMS_PPEXT();
}

// Step 5.3: tray and packing sizing and rating.
void sizing_and_rating(Run& r) {
  TPSR_RD3X1.i(rd3x1::NDEC) = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) ? r.intv(intv::DEC_COUNT) : 0;
  section_words(r.realv);
  const Int nstg = r.intv(intv::NSTG);
  Real* pres = input::at(r.realv, KDXR_RDINDX.i(rdindx::P));
  const std::vector<Real> solved = pres ? std::vector<Real>(pres, pres + nstg) : std::vector<Real>{};
  Int status = rate_sections({r.intv, r.realv, r.call.wkarea1, r.call.wkarea2, r.blkctl(15), true});
  // The results belong to the pressures the column was solved at. Rated sections that update the
  // pressures must leave them where the solve did; if they do not, the column was not solved at
  // its own hydraulic pressures and the run cannot report success.
  if (pres != nullptr && status == 0 && !pressures_agree(solved, pres)) {
    driver_message(2, 7300, {"THE PRESSURES OF THE RATED SECTIONS WERE NOT CONVERGED",
                             "WITH THE COLUMN (P-UPDATE)."});
    status = -1;
  }
  if (pres != nullptr) std::copy(solved.begin(), solved.end(), pres);
  // A section sized for a design pressure drop it cannot meet was sized for flooding instead:
  // the user's design was not met, so the run does not end as a success. The algorithm drivers
  // examine the sections themselves when they iterate on the pressures; here the rest.
  if (r.blkctl(5) == 0 && status == 0 && section_failures(r.call.wkarea1, name8("UDL3II"), 7301, false) < 0)
    status = -1;
  if (DMS_GLOBAL.i(dmsw::HIERARCHY) == 1) call_hierwr(r);
  if (r.blkctl(5) == 0 && status < 0) r.blkctl(5) = kPackingSizingFailed;
}

// Step 6: the profiles stored in the simulation's component order.
void profile_store(Run& r) {
  const bool newtn = KDXR_RDREA1.on(words::LNEWTN), vta = VT_VTMODE.i(words::VTACTV) != 0;
  if (!r.eo_mode() && r.r96 && !newtn && !vta) TPSR_RD3X1.i(rd3x1::NENTRY) = TPSR_RD3X1.i(rd3x1::NSTGD) + (r.r86 ? 2 : 1);
  const Int imiss = input::imiss();
  const Int n6 = TPSR_RD3X1.i(rd3x1::NENTRY), ncol = TPSR_RD3X1.i(rd3x1::NC), ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  const Int nctot = KDXR_RDNSLD.i(words::NCTOT);
  call_rdprem(r, n6, 1, false);
  call_rdprem(r, 1, 1, true);
  if (dms::not_marker(KDXR_RDINDX.i(rdindx::COMPS), imiss)) {
    const Int* list = &r.intv(KDXR_RDINDX.i(rdindx::COMPS));
    Int* iwork = iw(r, UU_KDXRC1.i(uurc1::ISCRATCH));
    Int pos65 = KDXR_RDINDX.i(rdindx::XA);
    if (dms::position_given(pos65, imiss)) VMAPIV(ncol, ncomp, list, iwork, reinterpret_cast<Int*>(&r.realv(pos65)), 1);
    Int pos27 = KDXR_RDINDX.i(rdindx::GENERATION);
    if (dms::position_given(pos27, imiss)) {
      // A sizing-only pass solved nothing: its work area holds no reaction matrix, and the list
      // keeps the one its solve left.
      if (KDXR_RDREA1.on(words::LREACT) && n6 > r.intv(intv::NSTG) && !(on(UU_STEXTR.i(stextr::EO)) && !on(UU_STEXTR.i(10))) &&
          DMS_GLOBAL.i(dmsw::RUN_MODE) != 0) {
        const Real* src = reinterpret_cast<const Real*>(r.call.wkarea2 + (KDXR_RDWRK2.i(rdwrk2::PRODUCTION) - 1));
        for (Int k = 0; k < n6 * nctot; ++k) r.realv(pos27 + k) = src[k];
      }
      MAPRVC(n6, nctot, ncomp, list, iwork, &r.realv(pos27), 1);
    }
  }
  if (KDXR_RDNSLD.i(words::NSOLID) >= 1) call_rdwsiz(r, n6, 1);
  if (VT_VTMODE.i(words::VTCALC) >= 2) call_vtlocr(r, n6, 1);
  if (!r.eo_mode() && r.r96 && !newtn) TPSR_RD3X1.i(rd3x1::NENTRY) = TPSR_RD3X1.i(rd3x1::NSTGD) + 1;
}

// STANDARD's outside loop tests the root-mean-square change of its simple models over every stage
// and component. On a long column of many components that mean can pass while the enthalpy
// intercepts or volatilities of a few stages (at a feed, at a composition front) still move by
// several times the tolerance: their stages' energy balances or equilibrium relations then miss by
// as much. The loop goes on while it sees such a stage; a column that reaches its iteration limit
// so, or whose miss the loop cannot see, ends here. The lines say so, and name the damping level
// that converged every such column tried (40 to 200 stages of 20 hydrocarbons); a smaller TOL-OL
// does not help, as the check's limit follows it down. One entry of the M the mean is taken over can be at most
// sqrt(M) times the mean: a miss beyond that many limits has another cause, and gets no such line.
std::vector<std::string> lagging_models_lines(const Run& r, SolveDriver d, const report::AuditResult& a) {
  using report::Relation;
  const bool model_relation = a.failed == Relation::Energy || a.failed == Relation::Equilibrium ||
                              a.failed == Relation::Dew || a.failed == Relation::Bubble;
  const Real entries = static_cast<Real>(std::max<Int>(UU_KDXRC1.i(uurc1::VECLEN), 1));
  if (d != SolveDriver::UDL03 || r.intv(intv::IALG) != intv::STANDARD || !model_relation ||
      !(a.error <= std::sqrt(entries) * a.limit))
    return {};
  std::vector<std::string> lines{kIndent + "THE OUTSIDE LOOP MET ITS TOLERANCE ON THE MEAN CHANGE OF THE SIMPLE",
                                 kIndent + "MODELS OVER ALL STAGES WHILE THOSE OF SOME STAGES STILL MOVED."};
  if (r.intv(intv::DAMPING) != 2) lines.push_back(kIndent + "TRY DAMPING = \"MEDIUM\".");
  return lines;
}

// No condenser, a reboiler: rich gas fed low, lean oil on top.
bool reboiled_absorber(const Run& r) { return r.intv(intv::CONDENSER_CODE) == 0 && r.intv(intv::REBOILER_CODE) != 0; }

// NONIDEAL's outside loop can settle on simple models that no longer follow the property method
// (a lean-oil absorber on an equation of state): the loop stopped well short of MAXOL, so a larger
// one does not help, while the methods that work on the property method's own K-values converge.
std::vector<std::string> settled_models_lines(const Run& r, SolveDriver d, const report::AuditResult& a) {
  const Real entries = static_cast<Real>(std::max<Int>(UU_KDXRC1.i(uurc1::VECLEN), 1));
  if (d != SolveDriver::UDL03 || r.intv(intv::IALG) != intv::NONIDEAL || a.error <= std::sqrt(entries) * a.limit)
    return {};
  // STANDARD fails a reboiled absorber as NONIDEAL does (see reboiled_absorber_advice).
  const std::string other = reboiled_absorber(r) ? "\"SUM-RATES\"." : "\"STANDARD\".";
  std::vector<std::string> lines{kIndent + "THE OUTSIDE LOOP MET ITS TOLERANCE ON SIMPLE MODELS THAT DO NOT FOLLOW THE",
                                 kIndent + "PROPERTY METHOD HERE: TRY ALGORITHM = \"NEWTON\" OR " + other};
  // An absorber or stripper: the absorber form of STANDARD converged every one measured, while
  // STANDARD alone leaves some (a live-steam stripper) with dried-up stages.
  if (r.intv(intv::CONDENSER_CODE) == 0 && r.intv(intv::REBOILER_CODE) == 0)
    lines.push_back(kIndent + "A COLUMN WITHOUT CONDENSER AND REBOILER: \"STANDARD\" WITH ABSORBER = \"YES\".");
  return lines;
}

// A stage left at a state the property method cannot evaluate (SUM-RATES: a near-critical stage
// whose base-K model turned over, its temperature then below zero while the loop kept its old
// models) is not one the same loop finds its way out of; the methods on the property method's own
// K-values converge such a column, and a start near its temperatures helps any.
std::vector<std::string> unevaluated_stage_lines(const Run& r, const report::AuditResult& a) {
  if (a.failed != report::Relation::Unevaluated) return {};
  if (r.intv(intv::IALG) == intv::SUM_RATES) return {kIndent + "TRY ALGORITHM = \"NEWTON\" OR \"STANDARD\"."};
  return {kIndent + "TRY A T-EST NEAR THE COLUMN'S TEMPERATURES OR ANOTHER ALGORITHM."};
}

// The three-phase inside-out loop meets its tolerance on the stages' sums, which a trace barely
// moves: a live-steam sour-water stripper's bottoms hydrogen sulphide ended twice its equilibrium
// under 3-PHASE and 3P-NONIDEAL, where 3P-NEWTON holds each component's own relation.
std::vector<std::string> three_phase_trace_lines(const Run& r, const report::AuditResult& a) {
  const Int alg = r.intv(intv::IALG);
  if (a.failed != report::Relation::Equilibrium || (alg != intv::THREE_PHASE && alg != intv::THREE_P_NONIDEAL))
    return {};
  return {kIndent + "THE OUTSIDE LOOP MET ITS TOLERANCE ON THE STAGES' SUMS, WHICH A TRACE",
          kIndent + "HARDLY MOVES: TRY ALGORITHM = \"3P-NEWTON\"."};
}

// A two-phase stage fallen on the equation of state's trivial root (liquid equal to its vapour)
// stays there whatever the loop does: it got there from the start (a demethaniser's condenser
// started where the vapour of its start has no vapour root, then ran to the temperature floor),
// and a start near the column's temperatures keeps it off: STANDARD, SUM-RATES and NEWTON
// converged such columns from a T-EST at both ends.
std::vector<std::string> trivial_stage_lines(const report::AuditResult& a) {
  if (a.failed != report::Relation::Trivial || !a.spec.empty()) return {};
  return {kIndent + "A START NEAR THE COLUMN'S TEMPERATURES KEEPS ITS STAGES OFF THAT",
          kIndent + "ROOT: GIVE A T-EST AT THE TOP AND THE BOTTOM NEAR THE PRODUCTS' DEW",
          kIndent + "AND BUBBLE POINTS."};
}

// The end-of-run audit, before a status of 0 or a warning stands: a column whose final profiles
// miss its own equations ends as its driver ends an unconverged column (-100 and the driver's
// non-convergence message), followed by the relation that failed and where.
// The run driver's own message that names such a stage after a driver's non-convergence.
constexpr Int kEfficiencyConflict = 7302;

report::AuditCall audit_call(Run& r) {
  report::AuditCall c;
  c.nin = r.nin, c.nout = r.nout, c.nqin = r.nqin, c.nqout = r.nqout, c.inlets = r.inlets, c.outlets = r.outlets;
  c.lintv = r.intv.size(), c.lrealv = r.realv.size(), c.intv = r.intv.data(), c.realv = r.realv.data();
  c.propopt = r.propopt.data(), c.blkctl = r.blkctl.data(), c.rptopt = r.call.sizreq;
  c.idx = &r.intv(KDXR_RDINDX.i(rdindx::COMPS));
  c.opt = &r.intv(KDXR_RDINDX.i(rdindx::PROPREC));
  c.lnewtn = KDXR_RDREA1.i(words::LNEWTN);
  c.tol = r.realv(1);
  return c;
}

// A three-phase column given efficiencies that differ between its two liquids on a stage that
// holds both cannot converge there: the lines that say so (the stage `prefer` where it is one),
// none for any other column.
std::vector<std::string> efficiency_conflict(Run& r, Int prefer) {
  if (!PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)) return {};
  std::string id;
  const report::EfficiencyConflict e = report::efficiency_conflict_of_run(audit_call(r), prefer, id);
  return report::efficiency_conflict_lines(e, id);
}

void audit(Run& r) {
  // In equation-oriented mode the engine solves the column: the profiles are the column's own
  // only when the engine hands its solution back (word 10 of UU_STEXTR).
  // A rate-based column is audited as the rate-based pass left it: its balances, its equilibrium
  // end stages and its interfaces; the simple rate-based mode has no such profiles.
  const bool rate_based = VT_VTMODE.i(words::VTCALC) >= 2 && VT_VTMODE.i(words::VTACTV) == 1;
  if ((r.eo_mode() && !UU_STEXTR.on(10)) || (VT_VTMODE.i(words::VTCALC) != 0 && !rate_based)) return;
  // A driver that ended unconverged has said so; where its final profiles show why, the reason.
  if (r.blkctl(5) == kNotConverged && !rate_based) {
    if (const auto lines = efficiency_conflict(r, 0); !lines.empty())
      message(name8("UDL3II"), 2, kEfficiencyConflict, block_level(), lines);
    return;
  }
  // A warning leaves its results in the outlets as a success does, and a script takes them as
  // good from the run's exit code: they pass the same audit. An error has said its column failed;
  // the equation-oriented statuses are the open solve's own verdict on the solution it handed back.
  const Int warning = r.blkctl(5);
  if (warning != 0 && (!warning_status(warning) || r.eo_mode())) return;
  const report::AuditCall c = audit_call(r);
  const report::AuditResult a = report::end_of_run_audit(c);
  report::keep_audit(a);
  if (!a.audited || a.passed()) return;
  // The middle loop's own warnings already say that a design specification was not met.
  if (a.failed == report::Relation::DesignSpec && (warning == -26 || warning == -61)) return;
  if (rate_based) {
    // The rate-based solve's own ending for a column that does not satisfy its equations.
    std::vector<std::string> lines{kIndent + "VANTREL CALCULATIONS FAILED TO CONVERGE"};
    for (const auto& l : report::audit_lines(a)) lines.push_back(l);
    message(name8("VTRD3SLV"), 2, 3, block_level(), lines);
    r.blkctl(5) = kVantrelFailed;
    UU_KDXRC1.i(uurc1::STATUS) = kVantrelFailed;
    // Its profiles are no start for the next run, which begins afresh from an equilibrium solution.
    vtslv_keep_state(r.intv, false);
    return;
  }
  const SolveDriver d = choose_driver(KDXR_RDREA1.on(words::LNEWTN), KDXR_RDREA1.on(words::LNEW3P),
                                      PXDN_RDR3X4.on(rdr3x4::THREE_PHASE), r.intv(intv::IALG));
  const char* name = d == SolveDriver::UDL03Q   ? "UDL03Q"
                     : d == SolveDriver::UDL03K ? "UDL03K"
                     : d == SolveDriver::UDL03Z ? "UDL03Z"
                     : d == SolveDriver::UDL3ZR ? "UDL3ZR"
                                                : "UDL03";
  // A design specification missed where the driver holds its middle loop to an end check: that
  // check's status and message (-61, the middle loop did not reach its tolerance).
  if (a.failed == report::Relation::DesignSpec && d != SolveDriver::UDL03Q) {
    std::vector<std::string> lines{kIndent + "Outside loop tolerance was satisfied but DESIGN SPEC iteration",
                                   kIndent + "(Middle loop) did not converge to requested tolerance."};
    for (const auto& l : report::audit_lines(a)) lines.push_back(l);
    // Each driver's own number for it (the three-phase inside-out driver's stop at 15).
    const Int number = d == SolveDriver::UDL03K ? 8 : d == SolveDriver::UDL03Z ? 16 : d == SolveDriver::UDL3ZR ? 7 : 6;
    message(name8(name), 3, number, block_level(), lines);
    r.blkctl(5) = kDesignSpecTolerance;
    UU_KDXRC1.i(uurc1::STATUS) = kDesignSpecTolerance;
    return;
  }
  // A converged column whose liquid should have dropped a salt: the lines say why it fails.
  if (a.failed == report::Relation::Saturation) {
    message(name8(name), 2, 2, block_level(), report::audit_lines(a));
    r.blkctl(5) = kNotConverged;
    UU_KDXRC1.i(uurc1::STATUS) = kNotConverged;
    return;
  }
  const std::string n = fmt::I(UU_KDXRC1.i(uurc1::OUTER), 3);
  std::vector<std::string> lines{kIndent + (d == SolveDriver::UDL03Q ? "KOLDRAX DID NOT CONVERGE IN " + n
                                                                  : "KOLDRAX NOT CONVERGED IN " + n) +
                                 " OUTSIDE LOOP ITERATIONS."};
  for (const auto& l : report::audit_lines(a)) lines.push_back(l);
  for (const auto& l : efficiency_conflict(r, a.stage)) lines.push_back(l);
  for (const auto& l : lagging_models_lines(r, d, a)) lines.push_back(l);
  for (const auto& l : settled_models_lines(r, d, a)) lines.push_back(l);
  for (const auto& l : unevaluated_stage_lines(r, a)) lines.push_back(l);
  for (const auto& l : trivial_stage_lines(a)) lines.push_back(l);
  for (const auto& l : three_phase_trace_lines(r, a)) lines.push_back(l);
  message(name8(name), 2, 2, block_level(), lines);
  r.blkctl(5) = kNotConverged;
  UU_KDXRC1.i(uurc1::STATUS) = kNotConverged;
}

// A reboiled absorber on an equation of state (a deethaniser's: methane-rich vapour over a heavy
// lean oil) defeats the inside-out loop's own updates even from a start at its answer: the top
// stages' base K follows the light, nearly supercritical components, whose K hardly moves with
// temperature, so a small change of the dissolved gas swings those stages' temperatures by
// hundreds of kelvin an inside iteration until a stage dries up or the component balance fails.
// STANDARD with the Newton inside loop converges such a column from its own start (NONIDEAL with
// it not always), and so do SUM-RATES and NEWTON; the start is not the cause, so this is said
// whether or not the start ran hot.
void reboiled_absorber_advice(const Run& r) {
  const Int s = r.blkctl(5), alg = r.intv(intv::IALG);
  if (PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) || !(s == kCmbalFailed || s == kColumnDriesUp || s == kComponentBalanceFailed) ||
      !(alg == intv::STANDARD || alg == intv::NONIDEAL) || !reboiled_absorber(r))
    return;
  std::vector<std::string> lines{"A COLUMN WITH A REBOILER AND NO CONDENSER (A REBOILED ABSORBER) CAN",
                                 "LEAVE THE INSIDE-OUT LOOP'S TOP STAGES WITHOUT A STEADY TEMPERATURE:"};
  if (r.intv(intv::IILM) == 3)
    lines.push_back(alg == intv::STANDARD ? "TRY ALGORITHM = \"SUM-RATES\" OR \"NEWTON\"."
                                          : "TRY ALGORITHM = \"STANDARD\", OR \"SUM-RATES\" OR \"NEWTON\".");
  else if (alg == intv::STANDARD)
    lines.push_back("TRY IL-METHOD = \"NEWTON\", OR ALGORITHM = \"SUM-RATES\" OR \"NEWTON\".");
  else
    lines.insert(lines.end(),
                 {"TRY ALGORITHM = \"STANDARD\" WITH IL-METHOD = \"NEWTON\", OR \"SUM-RATES\"", "OR \"NEWTON\"."});
  driver_message(3, 7305, lines);
}

// The start's temperature line spans the composite feed's whole boiling range. Where a light gas
// is lumped with a heavy product its bottom stages start above the pseudo-critical temperature
// of the liquid they start with (a demethaniser 140 K above its answer): on the cubic's one root
// their K-values were all near 1; the property monitor's pseudo roots keep the phases apart and
// most such columns now converge, but where a driver still dries those stages up or meets a
// singular Jacobian no damping level or iteration limit helps. Temperatures estimated at both
// ends, or the other of NEWTON and SUM-RATES, converge such columns.
bool hot_start_advice(const Run& r) {
  const Int s = r.blkctl(5);
  const bool hot = take_hot_start_note();
  reboiled_absorber_advice(r);
  if (!hot || PXDN_RDR3X4.on(rdr3x4::THREE_PHASE) || !(s == kCmbalFailed || s == kColumnDriesUp || s == kComponentBalanceFailed)) return false;
  // The methods named are those that converged such columns from an estimate, less the one that ran.
  const Int alg = r.intv(intv::IALG);
  std::vector<std::string> lines = {"THE START'S BOTTOM STAGES LIE ABOVE THE PSEUDO-CRITICAL TEMPERATURE OF",
                                    "THE LIQUID THEY START WITH (THE COMPOSITE FEED'S), WHERE LIQUID AND",
                                    "VAPOUR ARE ONE FLUID: GIVE A T-EST AT THE TOP AND THE BOTTOM NEAR THE"};
  const std::string tail = "PRODUCTS' DEW AND BUBBLE POINTS, AND TRY ALGORITHM = ";
  if (alg == intv::NEWTON || alg == intv::SUM_RATES) {
    lines.push_back(tail + (alg == intv::NEWTON ? "\"SUM-RATES\"." : "\"NEWTON\"."));
  } else {
    lines.push_back(tail + "\"NEWTON\" OR");
    lines.push_back("\"SUM-RATES\".");
  }
  driver_message(3, 7303, lines);
  return true;
}

// SUM-RATES dries up some absorbers whose gas dissolves by Henry's law (a water wash of carbon
// dioxide at 30 bar: the water ran into the gas on its first steps; a methanol scrubber of
// nitrogen), where NEWTON and the absorber form of STANDARD converge from the same start. The
// flow messages before it speak of reflux, boil-up and design specifications, which such a
// column may not have.
void absorber_dried_up_advice(const Run& r) {
  if (r.blkctl(5) != kColumnDriesUp || r.intv(intv::IALG) != intv::SUM_RATES || r.intv(intv::CONDENSER_CODE) != 0 || r.intv(intv::REBOILER_CODE) != 0) return;
  driver_message(3, 7304, {"SUM-RATES DRIED UP THIS COLUMN WITHOUT CONDENSER AND REBOILER: TRY",
                           "ALGORITHM = \"NEWTON\", OR \"STANDARD\" WITH ABSORBER = \"YES\"."});
}

// NONIDEAL's inside loop fails some lean-oil absorbers on an equation of state, its component
// balance (-10) or its flows (-8) giving way on the first outside iterations: the activity
// coefficients its local liquid model follows refer to the cubic's own pure liquids, and a gas
// above its critical temperature sits past its own. The flow and balance messages name no way
// out; NEWTON and the absorber form of STANDARD converge such a column from the same start.
void nonideal_absorber_advice(const Run& r) {
  const Int st = r.blkctl(5);
  if ((st != kColumnDriesUp && st != kComponentBalanceFailed) || r.intv(intv::IALG) != intv::NONIDEAL || r.intv(intv::CONDENSER_CODE) != 0 || r.intv(intv::REBOILER_CODE) != 0)
    return;
  driver_message(3, 7307, {"NONIDEAL FAILED ON THIS COLUMN WITHOUT CONDENSER AND REBOILER: TRY",
                           "ALGORITHM = \"NEWTON\", OR \"STANDARD\" WITH ABSORBER = \"YES\"."});
}

// The three-phase inside-out loop dries up strippers whose liquids its simple models cannot hold
// (a live-steam benzene stripper with two liquids in its feed, a steam stripper of oil with
// nitrogen), where the methods that solve the stage equations together converge them from the
// same start. A column with a reboiler may dry up because its duty cannot carry its distillate
// (water-butanol on a reboiler duty far below its distillate's needs fails under every method): no
// advice there.
void three_phase_dried_up_advice(const Run& r) {
  if (r.blkctl(5) != kColumnDriesUp || r.intv(intv::IALG) != intv::THREE_PHASE || r.intv(intv::REBOILER_CODE) != 0) return;
  driver_message(3, 7306, {"3-PHASE DRIED UP THIS COLUMN: TRY ALGORITHM = \"3P-NEWTON\" OR", "\"3P-NONIDEAL\"."});
}

// STANDARD dries up some columns with free water (the hexane steam stripper, whose condenser
// decants water beside the hexane layer) that NEWTON and SUM-RATES converge from the same start;
// NONIDEAL takes no free water. The flow messages name no way out.
void free_water_dried_up_advice(const Run& r) {
  if (r.blkctl(5) != kColumnDriesUp || r.intv(intv::IALG) != intv::STANDARD || !UU_KDXC12.on(uufw::FWON) ||
      PXDN_RDR3X4.on(rdr3x4::THREE_PHASE))
    return;
  driver_message(3, 7311,
                 {"STANDARD DRIED UP THIS COLUMN WITH FREE WATER: TRY ALGORITHM =", "\"NEWTON\" OR \"SUM-RATES\"."});
}

// Step 7.
void status_ladder(Run& r) {
  Int t = r.blkctl(5);
  if (r.blkctl(6) == 2) {
    if ((t >= kGasLiquidFraction && t <= kFeedFlashFailed) || t == kSingleComponentFeed || t == kEnergyBalanceSingular ||
        t == kNoTimeToStart) r.blkctl(6) = 1;
    if (r.intv(intv::IALG) == intv::SUM_RATES && (KDXR_KDXERR.r(1) > 1.0 || KDXR_KDXERR.r(2) > 1.0)) r.blkctl(6) = 1;
  }
  r.intv(118) = TPSR_TPERR.i(tperr::HYDRAULICS);
  r.intv(119) = TPSR_TPERR.i(2);
  r.intv(120) = TPSR_TPERR.i(3);
  StatusFindings f;
  f.tperr1 = TPSR_TPERR.i(tperr::HYDRAULICS);
  f.tperr2 = TPSR_TPERR.i(2);
  f.tperr3 = TPSR_TPERR.i(3);
  f.kdxrc1_26 = UU_KDXRC1.i(uurc1::DEFERRED);
  f.reactions_or_efficiencies = KDXR_RDREA1.on(words::LREACT) || on(UU_KDXEFF.i(1)) || on(UU_KDXEFF.i(2));
  f.heating_curves = r.intv(323) != 0 || r.intv(344) != 0 || r.intv(925) != 0;
  f.load_streams = r.intv(964) != 0;
  f.stability = KDXR_DL3ERR.i(dl3err::FLASH);
  f.salt = KDXR_DL3ERR.i(dl3err::SALT);
  if (TPSR_TPERR.i(4) != 0)
    driver_message(3, 10, {"PRESSURE DROP CALCULATION RESULTS MIGHT NOT BE ACCURATE ",
                             "DUE TO VIOLATION OF CORRELATION LIMITS."});
  if (DMS_GLOBAL.i(dmsw::RUN_MODE) > 0) DMS_BLKEXT(&r.blkctl(16));
  r.blkctl(5) = final_status(t, f);
}

// Steps 8-11: the end-of-block message and the hand-over.
void hand_over(Run& r) {
  Int a2 = 0, a3 = 0, zero = 0, status = r.blkctl(5);
  KDXR_EUDL03(&status, &a2, &a3, &zero);
  Int values[3];
  Word wx, wy, wz;
  wx.r = dms::is_marker(r.realv(88), input::rmiss()) ? r.realv(58) : r.realv(88);
  wy.r = dms::is_marker(r.realv(89), input::rmiss()) ? r.realv(59) : r.realv(89);
  wz.r = r.realv(95);
  values[0] = wx.i;
  values[1] = wy.i;
  values[2] = wz.i;
  if (!(on(UU_STEXTR.i(stextr::EO)) && !on(UU_STEXTR.i(10)))) {
    if (!r.eo_mode() && DMS_GLOBAL.i(61) == 0) {
      Int lintv = r.intv.size(), lrealv = r.realv.size();
      UTL_KDXR_STUTRQ(r.call.blkptr, &lintv, r.intv.data(), &lrealv, r.realv.data(), r.call.arg2, r.blkctl.data(), &a3);
    }
    Int one = 1, three = 3;
    DMS_MSTAS1(r.call.blkptr, &one, &a3, &r.blkctl(16), &three, values);
  }
  if (!r.eo_mode()) {
    Int flag = (r.blkctl(5) == kMissingInput || r.blkctl(5) == kSingleComponentFeed) ? -2 : 1;
    UU_BALMAS(r.call.blkptr, &r.nin, r.inlets, &r.nout, r.outlets, r.call.arg2, r.blkctl.data(), &flag);
  }
}

}  // namespace

void end_of_run(Run& r, Next from) {
  const Int mode = DMS_GLOBAL.i(dmsw::RUN_MODE);
  // Only a solve that reached its end has final profiles to audit.
  const bool solved = from == Next::Continue;
  if (from == Next::Continue) {
    Int w = outlet_table(r);
    if (mode == 1 || mode == 3) RDSCAL(r.intv, r.realv, 2);
    const bool rpath = results_path();
    const bool skip_results = r.eo_mode() && !on(UU_STEXTR.i(10));
    const Int before_results = UU_KDXRC1.i(uurc1::STATUS);
    if (!skip_results) {
      if (VT_VTMODE.i(words::VTACTV) == 1)
        KDXR_RDINDX.i(rdindx::TV) = VT_VTIDX1.i(vtidx1::TV);
      else if (on(UU_KDXEFF.i(4)))
        KDXR_RDINDX.i(rdindx::TV) = r.intv(1459);
      else
        KDXR_RDINDX.i(rdindx::TV) = KDXR_RDINDX.i(rdindx::T);
      if (PXDN_RDR3X4.on(rdr3x4::THREE_PHASE)) call_udl03w(r, w); else call_udl03b(r, w);
      profile_conversion(r, rpath);
    }
    pumparound_check(r);
    UU_KDXRC1.i(uurc1::ISCRATCH) = w;
    // The second pass keeps the status its NQ curves left, but results that failed on the column
    // it converged last must not end the block as a success, nor may an equation-oriented pass
    // that could not answer the engine's requests.
    const Int results_status = UU_KDXRC1.i(uurc1::STATUS);
    const bool failed_here = results_status != before_results || r.eo_mode();
    if (mode != 2) r.blkctl(5) = results_status;
    else if (results_status < 0 && failed_here && r.blkctl(5) >= 0) r.blkctl(5) = results_status;
    if (!skip_results) {
      if (PPBASE_IREFGL.i(5) != 0) SHS_STRPLC(&r.nin, &r.nqin, r.inlets, &r.nout, &r.nqout, r.outlets);
      if (r.iword(2484) > 0) r.lszreq = true;
      if (!r.lszreq && DMS_JQDYN.i(1) == 1) {
        r.lszreq = true;
        KDXR_DYNPLS.set(1, true);
      }
      if ((r.lszreq || VT_VTMODE.i(words::VTCALC) >= 2) && mode != 2) sizing_and_rating(r);
      if (DMS_GLOBAL.i(dmsw::SIZING) != 0) segment_sizing(r);
    }
    from = Next::ProfileStore;
  }
  if (from == Next::SegmentSizing) {
    if (DMS_GLOBAL.i(dmsw::SIZING) != 0) segment_sizing(r);
    from = Next::ProfileStore;
  }
  if (from == Next::ProfileStore) {
    profile_store(r);
    if (solved) audit(r);
  }
  if (!hot_start_advice(r)) absorber_dried_up_advice(r);
  three_phase_dried_up_advice(r);
  free_water_dried_up_advice(r);
  nonideal_absorber_advice(r);
  infeasible_advice(r);
  status_ladder(r);
  hand_over(r);
}

}  // namespace kdx
