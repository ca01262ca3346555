/*
 * Stores names in fixed slots of 8 words, reads them back as text and checks finished lists. Both
 * checks leave status alone when they pass; when they fail they set it to 1 and send a level 2
 * message through message(), whether or not that gets printed.
 */
#include "src/shared/name_list.h"

#include <cstring>
#include <set>

#include "core/format.h"
#include "core/text.h"
#include "engine/strutil/strutil.h"
#include "src/shared/message.h"

namespace kdx {

void store_name(Word* list, Int n, const std::string& text) {
  char buf[80];
  std::memset(buf, ' ', sizeof buf);
  // Text is cut at 80 characters here, before the blanks are closed up.
  std::memcpy(buf, text.data(), text.size() < 80 ? text.size() : 80);
  Int len = 80, n80 = 80, eight = 8;
  UU_PCKCHR(&len, buf, &n80);
  // The count went to the previous call by address, so it is set afresh for this one.
  n80 = 80;
  IU_STR2R8(buf, list + 8 * (n - 1), &eight, &n80);
}

std::string name_text(const Word* list, Int k) {
  // Slot k starts at word 8 * (k - 1), so name 3 begins 16 words in. Trimming drops the blank
  // padding.
  return rtrim(std::string(reinterpret_cast<const char*>(list + 8 * (k - 1)), 64));
}

std::string first_duplicate(const Word* list, Int n) {
  std::set<std::string> seen;
  // The scan stops at the first repeat: A, B, B, A gives B.
  for (Int k = 1; k <= n; ++k)
    if (std::string s = name_text(list, k); !seen.insert(s).second) return s;
  return {};
}

namespace name_tokens {
std::string num(Int v) { return fmt::I(v, 0); }

const char* basis(Int code) {
  switch (code) {
    case 1: return "MASS";
    case 2: return "STDV";
    default: return "MOLE";
  }
}

const char* ds_kind(Int t) {
  if (t == 2 || t == 20 || t == 21 || t == 27) return "RECV";
  if (t == 3 || t == 22 || t == 23 || t == 28) return "FLOW";
  if (t == 4 || t == 24 || t == 25 || t == 29) return "FRAT";
  if (t == 5) return "TEMP";
  if (t >= 6 && t <= 8) return "PROP";
  return "COMP";
}
}  // namespace name_tokens

bool names_match_dimensions(const char* routine, const char* product, const char* dim_routine,
                            const char* name_routine, Int nvar, Int neqn, Int nv, Int ne, Int& status) {
  if (nv == nvar && ne == neqn) return true;
  status = 1;
  message(name8(routine), 2, 1, block_level(),
          {"      " + std::string(product) + " dimensions mismatch",
           "         " + std::string(dim_routine) + ":   NVAR =" + fmt::I(nvar, 6) + "  NEQN =" + fmt::I(neqn, 6),
           "         " + std::string(name_routine) + ":   NVAR =" + fmt::I(nv, 6) + "  NEQN =" + fmt::I(ne, 6)});
  return false;
}

bool names_unique(const char* routine, const Word* varnames, Int nvar, const Word* eqnnames, Int neqn, Int& status) {
  // The equation list is searched only when the variable list has no repeat, so one name is
  // reported per call. A name found once in each list is no duplicate.
  std::string dup = varnames ? first_duplicate(varnames, nvar) : std::string();
  if (dup.empty() && eqnnames) dup = first_duplicate(eqnnames, neqn);
  if (dup.empty()) return true;
  status = 1;
  message(name8(routine), 2, 2, block_level(), {"      KOLDRAX duplicate equation-oriented name", "         " + dup});
  return false;
}

}  // namespace kdx
