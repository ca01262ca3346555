// CMBCLN: the two-phase Newton system answering an engine that solves the flowsheet itself.
// Inputs: INTV, REALV and the integer and real work areas; the work, input-position and solver
// records locate the column arrays and the solver vectors. Outputs: the dimensions (UU_RDREA2
// words 1 and 2, KDXR_RDEXT1), then those of CMBLR2. Status: not inspected here; the services
// leave their own. Kept state: none.
#include "engine/uu/uu.h"
#include "src/newton2p/locate.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"

namespace kdx {
namespace {

using namespace cmb;

constexpr Arg kArgs[50] = {
    {R, RDREAC, 15}, {R, RDREAC, 1},  {R, RDWORK, 3},  {R, RDREAC, 2},  {R, RDWORK, 91}, {I, RDWORK, 6},
    {R, RDWORK, 2},  {V, RDINDX, 12}, {N, RDINDX, 7},  {V, RDINDX, 10}, {V, RDINDX, 11}, {V, RDINDX, 42},
    {I, RDIBAS, 5},  {R, RDIBAS, 7},  {R, RDWORK, 86}, {I, RDIBAS, 6},  {R, RDIBAS, 8},  {R, WUDL03, 52},
    {R, WUDL03, 15}, {R, WUDL03, 16}, {R, RDWRK2, 14}, {V, RDINDX, 13}, {V, RDINDX, 16}, {V, RDINDX, 43},
    {V, RDINDX, 8},  {V, RDINDX, 91}, {V, RDINDX, 9},  {R, RDREAC, 29}, {V, RDINDX, 27}, {R, RDWORK, 53},
    {R, RDREAC, 27}, {I, RDREAC, 30}, {N, RDINDX, 48}, {N, RDINDX, 49}, {N, RDINDX, 50}, {I, RDWORK, 57},
    {N, RDINDX, 44}, {R, RDWRKE, 1},  {R, RDWRKE, 2},  {R, RDWRKE, 3},  {R, RDWRKE, 4},  {R, RDWRKE, 5},
    {R, RDWRKE, 6},  {R, RDWRKE, 7},  {I, RDWRKE, 9},  {I, RDWRKE, 10}, {R, RDWRKE, 11}, {I, RDWRKE, 12},
    {I, RDWRKE, 13}, {R, RDWRKE, 14}};

}  // namespace

void CMBCLN(Int* intv, Real* realv, Int* iwork, Real* rwork, Word* kin1, Word* kin2) {
  // 1. Dimensions.
  dimensions(intv, realv, iwork, rwork, kin1, kin2);
  // 2. The located arrays to the service.
  Word* a[51] = {};
  locate(kArgs, 50, a, intv, realv, iwork, rwork);
  CMBLR2(rp(a[1]), rp(a[2]), rp(a[3]), rp(a[4]), rp(a[5]), ip(a[6]), rp(a[7]), rp(a[8]), ip(a[9]), rp(a[10]),
         rp(a[11]), rp(a[12]), ip(a[13]), rp(a[14]), rp(a[15]), ip(a[16]), rp(a[17]), rp(a[18]), rp(a[19]), rp(a[20]),
         rp(a[21]), rp(a[22]), rp(a[23]), rp(a[24]), rp(a[25]), rp(a[26]), rp(a[27]), rp(a[28]), rp(a[29]), rp(a[30]),
         rp(a[31]), ip(a[32]), ip(a[33]), ip(a[34]), ip(a[35]), ip(a[36]), ip(a[37]), rp(a[38]), rp(a[39]), rp(a[40]),
         rp(a[41]), a[42], rp(a[43]), a[44], ip(a[45]), ip(a[46]), rp(a[47]), ip(a[48]), ip(a[49]), rp(a[50]), intv,
         realv, iwork, rwork, kin1, kin2);
}

}  // namespace kdx
