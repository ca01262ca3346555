// The files a command writes beside its input, kept apart from what it reads and from one another.
#include "engine/host/output_files.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kdx::host {

namespace fs = std::filesystem;

std::string temp_name(const std::string& path) { return path + "." + std::to_string(::getpid()) + ".tmp"; }

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  const fs::path ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
  if (!ea && !eb && ca == cb) return true;
  // Two names of one file (a hard link, a bind mount) resolve apart but share device and inode.
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec) && !ec;
}

std::string output_clash(const std::string& input, const std::vector<std::string>& outputs,
                         const std::vector<std::string>& read) {
  for (const std::string& out : outputs) {
    if (same_file(input, out)) return input + ": the run would write " + out + " over its own input file";
    for (const std::string& r : read)
      if (same_file(r, out)) return input + ": the run would write " + out + " over " + r + ", which it reads";
  }
  for (size_t i = 0; i < outputs.size(); ++i)
    for (size_t j = i + 1; j < outputs.size(); ++j)
      if (same_file(outputs[i], outputs[j]))
        return input + ": the run would write " + outputs[i] + " and " + outputs[j] + " into one file";
  return {};
}

namespace {

// The process number of a temporary of `name` (NAME.PID.tmp), 0 when `file` is none.
long temporary_pid(const std::string& file, const std::string& name) {
  const std::string tail = ".tmp";
  if (file.size() <= name.size() + 1 + tail.size() || file.compare(0, name.size(), name) != 0 ||
      file[name.size()] != '.' || file.compare(file.size() - tail.size(), tail.size(), tail) != 0)
    return 0;
  const std::string digits = file.substr(name.size() + 1, file.size() - name.size() - 1 - tail.size());
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::strtol(digits.c_str(), nullptr, 10);
}

// Only a process that does not exist is dead: one of another user (EPERM) still runs.
bool process_lives(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

}  // namespace

void remove_stale_temporaries(const std::string& output) {
  const fs::path out(output);
  const fs::path dir = out.parent_path().empty() ? fs::path(".") : out.parent_path();
  const std::string name = out.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const long pid = temporary_pid(it->path().filename().string(), name);
    // This process has written none of its own yet: a file under its number is a dead run's.
    if (pid <= 0 || (pid != ::getpid() && process_lives(pid))) continue;
    std::error_code kind;
    if (it->is_regular_file(kind)) fs::remove(it->path(), kind);
  }
}

}  // namespace kdx::host
