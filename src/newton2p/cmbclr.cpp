// CMBCLR: the simultaneous solve of the two-phase Newton system as the NEWTON driver calls it.
// Inputs: INTV, REALV and the integer and real work areas; the work and input-position records
// locate the column arrays and the solve's vectors. Outputs: those of CMBLR1; once per run the
// dimensions (request 0), so that UU_RDREA2 words 1 and 2 hold NVAR and NNZ. Status: word 7 of
// UU_KDXRC1 and conv, as CMBLR1 leaves them. Kept state: none.
#include "engine/uu/uu.h"
#include "src/newton2p/locate.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"

namespace kdx {
namespace {

using namespace cmb;

constexpr Arg kArgs[62] = {
    {N, RDINDX, 20}, {I, RDREAC, 14}, {R, RDREAC, 15}, {R, RDWORK, 4},  {R, RDREAC, 1},  {R, RDWORK, 3},
    {R, RDREAC, 2},  {I, KDXC15, 2},  {R, KDXC15, 3},  {R, KDXC15, 8},  {R, KDXC15, 4},  {R, RDWORK, 91},
    {I, RDWORK, 87}, {I, RDWORK, 6},  {R, RDWORK, 2},  {V, RDINDX, 12}, {N, RDINDX, 7},  {R, WUDL03, 17},
    {R, WUDL03, 20}, {R, WUDL03, 94}, {V, RDINDX, 10}, {V, RDINDX, 11}, {V, RDINDX, 42}, {I, RDIBAS, 5},
    {R, RDIBAS, 7},  {R, RDWORK, 86}, {I, RDIBAS, 6},  {R, RDIBAS, 8},  {R, WUDL03, 52}, {R, WUDL03, 15},
    {R, WUDL03, 16}, {R, RDWRK2, 14}, {V, RDINDX, 13}, {V, RDINDX, 16}, {V, RDINDX, 43}, {R, RDWORK, 22},
    {V, RDINDX, 8},  {V, RDINDX, 91}, {R, RDWORK, 7},  {V, RDINDX, 9},  {R, RDREAC, 29}, {V, RDINDX, 27},
    {R, RDWORK, 53}, {R, RDREAC, 27}, {I, RDREAC, 30}, {N, RDINDX, 48}, {N, RDINDX, 49}, {N, RDINDX, 50},
    {I, RDREAC, 32}, {I, RDWORK, 57}, {N, RDINDX, 44}, {R, RDWRKE, 1},  {R, RDWRKE, 2},  {R, RDWRKE, 3},
    {R, RDWRKE, 4},  {R, RDWRK2, 44}, {R, RDWRKE, 6},  {I, RDWRKE, 9},  {I, RDWRKE, 10}, {R, RDWRKE, 11},
    {R, RDWORK, 60}, {I, RDWORK, 60}};

}  // namespace

void CMBCLR(Int* intv, Real* realv, Int* iwork, Real* rwork, Int& conv, Word* kin1, Word* kin2) {
  // 1. Dimensions, once per run.
  if (KDXR_RDREA3.i(1) == 0) dimensions(intv, realv, iwork, rwork, kin1, kin2);
  // 2. The arrays of the solve, then the solve (the feed flows used by the distribution last).
  Word* a[69] = {};
  locate(kArgs, 62, a, intv, realv, iwork, rwork);
  {
    const Int pos = KDXR_RDWORK.i(101);
    a[68] = (rwork != nullptr && pos >= 1) ? reinterpret_cast<Word*>(rwork) + (pos - 1) : nullptr;
  }
  CMBLR1(ip(a[1]), ip(a[2]), rp(a[3]), rp(a[4]), rp(a[5]), rp(a[6]), rp(a[7]), ip(a[8]), rp(a[9]), rp(a[10]), rp(a[11]),
         rp(a[12]), ip(a[13]), ip(a[14]), rp(a[15]), rp(a[16]), ip(a[17]), rp(a[18]), rp(a[19]), rp(a[20]), rp(a[21]),
         rp(a[22]), rp(a[23]), ip(a[24]), rp(a[25]), rp(a[26]), ip(a[27]), rp(a[28]), rp(a[29]), rp(a[30]), rp(a[31]),
         rp(a[32]), rp(a[33]), rp(a[34]), rp(a[35]), rp(a[36]), rp(a[37]), rp(a[38]), rp(a[39]), rp(a[40]), rp(a[41]),
         rp(a[42]), rp(a[43]), rp(a[44]), ip(a[45]), ip(a[46]), ip(a[47]), ip(a[48]), ip(a[49]), ip(a[50]), ip(a[51]),
         rp(a[52]), rp(a[53]), rp(a[54]), rp(a[55]), rp(a[56]), rp(a[57]), ip(a[58]), ip(a[59]), rp(a[60]), rp(a[61]),
         ip(a[62]), intv, realv, iwork, rwork, conv, rp(a[68]), kin1, kin2);
}

}  // namespace kdx
