// Design specifications as a user states them, and the per-specification record the set-up lays
// out from them, for the tests of the function-value routines.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/dms/dms.h"

namespace kdx::test {

// One specification; lists as the user gives them.
struct Spec {
  std::string label;
  Int type = 1, basis = 2, phase = 0, stage = 0;  // stage 0: on product streams
  std::vector<Int> comps;                        // empty: missing (total flow)
  bool comps_missing = false;
  std::vector<std::pair<Int, Int>> products;  // (stage, phase code)
  Int base_kind = 1, base_stage = 0, base_phase = 0;
  Int mode = 0;  // liquid mode of a stage specification of a three-phase column (0 to 3)
  // Property specifications: the two points' property sets and phases, the operator.
  Int set1 = 0, set2 = 0, ph1 = 2, ph2 = 2, op = 0;
  std::vector<Int> base;  // base components (fraction, ratio) or feeds (recovery, ratio kind 3)
  std::vector<std::pair<Int, Int>> base_products;
  Real expected = 0.0;
};

// The specification record of a list of Specs, as the set-up lays it out.
struct SpecRecord {
  Int ns = 0, im = 0;
  std::vector<Int> type, phase, basis, stage, comp, prod, bref, prop, bphs, actv;
  std::vector<Real> value, scale, weight, fval, calc;

  explicit SpecRecord(const std::vector<Spec>& specs) {
    ns = static_cast<Int>(specs.size());
    im = DMS_GLOBAL.i(dmsw::IMISS);
    const size_t n = specs.size();
    comp.assign(n * 8, 0);
    prod.assign(n * 8, 0);
    bref.assign(n * 12, 0);
    prop.assign(n * 15, 0);
    fval.assign(n, -7.0);
    calc.assign(n, -7.0);
    for (size_t i = 0; i < n; ++i) {
      const Spec& s = specs[i];
      type.push_back(s.type);
      phase.push_back(s.phase);
      basis.push_back(s.basis);
      stage.push_back(s.stage > 0 ? s.stage : im);
      bphs.push_back(s.base_phase);
      actv.push_back(1);
      value.push_back(1.0);
      scale.push_back(1.0);
      weight.push_back(1.0);
      auto at = [&](std::vector<Int>& t, Int c) -> Int& { return t[static_cast<size_t>(c - 1) * n + i]; };
      at(comp, 1) = s.comps_missing ? im : static_cast<Int>(s.comps.size());
      for (size_t m = 0; m < s.comps.size(); ++m) at(comp, 2 + static_cast<Int>(m)) = s.comps[m];
      if (s.stage == 0 && !s.products.empty() && (s.type == 1 || s.type == 18 || s.type == 19 || s.type == 26)) {
        at(prod, 1) = s.products[0].first;
        at(prod, 2) = s.products[0].second;
      } else if (s.stage > 0) {
        at(prod, 1) = -s.mode;
      } else {
        at(prod, 1) = static_cast<Int>(s.products.size());
        for (size_t k = 0; k < s.products.size(); ++k) {
          at(prod, 3 + 2 * static_cast<Int>(k)) = s.products[k].first;
          at(prod, 4 + 2 * static_cast<Int>(k)) = s.products[k].second;
        }
      }
      const bool ratio = s.type == 4 || s.type == 24 || s.type == 25 || s.type == 29;
      if (s.type >= 6 && s.type <= 8) {
        at(prop, 1) = s.set1;
        at(prop, 2) = s.set2;
        at(prop, 13) = s.ph1;
        at(prop, 14) = s.ph2;
        at(prop, 15) = s.op;
        // Point 2: base products, or minus its stage.
        at(bref, 1) = s.base_products.empty() ? -s.base_stage : static_cast<Int>(s.base_products.size());
        for (size_t k = 0; k < s.base_products.size(); ++k) {
          at(bref, 1 + 3 * static_cast<Int>(k + 1)) = s.base_products[k].first;
          at(bref, 2 + 3 * static_cast<Int>(k + 1)) = s.base_products[k].second;
        }
      } else if (ratio) {
        at(bref, 2) = s.base_kind;
        if (s.base_kind == 2) {
          at(bref, 1) = static_cast<Int>(s.base_products.size());
          for (size_t k = 0; k < s.base_products.size(); ++k) {
            at(bref, 1 + 3 * static_cast<Int>(k + 1)) = s.base_products[k].first;
            at(bref, 2 + 3 * static_cast<Int>(k + 1)) = s.base_products[k].second;
          }
        } else if (s.base_kind == 3) {
          at(bref, 1) = static_cast<Int>(s.base.size());
          for (size_t k = 0; k < s.base.size(); ++k) at(bref, 1 + 3 * static_cast<Int>(k + 1)) = s.base[k];
        } else {
          at(bref, 1) = s.base_stage;
        }
        at(bref, 3) = im;
      } else {
        at(bref, 1) = static_cast<Int>(s.base.size());
        for (size_t k = 0; k < s.base.size(); ++k) at(bref, 1 + 3 * static_cast<Int>(k + 1)) = s.base[k];
      }
    }
  }
  // Base components of ratio specification i (1-based), for kinds 1 and 2.
  void ratio_base_comps(Int i, const std::vector<Int>& comps) {
    const size_t n = static_cast<size_t>(ns);
    bref[2 * n + static_cast<size_t>(i - 1)] = static_cast<Int>(comps.size());
    for (size_t k = 0; k < comps.size(); ++k) bref[(2 + 3 * (k + 1)) * n + static_cast<size_t>(i - 1)] = comps[k];
  }
};

inline Spec sp(std::string label, Int type, Int basis, Real expected) {
  Spec s;
  s.label = std::move(label);
  s.type = type;
  s.basis = basis;
  s.expected = expected;
  return s;
}
inline Spec at_stage(Spec s, Int stage, Int phase, std::vector<Int> comps) {
  s.stage = stage;
  s.phase = phase;
  s.comps = std::move(comps);
  s.comps_missing = s.comps.empty();
  return s;
}
inline Spec on_products(Spec s, std::vector<std::pair<Int, Int>> prods, std::vector<Int> comps) {
  s.products = std::move(prods);
  s.comps = std::move(comps);
  s.comps_missing = s.comps.empty();
  return s;
}
inline Spec with_base(Spec s, std::vector<Int> base) {
  s.base = std::move(base);
  return s;
}
inline Spec ratio_base_stage(Spec s, Int stage, Int phase) {
  s.base_kind = 1;
  s.base_stage = stage;
  s.base_phase = phase;
  return s;
}
inline Spec ratio_base_feeds(Spec s, std::vector<Int> feeds) {
  s.base_kind = 3;
  s.base = std::move(feeds);
  return s;
}
// A component list given with no entries (not a missing list).
inline Spec no_components(Spec s) {
  s.comps.clear();
  s.comps_missing = false;
  return s;
}
// A property specification: point 1 (set, phase) at the stage or products of the spec; point 2
// (set, phase) at base_stage or base_products, combined by op.
inline Spec property_points(Spec s, Int set1, Int ph1, Int op = 0, Int set2 = 0, Int ph2 = 2, Int base_stage = 0) {
  s.set1 = set1;
  s.ph1 = ph1;
  s.op = op;
  s.set2 = set2;
  s.ph2 = ph2;
  s.base_stage = base_stage;
  return s;
}
// Liquid mode of a stage specification of a three-phase column.
inline Spec in_mode(Spec s, Int mode) {
  s.mode = mode;
  return s;
}

}  // namespace kdx::test
