// CMBCLR: the simultaneous solve of the two-phase Newton system as the NEWTON driver calls it.
// Inputs: INTV, REALV and the integer and real work areas; the work and input-position records
// locate the column arrays and the solve's vectors. Outputs: those of CMBLR1; once per run the
// dimensions (request 0), so that UU_RDREA2 words 1 and 2 hold NVAR and NNZ. Status: word 7 of
// UU_KDXRC1 and conv, as CMBLR1 leaves them. Kept state: none.
#include "engine/uu/uu.h"
#include "src/newton2p/locate.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {
namespace {

// Rows 1 to 62 stand in the argument order of CMBLR1, which is not that of the CMBCLN table:
// STOICH is row 3 here and row 1 there, T is row 37 here and row 25 there, so a position can't be
// copied from one file to the other. Row 56 takes X_SAVED from RDWRK2, between words 4 and 6 of
// RDWRKE, where the CMBCLN table has word 5 of RDWRKE. The last two rows name the same record
// word, SOLVER_WORK, once tagged R and once tagged I; the call passes both, so neither is a
// duplicate to remove.
constexpr cmb::Arg kArgs[62] = {{cmb::N, cmb::RDINDX, rdindx::PROPREC},
                                {cmb::I, cmb::RDREAC, rdreac::RX_TYPE},
                                {cmb::R, cmb::RDREAC, rdreac::STOICH},
                                {cmb::R, cmb::RDWORK, rdwork::FEEDF},
                                {cmb::R, cmb::RDREAC, rdreac::TOTAL_IN},
                                {cmb::R, cmb::RDWORK, rdwork::FEED_COMP},
                                {cmb::R, cmb::RDREAC, rdreac::COMP_IN},
                                {cmb::I, cmb::KDXC15, 2},
                                {cmb::R, cmb::KDXC15, 3},
                                {cmb::R, cmb::KDXC15, 8},
                                {cmb::R, cmb::KDXC15, 4},
                                {cmb::R, cmb::RDWORK, rdwork::FCOMP},
                                {cmb::I, cmb::RDWORK, rdwork::LFDSPL},
                                {cmb::I, cmb::RDWORK, rdwork::NOFEED},
                                {cmb::R, cmb::RDWORK, rdwork::HFEED},
                                {cmb::V, cmb::RDINDX, rdindx::Q},
                                {cmb::N, cmb::RDINDX, rdindx::COMPS},
                                {cmb::R, cmb::WUDL03, wudl03::ALPHA},
                                {cmb::R, cmb::WUDL03, wudl03::ALPHAG},
                                {cmb::R, cmb::WUDL03, 94},
                                {cmb::V, cmb::RDINDX, rdindx::L},
                                {cmb::V, cmb::RDINDX, rdindx::V},
                                {cmb::V, cmb::RDINDX, 42},
                                {cmb::I, cmb::RDIBAS, 5},
                                {cmb::R, cmb::RDIBAS, 7},
                                {cmb::R, cmb::RDWORK, rdwork::RL},
                                {cmb::I, cmb::RDIBAS, 6},
                                {cmb::R, cmb::RDIBAS, 8},
                                {cmb::R, cmb::WUDL03, wudl03::PV},
                                {cmb::R, cmb::WUDL03, wudl03::LC},
                                {cmb::R, cmb::WUDL03, wudl03::VC},
                                {cmb::R, cmb::RDWRK2, rdwrk2::SOLID_FLOWS},
                                {cmb::V, cmb::RDINDX, rdindx::X},
                                {cmb::V, cmb::RDINDX, rdindx::Y},
                                {cmb::V, cmb::RDINDX, 43},
                                {cmb::R, cmb::RDWORK, rdwork::WDEP},
                                {cmb::V, cmb::RDINDX, rdindx::T},
                                {cmb::V, cmb::RDINDX, rdindx::TV},
                                {cmb::R, cmb::RDWORK, rdwork::TREF},
                                {cmb::V, cmb::RDINDX, rdindx::P},
                                {cmb::R, cmb::RDREAC, rdreac::EXTENTS},
                                {cmb::V, cmb::RDINDX, rdindx::GENERATION},
                                {cmb::R, cmb::RDWORK, rdwork::E1},
                                {cmb::R, cmb::RDREAC, rdreac::POWER_EXP},
                                {cmb::I, cmb::RDREAC, rdreac::COMP_PHASE},
                                {cmb::N, cmb::RDINDX, 48},
                                {cmb::N, cmb::RDINDX, 49},
                                {cmb::N, cmb::RDINDX, 50},
                                {cmb::I, cmb::RDREAC, rdreac::FF_CODES},
                                {cmb::I, cmb::RDWORK, rdwork::RX_STATUS},
                                {cmb::N, cmb::RDINDX, 44},
                                {cmb::R, cmb::RDWRKE, 1},
                                {cmb::R, cmb::RDWRKE, 2},
                                {cmb::R, cmb::RDWRKE, 3},
                                {cmb::R, cmb::RDWRKE, 4},
                                {cmb::R, cmb::RDWRK2, rdwrk2::X_SAVED},
                                {cmb::R, cmb::RDWRKE, 6},
                                {cmb::I, cmb::RDWRKE, 9},
                                {cmb::I, cmb::RDWRKE, 10},
                                {cmb::R, cmb::RDWRKE, 11},
                                {cmb::R, cmb::RDWORK, rdwork::SOLVER_WORK},
                                {cmb::I, cmb::RDWORK, rdwork::SOLVER_WORK}};

}  // namespace

// Word 1 of KDXR_RDREA3 decides whether the dimensions are requested: only a zero there triggers
// the request. This routine tests the word but does not set it, so the once-per-run rule depends
// on the word being nonzero by the next entry, and setting it back to zero brings the request
// back. The pointers, by contrast, are derived again at every call from the bases passed in. The
// convergence result goes back through the reference conv, which is handed on to CMBLR1.
void CMBCLR(Int* intv, Real* realv, Int* iwork, Real* rwork, Int& conv, Word* kin1, Word* kin2) {
  // 1. Dimensions, once per run.
  if (KDXR_RDREA3.i(1) == 0) cmb::dimensions(intv, realv, iwork, rwork, kin1, kin2);
  // 2. The arrays of the solve, then the solve (the feed flows used by the distribution last).
  Word* a[69] = {};
  // Only slots 1 to 62 belong to the table. The array has 69 so that the feed flows can sit at
  // a[68], filled by hand below; a[0] and a[63] to a[67] stay null and are not passed. A new table
  // row needs the count here, the length of kArgs and the call changed together.
  cmb::locate(kArgs, 62, a, intv, realv, iwork, rwork);
  {
    // The record word holds a position counted from 1, and a value below 1 means there is no such
    // array.
    const Int pos = KDXR_RDWORK.i(rdwork::FEED_FB);
    // The offset is counted in Words from the start of the real work area, hence the cast before
    // the addition. Position 1 gives the start of rwork itself and position 101 the address 100
    // Words further on. Without a work area or a valid position the slot is null, which also keeps
    // a position of 0 from pointing one Word before the area.
    a[68] = (rwork != nullptr && pos >= 1) ? reinterpret_cast<Word*>(rwork) + (pos - 1) : nullptr;
  }
  CMBLR1(cmb::ip(a[1]), cmb::ip(a[2]), cmb::rp(a[3]), cmb::rp(a[4]), cmb::rp(a[5]), cmb::rp(a[6]), cmb::rp(a[7]),
         cmb::ip(a[8]), cmb::rp(a[9]), cmb::rp(a[10]), cmb::rp(a[11]), cmb::rp(a[12]), cmb::ip(a[13]), cmb::ip(a[14]),
         cmb::rp(a[15]), cmb::rp(a[16]), cmb::ip(a[17]), cmb::rp(a[18]), cmb::rp(a[19]), cmb::rp(a[20]), cmb::rp(a[21]),
         cmb::rp(a[22]), cmb::rp(a[23]), cmb::ip(a[24]), cmb::rp(a[25]), cmb::rp(a[26]), cmb::ip(a[27]), cmb::rp(a[28]),
         cmb::rp(a[29]), cmb::rp(a[30]), cmb::rp(a[31]), cmb::rp(a[32]), cmb::rp(a[33]), cmb::rp(a[34]), cmb::rp(a[35]),
         cmb::rp(a[36]), cmb::rp(a[37]), cmb::rp(a[38]), cmb::rp(a[39]), cmb::rp(a[40]), cmb::rp(a[41]), cmb::rp(a[42]),
         cmb::rp(a[43]), cmb::rp(a[44]), cmb::ip(a[45]), cmb::ip(a[46]), cmb::ip(a[47]), cmb::ip(a[48]), cmb::ip(a[49]),
         cmb::ip(a[50]), cmb::ip(a[51]), cmb::rp(a[52]), cmb::rp(a[53]), cmb::rp(a[54]), cmb::rp(a[55]), cmb::rp(a[56]),
         cmb::rp(a[57]), cmb::ip(a[58]), cmb::ip(a[59]), cmb::rp(a[60]), cmb::rp(a[61]), cmb::ip(a[62]), intv, realv,
         iwork, rwork, conv, cmb::rp(a[68]), kin1, kin2);
}

}  // namespace kdx
