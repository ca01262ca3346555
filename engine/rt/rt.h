// The language run-time's formatted record output: numbered units behind files or buffers.
// One process-wide table, so the model and the engine write to the same files.
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "core/types.h"

extern "C" {
// Writes one record (a line without its end) to a unit; unknown units are dropped.
void RT_WRITLN(const kdx::Int* unit, const char* text, const kdx::Int* len);
// Reads the next record of a unit opened for reading into text, cut or blank-padded to len
// characters; status 0, or -1 at the end of the file or for a unit not open for reading.
void RT_READLN(const kdx::Int* unit, char* text, const kdx::Int* len, kdx::Int* status);
}

namespace kdx::rt {

void write(Int unit, std::string_view line);
// Attach a unit to a file (truncated) or to an in-memory buffer that tests read back.
bool open_file(Int unit, const std::string& path);
void open_buffer(Int unit);
// Attach a unit to an existing file for reading (its records are read at once; a file past
// 1 MB is not opened). False when the file cannot be read.
bool open_read(Int unit, const std::string& path);
bool read_line(Int unit, std::string& line);  // false at the end or for a unit not read
void open_stdout(Int unit);
void open_stderr(Int unit);  // progress beside a result printed on stdout
void close(Int unit);
// Closes a unit attached to a file; false when it was not, or when a write or the close failed
// (a full disk, say), so that the caller does not present a cut file as complete.
bool close_file(Int unit);
void close_all();
const std::vector<std::string>& buffer(Int unit);  // lines written to a buffer unit
bool is_open(Int unit);

}  // namespace kdx::rt
