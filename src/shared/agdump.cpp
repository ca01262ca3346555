// AGDUMP: the acid-gas profile dump on the history file: per stage the liquid and vapour flows,
// the liquid temperature, and for carbon dioxide and hydrogen sulphide the liquid fraction (on
// the apparent basis when the stage's property options carry a chemistry), the vapour fraction
// and the efficiency; in the rate-based dump the efficiency comes from the profiles themselves.
// In:  the 30 arguments (acidgas.h); records as AGEFF. Out: history lines. Status: none.
// Kept state: none. The stage-1 exchange and the bottom-liquid addition are undone on return.
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "engine/dms/dms.h"
#include "engine/upp/upp.h"
#include "src/shared/acid_gas_rating.h"
#include "src/shared/message.h"

namespace kdx {

void AGDUMP(const Int& nstg, const Int& nc, const Int& nfeed, const Int* idx, const Int* opt, const Int& cond,
            const Word* pp1, const Word* pp2, const Word* blockid, const Real* tl, const Real* tv, const Real* p,
            Real* l, const Real* v, const Real* wl, const Word*, Real* x, const Real* y, const Real* k,
            const Int* fv, const Real* ff, const Real* fvf, const Real* fy, const Real& exreal, const Real& addl,
            const Int& exswitch, Real* exvec, const Word& react, const Int& acid, const Real* e) {
  // Step 1.
  const Int ph2s = AGCOMP("H2S", idx, nc), pco2 = AGCOMP("CO2", idx, nc);
  if (ph2s == 0 && pco2 == 0) return;
  const Real miss = DMS_RGLOB.r(dmsw::RMISS), floor = DMS_RGLOB.r(dmsw::FLOOR);
  const bool rate = acid_gas_rate_based(), f = acid_gas_alternate_flows();
  const AcidGasReading reading(nstg, nc, cond, exswitch, react, exreal, addl, x, exvec, l);
  // Step 2.
  const std::string id = unpack_words(blockid, 2);
  history("");
  history("   PROFILE DUMP FOR BLOCK " + fmt::A(id, 8) +
          (rate ? " - RATE-BASED" : on(acid) ? " - ACID GAS CALC" : " - NO ACID GAS CALC"));
  history(rate ? "    N     LA-R         V-R           TL         XCO2A-R      YCO2-R       ECO2-R       XH2SA-R      "
                 "YH2S-R       EH2S-R        TV"
               : "    N      LA           V            T           XCO2A        YCO2         ECO2         XH2SA        "
                 "YH2S         EH2S");
  const Int pos[2] = {pco2, ph2s};
  for (Int j = 1; j <= nstg; ++j) {
    const Real* xj = x + (j - 1) * nc;
    const Real* yj = y + (j - 1) * nc;
    const Int* oj = opt + 6 * (j - 1);
    // Step 4: the liquid on the apparent basis where a chemistry makes it differ.
    Real factor = 1.0, xl[2] = {pco2 ? xj[pco2 - 1] : 0.0, ph2s ? xj[ph2s - 1] : 0.0};
    if (oj[2] != 0 && oj[3] == 1) {
      std::vector<Int> codes{6}, comps{0}, numbers{1};
      for (int c = 0; c < 2; ++c)
        if (pos[c]) codes.push_back(2), comps.push_back(idx[pos[c] - 1]), numbers.push_back(Int(numbers.size()) + 1);
      std::vector<Real> out(codes.size(), miss);
      const Int zero = 0, one = 1, two = 2, eighteen = 18, n = Int(codes.size());
      UPP_PPAPP(&tl[j - 1], &p[j - 1], &zero, &one, &one, &zero, &nc, idx, &one, xj, xj, xj, xj, xj, xj, &miss, oj,
                pp1, pp2, codes.data(), comps.data(), numbers.data(), &n, &two, &eighteen, out.data(), &zero, &zero,
                &zero, &zero);
      factor = out[0];
      Int r = 1;
      for (int c = 0; c < 2; ++c)
        if (pos[c]) xl[c] = out[size_t(r++)];
    }
    const Real lout = l[j - 1] + (!f && j < nstg ? wl[j - 1] : 0.0);
    std::string line = fmt::I(j, 5) + " " + fmt::ES(lout * factor, 13, 6) + fmt::ES(v[j - 1], 13, 6) +
                       fmt::ES(tl[j - 1], 13, 6);
    for (int c = 0; c < 2; ++c) {
      const Int i = pos[c];
      Real eff = 1.0;
      if (i && !rate) eff = e[(j - 1) * nc + i - 1];
      if (i && rate) {
        // Step 5: the efficiency the rate-based profiles amount to.
        Real yin = 0.0;
        bool has = j < nstg;
        if (j < nstg) yin = y[j * nc + i - 1];
        for (Int f2 = 1; f2 <= nfeed && j == nstg; ++f2)
          if (fv[f2 - 1] == nstg && ff[f2 - 1] > floor && fvf[f2 - 1] > floor) {
            yin = fy[(f2 - 1) * nc + i - 1];
            has = true;
          }
        const Real den = k[(j - 1) * nc + i - 1] * xj[i - 1] - yin;
        eff = has && std::fabs(den) > 1e-20 ? (yj[i - 1] - yin) / den : 1.0;
      }
      line += fmt::ES(i ? xl[c] : 0.0, 13, 6) + fmt::ES(i ? yj[i - 1] : 0.0, 13, 6) + fmt::ES(eff, 13, 6);
    }
    if (rate) line += fmt::ES(tv[j - 1], 13, 6);
    history(line);
  }
}

}  // namespace kdx
