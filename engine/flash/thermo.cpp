/*
 * Adapts a property-system mixture to the flash library's Thermo interface and chooses the model
 * that flash entries run on. The adapter turns raw composition pointers into spans of nc()
 * entries, so callers must supply arrays of at least that length, and status codes become plain
 * success flags. An installed override takes precedence; otherwise one kept adapter is pointed at
 * the current mixture on each request. Override and adapter share one process-wide holder.
 */
#include "engine/flash/thermo.h"

#include <span>

#include "engine/props/ions.h"
#include "engine/props/thermo.h"

namespace kdx::flash {

namespace {

props::Phase to_props(Phase p) { return p == Phase::Vapour ? props::Phase::Vapour : props::Phase::Liquid; }

// The property system's mixture seen through the flash library's interface.
class PropsThermo : public Thermo {
 public:
  explicit PropsThermo(const props::Mixture& m) : m_(&m) {}
  // Repoints the existing object, so a pointer obtained earlier from current_thermo() follows the
  // change as well.
  void bind(const props::Mixture& m) { m_ = &m; }
  int nc() const override { return m_->nc(); }
  bool lnphi(Phase p, double T, double P, const double* x, double* out) const override {
    const size_t n = size_t(m_->nc());
    return m_->lnphi(to_props(p), T, P, std::span<const double>(x, n), std::span<double>(out, n)) == props::kOk;
  }
  bool enthalpy(Phase p, double T, double P, const double* x, double& h) const override {
    return m_->enthalpy(to_props(p), T, P, std::span<const double>(x, size_t(m_->nc())), h) == props::kOk;
  }
  bool entropy(Phase p, double T, double P, const double* x, double& s) const override {
    return m_->entropy(to_props(p), T, P, std::span<const double>(x, size_t(m_->nc())), s) == props::kOk;
  }
  bool volume(Phase p, double T, double P, const double* x, double& v) const override {
    return m_->volume(to_props(p), T, P, std::span<const double>(x, size_t(m_->nc())), v) == props::kOk;
  }
  // p is written only on success; on failure the caller's value stays untouched.
  bool phase_identity(double T, double P, const double* x, Phase& p) const override {
    bool vapour = false;
    if (m_->vapour_like(T, P, std::span<const double>(x, size_t(m_->nc())), vapour) != props::kOk) return false;
    p = vapour ? Phase::Vapour : Phase::Liquid;
    return true;
  }
  double tc(int i) const override { return m_->tc(i); }
  double pc(int i) const override { return m_->pc(i); }
  double omega(int i) const override { return m_->omega(i); }
  double mw(int i) const override { return m_->mw(i); }
  // The names are compared exactly, so a component spelled in another way is found only by its CAS
  // number. The first match wins.
  int water_index() const override {
    for (int i = 0; i < m_->nc(); ++i)
      if (m_->cas(i) == "7732-18-5" || m_->name(i) == "WATER" || m_->name(i) == "Water" || m_->name(i) == "water")
        return i;
    return -1;
  }
  bool nonvolatile(int i) const override { return props::is_ion(*m_, i) || props::is_solid(*m_, i); }
  int charge(int i) const override { return props::charge(*m_, i); }
  bool supersaturated(double T, const double* x, std::string& salt, double& excess) const override {
    return props::supersaturated(*m_, T, std::span<const double>(x, size_t(m_->nc())), salt, excess);
  }

 private:
  const props::Mixture* m_;
};

struct Provider {
  // Not owned: the installed model must stay alive until it is replaced or cleared.
  const Thermo* override_model = nullptr;
  std::unique_ptr<PropsThermo> current;
};
Provider& provider() {
  static Provider p;
  return p;
}

}  // namespace

std::unique_ptr<Thermo> thermo_of(const props::Mixture& m) { return std::make_unique<PropsThermo>(m); }

void set_thermo_override(const Thermo* t) { provider().override_model = t; }

const Thermo* current_thermo() {
  Provider& p = provider();
  if (p.override_model) return p.override_model;
  if (!props::has_current()) return nullptr;
  if (!p.current) p.current = std::make_unique<PropsThermo>(props::current());
  // Rebound on every call because the current mixture may be a different object from the one seen
  // last time.
  p.current->bind(props::current());
  return p.current.get();
}

}  // namespace kdx::flash
