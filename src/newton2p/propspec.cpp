// Property design specifications (types 6 PROP, 7 PROP-DIFF, 8 PROP-RATIO) of the two-phase
// Newton system. A value is the property of the first property in a set (UPP_UPACKI) for a
// stage phase or summed over product draws; the row compares one value, or the sum, difference,
// product or ratio form of two, with the target. The property sets give values only, so the
// entries are forward differences: each unknown of a stage carrying a value is stepped, the
// stream rebuilt and the set evaluated again.
//
// Inputs: the specification's description (NDS x 15: set, option A and B, phase code of each
// value, operation in column 15), its stage and product lists, the column state. Outputs: the
// residual (op 0 or above 4: (PV1 - t)/S; 1: (PV1 + PV2 - t)/S; 2: (PV1 - PV2 - t)/S; 3:
// (PV1 PV2 - t)/S; 4: (PV1 - PV2 t)/S) and the entries, stage block by stage block (liquid and
// vapour component flows, temperature, liquid and vapour draw ratios, the stage pressure's unknowns
// (its own, or the profile form's top pressure and drops), and on a stage with product draws of a column with solids the solid flows), then
// the target's entry. A liquid draw of a column with solids takes the draw's share of the stage's
// crystals: its stream is one material over the column components and the solids.
// Status: false when such a draw's solids cannot be named to the property sets (no solid list).
// Kept state: none; the residual walk leaves the stored values and the scale in the state.
//
// Where the stored value of a stage cannot serve (a second product draw of one value on the same
// stage: the stage row holds the last draw's value), the draw's own value is evaluated afresh,
// and every draw of the stage adds its differences: the value is their sum.
#include "src/newton2p/propspec.h"

#include <algorithm>
#include <cmath>

#include "engine/dms/dms.h"
#include "engine/du/records.h"
#include "engine/upp/upp.h"
#include "engine/uu/uu.h"
#include "src/records/records.h"
#include "src/records/words.h"
#include "src/shared/property_scales.h"

namespace kdx::cmb {
namespace {

constexpr int kOperation = 15;        // description column of the operation code
constexpr Real kFlowStep = 1.0e-10;   // smallest step of a flow or a draw ratio
constexpr Real kStateStep = 0.01;     // smallest step of a temperature (K)

// One value's property set, its two options (-1 set, 0 clear) and its phase code.
struct Value {
  Int set = 0, opt_a = 0, opt_b = 0, phase = 5;
};

// The unknowns of a stage a value reads, copied so that a step leaves the column untouched.
struct Stage {
  Int j = 0;
  Real T = 0, P = 0, RL = 1, RV = 1;
  std::vector<Real> l, v, s;
};

// A stage location (item false, phase the value's code) or a product draw (item true).
struct Point {
  Int j;
  Int phase;
  bool item;
};

class Spec {
 public:
  Spec(Int k, const Shape& sh, const Lists& ls, const EqState* st) : k_(k), sh_(sh), ls_(ls), st_(st) {}

  Int cell(IVec t, Int c) const {
    const Int at = k_ + sh_.ndspec * (c - 1);
    return t.size() >= at ? t(at) : 0;
  }
  Int op() const { return cell(ls_.dsprop, kOperation); }
  bool two() const { return op() >= 1 && op() <= 4; }
  Value value(int b) const {
    return {cell(ls_.dsprop, b), cell(ls_.dsprop, 2 + b) == 1 ? Int(-1) : Int(0),
            cell(ls_.dsprop, 4 + b) == 1 ? Int(-1) : Int(0), cell(ls_.dsprop, 12 + b)};
  }
  // Product draws of value b (below 1: the value is at a stage).
  Int count(int b) const { return b == 1 ? cell(ls_.dstab1, 1) : cell(ls_.dstab2, 1); }
  // Points of value b on stage j, in list order.
  std::vector<Point> points(int b, Int j) const {
    std::vector<Point> p;
    const Int c = count(b);
    if (c < 1) {
      const Int s = b == 1 ? ls_.dsstage(k_) : -cell(ls_.dstab2, 1);
      if (s == j) p.push_back({j, value(b).phase, false});
      return p;
    }
    for (Int m = 1; m <= c; ++m) {
      const Int s = b == 1 ? cell(ls_.dstab1, 2 * m + 1) : cell(ls_.dstab2, 3 * m + 1);
      const Int ph = b == 1 ? cell(ls_.dstab1, 2 * m + 2) : cell(ls_.dstab2, 3 * m + 2);
      if (s == j) p.push_back({j, ph, true});
    }
    return p;
  }
  // The stages whose unknowns the row reads: those of the first value's list and those of the
  // second's, as the dimensions count them.
  bool carries(Int j) const {
    auto in = [&](int b) {
      const Int c = count(b);
      if (c < 1) return (b == 1 ? ls_.dsstage(k_) : -cell(ls_.dstab2, 1)) == j;
      for (Int m = 1; m <= c; ++m)
        if ((b == 1 ? cell(ls_.dstab1, 2 * m + 1) : cell(ls_.dstab2, 3 * m + 1)) == j) return true;
      return false;
    };
    return in(1) || in(2);
  }
  // Whether stage j's block carries the solid flows: a product draw of either value lies on it in a
  // column with solids (a draw of liquid takes the stage's crystals with it).
  bool solid_entries(Int j) const {
    if (sh_.nsolid <= 0) return false;
    for (int b = 1; b <= 2; ++b)
      if (count(b) >= 1)
        for (const Point& p : points(b, j))
          if (p.item) return true;
    return false;
  }
  // A liquid draw of a column with solids needs the solids' component numbers.
  bool solids_named() const {
    if (sh_.nsolid <= 0 || ls_.solids.size() >= sh_.nsolid) return true;
    for (Int j = 1; j <= sh_.nstg; ++j)
      if (solid_entries(j)) return false;
    return true;
  }

  Stage stage(Int j) const {
    Stage s;
    s.j = j, s.T = st_->T(j), s.P = st_->P(j), s.RL = st_->fL(j), s.RV = st_->fV(j);
    s.l.resize(size_t(sh_.nc)), s.v.resize(size_t(sh_.nc));
    for (Int i = 1; i <= sh_.nc; ++i) s.l[size_t(i - 1)] = st_->l(i, j), s.v[size_t(i - 1)] = st_->v(i, j);
    if (sh_.nsolid > 0 && st_->s.rows() >= sh_.nsolid && st_->s.cols() >= j)
      for (Int k = 1; k <= sh_.nsolid; ++k) s.s.push_back(st_->s(k, j));
    return s;
  }

  // The property of value d at point p with the stage's unknowns s: the stream of the point
  // (flow, vapour fraction, composition) handed to the property sets.
  Real evaluate(const Value& d, const Point& p, const Stage& s) const {
    const Int nc = sh_.nc, n = sh_.nstg, ncomp = DMS_NCOMP.i(dmsw::NCOMP);
    Real L = 0, V = 0;
    for (Int i = 0; i < nc; ++i) L += s.l[size_t(i)], V += s.v[size_t(i)];
    std::vector<Real> x(size_t(nc), 0.0), y(size_t(nc), 0.0);
    for (Int i = 0; i < nc; ++i) {
      if (L > 0.0) x[size_t(i)] = s.l[size_t(i)] / L;
      if (V > 0.0) y[size_t(i)] = s.v[size_t(i)] / V;
    }
    // The liquid of the bottom stage and the vapour of stage 1 leave whole.
    const Real gl = s.j == n ? 1.0 : s.RL, gv = s.j == 1 ? 1.0 : s.RV;
    Real flow = 0, vf = 0;
    std::vector<Real> z(size_t(nc), 0.0);
    std::vector<Int> list(ls_.complist.data(), ls_.complist.data() + nc);
    if (p.phase == 1) {
      flow = p.item ? (s.j == 1 ? 1.0 : s.RV - 1.0) * V : gv * V, vf = 1.0, z = y;
    } else if (p.phase == 2 || p.item) {
      const Real g = p.item ? (s.j == n ? 1.0 : s.RL - 1.0) : gl;
      flow = g * L, vf = 0.0, z = x;
      // A liquid draw takes its share of the stage's crystals: one material over the column
      // components and the solids, its flow the liquid's and the crystals' together.
      if (p.item && !s.s.empty() && ls_.solids.size() >= Int(s.s.size())) {
        Real crystals = 0.0;
        std::vector<Real> q;
        for (Real c : s.s) crystals += q.emplace_back(g * std::max(c, 0.0));
        const Real whole = flow + crystals;
        for (Real& c : z) c = whole > 0.0 ? c * flow / whole : 0.0;
        for (size_t k = 0; k < q.size(); ++k) {
          z.push_back(whole > 0.0 ? q[k] / whole : 0.0);
          list.push_back(ls_.solids(Int(k + 1)));
        }
        flow = whole;
      }
    } else {
      const Real fv = gv * V, fl = gl * L;
      flow = fv + fl, vf = flow > 0.0 ? fv / flow : 0.0;
      for (Int i = 0; i < nc; ++i) z[size_t(i)] = y[size_t(i)] * vf + x[size_t(i)] * (1.0 - vf);
    }
    const Int ncol = Int(list.size());
    // The stream can describe no more components than the simulation has.
    if (ncol > ncomp) return DMS_RGLOB.r(dmsw::RMISS);
    x.resize(size_t(ncol), 0.0), y.resize(size_t(ncol), 0.0);
    // Stream work vector: the total flow behind the components, words after it at 1, the
    // composition area after them.
    std::vector<Real> stream(size_t(4 * ncomp + 9), 0.0);
    for (Int w = ncomp + 2; w <= ncomp + 9; ++w) stream[size_t(w - 1)] = 1.0;
    stream[size_t(ncomp)] = flow;
    std::copy(z.begin(), z.end(), stream.begin() + ncomp + 9);
    const Int three = 3, one = 1, minus = -1, zero = 0, two = 2, imiss = DMS_GLOBAL.i(dmsw::IMISS);
    const Int level = UU_KDXRC1.i(uurc1::LEVEL), plevel = UU_KDXRC1.i(uurc1::PLEVEL);
    const Real lf = 1.0 - vf, unit = 1.0, nil = 0.0, rmiss = DMS_RGLOB.r(dmsw::RMISS);
    const Int* opt = st_->popt.size() >= 6 * s.j ? &st_->popt(6 * (s.j - 1) + 1) : nullptr;
    Int w8 = 0, w25 = 0;
    Real result = rmiss, w41 = 0, w42 = 0, text[3] = {0, 0, 0};
    Word last{};
    UPP_UPACKI(&three, &one, &d.set, &d.opt_a, &d.opt_b, &one, &one, &w8, &minus, &one, &s.T, &s.P, &vf, &lf, &unit,
               &nil, stream.data(), &zero, &one, &one, &one, opt, &two, &two, &w25, &imiss, &rmiss, &level, &plevel,
               &ncol, list.data(), stream.data() + ncomp + 9, x.data(), &nil, &nil, y.data(), &nil, text, &one,
               &result, &w41, &w42, &last);
    return result;
  }

  // Value b summed over its points, each point's own value stored at its stage's row.
  Real value_of(int b, RMat stored) const {
    Real sum = 0;
    for (Int j = 1; j <= sh_.nstg; ++j)
      for (const Point& p : points(b, j)) {
        const Real v = evaluate(value(b), p, stage(j));
        if (stored.rows() >= j && stored.cols() >= k_) stored(j, k_) = v;
        sum += v;
      }
    return sum;
  }

  // The specification's scale, from the solve's working copy (the input is left as given).
  Real scale() const {
    const Real miss = DMS_RGLOB.r(dmsw::RMISS);
    return property_scale(st_->dsscale.size() >= k_ ? st_->dsscale(k_) : miss, st_->dst(k_), miss);
  }

  Real residual() const {
    for (RMat m : {st_->dsv1, st_->dsv2})
      if (m.cols() >= k_)
        for (Int j = 1; j <= m.rows(); ++j) m(j, k_) = 0.0;
    const Real pv1 = value_of(1, st_->dsv1), pv2 = two() ? value_of(2, st_->dsv2) : 0.0;
    if (st_->dspv1.size() >= k_) st_->dspv1(k_) = pv1;
    if (st_->dspv2.size() >= k_) st_->dspv2(k_) = pv2;
    const Real t = st_->dst(k_), s = scale();
    switch (op()) {
      case 1: return (pv1 + pv2 - t) / s;
      case 2: return (pv1 - pv2 - t) / s;
      case 3: return (pv1 * pv2 - t) / s;
      case 4: return (pv1 - pv2 * t) / s;
      default: return (pv1 - t) / s;
    }
  }

  // Differences of value b's points on stage j, added into the stage block with the weight w:
  // the block's liquid flows, vapour flows, temperature, liquid and vapour draw ratios, pressure,
  // and the solid flows (which move a liquid draw's crystals alone).
  void differences(int b, Int j, Real w, std::vector<Real>& blk) const {
    const std::vector<Point> pts = points(b, j);
    if (pts.empty() || w == 0.0) return;
    const Value d = value(b);
    const Real rel = DU_RDREA4.r(14), r = rel > 0.0 && rel < 1.0 ? rel : 0.0;
    const RMat stored = b == 1 ? st_->dsv1 : st_->dsv2;
    const Int nc = sh_.nc, n = sh_.nstg;
    for (size_t q = 0; q < pts.size(); ++q) {
      const Point& p = pts[q];
      Stage s = stage(j);
      // The stage row holds the value of the stage's last point of the list.
      const bool last = q + 1 == pts.size();
      const Real v0 = last && stored.rows() >= j && stored.cols() >= k_ ? stored(j, k_) : evaluate(d, p, s);
      size_t e = 0;
      auto step = [&](Real& u, Real h, bool on) {
        if (on) {
          const Real keep = u;
          u = keep + h;
          blk[e] += w * (evaluate(d, p, s) - v0) / h;
          u = keep;
        }
        ++e;
      };
      for (Int i = 1; i <= nc; ++i)
        if (ls_.compcode(i) <= 0) {
          Real& f = s.l[size_t(i - 1)];
          step(f, std::max(r * f, kFlowStep), p.phase != 1);
        }
      for (Int i = 1; i <= nc; ++i)
        if (ls_.compcode(i) >= 0) {
          Real& f = s.v[size_t(i - 1)];
          step(f, std::max(r * f, kFlowStep), p.phase != 2);
        }
      step(s.T, std::max(r * s.T, kStateStep), true);
      if (j < n) step(s.RL, std::max(r * s.RL, kFlowStep), p.phase != 1);
      if (j > 1) step(s.RV, std::max(r * s.RV, kFlowStep), p.phase != 2);
      if (pressures()) step(s.P, std::max(r * s.P, kStateStep), true);
      if (solid_entries(j))
        for (Int k = 1; k <= sh_.nsolid; ++k) {
          if (size_t(k) > s.s.size()) {
            ++e;
            continue;
          }
          Real& f = s.s[size_t(k - 1)];
          step(f, std::max(r * std::fabs(f), kFlowStep), p.item && p.phase != 1);
        }
    }
  }

  // Entries of stage j's block: the unknowns in the stage's order, their values in the Jacobian
  // walk (the second value combined by the operation, component entries times the flow
  // transform's factor, the temperature entry per scaled temperature, all over the scale).
  void block(Int j, bool values, const Positions& pos, std::vector<std::pair<Int, Real>>& out) const {
    const Int nc = sh_.nc, n = sh_.nstg;
    std::vector<Int> cols;
    std::vector<Real> flow;
    for (Int i = 1; i <= nc; ++i)
      if (ls_.compcode(i) <= 0) cols.push_back(pos.of(K::CLIQ, j, i)), flow.push_back(values ? st_->l(i, j) : 0.0);
    for (Int i = 1; i <= nc; ++i)
      if (ls_.compcode(i) >= 0) cols.push_back(pos.of(K::CVAP, j, i)), flow.push_back(values ? st_->v(i, j) : 0.0);
    const size_t ncf = cols.size();
    cols.push_back(pos.of(K::TEMP, j));
    if (j < n) cols.push_back(pos.of(K::LSDR, j));
    if (j > 1) cols.push_back(pos.of(K::VSDR, j));
    // (the stage pressure follows the draw ratios, the solid flows the pressure; one difference
    // of the stage pressure, whose slope the profile form spreads onto its unknowns)
    const size_t at_p = cols.size();
    PressureSpread spread = pressure_spread(sh_, pos, j);
    // (every stage below the top carries the drop unknown's entry, stage 2 of a profile with a
    // condenser drop at its slope of 0)
    if (sh_.pv[1] && sh_.pv[4] && sh_.ipk != 1 && j == 2)
      spread.add(pos.of(K::PDROP_SC, 0, variable(12) ? 12 : 13), 0.0);
    if (pressures()) cols.push_back(0);
    if (solid_entries(j))
      for (Int k = 1; k <= sh_.nsolid; ++k) cols.push_back(pos.of(K::CSLD, j, k));
    std::vector<Real> blk(cols.size(), 0.0);
    if (values) {
      const Real pv1 = st_->dspv1.size() >= k_ ? st_->dspv1(k_) : 0.0;
      const Real pv2 = st_->dspv2.size() >= k_ ? st_->dspv2(k_) : 0.0, t = st_->dst(k_);
      const Int o = op();
      differences(1, j, o == 3 ? pv2 : 1.0, blk);
      if (two()) differences(2, j, o == 2 ? -1.0 : o == 4 ? -t : o == 3 ? pv1 : 1.0, blk);
      const Int tr = KDXR_RDREA6.i(rdrea6::XFORM);
      for (size_t e = 0; e < ncf; ++e) {
        const Int c = cols[e];
        const Real f = flow[e];
        if (tr == 1) blk[e] *= st_->X.size() >= c ? 2.0 * st_->X(c) : 2.0 * std::sqrt(std::max(f, 0.0));
        else if (tr == 2) blk[e] *= f;
      }
      blk[ncf] /= DU_RDREA4.r(5);
      if (pressures()) blk[at_p] *= DU_RDREA4.r(15);
      const Real s = scale();
      for (Real& b : blk) b /= s;
    }
    for (size_t e = 0; e < cols.size(); ++e) {
      if (pressures() && e == at_p)
        for (Int q = 0; q < spread.n; ++q) out.emplace_back(spread.col[q], spread.f[q] * blk[e]);
      else
        out.emplace_back(cols[e], blk[e]);
    }
  }

  // Entry of the target when it is an unknown: -1, or minus the second value for the ratio form;
  // the target's unknown is the target over the scale, so the scale cancels.
  Real target_entry() const {
    if (op() == 4) return st_->dspv2.size() >= k_ ? -st_->dspv2(k_) : 0.0;
    return -1.0;
  }

  // The stage pressures are unknowns, of their own or on the profile form's line.
  bool pressures() const { return sh_.pv[6]; }

  bool built() const { return solids_named(); }

 private:
  Int k_;
  const Shape& sh_;
  const Lists& ls_;
  const EqState* st_;
};

}  // namespace

bool property_spec(PropertyPass pass, Int k, const Shape& sh, const Lists& ls, const Positions& pos,
                   const EqState* st, Real& residual, std::vector<std::pair<Int, Real>>& entries) {
  const Spec sp(k, sh, ls, st);
  if (pass != PropertyPass::Pattern && !sp.built()) return false;
  if (pass == PropertyPass::Residual) residual = sp.residual();
  const bool values = pass == PropertyPass::Jacobian;
  for (Int j = 1; j <= sh.nstg; ++j)
    if (sp.carries(j)) sp.block(j, values, pos, entries);
  if (ls.dsvar.size() >= k && ls.dsvar(k) == 2) entries.emplace_back(pos.of(K::DSVAR, 0, k), values ? sp.target_entry() : 0.0);
  return true;
}

}  // namespace kdx::cmb
