// Outlet equilibrium groups of the stream utility library: which outlets of a block leave one
// stage in equilibrium with each other. This engine keeps the declarations for whoever asks
// (the report of a block's outlets, tests); nothing else reads them.
#include "engine/streams/shs.h"

namespace kdx::shs {
namespace {
std::vector<EquilibriumGroup>& groups() {
  static std::vector<EquilibriumGroup> g;
  return g;
}
}  // namespace

const std::vector<EquilibriumGroup>& equilibrium_groups() { return groups(); }
void clear_equilibrium_groups() { groups().clear(); }

}  // namespace kdx::shs

extern "C" void ZSTR_PEQST1(const kdx::Int* code, const kdx::Int* liquids, const kdx::Int* phases,
                            const kdx::Int* free_water, kdx::Int* result, const kdx::Int* count,
                            const kdx::Int* streams) {
  kdx::shs::EquilibriumGroup g{*code, *liquids, *free_water, {}, {}};
  const kdx::Int n = *code == 1 ? 1 : *count;
  for (kdx::Int k = 0; k < n; ++k) {
    g.phases.push_back(*code == 1 ? 0 : phases[k]);
    g.streams.push_back(streams[k]);
  }
  kdx::shs::groups().push_back(std::move(g));
  *result = 0;
}
