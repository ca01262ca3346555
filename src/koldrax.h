// The entries the column model exports to the engine that loads it: the only header a host
// includes. Pointer arguments throughout, as the engine passes them.
#pragma once
#include "core/types.h"

// Input check of a column block, called by the engine once at input processing. 25
// arguments; INTV and REALV (11 and 13) are corrected in place. Never starts a calculation.
KDX_API void KDXR_ZUDL03(kdx::Word* a1, kdx::Word* a2, kdx::Int* blkctl, kdx::Word* a4, kdx::Int* a5,
                         kdx::Word* a6, kdx::Int* propopt, kdx::Word* a8, kdx::Word* a9, kdx::Int* lintv,
                         kdx::Int* intv, kdx::Int* lrealv, kdx::Real* realv, kdx::Int* nin,
                         kdx::Int* inlets, kdx::Int* nout, kdx::Int* outlets, kdx::Int* nqin,
                         kdx::Int* nqout, kdx::Word* a20, kdx::Word* a21, kdx::Word* a22, kdx::Word* a23,
                         kdx::Word* a24, kdx::Word* a25);

// The engine's run entry of the block: 23 arguments, handed to the run driver with the four
// work areas.
KDX_API void KDXR_UDL03I(kdx::Int* blkptr, kdx::Word* arg2, kdx::Int* blkctl, kdx::Word* arg4,
                         kdx::Word* blockid, kdx::Word* arg6, kdx::Int* propopt, kdx::Word* arg8,
                         kdx::Int* wkoffv, kdx::Int* lintv, kdx::Int* intv, kdx::Int* lrealv,
                         kdx::Real* realv, kdx::Int* nin, kdx::Int* inlets, kdx::Int* nout,
                         kdx::Int* outlets, kdx::Int* nqin, kdx::Int* nqout, kdx::Word* arg20,
                         kdx::Int* sizreq, kdx::Int* lsizev, kdx::Real* sizev);

// Heating and cooling curves of the column's reboiler, condenser and interstage heaters, called
// by the report pass: 25 arguments as the report driver passes them (inlet and outlet lists and
// counts, INTV, REALV, property-option records, block ID, BLKCTL, WKOFFV, the four work areas,
// two words handed to the curve library). Leaves the block status as it found it.
KDX_API void KDXR_UDL03H(kdx::Int* nin, kdx::Int* inlets, kdx::Int* nout, kdx::Int* outlets, kdx::Int* nqin,
                         kdx::Int* nqout, kdx::Int* lintv, kdx::Int* intv, kdx::Int* lrealv, kdx::Real* realv,
                         kdx::Word* arg6, kdx::Int* propopt, kdx::Word* arg4, kdx::Word* blockid, kdx::Word* arg2,
                         kdx::Int* blkctl, kdx::Word* arg8, kdx::Int* wkoffv, kdx::Int* idx, kdx::Word* wk1,
                         kdx::Word* wk2, kdx::Word* wk3, kdx::Word* wk4, kdx::Int* a24, kdx::Int* a25);

// End-of-block message of the run.
KDX_API void KDXR_EUDL03(const kdx::Int* code, kdx::Int* a2, kdx::Int* a3, kdx::Int* a4);

// The framework's check of a block before an equation-oriented solve.
KDX_API void KDXRUTL_CHK_INP(const kdx::Int* blkptr, kdx::Int* status);
// Stream-variable formulation of the block: 1 (also for no block), or the block's own choice.
KDX_API void KDXRUTL_INQ_IFORM(const kdx::Int* blkptr, kdx::Int* form);

// Equation-oriented specification flags of a block (block ID, four words not read, INTV,
// REALV): from the block's flag file of type SPC in the run's folder, or from its option words.
KDX_API void KDXR_KOLFSP(const kdx::Word* blockid, kdx::Word* a2, kdx::Word* a3, kdx::Word* a4, kdx::Word* a5,
                         kdx::Int* intv, kdx::Real* realv);
// The INTV words the equation-oriented framework treats specially: entries 1..n cleared, then
// the eight word numbers in entries 1 to 8 (the caller provides at least 8 words).
KDX_API void KDXR_KOLLOC(const kdx::Int* n, kdx::Int* list);
// Equation-oriented name of a column variable (17 arguments: mode, block pointer, sentence and
// variable words of three packed words, not read, two element identifiers of two packed words,
// passed on, not read, not read, the name out, the block's name, the scale factor out, passed on,
// -1 out when the block utility library names the variable, the declared lengths of the name and
// of the block's name, both by reference). Reads the block's INTV in the store; nothing else.
KDX_API void KDXR_KOLDRAX_SETEON(const kdx::Int* mode, const kdx::Int* blkptr, const kdx::Word* sentence,
                                 const kdx::Word* variable, const kdx::Word* a5, const kdx::Word* id1,
                                 const kdx::Word* id2, kdx::Word* a8, const kdx::Word* a9, const kdx::Word* a10,
                                 char* name, const char* block_name, kdx::Real* scale, kdx::Word* a14,
                                 kdx::Int* utility, const kdx::Int* name_len, const kdx::Int* block_len);
// The engine deletes a block: its retained work areas go to the block registered under the same
// identifier, or back to the data store.
KDX_API void KDXR_DELBLK(const kdx::Int* blkptr);
// Every word of the model's shared records to zero: each column run starts from the same state.
KDX_API void KDXR_CLEAR_RECORDS();

// Span of inlet or outlet n's variables in the block's equation-oriented variable vector (first
// and last position; 0 and 0 for no block or n outside the list).
KDX_API void KDXRUTL_SIN_VLOC(const kdx::Int* blkptr, const kdx::Int* n, kdx::Int* first, kdx::Int* last);
KDX_API void KDXRUTL_SOUT_VLOC(const kdx::Int* blkptr, const kdx::Int* n, kdx::Int* first, kdx::Int* last);
// The two positions of a utility's duty and temperature entries (kind, stage, pumparound ID,
// not read, first out, second out, selector, not read, INTV); unchanged when none is found.
KDX_API void KDXRUTL_UTL_OFFSETS(const kdx::Int* kind, const kdx::Int* stage, const kdx::Word* paid,
                                 const kdx::Word* a4, kdx::Int* first, kdx::Int* second, const kdx::Int* selector,
                                 const kdx::Word* a8, kdx::Int* intv);
// A utility's duty and inlet and outlet temperatures from the block's results; argument 18, the
// framework's status, goes to the end-of-block message.
KDX_API void KDXRUTL_UTL_DUTITO(const kdx::Word* a1, const kdx::Int* kind, const kdx::Int* stage,
                                const kdx::Word* paid, const kdx::Word* a5, const kdx::Word* a6, kdx::Int* intv,
                                const kdx::Word* a8, kdx::Real* realv, kdx::Real* duty, kdx::Real* tin,
                                kdx::Real* tout, const kdx::Word* a13, const kdx::Word* a14, const kdx::Word* a15,
                                const kdx::Word* a16, kdx::Int* a17, kdx::Int* status);
