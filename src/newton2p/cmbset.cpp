// CMBSET: the request dispatcher of the two-phase Newton system.
// Inputs: the request code, the four bases (INTV, REALV, integer and real work areas) and the
// caller's vectors; the work and input-position records locate every column array a service
// needs. Outputs: whatever the service writes; KDXR_RDEXT1 word 1 := the request code.
// Status: 0, then the service's (requests 1-6); a failure is never cleared by a later request
// because each request starts its own status afresh and the caller reads it after each one.
// Kept state: none.
#include <cstdint>

#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "src/newton2p/newton2p.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {
namespace {

// Where an argument comes from: an array of the integer (I) or real (R) work area, of INTV (N)
// or of REALV (V) at the position in a record word; the second section of the reaction data (X);
// a record word itself (W); an argument of the dispatcher (A); the status word (S).
enum Src : char { I, R, N, V, X, W, A, S };
// The records a position can be read from. A new entry also needs its case in record_word. NONE is
// for rows that use no record, those with source A or S. Being the zero value, it is also what a
// table row gets if the initialiser stops short of the declared size: such a row reads as {I,
// NONE, 0} and still compiles.
enum Rec : char { NONE, RDREAC, RDIBAS, RDWORK, WUDL03, RDSLV2, KDXC15, RDWRK2, RDINDX, RDTPSR, RDHTLS, RDREA3 };
// Says where an argument is found, not what type it has; the type is given by the cast in the
// request function. For I, R, N, V and W, word is a word number in rec. For A it is the place in
// CMBSET's own parameter list, counted from 1. Sources S and X ignore it, since resolve uses fixed
// places for them. Example: if word 48 of RDINDX holds 201, the row {N, RDINDX, 48} gives intv +
// 200.
struct Arg {
  Src src;
  Rec rec;
  int word;
};

// Row k, counted from 1, supplies argument k of CMBDIM, so the rows must keep that function's
// parameter order. Rows 1 to 3 are the dispatcher's nvar, neqn and nnz, which CMBDIM takes as
// plain values of the caller and not as arrays. Rows 44 and 52 stand for INTV and REALV; the call
// uses the views iv and rv instead, but row 44 has to stay, or the rows after it would move down
// by one. There is no S row, so the service is handed no status word.
constexpr Arg kCmbdim[52] = {{A, NONE, 1},
                             {A, NONE, 7},
                             {A, NONE, 10},
                             {R, RDREAC, rdreac::STOICH},
                             {I, RDREAC, rdreac::SET_COUNTS},
                             {I, RDREAC, rdreac::SET_FIRST},
                             {I, RDREAC, rdreac::IPTR},
                             {I, RDREAC, rdreac::STAGE_SET},
                             {I, KDXC15, 1},
                             {I, KDXC15, 2},
                             {R, KDXC15, 3},
                             {I, RDWORK, rdwork::LFDSPL},
                             {V, RDINDX, 110},
                             {I, RDWORK, rdwork::NOFEED},
                             {I, RDWORK, rdwork::PROD_STAGE},
                             {I, RDWORK, rdwork::PROD_KIND},
                             {I, RDREAC, rdreac::RX_TYPE},
                             {I, RDWRK2, rdwrk2::RX_SOLID},
                             {I, RDWRK2, rdwrk2::CONV_KEY},
                             {N, RDINDX, 48},
                             {N, RDINDX, 49},
                             {N, RDINDX, 50},
                             {I, RDREAC, rdreac::FF_COUNTS},
                             {I, RDREAC, rdreac::FF_CODES},
                             {N, RDINDX, 51},
                             {N, RDINDX, 52},
                             {N, RDINDX, 86},
                             {N, RDINDX, rdindx::SPEC_TYPE},
                             {N, RDINDX, rdindx::SPEC_PHASE},
                             {I, RDWORK, rdwork::DSSTAG},
                             {I, RDWORK, rdwork::DSCOMP},
                             {I, RDWORK, rdwork::DSPROD},
                             {I, RDWORK, rdwork::DSBREF},
                             {N, RDINDX, rdindx::SPEC_PHASE2},
                             {N, RDINDX, 55},
                             {I, RDWORK, rdwork::QIN_STAGE},
                             {I, RDWORK, rdwork::QOUT_STAGE},
                             {I, RDWORK, rdwork::HEAT_BAL},
                             {N, RDINDX, rdindx::COMPS},
                             {I, RDREAC, rdreac::COMP_PHASE},
                             {I, RDWRK2, rdwrk2::HY_KIND},
                             {I, RDTPSR, 72},
                             {I, RDWRK2, rdwrk2::HY_VFLAG},
                             {A, NONE, 18},
                             {I, RDREAC, rdreac::IPOSTG},
                             {V, RDINDX, 101},
                             {N, RDINDX, 109},
                             {R, RDREAC, rdreac::HUPV},
                             {R, RDREAC, rdreac::TAUV},
                             {R, RDREAC, rdreac::HUPL},
                             {R, RDREAC, rdreac::TAUL},
                             {A, NONE, 19}};

// Arguments of CMBNAM in parameter order. The basis lists of rows 8 and 10 lie in the integer work
// area, at positions kept in KDXR_RDIBAS words 5 and 6, while the side-draw lists beside them,
// rows 9 and 11, lie in INTV. Row 4 fills a parameter that CMBNAM leaves unnamed and is there to
// hold the place. Rows 34 and 35 are the caller's name lists vnames and enames, and row 37 is the
// status word through which a count mismatch comes back as 1.
constexpr Arg kCmbnam[45] = {{I, RDREAC, rdreac::SET_COUNTS},
                             {I, RDREAC, rdreac::SET_FIRST},
                             {I, RDREAC, rdreac::STAGE_SET},
                             {I, RDWORK, rdwork::NOFEED},
                             {N, RDINDX, rdindx::COMPS},
                             {I, RDREAC, rdreac::COMP_PHASE},
                             {N, RDINDX, 48},
                             {I, RDIBAS, 5},
                             {N, RDINDX, 49},
                             {I, RDIBAS, 6},
                             {N, RDINDX, 50},
                             {I, KDXC15, 1},
                             {I, KDXC15, 2},
                             {I, RDWORK, rdwork::LFDSPL},
                             {V, RDINDX, 110},
                             {I, RDREAC, rdreac::FF_COUNTS},
                             {I, RDREAC, rdreac::FF_CODES},
                             {N, RDINDX, 51},
                             {N, RDINDX, 52},
                             {N, RDINDX, 53},
                             {N, RDINDX, 54},
                             {I, RDWORK, rdwork::EFF12_IDS},
                             {I, RDWORK, rdwork::INLET_IDS},
                             {I, RDWORK, rdwork::PROD_IDS},
                             {I, RDWORK, rdwork::COMP_IDS},
                             {N, RDINDX, rdindx::SPEC_TYPE},
                             {N, RDINDX, 55},
                             {I, RDWORK, rdwork::HEAT_BAL},
                             {I, RDWRK2, rdwrk2::PSEC_END},
                             {I, RDWRK2, rdwrk2::HY_KIND},
                             {I, RDTPSR, 72},
                             {I, RDWRK2, rdwrk2::HY_VFLAG},
                             {A, NONE, 18},
                             {A, NONE, 6},
                             {A, NONE, 9},
                             {V, RDINDX, 101},
                             {S, NONE, 0},
                             {N, RDINDX, 109},
                             {I, RDREAC, rdreac::HBASV},
                             {R, RDREAC, rdreac::HUPV},
                             {R, RDREAC, rdreac::TAUV},
                             {I, RDREAC, rdreac::HBASL},
                             {R, RDREAC, rdreac::HUPL},
                             {R, RDREAC, rdreac::TAUL},
                             {A, NONE, 19}};

// Arguments of CMBVTX. The first column is a source letter and the last a word number, so in {V,
// RDINDX, rdindx::V} the two V have nothing to do with each other: the first selects REALV, the
// second a word of the record. Rows 126 and 128 are the two W rows of this dispatcher. They pass
// the addresses of KDXR_RDREA3 words 8 and 9 themselves, so a value stored through them changes
// the shared record. Rows 130 to 133 are x, xlb, xub and xsc, in that order.
constexpr Arg kCmbvtx[140] = {{I, RDREAC, rdreac::SET_COUNTS},
                              {I, RDREAC, rdreac::SET_FIRST},
                              {I, RDREAC, rdreac::STAGE_SET},
                              {I, RDIBAS, 5},
                              {R, RDIBAS, 7},
                              {R, RDWORK, rdwork::RL},
                              {I, RDIBAS, 6},
                              {R, RDIBAS, 8},
                              {R, WUDL03, wudl03::PV},
                              {R, RDSLV2, 23},
                              {R, RDWORK, rdwork::FEEDF},
                              {R, RDWORK, rdwork::ZFEED},
                              {I, KDXC15, 1},
                              {I, KDXC15, 2},
                              {R, KDXC15, 3},
                              {R, RDWRK2, rdwrk2::FEED_WATER},
                              {R, KDXC15, 7},
                              {R, KDXC15, 8},
                              {R, RDWRK2, rdwrk2::FEED_SUMX},
                              {R, RDWRK2, rdwrk2::FEED_SUMY},
                              {R, KDXC15, 5},
                              {R, KDXC15, 6},
                              {R, RDWORK, rdwork::FEED_H},
                              {R, RDWRK2, rdwrk2::FEED_TFLASH},
                              {R, RDWRK2, rdwrk2::FEED_PFLASH},
                              {I, RDWORK, rdwork::LFDSPL},
                              {V, RDINDX, 110},
                              {R, RDWORK, rdwork::FEED_P},
                              {R, RDWRK2, rdwrk2::FEED_T},
                              {R, RDWRK2, rdwrk2::FEED_VOL},
                              {R, RDSLV2, 78},
                              {R, RDSLV2, 79},
                              {R, RDSLV2, 80},
                              {R, RDSLV2, 81},
                              {R, RDWRK2, rdwrk2::FEED_DROP},
                              {I, RDWORK, rdwork::NOFEED},
                              {R, RDWORK, rdwork::PROD_COMP},
                              {R, RDWORK, rdwork::PROD_FLOW},
                              {I, RDWORK, rdwork::PROD_STAGE},
                              {I, RDWORK, rdwork::PROD_KIND},
                              {R, RDWORK, rdwork::PROD_H},
                              {R, RDWORK, rdwork::PROD_P},
                              {R, RDWRK2, rdwrk2::PROD_T},
                              {R, RDWRK2, rdwrk2::PROD_VOL},
                              {N, RDINDX, rdindx::PROPREC},
                              {V, RDINDX, rdindx::Q},
                              {N, RDINDX, rdindx::COMPS},
                              {V, RDINDX, rdindx::X},
                              {V, RDINDX, rdindx::Y},
                              {V, RDINDX, 43},
                              {R, WUDL03, wudl03::LC},
                              {R, WUDL03, wudl03::VC},
                              {R, RDWRK2, rdwrk2::SOLID_FLOWS},
                              {V, RDINDX, rdindx::L},
                              {V, RDINDX, rdindx::V},
                              {V, RDINDX, 42},
                              {R, RDSLV2, 27},
                              {R, RDSLV2, 28},
                              {V, RDINDX, rdindx::T},
                              {V, RDINDX, rdindx::TV},
                              {V, RDINDX, rdindx::P},
                              {R, RDWRK2, rdwrk2::PSEC_DROP},
                              {R, RDWRK2, rdwrk2::PSEC_P},
                              {R, RDREAC, rdreac::EXTENTS},
                              {I, RDREAC, rdreac::COMP_PHASE},
                              {N, RDINDX, 48},
                              {N, RDINDX, 49},
                              {N, RDINDX, 50},
                              {I, RDREAC, rdreac::FF_COUNTS},
                              {I, RDREAC, rdreac::FF_CODES},
                              {N, RDINDX, 51},
                              {N, RDINDX, 52},
                              {N, RDINDX, 53},
                              {N, RDINDX, 54},
                              {R, RDWORK, rdwork::E1},
                              {N, RDINDX, rdindx::SPEC_TYPE},
                              {V, RDINDX, rdindx::SPEC_VALUE},
                              {N, RDINDX, 55},
                              {V, RDINDX, 85},
                              {R, RDWORK, rdwork::QIN},
                              {R, RDWORK, rdwork::QOUT},
                              {I, RDWORK, rdwork::QIN_STAGE},
                              {I, RDWORK, rdwork::QOUT_STAGE},
                              {I, RDWORK, rdwork::HEAT_BAL},
                              {N, RDINDX, 44},
                              {N, RDINDX, 45},
                              {V, RDINDX, 46},
                              {I, RDWRK2, rdwrk2::RATIO_FEEDS},
                              {I, RDWRK2, rdwrk2::RATIO_COMPS},
                              {V, RDTPSR, 3},
                              {R, RDTPSR, 4},
                              {R, RDTPSR, 69},
                              {V, RDTPSR, 1},
                              {V, RDTPSR, 2},
                              {R, RDWRK2, rdwrk2::HVT},
                              {V, RDTPSR, 6},
                              {V, RDTPSR, 8},
                              {V, RDTPSR, 40},
                              {V, RDTPSR, 10},
                              {V, RDTPSR, 12},
                              {V, RDTPSR, 5},
                              {V, RDTPSR, 7},
                              {V, RDTPSR, 22},
                              {V, RDTPSR, 9},
                              {V, RDTPSR, 11},
                              {V, RDTPSR, 13},
                              {V, RDTPSR, 14},
                              {V, RDTPSR, 15},
                              {I, RDWRK2, rdwrk2::HY_KIND},
                              {I, RDTPSR, 72},
                              {V, RDINDX, 92},
                              {V, RDINDX, 93},
                              {V, RDINDX, 94},
                              {V, RDINDX, 95},
                              {V, RDINDX, 96},
                              {V, RDINDX, 97},
                              {V, RDINDX, 98},
                              {V, RDINDX, 99},
                              {V, RDINDX, 100},
                              {V, RDINDX, 101},
                              {V, RDINDX, 102},
                              {V, RDINDX, 103},
                              {I, RDTPSR, 19},
                              {I, RDTPSR, 18},
                              {I, RDWRK2, rdwrk2::HY_VFLAG},
                              {W, RDREA3, 8},
                              {A, NONE, 18},
                              {W, RDREA3, 9},
                              {A, NONE, 19},
                              {A, NONE, 2},
                              {A, NONE, 3},
                              {A, NONE, 4},
                              {A, NONE, 5},
                              {R, RDHTLS, 1},
                              {S, NONE, 0},
                              {N, RDINDX, 109},
                              {R, RDREAC, rdreac::HUPV},
                              {R, RDREAC, rdreac::TAUV},
                              {R, RDREAC, rdreac::HUPL},
                              {R, RDREAC, rdreac::TAUL}};

// Arguments of CMBALS. The rows pass lists, codes and some real data but not x, so the pattern is
// requested without handing over the unknowns. Rows 45 to 47 are iwork, irow and jcol; nnz is not
// among them. INTV and REALV stand together at the end here, as rows 55 and 56, behind the status
// word in row 49, whereas the tables for CMBDIM, CMBNAM and CMBVTX have INTV further up. The call
// has to put iv and rv last to match.
constexpr Arg kCmbals[56] = {{R, RDREAC, rdreac::STOICH},
                             {I, RDREAC, rdreac::IPOSTG},
                             {I, KDXC15, 1},
                             {I, KDXC15, 2},
                             {R, KDXC15, 3},
                             {I, RDWORK, rdwork::LFDSPL},
                             {V, RDINDX, 110},
                             {I, RDWORK, rdwork::NOFEED},
                             {I, RDWORK, rdwork::PROD_STAGE},
                             {I, RDWORK, rdwork::PROD_KIND},
                             {I, RDREAC, rdreac::RX_TYPE},
                             {I, RDWRK2, rdwrk2::RX_SOLID},
                             {N, RDINDX, 48},
                             {N, RDINDX, 49},
                             {N, RDINDX, 50},
                             {I, RDREAC, rdreac::FF_COUNTS},
                             {I, RDREAC, rdreac::FF_CODES},
                             {N, RDINDX, 51},
                             {N, RDINDX, 52},
                             {N, RDINDX, 53},
                             {N, RDINDX, 86},
                             {N, RDINDX, 54},
                             {N, RDINDX, rdindx::SPEC_TYPE},
                             {N, RDINDX, rdindx::SPEC_PHASE},
                             {I, RDWORK, rdwork::DSSTAG},
                             {I, RDWORK, rdwork::DSCOMP},
                             {I, RDWORK, rdwork::DSPROD},
                             {I, RDWORK, rdwork::DSBREF},
                             {I, RDWORK, rdwork::DSPROP},
                             {N, RDINDX, rdindx::SPEC_PHASE2},
                             {N, RDINDX, 55},
                             {I, RDWORK, rdwork::QIN_STAGE},
                             {I, RDWORK, rdwork::QOUT_STAGE},
                             {I, RDWORK, rdwork::HEAT_BAL},
                             {N, RDINDX, rdindx::COMPS},
                             {I, RDREAC, rdreac::COMP_PHASE},
                             {I, RDWRK2, rdwrk2::PSEC_END},
                             {I, RDWRK2, rdwrk2::RATIO_FEEDS},
                             {I, RDWRK2, rdwrk2::RATIO_COMPS},
                             {I, RDWRK2, rdwrk2::HY_KIND},
                             {I, RDTPSR, 72},
                             {I, RDTPSR, 73},
                             {I, RDWRK2, rdwrk2::PDROP_SEC},
                             {I, RDWRK2, rdwrk2::HY_VFLAG},
                             {A, NONE, 20},
                             {A, NONE, 11},
                             {A, NONE, 12},
                             {V, RDINDX, 101},
                             {S, NONE, 0},
                             {N, RDINDX, 109},
                             {R, RDREAC, rdreac::HUPV},
                             {R, RDREAC, rdreac::TAUV},
                             {R, RDREAC, rdreac::HUPL},
                             {R, RDREAC, rdreac::TAUL},
                             {A, NONE, 18},
                             {A, NONE, 19}};

// Arguments of CMBXTV, which goes the opposite way to CMBVTX. The two tables name many of the same
// arrays, but their rows do not line up: the specification types are row 76 there and row 77 here,
// and QIN is row 80 there and row 83 here. A row number carried over from one request to the other
// picks a different array, and the casts let that compile. Rows 120 to 124 are INTV, REALV, iwork,
// rwork and x; xlb, xub and xsc are not passed.
constexpr Arg kCmbxtv[132] = {{I, RDREAC, rdreac::IPOSTG},
                              {I, RDREAC, rdreac::SET_COUNTS},
                              {I, RDREAC, rdreac::SET_FIRST},
                              {I, RDREAC, rdreac::STAGE_SET},
                              {I, RDIBAS, 5},
                              {R, RDIBAS, 7},
                              {R, RDWORK, rdwork::RL},
                              {I, RDIBAS, 6},
                              {R, RDIBAS, 8},
                              {R, WUDL03, wudl03::PV},
                              {N, RDINDX, rdindx::PROPREC},
                              {R, RDSLV2, 23},
                              {R, RDWORK, rdwork::FEEDF},
                              {R, RDWORK, rdwork::ZFEED},
                              {R, RDWORK, rdwork::FTOT},
                              {R, RDWORK, rdwork::FEED_COMP},
                              {I, KDXC15, 1},
                              {I, KDXC15, 2},
                              {R, KDXC15, 3},
                              {R, RDWRK2, rdwrk2::FEED_WATER},
                              {R, KDXC15, 7},
                              {R, KDXC15, 8},
                              {R, RDWRK2, rdwrk2::FEED_SUMX},
                              {R, RDWRK2, rdwrk2::FEED_SUMY},
                              {R, RDWRK2, rdwrk2::FEED_TFLASH},
                              {R, RDWRK2, rdwrk2::FEED_PFLASH},
                              {R, KDXC15, 5},
                              {R, KDXC15, 6},
                              {R, RDWORK, rdwork::FEED_H},
                              {R, RDWORK, rdwork::FEED_P},
                              {R, RDWRK2, rdwrk2::FEED_DROP},
                              {R, RDWRK2, rdwrk2::FEED_T},
                              {R, RDWRK2, rdwrk2::FEED_VOL},
                              {I, RDWORK, rdwork::LFDSPL},
                              {V, RDINDX, 110},
                              {I, RDWORK, rdwork::NOFEED},
                              {R, RDWORK, rdwork::HFEED},
                              {R, RDWORK, rdwork::PROD_COMP},
                              {R, RDWORK, rdwork::PROD_FLOW},
                              {R, RDWORK, rdwork::PROD_H},
                              {R, RDWORK, rdwork::PROD_P},
                              {R, RDWRK2, rdwrk2::PROD_T},
                              {R, RDWRK2, rdwrk2::PROD_VOL},
                              {V, RDINDX, rdindx::Q},
                              {N, RDINDX, rdindx::COMPS},
                              {V, RDINDX, rdindx::X},
                              {V, RDINDX, rdindx::Y},
                              {V, RDINDX, 43},
                              {R, WUDL03, wudl03::LC},
                              {R, WUDL03, wudl03::VC},
                              {R, RDWRK2, rdwrk2::SOLID_FLOWS},
                              {R, RDSLV2, 29},
                              {R, RDSLV2, 30},
                              {V, RDINDX, rdindx::L},
                              {V, RDINDX, rdindx::V},
                              {V, RDINDX, 42},
                              {R, RDSLV2, 27},
                              {R, RDSLV2, 28},
                              {V, RDINDX, rdindx::T},
                              {V, RDINDX, rdindx::TV},
                              {V, RDINDX, rdindx::P},
                              {R, RDWRK2, rdwrk2::PSEC_DROP},
                              {R, RDWRK2, rdwrk2::PSEC_P},
                              {R, RDREAC, rdreac::EXTENTS},
                              {I, RDREAC, rdreac::COMP_PHASE},
                              {N, RDINDX, 48},
                              {N, RDINDX, 49},
                              {N, RDINDX, 50},
                              {I, RDREAC, rdreac::FF_COUNTS},
                              {I, RDREAC, rdreac::FF_CODES},
                              {N, RDINDX, 51},
                              {N, RDINDX, 52},
                              {N, RDINDX, 53},
                              {N, RDINDX, 86},
                              {N, RDINDX, 54},
                              {R, RDWORK, rdwork::E1},
                              {N, RDINDX, rdindx::SPEC_TYPE},
                              {V, RDINDX, rdindx::SPEC_VALUE},
                              {N, RDINDX, 55},
                              {V, RDINDX, 85},
                              {N, RDINDX, 44},
                              {N, RDINDX, 45},
                              {R, RDWORK, rdwork::QIN},
                              {R, RDWORK, rdwork::QOUT},
                              {V, RDTPSR, 3},
                              {R, RDTPSR, 4},
                              {R, RDTPSR, 69},
                              {V, RDTPSR, 1},
                              {V, RDTPSR, 2},
                              {R, RDWRK2, rdwrk2::HVT},
                              {V, RDTPSR, 6},
                              {V, RDTPSR, 8},
                              {V, RDTPSR, 40},
                              {V, RDTPSR, 10},
                              {V, RDTPSR, 12},
                              {V, RDTPSR, 5},
                              {V, RDTPSR, 7},
                              {V, RDTPSR, 22},
                              {V, RDTPSR, 9},
                              {V, RDTPSR, 11},
                              {V, RDTPSR, 13},
                              {V, RDTPSR, 14},
                              {V, RDTPSR, 15},
                              {I, RDWRK2, rdwrk2::HY_KIND},
                              {I, RDTPSR, 72},
                              {V, RDINDX, 92},
                              {V, RDINDX, 93},
                              {V, RDINDX, 94},
                              {V, RDINDX, 95},
                              {V, RDINDX, 96},
                              {V, RDINDX, 97},
                              {V, RDINDX, 98},
                              {V, RDINDX, 99},
                              {V, RDINDX, 100},
                              {V, RDINDX, 101},
                              {V, RDINDX, 102},
                              {V, RDINDX, 103},
                              {I, RDWRK2, rdwrk2::HY_VFLAG},
                              {R, RDSLV2, 36},
                              {A, NONE, 18},
                              {A, NONE, 19},
                              {A, NONE, 20},
                              {A, NONE, 21},
                              {A, NONE, 2},
                              {R, RDWORK, rdwork::FEED_FB},
                              {R, RDHTLS, 1},
                              {S, NONE, 0},
                              {N, RDINDX, 109},
                              {R, RDREAC, rdreac::HUPV},
                              {R, RDREAC, rdreac::TAUV},
                              {R, RDREAC, rdreac::HUPL},
                              {R, RDREAC, rdreac::TAUL}};

// Arguments of CMBALF. Rows 1 and 2 are x and f. Rows 83 and 84 start from the same record word:
// row 83 is the array at that position, and row 84, with source X, is a second section further on,
// whose start resolve works out from two sizes. Rows 95 and 96 hand kin1 and kin2 on as they came.
// The table is used by request 5 and also by request 6 when the equation-oriented bit is set, so a
// change here affects both.
constexpr Arg kCmbalf[96] = {{A, NONE, 2},
                             {A, NONE, 8},
                             {R, RDREAC, rdreac::CHEM_EQ},
                             {N, RDINDX, rdindx::PROPREC},
                             {I, RDREAC, rdreac::RX_TYPE},
                             {R, RDREAC, rdreac::STOICH},
                             {R, RDWORK, rdwork::RL},
                             {R, WUDL03, wudl03::PV},
                             {R, RDSLV2, 23},
                             {R, RDWORK, rdwork::FEEDF},
                             {R, RDWORK, rdwork::ZFEED},
                             {R, RDWORK, rdwork::FTOT},
                             {R, RDWORK, rdwork::FEED_COMP},
                             {I, KDXC15, 1},
                             {I, KDXC15, 2},
                             {R, KDXC15, 3},
                             {R, RDWORK, rdwork::FEED_P},
                             {R, RDWRK2, rdwrk2::FEED_DROP},
                             {R, KDXC15, 8},
                             {I, RDWORK, rdwork::LFDSPL},
                             {I, RDWORK, rdwork::NOFEED},
                             {R, RDWORK, rdwork::HFEED},
                             {V, RDINDX, rdindx::Q},
                             {N, RDINDX, rdindx::COMPS},
                             {V, RDINDX, rdindx::X},
                             {V, RDINDX, rdindx::Y},
                             {V, RDINDX, 43},
                             {R, WUDL03, wudl03::ALPHA},
                             {R, WUDL03, 90},
                             {R, RDSLV2, 1},
                             {R, RDSLV2, 96},
                             {R, RDREAC, rdreac::PHV},
                             {R, WUDL03, 95},
                             {R, RDSLV2, 2},
                             {R, RDSLV2, 97},
                             {R, WUDL03, wudl03::ALPHAG},
                             {R, WUDL03, 94},
                             {V, RDINDX, rdindx::L},
                             {V, RDINDX, rdindx::V},
                             {V, RDINDX, 42},
                             {R, WUDL03, wudl03::LC},
                             {R, WUDL03, wudl03::VC},
                             {R, RDWRK2, rdwrk2::SOLID_FLOWS},
                             {R, RDSLV2, 29},
                             {R, RDSLV2, 30},
                             {R, WUDL03, wudl03::A},
                             {R, WUDL03, wudl03::B},
                             {R, WUDL03, wudl03::KB},
                             {R, WUDL03, 91},
                             {R, WUDL03, 92},
                             {R, WUDL03, 93},
                             {R, WUDL03, wudl03::HLA},
                             {R, WUDL03, wudl03::HLB},
                             {R, RDSLV2, 3},
                             {R, RDSLV2, 4},
                             {R, RDSLV2, 5},
                             {R, WUDL03, wudl03::HVA},
                             {R, WUDL03, wudl03::HVB},
                             {R, RDSLV2, 6},
                             {R, RDSLV2, 7},
                             {R, RDSLV2, 8},
                             {R, RDWRK2, rdwrk2::AS},
                             {R, RDWRK2, rdwrk2::BS},
                             {R, RDSLV2, 9},
                             {R, RDSLV2, 10},
                             {R, RDSLV2, 11},
                             {R, RDWORK, rdwork::WDEP},
                             {V, RDINDX, rdindx::T},
                             {V, RDINDX, rdindx::TV},
                             {R, RDWORK, rdwork::TREF},
                             {V, RDINDX, rdindx::P},
                             {I, RDWRK2, rdwrk2::PSEC_END},
                             {R, RDWRK2, rdwrk2::PSEC_DROP},
                             {R, RDREAC, rdreac::AVV},
                             {R, RDREAC, rdreac::BVV},
                             {R, RDSLV2, 12},
                             {R, RDREAC, rdreac::LIQ_VOL},
                             {R, RDSLV2, 34},
                             {R, RDSLV2, 17},
                             {R, RDSLV2, 33},
                             {R, RDSLV2, 35},
                             {R, RDWORK, rdwork::E1},
                             {R, RDREAC, rdreac::POWER_EXP},
                             {X, RDREAC, rdreac::POWER_EXP},
                             {R, RDSLV2, 21},
                             {R, RDSLV2, 22},
                             {I, RDREAC, rdreac::COMP_PHASE},
                             {I, RDWORK, rdwork::RX_STATUS},
                             {A, NONE, 18},
                             {A, NONE, 19},
                             {A, NONE, 20},
                             {A, NONE, 21},
                             {R, RDWORK, rdwork::FEED_FB},
                             {S, NONE, 0},
                             {A, NONE, 28},
                             {A, NONE, 29}};

// Arguments of CMBALJ. The first ten rows agree with those of kCmbalf except row 2, which is jac
// in place of f. From row 11 on the numbering parts: the X row is 72 here and 84 there, and the
// status word is row 82 here and 94 there. Neither irow nor jcol is passed, so this request deals
// with the values alone; the two index vectors go to CMBALS in request 3.
constexpr Arg kCmbalj[84] = {{A, NONE, 2},
                             {A, NONE, 14},
                             {R, RDREAC, rdreac::CHEM_EQ},
                             {N, RDINDX, rdindx::PROPREC},
                             {I, RDREAC, rdreac::RX_TYPE},
                             {R, RDREAC, rdreac::STOICH},
                             {R, RDWORK, rdwork::RL},
                             {R, WUDL03, wudl03::PV},
                             {R, RDSLV2, 23},
                             {R, RDWORK, rdwork::FEEDF},
                             {I, KDXC15, 1},
                             {I, KDXC15, 2},
                             {R, KDXC15, 3},
                             {R, RDWORK, rdwork::FEED_P},
                             {R, RDWRK2, rdwrk2::FEED_DROP},
                             {R, KDXC15, 7},
                             {R, KDXC15, 8},
                             {R, KDXC15, 5},
                             {R, KDXC15, 6},
                             {I, RDWORK, rdwork::LFDSPL},
                             {V, RDINDX, 110},
                             {I, RDWORK, rdwork::NOFEED},
                             {V, RDINDX, rdindx::Q},
                             {N, RDINDX, rdindx::COMPS},
                             {V, RDINDX, rdindx::X},
                             {V, RDINDX, rdindx::Y},
                             {V, RDINDX, 43},
                             {R, RDSLV2, 1},
                             {R, RDSLV2, 96},
                             {R, RDREAC, rdreac::PHV},
                             {R, WUDL03, 95},
                             {R, RDSLV2, 2},
                             {R, RDSLV2, 97},
                             {R, WUDL03, wudl03::ALPHAG},
                             {R, WUDL03, 94},
                             {V, RDINDX, rdindx::L},
                             {V, RDINDX, rdindx::V},
                             {V, RDINDX, 42},
                             {R, WUDL03, wudl03::LC},
                             {R, WUDL03, wudl03::VC},
                             {R, RDWRK2, rdwrk2::SOLID_FLOWS},
                             {R, RDSLV2, 29},
                             {R, RDSLV2, 30},
                             {R, RDSLV2, 3},
                             {R, RDSLV2, 4},
                             {R, RDSLV2, 5},
                             {R, RDSLV2, 6},
                             {R, RDSLV2, 7},
                             {R, RDSLV2, 8},
                             {R, RDSLV2, 9},
                             {R, RDSLV2, 10},
                             {R, RDSLV2, 11},
                             {R, RDWORK, rdwork::WDEP},
                             {V, RDINDX, rdindx::T},
                             {V, RDINDX, rdindx::TV},
                             {V, RDINDX, rdindx::P},
                             {I, RDWRK2, rdwrk2::PSEC_END},
                             {R, RDWRK2, rdwrk2::PSEC_DROP},
                             {R, RDSLV2, 12},
                             {R, RDSLV2, 13},
                             {R, RDSLV2, 94},
                             {R, RDSLV2, 95},
                             {R, RDREAC, rdreac::LIQ_VOL},
                             {R, RDSLV2, 14},
                             {R, RDSLV2, 92},
                             {R, RDSLV2, 93},
                             {R, RDSLV2, 34},
                             {R, RDSLV2, 17},
                             {R, RDSLV2, 33},
                             {R, RDWORK, rdwork::E1},
                             {R, RDREAC, rdreac::POWER_EXP},
                             {X, RDREAC, rdreac::POWER_EXP},
                             {R, RDSLV2, 21},
                             {R, RDSLV2, 22},
                             {I, RDREAC, rdreac::COMP_PHASE},
                             {I, RDWORK, rdwork::RX_STATUS},
                             {A, NONE, 18},
                             {A, NONE, 19},
                             {A, NONE, 20},
                             {A, NONE, 21},
                             {R, RDWORK, rdwork::FEED_FB},
                             {S, NONE, 0},
                             {A, NONE, 28},
                             {A, NONE, 29}};

// Arguments of CMBALO, the shortest table: two reaction lists from the integer work area, the INTV
// list that CMBNAM receives as duty, and the caller's order vector. It has no rows for INTV, REALV
// or the status word.
constexpr Arg kCmbalo[4] = {
    {I, RDREAC, rdreac::SET_COUNTS}, {I, RDREAC, rdreac::STAGE_SET}, {N, RDINDX, 48}, {A, NONE, 13}};

// Arguments of CMBTYP. Row 1 is nvar, passed by reference as in CMBDIM, and rows 43 to 45 are
// xkind, xtype and xfac. The state arrays come from REALV and the vector x is not passed, so what
// the service sees is the column state as it stands at the call, not a trial point in x. As in
// kCmbdim and kCmbalo there is no S row, so the status after this request is 0 or the failure that
// was there before.
constexpr Arg kCmbtyp[53] = {{A, NONE, 1},
                             {I, RDREAC, rdreac::SET_COUNTS},
                             {I, RDREAC, rdreac::SET_FIRST},
                             {I, RDREAC, rdreac::STAGE_SET},
                             {I, KDXC15, 1},
                             {I, KDXC15, 2},
                             {I, RDWORK, rdwork::NOFEED},
                             {N, RDINDX, rdindx::COMPS},
                             {R, RDWORK, rdwork::RL},
                             {R, WUDL03, wudl03::PV},
                             {V, RDINDX, rdindx::X},
                             {V, RDINDX, rdindx::Y},
                             {V, RDINDX, rdindx::L},
                             {V, RDINDX, rdindx::V},
                             {N, RDINDX, rdindx::SPEC_TYPE},
                             {N, RDINDX, rdindx::SPEC_BASIS},
                             {N, RDINDX, rdindx::VARY_TYPE},
                             {I, RDWORK, rdwork::VARY_LOC},
                             {N, RDINDX, rdindx::VARY_STAGE1},
                             {N, RDINDX, 48},
                             {I, RDIBAS, 5},
                             {N, RDINDX, 49},
                             {I, RDIBAS, 6},
                             {N, RDINDX, 50},
                             {I, RDREAC, rdreac::FF_COUNTS},
                             {I, RDREAC, rdreac::FF_CODES},
                             {N, RDINDX, 51},
                             {N, RDINDX, 52},
                             {N, RDINDX, 53},
                             {N, RDINDX, 54},
                             {N, RDINDX, 55},
                             {V, RDINDX, rdindx::SPEC_VALUE},
                             {V, RDINDX, 85},
                             {I, RDREAC, rdreac::IPOSTG},
                             {I, RDWORK, rdwork::DUTY_GIVEN},
                             {I, RDWORK, rdwork::LFDSPL},
                             {V, RDINDX, 110},
                             {I, RDWRK2, rdwrk2::HY_KIND},
                             {I, RDTPSR, 72},
                             {I, RDWRK2, rdwrk2::HY_VFLAG},
                             {I, RDWRK2, rdwrk2::PDROP_SEC},
                             {A, NONE, 18},
                             {A, NONE, 15},
                             {A, NONE, 16},
                             {A, NONE, 17},
                             {V, RDINDX, 101},
                             {I, RDREAC, rdreac::HBASV},
                             {R, RDREAC, rdreac::HUPV},
                             {R, RDREAC, rdreac::TAUV},
                             {I, RDREAC, rdreac::HBASL},
                             {R, RDREAC, rdreac::HUPL},
                             {R, RDREAC, rdreac::TAUL},
                             {A, NONE, 19}};

// INTV and REALV come as bare addresses and carry lists past their fixed words: the services see
// them open-ended.
constexpr Int kOpen = Int(1) << 24;

// Gives a reference to the record word itself, not a copy. That lets resolve read the position
// afresh at each request, and lets a W row take the word's address. The switch has no default on
// purpose of use: a compiler that checks enum switches can then point out a Rec without a case.
Word& record_word(Rec r, int w) {
  switch (r) {
    case RDREAC: return KDXR_RDREAC(w);
    case RDIBAS: return KDXR_RDIBAS(w);
    case RDWORK: return KDXR_RDWORK(w);
    case WUDL03: return KDXR_WUDL03(w);
    case RDSLV2: return KDXR_RDSLV2(w);
    case KDXC15: return UU_KDXC15(w);
    case RDWRK2: return KDXR_RDWRK2(w);
    case RDINDX: return KDXR_RDINDX(w);
    case RDTPSR: return KDXR_RDTPSR(w);
    case RDHTLS: return KDXR_RDHTLS(w);
    case RDREA3: return KDXR_RDREA3(w);
    // Leads to the return below the switch, which needs some Word to refer to. The word used there
    // holds the current request code, so a row {I, NONE, 0} in request 5 would be resolved to word
    // 5 of the integer work area.
    case NONE: break;
  }
  return KDXR_RDEXT1(1);  // not reached: every table entry names its record
}

// The arguments of one request, 1-based; an array whose position word is not set is null.
template <size_t M>
struct Args {
  // One slot more than there are rows, so that a[k] is argument k of the service, numbered as in
  // its parameter list. Slot 0 stays null. The pointers lead into the caller's areas and the
  // records; the struct owns nothing and is built again for each request.
  Word* a[M + 1] = {};
  // There is no range check, so k has to be from 1 to M.
  Word* operator[](size_t k) const { return a[k]; }
};

// ip and rp change the type of an address and nothing else; null stays null. Positions count in
// Words, so the arrays are only read correctly if an Int and a Real each take up one Word. The
// choice between ip and rp has to follow what the array holds: with the wrong one, a service whose
// parameter type happens to match would take the bits of a real number for an integer, without a
// message.
Int* ip(Word* w) { return reinterpret_cast<Int*>(w); }
Real* rp(Word* w) { return reinterpret_cast<Real*>(w); }

// The addresses that resolve works from, filled once per request by dispatch. They are the
// caller's own, so a service writes straight into the caller's vectors and work areas and nothing
// is copied back afterwards.
struct Bases {
  // Thirty slots for 29 parameters, with slot 0 left null: nvar is 1, x is 2, and so on to kin2 at
  // 29. These numbers are written into the A rows of the tables, and the status word's number 27
  // into resolve. Moving a parameter of CMBSET therefore means renumbering those rows, that
  // constant and the list in dispatch together.
  Word* self[30];  // the dispatcher's own arguments, 1-based
  // Word 1 of each of the four areas, against which the positions in the records are counted. They
  // repeat slots 18 to 21 of self, in the order intv, realv, iwork, rwork.
  Word *intv, *realv, *iwork, *rwork;
};

// Positions count from 1, so position 1 is the base itself and position 101 is base + 100. A
// position of 0 or below means that the array is not set and gives null, as does a missing base.
// There is no upper limit here: a position beyond the end of the area is not noticed.
Word* at(Word* base, Int pos) { return (base != nullptr && pos >= 1) ? base + (pos - 1) : nullptr; }

// Turns a table into the argument pointers of one request. M is deduced from the table, so the
// result has as many slots as the table has rows, plus slot 0. The positions are read from the
// records at this moment; they must be set before the request is made, and a change to them takes
// effect at the next one.
template <size_t M>
Args<M> resolve(const Arg (&table)[M], const Bases& b) {
  Args<M> out;
  for (size_t k = 0; k < M; ++k) {
    const Arg& e = table[k];
    // A reference into the result, so assigning p in the switch below stores the argument. The
    // table counts from 0 and the result from 1, hence k + 1: row 0 of the table lands in a[1].
    Word*& p = out.a[k + 1];
    switch (e.src) {
      // The record word is read as an integer and used as a position, not as the data. With 41 in
      // the word, the argument is iwork + 40. The next three cases do the same on the other areas.
      case I: p = at(b.iwork, record_word(e.rec, e.word).i); break;
      case R: p = at(b.rwork, record_word(e.rec, e.word).i); break;
      case N: p = at(b.intv, record_word(e.rec, e.word).i); break;
      case V: p = at(b.realv, record_word(e.rec, e.word).i); break;
      case X: {
        // The second section starts behind a first one of word 8 of UU_RDREA2 times NC entries.
        // With first = 501, 3 in that word and NC = 4, the section begins at position 513, which
        // is rwork + 512. The start is tested before the sum is formed, because an unset start of
        // 0 would otherwise become position 12, pass the test in at() and point to unrelated data.
        const Int first = KDXR_RDREAC.i(rdreac::POWER_EXP);
        p = first >= 1 ? at(b.rwork, first + UU_RDREA2.i(8) * TPSR_RD3X1.i(rd3x1::NC)) : nullptr;
        break;
      }
      // Here the record word is the argument itself, so the result is its address and no position
      // is looked up. Unlike the array sources this one does not give null.
      case W: p = &record_word(e.rec, e.word); break;
      case A:
      // The word of an S row is ignored and slot 27 used instead, so the tables need not know
      // where the status stands among the parameters. The pointer leads to the caller's own status
      // variable.
      case S: p = b.self[e.src == S ? 27 : e.word]; break;
    }
  }
  return out;
}

// Declared ahead because CMBSET below calls it, while its definition has to follow the request
// functions it calls. Both unnamed namespace blocks of this source are the same namespace, so this
// declaration and the later definition are one function.
void dispatch(Int& nvar, Real* x, Real* xlb, Real* xub, Real* xsc, Word* vnames, Int& neqn, Real* f, Word* enames,
              Int& nnz, Int* irow, Int* jcol, Int* order, Real* jac, Int* xkind, Int* xtype, Real* xfac, Int* intv,
              Real* realv, Int* iwork, Real* rwork, Int& icflag, Int& status, Word* kin1, Word* kin2);

}  // namespace

// Entry point for the solver. It sets up the status and the request code, lets dispatch run the
// service, then settles the status the caller sees. The four unnamed Word pointers are accepted
// and not used; they are parameters 22 to 25, so they keep icflag at 26 and status at 27, the
// numbers on which self is built. What a request may leave untouched depends on its table, so a
// null vector is acceptable here as long as the chosen service does not need it.
void CMBSET(Int& nvar, Real* x, Real* xlb, Real* xub, Real* xsc, Word* vnames, Int& neqn, Real* f, Word* enames,
            Int& nnz, Int* irow, Int* jcol, Int* order, Real* jac, Int* xkind, Int* xtype, Real* xfac, Int* intv,
            Real* realv, Int* iwork, Real* rwork, Word*, Word*, Word*, Word*, Int& icflag, Int& status, Word* kin1,
            Word* kin2) {
  // 1.-3. Status, the request code, the range (compared as unsigned). A failure of an earlier
  // request stays until the caller clears it, so that a later request cannot hide it.
  const Int earlier = status < 0 ? status : 0;
  // The service is given a clean status even after an earlier failure, so it runs in full and its
  // own result can be told apart from the old one until the last line.
  status = 0;
  // Written before the range check, so the record also shows a code that is then refused. The
  // services can read it: during request 6 the residual service finds 6 here and not 5, which is
  // how it knows that it was called on behalf of the Jacobian.
  KDXR_RDEXT1.i(1) = icflag;
  // As an unsigned number a negative code becomes very large, so -1 fails this single comparison
  // just as 9 does. A code out of range runs no service and sets no error: the status stays 0, or
  // goes back to the earlier failure.
  if (static_cast<std::uint64_t>(icflag) <= 8)
    dispatch(nvar, x, xlb, xub, xsc, vnames, neqn, f, enames, nnz, irow, jcol, order, jac, xkind, xtype, xfac, intv,
             realv, iwork, rwork, icflag, status, kin1, kin2);
  // A service's count mismatch (its status 1) fails the request for the solver.
  if (status > 0) status = -status;
  // The earlier failure wins over this request's result, good or bad. If the status was -3 on
  // entry and the service now reports 1, that is first turned into -1 and then replaced by -3. The
  // caller has to set the status to 0 itself before it can see the outcome of a new request.
  if (earlier < 0) status = earlier;
}

namespace {

// Request 0: the dimensions.
void request_cmbdim(const Bases& b, const IVec& iv, const RVec& rv) {
  const auto a = resolve(kCmbdim, b);
  // The first three arguments are dereferenced because CMBDIM takes them by reference; they point
  // to the caller's nvar, neqn and nnz and so cannot be null. a[13] goes on as a Word pointer, for
  // the same list that CMBNAM takes as fshort. iv stands at place 44 and rv at place 52, where the
  // table has its two rows for INTV and REALV.
  CMBDIM(*ip(a[1]), *ip(a[2]), *ip(a[3]), rp(a[4]), ip(a[5]), ip(a[6]), ip(a[7]), ip(a[8]), ip(a[9]), ip(a[10]),
         rp(a[11]), ip(a[12]), a[13], ip(a[14]), ip(a[15]), ip(a[16]), ip(a[17]), ip(a[18]), ip(a[19]), ip(a[20]),
         ip(a[21]), ip(a[22]), ip(a[23]), ip(a[24]), ip(a[25]), ip(a[26]), ip(a[27]), ip(a[28]), ip(a[29]), ip(a[30]),
         ip(a[31]), ip(a[32]), ip(a[33]), ip(a[34]), ip(a[35]), ip(a[36]), ip(a[37]), ip(a[38]), ip(a[39]), ip(a[40]),
         ip(a[41]), ip(a[42]), ip(a[43]), iv, ip(a[45]), rp(a[46]), ip(a[47]), rp(a[48]), rp(a[49]), rp(a[50]),
         rp(a[51]), rv);
}

// Request 1: the names.
void request_cmbnam(const Bases& b, const IVec& iv, const RVec& rv) {
  const auto a = resolve(kCmbnam, b);
  // The id and name lists, a[22] to a[25] and a[34] and a[35], are packed text and stay Word
  // pointers, as does the list in a[15]. *ip(a[37]) binds the service's status reference to the
  // caller's status, so the 1 for a count mismatch arrives there directly and CMBSET turns it into
  // -1. The view iv takes place 33 and rv place 45.
  CMBNAM(ip(a[1]), ip(a[2]), ip(a[3]), ip(a[4]), ip(a[5]), ip(a[6]), ip(a[7]), ip(a[8]), ip(a[9]), ip(a[10]), ip(a[11]),
         ip(a[12]), ip(a[13]), ip(a[14]), a[15], ip(a[16]), ip(a[17]), ip(a[18]), ip(a[19]), ip(a[20]), ip(a[21]),
         a[22], a[23], a[24], a[25], ip(a[26]), ip(a[27]), ip(a[28]), ip(a[29]), ip(a[30]), ip(a[31]), ip(a[32]), iv,
         a[34], a[35], rp(a[36]), *ip(a[37]), ip(a[38]), ip(a[39]), rp(a[40]), rp(a[41]), ip(a[42]), rp(a[43]),
         rp(a[44]), rv);
}

// Request 2: the column state to the unknowns.
void request_cmbvtx(const Bases& b, const IVec& iv, const RVec& rv) {
  const auto a = resolve(kCmbvtx, b);
  // With 140 arguments the numbers are the one guide: place k of the call must use a[k], except
  // for iv at 127 and rv at 129. a[126] and a[128], on either side of them, are the two record
  // words and are passed without a cast. Neighbouring places often differ in type, as in 75 to 78,
  // where real and integer lists alternate, so an argument added in the middle means checking the
  // casts after it as well as the numbers.
  CMBVTX(ip(a[1]), ip(a[2]), ip(a[3]), ip(a[4]), rp(a[5]), rp(a[6]), ip(a[7]), rp(a[8]), rp(a[9]), rp(a[10]), rp(a[11]),
         rp(a[12]), ip(a[13]), ip(a[14]), rp(a[15]), rp(a[16]), rp(a[17]), rp(a[18]), rp(a[19]), rp(a[20]), rp(a[21]),
         rp(a[22]), rp(a[23]), rp(a[24]), rp(a[25]), ip(a[26]), a[27], rp(a[28]), rp(a[29]), rp(a[30]), rp(a[31]),
         rp(a[32]), rp(a[33]), rp(a[34]), rp(a[35]), ip(a[36]), rp(a[37]), rp(a[38]), ip(a[39]), ip(a[40]), rp(a[41]),
         rp(a[42]), rp(a[43]), rp(a[44]), ip(a[45]), rp(a[46]), ip(a[47]), rp(a[48]), rp(a[49]), rp(a[50]), rp(a[51]),
         rp(a[52]), rp(a[53]), rp(a[54]), rp(a[55]), rp(a[56]), rp(a[57]), rp(a[58]), rp(a[59]), rp(a[60]), rp(a[61]),
         rp(a[62]), rp(a[63]), rp(a[64]), ip(a[65]), ip(a[66]), ip(a[67]), ip(a[68]), ip(a[69]), ip(a[70]), ip(a[71]),
         ip(a[72]), ip(a[73]), ip(a[74]), rp(a[75]), ip(a[76]), rp(a[77]), ip(a[78]), rp(a[79]), rp(a[80]), rp(a[81]),
         ip(a[82]), ip(a[83]), ip(a[84]), ip(a[85]), ip(a[86]), rp(a[87]), ip(a[88]), ip(a[89]), rp(a[90]), rp(a[91]),
         rp(a[92]), rp(a[93]), rp(a[94]), rp(a[95]), rp(a[96]), rp(a[97]), rp(a[98]), rp(a[99]), rp(a[100]), rp(a[101]),
         rp(a[102]), rp(a[103]), rp(a[104]), rp(a[105]), rp(a[106]), rp(a[107]), rp(a[108]), ip(a[109]), ip(a[110]),
         rp(a[111]), rp(a[112]), rp(a[113]), rp(a[114]), rp(a[115]), rp(a[116]), rp(a[117]), rp(a[118]), rp(a[119]),
         rp(a[120]), rp(a[121]), rp(a[122]), ip(a[123]), ip(a[124]), ip(a[125]), a[126], iv, a[128], rv, rp(a[130]),
         rp(a[131]), rp(a[132]), rp(a[133]), rp(a[134]), *ip(a[135]), ip(a[136]), rp(a[137]), rp(a[138]), rp(a[139]),
         rp(a[140]));
}

// Request 3: the sparsity pattern.
void request_cmbals(const Bases& b, const IVec& iv, const RVec& rv) {
  const auto a = resolve(kCmbals, b);
  // Place 49 is the status reference. After a[54] come iv and rv, so a[55] and a[56] are resolved
  // but not used. irow and jcol, a[46] and a[47], are the caller's vectors and are written in
  // place.
  CMBALS(rp(a[1]), ip(a[2]), ip(a[3]), ip(a[4]), rp(a[5]), ip(a[6]), a[7], ip(a[8]), ip(a[9]), ip(a[10]), ip(a[11]),
         ip(a[12]), ip(a[13]), ip(a[14]), ip(a[15]), ip(a[16]), ip(a[17]), ip(a[18]), ip(a[19]), ip(a[20]), ip(a[21]),
         ip(a[22]), ip(a[23]), ip(a[24]), ip(a[25]), ip(a[26]), ip(a[27]), ip(a[28]), ip(a[29]), ip(a[30]), ip(a[31]),
         ip(a[32]), ip(a[33]), ip(a[34]), ip(a[35]), ip(a[36]), ip(a[37]), ip(a[38]), ip(a[39]), ip(a[40]), ip(a[41]),
         ip(a[42]), ip(a[43]), ip(a[44]), ip(a[45]), ip(a[46]), ip(a[47]), rp(a[48]), *ip(a[49]), ip(a[50]), rp(a[51]),
         rp(a[52]), rp(a[53]), rp(a[54]), iv, rv);
}

// Request 4: the unknowns to the column state.
void request_cmbxtv(const Bases& b, const IVec& iv, const RVec& rv) {
  const auto a = resolve(kCmbxtv, b);
  // iv and rv take places 120 and 121, followed by iwork and rwork as whole areas in a[122] and
  // a[123]. The service thus has the areas twice over: as single arrays through the table and as
  // bare bases. x is a[124], and the status reference is a[127].
  CMBXTV(ip(a[1]), ip(a[2]), ip(a[3]), ip(a[4]), ip(a[5]), rp(a[6]), rp(a[7]), ip(a[8]), rp(a[9]), rp(a[10]), ip(a[11]),
         rp(a[12]), rp(a[13]), rp(a[14]), rp(a[15]), rp(a[16]), ip(a[17]), ip(a[18]), rp(a[19]), rp(a[20]), rp(a[21]),
         rp(a[22]), rp(a[23]), rp(a[24]), rp(a[25]), rp(a[26]), rp(a[27]), rp(a[28]), rp(a[29]), rp(a[30]), rp(a[31]),
         rp(a[32]), rp(a[33]), ip(a[34]), a[35], ip(a[36]), rp(a[37]), rp(a[38]), rp(a[39]), rp(a[40]), rp(a[41]),
         rp(a[42]), rp(a[43]), rp(a[44]), ip(a[45]), rp(a[46]), rp(a[47]), rp(a[48]), rp(a[49]), rp(a[50]), rp(a[51]),
         rp(a[52]), rp(a[53]), rp(a[54]), rp(a[55]), rp(a[56]), rp(a[57]), rp(a[58]), rp(a[59]), rp(a[60]), rp(a[61]),
         rp(a[62]), rp(a[63]), rp(a[64]), ip(a[65]), ip(a[66]), ip(a[67]), ip(a[68]), ip(a[69]), ip(a[70]), ip(a[71]),
         ip(a[72]), ip(a[73]), ip(a[74]), ip(a[75]), rp(a[76]), ip(a[77]), rp(a[78]), ip(a[79]), rp(a[80]), ip(a[81]),
         ip(a[82]), rp(a[83]), rp(a[84]), rp(a[85]), rp(a[86]), rp(a[87]), rp(a[88]), rp(a[89]), rp(a[90]), rp(a[91]),
         rp(a[92]), rp(a[93]), rp(a[94]), rp(a[95]), rp(a[96]), rp(a[97]), rp(a[98]), rp(a[99]), rp(a[100]), rp(a[101]),
         rp(a[102]), rp(a[103]), ip(a[104]), ip(a[105]), rp(a[106]), rp(a[107]), rp(a[108]), rp(a[109]), rp(a[110]),
         rp(a[111]), rp(a[112]), rp(a[113]), rp(a[114]), rp(a[115]), rp(a[116]), rp(a[117]), ip(a[118]), rp(a[119]), iv,
         rv, ip(a[122]), rp(a[123]), rp(a[124]), rp(a[125]), rp(a[126]), *ip(a[127]), ip(a[128]), rp(a[129]),
         rp(a[130]), rp(a[131]), rp(a[132]));
}

// Request 5: the residuals (and, in equation-oriented mode, the stage properties for request 6).
void request_cmbalf(const Bases& b, const IVec& iv, const RVec& rv) {
  // Resolved here again even when request 6 calls this function just before request_cmbalj; the
  // two services have their own tables and share no argument list. What the first leaves for the
  // second is in the work areas.
  const auto a = resolve(kCmbalf, b);
  // a[83] and a[84] are the two sections that begin at the POWER_EXP position; both are null when
  // that position is not set. iv and rv take places 89 and 90, the status reference is place 94,
  // and kin1 and kin2 close the list as Word pointers.
  CMBALF(rp(a[1]), rp(a[2]), rp(a[3]), ip(a[4]), ip(a[5]), rp(a[6]), rp(a[7]), rp(a[8]), rp(a[9]), rp(a[10]), rp(a[11]),
         rp(a[12]), rp(a[13]), ip(a[14]), ip(a[15]), rp(a[16]), rp(a[17]), rp(a[18]), rp(a[19]), ip(a[20]), ip(a[21]),
         rp(a[22]), rp(a[23]), ip(a[24]), rp(a[25]), rp(a[26]), rp(a[27]), rp(a[28]), rp(a[29]), rp(a[30]), rp(a[31]),
         rp(a[32]), rp(a[33]), rp(a[34]), rp(a[35]), rp(a[36]), rp(a[37]), rp(a[38]), rp(a[39]), rp(a[40]), rp(a[41]),
         rp(a[42]), rp(a[43]), rp(a[44]), rp(a[45]), rp(a[46]), rp(a[47]), rp(a[48]), rp(a[49]), rp(a[50]), rp(a[51]),
         rp(a[52]), rp(a[53]), rp(a[54]), rp(a[55]), rp(a[56]), rp(a[57]), rp(a[58]), rp(a[59]), rp(a[60]), rp(a[61]),
         rp(a[62]), rp(a[63]), rp(a[64]), rp(a[65]), rp(a[66]), rp(a[67]), rp(a[68]), rp(a[69]), rp(a[70]), rp(a[71]),
         ip(a[72]), rp(a[73]), rp(a[74]), rp(a[75]), rp(a[76]), rp(a[77]), rp(a[78]), rp(a[79]), rp(a[80]), rp(a[81]),
         rp(a[82]), rp(a[83]), rp(a[84]), rp(a[85]), rp(a[86]), ip(a[87]), ip(a[88]), iv, rv, ip(a[91]), rp(a[92]),
         rp(a[93]), *ip(a[94]), a[95], a[96]);
}

// Request 6: the Jacobian values.
void request_cmbalj(const Bases& b, const IVec& iv, const RVec& rv) {
  const auto a = resolve(kCmbalj, b);
  // a[2] is jac, cast like the f of the residual call, so the two calls look alike at the start;
  // from place 11 on, a line copied from one to the other would be wrong. iv and rv take places 77
  // and 78, and the status reference is place 82.
  CMBALJ(rp(a[1]), rp(a[2]), rp(a[3]), ip(a[4]), ip(a[5]), rp(a[6]), rp(a[7]), rp(a[8]), rp(a[9]), rp(a[10]), ip(a[11]),
         ip(a[12]), rp(a[13]), rp(a[14]), rp(a[15]), rp(a[16]), rp(a[17]), rp(a[18]), rp(a[19]), ip(a[20]), a[21],
         ip(a[22]), rp(a[23]), ip(a[24]), rp(a[25]), rp(a[26]), rp(a[27]), rp(a[28]), rp(a[29]), rp(a[30]), rp(a[31]),
         rp(a[32]), rp(a[33]), rp(a[34]), rp(a[35]), rp(a[36]), rp(a[37]), rp(a[38]), rp(a[39]), rp(a[40]), rp(a[41]),
         rp(a[42]), rp(a[43]), rp(a[44]), rp(a[45]), rp(a[46]), rp(a[47]), rp(a[48]), rp(a[49]), rp(a[50]), rp(a[51]),
         rp(a[52]), rp(a[53]), rp(a[54]), rp(a[55]), rp(a[56]), ip(a[57]), rp(a[58]), rp(a[59]), rp(a[60]), rp(a[61]),
         rp(a[62]), rp(a[63]), rp(a[64]), rp(a[65]), rp(a[66]), rp(a[67]), rp(a[68]), rp(a[69]), rp(a[70]), rp(a[71]),
         rp(a[72]), rp(a[73]), rp(a[74]), ip(a[75]), ip(a[76]), iv, rv, ip(a[79]), rp(a[80]), rp(a[81]), *ip(a[82]),
         a[83], a[84]);
}

// Request 7: the order vector with its stage-block marks.
void request_cmbalo(const Bases& b) {
  const auto a = resolve(kCmbalo, b);
  // The one service called without iv and rv, which is why this function takes no views. CMBALO
  // receives no status either, so a problem found there cannot be reported through CMBSET.
  CMBALO(ip(a[1]), ip(a[2]), ip(a[3]), ip(a[4]));
}

// Request 8: the variable attributes.
void request_cmbtyp(const Bases& b, const IVec& iv, const RVec& rv) {
  const auto a = resolve(kCmbtyp, b);
  // *ip(a[1]) is the caller's nvar. iv takes place 42, between the last list from the work area
  // and the three attribute vectors, and rv closes the call at place 53. a[37] is the same Word
  // list as a[15] in the call of CMBNAM.
  CMBTYP(*ip(a[1]), ip(a[2]), ip(a[3]), ip(a[4]), ip(a[5]), ip(a[6]), ip(a[7]), ip(a[8]), rp(a[9]), rp(a[10]),
         rp(a[11]), rp(a[12]), rp(a[13]), rp(a[14]), ip(a[15]), ip(a[16]), ip(a[17]), ip(a[18]), ip(a[19]), ip(a[20]),
         ip(a[21]), ip(a[22]), ip(a[23]), ip(a[24]), ip(a[25]), ip(a[26]), ip(a[27]), ip(a[28]), ip(a[29]), ip(a[30]),
         ip(a[31]), rp(a[32]), rp(a[33]), ip(a[34]), ip(a[35]), ip(a[36]), a[37], ip(a[38]), ip(a[39]), ip(a[40]),
         ip(a[41]), iv, ip(a[43]), ip(a[44]), rp(a[45]), rp(a[46]), ip(a[47]), rp(a[48]), rp(a[49]), ip(a[50]),
         rp(a[51]), rp(a[52]), rv);
}

// Gathers the caller's addresses into a Bases, wraps INTV and REALV as views and calls the
// function for the request. It does not look at the status: a service stores its result through
// the S row of its table, and CMBSET does the rest after the return.
void dispatch(Int& nvar, Real* x, Real* xlb, Real* xub, Real* xsc, Word* vnames, Int& neqn, Real* f, Word* enames,
              Int& nnz, Int* irow, Int* jcol, Int* order, Real* jac, Int* xkind, Int* xtype, Real* xfac, Int* intv,
              Real* realv, Int* iwork, Real* rwork, Int& icflag, Int& status, Word* kin1, Word* kin2) {
  // Gives an Int or Real address the common type Word*, the reverse of ip and rp. It is generic so
  // that one lambda serves both kinds of pointer.
  auto w = [](auto* p) { return reinterpret_cast<Word*>(p); };
  Bases b{};
  // The position in this list is the parameter number used in the A rows, so the order must be
  // that of CMBSET's parameters. The references nvar, neqn, nnz, icflag and status go in by
  // address, which is how a service can change the caller's own variables. Slots 22 to 25 hold
  // null for the four unused parameters; no table row refers to them.
  Word* self[30] = {nullptr,  w(&nvar), w(x),    w(xlb),   w(xub),  w(xsc),   vnames,     w(&neqn),   w(f),    enames,
                    w(&nnz),  w(irow),  w(jcol), w(order), w(jac),  w(xkind), w(xtype),   w(xfac),    w(intv), w(realv),
                    w(iwork), w(rwork), nullptr, nullptr,  nullptr, nullptr,  w(&icflag), w(&status), kin1,    kin2};
  for (int k = 0; k < 30; ++k) b.self[k] = self[k];
  b.intv = w(intv), b.realv = w(realv), b.iwork = w(iwork), b.rwork = w(rwork);
  // kOpen is a nominal length of 16777216 words and not the true size of the area, so a length
  // check against this view does not show where INTV ends. A null address gets length 0, which
  // makes the view empty instead of open-ended.
  const IVec iv(intv, intv ? kOpen : 0);
  const RVec rv(realv, realv ? kOpen : 0);

  // 4.-6. The service with its arrays.
  switch (icflag) {
    // The dimensions come first in the sequence: CMBNAM later compares its counts with words 2 and
    // 3 of KDXR_RDEXT1, so these must be in place before names are requested.
    case 0: request_cmbdim(b, iv, rv); break;
    case 1: request_cmbnam(b, iv, rv); break;
    // Requests 2 and 4 are a pair. This one takes the column arrays to x with its bounds and scale
    // vector, and request 4 brings x back into the column arrays.
    case 2: request_cmbvtx(b, iv, rv); break;
    case 3: request_cmbals(b, iv, rv); break;
    case 4: request_cmbxtv(b, iv, rv); break;
    // The mode test looks at the lowest bit alone, so a switch value of 3 counts as
    // equation-oriented and 2 does not. In that mode the residual service must run first, since
    // the Jacobian service would otherwise work with stage properties of an earlier point. In the
    // other mode no such call is made here, and the properties have to be current already when
    // request 6 arrives.
    case 6:
      // In equation-oriented mode the residual service first brings the stage properties and
      // reaction data to the current point (it sees request 6 and fills only its leading rows).
      if ((UU_STEXTR.i(stextr::EO) & 1) != 0) request_cmbalf(b, iv, rv);
      // Runs in both modes. The service finds the properties through the work areas, not through
      // an argument handed over from the residual call.
      request_cmbalj(b, iv, rv);
      break;
    // The same function as in request 6, but with 5 in the request word of KDXR_RDEXT1, by which
    // the residual service can tell the two uses apart.
    case 5: request_cmbalf(b, iv, rv); break;
    case 7: request_cmbalo(b); break;
    case 8: request_cmbtyp(b, iv, rv); break;
    // The range check in CMBSET lets through codes 0 to 8, and each has its case, so this branch
    // does nothing but complete the switch. A new request needs a higher limit there as well as a
    // case here.
    default: break;
  }
}
}  // namespace

}  // namespace kdx
