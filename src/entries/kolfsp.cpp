// KDXR_KOLFSP and KDXR_KOLLOC: what the equation-oriented framework asks of a block before it
// builds its equations. KOLFSP marks which of the block's quantities are specified, from the
// block's specification flag file (type SPC) when it has one, otherwise from the block's option
// words, and records the block's formulation; KOLLOC lists the INTV words the framework
// treats specially.
//
// In:     the block ID (two words), INTV, REALV (words 62, 84, 86, 87); the flag file, read
//         through the unit-operation utility library from the run's folder.
// Out:    flag words of INTV (1142-1157, 1311, 1312 and entries of the lists at 1127, 1128,
//         1129 and 2260) set, never cleared; INTV 1304 the formulation (2 or 0).
// Status: none: a record that is not "TRUE " leaves its flag alone, and so does flag 3 or 4 when
//         it names the drop the input does not give (see fits_the_drop); a file that ends early
//         leaves the rest unset; stage and specification numbers outside the column or the
//         specification list are ignored.
// Kept:   none.
#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "core/text.h"
#include "core/views.h"
#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/pdfblk/pdfblk.h"
#include "engine/rt/rt.h"
#include "engine/strutil/strutil.h"
#include "engine/uu/uu.h"
#include "src/koldrax.h"
#include "core/intv_words.h"

namespace kdx {
namespace {

constexpr Int kSet = 2;

struct Block {
  IVec intv;
  RVec realv;
  Int nstg() const { return intv(intv::NSTG); }
  Int& entry(int w, Int k) const { return intv(intv(w) + k - 1); }
  Int count(int w) const { return intv(w) > 0 ? intv(w) : 0; }
  bool in_list(int w, int len_word, Int s) const {
    for (Int k = 1; k <= count(len_word); ++k)
      if (entry(w, k) == s) return true;
    return false;
  }
  bool present(int w) const { return dms::given(realv(w)); }
};

// Flags 1 to 15 and 20: words and list entries of their own.
void set_simple(const Block& b, int flag) {
  if (flag >= 1 && flag <= 5) b.intv(1151 + flag) = -1;
  if (flag >= 6 && flag <= 11) b.intv(1138 + flag) = kSet;
  if (flag == 12) b.entry(1129, 1) = kSet;
  if (flag == 13) b.entry(1129, b.nstg()) = kSet;
  if (flag == 14 || flag == 15) b.intv(1128 + flag) = kSet;
  if (flag == 20 && (b.present(86) || b.present(87))) b.intv(1157) = kSet;
}

// Flags 3 and 4 both stand for the one unknown of the drop below stage 2: the drop per stage when
// the input gives one, else the drop over the column. Whatever the source, the flag of the drop
// the input does not give is left alone, so that the unknown always carries the input's drop.
bool fits_the_drop(const Block& b, int flag) {
  if (flag == 3) return b.present(62);
  if (flag == 4) return !b.present(62);
  return true;
}

// Flags 16 to 19 without numbers of their own.
void heaters(const Block& b, bool skip_coolant_stages) {
  for (Int k = 1; k <= b.count(1001); ++k) {
    const Int s = std::min(b.entry(988, k), b.nstg());
    if (s < 1 || (skip_coolant_stages && b.in_list(562, 587, s))) continue;
    b.entry(1129, s) = kSet;
  }
}
void side_stages(const Block& b, int w, Int first, Int last) {
  for (Int s = first; s <= last; ++s)
    if (b.entry(w, s) > 0) b.entry(w, s) = kSet;
}
void interior_stages(const Block& b) {
  if (b.nstg() >= 3) side_stages(b, 1127, 2, b.nstg() - 1);
}
void lower_stages(const Block& b) {
  if (b.nstg() >= 2) side_stages(b, 1128, 2, b.nstg());
}
void active_specs(const Block& b) {
  for (Int j = 1; j <= b.count(2205); ++j)
    if (b.entry(2192, j) == 1) b.entry(2260, j) = kSet;
}

// The flag file, record by record; a record read ahead of its turn waits for the next read.
struct Records {
  Int unit;
  std::optional<std::string> pending;
  std::optional<std::string> next() {
    if (pending) return std::exchange(pending, std::nullopt);
    char text[5];
    Int len = 5, status = 0;
    RT_READLN(&unit, text, &len, &status);
    if (status != 0) return std::nullopt;
    DMS_STRUPR(text, &len);
    return std::string(text, 5);
  }
};

std::optional<Int> integer(const std::string& rec) {
  size_t k = rec.find_first_not_of(' ');
  if (k == std::string::npos) return std::nullopt;
  const bool minus = rec[k] == '-';
  if (minus || rec[k] == '+') ++k;
  Int v = 0;
  size_t digits = 0;
  for (; k < rec.size() && std::isdigit(static_cast<unsigned char>(rec[k])); ++k, ++digits) v = 10 * v + (rec[k] - '0');
  if (digits == 0 || rec.find_first_not_of(' ', k) != std::string::npos) return std::nullopt;
  return minus ? -v : v;
}

// Numbers following a flag record: they end at a record that begins with T or F (the next flag
// record) or, when blank_ends, at a blank record. A number is right-aligned in its five
// columns, so its record may well begin with a blank: only a wholly blank record ends the list.
// Returns whether any record of numbers was read.
template <class Apply>
bool numbers(Records& r, bool blank_ends, Apply apply) {
  bool any = false;
  while (auto rec = r.next()) {
    const bool blank = rec->find_first_not_of(' ') == std::string::npos;
    if ((*rec)[0] == 'T' || (*rec)[0] == 'F' || (blank_ends && blank)) {
      r.pending = rec;
      break;
    }
    any = true;
    // An integer right-aligned in five columns; anything else marks no stage or specification.
    if (const std::optional<Int> v = integer(*rec)) apply(*v);
  }
  return any;
}

void from_file(const Block& b, Int unit) {
  Records r{unit, std::nullopt};
  r.next();  // header
  const Int nstg = b.nstg();
  auto stage = [&](int w) {
    return [&b, nstg, w](Int s) {
      if (s >= 1 && s <= nstg) b.entry(w, s) = kSet;
    };
  };
  for (int flag = 1; flag <= 20; ++flag) {
    auto rec = r.next();
    if (!rec || *rec != "TRUE ") continue;
    switch (flag) {
      case 16:
        if (!numbers(r, false, stage(1129))) heaters(b, false);
        break;
      case 17:
        if (!numbers(r, false, stage(1127))) interior_stages(b);
        break;
      case 18:
        if (!numbers(r, false, stage(1128))) lower_stages(b);
        break;
      case 19: {
        const Int nspec = b.count(2205);
        auto spec = [&b, nspec](Int j) {
          if (j >= 1 && j <= nspec) b.entry(2260, j) = kSet;
        };
        if (!numbers(r, true, spec)) active_specs(b);
        break;
      }
      default:
        if (fits_the_drop(b, flag)) set_simple(b, flag);
    }
  }
}

void from_options(const Block& b) {
  auto on = [&](int flag) { return b.intv(1277 + flag) == kSet; };
  const Int nstg = b.nstg();
  if (b.intv(1301) == kSet) {
    b.intv(1311) = kSet;
  } else {
    if (on(1)) set_simple(b, 1);
    bool second_stage = false;
    for (Int k = 1; k <= b.count(70); ++k) second_stage = second_stage || std::min(b.entry(68, k), nstg) == 2;
    if (on(2) && (b.present(84) || second_stage)) set_simple(b, 2);
    for (int flag : {3, 4})
      if (on(flag) && fits_the_drop(b, flag)) set_simple(b, flag);
  }
  if (b.intv(1302) == kSet) b.intv(1312) = kSet;
  for (int flag : {5, 6, 7, 8, 9, 10, 11, 14, 15, 20})
    if (on(flag)) set_simple(b, flag);
  if (on(12) && !b.in_list(562, 587, 1)) set_simple(b, 12);
  if (on(13) && !b.in_list(562, 587, nstg)) set_simple(b, 13);
  if (on(16)) heaters(b, true);
  if (on(17)) interior_stages(b);
  if (on(18)) lower_stages(b);
  if (on(19)) active_specs(b);
}

}  // namespace
}  // namespace kdx

KDX_API void KDXR_KOLFSP(const kdx::Word* blockid, kdx::Word* /*a2*/, kdx::Word* /*a3*/, kdx::Word* /*a4*/,
                         kdx::Word* /*a5*/, kdx::Int* intv_p, kdx::Real* realv_p) {
  // The framework passes the vectors without their lengths; the views check the lower end only.
  constexpr kdx::Int kUnknown = std::numeric_limits<kdx::Int>::max() / 2;
  const kdx::Block b{kdx::IVec(intv_p, kUnknown), kdx::RVec(realv_p, kUnknown)};
  // 1. and 2. The block's name and its formulation.
  const std::string name = kdx::unpack_words(blockid, 2);
  kdx::Int blkptr = 0;
  DMS_FIBLK(blockid, &blkptr);
  char work[16];
  kdx::Int form = DMS_GLOBAL.i(kdx::dmsw::IMISS), r[9]{};
  UU_GETEOO(&blkptr, work, &form, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8]);
  if (form != DMS_GLOBAL.i(kdx::dmsw::IMISS)) b.intv(1304) = form >= 1 && form <= 3 ? 2 : 0;
  // 3. to 5. The flag file, or the option words.
  kdx::Int unit = 0, second = 0, found = 0, l8 = 8, l7 = 7, l3 = 3;
  QRO_GETIOC(&unit, &second);
  if (unit != 0) UU_RTOPEN(&unit, name.c_str(), "KOLDRAX", "SPC", &found, &l8, &l7, &l3);
  if (found == 1)
    kdx::from_file(b, unit);
  else
    kdx::from_options(b);
  // The unit goes back whether or not a file was found.
  if (unit != 0) QRO_FREIOC(&unit);
}

KDX_API void KDXR_KOLLOC(const kdx::Int* n, kdx::Int* list) {
  for (kdx::Int k = 0; k < *n; ++k) list[k] = 0;
  constexpr kdx::Int kWords[8] = {158, 1101, 1111, 116, 294, 103, 1175, 1176};
  for (kdx::Int k = 0; k < 8; ++k) list[k] = kWords[k];
}
