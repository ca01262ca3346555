// Messages, the block's message buffer and status record, results-summary items, and the
// start-up values of the global records.
#include <cstring>
#include <string>

#include "engine/dms/docall.h"
#include "engine/dms/dms.h"
#include "engine/dms/progress.h"
#include "engine/dms/initv.h"
#include "engine/dms/store.h"
#include "engine/rt/rt.h"
#include "core/format.h"
#include "core/text.h"
#include "engine/dms/words.h"

extern "C" {
DmsLines10 DMS_ERROUT;
DmsLines20 DMS_MAXWRT;
}

namespace kdx::dms {
namespace {

struct Pending {
  std::string routine;
  Int level = 0;
  Int number = 0;
};

struct State {
  Pending pending;
  std::vector<Message> messages;
  std::vector<SummaryItem> summary;
  StatusRecord status;
  std::vector<Int> bound_options;
  std::vector<std::string> block_buffer;  // lines captured between DMS_MBUFL and DMS_MBUFR
  std::vector<ProgressRecord> progress;
};

State& state() {
  static State s;
  return s;
}

// Whether a monitor follows the runs by their progress records; it outlives the resets between
// runs, as the engine's own attachment would.
bool& monitor() {
  static bool on = false;
  return on;
}

std::string line_of(const char (&l)[80]) {
  std::string s(l, 80);
  for (auto& c : s)
    if (c == '\0') c = ' ';
  return rtrim(s);
}

void clear_errout() { std::memset(DMS_ERROUT.line, ' ', sizeof DMS_ERROUT.line); }

const char* level_label(Int level) {
  switch (level) {
    case 1: return "ERROR";
    case 2: case 3: return "WARNING";
    default: return "INFORMATION";
  }
}

// History file and terminal get the same message: a header naming the routine and number,
// then the routine's own lines.
void issue(const std::string& routine, Int level, Int number, const std::vector<std::string>& lines) {
  State& s = state();
  s.messages.push_back(Message{routine, level, number, lines});
  std::string head = " ** " + std::string(level_label(level)) + " " + fmt::I(number, 0) +
                     " IN " + routine + " (LEVEL " + fmt::I(level, 0) + ")";
  Int hist = DMS_GLOBAL.i(dmsw::HISTORY);
  rt::write(hist, head);
  for (auto& l : lines) rt::write(hist, l);
  rt::write(kTerminalUnit, head);
  for (auto& l : lines) rt::write(kTerminalUnit, l);
}

}  // namespace

void reset(Int capacity_words) {
#define KDX_RECORD(name, n) name.clear();
#include "engine/dms/records.def"
#undef KDX_RECORD
  reset_store(capacity_words);
  clear_blocks();
  clear_user_routines();
  DMS_GLOBAL.i(dmsw::HISTORY) = kHistoryUnit;
  DMS_GLOBAL.i(dmsw::GLEVEL) = 4;  // global message level of the input checks
  DMS_GLOBAL.i(dmsw::IMISS) = kIntMissing;
  DMS_INITV.i(2) = kIntMissing;  // the initial value of an integer option nobody gave
  request_stop(false);
  restart_clock();
  DMS_GLOBAL.i(dmsw::RUN_MODE) = 1;  // run mode: a full calculation (2 is a results-only pass)
  DMS_RGLOB.r(dmsw::RMISS) = kRealMissing;
  DMS_RGLOB.r(dmsw::FLOOR) = kFloor;
  DMS_RGLOB.r(dmsw::SNAP) = 1.0e-10;  // snap of a fraction to exactly 0 or 1
  DMS_RGLOB.r(dmsw::TUPPER) = kTempUpper;
  DMS_RGLOB.r(dmsw::TLOWER) = kTempLower;
  DMS_RGLOB.r(dmsw::PUPPER) = kPresUpper;
  DMS_RGLOB.r(dmsw::PLOWER) = kPresLower;
  DMS_RGLOB.r(dmsw::TIME_LIMIT) = kRealMissing;  // no time limit unless the run sets one
  DMS_FLES.i(dmsw::REPORT_UNIT) = kReportUnit;
  DMS_ERRTWO.i(49) = 1;
  DMS_DMS.i(2) = 1;  // integer words per real word: every word has 8 bytes
  // The engine's global block, reached through pointer word 2.
  allocate_fixed(kGlobalPointer, 200);
  clear_errout();
  std::memset(DMS_MAXWRT.line, ' ', sizeof DMS_MAXWRT.line);
  DMS_MAXWRK.i(1) = monitor() ? 1 : 0;
  State& s = state();
  s = State{};
}

const std::vector<Message>& messages() { return state().messages; }
void clear_messages() { state().messages.clear(); }
const std::vector<SummaryItem>& summary_items() { return state().summary; }
const StatusRecord& status_record() { return state().status; }
void status_failed_by_engine() { state().status.last_statmsg = 1; }
const std::vector<Int>& bound_options() { return state().bound_options; }
const std::vector<ProgressRecord>& progress_records() { return state().progress; }
void set_progress_monitor(bool on) {
  monitor() = on;
  DMS_MAXWRK.i(1) = on ? 1 : 0;
}

void set_errout(int line, const std::string& text) {
  KDX_BOUNDS("message line", line, 10);
  std::memset(DMS_ERROUT.line[line - 1], ' ', 80);
  std::memcpy(DMS_ERROUT.line[line - 1], text.data(), text.size() < 80 ? text.size() : 80);
}

std::string errout_line(int line) {
  KDX_BOUNDS("message line", line, 10);
  return line_of(DMS_ERROUT.line[line - 1]);
}

void set_maxwrt(int line, const std::string& text) {
  KDX_BOUNDS("terminal line", line, 20);
  std::memset(DMS_MAXWRT.line[line - 1], ' ', 80);
  std::memcpy(DMS_MAXWRT.line[line - 1], text.data(), text.size() < 80 ? text.size() : 80);
}

}  // namespace kdx::dms

using kdx::Int;
using kdx::Word;
using kdx::Real;
namespace dms = kdx::dms;

extern "C" {

Int DMS_IRRCHK(const Word* name2, const Int* level, const Int* number, const Int* levelword,
               const Int*, const Int*, const Int*, const Int*) {
  auto& p = dms::state().pending;
  p.routine = kdx::rtrim(kdx::unpack_words(name2, 2));
  p.level = *level;
  p.number = *number;
  return *level <= *levelword ? 1 : 0;
}

void DMS_ERRPRT(const Int* nlines) {
  Int n = *nlines < 0 ? 0 : (*nlines > 10 ? 10 : *nlines);
  std::vector<std::string> lines;
  for (Int k = 0; k < n; ++k) lines.push_back(dms::line_of(DMS_ERROUT.line[k]));
  auto& p = dms::state().pending;
  dms::issue(p.routine, p.level, p.number, lines);
  dms::clear_errout();
}

void DMS_WRTTRM(const Int* nlines) {
  Int n = *nlines < 0 ? 0 : (*nlines > 20 ? 20 : *nlines);
  for (Int k = 0; k < n; ++k) kdx::rt::write(dms::kTerminalUnit, dms::line_of(DMS_MAXWRT.line[k]));
  std::memset(DMS_MAXWRT.line, ' ', sizeof DMS_MAXWRT.line);
}

void DMS_WRTTR2(const Int*, const Int* kind, const Int* handle, const Int*, const Int* nints, const Int* ints,
                const Int* nreals, const Real* reals, const Int*, const char*, const Int*) {
  dms::ProgressRecord r;
  r.kind = *kind, r.handle = *handle;
  if (*nints > 0) r.ints.assign(ints, ints + *nints);
  if (*nreals > 0) r.reals.assign(reals, reals + *nreals);
  dms::state().progress.push_back(std::move(r));
}

void DMS_BLKENT() {}
void DMS_BLKEXT(Int* exitword) { *exitword = 0; }
void DMS_PPENT() {}
void DMS_PPEXT() {}
void DMS_PPITER() {}

void DMS_MBUFL(Int*) {
  dms::state().block_buffer.clear();
  dms::clear_errout();
}

void DMS_MBUFR(Int*) {
  auto& buf = dms::state().block_buffer;
  buf.clear();
  for (int k = 0; k < 10; ++k) {
    std::string l = dms::line_of(DMS_ERROUT.line[k]);
    if (!l.empty()) buf.push_back(l);
  }
  dms::clear_errout();
}

// Issues the buffered lines under the header left in DMS_ERRTWO words 1 to 5.
void DMS_MBUFX(const Int*) {
  auto& st = dms::state();
  std::string routine = kdx::rtrim(kdx::unpack_words(DMS_ERRTWO.data(), 2));
  Int level = DMS_ERRTWO.i(3), number = DMS_ERRTWO.i(4), levelword = DMS_ERRTWO.i(5);
  if (level <= levelword) dms::issue(routine, level, number, st.block_buffer);
  st.block_buffer.clear();
}

void DMS_MSTAU(const Int*, Word*) { dms::state().status.mstau_calls++; }

void DMS_MSTAS1(const Int*, const Int*, Int* statmsg, Int*, const Int*, Int*) {
  auto& st = dms::state().status;
  st.mstas1_calls++;
  st.last_statmsg = *statmsg;
}

void DMS_BNDOPT(const Int* code) { dms::state().bound_options.push_back(*code); }

void DMS_SUMOUT(const Int* item, const Int* length, const Word* content, Int* status) {
  dms::SummaryItem it;
  it.item = *item;
  it.length = *length;
  if (*length == -1) {
    // A real item carries its value in the fourth argument, which is not a status word.
    if (status) it.real = *reinterpret_cast<const Real*>(status);
    dms::state().summary.push_back(it);
    return;
  }
  if (*length > 0 && content)  // packed words of four characters each
    it.text = kdx::unpack_words(content, static_cast<int>((*length + 3) / 4)).substr(0, static_cast<size_t>(*length));
  else if (content)
    it.value = content->i;
  dms::state().summary.push_back(it);
  if (status) *status = 0;
}

}

namespace kdx::dms {

bool message(const std::string& routine, Int level, Int number, Int levelword,
             const std::vector<std::string>& lines) {
  Name8 name = name8(routine);
  Int zero = 0, two = 2;
  if (DMS_IRRCHK(name.w, &level, &number, &levelword, &DMS_GLOBAL.i(dmsw::IMISS), &zero, &zero, &two) == 0)
    return false;
  Int n = 0;
  for (const auto& l : lines) {
    if (n == 10) break;
    set_errout(int(++n), l);
  }
  DMS_ERRPRT(&n);
  return true;
}

void history(const std::string& text) { rt::write(DMS_GLOBAL.i(dmsw::HISTORY), text); }

}  // namespace kdx::dms
