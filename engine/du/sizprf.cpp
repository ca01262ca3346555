#include "engine/du/sizprf.h"

#include <string>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"

namespace {

using kdx::Int;
using kdx::Real;

void write(const std::string& line) { kdx::rt::write(DMS_FLES.i(14), line); }
void reserve(Int lines) {
  const Int zero = 0, three = 3;
  ZREP_RPTHDR(&lines, &zero, &three, &DMS_RPTGLB.i(2));
}
std::string value(Real v) {
  if (v == DMS_RGLOB.r(1)) return kdx::fmt::A("", 14);
  return kdx::fmt::G(v, 14, 5);
}
std::string area_label() {
  Real one = 1.0, out = 0.0;
  kdx::Word label[2]{};
  const Int code = 1;
  ZREP_VCONV1(&code, &code, &one, &out, label);
  return kdx::rtrim(kdx::unpack_words(label, 2));
}

}  // namespace

extern "C" void DU_TSZPRF(const Int* /*mode*/, const Int* n, const Int* /*nstg*/, const Int* /*npass*/, const Int* first,
                          const Int* last, const Real* w1, const Real* w2, const Real* w3, const Real* w4,
                          const kdx::Word* label) {
  reserve(*n + 6);
  write("");
  write("    ******* SIZING PROFILES *******");
  write("");
  write("    STAGE      DIAMETER    TOTAL AREA   ACTIVE AREA      DC AREA");
  write("             " + kdx::fmt::A(kdx::rtrim(kdx::unpack_words(label, 2)), 14) +
        kdx::fmt::A(area_label(), 14) + kdx::fmt::A(area_label(), 14) + kdx::fmt::A(area_label(), 14));
  for (Int j = *first; j <= *last; ++j)
    write("    " + kdx::fmt::I(j, 5) + value(w1[j - 1]) + value(w4[j - 1]) + value(w3[j - 1]) + value(w2[j - 1]));
}

extern "C" void DU_PCKPRF(const Int* /*mode*/, const Int* nst, const Int* /*nstg*/, const Int* first, const Int* last,
                          const Real* block, const Real* v1, const Real* v2, const Real* v3, const Real* v4,
                          const Real* v5, const kdx::Word* labels, const Int* /*type*/, const Real* /*height*/) {
  reserve(*nst + 6);
  auto lab = [&](int k) { return kdx::fmt::A(kdx::rtrim(kdx::unpack_words(labels + 4 * k, 4)), 14); };
  write("");
  write("    ******* PACKING PROFILES *******");
  write("");
  write("    STAGE     FRACTION     PRESSURE       PACKED     PRESSURE DROP    LIQUID      LIQUID");
  write("              OF FLOOD     DROP          HEIGHT      PER HEIGHT     HOLDUP      VELOCITY");
  write("             " + kdx::fmt::A("", 14) + lab(0) + lab(1) + lab(2) + lab(3) + lab(4));
  for (Int j = *first; j <= *last; ++j)
    write("    " + kdx::fmt::I(j, 5) + value(block[j - 1]) + value(v1[j - 1]) + value(v2[j - 1]) +
          value(v3[j - 1]) + value(v4[j - 1]) + value(v5[j - 1]));
}
