/*
 * Keeps two things in memory: a heat-load description per outlet heat stream and the latest duty
 * hand-over. UU_RLOADB fills the table that heat_load reads, and UU_RFACLD overwrites the single
 * record behind duty_handover. Both stores are static, so their contents outlive a block's run
 * until they are overwritten or clear_heat_loads empties them together.
 */
#include "engine/uu/rloadb.h"

#include <map>

#include "engine/dms/dms.h"

namespace {
std::map<kdx::Int, kdx::uu::HeatLoad>& heat_loads() {
  static std::map<kdx::Int, kdx::uu::HeatLoad> m;
  return m;
}
kdx::uu::DutyHandover& handover() {
  static kdx::uu::DutyHandover h;
  return h;
}
}  // namespace

namespace kdx::uu {
// The pointer stays good until clear_heat_loads; a later UU_RLOADB for the same stream changes the
// description it points to.
const HeatLoad* heat_load(Int stream) {
  const auto it = heat_loads().find(stream);
  return it == heat_loads().end() ? nullptr : &it->second;
}
const DutyHandover& duty_handover() { return handover(); }
void clear_heat_loads() {
  heat_loads().clear();
  handover() = DutyHandover{};
}
}  // namespace kdx::uu

extern "C" kdx::Int UU_NPLODS(const kdx::Int*) { return 0; }

extern "C" void UU_RLOADB(const kdx::Real* t, const kdx::Real* p, const kdx::Real*, const kdx::Real*,
                          const kdx::Real*, const kdx::Real*, const kdx::Real*, const kdx::Real*, const kdx::Int*,
                          const kdx::Int*, const kdx::Int* opt1, const kdx::Int* opt2, const kdx::Real* opt3,
                          const kdx::Int* opt4, const kdx::Real* opt5, const kdx::Real* opt6, const kdx::Real* opt7,
                          const kdx::Real* opt8, const kdx::Int* stream, const kdx::Word*, const kdx::Int*,
                          const kdx::Int* nstg, const kdx::Int* offset, const kdx::Int* stage, const kdx::Int*,
                          const kdx::Int*, const kdx::Real*, const kdx::Int*, const kdx::Real*, const kdx::Real*,
                          const kdx::Real*, kdx::Real*, const kdx::Int* points, const kdx::Int* phases) {
  // A stage outside 1 to NSTG, or a needed argument left null, stores nothing, so an earlier
  // description of the stream stays in the table.
  if (!stream || !stage || !t || !p || !nstg || *stage < 1 || *stage > *nstg) return;
  kdx::uu::HeatLoad h;
  h.stage = *stage;
  h.t = t[*stage - 1];
  h.p = p[*stage - 1];
  h.duty = offset && *offset >= 1 ? kdx::dms::plex(*offset).r : 0.0;
  h.points = points ? *points : 0;
  h.phases = phases ? *phases : 0;
  h.opt1 = opt1 ? *opt1 : 0;
  h.opt2 = opt2 ? *opt2 : 0;
  h.opt3 = opt3 ? *opt3 : 0.0;
  h.opt4 = opt4 ? *opt4 : 0;
  h.opt5 = opt5 ? *opt5 : 0.0;
  h.opt6 = opt6 ? *opt6 : 0.0;
  h.opt7 = opt7 ? *opt7 : 0.0;
  h.opt8 = opt8 ? *opt8 : 0.0;
  heat_loads()[*stream] = h;
}

extern "C" void UU_RFACLD(const kdx::Int*, const kdx::Int*, const kdx::Int* nstg, const kdx::Real* q,
                          const kdx::Real* qsub, const kdx::Real* t, const kdx::Int*, const kdx::Word*, kdx::Real*,
                          kdx::Int*) {
  auto& h = handover();
  ++h.calls;
  const kdx::Int n = nstg ? *nstg : 0;
  // A null profile or a count below 1 gives an empty range, which clears the previous values. With
  // NSTG 10, q[0] to q[9] are kept and the pumparound duties behind them are not.
  h.q.assign(q && n > 0 ? q : nullptr, q && n > 0 ? q + n : nullptr);
  h.t.assign(t && n > 0 ? t : nullptr, t && n > 0 ? t + n : nullptr);
  h.qsub = qsub ? *qsub : 0.0;
}
