// Unit-operation utility library: the column models' control records and the block-status
// and equation-oriented error messages.
#pragma once
#include <string>
#include <vector>

#include "core/record.h"

extern "C" {
#define KDX_RECORD(name, n) extern kdx::Record<n> name;
#include "engine/uu/records.def"
#undef KDX_RECORD

// End-of-block message for mapped status m: the text of slot |stamap(-m)| of statxt (65
// slots of a count word and 16 text words); a negative entry is a warning, a positive one
// an error. a3 gets 1 for an error, 2 for a warning, 0 when nothing was issued.
void UU_STAT01(const kdx::Int* m, const kdx::Word* statxt, const kdx::Int* stamap, const kdx::Int* nmap,
               kdx::Int* a4, kdx::Int* a2, kdx::Int* a3);
// Equation-oriented error for code -99..-1.
void UU_EOERR(const kdx::Int* code, kdx::Int* a2, kdx::Int* a3, kdx::Int* a4);
// The block's status summary in the report file (24, block status, new-page flag, 3, word 2 of
// DMS_RPTGLB, BLKCTL word 16, block pointer): "CALCULATIONS WERE COMPLETED NORMALLY", or the
// status with the end-of-block text issued for it.
void UU_SUMERR(const kdx::Int* a1, const kdx::Int* status, const kdx::Int* newpage, const kdx::Int* three,
               const kdx::Int* rptglb2, const kdx::Int* exitword, const kdx::Int* blkptr);
// Site-wide column options laid over the block's input (outside-loop limit, algorithm, INTV
// word 13, REALV, REALV words 27 and 32). This engine has no site options: the input stands.
void UU_KOLDRAX_OPTIONS(kdx::Int* maxol, kdx::Int* ialg, kdx::Int* w13, kdx::Real* realv, kdx::Real* r27,
                        kdx::Real* r32);
}

namespace kdx::uu {

struct BlockMessage {
  Int code = 0;       // status handed to the service
  Int entry = 0;      // signed code-map entry, 0 when none
  std::string text;   // empty when nothing was issued
  bool eo = false;    // issued by the equation-oriented error service
};
const BlockMessage& last_block_message();
// An error of the engine's own ending the block after its end-of-block message: its text.
void set_block_error(Int code, const std::string& text);
void reset();
// The report's status summary of a block ending with this status (UU_SUMERR's lines).
std::vector<std::string> status_lines(Int status);

}  // namespace kdx::uu

extern "C" {
// Block mass balance: the mass flows (component flows times molecular weights) of the material
// inlets and outlets are compared; flag -2 skips the check. The result is kept for the host. A
// block that ended 0, or with a warning (its last end-of-block message's), whose outlets miss the
// inlets' mass by more than kMassBalanceTolerance (relative) gets status kMassBalanceStatus (BLKCTL
// word 5), an error message saying so, and an error's severity in the status record.
void UU_BALMAS(const kdx::Int* blkptr, const kdx::Int* nin, const kdx::Int* inlets, const kdx::Int* nout,
               const kdx::Int* outlets, kdx::Word* arg2, kdx::Int* blkctl, const kdx::Int* flag);
}

namespace kdx::uu {
struct Balance {
  Int calls = 0;
  Int flag = 0;
  Real in = 0, out = 0;  // kg/s over the material streams
  Real relative = 0;     // (out - in) over the larger
  bool checked = false;
};
const Balance& last_balance();
// The products of a converged column close its feeds' mass to round-off and the solve's
// tolerance; a miss past this is a fault of the results, not of convergence.
constexpr Real kMassBalanceTolerance = 1e-4;
constexpr Int kMassBalanceStatus = -9996;
}  // namespace kdx::uu

extern "C" {
// Spreads npairs (stage, value) pairs over stages 1..nstg: linear between given stages, flat
// beyond the first and the last; a stage given twice keeps its last value.
void UU_ATPROF(const kdx::Int* npairs, const kdx::Int* stages, const kdx::Real* values, const kdx::Int* nstg,
               kdx::Real* profile);
// Sorts n integer keys, ascending for kind 1 and descending otherwise, carrying the real beside
// each key with it; equal keys keep their order.
void UU_RIDSRT(const kdx::Int* kind, const kdx::Int* n, kdx::Int* keys, kdx::Real* values);
}

// Words of the column control records that the inside-out inner loop reads and writes.
namespace kdx::uurc1 {  // UU_KDXRC1
constexpr int PAIR = 2;      // specification pair index
constexpr int CLASS = 3;     // specification class of the end balances
constexpr int SUBCOOL = 4;   // subcooling mode: 0 none, 1 temperature given, 2 degrees given
constexpr int LEVEL = 5;     // the block's message level
constexpr int PLEVEL = 6;    // property message level
constexpr int STATUS = 7;    // the running status of the block's calculation
constexpr int SCRATCH = 8;   // next free position of the scratch region
constexpr int ISCRATCH = 9;  // next free position of the integer scratch region
constexpr int VECLEN = 12;   // length of the inside-loop vector
constexpr int INNER = 13;    // inside-loop count
constexpr int OUTER = 14;    // outside-loop count
constexpr int NSTGM1 = 15;   // NSTG - 1
constexpr int NSTGM2 = 16;   // NSTG - 2
constexpr int NHALF = 20;    // NSTG/2, last stage of the upper half
constexpr int NHALF1 = 21;   // first stage of the lower half (the passes that make a scratch
                             //   stream keep its handle to themselves: a stage number left
                             //   here must never be taken for a stream)
constexpr int NUNK = 11;     // number of inside-loop unknowns
constexpr int CONTOPT = 22;  // continuation on the first outside pass
constexpr int DEFERRED = 26; // block status held back until the end of the run
}  // namespace kdx::uurc1

namespace kdx::uurc2 {     // UU_KDXRC2: INTV words 2 to 39, one word earlier
constexpr int MAXOL = 1;   // outside-loop iteration limit
constexpr int MAXIL = 2;   // inside-loop iteration limit
constexpr int IALG = 3;    // algorithm code
constexpr int MAXFL = 5;   // iteration limit of the flashes
constexpr int WBASIS = 6;  // basis of the component balance weights (2: energy)
constexpr int IILM = 9;    // inside-loop method
constexpr int IABS = 16;   // 1: the column is an absorber
constexpr int COLD_PASSES = 17;  // initial passes of a cold start
constexpr int ABS_PASSES = 18;   //   of which an absorber's first ones hold its energy balance aside
constexpr int IINIT = 24;  // initialisation option
constexpr int IDSM = 26;   // design-specification method (2: solved with the column)
constexpr int XFORM = 30;  // the flow transform the input gives the Newton unknowns
// Initialisation options (word IINIT).
constexpr int CRUDE = 2, CHEMICAL = 3, AZEOTROPIC = 4, CRYOGENIC = 5;
}  // namespace kdx::uurc2

namespace kdx::uueff {  // UU_KDXEFF: stage efficiency options
constexpr int COMP_EFF = 1;   // component efficiencies in use
constexpr int VAP_TEMP = 4;   // bit 0: the stages' vapour leaves at a temperature of its own
}  // namespace kdx::uueff

namespace kdx::uurc7 {  // UU_KDXRC7: tolerances of the column loops
constexpr int MIDDLE_START = 4;  // the outside error below which the middle loop starts
constexpr int FLASH_TOL = 15;    // flash tolerance
constexpr int MINFLOW = 27;      // the minimum flows over the total feed
}  // namespace kdx::uurc7

namespace kdx::rdrea2 {  // UU_RDREA2: counts of the reacting Newton system
constexpr int NVAR = 1;       // unknowns
constexpr int NNZ = 2;        // Jacobian entries
constexpr int NREACT = 8;     // reactions
constexpr int CHEMISTRY = 17; // the chemistry set-up's count: not 0, the column reacts
}  // namespace kdx::rdrea2

namespace kdx::uuaud {        // UU_KDXAUD: the end-of-run audit of the block's last solve
constexpr int AUDITED = 1;   // logical: the final profiles were audited
constexpr int RELATION = 2;  // 0 passed; else the failing relation: 1 dew point, 2 bubble point,
                             //   3 component balance, 4 energy balance, 5 trivial stage,
                             //   6 column specification, 7 design specification,
                             //   8 component equilibrium, 9 salt saturation, 10 interface
                             //   equilibrium (rate-based), 11 the rate-based equations' scaled
                             //   residual error at the final state, 12 reaction equilibrium,
                             //   13 trivial liquid split (a stage's or decanter's two liquids one),
                             //   14 liquid stability (a liquid that splits), 15 liquid-liquid
                             //   equilibrium (two liquids of unequal fugacities)
constexpr int STAGE = 3;     // where it failed (a specification: its kind, or its number)
constexpr int COMP = 4;      // the failing component's number on the simulation's list, 0 for none
constexpr int ERROR = 5;     // its relative error (real)
constexpr int LIMIT = 6;     // the limit it was held to (real)
constexpr int DEW = 7;       // the worst dew-point, bubble-point, component-balance and energy-balance
constexpr int BUBBLE = 8;    //   errors (reals), then the stages where they occur
constexpr int MASS = 9;
constexpr int ENERGY = 10;
constexpr int DEW_STAGE = 11;
constexpr int BUBBLE_STAGE = 12;
constexpr int MASS_STAGE = 13;
constexpr int ENERGY_STAGE = 14;
constexpr int LABEL = 15;    // words 15-22: the failing specification's label, packed text
constexpr int LABEL_WORDS = 8;
constexpr int EQUIL = 23;        // the worst component equilibrium error (real) and its stage
constexpr int EQUIL_STAGE = 24;
constexpr int INTERFACE = 25;    // the worst interface equilibrium error of a rate-based column
constexpr int INTERFACE_STAGE = 26;
}  // namespace kdx::uuaud

namespace kdx::uuits {     // UU_KDXITS: iterations of the calculation pass, summed by the drivers
constexpr int INNER = 1;   // inside-loop iterations (the Newton solves' iterations under NEWTON)
constexpr int DESIGN = 2;  // design-specification (middle-loop) steps
}  // namespace kdx::uuits

namespace kdx::stextr {  // UU_STEXTR
constexpr int EO = 2;  // equation-oriented mode
}  // namespace kdx::stextr

namespace kdx::uufw {  // free water: UU_KDXC10 to UU_KDXC13
constexpr int TSUB = 1;      // UU_KDXC10: subcooled reflux temperature
constexpr int CSUB = 2;      //   its departure coefficients
constexpr int DSUB = 3;
constexpr int HSUB = 4;      //   its departure term
constexpr int QSUB = 5;      //   subcooling duty
constexpr int FWR = 5;       // UU_KDXC11: free-water reflux
constexpr int FWP = 6;       //   free-water product
constexpr int CW = 3;        //   departure coefficients of free water
constexpr int DW = 4;
constexpr int FWON = 1;      // UU_KDXC12: free-water option
constexpr int WATER = 1;     // UU_KDXC13: water component
constexpr int WATERID = 2;   //   its simulation component number
}  // namespace kdx::uufw

namespace kdx::uu {
// Flash options of an outlet stream as UU_GFLSKD stored them (nullptr when none were).
struct FlashOptions {
  Int word2 = 0, code = 0, maxit = 0;
  Real tol = 0;
};
const FlashOptions* flash_options(Int stream);
void clear_flash_options();
}  // namespace kdx::uu

extern "C" {
// Stores the flash options of outlet `stream`: the flash-code word (word 2 of UU_KDXRC1), the
// phase code, the iteration limit and the tolerance; the three-word stage record receives the
// first three.
void UU_GFLSKD(const kdx::Int* stream, const kdx::Int* word2, const kdx::Int* code, const kdx::Int* maxit,
               const kdx::Real* tol, kdx::Int* record);
}

extern "C" {
// Opens for reading the file a model keeps for a block: name (namelen characters, the block
// ID), model word and type form the file name <name>.<model>.<type> in the folder set by
// set_block_file_folder. found is 1 when the file exists and was opened on unit, else 0. A name,
// model word or type that holds anything but letters, digits, '-' and '_' (trailing blanks
// aside) names no file: found 0.
void UU_RTOPEN(const kdx::Int* unit, const char* name, const char* model, const char* type, kdx::Int* found,
               const kdx::Int* namelen, const kdx::Int* modellen, const kdx::Int* typelen);
}

namespace kdx::uu {
// Folder of the blocks' own files (the run's folder; "." until set).
void set_block_file_folder(const std::string& folder);
const std::string& block_file_folder();
// The file name UU_RTOPEN forms, empty when a part is not a plain name.
std::string block_file_name(std::string name, std::string model, std::string type);
}  // namespace kdx::uu
