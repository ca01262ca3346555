// UPP_UPPCON: one property-set value from SI into the report's units.
//   In: the column's quantity code (its unit entry is not needed: the code names the quantity),
//   the SI value. Out: the report value and its unit label in both label buffers. Status: none;
//   the missing marker passes unchanged, as every report conversion lets it. Kept state: none.
#include "engine/report/report.h"
#include "engine/upp/upp.h"

using kdx::Int;
using kdx::Real;
using kdx::Word;

extern "C" void UPP_UPPCON(const Int* code, const Int*, const Real* value, Real* converted, Word* label, const Int*,
                           const Int*, Word* label2) {
  const Int format = 10, sixth = 0;
  Word text[5]{};
  ZREP_RCONV1(code, value, converted, label, &format, &sixth, text);
  if (label2 && label2 != label) label2[0] = label[0], label2[1] = label[1];
}
