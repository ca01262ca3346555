// A block's own files: the name formed from the block ID, the model word and the file type, in
// the run's folder. Parts come from outside input (the block ID is the user's), so only plain
// names are taken: nothing can reach outside the folder.
#include <cctype>
#include <filesystem>
#include <string>

#include "engine/rt/rt.h"
#include "engine/uu/uu.h"

namespace kdx::uu {
namespace {
std::string& folder() {
  static std::string f = ".";
  return f;
}

bool plain(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!(std::isalnum(c) || c == '-' || c == '_')) return false;
  return true;
}

std::string trimmed(const char* s, Int n) {
  std::string t(s, static_cast<size_t>(n > 0 ? n : 0));
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  return t;
}
}  // namespace

void set_block_file_folder(const std::string& f) { folder() = f.empty() ? "." : f; }
const std::string& block_file_folder() { return folder(); }

std::string block_file_name(std::string name, std::string model, std::string type) {
  if (!plain(name) || !plain(model) || !plain(type)) return {};
  return name + "." + model + "." + type;
}

}  // namespace kdx::uu

extern "C" void UU_RTOPEN(const kdx::Int* unit, const char* name, const char* model, const char* type, kdx::Int* found,
                          const kdx::Int* namelen, const kdx::Int* modellen, const kdx::Int* typelen) {
  *found = 0;
  const std::string file = kdx::uu::block_file_name(
      kdx::uu::trimmed(name, *namelen), kdx::uu::trimmed(model, *modellen), kdx::uu::trimmed(type, *typelen));
  if (file.empty()) return;
  const std::string path = (std::filesystem::path(kdx::uu::block_file_folder()) / file).string();
  if (kdx::rt::open_read(*unit, path)) *found = 1;
}
