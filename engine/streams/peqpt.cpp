// Equilibrium points of outlet streams in the stream utility library: the state an outlet was in
// equilibrium at when it left its stage (temperature, pressure, phase fractions, the overall and
// per-phase compositions and molar properties), and the mark of an outlet that left off
// equilibrium. This engine keeps them in memory for whoever asks (tests, a later report).
#include <map>

#include "engine/streams/shs.h"

namespace kdx::shs {
namespace {
std::map<Int, EquilibriumPoint>& points() {
  static std::map<Int, EquilibriumPoint> p;
  return p;
}
}  // namespace

const EquilibriumPoint* equilibrium_point(Int stream) {
  auto it = points().find(stream);
  return it == points().end() ? nullptr : &it->second;
}
void clear_equilibrium_points() { points().clear(); }

}  // namespace kdx::shs

extern "C" void ZSTR_PEQNEQ(const kdx::Int*, const kdx::Int* stream, const kdx::Int*, const kdx::Int* code) {
  if (stream && code) kdx::shs::points()[*stream].noneq = *code;
}

extern "C" void ZSTR_PEQPT4(const kdx::Int* stream, const kdx::Real* t, const kdx::Real* p, const kdx::Real* vf,
                            const kdx::Real* lf, const kdx::Real*, const kdx::Real*, const kdx::Int* nc,
                            const kdx::Int*, const kdx::Int*, kdx::Real*, const kdx::Real* z, const kdx::Real* x,
                            const kdx::Real* x1, const kdx::Real* x2, const kdx::Real* y, const kdx::Real*,
                            const kdx::Real* h, const kdx::Real* s, const kdx::Real* v, const kdx::Real* mw) {
  if (!stream || !nc || *nc < 0) return;
  kdx::shs::EquilibriumPoint& e = kdx::shs::points()[*stream];
  e.t = *t;
  e.p = *p;
  e.vf = *vf;
  e.lf = *lf;
  const kdx::Real* comps[5] = {z, x, x1, x2, y};
  std::vector<kdx::Real>* to[5] = {&e.z, &e.x, &e.x1, &e.x2, &e.y};
  for (int k = 0; k < 5; ++k) to[k]->assign(comps[k], comps[k] + *nc);
  for (int k = 0; k < 4; ++k) {
    e.h[k] = h[k];
    e.s[k] = s[k];
    e.v[k] = v[k];
    e.mw[k] = mw[k];
  }
}
