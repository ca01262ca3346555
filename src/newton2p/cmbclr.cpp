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

constexpr cmb::Arg kArgs[62] = {
    {cmb::N, cmb::RDINDX, 20}, {cmb::I, cmb::RDREAC, 14}, {cmb::R, cmb::RDREAC, 15}, {cmb::R, cmb::RDWORK, 4},
    {cmb::R, cmb::RDREAC, 1},  {cmb::R, cmb::RDWORK, 3},  {cmb::R, cmb::RDREAC, 2},  {cmb::I, cmb::KDXC15, 2},
    {cmb::R, cmb::KDXC15, 3},  {cmb::R, cmb::KDXC15, 8},  {cmb::R, cmb::KDXC15, 4},  {cmb::R, cmb::RDWORK, 91},
    {cmb::I, cmb::RDWORK, 87}, {cmb::I, cmb::RDWORK, 6},  {cmb::R, cmb::RDWORK, 2},  {cmb::V, cmb::RDINDX, 12},
    {cmb::N, cmb::RDINDX, 7},  {cmb::R, cmb::WUDL03, 17}, {cmb::R, cmb::WUDL03, 20}, {cmb::R, cmb::WUDL03, 94},
    {cmb::V, cmb::RDINDX, 10}, {cmb::V, cmb::RDINDX, 11}, {cmb::V, cmb::RDINDX, 42}, {cmb::I, cmb::RDIBAS, 5},
    {cmb::R, cmb::RDIBAS, 7},  {cmb::R, cmb::RDWORK, 86}, {cmb::I, cmb::RDIBAS, 6},  {cmb::R, cmb::RDIBAS, 8},
    {cmb::R, cmb::WUDL03, 52}, {cmb::R, cmb::WUDL03, 15}, {cmb::R, cmb::WUDL03, 16}, {cmb::R, cmb::RDWRK2, 14},
    {cmb::V, cmb::RDINDX, 13}, {cmb::V, cmb::RDINDX, 16}, {cmb::V, cmb::RDINDX, 43}, {cmb::R, cmb::RDWORK, 22},
    {cmb::V, cmb::RDINDX, 8},  {cmb::V, cmb::RDINDX, 91}, {cmb::R, cmb::RDWORK, 7},  {cmb::V, cmb::RDINDX, 9},
    {cmb::R, cmb::RDREAC, 29}, {cmb::V, cmb::RDINDX, 27}, {cmb::R, cmb::RDWORK, 53}, {cmb::R, cmb::RDREAC, 27},
    {cmb::I, cmb::RDREAC, 30}, {cmb::N, cmb::RDINDX, 48}, {cmb::N, cmb::RDINDX, 49}, {cmb::N, cmb::RDINDX, 50},
    {cmb::I, cmb::RDREAC, 32}, {cmb::I, cmb::RDWORK, 57}, {cmb::N, cmb::RDINDX, 44}, {cmb::R, cmb::RDWRKE, 1},
    {cmb::R, cmb::RDWRKE, 2},  {cmb::R, cmb::RDWRKE, 3},  {cmb::R, cmb::RDWRKE, 4},  {cmb::R, cmb::RDWRK2, 44},
    {cmb::R, cmb::RDWRKE, 6},  {cmb::I, cmb::RDWRKE, 9},  {cmb::I, cmb::RDWRKE, 10}, {cmb::R, cmb::RDWRKE, 11},
    {cmb::R, cmb::RDWORK, 60}, {cmb::I, cmb::RDWORK, 60}};

}  // namespace

void CMBCLR(Int* intv, Real* realv, Int* iwork, Real* rwork, Int& conv, Word* kin1, Word* kin2) {
  // 1. Dimensions, once per run.
  if (KDXR_RDREA3.i(1) == 0) cmb::dimensions(intv, realv, iwork, rwork, kin1, kin2);
  // 2. The arrays of the solve, then the solve (the feed flows used by the distribution last).
  Word* a[69] = {};
  cmb::locate(kArgs, 62, a, intv, realv, iwork, rwork);
  {
    const Int pos = KDXR_RDWORK.i(rdwork::FEED_FB);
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
