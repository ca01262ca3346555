// Loading a mixture and the property method behind Mixture: fugacity coefficients, enthalpy,
// entropy and volume of either phase with their derivatives.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "engine/dms/dms.h"
#include "engine/props/mixdata.h"

namespace kdx::props {

using detail::MixtureData;

namespace {

struct MethodName {
  const char* name;
  Method method;
};
// load compares a name with these entries only after upper_trim, so " nrtl " finds NRTL. The
// spelling stored here, not the caller's, becomes method_name and appears in the warnings.
constexpr MethodName kMethods[] = {
    {"IDEAL", Method::Ideal},   {"PENG-ROB", Method::PengRobinson}, {"RK-SOAVE", Method::RkSoave},
    {"NRTL", Method::Nrtl},     {"WILSON", Method::Wilson},         {"UNIQUAC", Method::Uniquac},
};

// Strips blanks and tabs at both ends and upper-cases the rest. A string of blanks alone is
// emptied by the first erase, and the second then works on an empty string (npos + 1 wraps to 0).
// The cast to unsigned char is needed because toupper is undefined for negative char values.
std::string upper_trim(std::string s) {
  s.erase(0, s.find_first_not_of(" \t"));
  s.erase(s.find_last_not_of(" \t") + 1);
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// The name accessors return references, so the answer for a missing component has to be an object
// that outlives the call.
const std::string kEmpty;

// The order of the indices does not matter: a user pair (2, 0) also keeps the databank's row, and
// the warning about a lacking one, away from the pair (0, 2).
bool user_gives(const UserParameters& user, int i, int j) {
  for (const UserPair& p : user.pairs)
    if ((p.i == i && p.j == j) || (p.i == j && p.j == i)) return true;
  return false;
}

// Reads the binary parameters of the method into the mixture; a pair the file lacks keeps the
// method's zero-interaction value and is reported, unless the user gives it or declines the
// databank's pairs.
int read_pairs(MixtureData& d, const UserParameters& user, std::string& error) {
  const int n = d.nc();
  // Pair tables only for the methods that read them: IDEAL needs none, however long the list.
  const size_t pairs = size_t(n) * size_t(n);
  if (d.activity()) {
    // With a = b = 0 an NRTL tau is 0, and a Wilson or UNIQUAC ln(Lambda|tau) is 0, so the factor
    // itself is 1. A pair that nothing fills later therefore stays at zero interaction; alpha
    // starts at 0.3 for the same reason.
    d.pa.assign(pairs, 0.0);
    d.pb.assign(pairs, 0.0);
    d.alpha.assign(pairs, 0.3);
  }
  if (d.eos()) d.kij.assign(pairs, 0.0);
  const char* file = nullptr;
  switch (d.method) {
    case Method::Ideal: return kOk;
    case Method::PengRobinson: case Method::RkSoave: file = "pr"; break;
    case Method::Nrtl: file = "nrtl"; break;
    case Method::Wilson: file = "wilson"; break;
    case Method::Uniquac: file = "uniquac"; break;
  }
  // Declining the databank is not an error and gives no warnings: the zero-interaction tables set
  // above stay until apply_user_pairs writes over them.
  if (!user.databank) return kOk;
  const auto* table = detail::pair_table(file, &error);
  if (!table) return kNoDatabank;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const auto& ci = *d.c[i];
      const auto& cj = *d.c[j];
      // Ions and solids take no part in the molecular model (ionic.cpp).
      if (ci.cas == cj.cas || user_gives(user, i, j) || !ci.molecule() || !cj.molecule()) continue;
      // A row's key is directional, "cas_i cas_j", so both orders are looked up. Finding one of
      // them is enough to avoid the warning; the direction without a row then takes the defaults
      // of get.
      auto ij = table->find(ci.cas + " " + cj.cas);
      auto ji = table->find(cj.cas + " " + ci.cas);
      if (ij == table->end() && ji == table->end()) {
        d.warnings.push_back("no " + d.method_name + " parameters for " + ci.name + "/" + cj.name +
                             " in the databank: zero interaction assumed");
        continue;
      }
      auto get = [](const auto& it, const auto& end, const char* key, double dflt) {
        if (it == end) return dflt;
        auto f = it->second.find(key);
        return f == it->second.end() ? dflt : f->second;
      };
      if (d.eos()) {
        // k_ij is symmetric, so one row serves both halves of the table; the row in list order
        // wins when the databank has both.
        const double k = ij != table->end() ? get(ij, table->end(), "kij", 0.0) : get(ji, table->end(), "kij", 0.0);
        d.kij[i * n + j] = d.kij[j * n + i] = k;
        continue;
      }
      // Each direction reads the key "aij" of its own row, since the row found as (j, i) describes
      // tau_ji from its own side. With n = 3, i = 0 and j = 2, the first row fills entry 2 and the
      // reverse row entry 6.
      d.pa[i * n + j] = get(ij, table->end(), "aij", 0.0);
      d.pb[i * n + j] = get(ij, table->end(), "bij", 0.0);
      d.pa[j * n + i] = get(ji, table->end(), "aij", 0.0);
      d.pb[j * n + i] = get(ji, table->end(), "bij", 0.0);
      if (d.method == Method::Nrtl) {
        const double a = ij != table->end() ? get(ij, table->end(), "alphaij", 0.3) : get(ji, table->end(), "alphaij", 0.3);
        d.alpha[i * n + j] = d.alpha[j * n + i] = a;
      }
    }
  }
  return kOk;
}

// The user's pairs over the databank's: a_ij, b_ij of (I, J) are those of tau_IJ (Lambda_IJ),
// a_ji, b_ji those of tau_JI; alpha and k_ij are symmetric.
int apply_user_pairs(MixtureData& d, const UserParameters& user, std::string& error) {
  const int n = d.nc();
  // Runs after read_pairs, which sizes the tables written here. Pairs are applied in order, so a
  // later entry for the same two components replaces an earlier one. Under IDEAL the indices are
  // still checked but the values go nowhere, as that method has no tables.
  for (const UserPair& p : user.pairs) {
    if (p.i < 0 || p.i >= n || p.j < 0 || p.j >= n) {
      error = "a binary pair names a component outside the list";
      return kBadSize;
    }
    if (p.i == p.j) {
      error = "a binary pair names " + d.c[p.i]->name + " twice";
      return kBadSize;
    }
    const int ij = p.i * n + p.j, ji = p.j * n + p.i;
    if (d.eos()) {
      d.kij[ij] = d.kij[ji] = p.kij;
    } else if (d.activity()) {
      d.pa[ij] = p.aij;
      d.pa[ji] = p.aji;
      d.pb[ij] = p.bij;
      d.pb[ji] = p.bji;
      if (d.method == Method::Nrtl) d.alpha[ij] = d.alpha[ji] = p.alpha;
    }
  }
  return kOk;
}

// Validates T, P, sizes and composition; writes the normalised composition. A temperature
// above the engine's upper bound is refused before any correlation is integrated up to it.
int check_state(const MixtureData* d, double T, double P) {
  if (!d) return kNoMixture;
  // Written as !(T > 0) rather than T <= 0 so that a NaN is refused too.
  if (!(T > 0) || !std::isfinite(T) || !(P > 0) || !std::isfinite(P)) return kBadState;
  if (T > temperature_limit()) return kOutOfRange;
  return kOk;
}

// The state checked and x normalised into xn (room for nc values).
int check(const MixtureData* d, double T, double P, std::span<const double> x, double* xn) {
  // The state is checked first because that call also rejects a null mixture, which the next line
  // dereferences.
  if (int st = check_state(d, T, P); st != kOk) return st;
  const int n = d->nc();
  if (static_cast<int>(x.size()) != n) return kBadSize;
  double s = 0;
  for (double v : x) {
    // Fractions a hair below zero, as a solver's round-off leaves them, are accepted and clipped
    // to 0; anything under -1e-12 is an error. The sum need not be one: {2, 2} becomes {0.5, 0.5},
    // and {1, -1e-13} becomes {1, 0}.
    if (!std::isfinite(v) || v < -1e-12) return kBadComposition;
    s += std::max(v, 0.0);
  }
  if (!(s > 0)) return kBadComposition;
  for (int i = 0; i < n; ++i) xn[i] = std::max(x[i], 0.0) / s;
  return kOk;
}

int check(const MixtureData* d, double T, double P, std::span<const double> x, std::vector<double>& xn) {
  // The pointer version writes nc values without knowing the room, so the vector is sized first.
  // With a null mixture it keeps its size, and the check returns before writing.
  if (d) xn.resize(size_t(d->nc()));
  return check(d, T, P, x, xn.data());
}

// An empty span means that the caller does not want this output, so it passes; a span that is
// given but too short is the error.
bool too_small(std::span<double> s, size_t n) { return !s.empty() && s.size() < n; }

// Takes the limit 0 at x = 0, where the plain product would be 0 times minus infinity, a NaN.
double xlogx(double x) { return x > 0 ? x * std::log(x) : 0.0; }

// The molecular species' mole fractions among themselves (ions and solids 0) and their share of x.
double molecular_fractions(const MixtureData& d, const std::vector<double>& x, std::vector<double>& xm) {
  // For a liquid of 0.8 water and 0.1 of each of two ions the share returned is 0.8 and xm is {1,
  // 0, 0}. Without molecules the share is 0 and xm stays zero, so callers test X > 0 before they
  // pass xm to the molecular model.
  const int n = d.nc();
  xm.assign(size_t(n), 0.0);
  double X = 0;
  for (int i = 0; i < n; ++i)
    if (d.c[i]->molecule()) X += x[size_t(i)];
  if (X > 0)
    for (int i = 0; i < n; ++i) xm[size_t(i)] = d.c[i]->molecule() ? x[size_t(i)] / X : 0.0;
  return X;
}

// A Henry solute's liquid standard state, in place of its vapour pressure: the fugacity f0 whose
// product with the solute's activity x gamma is H m gamma / gamma_inf, with m = x 1000 / MW_w
// (the molality at infinite dilution) and gamma_inf the molecular model's coefficient of the
// solute at infinite dilution in water. Only a function of T, so the liquid keeps its activity
// model and Gibbs-Duhem; hv = R T^2 d ln f0/dT is the enthalpy of the solute's gas over this
// state (its heat of solution with the sign turned), dhv its slope.
struct HenryState {
  double lnf0 = 0, dT = 0, hv = 0, dhv = 0;
};
HenryState henry_state(const MixtureData& d, int i, double T) {
  // Dereferences the optional unchecked: call this only where henry_solute(i) holds, and with
  // d.water set, since it also indexes the molecular weight and the pure-water composition.
  const LnK& h = *d.henry[size_t(i)];
  // Second temperature derivative of ln H, from its b/T and c ln T terms; a constant and a term
  // linear in T drop out. It is needed for the slope dhv.
  const double d2 = 2 * h.b / (T * T * T) - h.c / (T * T);
  HenryState s;
  // Turns the molality scale into mole fractions: with MW_w = 18.015 the factor is 55.51 and its
  // logarithm 4.017. It does not depend on T, so s.dT needs no matching term.
  s.lnf0 = h(T) + std::log(1000.0 / d.c[size_t(d.water)]->mw);
  s.dT = h.dT(T);
  double d2T = d2;
  if (d.activity()) {
    const int n = d.nc();
    const size_t nn = static_cast<size_t>(n);
    std::vector<double> xw(nn, 0.0), g(nn), gT(nn), gp(nn), gm(nn);
    // At pure water the solute's own fraction is zero, so g[i] is its ln gamma at infinite
    // dilution. Subtracting it makes x gamma f0 approach Henry's law as the solute vanishes,
    // whatever the model gives for gamma there.
    xw[size_t(d.water)] = 1.0;
    detail::activity(d, T, xw.data(), g.data(), gT.data(), nullptr);
    // activity returns first derivatives in T only, so the second comes from a central difference
    // of them, with a step that grows with T: 0.3 K at 300 K.
    const double e = 1e-3 * T;
    detail::activity(d, T + e, xw.data(), nullptr, gp.data(), nullptr);
    detail::activity(d, T - e, xw.data(), nullptr, gm.data(), nullptr);
    s.lnf0 -= g[size_t(i)];
    s.dT -= gT[size_t(i)];
    d2T -= (gp[size_t(i)] - gm[size_t(i)]) / (2 * e);
  }
  // hv = R T^2 d ln f0/dT, and dhv is its derivative by the product rule, so both must be built
  // from the same s.dT, after the gamma correction.
  s.hv = kR * T * T * s.dT;
  s.dhv = kR * (2 * T * s.dT + T * T * d2T);
  return s;
}

}  // namespace

Mixture::Mixture() = default;

int Mixture::nc() const { return d_ ? d_->nc() : 0; }

namespace {
// Accessors answer 0 / "" for an index outside the mixture instead of reading past it.
const detail::Compound* comp(const MixtureData* d, int i) {
  // Covers a default-constructed Mixture as well, whose d_ is null; the accessors below rest on
  // this one test.
  return d && i >= 0 && i < d->nc() ? d->c[i] : nullptr;
}
}  // namespace

const std::string& Mixture::name(int i) const { auto* c = comp(d_.get(), i); return c ? c->name : kEmpty; }
const std::string& Mixture::cas(int i) const { auto* c = comp(d_.get(), i); return c ? c->cas : kEmpty; }
double Mixture::mw(int i) const { auto* c = comp(d_.get(), i); return c ? c->mw : 0.0; }
double Mixture::tc(int i) const { auto* c = comp(d_.get(), i); return c ? c->tc : 0.0; }
double Mixture::pc(int i) const { auto* c = comp(d_.get(), i); return c ? c->pc : 0.0; }
double Mixture::omega(int i) const { auto* c = comp(d_.get(), i); return c ? c->omega : 0.0; }
double Mixture::tb(int i) const { auto* c = comp(d_.get(), i); return c ? c->tb : 0.0; }
double Mixture::vstd(int i) const { return comp(d_.get(), i) ? d_->vstd[i] : 0.0; }
// Searches by CAS number and gives the first match, or -1. An empty mixture needs no test of its
// own, because nc() is then 0 and d_ is never dereferenced.
int Mixture::water() const {
  for (int i = 0; i < nc(); ++i)
    if (d_->c[i]->cas == "7732-18-5") return i;
  return -1;
}
Method Mixture::method() const { return d_ ? d_->method : Method::Ideal; }
const std::string& Mixture::method_name() const { return d_ ? d_->method_name : kEmpty; }
const std::vector<std::string>& Mixture::warnings() const {
  static const std::vector<std::string> none;
  return d_ ? d_->warnings : none;
}

double Mixture::psat(int i, double T, double* dpdT) const {
  // The slope is cleared before the tests, so a refused index or temperature leaves 0 there
  // instead of the caller's old value.
  if (dpdT) *dpdT = 0;
  auto* c = comp(d_.get(), i);
  if (!c || !(T > 0) || !std::isfinite(T)) return 0.0;
  return detail::psat(*c, T, dpdT);
}
double Mixture::hvap(int i, double T, double* dT) const {
  if (dT) *dT = 0;
  auto* c = comp(d_.get(), i);
  if (!c || !(T > 0) || !std::isfinite(T)) return 0.0;
  return detail::hvap(*c, T, dT);
}
double Mixture::cp_ig(int i, double T) const {
  auto* c = comp(d_.get(), i);
  return c && T > 0 && std::isfinite(T) ? detail::cp_ig(*c, T) : 0.0;
}
double Mixture::h_ig(int i, double T) const {
  auto* c = comp(d_.get(), i);
  return c && T > 0 && T <= temperature_limit() ? detail::h_ig(*c, T) : 0.0;
}
double Mixture::s_ig(int i, double T) const {
  auto* c = comp(d_.get(), i);
  return c && T > 0 && T <= temperature_limit() ? detail::s_ig(*c, T) : 0.0;
}
double Mixture::vliq(int i, double T, double* dT) const {
  if (dT) *dT = 0;
  auto* c = comp(d_.get(), i);
  if (!c || !(T > 0) || !std::isfinite(T)) return 0.0;
  return detail::vliq(*c, T, dT);
}

int load(const std::vector<std::string>& components, const std::string& method, Mixture& out, std::string& error) {
  return load(components, method, UserParameters{}, out, error);
}

int load(const std::vector<std::string>& components, const std::string& method, const UserParameters& user,
         Mixture& out, std::string& error) {
  error.clear();
  // The mixture is built aside and handed to out in the last step, so a failed load leaves out as
  // it was, with the reason in error.
  auto d = std::make_shared<MixtureData>();
  const std::string m = upper_trim(method);
  bool found = false;
  for (const auto& k : kMethods)
    if (m == k.name) {
      d->method = k.method;
      d->method_name = k.name;
      found = true;
    }
  if (!found) {
    error = "unknown property method '" + method + "' (IDEAL, PENG-ROB, RK-SOAVE, NRTL, WILSON, UNIQUAC)";
    return kUnknownMethod;
  }
  if (components.empty()) {
    error = "no component given";
    return kNoMixture;
  }
  // Tested before the names are looked up, so that an unreadable databank is reported as such and
  // not as an unknown component.
  if (!detail::databank_readable(&error)) return kNoDatabank;
  // A component listed twice is accepted; read_pairs then skips the pair, as both have the same
  // CAS number.
  for (const auto& name : components) {
    const auto* c = detail::find_compound(name);
    if (!c) {
      error = "unknown component '" + name + "' (not in the databank by name or CAS number)";
      return kUnknownComponent;
    }
    // Applies to ions and salts as well as molecules, since it comes before the tests on their
    // kind.
    if (!(c->tc > 0) || !(c->pc > 0) || !(c->mw > 0)) {
      error = "component '" + name + "' lacks critical constants or molecular weight in the databank";
      return kNoData;
    }
    if (!c->molecule() && d->eos()) {
      error = "component '" + name + "' is an ion or a salt: use IDEAL or an activity method";
      return kBadComposition;
    }
    if (d->method == Method::Uniquac && c->molecule() && !(c->uq_r > 0 && c->uq_q > 0)) {
      error = "component '" + name + "' has no UNIQUAC r and q in the databank";
      return kNoData;
    }
    d->c.push_back(c);
  }
  for (const auto* c : d->c) {
    // Standard liquid volume: the liquid at 288.15 K, or at the normal boiling point for
    // compounds that boil below it.
    const double ts = c->tb > 0 ? std::min(288.15, c->tb) : 288.15;
    d->vstd.push_back(detail::vliq(*c, ts));
  }
  // The order matters for the two pair steps: read_pairs allocates the tables and fills in the
  // databank's values, then apply_user_pairs overwrites them.
  if (int st = detail::ionic_setup(*d, error); st != kOk) return st;
  if (int st = read_pairs(*d, user, error); st != kOk) return st;
  if (int st = apply_user_pairs(*d, user, error); st != kOk) return st;
  out.d_ = std::move(d);
  return kOk;
}

int Mixture::lngamma(double T, std::span<const double> x, std::span<double> out, std::span<double> dT) const {
  std::vector<double> xn;
  // kPref only satisfies the pressure test of check; ln gamma does not depend on pressure here.
  if (int st = check(d_.get(), T, kPref, x, xn); st != kOk) return st;
  const size_t n = static_cast<size_t>(nc());
  if (out.size() < n || too_small(dT, n)) return kBadSize;
  if (!d_->activity() && !d_->ionic()) {
    std::fill_n(out.begin(), n, 0.0);
    if (!dT.empty()) std::fill_n(dT.begin(), n, 0.0);
    return kOk;
  }
  detail::liquid_activity(*d_, T, xn.data(), out.data(), dT.empty() ? nullptr : dT.data(), nullptr);
  return kOk;
}

int Mixture::lnphi(Phase ph, double T, double P, std::span<const double> x, std::span<double> out,
                   std::span<double> dT, std::span<double> dP, std::span<double> dn) const {
  // The normalised fractions on the stack for a few components: a flash asks a million times.
  constexpr size_t kFew = 16;
  double few[kFew];
  std::vector<double> many;
  // Above 16 components the fractions go to the heap. With a null mixture the vector stays empty,
  // and check returns before it touches the buffer.
  if (d_ && size_t(nc()) > kFew) many.resize(size_t(nc()));
  double* xn = many.empty() ? few : many.data();
  if (int st = check(d_.get(), T, P, x, xn); st != kOk) return st;
  const size_t n = static_cast<size_t>(nc());
  if (out.size() < n || too_small(dT, n) || too_small(dP, n) || too_small(dn, n * n)) return kBadSize;
  double* pT = dT.empty() ? nullptr : dT.data();
  double* pP = dP.empty() ? nullptr : dP.data();
  double* pn = dn.empty() ? nullptr : dn.data();
  // The order of these branches sets the precedence: a cubic equation serves both phases and is
  // taken before an attached chemistry, which in turn replaces the activity model for the liquid
  // alone. What is left is an ideal-gas vapour and a liquid on standard states.
  if (d_->eos()) return detail::eos_lnphi(*d_, ph, T, P, xn, out.data(), pT, pP, pn);
  if (ph == Phase::Liquid && d_->elec) return detail::elec_lnphi(*d_, T, P, xn, out.data(), pT, pP, pn);
  if (ph == Phase::Vapour) {   // ideal gas
    std::fill_n(out.begin(), n, 0.0);
    if (pT) std::fill_n(pT, n, 0.0);
    if (pP) std::fill_n(pP, n, 0.0);
    if (pn) std::fill_n(pn, n * n, 0.0);
    return kOk;
  }
  if (d_->activity() || d_->ionic()) {
    detail::liquid_activity(*d_, T, xn, out.data(), pT, pn);
  } else {
    std::fill_n(out.begin(), n, 0.0);
    if (pT) std::fill_n(pT, n, 0.0);
    if (pn) std::fill_n(pn, n * n, 0.0);
  }
  // ln phi_i = ln gamma_i + ln f0_i - ln P, where f0 is the vapour pressure or a Henry solute's
  // fugacity. With gamma = 1, a vapour pressure of 50000 and P = 100000, ln phi is ln 0.5 =
  // -0.693. f0 does not depend on composition, so the d/dn_j from the activity model need no
  // further term.
  const double lp = std::log(P);
  for (size_t i = 0; i < n; ++i) {
    if (pP) pP[i] = -1.0 / P;
    if (d_->henry_solute(int(i))) {
      const HenryState h = henry_state(*d_, int(i), T);
      out[i] += h.lnf0 - lp;
      if (pT) pT[i] += h.dT;
      continue;
    }
    double dps = 0;
    const double ps = detail::psat(*d_->c[i], T, &dps);
    out[i] += std::log(ps) - lp;
    if (pT) pT[i] += dps / ps;
  }
  return kOk;
}

int Mixture::pure_liquid_lnphi(int i, double T, double P, double& out) const {
  out = 0;
  if (int st = check_state(d_.get(), T, P); st != kOk) return st;
  if (i < 0 || i >= nc()) return kBadSize;
  if (d_->eos()) return detail::eos_pure_lnphi(*d_, i, T, P, out);
  if (d_->elec) {  // the speciated liquid has no shortcut: its pure liquid is a speciation too
    std::vector<double> e(size_t(nc()), 0.0), lp(size_t(nc()), 0.0);
    e[size_t(i)] = 1.0;
    const int st = lnphi(Phase::Liquid, T, P, e, lp);
    out = lp[size_t(i)];
    return st;
  }
  // NRTL, Wilson and UNIQUAC, with the ionic terms as well, give ln gamma = 0 for a pure liquid
  // (the full call's value to round-off): the standard state is what is left.
  const double lp = std::log(P);
  if (d_->henry_solute(i)) {
    out = henry_state(*d_, i, T).lnf0 - lp;
    return kOk;
  }
  out = std::log(detail::psat(*d_->c[size_t(i)], T)) - lp;
  return kOk;
}

int Mixture::enthalpy(Phase ph, double T, double P, std::span<const double> x, double& h, double* dT,
                      std::span<double> dx) const {
  h = 0;
  if (dT) *dT = 0;
  std::vector<double> xn;
  if (int st = check(d_.get(), T, P, x, xn); st != kOk) return st;
  const int n = nc();
  if (too_small(dx, static_cast<size_t>(n))) return kBadSize;
  if (ph == Phase::Liquid && d_->elec && !d_->eos())
    return detail::elec_enthalpy(*d_, T, xn.data(), h, dT, dx.empty() ? nullptr : dx.data());
  // Starts from the ideal gas for both phases and adds a departure: the residual of the equation
  // of state, or for a liquid the excess enthalpy less the heats of vaporisation. hi carries the
  // same sum component by component for dx.
  double hh = 0, cp = 0;
  std::vector<double> hi(n);
  for (int i = 0; i < n; ++i) {
    double c = 0;
    hi[i] = detail::h_ig(*d_->c[i], T, &c);
    hh += xn[i] * hi[i];
    cp += xn[i] * c;
  }
  if (d_->eos()) {
    double hR, hR_T, sR, v, v_T;
    if (int st = detail::eos_residual(*d_, ph, T, P, xn.data(), hR, hR_T, sR, v, v_T); st != kOk) return st;
    hh += hR;
    cp += hR_T;
    if (!dx.empty()) {
      std::vector<double> lp(n), lpT(n);
      if (int st = detail::eos_lnphi(*d_, ph, T, P, xn.data(), lp.data(), lpT.data(), nullptr, nullptr); st != kOk)
        return st;
      // The partial molar residual enthalpy is -R T^2 d ln phi_i/dT, so the temperature slopes of
      // eos_lnphi give dx without differentiating the enthalpy in composition.
      for (int i = 0; i < n; ++i) dx[i] = hi[i] - kR * T * T * lpT[i];
    }
  } else if (ph == Phase::Liquid) {
    std::vector<double> lgT(n, 0.0), xm;
    if (d_->activity()) {
      // With ions the molecular model sees the molecular species alone (their share X of the
      // liquid); the ions' enthalpies are their standard partial molar ones.
      const double X = molecular_fractions(*d_, xn, xm);
      // hE is per kmol of molecules, so it counts with their share X: at X = 0.8 a liquid gets 0.8
      // hE per kmol. lgT must come from the same xm, so that dx belongs to the same model as h.
      double hE = 0, hE_T = 0;
      if (X > 0) detail::excess_enthalpy(*d_, T, xm.data(), hE, hE_T);
      hh += X * hE;
      cp += X * hE_T;
      if (!dx.empty() && X > 0) detail::activity(*d_, T, xm.data(), nullptr, lgT.data(), nullptr);
      for (int i = 0; i < n; ++i)
        if (!d_->c[i]->molecule()) lgT[i] = 0.0;
    }
    for (int i = 0; i < n; ++i) {
      double dhv = 0, hv = 0;
      if (d_->henry_solute(i)) {
        // For a Henry solute the heat of leaving the solution takes the place of the heat of
        // vaporisation, consistent with the f0 that lnphi uses.
        const HenryState hs = henry_state(*d_, i, T);
        hv = hs.hv, dhv = hs.dhv;
      } else {
        hv = detail::hvap(*d_->c[i], T, &dhv);
      }
      hh -= xn[i] * hv;
      cp -= xn[i] * dhv;
      hi[i] -= hv;
      if (!dx.empty()) dx[i] = hi[i] - kR * T * T * lgT[i];
    }
  } else if (!dx.empty()) {
    for (int i = 0; i < n; ++i) dx[i] = hi[i];
  }
  h = hh;
  if (dT) *dT = cp;
  return kOk;
}

int Mixture::entropy(Phase ph, double T, double P, std::span<const double> x, double& s, double* dT) const {
  s = 0;
  if (dT) *dT = 0;
  std::vector<double> xn;
  if (int st = check(d_.get(), T, P, x, xn); st != kOk) return st;
  const int n = nc();
  if (ph == Phase::Liquid && d_->elec && !d_->eos()) return detail::elec_entropy(*d_, T, P, xn.data(), s, dT);
  double ss = 0, ds = 0;
  for (int i = 0; i < n; ++i) {
    ss += xn[i] * detail::s_ig(*d_->c[i], T) - kR * xlogx(xn[i]);
    // At constant pressure ds/dT = cp/T; the mixing term does not depend on T and adds nothing.
    ds += xn[i] * detail::cp_ig(*d_->c[i], T) / T;
  }
  if (d_->eos()) {
    double hR, hR_T, sR, v, v_T;
    if (int st = detail::eos_residual(*d_, ph, T, P, xn.data(), hR, hR_T, sR, v, v_T); st != kOk) return st;
    // The ideal-gas entropies refer to kPref, so going to P takes off R ln(P/kPref), 0.693 R at
    // twice the reference pressure. The residual's slope is hR_T/T by the same cp/T rule.
    ss += sR - kR * std::log(P / kPref);
    ds += hR_T / T;
  } else if (ph == Phase::Vapour) {
    ss -= kR * std::log(P / kPref);
  } else {
    // Pure liquids under their vapour pressures (Henry solutes at their fugacities); replaces
    // the ideal-gas part summed above.
    ss = 0;
    ds = 0;
    for (int i = 0; i < n; ++i) {
      double sl = 0, slT = 0;
      if (d_->henry_solute(i)) {
        // The solute's standard state at its fugacity f0, with the enthalpy h_ig - hv.
        const HenryState hs = henry_state(*d_, i, T);
        double cp = 0;
        detail::h_ig(*d_->c[i], T, &cp);
        // s = (h - g)/T with h = h_ig - hv and g = h_ig - T s_ig + R T ln(f0/kPref); h_ig cancels,
        // which leaves these three terms.
        sl = detail::s_ig(*d_->c[i], T) - hs.hv / T - kR * (hs.lnf0 - std::log(kPref));
        slT = (cp - hs.dhv) / T;
      } else {
        sl = detail::s_liq(*d_->c[i], T, &slT);
      }
      ss += xn[i] * sl - kR * xlogx(xn[i]);
      ds += xn[i] * slT;
    }
    if (d_->activity() || d_->ionic()) {
      std::vector<double> lg(n), xm;
      detail::liquid_activity(*d_, T, xn.data(), lg.data(), nullptr, nullptr);
      double gE = 0, hE = 0, hE_T = 0;
      // gE takes in the ionic terms while hE is the molecular model's alone, just as in enthalpy.
      // This keeps h - T s equal to the Gibbs energy behind lnphi, so a change to the excess terms
      // in one method has to be carried into the other.
      for (int i = 0; i < n; ++i) gE += kR * T * xn[i] * lg[i];
      const double X = molecular_fractions(*d_, xn, xm);
      if (d_->activity() && X > 0) detail::excess_enthalpy(*d_, T, xm.data(), hE, hE_T);
      ss += (X * hE - gE) / T;
      ds += X * hE_T / T;
    }
  }
  s = ss;
  if (dT) *dT = ds;
  return kOk;
}

int Mixture::volume(Phase ph, double T, double P, std::span<const double> x, double& v, double* dT) const {
  return volume(ph, T, P, x, v, dT, nullptr, {});
}

int Mixture::volume(Phase ph, double T, double P, std::span<const double> x, double& v, double* dT, double* dP,
                    std::span<double> vbar) const {
  v = 0;
  if (dT) *dT = 0;
  if (dP) *dP = 0;
  std::fill(vbar.begin(), vbar.end(), 0.0);
  std::vector<double> xn;
  if (int st = check(d_.get(), T, P, x, xn); st != kOk) return st;
  // Stricter than the other outputs: a vbar that is given must have exactly nc values, since the
  // fills run over the whole span.
  if (!vbar.empty() && static_cast<int>(vbar.size()) != nc()) return kBadSize;
  // Taken before the test for an equation of state, so a liquid's volume comes from vliq under
  // every method, and dP keeps the 0 set above.
  if (ph == Phase::Liquid) {
    // Ideal mixing of the saturated liquids: each component's partial volume is its own, and the
    // liquid does not feel the pressure.
    double vv = 0, dv = 0;
    for (int i = 0; i < nc(); ++i) {
      double d = 0;
      const double vi = detail::vliq(*d_->c[i], T, &d);
      vv += xn[i] * vi;
      dv += xn[i] * d;
      if (!vbar.empty()) vbar[i] = vi;
    }
    v = vv;
    if (dT) *dT = dv;
    return kOk;
  }
  if (d_->eos()) {
    double vv = 0, v_T = 0, v_P = 0;
    const int st = detail::eos_volume(*d_, ph, T, P, xn.data(), vv, v_T, v_P, vbar.empty() ? nullptr : vbar.data());
    if (st != kOk) {
      // A failed evaluation may have written part of the span; it is cleared so that the caller
      // sees zeros, as with v.
      std::fill(vbar.begin(), vbar.end(), 0.0);
      return st;
    }
    v = vv;
    if (dT) *dT = v_T;
    if (dP) *dP = v_P;
    return kOk;
  }
  // Ideal gas: v = R T/P, hence dv/dP = -R T/P^2 = -v/P, and the partial molar volume of each
  // component equals v.
  v = kR * T / P;
  if (dT) *dT = kR / P;
  if (dP) *dP = -v / P;
  std::fill(vbar.begin(), vbar.end(), v);
  return kOk;
}

int Mixture::vapour_like(double T, double P, std::span<const double> x, bool& vapour) const {
  vapour = false;
  std::vector<double> xn;
  if (int st = check(d_.get(), T, P, x, xn); st != kOk) return st;
  if (!d_->eos()) return kNoData;
  return detail::eos_vapour_like(*d_, T, P, xn.data(), vapour);
}

int Mixture::own_root(Phase ph, double T, double P, std::span<const double> x, bool& own) const {
  // Without an equation of state there are no roots to tell apart, so the phase counts as having
  // its own. The answer is also true when the state is refused; look at the status first.
  own = true;
  std::vector<double> xn;
  if (int st = check(d_.get(), T, P, x, xn); st != kOk) return st;
  if (!d_->eos()) return kOk;
  return detail::eos_own_root(*d_, ph, T, P, xn.data(), own);
}

namespace {
bool monitor_pseudo_policy = false;
bool monitor_pseudo_reference_policy = true;
}  // namespace

// Stores the setting and returns the previous one, so that a caller can put it back. Unlike the
// pseudo roots of PseudoRoots, which belong to a thread, these two flags are shared by the whole
// process.
bool set_monitor_pseudo_roots(bool on) {
  const bool was = monitor_pseudo_policy;
  monitor_pseudo_policy = on;
  return was;
}
bool monitor_pseudo_roots() { return monitor_pseudo_policy; }
bool set_monitor_pseudo_reference(bool on) {
  const bool was = monitor_pseudo_reference_policy;
  monitor_pseudo_reference_policy = on;
  return was;
}
bool monitor_pseudo_reference() { return monitor_pseudo_reference_policy; }

// Switches the setting for the lifetime of the object and then restores the earlier one, so scopes
// can be nested. As the setting belongs to a thread, the object must be destroyed on the thread
// that made it.
PseudoRoots::PseudoRoots(bool on) : was_(detail::eos_set_pseudo_roots(on)) {}
PseudoRoots::~PseudoRoots() { detail::eos_set_pseudo_roots(was_); }

// Read anew at each call, so a changed global bound takes effect with the next state checked; zero
// or a negative value there means the built-in default.
double temperature_limit() { return DMS_RGLOB.r(dmsw::TUPPER) > 0 ? DMS_RGLOB.r(dmsw::TUPPER) : dms::kTempUpper; }

// The mixture of the block being calculated.
namespace {
struct Current {
  Mixture m;
  bool set = false;
};
Current& current_state() {
  static Current c;
  return c;
}
}  // namespace

void set_current(const Mixture& m) {
  current_state().m = m;
  // Setting an empty mixture counts as having none, so has_current and the fallback of option_set
  // do not offer it.
  current_state().set = !m.empty();
}
const Mixture& current() { return current_state().m; }
bool has_current() { return current_state().set; }
void clear_current() {
  current_state().m = Mixture();
  current_state().set = false;
}

namespace {
std::vector<Mixture>& option_sets() {
  static std::vector<Mixture> sets;
  return sets;
}
std::map<long long, Mixture>& numbered_option_sets() {
  static std::map<long long, Mixture> sets;
  return sets;
}
}  // namespace

int add_option_set(const Mixture& m) {
  option_sets().push_back(m);
  // The size after the push is the new set's number, counted from 1; option_set subtracts 1 again.
  return static_cast<int>(option_sets().size());
}

void add_option_set_at(long long number, const Mixture& m) { numbered_option_sets()[number] = m; }

// Looks among the explicitly numbered sets first, then in the sequence of add_option_set, and
// falls back to the current mixture: with two sets in the sequence, number 3 gives the current one
// unless it was added by number. Null means that there is none either. Do not hold the pointer
// across add_option_set, which may move the sequence's elements, or clear_option_sets.
const Mixture* option_set(long long number) {
  if (auto it = numbered_option_sets().find(number); it != numbered_option_sets().end() && !it->second.empty())
    return &it->second;
  auto& sets = option_sets();
  if (number >= 1 && number <= static_cast<long long>(sets.size()) && !sets[number - 1].empty())
    return &sets[number - 1];
  return has_current() ? &current() : nullptr;
}

void clear_option_sets() {
  option_sets().clear();
  numbered_option_sets().clear();
}

}  // namespace kdx::props
