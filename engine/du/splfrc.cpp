/*
 * Works out how each component's flow is shared among a column's material outlets and prints such
 * shares as a table. DU_SPLFRC fills an array laid out outlet by outlet, components fastest, and
 * DU_SPTRPT reads that layout. The real missing marker stands for a component no outlet carries
 * and prints as MISSING.
 */
#include "engine/du/splfrc.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/du/kolwrt.h"
#include "engine/report/report.h"
#include "engine/rt/rt.h"
#include "engine/streams/shs.h"

extern "C" void DU_SPLFRC(const kdx::Int* ncomp, const kdx::Int*, const kdx::Int* nmat, const kdx::Int*,
                          const kdx::Int*, const kdx::Int* nsub, const kdx::Int* outtab, const kdx::Int* stages,
                          kdx::Real* fractions) {
  using kdx::Int;
  using kdx::Real;
  const Int n = ncomp ? ncomp[0] : 0, m = nmat ? *nmat : 0, ns = nsub ? std::max<Int>(1, *nsub) : 1;
  if (n < 1 || m < 1 || !outtab || !fractions) return;
  const Int imiss = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  // Null for an outlet without a stage or without stored flows; a null stage list counts every
  // outlet as staged. With ns = 2, outlet 3 reads outtab[4].
  auto flows = [&](Int k) -> const kdx::Word* {
    const bool staged = !stages || (stages[k - 1] != imiss && stages[k - 1] >= 1);
    const Int off = outtab[(k - 1) * ns];
    return staged && off >= 1 ? &kdx::dms::plex(off) : nullptr;
  };
  // Totals must be complete before the division below. Negative flows count as 0 in both passes,
  // so shares stay between 0 and 1: flows of 30 and 10 give 0.75 and 0.25.
  std::vector<Real> total(static_cast<size_t>(n), 0.0);
  for (Int k = 1; k <= m; ++k)
    if (const kdx::Word* sv = flows(k))
      for (Int i = 0; i < n; ++i) total[static_cast<size_t>(i)] += std::max(0.0, sv[i].r);
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  for (Int k = 1; k <= m; ++k) {
    const kdx::Word* sv = flows(k);
    for (Int i = 0; i < n; ++i) {
      const Real t = total[static_cast<size_t>(i)];
      // The total is tested first, so the marker goes to every outlet, staged or not, and nothing
      // is divided by zero.
      fractions[(k - 1) * n + i] = !(t > 0.0) ? miss : sv ? std::max(0.0, sv[i].r) / t : 0.0;
    }
  }
}

extern "C" void DU_SPTRPT(const kdx::Int* nmat, const kdx::Int* stages, const kdx::Int* unit, const kdx::Word*,
                          const kdx::Int*, const kdx::Int* outlets, const kdx::Int* idxcl, const kdx::Int* ncomp,
                          const kdx::Int* ncl, const kdx::Int*, const kdx::Real* fractions, kdx::Word*) {
  using kdx::Int;
  using kdx::Real;
  namespace fmt = kdx::fmt;
  const Int m = nmat ? *nmat : 0, nc = ncl ? *ncl : 0, n = ncomp ? ncomp[0] : 0;
  if (m < 1 || nc < 1 || n < 1 || !outlets || !idxcl || !fractions || !unit) return;
  const Real miss = DMS_RGLOB.r(kdx::dmsw::RMISS);
  const Int imiss = DMS_GLOBAL.i(kdx::dmsw::IMISS);
  auto put = [&](const std::string& l) { kdx::rt::write(*unit, l); };
  // The ID is taken from the last two words of the stream's data: offset 100 and length 12 give
  // words 110 and 111.
  auto id = [&](Int k) {
    Int s = outlets[k - 1];
    const Int off = SHS_LOCATS(&s), len = DMS_LENTHR(&s);
    return off > 0 && len >= 2 ? kdx::rtrim(kdx::unpack_words(&kdx::dms::plex(off + len - 2), 2)) : std::string();
  };
  constexpr Int kPer = 6;
  Int zero = 0, three = 3;
  for (Int first = 1; first <= m; first += kPer) {
    const Int last = std::min(m, first + kPer - 1);
    Int lines = 9 + nc;
    ZREP_RPTHDR(&lines, &zero, &three, &DMS_RPTGLB.i(2));
    put("");
    put(std::string(26, ' ') + "***************************");
    put(std::string(26, ' ') + "****  SPLIT FRACTIONS  ****");
    put(std::string(26, ' ') + "***************************");
    put("");
    std::string streams = fmt::A(" OUTLET STREAM", 15), at = fmt::A(" STAGE", 15);
    for (Int k = first; k <= last; ++k) {
      // Cutting the name to 8 characters keeps 11 - name.size() from wrapping below zero.
      const std::string name = id(k).substr(0, 8);
      streams += std::string(11 - name.size(), ' ') + name;
      const Int st = stages ? stages[k - 1] : imiss;
      at += st != imiss && st >= 1 ? fmt::I(st, 11) : fmt::A("", 11);
    }
    put(streams);
    put(at);
    put(" COMPONENT:");
    for (Int r = 0; r < nc; ++r) {
      const Int c = idxcl[r];
      std::string row = fmt::A(" " + kdx::du::component_id(c), 15);
      for (Int k = first; k <= last; ++k) {
        // An index outside the engine's list becomes missing instead of reading outside the array.
        const Real f = c >= 1 && c <= n ? fractions[(k - 1) * n + c - 1] : miss;
        row += f < miss ? " " + fmt::F(f, 10, 6) : fmt::A("   MISSING", 11);
      }
      put(row);
    }
    put("");
  }
}
