#pragma once
// Critical cornering (command 806, simulation kind 5): the velocity in a
// corner, the radius of its line and the share of tyre grip kept in reserve
// (the friction safety margin) are bound by the balance of centripetal force
// and tyre friction,
//
//   v^2 / r = (1 - m) mu g,
//
// with mu the profile's combined friction coefficient. Given two of them the
// run computes the third, draws the relation as a curve of 100 points when
// the preference asks for it, and reports the pedaling power that holds the
// cornering velocity on the run's inclination. No process table, no progress.

#include "platform/dialog_model.h"
#include "simulation/graph_record.h"
#include "simulation/result_code.h"
#include "simulation/simulation_executor.h"

namespace velkora {

// Targets of the sub-selector (simulationVariant).
enum CorneringTarget : int {
  kCorneringVelocity = 0,
  kCorneringRadius = 1,
  kCorneringMargin = 2,
};

// The margin printed when the radius or the friction is 0 (target margin).
inline constexpr double kCorneringMarginUndefined = -9999.999;

// The closed formula of the target into SimulationState (velocity,
// cornerRadius or frictionSafetyMargin). Inputs that give no corner at all
// (a negative radius, no grip left: (1 - m) mu <= 0 for the velocity and
// radius targets) leave the target at 0 and return ResultIllegalInput;
// otherwise 0. A target outside 0..2 computes nothing.
ResultCode solveCornering(int target);

// The curve of each target (graph mode 5, 100 points), published. Nothing is
// drawn when the relation has no finite value (no grip).
void graphCorneringVelocity(GraphRecord& graph);
void graphCorneringRadius(GraphRecord& graph);
void graphCorneringMargin(GraphRecord& graph);

// Kind 5 of the executor after setupSimulationState: solve, graph, the
// pedaling power at the cornering velocity (its code is the result) and the
// required power at powered-max cadence.
ResultCode runCriticalCornering(GraphRecord& graph);

// The kind-5 section of the report.
void reportCriticalCornering();

// Dialog 2026 "critical cornering".
class CriticalCorneringDialog : public platform::DialogModel {
 public:
  CriticalCorneringDialog();

 protected:
  void onCreate() override;
  void onRefresh() override;
  bool accept(int buttonId) override;
};

int prepareCriticalCorneringCommand(int commandId);

// Kind 5 for the executor: frame and pieces.
SimulationKindRegistration criticalCorneringKind();

}  // namespace velkora
