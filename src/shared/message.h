// The one message path of the model: check with the engine, fill the message buffer, print.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>
#include "core/text.h"
#include "core/types.h"

namespace kdx {

// Issues `lines` as message `number` of `routine` at `level` when the level word lets it
// through; returns whether it was written. At most ten lines of 80 characters.
bool message(const Name8& routine, Int level, Int number, Int levelword,
             const std::vector<std::string>& lines);

// The indent of a message's text under the header line the engine prints, and of a history line
// under its heading.
inline const std::string kIndent = "      ";

// `text` as indented message lines of at most 80 characters, broken between words, so that a
// long reason is never cut at the line's end.
std::vector<std::string> indented_lines(std::string_view text);

// `routine`'s message `number` at `level` through the block message level, each line of `text`
// indented; returns whether it was written.
bool block_message(const char* routine, Int level, Int number, const std::vector<std::string>& text);

// One routine's block messages, its name bound once: `issue(level, number, text)`.
struct BlockMessages {
  const char* routine;
  bool operator()(Int level, Int number, const std::vector<std::string>& text) const {
    return block_message(routine, level, number, text);
  }
};

// Line n (1-10) of the message buffer DMS_ERROUT, for a message that the engine completes
// itself (DMS_EXPWBUF) or that is printed with DMS_ERRPRT.
void set_errout(int n, std::string_view text);

// A record to a formatted file unit (report, history, terminal).
void write_line(Int unit, std::string_view text);
// A record to the history file (unit in word 5 of DMS_GLOBAL).
void history(std::string_view text);
// One or more lines to the terminal through DMS_MAXWRT and DMS_WRTTRM.
void terminal(const std::vector<std::string>& lines);

// Block message level during a run (word 5 of UU_KDXRC1).
Int block_level();

}  // namespace kdx
