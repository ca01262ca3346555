// Equation-oriented block library: what the equation-oriented framework knows of a block and of
// its streams (perturbation setting, formulation, non-zero-flow component list, how each stream
// was created, its connection and its names), and the few framework utilities the model calls.
//
// This engine solves flowsheets sequentially; it has no equation-oriented solver. The library
// therefore keeps what a framework would know in memory, filled by whoever sets a block up for
// equation-oriented use (a host or a test). A block or stream nobody described answers as a
// block outside equation-oriented use would: no perturbation setting, formulation 0, no
// non-zero-flow list, a stream created by the sequential flowsheet, one conventional substream,
// not connected, no name.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"

namespace kdx::pdfblk {

struct Block {
  Int perturb = 0;             // PDFBLK_INQ_PERTURB answer
  Int eoform = 0;              // PDFBLK_INQ_EOFORM code
  Int stream_form = 0;         // UU_GETEOO formulation flag; the integer missing marker if unset
  bool stream_form_set = false;
  std::vector<Int> nzc;        // non-zero-flow components, simulation component numbers
  // Data-store offsets of the records the run entry receives as arguments 3, 7, 15 and 17
  // (control record, property-option record, inlet list, outlet list); INTV and REALV are
  // found from the block record itself.
  Int blkctl = 0, propopt = 0, inlets = 0, outlets = 0;
  std::string name;            // hierarchical name
  // PDFBLK_INQ_NEGCHK answers: the mole-fraction and flow tolerances below which a column feed
  // (and a stage fraction the open solve hands back) counts as negative. A fraction of -1e-37
  // is the open solve's round-off of zero, not a negative one; the solve holds its residuals to
  // about 1e-10.
  Real negchk_fraction = -1e-10, negchk_flow = 0.0;
};

struct Stream {
  Int create = 0;              // PDFBLK_INQ_CREATE answer
  Int substreams = 1;
  Int source = 0;              // source (connection) word; 0: none
  bool source_is_connection = false;  // DMS_ISCNNB of the source
  std::string source_name;     // hierarchical name of the source
  Int pointer = 0;             // data-store handle of the stream's own variable record; 0: none
  bool true_components = false;
  std::string name;            // stream name (block header)
  std::string hier_name;       // hierarchical name
};

// Describe a block or a stream; replaces what was there.
void set_block(Int blockptr, const Block& b);
void set_stream(Int stream, const Stream& s);
void reset();

// Live chemistry results handed out and not yet freed (for tests of the callers' clean-up).
Int open_chemistry();

}  // namespace kdx::pdfblk

extern "C" {
// Data-store offsets of the block's run-entry records: results 3, 7, 11, 15 and 17 are those of
// arguments 3, 7, 11, 15 and 17 (control record, property options, INTV, inlets, outlets), 0
// when unknown; the other results are 0.
void PDFBLK_LOCATB(const kdx::Int* blockptr, kdx::Int* res22);
void PDFBLK_INQ_PERTURB(const kdx::Int* blockptr, kdx::Int* answer);
void PDFBLK_INQ_EOFORM(const kdx::Int* blockptr, kdx::Int* code);
// Non-zero-flow components of the substream name2 (two packed words): count and the handle of
// an integer data-store area holding them (0 when the count is 0).
void PDFBLK_INQ_NZCIDX(const kdx::Int* blockptr, const kdx::Word* name2, kdx::Int* count, kdx::Int* handle);
// Chemistry of the block's outlets as the framework sees it: res1 the number of chemistry
// species beyond the components (0 here, no chemistry library), res2 a handle to free with
// QRO_FREE_CHEMISTRY, res3 0.
void PDFBLK_INQ_BLK_CHEMISTRY(const kdx::Int* outlets, const kdx::Int* a2, const kdx::Int* a3,
                              const kdx::Int* count, const kdx::Int* list, kdx::Int* work, const kdx::Int* nph,
                              kdx::Int* res1, kdx::Int* res2, kdx::Int* res3);
// Error word 1 when the non-zero-flow list names a component outside the simulation, names one
// twice, or is empty while the block asks for the list (formulation code 2).
void PDFBLK_CHK_NZC(const kdx::Int* blockptr, const kdx::Int* outlets, const kdx::Int* a3, const kdx::Int* a4,
                    const kdx::Int* nph, const kdx::Int* res1, const kdx::Int* res2, const kdx::Int* count,
                    const kdx::Int* list, const kdx::Int* count2, kdx::Int* error);
void PDFBLK_INQ_CREATE(const kdx::Int* stream, kdx::Int* answer);
// Tolerances of the negative-feed check: mole fraction and flow (0 for a block nobody described).
void PDFBLK_INQ_NEGCHK(const kdx::Int* blockptr, kdx::Real* fraction, kdx::Real* flow);
void QRO_IFREE(kdx::Int* handle);
void QRO_FREE_CHEMISTRY(kdx::Int* handle);

// Stream header as the stream library's locator gives it beyond the vector: source word, pointer
// word and number of substreams. This engine's SHS_LOCATS returns the vector alone.
void SHS_STRHDR(const kdx::Int* stream, kdx::Int* source, kdx::Int* pointer, kdx::Int* substreams);
// Outlet-stream topology: result 3 is a data-store offset X; words X + 2 and X + 3 are both
// non-zero for a stream carried on true components.
void ZSTR_GTOPST(const kdx::Int* stream, kdx::Int* r1, kdx::Int* r2, kdx::Int* r3, kdx::Int* r4, kdx::Int* r5,
                 kdx::Int* r6, kdx::Int* r7, kdx::Int* r8);
kdx::Int DMS_ISCNNB(const kdx::Int* source);
// Names of 80 characters, blank-padded: hierarchical name of a block or stream (first argument
// 0), block-header name of a stream.
void JQHIER_GETNAME_F(const kdx::Int* zero, const kdx::Int* pointer, char* name80);
void JQBLKHDR_GETNAME_F(const kdx::Int* pointer, char* name80);
// Replaces each "%#k" in the first nlines lines of DMS_ERROUT by the trimmed text k of texts
// (ntexts texts of textlen characters); a line that grows past 80 characters is broken at its
// last blank before column 81 and the rest moves to a new line below. nout: the line count after.
void DMS_EXPWBUF(const kdx::Int* nlines, const char* texts, const kdx::Int* ntexts, kdx::Int* nout,
                 const kdx::Int* textlen);
// Equation-oriented options of the block: a 16-character work field, the stream-variable
// formulation flag (the integer missing marker when the block has none of its own), nine more
// result words (0).
void UU_GETEOO(const kdx::Int* blockptr, char* work16, kdx::Int* form, kdx::Int* r4, kdx::Int* r5, kdx::Int* r6,
               kdx::Int* r7, kdx::Int* r8, kdx::Int* r9, kdx::Int* r10, kdx::Int* r11, kdx::Int* r12);
}

extern "C" {
// A free run-time unit for the caller's own file (second result 0), and its release: the unit
// is closed and may be handed out again.
void QRO_GETIOC(kdx::Int* unit, kdx::Int* second);
void QRO_FREIOC(const kdx::Int* unit);
}
