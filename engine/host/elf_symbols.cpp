// Reading a shared library's dynamic symbol table from its ELF file: the file header, the section
// table, the dynamic symbols and their string table, every offset checked against the file's size.
#include "engine/host/elf_symbols.h"

#include <elf.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace kdx::host {

namespace {

#if defined(__x86_64__)
constexpr std::uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t kMachine = EM_AARCH64;
#else
constexpr std::uint16_t kMachine = EM_NONE;
#endif

// A library larger than this is no user routine library; reading it whole would only cost memory.
constexpr std::uint64_t kMaxLibraryBytes = 1ull << 30;

// The file's bytes with bounds-checked reads of its records.
struct ElfImage {
  std::vector<char> bytes;
  template <class T>
  bool read(std::uint64_t at, T& out) const {
    if (at > bytes.size() || sizeof(T) > bytes.size() - at) return false;
    std::memcpy(&out, bytes.data() + at, sizeof(T));
    return true;
  }
  bool range(std::uint64_t at, std::uint64_t n) const { return at <= bytes.size() && n <= bytes.size() - at; }
};

bool read_elf_file(const std::string& path, ElfImage& im, std::string& problem) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return problem = "cannot be read", false;
  const std::streamoff size = f.tellg();
  if (size < 0 || std::uint64_t(size) > kMaxLibraryBytes)
    return problem = "is too large to be a routine library", false;
  im.bytes.resize(size_t(size));
  f.seekg(0);
  if (!f.read(im.bytes.data(), size)) return problem = "cannot be read", false;
  return true;
}

// Step 1: the file header says a 64-bit shared object of this machine, in its byte order.
bool elf_header(const ElfImage& im, Elf64_Ehdr& h, std::string& problem) {
  const std::string not_one = "is not a 64-bit shared library of this machine";
  if (!im.read(0, h) || std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0)
    return problem = not_one + " (no ELF file)", false;
  const unsigned char order = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
  if (h.e_ident[EI_CLASS] != ELFCLASS64 || h.e_ident[EI_DATA] != order || h.e_type != ET_DYN || h.e_machine != kMachine)
    return problem = not_one, false;
  return true;
}

// Step 2: the section table (its count in the first entry when the header's overflows).
bool elf_sections(const ElfImage& im, const Elf64_Ehdr& h, std::vector<Elf64_Shdr>& out, std::string& problem) {
  Elf64_Shdr first{};
  if (h.e_shoff == 0 || h.e_shentsize != sizeof(Elf64_Shdr) || !im.read(h.e_shoff, first))
    return problem = "has no section table to read its routines from", false;
  const std::uint64_t n = h.e_shnum != 0 ? h.e_shnum : first.sh_size;
  if (n == 0 || !im.range(h.e_shoff, n * sizeof(Elf64_Shdr))) return problem = "has a cut section table", false;
  out.resize(size_t(n));
  for (std::uint64_t k = 0; k < n; ++k) im.read(h.e_shoff + k * sizeof(Elf64_Shdr), out[size_t(k)]);
  return true;
}

// The NUL-terminated name at `at` of a string table; empty when it runs past the table.
std::string elf_name_at(const ElfImage& im, const Elf64_Shdr& strtab, std::uint32_t at) {
  if (at >= strtab.sh_size || !im.range(strtab.sh_offset, strtab.sh_size)) return {};
  const char* s = im.bytes.data() + strtab.sh_offset + at;
  const void* end = std::memchr(s, '\0', size_t(strtab.sh_size - at));
  return end ? std::string(s, static_cast<const char*>(end)) : std::string();
}

// Eight bytes of data where the loader places them: their section's file bytes, or zeros in a
// section the loader fills with zeros.
bool elf_data_value(const ElfImage& im, const std::vector<Elf64_Shdr>& sec, const Elf64_Sym& s, std::int64_t& v) {
  if (s.st_shndx >= sec.size() || s.st_size != 8) return false;
  const Elf64_Shdr& in = sec[s.st_shndx];
  if (s.st_value < in.sh_addr || s.st_value - in.sh_addr > in.sh_size || in.sh_size - (s.st_value - in.sh_addr) < 8)
    return false;
  if (in.sh_type == SHT_NOBITS) return v = 0, true;
  return im.read(in.sh_offset + (s.st_value - in.sh_addr), v);
}

// Step 3: the dynamic symbols others may bind to: defined here, global or weak, not hidden.
void elf_dynamic_symbols(const ElfImage& im, const std::vector<Elf64_Shdr>& sec,
                         std::map<std::string, LibrarySymbol>& out) {
  for (const Elf64_Shdr& table : sec) {
    if (table.sh_type != SHT_DYNSYM || table.sh_entsize != sizeof(Elf64_Sym) || table.sh_link >= sec.size() ||
        !im.range(table.sh_offset, table.sh_size))
      continue;
    const Elf64_Shdr& strtab = sec[table.sh_link];
    for (std::uint64_t k = 1; k < table.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym s{};
      im.read(table.sh_offset + k * sizeof(Elf64_Sym), s);
      const unsigned bind = ELF64_ST_BIND(s.st_info), type = ELF64_ST_TYPE(s.st_info);
      const unsigned visibility = ELF64_ST_VISIBILITY(s.st_other);
      if (s.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE) ||
          (visibility != STV_DEFAULT && visibility != STV_PROTECTED))
        continue;
      const std::string name = elf_name_at(im, strtab, s.st_name);
      if (name.empty()) continue;
      LibrarySymbol& e = out[name];
      e.function = type == STT_FUNC || type == STT_GNU_IFUNC;
      e.size = s.st_size;
      e.has_value = !e.function && elf_data_value(im, sec, s, e.value);
    }
  }
}

}  // namespace

bool read_library_symbols(const std::string& path, std::map<std::string, LibrarySymbol>& symbols,
                          std::string& problem) {
  ElfImage im;
  Elf64_Ehdr h{};
  std::vector<Elf64_Shdr> sec;
  if (!read_elf_file(path, im, problem) || !elf_header(im, h, problem) || !elf_sections(im, h, sec, problem))
    return false;
  elf_dynamic_symbols(im, sec, symbols);
  return true;
}

}  // namespace kdx::host
