// CMBCLN: the two-phase Newton system answering an engine that solves the flowsheet itself.
// Inputs: INTV, REALV and the integer and real work areas; the work, input-position and solver
// records locate the column arrays and the solver vectors. Outputs: the dimensions (UU_RDREA2
// words 1 and 2, KDXR_RDEXT1), then those of CMBLR2. Status: not inspected here; the services
// leave their own. Kept state: none.
#include "engine/uu/uu.h"
#include "src/newton2p/locate.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {
namespace {

// Row order here is the argument order of CMBLR2. The row at index k, counted from 0, belongs to
// a[k + 1]: kArgs[5], the NOFEED row, is a[6] and goes out as the sixth argument. A row added,
// dropped or moved shifts the number of every row after it, and the call below must follow. Too
// few rows still compile, because the language fills the rest of the 50 with default entries. The
// RDWRKE rows skip word 8: word 7 is at position 44 and word 9 at 45.
constexpr cmb::Arg kArgs[50] = {{cmb::R, cmb::RDREAC, rdreac::STOICH},
                                {cmb::R, cmb::RDREAC, rdreac::TOTAL_IN},
                                {cmb::R, cmb::RDWORK, rdwork::FEED_COMP},
                                {cmb::R, cmb::RDREAC, rdreac::COMP_IN},
                                {cmb::R, cmb::RDWORK, rdwork::FCOMP},
                                {cmb::I, cmb::RDWORK, rdwork::NOFEED},
                                {cmb::R, cmb::RDWORK, rdwork::HFEED},
                                {cmb::V, cmb::RDINDX, rdindx::Q},
                                {cmb::N, cmb::RDINDX, rdindx::COMPS},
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
                                {cmb::V, cmb::RDINDX, rdindx::T},
                                {cmb::V, cmb::RDINDX, rdindx::TV},
                                {cmb::V, cmb::RDINDX, rdindx::P},
                                {cmb::R, cmb::RDREAC, rdreac::EXTENTS},
                                {cmb::V, cmb::RDINDX, rdindx::GENERATION},
                                {cmb::R, cmb::RDWORK, rdwork::E1},
                                {cmb::R, cmb::RDREAC, rdreac::POWER_EXP},
                                {cmb::I, cmb::RDREAC, rdreac::COMP_PHASE},
                                {cmb::N, cmb::RDINDX, 48},
                                {cmb::N, cmb::RDINDX, 49},
                                {cmb::N, cmb::RDINDX, 50},
                                {cmb::I, cmb::RDWORK, rdwork::RX_STATUS},
                                {cmb::N, cmb::RDINDX, 44},
                                {cmb::R, cmb::RDWRKE, 1},
                                {cmb::R, cmb::RDWRKE, 2},
                                {cmb::R, cmb::RDWRKE, 3},
                                {cmb::R, cmb::RDWRKE, 4},
                                {cmb::R, cmb::RDWRKE, 5},
                                {cmb::R, cmb::RDWRKE, 6},
                                {cmb::R, cmb::RDWRKE, 7},
                                {cmb::I, cmb::RDWRKE, 9},
                                {cmb::I, cmb::RDWRKE, 10},
                                {cmb::R, cmb::RDWRKE, 11},
                                {cmb::I, cmb::RDWRKE, 12},
                                {cmb::I, cmb::RDWRKE, 13},
                                {cmb::R, cmb::RDWRKE, 14}};

}  // namespace

// The dimension request is repeated at every entry, without the test of KDXR_RDREA3 word 1 that
// CMBCLR makes, so CMBLR2 follows a fresh request each time. The four bases are used twice: to
// derive the fifty pointers, and unchanged at the tail of the CMBLR2 call. The pointers live in a
// local array and are derived again at each call, so none is carried over from an earlier one.
void CMBCLN(Int* intv, Real* realv, Int* iwork, Real* rwork, Word* kin1, Word* kin2) {
  // 1. Dimensions.
  cmb::dimensions(intv, realv, iwork, rwork, kin1, kin2);
  // 2. The located arrays to the service.
  Word* a[51] = {};
  // The count has to equal the length of kArgs. The array is one longer because its numbering
  // starts at 1: slots 1 to 50 serve the table and a[0] is not passed on. It starts with every
  // slot null, so no slot is ever indeterminate.
  cmb::locate(kArgs, 50, a, intv, realv, iwork, rwork);
  CMBLR2(cmb::rp(a[1]), cmb::rp(a[2]), cmb::rp(a[3]), cmb::rp(a[4]), cmb::rp(a[5]), cmb::ip(a[6]), cmb::rp(a[7]),
         cmb::rp(a[8]), cmb::ip(a[9]), cmb::rp(a[10]), cmb::rp(a[11]), cmb::rp(a[12]), cmb::ip(a[13]), cmb::rp(a[14]),
         cmb::rp(a[15]), cmb::ip(a[16]), cmb::rp(a[17]), cmb::rp(a[18]), cmb::rp(a[19]), cmb::rp(a[20]), cmb::rp(a[21]),
         cmb::rp(a[22]), cmb::rp(a[23]), cmb::rp(a[24]), cmb::rp(a[25]), cmb::rp(a[26]), cmb::rp(a[27]), cmb::rp(a[28]),
         cmb::rp(a[29]), cmb::rp(a[30]), cmb::rp(a[31]), cmb::ip(a[32]), cmb::ip(a[33]), cmb::ip(a[34]), cmb::ip(a[35]),
         cmb::ip(a[36]), cmb::ip(a[37]), cmb::rp(a[38]), cmb::rp(a[39]), cmb::rp(a[40]), cmb::rp(a[41]), a[42],
         cmb::rp(a[43]), a[44], cmb::ip(a[45]), cmb::ip(a[46]), cmb::rp(a[47]), cmb::ip(a[48]), cmb::ip(a[49]),
         cmb::rp(a[50]), intv, realv, iwork, rwork, kin1, kin2);
}

}  // namespace kdx
