// The flash library's own C++ interface: equilibrium of a feed at two specifications.
// The engine's extern "C" entries (entries.h) are thin layers over these.
#pragma once
#include <string>
#include <vector>

#include "engine/flash/thermo.h"

namespace kdx::flash {

// Return codes of a flash; the status word of the entries carries them.
enum Code : int {
  OK = 0,
  NOT_CONVERGED = 1,   // iteration limit reached
  NO_SOLUTION = 2,     // the specification is not reached within the temperature range
  WARNING = 3,         // a state, but one with a liquid shown to split whose three-phase problem did not settle
  BAD_INPUT = 4,       // non-positive pressure, empty feed, vapour fraction outside [0, 1], ...
  PROPERTY_FAILED = 5  // the property model could not evaluate
};

enum class Kind { DutyP = 1, TP = 2, VfP = 3 };

struct Spec {
  Kind kind = Kind::TP;
  double T = 0;          // K (TP)
  double P = 0;          // N/m2
  double vf = 0;         // molar vapour fraction (VfP)
  double h = 0;          // J/kmol of feed, outlet enthalpy (DutyP)
  double T_estimate = 0; // K; 0 or less: none
  int phases = 2;        // 1 one phase, 2 vapour-liquid, 3 vapour-liquid-liquid
  int water = 0;         // 0 none, 1 free water, 2 dirty water (handled as a rigorous second liquid)
  Phase single = Phase::Liquid;  // the phase of a one-phase flash
  int maxit = 50;        // outer (temperature) iterations; inner ones get several times this
  double tol = 1e-6;
  double T_min = 10.0, T_max = 6000.0;
  // A start from an earlier flash of the same stream (whole component list): its liquid and
  // vapour compositions and vapour fraction. Used when it was a two-phase split.
  std::vector<double> start_x, start_y;
  double start_vf = -1;
};

struct Result {
  int code = BAD_INPUT;
  double T = 0, P = 0;
  double vf = 0;              // vapour / feed
  double beta1 = 0, beta2 = 0;// first and second liquid / feed
  std::vector<double> y, x1, x2, x;  // vapour, liquids, total liquid (nc each)
  std::vector<double> K;      // y / x1 (0 for components absent from the feed)
  double h = 0, hV = 0, hL = 0, hL1 = 0, hL2 = 0;  // J/kmol: mixture, vapour, total liquid, liquids
  int iterations = 0;
  int vapour_like = 0;        // liquid_split's kept split: the liquid (1, 2) the model calls vapour-like
  std::string message;        // why a flash that failed has no answer (empty when it has one)
  bool converged() const { return code == OK || code == WARNING; }
};

Result flash(const Thermo& t, const std::vector<double>& z, const Spec& s);

// Rachford-Rice for fixed K: vapour fraction of feed z. With negative = false it is kept in
// [0, 1] (a one-phase answer at a bound); with true it may leave [0, 1] as far as the
// compositions stay positive. x and y are filled (y = K x). Returns false for bad input.
bool rachford_rice(const std::vector<double>& z, const std::vector<double>& K, double& beta,
                   std::vector<double>& x, std::vector<double>& y, bool negative = false);

// Phase split at fixed K of up to three phases (phase 0 reference, K[k][i] = c_k,i / c_0,i),
// as the minimum of Michelsen's convex function over non-negative amounts. beta has one entry
// per phase; starts from its contents when they sum to about 1.
bool multiphase_split(const std::vector<double>& z, const std::vector<std::vector<double>>& K,
                      std::vector<double>& beta);

// Tangent-plane stability of liquid x: the most negative distance found from trial liquids
// and its composition w. Negative means x splits.
// The general test: x as phase `ref` against trial phases of kind `trial`.
double stability(const Thermo& t, double T, double P, const std::vector<double>& x, Phase ref, Phase trial,
                 std::vector<double>& w);
double liquid_stability(const Thermo& t, double T, double P, const std::vector<double>& x,
                        std::vector<double>& w);

// Liquid-liquid split of liquid x at T and P (no vapour): beta1 and beta2 are fractions of the
// liquid; one liquid gives beta1 = 1 and x1 = x2 = x.
// A start split (two distinct liquids, full component space) is tried when the stability test's
// own trial does not converge. A split one of whose phases the model calls vapour-like is one
// liquid; with keep_vapour_like, a split with one such phase is kept and vapour_like names it.
Result liquid_split(const Thermo& t, const std::vector<double>& x, double T, double P,
                    const std::vector<double>* start1 = nullptr, const std::vector<double>* start2 = nullptr,
                    bool keep_vapour_like = false);

}  // namespace kdx::flash
