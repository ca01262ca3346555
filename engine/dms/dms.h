// Data management library: the data store DMS_PLEX, global records, work space with handles,
// messages, the block's status record and results-summary items.
//
// Arguments are passed by pointer, as the model passes them by reference. Offsets are 1-based
// word numbers of DMS_PLEX: element i of an area at offset L is word L + i - 1.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>
#include "core/record.h"

extern "C" {

#define KDX_RECORD(name, n) extern kdx::Record<n> name;
#include "engine/dms/records.def"
#undef KDX_RECORD

// Word 1 of the data store is DMS_PLEX[0]; use kdx::dms::plex(k) for checked 1-based access.
extern kdx::Word* DMS_PLEX;

// 10 lines of 80 characters filled by a routine before DMS_ERRPRT; 20 lines for DMS_WRTTRM.
struct DmsLines10 { char line[10][80]; };
struct DmsLines20 { char line[20][80]; };
extern DmsLines10 DMS_ERROUT;
extern DmsLines20 DMS_MAXWRT;

// Message check: non-zero when a message of this level is to be written at the level word.
kdx::Int DMS_IRRCHK(const kdx::Word* name2, const kdx::Int* level, const kdx::Int* number,
                    const kdx::Int* levelword, const kdx::Int* missing, const kdx::Int* a,
                    const kdx::Int* b, const kdx::Int* c);
void DMS_ERRPRT(const kdx::Int* nlines);
void DMS_WRTTRM(const kdx::Int* nlines);

// Locators.
kdx::Int DMS_LOCATI(const kdx::Int* pointer);
kdx::Int DMS_LOCATR(const kdx::Int* pointer);
void DMS_LOCATM(const kdx::Int* pointer, kdx::Int* a, kdx::Int* b, kdx::Int* c);

// Work space. The allocators return 0, or -1 when the store is exhausted (handle and offset 0).
kdx::Int DMS_ALLOCI(const kdx::Int* length, kdx::Int* handle, kdx::Int* offset);
kdx::Int DMS_ALLOCR(const kdx::Int* length, kdx::Int* handle, kdx::Int* offset);
kdx::Int DMS_ALLOCM(const kdx::Int* length, kdx::Int* handle, kdx::Int* offset);
kdx::Int DMS_RALOCI(kdx::Int* handle, const kdx::Int* length, kdx::Int* offset);
kdx::Int DMS_RALOCR(kdx::Int* handle, const kdx::Int* length, kdx::Int* offset);
kdx::Int DMS_LENTHI(const kdx::Int* handle);
kdx::Int DMS_LENTHR(const kdx::Int* handle);
void DMS_ATFREE(kdx::Int* handle);

// The block registered under an identifier (two words of four characters): its pointer word,
// 0 when none is.
void DMS_FIBLK(const kdx::Word* id2, kdx::Int* pointer);

// The first count stage numbers of list in increasing order in s, each once; count is left at
// the number of distinct stages (a stage given twice starts one segment, not an empty one).
void DMS_SORTSC(kdx::Int* count, const kdx::Int* list, kdx::Int* s);

// Block entry and exit, property entry and exit, and the iteration mark of the property-call
// profile (this engine keeps no such profile: the marks are accepted and ignored).
void DMS_BLKENT();
void DMS_BLKEXT(kdx::Int* exitword);
void DMS_PPENT();
void DMS_PPEXT();
void DMS_PPITER();

// The block's message buffer and status record.
void DMS_MBUFL(kdx::Int* buffer);
void DMS_MBUFR(kdx::Int* buffer);
void DMS_MBUFX(const kdx::Int* n);
void DMS_MSTAU(const kdx::Int* blockptr, kdx::Word* errtwo);
void DMS_MSTAS1(const kdx::Int* blockptr, const kdx::Int* one, kdx::Int* statmsg, kdx::Int* exitword,
                const kdx::Int* three, kdx::Int* values3);
// Bound option of the data management library for the blocks that follow. This engine's
// temperature and pressure bounds do not depend on it; the codes are kept for tests.
void DMS_BNDOPT(const kdx::Int* code);

// One results-summary item: position code, then a length n > 0 with n characters packed in
// content (fourth: a status word out); 0 with one integer in content (fourth: status out); or -1
// for a real, content a scratch word and the fourth argument the real itself (not written).
void DMS_SUMOUT(const kdx::Int* item, const kdx::Int* length, const kdx::Word* content, kdx::Int* status);
}

// Words of the engine's global records.
namespace kdx::dmsw {
constexpr int HISTORY = 5;      // DMS_GLOBAL: history file unit
constexpr int IMISS = 8;        // DMS_GLOBAL: integer missing marker
constexpr int RMISS = 1;        // DMS_RGLOB: real missing marker
constexpr int FLOOR = 2;        // DMS_RGLOB: smallest significant magnitude
constexpr int TUPPER = 13;      // DMS_RGLOB: upper temperature bound, K
constexpr int TLOWER = 14;      // DMS_RGLOB: lower temperature bound, K
constexpr int NCOMP = 1;        // DMS_NCOMP: components of the simulation
constexpr int FLASH_FAULT = 1;  // DMS_FLSCM2: non-zero after a flash with a problem
}  // namespace kdx::dmsw

namespace kdx::dms {

// Values the engine puts in its global records at start-up.
constexpr Int kIntMissing = -2147483647;   // DMS_GLOBAL word 8
constexpr Real kRealMissing = 1.0e35;      // DMS_RGLOB word 1
constexpr Real kFloor = 1.0e-15;           // DMS_RGLOB word 2
constexpr Real kTempUpper = 6000.0;        // DMS_RGLOB word 13, K: no property or flash above
constexpr Real kTempLower = 10.0;          // DMS_RGLOB word 14, K: nor below
constexpr Real kPresUpper = 1.0e9;         // DMS_RGLOB word 15, N/m2
constexpr Real kPresLower = 1.0;           // DMS_RGLOB word 16, N/m2
constexpr Int kHistoryUnit = 7;            // DMS_GLOBAL word 5
constexpr Int kReportUnit = 8;             // DMS_FLES word 14
constexpr Int kTerminalUnit = 6;
constexpr Int kGlobalPointer = 2;          // DMS_LOCATI(2): the engine's global data-store block

// Clear the store and the records, then set the start-up values. capacity_words bounds the
// store; its addresses never move while it grows, so work-area addresses stay valid. Left out
// (or 0), the store may grow to the machine's memory (kMemoryHolds).
constexpr Int kMemoryHolds = 0;
void reset(Int capacity_words = kMemoryHolds);
Word& plex(Int k);                  // checked 1-based access
// The simulation option that the flowsheet is solved by the engine's own equation solver (the
// global block's word 199 holds the options record; its word 65 the option's one-word record).
// A block's equation-oriented pass runs only with it on.
void set_external_solver(bool on);
bool external_solver();
Int store_used();                   // high-water mark in words
bool room_for(std::initializer_list<Int> lengths);  // placeable now, in this order; nothing placed
Int store_capacity();

// Blocks found by DMS_FIBLK: a block is registered under its identifier by whoever builds it
// (a later registration under the same identifier replaces the earlier); reset forgets them.
void register_block(const Word id[2], Int pointer);
void clear_blocks();

// A message as it was issued, for tests and the host's summary.
struct Message {
  std::string routine;
  Int level = 0;
  Int number = 0;
  std::vector<std::string> lines;
};
const std::vector<Message>& messages();
void clear_messages();

// The engine's own libraries issue messages and history lines through these, the same
// check-fill-print sequence the model runs through its exported entries.
bool message(const std::string& routine, Int level, Int number, Int levelword,
             const std::vector<std::string>& lines);
void history(const std::string& text);

struct SummaryItem {
  Int item = 0;
  Int length = 0;
  std::string text;
  Int value = 0;
  Real real = 0;  // the value of a real item (length -1)
};
const std::vector<SummaryItem>& summary_items();

// Status-record calls seen since reset (for tests of the report pass).
struct StatusRecord {
  Int mstau_calls = 0;
  Int mstas1_calls = 0;
  Int last_statmsg = 0;
};
const StatusRecord& status_record();
// An engine check that fails a block after its end-of-block message (the block mass balance)
// makes the block's severity an error, whatever its status message said.
void status_failed_by_engine();
// Codes passed to DMS_BNDOPT since reset, in order.
const std::vector<Int>& bound_options();

// Write a message line into DMS_ERROUT / DMS_MAXWRT (1-based line, blank-padded to 80).
void set_errout(int line, const std::string& text);
std::string errout_line(int line);
void set_maxwrt(int line, const std::string& text);

}  // namespace kdx::dms
