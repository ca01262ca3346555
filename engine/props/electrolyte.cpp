// Aqueous electrolyte chemistry: the speciation of a liquid and the apparent-component liquid
// (fugacities, enthalpy, entropy) that the column and the flashes see.
//
// Speciation solves, in the logarithms y = ln n of the true species amounts, the mass-action
// laws of the active reactions and saturated salts together with the conservation of every
// quantity the reactions leave unchanged (the left null space of the stoichiometry, which holds
// the element and charge balances), so that a solution balances by construction and by residual.
// The conserved quantities are taken as each apparent component's total over its carriers and
// the charge, each row measured against its own terms, so that a trace solute converges as
// tightly as the water. The Jacobian carries the ionic (Davies) activity coefficients' slopes;
// the molecular species' coefficients are lagged one Newton step.
// Salts enter by an active set: a salt is added where the liquid is supersaturated and dropped
// where its solid amount would turn negative.
#include "engine/props/electrolyte.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

#include "engine/props/mixdata.h"

namespace kdx::props {

double LnK::operator()(double T) const { return a + b / T + c * std::log(T) + d * T; }
double LnK::dT(double T) const { return -b / (T * T) + c / T + d; }

namespace {

std::string upper(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// The engine's ions, their weights from their formulas (the databank's atomic weights, so that a
// dissociation of the databank's molecules keeps mass).
const std::vector<Ion>& known_ions() {
  static const std::vector<Ion> ions = [] {
    const struct {
      const char* name;
      int charge;
      const char* formula;
    } table[] = {
        {"H+", 1, "H"},      {"OH-", -1, "OH"},     {"NH4+", 1, "NH4"},   {"HS-", -1, "HS"},
        {"S--", -2, "S"},    {"HCO3-", -1, "HCO3"}, {"CO3--", -2, "CO3"}, {"NH2COO-", -1, "NH2COO"},
        {"NA+", 1, "Na"},    {"CL-", -1, "Cl"},     {"K+", 1, "K"},       {"CA++", 2, "Ca"},
        {"SO4--", -2, "SO4"}, {"HSO4-", -1, "HSO4"},
    };
    std::vector<Ion> out;
    for (const auto& t : table) out.push_back({t.name, t.charge, detail::formula_weight(t.formula)});
    return out;
  }();
  return ions;
}
}  // namespace

const Ion* find_ion(const std::string& name) {
  const std::string u = upper(name);
  for (const Ion& i : known_ions())
    if (u == i.name) return &i;
  return nullptr;
}

double debye_huckel_a(double T) {
  // The Malmberg-Maryott cubic (fitted from 0 to 100 C) follows the saturated liquid to some
  // 200 C (34.1 there, 34.5 measured), then falls away and turns negative near 400 C; a flash or a
  // column's first profile asks for liquids far hotter. Past 200 C the dielectric constant decays
  // exponentially from the cubic's value and slope there (19.3 at 300 C, 20.4 measured), and is
  // held from water's critical temperature on: A stays finite, smooth and of the liquid's size at
  // any temperature a trial state reaches.
  const double t = std::clamp(T - 273.15, -50.0, 374.0);
  const auto cubic = [](double u) { return 87.740 - 0.40008 * u + 9.398e-4 * u * u - 1.410e-6 * u * u * u; };
  constexpr double kTop = 200.0, kSlope = -0.40008 + 2 * 9.398e-4 * kTop - 3 * 1.410e-6 * kTop * kTop;
  const double eps = t <= kTop ? cubic(t) : cubic(kTop) * std::exp(kSlope / cubic(kTop) * (t - kTop));
  // Water density, g/cm3 (Kell's form is not needed at the accuracy of the Davies law).
  const double rho = 1.0 - 4.5e-6 * (t - 4.0) * (t - 4.0);
  return 1.82483e6 * std::sqrt(std::max(rho, 0.5)) / std::pow(eps * T, 1.5);
}

namespace {
// The Davies law at a given Debye-Hueckel A: the speciation evaluates it at one temperature many
// times over.
double davies_at(double A, int z, double I) {
  if (z == 0 || I <= 0) return 0.0;
  const double s = std::sqrt(I);
  return -std::log(10.0) * A * z * z * (s / (1.0 + s) - 0.3 * I);
}
}  // namespace

double davies_lngamma(int z, double I, double T) {
  if (z == 0 || I <= 0) return 0.0;
  return davies_at(debye_huckel_a(T), z, I);
}

namespace detail {

// A chemistry compiled against a mixture's component list.
struct ElecData {
  Chemistry chem;
  int nc = 0, ns = 0, nr = 0, nsalt = 0, water = -1;
  double mw_water = 18.015;
  double ln_molal = std::log(1000.0 / 18.015);  // ln (1000/MW_w): mole fraction to molality
  std::vector<std::string> names;
  std::vector<int> charge;
  std::vector<double> mw;
  std::vector<double> nu;      // ns x (nr + nsalt), column-major
  std::vector<LnK> lnk;        // nr + nsalt
  std::vector<int> henry;      // per component: index into chem.henry, -1 none
  // The least-squares reading of a speciation's extents: the stoichiometry with the solids.
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd> extents;
  // The speciation's structure (active species, rows and the conservation tableau) depends on
  // nothing but the chemistry and its pattern: which species are present, which of them are
  // components the liquid holds, and which salts are saturated. It is computed the same way
  // whenever it is met and kept here by that pattern so that it is computed once.
  struct Pattern {
    std::vector<int> sp;      // active species
    std::vector<int> rows;    // active reactions then saturated salts (row numbers into nu)
    std::vector<int> solids;  // saturated salts
    std::vector<std::vector<std::pair<int, double>>> terms;  // per row: (active species, nu != 0)
    Eigen::MatrixXd C;        // conservation rows over [species, solids]
  };
  mutable std::mutex patterns_lock;
  mutable std::map<std::string, std::shared_ptr<const Pattern>> patterns;
};

}  // namespace detail

using detail::ElecData;
using detail::MixtureData;

namespace {

struct Work {
  const MixtureData& m;
  const ElecData& e;
  double T;
  std::vector<double> n0;
  std::vector<char> present;   // species
  std::vector<char> rx;        // reactions active
  std::vector<char> salt;      // salts saturated
  // What depends on T alone: the Debye-Hueckel A, ln K of each reaction and salt with the size
  // of its terms, and the molecular model's ln gamma in pure water (activity methods).
  double dh_a = 0;
  std::vector<double> lnk, lnk_mag, lref;
  mutable std::vector<double> x, la, dlng, dI;  // scratch of gammas, residual and jacobian

  Work(const MixtureData& md, const ElecData& ed, double t) : m(md), e(ed), T(t), dh_a(debye_huckel_a(t)) {
    const double lnT = std::log(T);
    for (const LnK& k : e.lnk) {
      lnk.push_back(k(T));
      lnk_mag.push_back(std::fabs(k.a) + std::fabs(k.b / T) + std::fabs(k.c * lnT) + std::fabs(k.d * T));
    }
    if (m.activity()) {
      std::vector<double> ref(size_t(e.nc), 0.0);
      ref[size_t(e.water)] = 1.0;
      lref.assign(size_t(e.nc), 0.0);
      detail::activity(m, T, ref.data(), lref.data(), nullptr, nullptr);
    }
  }
};

double nu_of(const ElecData& e, int i, int r) { return e.nu[size_t(r) * e.ns + i]; }

// Which species and reactions can exist: those reached from the apparent species present by
// reactions one side of which is wholly present.
void closure(Work& w) {
  const ElecData& e = w.e;
  w.present.assign(e.ns, 0);
  for (int i = 0; i < e.nc; ++i) w.present[i] = w.n0[i] > 0;
  bool changed = true;
  while (changed) {
    changed = false;
    for (int r = 0; r < e.nr; ++r) {
      bool lhs = true, rhs = true;
      for (int i = 0; i < e.ns; ++i) {
        const double v = nu_of(e, i, r);
        if (v < 0 && !w.present[i]) lhs = false;
        if (v > 0 && !w.present[i]) rhs = false;
      }
      if (!lhs && !rhs) continue;
      for (int i = 0; i < e.ns; ++i)
        if (nu_of(e, i, r) != 0 && !w.present[i]) w.present[i] = 1, changed = true;
    }
  }
  w.rx.assign(e.nr, 0);
  for (int r = 0; r < e.nr; ++r) {
    bool all = true;
    for (int i = 0; i < e.ns; ++i)
      if (nu_of(e, i, r) != 0 && !w.present[i]) all = false;
    w.rx[r] = all;
  }
  w.salt.assign(e.nsalt, 0);
}

// Activity coefficients of every species at true amounts n, for activities a = x gamma (water)
// and a = x (1000/MW_w) gamma (solutes and ions: the molality scale at infinite dilution in
// water, on mole fractions so that the ideal part obeys Gibbs-Duhem). Ions by Davies; water
// carries the Davies law's own osmotic term, from the excess Gibbs energy W Phi(I) with
// W the kilograms of water, so that the whole obeys Gibbs-Duhem. Molecular species keep the
// mixture's model over the molecular species, the solutes referred to infinite dilution in
// water; lngx receives that model's mole-fraction scale (for their fugacities).
void gammas(const Work& w, const std::vector<double>& n, std::vector<double>& lng, std::vector<double>& lngx,
            double& I) {
  const ElecData& e = w.e;
  const double kgw = n[e.water] * e.mw_water / 1000.0;  // thousands of kg of water
  I = 0;
  for (int i = e.nc; i < e.ns; ++i) I += 0.5 * n[i] / kgw * e.charge[i] * e.charge[i];
  lng.assign(e.ns, 0.0);
  lngx.assign(e.nc, 0.0);
  for (int i = e.nc; i < e.ns; ++i) lng[i] = davies_at(w.dh_a, e.charge[i], I);
  if (I > 0) {
    // ln gamma_w = (MW_w/1000) 2 (int_0^I f - I f(I)), f the Davies law per unit z^2.
    const double alpha = std::log(10.0) * w.dh_a, r = std::sqrt(I);
    const double f = davies_at(w.dh_a, 1, I);
    const double intf = -alpha * (I - 2 * r + 2 * std::log1p(r) - 0.15 * I * I);
    lng[e.water] = e.mw_water / 1000.0 * 2.0 * (intf - I * f);
  }
  if (!w.m.activity()) return;
  std::vector<double>& x = w.x;
  x.resize(size_t(e.nc));
  double s = 0;
  for (int i = 0; i < e.nc; ++i) s += n[i];
  for (int i = 0; i < e.nc; ++i) x[i] = n[i] / s;
  detail::activity(w.m, w.T, x.data(), lngx.data(), nullptr, nullptr);
  for (int i = 0; i < e.nc; ++i) lng[i] += i == e.water ? lngx[i] : lngx[i] - w.lref[i];
}

// ln activity of species i.
double ln_act(const ElecData& e, const std::vector<double>& n, const std::vector<double>& lng, double ntot, int i) {
  const double lx = std::log(std::max(n[i], 1e-300) / ntot);
  return i == e.water ? lx + lng[i] : lx + e.ln_molal + lng[i];
}

using Pattern = ElecData::Pattern;

// A system to solve: its pattern's structure and the conserved totals of the liquid at hand.
struct System {
  std::shared_ptr<const Pattern> pat;
  const std::vector<int>& sp;
  const std::vector<int>& rows;
  const std::vector<int>& solids;
  const std::vector<std::vector<std::pair<int, double>>>& terms;
  const Eigen::MatrixXd& C;
  Eigen::VectorXd b;
  explicit System(std::shared_ptr<const Pattern> p)
      : pat(std::move(p)), sp(pat->sp), rows(pat->rows), solids(pat->solids), terms(pat->terms), C(pat->C) {}
};

// The conserved quantities in tableau form: rows reduced on pivot columns chosen among the apparent
// components the liquid holds first, so that each such row is that component's total over its
// carriers (an element-like balance) and the rest are charge-like. A row of a trace solute then
// weighs as much as the water's in the merit and the tests: the Newton step is the same for any
// basis of the rows, their scale is not.
Eigen::MatrixXd speciation_tableau(const Work& w, const Pattern& s, const Eigen::MatrixXd& K) {
  const ElecData& e = w.e;
  const int na = int(s.sp.size()), ncol = int(K.cols());
  std::vector<int> order;
  for (int a = 0; a < na; ++a)
    if (s.sp[a] < e.nc && w.n0[s.sp[a]] > 0) order.push_back(a);
  for (int a = 0; a < na; ++a)
    if (!(s.sp[a] < e.nc && w.n0[s.sp[a]] > 0)) order.push_back(a);
  for (int c = na; c < ncol; ++c) order.push_back(c);
  std::vector<int> piv;
  for (int c : order) {
    if (Eigen::Index(piv.size()) == K.rows()) break;
    Eigen::MatrixXd P(K.rows(), Eigen::Index(piv.size() + 1));
    for (size_t k = 0; k < piv.size(); ++k) P.col(Eigen::Index(k)) = K.col(piv[k]);
    P.col(P.cols() - 1) = K.col(c);
    Eigen::FullPivLU<Eigen::MatrixXd> lu(P);
    lu.setThreshold(1e-10);
    if (lu.rank() == P.cols()) piv.push_back(c);
  }
  if (Eigen::Index(piv.size()) != K.rows()) return K;
  Eigen::MatrixXd P(K.rows(), K.rows());
  for (size_t k = 0; k < piv.size(); ++k) P.col(Eigen::Index(k)) = K.col(piv[k]);
  Eigen::MatrixXd C = P.fullPivLu().solve(K);
  for (Eigen::Index i = 0; i < C.size(); ++i)
    if (std::fabs(C.data()[i]) < 1e-12) C.data()[i] = 0.0;
  return C;
}

// The structure of the system: it reads the chemistry, the species present, the reactions active
// (themselves given by the species present), the salts saturated and which components the liquid
// holds, and nothing else; pattern_key spells out exactly those.
std::shared_ptr<const Pattern> make_pattern(const Work& w) {
  const ElecData& e = w.e;
  auto p = std::make_shared<Pattern>();
  Pattern& s = *p;
  for (int i = 0; i < e.ns; ++i)
    if (w.present[i]) s.sp.push_back(i);
  for (int r = 0; r < e.nr; ++r)
    if (w.rx[r]) s.rows.push_back(r);
  for (int k = 0; k < e.nsalt; ++k)
    if (w.salt[k]) s.solids.push_back(k), s.rows.push_back(e.nr + k);
  const int na = int(s.sp.size()), nq = int(s.solids.size());
  s.terms.resize(s.rows.size());
  for (size_t c = 0; c < s.rows.size(); ++c)
    for (int a = 0; a < na; ++a)
      if (const double nu = nu_of(e, s.sp[a], s.rows[c]); nu != 0) s.terms[c].emplace_back(a, nu);
  Eigen::MatrixXd N = Eigen::MatrixXd::Zero(na + nq, Eigen::Index(s.rows.size()));
  for (size_t c = 0; c < s.rows.size(); ++c) {
    for (int a = 0; a < na; ++a) N(a, Eigen::Index(c)) = nu_of(e, s.sp[a], s.rows[c]);
  }
  for (int q = 0; q < nq; ++q) N(na + q, Eigen::Index(s.rows.size() - nq + q)) = -1.0;  // the solid dissolves
  if (N.cols() == 0) {
    s.C = Eigen::MatrixXd::Identity(na + nq, na + nq);
  } else {
    Eigen::FullPivLU<Eigen::MatrixXd> lu(N.transpose());
    s.C = speciation_tableau(w, s, lu.kernel().transpose());
  }
  return p;
}

// Per species: absent, a component the liquid holds, or present otherwise; then per salt whether
// it is saturated.
std::string pattern_key(const Work& w) {
  const ElecData& e = w.e;
  std::string key(size_t(e.ns + e.nsalt), '0');
  for (int i = 0; i < e.ns; ++i)
    if (w.present[i]) key[size_t(i)] = i < e.nc && w.n0[i] > 0 ? '1' : '2';
  for (int k = 0; k < e.nsalt; ++k)
    if (w.salt[k]) key[size_t(e.ns + k)] = '1';
  return key;
}

System build(const Work& w) {
  const ElecData& e = w.e;
  const std::string key = pattern_key(w);
  std::shared_ptr<const Pattern> p;
  {
    std::lock_guard<std::mutex> lock(e.patterns_lock);
    if (auto it = e.patterns.find(key); it != e.patterns.end()) p = it->second;
  }
  if (!p) {
    p = make_pattern(w);
    std::lock_guard<std::mutex> lock(e.patterns_lock);
    if (e.patterns.size() < 4096) e.patterns.emplace(key, p);
  }
  System s(std::move(p));
  const int na = int(s.sp.size());
  s.b = Eigen::VectorXd::Zero(s.C.rows());
  for (Eigen::Index j = 0; j < s.C.rows(); ++j)
    for (int a = 0; a < na; ++a)
      if (s.sp[a] < e.nc) s.b(j) += s.C(j, a) * w.n0[s.sp[a]];
  return s;
}

// The size of the terms of conservation row j at n and sol: what its residual is measured against.
void speciation_row_sizes(const Work& w, const System& s, const std::vector<double>& n, const std::vector<double>& sol,
                          std::vector<double>& out) {
  const int na = int(s.sp.size()), nq = int(s.solids.size());
  double total = 0;
  for (int i = 0; i < w.e.nc; ++i) total += w.n0[i];
  out.resize(size_t(s.C.rows()));
  for (Eigen::Index j = 0; j < s.C.rows(); ++j) {
    double mag = std::fabs(s.b(j));
    for (int a = 0; a < na; ++a) mag += std::fabs(s.C(j, a) * n[s.sp[a]]);
    for (int q = 0; q < nq; ++q) mag += std::fabs(s.C(j, na + q) * sol[s.solids[q]]);
    out[size_t(j)] = std::max(mag, 1e-250 * total);
  }
}

// Residuals of the system at species amounts n and solids sol, the conservation rows divided by
// the sizes given; conv says whether every row meets its tolerance (relative to the round-off of
// its own terms: a mass-action row's logarithms reach some hundreds at high temperatures).
void residual(const Work& w, const System& s, const std::vector<double>& n, const std::vector<double>& sol,
              const std::vector<double>& lng, const std::vector<double>& size, bool* conv, Eigen::VectorXd& F) {
  const ElecData& e = w.e;
  const int na = int(s.sp.size()), nq = int(s.solids.size());
  const int nrow = int(s.rows.size());
  F.resize(nrow + s.C.rows());
  double ntot = 0;
  for (int i = 0; i < e.ns; ++i) ntot += n[i];
  std::vector<double>& la = w.la;
  la.resize(size_t(na));
  for (int a = 0; a < na; ++a) la[size_t(a)] = ln_act(e, n, lng, ntot, s.sp[a]);
  bool ok = true;
  for (int c = 0; c < nrow; ++c) {
    const int r = s.rows[c];
    double v = w.lnk[size_t(r)], mag = w.lnk_mag[size_t(r)];
    for (const auto& [a, nu] : s.terms[size_t(c)]) {
      v -= nu * la[size_t(a)];
      mag += std::fabs(nu * la[size_t(a)]);
    }
    F(c) = v;
    if (!(std::fabs(v) <= std::max(1e-13, 1e-14 * mag))) ok = false;
  }
  for (Eigen::Index j = 0; j < s.C.rows(); ++j) {
    double v = -s.b(j), mag = std::fabs(s.b(j));
    for (int a = 0; a < na; ++a) v += s.C(j, a) * n[s.sp[a]], mag += std::fabs(s.C(j, a) * n[s.sp[a]]);
    for (int q = 0; q < nq; ++q) v += s.C(j, na + q) * sol[s.solids[q]], mag += std::fabs(s.C(j, na + q) * sol[s.solids[q]]);
    F(nrow + j) = v / size[size_t(j)];
    if (!(std::fabs(v) <= 1e-13 * mag)) ok = false;
  }
  if (conv) *conv = ok;
}

void jacobian(const Work& w, const System& s, const std::vector<double>& n, const std::vector<double>& size,
              Eigen::MatrixXd& J) {
  const ElecData& e = w.e;
  const int na = int(s.sp.size()), nq = int(s.solids.size()), nrow = int(s.rows.size());
  J.setZero(nrow + s.C.rows(), na + nq);
  double ntot = 0;
  for (int i = 0; i < e.ns; ++i) ntot += n[i];
  // The Davies law's share: ln gamma of an ion is -alpha z^2 g(I), water's (MW_w/1000) 2 I alpha
  // g'(I) per unit of I, with g = sqrt(I)/(1 + sqrt(I)) - 0.3 I; I moves with each ion's amount
  // and against the water's (its kilograms). At ionic strengths of some molal the lagged
  // coefficients alone leave the step no descent.
  const double kgw = n[e.water] * e.mw_water / 1000.0;
  double I = 0;
  for (int i = e.nc; i < e.ns; ++i) I += 0.5 * n[i] / kgw * e.charge[i] * e.charge[i];
  std::vector<double>&dlng = w.dlng, &dI = w.dI;  // d ln gamma/dI, dI/dy
  dlng.assign(size_t(e.ns), 0.0);
  dI.assign(size_t(na), 0.0);
  if (I > 0) {
    const double alpha = std::log(10.0) * w.dh_a, r = std::sqrt(I);
    const double dg = 1.0 / (2.0 * r * (1.0 + r) * (1.0 + r)) - 0.3;
    for (int i = e.nc; i < e.ns; ++i) dlng[size_t(i)] = -alpha * e.charge[i] * e.charge[i] * dg;
    dlng[size_t(e.water)] = e.mw_water / 1000.0 * 2.0 * I * alpha * dg;
    for (int k = 0; k < na; ++k) {
      const int i = s.sp[k];
      dI[size_t(k)] = i == e.water ? -I : i >= e.nc ? 0.5 * n[i] / kgw * e.charge[i] * e.charge[i] : 0.0;
    }
  }
  for (int c = 0; c < nrow; ++c) {
    for (const auto& [a, nu] : s.terms[size_t(c)]) {
      for (int k = 0; k < na; ++k)
        J(c, k) -= nu * ((k == a ? 1.0 : 0.0) - n[s.sp[k]] / ntot + dlng[size_t(s.sp[a])] * dI[size_t(k)]);
    }
  }
  for (Eigen::Index j = 0; j < s.C.rows(); ++j) {
    for (int a = 0; a < na; ++a) J(nrow + j, a) = s.C(j, a) * n[s.sp[a]] / size[size_t(j)];
    for (int q = 0; q < nq; ++q) J(nrow + j, na + q) = s.C(j, na + q) / size[size_t(j)];
  }
}

// A start for the species the liquid does not hold as components: 1e-7 mol/kg, but never more
// than a thousandth of the smallest conserved total it carries, so that a trace solute's ions do
// not start above the solute itself. With by_reactions, where a reaction forms species from
// components the liquid holds alone, with nothing but species it does not hold on the other
// side, those start at the molality that reaction gives them by itself on ideal activities (the
// ions of a weak acid or base at the square root of K times its molality), the largest such
// reading taken; the cap is then a tenth, applied to the reaction's species together, so that
// the start keeps the reaction's own balance of charge.
void speciation_start(const Work& w, const System& s, std::vector<double>& n, bool by_reactions) {
  const ElecData& e = w.e;
  const double kgw = w.n0[e.water] * e.mw_water / 1000.0;
  const double start = 1e-7 * kgw;
  double ntot = 0;
  for (int i = 0; i < e.nc; ++i) ntot += w.n0[i];
  const auto held = [&](int i) { return i < e.nc && w.n0[i] > 0; };
  const double share = by_reactions ? 1e-1 : 1e-3;
  const auto cap = [&](size_t a, double v) {
    for (Eigen::Index j = 0; j < s.C.rows(); ++j)
      if (s.C(j, Eigen::Index(a)) > 0 && s.b(j) > 0) v = std::min(v, share * s.b(j) / s.C(j, Eigen::Index(a)));
    return v;
  };
  std::vector<double>& est = w.la;
  est.assign(s.sp.size(), 0.0);
  for (size_t c = 0; by_reactions && c < s.rows.size(); ++c) {
    if (s.rows[c] >= e.nr) continue;
    // One side wholly held, the other wholly not (sign: that side's).
    double sum_free = 0, rhs = w.lnk[size_t(s.rows[c])];
    int sign = 0;
    bool ok = true;
    for (const auto& [a, nu] : s.terms[c]) {
      const int i = s.sp[size_t(a)], side = nu > 0 ? 1 : -1;
      if (held(i)) {
        rhs -= nu * (std::log(w.n0[i] / ntot) + (i == e.water ? 0.0 : e.ln_molal));
        continue;
      }
      if (sign != 0 && side != sign) ok = false;
      sign = side, sum_free += nu;
    }
    for (const auto& [a, nu] : s.terms[c])
      if (held(s.sp[size_t(a)]) && (nu > 0 ? 1 : -1) == sign) ok = false;
    if (!ok || sign == 0) continue;
    double m = std::exp(std::clamp(rhs / sum_free - e.ln_molal, -690.0, 690.0)) * ntot;
    for (const auto& [a, nu] : s.terms[c])
      if (!held(s.sp[size_t(a)])) m = cap(size_t(a), m);
    for (const auto& [a, nu] : s.terms[c])
      if (!held(s.sp[size_t(a)])) est[size_t(a)] = std::max(est[size_t(a)], m);
  }
  for (size_t a = 0; a < s.sp.size(); ++a) {
    const int i = s.sp[a];
    if (held(i)) continue;
    n[i] = std::max(est[a] > 0 ? est[a] : cap(a, start), 1e-300);
  }
}

// J dx = -F by elimination with row pivoting on a copy a of J; false where J is not square or a
// pivot falls below 1e-8 of the largest (a system near singular: full pivoting, which reads a
// rank-deficient system's least step, takes it then). The systems are small and solved many
// times over, and their columns are of one size (amounts in logarithms, rows scaled), so the
// pivots' spread tells an ill-conditioned one.
bool partial_pivot_solve(const Eigen::MatrixXd& J, const Eigen::VectorXd& F, std::vector<double>& a,
                         Eigen::VectorXd& dx) {
  const int n = int(J.rows());
  if (n == 0 || J.cols() != n) return false;
  a.assign(J.data(), J.data() + size_t(n) * size_t(n));  // column-major: a[j n + i] = J(i, j)
  const auto at = [&](int i, int j) -> double& { return a[size_t(j) * size_t(n) + size_t(i)]; };
  dx = -F;
  double big = 0, small = std::numeric_limits<double>::infinity();
  for (int k = 0; k < n; ++k) {
    int p = k;
    double best = std::fabs(at(k, k));
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(at(i, k)) > best) best = std::fabs(at(i, k)), p = i;
    if (!(best > 0) || !std::isfinite(best)) return false;
    if (p != k) {
      for (int j = k; j < n; ++j) std::swap(at(k, j), at(p, j));
      std::swap(dx(k), dx(p));
    }
    big = std::max(big, best), small = std::min(small, best);
    const double piv = at(k, k);
    for (int i = k + 1; i < n; ++i) {
      const double l = at(i, k) / piv;
      if (l == 0) continue;
      for (int j = k + 1; j < n; ++j) at(i, j) -= l * at(k, j);
      dx(i) -= l * dx(k);
    }
  }
  if (small < 1e-8 * big) return false;
  for (int k = n - 1; k >= 0; --k) {
    double v = dx(k);
    for (int j = k + 1; j < n; ++j) v -= at(k, j) * dx(j);
    dx(k) = v / at(k, k);
  }
  return true;
}

// Newton on the active set; n and sol hold the start and receive the solution. The steps are in
// the logarithms of the amounts, at most 3 (a factor of 20) in any one, with a backtracking search
// on the scaled residual.
int solve(const Work& w, const System& s, std::vector<double>& n, std::vector<double>& sol, std::vector<double>& lng,
          int& iters, int max_iters = 300) {
  const int na = int(s.sp.size()), nq = int(s.solids.size());
  std::vector<double> lngx;
  double I = 0;
  gammas(w, n, lng, lngx, I);
  bool conv = false;
  std::vector<double> size;
  speciation_row_sizes(w, s, n, sol, size);
  Eigen::VectorXd F, Ft, dx;
  residual(w, s, n, sol, lng, size, &conv, F);
  Eigen::MatrixXd J;
  std::vector<double> nt, st, lngt, lu;
  // A search that finds no decrease several steps running has met a system it cannot satisfy
  // (constants no liquid can meet): it fails then rather than after every step it is allowed.
  int stalled = 0;
  for (int it = 0; it < max_iters && !conv && stalled < 6; ++it, ++iters) {
    jacobian(w, s, n, size, J);
    if (!partial_pivot_solve(J, F, lu, dx)) dx = J.fullPivLu().solve(-F);
    if (!dx.allFinite()) return kNotConverged;
    double big = 0;
    for (int a = 0; a < na; ++a) big = std::max(big, std::fabs(dx(a)));
    double lam = big > 3.0 ? 3.0 / big : 1.0;
    const double f0 = F.squaredNorm();
    nt = n, st = sol, lngt = lng;
    for (int tries = 0; tries < 30; ++tries, lam *= 0.5) {
      for (int a = 0; a < na; ++a) nt[s.sp[a]] = std::max(n[s.sp[a]] * std::exp(lam * dx(a)), 1e-300);
      for (int q = 0; q < nq; ++q) st[s.solids[q]] = sol[s.solids[q]] + lam * dx(na + q);
      gammas(w, nt, lngt, lngx, I);
      residual(w, s, nt, st, lngt, size, &conv, Ft);
      if (conv || (Ft.allFinite() && Ft.squaredNorm() < f0)) break;
    }
    stalled = Ft.allFinite() && Ft.squaredNorm() < f0 ? 0 : stalled + 1;
    if (!Ft.allFinite()) return kNotConverged;
    std::swap(n, nt), std::swap(sol, st), std::swap(lng, lngt);
    // The next step's rows are measured at the point reached (the test of conv used the old sizes,
    // so it is taken again on the new ones).
    speciation_row_sizes(w, s, n, sol, size);
    residual(w, s, n, sol, lng, size, &conv, F);
  }
  return conv ? kOk : kNotConverged;
}

const ElecData* elec_of(const MixtureData* d) { return d ? d->elec.get() : nullptr; }

}  // namespace

namespace detail {
int speciate_data(const MixtureData* d, double T, std::span<const double> x, Speciation& out) {
  out = Speciation{};
  const ElecData* e = elec_of(d);
  if (!e) return kNoData;
  if (!(T > 0) || !std::isfinite(T)) return kBadState;
  if (int(x.size()) < e->nc) return kBadSize;
  Work w(*d, *e, T);
  w.n0.assign(x.begin(), x.begin() + e->nc);
  for (double v : w.n0)
    if (!(v >= 0) || !std::isfinite(v)) return kBadComposition;
  if (w.n0[e->water] <= 0) return kNoWater;
  closure(w);
  std::vector<double> n(e->ns, 0.0), sol(e->nsalt, 0.0), lng;
  for (int i = 0; i < e->nc; ++i)
    if (w.present[i] && w.n0[i] > 0) n[i] = w.n0[i];
  const std::vector<double> n_start = n;
  // The reactions' start reads ideal activities; in a liquid of a trace of water (under half a
  // per cent) the ions' Davies coefficients are nothing like ideal, and the plain start serves.
  double total = 0;
  for (double v : w.n0) total += v;
  const bool by_reactions = w.n0[e->water] >= 0.005 * total;
  int st = kOk;
  for (int pass = 0; pass < 2 * e->nsalt + 1; ++pass) {
    const System s = build(w);
    if (pass == 0) speciation_start(w, s, n, by_reactions);
    st = solve(w, s, n, sol, lng, out.iterations, pass == 0 && by_reactions ? 50 : 300);
    if (st != kOk && pass == 0 && by_reactions) {
      // The reactions' start is a guess, given 50 steps; where it fails the plain start takes the
      // liquid from the beginning, with the full allowance.
      n = n_start, sol.assign(size_t(e->nsalt), 0.0);
      speciation_start(w, s, n, false);
      st = solve(w, s, n, sol, lng, out.iterations);
    }
    if (st != kOk) break;
    // Active set: drop a solid that would dissolve more than exists, add a supersaturated salt.
    bool changed = false;
    for (int k = 0; k < e->nsalt; ++k) {
      if (w.salt[k] && sol[k] < 0) {
        w.salt[k] = 0, sol[k] = 0, changed = true;
        for (int i = 0; i < e->ns; ++i) n[i] = std::max(n[i], 0.0);
        continue;
      }
      if (w.salt[k]) continue;
      bool ok = true;
      double si = -e->lnk[e->nr + k](T), ntot = 0;
      for (int i = 0; i < e->ns; ++i) ntot += n[i];
      for (int i = 0; i < e->ns; ++i) {
        const double v = nu_of(*e, i, e->nr + k);
        if (v == 0) continue;
        if (!w.present[i]) ok = false;
        else si += v * ln_act(*e, n, lng, ntot, i);
      }
      if (ok && si > 1e-9) w.salt[k] = 1, changed = true;
    }
    if (!changed) break;
  }
  if (st != kOk) return st;
  out.n = n;
  out.lngamma = lng;
  out.solid = sol;
  std::vector<double> lngx;
  gammas(w, n, out.lngamma, lngx, out.ionic_strength);
  // Extents: the least-squares reading of n - n0 on the reactions and salts.
  const int nrow = e->nr + e->nsalt;
  Eigen::VectorXd dn(e->ns + e->nsalt);
  for (int i = 0; i < e->ns; ++i) dn(i) = n[i] - (i < e->nc ? w.n0[i] : 0.0);
  for (int k = 0; k < e->nsalt; ++k) dn(e->ns + k) = sol[k];
  const Eigen::VectorXd xi = e->extents.solve(dn);
  out.extent.assign(xi.data(), xi.data() + nrow);
  for (int i = e->nc; i < e->ns; ++i)
    if (e->names[i] == "H+" && n[i] > 0) {
      double ntot = 0;
      for (double v : n) ntot += v;
      out.ph = -ln_act(*e, n, out.lngamma, ntot, i) / std::log(10.0);
    }
  return kOk;
}
}  // namespace detail

int speciate(const Mixture& mix, double T, std::span<const double> x, Speciation& out) {
  return detail::speciate_data(mix.data(), T, x, out);
}

namespace {

// A chemistry of Henry constants alone leaves the liquid unspeciated: its solutes take Henry's
// law as their standard state (mixture.cpp), beside ions that are components if the list has them.
int henry_only(const MixtureData* d, const Chemistry& chem, std::shared_ptr<MixtureData>& copy, std::string& error) {
  copy = std::make_shared<MixtureData>(*d);
  copy->henry.assign(size_t(d->nc()), std::nullopt);
  for (const Henry& h : chem.henry) {
    const std::string u = upper(h.component);
    int i = -1;
    for (int k = 0; k < d->nc(); ++k)
      if (upper(d->c[size_t(k)]->name) == u || upper(d->c[size_t(k)]->cas) == u) i = k;
    if (i < 0 || i == d->water || !d->c[size_t(i)]->molecule()) {
      error = "chemistry " + chem.name + ": Henry component " + h.component + " is not a molecular solute";
      return kBadChemistry;
    }
    copy->henry[size_t(i)] = h.lnh;
  }
  return kOk;
}

}  // namespace

int attach_chemistry(Mixture& m, const Chemistry& chem, std::string& error) {
  const MixtureData* d = m.data();
  if (!d) {
    error = "no components for the chemistry";
    return kNoMixture;
  }
  if (d->eos()) {
    error = "chemistry " + chem.name + " needs an activity-coefficient or IDEAL property method";
    return kBadChemistry;
  }
  auto e = std::make_shared<ElecData>();
  e->chem = chem;
  e->nc = d->nc();
  e->water = m.water();
  if (e->water < 0) {
    error = "chemistry " + chem.name + " needs WATER among the components";
    return kNoWater;
  }
  e->mw_water = d->c[e->water]->mw;
  e->ln_molal = std::log(1000.0 / e->mw_water);
  if (chem.ions.empty() && chem.reactions.empty() && chem.salts.empty()) {
    std::shared_ptr<MixtureData> copy;
    if (int st = henry_only(d, chem, copy, error); st != kOk) return st;
    m.d_ = copy;
    return kOk;
  }
  for (int i = 0; i < e->nc; ++i) {
    e->names.push_back(upper(d->c[i]->name));
    e->charge.push_back(0);
    e->mw.push_back(d->c[i]->mw);
  }
  for (const Ion& ion : chem.ions) {
    e->names.push_back(upper(ion.name));
    e->charge.push_back(ion.charge);
    e->mw.push_back(ion.mw);
  }
  e->ns = int(e->names.size());
  e->nr = int(chem.reactions.size());
  e->nsalt = int(chem.salts.size());
  e->nu.assign(size_t(e->ns) * (e->nr + e->nsalt), 0.0);
  auto index = [&](const std::string& name) {
    const std::string u = upper(name);
    for (int i = 0; i < e->ns; ++i)
      if (e->names[i] == u || (i < e->nc && upper(d->c[i]->cas) == u)) return i;
    return -1;
  };
  auto fill = [&](const Equilibrium& q, int r) {
    double charge = 0;
    for (const auto& [name, v] : q.coef) {
      const int i = index(name);
      if (i < 0) {
        error = "chemistry " + chem.name + ": " + name + " is neither a component nor a known ion";
        return false;
      }
      e->nu[size_t(r) * e->ns + i] += v;
      charge += v * e->charge[i];
    }
    if (std::fabs(charge) > 1e-9) {
      error = "chemistry " + chem.name + ": " + q.id + " does not balance charge";
      return false;
    }
    e->lnk.push_back(q.lnk);
    return true;
  };
  for (int r = 0; r < e->nr; ++r)
    if (!fill(chem.reactions[r], r)) return kBadChemistry;
  for (int k = 0; k < e->nsalt; ++k)
    if (!fill(chem.salts[k], e->nr + k)) return kBadChemistry;
  const int nrow = e->nr + e->nsalt;
  Eigen::MatrixXd N(e->ns + e->nsalt, nrow);
  for (int r = 0; r < nrow; ++r) {
    for (int i = 0; i < e->ns; ++i) N(i, r) = nu_of(*e, i, r);
    for (int k = 0; k < e->nsalt; ++k) N(e->ns + k, r) = r == e->nr + k ? -1.0 : 0.0;
  }
  e->extents.compute(N);
  e->henry.assign(e->nc, -1);
  for (size_t h = 0; h < chem.henry.size(); ++h) {
    const int i = index(chem.henry[h].component);
    if (i < 0 || i >= e->nc || i == e->water) {
      error = "chemistry " + chem.name + ": Henry component " + chem.henry[h].component + " is not a solute";
      return kBadChemistry;
    }
    e->henry[i] = int(h);
  }
  auto copy = std::make_shared<MixtureData>(*d);
  copy->elec = e;
  m.d_ = copy;
  return kOk;
}

const Chemistry* chemistry_of(const Mixture& m) {
  const ElecData* e = elec_of(m.data());
  return e ? &e->chem : nullptr;
}

std::vector<std::string> species_names(const Mixture& m) {
  const ElecData* e = elec_of(m.data());
  return e ? e->names : std::vector<std::string>{};
}

std::vector<int> species_charges(const Mixture& m) {
  const ElecData* e = elec_of(m.data());
  return e ? e->charge : std::vector<int>{};
}

std::vector<double> species_stoichiometry(const Mixture& m) {
  const ElecData* e = elec_of(m.data());
  return e ? e->nu : std::vector<double>{};
}

namespace detail {

namespace {

// The liquids speciated last on this thread. A column asks for the fugacities and the enthalpy of
// one stage's liquid at the same temperature and composition, and the enthalpy's temperature
// differences ask for the fugacities' own again: each speciation is made once. The key holds
// everything the answer depends on (the chemistry, kept alive by the entry, the compounds, which
// do not change once read, the molecular model's parameters, T and x), so a reused answer is the
// one a speciation would give.
struct ElecLnfEntry {
  std::shared_ptr<const ElecData> elec;
  std::vector<const detail::Compound*> c;
  Method method = Method::Ideal;
  std::vector<double> pa, pb, alpha, x, lnf;
  double T = 0;
};
using ElecLnfKept = KeptAnswers<ElecLnfEntry, 8>;
ElecLnfKept& elec_lnf_kept() {
  thread_local ElecLnfKept k;
  return k;
}

bool elec_lnf_same(const ElecLnfEntry& k, const MixtureData& m, double T, const double* x, size_t nc) {
  return k.elec && k.elec.get() == m.elec.get() && k.T == T && same_values(k.x, x, nc) && k.method == m.method &&
         k.c == m.c && same_values(k.pa, m.pa.data(), m.pa.size()) && same_values(k.pb, m.pb.data(), m.pb.size()) &&
         same_values(k.alpha, m.alpha.data(), m.alpha.size());
}

}  // namespace

int elec_lnf_made(const MixtureData& m, double T, const double* x, double* lnf);

// ln f of every apparent component of the liquid at T, x (N/m2), kept for the next call at the
// same state.
int elec_lnf(const MixtureData& m, double T, const double* x, double* lnf) {
  const size_t nc = size_t(m.elec->nc);
  ElecLnfKept& kept = elec_lnf_kept();
  for (const ElecLnfEntry& k : kept.entry)
    if (elec_lnf_same(k, m, T, x, nc)) {
      std::copy(k.lnf.begin(), k.lnf.end(), lnf);
      return kOk;
    }
  const int st = elec_lnf_made(m, T, x, lnf);
  if (st != kOk) return st;
  ElecLnfEntry& k = kept.oldest();
  k.elec = m.elec, k.c = m.c, k.method = m.method, k.pa = m.pa, k.pb = m.pb, k.alpha = m.alpha, k.T = T;
  k.x.assign(x, x + nc);
  k.lnf.assign(lnf, lnf + nc);
  return kOk;
}

// ln f of every apparent component of the liquid at T, x (N/m2): water by its activity and
// vapour pressure, Henry solutes by their molality, the other molecular species by their
// mole fraction in the true liquid and their vapour pressure.
int elec_lnf_made(const MixtureData& m, double T, const double* x, double* lnf) {
  const ElecData& e = *m.elec;
  std::vector<double> xx(x, x + e.nc);
  double tot = 0;
  for (double v : xx) tot += v;
  for (double& v : xx) v = std::max(v, 1e-14 * tot);  // an absent solute at infinite dilution
  Speciation sp;
  if (int st = speciate_data(&m, T, xx, sp); st != kOk) return st;
  double ntot = 0;
  for (double v : sp.n) ntot += v;
  std::vector<double> lngx;
  Work w(m, e, T);
  std::vector<double> lng;
  double I = 0;
  gammas(w, sp.n, lng, lngx, I);
  for (int i = 0; i < e.nc; ++i) {
    const double ln = std::log(std::max(sp.n[i], 1e-300));
    if (i == e.water) {
      lnf[i] = ln_act(e, sp.n, lng, ntot, i) + std::log(psat(*m.c[i], T));
    } else if (e.henry[i] >= 0) {
      lnf[i] = e.chem.henry[size_t(e.henry[i])].lnh(T) + ln_act(e, sp.n, lng, ntot, i);
    } else {
      lnf[i] = ln - std::log(ntot) + lngx[i] + std::log(psat(*m.c[i], T));
    }
    lnf[i] -= std::log(xx[i] / tot);
  }
  return kOk;
}

int elec_lnphi(const MixtureData& m, double T, double P, const double* x, double* out, double* dT, double* dP,
               double* dn) {
  const int n = m.nc();
  if (int st = elec_lnf(m, T, x, out); st != kOk) return st;
  for (int i = 0; i < n; ++i) out[i] -= std::log(P);
  if (dP)
    for (int i = 0; i < n; ++i) dP[i] = -1.0 / P;
  std::vector<double> a(n), b(n);
  if (dT) {
    const double h = 1e-3 * T;
    if (int st = elec_lnf(m, T + h, x, a.data()); st != kOk) return st;
    if (int st = elec_lnf(m, T - h, x, b.data()); st != kOk) return st;
    for (int i = 0; i < n; ++i) dT[i] = (a[i] - b[i]) / (2 * h);
  }
  if (dn) {
    std::vector<double> xp(x, x + n);
    for (int j = 0; j < n; ++j) {
      const double h = 1e-5 * std::max(x[j], 1e-4);
      xp[j] = x[j] + h;
      if (int st = elec_lnf(m, T, xp.data(), a.data()); st != kOk) return st;
      xp[j] = std::max(x[j] - h, 0.0);
      const double lo = x[j] - xp[j];
      if (int st = elec_lnf(m, T, xp.data(), b.data()); st != kOk) return st;
      xp[j] = x[j];
      for (int i = 0; i < n; ++i) dn[i + size_t(j) * n] = (a[i] - b[i]) / (h + lo);
    }
  }
  return kOk;
}

// Partial molar enthalpies of the apparent components by Gibbs-Helmholtz, h_ig - R T^2 d ln phi/dT,
// except that a component whose fugacity rests on its vapour pressure (water, and molecules
// that are not Henry solutes) keeps the method's own heat of vaporisation for that part: the
// ideal-gas Clausius-Clapeyron slope of water's vapour pressure gives a latent heat 1 % high and
// a liquid heat capacity some 15 % low near 100 C, so the same water would carry other
// enthalpies with a chemistry than without one. Only what the speciation and the ions add to
// ln f is taken by Gibbs-Helmholtz.
int elec_hbar(const MixtureData& m, double T, const double* x, double* hbar) {
  const int n = m.nc();
  std::vector<double> lp(n), dT(n);
  if (int st = elec_lnphi(m, T, kPref, x, lp.data(), dT.data(), nullptr, nullptr); st != kOk) return st;
  const ElecData& e = *m.elec;
  const double d = 1e-3 * T;  // elec_lnphi's step, so that the vapour-pressure part cancels exactly
  for (int i = 0; i < n; ++i) {
    hbar[i] = h_ig(*m.c[i], T) - kR * T * T * dT[i];
    if (i < e.nc && e.henry[i] < 0) {
      const Compound& c = *m.c[i];
      const double dlnps = (std::log(psat(c, T + d)) - std::log(psat(c, T - d))) / (2 * d);
      hbar[i] += kR * T * T * dlnps - hvap(c, T);
    }
  }
  return kOk;
}

int elec_enthalpy(const MixtureData& m, double T, const double* x, double& h, double* dT, double* dx) {
  const int n = m.nc();
  std::vector<double> hb(n);
  if (int st = elec_hbar(m, T, x, hb.data()); st != kOk) return st;
  h = 0;
  for (int i = 0; i < n; ++i) h += x[i] * hb[i];
  if (dx)
    for (int i = 0; i < n; ++i) dx[i] = hb[i];
  if (dT) {
    const double d = 1e-2 * T;
    std::vector<double> hp(n), hm(n);
    if (int st = elec_hbar(m, T + d, x, hp.data()); st != kOk) return st;
    if (int st = elec_hbar(m, T - d, x, hm.data()); st != kOk) return st;
    double c = 0;
    for (int i = 0; i < n; ++i) c += x[i] * (hp[i] - hm[i]) / (2 * d);
    *dT = c;
  }
  return kOk;
}

int elec_entropy(const MixtureData& m, double T, double P, const double* x, double& s, double* dT) {
  const int n = m.nc();
  std::vector<double> hb(n), lp(n);
  if (int st = elec_hbar(m, T, x, hb.data()); st != kOk) return st;
  if (int st = elec_lnphi(m, T, P, x, lp.data(), nullptr, nullptr, nullptr); st != kOk) return st;
  s = 0;
  for (int i = 0; i < n; ++i) {
    if (x[i] <= 0) continue;
    const double lnf = std::log(x[i]) + lp[i] + std::log(P);
    s += x[i] * (s_ig(*m.c[i], T) + (hb[i] - h_ig(*m.c[i], T)) / T - kR * (lnf - std::log(kPref)));
  }
  if (dT) {
    double h = 0, c = 0;
    if (int st = elec_enthalpy(m, T, x, h, &c, nullptr); st != kOk) return st;
    *dT = c / T;
  }
  return kOk;
}

}  // namespace detail
}  // namespace kdx::props
