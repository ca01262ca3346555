// The run driver's calls of the routines of other subsystems, each with its argument list gathered
// from the input vectors, the work records and the run driver's own arguments.
#include "core/intv_words.h"
#include "engine/dms/dms.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/driver/args.h"
#include "src/driver/run.h"
#include "src/insideout/insideout.h"
#include "src/newton2p/newton2p.h"
#include "src/nqcurve/nqcurve.h"
#include "src/ratebased/ratebased.h"
#include "src/records/records.h"
#include "src/report/report.h"
#include "src/results/results.h"
#include "src/sizing/sizing.h"
#include "src/threephase/threephase.h"
#include "engine/uu/words.h"
#include "src/records/words.h"

namespace kdx {

using namespace args;

void call_udl03(Run& r) {
  UDL03(TPSR_RD3X1.i(rd3x1::NSTG), TPSR_RD3X1.i(rd3x1::NC), r.nmati, KDXR_KDXC32.i(4), KDXR_KDXC32.i(kdxc32::NVARY),
        KDXR_KDXC32.i(kdxc32::NSPEC), r.call.arg4, r.call.blockid, I(r, rdindx::PROPREC), R(r, rdindx::Q),
        W2(r, KDXR_RDWRK2, 38), W2(r, KDXR_RDWRK2, 37), W1(r, KDXR_RDWRK2, 35), W1(r, KDXR_RDWRK2, 36), R(r, rdindx::P),
        R(r, rdindx::T), R(r, rdindx::L), R(r, rdindx::V), W1(r, KDXR_RDWORK, 6), W2(r, KDXR_RDWORK, 1),
        W2(r, KDXR_RDWORK, 2), W2(r, KDXR_RDWORK, 86), W2(r, KDXR_WUDL03, 52), W2(r, KDXR_WUDL03, 53),
        W2(r, KDXR_RDWORK, 7), I(r, rdindx::COMPS), W2(r, KDXR_RDWORK, 91), W2(r, KDXR_RDWORK, 22),
        W1(r, KDXR_RDWRK2, 39), R(r, rdindx::X), R(r, rdindx::Y), W2(r, KDXR_RDWORK, 4), W2(r, KDXR_RDWORK, 5),
        W2(r, KDXR_RDWORK, 3), R(r, 27), W2(r, KDXR_RDREAC, 29), I(r, 29), R(r, 63), R(r, 62), W2(r, KDXR_RDWORK, 65),
        W1(r, KDXR_RDWORK, 61), R(r, 64), I(r, 1), R(r, 2), R(r, 3), R(r, 4), W2(r, KDXR_RDWORK, 72), I(r, 6), I(r, 5),
        W1(r, KDXR_RDWORK, 66), W1(r, KDXR_RDWORK, 67), W1(r, KDXR_RDWORK, 68), W1(r, KDXR_RDWORK, 69),
        W1(r, KDXR_RDWORK, 70), W2(r, KDXR_RDWORK, 71), *r.call.nqin, W2(r, KDXR_RDWORK, 73), I(r, 32),
        W1(r, KDXR_RDWRK2, 40), W2(r, KDXR_RDWORK, 99), R(r, 33), W2(r, KDXR_RDWRK2, 41), I(r, 19),
        rv(r, UU_KDXC17.i(kdxc17::XPOS)), rv(r, UU_KDXC17.i(kdxc17::YPOS)), R(r, rdindx::XA), R(r, 34), I(r, 21),
        R(r, 22), R(r, 23), I(r, 24), R(r, 26), R(r, 25), *r.call.lintv, r.intv.data(), *r.call.lrealv, r.realv.data(),
        r.call.arg2, r.call.blkctl, r.call.wkarea1, r.call.wkarea2, W2(r, KDXR_RDWRK2, 49), W2(r, KDXR_RDWRK2, 51),
        I(r, 30));
}

void call_udl03q(Run& r) {
  UDL03Q(TPSR_RD3X1.i(rd3x1::NSTG), TPSR_RD3X1.i(rd3x1::NC), r.nmati, KDXR_KDXC32.i(4), KDXR_KDXC32.i(kdxc32::NVARY),
         KDXR_KDXC32.i(kdxc32::NSPEC), r.call.arg4, r.call.blockid, I(r, rdindx::PROPREC), R(r, rdindx::Q),
         W2(r, KDXR_RDWRK2, 38), W2(r, KDXR_RDWRK2, 37), W1(r, KDXR_RDWRK2, 35), W1(r, KDXR_RDWRK2, 36),
         R(r, rdindx::P), R(r, rdindx::T), R(r, rdindx::L), R(r, rdindx::V), W1(r, KDXR_RDWORK, 6),
         W2(r, KDXR_RDWORK, 1), W2(r, KDXR_RDWORK, 2), W2(r, KDXR_RDWORK, 86), W2(r, KDXR_WUDL03, 52),
         W2(r, KDXR_WUDL03, 53), W2(r, KDXR_RDWORK, 7), I(r, rdindx::COMPS), W2(r, KDXR_RDWORK, 91),
         W2(r, KDXR_RDWORK, 22), W1(r, KDXR_RDWRK2, 39), R(r, rdindx::X), R(r, rdindx::Y), W2(r, KDXR_RDWORK, 4),
         W2(r, KDXR_RDWORK, 5), W2(r, KDXR_RDWORK, 3), R(r, 27), W2(r, KDXR_RDREAC, 29), I(r, 29), R(r, 63), R(r, 62),
         W2(r, KDXR_RDWORK, 65), W1(r, KDXR_RDWORK, 61), R(r, 64), I(r, 1), R(r, 2), R(r, 3), R(r, 4),
         W2(r, KDXR_RDWORK, 72), I(r, 6), I(r, 5), W1(r, KDXR_RDWORK, 66), W1(r, KDXR_RDWORK, 67),
         W1(r, KDXR_RDWORK, 68), W1(r, KDXR_RDWORK, 69), W1(r, KDXR_RDWORK, 70), W2(r, KDXR_RDWORK, 71), *r.call.nqin,
         W2(r, KDXR_RDWORK, 73), I(r, 32), W1(r, KDXR_RDWRK2, 40), W2(r, KDXR_RDWORK, 99), R(r, 33),
         W2(r, KDXR_RDWRK2, 41), I(r, 19), rv(r, UU_KDXC17.i(kdxc17::XPOS)), rv(r, UU_KDXC17.i(kdxc17::YPOS)),
         r.realv.data(), *r.call.lrealv, r.blkctl.data(), r.call.arg2, r.call.inlets, *r.call.nin, KDXR_RDREA6.i(13),
         R(r, rdindx::XA), I(r, 21), R(r, 22), R(r, 23), I(r, 24), R(r, 26), R(r, 25), *r.call.lintv, r.intv.data(),
         r.call.wkarea1, r.call.wkarea2, W2(r, KDXR_RDWRK2, 85), W2(r, KDXR_RDWRK2, 86), W2(r, KDXR_RDWRK2, 87),
         W2(r, KDXR_RDWRK2, 88), W2(r, KDXR_RDWRK2, 89), W2(r, KDXR_RDWRK2, 90), W2(r, KDXR_RDWRK2, 49),
         W2(r, KDXR_RDWRK2, 50), W2(r, KDXR_RDWRK2, 51), W2(r, KDXR_RDWRK2, 52), I(r, 30));
}

namespace {
// The Newton driver and its equation-oriented pass share one argument list.
using NewtonDriver = decltype(&UDL03K);
void call_newton(Run& r, NewtonDriver driver) {
  driver(TPSR_RD3X1.i(rd3x1::NSTG), TPSR_RD3X1.i(rd3x1::NC), r.nmati, KDXR_KDXC32.i(4), KDXR_KDXC32.i(kdxc32::NVARY),
         KDXR_KDXC32.i(kdxc32::NSPEC), r.call.arg4, r.call.blockid, I(r, rdindx::PROPREC), R(r, rdindx::Q),
         W2(r, KDXR_RDWRK2, 38), W2(r, KDXR_RDWRK2, 37), W1(r, KDXR_RDWRK2, 35), W1(r, KDXR_RDWRK2, 36),
         R(r, rdindx::P), R(r, rdindx::T), R(r, rdindx::TV), R(r, rdindx::L), R(r, rdindx::V), R(r, 42),
         W1(r, KDXR_RDWORK, 6), W2(r, KDXR_RDWORK, 1), W2(r, KDXR_RDWORK, 2), W2(r, KDXR_RDWORK, 86),
         W2(r, KDXR_WUDL03, 52), W2(r, KDXR_WUDL03, 53), W2(r, KDXR_RDWORK, 7), I(r, rdindx::COMPS),
         W2(r, KDXR_RDWORK, 91), W2(r, KDXR_RDWORK, 22), W1(r, KDXR_RDWRK2, 39), R(r, rdindx::X), R(r, rdindx::Y),
         R(r, 43), W2(r, KDXR_RDWORK, 4), W2(r, KDXR_RDWORK, 5), W2(r, KDXR_RDWORK, 3), R(r, 27), R(r, 28), I(r, 29),
         R(r, 63), R(r, 62), W2(r, KDXR_RDWORK, 65), W1(r, KDXR_RDWORK, 61), R(r, 64), I(r, 1), R(r, 2), R(r, 3),
         R(r, 4), W2(r, KDXR_RDWORK, 72), I(r, 6), I(r, 5), W1(r, KDXR_RDWORK, 66), W1(r, KDXR_RDWORK, 67),
         W1(r, KDXR_RDWORK, 68), W1(r, KDXR_RDWORK, 69), W1(r, KDXR_RDWORK, 70), W2(r, KDXR_RDWORK, 71), *r.call.nqin,
         W2(r, KDXR_RDWORK, 73), I(r, 32), W1(r, KDXR_RDWRK2, 40), W2(r, KDXR_RDWORK, 99), R(r, 33),
         W2(r, KDXR_RDWRK2, 41), I(r, 19), rv(r, UU_KDXC17.i(kdxc17::XPOS)), rv(r, UU_KDXC17.i(kdxc17::YPOS)),
         W1(r, KDXR_RDWORK, 62), I(r, 30), I(r, 31), R(r, rdindx::XA), R(r, 34), I(r, 21), R(r, 22), R(r, 23), I(r, 24),
         R(r, 26), R(r, 25), *r.call.lintv, r.intv.data(), *r.call.lrealv, r.realv.data(), r.call.arg2, r.call.blkctl,
         r.call.wkarea1, r.call.wkarea2);
}
}  // namespace

void call_udl03k(Run& r) { call_newton(r, UDL03K); }
void call_udl03n(Run& r) { call_newton(r, UDL03N); }

void call_udl03z(Run& r) {
  UDL03Z(r.nmati, KDXR_KDXC32.i(kdxc32::NVARY), KDXR_KDXC32.i(kdxc32::NSPEC), TPSR_RD3X1.data(), R(r, rdindx::T),
         R(r, rdindx::P), R(r, rdindx::Y), R(r, rdindx::X1), R(r, rdindx::X2), R(r, rdindx::X), R(r, rdindx::L),
         R(r, rdindx::V), W1(r, KDXR_RDWRK2, 36), W1(r, KDXR_RDWRK2, 35), W1(r, KDXR_WUDL03, 1), W1(r, KDXR_RDWORK, 6),
         R(r, rdindx::Q), W2(r, KDXR_RDWRK2, 37), W2(r, KDXR_RDWRK2, 38), W2(r, KDXR_RDWORK, 2), W2(r, KDXR_RDWORK, 7),
         I(r, rdindx::COMPS), I(r, rdindx::PROPREC), W1(r, KDXR_RDWORK, 76), W2(r, UU_KDXRC1, 8), W1(r, UU_KDXRC1, 9),
         W1(r, KDXR_WUDL03, 71), W1(r, KDXR_WUDL03, 73), W1(r, KDXR_WUDL03, 76), W2(r, KDXR_RDWORK, 3),
         W2(r, KDXR_RDWORK, 1), W2(r, KDXR_WUDL03, 66), W2(r, KDXR_WUDL03, 67), W2(r, KDXR_WUDL03, 64),
         W2(r, KDXR_WUDL03, 65), W1(r, KDXR_RDWRK2, 40), W2(r, KDXR_RDWORK, 4), W2(r, KDXR_RDWORK, 5), I(r, 29),
         R(r, 63), R(r, 62), W2(r, KDXR_RDWORK, 65), W1(r, KDXR_RDWORK, 61), R(r, 64), I(r, 1), R(r, 2), R(r, 3),
         R(r, 4), W2(r, KDXR_RDWORK, 72), I(r, 6), I(r, 5), W1(r, KDXR_RDWORK, 66), W1(r, KDXR_RDWORK, 67),
         W1(r, KDXR_RDWORK, 68), W1(r, KDXR_RDWORK, 69), W1(r, KDXR_RDWORK, 70), W2(r, KDXR_RDWORK, 71),
         W2(r, KDXR_RDWORK, 73), I(r, 32), R(r, 33), I(r, 19), R(r, 34), *r.call.lintv, r.intv.data(), *r.call.lrealv,
         r.realv.data(), r.call.arg2, r.call.blkctl, R(r, rdindx::L1), R(r, rdindx::L2), r.call.wkarea1, r.call.wkarea2,
         r.call.blockid, r.call.arg4, W2(r, KDXR_RDWRK2, 49), W2(r, KDXR_RDWRK2, 51), I(r, 30));
}

namespace {

// The two three-phase result passes share one argument list.
template <class Routine>
void call_udl3z_pass(Run& r, Routine routine) {
  routine(TPSR_RD3X1.data(), r.nmati, *r.call.nqin, R(r, rdindx::T), R(r, rdindx::TV), R(r, rdindx::P), R(r, rdindx::V),
          R(r, rdindx::L1), R(r, rdindx::L2), R(r, rdindx::L), R(r, 42), R(r, rdindx::Y), R(r, rdindx::X1),
          R(r, rdindx::X2), R(r, rdindx::X), R(r, 43), W2(r, KDXR_WUDL03, 16), W2(r, KDXR_WUDL03, 57),
          W2(r, KDXR_WUDL03, 58), W2(r, KDXR_WUDL03, 15), W2(r, KDXR_RDWRK2, 14), R(r, rdindx::Q),
          W2(r, KDXR_RDWORK, 2), W1(r, KDXR_RDWORK, 6), W1(r, KDXR_WUDL03, 1), W2(r, KDXR_RDWORK, 7),
          I(r, rdindx::COMPS), I(r, rdindx::PROPREC), W1(r, KDXR_RDWORK, 76), W1(r, KDXR_WUDL03, 71), I(r, 79),
          I(r, 80), I(r, 81), I(r, 82), W2(r, KDXR_RDWORK, 3), W2(r, KDXR_RDWORK, 1), W2(r, KDXR_RDWORK, 91), nullptr,
          nullptr, W2(r, KDXR_RDWRK2, 38), W2(r, KDXR_WUDL03, 66), W2(r, KDXR_WUDL03, 67), W2(r, KDXR_RDWRK2, 37),
          W1(r, KDXR_RDWRK2, 40), W2(r, KDXR_RDWORK, 4), W2(r, KDXR_RDWORK, 5), R(r, 63), R(r, 62), R(r, 64), R(r, 27),
          W2(r, KDXR_RDWRK2, 70), R(r, rdindx::XA), W1(r, KDXR_RDWRK2, 1), W1(r, KDXR_RDWRK2, 2), W1(r, KDXR_RDWRK2, 3),
          *r.call.lintv, r.intv.data(), *r.call.lrealv, r.realv.data(), r.call.arg2, r.call.blkctl, r.call.wkarea1,
          r.call.wkarea2, r.call.arg4, r.call.blockid);
}

}  // namespace

void call_udl3zr(Run& r) { call_udl3z_pass(r, UDL3ZR); }

void call_udl3zn(Run& r) { call_udl3z_pass(r, UDL3ZN); }

// The six parts of the scratch area past the first have no sizes of their own yet: they go out
// as absent lists.
void call_rd3snp(Run& r, Int prepare, Int reset, Int snapshot) {
  RD3SNP(W1(r, KDXR_RDWORK, 39), W2(r, KDXR_RDWORK, 41), W2(r, KDXR_RDWORK, 42), W1(r, KDXR_RDWORK, 43),
         W2(r, KDXR_RDWORK, 45), W2(r, KDXR_RDWORK, 46), W1(r, KDXR_RDWORK, 47), W2(r, KDXR_RDWORK, 49),
         W2(r, KDXR_RDWORK, 50), W1(r, UU_KDXC15, 1), W1(r, UU_KDXC15, 2), R(r, rdindx::Q), W2(r, KDXR_RDWORK, 27),
         W2(r, KDXR_RDWORK, 29), W2(r, KDXR_RDIBAS, 7), W2(r, KDXR_RDIBAS, 8), I(r, 1), R(r, 2), I(r, 55), I(r, 5),
         W1(r, KDXR_RDWORK, 66), W1(r, KDXR_RDWORK, 68), W1(r, KDXR_RDWORK, 69), W1(r, KDXR_RDWORK, 70), I(r, 19),
         I(r, 29), W1(r, KDXR_RDWORK, 61), I(r, 30), I(r, 31), W1(r, KDXR_RDWORK, 62), I(r, 48), I(r, 56), I(r, 57),
         I(r, 49), I(r, 50), W1(r, KDXR_RDREAC, 32), I(r, 52), I(r, 53), I(r, 86), I(r, 54), I(r, 59), I(r, 60),
         I(r, 87), I(r, 61), W1(r, KDXR_RDREAC, 31), I(r, 51), I(r, 58), W1(r, KDXR_WUDL03, 1), W1(r, KDXR_RDWORK, 21),
         W2(r, KDXR_WUDL03, 75), I(r, rdindx::COMPS), W1(r, KDXR_WUDL03, 63), I(r, 88), I(r, 89), I(r, 35), I(r, 47),
         I(r, 90), W2(r, KDXR_RDWORK, 75), W1(r, KDXR_RDWORK, 79), W1(r, KDXR_RDWORK, 80), W1(r, UU_KDXRC1, 9), nullptr,
         nullptr, nullptr, nullptr, nullptr, KDXR_RDREA8.i(4), KDXR_RDREA8.i(5), KDXR_RDREA8.i(3), prepare, reset, snapshot,
         I(r, 108), I(r, 109));
}

void call_nqcurv(Run& r) {
  rerun_target(&r);
  NQCURV(r.call.arg2, r.call.blkctl, r.call.arg4, r.call.blockid, *r.call.lintv, r.call.intv, *r.call.lrealv,
         r.call.realv, *r.call.nin, r.call.inlets, *r.call.nout, r.call.outlets, *r.call.nqin, r.nmati, *r.call.nqout,
         r.nmato, r.call.wkarea1, r.call.wkarea2, r.call.wkarea3, r.call.wkarea4, W1(r, KDXR_RDWORK, 6),
         KDXR_RDNQCR.i(1), iv(r, KDXR_RDNQCR.i(4)), iv(r, KDXR_RDNQCR.i(5)), iv(r, KDXR_RDNQCR.i(6)),
         iv(r, KDXR_RDNQCR.i(7)), iv(r, KDXR_RDNQCR.i(8)), iv(r, KDXR_RDNQCR.i(9)), rv(r, KDXR_RDNQCR.i(18)),
         iv(r, KDXR_RDNQCR.i(20)), iv(r, KDXR_RDNQCR.i(53)), iv(r, KDXR_RDNQCR.i(54)), iv(r, KDXR_RDNQCR.i(3)),
         rv(r, KDXR_RDNQCR.i(10)), rv(r, KDXR_RDNQCR.i(11)), rv(r, KDXR_RDNQCR.i(12)), rv(r, KDXR_RDNQCR.i(13)),
         rv(r, KDXR_RDNQCR.i(14)), rv(r, KDXR_RDNQCR.i(15)), iv(r, KDXR_RDNQCR.i(19)), iv(r, KDXR_RDNQCR.i(16)),
         iv(r, KDXR_RDNQCR.i(17)), KDXR_RDNQCR.i(21), KDXR_RDNQCR.i(30), KDXR_RDNQCR.i(39), iv(r, KDXR_RDNQCR.i(2)),
         iv(r, KDXR_RDNQCR.i(44)), iv(r, KDXR_RDNQCR.i(22)), iv(r, KDXR_RDNQCR.i(23)), iv(r, KDXR_RDNQCR.i(24)),
         rv(r, KDXR_RDNQCR.i(25)), rv(r, KDXR_RDNQCR.i(26)), rv(r, KDXR_RDNQCR.i(27)), rv(r, KDXR_RDNQCR.i(28)),
         rv(r, KDXR_RDNQCR.i(29)), rv(r, KDXR_RDNQCR.i(31)), rv(r, KDXR_RDNQCR.i(32)), rv(r, KDXR_RDNQCR.i(33)),
         rv(r, KDXR_RDNQCR.i(34)), rv(r, KDXR_RDNQCR.i(35)), rv(r, KDXR_RDNQCR.i(36)), rv(r, KDXR_RDNQCR.i(37)),
         rv(r, KDXR_RDNQCR.i(38)), rv(r, KDXR_RDNQCR.i(40)), rv(r, KDXR_RDNQCR.i(41)), rv(r, KDXR_RDNQCR.i(42)),
         rv(r, KDXR_RDNQCR.i(43)), iv(r, KDXR_RDNQCR.i(45)), iv(r, KDXR_RDNQCR.i(46)), iv(r, KDXR_RDNQCR.i(47)),
         iv(r, KDXR_RDNQCR.i(48)), TPSR_RDR3X1.i(8), iv(r, KDXR_RDNQCR.i(49)), iv(r, KDXR_RDNQCR.i(50)),
         TPSR_RD3X1.i(rd3x1::NDEC), iv(r, KDXR_RDNQCR.i(51)), rv(r, KDXR_RDNQCR.i(52)));
  rerun_target(nullptr);
}

void call_vtoffl(Run& r) {
  VTOFFL(*r.call.lintv, r.intv.data(), *r.call.lrealv, r.realv.data(), r.call.arg8, r.call.wkoffv, r.call.arg2,
         r.call.blkctl);
}

void call_vtlocr(Run& r, Int rows, Int mode) {
  VTLOCR(rows, TPSR_RD3X1.data(), DMS_NCOMP.data(), I(r, rdindx::COMPS), W1(r, UU_KDXRC1, 9), r.intv.data(),
         r.realv.data(), mode);
}

void call_vtpadj(Run& r) {
  Int* spare = reinterpret_cast<Int*>(plex_at(r.spare_offset));
  VTPADJ(TPSR_RD3X1.i(rd3x1::NSTG), r.intv(345), TPSR_RD3X1.i(rd3x1::NC), r.rb_flag, spare, W2(r, UU_KDXRC1, 8),
         *r.call.lrealv, r.realv.data(), *r.call.lintv, r.intv.data(), I(r, rdindx::COMPS));
}

void call_vtdriv(Run& r) {
  VTDRIV(TPSR_RD3X1.data(), r.nmati, *r.call.nqin, rv(r, VT_VTIDX1.i(1)), rv(r, VT_VTIDX1.i(2)), R(r, rdindx::P),
         rv(r, VT_VTIDX1.i(6)), rv(r, VT_VTIDX1.i(5)), rv(r, VT_VTIDX1.i(21)), rv(r, VT_VTIDX1.i(20)),
         W2(r, KDXR_WUDL03, 16), W2(r, KDXR_WUDL03, 57), R(r, rdindx::Q), W2(r, KDXR_RDWORK, 2), W1(r, KDXR_RDWORK, 6),
         W1(r, KDXR_WUDL03, 1), I(r, rdindx::COMPS), I(r, rdindx::PROPREC), iv(r, VT_VTIDX1.i(38)),
         iv(r, VT_VTIDX1.i(40)), W2(r, KDXR_RDWORK, 3), W2(r, KDXR_RDWORK, 1), W2(r, KDXR_RDWORK, 91), nullptr, nullptr,
         W2(r, KDXR_RDWRK2, 38), W2(r, KDXR_RDWRK2, 37), W2(r, KDXR_RDWORK, 4), W2(r, KDXR_RDWORK, 5), R(r, 63),
         R(r, 62), R(r, 64), R(r, 27), W2(r, KDXR_RDWRK2, 70), R(r, rdindx::XA), *r.call.lintv, r.intv.data(),
         *r.call.lrealv, r.realv.data(), r.call.arg2, r.call.blkctl, r.call.wkarea1, r.call.wkarea2, r.call.arg4,
         r.call.blockid);
}

void call_vtfinl(Run& r) {
  Int k0 = 0;
  VTFINL(TPSR_RD3X1.data(), r.nmati, *r.call.nqin, rv(r, VT_VTIDX1.i(1)), rv(r, VT_VTIDX1.i(2)), R(r, rdindx::P),
         rv(r, VT_VTIDX1.i(6)), rv(r, VT_VTIDX1.i(5)), rv(r, VT_VTIDX1.i(21)), rv(r, VT_VTIDX1.i(20)),
         W2(r, KDXR_WUDL03, 16), W2(r, KDXR_WUDL03, 57), R(r, rdindx::Q), W2(r, KDXR_RDWORK, 2), W1(r, KDXR_RDWORK, 6),
         W1(r, KDXR_WUDL03, 1), I(r, rdindx::COMPS), I(r, rdindx::PROPREC), iv(r, VT_VTIDX1.i(38)),
         iv(r, VT_VTIDX1.i(40)), W2(r, KDXR_RDWORK, 3), W2(r, KDXR_RDWORK, 1), W2(r, KDXR_RDWORK, 91), nullptr, nullptr,
         W2(r, KDXR_RDWRK2, 38), W2(r, KDXR_RDWRK2, 37), W2(r, KDXR_RDWORK, 4), W2(r, KDXR_RDWORK, 5), R(r, 63),
         R(r, 62), R(r, 64), R(r, 27), W2(r, KDXR_RDWRK2, 70), R(r, rdindx::XA), *r.call.lintv, r.intv.data(),
         *r.call.lrealv, r.realv.data(), r.call.arg2, &k0, r.call.wkarea1, r.call.wkarea2, r.call.arg4, r.call.blockid);
}

void call_udl03b(Run& r, Int outlet_offset) {
  Int* outlet_table = W1at(r, outlet_offset);
  UDL03B(r.call.blkctl, r.call.arg2, *r.call.lrealv, r.realv.data(), *r.call.lintv, r.intv.data(), outlet_table,
         *r.call.nout, *r.call.nqout, R(r, rdindx::T), R(r, rdindx::TV), R(r, rdindx::P), I(r, rdindx::COMPS),
         R(r, rdindx::X), R(r, rdindx::X1), R(r, rdindx::X2), R(r, rdindx::Y), R(r, 43), W2(r, KDXR_RDWRK2, 37),
         W2(r, KDXR_WUDL03, 66), W2(r, KDXR_WUDL03, 67), W2(r, KDXR_RDWRK2, 38), TPSR_RD3X1.i(rd3x1::NSTG),
         TPSR_RD3X1.data(), r.call.propopt, I(r, rdindx::PROPREC), R(r, rdindx::L), R(r, rdindx::L1), R(r, rdindx::L2),
         R(r, rdindx::V), R(r, 42), W2(r, KDXR_WUDL03, 61), W2(r, KDXR_WUDL03, 64), W2(r, KDXR_WUDL03, 65),
         W2(r, KDXR_WUDL03, 62), W2(r, KDXR_RDWORK, 2), *r.call.nin, *r.call.nqin, W2(r, KDXR_RDWORK, 73),
         W1at(r, r.call.wkoffv[76 - 1]), KDXR_KDXC31.i(1), r.call.outlets, W2(r, KDXR_RDWORK, 99), r.call.inlets,
         W1(r, UU_KDXRC1, 9), W2(r, KDXR_RDWORK, 4), W1(r, KDXR_RDWORK, 61), W1(r, KDXR_RDWORK, 62), R(r, rdindx::XA),
         I(r, 44), I(r, 45), plex_at(KDXR_RDINDX.i(46)), r.call.wkarea1, r.call.wkarea2, r.call.wkarea3, r.call.wkarea4,
         r.call.sizreq, r.call.arg20, KDXR_KDXC32.i(4), W2(r, KDXR_RDWORK, 3), W1(r, KDXR_RDWORK, 6),
         W2(r, KDXR_RDWRK2, 43), DMS_NCOMP.data(), rlist(r, 1477), rlist(r, 1480), W1(r, UU_KDXRC1, 9));
}

void call_udl03w(Run& r, Int outlet_offset) {
  Int* outlet_table = W1at(r, outlet_offset);
  UDL03W(r.call.blkctl, r.call.arg2, *r.call.lrealv, r.realv.data(), *r.call.lintv, r.intv.data(), outlet_table,
         *r.call.nout, *r.call.nqout, W1(r, KDXR_RDWORK, 76), W2(r, KDXR_RDWRK2, 37), W2(r, KDXR_WUDL03, 66),
         W2(r, KDXR_WUDL03, 67), R(r, rdindx::T), R(r, rdindx::TV), R(r, rdindx::P), I(r, rdindx::COMPS),
         R(r, rdindx::X), R(r, rdindx::X1), R(r, rdindx::X2), R(r, rdindx::Y), R(r, 43), W2(r, KDXR_RDWRK2, 38),
         TPSR_RD3X1.i(rd3x1::NSTG), TPSR_RD3X1.i(rd3x1::NC), r.call.propopt, I(r, rdindx::PROPREC), r.call.blockid,
         R(r, rdindx::L), R(r, rdindx::L1), R(r, rdindx::L2), R(r, rdindx::V), R(r, 42), W2(r, KDXR_WUDL03, 64),
         W2(r, KDXR_WUDL03, 65), W2(r, KDXR_WUDL03, 61), W2(r, KDXR_WUDL03, 62), W2(r, KDXR_RDWORK, 2), *r.call.nin,
         *r.call.nqin, W2(r, KDXR_RDWORK, 73), W1at(r, r.call.wkoffv[76 - 1]), KDXR_KDXC31.i(1), r.call.outlets,
         W2(r, KDXR_RDWORK, 53), W2(r, KDXR_RDWORK, 54), W2(r, KDXR_WUDL03, 50), W2(r, KDXR_WUDL03, 51),
         W1(r, KDXR_WUDL03, 1), r.call.inlets, W1(r, UU_KDXRC1, 9), W1(r, KDXR_WUDL03, 71), W1(r, KDXR_RDWORK, 61),
         I(r, 44), I(r, 45), plex_at(KDXR_RDINDX.i(46)), I(r, 84), I(r, 83), W1(r, KDXR_WUDL03, 63), r.call.wkarea1,
         r.call.wkarea2, r.call.wkarea3, r.call.wkarea4, KDXR_KDXC32.i(4), W2(r, KDXR_RDWORK, 3), W1(r, KDXR_RDWORK, 6),
         W2(r, KDXR_RDWRK2, 43), DMS_NCOMP.data(), rlist(r, 1477), rlist(r, 1478), rlist(r, 1479), rlist(r, 1480),
         W1(r, UU_KDXRC1, 9));
}

void call_hierwr(Run& r) {
  HIERWR(r.call.blkptr, *r.call.lintv, r.intv.data(), *r.call.lrealv, r.realv.data());
}

void call_udl03r(Run& r) {
  UDL03R(*r.call.nin, r.call.inlets, *r.call.nout, r.call.outlets, *r.call.nqin, *r.call.nqout, *r.call.lintv,
         r.intv.data(), *r.call.lrealv, r.realv.data(), r.call.arg6, r.call.propopt, r.call.arg4, r.call.blockid,
         r.call.arg2, r.call.blkctl, r.call.arg20, r.call.sizreq, r.call.blkptr, TPSR_RD3X1.i(rd3x1::NSTG),
         DMS_NCOMP.data(), r.call.arg8, r.call.wkoffv, I(r, rdindx::COMPS), I(r, rdindx::PROPREC), r.call.wkarea1,
         r.call.wkarea2, r.call.wkarea3, r.call.wkarea4, KDXR_RDREA1.i(words::LNEWTN), KDXR_RDNQCR.i(1),
         KDXR_RDNQCR.i(21), KDXR_RDNQCR.i(30), KDXR_RDNQCR.i(39), W2(r, UU_KDXRC1, 8));
}

}  // namespace kdx
