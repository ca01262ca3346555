// decanter_profiles: the decanter entries of the result profiles in report units, handed with
// the decanters' products and compositions to PRTDPF.
//   In: the profiles at INTV words 107-111, 113, 123-125 (decanter rows after the NSTG stage
//   rows), the decanter stage list (INTV word 50), the stage products of the pass.
//   Out: report lines (through PRTDPF). Status: none. Kept state: none.
#include <algorithm>
#include <vector>

#include "engine/du/records.h"
#include "engine/report/report.h"
#include "src/report/pass.h"
#include "src/report/report.h"
#include "src/shared/input_lists.h"

namespace kdx::report {

void decanter_profiles(Pass& p) {
  if (p.nd <= 0) return;
  const Int nd = p.nd, n = p.nstg, rows = n + nd;
  Word labels[16]{};
  auto entries = [&](Int word, Int code, Word* label) {
    std::vector<Real> out(static_cast<size_t>(nd), p.rmiss);
    const RVec v = p.profile(word, rows);
    if (v.size() > 0) ZREP_VCONV1(&code, &nd, &v(n + 1), out.data(), label);
    return out;
  };
  Word scratch[4]{};
  std::vector<Real> t = entries(107, 22, labels), pr = entries(108, 20, labels + 4),
                    q = entries(113, 13, labels + 8), l = entries(109, 11, labels + 12),
                    l1 = entries(110, 11, scratch), l2 = entries(111, 11, scratch);
  std::vector<Int> stages(static_cast<size_t>(nd)), list(static_cast<size_t>(nd));
  std::vector<Real> r(static_cast<size_t>(nd), 0.0), r1 = r, r2 = r;
  for (Int k = 1; k <= nd; ++k) {
    const Int s = p.list(50, k);
    const Int d = input::given(s) && s >= 1 ? std::min(s, n) : n;
    stages[static_cast<size_t>(k - 1)] = d;
    list[static_cast<size_t>(k - 1)] = k;
    if (!p.stage_data) continue;
    r[static_cast<size_t>(k - 1)] = convert(11, p.rprodl(d)).v;
    r1[static_cast<size_t>(k - 1)] = convert(11, p.rprodl1(d)).v;
    r2[static_cast<size_t>(k - 1)] = convert(11, p.rprodl2(d)).v;
  }
  auto comps = [&](Int word) {
    std::vector<Real> out(static_cast<size_t>(nd * p.ncl), 0.0);
    const RMat m = p.comps(word, rows);
    if (m.rows() == 0) return out;
    for (Int k = 1; k <= nd; ++k)
      for (Int c = 1; c <= p.ncl; ++c) out[static_cast<size_t>((k - 1) * p.ncl + c - 1)] = m(c, n + k);
    return out;
  };
  std::vector<Real> x = comps(123), x1 = comps(124), x2 = comps(125);
  std::vector<Real> mx(x.size()), mx1(x.size()), mx2(x.size());
  Int direction = p.profile_dir;
  Word width{};
  width.i = report_width(p);
  PRTDPF(p.nd, p.nstg, p.ncl, direction, p.idxcl_arg, t.data(), pr.data(), l.data(), l1.data(), l2.data(), r.data(),
         r1.data(), r2.data(), q.data(), stages.data(), list.data(), labels, x.data(), x1.data(), x2.data(), width,
         mx.data(), mx1.data(), mx2.data(), DU_VOLUSM.data()[0]);
}

}  // namespace kdx::report
