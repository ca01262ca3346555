// A header one file of a batch includes: the batch's other files see its names too.
#pragma once

namespace kdx {
class Mixture;                // defined by a file: no clash
extern const int kTable[2];   // defined by a file: no clash
void emit(const char* line);  // a file-local emit(int, int) hides it from later files
}  // namespace kdx

namespace kdx::test {
constexpr double kShared = 1.0;  // a file-local kShared meets it
}  // namespace kdx::test

namespace kdx::words {  // a file-local function words() meets the namespace
int first();
}  // namespace kdx::words
