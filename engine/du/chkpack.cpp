// DU_CHKPACK: what a packed section must hold before it can be sized or rated: a stage range the
// column can pack (not the condenser, not the reboiler, not reversed), a packing the library can
// describe (a packing type, or a specific area and a void fraction of its own), a void fraction
// that leaves room for the fluid and, to rate it, a diameter.
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/column.h"

using kdx::Int;
using kdx::Real;

namespace {

std::string trimmed(const char* text) {
  std::string s = text != nullptr ? std::string(text, 32) : std::string();
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

extern "C" void DU_CHKPACK(const Int* kind, const Int* index, const Int* number, const char* sentence,
                           const char* /*text2*/, const Int* intv, const Real* realv, const Int* codes,
                           const Int* /*pos473*/, const Int* /*pupdate*/, const Int* /*updates*/, const Int* cond,
                           const Int* reb, const Int* first, const Int* last, const Int* values, const Real* missing,
                           const Int* /*opt1941*/) {
  const Int j = *index;
  const Int imiss = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  const Real rmiss = *missing;
  const std::string where = "ERROR ENCOUNTERED IN \"" + trimmed(sentence) + "\" SECTION (" + kdx::fmt::I(*number, 12) + ").";
  const std::string doing = *kind == 2 ? "RATING" : "SIZING";
  auto say = [&](Int n, std::vector<std::string> lines) {
    lines.push_back(where);
    for (auto& l : lines) l = "      " + l;
    kdx::dms::message("CHKPACK", 2, n, DMS_GLOBAL.i(kdx::dmsw::GLEVEL), lines);
  };
  auto real_entry = [&](int k) { return values[k] > 0 ? realv[values[k] + j - 2] : rmiss; };
  if (*cond == 1) say(1, {"PACKING " + doing + " CALCULATIONS MAY NOT BE PERFORMED FOR THE CONDENSER."});
  if (*reb == 1) say(2, {"PACKING " + doing + " CALCULATIONS MAY NOT BE PERFORMED FOR THE REBOILER."});
  if (*first != imiss && *last != imiss && *last < *first)
    say(3, {"ENDING STAGE NUMBER FOR A SECTION MAY NOT BE LESS THAN THE STARTING STAGE NUMBER."});
  const Int type = codes[0] > 0 ? intv[codes[0] + j - 2] : imiss;
  const Real area = real_entry(0), voids = real_entry(1);
  if (type == imiss && (!(area < rmiss) || !(voids < rmiss)))
    say(4, {"A PACKING TYPE, OR THE SPECIFIC AREA AND VOID FRACTION OF THE PACKING,", "MUST BE SPECIFIED."});
  if (voids < rmiss && (voids <= 0.0 || voids >= 1.0)) say(5, {"THE VOID FRACTION MUST LIE BETWEEN 0 AND 1."});
  if (*kind == 2 && !(real_entry(2) < rmiss)) say(6, {"\"DIAM\" MUST BE SPECIFIED.  REQUIRED INPUT IS MISSING."});
}
