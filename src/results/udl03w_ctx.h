// The converged three-phase column as the final-results routine UDL03W reads it: the two-phase
// context (one liquid, its accessors and the steps both routines share) widened to two liquid
// phases, the decanters as positions of their own, the pumparound and reboiler positions and the
// Newton path's result positions. Internal to src/results.
#pragma once
#include <array>

#include "core/types.h"
#include "src/results/udl03b_ctx.h"

namespace kdx::udl03w {

constexpr Real SPLIT_FLOOR = 2e-10;  // a liquid phase with no more of the liquid than this has vanished

struct Ctx : udl03b::Ctx {
  // Arguments beyond the two-phase ones.
  Int* two = nullptr;              // per position, logical: two liquid phases present
  Real *u2 = nullptr, *l2 = nullptr;
  Real *ln = nullptr, *l2n = nullptr;
  Real *f1 = nullptr, *f2 = nullptr;
  const Real *e1 = nullptr, *e2 = nullptr;
  const Int* nx = nullptr;         // per stage, logical: no extra position (Newton path)
  Int* xp = nullptr;               // per stage: the extra position the stage owns
  const Int* sl = nullptr;         // per position, logical: its crystals follow a liquid's draw
  const Int* sl1 = nullptr;        // per position, logical: that liquid is the first
  const Int* vrlist = nullptr;     // manipulated-variable list of the run driver
  const Word* key2 = nullptr;      // key components of the second liquid
  Real* massfr[4] = {nullptr, nullptr, nullptr, nullptr};  // mass fractions of X, X1, X2, Y
  // Derived.
  Int ndec = 0, npa = 0, pr = 0;   // decanters, pumparounds, the reboiler position
  Int pf = 1, pl = 1;              // first and last result positions
  bool condrule = false;           // stage-1 values read at PF
  bool newton = false;             // the Newton path or equation-oriented mode
  bool thermo = false;             // thermosyphon reboiler present
  Int bank2 = 0;                   // offset of the second liquid's option records
  Int wpmode = 0;                  // water-phase mode (BLKCTL word 15)

  Real U2(Int j) const { return u2 ? u2[j - 1] : 0.0; }
  Real L2(Int j) const { return l2[j - 1]; }
  Real LN(Int j) const { return ln[j - 1]; }
  Real L2N(Int j) const { return l2n[j - 1]; }
  Real F1(Int j) const { return f1[j - 1]; }
  Real F2(Int j) const { return f2[j - 1]; }
  bool TWO(Int j) const { return two && on(two[j - 1]); }
  Real* X1w(Int j) const { return x1 + (j - 1) * nc; }
  Real* X2(Int j) const { return x2 + (j - 1) * nc; }
  Real* Xw(Int j) const { return x + (j - 1) * nc; }
  Int* OPT2(Int j) const { return opt + bank2 + 6 * (j - 1); }
  // The position a stage-1 value is read at: PF under the condenser-position rule.
  Int top(Int j) const { return j == 1 && condrule ? pf : j; }
  // The decanter whose stage is j (0 when none).
  Int decanter_of(Int j) const;
  // The extra position stage j owns on the Newton path (0 when none).
  Int extra(Int j) const { return newton && xp && nx && j >= 1 && j <= nstg && !on(nx[j - 1]) ? xp[j - 1] : 0; }
  // Whether some component efficiency of E1 or E2 at position q differs from 1 by more than 0.001.
  bool off_equilibrium(Int q) const;
};

// The flash options of one material outlet: valid-phase code, flash code and option record.
struct FlashChoice {
  Int phases = 0, code = 0;
  std::array<Int, 6> record{};
  bool skip = true;
};
FlashChoice flash_choice(const Ctx& c, Int k);

// The crystals that stage j's liquid products take, both liquids drawn, as the material outlets
// give them (the bottom's from the reboiler position where the bottom has one); `at` the position
// they come from (0 for none).
Real liquid_draw_crystals(const Ctx& c, Int j, Int& at);
// The crystals the top passes on with its reflux: none where they do not follow the liquid's
// draws (the distillate takes them all), else the reflux's share of the liquid that holds them.
Real reflux_crystals(const Ctx& c, Int& at);

// Steps, in the order UDL03W takes them.
void counts_and_lists(Ctx& c);
void feed_flow_values(Ctx& c);
void draw_profiles(Ctx& c);
void split_profiles(Ctx& c);
void flow_profiles(Ctx& c);
void single_liquid_fill(Ctx& c);
void column_results(Ctx& c);
void material_outlets(Ctx& c);
void heat_outlets(Ctx& c);
void product_flashes(Ctx& c);
void block_control(Ctx& c);
void flash_options(Ctx& c);
void equilibrium_points(Ctx& c);
void closing_profiles(Ctx& c);

}  // namespace kdx::udl03w
