// profiles: the PROFILES section: the stage profiles converted into report units, the section
// title and its note on the column's flow form, then each profile set's printed stages (all,
// listed ranges or the brief selection of the interesting stages) handed to the profile writer,
// with their flows on the mass and standard-volume bases.
//   In: the pass (stored profiles, stage data and stage properties of the report, profile-set
//   input in INTV). Out: report lines; the stage data arrays of the pass are left in report
//   units. Status: none; the selection message of a set without ranges. Kept state: none.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dms/dms.h"
#include "engine/dms/given.h"
#include "engine/du/kolwrt.h"
#include "engine/du/mfrrpt.h"
#include "engine/du/plots.h"
#include "engine/du/records.h"
#include "engine/du/sumpro.h"
#include "engine/props/pputl.h"
#include "engine/report/plsame.h"
#include "engine/report/report.h"
#include "engine/streams/shs.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/ratebased/ratebased.h"
#include "src/ratebased/vtreport.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/report/pass.h"
#include "src/shared/message.h"
#include "src/shared/input_lists.h"

namespace kdx::report {

namespace {

constexpr int kSlots = 26;

// The profiles in report units, one vector a quantity, with their unit labels.
struct Profiles {
  RVec t, p, l, v, hl, hv, l1, l2;
  Word labels[4 * kSlots]{};
  // Mass and standard-volume flows of every stage: liquid, vapour, feed, liquid and vapour
  // product, one stage a word in each block of five; the standard volumes only when the pass found
  // the standard-volume basis usable and every component has a standard liquid volume. Their unit labels, mass then standard volume.
  std::vector<Real> mass, stdvol;
  Word basis_labels[8]{};
  // Solids of every stage (empty without solids): the flow leaving with the liquid, the part of
  // it the stage's products take, and their average molar enthalpy.
  std::vector<Real> solids, solid_products, solid_enthalpy;
};

// Converts n values of `in` into `out` (which may be `in`), the unit label into slot k.
void convert_profile(Int code, const RVec& in, RVec& out, Word* labels, int k) {
  Int n = std::min(in.size(), out.size());
  if (n <= 0) return;
  ZREP_VCONV1(&code, &n, in.data(), out.data(), labels + 4 * (k - 1));
}

RVec missing_vector(Pass& p, Int n) {
  RVec v = p.scratch.reals(n);
  for (Int j = 1; j <= v.size(); ++j) v(j) = p.rmiss;
  return v;
}

// The stage properties carry the vaporization efficiency in K for the audit of the balances; the
// profiles show the property method's K-value, so it is taken out again (each liquid's by its own
// table), and the liquid-liquid K formed again from what is left.
void efficiency_out_of_k(Pass& p) {
  const Int n = p.nstg, nc = p.ncl;
  if (!p.leffvp || !p.stage_props || n * nc <= 0 || p.refftb.cols() != n || p.rkval.cols() != n) return;
  const bool three = p.three_phase && p.refft2.cols() == n && p.rkvl2.cols() == n && p.rkvll.cols() == n;
  for (Int j = 1; j <= n; ++j)
    for (Int i = 1; i <= nc; ++i) {
      if (dms::below_marker(p.rkval(i, j), p.rmiss) && p.refftb(i, j) != 0.0) p.rkval(i, j) /= p.refftb(i, j);
      if (!three) continue;
      if (dms::below_marker(p.rkvl2(i, j), p.rmiss) && p.refft2(i, j) != 0.0) p.rkvl2(i, j) /= p.refft2(i, j);
      const Real k = p.rkval(i, j), k2 = p.rkvl2(i, j);
      if (dms::below_marker(k, p.rmiss) && dms::below_marker(k2, p.rmiss) && k > 0.0 && k2 > 0.0)
        p.rkvll(i, j) = std::exp(std::min(std::log(k) - std::log(k2), kLnKLiquidLiquidMax));
    }
}

// RPTCNV: the flows of a stage on the mass and standard-volume bases, taken from the mole flows (internal
// units) and the compositions of the streams: the side products carry the stage's liquid, or the
// two liquids of a three-phase stage; free water decanted at the condenser is water alone.
void mass_and_volume(Pass& p, Profiles& c, bool total) {
  const Int n = p.nstg, nc = p.ncl;
  const RVec l = p.profile(total ? 109 : 839, n), v = p.profile(total ? 112 : 840, n);
  const RMat x = p.comps(123, n), y = p.comps(126, n);
  if (n < 1 || nc < 1 || l.size() < n || v.size() < n || x.cols() < n || y.cols() < n) return;
  const RMat x1 = p.three_phase ? p.comps(124, n) : RMat{}, x2 = p.three_phase ? p.comps(125, n) : RMat{};
  const RVec a = p.three_phase ? p.profile(110, n) : RVec{}, b = p.three_phase ? p.profile(111, n) : RVec{};
  const bool split = p.three_phase && x1.cols() >= n && x2.cols() >= n && a.size() >= n && b.size() >= n;
  // A decanter's product leaves with the liquids the decanter returns (entries after the stages).
  const RMat d1 = split && p.nd > 0 ? p.comps(124, n + p.nd) : RMat{}, d2 = split && p.nd > 0 ? p.comps(125, n + p.nd) : RMat{};
  auto decanter_of = [&](Int s) {
    for (Int k = 1; k <= p.nd && d1.cols() >= n + p.nd && d2.cols() >= n + p.nd; ++k)
      if (p.list(50, k) == s) return n + k;
    return Int{0};
  };
  // With the bottom stage's product drawn from the thermosyphon reboiler's outlet (bottom codes 2
  // and 5) the bottoms are the outlet's liquid, or its two liquids, not the stage's.
  const Int code = UU_KDXC17.i(kdxc17::BOTTOM);
  const RMat xo = code == 2 || code == 5 ? p.comps(391, 1) : RMat{};
  const RMat xo1 = xo.cols() >= 1 ? p.comps(392, 1) : RMat{}, xo2 = xo.cols() >= 1 ? p.comps(393, 1) : RMat{};
  const bool volumes = (DU_VOLUSM.i(1) & 1) != 0 && PPUTL_HASVL(&nc, p.idxcl.data()) == 1;
  const Int* idx = p.idxcl.data();
  const Int water = PPUTL_IDXWAT(idx, &nc, nullptr);
  for (int basis = 0; basis < (volumes ? 2 : 1); ++basis) {
    auto avg = [&](const Real* z) { return basis == 0 ? PPUTL_AVEMW(&nc, idx, z) : PPUTL_AVEVL(&nc, idx, z); };
    auto pure = [&](Int comp) {
      const Int one = 1;
      const Real unit = 1.0;
      return basis == 0 ? PPUTL_AVEMW(&one, &comp, &unit) : PPUTL_AVEVL(&one, &comp, &unit);
    };
    std::vector<Real>& out = basis == 0 ? c.mass : c.stdvol;
    out.assign(static_cast<size_t>(5 * n), 0.0);
    // The pumparounds' draws and returns at the compositions of their own rows.
    auto pa = [&](const std::vector<Real>& mass, const std::vector<Real>& volume, Int s) {
      const std::vector<Real>& a = basis == 0 ? mass : volume;
      return a.size() >= static_cast<size_t>(s) ? a[static_cast<size_t>(s - 1)] : 0.0;
    };
    for (Int s = 1; s <= n; ++s) {
      const auto at = [&](int k) -> Real& { return out[static_cast<size_t>(k * n + s - 1)]; };
      const Real liquid_unit = avg(&x(1, s));
      // The stage's own liquid products: what its pumparounds draw is added at the end.
      const Real u = p.rprodl(s) - (p.pa_liquid.size() >= static_cast<size_t>(s) ? p.pa_liquid[size_t(s - 1)] : 0.0);
      Real ul = u * liquid_unit;
      if (split && a(s) + b(s) > 0.0) {
        // Each liquid at its own composition, in the proportion the results split the stage's liquid.
        const Real f1 = a(s) / (a(s) + b(s)), m1 = avg(&x1(1, s)), m2 = avg(&x2(1, s));
        at(0) = input::given(l(s)) ? l(s) * (f1 * m1 + (1.0 - f1) * m2) : p.rmiss;
        if (p.rprodl1(s) + p.rprodl2(s) > 0.0) {
          const Int e = decanter_of(s);
          ul = e > 0 ? p.rprodl1(s) * avg(&d1(1, e)) + p.rprodl2(s) * avg(&d2(1, e))
                     : p.rprodl1(s) * m1 + p.rprodl2(s) * m2;
        }
      } else {
        at(0) = input::given(l(s)) ? l(s) * liquid_unit : p.rmiss;
      }
      at(1) = input::given(v(s)) ? v(s) * avg(&y(1, s)) : p.rmiss;
      for (Int i = 1; i <= nc; ++i) at(2) += p.rfeedc(i, s) * pure(idx[i - 1]);
      at(2) += pa(p.pa_return_mass, p.pa_return_volume, s);
      const Real fw = p.rv(91);
      if (!p.three_phase && p.free_water && s == 1 && water > 0 && input::given(fw) && fw > 0.0 && u >= fw)
        ul = (u - fw) * liquid_unit + fw * pure(water);
      if (s == n && xo.cols() >= 1) {
        ul = u * avg(&xo(1, 1));
        if (split && p.rprodl1(s) + p.rprodl2(s) > 0.0 && xo1.cols() >= 1 && xo2.cols() >= 1)
          ul = p.rprodl1(s) * avg(&xo1(1, 1)) + p.rprodl2(s) * avg(&xo2(1, 1));
      }
      at(3) = ul + pa(p.pa_liquid_mass, p.pa_liquid_volume, s);
      at(4) = p.rprodv(s) * avg(&y(1, s));
    }
    Int code = basis == 0 ? 10 : 12, count = 5 * n;
    ZREP_VCONV1(&code, &count, out.data(), out.data(), c.basis_labels + 4 * basis);
  }
}

// The stage solids in report units: the total of each stage's row of the solids profile (one
// substream, so a flow on the mole basis), the products' solids and the solids' enthalpy, with
// their labels in the solid slots (flows 20, enthalpies 23).
void solids_profile(Pass& p, Profiles& c) {
  const Int n = p.nstg, ns = p.nsolid, w = KDXR_RDNSLD.i(words::NGROUPD);
  if (ns < 1 || w < 1 || n < 1) return;
  const RMat rows = p.profile(882, w, n), comp = stage_solid_fractions(p, n);
  const RVec t = p.profile(107, n), pr = p.profile(108, n);
  if (rows.cols() < n || comp.cols() < n || t.size() < n || pr.size() < n || p.rprods.size() < n) return;
  c.solids.assign(size_t(n), 0.0), c.solid_products.assign(size_t(n), 0.0), c.solid_enthalpy.assign(size_t(n), 0.0);
  for (Int j = 1; j <= n; ++j) {
    c.solids[size_t(j - 1)] = rows(w, j), c.solid_products[size_t(j - 1)] = p.rprods(j);
    // A stage without solids keeps 0; one whose crystals have no enthalpy shows it missing.
    Real& hs = c.solid_enthalpy[size_t(j - 1)];
    if (rows(w, j) > 0.0 && !stage_solids_enthalpy(p, j, t(j), pr(j), comp, hs)) hs = p.rmiss;
  }
  Int flow = 11, enthalpy = 39, count = n;
  ZREP_VCONV1(&flow, &count, c.solids.data(), c.solids.data(), c.labels + 4 * 19);
  ZREP_VCONV1(&flow, &count, c.solid_products.data(), c.solid_products.data(), c.labels + 4 * 19);
  ZREP_VCONV1(&enthalpy, &count, c.solid_enthalpy.data(), c.solid_enthalpy.data(), c.labels + 4 * 22);
}

bool convert_profiles(Pass& p, Profiles& c) {
  const Int n = p.nstg;
  const bool total = (p.flow1 & 1) || (p.flow2 & 1);
  const RVec t = p.profile(107, n), pr = p.profile(108, n);
  const RVec l = p.profile(total ? 109 : 839, n), v = p.profile(total ? 112 : 840, n);
  c.t = missing_vector(p, n), c.p = missing_vector(p, n), c.l = missing_vector(p, n), c.v = missing_vector(p, n);
  c.hl = p.stage_props ? p.rhl : missing_vector(p, n);
  c.hv = p.stage_props ? p.rhv : missing_vector(p, n);
  if (p.scratch.exceeded()) return false;
  mass_and_volume(p, c, total);
  solids_profile(p, c);
  convert_profile(22, t, c.t, c.labels, 1);
  convert_profile(20, pr, c.p, c.labels, 2);
  convert_profile(39, c.hl, c.hl, c.labels, 3);
  convert_profile(39, c.hv, c.hv, c.labels, 4);
  convert_profile(13, p.rduty, p.rduty, c.labels, 5);
  convert_profile(11, l, c.l, c.labels, 6);
  convert_profile(11, v, c.v, c.labels, 7);
  convert_profile(11, p.rfeedl, p.rfeedl, c.labels, 8);
  convert_profile(11, p.rfeedv, p.rfeedv, c.labels, 9);
  convert_profile(11, p.rprodl, p.rprodl, c.labels, 10);
  convert_profile(11, p.rprodv, p.rprodv, c.labels, 11);
  convert_profile(11, p.rfeedu, p.rfeedu, c.labels, 8);
  // Two liquids: the reported liquid of each stage split as the results split the stage's liquid,
  // so that the two add up to it in either flow form.
  if (p.three_phase) {
    c.l1 = missing_vector(p, n), c.l2 = missing_vector(p, n);
    if (p.scratch.exceeded()) return false;
    const RVec a = p.profile(110, n), b = p.profile(111, n);
    for (Int j = 1; j <= n && a.size() >= n && b.size() >= n; ++j) {
      if (!dms::below_marker(c.l(j), p.rmiss)) continue;
      const Real both = a(j) + b(j);
      c.l1(j) = both > 0.0 ? c.l(j) * a(j) / both : c.l(j);
      c.l2(j) = c.l(j) - c.l1(j);
    }
  }
  return true;
}

void title(const Pass& p) {
  const bool total = (p.flow1 & 1) || (p.flow2 & 1);
  const Int left = ZREP_RPT.i(RPT_PAGE_LENGTH) - ZREP_RPT.i(RPT_LINES_USED);
  section(total ? 6 : 8, left < 22 ? 1 : 0);
  const std::string indent(12, ' ');
  put({"", "   ****    PROFILES   ****", "",
       "   **NOTE** REPORTED VALUES FOR STAGE LIQUID AND VAPOR RATES ARE THE FLOWS"});
  if (total) {
    put(indent + "FROM THE STAGE INCLUDING ANY SIDE PRODUCT.");
  } else {
    put({indent + "FROM THE STAGE EXCLUDING ANY SIDE PRODUCT.  FOR THE FIRST STAGE,",
         indent + "THE REPORTED VAPOR FLOW IS THE VAPOR DISTILLATE FLOW.  FOR THE",
         indent + "LAST STAGE, THE REPORTED LIQUID FLOW IS THE LIQUID BOTTOMS FLOW."});
  }
}

void mark(std::vector<int>& mask, Int s) {
  const Int n = static_cast<Int>(mask.size());
  for (Int j = std::max<Int>(s - 1, 1); j <= std::min(s + 1, n); ++j) mask[static_cast<size_t>(j - 1)] = 1;
}

// The brief selection: stages that take a feed, give a product or exchange heat, the flow
// extremes, each with its neighbours. Later stages win ties.
void brief(const Pass& p, const Profiles& c, std::vector<int>& mask) {
  const Int n = p.nstg;
  for (Int s = 1; s <= n; ++s)
    if (p.rfeedu(s) > 0 || p.rfeedl(s) > 0 || p.rfeedv(s) > 0 || p.rprodl(s) > 0 || p.rprodv(s) > 0 || p.rduty(s) != 0)
      mark(mask, s);
  for (const RVec* f : {&c.v, &c.l}) {
    Int hi = 1, lo = 1;
    for (Int s = 1; s <= n; ++s) {
      if ((*f)(s) >= (*f)(hi)) hi = s;
      if ((*f)(s) <= (*f)(lo)) lo = s;
    }
    mark(mask, hi);
    mark(mask, lo);
  }
}

// Listed ranges, clamped to the column, either way round; numbered from the bottom when asked.
void listed(const Pass& p, bool bottom_up, std::vector<int>& mask) {
  const Int n = p.nstg;
  for (Int r = 1; r <= p.iv(200); ++r) {
    const Int from = p.list(198, r);
    Int to = p.list(199, r);
    if (!input::given(to)) to = from;
    if (!input::given(from)) continue;
    const Int a = std::min(n, from), b = std::min(n, to);
    for (Int s = std::max<Int>(std::min(a, b), 1); s <= std::max(a, b); ++s)
      mask[static_cast<size_t>((bottom_up ? n + 1 - s : s) - 1)] = 1;
  }
}

void select(const Pass& p, const Profiles& c, Int set, bool bottom_up, std::vector<int>& mask) {
  std::fill(mask.begin(), mask.end(), 0);
  Int option = set == 0 ? (p.iv(847) == 2 ? 2 : 0) : p.list(237, set);
  if (option == 1 && !(p.iv(200) > 0)) option = -1;
  if (option != 0 && option != 1 && option != 2) {
    message(name8("UDL03R"), 2, 1, UU_KDXRC1.i(uurc1::LEVEL),
            {"      REQUIRED SKW IS MISSING; NO INCL-TRAYS QUALIFIER.", "      BRIEF REPORT PRINTED."});
    option = 0;
  }
  if (option == 2) std::fill(mask.begin(), mask.end(), 1);
  if (option == 1) listed(p, bottom_up, mask);
  if (option == 0) brief(p, c, mask);
}

// The results summary's stage profiles (the values the PROFILES section prints, every stage) and,
// when hydraulics were asked for, the stage hydraulics the hydraulic-parameter report prints.
void summary_profiles(Pass& p, const Profiles& c) {
  Int n = p.nstg, nc = p.ncl;
  if (DMS_RPTGLB.i(12) != 2 || n < 1) return;
  const RMat x = p.comps(123, n), y = p.comps(126, n);
  const bool comps = nc >= 1 && x.cols() >= n && y.cols() >= n;
  const RMat x1 = p.three_phase ? p.comps(124, n) : RMat{}, x2 = p.three_phase ? p.comps(125, n) : RMat{};
  const bool three = p.three_phase && x1.cols() >= n && x2.cols() >= n && c.l1.size() >= n && c.l2.size() >= n;
  // Mass fractions of every stage's compositions; a stage without its composition stays missing.
  auto mass_fractions = [&](const RMat& z) {
    std::vector<Real> out(static_cast<size_t>(n * nc), p.rmiss);
    for (Int j = 1; j <= n && z.cols() >= n; ++j) {
      const Real* row = &z(1, j);
      if (std::all_of(row, row + nc, [&](Real v) { return input::given(v); }))
        SHS_MASFRC(row, p.idxcl.data(), &nc, out.data() + (j - 1) * nc);
    }
    return out;
  };
  const auto mx = comps ? mass_fractions(x) : std::vector<Real>{}, my = comps ? mass_fractions(y) : std::vector<Real>{};
  const auto mx1 = three ? mass_fractions(x1) : std::vector<Real>{}, mx2 = three ? mass_fractions(x2) : std::vector<Real>{};
  // The two liquids' side products and enthalpies in report units, as the two flows are.
  std::vector<Real> u1, u2, h1, h2;
  if (three) {
    Word unused[8]{};
    auto conv = [&](Int code, const RVec& in) {
      std::vector<Real> out(static_cast<size_t>(n), p.rmiss);
      if (in.size() >= n) ZREP_VCONV1(&code, &n, in.data(), out.data(), unused);
      return out;
    };
    u1 = conv(11, p.rprodl1), u2 = conv(11, p.rprodl2);
    if (p.stage_props) h1 = conv(39, p.rhl1), h2 = conv(39, p.rhl2);
  }
  auto d = [](const std::vector<Real>& v) { return v.empty() ? nullptr : v.data(); };
  auto rv = [](const RVec& v, Int n) { return v.size() >= n ? v.data() : nullptr; };
  // The five blocks of the mass and standard-volume flows: liquid, vapour, feed (kept whole, as
  // the mixed part), liquid and vapour side products.
  auto block = [&](const std::vector<Real>& all, int b) {
    return all.size() == static_cast<size_t>(5 * n) ? all.data() + b * n : nullptr;
  };
  const Real* k = p.stage_props && p.rkval.cols() >= n ? &p.rkval(1, 1) : nullptr;
  const Real* k2 = three && p.stage_props && p.rkvl2.cols() >= n ? &p.rkvl2(1, 1) : nullptr;
  const Real* kll = three && p.stage_props && p.rkvll.cols() >= n ? &p.rkvll(1, 1) : nullptr;
  Int one = 1, ialg = p.iv(4), zero = 0, nsub1 = p.nsub + 1;
  DU_SUMPRO(p.blkptr, &n, &nc, &one, &ialg, rv(c.t, n), rv(c.p, n), rv(c.hl, n), rv(c.hv, n), rv(p.rduty, n),
            rv(c.l, n), three ? c.l1.data() : nullptr, three ? c.l2.data() : nullptr, d(h1), d(h2), rv(c.v, n),
            rv(p.rfeedl, n), rv(p.rfeedv, n), rv(p.rprodl, n), rv(p.rprodv, n), rv(p.rfeedu, n),
            comps ? &x(1, 1) : nullptr, three ? &x1(1, 1) : nullptr, three ? &x2(1, 1) : nullptr,
            comps ? &y(1, 1) : nullptr, comps ? k : nullptr, k2, kll, p.idxcl.data(), nullptr, &zero, p.intv,
            &p.lintv, p.realv, &p.lrealv, d(u1), d(u2), &p.nsolid, &nsub1, nullptr, nullptr, nullptr, &p.nin,
            p.inlets, nullptr, &p.nout, p.outlets, &zero, block(c.mass, 0), block(c.stdvol, 0), nullptr, nullptr,
            nullptr, nullptr, block(c.mass, 1), block(c.stdvol, 1), block(c.mass, 3), block(c.mass, 4),
            block(c.stdvol, 3), block(c.stdvol, 4), d(mx), d(mx1), d(mx2), d(my), nullptr, nullptr,
            block(c.mass, 2), nullptr, nullptr, block(c.stdvol, 2), &zero, nullptr, &zero, nullptr, nullptr, &zero,
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr, nullptr);
  if (!p.hydraulics) return;
  auto r = [&](Int w) {
    return input::given(p.iv(w)) && p.iv(w) >= 1 && p.iv(w) + n - 1 <= p.lrealv ? p.realv + (p.iv(w) - 1) : nullptr;
  };
  const Int nf = std::max<Int>(0, p.nfeed);
  auto fr = [&](Int w) {
    return nf > 0 && input::given(p.iv(w)) && p.iv(w) >= 1 && p.iv(w) + nf - 1 <= p.lrealv ? p.realv + (p.iv(w) - 1)
                                                                                           : nullptr;
  };
  std::vector<Int> fstage(static_cast<size_t>(std::max<Int>(nf, 1)), 0);
  for (Int f = 1; f <= nf; ++f) {
    const Int st = p.list(42, f);
    fstage[static_cast<size_t>(f - 1)] = input::given(st) ? std::min(st, n) : n;
  }
  // The rate-based model's vapour temperatures when it calculated them.
  const Int vat = VT_VTIDX1.i(vtidx1::TV);
  Real* t2 = VT_VTMODE.i(words::VTCALC) >= 2 && vat >= 1 && vat + n - 1 <= p.lrealv ? p.realv + (vat - 1) : nullptr;
  Real* t = r(107);
  if (t == nullptr) return;
  // A subcooled reflux leaves the top stage at its own temperature: the summary's stage-1 liquid
  // carries it, as the hydraulic report prints it, and the profile gets its own value back.
  const bool subcooled = UU_KDXRC1.i(uurc1::SUBCOOL) != 0 && input::given(p.rv(94));
  const Real t1 = t[0];
  if (subcooled) t[0] = p.rv(94);
  std::vector<Real> work(static_cast<size_t>(15 * n), 0.0);
  std::vector<Int> iwork(static_cast<size_t>(n), 0);
  auto w = [&](int j) { return work.data() + j * n; };
  Int rpt16 = p.rptopt[16 - 1], nfeed = nf;
  DU_SUMHYD(p.blkptr, &n, r(1052), r(1053), r(1054), r(1055), r(1056), r(1057), r(1058), r(1059), r(1060), r(1061),
            r(1062), r(1063), r(1064), r(1065), r(1066), r(1070), r(1071), &zero, r(1402), r(1403), r(1400),
            r(1401), r(1405), r(1404), r(1407), r(1406), r(1408), r(1409), r(1410), fr(1417), fr(1418), fr(1419),
            fr(1420), fr(1421), fr(1422), fr(1423), fr(1424), fr(1425), fr(1426), fr(1427), fr(1428), fr(1429),
            fr(1430), fr(1431), &rpt16, &nfeed, fstage.data(), &zero, &p.nin, p.inlets, iwork.data(), w(0), w(1),
            w(2), w(3), w(4), w(5), w(6), w(7), w(8), w(9), w(10), w(11), w(12), w(13), w(14), t, fstage.data(),
            r(1074), t2);
  if (subcooled) t[0] = t1;
}

// The rate-based column's report calculations, summary records and report section for the
// printed stages of a profile set.
void rate_based_reports(Pass& p, std::vector<Int>& internal, bool bottom_up) {
  if (!p.rb_results) return;
  Int nout = p.nout, lintv = p.lintv, lrealv = p.lrealv, nc = p.ncl, nstg = p.nstg, zero = 0;
  VT_REPCAL(nout, p.outlets, lintv, p.intv, lrealv, p.realv, p.engine11, p.blkctl, nullptr, p.rptopt, nc, nstg,
            p.idxcl_arg, p.opt, p.wkarea1, p.wkarea2, nullptr, nullptr);
  Int rxn = p.chemistry ? 1 : 0;
  if (DMS_RPTGLB.i(12) == 2)
    VTSUMW(p.blkptr, lintv, p.intv, lrealv, p.realv, nstg, nout, p.outlets, nullptr, p.blkctl, nullptr, p.rptopt,
           p.idxcl_arg, p.opt, p.wkarea1, p.wkarea2, nullptr, nullptr, nc, rxn);
  std::vector<Int> rb;
  const Int flags = VT_VTIDX1.i(vtidx1::RB_STAGE);
  for (Int s : internal)
    if (flags >= 1 && flags + s - 1 <= p.lintv && p.iv(flags + s - 1) != 0) rb.push_back(s);
  Int reversed = bottom_up ? -1 : 1, nrep = static_cast<Int>(internal.size()), nrb = static_cast<Int>(rb.size());
  VTREPT(p.blkptr, lintv, p.intv, lrealv, p.realv, nstg, nout, p.outlets, nullptr, p.blkctl, nullptr, p.rptopt,
         p.idxcl_arg, p.opt, p.wkarea1, p.wkarea2, nullptr, nullptr, nc, reversed, nrep, internal.data(), nrb,
         rb.empty() ? &zero : rb.data(), rxn);
}

// The subcooled-reflux record of a writing, in report units: the subcooled temperature, the
// condenser's subcooling duty, the subcooled liquid's molar enthalpy at the top stage's pressure
// and the reflux flow, with the subcooling scope. Where free water, chemistry or a second liquid
// make the reflux differ from the stage-1 liquid, the liquid and its flow are the ones the solve
// kept (INTV 557; REALV 123, or 126 in the flow form that counts side products). 1 when the
// record is filled, 0 without a subcooling duty.
Int subcooled_record(const Pass& p, const Profiles& c) {
  const Real duty = p.rv(95);
  if (!input::given(duty) || p.nstg < 1 || c.l.size() < 1) return 0;
  const bool treatment = p.free_water || p.chemistry || p.three_phase;
  const bool total = (p.flow1 & 1) || (p.flow2 & 1);
  const RMat xs = treatment ? p.comps(557, 1) : p.comps(123, 1);
  const Real h = xs.cols() >= 1 ? subcooled_enthalpy(p, xs.data()) : p.rmiss;
  auto report = [](Int code, Real si) {
    Int one = 1;
    Real out = si;
    Word label[4]{};
    ZREP_VCONV1(&code, &one, &si, &out, label);
    return out;
  };
  DU_MFRRPT.r(1) = report(22, p.rv(94));
  DU_MFRRPT.r(2) = report(13, duty);
  DU_MFRRPT.r(3) = report(39, h);
  DU_MFRRPT.r(4) = treatment ? report(11, p.rv(total ? 126 : 123)) : c.l(1);
  DU_MFRRPT.i(5) = p.iv(40);
  return 1;
}

// The plots of a set's property table, its columns grouped by what they measure.
void property_plots(Pass& p, Int set, std::vector<Int>& internal, bool bottom_up, const PropertyTable& table) {
  PropertySets named = named_property_sets(p, set);
  Int ncol = table.rowlen - 1, kind = 1, np = static_cast<Int>(internal.size()), nstg = p.nstg, one = 1;
  Int dir = bottom_up ? -1 : 1;
  if (ncol <= 0 || named.n <= 0) return;
  std::vector<Int> plot_of(static_cast<size_t>(ncol)), count(static_cast<size_t>(ncol)), curve_of(static_cast<size_t>(ncol));
  ZREP_PLSAME(&named.n, named.ids.data(), &kind, &ncol, plot_of.data(), curve_of.data(), count.data());
  DU_TRPLOT(&np, internal.data(), table.values.data(), plot_of.data(), &table.rowlen, p.intv, &p.lintv, &set,
            curve_of.data(), &nstg, &dir, &one);
}

// One profile set: the printed stages gathered in order and handed to the profile writer.
void write_set(Pass& p, const Profiles& c, const std::vector<int>& mask, bool bottom_up, Int set, Int forms) {
  const Int n = p.nstg, nc = p.ncl;
  std::vector<Int> stages, internal;
  for (Int s = 1; s <= n; ++s)
    if (mask[static_cast<size_t>(s - 1)] == 1) internal.push_back(s), stages.push_back(bottom_up ? n + 1 - s : s);
  const Int np = static_cast<Int>(internal.size());
  if (np == 0) return;
  auto gather = [&](const RVec& from) {
    std::vector<Real> out(static_cast<size_t>(np), p.rmiss);
    for (Int k = 0; k < np; ++k)
      if (from.size() >= internal[k]) out[static_cast<size_t>(k)] = from(internal[k]);
    return out;
  };
  auto gather_comps = [&](const RMat& m) {
    std::vector<Real> out(static_cast<size_t>(np * nc), p.rmiss);
    for (Int k = 0; k < np; ++k)
      for (Int i = 1; i <= nc && m.cols() >= internal[k]; ++i) out[static_cast<size_t>(k * nc + i - 1)] = m(i, internal[k]);
    return out;
  };
  const auto t = gather(c.t), pr = gather(c.p), hl = gather(c.hl), hv = gather(c.hv), q = gather(p.rduty);
  const auto l = gather(c.l), v = gather(c.v), fl = gather(p.rfeedl), fv = gather(p.rfeedv), fu = gather(p.rfeedu);
  const auto ul = gather(p.rprodl), uv = gather(p.rprodv);
  const auto x = gather_comps(p.comps(123, n)), y = gather_comps(p.comps(126, n));
  const auto k = p.stage_props ? gather_comps(p.rkval) : std::vector<Real>(static_cast<size_t>(np * nc), p.rmiss);
  std::vector<Real> l1, l2, x1, x2;
  if (p.three_phase) {
    l1 = gather(c.l1), l2 = gather(c.l2);
    x1 = gather_comps(p.comps(124, n)), x2 = gather_comps(p.comps(125, n));
  }
  auto or_null = [](const std::vector<Real>& a) { return a.empty() ? nullptr : a.data(); };
  // The five blocks of a basis (liquid, vapour, feed, liquid and vapour product) for the printed stages.
  auto gather_basis = [&](const std::vector<Real>& all) {
    std::vector<Real> out;
    if (all.size() != static_cast<size_t>(5 * n)) return out;
    for (Int b = 0; b < 5; ++b)
      for (Int k = 0; k < np; ++k) out.push_back(all[static_cast<size_t>(b * n + internal[k] - 1)]);
    return out;
  };
  const auto mass = gather_basis(c.mass), stdvol = gather_basis(c.stdvol);
  // Mass fractions of the gathered mole fractions, stage by stage; a stage without its
  // composition stays missing.
  auto mass_fractions = [&](const std::vector<Real>& z) {
    std::vector<Real> out(z.size(), p.rmiss);
    for (Int k = 0; k < np && !z.empty(); ++k) {
      const Real* row = z.data() + k * nc;
      if (std::all_of(row, row + nc, [&](Real v) { return input::given(v); }))
        SHS_MASFRC(row, p.idxcl.data(), &nc, out.data() + k * nc);
    }
    return out;
  };
  const auto mx = mass_fractions(x), my = mass_fractions(y), mx1 = mass_fractions(x1), mx2 = mass_fractions(x2);
  std::vector<Real> sf, su, sh;
  if (!c.solids.empty()) {
    for (Int s : internal) {
      sf.push_back(c.solids[size_t(s - 1)]), su.push_back(c.solid_products[size_t(s - 1)]);
      sh.push_back(c.solid_enthalpy[size_t(s - 1)]);
    }
  }
  // Each set's table lives until the next set lays out its own.
  const Int used = p.scratch.used, needed = p.scratch.needed;
  PropertyTable table;
  if (set > 0) property_table(p, set, internal, stages, table);
  if (table.flag == 1) property_plots(p, set, internal, bottom_up, table);
  Int subcooled = subcooled_record(p, c), nstg = n, direction = bottom_up ? -1 : 1;
  if (forms < 0 || forms > 2) forms = 0;
  for (Int form = forms == 1 ? 1 : 0; form <= (forms == 0 ? 0 : 1) && ZREP_RPT.i(RPT_PAGE_LENGTH) > 0; ++form)
    DU_KOLWRT(&form, &np, &nc, stages.data(), c.labels, t.data(), pr.data(), hl.data(), hv.data(), q.data(), l.data(),
              v.data(), fl.data(), fv.data(), fu.data(), ul.data(), uv.data(), p.idxcl.data(), x.data(), y.data(),
              k.data(), &table.flag, &table.rowlen, table.headings, table.values.data(), or_null(l1), or_null(l2),
              or_null(x1), or_null(x2), c.basis_labels, or_null(mass), or_null(stdvol), mx.data(), my.data(), or_null(mx1),
              or_null(mx2), or_null(sf), or_null(su), or_null(sh), &subcooled, &nstg, &direction);
  if (!p.scratch.exceeded()) p.scratch.used = used, p.scratch.needed = needed;
  rate_based_reports(p, internal, bottom_up);
}

// The second pass: the full-column plots, every stage from the top; the column-targeting
// report then covers every stage too.
void full_column_plots(Pass& p, const Profiles& c) {
  Int n = p.nstg, nc = p.ncl, ialg = p.iv(4), one = 1, zero = 0;
  if (n < 1) return;
  p.profile_dir = 1;
  if (!(p.rptopt[14 - 1] == 1 && p.rptopt[15 - 1] == 1)) {
    p.target_stages.clear();
    for (Int s = 1; s <= n; ++s) p.target_stages.push_back(s);
    p.target_dir = 1;
  }
  const RMat x = p.comps(123, n), y = p.comps(126, n);
  const bool comps = nc >= 1 && x.cols() >= n && y.cols() >= n;
  const RMat x1 = p.three_phase ? p.comps(124, n) : RMat{}, x2 = p.three_phase ? p.comps(125, n) : RMat{};
  const RVec a = p.three_phase ? p.profile(110, n) : RVec{}, b = p.three_phase ? p.profile(111, n) : RVec{};
  const bool three = comps && x1.cols() >= n && x2.cols() >= n && a.size() >= n && b.size() >= n;
  const Real* k = comps && p.stage_props && p.rkval.cols() >= n ? &p.rkval(1, 1) : nullptr;
  DU_RDPLOT(&n, &nc, &ialg, c.t.data(), c.p.data(), c.l.data(), three ? a.data() : nullptr,
            three ? b.data() : nullptr, c.v.data(), comps ? &x(1, 1) : nullptr, three ? &x1(1, 1) : nullptr,
            three ? &x2(1, 1) : nullptr, comps ? &y(1, 1) : nullptr, k, nullptr, nullptr, p.intv, &p.lintv,
            p.idxcl.data(), c.labels, &one, p.blkptr, &zero);
}

}  // namespace

void profiles(Pass& p) {
  if (!p.stage_data) return;
  efficiency_out_of_k(p);
  Profiles c;
  if (!convert_profiles(p, c)) return;
  summary_profiles(p, c);
  title(p);
  std::vector<int> mask(static_cast<size_t>(p.nstg), 0);
  const Int sets = p.iv(251) > 0 ? p.iv(251) : 0;
  for (Int set = sets == 0 ? 0 : 1; set <= sets; ++set) {
    const bool bottom_up = set > 0 && p.list(239, set) == 1;
    select(p, c, set, bottom_up, mask);
    if (set <= 1 && p.hydraulics) {
      p.hydraulic_stages.clear();
      for (Int s = 1; s <= p.nstg; ++s)
        if (mask[static_cast<size_t>(s - 1)] == 1) p.hydraulic_stages.push_back(s);
      p.hydraulic_dir = bottom_up ? -1 : 1;
    }
    if (set <= 1 && !(p.rptopt[14 - 1] == 1 && p.rptopt[15 - 1] == 1)) {
      p.target_stages.clear();
      for (Int s = 1; s <= p.nstg; ++s)
        if (mask[static_cast<size_t>(s - 1)] == 1) p.target_stages.push_back(s);
      p.target_dir = bottom_up ? -1 : 1;
    }
    write_set(p, c, mask, bottom_up, set, set > 0 ? p.list(238, set) : 0);
    p.profile_dir = bottom_up ? -1 : 1;
  }
  if (input::given(p.iv(302)) && p.iv(302) != 0) full_column_plots(p, c);
}

}  // namespace kdx::report
