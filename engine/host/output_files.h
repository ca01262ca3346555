// The files a command writes beside its input: their temporary names, the refusal of a run whose
// outputs would fall on its input or on one another, and the temporaries a killed run left.
#pragma once
#include <string>
#include <vector>

namespace kdx::host {

// The name a file is written under before it is renamed into place, whole: NAME.PID.tmp.
std::string temp_name(const std::string& path);

// Whether two names are one file: by name once resolved (links followed), or, for files that
// exist, by device and inode.
bool same_file(const std::string& a, const std::string& b);

// Why the run must not write `outputs`: one line when one of them is `input` (or one of the
// other `read` files) or two of them are one file; empty when every output is a file of its own.
std::string output_clash(const std::string& input, const std::vector<std::string>& outputs,
                         const std::vector<std::string>& read = {});

// Removes the temporaries of `output` (its NAME.PID.tmp) that a run killed before its rename
// left behind: those whose process no longer lives. A live one is another run's file in progress.
void remove_stale_temporaries(const std::string& output);

}  // namespace kdx::host
