// RD3WRT: the iteration print of the three-phase Newton solve (request 8 of RD3SET).
// In:     Wrt (the counts, the error measure and the column state); ZMTH_KDXRC3 15, 23;
//         kdxc32::NSPEC; rdrea8::RIGOROUS; rdrea6::FINAL, TERMINAL; uurc1::OUTER; uurc2::IDSM;
//         rdrea7::FINAL_TOL; uueff::VAP_TEMP; rdr3x4::THREE_PHASE; KDXR_RVFLOW 1-4.
// Out:    the banner and a line per iteration in the history file and on the terminal, and at
//         the highest level a dump of the profiles, draw fractions and sump flow, all under the
//         solve's name RD3SLV; REALV words 213 and 214 (RVFSLN, during the dump). The solve's own
//         dumps of its start and its end (slv_profiles) use the same prints.
// Status: none. Kept: nothing.
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/dms/given.h"
#include "engine/du/column.h"
#include "engine/numerics/records.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton3p/phase.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/message.h"
#include "src/shared/reaction_dump.h"
#include "src/shared/rvflow.h"

namespace kdx::rd3 {
namespace {

// Padded with blanks to eight characters, so the sump-flow lines get their gap before the text
// from the name itself.
const std::string kName = "RD3SLV  ";

// Two forms of one line: the labelled form shows the error itself, the short form the error over
// its tolerance. History and terminal choose their form separately, from print levels d15 and d23.
void iteration_lines(const Wrt& a) {
  const Int d15 = ZMTH_KDXRC3.i(15), d23 = ZMTH_KDXRC3.i(23);
  const bool specs = KDXR_KDXC32.i(kdxc32::NSPEC) != 0;
  // Specifications lower each threshold by one. At d15 = 5 with specifications the history gets
  // the labelled line, and without them the short one.
  const bool verbose_h = (specs && d15 >= 5) || d15 >= 6;
  const bool verbose_t = (specs && (d15 >= 7 || d23 >= 6)) || d15 >= 8 || d23 >= 7;
  const bool blank = UU_KDXRC2.i(uurc2::IDSM) == 2 && specs;
  if (KDXR_RDREA8.on(rdrea8::RIGOROUS)) {
    // Iteration 0 passes whatever j0 is; the others print from j0 + 1 on. With j0 = 3 the lines
    // are 0, 4, 5 and so on.
    if (a.it != 0 && a.it <= a.j0) return;
    const std::string v = fmt::X(10) + "*** ITERATION ***" + fmt::I(a.it, 5) + fmt::G(a.e, 13, 5);
    // An error of 0.002 against a tolerance of 0.001 prints as 2 in the short form, so values
    // above 1 are still outside it. A zero tolerance would divide by zero, so the error is then
    // printed as it is.
    const Real tol = KDXR_RDREA7.r(6);
    const std::string c = fmt::X(10) + fmt::I(a.it, 5) + fmt::X(3) + fmt::G(tol != 0.0 ? a.e / tol : a.e, 13, 5);
    const auto lines = [&](bool verbose) {
      if (!verbose) return std::vector<std::string>{c};
      return blank ? std::vector<std::string>{"", v} : std::vector<std::string>{v};
    };
    if (d15 >= 4)
      for (const auto& l : lines(verbose_h)) history(l);
    // The gate decides whether the terminal gets a line at all, and verbose_t only its form: at
    // level 5 with low d15 and d23 it gets the short one.
    if (d15 >= 6 || KDXR_RDREA6.on(rdrea6::TERMINAL) || a.level >= 5) terminal(lines(verbose_t));
    return;
  }
  // Unlike the branch above, this one makes no exception for iteration 0: with j0 = 0 the first
  // line is iteration 1.
  if (a.it <= a.j0) return;
  const std::string l = fmt::X(10) + "*** INSIDE LOOP ***" + fmt::I(a.it, 5) + fmt::G(a.e, 13, 5);
  if (d15 >= 6) history(l);
  if (d15 >= 8 || d23 >= 7 || a.level >= 5) terminal({l});
}

// The print routine gets a bare pointer and a count, so a list shorter than n is skipped here and
// not read past its end. Callers rely on this for lists that may be empty.
void vprint(const RVec& v, Int n, Int code) {
  if (v.size() < n || n < 1) return;
  const Name8 nm = name8("RD3SLV");
  DU_VPRINT(nm.w, v.data(), &n, &code);
}

// For matrices of nc components by n items, labelled through the block's component list; mprint
// serves the other shapes. A matrix or list too small for those counts is skipped.
void cprint(const Wrt& a, const char* label, const RMat& m) {
  if (m.rows() < a.nc || m.cols() < a.n || a.idx.size() < a.nc) return;
  const Name8 nm = name8("RD3SLV");
  Int nc = a.nc, n = a.n;
  DU_CPRINT(nm.w, label, m.data(), &nc, &n, a.idx.data());
}

// Length of a draw list from its start positions: item j owns entries ip(j) to ip(j + 1) - 1,
// counted from 1. For n = 3 and starts 1, 3, 3, 6 the result is 5, and item 2 owns none. Without
// the closing start at n + 1 the length counts as 0.
Int entries(const IVec& ip, Int n) { return ip.size() > n ? ip(n + 1) - 1 : 0; }

// Lists by item take n values, but T2 takes nstg because it covers the stages alone.
void dump(const Wrt& a) {
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE);
  vprint(a.T, a.n, 1);
  if (UU_KDXEFF.on(4)) vprint(a.T2, a.nstg, 111);
  if (three) vprint(a.L1, a.n, 35), vprint(a.L2, a.n, 36);
  vprint(a.L, a.n, 3), vprint(a.V, a.n, 4);
  // This call has to come before the sump-flow print below, which reads word 213 that it sets. The
  // fraction lists are cut to the shorter of the counted length and the real one.
  if (a.realv) {
    const Int n1 = entries(a.ip1, a.n), n2 = entries(a.ip2, a.n);
    RVFSLN(a.ip1, a.ip2, a.dd1, a.dd2, RVec(a.f1.data(), std::min(n1, a.f1.size())),
           RVec(a.f2.data(), std::min(n2, a.f2.size())), a.L1, a.L2, a.nc, a.idx, a.x, RVec(a.realv, 214));
  }
  // A nonzero word 2 selects the flow with its two end points from KDXR_RVFLOW. Otherwise word 213
  // of realv is printed, unless it still holds the missing-value marker. Words count from 1 and
  // realv from 0, hence the 213 - 1.
  if (KDXR_RVFLOW.i(2) != 0) {
    history("");
    history(" " + kName + "SUMP FLOW (from" + fmt::I(KDXR_RVFLOW.i(3), 4) + " to" + fmt::I(KDXR_RVFLOW.i(4), 4) +
            ") =" + fmt::G(KDXR_RVFLOW.r(1), 14, 6, 1));
  } else if (a.realv && dms::not_marker(a.realv[213 - 1], DMS_RGLOB.r(dmsw::RMISS))) {
    history("");
    history(" " + kName + "COLD SUMP TO HOT SUMP FLOW =" + fmt::G(a.realv[213 - 1], 14, 6, 1) + " (<0 for HOT TO COLD)");
  }
  vprint(a.share, a.n, 34);
  if (three) cprint(a, "XI1", a.x1), cprint(a, "XI2", a.x2);
  cprint(a, "XI", a.x), cprint(a, "YI", a.y);
  // The first liquid's fractions go out under code 86 beside a second liquid and under code 17
  // alone.
  if (three) {
    vprint(a.f1, entries(a.ip1, a.n), 86), vprint(a.f2, entries(a.ip2, a.n), 87);
  } else {
    vprint(a.f1, entries(a.ip1, a.n), 17);
  }
  vprint(a.fv, entries(a.ipv, a.n), 18);
}

void aprint(const RMat& m, Int code) {
  if (m.rows() < 1 || m.cols() < 1) return;
  const Name8 nm = name8("RD3SLV");
  Int r = m.rows(), c = m.cols();
  DU_APRINT(nm.w, m.data(), &r, &c, &code);
}

// Takes its counts from the matrix, so it also prints tables whose rows are not the nc components,
// such as the feeds or the solids. The list must name every row.
void mprint(const char* label, const RMat& m, const IVec& idx) {
  if (m.rows() < 1 || m.cols() < 1 || idx.size() < m.rows()) return;
  const Name8 nm = name8("RD3SLV");
  Int r = m.rows(), c = m.cols();
  DU_CPRINT(nm.w, label, m.data(), &r, &c, idx.data());
}

// The arrays of the solve's dumps beyond those of the iteration print.
struct SlvDump {
  Int nsolid = 0, ngroup = 0, nctot = 0, r17 = 0;
  // Views into the work areas and the block's own lists, not copies. samt, sfrac and sflow are set
  // only when nsolid is at least 1, so readers test nsolid first.
  RVec u1, u2, u, w, hfeed, q, net, lnk, samt;
  RMat fi, l1, l2, lt, v, sfrac, sflow, kvl1, kvl2, kll, cratek, cratec;
  IVec cidx;
};

// Finds each array by the offset its record holds at the time of the call. An array lies in the
// real work area, in realv or in intv, and pairing an offset with the wrong base would give a view
// of unrelated words.
SlvDump slv_dump(Int* intv, Real* realv, const Wrt& a) {
  // The area's offset counts DMS_PLEX elements from 1, so it is applied before the cast; after it,
  // the step would be in Reals.
  Real* rw = reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1));
  SlvDump d;
  const Int n = a.n, nc = a.nc;
  d.nsolid = KDXR_RDNSLD.i(words::NSOLID), d.ngroup = KDXR_RDNSLD.i(words::NGROUPD);
  d.nctot = KDXR_RDNSLD.i(words::NCTOT), d.r17 = UU_RDREA2.i(17);
  d.u1 = at_list(rw, KDXR_WUDL03.i(66), n), d.u2 = at_list(rw, KDXR_WUDL03.i(67), n);
  d.u = at_list(rw, KDXR_RDWRK2.i(rdwrk2::U), n), d.w = at_list(rw, KDXR_RDWRK2.i(rdwrk2::W), n);
  d.hfeed = at_list(rw, KDXR_RDWORK.i(rdwork::HFEED), n), d.q = at_list(realv, KDXR_RDINDX.i(rdindx::Q), n);
  d.net = at_list(rw, KDXR_RDREAC.i(rdreac::TOTAL_IN), n);
  // The feed table has nctot rows and not nc, which is why it is printed with cidx.
  d.fi = at_matrix(rw, KDXR_RDWORK.i(rdwork::FEED_COMP), d.nctot, KDXR_KDXC32.i(4));
  d.l1 = at_matrix(rw, KDXR_WUDL03.i(57), nc, n), d.l2 = at_matrix(rw, KDXR_WUDL03.i(58), nc, n);
  d.lt = at_matrix(rw, KDXR_WUDL03.i(wudl03::LC), nc, n), d.v = at_matrix(rw, KDXR_WUDL03.i(wudl03::VC), nc, n);
  if (d.nsolid >= 1) {
    d.samt = at_list(realv, KDXR_RDINDX.i(42), d.ngroup * a.nstg);
    d.sfrac = at_matrix(realv, KDXR_RDINDX.i(43), d.nsolid, a.nstg);
    d.sflow = at_matrix(rw, KDXR_RDWRK2.i(rdwrk2::SOLID_FLOWS), d.nsolid, a.nstg);
  }
  d.kvl1 = at_matrix(rw, KDXR_RDWORK.i(rdwork::K1), nc, n), d.kvl2 = at_matrix(rw, KDXR_RDWORK.i(rdwork::K2), nc, n);
  d.kll = at_matrix(rw, KDXR_RDWORK.i(rdwork::KLL), nc, n);
  d.cratek = at_matrix(rw, KDXR_RDSOLV.i(15), nc, n), d.cratec = at_matrix(rw, KDXR_RDSOLV.i(65), nc, n);
  d.lnk = at_list(rw, KDXR_RDREAC.i(rdreac::CHEM_EQ), d.r17);
  // Starts at the same word as the list in Wrt but runs on to nctot; the solids' entries follow
  // the first nc.
  d.cidx = at_list(intv, KDXR_RDINDX.i(rdindx::COMPS), d.nctot);
  return d;
}

// The reaction arrays of the start's dump: the equilibrium reactions' values, and at level 8 the
// reaction tables, stoichiometry and the rate-controlled reactions' hold-ups.
void reaction_arrays(const Wrt& a) {
  Int* iw = reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1));
  Real* rw = reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1));
  const Int r8 = UU_RDREA2.i(8), r17 = UU_RDREA2.i(17);
  if (UU_RDREA2.i(4) != 0) {
    vprint(at_list(rw, KDXR_RDREAC.i(rdreac::EXTENTS), r17), r17, 66);
    aprint(at_matrix(rw, KDXR_RDREAC.i(rdreac::KEQ_COEF), 4, r8), 35);
    vprint(at_list(rw, KDXR_RDREAC.i(rdreac::RX_PARAM), r8), r8, 79);
  }
  // A component list shorter than nc is passed as null, not as a pointer to too few entries.
  if (ZMTH_KDXRC3.i(1) >= 8)
    reaction_tables_dump(name8("RD3SLV"), iw, rw, a.n, a.nc, a.idx.size() >= a.nc ? a.idx.data() : nullptr);
}

}  // namespace

// Start and end share the state profiles; the start then adds the reaction arrays and returns,
// while the end goes on to draws, K-values and rates. Below level 5 it returns before any view is
// built.
void slv_profiles(Int* intv, Real* realv, bool final) {
  if (ZMTH_KDXRC3.i(1) < 5) return;
  // The iteration numbers and the error are zero because nothing printed here reads them.
  const Wrt a = wrt_args(intv, realv, 0, 0, 0.0);
  const SlvDump d = slv_dump(intv, realv, a);
  const bool three = PXDN_RDR3X4.on(rdr3x4::THREE_PHASE), eff = UU_KDXEFF.on(4);
  const bool newton = KDXR_RDREA8.on(rdrea8::RIGOROUS);
  history("");
  history(final ? "  FINAL PROFILES:" : "  INITIAL PROFILES:");
  vprint(a.T, a.n, 1);
  if (eff) vprint(a.T2, a.nstg, 111);
  if (three) vprint(a.L1, a.n, 35), vprint(a.L2, a.n, 36);
  vprint(a.L, a.n, 3), vprint(a.V, a.n, 4);
  // samt is a flat list of ngroup * nstg values, viewed here as one column per stage.
  if (d.nsolid >= 1 && d.samt.size() >= 1) aprint(RMat(d.samt.data(), d.ngroup, a.nstg), 59);
  // Word 213 is printed as it stands, since RVFSLN is not called here as it is in dump.
  if (final && a.realv && dms::not_marker(a.realv[213 - 1], DMS_RGLOB.r(dmsw::RMISS))) {
    history("");
    history(" " + kName + "COLD SUMP TO HOT SUMP FLOW =" + fmt::G(a.realv[213 - 1], 14, 6, 1) +
            " (<0 for HOT TO COLD)");
  }
  vprint(a.share, a.n, 34);
  if (!final) {
    if (three) vprint(d.u1, a.n, 53), vprint(d.u2, a.n, 54);
    vprint(d.u, a.n, 6), vprint(d.w, a.n, 7);
  }
  vprint(d.hfeed, a.n, 9), vprint(d.q, a.n, 5);
  if (!final) mprint("FI", d.fi, d.cidx);
  if (three) cprint(a, "XI1", a.x1), cprint(a, "XI2", a.x2);
  cprint(a, "XI", a.x);
  if (three) mprint("LI1", d.l1, a.idx), mprint("LI2", d.l2, a.idx);
  mprint("LI", d.lt, a.idx), cprint(a, "YI", a.y), mprint("VI", d.v, a.idx);
  if (d.nsolid >= 1 && d.nctot >= a.nc + d.nsolid) {
    // With nc = 5 and nsolid = 2 this view covers entries 6 and 7 of the list, which label the
    // rows of both solids' tables.
    const IVec sidx = d.cidx.size() >= d.nctot ? IVec(d.cidx.data() + a.nc, d.nsolid) : IVec();
    mprint("XSI", d.sfrac, sidx), mprint("SI", d.sflow, sidx);
  }
  if (!final) {
    reaction_arrays(a);
    return;
  }
  if (three) {
    vprint(a.f1, entries(a.ip1, a.n), 86), vprint(a.f2, entries(a.ip2, a.n), 87);
  } else {
    vprint(a.f1, entries(a.ip1, a.n), 17);
  }
  vprint(a.fv, entries(a.ipv, a.n), 18);
  if (three) vprint(d.u1, a.n, 53), vprint(d.u2, a.n, 54);
  vprint(d.u, a.n, 6), vprint(d.w, a.n, 7);
  if (UU_RDREA2.i(4) != 0) vprint(d.lnk, d.r17, 67);
  Real* rw = reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1));
  if (!newton) {
    vprint(at_list(rw, KDXR_WUDL03.i(wudl03::KB), a.n), a.n, three ? 96 : 19);
    // The comma joins the two prints into one statement, so both depend on three; a semicolon
    // between them would free the second.
    if (three)
      vprint(at_list(rw, KDXR_RDWRK2.i(rdwrk2::SKB2), a.n), a.n, 99),
          vprint(at_list(rw, KDXR_RDWRK2.i(rdwrk2::SKB3), a.n), a.n, 102);
    if (eff) vprint(at_list(rw, KDXR_WUDL03.i(93), a.nstg), a.nstg, 108);
  }
  mprint("KVL1", d.kvl1, a.idx);
  if (three) mprint("KVL2", d.kvl2, a.idx), mprint("KLL", d.kll, a.idx);
  vprint(d.net, a.n, 68);
  if (UU_RDREA2.i(7) != 0) mprint("CRATEK", d.cratek, a.idx);
  if (UU_RDREA2.i(12) != 0) mprint("CRATEC", d.cratec, a.idx);
}

// The first iteration is 0 in the rigorous solve and 1 otherwise, so the banner appears once per
// count. From level 5 up the quiet conditions below no longer apply. The dump at level 8 does not
// look at j0, so it also runs for iterations whose line is skipped.
void RD3WRT(const Wrt& a) {
  if (a.level >= 5 && ((KDXR_RDREA8.on(rdrea8::RIGOROUS) && a.it == 0) || (!KDXR_RDREA8.on(rdrea8::RIGOROUS) && a.it == 1)))
    terminal({"", fmt::X(5) + "*** MATERIAL & ENERGY BALANCE ***", ""});
  if (a.level < 5 && (KDXR_RDREA6.on(rdrea6::FINAL) || UU_KDXRC1.i(uurc1::OUTER) < 1)) return;
  iteration_lines(a);
  if (a.level >= 8) dump(a);
}

// Builds the views that both the iteration print and slv_profiles read. The counts come first
// because every view is sized by them, and negative item and stage counts become 0.
Wrt wrt_args(Int* intv, Real* realv, Int j0, Int it, Real e) {
  Int* iw = reinterpret_cast<Int*>(DMS_PLEX + (DMS_WORK.i(dmsw::IAREA) - 1));
  Real* rw = reinterpret_cast<Real*>(DMS_PLEX + (DMS_WORK.i(dmsw::RAREA) - 1));
  Wrt a;
  a.level = ZMTH_KDXRC3.i(1), a.j0 = j0, a.it = it, a.e = e;
  a.nc = TPSR_RD3X1.i(rd3x1::NC), a.n = std::max<Int>(TPSR_RD3X1.i(rd3x1::NENTRY), 0);
  a.nstg = std::max<Int>(TPSR_RD3X1.i(rd3x1::NSTG), 0);
  const auto ix = [&](int w) { return KDXR_RDINDX.i(w); };
  // The start list must be set before the fractions, whose length is read from its last entry.
  const auto draws = [&](int wi, int wf, IVec& ip, RVec& f) {
    ip = at_list(iw, KDXR_RDWORK.i(wi), a.n + 1);
    f = at_list(rw, KDXR_RDWORK.i(wf), entries(ip, a.n));
  };
  draws(rdwork::OUT1_START, rdwork::OUT1_FRAC, a.ip1, a.f1), draws(rdwork::OUT2_START, rdwork::OUT2_FRAC, a.ip2, a.f2),
      draws(rdwork::OUTV_START, rdwork::OUTV_FRAC, a.ipv, a.fv);
  // The destination lists run parallel to the fractions and take their length from ip1 and ip2, so
  // they must follow the draws calls.
  a.dd1 = at_list(iw, KDXR_RDWORK.i(rdwork::OUT1_TO), entries(a.ip1, a.n));
  a.dd2 = at_list(iw, KDXR_RDWORK.i(rdwork::OUT2_TO), entries(a.ip2, a.n));
  a.L1 = at_list(realv, ix(rdindx::L1), a.n), a.L2 = at_list(realv, ix(rdindx::L2), a.n);
  a.L = at_list(realv, ix(rdindx::L), a.n), a.V = at_list(realv, ix(rdindx::V), a.n);
  a.x1 = at_matrix(realv, ix(rdindx::X1), a.nc, a.n), a.x2 = at_matrix(realv, ix(rdindx::X2), a.nc, a.n);
  a.x = at_matrix(realv, ix(rdindx::X), a.nc, a.n), a.y = at_matrix(realv, ix(rdindx::Y), a.nc, a.n);
  a.T = at_list(realv, ix(rdindx::T), a.n), a.T2 = at_list(realv, ix(rdindx::TV), a.nstg);
  a.share = at_list(rw, KDXR_WUDL03.i(wudl03::BETA1), a.n);
  a.idx = at_list(intv, ix(rdindx::COMPS), a.nc);
  a.realv = realv;
  return a;
}

}  // namespace kdx::rd3
