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
}

namespace kdx::rt {

void write(Int unit, std::string_view line);
// Attach a unit to a file (truncated) or to an in-memory buffer that tests read back.
bool open_file(Int unit, const std::string& path);
void open_buffer(Int unit);
void open_stdout(Int unit);
void close(Int unit);
void close_all();
const std::vector<std::string>& buffer(Int unit);  // lines written to a buffer unit
bool is_open(Int unit);

}  // namespace kdx::rt
